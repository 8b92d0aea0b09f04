// State and version definition writes on an instance of its own on the test
// cluster: every write read back from STATES, STATE_LINEAGES, VERSIONS and
// MVTABLES_MODIFIED with plain SQL, the lineages checked against a parent
// map of the tree, the package's refusals as engine codes with the tables
// left as they were, and the modified tables of states against a plain set.

#include <libpq-fe.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbadm_util.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dbmisc_io.h"
#include "dbmvmod.h"
#include "dbs_pinfo.h"
#include "dbs_state_tables.h"
#include "dbsetup_tables.h"
#include "dbstate_def.h"
#include "zelshape.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

using Admin = vertest::PgAdmin;

std::u16string W16(const std::string& s) {
    return oradrv::toUtf16(s);
}

// An instance of its own: a role with a schema of its name holding the
// system tables, the layer connected as it; dropped at the end.
struct Instance {
    std::string role, password, user;
    _DB_ConnectionRecord* conn = nullptr;
    bool ok = false;

    // One name for every test of the program (the tests run one after the
    // other, each dropping its instance), so that their statement texts are
    // alike.
    explicit Instance(const std::string& tag) {
        (void)tag;
        role = "sdef_" + std::to_string(static_cast<long>(getpid()));
        for (char ch : role)
            user.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        password = dbtest::randomPassword();
        if (password.empty())
            return;
        Admin a;
        a.exec("SET log_statement = 'none'");
        drop(a);
        if (!a.exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'") ||
            !a.exec("CREATE SCHEMA " + role + " AUTHORIZATION " + role))
            return;
        std::u16string u = W16(role), p = W16(password);
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        int rc = DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &conn,
                                         nullptr);
        db_oci_set_session_factory(nullptr);
        EXPECT_EQ(rc, 0);
        if (rc != 0)
            return;
        rc = DB_instance_system_tables_create(conn, nullptr);
        EXPECT_EQ(rc, 0);
        // The lock table is there with them (-62, it exists) or made.
        if (rc == 0 && (rc = DBS_state_locks_create(conn, nullptr)) == -62)
            rc = 0;
        EXPECT_EQ(rc, 0);
        settle();
        ok = rc == 0;
    }
    ~Instance() {
        DB_instance_close(conn);
        Admin a;
        drop(a);
    }
    void drop(Admin& a) {
        PQclear(PQexec(a.c, ("DROP SCHEMA IF EXISTS " + role + " CASCADE").c_str()));
        PQclear(PQexec(a.c, ("DROP OWNED BY " + role).c_str()));
        PQclear(PQexec(a.c, ("DROP ROLE IF EXISTS " + role).c_str()));
    }
    _DB_ConnectionRecord* get() { return conn; }
    // Ends the layer's transaction before another session looks.
    void settle() { db_transaction_commit(conn); }
    std::string q(const std::string& name) const { return role + "." + name; }

    std::vector<std::string> rows(const std::string& sql) {
        settle();
        Admin a;
        return a.rows(sql);
    }
    std::string one(const std::string& sql) {
        settle();
        Admin a;
        return a.one(sql);
    }
    bool exec(const std::string& sql) {
        settle();
        Admin a;
        return a.exec(sql);
    }
    // Everything of the four tables, as a snapshot to compare.
    std::vector<std::string> snapshot() {
        std::vector<std::string> all;
        for (const char* sql :
             {"SELECT state_id, owner, closing_time IS NULL, parent_state_id, lineage_name FROM "
              "%s.states ORDER BY 1",
              "SELECT lineage_name, lineage_id FROM %s.state_lineages ORDER BY 1, 2",
              "SELECT name, owner, version_id, status, state_id, description, parent_name, "
              "parent_owner, parent_version_id FROM %s.versions ORDER BY 3",
              "SELECT state_id, registration_id FROM %s.mvtables_modified ORDER BY 1, 2"}) {
            char text[512];
            std::snprintf(text, sizeof text, sql, role.c_str());
            for (const std::string& r : rows(text))
                all.push_back(r);
            all.push_back("--");
        }
        return all;
    }
};

#define NEED_INSTANCE(i)                                                                           \
    ORA_NEED_PG();                                                                                 \
    ASSERT_TRUE((i).ok) << "the instance could not be made"

// A state record whose lineage is the given ids (root first, the parent
// last), as the per-connection server builds it for a new child.
struct StateRecord {
    ZE_STATEINFO s{};
    std::vector<unsigned char> bytes;
    StateRecord(const std::vector<ZE_INT64>& lineage, ZE_INT64 lineage_name, bool closed) {
        std::memcpy(s.tag, "StA", 4);
        s.lineage_name = lineage_name;
        s.closing_time = closed ? 1 : 0;
        s.lineage_length = static_cast<LONG>(lineage.size());
        unsigned char ids[16 * 64];
        unsigned char* p = ids;
        for (ZE_INT64 id : lineage)
            p = ZES_encode_varINT64(id, p);
        bytes.resize(8 + static_cast<size_t>(p - ids));
        unsigned char* q = ZES_encode_varLONG(static_cast<LONG>(p - ids), bytes.data());
        std::memcpy(q, ids, static_cast<size_t>(p - ids));
        bytes.resize(static_cast<size_t>(q - bytes.data()) + static_cast<size_t>(p - ids));
        s.lineage = lineage.empty() ? nullptr : bytes.data();
    }
};

// The state tree as the test made it: each state's parent and the lineage
// name the database gave it.
struct Tree {
    std::map<ZE_INT64, ZE_INT64> parent{{0, 0}};
    std::map<ZE_INT64, ZE_INT64> lineage{{0, 0}};

    std::vector<ZE_INT64> path(ZE_INT64 id) const {
        std::vector<ZE_INT64> up;
        for (ZE_INT64 s = id;; s = parent.at(s)) {
            up.insert(up.begin(), s);
            if (s == 0)
                break;
        }
        return up;
    }
    // The lineage list a child of the state carries.
    std::vector<ZE_INT64> childLineage(ZE_INT64 id) const { return path(id); }

    // A new state under the parent through the layer.
    ZE_INT64 add(Instance& in, ZE_INT64 under, bool closed, int* rc_out = nullptr) {
        StateRecord r(childLineage(under), lineage.at(under), closed);
        ZE_INT64 id = -1, name = -1;
        LONG when = 0;
        int rc = DB_sp_states_def_insert(in.get(), &r.s, &id, &name, &when);
        if (rc_out != nullptr)
            *rc_out = rc;
        else
            EXPECT_EQ(rc, 0);
        if (rc != 0)
            return -1;
        parent[id] = under;
        lineage[id] = name;
        return id;
    }
    void forget(ZE_INT64 id) {
        parent.erase(id);
        lineage.erase(id);
    }

