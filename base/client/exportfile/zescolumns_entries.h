// The exported column and entity helpers, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zescolumns.h declares them from this list; the library's exported-symbol
// list is made from it. (No include guard: it is meant to be read more than
// once.)

// Column lookups: 0 / an index, -1 when none.
ZEL_ENTRY(int, ZES_get_spatial_column, (char* name_out, SHORT count, const ZE_COLUMN_DEF* defs),
          (name_out, count, defs))
ZEL_ENTRY(int, ZES_get_spatial_columnW, (WCHAR * name_out, SHORT count, const ZE_COLUMN_DEFW* defs),
          (name_out, count, defs))
ZEL_ENTRY(int, ZES_get_coldefs_id, (const char* name, SHORT count, const ZE_COLUMN_DEF* defs),
          (name, count, defs))
ZEL_ENTRY(int, ZES_get_coldefs_idW, (const WCHAR* name, SHORT count, const ZE_COLUMN_DEFW* defs),
          (name, count, defs))
ZEL_ENTRY(int, ZES_get_coldefs_idx,
          (const WCHAR* name, SHORT count, const ZE_COLUMN_DEFW* defs, int case_sensitive),
          (name, count, defs, case_sensitive))
ZEL_ENTRY(int, ZES_get_colnames_id, (const char* name, int count, char* const* names),
          (name, count, names))

// Column-name arrays: one block of count pointers and count slots.
ZEL_ENTRY(int, ZES_alloc_colnames, (int count, int length, char*** names), (count, length, names))
ZEL_ENTRY(int, ZES_alloc_colnamesW, (int count, int length, WCHAR*** names), (count, length, names))
ZEL_ENTRY(int, ZES_assign_colnames, (int count, ZE_COLUMN_DEFW* defs, WCHAR*** names),
          (count, defs, names))
ZEL_ENTRY(int, ZES_make_qualified_colnames,
          (_ZE_ClientRecord * connection, const char* database, const char* owner,
           const char* table, int count, const ZE_COLUMN_DEF* defs, char** names),
          (connection, database, owner, table, count, defs, names))
ZEL_ENTRY(int, ZES_make_qualified_colnamesW,
          (_ZE_ClientRecord * connection, const WCHAR* database, const WCHAR* owner,
           const WCHAR* table, int count, const ZE_COLUMN_DEFW* defs, WCHAR** names),
          (connection, database, owner, table, count, defs, names))

// Large objects.
ZEL_ENTRY(int, ZES_free_blob_info, (ZE_BLOB_INFO * blob), (blob))
ZEL_ENTRY(int, ZES_free_clob_info, (ZE_CLOB_INFO * clob), (clob))
ZEL_ENTRY(int, ZES_free_nclob_info, (ZE_NCLOB_INFO * nclob), (nclob))

// Entity masks: text_out holds 32 bytes.
ZEL_ENTRY(LONG, ZES_decode_entity_mask, (const char* text), (text))
ZEL_ENTRY(int, ZES_encode_emask, (LONG flags, char* text_out), (flags, text_out))
ZEL_ENTRY(int, ZES_encode21_emask, (LONG flags, char* text_out), (flags, text_out))
ZEL_ENTRY(const char*, ZES_decode21_entity_str, (LONG type), (type))
ZEL_ENTRY(int, ZES_eflags_to_geo_type, (LONG flags, LONG* geometry_type), (flags, geometry_type))

// Shapes against the mask of their layer; text_out holds 64 bytes.
ZEL_ENTRY(int, ZES_invalid_feature, (int code), (code))
ZEL_ENTRY(int, ZES_verify_shape_features,
          (const _ZE_ShapeRecord* shape, LONG layer_flags, char* text_out),
          (shape, layer_flags, text_out))
ZEL_ENTRY(int, ZES_shape_reset, (_ZE_ShapeRecord * shape, LONG layer_flags), (shape, layer_flags))

// Descriptions fetched with a clean-up.
ZEL_ENTRY(int, ZES_layer_get_info,
          (_ZE_ClientRecord * connection, const WCHAR* table, const WCHAR* column,
           _ZE_LayerRecord* layer),
          (connection, table, column, layer))
ZEL_ENTRY(int, ZES_table_describe,
          (_ZE_ClientRecord * connection, const WCHAR* table, SHORT* count, ZE_COLUMN_DEFW** defs),
          (connection, table, count, defs))
ZEL_ENTRY(int, ZES_table_find_zel_objects,
          (_ZE_ClientRecord * connection, const WCHAR* table, WCHAR* shape_column,
           WCHAR* raster_column, WCHAR* xml_column),
          (connection, table, shape_column, raster_column, xml_column))
ZEL_ENTRY(int, ZES_version_get_state_id,
          (_ZE_ClientRecord * connection, const WCHAR* version_name, ZE_INT64* state_id),
          (connection, version_name, state_id))

// Names and SQL.
ZEL_ENTRY(int, ZES_is_sql_keyword, (const char* name), (name))
ZEL_ENTRY(int, ZES_is_sql_keywordW, (ZES_CPGCNV * converter, const WCHAR* name), (converter, name))
ZEL_ENTRY(int, ZES_ColName_Generate, (char* name_out, const char* name, const char* prefix),
          (name_out, name, prefix))
ZEL_ENTRY(const char*, ZES_ColDef_ToStringW, (const ZE_COLUMN_DEFW* def), (def))
ZEL_ENTRY(LONG, ZES_ColType_get_dbms_maxsize, (LONG zel_type, LONG dbms_id), (zel_type, dbms_id))

// Access and storage keywords.
ZEL_ENTRY(int, ZES_opcode_verify_access, (int mode, LONG privileges, char* missing_out),
          (mode, privileges, missing_out))
ZEL_ENTRY(int, ZES_dbtune_get_by_keyword_parameter,
          (_ZE_ClientRecord * connection, const WCHAR* keyword, const WCHAR* parameter,
           WCHAR* value_out, int print),
          (connection, keyword, parameter, value_out, print))
