// Process information of the DB2 layer: one PROCESS_INFORMATION row per
// connected server of the instance, written through the engine's
// procedures and read with plain SQL, all on the second connection and
// committed at once; the count of connected servers and the purge of the
// rows and locks of servers that are gone.
#pragma once

#include "zeldb_records.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

typedef _DB_ProcessInfo DB_ProcessInfo;

// No row for the id.
enum { DB_PINFO_NO_SUCH_PROCESS = -97 };
// Steps of DBS_pinfo_scan.
enum { DB_PINFO_SCAN_START = 1, DB_PINFO_SCAN_NEXT = 2, DB_PINFO_SCAN_END = 3 };

// The procedures' calls: 0, or -51 (any failure of the procedure or the
// call, recorded).
int DBS_pinfo_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t server_id,
                  int32_t direct_connect, const WCHAR* sysname, const WCHAR* nodename,
                  int32_t xdr_needed);
int DBS_pinfo_update(_DB_ConnectionRecord* conn, const _DB_ProcessInfo* record);
int DBS_pinfo_delete(_DB_ConnectionRecord* conn, int32_t zel_id);
// 0, -97 without the row (recorded), or the failure.
int DBS_pinfo_get(_DB_ConnectionRecord* conn, int32_t zel_id, _DB_ProcessInfo* record);
int DBS_pinfo_get_by_server(_DB_ConnectionRecord* conn, int32_t server_id, _DB_ProcessInfo* record);
// Every row, one per step into record; -4 after the last (the scan is
// closed then), -14 for a next step without an open scan.
int DBS_pinfo_scan(_DB_ConnectionRecord* conn, int step, _DB_ProcessInfo* record, void** scan);
// Removes the rows and locks of the servers that are no longer connected.
int DBS_lock_and_process_tables_purge(_DB_ConnectionRecord* conn);
// *count the connected servers: 0 or the failure.
int DB_instance_get_process_count(_DB_ConnectionRecord* conn, int ignored, int32_t* count);
