# Parse context, typed attribute values, DOM helpers and XML writers.
list(APPEND KELLVXLPRSR_SOURCES
  base/CContext.cpp
  base/CMapUnits.cpp
  base/CVxlAttrImpl.cpp
  base/VxlAttrTable.cpp
  base/VxlDom.cpp
  base/VxlEscape.cpp
  base/VxlPrint.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CContext_test.cpp
  CVxlAttrImpl_test.cpp
  VxlDom_test.cpp
  VxlObjectListIO_test.cpp
  VxlPrint_test.cpp
)
# Status codes and their messages.
list(APPEND KELLVXLPRSR_SOURCES base/VxlStatus.cpp)
list(APPEND KELLVXLPRSR_TESTS VxlStatus_test.cpp)
