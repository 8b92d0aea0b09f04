// The data model's last-modified counters (dbvlb_io.h).

#include "dbvlb_io.h"

#include <cstdlib>
#include <cstring>

#include "dbcache.h"
#include "dbconn.h"
#include "dbname.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace {

using namespace db2cli;

// Row buffer of the single-table statement, holding both its result and its parameter. It is bound
// once and then hangs on the cursor as its value, so later calls change its contents but must not
// move it.
struct VlbOne {
    int32_t count;
    WCHAR name[DB_VLB_TABLE_UNITS + 1];
    SQLLEN count_ind, name_ind;
};

// One batch of the list statement, bound column by column: row r of a fetch has its name in
// names[r], its count in counts[r] and its NULL marks at the same index of the two indicator
// arrays.
struct VlbList {
    WCHAR names[DB_VLB_LIST_ROWS][DB_VLB_TABLE_UNITS + 1];
    int32_t counts[DB_VLB_LIST_ROWS];
    SQLLEN name_ind[DB_VLB_LIST_ROWS], count_ind[DB_VLB_LIST_ROWS];
};

// Logs the SQL, then the DB2 diagnostic, and turns the failure into -51. def refers into the
// cursor itself, so its error fields are read before db_conn_cursor_failed is given that cursor.
int vlbFailed(_DB_ConnectionRecord* conn, DB_ConnCursorId id, const WCHAR* sql) {
    DB_CLI_DEF& def = conn->conn_cursors[id].def;
    ZES_print_zelerr(conn->error_log, 0, "Error in DB_vlbtable_get_timestamp_list(), SQL: %U\n",
                     sql);
    db_cli_set_xerr(conn, &def);
    ZES_print_zelerr(conn->error_log, 0,
                     "S_query_versions_table: %d, %U\nS_query_versions_table: %U\n",
                     def.native_error, def.sqlstate, def.message);
    db_conn_cursor_failed(conn, id);
    return -51;
}

// The cursor of id prepared with its row buffer of size bytes at first use;
// define binds the buffer's columns. 0, -12 or the failure.
template <typename Define>
int vlbPrepare(_DB_ConnectionRecord* conn, DB_ConnCursorId id, const WCHAR* sql, size_t size,
               Define define) {
    DB_ConnCursor& c = conn->conn_cursors[id];
    // A cursor already in use keeps its statement, buffer and bindings; sql, size and define are
    // ignored on this path.
    if (c.in_use) {
        ++c.hits;
        return 0;
    }
    // Allocated before the prepare, so that a lack of memory leaves no prepared cursor without a
    // buffer. The zero fill also starts the indicators at 0.
    void* buffer = std::calloc(1, size);
    if (buffer == nullptr)
        return -12;
    int rc = db_conn_cursor_prepare(conn, id, sql, 0);
    if (rc != 0) {
        std::free(buffer);
        return rc;
    }
    // From here on the buffer belongs to the cursor; up to this point a failure has to free it
    // here.
    c.value = buffer;
    if (define(&c.def, buffer) != 0)
        return vlbFailed(conn, id, sql);
    return 0;
}

} // namespace

int DB_vlbtable_get_timestamp(_DB_ConnectionRecord* conn, WCHAR* table, uint32_t* count) {
    if (conn == nullptr || table == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    WCHAR sql[256];
    ZES_wsprintf(sql,
                 "SELECT last_modified_count FROM %s.VLB_tables_last_modified WHERE "
                 "table_name = ?",
                 "ZEL");
    // The id picks the connection's one cursor for this statement; the list below has its own,
    // because its buffer has another layout.
    const DB_ConnCursorId id = DB_CC_VLB_TABLE_TIME;
    int rc = vlbPrepare(conn, id, sql, sizeof(VlbOne), [](DB_CLI_DEF* def, void* buffer) {
        auto* b = static_cast<VlbOne*>(buffer);
        int r = db_cli_define_by_pos(def, SQL_C_SLONG, &b->count, 0, &b->count_ind);
        if (r == 0)
            r = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, DB_VLB_TABLE_UNITS, b->name,
                                   DB_VLB_TABLE_UNITS + 1, &b->name_ind);
        return r;
    });
    if (rc != 0)
        return rc;
    DB_ConnCursor& c = conn->conn_cursors[id];
    auto* b = static_cast<VlbOne*>(c.value);
    UPPERCASE(conn, table, DB_VLB_TABLE_UNITS);
    // The bound parameter reads b->name at execution, so a new table name needs only this copy and
    // no new bind.
    ZES_wstrncpy(b->name, table, DB_VLB_TABLE_UNITS);
    b->name[DB_VLB_TABLE_UNITS] = 0;
    // SQL_NTS has the driver measure the name up to its terminator, which is why the last unit is
    // set to zero first.
    b->name_ind = SQL_NTS;
    rc = db_cli_execute_stmt(&c.def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&c.def);
    // No row is an answer and not a failure: the result set is closed, the statement stays
    // prepared, and count keeps the 0 set above.
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS) {
        db_cli_close(&c.def);
        return -37;
    }
    if (rc != 0)
        return vlbFailed(conn, id, sql);
    *count = static_cast<uint32_t>(b->count);
    db_cli_close(&c.def);
    db_cache_check_max_cursors(conn, &c);
    return 0;
}

