// The shared instance state on the test cluster: two servers of one
// instance draw their own connection ids, see each other's touches of the
// catalogue and lineage times, and meet at the instance lock file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbenv_flags.h"
#include "dblastmod.h"
#include "dbpinfo.h"
#include "dbs_lock.h"
#include "dbsequence.h"
#include "dbshared.h"
#include "dbstate_tables.h"
#include "zeldb_instance.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

using db2test::Db2Conn;
using db2test::Db2TestDb;

const char* const kSequences[] = {"ZEL.LAYER_ID_GENERATOR",        "ZEL.TABLE_ID_GENERATOR",
                                  "ZEL.RASTERCOLUMN_ID_GENERATOR", "ZEL.STATE_ID_GENERATOR",
                                  "ZEL.VERSION_ID_GENERATOR",      "ZEL.METADATA_ID_GENERATOR",
                                  "ZEL.LOCATOR_ID_GENERATOR",      "ZEL.CONNECTION_ID_GENERATOR"};

const char kTables[] = "zel.layer_locks, zel.state_locks, zel.table_locks, zel.object_locks, "
                       "zel.process_information, zel.tables_modified, zel.lineages_modified";

std::string lockFile(const std::string& instance) {
    return "/tmp/ZEL_9.2_" + instance + "_tovren_shared_semaphore";
}

struct Db2Shared : ::testing::Test {
    Db2Conn a, b;
    std::vector<std::string> made;
    std::string instance = "db2t" + std::to_string(::getpid());
    SharedStateHandle* master = nullptr;

    static void name(Db2Conn& c) {
        const std::u16string n = db2test::w(Db2TestDb::get().database);
        std::memcpy(c->current_database, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    }
    void SetUp() override {
        DB2_NEED_PG();
        ASSERT_TRUE(Db2TestDb::get().exec(std::string("DROP TABLE IF EXISTS ") + kTables));
        ASSERT_EQ(a.connect().status, 0);
        ASSERT_EQ(b.connect().status, 0);
        name(a);
        name(b);
        // The generators of an instance whose catalogue holds no ids yet.
        for (const char* s : kSequences)
            if (DBS_sequence_exists(a.get(), s) == DB_SEQUENCE_MISSING) {
                ASSERT_EQ(DBS_sequence_create(a.get(), s, 1, 1, 2147483647, 1, 1), 0) << a.text();
                made.push_back(s);
            }
        ::unlink(lockFile(instance).c_str());
        ASSERT_EQ(SM_master_create(a.get(), instance.c_str(), nullptr, &master, &a.log), 0)
            << a.text();
        ASSERT_NE(master, nullptr);
    }
    void TearDown() override {
        SM_server_close(master);
        for (Db2Conn* c : {&a, &b})
            if (c->connected)
                db_rollback_ddlsql(c->get());
        Db2TestDb::get().exec(std::string("DROP TABLE IF EXISTS ") + kTables);
        for (const std::string& s : made)
            Db2TestDb::get().exec("DROP SEQUENCE IF EXISTS " + s);
        ::unlink(lockFile(instance).c_str());
    }
    SharedStateHandle* open(Db2Conn& c, int direct = 0, int interval = 0) {
        SharedStateHandle* h = nullptr;
        EXPECT_EQ(SM_server_open(c.get(), instance.c_str(), 0, direct, 0, interval, 0, &h, &c.log),
                  0)
            << c.text();
        return h;
    }
};

int32_t localTime(int y, int mo, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&t));
}

