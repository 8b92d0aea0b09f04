// Quoting of names and literals that both database layers write the same way.
#pragma once

#include "zeltypes.h"

// Doubles every apostrophe in place (the buffer has room); returns text.
WCHAR* db_sql_embed_quotes(WCHAR* text);
// Removes the double quotes around a delimited identifier in place (the
// first and last unit of a name that begins with a double quote).
void db_strip_delimiters(WCHAR* text);
