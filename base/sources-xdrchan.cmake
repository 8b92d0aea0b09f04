# The XDR transport of the message channel: XDR values on any stream, the
# buffered XDR stream, and the record-marking channel over a socket with its
# typed operations.
list(APPEND ZEL_SOURCES
  transport/xdr_prims.cpp
  transport/xdr_chanl.cpp
  transport/xdr_ops.cpp
)
list(APPEND ZEL_TESTS
  transport/tests/xdr_prims_test.cpp
  transport/tests/xdr_channel_test.cpp
  transport/tests/xdr_record_table_test.cpp
)
# A hostile peer against every reader of the XDR channel.
oru_add_fuzzer(zel_xdrchan_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/transport/tests/fuzz/zel_xdrchan_fuzz.cpp
  LIBS libzel)
