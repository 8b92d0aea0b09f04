// COLUMN_REGISTRY of a DB2 instance: its creation from the catalogue of the
// registered tables and the migration of an older release's rows.
//
// The registry's rows are written here with plain statements on the main
// connection; the type of each column comes from the DBMS's description of
// the table, the shape, raster and XML columns from the engine's catalogue
// (LAYERS, RASTER_COLUMNS, ZEL_XML_COLUMNS).
#include "dbsystab_colreg.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbregistry_scan.h"
#include "dbsystab_util.h"
#include "zel_schema.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2sys;

namespace {

enum { kColregTextUnits = 161, kColregBlock = 100 };

// One column of a table as the DBMS describes it.
struct ColregColumn {
    std::u16string name;
    int32_t zel_type;
    int32_t size;
    int32_t digits;
    bool nullable;
    int16_t sql_type;
};

// One registry row.
struct ColregRow {
    std::u16string database, table, owner, column, description;
    int32_t zel_type = 0, size = 0, digits = 0, flags = 0, object_id = 0;
    bool has_object_id = false;
};

bool cregSameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        WCHAR x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<WCHAR>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = static_cast<WCHAR>(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

// Every column of the table with its engine type and its DBMS SQL type.
int cregDescribeFromDbms(_DB_ConnectionRecord* conn, const WCHAR* table,
                         std::vector<ColregColumn>& out) {
    out.clear();
    const std::u16string sql = sqlf("SELECT * FROM %U WHERE 1 = 0", table);
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;
    int rc = db_describe_sql_stmt(conn, sql.c_str(), nullptr, &count, &defs, &sizes, &types);
    std::free(sizes);
    std::free(types);
    if (rc != 0) {
        std::free(defs);
        return rc;
    }
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql.c_str());
    for (int16_t i = 0; rc == 0 && i < count; ++i) {
        WCHAR name[129];
        int16_t name_length = 0, sql_type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        rc = db_cli_describe_column(&def, i + 1, name, 129, &name_length, &sql_type, &size, &digits,
                                    &nullable);
        if (rc == 0)
            out.push_back(ColregColumn{defs[i].column_name, defs[i].zel_type, defs[i].size,
                                       defs[i].decimal_digits, defs[i].nulls_allowed != 0,
                                       sql_type});
    }
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    std::free(defs);
    return rc;
}

// The rows of a query of text columns (up to 160 units each): 0 (none for a
// missing table) or the failure, recorded.
int cregTextRows(_DB_ConnectionRecord* conn, const std::u16string& sql, int columns,
                 std::vector<std::vector<std::u16string>>& rows) {
    rows.clear();
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    std::vector<WCHAR> buffer(static_cast<size_t>(columns) * kColregTextUnits, 0);
    std::vector<SQLLEN> ind(static_cast<size_t>(columns), 0);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == -37) {
        db_cli_free(&def);
        DB_instance_clear_xerr(conn);
        return 0;
    }
    for (int c = 0; rc == 0 && c < columns; ++c)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR,
                                  &buffer[static_cast<size_t>(c) * kColregTextUnits],
                                  kColregTextUnits, &ind[static_cast<size_t>(c)]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        std::vector<std::u16string> row;
        for (int c = 0; c < columns; ++c)
            row.push_back(ind[static_cast<size_t>(c)] == SQL_NULL_DATA
                              ? std::u16string()
                              : std::u16string(&buffer[static_cast<size_t>(c) * kColregTextUnits]));
        rows.push_back(row);
    }
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS)
        rc = 0;
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    return rc;
}

// The shape, raster and XML columns of a registered table from the
// engine's catalogue: (column, id, description).
struct ColregCatalogue {
    std::vector<std::vector<std::u16string>> layers, rasters, xml;
};

