// Server-state rows against the cluster: process information, engine ids,
// lock rows with conflicts between two connections, the purge a starting
// server runs after a connection died, and the disconnect clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DbTestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dbs_lock.h"
#include "dbs_pinfo.h"
#include "dbs_state_purge.h"

namespace dbsstatetest {

using dbtest::LayerConn;

// The server-state tables as the instance set-up creates them.
const char* const kTables[] = {
    "CREATE TABLE layer_locks (zel_id INTEGER NOT NULL, layer_id INTEGER NOT NULL, autolock "
    "CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL, minx INTEGER, miny INTEGER, maxx INTEGER, "
    "maxy INTEGER) PCTFREE 5 INITRANS 2",
    "CREATE TABLE state_locks (zel_id INTEGER NOT NULL, state_id INTEGER NOT NULL, autolock "
    "CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL) PCTFREE 5 INITRANS 4",
    "CREATE TABLE table_locks (zel_id INTEGER NOT NULL, registration_id INTEGER NOT NULL, "
    "lock_type NCHAR(1) NOT NULL) PCTFREE 5 INITRANS 4",
    "CREATE TABLE object_locks (zel_id INTEGER NOT NULL, object_id INTEGER NOT NULL, object_type "
    "INTEGER NOT NULL, application_id INTEGER NOT NULL, autolock CHAR(1) NOT NULL, lock_type "
    "CHAR(1) NOT NULL) PCTFREE 5 INITRANS 4",
    "CREATE TABLE process_information (zel_id INTEGER NOT NULL, server_id INTEGER NOT NULL, "
    "start_time DATE NOT NULL, rcount INTEGER NOT NULL, wcount INTEGER NOT NULL, opcount INTEGER "
    "NOT NULL, numlocks INTEGER NOT NULL, fb_partial INTEGER NOT NULL, fb_count INTEGER NOT NULL, "
    "fb_fcount INTEGER NOT NULL, fb_kbytes INTEGER NOT NULL, owner NVARCHAR2(30) NOT NULL, "
    "direct_connect VARCHAR2(1) NOT NULL, sysname NVARCHAR2(32) NOT NULL, nodename "
    "NVARCHAR2(32) NOT NULL, xdr_needed VARCHAR2(1) NOT NULL, CONSTRAINT process_pk PRIMARY "
    "KEY (zel_id) USING INDEX PCTFREE 5 INITRANS 2) PCTFREE 5 PCTUSED 90 INITRANS 1",
    "CREATE SEQUENCE connection_id_generator START WITH 1 INCREMENT BY 1 CYCLE",
};

// Copies 9 units: the eight letters and the terminating zero.
void setOwner(LayerConn& c) {
    std::char_traits<char16_t>::copy(c->instance_owner, u"POSTGRES", 9);
}

// Drops and creates the tables (once per test), committed.
void freshTables(LayerConn& c) {
    // The results of the drops are ignored, because on a new cluster the tables do not exist yet.
    for (const char* t :
         {"layer_locks", "state_locks", "table_locks", "object_locks", "process_information"})
        db_execute_ddlsql(c.get(), dbtest::W((std::string("DROP TABLE ") + t).c_str()).c_str(), 0,
                          0);
    // Creating the generator anew also starts the engine ids at 1 again.
    db_execute_ddlsql(c.get(), u"DROP SEQUENCE connection_id_generator", 0, 0);
    // A failed ASSERT here ends this helper but not the test that called it; gtest records the
    // failure and the test goes on.
    for (const char* t : kTables)
        ASSERT_EQ(db_execute_ddlsql(c.get(), dbtest::W(t).c_str(), 1, 0), 0) << t;
    // The second connection sees the new tables once they are committed.
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
}

// Runs every call block once on the connection and commits. The driver
// creates a block's function inside the caller's transaction, so a second
// session's first use of the same block waits for that transaction: the
// two-connection tests warm both sessions up before they interleave.
void warmUp(LayerConn& c) {
    // Engine id 0 and object ids of -1 or 0 stay clear of the values the tests use. The results
    // are ignored, since the calls are made for their side effect on the driver.
    const int64_t area[4] = {0, 0, 1, 1};
    DB_ObjectLockRecord o{0, 0, 0, 0, 0};
    _DB_ProcessInfo r{};
    DBS_layer_lock_add(c.get(), 0, -1, 2, area);
    // Null in place of an area asks for a lock on the whole layer.
    DBS_layer_lock_add(c.get(), 0, -1, 1, nullptr);
    DBS_layer_lock_delete(c.get(), 0, -1, 0);
    // The state id comes as a low and a high half: 0xFFFFFFFF with -1 is the 64-bit id -1.
    DBS_state_lock_add(c.get(), 0, 0xFFFFFFFFu, -1, 2);
    DBS_state_lock_delete(c.get(), 0, 0xFFFFFFFFu, -1, 0);
    DBS_table_lock_add(c.get(), 0, -1, 1);
    DBS_table_lock_delete(c.get(), 0, -1);
    DBS_object_lock_add(c.get(), &o, 0);
    DBS_object_lock_delete(c.get(), &o, 0);
    // The deletes that follow the adds take the rows away again, so a test still begins with empty
    // tables.
    DBS_pinfo_add(c.get(), 0, 0, 0, u"", u"", 0);
    DBS_pinfo_update(c.get(), &r);
    DBS_pinfo_delete(c.get(), 0);
    DBS_all_locks_delete_user(c.get(), 0);
    DBS_lock_and_process_tables_purge(c.get());
    DBS_cleanup_for_disconnect(c.get());
    // Ends the transaction that created the functions; until then the other session would wait at
    // its first use of the same block.
    db_transaction_commit(c.get());
}

// Two sessions on the same tables, for tests in which one must notice the other's locks or its
// end. Call open and check its result before start.
struct Pair {
    LayerConn a, b;
    bool open() {
        if (dbtest::connectPg(a) != 0 || dbtest::connectPg(b) != 0)
            return false;
        setOwner(a);
        setOwner(b);
        return true;
    }
    // Fresh tables, both sessions warmed up, an engine id each.
    void start(int* ida, int* idb) {
        // The order matters: the tables are committed first, then each session draws its id, then
        // the warm-ups run one after the other. Both sessions are driven by one thread, so a
        // session waiting for the other's open transaction would hang the test.
        freshTables(a);
        *ida = DBS_zel_id_get(a.get());
        // Committed before b draws its id, so that nothing a's call holds can keep b waiting.
        db_transaction_commit(a.get());
        *idb = DBS_zel_id_get(b.get());
        db_transaction_commit(b.get());
        warmUp(a);
        warmUp(b);
    }
};

// Counts the process rows: op 1 opens the scan and gives the first row, op 2 each further one. Any
// code but 0 ends the loop, so an error looks like the end of the rows. At the normal end the scan
// handle is null again.
int rowCount(LayerConn& c, void** scan) {
    int n = 0;
    _DB_ProcessInfo r;
    for (int rc = DBS_pinfo_scan(c.get(), 1, &r, scan); rc == 0;
         rc = DBS_pinfo_scan(c.get(), 2, &r, scan))
        ++n;
    return n;
}

TEST(DbsState, ProcessRowsAreWrittenReadAndScanned) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    setOwner(c);
    freshTables(c);

