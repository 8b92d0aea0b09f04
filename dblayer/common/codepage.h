// Code pages, character classes, case rules and the client's national
// language text, for the per-connection server and the layers' name rules.
// Converters are ICU's (the base library's wrappers); texts are UTF-16.
#pragma once

#include "zeldb_access.h"
#include "zeldb_codes.h"

#include "zeltypes.h"

struct UConverter;

// Character classes of a UTF-16 unit; the private use area U+E000..U+F8FF
// counts as letters.
int ZES_wisalpha(WCHAR c);
int ZES_wisalnum(WCHAR c);
int ZES_wisdigit(WCHAR c);

// The ICU locale of a DBMS language name or locale (ignoring case); no match
// leaves the out (ZES_LOCALE_LEN bytes) unchanged. 1 when found, else 0.
int ZES_map_lang_to_iculocale(const char* language, char* locale_out);
// Replaces the character-set part (after the last ".") of a text of
// ZES_NLS_FIELD_LEN bytes by the engine's converter name, or by "none".
void ZES_map_dbms_charset_to_zel_charset(char* charset);
