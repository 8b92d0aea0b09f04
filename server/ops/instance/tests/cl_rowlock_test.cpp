// Row locks through the client's ZE_table_ row-lock calls over the listener
// and a server on the cluster: a table registered with row locks allowed,
// rows locked, listed (for the table, for a user, from another
// connection), unlocked, each state checked against a plain set and the
// cluster's own row-lock table; the refusals; the row-lock actions of a
// stream; the narrow and 32-bit forms. A DB2 server keeps no row locks: it
// answers the row-lock calls with -1008 and its edits check no lock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"
#include "zelwstr.h"

namespace {

// What a row-lock call that the Oracle server answers with `oracle` gives
// on the run's product: a DB2 server answers every row-lock call with
// -1008 (row locking is not available on DB2).
int lockRc(int oracle) {
    return zelproduct::onDb2() ? -1008 : oracle;
}

class ClRowLock : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        drop();
        ASSERT_EQ(run(u"CREATE TABLE cl_lock_rows (id NUMBER(10) NOT NULL, name VARCHAR2(40))"), 0);
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_lock_rows SELECT i, 'row ' || i FROM "
                                   "generate_series(1, 400) AS i"));
        ASSERT_EQ(run(u"CREATE TABLE cl_nolock_rows (id NUMBER(10) NOT NULL)"), 0);
        for (const char* t : {"CL_LOCK_ROWS", "CL_NOLOCK_ROWS"}) {
            ASSERT_TRUE(zelclient::raw(zelclient::registryInsert(t, "ID", 3)));
        }
        // Row locks allowed through the client: the server makes the
        // table's row-lock table.
        ZE_REGINFO* r = nullptr;
        ASSERT_EQ(ZE_reginfo_create(&r), 0);
        ASSERT_EQ(ZE_registration_get_infoW(c_, u"CL_LOCK_ROWS", r), 0);
        ASSERT_EQ(ZE_reginfo_get_id(r, &id_), 0);
        ASSERT_EQ(ZE_reginfo_set_rowlocks(r, 1), 0);
        ASSERT_EQ(ZE_registration_alter(c_, r), 0);
        ZE_reginfo_free(r);
        ASSERT_EQ(locksInCluster(), std::set<LONG>{});
    }
    void TearDown() override {
        if (zelclient::instanceOk()) {
            drop();
        }
        ClStreamFixture::TearDown();
    }
    void drop() {
        EXPECT_TRUE(zelclient::raw("DELETE FROM zel.table_registry WHERE table_name IN "
                                   "('CL_LOCK_ROWS', 'CL_NOLOCK_ROWS')"));
        EXPECT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_lock_rows, zel.cl_nolock_rows"));
        if (id_ > 0) {
            EXPECT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.l" + std::to_string(id_)));
        }
    }

    // The row ids of the table's row-lock table, as the cluster has them
    // (a DB2 server makes no row-lock table).
    std::set<LONG> locksInCluster() {
        std::set<LONG> out;
        if (zelproduct::onDb2()) {
            EXPECT_EQ(zelclient::rows("SELECT 1 FROM pg_tables WHERE schemaname = 'zel' AND "
                                      "tablename = 'l" +
                                      std::to_string(id_) + "'"),
                      std::vector<std::string>{});
            return out;
        }
        for (const std::string& v :
             zelclient::rows("SELECT row_id FROM zel.l" + std::to_string(id_)))
            out.insert(std::stol(v));
        return out;
    }

    // Every lock of the table through the client, each holder checked.
    std::set<LONG> locksOf(ZE_CONNECTION c, const char16_t* holder) {
        LONG n = -1;
        LONG* ids = nullptr;
        WCHAR** users = nullptr;
        EXPECT_EQ(ZE_table_get_rowlocksW(c, u"CL_LOCK_ROWS", &n, &ids, &users), lockRc(0));
        std::set<LONG> out;
        if (zelproduct::onDb2())
            return out;
        for (LONG i = 0; i < n; ++i) {
            out.insert(ids[i]);
            EXPECT_EQ(std::u16string(users[i]), holder) << ids[i];
        }
        EXPECT_EQ(out.size(), static_cast<size_t>(n)); // each row once
        ZE_table_free_rowlocks_listW(n, ids, users);
        return out;
    }

    std::set<LONG> locksOfUser(const char16_t* user) {
        LONG n = -1;
        LONG* ids = nullptr;
        EXPECT_EQ(ZE_table_get_rowlocks_by_userW(c_, u"CL_LOCK_ROWS", user, &n, &ids), lockRc(0));
        if (zelproduct::onDb2())
            return {};
        std::set<LONG> out(ids, ids + (n > 0 ? n : 0));
        ZE_table_free_rowlocks_listW(n, ids, nullptr);
        return out;
    }

    // Another user's locks of the rows, written into the table's row-lock
    // table (a DB2 server keeps none).
    void othersLock(const std::string& values) {
        if (!zelproduct::onDb2()) {
            ASSERT_TRUE(zelclient::raw("INSERT INTO zel.l" + std::to_string(id_) +
                                       " (row_id, user_name) VALUES " + values));
        }
    }

    LONG id_ = 0;
};

} // namespace