    // Two ids are drawn to see that they grow; the row below uses the second, so a call that
    // merely assumed the first id would not find it.
    int id = DBS_zel_id_get(c.get());
    ASSERT_GT(id, 0);
    int other = DBS_zel_id_get(c.get());
    EXPECT_GT(other, id);
    // The arguments after the engine id are the server id, the direct-connect flag, the system
    // name, the node name and the xdr flag, as the reads below confirm.
    ASSERT_EQ(DBS_pinfo_add(c.get(), other, 4321, 1, u"Linux", u"mapper7", 0), 0)
        << oradrv::toUtf8(dbtest::S(c->xerr.err_msg1)) << " / "
        << oradrv::toUtf8(dbtest::S(c->xerr.err_msg2));
    ASSERT_EQ(db_transaction_commit(c.get()), 0);

    _DB_ProcessInfo r;
    ASSERT_EQ(DBS_pinfo_get(c.get(), other, &r), 0);
    EXPECT_EQ(r.zel_id, other);
    EXPECT_EQ(r.server_id, 4321);
    EXPECT_EQ(r.direct_connect, 1);
    EXPECT_EQ(r.xdr_needed, 0);
    EXPECT_STREQ(r.sysname, "Linux");
    EXPECT_STREQ(r.nodename, "mapper7");
    EXPECT_EQ(dbtest::S(r.owner), u"POSTGRES");
    // The start time is not passed to the add, so it is compared loosely: up to 120 seconds away
    // from the test's clock.
    EXPECT_LE(std::abs(static_cast<long>(r.start_time) - static_cast<long>(time(nullptr))), 120);

    // Each counter gets a different value, so two swapped columns would be noticed.
    r.rcount = 11;
    r.wcount = 22;
    r.opcount = 33;
    r.numlocks = 4;
    r.fb_kbytes = 5;
    ASSERT_EQ(DBS_pinfo_update(c.get(), &r), 0);
    _DB_ProcessInfo back;
    // Reads the row back by its server id, the second way to find it, and must arrive at the same
    // engine id.
    ASSERT_EQ(DBS_pinfo_get_by_server(c.get(), 4321, &back), 0);
    EXPECT_EQ(back.zel_id, other);
    EXPECT_EQ(back.rcount, 11);
    EXPECT_EQ(back.wcount, 22);
    EXPECT_EQ(back.opcount, 33);
    EXPECT_EQ(back.numlocks, 4);
    EXPECT_EQ(back.fb_kbytes, 5);

    // A stored "N" reads as no; unknown ids give -97.
    ASSERT_EQ(db_execute_ddlsql(c.get(),
                                u"UPDATE process_information SET xdr_needed = 'N', direct_connect "
                                u"= 'N'",
                                1, 0),
              0);
    ASSERT_EQ(DBS_pinfo_get(c.get(), other, &back), 0);
    EXPECT_EQ(back.direct_connect, 0);
    EXPECT_EQ(back.xdr_needed, 0);
    // The record still holds the row read before; the 0 in its id shows that a failed read clears
    // it.
    EXPECT_EQ(DBS_pinfo_get(c.get(), other + 100, &back), DB_PINFO_NO_SUCH_PROCESS);
    EXPECT_EQ(back.zel_id, 0);

    // Scans: one row, then none; op 2 without a scan is -14, op 3 is 0.
    void* scan = nullptr;
    // A scan read to its end frees itself and sets the handle to null, which is why the next call
    // with op 2 has no scan to go on with.
    EXPECT_EQ(rowCount(c, &scan), 1);
    EXPECT_EQ(scan, nullptr);
    EXPECT_EQ(DBS_pinfo_scan(c.get(), 2, &r, &scan), -14);
    EXPECT_EQ(DBS_pinfo_scan(c.get(), 3, &r, &scan), 0);
    ASSERT_EQ(DBS_pinfo_delete(c.get(), other), 0);
    // With the last row deleted, op 1 finds nothing: it gives -4, the code for the end of the
    // rows, and leaves no scan behind.
    EXPECT_EQ(DBS_pinfo_scan(c.get(), 1, &r, &scan), -4);
    EXPECT_EQ(scan, nullptr);
    // The connection check goes by server id and answers -83 once no row carries it.
    EXPECT_EQ(DB_instance_connection_exists(c.get(), 4321), -83);
    db_transaction_commit(c.get());
}

