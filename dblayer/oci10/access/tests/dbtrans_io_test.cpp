// Transaction control: what a second session sees of a connection's work
// (on the cluster) and when the session commits (on the fake).
#include <gtest/gtest.h>

#include <string>

#include "DbTestEnv.h"
#include "dbinstance_io.h"
#include "dblayer_config.h"
#include "dbtrans_io.h"
#include "zelerror.h"

using dbtest::LayerConn;

namespace {

// Rows of the table seen by a session of its own (another transaction).
std::string rowsSeen(const char* table) {
    // The count comes back as text, so callers compare it with "0" or "1". The query runs in
    // another session, so an insert still pending on the tested connection is not counted. The
    // table name is pasted into the SQL as it stands.
    return dbtest::seenByAnotherSession(std::string("SELECT COUNT(*) FROM ") + table);
}

// The statement stays pending under DB_EXEC_DEFAULT, and the tests depend on that: a row inserted
// through here reaches other sessions only when a later call commits it.
int runOn(_DB_ConnectionRecord* conn, const char16_t* sql) {
    return db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
}

// A fresh table for one test, committed.
void transIoTestFreshTable(_DB_ConnectionRecord* conn, const char16_t* drop,
                           const char16_t* create) {
    // The drop's result is ignored because the table need not exist yet. Only the create must
    // succeed, and both are committed so that the other session can query the table.
    db_execute_ddlsql(conn, drop, 0, DB_EXEC_COMMIT);
    ASSERT_EQ(db_execute_ddlsql(conn, create, 0, DB_EXEC_COMMIT), 0);
}

// Counts callback runs. A test puts its address in server_link.server_ctx, and it comes back as
// the callback's argument.
struct Notified {
    int calls = 0;
};
// The cast holds only while server_ctx points at a Notified, so context and callback have to be
// set as a pair.
void onRollback(void* ctx) {
    static_cast<Notified*>(ctx)->calls++;
}

} // namespace

TEST(Transactions, AUserTransactionsRowIsSeenByOthersOnlyAfterItsCommit) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    transIoTestFreshTable(c.get(), u"DROP TABLE trans_seen",
                          u"CREATE TABLE trans_seen (id INTEGER)");

    ASSERT_EQ(DB_trans_user_start(c.get()), 0);
    EXPECT_EQ(db_is_user_trans(c.get()), 1);
    ASSERT_EQ(runOn(c.get(), u"INSERT INTO trans_seen VALUES (1)"), 0);
    // The ends of units and row operations inside it commit nothing.
    EXPECT_EQ(DB_trans_def_commit(c.get()), 0);
    EXPECT_EQ(DB_trans_updt_commit(c.get()), 0);
    EXPECT_EQ(DB_trans_auto_commit_control(c.get()), 0);
    // The table itself was committed beforehand, so the other session's query works and finds no
    // row. A commit by any of the three calls above would make this "1".
    EXPECT_EQ(rowsSeen("trans_seen"), "0");

    // One call has two effects, checked separately below: the row becomes visible and the
    // user-transaction state ends.
    ASSERT_EQ(DB_trans_user_commit(c.get()), 0);
    EXPECT_EQ(db_is_user_trans(c.get()), 0);
    EXPECT_EQ(rowsSeen("trans_seen"), "1");
}

TEST(Transactions, AUserRollbackDropsTheRowAndNotifiesTheServer) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    Notified n;
    // Context and callback are in place before any transaction starts, so a notification from the
    // unit rollback would be counted as well as the one expected from the user rollback.
    c->server_link.server_ctx = &n;
    c->server_link.CB_rollback_cleanup = reinterpret_cast<DB_ServerCallback>(&onRollback);
    transIoTestFreshTable(c.get(), u"DROP TABLE trans_back",
                          u"CREATE TABLE trans_back (id INTEGER)");

    ASSERT_EQ(DB_trans_user_start(c.get()), 0);
    ASSERT_EQ(runOn(c.get(), u"INSERT INTO trans_back VALUES (1)"), 0);
    // A failed unit inside the user transaction rolls nothing back.
    EXPECT_EQ(DB_trans_updt_rollback(c.get()), 0);
    EXPECT_EQ(n.calls, 0);
    ASSERT_EQ(DB_trans_user_rollback(c.get()), 0);
    EXPECT_EQ(n.calls, 1);
    EXPECT_EQ(db_is_user_trans(c.get()), 0);
    // Committed afterwards: the rolled-back row is not there.
    ASSERT_EQ(DB_trans_def_commit(c.get()), 0);
    // A row that was merely pending would also count as 0 here. With the commit in between, an
    // insert that had survived the rollback would have been published and the count would be 1.
    EXPECT_EQ(rowsSeen("trans_back"), "0");
}

