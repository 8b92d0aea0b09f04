// DBMS statistics of one table.
#include "dbtable_stats.h"

#include <cstring>
#include <string>

#include "Db2Cli.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbsystab_util.h"

namespace {
// All columns, distribution statistics, all indexes; the request's layout.
constexpr uint32_t kAllColumnsDistributionAllIndexes = 13;
constexpr uint32_t kRunstatsVersion = 8010000;
} // namespace

// Splits the name, falling back on default_owner for the owner, and passes the narrow text
// "OWNER.NAME" to db2Runstats. The connection serves only the name parsing and the log.
int db_table_analyze_schema_object(_DB_ConnectionRecord* conn, int, const WCHAR* default_owner,
                                   const WCHAR* table, int, const char*) {
    WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          name[DB_TABLE_UNITS] = {0};
    db_parse_table_name(conn, table, default_owner, database, owner, name);
    // The request takes the plain owner, so delimiters around it have to go before the text is
    // joined.
    db_strip_delimiters(owner);
    std::string object;
    for (const WCHAR* p : {static_cast<const WCHAR*>(owner), u".", static_cast<const WCHAR*>(name)})
        for (; *p != 0; ++p)
            object += static_cast<char>(*p < 128 ? *p : '?');
    db2cli::db2RunstatsData request;
    // Request fields that are not set below have to reach the call as zero or null, not as stack
    // contents.
    std::memset(&request, 0, sizeof request);
    // The request points into the buffer of object, which must stay alive and unchanged until
    // db2Runstats returns.
    request.piTablename = reinterpret_cast<unsigned char*>(&object[0]);
    request.iRunstatsFlags = kAllColumnsDistributionAllIndexes;
    request.iTableDefaultFreqValues = -1;
    request.iTableDefaultQuantiles = -1;
    db2cli::sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    db2cli::db2Runstats(kRunstatsVersion, &request, &ca);
    // Only a negative sqlcode is a failure; a positive one is a warning and still ends in 0.
    if (ca.sqlcode < 0) {
        db2sys::logf(conn,
                     "db_table_analyze_schema_object Execute error (object = %s, sqlcode = %d)\n ",
                     object.c_str(), static_cast<int>(ca.sqlcode));
        return -51;
    }
    return 0;
}
