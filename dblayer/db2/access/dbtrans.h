// Transactions of the DB2 layer: the default, update and user brackets
// that the server puts around its work, the AUTOCOMMIT count of long edit
// streams, the ancestor lists of states and the copy of STATE_LINEAGES
// (dblineage.cpp), and the row-lock entry points, which do nothing on DB2.
//
// Everything acts on the main connection, whose own autocommit is off.
// Outside a user transaction every bracket commits at once; inside one
// nothing is committed before the user's commit, except that counted
// operations commit after every AUTOCOMMIT of them.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_REGINFO;

// Row locking is not available on DB2: what DB_row_lock_is_enable reports.
enum { DB_ROW_LOCK_NOT_AVAILABLE = -1008 };

// ---- Brackets: 0, or -51 when the commit (rollback) fails ------------------

int DB_trans_def_start(_DB_ConnectionRecord* conn);
int DB_trans_defwr_start(_DB_ConnectionRecord* conn);
int DB_trans_updt_start(_DB_ConnectionRecord* conn);
int DB_trans_updt_commit(_DB_ConnectionRecord* conn);
// Clears the connection's extended error code first.
int DB_trans_def_commit(_DB_ConnectionRecord* conn);
// Nothing before the connection is initialised.
int DB_trans_def_rollback(_DB_ConnectionRecord* conn);
int DB_trans_updt_rollback(_DB_ConnectionRecord* conn);

// Switches DB2's autocommit off on the current connection and keeps value
// as the connection's AUTOCOMMIT: 0.
int DB_trans_set_autocommit(_DB_ConnectionRecord* conn, LONG value);
// One counted operation of an edit stream; a versioned update counts two.
int DB_trans_auto_commit_control(_DB_ConnectionRecord* conn);
int db_commit_versioned_update(_DB_ConnectionRecord* conn);
int db_is_user_trans(const _DB_ConnectionRecord* conn);
// Ends the read transaction of a catalogue read (registration, describe)
// on the main connection outside a user transaction, so that the locks the
// read took do not stay until the connection's next statement and keep
// other sessions' DDL on the table waiting: 0, or -51 when the commit fails.
int db_end_read(_DB_ConnectionRecord* conn);
// While one lives, the reads the layer makes inside its own work (which a
// later failure may roll back) end no transaction.
struct DbInWork {
    explicit DbInWork(_DB_ConnectionRecord* conn);
    ~DbInWork();
    DbInWork(const DbInWork&) = delete;
    DbInWork& operator=(const DbInWork&) = delete;
    _DB_ConnectionRecord* conn;
};
void DB_trans_set_rollback_notifier(void* any);
// Mode 0 removes the lineages that no state uses any more (and frees the
// lineage cache); other modes do nothing. 0 or the failure.
int DB_trans_set_compress_mode(_DB_ConnectionRecord* conn, LONG mode);

// ---- User transactions ------------------------------------------------------

// Commits pending work, sets the user-transaction flag, clears the counter.
int DB_trans_user_start(_DB_ConnectionRecord* conn);
// Clears the flag, commits (rolls back) and clears the counter.
int DB_trans_user_commit(_DB_ConnectionRecord* conn);
int DB_trans_user_rollback(_DB_ConnectionRecord* conn);
// The AUTOCOMMIT interval into *interval (0 without a connection): 0, or
// -66 without interval.
int DB_trans_get_autocommit(_DB_ConnectionRecord* conn, int32_t* interval);

// ---- Lineage queries (dblineage.cpp) --------------------------------------------

// Prepares the held ancestor query once: by lineage name and state id, or
// (by_state) by the state id alone. 0 or the failure (recorded).
int S_prepare_lineage_query(_DB_ConnectionRecord* conn, int by_state);
// The ancestors of state_id in its lineage, ascending, without the state
// itself and, with a stop id other than -1, ending at the stop id (empty
// when the stop id is not among them), encoded as a varLONG byte count and
// varINT64 ids into a new buffer (*list, malloc'ed) with *count ids. 0,
// -172 no row, -51, -12. Prepares the query when it is not.
int S_execute_lineage_query(_DB_ConnectionRecord* conn, int64_t lineage_name, int64_t state_id,
                            int64_t stop_id, unsigned char** list, LONG* count);
void S_free_lineage_query(_DB_ConnectionRecord* conn);
// Reads all of STATE_LINEAGES into the connection's lineage cache: 0, -51, -12.
int S_cache_lineages(_DB_ConnectionRecord* conn);
void db_free_lineage_cache(_DB_ConnectionRecord* conn);
// The ancestors of state_id as S_execute_lineage_query gives them, from the
// loaded lineage cache: 0, -172 when the cache has no such row, -12.
int S_cache_lineage_get(_DB_ConnectionRecord* conn, int64_t lineage_name, int64_t state_id,
                        int64_t stop_id, unsigned char** list, LONG* count);
// Frees the held lineage statement and the cache (before a disconnect).
void db_trans_release(_DB_ConnectionRecord* conn);

// ---- Row locks: not available ----------------------------------------------------

// *code = -1008; 0.
int DB_row_lock_is_enable(const ZE_REGINFO* registration, int* code);
// The stream's row-lock flags (0 in this layer): 0.
int DB_stream_get_rowlocking(_DB_StreamRecord* stream, int32_t* mask);
// The rest do nothing and give 0; their outputs are left alone.
int DB_stream_set_rowlocking(_DB_StreamRecord* stream, int32_t mask, int32_t* lock_only);
int DB_row_lock_set_reginfo(_DB_StreamRecord* stream, const ZE_REGINFO* registration);
int DB_row_lock_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration, int32_t buffered,
                     int32_t operation_mode, int32_t batch_size, int32_t mask);
int DB_row_lock_add(_DB_StreamRecord* stream, int32_t count, const int32_t* row_ids,
                    int64_t state_id, const WCHAR* lineage_list, int32_t* failed_row_id);
int db_row_lock_add_by_query(_DB_StreamRecord* stream, int32_t ignored, const WCHAR* from_override,
                             const WCHAR* where);
int DB_row_lock_flush(_DB_StreamRecord* stream);
int DB_row_lock_remove_by_ids(_DB_StreamRecord* stream, int32_t count, const int32_t* row_ids,
                              int64_t state_id, const WCHAR* lineage_list, int32_t* failed_row_id);
int DB_row_lock_remove_by_query(_DB_StreamRecord* stream, const WCHAR* user, int64_t state_id,
                                const WCHAR* lineage_list, const WCHAR* extra_select,
                                const WCHAR* from_override, const WCHAR* where);
int DB_row_lock_conflict_by_query(_DB_StreamRecord* stream, int64_t state_id,
                                  const WCHAR* lineage_list, const WCHAR* extra_select,
                                  const WCHAR* from_override, const WCHAR* where,
                                  int32_t* failed_row_id);
int DB_row_lock_conflict_by_ids(_DB_StreamRecord* stream, int32_t count, const int32_t* row_ids,
                                int32_t* failed_row_id);
int DB_row_lock_get_where(_DB_StreamRecord* stream, const WCHAR* where, int32_t want_ids,
                          int32_t want_users, int32_t* count, int32_t** row_ids,
                          WCHAR*** user_names);
int DB_row_lock_get_by_user(_DB_StreamRecord* stream, const WCHAR* user, int32_t* count,
                            int32_t** row_ids, WCHAR*** user_names);
int DB_row_lock_table_create(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
int DB_row_lock_table_drop(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
int DB_row_lock_table_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
