// Statistics that a client asks for on a table and on the engine's side
// tables that belong to it (the per-table gathering: dbtable_stats.h).
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// The statistics mode: which tables of the named one are analysed.
enum {
    DB_STATS_ADDS = 2,
    DB_STATS_DELETES = 4,
    DB_STATS_BUSINESS = 32,
    DB_STATS_RASTER = 64,
    DB_STATS_ALL = 246
};
enum { DB_STATS_NOT_MULTIVERSION = -178 };

// Analyses the tables that mode asks for (the index and the keyword are not
// read: DB2 analyses the whole table). The adds and deletes tables need a
// multiversioned registration (-178 otherwise, except under the mode that
// asks for all, which also passes over a missing adds or deletes table).
// 0, -51, -178, or the code of a registration or raster-column read.
int DB_table_update_dbms_stats(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* index,
                               const WCHAR* keyword, LONG mode);