TEST_F(Db2Shared, TwoServersSeeEachOthersTouchesAndMeetAtTheLockFile) {
    // The master made the state tables and the private lock file.
    EXPECT_EQ(Db2TestDb::get().value(
                  "SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename IN "
                  "('layer_locks', 'state_locks', 'table_locks', 'object_locks', "
                  "'process_information', 'tables_modified', 'lineages_modified')"),
              "7");
    struct stat st;
    ASSERT_EQ(::lstat(lockFile(instance).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    SharedStateHandle* ha = open(a);
    SharedStateHandle* hb = open(b);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    // Each server has its own connection id, given to its connection too.
    const int32_t ida = SM_shared_info(ha, 28), idb = SM_shared_info(hb, 28);
    EXPECT_GT(ida, 0);
    EXPECT_NE(ida, idb);
    EXPECT_EQ(a->zel_id, ida);
    EXPECT_EQ(b->zel_id, idb);
    EXPECT_EQ(SM_shared_info64(hb, 28), idb);
    // Counts of the shared tables as both see them.
    ASSERT_TRUE(Db2TestDb::get().exec("INSERT INTO zel.layer_locks VALUES (" + std::to_string(ida) +
                                      ", 3, 'N', 'S', 0, 0, 1, 1)"));
    EXPECT_EQ(SM_shared_info(hb, 3), 1);
    EXPECT_EQ(SM_shared_info(ha, 4), 1);
    EXPECT_EQ(SM_shared_info(hb, 25), 2);
    EXPECT_EQ(SM_shared_info(hb, 11), 0);
    const int32_t next = SM_shared_info(ha, 15);
    EXPECT_GT(next, 0);
    EXPECT_EQ(SM_shared_info(hb, 15), next + 1);

    // An old LAYERS time, then server a touches: b's next read sees it.
    int32_t old = localTime(2020, 3, 4);
    ASSERT_EQ(DBS_table_time_last_modified_set(a.get(), u"ZEL.LAYERS", &old), 0) << a.text();
    EXPECT_EQ(SM_layer_get_time_last_modified(hb), old);
    const int32_t registry = SM_registration_time_last_modified(hb, 0);
    const time_t before = std::time(nullptr);
    ASSERT_EQ(SM_layer_touch(ha, 0), 0) << a.text();
    const int32_t seen = SM_layer_get_time_last_modified(hb);
    EXPECT_LT(std::labs(static_cast<long>(seen - before)), 5L);
    EXPECT_EQ(SM_registration_time_last_modified(hb, 0), registry);
    // With the checks disabled the cached time stands.
    SM_disable_tlm_check(hb);
    ASSERT_EQ(DBS_table_time_last_modified_set(a.get(), u"ZEL.LAYERS", &old), 0);
    EXPECT_EQ(SM_layer_get_time_last_modified(hb), seen);
    SM_enable_tlm_check(hb);
    EXPECT_EQ(SM_layer_get_time_last_modified(hb), old);
    // Touches in a row, by either server, each leave a later stamp (the
    // stored one plus a second when it is not older than now).
    int32_t last = old;
    for (SharedStateHandle* h : {ha, hb, ha}) {
        ASSERT_EQ(SM_layer_touch(h, 0), 0);
        const int32_t stamp = SM_layer_get_time_last_modified(hb);
        EXPECT_GT(stamp, last);
        EXPECT_EQ(SM_layer_get_time_last_modified(ha), stamp);
        last = stamp;
    }
    // Switching the checks off reads the stamps once more first.
    ASSERT_EQ(SM_layer_touch(ha, 0), 0);
    SM_disable_tlm_check(hb);
    EXPECT_GT(SM_layer_get_time_last_modified(hb), last);
    SM_enable_tlm_check(hb);

    // A lineage's time written by one server is read by the other, with
    // the instance's.
    const int32_t t1 = localTime(2022, 5, 6), t2 = localTime(2023, 7, 8);
    ASSERT_EQ(DBS_lineage_time_last_modified_set(a.get(), 44, t1), 0) << a.text();
    ASSERT_EQ(DBS_lineage_time_last_modified_set(a.get(), -1, t2), 0);
    int32_t time = 0;
    ASSERT_EQ(SM_lineage_get_last_modified(hb, 44, 0, &time), 0);
    EXPECT_EQ(time, t1);
    ASSERT_EQ(SM_lineage_get_last_modified(hb, 0xffffffffu, -1, &time), 0);
    EXPECT_EQ(time, t2);
    ASSERT_EQ(SM_lineage_get_last_modified(hb, 45, 0, &time), 0);
    EXPECT_EQ(time, 0);

    EXPECT_EQ(SM_server_close(ha), 0);
    EXPECT_EQ(SM_server_close(hb), 0);
    EXPECT_EQ(SM_server_close(nullptr), 0);
    // The lock file outlives the servers.
    EXPECT_EQ(::lstat(lockFile(instance).c_str(), &st), 0);
}

TEST_F(Db2Shared, NoFlaggingLeavesTheTimesUntouched) {
    SharedStateHandle* h = open(a, 0, 3600);
    ASSERT_NE(h, nullptr);
    int32_t old = localTime(2021, 1, 2);
    for (const WCHAR* t : {u"ZEL.LAYERS", u"ZEL.TABLE_REGISTRY", u"ZEL.ZEL_XML_COLUMNS",
                           u"ZEL.RASTER_COLUMNS", u"ZEL.ZEL_ARCHIVES"}) {
        int32_t w = old;
        ASSERT_EQ(DBS_table_time_last_modified_set(a.get(), t, &w), 0) << a.text();
    }
    ::setenv("ZELNOFLAGGING", "1", 1);
    db_env_flags_reread();
    const time_t before = std::time(nullptr);
    EXPECT_EQ(SM_layer_touch(h, 0), 0);
    EXPECT_EQ(SM_xml_touch(h), 0);
    EXPECT_EQ(SM_rastercolumn_touch(h), 0);
    EXPECT_EQ(SM_shared_registration_touch(h, 0), 0);
    EXPECT_EQ(SM_archive_touch(h), 0);
    // Every getter gives the current time, so every cache check refreshes.
    for (int32_t got :
         {SM_layer_get_time_last_modified(h), SM_registration_time_last_modified(h, 0),
          SM_xml_get_time_last_modified(h), SM_rastercolumn_get_time_last_modified(h),
          SM_archive_time_last_modified(h)})
        EXPECT_LT(std::labs(static_cast<long>(got - before)), 5L);
    ::unsetenv("ZELNOFLAGGING");
    db_env_flags_reread();
    int32_t times[DB_TLM_COUNT];
    ASSERT_EQ(DBS_table_time_last_modified_get(a.get(), times), 0);
    for (int i = 0; i < DB_TLM_COUNT; ++i)
        EXPECT_EQ(times[i], old) << i;
    // Without it a touch stamps the table again.
    EXPECT_EQ(SM_archive_touch(h), 0);
    ASSERT_EQ(DBS_table_time_last_modified_get(a.get(), times), 0);
    EXPECT_LT(std::labs(static_cast<long>(times[DB_TLM_ARCHIVES] - before)), 5L);
    SM_server_close(h);
}

// Two servers touching LAYERS at once, many times each, from a stamp ahead
// of the clock (so that every touch must go one second past the stored
// stamp): no advance is lost, the stamp ends as many seconds ahead as there
// were touches, and either server reads it.
TEST_F(Db2Shared, TouchesOfTwoServersAtOnceEachAdvanceTheStamp) {
    SharedStateHandle* ha = open(a);
    SharedStateHandle* hb = open(b);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    const int32_t ahead = static_cast<int32_t>(std::time(nullptr)) + 100000;
    int32_t start = ahead;
    ASSERT_EQ(DBS_table_time_last_modified_set(a.get(), u"ZEL.LAYERS", &start), 0) << a.text();
    ASSERT_EQ(start, ahead);
    constexpr int kTouches = 40;
    std::atomic<int> failed{0};
    auto touches = [&failed](SharedStateHandle* h) {
        for (int k = 0; k < kTouches; ++k)
            if (SM_layer_touch(h, 0) != 0)
                ++failed;
    };
    std::thread first(touches, ha), second(touches, hb);
    first.join();
    second.join();
    EXPECT_EQ(failed.load(), 0) << a.text() << " " << b.text();
    int32_t times[DB_TLM_COUNT];
    ASSERT_EQ(DBS_table_time_last_modified_get(a.get(), times), 0);
    EXPECT_EQ(times[DB_TLM_LAYERS], ahead + 2 * kTouches);
    EXPECT_EQ(SM_layer_get_time_last_modified(ha), ahead + 2 * kTouches);
    EXPECT_EQ(SM_layer_get_time_last_modified(hb), ahead + 2 * kTouches);
    EXPECT_EQ(SM_server_close(ha), 0);
    EXPECT_EQ(SM_server_close(hb), 0);
}

TEST_F(Db2Shared, LockFileAndOpenForms) {
    // A direct-connect server has no lock file.
    SharedStateHandle* direct = open(b, 1);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->lock_fd, 0);
    SM_server_close(direct);
    EXPECT_EQ(SM_local_server_open(nullptr, nullptr, nullptr, nullptr, nullptr),
              SM_ERR_NO_LOCAL_STATE);

    // A lock file that others may write, or a link, stops the server.
    const std::string other = instance + "x";
    const std::string path = lockFile(other);
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink("/tmp", path.c_str()), 0);
    SharedStateHandle* h = reinterpret_cast<SharedStateHandle*>(1);
    EXPECT_EQ(SM_server_open(b.get(), other.c_str(), 0, 0, 0, 0, 0, &h, &b.log), SM_ERR_LOCK_FILE);
    EXPECT_EQ(h, nullptr);
    ::unlink(path.c_str());
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ::chmod(path.c_str(), 0666);
    EXPECT_EQ(SM_server_open(b.get(), other.c_str(), 0, 0, 0, 0, 0, &h, &b.log), SM_ERR_LOCK_FILE);
    EXPECT_NE(b.text().find("is not a private file"), std::string::npos);
    ::unlink(path.c_str());
}

