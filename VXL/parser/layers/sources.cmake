# Layers and datasets, layer lists and definitions, draw, separate layers
# and dataframes, the map and its properties.
list(APPEND KELLVXLPRSR_SOURCES
  CVxlDatasetImpl.cpp
  CVxlLayerImpl.cpp
  CVxlLayerDef.cpp
  CVxlLayerList.cpp
  CVxlDrawSeparateLayer.cpp
  CVxlDraw.cpp
  CVxlDataframe.cpp
  CVxlMapUnits.cpp
  CVxlPropertiesImpl.cpp
  CVxlMap.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlLayerImpl_test.cpp
  CVxlLayerList_test.cpp
  CVxlDrawDataframe_test.cpp
  CVxlMap_test.cpp
  CVxlMapFixtures_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlLayers_fuzz SOURCES tests/fuzz/VxlLayers_fuzz.cpp LIBS libkellvxlprsr)
