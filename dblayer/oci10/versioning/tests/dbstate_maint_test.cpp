// The state tree's maintenance on a multiversioned table, on the test
// cluster: after a trim of a run of states, after making a state the base
// and after a save to base, every state left sees (through the standard
// version filter) the rows the replay model gives it, the business table
// holds what the saved state saw, and nothing of a removed state stays in
// the delta tables; a refused call and a statement failing half way leave
// the tables as they were.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "VersionedInstanceEnv.h"
#include "VersionedTableTestEnv.h"
#include "dblog_io.h"
#include "dbregistry_io.h"
#include "dbs_state_block.h"
#include "dbstate_maint.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zelrecdefs.h"

namespace {

using dbtest::S;
using dbtest::W;
using State = vertest::StateRec;
using vertest::ancestorsOf;
using vertest::kTree;
using vertest::Row;
using vertest::TreeState;
using Model = vertest::ReplayModel;

// The delta table names A961 and D961 carry this number and are written out in the SQL below and
// in dropTables, so a new value here means changing those texts as well.
constexpr int kStateMaintTestReg = 961;

// Builds the text for an SQL IN list: {2, 4} gives "2,4". An empty vector gives an empty string,
// which would make "IN ()" a syntax error, so callers pass at least one id.
std::string join(const std::vector<int64_t>& ids) {
    std::string out;
    for (int64_t id : ids)
        out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

// Searches the fixed tree, not the database, so it still answers for a state that a test has
// already removed. An id outside kTree gives -1.
int64_t lineageNameOf(int64_t id) {
    for (const TreeState& t : kTree)
        if (t.id == id)
            return t.lineage_name;
    return -1;
}

// The state tree, the business table RS_ROADS and its delta tables in zel's
// schema, filled as the model's edits leave them.
void stateMaintTestMakeVersionedTable(insttest::Layer& c, const Model& m) {
    // The assertion can only leave this function, not its caller. That is why the cluster's
    // constructor asks HasFatalFailure before it calls itself ready.
    ASSERT_NO_FATAL_FAILURE(
        vertest::makeVersionedTable(c, m, "ZEL", "RS_ROADS", kStateMaintTestReg, "ZEL"));
    db_transaction_commit(c.get());
}

ZE_REGINFO stateMaintTestRoads(int id = kStateMaintTestReg) {
    ZE_REGINFO reg;
    // Fields not set below stay zero, so a test that needs another table changes just the id or
    // the name on the returned copy.
    std::memset(&reg, 0, sizeof reg);
    reg.id = id;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"RS_ROADS");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    reg.flags = DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE | DB_REG_MULTIVERSION;
    return reg;
}

// The state's record with its lineage as STATE_LINEAGES holds it now.
std::vector<int64_t> lineageNow(vertest::PgAdmin& pg, int64_t state) {
    std::vector<int64_t> ids;
    const std::string name =
        pg.one("SELECT lineage_name FROM zel.states WHERE state_id = " + std::to_string(state));
    // The strict bound leaves out the state itself. It also keeps out later states under the same
    // lineage name: 4 and 7 share name 1, so without it the list for 4 would hold 7. After 2 and 4
    // are trimmed, the list for 7 no longer has them, while ancestorsOf(7) still would.
    for (const std::string& r :
         pg.rows("SELECT lineage_id FROM zel.state_lineages WHERE lineage_name = " + name +
                 " AND lineage_id < " + std::to_string(state) + " ORDER BY lineage_id"))
        ids.push_back(std::stoll(r));
    return ids;
}

// The rows the standard version filter gives the state.
std::set<Row> stateMaintTestRowsSeen(insttest::Layer& c, int64_t state, int64_t name,
                                     const std::vector<int64_t>& ancestors, int* rc) {
    // Collected as a multiset first, because a set alone would silently merge a row that the
    // filter returns twice. The size comparison below depends on that difference.
    const std::multiset<Row> seen = vertest::standardRows(
        c, u"ZEL.RS_ROADS", u"ZEL", kStateMaintTestReg, state, name, ancestors, rc);
    const std::set<Row> rows(seen.begin(), seen.end());
    // A row seen twice is a fault of the tree.
    EXPECT_EQ(rows.size(), seen.size()) << "state " << state;
    return rows;
}

// The model's rows of the state with the version states that the fold
// renamed.
std::set<Row> renamed(const Model::Visible& seen, const std::set<int64_t>& from, int64_t to) {
    // Only the version state changes; row id and value are carried over. With from = {2, 4} and to
    // = 7, a row whose version was written by 4 is expected under 7, while one written by 1 keeps
    // 1.
    std::set<Row> out;
    for (const auto& [row, v] : seen)
        out.emplace(row, v.first, from.count(v.second) ? to : v.second);
    return out;
}

// What the tables hold, to compare before and after.
std::vector<std::string> snapshot(vertest::PgAdmin& pg) {
    // Each query sorts by all the columns it selects, so equal contents give equal vectors. The
    // first 30 characters of the query go before each row; they differ between the three queries,
    // so a mismatch shows which table changed.
    std::vector<std::string> out;
    for (const char* q : {"SELECT objectid, val FROM zel.rs_roads ORDER BY 1, 2",
                          "SELECT objectid, val, zel_state_id FROM zel.a961 ORDER BY 1, 2, 3",
                          "SELECT zel_deletes_row_id, zel_state_id, deleted_at FROM zel.d961 "
                          "ORDER BY 1, 2, 3"})
        for (const std::string& r : pg.rows(q))
            out.push_back(std::string(q).substr(0, 30) + ": " + r);
    return out;
}

// The server's part after the table's rows: the removed states leave the
// tree and the lineages.
void removeStates(insttest::Layer& c, const std::vector<int64_t>& removed) {
    std::vector<int64_t> gone;
    // State 0 is the base and has to stay in the tree even when the caller lists it among the
    // trimmed states: {0, 6} deletes only 6.
    for (int64_t s : removed)
        if (s != 0)
            gone.push_back(s);
    if (gone.empty())
        return;
    const std::string list = join(gone);
    // The second delete goes by lineage_id alone, so a removed state disappears from the lineage
    // of every state that descended from it, whatever the lineage name.
    for (const std::string& s :
         {"DELETE FROM ZEL.STATES WHERE state_id IN (" + list + ")",
          "DELETE FROM ZEL.STATE_LINEAGES WHERE lineage_id IN (" + list + ")"})
        ASSERT_EQ(insttest::as(c, s.c_str()), 0) << s;
    db_transaction_commit(c.get());
}

// One connection with freshly filled tables, built anew for each case so that no case sees the
// edits of another. A constructor cannot use ASSERT, so a failed step returns early with ready
// still false, and a test must check ready before it uses the rest.
struct StateMaintTestCluster {
    insttest::Layer c;
    Model model;
    bool ready = false;
    explicit StateMaintTestCluster(std::vector<oradrv::FaultPlan> faults = {}) {
        // The factory has to be in place before connectAs, since it decides that the OCI layer
        // talks to a PostgreSQL session.
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        // Tables left by a run that was cut short would make the CREATE statements below fail.
        dropTables();
        if (!insttest::connectAs(c, "zel", std::move(faults)))
            return;
        // From here the session counts as the instance owner's, with id 0; this is set before the
        // log and the tables are prepared.
        ZES_wstrcpy(c->session_user, c->instance_owner);
        c->zel_id = 0;
        if (DB_log_init(c.get()) != 0)
            return;
        stateMaintTestMakeVersionedTable(c, model);
        // Both tables start empty. Only the test with a version on another branch puts rows into
        // them.
        for (const char* sql :
             {"CREATE TABLE ZEL.VERSIONS (name NVARCHAR2(64) NOT NULL, owner NVARCHAR2(32) NOT "
              "NULL, version_id INTEGER NOT NULL, status INTEGER NOT NULL, state_id INTEGER NOT "
              "NULL)",
              "CREATE TABLE ZEL.MVTABLES_MODIFIED (state_id INTEGER NOT NULL, registration_id "
              "INTEGER NOT NULL)"})
            if (insttest::as(c, sql) != 0)
                return;
        // HasFatalFailure covers the whole running test, not just this constructor. A fatal
        // failure in a helper during an earlier pass of a loop, such as in removeStates, therefore
        // also keeps the next cluster from being ready.
        ready = !::testing::Test::HasFatalFailure();
    }
    // Also runs after a constructor that returned early. The transaction is ended and the
    // connection released before the tables are dropped, because locks held by an open transaction
    // would block the DROP statements.
    ~StateMaintTestCluster() {
        DB_log_end(c.get());
        db_transaction_commit(c.get());
        db_state_select_release(c.get());
        vertest::release(c);
        dropTables();
    }
    static void dropTables() {
        // Has to name each table that a test here creates, or the next cluster meets leftovers.
        // A962 and D962 are created by no test; dropping them makes sure that registration 962 has
        // no delta tables, which the refusal test counts on.
        insttest::startWithout({"TABLE zel.rs_roads", "TABLE zel.a961", "TABLE zel.d961",
                                "TABLE zel.states", "TABLE zel.state_lineages",
                                "TABLE zel.versions", "TABLE zel.mvtables_modified",
                                "TABLE zel.a962", "TABLE zel.d962", "TABLE zel.mt_blobs",
                                "TABLE zel.a964", "TABLE zel.d964"});
    }
    // Every state left in the tree sees what expected gives it.
    template <typename Expected> void checkEveryState(Expected expected) {
        // The states come from the database, so removed ones are not asked about, and their
        // ancestors are read as they stand after the change. The argument expected is called with
        // a state id and returns the set of rows that state should see.
        vertest::PgAdmin pg;
        for (const std::string& r : pg.rows("SELECT state_id FROM zel.states ORDER BY 1")) {
            const int64_t s = std::stoll(r);
            SCOPED_TRACE("state " + r);
            int rc = 0;
            EXPECT_EQ(stateMaintTestRowsSeen(c, s, lineageNameOf(s), lineageNow(pg, s), &rc),
                      expected(s));
            EXPECT_EQ(rc, 0);
        }
    }
};

// A subquery of the tests, its text owned here.
struct StateMaintTestSubquery {
    // The destructor passes q.sql to free, so the text must come from the malloc family whether
    // literal or a library call put it there. Copying is deleted because two owners would free the
    // same text twice.
    _DB_ListSubquery q{};
    StateMaintTestSubquery() = default;
    StateMaintTestSubquery(const StateMaintTestSubquery&) = delete;
    StateMaintTestSubquery& operator=(const StateMaintTestSubquery&) = delete;
    ~StateMaintTestSubquery() { std::free(q.sql); }
    // A text without binds.
    void literal(char tag, const std::string& text) {
        // Sets just the tag, the bind switch and the text. A caller that needs state_id or
        // lineage_name fills them in itself, as SaveArgs does. Call it once per object, since it
        // does not free an earlier text.
        q.bind_suffix = tag;
        q.use_binds = 0;
        const std::u16string w = W(text.c_str());
        // The extra element stays zero from calloc and ends the string; the copy below does not
        // write a terminator.
        q.sql = static_cast<WCHAR*>(std::calloc(w.size() + 1, sizeof(WCHAR)));
        std::copy(w.begin(), w.end(), q.sql);
    }
};

} // namespace

