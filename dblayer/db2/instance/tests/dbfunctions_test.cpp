// The engine's SQL functions on the test cluster: created through the
// layer, answering the calling connection's state; left alone while a
// multiversioned view exists. The spatial extender's grants, the revision
// records of the installed routines, and the log-file pool and archive
// procedures called on the second connection.
#include <gtest/gtest.h>

#include <string>

#include "Db2CliFaults.h"
#include "Db2OwnDb.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbfunctions.h"
#include "dbpinfo.h"
#include "dbspmsg.h"
#include "dbstate_tables.h"
#include "dbsystab.h"

namespace {

using db2test::Db2Conn;
using db2test::OwnConn;
using db2test::OwnDb;

// The integers of the one row of a query on the connection; empty when it
// fails.
std::vector<int64_t> row(Db2Conn& c, const char16_t* sql, int columns) {
    // The values are handed over only after a successful fetch. A failed query returns an empty
    // vector, which differs from any expected row and so fails the comparison instead of passing
    // as zeros.
    DB_CLI_DEF def;
    db_cli_init(c.get(), &def);
    // Both vectors get their full size here because the addresses of their elements are bound
    // below; growing them later would leave the statement with stale pointers.
    std::vector<int64_t> v(columns, 0), out;
    std::vector<db2cli::SQLLEN> ind(columns, 0);
    int rc = db_cli_prepare_stmt(&def, sql);
    for (int i = 0; rc == 0 && i < columns; ++i)
        rc = db_cli_define_by_pos(&def, db2cli::SQL_C_SBIGINT, &v[i], 0, &ind[i]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == 0)
        out = v;
    db_cli_free(&def);
    return out;
}

// Each test makes the instance's tables, functions and grants it needs in a
// database of its own (connections to it name it as the current database).
#define DB2_OWN_CONNECTED(db, conn)                                                                \
    DB2_NEED_PG();                                                                                 \
    OwnDb db;                                                                                      \
    ASSERT_TRUE(db.ok) << db.why;                                                                  \
    OwnConn conn(db);                                                                              \
    ASSERT_TRUE(conn.connected) << conn.text()

// Runs through what the two state functions answer: no state chosen, a state of the connection's
// own, the DEFAULT version's state, and a state that does not exist. The tables they read are made
// first. The last part checks when a repeated creation replaces the functions.
TEST(Db2Functions, CreatedFunctionsAnswerTheConnectionsState) {
    DB2_OWN_CONNECTED(db, a);
    ASSERT_EQ(DB_instance_registry_table_create(a.get(), nullptr), 0) << a.text();
    ASSERT_EQ(DB_instance_states_table_create(a.get(), nullptr), 0) << a.text();
    ASSERT_EQ(DB_instance_versions_table_create(a.get(), nullptr), 0) << a.text();
    ASSERT_EQ(DB_instance_current_state_lineage_table_create(a.get(), nullptr), 0) << a.text();

    // DB_instance_functions_exists answers like an error code: 1 while the functions are missing,
    // 0 once they are there.
    EXPECT_EQ(DB_instance_functions_exists(a.get()), 1);
    ASSERT_EQ(DB_instance_functions_create(a.get()), 0) << a.text();
    EXPECT_EQ(DB_instance_functions_exists(a.get()), 0) << a.text();

    // State 7 and version V7 belong together: the version points at the state, and its status and
    // owner are what the cases below change.
    ASSERT_TRUE(db.exec("INSERT INTO zel.states (state_id, owner, creation_time, "
                        "parent_state_id, lineage_name) VALUES (7, 'ALICE', now(), 0, 7); "
                        "INSERT INTO zel.versions (name, owner, version_id, status, state_id, "
                        "creation_time) VALUES ('V7', 'ALICE', 70, 0, 7, now())"));
    // The second column is 0 when the state may be written and 1 when it may not, the reverse of
    // what the function's name suggests.
    const char16_t* query =
        u"SELECT zel.zel_current_state(), zel.zel_v_is_writable() FROM SYSIBM.SYSDUMMY1";
    // No row in current_state_lineage belongs to this connection yet and there is no DEFAULT
    // version, so the state is -1 and not writable.
    EXPECT_EQ(row(a, query, 2), (std::vector<int64_t>{-1, 1}));
    // Run through connection a rather than db.exec, because zel.GetAppId() has to stamp the row
    // with the application id of the connection that will ask for its state. It is committed at
    // once.
    ASSERT_EQ(db_execute_ddlsql(a.get(),
                                u"INSERT INTO zel.current_state_lineage (lineage_name, "
                                u"lineage_id, appid, current_state) SELECT 7, 7, zel.GetAppId(), "
                                u"1 FROM SYSIBM.SYSDUMMY1",
                                1, 1),
              0)
        << a.text();
    // A version of status 0 or 1, or 2 owned by ZEL, may be written; the
    // state must exist.
    struct Case {
        const char* update;
        int64_t writable;
    } cases[] = {{"UPDATE zel.versions SET status = 0", 0},
                 {"UPDATE zel.versions SET status = 1", 0},
                 {"UPDATE zel.versions SET status = 2", 1},
                 {"UPDATE zel.versions SET status = 2, owner = 'ZEL'", 0},
                 {"DELETE FROM zel.states WHERE state_id = 7", 1}};
    // The updates build on one another. Status 2 is refused while ALICE owns the version and
    // accepted once the owner is ZEL; the last case removes the state but leaves the version, so
    // the state is still reported as 7 and only the writable answer turns to 1.
    for (const Case& c : cases) {
        ASSERT_TRUE(db.exec(c.update));
        EXPECT_EQ(row(a, query, 2), (std::vector<int64_t>{7, c.writable})) << c.update;
    }
    {
        // A second connection has another application id, so the row stored for a does not give it
        // state 7.
        OwnConn b(db);
        ASSERT_TRUE(b.connected) << b.text();
        EXPECT_EQ(row(b, query, 2), (std::vector<int64_t>{-1, 1}));
        // A connection that chose no state works in the DEFAULT version's
        // (once the instance has its lineages), as the version stands.
        ASSERT_TRUE(db.exec(
            "CREATE TABLE zel.state_lineages (lineage_name BIGINT, lineage_id BIGINT); GRANT "
            "SELECT ON zel.state_lineages TO PUBLIC; INSERT "
            "INTO zel.states (state_id, owner, creation_time, parent_state_id, lineage_name) "
            "VALUES (8, 'ZEL', now(), 0, 8); INSERT INTO zel.state_lineages VALUES (8, 0), (8, "
            "8); DELETE FROM zel.versions WHERE name = 'DEFAULT'; INSERT INTO zel.versions "
            "(name, owner, version_id, status, state_id, creation_time) VALUES ('DEFAULT', "
            "'ZEL', 1, 1, 8, now())"));
        // DEFAULT has status 1 and points at state 8, which exists, so b gets state 8 and may
        // write.
        EXPECT_EQ(row(b, query, 2), (std::vector<int64_t>{8, 0}));
        EXPECT_EQ(row(a, query, 2), (std::vector<int64_t>{7, 1})); // its own state stays
        // State 0 has no row in zel.states, so the DEFAULT version gives b nothing to work in and
        // the answer falls back to -1.
        ASSERT_TRUE(db.exec("UPDATE zel.versions SET state_id = 0 WHERE name = 'DEFAULT'"));
        EXPECT_EQ(row(b, query, 2), (std::vector<int64_t>{-1, 1})); // no state 0 here
        ASSERT_TRUE(db.exec("DELETE FROM zel.versions WHERE name = 'DEFAULT'"));
    }

    // While a multiversioned view exists the functions stay as they are.
    const std::string oid = "SELECT oid FROM pg_proc WHERE proname = 'zel_current_state'";
    // A function dropped and created again gets a new oid in the server's catalogue, so comparing
    // oids shows whether the creation really ran. Its return code is 0 in both cases.
    const std::string before = db.rows(oid);
    ASSERT_TRUE(db.exec("INSERT INTO zel.table_registry (registration_id, database_name, owner, "
                        "table_name, object_flags, registration_date, imv_view_name) VALUES (1, "
                        "'DB', 'ALICE', 'ROADS', 8, 0, 'ROADS_MV')"));
    EXPECT_EQ(DB_instance_functions_create(a.get()), 0) << a.text();
    EXPECT_EQ(db.rows(oid), before);
    // Clearing the view name is enough to lift the hold; the registration itself stays, and the
    // next creation replaces the function.
    ASSERT_TRUE(db.exec("UPDATE zel.table_registry SET imv_view_name = NULL"));
    EXPECT_EQ(DB_instance_functions_create(a.get()), 0) << a.text();
    EXPECT_NE(db.rows(oid), before);
}

// Injects failures into chosen CLI calls to show which ones stop the creation of the functions and
// the granting of the extender's procedures, and what is left behind after each.
TEST(Db2Functions, FailedStepsEndTheCreationAndTheGrants) {
    DB2_OWN_CONNECTED(db, a);
    ASSERT_EQ(DB_instance_registry_table_create(a.get(), nullptr), 0) << a.text();
    namespace f = db2cli::faults;
    // The first creation's statement, then the count of the second creator.
    f::failNth(f::Call::ExecDirect, 1, -1, "42501", -551, "no right");
    EXPECT_EQ(DB_instance_functions_create(a.get()), -1);
    EXPECT_EQ(a->xerr.ext_error, -551);
    // The fault is set on the second fetch, so the first one succeeds and the run gets further
    // than the one before. It returns -51, not the -1 of the failed statement.
    f::failNth(f::Call::Fetch, 2, -1, "HY000", -99, "lost row");
    EXPECT_EQ(DB_instance_functions_create(a.get()), -51);
    f::clear();
    // Neither interrupted run may leave one of the two functions in the zel schema, otherwise the
    // existence check that follows could not answer 1.
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                      "p.pronamespace WHERE n.nspname = 'zel' AND proname IN ('zel_current_state', "
                      "'zel_v_is_writable')"),
              "0");
    EXPECT_EQ(DB_instance_functions_exists(a.get()), 1);

    // An authorisation row that exists already is no failure; another
    // failure of the insert ends the grants.
    f::failNth(f::Call::ExecDirect, 2, -1, "23505", -803, "duplicate");
    // The faked duplicate prevents one insert from reaching the table while the grants continue,
    // so 7 of the 8 rows are there and the result is still 0.
    EXPECT_EQ(S_grant_execute_on_gse_procs(a.get(), u"PUBLIC"), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.gse_authorization"), "7");
    // Emptied so that the next count shows that run alone. Its third statement fails for lack of
    // rights, which ends the grants after two rows; carrying on would have left 7 again.
    ASSERT_TRUE(db.exec("DELETE FROM db2gse.gse_authorization"));
    f::failNth(f::Call::ExecDirect, 3, -1, "42501", -551, "no right");
    EXPECT_EQ(S_grant_execute_on_gse_procs(a.get(), u"PUBLIC"), -51);
    f::clear();
    EXPECT_EQ(a->xerr.ext_error, -551);
    EXPECT_EQ(db.rows("SELECT count(*) FROM db2gse.gse_authorization"), "2");
}