TEST_F(Db2Shared, CloseLeavesAServersProcessRowWithItsCountersAndDropsADirectOne) {
    SharedStateHandle* server = open(a);
    SharedStateHandle* direct = open(b, 1);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(direct, nullptr);
    const int32_t ids[] = {server->zel_id, direct->zel_id};
    ASSERT_EQ(DBS_pinfo_add(a.get(), ids[0], 501, 0, u"Linux", u"host-a", 0), 0) << a.text();
    ASSERT_EQ(DBS_pinfo_add(b.get(), ids[1], 502, 1, u"Linux", u"host-b", 0), 0) << b.text();
    server->own_process_info.rcount = 7;
    server->own_process_info.opcount = 9;
    EXPECT_EQ(SM_shared_info(server, 1), 2);
    SM_server_close(server);
    SM_server_close(direct);
    const std::string where = " FROM zel.process_information WHERE zel_id = ";
    EXPECT_EQ(
        Db2TestDb::get().value("SELECT rcount || '/' || opcount" + where + std::to_string(ids[0])),
        "7/9");
    EXPECT_EQ(Db2TestDb::get().value("SELECT count(*)" + where + std::to_string(ids[1])), "0");
}

void hold(SharedStateHandle* h, int64_t state, int code, int in_table) {
    auto* l = static_cast<SM_HeldStateLock*>(std::calloc(1, sizeof(SM_HeldStateLock)));
    *l = SM_HeldStateLock{state, code, in_table, h->state_locks};
    h->state_locks = l;
}

