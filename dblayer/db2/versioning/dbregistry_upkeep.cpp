// Upkeep of a registered table's side tables: a column added to or dropped
// from the table goes to its adds table too; a truncated table takes its
// adds and deletes rows along and closes its history rows.
#include <cstring>
#include <string>

#include "dbarchive.h"
#include "dbarchive_stamp.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dbregistry_io_mv.h"
#include "dbtable_io.h"
#include "zel_errors.h"
#include "zeldb_access.h"
#include "zeldb_catalog.h"
#include "zeldb_versioning.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

void baseName(const ZE_REGINFO* reg, WCHAR* out) {
    DB_table_make_name(reg->database[0] != 0 ? reg->database : nullptr, reg->owner, reg->table,
                       out);
}

void addsName(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WCHAR* out) {
    db_make_adds_table_name(conn, static_cast<int>(reg->id), reg->database, reg->owner, out);
}

// The open history rows of the archiving table closed at the database's
// time: 0 or the failure.
int closeHistory(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    typedef int (*ArchiveFind)(void* ctx, const WCHAR* archiving, const WCHAR* history,
                               _ZE_ArchiveInfo* archive);
    LONG now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    if (conn->server_link.CB_archive_find == nullptr)
        return ZE_FAILURE;
    WCHAR table[DB_NAME_OUT_UNITS];
    baseName(reg, table);
    _ZE_ArchiveInfo archive;
    std::memset(&archive, 0, sizeof archive);
    auto find = reinterpret_cast<ArchiveFind>(conn->server_link.CB_archive_find);
    if ((rc = find(conn->server_link.server_ctx, table, nullptr, &archive)) != 0)
        return rc;
    archive.history_table[sizeof archive.history_table / sizeof(WCHAR) - 1] = 0;
    archive.to_date_name[sizeof archive.to_date_name / sizeof(WCHAR) - 1] = 0;
    if ((rc = db_table_check_name(conn, archive.history_table)) != 0 ||
        (rc = db_table_check_name(conn, archive.to_date_name)) != 0)
        return rc;
    std::u16string sql = u"UPDATE ";
    sql += archive.history_table;
    sql += u" SET ";
    sql += archive.to_date_name;
    sql += u" = ? WHERE ";
    sql += archive.to_date_name;
    sql += u" = ?";
    SQL_TIMESTAMP_STRUCT when = db2arch::localStamp(now), open = db2arch::openEnd();
    SQLLEN ind[2] = {0, 0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &when,
                                sizeof when, &ind[0]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &open,
                                sizeof open, &ind[1]);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&def, 1);
        if (rc == DB_CLI_NO_ROWS || rc == DB_CLI_END_OF_ROWS)
            rc = 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        rc = DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    return rc;
}

} // namespace

int DB_registered_table_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR base[DB_NAME_OUT_UNITS];
    baseName(reg, base);
    int rc = db_table_check_name(conn, base);
    if (rc != 0)
        return rc;
    if ((reg->flags & DB_MV_REG_MULTIVERSION) != 0) {
        WCHAR table[DB_NAME_OUT_UNITS];
        addsName(conn, reg, table);
        const int adds = DB_table_truncate(conn, table);
        const ZE_ERRORW adds_error = conn->xerr;
        db_make_deletes_table_name(conn, static_cast<int>(reg->id), reg->database, reg->owner,
                                   table);
        const int deletes = DB_table_truncate(conn, table);
        if (adds != 0)
            conn->xerr = adds_error;
        rc = adds != 0 ? adds : deletes;
    }
    if (rc == 0 && (reg->flags & DB_MV_REG_ARCHIVING) != 0)
        rc = closeHistory(conn, reg);
    return rc;
}

int DB_registered_table_add_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                   const ZE_COLUMN_DEFW* def) {
    if (conn == nullptr || reg == nullptr || def == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    baseName(reg, table);
    int rc = DB_table_add_column(conn, table, def, reg);
    if (rc != 0 || (reg->flags & DB_MV_REG_MULTIVERSION) == 0)
        return rc;
    WCHAR adds[DB_NAME_OUT_UNITS];
    addsName(conn, reg, adds);
    rc = DB_table_add_column(conn, adds, def, reg);
    if (rc == 0)
        return 0;
    // The table goes back to its former columns; the adds table's failure
    // is the one reported.
    ZES_print_zelerr(conn->error_log, 0,
                     "DB_registered_table_add_column: adding the column to the adds table "
                     "failed (%d)\n",
                     rc);
    const ZE_ERRORW saved = conn->xerr;
    if (DB_table_drop_column(conn, table, def->column_name) != 0)
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_add_column: dropping the column again failed\n");
    conn->xerr = saved;
    return rc;
}

int DB_registered_table_drop_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const WCHAR* column) {
    if (conn == nullptr || reg == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    baseName(reg, table);
    int rc = DB_table_drop_column(conn, table, column);
    if (rc != 0 || (reg->flags & DB_MV_REG_MULTIVERSION) == 0)
        return rc;
    WCHAR adds[DB_NAME_OUT_UNITS];
    addsName(conn, reg, adds);
    return DB_table_drop_column(conn, adds, column);
}
