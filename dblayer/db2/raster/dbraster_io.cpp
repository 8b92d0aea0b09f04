// Rasters, orphan rasters and deleted-raster log files on DB2
// (dbraster_io.h).
#include "dbraster_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblog.h"
#include "dbname.h"
#include "dbrasbnd_io.h"
#include "dbrascol_io.h"
#include "dbraster.h"
#include "dbstream.h"
#include "dbtrans.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zeldb_raster.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// A band read that ends in this code does not stop the walk in DB_raster_def_delete: the band is
// left out of the list and the walk goes on to the next one.
constexpr int kRasNoAccess = -25;
constexpr const char* kStateColumn = "ZEL_STATE_ID";
constexpr const char* kDeletesRowColumn = "ZEL_DELETES_ROW_ID";
constexpr const char* kDeletedAtColumn = "DELETED_AT";
constexpr int kLogStandalone = 0x10;

// Reads the SQLSTATE off the statement, so it must run before the statement is freed. 23000 is the
// general integrity-constraint state and 23505 the DB2 state for a duplicate key.
bool rasIsDuplicate(const DB_CLI_DEF* def) {
    return db_cli_current_error(def, "23000") || db_cli_current_error(def, "23505");
}

// A log file keeps a data id unless it stands alone without a pool table.
bool hasDataId(const _ZE_LogFile* log) {
    // With flag 0x10 set and pool id 0 this is false, and the queries below read the log's data
    // table whole. With the flag and pool id 3, or without the flag, it is true and they filter on
    // logfile_data_id.
    return !((log->flags & kLogStandalone) != 0 && log->logfile_pool_id <= 0);
}

