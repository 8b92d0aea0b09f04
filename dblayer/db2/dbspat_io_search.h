// The spatial constraints of a query stream: the server's filters and its
// search envelope (system units) kept on the stream for the execution, the
// layer the filters name made the stream's.
//
// The search adds the extender's envelope test of the layer's spatial
// column to the query's statement, its markers after the client's dynamic
// parameters and the keyset id. The exact test of each row's shape is read
// on a road this layer does not offer yet: a stream whose filters need it
// (a method other than the envelopes' meeting, a false truth flag, per-
// filter results, filters without a search envelope) is refused at the
// execution (-1013), so that no filter is passed over.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct DB_QueryStream;
struct ZE_FILTER;

enum {
    DB_SEARCH_NO_ROWID = -186,      // the layer's table has no registered row-id column
    DB_SEARCH_LAYER_MISMATCH = -24, // filters of another layer than the query's
    DB_SEARCH_NO_LAYER = -17,       // filters, but no layer to search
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
// reference id bound. 0, -1013, -42, the layer read's code, a mapped
// shape-library code, the prepare's code, -51 (a bind), -12.
int S_adjust_query_for_search(_DB_StreamRecord* stream, DB_QueryStream* query);