TEST(Transactions, OutsideAUserTransactionEveryRowOperationCommits) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    transIoTestFreshTable(c.get(), u"DROP TABLE trans_auto",
                          u"CREATE TABLE trans_auto (id INTEGER)");
    // Interval 0 turns counted commits off inside a user transaction. The commits seen below
    // therefore come from being outside one, not from the counter.
    ASSERT_EQ(DB_trans_set_autocommit(c.get(), 0), 0);

    ASSERT_EQ(DB_trans_defwr_start(c.get()), 0);
    ASSERT_EQ(runOn(c.get(), u"INSERT INTO trans_auto VALUES (1)"), 0);
    ASSERT_EQ(DB_trans_auto_commit_control(c.get()), 0);
    EXPECT_EQ(rowsSeen("trans_auto"), "1");
    ASSERT_EQ(runOn(c.get(), u"INSERT INTO trans_auto VALUES (2)"), 0);
    // A versioned update commits at once here too, just as the plain row operation did for row 1.
    ASSERT_EQ(db_commit_versioned_update(c.get()), 0);
    EXPECT_EQ(rowsSeen("trans_auto"), "2");
    // A unit's rollback drops what its last operation left pending.
    ASSERT_EQ(runOn(c.get(), u"INSERT INTO trans_auto VALUES (3)"), 0);
    // No counted operation followed the third insert, so it is still pending when the unit rolls
    // back. Rows 1 and 2 were committed earlier and stay, which gives 2 both before and after.
    ASSERT_EQ(DB_trans_def_rollback(c.get()), 0);
    ASSERT_EQ(DB_trans_def_commit(c.get()), 0);
    EXPECT_EQ(rowsSeen("trans_auto"), "2");
}

TEST(Transactions, TheAutocommitIntervalCommitsInsideAUserTransaction) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    transIoTestFreshTable(c.get(), u"DROP TABLE trans_every",
                          u"CREATE TABLE trans_every (id INTEGER)");
    // With interval 3 the two row operations bring the counter to 1 and 2, below the limit. The
    // versioned update adds two, reaching 4, and since 4 is at least 3 it commits all three
    // pending rows.
    ASSERT_EQ(DB_trans_set_autocommit(c.get(), 3), 0);
    ASSERT_EQ(DB_trans_user_start(c.get()), 0);
    ASSERT_EQ(runOn(c.get(), u"INSERT INTO trans_every VALUES (1)"), 0);
    ASSERT_EQ(DB_trans_auto_commit_control(c.get()), 0); // 1
    ASSERT_EQ(runOn(c.get(), u"INSERT INTO trans_every VALUES (2)"), 0);
    ASSERT_EQ(DB_trans_auto_commit_control(c.get()), 0); // 2
    EXPECT_EQ(rowsSeen("trans_every"), "0");
    ASSERT_EQ(runOn(c.get(), u"INSERT INTO trans_every VALUES (3)"), 0);
    ASSERT_EQ(db_commit_versioned_update(c.get()), 0); // 4: commits
    EXPECT_EQ(rowsSeen("trans_every"), "3");
    // The interval commit publishes the rows but leaves the user transaction open. The rollback
    // that follows ends it and can no longer take those three rows back.
    EXPECT_EQ(db_is_user_trans(c.get()), 1);
    ASSERT_EQ(DB_trans_user_rollback(c.get()), 0);
}

// How many commits a run of counted operations makes, on the fake.
struct CountCase {
    // Passed to SCOPED_TRACE, so a failure inside the loop names its case.
    const char* name;
    // Zero and negative values switch counted commits off inside a user transaction; outside one,
    // row operations commit whatever it is.
    int32_t interval;
    // Whether DB_trans_user_start runs before the operations.
    bool user;
    const char* ops; // r: row operation, v: versioned update, b: buffered batch
    // Commits made by the operations alone; the one made by starting the user transaction is left
    // out.
    unsigned commits;
    const char* buffersSay; // db_auto_commit_buffers' answers, in order
};

