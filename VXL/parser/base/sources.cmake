# Parse context, typed attribute values, DOM helpers and XML writers.
list(APPEND KELLVXLPRSR_SOURCES
  CContext.cpp
  CMapUnits.cpp
  CVxlAttrImpl.cpp
  VxlDom.cpp
  VxlPrint.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CContext_test.cpp
  CVxlAttrImpl_test.cpp
  VxlDom_test.cpp
  VxlPrint_test.cpp
)
