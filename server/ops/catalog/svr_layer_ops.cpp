// Layer creation, alteration and removal, and the writers of the layer
// definitions.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "svr_archive.h"
#include "svr_buf.h"
#include "svr_layer.h"
#include "svr_layer_autoreg.h"
#include "svr_layer_int.h"
#include "svr_registry.h"
#include "svr_tovren.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelwstr.h"

// ---- Shared steps (svr_layer_int.h) -------------------------------------------------

namespace svlayer {

void keepXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
}

void keepCode(srvr_info* handle, int rc) {
    clear_connection_error(handle);
    handle->connectionError.zel_error = rc;
}

void rollback(srvr_info* handle) {
    if (handle->userTransactionOpen)
        return;
    ZE_ERRORW kept = handle->connectionError;
    DB_trans_updt_rollback(handle->dbConnection);
    handle->connectionError = kept;
}

int commit(srvr_info* handle) {
    if (handle->userTransactionOpen)
        return 0;
    int rc = DB_trans_updt_commit(handle->dbConnection);
    if (rc != 0)
        keepXerr(handle, rc);
    return rc;
}

int start(srvr_info* handle) {
    if (handle->userTransactionOpen)
        return 0;
    int rc = DB_trans_updt_start(handle->dbConnection);
    if (rc != 0)
        keepXerr(handle, rc);
    return rc;
}

bool currentUser(srvr_info* handle, WCHAR* user) {
    user[0] = 0;
    return DB_instance_get_current_user(handle->dbConnection, user) == 0 && user[0] != 0;
}

int findLayer(srvr_info* handle, const WCHAR* table, const WCHAR* column, _ZE_LayerRecord** out) {
    *out = nullptr;
    if (table == nullptr || table[0] == 0 || column == nullptr || column[0] == 0)
        return ZE_LAYER_NOT_FOUND;
    int rc = DB_layer_get_info_by_table_name(handle->dbConnection, nullptr, table, column,
                                             handle->userName, out);
    if (rc == 0 && *out == nullptr)
        rc = ZE_LAYER_NOT_FOUND;
    if (rc != 0)
        keepXerr(handle, rc);
    return rc;
}

void qualifiedName(srvr_info* handle, const _ZE_LayerRecord& layer, WCHAR* out) {
    DB_table_make_name(handle->dbConnection, layer.owner, layer.table, out);
}

int registrationOf(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = registration_get_by_name(registry, table, reg);
    if (rc == SV_REG_NOT_REGISTERED) {
        std::memset(reg, 0, sizeof *reg);
        return 0;
    }
    return rc;
}

bool inverted(const ZE_ENVELOPE& e) {
    return !(e.minx <= e.maxx) || !(e.miny <= e.maxy);
}

int checkConstruct(const ZE_SQL_CONSTRUCTW* construct) {
    constexpr int kSqlSyntax = -42;
    if (construct == nullptr)
        return 0;
    for (LONG i = 0; i < construct->num_tables; ++i)
        if (construct->tables == nullptr || construct->tables[i] == nullptr ||
            db_check_query_table(construct->tables[i]) != 0)
            return kSqlSyntax;
    if (construct->where != nullptr && db_check_user_clause(construct->where) != 0)
        return kSqlSyntax;
    return 0;
}

OwnedConstruct::OwnedConstruct() {
    std::memset(&c, 0, sizeof c);
}

OwnedConstruct::~OwnedConstruct() {
    CH_free_construct(&c);
}

bool sendEnvelope(ZES_CHANNEL* ch, int rc, const LFLOAT envelope[4], LFLOAT first, LFLOAT second) {
    if (clntret(ch, rc) != 0)
        return false;
    if (rc != 0)
        return true;
    const LFLOAT out[6] = {envelope[0], envelope[1], envelope[2], envelope[3], first, second};
    return CH_write_lfloat_array(ch, out, 6) == 0;
}

// The registration's layer mark: set once the layer exists.
int svMarkRegistration(srvr_info* handle, const WCHAR* table, bool has_layer) {
    ZE_REGINFO reg;
    int rc = registrationOf(handle, table, &reg);
    if (rc != 0 || reg.id <= 0)
        return rc;
    const bool marked = (reg.flags & SV_REG_LAYER) != 0;
    if (marked == has_layer)
        return 0;
    if (has_layer)
        reg.flags |= SV_REG_LAYER;
    else
        reg.flags &= ~SV_REG_LAYER;
    // The mark is the server's own: written as it is (a client's alteration
    // keeps it), then every connection reads the registration again.
    rc = Tovren_Registry_Update_Def(handle, &reg);
    if (rc == 0)
        rc = registration_touch(registry_of(handle), reg.id);
    if (rc == 0)
        rc = commit(handle);
    return rc;
}

} // namespace svlayer

using namespace svlayer;

// ---- Creation ---------------------------------------------------------------------------

