#pragma once

#include "zeldb_codes.h"
#include "zeldb_streams.h"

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
struct ZE_REGINFO;

enum {
    DB_RL_BATCH_DEFAULT = 150,
    DB_RL_BATCH_MAX = 250,
    DB_RL_USER_SLOT_BYTES = 64,
    DB_RL_NAME_UNITS = 260 // owner-qualified table names
};

int DB_row_lock_flush(_DB_StreamRecord* stream);
// db_row_lock_free keeps the emptied state for the stream's next one; this
// frees that too (the stream's memory released).
void db_row_lock_release(_DB_StreamRecord* stream);

// "%U.L%d" with an owner, "L%d" without (capacity in units).
int db_make_row_lock_table_name(int32_t registration_id, const WCHAR* owner, WCHAR* name,
                                int capacity);
