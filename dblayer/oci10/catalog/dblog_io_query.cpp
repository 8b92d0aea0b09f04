// Log files filled from queries (a FROM and WHERE text, the same with bound
// numbers, a whole SELECT) and the optimizer hints of queries that join a
// log file's data table. See dblog_io.h.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dblog_io.h"
#include "dblog_io_int.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"

using namespace dblog;

namespace {

enum {
    ORA_TABLE_MISSING_logioquery = 942,
    ORA_NO_PRIVILEGE_logioquery = 1031,
};

// A statement descriptor freed on every way out.
struct Sda {
    DB_SDA_DEF sda;
    Sda(_DB_ConnectionRecord* conn, int binds) {
        db_sda_init(conn, &sda);
        sda.nbnd_cols = binds;
        sda.ndfn_cols = 0;
    }
    ~Sda() { db_sda_free(&sda); }
    Sda(const Sda&) = delete;
    Sda& operator=(const Sda&) = delete;
};

// The column whose values go into the log file when the caller names none:
// the registered row-id column of the log file's table, or the spatial
// column (its values are feature ids) for a layer whose shapes are not
// kept in a spatial type.
int defaultIdColumn(_DB_ConnectionRecord* conn, const _ZE_LogFile& r, std::u16string* out) {
    if (r.flags & DB_LOG_FLAG_LAYER) {
        _ZE_LayerRecord* layer = nullptr;
        int rc = DB_layer_get_info_by_table_name(conn, nullptr, r.table_name, r.spatial_column,
                                                 nullptr, &layer);
        if (rc != 0)
            return rc;
        const ULONG kind = layer->eflags & (DB_LAYER_STORAGE_SQLTYPE | DB_LAYER_STORAGE_SDO);
        if (kind == 0) {
            *out = fixed(r.spatial_column, ZE_LOGFILE_COLUMN_UNITS);
            return 0;
        }
    }
    ZE_REGINFO reg{};
    int rc = DBS_registration_get_by_id(conn, r.registration_id, &reg);
    if (rc != 0)
        return rc;
    if (reg.rowid_column[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    *out = reg.rowid_column;
    return 0;
}

// The writing descriptor of an add: -45 for a descriptor below 1 or not
// open, -44 for a reader; its pending ids are written first, so that the
// query's ids and the listed ones land in the order they were given.
int writer(_DB_ConnectionRecord* conn, LONG fdes, LogEntry** out) {
    int rc = enterLog(conn);
    if (rc != 0)
        return rc;
    LogEntry* e = openEntry(conn, fdes);
    if (!e)
        return ZE_LOG_BAD_DESCRIPTOR;
    if (e->mode == 0)
        return ZE_LOG_NOT_ACCESSIBLE;
    *out = e;
    return flushEntry(conn, e);
}

// The text of an add by query into the writing descriptor fdes (as
// writer); *data_id the data id to bind as ":logfile_data_id" (-1 when it
// is written into the text).
int addSql(_DB_ConnectionRecord* conn, LONG fdes, const WCHAR* id_column, const WCHAR* from_text,
           const WCHAR* where_text, bool bind_data_id, std::u16string* sql, LONG* data_id) {
    LogEntry* e = nullptr;
    int rc = writer(conn, fdes, &e);
    if (rc != 0)
        return rc;
    *data_id = -1;
    const _ZE_LogFile& r = e->record;
    std::u16string column;
    if (id_column && id_column[0]) {
        column = id_column;
    } else {
        rc = defaultIdColumn(conn, r, &column);
        if (rc != 0)
            return rc;
    }
    const bool has_id = hasDataId(r);
    const std::u16string table = dataTableOf(r);
    std::u16string id_value;
    if (has_id) {
        if (bind_data_id) {
            id_value = u":logfile_data_id,";
            *data_id = r.logfile_data_id;
        } else {
            id_value = F("%d,", {r.logfile_data_id});
        }
    }
    if (from_text && from_text[0]) {
        *sql = F("INSERT INTO %U (%Uzel_row_id) SELECT DISTINCT /*+ USE_CONCAT */ %U %U FROM %U",
                 {table, has_id ? u"logfile_data_id," : u"", id_value, column, from_text});
    } else {
        *sql = F("INSERT INTO %U (%Uzel_row_id) SELECT /*+ USE_CONCAT */ %U %U FROM %U ",
                 {table, has_id ? u"logfile_data_id, " : u"", id_value, column,
                  fixed(r.table_name, ZE_LOGFILE_NAME_UNITS)});
    }
    if (where_text && where_text[0])
        *sql = F("%U WHERE %U", {*sql, where_text});
    if (conn->user_transaction)
        ZES_print_zelerr(conn->error_log, 0,
                         "\ndb_log_add_user_ids_sql() USER Transaction Logfile INSERT - No "
                         "Commit on Insert\n");
    return 0;
}

// The engine code of a failed add: -37 and -25 for the two Oracle errors
// callers tell apart, else -51 with the DBMS error recorded.
int addFailure(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int rc) {
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    const int oracle = e.code != 0 ? e.code : (rc > 0 ? rc : 0);
    if (e.code != 0)
        dberr(conn, e);
    if (oracle == ORA_TABLE_MISSING_logioquery)
        return ZE_TABLE_NOEXIST;
    if (oracle == ORA_NO_PRIVILEGE_logioquery)
        return ZE_LAYER_NO_PERMISSIONS;
    return ZE_DBMS_ERROR;
}

// Runs an add with its binds: the data id when *data_id is not -1, then
// the caller's numbers. The inserted rows are kept as the connection's
// count of the last add.
int runAdd(_DB_ConnectionRecord* conn, const std::u16string& sql, LONG data_id, LONG bind_count,
           const char* const* bind_names, const int64_t* values) {
    std::vector<int64_t> numbers(values, values + bind_count);
    int32_t id = data_id;
    Sda st(conn, bind_count + 1);
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    for (LONG i = 0; rc == 0 && i < bind_count; ++i)
        rc = db_sda_bind_by_name(&st.sda, bind_names[i], &numbers[static_cast<size_t>(i)], 8,
                                 oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0 && data_id != -1)
        rc = db_sda_bind_by_name(&st.sda, ":logfile_data_id", &id, 4, oradrv::ext::INT, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "db_log_add_user_ids_by_bound_query Execute error (%d).\nError when "
                         "inserting rows into logfile.\n",
                         db_sda_oci_error(&st.sda).code);
        return addFailure(conn, &st.sda, rc);
    }
    conn->log_add_row_count = st.sda.rpc;
    return commitUnlessUser(conn);
}

// The pieces of a log file's data table that a hint names.
struct HintPlace {
    enum Kind { None, Session, Standalone, Pool, Shared } kind = None;
    std::u16string owner;
    int32_t first = 0;  // engine id, or pool table id
    int32_t second = 0; // number of a stand-alone table
};

// The two numbers of "ZEL_logdata<engine id>_<n>" or of the session table
// "ZEL_session_<engine id>" (only the first), after their prefix.
bool numbersAfter(const std::u16string& table, const std::u16string& prefix, int32_t* first,
                  int32_t* second) {
    std::u16string bare =
        table.substr(table.rfind(u'.') == std::u16string::npos ? 0 : table.rfind(u'.') + 1);
    if (bare.size() <= prefix.size() || upper(bare.substr(0, prefix.size())) != upper(prefix))
        return false;
    int64_t n[2] = {0, 0};
    int at = 0;
    bool digits = false;
    for (size_t i = prefix.size(); i < bare.size(); ++i) {
        const char16_t c = bare[i];
        if (c >= u'0' && c <= u'9' && n[at] < 100000000) {
            n[at] = n[at] * 10 + (c - u'0');
            digits = true;
        } else if (c == u'_' && at == 0 && digits && second) {
            at = 1;
            digits = false;
        } else {
            return false;
        }
    }
    if (!digits || (second && at != 1))
        return false;
    *first = static_cast<int32_t>(n[0]);
    if (second)
        *second = static_cast<int32_t>(n[1]);
    return true;
}

HintPlace placeOf(_DB_ConnectionRecord* conn, const _ZE_LogFile& r) {
    HintPlace p;
    const std::u16string table = fixed(r.logfile_data_table, ZE_LOGFILE_NAME_UNITS);
    if (r.logfile_pool_id > 0 && (r.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION))) {
        p.kind = HintPlace::Pool;
        p.owner = fixed(conn->logfile_owner, DB_NAME_UNITS + 1);
        if (p.owner.empty())
            p.owner = fixed(conn->instance_owner, DB_NAME_UNITS + 1);
        p.owner = upper(p.owner);
        p.first = r.logfile_pool_id;
    } else if (r.flags & DB_LOG_FLAG_SESSION) {
        if (numbersAfter(table, u"ZEL_session_", &p.first, nullptr))
            p.kind = HintPlace::Session;
    } else if (r.flags & DB_LOG_FLAG_STANDALONE) {
        if (numbersAfter(table, u"ZEL_logdata", &p.first, &p.second))
            p.kind = HintPlace::Standalone;
    } else if (conn->max_standalone_logs == 0 && conn->allow_session_log_file == 0) {
        p.kind = HintPlace::Shared;
    }
    if (p.kind != HintPlace::Pool) {
        p.owner = fixed(r.logfile_data_owner, ZE_LOGFILE_DB_UNITS);
        if (p.owner.empty())
            p.owner = currentUser(conn);
    }
    if (p.owner.empty())
        p.kind = HintPlace::None;
    return p;
}

std::u16string tableName(const HintPlace& p) {
    switch (p.kind) {
    case HintPlace::Session:
        return F("ZEL_SESSION_%d", {p.first});
    case HintPlace::Standalone:
        return F("ZEL_LOGDATA%d_%d", {p.first, p.second});
    case HintPlace::Pool:
        return F("ZEL_LOGPOOL_%d", {p.first});
    case HintPlace::Shared:
        return u"ZEL_LOGFILE_DATA";
    default:
        return std::u16string();
    }
}

std::u16string indexName(const HintPlace& p, int which) {
    switch (p.kind) {
    case HintPlace::Session:
        return F("ZEL_LOGSESSION_%d_IDX%d", {p.first, which});
    case HintPlace::Standalone:
        return F("ZEL_LOGDATA_%d_%d_IDX1", {p.first, p.second});
    case HintPlace::Pool:
        return F("ZEL_LOGPOOL_%d_IDX%d", {p.first, which});
    case HintPlace::Shared:
        return F("ZEL_LOGFILE_DATA_IDX%d", {which});
    default:
        return std::u16string();
    }
}

// A text into a caller's buffer of DB_LOG_HINT_UNITS units; -12 when it
// does not fit (the buffer then holds an empty text).
int putHint(WCHAR* out, const std::u16string& text) {
    if (text.size() >= DB_LOG_HINT_UNITS) {
        out[0] = 0;
        return ZE_OUT_OF_SVMEM;
    }
    put(out, DB_LOG_HINT_UNITS, text);
    return 0;
}

} // namespace

