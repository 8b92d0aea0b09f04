// Load-only mode and orphan shapes of a layer.

#include "dblayer_io_mode.h"

#include <cstdlib>
#include <string>

#include "dbadm_util.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dblayer_io_normal.h"
#include "dblayer_io_user.h"
#include "dbname.h"
#include "dboci.h"
#include "dbtable_io_detail.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"

using dbadm::logf;
using dbadm::sqlf;

namespace {

// Prepares a layer for bulk loading by disabling its indexes and trigger, and deletes shape rows
// that no business row refers to any more. The orphan delete builds one statement for the feature
// table and one for the spatial index table, and can narrow both to the ids listed in a log file.
// How they run depends on that log file and the registration: as plain text, with a bound data id,
// or through statements cached per registration. The feature table is handled first, and an error
// there leaves the spatial index table untouched.
constexpr LONG kLayerIoModeRegMultiversion = 0x8;
constexpr LONG kLogStandalone = 0x10;

int layerIoModeRunLogged(_DB_ConnectionRecord* conn, const std::u16string& sql, int kind) {
    return db_layer_run_logged(conn, sql.c_str(), kind);
}

// The orphan delete of one table: key is its feature id column; ids, when
// not empty, the log file's data table and condition that list the ids to
// look at.
std::u16string orphanDelete(const WCHAR* table, const char* key, const _ZE_LayerRecord* layer,
                            const std::u16string& user, const std::u16string& adds,
                            const std::u16string& data, const std::u16string& condition) {
    // For a spatial column SHAPE, owner GIS, table ROADS and registration 12, a row goes only if
    // its id is found neither in GIS.ROADS.SHAPE nor in GIS.A12.SHAPE. NOT EXISTS also copes with
    // null shape columns, where NOT IN would match no row at all.
    const WCHAR* c = layer->spatial_column;
    std::u16string sql = sqlf("DELETE FROM %U WHERE ", table);
    if (!data.empty())
        sql +=
            sqlf("%s IN (SELECT zel_row_id FROM %U %U) AND ", key, data.c_str(), condition.c_str());
    sql += sqlf("NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%s)", c, user.c_str(), user.c_str(),
                c, table, key);
    // Shapes of versioned rows may be referred to from the adds table alone, so without this test
    // they would be deleted while in use.
    if (!adds.empty())
        sql += sqlf(" AND  NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%s)", c, adds.c_str(),
                    adds.c_str(), c, table, key);
    return sql;
}

// A delete bound to the log file's data id, run once: 0 or -51.
int runBound(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t data_id, int kind) {
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    // Binds the address of the by-value parameter, which stays valid because the statement is
    // executed and freed before this function returns.
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":logfile_data_id", &data_id, sizeof data_id,
                                 oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 1, kind);
    if (rc != 0) {
        // The error is copied out before the statement is freed further down, as it is read from
        // the statement itself.
        const DB_OCI_ERROR error = db_sda_oci_error(&sda);
        logf(conn, "db_layer_delete_orphan_shapes() OCI Execute error (%d).\n",
             error.code ? error.code : rc);
        dberr(conn, error);
        dbadm::logDbmsError(conn);
    }
    db_sda_free(&sda);
    return rc == 0 ? 0 : ZE_DBMS_ERROR;
}

// The same through a registration's cached statement (prepared on first
// use, its bound data id set on each): a failure discards the statement.
int runCached(_DB_ConnectionRecord* conn, DB_EditCursor& slot, const std::u16string& sql,
              int32_t data_id, int kind) {
    // The SQL text is used only while the slot is empty; later calls run the prepared statement
    // again and change nothing but the data id.
    if (!slot.in_use) {
        // The bound value lives on the heap because the statement keeps its address between calls,
        // when a local variable would be gone. The buffer outlasts a discarded statement and is
        // reused by the next prepare.
        if (!slot.bind_buffer)
            slot.bind_buffer = std::calloc(1, sizeof(int32_t));
        if (!slot.bind_buffer)
            return ZE_OUT_OF_SVMEM;
        db_sda_init(conn, &slot.sda);
        slot.sda.nbnd_cols = 1;
        int rc = db_sda_prepare_stmt(&slot.sda, sql.c_str());
        if (rc == 0)
            rc = db_sda_bind_by_name(&slot.sda, ":logfile_data_id", slot.bind_buffer,
                                     sizeof(int32_t), oradrv::ext::INT, nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&slot.sda));
            db_sda_free(&slot.sda);
            return ZE_DBMS_ERROR;
        }
        // Marked in use and counted only once prepare and bind have both succeeded, so a failed
        // attempt leaves the slot empty and the next call tries again.
        slot.in_use = 1;
        ++conn->cache.cursors_used;
    }
    ++slot.hits;
    *static_cast<int32_t*>(slot.bind_buffer) = data_id;
    if (db_sda_execute_stmt(&slot.sda, 1, kind) != 0) {
        const DB_OCI_ERROR error = db_sda_oci_error(&slot.sda);
        logf(conn, "db_layer_delete_orphan_shapes() OCI Execute error (%d).\n", error.code);
        dberr(conn, error);
        dbadm::logDbmsError(conn);
        // Freeing, clearing the slot and lowering the connection's cursor count belong together:
        // they undo what the first use set up, and the next call prepares afresh.
        db_sda_free(&slot.sda);
        slot.in_use = 0;
        slot.hits = 0;
        --conn->cache.cursors_used;
        return ZE_DBMS_ERROR;
    }
    db_cache_check_max_cursors_by_sda(conn, &slot.sda, &slot.hits, &slot.in_use);
    return 0;
}

} // namespace

