// The public stream entries of queries and fetches, one line each, in the
// form zelentry.h describes:
//   ZEL_API_ENTRY(result type, public name, (parameters), (arguments))
// for an entry over its implementation (the public name with _API added),
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// for a narrow front end defined by its source file. zelstreamapi.h declares
// them and clsql.cpp defines the ZEL_API_ENTRY ones from this list: define
// both macros, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Life cycle and settings
ZEL_API_ENTRY(int, ZE_stream_create, (ZE_CONNECTION connection, ZE_STREAM* stream), (connection, stream))
ZEL_API_ENTRY(int, ZE_stream_free, (ZE_STREAM stream), (stream))
ZEL_API_ENTRY(int, ZE_stream_close, (ZE_STREAM stream, BOOL reset), (stream, reset))
ZEL_API_ENTRY(int, ZE_stream_get_connection, (ZE_STREAM stream, ZE_CONNECTION* connection), (stream, connection))
ZEL_API_ENTRY(int, ZE_stream_in_progress, (ZE_STREAM stream, BOOL* in_progress), (stream, in_progress))
ZEL_API_ENTRY(int, ZE_connection_set_stream_spec, (ZE_CONNECTION connection, const ZE_STREAM_SPEC* spec), (connection, spec))
ZEL_API_ENTRY(int, ZE_connection_get_stream_spec, (ZE_CONNECTION connection, ZE_STREAM_SPEC* spec), (connection, spec))

// Queries and execution
ZEL_API_ENTRY(int, ZE_stream_queryW, (ZE_STREAM stream, SHORT num_attributes, const WCHAR** columns, const ZE_SQL_CONSTRUCTW* construct), (stream, num_attributes, columns, construct))
ZEL_ENTRY(int, ZE_stream_query, (ZE_STREAM stream, SHORT num_attributes, const CHAR** columns, const ZE_SQL_CONSTRUCT* construct), (stream, num_attributes, columns, construct))
ZEL_API_ENTRY(int, ZE_stream_query_with_info, (ZE_STREAM stream, ZE_QUERYINFO query_info), (stream, query_info))
ZEL_API_ENTRY(int, ZE_stream_prepare_sqlW, (ZE_STREAM stream, const WCHAR* sql_stmt), (stream, sql_stmt))
ZEL_ENTRY(int, ZE_stream_prepare_sql, (ZE_STREAM stream, const CHAR* sql_stmt), (stream, sql_stmt))
ZEL_API_ENTRY(int, ZE_stream_query_using_predefinedW, (ZE_STREAM stream, LONG num_tables, const WCHAR** tables, LONG query_id), (stream, num_tables, tables, query_id))
ZEL_ENTRY(int, ZE_stream_query_using_predefined, (ZE_STREAM stream, LONG num_tables, const CHAR** tables, LONG query_id), (stream, num_tables, tables, query_id))
ZEL_API_ENTRY(int, ZE_stream_set_spatial_constraintsW, (ZE_STREAM stream, SHORT search_order, BOOL calc_masks, SHORT num_filters, const ZE_FILTER* filters), (stream, search_order, calc_masks, num_filters, filters))
ZEL_ENTRY(int, ZE_stream_set_spatial_constraints, (ZE_STREAM stream, SHORT search_order, BOOL calc_masks, SHORT num_filters, const ZE_FILTERA* filters), (stream, search_order, calc_masks, num_filters, filters))
ZEL_API_ENTRY(int, ZE_stream_set_state64, (ZE_STREAM stream, ZE_INT64 source_id, ZE_INT64 differences, LONG difference_type), (stream, source_id, differences, difference_type))
ZEL_ENTRY(int, ZE_stream_set_state, (ZE_STREAM stream, LONG source_id, LONG differences, LONG difference_type), (stream, source_id, differences, difference_type))
ZEL_API_ENTRY(int, ZE_stream_set_output_coordref, (ZE_STREAM stream, ZE_COORDREF coordref, struct pe_object* geogtran), (stream, coordref, geogtran))
ZEL_API_ENTRY(int, ZE_stream_execute, (ZE_STREAM stream), (stream))

