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
    SV_VERSION_NOT_FOUND = -126,    // "Version not found"
    SV_VERSION_BAD_NAME = -171,     // "Invalid version name"
    SV_VERSION_STATE_LOCKED = -191, // the state is locked by another connection
    SV_VERSION_NO_PERMISSION = -25, // "Insufficient permissions"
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

// ---- Definition changes -----------------------------------------------------------
// Each refuses on a read-only instance with its status; the changes are
// committed (or rolled back) unless the client holds a transaction open.

// A version of the connected user at the record's state (which must exist),
// its parent the record's parent name when given (readable, else -126):
// name_rule nonzero makes a taken name unique (else -177). The record comes
// back as stored.
// in_transaction 1: within the client's open transaction (else -421), which
// the creation leaves open.
int version_create(srvr_info* handle, ZE_VERSIONINFO* version, LONG name_rule,
                   LONG in_transaction = 0);
// The record's flags and description (owner or administrator, else -25).
int version_alter(srvr_info* handle, const ZE_VERSIONINFO* version);
// The version moved from the record's state (the one the client expects) to
// the new one (write access, else -25).
int version_alter_state(srvr_info* handle, const ZE_VERSIONINFO* version, int64_t new_state_id,
                        LONG in_transaction = 0);
// Renamed within its owner (-171 for a name that is no version name).
int version_alter_name(srvr_info* handle, const WCHAR* old_full_name, const WCHAR* new_name);
int version_remove(srvr_info* handle, const WCHAR* full_name);

// ---- Version locks ----------------------------------------------------------------
// The client's lock (0 shared, 1 exclusive) of a version, held until
// version_unlock, the version's deletion or the end of the connection; the
// holders of a readable version's locks (the list freed with
// version_free_lock_list).
int version_lock(srvr_info* handle, const WCHAR* full_name, LONG mode);
int version_unlock(srvr_info* handle, const WCHAR* full_name);
int version_get_locks(srvr_info* handle, const WCHAR* full_name, ZE_VERSION_LOCK** list,
                      LONG* count);
void version_free_lock_list(LONG count, ZE_VERSION_LOCK* list);

// 104 VersionGet, 202 VersionGetById, 105 VersionGetList.
int SV_version_get(srvr_info* handle);
int SV_version_get_by_id(srvr_info* handle);
int SV_version_get_list(srvr_info* handle);
// 101 VersionCreate, 99 VersionAlter, 100 VersionChangeState, 103
// VersionRename, 102 VersionDelete.
int SV_version_create(srvr_info* handle);
int SV_version_alter(srvr_info* handle);
int SV_version_change_state(srvr_info* handle);
int SV_version_rename(srvr_info* handle);
int SV_version_delete(srvr_info* handle);
// 199 VersionLock, 200 VersionUnlock, 201 VersionGetLocks.
int SV_version_lock(srvr_info* handle);
int SV_version_unlock(srvr_info* handle);
int SV_version_get_locks(srvr_info* handle);
// 288 VersionCreateInTrans, 269 VersionChangeStateInTrans: the same within
// the client's transaction.
int SV_version_create_in_trans(srvr_info* handle);
int SV_version_change_state_in_trans(srvr_info* handle);
