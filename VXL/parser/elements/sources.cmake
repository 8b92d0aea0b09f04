# Environment, geometry, query and map-image elements.
list(APPEND KELLVXLPRSR_SOURCES
  elements/VxlElementIO.cpp
  elements/CVxlLocale.cpp
  elements/CVxlSeparators.cpp
  elements/CVxlScreen.cpp
  elements/CVxlScale.cpp
  elements/CVxlCapabilities.cpp
  elements/CVxlEnvironment.cpp
  elements/CVxlEnvelopeImpl.cpp
  elements/CVxlCoordSysImpl.cpp
  elements/CVxlDensify.cpp
  elements/CVxlImageSize.cpp
  elements/CVxlFeatureSize.cpp
  elements/CVxlImage.cpp
  elements/CVxlImageProperties.cpp
  elements/CVxlImageGeneralization.cpp
  elements/CVxlBackground.cpp
  elements/VxlPointList.cpp
  elements/CVxlPolygon.cpp
  elements/CVxlPolyline.cpp
  elements/CVxlMultipoint.cpp
  elements/VxlGeometryElements.cpp
  elements/CVxlBufferImpl.cpp
  elements/CVxlSpatialFilterImpl.cpp
  elements/CVxlQueryImpl.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlEnvironmentElements_test.cpp
  CVxlEnvironment_test.cpp
  CVxlEnvelopeCoordSysDensify_test.cpp
  CVxlImageElements_test.cpp
  CVxlGeometryElements_test.cpp
  CVxlQueryImpl_test.cpp
)
oru_add_fuzzer(kellvxlprsr_elements_fuzz SOURCES tests/fuzz/VxlElements_fuzz.cpp LIBS libkellvxlprsr
  CORPUS tests/fuzz/corpus/kellvxlprsr_elements_fuzz)
oru_add_bench(kellvxlprsr_geometry_bench SOURCES bench/VxlGeometry_bench.cpp LIBS libkellvxlprsr)
