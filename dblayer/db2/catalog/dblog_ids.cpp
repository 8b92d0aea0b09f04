// The ids of an open log file: added and deleted in batches of 100, read
// back, filled from a query, counted, emptied; the purge of data rows that
// no log file names.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblog_int.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstate_summary.h"
#include "dbsystab_util.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using db2sys::sqlf;
using namespace db2cli;

namespace db2log {

namespace {

// Tells the failures apart: an fd below 1 or without an open entry gives kBadDescriptor, and an
// entry opened for reading, mode 0, gives kNoPermission. The pointer is non-null exactly when *rc
// is 0.
DB_LogEntry* writerOf(_DB_ConnectionRecord* conn, LONG fd, int* rc) {
    DB_LogEntry* e = fd >= 1 ? findOpen(conn, fd) : nullptr;
    *rc = e == nullptr ? kBadDescriptor : e->mode == 0 ? kNoPermission : 0;
    return *rc == 0 ? e : nullptr;
}

// The entries of the log file get its new data id.
void followDataId(_DB_ConnectionRecord* conn, const _ZE_LogFile* record) {
    for (DB_LogEntry* e = conn->log_system->head; e != nullptr; e = e->next)
        if (e->record.logfile_id == record->logfile_id) {
            e->record.logfile_data_id = record->logfile_data_id;
            // The insert statement is bound to this array by address and reads it when it
            // executes. New values here are enough, and the statement need not be bound again.
            for (int i = 0; i < DB_LOG_BATCH; ++i)
                e->data_ids[i] = record->logfile_data_id;
        }
}

// Buffers ids for adding (del 0) or deleting (del 1), writing full batches.
int bufferIds(_DB_ConnectionRecord* conn, DB_LogEntry* e, const LONG* ids, LONG count, int del) {
    // The buffer has to have a free place on entry, and it relies on writeBuffers to empty a full
    // batch. Given an empty buffer, 250 ids are written as two batches of 100, and 50 stay
    // buffered until a later call writes them.
    for (LONG i = 0; i < count; ++i) {
        // Row ids start at 1, so smaller values are dropped silently and do not count towards
        // total.
        if (ids[i] <= 0)
            continue;
        e->ids[e->count] = static_cast<int32_t>(ids[i]);
        e->data_ids[e->count] = e->record.logfile_data_id;
        // One flag covers the whole buffer, so additions and deletions must not be mixed in it.
        // The callers write out a buffer of the other kind before they come here.
        e->del_pending = del;
        ++e->count;
        ++e->total;
        if (e->count == DB_LOG_BATCH) {
            int rc = writeBuffers(conn, e);
            if (rc != 0)
                return rc;
            // Set again after the write, so the buffer stays marked for the same kind of work
            // while the loop goes on.
            e->del_pending = del;
        }
    }
    // An empty buffer has no kind. This happens when the last id filled a batch exactly or when
    // the ids were all skipped.
    if (e->count == 0)
        e->del_pending = 0;
    e->status = 0;
    return 0;
}

} // namespace

// Prepares the entry's insert for the table its record names, with one or two parameters depending
// on whether that table has a data id column. The entry's arrays are bound by address, so the
// entry must stay at its place in memory while the statement lives. On failure the statement is
// freed and stmt_ready is not set, which keeps the functions that add ids from using it.
int prepareInsert(_DB_ConnectionRecord* conn, DB_LogEntry* e) {
    const std::u16string table = dataTable(conn, &e->record);
    const bool bare = standaloneNoPool(&e->record);
    const std::u16string text =
        bare ? sqlf("INSERT INTO %U (zel_row_id) VALUES (?)", table.c_str())
             : sqlf("INSERT INTO %U (logfile_data_id,zel_row_id) VALUES (?, ?)", table.c_str());
    db_cli_init2(conn, &e->stmt);
    int rc = db_cli_prepare_stmt(&e->stmt, text.c_str());
    // The data id comes first in the two-column form. In the bare form the row id itself takes the
    // first marker.
    if (rc == 0 && !bare)
        rc = db_cli_bind_by_pos(&e->stmt, SQL_C_SLONG, SQL_INTEGER, 0, e->data_ids, 0, e->ind2);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&e->stmt, SQL_C_SLONG, SQL_INTEGER, 0, e->ids, 0, e->ind);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "%U\n%d, %U\n%U\n", text.c_str(), e->stmt.native_error,
                         e->stmt.sqlstate, e->stmt.message);
        db_cli_set_xerr(conn, &e->stmt);
        db_cli_free(&e->stmt);
        db_rollback_ddlsql2(conn);
        return kDbms;
    }
    // The fill may come after the binding, because bound parameters are read when the statement
    // executes.
    for (int i = 0; i < DB_LOG_BATCH; ++i)
        e->data_ids[i] = e->record.logfile_data_id;
    e->stmt_ready = 1;
    return 0;
}

