// Code pages, character classes, case rules and the client's national
// language text, for the per-connection server and the layer's name rules.
// Converters are ICU's (the base library's wrappers); texts are UTF-16.
#pragma once

#include "zeltypes.h"

struct UConverter;
struct ZE_RELEASEW;

// Room of each of the three outs of ZES_get_client_nls_info, and of the
// character-set text that ZES_map_dbms_charset_to_zel_charset rewrites.
enum { ZES_NLS_FIELD_LEN = 128, ZES_LOCALE_LEN = 64 };

// Opens the converter of a code page, or null with status -1 (status 0 on
// success); the failure is printed to standard error.
UConverter* ZES_svr_ucnvOpen(const char* code_page_name, int* status_out);
void ZES_svr_ucnvClose(UConverter* converter);
// UTF-16 to the code page (capacity in bytes) and back (capacity in UTF-16
// units); source length -1 means a terminated source. 0, -393 or -394; the
// length out is the needed length, plus 1 for a terminated source.
int ZES_svr_ucnvFromWChars(UConverter* converter, char* dst, int dst_capacity, const WCHAR* src,
                           int src_length, int* length_out);
int ZES_svr_ucnvToWChars(UConverter* converter, WCHAR* dst, int dst_capacity, const char* src,
                         int src_length, int* length_out);

// Character classes of a UTF-16 unit; the private use area U+E000..U+F8FF
// counts as letters.
int ZES_wisalpha(WCHAR c);
int ZES_wisalnum(WCHAR c);
int ZES_wisdigit(WCHAR c);

// In-place full case mapping of a terminated text with the locale (null:
// ICU's default); room for `capacity` units. 0, -393 (the result is longer
// than the capacity) or -394.
int ZES_wstrToUpper(WCHAR* text, int capacity, const char* locale, int* length_out);
int ZES_wstrToLower(WCHAR* text, int capacity, const char* locale, int* length_out);

// Splits the client's ";"-separated national-language text (cut in place)
// into the DBMS character set (mapped to the engine's converter name), the
// operating-system language and the ICU locale. The outs hold
// ZES_NLS_FIELD_LEN bytes each (longer fields are cut); has_locale_out is 1
// when the client named a locale.
void ZES_get_client_nls_info(char* nls_text, char* charset_out, char* language_out,
                             char* locale_out, int* has_locale_out);
// The ICU locale of a DBMS language name or locale (ignoring case); no match
// leaves the out (ZES_LOCALE_LEN bytes) unchanged. 1 when found, else 0.
int ZES_map_lang_to_iculocale(const char* language, char* locale_out);
// Replaces the character-set part (after the last ".") of a text of
// ZES_NLS_FIELD_LEN bytes by the engine's converter name, or by "none".
void ZES_map_dbms_charset_to_zel_charset(char* charset);

// The release record of the layer: 9.2, release 92011, the build texts.
int ZES_get_release(ZE_RELEASEW* release);
// Sets the instance status for the engine's client library, which loads the
// layer by name: the password is the administrator's in the engine's
// scrambled wire form. 1 for a null password or one that does not unscramble;
// otherwise the instance is opened as its administrator "zel" and the status
// written (2 for a status of 2, 1 for any other): that write's result, or the
// open's failure (printed to standard error with the DBMS error).
int ZES_set_status(const char* password, int status);
