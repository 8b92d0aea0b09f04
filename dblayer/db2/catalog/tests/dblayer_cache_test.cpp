// Privileges on tables and the spatial index of a layer on the test
// cluster: the privileges of the connection's user and of a second role,
// granted and revoked, checked against PostgreSQL's own answer; the grid
// sizes of a layer from its spatial index and from the metadata; the
// privileges of a registration list and of a walk over every layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Db2TestEnv.h"
#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dbregistry_io_perms.h"
#include "dbstream.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

#include "GseTestDb.h"

namespace {

// Roles belong to the cluster: another program may make them at the same
// time.
const char kRoles[] =
    "DO $$ BEGIN CREATE ROLE db2t_own NOLOGIN; EXCEPTION WHEN duplicate_object OR "
    "unique_violation THEN NULL; END $$; DO $$ BEGIN CREATE ROLE db2t_u2 LOGIN; EXCEPTION WHEN "
    "duplicate_object OR unique_violation THEN NULL; END $$; DROP SCHEMA IF EXISTS db2t_own "
    "CASCADE; CREATE SCHEMA db2t_own AUTHORIZATION db2t_own; CREATE TABLE db2t_own.t1 (a int); "
    "CREATE TABLE db2t_own.t2 (a int); ALTER TABLE db2t_own.t1 OWNER TO db2t_own; ALTER TABLE "
    "db2t_own.t2 OWNER TO db2t_own; DROP TABLE IF EXISTS zel.roads; CREATE TABLE zel.roads "
    "(shape bytea); ALTER TABLE zel.roads OWNER TO zel";

// What PostgreSQL says the role holds on the table, as a mask.
int pgMask(gsetest::GseDb& db, const std::string& role, const std::string& table) {
    // The terms are added up inside one SELECT, so PostgreSQL returns a single number in one row
    // and atoi can read the whole mask.
    std::string sql = "SELECT 0";
    // The order fixes the bits, since kind i adds 2 << i: SELECT 2, UPDATE 4, INSERT 8, DELETE 16.
    // All four make 30, the value expected below for an owner. Reordering this list would change
    // every mask.
    const char* kinds[4] = {"SELECT", "UPDATE", "INSERT", "DELETE"};
    for (int i = 0; i < 4; ++i)
        sql += " + (CASE WHEN has_table_privilege('" + role + "', '" + table + "', '" + kinds[i] +
               "') THEN " + std::to_string(2 << i) + " ELSE 0 END)";
    return std::atoi(db.rows(sql).c_str());
}

// Asks for the connection's own user, which is what the null user name stands for. The -1 start
// value separates an output that was never written from 0, which is a real answer here.
LONG mine(_DB_ConnectionRecord* conn, const WCHAR* table, int* rc) {
    LONG p = -1;
    *rc = db_get_access_info_table(conn, nullptr, table, &p);
    return p;
}

// Asks the same question for a named user over the same connection, with the same -1 marker.
LONG theirs(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* table, int* rc) {
    LONG p = -1;
    *rc = db_get_user_access_info_table(conn, user, table, &p);
    return p;
}

} // namespace