TEST(Transactions, CountedOperationsCommitAsTheIntervalAndStateSay) {
    // A row operation or a batch adds one to a shared counter and a versioned update adds two.
    // Take "brbb" with interval 2: b makes 1 and answers 0, r makes 2, commits and resets, b makes
    // 1 and answers 0, b makes 2 and answers 1. That is one commit and "001". A batch only answers
    // that a commit is due; it does not commit, so "bbbb" outside gives "0101" and no commits.
    const CountCase cases[] = {
        {"interval 1 in user: every op", 1, true, "rvr", 3, ""},
        {"interval 3 in user: r r v commits at v", 3, true, "rrv", 1, ""},
        {"interval 3 in user: v r commits at r", 3, true, "vr", 1, ""},
        {"interval 0 in user: never", 0, true, "rrrvv", 0, ""},
        {"interval -5 in user: never", -5, true, "rvbb", 0, "00"},
        {"outside, interval 0: each op", 0, false, "rvr", 3, ""},
        {"outside, batches with interval 0", 0, false, "bbb", 0, "000"},
        {"batches every 2, shared counter", 2, true, "brbb", 1, "001"},
        {"batches every 2 outside", 2, false, "bbbb", 0, "0101"},
    };
    for (const CountCase& k : cases) {
        SCOPED_TRACE(k.name);
        LayerConn c;
        oradrv::FakeOraSession* fake = dbtest::connectFake(c, {});
        ASSERT_NE(fake, nullptr);
        ASSERT_EQ(DB_trans_set_autocommit(c.get(), k.interval), 0);
        // No case uses 99 as its interval, so a getter that succeeds without writing its result
        // fails the comparison.
        int32_t got = 99;
        ASSERT_EQ(DB_trans_get_autocommit(c.get(), &got), 0);
        EXPECT_EQ(got, k.interval);
        if (k.user) {
            ASSERT_EQ(DB_trans_user_start(c.get()), 0);
        }
        // Read after DB_trans_user_start, which commits pending work itself. Read earlier, the
        // user cases would come out one commit too high.
        const unsigned before = fake->commits();
        std::string said;
        for (const char* op = k.ops; *op; ++op) {
            // Row operations and versioned updates must return 0 even when they commit. For a
            // batch the return value is the answer itself, collected as a digit.
            if (*op == 'r')
                ASSERT_EQ(DB_trans_auto_commit_control(c.get()), 0);
            else if (*op == 'v')
                ASSERT_EQ(db_commit_versioned_update(c.get()), 0);
            else
                said += static_cast<char>('0' + db_auto_commit_buffers(c.get()));
        }
        EXPECT_EQ(fake->commits() - before, k.commits);
        EXPECT_EQ(said, k.buffersSay);
    }
}

TEST(Transactions, AFailingCommitIsReportedWithTheDbmsError) {
    LayerConn c;
    // The plan makes the first commit fail with DBMS error 2091, and the second goes through.
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(c, {}, {oradrv::FaultPlan{oradrv::FaultKind::Commit, 1, 2091}});
    ASSERT_NE(fake, nullptr);
    // The caller gets the layer's own code, -51, while the DBMS number is kept apart in ext_error.
    EXPECT_EQ(DB_trans_def_commit(c.get()), -51);
    ZE_ERRORW xerr = DB_instance_get_xerr(c.get());
    EXPECT_EQ(xerr.zel_error, -51);
    EXPECT_EQ(xerr.ext_error, 2091);
    // The next one goes through and clears the record.
    EXPECT_EQ(DB_trans_def_commit(c.get()), 0);
    EXPECT_EQ(DB_instance_get_xerr(c.get()).zel_error, 0);
}

TEST(Transactions, AFailedUserCommitStillEndsTheUserTransaction) {
    LayerConn c;
    // The fault is set on the second commit because starting the user transaction uses up the
    // first.
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(c, {}, {oradrv::FaultPlan{oradrv::FaultKind::Commit, 2, 2091}});
    ASSERT_NE(fake, nullptr);
    ASSERT_EQ(DB_trans_user_start(c.get()), 0);    // commit 1
    EXPECT_EQ(DB_trans_user_commit(c.get()), -51); // commit 2 fails
    // The state is cleared even though the commit returned -51, so a caller must not take that
    // error to mean the user transaction is still open.
    EXPECT_EQ(db_is_user_trans(c.get()), 0);
}