// Removes the rows of one log file from a table that others may share. The table must have a data
// id column, so this does not fit a standalone table without a pool. It runs and commits on the
// second connection.
int deleteByDataId(_DB_ConnectionRecord* conn, const _ZE_LogFile* record) {
    const std::u16string text =
        sqlf("DELETE FROM %U WHERE logfile_data_id = ?", dataTable(conn, record).c_str());
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int32_t id = record->logfile_data_id;
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == kDbms) {
        ZES_print_zelerr(conn->error_log, 0, "%d, %U\n%U\n", def.native_error, def.sqlstate,
                         def.message);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return kDbms;
    }
    db_cli_free(&def);
    return db_commit_ddlsql2(conn) == 0 ? 0 : kDbms;
}

// Empties a log file in the cheapest way its storage allows. A standalone table is cleared whole,
// and so is the session's table when no second entry uses it. With immediate deletion the rows go
// by data id. Otherwise the log file just moves to a new data id: if 57 becomes 90, the rows under
// 57 stay in the table but belong to no log file.
int truncate(_DB_ConnectionRecord* conn, _ZE_LogFile* record) {
    const LONG f = record->flags;
    const std::u16string table = dataTable(conn, record);
    int rc = 0;
    if ((f & DB_LOG_FLAG_STANDALONE) != 0) {
        rc = exec(conn, sqlf("DELETE FROM %U", table.c_str()), 1, true);
    } else if ((f & DB_LOG_FLAG_SESSION) != 0) {
        rc = sessionEntries(conn) > 1 ? deleteByDataId(conn, record)
                                      : exec(conn, sqlf("DELETE FROM %U", table.c_str()), 1, true);
    } else if ((f & DB_LOG_FLAG_DELETE_IMMEDIATE) != 0) {
        rc = deleteByDataId(conn, record);
    } else {
        // Deferred: a fresh data id; the old rows wait for the purge.
        Name n;
        if (recordName(conn, record, &n) != 0)
            return kBadArgument;
        int32_t id = 0;
        rc = nextId(conn, n.owner, &id);
        if (rc != 0)
            return rc;
        // The catalogue is changed first. The caller's record and the session's entries follow
        // when that worked, so a failed update leaves them on the old data id.
        rc = exec(conn,
                  sqlf("UPDATE %U SET logfile_data_id = %d WHERE logfile_id = %d",
                       catalogueTable(conn, n.owner).c_str(), static_cast<int>(id),
                       static_cast<int>(record->logfile_id)),
                  1, true);
        if (rc == 0) {
            record->logfile_data_id = id;
            followDataId(conn, record);
        }
    }
    // A delete that found no rows leaves the log file empty, as wanted, so it counts as success.
    return rc == kNotFound ? 0 : rc;
}