TEST_F(ClRowLock, LockedRowsListAndUnlockAsAPlainSet) {
    std::set<LONG> want;
    LONG failed = -1;
    const LONG first[] = {7, 3, 7, 5};
    if (zelproduct::onDb2()) {
        // Every form of every row-lock call is answered with -1008 and
        // nothing is locked.
        LONG n = 0;
        LONG* ids = nullptr;
        CHAR** users = nullptr;
        WCHAR** usersW = nullptr;
        const struct {
            const char* what;
            int rc;
        } calls[] = {
            {"add 64", ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 4, first, -1, &failed)},
            {"add wide", ZE_table_add_rowlocksW(c_, u"CL_LOCK_ROWS", 1, first, -1, &failed)},
            {"add narrow", ZE_table_add_rowlocks(c_, "CL_LOCK_ROWS", 1, first, -1, &failed)},
            {"list wide", ZE_table_get_rowlocksW(c_, u"CL_LOCK_ROWS", &n, &ids, &usersW)},
            {"list narrow", ZE_table_get_rowlocks(c_, "CL_LOCK_ROWS", &n, &ids, &users)},
            {"by user", ZE_table_get_rowlocks_by_user(c_, "CL_LOCK_ROWS", "ZEL", &n, &ids)},
            {"remove 64", ZE_table_remove_rowlocks64W(c_, u"CL_LOCK_ROWS", 1, first, -1, &failed)},
            {"remove narrow 64",
             ZE_table_remove_rowlocks64(c_, "CL_LOCK_ROWS", 1, first, -1, &failed)},
            {"remove wide", ZE_table_remove_rowlocksW(c_, u"CL_LOCK_ROWS", 1, first, -1, &failed)},
            {"remove narrow", ZE_table_remove_rowlocks(c_, "CL_LOCK_ROWS", 1, first, -1, &failed)},
        };
        for (const auto& k : calls)
            EXPECT_EQ(k.rc, -1008) << k.what;
        EXPECT_EQ(locksOf(c_, u"ZEL"), want);
        EXPECT_EQ(locksOfUser(u"ZEL"), want);
        EXPECT_EQ(locksInCluster(), want);
        return;
    }
    ASSERT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 4, first, -1, &failed), 0);
    EXPECT_EQ(failed, 0);
    want.insert({3, 5, 7});
    EXPECT_EQ(locksInCluster(), want);
    EXPECT_EQ(locksOf(c_, u"ZEL"), want);

    // 250 more, some already held.
    std::vector<LONG> more;
    for (LONG i = 0; i < 250; ++i)
        more.push_back(10 + (i * 37) % 390);
    ASSERT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", static_cast<LONG>(more.size()),
                                       more.data(), -1, &failed),
              0);
    want.insert(more.begin(), more.end());
    EXPECT_EQ(locksInCluster(), want);
    EXPECT_EQ(locksOf(c_, u"ZEL"), want);
    EXPECT_EQ(locksOfUser(u"ZEL"), want);
    EXPECT_EQ(locksOfUser(u"zel"), want);
    EXPECT_EQ(locksOfUser(u"NOBODY"), std::set<LONG>{});

    // Another connection sees them (they were committed).
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(locksOf(other, u"ZEL"), want);
    ZE_connection_free(other);

    // Unlocked: every third of them.
    std::vector<LONG> gone;
    for (LONG id : want)
        if (id % 3 == 0)
            gone.push_back(id);
    ASSERT_EQ(ZE_table_remove_rowlocks64W(c_, u"CL_LOCK_ROWS", static_cast<LONG>(gone.size()),
                                          gone.data(), -1, &failed),
              0);
    for (LONG id : gone)
        want.erase(id);
    EXPECT_EQ(locksInCluster(), want);
    EXPECT_EQ(locksOf(c_, u"ZEL"), want);

    // The 32-bit and narrow forms.
    const LONG narrow[] = {399, 398};
    ASSERT_EQ(ZE_table_add_rowlocksW(c_, u"CL_LOCK_ROWS", 1, narrow, -1, &failed), 0);
    ASSERT_EQ(ZE_table_add_rowlocks(c_, "CL_LOCK_ROWS", 1, narrow + 1, -1, &failed), 0);
    want.insert({398, 399});
    EXPECT_EQ(locksInCluster(), want);
    LONG n = 0;
    LONG* ids = nullptr;
    CHAR** users = nullptr;
    ASSERT_EQ(ZE_table_get_rowlocks(c_, "CL_LOCK_ROWS", &n, &ids, &users), 0);
    ASSERT_EQ(n, static_cast<LONG>(want.size()));
    for (LONG i = 0; i < n; ++i)
        EXPECT_EQ(std::string(users[i]), "ZEL");
    EXPECT_EQ(std::set<LONG>(ids, ids + n), want);
    ZE_table_free_rowlocks_list(n, ids, users);
    ASSERT_EQ(ZE_table_get_rowlocks_by_user(c_, "CL_LOCK_ROWS", "ZEL", &n, &ids), 0);
    EXPECT_EQ(std::set<LONG>(ids, ids + n), want);
    ZE_table_free_rowlocks_list(n, ids, nullptr);
    ASSERT_EQ(ZE_table_remove_rowlocks(c_, "CL_LOCK_ROWS", 2, narrow, -1, &failed), 0);
    ASSERT_EQ(ZE_table_remove_rowlocks64(c_, "CL_LOCK_ROWS", 1, narrow, -1, &failed), 0);
    ASSERT_EQ(ZE_table_remove_rowlocksW(c_, u"CL_LOCK_ROWS", 1, narrow, -1, &failed), 0);
    want.erase(398);
    want.erase(399);
    EXPECT_EQ(locksInCluster(), want);

    // A row that is not in the table: the layer's code and that row.
    const LONG missing[] = {5000};
    EXPECT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 1, missing, -1, &failed), -22);
    EXPECT_EQ(failed, 5000);
    EXPECT_EQ(locksInCluster(), want);
}

