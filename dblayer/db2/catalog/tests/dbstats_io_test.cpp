// Column statistics on the test cluster: aggregates and distinct values of
// columns of each kind over a table, a where clause and a join, checked
// against PostgreSQL's own answer over the same rows; the refusals; the
// emptying of a layer's spatial column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dblog.h"
#include "dbstate_select.h"
#include "dbstats_io.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

#include "Db2ShapeLayer.h"
#include "RegistryTestDb.h"

namespace {

using db2test::narrow;

// Builds one SQL text and runs it in a single call, so the returned bool covers the whole setup.
// The tables are dropped first, which lets each test start from the same 40 rows even if an
// earlier one changed them. The zel.layers row names SHAPE as the spatial column of ST_VALUES, and
// it carries the same 9201 that every inserted shape does.
bool statsTables(regtest::RegDb& db) {
    std::string sql =
        "DROP TABLE IF EXISTS zel.st_values, zel.st_tags; "
        "CREATE TABLE zel.st_values (id integer, small smallint, price decimal(9,2), name "
        "varchar(20), born date, stamp timestamp, shape db2gse.st_geometry); "
        "CREATE TABLE zel.st_tags (tag_id integer, tag varchar(8)); "
        "GRANT ALL ON zel.st_values, zel.st_tags TO PUBLIC; "
        "INSERT INTO zel.layers (layer_id, description, database_name, owner, table_name, "
        "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, cdate, srid, base_layer_id) "
        "VALUES (71, NULL, 'DB', 'ZEL', 'ST_VALUES', 'SHAPE', 16, 0, 0, 0, 10, 10, 1, 9201, 0); "
        "INSERT INTO zel.st_values VALUES ";
    // Values repeat so that the distinct lists fold them; some are NULL.
    for (int i = 1; i <= 40; ++i) {
        std::ostringstream row;
        // Each column cycles with its own period, so groups have different sizes and NULLs fall on
        // different rows: small is NULL at every fifth id, name at every seventh. Row 1 reads 1,
        // 1, 4.50, 'n1', 2001-02-11, 2020-01-01 11:00:01, since 37 % 11 is 4. Cents are 25 or 50,
        // both exact in binary, so a price survives the trip through double unchanged.
        row << (i > 1 ? ", (" : "(") << i << ", " << (i % 5 == 0 ? "NULL" : std::to_string(i % 4))
            << ", " << (i * 37 % 11) << "." << (i % 3 == 0 ? "25" : "50") << ", "
            << (i % 7 == 0 ? std::string("NULL") : "'n" + std::to_string(i % 6) + "'") << ", DATE '"
            << 2000 + i % 3 << "-0" << 1 + i % 2 << "-1" << i % 5 << "', TIMESTAMP '2020-01-01 "
            << 10 + i % 2 << ":00:0" << i % 3
            << "', ROW(9201, 0, 0, 1, 1, false, 0, 0, false, 0, 0, 0, 0, 0, 16, '', "
               "'')::db2gse.st_geometry)";
        sql += row.str();
    }
    // Tag 'a' stands on ids 2 and 8, so a join on the id that keeps 'a' yields exactly two value
    // rows.
    sql += "; INSERT INTO zel.st_tags VALUES (2, 'a'), (4, 'b'), (6, 'c'), (8, 'a')";
    return db.exec(sql);
}

// The server's registration of ZEL.ST_VALUES: row-id column ID.
int statsRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    // Cleared first so that fields not set below read as zero rather than as leftovers of the
    // caller's buffer.
    std::memset(reg, 0, sizeof *reg);
    if (ZES_wstrcasecmp(table, u"ZEL.ST_VALUES") != 0)
        return -220;
    reg->id = 41;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, u"ST_VALUES");
    ZES_wstrcpy(reg->rowid_column, u"ID");
    return 0;
}

// A macro and not a function: ASSERT_TRUE returns from the function it stands in, so a failed
// setup has to expand inside the test body to end the test. The names passed as db and open stay
// usable in the rest of that body.
#define STATS_DB(db, open)                                                                         \
    REG_OPEN(db, open);                                                                            \
    ASSERT_TRUE(db2test::addReference(db, 9201, 0, 0, 1000));                                      \
    ASSERT_TRUE(statsTables(db))

