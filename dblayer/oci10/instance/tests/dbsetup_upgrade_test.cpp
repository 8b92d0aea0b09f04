// The release upgrade on the test cluster: an instance installed through
// the set-up entry and then taken back to an older release's layout (the
// state tree with its encoded lineages and without STATE_LINEAGES,
// versions without ids, a log-file table of an older release, tables and
// configuration rows that release did not have) is brought to the present
// release by the set-up entry with its states, versions and rows intact.

#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbinstance_io.h"
#include "dbregistry_upgrade.h"
#include "dbsetup.h"
#include "dbstate_read.h"
#include "zelrecdefs.h"

using namespace insttest;

namespace {

// An instance of this release installed into zel's empty schema in a
// database of the test's own through the set-up entry, the engine home's
// keyword file holding the text given.
struct Installed {
    OwnDatabase own;
    TestDatabaseSessions sessions;
    TempHome home;
    std::u16string pw = passwordOf("zel");
    std::u16string home_w;
    DB_SETUP_REQUEST request{};
    bool ready = false;
    explicit Installed(const char* keywords) {
        if (!own.ok)
            return;
        if (keywords != nullptr)
            home.write("dbtune.zel", keywords);
        grantSystemPrivileges("ZEL");
        home_w = W(home.path.c_str());
        request = installRequest(pw, home_w);
        ready = DB_velzel_setup(request) == 0;
        // The release upgrade rewrites the VERSION row while the
        // administration program leaves Upgrade_release 1 (a set-up of a
        // current instance clears it).
        Upgrade_release = 1;
        request.operation = DB_SETUP_UPGRADE;
    }
    ~Installed() { Upgrade_release = 1; }
};

// Every row of a query, fields joined by "|".
std::vector<std::string> rowsOf(const std::string& sql) {
    settle();
    vertest::PgAdmin pg;
    return pg.rows(sql);
}

// The installed instance of zel taken back to release 9.2.0 of 92008 as
// the older layouts had it: STATES with the encoded lineage and no lineage
// names (the states 0 - 1 - 2 and 0 - 3), no STATE_LINEAGES, VERSIONS
// without ids (DEFAULT on state 0, V2 on state 2), no archive registry, a
// ZEL_LOGFILES table without the data-table and column columns, and a
// SERVER_CONFIG without the MAXGRIDSPERFEAT row that release did not know.
void olderLayout() {
    const char* const kSql[] = {
        "UPDATE zel.version SET release = 92008, description = 'older'",
        "DROP TABLE zel.state_lineages CASCADE",
        "DROP TABLE zel.states CASCADE",
        "CREATE TABLE zel.states (state_id numeric(38,0) NOT NULL, owner nvarchar2(32) NOT NULL, "
        "creation_time oracle.date NOT NULL, closing_time oracle.date, parent_state_id "
        "numeric(38,0) NOT NULL, lineage oracompat.long_raw, lineage_length numeric(38,0) NOT "
        "NULL, CONSTRAINT states_pk PRIMARY KEY (state_id))",
        "INSERT INTO zel.states VALUES (0, 'ZEL', sysdate(), sysdate(), 0, NULL, 0), (1, 'ZEL', "
        "sysdate(), sysdate(), 0, NULL, 0), (2, 'ZEL', sysdate(), NULL, 1, NULL, 0), (3, 'ZEL', "
        "sysdate(), NULL, 0, NULL, 0)",
        "ALTER TABLE zel.versions DROP CONSTRAINT versions_uk2",
        "ALTER TABLE zel.versions DROP COLUMN version_id, DROP COLUMN parent_version_id",
        "INSERT INTO zel.versions (name, owner, status, state_id, description, parent_name, "
        "parent_owner, creation_time) VALUES ('V2', 'ZEL', 1, 2, 'second', 'DEFAULT', 'ZEL', "
        "sysdate())",
        "UPDATE zel.versions SET state_id = 0 WHERE name = 'DEFAULT'",
        "DROP TABLE zel.zel_archives CASCADE",
        "DELETE FROM zel.server_config WHERE prop_name = 'MAXGRIDSPERFEAT'",
        "DROP TABLE IF EXISTS zel.zel_logfiles CASCADE",
        "CREATE TABLE zel.zel_logfiles (logfile_name nvarchar2(256) NOT NULL, logfile_id "
        "numeric(38,0) NOT NULL, logfile_data_id numeric(38,0) NOT NULL, registration_id "
        "numeric(38,0) NOT NULL, flags numeric(38,0) NOT NULL, session_tag numeric(38,0) NOT "
        "NULL)",
        "INSERT INTO zel.zel_logfiles VALUES ('ZEL.KEPT', 7, 8, 9, 2, 11)",
    };
    vertest::PgAdmin pg;
    for (const char* s : kSql)
        ASSERT_TRUE(pg.exec(s)) << s;
    // The tables stay zel's.
    for (const char* t : {"zel.states", "zel.zel_logfiles"})
        ASSERT_TRUE(pg.exec(std::string("ALTER TABLE ") + t + " OWNER TO zel"));
}

} // namespace

