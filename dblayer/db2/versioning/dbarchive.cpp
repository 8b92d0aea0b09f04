// History archiving: the history table, its first fill from one state and
// the archive records (dbarchive.h).
#include "dbarchive.h"
#include "dbarchive_stamp.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbregistry_io_mv.h"
#include "dbroutine.h"
#include "dbs_generator.h"
#include "dbspmsg.h"
#include "dbstate_select.h"
#include "dbstate_select_lineage.h"
#include "dbstate_select_std.h"
#include "dbtable_io.h"
#include "dbversions_io.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Frees a malloc'ed text at the end of the scope.
struct OwnedText {
    // Handed to callees as the address of an output pointer. Null is fine at the end of the scope,
    // since free ignores it; a copy of the struct would free the same text twice.
    WCHAR* p = nullptr;
    ~OwnedText() { std::free(p); }
};

// A procedure's non-zero msgCode recorded and mapped; the second
// connection rolled back.
int archiveSpRefused(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const DB_SpMessage& msg,
                     const WCHAR* first_text, const WCHAR* procedure) {
    // The error record is filled from the statement, so this has to come before db_cli_free.
    db_cli_set_sp_xerr(conn, def, msg.code, first_text, procedure);
    // The DBMS's own error number stays in the record only when the message maps to the general
    // DBMS error; for a more specific code it is cleared.
    const int code = db_sp_status_code(msg.code, 0);
    if (code != DB_CLI_ERR_DBMS)
        conn->xerr.ext_error = 0;
    db_cli_free(def);
    db_rollback_ddlsql2(conn);
    return code;
}

// An archive procedure's call on the second connection, its values bound
// (rc their code): the status pair bound, the call executed and ended.
int archiveSpRun(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int rc, DB_SpMessage& msg,
                 const WCHAR* first_text, const WCHAR* procedure) {
    // The flag separates a failed preparation or binding from a failed call: only once the call
    // was attempted is there work on the second connection to roll back.
    rc = db_sp_bind_message(def, rc, &msg);
    const bool executed = rc == 0;
    if (executed)
        rc = db_cli_execute_stmt(def, 1);
    if (rc != 0) {
        // The log gets the detailed code, while the caller gets DB_CLI_ERR_DBMS for every failure
        // on this path and finds the details in the error record.
        ZES_print_zelerr(conn->error_log, 1,
                         "DB_archive_init_history: %d\nError registering archive table.\n", rc);
        db_cli_set_xerr(conn, def);
        db_cli_free(def);
        if (executed)
            db_rollback_ddlsql2(conn);
        return DB_CLI_ERR_DBMS;
    }
    // A call that executes without error may still have been refused by the procedure, which says
    // so in the bound message and not in rc.
    if (msg.failed())
        return archiveSpRefused(conn, def, msg, first_text, procedure);
    // The statement is released on each path through here, so callers must not free it again. The
    // result of the commit becomes the result of the whole call.
    db_cli_free(def);
    return db_commit_ddlsql2(conn);
}

// An INSERT ... SELECT or UPDATE of the copy, executed without commit: 0,
// 100 and the end of rows are success.
bool copyOk(int rc) {
    // A copy that finds nothing to do is a normal case, for example an archiving table without
    // rows.
    return rc == 0 || rc == DB_CLI_NO_ROWS || rc == DB_CLI_END_OF_ROWS;
}

// The generator state of the archiving table's id table copied to the
// history's, id type 2 (row ids) excepted.
int copyIdTable(_DB_ConnectionRecord* conn, const ZE_REGINFO& archiving, const ZE_REGINFO& history,
                const char* caller) {
    WCHAR hid[DB_NAME_OUT_UNITS], aid[DB_NAME_OUT_UNITS];
    // An empty database name in a registration is passed on as null, not as an empty text.
    db_make_id_table_name(history.id, history.database[0] ? history.database : nullptr,
                          history.owner, hid);
    db_make_id_table_name(archiving.id, archiving.database[0] ? archiving.database : nullptr,
                          archiving.owner, aid);
    WCHAR sql[4 * DB_NAME_OUT_UNITS + 256];
    // The IN condition limits the update to id types the archiving table has too. Without it, a
    // type found only in the history would get nulls from the empty subquery. Row ids are left out
    // because history rows take theirs from the history's own generator.
    ZES_wsprintf(sql,
                 "UPDATE %U as h SET (base_id,num_ids,last_id) = (SELECT base_id,num_ids,last_id "
                 "FROM %U a WHERE h.id_type = a.id_type) WHERE h.id_type in (SELECT id_type FROM "
                 "%U) AND h.id_type <> %d",
                 hid, aid, aid, static_cast<int>(DB_ID_TYPE_ROW));
    const int rc = db_execute_ddlsql(conn, sql, 1, 0);
    if (copyOk(rc))
        return 0;
    ZES_print_zelerr(conn->error_log, 1, "%s: %d\nError populating history's I table.\n", caller,
                     rc);
    return rc;
}

