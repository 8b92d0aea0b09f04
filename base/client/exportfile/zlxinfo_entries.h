// The exported calls of the export options object, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zlxinfo.h declares them from this list; the library's exported-symbol
// list is made from it. (No include guard: it is meant to be read more than
// once.)

ZEL_ENTRY(int, ZE_zlxinfo_create, (ZE_ZLXINFO * *out), (out))
ZEL_ENTRY(void, ZE_zlxinfo_free, (ZE_ZLXINFO * object), (object))
ZEL_ENTRY(int, ZES_zlxinfo_ok, (const ZE_ZLXINFO* object), (object))
ZEL_ENTRY(int, ZE_zlxinfo_set_column_def,
          (ZE_ZLXINFO * object, SHORT count, const ZE_COLUMN_DEFW* defs), (object, count, defs))
ZEL_ENTRY(int, ZE_zlxinfo_get_column_def,
          (ZE_ZLXINFO * object, SHORT* count, ZE_COLUMN_DEFW** defs), (object, count, defs))
ZEL_ENTRY(int, ZE_zlxinfo_set_layerinfo, (ZE_ZLXINFO * object, const _ZE_LayerRecord* layer),
          (object, layer))
ZEL_ENTRY(int, ZE_zlxinfo_get_layerinfo, (ZE_ZLXINFO * object, _ZE_LayerRecord* layer),
          (object, layer))
ZEL_ENTRY(int, ZE_zlxinfo_set_rascolinfo, (ZE_ZLXINFO * object, ZE_RASCOLINFO* column),
          (object, column))
ZEL_ENTRY(int, ZE_zlxinfo_set_xmlcolinfo, (ZE_ZLXINFO * object, _ZE_XmlColumnInfo* column),
          (object, column))
ZEL_ENTRY(int, ZE_zlxinfo_set_zel_connection, (ZE_ZLXINFO * object, _ZE_ClientRecord* connection),
          (object, connection))
ZEL_ENTRY(int, ZE_zlxinfo_set_spatial_idxord, (ZE_ZLXINFO * object, int on), (object, on))
ZEL_ENTRY(int, ZE_zlxinfo_set_volume_size, (ZE_ZLXINFO * object, uint64_t size), (object, size))
ZEL_ENTRY(int, ZE_zlxinfo_set_verbose, (ZE_ZLXINFO * object, int on), (object, on))
ZEL_ENTRY(int, ZES_zlxinfo_set_debug, (ZE_ZLXINFO * object, int on), (object, on))
ZEL_ENTRY(int, ZE_zlxinfo_set_version_name, (ZE_ZLXINFO * object, const WCHAR* name),
          (object, name))
ZEL_ENTRY(int, ZE_zlxinfo_set_where_clause, (ZE_ZLXINFO * object, const WCHAR* text),
          (object, text))
ZEL_ENTRY(int, ZE_zlxinfo_set_user_name, (ZE_ZLXINFO * object, const WCHAR* name), (object, name))
ZEL_ENTRY(int, ZE_zlxinfo_set_message_stream, (ZE_ZLXINFO * object, FILE* stream), (object, stream))
ZEL_ENTRY(int, ZE_zlxinfo_get_message_stream, (ZE_ZLXINFO * object, FILE** stream),
          (object, stream))
ZEL_ENTRY(int, ZE_zlxinfo_get_strconv, (ZE_ZLXINFO * object, ZEW_STRCNV** converter),
          (object, converter))
ZEL_ENTRY(int, ZE_zlxinfo_get_cpgconv, (ZE_ZLXINFO * object, ZES_CPGCNV** converter),
          (object, converter))
ZEL_ENTRY(int, ZE_zlxinfo_set_error,
          (ZE_ZLXINFO * object, int code, int extended, const char* text, const char* text2),
          (object, code, extended, text, text2))
ZEL_ENTRY(int, ZE_zlxinfo_get_error,
          (ZE_ZLXINFO * object, int* code, int* extended, char* text, char* text2),
          (object, code, extended, text, text2))
ZEL_ENTRY(int, ZE_zlxinfo_set_filename, (ZE_ZLXINFO * object, const char* name), (object, name))
ZEL_ENTRY(int, ZE_zlxinfo_has_spatial_col, (ZE_ZLXINFO * object), (object))
ZEL_ENTRY(int, ZE_zlxinfo_has_raster_col, (ZE_ZLXINFO * object), (object))
ZEL_ENTRY(int, ZE_zlxinfo_has_xml_col, (ZE_ZLXINFO * object), (object))
ZEL_ENTRY(int, ZE_zlxinfo_set_key_columns, (ZE_ZLXINFO * object, int count, const char** names),
          (object, count, names))
ZEL_ENTRY(int, ZE_zlxinfo_get_table_name, (ZE_ZLXINFO * object, WCHAR* table), (object, table))
ZEL_ENTRY(int, ZE_zlxinfo_get_server_release, (ZE_ZLXINFO * object, const ZE_RELEASEW** release),
          (object, release))
