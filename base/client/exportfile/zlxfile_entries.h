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