// Shows that repeated grants add no rows, and that a named user receives just the procedures which
// PUBLIC does not have.
TEST(Db2Functions, SpatialExtenderProceduresGrantedOnce) {
    DB2_OWN_CONNECTED(db, a);
    // Left open after the equals sign; the uses below add the quoted user name and any further
    // condition.
    const std::string rows = "SELECT count(*) FROM db2gse.gse_authorization WHERE user_name = ";
    ASSERT_EQ(S_grant_execute_on_gse_procs(a.get(), u"PUBLIC"), 0) << a.text();
    // The underscore is escaped because LIKE would otherwise take it as any one character.
    EXPECT_EQ(db.rows(rows + "'PUBLIC' AND procedure_name LIKE 'ST\\_%'"), "8");
    ASSERT_EQ(S_grant_execute_on_gse_procs(a.get(), u"PUBLIC"), 0) << a.text();
    // A row for PUBLIC grants every other user; "public" is another user.
    ASSERT_EQ(S_grant_execute_on_gse_procs(a.get(), u"ALICE"), 0) << a.text();
    ASSERT_EQ(S_grant_execute_on_gse_procs(a.get(), u"public"), 0) << a.text();
    // Folds the users and their row counts into one text, so an unwanted row for ALICE or "public"
    // would show up as a further entry beside PUBLIC:8.
    EXPECT_EQ(db.rows("SELECT string_agg(user_name || ':' || n, ',' ORDER BY user_name) FROM "
                      "(SELECT user_name, count(*) n FROM db2gse.gse_authorization GROUP BY 1) "
                      "g"),
              "PUBLIC:8");
    // With one PUBLIC row gone, BOB lacks exactly that procedure. He should get a single row for
    // ST_DROP_SRS, not a full set of eight.
    ASSERT_TRUE(db.exec("DELETE FROM db2gse.gse_authorization WHERE user_name = 'PUBLIC' AND "
                        "procedure_name = 'ST_DROP_SRS'"));
    ASSERT_EQ(S_grant_execute_on_gse_procs(a.get(), u"BOB"), 0) << a.text();
    EXPECT_EQ(db.rows(rows + "'BOB'"), "1");
    EXPECT_EQ(db.rows(rows + "'BOB' AND procedure_name = 'ST_DROP_SRS'"), "1");
}

