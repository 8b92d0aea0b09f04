// The read of STATES in the older lineage forms, for the lineage upgrade.
#include "dbstate_read_old.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbheld_stmts.h"
#include "dbstate_scan.h"
#include "dbsystab_util.h"
#include "zelrecdefs.h"
#include "zelshape.h"

using namespace db2cli;
using db2sys::sqlf;

namespace {

// Hands out STATES one state a call while fetching them from DB2 in blocks. A start call builds
// the query and binds its columns to one heap buffer in the connection's scan holder; later calls
// take the next buffered row and fetch a new block once the buffer is used up. The row becomes a
// ZE_STATEINFO whose lineage is either copied from the row or looked up by a second statement and
// coded here. The holder keeps buffer, statements, counters and the last lineage between calls.
enum { kOldRows = DB_STATE_SCAN_ROWS, kOldOwnerUnits = 32, kOldLineageBytes = 256 };

// The holder's row buffer: one block of states, and the lineage lookup's
// parameter and column of the form keyed by state.
struct OldStateRows {
    // Set at the start, so that later calls read the rows in the form the query was built for,
    // whatever lineage_table_form they pass.
    int32_t keyed;
    int64_t ids[kOldRows];
    WCHAR owners[kOldRows][kOldOwnerUnits];
    SQL_TIMESTAMP_STRUCT created[kOldRows];
    SQL_TIMESTAMP_STRUCT closed[kOldRows];
    int32_t lengths[kOldRows];
    unsigned char lineages[kOldRows][kOldLineageBytes];
    int32_t spare[kOldRows];
    // One indicator array a column: 2 and 3 belong to the times, 4 to the length, 5 to the
    // lineage. The keyed form has no use for 4 and 5.
    SQLLEN ind[7][kOldRows];
    int64_t lookup_state;
    int64_t lookup_id;
    SQLLEN lookup_ind;
};

// A return of 0 does not promise rows: at the end of the result it sets at_end and leaves
// rows_left at 0, which the caller must test.
int oldFetchBlock(_DB_ConnectionRecord* conn, DB_ScanHolder* h) {
    h->rows_left = h->next_row = 0;
    const int rc = db_cli_fetch(&h->stmt[0]);
    if (rc == DB_CLI_END_OF_ROWS) {
        h->at_end = 1;
        return 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &h->stmt[0]);
        db_scan_holder_reset(h);
        return DB_CLI_ERR_DBMS;
    }
    const SQLULEN rows = db_cli_get_num_rows(&h->stmt[0]);
    h->rows_left = static_cast<int32_t>(rows);
    h->total += static_cast<int64_t>(rows);
    // A block that is not full is the last. 250 states come as 100, 100 and 50, and the third
    // block sets at_end; 200 states need a third, empty fetch to find the end.
    if (rows < kOldRows)
        h->at_end = 1;
    return 0;
}

// mktime takes the fields as local time, so the result depends on the time zone of the process.
int32_t oldCalendar(const SQL_TIMESTAMP_STRUCT& ts) {
    struct tm t;
    db_dbms_to_zel_date(&ts, &t, SQL_TIMESTAMP);
    return static_cast<int32_t>(std::mktime(&t));
}

// The lineage coded as the records carry it: a varLONG byte count, then the ids.
unsigned char* oldEncodeLineage(const std::vector<int64_t>& ids) {
    const LONG n = static_cast<LONG>(ids.size());
    // The leading count is in bytes, not ids: three ids coded in 5 bytes get a 5 in front. An
    // empty lineage still gets a block with just the coded 0, so null means that malloc failed.
    const LONG body = n > 0 ? ZES_size_varINT64_array(ids.data(), n) : 0;
    const LONG head = ZES_size_varLONG_array(&body, 1);
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(head + body)));
    if (out == nullptr)
        return nullptr;
    unsigned char* p = ZES_encode_varLONG(body, out);
    for (int64_t id : ids)
        p = ZES_encode_varINT64(id, p);
    return out;
}

