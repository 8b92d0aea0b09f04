// Column statistics through the client over the listener and a server on
// the cluster: the county's census streets loaded with their attributes,
// the minimum, average, maximum, standard deviation, row count and distinct
// values of a column over the table, a where clause and a log file's rows,
// each compared with the cluster's own aggregates over the same rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ShapefileTestData.h"
#include "zellayer_tool.h"
#include "zellayerapi.h"
#include "zellogapi.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace {

const char* const kTable = "cl_stats_streets";

class ClStats : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ZE_layer_deleteW(c_, u"cl_stats_streets", u"SHAPE");
        ZE_table_deleteW(c_, u"cl_stats_streets");
        const std::u16string pw = insttest::passwordOf("zel");
        setenv("ZELPASSWORD", std::string(pw.begin(), pw.end()).c_str(), 1);
        zellayer::ConnectOptions options;
        options.instance = "port:" + listener_->port();
        std::ostringstream out, err;
        zellayer::Connection tool = zellayer::connect(options, err);
        ASSERT_NE(tool, nullptr) << err.str();
        zellayer::LoadOptions o;
        o.shapefile = shptest::sharedData("tiger-pelias/tl_2024_30059_addrfeat.shp");
        o.table = kTable;
        zellayer::LoadResult result;
        const int rc = zellayer::load(tool, o, result, out, err);
        zellayer::disconnect(tool);
        unsetenv("ZELPASSWORD");
        ASSERT_EQ(rc, zellayer::EXIT_DONE) << err.str();
        ASSERT_EQ(result.rows, 666);
    }
    void TearDown() override {
        if (c_ != nullptr) {
            ZE_layer_deleteW(c_, u"cl_stats_streets", u"SHAPE");
            ZE_table_deleteW(c_, u"cl_stats_streets");
        }
        ClStreamFixture::TearDown();
    }

    // The cluster's aggregates of a column over the rows a condition keeps:
    // min, avg, max, stddev, count. The standard deviation is the product's:
    // Oracle's STDDEV that of a sample, DB2's that of the population.
    std::vector<double> aggregates(const std::string& column, const std::string& where) {
        const std::string stddev = zelproduct::onDb2() ? "stddev_pop(" : "stddev(";
        const std::string text =
            zelclient::one(("SELECT concat_ws(' ', min(" + column + "), avg(" + column + "), max(" +
                            column + "), " + stddev + column + "), count(*)) FROM zel." + kTable +
                            (where.empty() ? "" : " WHERE " + where))
                               .c_str());
        std::istringstream in(text);
        std::vector<double> out;
        double v = 0;
        while (in >> v)
            out.push_back(v);
        return out;
    }
    // The cluster's distinct values of a column and their counts, in order:
    // "value:count,...".
    std::string distinct(const std::string& column, const std::string& where) {
        return zelclient::one(("SELECT string_agg(v || ':' || n, ',' ORDER BY v) FROM (SELECT " +
                               column + " AS v, count(*) AS n FROM zel." + kTable + " WHERE " +
                               column + " IS NOT NULL" + (where.empty() ? "" : " AND " + where) +
                               " GROUP BY " + column + ") d")
                                  .c_str());
    }
};

void expectNear(double got, double want) {
    EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::fabs(want)));
}

// The figures of a record beside the cluster's (min, avg, max, stddev,
// count).
void expectFigures(const ZE_STATS* s, const std::vector<double>& want) {
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(want.size(), 5u);
    expectNear(s->min, want[0]);
    expectNear(s->average, want[1]);
    expectNear(s->max, want[2]);
    expectNear(s->std_dev, want[3]);
    EXPECT_EQ(s->count, static_cast<LONG>(want[4]));
}

// A list of texts as "value:count,...".
template <class Text> std::string listed(const ZE_STATS* s, Text text) {
    std::string out;
    if (s == nullptr || s->distinct == nullptr)
        return "(none)";
    for (LONG i = 0; i < s->distinct->num_values; ++i)
        out += (i ? "," : "") + text(s->distinct->values[i]) + ":" +
               std::to_string(s->distinct->values[i].frequency);
    return out;
}

std::string wideText(const ZE_DISTINCT_VALUE& v) {
    std::string out;
    for (const WCHAR* p = v.value.string_val; *p != 0; ++p)
        out += static_cast<char>(*p);
    return out;
}

} // namespace

