// The layer of a history table: the feature rows and grid-index rows of the
// business layer that the history's rows refer to, copied into the history
// layer's own tables, when the history is first filled and each time states
// are archived into it.
//
// The feature rows travel through INSERT ... SELECT; a LONG RAW points
// column, which cannot be selected into an insert, is written with a NULL
// and then filled row by row from the business layer's feature.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbarchive.h"
#include "dbarchive_named.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_user.h"
#include "dboci.h"
#include "dbstate_maint_int.h"
#include "dbutil.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zellayer.h"

using dbadm::sqlf;

namespace {

enum { kTableUnits = 300, kInvalidStorage = -196, kIndexExists = -63, kLayerNotFound = -20 };

using dbarchive::NamedValue;

int runNamed(_DB_ConnectionRecord* conn, const std::u16string& sql, std::vector<NamedValue>& values,
             const char* failure) {
    return dbarchive::runNamed(conn, sql, values, failure, false);
}

// The layer of a registered table, copied out of the cache.
int layerOf(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, _ZE_LayerRecord* out) {
    _ZE_LayerRecord* found = nullptr;
    const int rc =
        DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr, reg->owner, &found);
    if (rc != 0)
        return rc;
    if (found == nullptr)
        return kLayerNotFound;
    *out = *found;
    out->coordref = nullptr;
    return 0;
}

// The feature rows of the business layer whose ids the rows of `from`
// carry in the spatial column, into the history layer's feature table.
int copyFeatures(_DB_ConnectionRecord* conn, const WCHAR* business, const WCHAR* history,
                 const std::u16string& ids, std::vector<NamedValue>& values) {
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int32_t* bytes = nullptr;
    int32_t* types = nullptr;
    int rc = db_describe_sql_stmt(conn, sqlf("SELECT * FROM %U", history).c_str(), &count, &defs,
                                  &bytes, &types);
    std::u16string columns, select, longraw;
    for (int16_t i = 0; rc == 0 && i < count; ++i) {
        const std::u16string name = defs[i].column_name;
        columns += (i > 0 ? u"," : u"") + name;
        if (longraw.empty() && types[i] == dbmaint::kLongRawType) {
            longraw = name;
            select += (i > 0 ? u"," : u"") + std::u16string(u"HEXTORAW(NULL)");
        } else {
            select += (i > 0 ? u"," : u"") + name;
        }
    }
    ZES_free(defs);
    ZES_free(bytes);
    ZES_free(types);
    if (rc != 0)
        return rc;
    if (columns.empty())
        return ZE_INVALID_PARAM_VALUE;
    rc = runNamed(conn,
                  sqlf("INSERT INTO %U ( %U ) SELECT %U FROM %U WHERE fid IN (SELECT %U) AND fid "
                       "NOT IN (SELECT fid FROM %U)",
                       history, columns.c_str(), select.c_str(), business, ids.c_str(), history),
                  values,
                  "S_populate_history_layer Error populating history layer, Error (%d).\n%U\n");
    if (rc != 0 || longraw.empty())
        return rc;
    // The points of the rows just copied, one feature at a time.
    const std::u16string read =
        sqlf("SELECT f.%U, f.fid FROM %U f WHERE f.fid IN (SELECT h.fid FROM %U h WHERE h.%U IS "
             "NULL)",
             longraw.c_str(), business, history, longraw.c_str());
    return dbmaint::readLongRaw(
        conn, read, nullptr, [&](int32_t fid, uint8_t* points, uint32_t size) -> int {
            dbsstate::Stmt write(conn);
            write.sda.nbnd_cols = 1;
            const std::u16string update = sqlf("UPDATE %U SET %U = :1 WHERE fid = %d", history,
                                               longraw.c_str(), static_cast<int>(fid));
            int r = db_sda_prepare_stmt(&write.sda, update.c_str());
            if (r == 0)
                r = db_sda_bind_by_pos(&write.sda, 1, points, static_cast<int32_t>(size),
                                       oradrv::ext::LBI, nullptr, nullptr);
            if (r == 0)
                r = db_sda_execute_stmt(&write.sda, 1, DB_EXEC_DEFAULT);
            if (r == 0)
                return 0;
            ZES_print_zelerr(conn->error_log, 0,
                             "S_populate_history_layer Error populating history layer, Error "
                             "(%d).\n",
                             r);
            dberr(conn, db_sda_oci_error(&write.sda));
            return ZE_DBMS_ERROR;
        });
}

} // namespace

int db_archive_copy_history_layer(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const ZE_REGINFO* history_reg, const WCHAR* rows,
                                  const _DB_ListSubquery* list, int64_t lineage_name,
                                  int64_t state_id) {
    if (conn == nullptr || reg == nullptr || history_reg == nullptr || rows == nullptr)
        return ZE_INVALID_POINTER;
    try {
        _ZE_LayerRecord business, history;
        int rc = layerOf(conn, reg, &business);
        if (rc == 0)
            rc = layerOf(conn, history_reg, &history);
        if (rc != 0)
            return rc;
        // Layers of the database's spatial types keep no feature tables of
        // their own, and none of them is served by this layer.
        if (!db_layer_storage_is_engine(db_layer_storage_of_flags(business.eflags)) ||
            !db_layer_storage_is_engine(db_layer_storage_of_flags(history.eflags)))
            return kInvalidStorage;
        WCHAR fl[kTableUnits], sl[kTableUnits], fh[kTableUnits], sh[kTableUnits];
        if ((rc = db_make_layer_table_names(conn, business.layer_id, fl, sl, kTableUnits)) != 0 ||
            (rc = db_make_layer_table_names(conn, history.layer_id, fh, sh, kTableUnits)) != 0)
            return rc;
        const bool initial = list == nullptr;
        std::vector<NamedValue> values = dbarchive::valuesOf(list, lineage_name, state_id);
        // The feature ids the rows carry: the rows of the state, or the
        // versions the archived states left.
        const std::u16string ids = initial ? sqlf("%U FROM %U", business.spatial_column, rows)
                                           : sqlf("%U %U", business.spatial_column, rows);
        if ((rc = copyFeatures(conn, fl, fh, ids, values)) != 0)
            return rc;
        const bool loadOnly = (history.eflags & ZE_LAYER_LOAD_MODE) != 0;
        if (initial) {
            const std::u16string index =
                sqlf("CREATE INDEX A%u_IX1 ON %U.%U (%U)", static_cast<unsigned>(history.layer_id),
                     history.owner, history.table, history.spatial_column);
            rc = db_layer_run_logged(conn, index.c_str(), DB_EXEC_DEFAULT);
            if (rc > 0)
                rc = db_oci_error_to_zel(rc);
            if (rc == kIndexExists && loadOnly)
                rc = 0;
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0, "DB_archive_init_history Error (%d).\n%U\n",
                                 rc, index.c_str());
                return rc;
            }
        }
        if (loadOnly)
            return 0;
        return runNamed(conn,
                        sqlf("INSERT INTO %U SELECT * FROM %U WHERE sp_fid IN (SELECT %U)        "
                             "AND sp_fid NOT IN (SELECT sp_fid FROM %U)",
                             sh, sl, ids.c_str(), sh),
                        values,
                        "DB_registered_table_archive_table: %dError populating S table: %U\n");
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
