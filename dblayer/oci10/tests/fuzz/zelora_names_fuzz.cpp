// libFuzzer harness for the layer's readers of client text: the client's
// national-language text, the character-set and language maps, and the
// parsers of owner.table, owner.table.column, aggregate and owner.version
// names with the quoting helpers. The first byte picks the reader; the rest
// is the text (8-bit for the national-language text, UTF-16 for names).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codepage.h"
#include "dbconn.h"
#include "dbname.h"

namespace {

void fuzzNls(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // up to the first NUL, as the wire's text
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    char charset[ZES_NLS_FIELD_LEN] = "", language[ZES_NLS_FIELD_LEN] = "",
         locale[ZES_NLS_FIELD_LEN] = "";
    int has_locale = 0;
    ZES_get_client_nls_info(buf.data(), charset, language, locale, &has_locale);
    char set[ZES_NLS_FIELD_LEN] = "";
    std::strncpy(set, text.c_str(), sizeof set - 1);
    ZES_map_dbms_charset_to_zel_charset(set);
    char mapped[ZES_LOCALE_LEN] = "";
    ZES_map_lang_to_iculocale(set, mapped);
}

void fuzzNames(const uint8_t* data, size_t size) {
    std::u16string name;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        name += c;
    }
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    std::memcpy(conn->session_user, u"GIS", sizeof u"GIS");
    conn->server_link.client_locale = "tr";
    WCHAR database[DB_OWNER_UNITS], owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS],
        column[DB_OWNER_UNITS], function[DB_OWNER_UNITS], version[DB_VERSION_UNITS];
    DB_table_parse_name(conn.get(), name.c_str(), database, owner, table);
    DB_column_parse_name(conn.get(), name.c_str(), database, owner, table, column);
    DB_version_parse_name(conn.get(), name.c_str(), owner, version);
    db_parse_column_with_aggregate(conn.get(), name.c_str(), u"\"Own\"", nullptr, owner, table,
                                   column, function);
    db_equal_table_names(conn.get(), name.c_str(), u"GIS", u"ROADS");
    db_equal_column_names(conn.get(), name.c_str(), u"GIS", nullptr, u"GIS", u"ROADS", u"NAME");
    db_username_needs_quotes(name.c_str());
    std::u16string quoted = name + std::u16string(name.size() + 1, u'\0');
    db_sql_embed_quotes(&quoted[0]);
    std::u16string stripped = name;
    db_strip_delimiters(&stripped[0]);
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_adds_index_name(name.c_str(), out);
    db_make_adds_table_name(7, name.c_str(), out);
    DB_table_make_name(conn.get(), name.c_str(), name.c_str(), out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 1)
        fuzzNames(data + 1, size - 1);
    else
        fuzzNls(data + 1, size - 1);
    return 0;
}
