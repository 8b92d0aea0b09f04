// The delete of one row of a registered table by its row id.
//
// Results: 0; -22 when no row has the id; -186 when the registration names
// no row-id column; -42 for names that are not identifiers; -51 with the
// DB2 diagnostic on the stream; -1013 for a table with a layer or a raster
// column, whose shapes and rasters are deleted on roads this layer does not
// offer yet (the row is left as it was). The row's documents go with it.
// Nothing is committed here.
#pragma once

#include <cstdint>

struct _DB_StreamRecord;
struct ZE_REGINFO;

enum { DB_DELETE_ROW_NOT_FOUND = -22 };

int DB_stream_delete_row(_DB_StreamRecord* stream, const ZE_REGINFO* registration, int32_t row_id);
