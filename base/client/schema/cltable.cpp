// Tables: create, describe, list, delete and truncate, and the user's
// permissions on a table; the checks the table calls share.
#include <cstring>

#include "cltable.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace ztable {

// Reads s[0] to s[max] at most, so a longer string is never walked to its end: with max 31, a name
// of 31 units gives 31 and one of 40 gives 32. Callers therefore test the result with > max. A
// null s is not caught here.
size_t len(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n <= max && s[n] != 0)
        ++n;
    return n;
}

// An empty string also counts as blank. The scan has no bound of its own, so callers measure the
// string with len first.
bool blank(const WCHAR* s) {
    for (; *s != 0; ++s)
        if (*s != u' ')
            return false;
    return true;
}

int checkTable(const WCHAR* table) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = len(table, ZE_TABLE_QUALIFIED_LEN);
    // The order matters: blank runs only once the length test has shown a terminator within 225
    // units.
    if (n == 0 || n > ZE_TABLE_QUALIFIED_LEN || blank(table))
        return ZE_TABLE_NOEXIST;
    return 0;
}

int checkColumnName(const ZE_COLUMN_DEFW& def) {
    size_t n = 0;
    // The name sits in a fixed field that need not be terminated, so the scan stops at the field's
    // end. Reaching ZE_MAX_COLUMN_LEN means no terminator was found, and such a name is refused
    // like an empty one.
    while (n < ZE_MAX_COLUMN_LEN && def.column_name[n] != 0)
        ++n;
    return n == 0 || n >= ZE_MAX_COLUMN_LEN ? ZE_INVALID_COLUMN_DEF : 0;
}

bool currentServer(ZE_CONNECTION r) {
    return r->server_release.release > 89999;
}

// Sorts the type into groups, each with its own server condition; a type in no group ends as
// ZE_INVALID_COLUMN_TYPE. The caller sets *spatial to 0 before the first column and passes the
// same counter for all columns of one call.
int checkType(ZE_CONNECTION r, LONG type, bool create, int* spatial) {
    if (type >= ZE_INT16_TYPE && type <= ZE_DATE_TYPE)
        return 0;
    if (type == ZE_XML_TYPE || type == ZE_INT64_TYPE || type == ZE_UUID_TYPE)
        return currentServer(r) ? 0 : ZE_IOMGR_NOT_AVAILABLE;
    if (type == ZE_CLOB_TYPE || type == ZE_NSTRING_TYPE || type == ZE_NCLOB_TYPE) {
        // Only a create is refused here. With create false the type goes on to the release test,
        // even on a unicode_only connection.
        if (create && r->unicode_only)
            return ZE_INVALID_COLUMN_TYPE;
        return currentServer(r) ? 0 : ZE_IOMGR_NOT_AVAILABLE;
    }
    if (type >= 20 && type <= 31) {
        if (r->server_release.release < 3020)
            return ZE_INVALID_COLUMN_TYPE;
        // The counter is raised before the comparison: the first spatial column makes it 1 and
        // passes, the second makes it 2 and is refused. Without create the counter is left alone.
        if (create && ++*spatial > 1)
            return ZE_TOO_MANY_SPATIAL_COLUMNS;
        return 0;
    }
    return ZE_INVALID_COLUMN_TYPE;
}

// On failure the caller returns the code at once, without ZES_connection_return. After a 0, each
// way out of the caller has to go through ZES_connection_return.
int enter(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc == 0)
        ZES_clear_connection_error(r);
    return rc;
}