TEST_F(ClRowLock, RefusedCallsGiveTheirCodes) {
    const LONG ids[] = {1, 2};
    LONG failed = -1;
    const struct {
        const char* what;
        int rc;
        int expected;
    } cases[] = {
        {"no locks", ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 0, ids, -1, &failed), -66},
        {"no failed row out", ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 1, ids, -1, nullptr),
         -65},
        {"no table", ZE_table_add_rowlocks64W(c_, nullptr, 1, ids, -1, &failed), -65},
        {"empty table", ZE_table_remove_rowlocks64W(c_, u"", 1, ids, -1, &failed), -66},
        {"no ids", ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 1, nullptr, -1, &failed), -65},
        {"a state of a table without states",
         ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 1, ids, 5, &failed), lockRc(-178)},
        {"not registered", ZE_table_add_rowlocks64W(c_, u"CL_NO_SUCH", 1, ids, -1, &failed), -220},
        {"row locks not allowed",
         ZE_table_add_rowlocks64W(c_, u"CL_NOLOCK_ROWS", 1, ids, -1, &failed), lockRc(-224)},
        {"list, row locks not allowed",
         [&] {
             LONG n = 0;
             LONG* r = nullptr;
             WCHAR** u = nullptr;
             return ZE_table_get_rowlocksW(c_, u"CL_NOLOCK_ROWS", &n, &r, &u);
         }(),
         lockRc(-224)},
        {"list without outputs",
         ZE_table_get_rowlocksW(c_, u"CL_LOCK_ROWS", nullptr, nullptr, nullptr), -65},
        {"by an empty user",
         [&] {
             LONG n = 0;
             LONG* r = nullptr;
             return ZE_table_get_rowlocks_by_userW(c_, u"CL_LOCK_ROWS", u"", &n, &r);
         }(),
         -66},
        {"narrow, no locks", ZE_table_add_rowlocks(c_, "CL_LOCK_ROWS", 0, ids, -1, &failed), -66},
        {"narrow, empty table", ZE_table_remove_rowlocks(c_, "", 1, ids, -1, &failed), -66},
        {"narrow, no table", ZE_table_add_rowlocks64(c_, nullptr, 1, ids, -1, &failed), -65},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.rc, k.expected) << k.what;
    EXPECT_EQ(locksInCluster(), std::set<LONG>{});

    // Names longer than the server's fields are answered, and the
    // connection goes on.
    const std::u16string long_table(300, u't'), long_user(40, u'u');
    EXPECT_EQ(ZE_table_add_rowlocks64W(c_, long_table.c_str(), 2, ids, -1, &failed), -66);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ZE_table_remove_rowlocks64W(c_, long_table.c_str(), 2, ids, -1, &failed), -66);
    {
        LONG n = 0;
        LONG* r = nullptr;
        WCHAR** u = nullptr;
        EXPECT_EQ(ZE_table_get_rowlocksW(c_, long_table.c_str(), &n, &r, &u), -66);
        EXPECT_EQ(ZE_table_get_rowlocks_by_userW(c_, u"CL_LOCK_ROWS", long_user.c_str(), &n, &r),
                  -66);
    }
    EXPECT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 2, ids, -1, &failed), lockRc(0));
    EXPECT_EQ(locksInCluster(), (zelproduct::onDb2() ? std::set<LONG>{} : std::set<LONG>{1, 2}));
    EXPECT_EQ(ZE_table_remove_rowlocks64W(c_, u"CL_LOCK_ROWS", 2, ids, -1, &failed), lockRc(0));
    if (zelproduct::onDb2())
        return;

    // A listing of a table without locks.
    LONG n = 7;
    LONG* r = reinterpret_cast<LONG*>(1);
    WCHAR** u = reinterpret_cast<WCHAR**>(1);
    ASSERT_EQ(ZE_table_get_rowlocksW(c_, u"CL_LOCK_ROWS", &n, &r, &u), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(u, nullptr);
}

