# Environment, geometry, query and map-image elements.
list(APPEND KELLVXLPRSR_SOURCES
  VxlElementIO.cpp
  CVxlLocale.cpp
  CVxlSeparators.cpp
  CVxlScreen.cpp
  CVxlScale.cpp
  CVxlCapabilities.cpp
  CVxlEnvironment.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlEnvironmentElements_test.cpp
  CVxlEnvironment_test.cpp
)
