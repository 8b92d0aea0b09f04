// The versioning referential constraints put on and taken off an instance
// made in the schema of the role bob on the test cluster: the foreign keys as
// PostgreSQL's catalogue holds them, the rows the enforcement repairs and
// those it only reports, the flag procedure and the administration entry.

#include <string>

#include <gtest/gtest.h>

#include "VersionedInstanceEnv.h"
#include "dbinstance_io.h"
#include "dblog_io.h"
#include "dbsetup_tables.h"
#include "dbversion_constraints.h"
#include "dbxml.h"
#include "zeladm.h"

namespace {

using namespace vertest;

const char* const kSystemKeys =
    "bob.states:states_fk bob.state_lineages:states_lineage_fk "
    "bob.mvtables_modified:states_mvtables_fk bob.versions:states_versions_fk";
const char* const kAllKeys =
    "bob.a7:a7_states_fk bob.d7:d7_states_fk1 bob.d7:d7_states_fk2 bob.states:states_fk "
    "bob.state_lineages:states_lineage_fk bob.mvtables_modified:states_mvtables_fk "
    "bob.versions:states_versions_fk";

// What a later open reads from the flag procedure: 1 when new deltas get
// their constraints.
int32_t deltasWithRI(insttest::Layer& c) {
    DB_VersionConstraints vc{};
    vc.conn = c.get();
    int32_t deltas = -1;
    EXPECT_EQ(S_create_deltas_with_RI(&vc, &deltas), 0);
    db_version_constraints_free(&vc);
    return deltas;
}

} // namespace