TEST_F(ClRowLock, AStreamTakesOnlyRowLockActionsThatAgree) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const struct {
        LONG mask;
        int expected;
    } cases[] = {{0x9, -241},  {0x100, -66}, {0x101, 0},   {0x200, -66},
                 {0, -66},     {0x14, -241}, {0x41, -241}, {0x21, -241},
                 {0x88, -241}, {0x61, -241}, {0x2, 0},     {0x88 | 0x20, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(ZE_stream_set_rowlocking(s, k.mask), k.expected) << std::hex << k.mask;
    EXPECT_EQ(ZE_stream_set_rowlocking(nullptr, 0x1), -65);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// A user whose right to change the rows is revoked loses his locks on the
// table; the others' stay, and a revoke of reading alone keeps them.
TEST_F(ClRowLock, ARevokedWriterLosesHisLocks) {
    ASSERT_TRUE(zelclient::raw("DO $$ BEGIN CREATE ROLE cl_other; EXCEPTION WHEN duplicate_object "
                               "THEN NULL; END $$"));
    ASSERT_EQ(ZE_table_grant_accessW(c_, u"CL_LOCK_ROWS", 4 | 8 | 16, 0, u"cl_other"), 0);
    const LONG mine[] = {3, 4};
    LONG failed = 0;
    ASSERT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 2, mine, -1, &failed), lockRc(0));
    othersLock("(11, 'CL_OTHER'), (12, 'CL_OTHER')");
    if (zelproduct::onDb2()) {
        // The rights come and go; there are no locks to lose.
        ASSERT_EQ(ZE_table_revoke_accessW(c_, u"CL_LOCK_ROWS", 16, u"cl_other"), 0);
        EXPECT_EQ(locksOfUser(u"CL_OTHER"), std::set<LONG>{});
        EXPECT_EQ(locksInCluster(), std::set<LONG>{});
        ASSERT_EQ(ZE_table_revoke_accessW(c_, u"CL_LOCK_ROWS", 2 | 4 | 8, u"cl_other"), 0);
        return;
    }
    EXPECT_EQ(locksOfUser(u"CL_OTHER"), (std::set<LONG>{11, 12}));
    // Taking away deleting alone leaves him updating: he loses the locks
    // all the same, as soon as one of the writing rights goes.
    ASSERT_EQ(ZE_table_revoke_accessW(c_, u"CL_LOCK_ROWS", 16, u"cl_other"), 0);
    EXPECT_EQ(locksOfUser(u"CL_OTHER"), std::set<LONG>{});
    EXPECT_EQ(locksInCluster(), (std::set<LONG>{3, 4}));
    // Revoking from a table without row locks touches no lock.
    ASSERT_EQ(ZE_table_grant_accessW(c_, u"CL_NOLOCK_ROWS", 4, 0, u"cl_other"), 0);
    ASSERT_EQ(ZE_table_revoke_accessW(c_, u"CL_NOLOCK_ROWS", 4, u"cl_other"), 0);
    EXPECT_EQ(locksInCluster(), (std::set<LONG>{3, 4}));
    ASSERT_EQ(ZE_table_revoke_accessW(c_, u"CL_LOCK_ROWS", 2 | 4 | 8, u"cl_other"), 0);
}

