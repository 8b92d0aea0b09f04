// Lock rows of a DB2 instance: layer and table locks taken by two
// connections, listed by scans, refused on conflict and freed.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbs_lock.h"
#include "dbstate_tables.h"
#include "zeldbtune.h"
#include "zelwstr.h"

using db2test::Db2Conn;
using db2test::Db2TestDb;

namespace {

// One lock as compared by the tests: zel_id, layer_id, code, then minx, miny, maxx, maxy. A tuple
// orders itself, so rows can go into a std::set and the order in which a scan returns them does
// not matter.
typedef std::tuple<int, int, int, int64_t, int64_t, int64_t, int64_t> LayerRow;

// Two connections to one database stand for two lock holders: in the layer, table and state tests,
// a uses the id 11 and b the id 12. Each test starts with new, empty lock tables.
struct Locks : ::testing::Test {
    Db2Conn a, b;

    void SetUp() override {
        DB2_NEED_PG();
        // Rows left in old tables would appear in the exact set comparisons and could cause
        // conflicts, so the tables are dropped before they are created again.
        ASSERT_TRUE(Db2TestDb::get().exec(
            "DROP TABLE IF EXISTS zel.layer_locks; DROP TABLE IF EXISTS zel.table_locks; "
            "DROP TABLE IF EXISTS zel.state_locks; DROP TABLE IF EXISTS zel.object_locks"));
        for (Db2Conn* c : {&a, &b}) {
            ASSERT_EQ(c->connect().status, 0) << c->text();
            ZES_wstrcpy((*c)->current_database, (*c)->database_name);
        }
        ASSERT_EQ(DBS_layer_locks_create(a.get(), nullptr), 0) << a.text();
        // Only this create gets a storage record; the other three are given null.
        auto storage = std::make_unique<ZES_DBTUNE_SYSCONFIG>();
        storage->marker = 100;
        ASSERT_EQ(DBS_table_locks_create(a.get(), storage.get()), 0) << a.text();
        ASSERT_EQ(DBS_state_locks_create(a.get(), nullptr), 0) << a.text();
        ASSERT_EQ(DBS_object_locks_create(a.get(), nullptr), 0) << a.text();
    }

    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped or failed, so without a usable
        // database the connections must not be touched.
        if (!Db2TestDb::get().ok)
            return;
        // A transaction still open on a or b that had used a lock table would make the DROP below
        // wait, because PostgreSQL needs an exclusive lock for it.
        db_transaction_commit(a.get());
        db_transaction_commit(b.get());
        // The program's other tests expect a database without the tables.
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.layer_locks; "
                              "DROP TABLE IF EXISTS zel.table_locks; "
                              "DROP TABLE IF EXISTS zel.state_locks; "
                              "DROP TABLE IF EXISTS zel.object_locks");
    }

    // Reads through b, so rows added by a are found only if the other connection can see them. The
    // condition goes in with the START call; NEXT passes null and continues on the handle.
    std::set<LayerRow> layerRows(const WCHAR* where = nullptr) {
        std::set<LayerRow> rows;
        void* scan = nullptr;
        DB_LayerLockRecord r{};
        // START already delivers the first row, and -4 means there are no more. Any other non-zero
        // result is reported and leaves the loop, so a failing scan cannot repeat forever.
        for (int rc = DBS_layer_lock_scan(b.get(), DB_LOCK_SCAN_START, where, &r, &scan); rc != -4;
             rc = DBS_layer_lock_scan(b.get(), DB_LOCK_SCAN_NEXT, nullptr, &r, &scan)) {
            EXPECT_EQ(rc, 0) << b.text();
            if (rc != 0)
                break;
            rows.insert(LayerRow(r.zel_id, r.layer_id, r.code, r.minx, r.miny, r.maxx, r.maxy));
        }
        EXPECT_EQ(scan, nullptr);
        // After an error the handle may still be open, and END gets it here. After a complete scan
        // it is already null.
        DBS_layer_lock_scan(b.get(), DB_LOCK_SCAN_END, nullptr, nullptr, &scan);
        return rows;
    }
};