int countRecord(_DB_ConnectionRecord* conn, const _ZE_LogFile* given, LONG* count) {
    // Works on a copy, because the caller's record may hold a data id from before the log file was
    // emptied. If the session has an entry for it, that entry's record is used instead.
    _ZE_LogFile record = *given;
    for (DB_LogEntry* e = conn->log_system->head; e != nullptr; e = e->next)
        if (!e->deleted && e->record.logfile_id == given->logfile_id) {
            // Ids still buffered by an open writer are not in the table yet, and the count would
            // miss them.
            if (e->open && e->mode != 0 && e->stmt_ready) {
                int rc = writeBuffers(conn, e);
                if (rc != 0)
                    return rc;
            }
            record = e->record;
        }
    std::u16string text =
        sqlf("SELECT count(DISTINCT zel_row_id)  FROM  %U ", dataTable(conn, &record).c_str());
    const bool bare = standaloneNoPool(&record);
    if (!bare)
        text += sqlf("%U WHERE logfile_data_id = ?", u"");
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int32_t id = record.logfile_data_id, n = 0;
    SQLLEN ind = 0, n_ind = 0;
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0 && !bare)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &n, 0, &n_ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc == DB_CLI_END_OF_ROWS) {
        n = 0;
        rc = 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return kDbms;
    }
    db_cli_free(&def);
    *count = n_ind == SQL_NULL_DATA ? 0 : n;
    return db_commit_ddlsql2(conn) == 0 ? 0 : kDbms;
}

// Runs a SELECT of (data id,) row id on the main connection and writes its
// rows through the entry's insert.
int executeInto(_DB_ConnectionRecord* conn, DB_LogEntry* e, const std::u16string& select,
                bool commit_main, const DbSummaryState* state = nullptr) {
    conn->last_row_count = 0;
    const bool bare = standaloneNoPool(&e->record);
    // The entry's arrays serve below as the fetch target, so ids waiting in them are written
    // first; they would be overwritten otherwise.
    int rc = writeBuffers(conn, e);
    if (rc != 0)
        return rc;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, select.c_str());
    // The version filters stand in the FROM list, before any other marker.
    int32_t next = 1;
    if (rc == 0 && state != nullptr)
        rc = db_summary_bind(state, db_cli_get_hstmt(&def), &next);
    // If the filters took markers, the position moves behind them. With three filter markers next
    // is 4, and a pending id is bound as the fourth.
    if (rc == 0 && next > 1)
        rc = db_cli_set_bind_pos(&def, next) == 1 ? 0 : -1;
    if (rc == 0 && conn->pending_id_flag) {
        conn->pending_id_ind = 0;
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &conn->pending_id_value, 0,
                                &conn->pending_id_ind);
        // The pending id serves one statement. Without the reset the next query would bind it
        // again, to a marker it may not have.
        conn->pending_id_flag = 0;
    }
    // For a table with a data id column the query must return two columns, the data id and then
    // the row id. For a bare table it returns just the row id. The rows land in the arrays the
    // insert is bound to, so no copying lies between fetch and write.
    if (rc == 0 && !bare)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, e->data_ids, 0, e->ind2);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, e->ids, 0, e->ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, DB_LOG_BATCH);
    int64_t added = 0;
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        // The last fetch may bring fewer rows than a batch: 230 rows come as 100, 100 and 30.
        // count tells writeBuffers how many places of the arrays are filled.
        e->count = static_cast<int32_t>(def.rows);
        e->total += e->count;
        added += e->count;
        e->del_pending = 0;
        rc = writeBuffers(conn, e);
        if (rc != 0) {
            db_cli_free(&def);
            db_rollback_ddlsql(conn);
            return rc;
        }
    }
    // The fetch wrote into data_ids, so the array gets the record's own data id back before the
    // result is judged.
    for (int i = 0; i < DB_LOG_BATCH; ++i)
        e->data_ids[i] = e->record.logfile_data_id;
    // The end of the rows is the normal way out of the loop, and a query without a match adds
    // nothing and is no error.
    if (rc != DB_CLI_END_OF_ROWS && rc != DB_CLI_NO_ROWS && rc != kNotFound) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_log_execute_bound_stmt: (\"%U\")\nS_log_execute_bound_stmt: Execute "
                         "error (%d, %U)\nS_log_execute_bound_stmt: %U\n",
                         select.c_str(), def.native_error, def.sqlstate, def.message);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        db_rollback_ddlsql(conn);
        return rc;
    }
    db_cli_free(&def);
    // Set here after a run without an error. It was reset at the start, so after a failure it
    // reads 0.
    conn->last_row_count = static_cast<int32_t>(added);
    if (db_commit_ddlsql2(conn) != 0)
        return kDbms;
    // Reading runs on the main connection and writing on the second, and each is committed by
    // itself. The main one is committed on request, so that a caller with a transaction of its own
    // can keep it open.
    if (commit_main && db_commit_ddlsql(conn) != 0)
        return kDbms;
    return 0;
}

} // namespace db2log

