# Renderers, their classification entries and the renderer factory.
list(APPEND KELLVXLPRSR_SOURCES
  CVxlSimpleRenderer.cpp
  VxlValueMapEntries.cpp
  CVxlExact.cpp
  CVxlRange.cpp
  CVxlOther.cpp
  CVxlValueMapRenderer.cpp
  CVxlSimpleLabelRenderer.cpp
  CVxlValueMapLabelRenderer.cpp
  CVxlGroupRenderer.cpp
  CVxlScaleDependentRenderer.cpp
  CVxlRasterExact.cpp
  CVxlRasterRange.cpp
  CVxlRasterOther.cpp
  CVxlRasterRenderer.cpp
  VxlRendererFactory.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlSimpleRenderer_test.cpp
  CVxlValueMapRenderer_test.cpp
  CVxlLabelRenderers_test.cpp
  CVxlGroupRenderers_test.cpp
  CVxlRasterRenderer_test.cpp
  VxlRendererFactory_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlRenderer_fuzz SOURCES tests/fuzz/VxlRenderer_fuzz.cpp LIBS libkellvxlprsr)
