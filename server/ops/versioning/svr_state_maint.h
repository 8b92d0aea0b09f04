// The maintenance of the state tree: a branch merged into a new child of a
// state, a segment of a lineage deleted, a state's edits saved into the
// base tables, a run of states trimmed into the state below it, and the
// instance-wide compress of the tree. The row work is the database layer's;
// the state rows are rewritten by the state definition writers. Per-table
// problems go to the connection's error log.
//
// Results are 0 or a negative engine code; a failure of the database layer
// leaves its extended error in the connection's error record. Every
// automatic state lock an operation takes is given back before it returns.
#pragma once

#include <cstdint>

#include "svr_info.h"
#include "zelrecdefs.h"

enum : LONG {
    SV_STATE_NOT_IN_TABLE = -172,      // "Target state not found in the STATES table"
    SV_STATES_DIFFERENT_BRANCH = -190, // "The two states involved belong to different branches"
    SV_COMPRESS_RUNNING = -406,        // "Compress is already running"
    SV_NEEDS_USER_TRANSACTION = -421,  // "This operation is only valid when there is a user
                                       // transaction"
};

// The changes of the second state's branch (below its common ancestor with
// the first state) copied into a new open child of the closed first state:
// *state comes back as the new state (its lineage list owned, free it with
// std::free).
int state_merge(srvr_info* handle, int64_t first_id, int64_t second_id, ZE_STATEINFO* state);
// Deletes the low state, the high state and the states between them on the
// high state's lineage, with their rows.
int state_delete_range(srvr_info* handle, int64_t low_id, int64_t high_id);
// Writes what the state sees into the base tables of the tables that take
// part in save to base; commit_each commits after every table, else the
// client's open transaction is required.
int state_save_to_base(srvr_info* handle, int64_t state_id, LONG commit_each);
// Folds the low state and the states between it and the high state into
// the high state (into the base tables when the low state is 0, for the
// administrator only). locking 1 from the client; 0 when compress holds
// the locks.
int state_trim_tree(srvr_info* handle, int64_t low_id, int64_t high_id, LONG locking);
// Deletes every unused leaf state and trims every chain of unused states
// (the administrator's).
int state_compress_tree(srvr_info* handle);

// 112 StateMerge, 110 StateDeleteLayer, 260 StateSaveToBase, 114
// StateTrimTree, 107 StateCompressTree, 277 StateTreeGetCompressInfo.
int SV_state_merge(srvr_info* handle);
int SV_state_delete_range(srvr_info* handle);
int SV_state_save_to_base(srvr_info* handle);
int SV_state_trim_tree(srvr_info* handle);
int SV_state_compress_tree(srvr_info* handle);
int SV_statetree_get_compress_info(srvr_info* handle);
