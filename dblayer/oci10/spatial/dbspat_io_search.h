// Spatial constraints of a query stream and the execution and row fetch of
// its spatial search (the grid search of dbsrch_io.h).
//
// Calling order: DB_stream_init, DB_stream_set_layer, the query set-up
// (DB_stream_init_query_layer), DB_stream_set_spatial_constraints, then
// DB_stream_execute_query and DB_stream_fetch_row, which take the search
// road while the stream has a search envelope. A row fetched by the search
// leaves its feature in db_stream_search_feature (dbsrch_io.h) and its
// per-filter result words in the caller's array.
#pragma once

#include "zeldb_spatial.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_FILTER;

// Starts the search of the stream: a cached search cursor of its layer or
// a new statement, then an empty candidate list. 0 or a negative code
// (-66 for a search form not built yet: versioned tables, parameters
// without their values; -196 for the spatial-type storage kinds).
int db_execute_search_queries(_DB_StreamRecord* stream);

// The next row of the search: 0 with the feature and result words, -4
// when the search is finished, or a negative code. A query of the shape
// column alone: indicators[0] 2 for a feature with points, 1 without, the
// feature in db_stream_search_feature. A query with business columns: the
// row's values and indicators as the attribute fetch gives them (the shape
// column's feature into its value).
int db_fetch_search_row(_DB_StreamRecord* stream, void** values, SHORT* indicators, int32_t* masks);

// After a layer query's statement found a table it names gone (ORA-00942:
// the layer was made again by another connection since this connection
// read its definition, within the change stamps' interval): the layer's
// definition is read again from the catalogue by its table's name, its
// cached search statements are dropped, and the stream takes the new
// definition. 0 when the stream may run again (the layer's tables are
// others now, in the same coordinate system the filters were given in);
// 1 when the failure stands (another failure, the same layer, or a layer
// no longer there or in another system).
int db_stream_layer_read_again(_DB_StreamRecord* stream);
