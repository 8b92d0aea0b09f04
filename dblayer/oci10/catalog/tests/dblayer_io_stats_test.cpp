// Layer statistics against the test cluster: the record read back for
// feature tables of several mixes of entity types equals the same figures
// computed with aggregates over the table (nil shapes counted, their rows'
// envelopes left out of the extent); layers without a feature table and
// unknown layers are refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "dblayer_io_stats.h"
#include "dblog_io.h"
#include "dbstate_select.h"
#include "zeldata.h"
#include "zelrecdefs.h"
#include "zelrecords.h"

using namespace insttest;

namespace {

// The rows of F1 for an entity expression over i.
std::string featureRows(const char* entity, int count) {
    return std::string("INSERT INTO zel.f1 SELECT i * 3, (i * 7) % 13 + 1, ") + entity +
           ", i * 1.5 - 20, -i, i * 1.5 - 20 + i % 5, 2 - i, NULL, NULL, NULL, NULL, i * 0.25, "
           "i * 0.75, NULL FROM generate_series(1, " +
           std::to_string(count) + ") i";
}

// One figure of the rows of a source (F1, or a query over it) computed by
// the cluster.
double figure(const std::string& expression, const std::string& source = "zel.f1") {
    return std::stod(one(("SELECT (" + expression + ")::float8 FROM " + source).c_str()));
}

const char* const kCounted = "entity IN (0, 1, 257, 2, 258, 4, 260, 8, 264)";
// The counted shapes with an extent: a nil shape leaves the layer's alone.
const char* const kExtent = "entity IN (1, 257, 2, 258, 4, 260, 8, 264)";
const char* const kAreas = "entity IN (8, 264)";
const char* const kLines = "entity IN (2, 4, 258, 260, 8, 264)";

std::string filtered(const char* aggregate, const char* column, const char* condition,
                     const char* none) {
    return std::string("coalesce(") + aggregate + "(" + column + ") FILTER (WHERE " + condition +
           "), " + none + ")";
}
// A minimum that stays at the largest double when no row counts, 0 for no rows.
std::string lowest(const char* column, const char* condition) {
    return std::string("CASE WHEN count(*) = 0 THEN 0 ELSE ") +
           filtered("min", column, condition, "1.7976931348623157e308") + " END";
}
std::string average(const char* column, const char* condition) {
    return std::string("CASE WHEN count(*) = 0 THEN 0 ELSE ") +
           filtered("sum", column, condition, "0") + " / count(*) END";
}

// Every figure of the record equals the aggregates over the source's rows.
void expectFigures(const ZE_LAYER_STATS& s, const std::string& source) {
    static const int kEntities[] = {0, 1, 257, 2, 258, 4, 260, 8, 264};
    auto figure = [&](const std::string& e) { return ::figure(e, source); };
    settle();
    EXPECT_EQ(s.counts[0], 1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(s.counts[i + 1],
                  figure("count(*) FILTER (WHERE entity = " + std::to_string(kEntities[i]) + ")"))
            << "entity " << kEntities[i];
    EXPECT_EQ(s.counts[10], figure("count(*)"));
    EXPECT_EQ(s.last_modified, 0);
    EXPECT_EQ(s.extremes[0], figure("coalesce(min(fid), 0)"));
    EXPECT_EQ(s.extremes[1], figure("coalesce(max(fid), 0)"));
    EXPECT_EQ(s.extremes[2], figure(filtered("min", "numofpts", kCounted, "0")));
    EXPECT_EQ(s.extremes[3], figure(filtered("max", "numofpts", kCounted, "0")));
    EXPECT_DOUBLE_EQ(s.envelope.minx, figure(filtered("min", "eminx", kExtent, "0")));
    EXPECT_DOUBLE_EQ(s.envelope.miny, figure(filtered("min", "eminy", kExtent, "0")));
    EXPECT_DOUBLE_EQ(s.envelope.maxx,
                     figure(filtered("max", "emaxx", kExtent, "-1.7976931348623157e308")));
    EXPECT_DOUBLE_EQ(s.envelope.maxy,
                     figure(filtered("max", "emaxy", kExtent, "-1.7976931348623157e308")));
    EXPECT_DOUBLE_EQ(s.measures[0], figure(lowest("area", kAreas)));
    EXPECT_DOUBLE_EQ(s.measures[1], figure(filtered("max", "area", kAreas, "0")));
    EXPECT_DOUBLE_EQ(s.measures[2], figure(lowest("len", kLines)));
    EXPECT_DOUBLE_EQ(s.measures[3], figure(filtered("max", "len", kLines, "0")));
    EXPECT_DOUBLE_EQ(s.measures[4], figure(average("numofpts", kCounted)));
    EXPECT_DOUBLE_EQ(s.measures[5], figure(average("area", kAreas)));
    EXPECT_DOUBLE_EQ(s.measures[6], figure(average("len", kLines)));
}

} // namespace

TEST(LayerStatistics, FiguresOfEachMixOfShapesEqualTheTablesAggregates) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    roadsLayer(c);
    struct Case {
        const char* name;
        const char* entity;
        int rows;
    } cases[] = {
        {"no shapes", "1", 0},
        {"points only", "CASE WHEN i % 2 = 0 THEN 1 ELSE 257 END", 9},
        {"ten points and ten areas", "CASE WHEN i <= 10 THEN 1 ELSE 8 END", 20},
        {"nil shapes at both ends of the extent", "CASE WHEN i IN (1, 9) THEN 0 ELSE 1 END", 9},
        {"nil shapes only", "0", 5},
        {"every entity and one of another value",
         "(ARRAY[0, 1, 257, 2, 258, 4, 260, 8, 264, 16])[i % 10 + 1]", 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(run("DELETE FROM zel.f1"), 0);
        if (k.rows > 0) {
            ASSERT_EQ(run(featureRows(k.entity, k.rows).c_str()), 0);
        }
        ZE_LAYER_STATS s;
        ASSERT_EQ(DB_layer_get_stats(c.get(), 1, &s), 0);
        expectFigures(s, "zel.f1");
    }
    // Ten points and ten areas: the average area is the area sum over all 20 rows.
    ASSERT_EQ(run("DELETE FROM zel.f1"), 0);
    ASSERT_EQ(run(featureRows("CASE WHEN i <= 10 THEN 1 ELSE 8 END", 20).c_str()), 0);
    ZE_LAYER_STATS s;
    ASSERT_EQ(DB_layer_get_stats(c.get(), 1, &s), 0);
    double areas = 0;
    for (int i = 11; i <= 20; ++i)
        areas += i * 0.25;
    EXPECT_DOUBLE_EQ(s.measures[5], areas / 20);
}

TEST(LayerStatistics, LayersWithoutAFeatureTableAndUnknownLayersAreRefused) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    roadsLayer(c);
    ASSERT_EQ(as(c, "ALTER TABLE roads ADD shape2 INTEGER"), 0);
    ASSERT_EQ((layerRow(2, "ZEL", "ROADS", "SHAPE2", 0x8000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ZE_LAYER_STATS s;
    EXPECT_EQ(DB_layer_get_stats(c.get(), 2, &s), DB_LAYER_UNSUPPORTED);
    EXPECT_EQ(DB_layer_get_stats(c.get(), 99, &s), -20);
    EXPECT_EQ(DB_layer_get_stats(c.get(), 1, nullptr), -65);
}

// By query: the rows the construct's where clause selects over the business
// table, and with the feature table named by its alias; the figures equal
// the aggregates over the same rows; a selection of a kind that makes no filter
// is refused.
TEST(LayerStatistics, FiguresOfTheShapesAQuerySelects) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    roadsLayer(c);
    ASSERT_EQ(
        run(featureRows("(ARRAY[0, 1, 257, 2, 258, 4, 260, 8, 264, 16])[i % 10 + 1]", 60).c_str()),
        0);
    ASSERT_EQ(run("INSERT INTO zel.roads SELECT 'r' || (i % 4), i * 3 FROM generate_series(1, "
                  "60) i"),
              0);
    struct Case {
        std::vector<const char16_t*> tables;
        const char16_t* where;
        const char* rows; // F1's rows it selects
    } cases[] = {
        {{u"ZEL.ROADS"},
         u"name = 'r1'",
         "zel.f1 WHERE fid IN (SELECT shape FROM zel.roads WHERE name = 'r1')"},
        {{u"ROADS", u"SHAPE"},
         u"SHAPE.numofpts > 5 AND name <> 'r2'",
         "zel.f1 WHERE numofpts > 5 AND fid IN (SELECT shape FROM zel.roads WHERE name <> "
         "'r2')"},
        {{}, u"SHAPE.fid < 40", "zel.f1 WHERE fid < 40"},
        {{}, nullptr, "zel.f1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rows);
        std::vector<WCHAR*> tables;
        for (const char16_t* t : k.tables)
            tables.push_back(const_cast<WCHAR*>(t));
        std::u16string where = k.where ? k.where : u"";
        ZE_SQL_CONSTRUCTW construct{static_cast<LONG>(tables.size()), tables.data(),
                                    k.where ? &where[0] : nullptr};
        ZE_LAYER_STATS s;
        ASSERT_EQ(DB_layer_get_stats_by_logfile(c.get(), 1, &construct, nullptr, nullptr, &s), 0);
        expectFigures(s, std::string("(SELECT * FROM ") + k.rows + ") q");
    }
    ZE_LAYER_STATS s;
    // A log file of another layer is refused.
    _ZE_LogFile log{};
    log.flags = DB_LOG_FLAG_LAYER;
    log.layer_id = 1001;
    EXPECT_EQ(DB_layer_get_stats_by_logfile(c.get(), 1, nullptr, nullptr, &log, &s),
              ZE_INVALID_PARAM_VALUE);
    // A selection of the layer's table of a kind that makes no filter
    // (DIFF_NONE) is refused as an invalid value.
    WCHAR table[] = u"ZEL.ROADS", rowid[] = u"OBJECTID", alias[] = u"V__7";
    _DB_StateSelectTable entry{};
    entry.table_name = table;
    entry.registration_id = 7;
    entry.row_id_column = rowid;
    entry.alias = alias;
    _DB_StateSelect differences{};
    differences.select_type = DB_SELECT_DIFF_NONE;
    differences.tables = &entry;
    differences.table_count = 1;
    differences.layer_table_index = -1;
    EXPECT_EQ(DB_layer_get_stats_by_logfile(c.get(), 1, nullptr, &differences, nullptr, &s),
              ZE_INVALID_PARAM_VALUE);
}