// Collects the rows in batches into one growing array. The caller's list pointer is written only
// at the very end, so a failure halfway frees the array here and hands nothing out.
int DB_vlbtable_get_timestamp_list(_DB_ConnectionRecord* conn, DB_VlbTimestamp** list,
                                   int32_t* count) {
    if (conn == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR sql[256];
    ZES_wsprintf(sql, "SELECT table_name, last_modified_count FROM %s.VLB_tables_last_modified ",
                 "ZEL");
    const DB_ConnCursorId id = DB_CC_VLB_TABLE_TIME_LIST;
    int rc = vlbPrepare(conn, id, sql, sizeof(VlbList), [](DB_CLI_DEF* def, void* buffer) {
        auto* b = static_cast<VlbList*>(buffer);
        int r = db_cli_define_by_pos(def, SQL_C_WCHAR, b->names[0], DB_VLB_TABLE_UNITS + 1,
                                     b->name_ind);
        if (r == 0)
            r = db_cli_define_by_pos(def, SQL_C_SLONG, b->counts, 0, b->count_ind);
        return r;
    });
    if (rc != 0)
        return rc;
    DB_ConnCursor& c = conn->conn_cursors[id];
    auto* b = static_cast<VlbList*>(c.value);
    std::memset(b->counts, 0, sizeof b->counts);
    *count = 0;
    // The row count given here matches the length of the bound arrays; the two must change
    // together.
    rc = db_cli_execute_stmt(&c.def, DB_VLB_LIST_ROWS);
    if (rc == DB_CLI_NO_ROWS) {
        db_cli_close(&c.def);
        return -37;
    }
    if (rc != 0)
        return vlbFailed(conn, id, sql);
    DB_VlbTimestamp* out = nullptr;
    int32_t total = 0;
    for (;;) {
        rc = db_cli_fetch(&c.def);
        if (rc == DB_CLI_END_OF_ROWS)
            break;
        if (rc != 0) {
            std::free(out);
            return vlbFailed(conn, id, sql);
        }
        // A batch shorter than 100 is the last one. With 250 rows the batches are 100, 100 and 50
        // and the loop ends there; with 200 rows a third fetch is needed to report the end.
        const int32_t rows = static_cast<int32_t>(db_cli_get_num_rows(&c.def));
        if (rows <= 0 || rows > DB_VLB_LIST_ROWS)
            break;
        // The result goes into a second pointer because realloc keeps the old block when it fails,
        // and out is still needed to free it.
        auto* grown = static_cast<DB_VlbTimestamp*>(
            std::realloc(out, sizeof(DB_VlbTimestamp) * size_t(total + rows)));
        if (grown == nullptr) {
            std::free(out);
            db_cli_close(&c.def);
            return -12;
        }
        out = grown;
        for (int32_t r = 0; r < rows; ++r) {
            DB_VlbTimestamp& e = out[total + r];
            // The caller's field has 160 units with its terminator, one less than the fetch
            // buffer, so a name of 160 units loses its last one.
            ZES_wstrncpy(e.table_name, b->names[r], DB_VLB_TABLE_UNITS - 1);
            e.table_name[DB_VLB_TABLE_UNITS - 1] = 0;
            if (b->name_ind[r] == SQL_NULL_DATA)
                e.table_name[0] = 0;
            // For a NULL the driver sets only the indicator, and the array may still hold the
            // count of an earlier batch.
            e.count = b->count_ind[r] == SQL_NULL_DATA ? 0 : b->counts[r];
        }
        total += rows;
        if (rows < DB_VLB_LIST_ROWS)
            break;
    }
    db_cli_close(&c.def);
    db_cache_check_max_cursors(conn, &c);
    // Ownership passes to the caller here. With a total of 0 nothing was allocated, so there is
    // nothing to free either.
    if (total > 0) {
        *list = out;
        *count = total;
    }
    return 0;
}
