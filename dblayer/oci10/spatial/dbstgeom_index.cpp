// The ST_GEOMETRY domain index (dbstgeom_index.h).

#include "dbstgeom_index.h"

#include <cstdio>
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dblayer_config.h"
#include "dbname.h"
#include "dboci.h"
#include "dbspix_io.h"
#include "dbstgeom_sref.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// Builds and runs the DDL that gives a shape column its domain index and its area and len indexes.
// DB_stgeom_create_index reads the layer's configuration and hands it to db_stgeom_create_index,
// which drops the old index, runs the CREATE inside a PL/SQL block and turns the Oracle code that
// comes back into an engine code in the connection's error record. The by-schema variant sends its
// CREATE directly and returns that call's result. Both look up the srid first, because the
// parameter text needs it.
constexpr int32_t kIndexExists = -29879;
constexpr int kSqlUnits = 2048;

std::u16string widen(const char* s) {
    std::u16string out;
    // Going through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9, not
    // 0xFFE9.
    while (*s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
    return out;
}

// Hook for further index parameters of the configuration: none.
int S_set_index_parameters(std::u16string&, const _ZE_LayerRecord*, const DBTUNE_KEYWORD_INFO*) {
    return 0;
}

} // namespace

std::u16string db_stgeom_index_parameters(const _ZE_LayerRecord* layer, LONG srid) {
    char text[256];
    // Grids 10, 0, 0 with srid 4 give "ST_GRIDS=10.000000000000,0.000000000000,0.000000000000
    // ST_SRID=4 ST_COMMIT_ROWS=10000". A finite value with 12 decimals has at least 14 characters,
    // so the width of 13 adds no blanks.
    std::snprintf(text, sizeof text,
                  "ST_GRIDS=%13.12lf,%13.12lf,%13.12lf ST_SRID=%d ST_COMMIT_ROWS=10000",
                  layer->grid[0], layer->grid[1], layer->grid[2], static_cast<int>(srid));
    return widen(text);
}

int DB_stgeom_create_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    DBTUNE_KEYWORD_INFO* config = nullptr;
    // Without a keyword the configuration stays null, and the index is built from the layer record
    // alone.
    if (layer->config_keyword[0]) {
        const int rc = db_read_layer_config(conn, layer->config_keyword, &config);
        if (rc != 0)
            return rc;
    }
    return db_stgeom_create_index(conn, layer, nullptr, config);
}

