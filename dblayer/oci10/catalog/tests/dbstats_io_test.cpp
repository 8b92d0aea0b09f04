// Column statistics on the test cluster: aggregates, counts and distinct
// values of every kind of column over a table, a where clause and a log
// file's rows, each checked against the same figures computed here from
// the rows the test wrote.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "dblayer_cache.h"
#include "dblog_io.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_systables.h"
#include "dbsetup_tables.h"
#include "dbstate_select.h"
#include "dbstats_io.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecords.h"
#include "zelwstr.h"

using namespace insttest;

namespace {

// Closes the log use and the layers cache that a test opened on this handle. A derived destructor
// runs before its base's, so get() still returns the handle here, and it also runs when an ASSERT
// leaves the test early.
struct StatsLayer : Layer {
    ~StatsLayer() {
        DB_log_end(get());
        db_free_layers_cache(get());
    }
};

// The rows: id 1..60; N38 = id % 7, N10 = id % 5, F = id / 4, S = 'v' ||
// id % 3, D = 1 January 2020 + id % 4 days; every tenth row's N38 NULL.
struct Row {
    LONG id;
    // When this is set, n38 still holds id % 7, so readers must test the flag before they use the
    // number.
    bool n38_null;
    LONG n38, n10;
    double f;
    std::string s;
    // Offset from 1 January, 0 to 3; the insert and the date key both add 1 to get the day of the
    // month.
    int day;
};
// Computed afresh on each call from id alone, so the insert and the expected figures can't drift
// apart. Row 10 comes out as N38 NULL, N10 0, F 2.5, S 'v1' and day 2, which is stored as
// 2020-01-03.
std::vector<Row> rows() {
    std::vector<Row> out;
    for (LONG i = 1; i <= 60; ++i)
        out.push_back({i, i % 10 == 0, i % 7, i % 5, i / 4.0, "v" + std::to_string(i % 3),
                       static_cast<int>(i % 4)});
    return out;
}

// Returns void because the ASSERT macros need it. A failed one leaves only this function, so the
// caller has to test HasFatalFailure before it goes on.
void statsIoTestFixture(StatsLayer& c) {
    startWithout({"TABLE zel.st_rows", "TABLE zel.zel_logfiles", "TABLE zel.zel_logfile_data",
                  "SEQUENCE zel.zel_logfile_lid_gen"});
    // The registry is made only when it is absent. One that already exists keeps its other
    // entries, which is why the ST_ROWS entry is deleted and numbered anew further down.
    if (one("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'zel' AND "
            "table_name = 'table_registry'") != "1") {
        ASSERT_EQ(DB_instance_registry_table_create(c.get(), nullptr), 0);
    }
    // Layers are looked up (statistics of a spatial column are refused).
    startWithout({"TABLE zel.layers", "TABLE zel.spatial_references"});
    ASSERT_EQ(DB_instance_spatial_ref_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_layers_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(as(c, "CREATE TABLE st_rows (id NUMBER(38) NOT NULL, n38 NUMBER(38), n10 "
                    "NUMBER(10), f NUMBER(10,2), s VARCHAR2(20), d DATE)"),
              0);
    for (const Row& r : rows()) {
        char sql[256];
        // LONG is cast to long to match %ld whatever its own width is. The temporary string behind
        // c_str() lives until the snprintf call ends, so the pointer stays valid while it is read.
        std::snprintf(
            sql, sizeof sql,
            "INSERT INTO st_rows VALUES (%ld, %s, %ld, %.2f, '%s', TO_DATE('2020-01-%02d', "
            "'YYYY-MM-DD'))",
            static_cast<long>(r.id), r.n38_null ? "NULL" : std::to_string(r.n38).c_str(),
            static_cast<long>(r.n10), r.f, r.s.c_str(), 1 + r.day);
        ASSERT_EQ(as(c, sql), 0) << sql;
    }
    ASSERT_TRUE(raw("DELETE FROM zel.table_registry WHERE table_name = 'ST_ROWS'"));
    // The new id is one above the highest in use; coalesce turns the NULL that max gives over an
    // empty registry into 0, so the first id is 1.
    ASSERT_TRUE(raw("INSERT INTO zel.table_registry (registration_id, table_name, owner, "
                    "rowid_column, object_flags, registration_date, minimum_id) SELECT "
                    "coalesce(max(registration_id), 0) + 1, 'ST_ROWS', 'ZEL', 'ID', 1, 1, 1 FROM "
                    "zel.table_registry"));
    db_transaction_commit(c.get());
}

// Owns the table name and where text that the ZE_SQL_CONSTRUCTW points into. The pointers refer to
// this object's own members, so a copy would still point into the object it was copied from; build
// it in place and keep it alive during the call.
struct Construct {
    std::u16string table = u"ST_ROWS", where;
    WCHAR* tables[1];
    ZE_SQL_CONSTRUCTW c;
    explicit Construct(const char16_t* w = u"") : where(w) {
        tables[0] = &table[0];
        // An empty where text becomes a null pointer, which stands for the whole table.
        c = {1, tables, where.empty() ? nullptr : &where[0]};
    }
};

// The aggregates of N38 over the rows kept, as the database should give
// them (the sample standard deviation).
DB_STATS expected(bool (*keep)(const Row&)) {
    DB_STATS s{};
    std::vector<double> v;
    for (const Row& r : rows())
        if (keep(r)) {
            // Counted before the NULL test, so this is a count of rows and not of values: over the
            // whole table it is 60, while only 54 values enter the average and the deviation.
            ++s.count;
            if (!r.n38_null)
                v.push_back(static_cast<double>(r.n38));
        }
    // With no value kept, the minimum, maximum, average and deviation stay 0; this also avoids
    // reading v[0] and dividing by zero.
    if (v.empty())
        return s;
    double sum = 0;
    s.min = s.max = v[0];
    for (double x : v) {
        sum += x;
        s.min = std::min(s.min, x);
        s.max = std::max(s.max, x);
    }
    s.avg = sum / static_cast<double>(v.size());
    double sq = 0;
    for (double x : v)
        sq += (x - s.avg) * (x - s.avg);
    // Divides by n - 1, so a single value would divide by zero; its deviation is taken as 0.
    s.stddev = v.size() > 1 ? std::sqrt(sq / static_cast<double>(v.size() - 1)) : 0;
    return s;
}

} // namespace

TEST(ColumnStats, AggregatesAndDistinctValuesEqualTheRowsWritten) {
    ORA_NEED_PG();
    StatsLayer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    ZES_wstrcpy(c->session_user, c->instance_owner);
    ASSERT_EQ(DB_log_init(c.get()), 0);
    statsIoTestFixture(c);
    // An ASSERT that failed inside the fixture has not stopped this test, so it is stopped here
    // before it reads a half-made table.
    ASSERT_FALSE(HasFatalFailure());

    // Aggregates over the whole table and under a where clause.
    const struct {
        // The three conditions keep 60, 36 and 0 rows. The second begins with blanks, which the
        // call has to accept.
        const char16_t* where;
        bool (*keep)(const Row&);
    } cases[] = {{u"", [](const Row&) { return true; }},
                 {u"  N10 > 1", [](const Row& r) { return r.n10 > 1; }},
                 {u"ID > 1000", [](const Row&) { return false; }}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.where, k.where + std::char_traits<char16_t>::length(k.where)));
        Construct q(k.where);
        DB_STATS got{};
        LONG size = 0;
        // The bits of 0x1f ask for the aggregates and the row count. Distinct values have a bit of
        // their own, 0x20, so the list pointer must stay null here.
        ASSERT_EQ(DB_table_calculate_stats(c.get(), u"N38", 0x1f, &q.c, 0, &size, &got), 0);
        const DB_STATS want = expected(k.keep);
        EXPECT_EQ(got.count, want.count);
        EXPECT_NEAR(got.min, want.min, 1e-9);
        EXPECT_NEAR(got.max, want.max, 1e-9);
        EXPECT_NEAR(got.avg, want.avg, 1e-9);
        EXPECT_NEAR(got.stddev, want.stddev, 1e-9);
        EXPECT_EQ(got.distinct, nullptr);
    }

    // Distinct values of each kind of column: type, values, counts.
    const struct {
        // The expected type depends on the declared precision: NUMBER(38) is reported as a 32-bit
        // integer and NUMBER(10) as a double.
        const char16_t* column;
        LONG type;
        std::string (*key)(const Row&);
    } columns[] = {
        {u"N38", ZE_INT32_TYPE,
         [](const Row& r) { return r.n38_null ? "" : std::to_string(r.n38); }},
        {u"N10", ZE_FLOAT64_TYPE, [](const Row& r) { return std::to_string(r.n10); }},
        {u"S", ZE_STRING_TYPE, [](const Row& r) { return r.s; }},
        {u"D", ZE_DATE_TYPE, [](const Row& r) { return "2020-01-0" + std::to_string(1 + r.day); }},
    };
    for (const auto& k : columns) {
        SCOPED_TRACE(k.type);
        std::map<std::string, LONG> want;
        for (const Row& r : rows())
            if (!k.key(r).empty())
                ++want[k.key(r)];
        Construct q;
        DB_STATS got{};
        LONG size = 0;
        ASSERT_EQ(DB_table_calculate_stats(c.get(), k.column, 0x20, &q.c, 0, &size, &got), 0);
        ASSERT_NE(got.distinct, nullptr);
        EXPECT_EQ(got.distinct->type, k.type);
        std::map<std::string, LONG> seen;
        std::string previous;
        for (LONG i = 0; i < got.distinct->num_entries; ++i) {
            const DB_DISTINCT_ENTRY& e = got.distinct->entries[i];
            std::string key;
            if (k.type == ZE_INT32_TYPE)
                key = std::to_string(e.int_value);
            else if (k.type == ZE_FLOAT64_TYPE)
                key = std::to_string(static_cast<LONG>(e.double_value));
            else if (k.type == ZE_STRING_TYPE)
                for (const WCHAR* p = e.string_value; *p; ++p)
                    key += static_cast<char>(*p);
            else {
                char d[48];
                std::snprintf(d, sizeof d, "%04d-%02d-%02d", e.date_value.tm_year + 1900,
                              e.date_value.tm_mon + 1, e.date_value.tm_mday);
                key = d;
            }
            // Comparing text gives the right order only because the keys of a column all have the
            // same width, such as 0 to 6 or v0 to v2. The strict comparison also catches a
            // repeated value, which the map below would hide by overwriting its count.
            EXPECT_TRUE(i == 0 || previous < key) << "ascending";
            previous = key;
            seen[key] = e.count;
        }
        EXPECT_EQ(seen, want);
        // The list belongs to the caller once the call returns, so it is freed before got goes out
        // of scope.
        DB_stats_free(&got);
    }

    // A limit cuts the list and says so; a count needs no column; other
    // refusals with their codes.
    Construct q;
    DB_STATS got{};
    LONG size = 0;
    // N38 has seven distinct values, so a limit of 3 cuts the list. Despite the error code the
    // first three entries are delivered and still have to be freed.
    EXPECT_EQ(DB_table_calculate_stats(c.get(), u"N38", 0x20, &q.c, 3, &size, &got), -1003);
    ASSERT_NE(got.distinct, nullptr);
    EXPECT_EQ(got.distinct->num_entries, 3);
    DB_stats_free(&got);
    // Only the row count, bit 0x10, works without a column. An aggregate with an empty name gives
    // the same -38 as an unknown column, and one over text or a date gives -103.
    EXPECT_EQ(DB_table_calculate_stats(c.get(), u"", 0x10, &q.c, 0, &size, &got), 0);
    EXPECT_EQ(got.count, 60);
    EXPECT_EQ(DB_table_calculate_stats(c.get(), u"", 0x1, &q.c, 0, &size, &got), -38);
    EXPECT_EQ(DB_table_calculate_stats(c.get(), u"NO_SUCH", 0x1, &q.c, 0, &size, &got), -38);
    EXPECT_EQ(DB_table_calculate_stats(c.get(), u"S", 0x2, &q.c, 0, &size, &got), -103);
    EXPECT_EQ(DB_table_calculate_stats(c.get(), u"D", 0x1, &q.c, 0, &size, &got), -103);

    // Over a log file's rows: ids 5..40 and 55.
    _ZE_LogFile r{};
    // Four bytes, so the terminating zero of the tag is copied too.
    std::memcpy(r.tag, "LoG", 4);
    ZES_wstrcpy(r.logfile_name, u"ST_SOME");
    ZES_wstrcpy(r.table_name, u"ZEL.ST_ROWS");
    r.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
    LONG fd = 0;
    // The ids are added between open and close. The record is then read back by name into r, and
    // that record is what the statistics calls receive.
    ASSERT_EQ(DB_log_open(c.get(), &r, 1, &fd), 0);
    std::vector<LONG> ids;
    for (LONG i = 5; i <= 40; ++i)
        ids.push_back(i);
    ids.push_back(55);
    ASSERT_EQ(DB_log_add_id_list(c.get(), fd, ids.data(), static_cast<LONG>(ids.size())), 0);
    ASSERT_EQ(DB_log_close(c.get(), fd), 0);
    ASSERT_EQ(DB_log_get_by_name(c.get(), u"ST_SOME", &r), 0);
    // The where clause narrows the logged ids further. Of the 37 ids, the eight multiples of 5 up
    // to 40 and also 55 have N10 = 0, which leaves 28 rows; none of them has a NULL N38.
    Construct some(u"N10 <> 0");
    ASSERT_EQ(DB_table_calculate_stats_by_logfile(c.get(), u"N38", 0x1f, &some.c, nullptr, &r, 0,
                                                  &size, &got),
              0);
    const DB_STATS want = expected(
        [](const Row& x) { return ((x.id >= 5 && x.id <= 40) || x.id == 55) && x.n10 != 0; });
    EXPECT_EQ(got.count, want.count);
    EXPECT_NEAR(got.avg, want.avg, 1e-9);
    EXPECT_NEAR(got.stddev, want.stddev, 1e-9);
    // A selection of a kind that makes no filter (DIFF_NONE) reads nothing
    // of the table: refused as an invalid value.
    WCHAR table[] = u"ZEL.ST_ROWS", rowid[] = u"ID", alias[] = u"V__7";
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
    EXPECT_EQ(DB_table_calculate_stats_by_logfile(c.get(), u"N38", 0x1f, &some.c, &differences, &r,
                                                  0, &size, &got),
              ZE_INVALID_PARAM_VALUE);
    ASSERT_EQ(DB_log_delete(c.get(), u"ST_SOME"), 0);
}

