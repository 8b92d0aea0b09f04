// Table indexes, views, optimizer statistics, index rebuilds and UUID
// columns through the layer on the test cluster: what the dictionary and
// the rows show after each call.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "dbs_registry.h"
#include "dbsetup_tables.h"
#include "dbtable_io.h"
#include "dbtable_io_index.h"
#include "uuid_util.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelschema.h"

using namespace insttest;

namespace {

// ZEL.PARCELS with four columns and 50 rows.
void parcels(CatalogLayer& c) {
    // NOWHERE is never created, since later cases use it as the table that does not exist.
    startWithout({"TABLE zel.parcels", "TABLE zel.nowhere"});
    ASSERT_EQ(as(c, "CREATE TABLE parcels (id INTEGER NOT NULL, name NVARCHAR2(20), area "
                    "FLOAT(64), code INTEGER, pid NVARCHAR2(38))"),
              0);
    // Gives the DEFAULTS keyword its index storage text. Index calls below name DEFAULTS or no
    // keyword at all, and one names an unknown keyword to be refused.
    dbtuneTable(c, {{"DEFAULTS", "B_INDEX_USER", "PCTFREE 0 INITRANS 4 NOLOGGING"}});
    // Ids run from 1 to 50 without repeats, so a unique index on ID can be built. PID stays NULL
    // for the UUID test to fill.
    ASSERT_EQ(run("INSERT INTO zel.parcels SELECT i, 'p' || i, i * 1.5, i % 7, NULL FROM "
                  "generate_series(1, 50) i"),
              0);
}

// "NAME(U):COL,COL;..." of the table's indexes as the layer describes them.
std::string describe(CatalogLayer& c, const char16_t* table) {
    LONG count = -1;
    ZE_INDEX_DEFW* defs = nullptr;
    const int rc = DB_table_describe_indexes(c.get(), table, &count, &defs);
    // The code is returned as text, so a failed call can't pass for a table without indexes, which
    // gives an empty string.
    if (rc != 0)
        return "rc " + std::to_string(rc);
    std::string out;
    for (LONG i = 0; i < count; ++i) {
        out += dbtest::S(defs[i].index_name).empty() ? "?" : "";
        for (const char16_t* p = defs[i].index_name; *p; ++p)
            out += static_cast<char>(*p);
        out += defs[i].unique ? "(U):" : ":";
        for (SHORT k = 0; k < defs[i].num_columns; ++k) {
            for (const char16_t* p = defs[i].column_name[k]; *p; ++p)
                out += static_cast<char>(*p);
            // A comma follows an ascending column unless it is the last; a column not marked
            // ascending gets "-" instead. Two ascending columns CODE and AREA thus read
            // "CODE,AREA".
            out += defs[i].ascending[k] == 1 ? (k + 1 < defs[i].num_columns ? "," : "") : "-";
        }
        out += ";";
    }
    // The names have been copied into out by now, so the definitions can be released.
    ZE_table_free_index_descriptionsW_API(count, defs);
    return out;
}

// An index definition of the given columns (ascending flags all 1).
struct IndexDef {
    std::vector<std::u16string> columns;
    std::vector<WCHAR*> pointers;
    std::vector<BOOL> ascending;
    ZE_INDEX_DEFW def{};
    IndexDef(const char16_t* name, std::vector<std::u16string> cols, bool unique)
        : columns(std::move(cols)) {
        // Taken by reference, so that the pointers lead to the stored strings and not to a loop
        // copy. The columns vector must not change size afterwards.
        for (auto& s : columns)
            pointers.push_back(&s[0]);
        ascending.assign(columns.size(), 1);
        def.num_columns = static_cast<SHORT>(columns.size());
        def.column_name = pointers.data();
        ZES_wstrcpy(def.index_name, name);
        def.unique = unique ? 1 : 0;
        def.ascending = ascending.data();
    }
};

} // namespace

