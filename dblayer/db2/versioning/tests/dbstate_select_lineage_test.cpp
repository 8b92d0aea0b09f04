// Lineage and state-list texts on a database of their own: a small state
// tree in STATE_LINEAGES, and every text run through the call layer; the
// states it selects are checked against plain sets made from the tree's
// parents (a state's lineage: itself and its ancestors). State lists are
// checked against the ids given, the predefined change queries against
// PostgreSQL's own grouping of the adds and deletes tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Db2OwnDb.h"
#include "Db2StateTree.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dblog.h"
#include "dbstate_list.h"
#include "dbstate_select_lineage.h"
#include "dbstream.h"
#include "zeldata.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

using db2test::narrow;
using db2test::w;

namespace {

// The ordering matters as well as the uniqueness: the largest id comes last, which the sublineage
// test uses to find the nearest shared state. Duplicate rows collapse, so a comparison does not
// notice how often a text returns a state.
typedef std::set<int64_t> LinIds;

using db2test::kTreeName;
using db2test::kTreeParent;
using db2test::treeAncestors;
using db2test::treeLineageRows;
using db2test::treeStateOf;

// treeAncestors leaves the state itself out, so it is added here. State 5 gives {0, 1, 2, 5}.
LinIds linLineageOf(int64_t id) {
    std::vector<int64_t> a = treeAncestors(id);
    LinIds out(a.begin(), a.end());
    out.insert(id);
    return out;
}

// Holds the database, the connection and the log set-up of one test. Members are destroyed in
// reverse order, so own goes before db, and the destructor body runs before either of them while
// conn still points at a live record.
struct LinEnv {
    db2test::OwnDb db;
    std::unique_ptr<db2test::OwnConn> own;
    _DB_ConnectionRecord* conn = nullptr;
    // Set only when DB_log_init returned 0. The destructor ends and releases the logs on this
    // condition, so an open that failed earlier does not tear down what was never set up.
    bool logs = false;

    // Fills the lineage table before the tested connection is made, and stops with false at the
    // first step that fails. The grant to PUBLIC opens the table to the role that the connection
    // uses.
    bool open() {
        if (!db.ok)
            return false;
        if (!db.exec("CREATE TABLE IF NOT EXISTS zel.state_lineages (lineage_name bigint NOT "
                     "NULL, lineage_id bigint NOT NULL); INSERT INTO zel.state_lineages VALUES " +
                     treeLineageRows() + "; GRANT ALL ON zel.state_lineages TO PUBLIC"))
            return false;
        own.reset(new db2test::OwnConn(db));
        conn = own->get();
        ZES_wstrcpy(conn->current_user, u"ZEL");
        conn->server_id = 4243;
        logs = DB_log_init(conn) == 0;
        return logs;
    }
    ~LinEnv() {
        if (conn != nullptr && logs) {
            DB_log_end(conn);
            db_log_release(conn);
        }
    }
};

#define LIN_ENV(env)                                                                               \
    DB2_NEED_PG();                                                                                 \
    LinEnv env;                                                                                    \
    ASSERT_TRUE(env.db.ok) << env.db.why;                                                          \
    ASSERT_TRUE(env.open())

// The first column of every row of a text, with BIGINT markers bound in
// order; {-1} when the text fails.
LinIds linRun(_DB_ConnectionRecord* conn, const std::u16string& text,
              std::vector<int64_t> binds = {}) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int64_t value = 0;
    db2cli::SQLLEN ind = 0;
    // Indicators and values are bound by address, so both vectors must keep their storage until
    // the statement has run. This one gets its full size here, and binds is a copy that does not
    // grow.
    std::vector<db2cli::SQLLEN> bind_ind(binds.size(), 0);
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    for (size_t i = 0; rc == 0 && i < binds.size(); ++i)
        rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_SBIGINT, db2cli::SQL_BIGINT, 0, &binds[i], 0,
                                &bind_ind[i]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, db2cli::SQL_C_SBIGINT, &value, sizeof value, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    LinIds out;
    // Each fetch overwrites value, so it is stored before the next one. The loop ends on the first
    // nonzero rc, which is the end of the rows or an error.
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
        out.insert(value);
    db_cli_free(&def);
    // A failure in prepare, bind, define or execute also arrives here with its own rc. The answer
    // {-1} matches no set of states, so a broken text cannot pass for one that selects nothing.
    if (rc != DB_CLI_END_OF_ROWS)
        out = LinIds{-1};
    return out;
}