// A server's handle closed at the end of a test, and the query of its
// state-lock rows ("" for none).
struct LockServer {
    SharedStateHandle* h;
    ~LockServer() { SM_server_close(h); }
    std::string rows() const {
        return "SELECT coalesce(string_agg(state_id || autolock || lock_type, ',' ORDER BY "
               "state_id, autolock), '') FROM zel.state_locks WHERE zel_id = " +
               std::to_string(h->zel_id);
    }
};

TEST_F(Db2Shared, StateLocksRemovedFromTheHeldListAndTheTable) {
    SharedStateHandle* h = open(a);
    ASSERT_NE(h, nullptr);
    const LockServer server{h};
    const std::string mine = server.rows();
    // An automatic lock held only here: dropped, no table touched.
    hold(h, 10, 4, 0);
    EXPECT_EQ(SM_state_lock_delete(h, 10, 1), 0);
    EXPECT_EQ(h->state_locks, nullptr);
    // No such lock.
    EXPECT_EQ(SM_state_lock_delete(h, 11, 0), SM_ERR_NO_SUCH_LOCK);
    EXPECT_EQ(SM_state_lock_delete(h, 11, 1), SM_ERR_NO_SUCH_LOCK);
    // An explicit lock with a pending automatic shared one: the pending
    // lock goes to the table as the explicit one leaves it.
    ASSERT_EQ(DBS_state_lock_add(a.get(), h->zel_id, 12, 2), 0) << a.text();
    hold(h, 12, 2, 1);
    hold(h, 12, 4, 0);
    const std::string before = Db2TestDb::get().value(mine);
    EXPECT_EQ(SM_state_lock_delete(h, 12, 0), 0) << a.text();
    EXPECT_NE(Db2TestDb::get().value(mine), before);
    EXPECT_EQ(Db2TestDb::get().value("SELECT count(*) FROM zel.state_locks WHERE autolock = 'Y'"),
              "1");
    ASSERT_NE(h->state_locks, nullptr);
    EXPECT_EQ(h->state_locks->code, 4);
    EXPECT_EQ(h->state_locks->in_table, 1);
    EXPECT_EQ(h->state_locks->next, nullptr);
    EXPECT_EQ(SM_state_lock_delete(h, 12, 1), 0);
    EXPECT_EQ(Db2TestDb::get().value(mine), "");
}

