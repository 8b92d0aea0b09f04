// Making a state the base on one registered table: the rows the high state
// sees are written into the business table, the delta rows of the high
// state and of the trimmed states go, and the delete marks of later states
// name the base rows that replaced the versions they deleted.
#include <new>
#include <string>
#include <vector>

#include "dbrascol.h"
#include "dbregistry_rowstate.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbstate_maint.h"
#include "dbstate_maint_int.h"
#include "dbxml.h"
#include "zelalloc.h"

using namespace dbmaint;

namespace {

struct Base {
    _DB_ConnectionRecord* conn;
    const ZE_REGINFO* reg;
    Names n;
    int64_t high;

    // Runs a statement once as it stands (commit: committed on success);
    // a failure is logged with its step and mapped.
    int direct(const std::u16string& sql, const char* step, bool commit = false) {
        const int rc =
            db_execute_ddlsql(conn, sql.c_str(), 0, commit ? DB_EXEC_COMMIT : DB_EXEC_DEFAULT);
        if (rc == 0)
            return 0;
        if (rc < 0)
            return rc;
        const std::string text =
            std::string("DB_registered_table_make_state_base (%U,%U) Execute Immediate error "
                        "(%d).\n") +
            step;
        ZES_print_zelerr(conn->error_log, 0, text.c_str(), n.base.c_str(), decimal(high).c_str(),
                         rc);
        return dbmsCode(conn, rc);
    }
};

} // namespace

int dbmaint::readLongRaw(_DB_ConnectionRecord* conn, const std::u16string& sql,
                         const _DB_ListSubquery* binds, const LongRawValue& each) {
    dbsstate::Stmt read(conn);
    read.sda.ndfn_cols = 2;
    read.sda.nbnd_cols = 3;
    int32_t row_id = 0;
    int16_t row_ind = 0;
    SubqueryBinds values;
    int rc = db_sda_prepare_stmt(&read.sda, sql.c_str());
    if (rc == 0)
        rc = bindSubquery(&read.sda, sql, binds, &values);
    if (rc == 0)
        rc = db_sda_define_by_pos(&read.sda, 1, nullptr, 0, oradrv::ext::LBI, nullptr, nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&read.sda, 2, &row_id, 4, oradrv::ext::INT, &row_ind, nullptr,
                                  nullptr);
    if (rc == 0) {
        rc = db_sda_execute_and_fetch(&read.sda, 0);
        if (rc == kNoDataEnd || rc == 1403)
            rc = 0;
    }
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&read.sda));
        return DB_ERR_DBMS;
    }
    return fetchLongRaws(conn, &read.sda,
                         [&](uint8_t* bytes, uint32_t size) { return each(row_id, bytes, size); });
}

int dbmaint::fetchLongRaws(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, const LongRawBytes& each) {
    std::vector<uint8_t> buffer(kLongRawStep);
    for (;;) {
        uint32_t got = 0;
        int16_t ind = -1;
        uint16_t rcode = 0;
        bool pieces = false;
        int rc = db_sda_fetch(sda, 1);
        while (rc == 99) {
            pieces = true;
            if (got == buffer.size())
                buffer.resize(buffer.size() + kLongRawStep);
            uint32_t piece = static_cast<uint32_t>(buffer.size()) - got;
            rc = db_sda_set_piecewise_info(sda, buffer.data() + got, piece, &ind, &piece, &rcode);
            if (rc != 0)
                break;
            rc = db_sda_fetch(sda, 1);
            if (rc == 0 || rc == 99)
                got += piece;
        }
        if (rc == kNoDataEnd || rc == 1403)
            return 0;
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(sda));
            return DB_ERR_DBMS;
        }
        if (!pieces || ind == -1)
            continue; // a NULL value
        if ((rc = each(buffer.data(), got)) != 0)
            return rc;
    }
}

int dbmaint::copyLongRaw(_DB_ConnectionRecord* conn, const Names& n, const WCHAR* R,
                         const std::u16string& column, const std::u16string& sql,
                         const _DB_ListSubquery* binds) {
    // A NULL value stays as the placeholder left it.
    return readLongRaw(conn, sql, binds, [&](int32_t row_id, uint8_t* bytes, uint32_t size) -> int {
        dbsstate::Stmt write(conn);
        write.sda.nbnd_cols = 1;
        const std::u16string update = sqlf("UPDATE %U SET %U = :1 WHERE %U = %d", n.base.c_str(),
                                           column.c_str(), R, static_cast<int>(row_id));
        int rc = db_sda_prepare_stmt(&write.sda, update.c_str());
        if (rc == 0)
            rc = db_sda_bind_by_pos(&write.sda, 1, bytes, static_cast<int32_t>(size),
                                    oradrv::ext::LBI, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_execute_stmt(&write.sda, 1, DB_EXEC_DEFAULT);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&write.sda));
            return DB_ERR_DBMS;
        }
        return 0;
    });
}

