// Spatial tables made with plain SQL and the database's own spatial type:
// found as layer records (flags from the first shape, extent and coordinate
// reference from the metadata row), registered with their three rows, a
// failed registration leaving nothing; nothing found while automatic
// registration is off.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "dbinstance_list.h"
#include "dbs_registry.h"
#include "dbsdo_discover.h"
#include "shapegeom.h"
#include "zellayer.h"

using namespace insttest;

namespace {

// Each UTF-16 unit is cut to one char, which keeps ASCII names intact and nothing beyond them. The
// loop stops at the terminating zero, so the text must have one.
std::string sdoDiscoverTestText(const WCHAR* w) {
    std::string s;
    for (; *w; ++w)
        s += char(*w);
    return s;
}

// The caller's side of a discovery: three parallel arrays in which one index means one table. N is
// the capacity passed in as the count. The records' coordref pointers lead into refs, so no record
// may be used after its Slots is gone.
struct Slots {
    enum { N = 40 };
    std::vector<_ZE_LayerRecord> layers = std::vector<_ZE_LayerRecord>(N);
    std::vector<SgCoordRefRec*> refs = std::vector<SgCoordRefRec*>(N, nullptr);
    // One flat block: the text of slot i starts at i * DB_DISCOVER_TEXT_BYTES, and the zero fill
    // makes an unwritten slot read as an empty string.
    std::vector<char> texts = std::vector<char>(N * DB_DISCOVER_TEXT_BYTES, 0);
    Slots() {
        for (auto& r : refs)
            SgCoordRefCreate(&r);
    }
    ~Slots() {
        for (auto& r : refs)
            SgCoordRefFree(r);
    }
    // The record of the table, or null.
    _ZE_LayerRecord* find(int32_t count, const char* table, int* index = nullptr) {
        // The count must be the one the discovery wrote back, not N, since slots past it may still
        // hold records of an earlier call.
        for (int32_t i = 0; i < count; ++i)
            if (sdoDiscoverTestText(layers[i].table) == table) {
                // The index is written on a match and otherwise left alone, which is why the
                // caller starts it at -1.
                if (index)
                    *index = i;
                return &layers[i];
            }
        return nullptr;
    }
};

struct SdoDiscoverTest : ::testing::Test {
    CatalogLayer c;
    void SetUp() override {
        ORA_NEED_PG();
        ASSERT_TRUE(connectUser(c, "zel"));
        // zel is the database's only instance (no other test's master list
        // naming instances whose layers tables are gone).
        startWithout({"TABLE zel.instances", "TABLE zel.geometry_columns",
                      "TABLE zel.table_registry", "TABLE zel.column_registry",
                      "TABLE zel.disc_area", "TABLE zel.disc_pt", "TABLE zel.disc_empty",
                      "TABLE zel.f12", "TABLE zel.forest"});
        ASSERT_NO_FATAL_FAILURE(layerTables(c));
        // The registration test reads its rows back from zel.geometry_columns and
        // zel.table_registry, so both must exist before a test body runs.
        ASSERT_EQ(DB_instance_geocol_table_create(c.get(), nullptr), 0);
        ASSERT_EQ(DB_instance_registry_table_create(c.get(), nullptr), 0);
        // The tables made here are the only candidates: the metadata rows
        // other tests left (of every owner) would take the discovery's slots.
        raw("DELETE FROM mdsys.sdo_geom_metadata_table");
        // As a user of the database's spatial type makes them.
        const char* const statements[] = {
            "CREATE TABLE disc_area (id INTEGER, shape MDSYS.SDO_GEOMETRY)",
            "INSERT INTO disc_area VALUES (1, MDSYS.SDO_GEOMETRY(2003, NULL, NULL, "
            "MDSYS.SDO_ELEM_INFO_ARRAY(1,1003,1), MDSYS.SDO_ORDINATE_ARRAY(0,0,10,0,10,10,0,0)))",
            "INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, DIMINFO, SRID) VALUES "
            "('DISC_AREA', 'SHAPE', MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT('X', 0, 100, "
            "0.005), MDSYS.SDO_DIM_ELEMENT('Y', 0, 50, 0.005)), NULL)",
            "CREATE TABLE disc_pt (id INTEGER, shape MDSYS.SDO_GEOMETRY)",
            "INSERT INTO disc_pt VALUES (1, MDSYS.SDO_GEOMETRY(3302, NULL, NULL, "
            "MDSYS.SDO_ELEM_INFO_ARRAY(1,2,1), MDSYS.SDO_ORDINATE_ARRAY(0,0,0,5,5,7)))",
            "INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, DIMINFO, SRID) VALUES "
            "('DISC_PT', 'SHAPE', MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT('X', -10, 10, "
            "0.005), MDSYS.SDO_DIM_ELEMENT('Y', -10, 10, 0.005), MDSYS.SDO_DIM_ELEMENT('M', 0, "
            "100, 0.005)), 4326)",
            "CREATE TABLE disc_empty (id INTEGER, shape MDSYS.SDO_GEOMETRY)",
            "INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, DIMINFO, SRID) VALUES "
            "('DISC_EMPTY', 'SHAPE', MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT('X', 0, 1, "
            "0.005), MDSYS.SDO_DIM_ELEMENT('Y', 0, 1, 0.005)), NULL)",
        };
        for (const char* s : statements)
            ASSERT_EQ(as(c, s), 0) << s;
        c->autoreg_disabled = 0;
    }
    void TearDown() override {
        DB_instance_scan_free(c.get());
        // GoogleTest runs TearDown even when SetUp gave up early, so SQL is sent just when the
        // test database is there.
        if (!oratest::PgTestDb::get().ok)
            return;
        // The metadata rows live in a table of their own under mdsys, so they are deleted apart
        // from the tables they describe.
        raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_owner = 'ZEL'");
        startWithout({"TABLE zel.disc_area", "TABLE zel.disc_pt", "TABLE zel.disc_empty",
                      "TABLE zel.f12", "TABLE zel.forest", "TABLE zel.instances",
                      "SEQUENCE zel.instance_id_generator"});
    }
};

} // namespace

