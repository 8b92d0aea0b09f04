// The spatial column of a new layer's user table on DB2 (dblayer_io_alter.h).
#include "dblayer_io_alter.h"

#include <cstring>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dblayer_io_index.h"
#include "dbname.h"
#include "dbregistry_io_mv.h"
#include "dbregistry_sp.h"
#include "dbspix_io.h"
#include "dbtable_io.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Gives the user table of a new layer the columns it needs, then the grid sizes and spatial index
// unless the layer is in load-only mode. DB_layer_alter_user_table drives the work: it asks
// whether the spatial column exists, lets db_alter_table change the table, and registers a column
// that was added on the way. db_alter_table uses a count of the shapes as its existence test and
// then replaces the table, adds the column, or just looks for a row-id column. The steps share the
// caller's ZE_REGINFO, whose flags and id must be filled in beforehand and whose row-id column and
// names are completed as they go.
constexpr LONG kAltRegRowid = 1;
constexpr LONG kAltRegEngineRowid = 2;
constexpr LONG kAltRegMultiversioned = 8;
constexpr int kAltNotRegistered = -220;
constexpr int kAltColumnExists = -291;
constexpr int kAltObjectExists = -19;
constexpr int kAltIndexExists = -63;
constexpr int kAltValuesWouldBeLost = -114;
constexpr int32_t kAltZelInteger = 2;

// The extender's type and the engine column type of a geometry type code.
struct AltSpatialType {
    const char* name;
    int32_t zel_type;
};
// Indexed directly by the DB_GEO_ codes of dblayer_io.h, so the order must follow them: entry 5 is
// ST_Polygon. The engine types do not run in step with the codes (9 gives 29, 10 gives 26), so
// they cannot be computed from them.
const AltSpatialType kAltSpatialTypes[] = {
    {"ST_Geometry", 31},        {"ST_Point", 20},        {"ST_Curve", 21},
    {"ST_LineString", 22},      {"ST_Surface", 23},      {"ST_Polygon", 24},
    {"ST_GeomCollection", 25},  {"ST_MultiPoint", 28},   {"ST_MultiCurve", 27},
    {"ST_MultiLineString", 29}, {"ST_MultiSurface", 26}, {"ST_MultiPolygon", 30}};

// The table's non-NULL shapes: 0 with *count, -38 for a missing column, or
// the failure (committed first).
int altCountShapes(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                   int32_t* count) {
    WCHAR sql[DB_NAME_OUT_UNITS * 2 + 64];
    ZES_wsprintf(sql, "SELECT COUNT(*) FROM %U WHERE %U IS NOT NULL", table, column);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc != 0) {
        // A missing column already fails the prepare with SQLSTATE 42S22, which makes this query
        // the existence test too. The state has to be read before the statement is freed, and the
        // extended error is cleared because the answer is an expected one.
        const bool missing = db_cli_current_error(&def, "42S22");
        db_cli_free(&def);
        if (missing) {
            DB_instance_clear_xerr(conn);
            return ZE_ATTR_NOEXIST;
        }
        db_commit_ddlsql(conn);
        return ZE_DBMS_ERROR;
    }
    SQLLEN ind = 0;
    rc = db_cli_define_by_pos(&def, SQL_C_SLONG, count, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    db_cli_free(&def);
    // End of rows passes as success and leaves *count as the caller set it, so callers start it at
    // 0.
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        db_commit_ddlsql(conn);
        return rc == ZE_ATTR_NOEXIST ? rc : static_cast<int>(ZE_DBMS_ERROR);
    }
    return 0;
}

// Counts all rows, those without a shape included. Unlike altCountShapes it neither commits nor
// translates the failure code.
int altRowsOf(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t* count) {
    WCHAR sql[DB_NAME_OUT_UNITS + 32];
    ZES_wsprintf(sql, "SELECT COUNT(*) FROM %U", table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, count, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    db_cli_free(&def);
    return rc;
}

} // namespace