namespace {

const WCHAR kDefaults[] = u"DEFAULTS";
// The warning of a layer made without its spatial index.
constexpr int kIndexWarning = -1012;

// The record's table as the instance keeps it: the table part alone in
// table, the connected user as owner, the current database; the spatial
// column upper-cased. 0, or the name check's code.
int svNormaliseNames(srvr_info* handle, _ZE_LayerRecord* layer) {
    int rc = db_table_check_name(handle->dbConnection, layer->table);
    if (rc == 0)
        rc = DB_check_identifier(handle->dbConnection, layer->spatial_column);
    if (rc != 0)
        return rc;
    WCHAR database[DB_NAME_OUT_UNITS] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
          table[DB_TABLE_UNITS + 1] = {0};
    rc = DB_table_parse_name(handle->dbConnection, layer->table, database, owner, table);
    if (rc != 0)
        return rc;
    WCHAR user[DB_NAME_OUT_UNITS];
    if (!currentUser(handle, user))
        return ZE_DBMS_ERROR;
    // A layer is created in the connected user's schema only.
    if (owner[0] != 0 && ZES_wstrcasecmp(owner, user) != 0)
        return ZE_LAYER_NO_PERMISSIONS;
    std::memset(layer->owner, 0, sizeof layer->owner);
    std::memset(layer->table, 0, sizeof layer->table);
    std::memset(layer->database, 0, sizeof layer->database);
    ZES_wstrncpy(layer->owner, user, ZE_LAYER_NAME_LEN - 1);
    ZES_wstrncpy(layer->table, table, ZE_LAYER_TABLE_LEN - 1);
    int length = 0;
    ZES_wtoupper(layer->spatial_column, ZE_LAYER_NAME_LEN, &length);
    return 0;
}

// The spatial index the request names, settled for this database before
// the database layer checks it: an R-tree asked of the engine's own
// storage is a grid sized from the envelope; the automatic choice is an
// R-tree for the database's own spatial types, and no index otherwise.
int svSettleIndex(_ZE_LayerRecord* layer) {
    LONG kind = 0;
    int rc = ZES_layerinfo_get_spatial_index_type(layer, &kind);
    if (rc != 0)
        return rc;
    constexpr ULONG kEngineStorage = ZE_LAYER_STORAGE_BINARY | ZE_LAYER_STORAGE_LOB;
    constexpr ULONG kDbmsTypes = 0x8800000;
    const int dbms = DB_dbms_get_id();
    if (kind == ZE_SPATIALINDEX_GRID)
        layer->eflags &= ~static_cast<ULONG>(ZE_LAYER_NO_INDEX_FLAG);
    if (dbms == 1 && kind == ZE_SPATIALINDEX_RTREE && !inverted(layer->envelope) &&
        (layer->eflags & kEngineStorage) != 0) {
        rc = ZES_layerinfo_calculate_grid_sizes(layer, 256, 64);
        if (rc == 0)
            layer->eflags &= ~static_cast<ULONG>(ZE_LAYER_NO_INDEX_FLAG);
        return rc;
    }
    if (kind != ZE_SPATIALINDEX_AUTOMATIC)
        return 0;
    if (dbms == 2 || (dbms == 1 && (layer->eflags & kDbmsTypes) != 0)) {
        layer->grid[0] = -2.0;
        return 0;
    }
    layer->eflags |= ZE_LAYER_NO_INDEX_FLAG;
    if ((layer->eflags & ZE_LAYER_LOAD_MODE) == 0 && dbms != 1 && dbms != 5 && dbms != 8)
        layer->grid[0] = -1.0;
    return 0;
}

// The checks of the definition itself: storage kinds this instance keeps,
// the options they allow, the empty envelope and ranges.
int svCheckDefinition(_ZE_LayerRecord* layer) {
    const ULONG f = layer->eflags;
    if ((f & ZE_LAYER_SHAPE_BASIC) == 0 || (f & ZE_LAYER_SERVER_BITS) != 0 ||
        (f & ~(ZE_LAYER_SHAPE_TYPES | 0xFFFFFFE0u)) != 0)
        return ZE_INVALID_ENTITY_TYPE_MASK;
    if ((f & ZE_LAYER_STORAGE_WKB) != 0 && (f & 0x290000) != 0)
        return ZE_WKB_NO_ANNO;
    if ((f & ZE_LAYER_STORAGE_SQL) != 0 && (f & ZE_LAYER_ANNO) != 0)
        return ZE_ENTITY_NOT_ALLOWED;
    if (inverted(layer->envelope)) {
        layer->envelope.minx = layer->envelope.miny = ZE_LAYER_EMPTY_MIN;
        layer->envelope.maxx = layer->envelope.maxy = ZE_LAYER_EMPTY_MAX;
    }
    ZE_ZMEXTENT& zm = layer->zmextent;
    if (!(zm.zmin <= zm.zmax)) {
        zm.zmin = ZE_LAYER_EMPTY_MIN;
        zm.zmax = ZE_LAYER_EMPTY_MAX;
    }
    if (!(zm.mmin <= zm.mmax)) {
        zm.mmin = ZE_LAYER_EMPTY_MIN;
        zm.mmax = ZE_LAYER_EMPTY_MAX;
    }
    return 0;
}

// The precision of a layer whose precision is not chosen yet: the
// instance's default (high for a default of 64, basic otherwise), for the
// layer and its coordinate reference alike (a reference of precision 0 is
// one whose precision was not chosen either). The layer and its reference
// must then agree.
int svPrecision(srvr_info* handle, _ZE_LayerRecord* layer) {
    int32_t precision = 0;
    if (layer->coordref == nullptr || SgCoordRefGetPrecision(layer->coordref, &precision) != 0)
        return ZE_INVALID_COORDREF;
    const bool high_default = handle->defaultPrecision == 64;
    if ((layer->layer_flags & ZE_LAYER_PRECISION_DEFAULT) != 0) {
        layer->layer_flags &= ~static_cast<ULONG>(ZE_LAYER_PRECISION_DEFAULT);
        if (high_default)
            layer->eflags |= ZE_LAYER_HIGH_PRECISION;
        else
            layer->eflags &= ~static_cast<ULONG>(ZE_LAYER_HIGH_PRECISION);
        precision = 0;
    }
    if (precision == 0) {
        precision = high_default ? 64 : 32;
        SgCoordRefSetPrecision(layer->coordref, precision);
    }
    const bool high = (layer->eflags & ZE_LAYER_HIGH_PRECISION) != 0;
    return high == (precision == 64) ? 0 : ZE_COORDREF_PRECISION;
}

// The full undo of a creation: the privileges, the tables, the definition,
// the rollback; the failing step's error kept.
void svUndoCreate(srvr_info* handle, const _ZE_LayerRecord& layer, bool tables) {
    ZE_ERRORW kept = handle->connectionError;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    DB_layer_grant_zel_privileges(conn, &layer, 0);
    if (tables)
        DB_layer_drop_tables(conn, layer.layer_id);
    if (Tovren_Layer_Delete_Def(handle, layer.layer_id) == 0)
        Tovren_Layer_Release_Number(handle, layer.layer_id);
    if (!handle->userTransactionOpen) {
        DB_trans_updt_rollback(conn);
        // A definition the tables' statements committed with them is
        // deleted for good.
        if (Tovren_Layer_Delete_Def(handle, layer.layer_id) == 0)
            DB_trans_updt_commit(conn);
    }
    handle->connectionError = kept;
}

int svCreateSteps(srvr_info* handle, _ZE_LayerRecord* layer, LONG initial, LONG average) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    LONG id = Tovren_Layer_Obtain_Number(handle);
    if (id < 0)
        return static_cast<int>(id);
    if (id == 0)
        return ZE_LAYER_NUMBER_EXCEEDED;
    layer->layer_id = id;
    layer->base_layer_id = 0;
    int rc = Tovren_Layer_Insert_Def(handle, layer);
    if (rc != 0) {
        if (rc == ZE_LAYER_NO_PERMISSIONS)
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Check that SELECT, UPDATE, INSERT and DELETE permissions on the "
                             "engine's tables have been granted to %U.\n",
                             handle->userName);
        Tovren_Layer_Release_Number(handle, id);
        rollback(handle);
        return rc;
    }
    rc = DB_layer_grant_zel_privileges(conn, layer, 1);
    if (rc != 0) {
        keepXerr(handle, rc);
        svUndoCreate(handle, *layer, false);
        return rc;
    }
    WCHAR name[DB_NAME_OUT_UNITS];
    qualifiedName(handle, *layer, name);
    rc = DB_layer_create_tables(conn, id, name, layer->eflags, initial, average,
                                layer->config_keyword);
    if (rc != 0) {
        keepXerr(handle, rc);
        svUndoCreate(handle, *layer, true);
        return rc;
    }
    ZE_REGINFO reg;
    rc = registrationOf(handle, name, &reg);
    if (rc != 0)
        std::memset(&reg, 0, sizeof reg);
    rc = DB_layer_alter_user_table(conn, layer, reinterpret_cast<const ZE_REGINFO*>(&reg));
    if (rc != 0) {
        if (rc == ZE_LAYER_NO_PERMISSIONS)
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Check that table permisions (ALTER TABLE) have been granted to "
                             "%U.\n",
                             handle->userName);
        keepXerr(handle, rc);
        svUndoCreate(handle, *layer, true);
        return rc;
    }
    rc = commit(handle);
    if (rc != 0) {
        svUndoCreate(handle, *layer, true);
        return rc;
    }
    // The registry follows; its failures are logged, the layer stays. A
    // table without a registration is registered with its columns, so that
    // its layer is listed like every other.
    int r = 0;
    if (reg.id <= 0) {
        SvRegistry* registry = registry_of(handle);
        r = registry != nullptr ? register_table_creation(registry, name, layer->config_keyword)
                                : ZE_OUT_OF_SVMEM;
        if (r == 0)
            r = register_columns_updated(registry, name, nullptr);
        if (r == 0)
            r = commit(handle);
        else
            rollback(handle);
    }
    if (r == 0)
        r = svMarkRegistration(handle, name, true);
    if (r != 0)
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Error %d occured when attempting to register layer %U.%U/%U.\n", r,
                         layer->table, layer->owner, layer->spatial_column);
    if (reg.id > 0)
        register_columns_updated(registry_of(handle), name, nullptr);
    commit(handle);
    return 0;
}

} // namespace

