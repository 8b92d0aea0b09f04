// Shared id numbers of the instance's definitions.
#include "svr_tovren.h"

#include <cstring>

#include "codepage.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dbmisc_io.h"
#include "dbregistry_io.h"
#include "dbutil.h"
#include "shared.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// Shared-information items: the next layer, registration and raster column
// numbers.
enum { kNextLayer = 22, kNextRegistration = 23, kNextRasterColumn = 24 };

// The three obtain calls differ only in the item they pass here. One return value carries both the
// number and the failure code, so a caller has to test for a result above 0 before using it as an
// id.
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

// Insert, update and rename return -69 at once, without going through svFinish, while -1008 is let
// through at the top of svFinish. On those paths the instance lock is not taken again and
// connectionError keeps its earlier content.
enum { kLostConnection = -69, kNotSupported = -1008 };

// Brings a name to the database's case: lower for DBMS 2, else upper.
void svFold(srvr_info* handle, WCHAR* text, int capacity) {
    int length = 0;
    const char* locale = handle->dbConnection->server_link.client_locale;
    if (DB_dbms_get_id() == 2)
        ZES_wstrToLower(text, capacity, locale, &length);
    else
        ZES_wstrToUpper(text, capacity, locale, &length);
}

// The copy with its names folded, unless the database keeps them as given.
void svFoldRegistration(srvr_info* handle, _ZE_Registration* reg) {
    if (DB_dbms_is_case_sensitive(handle->dbConnection))
        return;
    // Each number is the capacity, in WCHAR units, that the conversion may fill, so it must not
    // exceed the size of the field's array.
    svFold(handle, reg->database, 32);
    // A quoted owner is left alone, and DBMS 2 leaves all owners alone: Ann becomes ANN on another
    // case-folding database but stays Ann on DBMS 2, whereas "Ann" with its quotes is unchanged on
    // both.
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
    // This comes before the test of rc, so a write that failed leaves the lock in the same state
    // as one that succeeded.
    if (handle->threadedMode)
        DB_instance_lock(handle->dbConnection);
    if (rc != 0)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    return rc;
}

// The writers use the connection and the shared state without testing them again, so this check
// has to come first.
bool svReady(srvr_info* handle) {
    return handle != nullptr && handle->dbConnection != nullptr && handle->sharedState != nullptr;
}

} // namespace

int Tovren_Registry_Insert_Def(srvr_info* handle, const _ZE_Registration* registration) {
    if (!svReady(handle) || registration == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_Registration reg = *registration;
    svFoldRegistration(handle, &reg);
    // Verification gets the folded names, the same ones that are written afterwards. Its failure
    // returns directly instead of through svFinish, so the lock is not taken again when no writer
    // has run.
    int rc = DB_registration_verify_table(handle->dbConnection, &reg);
    if (rc != 0) {
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
        return rc;
    }
    rc = DB_sp_registry_def_insert(handle->dbConnection, &reg);
    if (rc == kLostConnection)
        return rc;
    // The shared copy is set only after the database has accepted the definition, and a failure to
    // set it becomes the result of the whole call.
    if (rc == 0)
        rc = SM_shared_registration_set(handle->sharedState, reg.id, &reg);
    return svFinish(handle, rc);
}

int Tovren_Registry_Update_Def(srvr_info* handle, const _ZE_Registration* registration) {
    if (!svReady(handle) || registration == nullptr)
        return ZE_INVALID_POINTER;
    // Folding a copy leaves the caller's record as it was. From here the steps match those of an
    // insert, except that the table is not verified first.
    _ZE_Registration reg = *registration;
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
    // At most 159 units are copied into the zeroed array, so the last unit stays 0 and ends the
    // string; a name of 200 units is cut to its first 159.
    ZES_wstrncpy(table, new_table, 159);
    if (!DB_dbms_is_case_sensitive(handle->dbConnection))
        svFold(handle, table, 160);
    int rc = DB_sp_registry_def_change_table_name(handle->dbConnection, registration_id, table);
    if (rc == kLostConnection)
        return rc;
    if (rc == 0) {
        _ZE_Registration reg;
        // Only the table name changes, so the shared definition is read, given the folded name and
        // written back, which keeps its other fields.
        rc = SM_shared_registration_get(handle->sharedState, registration_id, &reg);
        if (rc == 0) {
            // The byte count comes from the field, so the local array must be at least as large as
            // reg.table.
            std::memcpy(reg.table, table, sizeof reg.table);
            rc = SM_shared_registration_set(handle->sharedState, registration_id, &reg);
        }
    }
    return svFinish(handle, rc);
}
