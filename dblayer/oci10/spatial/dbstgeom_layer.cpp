// Spatially enabling a user table for an ST_GEOMETRY layer (dbstgeom_feat.h):
// the shape column of the type added (with its points LOB clause) or taken
// as it is, then the layer's domain index.

#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dblayer_config.h"
#include "dboci.h"
#include "dbspix_io.h"
#include "dbstgeom_feat.h"
#include "dbstgeom_index.h"
#include "sql_string.h"
#include "zeldb_catalog.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords.h"
#include "zelwstr.h"

namespace {

constexpr int kNoSuchColumn = 904;
constexpr int kStgeomLayerInvalidStorage = -196;
constexpr int kNoShapes = -47; // no shapes to size a grid by
constexpr int kNotRegistered = -220, kBadColumnType = -114;
constexpr int kNumberType = 2, kIntegerType = 3; // the describe's Oracle types
constexpr ULONG kIsView = 0x20000000, kLoadOnly = 0x100000;
constexpr const char16_t* kDefaultLobStorage =
    u"STORE AS (CHUNK 8K CACHE ENABLE STORAGE IN ROW PCTVERSION 1)";

// The described type of "SELECT t.<column> FROM <table> t": 0 with its
// parameters, 904 when the table has no such column, or the failure.
int describeColumn(_DB_ConnectionRecord* conn, const std::u16string& table, const WCHAR* column,
                   DB_COLUMN_PARAMS* out) {
    const std::u16string sql = u"SELECT t." + std::u16string(column) + u" FROM " + table + u" t";
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc == 0)
        rc = db_sda_describe_params(&sda, out, 1);
    if (rc != 0 && rc != kNoSuchColumn)
        dberr(conn, db_sda_oci_error(&sda));
    db_sda_free(&sda);
    return rc;
}

} // namespace

int db_stgeom_column_of_type(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        DB_COLUMN_PARAMS described{};
        const int rc = describeColumn(conn, std::u16string(layer->owner) + u"." + layer->table,
                                      layer->spatial_column, &described);
        if (rc != 0)
            return rc > 0 ? int(ZE_DBMS_ERROR) : rc;
        return described.type == oradrv::ext::NTY &&
                       ZES_wstrcasecmp(described.type_name, u"ST_GEOMETRY") == 0
                   ? 0
                   : kStgeomLayerInvalidStorage;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// The LOB clause of the column's points: the layer keyword's, else the
// default. 0 or the keyword's failure.
int lobClause(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, std::u16string* lob) {
    *lob = kDefaultLobStorage;
    if (!layer->config_keyword[0])
        return 0;
    DBTUNE_KEYWORD_INFO* info = nullptr;
    if (const int rc = db_read_layer_config(conn, layer->config_keyword, &info))
        return rc;
    const WCHAR* v =
        info && info->found ? db_get_dbtune_str_param(info, DBTUNE_ST_GEOM_LOB_STORAGE) : nullptr;
    if (v && *v)
        *lob = v;
    return 0;
}

// Runs the DDL that makes the layer's column of the type ("<start> (<column>
// <owner>.ST_GEOMETRY NULL) LOB (<column>.points) <lob>"): 0, or its Oracle
// number, logged with the message and kept as the DBMS code.
int columnDdl(_DB_ConnectionRecord* conn, const std::u16string& start, const WCHAR* column,
              const std::u16string& lob, const char* failed) {
    const std::u16string sql = start + u" (" + column + u" " + conn->stgeom_owner +
                               u".ST_GEOMETRY NULL) LOB (" + column + u".points) " + lob;
    const int rc = db_execute_ddlsql(conn, sql.c_str(), 0, 3);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, failed, rc);
        conn->xerr.ext_error = rc;
    }
    return rc;
}

