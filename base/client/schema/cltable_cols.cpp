// Table columns (add, drop, alter, the registered column list, UUID
// columns), renaming, and granting and revoking access.
#include <cstring>
#include <vector>

#include "cltable.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelerror.h"
#include "zelrecords_io.h"

using ztable::len;

namespace {

// A column name of 1 to 32 characters, not blanks only: 0 or -56.
int tcColumnName(const WCHAR* column) {
    // The name is a separate string with its own terminator, so all 32 units may be used.
    // ztable::checkColumnName stops at 31 because there the terminator must fit in the field.
    size_t n = len(column, ZE_MAX_COLUMN_LEN);
    if (n == 0 || n > ZE_MAX_COLUMN_LEN || ztable::blank(column))
        return ZE_INVALID_COLUMN_DEF;
    return 0;
}

// A table name of 1 to 225 characters (blanks allowed): 0 or -66.
int tcTableLength(const WCHAR* table) {
    // A bad length gives ZE_INVALID_PARAM_VALUE here, where ztable::checkTable answers
    // ZE_TABLE_NOEXIST. Null is not caught, so callers test the pointer first.
    size_t n = len(table, ZE_TABLE_QUALIFIED_LEN);
    return n == 0 || n > ZE_TABLE_QUALIFIED_LEN ? ZE_INVALID_PARAM_VALUE : 0;
}

// A user of 1 to 31 characters, not blanks only: 0, -65 or -9.
int tcUser(const WCHAR* user) {
    if (user == nullptr)
        return ZE_INVALID_POINTER;
    // The limit is one below ZE_NAME_LEN; the length test comes before blank so that blank scans
    // only a string known to end.
    size_t n = len(user, ZE_NAME_LEN - 1);
    if (n == 0 || n > ZE_NAME_LEN - 1 || ztable::blank(user))
        return ZE_LOGIN_NOT_ALLOWED;
    return 0;
}

// The frame of a call whose checks run on the held connection and whose
// command answers a status only.
template <class Check, class Write>
int tcCall(ZE_CONNECTION r, LONG opcode, Check check, Write write) {
    // Enter, check, send and return run in this order for each caller. A failed check sends
    // nothing but still gives the connection back. Both callables run before this function
    // returns, so they may capture the caller's arguments by reference.
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = check();
    if (rc == 0)
        rc = ztable::send(r, opcode, write);
    return ZES_connection_return(r, rc, 1);
}

} // namespace

