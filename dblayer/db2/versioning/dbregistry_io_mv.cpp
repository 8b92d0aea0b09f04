// Turning the versioning of a registered table on and off, its modified
// marks and its multiversion view (dbregistry_io_mv.h).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dblayer_io_index.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbrascol_tables.h"
#include "dbraster.h"
#include "dbregistry_io_mv.h"
#include "dbroutine.h"
#include "dbspmsg.h"
#include "dbstate_select_mvview.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "dbtable_stats.h"
#include "zel_errors.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace regmvon {

// Switches a registered table between plain and versioned editing, and builds or removes the view
// over its versions. Switching on creates the two side tables first, then sees to grants, user
// triggers and statistics; a failed grant or layer step drops the side tables again. Switching off
// drops them, clears the modified marks, puts the user triggers back and removes the view last.
// The connection record is the shared state: its extended error carries the cause of a failure, so
// clean-up keeps it unchanged around its own drops. The view's columns are read from the adds
// table, which must therefore exist first.
enum { kRefusedCall = -1 };

// Drops both side tables, the extended error kept.
void dropSideTables(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg) {
    // Both names are worked out again from the registration, so a caller needs nothing but the
    // record. No result comes back: the caller returns the code of the failure that led here.
    WCHAR adds[DB_NAME_OUT_UNITS], deletes[DB_NAME_OUT_UNITS];
    regmv::addsName(conn, reg, adds);
    regmv::deletesName(conn, reg, deletes);
    regmv::dropKeepingError(conn, adds);
    regmv::dropKeepingError(conn, deletes);
}

// A raster column of a table being versioned: its user trigger goes (the
// versioned edits keep its rasters), ZEL gets every right on its four
// tables and their statistics are collected; the statistics of the last
// table are the result. A failed look-up takes the side tables away.
int rasterVersioningOn(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg) {
    WCHAR table[DB_NAME_OUT_UNITS];
    regmv::fullName(reg, table);
    ZE_RASCOLINFO rascol;
    std::memset(&rascol, 0, sizeof rascol);
    int rc = DB_rastercolumn_get_info_by_name(conn, nullptr, table, nullptr, reg.owner, &rascol);
    // Without the column's id neither its trigger nor its four tables can be named, so this
    // failure ends the work. The failures after it are logged and the loop goes on to the next
    // table.
    if (rc != 0) {
        const ZE_ERRORW saved = conn->xerr;
        dropSideTables(conn, reg);
        conn->xerr = saved;
        return rc;
    }
    if (DB_rastercolumn_drop_user_trigger(conn, rascol.id) != 0)
        ZES_print_zelerr(conn->error_log, 0, "Unable to drop raster column trigger.\n");
    for (DB_RasterTableKind kind : {DB_RAS_TABLE, DB_BND_TABLE, DB_BLK_TABLE, DB_AUX_TABLE}) {
        WCHAR name[DB_NAME_OUT_UNITS];
        db_make_raster_table_name(conn, kind, rascol.id, name);
        if (S_grant_all_privileges_to_zel(conn, name) != 0)
            ZES_print_zelerr(conn->error_log, 0, "Unable to grant all rights for user ZEL on %U.\n",
                             name);
        WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0};
        // The name is built as one text while the statistics call takes owner and table apart, so
        // it is split here. The buffers start empty on each pass, so nothing of the previous
        // table's name remains.
        db_parse_table_name(conn, name, conn->current_user, nullptr, owner, bare);
        rc = db_table_analyze_schema_object(conn, 0, owner, bare, 0, nullptr);
        if (rc != 0)
            ZES_print_zelerr(conn->error_log, 0, "Unable to ANALYZE table %U.\n", name);
    }
    return rc;
}

