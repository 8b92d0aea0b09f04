// Transaction control of one connection.
#include "dbtrans_io.h"

#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dblayer_config.h"
#include "dboci.h"
#include "dbs_lock.h"
#include "dbstate_read.h"
#include "zelerror.h"
#include "zelsys.h"
#include "zelwstr.h"

namespace {

enum { kTransIoDbmsError = -51 };

// Commits the session; a failure is recorded as the connection's extended
// error and printed to its log.
int commitRecorded(_DB_ConnectionRecord* conn) {
    if (db_transaction_commit(conn) != 0) {
        dberr(conn, db_oci_get_trans_error(conn));
        return kTransIoDbmsError;
    }
    return 0;
}

int rollbackRecorded(_DB_ConnectionRecord* conn) {
    if (db_rollback_and_notify(conn) != 0) {
        dberr(conn, db_oci_get_trans_error(conn));
        return kTransIoDbmsError;
    }
    return 0;
}

int commitUnlessUser(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (conn->user_transaction == 1)
        return 0;
    return commitRecorded(conn);
}

int rollbackUnlessUser(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (conn->user_transaction == 1)
        return 0;
    return rollbackRecorded(conn);
}

// Counts `step` operations; commits outside a user transaction or when the
// count reaches the interval.
int countAndCommit(_DB_ConnectionRecord* conn, int32_t step) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (conn->user_transaction != 0) {
        if (conn->autocommit_interval <= 0)
            return 0;
        conn->autocommit_count += step;
        if (conn->autocommit_count < conn->autocommit_interval)
            return 0;
        conn->autocommit_count = 0;
    }
    return commitRecorded(conn);
}

} // namespace

int DB_trans_def_start(_DB_ConnectionRecord* conn) {
    return commitUnlessUser(conn);
}

int DB_trans_defwr_start(_DB_ConnectionRecord* conn) {
    return commitUnlessUser(conn);
}

int DB_trans_def_commit(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    return commitUnlessUser(conn);
}

int DB_trans_def_rollback(_DB_ConnectionRecord* conn) {
    return rollbackUnlessUser(conn);
}

int DB_trans_updt_start(_DB_ConnectionRecord* conn) {
    return commitUnlessUser(conn);
}

int DB_trans_updt_commit(_DB_ConnectionRecord* conn) {
    return commitUnlessUser(conn);
}

int DB_trans_updt_rollback(_DB_ConnectionRecord* conn) {
    return rollbackUnlessUser(conn);
}

int DB_trans_user_start(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    int rc = DB_trans_updt_start(conn);
    conn->user_transaction = 1;
    conn->autocommit_count = 0;
    return rc;
}

int DB_trans_user_commit(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    conn->user_transaction = 0;
    int rc = DB_trans_updt_commit(conn);
    conn->autocommit_count = 0;
    return rc;
}

int DB_trans_user_rollback(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    conn->user_transaction = 0;
    int rc = DB_trans_updt_rollback(conn);
    conn->autocommit_count = 0;
    return rc;
}

int DB_trans_set_autocommit(_DB_ConnectionRecord* conn, int32_t interval) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    conn->autocommit_interval = interval;
    return 0;
}

int DB_trans_get_autocommit(_DB_ConnectionRecord* conn, int32_t* interval) {
    if (conn == nullptr || interval == nullptr)
        return ZE_INVALID_POINTER;
    *interval = conn->autocommit_interval;
    return 0;
}

int DB_trans_auto_commit_control(_DB_ConnectionRecord* conn) {
    return countAndCommit(conn, 1);
}

int db_commit_versioned_update(_DB_ConnectionRecord* conn) {
    return countAndCommit(conn, 2);
}

int db_auto_commit_buffers(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->autocommit_interval <= 0)
        return 0;
    conn->autocommit_count += 1;
    if (conn->autocommit_count < conn->autocommit_interval)
        return 0;
    conn->autocommit_count = 0;
    return 1;
}

int DB_trans_release_requests(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    return db_commit_ddlsql(conn) != 0 ? kTransIoDbmsError : 0;
}

int DB_trans_set_rollback_notifier(_DB_ConnectionRecord*, void*) {
    return 0;
}

int db_is_user_trans(_DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->user_transaction : 0;
}

int DB_trans_set_compress_mode(_DB_ConnectionRecord* conn, int32_t on) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (on != 0) {
        _DB_CompressConfig config;
        int rc = db_read_compress_config(conn, &config);
        if (rc != 0)
            return rc;
        (void)db_transaction_set_rollback_segment(
            conn, config.found ? config.rollback_segment : u"", config.found);
        return 0;
    }
    WCHAR sql[256];
    ZES_wsprintf(sql,
                 "DELETE FROM %U.state_lineages l WHERE  l.lineage_name NOT IN (SELECT /*+ "
                 "USE_HASH (s) */ lineage_name FROM   %U.states s)",
                 conn->instance_owner, conn->instance_owner);
    (void)db_execute_ddlsql(conn, sql, 0, DB_EXEC_COMMIT);
    (void)db_transaction_set_rollback_segment(conn, u"", 0);
    int marked = 0;
    (void)DBS_state_is_marked(conn, -1, &marked);
    db_free_lineage_cache(conn);
    return 0;
}
