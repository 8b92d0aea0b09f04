// The band objects the raster operations store. See svr_rasbnd_util_opbase.h.
#include "svr_rasbnd_util_opbase.h"

// The database layer keeps no band objects yet.
int svRasterBandObjectStore(_DB_ConnectionRecord*, LONG, LONG, LONG, const unsigned char*, LONG) {
    return ZEL_RAS_OBJECTS_NOT_KEPT;
}