// Works as a ladder: each step that returns early first drops what the earlier steps created, and
// returns its own code rather than that of the drops. The order matters, since the user trigger
// may go only once the tables that take over the edits exist.
int versioningOn(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg) {
    int rc = S_create_adds_table(conn, &reg);
    if (rc != 0)
        return rc;
    rc = S_create_deletes_table(conn, &reg);
    if (rc != 0) {
        WCHAR adds[DB_NAME_OUT_UNITS];
        regmv::addsName(conn, reg, adds);
        regmv::dropKeepingError(conn, adds);
        return rc;
    }
    WCHAR table[DB_NAME_OUT_UNITS];
    regmv::fullName(reg, table);
    rc = S_grant_all_privileges_to_zel(conn, table);
    if (rc != 0) {
        dropSideTables(conn, reg);
        return rc;
    }
    if ((reg.flags & DB_MV_REG_LAYER) != 0) {
        // The layer's own trigger would act on the business table's edits,
        // which the versioned edits no longer make there.
        _ZE_LayerRecord* layer = nullptr;
        // The trigger is addressed by the layer's id, so the layer record has to be found first.
        // Both failures share one exit below, which drops the two side tables.
        rc = regmv::layerOf(conn, reg, &layer);
        if (rc == 0)
            rc = DB_layer_drop_user_trigger(conn, layer->layer_id);
        if (rc != 0) {
            dropSideTables(conn, reg);
            return rc;
        }
        // From here on nothing is undone. A statistics failure is logged and stays in rc, which
        // becomes the result for a table without a raster column; with one, the raster step's
        // result replaces it.
        rc = db_table_analyze_schema_object(conn, 0, layer->owner, layer->table, 0, nullptr);
        if (rc != 0)
            ZES_print_zelerr(conn->error_log, 0, "Unable to ANALYZE ZEL layer %U.\n", layer->table);
    } else {
        rc = db_table_analyze_schema_object(conn, 0, reg.owner, reg.table, 0, nullptr);
        if (rc != 0)
            ZES_print_zelerr(conn->error_log, 0, "Unable to ANALYZE ZEL table %U.\n", reg.table);
    }
    if ((reg.flags & DB_MV_REG_RASTER) == 0)
        return rc;
    return rasterVersioningOn(conn, reg);
}

// The drops of the side tables give no result to the caller, so a table that cannot be dropped
// does not stop the switch. Clearing the marks and finding the layer do stop it; after that the
// first failure is kept in rc while the remaining steps still run.
int versioningOff(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg) {
    WCHAR adds[DB_NAME_OUT_UNITS], deletes[DB_NAME_OUT_UNITS];
    regmv::addsName(conn, reg, adds);
    regmv::deletesName(conn, reg, deletes);
    DB_table_drop(conn, adds);
    DB_table_drop(conn, deletes);
    int rc = S_registered_table_clear_modified_flags(conn, reg.id);
    if (rc != 0)
        return rc;
    if ((reg.flags & DB_MV_REG_LAYER) != 0) {
        _ZE_LayerRecord* layer = nullptr;
        rc = regmv::layerOf(conn, reg, &layer);
        if (rc != 0)
            return rc;
        rc = DB_layer_create_user_trigger(conn, layer);
    }
    if ((reg.flags & DB_MV_REG_RASTER) != 0) {
        // The raster column's trigger again, as for a table without versions.
        WCHAR table[DB_NAME_OUT_UNITS];
        regmv::fullName(reg, table);
        ZE_RASCOLINFO rascol;
        std::memset(&rascol, 0, sizeof rascol);
        // Kept apart from rc so that a failed layer trigger is not covered up by a raster step
        // that went well. With rc -51 and raster 0 the result stays -51; with rc 0 and raster -51
        // it becomes -51.
        int raster =
            DB_rastercolumn_get_info_by_name(conn, nullptr, table, nullptr, reg.owner, &rascol);
        if (raster == 0)
            raster = DB_rastercolumn_create_user_trigger(conn, &rascol);
        if (rc == 0)
            rc = raster;
    }
    if (reg.view_name[0] != 0) {
        // The registration passed in must still carry the multiversion flag here, although
        // versioning is being turned off: without it the call answers DB_MV_NOT_MULTIVERSION and
        // drops nothing.
        const int dropped = DB_registered_table_delete_imv_view(conn, &reg);
        if (rc == 0)
            rc = dropped;
    }
    return rc;
}

} // namespace regmvon