int db_stgeom_create_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, const void*,
                           const DBTUNE_KEYWORD_INFO* config) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    // db_stgeom_enable_layer replaces a first size of 0 with calculated sizes before it gets here,
    // so a 0 at this point still means no index.
    if (layer->grid[0] == 0 || layer->grid[0] == -1)
        return 0;
    try {
        WCHAR name[DB_NAME_UNITS * 2 + 16];
        db_make_business_shape_index_name(static_cast<int>(layer->layer_id), layer->owner, name);
        LONG srid = 0;
        // The srid is fetched before the drop, so a failed lookup leaves the existing index in
        // place.
        int rc = db_stgeom_get_auth_srid(conn, layer, &srid);
        if (rc != 0)
            return rc;
        WCHAR drop[DB_NAME_UNITS * 2 + 32];
        ZES_wsprintf(drop, "DROP INDEX %U", name);
        // The result is ignored, since a first build has no index to drop.
        db_execute_ddlsql(conn, drop, 0, DB_EXEC_RESET);

        // The quotes around the parameters are doubled because this text becomes a literal inside
        // the PL/SQL block; Oracle reads each pair as one quote.
        std::u16string create =
            u"CREATE INDEX " + std::u16string(name) + u" ON " + layer->owner + u"." + layer->table +
            u"(" + layer->spatial_column + u") INDEXTYPE IS " + conn->stgeom_owner +
            u".ST_SPATIAL_INDEX PARAMETERS(''" + db_stgeom_index_parameters(layer, srid);
        // The call comes before the closing quotes are added, so text appended by the hook would
        // fall inside PARAMETERS.
        rc = S_set_index_parameters(create, layer, config);
        if (rc != 0)
            return rc;
        create += u"'')';";
        // The handler catches a failing CREATE, so the block itself still succeeds and the failure
        // shows in :sql_code. Without an exception nothing is assigned and code keeps its initial
        // 0.
        const std::u16string block = u"BEGIN EXECUTE IMMEDIATE '" + create +
                                     u" EXCEPTION WHEN OTHERS THEN  :sql_code := SQLCODE;  "
                                     u":error_str := SQLERRM;  END;";
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 2;
        rc = db_sda_prepare_stmt(&sda, block.c_str());
        if (rc != 0) {
            db_sda_free(&sda);
            return rc;
        }
        int32_t code = 0;
        WCHAR error[512] = {0};
        int16_t error_ind = 0;
        // Counts bytes, not characters: 1024 going in, and the length of the returned text coming
        // out.
        uint16_t error_len = sizeof error;
        rc = db_sda_bind_by_name(&sda, ":sql_code", &code, 4, oradrv::ext::INT, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&sda, ":error_str", error, sizeof error, oradrv::ext::STR,
                                     &error_ind, &error_len);
        if (rc == 0)
            rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
        // This branch covers failures to bind or run the block, not a failing CREATE. The error is
        // read from the statement before the statement is freed.
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&sda));
            db_sda_free(&sda);
            return ZE_DBMS_ERROR;
        }
        db_sda_free(&sda);
        if (code == 0 || code == kIndexExists)
            return 0;
        ZE_ERRORW& x = conn->xerr;
        std::memset(&x, 0, sizeof x);
        // Codes strictly between -20999 and -20000 are application errors and shift into the
        // engine's range: -20092 becomes -92. Other codes go to ext_error under ZE_DBMS_ERROR.
        if (code > -20999 && code < -20000) {
            x.zel_error = code + 20000;
            x.ext_error = 0;
        } else {
            x.zel_error = ZE_DBMS_ERROR;
            x.ext_error = code;
        }
        ZES_wstrncpy(x.err_msg1, u"Error executing PL/SQL Block db_stgeom_create_index",
                     ZE_ERR_MSG1_LEN - 1);
        const int result = x.zel_error;
        if (error_ind == -1 || error[0] == 0)
            return result;
        size_t units = error_len / sizeof(WCHAR);
        // Leaves room for the terminator: at most 511 of the 512 units hold text.
        if (units > sizeof error / sizeof(WCHAR) - 1)
            units = sizeof error / sizeof(WCHAR) - 1;
        error[units] = 0;
        // The search goes by message text, so 20092 is also found beneath a different outer code.
        // The record is then reduced to the grid error alone.
        if (ZES_wstrstr(error, u"20092") != nullptr) {
            x.zel_error = DB_GRID_TOO_SMALL;
            x.err_msg1[0] = 0;
            x.ext_error = 0;
            return DB_GRID_TOO_SMALL;
        }
        ZES_wstrncpy(x.err_msg2, error, ZE_ERR_MSG2_LEN - 1);
        return result;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_stgeom_create_index_by_schema(_DB_ConnectionRecord* conn, const WCHAR* table,
                                     const WCHAR* index, const void*, _ZE_LayerRecord* layer) {
    if (!conn || !table || !index || !layer)
        return ZE_INVALID_POINTER;
    try {
        ZES_print_zelerr(conn->error_log, 1, "\nSQL_TYPE Domain Index: %U on Table: %U\n", index,
                         table);
        LONG srid = 0;
        int rc = db_stgeom_get_auth_srid(conn, layer, &srid);
        if (rc != 0)
            return rc;
        // This statement is not nested in a block, so its quotes are single. No drop precedes it,
        // and the table name is used as passed in.
        const std::u16string sql = u"CREATE INDEX " + std::u16string(index) + u" ON " + table +
                                   u"(" + layer->spatial_column + u") INDEXTYPE IS " +
                                   conn->stgeom_owner + u".ST_SPATIAL_INDEX PARAMETERS('" +
                                   db_stgeom_index_parameters(layer, srid) + u"')";
        return db_execute_ddlsql(conn, sql.c_str(), 1, DB_EXEC_RESET);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_stgeom_create_type_indexes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    if (layer->eflags & 0x2)
        return 0;
    WCHAR sql[kSqlUnits];
    // Layer 12 gets st_area_idx12$. The index name has no owner, so Oracle creates it in the
    // session's current schema.
    ZES_wsprintf(sql, "CREATE INDEX st_area_idx%d$ ON %U.%U(%U.area)",
                 static_cast<int>(layer->layer_id), layer->owner, layer->table,
                 layer->spatial_column);
    int rc = db_execute_ddlsql(conn, sql, 1, DB_EXEC_RESET);
    if (rc != 0)
        return rc;
    // Oracle commits DDL by itself, so the area index stays when this second statement fails.
    ZES_wsprintf(sql, "CREATE INDEX st_len_idx%d$ ON %U.%U(%U.len)",
                 static_cast<int>(layer->layer_id), layer->owner, layer->table,
                 layer->spatial_column);
    return db_execute_ddlsql(conn, sql, 1, DB_EXEC_RESET);
}
