// Layer statistics: counts per entity type, the feature id and point
// ranges, the extent, areas and lengths of the shapes of an engine-storage
// layer, read from the columns its feature table keeps for every shape.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_LAYER_STATS;
struct ZE_SQL_CONSTRUCTW;
struct _DB_StateSelect;
struct _ZE_LogFile;

enum { DB_LAYER_UNSUPPORTED = -210 };

// The statistics of every row of F<n>: 0, -210 (a layer kept in a DBMS
// spatial type), -51, -12, or the layer read's error (-20).
int DB_layer_get_stats(_DB_ConnectionRecord* conn, LONG layer_id, ZE_LAYER_STATS* stats);
// The statistics of the shapes a query selects: the construct's tables
// joined to F<n> and the business table, its where clause (null: every
// row), and of those the ones a log file holds (null: no log file; the ids
// as db_layer_log_construct compares them); a state selection of the
// standard kind reads the rows its source state sees, one of differences
// is not served (-210).
int DB_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                  const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                  _ZE_LogFile* log, ZE_LAYER_STATS* stats);