double number(const std::string& s) {
    return std::strtod(s.c_str(), nullptr);
}

// Cuts a one-row answer into its cells. getline yields no cell after a trailing separator, so an
// empty last cell shortens the result; callers check the size before they index it.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(s);
    while (std::getline(in, cell, sep))
        out.push_back(cell);
    return out;
}

// Owns the text behind a ZE_SQL_CONSTRUCTW. The tables array points into names, and c points into
// both tables and where, so an object must stay in place and outlive the call that gets &c. A copy
// would still point into the buffers of its source.
struct Construct {
    std::vector<std::u16string> names;
    std::vector<WCHAR*> tables;
    std::u16string where;
    ZE_SQL_CONSTRUCTW c{};
    Construct(std::vector<std::u16string> t, std::u16string w) : names(std::move(t)), where(w) {
        // Pointers are taken here, once names has its final size; growing the vector later could
        // move the strings and leave them dangling.
        for (std::u16string& n : names)
            tables.push_back(&n[0]);
        // An empty clause is passed as a null pointer, not as an empty string.
        c = {LONG(tables.size()), tables.data(), where.empty() ? nullptr : &where[0]};
    }
};

TEST(Db2ColumnStats, AggregatesAreThoseOfPostgresOverTheSameRows) {
    STATS_DB(db, open);
    struct Case {
        const char* column;
        std::vector<std::u16string> tables;
        const char16_t* where;
        // The cases vary the spelling on purpose: upper and lower case, table with and without
        // owner, clause with and without a leading "where", column with and without its table. The
        // reference text is written separately because PostgreSQL needs the keyword.
        const char* pg_from; // FROM and WHERE of the reference
    } cases[] = {
        {"price", {u"ZEL.ST_VALUES"}, u"", "zel.st_values"},
        {"SMALL", {u"st_values"}, u"where id > 13", "zel.st_values WHERE id > 13"},
        {"ST_VALUES.PRICE",
         {u"ZEL.ST_VALUES", u"ZEL.ST_TAGS"},
         u"ST_TAGS.TAG_ID = ST_VALUES.ID AND ST_TAGS.TAG = 'a'",
         "zel.st_values, zel.st_tags WHERE st_tags.tag_id = st_values.id AND st_tags.tag = 'a'"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        Construct c(k.tables, k.where);
        const std::u16string column = db2test::w(k.column);
        DB_STATS s{};
        LONG size = -1;
        // Mask 0x1f asks for the five aggregates without the distinct list, which is bit 0x20.
        ASSERT_EQ(DB_table_calculate_stats(open.conn, column.c_str(), 0x1f, &c.c, 0, &size, &s), 0)
            << open.text();
        // stddev_pop divides by n, not n - 1. The join case shows the difference: ids 2 and 8 have
        // prices 8.50 and 10.50, so the average is 9.5 and the population deviation 1, where the
        // sample form would give about 1.414. count(*) also counts rows whose column is NULL: with
        // id > 13 that is 27 rows, six of them without a small.
        const std::vector<std::string> want =
            split(db.rows(std::string("SELECT min(") + k.column + ")::float8, avg(" + k.column +
                          ")::float8, max(" + k.column + ")::float8, stddev_pop(" + k.column +
                          ")::float8, count(*) FROM " + k.pg_from),
                  '|');
        ASSERT_EQ(want.size(), 5u);
        // Minimum and maximum are stored values and must match exactly. Average and deviation come
        // from sums and divisions that may round differently on each side, hence the tolerance.
        EXPECT_DOUBLE_EQ(s.min, number(want[0]));
        EXPECT_NEAR(s.avg, number(want[1]), 1e-9);
        EXPECT_DOUBLE_EQ(s.max, number(want[2]));
        EXPECT_NEAR(s.stddev, number(want[3]), 1e-9);
        EXPECT_EQ(s.count, std::atoi(want[4].c_str()));
        EXPECT_EQ(s.distinct, nullptr);
    }
    // The count alone fills the count alone; no row leaves the aggregates 0.
    Construct all({u"ZEL.ST_VALUES"}, u"");
    DB_STATS s{};
    // A stale value put in beforehand, to show that the call resets aggregates that were not asked
    // for.
    s.min = 9;
    ASSERT_EQ(DB_table_calculate_stats(open.conn, u"", 0x10, &all.c, 0, nullptr, &s), 0);
    EXPECT_EQ(s.count, 40);
    EXPECT_EQ(s.min, 0);
    Construct none({u"ZEL.ST_VALUES"}, u"id < 0");
    // With no matching row the distinct list still exists, with zero entries, and has to be
    // released like a filled one.
    ASSERT_EQ(DB_table_calculate_stats(open.conn, u"price", 0x3f, &none.c, 0, nullptr, &s), 0);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.max, 0);
    ASSERT_NE(s.distinct, nullptr);
    EXPECT_EQ(s.distinct->num_entries, 0);
    DB_stats_free(&s);
}