// ---- Trim --------------------------------------------------------------------------

TEST(StateMaintenance, ATrimFoldsTheRunIntoTheHighStateAndEveryStateLeftSeesWhatItSaw) {
    ORA_NEED_PG();
    // The high state stays and the low one goes. State 7 descends from 2 through 4, so folding 2
    // into 7 removes {2, 4}. Folding 1 into 4 removes 1 and 2 on the path and also 3 and 5, which
    // hang off 1. Those four lie on two branches, so they cannot be given as one stretch of a
    // lineage and ranged is false.
    const struct {
        int64_t low, high;
        std::vector<int64_t> removed; // the low state first
        bool ranged;                  // the removed states as one stretch of a lineage
    } cases[] = {
        {2, 7, {2, 4}, true},
        {2, 7, {2, 4}, false},
        // Side branches of the low state go with it.
        {1, 4, {1, 2, 3, 5}, false},
        {3, 5, {3}, true},
        {1, 2, {1, 3, 5}, false},
    };
    for (const auto& t : cases) {
        for (bool pretty : {false, true}) {
            SCOPED_TRACE(std::to_string(t.low) + "->" + std::to_string(t.high) +
                         (t.ranged ? " ranged" : " listed") + (pretty ? " pretty" : ""));
            // Declared before the cluster, so the setting is in force while the cluster connects
            // and is undone only after the cluster is gone.
            const vertest::PrettyEnv env(pretty);
            StateMaintTestCluster k;
            ASSERT_TRUE(k.ready);
            const ZE_REGINFO reg = stateMaintTestRoads();
            const State high(t.high, lineageNameOf(t.high), ancestorsOf(t.high));
            // Two pairs: s1 and s2 hold the partial lineage from the low to the high state, s3 and
            // s4 the removed states. Within a pair the content is the same and only the tag
            // differs, which keeps the bind names of the two apart.
            StateMaintTestSubquery s1, s2, s3, s4;
            s1.q.bind_suffix = '1';
            s1.q.use_binds = 1;
            s2.q.bind_suffix = '2';
            s2.q.use_binds = 1;
            ASSERT_EQ(DB_state_partial_lineage_subquery(k.c.get(), &high.info, t.low, &s1.q), 0);
            ASSERT_EQ(DB_state_partial_lineage_subquery(k.c.get(), &high.info, t.low, &s2.q), 0);
            const std::string list = join(t.removed);
            if (t.ranged) {
                s3.q.bind_suffix = '3';
                s3.q.use_binds = 1;
                s4.q.bind_suffix = '4';
                s4.q.use_binds = 1;
                const int32_t n = static_cast<int32_t>(t.removed.size());
                // A stretch is described by a single lineage name, here the low state's, so it
                // fits only when all removed states lie on that lineage.
                const int64_t name = lineageNameOf(t.low);
                ASSERT_EQ(DB_state_list_subquery(k.c.get(), t.removed.data(), n, name, &s3.q), 0);
                ASSERT_EQ(DB_state_list_subquery(k.c.get(), t.removed.data(), n, name, &s4.q), 0);
            } else {
                s3.literal('3', list);
                s4.literal('4', list);
            }
            // The high state comes before the low one in the arguments. The removed states are
            // passed twice over, as text and through s3 and s4, and the two must name the same
            // ids.
            ASSERT_EQ(DB_registered_table_trim_states(k.c.get(), &reg, t.high, t.low, nullptr,
                                                      W(list.c_str()).c_str(), &s1.q, &s2.q, &s3.q,
                                                      &s4.q),
                      0)
                << oradrv::toUtf8(k.c->xerr.err_msg1);
            removeStates(k.c, t.removed);
            const std::set<int64_t> gone(t.removed.begin(), t.removed.end());
            // Each remaining state must see the same rows and values as before, with only the
            // version state renamed. After folding 2 and 4 into 7, a version written by 4 is
            // expected under 7. Versions of state 0 are untouched because 0 is not in the removed
            // set.
            k.checkEveryState([&](int64_t s) { return renamed(k.model.seen.at(s), gone, t.high); });
            // Nothing of a removed state is left.
            vertest::PgAdmin pg;
            EXPECT_EQ(pg.one("SELECT COUNT(*) FROM zel.a961 WHERE zel_state_id IN (" + list + ")"),
                      "0");
            // A mark can refer to a removed state in two ways, as the writer of the version it
            // hides or as the state that did the deleting, so both columns are checked.
            EXPECT_EQ(pg.one("SELECT COUNT(*) FROM zel.d961 WHERE zel_state_id IN (" + list +
                             ") OR deleted_at IN (" + list + ")"),
                      "0");
        }
    }
}

