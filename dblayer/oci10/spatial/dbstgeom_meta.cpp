// The ST_GEOMETRY column metadata (dbstgeom_meta.h).

#include "dbstgeom_meta.h"

#include <cstring>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsql_binds.h"
#include "dbsref_io.h"
#include "shapegeom.h"
#include "zeldb_spatial.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// Runs the package call with its three texts bound in order.
int callGeomColsUtil(_DB_ConnectionRecord* conn, const char* text, const char* const names[3],
                     const WCHAR* const values[3], const char16_t* message) {
    try {
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        // The 3 counts the caller's texts. The block also names :sql_code and :error_string, which
        // are not bound here; res is passed to both prepareBlock and executeBlock to carry the
        // outcome.
        int rc = dbsstate::prepareBlock(st, dbsstate::W(text), 3, &res);
        // Negative engine codes pass through unchanged, while a positive code, such as Oracle's
        // 904, is reduced to ZE_DBMS_ERROR.
        if (rc != 0)
            return rc < 0 ? rc : ZE_DBMS_ERROR;
        DbBinds b(st.sda);
        // Names and values are paired by position, so the callers' two arrays must keep the same
        // order. Bind failures collect in b.rc and are checked once after the loop.
        for (int i = 0; i < 3; ++i)
            b.text(names[i], values[i]);
        if (b.rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        // A package error is caught by the block's own handler, so it comes back through res
        // rather than as a failed execution; message is the text that goes with it.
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
    // The layer's table is bound as the old name, so this must run while the record still holds
    // the name from before the rename.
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
    // The column is part of the key here, unlike in the rename, which goes by owner and table
    // alone.
    const WCHAR* const values[3] = {owner, table, column};
    return callGeomColsUtil(
        conn,
        "BEGIN /* VelZEL plsql */ ZEL.st_geom_cols_util.delete_st_geom_metadata(:owner,:table, "
        ":column); :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := "
        "SQLCODE; :error_string := SQLERRM; END;",
        names, values,
        u"Error executing stored procedure zel.st_geom_cols_util.delete_st_geom_metadata");
}

namespace {

using dbadm::sqlf;

// A query of one row on the type's metadata with the owner and table (and
// the column, when given) bound: 0 with the row, 1403 without one, else the
// statement's own code (-51 after a define or execute failure, which is
// logged with `what`).
template <class Define>
int metadataRow(_DB_ConnectionRecord* conn, const std::u16string& sql, const WCHAR* owner,
                const WCHAR* table, const WCHAR* column, int defines, const char* what,
                Define define) {
    dbsstate::Stmt st(conn);
    // The bind count must match the placeholders in the SQL: a caller that passes a null column
    // must not mention :column_name, and one that passes a column must.
    st.sda.nbnd_cols = column ? 3 : 2;
    st.sda.ndfn_cols = defines;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return rc < 0 ? rc : ZE_DBMS_ERROR;
    DbBinds b(st.sda);
    b.text(":owner", owner);
    b.text(":table_name", table);
    if (column)
        b.text(":column_name", column);
    // The define callback runs after the prepare and before the fetch. It registers the caller's
    // own variables as targets, and they stay alive because the fetch happens within this same
    // call. A failed bind skips the callback and is reported by the same branch.
    rc = b.rc != 0 ? b.rc : define(&st.sda);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "%s Define Error (%d)\n", what, rc);
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    // One row is requested and no further fetch follows, so when several rows match, the caller
    // gets whichever Oracle delivers first.
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc == 0 || rc == 1403)
        return rc;
    ZES_print_zelerr(conn->error_log, 1, "%s: (%d)\n", what, rc);
    // Only positive codes are passed to dberr as Oracle errors; the caller receives ZE_DBMS_ERROR
    // for either sign.
    if (rc > 0)
        dberr(conn, db_sda_oci_error(&st.sda));
    return ZE_DBMS_ERROR;
}

std::u16string stOwned(_DB_ConnectionRecord* conn, const char* text) {
    // The owner is formatted into the text because SQL does not allow a schema name to be a bind
    // variable. The text must hold exactly one %U.
    return sqlf(text, conn->stgeom_owner);
}

} // namespace