// Aggregates of number columns over the table and over a where clause, and
// the distinct texts of a column (their frequencies, in the column's order;
// cut at a limit), each as the cluster computes them over the same rows.
TEST_F(ClStats, AColumnsStatisticsAreTheClustersAggregatesOverTheSameRows) {
    const struct {
        const char16_t* column;
        const char* sql_column;
        const char16_t* where;
        const char* sql_where;
    } cases[] = {
        {u"TLID", "tlid", nullptr, ""},
        {u"TFIDL", "tfidl", u"ROAD_MTFCC = 'S1400'", "road_mtfcc = 'S1400'"},
        {u"OBJECTID", "objectid", u"OBJECTID BETWEEN 100 AND 250", "objectid BETWEEN 100 AND 250"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql_column);
        std::u16string where = k.where != nullptr ? k.where : u"";
        WCHAR t0[] = u"cl_stats_streets";
        WCHAR* tables[] = {t0};
        ZE_SQL_CONSTRUCTW construct{1, tables, k.where != nullptr ? &where[0] : nullptr};
        ZE_STATS* s = nullptr;
        ASSERT_EQ(ZE_table_calculate_statsW(c_, k.column, 0x1f, &construct, 0, &s), 0);
        expectFigures(s, aggregates(k.sql_column, k.sql_where));
        EXPECT_EQ(s->distinct, nullptr);
        ZE_table_free_statsW(s);
        // The row count alone needs no column.
        ASSERT_EQ(ZE_table_calculate_statsW(c_, u"", 0x10, &construct, 0, &s), 0);
        EXPECT_EQ(s->count, static_cast<LONG>(aggregates(k.sql_column, k.sql_where)[4]));
        ZE_table_free_statsW(s);
    }

    // Distinct texts, all of them and cut at three (the warning still gives
    // the values).
    WCHAR t0[] = u"cl_stats_streets";
    WCHAR* tables[] = {t0};
    std::u16string where = u"ROAD_MTFCC <> 'S1400'";
    ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
    const std::string want = distinct("zipl", "road_mtfcc <> 'S1400'");
    ASSERT_FALSE(want.empty());
    ZE_STATS* s = nullptr;
    ASSERT_EQ(ZE_table_calculate_statsW(c_, u"ZIPL", 0x30, &construct, 0, &s), 0);
    EXPECT_EQ(s->distinct->value_type, ZE_STRING_TYPE);
    EXPECT_EQ(listed(s, wideText), want);
    ZE_table_free_statsW(s);
    const std::string names = distinct("fullname", "road_mtfcc <> 'S1400'");
    ASSERT_EQ(ZE_table_calculate_statsW(c_, u"FULLNAME", 0x20, &construct, 3, &s), 0);
    EXPECT_EQ(s->distinct->num_values, 3);
    EXPECT_EQ(names.rfind(listed(s, wideText) + ",", 0), 0u) << listed(s, wideText);
    ZE_table_free_statsW(s);
    // The narrow call: texts in the connection's code page.
    CHAR n0[] = "cl_stats_streets";
    CHAR* narrow_tables[] = {n0};
    CHAR narrow_where[] = "ROAD_MTFCC <> 'S1400'";
    ZE_SQL_CONSTRUCT narrow{1, narrow_tables, narrow_where};
    ASSERT_EQ(ZE_table_calculate_stats(c_, "FULLNAME", 0x20, &narrow, 0, &s), 0);
    EXPECT_EQ(
        listed(s, [](const ZE_DISTINCT_VALUE& v) { return std::string(v.value.astring_val); }),
        distinct("fullname", "road_mtfcc <> 'S1400'"));
    ZE_table_free_stats(s);
}

