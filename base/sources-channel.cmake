# The message channel: the channel object and its command frame, the socket
# transport and the byte forms of values and records, the start-up link of
# direct connect, the listener records, compressed features, row buffers,
# out-of-band rows and the wire intercept log.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/channel)
list(APPEND ZEL_SOURCES
  channel/chanl_io.cpp
  channel/chanl_values.cpp
  channel/sock_io.cpp
  channel/local_io.cpp
  channel/listener_xdr.cpp
  channel/intercept_io.cpp
)
list(APPEND ZEL_TESTS
  channel/tests/channel_test.cpp
)
