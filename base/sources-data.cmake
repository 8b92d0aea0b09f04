# Data access records: query descriptions with their select, from and where
# objects, spatial filters, log-file and locator descriptions; their channel
# forms (socket images in every peer release's form, XDR codecs).
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/data)
list(APPEND ZEL_SOURCES
  data/clqueryparts.cpp
  data/clqueryinfo.cpp
  data/loginfo.cpp
  data/cllocatorinfo.cpp
  channel/chanl_records_data.cpp
  channel/xdr_records_data.cpp
  channel/chanl_composed_data.cpp
)
list(APPEND ZEL_TESTS
  data/tests/data_records_test.cpp
  channel/tests/data_record_table_test.cpp
  channel/tests/xdr_data_records_test.cpp
  channel/tests/strm_buf_xdr_test.cpp
)

# A hostile peer against the readers and codecs of these records (built with
# clang and ORU_BUILD_FUZZ).
oru_add_fuzzer(zel_datarec_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel/tests/fuzz/zel_datarec_fuzz.cpp
  LIBS libzel)