// The names of a listing: the count, then one dynamic string each. The
// array grows with the names that really arrive, so a count that the
// peer does not back with names allocates nothing beyond them.
int readNames(ZES_CHANNEL* ch, LONG* num, WCHAR*** out) {
    LONG count = 0;
    if (CH_read_long(ch, &count) != 0 || count < 0)
        return ZE_NET_FAILURE;
    WCHAR** names = nullptr;
    LONG room = 0, got = 0;
    // Frees what has arrived so far and passes the code through. ZE_table_free_listW_API does
    // nothing for a count of 0, so an array that was made but holds no name yet is freed
    // separately.
    auto drop = [&](int code) {
        ZE_table_free_listW_API(got, names);
        if (got == 0)
            ZES_free(names);
        return code;
    };
    while (got < count) {
        if (got == room) {
            // Room starts at 16 and doubles, but goes straight to count once doubling would pass
            // it: for 100 names it runs 16, 32, 64, 100. Comparing with count / 2 also keeps room
            // * 2 from overflowing a LONG.
            LONG grown = room == 0 ? 16 : (room > count / 2 ? count : room * 2);
            auto* g = static_cast<WCHAR**>(
                ZES_realloc(names, sizeof(WCHAR*) * static_cast<size_t>(grown)));
            // The result is held in g until it is known to be good, because a failed realloc
            // leaves the old array in place and drop still has to free it.
            if (g == nullptr)
                return drop(ZE_OUT_OF_CLMEM);
            names = g;
            room = grown;
        }
        WCHAR* name = nullptr;
        int rc = CH_read_dynamic_string(ch, &name);
        if (rc != 0) {
            // This name is not in the array yet, so drop would miss it.
            ZES_free(name);
            return drop(rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : ZE_NET_FAILURE);
        }
        // got counts only the names stored, which is the number drop may free.
        names[got++] = name;
    }
    *num = got;
    *out = names;
    return 0;
}

} // namespace ztable

using ztable::len;

namespace {

// The create call's checks after the pointers: counts and lengths, then
// each column in order.
int tbCheckCreate(ZE_CONNECTION r, const WCHAR* table, SHORT num_columns,
                  const ZE_COLUMN_DEFW* defs, const WCHAR* keyword) {
    // An absent or empty keyword counts as 8, the length of the DEFAULTS that ZE_table_createW_API
    // sends in its place, so it passes the limit below.
    size_t keyword_len = keyword == nullptr || keyword[0] == 0 ? 8 : len(keyword, ZE_KEYWORD_LEN);
    size_t table_len = len(table, ZE_TABLE_CREATE_LEN);
    if (num_columns < 1 || num_columns > 256 || table_len == 0 || table_len > ZE_TABLE_CREATE_LEN ||
        keyword_len > ZE_KEYWORD_LEN)
        return ZE_INVALID_PARAM_VALUE;
    // One counter for the whole loop, so that checkType sees a second spatial column wherever it
    // stands.
    int spatial = 0;
    for (SHORT i = 0; i < num_columns; ++i) {
        int rc = ztable::checkColumnName(defs[i]);
        if (rc == 0)
            rc = ztable::checkType(r, defs[i].zel_type, true, &spatial);
        // The size is looked at only when name and type have passed; the first failing column
        // decides the code.
        if (rc == 0 && defs[i].size < 0)
            rc = ZE_INVALID_COLUMN_DEF;
        if (rc != 0)
            return rc;
    }
    return 0;
}

// The name describe sends: for servers of major release 3 and older the
// database part is dropped by the client's rules of the DBMS.
void tbDescribeName(ZE_CONNECTION r, const WCHAR* table, const WCHAR** sent) {
    *sent = table;
    // Newer servers get the name untouched, and so do older ones when the rules cannot be made.
    // The separators below are read only after that call has returned 0.
    if (r->server_release.major > 3 || ZES_make_client_qualify_rules(r) != 0)
        return;
    const WCHAR dsep = r->database_separator;
    const WCHAR osep = r->owner_separator;
    const WCHAR* first = nullptr;
    // A database separator of 0 means there is no database part to look for, and the loop does not
    // start.
    for (const WCHAR* p = table; *p != 0 && dsep != 0; ++p)
        if (*p == dsep) {
            first = p;
            break;
        }
    if (first == nullptr)
        return;
    // With one separator for both parts, a single one is ambiguous: it may divide owner and table.
    // Only a second one proves that the first part is the database. With different separators,
    // such as ':' and '.', "d:o.t" becomes "o.t" at the first ':'. The result points into table
    // and is not a copy.
    if (dsep == osep) {
        // D.O.T loses D; O.T stays.
        for (const WCHAR* p = first + 1; *p != 0; ++p)
            if (*p == osep) {
                *sent = first + 1;
                return;
            }
        return;
    }
    *sent = first + 1;
}

} // namespace

