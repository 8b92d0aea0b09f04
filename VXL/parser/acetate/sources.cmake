# Acetate objects: points, lines, polygons, texts, scale bars, north arrows
# and the OBJECT element that holds one of them.
list(APPEND KELLVXLPRSR_SOURCES
  VxlAcetateIO.cpp
  CVxlAcetatePoint.cpp
  CVxlAcetatePoint2.cpp
  CVxlAcetateLine.cpp
  CVxlAcetateLine2.cpp
  CVxlAcetatePolygon.cpp
  CVxlAcetatePolygon2.cpp
  CVxlAcetateText.cpp
  CVxlAcetateScaleBar.cpp
  CVxlAcetateNorthArrow.cpp
  CVxlAcetateObject.cpp
)
list(APPEND KELLVXLPRSR_TESTS
  CVxlAcetateGeometry_test.cpp
  CVxlAcetateScaleBarNorthArrow_test.cpp
  CVxlAcetateObject_test.cpp
)
oru_add_fuzzer(kellvxlprsr_VxlAcetate_fuzz SOURCES tests/fuzz/VxlAcetate_fuzz.cpp LIBS libkellvxlprsr)