int ZE_table_add_columnW_API(ZE_CONNECTION r, const WCHAR* table,
                             const ZE_COLUMN_DEFW* column_def) {
    return tcCall(
        r, ZEL_CMD_TableAddColumn,
        [&] {
            // Pointers are tested before the checks that read through them. The cast makes both
            // returns of the lambda an int, which the deduction of its return type needs.
            if (table == nullptr || column_def == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            int rc = ztable::checkTable(table);
            if (rc == 0)
                rc = ztable::checkColumnName(*column_def);
            // Needed only to satisfy checkType: with create false it neither counts spatial
            // columns nor refuses types for a unicode_only connection.
            int spatial = 0;
            if (rc == 0)
                rc = ztable::checkType(r, column_def->zel_type, false, &spatial);
            return rc;
        },
        [&](ZES_CHANNEL* ch) {
            // The single definition goes out in the form create uses, as a list with a count of 1.
            return CH_write_string(ch, table) == 0 && CH_write_column_def(ch, 1, column_def) == 0;
        });
}

int ZE_table_drop_columnW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    return tcCall(
        r, ZEL_CMD_TableDropColumn,
        [&] {
            if (table == nullptr || column == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            int rc = ztable::checkTable(table);
            // When both names are bad, the table's code is the one returned.
            return rc != 0 ? rc : tcColumnName(column);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0;
        });
}

int ZE_table_alter_columnW_API(ZE_CONNECTION r, const WCHAR* table, const ZE_COLUMNINFO* column) {
    return tcCall(
        r, ZEL_CMD_TableAlterColumn,
        [&] {
            if (table == nullptr || column == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            // Only the length counts here, so a name of blanks passes, unlike in the add and drop
            // calls.
            int rc = tcTableLength(table);
            if (rc == 0)
                rc = ZES_column_info_ok(column);
            // The server is tested last, so that a wrong argument is reported as such on older
            // servers too.
            if (rc == 0 && !ztable::currentServer(r))
                rc = ZE_IOMGR_NOT_AVAILABLE;
            return rc;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_registered_column(ch, column) == 0;
        });
}

namespace {

// The registered columns after a 0 status: the short count, then the
// records, read one by one before the block is made, so that a count the
// peer does not back with records allocates nothing beyond them.
int tcReadColumnList(ZES_CHANNEL* ch, ZE_COLUMNINFO*** column_list, SHORT* column_count) {
    SHORT count = 0;
    if (CH_read_short(ch, &count) != 0 || count < 0)
        return ZE_NET_FAILURE;
    // The caller has already set the list to null and the count to 0, so an empty table needs no
    // block.
    if (count == 0)
        return 0;
    std::vector<ZE_COLUMNINFO> records;
    for (SHORT i = 0; i < count; ++i) {
        ZE_COLUMNINFO c;
        // Starts each record from zeros, so that no field is left undefined if the read does not
        // set it.
        std::memset(&c, 0, sizeof c);
        if (CH_read_registered_column(ch, &c) != 0)
            return ZE_NET_FAILURE;
        // push_back may throw when memory runs out. Let through, the exception would skip the
        // ZES_connection_return of the public call, so it becomes a code here.
        try {
            records.push_back(c);
        } catch (...) {
            return ZE_OUT_OF_CLMEM;
        }
    }
    // The pointers (an even number of slots), then the records.
    size_t slots = (static_cast<size_t>(count) + 1) & ~static_cast<size_t>(1);
    // Count 3 gives (3 + 1) & ~1 = 4 slots, and count 4 gives 5 & ~1 = 4 as well. With 8-byte
    // pointers the records then start at byte 32, a multiple of 16, for either count.
    size_t head = slots * sizeof(ZE_COLUMNINFO*);
    auto* block =
        static_cast<unsigned char*>(ZES_calloc(1, head + records.size() * sizeof(ZE_COLUMNINFO)));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    auto** list = reinterpret_cast<ZE_COLUMNINFO**>(block);
    auto* recs = reinterpret_cast<ZE_COLUMNINFO*>(block + head);
    // The pointers lead to records in the same block, so one free releases the whole list and no
    // entry may be freed by itself. The initialiser runs on the copy in the block, after the
    // assignment that would overwrite its work.
    for (SHORT i = 0; i < count; ++i) {
        recs[i] = records[static_cast<size_t>(i)];
        ZES_initialize_columninfo(&recs[i]);
        list[i] = &recs[i];
    }
    *column_list = list;
    *column_count = count;
    return 0;
}

} // namespace

int ZE_table_get_column_listW_API(ZE_CONNECTION r, const WCHAR* table, ZE_COLUMNINFO*** column_list,
                                  SHORT* column_count) {
    // Cleared before the connection check, so that a failure at any later step leaves a count of
    // 0.
    if (column_count != nullptr)
        *column_count = 0;
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || column_list == nullptr || column_count == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    rc = tcTableLength(table);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    *column_list = nullptr;
    // An older server is never sent the command; the list is already null by then.
    if (!ztable::currentServer(r))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    rc = ztable::send(r, ZEL_CMD_TableGetColumnList,
                      [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; });
    if (rc == 0)
        rc = tcReadColumnList(r->channel, column_list, column_count);
    return ZES_connection_return(r, rc, 1);
}

void ZE_table_free_column_list_API(SHORT count, ZE_COLUMNINFO** col_list) {
    // Frees the single block made by tcReadColumnList, records included. A count of 0 comes with a
    // null list, so nothing is left behind.
    if (count > 0 && col_list != nullptr)
        ZES_free(col_list);
}

// Builds a column definition and hands it to ZE_table_add_columnW, which enters the connection and
// checks the table. The two refusals before that happen without the connection and only return
// their code.
int ZE_table_add_uuid_columnW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    if (column == nullptr)
        return ZE_INVALID_POINTER;
    // At most 31 units are accepted, so the copy below leaves the last unit of the field zero from
    // the memset as its terminator. An empty name passes here and is refused by checkColumnName in
    // the add call.
    size_t n = len(column, ZE_MAX_COLUMN_LEN - 1);
    if (n > ZE_MAX_COLUMN_LEN - 1)
        return ZE_INVALID_COLUMN_DEF;
    ZE_COLUMN_DEFW def;
    std::memset(&def, 0, sizeof def);
    std::memcpy(def.column_name, column, n * sizeof(WCHAR));
    // checkType accepts this type only when currentServer holds, so older servers are refused
    // there.
    def.zel_type = ZE_UUID_TYPE;
    def.size = 40;
    def.decimal_digits = 0;
    def.nulls_allowed = 0;
    def.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    return ZE_table_add_columnW(r, table, &def);
}

int ZE_table_populate_uuid_columnW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    return tcCall(
        r, ZEL_CMD_TablePopulateUUIDColumn,
        [&] {
            if (table == nullptr || column == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            int rc = ztable::checkTable(table);
            if (rc == 0) {
                // Tests the length only: a column name of blanks passes here, though tcColumnName
                // would refuse it.
                size_t n = len(column, ZE_MAX_COLUMN_LEN);
                rc = n == 0 || n > ZE_MAX_COLUMN_LEN ? ZE_INVALID_COLUMN_DEF : 0;
            }
            if (rc == 0 && !ztable::currentServer(r))
                rc = ZE_IOMGR_NOT_AVAILABLE;
            return rc;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0;
        });
}

int ZE_table_renameW_API(ZE_CONNECTION r, const WCHAR* old_name, const WCHAR* new_name) {
    return tcCall(
        r, ZEL_CMD_TableRename,
        [&] {
            if (old_name == nullptr || new_name == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            // Both names meet the same rules, and the old name's code wins. Equal names are not
            // caught here and go to the server.
            int rc = ztable::checkTable(old_name);
            return rc != 0 ? rc : ztable::checkTable(new_name);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, old_name) == 0 && CH_write_string(ch, new_name) == 0;
        });
}

int ZE_table_grant_accessW_API(ZE_CONNECTION r, const WCHAR* table, LONG privilege, BOOL grant,
                               const WCHAR* user) {
    return tcCall(
        r, ZEL_CMD_TableGrantAccess,
        [&] {
            // checkTable and tcUser each handle null themselves, so no pointer test comes first.
            int rc = ztable::checkTable(table);
            return rc != 0 ? rc : tcUser(user);
        },
        [&](ZES_CHANNEL* ch) {
            // The grant flag travels as a short between privilege and user.
            return CH_write_string(ch, table) == 0 && CH_write_long(ch, privilege) == 0 &&
                   CH_write_short(ch, static_cast<SHORT>(grant)) == 0 &&
                   CH_write_string(ch, user) == 0;
        });
}

int ZE_table_revoke_accessW_API(ZE_CONNECTION r, const WCHAR* table, LONG privilege,
                                const WCHAR* user) {
    return tcCall(
        r, ZEL_CMD_TableRevokeAccess,
        [&] {
            int rc = ztable::checkTable(table);
            return rc != 0 ? rc : tcUser(user);
        },
        [&](ZES_CHANNEL* ch) {
            // The order is that of the grant call without the flag; privilege is sent as given.
            return CH_write_string(ch, table) == 0 && CH_write_long(ch, privilege) == 0 &&
                   CH_write_string(ch, user) == 0;
        });
}
