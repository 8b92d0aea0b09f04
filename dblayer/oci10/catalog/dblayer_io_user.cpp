// Enabling a business table as a layer's table.

#include "dblayer_io_user.h"

#include <string>
#include <utility>
#include <vector>

#include "OraDriver.h"
#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsdo_layer.h"
#include "dbstgeom_feat.h"
#include "dbtable_io_detail.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using dbadm::logf;
using dbadm::sqlf;

namespace {

constexpr LONG kRegMultiversion = 0x8;
constexpr LONG kRegHistory = 0x100000;
constexpr const char* kTriggerBase = "SPCOL_DEL_CASCADE";

int layerIoUserRunLogged(_DB_ConnectionRecord* conn, const std::u16string& sql,
                         int kind = DB_EXEC_DEFAULT) {
    return db_layer_run_logged(conn, sql.c_str(), kind);
}

// The values already in a column: 0 when the column is missing.
int countValues(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t* count) {
    *count = 0;
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 1;
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc == 0)
        rc = db_sda_define_by_pos(&st.sda, 1, count, 4, oradrv::ext::INT, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc == 0 || rc == 1403 || rc == 904 || rc == ZE_ATTR_NOEXIST) {
        if (rc != 0 || ind == -1)
            *count = 0;
        return 0;
    }
    dberr(conn, db_sda_oci_error(&st.sda));
    db_transaction_commit(conn);
    return ZE_DBMS_ERROR;
}

// ALTER TABLE <table> ADD (<column> INTEGER DEFAULT NULL); an existing
// column counts as added.
int addIntegerColumn(_DB_ConnectionRecord* conn, const std::u16string& table, const WCHAR* column) {
    const int rc = layerIoUserRunLogged(conn, sqlf("%s%U%s%U%s", "ALTER TABLE ", table.c_str(),
                                                   " ADD (", column, " INTEGER DEFAULT NULL)"));
    if (rc == 0 || rc == 1430)
        return 0;
    logf(conn, "DB_alter_spatial_table() Error executing SQL (%d).\n", rc);
    if (rc == 942)
        return DB_TABLE_NO_ACCESS;
    return rc < 0 && rc != ZE_DBMS_ERROR ? rc : ZE_DBMS_ERROR;
}

// An index of the enabling step: a column list indexed already counts as made.
int indexMade(_DB_ConnectionRecord* conn, int rc) {
    if (rc == 0 || (rc == ZE_DBMS_ERROR && conn->xerr.ext_error == 1408))
        return 0;
    logf(conn, "DB_alter_user_table() Error creating index (%d).\n", rc);
    return rc;
}

// ALTER TRIGGER / DROP TRIGGER of <base>_<n>: a missing trigger is done.
int triggerDdl(_DB_ConnectionRecord* conn, const std::u16string& sql, const char* failure) {
    const int rc = layerIoUserRunLogged(conn, sql);
    if (rc == 0 || rc == 4080)
        return 0;
    logf(conn, failure, rc);
    if (rc > 0)
        conn->xerr.ext_error = rc;
    conn->xerr.zel_error = ZE_DBMS_ERROR;
    return ZE_DBMS_ERROR;
}

} // namespace

int db_layer_run_logged(_DB_ConnectionRecord* conn, const WCHAR* sql, int kind) {
    DB_OCI_ERROR error;
    const int rc = dbtable_detail::runStatement(conn, sql, kind, &error);
    if (rc > 0)
        dberr(conn, error);
    return rc;
}