// The archive time as a DB2 timestamp text in local time.
void timestampText(LONG t, WCHAR* out) {
    // The buffer must hold 27 units, 26 characters and the terminating zero, as in
    // 2024-03-05-14.07.09.000000. The struct counts years from 1900 and months from 0, hence the
    // two additions; the fraction is written as zero.
    const time_t tt = static_cast<time_t>(t);
    struct tm lt;
    localtime_r(&tt, &lt);
    ZES_wsprintf(out, 27, "%4d-%02d-%02d-%02d.%02d.%02d.%06d", lt.tm_year + 1900, lt.tm_mon + 1,
                 lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, 0);
}

// Records the archive through zel_archives_ins on the second connection.
int recordArchive(_DB_ConnectionRecord* conn, const ZE_REGINFO& archiving,
                  const ZE_REGINFO& history, const _ZE_ArchiveInfo& info, LONG archive_time) {
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_archives_ins", nullptr, name);
    // Eight markers: the six values bound here, then the status pair that archiveSpRun binds last.
    ZES_wsprintf(call, "call %U (?,?,?,?,?,?,?,?)", name);
    int32_t ids[2] = {archiving.id, history.id};
    // One unit longer than the longest copy and zeroed, so a name of full length still ends with a
    // zero.
    WCHAR from[DB_ARCHIVE_COLUMN_UNITS + 1] = {0}, to[DB_ARCHIVE_COLUMN_UNITS + 1] = {0};
    ZES_wstrncpy(from, info.from_date_name, DB_ARCHIVE_COLUMN_UNITS);
    ZES_wstrncpy(to, info.to_date_name, DB_ARCHIVE_COLUMN_UNITS);
    WCHAR when[27];
    timestampText(archive_time, when);
    int64_t flags = 0;
    // SQL_NTS marks the three texts as zero-terminated; the numbers need no length. The CLI reads
    // bound values and indicators only at execution, so they must stay in scope until archiveSpRun
    // returns.
    SQLLEN ind[6] = {0, 0, SQL_NTS, SQL_NTS, SQL_NTS, 0};
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call);
    // No marker number is passed, so the order of the bind calls has to match the order of the
    // procedure's parameters. The first failure skips the remaining binds and travels on in rc.
    for (int i = 0; rc == 0 && i < 2; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &ids[i], 0, &ind[i]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_ARCHIVE_COLUMN_UNITS, from,
                                sizeof from, &ind[2]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_ARCHIVE_COLUMN_UNITS, to,
                                sizeof to, &ind[3]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 26, when, sizeof when, &ind[4]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &flags, 0, &ind[5]);
    return archiveSpRun(conn, &def, rc, msg,
                        u"Error executing stored procedure zel.zel_archives_def_insert",
                        u"zel_archives_ins");
}

// The to-date index "R<h>__todate_h" of the history table; a failure does
// not stop the archive.
void createToDateIndex(_DB_ConnectionRecord* conn, const ZE_REGINFO& archiving,
                       const ZE_REGINFO& history, const _ZE_ArchiveInfo& info) {
    WCHAR base[ZE_INDEX_NAME_LEN], index[ZE_INDEX_NAME_LEN + 4];
    // For history registration 57 the base is R57__todate and the finished index name
    // R57__todate_h; the second buffer has room for the suffix.
    ZES_wsprintf(base, ZE_INDEX_NAME_LEN, "R%d__todate", static_cast<int>(history.id));
    db_make_history_index_name(base, index);
    WCHAR sql[3 * DB_NAME_OUT_UNITS + 128];
    ZES_wsprintf(sql, "CREATE INDEX %U ON %U (%U, %U) ", index, history.table, info.to_date_name,
                 archiving.rowid_column);
    // The error record is put back afterwards, so a CREATE INDEX that fails, for instance because
    // the index exists, does not look like an error of the archive call.
    const ZE_ERRORW kept = conn->xerr;
    db_execute_ddlsql(conn, sql, 0, 1);
    conn->xerr = kept;
}

} // namespace