// Takes ownership: the text is copied and then freed, so the caller's pointer is dangling
// afterwards. A null text becomes an empty string.
std::u16string linTake(WCHAR* text) {
    std::u16string s = text == nullptr ? u"" : std::u16string(text);
    std::free(text);
    return s;
}

// Callback for DB_state_list_string that writes the ids in the order given, with commas and no
// blanks: 3, 6, 9 becomes "3,6,9". The text is a fresh duplicate, which the receiver has to free.
int linWriter(const int64_t* ids, int32_t count, WCHAR** text) {
    std::string s;
    for (int32_t i = 0; i < count; ++i)
        s += (i ? "," : "") + std::to_string(ids[i]);
    const std::u16string u = w(s);
    *text = ZES_wstrdup(u.c_str());
    return 0;
}

const std::vector<int64_t> kLinStates = {0, 1, 2, 3, 4, 5};

} // namespace

// The last argument selects where the call records its condition: 4 fills state_lineage_a and 5
// fills state_lineage_b, while the returned text is a complete SELECT. For state 3 the literal
// condition is " SL.lineage_name = 3 AND SL.lineage_id <= 3 ", where the upper bound cuts the
// named lineage off at the state itself.
TEST(Db2LineageTexts, LineageOfEachStateInBothFormsAndItsValueSet) {
    LIN_ENV(env);
    for (int64_t id : kLinStates) {
        SCOPED_TRACE(id);
        auto s = treeStateOf(id);
        WCHAR* text = nullptr;
        ASSERT_EQ(DB_state_lineage_string(env.conn, &s->info, nullptr, 0, &text, 0, 0, 4), 0);
        const std::u16string literal = linTake(text);
        EXPECT_EQ(linRun(env.conn, literal), linLineageOf(id));
        EXPECT_EQ(narrow(env.conn->state_lineage_a.text.text),
                  " SL.lineage_name = " + std::to_string(kTreeName.at(id)) +
                      " AND SL.lineage_id <= " + std::to_string(id) + " ");
        ASSERT_EQ(DB_state_lineage_string(env.conn, &s->info, nullptr, 0, &text, 1, 0, 5), 0);
        const std::u16string marked = linTake(text);
        EXPECT_EQ(narrow(marked.c_str()), "SELECT  l.lineage_id FROM ZEL.state_lineages l WHERE "
                                          "l.lineage_name = ? AND l.lineage_id <= ?");
        // The values go in the order of the markers, the lineage name first and then the state id.
        // The recorded values[0] and values[1] keep the same order.
        EXPECT_EQ(linRun(env.conn, marked, {kTreeName.at(id), id}), linLineageOf(id));
        EXPECT_EQ(narrow(env.conn->state_lineage_b.text.text),
                  " SL.lineage_name = ? AND SL.lineage_id <= ? ");
        EXPECT_EQ(env.conn->state_lineage_b.values[0], kTreeName.at(id));
        EXPECT_EQ(env.conn->state_lineage_b.values[1], id);
    }
    // Selector 6: the text alone.
    auto s = treeStateOf(3);
    // 77 is a mark that no state in the tree would write. If it survives the call, selector 6 has
    // left the recorded values alone.
    env.conn->state_lineage_a.values[1] = 77;
    WCHAR* text = nullptr;
    ASSERT_EQ(DB_state_lineage_string(env.conn, &s->info, nullptr, 0, &text, 1, 0, 6), 0);
    std::free(text);
    EXPECT_EQ(env.conn->state_lineage_a.values[1], 77);
}

