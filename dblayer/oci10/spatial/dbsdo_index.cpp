// The spatial index of SDO_GEOMETRY layers.

#include "dbsdo_index.h"

#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbinstance_io.h"
#include "dblayer_config.h"
#include "dbname.h"
#include "dboci.h"
#include "dbtable_io.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// The first four are DBMS error numbers compared with statement results; kSdoIndexSqlUnits is the
// size of the statement buffers, in WCHAR units and not bytes.
enum {
    kSdoIndexNoIndex = 1418, // the index does not exist
    kIndexExists = 29879,    // a domain index of the column exists already
    kSdoIndexNameUsed = 1702,
    kSdoIndexNoData = 1403,
    kSdoIndexSqlUnits = 2048,
};

// The narrow form fills the %s of the CREATE statements, the wide form is appended to error
// messages.
const char kIndexType[] = "MDSYS.SPATIAL_INDEX";
const char16_t kIndexTypeW[] = u"MDSYS.SPATIAL_INDEX";

ZE_ERRLOG* sdoIndexLogOf(_DB_ConnectionRecord* conn) {
    return conn ? conn->error_log : nullptr;
}

bool unmanaged(const _ZE_LayerRecord* layer) {
    return (layer->layer_flags & DB_SDO_INDEX_UNMANAGED) != 0;
}

// A first grid size of exactly -1.0 is the mark for "no index". Creating or rebuilding the index
// of such a layer drops it instead.
bool noSpatialIndex(const _ZE_LayerRecord* layer) {
    return layer->grid[0] == -1.0;
}

const WCHAR* keywordOf(const _ZE_LayerRecord* layer) {
    return layer->config_keyword[0] != 0 ? layer->config_keyword : u"DEFAULTS";
}

// The failure of an index statement: logged with the statement, the DBMS
// number put into the extended error's engine slot (or -51 with the number
// as the database code), the index type appended to its message, the DDL
// rolled back.
void ddlFailed(_DB_ConnectionRecord* conn, const char* what, int rc, const WCHAR* sql,
               bool engine_code) {
    ZES_print_zelerr(sdoIndexLogOf(conn), 0, "%s ExImmed Error (%d)\nSQL:\n%U\n\n", what, rc, sql);
    if (engine_code) {
        conn->xerr.zel_error = ZE_DBMS_ERROR;
        conn->xerr.ext_error = rc;
    } else {
        conn->xerr.zel_error = rc;
    }
    dberr_append_msg(conn, kIndexTypeW);
    db_rollback_ddlsql(conn);
}

// Whether `select` names a column of a named object type: 0, -114, or the
// prepare's code.
int columnHoldsObjects(_DB_ConnectionRecord* conn, const WCHAR* select) {
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, select);
    DB_COLUMN_PARAMS column;
    std::memset(&column, 0, sizeof column);
    if (rc == 0)
        rc = db_sda_describe_params(&sda, &column, 1);
    // Released before the code is examined, so that success and failure both give the descriptor
    // back.
    db_sda_free(&sda);
    if (rc != 0)
        return rc;
    return column.type == oradrv::ext::NTY ? 0 : DB_SDO_INDEX_NOT_OBJECT;
}

} // namespace

// Reads the layer's configuration and passes it to db_sqltype_create_index, which does the work.
int DB_sqltype_create_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    DBTUNE_KEYWORD_INFO* config = nullptr;
    int rc = db_read_layer_config(conn, keywordOf(layer), &config);
    if (rc != 0)
        return rc;
    _DB_SdoLayerConfig sdo;
    std::memset(&sdo, 0, sizeof sdo);
    if ((rc = db_get_sdo_layer_config(config, &sdo)) != 0)
        return rc;
    // Values of zero or less, including the -1 that would leave a setting out of the clause, are
    // replaced. On this route both limits are therefore positive when the parameters are
    // generated.
    if (sdo.maxlevel <= 0)
        sdo.maxlevel = 30;
    if (sdo.commit_interval <= 0)
        sdo.commit_interval = 100;
    return db_sqltype_create_index(conn, layer, &sdo);
}

