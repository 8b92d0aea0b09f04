# Request documents GET_IMAGE, GET_FEATURES, GET_GEOCODE, GET_EXTRACT and
# GET_LAYOUT, the service configuration CONFIG and the commands ADDSERVICE and
# CHANGESERVICE, with their creator functions.
list(APPEND KELLVXLPRSR_SOURCES
  VxlRequestCreators.cpp
  CVxlMapRequestParts.cpp
  CVxlGetImage.cpp
  CVxlGetFeatures.cpp
  CVxlConfig.cpp
  CVxlGetExtract.cpp
  CVxlGetGeocode.cpp
  CVxlGetLayout.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  VxlRequestDocuments_test.cpp
  VxlServiceDocuments_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlRequests_fuzz SOURCES tests/fuzz/VxlRequests_fuzz.cpp LIBS libkellvxlprsr)
