// Duplicate rows and redundant delete entries of a multiversioned table on
// the test cluster: the state tree and the edits of the replay model in
// bob's instance, delete entries taken away (rows then show twice or three
// times) and repeated (redundant); the fix, the removal, the counts and the
// state-tree repair and diagnosis with a version selection bring every state
// back to what the model says it sees, read through the standard version
// filter. And the texts of the four query forms.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "VersionedInstanceEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbconn.h"
#include "dblog_io.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbs_state_tables.h"
#include "dbstate_read.h"
#include "dbstate_select.h"
#include "dbstate_tree_dups.h"
#include "dbstate_tree_tables.h"
#include "zeldata.h"

namespace {

using dbtest::S;
using dbtest::W;
using vertest::ancestorsOf;
using vertest::kTree;
using vertest::Row;
using vertest::TreeState;
using Model = vertest::ReplayModel;

constexpr int kReg = 12;
const char16_t kTable[] = u"BOB.DP_ROADS";
const char16_t kAdds[] = u"BOB.A12";
const char16_t kDeletes[] = u"BOB.D12";

ZE_REGINFO roads() {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = kReg;
    ZES_wstrcpy(reg.owner, u"BOB");
    ZES_wstrcpy(reg.table, u"DP_ROADS");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    reg.flags = DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE | DB_REG_MULTIVERSION;
    return reg;
}

// Delete entries (ZEL_STATE_ID, row, DELETED_AT) the model writes and the
// faults take away: state 1's update of base row 1 and state 6's of base
// row 6 (each row then shows twice there), and both updates of row 5 in
// states 3 and 5 (three times in state 5).
const std::tuple<int64_t, int32_t, int64_t> kTakenAway[] = {
    {0, 1, 1}, {0, 6, 6}, {0, 5, 3}, {3, 5, 5}};
// Entries that delete a row version its lineage deleted already (state 2
// updated state 1's version of row 1).
const std::tuple<int64_t, int32_t, int64_t> kRedundant[] = {{1, 1, 4}, {1, 1, 7}};

// The versions of the instance: name, state.
const std::pair<const char*, int64_t> kVersions[] = {{"DEFAULT", 0}, {"V1", 1}, {"V5", 5},
                                                     {"V5B", 5},     {"V6", 6}, {"V7", 7}};

int64_t nameOf(int64_t id) {
    for (const TreeState& t : kTree)
        if (t.id == id)
            return t.lineage_name;
    return -1;
}

std::string deletesText(const std::set<std::tuple<int64_t, int32_t, int64_t>>& d) {
    std::string out;
    for (const auto& [state, row, at] : d)
        out += "(" + std::to_string(state) + "," + std::to_string(row) + "," + std::to_string(at) +
               ")";
    return out;
}

// bob's instance with the state tree, DP_ROADS (registration 12) and its
// delta tables as the model's edits leave them less the faults.
struct Tree {
    insttest::Layer c;
    Model model;
    bool ready = false;
    Tree() {
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        vertest::emptySchema();
        if (!insttest::connectAs(c, "bob"))
            return;
        ZES_wstrcpy(c->session_user, u"BOB");
        c->zel_id = 4711;
        vertest::makeInstance(c);
        if (::testing::Test::HasFatalFailure())
            return;
        insttest::Storage st;
        if (DBS_table_locks_create(c.get(), st.p) != 0 || DB_log_init(c.get()) != 0)
            return;
        std::vector<std::string> sql = {
            "DELETE FROM TABLE_REGISTRY",
            "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, rowid_column, "
            "description, object_flags, registration_date, config_keyword, minimum_id) VALUES "
            "(12, 'DP_ROADS', 'BOB', 'OBJECTID', NULL, 11, 0, 'DEFAULTS', 1)",
            "CREATE TABLE DP_ROADS (objectid INTEGER NOT NULL, val INTEGER)",
            "CREATE TABLE A12 (objectid INTEGER NOT NULL, val INTEGER, zel_state_id INTEGER NOT "
            "NULL)",
            "CREATE TABLE D12 (zel_deletes_row_id INTEGER NOT NULL, zel_state_id INTEGER NOT "
            "NULL, deleted_at INTEGER NOT NULL)",
        };
        std::set<std::pair<int64_t, int64_t>> lineages;
        for (const TreeState& s : kTree) {
            if (s.id > 1)
                sql.push_back("INSERT INTO STATES (state_id, owner, creation_time, closing_time, "
                              "parent_state_id, lineage_name) VALUES (" +
                              std::to_string(s.id) + ", 'BOB', SYSDATE, SYSDATE, " +
                              std::to_string(s.parent) + ", " + std::to_string(s.lineage_name) +
                              ")");
            for (int64_t a : ancestorsOf(s.id))
                lineages.emplace(s.lineage_name, a);
            lineages.emplace(s.lineage_name, s.id);
        }
        for (const auto& [name, id] : lineages)
            if (!(name == id && id <= 1))
                sql.push_back("INSERT INTO STATE_LINEAGES (lineage_name, lineage_id) VALUES (" +
                              std::to_string(name) + ", " + std::to_string(id) + ")");
        int id = 1;
        for (const auto& [name, state] : kVersions)
            sql.push_back(std::string("INSERT INTO VERSIONS (name, owner, version_id, status, "
                                      "state_id, description, creation_time) VALUES ('") +
                          name + "', 'BOB', " + std::to_string(id++) + ", 1, " +
                          std::to_string(state) + ", NULL, SYSDATE)");
        for (int32_t r = 1; r <= 6; ++r)
            sql.push_back("INSERT INTO DP_ROADS VALUES (" + std::to_string(r) + ", " +
                          std::to_string(r * 100) + ")");
        for (const Row& a : model.adds)
            sql.push_back("INSERT INTO A12 VALUES (" + std::to_string(std::get<0>(a)) + ", " +
                          std::to_string(std::get<1>(a)) + ", " + std::to_string(std::get<2>(a)) +
                          ")");
        std::set<std::tuple<int64_t, int32_t, int64_t>> planted(model.deletes.begin(),
                                                                model.deletes.end());
        for (const auto& t : kTakenAway)
            EXPECT_EQ(planted.erase(t), 1u);
        planted.insert(std::begin(kRedundant), std::end(kRedundant));
        for (const auto& [state, row, at] : planted)
            sql.push_back("INSERT INTO D12 VALUES (" + std::to_string(row) + ", " +
                          std::to_string(state) + ", " + std::to_string(at) + ")");
        for (const std::string& s : sql)
            if (insttest::as(c, s.c_str()) != 0) {
                ADD_FAILURE() << s;
                return;
            }
        ready = true;
    }
    ~Tree() {
        db_state_reads_free(c.get());
        DB_log_end(c.get());
        db_transaction_commit(c.get());
        db_state_select_release(c.get());
        vertest::release(c);
        vertest::resetSchema();
        db_oci_set_session_factory(nullptr);
    }

