// The public entries of storage keywords, layer grids, extents and
// data-model table timestamps, one line each, in the form zelentry.h
// describes; the wide ones write the call trace around their
// implementation, the narrow ones pass to theirs (made in
// clstorage_trace.cpp). The public header zel_storage.h declares the
// public entries (C linkage), zelstorage.h also the implementations.
// Define ZEL_TRACED_ENTRY, ZEL_API_ENTRY and ZEL_ENTRY, include this file,
// undefine them.
// (No include guard: it is meant to be read more than once.)

// ---- Storage keywords.
// Every keyword (no keyword), one keyword with all its parameters, or one
// parameter of one keyword; free the list with ZE_dbtunekeywordinfo_free_list.
ZEL_TRACED_ENTRY(int, ZE_dbtune_get_listW, ZE_dbtune_get_listW_API, "ZE_dbtune_get_list",
                 (ZE_CONNECTION handle, const WCHAR* keyword, const WCHAR* parameter,
                  LONG* keyword_count, ZE_DBTUNEKEYWORD*** keywordInfoList),
                 (handle, keyword, parameter, keyword_count, keywordInfoList),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(long, "keyword_count", keyword_count, "A/v"),
                  ZT(string, "keyword", keyword, "V/"), ZT(string, "parameter", parameter, "V/"),
                  ZT_OPAQUE("ZE_DBTUNEKEYWORD", "keywordInfoList", keywordInfoList, "A/"),
                  ZT_RUN(dbtune_keywordInfoList, "keywordInfoList",
                         keywordInfoList != nullptr && *keywordInfoList != nullptr
                             ? (*keywordInfoList)[0]
                             : nullptr,
                         keyword_count != nullptr ? *keyword_count : 0, "/v")))
// Inserts the parameters the table lacks and updates those it has (the
// administrator only); a refusal names what failed in error_info.
ZEL_TRACED_ENTRY(int, ZE_dbtune_alterW, ZE_dbtune_alterW_API, "ZE_dbtune_alter",
                 (ZE_CONNECTION handle, LONG keyword_count, ZE_DBTUNEKEYWORD* keywordInfoList,
                  ZE_DBTUNE_ERROR_INFO* error_info),
                 (handle, keyword_count, keywordInfoList, error_info),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(long, "keyword_count", &keyword_count, "A/"),
                  ZT_RUN(dbtune_keywordInfoList, "keywordInfoList", keywordInfoList, keyword_count,
                         keyword_count > 0 ? "V/" : "/")))
ZEL_TRACED_ENTRY(
    int, ZE_dbtuneparameterinfo_create, ZE_dbtuneparameterinfo_create_API,
    "ZE_dbtuneparameterinfo_create", (ZE_DBTUNEPARAM * *parameterInfo), (parameterInfo),
    (ZT_OPAQUE("ZE_DBTUNEPARAM", "parameterInfo", parameterInfo, "A/"),
     ZT_DO("/a", if (parameterInfo != nullptr)
                     ZES_apitrace_dbtune_paramInfoList("parameterInfo", *parameterInfo, 1, zt_io))))
// param_name holds 32 units.
ZEL_TRACED_ENTRY(int, ZE_dbtuneparameterinfo_get_nameW, ZE_dbtuneparameterinfo_get_nameW_API,
                 "ZE_dbtuneparameterinfo_get_name",
                 (const ZE_DBTUNEPARAM* parameterInfo, WCHAR* param_name),
                 (parameterInfo, param_name),
                 (ZT_RUN(dbtune_paramInfoList, "parameterInfo", parameterInfo, 1, "V/"),
                  ZT(string, "param_name", param_name, "A/"),
                  ZT_DO("/v", ZES_apitrace_string("param_name", param_name, ZES_IO_INPUT_VALUE))))