TEST(TableIndex, IndexesAreCreatedListedFoundAndDropped) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c);
    // The cases run in order on one table and build on each other: the third is refused because
    // the first already indexed ID, and the fourth because the first took the name.
    struct Case {
        const char16_t* table;
        const char16_t* columns;
        int unique;
        const char16_t* name;
        int rc;
    } cases[] = {
        {u"ZEL.PARCELS", u"ID", 1, u"PARCELS_ID_UK", 0},
        {u"PARCELS", u"NAME, CODE", 0, u"PARCELS_NC_IX", 0},
        {u"ZEL.PARCELS", u"ID", 0, u"PARCELS_ID_AGAIN", DB_ERR_INDEX_EXISTS}, // list indexed
        {u"ZEL.PARCELS", u"AREA", 0, u"PARCELS_ID_UK", DB_ERR_INDEX_EXISTS},  // name taken
        {u"ZEL.PARCELS", u"NOPE", 0, u"PARCELS_NOPE_IX", DB_ERR_COLUMN_NOT_FOUND},
        {u"ZEL.NOWHERE", u"ID", 0, u"NOWHERE_IX", -37},
        {u"ZEL.PARCELS", u"ID) TABLESPACE x --", 0, u"PARCELS_BAD", DB_ERR_NOT_IDENTIFIER},
        {u"ZEL.PARCELS; DROP TABLE zel.parcels", u"ID", 0, u"PARCELS_BAD", DB_ERR_NOT_IDENTIFIER},
        {u"ZEL.PARCELS", u"AREA", 0, u"PARCELS_AREA_IX", DB_ERR_KEYWORD_UNKNOWN}, // keyword below
    };
    for (const Case& k : cases) {
        // Only the case that expects DB_ERR_KEYWORD_UNKNOWN passes a keyword; its table, column
        // and index name are valid, so nothing else can cause the refusal.
        const char16_t* keyword = k.rc == DB_ERR_KEYWORD_UNKNOWN ? u"NO_SUCH_KEYWORD" : nullptr;
        EXPECT_EQ(DB_table_create_index(c.get(), k.table, k.columns, k.unique, 0, k.name, keyword,
                                        DB_TABLE_BUSINESS),
                  k.rc)
            << dbtest::S(k.name).size() << " " << std::string(k.name, k.name + 3);
    }
    // Just the two successful cases show up, so the refused ones left no index behind. The table
    // name gives the same list with or without its owner.
    EXPECT_EQ(describe(c, u"ZEL.PARCELS"), "PARCELS_ID_UK(U):ID;PARCELS_NC_IX:NAME,CODE;");
    EXPECT_EQ(describe(c, u"PARCELS"), "PARCELS_ID_UK(U):ID;PARCELS_NC_IX:NAME,CODE;");
    // Id 1 is already among the 50 rows, so the insert has to fail if the index really is unique.
    EXPECT_EQ(run("INSERT INTO zel.parcels VALUES (1, 'twin', 0, 0, NULL)") != 0, true)
        << "the unique index holds";

    WCHAR table[160];
    // The index name is matched whatever its case, and the table name comes back without its
    // owner.
    EXPECT_EQ(DB_table_get_name_from_index_name(c.get(), u"parcels_nc_ix", table), 0);
    EXPECT_EQ(dbtest::S(table), u"PARCELS");
    EXPECT_EQ(DB_table_get_name_from_index_name(c.get(), u"NO_SUCH_IX", table),
              DB_ERR_INDEX_NOT_FOUND);

    // With a null table the index is found by its name alone. Dropping it again, now in upper
    // case, reports that it is gone.
    EXPECT_EQ(DB_table_drop_index(c.get(), nullptr, u"parcels_nc_ix"), 0);
    EXPECT_EQ(DB_table_drop_index(c.get(), nullptr, u"PARCELS_NC_IX"), DB_ERR_INDEX_NOT_FOUND);
    EXPECT_EQ(describe(c, u"ZEL.PARCELS"), "PARCELS_ID_UK(U):ID;");
    EXPECT_EQ(DB_table_drop_index(c.get(), nullptr, u"PARCELS_ID_UK"), 0);
    EXPECT_EQ(describe(c, u"ZEL.PARCELS"), "");
}