    // The delete entries of D12.
    std::set<std::tuple<int64_t, int32_t, int64_t>> deletes() {
        std::set<std::tuple<int64_t, int32_t, int64_t>> out;
        vertest::PgAdmin pg;
        for (const std::string& r :
             pg.rows("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM bob.d12")) {
            long long s = 0, at = 0;
            int row = 0;
            std::sscanf(r.c_str(), "%lld|%d|%lld", &s, &row, &at);
            out.emplace(s, row, at);
        }
        return out;
    }
    std::set<std::tuple<int64_t, int32_t, int64_t>> modelDeletes() const {
        return {model.deletes.begin(), model.deletes.end()};
    }

    // The rows the standard version filter reads in the state.
    std::multiset<Row> seen(int64_t state, int* rc) {
        return vertest::standardRows(c, kTable, u"BOB", kReg, state, nameOf(state),
                                     state == 0 ? std::vector<int64_t>{} : ancestorsOf(state), rc);
    }

    // Every state of the tree reads what the model says it sees; the states
    // that read otherwise, "" when none.
    std::string statesOffModel() {
        std::string off;
        for (const TreeState& s : kTree) {
            int rc = -1;
            const std::multiset<Row> got = seen(s.id, &rc);
            EXPECT_EQ(rc, 0) << s.id;
            const std::set<Row> want = model.rowsOf(s.id);
            if (got != std::multiset<Row>(want.begin(), want.end()))
                off += (off.empty() ? "" : ",") + std::to_string(s.id);
        }
        return off;
    }
};

} // namespace