int ZE_table_createW_API(ZE_CONNECTION r, const WCHAR* table, SHORT num_columns,
                         const ZE_COLUMN_DEFW* column_defs, const WCHAR* config_keyword) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || column_defs == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    rc = tbCheckCreate(r, table, num_columns, column_defs, config_keyword);
    if (rc == 0) {
        WCHAR keyword[ZE_KEYWORD_LEN + 1] = u"DEFAULTS";
        if (config_keyword != nullptr && config_keyword[0] != 0) {
            // tbCheckCreate has already refused keywords above 31 units, so nothing is cut off
            // here; the next line makes sure of the terminator.
            ZES_wstrncpy(keyword, config_keyword, ZE_KEYWORD_LEN);
            keyword[ZE_KEYWORD_LEN] = 0;
        }
        // The && chain fixes the order on the channel (table, columns, keyword) and stops at the
        // first failed write, which send turns into ZE_NET_FAILURE.
        rc = ztable::send(r, ZEL_CMD_TableCreate, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 &&
                   CH_write_column_def(ch, num_columns, column_defs) == 0 &&
                   CH_write_string(ch, keyword) == 0;
        });
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_table_describeW_API(ZE_CONNECTION r, const WCHAR* table, SHORT* num_columns,
                           ZE_COLUMN_DEFW** column_defs) {
    // Set before the connection check, so that a caller who ignores the code still sees no
    // columns.
    if (num_columns != nullptr)
        *num_columns = 0;
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || num_columns == nullptr || column_defs == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *column_defs = nullptr;
    size_t n = len(table, ZE_TABLE_QUALIFIED_LEN);
    if (n == 0 || n > ZE_TABLE_QUALIFIED_LEN)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    const WCHAR* sent = table;
    tbDescribeName(r, table, &sent);
    rc = ztable::send(r, ZEL_CMD_TableDescribe,
                      [&](ZES_CHANNEL* ch) { return CH_write_string(ch, sent) == 0; });
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = CH_read_column_def(r->channel, &count, &defs);
    // A negative count is treated as a broken reply even when the read itself succeeded. The
    // definitions are freed here because the caller has not been given them.
    if (rc != 0 || count < 0) {
        ZES_free(defs);
        return ZES_connection_return(r, rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : ZE_NET_FAILURE,
                                     1);
    }
    // On such a connection the three types are reported as plain strings, in step with checkType,
    // which refuses them for a create there.
    if (r->unicode_only)
        for (SHORT i = 0; i < count; ++i)
            if (defs[i].zel_type == ZE_CLOB_TYPE || defs[i].zel_type == ZE_NSTRING_TYPE ||
                defs[i].zel_type == ZE_NCLOB_TYPE)
                defs[i].zel_type = ZE_STRING_TYPE;
    *num_columns = count;
    *column_defs = defs;
    return ZES_connection_return(r, 0, 1);
}

void ZE_table_free_descriptionsW_API(ZE_COLUMN_DEFW* column_defs) {
    ZES_free(column_defs);
}

namespace {} // namespace