TEST(DbsState, MissingTableReadsAsTableNotFound) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    // BOB has none of the tables, so the reads, which take the owner's tables, fail with -37. Four
    // units are copied: three letters and the zero.
    std::char_traits<char16_t>::copy(c->instance_owner, u"BOB", 4);
    _DB_ProcessInfo r;
    EXPECT_EQ(DBS_pinfo_get(c.get(), 1, &r), -37);
    void* scan = nullptr;
    EXPECT_EQ(DBS_pinfo_scan(c.get(), 1, &r, &scan), -37);
    EXPECT_EQ(scan, nullptr);
}

TEST(DbsState, ConflictingLocksOfTwoConnectionsAreRefused) {
    ORA_NEED_PG();
    Pair p;
    ASSERT_TRUE(p.open());
    int a = 0, b = 0;
    p.start(&a, &b);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_NE(a, b);

    // Table locks: exclusive against shared.
    ASSERT_EQ(DBS_table_lock_add(p.a.get(), a, 7, 2), 0);
    ASSERT_EQ(db_transaction_commit(p.a.get()), 0);
    EXPECT_EQ(DBS_table_lock_add(p.b.get(), b, 7, 1), -49);
    // A refusal by the package is not a database error: the engine code is recorded and the DBMS
    // code stays 0.
    EXPECT_EQ(p.b->xerr.zel_error, -49);
    EXPECT_EQ(p.b->xerr.ext_error, 0);
    EXPECT_EQ(dbtest::S(p.b->xerr.err_msg1),
              u"Error executing stored procedure zel.lock_util.add_table_lock");
    EXPECT_NE(dbtest::S(p.b->xerr.err_msg2).find(u"lock conflict"), std::u16string::npos);
    // Each step ends with a commit, after a refusal too, so that a session does not hold an open
    // transaction while the other one works.
    db_transaction_commit(p.b.get());
    // The same request for another table is granted, so the refusal concerned table 7 and not the
    // connection.
    EXPECT_EQ(DBS_table_lock_add(p.b.get(), b, 8, 1), 0);
    db_transaction_commit(p.b.get());

    // Area locks: shared areas share, an update area meeting them is
    // refused, one beside them is not.
    const int64_t left[4] = {0, 0, 10, 10}, inside[4] = {5, 5, 20, 20},
                  beside[4] = {100, 100, 110, 110};
    // The first two squares overlap between 5 and 10 in both directions; the third begins at 100,
    // past the end of either.
    ASSERT_EQ(DBS_layer_lock_add(p.a.get(), a, 3, 2, left), 0);
    db_transaction_commit(p.a.get());
    EXPECT_EQ(DBS_layer_lock_add(p.b.get(), b, 3, 2, inside), 0);
    db_transaction_commit(p.b.get());
    // The same square as a moment ago, but as an update lock it cannot stand beside a's shared
    // lock on 0 to 10.
    EXPECT_EQ(DBS_layer_lock_add(p.b.get(), b, 3, 3, inside), -49);
    db_transaction_commit(p.b.get());
    // Layer 3 is locked in other places, but area locks conflict where they meet, and nothing lies
    // at 100 to 110.
    EXPECT_EQ(DBS_layer_lock_add(p.b.get(), b, 3, 4, beside), 0);
    db_transaction_commit(p.b.get());
    // A lock on the whole layer meets b's areas wherever they are, so it is refused to a.
    EXPECT_EQ(DBS_layer_lock_add(p.a.get(), a, 3, 1, nullptr), -49); // a whole layer
    db_transaction_commit(p.a.get());

    // A change not committed yet keeps the other connection out at once.
    ASSERT_EQ(DBS_state_lock_add(p.a.get(), a, 42, 0, 3), 0);
    // Refused at once with -49, without waiting for a's transaction. The same request after a's
    // commit gets the same answer, so a caller need not tell the two cases apart.
    EXPECT_EQ(DBS_state_lock_add(p.b.get(), b, 42, 0, 2), -49);
    db_transaction_commit(p.b.get());
    ASSERT_EQ(db_transaction_commit(p.a.get()), 0);
    EXPECT_EQ(DBS_state_lock_add(p.b.get(), b, 42, 0, 2), -49);
    db_transaction_commit(p.b.get());
    // State 43 is free, so the lock on 42 does not spread to other states.
    EXPECT_EQ(DBS_state_lock_add(p.b.get(), b, 43, 0, 2), 0);
    db_transaction_commit(p.b.get());

    // Object locks: the version lock of one connection.
    DB_ObjectLockRecord o{a, 77, 1, 999, 0};
    ASSERT_EQ(DBS_object_lock_add(p.a.get(), &o, 1), 0);
    db_transaction_commit(p.a.get());
    DB_ObjectLockRecord ob{b, 77, 1, 999, 0};
    EXPECT_EQ(DBS_object_lock_add(p.b.get(), &ob, 0), -49);
    db_transaction_commit(p.b.get());
    // With another application id the same object no longer conflicts: the application is part of
    // what is locked.
    ob.application_id = 1;
    EXPECT_EQ(DBS_object_lock_add(p.b.get(), &ob, 0), 0);
    db_transaction_commit(p.b.get());

    // Codes outside the tables are refused before the database.
    EXPECT_EQ(DBS_table_lock_add(p.a.get(), a, 9, 3), -66);
    EXPECT_EQ(DBS_state_lock_add(p.a.get(), a, 9, 0, 7), -66);
    EXPECT_EQ(DBS_layer_lock_add(p.a.get(), a, 9, 5, left), -66);

    // The holder lets go: the other gets the lock.
    ASSERT_EQ(DBS_all_locks_delete_user(p.a.get(), a), 0);
    db_transaction_commit(p.a.get());
    EXPECT_EQ(DBS_table_lock_add(p.b.get(), b, 7, 2), 0);
    db_transaction_commit(p.b.get());
}

