// Saving a state to the base on one registered table: what the state sees
// is written into the business table (the rows its lineage deleted go, the
// rows it inserted come, the rows it updated take its values) and the delta
// rows written or deleted in its lineage go, while every state stays.
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "dbcoldesc.h"
#include "dbrascol.h"
#include "dbregistry_rowstate.h"
#include "dbstate_maint.h"
#include "dbstate_maint_int.h"
#include "dbstate_select_int.h"
#include "dbstate_tree_dups.h"
#include "dbstream.h"
#include "dbxml.h"
#include "sql_string.h"
#include "zelalloc.h"

using namespace dbmaint;

namespace {

// The connection's lineage join texts, as the edit filters read them, set
// for the saved state's lineage: by the subquery's placeholders when it
// binds, else with its values written in.
int setJoin(DB_LineageJoin* join, const _DB_ListSubquery* q) {
    if (join->text == nullptr) {
        join->text = static_cast<SQLStringBuilder*>(std::calloc(1, sizeof(SQLStringBuilder)));
        if (join->text == nullptr)
            return ZE_OUT_OF_SVMEM;
    } else {
        std::free(join->text->text);
    }
    sel_init_growable(join->text);
    const std::u16string text =
        q->use_binds ? sqlf("SL.lineage_name = :lineage_name%c AND SL.lineage_id <= :state_id%c ",
                            q->bind_suffix, q->bind_suffix)
                     : sqlf("SL.lineage_name = %U AND SL.lineage_id <= %U ",
                            decimal(q->lineage_name).c_str(), decimal(q->state_id).c_str());
    join->lineage_name = q->lineage_name;
    join->state_id = q->state_id;
    join->common_ancestor = 0;
    return db_SQLstring_concatW(join->text, text.c_str());
}

struct Save {
    _DB_ConnectionRecord* conn;
    const ZE_REGINFO* reg;
    const _DB_ListSubquery* q1;
    Names n;
    int64_t state;
    std::u16string alias;

    // The filter of the kind over the business table with the columns
    // given, under the alias given (the registration's own when empty).
    int filter(int32_t kind, std::vector<std::u16string> columns, std::u16string* out,
               const std::u16string& under = std::u16string()) {
        std::vector<WCHAR*> list;
        for (auto& c : columns)
            list.push_back(c.data());
        list.push_back(nullptr);
        std::u16string table = n.base, rowid = reg->rowid_column, lineage = q1->sql;
        std::u16string name = under.empty() ? alias : under;
        _DB_StateSelectTable entry{};
        entry.table_name = table.data();
        entry.registration_id = reg->id;
        entry.row_id_column = rowid.data();
        entry.columns = list.data();
        entry.column_count = static_cast<int16_t>(columns.size());
        entry.alias = name.data();
        _DB_StateSelect sel{};
        sel.select_type = kind;
        sel.source_state_id = state;
        sel.source_lineage_name = q1->lineage_name;
        sel.source_lineage = lineage.data();
        sel.source_sublineage = lineage.data();
        sel.tables = &entry;
        sel.table_count = 1;
        sel.layer_table_index = -1;
        _DB_StreamRecord stream{};
        WCHAR* text = nullptr;
        const int rc = db_make_state_select_clause(conn, &stream, &sel, nullptr, n.base.c_str(),
                                                   reg->owner, 0, 0, &text, 0, nullptr);
        if (rc == 0 && text != nullptr)
            *out = text;
        std::free(text);
        return rc;
    }

    // Prepares the statement, binds the lineage's values when it names
    // them, and runs it once: 0, or -51 with the DBMS error logged.
    int run(const std::u16string& sql, int32_t* rows = nullptr) {
        dbsstate::Stmt st(conn);
        st.sda.nbnd_cols = 3;
        SubqueryBinds binds;
        int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
        if (rc == 0)
            rc = bindSubquery(&st.sda, sql, q1, &binds);
        if (rc == 0) {
            rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
            if (rc == 1403)
                rc = 0;
        }
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return DB_ERR_DBMS;
        }
        if (rows != nullptr)
            *rows = db_sda_get_rpc(&st.sda);
        return 0;
    }
};