int DB_layer_alter_user_table(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                              const ZE_REGINFO* reg) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
        const bool versioned = reg && (reg->flags & kRegMultiversion);
        const std::u16string adds =
            versioned ? sqlf("%U.A%d", reg->owner, static_cast<int>(reg->id)) : u"";
        const WCHAR* col = layer->spatial_column;
        const int32_t kind = db_layer_storage_of_flags(layer->eflags);
        if (kind == DB_LAYER_STORAGE_SDO && !versioned)
            return db_sqltype_enable_layer(conn, const_cast<_ZE_LayerRecord*>(layer));
        if (kind == DB_LAYER_STORAGE_SQLTYPE && !versioned)
            return db_stgeom_enable_layer(conn, const_cast<_ZE_LayerRecord*>(layer), reg);
        if (!db_layer_storage_is_engine(kind))
            return DB_LAYER_STORAGE_INVALID;
        const std::u16string count =
            versioned
                ? sqlf("SELECT COUNT(*) FROM (SELECT t.%U FROM %U t WHERE t.%U IS NOT NULL UNION "
                       "SELECT tt.%U FROM %U tt WHERE tt.%U IS NOT NULL)",
                       col, adds.c_str(), col, col, table.c_str(), col)
                : sqlf("SELECT COUNT(*) FROM %U t WHERE t.%U IS NOT NULL", table.c_str(), col);
        int32_t values = 0;
        int rc = countValues(conn, count, &values);
        if (rc != 0)
            return rc;
        if (values > 0) {
            logf(conn,
                 "DB_alter_user_table() Invalid Spatial column (%U.%U).\nColumn must be NULL "
                 "before spatially enabling it.\n",
                 table.c_str(), col);
            return DB_LAYER_COLUMN_NOT_NULL;
        }
        if ((rc = addIntegerColumn(conn, table, col)) != 0)
            return rc;
        if (versioned) {
            if ((rc = addIntegerColumn(conn, adds, col)) != 0)
                return rc;
        } else {
            if ((rc = DB_layer_create_user_trigger(conn, layer)) != 0) {
                logf(conn, "DB_alter_user_table() Error creating trigger (%d).\n", rc);
                return rc;
            }
            if ((layer->eflags & DB_LAYER_LOAD_ONLY) &&
                (rc = db_disable_user_trigger(conn, u"SPCOL_DEL_CASCADE", layer->layer_id)) != 0)
                return rc;
        }
        if (layer->eflags & DB_LAYER_LOAD_ONLY)
            return 0;
        if (!(reg && (reg->flags & kRegHistory)) &&
            (rc = indexMade(conn, DB_layer_enable_attr_indices(conn, layer))) != 0)
            return rc;
        if (versioned &&
            (rc = indexMade(conn, DB_layer_enable_adds_indices(conn, layer, reg->id))) != 0)
            return rc;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_create_user_trigger(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
        ZE_REGINFO reg{};
        if (db_registration_by_name(conn, table.c_str(), &reg) == 0 && (reg.flags & kRegHistory))
            return 0;
        const int n = static_cast<int>(layer->layer_id);
        WCHAR f[300], s[300];
        int rc = db_make_layer_table_names(conn, layer->layer_id, f, s, 300);
        if (rc != 0)
            return rc;
        const WCHAR* col = layer->spatial_column;
        const std::u16string oldv = sqlf(":old.%U", col), newv = sqlf(":new.%U", col);
        // The keys are named by the bare table names: an owner-qualified
        // column reads as a package member in a trigger's block.
        const std::u16string fkey = sqlf("F%d.fid", n), skey = sqlf("S%d.sp_fid", n);
        std::u16string body;
        if (layer->eflags & DB_LAYER_STORAGE_SQLTYPE)
            return DB_LAYER_STORAGE_INVALID;
        body = sqlf("DELETE FROM %U WHERE %U = %U;\n    DELETE FROM %U WHERE %U = %U\n;", f,
                    fkey.c_str(), oldv.c_str(), s, skey.c_str(), oldv.c_str());
        std::u16string text = sqlf(
            "CREATE OR REPLACE TRIGGER %U.%s_%d\n           AFTER DELETE OR UPDATE OF %U ON "
            "%U.%U\n           FOR EACH ROW\n           \n           DECLARE\n             -- "
            "VelZEL 9.2 --\n             inv_spatial_col1 EXCEPTION;\n           BEGIN\n        "
            "   IF DELETING THEN\n           %U\n           END IF;",
            layer->owner, kTriggerBase, n, col, layer->owner, layer->table, body.c_str());
        text = sqlf("%U\n          IF UPDATING AND (%U IS NULL AND %U IS NOT NULL) THEN\n       "
                    "   %U\n          END IF;\n",
                    text.c_str(), newv.c_str(), oldv.c_str(), body.c_str());
        text = sqlf("%U\n           IF UPDATING AND (%U != %U AND %U IS NOT NULL) THEN\n        "
                    "     RAISE inv_spatial_col1;\n           END IF;\n",
                    text.c_str(), newv.c_str(), oldv.c_str(), oldv.c_str());
        text = sqlf("%U\n          EXCEPTION\n            WHEN inv_spatial_col1 THEN\n          "
                    "  raise_application_error (-20013,'Invalid ZEL spatial column UPDATE. "
                    "Cannot update spatial column value '||TO_CHAR(%U)||' to non-NULL "
                    "value.');END;",
                    text.c_str(), newv.c_str());
        rc = layerIoUserRunLogged(conn, text);
        if (rc == 0)
            return 0;
        logf(conn, "SQL:\n%U\n\n", text.c_str());
        return rc < 0 && rc != ZE_DBMS_ERROR ? rc : ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_upgrade_user_triggers(_DB_ConnectionRecord* conn) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        constexpr int kRows = 100, kOwnerUnits = 33, kTableUnits = 161;
        const std::u16string sql = sqlf(
            "SELECT B.OWNER, B.TABLE_NAME  FROM ALL_TRIGGERS A, %U.LAYERS B WHERE A.OWNER = "
            "B.OWNER AND  TO_CHAR(B.LAYER_ID) = SUBSTR(A.TRIGGER_NAME, 19) AND A.TRIGGER_NAME LIKE "
            "'SPCOL_DEL_CASCADE_%s'",
            conn->instance_owner, "%");
        std::vector<WCHAR> owners(size_t(kRows) * kOwnerUnits), tables(size_t(kRows) * kTableUnits);
        std::vector<int16_t> owner_ind(kRows), table_ind(kRows);
        // The rows first, then the triggers (their DDL ends the read).
        std::vector<std::pair<std::u16string, std::u16string>> found;
        {
            dbsstate::Stmt st(conn);
            st.sda.ndfn_cols = 2;
            int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
            if (rc == 0 && (db_sda_define_array_by_pos(&st.sda, 1, owners.data(), kOwnerUnits * 2,
                                                       oradrv::ext::STR, owner_ind.data(), nullptr,
                                                       kOwnerUnits * 2, nullptr) != 0 ||
                            db_sda_define_array_by_pos(&st.sda, 2, tables.data(), kTableUnits * 2,
                                                       oradrv::ext::STR, table_ind.data(), nullptr,
                                                       kTableUnits * 2, nullptr) != 0))
                rc = ZE_DBMS_ERROR;
            int fetched = 0;
            if (rc == 0)
                rc = db_sda_execute_and_fetch(&st.sda, kRows);
            while (rc == 0 || rc == 1403) {
                const int total = db_sda_get_rpc(&st.sda);
                for (int i = 0; i < total - fetched; ++i)
                    if (owner_ind[size_t(i)] != -1 && table_ind[size_t(i)] != -1)
                        found.emplace_back(&owners[size_t(i) * kOwnerUnits],
                                           &tables[size_t(i) * kTableUnits]);
                fetched = total;
                if (rc == 1403)
                    break;
                rc = db_sda_fetch(&st.sda, kRows);
            }
            if (rc != 1403) {
                const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
                logf(conn, "DB_layer_upgrade_user_triggers OCI Execute/Fetch error (%d).\n",
                     static_cast<int>(e.code));
                dberr(conn, e);
                dbadm::logDbmsError(conn);
                return ZE_DBMS_ERROR;
            }
        }
        for (const auto& row : found) {
            const std::u16string table = row.first + u"." + row.second;
            _ZE_LayerRecord* layer = nullptr;
            if (DB_layer_get_info_by_table_name(conn, nullptr, table.c_str(), nullptr,
                                                row.first.c_str(), &layer) == 0 &&
                layer && (layer->eflags & DB_LAYER_STORAGE_BINARY))
                DB_layer_create_user_trigger(conn, layer); // a failure leaves the old one
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_drop_user_trigger(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    return triggerDdl(conn, sqlf("DROP TRIGGER %s_%d", kTriggerBase, static_cast<int>(layer_id)),
                      "DB_layer_drop_user_trigger Exececute Error (%d).\n");
}

int db_enable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR* base, LONG layer_id) {
    if (!conn || !base)
        return ZE_INVALID_POINTER;
    return triggerDdl(conn, sqlf("ALTER TRIGGER %U_%d ENABLE", base, static_cast<int>(layer_id)),
                      "db_enable_user_trigger Execute Error (%d).\n");
}

int db_disable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR* base, LONG layer_id) {
    if (!conn || !base)
        return ZE_INVALID_POINTER;
    return triggerDdl(conn, sqlf("ALTER TRIGGER %U_%d DISABLE", base, static_cast<int>(layer_id)),
                      "db_disable_user_trigger Execute Error (%d).\n");
}

