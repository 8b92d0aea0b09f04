// Last-modified times of the DB2 layer: when each state lineage
// (LINEAGES_MODIFIED; -1 stands for the whole instance) and each catalogue
// table (TABLES_MODIFIED) last changed. The servers compare them with the
// times of their caches. Times are calendar times (seconds) of stored local
// timestamps; writes run on the second connection (through the engine's
// procedures, but a table time's advance) and are committed at once.
#pragma once

#include <cstdint>

#include "dbtlm_stamps.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// The lineage's time and the instance's (lineage -1); a missing row gives
// 0. 0, or the failure (-409 when the connection is lost), recorded.
int DBS_lineage_time_last_modified_get(_DB_ConnectionRecord* conn, int64_t lineage,
                                       int32_t* lineage_time, int32_t* instance_time);
// Stores the lineage's time: 0 or the procedure's code.
int DBS_lineage_time_last_modified_set(_DB_ConnectionRecord* conn, int64_t lineage, int32_t time);
// The five times (DB_TLM_...), 0 without a row: 0 or the failure.
int DBS_table_time_last_modified_get(_DB_ConnectionRecord* conn, int32_t* times);
// Stores the time of a catalogue table ("owner.table"; -37 when the owner
// is not the instance administrator) and answers with the time stored.
int DBS_table_time_last_modified_set(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t* time);
// Advances the time of a catalogue table ("owner.table"; -37 when the owner
// is not the instance administrator) to `time`, or one second past the
// stored time when that is `time` or later, in one statement: two servers
// advancing at once both advance it. 0 or -51, recorded.
int db_table_time_last_modified_advance(_DB_ConnectionRecord* conn, const WCHAR* table,
                                        int32_t time);