namespace {

// The archiving table's layer made again on its history table (the table
// registered under reg). A failure removes the layer just made from the
// archiving table (named name) and is the result.
int svHistoryLayer(srvr_info* handle, const _ZE_LayerRecord& layer, const WCHAR* name,
                   const ZE_REGINFO& reg, LONG initial, LONG average) {
    ZE_REGINFO history;
    int rc = archive_get_history_registration(handle, &reg, &history);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord copy = layer;
    std::memset(copy.owner, 0, sizeof copy.owner);
    std::memset(copy.table, 0, sizeof copy.table);
    ZES_wstrncpy(copy.owner, history.owner, ZE_LAYER_NAME_LEN - 1);
    ZES_wstrncpy(copy.table, history.table, ZE_LAYER_TABLE_LEN - 1);
    rc = start(handle);
    if (rc == 0)
        rc = svCreateSteps(handle, &copy, initial, average);
    if (rc != 0) {
        const ZE_ERRORW kept = handle->connectionError;
        layer_remove(handle, name, layer.spatial_column, 1);
        handle->connectionError = kept;
    }
    return rc;
}

} // namespace

int layer_create(srvr_info* handle, _ZE_LayerRecord* layer, LONG initial_features,
                 LONG average_points) {
    // A table found by discovery is registered, not created (even on a
    // read-only instance).
    if ((layer->eflags & ZE_LAYER_DISCOVERED) != 0)
        return svRegisterDiscoveredLayer(handle, layer);
    if (handle->readOnly)
        return handle->readOnlyStatus;
    int rc = svNormaliseNames(handle, layer);
    if (rc == 0)
        rc = svCheckDefinition(layer);
    if (rc != 0)
        return rc;
    if (layer->config_keyword[0] == 0)
        ZES_wstrcpy(layer->config_keyword, kDefaults);
    // The business table must exist, be the user's and not carry the layer
    // already; its spatial column, when there, must be able to hold one.
    rc = DB_layer_verify_table(handle->dbConnection, layer);
    if (rc != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    WCHAR name[DB_NAME_OUT_UNITS];
    qualifiedName(handle, *layer, name);
    _ZE_LayerRecord* existing = nullptr;
    if (DB_layer_get_info_by_table_name(handle->dbConnection, nullptr, name, layer->spatial_column,
                                        handle->userName, &existing) == 0 &&
        existing != nullptr)
        return ZE_LAYER_ALREADY_EXISTS;
    clear_connection_error(handle);
    if ((rc = svSettleIndex(layer)) != 0)
        return rc;
    // The database layer has the last word on the index: -1012 makes the
    // layer without one and is the final warning.
    rc = DB_layer_verify(handle->dbConnection, layer);
    const bool no_index = rc == kIndexWarning;
    if (rc != 0 && !no_index) {
        keepXerr(handle, rc);
        return rc;
    }
    clear_connection_error(handle);
    LONG multiversion = 0;
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    if ((rc = register_layer_verify(registry, layer, &multiversion)) != 0)
        return rc;
    if ((rc = svPrecision(handle, layer)) != 0)
        return rc;
    if ((rc = start(handle)) != 0)
        return rc;
    if ((rc = svCreateSteps(handle, layer, initial_features, average_points)) != 0)
        return rc;
    // The layer of an archiving table is its history table's layer too.
    ZE_REGINFO reg;
    if ((rc = registrationOf(handle, name, &reg)) != 0)
        return rc;
    if (reg.id > 0 && (reg.flags & SV_REG_ARCHIVE) != 0 &&
        (rc = svHistoryLayer(handle, *layer, name, reg, initial_features, average_points)) != 0)
        return rc;
    return no_index ? kIndexWarning : 0;
}

// ---- Removal ------------------------------------------------------------------------------

namespace {

// The failure exit of a removal: the extended error, the rollback, the lock.
int svRemoveFails(srvr_info* handle, LONG id, int rc) {
    keepXerr(handle, rc);
    rollback(handle);
    if (handle->sharedState != nullptr)
        SM_lock_delete(handle->sharedState, id);
    return rc;
}

int svLockLayerExclusive(srvr_info* handle, LONG id) {
    if (handle->sharedState == nullptr)
        return 0;
    int rc = SM_lock_add(handle->sharedState, id, 1, nullptr);
    if (rc != 0) {
        keepCode(handle, rc);
        rollback(handle);
    }
    return rc;
}

// The end of a layer's removal, its tables (or views) gone: the rights
// taken back, the definition and its number given up, then the commit,
// after which the layer's shared lock goes. (The view layers built on a
// layer go before its tables: their views stand on those tables, and a
// database may refuse to drop a table that a view still reads.)
int svRemoveDefinition(srvr_info* handle, const _ZE_LayerRecord& layer) {
    const LONG id = layer.layer_id;
    DB_layer_grant_zel_privileges(handle->dbConnection, &layer, 0);
    int rc = Tovren_Layer_Delete_Def(handle, id);
    if (rc != 0)
        return svRemoveFails(handle, id, rc);
    Tovren_Layer_Release_Number(handle, id);
    rc = commit(handle);
    if (handle->sharedState != nullptr)
        SM_lock_delete(handle->sharedState, id);
    return rc;
}

// The removal of a view layer: its views over the source layer's tables
// go (missing ones only warn), then its definition; the source layer
// stays.
int svRemoveView(srvr_info* handle, const _ZE_LayerRecord& layer, const WCHAR* name,
                 const ZE_REGINFO& reg) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    const LONG id = layer.layer_id;
    int rc = DB_layer_drop_views(conn, id, name, layer.eflags);
    if (rc == DB_ERR_VIEW_NOT_FOUND || rc == ZE_LAYER_NOT_FOUND) {
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Warning::Some views for layer %d do not exist, or are not visible to "
                         "user %U.\n",
                         id, handle->userName);
        rc = 0;
    } else if (rc == ZE_LAYER_NO_PERMISSIONS) {
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Warning::User %U did not have permissions drop some views for layer "
                         "%d.\n",
                         handle->userName, id);
        rc = 0;
    }
    if (rc != 0)
        return svRemoveFails(handle, id, rc);
    rc = svRemoveDefinition(handle, layer);
    if (rc != 0)
        return rc;
    if (reg.id > 0)
        svMarkRegistration(handle, name, false);
    return 0;
}

