// The adds and deletes tables of multiversioned tables diagnosed and
// repaired on an instance in bob's schema: orphan rows planted by plain SQL,
// the report, exactly those rows removed under the table locks, the table
// list (one name or a list file), and the administration entries.

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "VersionedInstanceEnv.h"
#include "dbconn.h"
#include "dblog_io.h"
#include "dbs_state_tables.h"
#include "dbsetup_tables.h"
#include "dbstate_tree_tables.h"
#include "dbxml.h"
#include "zeladm.h"

namespace {

using namespace vertest;

std::string stateTreeTablesTestDiagnose(insttest::Layer& c, const WCHAR* tables, int* rc) {
    return reportOf(rc, [&](FILE* f) {
        return DB_instance_state_tree_diagnose_tables(c.get(), tables, nullptr, f);
    });
}

std::string rows(const char* table) {
    return one(("SELECT COALESCE(string_agg(t::text, ' ' ORDER BY t::text), '-') FROM bob." +
                std::string(table) + " t")
                   .c_str());
}

// Beside ROADS (7): RIVERS (8, multiversioned, sound), PARCELS (10, a
// versioned layer with its shapes), LAKES (11, not versioned); orphans in
// ROADS and PARCELS.
void plant(insttest::Layer& c) {
    insttest::Storage st;
    ASSERT_EQ(DBS_table_locks_create(c.get(), st.p), 0);
    const char* sql[] = {
        "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, rowid_column, "
        "description, object_flags, registration_date, config_keyword, minimum_id) VALUES (8, "
        "'RIVERS', 'BOB', 'OBJECTID', NULL, 8, 0, 'DEFAULTS', 1)",
        "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, rowid_column, "
        "description, object_flags, registration_date, config_keyword, minimum_id) VALUES (11, "
        "'LAKES', 'BOB', 'OBJECTID', NULL, 0, 0, 'DEFAULTS', 1)",
        "CREATE TABLE A8 (objectid INTEGER NOT NULL, zel_state_id INTEGER NOT NULL)",
        ("CREATE TABLE D8 (zel_state_id INTEGER NOT NULL, zel_deletes_row_id INTEGER NOT NULL, "
         "deleted_at INTEGER NOT NULL)"),
        "INSERT INTO A8 VALUES (1, 1)",
        "INSERT INTO A7 VALUES (2, 97)",
        "INSERT INTO D7 VALUES (96, 6, 1)",
        "INSERT INTO D7 VALUES (0, 7, 95)",
        "INSERT INTO D10 VALUES (93, 8, 1)",
    };
    // The layer's orphan rows 2 and 3 use shape 1 (the base row's too) and
    // shape 5 (theirs alone); row 4 lives in state 1 with shape 6.
    parcelsLayer(c, "(3, 5, 94), (4, 6, 1), (2, 1, 94)");
    for (const char* s : sql)
        ASSERT_EQ(insttest::as(c, s), 0) << s;
}

const char* const kSummary = "Diagnose Tables: %d multiversioned tables examined,\n"
                             "                 %d multiversioned tables had orphaned, duplicate, "
                             "missing or redundant rows.\n";

std::string summary(int examined, int faulty) {
    char buf[256];
    std::snprintf(buf, sizeof buf, kSummary, examined, faulty);
    return buf;
}

} // namespace