TEST(Db2ColumnStats, DistinctValuesComeOnceInOrderWithTheirCounts) {
    STATS_DB(db, open);
    struct Case {
        const char* column;
        LONG type;
        // The text is shaped to match what the loop below prints: the cast to float8 turns 8.50
        // into 8.5 as %g does, and to_char gives a plain date the time 00:00:00 that strftime
        // prints for it.
        const char* pg_value; // the reference's text of a value
    } cases[] = {
        {"small", ZE_INT32_TYPE, "small"},
        {"price", ZE_FLOAT64_TYPE, "price::float8"},
        {"name", ZE_STRING_TYPE, "name"},
        {"born", ZE_DATE_TYPE, "to_char(born, 'YYYY-MM-DD HH24:MI:SS')"},
        {"stamp", ZE_DATE_TYPE, "to_char(stamp, 'YYYY-MM-DD HH24:MI:SS')"},
    };
    Construct all({u"ZEL.ST_VALUES"}, u"id <> 17");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        const std::u16string column = db2test::w(k.column);
        DB_STATS s{};
        LONG size = 0;
        ASSERT_EQ(DB_table_calculate_stats(open.conn, column.c_str(), 0x20, &all.c, 0, &size, &s),
                  0)
            << open.text();
        ASSERT_NE(s.distinct, nullptr);
        EXPECT_EQ(s.distinct->type, k.type);
        EXPECT_GT(size, 0);
        // Entries are joined as value|count with a space between them, the layout in which db.rows
        // returns its rows, so one string comparison checks values, counts and order together.
        std::string got;
        for (LONG i = 0; i < s.distinct->num_entries; ++i) {
            const DB_DISTINCT_ENTRY& e = s.distinct->entries[i];
            char text[64];
            if (k.type == ZE_INT32_TYPE)
                std::snprintf(text, sizeof text, "%d", int(e.int_value));
            else if (k.type == ZE_FLOAT64_TYPE)
                std::snprintf(text, sizeof text, "%g", e.double_value);
            else if (k.type == ZE_DATE_TYPE)
                std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &e.date_value);
            else
                std::snprintf(text, sizeof text, "%s", narrow(e.string_value).c_str());
            got += (i ? " " : "") + std::string(text) + "|" + std::to_string(e.count);
        }
        // NULL is filtered out of the reference because the distinct list holds no entry for it,
        // unlike the row count.
        EXPECT_EQ(got, db.rows(std::string("SELECT ") + k.pg_value + ", count(*) FROM " +
                               "zel.st_values WHERE id <> 17 AND " + k.column +
                               " IS NOT NULL GROUP BY " + k.column + " ORDER BY " + k.column));
        DB_stats_free(&s);
    }
    // Cut at three values: the three smallest, and the warning. (The
    // minimum of the text column is not asked for: DB2 fetches no text
    // into the aggregate's number, -103.)
    DB_STATS s{};
    ASSERT_EQ(DB_table_calculate_stats(open.conn, u"name", 0x21, &all.c, 3, nullptr, &s), -103);
    EXPECT_EQ(s.distinct, nullptr);
    // The list is filled although the return code is not that of a complete one, so it must be
    // freed here too. With id 17 left out the names still run from n0 to n5, and the cut keeps n0,
    // n1 and n2.
    ASSERT_EQ(DB_table_calculate_stats(open.conn, u"name", 0x20, &all.c, 3, nullptr, &s),
              DB_STATS_TRUNCATED);
    ASSERT_NE(s.distinct, nullptr);
    ASSERT_EQ(s.distinct->num_entries, 3);
    EXPECT_EQ(narrow(s.distinct->entries[0].string_value), "n0");
    EXPECT_EQ(narrow(s.distinct->entries[2].string_value), "n2");
    DB_stats_free(&s);
}

