// Reads of LAYERS and RASTER_COLUMNS by table and column (dbtable_io_lookup.h).
#include "dbtable_io_lookup.h"

#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// One id of the system table where owner and table match and, with a
// column, the given id column's partner matches too.
int findId(_DB_ConnectionRecord* conn, const std::u16string& sql, const WCHAR* owner,
           const WCHAR* table, const WCHAR* column, int32_t* id, int not_found) {
    // Zeroed and filled one unit short, so each value ends in a zero, as the SQL_NTS lengths below
    // require. Longer names are cut.
    WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0}, c[DB_TABLE_UNITS] = {0};
    ZES_wstrncpy(o, owner, DB_OWNER_UNITS - 1);
    ZES_wstrncpy(t, table, DB_TABLE_UNITS - 1);
    if (column)
        ZES_wstrncpy(c, column, DB_TABLE_UNITS - 1);
    SQLLEN ind[4] = {SQL_NTS, SQL_NTS, SQL_NTS, 0};
    int32_t value = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_OWNER_UNITS - 1, o,
                                DB_OWNER_UNITS, &ind[0]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_TABLE_UNITS - 1, t,
                                DB_TABLE_UNITS, &ind[1]);
    // The number of bound values has to match the markers in sql: a caller that passes a column
    // must also pass a text with a third marker.
    if (rc == 0 && column)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_TABLE_UNITS - 1, c,
                                DB_TABLE_UNITS, &ind[2]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_LONG, &value, sizeof value, &ind[3]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    // These codes all mean that there is nothing to find, so the caller's own code is returned, no
    // extended error is recorded and *id keeps its value.
    if (rc == DB_CLI_NO_ROWS || rc == DB_CLI_END_OF_ROWS || rc == -37) {
        db_cli_free(&def);
        return not_found;
    }
    if (rc != 0) {
        // The error is taken from def before def is freed.
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    *id = value;
    return 0;
}

} // namespace

// Builds the query on the connection's own layer table and leaves the rest to findId. Both sides
// go through UPPER, so "Roads" finds a row stored as ROADS. The column is part of the text in any
// case and must not be null.
int db_table_find_layer_column(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                               const WCHAR* column, int32_t* layer_id) {
    WCHAR layers[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    return findId(conn,
                  db2sys::sqlf("SELECT layer_id FROM %U WHERE UPPER(owner) = UPPER(?) AND "
                               "UPPER(table_name) = UPPER(?) AND UPPER(spatial_column) = UPPER(?)",
                               layers),
                  owner, table, column, layer_id, DB_TABLE_LAYER_NOT_FOUND);
}

// The null test on column picks the text here and the third bind in findId, so the same pointer
// has to reach both. Without a column the query may match several rows, and the id of the first
// one fetched is returned.
int db_table_find_raster_column(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                                const WCHAR* column, int32_t* rastercolumn_id) {
    WCHAR rascols[DB_NAME_OUT_UNITS];
    db_make_rascol_table_name(conn, rascols);
    return findId(
        conn,
        db2sys::sqlf(column ? "SELECT rastercolumn_id FROM %U WHERE UPPER(owner) = UPPER(?) AND "
                              "UPPER(table_name) = UPPER(?) AND UPPER(raster_column) = UPPER(?)"
                            : "SELECT rastercolumn_id FROM %U WHERE UPPER(owner) = UPPER(?) AND "
                              "UPPER(table_name) = UPPER(?)",
                     rascols),
        owner, table, column, rastercolumn_id, DB_TABLE_RASTER_NOT_FOUND);
}
