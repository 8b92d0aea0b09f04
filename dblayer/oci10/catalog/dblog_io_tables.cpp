// Where the ids of a log file live: its owner's shared data table, or, for
// a temporary log file of the connection's own user, a table that is cheap
// to empty: the connection's session table, a stand-alone table of the log
// file alone, or a table borrowed from the instance's pool. The choice is
// steered by the server configuration (MAXSTANDALONELOGS,
// ALLOWSESSIONLOGFILE, LOGFILEPOOLSIZE, HOLDLOGPOOLTABLES); with the first
// two 0 every log file stays in the shared table.

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dblayer_config.h"
#include "dblog_io.h"
#include "dblog_io_int.h"
#include "dbname.h"
#include "dboci.h"
#include "dbtable_util.h"
#include "dbutil.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

using namespace dblog;

namespace {

enum {
    ZE_LOG_TABLE_NOT_CREATED = -288,
    ORA_TABLE_MISSING_logiotables = 942,
    kPoolRetrySeconds = 9,     // an unsuccessful pool request is not repeated within
    kOrphanCheckSeconds = 300, // the pool's orphan check is asked for at most every
};

std::u16string poolOwner(_DB_ConnectionRecord* conn) {
    return upper(conn->logfile_owner[0] != 0 ? conn->logfile_owner : conn->instance_owner);
}

std::u16string poolTableName(int32_t id) {
    return F("ZEL_logpool_%d", {id});
}

std::u16string wide(const char* text) {
    return std::u16string(text, text + std::strlen(text));
}

// A package call of the pool ("logfile_util.<procedure>") with its
// arguments bound by bind, and its result mapped by the call-block rule.
int poolCall(_DB_ConnectionRecord* conn, const char* procedure, const char* args,
             dbadm::BlockBinder bind, void* ctx, int extra) {
    const std::u16string owner = poolOwner(conn);
    const std::u16string block =
        F("BEGIN /* VelZEL plsql */ %U.logfile_util.%U (%U ); :sql_code := %U.zel_util.ZE_SUCCESS; "
          "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
          {owner, wide(procedure), wide(args), owner});
    dbadm::BlockResult result;
    int rc = dbadm::callBlock(conn, block, extra, bind, ctx, result);
    if (rc != 0)
        return rc;
    if (result.sql_code == 0)
        return 0;
    const std::u16string first =
        F("Error executing stored procedure %U.logfile_util.%U", {owner, wide(procedure)});
    return dbadm::packageError(conn, result, true, first);
}

// Asks the pool for a table: 0 with *granted the table id (0 when none).
int requestPoolTable(_DB_ConnectionRecord* conn, int32_t* granted) {
    *granted = 0;
    LogSystem* s = systemOf(conn);
    if (conn->logfile_pool_size <= 0)
        return 0;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (s->pool_retry_time != 0 && now - s->pool_retry_time <= kPoolRetrySeconds)
        return 0;
    const bool orphans = now - s->orphan_check_time > kOrphanCheckSeconds;
    struct Args {
        int32_t zel_id, check, table_id;
    } a{engineId(conn), orphans ? 1 : 2, 0};
    int rc = poolCall(
        conn, "logfile_pool_get_id", ":in_zel_id,:in_check_orphans,:out_table_id",
        [](DB_SDA_DEF* sda, void* ctx) {
            Args* a = static_cast<Args*>(ctx);
            int bad = db_sda_bind_by_name(sda, ":in_zel_id", &a->zel_id, 4, oradrv::ext::INT,
                                          nullptr, nullptr);
            if (bad == 0)
                bad = db_sda_bind_by_name(sda, ":in_check_orphans", &a->check, 4, oradrv::ext::INT,
                                          nullptr, nullptr);
            if (bad == 0)
                bad = db_sda_bind_by_name(sda, ":out_table_id", &a->table_id, 4, oradrv::ext::INT,
                                          nullptr, nullptr);
            return bad;
        },
        &a, 3);
    if (rc != 0)
        return rc;
    if (a.table_id > 0) {
        *granted = a.table_id;
        return 0;
    }
    s->pool_retry_time = now;
    if (orphans)
        s->orphan_check_time = now;
    return 0;
}

// Creates the session table or a stand-alone table, with the storage of
// the user's log-file keyword.
int createOwnTable(_DB_ConnectionRecord* conn, const std::u16string& owner, bool session,
                   std::u16string* table_out) {
    const int32_t eid = engineId(conn);
    LogSystem* s = systemOf(conn);
    LogStorage storage;
    int read = logStorage(conn, owner, false, &storage);
    if (read != 0)
        return read;
    if (!storage.found)
        ZES_print_zelerr(conn->error_log, 0,
                         "Warning: DBTUNE file does not contain either LOGFILE_DEFAULTS or "
                         "LOGFILE_%U keywords. ZEL %s table will be created using DBMS default "
                         "values for user '%U'.\n",
                         owner.c_str(), session ? "logfile session" : "standalone logfile",
                         owner.c_str());
    std::u16string table, steps[3];
    int n = 0;
    if (session) {
        table = F("%U.ZEL_session_%d", {owner, eid});
        steps[n++] = F("CREATE TABLE %U (logfile_data_id INTEGER NOT NULL,zel_row_id INTEGER NOT "
                       "NULL) %U",
                       {table, storage.table});
        steps[n++] = F("CREATE INDEX %U ON %U (logfile_data_id,zel_row_id) %U",
                       {F("%U.zel_logsession_%d_idx1", {owner, eid}), table, storage.index});
        steps[n++] = F("CREATE INDEX %U ON %U (zel_row_id) %U",
                       {F("%U.zel_logsession_%d_idx2", {owner, eid}), table, storage.index2});
    } else {
        const int32_t number = ++s->standalone_number;
        table = F("ZEL_logdata%d_%d", {eid, number});
        const std::u16string qualified = F("%U.%U", {owner, table});
        steps[n++] =
            F("CREATE TABLE %U (zel_row_id INTEGER NOT NULL) %U", {qualified, storage.table});
        steps[n++] =
            F("CREATE INDEX %U ON %U (zel_row_id) %U",
              {F("%U.zel_logdata_%d_%d_idx1", {owner, eid, number}), qualified, storage.index});
    }
    for (int i = 0; i < n; ++i) {
        int oracle = db_execute_ddlsql(conn, steps[i].c_str(), 0, DB_EXEC_DEFAULT);
        if (oracle == 0)
            continue;
        ZES_print_zelerr(conn->error_log, 0,
                         i == 0 ? "Unable to create table %U, error = %d.\n "
                                : "Unable to create index %U, error = %d.\n ",
                         table.c_str(), oracle);
        dbadm::logDbmsError(conn);
        if (i > 0) {
            ZE_ERRORW kept = conn->xerr;
            dropOwnTable(conn, session ? table : F("%U.%U", {owner, table}));
            conn->xerr = kept;
        }
        return ZE_LOG_TABLE_NOT_CREATED;
    }
    int rc = commitUnlessUser(conn);
    if (rc != 0)
        return rc;
    *table_out = table;
    return 0;
}

void setPlace(_ZE_LogFile* r, int32_t flag, int32_t pool_id, const std::u16string& owner,
              const std::u16string& table) {
    r->flags &= ~(DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION | DB_LOG_FLAG_FULL_NAME);
    r->flags |= flag;
    r->logfile_pool_id = pool_id;
    std::memset(r->logfile_data_db, 0, sizeof r->logfile_data_db);
    put(r->logfile_data_owner, ZE_LOGFILE_DB_UNITS, owner);
    put(r->logfile_data_table, ZE_LOGFILE_NAME_UNITS, table);
}

// A DELETE, TRUNCATE or the pool's emptying of a table of the connection.
int emptyTable(_DB_ConnectionRecord* conn, const _ZE_LogFile& r) {
    if (r.logfile_pool_id > 0)
        return truncatePoolTable(conn, r.logfile_pool_id);
    const std::u16string table = dataTableOf(r);
    if (conn->user_transaction)
        return runOnce(conn, F("DELETE FROM %U", {table}));
    int rc = runOnce(conn, F("TRUNCATE TABLE %U REUSE STORAGE ", {table}));
    return rc == 0 ? commitUnlessUser(conn) : rc;
}

} // namespace