int DB_layer_grant_zel_privileges(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  int grant) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        // Granting to or revoking from oneself changes nothing (ORA-01749).
        if (ZES_wstrcasecmp(layer->owner, conn->instance_owner) == 0)
            return 0;
        const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
        const std::u16string sql = grant == 1 ? sqlf("%s%U%s%U", "GRANT SELECT ON ", table.c_str(),
                                                     " TO ", conn->instance_owner)
                                              : sqlf("%s%U%s%U", "REVOKE SELECT ON ", table.c_str(),
                                                     " FROM ", conn->instance_owner);
        const int rc = layerIoUserRunLogged(conn, sql, DB_EXEC_COMMIT);
        if (rc == 0 || rc == 1749)
            return 0;
        logf(conn, "DB_grant_zel_privileges Execute Immedediate error (%d).\n", rc);
        if (rc == 942)
            return DB_TABLE_NOT_FOUND;
        if (layer->eflags & DB_LAYER_AUTO_REGISTERED)
            return 0;
        conn->xerr.zel_error = ZE_DBMS_ERROR;
        if (rc > 0)
            conn->xerr.ext_error = rc;
        return ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_add_anno_column(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        _ZE_LayerRecord* layer = nullptr;
        int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
        if (rc != 0)
            return rc;
        if (!db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
            return DB_LAYER_STORAGE_INVALID;
        WCHAR f[300];
        if ((rc = db_make_feature_table_name(conn, layer_id, f, 300)) != 0)
            return rc;
        rc =
            layerIoUserRunLogged(conn, sqlf("ALTER TABLE %U ADD anno_text NVARCHAR2(256) NULL", f));
        if (rc == 0 || rc == 1430)
            return 0;
        return rc == 942 ? int{DB_TABLE_NOT_FOUND} : int{ZE_DBMS_ERROR};
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_delete_anno_column(_DB_ConnectionRecord*, LONG) {
    return DB_LAYER_ANNO_FIXED;
}