TEST(Db2ColumnStats, RefusalsCarryTheirCodes) {
    STATS_DB(db, open);
    Construct all({u"ZEL.ST_VALUES"}, u"");
    struct Case {
        const char16_t* column;
        LONG mask;
        const ZE_SQL_CONSTRUCTW* construct;
        int rc;
    };
    Construct unsafe({u"ZEL.ST_VALUES"}, u"1 = 1; DELETE FROM zel.st_values");
    Construct bad_table({u"ZEL.ST_VALUES x; DROP"}, u"");
    Construct missing({u"ZEL.NO_SUCH"}, u"");
    // The same column can pass or fail by mask. An empty name is refused for 0x1, though the count
    // alone accepts it; shape is refused even for a count, and with a different code for distinct
    // values. Text that would end the statement gives -42 whether it sits in the clause, the
    // column or the table name, while a well-formed but unknown table gives -37.
    const Case cases[] = {
        {u"", 0x1, &all.c, -38},
        {u"no_such_column", 0x4, &all.c, -38},
        {u"shape", 0x10, &all.c, DB_STATS_BAD_COLUMN},
        {u"ST_VALUES.SHAPE", 0x20, &all.c, DB_STATS_BAD_DISTINCT},
        {u"name", 0x2, &all.c, DB_STATS_BAD_COLUMN},
        {u"price", 0x1, &unsafe.c, -42},
        {u"price); DELETE FROM zel.st_values; --", 0x1, &all.c, -42},
        {u"price", 0x1, &bad_table.c, -42},
        {u"price", 0x1, &missing.c, -37},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(narrow(k.column));
        DB_STATS s{};
        EXPECT_EQ(
            DB_table_calculate_stats(open.conn, k.column, k.mask, k.construct, 0, nullptr, &s),
            k.rc);
        EXPECT_EQ(s.distinct, nullptr);
    }
    // All 40 rows remain, so neither DELETE carried in the cases above was run.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.st_values"), "40");
    // A selection without a select type reads no table in a state, with or
    // without a registration.
    DB_STATS s{};
    WCHAR table[] = u"ZEL.ST_VALUES";
    _DB_StateSelectTable t{};
    t.table_name = table;
    t.registration_id = 5;
    _DB_StateSelect state{};
    // The state holds a pointer to t, so the change of registration_id further down reaches the
    // second call without rebuilding the state.
    state.tables = &t;
    state.table_count = 1;
    EXPECT_EQ(DB_table_calculate_stats_by_logfile(open.conn, u"price", 0x10, &all.c, &state,
                                                  nullptr, 0, nullptr, &s),
              0);
    EXPECT_EQ(s.count, 40);
    t.registration_id = 0;
    EXPECT_EQ(DB_table_calculate_stats_by_logfile(open.conn, u"price", 0x10, &all.c, &state,
                                                  nullptr, 0, nullptr, &s),
              0);
    EXPECT_EQ(s.count, 40);
}