int cregReadCatalogue(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, ColregCatalogue& out) {
    WCHAR layers[DB_NAME_OUT_UNITS], rasters[DB_NAME_OUT_UNITS], xml[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    db_make_rascol_table_name(conn, rasters);
    db_make_xmlcolumns_table_name(conn, xml);
    const std::u16string owner = literal(reg.owner), table = literal(reg.table);
    int rc = cregTextRows(conn,
                          sqlf("SELECT spatial_column, layer_id, description FROM %U WHERE owner = "
                               "'%U' AND table_name = '%U'",
                               layers, owner.c_str(), table.c_str()),
                          3, out.layers);
    if (rc == 0)
        rc = cregTextRows(conn,
                          sqlf("SELECT raster_column, rastercolumn_id, description FROM %U WHERE "
                               "owner = '%U' AND table_name = '%U'",
                               rasters, owner.c_str(), table.c_str()),
                          3, out.rasters);
    if (rc == 0)
        rc = cregTextRows(conn,
                          sqlf("SELECT column_name FROM %U WHERE registration_id = %d", xml,
                               static_cast<int>(reg.id)),
                          1, out.xml);
    return rc;
}

const std::vector<std::u16string>*
cregFindColumn(const std::vector<std::vector<std::u16string>>& rows, const std::u16string& column) {
    for (const auto& r : rows)
        if (!r.empty() && cregSameName(r[0], column))
            return &r;
    return nullptr;
}

// The flags of a date or string column's DBMS type, nullability included.
int32_t kCregindFlags(const ColregColumn& c) {
    int32_t flags = c.nullable ? DB_COLREG_NULLABLE : 0;
    if (c.zel_type == ZE_DATE_TYPE) {
        if (c.sql_type == SQL_DATE || c.sql_type == SQL_TYPE_DATE)
            flags |= DB_COLREG_DATE;
        else if (c.sql_type == SQL_TIME || c.sql_type == SQL_TYPE_TIME)
            flags |= DB_COLREG_TIME;
        else if (c.sql_type == SQL_TIMESTAMP || c.sql_type == SQL_TYPE_TIMESTAMP)
            flags |= DB_COLREG_TIMESTAMP;
    } else if (c.zel_type == ZE_STRING_TYPE || c.zel_type == ZE_BLOB_TYPE ||
               c.zel_type == ZE_CLOB_TYPE || c.zel_type == ZE_NSTRING_TYPE ||
               c.zel_type == ZE_NCLOB_TYPE) {
        if (c.sql_type == SQL_BINARY)
            flags |= DB_COLREG_BINARY;
        else if (c.sql_type == SQL_WCHAR)
            flags |= DB_COLREG_WCHAR;
        else if (c.sql_type == SQL_DBCLOB)
            flags |= DB_COLREG_DBCLOB;
    }
    return flags;
}

// Binds the row's key (database, table, owner, column) or its values.
struct ColregBinds {
    std::u16string texts[5];
    int32_t ints[6];
    SQLLEN ind[10];
};

void cregLogRow(_DB_ConnectionRecord* conn, const ColregRow& r, bool with_database) {
    if (with_database)
        logf(conn, "database_name  = \"%U\"\n", r.database.c_str());
    logf(
        conn,
        "table_name     = \"%U\"\nowner          = \"%U\"\ncolumn_name    = \"%U\"\nzel_type       "
        "= %d\nsize           = %d\ndecimal_digits = %d\ndescription    = \"%U\"\nobject_flags   = "
        "%x\nobject_id      = %d\n",
        r.table.c_str(), r.owner.c_str(), r.column.c_str(), static_cast<int>(r.zel_type),
        static_cast<int>(r.size), static_cast<int>(r.digits), r.description.c_str(),
        static_cast<unsigned>(r.flags), static_cast<int>(r.object_id));
}

int cregBindText(DB_CLI_DEF* def, std::u16string& text, SQLLEN* ind, int units) {
    *ind = text.empty() ? SQL_NULL_DATA : SQL_NTS;
    return db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, units, &text[0], units + 1, ind);
}

int cregBindInt(DB_CLI_DEF* def, int32_t* value, SQLLEN* ind, bool null) {
    *ind = null ? SQL_NULL_DATA : 0;
    return db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, value, 0, ind);
}