int svRemove(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG delete_layer,
             const ZE_REGINFO& reg) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    _ZE_LayerRecord* found = nullptr;
    int rc = findLayer(handle, table, column, &found);
    if (rc != 0) {
        rollback(handle);
        return rc;
    }
    // The cache entry goes with the layer: work on a copy.
    _ZE_LayerRecord layer = *found;
    const LONG id = layer.layer_id;
    // A layer that a stream of this connection still reads or edits stays.
    rc = stream_check_active_layers(handle, id);
    if (rc != 0) {
        keepCode(handle, rc);
        rollback(handle);
        return rc;
    }
    rc = svLockLayerExclusive(handle, id);
    if (rc != 0)
        return rc;
    const bool view = (reg.flags & SV_REG_IS_VIEW) != 0 || (layer.eflags & ZE_LAYER_VIEW) != 0;
    WCHAR name[DB_NAME_OUT_UNITS];
    qualifiedName(handle, layer, name);
    if (delete_layer == 0) {
        if (view) {
            SM_lock_delete(handle->sharedState, id);
            return ZE_LAYER_ON_VIEW;
        }
        rc = DB_layer_truncate(conn, id, reinterpret_cast<const ZE_REGINFO*>(&reg));
        if (rc != 0)
            return svRemoveFails(handle, id, rc);
        if (reg.id > 0)
            register_table_truncation(registry_of(handle), name);
        // The emptied layer's ids start again at its minimum id, for every
        // server (the blocks they hold are given up).
        layer_fids_restart(handle, &layer);
        if (handle->sharedState != nullptr)
            SM_lock_delete(handle->sharedState, id);
        return 0;
    }
    WCHAR user[DB_NAME_OUT_UNITS];
    if (!currentUser(handle, user) || (ZES_wstrcasecmp(user, layer.owner) != 0 &&
                                       DB_instance_user_is_zel_admin(conn, user) != 1)) {
        SM_lock_delete(handle->sharedState, id);
        keepCode(handle, ZE_LAYER_NO_PERMISSIONS);
        return ZE_LAYER_NO_PERMISSIONS;
    }
    if (view)
        return svRemoveView(handle, layer, name, reg);
    rc = DB_layer_drop_user_trigger(conn, id);
    if (rc != 0)
        return svRemoveFails(handle, id, rc == ZE_LAYER_NO_PERMISSIONS ? rc : ZE_DBMS_ERROR);
    // The business table's spatial column loses its feature ids (none may
    // point at features that are gone), then the layer's tables go; a
    // missing table only warns.
    rc = DB_layer_truncate(conn, id, reinterpret_cast<const ZE_REGINFO*>(&reg));
    if (rc == ZE_TABLE_NOEXIST || rc == ZE_LAYER_NO_PERMISSIONS) {
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Warning::The business table for layer %d does not exist, or is not "
                         "visible to user %U.\n",
                         id, handle->userName);
        rc = 0;
    }
    if (rc != 0) {
        DB_layer_create_user_trigger(conn, &layer);
        return svRemoveFails(handle, id, rc);
    }
    // The view layers built on it (directly or through other view layers)
    // go first, their views with them.
    rc = S_delete_view_layers(handle, id, 1);
    if (rc != 0) {
        DB_layer_create_user_trigger(conn, &layer);
        return svRemoveFails(handle, id, rc);
    }
    rc = DB_layer_drop_tables(conn, id);
    if (rc == ZE_TABLE_NOEXIST || rc == ZE_LAYER_NOT_FOUND) {
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Warning::Some tables for layer %d do not exist, or are not visible to "
                         "user %U.\n",
                         id, handle->userName);
        rc = 0;
    }
    if (rc != 0) {
        DB_layer_create_user_trigger(conn, &layer);
        return svRemoveFails(handle, id, rc);
    }
    rc = svRemoveDefinition(handle, layer);
    if (rc != 0)
        return rc;
    if (reg.id > 0) {
        svMarkRegistration(handle, name, false);
        register_columns_updated(registry_of(handle), name, nullptr);
    }
    return 0;
}

} // namespace