ZEL_TRACED_ENTRY(int, ZE_dbtuneparameterinfo_set_nameW, ZE_dbtuneparameterinfo_set_nameW_API,
                 "ZE_dbtuneparameterinfo_set_name",
                 (ZE_DBTUNEPARAM * parameterInfo, const WCHAR* param_name),
                 (parameterInfo, param_name),
                 (ZT_RUN(dbtune_paramInfoList, "parameterInfo", parameterInfo, 1, "A/v"),
                  ZT(string, "param_name", param_name, "V/")))
// param_value holds 8002 units; a parameter without a value leaves it as it was.
ZEL_TRACED_ENTRY(int, ZE_dbtuneparameterinfo_get_valueW, ZE_dbtuneparameterinfo_get_valueW_API,
                 "ZE_dbtuneparameterinfo_get_value",
                 (const ZE_DBTUNEPARAM* parameterInfo, WCHAR* param_value),
                 (parameterInfo, param_value),
                 (ZT_RUN(dbtune_paramInfoList, "parameterInfo", parameterInfo, 1, "V/"),
                  ZT_OK(string, "param_value", param_value, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_dbtuneparameterinfo_set_valueW, ZE_dbtuneparameterinfo_set_valueW_API,
                 "ZE_dbtuneparameterinfo_set_value",
                 (ZE_DBTUNEPARAM * parameterInfo, const WCHAR* param_value),
                 (parameterInfo, param_value),
                 (ZT_RUN(dbtune_paramInfoList, "parameterInfo", parameterInfo, 1, "A/v"),
                  ZT(string, "param_value", param_value, "V/")))
// count zeroed keywords in one list.
ZEL_TRACED_ENTRY(int, ZE_dbtunekeywordinfo_create_list, ZE_dbtunekeywordinfo_create_list_API,
                 "ZE_dbtunekeywordinfo_create_list",
                 (LONG keyword_count, ZE_DBTUNEKEYWORD*** keywordInfo),
                 (keyword_count, keywordInfo),
                 (ZT(long, "keyword_count", &keyword_count, "V/"),
                  ZT_OPAQUE("ZE_DBTUNEKEYWORD", "keywordInfo", keywordInfo, "A/"),
                  ZT_RUN(dbtune_keywordInfoList, "keywordInfo",
                         keywordInfo != nullptr && *keywordInfo != nullptr ? (*keywordInfo)[0]
                                                                           : nullptr,
                         1, "/a")))
ZEL_TRACED_ENTRY(void, ZE_dbtunekeywordinfo_free_list, ZE_dbtunekeywordinfo_free_list_API,
                 "ZE_dbtunekeywordinfo_free_list",
                 (LONG keyword_count, ZE_DBTUNEKEYWORD** keywordInfo), (keyword_count, keywordInfo),
                 (ZT_DO("V/",
                        ZES_apitrace_long("keyword_count", &keyword_count, ZES_IO_OUTPUT_VALUE)),
                  ZT_RUN(dbtune_keywordInfoList, "keywordInfo",
                         keywordInfo != nullptr ? keywordInfo[0] : nullptr, 1, "A/"),
                  ZT_NO_RETURN))
// keyword_name holds 32 units.
ZEL_TRACED_ENTRY(int, ZE_dbtunekeywordinfo_get_nameW, ZE_dbtunekeywordinfo_get_nameW_API,
                 "ZE_dbtunekeywordinfo_get_name",
                 (const ZE_DBTUNEKEYWORD* keywordInfo, WCHAR* keyword_name),
                 (keywordInfo, keyword_name),
                 (ZT_OK(string, "keyword_name", keyword_name, "A/v"),
                  ZT_RUN(dbtune_keywordInfoList, "keywordInfo", keywordInfo, 1, "V/")))
ZEL_TRACED_ENTRY(int, ZE_dbtunekeywordinfo_set_nameW, ZE_dbtunekeywordinfo_set_nameW_API,
                 "ZE_dbtunekeywordinfo_set_name",
                 (ZE_DBTUNEKEYWORD * keywordInfo, const WCHAR* keyword_name),
                 (keywordInfo, keyword_name),
                 (ZT(string, "keyword_name", keyword_name, "V/"),
                  ZT_RUN(dbtune_keywordInfoList, "keywordInfo", keywordInfo, 1, "A/v")))
// A copy of the keyword's parameters (free with ZE_dbtuneparameterinfo_free_list).
ZEL_TRACED_ENTRY(
    int, ZE_dbtunekeywordinfo_get_parameters, ZE_dbtunekeywordinfo_get_parameters_API,
    "ZE_dbtunekeywordinfo_get_parameters",
    (const ZE_DBTUNEKEYWORD* keywordInfo, LONG* num_parameters, ZE_DBTUNEPARAM*** parameterInfo),
    (keywordInfo, num_parameters, parameterInfo),
    (ZT(long, "num_parameters", num_parameters, "A/v"),
     ZT_RUN(dbtune_keywordInfoList, "keywordInfo", keywordInfo, 1, "V/"),
     ZT_OPAQUE("ZE_DBTUNEPARAM", "parameterInfo", parameterInfo, "A/"),
     ZT_RUN(dbtune_paramInfoList, "parameterInfo",
            parameterInfo != nullptr && *parameterInfo != nullptr ? (*parameterInfo)[0] : nullptr,
            num_parameters != nullptr ? *num_parameters : 0, "/v")))
// A list, or a single record made by ZE_dbtuneparameterinfo_create passed
// by the address of its pointer with count 1 (the pointer is cleared).
ZEL_TRACED_ENTRY(void, ZE_dbtuneparameterinfo_free_list, ZE_dbtuneparameterinfo_free_list_API,
                 "ZE_dbtuneparameterinfo_free_list",
                 (LONG param_count, ZE_DBTUNEPARAM** parameterInfo), (param_count, parameterInfo),
                 (ZT(long, "param_count", &param_count, "V/"),
                  ZT_RUN(dbtune_paramInfoList, "parameterInfo",
                         parameterInfo != nullptr ? parameterInfo[0] : nullptr, 1, "A/"),
                  ZT_NO_RETURN))
// The keyword keeps a copy; a parameter of the same name (case ignored)
// has its value replaced.
ZEL_TRACED_ENTRY(int, ZE_dbtunekeywordinfo_add_parameter, ZE_dbtunekeywordinfo_add_parameter_API,
                 "ZE_dbtunekeywordinfo_add_parameter",
                 (ZE_DBTUNEKEYWORD * keywordInfo, const ZE_DBTUNEPARAM* parameterInfo),
                 (keywordInfo, parameterInfo),
                 (ZT_RUN(dbtune_keywordInfoList, "keywordInfo", keywordInfo, 1, "A/v"),
                  ZT_RUN(dbtune_paramInfoList, "parameterInfo", parameterInfo, 1, "V/")))
// Every keyword of a storage-keyword file, or the one named (case ignored).
ZEL_TRACED_ENTRY(int, ZE_dbtuneinfo_read_fileW, ZE_dbtuneinfo_read_fileW_API,
                 "ZE_dbtuneinfo_read_file",
                 (const WCHAR* file_name, const WCHAR* keyword, LONG* keyword_count,
                  ZE_DBTUNEKEYWORD*** keywordInfoList),
                 (file_name, keyword, keyword_count, keywordInfoList),
                 (ZT(long, "keyword_count", keyword_count, "V/v"),
                  ZT(string, "file_name", file_name, "V/"), ZT(string, "keyword", keyword, "V/"),
                  ZT_DO("/v", if (keyword_count != nullptr && *keyword_count > 0 &&
                                  keywordInfoList != nullptr && *keywordInfoList != nullptr)
                                  ZES_apitrace_dbtune_keywordInfoList("keywordInfoList",
                                                                      (*keywordInfoList)[0],
                                                                      *keyword_count, zt_io))))
// Writes keyword_count records, walked from the first one.
ZEL_TRACED_ENTRY(
    int, ZE_dbtuneinfo_write_fileW, ZE_dbtuneinfo_write_fileW_API, "ZE_dbtuneinfo_write_file",
    (LONG keyword_count, const ZE_DBTUNEKEYWORD* keywordInfoList, const WCHAR* file_name),
    (keyword_count, keywordInfoList, file_name),
    (ZT(long, "keyword_count", &keyword_count, "V/"), ZT(string, "file_name", file_name, "V/"),
     ZT_RUN(dbtune_keywordInfoList, "keywordInfoList", keywordInfoList, 1,
            keyword_count > 0 ? "A/" : "/")))
// The keyword names of the table (free with ZE_dbtune_free_keyword_listW).
ZEL_TRACED_ENTRY(int, ZE_dbtune_get_keyword_listW, ZE_dbtune_get_keyword_listW_API,
                 "ZE_dbtune_get_keyword_list",
                 (ZE_CONNECTION handle, LONG* keyword_count, WCHAR*** keywords),
                 (handle, keyword_count, keywords),
                 (ZT(connection, "handle", handle, "A/a"),
                  ZT(long, "keyword_count", keyword_count, "A/v"),
                  ZT_EACH(string, "keywords", ZES_trace_out_count(keyword_count, keywords),
                          (*keywords)[zt_i], "/v")))
// The parameter names the instance accepts (free with
// ZE_dbtune_free_parameter_listW).
ZEL_TRACED_ENTRY(int, ZE_dbtune_get_parameter_listW, ZE_dbtune_get_parameter_listW_API,
                 "ZE_dbtune_get_parameter_list",
                 (ZE_CONNECTION handle, LONG* param_count, WCHAR*** allowed_params),
                 (handle, param_count, allowed_params),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(long, "param_count", param_count, "A/v"),
                  ZT_EACH(string, "allowed_params",
                          ZES_trace_out_count(param_count, allowed_params), (*allowed_params)[zt_i],
                          "/v")))
// One parameter of the keyword, or (null) all of the keyword's data.
ZEL_TRACED_ENTRY(int, ZE_dbtune_delete_dataW, ZE_dbtune_delete_dataW_API, "ZE_dbtune_delete_data",
                 (ZE_CONNECTION handle, const WCHAR* keyword, const WCHAR* param_name),
                 (handle, keyword, param_name),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "keyword", keyword, "V/"),
                  ZT(string, "param_name", param_name, "A/")))
