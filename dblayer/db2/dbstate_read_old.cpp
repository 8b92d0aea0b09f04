// The reads of STATES behind the lineage upgrade: the parentage scan and the
// scan of the older lineage forms.
#include "dbstate_read_old.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbsystab_util.h"
#include "zelrecdefs.h"
#include "zelshape.h"

using namespace db2cli;
using db2sys::logf;
using db2sys::sqlf;

namespace db2old {

// Reads the states table in blocks of up to kRows rows into arrays kept in a record on the
// connection, and hands out one state a call. The parentage scan and the older-lineage scan have
// separate contexts, so one of each can be open together. START runs the statement, loads the
// first block and goes on into the same hand-out code as NEXT. A lineage comes either from a
// second statement, run per state, or from a copy of the row's own bytes. Running out of rows, a
// failed block fetch or END releases the statements, while the context itself stays until
// db_state_upgrade_scans_free.
enum { kRows = 100, kOwnerUnits = 32, kLineageBytes = 256 };

// The statement writes straight into these arrays, whose addresses are bound at START, so the
// record must stay in place while the scan is open.
struct ParentageScan {
    DB_CLI_DEF def;
    bool active;
    bool end;
    SQLULEN count; // rows in the buffer
    // Index of the next row to hand out; next equal to count means the buffer is used up.
    SQLULEN next;
    int64_t ids[kRows];
    int64_t parents[kRows];
    SQLLEN ind[2][kRows];
};

// Context of the older-lineage scan. def fills the row arrays and lookup, used in the keyed form,
// fills lookup_id one row at a time.
struct OldScan {
    DB_CLI_DEF def;
    DB_CLI_DEF lookup; // the keyed form's lineage of one state
    bool active;
    bool end;
    int32_t keyed;
    SQLULEN count;
    SQLULEN next;
    int64_t ids[kRows];
    WCHAR owners[kRows][kOwnerUnits];
    SQL_TIMESTAMP_STRUCT created[kRows];
    SQL_TIMESTAMP_STRUCT closed[kRows];
    int32_t lengths[kRows];
    unsigned char lineages[kRows][kLineageBytes];
    int32_t spare[kRows];
    // The first index is the column's place in the SELECT list: 0 id, 1 owner, 2 creation, 3
    // closing. The row form goes on with 4 length, 5 lineage and 6 the repeated id; the keyed form
    // has the repeated id at 4.
    SQLLEN ind[7][kRows];
    // Bound as the lookup's parameter by address, so a new value takes effect at the next
    // execution.
    int64_t lookup_state;
    int64_t lookup_id;
    SQLLEN lookup_ind;
    unsigned char* last_lineage; // handed out, freed by the next call
};

} // namespace db2old

struct DB_StateUpgradeScans {
    db2old::ParentageScan parentage;
    db2old::OldScan old;
};

