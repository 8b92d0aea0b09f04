// Names of a raster column's tables, qualified by the owner RASTER_COLUMNS
// records, and the raster-column test of a stream: on the scripted driver
// (found, missing, failing) and on the instance tables of the test cluster.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "DbTestEnv.h"
#include "LayerTestEnv.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbraster_names.h"
#include "dbsetup_tables.h"
#include "dbstream.h"
#include "zelwstr.h"

namespace {

using Builder = void (*)(_DB_ConnectionRecord*, _DB_StreamRecord*, LONG, WCHAR*);

struct BuilderCase {
    const char* what;
    Builder make;
    const char* prefix;
};
const BuilderCase kBuilders[] = {
    {"raster", db_make_raster_table_name, "ZEL_RAS_"},
    {"band", db_make_band_table_name, "ZEL_BND_"},
    {"auxiliary", db_make_auxiliary_table_name, "ZEL_AUX_"},
    {"block", db_make_block_table_name, "ZEL_BLK_"},
    {"raster data", db_make_sdo_raster_table_name, "ZEL_RDT_"},
};

std::u16string drW(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

std::u16string drMade(Builder make, _DB_ConnectionRecord* conn, LONG id) {
    WCHAR out[DB_NAME_OUT_UNITS] = u"untouched";
    make(conn, nullptr, id, out);
    return out;
}

// The owner of a raster column is read by its id; the name keeps the owner
// whole (up to the 30 characters of a schema name) and the id's digits (up
// to the largest id); a missing raster column or a failing read gives the
// name without its owner.
TEST(DbRasterNames, TablesOfARasterColumnOnTheScriptedDriver) {
    const std::string owner30(30, 'R');
    struct Case {
        const char* what;
        oradrv::FakeRule rule;
        LONG id;
        std::string owner; // empty: unqualified
        int32_t dbms_code;
    };
    const Case cases[] = {
        {"found",
         {"RASTER_COLUMNS",
          0,
          {"OWNER", "TABLE_NAME", "RASTER_COLUMN"},
          {{"IMG", "PHOTOS", "PIC"}}},
         12,
         "IMG",
         0},
        {"owner of 30 characters, largest id",
         {"RASTER_COLUMNS", 0, {"OWNER", "TABLE_NAME", "RASTER_COLUMN"}, {{owner30, "T", "C"}}},
         2147483647,
         owner30,
         0},
        {"missing", {"RASTER_COLUMNS", 0, {"OWNER", "TABLE_NAME", "RASTER_COLUMN"}, {}}, 5, "", 0},
        {"failing read", {"RASTER_COLUMNS", 942}, 5, "", 942},
    };
    for (const Case& c : cases) {
        for (const BuilderCase& b : kBuilders) {
            SCOPED_TRACE(std::string(c.what) + ", " + b.what);
            dbtest::LayerConn conn;
            oradrv::FakeOraSession* fake = dbtest::connectFake(conn, {c.rule});
            ASSERT_NE(fake, nullptr);
            conn->unicode_charset_id = 1000;
            ZES_wstrcpy(conn->instance_owner, u"ZEL");
            const std::u16string name = drMade(b.make, conn.get(), c.id);
            const std::u16string bare = drW(b.prefix + std::to_string(c.id));
            EXPECT_EQ(name, c.owner.empty() ? bare : drW(c.owner) + u"." + bare);
            EXPECT_LE(name.size(), 30u + 1 + 8 + 10);
            EXPECT_EQ(conn->xerr.ext_error, c.dbms_code);
            ASSERT_FALSE(fake->calls().empty());
            EXPECT_EQ(fake->calls().back().sql,
                      "SELECT owner, table_name, raster_column FROM ZEL.RASTER_COLUMNS WHERE "
                      "rastercolumn_id = :rastercolumn_id");
            ASSERT_EQ(fake->calls().back().binds.size(), 1u);
            EXPECT_EQ(fake->calls().back().binds[0],
                      (std::vector<std::string>{std::to_string(c.id)}));
        }
    }
    // No id: no read, the bare name.
    dbtest::LayerConn conn;
    oradrv::FakeOraSession* fake = dbtest::connectFake(conn, {});
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(drMade(db_make_block_table_name, conn.get(), 0), u"ZEL_BLK_0");
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_EQ(drMade(db_make_raster_table_name, nullptr, 3), u"ZEL_RAS_3");
    db_make_raster_table_name(conn.get(), nullptr, 3, nullptr);
    WCHAR index[DB_NAME_OUT_UNITS];
    db_make_block_index_name(2147483647, index);
    EXPECT_EQ(std::u16string(index), u"ZEL_BLK_2147483647_UK");
}

struct DrStream {
    _DB_StreamRecord* s = nullptr;
    ~DrStream() {
        if (s != nullptr) {
            DB_stream_free(s);
            std::free(s);
        }
    }
};

// On the instance tables: the owner is read from RASTER_COLUMNS, and a
// column text names the stream's raster column when its column part is the
// raster column and any table and owner it names are the raster column's.
TEST(DbRasterNames, RasterColumnsOfTheInstanceNameTablesAndColumns) {
    ORA_NEED_PG();
    insttest::CatalogLayer c;
    ASSERT_TRUE(insttest::connectUser(c, "zel"));
    insttest::startWithout({"TABLE zel.raster_columns"});
    insttest::layerTables(c);
    ASSERT_EQ(DB_instance_rascol_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(insttest::run("INSERT INTO zel.raster_columns (rastercolumn_id, owner, table_name, "
                            "raster_column, cdate, base_rastercolumn_id, rastercolumn_mask) "
                            "VALUES (4, 'ZEL', 'PHOTOS', 'PICTURE', 0, 0, 0)"),
              0);
    for (const BuilderCase& b : kBuilders) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(drMade(b.make, c.get(), 4), u"ZEL." + drW(b.prefix) + u"4");
        EXPECT_EQ(drMade(b.make, c.get(), 5), drW(b.prefix) + u"5");
    }
    WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS], column[DB_OWNER_UNITS];
    EXPECT_EQ(db_rastercolumn_read_names(c.get(), 4, owner, table, column), 0);
    EXPECT_EQ(std::u16string(table), u"PHOTOS");
    EXPECT_EQ(std::u16string(column), u"PICTURE");
    EXPECT_EQ(db_rastercolumn_read_names(c.get(), 5, owner, table, column), -226);

    DB_STREAM_LABEL label = {};
    std::strncpy(label.text, "1_1", sizeof label.text - 1);
    DB_STREAM_SPEC spec = {16384, 32768, 200, 100, 50000, 400000, 0, 0, 0, 0};
    WCHAR user[] = u"ZEL";
    DrStream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), user, label, spec), 0);
    struct Case {
        const char16_t* column;
        int expected;
    };
    const Case cases[] = {
        {u"PICTURE", 1},
        {u"picture", 1},
        {u"PHOTOS.PICTURE", 1},
        {u"ZEL.PHOTOS.PICTURE", 1},
        {u"OTHER.PICTURE", 0},
        {u"BOB.PHOTOS.PICTURE", 0},
        {u"SHAPE", 0},
        {u"\"picture\"", 0},
        {u"", 0},
    };
    EXPECT_EQ(db_is_raster_column(st.s, u"PICTURE"), 0); // no raster column yet
    ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, 4), 0);
    for (const Case& k : cases)
        EXPECT_EQ(db_is_raster_column(st.s, k.column), k.expected)
            << std::string(k.column, k.column + ZES_wstrlen(k.column));
    EXPECT_EQ(db_is_raster_column(st.s, nullptr), 0);
    ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, 5), 0);
    EXPECT_EQ(db_is_raster_column(st.s, u"PICTURE"), 0);
}

} // namespace