int DB_registered_table_make_state_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                        const WCHAR* trimmed) {
    (void)low_state;
    if (conn == nullptr || reg == nullptr || lineage == nullptr || trimmed == nullptr)
        return ZE_INVALID_POINTER;
    try {
        Base b{conn, reg, {}, high_state};
        int rc = namesOf(conn, reg, &b.n);
        if (rc != 0)
            return rc;
        const Names& n = b.n;
        const WCHAR* R = reg->rowid_column;
        const std::u16string P = lineage, T = trimmed, H = decimal(high_state);
        int16_t count = 0;
        ZE_COLUMN_DEFW* raw_defs = nullptr;
        if ((rc = DB_table_describe(conn, n.base.c_str(), reg, &count, &raw_defs)) != 0)
            return rc;
        std::vector<ZE_COLUMN_DEFW> defs(raw_defs, raw_defs + count);
        ZES_free(raw_defs);
        if ((rc = db_table_lock_for_trim(conn, reg)) != 0)
            return rolledBack(conn, rc);

        // With a layer: the shapes of the base rows that are replaced and of
        // the adds rows that go may lose their last row.
        ShapeLog shapes(conn);
        if (reg->flags & DB_REG_HAS_LAYER) {
            if ((rc = shapes.openOn(reg, n.adds)) == 0)
                rc = shapes.addStates(n.adds, T);
            const int closed = shapes.close();
            if (rc == 0)
                rc = closed;
            if (rc == 0)
                rc = shapes.countIds();
            _ZE_LayerRecord* layer = nullptr;
            if (rc == 0)
                rc = DB_layer_get_info(conn, nullptr, shapes.log.layer_id, &layer);
            if (rc != 0)
                return rolledBack(conn, rc);
            const std::u16string ref = referenceColumn(reg, layer);
            const std::u16string data = shapes.dataTable();
            const std::u16string id = sqlf("%d", static_cast<int>(shapes.log.logfile_data_id));
            std::u16string sql =
                shapes.hasDataId()
                    ? sqlf("INSERT INTO %U (logfile_data_id,zel_row_id) SELECT DISTINCT %U,b.%U ",
                           data.c_str(), id.c_str(), ref.c_str())
                    : sqlf("INSERT INTO %U (zel_row_id) SELECT b.%U ", data.c_str(), ref.c_str());
            sql += sqlf("FROM   %U b WHERE  b.%U IN (SELECT DISTINCT %U FROM   %U WHERE  %U IN "
                        "(%U)) AND b.%U IS NOT NULL UNION ",
                        n.base.c_str(), R, u"ZEL_DELETES_ROW_ID", n.deletes.c_str(), u"DELETED_AT",
                        P.c_str(), ref.c_str());
            sql += shapes.hasDataId() ? sqlf("SELECT %U,a.%U ", id.c_str(), ref.c_str())
                                      : sqlf("SELECT a.%U ", ref.c_str());
            sql += sqlf("FROM %U a WHERE  %U IN (%U) AND %U IS NOT NULL", n.adds.c_str(),
                        u"ZEL_STATE_ID", T.c_str(), ref.c_str());
            if ((rc = S_execute_dmlsql(conn, sql.c_str(), DB_EXEC_DEFAULT,
                                       u"Error while adding base table rows to deleted feature "
                                       u"logfile.")) != 0)
                return rolledBack(conn, rc);
            LONG logged = 0;
            if ((rc = DB_log_count(conn, &shapes.log, &logged)) != 0)
                return rolledBack(conn, rc);
            shapes.count = logged;
            // The log stands on its own from here (and the trim lock ends).
            if (!conn->user_transaction && (rc = db_transaction_commit(conn)) != 0) {
                dberr(conn, db_oci_get_trans_error(conn));
                return rolledBack(conn, DB_ERR_DBMS);
            }
        }

        // So are the raster ids of a raster column; the log goes with the
        // operation, whatever its end.
        DB_RasterDeletedLog rasters(conn);
        if ((reg->flags & DB_REG_HAS_RASTER) != 0) {
            if (rasters.log == nullptr)
                return rolledBack(conn, ZE_OUT_OF_SVMEM);
            if ((rc = db_raster_create_deleted_logfile_by_query(conn, reg, n.adds.c_str(),
                                                                n.deletes.c_str(), P.c_str(),
                                                                T.c_str(), rasters.log)) != 0)
                return rolledBack(conn, rc);
            rasters.live = true;
        }
        // And the document ids of each XML column.
        DB_XmlDeletedLogs documents(conn, "DB_registered_table_make_state_base(): Error "
                                          "deleting xml logfile %s.\n");
        if ((reg->flags & DB_REG_HAS_XML) != 0 &&
            (rc = db_xml_create_deleted_logfiles_by_query(
                 conn, reg, n.adds.c_str(), n.deletes.c_str(), P.c_str(), T.c_str(),
                 &documents.files.count, &documents.files.columns, &documents.files.logs)) != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_make_state_base: \n\tError adding base table "
                             "rows to xml logfiles.\n");
            return rolledBack(conn, rc);
        }

        // The base rows that a version of the lineage replaced or deleted go.
        rc = b.direct(sqlf("DELETE FROM %U WHERE %U IN (SELECT DISTINCT %U FROM %U WHERE %U IN "
                           "(%U))",
                           n.base.c_str(), R, u"ZEL_DELETES_ROW_ID", n.deletes.c_str(),
                           u"DELETED_AT", P.c_str()),
                      "Error when deleting replaced rows from base table.\n");
        if (rc != 0)
            return rolledBack(conn, rc);

        // The versions the high state sees become base rows; a LONG RAW
        // value follows row by row.
        std::u16string select, longraw;
        for (const ZE_COLUMN_DEFW& c : defs) {
            if (!select.empty())
                select += u",";
            if (longraw.empty() && c.zel_type == kBlob &&
                S_is_column_longraw(conn, n.base.c_str(), &c)) {
                longraw = c.column_name;
                select += c.nulls_allowed ? u"NULL" : u"HEXTORAW('00')";
            } else {
                select += sqlf("a.%U", c.column_name);
            }
        }
        const std::u16string visible = sqlf(
            "FROM   %U a WHERE  a.%U IN (%U) AND (a.%U,a.%U) NOT IN (SELECT %s %U,%U FROM   "
            "%U WHERE  %U IN (%U))",
            n.adds.c_str(), u"ZEL_STATE_ID", P.c_str(), R, u"ZEL_STATE_ID", "/*+ HASH_AJ */",
            u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID", n.deletes.c_str(), u"DELETED_AT", P.c_str());
        rc = S_execute_dmlsql(
            conn,
            sqlf("INSERT INTO %U SELECT %U %U", n.base.c_str(), select.c_str(), visible.c_str())
                .c_str(),
            DB_EXEC_DEFAULT, u"Error when copying rows between states.");
        if (rc == 0 && !longraw.empty())
            rc = copyLongRaw(conn, n, R, longraw,
                             sqlf("SELECT %U,%U %U", longraw.c_str(), R, visible.c_str()), nullptr);
        if (rc != 0)
            return rolledBack(conn, rc);

        // Nothing of the high state and the trimmed states stays in the
        // delta tables; the later states' marks name the base rows, and the
        // commit makes the table's new base stand.
        rc = b.direct(sqlf("DELETE FROM %U WHERE zel_state_id IN (%U) OR zel_state_id = %U",
                           n.adds.c_str(), T.c_str(), H.c_str()),
                      "Error when deleting unneeded rows from adds table.\n");
        if (rc == 0)
            rc = b.direct(sqlf("DELETE FROM %U WHERE  deleted_at IN (%U) OR deleted_at = %U",
                               n.deletes.c_str(), T.c_str(), H.c_str()),
                          "Error when deleting unneeded rows from deletes table.\n");
        if (rc == 0)
            rc = b.direct(sqlf("UPDATE %U SET    %U = 0 WHERE  %U IN (%U)", n.deletes.c_str(),
                               u"ZEL_STATE_ID", u"ZEL_STATE_ID", P.c_str()),
                          "Error when updating rows in deletes table.\n", true);
        if (rc != 0)
            return rolledBack(conn, rc);
        const int done = shapes.exists ? shapes.removeOrphans(reg) : 0;
        return documents.finish(reg, rasters.finish(reg, done), 1);
    } catch (const std::bad_alloc&) {
        return rolledBack(conn, ZE_OUT_OF_SVMEM);
    }
}
