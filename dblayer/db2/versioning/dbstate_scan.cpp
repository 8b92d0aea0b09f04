// The scans of STATES over several calls (dbstate_scan.h).

#include "dbstate_scan.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbheld_stmts.h"
#include "zel_errors.h"

using namespace db2cli;

namespace {

// Walks the state tree as pairs of state and parent id, in ascending state order, one pair a call.
// A start runs the query and fills a buffer of rows in the connection's scan holder; later calls
// empty that buffer and refill it until a fetch shows the end. The holder carries the position
// between calls, and the scan resets it at the end or on a failed fetch.
constexpr WCHAR kParentage[] = u"SELECT state_id,parent_state_id FROM ZEL.states ORDER BY state_id";

struct ParentageRows {
    int64_t state[DB_STATE_SCAN_ROWS];
    int64_t parent[DB_STATE_SCAN_ROWS];
    SQLLEN state_ind[DB_STATE_SCAN_ROWS];
    SQLLEN parent_ind[DB_STATE_SCAN_ROWS];
};

// Leaves the end to the caller: it returns 0 with rows_left at 0 when nothing more came, and an
// error only when the fetch failed.
int dssFetch(_DB_ConnectionRecord* conn, DB_ScanHolder* h) {
    const int rc = db_cli_fetch(&h->stmt[0]);
    if (rc == DB_CLI_END_OF_ROWS) {
        h->at_end = 1;
        h->rows_left = 0;
        return 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &h->stmt[0]);
        db_scan_holder_reset(h);
        return DB_CLI_ERR_DBMS;
    }
    const SQLULEN rows = db_cli_get_num_rows(&h->stmt[0]);
    h->rows_left = static_cast<int32_t>(rows);
    h->next_row = 0;
    h->total += static_cast<int64_t>(rows);
    // A short block spares a further fetch, but its rows are still to be given out, so at_end
    // alone does not end the scan.
    if (rows < DB_STATE_SCAN_ROWS)
        h->at_end = 1;
    return 0;
}

int dssStart(_DB_ConnectionRecord* conn, DB_ScanHolder* h) {
    db_scan_holder_reset(h);
    auto* rows = static_cast<ParentageRows*>(std::calloc(1, sizeof(ParentageRows)));
    if (rows == nullptr)
        return ZE_OUT_OF_SVMEM;
    h->rows = rows;
    DB_CLI_DEF* def = &h->stmt[0];
    db_cli_init(conn, def);
    int rc = db_cli_prepare_stmt(def, kParentage);
    if (rc != 0) {
        db_dberr_of(conn, def, rc);
        db_scan_holder_reset(h);
        return rc;
    }
    rc = db_cli_define_by_pos(def, SQL_C_SBIGINT, rows->state, sizeof rows->state[0],
                              rows->state_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SBIGINT, rows->parent, sizeof rows->parent[0],
                                  rows->parent_ind);
    if (rc == 0) {
        rc = db_cli_execute_stmt(def, DB_STATE_SCAN_ROWS);
        // An empty STATES is not a failed start; the caller gets the end of rows instead.
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        db_scan_holder_reset(h);
        return DB_CLI_ERR_DBMS;
    }
    h->active = 1;
    return dssFetch(conn, h);
}

} // namespace

int db_state_parentage_scan(_DB_ConnectionRecord* conn, int mode, int64_t* state_id,
                            int64_t* parent_id) {
    // Both output pointers are required in every mode, even for the end call, which does not write
    // to them.
    if (conn == nullptr || state_id == nullptr || parent_id == nullptr)
        return ZE_INVALID_POINTER;
    DB_ScanHolder* h = db_scan_holder_get(conn, DB_SCAN_STATE_PARENTAGE);
    if (h == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (mode == DB_STATE_SCAN_END) {
        db_scan_holder_reset(h);
        return 0;
    }
    if (mode == DB_STATE_SCAN_START) {
        const int rc = dssStart(conn, h);
        if (rc != 0)
            return rc;
    } else if (!h->active) {
        return DB_CLI_END_OF_ROWS;
    }
    if (h->rows_left == 0 && !h->at_end) {
        const int rc = dssFetch(conn, h);
        if (rc != 0)
            return rc;
    }
    // Reached only with at_end set, since a refill was tried above. A further next call gets the
    // end of rows again, not an error.
    if (h->rows_left == 0) {
        db_scan_holder_reset(h);
        return DB_CLI_END_OF_ROWS;
    }
    const auto* rows = static_cast<const ParentageRows*>(h->rows);
    // The index is taken before the counters move. A null parent is given out as -1: a row of
    // state 0 with no parent yields 0 and -1.
    const int32_t i = h->next_row++;
    --h->rows_left;
    *state_id = rows->state[i];
    *parent_id = rows->parent_ind[i] == SQL_NULL_DATA ? -1 : rows->parent[i];
    return 0;
}
