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
  set_property(SOURCE tests/OruSharedLib_test.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS ORU_TESTLIB_PATH="$<TARGET_FILE:kellutil_testlib>")
  function(_kellutil_testlib_deps)
    if(TARGET kellutil_OruSharedLib_test)
      add_dependencies(kellutil_OruSharedLib_test kellutil_testlib)
    endif()
  endfunction()
  cmake_language(DEFER CALL _kellutil_testlib_deps)
endif()

oru_add_bench(kellutil_system_bench SOURCES bench/kelllog_bench.cpp LIBS libkellutil)