// Does nothing when either the stored registration or reg already has a row-id column. Otherwise
// the column goes into the table, then into the adds table, and only then is reg changed. *added
// stays 0 on the early returns and becomes 1 once the column is in place, also for a table without
// a registration id.
int db_sqltype_add_objectid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                   const WCHAR* table, const WCHAR* adds, ZE_REGINFO* reg,
                                   int* added) {
    if (added != nullptr)
        *added = 0;
    ZE_REGINFO known{};
    int rc = db_registration_get_by_name(conn, table, &known);
    // A table without a registration is no failure here; known is then left out of the decision
    // below, which reads it for rc 0 alone.
    if (rc != 0 && rc != kAltNotRegistered)
        return rc;
    DB_instance_clear_xerr(conn);
    if ((rc == 0 && (known.flags & (kAltRegRowid | kAltRegEngineRowid)) != 0) ||
        (reg->flags & kAltRegRowid) != 0)
        return 0;
    ZE_COLUMN_DEFW def{};
    ZES_wstrcpy(def.column_name, u"OBJECTID");
    def.zel_type = kAltZelInteger;
    // NOT NULL, which is also what db_sqltype_find_rowid_column requires of a row-id column.
    def.nulls_allowed = 0;
    rc = DB_table_add_column(conn, table, &def, reg);
    if (rc != 0 && rc != kAltColumnExists)
        return rc;
    // The user table's own result decides further down whether the column was made here (0) or
    // found (-291).
    const int addition = rc;
    // A multiversioned table's adds table takes the column too, and its
    // multiversion view is made again to show it.
    if ((reg->flags & kAltRegMultiversioned) != 0 && adds != nullptr) {
        const int a = DB_table_add_column(conn, adds, &def, reg);
        if (a != 0 && a != kAltColumnExists)
            return a;
        if (reg->view_name[0] != 0) {
            // The view's removal is not checked; the creation that follows decides the outcome.
            DB_registered_table_delete_imv_view(conn, reg);
            const int v = DB_registered_table_create_imv_view(conn, reg);
            if (v != 0)
                return v;
        }
    }
    rc = addition;
    // A column made here sets both flags (1 | 2 = 3), marking it as the engine's. A column that
    // already existed sets just flag 1, and that only when reg names no row-id column yet; a name
    // already present stays.
    if (rc == 0) {
        reg->flags |= kAltRegEngineRowid | kAltRegRowid;
        ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    } else if (reg->rowid_column[0] == 0) {
        DB_instance_clear_xerr(conn);
        reg->flags |= kAltRegRowid;
        ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    }
    if (added != nullptr)
        *added = 1;
    // A table that is not registered yet gets its registration later.
    if (reg->id <= 0)
        return 0;
    (void)layer;
    return DB_sp_registry_def_update(conn, reg);
}

// Returns 0 also when no column qualifies, so a caller must look at the flags of reg to learn
// whether a row-id column was found.
int db_sqltype_find_rowid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const WCHAR*, ZE_REGINFO* reg) {
    // Flags of 0 are read as a registration not loaded yet: the whole record is replaced by the
    // stored one when the table has one.
    if (reg->flags == 0) {
        WCHAR table[DB_NAME_OUT_UNITS];
        ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
        ZE_REGINFO known{};
        const int rc = db_registration_get_by_name(conn, table, &known);
        if (rc != 0 && rc != kAltNotRegistered)
            return rc;
        DB_instance_clear_xerr(conn);
        if (rc == 0)
            *reg = known;
    }
    if ((reg->flags & (kAltRegRowid | kAltRegEngineRowid)) != 0)
        return 0;
    // The names are cut to their normal length but the buffers are twice as long, which leaves
    // room for the quotes that db_sql_embed_quotes adds in place. They must be treated this way
    // because they go into string literals.
    WCHAR owner[2 * ZE_LAYER_NAME_LEN], bare[2 * ZE_LAYER_TABLE_LEN];
    ZES_wstrncpy(owner, layer->owner, ZE_LAYER_NAME_LEN - 1);
    owner[ZE_LAYER_NAME_LEN - 1] = 0;
    ZES_wstrncpy(bare, layer->table, ZE_LAYER_TABLE_LEN - 1);
    bare[ZE_LAYER_TABLE_LEN - 1] = 0;
    db_sql_embed_quotes(owner);
    db_sql_embed_quotes(bare);
    WCHAR sql[4 * ZE_LAYER_TABLE_LEN + 256];
    ZES_wsprintf(sql,
                 "SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABSCHEMA = UPPER('%U')       AND "
                 "TABNAME = UPPER('%U') AND NULLS = 'N' AND TYPENAME = 'INTEGER' ",
                 owner, bare);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    WCHAR column[ZE_MAX_COLUMN_LEN] = {0};
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0) {
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, column, ZE_MAX_COLUMN_LEN, &ind);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0, "db_sqltype_find_rowid_column Bind Error (%d)\n",
                             rc);
            db_cli_free(&def);
            return ZE_DBMS_ERROR;
        }
        rc = db_cli_execute_fetch(&def);
    }
    db_cli_free(&def);
    if (rc == DB_CLI_END_OF_ROWS)
        return 0;
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "db_sqltype_find_rowid_column:: ODBC Exec/Fetc error (%d).\n", rc);
        return rc;
    }
    // Only kAltRegRowid is set: the column was found in the table, not added by the engine. The
    // copy takes at most 31 units and is terminated by hand.
    ZES_wstrncpy(reg->rowid_column, column, 31);
    reg->rowid_column[31] = 0;
    reg->flags |= kAltRegRowid;
    return 0;
}