TEST(TableIndex, SeveralIndexesAreMadeInOrderAndAFailureLeavesNoneOfThem) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c);
    IndexDef a(u"PARCELS_A", {u"ID"}, true), b(u"PARCELS_B", {u"CODE", u"AREA"}, false),
        bad(u"PARCELS_C", {u"MISSING"}, false);
    // def.ascending points at this vector, so the change reaches the definition without further
    // steps.
    b.ascending[1] = 0; // descending: described ascending all the same
    // The first two definitions are valid and the third names a missing column, so the failure
    // comes after indexes that could have been made. The empty list below shows that none of them
    // stays.
    ZE_INDEX_DEFW failing[] = {a.def, b.def, bad.def};
    EXPECT_EQ(
        DB_table_create_indexes(c.get(), u"ZEL.PARCELS", 3, failing, nullptr, DB_TABLE_BUSINESS),
        DB_ERR_COLUMN_NOT_FOUND);
    EXPECT_EQ(describe(c, u"ZEL.PARCELS"), "");
    // The same names are used again, which would give DB_ERR_INDEX_EXISTS if the failed call had
    // left one of them.
    ZE_INDEX_DEFW good[] = {a.def, b.def};
    EXPECT_EQ(
        DB_table_create_indexes(c.get(), u"ZEL.PARCELS", 2, good, u"DEFAULTS", DB_TABLE_BUSINESS),
        0);
    EXPECT_EQ(describe(c, u"ZEL.PARCELS"), "PARCELS_A(U):ID;PARCELS_B:CODE,AREA;");
    // PostgreSQL keeps a set of flags for each index column: 0 is plain ascending, and 3 is
    // descending with NULLs first. The catalog thus proves the descending AREA column that the
    // description does not show.
    EXPECT_EQ(one("SELECT indoption::text FROM pg_index WHERE indexrelid = "
                  "'zel.parcels_b'::regclass"),
              "0 3");
    // Definitions that are not whole change nothing.
    EXPECT_EQ(DB_table_create_indexes(c.get(), u"ZEL.PARCELS", 0, good, nullptr, 0),
              ZE_INVALID_PARAM_VALUE);
    IndexDef hostile(u"PARCELS_D", {u"ID DESC) --"}, false);
    EXPECT_EQ(DB_table_create_indexes(c.get(), u"ZEL.PARCELS", 1, &hostile.def, nullptr, 0),
              DB_ERR_NOT_IDENTIFIER);
    // Server-state tables: an index by configuration text.
    const WCHAR* cols[] = {u"CODE", u"NAME"};
    EXPECT_EQ(db_table_create_index_by_config_string(c.get(), u"ZEL.PARCELS", cols, 2, u"PARCELS_E",
                                                     u"PCTFREE 10"),
              0);
    // PARCELS_F is a new name, but its column list is the one PARCELS_E has just indexed, and that
    // is enough for a refusal.
    EXPECT_EQ(db_table_create_index_by_config_string(c.get(), u"ZEL.PARCELS", cols, 2, u"PARCELS_F",
                                                     nullptr),
              DB_ERR_INDEX_EXISTS);
    EXPECT_EQ(describe(c, u"ZEL.PARCELS"),
              "PARCELS_A(U):ID;PARCELS_B:CODE,AREA;PARCELS_E:CODE,NAME;");
}

