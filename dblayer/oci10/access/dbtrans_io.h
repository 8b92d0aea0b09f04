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

#include "zeldb_access.h"

#include <cstdint>

struct _DB_ConnectionRecord;

// ---- Units of work (commit or roll back unless a user transaction is open) ----

// ---- User transactions ----

// ---- AUTOCOMMIT interval and counting ----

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

// db_rollback_and_notify (roll back; on success call the server's rollback
// callback; the DBMS status) is declared in dboci.h.