TEST_F(Db2Shared, StateLocksTakenAreHeldAndFreedByTheirKind) {
    SharedStateHandle* h = open(a);
    ASSERT_NE(h, nullptr);
    const LockServer server{h};
    const std::string mine = server.rows();
    // A shared lock of the client's: in the table and held.
    ASSERT_EQ(SM_state_lock_add(h, 20, 2), 0) << a.text();
    const std::string explicit_only = Db2TestDb::get().value(mine);
    EXPECT_NE(explicit_only, "");
    ASSERT_NE(h->state_locks, nullptr);
    EXPECT_EQ(h->state_locks->code, 2);
    EXPECT_EQ(h->state_locks->in_table, 1);
    // An automatic shared lock it covers is held only here.
    ASSERT_EQ(SM_state_lock_add(h, 20, 4), 0);
    EXPECT_EQ(Db2TestDb::get().value(mine), explicit_only);
    EXPECT_EQ(h->state_locks->code, 4);
    EXPECT_EQ(h->state_locks->in_table, 0);
    // Freeing the client's lock leaves the automatic one in the table.
    EXPECT_EQ(SM_state_lock_delete(h, 20, 0), 0) << a.text();
    EXPECT_NE(Db2TestDb::get().value(mine), explicit_only);
    EXPECT_NE(Db2TestDb::get().value(mine), "");
    EXPECT_EQ(SM_state_lock_delete(h, 20, 0), SM_ERR_NO_SUCH_LOCK);
    EXPECT_EQ(SM_state_lock_delete(h, 20, 1), 0);
    EXPECT_EQ(Db2TestDb::get().value(mine), "");
    EXPECT_EQ(h->state_locks, nullptr);
    // A second lock of the client's replaces the first.
    ASSERT_EQ(SM_state_lock_add(h, 21, 3), 0);
    ASSERT_EQ(SM_state_lock_add(h, 21, 2), 0);
    EXPECT_EQ(h->state_locks->code, 2);
    EXPECT_EQ(h->state_locks->next, nullptr);
    EXPECT_EQ(SM_state_lock_delete(h, 21, 0), 0);
    // The lock a state's creation wrote is held from then on and freed.
    ASSERT_EQ(DBS_state_lock_add(a.get(), h->zel_id, 22, 3), 0) << a.text();
    EXPECT_EQ(SM_state_lock_record(h, 22, 3), 0);
    EXPECT_EQ(SM_state_lock_delete(h, 22, 0), 0);
    EXPECT_EQ(h->state_locks, nullptr);
    EXPECT_EQ(SM_state_lock_add(h, 23, 7), ZE_INVALID_PARAM_VALUE);
}

// The server's question "do I hold this state's lock": the locks this
// server holds, newest first, until the callback answers 0.
TEST_F(Db2Shared, HeldStateLocksAreScannedNewestFirstUntilTheCallbackStops) {
    SharedStateHandle* h = open(a);
    ASSERT_NE(h, nullptr);
    const LockServer server{h};
    ASSERT_EQ(SM_state_lock_add(h, 30, 2), 0) << a.text();
    ASSERT_EQ(SM_state_lock_add(h, 31, 3), 0) << a.text();
    ASSERT_EQ(SM_state_lock_add(h, 31, 4), 0) << a.text();
    struct Scan {
        int64_t stop_at;
        int32_t zel_id;
        std::string seen;
    };
    auto scan = [&](int64_t stop_at) {
        Scan sc{stop_at, h->zel_id, ""};
        EXPECT_EQ(SM_state_locks_scan_local(
                      h,
                      [](SM_StateLock* l, void* arg) {
                          auto* s = static_cast<Scan*>(arg);
                          EXPECT_EQ(l->zel_id, s->zel_id);
                          s->seen += std::to_string(l->state_id) + ":" + std::to_string(l->code) +
                                     (l->in_table ? "t " : " ");
                          return l->state_id == s->stop_at ? 0 : 1;
                      },
                      &sc),
                  0);
        return sc.seen;
    };
    EXPECT_EQ(scan(-1), "31:4 31:3t 30:2t ");
    EXPECT_EQ(scan(31), "31:4 ");
    EXPECT_EQ(SM_state_locks_scan_local(h, nullptr, nullptr), ZE_INVALID_POINTER);
    EXPECT_EQ(SM_state_lock_delete(h, 31, 1), 0);
    EXPECT_EQ(SM_state_lock_delete(h, 31, 0), 0);
    EXPECT_EQ(SM_state_lock_delete(h, 30, 0), 0);
    EXPECT_EQ(scan(-1), "");
}