namespace dblog {

int logStorage(_DB_ConnectionRecord* conn, const std::u16string& user, bool pool, LogStorage* out) {
    DBTUNE_KEYWORD_INFO* info = nullptr;
    const std::u16string keyword = u"LOGFILE_" + user;
    int rc = db_read_logfile_config(conn, keyword.c_str(), &info);
    if (rc == ZE_TABLE_NOEXIST) {
        // An instance without a DBTUNE table has no keywords at all.
        DB_instance_clear_xerr(conn);
        return 0;
    }
    if (rc != 0)
        return rc;
    out->found = info != nullptr && info->found != 0;
    if (!out->found)
        return 0;
    const auto text = [&](int32_t id) {
        const WCHAR* v = db_get_dbtune_str_param(info, id);
        return v != nullptr ? std::u16string(v) : std::u16string();
    };
    out->table = text(pool ? DBTUNE_LD_STORAGE : DBTUNE_SESSION_STORAGE);
    out->index = text(pool ? DBTUNE_LD_INDEX_DATA_ID : DBTUNE_SESSION_INDEX);
    out->index2 = text(pool ? DBTUNE_LD_INDEX_ROWID : DBTUNE_SESSION_INDEX);
    out->logfiles_indexes = text(DBTUNE_LF_INDEXES);
    out->logfiles_table = text(DBTUNE_LF_STORAGE);
    return 0;
}

int commitUnlessUser(_DB_ConnectionRecord* conn) {
    if (conn->user_transaction)
        return 0;
    return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

std::u16string dataTableOf(const _ZE_LogFile& r) {
    const std::u16string owner = fixed(r.logfile_data_owner, ZE_LOGFILE_DB_UNITS);
    if (r.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) {
        const std::u16string table = fixed(r.logfile_data_table, ZE_LOGFILE_NAME_UNITS);
        bool quoted = false, dotted = false;
        for (char16_t c : table) {
            if (c == u'"')
                quoted = !quoted;
            else if (c == u'.' && !quoted)
                dotted = true;
        }
        return dotted || owner.empty() ? table : F("%U.%U", {owner, table});
    }
    return dataTable(owner);
}

bool hasDataId(const _ZE_LogFile& r) {
    return !((r.flags & DB_LOG_FLAG_STANDALONE) && r.logfile_pool_id <= 0);
}

std::u16string dataIdTerm(const _ZE_LogFile& r, const char* lead) {
    if (!hasDataId(r))
        return std::u16string();
    return F("%Ulogfile_data_id = %d", {wide(lead), r.logfile_data_id});
}

std::u16string idsOf(const _ZE_LogFile& r) {
    return F("SELECT zel_row_id FROM %U%U", {dataTableOf(r), dataIdTerm(r, " WHERE ")});
}

int32_t engineId(_DB_ConnectionRecord* conn) {
    if (conn->zel_id > 0)
        return conn->zel_id;
    LogSystem* s = systemOf(conn);
    return s ? s->session_tag : conn->session_id;
}

int runOnce(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    int oracle = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    switch (oracle) {
    case 0:
        return 0;
    case ORA_TABLE_MISSING_logiotables:
        return ZE_TABLE_NOEXIST;
    default:
        return oracle < 0 && oracle > -1000 ? oracle : ZE_DBMS_ERROR;
    }
}

int sessionLogCount(_DB_ConnectionRecord* conn) {
    int n = 0;
    for (LogEntry* e = systemOf(conn)->head; e && n < 2; e = e->next)
        if (!e->available && (e->record.flags & DB_LOG_FLAG_SESSION))
            ++n;
    return n;
}

int chooseDataTable(_DB_ConnectionRecord* conn, _ZE_LogFile* r, bool* shared) {
    *shared = false;
    LogSystem* s = systemOf(conn);
    const std::u16string owner = currentUser(conn);
    r->logfile_pool_id = 0;
    if (s->standalone_in_use < conn->max_standalone_logs) {
        int32_t pool = 0;
        int rc = requestPoolTable(conn, &pool);
        if (rc == 0 && pool > 0) {
            setPlace(r, DB_LOG_FLAG_STANDALONE, pool, poolOwner(conn), poolTableName(pool));
            ++s->standalone_in_use;
            return 0;
        }
        db_clear_zel_error(conn);
        std::u16string table;
        rc = createOwnTable(conn, owner, false, &table);
        if (rc != 0) {
            conn->max_standalone_logs = s->standalone_in_use;
            return rc;
        }
        setPlace(r, DB_LOG_FLAG_STANDALONE, 0, owner, table);
        ++s->standalone_in_use;
        return 0;
    }
    if (conn->allow_session_log_file) {
        const int32_t eid = engineId(conn);
        if (s->session_in_use) {
            if (s->session_pool_id > 0)
                setPlace(r, DB_LOG_FLAG_SESSION, s->session_pool_id, poolOwner(conn),
                         poolTableName(s->session_pool_id));
            else
                setPlace(r, DB_LOG_FLAG_SESSION, 0, owner, F("%U.ZEL_session_%d", {owner, eid}));
            return 0;
        }
        int32_t pool = 0;
        int rc = requestPoolTable(conn, &pool);
        if (rc == 0 && pool > 0) {
            setPlace(r, DB_LOG_FLAG_SESSION, pool, poolOwner(conn), poolTableName(pool));
            s->session_in_use = 1;
            s->session_pool_id = pool;
            return 0;
        }
        db_clear_zel_error(conn);
        std::u16string table;
        rc = createOwnTable(conn, owner, true, &table);
        if (rc != 0) {
            conn->allow_session_log_file = 0;
            return rc;
        }
        setPlace(r, DB_LOG_FLAG_SESSION, 0, owner, table);
        s->session_in_use = 1;
        s->session_pool_id = 0;
        return 0;
    }
    *shared = true;
    return 0;
}

int emptyOwnData(_DB_ConnectionRecord* conn, const _ZE_LogFile& r) {
    if ((r.flags & DB_LOG_FLAG_SESSION) && sessionLogCount(conn) > 1) {
        int rc = runOnce(conn, F("DELETE FROM %U WHERE logfile_data_id = %d",
                                 {dataTableOf(r), r.logfile_data_id}));
        return rc == 0 ? commitUnlessUser(conn) : rc;
    }
    return emptyTable(conn, r);
}

int releasePoolTable(_DB_ConnectionRecord* conn, int32_t pool_id) {
    int32_t id = pool_id;
    return poolCall(
        conn, "logfile_pool_rel_id", ":in_table_id",
        [](DB_SDA_DEF* sda, void* ctx) {
            return db_sda_bind_by_name(sda, ":in_table_id", ctx, 4, oradrv::ext::INT, nullptr,
                                       nullptr);
        },
        &id, 1);
}

int truncatePoolTable(_DB_ConnectionRecord* conn, int32_t pool_id) {
    struct Text {
        std::u16string value;
        int16_t ind = 0;
    } t{F("%U.%U", {poolOwner(conn), poolTableName(pool_id)})};
    return poolCall(
        conn, "logpool_tab_trunc", ":in_table_name",
        [](DB_SDA_DEF* sda, void* ctx) {
            Text* t = static_cast<Text*>(ctx);
            return db_sda_bind_by_name(sda, ":in_table_name", &t->value[0],
                                       static_cast<int32_t>((t->value.size() + 1) * sizeof(WCHAR)),
                                       oradrv::ext::STR, &t->ind, nullptr);
        },
        &t, 1);
}

int dropOwnTable(_DB_ConnectionRecord* conn, const std::u16string& table) {
    int rc = runOnce(conn, F("DROP TABLE %U", {table}));
    if (rc == ZE_TABLE_NOEXIST) {
        db_clear_zel_error(conn);
        return 0;
    }
    return rc;
}

int giveBackTables(_DB_ConnectionRecord* conn, const _ZE_LogFile& r, bool drop_standalone) {
    LogSystem* s = systemOf(conn);
    if (r.flags & DB_LOG_FLAG_STANDALONE) {
        int rc = 0;
        if (r.logfile_pool_id > 0)
            rc = releasePoolTable(conn, r.logfile_pool_id);
        else if (drop_standalone)
            rc = dropOwnTable(conn, dataTableOf(r));
        if (rc == 0 && s->standalone_in_use > 0)
            --s->standalone_in_use;
        return rc;
    }
    if ((r.flags & DB_LOG_FLAG_SESSION) && r.logfile_pool_id > 0 && sessionLogCount(conn) == 0 &&
        s->session_pool_id == r.logfile_pool_id) {
        int rc = releasePoolTable(conn, r.logfile_pool_id);
        if (rc == 0) {
            s->session_in_use = 0;
            s->session_pool_id = 0;
        }
        return rc;
    }
    return 0;
}

} // namespace dblog

// ---- The pool of the instance ----------------------------------------------------------

int db_logpool_id_in_use(_DB_ConnectionRecord* conn, int32_t pool_id) {
    WCHAR catalogue[DB_NAME_OUT_UNITS] = {0}, pinfo[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_pool_table_name(conn, catalogue);
    db_make_process_info_table_name(conn, pinfo);
    int32_t zel = 0;
    int rc = dbadm::queryInt(conn,
                             dbadm::sqlf("SELECT LP.zel_id FROM %U LP, %U PR WHERE LP.zel_id = "
                                         "PR.zel_id and LP.table_id = %d ",
                                         catalogue, pinfo, static_cast<int>(pool_id)),
                             &zel);
    if (rc == 1403)
        return 0;
    if (rc == ZE_TABLE_NOEXIST) {
        // No process information: no live server holds it.
        db_clear_zel_error(conn);
        return 0;
    }
    if (rc != 0)
        return ZE_DBMS_ERROR;
    return zel > 0 ? 1 : 0;
}

int db_logfile_pool_delete_by_id(_DB_ConnectionRecord* conn, int32_t pool_id) {
    WCHAR catalogue[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_pool_table_name(conn, catalogue);
    return dbadm::ddl(
        conn,
        dbadm::sqlf("DELETE FROM %U WHERE table_id = %d ", catalogue, static_cast<int>(pool_id)), 1,
        1);
}

int db_logfile_pool_create_by_id(_DB_ConnectionRecord* conn, int32_t pool_id) {
    const std::u16string owner = poolOwner(conn);
    const int id = static_cast<int>(pool_id);
    const std::u16string table = dbadm::sqlf("%U.ZEL_logpool_%d", owner.c_str(), id);
    // The storage of the instance owner's log-file keyword, when there is one.
    LogStorage storage;
    int read = logStorage(conn, owner, true, &storage);
    if (read != 0)
        return read;
    const std::u16string steps[] = {
        dbadm::sqlf("CREATE TABLE %U (logfile_data_id INTEGER NOT NULL,zel_row_id INTEGER NOT "
                    "NULL) %U",
                    table.c_str(), storage.table.c_str()),
        dbadm::sqlf("CREATE INDEX %U.zel_logpool_%d_idx1 ON %U (logfile_data_id, zel_row_id) %U",
                    owner.c_str(), id, table.c_str(), storage.index.c_str()),
        dbadm::sqlf("CREATE INDEX %U.zel_logpool_%d_idx2 ON %U (zel_row_id) %U", owner.c_str(), id,
                    table.c_str(), storage.index2.c_str()),
    };
    for (const std::u16string& sql : steps) {
        int rc = dbadm::ddl(conn, sql, 1);
        if (rc != 0 && rc != -62)
            return rc;
    }
    WCHAR catalogue[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_pool_table_name(conn, catalogue);
    int rc = dbadm::ddl(conn, dbadm::sqlf("INSERT INTO %U (table_id) VALUES (%d) ", catalogue, id),
                        1, 1);
    if (rc != 0)
        return rc;
    if (db_transaction_commit(conn) != 0)
        return ZE_DBMS_ERROR;
    for (const char* grant : {"SELECT", "INSERT", "UPDATE", "DELETE"}) {
        rc = dbadm::ddl(
            conn, dbadm::sqlf("GRANT %s ON %U TO PUBLIC WITH GRANT OPTION", grant, table.c_str()),
            1);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int db_update_logfile_pool(_DB_ConnectionRecord* conn, int32_t pool_size) {
    const std::u16string owner = poolOwner(conn);
    WCHAR catalogue[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_pool_table_name(conn, catalogue);
    int32_t rows = 0;
    int rc = dbadm::queryInt(conn, dbadm::sqlf("SELECT COUNT(*) FROM %U", catalogue), &rows);
    if (rc != 0)
        return rc == 1403 ? 0 : rc;
    // The pool tables there are, by their numbers.
    std::vector<int32_t> present;
    {
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 0;
        sda.ndfn_cols = 1;
        const std::u16string sql = dbadm::sqlf(
            "SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = '%U' AND TABLE_NAME like '%U' ",
            dbadm::literal(owner.c_str()).c_str(), u"ZEL_LOGPOOL_%");
        rc = db_sda_prepare_stmt(&sda, sql.c_str());
        WCHAR name[64] = {0};
        int16_t ind = 0;
        if (rc == 0)
            rc = db_sda_define_by_pos(&sda, 1, name, sizeof name, oradrv::ext::STR, &ind, nullptr,
                                      nullptr);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(&sda, 1);
        while (rc == 0) {
            name[63] = 0;
            const std::u16string n = upper(name);
            const std::u16string prefix = u"ZEL_LOGPOOL_";
            if (n.compare(0, prefix.size(), prefix) == 0 && n.size() > prefix.size()) {
                int32_t number = 0;
                bool digits = true;
                for (size_t i = prefix.size(); i < n.size() && digits; ++i) {
                    digits = n[i] >= u'0' && n[i] <= u'9' && number < 100000000;
                    number = number * 10 + (n[i] - u'0');
                }
                if (digits)
                    present.push_back(number);
            }
            rc = db_sda_fetch(&sda, 1);
        }
        if (rc != 1403) {
            DB_OCI_ERROR e = db_sda_oci_error(&sda);
            if (e.code != 0)
                dberr(conn, e);
            db_sda_free(&sda);
            return ZE_DBMS_ERROR;
        }
        db_sda_free(&sda);
    }
    std::vector<bool> have(static_cast<size_t>(pool_size > 0 ? pool_size : 0) + 1, false);
    std::vector<int32_t> drop;
    for (int32_t number : present) {
        if (number >= 1 && number <= pool_size) {
            have[static_cast<size_t>(number)] = true;
            continue;
        }
        rc = db_logpool_id_in_use(conn, number);
        if (rc < 0)
            return rc;
        if (rc == 1)
            continue;
        rc = db_logfile_pool_delete_by_id(conn, number);
        if (rc != 0)
            return rc;
        drop.push_back(number);
    }
    for (int32_t number : drop) {
        rc = dbadm::ddl(
            conn,
            dbadm::sqlf("DROP TABLE %U.ZEL_logpool_%d ", owner.c_str(), static_cast<int>(number)),
            1);
        if (rc != 0 && rc != -37)
            return rc;
    }
    for (int32_t number = 1; number <= pool_size; ++number) {
        if (have[static_cast<size_t>(number)])
            continue;
        rc = db_logfile_pool_create_by_id(conn, number);
        if (rc != 0)
            return rc;
    }
    return 0;
}
