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
#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zellist_entries.h"
#undef ZEL_ENTRY
