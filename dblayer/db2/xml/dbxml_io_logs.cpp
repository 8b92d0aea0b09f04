// Documents of XML columns that removed row versions held (dbxml_io.h): the
// candidate ids collected into a log file per XML column before the rows
// go, and the logged documents that no row holds afterwards deleted.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblog.h"
#include "dbname.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2xml;

namespace {

// A log file keeps its ids in a table of its own (no data id column).
bool ownDataTable(const _ZE_LogFile& log) {
    // Both tests must hold. Without the flag, or with a pool id above 0, the data table can hold
    // the ids of other logs too, and the statements below then tell this log's rows apart by
    // logfile_data_id.
    return (log.flags & DB_LOG_FLAG_STANDALONE) != 0 && log.logfile_pool_id <= 0;
}

std::u16string dataTable(_DB_ConnectionRecord* conn, const _ZE_LogFile& log) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_logfile_data_table_name(conn, &log, log.logfile_data_db, log.logfile_data_owner, out);
    return out;
}

// The ids of one column into an open log file, by the form the arguments
// choose.
int addIds(_DB_ConnectionRecord* conn, const DB_XmlDeletedForm& f, const ZE_REGINFO* reg,
           const WCHAR* column, const _ZE_LogFile& log, LONG fd) {
    // The first form whose pointers are set wins, in the order deletes, states, row_log, where.
    // The deletes form needs all three of its strings; with one missing the later forms are tried.
    if (f.deletes != nullptr && f.deleted_at != nullptr && f.added != nullptr) {
        const std::u16string data = ownDataTable(log) ? u"" : sqlf("%d,", log.logfile_data_id);
        // The first half takes ids from the registration's own rows that the deletes table names
        // for the given states, the second from the rows added in the given states; UNION drops
        // ids found twice. In a shared data table each result row must start with the log's data
        // id, so data id 7 and column DOC give "SELECT 7,b.DOC". NULL columns are left out because
        // they refer to no document.
        const std::u16string sql =
            sqlf("SELECT %Ub.%U ", data.c_str(), column) +
            sqlf("FROM   %U b WHERE  b.%U IN (SELECT DISTINCT %U FROM   %U WHERE  %U IN (%U)) "
                 "AND b.%U IS NOT NULL UNION ",
                 userTable(reg).c_str(), reg->rowid_column, u"ZEL_DELETES_ROW_ID", f.deletes,
                 u"DELETED_AT", f.deleted_at, column) +
            sqlf("SELECT %Ua.%U ", data.c_str(), column) +
            sqlf("FROM   %U a WHERE  %U IN (%U) AND %U IS NOT NULL", f.table, u"ZEL_STATE_ID",
                 f.added, column);
        return db_log_add_ids_by_complete_query(conn, fd, sql.c_str());
    }
    // The remaining forms supply only a condition on form->table; the select itself is put
    // together by db_log_add_user_ids_by_query.
    std::u16string where;
    if (f.states != nullptr) {
        where = sqlf("%U IN (%U) AND %U IS NOT NULL", u"ZEL_STATE_ID", f.states, column);
    } else if (f.row_log != nullptr) {
        where = sqlf("%U = %s AND %U IS NOT NULL AND %U IN (SELECT zel_row_id FROM   %U ",
                     u"ZEL_STATE_ID", std::to_string(f.state_id).c_str(), column, reg->rowid_column,
                     dataTable(conn, *f.row_log).c_str());
        // Without this filter the ids of other logs in the same data table would count as row ids
        // of this one.
        if (!ownDataTable(*f.row_log))
            where += sqlf("WHERE  logfile_data_id = %d", f.row_log->logfile_data_id);
        where += u") ";
    } else if (f.where != nullptr) {
        where = f.where;
    } else {
        return -65;
    }
    return db_log_add_user_ids_by_query(conn, fd, column, nullptr, f.table, where.c_str(), nullptr);
}

} // namespace

