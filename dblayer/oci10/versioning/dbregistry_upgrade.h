// The registered tables of an instance brought to the present release by the
// release upgrade: every user's log-file table ZEL_LOGFILES gets the columns
// of this release (an early-beta one, which cannot be brought up, goes).
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// 0, or the first failure: -51 for a failing owner query or ALTER (the DBMS
// error recorded and written to the error log). Then the XML columns' index
// tables are brought up (db_update_xml_index_tables), whose result is the
// result.
int DB_registered_tables_upgrade(_DB_ConnectionRecord* conn);
// 0 when the query can be prepared and described; -66 without a text; -51
// (the DBMS error recorded) otherwise.
int S_table_exists(_DB_ConnectionRecord* conn, const WCHAR* query);
// Drops the owner's ZEL_LOGFILES when it still has the early-beta column
// session_pool_id (a failed drop is written to the error log, no failure).
void S_alter_early_beta_logfiles(_DB_ConnectionRecord* conn, const WCHAR* owner);
