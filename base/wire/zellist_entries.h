// The public entries of zellist.h, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zellist.h declares them from this list, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

ZEL_ENTRY(void, ZE_list_envelope,
          (FILE * file, const ZE_ENVELOPE* envelope, int check_empty, const char* prefix),
          (file, envelope, check_empty, prefix))
ZEL_ENTRY(void, ZE_list_range,
          (FILE * file, LFLOAT min, LFLOAT max, const char* axis, const char* prefix),
          (file, min, max, axis, prefix))
ZEL_ENTRY(void, ZE_list_hex_buffer,
          (FILE * file, const void* bytes, LONG size, LONG shown, const char* prefix),
          (file, bytes, size, shown, prefix))
ZEL_ENTRY(void, ZE_list_txt_buffer,
          (FILE * file, const char* text, LONG size, LONG shown, const char* prefix),
          (file, text, size, shown, prefix))
ZEL_ENTRY(void, ZE_list_wstr,
          (FILE * file, const char* label, const WCHAR* s, int count, int flags, int show_encoding,
           const char* prefix),
          (file, label, s, count, flags, show_encoding, prefix))
ZEL_ENTRY(void, ZE_list_release, (FILE * file, const ZE_RELEASEW* release, const char* prefix),
          (file, release, prefix))
ZEL_ENTRY(void, ZE_list_sql_construct,
          (FILE * file, const ZE_SQL_CONSTRUCTW* construct, const char* prefix),
          (file, construct, prefix))
ZEL_ENTRY(void, ZE_list_column_def,
          (FILE * file, const ZE_COLUMN_DEFW* definition, const char* prefix),
          (file, definition, prefix))
ZEL_ENTRY(LONG, ZE_list_column_defs,
          (FILE * file, SHORT count, const ZE_COLUMN_DEFW* definitions, const char* prefix),
          (file, count, definitions, prefix))
ZEL_ENTRY(void, ZE_list_input_desc,
          (FILE * file, const ZE_INPUT_DESC* description, const char* prefix),
          (file, description, prefix))
ZEL_ENTRY(LONG, ZE_list_input_descs,
          (FILE * file, SHORT count, const ZE_INPUT_DESC* descriptions, const char* prefix),
          (file, count, descriptions, prefix))
ZEL_ENTRY(LONG, ZE_list_index_defs,
          (FILE * file, SHORT count, const ZE_INDEX_DEFW* definitions, const char* prefix),
          (file, count, definitions, prefix))
// 0, or the shape-geometry library's code mapped to an engine code.
ZEL_ENTRY(int, ZE_list_coord_ref, (FILE * file, ZE_COORDREF coordref, const char* prefix),
          (file, coordref, prefix))
ZEL_ENTRY(int, ZE_list_feature, (FILE * file, ZE_SHAPE shape, int check_empty, const char* prefix),
          (file, shape, check_empty, prefix))
// A shape's compressed feature; the prefix may carry a comment after a comma,
// printed first.
ZEL_ENTRY(void, ZE_list_compressed_feature,
          (FILE * file, const _ZE_ShapeRecord* shape, const char* prefix), (file, shape, prefix))
// A raster band's flag word and type word, with the word itself in
// hexadecimal when hex is set.
ZEL_ENTRY(void, ZE_list_raster_band_flags, (FILE * file, LONG flags, int hex, const char* prefix),
          (file, flags, hex, prefix))
ZEL_ENTRY(void, ZE_list_raster_band_types, (FILE * file, LONG types, int hex, const char* prefix),
          (file, types, hex, prefix))
// count layer descriptions one after the other; returns count.
ZEL_ENTRY(LONG, ZE_list_layer_info_list,
          (FILE * file, LONG count, const ZE_LAYERINFO* list, int check_empty, const char* prefix),
          (file, count, list, check_empty, prefix))
