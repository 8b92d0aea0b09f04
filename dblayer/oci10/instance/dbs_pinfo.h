// Process-information rows: one row of PROCESS_INFORMATION (in the instance
// owner's schema) per connection of the instance, written through the
// engine package pinfo_util and read with plain SQL; the connection's
// engine id.
#pragma once

#include "zeldb_codes.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

typedef _DB_ProcessInfo DB_ProcessInfo;

// Codes of this group (the engine's): no row for the id.
enum { DB_PINFO_NO_SUCH_PROCESS = -97 };

int DBS_pinfo_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t server_id,
                  int32_t direct_connect, const WCHAR* sysname, const WCHAR* nodename,
                  int32_t xdr_needed);
int DBS_pinfo_delete(_DB_ConnectionRecord* conn, int32_t zel_id);
int DBS_pinfo_update(_DB_ConnectionRecord* conn, const _DB_ProcessInfo* record);
// 0; -37 without the table; -97 without the row; -51.
int DBS_pinfo_get(_DB_ConnectionRecord* conn, int32_t zel_id, _DB_ProcessInfo* record);
int DBS_pinfo_get_by_server(_DB_ConnectionRecord* conn, int32_t server_id, _DB_ProcessInfo* record);
int S_pinfo_get(_DB_ConnectionRecord* conn, const WCHAR* where_clause, int32_t id,
                _DB_ProcessInfo* record);
// op 1 first row, 2 next, 3 end; -4 after the last row; -14 without a scan.
int DBS_pinfo_scan(_DB_ConnectionRecord* conn, int op, _DB_ProcessInfo* record, void** scan);
// A new engine id (positive) or a negative engine code. The connection
// holds the id's connection lock as long as its session lives.
int DBS_zel_id_get(_DB_ConnectionRecord* conn);
// The number of process rows; when the instance is full (max_connections
// of the connection reached) the rows of connections that are gone are
// purged first. reserved: not used.
int DB_instance_get_process_count(_DB_ConnectionRecord* conn, int reserved, int32_t* count_out);
// Not supported on this database: -83.
int DB_instance_connection_exists(_DB_ConnectionRecord* conn, int32_t server_id);
