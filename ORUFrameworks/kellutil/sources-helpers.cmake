# Units and scales, Base64, bidirectional text, rectangles.
list(APPEND KELLUTIL_SOURCES
  VelMapUnits.cpp
  ScaleHandler.cpp
  Base64Encoder.cpp
  Base64Decoder.cpp
  bidi.cpp
  ERectangle.cpp
)
list(APPEND KELLUTIL_TESTS
  VelMapUnits_test.cpp
  ScaleHandler_test.cpp
  Base64Encoder_test.cpp
  Base64Decoder_test.cpp
  bidi_test.cpp
  bidilayout_test.cpp
  ERectangle_test.cpp
)

# The decoder's sources are compiled into the harness as well, so that the
# fuzzer sees their coverage.
oru_add_fuzzer(kellutil_Base64Decoder_fuzz
  SOURCES tests/fuzz/Base64Decoder_fuzz.cpp Base64Decoder.cpp Base64Encoder.cpp
  LIBS libkellutil
  CORPUS tests/fuzz/corpus/kellutil_Base64Decoder_fuzz)

oru_add_bench(kellutil_helpers_bench SOURCES bench/Base64_bench.cpp LIBS libkellutil)
