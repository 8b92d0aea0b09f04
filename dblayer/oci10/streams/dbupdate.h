#pragma once

#include "zeldb_codes.h"
#include "zeldb_streams.h"

// Update and set-row streams of the Oracle database layer.
//
// An update stream changes every row of one table that a where clause
// selects to the values of one client row (DB_stream_init_update_table,
// DB_stream_init_update_buffer, then DB_stream_execute_update_table). A
// set-row stream changes the row named by its row id at set-up; an
// update-row stream (row id -1) takes each row's row id from the row's last
// column (DB_stream_init_set_row, DB_stream_init_update_buffer, then
// DB_stream_execute_update_table or DB_stream_execute_update_row).
//
// The client's where clause is checked to be one condition
// (db_check_user_clause) and enters the UPDATE inside its own parentheses;
// every value is bound. The UPDATE is prepared at the first execute and
// kept: later rows only bind and execute.
//
// Results: 0; -1005 "No rows were updated" (a warning) when nothing
// matched; -12, -25, -37, -38 (a column not in the table, also one that the
// where clause names), -42 (a where clause that is not one condition), -51
// (the Oracle error kept on the stream), -65, -114, -186 (no row-id column),
// -322 (a table or column name that is not an identifier).

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_REGINFO;
struct ZE_COLUMN_DEFW;
struct DB_EditStream;

// The client's clause without its leading blanks and a leading "where "
// (any case): a pointer into the clause; null for a null clause or when
// nothing is left.
const WCHAR* db_leftjust_where_clause(const WCHAR* clause);
// The edit's where text: a copy of clause (null: none) with its bind
// markers renamed (dbparams.h). 0 or -12.
int db_edit_keep_where(_DB_StreamRecord* stream, DB_EditStream* e, const WCHAR* clause);

struct _ZE_LayerRecord;
// A set-row stream on a table that is not the layer's own (a state's adds
// table) writes column shape_column as the layer's shape kept in the rows
// (ST_GEOMETRY or SDO_GEOMETRY storage): the stream takes the layer, its
// value binds as the layer's object. Call after DB_stream_init_set_row.
// 0, -12, -65, -196 (a layer that keeps its shapes in a feature table).
int db_edit_keep_row_layer(_DB_StreamRecord* stream, _ZE_LayerRecord* layer, int16_t shape_column);

// The registration's owner, table and row-id column follow the layer's
// identifier rule (dbtable_io.h): 0 or -322.
struct _DB_ConnectionRecord;
// The layer of owner.table (the registration has one) must grant the
// privilege (dbget_layer.h: DB_PRIV_UPDATE, DB_PRIV_INSERT; 0: the layer is
// only read): 0, -25, or the lookup's error (-20 no such layer).
int db_edit_check_layer(_DB_StreamRecord* stream, const WCHAR* owner, const WCHAR* table,
                        int32_t privilege);