int layer_remove(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG delete_layer) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    ZE_REGINFO reg;
    int rc = registrationOf(handle, table, &reg);
    if (rc != 0) {
        keepCode(handle, rc);
        rollback(handle);
        return rc;
    }
    if (reg.id > 0 && operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    rc = start(handle);
    if (rc != 0)
        return rc;
    rc = svRemove(handle, table, column, delete_layer, reg);
    if (rc != 0 || reg.id <= 0 || (reg.flags & SV_REG_ARCHIVE) == 0)
        return rc;
    // An archiving table's layer is its history table's layer too.
    ZE_REGINFO history;
    if ((rc = archive_get_history_registration(handle, &reg, &history)) != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(handle->dbConnection, history.owner, history.table, name);
    if ((rc = start(handle)) != 0)
        return rc;
    rc = svRemove(handle, name, column, delete_layer, history);
    // A history table made before its table had the layer has none.
    if (rc == ZE_LAYER_NOT_FOUND) {
        clear_connection_error(handle);
        rc = 0;
    }
    return rc;
}

// ---- Alteration ---------------------------------------------------------------------------

namespace {

bool sameGrid(const _ZE_LayerRecord& a, const _ZE_LayerRecord& b) {
    return a.grid[0] == b.grid[0] && a.grid[1] == b.grid[1] && a.grid[2] == b.grid[2] &&
           (a.layer_flags & ZE_LAYER_SPARSE_GRID) == (b.layer_flags & ZE_LAYER_SPARSE_GRID);
}

// Entity types removed from the layer lose their features; 3D and measures
// do not change.
int svAlterFeatureType(srvr_info* handle, const _ZE_LayerRecord& stored,
                       const _ZE_LayerRecord& layer) {
    const ULONG old_flags = stored.eflags, new_flags = layer.eflags;
    if (((old_flags ^ new_flags) & (ZE_LAYER_3D | ZE_LAYER_MEASURED)) != 0)
        return ZE_INVALID_ENTITY_TYPE_MASK;
    const ULONG removed = old_flags & ~new_flags & ZE_LAYER_SHAPE_TYPES;
    if (removed == 0)
        return 0;
    int rc = DB_layer_delete_feat_by_entity(handle->dbConnection, stored.layer_id, removed);
    if (rc != 0)
        keepXerr(handle, rc);
    return rc;
}

// The new grid: the index made again from the features, or the stored one
// kept when the new sizes cannot make one. *built: the layer has an index.
int svChangeGrid(srvr_info* handle, const _ZE_LayerRecord& stored, _ZE_LayerRecord* layer,
                 bool* built) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    if (layer->grid[0] <= 0) {
        // No index: the grid table is emptied.
        *built = false;
        int rc = DB_layer_disable_spix_indices(conn, stored.layer_id);
        return rc == 0 ? 0 : (keepXerr(handle, rc), rc);
    }
    _ZE_LayerRecord copy = *layer;
    copy.layer_id = stored.layer_id;
    int rc = DB_layer_generate_spix(conn, &copy, 1);
    if (rc == 0)
        rc = DB_layer_enable_spix_indices(conn, stored.layer_id);
    if (rc == 0) {
        *built = true;
        return 0;
    }
    keepXerr(handle, rc);
    ZES_print_zelerr(&handle->errorLog, 0,
                     "Error in setting new spatial index ...\nReset to layer's original spatial "
                     "index.\n");
    ZE_ERRORW kept = handle->connectionError;
    _ZE_LayerRecord back = stored;
    if (back.grid[0] > 0 && DB_layer_generate_spix(conn, &back, 1) == 0)
        DB_layer_enable_spix_indices(conn, stored.layer_id);
    handle->connectionError = kept;
    return rc;
}

// Envelope and ranges of a client's record: the all-integer-limits envelope
// is the empty system envelope, an inverted one keeps the stored one.
void svMergeExtent(const _ZE_LayerRecord& stored, _ZE_LayerRecord* layer, LONG from_client) {
    ZE_ENVELOPE& e = layer->envelope;
    const double lim = 2147483647.0;
    if (from_client) {
        if (e.minx == lim && e.miny == lim && e.maxx == -lim && e.maxy == -lim) {
            e.minx = e.miny = 9.223372036854775808e18;
            e.maxx = e.maxy = 0;
        } else if (inverted(e)) {
            e = stored.envelope;
        }
    } else if (inverted(e)) {
        e = stored.envelope;
    } else if (!inverted(stored.envelope)) {
        e.minx = std::fmin(e.minx, stored.envelope.minx);
        e.miny = std::fmin(e.miny, stored.envelope.miny);
        e.maxx = std::fmax(e.maxx, stored.envelope.maxx);
        e.maxy = std::fmax(e.maxy, stored.envelope.maxy);
    }
    auto range = [&](LFLOAT* lo, LFLOAT* hi, LFLOAT slo, LFLOAT shi) {
        if (from_client && *lo == lim && *hi == -lim) {
            *lo = ZE_LAYER_EMPTY_MIN;
            *hi = ZE_LAYER_EMPTY_MAX;
        } else if (!(*lo <= *hi)) {
            *lo = slo;
            *hi = shi;
        } else if (slo <= shi) {
            *lo = std::fmin(*lo, slo);
            *hi = std::fmax(*hi, shi);
        }
    };
    ZE_ZMEXTENT& zm = layer->zmextent;
    range(&zm.zmin, &zm.zmax, stored.zmextent.zmin, stored.zmextent.zmax);
    range(&zm.mmin, &zm.mmax, stored.zmextent.mmin, stored.zmextent.mmax);
}

// Normal I/O mode again: the indexes and the cascade trigger back, the
// grid index made from the features (-1012 when it cannot be).
int svNormalMode(srvr_info* handle, _ZE_LayerRecord* layer, const ZE_REGINFO& reg) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    // An ST_GEOMETRY layer keeps its shapes in its rows: its domain index
    // is made again by the layer's own road.
    if ((layer->eflags & ZE_LAYER_STORAGE_SQL) != 0) {
        // (-1012, ZE_LAYER_NO_SPATIAL_INDEX, when it cannot be made.)
        return DB_layer_set_normal_io_mode(conn, layer, reinterpret_cast<const ZE_REGINFO*>(&reg));
    }
    int rc = DB_layer_enable_feat_indices(conn, layer->layer_id);
    if (rc == 0)
        rc = DB_layer_enable_attr_indices(conn, layer);
    if (rc == 0)
        rc = db_enable_user_trigger(conn, u"SPCOL_DEL_CASCADE", layer->layer_id);
    if (rc != 0 || layer->grid[0] <= 0)
        return rc;
    if (DB_layer_generate_spix(conn, layer, 1) != 0 ||
        DB_layer_enable_spix_indices(conn, layer->layer_id) != 0)
        return ZE_LAYER_NO_SPATIAL_INDEX;
    return 0;
}