int db_log_add_user_ids_sql(_DB_ConnectionRecord* conn, LONG fdes, const WCHAR* id_column,
                            const WCHAR*, const WCHAR* from_text, const WCHAR* where_text,
                            LONG bind_data_id, WCHAR** sql, LONG* data_id) {
    if (!sql || !data_id)
        return ZE_INVALID_POINTER;
    *sql = nullptr;
    *data_id = -1;
    try {
        std::u16string text;
        int rc =
            addSql(conn, fdes, id_column, from_text, where_text, bind_data_id != 0, &text, data_id);
        if (rc != 0)
            return rc;
        WCHAR* out = static_cast<WCHAR*>(std::malloc((text.size() + 1) * sizeof(WCHAR)));
        if (!out)
            return ZE_OUT_OF_SVMEM;
        std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
        *sql = out;
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_log_add_user_ids_by_query(_DB_ConnectionRecord* conn, LONG fdes, const WCHAR* id_column,
                                 const WCHAR* unused, const WCHAR* from_text,
                                 const WCHAR* where_text) {
    return db_log_add_user_ids_by_bound_query(conn, fdes, id_column, unused, from_text, where_text,
                                              0, nullptr, nullptr);
}

int db_log_add_user_ids_by_bound_query(_DB_ConnectionRecord* conn, LONG fdes,
                                       const WCHAR* id_column, const WCHAR*, const WCHAR* from_text,
                                       const WCHAR* where_text, LONG bind_count,
                                       const char* const* bind_names, const int64_t* values) {
    if (bind_count < 0 || (bind_count > 0 && (!bind_names || !values)))
        return ZE_INVALID_POINTER;
    for (LONG i = 0; i < bind_count; ++i)
        if (!bind_names[i] || bind_names[i][0] != ':')
            return ZE_INVALID_PARAM_VALUE;
    try {
        std::u16string sql;
        LONG data_id = -1;
        int rc = addSql(conn, fdes, id_column, from_text, where_text, true, &sql, &data_id);
        if (rc != 0)
            return rc;
        return runAdd(conn, sql, data_id, bind_count, bind_names, values);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_log_add_ids_by_complete_query(_DB_ConnectionRecord* conn, LONG fdes,
                                     const WCHAR* select_text) {
    if (!select_text || !select_text[0])
        return ZE_INVALID_PARAM_VALUE;
    try {
        LogEntry* e = nullptr;
        int rc = writer(conn, fdes, &e);
        if (rc != 0)
            return rc;
        const std::u16string sql =
            F("INSERT INTO %U (%Uzel_row_id) %U",
              {dataTableOf(e->record), hasDataId(e->record) ? u"logfile_data_id," : u"",
               select_text});
        rc = runOnce(conn, sql);
        if (rc != 0)
            return rc;
        return commitUnlessUser(conn);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_log_add_ids_by_query(_DB_ConnectionRecord* conn, LONG fdes, const WCHAR* id_column,
                            const WCHAR* from_text, const WCHAR* where_text) {
    if (!id_column || !id_column[0] || !from_text || !from_text[0])
        return ZE_INVALID_PARAM_VALUE;
    int rc = db_log_add_user_ids_by_query(conn, fdes, id_column, nullptr, from_text, where_text);
    if (rc != 0 && conn)
        ZES_print_zelerr(conn->error_log, 0, "Error when inserting rows into logfile (%d).\n", rc);
    return rc;
}

int db_make_logfile_data_index_hint(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                    WCHAR* hint) {
    if (!conn || !record || !hint)
        return ZE_INVALID_POINTER;
    hint[0] = 0;
    try {
        const HintPlace p = placeOf(conn, *record);
        const std::u16string table = tableName(p);
        if (table.empty())
            return 0;
        if (p.kind == HintPlace::Standalone)
            return putHint(hint, F("INDEX(%U %U.%U)", {table, p.owner, indexName(p, 1)}));
        return putHint(hint, F("INDEX(%U %U.%U) INDEX(%U %U.%U)",
                               {table, p.owner, indexName(p, 1), table, p.owner, indexName(p, 2)}));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_make_logdata_table_for_index_hint(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                         WCHAR* name) {
    if (!conn || !record || !name)
        return ZE_INVALID_POINTER;
    name[0] = 0;
    try {
        return putHint(name, tableName(placeOf(conn, *record)));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_make_logdata_index_for_index_hint(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                         LONG which, WCHAR* name) {
    if (!conn || !record || !name)
        return ZE_INVALID_POINTER;
    name[0] = 0;
    if (which != 1 && which != 2)
        return ZE_INVALID_PARAM_VALUE;
    try {
        return putHint(name, indexName(placeOf(conn, *record), static_cast<int>(which)));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
