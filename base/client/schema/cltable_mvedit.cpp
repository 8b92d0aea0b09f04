// The states in which a multiversion table was edited: the table's
// registration read, then the state list of the states the instance marks
// as having modified it.
#include <string>
#include <vector>

#include "clnarrow_record.h"
#include "cltable.h"
#include "cltrace.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zeltablemv.h"
#include "zelversionapi.h"

namespace {

enum {
    MV_NOT_REGISTERED = -220,   // "Table not registered"
    MV_NOT_MULTIVERSION = -178, // "Table is not multiversion, ..."
    MV_TABLE_NOT_FOUND = -37,   // "DBMS table not found"
    MV_DBMS_SQLSERVER = 5,
    kMvTableUnits = 226,
};

// The registration id of a multiversion table, or the failure: -37 for a
// table the DBMS does not know, -220 for one that is not registered, -178
// for one registered without multiversioning.
int mvRegistrationId(ZE_CONNECTION r, const WCHAR* table, LONG* id) {
    ZE_REGINFO* info = nullptr;
    int rc = ZE_reginfo_create(&info);
    if (rc != 0)
        return rc;
    rc = ZE_registration_get_infoW(r, table, info);
    if (rc == MV_NOT_REGISTERED) {
        LONG permissions = 0;
        rc = ZE_table_get_permissionsW(r, table, &permissions) == MV_TABLE_NOT_FOUND
                 ? MV_TABLE_NOT_FOUND
                 : MV_NOT_REGISTERED;
    } else if (rc == 0 && !ZE_reginfo_is_multiversion(info)) {
        rc = MV_NOT_MULTIVERSION;
    }
    if (rc == 0)
        rc = ZE_reginfo_get_id(info, id);
    ZE_reginfo_free(info);
    return rc;
}

} // namespace

int ZE_table_get_mvedit_statesW_API(ZE_CONNECTION r, const WCHAR* table, ZE_STATEINFO*** state_list,
                                    LONG* count) {
    if (count != nullptr)
        *count = 0;
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    LONG dbms = -1;
    rc = ZES_get_dbms_id(r, &dbms);
    // Everything after this goes through public calls, which take the
    // connection themselves.
    ZES_concurrency_unlock(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || state_list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    LONG id = 0;
    if ((rc = mvRegistrationId(r, table, &id)) != 0)
        return rc;
    std::u16string filter = u"state_id IN (SELECT state_id FROM   ";
    if (dbms == MV_DBMS_SQLSERVER) {
        WCHAR database[ZE_NAME_LEN] = {0}, admin[ZE_NAME_LEN] = {0};
        if ((rc = ZE_connection_get_admin_databaseW(r, database)) != 0 ||
            (rc = ZE_connection_get_zeldba_nameW(r, admin)) != 0)
            return rc;
        filter += std::u16string(database) + u"." + admin + u".ZEL_mvtables_modified";
    } else {
        filter += std::u16string(r->schema_name) + u".mvtables_modified";
    }
    const std::string number = std::to_string(id);
    filter += u" WHERE  registration_id = " + std::u16string(number.begin(), number.end()) + u")";
    return ZE_state_get_info_listW(r, filter.c_str(), state_list, count);
}

int ZE_table_get_mvedit_states_API(ZE_CONNECTION r, const CHAR* table, ZE_STATEINFO*** state_list,
                                   LONG* count) {
    std::vector<WCHAR> wide;
    const int rc = clnarrow::widen(r, table, kMvTableUnits, &wide);
    return rc != 0 ? rc : ZE_table_get_mvedit_statesW(r, wide.data(), state_list, count);
}

// The public entries.
#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zeltablemv_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
