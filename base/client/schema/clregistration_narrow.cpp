// The narrow registration calls: each converts its texts through the
// connection's code page, calls the traced UTF-16 call and converts what it
// hands back.
#include <cstring>
#include <string>
#include <vector>

#include "clnarrow_record.h"
#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelregistrationapi.h"

namespace {

enum { kRnTableUnits = 226, kRnNamedTableUnits = 160, kRnVersionUnits = 64 };

// "Version not found": a version name longer than any version has.
constexpr int kRnVersionNotFound = -126;

int rnCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// A narrow text of at most max bytes (none: empty_code, longer: long_code),
// widened into units; the connection checked first.
int rnWiden(ZE_CONNECTION c, const CHAR* text, size_t max, int empty_code, int null_code,
            int long_code, int units, std::vector<WCHAR>* out) {
    int rc = ZES_connection_okA(c);
    if (rc != 0)
        return rc;
    if (text == nullptr)
        return null_code;
    const size_t n = std::strlen(text);
    if (n == 0 && empty_code != 0)
        return empty_code;
    if (n > max)
        return long_code;
    return clnarrow::widen(c, text, units, out);
}

// The table of the delete and info calls: 1 to 159 bytes, else -37.
int rnTable(ZE_CONNECTION c, const CHAR* table, std::vector<WCHAR>* out) {
    return rnWiden(c, table, kRnNamedTableUnits - 1, ZE_TABLE_NOEXIST, ZE_INVALID_POINTER,
                   ZE_TABLE_NOEXIST, kRnNamedTableUnits, out);
}

} // namespace

int ZE_registration_get_info_API(ZE_CONNECTION c, const CHAR* table, ZE_REGINFO* reginfo) {
    std::vector<WCHAR> t;
    int rc = rnTable(c, table, &t);
    return rc != 0 ? rc : ZE_registration_get_infoW(c, t.data(), reginfo);
}

int ZE_registration_delete_API(ZE_CONNECTION c, const CHAR* table_name) {
    std::vector<WCHAR> t;
    int rc = rnTable(c, table_name, &t);
    return rc != 0 ? rc : ZE_registration_deleteW(c, t.data());
}

int ZE_registration_make_single_version_API(ZE_CONNECTION c, const CHAR* version_name,
                                            const CHAR* table_name) {
    // A version of at most 64 bytes (-171 none, -126 longer), a table of at
    // most 160 (-37 none or longer).
    std::vector<WCHAR> v, t;
    int rc = rnWiden(c, version_name, kRnVersionUnits, 0, ZE_INVALID_VERSION_NAME,
                     kRnVersionNotFound, kRnVersionUnits, &v);
    if (rc == 0)
        rc = rnWiden(c, table_name, kRnNamedTableUnits, 0, ZE_TABLE_NOEXIST, ZE_TABLE_NOEXIST,
                     kRnNamedTableUnits, &t);
    return rc != 0 ? rc : ZE_registration_make_single_versionW(c, v.data(), t.data());
}

int ZE_registration_get_dependent_tables_API(ZE_CONNECTION c, const CHAR* table, CHAR*** table_list,
                                             LONG* table_count) {
    if (table_list == nullptr || table_count == nullptr)
        return ZE_INVALID_POINTER;
    *table_list = nullptr;
    *table_count = 0;
    std::vector<WCHAR> t;
    int rc = clnarrow::widen(c, table, kRnTableUnits, &t);
    WCHAR** wide = nullptr;
    LONG n = 0;
    if (rc == 0)
        rc = ZE_registration_get_dependent_tablesW(c, t.data(), &wide, &n);
    if (rc != 0 || n <= 0)
        return rc;
    // A new array of narrow names; the wide list is released.
    const LONG total = n;
    auto** names = static_cast<CHAR**>(ZES_calloc(static_cast<size_t>(total) + 1, sizeof(CHAR*)));
    if (names == nullptr)
        rc = ZE_OUT_OF_CLMEM;
    for (LONG i = 0; rc == 0 && i < total; ++i) {
        const size_t room = std::char_traits<char16_t>::length(wide[i]) * 4 + 1;
        names[i] = static_cast<CHAR*>(ZES_malloc(room));
        rc = names[i] == nullptr ? static_cast<int>(ZE_OUT_OF_CLMEM)
                                 : rnCode(ZES_fromWChars(names[i], wide[i], &c->converter,
                                                         static_cast<int>(room), nullptr));
    }
    ZE_registration_free_dependent_tablesW(wide, &n);
    if (rc != 0) {
        LONG made = total;
        ZE_registration_free_dependent_tables(names, &made);
        return rc;
    }
    *table_list = names;
    *table_count = total;
    return 0;
}

void ZE_registration_free_dependent_tables_API(CHAR** table_list, LONG* table_count) {
    if (table_count == nullptr)
        return;
    if (*table_count > 0 && table_list != nullptr) {
        for (LONG i = 0; i < *table_count; ++i)
            ZES_free(table_list[i]);
        ZES_free(table_list);
    }
    *table_count = 0;
}
