# Acetate objects: points, lines, polygons, texts, scale bars, north arrows
# and the OBJECT element that holds one of them.
list(APPEND KELLVXLPRSR_SOURCES
  acetate/VxlAcetateIO.cpp
  acetate/CVxlAcetatePoint.cpp
  acetate/CVxlAcetatePoint2.cpp
  acetate/CVxlAcetateLine.cpp
  acetate/CVxlAcetateLine2.cpp
  acetate/CVxlAcetatePolygon.cpp
  acetate/CVxlAcetatePolygon2.cpp
  acetate/CVxlAcetateText.cpp
  acetate/CVxlAcetateScaleBar.cpp
  acetate/CVxlAcetateNorthArrow.cpp
  acetate/CVxlAcetateObject.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlAcetateGeometry_test.cpp
  CVxlAcetateScaleBarNorthArrow_test.cpp
  CVxlAcetateObject_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlAcetate_fuzz SOURCES tests/fuzz/VxlAcetate_fuzz.cpp LIBS libkellvxlprsr
  CORPUS tests/fuzz/corpus/kellvxlprsr_VxlAcetate_fuzz)