TEST(StateTreeDups, TheFourFormsAreOneLineEachBuildingLineWithZelprettysql) {
    dbtest::LayerConn conn;
    ASSERT_TRUE(dbtest::connectFake(conn, {}));
    ZES_wstrcpy(conn->instance_owner, u"BOB");
    const ZE_REGINFO reg = roads();
    _ZE_LogFile log;
    std::memset(&log, 0, sizeof log);
    ZES_loginfo_initialize(&log);
    ZES_wstrcpy(log.logfile_name, u"BOB.XX1_1");
    log.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
    log.logfile_data_id = 77;
    // Lines per form, and a line of each as it stands.
    const struct {
        int form;
        size_t lines;
        const char* line;
    } kCases[] = {
        {DB_DUP_FORM_IDS, 29,
         "a.OBJECTID = ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = ZEL_STATE_ID) AND "},
        {DB_DUP_FORM_LOG_ROWS, 36, "ORDER BY V__12.OBJECTID ASC,V__12.ZEL_STATE_ID DESC"},
        {DB_DUP_FORM_IDS_NOT_IN, 27, "WHERE (a.OBJECTID,a.ZEL_STATE_ID) NOT IN "},
        {DB_DUP_FORM_REDUNDANT, 36, "dsec2.DELETED_AT = 0) dels "},
    };
    for (const auto& k : kCases) {
        std::u16string pretty, flat;
        for (bool on : {true, false}) {
            vertest::PrettyEnv env(on);
            WCHAR* sql = nullptr;
            ASSERT_EQ(S_make_duplicate_query(conn.get(), &reg, kTable, kAdds, kDeletes, k.form,
                                             &log, &sql),
                      0)
                << k.form;
            (on ? pretty : flat) = S(sql);
            std::free(sql);
        }
        std::vector<std::u16string> lines;
        size_t at = 0;
        for (size_t nl; (nl = pretty.find(u'\n', at)) != std::u16string::npos; at = nl + 1)
            lines.push_back(pretty.substr(at, nl - at));
        EXPECT_EQ(at, pretty.size()) << k.form << ": the last line ends too";
        EXPECT_EQ(lines.size(), k.lines) << k.form;
        EXPECT_NE(std::find(lines.begin(), lines.end(), W(k.line)), lines.end()) << k.line;
        EXPECT_EQ(vertest::replaceAll(pretty, u"\n", u""), flat) << k.form;
        EXPECT_EQ(flat.find(u'\n'), std::u16string::npos);
    }
    // Form 2 reads the log file's rows of its data id.
    vertest::PrettyEnv env(true);
    WCHAR* sql = nullptr;
    ASSERT_EQ(S_make_duplicate_query(conn.get(), &reg, kTable, kAdds, kDeletes,
                                     DB_DUP_FORM_LOG_ROWS, &log, &sql),
              0);
    EXPECT_NE(S(sql).find(u".logfile_data_id = 77\n) LF_ \n"), std::u16string::npos)
        << oradrv::toUtf8(S(sql));
    std::free(sql);
    // Another form gives an empty text; form 2 needs its log file.
    ASSERT_EQ(S_make_duplicate_query(conn.get(), &reg, kTable, kAdds, kDeletes, 5, nullptr, &sql),
              0);
    EXPECT_EQ(S(sql), u"");
    std::free(sql);
    EXPECT_EQ(S_make_duplicate_query(conn.get(), &reg, kTable, kAdds, kDeletes,
                                     DB_DUP_FORM_LOG_ROWS, nullptr, &sql),
              -66);
    EXPECT_EQ(sql, nullptr);
}

