// The reads of STATES: the point queries, the state scan, the range scan,
// the tables modified in a list of states, and the first row of the table.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbheld_stmts.h"
#include "dbname.h"
#include "dbstate_read_old.h"
#include "dbstate_scan.h"
#include "dbtrans.h"
#include "dbversions_io.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelutil.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

enum { kStRows = DB_STATE_SCAN_ROWS, kStOwnerUnits = 32, kStTextUnits = 1024 };

const char kStTag[4] = {'S', 't', 'A', 0};
const WCHAR kStFullScan[] = u"1 = 1 ORDER BY state_id";

// One state row as the point queries bind it.
struct StPoint {
    int64_t id, lineage, parent;
    WCHAR owner[kStOwnerUnits];
    SQL_TIMESTAMP_STRUCT created, closed;
    SQLLEN ind[6];
    int64_t param;
    SQLLEN param_ind;
};

// A block of state rows as the scans bind them (column-wise).
struct StBlock {
    int64_t ids[kStRows], lineages[kStRows], parents[kStRows];
    WCHAR owners[kStRows][kStOwnerUnits];
    SQL_TIMESTAMP_STRUCT created[kStRows], closed[kStRows];
    int32_t spare[kStRows];
    SQLLEN ind[7][kStRows];
    // The range scan's parameters.
    int64_t low, high, name;
};

int32_t stSeconds(const SQL_TIMESTAMP_STRUCT& ts) {
    struct tm t;
    db_dbms_to_zel_date(&ts, &t, SQL_TIMESTAMP);
    return static_cast<int32_t>(std::mktime(&t));
}

// The owner text ended after its returned length (bytes).
void stCopyOwner(WCHAR* to, const WCHAR* from, SQLLEN ind) {
    size_t units = 0;
    if (ind != SQL_NULL_DATA && ind > 0)
        units = static_cast<size_t>(ind) / sizeof(WCHAR);
    if (units > kStOwnerUnits - 1)
        units = kStOwnerUnits - 1;
    std::memcpy(to, from, units * sizeof(WCHAR));
    to[units] = 0;
}

void stFill(ZE_STATEINFO* s, int64_t id, int64_t lineage, const WCHAR* owner, SQLLEN owner_ind,
            const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& closed,
            SQLLEN closed_ind) {
    s->state_id = id;
    s->lineage_name = lineage;
    stCopyOwner(s->owner, owner, owner_ind);
    s->creation_time = stSeconds(created);
    s->closing_time = closed_ind == SQL_NULL_DATA ? 0 : stSeconds(closed);
}

// Defines the six state columns of a block (and the trailing 32-bit id when
// spare is set).
int stDefineBlock(DB_CLI_DEF* def, StBlock* b, bool spare) {
    int rc = db_cli_define_by_pos(def, SQL_C_SBIGINT, b->ids, sizeof b->ids[0], b->ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, b->owners, kStOwnerUnits, b->ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_TYPE_TIMESTAMP, b->created, sizeof b->created[0],
                                  b->ind[2]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_TYPE_TIMESTAMP, b->closed, sizeof b->closed[0],
                                  b->ind[3]);
    if (rc == 0)
        rc =
            db_cli_define_by_pos(def, SQL_C_SBIGINT, b->lineages, sizeof b->lineages[0], b->ind[4]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SBIGINT, b->parents, sizeof b->parents[0], b->ind[5]);
    if (rc == 0 && spare)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, b->spare, sizeof b->spare[0], b->ind[6]);
    return rc;
}

// The lineage of a state: from the loaded cache, else (also for a state
// made after the cache was loaded) through the lookup.
int stLineageOf(_DB_ConnectionRecord* conn, int64_t name, int64_t id, int64_t parent,
                unsigned char** list, LONG* count) {
    if (conn->lineage_cache.valid) {
        const int rc = S_cache_lineage_get(conn, name, id, parent, list, count);
        if (rc != DB_STATE_NOT_FOUND)
            return rc;
    }
    return S_execute_lineage_query(conn, name, id, parent, list, count);
}

