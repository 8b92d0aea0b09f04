// The housekeeping of the server-state tables: clearing what connections
// that are gone left behind (process rows and lock rows) when a server
// starts, and the clean-up of the session user's process rows when a
// connection ends.
#pragma once

struct _DB_ConnectionRecord;

// 0, or the engine code of the failing block (the extended error holds
// "Error PL/SQL block to clean up hanging entries " and the package text).
int DBS_lock_and_process_tables_purge(_DB_ConnectionRecord* conn);
// 0, or the engine code ("Error in PL/SQL block to clean up on disconnect.").
int DBS_cleanup_for_disconnect(_DB_ConnectionRecord* conn);