int db_sqltype_create_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                            const _DB_SdoLayerConfig* sdo) {
    if (conn == nullptr || layer == nullptr || sdo == nullptr)
        return ZE_INVALID_POINTER;
    // The drop's result is only logged; the caller gets 0 even if the drop failed.
    if (noSpatialIndex(layer)) {
        const int dropped = db_sqltype_drop_index(conn, layer);
        ZES_print_zelerr(sdoIndexLogOf(conn), 1, "db_sqltype_create_index: drop_spidx ret=%d\n",
                         dropped);
        return 0;
    }
    WCHAR sql[kSdoIndexSqlUnits];
    ZES_wsprintf(sql, "SELECT %U FROM %U.%U", layer->spatial_column, layer->owner, layer->table);
    int rc = columnHoldsObjects(conn, sql);
    if (rc != 0)
        return rc;
    // The owner is passed for the name here, hence the larger buffer. The drop, the rebuild and
    // the statistics pass null for it.
    WCHAR index[DB_NAME_UNITS * 2 + 16];
    db_make_business_shape_index_name(int(layer->layer_id), layer->owner, index);
    ZES_wsprintf(sql, "CREATE INDEX %U ON %U.%U(%U) INDEXTYPE IS %s ", index, layer->owner,
                 layer->table, layer->spatial_column, kIndexType);
    // A kind without parameters is indexed without them.
    db_sqltype_gen_index_parameters(sql, kSdoIndexSqlUnits, layer, sdo);
    // Checked just before the statement would run, so a column that does not hold objects is
    // reported for an unmanaged layer too.
    if (unmanaged(layer))
        return 0;
    rc = db_execute_ddlsql(conn, sql, 0, 3);
    // Two failures are tolerated. A name already in use still goes on to the statistics, while an
    // existing domain index on the column returns 0 at once.
    if (rc != 0 && rc != kSdoIndexNameUsed && rc != kIndexExists) {
        ddlFailed(conn, "db_sqltype_create_index()", rc, sql, true);
        return ZE_DBMS_ERROR;
    }
    if (rc == kIndexExists)
        return 0;
    return S_analyze_sqltype_index_table(conn, layer->layer_id, layer->owner);
}

// Can be repeated: an index that does not exist counts as dropped. An unmanaged layer is left
// alone and also returns 0.
int db_sqltype_drop_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    if (unmanaged(layer))
        return 0;
    WCHAR index[DB_NAME_UNITS + 16];
    db_make_business_shape_index_name(int(layer->layer_id), nullptr, index);
    WCHAR sql[kSdoIndexSqlUnits];
    ZES_wsprintf(sql, "DROP INDEX %U ", index);
    const int rc = db_execute_ddlsql(conn, sql, 0, 3);
    if (rc == 0 || rc == kSdoIndexNameUsed || rc == kSdoIndexNoIndex)
        return 0;
    ddlFailed(conn, "db_sqltype_drop_index()", rc, sql, false);
    return rc;
}

int db_sqltype_alter_index_rebuild(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    if (noSpatialIndex(layer)) {
        const int dropped = db_sqltype_drop_index(conn, layer);
        ZES_print_zelerr(sdoIndexLogOf(conn), 1,
                         "db_sqltype_alter_index_rebuild: drop_spidx  rc=%d\n", dropped);
        return 0;
    }
    DBTUNE_KEYWORD_INFO* config = nullptr;
    int rc = db_read_layer_config(conn, keywordOf(layer), &config);
    if (rc != 0)
        return rc;
    _DB_SdoLayerConfig sdo;
    if ((rc = db_get_sdo_layer_config(config, &sdo)) != 0)
        return rc;
    WCHAR index[DB_NAME_UNITS + 16];
    db_make_business_shape_index_name(int(layer->layer_id), nullptr, index);
    WCHAR sql[kSdoIndexSqlUnits];
    ZES_wsprintf(sql, "ALTER INDEX %U REBUILD ", index);
    rc = db_execute_ddlsql(conn, sql, 0, 3);
    // Unlike the drop, a rebuild treats a missing index as a failure.
    if (rc != 0 && rc != kSdoIndexNameUsed) {
        ddlFailed(conn, "db_sqltype_alter_index_rebuild()", rc, sql, false);
        return rc;
    }
    return S_analyze_sqltype_index_table(conn, layer->layer_id, layer->owner);
}

// Appends a PARAMETERS clause to the statement in place. The text is written only at the very end,
// so an error or a layer without settings leaves it as it was, still a complete statement. A
// setting of -1 is left out.
int db_sqltype_gen_index_parameters(WCHAR* statement, int units, const _ZE_LayerRecord* layer,
                                    const _DB_SdoLayerConfig* sdo) {
    if (statement == nullptr || layer == nullptr || sdo == nullptr)
        return ZE_INVALID_POINTER;
    LONG kind = 0;
    LFLOAT v1, v2, v3;
    const int rc = ZES_layerinfo_get_spatial_index(layer, &kind, &v1, &v2, &v3, 0);
    if (rc != 0)
        return rc;
    if (kind == ZE_SPATIALINDEX_NONE)
        return 0;
    if (kind != ZE_SPATIALINDEX_RTREE && kind != ZE_SPATIALINDEX_AUTOMATIC)
        return DB_SDO_INDEX_KIND;
    std::u16string clause = u"PARAMETERS('";
    // The length of the bare opening, compared later to see whether a setting was added at all.
    const size_t empty = clause.size();
    WCHAR piece[DBTUNE_SYSTEM_TEXT_UNITS + 40];
    if (sdo->maxlevel != -1) {
        ZES_wsprintf(piece, "SDO_MAXLEVEL = %d,", int(sdo->maxlevel));
        clause += piece;
    }
    if (sdo->commit_interval != -1) {
        ZES_wsprintf(piece, "SDO_COMMIT_INTERVAL = %d,", int(sdo->commit_interval));
        clause += piece;
    }
    if (sdo->index_shape[0] != 0) {
        clause += u" ";
        clause += sdo->index_shape;
        clause += u",";
    }
    if (clause.size() == empty)
        return 0;
    // Each piece ends in a comma, and the last one is cut off here. A level of 30 and an interval
    // of 100 give PARAMETERS('SDO_MAXLEVEL = 30,SDO_COMMIT_INTERVAL = 100').
    clause.pop_back();
    clause += u"')";
    std::u16string whole = std::u16string(statement) + u" " + clause;
    // The extra unit is the terminating zero, as units is the capacity of the whole buffer.
    if (whole.size() + 1 > size_t(units))
        return DB_SDO_INDEX_KIND;
    std::memcpy(statement, whole.c_str(), (whole.size() + 1) * sizeof(WCHAR));
    return 0;
}

