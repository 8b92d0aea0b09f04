// The shared-state manager against the cluster: two servers' handles, their
// engine ids and process rows, locks kept locally and in the tables, the
// purge a starting server runs after a server died, the instance lock file
// and the time-last-modified stamps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DbTestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dbenv_flags.h"
#include "dbregistry_io.h"
#include "dbs_sequence.h"
#include "shared.h"
#include "zelerrlog.h"
#include "zelutil.h"

namespace sharedtest {

using dbtest::LayerConn;

// The instance owner and the session's user, as the instance's open sets
// them.
void setOwner(LayerConn& c) {
    std::char_traits<char16_t>::copy(c->instance_owner, u"POSTGRES", 9);
    std::char_traits<char16_t>::copy(c->session_user, u"POSTGRES", 9);
}

void freshTables(LayerConn& c) {
    for (const char* t : {"layer_locks", "state_locks", "table_locks", "object_locks",
                          "process_information", "zel_tables_modified"})
        db_execute_ddlsql(c.get(), dbtest::W((std::string("DROP TABLE ") + t).c_str()).c_str(), 0,
                          0);
    db_execute_ddlsql(c.get(), u"DROP SEQUENCE connection_id_generator", 0, 0);
    for (const char* t : dbtest::kServerStateTables)
        ASSERT_EQ(db_execute_ddlsql(c.get(), dbtest::W(t).c_str(), 1, 0), 0) << t;
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
}

// The set-up connection of a test, as the instance owner, with the tables
// made afresh.
void connectWithFreshTables(LayerConn& setup) {
    ASSERT_EQ(dbtest::connectPg(setup), 0);
    setOwner(setup);
    freshTables(setup);
}

int layerRows(LayerConn& c, int32_t layer, int* code = nullptr) {
    void* scan = nullptr;
    DB_LayerLockRecord r;
    std::u16string cond = u"layer_id = " + dbtest::W(std::to_string(layer).c_str());
    int n = 0;
    for (int rc = DBS_layer_lock_scan(c.get(), 1, cond.c_str(), &r, &scan); rc == 0;
         rc = DBS_layer_lock_scan(c.get(), 2, nullptr, &r, &scan)) {
        ++n;
        if (code != nullptr)
            *code = r.code;
    }
    return n;
}

int stateRows(LayerConn& c) {
    void* scan = nullptr;
    DB_StateLockRecord r;
    int n = 0;
    for (int rc = DBS_state_lock_scan(c.get(), 1, nullptr, 0, &r, &scan); rc == 0;
         rc = DBS_state_lock_scan(c.get(), 2, nullptr, 0, &r, &scan))
        ++n;
    return n;
}

std::string instanceName() {
    return "sstate_test_" + std::to_string(::getpid());
}

// The first handle also compiles every block of the open and close, so the
// servers after it do not wait on its transaction.
struct Server {
    LayerConn conn;
    SharedStateHandle* h = nullptr;
    int open(bool direct, int read_only = 0, int tlm_interval = 0) {
        int rc = dbtest::connectPg(conn);
        if (rc != 0)
            return rc;
        setOwner(conn);
        return SM_server_open(conn.get(), instanceName().c_str(), 0, direct ? 1 : 0, read_only,
                              tlm_interval, 0, &h, nullptr);
    }
    ~Server() {
        std::string lock_file = h != nullptr ? h->lock_file_path : "";
        if (h != nullptr)
            SM_server_close(h);
        if (!lock_file.empty()) // the test's instance ends with it
            ::unlink(lock_file.c_str());
        db_cache_free(conn.get()); // as the instance's close does
        db_registration_scans_free(conn.get());
    }
};

// The table registry made afresh (with its primary key when keyed) with
// one registration, POSTGRES.PARCELS as 1, whose table holds the id 41; no
// row ids of registrations 1 to 3 wait in the instance's pipes (runs that an
// earlier test's servers gave back when they closed).
void freshRegistry(LayerConn& setup, bool keyed) {
    for (const char* t : {"DROP TABLE table_registry", "DROP TABLE parcels", "DROP SEQUENCE r1"})
        db_execute_ddlsql(setup.get(), dbtest::W(t).c_str(), 0, 0);
    const std::string registry =
        std::string("CREATE TABLE table_registry (registration_id INTEGER NOT NULL, table_name "
                    "NVARCHAR2(160) NOT NULL, owner NVARCHAR2(32) NOT NULL, rowid_column "
                    "NVARCHAR2(32) NULL, description NVARCHAR2(65) NULL, object_flags INTEGER NOT "
                    "NULL, registration_date INTEGER NOT NULL, config_keyword NVARCHAR2(32) NULL, "
                    "minimum_id INTEGER NULL, imv_view_name NVARCHAR2(32) NULL") +
        (keyed ? ", CONSTRAINT registry_pk PRIMARY KEY (registration_id))" : ")");
    for (const char* t :
         {registry.c_str(),
          "INSERT INTO table_registry VALUES (1,'PARCELS','POSTGRES','OBJECTID',NULL,2,0,NULL,"
          "NULL,NULL)",
          "CREATE TABLE parcels (objectid INTEGER NOT NULL)", "INSERT INTO parcels VALUES (41)"})
        ASSERT_EQ(db_execute_ddlsql(setup.get(), dbtest::W(t).c_str(), 1, 0), 0) << t;
    for (int r : {1, 2, 3})
        ASSERT_EQ(DBS_registration_clear_rowids(setup.get(), r), 0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
}

TEST(SharedState, TwoServersGetTheirIdsRowsAndLocks) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));

    Server a, b;
    ASSERT_EQ(a.open(false), 0);
    ASSERT_EQ(b.open(true), 0);
    ASSERT_NE(a.h->zel_id, b.h->zel_id);
    EXPECT_EQ(SM_shared_info(a.h, 28), a.h->zel_id);
    EXPECT_EQ(a.conn->zel_id, a.h->zel_id);
    EXPECT_EQ(SM_shared_info(nullptr, 29), 2);
    ASSERT_EQ(SM_pinfo_add(a.h, a.h->zel_id, "Linux", "node-a", 0, 0), 0);
    db_transaction_commit(a.conn.get());
    ASSERT_EQ(SM_pinfo_add(b.h, b.h->zel_id, "Linux", "node-b", 1, 1), 0);
    db_transaction_commit(b.conn.get());
    EXPECT_EQ(SM_shared_info(a.h, 1), 2);
    EXPECT_EQ(a.conn->privileges_checked, 1);
    _DB_ProcessInfo* own = SM_pinfo_find(a.h, a.h->zel_id);
    ASSERT_EQ(own, &a.h->own_process_info);
    EXPECT_EQ(own->server_id, static_cast<int32_t>(::getpid()));
    _DB_ProcessInfo* peer = SM_pinfo_find(a.h, b.h->zel_id);
    ASSERT_EQ(peer, &a.h->peer_process_info);
    EXPECT_STREQ(peer->nodename, "node-b");
    EXPECT_EQ(peer->direct_connect, 1);
    EXPECT_EQ(peer->xdr_needed, 1);
    EXPECT_EQ(SM_pinfo_find(a.h, 999999), nullptr);

    // An update lock covers the automatic area lock: no row for it.
    const int64_t area[4] = {0, 0, 5, 5};
    ASSERT_EQ(SM_lock_add(a.h, 3, 1, nullptr), 0);
    ASSERT_EQ(SM_autolock_add(a.h, 3, area), 0);
    db_transaction_commit(a.conn.get());
    EXPECT_EQ(layerRows(setup, 3), 1);
    EXPECT_EQ(SM_autolock_add(b.h, 3, area), -49);
    db_transaction_commit(b.conn.get());
    // Removing the update lock writes the automatic lock's row first.
    ASSERT_EQ(SM_lock_delete(a.h, 3), 0);
    db_transaction_commit(a.conn.get());
    int code = -1;
    EXPECT_EQ(layerRows(setup, 3, &code), 1);
    EXPECT_EQ(code, 4);
    ASSERT_EQ(SM_autolock_delete(a.h, 3), 0);
    db_transaction_commit(a.conn.get());
    EXPECT_EQ(layerRows(setup, 3), 0);
    EXPECT_EQ(SM_autolock_delete(a.h, 3), -48);
    EXPECT_EQ(SM_lock_delete(a.h, 3), -48);

    // State locks: an automatic shared lock under an exclusive tree lock
    // stays local; an automatic exclusive one on a shared state is written.
    ASSERT_EQ(SM_state_lock_add(a.h, 10, 1), 0);
    ASSERT_EQ(SM_state_lock_add(a.h, 10, 4), 0);
    ASSERT_EQ(SM_state_lock_add(a.h, 11, 2), 0);
    ASSERT_EQ(SM_state_lock_add(a.h, 11, 5), 0);
    ASSERT_EQ(SM_state_lock_add(a.h, 11, 3), 0); // replaces the shared state lock
    db_transaction_commit(a.conn.get());
    EXPECT_EQ(stateRows(setup), 3);
    int local = 0;
    SM_state_locks_scan_local(
        a.h, [](SM_StateLock*, void* n) { return ++*static_cast<int*>(n), 1; }, &local);
    EXPECT_EQ(local, 4);
    EXPECT_EQ(SM_state_lock_add(b.h, 11, 2), -49);
    db_transaction_commit(b.conn.get());

    // Table locks: the same lock twice writes once.
    ASSERT_EQ(SM_table_lock_add(a.h, 7, 2), 0);
    ASSERT_EQ(SM_table_lock_add(a.h, 7, 2), 0);
    db_transaction_commit(a.conn.get());
    int seen = 0;
    EXPECT_EQ(SM_locks_find_on_table(
                  a.h, 7, 0,
                  [](DB_TableLockRecord* r, void* n) {
                      EXPECT_EQ(r->code, 2);
                      return ++*static_cast<int*>(n), 0;
                  },
                  &seen),
              0);
    EXPECT_EQ(seen, 1);
    ASSERT_EQ(SM_table_locks_delete_user(a.h, a.h->zel_id), 0);
    ASSERT_EQ(SM_table_lock_add(a.h, 7, 2), 0); // written again
    db_transaction_commit(a.conn.get());
    EXPECT_EQ(SM_table_lock_add(b.h, 7, 1), -49);
    db_transaction_commit(b.conn.get());

    // The direct connection's close removes its row; the server's close
    // removes its locks and leaves its row to the server.
    int32_t a_id = a.h->zel_id, b_id = b.h->zel_id;
    ASSERT_EQ(SM_server_close(b.h), 0);
    b.h = nullptr;
    ASSERT_EQ(SM_server_close(a.h), 0);
    a.h = nullptr;
    _DB_ProcessInfo r;
    EXPECT_EQ(DBS_pinfo_get(setup.get(), b_id, &r), -97);
    EXPECT_EQ(DBS_pinfo_get(setup.get(), a_id, &r), 0);
    EXPECT_EQ(stateRows(setup), 0);
    EXPECT_EQ(layerRows(setup, 3), 0);
}

