// Process information on the test cluster: rows written through the
// engine's procedures by two servers, read, listed, counted, purged when
// their server is gone, and removed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dblastmod.h"
#include "dbpinfo.h"
#include "dbstate_tables.h"

namespace {

using db2test::Db2Conn;
using db2test::Db2TestDb;

struct Db2Pinfo : ::testing::Test {
    Db2Conn a;
    void SetUp() override {
        DB2_NEED_PG();
        ASSERT_TRUE(
            Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.process_information, zel.layer_locks"));
        DB_CliErrorRecord e = a.connect();
        ASSERT_EQ(e.status, 0) << db2test::narrow(e.message);
        const std::u16string name = db2test::w(Db2TestDb::get().database);
        std::memcpy(a->current_database, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        ASSERT_EQ(DBS_process_information_create(a.get(), nullptr), 0) << a.text();
        ASSERT_EQ(DBS_layer_locks_create(a.get(), nullptr), 0) << a.text();
    }
    void TearDown() override {
        if (a.connected)
            db_rollback_ddlsql(a.get());
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.process_information, zel.layer_locks");
    }
};

TEST_F(Db2Pinfo, RowsWrittenReadListedPurgedAndRemoved) {
    const Db2TestDb& db = Db2TestDb::get();
    const time_t now = std::time(nullptr);
    ASSERT_EQ(DBS_pinfo_add(a.get(), 11, 4242, 0, u"Linux", u"host-a", 1), 0) << a.text();
    {
        Db2Conn b;
        ASSERT_EQ(b.connect().status, 0);
        ASSERT_EQ(DBS_pinfo_add(b.get(), 12, 4343, 1, u"Linux", u"host-b", 0), 0) << b.text();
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

        ASSERT_EQ(DBS_pinfo_get_by_server(a.get(), 4343, &r), 0);
        EXPECT_EQ(r.zel_id, 12);
        EXPECT_EQ(r.direct_connect, 1);
        EXPECT_EQ(r.xdr_needed, 0);
        EXPECT_STREQ(r.nodename, "host-b");

        // The counters.
        DB_ProcessInfo u{};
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
        void* scan = nullptr;
        int rc = DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_START, &r, &scan);
        while (rc == 0) {
            listed.insert(r.zel_id);
            rc = DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_NEXT, &r, &scan);
        }
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(scan, nullptr);
        EXPECT_EQ(listed, (std::set<int>{11, 12}));
        EXPECT_EQ(DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_NEXT, &r, &scan), -14);
        // A scan ended early.
        ASSERT_EQ(DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_START, &r, &scan), 0);
        EXPECT_EQ(DBS_pinfo_scan(a.get(), DB_PINFO_SCAN_END, &r, &scan), 0);
        EXPECT_EQ(scan, nullptr);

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
    ASSERT_EQ(DBS_lock_and_process_tables_purge(a.get()), 0) << a.text();
    EXPECT_EQ(db.value("SELECT string_agg(zel_id::text, ',') FROM zel.process_information"), "11");
    EXPECT_EQ(db.value("SELECT string_agg(zel_id::text, ',') FROM zel.layer_locks"), "11");
    int32_t count = -1;
    ASSERT_EQ(DB_instance_get_process_count(a.get(), 0, &count), 0);
    EXPECT_EQ(count, 1);

    // Removed: reads find no row.
    ASSERT_EQ(DBS_pinfo_delete(a.get(), 11), 0) << a.text();
    DB_ProcessInfo r;
    EXPECT_EQ(DBS_pinfo_get(a.get(), 11, &r), DB_PINFO_NO_SUCH_PROCESS);
    EXPECT_EQ(a->xerr.zel_error, DB_PINFO_NO_SUCH_PROCESS);
    EXPECT_EQ(DBS_pinfo_get_by_server(a.get(), 4242, &r), DB_PINFO_NO_SUCH_PROCESS);
    EXPECT_EQ(db.value("SELECT count(*) FROM zel.process_information"), "0");
}

// A calendar time of a local date and time.
int32_t localTime(int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d;
    t.tm_hour = h, t.tm_min = mi, t.tm_sec = s, t.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&t));
}

std::string localText(int32_t time) {
    const time_t t = time;
    struct tm local;
    localtime_r(&t, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &local);
    return out;
}

