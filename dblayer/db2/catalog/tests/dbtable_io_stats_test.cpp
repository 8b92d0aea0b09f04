// Statistics gathered on request, read back from PostgreSQL's catalogue.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbtable_io_stats.h"
#include "dbtrans.h"

#include "RegistryTestDb.h"

using db2test::w;

namespace {

int statsDdl(_DB_ConnectionRecord* conn, const std::string& sql) {
    const int rc = db_execute_ddlsql(conn, w(sql).c_str(), 1, 1);
    return rc == DB_CLI_NO_ROWS ? 0 : rc;
}

// Rows and analysed columns as the catalogue has them: "rows/columns".
// The server's default transaction ends first.
std::string analysed(regtest::RegDb& db, _DB_ConnectionRecord* conn, const std::string& table) {
    DB_trans_def_commit(conn);
    return db.rows("SELECT c.reltuples::bigint || '/' || (SELECT count(*) FROM pg_stats s WHERE "
                   "s.schemaname = 'zel' AND s.tablename = c.relname) FROM pg_class c JOIN "
                   "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'zel' AND "
                   "c.relname = '" +
                   table + "'");
}

} // namespace

TEST(Db2TableStats, TheModeChoosesTheTablesThatAreAnalysed) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // D41 too: a table of another test of registration 41 must not stand in.
    for (const char* t : {"ST_PLAIN", "ST_MV", "A41", "D41"})
        statsDdl(conn, std::string("DROP TABLE ZEL.") + t);
    ASSERT_EQ(statsDdl(conn, "CREATE TABLE ZEL.ST_PLAIN (ID INTEGER, NAME VARCHAR(10))"), 0)
        << open.text();
    ASSERT_EQ(statsDdl(conn, "CREATE TABLE ZEL.ST_MV (ID INTEGER, NAME VARCHAR(10))"), 0);
    ASSERT_EQ(statsDdl(conn, "CREATE TABLE ZEL.A41 (ID INTEGER, NAME VARCHAR(10), "
                             "ZEL_STATE_ID BIGINT)"),
              0);
    ASSERT_TRUE(db.exec("INSERT INTO zel.st_plain SELECT g, 'n' || g FROM generate_series(1, 40) "
                        "g; INSERT INTO zel.st_mv SELECT g, 'm' FROM generate_series(1, 7) g; "
                        "INSERT INTO zel.a41 VALUES (1, 'a', 1), (8, 'b', 1)"));
    ASSERT_TRUE(db.exec("INSERT INTO zel.table_registry (registration_id, database_name, owner, "
                        "table_name, object_flags, registration_date) VALUES (41, "
                        "upper(current_database()), 'ZEL', 'ST_MV', 8, 0)"));
    const std::string never = analysed(db, conn, "st_plain");

    // Nothing asked, or side tables of a table that has none.
    EXPECT_EQ(DB_table_update_dbms_stats(conn, u"ST_PLAIN", nullptr, nullptr, 0), 0);
    EXPECT_EQ(DB_table_update_dbms_stats(conn, u"ST_PLAIN", nullptr, nullptr, DB_STATS_ADDS),
              DB_STATS_NOT_MULTIVERSION);
    EXPECT_EQ(DB_table_update_dbms_stats(conn, u"ST_PLAIN", nullptr, nullptr, DB_STATS_DELETES),
              DB_STATS_NOT_MULTIVERSION);
    EXPECT_EQ(analysed(db, conn, "st_plain"), never);
    // The business table alone; all of a plain table.
    EXPECT_EQ(
        DB_table_update_dbms_stats(conn, u"zel.st_plain", nullptr, nullptr, DB_STATS_BUSINESS), 0)
        << open.text();
    EXPECT_EQ(analysed(db, conn, "st_plain"), "40/2");
    ASSERT_TRUE(db.exec("INSERT INTO zel.st_plain VALUES (41, 'x')"));
    EXPECT_EQ(DB_table_update_dbms_stats(conn, u"ST_PLAIN", nullptr, nullptr, DB_STATS_ALL), 0);
    EXPECT_EQ(analysed(db, conn, "st_plain"), "41/2");

    // A multiversioned table: its adds table; the missing deletes table is
    // passed over when all are asked for, a failure when asked for alone.
    EXPECT_EQ(DB_table_update_dbms_stats(conn, u"ST_MV", nullptr, nullptr, DB_STATS_ALL), 0)
        << open.text();
    EXPECT_EQ(analysed(db, conn, "st_mv"), "7/2");
    EXPECT_EQ(analysed(db, conn, "a41"), "2/3");
    EXPECT_EQ(DB_table_update_dbms_stats(conn, u"ST_MV", nullptr, nullptr, DB_STATS_DELETES), -51);

    // A table that is not there.
    EXPECT_EQ(DB_table_update_dbms_stats(conn, u"ST_NONE", nullptr, nullptr, DB_STATS_BUSINESS),
              -51);
    for (const char* t : {"ST_PLAIN", "ST_MV", "A41"})
        statsDdl(conn, std::string("DROP TABLE ZEL.") + t);
}

TEST(Db2TableStats, TheTablesOfARasterColumnAreAnalysedWithIt) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    const char* tables[] = {"ST_IMG", "ZEL_BND_9", "ZEL_BLK_9", "ZEL_AUX_9", "ZEL_RAS_9"};
    for (const char* t : tables) {
        statsDdl(conn, std::string("DROP TABLE ZEL.") + t);
        ASSERT_EQ(statsDdl(conn, std::string("CREATE TABLE ZEL.") + t + " (ID INTEGER)"), 0)
            << open.text();
    }
    ASSERT_TRUE(db.exec("DELETE FROM zel.raster_columns WHERE rastercolumn_id = 9; INSERT INTO "
                        "zel.raster_columns (rastercolumn_id, database_name, owner, table_name, "
                        "raster_column, cdate, base_rastercolumn_id, rastercolumn_mask) VALUES "
                        "(9, 'X', 'ZEL', 'ST_IMG', 'ID', 0, 9, 0)"));
    // Never analysed: -1 rows; analysed and empty: 0.
    EXPECT_EQ(DB_table_update_dbms_stats(conn, u"ST_IMG", nullptr, nullptr, DB_STATS_RASTER), 0)
        << open.text();
    for (const char* t : tables) {
        std::string lower = t;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(analysed(db, conn, lower), t == tables[0] ? "-1/0" : "0/0") << t;
    }
    // One of them missing: the failure.
    statsDdl(conn, "DROP TABLE ZEL.ZEL_AUX_9");
    EXPECT_EQ(DB_table_update_dbms_stats(conn, u"ST_IMG", nullptr, nullptr, DB_STATS_ALL), -51);
    for (const char* t : tables)
        statsDdl(conn, std::string("DROP TABLE ZEL.") + t);
    db.exec("DELETE FROM zel.raster_columns WHERE rastercolumn_id = 9");
}
