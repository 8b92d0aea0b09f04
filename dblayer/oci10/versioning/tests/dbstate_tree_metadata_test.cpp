// The state tree's system tables diagnosed and repaired on an instance in
// bob's schema: faults planted by plain SQL (versions, states, lineages and
// modification entries that refer to missing states), the report written,
// exactly those rows mended, the rest left, and the administration entries.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "VersionedInstanceEnv.h"
#include "dbstate_tree_metadata.h"
#include "zeladm.h"

namespace {

using namespace vertest;

std::string diagnose(insttest::Layer& c, int* rc) {
    return reportOf(rc,
                    [&](FILE* f) { return DB_instance_state_tree_diagnose_metadata(c.get(), f); });
}

std::string versions() {
    return one("SELECT string_agg(name || '=' || state_id, ' ' ORDER BY version_id) FROM "
               "bob.versions");
}

void version(insttest::Layer& c, int id, const char* name, int state, int parent) {
    const std::string sql =
        "INSERT INTO VERSIONS (name, owner, version_id, status, state_id, parent_version_id, "
        "creation_time) VALUES ('" +
        std::string(name) + "', 'BOB', " + std::to_string(id) + ", 1, " + std::to_string(state) +
        ", " + (parent < 0 ? std::string("NULL") : std::to_string(parent)) + ", SYSDATE)";
    ASSERT_EQ(insttest::as(c, sql.c_str()), 0) << sql;
}

} // namespace

TEST(StateTreeMetadata, AConsistentInstanceIsConfirmedAndLeftAsItIs) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    // The session's user, as the instance open records it.
    ZES_wstrcpy(c->session_user, u"BOB");
    makeInstance(c);
    version(c, 1, "DEFAULT", 0, -1);
    int rc = -1;
    EXPECT_EQ(diagnose(c, &rc), "All versions reference valid states.\n\n"
                                "All states have valid parent ids.\n\n"
                                "All lineage entries have valid state ids.\n\n"
                                "All modification entries reference valid states.\n\n");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(DB_instance_state_tree_repair_metadata(c.get()), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(versions(), "DEFAULT=0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.state_lineages"), "2");
    // Only the instance administrator may look.
    ZES_wstrcpy(c->admin_login, u"ZEL");
    EXPECT_EQ(diagnose(c, &rc), "");
    EXPECT_EQ(rc, -25);
    EXPECT_EQ(DB_instance_state_tree_repair_metadata(c.get()), -25);
    ZES_wstrcpy(c->admin_login, c->instance_owner);
    release(c);
    db_oci_set_session_factory(nullptr);
}

