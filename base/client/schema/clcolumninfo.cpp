// Column descriptions: what the column registry holds about one column of
// a registered table, as a record in client memory; and their narrow text
// accessors in the process's default code page.
#include <cstring>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelschemaapi.h"
#include "zelschemanew.h"

namespace {

const char kColTag[4] = {'C', 'o', 'L', 0};
const char kColFreed[4] = {'l', 'O', 'c', 0};

enum {
    COL_ROWID = ZE_COLUMNINFO_ROWID,
    COL_ROWID_BY_ENGINE = ZE_COLUMNINFO_ROWID_BY_ENGINE,
    COL_NULLS = ZE_COLUMNINFO_NULLS,
    COL_VLB_MASK = ZE_COLUMNINFO_VLB_MASK,
    COL_VLB_SHIFT = ZE_COLUMNINFO_VLB_SHIFT,
    COL_NOT_INIT = -347,
    COL_DESCRIPTION_LEN = 63,
};

size_t ciLen(const WCHAR* s, size_t units) {
    size_t n = 0;
    while (n < units && s[n] != 0)
        ++n;
    return n;
}

// A field copied with its terminator (the field always holds one).
void ciCopyOut(WCHAR* out, const WCHAR* field, size_t units) {
    size_t n = ciLen(field, units - 1);
    std::memcpy(out, field, n * sizeof(WCHAR));
    out[n] = 0;
}

// The opening checks of an accessor: a connection open in the process,
// then a valid record.
int ciBegin(const ZE_COLUMNINFO* c) {
    int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_column_info_ok(c);
}

// A getter of one value: the checks, a null output -65, the copy.
template <typename T, typename F> int ciGet(const ZE_COLUMNINFO* c, T* out, F read) {
    int rc = ciBegin(c);
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    *out = read(*c);
    return 0;
}

// A setter of a value that must not be negative.
int ciSetCount(ZE_COLUMNINFO* c, LONG value, LONG ZE_COLUMNINFO::*field) {
    int rc = ciBegin(c);
    if (rc != 0)
        return rc;
    if (value < 0)
        return ZE_INVALID_PARAM_VALUE;
    c->*field = value;
    return 0;
}

} // namespace

int ZES_column_info_ok(const ZE_COLUMNINFO* c) {
    return c != nullptr && std::memcmp(c->tag, kColTag, 4) == 0 ? 0 : COL_NOT_INIT;
}

int ZES_initialize_columninfo(ZE_COLUMNINFO* c) {
    std::memcpy(c->tag, kColTag, 4);
    return 0;
}

int ZE_columninfo_create_API(ZE_COLUMNINFO** column) {
    int rc = zschema::createRecord(column, ZES_initialize_columninfo, ZE_INVALID_POINTER);
    // A record that cannot be allocated is the server-memory code here.
    return rc == ZE_OUT_OF_CLMEM ? ZE_OUT_OF_SVMEM : rc;
}

int ZE_columninfo_duplicate_API(const ZE_COLUMNINFO* src, ZE_COLUMNINFO* tgt) {
    int rc = ciBegin(src);
    if (rc == 0)
        rc = ZES_column_info_ok(tgt);
    if (rc == 0)
        std::memcpy(tgt, src, sizeof *tgt);
    return rc;
}

void ZE_columninfo_free_API(ZE_COLUMNINFO* column) {
    if (column == nullptr)
        return;
    std::memcpy(column->tag, kColFreed, 4);
    ZES_free(column);
}

int ZE_columninfo_allows_nulls_API(const ZE_COLUMNINFO* column) {
    if (ZES_column_info_ok(column) != 0)
        return 0;
    return column->flags & COL_NULLS;
}

int ZE_columninfo_set_allows_nulls_API(ZE_COLUMNINFO* column, BOOL allows_nulls) {
    int rc = ciBegin(column);
    if (rc != 0)
        return rc;
    if (allows_nulls)
        column->flags |= COL_NULLS;
    else
        column->flags &= ~COL_NULLS;
    return 0;
}

int ZE_columninfo_get_decimal_digits_API(const ZE_COLUMNINFO* column, LONG* decimal_digits) {
    return ciGet(column, decimal_digits, [](const ZE_COLUMNINFO& c) { return c.decimal_digits; });
}

int ZE_columninfo_set_decimal_digits_API(ZE_COLUMNINFO* column, LONG decimal_digits) {
    return ciSetCount(column, decimal_digits, &ZE_COLUMNINFO::decimal_digits);
}

int ZE_columninfo_get_size_API(const ZE_COLUMNINFO* column, LONG* size) {
    return ciGet(column, size, [](const ZE_COLUMNINFO& c) { return c.size; });
}

int ZE_columninfo_set_size_API(ZE_COLUMNINFO* column, LONG size) {
    return ciSetCount(column, size, &ZE_COLUMNINFO::size);
}

int ZE_columninfo_get_type_API(const ZE_COLUMNINFO* column, LONG* type) {
    return ciGet(column, type, [](const ZE_COLUMNINFO& c) { return c.column_type; });
}

int ZE_columninfo_set_type_API(ZE_COLUMNINFO* column, LONG type) {
    int rc = ciBegin(column);
    if (rc != 0)
        return rc;
    if (type < 1 || type > 31 || (type >= 16 && type <= 19))
        return ZE_INVALID_PARAM_VALUE;
    column->column_type = type;
    return 0;
}

int ZE_columninfo_get_object_id_API(const ZE_COLUMNINFO* column, LONG* object_id) {
    return ciGet(column, object_id, [](const ZE_COLUMNINFO& c) { return c.object_id; });
}