using namespace db2log;

namespace {

// The open log file that takes a list of ids, or null with *rc set.
DB_LogEntry* idListWriter(_DB_ConnectionRecord* conn, LONG fd, const LONG* ids, LONG count,
                          int* rc) {
    *rc = 0;
    if (started(conn) == nullptr)
        *rc = kNotStarted;
    else if (ids == nullptr || count < 0)
        *rc = kBadArgument;
    if (*rc != 0)
        return nullptr;
    DB_LogEntry* e = writerOf(conn, fd, rc);
    // Being open for writing is not enough: the insert must have been prepared as well.
    if (e != nullptr && !e->stmt_ready) {
        *rc = kBadDescriptor;
        return nullptr;
    }
    return e;
}

} // namespace

int DB_log_add_id_list(_DB_ConnectionRecord* conn, LONG fd, const LONG* ids, LONG count) {
    int rc = 0;
    DB_LogEntry* e = idListWriter(conn, fd, ids, count, &rc);
    if (e == nullptr)
        return rc;
    if (count == 0)
        return 0;
    // Deletions still in the buffer are written first. This keeps the order of the calls, so an id
    // deleted and then added again ends up in the log file.
    if (e->del_pending && (rc = writeBuffers(conn, e)) != 0)
        return rc;
    return bufferIds(conn, e, ids, count, 0);
}

int DB_log_delete_id_list(_DB_ConnectionRecord* conn, LONG fd, const LONG* ids, LONG count) {
    int rc = 0;
    DB_LogEntry* e = idListWriter(conn, fd, ids, count, &rc);
    if (e == nullptr)
        return rc;
    // The mirror of the case for adding: waiting additions have to be in the table before a delete
    // can find them.
    if (!e->del_pending && (rc = writeBuffers(conn, e)) != 0)
        return rc;
    // The delete statement is prepared at the first deletion and kept in the entry. In a table
    // with data ids the rows are not removed but moved to the data id -1, which takes them out of
    // this log file.
    if (!e->del_ready) {
        const std::u16string table = dataTable(conn, &e->record);
        // A standalone table holds one log file: its rows go.
        const std::u16string text =
            standaloneNoPool(&e->record)
                ? sqlf("DELETE FROM %U WHERE zel_row_id = ?", table.c_str())
                : sqlf("UPDATE %U  SET logfile_data_id = %d  WHERE logfile_data_id = %d AND "
                       "zel_row_id = ?",
                       table.c_str(), -1, static_cast<int>(e->record.logfile_data_id));
        db_cli_init2(conn, &e->del_stmt);
        rc = db_cli_prepare_stmt(&e->del_stmt, text.c_str());
        if (rc == 0)
            rc = db_cli_bind_by_pos(&e->del_stmt, SQL_C_SLONG, SQL_INTEGER, 0, &e->del_param, 0,
                                    &e->ind[0]);
        if (rc != 0) {
            db_cli_set_xerr(conn, &e->del_stmt);
            db_cli_free(&e->del_stmt);
            e->status = kDbms;
            db_rollback_ddlsql2(conn);
            return kDbms;
        }
        e->del_ready = 1;
    }
    rc = bufferIds(conn, e, ids, count, 1);
    if (rc != 0)
        return rc;
    return db_commit_ddlsql2(conn) == 0 ? 0 : kDbms;
}