// The rows written one by one with the registry's INSERT, committed after
// the last.
int cregInsertRows(_DB_ConnectionRecord* conn, const std::vector<ColregRow>& rows) {
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_column_registry_table_name(conn, registry);
    const std::u16string sql =
        sqlf("INSERT INTO %U   (database_name, table_name, owner, column_name,   zel_type, "
             "column_size, decimal_digits, description,   object_flags, object_id)  VALUES "
             "(?,?,?,?,?,?,?,?,?,?)",
             registry);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    for (const ColregRow& r : rows) {
        if (rc != 0)
            break;
        ColregBinds b;
        b.texts[0] = r.database;
        b.texts[1] = r.table;
        b.texts[2] = r.owner;
        b.texts[3] = r.column;
        b.texts[4] = r.description;
        b.ints[0] = r.zel_type;
        b.ints[1] = r.size;
        b.ints[2] = r.digits;
        b.ints[3] = r.flags;
        b.ints[4] = r.object_id;
        db_cli_reset_bind_params(&def);
        const int units[] = {32, 160, 32, 32};
        for (int i = 0; rc == 0 && i < 4; ++i)
            rc = cregBindText(&def, b.texts[i], &b.ind[i], units[i]);
        for (int i = 0; rc == 0 && i < 3; ++i)
            rc = cregBindInt(&def, &b.ints[i], &b.ind[4 + i], false);
        if (rc == 0)
            rc = cregBindText(&def, b.texts[4], &b.ind[7], 64);
        if (rc == 0)
            rc = cregBindInt(&def, &b.ints[3], &b.ind[8], false);
        if (rc == 0)
            rc = cregBindInt(&def, &b.ints[4], &b.ind[9], !r.has_object_id);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        if (rc != 0) {
            logf(conn, "DB_column_registry_def_direct_insert() Exec error (%d).\n", rc);
            cregLogRow(conn, r, false);
        }
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        logf(conn,
             "DB_column_registry_def_direct_insert: %d, %U\nDB_column_registry_def_direct_insert: "
             "%U\n",
             static_cast<int>(def.native_error), def.sqlstate, def.message);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    return db_commit_ddlsql(conn);
}

// One row rewritten by its key, not committed.
int cregUpdateRow(_DB_ConnectionRecord* conn, const ColregRow& r) {
    DB_instance_clear_xerr(conn);
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_column_registry_table_name(conn, registry);
    const std::u16string sql =
        sqlf("UPDATE %U SET zel_type = ?, column_size = ?, decimal_digits = ?, description = ?, "
             "object_flags = ?, object_id = ? WHERE database_name = ? AND table_name = ? AND "
             "owner = ? AND column_name = ?",
             registry);
    ColregBinds b;
    b.texts[0] = r.description;
    b.texts[1] = r.database;
    b.texts[2] = r.table;
    b.texts[3] = r.owner;
    b.texts[4] = r.column;
    b.ints[0] = r.zel_type;
    b.ints[1] = r.size;
    b.ints[2] = r.digits;
    b.ints[3] = r.flags;
    b.ints[4] = r.object_id;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    for (int i = 0; rc == 0 && i < 3; ++i)
        rc = cregBindInt(&def, &b.ints[i], &b.ind[i], false);
    if (rc == 0)
        rc = cregBindText(&def, b.texts[0], &b.ind[3], 64);
    if (rc == 0)
        rc = cregBindInt(&def, &b.ints[3], &b.ind[4], false);
    if (rc == 0)
        rc = cregBindInt(&def, &b.ints[4], &b.ind[5], !r.has_object_id);
    const int units[] = {32, 160, 32, 32};
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = cregBindText(&def, b.texts[1 + i], &b.ind[6 + i], units[i]);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&def, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        logf(conn, "DB_column_registry_def_update: %d, %U\nDB_column_registry_def_update: %U\n",
             static_cast<int>(def.native_error), def.sqlstate, def.message);
    }
    db_cli_free(&def);
    return rc;
}

// The registry's rows of one registered table.
int cregRowsOfTable(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg,
                    const std::vector<ColregColumn>& columns, std::vector<ColregRow>& rows) {
    ColregCatalogue catalogue;
    int rc = cregReadCatalogue(conn, reg, catalogue);
    if (rc != 0)
        return rc;
    rows.clear();
    for (const ColregColumn& c : columns) {
        ColregRow r;
        r.database = reg.database;
        r.table = reg.table;
        r.owner = reg.owner;
        r.column = c.name;
        r.zel_type = c.zel_type;
        r.size = c.size;
        r.digits = c.digits;
        if (const auto* layer = cregFindColumn(catalogue.layers, c.name)) {
            r.zel_type = ZE_SHAPE_TYPE;
            r.flags |= DB_COLREG_SHAPE;
            r.object_id = static_cast<int32_t>(
                std::atoi(std::string((*layer)[1].begin(), (*layer)[1].end()).c_str()));
            r.has_object_id = true;
            r.description = (*layer)[2];
        } else if (const auto* raster = cregFindColumn(catalogue.rasters, c.name)) {
            r.zel_type = ZE_RASTER_TYPE;
            r.flags |= DB_COLREG_RASTER;
            r.object_id = static_cast<int32_t>(
                std::atoi(std::string((*raster)[1].begin(), (*raster)[1].end()).c_str()));
            r.has_object_id = true;
            r.description = (*raster)[2];
        } else if (cregFindColumn(catalogue.xml, c.name) != nullptr) {
            r.zel_type = ZE_XML_TYPE;
            r.flags |= DB_COLREG_XML;
        }
        r.flags |= kCregindFlags(c);
        if ((reg.flags & 1) != 0 && cregSameName(c.name, reg.rowid_column))
            r.flags |= (reg.flags & 2) != 0 ? DB_COLREG_ROWID_BY_ENGINE : DB_COLREG_ROWID;
        if (r.description.size() > 64)
            r.description.resize(64);
        rows.push_back(r);
    }
    return 0;
}

