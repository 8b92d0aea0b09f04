// Views over tables, the multiversion view of a registered table, and the
// schema locks a connection takes on a table and lists.
#include "cltable.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelrecords_io.h"

namespace {

enum {
    TV_LOCK_MODE = -34,       // "Invalid lock mode"
    TV_NOT_REGISTERED = -220, // "Table not registered"
    TV_MAX_COLUMNS = 256,     // columns of a view
    TV_COLUMN_LEN = 259,      // a column name of a view, qualified
    TV_VIEW_LEN = 159,        // a view's name
};

// count names, each present (-65) and of 1 to 259 characters (-56).
int tvColumns(SHORT count, const WCHAR* const* names) {
    for (SHORT i = 0; i < count; ++i) {
        if (names[i] == nullptr)
            return ZE_INVALID_POINTER;
        // The limit goes into the length call, and a result above it means too long: a name of 259
        // characters passes, one of 260 gives ZE_INVALID_COLUMN_DEF.
        const size_t n = ztable::len(names[i], TV_COLUMN_LEN);
        if (n == 0 || n > TV_COLUMN_LEN)
            return ZE_INVALID_COLUMN_DEF;
    }
    return 0;
}

// Works on the arguments alone and sends nothing. Pointers come first, then counts and the view's
// name, then the construct's tables; the column names come last because their loops rely on the
// counts.
int tvViewChecks(const WCHAR* view, SHORT num_view_columns, SHORT num_table_columns,
                 const WCHAR* const* view_columns, const WCHAR* const* table_columns,
                 const ZE_SQL_CONSTRUCTW* sqlc) {
    if (view == nullptr || sqlc == nullptr || table_columns == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = ztable::len(view, TV_VIEW_LEN);
    // A null view_columns makes num_view_columns irrelevant, so it is tested only with a list. One
    // code covers all these cases, for example 257 table columns or a view name of 160 characters.
    if (num_table_columns < 1 || num_table_columns > TV_MAX_COLUMNS ||
        (view_columns != nullptr && (num_view_columns < 1 || num_view_columns > TV_MAX_COLUMNS)) ||
        n == 0 || n > TV_VIEW_LEN)
        return ZE_INVALID_PARAM_VALUE;
    if (sqlc->num_tables > 0 && sqlc->tables == nullptr)
        return ZE_INVALID_POINTER;
    for (LONG i = 0; i < sqlc->num_tables; ++i) {
        if (sqlc->tables[i] == nullptr)
            return ZE_INVALID_POINTER;
        if (sqlc->tables[i][0] == 0)
            return ZE_INVALID_PARAM_VALUE;
    }
    int rc = tvColumns(num_table_columns, table_columns);
    if (rc == 0 && view_columns != nullptr)
        rc = tvColumns(num_view_columns, view_columns);
    return rc;
}

// A table of the multiversion-view calls: -65, or -220 for one of no
// characters, blanks only or more than 225.
int tvRegisteredName(const WCHAR* table) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = ztable::len(table, ZE_TABLE_QUALIFIED_LEN);
    return n == 0 || n > ZE_TABLE_QUALIFIED_LEN || ztable::blank(table) ? TV_NOT_REGISTERED : 0;
}

// A table of the lock calls: -65 when null, -66 when empty.
int tvLockTable(const WCHAR* table) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    return table[0] == 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
}

// The one-table commands: checks, then the command with the table (and
// what more writes), then the status.
template <class Write>
int tvTableCommand(ZE_CONNECTION r, int check, LONG opcode, const WCHAR* table, Write more) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    // Nothing is written after a failed check, which also keeps a null table away from
    // CH_write_string. The table goes first and more adds its fields after it; a false from the
    // writer means a write failed.
    if (check == 0)
        check = ztable::send(r, opcode, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && more(ch);
        });
    return ZES_connection_return(r, check, 1);
}

// For the commands that carry nothing but the table.
bool tvNothing(ZES_CHANNEL*) {
    return true;
}

} // namespace

int ZE_table_create_viewW_API(ZE_CONNECTION r, const WCHAR* view, SHORT num_view_columns,
                              SHORT num_table_columns, WCHAR** view_columns, WCHAR** table_columns,
                              const ZE_SQL_CONSTRUCTW* sqlc) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = tvViewChecks(view, num_view_columns, num_table_columns, view_columns, table_columns, sqlc);
    // Without view names the view shows the table's: none are sent.
    const SHORT sent_view_columns = view_columns != nullptr ? num_view_columns : 0;
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_TableCreateView, [&](ZES_CHANNEL* ch) {
            // Both counts go ahead of the names, so the reader knows how many of each follow. The
            // order is the view, the two counts, the view's columns, the table's columns and then
            // the construct.
            if (CH_write_string(ch, view) != 0 || CH_write_short(ch, sent_view_columns) != 0 ||
                CH_write_short(ch, num_table_columns) != 0)
                return false;
            for (SHORT i = 0; i < sent_view_columns; ++i)
                if (CH_write_dynamic_string(ch, view_columns[i]) != 0)
                    return false;
            for (SHORT i = 0; i < num_table_columns; ++i)
                if (CH_write_dynamic_string(ch, table_columns[i]) != 0)
                    return false;
            return CH_write_construct(ch, sqlc) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}

