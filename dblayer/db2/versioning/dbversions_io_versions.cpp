// The reads of VERSIONS (one version by owner and name or by id, the scan)
// and the plain insert of the instance's default version.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbcache.h"
#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbheld_stmts.h"
#include "dbname.h"
#include "dbstate_scan.h"
#include "dbversions_io.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// The scan's block and its end-of-data test both hang on kVerRows, so a change to
// DB_STATE_SCAN_ROWS moves them together. The unit counts include the closing zero in
// ZE_VERSIONINFO: a name keeps at most 63 units and an owner at most 31.
enum {
    kVerRows = DB_STATE_SCAN_ROWS,
    kVerNameUnits = 64,
    kVerOwnerUnits = 32,
    kVerTextUnits = 1024
};

// The four bytes, closing zero included, mark each structure that verFill fills.
const char kVerTag[4] = {'V', 'e', 'R', 0};
// The column order is a contract: verDefine binds by position and verFill reads ind[0] to ind[9]
// in the same order. DB_version_scan spells the list out again, so a new column must go into both
// texts, verDefine and verFill. The two %U take the table name and the condition.
const char kVerColumns[] =
    "SELECT name,owner,version_id,status,state_id,description,       "
    "parent_name,parent_owner,parent_version_id,creation_time FROM %U WHERE %U";

// One version row; the block of the scan holds kVerRows of them column-wise.
template <int N> struct VerColumns {
    // Each member is an array over the rows, as column-wise binding needs: row i of a column lands
    // in element i. With N = 1 the same layout serves the point query.
    WCHAR name[N][kVerNameUnits];
    WCHAR owner[N][kVerOwnerUnits];
    int32_t id[N];
    int32_t status[N];
    int64_t state[N];
    WCHAR description[N][kVerNameUnits];
    WCHAR parent_name[N][kVerNameUnits];
    WCHAR parent_owner[N][kVerOwnerUnits];
    int32_t parent_id[N];
    SQL_TIMESTAMP_STRUCT created[N];
    // One indicator array per column in select order, holding a text's length in bytes or
    // SQL_NULL_DATA. For instance, ind[6][3] belongs to parent_name of the fourth row.
    SQLLEN ind[10][N];
};

// A point query's values: its row and its parameters.
struct VerPoint {
    // The prepared statement keeps the addresses of these members, so the block has to stay in
    // place for as long as the statement can be executed or fetched.
    VerColumns<1> row;
    int32_t id_param;
    // One unit longer than the row's own field, so verCopyIn can keep 32 units of an owner and
    // still end it.
    WCHAR owner_param[kVerOwnerUnits + 1];
    WCHAR name_param[kVerNameUnits + 1];
};

// Ties the ten select columns to the arrays of c, stopping at the first failure and returning its
// code. Text columns pass their width in WCHAR units, the others the byte size of one element. The
// block must outlive the statement's fetches, since they write straight into it.
template <int N> int verDefine(DB_CLI_DEF* def, VerColumns<N>* c) {
    int rc = db_cli_define_by_pos(def, SQL_C_WCHAR, c->name, kVerNameUnits, c->ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, c->owner, kVerOwnerUnits, c->ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, c->id, sizeof c->id[0], c->ind[2]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, c->status, sizeof c->status[0], c->ind[3]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SBIGINT, c->state, sizeof c->state[0], c->ind[4]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, c->description, kVerNameUnits, c->ind[5]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, c->parent_name, kVerNameUnits, c->ind[6]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, c->parent_owner, kVerOwnerUnits, c->ind[7]);
    if (rc == 0)
        rc =
            db_cli_define_by_pos(def, SQL_C_SLONG, c->parent_id, sizeof c->parent_id[0], c->ind[8]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_TYPE_TIMESTAMP, c->created, sizeof c->created[0],
                                  c->ind[9]);
    return rc;
}

// A fetched text (empty when NULL) ended within its field.
void verCopyText(WCHAR* to, const WCHAR* from, SQLLEN ind, int units) {
    // The indicator counts bytes, so 10 means five WCHAR units. NULL, zero and other negative
    // indicators leave n at 0 and give an empty text.
    size_t n = 0;
    if (ind != SQL_NULL_DATA && ind > 0)
        n = static_cast<size_t>(ind) / sizeof(WCHAR);
    // A value that fills its column has no room for the zero: 64 units of a name are cut to 63,
    // with the zero in to[63].
    if (n > static_cast<size_t>(units - 1))
        n = static_cast<size_t>(units - 1);
    std::memcpy(to, from, n * sizeof(WCHAR));
    to[n] = 0;
}

