// The multiversion view of a multiversioned table made in the schema of the
// role bob on the test cluster: the view and its INSTEAD OF triggers made
// through the layer, then used as a user would, with plain SQL in a session
// of bob's own: the current state or version chosen through the package,
// rows inserted, updated and deleted through the view. The adds and deletes
// tables and what the view shows in each state are checked against a small
// reference model of versioned rows.

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "LayerTestEnv.h"
#include "OraToPg.h"
#include "VersionedInstanceEnv.h"
#include "dbenv_flags.h"
#include "dbregistry_imv.h"
#include "dbregistry_mv.h"
#include "dbsetup_tables.h"
#include "sql_gen_imv.h"
#include "zellayer.h"

namespace {

using insttest::one;
using vertest::resetSchema;

constexpr int kId = 61;
// Multiversioned (8), a row-id column (1) the engine keeps (2), row locks
// in L61 (0x20).
constexpr LONG kFlags = 0x8 | 0x1 | 0x2 | 0x20;

ZE_REGINFO registration(LONG flags = kFlags) {
    ZE_REGINFO r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.tag, "ReG", 4);
    r.id = kId;
    std::memcpy(r.owner, u"BOB", sizeof u"BOB");
    std::memcpy(r.table, u"CANALS", sizeof u"CANALS");
    std::memcpy(r.rowid_column, u"OBJECTID", sizeof u"OBJECTID");
    std::memcpy(r.view_name, u"CANALS_MV", sizeof u"CANALS_MV");
    r.flags = flags;
    r.minimum_id = 1;
    return r;
}

// ---- The reference model -------------------------------------------------------

struct RegistryImvTestRow {
    std::string name;
    int len;
};

// Versioned rows: the base rows, the adds rows (row id, state) and the
// delete entries (row id, state of the deleted version, deleting state), in
// a state tree given by each state's parent.
struct RegistryImvTestModel {
    std::map<int, int> parent; // state -> parent (0 -> 0)
    std::map<int, RegistryImvTestRow> base;
    std::map<std::pair<int, int>, RegistryImvTestRow> adds;
    std::set<std::tuple<int, int, int>> deletes;

    std::set<int> lineage(int s) const {
        std::set<int> l{0};
        for (int at = s; at != 0; at = parent.at(at))
            l.insert(at);
        return l;
    }
    // The visible versions in state s: row id -> (state, row).
    std::map<int, std::pair<int, RegistryImvTestRow>> visible(int s) const {
        const std::set<int> l = lineage(s);
        auto deleted = [&](int id, int st) {
            for (const auto& d : deletes)
                if (std::get<0>(d) == id && std::get<1>(d) == st && l.count(std::get<2>(d)))
                    return true;
            return false;
        };
        std::map<int, std::pair<int, RegistryImvTestRow>> out;
        for (const auto& [id, row] : base)
            if (!deleted(id, 0))
                out[id] = {0, row};
        for (const auto& [key, row] : adds)
            if (l.count(key.second) && !deleted(key.first, key.second))
                out[key.first] = {key.second, row};
        return out;
    }
    void insert(int s, int id, RegistryImvTestRow row) { adds[{id, s}] = row; }
    void update(int s, int id, RegistryImvTestRow row) {
        const int st = visible(s).at(id).first;
        if (st != s) {
            adds[{id, s}] = row;
            deletes.insert({id, st, s});
        } else {
            adds[{id, s}] = row;
        }
    }
    void remove(int s, int id) {
        const int st = visible(s).at(id).first;
        if (st != s)
            deletes.insert({id, st, s});
        else
            adds.erase({id, s});
    }

    static std::string text(const RegistryImvTestRow& r) {
        return r.name + ":" + std::to_string(r.len);
    }
    std::string viewText(int s) const {
        std::string out;
        for (const auto& [id, v] : visible(s))
            out += (out.empty() ? "" : " ") + std::to_string(id) + ":" + text(v.second) + ":" +
                   std::to_string(v.first);
        return out;
    }
    std::string addsText() const {
        std::string out;
        for (const auto& [key, row] : adds)
            out += (out.empty() ? "" : " ") + std::to_string(key.first) + ":" + text(row) + ":" +
                   std::to_string(key.second);
        return out;
    }
    std::string deletesText() const {
        std::string out;
        for (const auto& d : deletes)
            out += (out.empty() ? "" : " ") + std::to_string(std::get<0>(d)) + ":" +
                   std::to_string(std::get<1>(d)) + ":" + std::to_string(std::get<2>(d));
        return out;
    }
};

// ---- What the database holds -----------------------------------------------------

std::string addsRows() {
    return one("SELECT COALESCE(string_agg(objectid || ':' || name || ':' || len || ':' || "
               "zel_state_id, ' ' ORDER BY objectid, zel_state_id), '') FROM bob.a61");
}
std::string deletesRows() {
    return one("SELECT COALESCE(string_agg(zel_deletes_row_id || ':' || zel_state_id || ':' || "
               "deleted_at, ' ' ORDER BY zel_deletes_row_id, zel_state_id, deleted_at), '') "
               "FROM bob.d61");
}
std::string viewCount() {
    return one("SELECT COUNT(*) FROM pg_views WHERE schemaname = 'bob' AND viewname = "
               "'canals_mv'");
}
std::string viewTriggers() {
    return one("SELECT COALESCE(string_agg(t.tgname, ',' ORDER BY t.tgname), '-') FROM "
               "pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = "
               "c.relnamespace WHERE n.nspname = 'bob' AND c.relname = 'canals_mv'");
}

