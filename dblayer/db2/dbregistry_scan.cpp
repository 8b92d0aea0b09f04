// The walk over the table registry.
#include "dbregistry_scan.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbheld_stmts.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "zelrecdefs.h"

using namespace db2cli;

namespace {

// kRows is both the depth of the column arrays and the row count asked of each fetch, and
// fetchBlock compares against it to recognize the last block.
enum { kRows = 100, kDbUnits = 32, kOwnerUnits = 32, kTableUnits = 160, kRegTextUnits = 64 };

// The holder's row buffer: one block of registrations.
struct RegRows {
    // Storage is by column: each array receives one result column, and index i in all of them
    // belongs to the same registration.
    int32_t id[kRows];
    WCHAR database[kRows][kDbUnits + 1];
    WCHAR table[kRows][kTableUnits + 1];
    WCHAR owner[kRows][kOwnerUnits + 1];
    WCHAR rowid[kRows][kOwnerUnits + 1];
    WCHAR description[kRows][kRegTextUnits + 2];
    int32_t flags[kRows];
    int32_t date[kRows];
    WCHAR keyword[kRows][kOwnerUnits + 1];
    int32_t minimum[kRows];
    WCHAR view[kRows][kTableUnits + 1];
    // Indexed by column first, then row. The column number follows the select list in start, from
    // 0 for the id to 10 for the view name.
    SQLLEN ind[11][kRows];
};

// Returns the holder to its idle state from any stage of a scan. The statement is closed before
// the rows are freed because its columns are bound to that memory.
void release(DB_ScanHolder* h) {
    if (db_cli_is_open(&h->stmt[0]))
        db_cli_free(&h->stmt[0]);
    std::free(h->rows);
    h->rows = nullptr;
    h->rows_left = h->next_row = 0;
    h->total = 0;
    h->at_end = 0;
    h->active = 0;
}

// Replaces the holder's block with the next one. With 250 registrations the blocks hold 100, 100
// and 50 rows, and the short third one sets at_end without a further fetch. With exactly 200, a
// third fetch is needed to find the end, and it leaves rows_left at 0.
int fetchBlock(_DB_ConnectionRecord* conn, DB_ScanHolder* h) {
    h->rows_left = h->next_row = 0;
    const int rc = db_cli_fetch(&h->stmt[0]);
    if (rc == DB_CLI_END_OF_ROWS) {
        h->at_end = 1;
        return 0;
    }
    if (rc != 0) {
        // The diagnostic is read from the statement, so it has to be recorded before release
        // closes it.
        db_cli_set_xerr(conn, &h->stmt[0]);
        release(h);
        return DB_CLI_ERR_DBMS;
    }
    const SQLULEN rows = db_cli_get_num_rows(&h->stmt[0]);
    h->rows_left = static_cast<int32_t>(rows);
    h->total += static_cast<int64_t>(rows);
    if (rows < kRows)
        h->at_end = 1;
    return 0;
}

// units counts the terminator, so a target of 32 takes at most 31 units and longer text is cut.
// For a NULL column the input isn't read at all and the result is empty.
void copyText(WCHAR* out, size_t units, const WCHAR* in, SQLLEN ind) {
    size_t n = 0;
    if (ind != SQL_NULL_DATA)
        for (; n + 1 < units && in[n] != 0; ++n)
            out[n] = in[n];
    out[n] = 0;
}

int start(_DB_ConnectionRecord* conn, DB_ScanHolder* h) {
    release(h);
    auto* r = static_cast<RegRows*>(std::calloc(1, sizeof(RegRows)));
    if (r == nullptr)
        return -12;
    // The holder owns the buffer from here on, so release frees it on each failure path below.
    h->rows = r;
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_registration_table_name(conn, registry);
    const std::u16string sql = db2sys::sqlf(
        "SELECT registration_id,database_name,table_name,owner,rowid_column,       "
        "description,object_flags,registration_date,       config_keyword,minimum_id,imv_view_name "
        "FROM %U ORDER BY registration_id",
        registry);
    DB_CLI_DEF* def = &h->stmt[0];
    db_cli_init2(conn, def);
    int rc = db_cli_prepare_stmt(def, sql.c_str());
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        release(h);
        return rc;
    }
    // No position is passed to db_cli_define_by_pos, so the order of this table must match the
    // select list above. Widths are bytes for the integers and units with the terminator for the
    // texts.
    struct Column {
        int16_t type;
        void* buffer;
        SQLLEN width;
    } const columns[] = {
        {SQL_C_SLONG, r->id, sizeof r->id[0]},
        {SQL_C_WCHAR, r->database, kDbUnits + 1},
        {SQL_C_WCHAR, r->table, kTableUnits + 1},
        {SQL_C_WCHAR, r->owner, kOwnerUnits + 1},
        {SQL_C_WCHAR, r->rowid, kOwnerUnits + 1},
        {SQL_C_WCHAR, r->description, kRegTextUnits + 2},
        {SQL_C_SLONG, r->flags, sizeof r->flags[0]},
        {SQL_C_SLONG, r->date, sizeof r->date[0]},
        {SQL_C_WCHAR, r->keyword, kOwnerUnits + 1},
        {SQL_C_SLONG, r->minimum, sizeof r->minimum[0]},
        {SQL_C_WCHAR, r->view, kTableUnits + 1},
    };
    for (size_t i = 0; rc == 0 && i < sizeof columns / sizeof columns[0]; ++i)
        rc = db_cli_define_by_pos(def, columns[i].type, columns[i].buffer, columns[i].width,
                                  r->ind[i]);
    if (rc == 0) {
        rc = db_cli_execute_stmt(def, kRows);
        // An empty registry isn't an error here. fetchBlock is left to find the end.
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        release(h);
        return DB_CLI_ERR_DBMS;
    }
    h->active = 1;
    return fetchBlock(conn, h);
}

} // namespace