namespace {

using namespace db2old;

// The context is made at the first call and is null when memory runs out. It has to be zeroed,
// because START ends the previous scan first and so passes statements that were never initialised
// to db_cli_free.
DB_StateUpgradeScans* scansOf(_DB_ConnectionRecord* conn) {
    if (conn->state_upgrade_scans == nullptr)
        conn->state_upgrade_scans =
            static_cast<DB_StateUpgradeScans*>(std::calloc(1, sizeof(DB_StateUpgradeScans)));
    return conn->state_upgrade_scans;
}

void endParentage(ParentageScan* s) {
    db_cli_free(&s->def);
    s->active = false;
    s->end = false;
    s->count = s->next = 0;
}

// Also frees the lineage handed out last, so the caller's state->lineage is invalid from here on.
void endOld(OldScan* s) {
    db_cli_free(&s->def);
    db_cli_free(&s->lookup);
    std::free(s->last_lineage);
    s->last_lineage = nullptr;
    s->active = false;
    s->end = false;
    s->count = s->next = 0;
}

// The next block of the scan's statement: 0 (rows in count, end set after
// the last block) or -51 with the connection's extended error.
int fetchBlock(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, SQLULEN* count, SQLULEN* next,
               bool* end) {
    *count = *next = 0;
    int rc = db_cli_fetch(def);
    // The end of rows is a normal result: count stays 0 and the caller sees an empty block with
    // end set.
    if (rc == DB_CLI_END_OF_ROWS) {
        *end = true;
        return 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        return DB_CLI_ERR_DBMS;
    }
    *count = db_cli_get_num_rows(def);
    // A short block is the last one. 250 rows arrive as 100, 100 and 50, and the third sets end;
    // with 200 rows a third fetch is needed to find the end.
    if (*count < kRows)
        *end = true;
    return 0;
}

// mktime reads the fields as local time, so the result depends on the time zone of the process.
int32_t calendar(const SQL_TIMESTAMP_STRUCT& ts) {
    struct tm t;
    db_dbms_to_zel_date(&ts, &t, SQL_TIMESTAMP);
    return static_cast<int32_t>(std::mktime(&t));
}

// The lineage coded as the records carry it: a varLONG byte count, then the ids.
unsigned char* encodeLineage(const std::vector<int64_t>& ids) {
    // The sizes are worked out before anything is written, because the byte count stands in front
    // of the ids and its own coded length depends on its value. The buffer is exactly head + body
    // bytes, so the size functions and the encoders must agree. Without ids the body is 0 and just
    // the coded count is written, which leaves null to mean a failed allocation.
    const LONG n = static_cast<LONG>(ids.size());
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
int keyedLineage(_DB_ConnectionRecord* conn, OldScan* s, int64_t state_id, ZE_STATEINFO* state) {
    // The lookup is prepared at the first state of a scan and executed again for the following
    // ones; endOld releases it.
    if (!db_cli_is_open(&s->lookup)) {
        db_cli_init(conn, &s->lookup);
        int rc = db_cli_prepare_stmt(&s->lookup, u"SELECT lineage_id FROM   zel.state_lineages "
                                                 u"WHERE  state_id = ? ORDER BY lineage_id");
        if (rc == 0)
            rc = db_cli_bind_by_pos(&s->lookup, SQL_C_SBIGINT, SQL_BIGINT, 0, &s->lookup_state, 0,
                                    nullptr);
        if (rc == 0)
            rc = db_cli_define_by_pos(&s->lookup, SQL_C_SBIGINT, &s->lookup_id, sizeof s->lookup_id,
                                      &s->lookup_ind);
        if (rc != 0) {
            // The error is taken from the statement before it is freed. Freed, it counts as not
            // open, and the next call prepares it again.
            db_cli_set_xerr(conn, &s->lookup);
            db_cli_free(&s->lookup);
            return DB_CLI_ERR_DBMS;
        }
    }
    s->lookup_state = state_id;
    int rc = db_cli_execute_stmt(&s->lookup, 1);
    std::vector<int64_t> ids;
    // Leaving the loop with a non-zero rc is the normal way out; DB_CLI_END_OF_ROWS is sorted from
    // real failures below.
    while (rc == 0 && (rc = db_cli_fetch(&s->lookup)) == 0)
        ids.push_back(s->lookup_id);
    // Closed but not freed, so that the prepared statement can run for the next state.
    db_cli_close(&s->lookup);
    if (rc != DB_CLI_END_OF_ROWS && rc != DB_CLI_NO_ROWS) {
        db_cli_set_xerr(conn, &s->lookup);
        return DB_CLI_ERR_DBMS;
    }
    // Relies on the ORDER BY and on a state's id being higher than its ancestors' ids: for state 7
    // the rows 0, 3, 7 become the lineage 0, 3 with length 2.
    if (!ids.empty())
        ids.pop_back();
    state->lineage_length = static_cast<LONG>(ids.size());
    state->lineage = encodeLineage(ids);
    return state->lineage != nullptr ? 0 : -12;
}

// The condition goes into the text as it stands, without the word WHERE; null and an empty string
// both select all states.
int startOld(_DB_ConnectionRecord* conn, OldScan* s, const WCHAR* condition, int32_t keyed) {
    std::u16string where = u" ", order = u" ";
    if (condition != nullptr && condition[0] != 0) {
        where = u"WHERE ";
        where += condition;
    }
    const std::u16string sql =
        keyed ? sqlf("SELECT state_id,owner,creation_time,closing_time,state_id FROM %s.states "
                     "%U %U",
                     "ZEL", where.c_str(), order.c_str())
              : sqlf("SELECT state_id,owner,creation_time,closing_time,       "
                     "lineage_length,BLOB(lineage) lineage,state_id FROM %s.states %U %U",
                     "ZEL", where.c_str(), order.c_str());
    db_cli_init(conn, &s->def);
    int rc = db_cli_prepare_stmt(&s->def, sql.c_str());
    if (rc != 0) {
        db_cli_set_xerr(conn, &s->def);
        db_cli_free(&s->def);
        return rc;
    }
    // col keeps the indicator arrays in step with the SELECT list, so the last column uses ind[4]
    // in the keyed form and ind[6] otherwise. A column added to one statement needs its define at
    // the same place.
    int col = 0;
    rc = db_cli_define_by_pos(&s->def, SQL_C_SBIGINT, s->ids, sizeof s->ids[0], s->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&s->def, SQL_C_WCHAR, s->owners, kOwnerUnits, s->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&s->def, SQL_C_TYPE_TIMESTAMP, s->created, sizeof s->created[0],
                                  s->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&s->def, SQL_C_TYPE_TIMESTAMP, s->closed, sizeof s->closed[0],
                                  s->ind[col++]);
    if (rc == 0 && !keyed) {
        rc = db_cli_define_by_pos(&s->def, SQL_C_SLONG, s->lengths, sizeof s->lengths[0],
                                  s->ind[col++]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&s->def, SQL_C_BINARY, s->lineages, kLineageBytes,
                                      s->ind[col++]);
    }
    if (rc == 0)
        rc =
            db_cli_define_by_pos(&s->def, SQL_C_SLONG, s->spare, sizeof s->spare[0], s->ind[col++]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&s->def, kRows);
    // DB_CLI_NO_ROWS is no failure here; the block fetch below turns it into an empty scan.
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        db_cli_set_xerr(conn, &s->def);
        db_cli_free(&s->def);
        return DB_CLI_ERR_DBMS;
    }
    s->keyed = keyed;
    s->active = true;
    s->end = false;
    // Loading the first block now lets the START call return a state itself.
    rc = fetchBlock(conn, &s->def, &s->count, &s->next, &s->end);
    if (rc != 0)
        endOld(s);
    return rc;
}

} // namespace