TEST(TableView, AViewOverALayerNamesItsLayerAndReadsItsRows) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    startWithout({"VIEW zel.roads_v", "VIEW zel.roads_all", "VIEW zel.roads_two"});
    roadsLayer(c);
    // Road c has no shape, so the where clause below drops it and the views show a and b only.
    ASSERT_EQ(run("INSERT INTO zel.roads VALUES ('a', 1), ('b', 2), ('c', NULL)"), 0);
    // The alias r is part of the table text; the items and the where clause refer to it.
    WCHAR table0[] = u"ZEL.ROADS r";
    WCHAR* tables[] = {table0};
    WCHAR where[] = u"   r.shape IS NOT NULL";
    ZE_SQL_CONSTRUCTW construct{1, tables, where};
    // The order matters: ROADS_V in the third case exists only because the first case made it. The
    // spatial name expected is the one the view gives the column, FEATURE when it is renamed and
    // SHAPE when it is not.
    struct Case {
        const char16_t* view;
        std::vector<const WCHAR*> view_columns, items;
        int rc;
        LONG layer;
        const char16_t* spatial;
        const char* rows;
    } cases[] = {
        {u"ZEL.ROADS_V",
         {u"ROAD_NAME", u"FEATURE"},
         {u"r.name", u"r.shape"},
         0,
         1,
         u"FEATURE",
         "a,b"},
        {u"ROADS_ALL", {}, {u"*"}, 0, 1, u"SHAPE", "a,b"},
        {u"ROADS_V", {}, {u"name"}, DB_ERR_VIEW_EXISTS, 0, u"", ""},
        {u"ROADS_TWO", {}, {u"name", u"nope"}, DB_ERR_COLUMN_NOT_FOUND, 0, u"", ""},
        {u"ROADS_TWO", {}, {u"name; DROP TABLE roads"}, DB_ERR_NOT_IDENTIFIER, 0, u"", ""},
    };
    for (const Case& k : cases) {
        // The ids start at -1, so a 0 must have been written by the call. Refused cases also
        // expect 0 and an empty spatial name, so the outputs are set on failure too.
        LONG layer = -1, raster = -1;
        WCHAR spatial[64], rcol[64];
        EXPECT_EQ(DB_table_create_view(c.get(), k.view, static_cast<SHORT>(k.view_columns.size()),
                                       static_cast<SHORT>(k.items.size()), k.view_columns.data(),
                                       k.items.data(), &construct, &layer, spatial, &raster, rcol),
                  k.rc);
        EXPECT_EQ(layer, k.layer);
        EXPECT_EQ(dbtest::S(spatial), k.spatial);
        EXPECT_EQ(raster, 0);
    }
    EXPECT_EQ(one("SELECT string_agg(road_name, ',' ORDER BY road_name) FROM zel.roads_v"), "a,b");
    EXPECT_EQ(one("SELECT string_agg(name, ',' ORDER BY name) FROM zel.roads_all"), "a,b");
    // Two layers in one view.
    startWithout({"TABLE zel.rivers"});
    ASSERT_EQ(as(c, "CREATE TABLE rivers (rname NVARCHAR2(20), geom INTEGER)"), 0);
    ASSERT_EQ((layerRow(2, "ZEL", "RIVERS", "GEOM", 0x1000000 | 0x4, 0, 0, "NULL", "NULL, NULL")),
              0);
    WCHAR table1[] = u"ZEL.RIVERS";
    WCHAR* both[] = {table0, table1};
    ZE_SQL_CONSTRUCTW two{2, both, nullptr};
    // One shape column from each of the two layers; a view can name only one layer, so the call is
    // refused and no view may remain.
    const WCHAR* items[] = {u"r.shape", u"geom"};
    LONG layer = -1, raster = -1;
    WCHAR spatial[64], rcol[64];
    EXPECT_EQ(DB_table_create_view(c.get(), u"ROADS_TWO", 0, 2, nullptr, items, &two, &layer,
                                   spatial, &raster, rcol),
              DB_ERR_VIEW_TWO_LAYERS);
    EXPECT_EQ(one("SELECT count(*) FROM pg_views WHERE viewname = 'roads_two'"), "0");

    // A multiversion view names its business table in the registry.
    startWithout({"TABLE zel.table_registry"});
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), nullptr), 0);
    // ROADS_MV exists only as a name in this registry row; the lookup below goes by that entry.
    ASSERT_EQ(run("INSERT INTO zel.table_registry (registration_id, table_name, owner, "
                  "object_flags, registration_date, imv_view_name) VALUES (5, 'ROADS', 'ZEL', 8, "
                  "0, 'ROADS_MV')"),
              0);
    WCHAR base[160];
    EXPECT_EQ(DB_is_mv_view(c.get(), u"roads_mv", base), 0);
    EXPECT_EQ(dbtest::S(base), u"ROADS");
    // A plain view is no error: the code is 0 and the name is empty, so a caller has to look at
    // the name. The buffer still held ROADS from the call before, which shows that it is cleared.
    EXPECT_EQ(DB_is_mv_view(c.get(), u"ROADS_V", base), 0);
    EXPECT_EQ(dbtest::S(base), u"");
    startWithout({"TABLE zel.table_registry"});
    // The drop accepts a lower-case name with its owner, and a second drop of the same view
    // reports that it is missing.
    EXPECT_EQ(DB_view_drop(c.get(), u"zel.roads_v"), 0);
    EXPECT_EQ(DB_view_drop(c.get(), u"zel.roads_v"), DB_ERR_VIEW_NOT_FOUND);
    EXPECT_EQ(DB_view_drop(c.get(), u"ROADS_ALL"), 0);
}