TEST(SdoDiscoverFlags, TheFirstShapeGivesTheEntityFlags) {
    const struct {
        // The thousands digit is the number of dimensions, the hundreds digit the position of the
        // measure, the last two the shape type: 3302 is a line of three dimensions whose third is
        // the measure.
        int32_t gtype;
        // Given apart from the gtype. Case 4402 passes false and still expects the measure bit
        // 0x80000, so there the gtype's own digit is enough.
        bool measured;
        // Going from 2001 to 3001 adds 0x10000 for Z. 3302 has three dimensions as well but gets
        // 0x80000 instead, its third being the measure, and 4402 gets both. The single point types
        // 2001 and 3001 are the cases without 0x40000; a plain line or polygon has it too.
        ULONG eflags;
    } cases[] = {
        {2003, false, 0x8440030}, {2001, false, 0x8400022}, {2002, false, 0x8440024},
        {2007, false, 0x8440030}, {2005, false, 0x8440022}, {3001, false, 0x8410022},
        {3302, true, 0x84c0024},  {4402, false, 0x84d0024}, {2004, false, 0x8440020},
    };
    for (const auto& k : cases)
        EXPECT_EQ(db_discover_eflags_of_gtype(k.gtype, k.measured), k.eflags) << k.gtype;
}

TEST_F(SdoDiscoverTest, ColumnsWithoutLayerAreDescribedAndRegistered) {
    // A feature table of the engine's form is passed over; another name
    // starting with F is examined.
    ASSERT_EQ(as(c, "CREATE TABLE f12 (fid INTEGER, numofpts INTEGER, entity INTEGER, eminx "
                    "NUMBER, eminy NUMBER, emaxx NUMBER, emaxy NUMBER, eminz NUMBER, emaxz "
                    "NUMBER, min_measure NUMBER, max_measure NUMBER, area NUMBER, len NUMBER, "
                    "points BLOB, shape MDSYS.SDO_GEOMETRY)"),
              0);
    ASSERT_EQ(as(c, "CREATE TABLE forest (id INTEGER, shape MDSYS.SDO_GEOMETRY)"), 0);
    // This point sits in SDO_POINT_TYPE with no element or ordinate arrays, so its flags have to
    // come out right without them.
    ASSERT_EQ(as(c, "INSERT INTO forest VALUES (1, MDSYS.SDO_GEOMETRY(2001, NULL, "
                    "MDSYS.SDO_POINT_TYPE(3, 4, NULL), NULL, NULL))"),
              0);
    for (const char* t : {"F12", "FOREST"}) {
        std::string sql = std::string("INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, "
                                      "COLUMN_NAME, DIMINFO, SRID) VALUES ('") +
                          t +
                          "', 'SHAPE', MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT('X', 0, 10, "
                          "0.005), MDSYS.SDO_DIM_ELEMENT('Y', 0, 10, 0.005)), NULL)";
        ASSERT_EQ(as(c, sql.c_str()), 0);
    }
    Slots s;
    // The count goes in as the number of slots and comes back as the number of tables found.
    int32_t count = Slots::N;
    ASSERT_EQ(DB_layer_discover_spatial_tables(c.get(), s.layers.data(), s.refs.data(),
                                               s.texts.data(), &count),
              0);
    EXPECT_EQ(s.find(count, "F12"), nullptr);
    EXPECT_EQ(s.find(count, "DISC_EMPTY"), nullptr); // no shapes
    ASSERT_NE(s.find(count, "FOREST"), nullptr);
    EXPECT_EQ(s.find(count, "FOREST")->eflags, 0x8400022u);
    int ia = -1;
    _ZE_LayerRecord* area = s.find(count, "DISC_AREA", &ia);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->eflags, 0x8440030u);
    EXPECT_EQ(sdoDiscoverTestText(area->owner), "ZEL");
    EXPECT_EQ(sdoDiscoverTestText(area->spatial_column), "SHAPE");
    EXPECT_EQ(sdoDiscoverTestText(area->description), "Oracle Spatial 2D DISC_AREA");
    EXPECT_EQ(sdoDiscoverTestText(area->config_keyword), "DEFAULTS");
    EXPECT_EQ(area->envelope.minx, 0);
    EXPECT_EQ(area->envelope.maxx, 100);
    EXPECT_EQ(area->envelope.maxy, 50);
    // A minimum above the maximum is the empty range: DISC_AREA's metadata has no dimension beyond
    // X and Y.
    EXPECT_GT(area->zmextent.zmin, area->zmextent.zmax);
    // The record borrows the caller's reference of the same slot, so Slots frees it and the record
    // must not.
    EXPECT_EQ(area->coordref, s.refs[ia]);
    // DISC_AREA's metadata row has a NULL SRID, hence this text; DISC_PT's 4326 gives one that
    // names WGS.
    EXPECT_EQ(std::string(&s.texts[ia * DB_DISCOVER_TEXT_BYTES]), "UNKNOWN");
    double fx = 0, fy = 0, u = 0;
    ASSERT_EQ(SgCoordRefGetXY(area->coordref, &fx, &fy, &u), 0);
    EXPECT_EQ(fx, 0);
    // The scale must spread the extent's longer side, 100, over about a sixth of the 32-bit range:
    // 2147483647 / 6 * 0.99 is about 354 million, so u is at least about 3.54 million. The 0.99
    // leaves room for rounding.
    EXPECT_GE(u * 100, 2147483647.0 / 6 * 0.99);
    _ZE_LayerRecord* pt = s.find(count, "DISC_PT");
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->eflags, 0x84c0024u); // measures, lines, multipart
    EXPECT_EQ(sdoDiscoverTestText(pt->description), "Oracle Spatial 2D with Measures");
    EXPECT_NE(std::string(&s.texts[(pt - s.layers.data()) * DB_DISCOVER_TEXT_BYTES]).find("WGS"),
              std::string::npos);

    // The registration writes the three rows under the caller's id.
    area->layer_id = 31;
    ZE_REGINFO reg{};
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = 77;
    ASSERT_EQ(DB_layer_register_spatial_table(c.get(), area, reg), 0)
        << sdoDiscoverTestText(c->xerr.err_msg1) << " " << sdoDiscoverTestText(c->xerr.err_msg2);
    // one() is not given this connection, so the rows are committed before it looks for them.
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT owner || '.' || table_name || '.' || spatial_column || ' ' || eflags "
                  "FROM zel.layers WHERE layer_id = 31"),
              "ZEL.DISC_AREA.SHAPE " + std::to_string(0x8440030));
    EXPECT_EQ(one("SELECT f_table_name || ' ' || storage_type || ' ' || geometry_type FROM "
                  "zel.geometry_columns WHERE f_table_name = 'DISC_AREA'"),
              "DISC_AREA 0 11");
    // Joining a NULL with || makes the whole string NULL, so coalesce keeps the other columns
    // readable. The flags value 4 marks a table that has a layer; reg itself was passed with flags
    // 0.
    EXPECT_EQ(one("SELECT table_name || ' ' || object_flags || ' ' || coalesce(minimum_id::text, "
                  "'NULL') FROM zel.table_registry WHERE registration_id = 77"),
              "DISC_AREA 4 NULL");
    // Registered, the table is no longer found.
    count = Slots::N;
    // The same slots are filled again, so the pointers found in the first call no longer stand for
    // their tables and DISC_PT is looked up anew.
    ASSERT_EQ(DB_layer_discover_spatial_tables(c.get(), s.layers.data(), s.refs.data(),
                                               s.texts.data(), &count),
              0);
    EXPECT_EQ(s.find(count, "DISC_AREA"), nullptr);
    pt = s.find(count, "DISC_PT");
    ASSERT_NE(pt, nullptr);

    // A failed registration (the id is taken) writes none of the rows.
    pt->layer_id = 32;
    // Layer id 32 is free; what is taken is registration id 77, still in reg from DISC_AREA.
    const int rc = DB_layer_register_spatial_table(c.get(), pt, reg);
    EXPECT_NE(rc, 0);
    // The commit would make any row left by the failed call permanent, so the zero counts below
    // prove that the call itself left none.
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT count(*) FROM zel.layers WHERE layer_id = 32"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM zel.geometry_columns WHERE f_table_name = 'DISC_PT'"), "0");
    // A blank table name is refused before anything is written.
    _ZE_LayerRecord blank = *pt;
    ZES_wstrcpy(blank.table, u"  ");
    // The name is two spaces rather than empty, so a check for zero length alone would not give
    // -86.
    EXPECT_EQ(DB_layer_register_spatial_table(c.get(), &blank, reg), -86);
}

