# Shapes, annotations and CAD data: the public shape operations over the
# shape-geometry library, the annotation and CAD records, and the mapping of
# the library's codes to engine codes.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/shape)
list(APPEND ZEL_SOURCES
  shape/clshape.cpp
  shape/clshape_ops.cpp
  shape/clanno.cpp
  shape/clshape_public.cpp
)
list(APPEND ZEL_TESTS
  shape/tests/shape_test.cpp
  shape/tests/shape_edit_test.cpp
)