TEST(SharedState, AStartingServerPurgesADeadServersRowsAndLocks) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    {
        Server warm; // compiles the blocks and leaves
        ASSERT_EQ(warm.open(true), 0);
        ASSERT_EQ(SM_pinfo_add(warm.h, warm.h->zel_id, "s", "n", 0, 1), 0);
        ASSERT_EQ(SM_table_lock_add(warm.h, 1, 1), 0);
        ASSERT_EQ(SM_table_lock_delete(warm.h, 1), 0);
    }

    auto dead = std::make_unique<Server>();
    ASSERT_EQ(dead->open(false), 0);
    int32_t dead_id = dead->h->zel_id;
    ASSERT_EQ(SM_pinfo_add(dead->h, dead_id, "s", "n", 0, 0), 0);
    ASSERT_EQ(SM_table_lock_add(dead->h, 9, 2), 0);
    db_transaction_commit(dead->conn.get());
    // The server dies: its session ends, nobody closes its handle.
    db_disconnect(dead->conn.get());
    while (dead->h->table_locks != nullptr) {
        SM_TableLock* n = dead->h->table_locks->next;
        std::free(dead->h->table_locks);
        dead->h->table_locks = n;
    }
    std::free(dead->h);
    dead->h = nullptr;
    dead.reset();

    // A full instance counts only the live servers.
    setup->max_connections = 1;
    int32_t count = 0;
    bool counted = false;
    for (int tries = 0; tries < 300 && !counted; ++tries) {
        ASSERT_EQ(DB_instance_get_process_count(setup.get(), 0, &count), 0);
        db_transaction_commit(setup.get());
        counted = count == 0;
        if (!counted)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(count, 0);
    db_cache_free(setup.get()); // its kept count statement, as the instance's close does

    _DB_ProcessInfo r;
    bool purged = false;
    for (int tries = 0; tries < 300 && !purged; ++tries) {
        Server next;
        ASSERT_EQ(next.open(false), 0);
        purged = DBS_pinfo_get(setup.get(), dead_id, &r) == -97;
        if (purged) {
            EXPECT_EQ(SM_table_lock_add(next.h, 9, 2), 0);
            db_transaction_commit(next.conn.get());
        } else // the dead server's session is still ending
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(purged);
}

TEST(SharedState, ReadOnlyHandleRecordsNoLocks) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    Server s;
    ASSERT_EQ(s.open(true, 1), 0);
    const int64_t area[4] = {0, 0, 1, 1};
    EXPECT_EQ(SM_lock_add(s.h, 1, 3, area), 0);
    EXPECT_EQ(SM_state_lock_add(s.h, 1, 3), 0);
    EXPECT_EQ(SM_table_lock_add(s.h, 1, 2), 0);
    EXPECT_EQ(SM_lock_delete(s.h, 1), 0);
    EXPECT_EQ(s.h->layer_locks, nullptr);
    EXPECT_EQ(s.h->state_locks, nullptr);
    EXPECT_EQ(s.h->table_locks, nullptr);
    EXPECT_EQ(layerRows(setup, 1), 0);
    EXPECT_EQ(stateRows(setup), 0);
}

