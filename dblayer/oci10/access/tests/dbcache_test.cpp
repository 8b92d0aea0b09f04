// The connection's cursor caches: what a user of each cache gets back (a
// node or slot with an initialised descriptor to prepare, then the same one
// again), the budget that refuses or closes cursors, the switch that closes
// held cursors after each use, and a cached statement run twice against the
// test cluster.

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbcache.h"
#include "dbinstance_io.h"
#include "dbstream.h"

namespace dbcache_test {

// A connection record with the caches set up but no session: the budget is
// set by hand.
struct CacheConn {
    // Owned by this struct. It comes from calloc and goes back through std::free, so the record's
    // counters, flags and pointers start out zero.
    _DB_ConnectionRecord* conn;
    explicit CacheConn(int32_t max_cursors) {
        conn = static_cast<_DB_ConnectionRecord*>(std::calloc(1, sizeof(_DB_ConnectionRecord)));
        // Set before the cursor set-up and still in force after it; the budget tests depend on
        // this value surviving that call.
        conn->cache.max_cursors = max_cursors;
        S_init_connection_cursors(conn);
        conn->cache.ptsonly = static_cast<DB_PtsOnlyEntry*>(
            std::calloc(DB_CACHE_PTSONLY_ENTRIES, sizeof(DB_PtsOnlyEntry)));
    }
    ~CacheConn() {
        // Both cache calls take the record, so they have to run before the record itself is freed.
        db_cache_edit_free(conn);
        db_cache_free(conn);
        std::free(conn);
    }
};

// Reads the tag as a terminated string. A descriptor that is still zeroed yields an empty string
// and compares false.
bool initialised(const DB_SDA_DEF& sda) {
    return std::string(sda.tag) == "SdA";
}

// The key is the pair of table id and query type. Table 7 with types 1 and 2 gives two nodes under
// one table entry; table 9 gets an entry of its own.
TEST(DbCacheGeneric, AddedNodesAreFoundAgainByTableAndQueryType) {
    CacheConn c(10);
    DB_GenericCursor* node = nullptr;
    EXPECT_EQ(db_cache_generic_scan_by_id(c.conn, 7, 1, &node), -1);
    ASSERT_EQ(db_cache_generic_add_by_id(c.conn, 7, 1, &node), 0);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(initialised(node->sda));
    EXPECT_EQ(node->query_type, 1);
    EXPECT_EQ(node->active, 1);
    DB_GenericCursor* second = nullptr;
    ASSERT_EQ(db_cache_generic_add_by_id(c.conn, 7, 2, &second), 0);
    EXPECT_NE(second, node);
    DB_GenericCursor* other = nullptr;
    ASSERT_EQ(db_cache_generic_add_by_id(c.conn, 9, 1, &other), 0);
    EXPECT_EQ(c.conn->cache.cursors_used, 3);
    EXPECT_EQ(c.conn->cache.generic_entries_used, 2);
    // The adds are what count as misses: one failed scan and three adds have run by now, and the
    // counter stands at 3.
    EXPECT_EQ(c.conn->cache.generic_misses, 3);

    DB_GenericCursor* found = nullptr;
    ASSERT_EQ(db_cache_generic_scan_by_id(c.conn, 7, 1, &found), 0);
    EXPECT_EQ(found, node);
    ASSERT_EQ(db_cache_generic_scan_by_id(c.conn, 7, 2, &found), 0);
    EXPECT_EQ(found, second);
    ASSERT_EQ(db_cache_generic_scan_by_id(c.conn, 9, 1, &found), 0);
    EXPECT_EQ(found, other);
    // Table 9 has an entry but no node of type 3. The failed scan also clears the pointer left
    // over from the scan before it.
    EXPECT_EQ(db_cache_generic_scan_by_id(c.conn, 9, 3, &found), -1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(db_cache_generic_scan_by_id(c.conn, 8, 1, &found), -1);
    // Hits are kept at three levels: 1 for this node, 2 for the entry of table 7 (types 1 and 2
    // found once each) and 3 for the cache. The failed scans add to none of them.
    EXPECT_EQ(node->hits, 1);
    EXPECT_EQ(c.conn->cache.generic_hits, 3);
    EXPECT_EQ(c.conn->cache.generic[0].hits, 2);
}

TEST(DbCacheGeneric, TheBudgetRefusesNewCursors) {
    // A maximum of 4: the add refuses at maximum - 1 cursors.
    CacheConn c(4);
    DB_GenericCursor* node = nullptr;
    // These adds run with 0, 1 and 2 cursors in use. The fourth meets 3, which is 4 - 1, and is
    // refused with the node pointer cleared.
    for (int id = 1; id <= 3; ++id)
        ASSERT_EQ(db_cache_generic_add_by_id(c.conn, id, 0, &node), 0) << id;
    EXPECT_EQ(db_cache_generic_add_by_id(c.conn, 4, 0, &node), -1);
    EXPECT_EQ(node, nullptr);
    // At the maximum the scan marks the cache full; cached cursors are still
    // found, and nothing new is added until cursors are given back.
    c.conn->cache.cursors_used = 4;
    ASSERT_EQ(db_cache_generic_scan_by_id(c.conn, 2, 0, &node), 0);
    EXPECT_NE(c.conn->cache.generic_flags & DB_CACHE_GENERIC_FULL, 0);
    // Lowering the count does not reopen the cache by itself: the add below still fails because
    // the full flag is set. The next scan clears the flag, and the same add then succeeds.
    c.conn->cache.cursors_used = 1;
    EXPECT_EQ(db_cache_generic_add_by_id(c.conn, 5, 0, &node), -1);
    EXPECT_EQ(db_cache_generic_scan_by_id(c.conn, 2, 0, &node), 0);
    EXPECT_EQ(c.conn->cache.generic_flags & DB_CACHE_GENERIC_FULL, 0);
    EXPECT_EQ(db_cache_generic_add_by_id(c.conn, 5, 0, &node), 0);
    // A table id of 0 is never cached.
    EXPECT_EQ(db_cache_generic_add_by_id(c.conn, 0, 0, &node), -1);
}

TEST(DbCacheGeneric, BoundObjectsAreFreedWithTheirNode) {
    // Static because the lambda below must convert to a plain function pointer and so cannot
    // capture a local. It is reset by hand so that a repeated run in one process starts from zero.
    static int freed = 0;
    freed = 0;
    {
        // The inner scope destroys the cache before the count is checked.
        CacheConn c(100);
        DB_GenericCursor* node = nullptr;
        for (int type : {0, 1, 3, 5, 6}) {
            ASSERT_EQ(db_cache_generic_add_by_id(c.conn, 11, type, &node), 0);
            node->object = std::malloc(8);
            node->object_free = [](void* p) {
                ++freed;
                std::free(p);
            };
        }
        // Types 0 and 6 keep their objects: those belong to the user.
        DB_GenericCursor* keep0 = nullptr;
        DB_GenericCursor* keep6 = nullptr;
        // The nodes belong to the cache, so these two objects have to be fetched and freed while
        // it is still alive.
        ASSERT_EQ(db_cache_generic_scan_by_id(c.conn, 11, 0, &keep0), 0);
        ASSERT_EQ(db_cache_generic_scan_by_id(c.conn, 11, 6, &keep6), 0);
        std::free(keep0->object);
        std::free(keep6->object);
    }
    // Five objects were attached; types 1, 3 and 5 went through object_free.
    EXPECT_EQ(freed, 3);
}

TEST(DbCacheSlots, TheBudgetClosesASlotUsedOnceOverTheMaximum) {
    CacheConn c(2);
    CachedStatementSlot& slot = c.conn->cache.fixed[DB_CUR_READ_SERVER_CONFIG];
    // The protocol of a slot's user: first use prepares and counts.
    db_sda_init(c.conn, &slot.sda);
    slot.bind_buffer = std::malloc(64);
    slot.in_use = 1;
    slot.hits = 1;
    // Three cursors against a maximum of 2, with a single hit: the slot is closed, its counters
    // return to zero and the count drops to 2.
    c.conn->cache.cursors_used = 3;
    db_cache_check_max_cursors(c.conn, &slot);
    EXPECT_EQ(slot.in_use, 0);
    EXPECT_EQ(slot.hits, 0);
    EXPECT_EQ(c.conn->cache.cursors_used, 2);
    // Used more than once: it stays, whatever the count.
    slot.in_use = 1;
    slot.hits = 2;
    c.conn->cache.cursors_used = 5;
    db_cache_check_max_cursors(c.conn, &slot);
    EXPECT_EQ(slot.in_use, 1);
    EXPECT_EQ(c.conn->cache.cursors_used, 5);
    // Within the budget: it stays.
    slot.hits = 1;
    // A count equal to the maximum is not over it, so even a slot used once is kept.
    c.conn->cache.cursors_used = 2;
    db_cache_check_max_cursors(c.conn, &slot);
    EXPECT_EQ(slot.in_use, 1);
    // The same test for a descriptor kept apart from its counters.
    DB_SDA_DEF sda;
    db_sda_init(c.conn, &sda);
    // The counters are passed by address, and closing writes zero back through both pointers.
    int32_t hits = 1, in_use = 1;
    c.conn->cache.cursors_used = 3;
    db_cache_check_max_cursors_by_sda(c.conn, &sda, &hits, &in_use);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(in_use, 0);
    EXPECT_EQ(c.conn->cache.cursors_used, 2);
}

TEST(DbCacheSlots, HeldCursorsCloseAfterEachUseWhenDisabled) {
    CacheConn c(100);
    CachedStatementSlot& slot = c.conn->cache.fixed[DB_CUR_LOGFILE_QUERY];
    for (int disabled : {0, 1}) {
        c.conn->log_cursor_disabled = disabled;
        db_sda_init(c.conn, &slot.sda);
        // Round 0 leaves the slot open with its buffer, which round 1 reuses; allocating again
        // would leak the first one.
        if (!slot.bind_buffer)
            slot.bind_buffer = std::malloc(32);
        slot.in_use = 1;
        // Four hits and one cursor out of 100 would pass the budget check, so a close here is due
        // to the switch alone.
        slot.hits = 4;
        c.conn->cache.cursors_used = 1;
        db_cache_disable_held_cursor(c.conn, &slot);
        EXPECT_EQ(slot.in_use, disabled ? 0 : 1);
        EXPECT_EQ(slot.hits, disabled ? 0 : 4);
        EXPECT_EQ(slot.bind_buffer == nullptr, disabled == 1);
        EXPECT_EQ(c.conn->cache.cursors_used, disabled ? 0 : 1);
    }
    EXPECT_STREQ(db_cache_fixed_cursor_name(DB_CUR_GET_SERVER_STATUS), "Get Server Status");
    EXPECT_STREQ(db_cache_fixed_cursor_name(DB_CUR_ST_GEOM_AUTH_SRID), "ST_GEOM Auth SRID");
}

TEST(DbCachePointsOnly, FiftyLayersAtMost) {
    // The budget is far above 50, so the refusal of layer 51 comes from the table being full.
    CacheConn c(1000);
    _DB_StreamRecord stream = {};
    stream.conn = c.conn;
    int index = 0;
    EXPECT_EQ(db_cache_ptsonly_scan_by_id(&stream, 1, &index), -1);
    for (int layer = 1; layer <= DB_CACHE_PTSONLY_ENTRIES; ++layer) {
        ASSERT_EQ(db_cache_ptsonly_add_by_id(&stream, layer, &index), 0) << layer;
        EXPECT_EQ(index, layer - 1);
        EXPECT_TRUE(initialised(c.conn->cache.ptsonly[index].feature_sda));
    }
    EXPECT_EQ(db_cache_ptsonly_add_by_id(&stream, 51, &index), -1);
    EXPECT_EQ(c.conn->cache.cursors_used, DB_CACHE_PTSONLY_ENTRIES);
    // Not ready yet: not found, index -1.
    EXPECT_EQ(db_cache_ptsonly_scan_by_id(&stream, 7, &index), -1);
    EXPECT_EQ(index, -1);
    // Layer 7 sits at index 6. Adding reserves the place, but a scan does not report it until
    // ready is set.
    c.conn->cache.ptsonly[6].ready = 1;
    ASSERT_EQ(db_cache_ptsonly_scan_by_id(&stream, 7, &index), 0);
    EXPECT_EQ(index, 6);
    // Of the three scans, the two that failed are not counted.
    EXPECT_EQ(c.conn->cache.ptsonly_hits, 1);
}

TEST(DbCacheEdit, OneNodePerRegistration) {
    CacheConn c(100);
    DB_EditCacheNode* a = nullptr;
    DB_EditCacheNode* b = nullptr;
    DB_EditCacheNode* again = nullptr;
    ASSERT_EQ(db_cache_edit_get_by_id(c.conn, 12, &a), 0);
    ASSERT_EQ(db_cache_edit_get_by_id(c.conn, 13, &b), 0);
    ASSERT_EQ(db_cache_edit_get_by_id(c.conn, 12, &again), 0);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->next, b); // appended at the end
    EXPECT_TRUE(initialised(a->adds_insert.sda));
    EXPECT_TRUE(initialised(a->deletes_insert.sda));
    EXPECT_EQ(a->binary, nullptr);
    ASSERT_EQ(db_cache_edit_alloc_binary(a), 0);
    ASSERT_NE(a->binary, nullptr);
    DB_EditBinary* binary = a->binary;
    // A second call succeeds and keeps the existing block, so callers may ask for it before each
    // use.
    ASSERT_EQ(db_cache_edit_alloc_binary(a), 0);
    EXPECT_EQ(a->binary, binary);
    // Nothing is asserted on these values: they leave the node holding a buffer and a statement
    // marked in use for the destructor to tear down.
    a->binary->feature_delete_by_log.bind_buffer = std::malloc(16);
    a->adds_insert.in_use = 1;
    a->adds_insert.hits = 3;
}

TEST(DbCacheSession, ACachedStatementRunsAgainWithoutAPrepare) {
    ORA_NEED_PG();
    const char* password = std::getenv("ORA_TEST_ZEL_PASSWORD");
    if (!password) {
        if (oratest::underCi())
            FAIL() << "no engine role passwords";
        GTEST_SKIP() << "no engine role passwords";
    }
    // Installed before the open, which is given no session of its own.
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    _DB_ConnectionRecord* conn = nullptr;
    std::u16string pw = oradrv::toUtf16(password);
    int rc =
        DB_instance_open(nullptr, u"ZEL", u"zel", u"zel", pw.c_str(), nullptr, 0, &conn, nullptr);
    // Takes the record before the assertion below, which returns from the test on failure; the
    // connection is then still closed.
    std::unique_ptr<_DB_ConnectionRecord, int (*)(_DB_ConnectionRecord*)> closer(conn,
                                                                                 DB_instance_close);
    ASSERT_EQ(rc, 0) << oradrv::toUtf8(conn->xerr.err_msg1);
    EXPECT_EQ(conn->cache.max_cursors, 240);
    // The open may already have used cursors, so the final check is relative to this count.
    int32_t before = conn->cache.cursors_used;
    int32_t value = 0;
    for (int round = 0; round < 3; ++round) {
        DB_GenericCursor* node = nullptr;
        if (db_cache_generic_scan_by_id(conn, 42, 1, &node) != 0) {
            ASSERT_EQ(round, 0) << "the cursor was not kept";
            ASSERT_EQ(db_cache_generic_add_by_id(conn, 42, 1, &node), 0);
            // The descriptor is told of one bind and one define column before the statement is
            // prepared.
            node->sda.nbnd_cols = 1;
            node->sda.ndfn_cols = 1;
            ASSERT_EQ(db_sda_prepare_stmt(&node->sda, u"SELECT :n * 2 FROM DUAL"), 0);
        }
        // A new variable each round, so the bind is repeated to give the kept statement its
        // current address. The results are 20, 22 and 24.
        int32_t n = 10 + round;
        ASSERT_EQ(db_sda_bind_by_name(&node->sda, ":n", &n, 4, oradrv::ext::INT, nullptr, nullptr),
                  0);
        ASSERT_EQ(db_sda_define_by_pos(&node->sda, 1, &value, 4, oradrv::ext::INT, nullptr, nullptr,
                                       nullptr),
                  0);
        ASSERT_EQ(db_sda_execute_and_fetch(&node->sda, 1), 0);
        EXPECT_EQ(value, 2 * n);
        // The add in round 0 leaves the hits at 0; the scans of rounds 1 and 2 raise them to 1 and
        // 2.
        EXPECT_EQ(node->hits, round);
    }
    EXPECT_EQ(conn->cache.cursors_used, before + 1);
    EXPECT_EQ(conn->cache.generic_misses, 1);
    EXPECT_EQ(conn->cache.generic_hits, 2);
}

} // namespace dbcache_test
