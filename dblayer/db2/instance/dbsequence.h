// The instance's DB2 sequences (schema ZEL: the generators of layer,
// registration, raster column, state, version, metadata, locator and
// connection ids) and the small counting queries that start a generator
// above the ids in use. Sequence names are 8-bit texts ("ZEL.LAYER_ID_GENERATOR").
//
// Results: 0 or a negative engine code; -400 for a missing sequence, -401
// for one that exists already.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum { DB_SEQUENCE_MISSING = -400, DB_SEQUENCE_EXISTS = -401 };

// CREATE SEQUENCE with the increment, the first value, the largest value
// (-1: none), CYCLE or NOCYCLE, and NOCACHE (cache 1), nothing (cache -1) or
// CACHE n; committed; then its use is granted to PUBLIC.
int DBS_sequence_create(_DB_ConnectionRecord* conn, const char* name, uint32_t start,
                        int32_t increment, int64_t maximum, int cycle, int cache);
// 0 when a select of the sequence's previous value prepares.
int DBS_sequence_exists(_DB_ConnectionRecord* conn, const char* name);
// Draws the next value.
int DBS_sequence_get_nextval(_DB_ConnectionRecord* conn, const char* name, int32_t* value);
// The increment of the sequence from the DB2 catalogue (the name split
// into owner and name, their delimiters stripped): 0, -400 when the
// catalogue has no such sequence (the increment 0), -51 or -66.
int DBS_sequence_get_increment(_DB_ConnectionRecord* conn, const char* name, int32_t* increment);

// The largest value of the column (0 for an empty table); -37 for a
// missing table (the diagnostic kept as the extended error).
int DBS_table_get_max_id(_DB_ConnectionRecord* conn, const WCHAR* table, const char* column,
                         int32_t* value);
// The table's rows; -37 for a missing table.
int DBS_table_get_row_count(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t* count);