TEST_F(Db2Shared, CloseRemovesOnlyThisServersLocks) {
    SharedStateHandle* ha = open(a);
    SharedStateHandle* hb = open(b);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    const int64_t area[4] = {0, 0, 10, 10};
    for (SharedStateHandle* h : {ha, hb}) {
        EXPECT_EQ(DBS_layer_lock_add(h->connection, h->zel_id, 3, 0, area), 0) << a.text();
        EXPECT_EQ(DBS_state_lock_add(h->connection, h->zel_id, 7, 0), 0) << a.text();
        EXPECT_EQ(DBS_table_lock_add(h->connection, h->zel_id, 5, 1), 0) << a.text();
    }
    const int32_t kept = hb->zel_id;
    SM_server_close(ha);
    for (const char* t : {"layer_locks", "state_locks", "table_locks"})
        EXPECT_EQ(Db2TestDb::get().value(
                      std::string("SELECT string_agg(zel_id::text, ',') FROM zel.") + t),
                  std::to_string(kept))
            << t;
    SM_server_close(hb);
}

// The instance-wide listings: every lock of both servers by kind, the
// object locks like an example, both process rows in turn.
struct Db2Listed {
    std::vector<std::string> rows;
};
template <class Record> int db2Listed(Record* r, void* argument) {
    static_cast<Db2Listed*>(argument)->rows.push_back(std::to_string(r->zel_id));
    return 0;
}
int db2ListedObject(SharedStateHandle*, DB_ObjectLockRecord* r, void* argument) {
    static_cast<Db2Listed*>(argument)->rows.push_back(std::to_string(r->zel_id) + ":" +
                                                      std::to_string(r->object_id));
    return 0;
}
int db2ListedExample(DB_ObjectLockRecord* r, void* argument) {
    return db2ListedObject(nullptr, r, argument);
}

TEST_F(Db2Shared, TheInstanceListsEveryServersLocksAndProcesses) {
    SharedStateHandle* ha = open(a);
    SharedStateHandle* hb = open(b);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    const int64_t area[4] = {0, 0, 10, 10};
    int32_t object = 40;
    for (SharedStateHandle* h : {ha, hb}) {
        EXPECT_EQ(DBS_layer_lock_add(h->connection, h->zel_id, 3, 0, area), 0) << a.text();
        EXPECT_EQ(DBS_state_lock_add(h->connection, h->zel_id, 7, 0), 0) << a.text();
        EXPECT_EQ(DBS_table_lock_add(h->connection, h->zel_id, 5, 1), 0) << a.text();
        DB_ObjectLockRecord o{};
        o.zel_id = h->zel_id;
        o.object_id = ++object;
        o.object_type = 1;
        o.application_id = 999;
        EXPECT_EQ(DBS_object_lock_add(h->connection, &o, 0), 0) << a.text();
    }
    const std::string ida = std::to_string(ha->zel_id), idb = std::to_string(hb->zel_id);
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<std::string> both = sorted({ida, idb});
    Db2Listed layers, states, tables, objects, example;
    ASSERT_EQ(SM_layer_locks_get_all(0, ha, &layers, db2Listed<DB_LayerLockRecord>), 0);
    ASSERT_EQ(SM_state_locks_get_all(0, ha, &states, db2Listed<DB_StateLockRecord>), 0);
    ASSERT_EQ(SM_table_locks_get_all(0, ha, &tables, db2Listed<DB_TableLockRecord>), 0);
    ASSERT_EQ(SM_object_locks_get_all(0, ha, &objects, db2ListedObject), 0);
    EXPECT_EQ(sorted(layers.rows), both);
    EXPECT_EQ(sorted(states.rows), both);
    EXPECT_EQ(sorted(tables.rows), both);
    EXPECT_EQ(sorted(objects.rows), sorted({ida + ":41", idb + ":42"}));
    DB_ObjectLockRecord like{};
    like.object_id = 42;
    ASSERT_EQ(SM_object_locks_find_by_example(ha, &like, 0, db2ListedExample, &example), 0);
    EXPECT_EQ(example.rows, std::vector<std::string>{idb + ":42"});
    // The process rows one step at a time, the end answered -4; a scan
    // ended early is closed.
    for (SharedStateHandle* h : {ha, hb})
        EXPECT_EQ(SM_pinfo_add(h, h->zel_id, "Linux", "node", 0, 0), 0) << a.text();
    std::vector<std::string> processes;
    _DB_ProcessInfo p{};
    int rc = SM_pinfo_scan(ha, 1, &p);
    for (; rc == 0; rc = SM_pinfo_scan(ha, 2, &p))
        processes.push_back(std::to_string(p.zel_id));
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(sorted(processes), both);
    EXPECT_EQ(SM_pinfo_scan(ha, 1, &p), 0);
    EXPECT_EQ(SM_pinfo_scan(ha, 3, &p), 0);
    SM_server_close(ha);
    SM_server_close(hb);
}