TEST(ReleaseUpgrade, AnOlderInstanceEndsAtThisReleaseWithItsDataIntact) {
    ORA_NEED_PG();
    Installed i("##DEFAULTS\nB_STORAGE \"PCTFREE 11\"\nEND\n");
    ASSERT_TRUE(i.ready);
    const std::string properties = one("SELECT COUNT(*) FROM zel.server_config");
    const std::string keywords = one("SELECT COUNT(*) FROM zel.dbtune");
    olderLayout();
    ASSERT_EQ(one("SELECT COUNT(*) FROM zel.server_config"),
              std::to_string(std::stoi(properties) - 1));

    // The set-up finds the older release and upgrades it.
    ASSERT_EQ(DB_velzel_setup(i.request), 0);
    EXPECT_EQ(one("SELECT major || '.' || minor || '.' || bugfix || ' ' || release || ' ' || "
                  "zelsvr_rel_low FROM zel.version"),
              "9.2.0 92011 92005");
    // The state tree: lineages derived from the parents, the encoded
    // lineage columns gone, every state kept.
    EXPECT_EQ(rowsOf("SELECT lineage_name, lineage_id FROM zel.state_lineages ORDER BY 1, 2"),
              (std::vector<std::string>{"0|0", "2|0", "2|1", "2|2", "3|0", "3|3"}));
    EXPECT_EQ(rowsOf("SELECT state_id, parent_state_id, lineage_name FROM zel.states ORDER BY 1"),
              (std::vector<std::string>{"0|0|0", "1|0|2", "2|1|2", "3|0|3"}));
    EXPECT_EQ(one("SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute WHERE "
                  "attrelid = 'zel.states'::regclass AND attnum > 0 AND NOT attisdropped"),
              "state_id,owner,creation_time,closing_time,parent_state_id,lineage_name");
    // The versions with their states, each with an id of its own.
    EXPECT_EQ(rowsOf("SELECT name, state_id, description FROM zel.versions ORDER BY name"),
              (std::vector<std::string>{"DEFAULT|0|Instance default version.", "V2|2|second"}));
    EXPECT_EQ(one("SELECT COUNT(DISTINCT version_id) FROM zel.versions"), "2");
    // What the older release lacked is there; what it had stays.
    EXPECT_EQ(one("SELECT to_regclass('zel.zel_archives') IS NOT NULL"), "t");
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.server_config"), properties);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.dbtune"), keywords);
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE keyword = 'DEFAULTS' AND "
                  "parameter_name = 'B_STORAGE'"),
              "PCTFREE 11");
    EXPECT_EQ(rowsOf("SELECT logfile_name, logfile_id, logfile_data_table, column_name FROM "
                     "zel.zel_logfiles"),
              (std::vector<std::string>{"ZEL.KEPT|7|NULL|NULL"}));

    // The upgraded instance opens and reads its states as this release
    // does.
    {
        DB_ServerLink link{};
        _DB_ConnectionRecord* conn = nullptr;
        ASSERT_EQ(
            DB_instance_open(nullptr, u"ZEL", u"", u"zel", i.pw.c_str(), &link, 0, &conn, nullptr),
            0);
        ZE_STATEINFO st{};
        ASSERT_EQ(DB_state_get_by_id(conn, 2, 1, &st), 0);
        EXPECT_EQ(st.lineage_name, 2);
        EXPECT_EQ(st.lineage_length, 2); // its ancestors 0 and 1
        std::free(st.lineage);
        db_state_reads_free(conn);
        DB_instance_close(conn);
    }

    // Set up again: the release is current, nothing changes.
    ASSERT_EQ(DB_velzel_setup(i.request), 0);
    EXPECT_EQ(one("SELECT release FROM zel.version"), "92011");
    EXPECT_EQ(rowsOf("SELECT lineage_name, lineage_id FROM zel.state_lineages ORDER BY 1, 2"),
              (std::vector<std::string>{"0|0", "2|0", "2|1", "2|2", "3|0", "3|3"}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.server_config"), properties);
}

TEST(ReleaseUpgrade, LogFileTablesOfEarlierReleasesGetTheirColumnsOrGo) {
    ORA_NEED_PG();
    insttest::Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    vertest::PgAdmin pg;
    // alice's table of the early beta (session_pool_id) goes; zel's lacks
    // the column name only.
    ASSERT_TRUE(pg.exec("DROP TABLE IF EXISTS zel.zel_logfiles CASCADE; DROP TABLE IF EXISTS "
                        "alice.zel_logfiles CASCADE"));
    ASSERT_TRUE(pg.exec("CREATE TABLE zel.zel_logfiles (logfile_name nvarchar2(256), "
                        "logfile_data_db nvarchar2(32), logfile_data_owner nvarchar2(32), "
                        "logfile_data_table nvarchar2(98)); INSERT INTO zel.zel_logfiles VALUES "
                        "('ZEL.A', NULL, NULL, 'T'); ALTER TABLE zel.zel_logfiles OWNER TO zel"));
    ASSERT_TRUE(pg.exec("CREATE TABLE alice.zel_logfiles (logfile_name nvarchar2(256), "
                        "session_pool_id numeric); ALTER TABLE alice.zel_logfiles OWNER TO zel"));
    ASSERT_EQ(DB_registered_tables_upgrade(c.get()), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(pg.rows("SELECT logfile_name, logfile_data_table, column_name FROM "
                      "zel.zel_logfiles"),
              (std::vector<std::string>{"ZEL.A|T|NULL"}));
    EXPECT_EQ(pg.one("SELECT to_regclass('alice.zel_logfiles') IS NULL"), "t");
    // Current tables are left as they are.
    ASSERT_EQ(DB_registered_tables_upgrade(c.get()), 0);
    EXPECT_EQ(pg.one("SELECT COUNT(*) FROM zel.zel_logfiles"), "1");
    EXPECT_EQ(S_table_exists(c.get(), nullptr), -66);
    EXPECT_EQ(S_table_exists(c.get(), u"SELECT nothing FROM zel.zel_logfiles"), -51);
    ASSERT_TRUE(pg.exec("DROP TABLE zel.zel_logfiles"));
}

TEST(ReleaseUpgrade, AFailingKeywordLoadDropsTheTablesItsRunMadeAndTheNextRunCompletes) {
    ORA_NEED_PG();
    Installed i("##DEFAULTS\nB_STORAGE \"PCTFREE 12\"\nEND\n");
    ASSERT_TRUE(i.ready);
    olderLayout();
    // A release without the storage keywords and the server configuration.
    {
        vertest::PgAdmin pg;
        ASSERT_TRUE(pg.exec("DROP TABLE zel.dbtune CASCADE; DROP TABLE zel.server_config CASCADE"));
    }
    // The keywords of the new DBTUNE cannot be written: both tables this run
    // made go again, and the release stays.
    db_oci_set_session_factory([] {
        return oradrv::makeFaultSession(oradrv::makePgSession(oratest::pgOptions()),
                                        {{oradrv::FaultKind::Execute, 1, 1, "insert_dbtune"}});
    });
    EXPECT_EQ(DB_velzel_setup(i.request), -1);
    EXPECT_EQ(one("SELECT to_regclass('zel.dbtune') IS NULL AND to_regclass('zel.server_config') "
                  "IS NULL"),
              "t");
    EXPECT_EQ(one("SELECT release FROM zel.version"), "92008");
    // Without the fault the next run makes and loads both and ends at this
    // release.
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    ASSERT_EQ(DB_velzel_setup(i.request), 0);
    EXPECT_EQ(one("SELECT release FROM zel.version"), "92011");
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE keyword = 'DEFAULTS' AND "
                  "parameter_name = 'B_STORAGE'"),
              "PCTFREE 12");
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.server_config"), "40");
}