ZEL_TRACED_ENTRY(void, ZE_dbtune_free_keyword_listW, ZE_dbtune_free_keyword_listW_API,
                 "ZE_dbtune_free_keyword_list", (LONG keyword_count, WCHAR** keywords),
                 (keyword_count, keywords),
                 (ZT(long, "keyword_count", &keyword_count, "A/"),
                  ZT_OPAQUE("CHAR", "keywords", keywords, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(void, ZE_dbtune_free_parameter_listW, ZE_dbtune_free_parameter_listW_API,
                 "ZE_dbtune_free_parameter_list", (LONG param_count, WCHAR** parameters),
                 (param_count, parameters),
                 (ZT(long, "param_count", &param_count, "V/"),
                  ZT_OPAQUE("CHAR", "parameters", parameters, "A/"), ZT_NO_RETURN))

// ---- Layer grids.
ZEL_TRACED_ENTRY(int, ZE_layergrid_create, ZE_layergrid_create_API, "ZE_layergrid_create",
                 (ZE_LAYERGRID * layergrid, LFLOAT xyunits), (layergrid, xyunits),
                 (ZT_OPAQUE("ZE_LAYERGRID", "layergrid", layergrid, "A/"),
                  ZT_NEW_OPAQUE("ZE_LAYERGRID", "*layergrid", layergrid, "/a"),
                  ZT(lfloat, "xyunits", &xyunits, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layergrid_create_from_coordref, ZE_layergrid_create_from_coordref_API,
                 "ZE_layergrid_create_from_coordref",
                 (ZE_LAYERGRID * layergrid, ZE_COORDREF coordref), (layergrid, coordref),
                 (ZT_OPAQUE("ZE_LAYERGRID", "layergrid", layergrid, "A/"),
                  ZT_NEW_OPAQUE("ZE_LAYERGRID", "*layergrid", layergrid, "/a"),
                  ZT(coordref, "coordref", coordref, "V/")))
ZEL_TRACED_ENTRY(void, ZE_layergrid_free, ZE_layergrid_free_API, "ZE_layergrid_free",
                 (ZE_LAYERGRID layergrid), (layergrid),
                 (ZT_OPAQUE("ZE_LAYERGRID", "layergrid", layergrid, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_layergrid_apply_shape, ZE_layergrid_apply_shape_API,
                 "ZE_layergrid_apply_shape", (ZE_LAYERGRID layergrid, ZE_SHAPE shape),
                 (layergrid, shape),
                 (ZT_OPAQUE("ZE_LAYERGRID", "layergrid", layergrid, "A/"),
                  ZT(shape, "shape", shape, "V/")))
ZEL_TRACED_ENTRY(int, ZE_layergrid_apply_envelope, ZE_layergrid_apply_envelope_API,
                 "ZE_layergrid_apply_envelope",
                 (ZE_LAYERGRID layergrid, const ZE_ENVELOPE* envelope), (layergrid, envelope),
                 (ZT_OPAQUE("ZE_LAYERGRID", "layergrid", layergrid, "A/"),
                  ZT(envelope, "envelope", envelope, "V/")))
// Sizes of 0 are levels not needed.
ZEL_TRACED_ENTRY(int, ZE_layergrid_get_grid_sizes, ZE_layergrid_get_grid_sizes_API,
                 "ZE_layergrid_get_grid_sizes",
                 (ZE_LAYERGRID layergrid, LFLOAT* grid_size, LFLOAT* grid_size2,
                  LFLOAT* grid_size3),
                 (layergrid, grid_size, grid_size2, grid_size3),
                 (ZT_OPAQUE("ZE_LAYERGRID", "layergrid", layergrid, "A/"),
                  ZT_OK(lfloat, "grid_size", grid_size, "A/v"),
                  ZT_OK(lfloat, "grid_size2", grid_size2, "A/v"),
                  ZT_OK(lfloat, "grid_size3", grid_size3, "A/v")))

// ---- Extents.
// The envelope and Z range of the layer's shapes, of those construct
// selects (its where clause only without use_index), or quickly from the
// spatial index (use_index); minz and maxz may be null.
ZEL_TRACED_ENTRY(int, ZE_layer_calculate_extentW, ZE_layer_calculate_extentW_API,
                 "ZE_layer_calculate_extent",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column, BOOL use_index,
                  ZE_ENVELOPE* e, LFLOAT* minz, LFLOAT* maxz, const ZE_SQL_CONSTRUCTW* construct),
                 (handle, table, column, use_index, e, minz, maxz, construct),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"), ZT(bool, "use_index", &use_index, "V/"),
                  ZT_OK(envelope, "e", e, "A/v"), ZT_OK(lfloat, "minz", minz, "A/v"),
                  ZT_OK(lfloat, "maxz", maxz, "A/v"),
                  ZT(sql_construct, "construct", construct, "V/")))
// The same of the rows a log file holds.
ZEL_TRACED_ENTRY(int, ZE_log_calculate_extentW, ZE_log_calculate_extentW_API,
                 "ZE_log_calculate_extent",
                 (ZE_CONNECTION handle, const WCHAR* logname, ZE_ENVELOPE* e, LFLOAT* minz,
                  LFLOAT* maxz, const ZE_SQL_CONSTRUCTW* construct),
                 (handle, logname, e, minz, maxz, construct),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "logname", logname, "V/"),
                  ZT_OK(envelope, "e", e, "A/v"), ZT_OK(lfloat, "minz", minz, "A/v"),
                  ZT_OK(lfloat, "maxz", maxz, "A/v"),
                  ZT(sql_construct, "construct", construct, "V/")))
// The same of the layer a query without result columns names; the stream
// must be idle (closed or inactive).
ZEL_TRACED_ENTRY(int, ZE_stream_calculate_layer_extent, ZE_stream_calculate_layer_extent_API,
                 "ZE_stream_calculate_layer_extent",
                 (ZE_STREAM stream, const _ZE_QueryInfo* query_info, ZE_ENVELOPE* e, LFLOAT* minz,
                  LFLOAT* maxz),
                 (stream, query_info, e, minz, maxz),
                 (ZT(stream, "stream", stream, "A/"),
                  ZT_OPAQUE("ZE_QUERYINFO", "query_info", query_info, "A/"),
                  ZT_OK(envelope, "e", e, "A/v"), ZT_OK(lfloat, "minz", minz, "A/v"),
                  ZT_OK(lfloat, "maxz", maxz, "A/v")))

// ---- Data-model table timestamps (servers above release 90000); the calls
// keep the connection's last error. A list is one allocation.
ZEL_TRACED_ENTRY(int, ZE_vlbtable_get_timestampW, ZE_vlbtable_get_timestampW_API,
                 "ZE_vlbtable_get_timestamp",
                 (ZE_CONNECTION handle, ZE_VLBTABLE_TIMESTAMP* timestamp), (handle, timestamp),
                 (ZT_RUN(vlbtable_timestamp_list, "timestamp", timestamp, 1, "/v")))
ZEL_TRACED_ENTRY(int, ZE_vlbtable_get_timestamp_listW, ZE_vlbtable_get_timestamp_listW_API,
                 "ZE_vlbtable_get_timestamp_list",
                 (ZE_CONNECTION handle, ZE_VLBTABLE_TIMESTAMP** timestamps, LONG* num_timestamps),
                 (handle, timestamps, num_timestamps),
                 (ZT_RUN(vlbtable_timestamp_list, "timestamps",
                         timestamps != nullptr ? *timestamps : nullptr,
                         num_timestamps != nullptr ? *num_timestamps : 0, "/v"),
                  ZT_OK(long, "num_timestamps", num_timestamps, "/v")))
ZEL_TRACED_ENTRY(void, ZE_vlbtable_free_timestamp_listW, ZE_vlbtable_free_timestamp_listW_API,
                 "ZE_vlbtable_free_timestamp_list", (ZE_VLBTABLE_TIMESTAMP * timestamps),
                 (timestamps), (ZT_OPAQUE("ZE_VLBTABLE_TIMESTAMP", "timestamps", timestamps, "A/")))
// Narrow forms of the storage-keyword and extent calls: names and values
// of records and files in the process's default code page, what goes to
// the server in the connection's. Narrow name lists are freed by their
// free calls (an array of separately allocated texts).
ZEL_ENTRY(int, ZE_dbtune_get_list,
          (ZE_CONNECTION handle, const CHAR* keyword, const CHAR* parameter, LONG* keyword_count,
           ZE_DBTUNEKEYWORD*** keywordInfoList),
          (handle, keyword, parameter, keyword_count, keywordInfoList))
ZEL_ENTRY(int, ZE_dbtune_alter,
          (ZE_CONNECTION handle, LONG keyword_count, ZE_DBTUNEKEYWORD* keywordInfoList,
           ZE_DBTUNE_ERROR_INFOA* error_info),
          (handle, keyword_count, keywordInfoList, error_info))
ZEL_ENTRY(int, ZE_dbtuneparameterinfo_get_name,
          (const ZE_DBTUNEPARAM* parameterInfo, CHAR* param_name), (parameterInfo, param_name))
ZEL_ENTRY(int, ZE_dbtuneparameterinfo_set_name,
          (ZE_DBTUNEPARAM * parameterInfo, const CHAR* param_name), (parameterInfo, param_name))
ZEL_ENTRY(int, ZE_dbtuneparameterinfo_get_value,
          (const ZE_DBTUNEPARAM* parameterInfo, CHAR* param_value), (parameterInfo, param_value))
ZEL_ENTRY(int, ZE_dbtuneparameterinfo_set_value,
          (ZE_DBTUNEPARAM * parameterInfo, const CHAR* param_value), (parameterInfo, param_value))
ZEL_ENTRY(int, ZE_dbtunekeywordinfo_get_name,
          (const ZE_DBTUNEKEYWORD* keywordInfo, CHAR* keyword_name), (keywordInfo, keyword_name))
ZEL_ENTRY(int, ZE_dbtunekeywordinfo_set_name,
          (ZE_DBTUNEKEYWORD * keywordInfo, const CHAR* keyword_name), (keywordInfo, keyword_name))
ZEL_ENTRY(int, ZE_dbtuneinfo_read_file,
          (const CHAR* file_name, const CHAR* keyword, LONG* keyword_count,
           ZE_DBTUNEKEYWORD*** keywordInfoList),
          (file_name, keyword, keyword_count, keywordInfoList))
ZEL_ENTRY(int, ZE_dbtuneinfo_write_file,
          (LONG keyword_count, const ZE_DBTUNEKEYWORD* keywordInfoList, const CHAR* file_name),
          (keyword_count, keywordInfoList, file_name))
ZEL_ENTRY(int, ZE_dbtune_get_keyword_list,
          (ZE_CONNECTION handle, LONG* keyword_count, CHAR*** keywords),
          (handle, keyword_count, keywords))
ZEL_ENTRY(int, ZE_dbtune_get_parameter_list,
          (ZE_CONNECTION handle, LONG* param_count, CHAR*** allowed_params),
          (handle, param_count, allowed_params))
ZEL_ENTRY(int, ZE_dbtune_delete_data,
          (ZE_CONNECTION handle, const CHAR* keyword, const CHAR* param_name),
          (handle, keyword, param_name))
ZEL_ENTRY(void, ZE_dbtune_free_keyword_list, (LONG keyword_count, CHAR** keywords),
          (keyword_count, keywords))
ZEL_ENTRY(void, ZE_dbtune_free_parameter_list, (LONG param_count, CHAR** allowed_params),
          (param_count, allowed_params))
ZEL_ENTRY(int, ZE_layer_calculate_extent,
          (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, BOOL use_index,
           ZE_ENVELOPE* e, LFLOAT* minz, LFLOAT* maxz, const ZE_SQL_CONSTRUCT* construct),
          (handle, table, column, use_index, e, minz, maxz, construct))
ZEL_ENTRY(int, ZE_log_calculate_extent,
          (ZE_CONNECTION handle, const CHAR* logname, ZE_ENVELOPE* e, LFLOAT* minz, LFLOAT* maxz,
           const ZE_SQL_CONSTRUCT* construct),
          (handle, logname, e, minz, maxz, construct))
// Narrow forms: the name in the connection's code page.
ZEL_API_ENTRY(int, ZE_vlbtable_get_timestamp,
              (ZE_CONNECTION handle, ZE_VLBTABLE_TIMESTAMPA* timestamp), (handle, timestamp))
ZEL_API_ENTRY(int, ZE_vlbtable_get_timestamp_list,
              (ZE_CONNECTION handle, ZE_VLBTABLE_TIMESTAMPA** timestamps, LONG* num_timestamps),
              (handle, timestamps, num_timestamps))
ZEL_API_ENTRY(void, ZE_vlbtable_free_timestamp_list, (ZE_VLBTABLE_TIMESTAMPA * timestamps),
              (timestamps))
