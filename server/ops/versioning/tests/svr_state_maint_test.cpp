// The state tree's maintenance over the command loop, on a multiversioned
// registered table whose states hold the replay model's edits: after a
// merge, a range delete, a save to base, a trim and a compress, the STATES
// and STATE_LINEAGES rows and the rows each remaining state sees (as
// PostgreSQL answers from the adds and deletes tables and the lineages)
// equal the model; refusals leave everything as it was.
#include <gtest/gtest.h>

#include <iterator>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "SvTableServer.h"
#include "SvTestInstance.h"
#include "VersionedTableTestEnv.h"
#include "ZelClientEnv.h"
#include "dbs_lock.h"
#include "dbs_pinfo.h"
#include "dbtrans_io.h"
#include "shared.h"
#include "zelrecords_io.h"

namespace {

using svtest::TableServer;
using vertest::Edit;
using vertest::Row;
using vertest::TreeState;
using zelclient::joinedRows;
using Model = vertest::ReplayModel;

constexpr int64_t T = 9100; // the model's state k is state T + k here
constexpr int64_t m(int64_t k) {
    return k == 0 ? 0 : T + k;
}
constexpr TreeState kMTree[] = {{0, 0, 0},          {m(1), 0, m(1)},    {m(2), m(1), m(1)},
                                {m(3), m(1), m(3)}, {m(4), m(2), m(1)}, {m(5), m(3), m(3)},
                                {m(6), 0, m(6)},    {m(7), m(4), m(1)}};
// One lineage of the same tree.
constexpr TreeState kChain[] = {
    {0, 0, 0}, {m(1), 0, m(1)}, {m(2), m(1), m(1)}, {m(4), m(2), m(1)}, {m(7), m(4), m(1)}};

std::vector<Edit> mappedEdits(int64_t state) {
    std::vector<Edit> out;
    for (const Edit& e : vertest::kEdits)
        if (m(e.state) == state)
            out.push_back({state, e.kind, e.row});
    return out;
}

std::string str(int64_t v) {
    return std::to_string(v);
}

// The rows a state sees: the base rows its lineage did not delete, and the
// versions its lineage wrote and did not delete.
std::set<Row> seen(const std::string& reg, int64_t state) {
    const std::string s = str(state);
    const std::string l = "(SELECT lineage_id FROM zel.state_lineages WHERE lineage_name = "
                          "(SELECT lineage_name FROM zel.states WHERE state_id = " +
                          s + ") AND lineage_id <= " + s + ")";
    std::set<Row> out;
    for (const std::string& r : zelclient::rows(
             "SELECT b.id, b.val, 0 FROM zel.sv_mnt b WHERE NOT EXISTS (SELECT 1 FROM zel.d" + reg +
             " d WHERE d.zel_deletes_row_id = b.id AND d.zel_state_id = 0 AND d.deleted_at IN " +
             l + ") UNION ALL SELECT a.id, a.val, a.zel_state_id FROM zel.a" + reg +
             " a WHERE a.zel_state_id IN " + l + " AND NOT EXISTS (SELECT 1 FROM zel.d" + reg +
             " d WHERE d.zel_deletes_row_id = a.id AND d.zel_state_id = a.zel_state_id AND "
             "d.deleted_at IN " +
             l + ")")) {
        const size_t a = r.find('|'), b = r.find('|', a + 1);
        out.emplace(std::stoi(r.substr(0, a)), std::stoi(r.substr(a + 1, b - a - 1)),
                    std::stoll(r.substr(b + 1)));
    }
    return out;
}

std::set<Row> renamed(const Model::Visible& rows, const std::set<int64_t>& from, int64_t to) {
    std::set<Row> out;
    for (const auto& [row, v] : rows)
        out.emplace(row, v.first, from.count(v.second) ? to : v.second);
    return out;
}

// "id:parent" of the test's states in id order.
std::string tree() {
    std::string out;
    for (const std::string& r : zelclient::rows(
             "SELECT state_id || ':' || parent_state_id FROM zel.states WHERE state_id > " +
             str(T) + " ORDER BY state_id"))
        out += (out.empty() ? "" : ",") + r;
    return out;
}
std::string stateMaintTestLineageOf(int64_t state) {
    std::string out;
    for (const std::string& r :
         zelclient::rows("SELECT lineage_id FROM zel.state_lineages WHERE lineage_name = (SELECT "
                         "lineage_name FROM zel.states WHERE state_id = " +
                         str(state) + ") AND lineage_id < " + str(state) + " ORDER BY lineage_id"))
        out += (out.empty() ? "" : ",") + r;
    return out;
}

// What the tables and the tree hold, to compare before and after.
std::vector<std::string> snapshot(const std::string& reg) {
    std::vector<std::string> out;
    for (const std::string& q : std::vector<std::string>{
             std::string("SELECT id, val FROM zel.sv_mnt ORDER BY 1, 2"),
             "SELECT id, val, zel_state_id FROM zel.a" + reg + " ORDER BY 1, 2, 3",
             "SELECT zel_deletes_row_id, zel_state_id, deleted_at FROM zel.d" + reg +
                 " ORDER BY 1, 2, 3",
             "SELECT state_id, parent_state_id, lineage_name, closing_time IS NULL FROM "
             "zel.states ORDER BY 1",
             "SELECT lineage_name, lineage_id FROM zel.state_lineages ORDER BY 1, 2",
             "SELECT state_id, registration_id FROM zel.mvtables_modified ORDER BY 1, 2"})
        for (const std::string& r : zelclient::rows(q))
            out.push_back(q.substr(0, 24) + ": " + r);
    return out;
}

void clearTree() {
    insttest::raw("UPDATE zel.versions SET state_id = 0 WHERE name = 'DEFAULT'");
    insttest::raw("DELETE FROM zel.versions WHERE name LIKE 'SV_MNT%'");
    insttest::raw("DELETE FROM zel.mvtables_modified WHERE state_id > " + str(T));
    insttest::raw("DELETE FROM zel.state_lineages WHERE lineage_id > " + str(T) +
                  " OR lineage_name > " + str(T));
    insttest::raw("DELETE FROM zel.states WHERE state_id > " + str(T));
    insttest::raw("DELETE FROM zel.state_locks WHERE state_id > " + str(T));
    insttest::raw("DELETE FROM zel.object_locks WHERE object_type = 2 AND application_id = 999");
}

// The tree, the business table SV_MNT (rows 1..6) and its delta tables,
// filled as the model's edits leave them, made before the server starts.
template <size_t N, const TreeState (&kTreeOf)[N]> struct VersionedOf {
    Model model{kTreeOf, 6,
                [](int64_t state, const Model::Visible&) { return mappedEdits(state); }};
    std::string reg;
    bool ready = false;
    VersionedOf() {
        clearTree();
        insttest::raw("DROP TABLE IF EXISTS zel.sv_mnt");
        insttest::raw("DELETE FROM zel.table_registry WHERE table_name = 'SV_MNT'");
        if (!insttest::raw("CREATE TABLE zel.sv_mnt (id integer NOT NULL, val integer)") ||
            !insttest::raw("INSERT INTO zel.sv_mnt SELECT i, i * 100 FROM generate_series(1, 6) "
                           "AS i") ||
            !insttest::raw("INSERT INTO zel.table_registry (registration_id, table_name, owner, "
                           "rowid_column, object_flags, registration_date, minimum_id) SELECT "
                           "coalesce(max(registration_id), 0) + 1, 'SV_MNT', 'ZEL', 'ID', " +
                           str(1 | 2 | 8 | 0x10000) + ", 1, 1 FROM zel.table_registry"))
            return;
        reg = joinedRows(
            "SELECT registration_id FROM zel.table_registry WHERE table_name = 'SV_MNT'");
        insttest::raw("DROP TABLE IF EXISTS zel.a" + reg);
        insttest::raw("DROP TABLE IF EXISTS zel.d" + reg);
        std::vector<std::string> sql = {
            "CREATE TABLE zel.a" + reg +
                " (id integer NOT NULL, val integer, zel_state_id bigint NOT NULL)",
            "CREATE TABLE zel.d" + reg +
                " (zel_deletes_row_id integer NOT NULL, zel_state_id bigint NOT NULL, "
                "deleted_at bigint NOT NULL)",
        };
        // The engine owner's tables; the states the server makes come after
        // the test's.
        for (const std::string& t : {std::string("sv_mnt"), "a" + reg, "d" + reg})
            sql.push_back("ALTER TABLE zel." + t + " OWNER TO zel");
        sql.push_back("SELECT setval('zel.state_id_generator_nc', greatest(" + str(T + 100) +
                      ", (SELECT last_value FROM zel.state_id_generator_nc)))");
        std::set<std::pair<int64_t, int64_t>> lineages;
        for (const TreeState& s : kTreeOf) {
            if (s.id == 0)
                continue;
            sql.push_back("INSERT INTO zel.states VALUES (" + str(s.id) +
                          ", 'ZEL', now(), now(), " + str(s.parent) + ", " + str(s.lineage_name) +
                          ")");
            for (int64_t a : vertest::ancestorsOf(kTreeOf, s.id))
                lineages.emplace(s.lineage_name, a);
            lineages.emplace(s.lineage_name, s.id);
        }
        for (const auto& [name, id] : lineages)
            sql.push_back("INSERT INTO zel.state_lineages VALUES (" + str(name) + ", " + str(id) +
                          ")");
        std::set<int64_t> modified;
        for (const Row& a : model.adds) {
            sql.push_back("INSERT INTO zel.a" + reg + " VALUES (" + str(std::get<0>(a)) + ", " +
                          str(std::get<1>(a)) + ", " + str(std::get<2>(a)) + ")");
            modified.insert(std::get<2>(a));
        }
        for (const auto& d : model.deletes) {
            sql.push_back("INSERT INTO zel.d" + reg + " VALUES (" + str(std::get<1>(d)) + ", " +
                          str(std::get<0>(d)) + ", " + str(std::get<2>(d)) + ")");
            modified.insert(std::get<2>(d));
        }
        for (int64_t s : modified)
            sql.push_back("INSERT INTO zel.mvtables_modified VALUES (" + str(s) + ", " + reg + ")");
        for (const std::string& q : sql)
            if (!insttest::raw(q)) {
                ADD_FAILURE() << q;
                return;
            }
        ready = true;
    }
    ~VersionedOf() {
        clearTree();
        insttest::raw("DROP TABLE IF EXISTS zel.a" + reg);
        insttest::raw("DROP TABLE IF EXISTS zel.d" + reg);
        insttest::raw("DROP TABLE IF EXISTS zel.sv_mnt");
        insttest::raw("DELETE FROM zel.table_registry WHERE table_name = 'SV_MNT'");
    }
    // Every state of the tree not in `gone` sees what the model gives it,
    // with the versions of the folded states renamed.
    void expectEveryState(const std::set<int64_t>& gone, const std::set<int64_t>& folded = {},
                          int64_t into = 0) const {
        for (const TreeState& s : kTreeOf) {
            if (s.id == 0 || gone.count(s.id) != 0)
                continue;
            EXPECT_EQ(seen(reg, s.id), renamed(model.seen.at(s.id), folded, into))
                << "state " << s.id;
        }
    }
};

using Versioned = VersionedOf<std::size(kMTree), kMTree>;
using VersionedChain = VersionedOf<std::size(kChain), kChain>;

struct Ops {
    TableServer& s;
    void id(int64_t v) { EXPECT_EQ(CH_write_int64(s.client, v), 0); }
    LONG two(LONG opcode, int64_t a, int64_t b) {
        s.op(opcode);
        id(a);
        id(b);
        return s.status();
    }
    LONG merge(int64_t first, int64_t second, ZE_STATEINFO* out) {
        s.op(ZEL_CMD_StateMerge);
        id(first);
        id(second);
        std::memset(out, 0, sizeof *out);
        const LONG rc = s.status();
        if (rc == 0) {
            EXPECT_EQ(CH_read_state(s.client, out), 0);
        }
        return rc;
    }
    LONG save(int64_t state, LONG commit_each) {
        s.op(ZEL_CMD_StateSaveToBase);
        id(state);
        s.lng(commit_each);
        return s.status();
    }
    LONG compress() {
        s.op(ZEL_CMD_StateCompressTree);
        return s.status();
    }
    LONG lock(int64_t state, LONG type) {
        s.op(ZEL_CMD_StateLock);
        id(state);
        s.lng(type);
        return s.status();
    }
};

#define SVM_READY_OF(Kind, v)                                                                      \
    SVT_NEED_ROLES();                                                                              \
    svtest::installOnce();                                                                         \
    Kind v;                                                                                        \
    ASSERT_TRUE(v.ready);                                                                          \
    TableServer s;                                                                                 \
    ASSERT_TRUE(s.opened);                                                                         \
    Ops op {                                                                                       \
        s                                                                                          \
    }

#define SVM_READY(v) SVM_READY_OF(Versioned, v)

} // namespace

