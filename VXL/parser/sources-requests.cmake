# Request documents built from the map elements: GET_IMAGE and GET_FEATURES.
list(APPEND KELLVXLPRSR_SOURCES
  VxlRequestCreators.cpp
  CVxlGetImage.cpp
  CVxlGetFeatures.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  VxlRequestDocuments_test.cpp
)