// Serves one registration a call from the buffered block and fetches only when that block is used
// up. The caller repeats the call with restart at zero until it gets a non-zero code.
int DB_registration_scan(_DB_ConnectionRecord* conn, int32_t restart, ZE_REGINFO* reg) {
    DB_ScanHolder* h = db_scan_holder_get(conn, DB_SCAN_REGISTRATION);
    if (h == nullptr)
        return -12;
    if (restart) {
        const int rc = start(conn, h);
        if (rc != 0)
            return rc;
    } else if (!h->active) {
        return -14;
    }
    if (h->rows_left == 0 && !h->at_end) {
        const int rc = fetchBlock(conn, h);
        if (rc != 0)
            return rc;
    }
    // Still no rows after the fetch above means the end, also on the first call for an empty
    // registry. Since release clears active, a further call without restart gives -14, not the end
    // code again.
    if (h->rows_left == 0) {
        release(h);
        db_commit_ddlsql2(conn);
        return DB_CLI_END_OF_ROWS;
    }
    const auto* r = static_cast<const RegRows*>(h->rows);
    // next_row and rows_left move together: one is the index to serve, the other what remains of
    // the block.
    const int32_t i = h->next_row++;
    --h->rows_left;
    std::memset(reg, 0, sizeof *reg);
    std::memcpy(reg->tag, "ReG", 4);
    reg->id = r->id[i];
    copyText(reg->database, 32, r->database[i], r->ind[1][i]);
    copyText(reg->table, 160, r->table[i], r->ind[2][i]);
    copyText(reg->owner, 32, r->owner[i], r->ind[3][i]);
    copyText(reg->rowid_column, 32, r->rowid[i], r->ind[4][i]);
    copyText(reg->description, 64, r->description[i], r->ind[5][i]);
    // A NULL integer becomes 0, so the caller can't tell it from a stored 0.
    reg->flags = r->ind[6][i] == SQL_NULL_DATA ? 0 : r->flags[i];
    reg->registration_date = r->ind[7][i] == SQL_NULL_DATA ? 0 : r->date[i];
    copyText(reg->config_keyword, 32, r->keyword[i], r->ind[8][i]);
    reg->minimum_id = r->ind[9][i] == SQL_NULL_DATA ? 0 : r->minimum[i];
    copyText(reg->view_name, 160, r->view[i], r->ind[10][i]);
    return 0;
}

// Does nothing if the connection has no holder for this scan. Otherwise it commits even when the
// holder is already idle.
void db_registration_scan_end(_DB_ConnectionRecord* conn) {
    if (conn != nullptr && conn->scan_holders[DB_SCAN_REGISTRATION] != nullptr) {
        release(conn->scan_holders[DB_SCAN_REGISTRATION]);
        db_commit_ddlsql2(conn);
    }
}