TEST(ReleaseUpgrade, ALayersTableOfReleaseThreeIsRebuiltAndTheRegistryFilledFromIt) {
    ORA_NEED_PG();
    Installed i(nullptr);
    ASSERT_TRUE(i.ready);
    const std::u16string& pw = i.pw;
    // LAYERS as release 3 kept it (no layer mask), and no TABLE_REGISTRY.
    {
        vertest::PgAdmin pg;
        ASSERT_TRUE(pg.exec(
            "DROP TABLE zel.layers CASCADE; DROP TABLE zel.table_registry CASCADE; CREATE TABLE "
            "zel.layers (layer_id integer, description varchar(64), gsize float8, gsize2 "
            "float8, gsize3 float8, minx float8, miny float8, maxx float8, maxy float8, minz "
            "float8, minm float8, maxz float8, maxm float8, eflags bigint, table_name "
            "varchar(160), owner varchar(32), spatial_column varchar(32), cdate integer, "
            "layer_config varchar(32), optimal_array_size integer, stats_date integer, "
            "minimum_id integer, falsex float8, falsey float8, xyunits float8, falsez float8, "
            "zunits float8, falsem float8, munits float8, coord_ref_system varchar(1024)); "
            "ALTER TABLE zel.layers OWNER TO zel; INSERT INTO zel.layers VALUES (13, 'wells', 2, "
            "0, 0, -7, -8, 70, 80, 1, 2, 3, 4, 8388626, 'WELLS', 'ZEL', 'SHAPE', 99, NULL, 0, "
            "NULL, 1, -10, -20, 250, 0, 1, 0, 1, NULL)"));
    }
    _DB_ConnectionRecord* conn = nullptr;
    ASSERT_EQ(
        S_connect_as_admin("oracle10g", u"zel", u"", u"ZEL", u"zel", pw.c_str(), nullptr, &conn),
        0);
    EXPECT_EQ(ADM_upgrade_table_schema(conn, 1, 0, nullptr), 0);
    db_transaction_commit(conn);
    DB_instance_close(conn);
    EXPECT_EQ(one("SELECT string_agg(layer_id || ':' || table_name || ':' || spatial_column || ':' "
                  "|| minx || ':' || maxy, ',') FROM zel.layers"),
              "13:WELLS:SHAPE:-7:80");
    EXPECT_EQ(one("SELECT to_regclass('zel.layers_30') IS NULL"), "t");
    EXPECT_EQ(one("SELECT string_agg(owner || '.' || table_name, ',') FROM zel.table_registry"),
              "ZEL.WELLS");
    // The catalogue is current now: a second run changes nothing.
    ASSERT_EQ(
        S_connect_as_admin("oracle10g", u"zel", u"", u"ZEL", u"zel", pw.c_str(), nullptr, &conn),
        0);
    EXPECT_EQ(ADM_upgrade_table_schema(conn, 1, 0, nullptr), 0);
    DB_instance_close(conn);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.layers"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.table_registry"), "1");
}

