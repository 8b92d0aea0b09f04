// The steps every schema change of a table shares: the read-only refusal,
// the registration lookup, the exclusive table lock of a registered table,
// the end of the change (commit or rollback) and the database layer's
// extended error kept for the client.
#pragma once

#include "svr_info.h"
#include "svr_registry.h"
#include "zeldb.h"

namespace svtable {

// The database layer's extended error into connectionError (rc when the
// layer left none).
void svTableXerr(srvr_info* handle, int rc);
// The read-only refusal: 0, or the status the parent handed over.
int svRefuseReadOnly(srvr_info* handle);
// 0 when the table carries no layer; 1 when it does; else the failure of
// the lookup.
int svTableHasLayer(srvr_info* handle, const WCHAR* table);
// The registration of a table: 1 registered (reg filled), 0 not registered,
// else the lookup's failure (with the layer's extended error).
int svRegistered(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg);
// The exclusive table lock of a registered table's change: -248 when
// another connection holds the table; the code alone in connectionError.
int svLockRegistered(srvr_info* handle, const ZE_REGINFO& reg);
void svUnlockRegistered(srvr_info* handle, const ZE_REGINFO& reg);
// The end of a change: committed, or rolled back with the failure's error
// kept (neither inside a client transaction).
int svEndTableChange(srvr_info* handle, int rc);
// The connected user owns the table or administers the instance.
bool svOwnerOrAdmin(srvr_info* handle, const WCHAR* table);

// A change of a table: plain() for a table that is not registered; for a
// registered one (views refused when refuse_views), reserved to its
// application's connections, registered_form(&reg) then after() under the
// exclusive table lock, committed or rolled back.
template <typename Plain, typename Registered, typename After>
int svRegisteredChange(srvr_info* handle, const WCHAR* table, bool refuse_views, Plain plain,
                       Registered registered_form, After after) {
    ZE_REGINFO reg;
    const int registered = svRegistered(handle, table, &reg);
    if (registered < 0)
        return registered;
    if (!registered) {
        int rc = plain();
        if (rc != 0)
            svTableXerr(handle, rc);
        return rc;
    }
    if (refuse_views && (reg.flags & SV_REG_IS_VIEW) != 0)
        return SV_REG_VIEW;
    if (operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    int rc = svLockRegistered(handle, reg);
    if (rc != 0)
        return rc;
    DB_trans_updt_start(handle->dbConnection);
    rc = registered_form(&reg);
    if (rc != 0)
        svTableXerr(handle, rc);
    if (rc == 0)
        rc = after();
    rc = svEndTableChange(handle, rc);
    svUnlockRegistered(handle, reg);
    return rc;
}

} // namespace svtable