struct Db2LastModified : ::testing::Test {
    Db2Conn a;
    void SetUp() override {
        DB2_NEED_PG();
        ASSERT_TRUE(Db2TestDb::get().exec(
            "DROP TABLE IF EXISTS zel.tables_modified, zel.lineages_modified"));
        DB_CliErrorRecord e = a.connect();
        ASSERT_EQ(e.status, 0) << db2test::narrow(e.message);
        const std::u16string name = db2test::w(Db2TestDb::get().database);
        std::memcpy(a->current_database, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        ASSERT_EQ(DBS_tables_modified_create(a.get(), nullptr), 0) << a.text();
        ASSERT_EQ(DBS_lineages_modified_create(a.get(), nullptr), 0) << a.text();
    }
    void TearDown() override {
        if (a.connected)
            db_rollback_ddlsql(a.get());
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.tables_modified, zel.lineages_modified");
    }
};

TEST_F(Db2LastModified, TableTimesTouchedAndRead) {
    const Db2TestDb& db = Db2TestDb::get();
    // A fresh table: the five times of its creation, as stored.
    int32_t times[DB_TLM_COUNT];
    ASSERT_EQ(DBS_table_time_last_modified_get(a.get(), times), 0) << a.text();
    const char* const names[DB_TLM_COUNT] = {"LAYERS", "TABLE_REGISTRY", "ZEL_XML_COLUMNS",
                                             "RASTER_COLUMNS", "ZEL_ARCHIVES"};
    for (int i = 0; i < DB_TLM_COUNT; ++i)
        EXPECT_EQ(localText(times[i]),
                  db.value(std::string("SELECT to_char(time_last_modified, 'YYYY-MM-DD "
                                       "HH24:MI:SS') FROM zel.tables_modified WHERE table_name "
                                       "= '") +
                           names[i] + "'"))
            << names[i];

    // Touched: the time stored comes back, and the other tables keep theirs.
    int32_t when = localTime(2024, 5, 6, 7, 8, 9);
    const int32_t asked = when;
    ASSERT_EQ(DBS_table_time_last_modified_set(a.get(), u"ZEL.RASTER_COLUMNS", &when), 0)
        << a.text();
    EXPECT_EQ(when, asked);
    int32_t after[DB_TLM_COUNT];
    ASSERT_EQ(DBS_table_time_last_modified_get(a.get(), after), 0);
    EXPECT_EQ(after[DB_TLM_RASTER_COLUMNS], asked);
    for (int i : {DB_TLM_LAYERS, DB_TLM_TABLE_REGISTRY, DB_TLM_XML_COLUMNS, DB_TLM_ARCHIVES})
        EXPECT_EQ(after[i], times[i]) << i;
    EXPECT_EQ(db.value("SELECT to_char(time_last_modified, 'YYYY-MM-DD HH24:MI:SS') FROM "
                       "zel.tables_modified WHERE table_name = 'RASTER_COLUMNS'"),
              "2024-05-06 07:08:09");

    // Only the administrator's tables carry times.
    int32_t other = asked + 60;
    EXPECT_EQ(DBS_table_time_last_modified_set(a.get(), u"ALICE.LAYERS", &other), -37);
    EXPECT_EQ(other, asked + 60);
    ASSERT_EQ(DBS_table_time_last_modified_get(a.get(), after), 0);
    EXPECT_EQ(after[DB_TLM_LAYERS], times[DB_TLM_LAYERS]);
}

TEST_F(Db2LastModified, LineageTimesTouchedAndRead) {
    int32_t lineage = -5, instance = -5;
    ASSERT_EQ(DBS_lineage_time_last_modified_get(a.get(), 77, &lineage, &instance), 0) << a.text();
    EXPECT_EQ(lineage, 0);
    EXPECT_EQ(instance, 0);

    const int32_t t1 = localTime(2023, 1, 2, 3, 4, 5), t2 = localTime(2025, 11, 12, 13, 14, 15);
    ASSERT_EQ(DBS_lineage_time_last_modified_set(a.get(), -1, t1), 0) << a.text();
    ASSERT_EQ(DBS_lineage_time_last_modified_set(a.get(), 77, t1 + 10), 0);
    // A second touch replaces the time.
    ASSERT_EQ(DBS_lineage_time_last_modified_set(a.get(), 77, t2), 0);
    struct Case {
        int64_t asked;
        int32_t lineage, instance;
    };
    for (const Case& c : std::vector<Case>{{77, t2, t1}, {78, 0, t1}, {-1, t1, t1}}) {
        ASSERT_EQ(DBS_lineage_time_last_modified_get(a.get(), c.asked, &lineage, &instance), 0);
        EXPECT_EQ(lineage, c.lineage) << c.asked;
        EXPECT_EQ(instance, c.instance) << c.asked;
    }
    EXPECT_EQ(Db2TestDb::get().value("SELECT count(*) FROM zel.lineages_modified"), "2");
}

} // namespace
