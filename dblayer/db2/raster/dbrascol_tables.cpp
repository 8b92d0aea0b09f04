// A raster column's tables, views, triggers and privileges on DB2
// (dbrascol_tables.h).
#include "dbrascol_tables.h"

#include <cstdlib>
#include <cstring>

#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbgse_sp.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbraster.h"
#include "dbraster_int.h"
#include "dbtable_io.h"
#include "dbtable_io_views.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kTabSqlUnits = 8192;
constexpr int kNotFound = -37;
constexpr int kNoPrivilege = -25;
constexpr int kColumnExists = -19;
constexpr int kViewMissing = -239;
constexpr int kMultiversioned = 0x8;
constexpr int kEngineInteger = 2;
enum { kPrivSelect = 2, kPrivUpdate = 4, kPrivInsert = 8, kPrivDelete = 16 };
constexpr const char* kTriggerPrefix = "RL";

// The order in which grants and revokes reach the raster tables.
const DB_RasterTableKind kGrantOrder[] = {DB_RAS_TABLE, DB_AUX_TABLE, DB_BND_TABLE, DB_BLK_TABLE};
const DB_RasterTableKind kDropOrder[] = {DB_RAS_TABLE, DB_BND_TABLE, DB_AUX_TABLE, DB_BLK_TABLE};
const DB_RasterTableKind kViewOrder[] = {DB_RAS_TABLE, DB_BND_TABLE, DB_BLK_TABLE, DB_AUX_TABLE};

void userTable(const ZE_RASCOLINFO* r, WCHAR* out) {
    if (r->database[0] != 0)
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%U.%U.%U", r->database, r->owner, r->table);
    else
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%U.%U", r->owner, r->table);
}

bool multiversioned(const ZE_REGINFO* reg) {
    return reg != nullptr && (reg->flags & kMultiversioned) != 0;
}

void addsTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WCHAR* out) {
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, out);
}

int execCommitted(_DB_ConnectionRecord* conn, const WCHAR* sql) {
    return db_execute_ddlsql(conn, sql, 1, 1);
}

int dropTables(_DB_ConnectionRecord* conn, const WCHAR* owner, int32_t id) {
    int first = 0;
    for (DB_RasterTableKind k : kDropOrder) {
        WCHAR name[DB_NAME_OUT_UNITS];
        db_make_raster_table_name_of(owner, k, id, name);
        const int rc = DB_table_drop(conn, name);
        if (rc != 0 && rc != kNotFound && first == 0)
            first = rc;
    }
    return first;
}

int dropViews(_DB_ConnectionRecord* conn, const WCHAR* owner, int32_t id) {
    int result = 0;
    for (DB_RasterTableKind k : kViewOrder) {
        WCHAR name[DB_NAME_OUT_UNITS];
        db_make_raster_table_name_of(owner, k, id, name);
        const int rc = DB_view_drop(conn, name);
        if (rc != 0 && rc != kViewMissing)
            result = rc;
    }
    return result;
}

} // namespace

int DB_rastercolumn_verify_table(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rascol) {
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    UPPERCASE(conn, user, DB_NAME_UNITS + 1);
    if (rascol->owner[0] != 0) {
        WCHAR owner[DB_OWNER_UNITS + 1] = {0};
        ZES_wstrncpy(owner, rascol->owner, DB_OWNER_UNITS);
        if (owner[0] != u'"')
            UPPERCASE(conn, owner, DB_OWNER_UNITS + 1);
        if (ZES_wstrcmp(owner, user) != 0)
            return DB_RAS_NOT_OWNER;
    } else {
        ZES_wstrncpy(rascol->owner, user, 31);
    }
    WCHAR column[DB_COLUMN_UNITS + 1] = {0}, table[DB_TABLE_UNITS + 1] = {0};
    ZES_wstrncpy(column, rascol->column, DB_COLUMN_UNITS);
    ZES_wstrncpy(table, rascol->table, DB_TABLE_UNITS);
    UPPERCASE(conn, column, DB_COLUMN_UNITS + 1);
    UPPERCASE(conn, table, DB_TABLE_UNITS + 1);
    if (ZES_wstrcmp(column, table) == 0)
        return DB_RAS_COLUMN_NAMED_AS_TABLE;
    // The record keeps the names as the catalogue does (the server reads
    // the column back by them).
    if (rascol->column[0] != u'"')
        ZES_wstrncpy(rascol->column, column, 31);
    if (rascol->table[0] != u'"')
        ZES_wstrncpy(rascol->table, table, 159);
    if (rascol->database[0] != u'"')
        UPPERCASE(conn, rascol->database, 32);
    WCHAR full[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    userTable(rascol, full);
    ZES_wsprintf(sql, "SELECT %U FROM %U", column, full);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        const bool no_column = db_cli_current_error(&def, "42S22") != 0;
        if (!no_column)
            db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return no_column ? 0 : rc;
    }
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;
    rc = db_describe_select(conn, nullptr, def.hstmt, &count, &defs, &sizes, &types);
    const LONG type = rc == 0 && count > 0 ? defs[0].zel_type : 0;
    std::free(defs);
    std::free(sizes);
    std::free(types);
    db_cli_free(&def);
    if (rc != 0)
        return rc;
    if (type != kEngineInteger)
        return DB_RAS_INVALID_COLUMN_TYPE;
    int32_t nullable = 0;
    rc = db_odbc_column_nullable(conn, rascol->database[0] != 0 ? rascol->database : nullptr,
                                 rascol->owner, table, column, &nullable);
    if (rc != 0)
        return rc;
    return nullable ? 0 : DB_RAS_COLUMN_NOT_NULLABLE;
}

