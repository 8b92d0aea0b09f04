// The log system of a session: its start and end with the purge of
// temporary log files, the creation of a log file and the choice of where
// its ids live, open, close and delete, and the writing of buffered ids.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblog_int.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "zel_schema.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelwstr.h"

using db2sys::sqlf;
using namespace db2cli;

namespace db2log {

namespace {

const WCHAR kPoolOwner[] = u"ZEL";

bool entryOwnerIs(_DB_ConnectionRecord* conn, const DB_LogEntry* e, const Name& n) {
    Name en;
    return recordName(conn, &e->record, &en) == 0 && sameName(en.owner, n.owner) &&
           sameName(en.name, n.name);
}

DB_LogEntry* newEntry(DB_LogSystem* s, const _ZE_LogFile& record, int32_t mode, int32_t open) {
    auto* e = static_cast<DB_LogEntry*>(std::calloc(1, sizeof(DB_LogEntry)));
    if (e == nullptr)
        return nullptr;
    e->fd = ++s->next_fd;
    e->record = record;
    e->mode = mode;
    e->open = open;
    e->next = s->head;
    s->head = e;
    return e;
}

void unlinkEntry(DB_LogSystem* s, DB_LogEntry* target) {
    for (DB_LogEntry** link = &s->head; *link != nullptr; link = &(*link)->next)
        if (*link == target) {
            *link = target->next;
            freeEntry(target);
            std::free(target);
            return;
        }
}

// Temporary log files of the current user's catalogue under the condition.
// A catalogue that does not exist holds none.
int purgeRows(_DB_ConnectionRecord* conn, const std::u16string& where, _ZE_LogFile** rows,
              int32_t* count) {
    int rc = queryCatalogue(conn, conn->current_user, where, false, true, rows, count);
    if (rc == kNoTable) {
        *rows = nullptr;
        *count = 0;
        return 0;
    }
    return rc;
}

void logPurge(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    ZES_print_zelerr(conn->error_log, 0, "Error purging logfiles: %U\n", sql.c_str());
}

// The data of one purged row: its table dropped or emptied, or its ids
// deleted.
void purgeData(_DB_ConnectionRecord* conn, const _ZE_LogFile& r, bool* session_seen) {
    const bool standalone = (r.flags & DB_LOG_FLAG_STANDALONE) != 0;
    const bool session = (r.flags & DB_LOG_FLAG_SESSION) != 0;
    if (standalone || (session && !*session_seen)) {
        if (session)
            *session_seen = true;
        const std::u16string table = dataTable(conn, &r);
        const std::u16string sql = r.logfile_pool_id > 0 ? sqlf("DELETE FROM %U", table.c_str())
                                                         : sqlf("DROP TABLE %U", table.c_str());
        const int rc = exec(conn, sql, 1, false);
        if (rc != 0 && rc != kNotFound)
            logPurge(conn, sql);
    } else if (!session && (r.flags & DB_LOG_FLAG_DELETE_IMMEDIATE) != 0) {
        if (deleteByDataId(conn, &r) != 0)
            logPurge(conn, u"DELETE FROM ZEL_LOGFILE_DATA");
    }
}

// The temporary log files of sessions that are gone.
int purgeDeadSessions(_DB_ConnectionRecord* conn) {
    typedef int (*ProcById)(void* ctx, LONG server_id, void** info);
    auto by_id = reinterpret_cast<ProcById>(conn->server_link.CB_proc_info_get_by_id);
    // Without the server's process list no session can be told gone.
    if (by_id == nullptr)
        return 0;
    _ZE_LogFile* rows = nullptr;
    int32_t count = 0;
    int rc = purgeRows(conn, u" SYSFUN.MOD(flags,2) = 0 ", &rows, &count);
    if (rc != 0)
        return rc;
    bool session_seen = false;
    const std::u16string catalogue = catalogueTable(conn, conn->current_user);
    for (int32_t i = 0; i < count; ++i) {
        void* info = nullptr;
        if (by_id(conn->server_link.server_ctx, static_cast<LONG>(rows[i].session_tag), &info) ==
                0 &&
            info != nullptr)
            continue;
        rc = exec(conn,
                  sqlf("DELETE FROM %U WHERE logfile_id = %d", catalogue.c_str(),
                       static_cast<int>(rows[i].logfile_id)),
                  1, false);
        if (rc != 0 && rc != kNotFound)
            break;
        rc = 0;
        purgeData(conn, rows[i], &session_seen);
    }
    std::free(rows);
    return rc;
}

// This session's temporary log files of the catalogue.
int purgeOwnSession(_DB_ConnectionRecord* conn, DB_LogSystem* s) {
    _ZE_LogFile* rows = nullptr;
    int32_t count = 0;
    const std::u16string where =
        sqlf(" session_tag = %d  AND SYSFUN.MOD(flags,2) = 0 ", static_cast<int>(s->session_tag));
    int rc = purgeRows(conn, where, &rows, &count);
    if (rc != 0)
        return rc == kNotFound ? 0 : rc;
    bool session_seen = false;
    for (int32_t i = 0; i < count; ++i)
        purgeData(conn, rows[i], &session_seen);
    if (!session_seen && s->session_in_use && s->session_pool <= 0) {
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_logfile_session_table_name(conn, conn->current_database, conn->current_user,
                                           nullptr, table);
        exec(conn, sqlf("DROP TABLE %U", table), 1, false);
    }
    if (count > 0) {
        rc = exec(conn,
                  sqlf("DELETE FROM %U WHERE %U", catalogueTable(conn, conn->current_user).c_str(),
                       where.c_str()),
                  1, false);
        if (rc != 0 && rc != kNotFound) {
            std::free(rows);
            return rc;
        }
    }
    std::free(rows);
    return 0;
}

// The first deleted entry of the name, removed with its storage.
int removeDeleted(_DB_ConnectionRecord* conn, DB_LogSystem* s, const Name& n) {
    DB_LogEntry* e = findByName(conn, n, true);
    if (e == nullptr)
        return 0;
    const _ZE_LogFile r = e->record;
    int rc = 0;
    if (standaloneNoPool(&r)) {
        rc = exec(conn, sqlf("DROP TABLE %U", dataTable(conn, &r).c_str()), 1, false);
        if (rc != 0 && rc != kNoTable)
            return rc;
        rc = 0;
        if (s->standalone_in_use > 0)
            --s->standalone_in_use;
    } else if ((r.flags & DB_LOG_FLAG_SESSION) != 0) {
        rc = sessionEntries(conn) <= 1
                 ? exec(conn, sqlf("DELETE FROM %U", dataTable(conn, &r).c_str()), 1, true)
                 : deleteByDataId(conn, &r);
        if (rc != 0 && rc != kNotFound)
            return rc;
        rc = 0;
    }
    if ((r.flags & DB_LOG_FLAG_TEMP_TABLE) == 0 && r.logfile_pool_id <= 0) {
        rc = deleteRecord(conn, r.logfile_name);
        if (rc != 0 && rc != kNotFound)
            return rc;
        rc = 0;
    }
    unlinkEntry(s, e);
    if (r.logfile_pool_id > 0 &&
        ((r.flags & DB_LOG_FLAG_SESSION) == 0 || sessionEntries(conn) == 0)) {
        rc = poolRelease(conn, r.logfile_pool_id);
        if ((r.flags & DB_LOG_FLAG_SESSION) != 0) {
            s->session_in_use = 0;
            s->session_pool = 0;
        } else if (s->standalone_in_use > 0) {
            --s->standalone_in_use;
        }
    }
    return rc;
}

// The target of a record: its registration, layer or column.
int checkTarget(_DB_ConnectionRecord* conn, _ZE_LogFile* record) {
    if (record->registration_id == 0 || record->registration.id == 0) {
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        int rc = db_registration_get_by_name(conn, record->table_name, &reg);
        if (rc != 0)
            return rc;
        if (reg.id == 0)
            return kNoTable;
        record->registration = reg;
        ZES_wsprintf(record->table_name, "%U.%U", reg.owner, reg.table);
        record->registration_id = reg.id;
    }
    const LONG f = record->flags;
    if ((f & DB_LOG_FLAG_TABLE) != 0 && record->registration.rowid_column[0] == 0)
        return -186;
    if ((f & DB_LOG_FLAG_LAYER) != 0 && (record->layer_id == 0 || record->spatial_column[0] == 0)) {
        _ZE_LayerRecord* layer = nullptr;
        int rc = DB_layer_get_info_by_table_name(conn, nullptr, record->table_name, nullptr,
                                                 nullptr, &layer);
        if (rc != 0)
            return rc;
        if (layer == nullptr || layer->layer_id == 0)
            return kNoTable;
        record->layer_id = layer->layer_id;
        ZES_wstrncpy(record->spatial_column, layer->spatial_column, ZE_LOGFILE_COLUMN_UNITS - 1);
    }
    if ((f & DB_LOG_FLAG_COLUMN) != 0) {
        int16_t n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        int rc =
            db_table_describe_in_work(conn, record->table_name, &record->registration, &n, &defs);
        if (rc != 0)
            return rc;
        rc = -38;
        for (int16_t i = 0; i < n; ++i)
            if (ZES_wstrcasecmp(defs[i].column_name, record->spatial_column) == 0) {
                rc = defs[i].zel_type == 2 ? 0 : -53;
                break;
            }
        std::free(defs);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// New storage for a temporary log file of the current user (flags get
// 0x10 or 0x20, or nothing when the shared table is to be used).
int chooseStorage(_DB_ConnectionRecord* conn, DB_LogSystem* s, _ZE_LogFile* record,
                  std::u16string* table) {
    if (s->standalone_in_use < s->max_standalone) {
        int32_t pool = 0;
        int rc = poolAcquire(conn, &pool);
        if (rc != 0)
            return rc;
        if (pool > 0) {
            record->flags |= DB_LOG_FLAG_STANDALONE;
            record->logfile_pool_id = pool;
            WCHAR name[48];
            ZES_wsprintf(name, "ZEL_LOGPOOL_%d", static_cast<int>(pool));
            *table = name;
        } else {
            int32_t temp = 0;
            rc = createStandaloneTable(conn, &temp);
            if (rc != 0) {
                s->max_standalone = s->standalone_in_use;
                return rc;
            }
            record->flags |= DB_LOG_FLAG_STANDALONE | (temp ? DB_LOG_FLAG_TEMP_TABLE : 0);
            WCHAR name[48];
            ZES_wsprintf(name, "ZEL_LOGDATA%d_%d", static_cast<int>(conn->server_id),
                         static_cast<int>(conn->standalone_log_count));
            *table = name;
        }
        ++s->standalone_in_use;
        return 0;
    }
    if (!s->allow_session)
        return 0;
    WCHAR session[48];
    ZES_wsprintf(session, "ZEL_SESSION%d", static_cast<int>(conn->server_id));
    if (s->session_in_use) {
        record->flags |= DB_LOG_FLAG_SESSION |
                         (s->session_temp && s->session_pool <= 0 ? DB_LOG_FLAG_TEMP_TABLE : 0);
        record->logfile_pool_id = s->session_pool;
    } else {
        int32_t pool = 0;
        int rc = poolAcquire(conn, &pool);
        if (rc != 0)
            return rc;
        if (pool > 0) {
            s->session_pool = pool;
            record->logfile_pool_id = pool;
            record->flags |= DB_LOG_FLAG_SESSION;
        } else {
            rc = createSessionTable(conn);
            if (rc != 0) {
                s->allow_session = 0;
                return rc;
            }
            record->flags |= DB_LOG_FLAG_SESSION | (s->session_temp ? DB_LOG_FLAG_TEMP_TABLE : 0);
        }
        s->session_in_use = 1;
    }
    if (record->logfile_pool_id > 0)
        ZES_wsprintf(session, "ZEL_LOGPOOL_%d", static_cast<int>(record->logfile_pool_id));
    *table = session;
    return 0;
}

} // namespace

DB_LogEntry* findOpen(_DB_ConnectionRecord* conn, LONG fd) {
    DB_LogSystem* s = started(conn);
    for (DB_LogEntry* e = s != nullptr ? s->head : nullptr; e != nullptr; e = e->next)
        if (e->fd == fd && e->open && !e->deleted)
            return e;
    return nullptr;
}

DB_LogEntry* findByName(_DB_ConnectionRecord* conn, const Name& name, bool deleted) {
    DB_LogSystem* s = started(conn);
    for (DB_LogEntry* e = s != nullptr ? s->head : nullptr; e != nullptr; e = e->next)
        if ((e->deleted != 0) == deleted && entryOwnerIs(conn, e, name))
            return e;
    return nullptr;
}

int sessionEntries(_DB_ConnectionRecord* conn) {
    DB_LogSystem* s = started(conn);
    int n = 0;
    for (DB_LogEntry* e = s != nullptr ? s->head : nullptr; e != nullptr; e = e->next)
        if (!e->deleted && (e->record.flags & DB_LOG_FLAG_SESSION) != 0)
            ++n;
    return n;
}

void freeEntry(DB_LogEntry* e) {
    if (e->stmt.hstmt != nullptr || e->stmt.prepared)
        db_cli_free(&e->stmt);
    if (e->del_stmt.hstmt != nullptr || e->del_stmt.prepared)
        db_cli_free(&e->del_stmt);
    std::memset(&e->stmt, 0, sizeof e->stmt);
    std::memset(&e->del_stmt, 0, sizeof e->del_stmt);
    e->stmt_ready = e->del_ready = e->reading = 0;
}

int writeBuffers(_DB_ConnectionRecord* conn, DB_LogEntry* e) {
    if (e == nullptr)
        return kBadArgument;
    if (e->mode == 0)
        return kNoPermission;
    if (!e->stmt_ready)
        return kBadDescriptor;
    if (e->count > 0) {
        DB_CLI_DEF* def = e->del_pending ? &e->del_stmt : &e->stmt;
        if (e->del_pending && !e->del_ready) {
            e->del_pending = 0;
            e->count = 0;
            return 0;
        }
        for (int32_t i = 0; i < e->count; ++i)
            e->ind[i] = e->ind2[i] = 0;
        int rc = 0;
        if (e->del_pending) {
            // One execution per id: an id the log file lacks is no failure.
            for (int32_t i = 0; rc == 0 && i < e->count; ++i) {
                e->del_param = e->ids[i];
                rc = db_cli_execute_stmt(def, 1);
                if (rc == DB_CLI_NO_ROWS)
                    rc = 0;
            }
            if (rc != 0)
                db_cli_set_xerr(conn, def);
        } else {
            rc = db_odbc_execute_stmt(conn, def->hstmt, 1, e->count, nullptr,
                                      DB_EXEC_ARRAY_NO_COMMIT);
        }
        if (rc == 0 && db_commit_ddlsql2(conn) != 0)
            rc = kDbms;
        if (rc != 0) {
            e->status = kDbms;
            if (!e->del_pending)
                e->stmt_ready = 0;
            e->del_pending = 0;
            e->count = 0;
            db_rollback_ddlsql2(conn);
            return kDbms;
        }
        e->count = 0;
    }
    e->del_pending = 0;
    e->status = 0;
    return 0;
}

int deleteRecord(_DB_ConnectionRecord* conn, const WCHAR* name) {
    Name n;
    if (parseName(conn, name, nullptr, &n) != 0)
        return kBadArgument;
    const std::u16string text =
        sqlf("DELETE FROM %U WHERE logfile_name = ?", catalogueTable(conn, n.owner).c_str());
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    SQLLEN ind = SQL_NTS;
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 160, n.name, 160, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        db_rollback_ddlsql2(conn);
        return rc;
    }
    if (db_commit_ddlsql2(conn) != 0)
        return kDbms;
    return rc == DB_CLI_NO_ROWS ? kNotFound : 0;
}

} // namespace db2log

using namespace db2log;

int DB_log_init(_DB_ConnectionRecord* conn) {
    DB_LogSystem* s = sys(conn);
    if (s == nullptr)
        return 0;
    DB_instance_clear_xerr(conn);
    s->session_tag = conn->server_id > 0
                         ? conn->server_id
                         : static_cast<int32_t>((getpid() % 10000) * 10000 +
                                                static_cast<long>(std::time(nullptr) % 10000));
    if (const ServerConfigRecord* cfg = conn->server_config) {
        s->max_standalone = static_cast<int32_t>(cfg->maxstandalonelogs);
        s->allow_session = static_cast<int32_t>(cfg->allowsessionlogfile);
        s->hold_pool = static_cast<int32_t>(cfg->holdlogpooltables);
    }
    purgeDeadSessions(conn);
    s->started = 1;
    s->next_temp_id = INT_MAX;
    return 0;
}

int DB_log_end(_DB_ConnectionRecord* conn) {
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return 0;
    purgeOwnSession(conn, s);
    if (s->max_standalone == 0 && s->allow_session == 0)
        db_log_purge_deleted_data(conn, conn->current_user);
    bool session_released = false;
    while (s->head != nullptr) {
        DB_LogEntry* e = s->head;
        s->head = e->next;
        const LONG f = e->record.flags;
        const bool pooled = e->record.logfile_pool_id > 0;
        if (pooled && ((f & DB_LOG_FLAG_STANDALONE) != 0 ||
                       ((f & DB_LOG_FLAG_SESSION) != 0 && !session_released))) {
            if ((f & DB_LOG_FLAG_SESSION) != 0)
                session_released = true;
            const int rc = poolRelease(conn, e->record.logfile_pool_id);
            if (rc != 0)
                ZES_print_zelerr(conn->error_log, 0, "Error release logfile pool table %d (%d).\n",
                                 static_cast<int>(e->record.logfile_pool_id), rc);
        } else if ((f & DB_LOG_FLAG_TEMP_TABLE) != 0 &&
                   ((f & DB_LOG_FLAG_STANDALONE) != 0 || !session_released)) {
            // Temporary tables have no catalogue row: the purge did not see
            // them.
            if ((f & DB_LOG_FLAG_SESSION) != 0)
                session_released = true;
            exec(conn, sqlf("DROP TABLE %U", dataTable(conn, &e->record).c_str()), 1, false);
        }
        freeEntry(e);
        std::free(e);
    }
    s->session_in_use = s->standalone_in_use = 0;
    s->session_pool = 0;
    s->started = 0;
    return 0;
}

void db_log_release(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->log_system == nullptr)
        return;
    DB_LogSystem* s = conn->log_system;
    while (s->head != nullptr) {
        DB_LogEntry* e = s->head;
        s->head = e->next;
        freeEntry(e);
        std::free(e);
    }
    std::free(s);
    conn->log_system = nullptr;
}