// ---- Making a state the base --------------------------------------------------------

TEST(StateMaintenance, MakingAStateTheBaseWritesWhatItSawIntoTheTableAndLaterStatesSeeNoChange) {
    ORA_NEED_PG();
    // The trimmed list holds state 0 and everything outside the subtree of the high state, but not
    // the high state itself. For 4 that leaves 4 and its child 7; for 1 only 0 and 6 are listed,
    // because the other states descend from 1.
    const struct {
        int64_t high;
        std::vector<int64_t> trimmed; // state 0 and the states the trim removes
    } cases[] = {
        {4, {0, 1, 2, 3, 5, 6}},
        {7, {0, 1, 2, 3, 4, 5, 6}},
        {5, {0, 1, 2, 3, 4, 6, 7}},
        {1, {0, 6}},
    };
    for (const auto& t : cases) {
        for (bool pretty : {false, true}) {
            SCOPED_TRACE("0->" + std::to_string(t.high) + (pretty ? " pretty" : ""));
            const vertest::PrettyEnv env(pretty);
            StateMaintTestCluster k;
            ASSERT_TRUE(k.ready);
            const ZE_REGINFO reg = stateMaintTestRoads();
            const State high(t.high, lineageNameOf(t.high), ancestorsOf(t.high));
            WCHAR* path = nullptr;
            // The call allocates path and the caller frees it. It is freed before the result is
            // asserted, so a failing assertion does not leak it.
            ASSERT_EQ(DB_state_partial_lineage_string(k.c.get(), &high.info, 0, nullptr, &path), 0);
            const std::string list = join(t.trimmed);
            const int rc = DB_registered_table_make_state_base(k.c.get(), &reg, t.high, 0, path,
                                                               W(list.c_str()).c_str());
            std::free(path);
            ASSERT_EQ(rc, 0);
            removeStates(k.c, t.trimmed);
            // The base is what the high state saw; the high state's lineage
            // (and only it) now reads as the base.
            const std::vector<int64_t> up = ancestorsOf(t.high);
            // The high state and its ancestors, for 4 the set {0, 1, 2, 4}. Versions written by
            // any of these are now plain base rows and are expected under state 0.
            std::set<int64_t> lineage(up.begin(), up.end());
            lineage.insert(t.high);
            vertest::PgAdmin pg;
            std::vector<std::string> base;
            // Written as "row|value" to match the column separator of PgAdmin's rows. Both sides
            // are then sorted as text, which puts row 10 before row 2, but does so on both sides
            // alike.
            for (const auto& [row, v] : k.model.seen.at(t.high))
                base.push_back(std::to_string(row) + "|" + std::to_string(v.first));
            std::sort(base.begin(), base.end());
            std::vector<std::string> got = pg.rows("SELECT objectid, val FROM zel.rs_roads");
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, base);
            // State 0 now stands for the new base, so it must see what the high state saw. A later
            // state keeps its own versions: with 4 as the base, 7 still sees its own edits under 7
            // and all it inherited under 0.
            k.checkEveryState([&](int64_t s) {
                return renamed(k.model.seen.at(s == 0 ? t.high : s), lineage, 0);
            });
            // The high state's id is added to the list because its versions have moved into the
            // business table too; left in the delta table, they would be seen a second time.
            EXPECT_EQ(pg.one("SELECT COUNT(*) FROM zel.a961 WHERE zel_state_id IN (" + list + "," +
                             std::to_string(t.high) + ")"),
                      "0");
            // No deletion by a folded state may remain, since the base rows themselves are gone.
            // Marks set by later states do remain, but must point at state 0: if 7 hid a version
            // that 2 wrote, the mark now has to name 0 as that version's state.
            EXPECT_EQ(pg.one("SELECT COUNT(*) FROM zel.d961 WHERE deleted_at IN (" + list + "," +
                             std::to_string(t.high) + ") OR zel_state_id IN (" +
                             join(std::vector<int64_t>(lineage.begin(), lineage.end())) +
                             ") AND zel_state_id <> 0"),
                      "0");
        }
    }
}