int DB_archive_create_history(_DB_ConnectionRecord* conn, const ZE_REGINFO* archiving_reg,
                              const WCHAR* history_table, const WCHAR* from_column,
                              const WCHAR* to_column) {
    if (conn == nullptr || archiving_reg == nullptr || history_table == nullptr)
        return ZE_INVALID_POINTER;
    // An empty database name counts as the current database, and the comparison ignores case.
    if (archiving_reg->database[0] != 0 &&
        ZES_wstrcasecmp(archiving_reg->database, conn->current_database) != 0)
        return DB_ARCHIVE_ERR_DATABASE;
    return db_create_adds_or_history_table(conn, archiving_reg, DB_MV_KIND_HISTORY, history_table,
                                           from_column, to_column);
}

// The steps run in a fixed order and the first failure ends the call with its code; only the index
// may fail unnoticed. The archive record is written last, so a copy that fails leaves no record of
// an archive that was never filled.
int DB_archive_init_history(_DB_ConnectionRecord* conn, int32_t column_count,
                            const ZE_COLUMN_DEFW* columns, const ZE_REGINFO* archiving_reg,
                            const ZE_REGINFO* history_reg, const _ZE_ArchiveInfo* info,
                            int64_t state_id) {
    // A column count of zero or less is refused like a missing pointer, so the column list built
    // below is never empty.
    if (conn == nullptr || archiving_reg == nullptr || history_reg == nullptr || info == nullptr ||
        (column_count > 0 && columns == nullptr) || column_count <= 0)
        return ZE_INVALID_POINTER;
    // 1. Names and the storage keyword.
    WCHAR archiving_table[DB_NAME_OUT_UNITS];
    regmv::fullName(*archiving_reg, archiving_table);
    std::unique_ptr<DB_LayerStorageConfig, decltype(&std::free)> config(
        static_cast<DB_LayerStorageConfig*>(std::calloc(1, sizeof(DB_LayerStorageConfig))),
        &std::free);
    if (!config)
        return ZE_OUT_OF_SVMEM;
    int rc = regmv::readConfig(conn, *history_reg, config.get());
    if (rc != 0)
        return rc;
    // 2. The to-date index.
    createToDateIndex(conn, *archiving_reg, *history_reg, *info);
    // 3. The state and its lineage with markers.
    ZE_STATEINFO state;
    // Zeroed first, so no field holds a stray value if the lookup leaves it unset.
    std::memset(&state, 0, sizeof state);
    rc = DB_state_get_by_id(conn, state_id, 0, &state);
    if (rc != 0)
        return rc;
    OwnedText lineage;
    rc = DB_state_lineage_string(conn, &state, nullptr, 0, &lineage.p, 1, 0, DB_LINEAGE_FILL_A);
    // Released before rc is checked, so success and failure both free it. From here on only the
    // numeric lineage_name of the state is used.
    std::free(state.lineage);
    if (rc != 0)
        return rc;
    // 4. The archiving table read as one table in the state.
    std::vector<WCHAR*> names(static_cast<size_t>(column_count));
    for (int32_t i = 0; i < column_count; ++i)
        names[i] = const_cast<WCHAR*>(columns[i].column_name);
    WCHAR alias[24];
    // For registration 42 the alias is V__42.
    ZES_wsprintf(alias, 24, "V__%d", static_cast<int>(archiving_reg->id));
    _DB_StateSelectTable entry{};
    entry.table_name = archiving_table;
    entry.registration_id = archiving_reg->id;
    entry.row_id_column = const_cast<WCHAR*>(archiving_reg->rowid_column);
    entry.columns = names.data();
    entry.column_count = static_cast<int16_t>(column_count);
    entry.alias = alias;
    _DB_StateSelect selection{};
    selection.select_type = DB_SELECT_STANDARD;
    selection.source_state_id = state_id;
    selection.source_lineage_name = state.lineage_name;
    selection.source_lineage = lineage.p;
    selection.tables = &entry;
    selection.table_count = 1;
    // The only table has index 0, so -1 names none of the list as the layer table.
    selection.layer_table_index = -1;
    OwnedText clause;
    rc = db_make_state_select_clause(conn, nullptr, &selection, nullptr, archiving_table,
                                     archiving_reg->owner, 0, 0, &clause.p, nullptr, nullptr,
                                     nullptr);
    if (rc != 0)
        return rc;
    // 5. The XML documents and the rasters of the rows the state sees.
    const size_t from_units = ZES_wstrlen(clause.p) + 16;
    std::vector<WCHAR> from(from_units);
    ZES_wsprintf(from.data(), from_units, " FROM %U", clause.p);
    if ((history_reg->flags & DB_MV_REG_XML) != 0) {
        // The markers of the clause take lineage name and state id in turn, three times over. The
        // XML, raster and row copies all get the same clause and the same six values, so they
        // select the same rows of the same state.
        rc = db2arch::copyHistoryXmls(conn, *archiving_reg, *history_reg, from.data(),
                                      {state.lineage_name, state_id, state.lineage_name, state_id,
                                       state.lineage_name, state_id});
        if (rc != 0)
            return rc;
    }
    // The rasters of those rows.
    if ((history_reg->flags & DB_MV_REG_RASTER) != 0) {
        rc = db2arch::copyHistoryRasters(conn, *archiving_reg, *history_reg, from.data(),
                                         {state.lineage_name, state_id, state.lineage_name,
                                          state_id, state.lineage_name, state_id},
                                         false);
        if (rc != 0)
            return rc;
    }
    // 6. The archive time.
    time_t now = 0;
    // The time comes from the DBMS, so a different clock on this machine does not shift the
    // history's dates.
    rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    // The requested start time wins only if it is set and not in the future. With a DBMS time of
    // 1000, a start time of 900 gives 900, while 0 or 1100 gives 1000. The same value stamps the
    // rows and goes into the archive record, so the two agree.
    LONG archive_time = static_cast<LONG>(now);
    if (info->start_time > 0 && info->start_time <= static_cast<ZE_INT64>(now))
        archive_time = static_cast<LONG>(info->start_time);
    // 7. The rows.
    const int64_t values[DB_ARCHIVE_VALUE_COUNT] = {
        state.lineage_name, state_id, state.lineage_name, state_id, state.lineage_name, state_id};
    rc = S_history_table_insert(conn, column_count, names.data(), info->from_date_name,
                                info->to_date_name, from.data(), archiving_reg, history_reg,
                                archive_time, values);
    if (rc != 0)
        return rc;
    // 8. The id generators but the row ids.
    rc = copyIdTable(conn, *archiving_reg, *history_reg, "DB_archive_init_history");
    if (rc != 0)
        return rc;
    // 9. The archive record.
    return recordArchive(conn, *archiving_reg, *history_reg, *info, archive_time);
}