// Updates and deletes of a table whose rows are locked one by one: every
// form that reaches a row another user locked is refused with the
// conflict and changes nothing; the others go through, and the rows a
// delete takes lose this user's locks. The table and its row-lock table are
// checked against a plain model after each edit.
TEST_F(ClRowLock, UpdatesAndDeletesKeepToTheLocks) {
    std::map<LONG, std::string> model;
    for (LONG i = 1; i <= 400; ++i)
        model[i] = "row " + std::to_string(i);
    std::set<LONG> locks = {3, 4, 11, 12};
    if (zelproduct::onDb2())
        locks.clear();
    const LONG mine[] = {3, 4};
    LONG failed = 0;
    ASSERT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 2, mine, -1, &failed), lockRc(0));
    othersLock("(11, 'CL_OTHER'), (12, 'CL_OTHER')");
    const auto table = [] {
        std::map<LONG, std::string> out;
        for (const std::string& r :
             zelclient::rows("SELECT id || ':' || name FROM zel.cl_lock_rows")) {
            const size_t colon = r.find(':');
            out[std::stol(r.substr(0, colon))] = r.substr(colon + 1);
        }
        return out;
    };

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const char16_t* name[] = {u"name"};
    // The edit the stream was set to (`rc` its start) run with the name
    // `text` (none without one), the stream closed after it.
    const auto run = [&](int rc, const char16_t* text) {
        if (rc == 0 && text != nullptr)
            rc = ZE_stream_set_stringW(s, 1, text);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        ZE_stream_close(s, 1);
        return rc;
    };
    const auto setRow = [&](LONG row, const char16_t* text) {
        return run(ZE_stream_set_rowW(s, u"CL_LOCK_ROWS", row, 1, name), text);
    };
    const auto updateWhere = [&](const char16_t* where, const char16_t* text) {
        return run(ZE_stream_update_tableW(s, u"CL_LOCK_ROWS", 1, name, where), text);
    };
    const auto updateRow = [&](LONG row, const char16_t* text) {
        LONG fid = row;
        return run(ZE_stream_update_rowW(s, u"CL_LOCK_ROWS", &fid, 1, name), text);
    };
    const auto deleteTable = [&](const char16_t* where) {
        return run(ZE_stream_delete_tableW(s, u"CL_LOCK_ROWS", where), nullptr);
    };
    const LONG others[] = {5, 11};
    const struct {
        const char* what;
        std::function<int()> edit;
    } refused[] = {
        {"delete of a row", [&] { return ZE_stream_delete_rowW(s, u"CL_LOCK_ROWS", 11); }},
        {"delete by ids",
         [&] { return ZE_stream_delete_by_id_listW(s, u"CL_LOCK_ROWS", others, 2); }},
        {"delete by clause",
         [&] { return ZE_stream_delete_from_tableW(s, u"CL_LOCK_ROWS", u"id BETWEEN 10 AND 13"); }},
        {"delete of every row",
         [&] { return ZE_stream_delete_from_tableW(s, u"CL_LOCK_ROWS", nullptr); }},
        {"delete stream", [&] { return deleteTable(u"id = 12"); }},
        {"update by clause", [&] { return updateWhere(u"id > 10 AND id < 12", u"taken"); }},
        {"update of every row", [&] { return updateWhere(nullptr, u"taken"); }},
        {"set-row", [&] { return setRow(12, u"taken"); }},
        {"update-row", [&] { return updateRow(11, u"taken"); }},
    };
    // (On DB2 nobody holds a lock: only the edits of rows nobody locked
    // below are run.)
    for (const auto& k : refused) {
        if (zelproduct::onDb2())
            break;
        EXPECT_EQ(k.edit(), -49) << k.what;
        EXPECT_EQ(table(), model) << k.what;
        EXPECT_EQ(locksInCluster(), locks) << k.what;
    }

    // Rows nobody else locked: this user's locks go with the rows deleted,
    // and stay on the rows updated.
    const LONG some[] = {4, 5, 6};
    const struct {
        const char* what;
        std::function<int()> edit;
        std::vector<LONG> deleted;
        std::vector<LONG> renamed;
    } done[] = {
        {"delete of a locked row",
         [&] { return ZE_stream_delete_rowW(s, u"CL_LOCK_ROWS", 3); },
         {3},
         {}},
        {"delete by ids",
         [&] { return ZE_stream_delete_by_id_listW(s, u"CL_LOCK_ROWS", some, 3); },
         {4, 5, 6},
         {}},
        {"delete by clause",
         [&] { return ZE_stream_delete_from_tableW(s, u"CL_LOCK_ROWS", u"id BETWEEN 20 AND 29"); },
         {20, 21, 22, 23, 24, 25, 26, 27, 28, 29},
         {}},
        {"delete stream",
         [&] { return deleteTable(u"id > 390"); },
         {391, 392, 393, 394, 395, 396, 397, 398, 399, 400},
         {}},
        {"update by clause",
         [&] { return updateWhere(u"id IN (30, 31)", u"renamed"); },
         {},
         {30, 31}},
        {"set-row", [&] { return setRow(40, u"renamed"); }, {}, {40}},
        {"update-row", [&] { return updateRow(41, u"renamed"); }, {}, {41}},
    };
    for (const auto& k : done) {
        EXPECT_EQ(k.edit(), 0) << k.what;
        for (LONG id : k.deleted) {
            model.erase(id);
            locks.erase(id);
        }
        for (LONG id : k.renamed)
            model[id] = "renamed";
        EXPECT_EQ(table(), model) << k.what;
        EXPECT_EQ(locksInCluster(), locks) << k.what;
    }
    EXPECT_EQ(locks, (zelproduct::onDb2() ? std::set<LONG>{} : std::set<LONG>{11, 12}));
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// An update stream whose row-lock actions lock (or unlock) on update takes
// (or gives back) this user's locks of the rows it updates.
TEST_F(ClRowLock, UpdatesLockOrUnlockTheRowsTheyChange) {
    othersLock("(11, 'CL_OTHER')");
    const bool db2 = zelproduct::onDb2();
    const char16_t* name[] = {u"name"};
    const auto run = [&](LONG actions, std::function<int(ZE_STREAM)> setUp) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        int rc = actions != 0 ? ZE_stream_set_rowlocking(s, actions) : 0;
        if (rc == 0)
            rc = setUp(s);
        if (rc == 0)
            rc = ZE_stream_set_stringW(s, 1, u"changed");
        if (rc == 0)
            rc = ZE_stream_execute(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    };
    const auto setRow = [&](LONG row) {
        return
            [&, row](ZE_STREAM s) { return ZE_stream_set_rowW(s, u"CL_LOCK_ROWS", row, 1, name); };
    };
    const auto byClause = [&](const char16_t* where) {
        return [&, where](ZE_STREAM s) {
            return ZE_stream_update_tableW(s, u"CL_LOCK_ROWS", 1, name, where);
        };
    };
    LONG fid = 0;
    const auto updateRow = [&](LONG row) {
        return [&, row](ZE_STREAM s) {
            fid = row;
            return ZE_stream_update_rowW(s, u"CL_LOCK_ROWS", &fid, 1, name);
        };
    };
    const struct {
        const char* what;
        LONG actions;
        std::function<int(ZE_STREAM)> setUp;
        int rc;
        std::set<LONG> locks;
    } steps[] = {
        {"set-row locks", 0x4, setRow(50), 0, {11, 50}},
        {"update-row locks", 0x4, updateRow(51), 0, {11, 50, 51}},
        {"clause locks", 0x4, byClause(u"id IN (52, 53)"), 0, {11, 50, 51, 52, 53}},
        {"clause reaching another's lock",
         0x4,
         byClause(u"id BETWEEN 10 AND 12"),
         -49,
         {11, 50, 51, 52, 53}},
        {"set-row unlocks", 0x10, setRow(50), 0, {11, 51, 52, 53}},
        {"update-row unlocks", 0x10, updateRow(51), 0, {11, 52, 53}},
        {"clause unlocks", 0x10, byClause(u"id >= 52 AND id < 53"), 0, {11, 53}},
        {"no actions", 0, setRow(53), 0, {11, 53}},
    };
    // On DB2 the updates take and give back no lock, and none is in
    // their way: the clause reaching row 11 changes its rows as well.
    for (const auto& k : steps) {
        EXPECT_EQ(run(k.actions, k.setUp), db2 ? 0 : k.rc) << k.what;
        EXPECT_EQ(locksInCluster(), db2 ? std::set<LONG>{} : k.locks) << k.what;
    }
    EXPECT_EQ(zelclient::rows("SELECT id FROM zel.cl_lock_rows WHERE name = 'changed' ORDER BY id"),
              db2 ? (std::vector<std::string>{"10", "11", "12", "50", "51", "52", "53"})
                  : (std::vector<std::string>{"50", "51", "52", "53"}));
}

