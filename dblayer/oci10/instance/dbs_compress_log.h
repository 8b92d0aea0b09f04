// The compress log: one row of COMPRESS_LOG (in the instance owner's schema)
// per compression of the state tree, written at its start and completed at
// its end, and read back for the client's compress information. The table is
// created by the first start.
#pragma once

#include <cstdint>

#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum { ZE_COMPRESS_STATUS_UNITS = 20 };

// Which compression the read returns.
enum { DB_COMPRESS_LAST_SUCCESS = 1, DB_COMPRESS_LAST_ANY = 2 };

// Writes the start row ("IN PROGRESS"); direct_connect is the server's
// in-process flag.
int DB_instance_compress_log_start(_DB_ConnectionRecord* conn, int direct_connect);
// Completes the open row with status ("SUCCESS" or "FAILURE %d"); -14 when
// no start row is open. The extended error of the compression survives.
int DB_instance_compress_log_finish(_DB_ConnectionRecord* conn, const char* status);
// -1018 when there is no such compression or no table.
int DB_instance_compress_log_get_info(_DB_ConnectionRecord* conn, int which,
                                      ZE_STATECOMPRESSINFO* info);

// The server link's CB_proc_info_get_ours as this code calls it: the server
// fills its process-information record of this connection (whose first two
// fields are the engine id and the server's process id, both int32) and
// returns 0 or an engine code.
typedef int (*DB_ProcInfoGetOurs)(void* server_ctx, void* proc_info);
