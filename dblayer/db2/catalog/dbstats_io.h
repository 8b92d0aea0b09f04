// Column statistics: the minimum, average, maximum and standard deviation
// of a column over the rows of a table or a join with a where clause, their
// number, and the distinct values with the number of rows that hold each;
// and the emptying of a layer's spatial column.
//
// The column and the where clause are single SQL fragments and the tables
// identifiers (dbquery.h): -42 before anything is prepared.
//
// Every function returns 0, -1003 (the distinct values were cut at the
// maximum asked for; the aggregates and the list stand) or a negative
// engine code: -38 (an aggregate without a column, a column the tables do
// not have), -37 (a missing table), -42, -103 (statistics the column cannot
// give: a layer's spatial column, a text's average), -104 (distinct values
// of a type that has none), -51 with the DB2 diagnostic as the connection's
// extended error, -12, -250 (a state selection whose lineage cannot be
// read).
#pragma once

#include "zeldb_records.h"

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
    DB_STATS_BAD_COLUMN = -103,
    DB_STATS_BAD_DISTINCT = -104,
};

// max_distinct 0 or less: no limit. *size: the column's described width
// when distinct values are computed.
int DB_table_calculate_stats(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                             const ZE_SQL_CONSTRUCTW* construct, LONG max_distinct, LONG* size,
                             DB_STATS* stats);
// The same over the rows whose row ids (or column values, for a log file of
// a column) the log file (may be null) holds, and in the state of the
// selection (a _DB_StateSelect, or null): each table the selection reads
// through its registration is read as its version filter.
int DB_table_calculate_stats_by_logfile(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                                        const ZE_SQL_CONSTRUCTW* construct,
                                        const void* state_selection, const _ZE_LogFile* log_file,
                                        LONG max_distinct, LONG* size, DB_STATS* stats);
// Frees the distinct list of a result and clears it.
void DB_stats_free(DB_STATS* stats);

// Sets the layer's spatial column to NULL in the business table (and the
// adds table of a multiversioned registration) where the clause (may be
// null) holds, committed. 0, -12, or the code of the last failed update.
int DB_layer_null_spatial_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const ZE_REGINFO* registration, const WCHAR* where);
