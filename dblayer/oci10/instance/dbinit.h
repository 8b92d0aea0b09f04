#pragma once

#include "zeldb_instance.h"

// The second step of a connection's start-up and the small instance-wide
// operations the per-connection server calls by name: the server
// configuration applied to the connection, the instance's status row, a
// connection property, the probe of the DBMS session, the existence probes
// of the system-table code, the statistics refresh of the versioning tables
// and the release of the layer bulk-fetch buffers.

#include "dbconn.h"
#include "zel_instance.h"

// Instance status (SERVER_CONFIG row STATUS: ZE_INSTANCE_ACCEPTING,
// ZE_INSTANCE_BLOCKING); 3 only reported, never stored.
enum { ZE_INSTANCE_LOST = 3 };

// 0 and the status; -37 (status 1) when the STATUS row or SERVER_CONFIG is
// missing (status 0 for the table); 0 and status 3 when the session is
// lost; -12; -51.
int DB_instance_get_status(_DB_ConnectionRecord* conn, int32_t* status);
// Stores the status and commits: 0, -88 (no SERVER_CONFIG), -51.
int DB_instance_set_status(_DB_ConnectionRecord* conn, int32_t status);
// 0 when the instance owner's PROCESS_INFORMATION exists, -37 when not.
int DB_instance_has_dbs_tables(_DB_ConnectionRecord* conn);
// Gathers optimiser statistics of the table (owner-qualified or not), or of
// STATE_LINEAGES; warns on failure; always 0.
int DB_instance_update_system_table_stats(_DB_ConnectionRecord* conn, const WCHAR* table);

// The layer bulk-fetch buffer: thirteen column arrays (malloc'ed).
enum { DB_LAYERS_BUF_COLUMNS = 13 };
struct DB_LayersBuf {
    void* columns[DB_LAYERS_BUF_COLUMNS];
};
void db_free_layers_buf(DB_LayersBuf* buffer);

// Existence probes: 0 when the table and columns exist, -37 for a missing
// table, -38 for a missing column, else the failure. S_instance_table_exists
// prepares "SELECT <columns> FROM <table>" as a client query of a scratch
// stream and executes it; S_table_exists describes it only.
int S_instance_table_exists(_DB_ConnectionRecord* conn, const WCHAR* columns, const WCHAR* table);
int S_table_exists(_DB_ConnectionRecord* conn, const char* columns, const WCHAR* table);
