# Environment, working directory, the files under the engine home and the
# server defaults file.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/config)
list(APPEND ZEL_SOURCES
  config/reentrant.cpp
  config/etc_io.cpp
  config/read_config.cpp
)
list(APPEND ZEL_TESTS
  config/tests/zelconfig_test.cpp
)