// Follows the two revision records from the missing generator, through their first writing, to a
// rewrite while a second row of the same property exists.
TEST(Db2Functions, RevisionRecordsWrittenAndReadBack) {
    DB2_OWN_CONNECTED(db, a);
    ASSERT_EQ(DB_instance_metadata_table_create(a.get(), nullptr), 0) << a.text();
    // An unrelated record takes id 5, so a generator that starts above the ids in use gives 6 to
    // the first record and 7 to the second.
    ASSERT_TRUE(db.exec("INSERT INTO zel.metadata (record_id, object_name, object_owner, "
                        "object_type, creation_date) VALUES (5, 'other', 'ZEL', 1, now())"));
    // Starts at -1 so that the 0 checked below is known to have been set by the call, even though
    // the call reports -4 for a missing record.
    int32_t revision = -1;
    EXPECT_EQ(S_get_stored_procedures_release(a.get(), &revision), -4);
    EXPECT_EQ(revision, 0);
    // Without its generator the first write makes the generator above the
    // ids in use; the record follows with the next write.
    ASSERT_EQ(S_set_stored_procedures_release(a.get()), 0) << a.text();
    EXPECT_EQ(S_get_stored_procedures_release(a.get(), &revision), -4);
    // The generator exists by now, so this call writes record 6 and the functions' release then
    // becomes record 7.
    ASSERT_EQ(S_set_stored_procedures_release(a.get()), 0) << a.text();
    ASSERT_EQ(S_set_functions_release(a.get()), 0) << a.text();
    ASSERT_EQ(S_get_stored_procedures_release(a.get(), &revision), 0) << a.text();
    EXPECT_EQ(revision, 41);
    // split_part keeps the value up to the first comma, "Revision: 41", so whatever follows it in
    // the stored text is not compared.
    EXPECT_EQ(db.rows("SELECT string_agg(record_id || ' ' || object_name || ' ' || object_owner "
                      "|| ' ' || object_type || ' ' || class_name || ' ' || property || ' ' || "
                      "split_part(prop_value, ',', 1), '|' ORDER BY record_id) FROM zel.metadata "
                      "WHERE record_id > 5"),
              "6 ZEL Stored Procedures Version ZEL 2 ZEL internal ZELStoredProceduresVersion "
              "Revision: 41|7 ZEL Functions Version ZEL 2 ZEL internal ZELFunctionsVersion "
              "Revision: 16");
    // The first row of the property gives the revision and is the one
    // rewritten; a value of another form reads as revision 0.
    ASSERT_TRUE(db.exec("INSERT INTO zel.metadata (record_id, object_name, object_owner, "
                        "object_type, property, prop_value, creation_date) VALUES (9, 'ZEL "
                        "Stored Procedures Version', 'ZEL', 2, 'ZELStoredProceduresVersion', "
                        "'Revision: 7, Date: x', now()); UPDATE zel.metadata SET prop_value = "
                        "'Rev 3' WHERE record_id = 6"));
    // Record 6 comes before record 9, so its unreadable "Rev 3" decides and gives 0. A result of 7
    // would mean that the later row had been read.
    ASSERT_EQ(S_get_stored_procedures_release(a.get(), &revision), 0);
    EXPECT_EQ(revision, 0);
    ASSERT_EQ(S_set_stored_procedures_release(a.get()), 0) << a.text();
    ASSERT_EQ(S_get_stored_procedures_release(a.get(), &revision), 0);
    EXPECT_EQ(revision, 41);
    // The rewrite changes record 6 alone; the second row of the property keeps its text.
    EXPECT_EQ(db.rows("SELECT prop_value FROM zel.metadata WHERE record_id = 9"),
              "Revision: 7, Date: x");
}