// The next block of a scan: 0 (the end of the rows marked), or -51 after
// the scan's end.
int stFetchBlock(_DB_ConnectionRecord* conn, DB_ScanHolder* h) {
    h->rows_left = h->next_row = 0;
    const int rc = db_cli_fetch(&h->stmt[0]);
    if (rc == DB_CLI_END_OF_ROWS) {
        h->at_end = 1;
        return 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &h->stmt[0]);
        return DB_CLI_ERR_DBMS;
    }
    const SQLULEN rows = db_cli_get_num_rows(&h->stmt[0]);
    h->rows_left = static_cast<int32_t>(rows);
    h->total += static_cast<int64_t>(rows);
    if (rows < kStRows)
        h->at_end = 1;
    return 0;
}

// The next state of a scan's buffer into the record, with its lineage when
// asked: 0, -4 when none is left (refill is the caller's), or the lookup's
// code.
int stHandOut(_DB_ConnectionRecord* conn, DB_ScanHolder* h, int32_t with_lineage,
              ZE_STATEINFO* state) {
    const auto* b = static_cast<const StBlock*>(h->rows);
    const int32_t i = h->next_row++;
    --h->rows_left;
    // The lineage the record still holds is the scan's.
    std::free(h->lineage);
    h->lineage = nullptr;
    std::memset(state, 0, sizeof *state);
    std::memcpy(state->tag, kStTag, sizeof kStTag);
    stFill(state, b->ids[i], b->lineages[i], b->owners[i], b->ind[1][i], b->created[i],
           b->closed[i], b->ind[3][i]);
    if (!with_lineage)
        return 0;
    unsigned char* list = nullptr;
    LONG count = 0;
    const int rc = stLineageOf(conn, b->lineages[i], b->ids[i], b->parents[i], &list, &count);
    if (rc != 0)
        return rc;
    h->lineage = list;
    state->lineage = list;
    state->lineage_length = count;
    return 0;
}

// ---- The state scan ------------------------------------------------------------------

void stScanEnd(_DB_ConnectionRecord*, DB_ScanHolder* h) {
    // The lineage cache stays loaded for the next scan: a reset.
    db_scan_holder_reset(h);
}

int stScanFail(_DB_ConnectionRecord* conn, DB_ScanHolder* h, DB_CLI_DEF* def) {
    db_cli_set_xerr(conn, def);
    db_scan_holder_reset(h);
    S_free_lineage_query(conn);
    return DB_CLI_ERR_DBMS;
}

// Runs a prepared and bound scan statement (rc the code so far) and reads
// its first block: 0 or the failure, the scan ended on a failure.
int stScanRun(_DB_ConnectionRecord* conn, DB_ScanHolder* h, DB_CLI_DEF* def, int rc) {
    if (rc == 0) {
        rc = db_cli_execute_stmt(def, kStRows);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc != 0)
        return stScanFail(conn, h, def);
    h->active = 1;
    rc = stFetchBlock(conn, h);
    if (rc != 0)
        db_scan_holder_reset(h);
    return rc;
}

// Whether the upper-cased condition holds " ORDER BY ".
bool stOrdersItself(const WCHAR* condition) {
    std::u16string up;
    for (const WCHAR* p = condition; *p; ++p)
        up += (*p >= u'a' && *p <= u'z') ? static_cast<WCHAR>(*p - 32) : *p;
    return up.find(u" ORDER BY ") != std::u16string::npos;
}

int stScanStart(_DB_ConnectionRecord* conn, DB_ScanHolder* h, const WCHAR* condition,
                int32_t with_lineage) {
    db_scan_holder_reset(h);
    const bool full = condition != nullptr && ZES_wstrcmp(condition, kStFullScan) == 0;
    if (with_lineage) {
        int rc = 0;
        if (full)
            rc = S_cache_lineages(conn);
        else if (!conn->lineage_cache.valid)
            rc = S_prepare_lineage_query(conn, 0);
        if (rc != 0)
            return rc;
    }
    auto* b = static_cast<StBlock*>(std::calloc(1, sizeof(StBlock)));
    if (b == nullptr)
        return ZE_OUT_OF_SVMEM;
    h->rows = b;

    std::u16string where = u" ", tail = u"ORDER BY state_id";
    if (condition != nullptr && condition[0] != 0 && !full) {
        where = u"WHERE";
        tail = u" ";
        tail += condition;
        if (!stOrdersItself(condition))
            tail += u" ORDER BY state_id";
    }
    const std::u16string sql =
        u"SELECT state_id,owner,creation_time,closing_time,lineage_name,parent_state_id,state_id "
        u"FROM ZEL.states " +
        where + u" " + tail;
    DB_CLI_DEF* def = &h->stmt[0];
    db_cli_init(conn, def);
    int rc = db_cli_prepare_stmt(def, sql.c_str());
    if (rc == 0)
        rc = stDefineBlock(def, b, true);
    return stScanRun(conn, h, def, rc);
}