TEST(ReleaseUpgrade, ShapeColumnsOfAnOlderColumnRegistryGetTheFlagsOfTheirLayersStorage) {
    ORA_NEED_PG();
    Installed i(nullptr);
    ASSERT_TRUE(i.ready);
    // Three layers of the kinds binary (1), blob (4) and spatial type (16 and
    // 8: 16 wins), their shape columns with release 9.0.1's flags; a column
    // already in the present form; a layer of no known kind.
    {
        vertest::PgAdmin pg;
        ASSERT_TRUE(pg.exec("INSERT INTO zel.spatial_references (srid, falsex, falsey, xyunits, "
                            "falsez, zunits, falsem, munits, object_flags, srtext) VALUES (1, 0, "
                            "0, 1, 0, 1, 0, 1, 0, 'UNKNOWN')"));
        ASSERT_TRUE(pg.exec(
            "INSERT INTO zel.layers (layer_id, owner, table_name, spatial_column, eflags, "
            "layer_mask, gsize1, gsize2, gsize3, minx, miny, maxx, maxy, cdate, minimum_id, srid, "
            "base_layer_id) VALUES (1, 'ZEL', 'A', 'SHAPE', 1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, "
            "0), (2, 'ZEL', 'B', 'SHAPE', 4, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0), (3, 'ZEL', 'C', "
            "'SHAPE', 24, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0), (4, 'ZEL', 'D', 'SHAPE', 4, 0, 1, "
            "0, "
            "0, 0, 0, 1, 1, 0, 1, 1, 0)"));
        ASSERT_TRUE(pg.exec(
            "INSERT INTO zel.column_registry (table_name, owner, column_name, zel_type, "
            "object_flags) VALUES ('A', 'ZEL', 'SHAPE', 8, 4), ('B', 'ZEL', 'SHAPE', 8, 0), ('C', "
            "'ZEL', 'SHAPE', 8, 4), ('D', 'ZEL', 'SHAPE', 8, 131076), ('A', 'ZEL', 'NAME', 5, 4)"));
    }
    _DB_ConnectionRecord* conn = nullptr;
    ASSERT_EQ(
        S_connect_as_admin("oracle10g", u"zel", u"", u"ZEL", u"zel", i.pw.c_str(), nullptr, &conn),
        0);
    EXPECT_EQ(DB_instance_column_regsitry_migrate90(conn, nullptr, 90001), 0);
    db_transaction_commit(conn);
    EXPECT_EQ(rowsOf("SELECT table_name, column_name, object_flags FROM zel.column_registry "
                     "WHERE owner = 'ZEL' AND table_name IN ('A', 'B', 'C', 'D') ORDER BY 1, 2"),
              (std::vector<std::string>{"A|NAME|4", "A|SHAPE|65540", "B|SHAPE|32772",
                                        "C|SHAPE|262148", "D|SHAPE|131076"}));
    // A layer of no known storage stops the migration.
    {
        vertest::PgAdmin pg;
        ASSERT_TRUE(pg.exec("UPDATE zel.layers SET eflags = 2 WHERE layer_id = 1; UPDATE "
                            "zel.column_registry SET object_flags = 4 WHERE table_name = 'A'"));
    }
    EXPECT_EQ(DB_instance_column_regsitry_migrate90(conn, nullptr, 90001), -51);
    db_transaction_rollback(conn);
    DB_instance_close(conn);
}
