// History archiving: the rasters of the versions copied into the history's
// raster column (dbarchive_stamp.h).
#include <cstring>
#include <string>
#include <vector>

#include "dbarchive_stamp.h"
#include "dbconn.h"
#include "dbrascol_io.h"
#include "dbraster.h"
#include "zelrecdefs.h"

namespace db2arch {

// Each of the four statements is one INSERT from SELECT run through copyRows. The first failure
// ends the copy, and what the earlier statements inserted is not undone here.
int copyHistoryRasters(_DB_ConnectionRecord* conn, const ZE_REGINFO& archiving,
                       const ZE_REGINFO& history, const WCHAR* source,
                       const std::vector<int64_t>& values, bool changes) {
    ZE_RASCOLINFO from, to;
    std::memset(&from, 0, sizeof from);
    std::memset(&to, 0, sizeof to);
    int rc = db_registration_rastercolumn(conn, &archiving, &from);
    if (rc == 0)
        rc = db_registration_rastercolumn(conn, &history, &to);
    if (rc != 0)
        return rc;
    // The table names derive from the id of the raster column, so each side has its own set of
    // four: a.. for the archiving table, h.. for the history.
    auto table = [conn](DB_RasterTableKind kind, const ZE_RASCOLINFO& column) {
        WCHAR name[DB_NAME_OUT_UNITS];
        db_make_raster_table_name(conn, kind, column.id, name);
        return std::u16string(name);
    };
    const std::u16string ar = table(DB_RAS_TABLE, from), ab = table(DB_BND_TABLE, from),
                         aa = table(DB_AUX_TABLE, from), ak = table(DB_BLK_TABLE, from),
                         hr = table(DB_RAS_TABLE, to), hb = table(DB_BND_TABLE, to),
                         ha = table(DB_AUX_TABLE, to), hk = table(DB_BLK_TABLE, to);
    // The rasters the versions name (the first fill reads them from its
    // table expression, the changes from their from clause).
    const std::u16string named =
        u"(SELECT " + std::u16string(from.column) + (changes ? u" " : u"") + source + u")";
    const std::u16string fresh =
        changes ? u" AND raster_id NOT IN (SELECT raster_id FROM " + hr + u")" : u"";
    // Tested against the history's band table, not its raster table: the raster rows go in first,
    // so a test there would already rule out each new raster.
    const std::u16string freshBands =
        changes ? u" AND raster_id NOT IN (SELECT raster_id FROM " + hb + u")" : u"";
    const std::u16string bands =
        u"(SELECT rasterband_id FROM " + ab + u" WHERE raster_id IN " + named + freshBands + u")";
    struct Copy {
        std::u16string sql;
        const char* what;
    };
    std::vector<Copy> copies;
    // SELECT * matches columns by position, so both sides' tables need the same column layout.
    const Copy rasters{u"INSERT INTO " + hr + u" SELECT * FROM " + ar + u" WHERE raster_id IN " +
                           named + fresh,
                       "ras"};
    const Copy bandRows{u"INSERT INTO " + hb + u" SELECT * FROM " + ab + u" WHERE raster_id IN " +
                            named + freshBands,
                        "bnd"};
    const Copy aux{u"INSERT INTO " + ha + u" SELECT * FROM " + aa + u" WHERE rasterband_id IN " +
                       bands,
                   "aux"};
    const Copy blocks{u"INSERT INTO " + hk + u" SELECT * FROM " + ak + u" WHERE rasterband_id IN " +
                          bands,
                      "blk"};
    // The auxiliary and block statements pick their bands through freshBands. With the band rows
    // inserted before them, the new rasters would count as held and their auxiliary rows and
    // blocks would be left out. The first fill has no such test.
    if (changes)
        copies = {rasters, aux, blocks, bandRows}; // the band rows last: they mark the copy
    else
        copies = {rasters, bandRows, aux, blocks};
    for (const Copy& c : copies) {
        // The changes log every failure under the raster table's line.
        rc = copyRows(conn, c.sql, values, "S_populate_history_raster", changes ? "ras" : c.what);
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace db2arch
