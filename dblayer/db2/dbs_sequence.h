#pragma once

// Numbers of the instance: DB2 sequences in schema ZEL (layer, table,
// raster column, state, version, metadata, locator and connection ids),
// and the counting queries that start a generator or a sequence above the
// ids in use. Sequence names are 8-bit texts such as
// "ZEL.LAYER_ID_GENERATOR".

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum {
    DB_SEQUENCE_EXISTS = -401,     // CREATE SEQUENCE of a sequence that exists
    DB_SEQUENCE_NOT_FOUND = -400,  // no such sequence
    DB_SEQUENCE_NOT_DRAWN = -296,  // the session has drawn no value yet
    DB_SEQUENCE_NO_MAXVALUE = -1,  // largest value: none
    DB_SEQUENCE_NO_CACHE = 1,      // cache: NOCACHE
    DB_SEQUENCE_CACHE_UNSAID = -1, // cache: the DBMS's default
};

// CREATE SEQUENCE (committed), then its use granted to PUBLIC. 0, -401,
// -51, or the grant's code.
int DBS_sequence_create(_DB_ConnectionRecord* conn, const char* name, uint32_t first,
                        int32_t increment, int64_t largest, int cycle, int32_t cache);
// 0, or -51 on any failure.
int DBS_sequence_delete(_DB_ConnectionRecord* conn, const char* name);
// 0 when it exists, -400 when not, another failure's code.
int DBS_sequence_exists(_DB_ConnectionRecord* conn, const char* name);
// 0 with the value; -400 (no sequence); -51.
int DBS_sequence_get_nextval(_DB_ConnectionRecord* conn, const char* name, int32_t* value);
// The session's last value, or the next one when it has drawn none yet.
int DBS_sequence_get_currval(_DB_ConnectionRecord* conn, const char* name, int32_t* value);
// The next connection id, or the (negative) error code.
int DBS_zel_id_get(_DB_ConnectionRecord* conn);

// "SELECT MAX(column) FROM table": 0 with the value (0 for an empty table);
// -37 for a missing table; the failure's code (recorded as the extended
// error).
int DBS_table_get_max_id(_DB_ConnectionRecord* conn, const WCHAR* table, const char* column,
                         int32_t* value);
// COUNT(*) of the table's rows, or of those the clause (null or empty: all)
// selects; errors as DBS_table_get_max_id.
int DBS_table_get_row_count_with_where_clause(_DB_ConnectionRecord* conn, const WCHAR* table,
                                              const WCHAR* where, int32_t* count);
int DBS_table_get_row_count(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t* count);