// The next state of a running state or range scan (ending it at the last).
int stScanNext(_DB_ConnectionRecord* conn, DB_ScanHolder* h, int32_t with_lineage,
               ZE_STATEINFO* state, void (*end)(_DB_ConnectionRecord*, DB_ScanHolder*)) {
    if (h->rows_left == 0 && !h->at_end) {
        const int rc = stFetchBlock(conn, h);
        if (rc != 0) {
            db_scan_holder_reset(h);
            return rc;
        }
    }
    if (h->rows_left == 0) {
        end(conn, h);
        return ZE_FINISHED;
    }
    return stHandOut(conn, h, with_lineage, state);
}

// ---- The range scan's statement stays prepared ----------------------------------------

void stRangeEnd(_DB_ConnectionRecord*, DB_ScanHolder* h) {
    db_cli_close(&h->stmt[0]);
    std::free(h->lineage);
    h->lineage = nullptr;
    h->rows_left = h->next_row = 0;
    h->at_end = 0;
    h->active = 0;
}

int stRangeStart(_DB_ConnectionRecord* conn, DB_ScanHolder* h, int64_t low, int64_t high,
                 int64_t name, int32_t with_lineage) {
    stRangeEnd(conn, h);
    h->total = 0;
    if (with_lineage && !conn->lineage_cache.valid) {
        const int rc = S_prepare_lineage_query(conn, 0);
        if (rc != 0)
            return rc;
    }
    DB_CLI_DEF* def = &h->stmt[0];
    if (h->rows == nullptr) {
        h->rows = std::calloc(1, sizeof(StBlock));
        if (h->rows == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    auto* b = static_cast<StBlock*>(h->rows);
    int rc = 0;
    if (!db_cli_is_open(def) || !def->prepared) {
        db_cli_init(conn, def);
        rc = db_cli_prepare_stmt(
            def, u"SELECT state_id,owner,creation_time,closing_time, lineage_name,parent_state_id "
                 u"FROM  ZEL.states WHERE  state_id > ? AND state_id < ? AND lineage_name = ? "
                 u"ORDER BY state_id");
        if (rc == 0)
            rc = stDefineBlock(def, b, false);
    }
    db_cli_reset_bind_params(def);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SBIGINT, SQL_BIGINT, 0, &b->low, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SBIGINT, SQL_BIGINT, 0, &b->high, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_SBIGINT, SQL_BIGINT, 0, &b->name, 0, nullptr);
    b->low = low;
    b->high = high;
    b->name = name;
    return stScanRun(conn, h, def, rc);
}

} // namespace

// ---- Point queries ---------------------------------------------------------------------------