TEST(Transactions, AUserStartWhosePendingCommitFailsIsStillAUserTransaction) {
    LayerConn c;
    // Here the fault hits commit 1, the one DB_trans_user_start makes for work already pending.
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(c, {}, {oradrv::FaultPlan{oradrv::FaultKind::Commit, 1, 2091}});
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(DB_trans_user_start(c.get()), -51);
    // An error from the start does not mean that nothing was started: the state is on, and the
    // caller still has a user transaction to end.
    EXPECT_EQ(db_is_user_trans(c.get()), 1);
    // Releasing requests commits whatever the state; its failure leaves the
    // extended error as it was.
    EXPECT_EQ(DB_trans_release_requests(c.get()), 0);
}

TEST(Transactions, ReleasingRequestsCommitsInsideAUserTransaction) {
    LayerConn c;
    oradrv::FakeOraSession* fake = dbtest::connectFake(c, {});
    ASSERT_NE(fake, nullptr);
    ASSERT_EQ(DB_trans_user_start(c.get()), 0);
    // Taken after the start's own commit, so the difference of 1 belongs to the release call.
    const unsigned before = fake->commits();
    EXPECT_EQ(DB_trans_release_requests(c.get()), 0);
    EXPECT_EQ(fake->commits() - before, 1u);
    // The commit leaves the user-transaction state alone, so work after a release still belongs to
    // a user transaction.
    EXPECT_EQ(db_is_user_trans(c.get()), 1);
}

// Compress mode: entering takes the DBTUNE DEFAULTS COMPRESS_ROLLBACK_SEGMENT
// (a missing table is reported and changes nothing); leaving drops the
// lineages no state uses any more and the segment.
TEST(Transactions, CompressModeTakesTheConfiguredSegmentAndLeavingDropsUnusedLineages) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    // Nine units are the eight letters and the terminator.
    std::char_traits<char16_t>::copy(c->instance_owner, u"POSTGRES", 9);
    // Clears tables left by an earlier run; the results are ignored because there may be none.
    // With dbtune gone, the first attempt to enter compress mode has to fail.
    for (const char16_t* drop :
         {u"DROP TABLE dbtune", u"DROP TABLE states", u"DROP TABLE state_lineages"})
        db_execute_ddlsql(c.get(), drop, 0, DB_EXEC_COMMIT);
    EXPECT_EQ(DB_trans_set_compress_mode(c.get(), 1), ZE_TABLE_NOEXIST);
    EXPECT_EQ(c->rollback_segment_on, 0);

    // State 0 uses lineage 0, and no state uses lineage 7. Leaving compress mode should therefore
    // delete one of the two lineage rows.
    for (const char16_t* sql :
         {u"CREATE TABLE dbtune (keyword NVARCHAR2(128) NOT NULL, parameter_name NVARCHAR2(32) "
          u"NOT NULL, config_string NCLOB)",
          u"INSERT INTO dbtune VALUES ('DEFAULTS', 'COMPRESS_ROLLBACK_SEGMENT', 'RBS1')",
          u"CREATE TABLE states (state_id INTEGER NOT NULL, lineage_name INTEGER NOT NULL)",
          u"CREATE TABLE state_lineages (lineage_name INTEGER NOT NULL, lineage_id INTEGER NOT "
          u"NULL)",
          u"INSERT INTO states VALUES (0, 0)", u"INSERT INTO state_lineages VALUES (0, 0)",
          u"INSERT INTO state_lineages VALUES (7, 0)"})
        ASSERT_EQ(db_execute_ddlsql(c.get(), sql, 1, DB_EXEC_COMMIT), 0) << dbtest::S(sql).size();
    // The earlier failure does not stick: once the table exists, the same call succeeds and takes
    // the segment name from config_string.
    ASSERT_EQ(DB_trans_set_compress_mode(c.get(), 1), 0);
    EXPECT_EQ(c->rollback_segment_on, 1);
    EXPECT_EQ(dbtest::S(c->rollback_segment), u"RBS1");
    // Work goes on in compress mode.
    ASSERT_EQ(DB_trans_def_start(c.get()), 0);
    ASSERT_EQ(DB_trans_def_commit(c.get()), 0);

    ASSERT_EQ(DB_trans_set_compress_mode(c.get(), 0), 0);
    EXPECT_EQ(c->rollback_segment_on, 0);
    // Lineage 0 is left and 7 is gone. The count is read by another session, so the deletion has
    // been committed as well.
    EXPECT_EQ(rowsSeen("state_lineages"), "1");
    for (const char16_t* drop :
         {u"DROP TABLE dbtune", u"DROP TABLE states", u"DROP TABLE state_lineages"})
        db_execute_ddlsql(c.get(), drop, 0, DB_EXEC_COMMIT);
    db_dbtune_config_free(c.get());
}