int ZE_table_listW_API(ZE_CONNECTION r, LONG permissions, LONG* num_tables, WCHAR*** tables) {
    if (num_tables != nullptr)
        *num_tables = 0;
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (num_tables == nullptr || tables == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *tables = nullptr;
    // At least one of the bits 2, 4, 8 and 16 must be set: 1 or 32 alone is refused, while 3
    // passes and is sent as it stands.
    if ((permissions & 30) == 0)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    rc = ztable::send(r, ZEL_CMD_TableList,
                      [&](ZES_CHANNEL* ch) { return CH_write_long(ch, permissions) == 0; });
    // Names follow only a status of 0; reading them after another status would wait for data that
    // is not part of the reply.
    if (rc == 0)
        rc = ztable::readNames(r->channel, num_tables, tables);
    return ZES_connection_return(r, rc, 1);
}

namespace {

// Frees each string and then the array, for both character widths. The count must be the one the
// listing returned; with 0 or less not even the array is freed.
template <typename C> void tbFreeList(LONG num_tables, C** tables) {
    if (num_tables <= 0 || tables == nullptr)
        return;
    for (LONG i = 0; i < num_tables; ++i)
        ZES_free(tables[i]);
    ZES_free(tables);
}

// Delete and truncate are one command, told apart by the drop value sent after the name. The name
// limit is the 159 units of create, not the 225 of a qualified name.
int tbDelete(ZE_CONNECTION r, const WCHAR* table, LONG drop) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    size_t n = len(table, ZE_TABLE_CREATE_LEN);
    if (n == 0 || n > ZE_TABLE_CREATE_LEN)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    rc = ztable::send(r, ZEL_CMD_TableDelete, [&](ZES_CHANNEL* ch) {
        return CH_write_string(ch, table) == 0 && CH_write_long(ch, drop) == 0;
    });
    return ZES_connection_return(r, rc, 1);
}

// The permission calls: the status, then the mask.
template <class Write>
int tbPermissions(ZE_CONNECTION r, LONG opcode, LONG* permissions, Write write) {
    // The caller has already entered the connection, and this function gives it back. On a status
    // other than 0 no mask is read and *permissions keeps its value.
    int rc = ztable::send(r, opcode, write);
    if (rc == 0 && CH_read_long(r->channel, permissions) != 0)
        rc = ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

bool tbPermissionsTable(const WCHAR* table) {
    size_t n = len(table, ZE_TABLE_PERMISSIONS_LEN);
    return n > 0 && n <= ZE_TABLE_PERMISSIONS_LEN;
}

} // namespace

void ZE_table_free_listW_API(LONG num_tables, WCHAR** tables) {
    tbFreeList(num_tables, tables);
}

void ZE_table_free_listA_API(LONG num_tables, CHAR** tables) {
    tbFreeList(num_tables, tables);
}

int ZE_table_deleteW_API(ZE_CONNECTION r, const WCHAR* table) {
    return tbDelete(r, table, 1);
}

int ZE_table_truncateW_API(ZE_CONNECTION r, const WCHAR* table) {
    // A drop value of 0 asks for the truncate; ZE_table_deleteW_API sends 1.
    return tbDelete(r, table, 0);
}

int ZE_table_get_permissionsW_API(ZE_CONNECTION r, const WCHAR* table, LONG* permissions) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || permissions == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (!tbPermissionsTable(table))
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    return tbPermissions(r, ZEL_CMD_TableGetPermissions, permissions,
                         [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; });
}

int ZE_table_get_user_permissionsW_API(ZE_CONNECTION r, const WCHAR* user, const WCHAR* table,
                                       LONG* permissions) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (user == nullptr || table == nullptr || permissions == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    // The table's length and an empty user share one code, and both are tested before anything is
    // sent.
    if (!tbPermissionsTable(table) || user[0] == 0)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    // The server reads the table before the user.
    return tbPermissions(r, ZEL_CMD_TableGetUserPermissions, permissions, [&](ZES_CHANNEL* ch) {
        return CH_write_string(ch, table) == 0 && CH_write_string(ch, user) == 0;
    });
}
