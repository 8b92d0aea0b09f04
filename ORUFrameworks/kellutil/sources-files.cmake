# Streams, file-system wrappers and descriptor I/O, mapped files, directory
# browsing and file lists, zip archives, option parser.
list(APPEND KELLUTIL_SOURCES
  kellstreamio.cpp
  kellfilertns.cpp
  kellhandleio.cpp
  kellopts.cpp
  efile.cpp
  OruDirBrowser.cpp
  ZipCompressor.cpp
)
list(APPEND KELLUTIL_TESTS
  kellstreamio_test.cpp
  kellfilertns_test.cpp
  kellhandleio_test.cpp
  kellopts_test.cpp
  efile_test.cpp
  OruDirBrowser_test.cpp
  ZipCompressor_test.cpp
)

# The zip test reads the archives back with minizip's reader.
list(APPEND KELLUTIL_TEST_LIBS PkgConfig::MINIZIP)

# The parser stands alone: its source is compiled into the harness (so the
# fuzzer sees its coverage) and the library is not linked, which would give
# its globals twice.
oru_add_fuzzer(kellutil_kellopts_fuzz
  SOURCES tests/fuzz/kellopts_fuzz.cpp kellopts.cpp
  CORPUS tests/fuzz/corpus/kellutil_kellopts_fuzz)
if(TARGET kellutil_kellopts_fuzz)
  target_include_directories(kellutil_kellopts_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

oru_add_bench(kellutil_files_bench SOURCES bench/kellstreamio_bench.cpp LIBS libkellutil)
