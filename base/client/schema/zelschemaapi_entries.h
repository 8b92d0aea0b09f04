// The public entries of zelschemaapi.h, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zelschemaapi.h declares them from this list, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

// Narrow forms in the process's default code page: the keyword buffer holds
// 32 bytes; the table 226 and the column name 32.
ZEL_ENTRY(int, ZE_xmlcolumninfo_get_creation_keyword,
          (ZE_XMLCOLUMNINFO column, CHAR* config_keyword), (column, config_keyword))
ZEL_ENTRY(int, ZE_xmlcolumninfo_set_creation_keyword,
          (ZE_XMLCOLUMNINFO column, const CHAR* config_keyword), (column, config_keyword))
ZEL_ENTRY(int, ZE_xmlcolumninfo_get_xml_column,
          (ZE_XMLCOLUMNINFO column, CHAR* table, CHAR* column_name), (column, table, column_name))
ZEL_ENTRY(int, ZE_xmlcolumninfo_set_xml_column,
          (ZE_XMLCOLUMNINFO column, const CHAR* table, const CHAR* column_name),
          (column, table, column_name))