int DB_rastercolumn_grant_zel_privileges(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                         int grant) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    userTable(rascol, table);
    ZES_wsprintf(sql,
                 grant == 1 ? "GRANT SELECT ON %U TO USER %s" : "REVOKE SELECT ON %U FROM USER %s",
                 table, "ZEL");
    const int rc = db_odbc_execute_ddlsql(conn, sql, 1, 1);
    if (rc == 0 || rc == kNoPrivilege)
        return 0;
    ZES_print_zelerr(conn->error_log, 0,
                     "DB_rastercolumn_grant_zel_privileges Execute Immediate error (%d).\n", rc);
    return rc;
}

int DB_rastercolumn_alter_user_table(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                     const ZE_REGINFO* registration) {
    WCHAR table[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS], sql[kTabSqlUnits];
    userTable(rascol, table);
    const bool mv = multiversioned(registration);
    if (mv) {
        addsTable(conn, registration, adds);
        ZES_wsprintf(sql,
                     "SELECT COUNT(*) FROM %U WHERE %U IS NOT NULL UNION SELECT COUNT(*) FROM %U "
                     "WHERE %U IS NOT NULL",
                     adds, rascol->column, table, rascol->column);
    } else {
        ZES_wsprintf(sql, "SELECT COUNT(*) FROM %U WHERE %U IS NOT NULL", table, rascol->column);
    }
    // The counts: a column that does not exist yet holds nothing.
    int64_t total = 0;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int32_t value = 0;
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, 0, nullptr);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
            total += value;
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            if (db_cli_current_error(&def, "42S22") == 0) {
                db_cli_set_xerr(conn, &def);
                db_cli_free(&def);
                return ZE_DBMS_ERROR;
            }
            total = 0;
        }
        db_cli_free(&def);
    }
    if (total > 0) {
        ZES_print_zelerr(
            conn->error_log, 0,
            "DB_rastercolumn_alter_user_table() Invalid raster column (%U.%U).\nColumn "
            "must be NULL before spatially enabling it.\n",
            rascol->table, rascol->column);
        return DB_RAS_COLUMN_HAS_VALUES;
    }
    ZES_wsprintf(sql, "ALTER TABLE %U ADD %U INTEGER DEFAULT NULL", table, rascol->column);
    int rc = execCommitted(conn, sql);
    if (rc == kColumnExists) {
        int32_t srid = 0;
        if (rascol->coordref != nullptr)
            SgCoordRefGetSrId(rascol->coordref, &srid);
        // 100: no spatial reference system to register the column with (a
        // raster column without spatial reference): nothing to register.
        const int reg = db_sp_gselayers_def_raster_insert(conn, rascol, srid);
        if (reg != 0 && reg != kColumnExists && reg != DB_CLI_NO_ROWS)
            return reg;
    } else if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_rastercolumn_alter_user_table() Error executing SQL (%d).\n", rc);
        return rc == kNotFound ? kNoPrivilege : rc;
    }
    if (mv) {
        ZES_wsprintf(sql, "ALTER TABLE %U ADD %U INTEGER DEFAULT NULL", adds, rascol->column);
        rc = db_execute_ddlsql(conn, sql, 1, 1);
        if (rc != 0 && rc != kColumnExists) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_rastercolumn_alter_user_table() Error executing SQL (%d).\n", rc);
            return rc == kNotFound ? kNoPrivilege : rc;
        }
        return 0;
    }
    rc = DB_rastercolumn_create_user_trigger(conn, rascol);
    if (rc != 0)
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_rastercolumn_alter_user_table() Error creating trigger (%d).\n", rc);
    return rc;
}

