// A layer's grid sizes and spatial index on DB2 (see dbspix_io.h).

#include "dbspix_io.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dbcli.h"
#include "dbconn.h"
#include "dbenvp_io.h"
#include "dberror.h"
#include "dblayer_io_index.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbsystab_util.h"
#include "dbtrans.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zellayergrid.h"

using namespace db2cli;

namespace {

// Any one of these bits in a layer's eflags selects the estimate that reads every stored envelope;
// with none of them set, the extent and a row count are enough.
constexpr ULONG kSpixLinesOrAreas = 0x4001c;
// Rows per fetch, and also the stride of the column arrays: the vectors, the binds and the execute
// call must all use the same value.
constexpr int kSpixRows = 250;
constexpr double kSpixMinimumGrid = 256;

// The failure of a grid statement: logged, the connection's extended error.
int spixFailure(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const std::u16string& sql, int rc) {
    // The message lives in def, so it is printed and recorded on the connection before
    // db_cli_free.
    ZES_print_zelerr(conn->error_log, 0,
                     "DB_layer_calculate_grid_sizes Error: %d, %U\nDB_layer_calculate_grid_sizes: "
                     "%U\n",
                     static_cast<int>(def->native_error), def->message, sql.c_str());
    // A lost connection keeps its own code so that callers can tell it apart; every other failure
    // becomes DB_CLI_ERR_DBMS.
    db_dberr_of(conn, def, rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS);
    // The statement is released here, so a caller returns this result directly and must not free
    // def again.
    db_cli_free(def);
    return rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
}

// Every stored shape's envelope into the estimator.
int spixFromEnvelopes(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, const WCHAR* table,
                      double* g1, double* g2, double* g3) {
    ZE_LAYERGRID grid = nullptr;
    int rc = ZES_LayerGrid_create_from_coordref(&grid, layer->coordref);
    if (rc != 0)
        return rc == -999 ? ZE_OUT_OF_SVMEM : rc;
    const WCHAR* c = layer->spatial_column;
    const std::u16string sql =
        db2sys::sqlf("SELECT %s.ST_MinX(%U),%s.ST_MinY(%U),%s.ST_MaxX(%U),%s.ST_MaxY(%U) FROM %U ",
                     "DB2GSE", c, "DB2GSE", c, "DB2GSE", c, "DB2GSE", c, table);
    // Values are stored column by column: with 250 rows a batch, column k starts at element 250 *
    // k, so the maximum x values begin at 500.
    std::vector<double> v(4 * size_t(kSpixRows));
    std::vector<SQLLEN> ind(4 * size_t(kSpixRows));
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql.c_str());
    for (int k = 0; rc == 0 && k < 4; ++k)
        rc = db_cli_define_by_pos(&def, SQL_C_DOUBLE, &v[size_t(k) * kSpixRows], sizeof(double),
                                  &ind[size_t(k) * kSpixRows]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, kSpixRows);
    // A result without rows is no failure here; the fetch loop below decides when the rows end.
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        ZES_LayerGrid_free(grid);
        return spixFailure(conn, &def, sql, rc);
    }
    long applied = 0;
    for (;;) {
        rc = db_cli_fetch(&def);
        if (rc == DB_CLI_END_OF_ROWS)
            break;
        if (rc != 0) {
            ZES_LayerGrid_free(grid);
            return spixFailure(conn, &def, sql, rc);
        }
        // The last batch may be shorter than the arrays, so only def.rows entries are read; those
        // beyond may be left from the batch before.
        for (SQLULEN r = 0; r < def.rows; ++r) {
            // One NULL coordinate is enough to skip the row, since its buffer element then holds
            // no value of this row.
            bool null = false;
            for (int k = 0; k < 4; ++k)
                null = null || ind[size_t(k) * kSpixRows + r] == SQL_NULL_DATA;
            if (null)
                continue;
            const ZE_ENVELOPE e{v[r], v[kSpixRows + r], v[2 * size_t(kSpixRows) + r],
                                v[3 * size_t(kSpixRows) + r]};
            // From here on both def and grid are owned by this function, so each early exit has to
            // release both.
            if ((rc = ZES_LayerGrid_apply_envelope(grid, &e)) != 0) {
                db_cli_free(&def);
                ZES_LayerGrid_free(grid);
                return rc == -999 ? ZE_OUT_OF_SVMEM : rc;
            }
            ++applied;
        }
    }
    db_cli_free(&def);
    // With no envelope applied the estimator is not asked, and the sizes stay at the zeros the
    // caller set.
    rc = applied == 0 ? DB_SPIX_NO_GRID : ZES_LayerGrid_get_grid_sizes(grid, g1, g2, g3);
    ZES_LayerGrid_free(grid);
    return rc;
}

