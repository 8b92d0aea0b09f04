// Rows of a multiversioned table seen from the state tree, on the test
// cluster: the row query column of registrations, the version state of
// every row in every state against a reference model that replays the
// edits of the state's ancestors, and a branch's changes copied into a new
// state, whose rows (read through the standard version filter) are those
// the model gives.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "SearchTestEnv.h"
#include "VersionedInstanceEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbcache.h"
#include "dbcoldesc.h"
#include "dbenv_flags.h"
#include "dblog_io.h"
#include "dbregistry_io.h"
#include "dbregistry_rowstate.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zelrecdefs.h"
#include "zelwire.h"

namespace {

using dbtest::S;
using dbtest::W;
using State = vertest::StateRec;

constexpr int kRegistryRowstateTestReg = 961;

using vertest::ancestorsOf;
using vertest::Edit;
using vertest::kDelete;
using vertest::kEdits;
using vertest::kInsert;
using vertest::kTree;
using vertest::kUpdate;
using vertest::Row;
using vertest::TreeState;
using Model = vertest::ReplayModel;

// The state tree, the business table RS_ROADS and its delta tables in
// zel's schema, filled as the model's edits leave them.
void registryRowstateTestMakeVersionedTable(insttest::Layer& c, const Model& m) {
    ASSERT_NO_FATAL_FAILURE(vertest::makeVersionedTable(
        c, m, "ZEL", "RS_ROADS", kRegistryRowstateTestReg, "BOB",
        {"CREATE TABLE ZEL.RS_CODES (code NVARCHAR2(8), objectid NUMBER, val INTEGER)"}));
    db_transaction_commit(c.get());
}

ZE_REGINFO registryRowstateTestRegOf(int id, const char16_t* table, const char16_t* rowid,
                                     LONG flags) {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.id = id;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, table);
    ZES_wstrcpy(reg.rowid_column, rowid);
    reg.flags = flags;
    return reg;
}

ZE_REGINFO roads() {
    return registryRowstateTestRegOf(kRegistryRowstateTestReg, u"RS_ROADS", u"OBJECTID",
                                     DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE |
                                         DB_REG_MULTIVERSION);
}

// The rows the standard version filter gives the state.
std::set<Row> rowsSeen(insttest::Layer& c, int64_t state, int64_t name, int* rc) {
    const std::multiset<Row> rows =
        vertest::standardRows(c, u"ZEL.RS_ROADS", u"ZEL", kRegistryRowstateTestReg, state, name,
                              state == 0 ? std::vector<int64_t>{} : ancestorsOf(state), rc);
    return {rows.begin(), rows.end()};
}

// The lineage subquery of the state with the tag, its text owned here.
struct Subquery {
    _DB_ListSubquery q{};
    // binds false: the lineage written with literal ids.
    Subquery(insttest::Layer& c, const State& st, char tag, bool binds) {
        q.bind_suffix = tag;
        q.use_binds = binds ? 1 : 0;
        if (binds) {
            EXPECT_EQ(DB_state_lineage_subquery(c.get(), &st.info, &q), 0);
            return;
        }
        q.state_id = st.info.state_id;
        q.lineage_name = st.info.lineage_name;
        const std::string text = "SELECT l.lineage_id FROM ZEL.STATE_LINEAGES l WHERE "
                                 "l.lineage_name = " +
                                 std::to_string(q.lineage_name) +
                                 " AND l.lineage_id <= " + std::to_string(q.state_id);
        const std::u16string w = W(text.c_str());
        q.sql = static_cast<WCHAR*>(std::calloc(w.size() + 1, sizeof(WCHAR)));
        std::copy(w.begin(), w.end(), q.sql);
    }
    ~Subquery() { std::free(q.sql); }
};

// ZELPRETTYSQL unset again when a test ends, however it ends.
struct PrettyOff {
    ~PrettyOff() {
        unsetenv("ZELPRETTYSQL");
        db_env_flags_reread();
    }
};

void freeRowStateSlot(insttest::Layer& c) {
    CachedStatementSlot& slot = c.get()->cache.fixed[DB_CUR_GET_ROW_STATE_BASE];
    if (slot.in_use)
        --c.get()->cache.cursors_used;
    db_cache_slot_free(c.get(), &slot);
}

