// Transaction control of one connection: when its session commits and when
// it rolls back.
//
// Outside a user transaction the connection is in autocommit mode: the
// start and end of every unit commits what is pending and every counted row
// operation commits at once. Inside a user transaction (DB_trans_user_start
// to DB_trans_user_commit / _rollback) the starts and ends of units do
// nothing and work is committed only by the client, or every AUTOCOMMIT
// interval counted operations when the interval is above 0.
//
// All functions take the connection record first and return 0 or a negative
// engine code unless said otherwise; a failed commit or rollback records the
// DBMS error as the connection's extended error and gives -51. A connection
// record is used by one thread at a time: nothing here locks.
#pragma once

#include <cstdint>

struct _DB_ConnectionRecord;

// ---- Units of work (commit or roll back unless a user transaction is open) ----

// Start of a default (read) unit.
int DB_trans_def_start(_DB_ConnectionRecord* conn);
// Start of a default write unit (row edits, row locks, SQL, predefined queries).
int DB_trans_defwr_start(_DB_ConnectionRecord* conn);
// End of a default unit: clears the extended error (also inside a user
// transaction), then commits.
int DB_trans_def_commit(_DB_ConnectionRecord* conn);
// Rolls a default unit back and notifies the server.
int DB_trans_def_rollback(_DB_ConnectionRecord* conn);
// Start and end of an update unit (a definition change).
int DB_trans_updt_start(_DB_ConnectionRecord* conn);
int DB_trans_updt_commit(_DB_ConnectionRecord* conn);
// A failed unit or edit: rolls back and notifies.
int DB_trans_updt_rollback(_DB_ConnectionRecord* conn);

// ---- User transactions ----

// Commits pending work, then opens a user transaction; the connection is in
// the user transaction afterwards whatever the commit gave (its result is
// returned).
int DB_trans_user_start(_DB_ConnectionRecord* conn);
// Closes the user transaction and commits (rolls back and notifies). The
// connection is outside a user transaction afterwards, also on failure.
int DB_trans_user_commit(_DB_ConnectionRecord* conn);
int DB_trans_user_rollback(_DB_ConnectionRecord* conn);

// ---- AUTOCOMMIT interval and counting ----

// Stores (gives) the interval; 0 or less: nothing commits inside a user
// transaction before the client does. Always 0 (-66 for a null out).
int DB_trans_set_autocommit(_DB_ConnectionRecord* conn, int32_t interval);
int DB_trans_get_autocommit(_DB_ConnectionRecord* conn, int32_t* interval);
// Counts one row operation: commits now outside a user transaction, every
// interval operations inside one.
int DB_trans_auto_commit_control(_DB_ConnectionRecord* conn);
// Counts a versioned update as two operations; the same rule.
int db_commit_versioned_update(_DB_ConnectionRecord* conn);
// Counts one buffered batch whatever the user-transaction state: 1 when the
// caller must commit its batch now, else 0. Never commits itself.
int db_auto_commit_buffers(_DB_ConnectionRecord* conn);

// ---- Others ----

// Commits now, whatever the user-transaction state: 0, or -51 (the extended
// error is left as it was).
int DB_trans_release_requests(_DB_ConnectionRecord* conn);
// Kept for the exported interface; does nothing (the rollback notification
// goes through the server link's rollback callback). Always 0.
int DB_trans_set_rollback_notifier(_DB_ConnectionRecord* conn, void* notifier);
// 1 while a user transaction is open, else 0 (0 for a null record).
int db_is_user_trans(_DB_ConnectionRecord* conn);
// Enters (on != 0) or leaves (0) compress mode, in which transactions use
// the DBTUNE DEFAULTS COMPRESS_ROLLBACK_SEGMENT. Entering gives the error of
// the storage-keyword read, else 0; leaving always gives 0.
int DB_trans_set_compress_mode(_DB_ConnectionRecord* conn, int32_t on);

// db_rollback_and_notify (roll back; on success call the server's rollback
// callback; the DBMS status) is declared in dboci.h.