// Creates an index from names given by the caller, without a layer. No DBMS error is tolerated
// here, not even a name in use, and no statistics are gathered.
int db_sqltype_create_index_by_param(_DB_ConnectionRecord* conn, const WCHAR* table,
                                     const WCHAR* index, const WCHAR* column,
                                     const WCHAR* parameters, const WCHAR* keyword) {
    if (conn == nullptr || table == nullptr || index == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR sql[kSdoIndexSqlUnits];
    ZES_wsprintf(sql, "SELECT %U FROM %U", column, table);
    int rc = columnHoldsObjects(conn, sql);
    if (rc != 0)
        return rc;
    DBTUNE_KEYWORD_INFO* config = nullptr;
    if ((rc = db_read_layer_config(conn, keyword, &config)) != 0)
        return rc;
    std::u16string text;
    // Configured text wins over the caller's: first the A-table setting, then the general one,
    // then parameters. A null parameters becomes a single blank, while an empty string leaves the
    // clause out.
    if (config != nullptr && config->found) {
        text = db_get_dbtune_str_param(config, DBTUNE_SDO_A_INDEX_SHAPE);
        if (text.empty())
            text = db_get_dbtune_str_param(config, DBTUNE_SDO_INDEX_SHAPE);
    }
    if (text.empty())
        text = parameters != nullptr ? parameters : u" ";
    ZES_wsprintf(sql, "CREATE INDEX %U ON %U(%U) INDEXTYPE IS %s ", index, table, column,
                 kIndexType);
    if (!text.empty()) {
        // The longer statement is built in a second buffer because sql is itself an input to the
        // formatting.
        WCHAR with[kSdoIndexSqlUnits];
        if (ZES_wsprintf(with, "%U PARAMETERS('%U')", sql, text.c_str()) < 0)
            return ZE_INVALID_PARAM_VALUE;
        ZES_wstrcpy(sql, with);
    }
    rc = db_execute_ddlsql(conn, sql, 0, 3);
    if (rc == 0)
        return 0;
    ddlFailed(conn, "db_sqltype_create_index_by_param()", rc, sql, false);
    return ZE_DBMS_ERROR;
}

// Finds the table that stores the index in USER_SDO_INDEX_METADATA, then gathers optimizer
// statistics on it. Its result becomes the result of the create or rebuild that called it.
int S_analyze_sqltype_index_table(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* owner) {
    if (conn == nullptr || owner == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR index[DB_NAME_UNITS + 16];
    db_make_business_shape_index_name(int(layer_id), nullptr, index);
    // The define below is given 320 bytes, that is 160 units, so the last of the 161 zeroed units
    // remains as a terminator.
    WCHAR index_table[161] = {0};
    int16_t ind = 0;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, u"select sdo_index_table from USER_SDO_INDEX_METADATA "
                                       u"where sdo_index_name = :idx_name");
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    // The bind length is in bytes and includes the terminator: a name of 10 units is bound with 22
    // bytes.
    rc = db_sda_bind_by_name(&sda, ":idx_name", index,
                             int32_t((ZES_wstrlen(index) + 1) * sizeof(WCHAR)), oradrv::ext::STR,
                             nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, index_table, 320, oradrv::ext::STR, &ind, nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc != 0) {
        // The error is read from the descriptor, so this must come before db_sda_free.
        dberr(conn, db_sda_oci_error(&sda));
        if (rc == kSdoIndexNoData) {
            conn->xerr.zel_error = ZE_DBMS_ERROR;
            conn->xerr.ext_error = kSdoIndexNoData;
        }
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    db_sda_free(&sda);
    // An index without a storage table has nothing to analyze, which is no failure.
    if (index_table[0] == 0)
        return 0;
    WCHAR sql[kSdoIndexSqlUnits];
    ZES_wsprintf(sql, "BEGIN DBMS_STATS.gather_table_stats ('%U','%U'); END;", owner, index_table);
    rc = db_execute_ddlsql(conn, sql, 0, 3);
    switch (rc) {
    case 0:
        return 0;
    case 942:
        return ZE_TABLE_NOEXIST;
    case 1031:
        return DB_ERR_NO_PRIVILEGE;
    default:
        // Negative codes are passed through unchanged; other DBMS numbers are reduced to
        // ZE_DBMS_ERROR.
        return rc < 0 ? rc : ZE_DBMS_ERROR;
    }
}