TEST(SharedState, LockFileIsPrivateAndLocks) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    Server s;
    ASSERT_EQ(s.open(false), 0);
    std::string path = "/tmp/ZEL_9.2_" + instanceName() + "_tovren_shared_semaphore";
    EXPECT_EQ(std::string(s.h->lock_file_path), path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(SM_shared_mutex_lock(s.h), 0);
    EXPECT_EQ(SM_shared_mutex_unlock(s.h), 0);
    ::unlink(path.c_str());

    // A link planted at the path is not followed.
    std::string target = path + ".target";
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    Server t;
    EXPECT_EQ(t.open(false), -79);
    EXPECT_EQ(t.h, nullptr);
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
    ::unlink(path.c_str());

    // A direct connection and a master outside the default schema have none.
    Server d;
    ASSERT_EQ(d.open(true), 0);
    EXPECT_EQ(d.h->lock_fd, 0);
    EXPECT_EQ(SM_shared_mutex_lock(d.h), -1);
    SharedStateHandle* m = nullptr;
    ASSERT_EQ(SM_master_create(setup.get(), instanceName().c_str(), &m, nullptr), 0);
    EXPECT_EQ(m->lock_fd, 0);
    EXPECT_EQ(SM_master_destroy(m), 0);
    EXPECT_EQ(SM_master_destroy(nullptr), 0);
    SharedStateHandle* none = reinterpret_cast<SharedStateHandle*>(1);
    EXPECT_EQ(SM_local_server_open(setup.get(), nullptr, nullptr, &none, nullptr), -83);
    EXPECT_EQ(none, nullptr);
}

// The process that starts and stops the instance clears the entries of
// servers that ended without closing when it begins and again when it
// ends; a server that is still connected keeps its entries.
TEST(SharedState, AMasterHandleClearsWhatEndedServersLeftWhenItStartsAndEnds) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    Server live;
    ASSERT_EQ(live.open(true), 0);
    const int32_t kept = live.h->zel_id;
    // The live server's lock.
    ASSERT_EQ(db_execute_ddlsql(setup.get(),
                                dbtest::W(("INSERT INTO state_locks VALUES (" +
                                           std::to_string(kept) + ", 1, 'N', 'S')")
                                              .c_str())
                                    .c_str(),
                                1, 0),
              0);
    auto leftBehind = [&](int32_t id) {
        const std::string n = std::to_string(id);
        ASSERT_EQ(db_execute_ddlsql(setup.get(),
                                    dbtest::W(("INSERT INTO process_information VALUES (" + n +
                                               ", 1, SYSDATE, 0, 0, 0, 0, 0, 0, 0, 0, 'POSTGRES', "
                                               "'N', 'UNKNOWN', 'UNKNOWN', 'N')")
                                                  .c_str())
                                        .c_str(),
                                    1, 0),
                  0);
        ASSERT_EQ(db_execute_ddlsql(setup.get(),
                                    dbtest::W(("INSERT INTO layer_locks VALUES (" + n +
                                               ", 1, 'N', 'S', 0, 0, "
                                               "0, 0)")
                                                  .c_str())
                                        .c_str(),
                                    1, 0),
                  0);
        ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    };
    // The rows left behind, and those of the live server.
    auto engineIds = [&] {
        const std::string live_id = std::to_string(kept);
        return dbtest::seenByAnotherSession(
                   "SELECT (SELECT count(*) FROM process_information WHERE zel_id > 900000) + "
                   "(SELECT count(*) FROM layer_locks WHERE zel_id > 900000) FROM dual") +
               "/" +
               dbtest::seenByAnotherSession("SELECT count(*) FROM state_locks WHERE zel_id = " +
                                            live_id);
    };
    ASSERT_NO_FATAL_FAILURE(leftBehind(900001));
    EXPECT_EQ(engineIds(), "2/1");
    SharedStateHandle* m = nullptr;
    ASSERT_EQ(SM_master_create(setup.get(), instanceName().c_str(), &m, nullptr), 0);
    EXPECT_EQ(engineIds(), "0/1");
    ASSERT_NO_FATAL_FAILURE(leftBehind(900002));
    EXPECT_EQ(engineIds(), "2/1");
    EXPECT_EQ(SM_master_destroy(m), 0);
    EXPECT_EQ(engineIds(), "0/1");
}