    // Every state's rows in its lineage up to itself are its path, and the
    // states' parents and lineage names are the tree's; no lineage row names
    // a state that is gone.
    void check(Instance& in) const {
        std::vector<std::string> states;
        for (const auto& p : parent)
            states.push_back(std::to_string(p.first) + "|" + std::to_string(p.second) + "|" +
                             std::to_string(lineage.at(p.first)));
        EXPECT_EQ(in.rows("SELECT state_id, parent_state_id, lineage_name FROM " + in.q("states") +
                          " ORDER BY state_id"),
                  states);
        for (const auto& p : parent) {
            std::vector<std::string> want;
            for (ZE_INT64 s : path(p.first))
                want.push_back(std::to_string(s));
            EXPECT_EQ(in.rows("SELECT lineage_id FROM " + in.q("state_lineages") +
                              " WHERE lineage_name = " + std::to_string(lineage.at(p.first)) +
                              " AND lineage_id <= " + std::to_string(p.first) +
                              " ORDER BY lineage_id"),
                      want)
                << "state " << p.first;
        }
        EXPECT_EQ(in.one("SELECT count(*) FROM " + in.q("state_lineages") +
                         " WHERE lineage_id NOT IN (SELECT state_id FROM " + in.q("states") + ")"),
                  "0");
    }
};

std::string utf8(const WCHAR* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

// The extended error a refusal leaves.
void expectRefusal(Instance& in, int code, const char* text) {
    EXPECT_EQ(in.get()->xerr.zel_error, code);
    EXPECT_EQ(in.get()->xerr.ext_error, 0);
    EXPECT_EQ(utf8(in.get()->xerr.err_msg1), text);
    EXPECT_NE(utf8(in.get()->xerr.err_msg2), "");
}

ZE_VERSIONINFO versionRecord(const char* name, ZE_INT64 state, LONG id, LONG access) {
    ZE_VERSIONINFO v{};
    std::memcpy(v.tag, "VeR", 4);
    for (int i = 0; name[i] != 0 && i < 63; ++i)
        v.name[i] = static_cast<WCHAR>(name[i]);
    v.state_id = state;
    v.id = id;
    v.access = access;
    return v;
}

} // namespace

TEST(StateDefinitions, StatesUnderTheirParentsGetTheirLineages) {
    Instance in("insert");
    NEED_INSTANCE(in);
    Tree t;
    LONG before = 0;
    ASSERT_EQ(DB_dbms_current_time(in.get(), &before), 0);
    // 0 - a - b, a - c - d (c branches off a, which b continues), 0 - e.
    const ZE_INT64 a = t.add(in, 0, true);
    const ZE_INT64 b = t.add(in, a, false);
    const ZE_INT64 c = t.add(in, a, true);
    const ZE_INT64 d = t.add(in, c, false);
    const ZE_INT64 e = t.add(in, 0, true);
    t.check(in);
    // The base state's lineage stays its own; b continues a's lineage, c
    // and e start their own.
    EXPECT_EQ(t.lineage[a], a);
    EXPECT_EQ(t.lineage[b], a);
    EXPECT_EQ(t.lineage[c], c);
    EXPECT_EQ(t.lineage[d], c);
    EXPECT_EQ(t.lineage[e], e);
    EXPECT_EQ(in.rows("SELECT owner, closing_time IS NULL FROM " + in.q("states") +
                      " WHERE state_id IN (" + std::to_string(a) + "," + std::to_string(b) +
                      ") ORDER BY state_id"),
              (std::vector<std::string>{in.user + "|f", in.user + "|t"}));

    // The creation time comes back as the database's clock.
    StateRecord r({0}, 0, false);
    ZE_INT64 id = 0, name = 0;
    LONG when = 0;
    ASSERT_EQ(DB_sp_states_def_insert(in.get(), &r.s, &id, &name, &when), 0);
    LONG after = 0;
    ASSERT_EQ(DB_dbms_current_time(in.get(), &after), 0);
    EXPECT_GE(when, before - 1);
    EXPECT_LE(when, after + 1);
    t.parent[id] = 0;
    t.lineage[id] = name;
    // A record without a lineage is a child of the base state.
    StateRecord bare({}, 0, true);
    ZE_INT64 bare_id = 0;
    ASSERT_EQ(DB_sp_states_def_insert(in.get(), &bare.s, &bare_id, &name, &when), 0);
    t.parent[bare_id] = 0;
    t.lineage[bare_id] = name;
    t.check(in);

    // Refused, the tables as they were: an open parent (-176), a parent
    // that does not exist (-172).
    const std::vector<std::string> kept = in.snapshot();
    int rc = 0;
    t.add(in, b, true, &rc);
    EXPECT_EQ(rc, -176);
    expectRefusal(in, -176, "Error executing stored procedure zel.version_util.insert_state");
    t.parent[999] = 0; // a parent the database does not know
    t.lineage[999] = 999;
    t.add(in, 999, true, &rc);
    t.forget(999);
    EXPECT_EQ(rc, -172);
    EXPECT_EQ(in.snapshot(), kept);
}

TEST(StateDefinitions, AParentInUseIsRefusedAndItsNextChildTakesALineageOfItsOwn) {
    Instance in("concurrent");
    NEED_INSTANCE(in);
    Tree t;
    const ZE_INT64 a = t.add(in, 0, true);
    in.settle();
    _DB_ConnectionRecord* other = nullptr;
    const std::u16string u = W16(in.role), p = W16(in.password);
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    ASSERT_EQ(
        DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &other, nullptr),
        0);
    db_oci_set_session_factory(nullptr);
    // The first child is made and not yet committed: the parent is in use
    // for the other connection (-191), not waited for; once committed, the
    // second child finds a's lineage taken and starts its own.
    StateRecord r(t.childLineage(a), t.lineage[a], false);
    ZE_INT64 first = 0, first_name = 0, second = 0, second_name = 0;
    LONG when = 0, when2 = 0;
    ASSERT_EQ(DB_sp_states_def_insert(in.get(), &r.s, &first, &first_name, &when), 0);
    EXPECT_EQ(DB_sp_states_def_insert(other, &r.s, &second, &second_name, &when2), -191);
    db_transaction_rollback(other);
    db_transaction_commit(in.get());
    const int second_rc = DB_sp_states_def_insert(other, &r.s, &second, &second_name, &when2);
    db_transaction_commit(other);
    DB_instance_close(other);
    ASSERT_EQ(second_rc, 0);
    EXPECT_EQ(first_name, t.lineage[a]);
    EXPECT_EQ(second_name, second);
    t.parent[first] = a;
    t.lineage[first] = first_name;
    t.parent[second] = a;
    t.lineage[second] = second_name;
    t.check(in);
}