int S_create_adds_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    // Only the name is made here. The two null arguments are the date columns, which belong to the
    // history kind of the shared builder and have no meaning for an adds table.
    WCHAR adds[DB_NAME_OUT_UNITS];
    regmv::addsName(conn, *reg, adds);
    return db_create_adds_or_history_table(conn, reg, DB_MV_KIND_ADDS, adds, nullptr, nullptr);
}

int S_create_deletes_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    WCHAR deletes[DB_NAME_OUT_UNITS];
    regmv::deletesName(conn, *reg, deletes);
    ZE_COLUMN_DEFW defs[3];
    // Zeroing gives every field that the loop does not set a defined value before the definitions
    // go to the table builder.
    std::memset(defs, 0, sizeof defs);
    const struct {
        const char16_t* name;
        LONG type;
    } columns[3] = {{u"ZEL_STATE_ID", ZE_INT64_TYPE},
                    {u"ZEL_DELETES_ROW_ID", ZE_INT32_TYPE},
                    {u"DELETED_AT", ZE_INT64_TYPE}};
    for (int i = 0; i < 3; ++i) {
        ZES_wstrcpy(defs[i].column_name, columns[i].name);
        defs[i].zel_type = columns[i].type;
        // No column takes NULL, so each row of the deletes table names a state, a row and the
        // state of its deletion in full, and the unique indexes below compare real values
        // throughout.
        defs[i].nulls_allowed = 0;
    }
    int rc = DB_table_create(conn, deletes, 3, defs, reg->config_keyword, DB_TABLE_KIND_DELETES);
    if (rc != 0)
        return rc;
    auto* config =
        static_cast<DB_LayerStorageConfig*>(std::calloc(1, sizeof(DB_LayerStorageConfig)));
    if (config == nullptr)
        return ZE_OUT_OF_SVMEM;
    rc = regmv::readConfig(conn, *reg, config);
    if (rc != 0) {
        std::free(config);
        return rc;
    }
    WCHAR qualified[DB_NAME_OUT_UNITS];
    // The index statements use a name built with the current database when the registration gives
    // none. Registration 12 gives table D12 and the indexes D12_ix3, D12_ix4 and D12_ix5.
    DB_table_make_name(reg->database[0] ? reg->database : conn->current_database, reg->owner,
                       db2sys::sqlf("D%d", static_cast<int>(reg->id)).c_str(), qualified);
    // The three indexes hold the same three columns in different orders, so they enforce one and
    // the same rule: a combination of state, row id and deletion occurs once. What differs is the
    // leading column, and with it the kind of look-up each can serve.
    static const char* const kIndexes[3][2] = {
        {"D%d_ix3", "ZEL_STATE_ID,ZEL_DELETES_ROW_ID,DELETED_AT"},
        {"D%d_ix4", "DELETED_AT,ZEL_STATE_ID,ZEL_DELETES_ROW_ID"},
        {"D%d_ix5", "ZEL_DELETES_ROW_ID,DELETED_AT,ZEL_STATE_ID"}};
    for (const auto& index : kIndexes) {
        const std::u16string name = db2sys::sqlf(index[0], static_cast<int>(reg->id));
        // ASC stands after the whole column list and so applies to its last column; the others are
        // ascending by default. The closing blank separates the statement from the storage text
        // added next, which is the same for each index.
        std::u16string sql = db2sys::sqlf("CREATE UNIQUE INDEX %U on %U (%s ASC) ", name.c_str(),
                                          qualified, index[1]);
        sql += config->d_index_state_rowid;
        // A failure drops the whole table, and with it any index made in an earlier pass, so only
        // the configuration is left to free here.
        rc = regmv::indexOrDrop(conn, sql.c_str(), name.c_str(),
                                "S_create_deletes_table Execute Error (%d) creating index %U\n",
                                deletes);
        if (rc != 0) {
            std::free(config);
            return rc;
        }
    }
    std::free(config);
    WCHAR table[DB_NAME_OUT_UNITS];
    regmv::fullName(*reg, table);
    // Rights come before statistics, and each step runs only if the one before it gave 0. The
    // first failure therefore reaches the drop below with its own code and its extended error
    // intact.
    rc = S_grant_all_privileges_to_zel(conn, deletes);
    if (rc == 0)
        rc = db_table_duplicate_grants(conn, table, deletes, 1);
    if (rc == 0)
        rc = db_table_analyze_schema_object(conn, 0, reg->owner, deletes, 0, nullptr);
    if (rc != 0)
        regmv::dropKeepingError(conn, deletes);
    return rc;
}

