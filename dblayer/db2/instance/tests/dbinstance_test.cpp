// The instance's identity, counts, numbers in use, largest ids and release
// record, answered from system tables that the test makes in its database.

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "zelconfig.h"
#include "zelutil.h"
#include "zelwstr.h"

using db2test::Db2Conn;
using db2test::narrow;

class Db2InstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db2test::Db2TestDb& db = db2test::Db2TestDb::get();
        if (!db.ok)
            return;
        ASSERT_TRUE(db.exec(
            "DROP TABLE IF EXISTS zel.layers, zel.metadata, zel.raster_columns, zel.states, "
            "zel.versions, zel.locators, zel.version; "
            "CREATE SCHEMA IF NOT EXISTS db2gse; GRANT USAGE ON SCHEMA db2gse TO PUBLIC; "
            "DROP TABLE IF EXISTS db2gse.st_geometry_columns; "
            "CREATE TABLE db2gse.st_geometry_columns (table_schema varchar(128), "
            "table_name varchar(128), column_name varchar(128), srs_id integer); "
            "GRANT SELECT ON db2gse.st_geometry_columns TO PUBLIC; "
            "CREATE TABLE zel.layers (layer_id integer, owner varchar(32), "
            "table_name varchar(160), spatial_column varchar(32)); "
            "CREATE TABLE zel.metadata (record_id integer, object_name varchar(160), "
            "object_owner varchar(32), object_type integer); "
            "CREATE TABLE zel.raster_columns (rastercolumn_id integer); "
            "CREATE TABLE zel.states (state_id bigint); "
            "CREATE TABLE zel.locators (locator_id integer); "
            "ALTER TABLE zel.layers OWNER TO zel; ALTER TABLE zel.metadata OWNER TO zel; "
            "ALTER TABLE zel.raster_columns OWNER TO zel; ALTER TABLE zel.states OWNER TO zel; "
            "ALTER TABLE zel.locators OWNER TO zel"));
        ASSERT_EQ(conn_.connect().status, 0) << conn_.text();
        const std::u16string name = db2test::w(db.database);
        std::memcpy(conn_->current_database, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    }
    // The program's other tests make these tables in their own forms.
    void TearDown() override {
        if (!db2test::Db2TestDb::get().ok || !conn_.connected)
            return;
        db_disconnect(conn_.get());
        db2test::Db2TestDb::get().exec(
            "DROP TABLE IF EXISTS zel.layers, zel.metadata, zel.raster_columns, zel.states, "
            "zel.versions, zel.locators, zel.version, db2gse.st_geometry_columns");
    }
    // Runs as the superuser after ending the connection's transaction, which
    // holds the locks of what it read.
    bool exec(const std::string& sql) {
        db_transaction_commit(conn_.get());
        return db2test::Db2TestDb::get().exec(sql);
    }

    Db2Conn conn_;
};

TEST_F(Db2InstanceTest, TheConnectedUserAndTheAdministrator) {
    DB2_NEED_PG();
    WCHAR out[40] = u"untouched";
    ASSERT_EQ(DB_instance_get_real_user(conn_.get(), out), 0) << conn_.text();
    EXPECT_EQ(narrow(out), "untouched"); // the first answer goes to the record only
    EXPECT_EQ(ZES_wstrcasecmp(conn_->current_user, u"ZEL"), 0) << narrow(conn_->current_user);
    ASSERT_EQ(DB_instance_get_real_user(conn_.get(), out), 0);
    EXPECT_EQ(ZES_wstrcmp(out, conn_->current_user), 0);
    DB_instance_get_admin_user(conn_.get(), out);
    EXPECT_EQ(narrow(out), "ZEL");

    const struct {
        const char16_t* user;
        int admin;
    } users[] = {{u"zel", 1}, {u"Zel", 1}, {u"ZEL", 1}, {u"zel2", 0}, {u"", 0}, {nullptr, 0}};
    for (const auto& u : users)
        EXPECT_EQ(DB_instance_user_is_zel_admin(conn_.get(), u.user), u.admin) << narrow(u.user);
    EXPECT_EQ(DB_instance_check_password(u"anything"), 0);

    EXPECT_EQ(DB_instance_check_dba_password(conn_.get(), u"secret"), -1);
    conn_->opened_as_dba = 1;
    ZES_wstrcpy(conn_->admin_password, u"SECRET");
    EXPECT_EQ(DB_instance_check_dba_password(conn_.get(), u"secret"), 0);
    EXPECT_EQ(DB_instance_check_dba_password(conn_.get(), u"SeCrEt"), 0);
    EXPECT_EQ(DB_instance_check_dba_password(conn_.get(), u"secrets"), -93);
}