TEST(Db2LayerPrivileges, OfTheUserOfPublicOfASecondRoleAndOfAnAdministrator) {
    GSE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // The script drops and recreates the schema and its tables, so grants left by an earlier run
    // vanish with the old tables and each test starts from none. The roles themselves persist,
    // which is why creating them tolerates duplicates.
    ASSERT_TRUE(db.exec(kRoles));
    int rc = 0;
    // Owner: everything, without a catalogue question.
    EXPECT_EQ(mine(conn, u"ROADS", &rc), 30);
    EXPECT_EQ(rc, 0);
    // A null access_query shows that the ownership answer was reached without leaving a statement
    // on the connection.
    EXPECT_EQ(conn->access_query, nullptr);
    // A table name without an owner is looked up under the user asked about, so T1 here is
    // DB2T_OWN's own table.
    EXPECT_EQ(theirs(conn, u"DB2T_OWN", u"T1", &rc), 30);

    // Nothing granted: -25.
    EXPECT_EQ(mine(conn, u"DB2T_OWN.T1", &rc), 0);
    // Holding nothing is reported twice: the return code is -25 and the mask is written as 0, not
    // left at -1.
    EXPECT_EQ(rc, -25);
    // A grantable grant counts; PUBLIC's grants count for every user.
    ASSERT_TRUE(db.exec("GRANT SELECT ON db2t_own.t1 TO zel WITH GRANT OPTION; GRANT UPDATE ON "
                        "db2t_own.t1 TO zel; GRANT INSERT ON db2t_own.t1 TO PUBLIC"));
    // Makes sure the catalogue really shows the grantable form G for SELECT, otherwise the next
    // check would not prove that G counts as held.
    EXPECT_EQ(db.rows("SELECT selectauth FROM syscat.tabauth WHERE grantee = 'ZEL' AND tabname = "
                      "'T1'"),
              "G");
    EXPECT_EQ(mine(conn, u"DB2T_OWN.T1", &rc), pgMask(db, "zel", "db2t_own.t1"));
    EXPECT_EQ(rc, 0);
    // Pins the mask to a number as well, so two equal but wrong answers cannot pass: SELECT 2 and
    // UPDATE 4 from zel's grants plus INSERT 8 from PUBLIC.
    EXPECT_EQ(pgMask(db, "zel", "db2t_own.t1"), 14);

    // A second role: granted, asked for, revoked; the user's own statement
    // is made again afterwards.
    ASSERT_TRUE(db.exec("GRANT DELETE ON db2t_own.t2 TO db2t_u2"));
    // Only DELETE is held on T2, 2 << 3 = 16; PUBLIC's INSERT was granted on T1 alone.
    EXPECT_EQ(theirs(conn, u"DB2T_U2", u"DB2T_OWN.T2", &rc), 16);
    EXPECT_EQ(theirs(conn, u"DB2T_U2", u"DB2T_OWN.T1", &rc), pgMask(db, "db2t_u2", "db2t_own.t1"));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(pgMask(db, "db2t_u2", "db2t_own.t1"), 8); // PUBLIC's only
    ASSERT_TRUE(db.exec("REVOKE DELETE ON db2t_own.t2 FROM db2t_u2"));
    // The same question on the same connection must see the REVOKE, so the earlier 16 may not be
    // served again.
    EXPECT_EQ(theirs(conn, u"DB2T_U2", u"DB2T_OWN.T2", &rc), 0);
    EXPECT_EQ(rc, -25);
    EXPECT_EQ(mine(conn, u"DB2T_OWN.T1", &rc), 14);

    // Database administration authority holds everything without grants.
    EXPECT_EQ(db.rows("SELECT dbadmauth FROM syscat.dbauth WHERE grantee = 'POSTGRES'"), "Y");
    EXPECT_EQ(theirs(conn, u"POSTGRES", u"DB2T_OWN.T2", &rc), 30);
    // Clearing drops the statement, and the next question has to work from that state. T2 has no
    // grant to zel or PUBLIC, so it gives 0 and -25.
    db_get_access_info_clear(conn);
    EXPECT_EQ(conn->access_query, nullptr);
    EXPECT_EQ(mine(conn, u"DB2T_OWN.T2", &rc), 0);
    EXPECT_EQ(rc, -25);
    db.exec("DROP SCHEMA db2t_own CASCADE; DROP TABLE zel.roads");
}

