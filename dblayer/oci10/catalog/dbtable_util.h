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
// Makes the log-file pool hold pool tables 1 to pool_size (those above it
// dropped unless a live server holds them): 0; -37 when the pool catalogue
// is missing (dblog_io_tables.cpp).
int db_update_logfile_pool(_DB_ConnectionRecord* conn, int32_t pool_size);
// 1 when a live server holds the pool table, 0 when not, -51.
int db_logpool_id_in_use(_DB_ConnectionRecord* conn, int32_t pool_id);
// Removes the pool table's catalogue row; creates one pool table and its row.
int db_logfile_pool_delete_by_id(_DB_ConnectionRecord* conn, int32_t pool_id);
int db_logfile_pool_create_by_id(_DB_ConnectionRecord* conn, int32_t pool_id);
