// Chosen rows of a multiversioned table rewritten inside the state tree:
// copied as one state sees them into another, restored to their parent's
// view by undoing a state's own edits, or restored by removing the newest
// edit of their lineage. The row ids travel in temporary log files; shapes
// that no row uses any more are removed afterwards.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io_mode.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbregistry_rowstate.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbstate_maint_int.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

using dbmaint::decimal;
using dbmaint::kBlob;
using dbmaint::kLongRawType;
using dbmaint::rolledBack;

// A working log file of the call: deleted at the end unless kept.
struct WorkLog {
    _DB_ConnectionRecord* conn;
    _ZE_LogFile log;
    LONG handle = 0;
    bool exists = false;
    bool open = false;
    const char* what; // the message of a log that cannot be deleted
    WorkLog(_DB_ConnectionRecord* c, const char* message) : conn(c), what(message) {
        std::memset(&log, 0, sizeof log);
    }
    ~WorkLog() { drop(); }
    WorkLog(const WorkLog&) = delete;
    WorkLog& operator=(const WorkLog&) = delete;
    int close() {
        if (!open)
            return 0;
        open = false;
        return DB_log_close(conn, handle);
    }
    // Deletes the log; a failure is reported and does not fail the call,
    // nor does it change the connection's error record.
    void drop() {
        if (!exists)
            return;
        ZE_ERRORW saved = conn->xerr;
        close();
        exists = false;
        if (DB_log_delete(conn, log.logfile_name) != 0)
            ZES_print_zelerr(conn->error_log, 0, what, log.logfile_name);
        conn->xerr = saved;
    }
    // The data table that holds the log's ids and, unless the log owns it,
    // the condition on its data id ("" when it does).
    std::u16string dataTable() const {
        WCHAR name[DB_NAME_OUT_UNITS * 2] = {0};
        db_make_logfile_data_table_name(conn, &log, conn->logfile_owner, name);
        return name;
    }
    bool restricted() const {
        return !((log.flags & DB_LOG_FLAG_STANDALONE) && log.logfile_pool_id < 1);
    }
    // "SELECT zel_row_id FROM <data table> [WHERE logfile_data_id = <id>]".
    std::u16string ids(const char* alias = nullptr) const {
        const std::u16string a = alias != nullptr ? sqlf("%s ", alias) : std::u16string();
        const std::u16string dot = alias != nullptr ? sqlf("%s.", alias) : std::u16string();
        std::u16string out =
            sqlf("SELECT %Uzel_row_id FROM   %U %U", dot.c_str(), dataTable().c_str(), a.c_str());
        if (restricted())
            out += sqlf("WHERE  %Ulogfile_data_id = %d", dot.c_str(),
                        static_cast<int>(log.logfile_data_id));
        return out;
    }
};

// Creates and opens an empty working log of the business table.
int openTableLog(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WorkLog* w) {
    ZES_loginfo_initialize(&w->log);
    int rc = DB_log_make_name(conn, w->log.logfile_name);
    if (rc != 0)
        return rc;
    DB_table_make_name(conn, reg->owner, reg->table, w->log.table_name);
    w->log.registration_id = reg->id;
    static_cast<ZE_REGINFO&>(w->log.registration) = *reg;
    w->log.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
    if ((rc = DB_log_open(conn, &w->log, 3, &w->handle)) != 0)
        return rc;
    w->exists = w->open = true;
    return 0;
}

// The names a call works with.
struct RegistryRowstateCopyNames {
    std::u16string table, bare, adds, deletes;
};

int namesOf(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, RegistryRowstateCopyNames* n) {
    dbmaint::Names checked;
    const int rc = dbmaint::namesOf(conn, reg, &checked);
    if (rc != 0)
        return rc;
    n->table = checked.base;
    n->bare = reg->table;
    n->adds = checked.adds;
    n->deletes = checked.deletes;
    return 0;
}

