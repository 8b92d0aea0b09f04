# Client records of the schema and administration calls (index definitions,
# XML documents, tags and indexes, the server configuration, instance
# descriptions and configuration, raster band checks), their wire forms on
# the socket and XDR channels, and their listings.
list(APPEND ZEL_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/schema)
list(APPEND ZEL_SOURCES
  schema/clxml.cpp
  schema/clsvrinfo.cpp
  schema/clinstanceinfo.cpp
  schema/clindexdef.cpp
  schema/clrasband.cpp
)
list(APPEND ZEL_TESTS
  schema/tests/schema_records_test.cpp
)
