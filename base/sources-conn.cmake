# The connection record and registry, the listener client, connection
# creation and the obfuscation of secrets.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/conn)
list(APPEND ZEL_SOURCES
  conn/conn.cpp
  conn/zelcrypt.cpp
  conn/clnt.cpp
  conn/connect.cpp
  conn/direct.cpp
  conn/clerror.cpp
  conn/cltrans.cpp
  conn/clcopy.cpp
)
list(APPEND ZEL_TESTS
  conn/tests/conn_test.cpp
  conn/tests/connect_test.cpp
  conn/tests/direct_test.cpp
  conn/tests/conninfo_test.cpp
)