// A call of an engine procedure on the connection's second connection with
// integer inputs, an optional integer output and the message outputs,
// committed: msgCode (0 when null), the output in *out.
// With a text, the text goes first.
int call(Db2Conn& c, const char* procedure, std::vector<int32_t> in, int32_t* out = nullptr,
         const char16_t* first = nullptr) {
    std::u16string text = u"call ZEL." + db2test::w(procedure) + u" (";
    // The two extra markers are for the message outputs. A call of zel_log_pool_getid with two
    // inputs and an output has 2 + 1 + 0 + 2 = 5 markers, "?,?,?,?,?".
    const size_t n = in.size() + (out ? 1 : 0) + (first ? 1 : 0) + 2;
    for (size_t i = 0; i < n; ++i)
        text += i == 0 ? u"?" : u",?";
    text += u")";
    DB_CLI_DEF def;
    // Prepared on the second connection, which is why the commit below is db_commit_ddlsql2 and
    // not a commit of the main connection.
    db_cli_init2(c.get(), &def);
    // One indicator per input and a last one for the integer output. The vector must not grow
    // after this, since the binds keep the addresses of its elements until the execution.
    std::vector<db2cli::SQLLEN> ind(in.size() + 1, 0);
    DB_SpMessage msg;
    // The text is copied because the bind takes a writable buffer that has to live until the
    // statement is executed.
    std::u16string head(first ? first : u"");
    db2cli::SQLLEN head_ind = db2cli::SQL_NTS;
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0 && first)
        rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_WCHAR, db2cli::SQL_VARCHAR, 32, head.data(),
                                static_cast<db2cli::SQLLEN>(head.size() + 1), &head_ind);
    // The binds follow the order of the markers: the text if given, the inputs, the integer output
    // and the message last. Swapping two blocks would shift the parameters.
    for (size_t i = 0; rc == 0 && i < in.size(); ++i)
        rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_SLONG, db2cli::SQL_INTEGER, 0, &in[i], 0,
                                &ind[i]);
    if (rc == 0 && out)
        rc = db_cli_bind_output_by_pos(&def, db2cli::SQL_C_SLONG, db2cli::SQL_INTEGER, 0, out, 0,
                                       &ind.back());
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // The extended error is copied to the connection before the statement holding it is freed; the
    // failure text below is read from there.
    if (rc != 0)
        db_cli_set_xerr(c.get(), &def);
    db_cli_free(&def);
    // Runs after a failed call too, so that the transaction does not stay open on the second
    // connection into the next call.
    db_commit_ddlsql2(c.get());
    if (rc != 0) {
        ADD_FAILURE() << procedure << ": " << db2test::narrow(c->xerr.err_msg1);
        // A value that no expectation in these tests uses, so a call that failed to run cannot be
        // taken for a message code of the procedure.
        return -999999;
    }
    return msg.code_ind == db2cli::SQL_NULL_DATA ? 0 : msg.code;
}