TEST_F(Locks, LayerLocksTakenListedConflictingAndFreed) {
    // The boxes are minx, miny, maxx, maxy. The middle box shares 5 to 10 with left but ends at
    // 15, before right begins at 20.
    const int64_t left[4] = {0, 0, 10, 10}, right[4] = {20, 20, 30, 30}, middle[4] = {5, 5, 15, 15};
    ASSERT_EQ(DBS_layer_lock_add(a.get(), 11, 5, 0, nullptr), 0) << a.text();
    EXPECT_EQ(DBS_layer_lock_add(b.get(), 12, 5, 1, nullptr), -49);
    EXPECT_EQ(b->xerr.zel_error, -49);
    // Code 0 is granted beside the other user's code 0, where code 1 was refused.
    ASSERT_EQ(DBS_layer_lock_add(b.get(), 12, 5, 0, nullptr), 0);
    ASSERT_EQ(DBS_layer_lock_add(a.get(), 11, 6, 4, left), 0);
    ASSERT_EQ(DBS_layer_lock_add(b.get(), 12, 6, 3, right), 0);
    // This overlaps a's left box on layer 6, not b's own right box. The same area is granted on
    // layer 7 next, since locks on different layers do not meet.
    EXPECT_EQ(DBS_layer_lock_add(b.get(), 12, 6, 3, middle), -49);
    ASSERT_EQ(DBS_layer_lock_add(b.get(), 12, 7, 2, middle), 0);

    // A lock added with a null area is stored with its minimum at 2147483647 and its maximum at 0,
    // an inverted box that no real area has. The two refused adds have left no row.
    const std::set<LayerRow> all = {{11, 5, 0, 2147483647, 2147483647, 0, 0},
                                    {12, 5, 0, 2147483647, 2147483647, 0, 0},
                                    {11, 6, 4, 0, 0, 10, 10},
                                    {12, 6, 3, 20, 20, 30, 30},
                                    {12, 7, 2, 5, 5, 15, 15}};
    EXPECT_EQ(layerRows(), all);
    const std::set<LayerRow> six = {{11, 6, 4, 0, 0, 10, 10}, {12, 6, 3, 20, 20, 30, 30}};
    EXPECT_EQ(layerRows(u"layer_id = 6"), six);

    // A change that conflicts is refused; once the other lock is gone it
    // is made.
    EXPECT_EQ(DBS_layer_lock_modify(a.get(), 11, 5, 1, nullptr), -49);
    ASSERT_EQ(DBS_layer_lock_delete(b.get(), 12, 5, 0), 0);
    ASSERT_EQ(DBS_layer_lock_modify(a.get(), 11, 5, 1, nullptr), 0);
    // User 11 holds nothing on layer 9, and changing a missing lock gives -48 instead of creating
    // one.
    EXPECT_EQ(DBS_layer_lock_modify(a.get(), 11, 9, 1, nullptr), -48);
    EXPECT_EQ(DBS_layer_lock_delete(b.get(), 12, 5, 0), -48);

    ASSERT_EQ(DBS_layer_lock_delete_user(a.get(), 11), 0);
    const std::set<LayerRow> left_b = {{12, 6, 3, 20, 20, 30, 30}, {12, 7, 2, 5, 5, 15, 15}};
    EXPECT_EQ(layerRows(), left_b);
    ASSERT_EQ(DBS_layer_lock_delete_user(b.get(), 12), 0);

    // A scan of an empty table ends at once and leaves no handle.
    void* scan = nullptr;
    DB_LayerLockRecord r{};
    EXPECT_EQ(DBS_layer_lock_scan(a.get(), DB_LOCK_SCAN_START, nullptr, &r, &scan), -4);
    EXPECT_EQ(scan, nullptr);
    // NEXT without an open scan is an error of its own, -14, distinct from the normal end at -4.
    EXPECT_EQ(DBS_layer_lock_scan(a.get(), DB_LOCK_SCAN_NEXT, nullptr, &r, &scan), -14);
}

TEST_F(Locks, TableLocksTakenListedConflictingAndFreed) {
    ASSERT_EQ(DBS_table_lock_add(a.get(), 11, 7, 1), 0) << a.text();
    ASSERT_EQ(DBS_table_lock_add(b.get(), 12, 7, 1), 0);
    EXPECT_EQ(DBS_table_lock_add(b.get(), 12, 7, 2), -49);
    // Code 3 is turned down with -66, not with the conflict result -49.
    EXPECT_EQ(DBS_table_lock_add(b.get(), 12, 7, 3), -66);
    ASSERT_EQ(DBS_table_lock_delete(a.get(), 11, 7), 0);
    // User 12 still holds code 1 here. The new code replaces it: the scan below finds 12 once on
    // registration 7, with code 2.
    ASSERT_EQ(DBS_table_lock_add(b.get(), 12, 7, 2), 0);
    ASSERT_EQ(DBS_table_lock_add(a.get(), 11, 8, 2), 0);
    EXPECT_EQ(DBS_table_lock_delete(a.get(), 11, 7), -48);

    std::set<std::tuple<int, int, int>> rows;
    void* scan = nullptr;
    DB_TableLockRecord r{};
    for (int rc = DBS_table_lock_scan(a.get(), DB_LOCK_SCAN_START, nullptr, &r, &scan); rc == 0;
         rc = DBS_table_lock_scan(a.get(), DB_LOCK_SCAN_NEXT, nullptr, &r, &scan))
        rows.insert({r.zel_id, r.registration_id, r.code});
    EXPECT_EQ(rows, (std::set<std::tuple<int, int, int>>{{12, 7, 2}, {11, 8, 2}}));

    ASSERT_EQ(DBS_table_lock_delete_user(b.get(), 12), 0);
    ASSERT_EQ(DBS_table_lock_scan(a.get(), DB_LOCK_SCAN_START, u"zel_id = 11", &r, &scan), 0);
    EXPECT_EQ(r.registration_id, 8);
    // An unfinished scan is ended by its caller.
    EXPECT_NE(scan, nullptr);
    EXPECT_EQ(DBS_table_lock_scan(a.get(), DB_LOCK_SCAN_END, nullptr, nullptr, &scan), 0);
    EXPECT_EQ(scan, nullptr);
    EXPECT_EQ(Db2TestDb::get().value("SELECT count(*) FROM zel.table_locks"), "1");
}