// Widens byte by byte without decoding, which is right for the ASCII names and digits passed here.
// The cast through unsigned char keeps a byte such as 0xE9 from being sign-extended to 0xFFE9.
std::u16string wide(const char* s) {
    std::u16string out;
    for (; *s; ++s)
        out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

// A 64-bit value needs at most 19 digits, a sign and the terminator, so 32 bytes hold any of them.
std::u16string number(long long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", v);
    return wide(b);
}

// The out buffer must hold DB_NAME_OUT_UNITS. The name has three parts when the registration names
// a database, otherwise owner and table only.
void businessName(const ZE_REGINFO* reg, WCHAR* out) {
    if (reg->database[0] != 0)
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%U.%U.%U", reg->database, reg->owner, reg->table);
    else
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%U.%U", reg->owner, reg->table);
}

// Deletes every raster the query selects (its one column, the raster id),
// each with its bands and committed: the first failure.
int deleteSelected(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol, const WCHAR* sql,
                   const int32_t* data_id) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // The statement is bound to the address of this copy, not to its value, so the copy has to
    // live until the execute. A null data_id means the query has no parameter marker and nothing
    // is bound.
    int32_t id = 0, param = data_id != nullptr ? *data_id : 0;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0 && data_id != nullptr)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &param, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // The ids first: the deletions commit, which ends the cursor.
    std::vector<int32_t> ids;
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
        ids.push_back(id);
    // The fetch loop leaves rc nonzero even when all went well, so end of rows is the one good
    // outcome here. A failed prepare, bind or execute skips the loop and lands in the same branch.
    if (rc != DB_CLI_END_OF_ROWS) {
        // The diagnostic belongs to the statement and has to reach the connection before the
        // statement is freed.
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    // Each raster commits on its own. If the third of five fails, the first two stay deleted, and
    // a repeated run selects only what is left.
    for (int32_t raster : ids) {
        rc = DB_raster_def_delete(conn, rascol->id, raster, 1);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Tells createDeletedLog how to find the rows whose raster ids go into the new log, and with it
// which LogSource fields are read.
enum Source { kFromLog, kByState, kBySql, kByQuery };

// Borrowed pointers for one createDeletedLog call; nothing here is owned or freed. Fields that the
// kind does not use stay null or 0, and the db_raster_create_deleted_logfile functions check the
// needed ones for null before filling it.
struct LogSource {
    Source kind;
    const _ZE_LogFile* source;
    // Read for kFromLog only, where it limits the rows to a single state.
    int64_t state_id;
    const WCHAR* list;  // by state: the states; by query: the deleted-at states
    const WCHAR* where; // by SQL
    // By query: the deletes table, and below it the list of states whose added rows count.
    const WCHAR* deletes;
    const WCHAR* add_states;
};

// Looks up the table's raster column, creates and opens a new log, fills it with the raster ids
// that one query yields, and closes it. The caller's log record is left untouched when the column
// lookup fails; after that it is reset and describes the new log. On a failure while filling or
// closing, the log is deleted again.
int createDeletedLog(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* table,
                     const LogSource& src, _ZE_LogFile* log) {
    const std::u16string state = number(static_cast<long long>(src.state_id));
    WCHAR business[DB_NAME_OUT_UNITS];
    businessName(reg, business);
    ZE_RASCOLINFO rascol;
    std::memset(&rascol, 0, sizeof rascol);
    WCHAR regname[DB_NAME_OUT_UNITS];
    ZES_wsprintf(regname, "%U.%U", reg->owner, reg->table);
    int rc = DB_rastercolumn_get_info_by_name(conn, nullptr, regname, nullptr, reg->owner, &rascol);
    if (rc != 0)
        return rc;
    std::memset(log, 0, sizeof *log);
    ZES_loginfo_initialize(log);
    rc = DB_log_make_name(conn, log->logfile_name);
    if (rc != 0)
        return rc;
    // This is the table the rows are read from, which for the by-query kind is the adds table,
    // while the registration stored beside it is that of the business table.
    ZES_wstrncpy(log->table_name, table, ZE_LOGFILE_NAME_UNITS - 1);
    log->registration_id = reg->id;
    log->registration = *reg;
    log->flags |= 0x2 | 0x8;
    LONG fd = -1;
    rc = DB_log_open(conn, log, 1, &fd);
    if (rc != 0)
        return rc;
    const std::u16string col = rascol.column;
    std::u16string clause;
    switch (src.kind) {
    // The caller's condition goes through as it is; unlike the other kinds, no test for a null
    // raster column is added.
    case kBySql:
        rc =
            db_log_add_user_ids_by_query(conn, fd, col.c_str(), nullptr, table, src.where, nullptr);
        break;
    case kByState:
        // The list is spliced in as text, so it must hold at least one state. With list "4,7" and
        // a column RAS the clause reads ZEL_STATE_ID IN ( 4,7 ) AND RAS IS NOT NULL. The null test
        // keeps rows without a raster from adding an empty id.
        clause = wide(kStateColumn) + u" IN ( " + src.list + u" ) AND " + col + u" IS NOT NULL ";
        rc = db_log_add_user_ids_by_query(conn, fd, col.c_str(), nullptr, table, clause.c_str(),
                                          nullptr);
        break;
    case kFromLog: {
        WCHAR data[DB_NAME_OUT_UNITS];
        db_make_logfile_data_table_name(conn, src.source, src.source->logfile_data_db,
                                        src.source->logfile_data_owner, data);
        // Picks the rows of one state whose row id is in the source log. The subselect's
        // parenthesis stays open so that the data id filter can still be added, and is closed
        // after it.
        clause = wide(kStateColumn) + u" = " + state + u" AND " + col + u" IS NOT NULL AND " +
                 reg->rowid_column + u" IN (SELECT zel_row_id FROM " + data + u" ";
        if (hasDataId(src.source))
            clause += u" WHERE logfile_data_id = " + number(src.source->logfile_data_id);
        clause += u" ) ";
        rc = db_log_add_user_ids_by_query(conn, fd, col.c_str(), nullptr, table, clause.c_str(),
                                          nullptr);
        break;
    }
    case kByQuery: {
        // The new log's record as the open made it (its data id).
        const std::u16string id = hasDataId(log) ? number(log->logfile_data_id) + u" , " : u"";
        // The first half takes base rows whose row id was deleted at one of the listed states, the
        // second the adds table's rows of the add states. Both start with the same literal data
        // id, if the log has one, because the halves of a UNION need matching columns. UNION also
        // drops duplicates: a raster found in both halves is logged once.
        std::u16string q = u" SELECT " + id + u" b." + col + u" FROM " + business +
                           u" b  WHERE b." + reg->rowid_column + u" IN (SELECT DISTINCT " +
                           wide(kDeletesRowColumn) + u" FROM " + src.deletes + u" WHERE " +
                           wide(kDeletedAtColumn) + u" IN ( " + src.list + u" )) AND b." + col +
                           u" IS NOT NULL UNION SELECT " + id + u" a." + col + u" FROM " + table +
                           u" a WHERE " + wide(kStateColumn) + u" IN ( " + src.add_states +
                           u" ) AND a." + col + u" IS NOT NULL ";
        rc = db_log_add_ids_by_complete_query(conn, fd, q.c_str());
        break;
    }
    }
    // The log is closed even when filling it failed, but the close result counts only if there was
    // no earlier failure.
    const int closed = DB_log_close(conn, fd);
    if (rc == 0)
        rc = closed;
    if (rc != 0) {
        // Deleting the log uses the same connection and may overwrite its extended error; the copy
        // makes sure the caller sees the diagnostic of the first failure.
        const ZE_ERRORW saved = conn->xerr;
        DB_log_delete(conn, log->logfile_name);
        conn->xerr = saved;
    }
    return rc;
}

} // namespace

// Stores the raster row under the id the caller chose and commits it. An id already present gives
// -234, any other DBMS failure -51.
int DB_raster_def_insert(_DB_ConnectionRecord* conn, ZE_RASTERINFO* raster) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 96];
    db_make_raster_table_name(conn, DB_RAS_TABLE, raster->column_id, table);
    ZES_wsprintf(sql, "INSERT INTO %U (raster_id, description) VALUES (?, ?)", table);
    int32_t id = raster->raster_id;
    // An empty description is stored as NULL; DB_raster_get_info_by_id turns it back into an empty
    // string.
    SQLLEN ind = raster->description[0] == 0 ? SQL_NULL_DATA : SQL_NTS;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 65, raster->description, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        // The duplicate test reads the statement's diagnostic, so it comes before the free below.
        rc = rasIsDuplicate(&def) ? int(DB_RAS_RASTER_EXISTS) : int(ZE_DBMS_ERROR);
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0, "DB_raster_def_insert error (%d)\n", rc);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    return DB_trans_def_commit(conn);
}

