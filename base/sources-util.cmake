# The error log, buffers, bit sets, large files, merge sort, random numbers,
# UUIDs, string arrays, calendars, system lookups, parameter parsers and
# password input, storage keyword files, record checks.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/util)
list(APPEND ZEL_SOURCES
  util/zelmisc.cpp
  util/buffer_alloc.cpp
  util/bitmap.cpp
  util/largefile_io.cpp
  util/merge.cpp
  util/mt19937int.cpp
  util/uuidsys.cpp
  util/strarray.cpp
  util/syslookup.cpp
  util/zelparse.cpp
  util/getpassword.cpp
  util/dbtune_io.cpp
  util/zelcheck.cpp
)
list(APPEND ZEL_TESTS
  util/tests/zelerrlog_test.cpp
  util/tests/zelutil_test.cpp
  util/tests/zelsys_test.cpp
  util/tests/dbtune_test.cpp
  util/tests/zelcheck_test.cpp
)
list(APPEND ZEL_LINK_LIBS util libshapegeom)