// A session of bob's own on the test database, as a user's SQL client.
struct UserSession {
    PGconn* c = nullptr;
    explicit UserSession(const char* role = "bob") {
        const std::string password = insttest::envOr(
            (std::string("ORA_TEST_") + (role[0] == 'a' ? "ALICE" : "BOB") + "_PASSWORD").c_str());
        const char* keys[] = {"host", "dbname", "user", "password", nullptr};
        const char* vals[] = {oratest::PgTestDb::get().host.c_str(),
                              oratest::PgTestDb::get().database.c_str(), role, password.c_str(),
                              nullptr};
        c = PQconnectdbParams(keys, vals, 0);
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
    }
    ~UserSession() { PQfinish(c); }
    bool ok() const { return PQstatus(c) == CONNECTION_OK; }
    // "" when the statement ran, else its SQLSTATE and message.
    std::string run(const std::string& sql) {
        insttest::settle();
        PGresult* r = PQexec(c, sql.c_str());
        std::string out;
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            out = std::string(state ? state : "?") + " " + PQresultErrorMessage(r);
        }
        PQclear(r);
        return out;
    }
    // The view as this session sees it.
    std::string view() {
        insttest::settle();
        PGresult* r = PQexec(c, "SELECT COALESCE(string_agg(objectid || ':' || name || ':' || len "
                                "|| ':' || zel_state_id, ' ' ORDER BY objectid), '') FROM "
                                "bob.canals_mv");
        std::string out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                              ? PQgetvalue(r, 0, 0)
                              : std::string("<") + PQresultErrorMessage(r) + ">";
        PQclear(r);
        return out;
    }
    std::string state(int s) {
        return run("CALL bob.\"version_util.set_current_state\"(" + std::to_string(s) + ")");
    }
    std::string version(const std::string& name) {
        return run("CALL bob.\"version_util.set_current_version\"('" + name + "')");
    }
};

std::string sqlstateOf(const std::string& failure) {
    return failure.substr(0, failure.find(' '));
}

// bob's instance: the versioning tables with a state tree, the versions
// DEFAULT (state 2) and EDITS (state 3), the registry with CANALS (id 61), its
// adds, deletes and row-lock tables and its row-id sequence, and bob's
// package entries. The model receives the tree and the rows.
//
//   0 (base, closed) - 1 (closed) - 2 (open, DEFAULT)
//                    - 3 (open, EDITS)
//                    - 4 (open, ALICE's)
void makeInstance(insttest::Layer& c, RegistryImvTestModel& m) {
    insttest::Storage st;
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), st.p), 0);
    db_transaction_commit(c.get());
    const char* sql[] = {
        "CREATE TABLE STATES (state_id INTEGER NOT NULL, owner NVARCHAR2(32), creation_time "
        "DATE, closing_time DATE, parent_state_id INTEGER NOT NULL, lineage_name INTEGER NOT "
        "NULL, CONSTRAINT states_pk PRIMARY KEY (state_id))",
        "CREATE TABLE STATE_LINEAGES (lineage_name INTEGER NOT NULL, lineage_id INTEGER NOT "
        "NULL, CONSTRAINT lineages_pk PRIMARY KEY (lineage_name,lineage_id))",
        "CREATE TABLE MVTABLES_MODIFIED (state_id INTEGER NOT NULL, registration_id INTEGER NOT "
        "NULL, CONSTRAINT mvtables_modified_pk PRIMARY KEY (state_id,registration_id))",
        "CREATE TABLE VERSIONS (name NVARCHAR2(64) NOT NULL, owner NVARCHAR2(32) NOT NULL, "
        "version_id INTEGER NOT NULL, status INTEGER NOT NULL, state_id INTEGER NOT NULL, "
        "description NVARCHAR2(64), parent_name NVARCHAR2(64), parent_owner NVARCHAR2(32), "
        "parent_version_id INTEGER, creation_time DATE)",
        "INSERT INTO STATES VALUES (0, 'BOB', SYSDATE, SYSDATE, 0, 0)",
        "INSERT INTO STATES VALUES (1, 'BOB', SYSDATE, SYSDATE, 0, 2)",
        "INSERT INTO STATES VALUES (2, 'BOB', SYSDATE, NULL, 1, 2)",
        "INSERT INTO STATES VALUES (3, 'BOB', SYSDATE, NULL, 0, 3)",
        "INSERT INTO STATES VALUES (4, 'ALICE', SYSDATE, NULL, 0, 4)",
        "INSERT INTO STATE_LINEAGES VALUES (0, 0)",
        "INSERT INTO STATE_LINEAGES VALUES (2, 0)",
        "INSERT INTO STATE_LINEAGES VALUES (2, 1)",
        "INSERT INTO STATE_LINEAGES VALUES (2, 2)",
        "INSERT INTO STATE_LINEAGES VALUES (3, 0)",
        "INSERT INTO STATE_LINEAGES VALUES (3, 3)",
        "INSERT INTO STATE_LINEAGES VALUES (4, 0)",
        "INSERT INTO STATE_LINEAGES VALUES (4, 4)",
        "INSERT INTO VERSIONS VALUES ('DEFAULT', 'BOB', 1, 1, 2, NULL, NULL, NULL, NULL, "
        "SYSDATE)",
        "INSERT INTO VERSIONS VALUES ('EDITS', 'BOB', 2, 1, 3, NULL, NULL, NULL, NULL, SYSDATE)",
        "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, rowid_column, "
        "description, object_flags, registration_date, config_keyword, minimum_id, "
        "imv_view_name) VALUES (61, 'CANALS', 'BOB', 'OBJECTID', NULL, 43, 0, 'DEFAULTS', 1, "
        "'CANALS_MV')",
        "CREATE TABLE BOB.CANALS (objectid INTEGER NOT NULL, name NVARCHAR2(32), len INTEGER)",
        "CREATE TABLE BOB.A61 (objectid INTEGER NOT NULL, name NVARCHAR2(32), len INTEGER, "
        "zel_state_id INTEGER NOT NULL)",
        "CREATE TABLE BOB.D61 (zel_state_id INTEGER NOT NULL, zel_deletes_row_id INTEGER NOT NULL, "
        "deleted_at INTEGER NOT NULL)",
        "CREATE TABLE BOB.L61 (row_id INTEGER NOT NULL, user_name NVARCHAR2(32) NOT NULL)",
        "CREATE SEQUENCE BOB.R61 START WITH 100 INCREMENT BY 16",
        "INSERT INTO BOB.CANALS VALUES (1, 'a', 10)",
        "INSERT INTO BOB.CANALS VALUES (2, 'b', 20)",
        "INSERT INTO BOB.CANALS VALUES (3, 'c', 30)",
        "INSERT INTO BOB.CANALS VALUES (4, 'd', 40)",
        // State 1 changed row 2 and deleted row 3.
        "INSERT INTO BOB.A61 VALUES (2, 'b1', 21, 1)",
        "INSERT INTO BOB.D61 VALUES (0, 2, 1)",
        "INSERT INTO BOB.D61 VALUES (0, 3, 1)",
        // alice holds the row lock of row 4.
        "INSERT INTO BOB.L61 VALUES (4, 'ALICE')",
    };
    for (const char* s : sql)
        ASSERT_EQ(insttest::as(c, s), 0) << s;
    ASSERT_EQ(DB_instance_package_entries_make(c.get()), 0);
    db_transaction_commit(c.get());
    ASSERT_TRUE(insttest::raw("SELECT dbms_pipe.purge('VelZEL_IdPipe61')"));
    m.parent = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}};
    m.base = {{1, {"a", 10}}, {2, {"b", 20}}, {3, {"c", 30}}, {4, {"d", 40}}};
    m.adds = {{{2, 1}, {"b1", 21}}};
    m.deletes = {{2, 0, 1}, {3, 0, 1}};
}