int svAlterSteps(srvr_info* handle, const _ZE_LayerRecord& stored, _ZE_LayerRecord* layer,
                 LONG from_client, int* warning) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    const bool view = (stored.eflags & ZE_LAYER_VIEW) != 0;
    if (view && (layer->minimum_id != stored.minimum_id || layer->eflags != stored.eflags))
        return ZE_LAYER_ON_VIEW;
    if ((layer->eflags & ZE_LAYER_SHAPE_BASIC) == 0 || (layer->eflags & ZE_LAYER_SERVER_BITS) != 0)
        return ZE_INVALID_ENTITY_TYPE_MASK;
    // The storage kind and the engine's own bits stay as stored.
    layer->eflags =
        (layer->eflags &
         ~static_cast<ULONG>(ZE_LAYER_STORAGE_MASK | ZE_LAYER_VIEW | ZE_LAYER_NO_INDEX_FLAG)) |
        (stored.eflags & (ZE_LAYER_STORAGE_MASK | ZE_LAYER_VIEW | ZE_LAYER_NO_INDEX_FLAG));
    // A layer raised to high precision brings its new (finer) reference
    // with no spatial reference yet and keeps its former one as its
    // secondary. The DB2 layer moves the stored shapes onto the new grid;
    // the Oracle layer keeps them on the former one, and every reader moves
    // a feature stored before the raise from the secondary reference onto
    // the layer's own (its searches, its index and the client's fetch).
    int32_t new_srid = -1;
    if (layer->coordref != nullptr)
        SgCoordRefGetSrId(layer->coordref, &new_srid);
    const bool raised = !view && (layer->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0 &&
                        (stored.layer_flags & ZE_LAYER_PRECISION_MIXED) == 0 &&
                        layer->secondary_coordref != nullptr && new_srid == 0;
    int rc = 0;
    if (raised) {
        layer->eflags |= ZE_LAYER_HIGH_PRECISION;
        rc = DB_layer_alter_spix_table(conn, stored.layer_id);
        if (rc != 0) {
            keepXerr(handle, rc);
            return rc;
        }
    }
    if (!view && layer->eflags != stored.eflags) {
        rc = svAlterFeatureType(handle, stored, *layer);
        if (rc != 0)
            return rc;
    }
    LONG kind = 0;
    rc = ZES_layerinfo_get_spatial_index_type(layer, &kind);
    if (rc != 0)
        return rc;
    if (kind != ZE_SPATIALINDEX_GRID && kind != ZE_SPATIALINDEX_AUTOMATIC &&
        kind != ZE_SPATIALINDEX_NONE && kind != ZE_SPATIALINDEX_RTREE)
        return ZE_INDEX_TYPE;
    if (kind == ZE_SPATIALINDEX_AUTOMATIC || kind == ZE_SPATIALINDEX_RTREE) {
        // No estimator: the stored grid stays. An R-tree is the database's
        // own index of its spatial type: there is no grid to change.
        layer->grid[0] = stored.grid[0];
        layer->grid[1] = stored.grid[1];
        layer->grid[2] = stored.grid[2];
    }
    const bool load_only = (stored.eflags & ZE_LAYER_LOAD_MODE) != 0;
    bool rebuilt = false;
    if (!sameGrid(stored, *layer)) {
        if (view)
            return ZE_LAYER_ON_VIEW;
        if (!load_only && (layer->eflags & ZE_LAYER_LOAD_MODE) == 0) {
            bool built = false;
            rc = svChangeGrid(handle, stored, layer, &built);
            if (rc != 0) {
                *warning = ZE_LAYER_NO_SPATIAL_INDEX;
                ZES_print_zelerr(&handle->errorLog, 0,
                                 "layer_alter: \n\tCouldn't build spatial index with new "
                                 "parameters (%.3f, %.3f, %.3f). \n",
                                 layer->grid[0], layer->grid[1], layer->grid[2]);
                layer->grid[0] = stored.grid[0];
                layer->grid[1] = stored.grid[1];
                layer->grid[2] = stored.grid[2];
                clear_connection_error(handle);
                rc = 0;
            } else if (built) {
                layer->eflags &= ~static_cast<ULONG>(ZE_LAYER_NO_INDEX_FLAG);
                rebuilt = true;
            } else {
                layer->eflags |= ZE_LAYER_NO_INDEX_FLAG;
            }
        }
    }
    // Load-only mode on and off.
    const bool to_load = (layer->eflags & ZE_LAYER_LOAD_MODE) != 0;
    if (load_only != to_load) {
        if (view)
            return ZE_LAYER_ON_VIEW;
        WCHAR name[DB_NAME_OUT_UNITS];
        qualifiedName(handle, stored, name);
        ZE_REGINFO reg;
        rc = registrationOf(handle, name, &reg);
        if (rc != 0)
            return rc;
        if (to_load) {
            rc = DB_layer_set_load_only_mode(conn, &stored,
                                             reinterpret_cast<const ZE_REGINFO*>(&reg));
            if (rc == 0)
                layer->eflags |= ZE_LAYER_NO_INDEX_FLAG | ZE_LAYER_LOAD_MODE;
        } else {
            _ZE_LayerRecord normal = *layer;
            normal.layer_id = stored.layer_id;
            rc = svNormalMode(handle, &normal, reg);
            if (rc == ZE_LAYER_NO_SPATIAL_INDEX) {
                *warning = rc;
                layer->eflags |= ZE_LAYER_NO_INDEX_FLAG;
                rc = 0;
            } else if (rc == 0) {
                layer->eflags &= ~static_cast<ULONG>(ZE_LAYER_NO_INDEX_FLAG);
                rebuilt = true;
            }
            if (rc == 0)
                layer->eflags &= ~static_cast<ULONG>(ZE_LAYER_LOAD_MODE);
        }
        if (rc != 0) {
            keepXerr(handle, rc);
            return rc;
        }
    }
    // (An R-tree's entries are no grid sizes: its flag stays as stored.)
    if (layer->grid[0] <= 0 && kind != ZE_SPATIALINDEX_RTREE)
        layer->eflags |= ZE_LAYER_NO_INDEX_FLAG;
    // Annotation and CAD.
    const ULONG added = layer->eflags & ~stored.eflags, gone = stored.eflags & ~layer->eflags;
    if ((added & ZE_LAYER_ANNO) != 0) {
        if (view)
            return ZE_LAYER_ON_VIEW;
        if ((stored.eflags & ZE_LAYER_STORAGE_WKB) != 0)
            return ZE_WKB_NO_ANNO;
        if ((stored.eflags & ZE_LAYER_STORAGE_SQL) != 0)
            return ZE_ENTITY_NOT_ALLOWED;
        rc = DB_layer_add_anno_column(conn, stored.layer_id);
        if (rc != 0) {
            keepXerr(handle, rc);
            return rc;
        }
    }
    if ((gone & (ZE_LAYER_ANNO | ZE_LAYER_CAD)) != 0)
        return ZE_LAYER_ANNO_CAD_FIXED;
    if ((added & ZE_LAYER_CAD) != 0 && (stored.eflags & ZE_LAYER_STORAGE_WKB) != 0)
        return ZE_WKB_NO_ANNO;
    // The coordinate system of the layer's features does not change: the
    // stored reference's origins, units and precision stay (unless the
    // layer is raised to high precision).
    if (!raised && layer->coordref != nullptr && stored.coordref != nullptr) {
        double fx = 0, fy = 0, u = 0, fz = 0, zu = 0, fm = 0, mu = 0;
        int32_t precision = 0;
        SgCoordRefGetXY(stored.coordref, &fx, &fy, &u);
        SgCoordRefGetZ(stored.coordref, &fz, &zu);
        SgCoordRefGetM(stored.coordref, &fm, &mu);
        SgCoordRefGetPrecision(stored.coordref, &precision);
        SgCoordRefSetPrecision(layer->coordref, precision);
        SgCoordRefSetXY(layer->coordref, fx, fy, u);
        SgCoordRefSetZ(layer->coordref, fz, zu);
        SgCoordRefSetM(layer->coordref, fm, mu);
    }
    if (!raised)
        layer->eflags = (layer->eflags & ~static_cast<ULONG>(ZE_LAYER_HIGH_PRECISION)) |
                        (stored.eflags & ZE_LAYER_HIGH_PRECISION);
    svMergeExtent(stored, layer, from_client);
    // A raised layer's grid index is filed again on the new grid (the
    // index rows are in the layer's system units), unless it was made
    // again above or the layer has none. Only layers whose features are
    // in the engine's feature table keep such an index.
    const ULONG kNoGridFiling =
        ZE_LAYER_NO_INDEX_FLAG | ZE_LAYER_STORAGE_EXTERNAL | ZE_LAYER_LOAD_MODE;
    if (raised && !rebuilt && (layer->eflags & kNoGridFiling) == 0 && layer->grid[0] > 0 &&
        (stored.eflags & (ZE_LAYER_STORAGE_BINARY | ZE_LAYER_STORAGE_LOB)) != 0) {
        _ZE_LayerRecord copy = *layer;
        copy.layer_id = stored.layer_id;
        rc = DB_layer_generate_spix(conn, &copy, 1);
        if (rc == 0)
            rc = DB_layer_enable_spix_indices(conn, stored.layer_id);
        if (rc != 0) {
            keepXerr(handle, rc);
            return rc;
        }
    }
    // Identity stays.
    layer->layer_id = stored.layer_id;
    std::memcpy(layer->owner, stored.owner, sizeof layer->owner);
    std::memcpy(layer->table, stored.table, sizeof layer->table);
    std::memcpy(layer->database, stored.database, sizeof layer->database);
    std::memcpy(layer->spatial_column, stored.spatial_column, sizeof layer->spatial_column);
    layer->creation_date = stored.creation_date;
    layer->base_layer_id = stored.base_layer_id;
    if (layer->config_keyword[0] == 0)
        std::memcpy(layer->config_keyword, stored.config_keyword, sizeof layer->config_keyword);
    if (layer->minimum_id == 0)
        layer->minimum_id = stored.minimum_id;
    // A new minimum id holds only when no feature has an id at or above it
    // (the ids would start again there): otherwise the stored one is kept.
    bool restartIds = false;
    if (layer->minimum_id != stored.minimum_id) {
        LONG largest = 0;
        restartIds = DB_layer_get_max_fid(handle->dbConnection, stored.layer_id, &largest) == 0 &&
                     largest >= 0 && static_cast<ULONG>(largest) < layer->minimum_id;
        if (!restartIds)
            layer->minimum_id = stored.minimum_id;
    }
    rc = Tovren_Layer_Update_Def(handle, layer);
    if (rc != 0 && rc != ZE_LAYER_NO_PERMISSIONS)
        rc = ZE_DBMS_ERROR;
    // The view layers built on it show the same features: they take the
    // new definition.
    if (rc == 0 && (stored.eflags & ZE_LAYER_VIEW) == 0)
        rc = S_align_view_layers(handle, *layer);
    // Every server gives up the blocks it holds; the ids go on from the
    // new minimum.
    if (rc == 0 && restartIds)
        layer_fids_restart(handle, layer);
    return rc;
}