int db_stgeom_get_spix_table_name(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  WCHAR* name, int units) {
    if (!conn || !layer || !name || units < 1)
        return ZE_INVALID_POINTER;
    try {
        int32_t geom_id = 0;
        const int rc = metadataRow(
            conn,
            stOwned(conn, "SELECT geom_id FROM %U.st_geometry_columns WHERE owner = :owner AND "
                          "table_name = :table_name"),
            layer->owner, layer->table, nullptr, 1, "db_stgeom_get_spix_table_name",
            [&](DB_SDA_DEF* sda) {
                return db_sda_define_by_pos(sda, 1, &geom_id, 4, oradrv::ext::INT, nullptr, nullptr,
                                            nullptr);
            });
        // No metadata row means the table has no registered geometry column, which is reported as
        // a missing table.
        if (rc == 1403)
            return ZE_TABLE_NOEXIST;
        if (rc != 0)
            return rc;
        const std::u16string out = sqlf("%U.S%d_IDX$", layer->owner, static_cast<int>(geom_id));
        // units includes the terminator. Owner GIS with geom_id 42 gives "GIS.S42_IDX$", 12
        // characters, so 13 units are the least that fit. A name that is too long is refused, not
        // cut, and the caller's buffer stays untouched.
        if (out.size() >= static_cast<size_t>(units))
            return ZE_INVALID_PARAM_VALUE;
        std::memcpy(name, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_stgeom_column_geometry_type(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                   const WCHAR* table, const WCHAR* column, WCHAR type[33]) {
    if (!conn || !owner || !table || !column || !type)
        return ZE_INVALID_POINTER;
    try {
        // Clearing all 33 units leaves an empty string when no row is found. The define below
        // offers 32 units, so the last one stays zero as a terminator.
        std::memset(type, 0, 33 * sizeof(WCHAR));
        int16_t ind = 0;
        // The SQL names the column first while metadataRow binds it last; this works because
        // binding goes by name, not position.
        const int rc = metadataRow(
            conn,
            stOwned(conn, "SELECT geometry_type FROM %U.st_geometry_columns WHERE column_name = "
                          ":column_name AND owner = :owner AND table_name = :table_name"),
            owner, table, column, 1, "db_stgeom_column_geometry_type", [&](DB_SDA_DEF* sda) {
                return db_sda_define_by_pos(sda, 1, type, 32 * sizeof(WCHAR), oradrv::ext::STR,
                                            &ind, nullptr, nullptr);
            });
        // The value 1 tells "no such column in the metadata" apart from success and from the
        // negative failure codes.
        if (rc == 1403)
            return 1;
        if (rc != 0)
            return rc;
        // An indicator of -1 marks a database NULL, which is returned as an empty type with
        // success.
        if (ind == -1)
            type[0] = 0;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_stgeom_get_external_layer_info(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        // 1. The column's domain index, through the dictionary.
        WCHAR index[161] = {0};
        // The later steps depend on whether a row was found, not on the index name itself.
        int rc = metadataRow(
            conn,
            u"SELECT index_name FROM all_indexes WHERE owner = :owner AND table_name = "
            u":table_name AND ityp_name = 'ST_SPATIAL_INDEX'",
            layer->owner, layer->table, nullptr, 1, "db_stgeom_get_external_layer_info",
            [&](DB_SDA_DEF* sda) {
                return db_sda_define_by_pos(sda, 1, index, 160 * sizeof(WCHAR), oradrv::ext::STR,
                                            nullptr, nullptr, nullptr);
            });
        // A failed statement (ZE_DBMS_ERROR) is tolerated like a missing index: both skip to the
        // extent. Other negative codes end the call.
        if (rc < 0 && rc != ZE_DBMS_ERROR)
            return rc;
        if (rc == 0) {
            // 3. Its grid sizes and srid (none known: zeros).
            double grid[3] = {0, 0, 0};
            int32_t st_srid = 0;
            // The alias i is required, since Oracle reaches attributes of an object column only
            // through a table alias. The three grid sizes arrive as 8-byte floats and the srid as
            // a 4-byte integer.
            rc = metadataRow(
                conn,
                stOwned(conn, "SELECT i.grid.grid1, i.grid.grid2, i.grid.grid3, i.srid FROM "
                              "%U.st_geometry_index i WHERE i.owner = :owner AND i.table_name = "
                              ":table_name"),
                layer->owner, layer->table, nullptr, 4, "db_stgeom_get_external_layer_properties",
                [&](DB_SDA_DEF* sda) {
                    int r = 0;
                    for (int i = 0; i < 3 && r == 0; ++i)
                        r = db_sda_define_by_pos(sda, i + 1, &grid[i], 8, oradrv::ext::FLT, nullptr,
                                                 nullptr, nullptr);
                    return r != 0 ? r
                                  : db_sda_define_by_pos(sda, 4, &st_srid, 4, oradrv::ext::INT,
                                                         nullptr, nullptr, nullptr);
                });
            if (rc < 0 && rc != ZE_DBMS_ERROR)
                return rc;
            // A missing row and a failed query are treated alike; the reset also discards values
            // that a broken fetch may have left behind.
            if (rc != 0) {
                grid[0] = grid[1] = grid[2] = 0;
                st_srid = 0;
            }
            // 4. The index's grids for a layer without its own.
            if (grid[0] != 0 && layer->grid[0] == 0)
                for (int i = 0; i < 3; ++i)
                    layer->grid[i] = grid[i];
            // 5. The engine spatial reference paired with the srid.
            int32_t srid = 0;
            if (st_srid > 0) {
                WCHAR table[DB_NAME_OUT_UNITS];
                db_make_srid_table_name(conn, table);
                // The lookup runs from the ST_GEOMETRY srid to the engine's srid. If it fails,
                // srid is 0 and the layer keeps the reference it has.
                rc = dbadm::queryInt(conn,
                                     sqlf("SELECT srid FROM %U WHERE auth_name = 'ST_GEOMETRY' "
                                          "AND auth_srid = %d",
                                          table, static_cast<int>(st_srid)),
                                     &srid);
                if (rc != 0)
                    srid = 0;
            }
            // 6. The layer takes that reference's coordinate reference.
            int32_t own = 0;
            if (layer->coordref)
                SgCoordRefGetSrId(layer->coordref, &own);
            // The reference is loaded only when it differs. With own 4 and srid 4 nothing happens;
            // a layer without a reference has own 0, so a found srid of 7 is loaded.
            if (srid != 0 && srid != own) {
                ZE_SPATIALREFINFO sref{};
                // Four bytes take in the three letters and the terminating zero.
                std::memcpy(sref.tag, "SrF", 4);
                if ((rc = DB_spatial_ref_get_info(conn, srid, &sref)) != 0)
                    return rc;
                if (sref.coordref) {
                    // The layer needs a handle of its own, because sref is released just below. An
                    // existing handle is reused as the target, and a new one is created only when
                    // there is none.
                    if (!layer->coordref)
                        SgCoordRefCreate(&layer->coordref);
                    if (layer->coordref)
                        SgCoordRefDuplicate(sref.coordref, layer->coordref);
                }
                DB_spatial_ref_info_free(&sref);
            }
        }
        // 2 and 7. The extent of the stored shapes.
        double envelope[4] = {0, 0, 0, 0}, zmin = 0, zmax = 0;
        // The extent is calculated even when no index was found. The array order is min x, min y,
        // max x, max y.
        rc = DB_layer_calculate_envelope(conn, layer, nullptr, nullptr, 0, envelope, &zmin, &zmax);
        // A minimum above its maximum means there is no usable extent. The comparison is strict,
        // so a single point at 5, 5, 5, 5 still counts.
        if (rc != 0 || envelope[0] > envelope[2] || envelope[1] > envelope[3]) {
            // The call succeeds without an extent, so the error record is cleared to match the
            // returned 0. The layer's previous envelope stays, as do grid sizes and reference set
            // above.
            db_clear_zel_error(conn);
            return 0;
        }
        layer->envelope.minx = envelope[0];
        layer->envelope.miny = envelope[1];
        layer->envelope.maxx = envelope[2];
        layer->envelope.maxy = envelope[3];
        layer->zmextent.zmin = zmin;
        layer->zmextent.zmax = zmax;
        return 0;
    } catch (...) {
        // Every exception is reported as out of memory; changes already made to the layer are not
        // undone.
        return ZE_OUT_OF_SVMEM;
    }
}
