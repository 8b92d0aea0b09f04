// Transactions of the DB2 layer on the test cluster: the brackets inside
// and outside a user transaction, the AUTOCOMMIT count, the ancestor lists
// and the lineage copy against a plain model, and the row-lock answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbtrans.h"
#include "zel_version.h"
#include "zeldb_streams.h"
#include "zeldb_versioning.h"
#include "zelshape.h"

namespace {

using db2test::Db2Conn;
using db2test::Db2TestDb;

// The rows of zel.trans_t as a sorted list ("" without rows), as the
// superuser sees them: what is committed.
std::string committed() {
    return Db2TestDb::get().value(
        "SELECT coalesce(string_agg(n::text, ',' ORDER BY n), '') FROM zel.trans_t");
}

int insertMain(Db2Conn& conn, int n) {
    const std::u16string sql =
        u"INSERT INTO zel.trans_t VALUES (" + db2test::w(std::to_string(n)) + u")";
    return db_execute_ddlsql(conn.get(), sql.c_str(), 1, 0);
}

struct Db2Trans : ::testing::Test {
    Db2Conn conn;
    void SetUp() override {
        DB2_NEED_PG();
        DB_CliErrorRecord e = conn.connect();
        ASSERT_EQ(e.status, 0) << db2test::narrow(e.message);
        conn->initialized = 1;
        db_execute_ddlsql(conn.get(), u"DROP TABLE zel.trans_t", 0, 1);
        ASSERT_EQ(db_execute_ddlsql(conn.get(), u"CREATE TABLE zel.trans_t (n INTEGER)", 1, 1), 0);
    }
    void TearDown() override {
        if (conn.connected) {
            db_rollback_ddlsql(conn.get());
            db_execute_ddlsql(conn.get(), u"DROP TABLE zel.trans_t", 0, 1);
        }
    }
};

TEST_F(Db2Trans, BracketsCommitOnlyOutsideAUserTransaction) {
    using Bracket = int (*)(_DB_ConnectionRecord*);
    const std::vector<Bracket> commits = {DB_trans_def_start, DB_trans_defwr_start,
                                          DB_trans_updt_start, DB_trans_updt_commit,
                                          DB_trans_def_commit};
    int n = 0;
    std::string expected;
    for (Bracket commit : commits) {
        ASSERT_EQ(insertMain(conn, ++n), 0);
        EXPECT_EQ(committed(), expected);
        EXPECT_EQ(commit(conn.get()), 0);
        expected += (expected.empty() ? "" : ",") + std::to_string(n);
        EXPECT_EQ(committed(), expected);
    }
    // The default commit clears the extended error code.
    conn->xerr.zel_error = -51;
    EXPECT_EQ(DB_trans_def_commit(conn.get()), 0);
    EXPECT_EQ(conn->xerr.zel_error, 0);

    // Inside a user transaction no bracket commits, and the rollback
    // brackets leave the user's work alone; the user's rollback undoes it
    // all but the second connection's writes, committed at once.
    ASSERT_EQ(DB_trans_user_start(conn.get()), 0);
    EXPECT_EQ(db_is_user_trans(conn.get()), 1);
    ASSERT_EQ(insertMain(conn, 10), 0);
    for (Bracket commit : commits)
        EXPECT_EQ(commit(conn.get()), 0);
    EXPECT_EQ(DB_trans_def_rollback(conn.get()), 0);
    EXPECT_EQ(DB_trans_updt_rollback(conn.get()), 0);
    ASSERT_EQ(db_execute_ddlsql2(conn.get(), u"INSERT INTO zel.trans_t VALUES (20)", 1, 1), 0);
    EXPECT_EQ(committed(), expected + ",20");
    ASSERT_EQ(DB_trans_user_rollback(conn.get()), 0);
    EXPECT_EQ(db_is_user_trans(conn.get()), 0);
    EXPECT_EQ(committed(), expected + ",20");

    // A user commit keeps the main connection's work.
    ASSERT_EQ(DB_trans_user_start(conn.get()), 0);
    ASSERT_EQ(insertMain(conn, 11), 0);
    EXPECT_EQ(committed(), expected + ",20");
    ASSERT_EQ(DB_trans_user_commit(conn.get()), 0);
    EXPECT_EQ(committed(), expected + ",11,20");

    // Outside a user transaction the rollback brackets undo pending work.
    ASSERT_EQ(insertMain(conn, 12), 0);
    EXPECT_EQ(DB_trans_updt_rollback(conn.get()), 0);
    ASSERT_EQ(insertMain(conn, 13), 0);
    EXPECT_EQ(DB_trans_def_rollback(conn.get()), 0);
    EXPECT_EQ(DB_trans_def_commit(conn.get()), 0);
    EXPECT_EQ(committed(), expected + ",11,20");
}

TEST_F(Db2Trans, RollbackBeforeTheConnectionIsInitialisedDoesNothing) {
    conn->initialized = 0;
    ASSERT_EQ(insertMain(conn, 1), 0);
    EXPECT_EQ(DB_trans_def_rollback(conn.get()), 0);
    EXPECT_EQ(DB_trans_updt_rollback(conn.get()), 0);
    EXPECT_EQ(DB_trans_def_commit(conn.get()), 0);
    EXPECT_EQ(committed(), "1");
}

TEST_F(Db2Trans, CountedOperationsCommitEveryAutocommitOperations) {
    // Outside a user transaction every counted operation commits.
    ASSERT_EQ(DB_trans_set_autocommit(conn.get(), 3), 0);
    int32_t interval = 0;
    EXPECT_EQ(DB_trans_get_autocommit(conn.get(), &interval), 0);
    EXPECT_EQ(interval, 3);
    ASSERT_EQ(insertMain(conn, 1), 0);
    EXPECT_EQ(DB_trans_auto_commit_control(conn.get()), 0);
    EXPECT_EQ(committed(), "1");

    // AUTOCOMMIT 3: the third operation commits and the count starts again.
    ASSERT_EQ(DB_trans_user_start(conn.get()), 0);
    std::string expected = "1";
    for (int op = 1; op <= 6; ++op) {
        ASSERT_EQ(insertMain(conn, 10 + op), 0);
        EXPECT_EQ(DB_trans_auto_commit_control(conn.get()), 0);
        if (op % 3 == 0)
            for (int k = op - 2; k <= op; ++k)
                expected += "," + std::to_string(10 + k);
        EXPECT_EQ(committed(), expected) << op;
        EXPECT_EQ(conn->autocommit_count, op % 3);
    }
    // A versioned update counts two: with AUTOCOMMIT 4 the second commits.
    ASSERT_EQ(DB_trans_set_autocommit(conn.get(), 4), 0);
    ASSERT_EQ(insertMain(conn, 21), 0);
    EXPECT_EQ(db_commit_versioned_update(conn.get()), 0);
    EXPECT_EQ(committed(), expected);
    ASSERT_EQ(insertMain(conn, 22), 0);
    EXPECT_EQ(db_commit_versioned_update(conn.get()), 0);
    expected += ",21,22";
    EXPECT_EQ(committed(), expected);
    EXPECT_EQ(conn->autocommit_count, 0);

    // AUTOCOMMIT 0: nothing before the user's commit.
    ASSERT_EQ(DB_trans_set_autocommit(conn.get(), 0), 0);
    ASSERT_EQ(insertMain(conn, 30), 0);
    for (int op = 0; op < 5; ++op) {
        EXPECT_EQ(DB_trans_auto_commit_control(conn.get()), 0);
        EXPECT_EQ(db_commit_versioned_update(conn.get()), 0);
    }
    EXPECT_EQ(committed(), expected);
    ASSERT_EQ(DB_trans_user_commit(conn.get()), 0);
    EXPECT_EQ(committed(), expected + ",30");
}

// ---- Lineages ----------------------------------------------------------------------------

// The lineage rows of these tests and the states that use them, in tables
// of the instance's form made for these tests (other tests of the program
// make tables of these names in forms of their own).
constexpr long long kOrphan = 7003;

std::map<long long, std::vector<long long>> lineageModel() {
    std::map<long long, std::vector<long long>> m;
    m[7001] = {1, 5, 9};
    for (long long id = 0; id < 250; ++id)
        m[7002].push_back(1000 + id * 3);
    m[kOrphan] = {2, 4};
    return m;
}

struct Db2Lineage : ::testing::Test {
    Db2Conn conn;
    void SetUp() override {
        DB2_NEED_PG();
        const Db2TestDb& db = Db2TestDb::get();
        ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.state_lineages, zel.states"));
        ASSERT_TRUE(db.exec("CREATE TABLE zel.state_lineages (lineage_name BIGINT NOT "
                            "NULL, lineage_id BIGINT NOT NULL)"));
        ASSERT_TRUE(db.exec("CREATE TABLE zel.states (state_id BIGINT NOT NULL "
                            "PRIMARY KEY, owner VARCHAR(32) NOT NULL, creation_time TIMESTAMP NOT "
                            "NULL, closing_time TIMESTAMP, parent_state_id BIGINT NOT NULL, "
                            "lineage_name BIGINT NOT NULL)"));
        ASSERT_TRUE(db.exec("ALTER TABLE zel.state_lineages OWNER TO zel"));
        ASSERT_TRUE(db.exec("ALTER TABLE zel.states OWNER TO zel"));
        std::string rows;
        for (const auto& [name, ids] : lineageModel())
            for (long long id : ids)
                rows += (rows.empty() ? "" : ",") + std::string("(") + std::to_string(name) + "," +
                        std::to_string(id) + ")";
        ASSERT_TRUE(db.exec("INSERT INTO zel.state_lineages VALUES " + rows));
        // States of the two used lineages: the last id of each.
        ASSERT_TRUE(db.exec("INSERT INTO zel.states VALUES (9, 'ZEL', now(), NULL, 5, 7001), "
                            "(1747, 'ZEL', now(), NULL, 1744, 7002)"));
        DB_CliErrorRecord e = conn.connect();
        ASSERT_EQ(e.status, 0) << db2test::narrow(e.message);
        conn->initialized = 1;
    }
    void TearDown() override {
        if (conn.connected)
            db_rollback_ddlsql(conn.get());
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.state_lineages, zel.states");
    }
};

std::vector<long long> decode(const unsigned char* list, LONG count) {
    LONG bytes = 0;
    const unsigned char* p = ZES_decode_varLONG(list, &bytes);
    const unsigned char* end = p + bytes;
    std::vector<long long> ids;
    while (p < end) {
        ZE_INT64 v = 0;
        p = ZES_decode_varINT64(p, &v);
        ids.push_back(v);
    }
    EXPECT_EQ(static_cast<LONG>(ids.size()), count);
    return ids;
}

// The model's answer: the ids up to the state, trimmed as the layer trims.
std::vector<long long> modelAncestors(long long name, long long state, long long stop) {
    std::vector<long long> ids;
    const auto model = lineageModel();
    for (long long id : model.at(name))
        if (id <= state)
            ids.push_back(id);
    if (stop != -1)
        while (ids.size() > 1 && ids[ids.size() - 2] != stop)
            ids.pop_back();
    if (!ids.empty())
        ids.pop_back();
    return ids;
}

TEST_F(Db2Lineage, AncestorListsMatchThePlainModel) {
    struct Case {
        long long name, state, stop;
        std::vector<long long> spelled; // when given: the model's answer spelled out
    };
    const std::vector<Case> cases = {
        {7001, 9, -1, {1, 5}},
        {7001, 9, 5, {1, 5}},
        {7001, 9, 7, {}},
        {7001, 9, 1, {1}},
        {7001, 5, -1, {1}},
        {7001, 1, -1, {}},
        {7002, 1747, -1, {}}, // 250 ids: three
                              // blocks of the fetch
        {7002, 1297, -1, {}}, // exactly 100 ids up to the state
        {7002, 1297, 1003, {}},
        {7002, 1747, 1600, {}},
    };
    for (const Case& c : cases) {
        unsigned char* list = nullptr;
        LONG count = -1;
        ASSERT_EQ(S_execute_lineage_query(conn.get(), c.name, c.state, c.stop, &list, &count), 0)
            << c.name << " " << c.state;
        const std::vector<long long> want = modelAncestors(c.name, c.state, c.stop);
        if (!c.spelled.empty() || c.name == 7001) {
            EXPECT_EQ(want, c.spelled);
        }
        EXPECT_EQ(decode(list, count), want) << c.name << " " << c.state << " " << c.stop;
        std::free(list);
    }
    EXPECT_EQ(modelAncestors(7002, 1297, -1).size(), 99u);

    // A lineage without rows.
    unsigned char* list = nullptr;
    LONG count = -1;
    EXPECT_EQ(S_execute_lineage_query(conn.get(), 7050, 9, -1, &list, &count), ZE_STATE_NOEXIST);
    EXPECT_EQ(list, nullptr);

    // The by-state form finds the same lineage through the state.
    S_free_lineage_query(conn.get());
    ASSERT_EQ(S_prepare_lineage_query(conn.get(), 1), 0);
    for (long long state : {9LL, 1747LL}) {
        const long long name = state == 9 ? 7001 : 7002;
        ASSERT_EQ(S_execute_lineage_query(conn.get(), 0, state, -1, &list, &count), 0);
        EXPECT_EQ(decode(list, count), modelAncestors(name, state, -1));
        std::free(list);
        list = nullptr;
    }
    EXPECT_EQ(S_execute_lineage_query(conn.get(), 0, 8888, -1, &list, &count), ZE_STATE_NOEXIST);
    S_free_lineage_query(conn.get());
    EXPECT_EQ(conn->lineage_query.prepared, 0);
}

// A state record's lineage is the list of its ancestors, replacing the
// one it held; a state without lineage rows answers -47 and holds none.
TEST_F(Db2Lineage, AStateRecordTakesItsAncestors) {
    ZE_STATEINFO state;
    std::memset(&state, 0, sizeof state);
    const struct {
        long long name, id;
        int rc;
    } cases[] = {{7001, 9, 0}, {7002, 1747, 0}, {7001, 1, 0}, {7050, 9, ZE_STATE_NOEXIST}};
    for (const auto& c : cases) {
        state.lineage_name = c.name;
        state.state_id = c.id;
        ASSERT_EQ(DB_state_lineage_get(conn.get(), &state), c.rc) << c.name << " " << c.id;
        if (c.rc != 0) {
            EXPECT_EQ(state.lineage, nullptr);
            EXPECT_EQ(state.lineage_length, 0);
            continue;
        }
        ASSERT_NE(state.lineage, nullptr);
        EXPECT_EQ(decode(state.lineage, state.lineage_length), modelAncestors(c.name, c.id, -1))
            << c.name << " " << c.id;
    }
    std::free(state.lineage);
    EXPECT_EQ(DB_state_lineage_get(conn.get(), nullptr), ZE_INVALID_POINTER);
}

TEST_F(Db2Lineage, CacheHoldsEveryLineageRowAndCompressDropsOrphans) {
    ASSERT_EQ(S_cache_lineages(conn.get()), 0);
    const DB_LineageCache& cache = conn->lineage_cache;
    EXPECT_EQ(cache.valid, 1);
    // The whole table, ordered by name and id.
    const Db2TestDb& db = Db2TestDb::get();
    EXPECT_EQ(std::to_string(cache.count), db.value("SELECT count(*) FROM zel.state_lineages"));
    std::vector<std::pair<long long, long long>> mine;
    for (int i = 0; i < cache.count; ++i) {
        if (i > 0) {
            EXPECT_LE(std::make_pair(cache.names[i - 1], cache.ids[i - 1]),
                      std::make_pair(cache.names[i], cache.ids[i]));
        }
        mine.emplace_back(cache.names[i], cache.ids[i]);
    }
    std::vector<std::pair<long long, long long>> want;
    for (const auto& [name, ids] : lineageModel())
        for (long long id : ids)
            want.emplace_back(name, id);
    EXPECT_EQ(mine, want);

    // Compression: the lineage that no state uses goes, the others stay,
    // and the cache is freed.
    EXPECT_EQ(DB_trans_set_compress_mode(conn.get(), 1), 0);
    EXPECT_EQ(cache.valid, 1);
    EXPECT_EQ(DB_trans_set_compress_mode(conn.get(), 0), 0);
    EXPECT_EQ(cache.valid, 0);
    EXPECT_EQ(cache.names, nullptr);
    EXPECT_EQ(db.value("SELECT count(*) FROM zel.state_lineages WHERE lineage_name = 7003"), "0");
    EXPECT_EQ(
        db.value("SELECT count(*) FROM zel.state_lineages WHERE lineage_name IN (7001, 7002)"),
        "253");
    // Nothing left to remove.
    EXPECT_EQ(DB_trans_set_compress_mode(conn.get(), 0), 0);
}

TEST(Db2RowLock, NotAvailableAndEveryOperationDoesNothing) {
    int code = 0;
    EXPECT_EQ(DB_row_lock_is_enable(nullptr, &code), 0);
    EXPECT_EQ(code, DB_ROW_LOCK_NOT_AVAILABLE);
    EXPECT_EQ(code, -1008);

    int32_t mask = 77, lock_only = 5, failed = 9, count = 3;
    int32_t* ids = nullptr;
    WCHAR** users = nullptr;
    const int32_t rows[2] = {1, 2};
    EXPECT_EQ(DB_stream_get_rowlocking(nullptr, &mask), 0);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(DB_stream_set_rowlocking(nullptr, 7, &lock_only), 0);
    EXPECT_EQ(DB_row_lock_set_reginfo(nullptr, nullptr), 0);
    EXPECT_EQ(DB_row_lock_init(nullptr, nullptr, 1, 2, 150, 7), 0);
    EXPECT_EQ(DB_row_lock_add(nullptr, 2, rows, 0, u"", &failed), 0);
    EXPECT_EQ(db_row_lock_add_by_query(nullptr, 0, nullptr, u"1=1"), 0);
    EXPECT_EQ(DB_row_lock_flush(nullptr), 0);
    EXPECT_EQ(DB_row_lock_remove_by_ids(nullptr, 2, rows, 0, u"", &failed), 0);
    EXPECT_EQ(DB_row_lock_remove_by_query(nullptr, u"U", 0, u"", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(DB_row_lock_conflict_by_query(nullptr, 0, u"", nullptr, nullptr, nullptr, &failed),
              0);
    EXPECT_EQ(DB_row_lock_conflict_by_ids(nullptr, 2, rows, &failed), 0);
    EXPECT_EQ(DB_row_lock_get_where(nullptr, u"1=1", 1, 1, &count, &ids, &users), 0);
    EXPECT_EQ(DB_row_lock_get_by_user(nullptr, u"U", &count, &ids, &users), 0);
    EXPECT_EQ(DB_row_lock_table_create(nullptr, nullptr), 0);
    EXPECT_EQ(DB_row_lock_table_drop(nullptr, nullptr), 0);
    EXPECT_EQ(DB_row_lock_table_truncate(nullptr, nullptr), 0);
    EXPECT_EQ(db_row_lock_bind_parameters(nullptr, 1), 0);
    EXPECT_EQ(db_row_lock_bind_parameters(nullptr, 0), 0);
    db_row_lock_free(nullptr);
    // Outputs stay as they were.
    EXPECT_EQ(lock_only, 5);
    EXPECT_EQ(failed, 9);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(users, nullptr);
}

} // namespace
