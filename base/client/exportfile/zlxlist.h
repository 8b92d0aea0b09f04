// Text listings of what an export file carries: the layer description with
// its coordinate reference, column names and the attribute schema, the
// attribute values of a row, raster columns, XML columns with their
// indexes and tags, and XML documents. The file's header listing prints
// through them, and the outside tools call them directly. Listings without
// a stream argument write to the listing stream (ZES_list_set_file_ptr);
// a null stream argument means the listing stream too. The listing stream
// is process-wide; listings from several threads interleave.
#pragma once

#include <cstdio>

#include "zeltypes.h"

struct _ZE_LayerRecord;
struct SgCoordRefRec;
struct ZE_COLUMN_DEFW;
struct ZE_RASCOLINFO;
struct _ZE_XmlColumnInfo;
struct _ZE_XmlIndexInfo;
struct XMLTAG_INFO;
struct _ZE_XmlDocRecord;

// A double in the format ("%.9lf", "%.9f", "%.6lf") without its trailing
// zeros, one digit kept after the point; out holds 64 bytes.
const char* ZES_list_trimmed(char* out, const char* format, double value);

void ZES_list_layer_info(const _ZE_LayerRecord* layer);
// entity_flags: the layer's flags (Z and measures are listed when set, or
// when 0); detail: 0 plain, 1 with half units and rounding, 2 also the
// "<None>" lines of what cannot be read.
void ZES_list_coord_ref(SgCoordRefRec* coordref, LONG entity_flags, int detail);
void ZES_list_colnames(int count, const char* const* names);
void ZES_list_colnamesW(int count, const WCHAR* const* names);
// -1 for a null array with a count above 0.
int ZES_list_attr_schema_list(int count, const ZE_COLUMN_DEFW* column_defs);
void ZES_list_attr_schema(const ZE_COLUMN_DEFW* column_def);
// values: one value holder per column; -1 for null values.
int ZES_list_attr_data_record(int count, const ZE_COLUMN_DEFW* column_defs, void* const* values,
                              const SHORT* indicators);
void ZES_list_attr_data(LONG zel_type, const void* value);

void ZES_list_rastercolumn_info(FILE* stream, const ZE_RASCOLINFO* column, const char* prefix);

const char* ZES_get_xml_index_type_str(LONG type);
const char* ZES_get_xml_tag_data_type_str(LONG type);
void ZES_list_xmlcolumn_info(FILE* stream, const _ZE_XmlColumnInfo* column, const char* prefix);
void ZES_list_xmlindex(FILE* stream, const _ZE_XmlIndexInfo* index, const char* prefix);
void ZE_list_xmltags(FILE* stream, const XMLTAG_INFO* tags, LONG count, int all,
                     const char* prefix);
void ZE_list_xmltag(FILE* stream, const XMLTAG_INFO* tag, const char* prefix);
// The document's text laid out one element a line, step blanks a level
// (2 when step is not above 0). The document is not changed.
void ZES_list_xmldoc(FILE* stream, const _ZE_XmlDocRecord* doc, int step, const char* prefix);
