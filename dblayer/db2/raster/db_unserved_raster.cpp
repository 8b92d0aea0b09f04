// The calls of the interface to the server that this layer does not serve
// on DB2 (the raster object of the DBMS's raster type, which DB2 does not
// have): each answers -1013, "ZEL does not support this function on this
// DBMS", and changes nothing.
#include "zeldb_raster.h"

int db_geor_prepare_metadata(_DB_StreamRecord* stream, const ZE_RASTERATTR* attr,
                             const ZE_RASBANDINFO* band) {
    return DB_ERR_NOT_SUPPORTED;
}
