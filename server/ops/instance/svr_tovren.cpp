// Shared id numbers of the instance's definitions.
#include "svr_tovren.h"

#include <cstring>

#include "svr_funcs.h"
#include "svr_layer.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// Shared-information items: the next layer, registration and raster column
// numbers.
enum { kNextLayer = 22, kNextRegistration = 23, kNextRasterColumn = 24 };

LONG svObtain(srvr_info* handle, int item) {
    if (handle == nullptr || handle->sharedState == nullptr)
        return ZE_INVALID_POINTER;
    // A failed draw gives a negative value, kept as the failure.
    return SM_shared_info(handle->sharedState, item);
}

} // namespace

LONG Tovren_Layer_Obtain_Number(srvr_info* handle) {
    return svObtain(handle, kNextLayer);
}

LONG Tovren_Registry_Obtain_Number(srvr_info* handle) {
    return svObtain(handle, kNextRegistration);
}

LONG Tovren_RasterColumn_Obtain_Number(srvr_info* handle) {
    return svObtain(handle, kNextRasterColumn);
}

int Tovren_Layer_Release_Number(srvr_info* handle, LONG id) {
    return handle != nullptr ? SM_return_layer_id(handle->sharedState, id) : ZE_INVALID_POINTER;
}

int Tovren_Registry_Release_Number(srvr_info* handle, LONG id) {
    return handle != nullptr ? SM_return_registration_id(handle->sharedState, id)
                             : ZE_INVALID_POINTER;
}

int Tovren_RasterColumn_Release_Number(srvr_info* handle, LONG id) {
    return handle != nullptr ? SM_return_rastercolumn_id(handle->sharedState, id)
                             : ZE_INVALID_POINTER;
}

// ---- Registration definitions -----------------------------------------------------

namespace {

enum { kLostConnection = -69, kNotSupported = -1008 };

// Brings a name to the database's case: lower for DBMS 2, else upper.
void svFold(srvr_info* handle, WCHAR* text, int capacity) {
    int length = 0;
    const char* locale = DB_instance_client_locale(handle->dbConnection);
    if (DB_dbms_get_id() == 2)
        ZES_wstrToLower(text, capacity, locale, &length);
    else
        ZES_wstrToUpper(text, capacity, locale, &length);
}

// The copy with its names folded, unless the database keeps them as given.
void svFoldRegistration(srvr_info* handle, ZE_REGINFO* reg) {
    if (DB_dbms_is_case_sensitive(handle->dbConnection))
        return;
    svFold(handle, reg->database, 32);
    if (reg->owner[0] != u'"' && DB_dbms_get_id() != 2)
        svFold(handle, reg->owner, 32);
    svFold(handle, reg->table, 160);
    svFold(handle, reg->rowid_column, 32);
    svFold(handle, reg->view_name, 160);
}

// The common end of a writer: -1008 as it is; the instance lock taken again
// in direct connect; a failure's extended error kept for the client.
int svFinish(srvr_info* handle, int rc) {
    if (rc == kNotSupported)
        return rc;
    if (handle->threadedMode)
        DB_instance_lock(handle->dbConnection);
    if (rc != 0) {
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
        if (handle->connectionError.zel_error == 0)
            handle->connectionError.zel_error = rc;
    }
    return rc;
}

bool svReady(srvr_info* handle) {
    return handle != nullptr && handle->dbConnection != nullptr && handle->sharedState != nullptr;
}

} // namespace