int ZE_table_create_mv_viewW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* mv_view) {
    // A null view name is reported ahead of any fault of the table. The name's length and blanks
    // are looked at only once the table has passed.
    int check = mv_view == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : tvRegisteredName(table);
    if (check == 0) {
        const size_t n = ztable::len(mv_view, TV_VIEW_LEN);
        if (n == 0 || n > TV_VIEW_LEN || ztable::blank(mv_view))
            check = ZE_INVALID_PARAM_VALUE;
    }
    return tvTableCommand(r, check, ZEL_CMD_TableCreateIMVView, table,
                          [&](ZES_CHANNEL* ch) { return CH_write_string(ch, mv_view) == 0; });
}

int ZE_table_delete_mv_viewW_API(ZE_CONNECTION r, const WCHAR* table) {
    return tvTableCommand(r, tvRegisteredName(table), ZEL_CMD_TableDeleteIMVView, table, tvNothing);
}

int ZE_table_lockW_API(ZE_CONNECTION r, const WCHAR* table, LONG lock_mode) {
    int check = tvLockTable(table);
    // The mode is tested only for a usable table, so a null table with mode 3 gives
    // ZE_INVALID_POINTER.
    if (check == 0 && lock_mode != 1 && lock_mode != 2)
        check = TV_LOCK_MODE;
    return tvTableCommand(r, check, ZEL_CMD_TableLock, table,
                          [&](ZES_CHANNEL* ch) { return CH_write_long(ch, lock_mode) == 0; });
}

int ZE_table_free_lockW_API(ZE_CONNECTION r, const WCHAR* table) {
    return tvTableCommand(r, tvLockTable(table), ZEL_CMD_TableFreeLock, table, tvNothing);
}

int ZE_table_get_locksW_API(ZE_CONNECTION r, const WCHAR* table, LONG* lock_count,
                            ZE_TABLE_LOCK** locks) {
    // Cleared before anything can fail, so a caller that ignores the code still finds 0 locks.
    // locks is cleared only after the checks, because it may be null until then.
    if (lock_count != nullptr)
        *lock_count = 0;
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = tvLockTable(table);
    if (rc == 0 && (lock_count == nullptr || locks == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    *locks = nullptr;
    rc = ztable::send(r, ZEL_CMD_TableGetLocks,
                      [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; });
    // The reply starts with a count. If it is 0 or less the call ends here as a success, with a
    // null list.
    LONG n = 0;
    if (rc == 0 && CH_read_long(r->channel, &n) != 0)
        rc = ZE_NET_FAILURE;
    if (rc != 0 || n <= 0)
        return ZES_connection_return(r, rc, 1);
    // The count is the peer's: checked against what the channel may carry
    // before anything is allocated.
    if (static_cast<size_t>(n) > CH_get_wire_limit(r->channel) / sizeof(ZE_TABLE_LOCK))
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    auto* list =
        static_cast<ZE_TABLE_LOCK*>(ZES_calloc(static_cast<size_t>(n), sizeof(ZE_TABLE_LOCK)));
    // The reply is already on its way, so it has to be consumed even without memory for it;
    // otherwise the next command would read these records as its own answer.
    if (list == nullptr) {
        // The rest of the reply read one record at a time and dropped.
        ZE_TABLE_LOCK one;
        LONG again = 0;
        rc = CH_read_long(r->channel, &again) != 0 ? static_cast<int>(ZE_NET_FAILURE)
                                                   : static_cast<int>(ZE_OUT_OF_CLMEM);
        // The loop is held to both counts, and a failed read ends it by changing rc. If all goes
        // well the caller gets ZE_OUT_OF_CLMEM.
        for (LONG i = 0; rc == ZE_OUT_OF_CLMEM && i < again && i < n; ++i)
            if (CH_read_ze_table_lock(r->channel, &one) != 0)
                rc = ZE_NET_FAILURE;
        return ZES_connection_return(r, rc, 1);
    }
    LONG got = 0;
    // The list must hold exactly the number announced. With 3 announced and 2 read, the block is
    // freed and the call gives ZE_NET_FAILURE, the outputs still being null and 0.
    if (CH_read_ze_table_lock_list(r->channel, list, n, &got) != 0 || got != n) {
        ZES_free(list);
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    }
    *locks = list;
    *lock_count = n;
    return ZES_connection_return(r, 0, 1);
}

void ZE_table_free_locksW_API(ZE_TABLE_LOCK* lock_list, LONG lock_count) {
    // The records lie in one block, so the count is not needed to free them. A negative count,
    // however, leaves the list unfreed.
    if (lock_list != nullptr && lock_count >= 0)
        ZES_free(lock_list);
}