// Turns row i of a fetched block into the caller's structure. It serves the point query with i = 0
// and the scan with its running row, so both reads give the same result for the same row.
template <int N> void verFill(const VerColumns<N>& c, int i, ZE_VERSIONINFO* v) {
    // Clearing first leaves members that are not set below at zero instead of the caller's old
    // contents.
    std::memset(v, 0, sizeof *v);
    verCopyText(v->name, c.name[i], c.ind[0][i], kVerNameUnits);
    verCopyText(v->owner, c.owner[i], c.ind[1][i], kVerOwnerUnits);
    v->id = c.id[i];
    v->access = static_cast<LONG>(c.status[i]);
    v->state_id = c.state[i];
    verCopyText(v->description, c.description[i], c.ind[5][i], kVerNameUnits);
    verCopyText(v->parent_name, c.parent_name[i], c.ind[6][i], kVerNameUnits);
    verCopyText(v->parent_owner, c.parent_owner[i], c.ind[7][i], kVerOwnerUnits);
    // A NULL parent is reported as id 0, the counterpart of DB_versions_def_insert, which stores a
    // parent id of 0 as NULL.
    v->parent_id = c.ind[8][i] == SQL_NULL_DATA ? 0 : c.parent_id[i];
    // mktime reads the broken-down time as local time, which matches the insert, where localtime_r
    // produces the stored timestamp.
    struct tm t;
    db_dbms_to_zel_date(&c.created[i], &t, SQL_TIMESTAMP);
    v->creation_time = static_cast<LONG>(std::mktime(&t));
    std::memcpy(v->tag, kVerTag, sizeof kVerTag);
}

// A text cut to units - 1 and ended.
void verCopyIn(WCHAR* to, const WCHAR* from, int units) {
    // A null source gives an empty text, because the loop tests the pointer before reading. With
    // units = 64 at most 63 units are copied and the zero always fits.
    int n = 0;
    for (; from != nullptr && from[n] != 0 && n < units - 1; ++n)
        to[n] = from[n];
    to[n] = 0;
}

} // namespace

// Runs a one-row query on one of two cursors cached in the connection, prepared at first use and
// executed again later. The condition goes into the text only when the cursor is prepared, so
// callers must pass the same condition for the same kind of query. A positive version_id selects
// the query by id; otherwise owner and name are required.
int S_query_versions_table(_DB_ConnectionRecord* conn, const WCHAR* condition, int32_t version_id,
                           const WCHAR* owner, const WCHAR* name, ZE_VERSIONINFO* version) {
    if (conn == nullptr || condition == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    const bool by_id = version_id > 0;
    if (!by_id && (owner == nullptr || name == nullptr))
        return DB_VERSION_NOT_FOUND;
    const DB_ConnCursorId id = by_id ? DB_CC_VERSIONS_BY_ID : DB_CC_VERSIONS_BY_NAME;
    DB_ConnCursor& c = conn->conn_cursors[id];
    if (!c.in_use) {
        // The buffers are allocated once and may survive an earlier failure, hence the separate
        // test. They are zeroed, and the cursor keeps them between calls.
        if (c.value == nullptr) {
            c.value = std::calloc(1, sizeof(VerPoint));
            if (c.value == nullptr)
                return ZE_OUT_OF_SVMEM;
        }
        WCHAR table[DB_NAME_OUT_UNITS], text[kVerTextUnits];
        db_make_versions_table_name(conn, table);
        ZES_wsprintf(text, kVerColumns, table, condition);
        int rc = db_conn_cursor_prepare(conn, id, text, 0);
        // Nothing is bound to the buffers yet, so they can be freed here. Clearing the pointer
        // makes the next call allocate them afresh.
        if (rc != 0) {
            std::free(c.value);
            c.value = nullptr;
            return rc;
        }
        auto* p = static_cast<VerPoint*>(c.value);
        rc = verDefine(&c.def, &p->row);
        // The id parameter is bound once, here. Later calls just store a new value at the same
        // address before executing.
        if (rc == 0 && by_id)
            rc = db_cli_bind_by_pos(&c.def, SQL_C_SLONG, SQL_INTEGER, 0, &p->id_param, 0, nullptr);
        if (rc != 0) {
            db_cli_set_xerr(conn, &c.def);
            db_conn_cursor_failed(conn, id);
            return DB_CLI_ERR_DBMS;
        }
    } else {
        // A cursor already in use keeps its statement and defines, so this path skips the building
        // of the text and goes straight to the parameters.
        ++c.hits;
    }
    auto* p = static_cast<VerPoint*>(c.value);
    int rc = 0;
    if (by_id) {
        // The bound parameter reads this member at execution, so the assignment must come before
        // db_cli_execute_stmt.
        p->id_param = version_id;
    } else {
        // The caller's strings are copied into the cursor's own buffers, so the bindings do not
        // point into memory that the caller may release.
        verCopyIn(p->owner_param, owner, kVerOwnerUnits + 1);
        verCopyIn(p->name_param, name, kVerNameUnits + 1);
        // The two text parameters are bound anew on each call, and the reset drops the previous
        // pair first.
        db_cli_reset_bind_params(&c.def);
        rc = db_cli_bind_by_pos(&c.def, SQL_C_WCHAR, SQL_VARCHAR, kVerOwnerUnits, p->owner_param,
                                kVerOwnerUnits + 1, nullptr);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&c.def, SQL_C_WCHAR, SQL_VARCHAR, kVerNameUnits, p->name_param,
                                    kVerNameUnits + 1, nullptr);
    }
    if (rc == 0)
        rc = db_cli_execute_stmt(&c.def, 1);
    // An execute that answers DB_CLI_NO_ROWS is no error here: the fetch still runs and its answer
    // decides between a row, not found and failure.
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        rc = db_cli_fetch(&c.def);
    if (rc == 0) {
        // The row is copied out before the cursor is closed and handed to the cache check, since
        // the values still lie in the cursor's buffers.
        verFill(p->row, 0, version);
        db_cli_close(&c.def);
        db_cache_check_max_cursors(conn, &c);
        return 0;
    }
    // No match is a normal outcome: the statement is closed but not marked as failed, and no error
    // is recorded on the connection.
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_close(&c.def);
        return DB_VERSION_NOT_FOUND;
    }
    // A missing table keeps its own code and is not written to the error log, so a caller can tell
    // it from other database errors.
    if (rc == ZE_TABLE_NOEXIST) {
        db_cli_set_xerr(conn, &c.def);
        db_conn_cursor_failed(conn, id);
        return ZE_TABLE_NOEXIST;
    }
    // The error is saved and logged before db_conn_cursor_failed, because the message is read from
    // the cursor's own statement.
    db_cli_set_xerr(conn, &c.def);
    ZES_print_zelerr(conn->error_log, 0,
                     "S_query_versions_table: %d, %U\nS_query_versions_table: %U\n",
                     c.def.native_error, c.def.message, c.def.sqlstate);
    db_conn_cursor_failed(conn, id);
    return DB_CLI_ERR_DBMS;
}