// The registry dropped again with the connection's extended error kept.
void cregDropRegistry(_DB_ConnectionRecord* conn) {
    const ZE_ERRORW saved = conn->xerr;
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_column_registry_table_name(conn, registry);
    ddl(conn, sqlf("DROP TABLE %U", registry), 0, 1);
    conn->xerr = saved;
}

} // namespace

int DB_instance_column_registry_table_exists(_DB_ConnectionRecord* conn) {
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_column_registry_table_name(conn, registry);
    return probeTable(conn, registry);
}

int DB_instance_column_registry_table_create(_DB_ConnectionRecord* conn,
                                             const _DB_SystemStorageConfig* storage) {
    try {
        int rc = ddl(conn,
                     withStorage(u"CREATE TABLE column_registry   (database_name      VARCHAR(32) "
                                 u"NOT NULL,   table_name         VARCHAR(128) NOT NULL,   owner  "
                                 u"            VARCHAR(32) NOT NULL,   column_name        "
                                 u"VARCHAR(32) NOT NULL,   zel_type           INTEGER NOT NULL,  "
                                 u"  column_size        INTEGER,             decimal_digits     "
                                 u"INTEGER,             description        VARCHAR(65),         "
                                 u"object_flags       INTEGER NOT NULL,    object_id          "
                                 u"INTEGER,             CONSTRAINT colregistry_pk PRIMARY KEY   "
                                 u"(database_name,table_name,owner,column_name)) ",
                                 storage, kBStorage),
                     1, 1);
        if (rc != 0)
            return rc;
        rc = ddl(conn, u"GRANT SELECT ON column_registry TO PUBLIC", 1, 1);
        if (rc != 0) {
            cregDropRegistry(conn);
            return rc;
        }
        ZE_REGINFO reg;
        std::vector<ColregColumn> columns;
        std::vector<ColregRow> rows;
        for (rc = DB_registration_scan(conn, 1, &reg); rc == 0;
             rc = DB_registration_scan(conn, 0, &reg)) {
            WCHAR table[DB_NAME_OUT_UNITS];
            DB_table_make_name(reg.database, reg.owner, reg.table, table);
            rc = cregDescribeFromDbms(conn, table, columns);
            if (rc != 0) {
                logf(conn,
                     "Table %U either does not exist or cannot be accessed by the ZEL user "
                     "account.\nIf the table exists, grant select privileges on the table to the "
                     "ZEL user.\nIf the table does not exist, either recreate it or remove the "
                     "references from ZEL.TABLE_REGISTRY using the zeltable -o delete "
                     "administration tool.\nThe upgrade process can not continue until you have "
                     "resolved this problem.\n",
                     table);
                break;
            }
            rc = cregRowsOfTable(conn, reg, columns, rows);
            if (rc == 0)
                rc = cregInsertRows(conn, rows);
            if (rc != 0)
                break;
        }
        if (rc == DB_CLI_END_OF_ROWS)
            return 0;
        db_registration_scan_end(conn);
        cregDropRegistry(conn);
        return rc;
    } catch (const std::bad_alloc&) {
        db_registration_scan_end(conn);
        cregDropRegistry(conn);
        return -12;
    }
}

int S_check_for_uuid_type(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                          int32_t* type) {
    *type = 0;
    WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          name[DB_TABLE_UNITS] = {0}, col[DB_COLUMN_UNITS] = {0};
    DB_table_parse_name(conn, table, database, owner, name);
    ZES_wstrncpy(col, column, DB_COLUMN_UNITS - 1);
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_column_registry_table_name(conn, registry);
    const std::u16string sql =
        sqlf("SELECT ZEL_TYPE FROM %U WHERE DATABASE_NAME = ?                     AND OWNER = ? "
             "AND TABLE_NAME = ? AND                     COLUMN_NAME = ?",
             registry);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t value = 0;
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    WCHAR* const texts[] = {database, owner, name, col};
    const int units[] = {32, 32, 160, 32};
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, units[i], texts[i], units[i],
                                nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, sizeof value, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS) {
        db_cli_free(&def);
        return 0;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    *type = ind == SQL_NULL_DATA ? 0 : value;
    return 0;
}

