// The prepared-cursor cache: the budget, spatial queries kept per layer and
// found again by later streams, the connection cursors and the edit cursor
// pairs, on the test cluster.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "zel_schema.h"
#include "zellayer.h"

using namespace db2cli;
using db2test::Db2Conn;
using db2test::narrow;

namespace {

// Counts overlapping matches too, since the search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// A connected record with its cache set up, on a table of rows 1..5.
class Db2CacheTest : public ::testing::Test {
  protected:
    // Without a test database this returns early and leaves the connection unconnected, so
    // TearDown has to work in that state as well.
    void SetUp() override {
        db2test::Db2TestDb& db = db2test::Db2TestDb::get();
        if (!db.ok)
            return;
        ASSERT_TRUE(
            db.exec("DROP TABLE IF EXISTS zel.t_cache; "
                    "CREATE TABLE zel.t_cache (a integer, b varchar(10)); "
                    "INSERT INTO zel.t_cache SELECT g, 'r' || g FROM generate_series(1, 5) g; "
                    "ALTER TABLE zel.t_cache OWNER TO zel"));
        ASSERT_EQ(conn_.connect().status, 0) << conn_.text();
        ASSERT_EQ(db_cache_init(conn_.get()), 0) << conn_.text();
    }
    void TearDown() override {
        for (_DB_StreamRecord* s : streams_) {
            // These pointers lead to fixture arrays or to locals of a test body that has already
            // ended, so they are cleared before the stream is closed and its record freed.
            s->num_tables = 0;
            s->tables = nullptr;
            s->where = nullptr;
            DB_stream_close(s, 1, 1);
            DB_stream_free_record(s);
        }
        // Cached statements belong to the connection, so both caches are emptied before the
        // disconnect.
        db_cache_free(conn_.get());
        db_cache_edit_free(conn_.get());
        if (conn_.connected) {
            db_disconnect(conn_.get());
            db2test::Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.t_cache");
        }
    }

    // A stream of a spatial query "SELECT <columns> FROM <table>" on the
    // layer, prepared, with column 1 bound into a buffer of its handle.
    _DB_StreamRecord* query(_ZE_LayerRecord* layer, const std::vector<std::u16string>& columns,
                            WCHAR** table, const char16_t* text = nullptr) {
        _DB_StreamRecord* s = nullptr;
        EXPECT_EQ(DB_stream_init(&s, conn_.get(), u"ZEL", "q", nullptr), 0);
        if (s == nullptr)
            return nullptr;
        streams_.push_back(s);
        s->layer = layer;
        s->search_set = 1;
        s->num_tables = 1;
        s->tables = table;
        // Columns {a, b} on zel.t_cache give "SELECT a,b FROM zel.t_cache".
        std::u16string sql = u"SELECT ";
        for (size_t i = 0; i < columns.size(); ++i)
            sql += (i ? u"," : u"") + columns[i];
        sql += u" FROM " + std::u16string(table[0]);
        // A given `text` replaces only the statement; the column definitions below still come from
        // `columns`. A test can thus describe one shape to the cache and run another.
        EXPECT_EQ(db_open_parse(conn_.get(), s, &s->attr.hstmt, text ? text : sql.c_str()), 0);
        s->attr.num_columns = static_cast<int32_t>(columns.size());
        // The definitions and the row buffer are heap blocks handed to the stream's record; the
        // fixture itself does not free them.
        auto* defs =
            static_cast<ZE_COLUMN_DEFW*>(std::calloc(columns.size(), sizeof(ZE_COLUMN_DEFW)));
        // The extra unit copies the terminator, so a name and its zero must fit in column_name.
        for (size_t i = 0; i < columns.size(); ++i)
            std::memcpy(defs[i].column_name, columns[i].c_str(),
                        (columns[i].size() + 1) * sizeof(WCHAR));
        s->attr.columns = defs;
        s->attr.param_buffers = std::calloc(1, sizeof(int32_t));
        // Only column 1 is bound, as a 4-byte integer, so a statement passed to run() needs an
        // integer first column.
        EXPECT_TRUE(SQL_SUCCEEDED(
            SQLBindCol(s->attr.hstmt, 1, SQL_C_SLONG, s->attr.param_buffers, 4, nullptr)));
        return s;
    }

