# Configuration elements: workspace, output, legend, partition, UI font,
# field, geocoding, stored-query and extract extensions.
list(APPEND KELLVXLPRSR_SOURCES
  config/CVxlWorkspaceImpl.cpp
  config/CVxlOutput.cpp
  config/CVxlOutputField.cpp
  config/CVxlOutputFile.cpp
  config/CVxlZip.cpp
  config/CVxlLegendLayer.cpp
  config/CVxlLegend.cpp
  config/CVxlPartition.cpp
  config/CVxlUIFont.cpp
  config/CVxlField.cpp
  config/CVxlGCTag.cpp
  config/CVxlGCField.cpp
  config/CVxlAddress.cpp
  config/CVxlLayerGCExtension.cpp
  config/CVxlSQVar.cpp
  config/CVxlStoredQuery.cpp
  config/CVxlLayerSQExtension.cpp
  config/CVxlLayerUnknownExtension.cpp
  config/CVxlLayerExtractExtension.cpp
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
  SOURCES tests/fuzz/config_elements_fuzz.cpp
  LIBS libkellvxlprsr
  CORPUS tests/fuzz/corpus/kellvxlprsr_config_elements_fuzz)
