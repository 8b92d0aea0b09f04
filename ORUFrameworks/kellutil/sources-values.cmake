# Values: dates, variants and their collections, bit sets, SQL date literals.
list(APPEND KELLUTIL_SOURCES
  COruDate.cpp
  COruVariant.cpp
  COruNarrowTextConverter.cpp
  COruBitSet.cpp
  OruDateConverter.cpp
)
list(APPEND KELLUTIL_TESTS
  COruDate_test.cpp
  COruVariant_test.cpp
  COruBitSet_test.cpp
  OruDateConverter_test.cpp
)

# The converter reads where clauses from requests.
oru_add_fuzzer(kellutil_OruDateConverter_fuzz
  SOURCES tests/fuzz/OruDateConverter_fuzz.cpp OruDateConverter.cpp
  LIBS libkellutil
  CORPUS tests/fuzz/corpus/kellutil_OruDateConverter_fuzz)

oru_add_bench(kellutil_values_bench SOURCES bench/values_bench.cpp LIBS libkellutil)