TEST(Db2LineageTexts, SublineagesAndPastSublineagesOfEveryPair) {
    LIN_ENV(env);
    for (int64_t a : kLinStates) {
        for (int64_t b : kLinStates) {
            SCOPED_TRACE(std::to_string(a) + " against " + std::to_string(b));
            auto sa = treeStateOf(a), sb = treeStateOf(b);
            // Splits A's lineage into what B shares and what only A has. For A = 5 and B = 2 the
            // shared part is {0, 1, 2} and A's own part is {5}; with the two swapped, A's own part
            // is empty.
            const LinIds la = linLineageOf(a), lb = linLineageOf(b);
            LinIds only_a, shared;
            for (int64_t x : la)
                (lb.count(x) ? shared : only_a).insert(x);
            // -7 shows whether the call wrote the common state. When A lies on B's lineage there
            // is no sublineage, and both the null text and the untouched -7 are expected.
            int64_t common = -7;
            WCHAR* text = nullptr;
            ASSERT_EQ(DB_state_sublineage_string(env.conn, &sa->info, &sb->info, nullptr, 0,
                                                 &common, &text, 0, 2),
                      0);
            if (only_a.empty()) {
                EXPECT_EQ(text, nullptr);
                EXPECT_EQ(common, -7);
            } else {
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(linRun(env.conn, linTake(text)), only_a);
                // Ids grow from parent to child, so the largest shared id is the state where the
                // two lineages part. The same id is recorded as the third value of
                // state_sublineage_b.
                EXPECT_EQ(common, *shared.rbegin());
                EXPECT_EQ(env.conn->state_sublineage_b.values[2], common);
            }
            ASSERT_EQ(DB_state_past_sublineage_string(env.conn, &sa->info, &sb->info, nullptr, 0, 0,
                                                      &text),
                      0);
            // A on B's lineage: its treeAncestors, nothing when they are the
            // base state alone; else what both lineages share.
            LinIds want = shared;
            // For A = 2 and B = 5 the shared set {0, 1, 2} loses 2 and leaves {0, 1}. For A = 1
            // only {0} would be left, which counts as nothing, so a null text is expected. The
            // clearing does not apply when A is off B's lineage.
            if (lb.count(a)) {
                want.erase(a);
                if (want.size() <= 1)
                    want.clear();
            }
            if (want.empty()) {
                EXPECT_EQ(text, nullptr);
            } else {
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(linRun(env.conn, linTake(text)), want);
            }
        }
    }
    auto s = treeStateOf(2);
    WCHAR* text = nullptr;
    // The place for the common state is required: a null pointer there gives -66, even though two
    // equal states are otherwise accepted.
    EXPECT_EQ(
        DB_state_sublineage_string(env.conn, &s->info, &s->info, nullptr, 0, nullptr, &text, 0, 0),
        -66);
}

