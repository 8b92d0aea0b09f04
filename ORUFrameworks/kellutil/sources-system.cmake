# Start-up and the default error handler, log lines, threads, events, timer,
# shared-library loader, version strings, world files and environment.
list(APPEND KELLUTIL_SOURCES
  kellinit.cpp
  COruErrorHandlerImpl.cpp
  kelllog.cpp
  COruLogFormat.cpp
  kellthread.cpp
  OruEvent.cpp
  OruTimer.cpp
  OruSharedLib.cpp
  kellenv.cpp
)
list(APPEND KELLUTIL_TESTS
  kellinit_test.cpp
  COruErrorHandlerImpl_test.cpp
  kelllog_test.cpp
  kellthread_test.cpp
  OruEvent_test.cpp
  OruTimer_test.cpp
  OruSharedLib_test.cpp
  kellenv_test.cpp
)

# A loadable module for the shared-library loader tests; its path reaches the
# test as ORU_TESTLIB_PATH.
if(ORU_BUILD_TESTS)
  add_library(kellutil_testlib MODULE tests/oru_testlib.cpp)
  set_target_properties(kellutil_testlib PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/testlib)
  list(APPEND KELLUTIL_TEST_DEFS ORU_TESTLIB_PATH="$<TARGET_FILE:kellutil_testlib>")
  list(APPEND KELLUTIL_TEST_DEPS kellutil_testlib)
endif()

oru_add_bench(kellutil_system_bench SOURCES bench/kelllog_bench.cpp LIBS libkellutil)
