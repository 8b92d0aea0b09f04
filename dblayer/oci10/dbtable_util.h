// The log-file settings and pool that a new instance starts from (the table
// operations the set-up uses are in dbtable_io.h).
#pragma once

#include <cstdint>

#include "dbtable_io.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Sets the SERVER_CONFIG rows MINSTANDALONELOGS, MAXSTANDALONELOGS,
// LOGFILEPOOLSIZE and ALLOWSESSIONLOGFILE to 0 and commits; always 0.
int db_set_log_svrconfig(_DB_ConnectionRecord* conn);
// Makes the log-file pool hold pool tables 1 to pool_size: 0; -37 when the
// pool table is missing. This release keeps no pool tables: a size above 0
// is refused with -1 and a message.
int db_update_logfile_pool(_DB_ConnectionRecord* conn, int32_t pool_size);
