// Column statistics: the minimum, average, maximum and standard deviation of
// a column (or expression) over the rows of a query, their number, and the
// distinct values with the number of rows that hold each; over a table or
// join with a where clause, or over the rows of a log file.
//
// Every function returns 0, -1003 (the distinct values were cut at the
// maximum asked for; the aggregates are valid) or a negative engine code.
#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

#include <cstdint>
#include <ctime>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct _ZE_LogFile;
struct ZE_REGINFO;
struct ZE_SQL_CONSTRUCTW;

// What to compute.
enum {
    DB_STATS_MIN = 0x1,
    DB_STATS_AVG = 0x2,
    DB_STATS_MAX = 0x4,
    DB_STATS_STDDEV = 0x8,
    DB_STATS_COUNT = 0x10,
    DB_STATS_DISTINCT = 0x20,
    DB_STATS_TRUNCATED = -1003,
};

// max_distinct 0 or less: no limit. *size: the column's described size
// when distinct values are computed.
int DB_table_calculate_stats(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                             const ZE_SQL_CONSTRUCTW* construct, LONG max_distinct, LONG* size,
                             DB_STATS* stats);

// Empties the layer's spatial column in the business table (and the adds
// table of a multiversioned registration), in runs of 10,000 key values
// with a commit after each (the key: the row-id column for shapes in a DBMS
// spatial type, else the spatial column); where (may be null) keeps rows.
// A failure part-way leaves the runs before it emptied: -51.
int DB_layer_null_spatial_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const ZE_REGINFO* registration, const WCHAR* where);
