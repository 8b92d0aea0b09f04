# Environment, geometry, query and map-image elements.
list(APPEND KELLVXLPRSR_SOURCES
  VxlElementIO.cpp
  CVxlLocale.cpp
  CVxlSeparators.cpp
  CVxlScreen.cpp
  CVxlScale.cpp
  CVxlCapabilities.cpp
  CVxlEnvironment.cpp
  CVxlEnvelopeImpl.cpp
  CVxlCoordSysImpl.cpp
  CVxlDensify.cpp
  CVxlImageSize.cpp
  CVxlFeatureSize.cpp
  CVxlImage.cpp
  CVxlImageProperties.cpp
  CVxlImageGeneralization.cpp
  CVxlBackground.cpp
  VxlPointList.cpp
  CVxlPolygon.cpp
  CVxlPolyline.cpp
  CVxlMultipoint.cpp
  CVxlBufferImpl.cpp
  CVxlSpatialFilterImpl.cpp
  CVxlQueryImpl.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlEnvironmentElements_test.cpp
  CVxlEnvironment_test.cpp
  CVxlEnvelopeCoordSysDensify_test.cpp
  CVxlImageElements_test.cpp
  CVxlGeometryElements_test.cpp
  CVxlQueryImpl_test.cpp
)
oru_add_fuzzer(kellvxlprsr_elements_fuzz SOURCES tests/fuzz/VxlElements_fuzz.cpp LIBS libkellvxlprsr)
oru_add_bench(kellvxlprsr_geometry_bench SOURCES bench/VxlGeometry_bench.cpp LIBS libkellvxlprsr)
