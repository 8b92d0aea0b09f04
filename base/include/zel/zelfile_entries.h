// The public calls of flat-file descriptions, their files and the streams
// bound to them, one line each, in the form zelentry.h describes (the
// implementation is the public name with _API added): ZEL_TRACED_ENTRY for
// an entry that writes the call trace around its implementation (the trace
// name drops a final W), ZEL_API_ENTRY for a narrow front end over the
// traced entry (clfileinfo_narrow.cpp). The public header zel_file.h
// declares the public entries (C linkage), zelfileapi.h also the
// implementations; clfileinfo.cpp and clfile_stream.cpp define the
// implementations and clfileinfo_trace.cpp the public entries.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Descriptions (client memory only)
ZEL_TRACED_ENTRY(int, ZE_fileinfo_create, ZE_fileinfo_create_API, "ZE_fileinfo_create", (ZE_FILEINFO* fileinfo), (fileinfo), (ZT_OPAQUE("ZE_FILEINFO", "fileinfo", fileinfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_fileinfo_duplicate, ZE_fileinfo_duplicate_API, "ZE_fileinfo_duplicate", (ZE_FILEINFO src_fileinfo, ZE_FILEINFO tgt_fileinfo), (src_fileinfo, tgt_fileinfo), (ZT(fileinfo, "src_fileinfo", src_fileinfo, "AV/"), ZT(fileinfo, "tgt_fileinfo", tgt_fileinfo, "A/")))
ZEL_TRACED_ENTRY(void, ZE_fileinfo_free, ZE_fileinfo_free_API, "ZE_fileinfo_free", (ZE_FILEINFO fileinfo), (fileinfo), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT_NO_RETURN))
// Names of at most 511 units (buffers of 512).
ZEL_TRACED_ENTRY(int, ZE_fileinfo_set_nameW, ZE_fileinfo_set_nameW_API, "ZE_fileinfo_set_name", (ZE_FILEINFO fileinfo, const WCHAR* name), (fileinfo, name), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT(string, "name", name, "V/")))
ZEL_API_ENTRY(int, ZE_fileinfo_set_name, (ZE_FILEINFO fileinfo, const CHAR* name), (fileinfo, name))
ZEL_TRACED_ENTRY(int, ZE_fileinfo_get_nameW, ZE_fileinfo_get_nameW_API, "ZE_fileinfo_get_name", (ZE_FILEINFO fileinfo, WCHAR* name), (fileinfo, name), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT_OK(string, "name", name, "A/v")))
ZEL_API_ENTRY(int, ZE_fileinfo_get_name, (ZE_FILEINFO fileinfo, CHAR* name), (fileinfo, name))
ZEL_TRACED_ENTRY(int, ZE_fileinfo_set_layerinfo, ZE_fileinfo_set_layerinfo_API, "ZE_fileinfo_set_layerinfo", (ZE_FILEINFO fileinfo, ZE_LAYERINFO layerInfo), (fileinfo, layerInfo), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT(layerinfo, "layerInfo", layerInfo, "V/")))
ZEL_TRACED_ENTRY(int, ZE_fileinfo_get_layerinfo, ZE_fileinfo_get_layerinfo_API, "ZE_fileinfo_get_layerinfo", (ZE_FILEINFO fileinfo, ZE_LAYERINFO layerInfo), (fileinfo, layerInfo), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT_OK(layerinfo, "layerInfo", layerInfo, "A/v")))
// file_type: ZE_FILEINFO_OBJECT_TYPE_...; feat_class: shape-type letters
// (n p s l a 3 + A c M, N adds nothing), at most 127.
ZEL_TRACED_ENTRY(int, ZE_fileinfo_set_typeW, ZE_fileinfo_set_typeW_API, "ZE_fileinfo_set_type", (ZE_FILEINFO fileinfo, LONG file_type, const WCHAR* feat_class), (fileinfo, file_type, feat_class), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT(long, "file_type", &file_type, "V/"), ZT(string, "feat_class", feat_class, "V/")))
ZEL_API_ENTRY(int, ZE_fileinfo_set_type, (ZE_FILEINFO fileinfo, LONG file_type, const CHAR* feat_class), (fileinfo, file_type, feat_class))
ZEL_TRACED_ENTRY(int, ZE_fileinfo_get_typeW, ZE_fileinfo_get_typeW_API, "ZE_fileinfo_get_type", (ZE_FILEINFO fileinfo, LONG* file_type, WCHAR* feat_class), (fileinfo, file_type, feat_class), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT(long, "file_type", file_type, "A/a"), ZT(string, "feat_class", feat_class, "A/a")))
ZEL_API_ENTRY(int, ZE_fileinfo_get_type, (ZE_FILEINFO fileinfo, LONG* file_type, CHAR* feat_class), (fileinfo, file_type, feat_class))