int DB_log_get_by_fdes(_DB_ConnectionRecord* conn, LONG fdes, _ZE_LogFile* record) {
    if (conn == nullptr)
        return kNullPointer;
    if (started(conn) == nullptr)
        return kNotStarted;
    DB_LogEntry* e = fdes != 0 ? findOpen(conn, fdes) : nullptr;
    if (e == nullptr)
        return kBadDescriptor;
    if (record == nullptr)
        return kBadArgument;
    *record = e->record;
    return 0;
}

int DB_log_make_name(_DB_ConnectionRecord* conn, WCHAR* name) {
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return kNotStarted;
    if (name == nullptr)
        return kNullPointer;
    ZES_wsprintf(name, ZE_LOGFILE_NAME_UNITS, "%U.XX%08d_%d", conn->current_user,
                 static_cast<int>(s->session_tag), static_cast<int>(s->name_counter++));
    return 0;
}

int DB_log_create(_DB_ConnectionRecord* conn, _ZE_LogFile* record) {
    if (conn == nullptr)
        return kNullPointer;
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return kNotStarted;
    if (record == nullptr)
        return kBadArgument;
    Name n;
    if (parseName(conn, record->logfile_name, nullptr, &n) != 0 || n.name[0] == 0)
        return kBadArgument;
    if (!mayWrite(conn, n.owner))
        return kNoPermission;
    record->logfile_pool_id = 0;
    record->logfile_data_db[0] = record->logfile_data_owner[0] = record->logfile_data_table[0] = 0;
    if ((record->flags & DB_LOG_FLAG_LAYER) == 0) {
        record->layer_id = 0;
        if ((record->flags & DB_LOG_FLAG_COLUMN) == 0)
            record->spatial_column[0] = 0;
    }
    record->flags &= ~DB_LOG_STORAGE_BITS;
    const bool persistent = (record->flags & DB_LOG_FLAG_PERSISTENT) != 0;
    record->session_tag = persistent ? 0 : static_cast<ULONG>(s->session_tag);
    int rc = checkTarget(conn, record);
    if (rc != 0)
        return rc;

    // Where the ids live.
    const bool own = sameName(n.owner, conn->current_user);
    DB_LogEntry* reused = nullptr;
    std::u16string table;
    if (!persistent && own) {
        DB_LogEntry* same = nullptr;
        DB_LogEntry* last_other = nullptr;
        DB_LogEntry* first = nullptr;
        for (DB_LogEntry* e = s->head; e != nullptr; e = e->next) {
            if (!e->deleted)
                continue;
            Name en;
            if (recordName(conn, &e->record, &en) == 0 && sameName(en.owner, n.owner) &&
                sameName(en.name, n.name) && same == nullptr)
                same = e;
            if ((e->record.flags & DB_LOG_FLAG_SESSION) == 0)
                last_other = e;
            first = e;
        }
        // The list is most recent first: the first deleted entry is the
        // last one met.
        reused = same != nullptr ? same : last_other != nullptr ? last_other : first;
        if (reused == nullptr) {
            rc = chooseStorage(conn, s, record, &table);
            if (rc != 0)
                return rc;
        }
    }
    if (reused != nullptr) {
        reused->deleted = 0;
        reused->open = 0;
        record->logfile_id = reused->record.logfile_id;
        record->session_tag = reused->record.session_tag;
        ZES_wstrcpy(record->logfile_data_db, reused->record.logfile_data_db);
        ZES_wstrcpy(record->logfile_data_owner, reused->record.logfile_data_owner);
        ZES_wstrcpy(record->logfile_data_table, reused->record.logfile_data_table);
        record->logfile_pool_id = reused->record.logfile_pool_id;
        reused->record.flags =
            (reused->record.flags & ~DB_LOG_TARGET_BITS) | (record->flags & DB_LOG_TARGET_BITS);
        record->flags = reused->record.flags;
    } else {
        ZES_wstrncpy(record->logfile_data_db, conn->current_database, ZE_LOGFILE_DB_UNITS - 1);
        UPPERCASE(conn, record->logfile_data_db, ZE_LOGFILE_DB_UNITS);
        if (record->logfile_pool_id > 0) {
            ZES_wstrcpy(record->logfile_data_owner, kPoolOwner);
            ZES_wstrncpy(record->logfile_data_table, table.c_str(), ZE_LOGFILE_NAME_UNITS - 1);
        } else if ((record->flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) != 0) {
            ZES_wstrncpy(record->logfile_data_owner, n.owner, ZE_LOGFILE_DB_UNITS - 1);
            if ((record->flags & DB_LOG_FLAG_TEMP_TABLE) != 0)
                ZES_wsprintf(record->logfile_data_table, "%U.%U", n.owner, table.c_str());
            else
                ZES_wstrncpy(record->logfile_data_table, table.c_str(), ZE_LOGFILE_NAME_UNITS - 1);
        } else {
            ZES_wstrncpy(record->logfile_data_owner, n.owner, ZE_LOGFILE_DB_UNITS - 1);
            ZES_wstrcpy(record->logfile_data_table, u"ZEL_LOGFILE_DATA");
        }
    }
    const bool uncatalogued =
        (record->flags & DB_LOG_FLAG_TEMP_TABLE) != 0 || record->logfile_pool_id > 0;
    if (!uncatalogued && sameName(n.owner, conn->current_user)) {
        rc = ensureTables(conn);
        if (rc != 0)
            return rc;
    }
    if (reused == nullptr) {
        if (uncatalogued) {
            record->logfile_id = record->logfile_data_id = --s->next_temp_id;
        } else {
            rc = removeDeleted(conn, s, n);
            if (rc != 0)
                return rc;
            rc = registerRecord(conn, record, n.owner, n.name);
            if (rc == kNoTable) {
                rc = DB_log_system_tables_create(conn);
                if (rc == 0)
                    rc = registerRecord(conn, record, n.owner, n.name);
            }
            if (rc != 0)
                return rc;
        }
    } else {
        record->logfile_data_id = record->logfile_id;
        Name old;
        recordName(conn, &reused->record, &old);
        if (!uncatalogued && !sameName(old.name, n.name)) {
            DB_CLI_DEF def;
            db_cli_init2(conn, &def);
            SQLLEN ind[2] = {SQL_NTS, 0};
            int32_t id = record->logfile_id;
            rc = db_cli_prepare_stmt(&def, sqlf("UPDATE %U SET logfile_name = ? WHERE logfile_id "
                                                "= ?",
                                                catalogueTable(conn, n.owner).c_str())
                                               .c_str());
            if (rc == 0)
                rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 160, n.name, 160, &ind[0]);
            if (rc == 0)
                rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &ind[1]);
            if (rc == 0)
                rc = db_cli_execute_stmt(&def, 1);
            if (rc != 0 && rc != DB_CLI_NO_ROWS)
                db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            if (rc != 0 && rc != DB_CLI_NO_ROWS) {
                db_rollback_ddlsql2(conn);
                return rc;
            }
            db_commit_ddlsql2(conn);
        }
    }
    ZES_wsprintf(record->logfile_name, "%U.%U.%U", n.database, n.owner, n.name);
    if (reused != nullptr) {
        reused->record = *record;
    } else if ((record->flags & DB_LOG_STORAGE_BITS) != 0) {
        // The session keeps what its own tables hold.
        if (newEntry(s, *record, 1, 0) == nullptr)
            return -12;
    }
    return 0;
}

