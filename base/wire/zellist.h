// Text listings of engine records: indented, labelled lines (prefix, label
// and colon, blanks up to the listing's label width, value), the rendering
// of wide strings, dates, envelopes, coordinate references and shapes, and
// the decoders that turn engine codes into the words the listings print.
//
// SSTR, ZES_sstr and ZES_wsstr return a buffer of the calling thread that
// their next call overwrites.
#pragma once

#include <cstdio>
#include <ctime>

#include "zelcheck.h"
#include "zellayer.h"
#include "zelrecords.h"

// ---- Rendering.
// out holds the width plus one byte: blanks as wide as the prefix (a tab
// counts 8 columns) plus n; returns the width.
int S_mk_indent(const char* prefix, char* out, int n);
// An indentation n columns deeper (n > 0) or shallower (n < 0) than prefix;
// out holds strlen(prefix) + n + 1 bytes. Returns the total width.
int ZES_make_indent(char* out, const char* prefix, int n);
const char* SSTR(const WCHAR* s);
const char* ZES_sstr(const WCHAR* s);
int ZES_timestr(time_t time, char* out, size_t size, const char* format);
void ZE_list_envelope(FILE* file, const ZE_ENVELOPE* envelope, int check_empty, const char* prefix);
void ZE_list_range(FILE* file, LFLOAT min, LFLOAT max, const char* axis, const char* prefix);
void ZE_list_hex_buffer(FILE* file, const void* bytes, LONG size, LONG shown, const char* prefix);
void ZE_list_txt_buffer(FILE* file, const char* text, LONG size, LONG shown, const char* prefix);

// Wide-string renderings: encodings and forms of the flags word.
enum {
    ZES_WSSTR_UTF8 = 0x1,
    ZES_WSSTR_UTF16 = 0x2,
    ZES_WSSTR_ANSI = 0x4,
    ZES_WSSTR_SCSU = 0x8,
    ZES_WSSTR_OCT = 0x100,
    ZES_WSSTR_DEC = 0x400,
    ZES_WSSTR_HEX = 0x10000,
    ZES_WSSTR_BYTE_OCT = 0x20000,
    ZES_WSSTR_BYTE_DEC = 0x40000,
    ZES_WSSTR_BYTE_HEX = 0x80000,
    ZES_WSSTR_AS_UTF8 = 0x100000,
    ZES_WSSTR_AS_UTF16 = 0x200000,
    ZES_WSSTR_AS_ANSI = 0x400000,
    ZES_WSSTR_AS_SCSU = 0x800000,
};
// count below 1: the whole string.
const char* ZES_wsstr(const WCHAR* s, int count, int flags);
void ZE_list_wstr(FILE* file, const char* label, const WCHAR* s, int count, int flags,
                  int show_encoding, const char* prefix);

// ---- Decoders.
const char* ZES_decode_entity(LONG type);
// Letters of the entity flags into out (11 bytes); the number of letters.
int ZES_decode_eflags(LONG flags, char* out);
// 0, or -66 for a letter that names no flag (flags then untouched).
int ZES_encode_eflags(const char* letters, LONG* flags);
// out holds 64 bytes.
char* ZES_decode_storage_type(LONG flags, char* out);
// out holds 160 bytes.
char* ZES_decode_spatial_index_parameters(LONG type, LFLOAT value1, LFLOAT value2, LFLOAT value3,
                                          LONG layer_flags, int named, char* out);
// out holds 40 bytes.
char* ZES_decode_privileges(LONG mask, char* out);
const char* ZES_get_col_type_str(LONG type);
const char* ZES_get_rowid_type_str(LONG type);
const char* ZES_get_interpolation_type_str(LONG type);
const char* ZES_get_colormap_type_str(LONG type);
const char* ZES_get_colormap_datatype_str(LONG type);
const char* ZES_get_pixel_type_str(LONG type);
const char* ZES_get_search_method_str(LONG method);

// ---- Listings.
void ZE_list_release(FILE* file, const ZE_RELEASEW* release, const char* prefix);
void ZE_list_sql_construct(FILE* file, const ZE_SQL_CONSTRUCTW* construct, const char* prefix);
void ZE_list_column_def(FILE* file, const ZE_COLUMN_DEFW* definition, const char* prefix);
LONG ZE_list_column_defs(FILE* file, SHORT count, const ZE_COLUMN_DEFW* definitions,
                         const char* prefix);
void ZE_list_input_desc(FILE* file, const ZE_INPUT_DESC* description, const char* prefix);
LONG ZE_list_input_descs(FILE* file, SHORT count, const ZE_INPUT_DESC* descriptions,
                         const char* prefix);
LONG ZE_list_index_defs(FILE* file, SHORT count, const ZE_INDEX_DEFW* definitions,
                        const char* prefix);
// 0, or the shape-geometry library's code mapped to an engine code.
int ZE_list_coord_ref(FILE* file, ZE_COORDREF coordref, const char* prefix);
int ZE_list_feature(FILE* file, ZE_SHAPE shape, int check_empty, const char* prefix);
// A shape's compressed feature; the prefix may carry a comment after a comma,
// printed first.
void ZE_list_compressed_feature(FILE* file, const _ZE_ShapeRecord* shape, const char* prefix);
// A raster band's flag word and type word, with the word itself in
// hexadecimal when hex is set.
void ZE_list_raster_band_flags(FILE* file, LONG flags, int hex, const char* prefix);
void ZE_list_raster_band_types(FILE* file, LONG types, int hex, const char* prefix);
// count layer descriptions one after the other; returns count.
LONG ZE_list_layer_info_list(FILE* file, LONG count, const ZE_LAYERINFO* list, int check_empty,
                             const char* prefix);
