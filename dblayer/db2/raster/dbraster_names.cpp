// Names of a raster column's tables (dbraster.h).
#include <cstring>

#include "dbconn.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbraster.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// DB_RasterTableKind indexes this array, so the order here has to follow that enumeration.
const char* const kKinds[] = {"RAS", "BND", "AUX", "BLK"};

} // namespace

// With owner GIS, id 7 and the block kind the result is GIS.ZEL_BLK_7; a null or empty owner gives
// ZEL_BLK_7. The caller's out has to hold DB_NAME_OUT_UNITS units.
void db_make_raster_table_name_of(const WCHAR* owner, DB_RasterTableKind kind,
                                  int32_t rastercolumn_id, WCHAR* out) {
    if (owner != nullptr && owner[0] != 0)
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%U.ZEL_%s_%d", owner, kKinds[kind],
                     static_cast<int>(rastercolumn_id));
    else
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "ZEL_%s_%d", kKinds[kind],
                     static_cast<int>(rastercolumn_id));
}

// Nothing is returned to signal a failed column read: out then gets the name without an owner.
void db_make_raster_table_name(_DB_ConnectionRecord* conn, DB_RasterTableKind kind,
                               int32_t rastercolumn_id, WCHAR* out) {
    ZE_RASCOLINFO rec;
    std::memset(&rec, 0, sizeof rec);
    const int rc = DB_rastercolumn_get_info_by_id(conn, nullptr, rastercolumn_id, &rec);
    // A user without access still names the tables of the column read.
    db_make_raster_table_name_of(rc == 0 || rc == -25 ? rec.owner : nullptr, kind, rastercolumn_id,
                                 out);
}