TEST_F(Db2InstanceTest, LayerCountTakesSingleSpatialColumnsThatAreNoLayersYet) {
    DB2_NEED_PG();
    ASSERT_TRUE(exec(
        "INSERT INTO zel.layers VALUES (1, 'ZEL', 'PARCELS', 'SHAPE'), (2, 'ZEL', 'RIVERS', "
        "'SHAPE'), (3, 'ZEL', 'A7', 'SHAPE'); "
        "INSERT INTO db2gse.st_geometry_columns VALUES "
        "('ZEL', 'PARCELS', 'SHAPE', 1), ('ZEL', 'RIVERS', 'SHAPE', 1), ('ZEL', 'A7', 'SHAPE', 1), "
        "('ZEL', 'ROADS', 'SHAPE', 1), ('ZEL', 'A12', 'SHAPE', 1), ('ZEL', 'A0', 'SHAPE', 1), "
        "('ZEL', 'A12X', 'SHAPE', 1), ('ZEL', 'NOSRS', 'SHAPE', NULL), "
        "('ZEL', 'TWO', 'G1', 1), ('ZEL', 'TWO', 'G2', 1)"));
    // Unregistered and counted: ROADS, A0, A12X; A12 is an adds table; NOSRS
    // has no spatial reference; TWO has two spatial columns.
    int32_t count = -1;
    ASSERT_EQ(DB_instance_get_layer_count(conn_.get(), &count), 0) << conn_.text();
    EXPECT_EQ(count, 6);
    ServerConfigRecord config{};
    config.disableautoreg = 1;
    conn_->server_config = &config;
    ASSERT_EQ(DB_instance_get_layer_count(conn_.get(), &count), 0);
    EXPECT_EQ(count, 3);
    conn_->server_config = nullptr;

    ASSERT_TRUE(exec("DROP TABLE db2gse.st_geometry_columns"));
    ASSERT_EQ(DB_instance_get_layer_count(conn_.get(), &count), -51);
    EXPECT_EQ(count, 3); // the count of LAYERS stays
    EXPECT_EQ(conn_->xerr.zel_error, -51);
}