int DB_rastercolumn_create_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    ZE_RASCOLINFO rec;
    std::memset(&rec, 0, sizeof rec);
    int rc = DB_rastercolumn_get_info_by_id(conn, nullptr, rascol->id, &rec);
    if (rc != 0)
        return rc;
    auto* cfg =
        static_cast<DB_RasterStorageConfig*>(std::calloc(1, sizeof(DB_RasterStorageConfig)));
    if (cfg == nullptr)
        return ZE_OUT_OF_SVMEM;
    rc = db_read_raster_config(conn, cfg,
                               rec.config_keyword[0] != 0 ? rec.config_keyword : u"DEFAULTS");
    if (rc != 0) {
        std::free(cfg);
        return rc;
    }
    WCHAR names[4][DB_NAME_OUT_UNITS];
    for (int k = 0; k < 4; ++k)
        db_make_raster_table_name_of(rascol->owner, static_cast<DB_RasterTableKind>(k), rascol->id,
                                     names[k]);
    auto* sql = static_cast<WCHAR*>(std::malloc(kTabSqlUnits * sizeof(WCHAR)));
    if (sql == nullptr) {
        std::free(cfg);
        return ZE_OUT_OF_SVMEM;
    }
    // Constraint names take the table names without their schema.
    WCHAR bare[4][DB_NAME_OUT_UNITS];
    for (int k = 0; k < 4; ++k)
        db_make_raster_table_name_of(nullptr, static_cast<DB_RasterTableKind>(k), rascol->id,
                                     bare[k]);
    int made = 0;
    for (int k = 0; k < 4 && rc == 0; ++k) {
        switch (k) {
        case DB_RAS_TABLE:
            ZES_wsprintf(sql, kTabSqlUnits,
                         "CREATE TABLE %U  (raster_id     INTEGER      NOT NULL,   raster_flags  "
                         "INTEGER              ,   description   VARCHAR(65)          ,   "
                         "CONSTRAINT %U_uk UNIQUE (raster_id)) %U",
                         names[k], bare[k], cfg->ras_storage);
            break;
        case DB_BND_TABLE:
            ZES_wsprintf(
                sql, kTabSqlUnits,
                "CREATE TABLE %U  (rasterband_id  INTEGER          NOT NULL,   sequence_nbr   "
                "INTEGER          NOT NULL,   raster_id      INTEGER          NOT NULL,   name    "
                "       VARCHAR(65)              ,   band_flags     INTEGER          NOT NULL,   "
                "band_width     INTEGER          NOT NULL,   band_height    INTEGER          NOT "
                "NULL,   band_types     INTEGER          NOT NULL,   block_width    INTEGER      "
                "    NOT NULL,   block_height   INTEGER          NOT NULL,   block_origin_x DOUBLE "
                "PRECISION NOT NULL,   block_origin_y DOUBLE PRECISION NOT NULL,   eminx          "
                "DOUBLE PRECISION NOT NULL,   eminy          DOUBLE PRECISION NOT NULL,   emaxx    "
                "      DOUBLE PRECISION NOT NULL,   emaxy          DOUBLE PRECISION NOT NULL,   "
                "cdate          INTEGER          NOT NULL,   mdate          INTEGER          NOT "
                "NULL,   CONSTRAINT %U_uk1 UNIQUE (rasterband_id),   CONSTRAINT %U_uk2 UNIQUE "
                "(raster_id, sequence_nbr)) %U",
                names[k], bare[k], bare[k], cfg->bnd_storage);
            break;
        case DB_AUX_TABLE:
            ZES_wsprintf(sql, kTabSqlUnits,
                         "CREATE TABLE %U  (rasterband_id   INTEGER   NOT NULL,   type            "
                         "INTEGER   NOT NULL,   object          BLOB (1M) NOT NULL,   CONSTRAINT "
                         "%U_uk UNIQUE (rasterband_id, type)) %U",
                         names[k], bare[k], cfg->aux_storage);
            break;
        default:
            ZES_wsprintf(sql, kTabSqlUnits,
                         "CREATE TABLE %U  (rasterband_id   INTEGER   NOT NULL,   rrd_factor      "
                         "INTEGER   NOT NULL,   row_nbr         INTEGER   NOT NULL,   col_nbr      "
                         "   INTEGER   NOT NULL,   block_data      BLOB (1M) NOT NULL %U) %U",
                         names[k], cfg->blk_blob_option, cfg->blk_storage);
            break;
        }
        rc = execCommitted(conn, sql);
        if (rc == 0)
            ++made;
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "S_create_raster_tables Error(%d).\n", rc);
        for (int k = 0; k < made; ++k)
            DB_table_drop(conn, names[kDropOrder[k]]);
    }
    if (rc == 0 && (rec.mask & DB_RASCOL_STORAGE_CHOSEN) == 0) {
        ZES_wsprintf(sql, kTabSqlUnits,
                     "CREATE UNIQUE INDEX %U_UK ON %U (rasterband_id, rrd_factor, row_nbr, "
                     "col_nbr) %U",
                     bare[DB_BLK_TABLE], names[DB_BLK_TABLE], cfg->blk_index_composite);
        rc = execCommitted(conn, sql);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0, "S_create_block_table_index Error(%d).\n", rc);
            ZES_print_zelerr(conn->error_log, 0, "S_create_raster_tables Error(%d).\n", rc);
            dropTables(conn, rascol->owner, rascol->id);
        }
    }
    if (rc == 0) {
        WCHAR table[DB_NAME_OUT_UNITS];
        userTable(rascol, table);
        const DB_RasterTableKind order[] = {DB_RAS_TABLE, DB_BND_TABLE, DB_BLK_TABLE, DB_AUX_TABLE};
        for (DB_RasterTableKind k : order) {
            rc = db_table_duplicate_grants(conn, table, names[k], 1);
            if (rc != 0)
                break;
        }
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_create_raster_tables Error(%d), unable to duplicate %U's grants.\n",
                             rc, rascol->table);
            dropTables(conn, rascol->owner, rascol->id);
        }
    }
    if (rc != 0)
        db_odbc_set_xerr(conn);
    std::free(sql);
    std::free(cfg);
    return rc;
}

