// The narrow table calls: each checks its texts in bytes, converts them
// through the connection's code page, calls the public UTF-16 call and
// converts what it hands back.
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cltable.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// The conversion and copy helpers report a failed allocation with their internal code. It is
// turned here into the public out-of-memory code, and any other result passes unchanged, so
// callers of the narrow calls see one code for lack of memory.
int tnCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// A converted text of capacity units (the terminator included); a null
// text stays null.
struct Wide {
    std::vector<WCHAR> units;
    // Kept apart from units because tnWiden sizes the vector for a null text as well. Without the
    // flag, get() would hand on an empty text where the caller gave none.
    bool null = false;
    // The pointer belongs to the vector and lasts only as long as this Wide. The calls below
    // therefore keep their Wide objects alive until the UTF-16 call has returned.
    const WCHAR* get() const { return null ? nullptr : units.data(); }
    WCHAR* data() { return units.data(); }
};

// Sizes the buffer first and converts second. A null text counts as success and leaves out marked
// null, so optional arguments need no special case at the caller; a call that requires a text has
// to refuse null before it gets here.
int tnWiden(ZE_CONNECTION r, const CHAR* text, int capacity, Wide* out) {
    // One unit more than the converter is told about, all zero, so the buffer ends in a zero even
    // if the conversion fills its whole capacity. For a table of capacity 226 this makes 227
    // units.
    out->units.assign(static_cast<size_t>(capacity) + 1, 0);
    out->null = text == nullptr;
    if (text == nullptr)
        return 0;
    return tnCode(ZES_toWChars(out->data(), text, &r->converter, capacity, nullptr));
}

// out must have room for capacity bytes, since that is the limit given to the converter. The same
// memory-code mapping applies as in tnWiden.
int tnNarrow(ZE_CONNECTION r, const WCHAR* text, CHAR* out, int capacity) {
    return tnCode(ZES_fromWChars(out, text, &r->converter, capacity, nullptr));
}

size_t tnLen(const CHAR* s) {
    return std::strlen(s);
}

// Both ends are included, and the length is counted in bytes of the connection's code page, not in
// characters. With low 1 an empty text fails. s must not be null, so the pointer checks come first
// in every caller.
bool tnBetween(const CHAR* s, size_t low, size_t high) {
    size_t n = tnLen(s);
    return n >= low && n <= high;
}

// The handle check without taking the connection, then the caller's checks
// in order.
template <class Check> int tnBegin(ZE_CONNECTION r, Check check) {
    // A bad handle wins over any bad argument: check() runs only when the handle is accepted. The
    // conversions that follow read r->converter, so they too depend on this result being 0.
    int rc = ZES_connection_okA(r);
    return rc != 0 ? rc : check();
}

