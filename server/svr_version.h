// The versions of the instance as a connection reads them: one by its full
// name ("owner.name", the owner the connected user when left out) or by its
// id, and the list a where clause picks, each with the access rules of the
// version's flags (bit 0 public, bit 1 protected, neither private).
//
// Results are 0 or a negative engine code; a failure of the database layer
// leaves its extended error in the connection's error record. A version the
// user may not read is reported as -126, as if it were not there.
#pragma once

#include "svr_info.h"
#include "zelrecdefs.h"

enum : LONG {
    SV_VERSION_NOT_FOUND = -126, // "Version not found"
};

// Access kinds: 0 owner, 1 write, 2 read. 1 when the connected user has
// that access (the owner and the instance administrator always have), else
// 0.
int version_user_has_access(srvr_info* handle, const ZE_VERSIONINFO* version, LONG kind);
int version_get(srvr_info* handle, const WCHAR* full_name, ZE_VERSIONINFO* version);
int version_get_by_id(srvr_info* handle, LONG id, ZE_VERSIONINFO* version);
// The readable versions of the where clause (null or empty: all); the list
// is freed with version_free_list.
int version_get_list(srvr_info* handle, const WCHAR* where, ZE_VERSIONINFO** list, LONG* count);
void version_free_list(LONG count, ZE_VERSIONINFO* list);

// 104 VersionGet, 202 VersionGetById, 105 VersionGetList.
int SV_version_get(srvr_info* handle);
int SV_version_get_by_id(srvr_info* handle);
int SV_version_get_list(srvr_info* handle);