// The number of the layer's rows with a shape.
int spixCountShapes(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                    int32_t* count) {
    // The count has no GROUP BY, so it gives one row even for an empty table, and a fetch without
    // a row can be treated as a failure.
    const std::u16string sql =
        db2sys::sqlf("SELECT COUNT(*) FROM %U WHERE %U.%U IS NOT NULL", table, table, column);
    SQLLEN ind = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, count, sizeof *count, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0)
        return spixFailure(conn, &def, sql, rc);
    db_cli_free(&def);
    return 0;
}

} // namespace

int DB_layer_calculate_grid_sizes(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, double* g1,
                                  double* g2, double* g3) {
    if (conn == nullptr || layer == nullptr || g1 == nullptr || g2 == nullptr || g3 == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // The names are spliced into the SQL text and cannot be bound as markers, so they are checked
    // before any statement is built.
    if (db_query_check_name(layer->owner, 0) != 0 || db_query_check_name(layer->table, 0) != 0 ||
        db_query_check_name(layer->spatial_column, 0) != 0)
        return DB_ENVELOPE_SYNTAX;
    WCHAR table[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, layer->owner, layer->table, table);
    *g1 = *g2 = *g3 = 0;
    if ((layer->eflags & kSpixLinesOrAreas) != 0)
        return spixFromEnvelopes(conn, layer, table, g1, g2, g3);
    double e[4] = {layer->envelope.minx, layer->envelope.miny, layer->envelope.maxx,
                   layer->envelope.maxy};
    // The extent on the layer record is used when there is one; the stored shapes are consulted
    // only when it is empty.
    if (db_envelope_is_empty(e)) {
        double zmin = 0, zmax = 0;
        const int rc =
            DB_layer_calculate_envelope(conn, layer, nullptr, nullptr, 0, e, &zmin, &zmax);
        if (rc != 0)
            return rc;
    }
    const double width = e[2] - e[0], height = e[3] - e[1];
    // Written as a negated comparison so that a NaN extent is rejected too, as are points that all
    // share one x or one y.
    if (!(width > 0) || !(height > 0))
        return DB_SPIX_NO_GRID;
    int32_t shapes = 0;
    int rc = spixCountShapes(conn, table, layer->spatial_column, &shapes);
    if (rc != 0)
        return rc;
    // This also guards the division that follows. An extent of 1000 by 400 with 40 shapes gives
    // sqrt(400000 / 40) = 100 as the side; the second and third sizes stay 0.
    if (shapes <= 0)
        return DB_SPIX_NO_GRID;
    *g1 = std::sqrt(width * height / shapes);
    // The grid in system units: the envelope of one cell from the origin.
    const SG_ENVELOPE cell{e[0], e[1], e[0] + *g1, e[1] + *g1};
    int64_t system[4];
    if ((rc = SgsEnvelopeToSystem(layer->coordref, &cell, system)) != 0) {
        *g1 = 0;
        return ZES_map_shape_error_to_zel(rc);
    }
    // The cell is measured by its x side only: 255 system units give no grid, 256 are accepted.
    // The size is set back to 0 so that a failed call leaves no proposal behind.
    if (double(system[2] - system[0]) < kSpixMinimumGrid) {
        *g1 = 0;
        return DB_SPIX_NO_GRID;
    }
    return 0;
}

int DB_layer_generate_spix(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int quiet) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    DB_layer_disable_attr_indices(conn, layer->layer_id);
    // The result of the drop is not looked at, so any extended error it left is cleared before the
    // creation can report its own.
    DB_instance_clear_xerr(conn);
    // A failure returns before the commit below, with the creation's code.
    int rc = DB_layer_enable_attr_indices(conn, layer);
    if (rc != 0)
        return rc;
    if ((rc = DB_trans_def_commit(conn)) != 0) {
        ZES_print_zelerr(conn->error_log, 0, "Error (%d), Performing commit\n", rc);
        return rc;
    }
    if (!quiet)
        std::printf("Generated Spatial Index\n");
    return 0;
}

int DB_layer_sp_stats(_DB_ConnectionRecord*, _ZE_LayerRecord*, DB_SpixStats*) {
    return DB_SPIX_NOT_OFFERED;
}