// A merge copies the second state's branch below the common ancestor into
// a new open child of the first state; the states merged from keep what
// they saw.
TEST(SvStateMaint, AMergeCopiesTheBranchIntoANewChildOfTheFirstState) {
    const struct {
        int64_t first, second;
        std::set<int64_t> branch; // the second state's states below the common ancestor
    } cases[] = {
        {m(7), m(5), {m(3), m(5)}},
        // A branch that left the first state's lineage at the root.
        {m(7), m(6), {m(6)}},
        // A branch below the first state.
        {m(2), m(7), {m(4), m(7)}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(str(k.first) + " <- " + str(k.second));
        SVM_READY(v);
        ZE_STATEINFO made;
        ASSERT_EQ(op.merge(k.first, k.second, &made), 0) << s.h->connectionError.zel_error;
        std::free(made.lineage);
        const int64_t n = made.state_id;
        EXPECT_GT(n, m(7));
        EXPECT_EQ(zelclient::rows("SELECT parent_state_id || ':' || (closing_time IS NULL) FROM "
                                  "zel.states WHERE state_id = " +
                                  str(n)),
                  std::vector<std::string>{str(k.first) + ":true"});
        std::string lineage;
        for (int64_t a : vertest::ancestorsOf(kMTree, k.first))
            lineage += str(a) + ",";
        EXPECT_EQ(stateMaintTestLineageOf(n), lineage + str(k.first));
        // The model: the first state's rows, less those the branch deleted,
        // plus the branch's versions it did not delete again, as the new
        // state's.
        Model::Visible expected = v.model.seen.at(k.first);
        for (const auto& [version, row, at] : v.model.deletes)
            if (k.branch.count(at) != 0)
                expected.erase(row);
        for (const auto& [row, value, state] : v.model.adds) {
            if (k.branch.count(state) == 0)
                continue;
            bool deleted = false;
            for (const auto& [ver, r, at] : v.model.deletes)
                deleted = deleted || (ver == state && r == row && k.branch.count(at) != 0);
            if (!deleted)
                expected[row] = {value, n};
        }
        EXPECT_EQ(seen(v.reg, n), Model::rowsOf(expected));
        EXPECT_EQ(joinedRows("SELECT registration_id FROM zel.mvtables_modified WHERE state_id = " +
                             str(n)),
                  v.reg);
        v.expectEveryState({});

        // The new state is open: nothing merges into it, and nothing is
        // made.
        const std::vector<std::string> before = snapshot(v.reg);
        EXPECT_EQ(op.merge(n, m(5), &made), -176);
        EXPECT_EQ(op.merge(-5, m(5), &made), -172);
        EXPECT_EQ(snapshot(v.reg), before);
        EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
    }
}

// A range delete takes the low state, the high state and those between
// with their rows; a low state off the high state's lineage, or a state
// that another connection holds, leaves everything as it was.
TEST(SvStateMaint, ARangeDeleteTakesTheSegmentWithItsRows) {
    SVM_READY(v);
    const std::vector<std::string> before = snapshot(v.reg);
    EXPECT_EQ(op.two(ZEL_CMD_StateDeleteLayer, m(3), m(7)), -190);
    EXPECT_EQ(op.two(ZEL_CMD_StateDeleteLayer, m(7), m(4)), -190);
    // A state with children below the segment is not deleted.
    EXPECT_NE(op.two(ZEL_CMD_StateDeleteLayer, m(2), m(4)), 0);
    EXPECT_EQ(snapshot(v.reg), before);
    {
        TableServer other;
        ASSERT_TRUE(other.opened);
        Ops o{other};
        ASSERT_EQ(o.lock(m(7), 3), 0);
        EXPECT_EQ(op.two(ZEL_CMD_StateDeleteLayer, m(4), m(7)), -49);
        EXPECT_EQ(snapshot(v.reg), before);
        EXPECT_EQ(other.shutdown(), SV_EXIT_SHUTDOWN);
    }
    ASSERT_EQ(op.two(ZEL_CMD_StateDeleteLayer, m(4), m(7)), 0) << s.h->connectionError.zel_error;
    EXPECT_EQ(tree(), str(m(1)) + ":0," + str(m(2)) + ":" + str(m(1)) + "," + str(m(3)) + ":" +
                          str(m(1)) + "," + str(m(5)) + ":" + str(m(3)) + "," + str(m(6)) + ":0");
    const std::string gone = str(m(4)) + "," + str(m(7));
    EXPECT_EQ(
        joinedRows("SELECT COUNT(*) FROM zel.a" + v.reg + " WHERE zel_state_id IN (" + gone + ")"),
        "0");
    EXPECT_EQ(
        joinedRows("SELECT COUNT(*) FROM zel.d" + v.reg + " WHERE deleted_at IN (" + gone + ")"),
        "0");
    EXPECT_EQ(
        joinedRows("SELECT COUNT(*) FROM zel.mvtables_modified WHERE state_id IN (" + gone + ")"),
        "0");
    v.expectEveryState({m(4), m(7)});
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A save to base writes what the state sees into the business table and
// empties its lineage's delta rows; without the commit flag it needs the
// client's transaction.
TEST(SvStateMaint, ASaveToBaseWritesWhatTheStateSeesIntoTheTable) {
    SVM_READY(v);
    const std::vector<std::string> before = snapshot(v.reg);
    EXPECT_EQ(op.save(m(7), 0), -421);
    EXPECT_EQ(op.save(-5, 1), -172);
    EXPECT_EQ(snapshot(v.reg), before);
    ASSERT_EQ(op.save(m(7), 1), 0) << s.h->connectionError.zel_error;
    std::set<Row> base;
    for (const auto& [row, value, state] : Model::rowsOf(v.model.seen.at(m(7))))
        base.emplace(row, value, 0);
    std::set<Row> table;
    for (const std::string& r : zelclient::rows("SELECT id || '|' || val FROM zel.sv_mnt")) {
        const size_t a = r.find('|');
        table.emplace(std::stoi(r.substr(0, a)), std::stoi(r.substr(a + 1)), 0);
    }
    EXPECT_EQ(table, base);
    EXPECT_EQ(seen(v.reg, m(7)), base);
    EXPECT_EQ(seen(v.reg, 0), base);
    const std::string lineage =
        "0," + str(m(1)) + "," + str(m(2)) + "," + str(m(4)) + "," + str(m(7));
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM zel.a" + v.reg + " WHERE zel_state_id IN (" +
                         lineage + ")"),
              "0");
    // The states stay.
    EXPECT_EQ(zelclient::rows("SELECT state_id FROM zel.states WHERE state_id > " + str(T)).size(),
              7u);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A trim folds the low state and those up to the high state into the high
// state: it hangs from the low state's parent and every state left sees
// what it saw. A low state that is no ancestor, a trim that would take side
// branches with it and a low state a version uses change nothing.
TEST(SvStateMaint, ATrimFoldsTheRunIntoTheHighState) {
    SVM_READY(v);
    const std::vector<std::string> before = snapshot(v.reg);
    EXPECT_EQ(op.two(ZEL_CMD_StateTrimTree, m(3), m(7)), -190);
    EXPECT_EQ(op.two(ZEL_CMD_StateTrimTree, m(1), m(7)), -190);
    ASSERT_TRUE(insttest::raw(
        "INSERT INTO zel.versions (name, owner, version_id, status, state_id, creation_time) "
        "VALUES ('SV_MNT_V', 'ZEL', 9901, 1, " +
        str(m(2)) + ", now())"));
    EXPECT_EQ(op.two(ZEL_CMD_StateTrimTree, m(2), m(7)), -179);
    ASSERT_TRUE(insttest::raw("DELETE FROM zel.versions WHERE name = 'SV_MNT_V'"));
    EXPECT_EQ(snapshot(v.reg), before);

    ASSERT_EQ(op.two(ZEL_CMD_StateTrimTree, m(2), m(7)), 0) << s.h->connectionError.zel_error;
    EXPECT_EQ(tree(), str(m(1)) + ":0," + str(m(3)) + ":" + str(m(1)) + "," + str(m(5)) + ":" +
                          str(m(3)) + "," + str(m(6)) + ":0," + str(m(7)) + ":" + str(m(1)));
    EXPECT_EQ(stateMaintTestLineageOf(m(7)), "0," + str(m(1)));
    v.expectEveryState({m(2), m(4)}, {m(2), m(4)}, m(7));
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM zel.d" + v.reg + " WHERE zel_state_id IN (" +
                         str(m(2)) + "," + str(m(4)) + ") OR deleted_at IN (" + str(m(2)) + "," +
                         str(m(4)) + ")"),
              "0");
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// Compress deletes the unused leaves and trims the chains of unused states
// into the states versions use; the compress log records the run.
TEST(SvStateMaint, ACompressDeletesUnusedLeavesAndTrimsChains) {
    SVM_READY(v);
    for (int64_t k : {5, 7})
        ASSERT_TRUE(insttest::raw(
            "INSERT INTO zel.versions (name, owner, version_id, status, state_id, "
            "creation_time) VALUES ('SV_MNT_" +
            str(k) + "', 'ZEL', " + str(9900 + k) + ", 1, " + str(m(k)) + ", now())"));
    ASSERT_EQ(op.compress(), 0) << s.h->connectionError.zel_error;
    EXPECT_EQ(tree(),
              str(m(1)) + ":0," + str(m(5)) + ":" + str(m(1)) + "," + str(m(7)) + ":" + str(m(1)));
    for (const auto& [k, folded] :
         std::map<int64_t, std::set<int64_t>>{{m(5), {m(3)}}, {m(7), {m(2), m(4)}}})
        EXPECT_EQ(seen(v.reg, k), renamed(v.model.seen.at(k), folded, k)) << k;
    EXPECT_EQ(seen(v.reg, m(1)), Model::rowsOf(v.model.seen.at(m(1))));
    s.op(ZEL_CMD_StateTreeGetCompressInfo);
    s.lng(2);
    ASSERT_EQ(s.status(), 0);
    ZE_STATECOMPRESSINFO info;
    std::memset(&info, 0, sizeof info);
    ASSERT_EQ(CH_read_statecompressinfo(s.client, &info), 0);
    EXPECT_EQ(std::u16string(info.status), u"SUCCESS");
    // Once more: nothing is left to do.
    const std::vector<std::string> before = snapshot(v.reg);
    ASSERT_EQ(op.compress(), 0);
    EXPECT_EQ(snapshot(v.reg), before);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A read-only instance refuses every maintenance operation with its status
// and changes nothing.
TEST(SvStateMaint, AReadOnlyInstanceRefusesTheMaintenance) {
    SVM_READY(v);
    const std::vector<std::string> before = snapshot(v.reg);
    s.h->readOnly = 1;
    s.h->readOnlyStatus = -302;
    ZE_STATEINFO made;
    EXPECT_EQ(op.merge(m(7), m(5), &made), -302);
    EXPECT_EQ(op.two(ZEL_CMD_StateDeleteLayer, m(4), m(7)), -302);
    EXPECT_EQ(op.save(m(7), 1), -302);
    EXPECT_EQ(op.two(ZEL_CMD_StateTrimTree, m(2), m(7)), -302);
    EXPECT_EQ(op.compress(), -302);
    EXPECT_EQ(snapshot(v.reg), before);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A trim whose high state's lineage holds a state the STATES table lost
// reports it and changes nothing.
TEST(SvStateMaint, ATrimOverAMissingStateIsReportedAndChangesNothing) {
    SVM_READY(v);
    ASSERT_TRUE(insttest::raw("DELETE FROM zel.states WHERE state_id = " + str(m(4))));
    const std::vector<std::string> before = snapshot(v.reg);
    EXPECT_EQ(op.two(ZEL_CMD_StateTrimTree, m(2), m(7)), -172);
    EXPECT_EQ(snapshot(v.reg), before);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// With this connection's "Exclusive State" locks on both ends the trim
// reads the run as one stretch of the lineage; the result is the same.
TEST(SvStateMaint, ATrimBetweenTheClientsOwnLocksFoldsTheSameRun) {
    SVM_READY(v);
    ASSERT_EQ(op.lock(m(2), 3), 0);
    ASSERT_EQ(op.lock(m(7), 3), 0);
    ASSERT_EQ(op.two(ZEL_CMD_StateTrimTree, m(2), m(7)), 0) << s.h->connectionError.zel_error;
    EXPECT_EQ(stateMaintTestLineageOf(m(7)), "0," + str(m(1)));
    v.expectEveryState({m(2), m(4)}, {m(2), m(4)}, m(7));
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM zel.states WHERE state_id IN (" + str(m(2)) + "," +
                         str(m(4)) + ")"),
              "0");
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A trim from the base state writes what the high state sees into the
// business table; the high state then hangs from the base state and its
// versions stand on the base state.
TEST(SvStateMaint, ATrimFromTheBaseStateMakesTheHighStateTheBase) {
    SVM_READY_OF(VersionedChain, v);
    ASSERT_TRUE(insttest::raw(
        "INSERT INTO zel.versions (name, owner, version_id, status, state_id, creation_time) "
        "VALUES ('SV_MNT_4', 'ZEL', 9904, 1, " +
        str(m(4)) + ", now())"));
    // The base state a version uses is not trimmed from the client.
    EXPECT_EQ(op.two(ZEL_CMD_StateTrimTree, 0, m(4)), -179);
    ASSERT_TRUE(insttest::raw("UPDATE zel.versions SET state_id = " + str(m(7)) +
                              " WHERE name = 'DEFAULT'"));
    ASSERT_EQ(op.two(ZEL_CMD_StateTrimTree, 0, m(4)), 0) << s.h->connectionError.zel_error;
    EXPECT_EQ(tree(), str(m(4)) + ":0," + str(m(7)) + ":" + str(m(4)));
    std::set<Row> base;
    for (const auto& [row, value, state] : Model::rowsOf(v.model.seen.at(m(4))))
        base.emplace(row, value, 0);
    EXPECT_EQ(seen(v.reg, 0), base);
    EXPECT_EQ(seen(v.reg, m(4)), base);
    EXPECT_EQ(seen(v.reg, m(7)), renamed(v.model.seen.at(m(7)), {m(1), m(2), m(4)}, 0));
    EXPECT_EQ(joinedRows("SELECT state_id FROM zel.versions WHERE name = 'SV_MNT_4'"), "0");
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A compress while another one runs is refused and changes nothing.
TEST(SvStateMaint, ASecondCompressIsRefused) {
    SVM_READY(v);
    TableServer other;
    ASSERT_TRUE(other.opened);
    DB_ObjectLockRecord key{};
    key.zel_id = other.h->processInfo != nullptr ? other.h->processInfo->zel_id : 0;
    key.object_id = -1;
    key.object_type = 2;
    key.application_id = 999;
    ASSERT_EQ(SM_object_lock_add(other.h->sharedState, &key, 2), 0);
    ASSERT_EQ(DB_trans_def_commit(other.h->dbConnection), 0);
    const std::vector<std::string> before = snapshot(v.reg);
    EXPECT_EQ(op.compress(), -406);
    EXPECT_EQ(snapshot(v.reg), before);
    EXPECT_EQ(other.shutdown(), SV_EXIT_SHUTDOWN);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// The in-transaction forms of version creation and moving need the
// client's open transaction and leave it open: a rollback undoes both.
TEST(SvStateMaint, VersionsMadeAndMovedInTheClientsTransactionFollowIt) {
    SVM_READY(v);
    (void)op;
    ZE_VERSIONINFO ver;
    std::memset(&ver, 0, sizeof ver);
    std::memcpy(ver.tag, "VeR", 4);
    std::memcpy(ver.name, u"SV_MNT_T", sizeof u"SV_MNT_T");
    ver.state_id = m(5);
    ver.access = 1;
    auto create = [&] {
        s.op(ZEL_CMD_VersionCreateInTrans);
        EXPECT_EQ(CH_write_version(s.client, &ver), 0);
        s.shrt(0);
        const LONG rc = s.status();
        if (rc == 0) {
            ZE_VERSIONINFO back;
            EXPECT_EQ(CH_read_version(s.client, &back), 0);
            ver.owner[0] = 0;
            std::memcpy(ver.owner, back.owner, sizeof ver.owner);
        }
        return rc;
    };
    auto move = [&](int64_t state) {
        s.op(ZEL_CMD_VersionChangeStateInTrans);
        EXPECT_EQ(CH_write_version(s.client, &ver), 0);
        EXPECT_EQ(CH_write_int64(s.client, state), 0);
        return s.status();
    };
    auto call = [&](LONG opcode) {
        s.op(opcode);
        return s.status();
    };
    const std::string where = "SELECT state_id FROM zel.versions WHERE name = 'SV_MNT_T'";
    EXPECT_EQ(create(), -421);
    EXPECT_EQ(move(m(7)), -421);
    EXPECT_EQ(joinedRows(where), "");

    ASSERT_EQ(call(ZEL_CMD_BeginTransaction), 0);
    ASSERT_EQ(create(), 0) << s.h->connectionError.zel_error;
    ASSERT_EQ(move(m(7)), 0) << s.h->connectionError.zel_error;
    EXPECT_EQ(joinedRows(where), ""); // not yet seen by another session
    ASSERT_EQ(call(ZEL_CMD_RollbackTransaction), 0);
    EXPECT_EQ(joinedRows(where), "");

    ver.state_id = m(5);
    ASSERT_EQ(call(ZEL_CMD_BeginTransaction), 0);
    ASSERT_EQ(create(), 0);
    ASSERT_EQ(move(m(7)), 0);
    ASSERT_EQ(call(ZEL_CMD_CommitTransaction), 0);
    EXPECT_EQ(joinedRows(where), str(m(7)));
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A leaf that another connection holds survives compress, and so does its
// parent state; the rest of the tree is compressed as without the lock.
TEST(SvStateMaint, AStateAnotherConnectionHoldsSurvivesCompress) {
    SVM_READY(v);
    for (int64_t k : {5, 7})
        ASSERT_TRUE(insttest::raw(
            "INSERT INTO zel.versions (name, owner, version_id, status, state_id, "
            "creation_time) VALUES ('SV_MNT_" +
            str(k) + "', 'ZEL', " + str(9900 + k) + ", 1, " + str(m(k)) + ", now())"));
    TableServer other;
    ASSERT_TRUE(other.opened);
    Ops o{other};
    ASSERT_EQ(o.lock(m(6), 2), 0);
    ASSERT_EQ(DB_trans_def_commit(other.h->dbConnection), 0);
    ASSERT_EQ(op.compress(), 0) << s.h->connectionError.zel_error;
    EXPECT_EQ(tree(), str(m(1)) + ":0," + str(m(5)) + ":" + str(m(1)) + "," + str(m(6)) + ":0," +
                          str(m(7)) + ":" + str(m(1)));
    EXPECT_EQ(seen(v.reg, m(6)), Model::rowsOf(v.model.seen.at(m(6))));
    EXPECT_EQ(seen(v.reg, m(7)), renamed(v.model.seen.at(m(7)), {m(2), m(4)}, m(7)));
    EXPECT_EQ(other.shutdown(), SV_EXIT_SHUTDOWN);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A table of another user, registered in the instance: the engine owner
// holds only the rights that user granted him. A merge needs INSERT and
// DELETE on every table the branch changed, a trim and a save to base
// UPDATE, INSERT and DELETE; without them each is refused with -25 before
// anything changes (the merge's new state is deleted again), and the error
// log names the table.
TEST(SvStateMaint, MaintenanceWithoutTheRightsOnAnotherUsersTableIsRefused) {
    SVT_NEED_ROLES();
    svtest::installOnce();
    Versioned v;
    ASSERT_TRUE(v.ready);
    struct Moved {
        ~Moved() { insttest::raw("DROP TABLE IF EXISTS alice.sv_mnt"); }
    } moved;
    ASSERT_TRUE(insttest::raw("CREATE SCHEMA IF NOT EXISTS alice AUTHORIZATION alice"));
    ASSERT_TRUE(insttest::raw("DROP TABLE IF EXISTS alice.sv_mnt"));
    ASSERT_TRUE(insttest::raw("ALTER TABLE zel.sv_mnt SET SCHEMA alice"));
    ASSERT_TRUE(insttest::raw("ALTER TABLE alice.sv_mnt OWNER TO alice"));
    ASSERT_TRUE(insttest::raw("UPDATE zel.table_registry SET owner = 'ALICE' WHERE "
                              "registration_id = " +
                              v.reg));
    auto state = [&] {
        std::vector<std::string> out;
        for (const std::string& q : std::vector<std::string>{
                 std::string("SELECT id, val FROM alice.sv_mnt ORDER BY 1, 2"),
                 "SELECT id, val, zel_state_id FROM zel.a" + v.reg + " ORDER BY 1, 2, 3",
                 "SELECT zel_deletes_row_id, zel_state_id, deleted_at FROM zel.d" + v.reg +
                     " ORDER BY 1, 2, 3",
                 std::string("SELECT state_id, parent_state_id, lineage_name FROM zel.states "
                             "ORDER BY 1"),
                 std::string("SELECT lineage_name, lineage_id FROM zel.state_lineages ORDER BY "
                             "1, 2"),
                 std::string("SELECT state_id, registration_id FROM zel.mvtables_modified "
                             "ORDER BY 1, 2")})
            for (const std::string& r : zelclient::rows(q))
                out.push_back(q.substr(0, 24) + ": " + r);
        return out;
    };
    const std::vector<std::string> before = state();
    ASSERT_GT(before.size(), 10u);
    const struct {
        const char* grants; // what alice granted the engine owner
        const char* op;     // m merge, t trim, s save to base
    } cases[] = {
        {"SELECT", "m"},
        {"SELECT, UPDATE, INSERT", "m"},
        {"SELECT, UPDATE, DELETE", "m"},
        {"SELECT, INSERT, DELETE", "t"},
        {"SELECT, UPDATE, INSERT", "t"},
        {"SELECT, INSERT, DELETE", "s"},
        {"SELECT, UPDATE, DELETE", "s"},
    };
    const char* const messages[] = {"lacks sufficent rights to merge on table ALICE.SV_MNT",
                                    "lacks sufficent rights to trim on table ALICE.SV_MNT",
                                    ("lacks sufficent rights to save to base state on table "
                                     "ALICE.SV_MNT")};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.grants) + " / " + k.op);
        ASSERT_TRUE(insttest::raw("REVOKE ALL ON alice.sv_mnt FROM zel"));
        ASSERT_TRUE(insttest::raw(std::string("GRANT ") + k.grants + " ON alice.sv_mnt TO zel"));
        TableServer s;
        ASSERT_TRUE(s.opened);
        Ops op{s};
        // The connection's error log, read back after the call.
        FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        FILE* const kept = s.h->errorLog.file;
        s.h->errorLog.file = log;
        LONG rc = 0;
        int which = 0;
        switch (k.op[0]) {
        case 'm': {
            ZE_STATEINFO made;
            rc = op.merge(m(7), m(5), &made);
            if (rc == 0)
                std::free(made.lineage);
            break;
        }
        case 't':
            rc = op.two(ZEL_CMD_StateTrimTree, m(2), m(7));
            which = 1;
            break;
        default:
            rc = op.save(m(7), 1);
            which = 2;
            break;
        }
        s.h->errorLog.file = kept;
        std::rewind(log);
        std::string text;
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, log)) > 0;)
            text.append(buf, n);
        std::fclose(log);
        EXPECT_EQ(rc, -25);
        EXPECT_EQ(state(), before);
        EXPECT_NE(text.find(messages[which]), std::string::npos) << text;
        EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
    }
}
