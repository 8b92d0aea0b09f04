// The delete of one row of a registered table by its row id.
//
// Results: 0; -22 when no row has the id; -186 when the registration names
// no row-id column; -42 for names that are not identifiers; -51 with the
// DB2 diagnostic on the stream; the layer's or the raster column's lookup
// code (-20, -25, -226). A layer's shape lives in the row and goes with
// it; the row's raster (its bands and tiles) and its documents are deleted
// after the row, in the same transaction. Nothing is committed here.
#pragma once

#include <cstdint>

struct _DB_StreamRecord;
struct ZE_REGINFO;

enum { DB_DELETE_ROW_NOT_FOUND = -22 };

int DB_stream_delete_row(_DB_StreamRecord* stream, const ZE_REGINFO* registration, int32_t row_id);
