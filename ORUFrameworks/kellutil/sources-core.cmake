# Object model, allocator, mutex, messages, strings, formatter, collections.
list(APPEND KELLUTIL_SOURCES
  kellutil.cpp
  OruMutex.cpp
  CRefCnt.cpp
  COruUString.cpp
  COruString.cpp
  COruStringArray.cpp
  COruUStringArray.cpp
  CFormatter.cpp
  COruKey.cpp
  COruChainedHashTableImpl.cpp
  COruObjectDictionaryEntry.cpp
  COruObjectDictionary.cpp
  COruObjectDictionaryMT.cpp
  COruObjectList.cpp
)
list(APPEND KELLUTIL_TESTS
  kellutil_test.cpp
  OruMutex_test.cpp
  OruObjectImpl_test.cpp
  COruUString_test.cpp
  COruString_test.cpp
  COruUStringArray_test.cpp
  CFormatter_test.cpp
  COruObjectDictionary_test.cpp
  COruObjectList_test.cpp
  GenPtrArray_test.cpp
)
oru_add_bench(kellutil_core_bench SOURCES bench/core_bench.cpp LIBS libkellutil)
# Outside text reaches the strings from requests and files.
oru_add_fuzzer(kellutil_COruUString_fuzz SOURCES tests/fuzz/COruUString_fuzz.cpp LIBS libkellutil
  CORPUS tests/fuzz/corpus/kellutil_COruUString_fuzz)