// Fetching and the columns of the current row
ZEL_API_ENTRY(int, ZE_stream_fetch, (ZE_STREAM stream), (stream))
ZEL_API_ENTRY(int, ZE_stream_num_result_columns, (ZE_STREAM stream, SHORT* num_columns), (stream, num_columns))
ZEL_API_ENTRY(int, ZE_stream_describe_columnW, (ZE_STREAM stream, SHORT column, ZE_COLUMN_DEFW* column_def), (stream, column, column_def))
ZEL_ENTRY(int, ZE_stream_describe_column, (ZE_STREAM stream, SHORT column, ZE_COLUMN_DEF* column_def), (stream, column, column_def))
ZEL_API_ENTRY(int, ZE_stream_bind_output_columnW, (ZE_STREAM stream, SHORT column, void* data, SHORT* indicator), (stream, column, data, indicator))
ZEL_ENTRY(int, ZE_stream_bind_output_column, (ZE_STREAM stream, SHORT column, void* data, SHORT* indicator), (stream, column, data, indicator))
ZEL_API_ENTRY(int, ZE_stream_get_spatial_masks, (ZE_STREAM stream, LONG* masks), (stream, masks))
ZEL_API_ENTRY(int, ZE_stream_get_smallint, (ZE_STREAM stream, SHORT column, SHORT* short_val), (stream, column, short_val))
ZEL_API_ENTRY(int, ZE_stream_get_integer, (ZE_STREAM stream, SHORT column, LONG* int_val), (stream, column, int_val))
ZEL_API_ENTRY(int, ZE_stream_get_int64, (ZE_STREAM stream, SHORT column, ZE_INT64* int64_val), (stream, column, int64_val))
ZEL_API_ENTRY(int, ZE_stream_get_float, (ZE_STREAM stream, SHORT column, FLOAT* float_val), (stream, column, float_val))
ZEL_API_ENTRY(int, ZE_stream_get_double, (ZE_STREAM stream, SHORT column, LFLOAT* double_val), (stream, column, double_val))
ZEL_API_ENTRY(int, ZE_stream_get_date, (ZE_STREAM stream, SHORT column, struct tm* date_val), (stream, column, date_val))
ZEL_API_ENTRY(int, ZE_stream_get_stringW, (ZE_STREAM stream, SHORT column, WCHAR* char_val), (stream, column, char_val))
ZEL_ENTRY(int, ZE_stream_get_string, (ZE_STREAM stream, SHORT column, CHAR* char_val), (stream, column, char_val))
ZEL_API_ENTRY(int, ZE_stream_get_nstring, (ZE_STREAM stream, SHORT column, WCHAR* wchar_val), (stream, column, wchar_val))
ZEL_API_ENTRY(int, ZE_stream_get_dynamic_string, (ZE_STREAM stream, SHORT column, WCHAR** char_val), (stream, column, char_val))
ZEL_API_ENTRY(void, ZE_stream_free_dynamic_string, (WCHAR* char_val), (char_val))
ZEL_API_ENTRY(int, ZE_stream_get_uuidW, (ZE_STREAM stream, SHORT column, WCHAR* uuid_val), (stream, column, uuid_val))
ZEL_ENTRY(int, ZE_stream_get_uuid, (ZE_STREAM stream, SHORT column, CHAR* uuid_val), (stream, column, uuid_val))
ZEL_API_ENTRY(int, ZE_stream_get_blob, (ZE_STREAM stream, SHORT column, ZE_BLOB_INFO* blob), (stream, column, blob))
ZEL_API_ENTRY(int, ZE_stream_get_clobW, (ZE_STREAM stream, SHORT column, ZE_CLOB_INFO* clob), (stream, column, clob))
ZEL_ENTRY(int, ZE_stream_get_clob, (ZE_STREAM stream, SHORT column, ZE_CLOB_INFOA* clob), (stream, column, clob))
ZEL_API_ENTRY(int, ZE_stream_get_shape, (ZE_STREAM stream, SHORT column, ZE_SHAPE shape), (stream, column, shape))
ZEL_API_ENTRY(int, ZE_stream_get_nclob, (ZE_STREAM stream, SHORT column, ZE_NCLOB_INFO* nclob), (stream, column, nclob))

// clang-format on