TEST(Db2LayerPrivileges, OfARegistrationListAndOfAWalkOverEveryLayer) {
    GSE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(db.exec(kRoles));
    // SELECT 2 and DELETE 16 give the mask 18 used throughout this test.
    ASSERT_TRUE(db.exec("GRANT SELECT, DELETE ON db2t_own.t1 TO zel"));
    ZE_REGINFO regs[4] = {};
    const WCHAR* owners[4] = {u"ZEL", u"DB2T_OWN", u"DB2T_OWN", u"DB2T_OWN"};
    const WCHAR* tables[4] = {u"ROADS", u"T1", u"T2", u"T1"};
    for (int i = 0; i < 4; ++i) {
        ZES_wstrcpy(regs[i].database, conn->current_database);
        ZES_wstrcpy(regs[i].owner, owners[i]);
        ZES_wstrcpy(regs[i].table, tables[i]);
        // -1 marks a mask still to be found. The last entry names T1 again but is preset to 4,
        // which differs from the true 18, so overwriting it would show.
        regs[i].privileges = i == 3 ? 4 : -1;
    }
    // The list call succeeds although T2 grants nothing; that entry just gets 0, unlike the
    // single-table call, which returns -25.
    ASSERT_EQ(DB_registration_list_get_permissions(conn, regs, 4), 0) << open.text();
    EXPECT_EQ(regs[0].privileges, 30);
    EXPECT_EQ(regs[1].privileges, pgMask(db, "zel", "db2t_own.t1"));
    EXPECT_EQ(regs[1].privileges, 18);
    EXPECT_EQ(regs[2].privileges, 0);
    EXPECT_EQ(regs[3].privileges, 4); // a cached value stays
    EXPECT_EQ(conn->access_query, nullptr);
    // A list whose only entry already has its mask succeeds too.
    EXPECT_EQ(DB_registration_list_get_permissions(conn, regs + 3, 1), 0);

    // The walk reads every layer's privileges once it has them all.
    ASSERT_TRUE(db.exec(
        "INSERT INTO db2gse.gse_coordinate_systems VALUES ('X', 'UNKNOWN', NULL, NULL, NULL); "
        "INSERT INTO db2gse.gse_spatial_reference_systems VALUES ('1', 1, 0, 1, 0, 1, 0, 1, 0, 1, "
        "'X', NULL); INSERT INTO zel.layers (layer_id, description, database_name, owner, "
        "table_name, spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, cdate, srid, "
        "base_layer_id) VALUES (51, 'a', 'DB', 'ZEL', 'ROADS', 'SHAPE', 2, 0, 0, 0, 1, 1, 1, 1, "
        "0), (52, 'b', 'DB', 'DB2T_OWN', 'T1', 'A', 2, 0, 0, 0, 1, 1, 1, 1, 0), (53, 'c', 'DB', "
        "'DB2T_OWN', 'T2', 'A', 2, 0, 0, 0, 1, 1, 1, 1, 0); DELETE FROM "
        "db2gse.gse_index_extensions; INSERT INTO db2gse.gse_index_extensions (indschema, indname, "
        "tabschema, tabname, colname, iearguments) VALUES ('ZEL', 'A51_IX1', 'ZEL', 'ROADS', "
        "'SHAPE', '2,4,0')"));
    // One record is passed to the first call and to each following one, so values of one layer
    // could leak into the next if they were not reset.
    _ZE_LayerRecord layer{};
    std::string got;
    int rc = 0;
    for (rc = DB_layer_first(conn, &layer); rc == 0; rc = DB_layer_next(conn, &layer)) {
        // Each layer adds id:privileges:grid sum. Layer 51 has the index sizes 2,4,0 and gives
        // 51:30:6.
        got += std::to_string(layer.layer_id) + ":" + std::to_string(layer.privileges) + ":" +
               std::to_string(static_cast<int>(layer.grid[0] + layer.grid[1])) + " ";
        // While the walk holds them, a question is answered from it.
        LONG p = -1;
        if (layer.layer_id == 52) {
            // The name carries the database as a third part here, and must still match the layer's
            // table.
            EXPECT_EQ(db_get_access_info_table(conn, nullptr, u"DB.DB2T_OWN.T1", &p), 0);
            EXPECT_EQ(p, 18);
        }
    }
    EXPECT_EQ(rc, -4) << open.text();
    // Layer 53 is returned with mask 0, not skipped. The zero sums of 52 and 53 show that the grid
    // of 51 did not carry over.
    EXPECT_EQ(got, "51:30:6 52:18:0 53:0:0 ");
    // The coordinate references stay with the record after the walk, so they are released once
    // here, not per layer.
    if (layer.coordref != nullptr)
        SgCoordRefFree(layer.coordref);
    if (layer.secondary_coordref != nullptr)
        SgCoordRefFree(layer.secondary_coordref);

    // The layers cache takes a layer with its privileges; one the user may
    // not select is refused and not cached; a layer on a view may only be
    // read.
    _DB_StreamRecord* stream = nullptr;
    ASSERT_EQ(DB_stream_init(&stream, conn, u"ZEL", "cache", nullptr), 0);
    struct Case {
        const WCHAR* table;
        ULONG eflags;
        int rc;
        LONG privileges;
    } cases[] = {{u"T2", 2, -25, 0}, {u"T1", 2, 0, 18}, {u"T1", 2 | ZE_LAYER_VIEW, 0, 2}};
    for (const Case& c : cases) {
        _ZE_LayerRecord l{};
        std::memcpy(l.tag, "LaY", 4);
        l.layer_id = 52;
        l.eflags = c.eflags;
        ZES_wstrcpy(l.database, u"DB");
        ZES_wstrcpy(l.owner, u"DB2T_OWN");
        ZES_wstrcpy(l.table, c.table);
        ZES_wstrcpy(l.spatial_column, u"A");
        int32_t found = 0;
        EXPECT_EQ(db_layer_cache_add(conn, stream, &l, &found, 1), c.rc) << open.text();
        EXPECT_EQ(found, c.rc == 0 ? 1 : 0);
        EXPECT_EQ(db_is_table_cached(conn, u"DB", u"DB2T_OWN", c.table, u"A"), c.rc == 0 ? 1 : 0);
        // The stream is asked for its layer only after a successful add.
        if (c.rc == 0) {
            EXPECT_EQ(db_stream_get_layer(stream)->privileges, c.privileges);
        }
    }
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
    db.exec("DROP SCHEMA db2t_own CASCADE; DROP TABLE zel.roads; DELETE FROM "
            "db2gse.gse_index_extensions");
}

