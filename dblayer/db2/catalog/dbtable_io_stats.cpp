// Statistics of a table and its side tables (dbtable_io_stats.h).
#include "dbtable_io_stats.h"
#include "dbtrans.h"

#include <cstdint>

#include "dbconn.h"
#include "dbname.h"
#include "dbregistry.h"
#include "dbsystab_util.h"
#include "dbtable_io_lookup.h"
#include "dbtable_stats.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

constexpr LONG kStatsMultiversion = 0x8;

int analyze(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table) {
    return db_table_analyze_schema_object(conn, 0, owner, table, 0, nullptr);
}

// Band, block, auxiliary and raster tables of the raster column, in this
// order; -226 when the table has none.
int analyzeRasterTables(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table) {
    int32_t id = 0;
    int rc = db_table_find_raster_column(conn, owner, table, nullptr, &id);
    if (rc != 0)
        return rc;
    for (const char* format : {"%U.ZEL_BND_%d", "%U.ZEL_BLK_%d", "%U.ZEL_AUX_%d", "%U.ZEL_RAS_%d"})
        if ((rc = analyze(conn, owner, db2sys::sqlf(format, owner, id).c_str())) != 0)
            return rc;
    return 0;
}

// One side table of a multiversioned registration; under the all-tables
// mode a side table that is not there is passed over.
int analyzeSideTable(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* owner, LONG mode) {
    if (mode == DB_STATS_ALL && db2sys::probeTable(conn, name) == -37)
        return 0;
    return analyze(conn, owner, name);
}

} // namespace

int DB_table_update_dbms_stats(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR*,
                               const WCHAR*, LONG mode) {
    if (!conn || !table)
        return -65;
    WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          name[DB_TABLE_UNITS] = {0};
    int rc = db_parse_table_name(conn, table, conn->current_user, database, owner, name);
    if (rc != 0)
        return rc;
    if ((mode & DB_STATS_BUSINESS) != 0 && (rc = analyze(conn, owner, name)) != 0)
        return rc;
    if ((mode & DB_STATS_RASTER) != 0) {
        rc = analyzeRasterTables(conn, owner, name);
        if (rc != 0 && rc != DB_TABLE_RASTER_NOT_FOUND)
            return rc;
    }
    ZE_REGINFO reg = {};
    const DbInWork in_work(conn); // a read inside this work
    rc = DBS_registration_get_by_name(conn, db2sys::sqlf("%U.%U", owner, name).c_str(), &reg);
    if (rc != 0 && rc != DB_REGISTRATION_NOT_FOUND)
        return rc;
    const bool multiversion = rc == 0 && (reg.flags & kStatsMultiversion) != 0;
    const bool side = (mode & (DB_STATS_ADDS | DB_STATS_DELETES)) != 0;
    if (!multiversion)
        return side && mode != DB_STATS_ALL ? DB_STATS_NOT_MULTIVERSION : 0;
    WCHAR side_table[DB_NAME_OUT_UNITS];
    if ((mode & DB_STATS_ADDS) != 0) {
        db_make_adds_table_name(conn, reg.id, reg.database, reg.owner, side_table);
        if ((rc = analyzeSideTable(conn, side_table, reg.owner, mode)) != 0)
            return rc;
    }
    if ((mode & DB_STATS_DELETES) != 0) {
        db_make_deletes_table_name(conn, reg.id, reg.database, reg.owner, side_table);
        if ((rc = analyzeSideTable(conn, side_table, reg.owner, mode)) != 0)
            return rc;
    }
    return 0;
}
