// The state tree as a connection reads and changes it: one state or the
// states a where clause picks, a child state made under a closed parent, a
// state opened or closed, and the client's state locks. The rows are
// written through the state definition writers and read through the
// database layer; the server's automatic locks (shared 4, exclusive 5)
// guard a state for the length of one operation and are given back on
// every path.
//
// Results are 0 or a negative engine code; a failure of the database layer
// leaves its extended error in the connection's error record.
#pragma once

#include <cstdint>

#include "svr_info.h"
#include "zelrecdefs.h"

enum : LONG {
    SV_STATE_NO_PERMISSION = -25,    // "Insufficient permissions"
    SV_STATE_HAS_CHILDREN = -175,    // "Attempted operation is not legal on a state with children"
    SV_STATE_PARENT_OPEN = -176,     // "A parent state must be in the closed state"
    SV_STATE_USED_BY_VERSION = -179, // "Attempted to delete state used by a version"
    SV_STATE_IN_USE = -191,          // "State in use -- definition being modified"
};

// The state (with its lineage list when with_lineage is set: the record
// owns it, free it with std::free).
int state_get(srvr_info* handle, int64_t id, LONG with_lineage, ZE_STATEINFO* state);
// The same, from a current cached copy when there is one; time (may be
// null) gets the lineage's last-modified time the copy was checked against
// (or read after the fetch).
int state_with_tlm_get(srvr_info* handle, int64_t id, LONG with_lineage, ZE_STATEINFO* state,
                       LONG* time);
// The states of the where clause (null or empty: all), each with its own
// lineage list; freed with state_free_list.
int state_get_list(srvr_info* handle, const WCHAR* where, ZE_STATEINFO** list, LONG* count);
void state_free_list(LONG count, ZE_STATEINFO* list);
// Access kinds: 0 owner (or the instance administrator), 1 write (always).
int state_user_has_access(srvr_info* handle, const ZE_STATEINFO* state, LONG kind);
// A child of the closed parent, owned by the connected user: the record
// comes back with its id, lineage name, lineage list (owned) and creation
// time.
int state_create(srvr_info* handle, ZE_STATEINFO* state, int64_t parent_id);
// A new open state to edit in under the state `id` (closed first when it is
// open: then only its owner or the administrator may): the record comes
// back as the new state, which becomes the connection's edit state and
// holds this process's "Exclusive State" lock.
int state_new_edit(srvr_info* handle, ZE_STATEINFO* state, int64_t id);
// Deletes one state with its rows in the multiversion tables it modified.
// checks 1 (the client's): the automatic exclusive lock, owner or
// administrator, no children, no version on it, and UPDATE, INSERT and
// DELETE on every table modified in it; 0 when the caller holds the locks.
int state_remove(srvr_info* handle, int64_t id, LONG checks);
int state_open(srvr_info* handle, int64_t id);
int state_close(srvr_info* handle, int64_t id);
// The client's lock of a type (0 to 3) on an existing state; released with
// state_unlock (-48 without one).
int state_lock(srvr_info* handle, int64_t id, LONG type);
int state_unlock(srvr_info* handle, int64_t id);
// A state id from the client: 64 bits, or a long widened with its sign from
// a client older than release 89100. 0, or ZE_NET_FAILURE.
int state_read_client_id(srvr_info* handle, ZE_INT64* id);

// 116 StateGet, 117 StateGetList, 108 StateCreate, 113 StateOpen, 106
// StateClose, 111 StateLock, 115 StateUnlock.
int SV_state_get(srvr_info* handle);
int SV_state_get_list(srvr_info* handle);
int SV_state_create(srvr_info* handle);
int SV_state_open(srvr_info* handle);
int SV_state_close(srvr_info* handle);
int SV_state_lock(srvr_info* handle);
int SV_state_unlock(srvr_info* handle);
// 109 StateDelete, 254 StateNewEdit.
int SV_state_delete(srvr_info* handle);
int SV_state_new_edit(srvr_info* handle);