TEST(SharedState, StampsAdvanceWhenAServerTouchesThem) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));

    // The table read directly: a stamp set by the administrator comes back
    // in its slot; a missing row reads 0; another owner's table is refused.
    int32_t stamps[DB_TLM_COUNT];
    ASSERT_EQ(DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.LAYERS", 1700000000), 0);
    ASSERT_EQ(DBS_table_time_last_modified_get(setup.get(), stamps), 0);
    EXPECT_EQ(stamps[DB_TLM_LAYERS], 1700000000);
    EXPECT_GT(stamps[DB_TLM_TABLE_REGISTRY], 1700000000);
    EXPECT_EQ(stamps[DB_TLM_ARCHIVES], 0);
    EXPECT_EQ(DBS_table_time_last_modified_set(setup.get(), u"BOB.LAYERS", 1700000000), -37);
    EXPECT_EQ(DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.NO_SUCH", 1700000000), -37);
    db_transaction_commit(setup.get());

    Server a, never;
    ASSERT_EQ(a.open(true, 0, 0), 0);
    ASSERT_EQ(never.open(true, 0, -1), 0);
    EXPECT_EQ(SM_layer_get_time_last_modified(a.h), 1700000000);
    EXPECT_EQ(SM_layer_get_time_last_modified(never.h), 16843009);
    ASSERT_EQ(SM_layer_touch(a.h, 0), 0);
    db_transaction_commit(a.conn.get());
    int32_t touched = SM_layer_get_time_last_modified(a.h);
    EXPECT_GT(touched, 1700000000);
    EXPECT_LE(std::abs(touched - static_cast<int32_t>(time(nullptr))), 120);
    EXPECT_EQ(SM_layer_get_time_last_modified(never.h), 16843009);
    // The XML columns' stamp likewise.
    ASSERT_EQ(
        DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.ZEL_XML_COLUMNS", 1700000000), 0);
    db_transaction_commit(setup.get());
    ASSERT_EQ(SM_xml_touch(a.h), 0);
    db_transaction_commit(a.conn.get());
    const int32_t xml = SM_xml_get_time_last_modified(a.h);
    EXPECT_GT(xml, 1700000000);
    EXPECT_LE(std::abs(xml - static_cast<int32_t>(time(nullptr))), 120);

    // While the check is off the stamps stay as read.
    ASSERT_EQ(SM_disable_tlm_check(a.h), 0);
    ASSERT_EQ(DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.LAYERS", 1600000000), 0);
    db_transaction_commit(setup.get());
    EXPECT_EQ(SM_layer_get_time_last_modified(a.h), touched);
    ASSERT_EQ(SM_enable_tlm_check(a.h), 0);
    EXPECT_EQ(SM_layer_get_time_last_modified(a.h), 1600000000);

    // Changes within one second leave different stamps: a touch moves the
    // stamp past the stored one, even one not earlier than now.
    const int32_t ahead = static_cast<int32_t>(time(nullptr)) + 1000;
    ASSERT_EQ(DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.LAYERS", ahead), 0);
    db_transaction_commit(setup.get());
    for (int32_t k = 1; k <= 2; ++k) {
        ASSERT_EQ(SM_layer_touch(a.h, 0), 0);
        db_transaction_commit(a.conn.get());
        EXPECT_EQ(SM_layer_get_time_last_modified(a.h), ahead + k);
    }

    ::setenv("ZELNOFLAGGING", "1", 1);
    db_env_flags_reread();
    int32_t flagless = SM_layer_get_time_last_modified(a.h);
    ::unsetenv("ZELNOFLAGGING");
    db_env_flags_reread();
    EXPECT_LE(std::abs(flagless - static_cast<int32_t>(time(nullptr))), 2);
}

// Two servers touching one stamp at the same time: the second waits for
// the first's row and moves the stamp past what the first wrote, so the
// two changes leave two stamps and a definition cached between them is
// read again by both.
TEST(SharedState, TwoServersTouchingAStampAtOnceEachMoveItOn) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    const int32_t ahead = static_cast<int32_t>(time(nullptr)) + 1000;
    ASSERT_EQ(DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.LAYERS", ahead), 0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    Server a, b;
    ASSERT_EQ(a.open(true, 0, 0), 0);
    ASSERT_EQ(b.open(true, 0, 0), 0);
    // The first touch holds the row until its commit; the second runs
    // meanwhile and waits for it.
    ASSERT_EQ(SM_layer_touch(a.h, 0), 0);
    int second = 1;
    std::thread other([&] {
        second = SM_layer_touch(b.h, 0);
        db_transaction_commit(b.conn.get());
    });
    const std::string waiting = "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                                "'Lock' AND datname = current_database()";
    for (int i = 0; i < 500 && dbtest::seenByAnotherSession(waiting) != "1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dbtest::seenByAnotherSession(waiting), "1");
    ASSERT_EQ(db_transaction_commit(a.conn.get()), 0);
    other.join();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(SM_layer_get_time_last_modified(a.h), ahead + 2);
    EXPECT_EQ(SM_layer_get_time_last_modified(b.h), ahead + 2);
    // A missing row is told, not taken for a written stamp.
    ASSERT_EQ(db_execute_ddlsql(setup.get(),
                                u"DELETE FROM zel_tables_modified WHERE table_name = 'LAYERS'", 1,
                                0),
              0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    EXPECT_EQ(SM_layer_touch(a.h, 0), -37);
    db_transaction_commit(a.conn.get());
}

// Every row of the stamp table is read, however many rows of other tables
// it holds and wherever a changed row comes: the registry's stamp, set last
// (its new row version comes after every other row), reaches the server,
// and a registration it had cached is read again.
TEST(SharedState, StampsAreFoundAmongManyRowsInAnyOrder) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    // The read and the stamp's block stay prepared on the connection.
    setup->cache.max_cursors = 240;
    ASSERT_NO_FATAL_FAILURE(freshRegistry(setup, true));
    for (int i = 0; i < 20; ++i) {
        const std::string row =
            "INSERT INTO zel_tables_modified VALUES ('OTHER_" + std::to_string(i) + "',SYSDATE)";
        ASSERT_EQ(db_execute_ddlsql(setup.get(), dbtest::W(row.c_str()).c_str(), 1, 0), 0) << row;
    }
    ASSERT_EQ(DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.LAYERS", 1700000000), 0);
    ASSERT_EQ(DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.TABLE_REGISTRY", 1700000100),
              0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);

    int32_t stamps[DB_TLM_COUNT];
    ASSERT_EQ(DBS_table_time_last_modified_get(setup.get(), stamps), 0);
    EXPECT_EQ(stamps[DB_TLM_LAYERS], 1700000000);
    EXPECT_EQ(stamps[DB_TLM_TABLE_REGISTRY], 1700000100);
    EXPECT_GT(stamps[DB_TLM_XML_COLUMNS], 1700000100);
    EXPECT_EQ(stamps[DB_TLM_ARCHIVES], 0); // no row

    Server a;
    ASSERT_EQ(a.open(true, 0, 0), 0);
    EXPECT_EQ(SM_registration_time_last_modified(a.h, 0), 1700000100);
    ZE_REGINFO reg;
    ASSERT_EQ(SM_shared_registration_get(a.h, 1, &reg), 0);
    ASSERT_EQ(DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.TABLE_REGISTRY", 1700000200),
              0);
    ASSERT_EQ(db_execute_ddlsql(setup.get(),
                                u"UPDATE table_registry SET description = 'moved' WHERE "
                                u"registration_id = 1",
                                1, 0),
              0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    EXPECT_EQ(SM_registration_time_last_modified(a.h, 0), 1700000200);
    ASSERT_EQ(SM_shared_registration_get(a.h, 1, &reg), 0);
    EXPECT_EQ(dbtest::S(reg.description), u"moved");
    // The kept read sees each new stamp.
    ASSERT_EQ(DBS_table_time_last_modified_set(setup.get(), u"POSTGRES.LAYERS", 1700000300), 0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    ASSERT_EQ(DBS_table_time_last_modified_get(setup.get(), stamps), 0);
    EXPECT_EQ(stamps[DB_TLM_LAYERS], 1700000300);
    EXPECT_EQ(stamps[DB_TLM_TABLE_REGISTRY], 1700000200);
    EXPECT_EQ(setup->cache.fixed[DB_CUR_SELECT_TLM_QUERY].hits, 2);
    EXPECT_EQ(setup->cache.fixed[DB_CUR_UPDATE_TLM_QUERY].hits, 4);

    // Without the table there are no stamps; that is no failure (the kept
    // read is closed, and prepared again when asked next).
    ASSERT_EQ(db_execute_ddlsql(setup.get(), u"DROP TABLE zel_tables_modified", 1, 0), 0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    ASSERT_EQ(DBS_table_time_last_modified_get(setup.get(), stamps), 0);
    for (int32_t s : stamps)
        EXPECT_EQ(s, 0);
    EXPECT_EQ(setup->cache.fixed[DB_CUR_SELECT_TLM_QUERY].in_use, 0);
    ASSERT_EQ(DBS_table_time_last_modified_get(setup.get(), stamps), 0);
    EXPECT_EQ(setup->cache.fixed[DB_CUR_SELECT_TLM_QUERY].in_use, 0);
}

TEST(SharedState, RowIdsAreUniqueAcrossServersAndGoBackToTheInstance) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    ASSERT_NO_FATAL_FAILURE(freshRegistry(setup, true));
    for (int r : {1, 2, 3})
        ASSERT_EQ(DBS_registration_clear_rowids(setup.get(), r), 0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);

    ZE_REGINFO reg;
    ASSERT_EQ(DBS_registration_get_by_name(setup.get(), u"POSTGRES.PARCELS", &reg), 0);
    EXPECT_EQ(reg.id, 1);
    EXPECT_EQ(std::memcmp(reg.tag, "ReG", 4), 0);
    EXPECT_EQ(dbtest::S(reg.rowid_column), u"OBJECTID");
    EXPECT_EQ(reg.minimum_id, 1); // NULL reads as 1
    EXPECT_EQ(DBS_registration_get_by_id(setup.get(), 99, &reg), -220);
    EXPECT_EQ(reg.id, 0);

    Server a, b;
    ASSERT_EQ(a.open(true), 0);
    ASSERT_EQ(b.open(true), 0);
    uint32_t first = 0;
    int32_t got = 0;
    // The owner's first request makes the sequence above the largest id.
    ASSERT_EQ(SM_registration_get_rowid_range(a.h, 1, 5, 0, 0, &first, &got), 0)
        << oradrv::toUtf8(dbtest::S(a.conn->xerr.err_msg1)) << " / "
        << oradrv::toUtf8(dbtest::S(a.conn->xerr.err_msg2));
    EXPECT_EQ(first, 42u);
    EXPECT_EQ(got, 5);
    ASSERT_NE(a.h->registration_cache, nullptr);
    EXPECT_EQ(a.h->registration_cache->count, 11); // the rest of a block of 16
    db_transaction_commit(a.conn.get());

    std::vector<int> owner(200, -1);
    for (uint32_t id = 42; id < 47; ++id)
        owner[id] = 0;
    for (int round = 0; round < 40; ++round) {
        for (int s = 0; s < 2; ++s) {
            Server& srv = s == 0 ? a : b;
            int32_t want = 1 + (round * 3 + s) % 7;
            ASSERT_EQ(SM_registration_get_rowid_range(srv.h, 1, want, 0, 0, &first, &got), 0);
            db_transaction_commit(srv.conn.get());
            ASSERT_GT(got, 0);
            ASSERT_LE(got, want);
            for (uint32_t id = first; id < first + static_cast<uint32_t>(got); ++id) {
                ASSERT_GT(id, 41u);
                if (id >= owner.size())
                    owner.resize(id + 1, -1);
                EXPECT_EQ(owner[id], -1) << "id " << id << " handed out twice";
                owner[id] = s;
            }
        }
    }

    // A server's unused ids go back to the instance when it closes.
    uint32_t left_first = a.h->registration_cache->first;
    int32_t left = a.h->registration_cache->has_block ? a.h->registration_cache->count : 0;
    ASSERT_EQ(SM_server_close(a.h), 0);
    a.h = nullptr;
    if (left > 0) {
        ASSERT_EQ(S_get_rowid_range_from_pipe(setup.get(), 1, &first, &got), 0);
        EXPECT_EQ(first, left_first);
        EXPECT_EQ(got, left);
    }
    EXPECT_EQ(S_get_rowid_range_from_pipe(setup.get(), 1, &first, &got), -950);

    // Returned runs: adjacent ones join this server's block, a run apart
    // keeps the higher run and gives the lower one back.
    Server c;
    ASSERT_EQ(c.open(true), 0);
    EXPECT_EQ(SM_registration_find(c.h, nullptr, u"POSTGRES", u"NOTHERE", &reg), -220);
    ASSERT_EQ(SM_registration_find(c.h, nullptr, u"POSTGRES", u"PARCELS", &reg), 0);
    EXPECT_EQ(reg.id, 1);
    ASSERT_NE(c.h->registration_cache, nullptr);
    ASSERT_EQ(SM_shared_registration_get(c.h, 1, &reg), 0);
    EXPECT_EQ(c.h->registration_cache->next, nullptr); // found in the cache
    ASSERT_EQ(SM_registration_return_rowid_range(c.h, 1, 100, 10), 0);
    ASSERT_EQ(SM_registration_return_rowid_range(c.h, 1, 110, 10), 0);
    EXPECT_EQ(c.h->registration_cache->first, 100u);
    EXPECT_EQ(c.h->registration_cache->count, 20);
    ASSERT_EQ(SM_registration_return_rowid_range(c.h, 1, 200, 10), 0);
    EXPECT_EQ(c.h->registration_cache->first, 200u);
    EXPECT_EQ(c.h->registration_cache->count, 10);
    ASSERT_EQ(S_get_rowid_range_from_pipe(setup.get(), 1, &first, &got), 0);
    EXPECT_EQ(first, 100u);
    EXPECT_EQ(got, 20);
    ASSERT_EQ(SM_registration_get_rowid_range(c.h, 1, 4, 0, 0, &first, &got), 0);
    EXPECT_EQ(first, 200u);
    EXPECT_EQ(got, 4);

    // Runs from the pipe are cut to the table's minimum id.
    ZE_REGINFO high{};
    high.id = 2;
    high.minimum_id = 8;
    ASSERT_EQ(DBS_registration_return_rowid_range(setup.get(), 2, 1, 4), 0);
    ASSERT_EQ(DBS_registration_return_rowid_range(setup.get(), 2, 5, 5), 0);
    ASSERT_EQ(DBS_registration_get_rowid_range(setup.get(), &high, 10, 16, &first, &got), 0);
    EXPECT_EQ(first, 8u);
    EXPECT_EQ(got, 2);
    ASSERT_EQ(DBS_registration_clear_rowids(setup.get(), 2), 0);
    EXPECT_EQ(S_get_rowid_range_from_pipe(setup.get(), 2, &first, &got), -950);
}

TEST(SharedState, ARegistrationChangeBringsItsRowIdSequenceInLine) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    ASSERT_NO_FATAL_FAILURE(freshRegistry(setup, false));
    ASSERT_EQ(DBS_registration_clear_rowids(setup.get(), 1), 0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);

    Server a;
    ASSERT_EQ(a.open(true), 0);
    ZE_REGINFO reg;
    ASSERT_EQ(DBS_registration_get_by_id(a.conn.get(), 1, &reg), 0);
    // A new registration: its sequence starts above the largest id.
    ASSERT_EQ(SM_shared_registration_set(a.h, 1, &reg), 0);
    uint32_t first = 0;
    int32_t got = 0;
    ASSERT_EQ(SM_registration_get_rowid_range(a.h, 1, 5, 0, 0, &first, &got), 0);
    EXPECT_EQ(first, 42u);
    db_transaction_commit(a.conn.get());

    // A higher minimum: the next ids start there.
    reg.minimum_id = 500;
    ASSERT_EQ(db_execute_ddlsql(setup.get(), u"UPDATE table_registry SET minimum_id = 500", 1, 0),
              0);
    db_transaction_commit(setup.get());
    ASSERT_EQ(SM_shared_registration_set(a.h, 1, &reg), 0);
    db_transaction_commit(a.conn.get());
    ASSERT_EQ(SM_registration_get_rowid_range(a.h, 1, 5, 0, 0, &first, &got), 0);
    EXPECT_EQ(first, 500u);
    EXPECT_EQ(got, 5);

    // Single allocation: the sequence steps by 1.
    reg.flags |= DB_REG_SINGLE_ROWID;
    ASSERT_EQ(SM_shared_registration_set(a.h, 1, &reg), 0);
    int32_t increment = 0;
    ASSERT_EQ(DBS_sequence_get_increment(a.conn.get(), u"POSTGRES.R1", &increment), 0);
    EXPECT_EQ(increment, 1);
    db_transaction_commit(a.conn.get());

    // Clearing the registration drops the sequence.
    ASSERT_EQ(SM_shared_registration_clear(a.h, 1), 0);
    db_transaction_commit(a.conn.get());
    EXPECT_EQ(DBS_sequence_exists(a.conn.get(), u"POSTGRES.R1"), DBS_SEQUENCE_NOT_FOUND);
    ASSERT_EQ(DBS_registration_clear_rowids(setup.get(), 1), 0);
    db_transaction_commit(setup.get());
    db_cache_free(setup.get());
}

// A private error log in a directory of its own, without time prefixes.
struct ListingLog {
    std::string dir;
    ZE_ERRLOG log{};
    ListingLog() {
        char tmpl[] = "/tmp/sslist.XXXXXX";
        dir = mkdtemp(tmpl);
        mkdir((dir + "/etc").c_str(), 0700);
        ZES_errlog_open_io(&log, dir.c_str(), "locks.log", "w");
        ZES_disable_zelerr_timestamp(&log);
    }
    ~ListingLog() {
        ZES_errlog_close(&log);
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    std::string text() {
        std::fflush(log.file);
        std::ifstream in(dir + "/etc/locks.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST(SharedState, LockListingsShowEveryServersLocks) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    Server a, b;
    ASSERT_EQ(a.open(false), 0);
    ASSERT_EQ(b.open(true), 0);
    const int64_t area[4] = {10, 20, 30, 40};
    ASSERT_EQ(SM_lock_add(a.h, 3, 2, area), 0);
    ASSERT_EQ(SM_state_lock_add(a.h, 12, 3), 0);
    ASSERT_EQ(SM_state_lock_add(a.h, 13, 6), 0); // a mark: not listed
    ASSERT_EQ(SM_table_lock_add(a.h, 7, 1), 0);
    DB_ObjectLockRecord obj{a.h->zel_id, 55, 2, 1001, 0};
    ASSERT_EQ(SM_object_lock_add(a.h, &obj, 1), 0);
    db_transaction_commit(a.conn.get());
    ASSERT_EQ(SM_table_lock_add(b.h, 8, 2), 0);
    db_transaction_commit(b.conn.get());

    // The get-all scans give every server's rows.
    std::vector<int32_t> tables;
    EXPECT_EQ(SM_table_locks_get_all(0, b.h, &tables,
                                     [](DB_TableLockRecord* r, void* v) {
                                         static_cast<std::vector<int32_t>*>(v)->push_back(
                                             r->registration_id);
                                         return 0;
                                     }),
              0);
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<int32_t>{7, 8}));
    // A callback that stops the scan gives its answer back.
    EXPECT_EQ(
        SM_state_locks_get_all(0, b.h, nullptr, [](DB_StateLockRecord*, void*) { return 17; }), 17);
    int32_t owner = 0;
    EXPECT_EQ(SM_object_locks_get_all(0, b.h, &owner,
                                      [](SharedStateHandle* h, DB_ObjectLockRecord* r, void* v) {
                                          EXPECT_NE(h, nullptr);
                                          *static_cast<int32_t*>(v) = r->zel_id;
                                          return 0;
                                      }),
              0);
    EXPECT_EQ(owner, a.h->zel_id);
    // By example: object id and application match, another type does not.
    const struct {
        DB_ObjectLockRecord example;
        int rows;
    } examples[] = {{{0, 55, 0, 1001, 0}, 1}, {{0, 55, 3, 0, 0}, 0}, {{0, 0, 0, 0, 0}, 1}};
    for (const auto& e : examples) {
        int rows = 0;
        EXPECT_EQ(SM_object_locks_find_by_example(
                      b.h, &e.example, 0,
                      [](DB_ObjectLockRecord*, void* n) { return ++*static_cast<int*>(n), 0; },
                      &rows),
                  0);
        EXPECT_EQ(rows, e.rows);
    }

    // The printed listings.
    ListingLog out;
    b.h->error_log = &out.log;
    EXPECT_EQ(SM_locks_display_used(b.h, nullptr), 1);
    EXPECT_EQ(SM_state_locks_display_used(b.h, nullptr), 1);
    EXPECT_EQ(SM_table_locks_display_used(b.h, nullptr), 2);
    EXPECT_EQ(SM_object_locks_display_used(b.h, nullptr), 1);
    DB_TableLockRecord one{b.h->zel_id, 8, 2};
    SM_table_lock_display(&one, &out.log, 4, 0);
    b.h->error_log = nullptr;
    const std::string text = out.text();
    char id[16];
    std::snprintf(id, sizeof id, "%5d", a.h->zel_id);
    const std::string expected[] = {
        "LOCKS IN USE:\n",
        std::string("ZEL Id: ") + id +
            ", Map Layer:   3, Lock Type: Shared Area\n    Lock Area: minx: 10, miny: 20, maxx: "
            "30, maxy: 40\n",
        "STATE LOCKS IN USE:\n",
        std::string("ZEL Id: ") + id + ", State:  12, Lock Type: Exclusive State\n",
        "TABLE LOCKS IN USE:\n",
        std::string("ZEL Id: ") + id + ", table:   7, Lock Type: Shared Table\n",
        "OBJECT LOCKS IN USE:\n",
        std::string("ZEL Id: ") + id +
            ", Object Id:  55, Object Type:   2 Application: [Velstore]  Lock Type: Exclusive "
            "Object\n",
        "  4  ZEL Id: ",
    };
    for (const std::string& e : expected)
        EXPECT_NE(text.find(e), std::string::npos) << e << "\nin:\n" << text;
    EXPECT_EQ(text.find("State Mark"), std::string::npos);
    db_cache_free(setup.get());
}

// The operate call hands the callback a copy and the next row id; a copy
// left as it was costs no sequence work, a changed one is applied.
TEST(SharedState, OperatingOnARegistrationAppliesOnlyAChange) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    ASSERT_NO_FATAL_FAILURE(freshRegistry(setup, true));
    Server a;
    ASSERT_EQ(a.open(false), 0);
    ZE_REGINFO reg;
    ASSERT_EQ(DBS_registration_get_by_id(a.conn.get(), 1, &reg), 0);
    ASSERT_EQ(SM_shared_registration_set(a.h, 1, &reg), 0); // makes POSTGRES.R1 above 41
    db_transaction_commit(a.conn.get());

    struct Seen {
        uint32_t next = 0;
        bool change = false;
    } seen;
    auto look = [](void* v, ZE_REGINFO* copy, uint32_t next) {
        auto* s = static_cast<Seen*>(v);
        s->next = next;
        if (s->change)
            copy->minimum_id = 1000;
        return 0;
    };
    uint32_t before = 0, current = 0;
    ASSERT_EQ(DBS_sequence_get_currval(a.conn.get(), u"POSTGRES.R1", &before), 0);
    ASSERT_EQ(SM_shared_registration_operate(a.h, 1, look, &seen), 0);
    EXPECT_EQ(seen.next, before + 1);
    ASSERT_EQ(DBS_sequence_get_currval(a.conn.get(), u"POSTGRES.R1", &current), 0);
    EXPECT_EQ(current, before);

    // A changed minimum moves the sequence up: the next row ids start there.
    seen.change = true;
    ASSERT_EQ(SM_shared_registration_operate(a.h, 1, look, &seen), 0);
    db_transaction_commit(a.conn.get());
    ASSERT_EQ(DBS_sequence_get_currval(a.conn.get(), u"POSTGRES.R1", &current), 0);
    EXPECT_GT(current, before);
    reg.minimum_id = 1000;
    uint32_t first = 0;
    int32_t got = 0;
    ASSERT_EQ(SM_registration_get_rowid_range(a.h, 1, 3, 0, 0, &first, &got), 0);
    EXPECT_GE(first, 1000u);
    db_transaction_commit(a.conn.get());
    // A callback's refusal is returned; an unknown registration too.
    EXPECT_EQ(SM_shared_registration_operate(
                  a.h, 1, [](void*, ZE_REGINFO*, uint32_t) { return -66; }, nullptr),
              -66);
    EXPECT_EQ(SM_shared_registration_operate(a.h, 99, look, &seen), -220);
    ASSERT_EQ(SM_shared_registration_clear(a.h, 1), 0);
    db_transaction_commit(a.conn.get());
    ASSERT_EQ(DBS_registration_clear_rowids(setup.get(), 1), 0);
    db_transaction_commit(setup.get());
    db_cache_free(setup.get());
}

// Lineage times: written by one server, read by another together with the
// default lineage's; a server re-reads a lineage it stamped itself at once,
// and asks the table at most once a second for the others.
TEST(SharedState, LineageTimesAreStampedAndReadWithTheDefaultLineage) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    db_execute_ddlsql(setup.get(), u"DROP TABLE lineages_modified", 0, 0);
    ASSERT_EQ(db_execute_ddlsql(setup.get(),
                                u"CREATE TABLE lineages_modified (lineage_name INTEGER NOT NULL, "
                                u"time_last_modified DATE NOT NULL, CONSTRAINT lineages_mod_pk "
                                u"PRIMARY KEY (lineage_name))",
                                1, 0),
              0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    Server a, b, ro;
    ASSERT_EQ(a.open(true), 0);
    ASSERT_EQ(b.open(true), 0);
    ASSERT_EQ(ro.open(true, 1), 0);

    int32_t t = -1;
    ASSERT_EQ(SM_lineage_get_last_modified(b.h, 5, 0, &t), 0);
    EXPECT_EQ(t, 0); // no row yet
    ASSERT_EQ(SM_lineage_set_last_modified(a.h, 5, 0, 1700000000), 0);
    db_transaction_commit(a.conn.get());
    ASSERT_EQ(SM_lineage_get_last_modified(a.h, 5, 0, &t), 0);
    EXPECT_EQ(t, 1700000000); // its own stamp: read again at once
    // A lineage id above 32 bits, and the default lineage moved with the
    // default state.
    ASSERT_EQ(SM_lineage_set_last_modified(a.h, 7, 1, 1700000100), 0);
    ASSERT_EQ(SM_default_state_id_set(a.h, 9, 0), 0);
    db_transaction_commit(a.conn.get());
    EXPECT_EQ(a.h->default_state_id, 9);
    int32_t lineage = 0, deflt = 0;
    ASSERT_EQ(
        DBS_lineage_time_last_modified_get(setup.get(), (int64_t{1} << 32) | 7, &lineage, &deflt),
        0);
    EXPECT_EQ(lineage, 1700000100);
    EXPECT_LE(std::abs(deflt - static_cast<int32_t>(time(nullptr))), 120);
    EXPECT_EQ(a.h->default_state_stamp, deflt);
    // The same read kept prepared: the default lineage asked for itself, and
    // a lineage without a row.
    int32_t again = 0, default_again = 0;
    setup.get()->cache.max_cursors = 240;
    ASSERT_EQ(DBS_lineage_time_last_modified_get(setup.get(), -1, &again, &default_again), 0);
    EXPECT_EQ(again, deflt);
    EXPECT_EQ(default_again, deflt);
    ASSERT_EQ(DBS_lineage_time_last_modified_get(setup.get(), 99, &again, &default_again), 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(default_again, deflt);
    EXPECT_EQ(setup.get()->cache.fixed[DB_CUR_GET_LINEAGE_TLM].in_use, 1);
    EXPECT_EQ(setup.get()->cache.fixed[DB_CUR_GET_LINEAGE_TLM].hits, 2);
    db_transaction_commit(setup.get());

    // Another server: asked again only in a later second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(SM_lineage_get_last_modified(b.h, 5, 0, &t), 0);
    EXPECT_EQ(t, 1700000000);
    SM_LineageStamp* d = b.h->lineage_stamps;
    while (d != nullptr && d->lineage_id != -1)
        d = d->next;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->time, deflt);
    // A read-only handle never asks the table.
    ASSERT_EQ(SM_lineage_get_last_modified(ro.h, 5, 0, &t), 0);
    EXPECT_EQ(t, 0);
    db_cache_free(setup.get());
}

// Registration lists: by a bitmap of ids, and by flags held or not held.
TEST(SharedState, RegistrationListsByIdsAndByFlags) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    ASSERT_NO_FATAL_FAILURE(freshRegistry(setup, true));
    for (const char* row :
         {"INSERT INTO table_registry VALUES (2,'ROADS','POSTGRES',NULL,NULL,4,0,NULL,NULL,NULL)",
          "INSERT INTO table_registry VALUES (3,'RIVERS','POSTGRES',NULL,NULL,6,0,NULL,NULL,"
          "NULL)"})
        ASSERT_EQ(db_execute_ddlsql(setup.get(), dbtest::W(row).c_str(), 1, 0), 0) << row;
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    Server a;
    ASSERT_EQ(a.open(true), 0);
    // The highest registration id, as a bound of registration numbers.
    EXPECT_EQ(SM_shared_info(a.h, 8), 3);

    auto ids = [](const ZE_REGINFO* list, int32_t n) {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < n; ++i)
            v.push_back(list[i].id);
        std::sort(v.begin(), v.end());
        return v;
    };
    ZE_REGINFO* list = nullptr;
    int32_t n = -1;
    // Bit i stands for id i + 1.
    ZES_BITMAP* bits = ZES_Bitmap_Create(8, 0);
    ASSERT_NE(bits, nullptr);
    ZES_Bitmap_Set(bits, 0, 1);
    ZES_Bitmap_Set(bits, 2, 1);
    ZES_Bitmap_Set(bits, 6, 1); // no such registration: the list is cut to what came
    ASSERT_EQ(SM_registration_get_list(a.h, bits, &list, &n), 0);
    EXPECT_EQ(ids(list, n), (std::vector<int32_t>{1, 3}));
    ZES_buffer_free(list, (n + 1) * sizeof *list);
    ZES_Bitmap_Clear(bits, 0);
    ASSERT_EQ(SM_registration_get_list(a.h, bits, &list, &n), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0);
    ZES_Bitmap_Destroy(bits);
    ASSERT_EQ(SM_registration_get_list(a.h, nullptr, &list, &n), 0);
    EXPECT_EQ(ids(list, n), (std::vector<int32_t>{1, 2, 3}));
    ZES_buffer_free(list, (n + 1) * sizeof *list);

    const struct {
        int32_t mask;
        int all;
        std::vector<int32_t> ids;
    } masks[] = {{2, 1, {1, 3}}, {6, 1, {3}}, {4, 0, {1}}, {1, 0, {1, 2, 3}}, {8, 1, {}}};
    for (const auto& m : masks) {
        SCOPED_TRACE(m.mask);
        ASSERT_EQ(SM_registration_get_masked_list(a.h, m.mask, m.all, &list, &n), 0);
        EXPECT_EQ(ids(list, n), m.ids);
        if (list != nullptr)
            ZES_buffer_free(list, (n + 1) * sizeof *list);
    }
    db_cache_free(setup.get());
}

} // namespace sharedtest

namespace sharedtest {

// An XML column's document ids start again at the start given, or one above
// the largest id of its document table when that is the start or more; the
// sequence is made when the column had none; a column without its document
// table is refused.
TEST(SharedState, XmlDocumentIdsStartAgainAboveTheLargestInUse) {
    ORA_NEED_PG();
    LayerConn setup;
    ASSERT_NO_FATAL_FAILURE(connectWithFreshTables(setup));
    for (const char* t : {"DROP TABLE zel_xml_doc5", "DROP SEQUENCE xml_doc5_id_generator",
                          "DROP TABLE zel_xml_doc6", "DROP SEQUENCE xml_doc6_id_generator"})
        db_execute_ddlsql(setup.get(), dbtest::W(t).c_str(), 0, 0);
    for (const char* t :
         {"CREATE TABLE zel_xml_doc5 (zel_xml_id INTEGER NOT NULL)",
          "INSERT INTO zel_xml_doc5 VALUES (500)", "INSERT INTO zel_xml_doc5 VALUES (7)",
          "CREATE TABLE zel_xml_doc6 (zel_xml_id INTEGER NOT NULL)"})
        ASSERT_EQ(db_execute_ddlsql(setup.get(), dbtest::W(t).c_str(), 1, 0), 0) << t;
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    Server a;
    ASSERT_EQ(a.open(true), 0);
    ZE_REGINFO reg{};
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = 3;
    ZES_wstrcpy(reg.owner, u"POSTGRES");
    ZES_wstrcpy(reg.table, u"DOCS");
    struct {
        int column;
        int32_t start;
        uint32_t first; // the sequence's first two values
        uint32_t second;
    } const cases[] = {
        {5, 1, 501, 511},   // no sequence yet: made above the largest id
        {5, 900, 900, 910}, // a start above the largest id holds
        {5, 500, 501, 511}, // the largest id itself is taken
        {6, 40, 40, 50},    // an empty document table
    };
    for (const auto& k : cases) {
        ASSERT_EQ(SM_xml_set_id_start(a.h, &reg, u"DOC", k.column, k.start), 0) << k.start;
        const std::u16string name =
            u"POSTGRES.xml_doc" + dbtest::W(std::to_string(k.column).c_str()) + u"_id_generator";
        uint32_t v = 0;
        ASSERT_EQ(DBS_sequence_get_nextval(setup.get(), name.c_str(), &v), 0);
        EXPECT_EQ(v, k.first) << k.start;
        ASSERT_EQ(DBS_sequence_get_nextval(setup.get(), name.c_str(), &v), 0);
        EXPECT_EQ(v, k.second) << k.start;
    }
    EXPECT_EQ(SM_xml_set_id_start(a.h, &reg, u"DOC", 77, 1), -51);
    EXPECT_EQ(SM_xml_set_id_start(a.h, &reg, u"DOC", 0, 1), ZE_INVALID_PARAM_VALUE);

    // Ids of column 5 (sequence at 521 now, a step of 10): one or more from
    // this server's block, 0 straight from the sequence, a negative count
    // gives the block up.
    db_execute_ddlsql(setup.get(),
                      u"CREATE TABLE zel_xml_columns (column_id INTEGER NOT NULL, "
                      u"registration_id INTEGER NOT NULL, column_name NVARCHAR2(32) NOT NULL, "
                      u"index_id INTEGER, minimum_id INTEGER, config_keyword NVARCHAR2(32), "
                      u"xflags INTEGER)",
                      0, 0);
    ASSERT_EQ(
        db_execute_ddlsql(setup.get(), u"DELETE FROM zel_xml_columns WHERE column_id = 5", 1, 0),
        0);
    ASSERT_EQ(db_execute_ddlsql(setup.get(),
                                u"INSERT INTO zel_xml_columns (column_id, registration_id, "
                                u"column_name, minimum_id, xflags) VALUES (5, 3, 'DOC', 1, 0)",
                                1, 0),
              0);
    ASSERT_EQ(db_transaction_commit(setup.get()), 0);
    const struct {
        int32_t count;
        int id;
    } draws[] = {{1, 521}, {1, 522}, {0, 531}, {1, 523}, {-1, 0}, {1, 541}, {2, 542}};
    for (const auto& d : draws)
        EXPECT_EQ(SM_xml_get_id_range(a.h, &reg, u"DOC", d.count), d.id) << d.count;
    EXPECT_EQ(SM_xml_get_id_range(a.h, &reg, u"NONE", 1), DB_XML_COLUMN_NOT_FOUND);
    db_execute_ddlsql(setup.get(), u"DELETE FROM zel_xml_columns WHERE column_id = 5", 1, 0);
    db_transaction_commit(a.conn.get());
    for (const char* t : {"DROP TABLE zel_xml_doc5", "DROP SEQUENCE xml_doc5_id_generator",
                          "DROP TABLE zel_xml_doc6", "DROP SEQUENCE xml_doc6_id_generator"})
        db_execute_ddlsql(setup.get(), dbtest::W(t).c_str(), 0, 0);
    db_transaction_commit(setup.get());
}

} // namespace sharedtest