struct Cluster {
    insttest::Layer c;
    Model model;
    bool ready = false;
    Cluster() {
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        dropTables();
        if (!insttest::connectAs(c, "zel"))
            return;
        ZES_wstrcpy(c->session_user, c->instance_owner);
        // The row ids of a copy or restore travel in temporary log files, in
        // the instance's log-file tables as its first log file left them
        // (made by the copy itself, their DDL would commit its work).
        insttest::startWithout({"TABLE zel.zel_logfiles", "TABLE zel.zel_logfile_data",
                                "SEQUENCE zel.zel_logfile_lid_gen"});
        if (DB_log_system_tables_create(c.get()) != 0)
            return;
        c->zel_id = 0;
        if (DB_log_init(c.get()) != 0)
            return;
        registryRowstateTestMakeVersionedTable(c, model);
        ready = !::testing::Test::HasFatalFailure();
    }
    ~Cluster() {
        freeRowStateSlot(c);
        DB_log_end(c.get());
        db_transaction_commit(c.get());
        db_state_select_release(c.get());
        vertest::release(c);
        dropTables();
    }
    static void dropTables() {
        insttest::startWithout({"TABLE zel.rs_roads", "TABLE zel.rs_codes", "TABLE zel.a961",
                                "TABLE zel.d961", "TABLE zel.a962", "TABLE zel.d962",
                                "TABLE zel.states", "TABLE zel.state_lineages",
                                "TABLE zel.rs_blobs", "TABLE zel.a963", "TABLE zel.d963"});
    }
};

} // namespace