// Two live connections, 11 and 12, and a vanished one, 99, compete for three pool tables. The
// steps depend on each other, as each request finds the pool as the previous one left it.
TEST(Db2Functions, LogFilePoolTablesHeldByOneConnectionAtATime) {
    DB2_OWN_CONNECTED(db, a);
    int32_t t = -1;
    // The pool table has not been made yet, so the procedure reports -204, and the output changes
    // from -1 to 0.
    EXPECT_EQ(call(a, "zel_log_pool_getid", {11, 0}, &t), -204);
    EXPECT_EQ(t, 0);
    ASSERT_EQ(DBS_process_information_create(a.get(), nullptr), 0) << a.text();
    // Created under the role zel, so that the tables belong to it. Tables 1 and 2 are free and
    // table 3 is marked as held by 99.
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; CREATE TABLE zel.zel_logfile_pool (table_id integer PRIMARY KEY, zel_id "
        "integer); INSERT INTO zel.zel_logfile_pool VALUES (1, NULL), (2, NULL), "
        "(3, 99); CREATE TABLE zel.zel_logpool_1 (id integer); INSERT INTO "
        "zel.zel_logpool_1 VALUES (1)"));
    OwnConn b(db);
    ASSERT_TRUE(b.connected) << b.text();
    // The process rows make 11 and 12 known as running connections. 99 gets none, which is what
    // later lets its table be taken over.
    ASSERT_EQ(DBS_pinfo_add(a.get(), 11, 4242, 0, u"Linux", u"host-a", 0), 0) << a.text();
    ASSERT_EQ(DBS_pinfo_add(b.get(), 12, 4343, 0, u"Linux", u"host-b", 0), 0) << b.text();
    ASSERT_EQ(call(a, "zel_log_pool_getid", {11, 0}, &t), 0);
    EXPECT_EQ(t, 1);
    ASSERT_EQ(call(b, "zel_log_pool_getid", {12, 0}, &t), 0);
    EXPECT_EQ(t, 2);
    // Tables 1 and 2 are held and table 3 is still marked for 99, so there is nothing to give.
    // That is reported as table 0 with message code 0, not as an error.
    ASSERT_EQ(call(a, "zel_log_pool_getid", {11, 0}, &t), 0);
    EXPECT_EQ(t, 0);
    // Table 3 is held by a connection that is gone (no process row).
    ASSERT_EQ(call(b, "zel_log_pool_getid", {12, 1}, &t), 0);
    EXPECT_EQ(t, 3);
    // A table given back is emptied and goes to the next request.
    ASSERT_EQ(call(a, "zel_log_pool_rlsid", {1}), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_logpool_1"), "0");
    ASSERT_EQ(call(b, "zel_log_pool_getid", {12, 0}, &t), 0);
    EXPECT_EQ(t, 1);
    // There is no table 8 in the pool; 100 is the DB2 code for "no row found".
    EXPECT_EQ(call(a, "zel_log_pool_rlsid", {8}), 100);
    // Table 1 went from 11 to 12 by release and new request, table 2 was taken by 12 directly and
    // table 3 was taken over from 99, so 12 holds them all.
    EXPECT_EQ(db.rows("SELECT string_agg(table_id || ':' || coalesce(zel_id, 0), ',' ORDER BY "
                      "table_id) FROM zel.zel_logfile_pool"),
              "1:12,2:12,3:12");
}

