# Layers and datasets, layer lists and definitions, draw, separate layers
# and dataframes, the map and its properties.
list(APPEND KELLVXLPRSR_SOURCES
  layers/CVxlDatasetImpl.cpp
  layers/CVxlLayerImpl.cpp
  layers/CVxlLayerDef.cpp
  layers/CVxlLayerList.cpp
  layers/CVxlDrawSeparateLayer.cpp
  layers/CVxlDraw.cpp
  layers/CVxlDataframe.cpp
  layers/CVxlMapUnits.cpp
  layers/CVxlPropertiesImpl.cpp
  layers/CVxlMap.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlLayerImpl_test.cpp
  CVxlLayerList_test.cpp
  CVxlDrawDataframe_test.cpp
  CVxlMap_test.cpp
  CVxlMapFixtures_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlLayers_fuzz SOURCES tests/fuzz/VxlLayers_fuzz.cpp LIBS libkellvxlprsr
  CORPUS tests/fuzz/corpus/kellvxlprsr_VxlLayers_fuzz)
