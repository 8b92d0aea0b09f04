# Object model, allocator, mutex, messages, strings, formatter, collections.
list(APPEND KELLUTIL_SOURCES
  kellutil.cpp
  OruMutex.cpp
)
list(APPEND KELLUTIL_TESTS
)