int Tovren_Registry_Insert_Def(srvr_info* handle, const ZE_REGINFO* registration) {
    if (!svReady(handle) || registration == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg = *registration;
    svFoldRegistration(handle, &reg);
    int rc = DB_registration_verify_table(handle->dbConnection, &reg);
    if (rc != 0) {
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
        return rc;
    }
    rc = DB_sp_registry_def_insert(handle->dbConnection, &reg);
    if (rc == kLostConnection)
        return rc;
    if (rc == 0)
        rc = SM_shared_registration_set(handle->sharedState, reg.id, &reg);
    return svFinish(handle, rc);
}

int Tovren_Registry_Update_Def(srvr_info* handle, const ZE_REGINFO* registration) {
    if (!svReady(handle) || registration == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg = *registration;
    svFoldRegistration(handle, &reg);
    int rc = DB_sp_registry_def_update(handle->dbConnection, &reg);
    if (rc == kLostConnection)
        return rc;
    if (rc == 0)
        rc = SM_shared_registration_set(handle->sharedState, reg.id, &reg);
    return svFinish(handle, rc);
}

int Tovren_Registry_Delete_Def(srvr_info* handle, LONG registration_id) {
    if (!svReady(handle))
        return ZE_INVALID_POINTER;
    return svFinish(handle, DB_sp_registry_def_delete(handle->dbConnection, registration_id));
}

int Tovren_Registry_Rename(srvr_info* handle, LONG registration_id, const WCHAR* new_table) {
    if (!svReady(handle) || new_table == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[160] = {0};
    ZES_wstrncpy(table, new_table, 159);
    if (!DB_dbms_is_case_sensitive(handle->dbConnection))
        svFold(handle, table, 160);
    int rc = DB_sp_registry_def_change_table_name(handle->dbConnection, registration_id, table);
    if (rc == kLostConnection)
        return rc;
    if (rc == 0) {
        ZE_REGINFO reg;
        rc = SM_shared_registration_get(handle->sharedState, registration_id, &reg);
        if (rc == 0) {
            std::memcpy(reg.table, table, sizeof reg.table);
            rc = SM_shared_registration_set(handle->sharedState, registration_id, &reg);
        }
    }
    return svFinish(handle, rc);
}

// ---- Layer definitions ------------------------------------------------------------

namespace {

enum { kTableNotFound = -37, kLayersTableNotFound = -78 };

template <size_t N> void svFoldField(srvr_info* handle, WCHAR (&field)[N]) {
    svFold(handle, field, static_cast<int>(N));
}

// The copy's names in the database's case (an owner in double quotes, or
// any owner where names are kept lower-case, as given).
void svFoldLayer(srvr_info* handle, _ZE_LayerRecord* layer) {
    if (DB_dbms_is_case_sensitive(handle->dbConnection))
        return;
    svFoldField(handle, layer->database);
    if (layer->owner[0] != u'"' && DB_dbms_get_id() != 2)
        svFoldField(handle, layer->owner);
    svFoldField(handle, layer->table);
    svFoldField(handle, layer->spatial_column);
}

// A layer writer's end: a lost connection as it is; on success every
// connection reads the definition again (this one at once).
int svLayerDone(srvr_info* handle, int rc, LONG layer_id) {
    if (rc == kLostConnection)
        return rc;
    if (rc == 0) {
        db_remove_cached_layer(handle->dbConnection, layer_id);
        if (handle->sharedState != nullptr)
            rc = SM_layer_touch(handle->sharedState, 0);
    }
    return svFinish(handle, rc);
}

bool svOpened(srvr_info* handle) {
    return handle != nullptr && handle->dbConnection != nullptr;
}

} // namespace

int Tovren_Layer_Insert_Def(srvr_info* handle, const _ZE_LayerRecord* layer) {
    if (!svOpened(handle) || layer == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord def = *layer;
    svFoldLayer(handle, &def);
    int rc = DB_sp_layers_def_insert(handle->dbConnection, &def);
    if (rc == kTableNotFound)
        rc = kLayersTableNotFound;
    rc = svLayerDone(handle, rc, def.layer_id);
    if (rc != 0)
        return rc;
    // Its feature ids start at its minimum id, whatever an earlier layer of
    // the same number left.
    layer_fids_restart(handle, &def);
    db_remove_cached_layer(handle->dbConnection, def.layer_id);
    return 0;
}

int Tovren_Layer_Update_Def(srvr_info* handle, const _ZE_LayerRecord* layer) {
    if (!svOpened(handle) || layer == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord def = *layer;
    svFoldLayer(handle, &def);
    return svLayerDone(handle, DB_sp_layers_def_update(handle->dbConnection, &def), def.layer_id);
}

int Tovren_Layer_Delete_Def(srvr_info* handle, LONG layer_id) {
    if (!svOpened(handle))
        return ZE_INVALID_POINTER;
    // The layer's sequence is named from its definition: it goes first.
    layer_fids_clear(handle, layer_id);
    return svLayerDone(handle, DB_sp_layers_def_delete(handle->dbConnection, layer_id), layer_id);
}

int Tovren_Layer_Rename(srvr_info* handle, LONG layer_id, const WCHAR* new_table) {
    if (!svOpened(handle) || new_table == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[ZE_LAYER_TABLE_LEN] = {0};
    ZES_wstrncpy(table, new_table, ZE_LAYER_TABLE_LEN - 1);
    if (!DB_dbms_is_case_sensitive(handle->dbConnection))
        svFoldField(handle, table);
    return svLayerDone(handle,
                       DB_sp_layers_def_change_table_name(handle->dbConnection, layer_id, table),
                       layer_id);
}

// ---- Version definitions ----------------------------------------------------------

namespace {

// A version's owners in the database's case (never for DBMS 2, never an
// owner in double quotes).
void svFoldVersionOwner(srvr_info* handle, WCHAR* owner, int capacity) {
    if (DB_dbms_is_case_sensitive(handle->dbConnection) || DB_dbms_get_id() == 2 ||
        owner[0] == u'"')
        return;
    int length = 0;
    ZES_wstrToUpper(owner, capacity, DB_instance_client_locale(handle->dbConnection), &length);
}

ZE_VERSIONINFO svFoldVersion(srvr_info* handle, const ZE_VERSIONINFO* version) {
    ZE_VERSIONINFO v = *version;
    svFoldVersionOwner(handle, v.owner, 32);
    svFoldVersionOwner(handle, v.parent_owner, 32);
    return v;
}

} // namespace

int Tovren_Version_Insert_Def(srvr_info* handle, const ZE_VERSIONINFO* version, LONG name_rule,
                              WCHAR* stored_name, LONG in_transaction) {
    if (!svReady(handle) || version == nullptr || stored_name == nullptr)
        return ZE_INVALID_POINTER;
    const ZE_VERSIONINFO v = svFoldVersion(handle, version);
    return svFinish(handle, DB_sp_versions_def_insert(handle->dbConnection, &v, name_rule,
                                                      stored_name, in_transaction));
}

int Tovren_Version_Update_Def(srvr_info* handle, const ZE_VERSIONINFO* version) {
    if (!svReady(handle) || version == nullptr)
        return ZE_INVALID_POINTER;
    const ZE_VERSIONINFO v = svFoldVersion(handle, version);
    return svFinish(handle, DB_sp_versions_def_update(handle->dbConnection, &v));
}

int Tovren_Version_Delete_Def(srvr_info* handle, const WCHAR* owner, const WCHAR* name) {
    if (!svReady(handle) || owner == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR o[32] = {0};
    ZES_wstrncpy(o, owner, 31);
    svFoldVersionOwner(handle, o, 32);
    return svFinish(handle, DB_sp_versions_def_delete(handle->dbConnection, o, name));
}

int Tovren_Version_Change_State(srvr_info* handle, const ZE_VERSIONINFO* version,
                                ZE_INT64 new_state_id, LONG in_transaction) {
    if (!svReady(handle) || version == nullptr)
        return ZE_INVALID_POINTER;
    const ZE_VERSIONINFO v = svFoldVersion(handle, version);
    return svFinish(handle, DB_sp_versions_def_change_state(handle->dbConnection, &v, new_state_id,
                                                            in_transaction));
}

int Tovren_Version_Rename(srvr_info* handle, const WCHAR* owner, const WCHAR* old_name,
                          const WCHAR* new_name) {
    if (!svReady(handle) || owner == nullptr || old_name == nullptr || new_name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR o[32] = {0};
    ZES_wstrncpy(o, owner, 31);
    svFoldVersionOwner(handle, o, 32);
    return svFinish(handle, DB_sp_versions_def_rename(handle->dbConnection, o, old_name, new_name));
}

// ---- State definitions ------------------------------------------------------------

namespace {

void svLineageTouched(srvr_info* handle, ZE_INT64 lineage, LONG time) {
    const uint64_t u = static_cast<uint64_t>(lineage);
    SM_lineage_set_last_modified(handle->sharedState, static_cast<uint32_t>(u),
                                 static_cast<int32_t>(u >> 32), time);
}

} // namespace

int Tovren_State_Insert_Def(srvr_info* handle, const ZE_STATEINFO* state, ZE_INT64* new_id,
                            ZE_INT64* lineage_name, LONG* time) {
    if (!svReady(handle) || state == nullptr || new_id == nullptr || lineage_name == nullptr ||
        time == nullptr)
        return ZE_INVALID_POINTER;
    ZE_STATEINFO s = *state;
    svFoldVersionOwner(handle, s.owner, 32);
    const int rc = DB_sp_states_def_insert(handle->dbConnection, &s, new_id, lineage_name, time);
    if (rc == 0)
        svLineageTouched(handle, *lineage_name, *time);
    return svFinish(handle, rc);
}

int Tovren_State_Update_Def(srvr_info* handle, const ZE_STATEINFO* state, LONG* time,
                            LONG* closing_time) {
    if (!svReady(handle) || state == nullptr || time == nullptr || closing_time == nullptr)
        return ZE_INVALID_POINTER;
    ZE_STATEINFO s = *state;
    svFoldVersionOwner(handle, s.owner, 32);
    LONG stamp = 0;
    const int rc = DB_sp_states_def_update(handle->dbConnection, &s, &stamp);
    if (rc == 0) {
        *time = stamp;
        *closing_time = stamp;
        svLineageTouched(handle, s.lineage_name, stamp);
    }
    return svFinish(handle, rc);
}

namespace {

struct SvTypeThreeSearch {
    ZE_INT64 state;
    bool found;
};

int svFindExclusiveState(SM_StateLock* lock, void* argument) {
    auto* search = static_cast<SvTypeThreeSearch*>(argument);
    if (lock->state_id == search->state && lock->code == 3) {
        search->found = true;
        return 0;
    }
    return 1;
}

// After state rows went: their lineages (the second, -1 for none) touched
// now and the states' locks given back.
void svStatesRemoved(srvr_info* handle, const ZE_INT64* ids, LONG count, ZE_INT64 lineage_name,
                     ZE_INT64 second_lineage_name) {
    LONG now = 0;
    if (DB_dbms_current_time(handle->dbConnection, &now) == 0) {
        svLineageTouched(handle, lineage_name, now);
        if (second_lineage_name != -1 && second_lineage_name != lineage_name)
            svLineageTouched(handle, second_lineage_name, now);
    }
    for (LONG i = 0; i < count; ++i)
        SM_state_lock_delete(handle->sharedState, ids[i], 0);
}

} // namespace

int Tovren_State_Delete_Def(srvr_info* handle, const ZE_INT64* ids, LONG count,
                            ZE_INT64 lineage_name, ZE_INT64 second_lineage_name) {
    if (!svReady(handle) || (count > 0 && ids == nullptr) || count < 0)
        return ZE_INVALID_POINTER;
    const int rc = DB_sp_states_def_delete(handle->dbConnection, ids, count);
    if (rc == 0)
        svStatesRemoved(handle, ids, count, lineage_name, second_lineage_name);
    return svFinish(handle, rc);
}

int Tovren_State_New_Edit(srvr_info* handle, const ZE_STATEINFO* state, ZE_INT64* new_id,
                          ZE_INT64* lineage_name, LONG* time) {
    if (!svReady(handle) || state == nullptr || new_id == nullptr || lineage_name == nullptr ||
        time == nullptr)
        return ZE_INVALID_POINTER;
    ZE_STATEINFO s = *state;
    svFoldVersionOwner(handle, s.owner, 32);
    int rc = DB_sp_states_new_edit(handle->dbConnection, &s, new_id, lineage_name, time);
    if (rc == 0) {
        // The layer ended the client's transaction: the next one starts.
        handle->userTransactionOpen = 0;
        if (start_transaction(handle) == 0) {
            SvTypeThreeSearch search{*new_id, false};
            SM_state_locks_scan_local(handle->sharedState, &svFindExclusiveState, &search);
            if (search.found)
                svLineageTouched(handle, *lineage_name, *time);
        }
    }
    return svFinish(handle, rc);
}

int Tovren_State_Trim_Lineage(srvr_info* handle, const ZE_INT64* ids, LONG count,
                              ZE_INT64 lineage_name, ZE_INT64 second_lineage_name, ZE_INT64 low_id,
                              ZE_INT64 high_id) {
    if (!svReady(handle) || (count > 0 && ids == nullptr) || count < 0)
        return ZE_INVALID_POINTER;
    const int rc = DB_sp_states_def_trim_lineage(handle->dbConnection, ids, count, high_id, low_id);
    if (rc == 0)
        svStatesRemoved(handle, ids, count, lineage_name, second_lineage_name);
    return svFinish(handle, rc);
}

int Tovren_Mvtables_Mod_Del_Base_Save(srvr_info* handle, const LONG* registration_ids, LONG count,
                                      ZE_INT64 state_id, ZE_INT64 lineage_name) {
    if (!svReady(handle) || (count > 0 && registration_ids == nullptr) || count < 0)
        return ZE_INVALID_POINTER;
    return DB_sp_del_mvtables_mod_base_save(handle->dbConnection, registration_ids, count, state_id,
                                            lineage_name);
}