// The integer input chooses the action, 1 to grant and 0 to revoke, and the user name goes first
// as text. The effect is read from the server's own privilege check, not just from the message
// code.
TEST(Db2Functions, PrivilegesOfAUserGrantedAndRevoked) {
    DB2_OWN_CONNECTED(db, a);
    ASSERT_TRUE(db.exec("SET ROLE zel; CREATE TABLE zel.t_grants (a integer)"));
    const std::string right = "SELECT has_table_privilege('alice', 'zel.t_grants', 'SELECT')";
    EXPECT_EQ(call(a, "zel_grant_privil", {1}, nullptr, u"ALICE"), 0);
    EXPECT_EQ(db.rows(right), "t");
    // The grant named ALICE and the revoke names alice, yet both reach the same user, so the case
    // of the name does not matter.
    EXPECT_EQ(call(a, "zel_grant_privil", {0}, nullptr, u"alice"), 0);
    EXPECT_EQ(db.rows(right), "f");
    // Only the name of an existing user is used.
    EXPECT_EQ(call(a, "zel_grant_privil", {1}, nullptr, u"nobody"), -569);
    // The text as a whole is looked up as a user name. No such user exists, so it is refused with
    // the same code as "nobody" and none of it is executed.
    EXPECT_EQ(call(a, "zel_grant_privil", {1}, nullptr, u"alice; drop table x"), -569);
    // The user exists, but 2 is neither grant nor revoke, and it gives the same code as an unknown
    // user.
    EXPECT_EQ(call(a, "zel_grant_privil", {2}, nullptr, u"ALICE"), -569);
    EXPECT_EQ(db.rows(right), "f");
    ASSERT_TRUE(db.exec("DROP TABLE zel.t_grants"));
}

