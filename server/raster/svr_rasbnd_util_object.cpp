// The band objects the raster operations store. See svr_rasbnd_util_opbase.h.
#include "svr_rasbnd_util_opbase.h"
#include "zeldb.h"

int svRasterBandObjectStore(_DB_ConnectionRecord* conn, LONG column_id, LONG band_id, LONG kind,
                            const unsigned char* bytes, LONG length) {
    return DB_rasterband_set_serialized_object(conn, column_id, 0, band_id, kind, bytes, length, 0);
}
