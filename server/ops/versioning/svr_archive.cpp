// History archives: making and removing an archive, finding its
// definition, archiving the tables changed between two states, and the
// commands that reach them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "svr_archive.h"
#include "svr_funcs.h"
#include "svr_layer.h"
#include "svr_raster.h"
#include "svr_registry.h"
#include "svr_state.h"
#include "svr_tovren.h"
#include "svr_xml.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zeldb.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

enum : LONG {
    kLockExclusive = 2,   // table lock of a definition change
    kStateLockShared = 4, // automatic shared state lock
    kRestrictSchema = 512,
    kPrivUpdate = 0x4,
    kPrivInsert = 0x8,
    kLayerIndexWarning = -1012,
    kXmlIndexTemplate = 1, // an index shared by the columns that name it
};

// The layer's extended error into the connection's error record (the code
// when the layer has none).
void arXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
}

void arCopy(WCHAR* out, int units, const WCHAR* in) {
    ZES_wstrncpy(out, in, units - 1);
    out[units - 1] = 0;
}

// The connected user and the current database with the owner and database
// tests of archive creation and removal: 0, -96 or -162.
int arCheckOwner(srvr_info* handle, const WCHAR* owner, const WCHAR* database) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    int rc = DB_instance_get_current_user(conn, user);
    if (rc != 0)
        return rc;
    if (ZES_wstrcmp(user, owner) != 0)
        return SV_REG_NOT_OWNER;
    WCHAR current[DB_NAME_OUT_UNITS] = {0};
    DB_database_get_current(conn, current);
    const bool same = DB_dbms_is_case_sensitive(conn) ? ZES_wstrcmp(current, database) == 0
                                                      : ZES_wstrcasecmp(current, database) == 0;
    return same ? 0 : SV_ARCHIVE_BAD_DATABASE;
}

// The exclusive table lock of the archiving table: -248 for a conflict.
int arLockTable(srvr_info* handle, LONG id) {
    const int rc = SM_table_lock_add(handle->sharedState, id, kLockExclusive);
    return rc == SV_REG_LOCK_CONFLICT ? SV_ARCHIVE_TABLE_LOCKED : rc;
}

// Folds a date-column name in place as the database keeps names.
void arFoldName(WCHAR* name) {
    int length = 0;
    const int dbms = DB_dbms_get_id();
    if (dbms == 2)
        ZES_wtolower(name, 32, &length);
    else if (dbms != 5)
        ZES_wtoupper(name, 32, &length);
}

// Frees the subqueries of the entries.
struct Subqueries {
    _DB_ListSubquery entry[3];
    Subqueries() { std::memset(entry, 0, sizeof entry); }
    ~Subqueries() {
        for (_DB_ListSubquery& e : entry)
            std::free(e.sql);
    }
};

struct StateRecord {
    ZE_STATEINFO state;
    StateRecord() { std::memset(&state, 0, sizeof state); }
    ~StateRecord() { std::free(state.lineage); }
};