// The version filter of a state over the entries, restricted to the log's
// rows; the log's data id is written into the text.
int stateFilter(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                const RegistryRowstateCopyNames& n, int64_t state_id, const WCHAR* lineage,
                int64_t lineage_name, std::vector<std::u16string> entries, _ZE_LogFile* log,
                std::u16string* out) {
    std::vector<WCHAR*> columns;
    for (auto& e : entries)
        columns.push_back(e.data());
    std::u16string table = n.table, alias = n.bare, rowid = reg->rowid_column;
    std::u16string lineage_text = lineage;
    _DB_StateSelectTable entry{};
    entry.table_name = table.data();
    entry.registration_id = reg->id;
    entry.row_id_column = rowid.data();
    entry.columns = columns.data();
    entry.column_count = static_cast<int16_t>(columns.size());
    entry.alias = alias.data();
    _DB_StateSelect sel{};
    sel.select_type = DB_SELECT_STANDARD_INSERT_SL_JOIN;
    sel.source_state_id = state_id;
    sel.source_lineage_name = lineage_name;
    sel.source_lineage = lineage_text.data();
    sel.tables = &entry;
    sel.table_count = 1;
    sel.layer_table_index = -1;
    sel.log_file = log;
    _DB_StreamRecord stream{};
    WCHAR* text = nullptr;
    conn->lf_data_bind_pending = 0;
    int rc = db_make_state_select_clause(conn, &stream, &sel, nullptr, n.table.c_str(), reg->owner,
                                         0, 0, &text, 0, nullptr);
    if (rc == 0 && text != nullptr)
        *out = text;
    std::free(text);
    if (rc != 0)
        return rc;
    // The filter's statement binds nothing else: the data id goes in as
    // text.
    if (conn->lf_data_bind_pending) {
        const std::u16string bind = u":lf_data_id";
        const std::u16string id = sqlf("%d", static_cast<int>(conn->lf_data_id));
        for (size_t at = out->find(bind); at != std::u16string::npos; at = out->find(bind, at))
            out->replace(at, bind.size(), id);
        conn->lf_data_bind_pending = 0;
    }
    // The filter names the state's lineage by binds when its text does.
    const std::u16string sid = decimal(state_id), name = decimal(lineage_name);
    for (const auto& [bind, value] :
         {std::pair<std::u16string, std::u16string>{u":source_state_id", sid},
          {u":source_lineage_name", name}})
        for (size_t at = out->find(bind); at != std::u16string::npos; at = out->find(bind, at))
            out->replace(at, bind.size(), value);
    return 0;
}

// The layer of the table, for the shapes of removed versions.
int registryRowstateCopyLayerOf(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                _ZE_LayerRecord** layer) {
    *layer = nullptr;
    if (!(reg->flags & DB_REG_HAS_LAYER))
        return 0;
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    return DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr,
                                           reg->owner[0] != 0 ? reg->owner : user, layer);
}

// Collects the shapes of the state's adds versions of the log's rows.
int collectShapes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                  const RegistryRowstateCopyNames& n, int64_t state_id, const WorkLog& rows,
                  WorkLog* shapes) {
    int rc =
        db_open_delete_features_logfile(conn, reg, n.adds.c_str(), &shapes->log, &shapes->handle);
    if (rc != 0)
        return rc;
    shapes->exists = shapes->open = true;
    const std::u16string where = sqlf("%U = %U AND %U IS NOT NULL AND %U IN (%U) ", u"ZEL_STATE_ID",
                                      decimal(state_id).c_str(), shapes->log.spatial_column,
                                      reg->rowid_column, rows.ids().c_str());
    rc = db_log_add_user_ids_by_query(conn, shapes->handle, shapes->log.spatial_column, nullptr,
                                      n.adds.c_str(), where.c_str());
    const int closed = shapes->close();
    return rc != 0 ? rc : closed;
}

// Removes the collected shapes that no row uses any more.
int removeOrphans(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, _ZE_LayerRecord* layer,
                  WorkLog* shapes) {
    if (layer == nullptr || !shapes->exists)
        return 0;
    const int rc = db_layer_delete_orphan_shapes(conn, layer, reg->id, &shapes->log, false);
    shapes->drop();
    return rc;
}