TEST(DbsState, LockRowsReadBackByScan) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    setOwner(c);
    freshTables(c);
    void* scan = nullptr;
    DB_LayerLockRecord l;
    // On an empty table op 1 gives -4 and opens nothing, so op 2 then has no scan to continue and
    // gives -14.
    EXPECT_EQ(DBS_layer_lock_scan(c.get(), 1, nullptr, &l, &scan), -4);
    EXPECT_EQ(scan, nullptr);
    EXPECT_EQ(DBS_layer_lock_scan(c.get(), 2, nullptr, &l, &scan), -14);

    // 7000000000 does not fit in 32 bits and -5 is negative, so the coordinates must come back as
    // signed 64-bit values.
    const int64_t area[4] = {-5, 6, 7000000000LL, 8};
    ASSERT_EQ(DBS_layer_lock_add(c.get(), 5, 1, 1, nullptr), 0);
    ASSERT_EQ(DBS_layer_lock_add(c.get(), 5, 2, 4, area), 0);
    ASSERT_EQ(DBS_layer_lock_add(c.get(), 5, 3, 2, area), 0);
    // The lock on the whole layer, taken with a null area, reads back as an inverted box: its minx
    // of 2147483647 lies above its maxx of 0.
    struct {
        int layer, code;
        int64_t minx, maxx;
    } want[] = {{1, 1, 2147483647, 0}, {2, 4, -5, 7000000000LL}, {3, 2, -5, 7000000000LL}};
    int n = 0;
    // The condition goes into the query as text, so it may carry an ORDER BY, which the comparison
    // by position needs. It is given with op 1; later calls pass null, because the open scan
    // already has its query.
    for (int rc = DBS_layer_lock_scan(c.get(), 1, u"zel_id = 5 ORDER BY layer_id", &l, &scan);
         rc == 0; rc = DBS_layer_lock_scan(c.get(), 2, nullptr, &l, &scan), ++n) {
        // Stops before a surplus row would read past the end of want.
        ASSERT_LT(n, 3);
        EXPECT_EQ(l.layer_id, want[n].layer);
        EXPECT_EQ(l.code, want[n].code);
        EXPECT_EQ(l.minx, want[n].minx);
        EXPECT_EQ(l.maxx, want[n].maxx);
    }
    EXPECT_EQ(n, 3);

    // 130 state locks come back in two rounds; the condition binds the id.
    for (int s = 1; s <= 130; ++s)
        ASSERT_EQ(DBS_state_lock_add(c.get(), 6, static_cast<uint32_t>(s), 0, s == 9 ? 6 : 4), 0);
    // State 9 already has a lock with code 6 and now gets a second one with code 2, so 130 states
    // give 131 rows.
    ASSERT_EQ(DBS_state_lock_add(c.get(), 6, 9, 0, 2), 0);
    DB_StateLockRecord st;
    n = 0;
    for (int rc = DBS_state_lock_scan(c.get(), 1, nullptr, 0, &st, &scan); rc == 0;
         rc = DBS_state_lock_scan(c.get(), 2, nullptr, 0, &st, &scan))
        ++n;
    EXPECT_EQ(n, 131);
    // Collects one bit per code, so the order of the two rows does not matter: codes 6 and 2 give
    // 64 + 4 = 68.
    int codes = 0;
    for (int rc = DBS_state_lock_scan(c.get(), 1, u"state_id = :state_id", 9, &st, &scan); rc == 0;
         rc = DBS_state_lock_scan(c.get(), 2, nullptr, 0, &st, &scan)) {
        // The 9 passed with op 1 is bound to :state_id; the scans without a condition pass 0 in
        // its place.
        EXPECT_EQ(st.state_id, 9);
        codes |= 1 << st.code;
    }
    EXPECT_EQ(codes, (1 << 6) | (1 << 2));
    // A state counts as marked when it has a lock with code 6. State 9 has one, state 10 has just
    // a lock with code 4. The start value -1 shows that the answer is written.
    int marked = -1;
    ASSERT_EQ(DBS_state_is_marked(c.get(), 9, &marked), 0);
    EXPECT_EQ(marked, 1);
    ASSERT_EQ(DBS_state_is_marked(c.get(), 10, &marked), 0);
    EXPECT_EQ(marked, 0);
    // An id that no row can match is still a valid question and returns 0.
    EXPECT_EQ(DBS_state_is_marked(c.get(), -1, &marked), 0);
    // The question stays prepared in the connection and binds each id anew:
    // a mark set since is seen, a state without one is not.
    ASSERT_EQ(DBS_state_lock_add(c.get(), 6, 10, 0, 6), 0);
    // Raising the budget here lets the question stay prepared. The three hits expected below are
    // those of the loop, as the earlier questions were asked before this line.
    c.get()->cache.max_cursors = 240;
    for (const auto& [state, want] : {std::pair<int64_t, int>{10, 1}, {11, 0}, {9, 1}}) {
        ASSERT_EQ(DBS_state_is_marked(c.get(), state, &marked), 0);
        EXPECT_EQ(marked, want) << "state " << state;
    }
    EXPECT_EQ(c.get()->cache.fixed[DB_CUR_STATE_IS_MARKED].in_use, 1);
    EXPECT_EQ(c.get()->cache.fixed[DB_CUR_STATE_IS_MARKED].hits, 3);

    // Ending early frees the scan.
    ASSERT_EQ(DBS_state_lock_scan(c.get(), 1, nullptr, 0, &st, &scan), 0);
    EXPECT_NE(scan, nullptr);
    EXPECT_EQ(DBS_state_lock_scan(c.get(), 3, nullptr, 0, &st, &scan), 0);
    EXPECT_EQ(scan, nullptr);

    DB_TableLockRecord t;
    ASSERT_EQ(DBS_table_lock_add(c.get(), 5, 12, 2), 0);
    ASSERT_EQ(DBS_table_lock_scan(c.get(), 1, u"registration_id = 12", &t, &scan), 0);
    EXPECT_EQ(t.code, 2);
    // A single row matches, so the second call reaches the end, which also frees the scan for the
    // next use of the handle.
    EXPECT_EQ(DBS_table_lock_scan(c.get(), 2, nullptr, &t, &scan), -4);
    DB_ObjectLockRecord o{5, 1, 2, 1001, 0}, ro;
    ASSERT_EQ(DBS_object_lock_add(c.get(), &o, 2), 0);
    ASSERT_EQ(DBS_object_lock_scan(c.get(), 1, nullptr, &ro, &scan), 0);
    EXPECT_EQ(ro.code, 2);
    EXPECT_EQ(ro.application_id, 1001);
    EXPECT_EQ(DBS_object_lock_scan(c.get(), 3, nullptr, &ro, &scan), 0);
    ASSERT_EQ(DBS_object_lock_delete(c.get(), &o, 1), 0);
    // The deleted lock was the only object lock, so a new scan ends at once with -4.
    EXPECT_EQ(DBS_object_lock_scan(c.get(), 1, nullptr, &ro, &scan), -4);
    // Only the lock on layer 2 is named here, and the scan for that layer then finds nothing.
    ASSERT_EQ(DBS_layer_lock_delete(c.get(), 5, 2, 1), 0);
    EXPECT_EQ(DBS_layer_lock_scan(c.get(), 1, u"layer_id = 2", &l, &scan), -4);
    db_transaction_commit(c.get());
}

