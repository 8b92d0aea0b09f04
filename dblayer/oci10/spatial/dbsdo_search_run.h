// The spatial search of a query stream over a layer kept in an SDO_GEOMETRY
// column: one statement selects the shapes (and the row ids) of the rows
// whose rectangles meet the search envelope's (the window filter of
// dbsdo_search.h); each fetched shape is then tested exactly against the
// stream's filters, and the rows that pass are handed out one at a time,
// as the grid search hands out its features (db_stream_search_feature).
//
// Served: a query of the layer's shape column alone over its own table.
// Other forms (business columns, other tables, versioned tables) answer
// -66.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_ShapeRecord;

// Builds, prepares, binds and executes the search of the stream: 0 or a
// negative code (the error on the stream).
int db_sdo_search_execute(_DB_StreamRecord* stream);
// The next feature that passes the filters: 0 (indicators[0] 2, the
// per-filter result words in masks), -4 at the end, or a negative code.
int db_sdo_search_fetch(_DB_StreamRecord* stream, SHORT* indicators, int32_t* masks);
// Tests one shape against the stream's filters, the per-filter result words
// written to words (count of them): 0 (*passed whether every filter holds)
// or the failure's code.
int db_sdo_search_test_shape(_DB_StreamRecord* stream, _ZE_ShapeRecord* shape, int32_t* words,
                             size_t count, bool* passed);
