#pragma once

// Row locks: single rows of a registered table reserved by one user against
// the edits of others. The locks of the table with registration id n are the
// rows (ROW_ID, USER_NAME) of its row-lock table L<n>, whose unique key on
// ROW_ID turns a concurrent lock of the same row into a conflict. A stream
// carries a row-locking mask (what its fetches, inserts and updates do to
// locks, and which rows its queries return by lock state) and its row-lock
// state (DB_RowLockState, below), which DB_stream_close frees.
//
// Results: 0, or -49 (conflict, with the row id), -22 (row not found, with
// the row id), -224 (row locking not ready), -113 (wrong action for the
// mask), -241 / -66 (bad mask), -65, -219, -186, -169 (registration), -62
// (L<n> exists), -51 (DBMS failure, recorded on the stream or the
// connection), -12 (memory). Locks are written inside the caller's
// transaction.

#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_Registration;

// Mask bits.
enum {
    DB_RL_LOCK_ON_FETCH = 0x001,
    DB_RL_LOCK_ON_INSERT = 0x002,
    DB_RL_LOCK_ON_UPDATE = 0x004,
    DB_RL_UNLOCK_ON_FETCH = 0x008,
    DB_RL_UNLOCK_ON_UPDATE = 0x010,
    DB_RL_RETURN_MINE = 0x020,
    DB_RL_RETURN_OTHERS = 0x040,
    DB_RL_RETURN_UNLOCKED = 0x080,
    DB_RL_LOCK_ONLY = 0x100
};

enum {
    DB_RL_BATCH_DEFAULT = 150,
    DB_RL_BATCH_MAX = 250,
    DB_RL_USER_SLOT_BYTES = 64,
    DB_RL_NAME_UNITS = 260 // owner-qualified table names
};

// 1 when locking is possible on the registration (code 0), else 0 with the
// reason in *code.
int DB_row_lock_is_enable(const _ZE_Registration* registration, int* code);
int DB_row_lock_set_reginfo(_DB_StreamRecord* stream, const _ZE_Registration* registration);
int DB_stream_set_rowlocking(_DB_StreamRecord* stream, int32_t mask, int32_t* lock_only);
int DB_stream_get_rowlocking(_DB_StreamRecord* stream, int32_t* mask);
int DB_row_lock_init(_DB_StreamRecord* stream, const _ZE_Registration* registration,
                     int32_t buffered, int32_t operation_mode, int32_t batch_size, int32_t mask);

// The ids sorted ascending without repeats (the server's job).
int DB_row_lock_add(_DB_StreamRecord* stream, int32_t count, const int32_t* row_ids,
                    int64_t state_id, const WCHAR* lineage_list, int32_t* failed_row_id);
int DB_row_lock_remove_by_ids(_DB_StreamRecord* stream, int32_t count, const int32_t* row_ids,
                              int64_t state_id, const WCHAR* lineage_list, int32_t* failed_row_id);
int DB_row_lock_flush(_DB_StreamRecord* stream);

int db_row_lock_add_by_query(_DB_StreamRecord* stream, int32_t ignored, const WCHAR* from_override,
                             const WCHAR* where);
int DB_row_lock_remove_by_query(_DB_StreamRecord* stream, const WCHAR* user, int64_t state_id,
                                const WCHAR* lineage_list, const WCHAR* extra_select,
                                const WCHAR* from_override, const WCHAR* where);
int DB_row_lock_conflict_by_ids(_DB_StreamRecord* stream, int32_t count, const int32_t* row_ids,
                                int32_t* failed_row_id);
int DB_row_lock_conflict_by_query(_DB_StreamRecord* stream, int64_t state_id,
                                  const WCHAR* lineage_list, const WCHAR* extra_select,
                                  const WCHAR* from_override, const WCHAR* where,
                                  int32_t* failed_row_id);

// While on (1), the client conditions of the stream's lock statements by
// query (conflicts, adds and removals) take the stream's bind parameters
// (dbparams.h) as its edit does: their markers renamed and bound to the
// values the stream holds for the current execution. Off (0), the default,
// they are written as they stand. 0, or -224 before DB_row_lock_init.
int db_row_lock_bind_parameters(_DB_StreamRecord* stream, int32_t on);

// The arrays returned belong to the caller (free()): row ids, and user names
// as one block of pointers followed by the texts they address.
int DB_row_lock_get_where(_DB_StreamRecord* stream, const WCHAR* where, int32_t want_ids,
                          int32_t want_users, int32_t* count, int32_t** row_ids,
                          WCHAR*** user_names);
int DB_row_lock_get_by_user(_DB_StreamRecord* stream, const WCHAR* user, int32_t* count,
                            int32_t** row_ids, WCHAR*** user_names);

int DB_row_lock_table_create(_DB_ConnectionRecord* conn, const _ZE_Registration* registration);
int DB_row_lock_table_drop(_DB_ConnectionRecord* conn, const _ZE_Registration* registration);
int DB_row_lock_table_truncate(_DB_ConnectionRecord* conn, const _ZE_Registration* registration);
// "%U.L%d" with an owner, "L%d" without (capacity in units).
int db_make_row_lock_table_name(int32_t registration_id, const WCHAR* owner, WCHAR* name,
                                int capacity);

// Frees the stream's row-lock state (DB_stream_close calls it).
void db_row_lock_free(_DB_StreamRecord* stream);
