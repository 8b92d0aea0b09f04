// The spatial constraints of a query stream: the server's filters and its
// search envelope (system units) kept on the stream for the execution, the
// layer the filters name made the stream's.
//
// The search adds the extender's envelope test of the layer's spatial
// column to the query's statement, its markers after the client's dynamic
// parameters and the keyset id. Unless every filter asks only whether the
// envelopes meet (and is true, with no per-filter results wanted), each
// fetched row's shape is tested against every filter with the shape
// library's searches: the shape is selected (added after the client's
// columns when the query does not select it), a row without a shape or
// failing a filter is passed over. Filters without a search envelope test
// every row of the query.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct DB_QueryStream;
struct ZE_FILTER;

enum {
    DB_SEARCH_NOT_A_SHAPE_FILTER = -119, // an exact test of a filter without a shape
    DB_SEARCH_NO_ROWID = -186,           // the layer's table has no registered row-id column
    DB_SEARCH_LAYER_MISMATCH = -24,      // filters of another layer than the query's
    DB_SEARCH_NO_LAYER = -17,            // filters, but no layer to search
    DB_SEARCH_NOT_A_QUERY = -112,        // a search of a statement that gives no rows
};

// filters: count records, the server's (kept, not copied, until the
// stream's next close); an envelope whose maxima are below its minima sets
// no search envelope. 0, -186, -24, -17, or the layer read's code.
int DB_stream_set_spatial_constraints(_DB_StreamRecord* stream, SHORT count, ZE_FILTER* filters,
                                      const int64_t search_envelope[4], LONG want_results);
// Every filter naming a table resolves to a layer through the layers cache;
// the first becomes the stream's layer when it has none (it must then be
// one of the query's tables). 0, -24, -17, or the read's code.
int S_verify_filter_compatibility(_DB_StreamRecord* stream, SHORT count, const ZE_FILTER* filters);
// The search statement of the stream's query in place of the query's,
// prepared with the search envelope (plane coordinates) and the layer's
// reference id bound, and the filters prepared for the exact test when it
// is needed. A statement of the client's own text (DB_stream_prepare_sql)
// keeps its columns, markers and order: each row is tested with the shape of
// the layer's row whose registered row id it selects (-186 when it selects
// none). 0, -17, -112 (no statement with rows), -42, the
// layer read's code, a mapped shape-library code, the prepare's code, -51 (a bind),
// -12, the filters' codes (db_init_filters).
int S_adjust_query_for_search(_DB_StreamRecord* stream, DB_QueryStream* query);

// ---- The exact test of the rows' shapes (dbspat_io_filter) ----------------------------

struct DB_SearchFilters;
// The stream's filters prepared for the library (*filters replaced): 0,
// -17, -119 (a filter without a shape or a comparison without its text),
// -12, or the library's mapped code.
int db_init_filters(_DB_StreamRecord* stream, DB_SearchFilters** filters);
void db_free_filters(DB_SearchFilters* filters);
// The row's shape value tested against every filter: *passed when each
// filter's relation holds as its truth flag asks; with per-filter results
// wanted and a passing row, results (one word per filter) receives the
// library's words. 0, or the shape copy's or the library's code.
int db_get_feature(_DB_StreamRecord* stream, DB_QueryStream* q, DB_SearchFilters* filters,
                   const void* value, int64_t bytes, LONG* results, bool* passed);
