# Text listings of engine records and the decoders of engine codes.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/list)
list(APPEND ZEL_SOURCES
  list/zeldecode.cpp
  list/zellist.cpp
  list/zellistrec.cpp
)
list(APPEND ZEL_TESTS
  list/tests/zellist_test.cpp
  list/tests/zellistrec_test.cpp
)