// Hands out the distinct ids of a log file opened for reading, a piece per call. The first call
// opens the cursor and later calls go on from there. The last piece can come together with
// DB_CLI_END_OF_ROWS, so a caller must use *count before it stops: 30 ids read with a maximum of
// 50 give a count of 30 and that code at once.
int DB_log_get_id_list(_DB_ConnectionRecord* conn, LONG fd, LONG maximum, LONG* ids, LONG* count) {
    if (started(conn) == nullptr)
        return kNotStarted;
    if (ids == nullptr || count == nullptr || maximum < 1)
        return kBadArgument;
    *count = 0;
    DB_LogEntry* e = fd >= 1 ? findOpen(conn, fd) : nullptr;
    if (e == nullptr)
        return kBadDescriptor;
    if (e->mode != 0)
        return kNoPermission;
    // An earlier end or error sticks. The call repeats that code with a count of 0 and does not
    // start the reading afresh.
    if (e->status != 0)
        return e->status;
    int rc = 0;
    if (!e->reading) {
        std::u16string text =
            sqlf("SELECT DISTINCT zel_row_id  FROM %U", dataTable(conn, &e->record).c_str());
        const bool bare = standaloneNoPool(&e->record);
        if (!bare)
            text += sqlf("%U WHERE logfile_data_id = ?", u"");
        db_cli_init2(conn, &e->stmt);
        // The parameter is a field of the entry, because the statement stays open after this call
        // and a local variable would be gone by then.
        e->data_id_param = e->record.logfile_data_id;
        e->ind2[0] = 0;
        rc = db_cli_prepare_stmt(&e->stmt, text.c_str());
        if (rc == 0 && !bare)
            rc = db_cli_bind_by_pos(&e->stmt, SQL_C_SLONG, SQL_INTEGER, 0, &e->data_id_param, 0,
                                    &e->ind2[0]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&e->stmt, SQL_C_SLONG, e->ids, 0, e->ind);
        if (rc == 0)
            rc = db_cli_execute_stmt(&e->stmt, DB_LOG_BATCH);
        if (rc == 0)
            e->reading = 1;
    }
    LONG got = 0;
    int status = 0;
    while (rc == 0 && got < maximum) {
        // Asks for no more rows than the caller still has room for, since rows fetched beyond that
        // would be lost to the next call. A maximum of 250 is read as 100, 100 and 50.
        const SQLULEN want = static_cast<SQLULEN>(std::min<LONG>(DB_LOG_BATCH, maximum - got));
        SQLSetStmtAttrW(e->stmt.hstmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(want),
                        0);
        rc = db_cli_fetch(&e->stmt);
        if (rc == DB_CLI_END_OF_ROWS) {
            rc = 0;
            status = DB_CLI_END_OF_ROWS;
            break;
        }
        if (rc != 0)
            break;
        // Never more than the caller's room, whatever the driver fetched.
        const LONG n = std::min<LONG>(static_cast<LONG>(e->stmt.rows), maximum - got);
        for (LONG i = 0; i < n; ++i)
            ids[got + i] = e->ids[i];
        got += n;
        e->total += n;
        e->count = n;
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "DB_log_get_id_list: %d, %U\nDB_log_get_id_list: %U\n",
                         e->stmt.native_error, e->stmt.sqlstate, e->stmt.message);
        db_cli_set_xerr(conn, &e->stmt);
        // Drops the cursor and keeps the error in status for later calls. *count is still 0 here,
        // so ids already copied to the caller's array do not count.
        freeEntry(e);
        e->status = kDbms;
        db_rollback_ddlsql2(conn);
        return kDbms;
    }
    *count = got;
    if (status == DB_CLI_END_OF_ROWS)
        freeEntry(e);
    e->status = status;
    if (db_commit_ddlsql2(conn) != 0)
        return kDbms;
    return status;
}