TEST_F(Locks, StateLocksAndMarks) {
    // 5 << 33 is 42949672960, whose low 32 bits are all zero, so an id cut to 32 bits would come
    // back as 0.
    const int64_t big = int64_t{5} << 33;
    ASSERT_EQ(DBS_state_lock_add(a.get(), 11, big, 2), 0) << a.text();
    ASSERT_EQ(DBS_state_lock_add(b.get(), 12, big, 0), 0);
    EXPECT_EQ(DBS_state_lock_add(b.get(), 12, big, 3), -49);
    EXPECT_EQ(DBS_state_lock_add(b.get(), 12, big, 7), -66);
    ASSERT_EQ(DBS_state_lock_add(b.get(), 12, 40, 6), 0);
    ASSERT_EQ(DBS_state_lock_add(b.get(), 12, 41, 5), 0);
    // Starting at -1 shows whether the call really wrote its answer.
    int marked = -1;
    ASSERT_EQ(DBS_state_is_marked(a.get(), 40, &marked), 0) << a.text();
    EXPECT_EQ(marked, 1);
    ASSERT_EQ(DBS_state_is_marked(a.get(), big, &marked), 0);
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(DBS_state_is_marked(a.get(), -1, &marked), 0);
    // One code is kept as two columns: code 6 becomes autolock Y and lock_type M.
    EXPECT_EQ(Db2TestDb::get().value("SELECT autolock || lock_type FROM zel.state_locks WHERE "
                                     "state_id = 40"),
              "YM");

    std::set<std::tuple<int, int64_t, int>> rows;
    void* scan = nullptr;
    DB_StateLockRecord r{};
    for (int rc = DBS_state_lock_scan(a.get(), DB_LOCK_SCAN_START, nullptr, &r, &scan); rc == 0;
         rc = DBS_state_lock_scan(a.get(), DB_LOCK_SCAN_NEXT, nullptr, &r, &scan))
        rows.insert({r.zel_id, r.state_id, r.code});
    EXPECT_EQ(scan, nullptr);
    EXPECT_EQ(rows, (std::set<std::tuple<int, int64_t, int>>{
                        {11, big, 2}, {12, big, 0}, {12, 40, 6}, {12, 41, 5}}));

    // The last argument is not the lock's code, since 0 removes a lock taken with code 2. User
    // 12's lock on the same state stays.
    ASSERT_EQ(DBS_state_lock_delete(a.get(), 11, big, 0), 0);
    EXPECT_EQ(DBS_state_lock_delete(a.get(), 11, big, 0), -48);
    ASSERT_EQ(DBS_state_lock_delete_user(b.get(), 12), 0);
    ASSERT_EQ(DBS_state_is_marked(a.get(), 40, &marked), 0);
    EXPECT_EQ(marked, 0);
}

TEST_F(Locks, ObjectLocks) {
    // The first two differ only in zel_id; the third has application_id 999, which lets it be
    // locked beside the first on the same object 300.
    DB_ObjectLockRecord mine{11, 300, 2, 1, 0}, theirs{12, 300, 2, 1, 0}, other{12, 300, 2, 999, 0};
    ASSERT_EQ(DBS_object_lock_add(a.get(), &mine, 1), 0) << a.text();
    EXPECT_EQ(DBS_object_lock_add(b.get(), &theirs, 0), -49);
    ASSERT_EQ(DBS_object_lock_add(b.get(), &other, 2), 0);
    EXPECT_EQ(DBS_object_lock_add(b.get(), &other, 3), -66);

    std::set<std::tuple<int, int, int>> rows;
    void* scan = nullptr;
    DB_ObjectLockRecord r{};
    for (int rc = DBS_object_lock_scan(a.get(), DB_LOCK_SCAN_START, nullptr, &r, &scan); rc == 0;
         rc = DBS_object_lock_scan(a.get(), DB_LOCK_SCAN_NEXT, nullptr, &r, &scan))
        rows.insert({r.zel_id, r.application_id, r.code});
    EXPECT_EQ(rows, (std::set<std::tuple<int, int, int>>{{11, 1, 1}, {12, 999, 2}}));

    // Deleting a lock that is not there succeeds.
    EXPECT_EQ(DBS_object_lock_delete(a.get(), &mine, 1), 0) << a.text();
    // A delete returns 0 even when nothing matches, so the proof that this one freed the lock is
    // the next add, which was refused earlier.
    ASSERT_EQ(DBS_object_lock_delete(a.get(), &mine, 0), 0);
    ASSERT_EQ(DBS_object_lock_add(b.get(), &theirs, 0), 0);
    ASSERT_EQ(DBS_object_lock_delete_user(b.get(), 12), 0);
    EXPECT_EQ(Db2TestDb::get().value("SELECT count(*) FROM zel.object_locks"), "0");
}

} // namespace