TEST(TableStatistics, GatheringFollowsTheMaskAndItsTolerance) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c);
    roadsLayer(c);
    ASSERT_EQ(run("INSERT INTO zel.roads VALUES ('a', 1), ('b', 2), ('c', NULL)"), 0);
    ASSERT_EQ(featuresOfLayer1(2), 0);
    // Reads the planner's row estimate. PostgreSQL keeps -1 there until statistics are first
    // gathered, which tells a table never analysed from an empty one.
    auto tuples = [](const char* rel) {
        return one(
            ("SELECT reltuples::int FROM pg_class WHERE oid = '" + std::string(rel) + "'::regclass")
                .c_str());
    };
    EXPECT_EQ(tuples("zel.parcels"), "-1");
    // Mask and index name are judged together. A named index must belong to the table being
    // analysed, even under DB_STATS_TOLERANT, while a tolerant call without an index accepts that
    // PARCELS has no layer.
    struct Case {
        const char16_t* table;
        const char16_t* index;
        LONG mask;
        int rc;
    } cases[] = {
        {u"ZEL.PARCELS", nullptr, 0, 0}, // nothing asked
        {u"ZEL.PARCELS", nullptr, DB_STATS_ADDS, DB_ERR_NOT_MULTIVERSIONED},
        {u"ZEL.PARCELS", u"ALL", DB_STATS_TABLE, DB_ERR_INDEX_NOT_FOUND}, // no index
        {u"ZEL.PARCELS", u"PARCELS_X", DB_STATS_TOLERANT, DB_ERR_INDEX_NOT_FOUND},
        {u"ZEL.PARCELS", nullptr, DB_STATS_LAYER, -20},  // no layer
        {u"ZEL.PARCELS", nullptr, DB_STATS_TOLERANT, 0}, // nothing but the table
        {u"ZEL.ROADS", nullptr, DB_STATS_LAYER, 0},      // F1 and S1, their indexes
        {u"ZEL.ROADS", u"F1_UK1", DB_STATS_LAYER, 0},    // F1's index by name
        {u"ZEL.ROADS", u"S1_IX1", DB_STATS_LAYER, DB_ERR_INDEX_NOT_FOUND}, // not F1's
        {u"ZEL.NOWHERE", nullptr, DB_STATS_TABLE, -37},
        // No raster or XML column has storage of its own here.
        {u"ZEL.PARCELS", nullptr, DB_STATS_RASTER, DB_ERR_NO_RASTER_COLUMN},
        {u"ZEL.PARCELS", nullptr, DB_STATS_XML, DB_ERR_NO_XML_COLUMN},
        {u"ZEL.ROADS", nullptr, DB_STATS_LAYER | DB_STATS_XML, DB_ERR_NO_XML_COLUMN},
    };
    for (const Case& k : cases)
        EXPECT_EQ(DB_table_update_dbms_stats(c.get(), k.table, k.index, nullptr, k.mask), k.rc)
            << k.mask;
    // The estimates now equal the rows present: 50 parcels and two features in each of F1 and S1.
    // ROADS has three rows, but its estimate must still be -1.
    EXPECT_EQ(tuples("zel.parcels"), "50");
    EXPECT_EQ(tuples("zel.f1"), "2");
    EXPECT_EQ(tuples("zel.s1"), "2");
    EXPECT_EQ(tuples("zel.roads"), "-1"); // the layer's tables only
}