// Converts each (text, capacity) into its Wide in order: 0 or the first
// conversion's code.
int tnWidenAll(ZE_CONNECTION r, std::initializer_list<std::pair<const CHAR*, int>> texts,
               std::initializer_list<Wide*> outs) {
    auto out = outs.begin();
    for (const auto& t : texts) {
        // The iterator moves on with each text, so the Wide objects after a failing text are left
        // unfilled. Callers test the code before they use any of them.
        int rc = tnWiden(r, t.first, t.second, *out++);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Capacities in units, terminator included, as handed to tnWiden. TN_TABLE, for instance, is 225
// characters of a qualified table name plus the terminator, which gives 226.
enum { TN_TABLE = 226, TN_NAME = 32, TN_CREATE_TABLE = 160, TN_PARSE = 259 };

} // namespace

int ZE_table_create_API(ZE_CONNECTION r, const CHAR* table, SHORT num_columns,
                        const ZE_COLUMN_DEF* column_defs, const CHAR* config_keyword) {
    // Null pointers are reported before bad values, so a null table together with 0 columns gives
    // ZE_INVALID_POINTER. The lambda's returns are cast to int because all returns of a lambda
    // without a declared type must agree.
    int rc = tnBegin(r, [&] {
        if (table == nullptr || column_defs == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // The keyword is optional, but if given must be under 32 bytes, so that 31 bytes and the
        // terminator fit TN_NAME. The column count runs from 1 to 256: 256 passes, 257 gives
        // ZE_INVALID_PARAM_VALUE.
        if ((config_keyword != nullptr && tnLen(config_keyword) >= 32) || num_columns < 1 ||
            num_columns > 256 || !tnBetween(table, 1, ZE_TABLE_CREATE_LEN))
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        return 0;
    });
    if (rc != 0)
        return rc;
    Wide keyword, name;
    // A missing keyword is sent on as an empty text, not as null. The keyword is converted before
    // the table, so its conversion code is the one reported if both fail.
    rc = tnWidenAll(
        r, {{config_keyword != nullptr ? config_keyword : "", TN_NAME}, {table, TN_CREATE_TABLE}},
        {&keyword, &name});
    if (rc != 0)
        return rc;
    ZE_COLUMN_DEFW* defs = nullptr;
    // Runs last among the preparations, so the earlier failures can return without anything to
    // release. From here on defs is owned by this function.
    rc = tnCode(ZES_alloc_copy_column_defs_w(&r->converter, num_columns, column_defs, &defs));
    if (rc != 0)
        return rc;
    rc = ZE_table_createW(r, name.get(), num_columns, defs, keyword.get());
    // The definitions are released whatever the UTF-16 call returned, and only after it, because
    // the call reads them.
    ZES_free(defs);
    return rc;
}

namespace {

// The calls whose one text is a table name: the handle, the pointers
// (given: every one the call needs is there), the table's length of 1 to
// high bytes (else code), its conversion, then the UTF-16 call.
template <class Call>
int tnOnTable(ZE_CONNECTION r, bool given, const CHAR* table, size_t high, int code, Call call) {
    // given is tested before the length because tnBetween reads the table. Callers therefore have
    // to include table != nullptr in given.
    int rc = tnBegin(r, [&] {
        if (!given)
            return static_cast<int>(ZE_INVALID_POINTER);
        return tnBetween(table, 1, high) ? 0 : code;
    });
    Wide t;
    if (rc == 0)
        rc = tnWiden(r, table, TN_TABLE, &t);
    // t is a local of this function, so the pointer passed to call is valid only until call
    // returns and must not be kept.
    return rc != 0 ? rc : call(t.get());
}

} // namespace

int ZE_table_delete_API(ZE_CONNECTION r, const CHAR* table) {
    return tnOnTable(r, table != nullptr, table, ZE_TABLE_CREATE_LEN, ZE_INVALID_PARAM_VALUE,
                     [&](const WCHAR* t) { return ZE_table_deleteW(r, t); });
}

int ZE_table_truncate_API(ZE_CONNECTION r, const CHAR* table) {
    return tnOnTable(r, table != nullptr, table, ZE_TABLE_CREATE_LEN, ZE_INVALID_PARAM_VALUE,
                     [&](const WCHAR* t) { return ZE_table_truncateW(r, t); });
}

// Takes the UTF-16 descriptions, copies them into a narrow block for the caller and frees the
// originals. The caller releases the block with ZE_table_free_descriptions_API.
int ZE_table_describe_API(ZE_CONNECTION r, const CHAR* table, SHORT* num_columns,
                          ZE_COLUMN_DEF** column_defs) {
    int rc = tnBegin(r, [&] {
        if (table == nullptr || num_columns == nullptr || column_defs == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // Only an empty table is refused here, with no upper limit tested in bytes; a longer text
        // goes on to the conversion, which has room for TN_TABLE units.
        return table[0] == 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
    });
    if (rc != 0)
        return rc;
    *num_columns = 0;
    *column_defs = nullptr;
    Wide t;
    rc = tnWiden(r, table, TN_TABLE, &t);
    if (rc != 0)
        return rc;
    SHORT count = 0;
    ZE_COLUMN_DEFW* wide = nullptr;
    rc = ZE_table_describeW(r, t.get(), &count, &wide);
    if (rc != 0)
        return rc;
    // With no columns nothing is copied: the call succeeds with the count 0 and the null list set
    // above.
    if (count > 0)
        rc = tnCode(ZES_alloc_copy_column_defs_a(&r->converter, count, wide, column_defs));
    // The UTF-16 list is freed before the copy's result is looked at, so a failed copy does not
    // leak it. The count is set only on success, so a failure is not seen with a nonzero count.
    ZE_table_free_descriptionsW(wide);
    if (rc == 0)
        *num_columns = count;
    return rc;
}

void ZE_table_free_descriptions_API(ZE_COLUMN_DEF* column_defs) {
    ZES_free(column_defs);
}

// Builds an array of separately allocated narrow names from the UTF-16 list. The two outputs are
// cleared once the checks have passed and filled only when every name has been converted, so the
// caller does not receive a partial list.
int ZE_table_list_API(ZE_CONNECTION r, LONG permissions, LONG* num_tables, CHAR*** tables) {
    int rc = tnBegin(r, [&] {
        if (num_tables == nullptr || tables == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // 30 is 2 + 4 + 8 + 16, and at least one of these bits must be set. A mask of 1 or 32
        // gives 0 here and is refused, while 33 + 2 = 35 passes; other bits are handed on
        // unchanged.
        return (permissions & 30) == 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
    });
    if (rc != 0)
        return rc;
    *num_tables = 0;
    *tables = nullptr;
    LONG count = 0;
    WCHAR** wide = nullptr;
    rc = ZE_table_listW(r, permissions, &count, &wide);
    if (rc != 0 || count == 0)
        return rc;
    // The array has to start zeroed: after a failure the cleanup below visits all count slots,
    // including those the loop did not reach.
    auto** names = static_cast<CHAR**>(ZES_calloc(static_cast<size_t>(count), sizeof(CHAR*)));
    if (names == nullptr)
        rc = ZE_OUT_OF_CLMEM;
    // Three bytes per unit hold any text of the code page.
    for (LONG i = 0; rc == 0 && i < count; ++i) {
        // A name of 10 units gets 3 * 10 + 1 = 31 bytes, the last one for the terminator. The same
        // number is given to tnNarrow as its limit, so allocation and conversion cannot disagree.
        int room = static_cast<int>(3 * ZES_wstrlen(wide[i]) + 1);
        names[i] = static_cast<CHAR*>(ZES_malloc(static_cast<size_t>(room)));
        // The allocation is tested before the conversion writes into it. Either failure sets rc,
        // which ends the loop through its condition.
        rc = names[i] == nullptr ? ZE_OUT_OF_CLMEM : tnNarrow(r, wide[i], names[i], room);
    }
    // Freed on success and failure alike, once no name is needed any more.
    ZE_table_free_listW(count, wide);
    if (rc != 0) {
        // Undoes the names made so far and then the array itself. names is null when the array
        // could not be allocated, and the loop condition keeps that case from being indexed.
        for (LONG i = 0; names != nullptr && i < count; ++i)
            ZES_free(names[i]);
        ZES_free(names);
        return rc;
    }
    *num_tables = count;
    *tables = names;
    return 0;
}

int ZE_table_get_permissions_API(ZE_CONNECTION r, const CHAR* table, LONG* permissions) {
    return tnOnTable(r, permissions != nullptr && table != nullptr, table, ZE_TABLE_PERMISSIONS_LEN,
                     ZE_INVALID_PARAM_VALUE,
                     [&](const WCHAR* t) { return ZE_table_get_permissionsW(r, t, permissions); });
}

int ZE_table_get_user_permissions_API(ZE_CONNECTION r, const CHAR* user, const CHAR* table,
                                      LONG* permissions) {
    int rc = tnBegin(r, [&] {
        if (permissions == nullptr || table == nullptr || user == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // The user only has to be non-empty; its length is not limited here but by the TN_NAME
        // capacity of the conversion. The table is held to 1 to ZE_TABLE_PERMISSIONS_LEN bytes.
        return tnBetween(table, 1, ZE_TABLE_PERMISSIONS_LEN) && user[0] != 0
                   ? 0
                   : static_cast<int>(ZE_INVALID_PARAM_VALUE);
    });
    Wide u, t;
    if (rc == 0)
        rc = tnWidenAll(r, {{user, TN_NAME}, {table, TN_TABLE}}, {&u, &t});
    return rc != 0 ? rc : ZE_table_get_user_permissionsW(r, u.get(), t.get(), permissions);
}

int ZE_table_rename_API(ZE_CONNECTION r, const CHAR* old_name, const CHAR* new_name) {
    int rc = tnBegin(r, [&] {
        if (old_name == nullptr || new_name == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // Either name being empty or too long gives ZE_TABLE_NOEXIST, not ZE_INVALID_PARAM_VALUE
        // as in delete and truncate. The new name is judged like the old one.
        return tnBetween(old_name, 1, ZE_TABLE_QUALIFIED_LEN) &&
                       tnBetween(new_name, 1, ZE_TABLE_QUALIFIED_LEN)
                   ? 0
                   : static_cast<int>(ZE_TABLE_NOEXIST);
    });
    Wide o, n;
    if (rc == 0)
        rc = tnWidenAll(r, {{old_name, TN_TABLE}, {new_name, TN_TABLE}}, {&o, &n});
    return rc != 0 ? rc : ZE_table_renameW(r, o.get(), n.get());
}

namespace {

// The checks of grant and revoke, and their converted table and user.
int tnAccess(ZE_CONNECTION r, const CHAR* table, const CHAR* user, Wide* t, Wide* u) {
    int rc = tnBegin(r, [&] {
        if (table == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        if (!tnBetween(table, 1, ZE_TABLE_QUALIFIED_LEN))
            return static_cast<int>(ZE_TABLE_NOEXIST);
        if (user == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        return tnBetween(user, 1, ZE_NAME_LEN - 1) ? 0 : static_cast<int>(ZE_LOGIN_NOT_ALLOWED);
    });
    return rc != 0 ? rc : tnWidenAll(r, {{table, TN_TABLE}, {user, TN_NAME}}, {t, u});
}

// A narrow column name field (32 bytes, maybe without a terminator) as a
// text.
std::string tnField(const CHAR* field) {
    size_t n = 0;
    // The bound is tested before the byte is read, so a field filled to its last byte is not read
    // past its end. The returned string adds the terminator that such a field lacks, which the
    // converter needs.
    while (n < ZE_MAX_COLUMN_LEN && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

} // namespace

int ZE_table_grant_access_API(ZE_CONNECTION r, const CHAR* table, LONG privilege, BOOL grant,
                              const CHAR* user) {
    Wide t, u;
    int rc = tnAccess(r, table, user, &t, &u);
    return rc != 0 ? rc : ZE_table_grant_accessW(r, t.get(), privilege, grant, u.get());
}

int ZE_table_revoke_access_API(ZE_CONNECTION r, const CHAR* table, LONG privilege,
                               const CHAR* user) {
    Wide t, u;
    int rc = tnAccess(r, table, user, &t, &u);
    return rc != 0 ? rc : ZE_table_revoke_accessW(r, t.get(), privilege, u.get());
}

int ZE_table_add_column_API(ZE_CONNECTION r, const CHAR* table, const ZE_COLUMN_DEF* column_def) {
    // Declared outside the check because the lambda fills it and its c_str() is converted
    // afterwards.
    std::string column;
    int rc = tnBegin(r, [&] {
        if (table == nullptr || column_def == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        if (!tnBetween(table, 1, ZE_TABLE_QUALIFIED_LEN))
            return static_cast<int>(ZE_TABLE_NOEXIST);
        column = tnField(column_def->column_name);
        // An empty name is the only fault of the column itself that is looked for here; type, size
        // and the other values are copied on as they are.
        return column.empty() ? static_cast<int>(ZE_INVALID_COLUMN_DEF) : 0;
    });
    Wide t, c;
    if (rc == 0)
        rc = tnWidenAll(r, {{table, TN_TABLE}, {column.c_str(), TN_NAME}}, {&t, &c});
    if (rc != 0)
        return rc;
    ZE_COLUMN_DEFW def;
    std::memset(&def, 0, sizeof def);
    // Copies the whole fixed-size field, not just the text. Wide starts out zeroed, so what
    // follows a short name is zero as well.
    std::memcpy(def.column_name, c.get(), sizeof def.column_name);
    // The last unit is forced to zero, so the field holds at most 31 characters and reads as a
    // terminated text even for a name that filled all 32.
    def.column_name[ZE_MAX_COLUMN_LEN - 1] = 0;
    def.zel_type = column_def->zel_type;
    def.size = column_def->size;
    def.decimal_digits = column_def->decimal_digits;
    def.nulls_allowed = column_def->nulls_allowed;
    def.row_id_type = column_def->row_id_type;
    return ZE_table_add_columnW(r, t.get(), &def);
}

namespace {

// The calls on a table (1 to 225 bytes, else -37) and a column (1 to 32
// bytes, else -56).
int tnTableColumn(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                  int (*wide)(ZE_CONNECTION, const WCHAR*, const WCHAR*)) {
    int rc = tnBegin(r, [&] {
        if (table == nullptr || column == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        if (!tnBetween(table, 1, ZE_TABLE_QUALIFIED_LEN))
            return static_cast<int>(ZE_TABLE_NOEXIST);
        return tnBetween(column, 1, ZE_MAX_COLUMN_LEN) ? 0
                                                       : static_cast<int>(ZE_INVALID_COLUMN_DEF);
    });
    Wide t, c;
    if (rc == 0)
        rc = tnWidenAll(r, {{table, TN_TABLE}, {column, TN_NAME}}, {&t, &c});
    return rc != 0 ? rc : wide(r, t.get(), c.get());
}

} // namespace

int ZE_table_drop_column_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column) {
    return tnTableColumn(r, table, column, ZE_table_drop_columnW);
}

int ZE_table_populate_uuid_column_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column) {
    return tnTableColumn(r, table, column, ZE_table_populate_uuid_columnW);
}

int ZE_table_add_uuid_column_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column) {
    int rc = tnBegin(r, [&] {
        // Unlike the calls through tnTableColumn, only the pointers are tested here. Empty names
        // are converted and passed on, and the result is whatever the UTF-16 call says of them.
        return table == nullptr || column == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
    });
    Wide t, c;
    if (rc == 0)
        rc = tnWidenAll(r, {{table, TN_TABLE}, {column, TN_NAME}}, {&t, &c});
    return rc != 0 ? rc : ZE_table_add_uuid_columnW(r, t.get(), c.get());
}

// Only the table is text to convert. The column record goes to the UTF-16 call as the caller
// passed it.
int ZE_table_alter_column_API(ZE_CONNECTION r, const CHAR* table, const ZE_COLUMNINFO* column) {
    return tnOnTable(r, table != nullptr && column != nullptr, table, ZE_TABLE_QUALIFIED_LEN,
                     ZE_INVALID_PARAM_VALUE,
                     [&](const WCHAR* t) { return ZE_table_alter_columnW(r, t, column); });
}

int ZE_table_get_column_list_API(ZE_CONNECTION r, const CHAR* table, ZE_COLUMNINFO*** column_list,
                                 SHORT* column_count) {
    return tnOnTable(r, column_list != nullptr && column_count != nullptr && table != nullptr,
                     table, ZE_TABLE_QUALIFIED_LEN, ZE_INVALID_PARAM_VALUE, [&](const WCHAR* t) {
                         // The caller's output pointers go straight to the UTF-16 call, so the
                         // list and count arrive as that call makes them, with no narrow copy.
                         return ZE_table_get_column_listW(r, t, column_list, column_count);
                     });
}

int ZE_table_make_qualified_name_API(ZE_CONNECTION r, const CHAR* database, const CHAR* owner,
                                     const CHAR* table, const CHAR* column, CHAR* qualified_name) {
    // Only the output buffer is required. Any of the four parts may be null and then reaches the
    // UTF-16 call as null, because tnWiden keeps it so.
    int rc = tnBegin(
        r, [&] { return qualified_name == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0; });
    Wide d, o, t, c;
    if (rc == 0)
        rc = tnWidenAll(
            r, {{database, TN_NAME}, {owner, TN_NAME}, {table, TN_CREATE_TABLE}, {column, TN_NAME}},
            {&d, &o, &t, &c});
    if (rc != 0)
        return rc;
    WCHAR made[256] = {0};
    rc = ZE_table_make_qualified_nameW(r, d.get(), o.get(), t.get(), c.get(), made);
    // The limit is 226 bytes, so the caller's buffer must be at least that large. It is written
    // only if the name could be built.
    return rc != 0 ? rc : tnNarrow(r, made, qualified_name, TN_TABLE);
}

int ZE_table_parse_qualified_name_API(ZE_CONNECTION r, const CHAR* qualified_name, CHAR* database,
                                      CHAR* owner, CHAR* table, CHAR* column, BOOL iscolumn) {
    int rc = ZES_connection_okA(r);
    // A null or empty name is no error: rc is 0 at this point, so the call succeeds and leaves all
    // output buffers untouched, even when they are null. The output pointers are looked at only
    // after this.
    if (rc != 0 || qualified_name == nullptr || qualified_name[0] == '\0')
        return rc;
    // column may be null as long as iscolumn is false; the loop below then skips that part.
    if (database == nullptr || owner == nullptr || table == nullptr ||
        (iscolumn && column == nullptr))
        return ZE_INVALID_POINTER;
    Wide name;
    rc = tnWiden(r, qualified_name, TN_PARSE, &name);
    if (rc != 0)
        return rc;
    WCHAR d[32] = {0}, o[32] = {0}, t[160] = {0}, c[65] = {0};
    rc = ZE_table_parse_qualified_nameW(r, name.get(), d, o, t, c, iscolumn);
    if (rc != 0)
        return rc;
    // A part that comes back empty leaves the caller's buffer as it was.
    const struct {
        const WCHAR* part;
        CHAR* out;
        int capacity;
    } parts[] = {{d, database, 32}, {o, owner, 32}, {t, table, 160}, {c, column, 32}};
    // The parts are written one by one, so if a later part fails to convert, the earlier ones are
    // already in the caller's buffers. The capacities are what those buffers must hold: 32, 32,
    // 160 and 32 bytes.
    for (const auto& p : parts) {
        if (p.part[0] == 0 || p.out == nullptr)
            continue;
        rc = tnNarrow(r, p.part, p.out, p.capacity);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int ZE_table_get_ids_API(ZE_CONNECTION r, const CHAR* table, LONG num_ids, LONG* start_id,
                         LONG* id_count) {
    return tnOnTable(r, table != nullptr, table, ZE_TABLE_QUALIFIED_LEN, ZE_INVALID_PARAM_VALUE,
                     [&](const WCHAR* t) {
                         // Runs after the table has been checked and converted, so a bad table is
                         // reported first. A request for at least one id is needed; start_id and
                         // id_count are passed on without a test.
                         if (num_ids <= 0)
                             return static_cast<int>(ZE_INVALID_PARAM_VALUE);
                         return ZE_table_get_idsW(r, t, num_ids, start_id, id_count);
                     });
}

int ZE_table_return_ids_API(ZE_CONNECTION r, const CHAR* table, LONG start_id, LONG ids_returned) {
    return tnOnTable(r, table != nullptr, table, ZE_TABLE_QUALIFIED_LEN, ZE_INVALID_PARAM_VALUE,
                     [&](const WCHAR* t) {
                         // The first id may be 0 but not negative, and at least one id must be
                         // returned: start 0 with 1 id passes, start 0 with 0 ids does not.
                         if (start_id < 0 || ids_returned <= 0)
                             return static_cast<int>(ZE_INVALID_PARAM_VALUE);
                         return ZE_table_return_idsW(r, t, start_id, ids_returned);
                     });
}

// ---- Indexes, table locks and multiversion views ----------------------------------

namespace {
// Codes given by number: the first answers a lock mode other than 1 or 2, the second a table text
// of wrong length in the two multiversion view calls.
enum { kInvalidLockMode = -34, kTableNotRegistered = -220 };
} // namespace

int ZE_table_delete_index_API(ZE_CONNECTION r, const CHAR* table, const CHAR* index) {
    int rc = tnBegin(r, [&] {
        if (index == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // The index name is required and may have up to 192 bytes, which is why it is converted
        // with room for 193 units. The table is optional and only has an upper limit.
        if (!tnBetween(index, 1, 192) ||
            (table != nullptr && tnLen(table) > ZE_TABLE_QUALIFIED_LEN))
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        return 0;
    });
    Wide t, i;
    // A null table becomes an empty text, so the UTF-16 call sees no difference between a table
    // left out and an empty one.
    if (rc == 0)
        rc = tnWidenAll(r, {{table != nullptr ? table : "", TN_TABLE}, {index, 193}}, {&t, &i});
    return rc != 0 ? rc : ZE_table_delete_indexW(r, t.get(), i.get());
}

int ZE_table_rebuild_index_API(ZE_CONNECTION r, const CHAR* table, LONG index_mask) {
    return tnOnTable(r, table != nullptr, table, ZE_TABLE_QUALIFIED_LEN, ZE_INVALID_PARAM_VALUE,
                     [&](const WCHAR* t) { return ZE_table_rebuild_indexW(r, t, index_mask); });
}

int ZE_table_lock_API(ZE_CONNECTION r, const CHAR* table, LONG lock_mode) {
    return tnOnTable(r, table != nullptr, table, ZE_TABLE_QUALIFIED_LEN, ZE_INVALID_PARAM_VALUE,
                     [&](const WCHAR* t) {
                         // Only the modes 1 and 2 pass. The test stands inside the call, so an
                         // empty table with mode 3 reports the table and not the mode.
                         if (lock_mode != 1 && lock_mode != 2)
                             return static_cast<int>(kInvalidLockMode);
                         return ZE_table_lockW(r, t, lock_mode);
                     });
}

int ZE_table_free_lock_API(ZE_CONNECTION r, const CHAR* table) {
    return tnOnTable(r, table != nullptr, table, ZE_TABLE_QUALIFIED_LEN, ZE_INVALID_PARAM_VALUE,
                     [&](const WCHAR* t) { return ZE_table_free_lockW(r, t); });
}

int ZE_table_create_mv_view_API(ZE_CONNECTION r, const CHAR* table, const CHAR* mv_view) {
    return tnOnTable(r, table != nullptr && mv_view != nullptr, table, ZE_TABLE_QUALIFIED_LEN,
                     kTableNotRegistered, [&](const WCHAR* t) {
                         // The view's name has its own length and its own code: a wrong table
                         // length gives -220, a wrong view length ZE_INVALID_PARAM_VALUE. A null
                         // mv_view was already refused through given.
                         if (!tnBetween(mv_view, 1, ZE_TABLE_CREATE_LEN))
                             return static_cast<int>(ZE_INVALID_PARAM_VALUE);
                         Wide v;
                         int rc = tnWiden(r, mv_view, TN_CREATE_TABLE, &v);
                         return rc != 0 ? rc : ZE_table_create_mv_viewW(r, t, v.get());
                     });
}

int ZE_table_delete_mv_view_API(ZE_CONNECTION r, const CHAR* table) {
    return tnOnTable(r, table != nullptr, table, ZE_TABLE_QUALIFIED_LEN, kTableNotRegistered,
                     [&](const WCHAR* t) { return ZE_table_delete_mv_viewW(r, t); });
}

// ---- Index creation, constraints and the DBMS's statistics --------------------------

int ZE_table_create_index_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column, BOOL unique,
                              BOOL ascending, const CHAR* index_name, const CHAR* config_keyword) {
    int rc = tnBegin(r, [&] {
        if (table == nullptr || column == nullptr || index_name == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // column is only required to be non-empty; it gets a much larger buffer than the names,
        // 2048 units. The keyword may be null, and otherwise must be under 32 bytes.
        if (!tnBetween(table, 1, ZE_TABLE_CREATE_LEN) || column[0] == 0 ||
            !tnBetween(index_name, 1, ZE_TABLE_CREATE_LEN) ||
            (config_keyword != nullptr && tnLen(config_keyword) >= 32))
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        return 0;
    });
    Wide t, c, i, k;
    if (rc == 0)
        rc = tnWidenAll(r,
                        {{table, TN_CREATE_TABLE + 1},
                         {column, 2048},
                         {index_name, TN_CREATE_TABLE + 1},
                         {config_keyword != nullptr ? config_keyword : "", TN_NAME}},
                        {&t, &c, &i, &k});
    if (rc != 0)
        return rc;
    k.data()[TN_NAME - 1] = 0; // the keyword cut to 31 characters
    return ZE_table_create_indexW(r, t.get(), c.get(), unique, ascending, i.get(), k.get());
}

int ZE_table_delete_constraint_API(ZE_CONNECTION r, const CHAR* table,
                                   const CHAR* constraint_name) {
    int rc = tnBegin(r, [&] {
        if (table == nullptr || constraint_name == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // The table has only an upper limit here, so an empty one passes this check and is left to
        // the UTF-16 call.
        if (!tnBetween(constraint_name, 1, 192) || tnLen(table) > ZE_TABLE_QUALIFIED_LEN)
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        return 0;
    });
    Wide t, n;
    if (rc == 0)
        rc = tnWidenAll(r, {{table, TN_TABLE}, {constraint_name, TN_CREATE_TABLE}}, {&t, &n});
    return rc != 0 ? rc : ZE_table_delete_constraintW(r, t.get(), n.get());
}

int ZE_table_update_dbms_stats_API(ZE_CONNECTION r, const CHAR* table, const CHAR* index,
                                   const CHAR* mode, LONG keyword) {
    return tnOnTable(
        r, table != nullptr, table, ZE_TABLE_QUALIFIED_LEN, ZE_TABLE_NOEXIST, [&](const WCHAR* t) {
            // An empty index text counts as no index and is later passed on as null.
            const bool has_index = index != nullptr && index[0] != 0;
            // The mask is 2 + 4 + 16 + 32 + 64 + 128 = 246. Without an index at least one of these
            // bits is needed: keyword 1 or 8 is refused, 2 passes. With an index any keyword from
            // 0 up passes, and a negative one is refused in both cases.
            if (keyword < 0 || ((keyword & (2 | 4 | 16 | 32 | 64 | 128)) == 0 && !has_index))
                return static_cast<int>(ZE_INVALID_PARAM_VALUE);
            Wide i;
            int rc = has_index ? tnWiden(r, index, TN_CREATE_TABLE, &i) : 0;
            if (rc != 0)
                return rc;
            // The mode text widened byte by byte.
            std::vector<WCHAR> m;
            // The cast to unsigned char keeps bytes of 128 and above from being sign-extended:
            // 0xE9 becomes the unit 0x00E9, not 0xFFE9. The code page is not consulted.
            for (const CHAR* p = mode; p != nullptr && *p != 0; ++p)
                m.push_back(static_cast<unsigned char>(*p));
            m.push_back(0);
            // A null mode stays null, while an empty one is passed as a text holding just the
            // terminator. i and m must live until this call returns.
            return ZE_table_update_dbms_statsW(r, t, has_index ? i.get() : nullptr,
                                               mode != nullptr ? m.data() : nullptr, keyword);
        });
}

// ---- Several indexes, views, table locks, key constraints and large objects ---------

namespace {

// A keyword cut to 31 characters (empty_as when null or empty): converted
// into room for all of it, then cut, never inside a surrogate pair.
int tnKeyword(ZE_CONNECTION r, const CHAR* keyword, const CHAR* empty_as, Wide* out) {
    const CHAR* text = keyword != nullptr && keyword[0] != 0 ? keyword : empty_as;
    int rc = tnWiden(r, text, static_cast<int>(tnLen(text)) + 1, out);
    if (rc != 0)
        return rc;
    size_t cut = ZE_KEYWORD_LEN;
    // The vector has two units more than the keyword has bytes. A 40-byte keyword gives 42 units
    // and is cut by the zero at index 31; DEFAULTS gives 10 and is left alone. The test also keeps
    // the write inside the vector.
    if (out->units.size() > cut) {
        const WCHAR before = out->units[cut - 1];
        // The range 0xD800 to 0xDBFF is the first half of a surrogate pair. If the last unit kept
        // were one, its second half would be cut away, so the cut moves back by one and drops the
        // whole character.
        if (before >= 0xD800 && before <= 0xDBFF)
            --cut;
        out->units[cut] = 0;
    }
    return 0;
}

// Texts converted into one block of count texts of up to size units each
// (each present, -65, and of 1 to size bytes, -66), freed with the holder.
struct WideNames {
    WCHAR** names = nullptr;
    ~WideNames() { ZES_free(names); }
    // Call it once per holder: a second call would overwrite names and lose the first block. Until
    // then names is null, which is what the view call passes on when no view columns were given.
    int take(ZE_CONNECTION r, SHORT count, const CHAR* const* texts, int size) {
        return tnCode(ZES_alloc_copy_wstring_array(&r->converter, count, texts, size, &names));
    }
};

// The checks and conversions both key constraints share, then the wide
// call.
int tnConstraint(ZE_CONNECTION r, const CHAR* table, SHORT num_columns, CHAR** columns,
                 const CHAR* constraint_name, const CHAR* config_keyword,
                 int (*wide)(ZE_CONNECTION, const WCHAR*, SHORT, WCHAR**, const WCHAR*,
                             const WCHAR*)) {
    int rc = tnBegin(r, [&] {
        // Unlike when creating indexes, a null keyword is refused here, so the DEFAULTS text below
        // is used only for a keyword that is present but empty.
        if (table == nullptr || columns == nullptr || constraint_name == nullptr ||
            config_keyword == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        if (!tnBetween(table, 1, ZE_TABLE_QUALIFIED_LEN))
            return static_cast<int>(ZE_TABLE_NOEXIST);
        return num_columns <= 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
    });
    Wide k, n, t;
    if (rc == 0)
        rc = tnKeyword(r, config_keyword, "DEFAULTS", &k);
    if (rc == 0)
        rc = tnWidenAll(r, {{constraint_name, TN_CREATE_TABLE}, {table, TN_TABLE}}, {&n, &t});
    WideNames c;
    // Taken last and held by an object declared outside the if, so the block is still there for
    // the UTF-16 call and is released on every return after it.
    if (rc == 0)
        rc = c.take(r, num_columns, columns, ZE_MAX_COLUMN_LEN);
    return rc != 0 ? rc : wide(r, t.get(), num_columns, c.names, n.get(), k.get());
}

} // namespace

int ZE_table_create_indexes_API(ZE_CONNECTION r, const CHAR* table, SHORT num_indexes,
                                const ZE_INDEX_DEF* index_defs, const CHAR* config_keyword) {
    int rc = tnBegin(r, [&] {
        if (table == nullptr || index_defs == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        if (!tnBetween(table, 1, ZE_TABLE_QUALIFIED_LEN))
            return static_cast<int>(ZE_TABLE_NOEXIST);
        // Tested before the definitions are copied, because the count tells the copy how many
        // entries of index_defs to read.
        return num_indexes <= 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
    });
    Wide k, t;
    if (rc == 0)
        rc = tnKeyword(r, config_keyword, "", &k);
    if (rc == 0)
        rc = tnWiden(r, table, TN_TABLE, &t);
    ZE_INDEX_DEFW* defs = nullptr;
    if (rc == 0)
        rc = tnCode(ZES_alloc_copy_index_defs_w(&r->converter, num_indexes, index_defs, &defs));
    if (rc != 0)
        return rc;
    rc = ZE_table_create_indexesW(r, t.get(), num_indexes, defs, k.get());
    // Freed with the count they were made with, after the call and whatever its result.
    ZE_table_free_index_descriptionsW(num_indexes, defs);
    return rc;
}

int ZE_table_describe_indexes_API(ZE_CONNECTION r, const CHAR* table, SHORT* num_indexes,
                                  ZE_INDEX_DEF** index_defs) {
    int rc = tnBegin(r, [&] {
        if (table == nullptr || num_indexes == nullptr || index_defs == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        return tnBetween(table, 1, ZE_TABLE_QUALIFIED_LEN) ? 0 : static_cast<int>(ZE_TABLE_NOEXIST);
    });
    if (rc != 0)
        return rc;
    *num_indexes = 0;
    *index_defs = nullptr;
    Wide t;
    rc = tnWiden(r, table, TN_TABLE, &t);
    if (rc != 0)
        return rc;
    SHORT count = 0;
    ZE_INDEX_DEFW* wide = nullptr;
    rc = ZE_table_describe_indexesW(r, t.get(), &count, &wide);
    if (rc != 0)
        return rc;
    // The copy gives the caller its own narrow list, so the UTF-16 one can be freed straight after
    // it with its own count. As with the columns of a table, the count is set only if the copy
    // succeeded.
    if (count > 0)
        rc = tnCode(ZES_alloc_copy_index_defs_a(&r->converter, count, wide, index_defs));
    if (wide != nullptr)
        ZE_table_free_index_descriptionsW(count, wide);
    if (rc == 0)
        *num_indexes = count;
    return rc;
}

int ZE_table_create_view_API(ZE_CONNECTION r, const CHAR* view, SHORT num_view_columns,
                             SHORT num_table_columns, CHAR** view_columns, CHAR** table_columns,
                             const ZE_SQL_CONSTRUCT* sqlc) {
    int rc = tnBegin(r, [&] {
        if (view == nullptr || sqlc == nullptr || table_columns == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // num_view_columns matters only when view_columns is given; with a null list any value
        // passes. Both counts are held to 1 to 256.
        if (num_table_columns < 1 || num_table_columns > 256 ||
            (view_columns != nullptr && (num_view_columns < 1 || num_view_columns > 256)) ||
            !tnBetween(view, 1, ZE_TABLE_CREATE_LEN))
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        if (sqlc->num_tables > 0 && sqlc->tables == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        // Looks at every table text before anything is converted, and stops at the first bad one.
        // A count of 0 or less skips the loop, so a construct without tables is accepted here.
        for (LONG i = 0; i < sqlc->num_tables; ++i) {
            if (sqlc->tables[i] == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            if (sqlc->tables[i][0] == 0)
                return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        }
        return 0;
    });
    // Both holders free their arrays when the function ends, so only construct needs an explicit
    // release.
    WideNames tc, vc;
    if (rc == 0)
        rc = tc.take(r, num_table_columns, table_columns, TN_PARSE);
    // Without view columns vc.names stays null, and that null tells the UTF-16 call that no names
    // were given.
    if (rc == 0 && view_columns != nullptr)
        rc = vc.take(r, num_view_columns, view_columns, TN_PARSE);
    ZE_SQL_CONSTRUCTW* construct = nullptr;
    if (rc == 0)
        rc = tnCode(ZES_alloc_copy_sql_construct_w(&r->converter, sqlc, &construct));
    Wide v;
    if (rc == 0)
        rc = tnWiden(r, view, TN_TABLE, &v);
    if (rc == 0)
        rc = ZE_table_create_viewW(r, v.get(), num_view_columns, num_table_columns, vc.names,
                                   tc.names, construct);
    // Each step above runs only while rc is 0, so the first failure skips the rest and still comes
    // through here, where the construct is released.
    ZES_free_sql_construct_w(construct);
    return rc;
}

int ZE_table_get_locks_API(ZE_CONNECTION r, const CHAR* table, LONG* lock_count,
                           ZE_TABLE_LOCKA** locks) {
    // The table is judged before the output pointers: an empty table with a null lock_count gives
    // ZE_INVALID_PARAM_VALUE.
    int rc = tnBegin(r, [&] {
        if (table == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        if (table[0] == 0)
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        return lock_count == nullptr || locks == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
    });
    if (rc != 0)
        return rc;
    *lock_count = 0;
    *locks = nullptr;
    Wide t;
    rc = tnWiden(r, table, TN_TABLE, &t);
    if (rc != 0)
        return rc;
    LONG count = 0;
    ZE_TABLE_LOCK* wide = nullptr;
    rc = ZE_table_get_locksW(r, t.get(), &count, &wide);
    // No locks is a success with the count 0 and null list set above. A list that came back in
    // spite of that is still freed.
    if (rc != 0 || count <= 0) {
        if (wide != nullptr)
            ZE_table_free_locksW(wide, count);
        return rc;
    }
    auto* list = static_cast<ZE_TABLE_LOCKA*>(
        ZES_calloc(static_cast<size_t>(count), sizeof(ZE_TABLE_LOCKA)));
    rc = list == nullptr ? static_cast<int>(ZE_OUT_OF_CLMEM) : 0;
    for (LONG i = 0; rc == 0 && i < count; ++i) {
        // One unit longer than the record's user field and zeroed, so the copy ends in a
        // terminator even if the field is full and has none. Converting straight from the record
        // could run past the field.
        WCHAR user[sizeof(ZE_TABLE_LOCK::user) / sizeof(WCHAR) + 1] = {0};
        std::memcpy(user, wide[i].user, sizeof wide[i].user);
        rc = tnNarrow(r, user, list[i].user, static_cast<int>(sizeof list[i].user));
        list[i].lock_type = wide[i].lock_type;
    }
    ZE_table_free_locksW(wide, count);
    // The records are one block with the user text inside them, so a single free undoes the whole
    // list. The outputs stay cleared.
    if (rc != 0) {
        ZES_free(list);
        return rc;
    }
    *lock_count = count;
    *locks = list;
    return 0;
}

void ZE_table_free_locks_API(ZE_TABLE_LOCKA* lock_list, LONG lock_count) {
    // One block, as the UTF-16 list is: the UTF-16 free releases it.
    ZE_table_free_locksW(reinterpret_cast<ZE_TABLE_LOCK*>(lock_list), lock_count);
}

int ZE_table_create_primarykey_constraint_API(ZE_CONNECTION r, const CHAR* table, SHORT num_columns,
                                              CHAR** columns, const CHAR* constraint_name,
                                              const CHAR* config_keyword) {
    return tnConstraint(r, table, num_columns, columns, constraint_name, config_keyword,
                        ZE_table_create_primarykey_constraintW);
}

int ZE_table_create_unique_constraint_API(ZE_CONNECTION r, const CHAR* table, SHORT num_columns,
                                          CHAR** columns, const CHAR* constraint_name,
                                          const CHAR* config_keyword) {
    return tnConstraint(r, table, num_columns, columns, constraint_name, config_keyword,
                        ZE_table_create_unique_constraintW);
}

void ZE_clob_free_API(ZE_CLOB_INFOA* clob) {
    if (clob == nullptr)
        return;
    // The UTF-16 free releases the one buffer and clears the record.
    ZE_CLOB_INFO wide{clob->clob_length, reinterpret_cast<WCHAR*>(clob->clob_buffer)};
    // Only the temporary record is cleared by this call, so the caller's own fields are reset
    // below. Otherwise clob would keep pointing at the released buffer.
    ZE_clob_freeW(&wide);
    clob->clob_buffer = nullptr;
    clob->clob_length = 0;
}