TEST(DbsState, StartUpPurgeRemovesWhatADeadConnectionLeft) {
    ORA_NEED_PG();
    Pair p;
    ASSERT_TRUE(p.open());
    int a = 0, b = 0;
    p.start(&a, &b);
    // Each connection gets a process row, under server ids 100 and 200. The purge decides by these
    // rows and their sessions whose locks may stay.
    ASSERT_EQ(DBS_pinfo_add(p.a.get(), a, 100, 0, u"s", u"n", 0), 0);
    ASSERT_EQ(db_transaction_commit(p.a.get()), 0);
    ASSERT_EQ(DBS_pinfo_add(p.b.get(), b, 200, 0, u"s", u"n", 0), 0);
    // An exclusive table lock and an area lock, so the purge has rows of two kinds to clear for b.
    ASSERT_EQ(DBS_table_lock_add(p.b.get(), b, 7, 2), 0);
    const int64_t area[4] = {0, 0, 1, 1};
    ASSERT_EQ(DBS_layer_lock_add(p.b.get(), b, 3, 3, area), 0);
    ASSERT_EQ(db_transaction_commit(p.b.get()), 0);

    // While b lives the purge keeps its rows.
    ASSERT_EQ(DBS_lock_and_process_tables_purge(p.a.get()), 0)
        << oradrv::toUtf8(dbtest::S(p.a->xerr.err_msg1)) << " / "
        << oradrv::toUtf8(dbtest::S(p.a->xerr.err_msg2));
    db_transaction_commit(p.a.get());
    void* scan = nullptr;
    EXPECT_EQ(rowCount(p.a, &scan), 2);
    // b's exclusive lock still counts after the purge, so even a shared lock is refused.
    EXPECT_EQ(DBS_table_lock_add(p.a.get(), a, 7, 1), -49);
    db_transaction_commit(p.a.get());

    // b's session ends without a clean-up (its server died).
    db_disconnect(p.b.get());
    // The database ends a session some time after the client has gone, so the purge is repeated
    // until one row is left: at most 300 rounds with pauses of 100 ms, about 30 seconds.
    int left = 2;
    for (int tries = 0; tries < 300 && left != 1; ++tries) {
        ASSERT_EQ(DBS_lock_and_process_tables_purge(p.a.get()), 0);
        db_transaction_commit(p.a.get());
        left = rowCount(p.a, &scan);
        if (left != 1) // the server's session is still ending
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(left, 1);
    _DB_ProcessInfo r;
    // The purge spares the connection that runs it, so a's row is still there.
    EXPECT_EQ(DBS_pinfo_get(p.a.get(), a, &r), 0);
    EXPECT_EQ(DBS_pinfo_get(p.a.get(), b, &r), -97);
    DB_TableLockRecord t;
    EXPECT_EQ(DBS_table_lock_scan(p.a.get(), 1, nullptr, &t, &scan), -4);
    DB_LayerLockRecord l;
    EXPECT_EQ(DBS_layer_lock_scan(p.a.get(), 1, nullptr, &l, &scan), -4);
    // The real effect for a user: the table b had locked exclusively can be locked again.
    EXPECT_EQ(DBS_table_lock_add(p.a.get(), a, 7, 2), 0);
    db_transaction_commit(p.a.get());
}

TEST(DbsState, DisconnectCleanUpDeletesADirectConnectionsRow) {
    ORA_NEED_PG();
    Pair p;
    ASSERT_TRUE(p.open());
    int a = 0, b = 0;
    // start leaves both sessions with an engine id but without a process row; the rows are added
    // by the tests.
    p.start(&a, &b);
    ASSERT_EQ(DBS_pinfo_add(p.a.get(), a, 100, 1, u"s", u"n", 0), 0); // direct
    ASSERT_EQ(DBS_pinfo_add(p.b.get(), b, 200, 0, u"s", u"n", 0), 0); // a server's
    db_transaction_commit(p.a.get());
    db_transaction_commit(p.b.get());

    // The fourth argument of the add makes the difference: b's row says 0, so the clean-up does
    // not take it away, and it also leaves a's row alone because a's session is alive.
    ASSERT_EQ(DBS_cleanup_for_disconnect(p.b.get()), 0); // its row is left to its server
    db_transaction_commit(p.b.get());
    _DB_ProcessInfo r;
    EXPECT_EQ(DBS_pinfo_get(p.b.get(), b, &r), 0);
    EXPECT_EQ(DBS_pinfo_get(p.b.get(), a, &r), 0); // a lives

    // a's row says direct, so there is no server to remove it later and the clean-up deletes it.
    // The row of b, whose session is still open, stays.
    ASSERT_EQ(DBS_cleanup_for_disconnect(p.a.get()), 0);
    db_transaction_commit(p.a.get());
    EXPECT_EQ(DBS_pinfo_get(p.a.get(), a, &r), -97);
    EXPECT_EQ(DBS_pinfo_get(p.a.get(), b, &r), 0);
}

TEST(DbsState, PackageResultsFollowTheConvention) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    setOwner(c);
    freshTables(c);
    // An application error -20048 is the engine code -48 without a DBMS code.
    const int64_t area[4] = {0, 0, 1, 1};
    // The tables are fresh, so engine id 5 has no lock on layer 1 that could be modified.
    EXPECT_EQ(DBS_layer_lock_modify(c.get(), 5, 1, 3, area), -48);
    EXPECT_EQ(c->xerr.zel_error, -48);
    EXPECT_EQ(c->xerr.ext_error, 0);
    // The message names the schema zel although the owner here is POSTGRES: the text is fixed and
    // does not follow the schema in use.
    EXPECT_EQ(dbtest::S(c->xerr.err_msg1),
              u"Error executing stored procedure zel.lock_util.modify_layer_lock");
    EXPECT_NE(dbtest::S(c->xerr.err_msg2).find(u"no lock on layer 1"), std::u16string::npos);
    // Another code is -51 with that code as the DBMS code (a second row of
    // one engine id breaks the key: ORA-00001).
    ASSERT_EQ(DBS_pinfo_add(c.get(), 9, 1, 0, u"s", u"n", 0), 0);
    EXPECT_EQ(DBS_pinfo_add(c.get(), 9, 1, 0, u"s", u"n", 0), -51);
    // The code arrives as the negative number -1, as PL/SQL reports it, whereas a block that fails
    // as a whole leaves a positive number such as 6550.
    EXPECT_EQ(c->xerr.ext_error, -1);
    EXPECT_EQ(dbtest::S(c->xerr.err_msg1),
              u"Error executing stored procedure zel.pinfo_util.insert_pinfo");
    db_transaction_commit(c.get());
}