TEST(Db2ColumnStats, ALayersSpatialColumnIsEmptiedWhereTheClauseHolds) {
    STATS_DB(db, open);
    _ZE_LayerRecord layer{};
    ZES_wstrcpy(layer.owner, u"ZEL");
    ZES_wstrcpy(layer.table, u"ST_VALUES");
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    // The steps build on each other and their order matters. A clause that matches no row succeeds
    // and changes nothing; the next one empties two rows.
    EXPECT_EQ(DB_layer_null_spatial_column(open.conn, &layer, nullptr, u"where id < 0"), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.st_values WHERE shape IS NULL"), "0");
    EXPECT_EQ(DB_layer_null_spatial_column(open.conn, &layer, nullptr, u"ID IN (2, 3)"), 0)
        << open.text();
    EXPECT_EQ(db.rows("SELECT string_agg(id::text, ',' ORDER BY id) FROM zel.st_values WHERE "
                      "shape IS NULL"),
              "2,3");
    EXPECT_EQ(DB_layer_null_spatial_column(open.conn, &layer, nullptr, u"1 = 1; DROP TABLE x"),
              -42);
    // A null clause means every row. It comes last because the check for "2,3" needs the other
    // shapes still in place.
    EXPECT_EQ(DB_layer_null_spatial_column(open.conn, &layer, nullptr, nullptr), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.st_values WHERE shape IS NOT NULL"), "0");
}

TEST(Db2ColumnStats, ALogFileKeepsTheRowsItHolds) {
    STATS_DB(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Set before any log call, so that the log code finds ID as the row-id column of
    // ZEL.ST_VALUES.
    conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(statsRegistration);
    ASSERT_EQ(DB_log_init(conn), 0);
    // Ends the log subsystem on every way out, including the early return of a failed ASSERT.
    // Being declared after the connection, it is destroyed first, while conn is still open.
    struct Ender {
        _DB_ConnectionRecord* conn;
        ~Ender() { DB_log_end(conn); }
    } ender{conn};
    _ZE_LogFile log;
    ZES_loginfo_initialize(&log);
    ZES_wstrcpy(log.logfile_name, u"STLOG");
    ZES_wstrcpy(log.table_name, u"ZEL.ST_VALUES");
    log.flags = DB_LOG_FLAG_TABLE;
    LONG fd = 0;
    ASSERT_EQ(DB_log_open(conn, &log, 3, &fd), 0) << open.text();
    const LONG ids[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    ASSERT_EQ(DB_log_add_id_list(conn, fd, ids, LONG(sizeof ids / sizeof ids[0])), 0);
    ASSERT_EQ(DB_log_close(conn, fd), 0);
    Construct all({u"ZEL.ST_VALUES"}, u"id > 4");
    DB_STATS s{};
    LONG size = 0;
    // Mask 0x35 is minimum, maximum, count and distinct values. The clause and the log both apply:
    // id > 4 drops 2 and 3 from the twelve logged ids, leaving ten rows. Of these, id 5 has a NULL
    // small, four hold 1 and five hold 3, so the count is 10 while the distinct counts, 1|4 and
    // 3|5, add up to 9.
    ASSERT_EQ(DB_table_calculate_stats_by_logfile(conn, u"small", 0x35, &all.c, nullptr, &log, 0,
                                                  &size, &s),
              0)
        << open.text();
    const std::string in =
        "zel.st_values WHERE id > 4 AND id IN (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37)";
    const std::vector<std::string> want =
        split(db.rows("SELECT min(small)::float8, max(small)::float8, count(*) FROM " + in), '|');
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(s.min, number(want[0]));
    EXPECT_EQ(s.max, number(want[1]));
    EXPECT_EQ(s.count, std::atoi(want[2].c_str()));
    ASSERT_NE(s.distinct, nullptr);
    std::string got;
    for (LONG i = 0; i < s.distinct->num_entries; ++i)
        got += (i ? " " : "") + std::to_string(s.distinct->entries[i].int_value) + "|" +
               std::to_string(s.distinct->entries[i].count);
    EXPECT_EQ(got, db.rows("SELECT small, count(*) FROM " + in +
                           " AND small IS NOT NULL GROUP BY small ORDER BY small"));
    DB_stats_free(&s);
    EXPECT_EQ(DB_log_delete(conn, log.logfile_name), 0);
}

} // namespace