int DB_version_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name,
                           ZE_VERSIONINFO* version) {
    if (conn == nullptr || owner == nullptr || name == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    // A longer owner or name names no version.
    if (ZES_wstrlen(owner) > kVerOwnerUnits - 1 || ZES_wstrlen(name) > kVerNameUnits - 1)
        return DB_VERSION_NOT_FOUND;
    // The owner is folded on a local copy, as the caller's string is const. An owner that starts
    // with a double quote keeps its case; otherwise a plain zel is looked up as ZEL. The name is
    // passed on as given.
    WCHAR o[kVerOwnerUnits + 1];
    verCopyIn(o, owner, kVerOwnerUnits + 1);
    if (o[0] != u'"')
        UPPERCASE(conn, o, kVerOwnerUnits + 1);
    return S_query_versions_table(conn, u"owner = ? AND name = ?", 0, o, name, version);
}

int DB_version_get_by_id(_DB_ConnectionRecord* conn, int32_t version_id, ZE_VERSIONINFO* version) {
    if (conn == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    // This test also protects the choice of cursor: S_query_versions_table would take an id of 0
    // or less for a query by name.
    if (version_id <= 0)
        return DB_VERSION_NOT_FOUND;
    return S_query_versions_table(conn, u"version_id = ?", version_id, nullptr, nullptr, version);
}

// ---- The scan ----------------------------------------------------------------------------------

int DB_version_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                    ZE_VERSIONINFO* version) {
    if (conn == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    DB_ScanHolder* h = db_scan_holder_get(conn, DB_SCAN_VERSION);
    if (h == nullptr)
        return ZE_OUT_OF_SVMEM;
    using Block = VerColumns<kVerRows>;
    // Saves the error before the reset, because the statement that carries it belongs to the
    // holder.
    auto fail = [&](DB_CLI_DEF* def) -> int {
        db_cli_set_xerr(conn, def);
        db_scan_holder_reset(h);
        return DB_CLI_ERR_DBMS;
    };
    auto fetch = [&]() -> int {
        // Both counters restart with each block, as next_row indexes the block and not the whole
        // result.
        h->rows_left = h->next_row = 0;
        const int rc = db_cli_fetch(&h->stmt[0]);
        if (rc == DB_CLI_END_OF_ROWS) {
            h->at_end = 1;
            return 0;
        }
        if (rc != 0)
            return fail(&h->stmt[0]);
        const SQLULEN rows = db_cli_get_num_rows(&h->stmt[0]);
        h->rows_left = static_cast<int32_t>(rows);
        h->total += static_cast<int64_t>(rows);
        // A block that is not full is the last one, which saves a further round trip. If the row
        // count is an exact multiple of kVerRows, one more fetch is needed and reports
        // DB_CLI_END_OF_ROWS.
        if (rows < kVerRows)
            h->at_end = 1;
        return 0;
    };
    if (operation == DB_STATE_SCAN_END) {
        db_scan_holder_reset(h);
        return 0;
    }
    if (operation == DB_STATE_SCAN_START) {
        // A START during a running scan abandons that scan and begins again.
        db_scan_holder_reset(h);
        auto* b = static_cast<Block*>(std::calloc(1, sizeof(Block)));
        if (b == nullptr)
            return ZE_OUT_OF_SVMEM;
        // The holder takes the block over at once, so the failure paths below reset the holder and
        // do not free b themselves.
        h->rows = b;
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_versions_table_name(conn, table);
        std::u16string sql =
            u"SELECT name,owner,version_id,status,state_id,description,       "
            u"parent_name,parent_owner,parent_version_id,       creation_time FROM   ";
        sql += table;
        if (condition != nullptr && condition[0] != 0) {
            sql += u" WHERE ";
            sql += condition;
        } else {
            sql += u"    ";
        }
        DB_CLI_DEF* def = &h->stmt[0];
        db_cli_init(conn, def);
        int rc = db_cli_prepare_stmt(def, sql.c_str());
        // A failed prepare returns its own code, while failures of define, execute and fetch
        // become DB_CLI_ERR_DBMS through fail().
        if (rc != 0) {
            db_cli_set_xerr(conn, def);
            db_scan_holder_reset(h);
            return rc;
        }
        rc = verDefine(def, b);
        if (rc == 0) {
            rc = db_cli_execute_stmt(def, kVerRows);
            // An empty result is not a failure; the fetch below finds the end and the call answers
            // ZE_FINISHED.
            if (rc == DB_CLI_NO_ROWS)
                rc = 0;
        }
        if (rc != 0)
            return fail(def);
        h->active = 1;
        rc = fetch();
        if (rc != 0)
            return rc;
    } else if (operation != DB_STATE_SCAN_NEXT || !h->active) {
        return DB_SCAN_NOT_RUNNING;
    }
    // After START this is skipped, because the first block is already loaded. On NEXT it refills
    // the block once the last row has been handed out, unless the end is known.
    if (h->rows_left == 0 && !h->at_end) {
        const int rc = fetch();
        if (rc != 0)
            return rc;
    }
    if (h->rows_left == 0) {
        db_scan_holder_reset(h);
        return ZE_FINISHED;
    }
    // The index is taken before it moves on, so the first row of a block is 0, and rows_left falls
    // in step with it.
    const int32_t i = h->next_row++;
    --h->rows_left;
    verFill(*static_cast<const Block*>(h->rows), i, version);
    return 0;
}

// ---- The default version -------------------------------------------------------------------

namespace {

// The two-character suffix of the n-th retry of a taken name.
void verSuffixed(WCHAR* out, const WCHAR* name, int n) {
    char suffix[16];
    if (n <= 99)
        std::snprintf(suffix, sizeof suffix, "%02d", n);
    else if (n <= 159)
        std::snprintf(suffix, sizeof suffix, "%02x", (n - 100) % 6 + 10 + 16 * ((n - 100) / 6));
    else if (n <= 255)
        std::snprintf(suffix, sizeof suffix, "%02x", n);
    else
        std::snprintf(suffix, sizeof suffix, "00");
    // The name keeps room for the suffix within the field.
    int k = 0;
    // At most 61 units of the name are kept; two for the suffix and the zero fill the 64 units
    // that out must hold.
    for (; name[k] != 0 && k < kVerNameUnits - 3; ++k)
        out[k] = name[k];
    out[k++] = static_cast<WCHAR>(suffix[0]);
    out[k++] = static_cast<WCHAR>(suffix[1]);
    out[k] = 0;
}

} // namespace

// Inserts one version row with the database's current time as its creation time;
// version->creation_time is not read. name_out must hold 64 units and receives the name tried
// last, which after success is the stored one. With on_ordinary set, the transaction is left to
// the caller; without it, the insert is committed here.
int DB_versions_def_insert(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                           LONG make_unique, WCHAR* name_out, LONG on_ordinary) {
    if (conn == nullptr || version == nullptr || name_out == nullptr)
        return ZE_INVALID_POINTER;
    time_t now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    struct tm local;
    localtime_r(&now, &local);
    SQL_TIMESTAMP_STRUCT ts;
    db_zel_date_to_dbms(&local, &ts, SQL_TIMESTAMP);
    WCHAR table[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 600];
    db_make_versions_table_name(conn, table);
    ZES_wsprintf(text,
                 "INSERT INTO %U     (name,                    owner,                    "
                 "version_id,                    status,                    state_id,         "
                 "           description,                    parent_name,                    "
                 "parent_owner,                    parent_version_id,                    "
                 "creation_time)        VALUES (?,?,?,?,?,?,?,?,?,?)",
                 table);
    // name_out doubles as the bound name parameter, which lets a retry change the name without a
    // new bind.
    verCopyIn(name_out, version->name, kVerNameUnits);
    WCHAR owner[kVerOwnerUnits], description[kVerNameUnits], parent_name[kVerNameUnits],
        parent_owner[kVerOwnerUnits];
    verCopyIn(owner, version->owner, kVerOwnerUnits);
    verCopyIn(description, version->description, kVerNameUnits);
    verCopyIn(parent_name, version->parent_name, kVerNameUnits);
    verCopyIn(parent_owner, version->parent_owner, kVerOwnerUnits);
    int32_t id = version->id, parent_id = version->parent_id;
    int32_t status = version->access;
    int64_t state = version->state_id;
    // Empty texts and a parent id of 0 are stored as NULL, and verFill turns them back into empty
    // texts and 0.
    SQLLEN desc_ind = description[0] ? SQL_NTS : SQL_NULL_DATA,
           pname_ind = parent_name[0] ? SQL_NTS : SQL_NULL_DATA,
           powner_ind = parent_owner[0] ? SQL_NTS : SQL_NULL_DATA,
           pid_ind = parent_id != 0 ? 0 : SQL_NULL_DATA;
    DB_CLI_DEF def;
    if (on_ordinary)
        db_cli_init(conn, &def);
    else
        db_cli_init2(conn, &def);
    rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kVerNameUnits, name_out,
                                kVerNameUnits, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kVerOwnerUnits, owner,
                                kVerOwnerUnits, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &status, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &state, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kVerNameUnits, description,
                                kVerNameUnits, &desc_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kVerNameUnits, parent_name,
                                kVerNameUnits, &pname_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kVerOwnerUnits, parent_owner,
                                kVerOwnerUnits, &powner_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &parent_id, 0, &pid_ind);
    if (rc == 0)
        rc =
            db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &ts, 0, nullptr);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    rc = db_cli_execute_stmt(&def, 1);
    // A taken name: the next suffix, the name parameter read again from
    // name_out. The duplicate rolls only its own statement back.
    const auto taken = [&def] {
        return db_cli_current_error(&def, "23505") || db_cli_current_error(&def, "23000");
    };
    // Retries only while the failure is a duplicate and make_unique is set. Otherwise a taken name
    // falls through to the general error below.
    for (int n = 1; rc != 0 && make_unique && taken(); ++n) {
        // By now the plain name and the 256 suffixed ones have been refused, so no untried suffix
        // is left.
        if (n == 257) {
            db_cli_free(&def);
            if (!on_ordinary)
                db_rollback_ddlsql2(conn);
            return DB_VERSION_EXISTS;
        }
        // The suffix is put on the original name and not on name_out, so suffixes do not pile up:
        // DEFAULT01 is followed by DEFAULT02.
        verSuffixed(name_out, version->name, n);
        rc = db_cli_execute_stmt(&def, 1);
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "DB_version_def_insert() ODBC Exec error (%d).\n", rc);
        // The temporary string of the state id lives until the end of this full expression, so its
        // c_str() stays valid during the call.
        ZES_print_zelerr(conn->error_log, 0,
                         "version_name   = \"%U\"\nowner          = \"%U\"\nstatus         = "
                         "%x\nstate_id       = %s\ndescription =  = \"%U\"\n",
                         name_out, owner, status, std::to_string(state).c_str(), description);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        if (!on_ordinary)
            db_rollback_ddlsql2(conn);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    // With on_ordinary the new row stays uncommitted on return; otherwise the result of the commit
    // is the result of the insert.
    return on_ordinary ? 0 : db_commit_ddlsql2(conn);
}