// Removes the bands' blocks first, then the auxiliary, band and raster rows. With commit 0 those
// last row deletions stay open in the caller's transaction, but the block deletions have committed
// by then and no rollback brings them back.
int DB_raster_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                         int commit) {
    DB_instance_clear_xerr(conn);
    ZE_RASBANDINFO band;
    std::memset(&band, 0, sizeof band);
    int rc = db_rasterband_First(conn, rastercolumn_id, raster_id, &band);
    // The cursor's rows first: the block deletions commit.
    std::vector<ZE_RASBANDINFO> bands;
    while (rc == 0 || rc == kRasNoAccess) {
        if (rc == 0)
            bands.push_back(band);
        rc = db_rasterband_Next(conn, rastercolumn_id, &band);
    }
    // A raster without bands reaches end of rows on the first read and goes on with an empty list,
    // so its own row is still deleted.
    if (rc != DB_CLI_END_OF_ROWS) {
        DB_trans_def_rollback(conn);
        return rc;
    }
    for (ZE_RASBANDINFO& b : bands) {
        rc = db_rasterband_delete_data(conn, &b);
        if (rc != 0) {
            DB_trans_def_rollback(conn);
            return rc;
        }
    }
    WCHAR aux[DB_NAME_OUT_UNITS], bnd[DB_NAME_OUT_UNITS], ras[DB_NAME_OUT_UNITS];
    db_make_raster_table_name(conn, DB_AUX_TABLE, rastercolumn_id, aux);
    db_make_raster_table_name(conn, DB_BND_TABLE, rastercolumn_id, bnd);
    db_make_raster_table_name(conn, DB_RAS_TABLE, rastercolumn_id, ras);
    WCHAR sql[3][3 * DB_NAME_OUT_UNITS];
    // This text must run first: it finds the raster's auxiliary rows through the band table, and
    // once the band rows are gone the subselect would match nothing and leave them behind.
    ZES_wsprintf(sql[0],
                 "DELETE FROM %U WHERE rasterband_id IN (SELECT rasterband_id FROM %U WHERE "
                 "raster_id = ?)",
                 aux, bnd);
    ZES_wsprintf(sql[1], "DELETE FROM %U WHERE raster_id = ?", bnd);
    ZES_wsprintf(sql[2], "DELETE FROM %U WHERE raster_id = ?", ras);
    int32_t id = raster_id;
    for (auto& text : sql) {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        rc = db_cli_prepare_stmt(&def, text);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        // Finding no rows is fine, since a raster may have no bands or no auxiliary objects. It
        // follows that deleting an unknown raster id succeeds too.
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            ZES_print_zelerr(conn->error_log, 0, "DB_raster_def_delete Execute error (%d)\n", rc);
            DB_trans_def_rollback(conn);
            return ZE_DBMS_ERROR;
        }
        db_cli_free(&def);
    }
    return commit ? DB_trans_def_commit(conn) : 0;
}