// Logs the raster ids of the state's adds versions of the log's rows.
int collectRasters(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                   const RegistryRowstateCopyNames& n, int64_t state_id, const WorkLog& rows,
                   DB_RasterDeletedLog* rasters) {
    if (!(reg->flags & DB_REG_HAS_RASTER))
        return 0;
    if (rasters->log == nullptr)
        return ZE_OUT_OF_SVMEM;
    const int rc = db_raster_create_deleted_logfile(conn, reg, n.adds.c_str(), &rows.log, state_id,
                                                    rasters->log);
    rasters->live = rc == 0;
    return rc;
}

// Removes the logged rasters that no row uses any more, inside the call's
// transaction (a later failure rolls the removal back with the rows).
int removeOrphanRasters(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                        const DB_RasterDeletedLog& rasters) {
    if (!rasters.live)
        return 0;
    ZE_RASCOLINFO rascol{};
    const int rc = db_registration_rastercolumn(conn, reg, &rascol);
    return rc != 0
               ? rc
               : db_rastercolumn_delete_orphan_rasters_by_log(conn, reg, &rascol, rasters.log, 0);
}

// Logs the document ids of the state's adds versions of the log's rows, one
// log file per XML column.
int collectDocuments(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                     const RegistryRowstateCopyNames& n, int64_t state_id, const WorkLog& rows,
                     DB_XmlDeletedLogs* documents) {
    if (!(reg->flags & DB_REG_HAS_XML))
        return 0;
    return db_xml_create_deleted_logfiles(conn, reg, n.adds.c_str(), &rows.log, state_id,
                                          &documents->files.count, &documents->files.columns,
                                          &documents->files.logs);
}

// The LONG RAW values of the source versions written into the target
// state's copies, one row at a time.
int copyLongRaw(_DB_ConnectionRecord* conn, const RegistryRowstateCopyNames& n, const WCHAR* R,
                const std::u16string& column, const WCHAR* t, const std::u16string& filter,
                int64_t target_state_id) {
    const std::u16string sql =
        sqlf("SELECT %U.%U,%U.%U FROM  %U", t, column.c_str(), t, R, filter.c_str());
    dbsstate::Stmt write(conn);
    bool prepared = false;
    uint8_t state[DB_VARNUM_SLOT] = {0};
    db_int64_to_varnumber(target_state_id, state);
    return dbmaint::readLongRaw(
        conn, sql, nullptr, [&](int32_t row_id, uint8_t* bytes, uint32_t size) -> int {
            if (size == 0)
                return 0; // a NULL value stays as the placeholder left it
            int rc = 0;
            if (!prepared) {
                const std::u16string update =
                    sqlf("UPDATE %U SET %U = :1 WHERE %U = :zel_rowid AND %U = :state_id",
                         n.adds.c_str(), column.c_str(), R, u"ZEL_STATE_ID");
                write.sda.nbnd_cols = 3;
                if ((rc = db_sda_prepare_stmt(&write.sda, update.c_str())) != 0) {
                    dberr(conn, db_sda_oci_error(&write.sda));
                    return DB_ERR_DBMS;
                }
                prepared = true;
            }
            int32_t bound_row = row_id;
            rc = db_sda_bind_by_pos(&write.sda, 1, bytes, static_cast<int32_t>(size),
                                    oradrv::ext::LBI, nullptr, nullptr);
            if (rc == 0)
                rc = db_sda_bind_by_pos(&write.sda, 2, &bound_row, 4, oradrv::ext::INT, nullptr,
                                        nullptr);
            if (rc == 0)
                rc = db_sda_bind_by_pos(&write.sda, 3, state, DB_VARNUM_SLOT, oradrv::ext::VNU,
                                        nullptr, nullptr);
            if (rc == 0)
                rc = db_sda_execute_stmt(&write.sda, 1, DB_EXEC_DEFAULT);
            if (rc != 0) {
                dberr(conn, db_sda_oci_error(&write.sda));
                ZES_print_zelerr(conn->error_log, 0, "Error when copying rows between states.");
                return DB_ERR_DBMS;
            }
            return 0;
        });
}

} // namespace