// The number of columns of the table: 0 with it, or the failure.
int columnCount(_DB_ConnectionRecord* conn, const std::u16string& table, int* count) {
    const std::u16string sql = u"SELECT * FROM " + table;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    DB_COLUMN_PARAMS first{};
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc == 0)
        rc = db_sda_describe_params(&sda, &first, 1); // sets the define count
    if (rc != 0)
        dberr(conn, db_sda_oci_error(&sda));
    *count = rc == 0 ? int(sda.ndfn_cols) : 0;
    db_sda_free(&sda);
    return rc;
}

// A table whose only column is the layer's, of a number type, made again
// with that column of the type (its rows hold no shapes yet): 0, -220
// without a registration, -114 for a column of another type, or the
// failure of the drop or the creation.
int convertColumn(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                  const std::u16string& table, const DB_COLUMN_PARAMS& described,
                  const ZE_REGINFO* reg) {
    if (!reg || (reg->id == 0 && reg->table[0] == 0)) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_alter_spatial_column:: Business table is not registed \n");
        return kNotRegistered;
    }
    if (described.type != kNumberType && described.type != kIntegerType) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_alter_spatial_column:: spatial column not INTEGER type. \n");
        return kBadColumnType;
    }
    std::u16string lob;
    int rc = lobClause(conn, layer, &lob);
    if (rc != 0)
        return rc;
    if ((rc = DB_table_drop(conn, table.c_str())) != 0) {
        ZES_print_zelerr(
            conn->error_log, 0,
            "S_enable_spatial_type_column:: Attempted to drop table and re-create(%d)\n", rc);
        return rc;
    }
    return columnDdl(conn, u"CREATE TABLE " + table, layer->spatial_column, lob,
                     "S_recreate_spatial_type_table::Error creating table(%d).\n");
}

} // namespace

int db_stgeom_enable_layer(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                           const ZE_REGINFO* reg) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
        const WCHAR* column = layer->spatial_column;
        // 1. The column as the table has it.
        DB_COLUMN_PARAMS described{};
        int rc = describeColumn(conn, table, column, &described);
        if (rc != 0 && rc != kNoSuchColumn)
            return rc;
        // 3. A view layer takes its view's column as it is.
        if (layer->eflags & kIsView)
            return 0;
        if (rc == kNoSuchColumn) {
            // 4. The column of the type, with its points' LOB storage.
            std::u16string lob;
            if ((rc = lobClause(conn, layer, &lob)) != 0)
                return rc;
            rc = columnDdl(conn, u"ALTER TABLE " + table + u" ADD", column, lob,
                           "S_enable_spatial_type_column::Error adding column(%d)");
            if (rc != 0)
                return rc;
        }
        // 5-6. A column of the type is used as it is; a column of another
        // type is made one of the type when it is the table's only column,
        // else kept unchanged.
        const bool ofType = described.type == oradrv::ext::NTY &&
                            ZES_wstrcasecmp(described.type_name, u"ST_GEOMETRY") == 0;
        if (rc == 0 && !ofType) {
            int columns = 0;
            if ((rc = columnCount(conn, table, &columns)) != 0)
                return rc > 0 ? int(ZE_DBMS_ERROR) : rc;
            if (columns == 1 && (rc = convertColumn(conn, layer, table, described, reg)) != 0)
                return rc;
        }
        // 9. The domain index, unless the layer is in load-only mode or
        // has no spatial index (first grid size -1). Grid sizes of 0 are
        // taken from the shapes the column holds; without any there is no
        // index yet.
        if ((layer->eflags & kLoadOnly) || layer->grid[0] < 0)
            return 0;
        if (layer->grid[0] == 0) {
            double g[3] = {0, 0, 0};
            rc = DB_layer_calculate_grid_sizes(conn, layer, &g[0], &g[1], &g[2]);
            if (rc == kNoShapes)
                return 0;
            if (rc != 0)
                return rc;
            for (int i = 0; i < 3; ++i)
                layer->grid[i] = g[i];
        }
        return DB_stgeom_create_index(conn, layer);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