TEST(StateTreeMetadata, PlantedFaultsAreFoundAndExactlyThoseAreRepaired) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    // The session's user, as the instance open records it.
    ZES_wstrcpy(c->session_user, u"BOB");
    makeInstance(c);
    // The owner's DEFAULT in a missing state goes to state 0; V2's parent is
    // DEFAULT, whose state is missing too: reported, left; V3's parent V4 is
    // sound: V3 takes its state; V5's parent does not exist: reported, left.
    version(c, 1, "DEFAULT", 50, -1);
    version(c, 2, "V2", 51, 1);
    version(c, 3, "V3", 60, 4);
    version(c, 4, "V4", 1, 1);
    version(c, 5, "V5", 70, 99);
    const char* faults[] = {
        // A state whose parent does not exist: reported, never changed.
        ("INSERT INTO STATES (state_id, owner, creation_time, closing_time, parent_state_id, "
         "lineage_name) VALUES (2, 'BOB', SYSDATE, SYSDATE, 42, 2)"),
        // A lineage row of a missing state.
        "INSERT INTO STATE_LINEAGES (lineage_name, lineage_id) VALUES (9, 99)",
        // Modification entries: of a registered table, of a table that is
        // no longer registered, and a sound one.
        "INSERT INTO MVTABLES_MODIFIED (state_id, registration_id) VALUES (98, 7)",
        "INSERT INTO MVTABLES_MODIFIED (state_id, registration_id) VALUES (97, 55)",
        "INSERT INTO MVTABLES_MODIFIED (state_id, registration_id) VALUES (1, 7)",
    };
    for (const char* f : faults)
        ASSERT_EQ(insttest::as(c, f), 0) << f;
    int rc = -1;
    EXPECT_EQ(diagnose(c, &rc),
              "Version BOB.DEFAULT references state 50, which does not exist.\n"
              "Version BOB.V2 references state 51, which does not exist.\n"
              "Version BOB.V3 references state 60, which does not exist.\n"
              "Version BOB.V5 references state 70, which does not exist.\n\n"
              "State 2 has a parent id of 42, which is invalid.\n\n"
              "Lineage entry for lineage 9 has a state id of 99, which is invalid.\n\n"
              "Table BOB.ROADS was reported modified in non-existing state 98\n"
              "Modification entry found for nonexistant table and state (55,97)\n\n");
    EXPECT_EQ(rc, 0);
    // The diagnosis changed nothing.
    EXPECT_EQ(versions(), "DEFAULT=50 V2=51 V3=60 V4=1 V5=70");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.mvtables_modified"), "3");

    EXPECT_EQ(DB_instance_state_tree_repair_metadata(c.get()), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(versions(), "DEFAULT=0 V2=51 V3=1 V4=1 V5=70");
    EXPECT_EQ(one("SELECT string_agg(state_id || '<' || parent_state_id, ' ' ORDER BY state_id) "
                  "FROM bob.states"),
              "0<0 1<0 2<42");
    EXPECT_EQ(one("SELECT string_agg(lineage_name || ':' || lineage_id, ' ' ORDER BY "
                  "lineage_name) FROM bob.state_lineages"),
              "0:0 1:1");
    EXPECT_EQ(one("SELECT string_agg(state_id || ':' || registration_id, ' ') FROM "
                  "bob.mvtables_modified"),
              "1:7");
    // What is left is only what the repair reports and does not change.
    EXPECT_EQ(diagnose(c, &rc), "Version BOB.V2 references state 51, which does not exist.\n"
                                "Version BOB.V5 references state 70, which does not exist.\n\n"
                                "State 2 has a parent id of 42, which is invalid.\n\n"
                                "All lineage entries have valid state ids.\n\n"
                                "All modification entries reference valid states.\n\n");
    release(c);

    // Through the administration entries, on a connection of their own.
    ASSERT_EQ(insttest::as(c, "INSERT INTO STATE_LINEAGES (lineage_name, lineage_id) VALUES (8, "
                              "88)"),
              0);
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    insttest::TempHome home;
    const std::u16string pw = insttest::passwordOf("bob");
    const std::u16string zelhome = dbtest::W(home.path.c_str());
    EXPECT_EQ(DB_server_state_tree_diagnose_metadata(u"", "oracle10g", u"zel", u"", u"BOB", u"bob",
                                                     pw.c_str(), zelhome.c_str(), nullptr),
              0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.state_lineages"), "3");
    EXPECT_EQ(DB_server_state_tree_repair_metadata(u"", "oracle10g", u"zel", u"", u"BOB", u"bob",
                                                   pw.c_str(), zelhome.c_str(), nullptr),
              0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.state_lineages"), "2");
    resetSchema();
    db_oci_set_session_factory(nullptr);
}

TEST(StateTreeMetadata, AFailingRemovalIsAFailureNotASuccess) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    {
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(c, "bob"));
        makeInstance(c);
        ASSERT_EQ(insttest::as(c, "INSERT INTO STATE_LINEAGES VALUES (9, 99)"), 0);
    }
    // The removal of the lineage rows fails with an error the statement
    // layer would map to an engine code of its own (a missing column): the
    // repair ends with -51, the DBMS code kept, the row still there.
    for (int code : {904, 920, 600}) {
        SCOPED_TRACE(code);
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(
            c, "bob", {{oradrv::FaultKind::Execute, 1, code, "DELETE FROM BOB.state_lineages"}}));
        ZES_wstrcpy(c->session_user, u"BOB");
        EXPECT_EQ(DB_instance_state_tree_repair_metadata(c.get()), -51);
        EXPECT_EQ(c->xerr.ext_error, code);
        db_transaction_rollback(c.get());
        EXPECT_EQ(one("SELECT COUNT(*) FROM bob.state_lineages WHERE lineage_id = 99"), "1");
    }
    {
        // A missing table is -37.
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(
            c, "bob", {{oradrv::FaultKind::Execute, 1, 942, "DELETE FROM BOB.state_lineages"}}));
        ZES_wstrcpy(c->session_user, u"BOB");
        EXPECT_EQ(DB_instance_state_tree_repair_metadata(c.get()), -37);
    }
    resetSchema();
    db_oci_set_session_factory(nullptr);
}

TEST(StateTreeMetadata, AFailingStateChangeEndsOnlyTheVersionLoop) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    {
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(c, "bob"));
        makeInstance(c);
        version(c, 1, "DEFAULT", 50, -1);
        version(c, 3, "V3", 60, 4);
        version(c, 4, "V4", 1, 1);
        ASSERT_EQ(insttest::as(c, "INSERT INTO STATE_LINEAGES VALUES (9, 99)"), 0);
        release(c);
    }
    // The version package's state change fails: no version moves, and the
    // repair goes on with the lineage rows.
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(
        c, "bob", {{oradrv::FaultKind::Execute, 1, 600, "change_version_state"}}));
    ZES_wstrcpy(c->session_user, u"BOB");
    EXPECT_EQ(DB_instance_state_tree_repair_metadata(c.get()), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(versions(), "DEFAULT=50 V3=60 V4=1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.state_lineages WHERE lineage_id = 99"), "0");
    release(c);
    resetSchema();
    db_oci_set_session_factory(nullptr);
}
