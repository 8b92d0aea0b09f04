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
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

constexpr int kNoSuchColumn = 904;
constexpr int kInvalidStorage = -196;
constexpr int kNoShapes = -47; // no shapes to size a grid by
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
                   : kInvalidStorage;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_stgeom_enable_layer(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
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
            std::u16string lob = kDefaultLobStorage;
            if (layer->config_keyword[0]) {
                DBTUNE_KEYWORD_INFO* info = nullptr;
                if ((rc = db_read_layer_config(conn, layer->config_keyword, &info)) != 0)
                    return rc;
                const WCHAR* v = info && info->found
                                     ? db_get_dbtune_str_param(info, DBTUNE_ST_GEOM_LOB_STORAGE)
                                     : nullptr;
                if (v && *v)
                    lob = v;
            }
            const std::u16string add = u"ALTER TABLE " + table + u" ADD (" + column + u" " +
                                       conn->stgeom_owner + u".ST_GEOMETRY NULL) LOB (" + column +
                                       u".points) " + lob;
            rc = db_execute_ddlsql(conn, add.c_str(), 0, 3);
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "S_enable_spatial_type_column::Error adding column(%d)", rc);
                conn->xerr.ext_error = rc;
                return rc;
            }
        }
        // 5-6. A column of the type is used as it is; a column of another
        // type in a table with further columns is kept unchanged.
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