// ---- Save to base ---------------------------------------------------------------------

namespace {

// The lineage subqueries of a save of the state (tags '1' and '3').
struct SaveArgs {
    // Three descriptions of one lineage, all including the state itself: two subqueries under
    // different tags and a plain id list. The state given to save must be the one they were built
    // for.
    StateMaintTestSubquery q1, q3;
    std::u16string list;
    SaveArgs(insttest::Layer& c, int64_t state, bool binds) {
        const State st(state, lineageNameOf(state), ancestorsOf(state));
        std::vector<int64_t> lineage = ancestorsOf(state);
        lineage.push_back(state);
        list = W(join(lineage).c_str());
        if (binds) {
            // EXPECT is used because a constructor cannot leave through ASSERT; a failed subquery
            // is recorded and the save still runs.
            for (auto [q, tag] : {std::pair<StateMaintTestSubquery*, char>{&q1, '1'}, {&q3, '3'}}) {
                q->q.bind_suffix = tag;
                q->q.use_binds = 1;
                EXPECT_EQ(DB_state_lineage_subquery(c.get(), &st.info, &q->q), 0);
            }
            return;
        }
        // The bound is inclusive here, unlike in lineageNow, because the saved state's own edits
        // have to reach the base as well. It also cuts off later states under the same name: a
        // save of 4 must not pick up 7.
        const std::string text = "SELECT l.lineage_id FROM ZEL.STATE_LINEAGES l WHERE "
                                 "l.lineage_name = " +
                                 std::to_string(st.info.lineage_name) +
                                 " AND l.lineage_id <= " + std::to_string(state);
        q1.literal('1', text);
        q3.literal('3', text);
        // The bind path gets these two values from the state record; with literal text they have
        // to be set by hand.
        q1.q.state_id = q3.q.state_id = state;
        q1.q.lineage_name = q3.q.lineage_name = st.info.lineage_name;
    }
    int save(insttest::Layer& c, const ZE_REGINFO& reg, int64_t state) {
        // Only passes on the result. The caller commits after a successful save.
        return DB_registered_table_save_to_base(c.get(), &reg, state, lineageNameOf(state), &q1.q,
                                                list.c_str(), &q3.q);
    }
};

} // namespace

