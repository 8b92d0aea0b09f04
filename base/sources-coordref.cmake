# Coordinate references, the point snapping table and the shape search
# table of the client.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/coordref)
list(APPEND ZEL_SOURCES
  coordref/clcref.cpp
  coordref/crlock.cpp
  coordref/clptab.cpp
  coordref/clstab.cpp
)
list(APPEND ZEL_TESTS
  coordref/tests/coordref_test.cpp
  coordref/tests/ptable_test.cpp
  coordref/tests/stable_test.cpp
)
# The tests compare projections with PROJ's own and relations with GEOS's.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEL_COORDREF_PROJ REQUIRED IMPORTED_TARGET proj)
pkg_check_modules(ZEL_COORDREF_GEOS IMPORTED_TARGET geos)
list(APPEND ZEL_TEST_LINK_LIBS libprojeng PkgConfig::ZEL_COORDREF_PROJ)
if(ZEL_COORDREF_GEOS_FOUND)
  list(APPEND ZEL_TEST_LINK_LIBS PkgConfig::ZEL_COORDREF_GEOS)
else()
  find_library(ZEL_COORDREF_GEOS_C geos_c REQUIRED)
  list(APPEND ZEL_TEST_LINK_LIBS ${ZEL_COORDREF_GEOS_C})
endif()

# Searches of the shape search table beside GEOS's STRtree and prepared
# geometry on the same Natural Earth shapes, printing the ratio.
if(ZEL_COORDREF_GEOS_FOUND)
  oru_add_bench(zel_stable_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/coordref/bench/stable_bench.cpp
    LIBS libzel PkgConfig::ZEL_COORDREF_GEOS)
else()
  oru_add_bench(zel_stable_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/coordref/bench/stable_bench.cpp
    LIBS libzel ${ZEL_COORDREF_GEOS_C})
endif()
