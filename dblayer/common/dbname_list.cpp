// Lists of table names (dbname_list.h).
#include "dbname_list.h"

#include <cstdlib>

#include "zelalloc.h"
#include "zeldb_access.h"
#include "zeldb_versioning.h"
#include "zelwstr.h"

int db_name_list_add_table_part(WCHAR*** names, LONG* count, const WCHAR* qualified) {
    // part moves past each dot, so the last one wins; a name without dots is copied whole.
    const WCHAR* part = qualified;
    for (const WCHAR* p = qualified; *p != 0; ++p)
        if (*p == u'.')
            part = p + 1;
    WCHAR* copy = ZES_wstrdup(part);
    if (copy == nullptr)
        return ZE_OUT_OF_SVMEM;
    // *names may start null with *count 0. A failed realloc leaves the old array valid, so just
    // the new copy is freed.
    auto* grown = static_cast<WCHAR**>(
        std::realloc(*names, sizeof(WCHAR*) * (static_cast<size_t>(*count) + 1)));
    if (grown == nullptr) {
        ZES_free(copy);
        return ZE_OUT_OF_SVMEM;
    }
    *names = grown;
    (*names)[(*count)++] = copy;
    return 0;
}

// The strings come from ZES_wstrdup and the array from realloc, so each is released by its own
// counterpart.
void DB_registration_free_dependent_tables(WCHAR** names, LONG count) {
    if (names == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        ZES_free(names[i]);
    std::free(names);
}

int db_name_list_from_table(const char* const* table, int n, int bytes, LONG* count,
                            WCHAR*** list) {
    if (count == nullptr || list == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *count = 0;
    *list = static_cast<WCHAR**>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(WCHAR*)));
    // One slot is allocated even when n is 0, so null here means no memory, and an empty list is
    // still a non-null array.
    if (*list == nullptr)
        return ZE_OUT_OF_SVMEM;
    for (int i = 0; i < n; ++i) {
        (*list)[i] = static_cast<WCHAR*>(std::calloc(1, static_cast<size_t>(bytes)));
        if ((*list)[i] == nullptr) {
            // Entries below i are the ones already made; *count is still 0 at this point.
            for (int k = 0; k < i; ++k)
                std::free((*list)[k]);
            std::free(*list);
            *list = nullptr;
            return ZE_OUT_OF_SVMEM;
        }
        // The call is not told the buffer's size, so bytes must cover the longest converted name.
        ZES_WCharsFromAChars((*list)[i], table[i], -1);
    }
    *count = n;
    return 0;
}

int DB_dbms_shape_attr_name(LONG* count, LONG* table_size, WCHAR (*names)[DB_SHAPE_ATTR_UNITS]) {
    // No attribute names hold for every table: each is resolved for its
    // table (DB_dbms_shape_attr_name_resolve).
    enum { kShapeAttrCount = 14 };
    if (count != nullptr)
        *count = 0;
    if (table_size != nullptr)
        *table_size = kShapeAttrCount;
    // names needs room for all 14 entries, although *count reports 0.
    if (names != nullptr)
        for (int i = 0; i < kShapeAttrCount; ++i)
            names[i][0] = names[i][1] = 0; // the entry's first word
    return 0;
}
