// The privileges of a list of registrations (dbregistry_io_perms.h).
#include "dbregistry_io_perms.h"

#include "dbconn.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "zel_errors.h"
#include "zelrecdefs.h"

int DB_registration_list_get_permissions(_DB_ConnectionRecord* conn, ZE_REGINFO* list, LONG count) {
    if (conn == nullptr || (list == nullptr && count > 0))
        return ZE_INVALID_POINTER;
    for (LONG i = 0; i < count; ++i) {
        ZE_REGINFO& reg = list[i];
        if (reg.privileges != -1)
            continue;
        WCHAR name[DB_NAME_OUT_UNITS];
        db_get_user_table_name(reg.database, reg.owner, reg.table, name);
        // No privilege (-25) leaves 0; only a DBMS failure ends the list.
        reg.privileges = 0;
        if (db_get_access_info_table(conn, nullptr, name, &reg.privileges) == ZE_DBMS_ERROR) {
            db_get_access_info_clear(conn);
            return ZE_DBMS_ERROR;
        }
    }
    db_get_access_info_clear(conn);
    return 0;
}