// Update and delete streams whose clause takes bound values check the locks
// of the rows each execution's values select: an execution reaching a row
// another user locked is refused and changes nothing; the next, with values
// that select only other rows, changes exactly those rows, and the locks
// its row-lock actions ask for are taken or given back for them. The table
// and the row-lock table (row and holder) are checked against a plain model
// after each execution.
TEST_F(ClRowLock, BoundEditsCheckTheLocksOfEachExecutionsRows) {
    std::map<LONG, std::string> model;
    for (LONG i = 1; i <= 400; ++i)
        model[i] = "row " + std::to_string(i);
    std::map<LONG, std::string> locks = {
        {11, "CL_OTHER"}, {25, "CL_OTHER"}, {30, "ZEL"}, {31, "ZEL"}};
    // On DB2 no lock is held, taken or given back: every execution
    // changes the rows its values select.
    const bool db2 = zelproduct::onDb2();
    if (db2)
        locks.clear();
    const LONG mine[] = {30, 31};
    LONG failed = 0;
    ASSERT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_LOCK_ROWS", 2, mine, -1, &failed), lockRc(0));
    othersLock("(11, 'CL_OTHER'), (25, 'CL_OTHER')");
    const auto pairs = [](const std::string& sql) {
        std::map<LONG, std::string> out;
        for (const std::string& r : zelclient::rows(sql)) {
            const size_t colon = r.find(':');
            out[std::stol(r.substr(0, colon))] = r.substr(colon + 1);
        }
        return out;
    };
    const std::string lockRows =
        "SELECT row_id || ':' || user_name FROM zel.l" + std::to_string(id_);
    const auto narrow = [](const char16_t* t) {
        return std::string(t, t + std::char_traits<char16_t>::length(t));
    };

    LONG low = 0, high = 0;
    WCHAR text[41] = {0};
    SHORT ind[2] = {2, 2};
    const char16_t* name[] = {u"name"};
    ZE_STREAM lock = nullptr, unlock = nullptr, del = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &lock), 0);
    ASSERT_EQ(ZE_stream_set_rowlocking(lock, 0x4), 0); // lock on update
    ASSERT_EQ(ZE_stream_update_tableW(lock, u"CL_LOCK_ROWS", 1, name, u"id BETWEEN ? AND ?"), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(lock, 1, ZE_INT32_TYPE, 0, &low, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(lock, 2, ZE_INT32_TYPE, 0, &high, &ind[1]), 0);
    ASSERT_EQ(ZE_stream_create(c_, &unlock), 0);
    ASSERT_EQ(ZE_stream_set_rowlocking(unlock, 0x10), 0); // unlock on update
    ASSERT_EQ(ZE_stream_update_tableW(unlock, u"CL_LOCK_ROWS", 1, name, u"name = ?"), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(unlock, 1, ZE_STRING_TYPE, 40, text, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_create(c_, &del), 0);
    ASSERT_EQ(ZE_stream_delete_tableW(del, u"CL_LOCK_ROWS", u"id >= ? AND id < ?"), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(del, 1, ZE_INT32_TYPE, 0, &low, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(del, 2, ZE_INT32_TYPE, 0, &high, &ind[1]), 0);

    // One execution: the stream, its values (low and high, or the text it
    // selects by), the name it writes, and what it gives.
    const struct {
        const char* what;
        ZE_STREAM stream;
        LONG low, high;
        const char16_t* selects;
        const char16_t* writes;
        int rc;
    } steps[] = {
        {"locking update reaching 11", lock, 10, 12, nullptr, u"first", -49},
        {"locking update of 12 to 14", lock, 12, 14, nullptr, u"second", 0},
        {"locking update reaching 25", lock, 24, 26, nullptr, u"third", -49},
        {"locking update of 29 to 31", lock, 29, 31, nullptr, u"fourth", 0},
        {"unlocking update of row 11", unlock, 0, 0, u"row 11", u"fifth", -49},
        {"unlocking update of the second", unlock, 0, 0, u"second", u"fifth", 0},
        {"delete reaching 25", del, 20, 26, nullptr, nullptr, -49},
        {"delete of 26 to 31", del, 26, 32, nullptr, nullptr, 0},
        {"delete of 100 and 101", del, 100, 102, nullptr, nullptr, 0},
    };
    for (const auto& k : steps) {
        low = k.low, high = k.high;
        if (k.selects != nullptr)
            std::copy(k.selects, k.selects + std::char_traits<char16_t>::length(k.selects) + 1,
                      text);
        // The rows the values select, as a plain filter of the model.
        std::vector<LONG> hit;
        for (const auto& [id, v] : model)
            if (k.selects != nullptr ? v == narrow(k.selects)
                                     : id >= k.low && id <= k.high - (k.stream == del))
                hit.push_back(id);
        int rc = k.writes != nullptr ? ZE_stream_set_stringW(k.stream, 1, k.writes) : 0;
        if (rc == 0)
            rc = ZE_stream_execute(k.stream);
        // On DB2 an update whose values select no row any more (an earlier
        // one changed it) warns that it updated none.
        const int want = !db2 ? k.rc : hit.empty() && k.stream != del ? -1005 : 0;
        EXPECT_EQ(rc, want) << k.what;
        if (want == 0) {
            for (LONG id : hit) {
                if (k.stream == del) {
                    model.erase(id);
                    locks.erase(id);
                } else {
                    model[id] = narrow(k.writes);
                    if (db2)
                        continue;
                    if (k.stream == lock)
                        locks.emplace(id, "ZEL");
                    else
                        locks.erase(id);
                }
            }
        }
        EXPECT_EQ(pairs("SELECT id || ':' || name FROM zel.cl_lock_rows"), model) << k.what;
        if (!db2) {
            EXPECT_EQ(pairs(lockRows), locks) << k.what;
        }
    }
    const std::map<LONG, std::string> left =
        db2 ? std::map<LONG, std::string>{}
            : std::map<LONG, std::string>{{11, "CL_OTHER"}, {25, "CL_OTHER"}};
    EXPECT_EQ(locks, left);
    for (ZE_STREAM s : {lock, unlock, del})
        EXPECT_EQ(ZE_stream_free(s), 0);
}
