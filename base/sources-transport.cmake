# The in-process transports of the message channel: the memory transport
# between two threads of one process and the shared-memory transport (which
# never carries data), and the in-server client connection over them.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/transport)
list(APPEND ZEL_SOURCES
  transport/cmem_io.cpp
  transport/shm_io.cpp
  transport/ssa_conn.cpp
)
list(APPEND ZEL_TESTS
  transport/tests/cmem_test.cpp
  transport/tests/cmem_channel_test.cpp
  transport/tests/shm_test.cpp
  transport/tests/ssa_conn_test.cpp
)
