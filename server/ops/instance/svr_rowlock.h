// Row locks of a connection: single rows of a registered table that allows
// them, named by their row ids and reserved for the user that locks them
// (the database layer keeps them in the table's row-lock table), listed for
// the table or for one user, and the row-lock actions of a stream.
//
// Each add or remove is one definition transaction of its own on a private
// stream of the database layer. Multiversioned tables, whose locks belong
// to a state, are refused with -83 until states are served.
//
// Threads: like every handler, these belong to the connection's command-loop
// thread.
#pragma once

#include <cstdint>

#include "svr_info.h"
#include "zeltypes.h"

enum SvRowLockStatus : LONG {
    SV_RL_INVALID_STATE = -181,    // "Invalid state ID"
    SV_RL_NOT_MULTIVERSION = -178, // "Table is not multiversion, but must be for this operation"
    SV_RL_NOT_AVAILABLE = -1008,   // the layer's database keeps no row locks
};

// The operations. *failed receives the row id a failure concerns (0
// first).
int row_lock_add(srvr_info* handle, const WCHAR* table, LONG count, const LONG* ids, ZE_INT64 state,
                 LONG* failed);
int row_lock_remove(srvr_info* handle, const WCHAR* table, LONG count, const LONG* ids,
                    ZE_INT64 state, LONG* failed);
// Removes the locks of one user on the table (the name upper-cased unless
// quoted), those of rows the where clause (or none) keeps; one definition
// transaction, committed also after a failure.
int row_lock_remove_by_query(srvr_info* handle, const WCHAR* table, ZE_INT64 state,
                             const WCHAR* user, const WCHAR* where);
// The locks of the table (user null or empty) or of one user: *ids and
// *users (one block of pointers and their texts) are the caller's to free()
// (users only when asked for); *multiversion 1 for a multiversioned table.
int row_lock_get_by_user(srvr_info* handle, const WCHAR* table, const WCHAR* user, LONG* count,
                         LONG** ids, WCHAR*** users, LONG* multiversion);
// The row-lock actions of one of the connection's streams.
int row_lock_set_stream(_SV_StreamRecord* stream, LONG actions);

int SV_row_lock_add(srvr_info* handle);         // 160 RowLockAdd
int SV_row_lock_remove(srvr_info* handle);      // 161 RowLockRemove
int SV_row_lock_get(srvr_info* handle);         // 162 RowLockGet
int SV_row_lock_get_by_user(srvr_info* handle); // 163 RowLockGetByUser
int SV_row_lock_set_stream(srvr_info* handle);  // 164 RowLockSetStream