TEST(RowState, TheRowQueryColumnOfEachKindOfRegistration) {
    ORA_NEED_PG();
    Cluster k;
    ASSERT_TRUE(k.ready);
    const struct {
        const char16_t* table;
        const char16_t* rowid;
        LONG flags;
        int rc;
        const char16_t* column;
    } cases[] = {
        {u"RS_ROADS", u"OBJECTID", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE, 0, u"OBJECTID"},
        // A user's integer row id, and an Oracle NUMBER without precision.
        {u"RS_ROADS", u"OBJECTID", DB_REG_HAS_ROWID, 0, u"OBJECTID"},
        {u"RS_CODES", u"OBJECTID", DB_REG_HAS_ROWID, 0, u"OBJECTID"},
        // A text row id is no query column, and nothing else is left.
        {u"RS_CODES", u"CODE", DB_REG_HAS_ROWID, -186, u""},
        {u"RS_ROADS", u"OBJECTID", 0, -186, u""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(oradrv::toUtf8(t.table) + "." + oradrv::toUtf8(t.rowid));
        const ZE_REGINFO reg =
            registryRowstateTestRegOf(kRegistryRowstateTestReg, t.table, t.rowid, t.flags);
        WCHAR column[40] = {u'x', 0};
        EXPECT_EQ(DB_registered_table_get_row_query_column(k.c.get(), &reg, column), t.rc);
        EXPECT_EQ(S(column), std::u16string(t.column));
    }
}

TEST(RowState, EveryRowInEveryStateNamesTheStateThatWroteTheVersionItSees) {
    ORA_NEED_PG();
    Cluster k;
    ASSERT_TRUE(k.ready);
    const ZE_REGINFO reg = roads();
    // Another registration of the same table: it finds the kept statement
    // held and answers from its own statements.
    ZE_REGINFO other = reg;
    other.flags |= DB_REG_ROW_LOCKS;
    // Room for the kept statement within the connection's cursor budget.
    k.c.get()->cache.max_cursors = k.c.get()->cache.cursors_used + 8;
    for (bool binds : {true, false})
        for (const TreeState& t : kTree) {
            const State st(t.id, t.lineage_name,
                           t.id == 0 ? std::vector<int64_t>{} : ancestorsOf(t.id));
            Subquery one(k.c, st, '1', binds), two(k.c, st, '2', binds);
            const auto& seen = k.model.seen.at(t.id);
            for (int32_t row = 1; row <= 13; ++row)
                for (const ZE_REGINFO* r : {&reg, static_cast<const ZE_REGINFO*>(&other)}) {
                    SCOPED_TRACE("state " + std::to_string(t.id) + ", row " + std::to_string(row) +
                                 (binds ? ", binds" : ", literals") +
                                 (r == &other ? ", other registration" : ""));
                    int64_t version = -5;
                    LONG shape = 7, raster = 9;
                    LONG* xml = nullptr;
                    const int rc = DB_registered_table_get_row_state(
                        k.c.get(), nullptr, r, t.id, nullptr, &one.q, &two.q, row, &version, &shape,
                        &xml, &raster);
                    const auto it = seen.find(row);
                    if (it == seen.end()) {
                        EXPECT_EQ(rc, -22);
                    } else {
                        ASSERT_EQ(rc, 0);
                        EXPECT_EQ(version, it->second.second);
                    }
                    EXPECT_EQ(shape, -1);
                    EXPECT_EQ(raster, 0);
                    EXPECT_EQ(xml, nullptr);
                }
        }
    // The kept statement is still the first registration's, used for
    // every lookup of its registration.
    const CachedStatementSlot& slot = k.c.get()->cache.fixed[DB_CUR_GET_ROW_STATE_BASE];
    EXPECT_EQ(slot.in_use, 1);
    EXPECT_EQ(slot.hits, 8 * 13);
    const State st(2, 1, ancestorsOf(2));
    Subquery one(k.c, st, '1', true);
    WCHAR table[] = u"ZEL.RS_ROADS", deletes[] = u"ZEL.D961";
    int64_t version = 0;
    LONG shape = 0;
    ZE_REGINFO other2 = reg;
    other2.id = kRegistryRowstateTestReg + 1;
    EXPECT_EQ(db_cached_get_row_state_from_base(k.c.get(), &other2, table, deletes, 2, 4, &one.q,
                                                &version, &shape),
              -1014);
    EXPECT_EQ(db_cached_get_row_state_from_base(k.c.get(), &reg, table, deletes, 2, 4, &one.q,
                                                &version, &shape),
              0);
    EXPECT_EQ(db_cached_get_row_state_from_base(k.c.get(), &reg, table, deletes, 2, 3, &one.q,
                                                &version, &shape),
              -22);
    // A lineage subquery of another form is not answered by the kept one.
    _DB_ListSubquery partial{};
    partial.bind_suffix = '1';
    partial.use_binds = 1;
    ASSERT_EQ(DB_state_partial_lineage_subquery(k.c.get(), &st.info, 1, &partial), 0);
    EXPECT_EQ(db_cached_get_row_state_from_base(k.c.get(), &reg, table, deletes, 2, 4, &partial,
                                                &version, &shape),
              -1014);
    std::free(partial.sql);
}

TEST(RowState, ABranchsChangesCopiedIntoANewStateShowThroughTheStandardFilter) {
    ORA_NEED_PG();
    const PrettyOff off;
    for (bool pretty : {false, true}) {
        SCOPED_TRACE(pretty ? "pretty" : "plain");
        if (pretty) {
            setenv("ZELPRETTYSQL", "1", 1);
            db_env_flags_reread();
        } else {
            unsetenv("ZELPRETTYSQL");
            db_env_flags_reread();
        }
        Cluster k;
        ASSERT_TRUE(k.ready);
        const ZE_REGINFO reg = roads();
        // Merging the branch 3..5 (common ancestor 1) into a new child 8 of 7.
        const std::vector<int64_t> source = {3, 5};
        const std::u16string src = u"3,5", parent = u"0,1,2,4,7", target = u"0,1,2,4,7,8";
        ASSERT_EQ(DB_registered_table_copy_changes(k.c.get(), &reg, 8, nullptr, target.c_str(),
                                                   src.c_str(), parent.c_str()),
                  0);
        ASSERT_EQ(
            insttest::as(k.c, "INSERT INTO ZEL.STATES VALUES (8, 'BOB', SYSDATE, SYSDATE, 7, 1)"),
            0);
        ASSERT_EQ(insttest::as(k.c, "INSERT INTO ZEL.STATE_LINEAGES VALUES (1, 8)"), 0);
        db_transaction_commit(k.c.get());

        // The model: the parent's rows, less those the branch deleted, plus the
        // branch's versions that the branch did not delete again, as state 8's.
        auto inSource = [&](int64_t s) {
            return std::find(source.begin(), source.end(), s) != source.end();
        };
        Model::Visible expected = k.model.seen.at(7);
        for (const auto& [version, row, at] : k.model.deletes)
            if (inSource(at))
                expected.erase(row);
        for (const auto& [row, value, state] : k.model.adds) {
            if (!inSource(state))
                continue;
            bool deleted = false;
            for (const auto& [v, r, at] : k.model.deletes)
                deleted = deleted || (v == state && r == row && inSource(at));
            if (!deleted)
                expected[row] = {value, 8};
        }
        int rc = 0;
        EXPECT_EQ(rowsSeen(k.c, 8, 1, &rc), Model::rowsOf(expected));
        EXPECT_EQ(rc, 0);
        // The parent is left as it was.
        EXPECT_EQ(rowsSeen(k.c, 7, 1, &rc), Model::rowsOf(k.model.seen.at(7)));
        EXPECT_EQ(rc, 0);
    }
}

TEST(RowState, ACopyWhoseAddsStatementFailsCopiesNoDeleteMarks) {
    ORA_NEED_PG();
    Cluster k;
    ASSERT_TRUE(k.ready);
    ASSERT_EQ(insttest::as(k.c, "CREATE TABLE ZEL.D962 (zel_deletes_row_id INTEGER NOT NULL, "
                                "zel_state_id INTEGER NOT NULL, deleted_at INTEGER NOT NULL)"),
              0);
    ASSERT_EQ(insttest::as(k.c, "INSERT INTO ZEL.D962 SELECT zel_deletes_row_id, zel_state_id, "
                                "deleted_at FROM ZEL.D961"),
              0);
    db_transaction_commit(k.c.get());
    ZE_REGINFO reg = roads();
    reg.id = 962; // no adds table A962
    EXPECT_EQ(DB_registered_table_copy_changes(k.c.get(), &reg, 8, nullptr, u"0,1,2,4,7,8", u"3,5",
                                               u"0,1,2,4,7"),
              -37);
    db_transaction_rollback(k.c.get());
    dbsstate::Stmt q(k.c.get());
    int32_t n = -1;
    q.sda.ndfn_cols = 1;
    ASSERT_EQ(db_sda_prepare_stmt(&q.sda, u"SELECT COUNT(*) FROM ZEL.D962 WHERE deleted_at = 8"),
              0);
    db_sda_define_by_pos(&q.sda, 1, &n, 4, 3, nullptr, nullptr, nullptr);
    ASSERT_EQ(db_sda_execute_and_fetch(&q.sda, 1), 0);
    EXPECT_EQ(n, 0);
}

// ---- Copying and restoring rows ------------------------------------------------------

namespace {

// The rows of the state with the listed rows as the other state sees them.
std::set<Row> withRowsOf(const Model& m, int64_t state, int64_t from, const std::set<int32_t>& rows,
                         int64_t as_state) {
    Model::Visible v = m.seen.at(state);
    for (int32_t r : rows) {
        v.erase(r);
        const auto it = m.seen.at(from).find(r);
        if (it != m.seen.at(from).end())
            v[r] = {it->second.first, as_state < 0 ? it->second.second : as_state};
    }
    return Model::rowsOf(v);
}

} // namespace

TEST(RowState, RestoringRowsUndoesTheStatesOwnEditsOfThemAlone) {
    ORA_NEED_PG();
    Cluster k;
    ASSERT_TRUE(k.ready);
    const ZE_REGINFO reg = roads();
    // State 2 updated 1, deleted 10 and 3, re-added 2; it never edited 6;
    // 12 exists nowhere.
    const std::vector<LONG> ids = {1, 2, 3, 6, 10, 12};
    ASSERT_EQ(DB_registered_table_restore_rows(k.c.get(), &reg, 2, ids.data(),
                                               static_cast<LONG>(ids.size())),
              0);
    db_transaction_commit(k.c.get());
    int rc = 0;
    const std::set<int32_t> restored(ids.begin(), ids.end());
    EXPECT_EQ(rowsSeen(k.c, 2, 1, &rc), withRowsOf(k.model, 2, 1, restored, -1));
    EXPECT_EQ(rc, 0);
    // Rows left out of the list, and the other branches, are untouched.
    for (int64_t s : {1, 3, 5, 6}) {
        SCOPED_TRACE("state " + std::to_string(s));
        const int64_t name = s == 5 ? 3 : (s == 6 ? 6 : (s == 3 ? 3 : 1));
        EXPECT_EQ(rowsSeen(k.c, s, name, &rc), Model::rowsOf(k.model.seen.at(s)));
        EXPECT_EQ(rc, 0);
    }
    // Nothing to restore: no change, no failure.
    const LONG none[] = {6};
    EXPECT_EQ(DB_registered_table_restore_rows(k.c.get(), &reg, 2, none, 1), 0);
    db_transaction_commit(k.c.get());
    EXPECT_EQ(rowsSeen(k.c, 2, 1, &rc), withRowsOf(k.model, 2, 1, restored, -1));
}

namespace {

// The lineage text of a state of the tree, with literal ids.
std::u16string lineageOf(insttest::Layer& c, int64_t state, int64_t name) {
    const State st(state, name, state == 0 ? std::vector<int64_t>{} : ancestorsOf(state));
    WCHAR* text = nullptr;
    EXPECT_EQ(DB_state_lineage_string(c.get(), &st.info, nullptr, kRegistryRowstateTestReg, &text,
                                      0, 0, DB_LINEAGE_SOURCE),
              0);
    const std::u16string out = S(text);
    std::free(text);
    return out;
}

// The log files the instance lists (-1 when they cannot be counted).
template <typename Conn> int32_t logFileCount(Conn& c) {
    dbsstate::Stmt l(c.get());
    int32_t n = -1;
    l.sda.ndfn_cols = 1;
    if (db_sda_prepare_stmt(&l.sda, u"SELECT COUNT(*) FROM ZEL.ZEL_LOGFILES") != 0)
        return -1;
    db_sda_define_by_pos(&l.sda, 1, &n, 4, 3, nullptr, nullptr, nullptr);
    return db_sda_execute_and_fetch(&l.sda, 1) == 0 ? n : -1;
}

} // namespace

TEST(RowState, RowsCopiedBetweenStatesLookInTheTargetAsInTheSource) {
    ORA_NEED_PG();
    const PrettyOff off;
    for (bool pretty : {false, true}) {
        SCOPED_TRACE(pretty ? "pretty" : "plain");
        if (pretty) {
            setenv("ZELPRETTYSQL", "1", 1);
            db_env_flags_reread();
        } else {
            unsetenv("ZELPRETTYSQL");
            db_env_flags_reread();
        }
        Cluster k;
        ASSERT_TRUE(k.ready);
        const ZE_REGINFO reg = roads();
        // Into 4 from 5 of the other branch: 3 replaces 4's own version
        // (over a base row its parent deleted), 5 and 6 hide older
        // versions; 2 exists only in the target and 12 in neither.
        const std::vector<LONG> ids = {2, 3, 5, 6, 12};
        const std::u16string source = lineageOf(k.c, 5, 3), target = lineageOf(k.c, 4, 1);
        // Other tests of the cluster may keep log files of their own.
        const int32_t logFiles = logFileCount(k.c);
        ASSERT_EQ(DB_registered_table_copy_state_rows(k.c.get(), &reg, 5, source.c_str(), 3, 4,
                                                      target.c_str(), 1, ids.data(),
                                                      static_cast<LONG>(ids.size())),
                  0);
        db_transaction_commit(k.c.get());
        int rc = 0;
        EXPECT_EQ(rowsSeen(k.c, 4, 1, &rc), withRowsOf(k.model, 4, 5, {3, 5, 6}, 4));
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(rowsSeen(k.c, 5, 3, &rc), Model::rowsOf(k.model.seen.at(5)));
        EXPECT_EQ(rc, 0);
        // Each copied row has one version of the target state and no delete
        // mark of the version it replaced.
        dbsstate::Stmt q(k.c.get());
        int32_t n = -1;
        q.sda.ndfn_cols = 1;
        ASSERT_EQ(db_sda_prepare_stmt(&q.sda, u"SELECT COUNT(*) FROM ZEL.A961 WHERE zel_state_id "
                                              u"= 4 AND objectid IN (3, 5, 6)"),
                  0);
        db_sda_define_by_pos(&q.sda, 1, &n, 4, 3, nullptr, nullptr, nullptr);
        ASSERT_EQ(db_sda_execute_and_fetch(&q.sda, 1), 0);
        EXPECT_EQ(n, 3);
        dbsstate::Stmt m(k.c.get());
        m.sda.ndfn_cols = 1;
        ASSERT_EQ(db_sda_prepare_stmt(&m.sda, u"SELECT COUNT(*) FROM ZEL.D961 WHERE deleted_at = "
                                              u"4 AND zel_state_id = 4"),
                  0);
        db_sda_define_by_pos(&m.sda, 1, &n, 4, 3, nullptr, nullptr, nullptr);
        ASSERT_EQ(db_sda_execute_and_fetch(&m.sda, 1), 0);
        EXPECT_EQ(n, 0);
        // The working log files are gone.
        EXPECT_EQ(logFileCount(k.c), logFiles);
    }
}

namespace {

using AddsRows = std::vector<Row>;
using DeleteRows = std::vector<std::tuple<int64_t, int32_t, int64_t>>; // version, row, at

// The rows a lineage sees in the base rows 1..6 and the delta rows given:
// the base rows and the lineage's versions that no delete mark of the
// lineage hides.
std::set<Row> visibleFrom(const AddsRows& adds, const DeleteRows& deletes,
                          const std::set<int64_t>& lineage) {
    std::set<Row> out;
    for (int32_t r = 1; r <= 6; ++r) {
        bool hidden = false;
        for (const auto& [v, row, at] : deletes)
            hidden = hidden || (row == r && v == 0 && lineage.count(at));
        if (!hidden)
            out.emplace(r, r * 100, 0);
    }
    for (const auto& [row, value, state] : adds) {
        if (!lineage.count(state))
            continue;
        bool hidden = false;
        for (const auto& [v, r, at] : deletes)
            hidden = hidden || (r == row && v == state && lineage.count(at));
        if (!hidden)
            out.emplace(row, value, state);
    }
    return out;
}

} // namespace

TEST(RowState, RestoringFromTheLineageRemovesTheNewestEditOfEachRow) {
    ORA_NEED_PG();
    Cluster k;
    ASSERT_TRUE(k.ready);
    const ZE_REGINFO reg = roads();
    const std::vector<int64_t> up = ancestorsOf(7);
    std::set<int64_t> lineage(up.begin(), up.end());
    lineage.insert(7);
    AddsRows adds = k.model.adds;
    DeleteRows deletes = k.model.deletes;
    ASSERT_EQ(visibleFrom(adds, deletes, lineage), Model::rowsOf(k.model.seen.at(7)));
    // 2: the delete of 7 goes; 12: 7's insert; 3: 4's re-add; 1: 2's update
    // (its version and its delete mark); 6 was never edited. Twice, so the
    // working table of the first call is gone before the second.
    const std::vector<std::vector<LONG>> calls = {{2, 12, 3, 1, 6}, {1}};
    for (const auto& ids : calls) {
        ASSERT_EQ(DB_registered_table_restore_rows_from_lineage_by_rowid(
                      k.c.get(), &reg, 7, 1, ids.data(), static_cast<LONG>(ids.size())),
                  0);
        // The model: per row, every entry of the newest state of the lineage.
        for (LONG id : ids) {
            int64_t newest = -1;
            for (const auto& [row, value, state] : adds)
                if (row == id && lineage.count(state))
                    newest = std::max(newest, state);
            for (const auto& [v, row, at] : deletes)
                if (row == id && lineage.count(at))
                    newest = std::max(newest, at);
            adds.erase(std::remove_if(adds.begin(), adds.end(),
                                      [&](const Row& a) {
                                          return std::get<0>(a) == id && std::get<2>(a) == newest;
                                      }),
                       adds.end());
            deletes.erase(std::remove_if(deletes.begin(), deletes.end(),
                                         [&](const auto& d) {
                                             return std::get<1>(d) == id &&
                                                    std::get<2>(d) == newest;
                                         }),
                          deletes.end());
        }
        int rc = 0;
        EXPECT_EQ(rowsSeen(k.c, 7, 1, &rc), visibleFrom(adds, deletes, lineage));
        EXPECT_EQ(rc, 0);
    }
    // Row 1 is back at its base version. State 1 is also the other
    // branch's: that branch sees its edit of row 1 gone too, and nothing
    // else changed.
    int rc = 0;
    const std::set<Row> seen = rowsSeen(k.c, 7, 1, &rc);
    EXPECT_EQ(seen.count(Row{1, 100, 0}), 1u);
    EXPECT_EQ(rowsSeen(k.c, 5, 3, &rc), visibleFrom(adds, deletes, {0, 1, 3, 5}));
    std::set<Row> branch = Model::rowsOf(k.model.seen.at(5));
    branch.emplace(1, 100, 0);
    EXPECT_EQ(rowsSeen(k.c, 5, 3, &rc), branch);
}

namespace {

// The first column of the first row of PostgreSQL's own query ("" without
// a row, "NULL" for NULL).
std::string registryRowstateTestPg(const std::string& sql) {
    insttest::settle();
    PGconn* c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    std::string out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        out = std::string("<") + PQerrorMessage(c) + ">";
    else if (PQntuples(r) > 0)
        out = PQgetisnull(r, 0, 0) ? "NULL" : PQgetvalue(r, 0, 0);
    PQclear(r);
    PQfinish(c);
    return out;
}

} // namespace

TEST(RowState, LongRawValuesTravelWholeAndNullsStayNull) {
    ORA_NEED_PG();
    for (bool nullable : {true, false}) {
        SCOPED_TRACE(nullable ? "nullable" : "not null");
        Cluster k;
        ASSERT_TRUE(k.ready);
        const std::string pic = nullable ? "LONG RAW" : "LONG RAW NOT NULL";
        const std::vector<std::string> sql = {
            "CREATE TABLE ZEL.RS_BLOBS (objectid INTEGER NOT NULL, pic LONG RAW)",
            "CREATE TABLE ZEL.A963 (objectid INTEGER NOT NULL, pic " + pic +
                ", zel_state_id INTEGER NOT NULL)",
            "CREATE TABLE ZEL.D963 (zel_deletes_row_id INTEGER NOT NULL, zel_state_id INTEGER "
            "NOT NULL, deleted_at INTEGER NOT NULL)",
        };
        for (const std::string& s : sql)
            ASSERT_EQ(insttest::as(k.c, s.c_str()), 0) << s;
        // State 6 rewrote rows 1 (3.5 MiB), 2 (NULL where allowed, else one
        // byte) and 3 (a few bytes); the base rows have small values.
        const std::string big = "decode(repeat('0123456789abcdef', 458752), 'hex')";
        ASSERT_TRUE(insttest::raw(
            "INSERT INTO zel.rs_blobs VALUES (1, '\\x01'), (2, '\\x02'), (3, '\\x03'); "
            "INSERT INTO zel.a963 VALUES (1, " +
            big + ", 6), (2, " + (nullable ? "NULL" : "'\\x07'") +
            ", 6), (3, '\\x0a0b0c', 6); INSERT INTO zel.d963 VALUES (1, 0, 6), (2, 0, 6), (3, 0, "
            "6)"));
        ZE_REGINFO reg = roads();
        reg.id = 963;
        ZES_wstrcpy(reg.table, u"RS_BLOBS");
        WCHAR table[] = u"ZEL.A963";
        ZE_COLUMN_DEFW column{};
        ZES_wstrcpy(column.column_name, u"PIC");
        EXPECT_TRUE(S_is_column_longraw(k.c.get(), table, &column));
        ZES_wstrcpy(column.column_name, u"OBJECTID");
        EXPECT_FALSE(S_is_column_longraw(k.c.get(), table, &column));

        const LONG ids[] = {1, 2, 3};
        const std::u16string source = lineageOf(k.c, 6, 6), target = lineageOf(k.c, 1, 1);
        ASSERT_EQ(DB_registered_table_copy_state_rows(k.c.get(), &reg, 6, source.c_str(), 6, 1,
                                                      target.c_str(), 1, ids, 3),
                  0);
        db_transaction_commit(k.c.get());
        const std::string copies = "SELECT string_agg(objectid || ':' || coalesce(md5(pic::bytea), "
                                   "'NULL'), ',' ORDER BY objectid) FROM zel.a963 WHERE "
                                   "zel_state_id = ";
        EXPECT_EQ(registryRowstateTestPg(copies + "1"), registryRowstateTestPg(copies + "6"));
        EXPECT_EQ(
            registryRowstateTestPg("SELECT length(pic::bytea) FROM zel.a963 WHERE objectid = 1 AND "
                                   "zel_state_id = 1"),
            "3670016");
        // Each base row the target saw has its delete mark of the target.
        EXPECT_EQ(registryRowstateTestPg(
                      "SELECT string_agg(zel_deletes_row_id || '/' || zel_state_id, ',' ORDER BY "
                      "zel_deletes_row_id) FROM zel.d963 WHERE deleted_at = 1"),
                  "1/0,2/0,3/0");
    }
}

// ---- Tables with a layer ---------------------------------------------------------------

namespace {

// Layer 1 on ZEL.ROADS (name, shape, objectid) with features 1..6, two
// states of lineage 1 over the base, and the delta tables A7 and D7: state
// 1 rewrote row 1 (shape 4) and added row 4 without a shape, state 2
// rewrote row 2 (shape 5) and row 6 (shape 6, which the base row uses too).
struct LayerCluster {
    insttest::CatalogLayer c;
    bool ready = false;
    LayerCluster() {
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        drop();
        if (!insttest::connectUser(c, "zel"))
            return;
        roadsLayer(c);
        if (::testing::Test::HasFatalFailure())
            return;
        c->zel_id = 0;
        if (DB_log_init(c.get()) != 0 || insttest::featuresOfLayer1(6) != 0)
            return;
        const char* sql[] = {
            "ALTER TABLE ZEL.ROADS ADD (objectid INTEGER)",
            "CREATE TABLE ZEL.STATE_LINEAGES (lineage_name INTEGER NOT NULL, lineage_id INTEGER "
            "NOT NULL)",
            "INSERT INTO ZEL.STATE_LINEAGES VALUES (1, 0)",
            "INSERT INTO ZEL.STATE_LINEAGES VALUES (1, 1)",
            "INSERT INTO ZEL.STATE_LINEAGES VALUES (1, 2)",
            "CREATE TABLE ZEL.A7 (name NVARCHAR2(20), shape INTEGER, objectid INTEGER NOT NULL, "
            "zel_state_id INTEGER NOT NULL)",
            "CREATE TABLE ZEL.D7 (zel_deletes_row_id INTEGER NOT NULL, zel_state_id INTEGER NOT "
            "NULL, deleted_at INTEGER NOT NULL)",
            "INSERT INTO ZEL.ROADS VALUES ('a', 1, 1)",
            "INSERT INTO ZEL.ROADS VALUES ('b', 2, 2)",
            "INSERT INTO ZEL.ROADS VALUES ('c', NULL, 3)",
            "INSERT INTO ZEL.ROADS VALUES ('f', 6, 6)",
            "INSERT INTO ZEL.A7 VALUES ('a1', 4, 1, 1)",
            "INSERT INTO ZEL.A7 VALUES ('d1', NULL, 4, 1)",
            "INSERT INTO ZEL.A7 VALUES ('b2', 5, 2, 2)",
            "INSERT INTO ZEL.A7 VALUES ('f2', 6, 6, 2)",
            "INSERT INTO ZEL.D7 VALUES (1, 0, 1)",
            "INSERT INTO ZEL.D7 VALUES (2, 0, 2)",
            "INSERT INTO ZEL.D7 VALUES (6, 0, 2)",
        };
        for (const char* s : sql)
            if (insttest::as(c, s) != 0) {
                ADD_FAILURE() << s;
                return;
            }
        ready = true;
    }
    ~LayerCluster() {
        freeRowStateSlot(c);
        DB_log_end(c.get());
        db_transaction_commit(c.get());
        db_state_select_release(c.get());
        vertest::release(c);
        drop();
    }
    static void drop() {
        insttest::startWithout({"TABLE zel.a7", "TABLE zel.d7", "TABLE zel.state_lineages"});
    }
};

ZE_REGINFO layerRoads() {
    return registryRowstateTestRegOf(7, u"ROADS", u"OBJECTID",
                                     DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE |
                                         DB_REG_MULTIVERSION | DB_REG_HAS_LAYER);
}

} // namespace

TEST(RowState, TablesWithALayerAnswerTheShapeOfTheVersionAndLoseOrphanedShapes) {
    ORA_NEED_PG();
    LayerCluster k;
    ASSERT_TRUE(k.ready);
    ZE_REGINFO reg = layerRoads();
    ZES_wstrcpy(reg.owner, u"ZEL");

    // A text row id of a table with a layer: the spatial column.
    ZE_REGINFO by_name = reg;
    by_name.flags = DB_REG_HAS_ROWID | DB_REG_HAS_LAYER;
    ZES_wstrcpy(by_name.rowid_column, u"NAME");
    WCHAR column[40] = {0};
    EXPECT_EQ(DB_registered_table_get_row_query_column(k.c.get(), &by_name, column), 0);
    EXPECT_EQ(S(column), u"SHAPE");

    // The row states of state 2 with their shapes.
    k.c.get()->cache.max_cursors = k.c.get()->cache.cursors_used + 8;
    const State st(2, 1, {0, 1});
    Subquery one(k.c, st, '1', true), two(k.c, st, '2', true);
    const struct {
        LONG row;
        int rc;
        int64_t state;
        LONG shape;
    } cases[] = {{1, 0, 1, 4}, {2, 0, 2, 5}, {3, 0, 0, -1}, {4, 0, 1, -1}, {5, -22, 0, -1}};
    for (const auto& t : cases) {
        SCOPED_TRACE("row " + std::to_string(t.row));
        int64_t version = -5;
        LONG shape = 9, raster = 9;
        LONG* xml = nullptr;
        EXPECT_EQ(DB_registered_table_get_row_state(k.c.get(), nullptr, &reg, 2, nullptr, &one.q,
                                                    &two.q, t.row, &version, &shape, &xml, &raster),
                  t.rc);
        if (t.rc == 0) {
            EXPECT_EQ(version, t.state);
        }
        EXPECT_EQ(shape, t.shape);
    }

    // Undoing state 2's edits of rows 2 and 6: shape 5 was its version's
    // alone and goes; shape 6 stays with the base row.
    const LONG ids[] = {2, 6};
    ASSERT_EQ(DB_registered_table_restore_rows(k.c.get(), &reg, 2, ids, 2), 0);
    db_transaction_commit(k.c.get());
    EXPECT_EQ(insttest::featureIdsOfLayer1(), "F=1,2,3,4,6 S=1,2,3,4,6");
    EXPECT_EQ(registryRowstateTestPg(
                  "SELECT string_agg(objectid || '@' || zel_state_id, ',' ORDER BY objectid) FROM "
                  "zel.a7"),
              "1@1,4@1");
    EXPECT_EQ(registryRowstateTestPg(
                  "SELECT string_agg(zel_deletes_row_id || '@' || deleted_at, ',') FROM zel.d7"),
              "1@1");

    // The newest edit of row 1 in the lineage of 1 is state 1's: its version
    // and its delete mark go, and so does shape 4.
    const LONG first[] = {1};
    ASSERT_EQ(
        DB_registered_table_restore_rows_from_lineage_by_rowid(k.c.get(), &reg, 1, 1, first, 1), 0);
    EXPECT_EQ(insttest::featureIdsOfLayer1(), "F=1,2,3,6 S=1,2,3,6");
    EXPECT_EQ(registryRowstateTestPg(
                  "SELECT string_agg(objectid || '@' || zel_state_id, ',' ORDER BY objectid) FROM "
                  "zel.a7"),
              "4@1");
    EXPECT_EQ(registryRowstateTestPg("SELECT count(*) FROM zel.d7"), "0");
}
