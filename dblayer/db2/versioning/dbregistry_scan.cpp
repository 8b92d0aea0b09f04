// The scans of the table registry (dbregistry_scan.h). The registry scan
// state lives in the connection's registration scan holder: with its own
// statement (every registration, stmt[0]) or with the kept id-list
// statement of the connection cursors, whose fetched rows are copied into
// the state so that they outlive a release of the statement by the cursor
// budget. The modified scan has a holder of its own.
#include "dbregistry_scan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbheld_stmts.h"
#include "dbname.h"
#include "dbsqltext.h"
#include "dbsystab_util.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"

using namespace db2cli;

namespace regscan {

enum {
    kRows = 100,
    kColumns = 11,
    kDbUnits = 32,
    kNameUnits = 32,
    kTableUnits = 160,
    kDescUnits = 65
};

// One fetch of registry rows, each column in its full width.
struct RegRows {
    int32_t id[kRows];
    WCHAR database[kRows][kDbUnits + 1];
    WCHAR table[kRows][kTableUnits + 1];
    WCHAR owner[kRows][kNameUnits + 1];
    WCHAR rowid[kRows][kNameUnits + 1];
    WCHAR description[kRows][kDescUnits + 1];
    int32_t flags[kRows];
    uint32_t date[kRows];
    WCHAR keyword[kRows][kNameUnits + 1];
    uint32_t minimum[kRows];
    WCHAR view[kRows][kTableUnits + 1];
    SQLLEN ind[kColumns][kRows];
};

// The registry scan state's buffer; the id list of an id-list scan follows
// it in the same allocation (sorted, without repeats).
struct ScanState {
    int32_t cached; // the open scan runs the kept id-list statement
    int32_t id_count;
    int32_t id_next; // the first id of the next group
    RegRows rows;
    int32_t* ids() { return reinterpret_cast<int32_t*>(this + 1); }
};

// The kept id-list statement's bind area.
struct CachedArea {
    RegRows rows;
    int32_t params[DB_REGSCAN_ID_MARKERS];
    SQLLEN param_ind[DB_REGSCAN_ID_MARKERS];
};

// The modified scan's buffer: its rows and its three bound values.
struct ModifiedArea {
    RegRows rows;
    int64_t params[3]; // lineage name, lower and upper lineage id
    SQLLEN param_ind[3];
};

const char kColumnsText[] =
    "SELECT registration_id,database_name,table_name,owner,rowid_column,       "
    "description,object_flags,registration_date,       config_keyword,minimum_id,imv_view_name ";

int bindColumns(DB_CLI_DEF* def, RegRows* r) {
    struct Column {
        int16_t type;
        void* buffer;
        SQLLEN width;
    } const columns[kColumns] = {
        {SQL_C_SLONG, r->id, sizeof r->id[0]},
        {SQL_C_WCHAR, r->database, kDbUnits + 1},
        {SQL_C_WCHAR, r->table, kTableUnits + 1},
        {SQL_C_WCHAR, r->owner, kNameUnits + 1},
        {SQL_C_WCHAR, r->rowid, kNameUnits + 1},
        {SQL_C_WCHAR, r->description, kDescUnits + 1},
        {SQL_C_SLONG, r->flags, sizeof r->flags[0]},
        {SQL_C_SLONG, r->date, sizeof r->date[0]},
        {SQL_C_WCHAR, r->keyword, kNameUnits + 1},
        {SQL_C_SLONG, r->minimum, sizeof r->minimum[0]},
        {SQL_C_WCHAR, r->view, kTableUnits + 1},
    };
    int rc = 0;
    for (int i = 0; rc == 0 && i < kColumns; ++i)
        rc = db_cli_define_by_pos(def, columns[i].type, columns[i].buffer, columns[i].width,
                                  r->ind[i]);
    return rc;
}

void copyText(WCHAR* out, size_t units, const WCHAR* in, SQLLEN ind) {
    db_copy_text(out, units, ind == SQL_NULL_DATA ? nullptr : in);
}

void copyRow(const RegRows& r, int32_t i, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    std::memcpy(reg->tag, "ReG", 4);
    reg->id = r.id[i];
    copyText(reg->database, 32, r.database[i], r.ind[1][i]);
    copyText(reg->table, 160, r.table[i], r.ind[2][i]);
    copyText(reg->owner, 32, r.owner[i], r.ind[3][i]);
    copyText(reg->rowid_column, 32, r.rowid[i], r.ind[4][i]);
    copyText(reg->description, 64, r.description[i], r.ind[5][i]);
    reg->flags = r.flags[i];
    reg->registration_date = static_cast<LONG>(r.date[i]);
    copyText(reg->config_keyword, 32, r.keyword[i], r.ind[8][i]);
    reg->minimum_id = r.ind[9][i] == SQL_NULL_DATA ? 1 : static_cast<LONG>(r.minimum[i]);
    copyText(reg->view_name, 160, r.view[i], r.ind[10][i]);
}

// A failed statement of a scan: recorded, logged, the second connection
// rolled back; -51.
int failed(_DB_ConnectionRecord* conn, DB_CLI_DEF* def) {
    db_cli_set_xerr(conn, def);
    ZES_print_zelerr(conn->error_log, 0, "S_registration_scan: %d, %U\nS_registration_scan: %U\n",
                     def->native_error, def->sqlstate, def->message);
    db_rollback_ddlsql2(conn);
    return DB_CLI_ERR_DBMS;
}

// Fetches the next block of the statement into its bound rows: 0 (at_end
// set when no more data comes) or the fetch's failure.
int fetchInto(DB_CLI_DEF* def, DB_ScanHolder* h) {
    h->rows_left = h->next_row = 0;
    const int rc = db_cli_fetch(def);
    if (rc == DB_CLI_END_OF_ROWS) {
        h->at_end = 1;
        return 0;
    }
    if (rc != 0)
        return rc;
    const SQLULEN rows = db_cli_get_num_rows(def);
    h->rows_left = static_cast<int32_t>(rows);
    h->total += static_cast<int64_t>(rows);
    return 0;
}

ScanState* newState(DB_ScanHolder* h, int32_t id_count) {
    void* p = std::calloc(1, sizeof(ScanState) + sizeof(int32_t) * static_cast<size_t>(id_count));
    if (p == nullptr)
        return nullptr;
    h->rows = new (p) ScanState();
    return static_cast<ScanState*>(h->rows);
}

// Opens the scan of every registration on a statement of its own.
int startAll(_DB_ConnectionRecord* conn, DB_ScanHolder* h) {
    ScanState* s = newState(h, 0);
    if (s == nullptr)
        return -12;
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_registration_table_name(conn, registry);
    const std::u16string sql = db2sys::sqlf(
        (std::string(kColumnsText) + "FROM %U ORDER BY registration_id").c_str(), registry);
    DB_CLI_DEF* def = &h->stmt[0];
    db_cli_init2(conn, def);
    int rc = db_cli_prepare_stmt(def, sql.c_str());
    if (rc == 0)
        rc = bindColumns(def, &s->rows);
    if (rc == 0) {
        rc = db_cli_execute_stmt(def, kRows);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc == 0)
        rc = fetchInto(def, h);
    if (rc != 0) {
        rc = failed(conn, def);
        db_scan_holder_reset(h);
        return rc;
    }
    h->active = 1;
    return 0;
}

// The next registration of the open scan of every registration.
int nextOfAll(_DB_ConnectionRecord* conn, DB_ScanHolder* h, ZE_REGINFO* reg) {
    auto* s = static_cast<ScanState*>(h->rows);
    if (h->rows_left == 0 && !h->at_end) {
        std::memset(&s->rows, 0, sizeof s->rows);
        const int rc = fetchInto(&h->stmt[0], h);
        if (rc != 0) {
            const int code = failed(conn, &h->stmt[0]);
            db_scan_holder_reset(h);
            return code;
        }
    }
    if (h->rows_left == 0) {
        db_scan_holder_reset(h);
        db_commit_ddlsql2(conn);
        return DB_REGSCAN_END;
    }
    copyRow(s->rows, h->next_row++, reg);
    --h->rows_left;
    return 0;
}

// Runs the kept id-list statement for the state's next group of ids and
// copies its rows into the state: 0 or -51.
int runGroup(_DB_ConnectionRecord* conn, DB_ScanHolder* h, ScanState* s) {
    DB_ConnCursor& c = conn->conn_cursors[DB_CC_REGISTRATION_SCAN];
    auto* area = static_cast<CachedArea*>(c.value);
    const int32_t n = std::min<int32_t>(s->id_count - s->id_next, DB_REGSCAN_ID_MARKERS);
    for (int32_t i = 0; i < DB_REGSCAN_ID_MARKERS; ++i)
        area->params[i] = i < n ? s->ids()[s->id_next + i] : 0;
    s->id_next += n;
    if (db_stats_tracing(conn))
        conn->sql_stats->last_kind = DB_SQL_KIND_SELECT;
    std::memset(&area->rows, 0, sizeof area->rows);
    int rc = db_cli_execute_stmt(&c.def, kRows);
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    // At most 30 rows: one fetch reads them all.
    if (rc == 0)
        rc = fetchInto(&c.def, h);
    if (rc == 0 && h->rows_left > 0)
        std::memcpy(&s->rows, &area->rows, sizeof s->rows);
    if (rc != 0) {
        db_cli_set_xerr(conn, &c.def);
        ZES_print_zelerr(conn->error_log, 0,
                         "S_registration_scan: %d, %U\nS_registration_scan: %U\n",
                         c.def.native_error, c.def.sqlstate, c.def.message);
        db_cli_close(&c.def);
        db_conn_cursor_failed(conn, DB_CC_REGISTRATION_SCAN);
        db_rollback_ddlsql2(conn);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_close(&c.def);
    db_cache_check_max_cursors(conn, &c);
    h->at_end = 1;
    return 0;
}

void endScan(DB_ScanHolder* h) {
    if (h->active && !static_cast<ScanState*>(h->rows)->cached)
        db_scan_holder_reset(h);
    else {
        std::free(h->rows);
        h->rows = nullptr;
        h->rows_left = h->next_row = 0;
        h->total = 0;
        h->at_end = h->active = 0;
    }
}

} // namespace regscan

int S_cached_registration_scan(_DB_ConnectionRecord* conn, int32_t count, const WCHAR* text,
                               DB_ScanHolder* h, const int32_t* ids, ZE_REGINFO* reg) {
    (void)count;
    (void)ids;
    DB_ConnCursor& c = conn->conn_cursors[DB_CC_REGISTRATION_SCAN];
    if (!c.in_use) {
        if (text == nullptr)
            return DB_REGSCAN_NO_STATEMENT;
        if (c.value == nullptr) {
            c.value = std::calloc(1, sizeof(regscan::CachedArea));
            if (c.value == nullptr)
                return -12;
        }
        int rc = db_conn_cursor_prepare(conn, DB_CC_REGISTRATION_SCAN, text, 1);
        auto* area = static_cast<regscan::CachedArea*>(c.value);
        if (rc == 0)
            rc = regscan::bindColumns(&c.def, &area->rows);
        for (int i = 0; rc == 0 && i < DB_REGSCAN_ID_MARKERS; ++i)
            rc = db_cli_bind_by_pos(&c.def, SQL_C_SLONG, SQL_INTEGER, 0, &area->params[i], 0,
                                    &area->param_ind[i]);
        if (rc != 0) {
            rc = regscan::failed(conn, &c.def);
            if (c.in_use) {
                db_conn_cursor_failed(conn, DB_CC_REGISTRATION_SCAN);
            } else {
                std::free(c.value);
                c.value = nullptr;
            }
            regscan::endScan(h);
            return rc;
        }
    } else if (text != nullptr) {
        ++c.hits;
    }
    auto* s = static_cast<regscan::ScanState*>(h->rows);
    while (h->rows_left == 0 && s->id_next < s->id_count) {
        const int rc = regscan::runGroup(conn, h, s);
        if (rc != 0) {
            regscan::endScan(h);
            return rc;
        }
    }
    if (h->rows_left == 0) {
        regscan::endScan(h);
        db_commit_ddlsql2(conn);
        return DB_REGSCAN_END;
    }
    regscan::copyRow(s->rows, h->next_row++, reg);
    --h->rows_left;
    return 0;
}

int S_registration_scan(_DB_ConnectionRecord* conn, int32_t restart, int32_t count,
                        const int32_t* ids, ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr || (restart && count > 0 && ids == nullptr))
        return DB_REGSCAN_NO_STATEMENT;
    DB_ScanHolder* h = db_scan_holder_get(conn, DB_SCAN_REGISTRATION);
    if (h == nullptr)
        return -12;
    if (!restart) {
        if (!h->active)
            return DB_REGSCAN_NOT_OPEN;
        if (static_cast<regscan::ScanState*>(h->rows)->cached)
            return S_cached_registration_scan(conn, 0, nullptr, h, nullptr, reg);
        return regscan::nextOfAll(conn, h, reg);
    }
    if (h->active) {
        if (static_cast<regscan::ScanState*>(h->rows)->cached)
            db_cli_close(&conn->conn_cursors[DB_CC_REGISTRATION_SCAN].def);
        regscan::endScan(h);
    }
    if (count <= 0) {
        const int rc = regscan::startAll(conn, h);
        return rc != 0 ? rc : regscan::nextOfAll(conn, h, reg);
    }
    regscan::ScanState* s = regscan::newState(h, count);
    if (s == nullptr)
        return -12;
    std::copy(ids, ids + count, s->ids());
    std::sort(s->ids(), s->ids() + count);
    s->id_count = static_cast<int32_t>(std::unique(s->ids(), s->ids() + count) - s->ids());
    s->cached = 1;
    h->active = 1;
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_registration_table_name(conn, registry);
    std::u16string markers;
    for (int i = 0; i < DB_REGSCAN_ID_MARKERS; ++i)
        markers += i ? u",?" : u"?";
    const std::u16string sql =
        db2sys::sqlf((std::string(regscan::kColumnsText) +
                      "FROM  %U WHERE registration_id IN (%U) ORDER BY registration_id")
                         .c_str(),
                     registry, markers.c_str());
    return S_cached_registration_scan(conn, s->id_count, sql.c_str(), h, s->ids(), reg);
}