TEST_F(Db2InstanceTest, MetadataRasterColumnAndStateCounts) {
    DB2_NEED_PG();
    ASSERT_TRUE(exec("INSERT INTO zel.metadata VALUES (1, 'ROADS', 'ZEL', 1), "
                     "(2, 'ROADS', 'ZEL', 2), (3, 'ROADS', 'OTHER', 1), (4, 'RIVERS', 'ZEL', 1); "
                     "INSERT INTO zel.raster_columns VALUES (1), (2); "
                     "INSERT INTO zel.states SELECT generate_series(0, 6)"));
    ASSERT_EQ(DB_instance_get_real_user(conn_.get(), nullptr), 0);
    const struct {
        const char16_t* where;
        int32_t count;
    } wheres[] = {{nullptr, 4},
                  {u"", 4},
                  {u"  where object_type = 1", 3},
                  {u"\tWHERE object_owner = 'ZEL'", 3},
                  {u"object_name = 'RIVERS'", 1}};
    for (const auto& c : wheres) {
        int32_t count = -1;
        ASSERT_EQ(DB_instance_get_metadata_count(conn_.get(), c.where, &count), 0)
            << narrow(c.where) << conn_.text();
        EXPECT_EQ(count, c.count) << narrow(c.where);
    }
    const struct {
        const char16_t* table;
        int32_t count;
    } tables[] = {{u"roads", 2}, {u"other.roads", 1}, {u"ZEL.RIVERS", 1}, {u"lakes", 0}};
    for (const auto& c : tables) {
        int32_t count = -1;
        ASSERT_EQ(DB_instance_get_metadata_count_by_table(conn_.get(), c.table, &count), 0)
            << narrow(c.table) << conn_.text();
        EXPECT_EQ(count, c.count) << narrow(c.table);
    }
    int32_t count = -1;
    ASSERT_EQ(DB_instance_get_rascol_count(conn_.get(), &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(DB_instance_get_state_count(conn_.get(), &count), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(DB_instance_get_metadata_count(conn_.get(), u"no_such_column = 1", &count), -51);
    EXPECT_EQ(count, 0);
}

TEST_F(Db2InstanceTest, NumbersInUseAsBitmaps) {
    DB2_NEED_PG();
    ASSERT_TRUE(
        exec("INSERT INTO zel.layers (layer_id) SELECT g * 3 FROM generate_series(1, 150) g; "
             "INSERT INTO zel.raster_columns VALUES (2), (5)"));
    ZES_BITMAP* bits = nullptr;
    ASSERT_EQ(DB_instance_get_layer_number_bitmap(conn_.get(), 450, &bits), 0) << conn_.text();
    ASSERT_NE(bits, nullptr);
    for (int n = 1; n <= 450; ++n)
        EXPECT_EQ(ZES_Bitmap_Test(bits, n - 1, nullptr), n % 3 == 0 ? 1 : 0) << n;
    ZES_Bitmap_Destroy(bits);
    ASSERT_EQ(DB_instance_get_rascol_number_bitmap(conn_.get(), 5, &bits), 0);
    EXPECT_EQ(ZES_Bitmap_Scan(bits, 0, 1), 1);
    EXPECT_EQ(ZES_Bitmap_Scan(bits, 2, 1), 4);
    ZES_Bitmap_Destroy(bits);

    bits = reinterpret_cast<ZES_BITMAP*>(&bits);
    EXPECT_EQ(DB_instance_get_layer_number_bitmap(conn_.get(), 449, &bits), -28);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(DB_instance_get_rascol_number_bitmap(conn_.get(), 4, &bits), -227);
    EXPECT_EQ(DB_instance_get_layer_number_bitmap(conn_.get(), 0, &bits), -12);
    // The refused read leaves no lock behind on the second connection.
    ASSERT_TRUE(exec("INSERT INTO zel.raster_columns VALUES (0)"));
    EXPECT_EQ(DB_instance_get_rascol_number_bitmap(conn_.get(), 10, &bits), -227);
    EXPECT_EQ(bits, nullptr);
    ASSERT_TRUE(exec("DROP TABLE zel.raster_columns"));
    EXPECT_EQ(DB_instance_get_rascol_number_bitmap(conn_.get(), 10, &bits), -51);
    EXPECT_EQ(bits, nullptr);
    EXPECT_NE(conn_.text().find("DB_instance_get_rascol_number_bitmap: "), std::string::npos);
}

TEST_F(Db2InstanceTest, LargestIds) {
    DB2_NEED_PG();
    int64_t state = -1;
    ASSERT_EQ(DB_instance_get_max_state_id(conn_.get(), &state), 0) << conn_.text();
    EXPECT_EQ(state, 0);
    ASSERT_TRUE(exec("INSERT INTO zel.states VALUES (4), (3000000000), (12); "
                     "INSERT INTO zel.metadata (record_id) VALUES (8), (41); "
                     "INSERT INTO zel.locators VALUES (17)"));
    ASSERT_EQ(DB_instance_get_max_state_id(conn_.get(), &state), 0);
    EXPECT_EQ(state, 3000000000LL);
    int32_t id = -1;
    ASSERT_EQ(DB_instance_get_max_metadata_id(conn_.get(), &id), 0);
    EXPECT_EQ(id, 41);
    ASSERT_EQ(DB_instance_get_max_locator_id(conn_.get(), &id), 0);
    EXPECT_EQ(id, 17);
    id = -1;
    EXPECT_NE(DB_instance_get_max_version_id(conn_.get(), &id), 0); // no VERSIONS table
    EXPECT_EQ(id, 0);
}

TEST_F(Db2InstanceTest, ReleaseRecordCreatedReadAndUpdated) {
    DB2_NEED_PG();
    DB_InstanceRelease read{};
    EXPECT_EQ(DB_instance_get_release(conn_.get(), &read), -88);

    DB_InstanceRelease release{9, 2, 1, {}, 92011, 92005};
    ZES_wstrcpy(release.description, u"9.2 release");
    auto storage = std::make_unique<DB_SysTabStorage>();
    std::memset(storage.get(), 0, sizeof *storage);
    storage->marker = 100;
    ASSERT_EQ(DB_instance_release_table_create(conn_.get(), &release, storage.get()), 0)
        << conn_.text();
    EXPECT_EQ(db2test::Db2TestDb::get().value(
                  "SELECT has_table_privilege('public', 'zel.version', 'SELECT')"),
              "t");
    ASSERT_EQ(DB_instance_get_release(conn_.get(), &read), 0) << conn_.text();
    EXPECT_EQ(read.major, 9);
    EXPECT_EQ(read.minor, 2);
    EXPECT_EQ(read.bugfix, 1);
    EXPECT_EQ(narrow(read.description), "9.2 release");
    EXPECT_EQ(read.release, 92011);
    EXPECT_EQ(read.lowest_server_release, 92005);
    EXPECT_EQ(DB_instance_release_table_create(conn_.get(), &release, nullptr), -89);

    DB_InstanceRelease next{9, 2, 2, {}, 92012, 92011};
    ZES_wstrcpy(next.description, u"9.2 fix 2");
    ASSERT_EQ(DB_instance_update_release(conn_.get(), 91000, &next), 0); // no such row
    ASSERT_EQ(DB_instance_get_release(conn_.get(), &read), 0);
    EXPECT_EQ(read.release, 92011);
    ASSERT_EQ(DB_instance_update_release(conn_.get(), 92011, &next), 0) << conn_.text();
    ASSERT_EQ(DB_instance_get_release(conn_.get(), &read), 0);
    EXPECT_EQ(read.release, 92012);
    EXPECT_EQ(read.bugfix, 2);
    EXPECT_EQ(narrow(read.description), "9.2 fix 2");

    // A table of the older form: five columns, the caller's lowest release kept.
    ASSERT_TRUE(exec("ALTER TABLE zel.version DROP COLUMN zelsvr_rel_low"));
    read.lowest_server_release = 4242;
    ASSERT_EQ(DB_instance_get_release(conn_.get(), &read), 0) << conn_.text();
    EXPECT_EQ(read.release, 92012);
    EXPECT_EQ(read.lowest_server_release, 4242);
    ASSERT_TRUE(exec("DELETE FROM zel.version"));
    EXPECT_EQ(DB_instance_get_release(conn_.get(), &read), 110);
    ASSERT_TRUE(exec("DROP TABLE zel.version"));
    EXPECT_EQ(DB_instance_update_release(conn_.get(), 92012, &next), -88);
}

TEST_F(Db2InstanceTest, AUserNameThatNeedsQuotesIsQuotedUnlessItHasThirtyCharacters) {
    DB2_NEED_PG();
    const std::string pw = "q-user-pw";
    const struct {
        std::string name; // lower case: as PostgreSQL keeps it
        int rc;
        std::string stored;
    } users[] = {{"zel user with blanks 012345678", -1, "zel user with blanks 012345678"},
                 {"zel user with blanks 01234567", 0, "\"zel user with blanks 01234567\""}};
    for (const auto& u : users) {
        ASSERT_EQ(u.name.size(), u.rc == -1 ? 30u : 29u);
        db2test::Db2TestDb::get().exec("DROP ROLE IF EXISTS \"" + u.name + "\"");
        ASSERT_TRUE(db2test::Db2TestDb::get().exec("CREATE ROLE \"" + u.name +
                                                   "\" LOGIN PASSWORD '" + pw + "'"));
        {
            Db2Conn quoted;
            ASSERT_EQ(quoted.connect(u.name, &pw).status, 0) << quoted.text();
            EXPECT_EQ(DB_instance_get_real_user(quoted.get(), nullptr), u.rc);
            EXPECT_EQ(narrow(quoted->current_user), u.stored);
        }
        db2test::Db2TestDb::get().exec("DROP ROLE IF EXISTS \"" + u.name + "\"");
    }
}
