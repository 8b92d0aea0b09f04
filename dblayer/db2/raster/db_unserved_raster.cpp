// The calls of the interface to the server that this layer does not serve
// on DB2 (the raster object of the DBMS's raster type, which DB2 does not
// have): each answers -1013, "ZEL does not support this function on this
// DBMS", and changes nothing.
#include "zeldb_raster.h"

int db_geor_prepare_metadata(_DB_StreamRecord* stream, const ZE_RASTERATTR* attr,
                             const ZE_RASBANDINFO* band) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_geor_query_update_raster(_DB_StreamRecord*, const ZE_REGINFO*, const _DB_StateSelect*,
                                const STREAM_ROW*, const ZE_RASCOLINFO*, int, LONG* raster_id,
                                ZE_RASBANDINFO** bands, LONG* count) {
    if (raster_id != nullptr)
        *raster_id = 0;
    if (bands != nullptr)
        *bands = nullptr;
    if (count != nullptr)
        *count = 0;
    return DB_ERR_NOT_SUPPORTED;
}

int DB_geor_move_blocks(_DB_ConnectionRecord*, LONG, LONG, LONG, LONG) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_geor_hide_pyramid(_DB_ConnectionRecord*, LONG, LONG) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_geor_set_aside_blocks(_DB_ConnectionRecord*, LONG, LONG) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_geor_end_mosaic(_DB_ConnectionRecord*, LONG, LONG, int, const ENVELOPE*,
                       const DB_RASTER_TILE*, LONG) {
    return DB_ERR_NOT_SUPPORTED;
}
