// Row locks: the row-locking mask of a stream, and locks taken, listed and
// released in a row-lock table on the test database by two connections of
// different users.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DbTestEnv.h"
#include "dbconn.h"
#include "dbrowlock_io.h"
#include "dbs_registry.h"
#include "dbstream.h"
#include "zelwstr.h"

namespace dbrowlock_test {

using dbtest::LayerConn;

struct Stream {
    _DB_StreamRecord* s = nullptr;
    ~Stream() {
        if (s) {
            DB_stream_free(s);
            std::free(s);
        }
    }
    _DB_StreamRecord* operator->() { return s; }
};

int open(LayerConn& c, Stream& st) {
    DB_STREAM_LABEL l = {"1_1"};
    DB_STREAM_SPEC spec = {16384, 32768, 200, 100, 50000, 400000, 0, 0, 0, 0};
    return DB_stream_init(&st.s, c.get(), nullptr, l, spec);
}

ZE_REGINFO rowlockIoTestRegistration(int32_t id, LONG flags) {
    ZE_REGINFO r = {};
    std::memcpy(r.tag, "ReG", 4);
    r.id = id;
    ZES_wstrcpy(r.table, u"RL_ROWS");
    ZES_wstrcpy(r.rowid_column, u"OBJECTID");
    r.flags = flags;
    return r;
}

constexpr LONG kLockable = 0x20 | 0x1 | 0x2;

int run(LayerConn& c, const std::string& sql) {
    std::u16string w = oradrv::toUtf16(sql);
    return db_execute_ddlsql(c.get(), w.c_str(), 1, DB_EXEC_DEFAULT);
}

TEST(DbRowLockEnable, RegistrationChecksInOrder) {
    const struct {
        int32_t id;
        LONG flags;
        int enabled, code;
    } cases[] = {
        {5, kLockable, 1, 0},       {0, kLockable, 0, -219},  {5, 0x3, 0, -224},
        {5, 0x20 | 0x2, 0, -186},   {5, 0x20 | 0x1, 0, -169}, {-1, 0, 0, -219},
        {5, kLockable | 0x8, 1, 0},
    };
    for (const auto& k : cases) {
        ZE_REGINFO r = rowlockIoTestRegistration(k.id, k.flags);
        int code = 1;
        EXPECT_EQ(DB_row_lock_is_enable(&r, &code), k.enabled) << k.flags;
        EXPECT_EQ(code, k.code) << k.id << " " << k.flags;
    }
    int code = 0;
    EXPECT_EQ(DB_row_lock_is_enable(nullptr, &code), 0);
    EXPECT_EQ(code, -65);

    WCHAR name[40];
    ASSERT_EQ(db_make_row_lock_table_name(12, u"GIS", name, 40), 0);
    EXPECT_EQ(std::u16string(name), u"GIS.L12");
    ASSERT_EQ(db_make_row_lock_table_name(12, nullptr, name, 40), 0);
    EXPECT_EQ(std::u16string(name), u"L12");
    EXPECT_EQ(db_make_row_lock_table_name(12, u"GIS", name, 5), -66);
}

// Masks applied one after the other to one stream: the result and the mask
// then in force.
TEST(DbRowLockMask, MergesAndRefusals) {
    LayerConn c;
    Stream st;
    ASSERT_EQ(open(c, st), 0);
    const struct {
        int32_t mask;
        int rc;
        int32_t after;
        int32_t lock_only;
    } steps[] = {
        {0x001, 0, 0x001, 0},
        {0x009, -241, 0x001, 0}, // lock and unlock on fetch at once
        {0x014, -241, 0x001, 0}, // lock and unlock on update at once
        {0x008, 0, 0x008, 0},    // unlock on fetch replaces lock on fetch
        {0x200, -66, 0x008, 0},
        {0x040, -241, 0x008, 0}, // fetch actions do not go with others' rows
        {0x080, -241, 0x008, 0}, // unlocking the rows nobody locks
        {0x104, 0, 0x10c, 1},    // lock-only with an unlock on fetch
        {0x10c, 0, 0x10c, 1},    // the mask in force: nothing changes
        {0x010, 0, 0x118, 1},    // unlock on update replaces lock on update
    };
    for (const auto& k : steps) {
        int32_t lock_only = -1;
        EXPECT_EQ(DB_stream_set_rowlocking(st.s, k.mask, &lock_only), k.rc) << k.mask;
        int32_t mask = 0;
        DB_stream_get_rowlocking(st.s, &mask);
        EXPECT_EQ(mask, k.after) << k.mask;
        if (k.rc == 0 && k.mask != k.after) {
            EXPECT_EQ(lock_only, k.lock_only) << k.mask;
        }
    }
    Stream other;
    ASSERT_EQ(open(c, other), 0);
    EXPECT_EQ(DB_stream_set_rowlocking(other.s, 0x100, nullptr), -66);
    EXPECT_EQ(DB_stream_set_rowlocking(other.s, 0x021, nullptr), -241);
    int32_t mask = -1;
    DB_stream_get_rowlocking(other.s, &mask);
    EXPECT_EQ(mask, 0);
}

TEST(DbRowLockInit, NotReadyWithoutALockableRegistration) {
    LayerConn c;
    Stream st;
    ASSERT_EQ(open(c, st), 0);
    int32_t failed = 0;
    int32_t id = 1;
    EXPECT_EQ(DB_row_lock_add(st.s, 1, &id, -1, nullptr, &failed), -224);
    ZE_REGINFO r = rowlockIoTestRegistration(5, 0x3); // row locking not allowed
    EXPECT_EQ(DB_row_lock_init(st.s, &r, 0, 0, 0, 0x4), 0);
    EXPECT_EQ(DB_row_lock_add(st.s, 1, &id, -1, nullptr, &failed), -224);
    ZE_REGINFO zero = rowlockIoTestRegistration(0, kLockable);
    Stream st2;
    ASSERT_EQ(open(c, st2), 0);
    EXPECT_EQ(DB_row_lock_init(st2.s, &zero, 0, 0, 0, 0x4), -219);
}

// Two users on two connections of one table.
struct TwoUsers : ::testing::Test {
    LayerConn alice, bob;
    Stream a, b;
    ZE_REGINFO reg = rowlockIoTestRegistration(9101, kLockable);