TEST(Db2LineageTexts, PartialLineagesAndSubqueries) {
    LIN_ENV(env);
    auto s5 = treeStateOf(5);
    struct Case {
        int64_t start;
        int rc;
        LinIds from, after; // with the start state, without it
    };
    // Start states 0 and 1 lie above state 5 on its lineage. Starting at 5 itself leaves no range,
    // and 3 is not an ancestor of 5, so both give -190.
    for (const Case& c : {Case{0, 0, {0, 1, 2, 5}, {1, 2, 5}}, Case{1, 0, {1, 2, 5}, {2, 5}},
                          Case{5, -190, {}, {}}, Case{3, -190, {}, {}}}) {
        SCOPED_TRACE(c.start);
        // Starts as a non-null dummy so that the check after a refused call proves the callee set
        // it to null.
        WCHAR* text = reinterpret_cast<WCHAR*>(1);
        ASSERT_EQ(DB_state_partial_lineage_string(env.conn, &s5->info, c.start, nullptr, &text),
                  c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(text, nullptr);
        } else {
            EXPECT_EQ(linRun(env.conn, linTake(text)), c.from);
        }
        for (int32_t markers : {0, 1}) {
            _DB_ListSubquery q{};
            q.use_binds = markers;
            ASSERT_EQ(DB_state_partial_lineage_subquery(env.conn, &s5->info, c.start, &q), c.rc);
            _DB_ListSubquery r{};
            r.use_binds = markers;
            ASSERT_EQ(DB_state_partial_sublineage_subquery(env.conn, &s5->info, c.start, &r), c.rc);
            if (c.rc != 0) {
                EXPECT_EQ(q.sql, nullptr);
                continue;
            }
            EXPECT_EQ(q.start_id, c.start);
            EXPECT_EQ(q.state_id, 5);
            std::vector<int64_t> binds;
            // The markers of both subqueries take the lineage name, the end state and then the
            // start state. The text that leaves the start state out has the same three, so one
            // list of values serves both.
            if (markers)
                binds = {q.lineage_name, q.state_id, q.start_id};
            EXPECT_EQ(linRun(env.conn, linTake(q.sql), binds), c.from);
            EXPECT_EQ(linRun(env.conn, linTake(r.sql), binds), c.after);
        }
    }
    for (int32_t markers : {0, 1}) {
        SCOPED_TRACE(markers);
        auto s3 = treeStateOf(3);
        _DB_ListSubquery q{};
        q.use_binds = markers;
        // The full lineage has no start state, so a value already in start_id has to come through
        // unchanged.
        q.start_id = 99;
        ASSERT_EQ(DB_state_lineage_subquery(env.conn, &s3->info, &q), 0);
        EXPECT_EQ(q.start_id, 99);
        EXPECT_EQ(linRun(env.conn, linTake(q.sql),
                         markers ? std::vector<int64_t>{3, 3} : std::vector<int64_t>{}),
                  linLineageOf(3));
        // With markers, the text for these two ids takes three values, bound as 0, 2 and 1;
        // without markers it takes none. Both forms must select just 1 and 2.
        const int64_t ids[] = {1, 2};
        _DB_ListSubquery l{};
        l.use_binds = markers;
        ASSERT_EQ(DB_state_list_subquery(env.conn, ids, 2, 0, &l), 0);
        EXPECT_EQ(linRun(env.conn, linTake(l.sql),
                         markers ? std::vector<int64_t>{0, 2, 1} : std::vector<int64_t>{}),
                  (LinIds{1, 2}));
    }
}

TEST(Db2LineageTexts, LongStateListsPassThroughALogFile) {
    LIN_ENV(env);
    // A bound above 150 would keep the list of 150 ids inline, and the loop below expects that
    // list to go through a log file.
    if (db_state_list_threshold() > 150)
        GTEST_SKIP() << "ZELTHRESHOLD raises the bound";
    std::vector<int64_t> ids;
    for (int64_t i = 1; i <= 200; ++i)
        ids.push_back(i * 3);
    WCHAR* text = nullptr;
    // Short lists and lists beyond the 32-bit range stay inline.
    ASSERT_EQ(DB_state_list_string(env.conn, ids.data(), 149, linWriter, &text), 0);
    EXPECT_EQ(narrow(text).substr(0, 8), "3,6,9,12");
    DB_state_list_string_free(env.conn, text);
    std::vector<int64_t> big = ids;
    // 2147483648 is one more than the largest signed 32-bit integer. That single id keeps a list
    // of 200 inline, although its length alone would send it to a log file.
    big[100] = 2147483648LL;
    ASSERT_EQ(DB_state_list_string(env.conn, big.data(), 200, linWriter, &text), 0);
    EXPECT_NE(narrow(text).find("2147483648"), std::string::npos);
    DB_state_list_string_free(env.conn, text);
    EXPECT_EQ(env.conn->state_list_log_exists, 0);

    std::u16string first_name;
    for (int32_t count : {150, 200}) {
        SCOPED_TRACE(count);
        ASSERT_EQ(DB_state_list_string(env.conn, ids.data(), count, linWriter, &text), 0)
            << narrow(env.conn->xerr.err_msg1);
        EXPECT_EQ(narrow(text).substr(0, 27), "SELECT DISTINCT zel_row_id ");
        // The text is a whole SELECT, so it is wrapped as a derived table whose column is named x.
        // Running it shows that the log file holds the first count ids, no more and no fewer.
        EXPECT_EQ(linRun(env.conn, w("SELECT x FROM (") + text + u") t (x)"),
                  LinIds(ids.begin(), ids.begin() + count));
        // Only the text is freed here. DB_state_list_string_free would drop the log file too, and
        // the next round needs it in place to show that a new list replaces it.
        std::free(text);
        ASSERT_EQ(env.conn->state_list_log_exists, 1);
        if (first_name.empty()) {
            first_name = env.conn->state_list_log->logfile_name;
        } else {
            // The second list replaced the first log file.
            _ZE_LogFile r;
            EXPECT_EQ(DB_log_get_by_name(env.conn, first_name.c_str(), &r), -43);
            EXPECT_NE(first_name, std::u16string(env.conn->state_list_log->logfile_name));
        }
    }
    const std::u16string last = env.conn->state_list_log->logfile_name;
    // With a null text the call still drops the connection's log file: the flag returns to 0 and a
    // lookup by the old name gives -43.
    ASSERT_EQ(DB_state_list_string_free(env.conn, nullptr), 0);
    EXPECT_EQ(env.conn->state_list_log_exists, 0);
    _ZE_LogFile r;
    EXPECT_EQ(DB_log_get_by_name(env.conn, last.c_str(), &r), -43);
}