int S_query_states_table(_DB_ConnectionRecord* conn, const WCHAR* condition, int64_t state_id,
                         int32_t with_lineage, ZE_STATEINFO* state) {
    if (conn == nullptr || condition == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    int32_t kind = conn->state_query_kind;
    if (kind < 0 || kind >= DB_STATES_QUERIES)
        kind = DB_STATE_QUERY_OTHER;
    DB_HeldQuery& q = conn->states_queries[kind];
    if (kind == DB_STATE_QUERY_OTHER)
        db_held_query_free(&q);
    if (!q.in_use) {
        db_held_query_free(&q);
        auto* p = static_cast<StPoint*>(std::calloc(1, sizeof(StPoint)));
        if (p == nullptr)
            return ZE_OUT_OF_SVMEM;
        q.values = p;
        WCHAR text[kStTextUnits];
        ZES_wsprintf(text,
                     "SELECT state_id,owner,creation_time,closing_time,lineage_name,"
                     "parent_state_id FROM %s.states WHERE %U",
                     "ZEL", condition);
        db_cli_init(conn, &q.def);
        int rc = db_cli_prepare_stmt(&q.def, text);
        q.in_use = 1;
        if (rc == 0)
            rc = db_cli_define_by_pos(&q.def, SQL_C_SBIGINT, &p->id, sizeof p->id, &p->ind[0]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&q.def, SQL_C_WCHAR, p->owner, kStOwnerUnits, &p->ind[1]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&q.def, SQL_C_TYPE_TIMESTAMP, &p->created, sizeof p->created,
                                      &p->ind[2]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&q.def, SQL_C_TYPE_TIMESTAMP, &p->closed, sizeof p->closed,
                                      &p->ind[3]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&q.def, SQL_C_SBIGINT, &p->lineage, sizeof p->lineage,
                                      &p->ind[4]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&q.def, SQL_C_SBIGINT, &p->parent, sizeof p->parent,
                                      &p->ind[5]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&q.def, SQL_C_SBIGINT, SQL_BIGINT, 0, &p->param, 0,
                                    &p->param_ind);
        if (rc != 0) {
            db_cli_set_xerr(conn, &q.def);
            db_held_query_free(&q);
            return DB_CLI_ERR_DBMS;
        }
    }
    auto* p = static_cast<StPoint*>(q.values);
    p->param = state_id;
    p->param_ind = 0;
    int rc = db_cli_execute_stmt(&q.def, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        rc = db_cli_fetch(&q.def);
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_close(&q.def);
        return DB_STATE_NOT_FOUND;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &q.def);
        db_held_query_free(&q);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_close(&q.def);
    ZE_STATEINFO out;
    std::memset(&out, 0, sizeof out);
    stFill(&out, p->id, p->lineage, p->owner, p->ind[1], p->created, p->closed, p->ind[3]);
    if (with_lineage) {
        rc = S_prepare_lineage_query(conn, 0);
        if (rc == 0)
            rc = S_execute_lineage_query(conn, p->lineage, p->id, p->parent, &out.lineage,
                                         &out.lineage_length);
        if (rc != 0)
            return rc;
    }
    std::memcpy(out.tag, kStTag, sizeof kStTag);
    *state = out;
    return 0;
}

int DB_state_get_by_id(_DB_ConnectionRecord* conn, int64_t state_id, int32_t with_lineage,
                       ZE_STATEINFO* state) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    conn->state_query_kind = DB_STATE_QUERY_BY_ID;
    return S_query_states_table(conn, u"state_id = ?", state_id, with_lineage, state);
}

namespace {

int stFlag(_DB_ConnectionRecord* conn, int32_t kind, const WCHAR* condition, int64_t state_id,
           int32_t* flag) {
    if (conn == nullptr || flag == nullptr)
        return ZE_INVALID_POINTER;
    *flag = 0;
    conn->state_query_kind = kind;
    ZE_STATEINFO s;
    const int rc = S_query_states_table(conn, condition, state_id, 0, &s);
    if (rc == 0)
        *flag = 1;
    return rc == DB_STATE_NOT_FOUND ? 0 : rc;
}

} // namespace

int DB_state_has_children(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* flag) {
    return stFlag(conn, DB_STATE_QUERY_CHILDREN, u"parent_state_id = ?", state_id, flag);
}

int DB_state_has_versions(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* flag) {
    WCHAR condition[128];
    ZES_wsprintf(condition, "state_id IN (SELECT state_id FROM %s.versions WHERE state_id = ?)",
                 "ZEL");
    return stFlag(conn, DB_STATE_QUERY_VERSIONS, condition, state_id, flag);
}

// ---- Scans -------------------------------------------------------------------------------------