TEST(StateMaintenance, ASaveToBaseWritesWhatTheStateSeesIntoTheTableAndLeavesItsLineageEmpty) {
    ORA_NEED_PG();
    // Covers a deep state, one on a side branch, one directly under the base, one in mid-lineage
    // and the base itself. Saving 0 must leave the business table with the same rows.
    for (int64_t state : {7, 5, 6, 2, 0})
        for (bool binds : {true, false}) {
            SCOPED_TRACE("state " + std::to_string(state) + (binds ? " binds" : " literals"));
            StateMaintTestCluster k;
            ASSERT_TRUE(k.ready);
            const ZE_REGINFO reg = stateMaintTestRoads();
            SaveArgs args(k.c, state, binds);
            ASSERT_EQ(args.save(k.c, reg, state), 0) << oradrv::toUtf8(k.c->xerr.err_msg1);
            db_transaction_commit(k.c.get());
            vertest::PgAdmin pg;
            std::vector<std::string> base;
            for (const auto& [row, v] : k.model.seen.at(state))
                base.push_back(std::to_string(row) + "|" + std::to_string(v.first));
            std::vector<std::string> got = pg.rows("SELECT objectid, val FROM zel.rs_roads");
            std::sort(base.begin(), base.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, base);
            // The state sees the same rows, now all of the base.
            int rc = 0;
            // The saved state's rows must all read as version 0, whichever state wrote them, so
            // every id of the tree is renamed. No state is removed in this test, which is why
            // ancestorsOf still describes the lineage.
            std::set<int64_t> all;
            for (const TreeState& t : kTree)
                all.insert(t.id);
            EXPECT_EQ(
                stateMaintTestRowsSeen(k.c, state, lineageNameOf(state), ancestorsOf(state), &rc),
                renamed(k.model.seen.at(state), all, 0));
            EXPECT_EQ(rc, 0);
            const std::string list = oradrv::toUtf8(args.list.c_str());
            EXPECT_EQ(pg.one("SELECT COUNT(*) FROM zel.a961 WHERE zel_state_id IN (" + list + ")"),
                      "0");
            // Only deletions made by the saved lineage must be gone. Marks made by states of other
            // branches are not counted, because those branches live on.
            EXPECT_EQ(pg.one("SELECT COUNT(*) FROM zel.d961 WHERE deleted_at IN (" + list + ")"),
                      "0");
        }
}