// Takes one of three ways: convert replaces the table, a missing column is added with ALTER TABLE,
// and an existing column leaves the table alone while a row-id column is looked for. A failing
// step returns at once, with the changes made to reg so far left in it.
int db_alter_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, ZE_REGINFO* reg,
                   int convert) {
    if (conn == nullptr || layer == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    // A multiversioned table's adds table holds shapes of its own and
    // takes the column as well.
    const bool versioned = (reg->flags & kAltRegMultiversioned) != 0;
    WCHAR adds_table[DB_NAME_OUT_UNITS] = {0};
    // The adds table's name is made from the registration id, so reg->id must be valid whenever
    // the multiversioned flag is set. For other tables adds is null, which tells the later calls
    // there is no such table.
    if (versioned)
        db_make_adds_table_name(conn, static_cast<int>(reg->id), layer->database, layer->owner,
                                adds_table);
    const WCHAR* adds = versioned ? adds_table : nullptr;
    int32_t shapes = 0;
    int rc = altCountShapes(conn, table, layer->spatial_column, &shapes);
    const bool missing = rc == ZE_ATTR_NOEXIST;
    if (rc != 0 && !missing)
        return rc;
    if (versioned && !missing) {
        int32_t added_shapes = 0;
        rc = altCountShapes(conn, adds, layer->spatial_column, &added_shapes);
        // An adds table without the column simply contributes no shapes.
        if (rc != 0 && rc != ZE_ATTR_NOEXIST)
            return rc;
        shapes += added_shapes;
    }
    int code = 0;
    db_eflags_to_geo_type(layer->eflags, &code);
    // The code is used as an index without a further test, so db_eflags_to_geo_type has to give 0
    // to 11; 0 stands for the general ST_Geometry.
    const AltSpatialType& type = kAltSpatialTypes[code];
    if (convert) {
        // The sum covers both tables: 0 shapes in the user table and 3 in its adds table still
        // stop here with -114, before anything is dropped.
        if (shapes > 0)
            return kAltValuesWouldBeLost; // a column holding values is never replaced
        rc = DB_table_drop(conn, table);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_recreate_spatial_type_table:: Attempted to drop table(%d)\n", rc);
            return rc;
        }
        ZE_COLUMN_DEFW def{};
        ZES_wstrncpy(def.column_name, layer->spatial_column, ZE_MAX_COLUMN_LEN - 1);
        def.zel_type = type.zel_type;
        def.nulls_allowed = 1;
        rc = DB_table_create(conn, table, 1, &def, layer->config_keyword, DB_TABLE_KIND_BUSINESS);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_recreate_spatial_type_table:: Attempted to re-create table(%d)\n",
                             rc);
            return rc;
        }
        if (versioned) {
            rc = DB_table_drop(conn, adds);
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "S_recreate_spatial_type_table:: Attempted to drop table(%d)\n",
                                 rc);
                return rc;
            }
            // The adds table gets the same spatial column plus a NOT NULL state id.
            ZE_COLUMN_DEFW both[2] = {def, ZE_COLUMN_DEFW{}};
            ZES_wstrcpy(both[1].column_name, u"ZEL_STATE_ID");
            both[1].zel_type = ZE_INT64_TYPE;
            both[1].nulls_allowed = 0;
            rc =
                DB_table_create(conn, adds, 2, both, layer->config_keyword, DB_TABLE_KIND_BUSINESS);
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "db_alter_table:: Attempted to re-create table(%d)\n", rc);
                return rc;
            }
        }
        rc = db_sqltype_add_objectid_column(conn, layer, table, adds, reg, nullptr);
        if (rc != 0) {
            int32_t rows = 0;
            // The new tables are removed again only when a count proves the user table empty; if
            // the count itself fails they stay. The caller gets the OBJECTID failure either way.
            if (altRowsOf(conn, table, &rows) == 0 && rows == 0) {
                DB_table_drop(conn, table);
                if (versioned)
                    DB_table_drop(conn, adds);
            }
            return rc;
        }
    } else if (missing) {
        WCHAR column[DB_NAME_OUT_UNITS + 64];
        // The same text serves both ALTER statements: column SHAPE with code 5 gives " SHAPE
        // DB2GSE.ST_Polygon".
        ZES_wsprintf(column, " %U %s.%s", layer->spatial_column, "DB2GSE", type.name);
        WCHAR sql[2 * DB_NAME_OUT_UNITS + 96];
        ZES_wsprintf(sql, "ALTER TABLE %U ADD %U", table, column);
        rc = db_execute_ddlsql(conn, sql, 1, 1);
        // An "exists" answer passes, since the column is then there as wanted. A missing table is
        // reported as lacking permissions, and any other failure keeps its own code in ext_error
        // behind ZE_DBMS_ERROR.
        if (rc != 0 && rc != kAltObjectExists) {
            ZES_print_zelerr(conn->error_log, 0, "db_alter_table() Error executing SQL (%d).\n",
                             rc);
            if (rc == ZE_TABLE_NOEXIST)
                return ZE_LAYER_NO_PERMISSIONS;
            conn->xerr.ext_error = rc;
            return ZE_DBMS_ERROR;
        }
        if (versioned) {
            ZES_wsprintf(sql, "ALTER TABLE %U ADD  %U ", adds, column);
            rc = db_execute_ddlsql(conn, sql, 1, 0);
            // Stricter than for the user table: here "exists" is a failure too, and the code is
            // returned as it came.
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "db_alter_table::Error adding %U adds column (%d)\n", column, rc);
                return rc;
            }
        }
        rc = db_sqltype_add_objectid_column(conn, layer, table, adds, reg, nullptr);
        if (rc != 0)
            return rc;
    } else {
        rc = db_sqltype_find_rowid_column(conn, layer, adds, reg);
        if (rc != 0)
            return rc;
    }
    ZES_wstrncpy(reg->database, layer->database, 31);
    ZES_wstrncpy(reg->owner, layer->owner, 31);
    ZES_wstrncpy(reg->table, layer->table, 159);
    return 0;
}

