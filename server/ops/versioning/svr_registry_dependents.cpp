// The tables that depend on a registered table. See svr_registry_dependents.h.
#include "svr_registry_dependents.h"

#include <cstring>

#include "svr_funcs.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"

namespace {

enum { kDepTableNotFound = -37 };

} // namespace

int registration_get_dependent_tables(SvRegistry* registry, const WCHAR* table, WCHAR*** names,
                                      LONG* count) {
    if (names == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *names = nullptr;
    *count = 0;
    if (registry == nullptr || registry->owner == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = registration_get_by_name(registry, table, &reg);
    if (rc != 0)
        return rc;
    srvr_info* handle = registry->owner;
    rc = DB_registration_get_dependent_tables(handle->dbConnection, &reg, table, names, count);
    if (rc != 0) {
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
        if (handle->connectionError.zel_error == 0)
            handle->connectionError.zel_error = rc;
    }
    return rc;
}

void registration_free_dependent_tables(WCHAR** names, LONG count) {
    DB_registration_free_dependent_tables(names, count);
}

int SV_registration_get_dependent_tables(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[ZE_MAX_TABLE_NAME_LEN] = {0};
    // A name longer than any table's is read to its end and not found.
    const int read = CH_read_string(ch, table, ZE_MAX_TABLE_NAME_LEN);
    if (read != 0 && read != ZE_STRING_TOO_SMALL)
        return clntret(ch, ZE_NET_FAILURE);
    clear_connection_error(handle);
    WCHAR** names = nullptr;
    LONG count = 0;
    int rc = read != 0
                 ? static_cast<int>(kDepTableNotFound)
                 : registration_get_dependent_tables(registry_of(handle), table, &names, &count);
    // The read ends its default transaction, as the registration list does:
    // the tables it looked at are not held.
    DB_trans_def_commit(handle->dbConnection);
    struct Free {
        WCHAR*** names;
        LONG* count;
        ~Free() { registration_free_dependent_tables(*names, *count); }
    } free_names{&names, &count};
    if (rc != 0 && handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    for (LONG i = 0; i < count; ++i)
        if (CH_write_dynamic_string(ch, names[i]) != 0)
            return ZE_NET_FAILURE;
    return 0;
}
