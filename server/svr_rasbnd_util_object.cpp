// The band objects the raster operations store. See svr_rasbnd_util_opbase.h.
#include <cstring>

#include "dbrasbnd_obj.h"
#include "dbrascol.h"
#include "shapegeom.h"
#include "svr_rasbnd_util_opbase.h"

// Passes a band object's serialized bytes to the database layer for storing, and turns a table and
// column name into the raster column id that such a store takes.
int svRasterBandObjectStore(_DB_ConnectionRecord* conn, LONG column_id, LONG band_id, LONG kind,
                            const unsigned char* bytes, LONG length) {
    return DB_rasterband_set_serialized_object(conn, column_id, 0, band_id, kind, bytes, length, 0);
}

int svRasterColumnIdOf(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                       LONG* id) {
    *id = 0;
    ZE_RASCOLINFO c;
    std::memset(&c, 0, sizeof c);
    SG_COORDREF ref = nullptr;
    if (SgCoordRefCreate(&ref) != 0)
        return ZEL_RAS_NO_MEMORY;
    c.coordref = ref;
    const int rc = DB_rastercolumn_get_info_by_name(conn, nullptr, table, column, nullptr, &c);
    // The lookup may leave a different reference in c.coordref; it is freed here only when it
    // differs from ref, so that ref itself is freed just once, below.
    if (c.coordref != nullptr && c.coordref != ref)
        SgCoordRefFree(c.coordref);
    SgCoordRefFree(ref);
    if (rc == 0)
        *id = c.id;
    return rc;
}