TEST(VersionConstraints, EnforceRepairsWhatItMayAndDisableTakesThemOff) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    makeInstance(c);
    // Rows that refer to missing states: a lineage, a modified table, an
    // adds row and a delete entry are removed; the rest stays.
    ASSERT_EQ(insttest::as(c, "INSERT INTO STATE_LINEAGES VALUES (9, 99)"), 0);
    ASSERT_EQ(insttest::as(c, "INSERT INTO MVTABLES_MODIFIED (state_id, registration_id) VALUES "
                              "(98, 7)"),
              0);
    ASSERT_EQ(insttest::as(c, "INSERT INTO A7 VALUES (2, 97)"), 0);
    ASSERT_EQ(insttest::as(c, "INSERT INTO D7 VALUES (96, 6, 1)"), 0);
    insttest::Storage storage;
    EXPECT_EQ(DB_instance_enforce_version_constraints(c.get(), storage.p, 0), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(stateKeys(), kAllKeys);
    EXPECT_EQ(one("SELECT string_agg(lineage_id::text, ',' ORDER BY lineage_id) FROM "
                  "bob.state_lineages"),
              "0,1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.mvtables_modified"), "0");
    EXPECT_EQ(one("SELECT string_agg(objectid::text, ',') FROM bob.a7"), "1");
    EXPECT_EQ(one("SELECT string_agg(zel_deletes_row_id::text, ',') FROM bob.d7"), "5");
    EXPECT_EQ(one("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = 'bob' AND indexname = "
                  "'versions_stateid_ix'"),
              "1");
    EXPECT_EQ(flagProcedures(), "1");
    // A later open sees the flag: new deltas get their constraints.
    EXPECT_EQ(deltasWithRI(c), 1);
    // The constraints now check: a lineage of a missing state is refused.
    EXPECT_NE(insttest::as(c, "INSERT INTO STATE_LINEAGES VALUES (9, 99)"), 0);
    db_transaction_rollback(c.get());
    // A second run changes nothing.
    EXPECT_EQ(DB_instance_enforce_version_constraints(c.get(), storage.p, 0), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(stateKeys(), kAllKeys);

    EXPECT_EQ(DB_instance_disable_version_constraints(c.get()), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(stateKeys(), "-");
    EXPECT_EQ(flagProcedures(), "0");
    // Nothing to take off: still success.
    EXPECT_EQ(DB_instance_disable_version_constraints(c.get()), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(c->xerr.ext_error, 0);

    // System tables only: no table constraint, the flag says false.
    EXPECT_EQ(DB_instance_enforce_version_constraints(c.get(), storage.p, 1), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(stateKeys(), kSystemKeys);
    EXPECT_EQ(deltasWithRI(c), 0);
    EXPECT_EQ(DB_instance_disable_version_constraints(c.get()), 0);
    db_transaction_commit(c.get());
    release(c);
    db_oci_set_session_factory(nullptr);
}

TEST(VersionConstraints, MissingStatesOfVersionsAndAMissingPrivilegeAreReported) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    makeInstance(c);
    insttest::Storage storage;
    // A version in a missing state: -1, and the version stays.
    ASSERT_EQ(insttest::as(c, "INSERT INTO VERSIONS (name, owner, version_id, status, state_id, "
                              "description, parent_name, parent_owner, parent_version_id, "
                              "creation_time) VALUES ('V1', 'BOB', 5, 1, 55, NULL, 'DEFAULT', "
                              "'BOB', 1, SYSDATE)"),
              0);
    EXPECT_EQ(DB_instance_enforce_version_constraints(c.get(), storage.p, 0), -1);
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.versions WHERE state_id = 55"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM pg_constraint WHERE conname LIKE 'a7_%'"), "0");
    EXPECT_EQ(flagProcedures(), "0");
    // Without ALTER ANY TABLE nothing is done.
    raw("DELETE FROM oracompat.sys_privs WHERE grantee = 'BOB' AND privilege = 'ALTER ANY TABLE'");
    EXPECT_EQ(DB_instance_enforce_version_constraints(c.get(), storage.p, 0), -25);
    EXPECT_EQ(DB_instance_disable_version_constraints(c.get()), -25);
    insttest::grantSystemPrivileges("BOB");
    // Through the administration entry, switched off.
    db_transaction_commit(c.get());
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    insttest::TempHome home;
    const std::u16string pw = insttest::passwordOf("bob");
    const std::u16string zelhome = dbtest::W(home.path.c_str());
    // Switched on: the version in a missing state is reported again.
    EXPECT_EQ(DB_version_constraints_enforce(u"", "oracle10g", u"zel", u"", u"BOB", u"bob",
                                             pw.c_str(), zelhome.c_str(), nullptr, 1, 0),
              -1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.versions WHERE state_id = 55"), "1");
    EXPECT_EQ(DB_version_constraints_enforce(u"", "oracle10g", u"zel", u"", u"BOB", u"bob",
                                             pw.c_str(), zelhome.c_str(), nullptr, 0, 0),
              0);
    EXPECT_EQ(stateKeys(), "-");
    release(c);
    resetSchema();
    db_oci_set_session_factory(nullptr);
}

TEST(VersionConstraints, AConstraintNotValidatedIsValidatedOrReported) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    makeInstance(c);
    insttest::Storage storage;
    auto validated = [] {
        return one("SELECT string_agg(convalidated::text, ',') FROM pg_constraint WHERE conname = "
                   "'states_fk' AND connamespace = 'bob'::regnamespace");
    };
    // A state whose parent is missing, under a key added without checking
    // the rows: the key cannot be validated, the call reports it.
    raw("INSERT INTO bob.states (state_id, owner, parent_state_id, lineage_name) VALUES (2, "
        "'BOB', 42, 2)");
    raw("ALTER TABLE bob.states ADD CONSTRAINT states_fk FOREIGN KEY (parent_state_id) "
        "REFERENCES bob.states (state_id) NOT VALID");
    EXPECT_EQ(DB_instance_enforce_version_constraints(c.get(), storage.p, 1), -1);
    db_transaction_rollback(c.get());
    EXPECT_EQ(validated(), "false");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.states WHERE state_id = 2"), "1");
    // Once the row is gone, the key is validated in place.
    raw("DELETE FROM bob.states WHERE state_id = 2");
    EXPECT_EQ(DB_instance_enforce_version_constraints(c.get(), storage.p, 1), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(validated(), "true");
    EXPECT_EQ(DB_instance_disable_version_constraints(c.get()), 0);
    db_transaction_commit(c.get());
    release(c);
    db_oci_set_session_factory(nullptr);
}

TEST(VersionConstraints, TheAddsRowsOfMissingStatesGoWithTheShapesOnlyTheyHeld) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    ASSERT_EQ(DB_log_init(c.get()), 0);
    makeInstance(c);
    // PARCELS' rows of the missing state 94 use shape 5 (theirs alone) and
    // shape 1 (the base row's too); the row of state 1 uses shape 6.
    parcelsLayer(c, "(3, 5, 94), (4, 6, 1), (2, 1, 94)");
    insttest::Storage storage;
    EXPECT_EQ(DB_instance_enforce_version_constraints(c.get(), storage.p, 0), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT string_agg(objectid::text, ',') FROM bob.a10"), "4");
    EXPECT_EQ(parcelShapes(), "F=1,2,3,4,6 S=1,2,3,4,6");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.zel_logfiles"), "0");
    EXPECT_NE(stateKeys().find("bob.a10:a10_states_fk"), std::string::npos) << stateKeys();
    EXPECT_EQ(DB_instance_disable_version_constraints(c.get()), 0);
    db_transaction_commit(c.get());
    DB_log_end(c.get());
    release(c);
    db_oci_set_session_factory(nullptr);
}

// BOOKS (registration 11, multiversioned, with the XML column DOC of
// column id 1): the adds rows of the missing state 94 go, and with them the
// documents only they referred to (102); a document the base row refers to
// too (101) stays, and no log file is left.
TEST(VersionConstraints, TheAddsRowsOfMissingStatesGoWithTheDocumentsOnlyTheyHeld) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    ASSERT_EQ(DB_log_init(c.get()), 0);
    makeInstance(c);
    insttest::Storage storage;
    ASSERT_EQ(DB_instance_xml_tables_create(c.get(), storage.p), 0);
    db_transaction_commit(c.get());
    const char* sql[] = {
        "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, rowid_column, "
        "description, object_flags, registration_date, config_keyword, minimum_id) VALUES (11, "
        "'BOOKS', 'BOB', 'OBJECTID', NULL, 8203, 0, 'DEFAULTS', 1)",
        "INSERT INTO ZEL_XML_COLUMNS (column_id, registration_id, column_name, index_id, "
        "minimum_id, config_keyword, xflags) VALUES (1, 11, 'DOC', NULL, 1, 'DEFAULTS', 2)",
        "CREATE TABLE ZEL_XML_DOC1 (zel_xml_id INTEGER NOT NULL, doc_property INTEGER, xml_doc "
        "BLOB, xml_doc_val CLOB)",
        "INSERT INTO ZEL_XML_DOC1 (zel_xml_id) VALUES (101)",
        "INSERT INTO ZEL_XML_DOC1 (zel_xml_id) VALUES (102)",
        "INSERT INTO ZEL_XML_DOC1 (zel_xml_id) VALUES (104)",
        "CREATE TABLE BOOKS (objectid INTEGER NOT NULL, doc INTEGER)",
        "INSERT INTO BOOKS VALUES (1, 101)",
        "CREATE TABLE A11 (objectid INTEGER NOT NULL, doc INTEGER, zel_state_id INTEGER NOT "
        "NULL)",
        "CREATE TABLE D11 (zel_state_id INTEGER NOT NULL, zel_deletes_row_id INTEGER NOT NULL, "
        "deleted_at INTEGER NOT NULL)",
        "INSERT INTO A11 VALUES (2, 102, 94)",
        "INSERT INTO A11 VALUES (3, 101, 94)",
        "INSERT INTO A11 VALUES (5, NULL, 94)",
        "INSERT INTO A11 VALUES (4, 104, 1)",
    };
    for (const char* s : sql)
        ASSERT_EQ(insttest::as(c, s), 0) << s;
    EXPECT_EQ(DB_instance_enforce_version_constraints(c.get(), storage.p, 0), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT string_agg(objectid::text, ',') FROM bob.a11"), "4");
    EXPECT_EQ(one("SELECT string_agg(zel_xml_id::text, ',' ORDER BY zel_xml_id) FROM "
                  "bob.zel_xml_doc1"),
              "101,104");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.zel_logfiles"), "0");
    EXPECT_NE(stateKeys().find("bob.a11:a11_states_fk"), std::string::npos) << stateKeys();
    EXPECT_EQ(DB_instance_disable_version_constraints(c.get()), 0);
    db_transaction_commit(c.get());
    DB_log_end(c.get());
    db_xml_cache_free(c.get());
    release(c);
    db_oci_set_session_factory(nullptr);
}