// Goes through the procedure alone and sends no statement of its own against the history table. Of
// the three markers the id takes the first and the status pair the other two.
int DB_archive_delete(_DB_ConnectionRecord* conn, int32_t archiving_regid) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_archives_del", nullptr, name);
    ZES_wsprintf(call, "call %U (?,?,?)", name);
    int32_t id = archiving_regid;
    SQLLEN id_ind = 0;
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    return archiveSpRun(conn, &def, rc, msg,
                        u"Error executing stored procedure zel.zel_archives_def_delete",
                        u"zel_archives_del");
}

int DB_archive_get_info(_DB_ConnectionRecord* conn, int32_t archiving_regid, int32_t history_regid,
                        _ZE_ArchiveInfo* out_info) {
    if (conn == nullptr || out_info == nullptr)
        return ZE_INVALID_POINTER;
    // Cleared before the query, so a caller that gets -414 holds an empty record and not old
    // values.
    std::memset(out_info, 0, sizeof *out_info);
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 160];
    db_make_archives_table_name(conn, table);
    // With archiving id 0 and history id 58 the query looks for history_regid = 58; an archiving
    // id of 1 or more wins even when both are given.
    const bool by_archiving = archiving_regid >= 1;
    // Both texts select the same columns in the same order, so one set of output definitions
    // serves either.
    ZES_wsprintf(sql,
                 by_archiving
                     ? "SELECT archiving_regid, history_regid, from_date, "
                       "to_date,archive_date,archive_flags FROM %U WHERE archiving_regid "
                       "= ?"
                     : "SELECT archiving_regid, history_regid, from_date, "
                       "to_date,archive_date,archive_flags FROM %U WHERE history_regid = ?",
                 table);
    int32_t key = by_archiving ? archiving_regid : history_regid;
    int32_t ids[2] = {0, 0};
    WCHAR from[DB_ARCHIVE_COLUMN_UNITS + 1] = {0}, to[DB_ARCHIVE_COLUMN_UNITS + 1] = {0};
    SQL_TIMESTAMP_STRUCT when{};
    int64_t flags = 0;
    SQLLEN key_ind = 0, ind[6] = {0, 0, 0, 0, 0, 0};
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &key, 0, &key_ind);
    for (int i = 0; rc == 0 && i < 2; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &ids[i], sizeof ids[i], &ind[i]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, from, sizeof from, &ind[2]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, to, sizeof to, &ind[3]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_TYPE_TIMESTAMP, &when, sizeof when, &ind[4]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, &flags, sizeof flags, &ind[5]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0) {
        // Running out of rows is no failure: it causes neither a rollback nor an entry in the
        // error record, and becomes -414 below.
        rc = db_cli_fetch(&def);
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS)
            db_rollback_ddlsql2(conn);
    }
    // Must happen while the statement still exists and before the commit, since the error is read
    // from the statement.
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS)
        db_cli_set_xerr(conn, &def);
    // Ends the read on the second connection, so no transaction stays open there after the call.
    db_commit_ddlsql2(conn);
    db_cli_free(&def);
    if (rc == DB_CLI_END_OF_ROWS)
        return DB_ARCHIVE_ERR_NOT_ENABLED;
    if (rc != 0)
        return rc;
    std::memcpy(out_info->tag, "ArC", 4);
    // At most 31 units go into fields already zeroed above.
    ZES_wstrncpy(out_info->from_date_name, from, DB_ARCHIVE_COLUMN_UNITS - 1);
    ZES_wstrncpy(out_info->to_date_name, to, DB_ARCHIVE_COLUMN_UNITS - 1);
    // A null in the flags column reads as 0, and a null archive date leaves start_time at 0.
    out_info->archive_flags = ind[5] == SQL_NULL_DATA ? 0 : flags;
    if (ind[4] != SQL_NULL_DATA) {
        struct tm lt;
        std::memset(&lt, 0, sizeof lt);
        // The reverse of timestampText: 2024 becomes 124 and March becomes 2. The stored text is
        // local time without a daylight saving mark, so -1 leaves that decision to mktime.
        lt.tm_year = when.year - 1900;
        lt.tm_mon = when.month - 1;
        lt.tm_mday = when.day;
        lt.tm_hour = when.hour;
        lt.tm_min = when.minute;
        lt.tm_sec = when.second;
        lt.tm_isdst = -1;
        out_info->start_time = static_cast<ZE_INT64>(mktime(&lt));
    }
    // The names through the server's registrations.
    typedef int (*ById)(void* ctx, LONG id, ZE_REGINFO* reg);
    auto by_id = reinterpret_cast<ById>(conn->server_link.CB_registration_get_by_id);
    // Without the callback the call still succeeds, with dates and flags filled and the table
    // names and row id column left empty.
    if (by_id == nullptr)
        return 0;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    // Both ids come from the record that was read, not from the arguments, so the two names are
    // resolved whichever key was used for the search.
    rc = by_id(conn->server_link.server_ctx, ids[0], &reg);
    if (rc != 0)
        return rc;
    regmv::fullName(reg, table);
    ZES_wstrncpy(out_info->archiving_table, table, DB_ARCHIVE_TABLE_UNITS - 1);
    // Cleared again, so nothing of the archiving registration can show through in the history's.
    std::memset(&reg, 0, sizeof reg);
    rc = by_id(conn->server_link.server_ctx, ids[1], &reg);
    if (rc != 0)
        return rc;
    regmv::fullName(reg, table);
    ZES_wstrncpy(out_info->history_table, table, DB_ARCHIVE_TABLE_UNITS - 1);
    // By now reg holds the history registration, so this is the row id column of the history
    // table, not of the archiving one.
    ZES_wstrncpy(out_info->rowid_column, reg.rowid_column, DB_ARCHIVE_COLUMN_UNITS - 1);
    return 0;
}