    // Runs the stream's statement: the values of its first column.
    static std::vector<int32_t> run(_DB_StreamRecord* s) {
        std::vector<int32_t> got;
        // Closes a result left open by an earlier run, since a statement with an open cursor
        // cannot be executed again.
        SQLFreeStmt(s->attr.hstmt, SQL_CLOSE);
        // The lone -1 matches none of the expected row lists, so a failed execution shows up as a
        // failed comparison.
        if (!SQL_SUCCEEDED(SQLExecute(s->attr.hstmt)))
            return {-1};
        // Each fetch overwrites the same bound integer, so it is copied out before the next one.
        // The values are right only if param_buffers is the buffer bound to this very statement,
        // which matters once a stream has taken over a cached cursor.
        while (SQL_SUCCEEDED(SQLFetch(s->attr.hstmt)))
            got.push_back(*static_cast<int32_t*>(s->attr.param_buffers));
        return got;
    }

    // Null when no slot in use belongs to the layer. Callers that dereference the result rely on
    // an earlier successful add.
    DB_CacheSlot* slotOf(int32_t layer_id) {
        for (int i = 0; i < conn_->cache_slot_count; ++i)
            if (conn_->cache_slots[i].layer_id == layer_id)
                return &conn_->cache_slots[i];
        return nullptr;
    }