// A layer's spatial column emptied in runs: every row's (or, under a where
// clause, the kept rows') shape reference goes, across run boundaries.
TEST(ColumnStats, ASpatialColumnIsEmptiedInRunsOfKeys) {
    ORA_NEED_PG();
    StatsLayer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    // Rows whose shape reference stays: those of kinds 0 and 2, then none.
    int others = 0;
    // Of 1 to 25000, 8334 numbers leave remainder 1, so 16666 references stay after the first
    // case.
    for (int i = 1; i <= 25000; ++i)
        others += i % 3 != 1;
    const struct {
        const char16_t* where;
        std::string left;
    } cases[] = {{u"KIND = 1", std::to_string(others)}, {nullptr, "0"}};
    startWithout({"TABLE zel.st_shapes"});
    ASSERT_TRUE(raw("CREATE TABLE zel.st_shapes (objectid integer, kind integer, shape integer)"));
    ASSERT_TRUE(
        raw("INSERT INTO zel.st_shapes SELECT i, i % 3, i FROM generate_series(1, 25000) i"));
    ASSERT_TRUE(raw("GRANT ALL ON zel.st_shapes TO zel"));
    _ZE_LayerRecord layer{};
    ZES_wstrcpy(layer.owner, u"ZEL");
    ZES_wstrcpy(layer.table, u"ST_SHAPES");
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    layer.eflags = 0x1000000; // binary storage: keyed by the feature id
    ZE_REGINFO reg{};
    reg.id = 1;
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    // The cases share one table that is not refilled: the second, without a where clause, clears
    // the 16666 references that the first left.
    for (const auto& k : cases) {
        ASSERT_EQ(DB_layer_null_spatial_column(c.get(), &layer, &reg, k.where), 0);
        EXPECT_EQ(one("SELECT count(*) FROM zel.st_shapes WHERE shape IS NOT NULL"), k.left);
        // The total alone could match with the wrong rows emptied; this shows that no row of kind
        // 1 kept its reference.
        EXPECT_EQ(one("SELECT count(*) FROM zel.st_shapes WHERE shape IS NOT NULL AND kind = 1"),
                  "0");
    }
    // Only the column is emptied; the rows themselves must all remain.
    EXPECT_EQ(one("SELECT count(*) FROM zel.st_shapes"), "25000");
    ASSERT_TRUE(raw("DROP TABLE zel.st_shapes"));
}
