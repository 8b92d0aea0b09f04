// Time-last-modified stamps of the instance's catalogue tables (rows of
// ZEL_TABLES_MODIFIED): read all at once, set one through zel_util.
#pragma once

#include <cstdint>

#include "dbtlm_stamps.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Fills the five stamps (seconds since 1970, local time); a missing row
// leaves 0, a missing table gives 0 with all five 0. -51 or -409 (the
// connection is lost) with the DBMS error recorded.
int DBS_table_time_last_modified_get(_DB_ConnectionRecord* conn, int32_t* stamps_out);
// table: "owner.NAME" (the owner defaults to the current user). Only the
// instance administrator's tables carry stamps: -37 for another owner.
int DBS_table_time_last_modified_set(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t time);

// ---- Instance stamps (several engine instances in one database) -------------
// Moves the stamp of the instance's row of ZEL.INSTANCES forward: the given
// time when it is later than the stored one, else the stored time plus one
// second; written and committed in a transaction of its own. 0 or the
// package convention's code (-51 with the DBMS error recorded).
int DBS_instance_time_last_modified_set(_DB_ConnectionRecord* conn, const WCHAR* instance_name,
                                        int32_t time);
// Reloads the table registry list of every other instance whose stamp moved
// since this connection last looked (every one the first time). 0; -37
// without ZEL.INSTANCES; -51; -12; a registry load's failure.
int DBS_instance_time_last_modified_refresh(_DB_ConnectionRecord* conn);
// Frees the connection's list of seen instance stamps.
void DBS_instance_stamps_free(_DB_ConnectionRecord* conn);
