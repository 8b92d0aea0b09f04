// The calls of the interface to the server that this layer does not serve
// on DB2 yet (raster columns, bands and rasters): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_raster.h"

int db_geor_prepare_metadata(_DB_StreamRecord* stream, const ZE_RASTERATTR* attr,
                             const ZE_RASBANDINFO* band) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_geor_update_pyramid(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                           const STREAM_ROW* row, const ZE_RASCOLINFO* rascol,
                           const ZE_RASTERATTR* attr, int by_row) {
    return DB_ERR_NOT_SUPPORTED;
}
