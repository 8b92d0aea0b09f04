// Trimming a run of states on one registered table: the changes made from
// the low state down to the high state are folded into the high state, and
// the removed states lose their delta rows, so that the high state and
// every state below it see what they saw before.
#include <new>
#include <string>

#include "dbrascol.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbstate_maint.h"
#include "dbstate_maint_int.h"
#include "dbxml.h"

using namespace dbmaint;

namespace {

// The start of every failure text of the trim.
constexpr const char* kTrimFailure =
    "DB_registered_table_trim_state (%U,%lld) Execute error (%d).\n";
constexpr const char* kTrimImmediateFailure =
    "DB_registered_table_trim_state (%U,%lld) Execute Immediate error (%d).\n";

struct Trim {
    _DB_ConnectionRecord* conn;
    const ZE_REGINFO* reg;
    Names n;
    int64_t high;
    uint8_t high_id[DB_VARNUM_SLOT] = {0};

    // Logs the failure of a statement with its step and maps its code.
    int failure(const char* form, int code, const char* step) {
        const std::string text = std::string(form) + step;
        ZES_print_zelerr(conn->error_log, 0, text.c_str(), n.base.c_str(),
                         static_cast<long long>(high), code);
        return dbmsCode(conn, code);
    }

    // Prepares the statement, binds ":high_id" when it names it and the
    // subqueries' values, and runs it once (commit: then commits).
    int run(const std::u16string& sql, std::initializer_list<const _DB_ListSubquery*> subqueries,
            const char* step, bool commit = false) {
        dbsstate::Stmt st(conn);
        st.sda.nbnd_cols = 1 + 3 * static_cast<int32_t>(subqueries.size());
        int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return rc;
        }
        if (namesBind(sql, ":high_id") &&
            (rc = db_sda_bind_by_name(&st.sda, ":high_id", high_id, DB_VARNUM_SLOT,
                                      oradrv::ext::VNU, nullptr, nullptr)) != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return rc;
        }
        SubqueryBinds binds[4];
        size_t i = 0;
        for (const _DB_ListSubquery* q : subqueries)
            if ((rc = bindSubquery(&st.sda, sql, q, &binds[i++])) != 0) {
                dberr(conn, db_sda_oci_error(&st.sda));
                return rc;
            }
        rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
        if (rc != 0 && rc != 1403) {
            const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
            dberr(conn, e);
            return failure(kTrimFailure, e.code != 0 ? e.code : rc, step);
        }
        if (commit && (rc = db_transaction_commit(conn)) != 0) {
            dberr(conn, db_oci_get_trans_error(conn));
            return DB_ERR_DBMS;
        }
        return 0;
    }

    // Runs a statement once as it stands (commit: committed on success).
    int direct(const std::u16string& sql, const char* step, bool commit = false) {
        const int rc =
            db_execute_ddlsql(conn, sql.c_str(), 0, commit ? DB_EXEC_COMMIT : DB_EXEC_DEFAULT);
        if (rc == 0)
            return 0;
        if (rc < 0)
            return rc;
        return failure(kTrimImmediateFailure, rc, step);
    }
};

} // namespace