TEST(TableRebuild, EveryIndexOfTheTableIsBuiltAfresh) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c);
    roadsLayer(c);
    const char* const kNames[] = {"PARCELS_1", "PARCELS_2", "PARCELS_3", "PARCELS_4", "PARCELS_5"};
    // The five column lists all differ, since a repeated list would be refused; ID and "ID, CODE"
    // count as two lists.
    const char16_t* const kColumns[] = {u"ID", u"NAME", u"AREA", u"CODE", u"ID, CODE"};
    for (int i = 0; i < 5; ++i) {
        std::u16string name = dbtest::W(kNames[i]);
        ASSERT_EQ(DB_table_create_index(c.get(), u"ZEL.PARCELS", kColumns[i], 0, 0, name.c_str(),
                                        nullptr, 0),
                  0);
    }
    // The files of a table's own indexes (another test's table may hold an
    // index of a like name).
    auto files = [](const char* table) {
        return one(("SELECT string_agg(c.relfilenode::text, ',' ORDER BY c.relname) FROM pg_class "
                    "c JOIN pg_index i ON i.indexrelid = c.oid WHERE i.indrelid = '" +
                    std::string(table) + "'::regclass")
                       .c_str());
    };
    const std::string before = files("zel.parcels"), layer_before = files("zel.f1");
    ZE_REGINFO reg = registrationOf(7, u"PARCELS", u"");
    EXPECT_EQ(DB_table_rebuild_index(c.get(), nullptr, DB_REBUILD_ALL, reg), 0);
    const std::string after = files("zel.parcels");
    // Five numbers have four commas between them; this makes sure no index was lost in the
    // rebuild.
    ASSERT_EQ(std::count(after.begin(), after.end(), ',') + 1, 5);
    std::set<std::string> old_files;
    // Splits the list at its commas. For "11,12" the first part ends at 2 and the next starts at
    // 3; there the search finds no comma, so q becomes the length 5, and p = 6 ends the loop.
    for (size_t p = 0, q; p <= before.size(); p = q + 1) {
        q = before.find(',', p);
        q = q == std::string::npos ? before.size() : q;
        old_files.insert(before.substr(p, q - p));
    }
    // Each new number is looked up among all the old ones. Merely comparing the two lists would
    // pass if a single index had been rebuilt.
    for (size_t p = 0, q; p <= after.size(); p = q + 1) {
        q = after.find(',', p);
        q = q == std::string::npos ? after.size() : q;
        EXPECT_EQ(old_files.count(after.substr(p, q - p)), 0u) << after;
    }
    EXPECT_EQ(files("zel.f1"), layer_before); // not asked
    // The layer family: F1's and S1's indexes, and the attribute index first.
    reg = registrationOf(0, u"ROADS", u"");
    // DB_REBUILD_LAYER alone fails while the attribute index is missing; the same request with
    // DB_REBUILD_ALL added succeeds.
    EXPECT_EQ(DB_table_rebuild_index(c.get(), nullptr, DB_REBUILD_LAYER, reg), ZE_FAILURE)
        << "no A1_IX1 yet";
    EXPECT_EQ(DB_table_rebuild_index(c.get(), nullptr, DB_REBUILD_LAYER | DB_REBUILD_ALL, reg), 0);
    EXPECT_NE(files("zel.f1"), layer_before);
    // A table without a raster column has no raster indexes to rebuild; one
    // without XML columns no XML indexes (nothing to do). The instance's
    // list of raster columns is its own, empty (not another test's table of
    // the name in an older form).
    startWithout({"TABLE zel.raster_columns"});
    {
        Storage st;
        ASSERT_EQ(DB_instance_rascol_table_create(c.get(), st.p), 0);
        db_transaction_commit(c.get());
    }
    EXPECT_EQ(DB_table_rebuild_index(c.get(), nullptr, DB_REBUILD_RASTER, reg),
              DB_ERR_NO_RASTER_COLUMN);
    EXPECT_EQ(DB_table_rebuild_index(c.get(), nullptr, DB_REBUILD_XML, reg), 0);
}

TEST(TableUuid, EveryRowGetsItsOwnUuid) {
    ORA_NEED_PG();
    TempHome home;
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c);
    const ZE_REGINFO reg = registrationOf(3, u"PARCELS", u"ID");
    // 50 is no multiple of 7, so the rows fill seven whole intervals and leave one over; the last,
    // short one has to be written as well.
    c->autocommit_interval = 7;
    EXPECT_EQ(DB_table_populate_uuid_column(c.get(), &reg, u"PID"), 0);
    // count(DISTINCT) skips NULLs, so 50 proves both that no row was left empty and that no value
    // repeats.
    EXPECT_EQ(one("SELECT count(DISTINCT pid) FROM zel.parcels"), "50");
    // The form is upper-case hex in groups of 8, 4, 4, 4 and 12 within braces: 32 digits, 4
    // hyphens and 2 braces make 38 characters, exactly the width of PID.
    EXPECT_EQ(one("SELECT count(*) FROM zel.parcels WHERE pid ~ "
                  "'^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$'"),
              "50");
    // With no rows there is nothing to fill, and that counts as success. The column name is still
    // checked on the empty table, so the malformed one is refused.
    ASSERT_EQ(run("DELETE FROM zel.parcels"), 0);
    EXPECT_EQ(DB_table_populate_uuid_column(c.get(), &reg, u"PID"), 0);
    EXPECT_EQ(DB_table_populate_uuid_column(c.get(), &reg, u"PID = NULL --"),
              DB_ERR_NOT_IDENTIFIER);
}