// Builds a SELECT from the caller's column, tables and condition and writes its row ids to the log
// file. Missing parts come from the log file's registration: its row id column and its own table.
// Running out of memory while the text is built is caught by the function's handler and returned
// as a code.
int db_log_add_user_ids_by_query(_DB_ConnectionRecord* conn, LONG fd, const WCHAR* id_column,
                                 const WCHAR*, const WCHAR* from_text, const WCHAR* where_text,
                                 const void* query_description) try {
    if (started(conn) == nullptr)
        return kNotStarted;
    int rc = 0;
    DB_LogEntry* e = writerOf(conn, fd, &rc);
    if (e == nullptr)
        return rc;
    if (!e->stmt_ready)
        return kBadDescriptor;
    const WCHAR* column =
        id_column != nullptr && id_column[0] != 0 ? id_column : e->record.registration.rowid_column;
    // Neither the caller nor the registration names a row id column, so there is nothing to
    // select.
    if (column[0] == 0)
        return -186;
    // The caller's texts stay one fragment each; the column is a name.
    if ((from_text != nullptr && db_query_check_clause(from_text) != 0) ||
        (where_text != nullptr && db_query_check_clause(where_text) != 0) ||
        db_query_check_name(column, 0) != 0)
        return -42;
    // A query description reads the tables of its state selection through
    // their version filters: the FROM list is then a list of table names,
    // each of which the selection reads in its state or as it is, and the
    // column and the where clause name the filters' aliases.
    DbSummaryState state;
    db_summary_start(&state, conn, static_cast<const _DB_StateSelect*>(query_description));
    const bool versioned = state.sel != nullptr;
    const bool bare = standaloneNoPool(&e->record);
    const bool from = from_text != nullptr && from_text[0] != 0;
    std::u16string select = u"SELECT DISTINCT ";
    std::u16string source;
    if (!versioned) {
        source = from ? from_text : e->record.table_name;
    } else {
        std::u16string list = from ? from_text : e->record.table_name;
        size_t start = 0;
        // The comparison includes the size on purpose, so that an empty piece at the end is seen.
        // The list A,B gives two names; A, with nothing behind the comma gives A and an empty
        // name, which is refused with -42.
        while (start <= list.size()) {
            size_t comma = list.find(u',', start);
            if (comma == std::u16string::npos)
                comma = list.size();
            std::u16string name = list.substr(start, comma - start);
            const size_t first = name.find_first_not_of(u" \t\r\n");
            const size_t last = name.find_last_not_of(u" \t\r\n");
            name = first == std::u16string::npos ? u"" : name.substr(first, last - first + 1);
            if (name.empty() || db_query_check_name(name.c_str(), 0) != 0)
                return -42;
            WCHAR owner[DB_OWNER_UNITS + 1] = {0}, table[DB_TABLE_UNITS + 1] = {0};
            db_parse_table_name(conn, name.c_str(), conn->current_user, nullptr, owner, table);
            if (!source.empty())
                source += u",";
            rc = db_summary_table(&state, owner, table, u" " + name, u"", &source);
            if (rc != 0)
                return rc;
            start = comma + 1;
        }
    }
    // With a FROM list of the caller's own, several tables may have a column of this name, so it
    // is qualified with the log file's table. That table therefore has to stand in the list.
    std::u16string target = from ? sqlf("%U.%U", e->record.table_name, column) : column;
    std::u16string where = where_text != nullptr ? where_text : u"";
    if (versioned) {
        // Both texts go through the state as well, because the tables in the FROM list are now the
        // filters and have other names.
        std::u16string text;
        if ((rc = db_summary_where(&state, target.c_str(), &text)) != 0)
            return rc;
        target = text;
        if (!where.empty()) {
            if ((rc = db_summary_where(&state, where.c_str(), &text)) != 0)
                return rc;
            where = text;
        }
    }
    // The data id is selected as a constant in front of the row id, which gives the two columns
    // executeInto expects for such a table.
    if (!bare)
        select += sqlf("%d, ", static_cast<int>(e->record.logfile_data_id));
    select += target + u" FROM " + source + u" ";
    if (!where.empty())
        select += u" WHERE " + where;
    rc = executeInto(conn, e, select, true, versioned ? &state : nullptr);
    return rc == kNotFound ? 0 : rc;
} catch (const std::bad_alloc&) {
    return ZE_OUT_OF_SVMEM;
}