// The archiving table's layer altered on its history table too: the
// definition the client sent (sent, with a reference of its own), named
// for the history table, applied to the history layer under its own lock.
// A history table made before its table had the layer has none: 0.
int svAlterHistory(srvr_info* handle, const ZE_REGINFO& reg, const _ZE_LayerRecord& sent,
                   LONG from_client, int* warning) {
    ZE_REGINFO history;
    int rc = archive_get_history_registration(handle, &reg, &history);
    if (rc != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(handle->dbConnection, history.owner, history.table, name);
    _ZE_LayerRecord* found = nullptr;
    rc = findLayer(handle, name, sent.spatial_column, &found);
    if (rc == ZE_LAYER_NOT_FOUND)
        return 0;
    if (rc != 0)
        return rc;
    _ZE_LayerRecord stored;
    SG_COORDREF stored_ref = nullptr;
    if (layer_copy_own_ref(*found, &stored, &stored_ref) != 0)
        return ZE_OUT_OF_SVMEM;
    _ZE_LayerRecord copy = sent;
    std::memset(copy.owner, 0, sizeof copy.owner);
    std::memset(copy.table, 0, sizeof copy.table);
    ZES_wstrncpy(copy.owner, history.owner, ZE_LAYER_NAME_LEN - 1);
    ZES_wstrncpy(copy.table, history.table, ZE_LAYER_TABLE_LEN - 1);
    rc = svLockLayerExclusive(handle, stored.layer_id);
    if (rc == 0) {
        rc = svAlterSteps(handle, stored, &copy, from_client, warning);
        if (handle->sharedState != nullptr)
            SM_lock_delete(handle->sharedState, stored.layer_id);
    }
    SgCoordRefFree(stored_ref);
    return rc;
}

} // namespace