// The server's registration look-up: registration 931 belongs to ZEL.
int registrationById(void* ctx, LONG id, ZE_REGINFO* reg) {
    if (id != 931)
        return -220;
    reg->id = id;
    ZES_wstrcpy(reg->database, static_cast<_DB_ConnectionRecord*>(ctx)->current_database);
    ZES_wstrcpy(reg->owner, u"ZEL");
    return 0;
}

struct Db2SharedIds : Db2Shared {
    void SetUp() override {
        Db2Shared::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(Db2TestDb::get().exec(
            "DROP TABLE IF EXISTS zel.I931; CREATE TABLE zel.I931 (id_type INTEGER NOT NULL, "
            "base_id INTEGER NOT NULL, num_ids INTEGER NOT NULL, last_id INTEGER, CONSTRAINT "
            "I931_pk PRIMARY KEY (id_type, num_ids, base_id)); ALTER TABLE zel.I931 OWNER TO zel; "
            "INSERT INTO zel.I931 VALUES (2, 1, -1, 1)"));
        for (Db2Conn* c : {&a, &b}) {
            (*c)->server_link.CB_registration_get_by_id =
                reinterpret_cast<DB_ServerCallback>(registrationById);
            (*c)->server_link.server_ctx = c->get();
        }
    }
    void TearDown() override {
        Db2Shared::TearDown();
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.I931");
    }
    static std::string generator() {
        return Db2TestDb::get().value("SELECT string_agg(base_id || ':' || num_ids, ',' ORDER BY "
                                      "base_id) FROM zel.I931 WHERE id_type = 2");
    }
};

TEST_F(Db2SharedIds, RowIdsComeFromCachedBlocksAndGoBack) {
    SharedStateHandle* ha = open(a);
    SharedStateHandle* hb = open(b);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    uint32_t first = 0;
    int32_t number = 0;
    // One block of 400 for two single ids; the second costs no draw.
    ASSERT_EQ(SM_registration_get_rowid_range(ha, 931, 1, 0, 0, &first, &number), 0) << a.text();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(number, 1);
    const std::string after_one = generator();
    ASSERT_EQ(SM_registration_get_rowid_range(ha, 931, 1, 0, 0, &first, &number), 0);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(generator(), after_one);
    // 500 at once: all handed out, nothing cached.
    ASSERT_EQ(SM_registration_get_rowid_range(hb, 931, 500, 0, 0, &first, &number), 0) << b.text();
    EXPECT_EQ(first, 401u);
    EXPECT_EQ(number, 500);
    EXPECT_TRUE(hb->registrations == nullptr || hb->registrations->has_range == 0);
    // An unknown registration.
    EXPECT_EQ(SM_registration_get_rowid_range(hb, 932, 1, 0, 0, &first, &number), -220);

    // The range just before the cached one joins it.
    ASSERT_EQ(SM_registration_return_rowid_range(ha, 931, 2, 1), 0);
    ASSERT_NE(ha->registrations, nullptr);
    EXPECT_EQ(ha->registrations->next, 2);
    EXPECT_EQ(ha->registrations->left, 399);
    // A higher range that does not touch it stays; the lower one goes back.
    ASSERT_EQ(SM_registration_return_rowid_range(ha, 931, 2000, 5), 0) << a.text();
    EXPECT_EQ(ha->registrations->next, 2000);
    EXPECT_EQ(ha->registrations->left, 5);
    ASSERT_EQ(SM_registration_get_rowid_range(hb, 931, 3, 0, 0, &first, &number), 0);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(number, 3);
    // Server a's close gives its range back.
    SM_server_close(ha);
    EXPECT_NE(generator().find("2000:5"), std::string::npos) << generator();
    SM_server_close(hb);
}