int db_state_parentage_scan(_DB_ConnectionRecord* conn, int32_t operation, int64_t* state_id,
                            int64_t* parent_id) {
    DB_StateUpgradeScans* scans = scansOf(conn);
    if (scans == nullptr)
        return -12;
    ParentageScan* s = &scans->parentage;
    if (operation == DB_STATE_SCAN_END) {
        endParentage(s);
        return 0;
    }
    if (operation == DB_STATE_SCAN_START) {
        // A START during a running scan drops that scan and begins again from the first state.
        endParentage(s);
        db_cli_init(conn, &s->def);
        const std::u16string sql =
            sqlf("SELECT state_id,parent_state_id FROM %s.states ORDER BY state_id", "ZEL");
        int rc = db_cli_prepare_stmt(&s->def, sql.c_str());
        if (rc != 0) {
            db_cli_set_xerr(conn, &s->def);
            db2sys::logDbmsError(conn);
            db_cli_free(&s->def);
            return rc;
        }
        rc = db_cli_define_by_pos(&s->def, SQL_C_SBIGINT, s->ids, sizeof s->ids[0], s->ind[0]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&s->def, SQL_C_SBIGINT, s->parents, sizeof s->parents[0],
                                      s->ind[1]);
        if (rc == 0)
            rc = db_cli_execute_stmt(&s->def, kRows);
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            db_cli_set_xerr(conn, &s->def);
            endParentage(s);
            return DB_CLI_ERR_DBMS;
        }
        s->active = true;
        rc = fetchBlock(conn, &s->def, &s->count, &s->next, &s->end);
        if (rc != 0) {
            endParentage(s);
            return rc;
        }
    } else if (!s->active) {
        return -14;
    }
    // Refills when the buffer is used up and the last block has not been seen; right after START
    // the rows just loaded are used first.
    if (s->next >= s->count && !s->end) {
        int rc = fetchBlock(conn, &s->def, &s->count, &s->next, &s->end);
        if (rc != 0) {
            endParentage(s);
            return rc;
        }
    }
    // Still empty after the refill means that no state is left. With 200 states the call after the
    // last one returns DB_CLI_END_OF_ROWS and leaves the outputs untouched; a NEXT after that
    // finds no active scan and returns -14.
    if (s->next >= s->count) {
        endParentage(s);
        return DB_CLI_END_OF_ROWS;
    }
    *state_id = s->ids[s->next];
    *parent_id = s->parents[s->next];
    ++s->next;
    return 0;
}

