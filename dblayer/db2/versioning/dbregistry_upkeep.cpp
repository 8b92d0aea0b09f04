// Upkeep of a registered table's side tables: a column added to or dropped
// from the table goes to its adds table too; a truncated table takes its
// adds and deletes rows along and closes its history rows; privileges
// granted or revoked on the table go to its layer, raster and XML tables,
// its adds and deletes tables and its row-id table.
#include <cstring>
#include <string>

#include "dbarchive.h"
#include "dbarchive_stamp.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblayer_io_index.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbrascol_tables.h"
#include "dbregistry_io_mv.h"
#include "dbtable_io.h"
#include "dbxml_io.h"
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

// ---- Privileges ------------------------------------------------------------------------

namespace {

enum : int32_t {
    kRegLayer = 0x4,
    kRegRaster = 0x40,
    kRegXml = 0x2000,
    kPrivWrite = 0x1c,          // UPDATE, INSERT, DELETE
    kPrivWriteAndSelect = 0x1e, // the write privileges with SELECT
    kPrivUpdateInsert = 0xc
};

// The side tables' privileges of a grant: write privileges bring every
// write privilege and SELECT.
int32_t sideGrant(int32_t privileges) {
    return (privileges & kPrivWrite) != 0 ? (privileges | kPrivWriteAndSelect) : privileges;
}

// The side tables' privileges of a revoke, from what the grantee keeps of
// the business table and holds on the side table.
int32_t sideRevoke(int32_t privileges, int32_t held_table, int32_t held_side) {
    if (((held_table & ~privileges) & kPrivWrite) != 0)
        return privileges & ~kPrivWriteAndSelect;
    return privileges | (held_side & kPrivWrite);
}

// The registration's layer (none without flag 4).
int layerOf(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* full,
            _ZE_LayerRecord** layer) {
    *layer = nullptr;
    if ((reg->flags & kRegLayer) == 0)
        return 0;
    return DB_layer_get_info_by_table_name(conn, nullptr, full, nullptr, reg->owner, layer);
}

} // namespace

int DB_registered_table_grant_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int privileges, int with_grant_option, const WCHAR* user) {
    if (conn == nullptr || reg == nullptr || user == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR full[DB_NAME_OUT_UNITS];
    baseName(reg, full);
    _ZE_LayerRecord* layer = nullptr;
    int rc = layerOf(conn, reg, full, &layer);
    if (rc == 0 && layer != nullptr)
        rc = DB_layer_grant_access(conn, layer, privileges, with_grant_option, user);
    if (rc == 0 && (reg->flags & kRegRaster) != 0) {
        ZE_RASCOLINFO rascol{};
        rc = db_registration_rastercolumn(conn, reg, &rascol);
        if (rc == 0)
            rc = DB_rastercolumn_grant_access(conn, &rascol, privileges, with_grant_option, user);
    }
    if (rc == 0 && (reg->flags & kRegXml) != 0)
        rc = db_xml_grant_access(conn, reg, privileges, with_grant_option, user);
    if (rc == 0 && (reg->flags & (kRegLayer | kRegRaster | kRegXml)) == 0) {
        rc = DB_table_grant_access(conn, full, privileges, with_grant_option, user);
        if (rc == ZE_TABLE_NOEXIST)
            return 0;
    }
    if (rc != 0)
        return rc;
    const int32_t side = sideGrant(privileges);
    if ((reg->flags & DB_MV_REG_MULTIVERSION) != 0) {
        WCHAR table[DB_NAME_OUT_UNITS];
        addsName(conn, reg, table);
        if ((rc = db_table_grant_access(conn, table, side, with_grant_option, user)) != 0)
            return rc;
        db_make_deletes_table_name(conn, static_cast<int>(reg->id), reg->database, reg->owner,
                                   table);
        if ((rc = db_table_grant_access(conn, table, side, with_grant_option, user)) != 0)
            return rc;
    }
    if ((privileges & kPrivUpdateInsert) != 0) {
        WCHAR ids[DB_NAME_OUT_UNITS];
        db_make_id_table_name(static_cast<int>(reg->id), reg->database, reg->owner, ids);
        rc = db_table_grant_access(conn, ids, side, with_grant_option, user);
        if (rc != 0 && rc != ZE_TABLE_NOEXIST)
            return rc;
    }
    return 0;
}

int DB_registered_table_revoke_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      int privileges, const WCHAR* user) {
    if (conn == nullptr || reg == nullptr || user == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR full[DB_NAME_OUT_UNITS];
    baseName(reg, full);
    int32_t held = 0;
    int rc = DB_table_get_grantee_permissions(conn, user, full, &held);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* layer = nullptr;
    rc = layerOf(conn, reg, full, &layer);
    if (rc == 0 && layer != nullptr)
        rc = db_layer_revoke_access(conn, layer, privileges, user, held);
    if (rc == 0 && (reg->flags & kRegRaster) != 0) {
        ZE_RASCOLINFO rascol{};
        rc = db_registration_rastercolumn(conn, reg, &rascol);
        if (rc == 0)
            rc = db_rastercolumn_revoke_access(conn, &rascol, privileges, user, held);
    }
    if (rc == 0 && (reg->flags & kRegXml) != 0)
        rc = db_xml_revoke_access(conn, reg, privileges, user, held);
    if (rc == 0 && (reg->flags & (kRegLayer | kRegRaster | kRegXml)) == 0)
        rc = db_table_revoke_access(conn, full, privileges, user);
    if (rc != 0 || privileges == 0)
        return rc;
    if ((reg->flags & DB_MV_REG_MULTIVERSION) != 0) {
        WCHAR adds[DB_NAME_OUT_UNITS], deletes[DB_NAME_OUT_UNITS];
        addsName(conn, reg, adds);
        db_make_deletes_table_name(conn, static_cast<int>(reg->id), reg->database, reg->owner,
                                   deletes);
        int32_t held_adds = 0;
        if ((rc = DB_table_get_grantee_permissions(conn, user, adds, &held_adds)) != 0)
            return rc;
        const int32_t side = sideRevoke(privileges, held, held_adds);
        if ((rc = db_table_revoke_access(conn, adds, side, user)) != 0 ||
            (rc = db_table_revoke_access(conn, deletes, side, user)) != 0)
            return rc;
    }
    WCHAR ids[DB_NAME_OUT_UNITS];
    db_make_id_table_name(static_cast<int>(reg->id), reg->database, reg->owner, ids);
    int32_t held_ids = 0;
    rc = DB_table_get_grantee_permissions(conn, user, ids, &held_ids);
    if (rc == 0)
        rc = db_table_revoke_access(conn, ids, sideRevoke(privileges, held, held_ids), user);
    return rc == ZE_TABLE_NOEXIST ? 0 : rc;
}
