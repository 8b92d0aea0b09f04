// The compress log: one row of COMPRESS_LOG (in the instance owner's schema)
// per compression of the state tree, written at its start and completed at
// its end, and read back for the client's compress information. The table is
// created by the first start.
#pragma once

#include "zeldb_instance.h"

#include <cstdint>

#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum { ZE_COMPRESS_STATUS_UNITS = 20 };

// Which compression the read returns.
enum { DB_COMPRESS_LAST_SUCCESS = 1, DB_COMPRESS_LAST_ANY = 2 };

// The server link's CB_proc_info_get_ours as this code calls it: the server
// fills its process-information record of this connection (whose first two
// fields are the engine id and the server's process id, both int32) and
// returns 0 or an engine code.
typedef int (*DB_ProcInfoGetOurs)(void* server_ctx, void* proc_info);
