# Configuration elements: workspace, output, legend, partition, UI font,
# field, geocoding, stored-query and extract extensions.
list(APPEND KELLVXLPRSR_SOURCES
  CVxlWorkspaceImpl.cpp
  CVxlOutput.cpp
  CVxlOutputField.cpp
  CVxlOutputFile.cpp
  CVxlZip.cpp
  CVxlLegendLayer.cpp
  CVxlLegend.cpp
  CVxlPartition.cpp
  CVxlUIFont.cpp
  CVxlField.cpp
  CVxlGCTag.cpp
  CVxlGCField.cpp
  CVxlAddress.cpp
  CVxlLayerGCExtension.cpp
  CVxlSQVar.cpp
  CVxlStoredQuery.cpp
  CVxlLayerSQExtension.cpp
  CVxlLayerUnknownExtension.cpp
  CVxlLayerExtractExtension.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlWorkspaceImpl_test.cpp
  CVxlOutput_test.cpp
  CVxlLegend_test.cpp
  CVxlPartitionUIFont_test.cpp
  CVxlField_test.cpp
  CVxlGeocoding_test.cpp
  CVxlStoredQueries_test.cpp
  CVxlLayerExtractExtension_test.cpp
  CVxlConfigHostile_test.cpp
)
oru_add_fuzzer(kellvxlprsr_config_elements_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/fuzz/config_elements_fuzz.cpp
  LIBS libkellvxlprsr)