int S_state_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                 int32_t with_lineage, int32_t old_form, ZE_STATEINFO* state) {
    if (conn == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    if (old_form)
        return db_old_state_scan(conn, operation, condition, 1, state);
    DB_ScanHolder* h = db_scan_holder_get(conn, DB_SCAN_STATE);
    if (h == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (operation == DB_STATE_SCAN_END) {
        stScanEnd(conn, h);
        return 0;
    }
    if (operation == DB_STATE_SCAN_START) {
        const int rc = stScanStart(conn, h, condition, with_lineage);
        if (rc != 0)
            return rc;
    } else if (operation != DB_STATE_SCAN_NEXT || !h->active) {
        return DB_SCAN_NOT_RUNNING;
    }
    return stScanNext(conn, h, with_lineage, state, stScanEnd);
}

int DB_state_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                  int32_t with_lineage, ZE_STATEINFO* state) {
    int rc = S_state_scan(conn, operation, condition, with_lineage, 0, state);
    while (rc == DB_STATE_NOT_FOUND && with_lineage)
        rc = S_state_scan(conn, DB_STATE_SCAN_NEXT, condition, with_lineage, 0, state);
    return rc;
}

int DB_state_range_scan(_DB_ConnectionRecord* conn, int32_t operation, int64_t low_id,
                        int64_t high_id, int64_t lineage_name, int32_t with_lineage,
                        ZE_STATEINFO* state) {
    if (conn == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    DB_ScanHolder* h = db_scan_holder_get(conn, DB_SCAN_STATE_RANGE);
    if (h == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (operation == DB_STATE_SCAN_END) {
        stRangeEnd(conn, h);
        return 0;
    }
    if (operation == DB_STATE_SCAN_START) {
        const int rc = stRangeStart(conn, h, low_id, high_id, lineage_name, with_lineage);
        if (rc != 0)
            return rc;
    } else if (operation != DB_STATE_SCAN_NEXT || !h->active) {
        return DB_SCAN_NOT_RUNNING;
    }
    return stScanNext(conn, h, with_lineage, state, stRangeEnd);
}

// ---- Modified tables -----------------------------------------------------------------------

int DB_state_list_get_modified_mvtables(_DB_ConnectionRecord* conn, const WCHAR*,
                                        const WCHAR* state_list, const _DB_ListSubquery*,
                                        ZES_BITMAP* bitmap) {
    if (conn == nullptr || state_list == nullptr || bitmap == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    std::u16string sql = u"SELECT registration_id FROM ZEL.mvtables_modified WHERE state_id IN (";
    sql += state_list;
    sql += u")";
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == ZE_TABLE_NOEXIST) {
        db_cli_free(&def);
        return 0;
    }
    int32_t ids[kStRows];
    SQLLEN ind[kStRows];
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, ids, sizeof ids[0], ind);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&def, kStRows);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        const SQLULEN rows = db_cli_get_num_rows(&def);
        for (SQLULEN i = 0; i < rows; ++i)
            if (ind[i] != SQL_NULL_DATA && ids[i] > 0)
                ZES_Bitmap_Set(bitmap, ids[i] - 1, 1);
        if (rows < kStRows)
            rc = DB_CLI_END_OF_ROWS;
    }
    if (rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    return 0;
}

int DB_state_list_unflag_modified_mvtables(_DB_ConnectionRecord*, const WCHAR*, const WCHAR*) {
    return 0;
}

// ---- The first row ------------------------------------------------------------------------

int DB_states_def_insert(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state) {
    if (conn == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    time_t now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    struct tm local;
    localtime_r(&now, &local);
    SQL_TIMESTAMP_STRUCT ts;
    db_zel_date_to_dbms(&local, &ts, SQL_TIMESTAMP);
    WCHAR name[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 400];
    db_make_states_table_name(conn, name);
    ZES_wsprintf(text,
                 "INSERT INTO %U  (state_id,                 owner,                 "
                 "creation_time,                 closing_time,                 parent_state_id,  "
                 "               lineage_name)      VALUES (?, ?, ?, ?, ?, ?)",
                 name);
    int64_t id = state->state_id, parent = 0, lineage = state->lineage_name;
    WCHAR owner[kStOwnerUnits] = {0};
    ZES_wstrncpy(owner, state->owner, kStOwnerUnits - 1);
    SQLLEN owner_ind = owner[0] != 0 ? SQL_NTS : SQL_NULL_DATA;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kStOwnerUnits, owner, kStOwnerUnits,
                                &owner_ind);
    if (rc == 0)
        rc =
            db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &ts, 0, nullptr);
    if (rc == 0)
        rc =
            db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &ts, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &parent, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &lineage, 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "DB_state_def_insert() ODBC Exec error (%d).\n", rc);
        char when[32] = "";
        asctime_r(&local, when);
        ZES_print_zelerr(conn->error_log, 0,
                         "state_id       = %s\nowner          = \"%U\"\ncreation_time  = "
                         "%sclosing_time   = %sparent_state   = %slineage_name   = %s\n",
                         std::to_string(id).c_str(), owner, when, when, "0",
                         std::to_string(lineage).c_str());
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    return db_commit_ddlsql2(conn);
}