// On success the record's grid sizes may have been filled in, so the caller's layer can differ
// from what it passed.
int DB_layer_alter_user_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, ZE_REGINFO* reg) {
    if (conn == nullptr || layer == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    // A column added here was not registered with the layer's definition
    // (DB_sp_layers_def_insert): it is registered once it exists.
    bool table = true, existed = true;
    // An auto-registered layer skips the test and existed keeps its initial true, so its column is
    // not registered below.
    int rc = (layer->eflags & DB_LAYER_EF_AUTO_REGISTERED) != 0
                 ? 0
                 : db_layer_column_exists(conn, layer, &table, &existed);
    if (rc == 0)
        rc = db_alter_table(conn, layer, reg, 0);
    if (rc == 0 && !existed)
        rc = db_layer_register_column(conn, layer);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "DB_alter_user_table() Error altering table (%d)\n",
                         rc);
        return rc;
    }
    // Load-only mode leaves the index out; DB_layer_set_normal_io_mode in dblayer_io_index.cpp
    // builds it when the mode changes.
    if ((layer->eflags & DB_LAYER_EF_LOAD_ONLY) == 0) {
        rc = DB_layer_create_user_trigger(conn, layer);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_alter_user_table() Error creating trigger (%d)\n", rc);
            return rc;
        }
        if (layer->grid[0] == 0) {
            double g[3] = {0, 0, 0};
            rc = DB_layer_calculate_grid_sizes(conn, layer, &g[0], &g[1], &g[2]);
            // Without shapes no grid size can be worked out. That is a normal state for a new
            // layer, so the call succeeds here without an index.
            if (rc == DB_LAYER_ERR_NO_SHAPES) {
                DB_instance_clear_xerr(conn);
                return 0;
            }
            if (rc != 0)
                return rc;
            layer->grid[0] = g[0];
            layer->grid[1] = g[1];
            layer->grid[2] = g[2];
        }
        rc = DB_layer_enable_attr_indices(conn, layer);
        // An index that is already there is accepted.
        if (rc != 0 && rc != kAltIndexExists) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_layer_alter_user_table() Error creating index (%d).\n", rc);
            return rc;
        }
    }
    rc = DB_layer_enable_attr_constraints(conn, layer);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_alter_user_table() Error creating constraints (%d).\n", rc);
        return rc;
    }
    return 0;
}