int DB_log_open(_DB_ConnectionRecord* conn, _ZE_LogFile* record, LONG mode, LONG* fd) {
    if (conn == nullptr)
        return kNullPointer;
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return kNotStarted;
    if (fd == nullptr || record == nullptr)
        return kNullPointer;
    if (mode < 0 || mode > 3)
        return kBadArgument;
    Name n;
    if (parseName(conn, record->logfile_name, nullptr, &n) != 0)
        return kBadArgument;
    const bool writer = mayWrite(conn, n.owner);
    _ZE_LogFile stored;
    int found = getByName(conn, n, &stored);
    if (found != 0 && found != kNotFound)
        return found;
    if (found == 0 && record->table_name[0] != 0) {
        WCHAR o1[32], t1[160], o2[32], t2[160];
        db_parse_table_name(conn, record->table_name, conn->current_user, nullptr, o1, t1);
        db_parse_table_name(conn, stored.table_name, conn->current_user, nullptr, o2, t2);
        if (!sameName(o1, o2) || !sameName(t1, t2))
            return kExists;
    }
    int rc = 0;
    if (mode != 0 && !writer)
        return kNoPermission;
    const _ZE_LogFile given = *record;
    switch (mode) {
    case 0:
        if (found != 0)
            return found;
        *record = stored;
        break;
    case 1:
    case 2:
        if (found != 0) {
            if (mode == 2)
                return found;
            rc = DB_log_create(conn, record);
            if (rc != 0)
                return rc;
            break;
        }
        *record = stored;
        if (given.registration_id != 0 && given.registration_id != stored.registration_id)
            return -24;
        if (mode == 1) {
            rc = truncate(conn, record);
            if (rc != 0)
                return rc;
        }
        break;
    case 3:
        if (found == 0)
            return kExists;
        rc = DB_log_create(conn, record);
        if (rc != 0)
            return rc;
        break;
    }
    // An entry of the session.
    Name created;
    parseName(conn, record->logfile_name, nullptr, &created);
    DB_LogEntry* entry = nullptr;
    for (DB_LogEntry* e = s->head; e != nullptr; e = e->next) {
        if (e->deleted || !entryOwnerIs(conn, e, created))
            continue;
        if (!e->open) {
            entry = e;
            break;
        }
        if (mode != 0)
            return kOpen;
        if (e->mode != 0 && (rc = writeBuffers(conn, e)) != 0)
            return rc;
    }
    if (entry != nullptr) {
        entry->record.flags =
            (entry->record.flags & ~DB_LOG_TARGET_BITS) | (record->flags & DB_LOG_TARGET_BITS);
        entry->record.logfile_data_id = record->logfile_data_id;
        *record = entry->record;
        entry->open = 1;
        entry->mode = mode;
    } else {
        entry = newEntry(s, *record, mode, 1);
        if (entry == nullptr)
            return -12;
    }
    entry->count = entry->total = entry->status = 0;
    entry->del_pending = 0;
    *fd = entry->fd;
    if (mode == 0)
        return 0;
    rc = prepareInsert(conn, entry);
    if (rc != 0) {
        entry->open = 0;
        return rc;
    }
    return 0;
}