int DB_rastercolumn_drop_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    ZE_RASCOLINFO rec;
    std::memset(&rec, 0, sizeof rec);
    const int rc = DB_rastercolumn_get_info_by_id(conn, nullptr, rascol->id, &rec);
    if (rc != 0 && rc != kNoPrivilege)
        return rc;
    db_rasterband_cursor_release(conn, rascol->id);
    return dropTables(conn, rec.owner, rascol->id);
}

int DB_rastercolumn_set_null(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                             const ZE_REGINFO* registration) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    userTable(rascol, table);
    ZES_wsprintf(sql, "UPDATE %U SET %U = NULL", table, rascol->column);
    int rc = db_execute_ddlsql(conn, sql, 1, 1);
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    if (rc == kNotFound || rc == kNoPrivilege)
        return rc;
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_rastercolumn_set_null() Error executing SQL (%d).\n", rc);
        conn->xerr.zel_error = rc;
        return ZE_DBMS_ERROR;
    }
    if (!multiversioned(registration))
        return 0;
    WCHAR adds[DB_NAME_OUT_UNITS];
    addsTable(conn, registration, adds);
    ZES_wsprintf(sql, "UPDATE %U SET %U = NULL", adds, rascol->column);
    rc = db_execute_ddlsql(conn, sql, 1, 1);
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_rastercolumn_set_null() Error executing SQL (%d).\n", rc);
        return rc;
    }
    return 0;
}

