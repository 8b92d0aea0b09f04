/*
 * Edits the caller's buffer in place, lengthening a literal or shortening a delimited name.
 */
#include "dbname_quotes.h"

#include <cstring>
#include <string>

#include "zelwstr.h"

WCHAR* db_sql_embed_quotes(WCHAR* text) {
    if (text == nullptr)
        return text;
    // Reads from a copy because writing runs ahead of reading: a'b becomes a''b, one unit longer.
    const std::u16string aside(text);
    WCHAR* at = text;
    for (WCHAR c : aside) {
        *at++ = c;
        if (c == u'\'')
            *at++ = c;
    }
    *at = 0;
    return text;
}

void db_strip_delimiters(WCHAR* text) {
    if (text == nullptr || text[0] != u'"')
        return;
    const size_t n = ZES_wstrlen(text);
    // For a lone quote the unsigned n - 2 below would wrap.
    if (n < 2) {
        text[0] = 0;
        return;
    }
    std::memmove(text, text + 1, (n - 2) * sizeof(WCHAR));
    text[n - 2] = 0;
}