// Without a registration only the feature, spatial and attribute indexes are handled. The row id
// index needs a registration, and the adds table's indexes one with the multiversion flag. Results
// are not passed on, so a step that fails does not keep the next from running.
void db_layer_drop_all_indexes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                               const ZE_REGINFO* reg) {
    DB_layer_disable_feat_indices(conn, layer->layer_id);
    DB_layer_disable_spix_indices(conn, layer->layer_id);
    DB_layer_disable_attr_indices(conn, layer->layer_id);
    if (reg)
        S_layer_disable_rowid_index(conn, reg->owner, reg->id);
    if (reg && (reg->flags & kLayerIoModeRegMultiversion))
        DB_layer_disable_adds_indices(conn, layer->layer_id, reg->id);
}

int DB_layer_set_load_only_mode(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                const ZE_REGINFO* reg) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        const int32_t kind = db_layer_storage_of_flags(layer->eflags);
        if (kind == DB_LAYER_STORAGE_SQLTYPE) {
            // The shapes are the rows' own: only the attribute index goes.
            const int rc = DB_layer_disable_attr_indices(conn, layer->layer_id);
            // A layer without an attribute index is already in the wanted state, so that code
            // counts as success.
            return rc == DB_ERR_INDEX_NOT_FOUND ? 0 : rc;
        }
        if (!db_layer_storage_is_engine(kind))
            return DB_LAYER_STORAGE_INVALID;
        // A missing registration counts as not versioned, so the trigger is disabled then too.
        if (!(reg && (reg->flags & kLayerIoModeRegMultiversion)))
            db_disable_user_trigger(conn, u"SPCOL_DEL_CASCADE", layer->layer_id);
        db_layer_drop_all_indexes(conn, layer, reg);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Passes no log file, so every row of both side tables is checked.
int db_layer_delete_orphan_shapes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  LONG registration_id, bool commit) {
    return db_layer_delete_orphan_shapes(conn, layer, registration_id, nullptr, commit);
}

int db_layer_delete_orphan_shapes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  LONG registration_id, const _ZE_LogFile* log_file, bool commit) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        // Other storage kinds have no feature or spatial index table to clean, so this is success
        // and not an error.
        if (!db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
            return 0;
        // With commit set, each of the two deletes is run in commit mode, so the first may be
        // committed even if the second fails.
        const int kind = commit ? DB_EXEC_COMMIT : DB_EXEC_DEFAULT;
        WCHAR f[300], s[300];
        int rc = db_make_layer_table_names(conn, layer->layer_id, f, s, 300);
        if (rc != 0)
            return rc;
        const std::u16string user = std::u16string(layer->owner) + u"." + layer->table;
        const std::u16string adds =
            registration_id > 0 ? sqlf("%U.A%d", layer->owner, static_cast<int>(registration_id))
                                : std::u16string();
        // A stand-alone log file outside a pool owns its data table whole;
        // any other shares it, its rows marked with its data id.
        std::u16string data, condition;
        bool bound = false;
        if (log_file) {
            WCHAR name[DB_TABLE_UNITS * 2 + 2] = {0};
            db_make_logfile_data_table_name(conn, log_file, conn->logfile_owner, name);
            data = name;
            // A log file with the stand-alone flag and pool id 0 is unbound, and its whole data
            // table is read. With pool id 3, or without the flag, rows are picked by data id.
            bound = !((log_file->flags & kLogStandalone) && log_file->logfile_pool_id < 1);
            condition = bound ? u"WHERE logfile_data_id = :logfile_data_id" : u" ";
        }
        const int n = static_cast<int>(layer->layer_id);
        const std::u16string feat = orphanDelete(f, "fid", layer, user, adds, data, condition);
        // The spatial index rows are tested against the business and adds tables directly, not
        // against the feature table, so this delete does not rely on the first one's outcome.
        const std::u16string spix = orphanDelete(s, "sp_fid", layer, user, adds, data, condition);
        if (bound && registration_id > 0) {
            // Versioning runs this often: its statements stay prepared.
            DB_EditCacheNode* node = nullptr;
            if ((rc = db_cache_edit_get_by_id(conn, registration_id, &node)) != 0 ||
                (rc = db_cache_edit_alloc_binary(node)) != 0)
                return rc;
            // The binary part of the cache node must be allocated before this point, since both
            // statement slots live in it.
            rc = runCached(conn, node->binary->feature_delete_by_log, feat,
                           log_file->logfile_data_id, kind);
            return rc != 0 ? rc
                           : runCached(conn, node->binary->spix_delete_by_log, spix,
                                       log_file->logfile_data_id, kind);
        }
        if (bound) {
            rc = runBound(conn, feat, log_file->logfile_data_id, kind);
            return rc != 0 ? rc : runBound(conn, spix, log_file->logfile_data_id, kind);
        }
        // Reached without a log file or with one that owns its data table; the text then has no
        // placeholder and needs no bind.
        if ((rc = layerIoModeRunLogged(conn, feat, kind)) != 0) {
            logf(conn, "db_layer_delete_orphan_shapes (%d) Execute  error (%d).\n", n, rc);
            logf(conn, "Error when deleting orphan shapes from the feature table.\n");
            // Positive codes are turned into the general DBMS error, while negative ones are
            // passed through as they are.
            return rc > 0 ? ZE_DBMS_ERROR : rc;
        }
        if ((rc = layerIoModeRunLogged(conn, spix, kind)) != 0) {
            logf(conn, "db_layer_delete_orphan_shapes (%d) Execute error (%d).\n", n, rc);
            logf(conn, "Error when deleting orphan shapes entries from the spatial index table.\n");
            return rc > 0 ? ZE_DBMS_ERROR : rc;
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