    Db2Conn conn_;
    std::vector<_DB_StreamRecord*> streams_;
    WCHAR table_[32] = u"zel.t_cache";
    // Same table in another letter case, for the test that lookups ignore case.
    WCHAR table_upper_[32] = u"ZEL.T_CACHE";
    WCHAR* tables_[1] = {table_};
    WCHAR* tables_upper_[1] = {table_upper_};
};

// The share is cut to a whole number: 33 gives 26.4 and so 26, while 1 gives 0.8 and so 0, which
// means no caching. A limit of 0 or below is taken as unlimited and gets the budget of 80.
TEST(Db2CacheBudget, EightyPercentOfTheDriverLimit) {
    const struct {
        int32_t limit, budget;
    } cases[] = {{0, 80}, {-3, 80}, {1, 0}, {2, 1}, {10, 8}, {100, 80}, {33, 26}};
    for (const auto& c : cases)
        EXPECT_EQ(db_cache_budget(c.limit), c.budget) << c.limit;
}

// A failed set-up must leave a budget of 0 and the set-up flag clear, and freeing the cache
// afterwards must still be possible.
TEST(Db2CacheBudget, AnUnreadableLimitCachesNothing) {
    Db2Conn conn; // never connected: the driver cannot be asked
    EXPECT_EQ(db_cache_init(conn.get()), -51);
    EXPECT_EQ(conn->max_cursors, 0);
    EXPECT_EQ(conn->cache_flags & DB_CACHE_SET_UP, 0);
    EXPECT_EQ(conn->xerr.zel_error, -51);
    EXPECT_NE(conn.text().find("db_cache_init - Error obtaining max open cursors parameter (-2)."),
              std::string::npos)
        << conn.text();
    db_cache_free(conn.get());
}

TEST_F(Db2CacheTest, ASpatialQueryIsPreparedOnceAndFoundAgain) {
    DB2_NEED_PG();
    EXPECT_EQ(conn_->max_cursors, 80); // the driver sets no limit
    _ZE_LayerRecord layer{};
    layer.layer_id = 7;
    _DB_StreamRecord* first = query(&layer, {u"a", u"b"}, tables_);
    ASSERT_NE(first, nullptr);
    DB_CachedQuery* none = nullptr;
    // A plain miss returns -1 and leaves no_cache at 0, so the stream may still be added. The busy
    // case further down returns the same code but sets the mark.
    EXPECT_EQ(db_cache_query_scan(first, &none), -1);
    EXPECT_EQ(first->no_cache, 0);
    ASSERT_EQ(db_cache_query_is_cacheable(first), 1);
    ASSERT_EQ(db_cache_add_query_to_cache(first), 0);
    // Kept to prove later that the second stream gets this very statement and not a newly prepared
    // one.
    const SQLHSTMT prepared = first->attr.hstmt;
    EXPECT_EQ(conn_->cursors_used, 1);
    // The miss is counted by now, and the hit counters checked below start at the first reuse, not
    // at the add.
    EXPECT_EQ(conn_->spatial_cache_misses, 1);
    EXPECT_EQ(run(first), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    DB_stream_close(first, 0, 1); // the cursor goes idle, still prepared

    // The same query in other letter cases, by a second stream.
    _DB_StreamRecord* again = query(&layer, {u"A", u"B"}, tables_upper_);
    DB_CachedQuery* found = nullptr;
    ASSERT_EQ(db_cache_query_scan(again, &found), 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->hits, 1);
    EXPECT_EQ(conn_->spatial_cache_hits, 1);
    EXPECT_EQ(slotOf(7)->hits, 1);
    ASSERT_EQ(db_cache_use_cached_query(again, found), 0);
    // The stream now runs the cached statement in place of the one query() prepared for it.
    EXPECT_EQ(again->attr.hstmt, prepared);
    EXPECT_EQ(found->in_use, 1);
    // The rows come into the cursor's own bound buffer.
    ASSERT_TRUE(db2test::Db2TestDb::get().exec("INSERT INTO zel.t_cache VALUES (6, 'r6')"));
    EXPECT_EQ(run(again), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // While the cursor runs, a third stream of the same shape runs uncached
    // and adds nothing.
    _DB_StreamRecord* third = query(&layer, {u"a", u"b"}, tables_);
    // The only matching cursor is in use by `again`. Two streams cannot share one open result, so
    // the third is marked to keep its own statement.
    EXPECT_EQ(db_cache_query_scan(third, &found), -1);
    EXPECT_EQ(third->no_cache, 1);
    EXPECT_EQ(db_cache_query_is_cacheable(third), 0);
    // Adding a marked stream is no error: it returns 0 and the slot keeps its single cursor.
    EXPECT_EQ(db_cache_add_query_to_cache(third), 0);
    EXPECT_EQ(slotOf(7)->cursor_count, 1);
    EXPECT_EQ(run(third), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    DB_stream_close(again, 0, 1);
    // The no-cache mark outlives a close.
    DB_stream_close(third, 0, 1);
    EXPECT_EQ(third->no_cache, 1);
    // An idle cursor still counts against the budget, because its statement stays prepared.
    EXPECT_EQ(conn_->cursors_used, 1);

    // Freeing writes the statistics, so the log is read only afterwards.
    db_cache_free(conn_.get());
    const std::string log = conn_.text();
    EXPECT_NE(log.find("Maximum Number of Cursors         80\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Spatial Cursor Cache Hits....... 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Spatial Cursor Index [0] for Layer_id 7\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  Number of Active Cursors (1)\n\nCursor Hits: 1\n"), std::string::npos)
        << log;
}

TEST_F(Db2CacheTest, OnlySingleTableSpatialQueriesWithoutWhereAreCached) {
    DB2_NEED_PG();
    _ZE_LayerRecord layer{};
    layer.layer_id = 3;
    WCHAR where[] = u"a > 2";
    WCHAR second[] = u"zel.other";
    WCHAR* two[2] = {table_, second};
    int xml_marker = 0;
    // Each row breaks a single condition on a stream that would otherwise qualify, so a wrong
    // answer points to one rule.
    const struct {
        const char* what;
        int kind;
    } cases[] = {{"a where clause", 0}, {"two tables", 1}, {"no envelope", 2},
                 {"an XML handle", 3},  {"no layer", 4},   {"a full budget", 5}};
    for (const auto& c : cases) {
        _DB_StreamRecord* s = query(&layer, {u"a"}, tables_);
        switch (c.kind) {
        case 0:
            s->where = where;
            break;
        case 1:
            s->tables = two, s->num_tables = 2;
            break;
        case 2:
            s->search_set = 0;
            break;
        case 3:
            // Just a non-null pointer is needed; the marker's content is of no interest.
            s->xml.record = &xml_marker;
            break;
        case 4:
            s->layer = nullptr;
            break;
        case 5:
            // Nothing has been cached yet, so this sets the budget to 0 and leaves no room for one
            // more cursor.
            conn_->max_cursors = conn_->cursors_used;
            break;
        }
        EXPECT_EQ(db_cache_query_is_cacheable(s), 0) << c.what;
        // The marker is a local and must not stay in the record until TearDown closes the stream.
        // The budget is restored as well, so that the next row does not fail for this row's
        // reason.
        s->xml.record = nullptr;
        conn_->max_cursors = 80;
    }
    // Asking whether a query is cacheable must not itself take a cursor or claim a slot for the
    // layer.
    EXPECT_EQ(conn_->cursors_used, 0);
    EXPECT_EQ(slotOf(3), nullptr);
}

TEST_F(Db2CacheTest, OtherShapesOfAQueryJoinTheLayersSlot) {
    DB2_NEED_PG();
    _ZE_LayerRecord layer{};
    layer.layer_id = 11;
    _DB_StreamRecord* plain = query(&layer, {u"a", u"b"}, tables_);
    // Added without a scan, which matters for the miss count at the end.
    ASSERT_EQ(db_cache_add_query_to_cache(plain), 0);
    DB_stream_close(plain, 0, 1);

    _DB_StateSelectTable sel_table{};
    // One description serves every versioned stream of this test; the streams only point to it, so
    // it has to outlive their use of it.
    DB_StateSelect versioned{};
    versioned.select_type = 1;
    versioned.tables = &sel_table;
    versioned.table_count = 1;
    DB_ParamDesc param{4, 8};
    const struct {
        const char* what;
        int kind;
    } cases[] = {{"another column order", 0}, {"a versioned read", 1}, {"a parameter", 2}};
    int32_t expected_cursors = 1;
    for (const auto& c : cases) {
        // For the other column order the definitions say b, a while the statement still selects a
        // first, because the bound integer buffer could not take the varchar column b.
        _DB_StreamRecord* s =
            query(&layer,
                  c.kind == 0 ? std::vector<std::u16string>{u"b", u"a"}
                              : std::vector<std::u16string>{u"a", u"b"},
                  tables_, c.kind == 0 ? u"SELECT a, b FROM zel.t_cache" : nullptr);
        if (c.kind == 1)
            s->state_select = &versioned;
        if (c.kind == 2)
            s->param_count = 1, s->params = &param;
        DB_CachedQuery* found = nullptr;
        EXPECT_EQ(db_cache_query_scan(s, &found), -1) << c.what;
        // The cursors cached so far are idle and of other shapes, so this is a plain miss and not
        // the busy case that forbids caching.
        EXPECT_EQ(s->no_cache, 0) << c.what;
        ASSERT_EQ(db_cache_add_query_to_cache(s), 0) << c.what;
        // The count is raised before the comparison, so the three cases expect 2, 3 and 4 cursors,
        // all in the one slot of layer 11.
        EXPECT_EQ(slotOf(11)->cursor_count, ++expected_cursors) << c.what;
        EXPECT_EQ(conn_->cursors_used, expected_cursors) << c.what;
        // Closed before the next case, so that no cursor is busy when the following scan runs.
        DB_stream_close(s, 0, 1);
        // The stream stays in streams_ until TearDown, when these locals are gone, so its pointers
        // to them are dropped here.
        s->state_select = nullptr;
        s->param_count = 0;
        s->params = nullptr;
    }
    // An unversioned read never takes the versioned cursor, and the reverse.
    _DB_StreamRecord* reader = query(&layer, {u"a", u"b"}, tables_);
    DB_CachedQuery* found = nullptr;
    ASSERT_EQ(db_cache_query_scan(reader, &found), 0);
    // The plain query was the layer's first add and still heads the slot's list, although three
    // cursors followed it.
    EXPECT_EQ(found, slotOf(11)->first);
    EXPECT_EQ(found->versioned, 0);
    _DB_StreamRecord* vreader = query(&layer, {u"a", u"b"}, tables_);
    vreader->state_select = &versioned;
    ASSERT_EQ(db_cache_query_scan(vreader, &found), 0);
    EXPECT_EQ(found->versioned, 1);
    vreader->state_select = nullptr;
    // Four adds make four misses: the plain query, never scanned, and the three cases. The two
    // successful scans add none.
    EXPECT_EQ(conn_->spatial_cache_misses, 4);
}

TEST_F(Db2CacheTest, ALayerBeyondTheSlotsRunsUncached) {
    DB2_NEED_PG();
    // Gives every slot a foreign layer id, from 1000 upwards, so that none is left for layer 5.
    for (int i = 0; i < DB_CACHE_SLOTS; ++i)
        conn_->cache_slots[i].layer_id = 1000 + i;
    _ZE_LayerRecord layer{};
    layer.layer_id = 5;
    _DB_StreamRecord* s = query(&layer, {u"a"}, tables_);
    // The check looks at the query and the budget, not at the slots; the lack of a slot only shows
    // in the add.
    ASSERT_EQ(db_cache_query_is_cacheable(s), 1);
    // No free slot is not a failure: the add returns 0, marks the stream uncached and counts no
    // miss, and the stream goes on with its own statement.
    EXPECT_EQ(db_cache_add_query_to_cache(s), 0);
    EXPECT_EQ(s->no_cache, 1);
    EXPECT_EQ(s->attr.cached, 0);
    EXPECT_EQ(conn_->spatial_cache_misses, 0);
    EXPECT_EQ(run(s), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(Db2CacheTest, ConnectionCursorIsPreparedOnceAndReplacedAfterItsTableIsDropped) {
    DB2_NEED_PG();
    const char16_t* text = u"SELECT count(*) FROM zel.t_cache";
    int32_t rows = 0;
    // One complete use of a connection cursor: prepare or find it, run it, fetch one row, then
    // either discard it or check it against the budget. A failing prepare returns at once, before
    // the other steps.
    auto use = [&]() {
        int rc = db_conn_cursor_prepare(conn_.get(), DB_CC_DBMS_TIME, text, 0);
        if (rc != 0)
            return rc;
        DB_CLI_DEF& def = conn_->conn_cursors[DB_CC_DBMS_TIME].def;
        // On a later use the statement may still hold the result of the last one, so it is closed
        // before it is bound and executed again.
        db_cli_close(&def);
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &rows, 4, nullptr);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        if (rc == 0)
            rc = db_cli_fetch(&def);
        // A failed cursor is dropped from the cache, so the next use prepares a new one instead of
        // repeating a stale statement.
        if (rc != 0)
            db_conn_cursor_failed(conn_.get(), DB_CC_DBMS_TIME);
        else
            db_cache_check_max_cursors(conn_.get(), &conn_->conn_cursors[DB_CC_DBMS_TIME]);
        // Ends the transaction on success and failure alike; left open, it could hold a lock on
        // the table that the DROP below would wait for.
        db_transaction_commit(conn_.get());
        return rc;
    };
    ASSERT_EQ(use(), 0) << conn_.text();
    const SQLHSTMT prepared = conn_->conn_cursors[DB_CC_DBMS_TIME].def.hstmt;
    ASSERT_EQ(use(), 0);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(conn_->conn_cursors[DB_CC_DBMS_TIME].def.hstmt, prepared);
    // Here the first use counts too, so two uses make 2 hits, unlike the spatial cursors.
    EXPECT_EQ(conn_->conn_cursors[DB_CC_DBMS_TIME].hits, 2);
    EXPECT_EQ(conn_->cursors_used, 1);

    db2test::Db2TestDb& db = db2test::Db2TestDb::get();
    ASSERT_TRUE(db.exec("DROP TABLE zel.t_cache"));
    // The kept statement now names a table that is gone. The use fails with -37, and the entry and
    // its share of the budget are released.
    EXPECT_EQ(use(), -37);
    EXPECT_EQ(conn_->conn_cursors[DB_CC_DBMS_TIME].in_use, 0);
    EXPECT_EQ(conn_->cursors_used, 0);
    EXPECT_EQ(use(), -37); // preparing anew fails as well
    ASSERT_TRUE(db.exec("CREATE TABLE zel.t_cache (a integer); INSERT INTO zel.t_cache VALUES (1); "
                        "ALTER TABLE zel.t_cache OWNER TO zel"));
    ASSERT_EQ(use(), 0);
    EXPECT_EQ(rows, 1);
    // The replacement is a new entry whose hits start over; the 2 from before the drop are not
    // carried on.
    EXPECT_EQ(conn_->conn_cursors[DB_CC_DBMS_TIME].hits, 1);

    // With a budget of 0 a cursor used once is not kept.
    conn_->max_cursors = 0;
    // Discards the cursor kept so far, so that the next use begins without one under the budget of
    // 0.
    db_conn_cursor_failed(conn_.get(), DB_CC_DBMS_TIME);
    ASSERT_EQ(use(), 0);
    // The use itself succeeds; only afterwards does the budget check find one cursor against a
    // limit of 0 and let it go.
    EXPECT_EQ(conn_->conn_cursors[DB_CC_DBMS_TIME].in_use, 0);
    EXPECT_EQ(conn_->cursors_used, 0);
    conn_->max_cursors = 80;
    // Three uses under the restored budget give the "Hits: 3" that freeing the cache reports.
    ASSERT_EQ(use(), 0);
    ASSERT_EQ(use(), 0);
    ASSERT_EQ(use(), 0);
    db_cache_free(conn_.get());
    EXPECT_NE(conn_.text().find("Connection Cursors...\nCached Select DBMS time Hits: 3\n"),
              std::string::npos)
        << conn_.text();
    EXPECT_EQ(conn_->cursors_used, 0);
}

TEST_F(Db2CacheTest, EditCursorPairsAreReportedByRegistration) {
    DB2_NEED_PG();
    DB_EditCursors* e4 = db_cache_edit_get_by_id(conn_.get(), 4);
    ASSERT_NE(e4, nullptr);
    // The first request for an id creates its entry and later ones return the same, so counters
    // gather in one place.
    EXPECT_EQ(db_cache_edit_get_by_id(conn_.get(), 4), e4);
    DB_EditCursors* e9 = db_cache_edit_get_by_id(conn_.get(), 9);
    ASSERT_EQ(db_cli_prepare_stmt(&e4->adds, u"SELECT a FROM zel.t_cache"), 0);
    e4->adds_used = 1;
    // The counters are set by hand, as only the report is under test. Registration 4 has just an
    // adds cursor and 9 just a deletes cursor, so the report shows A4 and D9 and leaves out the
    // unused halves.
    e4->adds_inserts = 12;
    ASSERT_EQ(db_cli_prepare_stmt(&e9->deletes, u"SELECT a FROM zel.t_cache"), 0);
    e9->deletes_used = 1;
    e9->deletes_inserts = 3;
    db_cache_edit_free(conn_.get());
    // The list is detached as well as reported, so the second call in TearDown finds nothing to
    // free or print.
    EXPECT_EQ(conn_->edit_cursors, nullptr);
    const std::string log = conn_.text();
    EXPECT_NE(log.find("Cached Versioned Delta and Spatial Tables Cursor Hits.\n\n"
                       "Table Reg [4]    A4: 12 \n"
                       "Table Reg [9]    D9: 3 Inserts\n\n"),
              std::string::npos)
        << log;
}

TEST_F(Db2CacheTest, QuietLogsGetNothingFromTheCache) {
    DB2_NEED_PG();
    conn_.log.verbose = 0;
    _ZE_LayerRecord layer{};
    layer.layer_id = 2;
    _DB_StreamRecord* s = query(&layer, {u"a"}, tables_);
    // One cursor is cached, so that the free below has something it could report.
    ASSERT_EQ(db_cache_add_query_to_cache(s), 0);
    DB_stream_close(s, 0, 1);
    const size_t before = conn_.text().size();
    db_cache_free(conn_.get());
    db_cache_edit_free(conn_.get());
    EXPECT_EQ(conn_.text().size(), before) << conn_.text();
    // Looks at the whole log, including what the set-up wrote before the log was made quiet.
    EXPECT_EQ(count(conn_.text(), "Cursor"), 0u);
}