// Files
ZEL_TRACED_ENTRY(int, ZE_file_createW, ZE_file_createW_API, "ZE_file_create", (ZE_FILEINFO fileinfo, SHORT num_columns, const ZE_COLUMN_DEFW* column_defs), (fileinfo, num_columns, column_defs), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT(short, "num_columns", &num_columns, "V/"), ZT_EACH(column_def, "column_defs[%d]", column_defs != nullptr && num_columns > 0 ? num_columns : 0, &column_defs[zt_i], "V/")))
ZEL_API_ENTRY(int, ZE_file_create, (ZE_FILEINFO fileinfo, SHORT num_columns, const ZE_COLUMN_DEF* column_defs), (fileinfo, num_columns, column_defs))
ZEL_TRACED_ENTRY(int, ZE_file_open, ZE_file_open_API, "ZE_file_open", (ZE_FILEINFO fileinfo), (fileinfo), (ZT(fileinfo, "fileinfo", fileinfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_file_close, ZE_file_close_API, "ZE_file_close", (ZE_FILEINFO fileinfo), (fileinfo), (ZT(fileinfo, "fileinfo", fileinfo, "A/")))
// Returns 1 (status -281) when the file exists, else 0 with the reason.
ZEL_TRACED_ENTRY(int, ZE_file_exist, ZE_file_exist_API, "ZE_file_exist", (ZE_FILEINFO fileinfo, LONG* status), (fileinfo, status), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT(long, "status", status, "A/v")))
// The count reads 0 after a failure. Free the definitions with
// ZE_file_free_descriptionsW.
ZEL_TRACED_ENTRY(int, ZE_file_describeW, ZE_file_describeW_API, "ZE_file_describe", (ZE_FILEINFO fileinfo, SHORT* num_columns, ZE_COLUMN_DEFW** column_defs), (fileinfo, num_columns, column_defs), (ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT(short, "num_columns", num_columns, "A/v"), ZT_OPAQUE("ZE_COLUMN_DEF", "column_defs", column_defs, "A/"), ZT_NEW_OPAQUE("ZE_COLUMN_DEF", "*column_defs", column_defs, "/a"), ZT_EACH(column_def, "column_defs[%d]", ZES_trace_out_count(num_columns, column_defs), &(*column_defs)[zt_i], "/v")))
ZEL_API_ENTRY(int, ZE_file_describe, (ZE_FILEINFO fileinfo, SHORT* num_columns, ZE_COLUMN_DEF** column_defs), (fileinfo, num_columns, column_defs))
ZEL_TRACED_ENTRY(void, ZE_file_free_descriptionsW, ZE_file_free_descriptionsW_API, "ZE_file_free_descriptions", (ZE_COLUMN_DEFW* column_defs), (column_defs), (ZT(column_def, "column_defs", column_defs, "A/"), ZT_NO_RETURN))
ZEL_API_ENTRY(void, ZE_file_free_descriptions, (ZE_COLUMN_DEF* column_defs), (column_defs))

// Streams on files
ZEL_TRACED_ENTRY(int, ZE_stream_query_from_fileW, ZE_stream_query_from_fileW_API, "ZE_stream_query_from_file", (ZE_STREAM stream, ZE_FILEINFO fileinfo, SHORT num_attributes, const WCHAR** columns), (stream, fileinfo, num_attributes, columns), (ZT(stream, "stream", stream, "A/"), ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT(short, "num_attributes", &num_attributes, "V/"), ZT_NAMES("columns", "columns[%d]", num_attributes, columns, "V/")))
ZEL_API_ENTRY(int, ZE_stream_query_from_file, (ZE_STREAM stream, ZE_FILEINFO fileinfo, SHORT num_attributes, const CHAR** columns), (stream, fileinfo, num_attributes, columns))
ZEL_TRACED_ENTRY(int, ZE_stream_insert_into_fileW, ZE_stream_insert_into_fileW_API, "ZE_stream_insert_into_file", (ZE_STREAM stream, ZE_FILEINFO fileinfo, SHORT num_attributes, const WCHAR** columns), (stream, fileinfo, num_attributes, columns), (ZT(stream, "stream", stream, "A/"), ZT(fileinfo, "fileinfo", fileinfo, "A/"), ZT(short, "num_attributes", &num_attributes, "V/"), ZT_NAMES("columns", "columns[%d]", num_attributes, columns, "A/")))
ZEL_API_ENTRY(int, ZE_stream_insert_into_file, (ZE_STREAM stream, ZE_FILEINFO fileinfo, SHORT num_attributes, const CHAR** columns), (stream, fileinfo, num_attributes, columns))
