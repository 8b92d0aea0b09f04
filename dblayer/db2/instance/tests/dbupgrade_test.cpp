// The generator upgrade on the test cluster: registrations of an older
// instance without their generators get them, starting above the ids in
// use (the adds table of a multiversioned table included); missing tables,
// other owners' tables and existing generators are reported in the upgrade
// log and passed over.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Db2OwnDb.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbinstance.h"
#include "dbs_generator.h"
#include "dbsystab.h"
#include "dbupgrade.h"
#include "zelrecdefs.h"

namespace {

using db2test::OwnConn;
using db2test::OwnDb;

// Each test makes the instance's registry tables and the generators in a
// database of its own.
struct Db2Upgrade : ::testing::Test {
    // makeInstance sets ZELHOME for the whole process, so it is cleared after a test; otherwise
    // the next one would start with the folder of a connection that is gone.
    void TearDown() override { unsetenv("ZELHOME"); }
};

// The database's name as the registry rows give it.
std::string upperName(const OwnDb& db) {
    std::string name = db.name;
    // The cast to unsigned char comes first because toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return name;
}

// The connection's database under the name the registry rows give it
// (into dbname), the registry and layer tables (the raster columns' too
// when rascol), ZELHOME at the connection's folder, and the spatial
// extender's geometry columns, which the layer count reads.
void makeInstance(const OwnDb& db, OwnConn& a, bool rascol, std::string* dbname) {
    *dbname = upperName(db);
    const std::u16string wdb = db2test::w(*dbname);
    // The count takes in the terminating zero, since current_database is a plain array that is
    // read as a terminated string.
    std::memcpy(a->current_database, wdb.c_str(), (wdb.size() + 1) * sizeof(WCHAR));
    // A failed ASSERT leaves just this helper, not the test that called it; callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(DB_instance_registry_table_create(a.get(), nullptr), 0) << a.text();
    ASSERT_EQ(DB_instance_layers_table_create(a.get(), nullptr), 0) << a.text();
    if (rascol) {
        ASSERT_EQ(DB_instance_rascol_table_create(a.get(), nullptr), 0) << a.text();
    }
    // The upgrade log is found through this variable, which is why the tests read it under the
    // connection's folder with readLog(a.dir).
    setenv("ZELHOME", a.dir.c_str(), 1);
    ASSERT_TRUE(db.exec("CREATE TABLE db2gse.st_geometry_columns (table_schema varchar(128), "
                        "table_name varchar(128), column_name varchar(128), srs_id integer); "
                        "GRANT SELECT ON db2gse.st_geometry_columns TO PUBLIC"));
}

// Gives the whole log as one string. A log that does not exist reads as an empty string, so the
// searches in it fail with a message instead of the test crashing.
std::string readLog(const std::string& dir) {
    std::ifstream in(dir + "/etc/upgrade.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One upgrade over six registrations that cover the different outcomes, a second one that must
// change nothing, and a third that is refused because of its user. The three share one log file,
// and its growth separates the runs.
TEST_F(Db2Upgrade, RegistrationsGetTheirGeneratorsOnce) {
    DB2_NEED_PG();
    OwnDb db;
    ASSERT_TRUE(db.ok) << db.why;
    OwnConn a(db);
    ASSERT_TRUE(a.connected) << a.text();
    std::string dbname;
    ASSERT_NO_FATAL_FAILURE(makeInstance(db, a, true, &dbname));
    const std::string d = "'" + dbname + "'";
    // Registration 1 has a minimum id of 100 above its largest row id 41. Registration 2 is also
    // layer 3, so its generator is reported as a fid generator. Registration 3 has its larger ids
    // in zel.a3. Registrations 4 and 5 have no table in the database, 5 belonging to another
    // owner, and 6 has a raster column whose table ZEL_ras_9 is not made.
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; "
        "CREATE TABLE zel.roads (ze_row_id integer); INSERT INTO zel.roads VALUES (41), (7); "
        "GRANT SELECT ON zel.roads TO alice; "
        "CREATE TABLE zel.rivers (objectid integer); INSERT INTO zel.rivers VALUES (7); "
        "CREATE TABLE zel.lakes (ze_row_id integer); INSERT INTO zel.lakes VALUES (5); "
        "CREATE TABLE zel.a3 (ze_row_id integer); INSERT INTO zel.a3 VALUES (60); "
        "INSERT INTO zel.table_registry (registration_id, database_name, owner, table_name, "
        "rowid_column, object_flags, registration_date, minimum_id) VALUES "
        "(1, " +
        d +
        ", 'ZEL', 'ROADS', 'ZE_ROW_ID', 2, 0, 100), "
        "(2, " +
        d +
        ", 'ZEL', 'RIVERS', 'OBJECTID', 5, 0, NULL), "
        "(3, " +
        d +
        ", 'ZEL', 'LAKES', 'ZE_ROW_ID', 10, 0, NULL), "
        "(4, " +
        d +
        ", 'ZEL', 'GONE', 'ZE_ROW_ID', 2, 0, NULL), "
        "(5, " +
        d +
        ", 'ALICE', 'PARKS', 'ZE_ROW_ID', 2, 0, NULL), "
        "(6, " +
        d +
        ", 'ZEL', 'IMAGES', NULL, 64, 0, NULL); "
        "INSERT INTO zel.layers (layer_id, database_name, owner, table_name, spatial_column, "
        "eflags, layer_mask, minx, miny, maxx, maxy, srid, base_layer_id) VALUES (3, 'DB', "
        "'ZEL', 'RIVERS', 'SHAPE', 0, 0, 0, 0, 1, 1, 1, 0); "
        "INSERT INTO zel.raster_columns (rastercolumn_id, database_name, owner, table_name, "
        "raster_column, cdate, base_rastercolumn_id, rastercolumn_mask) VALUES (9, " +
        d + ", 'ZEL', 'IMAGES', 'RASTER', 0, 0, 0)"));

    ASSERT_EQ(DBS_upgrade(a.get(), 0), 0) << a.text();
    // Each generator table is reduced to "table:type:base:last", taking the base rows, which are
    // marked by num_ids = -1.
    const std::string bases =
        "SELECT string_agg(t || ':' || id_type || ':' || base_id || ':' || last_id, ',' ORDER BY "
        "t) FROM (SELECT 'i1' t, * FROM zel.i1 UNION ALL SELECT 'i2', * FROM zel.i2 UNION ALL "
        "SELECT 'i3', * FROM zel.i3) g WHERE num_ids = -1";
    // i1 starts at 100 because the registered minimum beats 41 + 1; i2 at 7 + 1 = 8; i3 at 60 + 1
    // = 61, from the adds table and not from the 5 in zel.lakes.
    EXPECT_EQ(db.rows(bases), "i1:2:100:100,i2:2:8:8,i3:2:61:61");
    // alice was granted SELECT on zel.roads alone, so her right on zel.i1 must have come from the
    // upgrade carrying the table's grants over.
    EXPECT_EQ(db.rows("SELECT has_table_privilege('alice', 'zel.i1', 'SELECT')"), "t");
    const std::string log = readLog(a.dir);
    for (const std::string& line : std::vector<std::string>{
             "Upgrade Type:   schema\n",
             "Successfully created layer cache for 10 layers (rounded up).\n",
             "Scan found ZEL.ROADS (1): / ZEL-maintained row ids \n",
             "Row id generator successfully created for table " + dbname +
                 ".ZEL.ROADS (1) with a starting id of 100.\n",
             "Fid generator successfully created for layer " + dbname +
                 ".ZEL.RIVERS,SHAPE (3) with a starting id of 8.\n",
             "with a starting id of 61.\n", "Table " + dbname + ".ZEL.GONE not found.\n",
             "Not upgrading " + dbname + ".ALICE.PARKS (5), not owner",
             "Table " + dbname + ".ZEL.ZEL_ras_9 not found.\n", "\nUpgrade Finish: "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // A second upgrade finds every generator.
    ASSERT_EQ(DBS_upgrade(a.get(), 0), 0) << a.text();
    // The same string as before shows that existing base rows were neither moved on nor doubled.
    EXPECT_EQ(db.rows(bases), "i1:2:100:100,i2:2:8:8,i3:2:61:61");
    // A later upgrade appends to the log, so cutting off the length read before leaves the text of
    // the second run alone.
    const std::string again = readLog(a.dir).substr(log.size());
    EXPECT_NE(again.find("Row id generator " + dbname + ".ZEL.I1 for table " + dbname +
                         ".ZEL.ROADS (1) already exists.\n"),
              std::string::npos)
        << again;
    EXPECT_NE(again.find("Fid generator " + dbname + ".ZEL.I2 for layer"), std::string::npos);
    EXPECT_EQ(again.find("successfully created"), std::string::npos) << again;

    // Only zel upgrades the instance.
    ASSERT_NE(std::getenv("ORA_TEST_ALICE_PASSWORD"), nullptr);
    OwnConn b(db, "alice");
    ASSERT_TRUE(b.connected) << b.text();
    // The argument 1 is logged as type "instance" where 0 gave "schema". The refusal still writes
    // its start and finish lines, and they land in the folder of the first connection because
    // ZELHOME still names it.
    EXPECT_EQ(DBS_upgrade(b.get(), 1), -25);
    const std::string refused = readLog(a.dir).substr(log.size() + again.size());
    EXPECT_NE(refused.find("Upgrade Type:   instance\n"), std::string::npos) << refused;
    EXPECT_NE(refused.find("Upgrade must be run as 'zel' user.\n\nUpgrade Finish: "),
              std::string::npos)
        << refused;
}

// Calls the generator functions directly with a hand-made registration. Owner ZEL and id 3 are
// enough to arrive at zel.i3, so makeInstance and its registry tables are not needed.
TEST_F(Db2Upgrade, GeneratorsCreatedByIdType) {
    DB2_NEED_PG();
    OwnDb db;
    ASSERT_TRUE(db.ok) << db.why;
    OwnConn a(db);
    ASSERT_TRUE(a.connected) << a.text();
    ZE_REGINFO reg{};
    reg.id = 3;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"LAKES");
    // Type 1 is served as type 2; an XML column's type as it is.
    ASSERT_EQ(DBS_generator_create(a.get(), 1, &reg, 10), 0) << a.text();
    ASSERT_EQ(DBS_generator_create(a.get(), 1001, &reg, 20), 0) << a.text();
    // Type 2 already has its base row, made by the call with type 1, so this answers -62; type 5
    // is refused with -1. The query below shows that neither call left a row.
    EXPECT_EQ(DBS_generator_create(a.get(), 2, &reg, 30), -62);
    EXPECT_EQ(DBS_generator_create(a.get(), 5, &reg, 30), -1);
    EXPECT_EQ(db.rows("SELECT string_agg(id_type || ':' || base_id || ':' || num_ids || ':' || "
                      "last_id, ',' ORDER BY id_type) FROM zel.i3"),
              "2:10:-1:10,1001:20:-1:20");
    EXPECT_TRUE(DBS_generator_exists(a.get(), 2, u"ZEL.I3"));
    // A table without the base row of a type gets only that row.
    ASSERT_TRUE(db.exec("DELETE FROM zel.i3 WHERE id_type = 2"));
    ASSERT_EQ(DBS_generator_create(a.get(), 2, &reg, 40), 0) << a.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.i3"), "2");
}

// ROADS is upgraded before RIVERS fails, which shows that work done before an error is not rolled
// back with it.
TEST_F(Db2Upgrade, AFailedReadEndsTheUpgradeAndKeepsWhatWasMade) {
    DB2_NEED_PG();
    OwnDb db;
    ASSERT_TRUE(db.ok) << db.why;
    OwnConn a(db);
    ASSERT_TRUE(a.connected) << a.text();
    std::string dbname;
    ASSERT_NO_FATAL_FAILURE(makeInstance(db, a, false, &dbname));
    // The second table has no column of its registered row-id column's name.
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; CREATE TABLE zel.roads (ze_row_id integer); CREATE TABLE zel.rivers (a "
        "integer); INSERT INTO zel.table_registry (registration_id, database_name, owner, "
        "table_name, rowid_column, object_flags, registration_date) VALUES (1, '" +
        dbname + "', 'ZEL', 'ROADS', 'ZE_ROW_ID', 2, 0), (2, '" + dbname +
        "', 'ZEL', 'RIVERS', 'OBJECTID', 2, 0)"));
    const int rc = DBS_upgrade(a.get(), 0);
    EXPECT_LT(rc, 0);
    // zel.roads is empty and its registration has no minimum id, so its generator starts at 1.
    EXPECT_EQ(db.rows("SELECT base_id FROM zel.i1 WHERE num_ids = -1"), "1");
    // The log must name the same code that the call returned, along with the column and table that
    // could not be read, and must still be closed with its finish line.
    const std::string log = readLog(a.dir);
    EXPECT_NE(log.find("Error " + std::to_string(rc) +
                       " in determining max row id (OBJECTID) for table " + dbname +
                       ".ZEL.RIVERS (2)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nUpgrade Finish: "), std::string::npos);
}

} // namespace