// The stream is optional: when given, a DBMS failure is recorded on it as well as on the
// connection. An unknown id gives -235, and the caller's record is filled only on success.
int DB_raster_get_info_by_id(_DB_ConnectionRecord* conn, void* stream, LONG rastercolumn_id,
                             LONG raster_id, ZE_RASTERINFO* raster) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 96];
    db_make_raster_table_name(conn, DB_RAS_TABLE, rastercolumn_id, table);
    ZES_wsprintf(sql, "%s FROM %U WHERE raster_id = ?", "SELECT raster_id, description", table);
    int32_t id = raster_id, got = 0;
    WCHAR description[66] = {0};
    SQLLEN ind = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &got, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, description, 66, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc == 0) {
        // Four bytes: the three letters and their terminator.
        std::memcpy(raster->tag, "RaS", 4);
        raster->raster_id = got;
        raster->column_id = rastercolumn_id;
        // The fetch buffer takes up to 65 characters, the record 63 and a terminator, so a longer
        // description is cut. The next line terminates it in every case.
        ZES_wstrncpy(raster->description, ind == SQL_NULL_DATA ? u"" : description, 63);
        raster->description[63] = 0;
    } else if (rc == DB_CLI_END_OF_ROWS) {
        rc = DB_RAS_RASTER_NOT_FOUND;
    } else {
        db_cli_set_xerr(conn, &def);
        if (stream != nullptr)
            db_cli_set_stream_err(&def, static_cast<_DB_StreamRecord*>(stream));
        rc = ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return rc;
}

// Gives 0 for a table without rasters. On failure the output is not written.
int DB_raster_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    db_make_raster_table_name(conn, DB_RAS_TABLE, rastercolumn_id, table);
    ZES_wsprintf(sql, "SELECT MAX(raster_id) FROM %U", table);
    uint32_t value = 0;
    SQLLEN ind = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    // MAX without grouping returns one row even for an empty table, with a NULL in it, so end of
    // rows counts as an error here, unlike in the other reads.
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    *max = ind == SQL_NULL_DATA ? 0 : static_cast<LONG>(value);
    return 0;
}

