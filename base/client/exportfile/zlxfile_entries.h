// The exported export-file calls of the file handle, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zlxfile_handle.h declares them from this list, exported from the
// library; the exported-symbol test of the library reads the same list.
// Define ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Names: 1 when the file exists (under the name, or with one of the
// suffixes "000", "zlx", "ZLX" for find), with the name found.
ZEL_ENTRY(int, ZE_zlxfile_exist, (const char* name), (name))
ZEL_ENTRY(int, ZE_zlxfile_find, (const char* name, char* found), (name, found))
ZEL_ENTRY(int, ZE_zlxfile_find_by_ext, (const char* name, const char* ext, char* found), (name, ext, found))

// The layer's process-wide settings: the private message stream (standard
// error until set; null is ignored), which is also the listing stream, and
// the debug switch with its printer (0, or -1 when the write or flush
// fails; a null stream writes to the private stream).
ZEL_ENTRY(void, ZE_zlxfile_set_message_stream, (FILE* stream), (stream))
ZEL_ENTRY(void, ZES_list_set_file_ptr, (FILE* stream), (stream))
ZEL_ENTRY(void, ZE_zlxfile_debug, (const void* on, const char* text), (on, text))
ZEL_ENTRY(void, ZE_zlxfile_toggle_debug, (const char* text), (text))
ZEL_ENTRY(int, ZE_zlxfile_print_debug, (FILE* stream, const char* format, ...), (stream, format))

// Files: deleting a file or a whole volume set, the release record of a
// file's first volume, creating (release 302, 812, 900 or 920 and above;
// -281 when the file exists) and opening (-280 when none is found), the
// header and the records in the file's form, closing (which frees the
// options object).
ZEL_ENTRY(int, ZE_zlxfile_delete, (const char* name), (name))
ZEL_ENTRY(int, ZE_zlxfile_release_info, (const char* name, ZLXVERSION* out), (name, out))
ZEL_ENTRY(int, ZE_zlxfile_create_handle, (ZE_ZLXINFO* object, const char* name, int release, int variant), (object, name, release, variant))
ZEL_ENTRY(int, ZE_zlxfile_open_handle, (ZE_ZLXINFO* object, const char* name, int version[3], int* variant), (object, name, version, variant))
ZEL_ENTRY(int, ZE_zlxfile_close_handle, (ZE_ZLXINFO* object), (object))
ZEL_ENTRY(int, ZE_zlxfile_write_header, (ZE_ZLXINFO* object), (object))
ZEL_ENTRY(int, ZE_zlxfile_read_header, (ZE_ZLXINFO* object), (object))
ZEL_ENTRY(int, ZE_zlxfile_write_record, (ZE_ZLXINFO* object), (object))
ZEL_ENTRY(int, ZE_zlxfile_read_record, (ZE_ZLXINFO* object), (object))
ZEL_ENTRY(int, ZE_zlxfile_alloc_feature, (ZE_ZLXINFO* object), (object))
ZEL_ENTRY(int, ZE_zlxfile_free_blob_buffers, (ZE_ZLXINFO* object), (object))
ZEL_ENTRY(int, ZE_zlxfile_list_header, (ZE_ZLXINFO* object), (object))
// Reads every record left and lists the statistics of the spatial and
// raster columns; flags 0x1 lists the features and attributes, 0x2 every
// record, 0x8 the attributes without the NULL records.
ZEL_ENTRY(int, ZE_zlxfile_get_statistics, (ZE_ZLXINFO* object, int flags, ZE_LAYER_STATS* stats), (object, flags, stats))

// Records to and from the row of an engine stream.
ZEL_ENTRY(int, ZES_zlxfile_init_stream_row_for_write, (ZE_ZLXINFO* object, STREAM_ROW* row), (object, row))
ZEL_ENTRY(int, ZES_zlxfile_write_stream_row, (ZE_ZLXINFO* object, STREAM_ROW* row), (object, row))
ZEL_ENTRY(int, ZES_zlxfile_init_stream_row_for_read, (ZE_ZLXINFO* object, STREAM_ROW* row), (object, row))
ZEL_ENTRY(int, ZES_zlxfile_read_stream_row, (ZE_ZLXINFO* object, STREAM_ROW* row), (object, row))

// Binding a file to a table of the connection: a layer (operations 2
// initialise, 3 append, 4 export) or a table with any of a layer, a raster
// column and an XML column (2 to 7, with 5 to 7 by the key columns); the
// descriptions of a new target made from the file's, the target created
// with them; the version and the state a load goes into. grid holds four
// values, (0, 0, 0, -5) asking for automatic ones.
ZEL_ENTRY(int, ZE_zlxfile_open_layer, (ZE_ZLXINFO* object, const WCHAR* table, const WCHAR* spatial_column, int operation, int* load_only), (object, table, spatial_column, operation, load_only))
ZEL_ENTRY(int, ZE_zlxfile_open_table, (ZE_ZLXINFO* object, const WCHAR* table, const WCHAR* spatial_column, _ZE_LayerRecord** layer, const WCHAR* raster_column, ZE_RASCOLINFO** raster, const WCHAR* xml_column, _ZE_XmlColumnInfo** xml, int operation, int* load_only), (object, table, spatial_column, layer, raster_column, raster, xml_column, xml, operation, load_only))
ZEL_ENTRY(int, ZE_zlxfile_set_new_layerinfo, (ZE_ZLXINFO* object, const WCHAR* owner, const WCHAR* table, const WCHAR* spatial_column, const WCHAR* keyword, ULONG minimum_id, const LFLOAT* grid, int flags, const char* storage, int autolocking, int precision, _ZE_LayerRecord* out), (object, owner, table, spatial_column, keyword, minimum_id, grid, flags, storage, autolocking, precision, out))
ZEL_ENTRY(int, ZE_zlxfile_set_new_rascolinfo, (ZE_ZLXINFO* object, const WCHAR* owner, const WCHAR* table, const WCHAR* raster_column, const WCHAR* keyword, ULONG minimum_image_id, ZE_RASCOLINFO* out), (object, owner, table, raster_column, keyword, minimum_image_id, out))
ZEL_ENTRY(int, ZE_zlxfile_set_new_xmlcolinfo, (ZE_ZLXINFO* object, const WCHAR* index_owner, const WCHAR* table, const WCHAR* xml_column, const WCHAR* keyword, int minimum_id, _ZE_XmlColumnInfo* out), (object, index_owner, table, xml_column, keyword, minimum_id, out))
ZEL_ENTRY(int, ZE_zlxfile_create_table, (ZE_ZLXINFO* object, const WCHAR* table, const WCHAR* keyword, _ZE_LayerRecord* layer, ZE_RASCOLINFO* raster, _ZE_XmlColumnInfo* xml), (object, table, keyword, layer, raster, xml))
ZEL_ENTRY(int, ZE_zlxfile_init_version_info, (ZE_ZLXINFO* object, int check_access), (object, check_access))
ZEL_ENTRY(int, ZE_zlxfile_init_state_info, (ZE_ZLXINFO* object, int new_state, ZE_INT64* state_id, int* created), (object, new_state, state_id, created))