TEST(Db2LayerSpatialIndex, GridSizesFromTheIndexAndFromTheMetadata) {
    GSE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // RIVERS has two metadata rows, and only the one with the property ZELSpatialIndex may supply
    // the sizes; 1,2,3 must be ignored. O'NEIL checks that a quote in a table name survives the
    // lookup.
    ASSERT_TRUE(db.exec(
        "DELETE FROM db2gse.gse_index_extensions; INSERT INTO db2gse.gse_index_extensions "
        "(indschema, indname, tabschema, tabname, colname, iearguments) VALUES ('ZEL', 'A7_IX1', "
        "'ZEL', 'ROADS', 'SHAPE', '1.5,0,0'); INSERT INTO zel.metadata (object_name, "
        "object_database, object_owner, object_type, property, prop_value, creation_date) VALUES "
        "('RIVERS', 'DB', 'ZEL', 1, 'other', '1,2,3', now()), ('RIVERS', 'DB', 'ZEL', 1, "
        "'ZELSpatialIndex', '10,20.25,300', now()), ('O''NEIL', 'DB', 'ZEL', 1, "
        "'ZELSpatialIndex', '4,5,6', now())"));
    struct Case {
        const WCHAR* table;
        int rc;
        double g1, g2, g3;
    } cases[] = {{u"ROADS", 0, 1.5, 0, 0},
                 {u"RIVERS", 0, 10, 20.25, 300},
                 {u"O'NEIL", 0, 4, 5, 6},
                 {u"LAKES", -64, 0, 0, 0}};
    for (const Case& c : cases) {
        _ZE_LayerRecord layer{};
        ZES_wstrcpy(layer.database, u"DB");
        ZES_wstrcpy(layer.owner, u"ZEL");
        ZES_wstrcpy(layer.table, c.table);
        // Starting from 9 proves that the sizes are written in every case: LAKES, found in neither
        // place, returns -64 and still has its grid set to 0.
        layer.grid[0] = layer.grid[1] = layer.grid[2] = 9;
        EXPECT_EQ(S_set_spidx_values(conn, &layer), c.rc) << db2test::narrow(c.table);
        EXPECT_EQ(layer.grid[0], c.g1) << db2test::narrow(c.table);
        EXPECT_EQ(layer.grid[1], c.g2);
        EXPECT_EQ(layer.grid[2], c.g3);
    }
    db.exec("DELETE FROM db2gse.gse_index_extensions");

    // Three numbers are required and exponents are accepted, so 1e3 reads as 1000. Too few fields,
    // letters or a blank middle field make the parse fail.
    struct Text {
        const WCHAR* text;
        bool ok;
        double g1, g2, g3;
    } texts[] = {{u"1.5,0,0", true, 1.5, 0, 0}, {u"100,200.5,1e3", true, 100, 200.5, 1000},
                 {u"1,2", false, 0, 0, 0},      {u"a,b,c", false, 0, 0, 0},
                 {u"1,,3", false, 0, 0, 0},     {u"", false, 0, 0, 0}};
    for (const Text& t : texts) {
        double g[3] = {0, 0, 0};
        EXPECT_EQ(db_parse_grid_sizes(t.text, g), t.ok) << db2test::narrow(t.text);
        // The sizes are compared only after success; what a failed parse leaves in the array is
        // not laid down here.
        if (t.ok) {
            EXPECT_EQ(g[0], t.g1);
            EXPECT_EQ(g[1], t.g2);
            EXPECT_EQ(g[2], t.g3);
        }
    }
}
