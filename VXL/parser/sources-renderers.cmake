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
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlSimpleRenderer_test.cpp
  CVxlValueMapRenderer_test.cpp
  CVxlLabelRenderers_test.cpp
)
