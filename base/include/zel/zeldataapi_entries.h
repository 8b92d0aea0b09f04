// The public entries of zeldataapi.h, one line each, in the form zelentry.h
// describes: ZEL_TRACED_ENTRY for a traced entry over its implementation,
// ZEL_API_ENTRY for an untraced one over its implementation (name with _API
// added; both public forms made in clqueryinfo_trace.cpp; the narrow forms
// are untraced ones whose implementations call the wide public entries, so
// a call is traced once under the shared name), ZEL_ENTRY for one
// implemented under its public name. The public
// header zel_data.h declares the public entries (C linkage), zeldataapi.h
// also the implementations, exported from the library; the exported-symbol
// test of the library reads the same list. Define the three forms, include
// this file, undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_TRACED_ENTRY(int, ZE_queryselect_create, ZE_queryselect_create_API, "ZE_queryselect_create",
                 (ZE_QUERYSELECT * select), (select),
                 (ZT_OPAQUE("ZE_QUERYSELECT", "select", select, "A/"),
                  ZT_NEW(query_select, "*select", select, "/av")))
ZEL_TRACED_ENTRY(void, ZE_queryselect_free, ZE_queryselect_free_API, "ZE_queryselect_free",
                 (ZE_QUERYSELECT select), (select), (ZT(query_select, "select", select, "A/")))
ZEL_TRACED_ENTRY(int, ZE_queryselect_add_column, ZE_queryselect_add_column_API,
                 "ZE_queryselect_add_column", (ZE_QUERYSELECT select, ZE_QUERYCOLUMN column),
                 (select, column),
                 (ZT(query_select, "select", select, "A/v"),
                  ZT(query_column, "column", column, "A/")))
ZEL_TRACED_ENTRY(int, ZE_querycolumn_create, ZE_querycolumn_create_API, "ZE_querycolumn_create",
                 (ZE_QUERYCOLUMN * column), (column),
                 (ZT_OPAQUE("ZE_QUERYCOLUMN", "column", column, "A/"),
                  ZT_NEW(query_column, "*column", column, "/av")))
ZEL_TRACED_ENTRY(void, ZE_querycolumn_free, ZE_querycolumn_free_API, "ZE_querycolumn_free",
                 (ZE_QUERYCOLUMN column), (column), (ZT(query_column, "column", column, "A/")))
ZEL_API_ENTRY(int, ZE_querycolumn_set_name, (ZE_QUERYCOLUMN column, const CHAR* name),
              (column, name))