// The delete-features log of a layer: the shapes of the adds rows of the
// lineage and of the base rows its delete marks replace.
int layerLog(Save& s, ShapeLog* shapes, const _DB_ListSubquery* q3) {
    _DB_ConnectionRecord* conn = s.conn;
    const Names& n = s.n;
    int rc = shapes->openOn(s.reg, n.adds);
    if (rc == 0)
        rc = shapes->addStates(n.adds, literalSubquery(q3));
    const int closed = shapes->close();
    if (rc == 0)
        rc = closed;
    _ZE_LayerRecord* layer = nullptr;
    if (rc == 0)
        rc = DB_layer_get_info(conn, nullptr, shapes->log.layer_id, &layer);
    if (rc != 0)
        return rc;
    const std::u16string ref = referenceColumn(s.reg, layer), data = shapes->dataTable();
    const bool id = shapes->hasDataId();
    std::u16string sql =
        id ? sqlf("INSERT INTO %U (logfile_data_id,zel_row_id) SELECT DISTINCT "
                  ":logfile_data_id,b.%U ",
                  data.c_str(), ref.c_str())
           : sqlf("INSERT INTO %U (zel_row_id) SELECT b.%U ", data.c_str(), ref.c_str());
    sql += sqlf("FROM   %U b WHERE  b.%U IN (SELECT DISTINCT %U FROM   %U WHERE  %U IN (%U)) AND "
                "b.%U IS NOT NULL UNION ",
                n.base.c_str(), s.reg->rowid_column, u"ZEL_DELETES_ROW_ID", n.deletes.c_str(),
                u"DELETED_AT", s.q1->sql, ref.c_str());
    sql +=
        id ? sqlf("SELECT :logfile_data_id,a.%U ", ref.c_str()) : sqlf("SELECT a.%U ", ref.c_str());
    sql += sqlf("FROM %U a WHERE  %U IN (%U) AND %U IS NOT NULL", n.adds.c_str(), u"ZEL_STATE_ID",
                s.q1->sql, ref.c_str());
    dbsstate::Stmt st(conn);
    st.sda.nbnd_cols = 4;
    SubqueryBinds binds;
    int32_t data_id = shapes->log.logfile_data_id;
    rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc == 0 && id)
        rc = db_sda_bind_by_name(&st.sda, ":logfile_data_id", &data_id, 4, oradrv::ext::INT,
                                 nullptr, nullptr);
    if (rc == 0)
        rc = bindSubquery(&st.sda, sql, s.q1, &binds);
    if (rc == 0)
        rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        dberr(conn, e);
        ZES_print_zelerr(conn->error_log, 0,
                         "Error (%d) while adding base table rows to deleted feature logfile.",
                         static_cast<int>(e.code));
        return DB_ERR_DBMS;
    }
    if ((rc = shapes->countIds()) != 0)
        return rc;
    if (!conn->user_transaction && db_transaction_commit(conn) != 0) {
        dberr(conn, db_oci_get_trans_error(conn));
        return DB_ERR_DBMS;
    }
    return 0;
}

// The states outside the lineage that a version uses and that modified the
// table: *found set when there is one.
int survivingBranchStates(Save& s, std::vector<int64_t>* states, std::vector<int64_t>* names) {
    const WCHAR* owner = s.conn->instance_owner;
    const std::u16string sql =
        sqlf("SELECT s.state_id,s.lineage_name FROM %U.states s, %U.versions v, "
             "%U.mvtables_modified m WHERE s.state_id = v.state_id AND s.state_id = m.state_id AND "
             "m.registration_id = :registration_id AND s.state_id NOT IN (%U)",
             owner, owner, owner, s.q1->sql);
    dbsstate::Stmt st(s.conn);
    st.sda.nbnd_cols = 3;
    st.sda.ndfn_cols = 2;
    SubqueryBinds binds;
    int32_t reg_id = s.reg->id;
    uint8_t state[DB_VARNUM_SLOT] = {0}, name[DB_VARNUM_SLOT] = {0};
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":registration_id", &reg_id, 4, oradrv::ext::INT, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = bindSubquery(&st.sda, sql, s.q1, &binds);
    if (rc == 0)
        rc = db_sda_define_by_pos(&st.sda, 1, state, DB_VARNUM_SLOT, oradrv::ext::VNU, nullptr,
                                  nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&st.sda, 2, name, DB_VARNUM_SLOT, oradrv::ext::VNU, nullptr,
                                  nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&st.sda, 1);
    // One row at a time: a state used by several versions comes once a
    // version, and is repaired once.
    while (rc == 0) {
        int64_t id = 0, lineage = 0;
        if (db_varnumber_to_int64(state, &id) != 1 || db_varnumber_to_int64(name, &lineage) != 1)
            return DB_ERR_DBMS;
        bool seen = false;
        for (int64_t known : *states)
            seen = seen || known == id;
        if (!seen) {
            states->push_back(id);
            names->push_back(lineage);
        }
        rc = db_sda_fetch(&st.sda, 1);
    }
    if (rc == 1403 || rc == kNoDataEnd)
        return 0;
    dberr(s.conn, db_sda_oci_error(&st.sda));
    return DB_ERR_DBMS;
}

