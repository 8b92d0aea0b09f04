// Sequences, largest ids and row counts: the id sequences of layers,
// registered tables and raster columns (create, drop, test, read, change
// the increment, reset), the largest id of a table's column and the row
// count of a table. Sequence names are qualified with an owner ("ZEL.R12").
#pragma once

#include "zeldb_codes.h"
#include "zeldb_instance.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_RowCountCursor;

// 0; -25 (no privilege); -37 (no such sequence); -51.
int DBS_sequence_delete(_DB_ConnectionRecord* conn, const WCHAR* name);
// 0 when it exists; -900 when not; another engine code.
int DBS_sequence_exists(_DB_ConnectionRecord* conn, const WCHAR* name);
int DBS_sequence_get_currval(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t* value);
int S_sequence_get_last_number(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t* value);
int DBS_sequence_get_increment(_DB_ConnectionRecord* conn, const WCHAR* name, int32_t* increment);
int DBS_sequence_set_increment(_DB_ConnectionRecord* conn, const WCHAR* name, int32_t increment);
int DBS_sequence_reset(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t start,
                       int32_t increment, uint32_t maximum, int cycle, int cache);

// "%U.I%u": the sequence of a layer's feature ids.
int DBS_layer_make_sequence_name(_DB_ConnectionRecord* conn, const WCHAR* owner, uint32_t layer_id,
                                 WCHAR* out);
int DBS_registered_table_make_sequence_name(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                            uint32_t registration_id, WCHAR* out);
int DBS_rastercolumn_make_sequence_name(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                        uint32_t rastercolumn_id, int kind, WCHAR* out);

int S_cached_get_max_layer_id(_DB_ConnectionRecord* conn, int32_t* max_out);
int DBS_registry_table_get_max_id(_DB_ConnectionRecord* conn, int32_t* max_out);
// "SELECT COUNT(*) FROM table"; the owner's TABLE_REGISTRY, LAYERS and
// PROCESS_INFORMATION (named "%U.%s") keep their statement prepared.
int DBS_table_get_row_count(_DB_ConnectionRecord* conn, const WCHAR* table, uint32_t* count_out);
int S_check_rowcount_table_cursors(_DB_ConnectionRecord* conn, const WCHAR* table,
                                   DB_RowCountCursor** node_out);
