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
  schema/clxmlcol.cpp
  channel/chanl_records_xmlcol.cpp
  channel/chanl_records_schema.cpp
  channel/xdr_records_schema.cpp
  list/zellist_schema.cpp
  list/zellist_data.cpp
)
list(APPEND ZEL_TESTS
  schema/tests/schema_records_test.cpp
  schema/tests/xmlcol_test.cpp
  channel/tests/schema_wire_test.cpp
  channel/tests/schema_record_table_test.cpp
  channel/tests/xdr_schema_test.cpp
  list/tests/zellist_schema_test.cpp
  list/tests/zellist_data_test.cpp
)

# A hostile peer against the readers of these records.
oru_add_fuzzer(zel_schema_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel/tests/fuzz/zel_schema_fuzz.cpp
  LIBS libzel)
