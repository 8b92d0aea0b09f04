/*
 * Decides when work on the DB2 connection is committed or rolled back. The bracket calls go
 * through two small helpers that act at once outside a user transaction and do nothing inside one,
 * where the user's own commit or rollback settles the work. Edit operations are counted instead,
 * and inside a user transaction they commit each time the connection's interval is reached. The
 * connection record holds the shared state: the user flag, the interval with its count, and the
 * depth of layer work that holds back read commits. The row-lock calls at the end are stubs that
 * report success.
 */
#include "dbtrans.h"

#include "dbconn.h"
#include "dbconnect.h"
#include "dbstream.h"
#include "zel_errors.h"
#include "zeldb_streams.h"

using namespace db2cli;

namespace {

// Ignores the user flag, so callers must test it first when it matters. Any failure becomes the
// one code ZE_DBMS_ERROR.
int commitMain(_DB_ConnectionRecord* conn) {
    return db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

// A bracket's commit: only outside a user transaction.
int bracketCommit(_DB_ConnectionRecord* conn) {
    return conn->user_trans ? 0 : commitMain(conn);
}

int bracketRollback(_DB_ConnectionRecord* conn) {
    // Inside a user transaction a rollback here would also undo the user's earlier work, so it is
    // left to DB_trans_user_rollback.
    if (conn->user_trans || !conn->initialized)
        return 0;
    return db_rollback_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

// weight counted operations.
int countedOperation(_DB_ConnectionRecord* conn, int weight) {
    if (!conn->user_trans)
        return commitMain(conn);
    // With an interval of zero or less nothing is counted, and the work waits for the user's
    // commit.
    if (conn->autocommit <= 0)
        return 0;
    // With an interval of 5, three versioned updates (weight 2) count 2, 4, 6: the third commits.
    conn->autocommit_count += weight;
    if (conn->autocommit_count < conn->autocommit)
        return 0;
    // The count restarts at 0, so an overshoot such as 6 of 5 is not carried over. It is cleared
    // before the commit and stays 0 if that fails.
    conn->autocommit_count = 0;
    return commitMain(conn);
}

} // namespace

// ---- Brackets ---------------------------------------------------------------------------

int DB_trans_def_start(_DB_ConnectionRecord* conn) {
    return bracketCommit(conn);
}

int DB_trans_defwr_start(_DB_ConnectionRecord* conn) {
    return bracketCommit(conn);
}

int DB_trans_updt_start(_DB_ConnectionRecord* conn) {
    return bracketCommit(conn);
}

int DB_trans_updt_commit(_DB_ConnectionRecord* conn) {
    return bracketCommit(conn);
}

int DB_trans_def_commit(_DB_ConnectionRecord* conn) {
    // Cleared even inside a user transaction, where no commit follows.
    conn->xerr.zel_error = 0;
    return bracketCommit(conn);
}

int DB_trans_def_rollback(_DB_ConnectionRecord* conn) {
    return bracketRollback(conn);
}

int DB_trans_updt_rollback(_DB_ConnectionRecord* conn) {
    return bracketRollback(conn);
}

DbInWork::DbInWork(_DB_ConnectionRecord* c) : conn(c) {
    // A counter rather than a flag, so that nested objects work: reads may commit again only when
    // the outermost one is gone.
    if (conn != nullptr)
        ++conn->in_work;
}

DbInWork::~DbInWork() {
    if (conn != nullptr)
        --conn->in_work;
}

int db_end_read(_DB_ConnectionRecord* conn) {
    // Does nothing while the current handle is not the main one, or while a DbInWork lives, since
    // a commit then would make half-done work permanent.
    if (conn == nullptr || conn->main_hdbc == nullptr || conn->hdbc != conn->main_hdbc ||
        conn->in_work > 0)
        return 0;
    return bracketCommit(conn);
}

int DB_trans_set_autocommit(_DB_ConnectionRecord* conn, LONG value) {
    // The layer commits itself: DB2's own autocommit stays off whatever the
    // answer.
    if (conn->hdbc)
        (void)SQLSetConnectAttrW(conn->hdbc, SQL_ATTR_AUTOCOMMIT,
                                 reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    // The running count is kept: with 8 counted, a change of the interval to 5 makes the next
    // counted operation commit.
    conn->autocommit = value;
    return 0;
}

int DB_trans_auto_commit_control(_DB_ConnectionRecord* conn) {
    return countedOperation(conn, 1);
}

int db_commit_versioned_update(_DB_ConnectionRecord* conn) {
    return countedOperation(conn, 2);
}

int db_is_user_trans(const _DB_ConnectionRecord* conn) {
    return conn->user_trans;
}

void DB_trans_set_rollback_notifier(void*) {}

int DB_trans_set_compress_mode(_DB_ConnectionRecord* conn, LONG mode) {
    if (mode != 0)
        return 0;
    const int rc =
        db_execute_ddlsql(conn,
                          u"DELETE FROM zel.state_lineages"
                          u"                                      WHERE  lineage_name NOT IN"
                          u"                                      (SELECT  s.lineage_name"
                          u"                                      FROM   zel.states s)",
                          0, 1);
    // Dropped whatever the delete answered, so that no cached lineage outlives its row.
    db_free_lineage_cache(conn);
    // Finding no unused lineage counts as success.
    return rc == 0 || rc == DB_CLI_NO_ROWS ? 0 : rc;
}

// ---- User transactions ------------------------------------------------------------------

int DB_trans_user_start(_DB_ConnectionRecord* conn) {
    // Earlier work is committed first, so that a later user rollback cannot undo it.
    const int rc = commitMain(conn);
    // Set even when the commit failed; the caller still gets that failure.
    conn->user_trans = 1;
    conn->autocommit_count = 0;
    return rc;
}

int DB_trans_user_commit(_DB_ConnectionRecord* conn) {
    // Cleared before the outcome is known: after a failed commit the brackets again commit at
    // once.
    conn->user_trans = 0;
    const int rc = commitMain(conn);
    conn->autocommit_count = 0;
    return rc;
}

int DB_trans_user_rollback(_DB_ConnectionRecord* conn) {
    conn->user_trans = 0;
    const int rc = db_rollback_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
    conn->autocommit_count = 0;
    return rc;
}

int DB_trans_get_autocommit(_DB_ConnectionRecord* conn, int32_t* interval) {
    if (interval == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *interval = conn != nullptr ? static_cast<int32_t>(conn->autocommit) : 0;
    return 0;
}

// ---- Row locks: not available on DB2 ---------------------------------------------------

int DB_row_lock_is_enable(const ZE_REGINFO*, int* code) {
    // The answer is in *code; the return value is 0 either way.
    if (code)
        *code = DB_ROW_LOCK_NOT_AVAILABLE;
    return 0;
}

int DB_stream_get_rowlocking(_DB_StreamRecord* stream, int32_t* mask) {
    if (mask)
        *mask = stream ? stream->row_lock_flags : 0;
    return 0;
}

int DB_stream_set_rowlocking(_DB_StreamRecord*, int32_t, int32_t*) {
    return 0;
}

int DB_row_lock_set_reginfo(_DB_StreamRecord*, const ZE_REGINFO*) {
    return 0;
}

int DB_row_lock_init(_DB_StreamRecord*, const ZE_REGINFO*, int32_t, int32_t, int32_t, int32_t) {
    return 0;
}

int DB_row_lock_add(_DB_StreamRecord*, int32_t, const int32_t*, int64_t, const WCHAR*, int32_t*) {
    return 0;
}

int db_row_lock_add_by_query(_DB_StreamRecord*, int32_t, const WCHAR*, const WCHAR*) {
    return 0;
}

int DB_row_lock_flush(_DB_StreamRecord*) {
    return 0;
}

int DB_row_lock_remove_by_ids(_DB_StreamRecord*, int32_t, const int32_t*, int64_t, const WCHAR*,
                              int32_t*) {
    return 0;
}

int DB_row_lock_remove_by_query(_DB_StreamRecord*, const WCHAR*, int64_t, const WCHAR*,
                                const WCHAR*, const WCHAR*, const WCHAR*) {
    return 0;
}

int DB_row_lock_conflict_by_query(_DB_StreamRecord*, int64_t, const WCHAR*, const WCHAR*,
                                  const WCHAR*, const WCHAR*, int32_t*) {
    return 0;
}

int DB_row_lock_conflict_by_ids(_DB_StreamRecord*, int32_t, const int32_t*, int32_t*) {
    return 0;
}

// Success here does not mean that the count or the arrays were filled, so a caller must set them
// beforehand.
int DB_row_lock_get_where(_DB_StreamRecord*, const WCHAR*, int32_t, int32_t, int32_t*, int32_t**,
                          WCHAR***) {
    return 0;
}

int DB_row_lock_get_by_user(_DB_StreamRecord*, const WCHAR*, int32_t*, int32_t**, WCHAR***) {
    return 0;
}

int DB_row_lock_table_create(_DB_ConnectionRecord*, const ZE_REGINFO*) {
    return 0;
}

int DB_row_lock_table_drop(_DB_ConnectionRecord*, const ZE_REGINFO*) {
    return 0;
}

int DB_row_lock_table_truncate(_DB_ConnectionRecord*, const ZE_REGINFO*) {
    return 0;
}

// The lock statements by query take no bind parameters: there are none.
int db_row_lock_bind_parameters(_DB_StreamRecord*, int32_t) {
    return 0;
}

// A stream keeps no row-lock state to free.
void db_row_lock_free(_DB_StreamRecord*) {}
