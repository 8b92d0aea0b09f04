# Request documents GET_IMAGE, GET_FEATURES, GET_GEOCODE, GET_EXTRACT and
# GET_LAYOUT, the service configuration CONFIG and the commands ADDSERVICE and
# CHANGESERVICE, with their creator functions.
list(APPEND KELLVXLPRSR_SOURCES
  requests/VxlRequestCreators.cpp
  requests/CVxlMapRequestParts.cpp
  requests/CVxlGetImage.cpp
  requests/CVxlGetFeatures.cpp
  requests/CVxlConfig.cpp
  requests/CVxlGetExtract.cpp
  requests/CVxlGetGeocode.cpp
  requests/CVxlGetLayout.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  VxlRequestDocuments_test.cpp
  VxlServiceDocuments_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlRequests_fuzz SOURCES tests/fuzz/VxlRequests_fuzz.cpp LIBS libkellvxlprsr
  CORPUS tests/fuzz/corpus/kellvxlprsr_VxlRequests_fuzz)
