// Load-only mode and orphan shapes of a layer.

#include "dblayer_io_mode.h"

#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dblayer_io_user.h"
#include "dboci.h"
#include "dbtable_io_detail.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"

using dbadm::logf;
using dbadm::sqlf;

namespace {

constexpr LONG kRegMultiversion = 0x8;

int runLogged(_DB_ConnectionRecord* conn, const std::u16string& sql, int kind) {
    return db_layer_run_logged(conn, sql.c_str(), kind);
}

// The orphan delete of one table: key is its feature id column.
std::u16string orphanDelete(const WCHAR* table, const char* key, const _ZE_LayerRecord* layer,
                            const std::u16string& user, const std::u16string& adds) {
    const WCHAR* c = layer->spatial_column;
    std::u16string sql = sqlf("DELETE FROM %U WHERE NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = "
                              "%U.%s)",
                              table, c, user.c_str(), user.c_str(), c, table, key);
    if (!adds.empty())
        sql += sqlf(" AND  NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%s)", c, adds.c_str(),
                    adds.c_str(), c, table, key);
    return sql;
}

} // namespace

int DB_layer_set_load_only_mode(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                const ZE_REGINFO* reg) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        if (!db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
            return DB_LAYER_STORAGE_INVALID;
        const bool versioned = reg && (reg->flags & kRegMultiversion);
        const int n = static_cast<int>(layer->layer_id);
        if (!versioned)
            db_disable_user_trigger(conn, u"SPCOL_DEL_CASCADE", layer->layer_id);
        DB_layer_disable_feat_indices(conn, layer->layer_id);
        DB_layer_disable_spix_indices(conn, layer->layer_id);
        runLogged(conn, sqlf("DROP INDEX %U.A%d_IX1", layer->owner, n), DB_EXEC_DEFAULT);
        if (reg)
            runLogged(conn,
                      sqlf("DROP INDEX %U.R%d_ZEL_ROWID_UK", reg->owner, static_cast<int>(reg->id)),
                      DB_EXEC_DEFAULT);
        if (versioned)
            runLogged(conn, sqlf("DROP INDEX %U.A%d_IX1_a", layer->owner, n), DB_EXEC_DEFAULT);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_layer_delete_orphan_shapes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  LONG registration_id, bool commit) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        if (!db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
            return 0;
        const int kind = commit ? DB_EXEC_COMMIT : DB_EXEC_DEFAULT;
        WCHAR f[300], s[300];
        int rc = db_make_layer_table_names(conn, layer->layer_id, f, s, 300);
        if (rc != 0)
            return rc;
        const std::u16string user = std::u16string(layer->owner) + u"." + layer->table;
        const std::u16string adds =
            registration_id > 0 ? sqlf("%U.A%d", layer->owner, static_cast<int>(registration_id))
                                : std::u16string();
        const int n = static_cast<int>(layer->layer_id);
        if ((rc = runLogged(conn, orphanDelete(f, "fid", layer, user, adds), kind)) != 0) {
            logf(conn, "db_layer_delete_orphan_shapes (%d) Execute  error (%d).\n", n, rc);
            logf(conn, "Error when deleting orphan shapes from the feature table.\n");
            return rc > 0 ? ZE_DBMS_ERROR : rc;
        }
        if ((rc = runLogged(conn, orphanDelete(s, "sp_fid", layer, user, adds), kind)) != 0) {
            logf(conn, "db_layer_delete_orphan_shapes (%d) Execute error (%d).\n", n, rc);
            logf(conn, "Error when deleting orphan shapes entries from the spatial index table.\n");
            return rc > 0 ? ZE_DBMS_ERROR : rc;
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