int DB_instance_column_regsitry_migrate90(_DB_ConnectionRecord* conn,
                                          const _DB_SystemStorageConfig*, int32_t) {
    try {
        const std::u16string sql =
            std::u16string(u"SELECT DISTINCT(c.table_name),c.database_name, c.owner ") +
            u"FROM zel.column_registry c " + u"WHERE (c.zel_type = 5 OR c.zel_type = 6 OR " +
            u"(c.zel_type = 7 AND c.object_flags < 4194304)) OR " +
            u"(c.zel_type = 13 OR c.zel_type = 14 OR " +
            u"(c.zel_type = 15 AND c.object_flags < 33554432))";
        struct Names {
            WCHAR table[kColregBlock][kColregTextUnits];
            WCHAR database[kColregBlock][33];
            WCHAR owner[kColregBlock][33];
            SQLLEN ind[3][kColregBlock];
        };
        std::vector<Names> block(1);
        Names& n = block[0];
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int rc = db_cli_prepare_stmt(&def, sql.c_str());
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, n.table, kColregTextUnits, n.ind[0]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, n.database, 33, n.ind[1]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, n.owner, 33, n.ind[2]);
        if (rc == 0) {
            rc = db_cli_execute_stmt(&def, kColregBlock);
            if (rc == DB_CLI_NO_ROWS)
                rc = 0;
        }
        // The selection read whole before the rows are rewritten.
        struct Table {
            std::u16string table, database, owner;
        };
        std::vector<Table> tables;
        while (rc == 0) {
            rc = db_cli_fetch(&def);
            if (rc != 0)
                break;
            const SQLULEN got = db_cli_get_num_rows(&def);
            for (SQLULEN r = 0; r < got; ++r)
                tables.push_back(Table{n.table[r], n.database[r], n.owner[r]});
            if (got < kColregBlock) {
                rc = DB_CLI_END_OF_ROWS;
                break;
            }
        }
        if (rc != DB_CLI_END_OF_ROWS) {
            db_cli_set_xerr(conn, &def);
            logf(conn,
                 "DB_instance_column_regsitry_migrate90: %d, %U\n"
                 "DB_instance_column_regsitry_migrate90: %U\n",
                 static_cast<int>(def.native_error), def.sqlstate, def.message);
            db_cli_free(&def);
            return DB_CLI_ERR_DBMS;
        }
        db_cli_free(&def);

        std::vector<ColregColumn> columns;
        for (const Table& t : tables) {
            WCHAR full[DB_NAME_OUT_UNITS];
            DB_table_make_name(t.database.c_str(), t.owner.c_str(), t.table.c_str(), full);
            if (cregDescribeFromDbms(conn, full, columns) != 0)
                continue;
            for (const ColregColumn& c : columns) {
                if (c.zel_type == ZE_STRING_TYPE && c.size == 38) {
                    int32_t registered = 0;
                    if (S_check_for_uuid_type(conn, full, c.name.c_str(), &registered) == 0 &&
                        registered == ZE_UUID_TYPE)
                        continue;
                }
                if (c.zel_type != ZE_STRING_TYPE && c.zel_type != ZE_BLOB_TYPE &&
                    c.zel_type != ZE_DATE_TYPE && c.zel_type != ZE_CLOB_TYPE &&
                    c.zel_type != ZE_NSTRING_TYPE && c.zel_type != ZE_NCLOB_TYPE)
                    continue;
                ColregRow r;
                r.database = t.database;
                r.table = t.table;
                r.owner = t.owner;
                r.column = c.name;
                r.zel_type = c.zel_type;
                r.size = c.size;
                r.digits = c.digits;
                r.flags = kCregindFlags(c);
                if (cregUpdateRow(conn, r) != 0)
                    break;
            }
        }

        WCHAR registry[DB_NAME_OUT_UNITS];
        db_make_column_registry_table_name(conn, registry);
        const struct {
            int flag, type;
        } kFlags[] = {{DB_COLREG_SHAPE, ZE_SHAPE_TYPE},
                      {DB_COLREG_RASTER, ZE_RASTER_TYPE},
                      {DB_COLREG_XML, ZE_XML_TYPE}};
        for (const auto& f : kFlags) {
            rc = ddl(conn,
                     sqlf("UPDATE %U SET object_flags = object_flags + %d WHERE      zel_type = %d "
                          "AND object_flags < %d",
                          registry, f.flag, f.type, f.flag),
                     1, 1);
            if (rc != 0 && rc != DB_CLI_NO_ROWS)
                return rc;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -12;
    }
}
