// Process information on the test cluster: rows written through the
// engine's procedures by two servers, read, listed, counted, purged when
// their server is gone, and removed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbpinfo.h"
#include "dbstate_tables.h"

namespace {

using db2test::Db2Conn;
using db2test::Db2TestDb;

// Each test starts with both tables dropped and created again through connection a, so row counts
// and listings depend only on what the test itself writes.
struct Db2Pinfo : ::testing::Test {
    Db2Conn a;
    void SetUp() override {
        DB2_NEED_PG();
        // The drop comes before anything else because a run that was cut short may have left its
        // tables and rows behind.
        ASSERT_TRUE(
            Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.process_information, zel.layer_locks"));
        DB_CliErrorRecord e = a.connect();
        ASSERT_EQ(e.status, 0) << db2test::narrow(e.message);
        const std::u16string name = db2test::w(Db2TestDb::get().database);
        // The size counts the terminating zero as well, so the name in the connection record ends
        // properly.
        std::memcpy(a->current_database, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        ASSERT_EQ(DBS_process_information_create(a.get(), nullptr), 0) << a.text();
        ASSERT_EQ(DBS_layer_locks_create(a.get(), nullptr), 0) << a.text();
    }
    void TearDown() override {
        // SetUp can stop before a is connected, hence the check. The rollback ends a transaction
        // still open on a, whose table locks could otherwise keep the DROP waiting.
        if (a.connected)
            db_rollback_ddlsql(a.get());
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.process_information, zel.layer_locks");
    }
};

TEST_F(Db2Pinfo, RowsWrittenReadListedPurgedAndRemoved) {
    const Db2TestDb& db = Db2TestDb::get();
    // Taken before the add, as the reference for the start time checked below.
    const time_t now = std::time(nullptr);
    ASSERT_EQ(DBS_pinfo_add(a.get(), 11, 4242, 0, u"Linux", u"host-a", 1), 0) << a.text();
    {
        // The inner block sets the lifetime of b: row 12 has a live server up to the closing brace
        // and none after it, which is what the purge further down depends on.
        Db2Conn b;
        ASSERT_EQ(b.connect().status, 0);
        ASSERT_EQ(DBS_pinfo_add(b.get(), 12, 4343, 1, u"Linux", u"host-b", 0), 0) << b.text();
        // One lock row for each process, so the purge can be seen to take the one of 12 and to
        // leave the one of 11.
        ASSERT_TRUE(db.exec("INSERT INTO zel.layer_locks VALUES (12, 3, 'N', 'S', 0, 0, 1, 1), "
                            "(11, 4, 'N', 'S', 0, 0, 1, 1)"));

        DB_ProcessInfo r;
        ASSERT_EQ(DBS_pinfo_get(a.get(), 11, &r), 0) << a.text();
        EXPECT_EQ(r.zel_id, 11);
        EXPECT_EQ(r.server_id, 4242);
        EXPECT_EQ(r.direct_connect, 0);
        EXPECT_EQ(r.xdr_needed, 1);
        EXPECT_STREQ(r.sysname, "Linux");
        EXPECT_STREQ(r.nodename, "host-a");
        EXPECT_EQ(std::u16string(r.owner), u"ZEL");
        EXPECT_EQ(r.rcount + r.wcount + r.opcount + r.fb_kbytes, 0);
        // The start time is the server's local time of the add (within a
        // day whatever the cluster's time zone).
        EXPECT_LT(std::labs(static_cast<long>(r.start_time - now)), 86400L);
        // The flags as stored: Y, and F for no.
        EXPECT_EQ(db.value("SELECT direct_connect || xdr_needed FROM zel.process_information "
                           "WHERE zel_id = 11"),
                  "FY");

        // Row 12 has both flags the other way round from row 11 (1 and 0 against 0 and 1), so two
        // exchanged columns would show in one of the two reads.
        ASSERT_EQ(DBS_pinfo_get_by_server(a.get(), 4343, &r), 0);
        EXPECT_EQ(r.zel_id, 12);
        EXPECT_EQ(r.direct_connect, 1);
        EXPECT_EQ(r.xdr_needed, 0);
        EXPECT_STREQ(r.nodename, "host-b");

        // The counters.
        DB_ProcessInfo u{};
        // Eight different digits make the joined text below reveal any mix-up: with rcount and
        // wcount exchanged it would read 21345678.
        u.zel_id = 11;
        u.rcount = 1, u.wcount = 2, u.opcount = 3, u.numlocks = 4, u.fb_partial = 5;
        u.fb_count = 6, u.fb_fcount = 7, u.fb_kbytes = 8;
        ASSERT_EQ(DBS_pinfo_update(a.get(), &u), 0) << a.text();
        ASSERT_EQ(DBS_pinfo_get(a.get(), 11, &r), 0);
        EXPECT_EQ(std::to_string(r.rcount) + std::to_string(r.wcount) + std::to_string(r.opcount) +
                      std::to_string(r.numlocks) + std::to_string(r.fb_partial) +
                      std::to_string(r.fb_count) + std::to_string(r.fb_fcount) +
                      std::to_string(r.fb_kbytes),
                  "12345678");

        // The list of every row.
        std::set<int> listed;
        // The scan state lives behind this pointer. START already delivers the first row, so the
        // loop stores r before it asks for the next one.
        void* scan = nullptr;
        int rc = DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_START, &r, &scan);
        while (rc == 0) {
            listed.insert(r.zel_id);
            rc = DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_NEXT, &r, &scan);
        }
        // The end of the rows is reported as -4 and also resets the pointer to null. NEXT without
        // a started scan is then refused with -14.
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(scan, nullptr);
        EXPECT_EQ(listed, (std::set<int>{11, 12}));
        EXPECT_EQ(DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_NEXT, &r, &scan), -14);
        // A scan ended early.
        ASSERT_EQ(DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_START, &r, &scan), 0);
        EXPECT_EQ(DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_END, &r, &scan), 0);
        EXPECT_EQ(scan, nullptr);

        // Starts at -1, a value no count can have, so a call that leaves it unwritten cannot pass.
        int32_t count = -1;
        ASSERT_EQ(DB_instance_get_process_count(a.get(), 0, &count), 0) << a.text();
        EXPECT_EQ(count, 2);
        // A second row for the same server session is refused.
        EXPECT_EQ(DBS_pinfo_add(a.get(), 13, 4242, 0, u"Linux", u"host-a", 0), -51);
        EXPECT_EQ(a->xerr.ext_error, -803);
    }
    // The second server is gone: the purge removes its row and its locks.
    for (int tries = 0; tries < 100 && db.value("SELECT count(*) FROM pg_stat_activity WHERE "
                                                "datname = current_database() AND usename = "
                                                "'zel'") != "2";
         ++tries)
        usleep(20000);
    // A closed session leaves pg_stat_activity with a delay, so the loop above gives it up to 100
    // waits of 20 ms, about 2 seconds, until two sessions of the user remain. A purge run sooner
    // could still see the server of row 12 as alive.
    ASSERT_EQ(DBS_lock_and_process_tables_purge(a.get()), 0) << a.text();
    EXPECT_EQ(db.value("SELECT string_agg(zel_id::text, ',') FROM zel.process_information"), "11");
    EXPECT_EQ(db.value("SELECT string_agg(zel_id::text, ',') FROM zel.layer_locks"), "11");
    int32_t count = -1;
    ASSERT_EQ(DB_instance_get_process_count(a.get(), 0, &count), 0);
    EXPECT_EQ(count, 1);

    // Removed: reads find no row.
    ASSERT_EQ(DBS_pinfo_delete(a.get(), 11), 0) << a.text();
    DB_ProcessInfo r;
    // A missing row is an answer of its own: the code is returned and also left in the
    // connection's error record, and the lookup by server id agrees with the one by process id.
    EXPECT_EQ(DBS_pinfo_get(a.get(), 11, &r), DB_PINFO_NO_SUCH_PROCESS);
    EXPECT_EQ(a->xerr.zel_error, DB_PINFO_NO_SUCH_PROCESS);
    EXPECT_EQ(DBS_pinfo_get_by_server(a.get(), 4242, &r), DB_PINFO_NO_SUCH_PROCESS);
    EXPECT_EQ(db.value("SELECT count(*) FROM zel.process_information"), "0");
}

} // namespace