bool S_is_column_longraw(_DB_ConnectionRecord* conn, const WCHAR* table,
                         const ZE_COLUMN_DEFW* column) {
    if (conn == nullptr || table == nullptr || column == nullptr)
        return false;
    try {
        const std::u16string sql = sqlf("SELECT %U FROM %U", column->column_name, table);
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        int32_t* bytes = nullptr;
        int32_t* types = nullptr;
        const int rc = db_describe_sql_stmt(conn, sql.c_str(), &count, &defs, &bytes, &types);
        const bool longraw = rc == 0 && count == 1 && types != nullptr && types[0] == kLongRawType;
        ZES_free(defs);
        ZES_free(bytes);
        ZES_free(types);
        return longraw;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int DB_registered_table_restore_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, const LONG* row_ids, LONG count) {
    if (conn == nullptr || reg == nullptr || (count > 0 && row_ids == nullptr))
        return ZE_INVALID_POINTER;
    if (count < 0)
        return ZE_INVALID_PARAM_VALUE;
    try {
        RegistryRowstateCopyNames n;
        int rc = namesOf(conn, reg, &n);
        if (rc != 0)
            return rc;
        _ZE_LayerRecord* layer = nullptr;
        if ((rc = registryRowstateCopyLayerOf(conn, reg, &layer)) != 0)
            return rc;
        WorkLog rows(conn, "Unable to delete working logfile %U.\n");
        WorkLog shapes(conn, "Unable to delete working FID logfile %U.\n");
        if ((rc = S_create_row_logfile(conn, reg, row_ids, count, &rows.log)) != 0)
            return rc;
        rows.exists = true;
        if (layer != nullptr && (rc = collectShapes(conn, reg, n, state_id, rows, &shapes)) != 0)
            return rolledBack(conn, rc);
        DB_RasterDeletedLog rasters(conn);
        if ((rc = collectRasters(conn, reg, n, state_id, rows, &rasters)) != 0)
            return rolledBack(conn, rc);
        DB_XmlDeletedLogs documents(conn, "Unable to delete working xml logfile %s.\n");
        if ((rc = collectDocuments(conn, reg, n, state_id, rows, &documents)) != 0)
            return rolledBack(conn, rc);
        const std::u16string state = decimal(state_id);
        std::u16string sql =
            sqlf("DELETE FROM %U WHERE  %U = %U AND %U IN (%U) ", n.adds.c_str(), u"ZEL_STATE_ID",
                 state.c_str(), reg->rowid_column, rows.ids().c_str());
        if ((rc = S_execute_dmlsql(conn, sql.c_str(), DB_EXEC_DEFAULT,
                                   u"Error when removing rows from the adds table")) != 0)
            return rolledBack(conn, rc);
        sql = sqlf("DELETE FROM %U WHERE  %U = %U AND %U IN (%U)", n.deletes.c_str(), u"DELETED_AT",
                   state.c_str(), u"ZEL_DELETES_ROW_ID", rows.ids().c_str());
        if ((rc = S_execute_dmlsql(conn, sql.c_str(), DB_EXEC_DEFAULT,
                                   u"Error when removing rows from the deletes table")) != 0)
            return rolledBack(conn, rc);
        if ((rc = removeOrphans(conn, reg, layer, &shapes)) != 0 ||
            (rc = removeOrphanRasters(conn, reg, rasters)) != 0 ||
            (rc = documents.finish(reg, 0, 0)) != 0)
            return rolledBack(conn, rc);
        return 0;
    } catch (const std::bad_alloc&) {
        return rolledBack(conn, ZE_OUT_OF_SVMEM);
    }
}

int DB_registered_table_copy_state_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t source_state_id, const WCHAR* source_lineage,
                                        int64_t source_lineage_name, int64_t target_state_id,
                                        const WCHAR* target_lineage, int64_t target_lineage_name,
                                        const LONG* row_ids, LONG count) {
    if (conn == nullptr || reg == nullptr || source_lineage == nullptr ||
        target_lineage == nullptr || (count > 0 && row_ids == nullptr))
        return ZE_INVALID_POINTER;
    if (count < 0)
        return ZE_INVALID_PARAM_VALUE;
    try {
        RegistryRowstateCopyNames n;
        int rc = namesOf(conn, reg, &n);
        if (rc != 0)
            return rc;
        _ZE_LayerRecord* layer = nullptr;
        if ((rc = registryRowstateCopyLayerOf(conn, reg, &layer)) != 0)
            return rc;
        const WCHAR* R = reg->rowid_column;
        const std::u16string target = decimal(target_state_id);

        // The columns of the adds rows the copy writes.
        int16_t columns = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        if ((rc = DB_table_describe(conn, n.adds.c_str(), reg, &columns, &defs)) != 0)
            return rc;
        std::vector<std::u16string> entries;
        std::u16string longraw;
        for (int16_t i = 0; i < columns; ++i) {
            const ZE_COLUMN_DEFW& c = defs[i];
            if (ZES_wstrcasecmp(c.column_name, u"ZEL_STATE_ID") == 0) {
                entries.push_back(target);
            } else if (longraw.empty() && c.zel_type == kBlob &&
                       S_is_column_longraw(conn, n.adds.c_str(), &c)) {
                longraw = c.column_name;
                // A typed NULL: an untyped one in the filter's UNION would
                // not convert to the column's binary type.
                entries.push_back(c.nulls_allowed ? u"HEXTORAW(NULL)" : u"HEXTORAW('00')");
            } else {
                entries.push_back(c.column_name);
            }
        }
        ZES_free(defs);
        // The requested rows that exist in the source state.
        WorkLog rows(conn, "Unable to delete working logfile %U.\n");
        WorkLog copy(conn, "Unable to delete working logfile %U.\n");
        WorkLog shapes(conn, "Unable to delete working FID logfile %U.\n");
        if ((rc = S_create_row_logfile(conn, reg, row_ids, count, &rows.log)) != 0)
            return rc;
        rows.exists = true;
        if ((rc = openTableLog(conn, reg, &copy)) != 0)
            return rolledBack(conn, rc);
        std::u16string filter;
        rc = stateFilter(conn, reg, n, source_state_id, source_lineage, source_lineage_name,
                         {u"ZEL_STATE_ID", R}, &rows.log, &filter);
        if (rc == 0)
            rc = DB_log_add_ids_by_query(conn, copy.handle, R, filter.c_str(), nullptr);
        const int closed = copy.close();
        if (rc == 0)
            rc = closed;
        if (rc != 0)
            return rolledBack(conn, rc);
        rows.drop();

        // The target state's own versions of them go, with the shapes only
        // they used.
        if (layer != nullptr &&
            (rc = collectShapes(conn, reg, n, target_state_id, copy, &shapes)) != 0)
            return rolledBack(conn, rc);
        DB_RasterDeletedLog rasters(conn);
        if ((rc = collectRasters(conn, reg, n, target_state_id, copy, &rasters)) != 0)
            return rolledBack(conn, rc);
        DB_XmlDeletedLogs documents(conn, "Unable to delete working xml logfile %s.\n");
        if ((rc = collectDocuments(conn, reg, n, target_state_id, copy, &documents)) != 0)
            return rolledBack(conn, rc);
        std::u16string sql = sqlf("DELETE FROM %U WHERE  %U = %U AND %U IN (%U) ", n.adds.c_str(),
                                  u"ZEL_STATE_ID", target.c_str(), R, copy.ids("l").c_str());
        if ((rc = S_execute_dmlsql(conn, sql.c_str(), DB_EXEC_DEFAULT,
                                   u"Error when deleting new rows before copy between states.")) !=
            0)
            return rolledBack(conn, rc);
        if ((rc = removeOrphans(conn, reg, layer, &shapes)) != 0 ||
            (rc = removeOrphanRasters(conn, reg, rasters)) != 0 ||
            (rc = documents.finish(reg, 0, 0)) != 0)
            return rolledBack(conn, rc);

        // Delete marks for the older versions the target state still sees.
        rc = stateFilter(conn, reg, n, target_state_id, target_lineage, target_lineage_name,
                         {u"ZEL_STATE_ID", R}, &copy.log, &filter);
        if (rc != 0)
            return rolledBack(conn, rc);
        const WCHAR* t = reg->table;
        sql = sqlf("INSERT INTO %U (DELETED_AT,ZEL_DELETES_ROW_ID,ZEL_STATE_ID) SELECT /*+  */  "
                   "%U,%U.%U,%U.%U FROM %U",
                   n.deletes.c_str(), target.c_str(), t, R, t, u"ZEL_STATE_ID", filter.c_str());
        if ((rc = S_execute_dmlsql(conn, sql.c_str(), DB_EXEC_DEFAULT,
                                   u"Error when adding delete entries for copy between states.")) !=
            0)
            return rolledBack(conn, rc);

        // The source versions as the target state's adds rows.
        rc = stateFilter(conn, reg, n, source_state_id, source_lineage, source_lineage_name,
                         entries, &copy.log, &filter);
        if (rc != 0)
            return rolledBack(conn, rc);
        sql =
            sqlf("INSERT INTO %U SELECT /*+  */ %U.* FROM   %U", n.adds.c_str(), t, filter.c_str());
        if ((rc = S_execute_dmlsql(conn, sql.c_str(), DB_EXEC_DEFAULT,
                                   u"Error when copying rows between states.")) != 0)
            return rolledBack(conn, rc);
        if (!longraw.empty()) {
            rc = stateFilter(conn, reg, n, source_state_id, source_lineage, source_lineage_name,
                             {longraw, R}, &copy.log, &filter);
            if (rc == 0)
                rc = copyLongRaw(conn, n, R, longraw, t, filter, target_state_id);
            if (rc != 0)
                return rolledBack(conn, rc);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return rolledBack(conn, ZE_OUT_OF_SVMEM);
    }
}

// ---- Removing the newest edit of a lineage -----------------------------------------------

namespace {

constexpr char kLineageRestore[] = "DB_registered_table_restore_rows_from_lineage_by_rowid(): ";

void lineageMessage(_DB_ConnectionRecord* conn, const std::string& text, int rc) {
    ZES_print_zelerr(conn->error_log, 0, (kLineageRestore + text).c_str(), rc);
}

// The temporary table of a lineage restore: dropped with the object.
struct TempTable {
    _DB_ConnectionRecord* conn;
    std::u16string name;
    bool made = false;
    explicit TempTable(_DB_ConnectionRecord* c) : conn(c) {}
    ~TempTable() {
        if (!made)
            return;
        ZE_ERRORW saved = conn->xerr;
        db_execute_ddlsql(conn, sqlf("DROP TABLE %U", name.c_str()).c_str(), 0, DB_EXEC_RESET);
        conn->xerr = saved;
    }
    TempTable(const TempTable&) = delete;
    TempTable& operator=(const TempTable&) = delete;
};

} // namespace

int DB_registered_table_restore_rows_from_lineage_by_rowid(_DB_ConnectionRecord* conn,
                                                           const ZE_REGINFO* reg, int64_t state_id,
                                                           int64_t lineage_name,
                                                           const LONG* row_ids, LONG count) {
    if (conn == nullptr || reg == nullptr || (count > 0 && row_ids == nullptr))
        return ZE_INVALID_POINTER;
    if (count < 0)
        return ZE_INVALID_PARAM_VALUE;
    try {
        RegistryRowstateCopyNames n;
        int rc = namesOf(conn, reg, &n);
        if (rc != 0)
            return rc;
        _ZE_LayerRecord* layer = nullptr;
        if ((rc = registryRowstateCopyLayerOf(conn, reg, &layer)) != 0)
            return rc;
        const WCHAR* R = reg->rowid_column;
        WorkLog rows(conn, "Unable to delete working logfile %U.\n");
        WorkLog shapes(conn, "Unable to delete working FID logfile %U.\n");
        if ((rc = S_create_row_logfile(conn, reg, row_ids, count, &rows.log)) != 0) {
            lineageMessage(conn, "Error creating rowid logfile, result = %d.\n", rc);
            return rc;
        }
        rows.exists = true;
        const bool by_data_id = rows.restricted();
        std::u16string row_query = sqlf("SELECT zel_row_id FROM %U ", rows.dataTable().c_str());
        if (by_data_id)
            row_query += u"WHERE logfile_data_id = :logfile_data_id";

        // The lineage up to the state, by binds.
        ZE_STATEINFO state{};
        state.state_id = state_id;
        state.lineage_name = lineage_name;
        WCHAR* lineage_text = nullptr;
        rc = DB_state_lineage_string(conn, &state, nullptr, reg->id, &lineage_text, 1, 0,
                                     DB_LINEAGE_SOURCE);
        const std::u16string lineage = lineage_text != nullptr ? lineage_text : u"";
        std::free(lineage_text);
        if (rc != 0) {
            lineageMessage(conn, "Error creating state lineage string, result = %d.\n", rc);
            return rolledBack(conn, rc);
        }

        WCHAR user[DB_NAME_UNITS + 1] = {0};
        DB_instance_get_current_user(conn, user);
        TempTable temp(conn);
        temp.name = sqlf("%U.zeltemp%d_%d", user, static_cast<int>(reg->id),
                         static_cast<int>(conn->zel_id));
        std::u16string sql =
            sqlf("CREATE GLOBAL TEMPORARY TABLE %U  ON COMMIT PRESERVE ROWS AS SELECT %U, %U, %U "
                 "%U FROM %U WHERE 1 = 2",
                 temp.name.c_str(), R, u"ZEL_STATE_ID", u"ROWID", u"ORA_ROWID", n.adds.c_str());
        if ((rc = S_execute_dmlsql(conn, sql.c_str(), DB_EXEC_DEFAULT,
                                   u"Error when removing rows from the adds table")) != 0) {
            lineageMessage(conn, "Error creating temporary table.\n", 0);
            return rolledBack(conn, rc);
        }
        temp.made = true;

        // The newest adds version and the newest delete mark of every
        // requested row within the lineage.
        const WCHAR* T = temp.name.c_str();
        const WCHAR* A = n.adds.c_str();
        const WCHAR* D = n.deletes.c_str();
        const WCHAR* S = u"ZEL_STATE_ID";
        const WCHAR* DR = u"ZEL_DELETES_ROW_ID";
        const WCHAR* DA = u"DELETED_AT";
        const WCHAR* RQ = row_query.c_str();
        const WCHAR* L = lineage.c_str();
        sql = sqlf("INSERT INTO %U (SELECT a.%U, a.%U, a.%U  FROM %U a,  (SELECT %U, MAX(%U) AV_ST "
                   "  FROM %U   WHERE %U IN ( %U ) AND   %U IN ( %U )   GROUP BY %U) AV_   WHERE "
                   "a.%U = AV_.%U AND a.%U = AV_.AV_ST ",
                   T, R, S, u"ROWID", A, R, S, A, R, RQ, S, L, R, R, R, S) +
              sqlf(" UNION ALL  SELECT d.%U, d.%U, d.%U  FROM %U d,  (SELECT %U, MAX(%U) DV_ST   "
                   "FROM %U   WHERE %U IN ( %U ) AND   %U IN ( %U )   GROUP BY %U) DV_  WHERE "
                   "d.%U = DV_.%U and d.%U = DV_.DV_ST)",
                   DR, DA, u"ROWID", D, DR, DA, D, DR, RQ, DA, L, DR, DR, DR, DA);
        {
            dbsstate::Stmt st(conn);
            st.sda.nbnd_cols = by_data_id ? 3 : 2;
            uint8_t sid[DB_VARNUM_SLOT] = {0}, name[DB_VARNUM_SLOT] = {0};
            db_int64_to_varnumber(state_id, sid);
            db_int64_to_varnumber(lineage_name, name);
            int32_t data_id = rows.log.logfile_data_id;
            rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
            if (rc == 0)
                rc = db_sda_bind_by_name(&st.sda, ":source_state_id", sid, DB_VARNUM_SLOT,
                                         oradrv::ext::VNU, nullptr, nullptr);
            if (rc == 0)
                rc = db_sda_bind_by_name(&st.sda, ":source_lineage_name", name, DB_VARNUM_SLOT,
                                         oradrv::ext::VNU, nullptr, nullptr);
            if (rc == 0 && by_data_id)
                rc = db_sda_bind_by_name(&st.sda, ":logfile_data_id", &data_id, 4, oradrv::ext::INT,
                                         nullptr, nullptr);
            if (rc == 0)
                rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_COMMIT);
            if (rc != 0) {
                dberr(conn, db_sda_oci_error(&st.sda));
                lineageMessage(conn, "Error selecting rows from adds and deletes table.\n", 0);
                return rolledBack(conn, DB_ERR_DBMS);
            }
        }

        // Per row id, every entry of the highest state. An entry stands for
        // its row by the row's ROWID together with its row id and state, so
        // that an entry of one table never names a row of the other.
        auto among = [&](const WCHAR* row, const WCHAR* at) {
            return sqlf("(%U, %U, %U) IN (SELECT TT.%U, TT.%U, TT.%U FROM %U TT, (SELECT %U, "
                        "MAX(%U) T_ST  FROM %U GROUP BY %U) T_ WHERE TT.%U = T_.%U AND TT.%U = "
                        "T_.T_ST)",
                        u"ROWID", row, at, u"ORA_ROWID", R, S, T, R, S, T, R, R, R, S);
        };
        if (layer != nullptr) {
            rc = db_open_delete_features_logfile(conn, reg, A, &shapes.log, &shapes.handle);
            if (rc != 0) {
                lineageMessage(conn, "Error opening delete features logfile, result = %d.\n", rc);
                return rolledBack(conn, rc);
            }
            shapes.exists = shapes.open = true;
            rc = db_log_add_user_ids_by_query(conn, shapes.handle, shapes.log.spatial_column,
                                              nullptr, A, among(R, S).c_str());
            if (rc != 0) {
                lineageMessage(conn, "Error adding FIDs to feature logfile, result = %d.\n", rc);
                return rolledBack(conn, rc);
            }
            if ((rc = shapes.close()) != 0) {
                lineageMessage(conn, "Error closing delete features logfile, result = %d.\n", rc);
                return rolledBack(conn, rc);
            }
        }
        DB_XmlDeletedLogs documents(conn, "DB_registered_table_restore_rows_from_lineage_by_"
                                          "rowid(): Error deleting xml logfile %s.\n");
        if ((reg->flags & DB_REG_HAS_XML) &&
            (rc = db_xml_create_deleted_logfiles_by_sql(
                 conn, reg, A, among(R, S).c_str(), &documents.files.count,
                 &documents.files.columns, &documents.files.logs)) != 0) {
            lineageMessage(conn, "Error creating xml deleted logfiles by sql, result = %d.\n", rc);
            return rolledBack(conn, rc);
        }
        for (const WCHAR* table : {A, D}) {
            sql = sqlf("DELETE FROM %U WHERE %U", table,
                       (table == A ? among(R, S) : among(DR, DA)).c_str());
            if ((rc = S_execute_dmlsql(conn, sql.c_str(), DB_EXEC_DEFAULT,
                                       u"Error when removing rows from the adds table")) != 0) {
                lineageMessage(conn, "Error removing rows from adds table, result = %d.\n", rc);
                return rolledBack(conn, rc);
            }
        }
        if ((rc = removeOrphans(conn, reg, layer, &shapes)) != 0) {
            lineageMessage(conn, "Error removing orphan shapes, result = %d.\n", rc);
            return rolledBack(conn, rc);
        }
        if ((rc = documents.finish(reg, 0, 0)) != 0) {
            lineageMessage(conn, "Error removing orphan xml docs, result = %d.\n", rc);
            return rolledBack(conn, rc);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return rolledBack(conn, ZE_OUT_OF_SVMEM);
    }
}