TEST(StateTreeTables, OrphanRowsAreReportedThenExactlyThoseAreRemoved) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    // The session's user and engine id, as the instance open records them.
    ZES_wstrcpy(c->session_user, u"BOB");
    c->zel_id = 4711;
    ASSERT_EQ(DB_log_init(c.get()), 0);
    makeInstance(c);
    plant(c);

    int rc = -1;
    EXPECT_EQ(stateTreeTablesTestDiagnose(c, nullptr, &rc),
              "1 rows referencing nonexistent states found in BOB.A7 (BOB.ROADS)\n"
              "2 rows referencing nonexistent states found in BOB.D7 (BOB.ROADS)\n"
              "1 rows referencing nonexistent states found in BOB.A10 (BOB.PARCELS)\n"
              "1 rows referencing nonexistent states found in BOB.D10 (BOB.PARCELS)\n" +
                  summary(3, 2));
    EXPECT_EQ(rc, 0);
    // One table named; a table that is not versioned is skipped silently.
    EXPECT_EQ(stateTreeTablesTestDiagnose(c, u"bob.rivers", &rc), summary(1, 0));
    EXPECT_EQ(stateTreeTablesTestDiagnose(c, u"BOB.LAKES", &rc), summary(0, 0));
    EXPECT_EQ(rows("a7"), "(1,1) (2,97)");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.table_locks"), "0");
    // Every version, where none is above the base state: the same report;
    // a version that does not exist ends the run before any table.
    EXPECT_EQ(reportOf(&rc,
                       [&](FILE* f) {
                           return DB_instance_state_tree_diagnose_tables(c.get(), u"BOB.RIVERS",
                                                                         u"*", f);
                       }),
              summary(1, 0));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(DB_instance_state_tree_repair_tables(c.get(), nullptr, u"BOB.NOSUCH"), -126);
    EXPECT_EQ(rows("a7"), "(1,1) (2,97)");

    // A list file with comments and blank lines naming ROADS and PARCELS.
    insttest::TempHome home;
    const std::string list = home.path + "/tables.txt";
    std::ofstream(list) << "# tables to repair\n\n/* parcels next */\nBOB.ROADS\nbob.parcels\n";
    const std::u16string arg = dbtest::W(("File = " + list).c_str());
    EXPECT_EQ(DB_instance_state_tree_repair_tables(c.get(), arg.c_str(), nullptr), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rows("a7"), "(1,1)");
    EXPECT_EQ(rows("d7"), "(0,5,1)");
    EXPECT_EQ(rows("a8"), "(1,1)");
    // The layer's orphan rows go with shape 5, which only they used.
    EXPECT_EQ(rows("a10"), "(4,6,1)");
    EXPECT_EQ(rows("d10"), "-");
    EXPECT_EQ(parcelShapes(), "F=1,2,3,4,6 S=1,2,3,4,6");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.zel_logfiles"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.table_locks"), "0");
    EXPECT_EQ(stateTreeTablesTestDiagnose(c, u"BOB.ROADS", &rc), summary(1, 0));
    // The callbacks the repair left where no server serves the connection:
    // no column lists, no feature-id sequence, a constant layer stamp.
    {
        const DB_ServerLink& l = c->server_link;
        auto columns = reinterpret_cast<int (*)(void*, const WCHAR*, void**, SHORT*)>(
            l.CB_registered_column_get_list);
        auto fids = reinterpret_cast<int (*)(void*, LONG, LONG)>(l.layer_get_fid_range);
        auto stamp = reinterpret_cast<int32_t (*)(void*, LONG)>(l.layer_get_time_of_last_DDL);
        ASSERT_TRUE(columns != nullptr && fids != nullptr && stamp != nullptr &&
                    l.CB_registered_column_free_list != nullptr);
        void* list = &list;
        SHORT n = 7;
        EXPECT_EQ(columns(nullptr, u"BOB.ROADS", &list, &n), -220);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(columns(nullptr, nullptr, &list, &n), -66);
        EXPECT_EQ(fids(nullptr, 3, 0), 0);
        EXPECT_EQ(fids(nullptr, 3, 1), -51);
        EXPECT_EQ(stamp(nullptr, 3), 1);
    }
    // A list file that cannot be opened.
    EXPECT_EQ(DB_instance_state_tree_repair_tables(c.get(), u"file=/no/such/list", nullptr), -79);
    // Only the instance administrator may repair.
    ZES_wstrcpy(c->admin_login, u"ZEL");
    EXPECT_EQ(DB_instance_state_tree_repair_tables(c.get(), nullptr, nullptr), -25);
    ZES_wstrcpy(c->admin_login, c->instance_owner);

    // Through the administration entries, on a connection of their own.
    ASSERT_EQ(insttest::as(c, "INSERT INTO A8 VALUES (4, 92)"), 0);
    DB_log_end(c.get());
    release(c);
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    const std::u16string pw = insttest::passwordOf("bob");
    const std::u16string zelhome = dbtest::W(home.path.c_str());
    EXPECT_EQ(DB_server_state_tree_diagnose_tables(u"", "oracle10g", u"zel", u"", u"BOB", u"bob",
                                                   pw.c_str(), zelhome.c_str(), u"BOB.RIVERS",
                                                   nullptr, nullptr),
              0);
    EXPECT_EQ(rows("a8"), "(1,1) (4,92)");
    EXPECT_EQ(DB_server_state_tree_repair_tables(u"", "oracle10g", u"zel", u"", u"BOB", u"bob",
                                                 pw.c_str(), zelhome.c_str(), u"", nullptr,
                                                 nullptr),
              0);
    EXPECT_EQ(rows("a8"), "(1,1)");
    resetSchema();
    db_oci_set_session_factory(nullptr);
}

// The repair of BOOKS (registration 11, multiversioned, with the XML column
// DOC of column id 1): its adds rows of the missing state 94 go, and with
// them the documents only they referred to (102); the document the base
// row refers to too (101) stays, and no log file is left.
TEST(StateTreeTables, OrphanAddsRowsTakeTheDocumentsOnlyTheyHeld) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    ZES_wstrcpy(c->session_user, u"BOB");
    c->zel_id = 4711;
    ASSERT_EQ(DB_log_init(c.get()), 0);
    makeInstance(c);
    insttest::Storage st;
    ASSERT_EQ(DBS_table_locks_create(c.get(), st.p), 0);
    ASSERT_EQ(DB_instance_xml_tables_create(c.get(), st.p), 0);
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
    EXPECT_EQ(DB_instance_state_tree_repair_tables(c.get(), u"BOB.BOOKS", nullptr), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rows("a11"), "(4,104,1)");
    EXPECT_EQ(one("SELECT string_agg(zel_xml_id::text, ',' ORDER BY zel_xml_id) FROM "
                  "bob.zel_xml_doc1"),
              "101,104");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.zel_logfiles"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bob.table_locks"), "0");
    DB_log_end(c.get());
    db_xml_cache_free(c.get());
    release(c);
    db_oci_set_session_factory(nullptr);
}
