// The instances of a database: the master instance (owner "ZEL") keeps the
// list of every engine instance of the database in its table INSTANCES, with
// the sequence INSTANCE_ID_GENERATOR; an instance registers itself through
// the stored package instances_util. This file creates that table, scans it,
// registers and unregisters instances, and holds the connection's
// instance-owner name.
//
// Every function takes the connection record first and returns 0 or a
// negative engine code unless its comment says otherwise.
#pragma once

#include <cstdint>

#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

// Scan modes.
enum { DB_SCAN_START = 1, DB_SCAN_NEXT = 2, DB_SCAN_END = 3 };

// 0 when ZEL.INSTANCES exists with its column time_last_modified (added when
// missing); the probe's code otherwise (-37: no table).
int DB_instance_instances_table_exists(_DB_ConnectionRecord* conn);
// INSTANCES, then the owner's INSTANCE_ID_GENERATOR, then the grants.
int DB_instance_instances_table_create(_DB_ConnectionRecord* conn,
                                       const _DB_SystemStorageConfig* storage);

// The owner name: `name` upper-cased (at most 32 units), or "ZEL" for a
// null or empty name. Always 0.
int DB_instance_set_schema_name(_DB_ConnectionRecord* conn, const WCHAR* name);
// Copies the owner name (33 units with the terminator). Always 0.
int DB_instance_get_schema_name(_DB_ConnectionRecord* conn, WCHAR* name);

// mode 1 starts (where: an optional condition), 2 gives the next row, 3
// ends. 0 with a row; -4 after the last row (the scan is then ended); -14 a
// next without a start; -12; -51.
int DB_instance_scan(_DB_ConnectionRecord* conn, int mode, const WCHAR* where,
                     ZE_INSTANCEINFO* row);
// Frees the scan block (the connection's close calls it).
void DB_instance_scan_free(_DB_ConnectionRecord* conn);
// 1 when an instance row carries the owner's name, else 0.
int DB_instance_instancename_exists(_DB_ConnectionRecord* conn);
// -417 when an instance row has the owner's name (without case), else 0 or
// a DBMS failure.
int DB_check_user_schema(_DB_ConnectionRecord* conn);
// Registers the connection's instance (id 0 for "ZEL", else the next value of
// ZEL.INSTANCE_ID_GENERATOR).
int DB_sp_instances_def_insert(_DB_ConnectionRecord* conn);
int DB_sp_instances_def_delete(_DB_ConnectionRecord* conn, int32_t instance_id);
// The number of rows of ZEL.INSTANCES.
int DB_instance_get_instances_count(_DB_ConnectionRecord* conn, int32_t* count);