int DB_registered_table_trim_states(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                    const WCHAR* trimmed, const _DB_ListSubquery* s1,
                                    const _DB_ListSubquery* s2, const _DB_ListSubquery* s3,
                                    const _DB_ListSubquery* s4) {
    (void)low_state;
    (void)lineage;
    if (conn == nullptr || reg == nullptr || trimmed == nullptr || s1 == nullptr || s2 == nullptr ||
        s3 == nullptr || s4 == nullptr || s1->sql == nullptr || s2->sql == nullptr ||
        s3->sql == nullptr || s4->sql == nullptr)
        return ZE_INVALID_POINTER;
    try {
        Trim t{conn, reg, {}, high_state};
        int rc = namesOf(conn, reg, &t.n);
        if (rc != 0)
            return rc;
        db_int64_to_varnumber(high_state, t.high_id);
        const WCHAR* R = reg->rowid_column;
        const bool ranged = s3->use_binds != 0;
        const std::u16string removed = ranged ? s3->sql : trimmed;

        // The shapes of the removed states' versions may lose their last
        // row; the trim lock keeps others' delete marks still meanwhile.
        ShapeLog shapes(conn);
        const bool layer = (reg->flags & DB_REG_HAS_LAYER) != 0;
        if (layer && (rc = shapes.openOn(reg, t.n.adds)) != 0)
            return rolledBack(conn, rc);
        if ((rc = db_table_lock_for_trim(conn, reg)) != 0)
            return rolledBack(conn, rc);

        // The versions the path from the low to the high state kept become
        // the high state's.
        rc = t.run(sqlf("UPDATE %U SET zel_state_id = :high_id WHERE ROWID IN (SELECT a.ROWID "
                        "FROM %U a, (SELECT %U,zel_state_id FROM   %U WHERE  deleted_at IN "
                        "(%U)) d WHERE a.zel_state_id IN (%U) AND a.%U = d.%U(+) AND "
                        "a.zel_state_id = d.zel_state_id(+) AND d.zel_state_id IS NULL)",
                        t.n.adds.c_str(), t.n.adds.c_str(), u"ZEL_DELETES_ROW_ID",
                        t.n.deletes.c_str(), s1->sql, s2->sql, R, u"ZEL_DELETES_ROW_ID"),
                   {s1, s2}, "Error when updating kept rows in adds table.\n");
        if (rc != 0)
            return rolledBack(conn, rc);

        // What is left of the removed states' versions: collected for the
        // shapes, then gone.
        if (layer) {
            // A stretch of the lineage by its bound values, or the list.
            rc = ranged ? S_add_shape_ids_to_delete_feature_logfile(
                              conn, &shapes.log, shapes.handle, nullptr, nullptr, s3, 1)
                        : shapes.addStates(t.n.adds, trimmed);
            const int closed = shapes.close();
            if (rc == 0)
                rc = closed;
            if (rc == 0)
                rc = shapes.countIds();
            if (rc != 0)
                return rolledBack(conn, rc);
        }
        // So are the raster ids of a raster column; the log goes with the
        // trim, whatever its end.
        DB_RasterDeletedLog rasters(conn);
        if ((reg->flags & DB_REG_HAS_RASTER) != 0) {
            const std::u16string states = ranged ? literalSubquery(s3) : std::u16string(trimmed);
            if (rasters.log == nullptr)
                return rolledBack(conn, ZE_OUT_OF_SVMEM);
            if ((rc = db_raster_create_deleted_logfile_by_state(conn, reg, t.n.adds.c_str(),
                                                                states.c_str(), rasters.log)) != 0)
                return rolledBack(conn, rc);
            rasters.live = true;
        }
        // And the document ids of each XML column.
        DB_XmlDeletedLogs documents(conn, "DB_registered_table_trim_state(): Error deleting xml "
                                          "logfile %s.\n");
        if ((reg->flags & DB_REG_HAS_XML) != 0) {
            const std::u16string states = ranged ? literalSubquery(s3) : std::u16string(trimmed);
            if ((rc = db_xml_create_deleted_logfiles_by_state(
                     conn, reg, t.n.adds.c_str(), states.c_str(), &documents.files.count,
                     &documents.files.columns, &documents.files.logs)) != 0)
                return rolledBack(conn, rc);
        }
        const char* unneededAdds = "Error when deleting unneeded rows from the adds table.\n";
        const std::u16string addsGone =
            sqlf("DELETE FROM %U WHERE zel_state_id IN (%U)", t.n.adds.c_str(), removed.c_str());
        rc = ranged ? t.run(addsGone, {s3}, unneededAdds) : t.direct(addsGone, unneededAdds);
        if (rc != 0)
            return rolledBack(conn, rc);

        // The path's delete marks of older versions are the high state's;
        // the marks made below the path on its versions name the high state.
        const char* keptDeletes = "Error when updating kept rows in deletes table.\n";
        rc = t.run(sqlf("UPDATE %U SET deleted_at = :high_id WHERE deleted_at IN (%U) AND "
                        "zel_state_id NOT IN (%U)",
                        t.n.deletes.c_str(), s1->sql, s2->sql),
                   {s1, s2}, keptDeletes);
        if (rc == 0)
            rc = t.run(sqlf("UPDATE %U SET zel_state_id = :high_id WHERE deleted_at NOT IN (%U) "
                            "AND zel_state_id IN (%U)",
                            t.n.deletes.c_str(), s1->sql, s2->sql),
                       {s1, s2}, keptDeletes);
        if (rc != 0)
            return rolledBack(conn, rc);

        // The removed states' own marks go, and with their commit the whole
        // trim of the table stands.
        const char* unneededDeletes = "Error when deleting unneeded rows from the deletes table.\n";
        rc = ranged ? t.run(sqlf("DELETE FROM %U WHERE deleted_at IN (%U) OR zel_state_id IN (%U)",
                                 t.n.deletes.c_str(), s3->sql, s4->sql),
                            {s3, s4}, unneededDeletes, true)
                    : t.direct(sqlf("DELETE FROM %U WHERE deleted_at IN (%U) OR zel_state_id IN "
                                    "(%U)",
                                    t.n.deletes.c_str(), trimmed, trimmed),
                               unneededDeletes, true);
        if (rc != 0)
            return rolledBack(conn, rc);
        const int done = layer ? shapes.removeOrphans(reg) : 0;
        return documents.finish(reg, rasters.finish(reg, done), 1);
    } catch (const std::bad_alloc&) {
        return rolledBack(conn, ZE_OUT_OF_SVMEM);
    }
}