int layer_alter(srvr_info* handle, _ZE_LayerRecord* layer, LONG from_client) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    int rc = svNormaliseNames(handle, layer);
    if (rc != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS];
    qualifiedName(handle, *layer, name);
    ZE_REGINFO reg;
    rc = registrationOf(handle, name, &reg);
    if (rc != 0) {
        keepCode(handle, rc);
        return rc;
    }
    if (reg.id > 0 && operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    _ZE_LayerRecord* found = nullptr;
    rc = findLayer(handle, name, layer->spatial_column, &found);
    if (rc != 0)
        return rc;
    // The cache entry is read again after the change: work on a copy.
    _ZE_LayerRecord stored;
    SG_COORDREF stored_ref = nullptr;
    if (layer_copy_own_ref(*found, &stored, &stored_ref) != 0)
        return ZE_OUT_OF_SVMEM;
    rc = start(handle);
    if (rc == 0)
        rc = svLockLayerExclusive(handle, stored.layer_id);
    if (rc != 0) {
        SgCoordRefFree(stored_ref);
        return rc;
    }
    // The definition as sent, for the history layer of an archiving table
    // (its reference its own: the steps below write into the record's).
    const bool archiving = reg.id > 0 && (reg.flags & SV_REG_ARCHIVE) != 0;
    _ZE_LayerRecord sent = *layer;
    SG_COORDREF sent_ref = nullptr;
    if (archiving && layer->coordref != nullptr &&
        (SgCoordRefCreate(&sent_ref) != 0 || SgCoordRefDuplicate(layer->coordref, sent_ref) != 0))
        rc = ZE_OUT_OF_SVMEM;
    sent.coordref = sent_ref;
    int warning = 0;
    if (rc == 0)
        rc = svAlterSteps(handle, stored, layer, from_client, &warning);
    // A failure on the history layer undoes the archiving table's too.
    if (rc == 0 && archiving)
        rc = svAlterHistory(handle, reg, sent, from_client, &warning);
    if (sent_ref != nullptr)
        SgCoordRefFree(sent_ref);
    if (rc == 0)
        rc = commit(handle);
    else
        rollback(handle);
    if (handle->sharedState != nullptr)
        SM_lock_delete(handle->sharedState, stored.layer_id);
    if (!handle->userTransactionOpen)
        DB_trans_updt_commit(handle->dbConnection);
    SgCoordRefFree(stored_ref);
    return rc != 0 ? rc : warning;
}

int layer_alter_extent(srvr_info* handle, const _ZE_LayerRecord* layer) {
    if (handle == nullptr || handle->dbConnection == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    if (inverted(layer->envelope))
        return 0;
    int rc = start(handle);
    if (rc != 0)
        return rc;
    const LFLOAT envelope[4] = {layer->envelope.minx, layer->envelope.miny, layer->envelope.maxx,
                                layer->envelope.maxy};
    const LFLOAT ranges[4] = {layer->zmextent.zmin, layer->zmextent.mmin, layer->zmextent.zmax,
                              layer->zmextent.mmax};
    rc = DB_sp_layers_def_update_extent(handle->dbConnection, layer->layer_id, envelope, ranges);
    if (rc == DB_CONNECTION_LOST)
        return rc;
    if (rc != 0) {
        keepXerr(handle, rc);
        rollback(handle);
        return rc == ZE_LAYER_NO_PERMISSIONS ? rc : ZE_DBMS_ERROR;
    }
    // Every connection reads the definition again; this one at once.
    db_remove_cached_layer(handle->dbConnection, layer->layer_id);
    if (handle->sharedState != nullptr)
        SM_layer_touch(handle->sharedState, layer->layer_id);
    // The view layers built on the layer (directly or through other view
    // layers) show its features: they take the grown extent too, in the
    // same unit of work.
    LONG count = 0;
    LONG* views = nullptr;
    rc = S_get_view_layer_ids(handle, layer->layer_id, &count, &views);
    for (LONG i = 0; i < count && rc == 0; ++i) {
        rc = DB_sp_layers_def_update_extent(handle->dbConnection, views[i], envelope, ranges);
        if (rc == 0) {
            db_remove_cached_layer(handle->dbConnection, views[i]);
            if (handle->sharedState != nullptr)
                SM_layer_touch(handle->sharedState, views[i]);
        }
    }
    std::free(views);
    if (rc == DB_CONNECTION_LOST)
        return rc;
    if (rc != 0) {
        keepXerr(handle, rc);
        rollback(handle);
        return rc == ZE_LAYER_NO_PERMISSIONS || rc == ZE_OUT_OF_SVMEM ? rc : ZE_DBMS_ERROR;
    }
    return commit(handle);
}