// The keyed form's lineage of one state: its rows but the last (the state).
int kOldeyedLineage(_DB_ConnectionRecord* conn, DB_ScanHolder* h, int64_t state_id,
                    ZE_STATEINFO* state) {
    auto* r = static_cast<OldStateRows*>(h->rows);
    DB_CLI_DEF* lookup = &h->stmt[1];
    // Prepared for the first state and reused for the others. Parameter and column are bound by
    // address into the row buffer, so each run needs only a new lookup_state.
    if (!db_cli_is_open(lookup)) {
        db_cli_init(conn, lookup);
        int rc = db_cli_prepare_stmt(lookup, u"SELECT lineage_id FROM   zel.state_lineages WHERE "
                                             u" state_id = ? ORDER BY lineage_id");
        if (rc == 0)
            rc = db_cli_bind_by_pos(lookup, SQL_C_SBIGINT, SQL_BIGINT, 0, &r->lookup_state, 0,
                                    nullptr);
        if (rc == 0)
            rc = db_cli_define_by_pos(lookup, SQL_C_SBIGINT, &r->lookup_id, sizeof r->lookup_id,
                                      &r->lookup_ind);
        if (rc != 0) {
            db_cli_set_xerr(conn, lookup);
            db_cli_free(lookup);
            return DB_CLI_ERR_DBMS;
        }
    }
    r->lookup_state = state_id;
    int rc = db_cli_execute_stmt(lookup, 1);
    std::vector<int64_t> ids;
    while (rc == 0 && (rc = db_cli_fetch(lookup)) == 0)
        ids.push_back(r->lookup_id);
    db_cli_close(lookup);
    // Two codes are a normal finish: the end of the fetched rows, and an execute that found none.
    if (rc != DB_CLI_END_OF_ROWS && rc != DB_CLI_NO_ROWS) {
        db_cli_set_xerr(conn, lookup);
        return DB_CLI_ERR_DBMS;
    }
    // The state is the last row as long as its ancestors have lower ids. State 7 with rows 0, 3
    // and 7 gets the lineage 0, 3 and the length 2.
    if (!ids.empty())
        ids.pop_back();
    state->lineage_length = static_cast<LONG>(ids.size());
    state->lineage = oldEncodeLineage(ids);
    return state->lineage != nullptr ? 0 : -12;
}

int oldStart(_DB_ConnectionRecord* conn, DB_ScanHolder* h, const WCHAR* condition, int32_t keyed) {
    db_scan_holder_reset(h);
    // The columns are bound to this block, so it must stay in place for as long as the statement
    // fetches.
    auto* r = static_cast<OldStateRows*>(std::calloc(1, sizeof(OldStateRows)));
    if (r == nullptr)
        return -12;
    h->rows = r;
    r->keyed = keyed;
    std::u16string where = u" ";
    // The condition comes without the word WHERE; null or empty leaves a blank, which selects
    // every state.
    if (condition != nullptr && condition[0] != 0) {
        where = u"WHERE ";
        where += condition;
    }
    const std::u16string sql =
        keyed ? sqlf("SELECT state_id,owner,creation_time,closing_time,state_id FROM %s.states "
                     "%U %s",
                     "ZEL", where.c_str(), " ")
              : sqlf("SELECT state_id,owner,creation_time,closing_time,       "
                     "lineage_length,BLOB(lineage) lineage,state_id FROM %s.states %U %s",
                     "ZEL", where.c_str(), " ");
    DB_CLI_DEF* def = &h->stmt[0];
    db_cli_init(conn, def);
    int rc = db_cli_prepare_stmt(def, sql.c_str());
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        db_scan_holder_reset(h);
        return rc;
    }
    int col = 0;
    rc = db_cli_define_by_pos(def, SQL_C_SBIGINT, r->ids, sizeof r->ids[0], r->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, r->owners, kOldOwnerUnits, r->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_TYPE_TIMESTAMP, r->created, sizeof r->created[0],
                                  r->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_TYPE_TIMESTAMP, r->closed, sizeof r->closed[0],
                                  r->ind[col++]);
    if (rc == 0 && !keyed) {
        rc =
            db_cli_define_by_pos(def, SQL_C_SLONG, r->lengths, sizeof r->lengths[0], r->ind[col++]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_BINARY, r->lineages, kOldLineageBytes,
                                      r->ind[col++]);
    }
    // The last column keeps indicator 6 in both forms, though it is fifth in the keyed select list
    // and seventh in the other.
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, r->spare, sizeof r->spare[0], r->ind[6]);
    if (rc == 0) {
        rc = db_cli_execute_stmt(def, kOldRows);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        db_scan_holder_reset(h);
        return DB_CLI_ERR_DBMS;
    }
    h->active = 1;
    return oldFetchBlock(conn, h);
}

} // namespace