    void SetUp() override {
        ORA_NEED_PG();
        ASSERT_EQ(dbtest::connectPg(alice), 0);
        ASSERT_EQ(dbtest::connectPg(bob), 0);
        ZES_wstrcpy(alice->session_user, u"ALICE");
        ZES_wstrcpy(bob->session_user, u"BOB");
        run(alice, "DROP TABLE RL_ROWS");
        run(alice, "DROP TABLE L9101");
        ASSERT_EQ(run(alice, "CREATE TABLE RL_ROWS (OBJECTID INTEGER NOT NULL, NAME "
                             "NVARCHAR2(20))"),
                  0);
        ASSERT_EQ(run(alice, "INSERT INTO RL_ROWS SELECT g, 'r' || g FROM generate_series(1, "
                             "400) g"),
                  0);
        ASSERT_EQ(DB_row_lock_table_create(alice.get(), &reg), 0);
        ASSERT_EQ(db_transaction_commit(alice.get()), 0);
        ASSERT_EQ(open(alice, a), 0);
        ASSERT_EQ(open(bob, b), 0);
    }
    void TearDown() override {
        if (!alice->oci.svchp)
            return;
        db_transaction_rollback(alice.get());
        db_transaction_rollback(bob.get());
        run(alice, "DROP TABLE RL_ROWS");
        DB_row_lock_table_drop(alice.get(), &reg);
    }