// Checks an archive row's way in and out, together with the codes for a duplicate, for
// unregistered tables and for a delete that finds nothing.
TEST(Db2Functions, ArchiveRowsInsertedAndDeleted) {
    DB2_OWN_CONNECTED(db, a);
    ASSERT_EQ(DB_instance_registry_table_create(a.get(), nullptr), 0) << a.text();
    ASSERT_EQ(DB_instance_archives_table_create(a.get(), nullptr), 0) << a.text();
    // Registrations 1 and 2 are the pair that the archive row refers to. 3 and 4 are left out on
    // purpose for the refused insert below.
    ASSERT_TRUE(db.exec("INSERT INTO zel.table_registry (registration_id, database_name, owner, "
                        "table_name, object_flags, registration_date) VALUES (1, 'DB', 'ALICE', "
                        "'ROADS', 0, 0), (2, 'DB', 'ALICE', 'ROADS_H', 0, 0)"));
    // Binds by hand because the helper above passes one leading text and integers, while this
    // procedure mixes integers, three texts and a 64-bit value. The binds must follow the order of
    // the markers: six inputs, then the two message outputs.
    auto ins = [&](int32_t archiving, int32_t history, const char16_t* date) {
        DB_CLI_DEF def;
        db_cli_init2(a.get(), &def);
        int64_t flags = 5;
        // The integers have indicator 0; the three texts use SQL_NTS, so their length is found
        // from the terminator.
        db2cli::SQLLEN ind[6] = {0, 0, db2cli::SQL_NTS, db2cli::SQL_NTS, db2cli::SQL_NTS, 0};
        // The buffer lengths given below count the terminator: 8 + 1 = 9 for GDB_FROM and 6 + 1 =
        // 7 for GDB_TO.
        WCHAR from[] = u"GDB_FROM", to[] = u"GDB_TO";
        std::u16string d(date);
        DB_SpMessage msg;
        int rc = db_cli_prepare_stmt(&def, u"call ZEL.zel_archives_ins (?,?,?,?,?,?,?,?)");
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_SLONG, db2cli::SQL_INTEGER, 0, &archiving,
                                    0, &ind[0]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_SLONG, db2cli::SQL_INTEGER, 0, &history, 0,
                                    &ind[1]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_WCHAR, db2cli::SQL_VARCHAR, 32, from, 9,
                                    &ind[2]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_WCHAR, db2cli::SQL_VARCHAR, 32, to, 7,
                                    &ind[3]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_WCHAR, db2cli::SQL_VARCHAR, 26, d.data(),
                                    static_cast<db2cli::SQLLEN>(d.size() + 1), &ind[4]);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_SBIGINT, db2cli::SQL_BIGINT, 0, &flags, 0,
                                    &ind[5]);
        rc = db_sp_bind_message(&def, rc, &msg);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        db_cli_free(&def);
        db_commit_ddlsql2(a.get());
        // Like the helper, a failed execution gives -999999 and a null message code counts as 0.
        return rc != 0 ? -999999 : msg.code_ind == db2cli::SQL_NULL_DATA ? 0 : msg.code;
    };
    // The date is in DB2's timestamp form, with dashes and dots. It is read back as 11:30:05.25
    // because the server drops the trailing zeros of the fraction.
    EXPECT_EQ(ins(1, 2, u"2026-12-20-11.30.05.250000"), 0);
    EXPECT_EQ(db.rows("SELECT archiving_regid || ' ' || history_regid || ' ' || from_date || ' ' "
                      "|| to_date || ' ' || archive_date || ' ' || archive_flags FROM "
                      "zel.zel_archives"),
              "1 2 GDB_FROM GDB_TO 2026-12-20 11:30:05.25 5");
    // The same pair again violates the unique key, which DB2 reports as -803.
    EXPECT_EQ(ins(1, 2, u"2026-12-20-11.30.05.250000"), -803);
    // Neither 3 nor 4 is registered, so the insert breaks the foreign key, DB2 code -530, and
    // leaves no row behind.
    EXPECT_EQ(ins(3, 4, u"2026-12-20-11.30.05.250000"), -530);
    EXPECT_EQ(call(a, "zel_archives_del", {1}), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_archives"), "0");
    // The row went with the first delete, so the second finds none and answers 100.
    EXPECT_EQ(call(a, "zel_archives_del", {1}), 100);
}

} // namespace
#undef DB2_OWN_CONNECTED