int S_registered_table_clear_modified_flags(_DB_ConnectionRecord* conn, int32_t registration_id) {
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 32];
    // The first marker takes the registration id; the other two carry the procedure's answer back
    // into msg. A call can thus succeed as a statement and still report a failure through msg,
    // which is why both are tested.
    db_make_proc_name(conn, "zel_clear_modified", nullptr, name);
    ZES_wsprintf(call, "call %U (?,?,?) ", name);
    int32_t id = registration_id;
    SQLLEN id_ind = 0;
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc != 0) {
        db_dberr_of(conn, &def);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    rc = db_cli_execute_stmt(&def, 1);
    // A procedure call that touches no rows is a normal outcome, so DB_CLI_NO_ROWS goes on to the
    // message check.
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        db_dberr_of(conn, &def);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return regmvon::kRefusedCall;
    }
    // The statement can be freed before msg is read, because msg is a local object that the bound
    // markers have already filled.
    db_cli_free(&def);
    if (!msg.failed() || msg.code == DB_MV_MODIFIED_GONE)
        return 0;
    // A code inside the engine range is shifted by the base to become the result, and the native
    // code is recorded as 0. A code outside it gives ZE_DBMS_ERROR, with the procedure's own
    // number kept as the native code so that it is not lost.
    const bool engine = msg.code >= DB_SP_MSG_CODE_LOW && msg.code <= DB_SP_MSG_CODE_HIGH;
    const int code = engine ? msg.code + DB_SP_MSG_CODE_BASE : static_cast<int>(ZE_DBMS_ERROR);
    db_set_xerr_fields(&conn->xerr, code, engine ? 0 : msg.code,
                       db2sys::sqlf("Error executing stored procedure %U", name).c_str(),
                       msg.textOr(nullptr));
    return code;
}

int DB_registered_table_multiversion(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int32_t on) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    return on != 0 ? regmvon::versioningOn(conn, *reg) : regmvon::versioningOff(conn, *reg);
}

