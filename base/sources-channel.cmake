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
  channel/comp_ftr.cpp
  channel/comp_ftr_codec.cpp
  channel/sock_shape.cpp
  channel/strm_buf.cpp
  channel/rowtrans.cpp
  channel/chanl_records.cpp
  channel/chanl_records_io.cpp
  channel/xdr_records.cpp
)
list(APPEND ZEL_TESTS
  channel/tests/channel_test.cpp
  channel/tests/comp_ftr_test.cpp
  channel/tests/strm_buf_test.cpp
  channel/tests/records_test.cpp
  channel/tests/coordrec_test.cpp
  channel/tests/record_table_test.cpp
  channel/tests/xdr_records_test.cpp
)

# A hostile peer against every reader of the wire (built with clang and
# ORU_BUILD_FUZZ).
oru_add_fuzzer(zel_channel_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel/tests/fuzz/zel_channel_fuzz.cpp
  LIBS libzel)
oru_add_fuzzer(zel_compftr_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel/tests/fuzz/zel_compftr_fuzz.cpp
  LIBS libzel)
oru_add_fuzzer(zel_rowbuf_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel/tests/fuzz/zel_rowbuf_fuzz.cpp
  LIBS libzel)

# Rows of features per second through the row buffer over a local socket.
oru_add_bench(zel_rowbuf_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel/bench/zel_rowbuf_bench.cpp
  LIBS libzel libshapegeom)
oru_add_fuzzer(zel_xdrrec_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel/tests/fuzz/zel_xdrrec_fuzz.cpp
  LIBS libzel)