// Logs a failed step when the error log is verbose.
int stepFailed(_DB_ConnectionRecord* conn, const char* what, int rc) {
    const std::string text =
        std::string("DB_registered_table_save_to_base: Error ") + what + ", rc = %d\n\n";
    ZES_print_zelerr(conn->error_log, 1, text.c_str(), rc);
    return rc;
}

} // namespace

int DB_registered_table_save_to_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, int64_t lineage_name,
                                     const _DB_ListSubquery* q1, const WCHAR* list,
                                     const _DB_ListSubquery* q3) {
    (void)lineage_name;
    if (conn == nullptr || reg == nullptr || q1 == nullptr || q3 == nullptr || q1->sql == nullptr ||
        q3->sql == nullptr)
        return ZE_INVALID_POINTER;
    try {
        Save s{conn, reg, q1, {}, state_id, sqlf("V__%d", static_cast<int>(reg->id))};
        int rc = namesOf(conn, reg, &s.n);
        if (rc != 0)
            return rc;
        const Names& n = s.n;
        const WCHAR* R = reg->rowid_column;

        // The business table's columns, as its select list describes them.
        int16_t count = 0;
        ZE_COLUMN_DEFW* raw_defs = nullptr;
        int32_t* bytes = nullptr;
        int32_t* types = nullptr;
        rc = db_describe_sql_stmt(conn, sqlf("SELECT * FROM %U", n.base.c_str()).c_str(), &count,
                                  &raw_defs, &bytes, &types);
        std::vector<ZE_COLUMN_DEFW> defs;
        std::vector<int32_t> codes;
        if (rc == 0) {
            defs.assign(raw_defs, raw_defs + count);
            codes.assign(types, types + count);
        }
        ZES_free(raw_defs);
        ZES_free(bytes);
        ZES_free(types);
        if (rc != 0)
            return rc;

        ShapeLog shapes(conn);
        if ((reg->flags & DB_REG_HAS_LAYER) && (rc = layerLog(s, &shapes, q3)) != 0)
            return rolledBack(conn, rc);

        // So are the raster ids of a raster column: of the lineage's adds
        // rows and of the base rows its delete marks replace.
        DB_RasterDeletedLog rasters(conn);
        if ((reg->flags & DB_REG_HAS_RASTER) != 0) {
            if (rasters.log == nullptr)
                return rolledBack(conn, ZE_OUT_OF_SVMEM);
            const std::u16string states =
                list != nullptr && list[0] != 0 ? std::u16string(list) : literalSubquery(q1);
            if ((rc = db_raster_create_deleted_logfile_by_query(conn, reg, n.adds.c_str(),
                                                                n.deletes.c_str(), states.c_str(),
                                                                states.c_str(), rasters.log)) != 0)
                return rolledBack(conn, rc);
            rasters.live = true;
        }
        // And the document ids of each XML column, in the same way.
        DB_XmlDeletedLogs documents(conn, "DB_registered_table_save_to_base(): Error deleting "
                                          "xml logfile %s.\n");
        if ((reg->flags & DB_REG_HAS_XML) != 0) {
            const std::u16string states =
                list != nullptr && list[0] != 0 ? std::u16string(list) : literalSubquery(q1);
            if ((rc = db_xml_create_deleted_logfiles_by_query(
                     conn, reg, n.adds.c_str(), n.deletes.c_str(), states.c_str(), states.c_str(),
                     &documents.files.count, &documents.files.columns, &documents.files.logs)) != 0)
                return rolledBack(conn, rc);
        }

        // The filters name the lineage through the connection's join texts.
        if ((rc = setJoin(&conn->source_lineage_join, q1)) != 0 ||
            (rc = setJoin(&conn->source_sublineage_join, q1)) != 0)
            return rolledBack(conn, rc);

        // The columns in order; an insert leaves a placeholder for a LONG RAW
        // value, written row by row afterwards.
        std::vector<std::u16string> columns, placeheld;
        std::u16string longraw;
        for (size_t i = 0; i < defs.size(); ++i) {
            columns.push_back(defs[i].column_name);
            if (longraw.empty() && codes[i] == kLongRawType) {
                longraw = defs[i].column_name;
                // A typed NULL: an untyped one would not convert to the
                // column's binary type through the filter's subquery.
                placeheld.push_back(defs[i].nulls_allowed ? u"HEXTORAW(NULL)" : u"HEXTORAW('00')");
            } else {
                placeheld.push_back(defs[i].column_name);
            }
        }

        // The rows the lineage deleted and did not add again.
        std::u16string text;
        if ((rc = s.filter(DB_SELECT_DELETE, {R}, &text)) == 0)
            rc = s.run(sqlf("DELETE FROM %U WHERE %U IN (SELECT %U.%U FROM %U)", n.base.c_str(), R,
                            s.alias.c_str(), R, text.c_str()));
        if (rc != 0)
            return rolledBack(conn, stepFailed(conn, "writing deletes to base table", rc));

        // The rows it inserted.
        int32_t inserted = 0;
        if ((rc = s.filter(DB_SELECT_VERSION_INSERT, placeheld, &text)) == 0)
            rc = s.run(sqlf("INSERT INTO %U SELECT * FROM %U", n.base.c_str(), text.c_str()),
                       &inserted);
        if (rc == 0 && inserted > 0 && !longraw.empty() &&
            (rc = s.filter(DB_SELECT_VERSION_INSERT, {longraw, R}, &text)) == 0)
            rc = copyLongRaw(conn, n, R, longraw,
                             sqlf("SELECT %U.%U,%U.%U FROM %U", s.alias.c_str(), longraw.c_str(),
                                  s.alias.c_str(), R, text.c_str()),
                             q1);
        if (rc != 0)
            return rolledBack(conn, stepFailed(conn, "writing inserts to base table", rc));

        // The rows it updated take the values the state sees, in one set
        // statement.
        std::u16string targets, values;
        for (const std::u16string& c : columns) {
            if (ZES_wstrcasecmp(c.c_str(), R) == 0)
                continue;
            targets += (targets.empty() ? u"" : u",") + c;
            values += (values.empty() ? u"" : u",") + sqlf("u.%U", c.c_str());
        }
        if (!targets.empty()) {
            if ((rc = s.filter(DB_SELECT_UPDATE, columns, &text, u"u")) == 0)
                rc = s.run(sqlf("UPDATE %U b SET (%U) = (SELECT %U FROM %U WHERE u.%U = b.%U) "
                                "WHERE b.%U IN (SELECT u.%U FROM %U)",
                                n.base.c_str(), targets.c_str(), values.c_str(), text.c_str(), R, R,
                                R, R, text.c_str()));
            if (rc != 0)
                return rolledBack(conn, stepFailed(conn, "writing updates to base table", rc));
        }

        // Updated rows whose base row another save already removed.
        if ((rc = s.filter(DB_SELECT_UPDATE, columns, &text, u"u")) == 0)
            rc = s.run(sqlf("INSERT INTO %U SELECT * FROM %U WHERE u.%U NOT IN (SELECT %s %U FROM "
                            "%U)",
                            n.base.c_str(), text.c_str(), R, "/*+ HASH_AJ */", R, n.base.c_str()));
        if (rc != 0)
            return rolledBack(conn,
                              stepFailed(conn, "writing missing update rows to base table", rc));

        // Other states that versions use, which modified the table outside
        // the lineage, would now see saved rows twice: the state-tree repair
        // gives them the delete marks that hide the older versions.
        std::vector<int64_t> surviving, lineages;
        if ((rc = survivingBranchStates(s, &surviving, &lineages)) == 0 && !surviving.empty()) {
            int32_t recreated = 0;
            rc = db_fix_duplicate_rows(conn, reg, n.base.c_str(), n.adds.c_str(), n.deletes.c_str(),
                                       surviving.data(), lineages.data(),
                                       static_cast<int32_t>(surviving.size()), &recreated);
        }
        if (rc != 0)
            return rolledBack(conn, stepFailed(conn, "creating missing deletes entries", rc));

        // Nothing the lineage wrote or deleted stays in the delta tables.
        if ((rc = s.run(sqlf("DELETE FROM %U WHERE %U IN (%U)", n.adds.c_str(), u"ZEL_STATE_ID",
                             q1->sql))) != 0)
            return rolledBack(conn, stepFailed(conn, "deleting from adds table", rc));
        if ((rc = s.run(sqlf("DELETE FROM %U WHERE %U IN (%U)", n.deletes.c_str(), u"DELETED_AT",
                             q1->sql))) != 0)
            return rolledBack(conn, stepFailed(conn, "deleting from deletes table", rc));
        // What no row uses any more goes, inside the caller's transaction.
        rc = shapes.exists ? shapes.removeOrphans(reg, false) : 0;
        if (rasters.live) {
            ZE_RASCOLINFO rascol{};
            int cleanup = db_registration_rastercolumn(conn, reg, &rascol);
            if (cleanup == 0)
                cleanup = db_rastercolumn_delete_orphan_rasters_by_log(conn, reg, &rascol,
                                                                       rasters.log, 0);
            if (rc == 0)
                rc = cleanup;
        }
        return documents.finish(reg, rc, 0);
    } catch (const std::bad_alloc&) {
        return rolledBack(conn, ZE_OUT_OF_SVMEM);
    }
}
