// Code pages: the process code page chosen from LANG, code-page converters
// between char strings in that code page and wide strings, thin wrappers of
// ICU converters (SCSU on the wire), the process default converter, mixed
// wide/char comparisons and the string converter object.
//
// Result codes: 0; -13 out of memory; -65 null pointer; -392 a converter
// cannot be opened; -393 destination too small; -394 text not convertible;
// -999 exhausted heap inside the default converter and ZES_wa_strcat.
#pragma once

#include <cstddef>

#include "zeltypes.h"

struct UConverter;

// A code-page converter: either a pair of iconv descriptors (code page to
// UTF-16 and back) or one ICU converter. Allocated by its owner.
struct ZES_CPGCNV {
    void* to_wide;   // iconv descriptor, or null
    void* from_wide; // iconv descriptor, or null
    UConverter* ucnv;
};

// The code page chosen for a LANG value (null or empty: unset).
const char* ZES_codepage_for_lang(const char* lang);
// The process code page (chosen once, from LANG, at the first opening).
const char* ZES_process_codepage();

ZES_CPGCNV* ZES_cpgcnv_initialize(ZES_CPGCNV* cnv);
int ZES_cpgcnv_open(ZES_CPGCNV* cnv);
// Opens a converter for a named code page rather than the process's.
int ZES_cpgcnv_open_named(ZES_CPGCNV* cnv, const char* codepage);
// Code page to wide: capacity in units, source length in bytes (-1: the
// terminated string, terminator converted too). out_length may be null.
int ZES_cpgcnv_toWChars(ZES_CPGCNV* cnv, WCHAR* out, int capacity, const char* src, int src_length,
                        int* out_length);
// Wide to code page: capacity in bytes, source length in units (-1 as above).
int ZES_cpgcnv_fromWChars(ZES_CPGCNV* cnv, char* out, int capacity, const WCHAR* src,
                          int src_length, int* out_length);
void ZES_cpgcnv_close(ZES_CPGCNV* cnv);

UConverter* ZES_ucnv_open(const char* name, int* code);
void ZES_ucnv_reset(UConverter* cnv);
void ZES_ucnv_close(UConverter* cnv);
int ZES_ucnv_fromWChars(UConverter* cnv, char* out, int capacity, const WCHAR* src, int src_length,
                        int* out_length);
// Whether cnv gives printable ASCII bytes (0x20-0x7e) as the same units and
// takes such units to the same bytes, whatever came before them in a text.
bool ZES_ucnv_printable_ascii_as_is(UConverter* cnv);
int ZES_ucnv_toWChars(UConverter* cnv, WCHAR* out, int capacity, const char* src, int src_length,
                      int* out_length);

// Conversions through cnv, or the process default converter when cnv is null.
int ZES_toWChars(WCHAR* out, const char* src, ZES_CPGCNV* cnv, int capacity, int* out_length);
int ZES_fromWChars(char* out, const WCHAR* src, ZES_CPGCNV* cnv, int capacity, int* out_length);
// out must hold 2 x strlen(src) + 1 units.
int ZES_wastrcpy(WCHAR* out, const char* src, ZES_CPGCNV* cnv);
// out must hold 2 x length(src) + 1 bytes.
int ZES_awstrcpy(char* out, const WCHAR* src, ZES_CPGCNV* cnv);
// The first n bytes (units) of src, or up to its terminator when that comes
// first; out must hold 2 x that count units (bytes).
int ZES_wastrncpy(WCHAR* out, const char* src, int n, ZES_CPGCNV* cnv);
int ZES_awstrncpy(char* out, const WCHAR* src, int n, ZES_CPGCNV* cnv);

// Shared mode of the default converter: each conversion takes it out of its
// slot under a mutex. Init exits the process when the mutex cannot be made.
void ZES_InitCpgMutex();
void ZES_FreeCpgMutex();

// A wide string a against a char string b (invariant: b is plain ASCII).
int ZES_wa_strcmp(const WCHAR* a, const char* b, ZES_CPGCNV* cnv, int invariant);
int ZES_wa_strcasecmp(const WCHAR* a, const char* b, ZES_CPGCNV* cnv, int invariant);
int ZES_wa_strncmp(const WCHAR* a, const char* b, int n, ZES_CPGCNV* cnv, int invariant);
int ZES_wa_strncasecmp(const WCHAR* a, const char* b, int n, ZES_CPGCNV* cnv, int invariant);
WCHAR* ZES_wa_strstr(const WCHAR* a, const char* b, ZES_CPGCNV* cnv, int invariant);
// Appends b to a (a has room); 0, or -999 when memory runs out.
int ZES_wa_strcat(WCHAR* a, const char* b, ZES_CPGCNV* cnv, int invariant);

// String converter: a code-page converter and an SCSU converter with growable
// scratch buffers, for callers that convert many strings.
struct ZEW_STRCNV;
int ZEW_strcnv_create(ZEW_STRCNV** out);
void ZEW_strcnv_free(ZEW_STRCNV* cnv);
int ZEW_strcnv_reset(ZEW_STRCNV* cnv);
int ZEW_strcnv_get_errcode(ZEW_STRCNV* cnv);
void ZEW_strcnv_clear_errcode(ZEW_STRCNV* cnv);
// Sizes of the scratch buffers (bytes), for inspection.
void ZEW_strcnv_buffer_sizes(ZEW_STRCNV* cnv, size_t sizes[4]);
// With out null the result lives in the converter's buffer until the next
// call of the same kind. A caller's out holds 4 x length + 4 bytes (char
// results) or length + 1 units (wide results).
char* ZEW_awstrcpy(ZEW_STRCNV* cnv, char* out, int* out_length, const WCHAR* src, int* code);
char* ZEW_awstrncpy(ZEW_STRCNV* cnv, char* out, int* out_length, const WCHAR* src, int n,
                    int* code);
WCHAR* ZEW_wastrcpy(ZEW_STRCNV* cnv, WCHAR* out, int* out_length, const char* src, int* code);
WCHAR* ZEW_wastrncpy(ZEW_STRCNV* cnv, WCHAR* out, int* out_length, const char* src, int n,
                     int* code);
// SCSU compression of a wide text (a caller's out holds 2 x n + 2 bytes) and
// decompression of n bytes (a caller's out holds 2 x n + 2 units).
char* ZEW_wstrcompress(ZEW_STRCNV* cnv, char* out, int* out_length, const WCHAR* src, int* code);
char* ZEW_wstrncompress(ZEW_STRCNV* cnv, char* out, int* out_length, const WCHAR* src, int n,
                        int* code);
WCHAR* ZEW_wstrdecompress(ZEW_STRCNV* cnv, WCHAR* out, int* out_length, const char* src, int n,
                          int* code);
WCHAR* ZEW_wstrndecompress(ZEW_STRCNV* cnv, WCHAR* out, int* out_length, const char* src, int n,
                           int* code);

// Code page <-> UTF-8 through UTF-16 (cnv null: the default converter).
int ZEW_UTF8FromAstr(char* out, int* out_length, int capacity, const char* src, int src_length,
                     ZES_CPGCNV* cnv);
int ZEW_AstrFromUTF8(char* out, int* out_length, int capacity, const char* src, int src_length,
                     ZES_CPGCNV* cnv);

// ICU's default locale id as derived from the environment ("en_US" ...).
const char* ZES_icu_getDefaultLocaleID();
int ZES_set_codepage(int n);
int ZES_get_codepage();
