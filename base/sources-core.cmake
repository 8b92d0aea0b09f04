# Mutexes, wide strings and text functions, code pages and converters, error
# codes and texts.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/core)
list(APPEND ZEL_SOURCES
  core/zelmutex.cpp
  core/wstr.cpp
  core/name_check.cpp
  core/path.cpp
  core/getcharset.cpp
  core/cpgcnv.cpp
  core/zelwstr.cpp
  core/clmisc.cpp
)
list(APPEND ZEL_TESTS
  core/tests/zelmutex_test.cpp
  core/tests/wstr_test.cpp
  core/tests/cpgcnv_test.cpp
  core/tests/zelerror_test.cpp
)