int DB_rastercolumn_truncate_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                    const ZE_REGINFO* registration) {
    int first = 0;
    for (DB_RasterTableKind k : kDropOrder) {
        WCHAR name[DB_NAME_OUT_UNITS];
        db_make_raster_table_name_of(rascol->owner, k, rascol->id, name);
        const int rc = DB_table_truncate(conn, name);
        if (rc != 0 && rc != kNotFound && first == 0)
            first = rc;
    }
    if (first != 0)
        return first;
    const bool mv = multiversioned(registration);
    int rc = 0;
    if (!mv && (rc = DB_rastercolumn_drop_user_trigger(conn, rascol->id)) != 0)
        return rc;
    if ((rc = DB_rastercolumn_set_null(conn, rascol, registration)) != 0)
        return rc;
    if (!mv && (rascol->mask & DB_RASCOL_STORAGE_CHOSEN) == 0 &&
        (rc = DB_rastercolumn_create_user_trigger(conn, rascol)) != 0)
        return rc;
    return db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

int DB_rastercolumn_create_user_trigger(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    DB_rastercolumn_drop_user_trigger(conn, rascol->id);
    WCHAR ras[DB_NAME_OUT_UNITS];
    db_make_raster_table_name_of(rascol->owner, DB_RAS_TABLE, rascol->id, ras);
    const WCHAR* c = rascol->column;
    const WCHAR* t = rascol->table;
    const int n = rascol->id;
    auto* sql = static_cast<WCHAR*>(std::malloc(kTabSqlUnits * sizeof(WCHAR)));
    if (sql == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = 0;
    for (int which = 0; which < 4 && rc == 0; ++which) {
        switch (which) {
        case 0:
            ZES_wsprintf(sql, kTabSqlUnits,
                         "CREATE TRIGGER %s_upd_%da AFTER UPDATE OF %U ON %U REFERENCING OLD AS "
                         "pre NEW AS post FOR EACH ROW MODE DB2SQL WHEN ( post.%U IS NOT NULL AND "
                         "pre.%U is NULL AND       (SELECT RASTER_ID FROM %U WHERE RASTER_ID = "
                         "post.%U) IS NULL OR       post.%U IS NOT NULL AND pre.%U IS NOT NULL AND "
                         "      post.%U != pre.%U )   SIGNAL SQLSTATE 'ZE746' ('Invalid raster "
                         "ID')",
                         kTriggerPrefix, n, c, t, c, c, ras, c, c, c, c, c);
            break;
        case 1:
            ZES_wsprintf(sql, kTabSqlUnits,
                         "CREATE TRIGGER %s_upd_%db AFTER UPDATE OF %U ON %U REFERENCING OLD AS "
                         "pre NEW AS post FOR EACH ROW MODE DB2SQL WHEN ( post.%U IS NULL AND "
                         "pre.%U IS NOT NULL )   UPDATE %U SET RASTER_FLAGS = RASTER_ID   WHERE "
                         "RASTER_ID = pre.%U",
                         kTriggerPrefix, n, c, t, c, c, ras, c);
            break;
        case 2:
            ZES_wsprintf(sql, kTabSqlUnits,
                         "CREATE TRIGGER %s_ins_%d AFTER INSERT ON %U REFERENCING NEW AS post FOR "
                         "EACH ROW MODE DB2SQL WHEN ( post.%U IS NOT NULL AND        (SELECT "
                         "RASTER_ID FROM %U WHERE RASTER_ID = post.%U) IS NULL )   SIGNAL SQLSTATE "
                         "'ZE746' ('Invalid raster ID')",
                         kTriggerPrefix, n, t, c, ras, c);
            break;
        default:
            ZES_wsprintf(sql, kTabSqlUnits,
                         "CREATE TRIGGER %s_del_%d AFTER DELETE ON %U REFERENCING OLD AS pre FOR "
                         "EACH ROW MODE DB2SQL UPDATE %U SET RASTER_FLAGS = RASTER_ID WHERE "
                         "RASTER_ID = pre.%U",
                         kTriggerPrefix, n, t, ras, c);
            break;
        }
        rc = db_odbc_execute_ddlsql(conn, sql, 1, 1);
    }
    std::free(sql);
    return rc;
}

int DB_rastercolumn_drop_user_trigger(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    const char* const forms[] = {"DROP TRIGGER %s_ins_%d", "DROP TRIGGER %s_del_%d",
                                 "DROP TRIGGER %s_upd_%da", "DROP TRIGGER %s_upd_%db"};
    int first = 0;
    for (const char* form : forms) {
        WCHAR sql[128];
        ZES_wsprintf(sql, form, kTriggerPrefix, static_cast<int>(rastercolumn_id));
        const int rc = db_execute_ddlsql(conn, sql, 0, 1);
        if (rc != 0 && rc != kNotFound && rc != DB_CLI_NO_ROWS && first == 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_rastercolumn_drop_user_trigger Execute Error (%d).\n", rc);
            first = rc;
        }
    }
    return first;
}

int DB_rastercolumn_create_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    ZE_RASCOLINFO base;
    std::memset(&base, 0, sizeof base);
    int rc = DB_rastercolumn_get_info_by_id(conn, nullptr, rascol->base_id, &base);
    const WCHAR* base_owner = rc == 0 || rc == kNoPrivilege ? base.owner : rascol->owner;
    rc = 0;
    int made = 0;
    for (DB_RasterTableKind k : kViewOrder) {
        WCHAR view[DB_NAME_OUT_UNITS], table[DB_NAME_OUT_UNITS], sql[2 * DB_NAME_OUT_UNITS + 64];
        db_make_raster_table_name_of(rascol->owner, k, rascol->id, view);
        db_make_raster_table_name_of(base_owner, k, rascol->base_id, table);
        ZES_wsprintf(sql, "CREATE VIEW %U as select * from %U", view, table);
        rc = execCommitted(conn, sql);
        if (rc != 0)
            break;
        ++made;
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "DB_rastercolumn_create_views Error(%d).\n", rc);
        for (int i = 0; i < made; ++i) {
            WCHAR view[DB_NAME_OUT_UNITS];
            db_make_raster_table_name_of(rascol->owner, kViewOrder[i], rascol->id, view);
            DB_view_drop(conn, view);
        }
        return rc;
    }
    WCHAR table[DB_NAME_OUT_UNITS];
    userTable(rascol, table);
    for (DB_RasterTableKind k : kViewOrder) {
        WCHAR view[DB_NAME_OUT_UNITS];
        db_make_raster_table_name_of(rascol->owner, k, rascol->id, view);
        rc = db_table_duplicate_grants(conn, table, view, 1);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_rastercolumn_create_views Error(%d), unable to duplicate %U's "
                             "grants.\n",
                             rc, rascol->table);
            dropViews(conn, rascol->owner, rascol->id);
            return rc;
        }
    }
    return 0;
}

