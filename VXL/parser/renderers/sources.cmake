# Renderers, their classification entries and the renderer factory.
list(APPEND KELLVXLPRSR_SOURCES
  renderers/CVxlSimpleRenderer.cpp
  renderers/VxlValueMapEntries.cpp
  renderers/CVxlExact.cpp
  renderers/CVxlRange.cpp
  renderers/CVxlOther.cpp
  renderers/CVxlValueMapRenderer.cpp
  renderers/CVxlSimpleLabelRenderer.cpp
  renderers/CVxlValueMapLabelRenderer.cpp
  renderers/CVxlGroupRenderer.cpp
  renderers/CVxlScaleDependentRenderer.cpp
  renderers/CVxlRasterExact.cpp
  renderers/CVxlRasterRange.cpp
  renderers/CVxlRasterOther.cpp
  renderers/CVxlRasterRenderer.cpp
  renderers/VxlRendererFactory.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlSimpleRenderer_test.cpp
  CVxlValueMapRenderer_test.cpp
  CVxlLabelRenderers_test.cpp
  CVxlGroupRenderers_test.cpp
  CVxlRasterRenderer_test.cpp
  VxlRendererFactory_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlRenderer_fuzz SOURCES tests/fuzz/VxlRenderer_fuzz.cpp LIBS libkellvxlprsr
  CORPUS tests/fuzz/corpus/kellvxlprsr_VxlRenderer_fuzz)
