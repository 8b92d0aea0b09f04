// The ST_GEOMETRY column metadata (dbstgeom_meta.h).

#include "dbstgeom_meta.h"

#include "dbconn.h"
#include "dberror.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsql_binds.h"
#include "zelerror.h"
#include "zellayer.h"

namespace {

// Runs the package call with its three texts bound in order.
int callGeomColsUtil(_DB_ConnectionRecord* conn, const char* text, const char* const names[3],
                     const WCHAR* const values[3], const char16_t* message) {
    try {
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        int rc = dbsstate::prepareBlock(st, dbsstate::W(text), 3, &res);
        if (rc != 0)
            return rc < 0 ? rc : ZE_DBMS_ERROR;
        DbBinds b(st.sda);
        for (int i = 0; i < 3; ++i)
            b.text(names[i], values[i]);
        if (b.rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        return dbsstate::executeBlock(st, &res, message);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

int db_stgeom_rename_metadata(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                              const WCHAR* new_table) {
    if (!conn || !layer || !new_table)
        return ZE_INVALID_POINTER;
    static const char* const names[3] = {":owner", ":old_table", ":new_table"};
    const WCHAR* const values[3] = {layer->owner, layer->table, new_table};
    return callGeomColsUtil(
        conn,
        "BEGIN /* VelZEL plsql */ ZEL.st_geom_cols_util.update_gcol_table(:owner,:old_table, "
        ":new_table); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code "
        ":= SQLCODE; :error_string := SQLERRM; END;",
        names, values, u"Error executing stored procedure zel.st_geom_cols_util.update_gcol_table");
}

int db_stgeom_remove_geom_col_metadata(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                       const WCHAR* table, const WCHAR* column) {
    if (!conn || !owner || !table || !column)
        return ZE_INVALID_POINTER;
    static const char* const names[3] = {":owner", ":table", ":column"};
    const WCHAR* const values[3] = {owner, table, column};
    return callGeomColsUtil(
        conn,
        "BEGIN /* VelZEL plsql */ ZEL.st_geom_cols_util.delete_st_geom_metadata(:owner,:table, "
        ":column); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := "
        "SQLCODE; :error_string := SQLERRM; END;",
        names, values,
        u"Error executing stored procedure zel.st_geom_cols_util.delete_st_geom_metadata");
}