// The layer of the archiving table (full name, owner) made again on the
// history table, with the definition of the archiving table's layer: 0 or
// the layer's code (its error in the connection's error record).
int arHistoryLayer(srvr_info* handle, const WCHAR* table, const WCHAR* owner, const WCHAR* history,
                   WCHAR* spatial_column) {
    _ZE_LayerRecord* found = nullptr;
    int rc = DB_layer_get_info_by_table_name(handle->dbConnection, nullptr, table, nullptr, owner,
                                             &found);
    if (rc == 0 && found == nullptr)
        rc = ZE_LAYER_NOT_FOUND;
    if (rc != 0) {
        arXerr(handle, rc);
        return rc;
    }
    _ZE_LayerRecord layer;
    SG_COORDREF ref = nullptr;
    if (layer_copy_own_ref(*found, &layer, &ref) != 0)
        return ZE_OUT_OF_SVMEM;
    layer.eflags &= ~static_cast<ULONG>(ZE_LAYER_SERVER_BITS);
    arCopy(spatial_column, ZE_LAYER_NAME_LEN, layer.spatial_column);
    std::memset(layer.table, 0, sizeof layer.table);
    ZES_wstrncpy(layer.table, history, ZE_LAYER_TABLE_LEN - 1);
    rc = layer_create(handle, &layer, 0, 0);
    SgCoordRefFree(ref);
    // An index left to rebuild is a warning: the layer exists.
    if (rc == kLayerIndexWarning)
        rc = 0;
    if (rc != 0 && handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
    return rc;
}

// The XML columns among the archiving table's columns made again on the
// history table, in column order, each with its own index renamed (a
// template keeps its name: the history column shares it): 0 or the first
// failure's code.
int arHistoryXmlColumns(srvr_info* handle, const ZE_REGINFO* reg, const WCHAR* table,
                        const WCHAR* history, int16_t count, ZE_COLUMN_DEFW* columns) {
    // The database describes an XML column as its document ids.
    int rc = db_find_xml_column(handle->dbConnection, reg, count, columns);
    if (rc != 0) {
        arXerr(handle, rc);
        return rc;
    }
    for (int16_t i = 0; i < count; ++i) {
        if (columns[i].zel_type != ZE_XML_TYPE)
            continue;
        _ZE_XmlColumnInfo column;
        ZES_initialize_xmlcolumn(&column);
        rc = xmlcolumn_get_info(handle, table, columns[i].column_name, &column);
        if (rc == 0) {
            std::memset(column.table, 0, sizeof column.table);
            ZES_wstrncpy(column.table, history, ZE_XMLCOLUMN_TABLE_UNITS - 1);
            column.xmlcolumn_id = 0;
            if (column.index != nullptr && column.index->index_type != kXmlIndexTemplate)
                archive_history_index_name(column.index->name);
            rc = xmlcolumn_create(handle, &column);
        }
        ZES_xmlcolumn_free_index(&column);
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace

void archive_history_index_name(WCHAR* name) {
    size_t n = ZES_wstrlen(name);
    if (n > 28)
        n = 29;
    name[n] = u'_';
    name[n + 1] = u'h';
    name[n + 2] = 0;
}

// ---- Making an archive ---------------------------------------------------------------

int archive_create(srvr_info* handle, _ZE_ArchiveInfo* archive) {
    if (handle == nullptr || archive == nullptr)
        return ZE_INVALID_POINTER;
    if (handle->readOnly)
        return handle->readOnlyStatus;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;

    // 1-4: the archiving table, its owner and database, its flags.
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = registration_get_by_name(registry, archive->archiving_table, &reg);
    if (rc != 0)
        return rc;
    if ((rc = arCheckOwner(handle, reg.owner, reg.database)) != 0)
        return rc;
    if ((reg.flags & SV_REG_MULTIVERSION) == 0)
        return SV_REG_NOT_MULTIVERSION;
    if ((reg.flags & SV_REG_ARCHIVE) != 0)
        return SV_ARCHIVE_ALREADY;
    if ((reg.flags & SV_REG_ROWID_BY_ENGINE) == 0)
        return SV_REG_NO_ENGINE_ROWID;
    if ((reg.flags & SV_REG_IS_VIEW) != 0)
        return SV_REG_VIEW;

    // 5: the history table belongs to the connected user in this database.
    WCHAR hDatabase[DB_NAME_OUT_UNITS] = {0}, hOwner[DB_NAME_OUT_UNITS] = {0},
          hTable[DB_NAME_OUT_UNITS] = {0};
    if ((rc = DB_table_parse_name(conn, archive->history_table, hDatabase, hOwner, hTable)) != 0)
        return rc;
    if (hDatabase[0] == 0)
        DB_database_get_current(conn, hDatabase);
    if ((rc = arCheckOwner(handle, hOwner, hDatabase)) != 0)
        return rc;

    // 6-7: the application restriction; no table of the history's name.
    if (operation_restricted(handle, &reg, kRestrictSchema))
        return SV_OPERATION_RESTRICTED;
    {
        int16_t n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        if (DB_table_describe(conn, archive->history_table, nullptr, &n, &defs) == 0) {
            ZES_free(defs);
            return SV_ARCHIVE_TABLE_EXISTS;
        }
        ZES_free(defs);
        // The failed description's error is not the client's.
        std::memset(&handle->connectionError, 0, sizeof handle->connectionError);
    }

    // 8: the table lock; from here on a failure takes the history table away.
    if ((rc = arLockTable(handle, reg.id)) != 0)
        return rc;

    WCHAR full[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(conn, reg.owner, reg.table, full);
    ZE_REGINFO history;
    std::memset(&history, 0, sizeof history);
    int16_t columnCount = 0;
    ZE_COLUMN_DEFW* columns = nullptr;
    int64_t stateId = -1;
    bool stateLocked = false;
    WCHAR historyColumn[ZE_LAYER_NAME_LEN] = {0}; // the history layer's, once made
    bool historyRaster = false;                   // the history raster column made
    do {
        // 9: the date columns as the database keeps names.
        if (!DB_dbms_is_case_sensitive(conn)) {
            arFoldName(archive->from_date_name);
            arFoldName(archive->to_date_name);
        }
        // 10: the history table, with the row-id column the engine keeps in
        // it (the registry gives no engine row id to a table without one).
        rc = DB_archive_create_history(conn, &reg, hTable, archive->from_date_name,
                                       archive->to_date_name);
        if (rc != 0)
            break;
        {
            ZE_COLUMN_DEFW rowid;
            std::memset(&rowid, 0, sizeof rowid);
            arCopy(rowid.column_name, ZE_MAX_COLUMN_LEN, archive->rowid_column);
            rowid.zel_type = ZE_INT32_TYPE;
            rowid.size = 10;
            rowid.nulls_allowed = 0;
            rowid.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL;
            if ((rc = DB_table_add_column(conn, archive->history_table, &rowid, nullptr)) != 0)
                break;
        }

        // 11-12: the history table's registration.
        history = reg;
        arCopy(history.database, 32, hDatabase);
        arCopy(history.owner, 32, hOwner);
        arCopy(history.table, 160, hTable);
        history.flags &= ~SV_REG_MULTIVERSION;
        if ((reg.flags & SV_REG_BASE_SAVE) != 0)
            history.flags &= ~SV_REG_BASE_SAVE;
        history.flags &= ~SV_REG_ARCHIVE;
        history.flags |= SV_REG_HISTORY;
        history.flags &= ~(SV_REG_LAYER | SV_REG_XML | SV_REG_RASTER);
        history.flags |= SV_REG_HAS_ROWID | SV_REG_ROWID_BY_ENGINE;
        arCopy(history.rowid_column, 32, archive->rowid_column);
        history.id = 0;
        history.view_name[0] = 0;
        if ((rc = registration_create(registry, &history)) != 0)
            break;
        if ((rc = SM_registration_find(handle->sharedState, hDatabase, hOwner, hTable, &history)) !=
            0)
            break;

        // 13: the index over the two dates.
        {
            WCHAR from[ZE_INDEX_COLUMN_LEN] = {0}, to[ZE_INDEX_COLUMN_LEN] = {0};
            arCopy(from, ZE_INDEX_COLUMN_LEN, archive->from_date_name);
            arCopy(to, ZE_INDEX_COLUMN_LEN, archive->to_date_name);
            WCHAR* names[2] = {from, to};
            BOOL ascending[2] = {1, 1};
            ZE_INDEX_DEFW def;
            std::memset(&def, 0, sizeof def);
            def.num_columns = 2;
            def.column_name = names;
            def.ascending = ascending;
            def.unique = 0;
            char index[64];
            std::snprintf(index, sizeof index, "H%d_ZEL_ARCH_IDX", static_cast<int>(history.id));
            for (int i = 0; index[i] != 0 && i < ZE_INDEX_NAME_LEN - 1; ++i)
                def.index_name[i] = static_cast<WCHAR>(index[i]);
            if ((rc = DB_table_create_indexes(conn, archive->history_table, 1, &def,
                                              history.config_keyword, 3)) != 0)
                break;
        }

        // 14: the archiving table's layer, made again on the history table.
        if ((reg.flags & SV_REG_LAYER) != 0) {
            WCHAR column[ZE_LAYER_NAME_LEN] = {0};
            if ((rc = arHistoryLayer(handle, full, reg.owner, archive->history_table, column)) != 0)
                break;
            arCopy(historyColumn, ZE_LAYER_NAME_LEN, column);
            history.flags |= SV_REG_LAYER;
        }
        // 15: the raster column, whose rasters the history copies.
        if ((reg.flags & SV_REG_RASTER) != 0) {
            if ((rc = rastercolumn_create_history(handle, &reg, &history)) != 0)
                break;
            historyRaster = true;
            history.flags |= SV_REG_RASTER;
        }
        // 16: the columns of the archiving table fill the history; each XML
        // column is made again on the history table.
        if ((rc = DB_table_describe(conn, full, &reg, &columnCount, &columns)) != 0)
            break;
        if ((reg.flags & SV_REG_XML) != 0) {
            if ((rc = arHistoryXmlColumns(handle, &reg, full, archive->history_table, columnCount,
                                          columns)) != 0)
                break;
            history.flags |= SV_REG_XML;
        }

        // 17-18: the history filled from the DEFAULT version's state.
        stateId = SM_shared_info64(handle->sharedState, 21);
        rc = SM_state_lock_add(handle->sharedState, stateId, kStateLockShared);
        if (rc == SV_REG_LOCK_CONFLICT)
            rc = SV_ARCHIVE_STATE_IN_USE;
        if (rc != 0)
            break;
        stateLocked = true;
        rc = DB_archive_init_history(conn, columnCount, columns, &reg, &history, archive, stateId);
        ZES_free(columns);
        columns = nullptr;
        SM_state_lock_delete(handle->sharedState, stateId, 1);
        stateLocked = false;
        if (rc != 0)
            break;

        // 19: the archiving table is archiving from now on.
        reg.flags |= SV_REG_ARCHIVE;
        rc = Tovren_Registry_Update_Def(handle, &reg);
    } while (false);
    ZES_free(columns);
    if (stateLocked)
        SM_state_lock_delete(handle->sharedState, stateId, 1);

    if (rc != 0) {
        // 21: the first error is the client's; nothing made for the history
        // table stays.
        ZE_ERRORW kept = DB_instance_get_xerr(conn);
        if (kept.zel_error == 0)
            kept.zel_error = rc;
        DB_trans_updt_rollback(conn);
        SM_table_lock_delete(handle->sharedState, reg.id);
        // The history layer goes first: a table with a layer is not deleted.
        // So does its raster column with its tables; the XML columns go with
        // the table.
        if (historyColumn[0] != 0)
            layer_remove(handle, archive->history_table, historyColumn, 1);
        if (historyRaster)
            rastercolumn_remove_history(handle, archive->history_table);
        table_delete(handle, archive->history_table, 1);
        DB_trans_def_commit(conn);
        handle->connectionError = kept;
        return rc;
    }
    DB_trans_def_commit(conn);
    // 20: the lock goes, and the other connections read the archives again.
    SM_table_lock_delete(handle->sharedState, reg.id);
    return SM_archive_touch(handle->sharedState);
}

// ---- Removing an archive ---------------------------------------------------------------

int archive_delete(srvr_info* handle, const WCHAR* archiving_table) {
    if (handle == nullptr || archiving_table == nullptr)
        return ZE_INVALID_POINTER;
    if (handle->readOnly)
        return handle->readOnlyStatus;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = registration_get_by_name(registry, archiving_table, &reg);
    if (rc != 0)
        return rc;
    if ((rc = arCheckOwner(handle, reg.owner, reg.database)) != 0)
        return rc;
    if ((reg.flags & SV_REG_ARCHIVE) == 0)
        return SV_ARCHIVE_NOT_ENABLED;
    if (operation_restricted(handle, &reg, kRestrictSchema))
        return SV_OPERATION_RESTRICTED;
    if ((rc = arLockTable(handle, reg.id)) != 0)
        return rc;
    ZE_REGINFO history;
    rc = archive_get_history_registration(handle, &reg, &history);
    if (rc != 0) {
        SM_table_lock_delete(handle->sharedState, reg.id);
        return rc;
    }
    history.flags &= ~SV_REG_HISTORY;
    rc = Tovren_Registry_Update_Def(handle, &history);
    if (rc == 0) {
        reg.flags &= ~SV_REG_ARCHIVE;
        rc = Tovren_Registry_Update_Def(handle, &reg);
        if (rc == SV_REG_DBMS_TABLE_NOT_FOUND)
            rc = 0;
    }
    if (rc == 0)
        rc = DB_archive_delete(conn, reg.id);
    if (rc != 0) {
        ZE_ERRORW kept = DB_instance_get_xerr(conn);
        if (kept.zel_error == 0)
            kept.zel_error = rc;
        DB_trans_updt_rollback(conn);
        SM_table_lock_delete(handle->sharedState, reg.id);
        handle->connectionError = kept;
        return rc;
    }
    DB_trans_def_commit(conn);
    SM_table_lock_delete(handle->sharedState, reg.id);
    return SM_archive_touch(handle->sharedState);
}

// ---- Finding an archive -----------------------------------------------------------------

int archive_get_history_registration(srvr_info* handle, const ZE_REGINFO* registration,
                                     ZE_REGINFO* history) {
    if (handle == nullptr || registration == nullptr || history == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(history, 0, sizeof *history);
    WCHAR full[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(handle->dbConnection, registration->owner, registration->table, full);
    _ZE_ArchiveInfo archive;
    std::memset(&archive, 0, sizeof archive);
    int rc = SM_archive_find(handle->sharedState, full, nullptr, &archive);
    if (rc != 0)
        return rc;
    archive.history_table[225] = 0;
    return registration_get_by_name(registry_of(handle), archive.history_table, history);
}

int archive_get_info(srvr_info* handle, const WCHAR* archiving_table, const WCHAR* history_table,
                     _ZE_ArchiveInfo* archive) {
    if (handle == nullptr || archive == nullptr)
        return ZE_INVALID_POINTER;
    return SM_archive_find(handle->sharedState, archiving_table, history_table, archive);
}

// ---- Archiving the changes between two states ---------------------------------------------

int state_archive_tables(srvr_info* handle, int64_t low, int64_t high, int32_t* archive_time) {
    if (handle == nullptr || archive_time == nullptr)
        return ZE_INVALID_POINTER;
    if (handle->readOnly)
        return handle->readOnlyStatus;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    SharedStateHandle* shared = handle->sharedState;
    // 1: the time of this archiving.
    int32_t when = 0;
    int rc = SM_archive_get_time(shared, &when);
    if (rc != 0)
        return rc;
    // 2-5: both states locked and read with their lineages.
    if ((rc = SM_state_lock_add(shared, low, kStateLockShared)) != 0)
        return rc;
    StateRecord lowState, highState;
    if ((rc = state_get(handle, low, 1, &lowState.state)) != 0) {
        arXerr(handle, rc);
        SM_state_lock_delete(shared, low, 1);
        return rc;
    }
    if ((rc = SM_state_lock_add(shared, high, kStateLockShared)) != 0) {
        SM_state_lock_delete(shared, low, 1);
        return rc;
    }
    if ((rc = state_get(handle, high, 1, &highState.state)) != 0) {
        arXerr(handle, rc);
        SM_state_lock_delete(shared, high, 1);
        SM_state_lock_delete(shared, low, 1);
        return rc;
    }

    Subqueries lists;
    ZE_REGINFO* list = nullptr;
    int32_t count = 0;
    ZES_BITMAP* bitmap = nullptr;
    bool transaction = false;
    do {
        // 6: the three subqueries of the states after low up to high.
        for (int i = 0; i < 3 && rc == 0; ++i) {
            _DB_ListSubquery& e = lists.entry[i];
            e.bind_suffix = static_cast<char>('1' + i);
            e.start_id = low;
            e.state_id = high;
            e.lineage_name = highState.state.lineage_name;
            e.use_binds = 1;
            rc = DB_state_partial_sublineage_subquery(conn, &highState.state, low, &e);
        }
        if (rc != 0)
            break;
        // 7-8: the multiversion tables changed between the two states.
        const int32_t most = SM_shared_info(shared, 8);
        bitmap = ZES_Bitmap_Create(most > 0 ? most + 1 : 1, 0);
        if (bitmap == nullptr) {
            rc = ZE_OUT_OF_SVMEM;
            break;
        }
        {
            Subqueries fourth;
            _DB_ListSubquery& e = fourth.entry[0];
            e.start_id = low;
            e.state_id = high;
            e.lineage_name = highState.state.lineage_name;
            rc = DB_state_partial_sublineage_subquery(conn, &highState.state, low, &e);
            if (rc == 0)
                rc = DB_state_list_get_modified_mvtables(conn, handle->userName, e.sql, &e, bitmap);
        }
        if (rc != 0)
            break;
        rc = SM_registration_get_list(shared, bitmap, &list, &count);
        ZES_Bitmap_Destroy(bitmap);
        bitmap = nullptr;
        if (rc != 0)
            break;
        // 9: the rights on every history table first.
        for (int32_t i = 0; i < count && rc == 0; ++i) {
            if ((list[i].flags & SV_REG_ARCHIVE) == 0)
                continue;
            ZE_REGINFO history;
            rc = archive_get_history_registration(handle, &list[i], &history);
            if (rc != 0)
                break;
            if ((history.privileges & kPrivUpdate) == 0 ||
                (history.privileges & kPrivInsert) == 0) {
                WCHAR user[DB_NAME_UNITS + 3] = {0}, name[DB_NAME_OUT_UNITS] = {0};
                DB_instance_get_current_user(conn, user);
                DB_table_make_name(conn, history.owner, history.table, name);
                ZES_print_zelerr(&handle->errorLog, 0,
                                 "%U lacks sufficent rights to archive on table %U.\n", user, name);
                rc = SV_ARCHIVE_NO_PERMISSION;
            }
        }
        if (rc != 0)
            break;
        // 10-11: each archiving table in one deferred unit.
        if ((rc = DB_trans_def_start(conn)) != 0)
            break;
        transaction = true;
        for (int32_t i = 0; i < count && rc == 0; ++i)
            if ((list[i].flags & SV_REG_ARCHIVE) != 0)
                rc = DB_registered_table_archive_table(conn, &list[i], when, lists.entry);
    } while (false);
    if (bitmap != nullptr)
        ZES_Bitmap_Destroy(bitmap);
    if (list != nullptr)
        ZES_buffer_free(list, static_cast<size_t>(count + 1) * sizeof *list);
    if (rc != 0) {
        arXerr(handle, rc);
        if (transaction)
            DB_trans_updt_rollback(conn);
    }
    SM_state_lock_delete(shared, high, 1);
    SM_state_lock_delete(shared, low, 1);
    if (rc != 0)
        return rc;
    // 12: the commit's code is the result.
    rc = DB_trans_def_commit(conn);
    if (rc == 0)
        *archive_time = when;
    else
        arXerr(handle, rc);
    return rc;
}

// ---- Handlers ----------------------------------------------------------------------------

namespace {

// A table name from the client: 0, or the status answered.
int arReadName(srvr_info* handle, WCHAR* name) {
    if (CH_read_string(handle->channel, name, 226) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    name[225] = 0;
    return 0;
}

int arAnswerArchive(srvr_info* handle, int rc, const _ZE_ArchiveInfo& archive) {
    if (clntret(handle->channel, rc) != 0 || rc != 0)
        return rc;
    return CH_write_archive(handle->channel, &archive) != 0 ? ZE_NET_FAILURE : 0;
}

// The archive of the table named by the client, found by its archiving
// table or (by_history) its history table.
int arAnswerInfo(srvr_info* handle, bool by_history) {
    WCHAR table[226];
    if (arReadName(handle, table) != 0)
        return ZE_NET_FAILURE;
    _ZE_ArchiveInfo archive;
    std::memset(&archive, 0, sizeof archive);
    const int rc = by_history ? archive_get_info(handle, nullptr, table, &archive)
                              : archive_get_info(handle, table, nullptr, &archive);
    DB_trans_def_commit(handle->dbConnection);
    return arAnswerArchive(handle, rc, archive);
}

} // namespace

int SV_archive_create(srvr_info* handle) {
    _ZE_ArchiveInfo archive;
    std::memset(&archive, 0, sizeof archive);
    if (CH_read_archive(handle->channel, &archive) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    std::memcpy(archive.tag, "ArC", 4);
    // Texts from the wire end inside their fields.
    archive.archiving_table[225] = archive.history_table[225] = 0;
    archive.from_date_name[31] = archive.to_date_name[31] = archive.rowid_column[31] = 0;
    if (handle->readOnly)
        return clntret(handle->channel, handle->readOnlyStatus);
    _DB_ConnectionRecord* conn = handle->dbConnection;
    int rc = db_table_check_name(conn, archive.history_table);
    if (rc == 0)
        rc = DB_check_identifier(conn, archive.from_date_name);
    if (rc == 0)
        rc = DB_check_identifier(conn, archive.to_date_name);
    if (rc == 0)
        rc = DB_check_identifier(conn, archive.rowid_column);
    if (rc == 0)
        rc = S_check_history(handle, archive.archiving_table);
    if (rc == 0)
        rc = archive_create(handle, &archive);
    return clntret(handle->channel, rc);
}

int SV_archive_delete(srvr_info* handle) {
    WCHAR table[226];
    if (arReadName(handle, table) != 0)
        return ZE_NET_FAILURE;
    if (handle->readOnly)
        return clntret(handle->channel, handle->readOnlyStatus);
    int rc = S_check_history(handle, table);
    if (rc == 0)
        rc = archive_delete(handle, table);
    return clntret(handle->channel, rc);
}

int SV_archive_get_info_by_archiving_table(srvr_info* handle) {
    return arAnswerInfo(handle, false);
}

int SV_archive_get_info_by_history_table(srvr_info* handle) {
    return arAnswerInfo(handle, true);
}

int SV_state_archive_tables(srvr_info* handle) {
    ZE_INT64 low = 0, high = 0;
    if (CH_read_int64(handle->channel, &low) != 0 || CH_read_int64(handle->channel, &high) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    int32_t when = 0;
    const int rc = state_archive_tables(handle, low, high, &when);
    if (clntret(handle->channel, rc) != 0 || rc != 0)
        return rc;
    return CH_write_int64(handle->channel, static_cast<ZE_INT64>(when)) != 0 ? ZE_NET_FAILURE : 0;
}
