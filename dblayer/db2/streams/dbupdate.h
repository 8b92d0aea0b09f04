// Update streams over plain tables: every row that a where clause selects,
// or one row by its row id, set to the values of one client row.
//
// The road of an update: DB_stream_init, DB_stream_init_update_table (by
// where clause) or DB_stream_init_set_row (by row id), then
// DB_stream_init_update_buffer (the value slots of the insert streams,
// dbinsert.h), then DB_stream_execute_update_table or
// DB_stream_execute_update_row once per row, DB_stream_close. The UPDATE is
// prepared at the first execution and kept: its fixed-size values are bound
// once, large objects with every row.
//
// A row stream's last column is the row-id column of the registration: it
// is never set, its value names the row ("UPDATE t SET ... WHERE id = ?").
// The client's where clause is one SQL fragment (dbquery.h) and enters the
// UPDATE inside parentheses; a blank clause updates every row.
//
// The shape column of a layer's table is set through the layer's shape
// writer (dbinsert.h), and each written shape widens the stream's extent.
// A table's raster column holds the raster id that the server's raster
// update wrote into the column's slot; DB_stream_query_raster_id reads the
// id the updated rows hold before. The documents of XML columns are written
// around the row's own update (db_execute_update_xml).
//
// A log descriptor given with an execution becomes the stream's automatic
// log (dbinsert.h): a row stream adds the id of each row it updated (for a
// log of a column, the column's value), a where-clause stream the rows its
// clause selected; run again with the log, it empties the log first, so
// that the log holds the rows of the last run.
#pragma once

#include "zeldb_codes.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_COLUMN_DEFW;
struct ZE_REGINFO;

// The client's clause without its leading blanks and a leading "where "
// (any case): a pointer into the clause; null when nothing is left.
const WCHAR* db_leftjust_where_clause(const WCHAR* clause);

// where_clause (malloc'ed by the caller) is taken over and freed on every
// path. 0; -42 (a name that is no identifier, a clause that is not one
// fragment); -12; -1013; -65.
int DB_stream_init_update_table(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo,
                                const WCHAR* table, int16_t column_count, WCHAR** column_names,
                                WCHAR* where_clause);
// row_id -1: the row id is the value of the last column of each row (the
// last name becomes the row-id column's). 0; -186 (no row-id column); -42;
// -12; -1013; -65.
int DB_stream_init_set_row(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo, int32_t row_id,
                           int16_t column_count, WCHAR** column_names);
// 0; -65 (no set-up, another column count); -114 with
// "DB_stream_init_update_buffer::Invalid column data type (%d)\n"; -1013;
// -12.
int DB_stream_init_update_buffer(_DB_StreamRecord* stream, int16_t column_count,
                                 const ZE_COLUMN_DEFW* column_definitions);
// 0; -1005 when no row was updated; -37; -38; -51 (the DB2 diagnostic on
// the stream); -65; the automatic log's codes (-24, -186, -44, -45).
int DB_stream_execute_update_table(_DB_StreamRecord* stream, const int16_t* indicators,
                                   void** values, int32_t auto_log_file);
// The flag and the name are the server's (the registration names a row-id
// column); the row is the one the stream's set-up addresses. Results as
// DB_stream_execute_update_table.
int DB_stream_execute_update_row(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                                 int by_row_id, const WCHAR* row_id_column, int32_t auto_log_file);

// A row stream over an adds table: the row is the version of the row id
// whose ZEL_STATE_ID is *state_id (read at every execution; the caller
// keeps it). Before the first execution: 0, or -65.
int db_update_stream_match_state(_DB_StreamRecord* stream, const int64_t* state_id);
// The shape column of a row stream over an adds table written as the
// layer's, the layer found by its business table (names as the set-up's).
// Before the update buffer is made: 0, -25, -42, or the layers cache's code.
int db_update_stream_layer_of(_DB_StreamRecord* stream, const WCHAR* table, int16_t count,
                              WCHAR** names);

// The where clause of the stream's update set-up (left-justified), or null
// (no update set-up, or every row).
const WCHAR* db_update_stream_where(_DB_StreamRecord* stream);