int db_old_state_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                      int32_t lineage_table_form, ZE_STATEINFO* state) {
    DB_ScanHolder* h = db_scan_holder_get(conn, DB_SCAN_OLD_STATE);
    if (h == nullptr)
        return -12;
    if (operation == DB_STATE_SCAN_END) {
        db_scan_holder_reset(h);
        return 0;
    }
    if (operation == DB_STATE_SCAN_START) {
        // A successful start falls through to the code below, so the same call already returns the
        // first state.
        const int rc = oldStart(conn, h, condition, lineage_table_form);
        if (rc != 0)
            return rc;
    } else if (!h->active) {
        return -14;
    }
    // The lineage given out by the previous call dies here. Clearing the pointer keeps the early
    // returns below from leaving a freed block in the holder.
    std::free(h->lineage);
    h->lineage = nullptr;
    if (h->rows_left == 0 && !h->at_end) {
        const int rc = oldFetchBlock(conn, h);
        if (rc != 0)
            return rc;
    }
    if (h->rows_left == 0) {
        db_scan_holder_reset(h);
        return DB_CLI_END_OF_ROWS;
    }
    auto* r = static_cast<OldStateRows*>(h->rows);
    const int32_t i = h->next_row++;
    --h->rows_left;
    std::memset(state, 0, sizeof *state);
    std::memcpy(state->tag, "StA", 4);
    state->state_id = r->ids[i];
    std::memcpy(state->owner, r->owners[i], sizeof state->owner);
    state->owner[kOldOwnerUnits - 1] = 0;
    state->creation_time = r->ind[2][i] == SQL_NULL_DATA ? 0 : oldCalendar(r->created[i]);
    state->closing_time = r->ind[3][i] == SQL_NULL_DATA ? 0 : oldCalendar(r->closed[i]);
    if (r->keyed) {
        const int rc = kOldeyedLineage(conn, h, state->state_id, state);
        // Handed to the holder before rc is looked at; after a failed lookup it is the null left
        // by the memset.
        h->lineage = state->lineage;
        return rc;
    }
    // The row's lineage is coded already; it is copied, the row buffer being
    // refilled by the next block.
    const SQLLEN bytes = r->ind[5][i];
    // A state without a stored lineage is no error: it returns 0 with a null lineage and length 0
    // from the memset.
    if (bytes == SQL_NULL_DATA || bytes <= 0)
        return 0;
    const size_t n =
        static_cast<size_t>(bytes < SQLLEN{kOldLineageBytes} ? bytes : SQLLEN{kOldLineageBytes});
    state->lineage = static_cast<unsigned char*>(std::malloc(n));
    if (state->lineage == nullptr)
        return -12;
    std::memcpy(state->lineage, r->lineages[i], n);
    state->lineage_length = r->ind[4][i] == SQL_NULL_DATA ? 0 : r->lengths[i];
    h->lineage = state->lineage;
    return 0;
}
