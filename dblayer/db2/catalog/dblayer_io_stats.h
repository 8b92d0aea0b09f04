#pragma once
// Statistics of a layer's shapes on DB2, from one query over its table that
// applies the extender's and the engine's shape functions to every row, and
// the largest feature id of a layer.
#include <cstdint>

#include "zel_layer.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StateSelect;
struct _ZE_LogFile;

enum { DB_LAYER_ERR_NO_ROWID = -186 };

// The statistics of the layer's rows, narrowed by the construct's tables and
// where clause (may be null; a where clause that is not one SQL fragment
// gives -42), the log file's ids (may be null) and the state of the
// selection (may be null; each table it reads through its registration is
// read as its version filter). 0, -186 (no row-id column), -51, -250, or a
// lookup's code.
int S_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                 const ZE_SQL_CONSTRUCTW* construct,
                                 const _DB_StateSelect* selection, const _ZE_LogFile* log_file,
                                 ZE_LAYER_STATS* stats);
int DB_layer_get_stats(_DB_ConnectionRecord* conn, LONG layer_id, ZE_LAYER_STATS* stats);
// The largest row id of the layer's table, 0 when it is empty.
int DB_layer_get_max_fid(_DB_ConnectionRecord* conn, LONG layer_id, LONG* fid);