void startInstance(insttest::Layer& c, RegistryImvTestModel& m) {
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    resetSchema();
    insttest::grantSystemPrivileges("BOB");
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    makeInstance(c, m);
}

} // namespace

TEST(MultiversionView, PlainSqlThroughTheViewMakesVersionedEdits) {
    ORA_NEED_PG();
    insttest::Layer c;
    RegistryImvTestModel m;
    ASSERT_NO_FATAL_FAILURE(startInstance(c, m));
    const ZE_REGINFO reg = registration();
    ASSERT_EQ(DB_registered_table_create_imv_view(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(viewCount(), "1");
    EXPECT_EQ(viewTriggers(), "v61_delete,v61_insert,v61_update");

    UserSession u;
    ASSERT_TRUE(u.ok()) << PQerrorMessage(u.c);
    // A session that chose nothing works in the DEFAULT version (state 2).
    EXPECT_EQ(u.view(), m.viewText(2));
    EXPECT_EQ(u.version("DEFAULT"), "");
    EXPECT_EQ(u.view(), m.viewText(2));
    for (int s : {0, 1, 3, 4}) {
        EXPECT_EQ(u.state(s), "");
        EXPECT_EQ(u.view(), m.viewText(s)) << "state " << s;
    }

    // Edits in the DEFAULT version's state 2.
    ASSERT_EQ(u.version("BOB.DEFAULT"), "");
    struct Edit {
        const char* sql;
        char kind; // i insert (new id), u update, d delete
        int id;
        RegistryImvTestRow row;
    } edits[] = {
        // Two new rows: the first id of the sequence's block, then the next
        // one of the block, which went back to the table's pipe.
        {"INSERT INTO bob.canals_mv (name, len) VALUES ('e', 50)", 'i', 100, {"e", 50}},
        {"INSERT INTO bob.canals_mv (objectid, name, len, zel_state_id) VALUES (7, 'f', 60, 9)",
         'i',
         101,
         {"f", 60}},
        // A base row changed: a new version and a delete of the base one.
        {"UPDATE bob.canals_mv SET len = 11 WHERE objectid = 1", 'u', 1, {"a", 11}},
        // The version of this state changed in place.
        {"UPDATE bob.canals_mv SET name = 'a2', len = 12 WHERE objectid = 1", 'u', 1, {"a2", 12}},
        {"UPDATE bob.canals_mv SET name = 'e2' WHERE objectid = 100", 'u', 100, {"e2", 50}},
        // A version of the parent state 1 deleted; a row of this state removed.
        {"DELETE FROM bob.canals_mv WHERE objectid = 2", 'd', 2, {}},
        {"DELETE FROM bob.canals_mv WHERE objectid = 101", 'd', 101, {}},
    };
    for (const Edit& e : edits) {
        EXPECT_EQ(u.run(e.sql), "") << e.sql;
        if (e.kind == 'i')
            m.insert(2, e.id, e.row);
        else if (e.kind == 'u')
            m.update(2, e.id, e.row);
        else
            m.remove(2, e.id);
        EXPECT_EQ(addsRows(), m.addsText()) << e.sql;
        EXPECT_EQ(deletesRows(), m.deletesText()) << e.sql;
        EXPECT_EQ(u.view(), m.viewText(2)) << e.sql;
    }
    EXPECT_EQ(one("SELECT string_agg(state_id || ':' || registration_id, ' ') FROM "
                  "bob.mvtables_modified"),
              "2:61");
    // The other states see none of it.
    for (int s : {0, 1, 3}) {
        EXPECT_EQ(u.state(s), "");
        EXPECT_EQ(u.view(), m.viewText(s)) << "state " << s;
    }

    // Edits in the version EDITS (state 3, a sibling of state 1).
    ASSERT_EQ(u.version("EDITS"), "");
    EXPECT_EQ(u.run("UPDATE bob.canals_mv SET len = 31 WHERE objectid = 3"), "");
    m.update(3, 3, {"c", 31});
    EXPECT_EQ(u.run("DELETE FROM bob.canals_mv WHERE objectid = 2"), "");
    m.remove(3, 2);
    EXPECT_EQ(addsRows(), m.addsText());
    EXPECT_EQ(deletesRows(), m.deletesText());
    for (int s : {2, 3}) {
        EXPECT_EQ(u.state(s), "");
        EXPECT_EQ(u.view(), m.viewText(s)) << "state " << s;
    }
    EXPECT_EQ(one("SELECT string_agg(state_id || ':' || registration_id, ' ' ORDER BY state_id) "
                  "FROM bob.mvtables_modified"),
              "2:61 3:61");

    // One statement over many rows: each visible row of the state once.
    ASSERT_EQ(u.version("DEFAULT"), "");
    // alice's lock on row 4 refuses the whole statement, and nothing changes.
    EXPECT_EQ(sqlstateOf(u.run("UPDATE bob.canals_mv SET len = len + 1000")), "Z0049");
    EXPECT_EQ(addsRows(), m.addsText());
    EXPECT_EQ(deletesRows(), m.deletesText());
    EXPECT_EQ(u.run("UPDATE bob.canals_mv SET len = len + 1000 WHERE objectid <> 4"), "");
    for (const auto& [id, v] : m.visible(2))
        if (id != 4)
            m.update(2, id, {v.second.name, v.second.len + 1000});
    EXPECT_EQ(addsRows(), m.addsText());
    EXPECT_EQ(deletesRows(), m.deletesText());
    EXPECT_EQ(u.view(), m.viewText(2));
    EXPECT_EQ(u.run("DELETE FROM bob.canals_mv WHERE len > 1010"), "");
    for (const auto& [id, v] : m.visible(2))
        if (v.second.len > 1010)
            m.remove(2, id);
    EXPECT_EQ(addsRows(), m.addsText());
    EXPECT_EQ(deletesRows(), m.deletesText());
    EXPECT_EQ(u.view(), m.viewText(2));
    EXPECT_EQ(u.state(3), "");
    EXPECT_EQ(u.view(), m.viewText(3));
}

TEST(MultiversionView, RefusesEditsWhereTheStateMayNotChange) {
    ORA_NEED_PG();
    insttest::Layer c;
    RegistryImvTestModel m;
    ASSERT_NO_FATAL_FAILURE(startInstance(c, m));
    const ZE_REGINFO reg = registration();
    ASSERT_EQ(DB_registered_table_create_imv_view(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    UserSession u;
    ASSERT_TRUE(u.ok()) << PQerrorMessage(u.c);

    // The state (or version) the session is in, the statement, the refusal
    // (SQLSTATE Z0nnn: engine code -nnn).
    struct Case {
        const char* choose;
        const char* sql;
        const char* state;
    } cases[] = {
        {"0", "INSERT INTO bob.canals_mv (name, len) VALUES ('x', 1)", "Z0396"},     // base
        {"1", "UPDATE bob.canals_mv SET len = 1 WHERE objectid = 1", "Z0395"},       // closed
        {"4", "DELETE FROM bob.canals_mv WHERE objectid = 1", "Z0025"},              // alice's
        {"DEFAULT", "DELETE FROM bob.canals_mv WHERE objectid = 4", "Z0049"},        // row lock
        {"DEFAULT", "UPDATE bob.canals_mv SET len = 1 WHERE objectid = 4", "Z0049"}, // row lock
    };
    for (const Case& k : cases) {
        const bool isState = k.choose[0] >= '0' && k.choose[0] <= '9';
        ASSERT_EQ(isState ? u.state(std::atoi(k.choose)) : u.version(k.choose), "") << k.choose;
        EXPECT_EQ(sqlstateOf(u.run(k.sql)), k.state) << k.choose << ": " << k.sql;
    }
    // The row lock names its holder.
    EXPECT_NE(u.run("DELETE FROM bob.canals_mv WHERE objectid = 4").find("locked by ALICE"),
              std::string::npos);
    // A version that moved on to another state after the session chose it.
    ASSERT_EQ(u.version("EDITS"), "");
    ASSERT_TRUE(insttest::raw("UPDATE bob.versions SET state_id = 4 WHERE name = 'EDITS'"));
    EXPECT_EQ(sqlstateOf(u.run("INSERT INTO bob.canals_mv (name, len) VALUES ('x', 1)")), "Z0174");
    // Unknown states and versions are refused when chosen.
    EXPECT_EQ(sqlstateOf(u.state(77)), "Z0172");
    EXPECT_EQ(sqlstateOf(u.version("NOSUCH")), "Z0126");
    // Nothing changed.
    EXPECT_EQ(addsRows(), m.addsText());
    EXPECT_EQ(deletesRows(), m.deletesText());
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.mvtables_modified"), "0");
}

TEST(MultiversionView, AnotherUserEditsThroughTheViewAlone) {
    ORA_NEED_PG();
    insttest::Layer c;
    RegistryImvTestModel m;
    ASSERT_NO_FATAL_FAILURE(startInstance(c, m));
    const ZE_REGINFO reg = registration();
    ASSERT_EQ(DB_registered_table_create_imv_view(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    // alice may use the view, not the tables behind it: the triggers write
    // them with their owner's rights, as on Oracle.
    ASSERT_TRUE(insttest::raw("GRANT SELECT, INSERT, UPDATE, DELETE ON bob.canals_mv TO alice"));
    UserSession a("alice");
    ASSERT_TRUE(a.ok()) << PQerrorMessage(a.c);
    EXPECT_EQ(sqlstateOf(a.run("SELECT COUNT(*) FROM bob.a61")), "42501");
    // Her own state 4; her own lock on row 4 does not stop her.
    ASSERT_EQ(a.state(4), "");
    EXPECT_EQ(a.view(), m.viewText(4));
    EXPECT_EQ(a.run("INSERT INTO bob.canals_mv (name, len) VALUES ('z', 5)"), "");
    m.insert(4, 100, {"z", 5});
    EXPECT_EQ(a.run("UPDATE bob.canals_mv SET len = 41 WHERE objectid = 4"), "");
    m.update(4, 4, {"d", 41});
    EXPECT_EQ(a.run("DELETE FROM bob.canals_mv WHERE objectid = 1"), "");
    m.remove(4, 1);
    EXPECT_EQ(a.view(), m.viewText(4));
    EXPECT_EQ(addsRows(), m.addsText());
    EXPECT_EQ(deletesRows(), m.deletesText());
    EXPECT_EQ(one("SELECT string_agg(state_id || ':' || registration_id, ' ') FROM "
                  "bob.mvtables_modified"),
              "4:61");
    // bob's state is not hers; bob's session keeps its own state.
    ASSERT_EQ(a.state(2), "");
    EXPECT_EQ(sqlstateOf(a.run("DELETE FROM bob.canals_mv WHERE objectid = 1")), "Z0025");
    UserSession b;
    ASSERT_TRUE(b.ok()) << PQerrorMessage(b.c);
    EXPECT_EQ(b.view(), m.viewText(2));
}

TEST(MultiversionView, NewRowsTakeTheIdsTheServersWouldTake) {
    ORA_NEED_PG();
    insttest::Layer c;
    RegistryImvTestModel m;
    ASSERT_NO_FATAL_FAILURE(startInstance(c, m));
    ASSERT_TRUE(
        insttest::raw("UPDATE bob.table_registry SET minimum_id = 8 WHERE registration_id = 61"));
    UserSession u;
    ASSERT_TRUE(u.ok()) << PQerrorMessage(u.c);
    // Runs that servers gave back: [1, 5) lies below the minimum row id 8
    // and is dropped, [5, 10) is cut to [8, 10); then the sequence's block
    // of 16 from 100, whose rest goes back to the pipe.
    auto send = [&](const std::string& first, const std::string& second) {
        return u.run("DO $$BEGIN PERFORM dbms_pipe.pack_message(" + first +
                     "); PERFORM dbms_pipe.pack_message(" + second +
                     "); PERFORM dbms_pipe.send_message('VelZEL_IdPipe61', 4); END$$");
    };
    auto next = [&](int n) {
        std::string ids;
        for (int i = 0; i < n; ++i) {
            PGresult* r = PQexec(u.c, "SELECT bob.\"version_user_ddl.next_row_id\"('BOB', 61)");
            ids += (ids.empty() ? "" : ",") +
                   std::string(PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "?");
            PQclear(r);
        }
        return ids;
    };
    ASSERT_EQ(send("1::numeric", "4::numeric"), "");
    ASSERT_EQ(send("5::numeric", "5::numeric"), "");
    EXPECT_EQ(next(5), "8,9,100,101,102");
    // A rest longer than its run goes back all the same; a message that is
    // no run is taken and refused as a receive refuses it, once.
    ASSERT_TRUE(insttest::raw("SELECT dbms_pipe.purge('VelZEL_IdPipe61')"));
    ASSERT_EQ(send("999::numeric", "3::numeric"), "");
    EXPECT_EQ(next(3), "999,1000,1001");
    ASSERT_EQ(send("'one'::text", "2::numeric"), "");
    EXPECT_EQ(sqlstateOf(u.run("SELECT bob.\"version_user_ddl.next_row_id\"('BOB', 61)")), "42804");
    EXPECT_EQ(next(1), "116");
    // Without a sequence and with nothing on the pipe: -900.
    ASSERT_TRUE(insttest::raw("SELECT dbms_pipe.purge('VelZEL_IdPipe61')"));
    ASSERT_TRUE(insttest::raw("DROP SEQUENCE bob.r61"));
    EXPECT_EQ(sqlstateOf(u.run("SELECT bob.\"version_user_ddl.next_row_id\"('BOB', 61)")), "Z0900");
}

TEST(MultiversionView, CreatedAndDroppedOnlyForMultiversionedTables) {
    ORA_NEED_PG();
    insttest::Layer c;
    RegistryImvTestModel m;
    ASSERT_NO_FATAL_FAILURE(startInstance(c, m));
    const ZE_REGINFO single = registration(0x1 | 0x2);
    EXPECT_EQ(DB_registered_table_create_imv_view(c.get(), &single), -178);
    EXPECT_EQ(DB_registered_table_delete_imv_view(c.get(), &single), -178);
    db_transaction_commit(c.get());
    EXPECT_EQ(viewCount(), "0");
    // A registration whose adds table is missing.
    ZE_REGINFO lost = registration();
    lost.id = 62;
    EXPECT_EQ(DB_registered_table_create_imv_view(c.get(), &lost), -37);
    db_transaction_commit(c.get());
    EXPECT_EQ(viewCount(), "0");

    const ZE_REGINFO reg = registration();
    ASSERT_EQ(DB_registered_table_create_imv_view(c.get(), &reg), 0);
    // Made again over the one that exists.
    ASSERT_EQ(DB_registered_table_create_imv_view(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(viewCount(), "1");
    EXPECT_EQ(DB_registered_table_delete_imv_view(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(viewCount(), "0");
    EXPECT_EQ(viewTriggers(), "-");
    // A view that is not there.
    EXPECT_EQ(DB_registered_table_delete_imv_view(c.get(), &reg), -37);
}

TEST(MultiversionView, GoesWithTheDeltaTablesWhenTheTableIsSingleVersionAgain) {
    ORA_NEED_PG();
    insttest::Layer c;
    RegistryImvTestModel m;
    ASSERT_NO_FATAL_FAILURE(startInstance(c, m));
    const ZE_REGINFO reg = registration();
    ASSERT_EQ(DB_registered_table_create_imv_view(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(viewCount(), "1");
    EXPECT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(viewCount(), "0");
    EXPECT_EQ(viewTriggers(), "-");
    EXPECT_EQ(one("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                  "WHERE n.nspname = 'bob' AND c.relname IN ('a61', 'd61')"),
              "0");
}

TEST(MultiversionView, AFailingTriggerLeavesNoView) {
    ORA_NEED_PG();
    RegistryImvTestModel m;
    {
        insttest::Layer setup;
        ASSERT_NO_FATAL_FAILURE(startInstance(setup, m));
    }
    for (const char* trigger : {"V61_INSERT", "V61_DELETE", "V61_UPDATE"}) {
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(
            c, "bob", {oradrv::FaultPlan{oradrv::FaultKind::Execute, 1, 4098, trigger}}));
        const ZE_REGINFO reg = registration();
        EXPECT_EQ(DB_registered_table_create_imv_view(c.get(), &reg), -51) << trigger;
        EXPECT_EQ(c->xerr.ext_error, 4098) << trigger;
        db_transaction_commit(c.get());
        EXPECT_EQ(viewCount(), "0") << trigger;
    }
}

// ---- The statements as texts ------------------------------------------------------

namespace {

struct TextConn {
    dbtest::LayerConn c;
    TextConn() { std::memcpy(c->instance_owner, u"ZEL", sizeof u"ZEL"); }
};

std::vector<ZE_COLUMN_DEFW> registryImvTestColumnsOf(std::initializer_list<const char*> names) {
    std::vector<ZE_COLUMN_DEFW> out;
    for (const char* n : names) {
        ZE_COLUMN_DEFW d;
        std::memset(&d, 0, sizeof d);
        const std::u16string w = dbtest::W(n);
        std::memcpy(d.column_name, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
        out.push_back(d);
    }
    return out;
}

// A layer of the table with shapes in the engine's own tables (or another
// storage kind).
_ZE_LayerRecord layerOf(ULONG storage) {
    _ZE_LayerRecord l;
    std::memset(&l, 0, sizeof l);
    std::memcpy(l.tag, "LaY", 4);
    l.layer_id = 69;
    l.eflags = storage;
    std::memcpy(l.owner, u"BOB", sizeof u"BOB");
    std::memcpy(l.table, u"CANALS", sizeof u"CANALS");
    std::memcpy(l.spatial_column, u"SHAPE", sizeof u"SHAPE");
    return l;
}

std::string viewText(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg,
                     const std::vector<ZE_COLUMN_DEFW>& cols) {
    WCHAR* text = nullptr;
    const int rc = db_make_imv_view_create_statement(conn, &reg, cols.data(),
                                                     static_cast<int32_t>(cols.size()), 0, &text);
    std::string out = rc == 0 ? oradrv::toUtf8(text) : "<" + std::to_string(rc) + ">";
    std::free(text);
    return out;
}

std::string triggerText(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg,
                        const _ZE_LayerRecord* layer, const std::vector<ZE_COLUMN_DEFW>& cols,
                        int kind) {
    WCHAR* text = nullptr;
    const int rc = db_make_imv_trigger_create_statement(
        conn, &reg, layer, cols.data(), static_cast<int32_t>(cols.size()), kind, 0, &text);
    std::string out = rc == 0 ? oradrv::toUtf8(text) : "<" + std::to_string(rc) + ">";
    std::free(text);
    return out;
}

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ImvStatements, TheViewAndTheInsertTriggerAsTheyRead) {
    TextConn t;
    const ZE_REGINFO reg = registration(0x8 | 0x1 | 0x2);
    const auto cols = registryImvTestColumnsOf({"OBJECTID", "NAME", "ZEL_STATE_ID"});
    EXPECT_EQ(viewText(t.c.get(), reg, cols),
              "CREATE OR REPLACE VIEW BOB.CANALS_MV AS SELECT b.OBJECTID,b.NAME,0 ZEL_STATE_ID "
              "FROM BOB.CANALS b,(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM BOB.D61 WHERE "
              "ZEL_STATE_ID = 0 AND ZEL.version_util.in_current_lineage (DELETED_AT) > 0) d WHERE "
              "b.OBJECTID = d.ZEL_DELETES_ROW_ID(+) AND d.ZEL_STATE_ID IS NULL UNION ALL SELECT "
              "a.OBJECTID,a.NAME,a.ZEL_STATE_ID FROM BOB.A61 a,(SELECT "
              "ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM BOB.D61 WHERE "
              "ZEL.version_util.in_current_lineage (DELETED_AT) > 0) d WHERE a.OBJECTID = "
              "d.ZEL_DELETES_ROW_ID(+) AND a.ZEL_STATE_ID = d.ZEL_STATE_ID(+) AND "
              "ZEL.version_util.in_current_lineage (a.ZEL_STATE_ID) > 0 AND d.ZEL_STATE_ID IS "
              "NULL ");
    EXPECT_EQ(triggerText(t.c.get(), reg, nullptr, cols, DB_IMV_INSERT_TRIGGER),
              "CREATE OR REPLACE TRIGGER BOB.V61_INSERT INSTEAD OF INSERT ON BOB.CANALS_MV FOR "
              "EACH ROW DECLARE current_state ZEL.version_util.state_id_t := "
              "ZEL.version_util.current_state; BEGIN /* VelZEL plsql */ "
              "ZEL.version_util.current_version_writable; INSERT INTO BOB.A61 VALUES "
              "(ZEL.version_user_ddl.next_row_id ('BOB',61),:new.NAME,current_state); "
              "ZEL.version_util.flag_mvtable_modified (61,current_state); END;");
    // With ZELPRETTYSQL each template line ends with a line feed.
    ZES_setenv("ZELPRETTYSQL", "1");
    db_env_flags_reread();
    const std::string pretty = viewText(t.c.get(), reg, cols);
    ZES_unsetenv("ZELPRETTYSQL");
    db_env_flags_reread();
    const std::string start = "CREATE OR REPLACE VIEW BOB.CANALS_MV AS \nSELECT "
                              "b.OBJECTID,b.NAME,0 ZEL_STATE_ID \n\nFROM BOB.CANALS b,\n(SEL";
    EXPECT_EQ(pretty.substr(0, start.size()), start);
    EXPECT_EQ(std::count(pretty.begin(), pretty.end(), '\n'), 21);
    // The stand-in reads the texts in either form.
    ZES_setenv("ZELPRETTYSQL", "1");
    db_env_flags_reread();
    const std::string prettyTrigger =
        triggerText(t.c.get(), reg, nullptr, cols, DB_IMV_UPDATE_TRIGGER);
    ZES_unsetenv("ZELPRETTYSQL");
    db_env_flags_reread();
    for (const std::string& text : {pretty, prettyTrigger}) {
        sqlcompat::Translation tr;
        std::string why;
        EXPECT_TRUE(sqlcompat::translateOracle(text, tr, why)) << why;
    }
}

TEST(ImvStatements, SpatialPartsOnlyForShapesInTheEnginesTablesAndLockChecksOnlyWithRowLocks) {
    TextConn t;
    const auto cols = registryImvTestColumnsOf({"OBJECTID", "SHAPE", "ZEL_STATE_ID"});
    const _ZE_LayerRecord binary = layerOf(0x1000000);
    const _ZE_LayerRecord stGeometry = layerOf(0x4000000);
    const _ZE_LayerRecord sdo = layerOf(0x8000000);
    struct Case {
        const _ZE_LayerRecord* layer;
        LONG flags;
        bool spatial, locks;
    } cases[] = {
        {nullptr, 0x8 | 0x1 | 0x2, false, false},      {&binary, 0x8 | 0x1 | 0x2, true, false},
        {&binary, 0x8 | 0x1 | 0x2 | 0x20, true, true}, {&stGeometry, 0x8 | 0x1 | 0x2, false, false},
        {&sdo, 0x8 | 0x1 | 0x2 | 0x20, false, true},
    };
    for (const Case& k : cases) {
        const ZE_REGINFO reg = registration(k.flags);
        const std::string ins = triggerText(t.c.get(), reg, k.layer, cols, DB_IMV_INSERT_TRIGGER);
        const std::string del = triggerText(t.c.get(), reg, k.layer, cols, DB_IMV_DELETE_TRIGGER);
        const std::string upd = triggerText(t.c.get(), reg, k.layer, cols, DB_IMV_UPDATE_TRIGGER);
        const std::string what =
            std::to_string(k.layer ? k.layer->eflags : 0) + "/" + std::to_string(k.flags);
        EXPECT_EQ(has(ins, "IF :new.SHAPE IS NOT NULL THEN raise_application_error "
                           "(ZEL.zel_util.ZE_INVALID_SPATIAL_COLUMN,"),
                  k.spatial)
            << what;
        EXPECT_EQ(has(upd, "IF :new.SHAPE IS NOT NULL AND :new.SHAPE <> :old.SHAPE THEN "),
                  k.spatial)
            << what;
        for (const std::string& edit : {del, upd}) {
            EXPECT_EQ(has(edit, "spatial_id BOB.CANALS.SHAPE%TYPE; shapes_found BOOLEAN; CURSOR "
                                "shape_ref_cursor IS SELECT SHAPE FROM BOB.CANALS WHERE SHAPE = "
                                ":old.SHAPE UNION ALL SELECT SHAPE FROM BOB.A61 WHERE SHAPE = "
                                ":old.SHAPE; "),
                      k.spatial)
                << what;
            EXPECT_EQ(has(edit, "IF NOT shapes_found THEN DELETE FROM BOB.F69 WHERE  fid = "
                                ":old.SHAPE; DELETE FROM BOB.S69 WHERE  sp_fid = :old.SHAPE; END "
                                "IF; END IF; "),
                      k.spatial)
                << what;
            EXPECT_EQ(has(edit, "CURSOR lock_check_cursor IS SELECT user_name FROM BOB.L61 WHERE "
                                "row_id = :old.OBJECTID AND user_name <> ZEL.zel_util.zel_user; "),
                      k.locks)
                << what;
            EXPECT_EQ(has(edit, "IF lock_found THEN raise_application_error "
                                "(ZEL.zel_util.ZE_LOCK_CONFLICT,'Row ' || TO_CHAR "
                                "(:old.OBJECTID) || ' locked by ' || lock_owner); END IF; "),
                      k.locks)
                << what;
        }
        EXPECT_FALSE(has(ins, "lock_check_cursor")) << what;
        // The stand-in translates every form.
        for (const std::string& text : {ins, del, upd}) {
            sqlcompat::Translation tr;
            std::string why;
            EXPECT_TRUE(sqlcompat::translateOracle(text, tr, why)) << why;
        }
    }
}

TEST(ImvStatements, ValueAndSetListsByColumn) {
    TextConn t;
    // A row id the engine keeps comes from the package; one the user keeps
    // is the user's.
    const auto cols = registryImvTestColumnsOf({"OBJECTID", "NAME", "zel_state_id", "LEN"});
    const ZE_REGINFO engine = registration(0x8 | 0x1 | 0x2);
    const ZE_REGINFO user = registration(0x8 | 0x1);
    EXPECT_TRUE(has(triggerText(t.c.get(), engine, nullptr, cols, DB_IMV_INSERT_TRIGGER),
                    "VALUES (ZEL.version_user_ddl.next_row_id "
                    "('BOB',61),:new.NAME,current_state,:new.LEN); "));
    EXPECT_TRUE(has(triggerText(t.c.get(), user, nullptr, cols, DB_IMV_INSERT_TRIGGER),
                    "VALUES (:new.OBJECTID,:new.NAME,current_state,:new.LEN); "));
    const std::string upd = triggerText(t.c.get(), engine, nullptr, cols, DB_IMV_UPDATE_TRIGGER);
    EXPECT_TRUE(
        has(upd, "INSERT INTO BOB.A61 VALUES (:old.OBJECTID,:new.NAME,current_state,:new.LEN); "));
    EXPECT_TRUE(has(upd, "UPDATE BOB.A61 SET NAME = :new.NAME,LEN = :new.LEN WHERE OBJECTID = "
                         ":old.OBJECTID AND zel_state_id = :old.zel_state_id; "));
    // A name that is "null" or no identifier is written as it stands.
    const auto odd = registryImvTestColumnsOf({"OBJECTID", "null", "LEN*2", "ZEL_STATE_ID"});
    const std::string view = viewText(t.c.get(), engine, odd);
    EXPECT_TRUE(has(view, "SELECT b.OBJECTID,null,LEN*2,0 ZEL_STATE_ID FROM")) << view;
    EXPECT_TRUE(has(view, "SELECT a.OBJECTID,null,LEN*2,a.ZEL_STATE_ID FROM")) << view;
}

TEST(ImvStatements, BufferRulesAndUnknownKinds) {
    TextConn t;
    const ZE_REGINFO reg = registration(0x8 | 0x1 | 0x2);
    const auto cols = registryImvTestColumnsOf({"OBJECTID", "NAME", "ZEL_STATE_ID"});
    const std::string whole = viewText(t.c.get(), reg, cols);
    // The caller's buffer: exactly large enough, one unit short, unchecked.
    std::vector<WCHAR> buf(whole.size() + 1, u'x');
    WCHAR* p = buf.data();
    EXPECT_EQ(db_make_imv_view_create_statement(t.c.get(), &reg, cols.data(), 3,
                                                static_cast<int32_t>(buf.size() * 2), &p),
              0);
    EXPECT_EQ(oradrv::toUtf8(p), whole);
    EXPECT_EQ(db_make_imv_view_create_statement(t.c.get(), &reg, cols.data(), 3,
                                                static_cast<int32_t>(buf.size() * 2 - 2), &p),
              -250);
    EXPECT_EQ(db_make_imv_view_create_statement(t.c.get(), &reg, cols.data(), 3,
                                                DB_IMV_UNCHECKED_CAPACITY, &p),
              0);
    EXPECT_EQ(oradrv::toUtf8(p), whole);
    // Another kind writes nothing: the caller's buffer is emptied, a text of
    // the builder's own is empty.
    EXPECT_EQ(db_make_imv_trigger_create_statement(t.c.get(), &reg, nullptr, cols.data(), 3, 3,
                                                   static_cast<int32_t>(buf.size() * 2), &p),
              0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(triggerText(t.c.get(), reg, nullptr, cols, 3), "");
    EXPECT_EQ(triggerText(t.c.get(), reg, nullptr, cols, -1), "");
}

TEST(MultiversionView, ALayersShapesAreCheckedAndOrphansRemoved) {
    ORA_NEED_PG();
    insttest::CatalogLayer c;
    RegistryImvTestModel m;
    ASSERT_NO_FATAL_FAILURE(startInstance(c, m));
    // Layer 69 on BOB.CANALS (SHAPE), its shapes kept in F69 and S69.
    ASSERT_EQ(DB_instance_spatial_ref_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_layers_table_create(c.get(), nullptr), 0);
    db_transaction_commit(c.get());
    std::string layer = insttest::layerRowText(69, "BOB", "CANALS", "SHAPE", 0x1000000 | 0x4, 0, 0,
                                               "NULL", "NULL, NULL");
    layer.replace(layer.find("zel.layers"), 10, "bob.layers");
    const char* sql[] = {
        "INSERT INTO SPATIAL_REFERENCES (srid, falsex, falsey, xyunits, falsez, zunits, falsem, "
        "munits, xycluster_tol, zcluster_tol, mcluster_tol, object_flags, srtext) VALUES (1, "
        "-400, -300, 1000, -10, 10, -5, 100, 0.002, NULL, -1, 2, 'UNKNOWN')",
        layer.c_str(),
        "ALTER TABLE BOB.CANALS ADD (shape INTEGER)",
        "ALTER TABLE BOB.A61 ADD (shape INTEGER)",
        "CREATE TABLE BOB.F69 (fid INTEGER NOT NULL)",
        "CREATE TABLE BOB.S69 (sp_fid INTEGER NOT NULL)",
        "UPDATE BOB.CANALS SET shape = objectid",
        // A version of row 4 added in state 2 with a shape of its own.
        "INSERT INTO BOB.A61 (objectid, name, len, zel_state_id, shape) VALUES (4, 'd2', 41, 2, 7)",
        "INSERT INTO BOB.D61 VALUES (0, 4, 2)",
        "DELETE FROM BOB.L61",
    };
    for (const char* s : sql)
        ASSERT_EQ(insttest::as(c, s), 0) << s;
    for (int fid : {1, 2, 3, 4, 7}) {
        const std::string f = "INSERT INTO BOB.F69 VALUES (" + std::to_string(fid) + ")";
        const std::string s = "INSERT INTO BOB.S69 VALUES (" + std::to_string(fid) + ")";
        ASSERT_EQ(insttest::as(c, f.c_str()), 0);
        ASSERT_EQ(insttest::as(c, s.c_str()), 0);
    }
    // (Without row locks: the triggers' other form.)
    const ZE_REGINFO reg = registration((kFlags & ~0x20) | 0x4);
    ASSERT_EQ(DB_registered_table_create_imv_view(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    auto shapes = [] {
        return one("SELECT string_agg(fid::text, ',' ORDER BY fid) FROM bob.f69") + "/" +
               one("SELECT string_agg(sp_fid::text, ',' ORDER BY sp_fid) FROM bob.s69");
    };

    UserSession u;
    ASSERT_TRUE(u.ok()) << PQerrorMessage(u.c);
    ASSERT_EQ(u.version("DEFAULT"), "");
    // Shapes are not written through the view (-161).
    EXPECT_EQ(sqlstateOf(u.run("INSERT INTO bob.canals_mv (name, len, shape) VALUES ('x', 1, 5)")),
              "Z0161");
    EXPECT_EQ(sqlstateOf(u.run("UPDATE bob.canals_mv SET shape = 3 WHERE objectid = 1")), "Z0161");
    // A new version of a base row keeps its shape; removing that version
    // keeps the shape the base row still holds.
    EXPECT_EQ(u.run("UPDATE bob.canals_mv SET len = 11 WHERE objectid = 1"), "");
    EXPECT_EQ(one("SELECT shape FROM bob.a61 WHERE objectid = 1"), "1");
    EXPECT_EQ(u.run("DELETE FROM bob.canals_mv WHERE objectid = 1"), "");
    EXPECT_EQ(shapes(), "1,2,3,4,7/1,2,3,4,7");
    // Removing the version of this state whose shape nothing else holds
    // removes the shape.
    EXPECT_EQ(u.run("DELETE FROM bob.canals_mv WHERE objectid = 4"), "");
    EXPECT_EQ(shapes(), "1,2,3,4/1,2,3,4");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.a61 WHERE objectid IN (1, 4)"), "0");
}