// Through a stream: a query description's tables, where clause and log
// file select the rows; the stream is closed afterwards.
TEST_F(ClStats, AStreamsStatisticsCoverTheRowsOfItsLogFile) {
    WCHAR made[226] = {0};
    ASSERT_EQ(ZE_log_make_nameW(c_, made), 0);
    ZE_LOGINFO l = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l), 0);
    ASSERT_EQ(ZE_loginfo_set_nameW(l, made), 0);
    ASSERT_EQ(ZE_loginfo_set_target_objectW(l, 1, u"CL_STATS_STREETS", nullptr), 0);
    ZE_LOG fd = 0;
    ASSERT_EQ(ZE_log_open_log(c_, l, 1, &fd), 0);
    std::vector<LONG> ids;
    std::string in;
    for (LONG i = 3; i <= 600; i += 7) {
        ids.push_back(i);
        in += (in.empty() ? "" : ",") + std::to_string(i);
    }
    ASSERT_EQ(ZE_log_add_id_list(c_, fd, static_cast<LONG>(ids.size()), ids.data()), 0);
    ASSERT_EQ(ZE_log_close(c_, fd), 0);

    ZE_QUERYINFO qi = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
    WCHAR c0[] = u"TLID";
    WCHAR* cols[] = {c0};
    WCHAR t0[] = u"cl_stats_streets";
    WCHAR* tables[] = {t0};
    ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 1, cols), 0);
    ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
    ASSERT_EQ(ZE_queryinfo_set_where_clauseW(qi, u"ROAD_MTFCC <> 'S1400'"), 0);
    ASSERT_EQ(ZE_queryinfo_set_logfileW(qi, made), 0);
    const std::string where = "road_mtfcc <> 'S1400' AND objectid IN (" + in + ")";
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ZE_STATS* st = nullptr;
    ASSERT_EQ(ZE_stream_calculate_table_statisticsW(s, u"TLID", 0x1f, qi, 0, &st), 0);
    expectFigures(st, aggregates("tlid", where));
    ZE_table_free_statsW(st);
    ASSERT_EQ(ZE_stream_calculate_table_statistics(s, "ZIPL", 0x30, qi, 0, &st), 0);
    EXPECT_EQ(st->count, static_cast<LONG>(aggregates("tlid", where)[4]));
    EXPECT_EQ(
        listed(st, [](const ZE_DISTINCT_VALUE& v) { return std::string(v.value.astring_val); }),
        distinct("zipl", where));
    ZE_table_free_stats(st);
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_queryinfo_free(qi);
    EXPECT_EQ(ZE_log_deleteW(c_, made), 0);
    ZE_loginfo_free(l);
}

// Requests refused before anything is sent, and by the server: a column
// that is more than a name never reaches a statement.
TEST_F(ClStats, RefusedRequestsGiveTheirCodes) {
    WCHAR t0[] = u"cl_stats_streets";
    WCHAR empty[] = u"";
    WCHAR* tables[] = {t0};
    WCHAR* two[] = {t0, empty};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ZE_SQL_CONSTRUCTW second_empty{2, two, nullptr};
    ZE_SQL_CONSTRUCTW none{0, tables, nullptr};
    ZE_STATS* s = reinterpret_cast<ZE_STATS*>(&construct);
    const struct {
        const char* what;
        const char16_t* column;
        LONG mask;
        const ZE_SQL_CONSTRUCTW* construct;
        LONG max_distinct;
        int rc;
    } cases[] = {
        {"mask 0", u"TLID", 0, &construct, 0, -66},
        {"mask 1 without a column", u"", 1, &construct, 0, -66},
        {"a negative limit", u"TLID", 1, &construct, -1, -66},
        {"no table", u"TLID", 1, &none, 0, -66},
        {"an empty second table", u"TLID", 1, &second_empty, 0, -66},
        {"no construct", u"TLID", 1, nullptr, 0, -65},
        {"no column", nullptr, 1, &construct, 0, -65},
        {"a column that is an expression", u"TLID) FROM zel.layers --", 1, &construct, 0, -42},
        {"a column of no table", u"NO_SUCH", 1, &construct, 0, -38},
        {"text aggregates", u"FULLNAME", 1, &construct, 0, -103},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(ZE_table_calculate_statsW(c_, k.column, k.mask, k.construct, k.max_distinct, &s),
                  k.rc);
        EXPECT_EQ(s, nullptr);
    }
    EXPECT_EQ(ZE_table_calculate_statsW(c_, u"TLID", 1, &construct, 0, nullptr), -65);
    // The stream form: a description that is none, a stream that is busy.
    ZE_STREAM st = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &st), 0);
    ZE_QUERYINFO qi = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
    EXPECT_EQ(ZE_stream_calculate_table_statisticsW(st, u"TLID", 1, qi, 0, &s), -65);
    WCHAR c0[] = u"TLID";
    WCHAR* cols[] = {c0};
    ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 1, cols), 0);
    ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
    ASSERT_EQ(ZE_stream_query_with_info(st, qi), 0);
    EXPECT_EQ(ZE_stream_calculate_table_statisticsW(st, u"TLID", 1, qi, 0, &s), -52);
    EXPECT_EQ(ZE_stream_free(st), 0);
    ZE_queryinfo_free(qi);
}