// Tells whether more than one row of the business and adds tables refers to the raster. The caller
// owns the statement: the first call passes prepare 1, later calls pass 0 to reuse the prepared
// text with another raster id. A failed execute or fetch frees the statement, so it must be
// prepared again after that.
int db_is_raster_multiply_used(_DB_StreamRecord* stream, const WCHAR* business, const WCHAR* adds,
                               const WCHAR* rowid_column, const WCHAR* raster_column,
                               int32_t raster_id, int prepare, DB_CLI_DEF* statement, int* used) {
    _DB_ConnectionRecord* conn = stream->conn;
    *used = 0;
    if (prepare) {
        db_cli_init(conn, statement);
        SQLStringBuilder s{};
        db_SQLstring_reset(&s);
        // Business rows have no state column, so a literal 0 fills that place. UNION ALL keeps
        // each reference as its own row: a raster held by one business row and one adds row gives
        // two rows and counts as multiply used.
        const WCHAR* const pieces[][3] = {{u" SELECT ", rowid_column, nullptr},
                                          {u" , 0 ", u"ZEL_STATE_ID", nullptr},
                                          {u" FROM ", business, nullptr},
                                          {u" WHERE ", raster_column, nullptr},
                                          {u" = ? UNION ALL SELECT ", rowid_column, nullptr},
                                          {u" , ", u"ZEL_STATE_ID", nullptr},
                                          {u" FROM ", adds, nullptr},
                                          {u" WHERE ", raster_column, nullptr},
                                          {u" = ? ", nullptr, nullptr}};
        int rc = 0;
        for (const auto& p : pieces)
            if (rc == 0)
                rc = db_SQLstring_addlineW(&s, p[0], p[1], p[2]);
        if (rc == 0)
            rc = db_cli_prepare_stmt(statement, s.text);
        db_SQLstring_free(&s);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0, "db_is_raster_multiply_used() parse error (%d).\n",
                             rc);
            db_cli_set_stream_err(statement, stream);
            return rc;
        }
    } else {
        // The earlier run's cursor has to be closed before the statement can run again, and its
        // parameters still point at local variables of the previous call.
        db_cli_close(statement);
        db_cli_reset_bind_params(statement);
    }
    // These are bound by address and are gone when the function returns, which is why every call
    // binds and defines again, prepared anew or not. The fetched values are not looked at; only
    // the number of rows matters.
    int32_t row_id = 0, param = raster_id;
    int64_t state = 0;
    int rc = db_cli_bind_by_pos(statement, SQL_C_SLONG, SQL_INTEGER, 0, &param, 0, nullptr);
    // The same value is bound a second time for the marker in the adds half of the query.
    if (rc == 0)
        rc = db_cli_bind_by_pos(statement, SQL_C_SLONG, SQL_INTEGER, 0, &param, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(statement, SQL_C_SLONG, &row_id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(statement, SQL_C_SBIGINT, &state, 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(statement, 1);
    int rows = 0;
    // Two rows settle the answer, so the fetch stops there and the close below discards the rest.
    while (rc == 0 && rows < 2 && (rc = db_cli_fetch(statement)) == 0)
        ++rows;
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_stream_err(statement, stream);
        db_cli_free(statement);
        return ZE_DBMS_ERROR;
    }
    db_cli_close(statement);
    *used = rows >= 2 ? 1 : 0;
    return 0;
}

// Deletes the rasters that no row refers to. With rasters 1, 2 and 3, raster 1 in the business
// table and 3 in the adds table, the versioned query selects only 2, while the other would select
// 2 and 3. A multiversioned table therefore has to be passed as versioned, or rasters used only by
// edited rows are lost.
int db_rastercolumn_delete_orphan_rasters(_DB_ConnectionRecord* conn,
                                          const ZE_REGINFO* registration,
                                          const ZE_RASCOLINFO* rascol, int versioned) {
    WCHAR ras[DB_NAME_OUT_UNITS], bus[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS];
    db_make_raster_table_name_of(rascol->owner, DB_RAS_TABLE, rascol->id, ras);
    ZES_wsprintf(bus, "%U.%U", registration->owner, registration->table);
    db_make_adds_table_name(conn, registration->id, registration->database, registration->owner,
                            adds);
    const WCHAR* col = rascol->column;
    // NOT EXISTS is not disturbed by rows whose raster column is NULL; with NOT IN a single such
    // row would keep any raster from being selected.
    WCHAR sql[8 * DB_NAME_OUT_UNITS];
    if (versioned)
        ZES_wsprintf(sql,
                     "SELECT raster_id FROM %U WHERE   NOT EXISTS (SELECT %U FROM %U WHERE %U.%U "
                     "= %U.raster_id) AND   NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = "
                     "%U.raster_id)",
                     ras, col, bus, bus, col, ras, col, adds, adds, col, ras);
    else
        ZES_wsprintf(sql,
                     "SELECT raster_id FROM %U WHERE   NOT EXISTS (SELECT %U FROM %U WHERE %U.%U "
                     "= %U.raster_id)",
                     ras, col, bus, bus, col, ras);
    return deleteSelected(conn, rascol, sql, nullptr);
}

int DB_registration_delete_orphan_rasters(_DB_StreamRecord* stream,
                                          const ZE_REGINFO* registration) {
    if (stream == nullptr || stream->conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    // No raster column or no registration id means there is nothing to clean up, which counts as
    // success.
    if ((registration->flags & DB_REG_HAS_RASTER) == 0 || registration->id == 0)
        return 0;
    _DB_ConnectionRecord* conn = stream->conn;
    ZE_RASCOLINFO rascol;
    std::memset(&rascol, 0, sizeof rascol);
    WCHAR table[DB_NAME_OUT_UNITS];
    ZES_wsprintf(table, "%U.%U", registration->owner, registration->table);
    int rc = DB_rastercolumn_get_info_by_name(conn, nullptr, table, nullptr, registration->owner,
                                              &rascol);
    if (rc == 0)
        rc = db_rastercolumn_delete_orphan_rasters(
            conn, registration, &rascol, (registration->flags & DB_REG_MULTIVERSION) != 0);
    // The functions below report into the connection, so the error is copied to the stream the
    // caller passed.
    if (rc != 0)
        db_copy_dberrno_to_stream(conn, stream);
    return rc;
}

// Like the full orphan search, but limited to raster ids listed in the log, whose zel_row_id
// column has to hold raster ids here, not row ids of the table. Both the business and the adds
// table are always checked, so a logged raster that is still referenced in either one survives.
int db_rastercolumn_delete_orphan_rasters_by_log(_DB_ConnectionRecord* conn,
                                                 const ZE_REGINFO* registration,
                                                 const ZE_RASCOLINFO* rascol,
                                                 const _ZE_LogFile* log) {
    WCHAR ras[DB_NAME_OUT_UNITS], bus[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS],
        data[DB_NAME_OUT_UNITS];
    db_make_raster_table_name_of(rascol->owner, DB_RAS_TABLE, rascol->id, ras);
    ZES_wsprintf(bus, "%U.%U", registration->owner, registration->table);
    db_make_adds_table_name(conn, registration->id, registration->database, registration->owner,
                            adds);
    db_make_logfile_data_table_name(conn, log, log->logfile_data_db, log->logfile_data_owner, data);
    // Decides both whether the text has a parameter marker and whether a value is bound for it;
    // the two have to agree.
    const bool with_id = hasDataId(log);
    WCHAR head[4 * DB_NAME_OUT_UNITS], sql[10 * DB_NAME_OUT_UNITS];
    // The IN subselect is left open here and closed by the parenthesis that starts the next text.
    ZES_wsprintf(head, "SELECT raster_id FROM %U WHERE raster_id IN (SELECT zel_row_id FROM %U %s",
                 ras, data, with_id ? " WHERE logfile_data_id = ?" : "");
    const WCHAR* col = rascol->column;
    ZES_wsprintf(sql,
                 "%U ) AND NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.raster_id) AND NOT "
                 "EXISTS   (SELECT %U FROM %U WHERE %U.%U = %U.raster_id)",
                 head, col, bus, bus, col, ras, col, adds, adds, col, ras);
    const int32_t id = log->logfile_data_id;
    return deleteSelected(conn, rascol, sql, with_id ? &id : nullptr);
}

// Logs the rasters of the rows that the source log lists, as they stand in the given state.
// Without a source it returns -1 before the new log record is touched.
int db_raster_create_deleted_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                     const WCHAR* table, const _ZE_LogFile* source,
                                     int64_t state_id, _ZE_LogFile* log) {
    if (source == nullptr)
        return DB_RAS_NO_SOURCE;
    // The initializers are positional and follow the field order of LogSource, so a change there
    // must be carried to all four of these functions.
    LogSource s{kFromLog, source, state_id, nullptr, nullptr, nullptr, nullptr};
    return createDeletedLog(conn, registration, table, s, log);
}

int db_raster_create_deleted_logfile_by_state(_DB_ConnectionRecord* conn,
                                              const ZE_REGINFO* registration, const WCHAR* table,
                                              const WCHAR* state_list, _ZE_LogFile* log) {
    if (state_list == nullptr)
        return DB_RAS_NO_SOURCE;
    LogSource s{kByState, nullptr, 0, state_list, nullptr, nullptr, nullptr};
    return createDeletedLog(conn, registration, table, s, log);
}

// The condition is used as given, so a caller that wants rows without a raster left out has to say
// so in it.
int db_raster_create_deleted_logfile_by_sql(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, const WCHAR* table,
                                            const WCHAR* where_clause, _ZE_LogFile* log) {
    if (where_clause == nullptr)
        return DB_RAS_NO_SOURCE;
    LogSource s{kBySql, nullptr, 0, nullptr, where_clause, nullptr, nullptr};
    return createDeletedLog(conn, registration, table, s, log);
}

// Here the adds table takes the place of the table argument: the log is named for it, and the
// second half of the query reads it. The business table comes from the registration.
int db_raster_create_deleted_logfile_by_query(_DB_ConnectionRecord* conn,
                                              const ZE_REGINFO* registration, const WCHAR* adds,
                                              const WCHAR* deletes, const WCHAR* deleted_at,
                                              const WCHAR* add_states, _ZE_LogFile* log) {
    if (deletes == nullptr || deleted_at == nullptr || add_states == nullptr)
        return DB_RAS_NO_SOURCE;
    LogSource s{kByQuery, nullptr, 0, deleted_at, nullptr, deletes, add_states};
    return createDeletedLog(conn, registration, adds, s, log);
}