TEST(Db2LineageTexts, PredefinedChangeQueries) {
    LIN_ENV(env);
    // The rows of states 1 and 3 are decoys. State 1 is the excluded start and state 3 is off the
    // lineage, so kind 1 has to find objects 1, 2 and 4, and kind 2 has to find 1 and 7.
    ASSERT_TRUE(env.db.exec(
        "CREATE TABLE zel.a9 (objectid integer, val integer, zel_state_id bigint); "
        "CREATE TABLE zel.d9 (zel_deletes_row_id integer, zel_state_id bigint, deleted_at bigint); "
        "INSERT INTO zel.a9 VALUES (1,1,1),(1,2,2),(2,1,2),(3,1,3),(4,1,5),(4,2,1); "
        "INSERT INTO zel.d9 VALUES (1,0,2),(7,0,1),(7,1,5),(8,0,3); "
        "GRANT ALL ON zel.a9, zel.d9 TO PUBLIC"));
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.id = 9;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"T9");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    _DB_StreamRecord stream;
    std::memset(&stream, 0, sizeof stream);
    stream.conn = env.conn;
    WCHAR* text = reinterpret_cast<WCHAR*>(1);
    // Kind 4 is refused with -210, and the dummy pointer must have been replaced by null.
    EXPECT_EQ(DB_registered_table_make_predefined_query(nullptr, &stream, &reg, nullptr, 4, &text),
              -210);
    EXPECT_EQ(text, nullptr);
    // The lineage of state 5 after state 1: states 2 and 5.
    const std::vector<int64_t> binds = {0, 1, 5};
    struct Case {
        int32_t kind;
        const char* reference;
    };
    for (const Case& c :
         {Case{1, "SELECT DISTINCT objectid FROM zel.a9 WHERE zel_state_id IN (2, 5)"},
          Case{2, "SELECT DISTINCT zel_deletes_row_id FROM zel.d9 WHERE deleted_at IN (2, 5)"}}) {
        for (int32_t wide : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(wide));
            env.conn->int64_types = wide;
            ASSERT_EQ(DB_registered_table_make_predefined_query(nullptr, &stream, &reg, nullptr,
                                                                c.kind, &text),
                      0);
            const std::u16string q = linTake(text);
            // The cast to INTEGER appears only while int64_types is 0; the rows selected are the
            // same either way.
            EXPECT_EQ(narrow(q.c_str()).find("AS INTEGER") != std::string::npos, wide == 0);
            LinIds want;
            const std::string rows = env.db.rows(c.reference);
            // Reads ids separated by blanks. At the last one find returns npos; substr then stops
            // at the end of the string, and at is moved to the end to finish the loop.
            for (size_t at = 0; at < rows.size();) {
                const size_t end = rows.find(' ', at);
                want.insert(std::stoll(rows.substr(at, end - at)));
                at = end == std::string::npos ? rows.size() : end + 1;
            }
            EXPECT_EQ(linRun(env.conn, q, binds), want);
            // Guards the comparison above: two empty sets would be equal without proving anything.
            EXPECT_FALSE(want.empty());
        }
    }
}
