#pragma once

// The query streams of layers kept in an SDO_GEOMETRY column of the business
// table. The shape column of such a layer is the geometry itself: the
// attribute statement selects it as an object, the array fetch defines it on
// the objects of the stream's SDO_GEOMETRY section (one per row, so the
// attribute arrays hold at most as many rows as the section), and each row's
// object becomes the caller's shape. No feature table is read.
//
// A search that carries business columns (or any column that is not the
// shape alone) runs the query's own statement with the window condition of
// the search envelope added to its WHERE clause (mdsys.sdo_filter with
// 'querytype=window'); the statement selects the shape behind the query's
// columns when the query does not, and every fetched row's shape is then
// tested exactly against the stream's filters: the rows that pass are handed
// out, with their per-filter result words. The statement runs on a
// descriptor of the section, the query's own statement stays as prepared.
// Versioned tables, key sets, log files and row locks are not served by the
// search (-66).
//
// Results: 0 or a negative engine code, the Oracle side of a failure kept on
// the stream.

#include <cstdint>
#include <string>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_ShapeRecord;
struct DB_SDA_DEF;

// The layer's table as the query's FROM clause names it: the alias given
// with it, else owner.table; empty when the query does not read it.
std::u16string db_query_layer_reference(_DB_StreamRecord* stream);
// True for a text of blanks only (or none).
bool db_query_text_blank(const WCHAR* text);

// The searches that run the query's own statement with a window condition
// (SDO_GEOMETRY and ST_GEOMETRY layers): whether the query allows one (no
// key set, log file or row locks; a state's rows only when the layer's
// table is read through the state's versioned select, not a difference),
// the layer's table as the statement names it (the versioned select's
// alias in a state), the state's values bound to the statement, the search
// state made ready for it, and its text: the query's select list, the
// shape behind it when the query does not read it, the FROM and WHERE
// clauses with the condition added, the BY clause.
struct DB_SearchState;
bool db_query_search_served(_DB_StreamRecord* stream);
std::u16string db_query_search_reference(_DB_StreamRecord* stream);
int db_query_search_bind_state(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
void db_query_search_restart(DB_SearchState* state);
std::u16string db_query_search_text(_DB_StreamRecord* stream, const std::u16string& shape,
                                    const std::u16string& condition);

// The statements of those searches are kept in the connection's spatial
// cursor cache by their whole text (the window, parameters and state
// values are bound at every run): the kept statement of the text when no
// other stream runs it (*taken 1, nothing to prepare), a new kept cursor to
// prepare the text on (*taken 0), or none (*cursor null: the stream's own
// statement, when the budget is spent, the stream reads XML documents or a
// GeoRaster, or the cache is off). 0 or -12.
struct DB_SearchCursor;
int db_query_search_cursor(_DB_StreamRecord* stream, const std::u16string& text,
                           DB_SearchCursor** cursor, int* taken);
// Gives back the kept cursor the stream ran (its arrays back to the
// stream's own); a cursor whose prepare failed leaves the cache.
void db_query_search_release(_DB_StreamRecord* stream, DB_SearchCursor** cursor, int failed);
// The spatial-type parameters of a stream that takes a kept SDO_GEOMETRY
// search: its geometry buffers, the feature built by each fetch, the shape
// buffer of annotated layers, the fetch's counters reset. 0 or a code.
int S_set_sqltype_attr_params(_DB_StreamRecord* stream);

// One more fetch position behind the `count` described columns (the shape
// a search's statement selects behind the query's own): 0 or -12.
int db_query_add_hidden_column(_DB_StreamRecord* stream, int32_t count);
// The row-id items the blob statements of long binary columns add after
// the query's columns (and an automatic log's), 0 when they are read in
// place.
int32_t db_query_blob_hidden(const _DB_StreamRecord* stream);

// 1 when the stream's layer keeps its shapes in an SDO_GEOMETRY column.
int db_sdo_query_serves(const _DB_StreamRecord* stream);
// Forgets the shape column of an earlier statement.
void db_sdo_query_reset(_DB_StreamRecord* stream);
// At execution: the shape column (its position among the described
// columns, -1 none; a search appends one) made an object column with the
// section's defines ready. 0, 1 when the query returns no shapes, or the
// section's error.
int db_sdo_query_init(_DB_StreamRecord* stream, int32_t column);
// The rows per fetch the section's objects allow.
int32_t db_sdo_query_rows(const _DB_StreamRecord* stream, int32_t rows);
// Defines fetch position `position` (0-based) of the statement when it is
// the shape column: 0, -55 for another object column, or the define's code.
int db_sdo_query_define(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t position);
// 1 when fetched column `position` is the shape column of this road.
int db_sdo_query_is_shape(const _DB_StreamRecord* stream, int32_t position);
// The shape of fetched row `row` into shape (null: the section's work shape
// only): 0, 1 for a NULL geometry, or the conversion's code.
int db_sdo_query_row_shape(_DB_StreamRecord* stream, int32_t row, _ZE_ShapeRecord* shape);
// The feature id of fetched row `row`: in a search, the value of the
// registration's row-id column when the query reads it; else 0. Stored in
// *id and returned.
int32_t db_sqltype_get_id(_DB_StreamRecord* stream, int32_t row, int32_t* id);
// Releases the road's statement and window (the section's free).
void db_sdo_query_free(_DB_StreamRecord* stream);

// ---- The search with business columns ----

// Builds, prepares, binds and lays out the statement of the stream's search.
int db_sdo_query_search_execute(_DB_StreamRecord* stream);
// The statement of the search while the stream runs one, else null.
DB_SDA_DEF* db_sdo_query_sda(_DB_StreamRecord* stream);
// 1 while the stream's rows come from that statement.
int db_sdo_query_is_search(const _DB_StreamRecord* stream);
// The next row that passes the filters into values and indicators, its
// result words into masks (one per filter): 0, -4 at the end, or an error.
int db_sdo_query_fetch_row(_DB_StreamRecord* stream, void** values, SHORT* indicators,
                           int32_t* masks);