int DB_log_close(_DB_ConnectionRecord* conn, LONG fd) {
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return kNotStarted;
    DB_LogEntry* e = findOpen(conn, fd);
    if (e == nullptr)
        return kBadDescriptor;
    int rc = e->mode != 0 && e->stmt_ready ? writeBuffers(conn, e) : 0;
    freeEntry(e);
    e->count = 0;
    e->open = 0;
    bool shared = false;
    for (DB_LogEntry* o = s->head; o != nullptr; o = o->next)
        shared = shared || (o != e && o->record.logfile_id == e->record.logfile_id);
    if (shared || (e->record.flags & DB_LOG_STORAGE_BITS) == 0)
        unlinkEntry(s, e);
    return rc;
}

int db_log_flush_buffers(_DB_ConnectionRecord* conn) {
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return kNotStarted;
    for (DB_LogEntry* e = s->head; e != nullptr; e = e->next)
        if (e->open && e->mode != 0 && e->stmt_ready) {
            int rc = writeBuffers(conn, e);
            if (rc != 0)
                return rc;
        }
    return 0;
}

int db_log_is_open(_DB_ConnectionRecord* conn, const WCHAR* name) {
    if (started(conn) == nullptr || name == nullptr)
        return 0;
    Name n;
    if (parseName(conn, name, nullptr, &n) != 0)
        return 0;
    for (DB_LogEntry* e = conn->log_system->head; e != nullptr; e = e->next)
        if (e->open && !e->deleted && entryOwnerIs(conn, e, n))
            return 1;
    return 0;
}

