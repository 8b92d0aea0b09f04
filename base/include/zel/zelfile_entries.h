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