int DB_registered_table_create_imv_view(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if ((reg->flags & DB_MV_REG_MULTIVERSION) == 0) {
        db_set_xerr_fields(&conn->xerr, DB_MV_NOT_MULTIVERSION, 0,
                           u"Table is not multiversion, but must be for this operation", nullptr);
        return DB_MV_NOT_MULTIVERSION;
    }
    int rc = S_grant_privileges_to_user(conn, reg->owner);
    if (rc != 0)
        return rc;
    // The insert trigger refuses shapes given through the view.
    _ZE_LayerRecord* layer = nullptr;
    // For a table without a layer the pointer stays null and is handed to the trigger builder like
    // that.
    if ((reg->flags & DB_MV_REG_LAYER) != 0) {
        rc = regmv::layerOf(conn, *reg, &layer);
        if (rc != 0)
            return rc;
    }
    WCHAR adds[DB_NAME_OUT_UNITS];
    regmv::addsName(conn, *reg, adds);
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = db_table_describe_from_dbms(conn, adds, nullptr, &count, &defs, nullptr, nullptr);
    if (rc != 0)
        return rc;
    // Takes over the described columns, which were allocated by the call. The entries of names
    // point into this array rather than holding copies, so it must live until the last trigger
    // statement has been built.
    std::unique_ptr<ZE_COLUMN_DEFW, decltype(&std::free)> owned(defs, &std::free);
    std::vector<WCHAR*> names;
    names.reserve(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i)
        names.push_back(defs[i].column_name);
    auto text = [](WCHAR* p) {
        return std::unique_ptr<WCHAR, decltype(&std::free)>(p, &std::free);
    };
    WCHAR* view = nullptr;
    rc = db_make_imv_view_create_statement(conn, reg, names.data(), count, 0, &view);
    if (rc != 0)
        return rc;
    auto owned_view = text(view);
    // The view has to exist before the loop below, since an INSTEAD OF trigger is defined on a
    // view.
    rc = S_execute_dmlsql(conn, view, 1,
                          db2sys::sqlf("Unable to create IMV view %U for table %U.%U",
                                       reg->view_name, reg->owner, reg->table)
                              .c_str());
    if (rc != 0)
        return rc;
    static const struct {
        int kind;
        const char* failure;
    } kTriggers[] = {
        {DB_IMV_TRIGGER_INSERT, "Unable to create IMV insert trigger for view %U for table %U.%U"},
        {DB_IMV_TRIGGER_DELETE, "Unable to create IMV delete trigger for view %U for table %U.%U"},
        {DB_IMV_TRIGGER_UPDATE, "Unable to update IMV insert trigger for view %U for table %U.%U"}};
    for (const auto& t : kTriggers) {
        WCHAR* trigger = nullptr;
        rc = db_make_imv_trigger_create_statement(conn, reg, layer, names.data(), count, t.kind, 0,
                                                  &trigger);
        if (rc != 0)
            return rc;
        auto owned_trigger = text(trigger);
        rc = S_execute_dmlsql(
            conn, trigger, 1,
            db2sys::sqlf(t.failure, reg->view_name, reg->owner, reg->table).c_str());
        if (rc != 0) {
            // The view goes with the triggers made so far; the error stays
            // the trigger's.
            const ZE_ERRORW kept = conn->xerr;
            // This call tries to drop all three triggers, including those not made yet. If the
            // second trigger failed, the drop of the third finds nothing and may record an error
            // of its own, hence the copy taken above and put back below.
            DB_registered_table_delete_imv_view(conn, reg);
            conn->xerr = kept;
            return rc;
        }
    }
    return 0;
}

int DB_registered_table_delete_imv_view(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if ((reg->flags & DB_MV_REG_MULTIVERSION) == 0) {
        db_set_xerr_fields(&conn->xerr, DB_MV_NOT_MULTIVERSION, 0,
                           u"Table is not multiversion, but must be for this operation", nullptr);
        return DB_MV_NOT_MULTIVERSION;
    }
    const int id = static_cast<int>(reg->id);
    // The trigger names are rebuilt from the registration id, not read from the catalog: id 12
    // gives V12_INSERT, V12_UPDATE and V12_DELETE in the owner's schema. All statements are
    // formatted before the first one runs.
    const std::u16string drops[4][2] = {
        {db2sys::sqlf("DROP VIEW %U.%U", reg->owner, reg->view_name),
         db2sys::sqlf("Unable to drop IMV view %U on table %U.%U", reg->view_name, reg->owner,
                      reg->table)},
        {db2sys::sqlf("DROP TRIGGER %U.V%d_INSERT", reg->owner, id),
         db2sys::sqlf("Unable to drop INSERT TRIGGER %U.V%d_INSERT", reg->owner, id)},
        {db2sys::sqlf("DROP TRIGGER %U.V%d_UPDATE", reg->owner, id),
         db2sys::sqlf("Unable to drop UPDATE TRIGGER %U.V%d_INSERT", reg->owner, id)},
        {db2sys::sqlf("DROP TRIGGER %U.V%d_DELETE", reg->owner, id),
         db2sys::sqlf("Unable to drop DELETE TRIGGER %U.V%d_INSERT", reg->owner, id)}};
    int rc = 0;
    for (const auto& d : drops)
        rc = S_execute_dmlsql(conn, d[0].c_str(), 1, d[1].c_str());
    return rc;
}