int DB_log_delete(_DB_ConnectionRecord* conn, const WCHAR* name) {
    if (conn == nullptr)
        return kNullPointer;
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return kNotStarted;
    if (name == nullptr || name[0] == 0)
        return kBadArgument;
    if (db_log_is_open(conn, name))
        return kInUse;
    Name n;
    if (parseName(conn, name, nullptr, &n) != 0)
        return kBadArgument;
    if (!mayWrite(conn, n.owner))
        return kNoPermission;
    DB_LogEntry* e = findByName(conn, n, false);
    if (e != nullptr && (e->record.flags & DB_LOG_STORAGE_BITS) != 0) {
        const _ZE_LogFile r = e->record;
        const bool session = (r.flags & DB_LOG_FLAG_SESSION) != 0;
        e->deleted = 1;
        e->open = 0;
        int rc = 0;
        if (!session)
            rc = exec(conn, sqlf("DELETE FROM %U", dataTable(conn, &r).c_str()), 1, true);
        else
            rc = sessionEntries(conn) == 0
                     ? exec(conn, sqlf("DELETE FROM %U", dataTable(conn, &r).c_str()), 1, true)
                     : deleteByDataId(conn, &r);
        if (rc != 0 && rc != kNotFound)
            return rc;
        if (r.logfile_pool_id > 0 && !s->hold_pool && (!session || sessionEntries(conn) == 0)) {
            rc = poolRelease(conn, r.logfile_pool_id);
            if (rc != 0)
                return rc;
            if (session) {
                s->session_in_use = 0;
                s->session_pool = 0;
            } else if (s->standalone_in_use > 0) {
                --s->standalone_in_use;
            }
            unlinkEntry(s, e);
        }
        return 0;
    }
    if (e != nullptr && !e->open)
        unlinkEntry(s, e);
    _ZE_LogFile stored;
    _ZE_LogFile* list = nullptr;
    int32_t count = 0;
    int rc =
        queryCatalogueBy(conn, n.owner, u"logfile_name = ?", n.name, true, true, &list, &count);
    if (rc == kNoTable)
        return kNotFound;
    if (rc != 0)
        return rc;
    if (count == 0) {
        std::free(list);
        return kNotFound;
    }
    stored = list[0];
    std::free(list);
    rc = deleteRecord(conn, stored.logfile_name);
    if (rc != 0)
        return rc;
    if ((stored.flags & DB_LOG_FLAG_DELETE_IMMEDIATE) != 0) {
        rc = deleteByDataId(conn, &stored);
        if (rc != 0 && rc != kNotFound)
            return rc;
    }
    return 0;
}
