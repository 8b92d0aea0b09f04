// The public entries of zellayerapi.h, one line each, in the form
// zelentry.h describes: ZEL_TRACED_ENTRY for a traced entry over its
// implementation, ZEL_API_ENTRY for an untraced one implemented under its
// name with _API added (the calls that are not traced, and the narrow
// forms, whose implementations call the traced wide entries, so a call is
// traced once under the shared name). cllayer_public.cpp makes the public
// entries of both. Define the three forms (ZEL_ENTRY too, the form of an
// entry implemented under its public name), include this file, undefine
// them.
// (No include guard: it is meant to be read more than once.)

// Layer descriptions: records in client memory, nothing is sent.
ZEL_TRACED_ENTRY(int, ZE_layerinfo_create, ZE_layerinfo_create_API, "ZE_layerinfo_create",
                 (ZE_COORDREF coordref, ZE_LAYERINFO* layer), (coordref, layer),
                 (ZT(coordref, "coordref", coordref, "V/"),
                  ZT_OPAQUE("ZE_LAYERINFO", "layer", layer, "A/"),
                  ZT_NEW(layerinfo, "*layer", layer, "/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_duplicate, ZE_layerinfo_duplicate_API, "ZE_layerinfo_duplicate",
                 (ZE_LAYERINFO src_layer, ZE_LAYERINFO tgt_layer), (src_layer, tgt_layer),
                 (ZT(layerinfo, "src_layer", src_layer, "V/"),
                  ZT(layerinfo, "tgt_layer", tgt_layer, "V/")))
ZEL_TRACED_ENTRY(void, ZE_layerinfo_free, ZE_layerinfo_free_API, "ZE_layerinfo_free",
                 (ZE_LAYERINFO layer), (layer), (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_access, ZE_layerinfo_get_access_API,
                 "ZE_layerinfo_get_access", (ZE_LAYERINFO layer, LONG* privileges),
                 (layer, privileges),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(long, "privileges", privileges, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_array_size, ZE_layerinfo_get_array_size_API,
                 "ZE_layerinfo_get_array_size",
                 (ZE_LAYERINFO layer, LONG* optimal_array_size, struct tm* last_calculated_date),
                 (layer, optimal_array_size, last_calculated_date),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(long, "optimal_array_size", optimal_array_size, "A/v"),
                  ZT_OK(date, "last_calculated_date", last_calculated_date, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_array_size, ZE_layerinfo_set_array_size_API,
                 "ZE_layerinfo_set_array_size", (ZE_LAYERINFO layer, LONG optimal_array_size),
                 (layer, optimal_array_size),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT(long, "optimal_array_size", &optimal_array_size, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_coordref, ZE_layerinfo_get_coordref_API,
                 "ZE_layerinfo_get_coordref", (ZE_LAYERINFO layer, ZE_COORDREF coordref),
                 (layer, coordref),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(coordref, "coordref", coordref, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_coordref, ZE_layerinfo_set_coordref_API,
                 "ZE_layerinfo_set_coordref", (ZE_LAYERINFO layer, ZE_COORDREF coordref),
                 (layer, coordref),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(coordref, "coordref", coordref, "V/")))
// config_keyword holds 32 units.
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_creation_keywordW, ZE_layerinfo_get_creation_keywordW_API,
                 "ZE_layerinfo_get_creation_keyword", (ZE_LAYERINFO layer, WCHAR* config_keyword),
                 (layer, config_keyword),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(string, "config_keyword", config_keyword, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_creation_keywordW, ZE_layerinfo_set_creation_keywordW_API,
                 "ZE_layerinfo_set_creation_keyword",
                 (ZE_LAYERINFO layer, const WCHAR* config_keyword), (layer, config_keyword),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT(string, "config_keyword", config_keyword, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_creation_date, ZE_layerinfo_get_creation_date_API,
                 "ZE_layerinfo_get_creation_date", (ZE_LAYERINFO layer, struct tm* date),
                 (layer, date),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT_OK(date, "date", date, "A/v")))
// description holds 64 units.
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_descriptionW, ZE_layerinfo_get_descriptionW_API,
                 "ZE_layerinfo_get_description", (ZE_LAYERINFO layer, WCHAR* description),
                 (layer, description),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_descriptionW, ZE_layerinfo_set_descriptionW_API,
                 "ZE_layerinfo_set_description", (ZE_LAYERINFO layer, const WCHAR* description),
                 (layer, description),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT(string, "description", description, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_envelope, ZE_layerinfo_get_envelope_API,
                 "ZE_layerinfo_get_envelope", (ZE_LAYERINFO layer, ZE_ENVELOPE* envelope),
                 (layer, envelope),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(envelope, "envelope", envelope, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_envelope, ZE_layerinfo_set_envelope_API,
                 "ZE_layerinfo_set_envelope", (ZE_LAYERINFO layer, const ZE_ENVELOPE* envelope),
                 (layer, envelope),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(envelope, "envelope", envelope, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_Zrange, ZE_layerinfo_get_Zrange_API,
                 "ZE_layerinfo_get_Zrange", (ZE_LAYERINFO layer, LFLOAT* zmin, LFLOAT* zmax),
                 (layer, zmin, zmax),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT_OK(lfloat, "zmin", zmin, "A/v"),
                  ZT_OK(lfloat, "zmax", zmax, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_Zrange, ZE_layerinfo_set_Zrange_API,
                 "ZE_layerinfo_set_Zrange", (ZE_LAYERINFO layer, LFLOAT zmin, LFLOAT zmax),
                 (layer, zmin, zmax),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(lfloat, "zmin", &zmin, "A/"),
                  ZT(lfloat, "zmax", &zmax, "A/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_Mrange, ZE_layerinfo_get_Mrange_API,
                 "ZE_layerinfo_get_Mrange", (ZE_LAYERINFO layer, LFLOAT* mmin, LFLOAT* mmax),
                 (layer, mmin, mmax),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT_OK(lfloat, "mmin", mmin, "A/v"),
                  ZT_OK(lfloat, "mmax", mmax, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_Mrange, ZE_layerinfo_set_Mrange_API,
                 "ZE_layerinfo_set_Mrange", (ZE_LAYERINFO layer, LFLOAT mmin, LFLOAT mmax),
                 (layer, mmin, mmax),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(lfloat, "mmin", &mmin, "A/"),
                  ZT(lfloat, "mmax", &mmax, "A/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_grid_sizes, ZE_layerinfo_get_grid_sizes_API,
                 "ZE_layerinfo_get_grid_sizes",
                 (ZE_LAYERINFO layer, LFLOAT* grid_size, LFLOAT* grid_size2, LFLOAT* grid_size3),
                 (layer, grid_size, grid_size2, grid_size3),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT_OK(lfloat, "grid_size", grid_size, "A/v"),
                  ZT_OK(lfloat, "grid_size2", grid_size2, "A/v"),
                  ZT_OK(lfloat, "grid_size3", grid_size3, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_grid_sizes, ZE_layerinfo_set_grid_sizes_API,
                 "ZE_layerinfo_set_grid_sizes",
                 (ZE_LAYERINFO layer, LFLOAT grid_size, LFLOAT grid_size2, LFLOAT grid_size3),
                 (layer, grid_size, grid_size2, grid_size3),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(lfloat, "grid_size", &grid_size, "V/"),
                  ZT(lfloat, "grid_size2", &grid_size2, "V/"),
                  ZT(lfloat, "grid_size3", &grid_size3, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_has_spatial_index, ZE_layerinfo_has_spatial_index_API,
                 "ZE_layerinfo_has_spatial_index", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_id, ZE_layerinfo_get_id_API, "ZE_layerinfo_get_id",
                 (ZE_LAYERINFO layer, LONG* layer_id), (layer, layer_id),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT_OK(long, "layer_id", layer_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_minimum_id, ZE_layerinfo_get_minimum_id_API,
                 "ZE_layerinfo_get_minimum_id", (ZE_LAYERINFO layer, ULONG* minimum_id),
                 (layer, minimum_id),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(ulong, "minimum_id", minimum_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_minimum_id, ZE_layerinfo_set_minimum_id_API,
                 "ZE_layerinfo_set_minimum_id", (ZE_LAYERINFO layer, ULONG minimum_id),
                 (layer, minimum_id),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(ulong, "minimum_id", &minimum_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_shape_types, ZE_layerinfo_get_shape_types_API,
                 "ZE_layerinfo_get_shape_types", (ZE_LAYERINFO layer, LONG* shape_types),
                 (layer, shape_types),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(long, "shape_types", shape_types, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_shape_types, ZE_layerinfo_set_shape_types_API,
                 "ZE_layerinfo_set_shape_types", (ZE_LAYERINFO layer, LONG shape_types),
                 (layer, shape_types),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(long, "shape_types", &shape_types, "V/")))
// table holds 226 units, column 32.
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_spatial_columnW, ZE_layerinfo_get_spatial_columnW_API,
                 "ZE_layerinfo_get_spatial_column",
                 (ZE_LAYERINFO layer, WCHAR* table, WCHAR* column), (layer, table, column),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT_OK(string, "table", table, "A/v"),
                  ZT_OK(string, "column", column, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_spatial_columnW, ZE_layerinfo_set_spatial_columnW_API,
                 "ZE_layerinfo_set_spatial_column",
                 (ZE_LAYERINFO layer, const WCHAR* table, const WCHAR* column),
                 (layer, table, column),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_is_3D, ZE_layerinfo_is_3D_API, "ZE_layerinfo_is_3D",
                 (ZE_LAYERINFO layer), (layer), (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_3D, ZE_layerinfo_set_3D_API, "ZE_layerinfo_set_3D",
                 (ZE_LAYERINFO layer, BOOL is_3D), (layer, is_3D),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(bool, "is_3D", &is_3D, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_is_measured, ZE_layerinfo_is_measured_API,
                 "ZE_layerinfo_is_measured", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_measured, ZE_layerinfo_set_measured_API,
                 "ZE_layerinfo_set_measured", (ZE_LAYERINFO layer, BOOL is_measured),
                 (layer, is_measured),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(bool, "is_measured", &is_measured, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_is_in_load_mode, ZE_layerinfo_is_in_load_mode_API,
                 "ZE_layerinfo_is_in_load_mode", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_load_mode, ZE_layerinfo_set_load_mode_API,
                 "ZE_layerinfo_set_load_mode", (ZE_LAYERINFO layer, BOOL is_in_load_mode),
                 (layer, is_in_load_mode),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT(bool, "is_in_load_mode", &is_in_load_mode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_has_anno, ZE_layerinfo_has_anno_API, "ZE_layerinfo_has_anno",
                 (ZE_LAYERINFO layer), (layer), (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_anno, ZE_layerinfo_set_anno_API, "ZE_layerinfo_set_anno",
                 (ZE_LAYERINFO layer, BOOL has_anno), (layer, has_anno),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(bool, "has_anno", &has_anno, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_has_cad, ZE_layerinfo_has_cad_API, "ZE_layerinfo_has_cad",
                 (ZE_LAYERINFO layer), (layer), (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_cad, ZE_layerinfo_set_cad_API, "ZE_layerinfo_set_cad",
                 (ZE_LAYERINFO layer, BOOL has_CAD), (layer, has_CAD),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(bool, "has_CAD", &has_CAD, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_storage_type, ZE_layerinfo_set_storage_type_API,
                 "ZE_layerinfo_set_storage_type", (ZE_LAYERINFO layer, LONG storage_type),
                 (layer, storage_type),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT(long, "storage_type", &storage_type, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_storage_type, ZE_layerinfo_get_storage_type_API,
                 "ZE_layerinfo_get_storage_type", (ZE_LAYERINFO layer, LONG* storage_type),
                 (layer, storage_type),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(long, "storage_type", storage_type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_is_storage_zelbinary, ZE_layerinfo_is_storage_zelbinary_API,
                 "ZE_layerinfo_is_storage_zelbinary", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_is_storage_normalized, ZE_layerinfo_is_storage_normalized_API,
                 "ZE_layerinfo_is_storage_normalized", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_is_storage_wkb, ZE_layerinfo_is_storage_wkb_API,
                 "ZE_layerinfo_is_storage_wkb", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_is_storage_sql, ZE_layerinfo_is_storage_sql_API,
                 "ZE_layerinfo_is_storage_sql", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_is_storage_lob, ZE_layerinfo_is_storage_lob_API,
                 "ZE_layerinfo_is_storage_lob", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_is_storage_external, ZE_layerinfo_is_storage_external_API,
                 "ZE_layerinfo_is_storage_external", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
// The vlbtype is one byte (0 or 1).
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_vlbtype, ZE_layerinfo_get_vlbtype_API,
                 "ZE_layerinfo_get_vlbtype", (ZE_LAYERINFO layer, UCHAR* vlbtype), (layer, vlbtype),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT_OK(byte, "vlbtype", vlbtype, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_has_vlbtype, ZE_layerinfo_has_vlbtype_API,
                 "ZE_layerinfo_has_vlbtype", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_vlbtype, ZE_layerinfo_set_vlbtype_API,
                 "ZE_layerinfo_set_vlbtype", (ZE_LAYERINFO layer, UCHAR vlbtype), (layer, vlbtype),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(byte, "vlbtype", &vlbtype, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_has_autolocking, ZE_layerinfo_has_autolocking_API,
                 "ZE_layerinfo_has_autolocking", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_autolocking, ZE_layerinfo_set_autolocking_API,
                 "ZE_layerinfo_set_autolocking", (ZE_LAYERINFO layer, BOOL autolocking_enabled),
                 (layer, autolocking_enabled),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT(bool, "autolocking_enabled", &autolocking_enabled, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_get_secondary_coordref, ZE_layerinfo_get_secondary_coordref_API,
                 "ZE_layerinfo_get_secondary_coordref", (ZE_LAYERINFO layer, ZE_COORDREF coordref),
                 (layer, coordref),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT_OK(coordref, "coordref", coordref, "A/v")))
// The connection is neither used nor traced.
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_high_precision, ZE_layerinfo_set_high_precision_API,
                 "ZE_layerinfo_set_high_precision",
                 (ZE_CONNECTION handle, ZE_LAYERINFO layer, ZE_COORDREF coordref),
                 (handle, layer, coordref),
                 (ZT(layerinfo, "layer", layer, "V/"), ZT(coordref, "coordref", coordref, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_has_sparse_grids, ZE_layerinfo_has_sparse_grids_API,
                 "ZE_layerinfo_has_sparse_grids", (ZE_LAYERINFO layer), (layer),
                 (ZT(layerinfo, "layer", layer, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layerinfo_set_sparse_grids, ZE_layerinfo_set_sparse_grids_API,
                 "ZE_layerinfo_set_sparse_grids", (ZE_LAYERINFO layer, BOOL sparse_grids),
                 (layer, sparse_grids),
                 (ZT(layerinfo, "layer", layer, "V/"),
                  ZT(bool, "sparse_grids", &sparse_grids, "V/")))
// The spatial index decoded from the grid slots and stored into them
// (untraced).
ZEL_API_ENTRY(int, ZE_layerinfo_get_spatial_index,
              (ZE_LAYERINFO layer, LONG* kind, LFLOAT* p1, LFLOAT* p2, LFLOAT* p3),
              (layer, kind, p1, p2, p3))
ZEL_API_ENTRY(int, ZE_layerinfo_set_spatial_index,
              (ZE_LAYERINFO layer, LONG kind, LFLOAT p1, LFLOAT p2, LFLOAT p3),
              (layer, kind, p1, p2, p3))
// Layers: each call one exchange with the server.
ZEL_TRACED_ENTRY(int, ZE_layer_create, ZE_layer_create_API, "ZE_layer_create",
                 (ZE_CONNECTION handle, ZE_LAYERINFO layer_ptr, LONG initialf, LONG avg_points),
                 (handle, layer_ptr, initialf, avg_points),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(layerinfo, "layer_ptr", layer_ptr, "V/"),
                  ZT(long, "initialf", &initialf, "V/"), ZT(long, "avg_points", &avg_points, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layer_deleteW, ZE_layer_deleteW_API, "ZE_layer_delete",
                 (ZE_CONNECTION handle, const WCHAR* table_name, const WCHAR* column_name),
                 (handle, table_name, column_name),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(string, "table_name", table_name, "V/"),
                  ZT(string, "column_name", column_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layer_truncateW, ZE_layer_truncateW_API, "ZE_layer_truncate",
                 (ZE_CONNECTION handle, const WCHAR* table_name, const WCHAR* column_name),
                 (handle, table_name, column_name),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(string, "table_name", table_name, "V/"),
                  ZT(string, "column_name", column_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layer_alter, ZE_layer_alter_API, "ZE_layer_alter",
                 (ZE_CONNECTION handle, ZE_LAYERINFO layer), (handle, layer),
                 (ZT(connection, "handle", handle, "A/"), ZT(layerinfo, "layer", layer, "V/")))
// attr_name holds the longest name the server makes (160 units).
ZEL_TRACED_ENTRY(int, ZE_layer_shape_attribute_nameW, ZE_layer_shape_attribute_nameW_API,
                 "ZE_layer_shape_attribute_name",
                 (ZE_CONNECTION handle, const WCHAR* table_name, const WCHAR* column_name,
                  LONG attr_code, WCHAR* attr_name),
                 (handle, table_name, column_name, attr_code, attr_name),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(string, "table_name", table_name, "V/"),
                  ZT(string, "column_name", column_name, "V/"),
                  ZT(long, "attr_code", &attr_code, "V/"),
                  ZT_OK(string, "attr_name", attr_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layer_get_info_by_id, ZE_layer_get_info_by_id_API,
                 "ZE_layer_get_info_by_id",
                 (ZE_CONNECTION handle, LONG layer_id, ZE_LAYERINFO layer_ptr),
                 (handle, layer_id, layer_ptr),
                 (ZT(connection, "handle", handle, "A/"), ZT(long, "layer_id", &layer_id, "V/"),
                  ZT_OPAQUE("ZE_LAYERINFO", "layer_ptr", layer_ptr, "A/")))
ZEL_TRACED_ENTRY(int, ZE_layer_get_infoW, ZE_layer_get_infoW_API, "ZE_layer_get_info",
                 (ZE_CONNECTION handle, const WCHAR* table_name, const WCHAR* column_name,
                  ZE_LAYERINFO layer_ptr),
                 (handle, table_name, column_name, layer_ptr),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(string, "table_name", table_name, "V/"),
                  ZT(string, "column_name", column_name, "V/"),
                  ZT_OK(layerinfo, "layer_ptr", layer_ptr, "A/v")))
// A list of count records (free with ZE_layer_free_info_list).
ZEL_TRACED_ENTRY(int, ZE_layer_get_info_list, ZE_layer_get_info_list_API, "ZE_layer_get_info_list",
                 (ZE_CONNECTION handle, ZE_LAYERINFO** ft_list, LONG* count),
                 (handle, ft_list, count),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT_OPAQUE("ZE_LAYER_INFO", "ft_list", ft_list, "A/"),
                  ZT_OPAQUE("LONG", "count", count, "A/")))
ZEL_API_ENTRY(void, ZE_layer_free_info_list, (LONG count, ZE_LAYERINFO* list), (count, list))
// Lock modes: 1 write, 2 read.
ZEL_TRACED_ENTRY(int, ZE_layer_lockW, ZE_layer_lockW_API, "ZE_layer_lock",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column, LONG lock_mode),
                 (handle, table, column, lock_mode),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"), ZT(long, "lock_mode", &lock_mode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layer_lock_areaW, ZE_layer_lock_areaW_API, "ZE_layer_lock_area",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column, LONG lock_mode,
                  const ZE_ENVELOPE* area),
                 (handle, table, column, lock_mode, area),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"), ZT(long, "lock_mode", &lock_mode, "V/"),
                  ZT(envelope, "area", area, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layer_modify_lockW, ZE_layer_modify_lockW_API, "ZE_layer_modify_lock",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column, LONG lock_mode,
                  const ZE_ENVELOPE* area),
                 (handle, table, column, lock_mode, area),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"), ZT(long, "lock_mode", &lock_mode, "V/"),
                  ZT(envelope, "area", area, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layer_free_lockW, ZE_layer_free_lockW_API, "ZE_layer_free_lock",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column),
                 (handle, table, column),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/")))
ZEL_TRACED_ENTRY(int, ZE_connection_free_all_locks, ZE_connection_free_all_locks_API,
                 "ZE_connection_free_all_locks", (ZE_CONNECTION handle), (handle),
                 (ZT(connection, "handle", handle, "A/")))
// privilege: any of 2 SELECT, 4 UPDATE, 8 INSERT, 16 DELETE.
ZEL_TRACED_ENTRY(int, ZE_layer_grant_accessW, ZE_layer_grant_accessW_API, "ZE_layer_grant_access",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column, LONG privilege,
                  BOOL grant, const WCHAR* user),
                 (handle, table, column, privilege, grant, user),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"), ZT(long, "privilege", &privilege, "V/"),
                  ZT(bool, "grant", &grant, "V/"), ZT(string, "user", user, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layer_revoke_accessW, ZE_layer_revoke_accessW_API,
                 "ZE_layer_revoke_access",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column, LONG privilege,
                  const WCHAR* user),
                 (handle, table, column, privilege, user),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"), ZT(long, "privilege", &privilege, "V/"),
                  ZT(string, "user", user, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layer_get_statisticsW, ZE_layer_get_statisticsW_API,
                 "ZE_layer_get_statistics",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column,
                  ZE_LAYER_STATS* stats),
                 (handle, table, column, stats),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"), ZT_OK(layer_stats, "stats", stats, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_stream_calculate_layer_statistics,
                 ZE_stream_calculate_layer_statistics_API, "ZE_stream_calculate_layer_statistics",
                 (ZE_STREAM stream, ZE_QUERYINFO query_info, ZE_LAYER_STATS* stats),
                 (stream, query_info, stats),
                 (ZT(stream, "stream", stream, "A/"),
                  ZT(query_info, "query_info", query_info, "V/"),
                  ZT_OK(layer_stats, "stats", stats, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_layer_get_si_statisticsW, ZE_layer_get_si_statisticsW_API,
                 "ZE_layer_get_si_statistics",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column,
                  ZE_SI_STATSW* stats),
                 (handle, table, column, stats),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"), ZT_OK(si_stats, "stats", stats, "A/v")))
// A block of *num_locks elements (free with ZE_layer_free_locksW); null for none.
ZEL_TRACED_ENTRY(int, ZE_layer_get_locksW, ZE_layer_get_locksW_API, "ZE_layer_get_locks",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column, LONG* num_locks,
                  ZE_LAYER_LOCKSW** locks),
                 (handle, table, column, num_locks, locks),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"),
                  ZT_OPAQUE("LONG", "num_locks", num_locks, "A/"),
                  ZT_OPAQUE("ZE_LAYER_LOCKS", "locks", locks, "A/"),
                  ZT_EACH(layer_locks, "locks[%d]", ZES_trace_out_count(num_locks, locks),
                          &(*locks)[zt_i], "/v")))
ZEL_TRACED_ENTRY(void, ZE_layer_free_locksW, ZE_layer_free_locksW_API, "ZE_layer_free_locks",
                 (ZE_LAYER_LOCKSW * locks), (locks),
                 (ZT_OPAQUE("ZE_LAYER_LOCKS", "locks", locks, "A/")))
// Narrow forms: layer descriptions in the process's default code page, layers
// in the connection's; table texts 226 bytes, columns and keywords 32,
// descriptions 64, attribute names 160.
ZEL_API_ENTRY(int, ZE_layerinfo_get_creation_keyword, (ZE_LAYERINFO layer, CHAR* config_keyword),
              (layer, config_keyword))
ZEL_API_ENTRY(int, ZE_layerinfo_set_creation_keyword,
              (ZE_LAYERINFO layer, const CHAR* config_keyword), (layer, config_keyword))
ZEL_API_ENTRY(int, ZE_layerinfo_get_description, (ZE_LAYERINFO layer, CHAR* description),
              (layer, description))
ZEL_API_ENTRY(int, ZE_layerinfo_set_description, (ZE_LAYERINFO layer, const CHAR* description),
              (layer, description))
ZEL_API_ENTRY(int, ZE_layerinfo_get_spatial_column, (ZE_LAYERINFO layer, CHAR* table, CHAR* column),
              (layer, table, column))
ZEL_API_ENTRY(int, ZE_layerinfo_set_spatial_column,
              (ZE_LAYERINFO layer, const CHAR* table, const CHAR* column), (layer, table, column))
ZEL_API_ENTRY(int, ZE_layer_delete, (ZE_CONNECTION handle, const CHAR* table, const CHAR* column),
              (handle, table, column))
ZEL_API_ENTRY(int, ZE_layer_truncate, (ZE_CONNECTION handle, const CHAR* table, const CHAR* column),
              (handle, table, column))
ZEL_API_ENTRY(int, ZE_layer_get_info,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, ZE_LAYERINFO layer),
              (handle, table, column, layer))
ZEL_API_ENTRY(int, ZE_layer_lock,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, LONG lock_mode),
              (handle, table, column, lock_mode))
ZEL_API_ENTRY(int, ZE_layer_lock_area,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, LONG lock_mode,
               const ZE_ENVELOPE* area),
              (handle, table, column, lock_mode, area))
ZEL_API_ENTRY(int, ZE_layer_modify_lock,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, LONG lock_mode,
               const ZE_ENVELOPE* area),
              (handle, table, column, lock_mode, area))
ZEL_API_ENTRY(int, ZE_layer_free_lock,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column),
              (handle, table, column))
ZEL_API_ENTRY(int, ZE_layer_grant_access,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, LONG privilege,
               BOOL grant, const CHAR* user),
              (handle, table, column, privilege, grant, user))
ZEL_API_ENTRY(int, ZE_layer_revoke_access,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, LONG privilege,
               const CHAR* user),
              (handle, table, column, privilege, user))
ZEL_API_ENTRY(int, ZE_layer_get_statistics,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, ZE_LAYER_STATS* stats),
              (handle, table, column, stats))
ZEL_API_ENTRY(int, ZE_layer_get_si_statistics,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, ZE_SI_STATSA* stats),
              (handle, table, column, stats))
ZEL_API_ENTRY(int, ZE_layer_get_locks,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, LONG* num_locks,
               ZE_LAYER_LOCKSA** locks),
              (handle, table, column, num_locks, locks))
ZEL_API_ENTRY(void, ZE_layer_free_locks, (ZE_LAYER_LOCKSA * locks), (locks))
ZEL_API_ENTRY(int, ZE_layer_shape_attribute_name,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, LONG attr_code,
               CHAR* attr_name),
              (handle, table, column, attr_code, attr_name))
