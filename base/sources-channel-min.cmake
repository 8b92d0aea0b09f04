# The least of the message channel that connection creation needs (socket
# binary channel, start-up link, listener record codecs). The full channel
# replaces this file and the chanl_min folder.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/chanl_min)
list(APPEND ZEL_SOURCES
  chanl_min/chanl_min.cpp
  chanl_min/listener_xdr.cpp
)