TEST_F(Db2SharedIds, AnotherServersRegistryTouchReturnsTheCachedRanges) {
    SharedStateHandle* ha = open(a);
    SharedStateHandle* hb = open(b);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    int32_t old = localTime(2020, 6, 7);
    ASSERT_EQ(DBS_table_time_last_modified_set(a.get(), u"ZEL.TABLE_REGISTRY", &old), 0);
    EXPECT_EQ(SM_registration_time_last_modified(ha, 0), old);
    uint32_t first = 0;
    int32_t number = 0;
    ASSERT_EQ(SM_registration_get_rowid_range(ha, 931, 1, 0, 0, &first, &number), 0) << a.text();
    ASSERT_NE(ha->registrations, nullptr);
    // Unchanged times keep the cache.
    SM_registration_time_last_modified(ha, 0);
    ASSERT_NE(ha->registrations, nullptr);
    ASSERT_EQ(SM_shared_registration_touch(hb, 0), 0) << b.text();
    EXPECT_NE(SM_registration_time_last_modified(ha, 0), old);
    EXPECT_EQ(ha->registrations, nullptr);
    EXPECT_NE(generator().find(std::to_string(first + 1) + ":399"), std::string::npos)
        << generator();
    SM_server_close(ha);
    SM_server_close(hb);
}

// A truncated table's ids start again at its minimum id: the given-back
// ranges and the server's cached range go with the reset.
TEST_F(Db2SharedIds, ResetIdsRestartTheTablesRowIdsAtItsMinimum) {
    SharedStateHandle* ha = open(a);
    ASSERT_NE(ha, nullptr);
    uint32_t first = 0;
    int32_t number = 0;
    ASSERT_EQ(SM_registration_get_rowid_range(ha, 931, 1, 0, 0, &first, &number), 0) << a.text();
    ASSERT_EQ(SM_registration_return_rowid_range(ha, 931, 3000, 7), 0) << a.text();
    ASSERT_NE(generator(), "1:-1");
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    ASSERT_EQ(registrationById(a.get(), 931, &reg), 0);
    ZES_wstrcpy(reg.table, u"T931");
    reg.flags = 0x2;
    reg.minimum_id = 10;
    ASSERT_EQ(SM_reset_ids(ha, u"ZEL.T931", &reg), 0) << a.text();
    EXPECT_EQ(generator(), "10:-1");
    ASSERT_EQ(SM_registration_get_rowid_range(ha, 931, 1, 0, 0, &first, &number), 0) << a.text();
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(number, 1);
    SM_server_close(ha);
}

// While another server of the instance is connected (its process row is
// there, and it may hold a block of the old ids) the reset leaves the
// table's row-id generator going on.
TEST_F(Db2SharedIds, ResetIdsLeaveTheRowIdsGoingOnWhileAnotherServerIsConnected) {
    SharedStateHandle* ha = open(a);
    SharedStateHandle* hb = open(b);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    for (SharedStateHandle* h : {ha, hb})
        ASSERT_EQ(SM_pinfo_add(h, h->zel_id, "Linux", "node", 0, 0), 0) << a.text();
    uint32_t first = 0, held = 0;
    int32_t number = 0;
    ASSERT_EQ(SM_registration_get_rowid_range(hb, 931, 1, 0, 0, &held, &number), 0) << b.text();
    const std::string drawn = generator();
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    ASSERT_EQ(registrationById(a.get(), 931, &reg), 0);
    ZES_wstrcpy(reg.table, u"T931");
    reg.flags = 0x2;
    reg.minimum_id = 1;
    ASSERT_EQ(SM_reset_ids(ha, u"ZEL.T931", &reg), 0) << a.text();
    EXPECT_EQ(generator(), drawn);
    // Server a's next id is past server b's block.
    ASSERT_EQ(SM_registration_get_rowid_range(ha, 931, 1, 0, 0, &first, &number), 0) << a.text();
    EXPECT_GE(first, held + 400);
    SM_server_close(ha);
    SM_server_close(hb);
}

} // namespace
