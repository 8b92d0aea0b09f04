// The calls of the interface to the server that this layer does not serve
// on DB2 yet (raster columns, bands and rasters): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_raster.h"

int DB_stream_query_raster_id(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                              const _DB_StateSelect* state, const WCHAR* column,
                              const STREAM_ROW* row, int row_key, LONG* raster_id) {
    return DB_ERR_NOT_SUPPORTED;
}