TEST(StateMaintenance, LongRawValuesReachTheBaseWholeAndNullsStayNull) {
    ORA_NEED_PG();
    for (bool save : {false, true})
        for (bool nullable : {true, false}) {
            SCOPED_TRACE(std::string(save ? "save to base" : "make the base") +
                         (nullable ? ", nullable" : ", not null"));
            StateMaintTestCluster k;
            ASSERT_TRUE(k.ready);
            const std::string pic = nullable ? "LONG RAW" : "LONG RAW NOT NULL";
            for (const std::string& s :
                 {std::string("CREATE TABLE ZEL.MT_BLOBS (objectid INTEGER NOT NULL, pic ") + pic +
                      ")",
                  "CREATE TABLE ZEL.A964 (objectid INTEGER NOT NULL, pic " + pic +
                      ", zel_state_id INTEGER NOT NULL)",
                  std::string("CREATE TABLE ZEL.D964 (zel_deletes_row_id INTEGER NOT NULL, "
                              "zel_state_id INTEGER NOT NULL, deleted_at INTEGER NOT NULL)")})
                ASSERT_EQ(insttest::as(k.c, s.c_str()), 0) << s;
            // State 6 rewrote rows 1 (3.5 MiB), 2 (NULL where allowed, else
            // one byte) and 3 (a few bytes); the base rows have small values.
            const std::string big = "decode(repeat('0123456789abcdef', 458752), 'hex')";
            // The D964 rows say that state 6 deleted the state 0 version of each row, so 6 sees
            // its three new values in place of the base ones. The two tables have to be filled
            // together: without the marks, 6 would see each row twice.
            ASSERT_TRUE(insttest::raw(
                "INSERT INTO zel.mt_blobs VALUES (1, '\\x01'), (2, '\\x02'), (3, '\\x03'); "
                "INSERT INTO zel.a964 VALUES (1, " +
                big + ", 6), (2, " + (nullable ? "NULL" : "'\\x07'") +
                ", 6), (3, '\\x0a0b0c', 6); INSERT INTO zel.d964 VALUES (1, 0, 6), (2, 0, 6), "
                "(3, 0, 6)"));
            ZE_REGINFO reg = stateMaintTestRoads(964);
            ZES_wstrcpy(reg.table, u"MT_BLOBS");
            insttest::settle();
            vertest::PgAdmin pg;
            // Comparing digests avoids fetching the large value. The coalesce matters because
            // string_agg skips NULL elements: without it a row with a NULL pic would drop out of
            // the text on both sides, and losing that row would go unnoticed.
            const std::string values = "SELECT string_agg(objectid || ':' || "
                                       "coalesce(md5(pic::bytea), 'NULL'), ',' ORDER BY objectid) ";
            // Has to be read before the call, which empties the delta table of state 6.
            const std::string seen = pg.one(values + "FROM zel.a964 WHERE zel_state_id = 6");
            if (save) {
                SaveArgs args(k.c, 6, true);
                ASSERT_EQ(args.save(k.c, reg, 6), 0) << oradrv::toUtf8(k.c->xerr.err_msg1);
            } else {
                // State 6 made the base: every state outside its subtree goes.
                const State high(6, lineageNameOf(6), ancestorsOf(6));
                WCHAR* path = nullptr;
                ASSERT_EQ(DB_state_partial_lineage_string(k.c.get(), &high.info, 0, nullptr, &path),
                          0);
                const int rc = DB_registered_table_make_state_base(k.c.get(), &reg, 6, 0, path,
                                                                   u"0,1,2,3,4,5,7");
                std::free(path);
                ASSERT_EQ(rc, 0) << oradrv::toUtf8(k.c->xerr.err_msg1);
            }
            db_transaction_commit(k.c.get());
            insttest::settle();
            EXPECT_EQ(pg.one(values + "FROM zel.mt_blobs"), seen);
            // The pattern of 16 hex digits is 8 bytes, and repeated 458752 times it gives 3670016
            // bytes. A value cut off at a buffer or piece boundary would show here.
            EXPECT_EQ(pg.one("SELECT length(pic::bytea) FROM zel.mt_blobs WHERE objectid = 1"),
                      "3670016");
            EXPECT_EQ(pg.one("SELECT COUNT(*) FROM zel.a964 WHERE zel_state_id = 6"), "0");
        }
}