// The plain form: the null column selects the registered row id column, and the null description
// means that tables are read without a state selection.
int DB_log_add_ids_by_query(_DB_ConnectionRecord* conn, LONG fd, const WCHAR* unused,
                            const WCHAR* from_text, const WCHAR* where_text) {
    return db_log_add_user_ids_by_query(conn, fd, nullptr, unused, from_text, where_text, nullptr);
}

// The caller supplies the whole SELECT, so it must return the columns the log file's table needs:
// data id and row id, or just the row id for a standalone table without a pool. The main
// connection is not committed on success.
int db_log_add_ids_by_complete_query(_DB_ConnectionRecord* conn, LONG fd, const WCHAR* select) {
    if (started(conn) == nullptr)
        return kNotStarted;
    int rc = 0;
    DB_LogEntry* e = writerOf(conn, fd, &rc);
    if (e == nullptr)
        return rc;
    if (!e->stmt_ready)
        return kBadDescriptor;
    if (select == nullptr || select[0] == 0)
        return kBadArgument;
    // A pending id left from an earlier query must not be bound to this text.
    conn->pending_id_flag = 0;
    rc = executeInto(conn, e, select, false);
    return rc == kNotFound ? 0 : rc;
}

int db_log_delete_ids(_DB_ConnectionRecord* conn, LONG fd) {
    if (started(conn) == nullptr)
        return kNotStarted;
    int rc = 0;
    DB_LogEntry* e = writerOf(conn, fd, &rc);
    if (e == nullptr)
        return rc;
    // Ids still in the buffer are thrown away before the table is emptied. If they stayed, a later
    // write would put them into the emptied log file.
    e->count = 0;
    e->del_pending = 0;
    truncate(conn, &e->record);
    return 0;
}

// Removes the rows of data ids that the owner's catalogue does not name. If the shared table holds
// 57, 90 and -1 and the catalogue names 90, the rows of 57 and -1 go. This clears what truncate
// leaves behind when it changes the data id, and the rows that single deletions moved to -1.
int db_log_purge_deleted_data(_DB_ConnectionRecord* conn, const WCHAR* owner_in) {
    if (started(conn) == nullptr)
        return kNotStarted;
    const WCHAR* owner = owner_in != nullptr && owner_in[0] != 0 ? owner_in : conn->current_user;
    const std::u16string shared = sharedTable(conn, owner);
    int rc = exec(conn,
                  sqlf("DELETE FROM %U WHERE logfile_data_id IN ( SELECT distinct "
                       "b.logfile_data_id   FROM     %U b   EXCEPT   SELECT distinct "
                       "a.logfile_data_id   FROM     %U a )",
                       shared.c_str(), shared.c_str(), catalogueTable(conn, owner).c_str()),
                  1, false);
    // Finding nothing to purge is a success.
    return rc == kNotFound ? 0 : rc;
}

// The name is parsed just to refuse a malformed record; the count itself goes by the ids in the
// record or in the session's entry for it.
int DB_log_count(_DB_ConnectionRecord* conn, const _ZE_LogFile* record, LONG* count) {
    if (started(conn) == nullptr)
        return kNotStarted;
    if (record == nullptr || count == nullptr)
        return kBadArgument;
    Name n;
    if (recordName(conn, record, &n) != 0)
        return kBadArgument;
    return countRecord(conn, record, count);
}