int ZE_columninfo_get_rowid_type_API(const ZE_COLUMNINFO* column, LONG* rowid_type) {
    return ciGet(column, rowid_type, [](const ZE_COLUMNINFO& c) -> LONG {
        if (!(c.flags & COL_ROWID))
            return ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        return (c.flags & COL_ROWID_BY_ENGINE) ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                                               : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
    });
}

namespace {

int ciGetText(const ZE_COLUMNINFO* column, WCHAR* out, const WCHAR* (*field)(const ZE_COLUMNINFO&),
              size_t units) {
    int rc = ciBegin(column);
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    ciCopyOut(out, field(*column), units);
    return 0;
}

} // namespace

int ZE_columninfo_get_nameW_API(const ZE_COLUMNINFO* column, WCHAR* name) {
    return ciGetText(
        column, name, [](const ZE_COLUMNINFO& c) -> const WCHAR* { return c.column; },
        sizeof column->column / sizeof(WCHAR));
}

int ZE_columninfo_get_descriptionW_API(const ZE_COLUMNINFO* column, WCHAR* description) {
    return ciGetText(
        column, description, [](const ZE_COLUMNINFO& c) -> const WCHAR* { return c.description; },
        sizeof column->description / sizeof(WCHAR));
}

int ZE_columninfo_set_descriptionW_API(ZE_COLUMNINFO* column, const WCHAR* description) {
    int rc = ciBegin(column);
    if (rc != 0)
        return rc;
    if (description == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = ciLen(description, COL_DESCRIPTION_LEN + 1);
    if (n > COL_DESCRIPTION_LEN)
        return ZE_INVALID_PARAM_VALUE;
    std::memset(column->description, 0, sizeof column->description);
    std::memcpy(column->description, description, n * sizeof(WCHAR));
    return 0;
}

int ZE_columninfo_get_table_nameW_API(const ZE_COLUMNINFO* column, WCHAR* table_name) {
    int rc = ciBegin(column);
    if (rc != 0)
        return rc;
    if (table_name == nullptr)
        return ZE_INVALID_POINTER;
    const size_t db = ciLen(column->database, 31), own = ciLen(column->owner, 31),
                 tab = ciLen(column->table, 159);
    WCHAR* p = table_name;
    auto put = [&p](const WCHAR* s, size_t n) {
        std::memcpy(p, s, n * sizeof(WCHAR));
        p += n;
    };
    if (db > 0) {
        // A database written with a leading blank names a server: srv:owner.table.
        bool server = column->database[0] == u' ';
        put(column->database + (server ? 1 : 0), db - (server ? 1 : 0));
        *p++ = server ? u':' : u'.';
        put(column->owner, own);
        *p++ = u'.';
    } else if (own > 0 && column->owner[0] != u' ') {
        put(column->owner, own);
        *p++ = u'.';
    }
    put(column->table, tab);
    *p = 0;
    return 0;
}

int ZE_columninfo_get_vlbflag_API(const ZE_COLUMNINFO* column, ULONG* vlbflag) {
    return ciGet(column, vlbflag, [](const ZE_COLUMNINFO& c) {
        return static_cast<ULONG>((c.flags & COL_VLB_MASK) >> COL_VLB_SHIFT);
    });
}

int ZE_columninfo_has_vlbflag_API(const ZE_COLUMNINFO* column) {
    if (ciBegin(column) != 0)
        return 0;
    return (column->flags & COL_VLB_MASK) != 0 ? 1 : 0;
}

int ZE_columninfo_set_vlbflag_API(ZE_COLUMNINFO* column, ULONG vlbflag) {
    int rc = ciBegin(column);
    if (rc != 0)
        return rc;
    if (vlbflag > 1)
        return ZE_INVALID_PARAM_VALUE;
    column->flags = static_cast<LONG>((static_cast<ULONG>(column->flags) & ~ULONG{COL_VLB_MASK}) |
                                      (vlbflag << COL_VLB_SHIFT));
    return 0;
}

// ---- Narrow forms in the default code page.

namespace {

int ciNarrowResult(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// A wide getter into a narrow buffer of capacity bytes.
int ciNarrowGet(const ZE_COLUMNINFO* column, CHAR* out, int capacity,
                int (*wide)(const ZE_COLUMNINFO*, WCHAR*)) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[226] = {0};
    int rc = wide(column, text);
    if (rc != 0)
        return rc;
    return ciNarrowResult(ZES_fromWChars(out, text, nullptr, capacity, nullptr));
}

} // namespace

int ZE_columninfo_get_name_API(const ZE_COLUMNINFO* column, CHAR* name) {
    return ciNarrowGet(column, name, ZE_MAX_COLUMN_LEN, ZE_columninfo_get_nameW);
}

int ZE_columninfo_get_description_API(const ZE_COLUMNINFO* column, CHAR* description) {
    return ciNarrowGet(column, description, COL_DESCRIPTION_LEN + 2,
                       ZE_columninfo_get_descriptionW);
}

int ZE_columninfo_get_table_name_API(const ZE_COLUMNINFO* column, CHAR* table_name) {
    return ciNarrowGet(column, table_name, 226, ZE_columninfo_get_table_nameW);
}

int ZE_columninfo_set_description_API(ZE_COLUMNINFO* column, const CHAR* description) {
    if (description == nullptr)
        return ZE_INVALID_POINTER;
    if (std::strlen(description) > COL_DESCRIPTION_LEN)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR text[COL_DESCRIPTION_LEN + 2] = {0};
    int rc = ZES_toWChars(text, description, nullptr, COL_DESCRIPTION_LEN + 2, nullptr);
    if (rc != 0)
        return ciNarrowResult(rc);
    return ZE_columninfo_set_descriptionW(column, text);
}