int DB_rastercolumn_drop_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return dropViews(conn, rascol->owner, rascol->id);
}

int DB_rastercolumn_grant_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                 LONG privileges, LONG with_grant, const WCHAR* grantee) {
    int32_t mask = privileges;
    if (mask & (kPrivUpdate | kPrivInsert | kPrivDelete))
        mask |= kPrivSelect;
    WCHAR table[DB_NAME_OUT_UNITS];
    userTable(rascol, table);
    int rc = db_table_grant_access(conn, table, mask, with_grant, grantee);
    if (rc != 0)
        return rc;
    if (mask & kPrivUpdate)
        mask |= kPrivInsert | kPrivDelete;
    for (DB_RasterTableKind k : kGrantOrder) {
        WCHAR name[DB_NAME_OUT_UNITS];
        db_make_raster_table_name_of(rascol->owner, k, rascol->id, name);
        rc = db_table_grant_access(conn, name, mask, with_grant, grantee);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int db_rastercolumn_revoke_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG privileges, const WCHAR* grantee, LONG held) {
    int32_t revoke = privileges & held;
    if (revoke == 0)
        return 0;
    const int32_t keeps = held & ~revoke;
    if ((revoke & kPrivSelect) && (keeps & (kPrivUpdate | kPrivInsert | kPrivDelete))) {
        revoke &= ~kPrivSelect;
        if (revoke == 0)
            return DB_RAS_REVOKE_KEEPS_WRITE;
    }
    WCHAR table[DB_NAME_OUT_UNITS];
    userTable(rascol, table);
    int rc = db_table_revoke_access(conn, table, revoke, grantee);
    if (rc != 0)
        return rc;
    int32_t tables = revoke;
    if (revoke & kPrivUpdate) {
        if (!(held & kPrivInsert) || (revoke & kPrivInsert))
            tables |= kPrivInsert;
        if (!(held & kPrivDelete) || (revoke & kPrivDelete))
            tables |= kPrivDelete;
    } else if (held & kPrivUpdate) {
        tables &= ~(kPrivInsert | kPrivDelete);
    }
    if (tables == 0)
        return 0;
    for (DB_RasterTableKind k : kGrantOrder) {
        WCHAR name[DB_NAME_OUT_UNITS];
        db_make_raster_table_name_of(rascol->owner, k, rascol->id, name);
        rc = db_table_revoke_access(conn, name, tables, grantee);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int DB_rastercolumn_revoke_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG privileges, const WCHAR* grantee) {
    WCHAR table[DB_NAME_OUT_UNITS];
    userTable(rascol, table);
    int32_t held = 0;
    const int rc = DB_table_get_grantee_permissions(conn, grantee, table, &held);
    if (rc != 0)
        return rc;
    return db_rastercolumn_revoke_access(conn, rascol, privileges, grantee, held);
}