TEST(StateDefinitions, AParentGettingAChildInAnotherSessionNeitherOpensNorGoes) {
    Instance in("child race");
    NEED_INSTANCE(in);
    Tree t;
    in.settle();
    _DB_ConnectionRecord* other = nullptr;
    const std::u16string u = W16(in.role), p = W16(in.password);
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    ASSERT_EQ(
        DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &other, nullptr),
        0);
    db_oci_set_session_factory(nullptr);
    // The first session makes a child of a closed state and has not
    // committed; the second, opening or deleting that state, waits for it
    // and then finds the child (-175), rather than opening a parent or
    // leaving an orphan.
    Admin admin;
    auto waitForLock = [&] {
        for (int k = 0; k < 3000; ++k) {
            if (admin.one("SELECT count(*) FROM pg_stat_activity WHERE usename = '" + in.role +
                          "' AND wait_event_type = 'Lock'") != "0")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    const struct {
        const char* name;
        std::function<int(ZE_INT64)> call;
    } cases[] = {
        {"open",
         [&](ZE_INT64 id) {
             StateRecord open({}, 0, false);
             open.s.state_id = id;
             LONG when = 0;
             return DB_sp_states_def_update(other, &open.s, &when);
         }},
        {"delete", [&](ZE_INT64 id) { return DB_sp_states_def_delete(other, &id, 1); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ZE_INT64 a = t.add(in, 0, true);
        in.settle();
        StateRecord r(t.childLineage(a), t.lineage[a], true);
        ZE_INT64 child = 0, child_name = 0;
        LONG when = 0;
        ASSERT_EQ(DB_sp_states_def_insert(in.get(), &r.s, &child, &child_name, &when), 0);
        int second_rc = 1;
        std::thread second([&] { second_rc = k.call(a); });
        const bool waited = waitForLock();
        db_transaction_commit(in.get());
        second.join();
        db_transaction_commit(other);
        EXPECT_TRUE(waited);
        EXPECT_EQ(second_rc, -175);
        t.parent[child] = a;
        t.lineage[child] = child_name;
        EXPECT_EQ(in.one("SELECT closing_time IS NULL FROM " + in.q("states") +
                         " WHERE state_id = " + std::to_string(a)),
                  "f");
        t.check(in);
    }
    DB_instance_close(other);
}

TEST(StateDefinitions, OpenCloseAndDeleteKeepTheTreeSound) {
    Instance in("delete");
    NEED_INSTANCE(in);
    Tree t;
    const ZE_INT64 a = t.add(in, 0, true);
    const ZE_INT64 b = t.add(in, a, true);
    const ZE_INT64 c = t.add(in, b, false);
    const ZE_INT64 d = t.add(in, a, false);

    // Closing gives the stored closing time; closing again keeps it; a
    // closed state without children opens again.
    StateRecord close_c({}, 0, true);
    close_c.s.state_id = c;
    LONG closed_at = 0, again = 0;
    ASSERT_EQ(DB_sp_states_def_update(in.get(), &close_c.s, &closed_at), 0);
    EXPECT_GT(closed_at, 0);
    EXPECT_EQ(in.one("SELECT closing_time IS NULL FROM " + in.q("states") +
                     " WHERE state_id = " + std::to_string(c)),
              "f");
    ASSERT_EQ(DB_sp_states_def_update(in.get(), &close_c.s, &again), 0);
    EXPECT_EQ(again, closed_at);
    StateRecord open_c({}, 0, false);
    open_c.s.state_id = c;
    ASSERT_EQ(DB_sp_states_def_update(in.get(), &open_c.s, &again), 0);
    EXPECT_EQ(in.one("SELECT closing_time IS NULL FROM " + in.q("states") +
                     " WHERE state_id = " + std::to_string(c)),
              "t");
    // A state with children does not open; a missing state neither.
    const std::vector<std::string> kept = in.snapshot();
    StateRecord open_a({}, 0, false);
    open_a.s.state_id = a;
    EXPECT_EQ(DB_sp_states_def_update(in.get(), &open_a.s, &again), -175);
    expectRefusal(in, -175, "Error executing stored procedure zel.version_util.open_state");
    StateRecord close_missing({}, 0, true);
    close_missing.s.state_id = 4711;
    EXPECT_EQ(DB_sp_states_def_update(in.get(), &close_missing.s, &again), -172);
    EXPECT_EQ(utf8(in.get()->xerr.err_msg1),
              "Error executing stored procedure zel.version_util.close_state");

    // Deletes refused, each leaving the tables as they were.
    ASSERT_TRUE(in.exec("INSERT INTO " + in.q("versions") +
                        " (name, owner, version_id, status, state_id, creation_time) VALUES "
                        "('ON_D', 'X', 50, 1, " +
                        std::to_string(d) + ", sysdate())"));
    ASSERT_TRUE(in.exec("INSERT INTO " + in.q("state_locks") +
                        " (zel_id, state_id, autolock, lock_type) VALUES (999, " +
                        std::to_string(c) + ", 'N', 'S')"));
    const std::vector<std::string> with_version = in.snapshot();
    struct Refusal {
        std::vector<ZE_INT64> ids;
        int code;
    } refusals[] = {{{b}, -175},        // its child c stays
                    {{d}, -179},        // a version uses it
                    {{0}, -181},        // the base state
                    {{c, 4711}, -172},  // a state that does not exist
                    {{c}, -49},         // another connection locks it
                    {{c, b, a}, -175}}; // d is a's child outside the list
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(DB_sp_states_def_delete(in.get(), r.ids.data(), static_cast<LONG>(r.ids.size())),
                  r.code);
        expectRefusal(in, r.code,
                      "Error executing stored procedure zel.version_util.delete_states");
        EXPECT_EQ(in.snapshot(), with_version);
    }
    (void)kept;

    // The lock and the version go; the modified-table rows of the states
    // go with them, those of other states stay.
    ASSERT_TRUE(in.exec("DELETE FROM " + in.q("state_locks")));
    ASSERT_TRUE(in.exec("DELETE FROM " + in.q("versions") + " WHERE name = 'ON_D'"));
    ASSERT_TRUE(in.exec("INSERT INTO " + in.q("mvtables_modified") + " VALUES (" +
                        std::to_string(b) + ", 3), (" + std::to_string(c) + ", 3), (" +
                        std::to_string(a) + ", 4)"));
    // A first call with two ids, a second with one: each deletes its own.
    const ZE_INT64 two[] = {c, b};
    ASSERT_EQ(DB_sp_states_def_delete(in.get(), two, 2), 0);
    t.forget(b);
    t.forget(c);
    t.check(in);
    const ZE_INT64 one_id[] = {d};
    ASSERT_EQ(DB_sp_states_def_delete(in.get(), one_id, 1), 0);
    t.forget(d);
    t.check(in);
    EXPECT_EQ(in.rows("SELECT state_id, registration_id FROM " + in.q("mvtables_modified")),
              (std::vector<std::string>{std::to_string(a) + "|4"}));
    // No lineage is left that no state uses.
    EXPECT_EQ(in.one("SELECT count(*) FROM " + in.q("state_lineages") +
                     " WHERE lineage_name NOT IN (SELECT lineage_name FROM " + in.q("states") +
                     ")"),
              "0");
    EXPECT_EQ(DB_sp_states_def_delete(in.get(), nullptr, 0), 0);
}

TEST(StateDefinitions, TrimAndRangeChecks) {
    Instance in("trim");
    NEED_INSTANCE(in);
    Tree t;
    // 0 - s1 - s2 - s3 - s4, and a side branch s2 - x.
    const ZE_INT64 s1 = t.add(in, 0, true);
    const ZE_INT64 s2 = t.add(in, s1, true);
    const ZE_INT64 s3 = t.add(in, s2, true);
    const ZE_INT64 s4 = t.add(in, s3, true);
    const ZE_INT64 x = t.add(in, s2, false);

    EXPECT_EQ(DB_state_range_delete_ok(in.get(), s3, s4), 0);
    EXPECT_EQ(DB_state_range_delete_ok(in.get(), s2, s4), -175); // x hangs from s2
    EXPECT_EQ(utf8(in.get()->xerr.err_msg1),
              "Error executing stored procedure zel.version_util.range_delete_ok");
    EXPECT_EQ(DB_state_range_delete_ok(in.get(), s4, s1), -190);
    EXPECT_EQ(DB_state_range_delete_ok(in.get(), s1, 4711), -172);
    ASSERT_TRUE(in.exec("INSERT INTO " + in.q("versions") +
                        " (name, owner, version_id, status, state_id, creation_time) VALUES "
                        "('ON_S4', 'X', 50, 1, " +
                        std::to_string(s4) + ", sysdate())"));
    EXPECT_EQ(DB_state_range_delete_ok(in.get(), s3, s4), -179);

    // A trim that would orphan the side branch is refused.
    const std::vector<std::string> kept = in.snapshot();
    const ZE_INT64 with_s2[] = {s2, s3};
    EXPECT_EQ(DB_sp_states_def_trim_lineage(in.get(), with_s2, 2, s4, s2), -175);
    expectRefusal(in, -175, "Error executing stored procedure zel.version_util.trim_state");
    // States off the trimmed lineage are refused.
    const ZE_INT64 off[] = {s3, x};
    EXPECT_EQ(DB_sp_states_def_trim_lineage(in.get(), off, 2, s4, s3), -190);
    EXPECT_EQ(in.snapshot(), kept);

    // s3 goes; s4 hangs from s2 and keeps its version.
    ASSERT_TRUE(in.exec("INSERT INTO " + in.q("mvtables_modified") + " VALUES (" +
                        std::to_string(s3) + ", 2), (" + std::to_string(s4) + ", 2)"));
    const ZE_INT64 only_s3[] = {s3};
    ASSERT_EQ(DB_sp_states_def_trim_lineage(in.get(), only_s3, 1, s4, s3), 0)
        << in.get()->xerr.ext_error << " " << utf8(in.get()->xerr.err_msg2);
    t.forget(s3);
    t.parent[s4] = s2;
    t.check(in);
    EXPECT_EQ(in.rows("SELECT state_id FROM " + in.q("mvtables_modified")),
              (std::vector<std::string>{std::to_string(s4)}));
    EXPECT_EQ(in.one("SELECT state_id FROM " + in.q("versions") + " WHERE name = 'ON_S4'"),
              std::to_string(s4));

    // A trim from the base state: the list holds 0 and s1; s2 hangs from
    // the base state.
    const ZE_INT64 from_base[] = {0, s1};
    ASSERT_EQ(DB_sp_states_def_trim_lineage(in.get(), from_base, 2, s2, 0), 0);
    t.forget(s1);
    t.parent[s2] = 0;
    t.check(in);
    // A second trim with fewer ids than the first passes exactly its own.
    const ZE_INT64 s5 = t.add(in, s4, true);
    const ZE_INT64 s6 = t.add(in, s5, false);
    (void)s6;
    ASSERT_TRUE(in.exec("DELETE FROM " + in.q("versions")));
    const ZE_INT64 s4_s5[] = {s4, s5};
    EXPECT_EQ(DB_sp_states_def_trim_lineage(in.get(), s4_s5, 2, s6, s4), 0);
    t.forget(s4);
    t.forget(s5);
    t.parent[s6] = s2;
    t.check(in);
}

TEST(StateDefinitions, ANewEditStateClosesItsParentAndEndsTheUserTransaction) {
    Instance in("newedit");
    NEED_INSTANCE(in);
    Tree t;
    const ZE_INT64 a = t.add(in, 0, false);
    in.get()->user_transaction = 1;
    StateRecord r(t.childLineage(a), t.lineage[a], false);
    ZE_INT64 id = 0, name = 0;
    LONG when = 0;
    ASSERT_EQ(DB_sp_states_new_edit(in.get(), &r.s, &id, &name, &when), 0);
    EXPECT_EQ(in.get()->user_transaction, 0);
    EXPECT_GT(when, 0);
    t.parent[id] = a;
    t.lineage[id] = name;
    t.check(in);
    EXPECT_EQ(in.rows("SELECT state_id, closing_time IS NULL FROM " + in.q("states") +
                      " WHERE state_id > 0 ORDER BY 1"),
              (std::vector<std::string>{std::to_string(a) + "|f", std::to_string(id) + "|t"}));
    // A connection that drew its engine id holds the new state's exclusive
    // lock; its own lock does not keep it from deleting the state.
    const int zel_id = DBS_zel_id_get(in.get());
    ASSERT_GT(zel_id, 0);
    StateRecord again(t.childLineage(id), t.lineage[id], false);
    ZE_INT64 locked = 0;
    ASSERT_EQ(DB_sp_states_new_edit(in.get(), &again.s, &locked, &name, &when), 0);
    EXPECT_EQ(
        in.rows("SELECT zel_id, state_id, autolock, lock_type FROM " + in.q("state_locks")),
        (std::vector<std::string>{std::to_string(zel_id) + "|" + std::to_string(locked) + "|N|E"}));
    ASSERT_EQ(DB_sp_states_def_delete(in.get(), &locked, 1), 0);

    // A missing parent: refused, and the user transaction stays open.
    in.get()->user_transaction = 1;
    StateRecord missing({0, 4711}, 0, false);
    EXPECT_EQ(DB_sp_states_new_edit(in.get(), &missing.s, &id, &name, &when), -172);
    EXPECT_EQ(utf8(in.get()->xerr.err_msg1),
              "Error executing stored procedure zel.version_util.new_edit");
    EXPECT_EQ(in.get()->user_transaction, 1);
    in.get()->user_transaction = 0;
}

TEST(VersionDefinitions, InsertUpdateRenameChangeStateAndDelete) {
    Instance in("versions");
    NEED_INSTANCE(in);
    Tree t;
    const ZE_INT64 a = t.add(in, 0, true);
    const std::string vq = in.q("versions");
    auto version = [&](const std::string& name) {
        return in.one("SELECT owner, version_id, status, state_id, description, parent_name, "
                      "parent_owner, parent_version_id FROM " +
                      vq + " WHERE name = '" + name + "'");
    };

    // Public, protected and private versions keep their access status.
    WCHAR stored[64];
    const LONG access[] = {1, 2, 0};
    const char* names[] = {"PUB", "PROT", "PRIV"};
    for (int i = 0; i < 3; ++i) {
        ZE_VERSIONINFO v = versionRecord(names[i], i == 0 ? a : 0, 10 + i, access[i]);
        ZES_wstrcpy(v.description, u"described");
        ASSERT_EQ(DB_sp_versions_def_insert(in.get(), &v, 0, stored, 0), 0);
        EXPECT_EQ(utf8(stored), names[i]);
    }
    EXPECT_EQ(version("PUB"), in.user + "|10|1|" + std::to_string(a) + "|described|NULL|NULL|NULL");
    EXPECT_EQ(version("PROT"), in.user + "|11|2|0|described|NULL|NULL|NULL");
    EXPECT_EQ(version("PRIV"), in.user + "|12|0|0|described|NULL|NULL|NULL");

    // A child version names its parent; a taken name is refused (-177)
    // or made unique, also in a transaction.
    ZE_VERSIONINFO child = versionRecord("KID", a, 20, 1);
    ZES_wstrcpy(child.parent_name, u"PUB");
    ZES_wstrcpy(child.parent_owner, W16(in.user).c_str());
    child.parent_id = 10;
    ASSERT_EQ(DB_sp_versions_def_insert(in.get(), &child, 0, stored, 0), 0);
    EXPECT_EQ(version("KID"),
              in.user + "|20|1|" + std::to_string(a) + "|NULL|PUB|" + in.user + "|10");
    const std::vector<std::string> kept = in.snapshot();
    ZE_VERSIONINFO dup = versionRecord("PUB", a, 30, 1);
    EXPECT_EQ(DB_sp_versions_def_insert(in.get(), &dup, 0, stored, 0), -177);
    expectRefusal(in, -177, "Error executing stored procedure zel.version_util.insert_version");
    ZE_VERSIONINFO nowhere = versionRecord("NOWHERE", 4711, 31, 1);
    EXPECT_EQ(DB_sp_versions_def_insert(in.get(), &nowhere, 1, stored, 0), -172);
    EXPECT_EQ(in.snapshot(), kept);
    ASSERT_EQ(DB_sp_versions_def_insert(in.get(), &dup, 1, stored, 0), 0);
    EXPECT_EQ(utf8(stored), "PUB01");
    dup.id = 31;
    ASSERT_EQ(DB_sp_versions_def_insert(in.get(), &dup, 1, stored, 1), 0);
    EXPECT_EQ(utf8(stored), "PUB02");

    // Update: access status and description only.
    ZE_VERSIONINFO upd = versionRecord("PRIV", 0, 12, 2);
    ZES_wstrcpy(upd.owner, W16(in.user).c_str());
    ASSERT_EQ(DB_sp_versions_def_update(in.get(), &upd), 0);
    EXPECT_EQ(version("PRIV"), in.user + "|12|2|0|NULL|NULL|NULL|NULL");
    ZE_VERSIONINFO ghost = versionRecord("GHOST", 0, 99, 1);
    ZES_wstrcpy(ghost.owner, W16(in.user).c_str());
    EXPECT_EQ(DB_sp_versions_def_update(in.get(), &ghost), -126);
    expectRefusal(in, -126, "Error executing stored procedure zel.version_util.update_version");

    // Change state: from the state the caller expects to an existing one.
    ZE_VERSIONINFO move = versionRecord("PROT", 0, 11, 2);
    ZES_wstrcpy(move.owner, W16(in.user).c_str());
    ASSERT_EQ(DB_sp_versions_def_change_state(in.get(), &move, a, 0), 0);
    EXPECT_EQ(version("PROT"),
              in.user + "|11|2|" + std::to_string(a) + "|described|NULL|NULL|NULL");
    const std::vector<std::string> moved = in.snapshot();
    EXPECT_EQ(DB_sp_versions_def_change_state(in.get(), &move, 0, 1), -174); // no longer at 0
    expectRefusal(in, -174,
                  "Error executing stored procedure zel.version_util.change_version_state");
    move.state_id = a;
    EXPECT_EQ(DB_sp_versions_def_change_state(in.get(), &move, 4711, 0), -172);
    EXPECT_EQ(DB_sp_versions_def_change_state(in.get(), &ghost, 0, 0), -126);
    EXPECT_EQ(in.snapshot(), moved);
    ASSERT_EQ(DB_sp_versions_def_change_state(in.get(), &move, 0, 1), 0);
    EXPECT_EQ(version("PROT"), in.user + "|11|2|0|described|NULL|NULL|NULL");

    // Rename: the child versions follow; a taken or invalid name is refused.
    const std::u16string owner = W16(in.user);
    ASSERT_EQ(DB_sp_versions_def_rename(in.get(), owner.c_str(), u"PUB", u"PUBLIC"), 0);
    EXPECT_EQ(version("KID"),
              in.user + "|20|1|" + std::to_string(a) + "|NULL|PUBLIC|" + in.user + "|10");
    const std::vector<std::string> renamed = in.snapshot();
    EXPECT_EQ(DB_sp_versions_def_rename(in.get(), owner.c_str(), u"PUBLIC", u"KID"), -177);
    expectRefusal(in, -177, "Error executing stored procedure zel.version_util.rename_version");
    EXPECT_EQ(DB_sp_versions_def_rename(in.get(), owner.c_str(), u"PUBLIC", u""), -171);
    EXPECT_EQ(DB_sp_versions_def_rename(in.get(), owner.c_str(), u"GHOST", u"G2"), -126);
    const std::u16string long_name(64 + 1, u'N');
    EXPECT_EQ(DB_sp_versions_def_rename(in.get(), owner.c_str(), u"PUBLIC", long_name.c_str()),
              -171);
    EXPECT_EQ(in.snapshot(), renamed);

    // Delete: not the parent of another version, not one that is missing.
    EXPECT_EQ(DB_sp_versions_def_delete(in.get(), owner.c_str(), u"PUBLIC"), -285);
    expectRefusal(in, -285, "Error executing stored procedure zel.version_util.delete_version");
    EXPECT_EQ(DB_sp_versions_def_delete(in.get(), owner.c_str(), u"GHOST"), -126);
    EXPECT_EQ(in.snapshot(), renamed);
    ASSERT_EQ(DB_sp_versions_def_delete(in.get(), owner.c_str(), u"KID"), 0);
    ASSERT_EQ(DB_sp_versions_def_delete(in.get(), owner.c_str(), u"PUBLIC"), 0);
    EXPECT_EQ(in.rows("SELECT name FROM " + vq + " ORDER BY version_id"),
              (std::vector<std::string>{"DEFAULT", "PROT", "PRIV", "PUB01", "PUB02"}));
}

TEST(VersionDefinitions, TwoSessionsMovingOneVersionFromOneStateCannotBothWin) {
    Instance in("race");
    NEED_INSTANCE(in);
    Tree t;
    const ZE_INT64 a = t.add(in, 0, true);
    const ZE_INT64 b = t.add(in, 0, true);
    WCHAR stored[64];
    ZE_VERSIONINFO v = versionRecord("RACE", 0, 40, 1);
    ASSERT_EQ(DB_sp_versions_def_insert(in.get(), &v, 0, stored, 0), 0);
    in.settle();
    _DB_ConnectionRecord* other = nullptr;
    const std::u16string u = W16(in.role), p = W16(in.password);
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    ASSERT_EQ(
        DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &other, nullptr),
        0);
    db_oci_set_session_factory(nullptr);
    ZE_VERSIONINFO move = versionRecord("RACE", 0, 40, 1);
    ZES_wstrcpy(move.owner, W16(in.user).c_str());

    // The first session moves the version from 0 to a and has not
    // committed; the second, expecting it at 0 as well, waits for it and
    // then finds it at a (-174), rather than moving it on to b.
    ASSERT_EQ(DB_sp_versions_def_change_state(in.get(), &move, a, 1), 0);
    int second_rc = 1;
    std::thread second([&] { second_rc = DB_sp_versions_def_change_state(other, &move, b, 1); });
    Admin admin;
    bool waiting = false;
    for (int k = 0; k < 3000 && !waiting; ++k) {
        waiting = admin.one("SELECT count(*) FROM pg_stat_activity WHERE usename = '" + in.role +
                            "' AND wait_event_type = 'Lock'") != "0";
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    db_transaction_commit(in.get());
    second.join();
    db_transaction_commit(other);
    DB_instance_close(other);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(second_rc, -174);
    EXPECT_EQ(in.one("SELECT state_id FROM " + in.q("versions") + " WHERE name = 'RACE'"),
              std::to_string(a));
}

TEST(VersionDefinitions, AStateAVersionMovesToInAnotherSessionDoesNotGo) {
    Instance in("version race");
    NEED_INSTANCE(in);
    Tree t;
    const ZE_INT64 a = t.add(in, 0, true);
    WCHAR stored[64];
    ZE_VERSIONINFO v = versionRecord("MOVER", 0, 41, 1);
    ASSERT_EQ(DB_sp_versions_def_insert(in.get(), &v, 0, stored, 0), 0);
    in.settle();
    _DB_ConnectionRecord* other = nullptr;
    const std::u16string u = W16(in.role), p = W16(in.password);
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    ASSERT_EQ(
        DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &other, nullptr),
        0);
    db_oci_set_session_factory(nullptr);
    // The first session moves the version to a and has not committed; the
    // second, deleting a, waits for it and then finds the version on a
    // (-179), rather than leaving the version on a state that is gone.
    ZE_VERSIONINFO move = versionRecord("MOVER", 0, 41, 1);
    ZES_wstrcpy(move.owner, W16(in.user).c_str());
    ASSERT_EQ(DB_sp_versions_def_change_state(in.get(), &move, a, 1), 0);
    int second_rc = 1;
    std::thread second([&] { second_rc = DB_sp_states_def_delete(other, &a, 1); });
    Admin admin;
    bool waiting = false;
    for (int k = 0; k < 3000 && !waiting; ++k) {
        waiting = admin.one("SELECT count(*) FROM pg_stat_activity WHERE usename = '" + in.role +
                            "' AND wait_event_type = 'Lock'") != "0";
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    db_transaction_commit(in.get());
    second.join();
    db_transaction_commit(other);
    DB_instance_close(other);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(second_rc, -179);
    EXPECT_EQ(in.one("SELECT v.state_id || '/' || count(s.state_id) FROM " + in.q("versions") +
                     " v LEFT JOIN " + in.q("states") +
                     " s ON s.state_id = v.state_id WHERE v.name = 'MOVER' GROUP BY v.state_id"),
              std::to_string(a) + "/1");
}

TEST(VersionDefinitions, PlainInsertsRetryTakenNamesAndCommit) {
    Instance in("plain");
    NEED_INSTANCE(in);
    // The DEFAULT version is there: with the unique flag the row goes in as
    // DEFAULT01, then DEFAULT02; without it the insert fails.
    ZE_VERSIONINFO v = versionRecord("DEFAULT", 0, 40, 1);
    ZES_wstrcpy(v.owner, in.get()->instance_owner);
    WCHAR stored[64];
    ASSERT_EQ(DB_versions_def_insert(in.get(), &v, 1, stored, nullptr), 0);
    EXPECT_EQ(utf8(stored), "DEFAULT01");
    v.id = 41;
    ASSERT_EQ(DB_versions_def_insert(in.get(), &v, 1, stored, nullptr), 0);
    EXPECT_EQ(utf8(stored), "DEFAULT02");
    v.id = 42;
    EXPECT_EQ(DB_versions_def_insert(in.get(), &v, 0, stored, nullptr), -51);
    EXPECT_EQ(in.get()->xerr.ext_error, 1);
    db_transaction_rollback(in.get());
    EXPECT_EQ(in.one("SELECT string_agg(name, ',' ORDER BY version_id) FROM " + in.q("versions")),
              "DEFAULT,DEFAULT01,DEFAULT02");

    // Every suffix taken but the last: the insert ends with "00"; then
    // none is left (-177).
    ASSERT_TRUE(in.exec(
        "INSERT INTO " + in.q("versions") +
        " (name, owner, version_id, status, state_id, creation_time) SELECT 'DEFAULT' || CASE "
        "WHEN n < 100 THEN lpad(n::text, 2, '0') WHEN n < 160 THEN lpad(to_hex(10 + 16 * ((n - "
        "100) / 6) + (n - 100) % 6), 2, '0') ELSE to_hex(n) END, '" +
        in.user + "', 1000 + n, 1, 0, sysdate() FROM generate_series(3, 255) n"));
    v.id = 43;
    ASSERT_EQ(DB_versions_def_insert(in.get(), &v, 1, stored, nullptr), 0);
    EXPECT_EQ(utf8(stored), "DEFAULT00");
    v.id = 44;
    EXPECT_EQ(DB_versions_def_insert(in.get(), &v, 1, stored, nullptr), -177);
    db_transaction_rollback(in.get());
    EXPECT_EQ(in.one("SELECT count(*) FROM " + in.q("versions") + " WHERE name LIKE 'DEFAULT%'"),
              "257");

    // A plain STATES row: open without a closing time, parent 0.
    StateRecord s({}, 77, false);
    s.s.state_id = 77;
    ZES_wstrcpy(s.s.owner, u"SOMEONE");
    ASSERT_EQ(DB_states_def_insert(in.get(), &s.s), 0);
    db_transaction_rollback(in.get()); // committed already
    EXPECT_EQ(in.one("SELECT owner, parent_state_id, lineage_name, closing_time IS NULL FROM " +
                     in.q("states") + " WHERE state_id = 77"),
              "SOMEONE|0|77|t");
}

TEST(StateDefinitions, OlderEntriesRefuse) {
    ORA_NEED_PG();
    _DB_ConnectionRecord conn{};
    int (*const entries[])(_DB_ConnectionRecord*, ...) = {
        DB_states_def_delete,         DB_states_def_trim_lineage, DB_states_def_update,
        DB_versions_def_change_state, DB_versions_def_delete,     DB_versions_def_rename,
        DB_versions_def_update};
    for (auto entry : entries)
        EXPECT_EQ(entry(&conn, 1, 2), -1);
}

TEST(StateDefinitions, AFailingCallGivesItsCodeAndLeavesTheTables) {
    Instance in("faults");
    NEED_INSTANCE(in);
    Tree t;
    const ZE_INT64 a = t.add(in, 0, true);
    const ZE_INT64 b = t.add(in, a, true);
    const std::vector<std::string> kept = in.snapshot();
    // The layer's session again, its package blocks failing with ORA-600.
    const std::u16string u = W16(in.role), p = W16(in.password);
    struct Case {
        const char* match;
        int (*call)(_DB_ConnectionRecord*, ZE_INT64 a, ZE_INT64 b);
    } cases[] = {
        {"insert_state",
         [](_DB_ConnectionRecord* c, ZE_INT64 a, ZE_INT64) {
             StateRecord r({0, a}, a, true);
             ZE_INT64 id, name;
             LONG when;
             return DB_sp_states_def_insert(c, &r.s, &id, &name, &when);
         }},
        {"new_edit_state",
         [](_DB_ConnectionRecord* c, ZE_INT64 a, ZE_INT64) {
             StateRecord r({0, a}, a, false);
             ZE_INT64 id, name;
             LONG when;
             return DB_sp_states_new_edit(c, &r.s, &id, &name, &when);
         }},
        {"delete_states", [](_DB_ConnectionRecord* c, ZE_INT64,
                             ZE_INT64 b) { return DB_sp_states_def_delete(c, &b, 1); }},
        {"trim_state", [](_DB_ConnectionRecord* c, ZE_INT64 a,
                          ZE_INT64 b) { return DB_sp_states_def_trim_lineage(c, &a, 1, b, a); }},
        {"open_state",
         [](_DB_ConnectionRecord* c, ZE_INT64, ZE_INT64 b) {
             StateRecord r({}, 0, false);
             r.s.state_id = b;
             LONG when;
             return DB_sp_states_def_update(c, &r.s, &when);
         }},
        {"change_version_state",
         [](_DB_ConnectionRecord* c, ZE_INT64 a, ZE_INT64) {
             ZE_VERSIONINFO v = versionRecord("DEFAULT", 0, 1, 1);
             ZES_wstrcpy(v.owner, c->instance_owner);
             return DB_sp_versions_def_change_state(c, &v, a, 0);
         }},
        {"del_mvmod_base_save",
         [](_DB_ConnectionRecord* c, ZE_INT64 a, ZE_INT64 b) {
             LONG reg = 3;
             return DB_sp_del_mvtables_mod_base_save(c, &reg, 1, b, a);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.match);
        _DB_ConnectionRecord* conn = nullptr;
        const char* match = k.match; // a literal: it outlives the session
        db_oci_set_session_factory([match] {
            return oradrv::makeFaultSession(oradrv::makePgSession(oratest::pgOptions()),
                                            {{oradrv::FaultKind::Execute, 1, 600, match}});
        });
        ASSERT_EQ(DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &conn,
                                          nullptr),
                  0);
        db_oci_set_session_factory(nullptr);
        EXPECT_EQ(k.call(conn, a, b), -51);
        EXPECT_EQ(conn->xerr.zel_error, -51);
        EXPECT_EQ(conn->xerr.ext_error, 600);
        db_transaction_rollback(conn);
        DB_instance_close(conn);
        EXPECT_EQ(in.snapshot(), kept);
    }
}

// ---- Modified tables by state ------------------------------------------------------------------

namespace {

std::set<int> bitsOf(ZES_BITMAP* bitmap) {
    std::set<int> out;
    for (int bit = ZES_Bitmap_Scan(bitmap, 0, 1); bit >= 0;
         bit = ZES_Bitmap_Scan(bitmap, bit + 1, 1))
        out.insert(bit + 1);
    return out;
}

} // namespace

TEST(ModifiedTables, ReadByStateByListAndBySubqueryAgainstASet) {
    Instance in("modified");
    NEED_INSTANCE(in);
    // (state, registration) rows, with registration ids 0 and -2 (no bit)
    // and one beyond the bit set's 64 bits.
    const std::vector<std::pair<int, int>> rows = {{5, 3},  {5, 1},  {5, 0},  {6, 1},
                                                   {6, 7},  {7, 64}, {7, 65}, {8, -2},
                                                   {9, 12}, {9, 40}, {0, 9}};
    std::string values;
    for (const auto& r : rows)
        values += (values.empty() ? "" : ",") + std::string("(") + std::to_string(r.first) + "," +
                  std::to_string(r.second) + ")";
    ASSERT_TRUE(in.exec("INSERT INTO " + in.q("mvtables_modified") + " VALUES " + values));
    // The registrations of the listed states that a 64-bit set can hold.
    auto model = [&](const std::set<int>& states) {
        std::set<int> regs;
        for (const auto& r : rows)
            if (states.count(r.first) && r.second > 0 && r.second <= 64)
                regs.insert(r.second);
        return regs;
    };
    struct Bits {
        ZES_BITMAP* b = ZES_Bitmap_Create(64, 0);
        ~Bits() { ZES_Bitmap_Destroy(b); }
    };

    {
        // One state: 5 sets the bits of registrations 3 and 1.
        Bits bits;
        StateRecord s({}, 0, false);
        s.s.state_id = 5;
        ASSERT_EQ(DB_state_get_modified_mvtables(in.get(), &s.s, bits.b), 0);
        EXPECT_EQ(bitsOf(bits.b), (std::set<int>{1, 3}));
        // Bits already set stay: a second state adds its own.
        s.s.state_id = 6;
        ASSERT_EQ(DB_state_get_modified_mvtables(in.get(), &s.s, bits.b), 0);
        EXPECT_EQ(bitsOf(bits.b), model({5, 6}));
    }
    // Id lists, one statement kept for all of them.
    const struct {
        const char16_t* list;
        std::set<int> states;
    } lists[] = {{u"5,6,7,8,9", {5, 6, 7, 8, 9}},
                 {u"7", {7}},
                 {u"9, 8", {8, 9}},
                 {u"42", {}},
                 {u"select 5", {0}}};
    for (const auto& l : lists) {
        Bits bits;
        SCOPED_TRACE(utf8(l.list));
        // A lower-case select is an id list: its one piece reads as 5.
        ASSERT_EQ(DB_state_list_get_modified_mvtables(in.get(), u"dummy", l.list, nullptr, bits.b),
                  0);
        EXPECT_EQ(bitsOf(bits.b), model(l.states));
    }
    {
        // A subquery text, placed as it stands.
        Bits bits;
        const std::u16string sq = u"SELECT state_id FROM " + W16(in.q("states")) +
                                  u" WHERE 1 = 0 UNION SELECT 6 FROM "
                                  u"dual UNION SELECT 9 FROM dual";
        ASSERT_EQ(
            DB_state_list_get_modified_mvtables(in.get(), u"dummy", sq.c_str(), nullptr, bits.b),
            0);
        EXPECT_EQ(bitsOf(bits.b), model({6, 9}));
    }
    {
        // List subqueries with their three binds; another text is read as
        // itself, not as the first call's.
        _DB_ListSubquery first{};
        std::u16string a = u"SELECT :start_id + 0 FROM dual UNION SELECT :state_id + 0 FROM dual "
                           u"UNION SELECT :lineage_name + 0 FROM dual";
        first.sql = &a[0];
        first.start_id = 5;
        first.state_id = 6;
        first.lineage_name = 42;
        Bits bits;
        ASSERT_EQ(DB_state_list_get_modified_mvtables(in.get(), u"dummy", nullptr, &first, bits.b),
                  0);
        EXPECT_EQ(bitsOf(bits.b), model({5, 6}));
        first.start_id = 9;
        first.state_id = 9;
        Bits again;
        ASSERT_EQ(DB_state_list_get_modified_mvtables(in.get(), u"dummy", nullptr, &first, again.b),
                  0);
        EXPECT_EQ(bitsOf(again.b), model({9}));
        std::u16string b =
            u"SELECT :lineage_name + 0 FROM dual WHERE :state_id + 0 > :start_id + 0";
        _DB_ListSubquery second = first;
        second.sql = &b[0];
        second.lineage_name = 7;
        second.state_id = 2;
        second.start_id = 1;
        Bits other;
        ASSERT_EQ(
            DB_state_list_get_modified_mvtables(in.get(), u"dummy", nullptr, &second, other.b), 0);
        EXPECT_EQ(bitsOf(other.b), model({7}));
    }
    {
        // State ids travel whole: one past 2^53 is not its neighbour.
        ASSERT_TRUE(
            in.exec("INSERT INTO " + in.q("mvtables_modified") + " VALUES (9007199254740993, 5)"));
        Bits bits;
        ASSERT_EQ(DB_state_list_get_modified_mvtables(in.get(), u"dummy", u"9007199254740992",
                                                      nullptr, bits.b),
                  0);
        EXPECT_EQ(bitsOf(bits.b), std::set<int>{});
        ASSERT_EQ(DB_state_list_get_modified_mvtables(in.get(), u"dummy", u"9007199254740993",
                                                      nullptr, bits.b),
                  0);
        EXPECT_EQ(bitsOf(bits.b), std::set<int>{5});
        ASSERT_TRUE(in.exec("DELETE FROM " + in.q("mvtables_modified") +
                            " WHERE state_id = 9007199254740993"));
    }
    {
        Bits bits;
        EXPECT_EQ(DB_state_list_get_modified_mvtables(in.get(), u"dummy", nullptr, nullptr, bits.b),
                  -1);
        StateRecord s({}, 0, false);
        s.s.state_id = 5;
        EXPECT_EQ(DB_state_unflag_modified_mvtables(in.get(), &s.s), 0);
        EXPECT_EQ(DB_state_list_unflag_modified_mvtables(in.get(), u"dummy", u"5,6"), 0);
        EXPECT_EQ(in.one("SELECT count(*) FROM " + in.q("mvtables_modified")),
                  std::to_string(rows.size()));
    }
    // After a save to base of state 6 on lineage 6 (rows (6,0) (6,5)...):
    // registrations 1 and 7 are no longer modified in its lineage's states.
    ASSERT_TRUE(in.exec("INSERT INTO " + in.q("state_lineages") + " VALUES (6, 5), (6, 6)"));
    const LONG saved[] = {1, 7};
    ASSERT_EQ(DB_sp_del_mvtables_mod_base_save(in.get(), saved, 2, 6, 6), 0);
    EXPECT_EQ(in.rows("SELECT state_id, registration_id FROM " + in.q("mvtables_modified") +
                      " WHERE state_id IN (5, 6) ORDER BY 1, 2"),
              (std::vector<std::string>{"5|0", "5|3"}));
    const LONG one_reg[] = {3};
    ASSERT_EQ(DB_sp_del_mvtables_mod_base_save(in.get(), one_reg, 1, 5, 6), 0);
    EXPECT_EQ(in.rows("SELECT state_id, registration_id FROM " + in.q("mvtables_modified") +
                      " WHERE state_id IN (5, 6) ORDER BY 1, 2"),
              (std::vector<std::string>{"5|0"}));
}

TEST(ModifiedTables, AFailingFetchIsAFailure) {
    Instance in("modfault");
    NEED_INSTANCE(in);
    ASSERT_TRUE(in.exec("INSERT INTO " + in.q("mvtables_modified") + " VALUES (5, 3)"));
    const std::u16string u = W16(in.role), p = W16(in.password);
    for (const char16_t* list : {u"5", u"SELECT 5 FROM dual"}) {
        _DB_ConnectionRecord* conn = nullptr;
        db_oci_set_session_factory([] {
            return oradrv::makeFaultSession(
                oradrv::makePgSession(oratest::pgOptions()),
                {{oradrv::FaultKind::Execute, 1, 600, "mvtables_modified"}});
        });
        ASSERT_EQ(DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &conn,
                                          nullptr),
                  0);
        db_oci_set_session_factory(nullptr);
        ZES_BITMAP* bits = ZES_Bitmap_Create(64, 0);
        EXPECT_EQ(DB_state_list_get_modified_mvtables(conn, u"dummy", list, nullptr, bits), -51);
        EXPECT_EQ(conn->xerr.ext_error, 600);
        EXPECT_EQ(bitsOf(bits), std::set<int>{});
        // The next call prepares the statement again and reads the row.
        EXPECT_EQ(DB_state_list_get_modified_mvtables(conn, u"dummy", list, nullptr, bits), 0);
        EXPECT_EQ(bitsOf(bits), std::set<int>{3});
        ZES_Bitmap_Destroy(bits);
        DB_instance_close(conn);
    }
}