    // The locks of the table as (id, user) texts.
    std::vector<std::string> locks(Stream& st, const char16_t* where = nullptr) {
        int32_t count = -1;
        int32_t* ids = nullptr;
        WCHAR** users = nullptr;
        EXPECT_EQ(DB_row_lock_get_where(st.s, where, 1, 1, &count, &ids, &users), 0);
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(std::to_string(ids[i]) + ":" + oradrv::toUtf8(users[i]));
        std::free(ids);
        std::free(users);
        return out;
    }
};

TEST_F(TwoUsers, LocksTakenListedAndReleased) {
    EXPECT_EQ(DB_row_lock_table_create(alice.get(), &reg), -62);
    ASSERT_EQ(DB_row_lock_init(a.s, &reg, 0, 2, 0, DB_RL_LOCK_ON_UPDATE), 0);
    int32_t failed = -1;
    const int32_t ids[] = {3, 5, 7};
    ASSERT_EQ(DB_row_lock_add(a.s, 3, ids, -1, nullptr, &failed), 0);
    EXPECT_EQ(failed, 0);
    // Locks held already change nothing.
    ASSERT_EQ(DB_row_lock_add(a.s, 2, ids, -1, nullptr, &failed), 0);
    EXPECT_EQ(locks(a), (std::vector<std::string>{"3:ALICE", "5:ALICE", "7:ALICE"}));
    // A row that is not there: its chunk writes nothing.
    const int32_t missing[] = {8, 9999};
    EXPECT_EQ(DB_row_lock_add(a.s, 2, missing, -1, nullptr, &failed), -22);
    EXPECT_EQ(failed, 9999);
    EXPECT_EQ(locks(a, u"  ROW_ID > 6"), (std::vector<std::string>{"7:ALICE"}));
    ASSERT_EQ(db_transaction_commit(alice.get()), 0);

    // The second connection's user is refused on a locked row.
    ASSERT_EQ(DB_row_lock_init(b.s, &reg, 0, 2, 0, DB_RL_LOCK_ON_UPDATE), 0);
    const int32_t wanted[] = {4, 5};
    EXPECT_EQ(DB_row_lock_add(b.s, 2, wanted, -1, nullptr, &failed), -49);
    EXPECT_EQ(failed, 5);
    const int32_t free_row[] = {4};
    EXPECT_EQ(DB_row_lock_add(b.s, 1, free_row, -1, nullptr, &failed), 0);
    EXPECT_EQ(DB_row_lock_conflict_by_ids(b.s, 3, ids, &failed), -49);
    EXPECT_EQ(failed, 3);
    EXPECT_EQ(DB_row_lock_conflict_by_ids(b.s, 1, free_row, &failed), 0);
    ASSERT_EQ(db_transaction_commit(bob.get()), 0);

    int32_t count = 0;
    int32_t* got = nullptr;
    WCHAR** users = nullptr;
    ASSERT_EQ(DB_row_lock_get_by_user(b.s, u"alice", &count, &got, &users), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(got[2], 7);
    EXPECT_EQ(std::u16string(users[2]), u"ALICE");
    std::free(got);
    std::free(users);
    EXPECT_EQ(DB_row_lock_get_by_user(b.s, u"", &count, &got, &users), -66);
    EXPECT_EQ(DB_row_lock_get_by_user(b.s, nullptr, &count, &got, &users), -65);

    // Removing needs an unlock mask.
    EXPECT_EQ(DB_row_lock_remove_by_ids(a.s, 1, ids, -1, nullptr, &failed), -113);
    ASSERT_EQ(DB_stream_set_rowlocking(a.s, DB_RL_UNLOCK_ON_UPDATE, nullptr), 0);
    ASSERT_EQ(DB_row_lock_init(a.s, nullptr, 0, -1, 0, 0), 0);
    ASSERT_EQ(DB_row_lock_remove_by_ids(a.s, 1, ids, -1, nullptr, &failed), 0);
    EXPECT_EQ(locks(a), (std::vector<std::string>{"4:BOB", "5:ALICE", "7:ALICE"}));
    // A user's locks go as a whole, nobody else's.
    ASSERT_EQ(DB_row_lock_remove_by_query(a.s, u"ALICE", -1, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(locks(a), (std::vector<std::string>{"4:BOB"}));
    // Readers of the table hold it until their transaction ends on this
    // database: bob's ends before the table is emptied.
    db_transaction_rollback(bob.get());
    ASSERT_EQ(db_transaction_commit(alice.get()), 0);
    ASSERT_EQ(DB_row_lock_table_truncate(alice.get(), &reg), 0);
    EXPECT_TRUE(locks(a).empty());
}

// A buffered stream writes its ids a batch at a time (150 when no size is
// given, at most 250), and the rest at its flush or close.
TEST_F(TwoUsers, BufferedLocksGoInBatches) {
    ASSERT_EQ(DB_row_lock_init(a.s, &reg, 1, 1, 0, DB_RL_LOCK_ON_INSERT), 0);
    std::vector<int32_t> ids;
    for (int32_t i = 1; i <= 149; ++i)
        ids.push_back(i);
    int32_t failed = 0;
    ASSERT_EQ(DB_row_lock_add(a.s, 149, ids.data(), -1, nullptr, &failed), 0);
    EXPECT_EQ(a->rowlock_pending, 149);
    EXPECT_TRUE(locks(a).empty());
    const int32_t one[] = {150};
    ASSERT_EQ(DB_row_lock_add(a.s, 1, one, -1, nullptr, &failed), 0);
    EXPECT_EQ(a->rowlock_pending, 0);
    EXPECT_EQ(locks(a).size(), 150u);

    ASSERT_EQ(DB_row_lock_init(b.s, &reg, 1, 1, 1000, DB_RL_LOCK_ON_INSERT), 0);
    ids.clear();
    for (int32_t i = 151; i <= 400; ++i)
        ids.push_back(i);
    ASSERT_EQ(DB_row_lock_add(b.s, 249, ids.data(), -1, nullptr, &failed), 0);
    EXPECT_EQ(b->rowlock_pending, 249);
    ASSERT_EQ(DB_row_lock_add(b.s, 1, ids.data() + 249, -1, nullptr, &failed), 0);
    EXPECT_EQ(b->rowlock_pending, 0);
    const int32_t last[] = {5};
    ASSERT_EQ(DB_row_lock_add(b.s, 1, last, -1, nullptr, &failed), 0);
    EXPECT_EQ(b->rowlock_pending, 1);
    // The close flushes what waits: row 5 is alice's (not yet committed, so
    // the unique key turns bob's insert into a conflict once she commits).
    ASSERT_EQ(db_transaction_commit(alice.get()), 0);
    EXPECT_EQ(DB_row_lock_flush(b.s), -49);
    EXPECT_EQ(b->rowlock_pending, 1);
}

// A multiversioned table: rows are those of the base table not deleted in
// the state's lineage, and those of its adds table written in the lineage.
TEST_F(TwoUsers, VersionedRowsByTheStateLineage) {
    ZE_REGINFO v = rowlockIoTestRegistration(9102, kLockable | 0x8);
    run(alice, "DROP TABLE A9102");
    run(alice, "DROP TABLE D9102");
    run(alice, "DROP TABLE L9102");
    ASSERT_EQ(run(alice, "CREATE TABLE A9102 (OBJECTID INTEGER NOT NULL, NAME NVARCHAR2(20), "
                         "ZEL_STATE_ID INTEGER NOT NULL)"),
              0);
    ASSERT_EQ(run(alice, "CREATE TABLE D9102 (ZEL_STATE_ID INTEGER NOT NULL, ZEL_DELETES_ROW_ID "
                         "INTEGER NOT NULL, DELETED_AT INTEGER NOT NULL)"),
              0);
    ASSERT_EQ(run(alice, "INSERT INTO A9102 VALUES (401, 'a', 1)"), 0);
    ASSERT_EQ(run(alice, "INSERT INTO A9102 VALUES (402, 'b', 9)"), 0);
    ASSERT_EQ(run(alice, "INSERT INTO D9102 VALUES (0, 2, 1)"), 0);
    ASSERT_EQ(DB_row_lock_table_create(alice.get(), &v), 0);
    ASSERT_EQ(DB_row_lock_init(a.s, &v, 0, 2, 0, DB_RL_LOCK_ON_UPDATE), 0);
    int32_t failed = 0;
    const int32_t live[] = {1, 401};
    ASSERT_EQ(DB_row_lock_add(a.s, 2, live, 3, u"0,1", &failed), 0);
    const int32_t deleted[] = {2};
    EXPECT_EQ(DB_row_lock_add(a.s, 1, deleted, -1, nullptr, &failed), -22);
    EXPECT_EQ(failed, 2);
    const int32_t other_state[] = {3, 402};
    EXPECT_EQ(DB_row_lock_add(a.s, 2, other_state, -1, nullptr, &failed), -22);
    EXPECT_EQ(failed, 402);
    EXPECT_EQ(locks(a), (std::vector<std::string>{"1:ALICE", "401:ALICE"}));
    // Under a state whose lineage holds state 9, row 402 is there.
    ASSERT_EQ(DB_row_lock_add(a.s, 1, other_state + 1, 10, u"0,9", &failed), 0);
    EXPECT_EQ(locks(a).size(), 3u);
    db_transaction_rollback(alice.get());
    run(alice, "DROP TABLE A9102");
    run(alice, "DROP TABLE D9102");
    DB_row_lock_table_drop(alice.get(), &v);
}

// ---- Failures of the database (on the scripted fake) ----------------------------------

// Creating L<n>: a name in use is -62; any other failure is -51 with the
// table named in the recorded error.
TEST(DbRowLockFaults, TableCreateFailures) {
    const struct {
        int32_t oracle;
        int rc;
    } cases[] = {{0, 0}, {955, -62}, {1031, -51}};
    for (const auto& k : cases) {
        LayerConn c;
        oradrv::FakeOraSession* fake =
            dbtest::connectFake(c, {{"CREATE TABLE L7", k.oracle, {}, {}, 0}});
        ASSERT_NE(fake, nullptr);
        ZE_REGINFO r = rowlockIoTestRegistration(7, kLockable);
        EXPECT_EQ(DB_row_lock_table_create(c.get(), &r), k.rc) << k.oracle;
        ASSERT_FALSE(fake->calls().empty());
        EXPECT_EQ(fake->calls().back().sql,
                  "CREATE TABLE L7 ( ROW_ID     INTEGER NOT NULL, USER_NAME  NVARCHAR2(32) NOT "
                  "NULL, CONSTRAINT L7_UK1 UNIQUE (ROW_ID))");
        if (k.rc == -51) {
            EXPECT_EQ(c->xerr.ext_error, 1031);
            EXPECT_NE(oradrv::toUtf8(c->xerr.err_msg1).find("(L7)"), std::string::npos)
                << oradrv::toUtf8(c->xerr.err_msg1);
        }
    }
}

// Adding locks: a second user's insert that meets the unique key is a
// conflict; any other failure of the insert is -51 with the DBMS error on
// the stream; a lock is written only after the conflict and existence
// checks of its chunk.
TEST(DbRowLockFaults, InsertFailuresAndTheStatementsOfAnAdd) {
    const struct {
        int32_t oracle;
        int rc;
    } cases[] = {{0, 0}, {1, -49}, {1536, -51}};
    for (const auto& k : cases) {
        LayerConn c;
        oradrv::FakeOraSession* fake = dbtest::connectFake(
            c, {{"USER_NAME != ", 0, {"ROW_ID"}, {}, 0},
                {"SELECT GIS.ROADS.OBJECTID FROM", 0, {"OBJECTID"}, {{"3"}, {"5"}}, 0},
                {"INSERT INTO GIS.L7", k.oracle, {}, {}, 2}});
        ASSERT_NE(fake, nullptr);
        ZES_wstrcpy(c->session_user, u"ALICE");
        Stream st;
        ASSERT_EQ(open(c, st), 0);
        ZE_REGINFO r = rowlockIoTestRegistration(7, kLockable);
        ZES_wstrcpy(r.owner, u"GIS");
        ZES_wstrcpy(r.table, u"ROADS");
        ASSERT_EQ(DB_row_lock_init(st.s, &r, 0, 2, 0, DB_RL_LOCK_ON_UPDATE), 0);
        const int32_t ids[] = {3, 5};
        int32_t failed = -1;
        EXPECT_EQ(DB_row_lock_add(st.s, 2, ids, -1, nullptr, &failed), k.rc) << k.oracle;
        if (k.rc == -51) {
            EXPECT_EQ(st->xerr.ext_error, 1536);
        }
        std::vector<std::string> sql;
        for (const auto& call : fake->calls())
            sql.push_back(call.sql);
        ASSERT_EQ(sql.size(), 3u);
        EXPECT_EQ(sql[0], "SELECT   ROW_ID FROM     GIS.L7 WHERE    USER_NAME != 'ALICE' AND "
                          "(ROW_ID IN (3,5)) ");
        EXPECT_EQ(sql[1], "SELECT GIS.ROADS.OBJECTID FROM GIS.ROADS WHERE (OBJECTID IN (3,5))");
        EXPECT_EQ(sql[2],
                  "INSERT INTO GIS.L7 (ROW_ID, USER_NAME) (SELECT GIS.ROADS.OBJECTID, 'ALICE' "
                  "FROM GIS.ROADS WHERE NOT EXISTS (select ROW_ID from GIS.L7 where ROW_ID = "
                  "GIS.ROADS.OBJECTID and USER_NAME = 'ALICE' AND (OBJECTID IN (3,5))) AND "
                  "(OBJECTID IN (3,5))) ");
    }
}

// A buffered stream whose last ids cannot be written still closes; the
// failure goes to the error log.
TEST(DbRowLockFaults, CloseGoesOnWhenThePendingFlushFails) {
    LayerConn c;
    oradrv::FakeOraSession* fake = dbtest::connectFake(c, {{"INSERT INTO L7", 1536, {}, {}, 0}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(c->session_user, u"ALICE");
    Stream st;
    ASSERT_EQ(open(c, st), 0);
    ZE_REGINFO r = rowlockIoTestRegistration(7, kLockable);
    ASSERT_EQ(DB_row_lock_init(st.s, &r, 1, 1, 0, DB_RL_LOCK_ON_INSERT), 0);
    const int32_t ids[] = {1, 2};
    int32_t failed = 0;
    ASSERT_EQ(DB_row_lock_add(st.s, 2, ids, -1, nullptr, &failed), 0);
    EXPECT_EQ(st->rowlock_pending, 2);
    EXPECT_EQ(DB_stream_close(st.s, 0, 0), 0);
    ASSERT_EQ(fake->calls().size(), 1u);
    EXPECT_NE(fake->calls()[0].sql.find("IN (1,2)"), std::string::npos);
    // The ids stay pending: nothing reported them written.
    EXPECT_EQ(st->rowlock_pending, 2);
}

// A user name with a quote stays one literal.
TEST(DbRowLockFaults, AQuoteInAUserNameIsDoubled) {
    LayerConn c;
    oradrv::FakeOraSession* fake = dbtest::connectFake(c, {{"SELECT", 0, {"ROW_ID"}, {}, 0}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(c->session_user, u"O'HARA");
    Stream st;
    ASSERT_EQ(open(c, st), 0);
    ZE_REGINFO r = rowlockIoTestRegistration(7, kLockable);
    ASSERT_EQ(DB_row_lock_init(st.s, &r, 0, 2, 0, DB_RL_LOCK_ON_UPDATE), 0);
    const int32_t ids[] = {4};
    int32_t failed = 0;
    EXPECT_EQ(DB_row_lock_conflict_by_ids(st.s, 1, ids, &failed), 0);
    ASSERT_EQ(fake->calls().size(), 1u);
    EXPECT_EQ(fake->calls()[0].sql,
              "SELECT   ROW_ID FROM     L7 WHERE    USER_NAME != 'O''HARA' AND (ROW_ID IN (4)) ");
}

} // namespace dbrowlock_test