// ---- Refusals and failures half way --------------------------------------------------

TEST(StateMaintenance, ARefusedOrFailingCallLeavesTheTablesAsTheyWere) {
    ORA_NEED_PG();
    const std::u16string trimmed = u"0,1,2,3,5,6";
    const struct {
        const char* what;
        const char* match; // the statement that fails (null: none)
        int rc;
    } cases[] = {
        // The last statement, whose commit would have made the rest stand.
        {"base: the final update of the deletes", "UPDATE ZEL.D961 SET    ZEL_STATE_ID = 0", -51},
        {"base: the insert of the versions", "INSERT INTO ZEL.RS_ROADS SELECT", -51},
        {"trim: the final delete of the marks", "DELETE FROM ZEL.D961 WHERE deleted_at", -51},
        {"trim: the re-dated marks", "UPDATE ZEL.D961 SET deleted_at", -51},
        {"save: the last delete of the marks", "DELETE FROM ZEL.D961 WHERE DELETED_AT", -51},
        {"save: the updated rows", "UPDATE ZEL.RS_ROADS b SET", -51},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        StateMaintTestCluster k({{oradrv::FaultKind::Execute, 1, 1555, t.match}});
        ASSERT_TRUE(k.ready);
        vertest::PgAdmin pg;
        const std::vector<std::string> before = snapshot(pg);
        const ZE_REGINFO reg = stateMaintTestRoads();
        int rc = 0;
        // The start of the description chooses the call: "save", "base", and anything else runs
        // the trim. A new case has to begin with the right word.
        if (std::string(t.what).rfind("save", 0) == 0) {
            SaveArgs args(k.c, 7, true);
            rc = args.save(k.c, reg, 7);
        } else if (std::string(t.what).rfind("base", 0) == 0) {
            // The lineage name is given directly as 1, the name that states 4 and 7 share.
            const State high(4, 1, ancestorsOf(4));
            WCHAR* path = nullptr;
            ASSERT_EQ(DB_state_partial_lineage_string(k.c.get(), &high.info, 0, nullptr, &path), 0);
            rc = DB_registered_table_make_state_base(k.c.get(), &reg, 4, 0, path, trimmed.c_str());
            std::free(path);
        } else {
            const State high(7, 1, ancestorsOf(7));
            StateMaintTestSubquery s1, s2, s3, s4;
            s1.q.bind_suffix = '1';
            s1.q.use_binds = 1;
            s2.q.bind_suffix = '2';
            s2.q.use_binds = 1;
            ASSERT_EQ(DB_state_partial_lineage_subquery(k.c.get(), &high.info, 2, &s1.q), 0);
            ASSERT_EQ(DB_state_partial_lineage_subquery(k.c.get(), &high.info, 2, &s2.q), 0);
            s3.literal('3', "2,4");
            s4.literal('4', "2,4");
            rc = DB_registered_table_trim_states(k.c.get(), &reg, 7, 2, nullptr, u"2,4", &s1.q,
                                                 &s2.q, &s3.q, &s4.q);
        }
        EXPECT_EQ(rc, t.rc);
        // The injected error number must come back unchanged in the connection's error record,
        // next to the layer's own return code.
        EXPECT_EQ(k.c->xerr.ext_error, 1555);
        insttest::settle();
        EXPECT_EQ(snapshot(pg), before);
    }
    // A registration without its delta tables is refused with the table's
    // code, and the business table stays.
    StateMaintTestCluster k;
    // A second cluster without a fault plan, so that the codes below come from the checks of the
    // calls themselves.
    ASSERT_TRUE(k.ready);
    vertest::PgAdmin pg;
    const std::vector<std::string> before = snapshot(pg);
    const ZE_REGINFO other = stateMaintTestRoads(962);
    const State high(4, 1, ancestorsOf(4));
    WCHAR* path = nullptr;
    ASSERT_EQ(DB_state_partial_lineage_string(k.c.get(), &high.info, 0, nullptr, &path), 0);
    EXPECT_EQ(DB_registered_table_make_state_base(k.c.get(), &other, 4, 0, path, trimmed.c_str()),
              -37);
    std::free(path);
    // Registration 962 still has no delta tables, yet the answer is the pointer error and not -37,
    // so the null path is noticed before the tables are looked for.
    EXPECT_EQ(
        DB_registered_table_make_state_base(k.c.get(), &other, 4, 0, nullptr, trimmed.c_str()),
        ZE_INVALID_POINTER);
    EXPECT_EQ(DB_registered_table_trim_states(k.c.get(), &other, 4, 1, nullptr, u"1", nullptr,
                                              nullptr, nullptr, nullptr),
              ZE_INVALID_POINTER);
}