int db_old_state_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                      int32_t lineage_table_form, ZE_STATEINFO* state) {
    DB_StateUpgradeScans* scans = scansOf(conn);
    if (scans == nullptr)
        return -12;
    OldScan* s = &scans->old;
    if (operation == DB_STATE_SCAN_END) {
        endOld(s);
        return 0;
    }
    if (operation == DB_STATE_SCAN_START) {
        endOld(s);
        int rc = startOld(conn, s, condition, lineage_table_form);
        if (rc != 0)
            return rc;
    } else if (!s->active) {
        return -14;
    }
    // The previous lineage is freed before the next state is read, so a caller that wants to keep
    // it must copy it first.
    std::free(s->last_lineage);
    s->last_lineage = nullptr;
    if (s->next >= s->count && !s->end) {
        int rc = fetchBlock(conn, &s->def, &s->count, &s->next, &s->end);
        if (rc != 0) {
            endOld(s);
            return rc;
        }
    }
    if (s->next >= s->count) {
        endOld(s);
        return DB_CLI_END_OF_ROWS;
    }
    // The row counts as handed out before its lineage is read. When the keyed lookup fails, the
    // scan stays active and the next call goes on with the following state.
    const SQLULEN r = s->next++;
    // Overwrites the whole record, including the lineage pointer, which is not freed here; the
    // caller must not pass a record holding memory of its own.
    std::memset(state, 0, sizeof *state);
    std::memcpy(state->tag, "StA", 4);
    state->state_id = s->ids[r];
    std::memcpy(state->owner, s->owners[r], sizeof state->owner);
    state->owner[kOwnerUnits - 1] = 0;
    state->creation_time = s->ind[2][r] == SQL_NULL_DATA ? 0 : calendar(s->created[r]);
    state->closing_time = s->ind[3][r] == SQL_NULL_DATA ? 0 : calendar(s->closed[r]);
    // Must return before the code below, since ind[5] is not filled in the keyed form.
    if (s->keyed) {
        int rc = keyedLineage(conn, s, state->state_id, state);
        // On failure the pointer is still null from the memset or the failed encoding, so storing
        // it does no harm.
        s->last_lineage = state->lineage;
        return rc;
    }
    // The row's lineage is already coded; it is copied, the row buffer
    // being refilled by the next block.
    const SQLLEN bytes = s->ind[5][r];
    // A state without lineage leaves state->lineage null here, whereas the keyed form returns a
    // buffer holding the coded zero.
    if (bytes == SQL_NULL_DATA || bytes <= 0) {
        state->lineage_length = 0;
        return 0;
    }
    const size_t n =
        static_cast<size_t>(bytes < SQLLEN{kLineageBytes} ? bytes : SQLLEN{kLineageBytes});
    state->lineage = static_cast<unsigned char*>(std::malloc(n));
    if (state->lineage == nullptr)
        return -12;
    std::memcpy(state->lineage, s->lineages[r], n);
    state->lineage_length = s->ind[4][r] == SQL_NULL_DATA ? 0 : s->lengths[r];
    // The scan keeps ownership and frees the copy at the next call or at its end.
    s->last_lineage = state->lineage;
    return 0;
}

void db_state_upgrade_scans_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->state_upgrade_scans == nullptr)
        return;
    // Both scans end before the context is freed, because their statements are bound to arrays
    // inside it. The pointer is then cleared, so a second call does nothing and a later scan
    // starts with a new context.
    endParentage(&conn->state_upgrade_scans->parentage);
    endOld(&conn->state_upgrade_scans->old);
    std::free(conn->state_upgrade_scans);
    conn->state_upgrade_scans = nullptr;
}
