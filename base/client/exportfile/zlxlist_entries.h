// The exported listings of the export file, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zlxlist.h declares them from this list; the library's exported-symbol
// list is made from it. (No include guard: it is meant to be read more than
// once.)
// clang-format off

ZEL_ENTRY(void, ZES_list_layer_info, (const _ZE_LayerRecord* layer), (layer))
// entity_flags: the layer's flags (Z and measures are listed when set, or
// when 0); detail: 0 plain, 1 with half units and rounding, 2 also the
// "<None>" lines of what cannot be read.
ZEL_ENTRY(void, ZES_list_coord_ref, (SgCoordRefRec* coordref, LONG entity_flags, int detail), (coordref, entity_flags, detail))
ZEL_ENTRY(void, ZES_list_colnames, (int count, const char* const* names), (count, names))
ZEL_ENTRY(void, ZES_list_colnamesW, (int count, const WCHAR* const* names), (count, names))
// -1 for a null array with a count above 0.
ZEL_ENTRY(int, ZES_list_attr_schema_list, (int count, const ZE_COLUMN_DEFW* column_defs), (count, column_defs))
ZEL_ENTRY(void, ZES_list_attr_schema, (const ZE_COLUMN_DEFW* column_def), (column_def))
// values: one value holder per column; -1 for null values.
ZEL_ENTRY(int, ZES_list_attr_data_record, (int count, const ZE_COLUMN_DEFW* column_defs, void* const* values, const SHORT* indicators), (count, column_defs, values, indicators))
ZEL_ENTRY(void, ZES_list_attr_data, (LONG zel_type, const void* value), (zel_type, value))
ZEL_ENTRY(void, ZES_list_rastercolumn_info, (FILE* stream, const ZE_RASCOLINFO* column, const char* prefix), (stream, column, prefix))
ZEL_ENTRY(void, ZES_list_rasterattr_stats, (FILE* stream, const ZES_RASATTRSTATS* stats, const char* prefix), (stream, stats, prefix))
ZEL_ENTRY(void, ZES_list_rastercolumn_stats, (FILE* stream, const ZES_RASCOLSTATS* stats, const char* prefix), (stream, stats, prefix))
ZEL_ENTRY(const char*, ZES_get_xml_index_type_str, (LONG type), (type))
ZEL_ENTRY(const char*, ZES_get_xml_tag_data_type_str, (LONG type), (type))
ZEL_ENTRY(void, ZES_list_xmlcolumn_info, (FILE* stream, const _ZE_XmlColumnInfo* column, const char* prefix), (stream, column, prefix))
ZEL_ENTRY(void, ZES_list_xmlindex, (FILE* stream, const _ZE_XmlIndexInfo* index, const char* prefix), (stream, index, prefix))
ZEL_ENTRY(void, ZE_list_xmltags, (FILE* stream, const XMLTAG_INFO* tags, LONG count, int all, const char* prefix), (stream, tags, count, all, prefix))
ZEL_ENTRY(void, ZE_list_xmltag, (FILE* stream, const XMLTAG_INFO* tag, const char* prefix), (stream, tag, prefix))
// The document's text laid out one element a line, step blanks a level
// (2 when step is not above 0). The document is not changed.
ZEL_ENTRY(void, ZES_list_xmldoc, (FILE* stream, const _ZE_XmlDocRecord* doc, int step, const char* prefix), (stream, doc, step, prefix))
// A feature, Z values and measures listed by the layer's entity flags.
ZEL_ENTRY(void, ZES_list_feature, (ZE_SHAPE shape, const _ZE_LayerRecord* layer_info), (shape, layer_info))
// The statistics of a spatial column (ZE_zlxfile_get_statistics) with the
// count of its NULL shapes: 0, or -65 for null statistics.
ZEL_ENTRY(int, ZES_list_layer_stats, (const ZE_LAYER_STATS* stats, LONG null_features), (stats, null_features))
// A raster attribute: its id and description, with detail its properties
// from its bands (which are brought into it) and its envelope; with its
// bands; a band list, the first band in full and, of more than one, every
// band by what differs from the first.
ZEL_ENTRY(void, ZES_list_rasterattr, (FILE* stream, ZE_RASTERATTR* rasterattr, int detail, const char* prefix), (stream, rasterattr, detail, prefix))
ZEL_ENTRY(void, ZES_list_raster_attribute, (FILE* stream, ZE_RASTERATTR* rasterattr, const char* prefix), (stream, rasterattr, prefix))
ZEL_ENTRY(void, ZES_list_rasterband_list, (FILE* stream, ZE_RASBANDINFO* const* bands, LONG count, const char* prefix), (stream, bands, count, prefix))
// A shape of the shape-geometry library, and an engine shape with its
// annotation and CAD data, listed by the entity flags (heights, measures,
// annotation 0x200000, CAD 0x400000); a null stream is standard error.
ZEL_ENTRY(void, ZES_list_SgShape, (FILE* stream, SgShapeRec* shape, LONG entity_flags), (stream, shape, entity_flags))
ZEL_ENTRY(void, ZES_list_ZeShape, (FILE* stream, ZE_SHAPE shape, LONG entity_flags), (stream, shape, entity_flags))