int DB_registration_scan(_DB_ConnectionRecord* conn, int32_t restart, ZE_REGINFO* reg) {
    return S_registration_scan(conn, restart, 0, nullptr, reg);
}

void db_registration_scan_end(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->scan_holders[DB_SCAN_REGISTRATION] == nullptr)
        return;
    DB_ScanHolder* h = conn->scan_holders[DB_SCAN_REGISTRATION];
    if (h->active && static_cast<regscan::ScanState*>(h->rows)->cached)
        db_cli_close(&conn->conn_cursors[DB_CC_REGISTRATION_SCAN].def);
    regscan::endScan(h);
    db_commit_ddlsql2(conn);
}

int db_registration_modified_scan(_DB_ConnectionRecord* conn, int32_t restart, int64_t low,
                                  int64_t high, int64_t lineage_name, ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return DB_REGSCAN_NO_STATEMENT;
    DB_ScanHolder* h = db_scan_holder_get(conn, DB_SCAN_REGISTRATION_MODIFIED);
    if (h == nullptr)
        return -12;
    DB_CLI_DEF* def = &h->stmt[0];
    auto fail = [&]() {
        const int code = regscan::failed(conn, def);
        db_scan_holder_reset(h);
        return code;
    };
    if (restart) {
        bool fresh = false;
        if (h->active) {
            db_cli_close(def);
            h->active = 0;
            std::memset(h->rows, 0, sizeof(regscan::ModifiedArea));
        } else {
            std::free(h->rows);
            h->rows = std::calloc(1, sizeof(regscan::ModifiedArea));
            if (h->rows == nullptr)
                return -12;
            fresh = true;
        }
        auto* area = static_cast<regscan::ModifiedArea*>(h->rows);
        int rc = 0;
        if (!db_cli_is_open(def)) {
            const std::u16string sql = db2sys::sqlf(
                "SELECT r.registration_id,r.database_name,r.table_name,r.owner,r.rowid_column,"
                "r.description,r.object_flags,r.registration_date,r.config_keyword,r.minimum_id,"
                "r.imv_view_name FROM   %s.table_registry r WHERE  r.registration_id IN (SELECT "
                "m.registration_id FROM   %s.mvtables_modified m WHERE  m.state_id IN (SELECT "
                "l.lineage_id FROM   %s.state_lineages l WHERE  l.lineage_name = ? AND "
                "l.lineage_id >= ? AND l.lineage_id < ?)) ORDER BY r.registration_id",
                "ZEL", "ZEL", "ZEL");
            db_cli_init2(conn, def);
            rc = db_cli_prepare_stmt(def, sql.c_str());
            fresh = true;
        } else if (fresh) {
            db_cli_reset_bind_params(def);
        }
        if (rc == 0 && fresh) {
            for (int i = 0; rc == 0 && i < 3; ++i)
                rc = db_cli_bind_by_pos(def, SQL_C_SBIGINT, SQL_BIGINT, 0, &area->params[i], 0,
                                        &area->param_ind[i]);
            if (rc == 0) {
                db_cli_set_define_pos(def, 1);
                rc = regscan::bindColumns(def, &area->rows);
            }
        }
        if (rc != 0)
            return fail();
        area->params[0] = lineage_name;
        area->params[1] = low;
        area->params[2] = high;
        h->rows_left = h->next_row = 0;
        h->total = 0;
        h->at_end = 0;
        rc = db_cli_execute_stmt(def, regscan::kRows);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
        if (rc == 0)
            rc = regscan::fetchInto(def, h);
        if (rc != 0)
            return fail();
        if (h->at_end)
            db_cli_close(def);
        h->active = 1;
    } else if (!h->active) {
        return DB_REGSCAN_NOT_OPEN;
    }
    auto* area = static_cast<regscan::ModifiedArea*>(h->rows);
    if (h->rows_left == 0 && !h->at_end) {
        std::memset(&area->rows, 0, sizeof area->rows);
        const int rc = regscan::fetchInto(def, h);
        if (rc != 0)
            return fail();
        if (h->at_end)
            db_cli_close(def);
    }
    if (h->rows_left == 0) {
        db_cli_close(def);
        std::free(h->rows);
        h->rows = nullptr;
        h->active = 0;
        return DB_REGSCAN_END;
    }
    regscan::copyRow(area->rows, h->next_row++, reg);
    --h->rows_left;
    db_commit_ddlsql2(conn);
    return 0;
}
