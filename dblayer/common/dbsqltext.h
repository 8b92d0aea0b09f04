// Texts that both database layers make the same way: statement texts
// formatted with the engine's conversions, string literals, and UTF-16 texts
// copied into the fixed fields of the records.
#pragma once

#include <cstddef>
#include <string>

#include "zeltypes.h"

// Copies in (null: the empty text) into out of room units, cut to room - 1
// units and terminated; nothing when out is null or room is 0.
void db_copy_text(WCHAR* out, size_t room, const WCHAR* in);
void db_copy_text(WCHAR* out, size_t room, const std::u16string& in);
// The same for 8-bit text (null: empty), each byte one unit.
void db_copy_ascii(WCHAR* out, size_t room, const char* in);

namespace dbsql {

// printf-style text with "%U" for UTF-16 and "%s" for 8-bit arguments
// (ZES_wsprintf's conversions), of any length up to 4 M units (a longer one,
// or a format the conversions refuse, gives the empty text).
std::u16string sqlf(const char* format, ...);

// The text with each apostrophe doubled, for a string literal (null: empty).
std::u16string literal(const WCHAR* text);

} // namespace dbsql