// A save while a version uses a state of another branch that modified the
// table goes ahead (the state-tree repair is asked about that state): the
// saved rows are the base, and that state keeps its own edits, seeing every
// row once.
TEST(StateMaintenance, ASaveBesideAnotherVersionsBranchLeavesThatBranchItsOwnRowsOnce) {
    ORA_NEED_PG();
    StateMaintTestCluster k;
    ASSERT_TRUE(k.ready);
    // Version V sits on state 5, and the next insert records that 5 modified registration 961.
    // Both are committed before the save, which must still succeed.
    ASSERT_EQ(insttest::as(k.c, "INSERT INTO ZEL.VERSIONS VALUES ('V', 'ZEL', 1, 0, 5)"), 0);
    ASSERT_EQ(insttest::as(k.c, "INSERT INTO ZEL.MVTABLES_MODIFIED VALUES (5, 961)"), 0);
    db_transaction_commit(k.c.get());
    const ZE_REGINFO reg = stateMaintTestRoads();
    SaveArgs args(k.c, 7, true);
    ASSERT_EQ(args.save(k.c, reg, 7), 0) << oradrv::toUtf8(k.c->xerr.err_msg1);
    db_transaction_commit(k.c.get());
    vertest::PgAdmin pg;
    std::vector<std::string> base;
    for (const auto& [row, v] : k.model.seen.at(7))
        base.push_back(std::to_string(row) + "|" + std::to_string(v.first));
    std::vector<std::string> got = pg.rows("SELECT objectid, val FROM zel.rs_roads");
    std::sort(base.begin(), base.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, base);
    // State 5 (lineage 0, 1, 3, 5) sees each row once: its own update of row
    // 5 and its delete of base row 4 stand, the rows only the saved lineage
    // wrote (12) come from the base.
    int rc = 0;
    const std::set<Row> seen =
        stateMaintTestRowsSeen(k.c, 5, lineageNameOf(5), ancestorsOf(5), &rc);
    ASSERT_EQ(rc, 0);
    // Keyed by row id only. If the filter gave a row twice with different values or version
    // states, the set would keep both but the map only one, and the size comparison below would
    // fail. That covers what the duplicate check in stateMaintTestRowsSeen cannot see.
    std::map<int32_t, int32_t> value;
    for (const Row& r : seen)
        value[std::get<0>(r)] = std::get<1>(r);
    EXPECT_EQ(value.size(), seen.size());
    EXPECT_EQ(value.at(5), 505);
    EXPECT_EQ(value.count(4), 0u);
    EXPECT_EQ(value.at(12), 1207);
}