ZEL_TRACED_ENTRY(int, ZE_querycolumn_set_nameW, ZE_querycolumn_set_nameW_API,
                 "ZE_querycolumn_set_name", (ZE_QUERYCOLUMN column, const WCHAR* name),
                 (column, name),
                 (ZT(query_column, "column", column, "A/v"), ZT(string, "name", name, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_querytable_create, ZE_querytable_create_API, "ZE_querytable_create",
                 (ZE_QUERYTABLE * table), (table),
                 (ZT_OPAQUE("ZE_QUERYTABLE", "table", table, "A/"),
                  ZT_NEW(query_table, "*table", table, "/av")))
ZEL_TRACED_ENTRY(void, ZE_querytable_free, ZE_querytable_free_API, "ZE_querytable_free",
                 (ZE_QUERYTABLE table), (table), (ZT(query_table, "table", table, "A/")))
ZEL_API_ENTRY(int, ZE_querytable_set_name, (ZE_QUERYTABLE table, const CHAR* name), (table, name))
ZEL_TRACED_ENTRY(int, ZE_querytable_set_nameW, ZE_querytable_set_nameW_API,
                 "ZE_querytable_set_name", (ZE_QUERYTABLE table, const WCHAR* name), (table, name),
                 (ZT(query_table, "table", table, "A/v"), ZT(string, "name", name, "AV/")))
ZEL_API_ENTRY(int, ZE_querytable_set_alias, (ZE_QUERYTABLE table, const CHAR* alias),
              (table, alias))
ZEL_TRACED_ENTRY(int, ZE_querytable_set_aliasW, ZE_querytable_set_aliasW_API,
                 "ZE_querytable_set_alias", (ZE_QUERYTABLE table, const WCHAR* alias),
                 (table, alias),
                 (ZT(query_table, "table", table, "A/v"), ZT(string, "alias", alias, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_queryfrom_create, ZE_queryfrom_create_API, "ZE_queryfrom_create",
                 (ZE_QUERYFROM * from), (from),
                 (ZT_OPAQUE("ZE_QUERYFROM", "from", from, "A/"),
                  ZT_NEW(query_from, "*from", from, "/av")))
ZEL_TRACED_ENTRY(void, ZE_queryfrom_free, ZE_queryfrom_free_API, "ZE_queryfrom_free",
                 (ZE_QUERYFROM from), (from), (ZT(query_from, "from", from, "A/")))
ZEL_TRACED_ENTRY(int, ZE_queryfrom_add_table, ZE_queryfrom_add_table_API, "ZE_queryfrom_add_table",
                 (ZE_QUERYFROM from, ZE_QUERYTABLE table), (from, table),
                 (ZT(query_from, "from", from, "A/v"), ZT(query_table, "table", table, "A/")))
ZEL_TRACED_ENTRY(int, ZE_queryfrom_add_join_type, ZE_queryfrom_add_join_type_API,
                 "ZE_queryfrom_add_join_type", (ZE_QUERYFROM from, LONG join_type),
                 (from, join_type),
                 (ZT(query_from, "from", from, "A/v"), ZT(long, "join_type", &join_type, "AV/")))
ZEL_API_ENTRY(int, ZE_queryfrom_add_attribute_join_constraint,
              (ZE_QUERYFROM from, LONG constraint, const CHAR* constraint_spec),
              (from, constraint, constraint_spec))
ZEL_TRACED_ENTRY(int, ZE_queryfrom_add_attribute_join_constraintW,
                 ZE_queryfrom_add_attribute_join_constraintW_API,
                 "ZE_queryfrom_add_attribute_join_constraint",
                 (ZE_QUERYFROM from, LONG constraint, const WCHAR* constraint_spec),
                 (from, constraint, constraint_spec),
                 (ZT(query_from, "from", from, "A/v"), ZT(long, "constraint", &constraint, "AV/"),
                  ZT(string, "constraint_spec", constraint_spec, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_querywhere_create, ZE_querywhere_create_API, "ZE_querywhere_create",
                 (ZE_QUERYWHERE * where), (where),
                 (ZT_OPAQUE("ZE_QUERYWHERE", "where", where, "A/"),
                  ZT_NEW(query_where, "*where", where, "/av")))
ZEL_TRACED_ENTRY(void, ZE_querywhere_free, ZE_querywhere_free_API, "ZE_querywhere_free",
                 (ZE_QUERYWHERE where), (where), (ZT(query_where, "where", where, "A/")))
ZEL_TRACED_ENTRY(int, ZE_querywhere_set_attribute_constraint,
                 ZE_querywhere_set_attribute_constraint_API,
                 "ZE_querywhere_set_attribute_constraint",
                 (ZE_QUERYWHERE where, ZE_ATTRIBUTECONSTRAINT constraint), (where, constraint),
                 (ZT(query_where, "where", where, "A/v"),
                  ZT(attributeconstraint, "attribute_constraint", constraint, "A/")))
ZEL_TRACED_ENTRY(int, ZE_querywhere_set_spatial_constraint,
                 ZE_querywhere_set_spatial_constraint_API, "ZE_querywhere_set_spatial_constraint",
                 (ZE_QUERYWHERE where, ZE_SPATIALCONSTRAINT constraint), (where, constraint),
                 (ZT(query_where, "where", where, "A/v"),
                  ZT(spatialconstraint, "spatial_constraint", constraint, "A/")))
ZEL_TRACED_ENTRY(int, ZE_querywhere_set_xml_constraint, ZE_querywhere_set_xml_constraint_API,
                 "ZE_querywhere_set_xml_constraint",
                 (ZE_QUERYWHERE where, ZE_XMLCONSTRAINT constraint), (where, constraint),
                 (ZT(query_where, "where", where, "A/v"),
                  ZT(xmlconstraint, "xml_constraint", constraint, "A/")))
ZEL_TRACED_ENTRY(int, ZE_querywhere_set_raster_constraint, ZE_querywhere_set_raster_constraint_API,
                 "ZE_querywhere_set_raster_constraint",
                 (ZE_QUERYWHERE where, void* raster_constraint), (where, raster_constraint),
                 (ZT(query_where, "where", where, "A/v"),
                  ZT_OPAQUE("ZE_RASCONSTRAINT", "raster_constraint", raster_constraint, "A/")))
ZEL_TRACED_ENTRY(int, ZE_attributeconstraint_create, ZE_attributeconstraint_create_API,
                 "ZE_attributeconstraint_create", (ZE_ATTRIBUTECONSTRAINT * constraint),
                 (constraint),
                 (ZT_OPAQUE("ZE_ATTRIBUTECONSTRAINT", "attr_constraint", constraint, "A/"),
                  ZT_NEW(attributeconstraint, "*attr_constraint", constraint, "/av")))
ZEL_TRACED_ENTRY(void, ZE_attributeconstraint_free, ZE_attributeconstraint_free_API,
                 "ZE_attributeconstraint_free", (ZE_ATTRIBUTECONSTRAINT constraint), (constraint),
                 (ZT(attributeconstraint, "attr_constraint", constraint, "A/")))
ZEL_API_ENTRY(int, ZE_attributeconstraint_set_where_clause,
              (ZE_ATTRIBUTECONSTRAINT constraint, const CHAR* where), (constraint, where))
ZEL_TRACED_ENTRY(int, ZE_attributeconstraint_set_where_clauseW,
                 ZE_attributeconstraint_set_where_clauseW_API,
                 "ZE_attributeconstraint_set_where_clause",
                 (ZE_ATTRIBUTECONSTRAINT constraint, const WCHAR* where), (constraint, where),
                 (ZT(attributeconstraint, "attr_constraint", constraint, "A/v"),
                  ZT(string, "where_clause", where, "A/")))
ZEL_TRACED_ENTRY(int, ZE_attributeconstraint_set_dynamic_bind,
                 ZE_attributeconstraint_set_dynamic_bind_API,
                 "ZE_attributeconstraint_set_dynamic_bind",
                 (ZE_ATTRIBUTECONSTRAINT constraint, SHORT position, LONG zel_type, LONG length,
                  void* data, SHORT* indicator),
                 (constraint, position, zel_type, length, data, indicator),
                 (ZT(attributeconstraint, "attr_constraint", constraint, "A/v"),
                  ZT(short, "position", &position, "V/"), ZT(long, "zel_type", &zel_type, "V/"),
                  ZT(long, "length", &length, "V/"), ZT(void, "data", data, "A/"),
                  ZT(short, "indicator", indicator, "A/")))
ZEL_TRACED_ENTRY(int, ZE_spatialconstraint_create, ZE_spatialconstraint_create_API,
                 "ZE_spatialconstraint_create", (ZE_SPATIALCONSTRAINT * constraint), (constraint),
                 (ZT_OPAQUE("ZE_SPATIALCONSTRAINT", "constraint", constraint, "A/"),
                  ZT_NEW(spatialconstraint, "*constraint", constraint, "/av")))
ZEL_TRACED_ENTRY(void, ZE_spatialconstraint_free, ZE_spatialconstraint_free_API,
                 "ZE_spatialconstraint_free", (ZE_SPATIALCONSTRAINT constraint), (constraint),
                 (ZT(spatialconstraint, "constraint", constraint, "A/")))
ZEL_TRACED_ENTRY(int, ZE_spatialconstraint_set_entity_type,
                 ZE_spatialconstraint_set_entity_type_API, "ZE_spatialconstraint_set_entity_type",
                 (ZE_SPATIALCONSTRAINT constraint, LONG entity_type), (constraint, entity_type),
                 (ZT(spatialconstraint, "constraint", constraint, "A/v"),
                  ZT(long, "entity_type", &entity_type, "AV/")))
ZEL_API_ENTRY(int, ZE_spatialconstraint_set_predicate,
              (ZE_SPATIALCONSTRAINT constraint, LONG predicate, const CHAR* predicate_spec,
               ZE_SHAPESOURCE secondary),
              (constraint, predicate, predicate_spec, secondary))
ZEL_TRACED_ENTRY(int, ZE_spatialconstraint_set_predicateW, ZE_spatialconstraint_set_predicateW_API,
                 "ZE_spatialconstraint_set_predicate",
                 (ZE_SPATIALCONSTRAINT constraint, LONG predicate, const WCHAR* predicate_spec,
                  ZE_SHAPESOURCE secondary),
                 (constraint, predicate, predicate_spec, secondary),
                 (ZT(spatialconstraint, "constraint", constraint, "A/v"),
                  ZT(long, "predicate", &predicate, "AV/"),
                  ZT(string, "predicate_spec", predicate_spec, "AV/"),
                  ZT(shapesource, "secondary_shapesrc", secondary, "A/")))
ZEL_TRACED_ENTRY(int, ZE_spatialconstraint_set_shapesource,
                 ZE_spatialconstraint_set_shapesource_API, "ZE_spatialconstraint_set_shapesource",
                 (ZE_SPATIALCONSTRAINT constraint, ZE_SHAPESOURCE primary), (constraint, primary),
                 (ZT(spatialconstraint, "constraint", constraint, "A/v"),
                  ZT(shapesource, "primary_shapesrc", primary, "A/")))
ZEL_TRACED_ENTRY(int, ZE_xmlconstraint_create, ZE_xmlconstraint_create_API,
                 "ZE_xmlconstraint_create", (ZE_XMLCONSTRAINT * constraint), (constraint),
                 (ZT_OPAQUE("ZE_XMLCONSTRAINT", "constraint", constraint, "A/"),
                  ZT_NEW(xmlconstraint, "*constraint", constraint, "/av")))
ZEL_TRACED_ENTRY(void, ZE_xmlconstraint_free, ZE_xmlconstraint_free_API, "ZE_xmlconstraint_free",
                 (ZE_XMLCONSTRAINT constraint), (constraint),
                 (ZT(xmlconstraint, "constraint", constraint, "A/")))
ZEL_API_ENTRY(int, ZE_xmlconstraint_set_xml_column,
              (ZE_XMLCONSTRAINT constraint, const CHAR* table, const CHAR* column),
              (constraint, table, column))
ZEL_TRACED_ENTRY(int, ZE_xmlconstraint_set_xml_columnW, ZE_xmlconstraint_set_xml_columnW_API,
                 "ZE_xmlconstraint_set_xml_column",
                 (ZE_XMLCONSTRAINT constraint, const WCHAR* table, const WCHAR* column),
                 (constraint, table, column),
                 (ZT(xmlconstraint, "constraint", constraint, "A/v"),
                  ZT(string, "table", table, "AV/"), ZT(string, "column", column, "AV/")))
ZEL_API_ENTRY(int, ZE_xmlconstraint_set_xpath_constraint,
              (ZE_XMLCONSTRAINT constraint, const CHAR* xpath), (constraint, xpath))
ZEL_TRACED_ENTRY(int, ZE_xmlconstraint_set_xpath_constraintW,
                 ZE_xmlconstraint_set_xpath_constraintW_API,
                 "ZE_xmlconstraint_set_xpath_constraint",
                 (ZE_XMLCONSTRAINT constraint, const WCHAR* xpath), (constraint, xpath),
                 (ZT(xmlconstraint, "constraint", constraint, "A/v"),
                  ZT(string, "xpath_expr", xpath, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_shapesource_create, ZE_shapesource_create_API, "ZE_shapesource_create",
                 (ZE_SHAPESOURCE * source), (source),
                 (ZT_OPAQUE("ZE_SHAPESOURCE", "shapesource", source, "A/"),
                  ZT_NEW(shapesource, "*shapesource", source, "/av")))
ZEL_TRACED_ENTRY(void, ZE_shapesource_free, ZE_shapesource_free_API, "ZE_shapesource_free",
                 (ZE_SHAPESOURCE source), (source), (ZT(shapesource, "shapesource", source, "A/")))
ZEL_API_ENTRY(int, ZE_shapesource_set_column,
              (ZE_SHAPESOURCE source, const CHAR* table, const CHAR* column),
              (source, table, column))
ZEL_TRACED_ENTRY(int, ZE_shapesource_set_columnW, ZE_shapesource_set_columnW_API,
                 "ZE_shapesource_set_column",
                 (ZE_SHAPESOURCE source, const WCHAR* table, const WCHAR* column),
                 (source, table, column),
                 (ZT(shapesource, "shapesource", source, "A/v"), ZT(string, "table", table, "AV/"),
                  ZT(string, "column", column, "AV/")))
ZEL_API_ENTRY(int, ZE_shapesource_set_id,
              (ZE_SHAPESOURCE source, const CHAR* table, const CHAR* column, LONG shape_id),
              (source, table, column, shape_id))
ZEL_TRACED_ENTRY(int, ZE_shapesource_set_idW, ZE_shapesource_set_idW_API, "ZE_shapesource_set_id",
                 (ZE_SHAPESOURCE source, const WCHAR* table, const WCHAR* column, LONG shape_id),
                 (source, table, column, shape_id),
                 (ZT(shapesource, "shapesource", source, "A/v"), ZT(string, "table", table, "AV/"),
                  ZT(string, "column", column, "AV/"), ZT(long, "shape_id", &shape_id, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_shapesource_set_envelope, ZE_shapesource_set_envelope_API,
                 "ZE_shapesource_set_envelope",
                 (ZE_SHAPESOURCE source, const ZE_ENVELOPE* envelope), (source, envelope),
                 (ZT(shapesource, "shapesource", source, "A/v"),
                  ZT(envelope, "envelope", envelope, "A/")))
ZEL_TRACED_ENTRY(int, ZE_shapesource_set_shape, ZE_shapesource_set_shape_API,
                 "ZE_shapesource_set_shape", (ZE_SHAPESOURCE source, const _ZE_ShapeRecord* shape),
                 (source, shape),
                 (ZT(shapesource, "shapesource", source, "A/v"), ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_create, ZE_queryinfo_create_API, "ZE_queryinfo_create",
                 (ZE_QUERYINFO * queryinfo), (queryinfo),
                 (ZT_OPAQUE("ZE_QUERYINFO", "query_info", queryinfo, "A/"),
                  ZT_NEW(query_info, "*query_info", queryinfo, "/av")))
ZEL_TRACED_ENTRY(void, ZE_queryinfo_free, ZE_queryinfo_free_API, "ZE_queryinfo_free",
                 (ZE_QUERYINFO queryinfo), (queryinfo),
                 (ZT(query_info, "query_info", queryinfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_duplicate, ZE_queryinfo_duplicate_API, "ZE_queryinfo_duplicate",
                 (ZE_QUERYINFO source, ZE_QUERYINFO target), (source, target),
                 (ZT(query_info, "src_queryinfo", source, "A/"),
                  ZT(query_info, "tgt_queryinfo", target, "/v")))
ZEL_API_ENTRY(int, ZE_queryinfo_set_columns,
              (ZE_QUERYINFO queryinfo, LONG num_columns, CHAR** columns),
              (queryinfo, num_columns, columns))
ZEL_TRACED_ENTRY(
    int, ZE_queryinfo_set_columnsW, ZE_queryinfo_set_columnsW_API, "ZE_queryinfo_set_columns",
    (ZE_QUERYINFO queryinfo, LONG num_columns, WCHAR** columns), (queryinfo, num_columns, columns),
    (ZT(query_info, "query_info", queryinfo, "A/v"), ZT(long, "num_columns", &num_columns, "V/"),
     ZT_EACH(string, "columns[%d]", columns != nullptr ? num_columns : 0, columns[zt_i], "V/")))
ZEL_API_ENTRY(int, ZE_queryinfo_get_columns,
              (ZE_QUERYINFO queryinfo, LONG* num_columns, CHAR*** columns),
              (queryinfo, num_columns, columns))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_get_columnsW, ZE_queryinfo_get_columnsW_API,
                 "ZE_queryinfo_get_columns",
                 (ZE_QUERYINFO queryinfo, LONG* num_columns, WCHAR*** columns),
                 (queryinfo, num_columns, columns),
                 (ZT(query_info, "query_info", queryinfo, "A/"),
                  ZT(long, "num_columns", num_columns, "A/v"),
                  ZT_OPAQUE("STRING", "columns", columns, "A/"),
                  ZT_EACH(present_string, "columns[%d]", ZES_trace_out_count(num_columns, columns),
                          (*columns)[zt_i], "/v")))
ZEL_API_ENTRY(void, ZE_queryinfo_free_columns, (LONG num_columns, CHAR** columns),
              (num_columns, columns))
ZEL_TRACED_ENTRY(void, ZE_queryinfo_free_columnsW, ZE_queryinfo_free_columnsW_API,
                 "ZE_queryinfo_free_columns", (LONG num_columns, WCHAR** columns),
                 (num_columns, columns), (ZT_OPAQUE("STRING", "columns", columns, "A/")))
ZEL_API_ENTRY(int, ZE_queryinfo_set_tables,
              (ZE_QUERYINFO queryinfo, LONG num_tables, CHAR** tables, CHAR** aliases),
              (queryinfo, num_tables, tables, aliases))
ZEL_TRACED_ENTRY(
    int, ZE_queryinfo_set_tablesW, ZE_queryinfo_set_tablesW_API, "ZE_queryinfo_set_tables",
    (ZE_QUERYINFO queryinfo, LONG num_tables, WCHAR** tables, WCHAR** aliases),
    (queryinfo, num_tables, tables, aliases),
    (ZT(query_info, "query_info", queryinfo, "A/v"), ZT(long, "num_tables", &num_tables, "V/"),
     ZT_EACH_WITH(string, "tables[%d]", tables != nullptr ? num_tables : 0, tables[zt_i],
                  "aliases[%d]", aliases != nullptr ? aliases[zt_i] : nullptr, "V/")))
ZEL_API_ENTRY(int, ZE_queryinfo_get_tables,
              (ZE_QUERYINFO queryinfo, LONG* num_tables, CHAR*** tables),
              (queryinfo, num_tables, tables))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_get_tablesW, ZE_queryinfo_get_tablesW_API,
                 "ZE_queryinfo_get_tables",
                 (ZE_QUERYINFO queryinfo, LONG* num_tables, WCHAR*** tables),
                 (queryinfo, num_tables, tables),
                 (ZT(query_info, "query_info", queryinfo, "A/"),
                  ZT(long, "num_tables", num_tables, "A/v"),
                  ZT_OPAQUE("STRING", "tables", tables, "A/"),
                  ZT_EACH(present_string, "tables[%d]", ZES_trace_out_count(num_tables, tables),
                          (*tables)[zt_i], "/v")))
ZEL_API_ENTRY(void, ZE_queryinfo_free_tables, (LONG num_tables, CHAR** tables),
              (num_tables, tables))
ZEL_TRACED_ENTRY(void, ZE_queryinfo_free_tablesW, ZE_queryinfo_free_tablesW_API,
                 "ZE_queryinfo_free_tables", (LONG num_tables, WCHAR** tables),
                 (num_tables, tables), (ZT_OPAQUE("STRING", "tables", tables, "A/")))
ZEL_API_ENTRY(int, ZE_queryinfo_set_where_clause, (ZE_QUERYINFO queryinfo, const CHAR* where),
              (queryinfo, where))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_where_clauseW, ZE_queryinfo_set_where_clauseW_API,
                 "ZE_queryinfo_set_where_clause", (ZE_QUERYINFO queryinfo, const WCHAR* where),
                 (queryinfo, where),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(string, "where_clause", where, "AV/")))
// The narrow getter's buffer holds capacity bytes (the whole text).
ZEL_API_ENTRY(int, ZE_queryinfo_get_where_clause,
              (ZE_QUERYINFO queryinfo, CHAR* where, int capacity), (queryinfo, where, capacity))
// The wide getter gives the held text (or an empty one) without copying.
ZEL_TRACED_ENTRY(int, ZE_queryinfo_get_where_clauseW, ZE_queryinfo_get_where_clauseW_API,
                 "ZE_queryinfo_get_where_clause", (ZE_QUERYINFO queryinfo, const WCHAR** where),
                 (queryinfo, where),
                 (ZT(query_info, "query_info", queryinfo, "A/"),
                  ZT_OPAQUE("STRING", "where_clause", where, "A/"),
                  ZT_NEW(string, "where_clause", where, "/v")))
ZEL_API_ENTRY(int, ZE_queryinfo_set_by_clause, (ZE_QUERYINFO queryinfo, const CHAR* by_clause),
              (queryinfo, by_clause))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_by_clauseW, ZE_queryinfo_set_by_clauseW_API,
                 "ZE_queryinfo_set_by_clause", (ZE_QUERYINFO queryinfo, const WCHAR* by_clause),
                 (queryinfo, by_clause),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(string, "by_clause", by_clause, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_get_by_clauseW, ZE_queryinfo_get_by_clauseW_API,
                 "ZE_queryinfo_get_by_clause", (ZE_QUERYINFO queryinfo, const WCHAR** by_clause),
                 (queryinfo, by_clause),
                 (ZT(query_info, "query_info", queryinfo, "A/"),
                  ZT_OPAQUE("STRING", "by_clause", by_clause, "A/"),
                  ZT_NEW(string, "by_clause", by_clause, "/v")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_query_type, ZE_queryinfo_set_query_type_API,
                 "ZE_queryinfo_set_query_type", (ZE_QUERYINFO queryinfo, LONG query_type),
                 (queryinfo, query_type),
                 (ZT(long, "query_type", &query_type, "V/"),
                  ZT(query_info, "query_info", queryinfo, "/v")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_get_query_type, ZE_queryinfo_get_query_type_API,
                 "ZE_queryinfo_get_query_type", (ZE_QUERYINFO queryinfo, LONG* query_type),
                 (queryinfo, query_type),
                 (ZT(query_info, "query_info", queryinfo, "A/"),
                  ZT_OK(long, "query_type", query_type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_entity_type, ZE_queryinfo_set_entity_type_API,
                 "ZE_queryinfo_set_entity_type", (ZE_QUERYINFO queryinfo, LONG entity_type),
                 (queryinfo, entity_type),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(long, "entity_type", &entity_type, "V/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_get_entity_type, ZE_queryinfo_get_entity_type_API,
                 "ZE_queryinfo_get_entity_type", (ZE_QUERYINFO queryinfo, LONG* entity_type),
                 (queryinfo, entity_type),
                 (ZT(query_info, "query_info", queryinfo, "A/"),
                  ZT_OK(long, "entity_type", entity_type, "A/v")))
ZEL_API_ENTRY(int, ZE_queryinfo_set_logfile, (ZE_QUERYINFO queryinfo, const CHAR* logfile),
              (queryinfo, logfile))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_logfileW, ZE_queryinfo_set_logfileW_API,
                 "ZE_queryinfo_set_logfile", (ZE_QUERYINFO queryinfo, const WCHAR* logfile),
                 (queryinfo, logfile),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(string, "logfile", logfile, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_get_logfileW, ZE_queryinfo_get_logfileW_API,
                 "ZE_queryinfo_get_logfile", (ZE_QUERYINFO queryinfo, const WCHAR** logfile),
                 (queryinfo, logfile),
                 (ZT(query_info, "query_info", queryinfo, "A/"),
                  ZT_OPAQUE("STRING", "logfile", logfile, "A/"),
                  ZT_NEW(string, "logfile", logfile, "/v")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_keyset_parametersW, ZE_queryinfo_set_keyset_parametersW_API,
                 "ZE_queryinfo_set_keyset_parameters",
                 (ZE_QUERYINFO queryinfo, LONG keyset_id, const WCHAR* keyset_column,
                  const WCHAR* target_table, const WCHAR* target_column),
                 (queryinfo, keyset_id, keyset_column, target_table, target_column),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(long, "keyset_id", &keyset_id, "V/"),
                  ZT(string, "keyset_column", keyset_column, "AV/"),
                  ZT(string, "target_table", target_table, "AV/"),
                  ZT(string, "target_column", target_column, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_xpath_constraintW, ZE_queryinfo_set_xpath_constraintW_API,
                 "ZE_queryinfo_set_xpath_constraint",
                 (ZE_QUERYINFO queryinfo, const WCHAR* table, const WCHAR* column,
                  const WCHAR* xpath),
                 (queryinfo, table, column, xpath),
                 (ZT(query_info, "query_info", queryinfo, "A/v"), ZT(string, "table", table, "AV/"),
                  ZT(string, "column", column, "AV/"), ZT(string, "xpath_expr", xpath, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_xml_doc_propertyW, ZE_queryinfo_set_xml_doc_propertyW_API,
                 "ZE_queryinfo_set_xml_doc_property",
                 (ZE_QUERYINFO queryinfo, const WCHAR* table, const WCHAR* column,
                  LONG doc_property),
                 (queryinfo, table, column, doc_property),
                 (ZT(query_info, "query_info", queryinfo, "A/v"), ZT(string, "table", table, "AV/"),
                  ZT(string, "column", column, "AV/"),
                  ZT(long, "doc_property", &doc_property, "V/")))
ZEL_API_ENTRY(int, ZE_queryinfo_set_dynamic_bind,
              (ZE_QUERYINFO queryinfo, SHORT position, LONG zel_type, LONG length, void* data,
               SHORT* indicator),
              (queryinfo, position, zel_type, length, data, indicator))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_dynamic_bindW, ZE_queryinfo_set_dynamic_bindW_API,
                 "ZE_queryinfo_set_dynamic_bind",
                 (ZE_QUERYINFO queryinfo, SHORT position, LONG zel_type, LONG length, void* data,
                  SHORT* indicator),
                 (queryinfo, position, zel_type, length, data, indicator),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(short, "position", &position, "V/"), ZT(long, "zel_type", &zel_type, "V/"),
                  ZT(long, "length", &length, "V/"), ZT(void, "data", data, "A/"),
                  ZT(short, "indicator", indicator, "A/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_select, ZE_queryinfo_set_select_API,
                 "ZE_queryinfo_set_select", (ZE_QUERYINFO queryinfo, ZE_QUERYSELECT select),
                 (queryinfo, select),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(query_select, "select", select, "A/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_from, ZE_queryinfo_set_from_API, "ZE_queryinfo_set_from",
                 (ZE_QUERYINFO queryinfo, ZE_QUERYFROM from), (queryinfo, from),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(query_from, "from", from, "A/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_where, ZE_queryinfo_set_where_API, "ZE_queryinfo_set_where",
                 (ZE_QUERYINFO queryinfo, ZE_QUERYWHERE where), (queryinfo, where),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(query_where, "where", where, "A/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_groupbyW, ZE_queryinfo_set_groupbyW_API,
                 "ZE_queryinfo_set_groupby", (ZE_QUERYINFO queryinfo, const WCHAR* text),
                 (queryinfo, text),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(string, "groupby", text, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_havingW, ZE_queryinfo_set_havingW_API,
                 "ZE_queryinfo_set_having", (ZE_QUERYINFO queryinfo, const WCHAR* text),
                 (queryinfo, text),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(string, "having", text, "AV/")))
ZEL_TRACED_ENTRY(int, ZE_queryinfo_set_orderbyW, ZE_queryinfo_set_orderbyW_API,
                 "ZE_queryinfo_set_orderby", (ZE_QUERYINFO queryinfo, const WCHAR* text),
                 (queryinfo, text),
                 (ZT(query_info, "query_info", queryinfo, "A/v"),
                  ZT(string, "orderby", text, "AV/")))
// Narrow forms. The by-clause getter's buffer holds capacity bytes; the
// log-file getter's 226.
ZEL_API_ENTRY(int, ZE_queryinfo_get_by_clause,
              (ZE_QUERYINFO queryinfo, CHAR* by_clause, int capacity),
              (queryinfo, by_clause, capacity))
ZEL_API_ENTRY(int, ZE_queryinfo_get_logfile, (ZE_QUERYINFO queryinfo, CHAR* logfile),
              (queryinfo, logfile))
// A keyset id of 0 releases the held block.
ZEL_API_ENTRY(int, ZE_queryinfo_set_keyset_parameters,
              (ZE_QUERYINFO queryinfo, LONG keyset_id, const CHAR* keyset_column,
               const CHAR* target_table, const CHAR* target_column),
              (queryinfo, keyset_id, keyset_column, target_table, target_column))
ZEL_API_ENTRY(int, ZE_queryinfo_set_xpath_constraint,
              (ZE_QUERYINFO queryinfo, const CHAR* table, const CHAR* column, const CHAR* xpath),
              (queryinfo, table, column, xpath))
ZEL_API_ENTRY(int, ZE_queryinfo_set_xml_doc_property,
              (ZE_QUERYINFO queryinfo, const CHAR* table, const CHAR* column, LONG doc_property),
              (queryinfo, table, column, doc_property))
ZEL_API_ENTRY(int, ZE_queryinfo_set_groupby, (ZE_QUERYINFO queryinfo, const CHAR* text),
              (queryinfo, text))
ZEL_API_ENTRY(int, ZE_queryinfo_set_having, (ZE_QUERYINFO queryinfo, const CHAR* text),
              (queryinfo, text))
ZEL_API_ENTRY(int, ZE_queryinfo_set_orderby, (ZE_QUERYINFO queryinfo, const CHAR* text),
              (queryinfo, text))
// Log-file descriptions. The getters and setters print the record they
// read or change; a delete mode is written by name.
ZEL_TRACED_ENTRY(int, ZE_loginfo_create, ZE_loginfo_create_API, "ZE_loginfo_create",
                 (ZE_LOGINFO * loginfo), (loginfo),
                 (ZT_OPAQUE("ZE_LOGFILE", "loginfo", loginfo, "A/"),
                  ZT_NEW(logfile, "loginfo", loginfo, "/v")))
ZEL_TRACED_ENTRY(void, ZE_loginfo_free, ZE_loginfo_free_API, "ZE_loginfo_free",
                 (ZE_LOGINFO loginfo), (loginfo), (ZT(logfile, "loginfo", loginfo, "A/")))
// The target record is never printed.
ZEL_TRACED_ENTRY(int, ZE_loginfo_duplicate, ZE_loginfo_duplicate_API, "ZE_loginfo_duplicate",
                 (ZE_LOGINFO src_loginfo, ZE_LOGINFO tgt_loginfo), (src_loginfo, tgt_loginfo),
                 (ZT(logfile, "src_loginfo", src_loginfo, "A/")))
ZEL_TRACED_ENTRY(void, ZE_loginfo_free_list, ZE_loginfo_free_list_API, "ZE_loginfo_free_list",
                 (ZE_LOGINFO * loginfo_list, LONG count), (loginfo_list, count),
                 (ZT_OPAQUE("VOID", "loginfo_list", loginfo_list, "A/"),
                  ZT(long, "count", &count, "V/")))
ZEL_TRACED_ENTRY(int, ZE_loginfo_get_id, ZE_loginfo_get_id_API, "ZE_loginfo_get_id",
                 (ZE_LOGINFO loginfo, LONG* log_id), (loginfo, log_id),
                 (ZT(logfile, "loginfo", loginfo, "V/"), ZT_OK(long, "log_id", log_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_loginfo_get_nameW, ZE_loginfo_get_nameW_API, "ZE_loginfo_get_name",
                 (ZE_LOGINFO loginfo, WCHAR* name), (loginfo, name),
                 (ZT(logfile, "loginfo", loginfo, "V/"), ZT_OK(string, "name", name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_loginfo_set_nameW, ZE_loginfo_set_nameW_API, "ZE_loginfo_set_name",
                 (ZE_LOGINFO loginfo, const WCHAR* name), (loginfo, name),
                 (ZT(logfile, "loginfo", loginfo, "V/"), ZT(string, "name", name, "V/")))
ZEL_API_ENTRY(int, ZE_loginfo_get_name, (ZE_LOGINFO loginfo, CHAR* name), (loginfo, name))
ZEL_API_ENTRY(int, ZE_loginfo_set_name, (ZE_LOGINFO loginfo, const CHAR* name), (loginfo, name))
ZEL_TRACED_ENTRY(int, ZE_loginfo_get_target_objectW, ZE_loginfo_get_target_objectW_API,
                 "ZE_loginfo_get_target_object",
                 (ZE_LOGINFO loginfo, LONG* target_type, WCHAR* table_specifier,
                  WCHAR* spatial_column),
                 (loginfo, target_type, table_specifier, spatial_column),
                 (ZT(logfile, "loginfo", loginfo, "V/"),
                  ZT_OK(long, "target_type", target_type, "A/v"),
                  ZT_OK(string, "table_specifier", table_specifier, "A/v"),
                  ZT_OK(string, "spatial_column", spatial_column, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_loginfo_set_target_objectW, ZE_loginfo_set_target_objectW_API,
                 "ZE_loginfo_set_target_object",
                 (ZE_LOGINFO loginfo, LONG target_type, const WCHAR* table_specifier,
                  const WCHAR* spatial_column),
                 (loginfo, target_type, table_specifier, spatial_column),
                 (ZT(logfile, "loginfo", loginfo, "V/"),
                  ZT(long, "target_type", &target_type, "V/"),
                  ZT(string, "table_specifier", table_specifier, "V/"),
                  ZT(string, "spatial_column", spatial_column, "V/")))
// Answers 1 or 0, not a status.
ZEL_TRACED_ENTRY(int, ZE_loginfo_is_persistent, ZE_loginfo_is_persistent_API,
                 "ZE_loginfo_is_persistent", (ZE_LOGINFO loginfo), (loginfo),
                 (ZT(logfile, "loginfo", loginfo, "V/")))
ZEL_TRACED_ENTRY(int, ZE_loginfo_set_persistence, ZE_loginfo_set_persistence_API,
                 "ZE_loginfo_set_persistence", (ZE_LOGINFO loginfo, BOOL is_persistent),
                 (loginfo, is_persistent),
                 (ZT(logfile, "loginfo", loginfo, "V/"),
                  ZT(bool, "is_persistent", &is_persistent, "V/")))
// The mode's line after the call comes also after a failure (a null
// address gives the NULL line).
ZEL_TRACED_ENTRY(int, ZE_loginfo_get_delete_mode, ZE_loginfo_get_delete_mode_API,
                 "ZE_loginfo_get_delete_mode", (ZE_LOGINFO loginfo, LONG* delete_mode),
                 (loginfo, delete_mode),
                 (ZT(logfile, "loginfo", loginfo, "V/"), ZT(long, "delete_mode", delete_mode, "A/"),
                  ZT(logfile_delete_mode, "delete_mode", delete_mode, "/v")))
ZEL_TRACED_ENTRY(int, ZE_loginfo_set_delete_mode, ZE_loginfo_set_delete_mode_API,
                 "ZE_loginfo_set_delete_mode", (ZE_LOGINFO loginfo, LONG delete_mode),
                 (loginfo, delete_mode),
                 (ZT(logfile, "loginfo", loginfo, "V/"),
                  ZT(logfile_delete_mode, "delete_mode", &delete_mode, "V/")))
// Narrow forms: table 226 bytes, column 32.
ZEL_API_ENTRY(int, ZE_loginfo_get_target_object,
              (ZE_LOGINFO loginfo, LONG* target_type, CHAR* table, CHAR* column),
              (loginfo, target_type, table, column))
ZEL_API_ENTRY(int, ZE_loginfo_set_target_object,
              (ZE_LOGINFO loginfo, LONG target_type, const CHAR* table, const CHAR* column),
              (loginfo, target_type, table, column))
// ---- Locator descriptions, locators and the locators of a table ----
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_create, ZE_locatorinfo_create_API, "ZE_locatorinfo_create",
                 (ZE_LOCATORINFO * locator), (locator),
                 (ZT_OPAQUE("ZE_LOCATORINFO", "locator", locator, "A/")))
ZEL_TRACED_ENTRY(void, ZE_locatorinfo_free, ZE_locatorinfo_free_API, "ZE_locatorinfo_free",
                 (ZE_LOCATORINFO locator), (locator),
                 (ZT_OPAQUE("ZE_LOCATORINFO", "locator", locator, "A/")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_duplicate, ZE_locatorinfo_duplicate_API,
                 "ZE_locatorinfo_duplicate", (ZE_LOCATORINFO source, ZE_LOCATORINFO target),
                 (source, target),
                 (ZT_OPAQUE("ZE_LOCATORINFO", "src_locator", source, "A/"),
                  ZT(locatorinfo, "src_locator", source, "V/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "tgt_locator", target, "A/")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_get_id, ZE_locatorinfo_get_id_API, "ZE_locatorinfo_get_id",
                 (ZE_LOCATORINFO locator, LONG* id), (locator, id),
                 (ZT(locatorinfo, "locator", locator, "A/"), ZT_OK(long, "id", id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_get_type, ZE_locatorinfo_get_type_API,
                 "ZE_locatorinfo_get_type", (ZE_LOCATORINFO locator, LONG* type), (locator, type),
                 (ZT(locatorinfo, "locator", locator, "A/"), ZT_OK(long, "type", type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_get_nameW, ZE_locatorinfo_get_nameW_API,
                 "ZE_locatorinfo_get_name", (ZE_LOCATORINFO locator, WCHAR* name), (locator, name),
                 (ZT(locatorinfo, "locator", locator, "A/"), ZT_OK(string, "name", name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_get_ownerW, ZE_locatorinfo_get_ownerW_API,
                 "ZE_locatorinfo_get_owner", (ZE_LOCATORINFO locator, WCHAR* owner),
                 (locator, owner),
                 (ZT(locatorinfo, "locator", locator, "A/"), ZT_OK(string, "owner", owner, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_get_categoryW, ZE_locatorinfo_get_categoryW_API,
                 "ZE_locatorinfo_get_category", (ZE_LOCATORINFO locator, WCHAR* category),
                 (locator, category),
                 (ZT(locatorinfo, "locator", locator, "A/"),
                  ZT_OK(string, "category", category, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_get_descriptionW, ZE_locatorinfo_get_descriptionW_API,
                 "ZE_locatorinfo_get_description", (ZE_LOCATORINFO locator, WCHAR* description),
                 (locator, description),
                 (ZT(locatorinfo, "locator", locator, "A/"),
                  ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_set_nameW, ZE_locatorinfo_set_nameW_API,
                 "ZE_locatorinfo_set_name", (ZE_LOCATORINFO locator, const WCHAR* name),
                 (locator, name),
                 (ZT(locatorinfo, "locator", locator, "A/"), ZT(string, "name", name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_set_categoryW, ZE_locatorinfo_set_categoryW_API,
                 "ZE_locatorinfo_set_category", (ZE_LOCATORINFO locator, const WCHAR* category),
                 (locator, category),
                 (ZT(locatorinfo, "locator", locator, "A/"),
                  ZT(string, "category", category, "V/")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_set_descriptionW, ZE_locatorinfo_set_descriptionW_API,
                 "ZE_locatorinfo_set_description",
                 (ZE_LOCATORINFO locator, const WCHAR* description), (locator, description),
                 (ZT(locatorinfo, "locator", locator, "A/"),
                  ZT(string, "description", description, "V/")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_set_type, ZE_locatorinfo_set_type_API,
                 "ZE_locatorinfo_set_type", (ZE_LOCATORINFO locator, LONG type), (locator, type),
                 (ZT(locatorinfo, "locator", locator, "A/"), ZT(long, "type", &type, "V/")))
// The count is 0 before anything else, also when the trace is off.
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_get_property_valuesW, ZE_locatorinfo_get_property_valuesW_API,
                 "ZE_locatorinfo_get_property_values",
                 (ZE_LOCATORINFO locator, LONG* num_props, WCHAR*** properties, WCHAR*** values),
                 (locator, num_props, properties, values),
                 (ZT(locatorinfo, "locator", locator, "A/"), ZT(long, "num_props", num_props, "/v"),
                  ZT_EACH_WITH(string, "properties",
                               values != nullptr ? ZES_trace_out_count(num_props, properties) : 0,
                               (*properties)[zt_i], "values", (*values)[zt_i], "/v")))
ZEL_TRACED_ENTRY(void, ZE_locatorinfo_free_property_valuesW,
                 ZE_locatorinfo_free_property_valuesW_API, "ZE_locatorinfo_free_property_values",
                 (LONG num_props, WCHAR** properties, WCHAR** values),
                 (num_props, properties, values),
                 (ZT(long, "num_props", &num_props, "V/"),
                  ZT_OPAQUE("STRING", "properties", properties, "A/"),
                  ZT_OPAQUE("STRING", "values", values, "A/")))
ZEL_TRACED_ENTRY(int, ZE_locatorinfo_set_property_valuesW, ZE_locatorinfo_set_property_valuesW_API,
                 "ZE_locatorinfo_set_property_values",
                 (ZE_LOCATORINFO locator, LONG num_props, WCHAR** properties, WCHAR** values),
                 (locator, num_props, properties, values),
                 (ZT(locatorinfo, "locator", locator, "A/"),
                  ZT(long, "num_props", &num_props, "V/"),
                  ZT_EACH_WITH(string, "properties",
                               properties != nullptr && values != nullptr ? num_props : 0,
                               properties[zt_i], "values", values[zt_i], "V/")))
// A list as the locator list calls give it: one block of pointers (rounded
// up to an even count) and records; freed with the records' properties.
ZEL_TRACED_ENTRY(void, ZE_locator_free_info_list, ZE_locator_free_info_list_API,
                 "ZE_locator_free_info_list", (LONG count, ZE_LOCATORINFO* list), (count, list),
                 (ZT(long, "count", &count, "V/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator_list", list, "A/")))
// Locators of the instance. A locator of type 1 or 2 needs the server-side
// locator application, which this server does not serve (-271).
ZEL_TRACED_ENTRY(int, ZE_locator_create, ZE_locator_create_API, "ZE_locator_create",
                 (ZE_CONNECTION handle, ZE_LOCATORINFO locator), (handle, locator),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator", locator, "A/")))
ZEL_TRACED_ENTRY(int, ZE_locator_alter, ZE_locator_alter_API, "ZE_locator_alter",
                 (ZE_CONNECTION handle, ZE_LOCATORINFO locator), (handle, locator),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator", locator, "A/")))
ZEL_TRACED_ENTRY(int, ZE_locator_deleteW, ZE_locator_deleteW_API, "ZE_locator_delete",
                 (ZE_CONNECTION handle, const WCHAR* locator_name), (handle, locator_name),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(string, "locator_name", locator_name, "V/")))
// locator_name: "owner.name" or a name of the connected user (up to 64).
ZEL_TRACED_ENTRY(int, ZE_locator_get_infoW, ZE_locator_get_infoW_API, "ZE_locator_get_info",
                 (ZE_CONNECTION handle, const WCHAR* locator_name, ZE_LOCATORINFO locator),
                 (handle, locator_name, locator),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(string, "locator_name", locator_name, "V/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator", locator, "A/")))
ZEL_TRACED_ENTRY(int, ZE_locator_get_info_by_id, ZE_locator_get_info_by_id_API,
                 "ZE_locator_get_info_by_id",
                 (ZE_CONNECTION handle, LONG id, ZE_LOCATORINFO locator), (handle, id, locator),
                 (ZT(connection, "handle", handle, "A/"), ZT(long, "id", &id, "V/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator", locator, "A/")))
// where_clause: one condition over the columns of LOCATORS and METADATA
// (null: every locator). Free the list with ZE_locator_free_info_list.
ZEL_TRACED_ENTRY(
    int, ZE_locator_get_info_listW, ZE_locator_get_info_listW_API, "ZE_locator_get_info_list",
    (ZE_CONNECTION handle, const WCHAR* where_clause, ZE_LOCATORINFO** locator_list,
     LONG* count_addr),
    (handle, where_clause, locator_list, count_addr),
    (ZT(connection, "handle", handle, "A/"), ZT(string, "where_clause", where_clause, "V/"),
     ZT_OPAQUE("ZE_LOCATORINFO", "locator_list", locator_list, "A/"),
     ZT_OPAQUE("LONG", "count_addr", count_addr, "A/"), ZT(long, "count_addr", count_addr, "/v"),
     ZT_EACH(locatorinfo, "*locator_list[%d]", ZES_trace_out_count(count_addr, locator_list),
             (*locator_list)[zt_i], "/v")))
// The locators of a registered table (a locator with id 0 is made first);
// free the list with ZE_table_free_locator_list.
ZEL_TRACED_ENTRY(int, ZE_table_add_locatorW, ZE_table_add_locatorW_API, "ZE_table_add_locator",
                 (ZE_CONNECTION handle, const WCHAR* table, ZE_LOCATORINFO locator),
                 (handle, table, locator),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator", locator, "A/")))
ZEL_TRACED_ENTRY(int, ZE_table_delete_locatorW, ZE_table_delete_locatorW_API,
                 "ZE_table_delete_locator",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* locator_name),
                 (handle, table, locator_name),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "locator_name", locator_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_get_locator_listW, ZE_table_get_locator_listW_API,
                 "ZE_table_get_locator_list",
                 (ZE_CONNECTION handle, const WCHAR* table, ZE_LOCATORINFO** locator_list,
                  LONG* num_locators),
                 (handle, table, locator_list, num_locators),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator_list", locator_list, "A/"),
                  ZT_OK(long, "num_locators", num_locators, "A/v")))
ZEL_TRACED_ENTRY(void, ZE_table_free_locator_list, ZE_table_free_locator_list_API,
                 "ZE_table_free_locator_list", (LONG count, ZE_LOCATORINFO* locator_list),
                 (count, locator_list),
                 (ZT(long, "count", &count, "V/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator_list", locator_list, "A/")))
// Named properties (untraced; their list calls are traced): a property may
// hold several values; set replaces them all and moves the property to the
// end of the list. Values come back in texts of 512 units (free with
// ZE_locatorinfo_free_property_valueW); the single getter's buffer holds
// 256 units.
ZEL_API_ENTRY(int, ZE_locatorinfo_set_propertyW,
              (ZE_LOCATORINFO locator, const WCHAR* name, LONG count, WCHAR** values),
              (locator, name, count, values))
ZEL_API_ENTRY(int, ZE_locatorinfo_set_single_propertyW,
              (ZE_LOCATORINFO locator, const WCHAR* name, const WCHAR* value),
              (locator, name, value))
ZEL_API_ENTRY(int, ZE_locatorinfo_get_property_valueW,
              (ZE_LOCATORINFO locator, const WCHAR* name, LONG* count, WCHAR*** values),
              (locator, name, count, values))
ZEL_API_ENTRY(void, ZE_locatorinfo_free_property_valueW, (LONG count, WCHAR** values),
              (count, values))
ZEL_API_ENTRY(int, ZE_locatorinfo_get_single_property_valueW,
              (ZE_LOCATORINFO locator, const WCHAR* name, WCHAR* value), (locator, name, value))
// Narrow forms: description texts in the process's default code page
// (names, owners and categories 32 bytes, descriptions 64; property names
// and values as slot arrays freed with the narrow free); locator names,
// where clauses and tables through the connection's code page.
ZEL_API_ENTRY(int, ZE_locatorinfo_get_name, (ZE_LOCATORINFO locator, CHAR* name), (locator, name))
ZEL_API_ENTRY(int, ZE_locatorinfo_get_owner, (ZE_LOCATORINFO locator, CHAR* owner),
              (locator, owner))
ZEL_API_ENTRY(int, ZE_locatorinfo_get_category, (ZE_LOCATORINFO locator, CHAR* category),
              (locator, category))
ZEL_API_ENTRY(int, ZE_locatorinfo_get_description, (ZE_LOCATORINFO locator, CHAR* description),
              (locator, description))
ZEL_API_ENTRY(int, ZE_locatorinfo_set_name, (ZE_LOCATORINFO locator, const CHAR* name),
              (locator, name))
ZEL_API_ENTRY(int, ZE_locatorinfo_set_category, (ZE_LOCATORINFO locator, const CHAR* category),
              (locator, category))
ZEL_API_ENTRY(int, ZE_locatorinfo_set_description,
              (ZE_LOCATORINFO locator, const CHAR* description), (locator, description))
ZEL_API_ENTRY(int, ZE_locatorinfo_set_property_values,
              (ZE_LOCATORINFO locator, LONG num_props, CHAR** properties, CHAR** values),
              (locator, num_props, properties, values))
ZEL_API_ENTRY(int, ZE_locatorinfo_get_property_values,
              (ZE_LOCATORINFO locator, LONG* num_props, CHAR*** properties, CHAR*** values),
              (locator, num_props, properties, values))
ZEL_API_ENTRY(void, ZE_locatorinfo_free_property_values,
              (LONG num_props, CHAR** properties, CHAR** values), (num_props, properties, values))
ZEL_API_ENTRY(int, ZE_locatorinfo_set_property,
              (ZE_LOCATORINFO locator, const CHAR* name, LONG count, CHAR** values),
              (locator, name, count, values))
ZEL_API_ENTRY(int, ZE_locatorinfo_set_single_property,
              (ZE_LOCATORINFO locator, const CHAR* name, const CHAR* value), (locator, name, value))
// Values come back in texts of 256 bytes (free with
// ZE_locatorinfo_free_property_value); the single getter's buffer holds 256.
ZEL_API_ENTRY(int, ZE_locatorinfo_get_property_value,
              (ZE_LOCATORINFO locator, const CHAR* name, LONG* count, CHAR*** values),
              (locator, name, count, values))
ZEL_API_ENTRY(void, ZE_locatorinfo_free_property_value, (LONG count, CHAR** values),
              (count, values))
ZEL_API_ENTRY(int, ZE_locatorinfo_get_single_property_value,
              (ZE_LOCATORINFO locator, const CHAR* name, CHAR* value), (locator, name, value))
ZEL_API_ENTRY(int, ZE_locator_delete, (ZE_CONNECTION handle, const CHAR* locator_name),
              (handle, locator_name))
ZEL_API_ENTRY(int, ZE_locator_get_info,
              (ZE_CONNECTION handle, const CHAR* locator_name, ZE_LOCATORINFO locator),
              (handle, locator_name, locator))
ZEL_API_ENTRY(int, ZE_locator_get_info_list,
              (ZE_CONNECTION handle, const CHAR* where_clause, ZE_LOCATORINFO** locator_list,
               LONG* count_addr),
              (handle, where_clause, locator_list, count_addr))
ZEL_API_ENTRY(int, ZE_table_add_locator,
              (ZE_CONNECTION handle, const CHAR* table, ZE_LOCATORINFO locator),
              (handle, table, locator))
ZEL_API_ENTRY(int, ZE_table_delete_locator,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* locator_name),
              (handle, table, locator_name))
ZEL_API_ENTRY(int, ZE_table_get_locator_list,
              (ZE_CONNECTION handle, const CHAR* table, ZE_LOCATORINFO** locator_list,
               LONG* num_locators),
              (handle, table, locator_list, num_locators))
