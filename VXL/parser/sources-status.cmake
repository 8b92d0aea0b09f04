# Status codes and their messages.
list(APPEND KELLVXLPRSR_SOURCES VxlStatus.cpp)
list(APPEND KELLVXLPRSR_TESTS VxlStatus_test.cpp)