TEST(StateTreeDups, FixedAndCleanedVersionsSeeWhatTheReplayModelSays) {
    ORA_NEED_PG();
    Tree t;
    ASSERT_TRUE(t.ready);
    _DB_ConnectionRecord* c = t.c.get();
    const ZE_REGINFO reg = roads();
    // Before: the states whose delete entries went see rows twice.
    EXPECT_EQ(t.statesOffModel(), "1,2,3,4,5,6,7");

    // The duplicates of each version, in either form of the query.
    const int64_t states[] = {1, 5, 5, 6, 7, 0};
    const int64_t names[] = {1, 3, 3, 6, 1, 0};
    for (bool not_in : {false, true}) {
        WCHAR* sql = nullptr;
        ASSERT_EQ(S_make_duplicate_query(c, &reg, kTable, kAdds, kDeletes,
                                         not_in ? DB_DUP_FORM_IDS_NOT_IN : DB_DUP_FORM_IDS, nullptr,
                                         &sql),
                  0);
        std::string found;
        for (size_t i = 0; i < 6; ++i) {
            int64_t *ids = nullptr, *counts = nullptr;
            int32_t rows = -1;
            ASSERT_EQ(S_select_ids_into_arrays(c, sql, 2, 2, states[i], names[i], DB_IDS_CACHED,
                                               &ids, &counts, nullptr, &rows),
                      0)
                << oradrv::toUtf8(S(c->xerr.err_msg1));
            found += std::to_string(states[i]) + ":";
            for (int32_t k = 0; k < rows; ++k)
                found += std::to_string(ids[k]) + "x" + std::to_string(counts[k]) + " ";
            std::free(ids);
            std::free(counts);
        }
        S_release_cached_id_statement(c);
        std::free(sql);
        EXPECT_EQ(found, "1:1x2 5:5x3 5:5x3 6:6x2 7:1x2 0:") << not_in;
    }
    int32_t n = -1;
    ASSERT_EQ(S_check_for_redundant_deletes(c, &reg, kTable, kAdds, kDeletes, states, names, 6, &n),
              0);
    EXPECT_EQ(n, 2);

    // No versions: nothing run, nothing written.
    EXPECT_EQ(db_fix_duplicate_rows(c, &reg, kTable, kAdds, kDeletes, states, names, 0, &n), 0);
    EXPECT_EQ(n, 0);
    // The fix: each older visible version hidden behind the next newer one,
    // once although two versions show row 5's; state 7 hides the base row 1
    // it shows beside state 2's version of it as well (from state 2 on).
    ASSERT_EQ(db_fix_duplicate_rows(c, &reg, kTable, kAdds, kDeletes, states, names, 6, &n), 0)
        << oradrv::toUtf8(S(c->xerr.err_msg1));
    EXPECT_EQ(n, 5);
    std::set<std::tuple<int64_t, int32_t, int64_t>> want = t.modelDeletes();
    want.insert(std::begin(kRedundant), std::end(kRedundant));
    want.emplace(0, 1, 2);
    EXPECT_EQ(deletesText(t.deletes()), deletesText(want));
    EXPECT_EQ(t.statesOffModel(), "");
    // Nothing is left to fix.
    ASSERT_EQ(db_fix_duplicate_rows(c, &reg, kTable, kAdds, kDeletes, states, names, 6, &n), 0);
    EXPECT_EQ(n, 0);

    // The redundant entries go, and what every state sees stays.
    // That one repeats state 1's entry: redundant with the other two.
    ASSERT_EQ(S_delete_redundant_deletes(c, &reg, kTable, kAdds, kDeletes, states, names, 6, &n),
              0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(deletesText(t.deletes()), deletesText(t.modelDeletes()));
    EXPECT_EQ(t.statesOffModel(), "");
    ASSERT_EQ(S_check_for_redundant_deletes(c, &reg, kTable, kAdds, kDeletes, states, names, 6, &n),
              0);
    EXPECT_EQ(n, 0);
    // The log files of the fix are gone.
    vertest::PgAdmin pg;
    EXPECT_EQ(pg.one("SELECT COUNT(*) FROM bob.zel_logfiles"), "0");
}

TEST(StateTreeDups, TheRepairByVersionNameAndForEveryVersion) {
    ORA_NEED_PG();
    Tree t;
    ASSERT_TRUE(t.ready);
    _DB_ConnectionRecord* c = t.c.get();
    auto diagnose = [&](const WCHAR* version, int* rc) {
        return vertest::reportOf(rc, [&](FILE* f) {
            return DB_instance_state_tree_diagnose_tables(c, nullptr, version, f);
        });
    };
    const std::string kClean = "Diagnose Tables: 1 multiversioned tables examined,\n"
                               "                 0 multiversioned tables had orphaned, duplicate, "
                               "missing or redundant rows.\n";
    const std::string kFaulty = "Diagnose Tables: 1 multiversioned tables examined,\n"
                                "                 1 multiversioned tables had orphaned, "
                                "duplicate, missing or redundant rows.\n";
    int rc = -1;
    // Without a version selection no duplicate is looked for.
    EXPECT_EQ(diagnose(nullptr, &rc), kClean);
    EXPECT_EQ(rc, 0);
    // Every version: the rows 1 of states 1 and 7, state 5's row 5 (the
    // state of two versions, examined once) and state 6's row 6; the
    // redundant entries.
    EXPECT_EQ(diagnose(u"*", &rc), "4 duplicate rows found in BOB.DP_ROADS\n"
                                   "2 redundant deletes entries found in BOB.D12 (BOB.DP_ROADS)\n" +
                                       kFaulty);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(diagnose(u"bob.V6", &rc), "1 duplicate rows found in BOB.DP_ROADS\n" + kFaulty);
    // A version at the base state examines nothing; an unknown one fails.
    EXPECT_EQ(diagnose(u"DEFAULT", &rc), kClean);
    EXPECT_EQ(rc, 0);
    diagnose(u"BOB.NOSUCH", &rc);
    EXPECT_EQ(rc, -126);
    EXPECT_EQ(DB_instance_state_tree_repair_tables(c, nullptr, u"NOSUCH"), -126);

    // Repairing by one version's name mends that version alone.
    ASSERT_EQ(DB_instance_state_tree_repair_tables(c, nullptr, u"V6"), 0);
    EXPECT_EQ(t.statesOffModel(), "1,2,3,4,5,7");
    EXPECT_EQ(diagnose(u"V6", &rc), kClean);
    // Every version: the rest. The redundant entries go first; the entry
    // the fix writes for state 7 (from state 2 on) repeats state 1's and goes in the next run.
    ASSERT_EQ(DB_instance_state_tree_repair_tables(c, nullptr, u"*"), 0);
    EXPECT_EQ(t.statesOffModel(), "");
    std::set<std::tuple<int64_t, int32_t, int64_t>> want = t.modelDeletes();
    want.emplace(0, 1, 2);
    EXPECT_EQ(deletesText(t.deletes()), deletesText(want));
    EXPECT_EQ(diagnose(u"*", &rc),
              "1 redundant deletes entries found in BOB.D12 (BOB.DP_ROADS)\n" + kFaulty);
    // The next run, with the duplicate query in its NOT IN form.
    setenv("ZELREPAIR_USE_NOT_IN_QRY", "1", 1);
    struct NotInOff {
        ~NotInOff() { unsetenv("ZELREPAIR_USE_NOT_IN_QRY"); }
    } not_in_off;
    ASSERT_EQ(DB_instance_state_tree_repair_tables(c, nullptr, u"*"), 0);
    EXPECT_EQ(t.statesOffModel(), "");
    EXPECT_EQ(deletesText(t.deletes()), deletesText(t.modelDeletes()));
    EXPECT_EQ(diagnose(u"*", &rc), kClean);
    db_transaction_commit(c);
    vertest::PgAdmin pg;
    EXPECT_EQ(pg.one("SELECT COUNT(*) FROM bob.table_locks"), "0");
    EXPECT_EQ(pg.one("SELECT COUNT(*) FROM bob.zel_logfiles"), "0");
}

TEST(StateTreeDups, IdArraysComeInBatchesAndAFailureReleasesTheCachedStatement) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (int i = 1; i <= 250; ++i)
        rows.push_back({std::to_string(i), std::to_string(int64_t{i} << 33), std::to_string(-i)});
    dbtest::LayerConn conn;
    oradrv::FakeOraSession* fake = dbtest::connectFake(
        conn, {{"FROM ids", 0, {"A", "B", "C"}, rows}, {"FROM broken", 904}, {"INSERT INTO", 0}});
    ASSERT_NE(fake, nullptr);
    _DB_ConnectionRecord* c = conn.get();
    // The cached statement serves two executions of one text; the batches
    // of 100 rows come together whole.
    for (int round = 0; round < 2; ++round) {
        int64_t *a = nullptr, *b = nullptr, *x = nullptr;
        int32_t n = 0;
        ASSERT_EQ(S_select_ids_into_arrays(c, u"SELECT a, b, c FROM ids WHERE s = :bind_value1", 3,
                                           1, 7, 0, DB_IDS_CACHED_REDUNDANT, &a, &b, &x, &n),
                  0);
        ASSERT_EQ(n, 250);
        EXPECT_EQ(a[0], 1);
        EXPECT_EQ(a[249], 250);
        EXPECT_EQ(b[149], int64_t{150} << 33);
        EXPECT_EQ(x[100], -101);
        std::free(a);
        std::free(b);
        std::free(x);
    }
    ASSERT_NE(c->repair_ids, nullptr);
    // A cached statement made for three columns takes no query of two.
    int64_t *a = nullptr, *b = nullptr;
    int32_t n = -1;
    EXPECT_EQ(S_select_ids_into_arrays(c, u"SELECT a, b FROM ids", 2, 0, 0, 0, DB_IDS_CACHED, &a,
                                       &b, nullptr, &n),
              -66);
    S_release_cached_id_statement(c);
    EXPECT_EQ(c->repair_ids, nullptr);
    // Counts out of range; a column without its output.
    EXPECT_EQ(S_select_ids_into_arrays(c, u"SELECT a FROM ids", 0, 0, 0, 0, DB_IDS_OWN, &a, &b,
                                       nullptr, &n),
              -66);
    EXPECT_EQ(S_select_ids_into_arrays(c, u"SELECT a FROM ids", 1, 3, 0, 0, DB_IDS_OWN, &a, &b,
                                       nullptr, &n),
              -66);
    EXPECT_EQ(S_select_ids_into_arrays(c, u"SELECT a FROM ids", 2, 0, 0, 0, DB_IDS_OWN, &a, nullptr,
                                       nullptr, &n),
              ZE_INVALID_POINTER);
    // A failing query: -51 with the DBMS error, nothing handed out, the
    // cached statement no longer prepared.
    EXPECT_EQ(S_select_ids_into_arrays(c, u"SELECT a FROM broken", 1, 0, 0, 0, DB_IDS_CACHED, &a,
                                       nullptr, nullptr, &n),
              -51);
    EXPECT_EQ(c->xerr.ext_error, 904);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(n, 0);
    ASSERT_NE(c->repair_ids, nullptr);
    EXPECT_EQ(c->repair_ids->prepared, 0);
    S_release_cached_id_statement(c);

    // The delete entries go in one array execution, then a commit.
    const unsigned commits = fake->commits();
    const int64_t row_ids[] = {5, 1};
    const int64_t older[] = {0, 3};
    const int64_t newer[] = {3, 5};
    ASSERT_EQ(S_insert_delete_entries(c, u"BOB.D12", row_ids, older, newer, 2), 0);
    ASSERT_FALSE(fake->calls().empty());
    const oradrv::FakeCall& call = fake->calls().back();
    EXPECT_EQ(call.sql, "INSERT INTO BOB.D12 (ZEL_STATE_ID,ZEL_DELETES_ROW_ID,DELETED_AT) VALUES "
                        "(:d1,:d2,:d3)");
    EXPECT_EQ(call.binds,
              (std::vector<std::vector<std::string>>{{"0", "5", "3"}, {"3", "1", "5"}}));
    EXPECT_EQ(fake->commits(), commits + 1);
    // No versions: the fix builds its text and runs nothing.
    const size_t calls = fake->calls().size();
    const ZE_REGINFO reg = roads();
    int32_t recreated = -1;
    EXPECT_EQ(
        db_fix_duplicate_rows(c, &reg, kTable, kAdds, kDeletes, nullptr, nullptr, 0, &recreated),
        0);
    EXPECT_EQ(recreated, 0);
    EXPECT_EQ(fake->calls().size(), calls);
}