// A master list of instances that lists none (made, the master instance not
// yet entered) leaves this instance the only one, as no list does: its
// spatial columns are found and counted.
TEST_F(SdoDiscoverTest, AnEmptyListOfInstancesLeavesThisInstanceTheOnlyOne) {
    // Starting at -1 keeps a count that was never written from passing.
    int32_t alone = -1;
    ASSERT_EQ(DB_instance_get_layer_count(c.get(), &alone), 0);
    EXPECT_GE(alone, 2); // DISC_AREA and DISC_PT at least
    Storage storage;
    ASSERT_EQ(DB_instance_instances_table_create(c.get(), storage.p), 0);
    db_transaction_commit(c.get());
    // Confirms the case under test: the table exists but has no rows.
    ASSERT_EQ(one("SELECT count(*) FROM zel.instances"), "0");
    int32_t listed = -1;
    EXPECT_EQ(DB_instance_get_layer_count(c.get(), &listed), 0)
        << sdoDiscoverTestText(c->xerr.err_msg1);
    EXPECT_EQ(listed, alone);
    Slots s;
    int32_t count = Slots::N;
    ASSERT_EQ(DB_layer_discover_spatial_tables(c.get(), s.layers.data(), s.refs.data(),
                                               s.texts.data(), &count),
              0);
    EXPECT_NE(s.find(count, "DISC_AREA"), nullptr);
    EXPECT_NE(s.find(count, "DISC_PT"), nullptr);
}

TEST_F(SdoDiscoverTest, NothingIsFoundWhileAutomaticRegistrationIsOff) {
    // Set on this test's connection after SetUp cleared it, while the spatial tables and their
    // metadata rows are all in place.
    c->autoreg_disabled = 1;
    Slots s;
    int32_t count = Slots::N;
    ASSERT_EQ(DB_layer_discover_spatial_tables(c.get(), s.layers.data(), s.refs.data(),
                                               s.texts.data(), &count),
              0);
    // Being switched off is no error: the call returns 0 and must itself bring the count down from
    // 40.
    EXPECT_EQ(count, 0);
}