// The table locks of the tables, in order, as "<engine id>:<registration
// id><code letter>".
std::vector<std::string> tableLocks(LayerConn& c) {
    // The rows come back sorted by the query itself, so callers can compare the whole vector. Code
    // 2 is written as E and any other code as S.
    std::vector<std::string> out;
    void* scan = nullptr;
    DB_TableLockRecord t;
    for (int rc =
             DBS_table_lock_scan(c.get(), 1, u"1 = 1 ORDER BY zel_id, registration_id", &t, &scan);
         rc == 0; rc = DBS_table_lock_scan(c.get(), 2, nullptr, &t, &scan))
        out.push_back(std::to_string(t.zel_id) + ":" + std::to_string(t.registration_id) +
                      (t.code == 2 ? "E" : "S"));
    return out;
}

// Returns the state ids one engine holds. It reads the locks of all engines and filters here, so
// it can also be asked about the other connection's locks. The ids are 64-bit.
std::vector<int64_t> stateLocks(LayerConn& c, int zel_id) {
    std::vector<int64_t> out;
    void* scan = nullptr;
    DB_StateLockRecord r;
    for (int rc = DBS_state_lock_scan(c.get(), 1, nullptr, 0, &r, &scan); rc == 0;
         rc = DBS_state_lock_scan(c.get(), 2, nullptr, 0, &r, &scan))
        if (r.zel_id == zel_id)
            out.push_back(r.state_id);
    // The scan asks for no order, so the ids are sorted to make them comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// The lock calls that run many times in an edit session stay prepared on
// the connection: each later call runs the kept statement with its own
// values, a refusal by the package leaves it usable, and the rows are those
// the calls asked for.
TEST(DbsState, KeptLockStatementsRunAgainWithEachCallsValues) {
    ORA_NEED_PG();
    Pair p;
    ASSERT_TRUE(p.open());
    int a = 0, b = 0;
    p.start(&a, &b);
    // Raised after the warm-up, so the statements counted at the end are those kept from here on.
    p.a->cache.max_cursors = 240;
    p.b->cache.max_cursors = 240;
    // References into the connection records, so the later checks see each slot as it is at that
    // moment.
    const CachedStatementSlot& addA = p.a->cache.fixed[DB_CUR_ADD_TABLE_LOCK];
    const CachedStatementSlot& addB = p.b->cache.fixed[DB_CUR_ADD_TABLE_LOCK];

    ASSERT_EQ(DBS_table_lock_add(p.a.get(), a, 7, 2), 0);
    ASSERT_EQ(db_transaction_commit(p.a.get()), 0);
    EXPECT_EQ(addA.in_use, 1);
    // The count is remembered and later compared relative to this value, so the test does not
    // depend on where it starts.
    const int32_t first = addA.hits;
    EXPECT_EQ(DBS_table_lock_add(p.b.get(), b, 7, 1), -49);
    db_transaction_commit(p.b.get());
    EXPECT_EQ(DBS_table_lock_add(p.b.get(), b, 8, 1), 0);
    db_transaction_commit(p.b.get());
    // A refusal, a grant and again a refusal run through the same kept statement of b, each with
    // its own table and code.
    EXPECT_EQ(DBS_table_lock_add(p.b.get(), b, 7, 2), -49);
    db_transaction_commit(p.b.get());
    ASSERT_EQ(DBS_table_lock_add(p.a.get(), a, 9, 1), 0);
    db_transaction_commit(p.a.get());
    EXPECT_EQ(addA.in_use, 1);
    // One more call by a means one more hit; b's three calls went to the slot of its own
    // connection.
    EXPECT_EQ(addA.hits, first + 1);
    EXPECT_EQ(addB.in_use, 1);
    const std::string sa = std::to_string(a), sb = std::to_string(b);
    // a drew its engine id before b, so its rows sort first. b appears once, with table 8, because
    // both its requests for table 7 were refused.
    EXPECT_EQ(tableLocks(p.a), (std::vector<std::string>{sa + ":7E", sa + ":9S", sb + ":8S"}));

    // Deletes of one lock, then of all of a connection's locks.
    ASSERT_EQ(DBS_table_lock_delete(p.a.get(), a, 7), 0);
    ASSERT_EQ(DBS_table_lock_delete(p.a.get(), a, 9), 0);
    db_transaction_commit(p.a.get());
    EXPECT_EQ(p.a->cache.fixed[DB_CUR_DELETE_TABLE_LOCK].in_use, 1);
    EXPECT_EQ(tableLocks(p.a), (std::vector<std::string>{sb + ":8S"}));
    // Refused twice while a held table 7, and granted now that a's lock is deleted.
    EXPECT_EQ(DBS_table_lock_add(p.b.get(), b, 7, 2), 0);
    db_transaction_commit(p.b.get());

    // State and object locks.
    for (uint32_t s : {41u, 42u, 43u})
        ASSERT_EQ(DBS_state_lock_add(p.a.get(), a, s, 0, 3), 0);
    // The low half 5 and the high half 1 make the id 4294967296 + 5 = 4294967301.
    ASSERT_EQ(DBS_state_lock_add(p.a.get(), a, 5, 1, 2), 0); // above 32 bits
    // Deletes one of three similar locks. A kept statement still carrying the values of an earlier
    // call would take away the wrong one, which b's two requests below would reveal.
    ASSERT_EQ(DBS_state_lock_delete(p.a.get(), a, 42, 0, 0), 0);
    db_transaction_commit(p.a.get());
    EXPECT_EQ(DBS_state_lock_add(p.b.get(), b, 43, 0, 2), -49);
    db_transaction_commit(p.b.get());
    EXPECT_EQ(DBS_state_lock_add(p.b.get(), b, 42, 0, 2), 0);
    db_transaction_commit(p.b.get());
    EXPECT_EQ(stateLocks(p.a, a), (std::vector<int64_t>{41, 43, (int64_t{1} << 32) + 5}));
    EXPECT_EQ(stateLocks(p.a, b), (std::vector<int64_t>{42}));
    // Two objects that differ in their id alone: the first lock is taken away again, the second
    // stays, so b is granted 77 and refused 78.
    DB_ObjectLockRecord o1{a, 77, 1, 999, 0}, o2{a, 78, 1, 999, 0};
    ASSERT_EQ(DBS_object_lock_add(p.a.get(), &o1, 1), 0);
    ASSERT_EQ(DBS_object_lock_add(p.a.get(), &o2, 1), 0);
    ASSERT_EQ(DBS_object_lock_delete(p.a.get(), &o1, 0), 0);
    db_transaction_commit(p.a.get());
    DB_ObjectLockRecord ob1{b, 77, 1, 999, 0}, ob2{b, 78, 1, 999, 0};
    EXPECT_EQ(DBS_object_lock_add(p.b.get(), &ob1, 1), 0);
    db_transaction_commit(p.b.get());
    EXPECT_EQ(DBS_object_lock_add(p.b.get(), &ob2, 1), -49);
    db_transaction_commit(p.b.get());
    EXPECT_EQ(p.a->cache.fixed[DB_CUR_ADD_OBJECT_LOCK].in_use, 1);
    EXPECT_EQ(p.a->cache.fixed[DB_CUR_DEL_OBJECT_LOCK].in_use, 1);

    // All of a's locks go; b's stay.
    ASSERT_EQ(DBS_all_locks_delete_user(p.a.get(), a), 0);
    // The second call finds nothing left to delete and still returns 0, so the clean-up may be
    // repeated.
    ASSERT_EQ(DBS_all_locks_delete_user(p.a.get(), a), 0);
    db_transaction_commit(p.a.get());
    EXPECT_EQ(p.a->cache.fixed[DB_CUR_DELETE_ALL_LOCKS_BY_ID].in_use, 1);
    EXPECT_TRUE(stateLocks(p.a, a).empty());
    EXPECT_EQ(stateLocks(p.a, b), (std::vector<int64_t>{42}));
    EXPECT_EQ(tableLocks(p.a), (std::vector<std::string>{sb + ":7E", sb + ":8S"}));
    // The lock refused to b above is granted now, so the object locks went along with the others.
    EXPECT_EQ(DBS_object_lock_add(p.b.get(), &ob2, 1), 0);
    db_transaction_commit(p.b.get());
    // The seven kept statements of a's calls.
    EXPECT_EQ(p.a->cache.cursors_used, 7);
}

// Kept statements on the fake: the values of each call are bound, not the
// first call's; the cursor budget closes a slot after its first use when
// the connection holds too many; a statement that fails is closed and
// prepared again by the next call; the process-row statements are kept only
// for an instance in the schema ZEL.
TEST(DbsState, KeptStatementsTakeEachCallsValuesAndFollowTheBudget) {
    LayerConn c;
    // Without rules the fake accepts every statement and returns no rows, so no cluster is needed.
    oradrv::FakeOraSession* fake = dbtest::connectFake(c, {});
    ASSERT_NE(fake, nullptr);
    std::char_traits<char16_t>::copy(c->instance_owner, u"ZEL", 4);
    c->cache.max_cursors = 240;
    // Looks for the value among the binds of the last statement run and gives false if there are
    // none. The position of the bind is not checked, so the values must be distinctive.
    auto boundLast = [&](const std::string& value) {
        const auto& calls = fake->calls();
        if (calls.empty() || calls.back().binds.empty())
            return false;
        for (const std::string& v : calls.back().binds.back())
            if (v == value)
                return true;
        return false;
    };
    const CachedStatementSlot& del = c->cache.fixed[DB_CUR_DELETE_PINFO];
    // Three different ids through one slot: each must be bound anew, and three hits show that the
    // slot served all of them.
    for (int id : {1234, 5678, 91011}) {
        ASSERT_EQ(DBS_pinfo_delete(c.get(), id), 0);
        EXPECT_TRUE(boundLast(std::to_string(id))) << id;
    }
    EXPECT_EQ(del.in_use, 1);
    EXPECT_EQ(del.hits, 3);
    EXPECT_NE(fake->calls().back().sql.find("ZEL.pinfo_util.delete_pinfo (:zel_id)"),
              std::string::npos);
    _DB_ProcessInfo row;
    // The fake has no rows, so the lookup gives -97. What counts here is the server id bound by
    // each call.
    EXPECT_EQ(DBS_pinfo_get_by_server(c.get(), 4321, &row), -97);
    EXPECT_TRUE(boundLast("4321"));
    EXPECT_EQ(DBS_pinfo_get_by_server(c.get(), 8765, &row), -97);
    EXPECT_TRUE(boundLast("8765"));
    EXPECT_EQ(c->cache.fixed[DB_CUR_GET_PINFO_BY_SERVER_ID].hits, 2);
    // One kept statement for the delete and one for the lookup by server id.
    EXPECT_EQ(c->cache.cursors_used, 2);

    // Over the budget: the slot closes after its first use; the calls run.
    c->cache.max_cursors = 0;
    const CachedStatementSlot& add = c->cache.fixed[DB_CUR_ADD_STATE_LOCK];
    for (uint32_t s : {31u, 32u}) {
        ASSERT_EQ(DBS_state_lock_add(c.get(), 3, s, 0, 2), 0);
        EXPECT_TRUE(boundLast(std::to_string(s)));
        EXPECT_EQ(add.in_use, 0);
    }
    EXPECT_EQ(c->cache.cursors_used, 2);

    // Another schema: prepared per call, nothing kept.
    std::char_traits<char16_t>::copy(c->instance_owner, u"ALICE", 6);
    // Empties the slots before the schema case, so that a statement kept under ZEL cannot be
    // mistaken for one kept now.
    S_free_connection_cursors(c.get());
    // The counter starts from 0 here, so the 0 at the end means that the call added nothing.
    c->cache.cursors_used = 0;
    ASSERT_EQ(DBS_pinfo_delete(c.get(), 77), 0);
    EXPECT_TRUE(boundLast("77"));
    EXPECT_EQ(del.in_use, 0);
    EXPECT_EQ(del.bind_buffer, nullptr);
    EXPECT_EQ(c->cache.cursors_used, 0);
}

TEST(DbsState, AKeptStatementThatFailsIsPreparedAgain) {
    LayerConn c;
    // Oracle's 4068 says that the state of a package was discarded, an error after which a later
    // attempt can succeed. A kept statement must therefore not stand in the way of the next call.
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(c, {oradrv::FakeRule{"pinfo_util.delete_pinfo", 4068}});
    ASSERT_NE(fake, nullptr);
    std::char_traits<char16_t>::copy(c->instance_owner, u"ZEL", 4);
    c->cache.max_cursors = 240;
    const CachedStatementSlot& del = c->cache.fixed[DB_CUR_DELETE_PINFO];
    // The second round begins from the state the first one left: slot closed, bind buffer gone,
    // counter back at 0. It must reach the database again, which the two recorded calls confirm.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(DBS_pinfo_delete(c.get(), 5), -51);
        EXPECT_EQ(c->xerr.ext_error, 4068);
        EXPECT_EQ(del.in_use, 0);
        EXPECT_EQ(del.bind_buffer, nullptr);
        EXPECT_EQ(c->cache.cursors_used, 0);
    }
    EXPECT_EQ(fake->calls().size(), 2u);
}

TEST(DbsState, AFailingBlockIsADbmsError) {
    LayerConn c;
    // Oracle's 6550 is a PL/SQL compilation error: the block does not run, so no package result
    // exists and the failure is reported as -51 with Oracle's own number.
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(c, {oradrv::FakeRule{"lock_util.add_table_lock", 6550}});
    ASSERT_NE(fake, nullptr);
    std::char_traits<char16_t>::copy(c->instance_owner, u"ZEL", 4);
    EXPECT_EQ(DBS_table_lock_add(c.get(), 1, 2, 2), -51);
    EXPECT_EQ(c->xerr.ext_error, 6550);
    // Needed before back(), which must not be called on an empty list.
    ASSERT_FALSE(fake->calls().empty());
    const std::string& sql = fake->calls().back().sql;
    // Both the package call and the success constant carry the owner's schema, so the block does
    // not depend on the session's current schema.
    EXPECT_NE(sql.find("ZEL.lock_util.add_table_lock (table_lock);"), std::string::npos) << sql;
    EXPECT_NE(sql.find(":sql_code := ZEL.zel_util.ZE_SUCCESS;"), std::string::npos) << sql;
}

} // namespace dbsstatetest