// Makes one log per XML column of the registration, with columns[i] and logs[i] belonging
// together. It has to run while the rows still exist, since the ids are read from them. On success
// the caller owns both arrays and gives them back through db_xml_free_deleted_logfiles; a table
// without XML columns gives 0 with a count of 0 and null arrays, and a failure leaves the outputs
// the same way.
int S_create_deleted_logfiles(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                              const DB_XmlDeletedForm* form, LONG* count,
                              DB_XmlLoggedColumn** columns, _ZE_LogFile** logs) {
    if (conn == nullptr || registration == nullptr || form == nullptr || form->table == nullptr ||
        count == nullptr || columns == nullptr || logs == nullptr)
        return -65;
    *count = 0;
    *columns = nullptr;
    *logs = nullptr;
    int32_t n = 0;
    const DB_XmlCacheEntry** entries = nullptr;
    int rc = db_xml_cache_table(conn, registration, &n, &entries);
    if (rc != 0 || n == 0)
        return rc;
    auto* cols =
        static_cast<DB_XmlLoggedColumn*>(std::calloc(size_t(n), sizeof(DB_XmlLoggedColumn)));
    auto* files = static_cast<_ZE_LogFile*>(std::calloc(size_t(n), sizeof(_ZE_LogFile)));
    if (cols == nullptr || files == nullptr) {
        std::free(entries);
        std::free(cols);
        std::free(files);
        return -12;
    }
    // The id and name are copied because the entry array is freed before the logs are filled.
    for (int32_t i = 0; i < n; ++i) {
        cols[i].column_id = entries[i]->column_id;
        ZES_wstrncpy(cols[i].column, entries[i]->column, 32);
    }
    std::free(entries);
    int32_t made = 0;
    for (int32_t i = 0; i < n && rc == 0; ++i) {
        _ZE_LogFile& log = files[i];
        ZES_loginfo_initialize(&log);
        rc = DB_log_make_name(conn, log.logfile_name);
        if (rc != 0)
            break;
        ZES_wstrncpy(log.table_name, form->table, ZE_LOGFILE_NAME_UNITS - 1);
        log.registration_id = registration->id;
        log.registration = *registration;
        log.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
        LONG fd = 0;
        rc = DB_log_open(conn, &log, 1, &fd);
        if (rc != 0)
            break;
        // Counted as soon as the log is open, so that a failure while adding ids also removes the
        // log at hand. If adding fails at i = 2, made is 3 and logs 0 to 2 are deleted; if opening
        // fails there, made stays 2.
        made = i + 1;
        rc = addIds(conn, *form, registration, cols[i].column, log, fd);
        // The log is closed even when adding ids failed, and the earlier failure wins over the one
        // from closing.
        const int closed = DB_log_close(conn, fd);
        if (rc == 0)
            rc = closed;
    }
    if (rc != 0) {
        // Deleting the logs can overwrite the connection's extended error; this object brings back
        // the one that explains rc.
        KeptError kept(conn);
        for (int32_t i = 0; i < made; ++i)
            DB_log_delete(conn, files[i].logfile_name);
        std::free(cols);
        std::free(files);
        return rc;
    }
    *count = n;
    *columns = cols;
    *logs = files;
    return 0;
}

int db_xml_create_deleted_logfiles_by_state(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, const WCHAR* table,
                                            const WCHAR* states, LONG* count,
                                            DB_XmlLoggedColumn** columns, _ZE_LogFile** logs) {
    // Only states is set, so addIds takes its second form. The text goes into "ZEL_STATE_ID IN
    // (...)" as it stands, for example "5,9", and table must have that column.
    DB_XmlDeletedForm form{};
    form.table = table;
    form.states = states;
    return S_create_deleted_logfiles(conn, registration, &form, count, columns, logs);
}

// Call this after the rows are gone: the NOT EXISTS tests look at the tables as they are now, so a
// row that is still there keeps its document.
int db_xml_delete_orphan_docs_by_log(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                     LONG count, const DB_XmlLoggedColumn* columns,
                                     const _ZE_LogFile* logs) {
    if (conn == nullptr || registration == nullptr ||
        (count > 0 && (columns == nullptr || logs == nullptr)))
        return -65;
    const std::u16string table = userTable(registration), adds = addsTable(conn, registration);
    for (LONG i = 0; i < count; ++i) {
        const std::u16string doc = docTable(conn, columns[i].column_id);
        const WCHAR* col = columns[i].column;
        // A logged id is only a candidate. Its document goes when neither the registration's table
        // nor its adds table holds the id; if id 12 was logged but another version in the adds
        // table still has 12, the document stays.
        std::u16string sql = sqlf("DELETE FROM %U WHERE %U IN (SELECT zel_row_id FROM %U ",
                                  doc.c_str(), u"zel_xml_id", dataTable(conn, logs[i]).c_str());
        if (!ownDataTable(logs[i]))
            sql += sqlf("WHERE logfile_data_id = %d", logs[i].logfile_data_id);
        sql += sqlf(") AND NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%U) AND  NOT EXISTS "
                    "(SELECT %U FROM %U WHERE %U.%U = %U.%U)",
                    col, table.c_str(), table.c_str(), col, doc.c_str(), u"zel_xml_id", col,
                    adds.c_str(), adds.c_str(), col, doc.c_str(), u"zel_xml_id");
        // The 0 means no commit, so the deletes stay in the caller's transaction together with the
        // removal of the rows.
        const int rc = ddl(conn, sql, 0);
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            ZES_print_zelerr(conn->error_log, 0,
                             "db_xml_delete_orphan_docs_by_log Execute  error (%d).\n",
                             conn->xerr.ext_error);
            ZES_print_zelerr(conn->error_log, 0,
                             "Error when deleting orphan xml docs from the %U table.\n",
                             doc.c_str());
            return rc;
        }
    }
    return 0;
}

// Removes the log files and frees both arrays, keeping the extended error of whatever went before.
// With a null connection only the memory is released and the log files stay.
void db_xml_free_deleted_logfiles(_DB_ConnectionRecord* conn, LONG count,
                                  DB_XmlLoggedColumn* columns, _ZE_LogFile* logs) {
    if (conn != nullptr && logs != nullptr) {
        KeptError kept(conn);
        for (LONG i = 0; i < count; ++i)
            DB_log_delete(conn, logs[i].logfile_name);
    }
    std::free(columns);
    std::free(logs);
}
