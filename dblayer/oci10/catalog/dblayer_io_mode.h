// Load-only mode of a layer (no indexes, no cascade trigger, for bulk
// loading) and the deletion of orphan shapes: F<n> and S<n> rows whose
// feature id no business row (nor adds row) references any more.
#pragma once

#include "zeldb_catalog.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;
struct _ZE_LogFile;

// Drops the feature, spatial-index, attribute, row-id and (multiversioned)
// adds indexes of a layer; their results are ignored.
void db_layer_drop_all_indexes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                               const ZE_REGINFO* reg);
// Deletes the orphan rows of the whole layer; registration_id names the
// adds table A<r> of a multiversioned table (0 for none). Committed when
// commit is set. 0 or the failing statement's code.
int db_layer_delete_orphan_shapes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  LONG registration_id, bool commit);
// The same for the ids a log file lists (its data table's zel_row_id; the
// whole layer for a null log file). A stand-alone log file outside any pool
// owns its data table; any other's rows are those of its data id.
int db_layer_delete_orphan_shapes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  LONG registration_id, const _ZE_LogFile* log_file, bool commit);
