// The installation of the engine's stored procedures: into an empty
// database, again over a complete one, after a procedure was lost or an
// older revision recorded, the catalogue read back from syscat.procedures,
// calls of the registered procedures, the roll-back of a failed run and the
// registration repair of older instances. Each test has a database of its
// own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Db2CliFaults.h"
#include "Db2OwnDb.h"
#include "Db2TestEnv.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "dbsequence.h"
#include "dbsproc.h"
#include "dbsystab.h"
#include "zelwstr.h"

using db2test::Db2Conn;
using db2test::Db2TestDb;
using db2test::narrow;
using db2test::OwnConn;
using db2test::OwnDb;
using db2test::w;

namespace {

// Every procedure the installation creates, with its number of parameters,
// as the catalogue lists them.
const char* const kCatalogue =
    "zel_release_proc:1 zel_delete_registr:3 zel_insert_registr:13 zel_update_registr:9 "
    "zel_rename_registr:4 zel_clear_modified:3 zel_delete_colreg:6 zel_insert_colreg:12 "
    "zel_update_colreg:12 zel_state_user_rw:3 zel_delete_state:4 zel_insert_state:9 "
    "zel_trim_state:4 zel_new_edit_state:7 zel_open_state:4 zel_close_state:4 "
    "zel_set_base_state:2 zel_del_mvmod_base:5 zel_delete_version:3 zel_insert_version:12 "
    "zel_update_version:12 zel_rename_version:5 zel_change_v_state:5 zel_in_lineage:3 "
    "SetCurrentVersion:2 edit_version:4 zel_flag_modified:4 zel_range_del_ok:4 zel_lock_sref:2 "
    "zel_check_spid:3 zel_delete_sref_ax:3 zel_insert_sref_ax:7 zel_update_sref_ax:7 "
    "zel_insert_layer:26 zel_delete_layer:3 zel_update_layer:19 zel_update_ly_ext:11 "
    "zel_rename_layer:4 zel_update_ly_srid:4 zel_insert_raster:12 zel_delete_raster:1 "
    "zel_update_raster:5 zel_rename_raster:2 zel_upd_ras_srid:2 zel_insert_metadata:11 "
    "zel_update_metadata:8 zel_delete_metadata:12 zel_insert_locator:8 zel_update_locator:7 "
    "zel_delete_locator:3 zel_trunc_dbtune:2 zel_insert_dbtune:5 zel_update_dbtune:5 "
    "zel_delete_dbtune:4 zel_trunc_svrcfg:2 zel_insert_svrcfg:5 zel_update_svrcfg:5 "
    "zel_delete_svrcfg:3 zel_xmlidxtag_ins:9 zel_xmlidxtag_upd:8 zel_xmlidxtag_del:4 "
    "zel_xmlidx_ins:7 zel_xmlidx_del:4 zel_xmlcols_del:3 zel_xmlcols_ins:9 zel_xmlcols_upd:7 "
    "zel_txtidx_cmd:3 zel_insert_pinfo:8 zel_update_pinfo:11 zel_delete_pinfo:3 "
    "zel_process_count:3 zel_purge_pinfo:3 zel_upd_lastMod:5 zel_ins_lastLnMod:4 "
    "zel_grant_privil:4 zel_add_layerLock:10 zel_delete_lyrLk:5 zel_del_lyrLkbyId:3 "
    "zel_upd_layerLock:10 zel_add_stateLock:6 zel_del_stateLock:5 zel_del_stLk_byId:3 "
    "zel_add_tableLock:5 zel_del_tableLock:4 zel_del_tabLkbyId:3 zel_add_objLock:8 "
    "zel_del_objLock:7 zel_del_objLkbyId:3 zel_get_rowids:7 zel_return_rowids:6 "
    "zel_log_pool_getid:5 zel_log_pool_rlsid:3 zel_archives_del:3 zel_archives_ins:8";

// Names that an installation drops and never creates.
const char* const kDroppedOnly[] = {"zel_update_srtext", "zel_xmltags_ins", "zel_xmltags_del",
                                    "zel_xmltags_upd", "zel_get_objectids"};

// Splits kCatalogue at the blanks and each item at its colon, so zel_upd_lastMod:5 becomes
// ZEL_UPD_LASTMOD with 5. The keys are in upper case, as syscat.procedures shows the names, and
// the map keeps them in byte order, which expectedInstalled relies on to match the query's ORDER
// BY.
std::map<std::string, int> catalogue() {
    std::map<std::string, int> out;
    std::istringstream in(kCatalogue);
    std::string item;
    while (in >> item) {
        std::string upper = item.substr(0, item.find(':'));
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        out[upper] = std::atoi(item.c_str() + item.find(':') + 1);
    }
    return out;
}

// The catalogue's procedures that schema ZEL holds, as syscat.procedures
// shows them ("NAME:count" in name order).
std::string installed(const OwnDb& db) {
    std::string in;
    for (const auto& p : catalogue())
        in += (in.empty() ? "'" : ",'") + p.first + "'";
    // An overloaded name shows up once per overload, for instance as ZEL_RELEASE_PROC:1 and
    // ZEL_RELEASE_PROC:2, so a leftover with another parameter list makes the text differ too.
    // With nothing installed the answer is an empty string.
    return db.rows("SELECT string_agg(procname || ':' || parm_count, ' ' ORDER BY procname) FROM "
                   "syscat.procedures WHERE procschema = 'ZEL' AND procname IN (" +
                   in + ")");
}

// Same format and order as installed(), so that one string comparison covers names, parameter
// counts and completeness.
std::string expectedInstalled() {
    std::string out;
    for (const auto& p : catalogue())
        out += (out.empty() ? "" : " ") + p.first + ":" + std::to_string(p.second);
    return out;
}

// An empty database: none of the catalogue's procedures (nor those that
// only get dropped) in schema ZEL; the tables the installation writes.
void prepare(const OwnDb& db) {
    // Drops by regprocedure, the name with its argument types, since a bare name would be
    // ambiguous for overloads. Functions stay, and so do the three procedures named here, none of
    // which is in the catalogue.
    ASSERT_TRUE(db.exec("DO $$ DECLARE r record; BEGIN FOR r IN SELECT p.oid::regprocedure AS f "
                        "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE "
                        "n.nspname = 'zel' AND p.prokind = 'p' AND p.proname NOT IN "
                        "('zel_lock_guard', 'zel_set_layer_lock', 'zel_log_pool_clear') LOOP "
                        "EXECUTE 'DROP PROCEDURE ' || r.f; END LOOP; END $$"));
    OwnConn conn(db);
    ASSERT_EQ(DB_instance_metadata_table_create(conn.get(), nullptr), 0) << conn.text();
    ASSERT_EQ(DB_instance_registry_table_create(conn.get(), nullptr), 0) << conn.text();
    ASSERT_EQ(DB_instance_dbtune_table_create(conn.get(), nullptr), 0) << conn.text();
    ASSERT_EQ(DBS_sequence_create(conn.get(), "ZEL.METADATA_ID_GENERATOR", 1, 1, 2147483647, 0, 1),
              0)
        << conn.text();
    DB_InstanceRelease release;
    std::memset(&release, 0, sizeof release);
    release.major = 9;
    release.minor = 2;
    // Not below 81200, so the repair of older registrations stays out of the way; the test of that
    // repair lowers the stored release to 81199.
    release.release = 92011;
    release.lowest_server_release = 92005;
    ASSERT_EQ(DB_instance_release_table_create(conn.get(), &release, nullptr), 0) << conn.text();
    ASSERT_EQ(installed(db), "");
}

// Declares db in the test's own scope, which is why it is no do-while block and fits once into a
// test. prepare runs under ASSERT_NO_FATAL_FAILURE because a failed ASSERT inside a helper leaves
// the helper but not the test.
#define OWN_DB(db)                                                                                 \
    DB2_NEED_PG();                                                                                 \
    OwnDb db;                                                                                      \
    ASSERT_TRUE(db.ok) << db.why;                                                                  \
    ASSERT_NO_FATAL_FAILURE(prepare(db))

} // namespace

TEST(Db2StoredProcedures, InstallationIntoAnEmptyDatabaseCreatesTheWholeCatalogue) {
    OWN_DB(db);
    for (const char* name : kDroppedOnly)
        ASSERT_TRUE(
            db.exec(std::string("CREATE PROCEDURE zel.") + name + "() LANGUAGE sql AS 'SELECT 1'"));
    {
        OwnConn conn(db);
        // The answer reads the other way round from the name: 1 means the set is missing or out of
        // date, 0 that it is in place.
        EXPECT_EQ(DB_instance_stored_procedures_exists(conn.get(), 1), 1) << conn.text();
        ASSERT_EQ(DB_instance_stored_procedures_create(conn.get(), nullptr), 0) << conn.text();
        EXPECT_EQ(DB_instance_stored_procedures_exists(conn.get(), 1), 0) << conn.text();
    }
    // The names and parameter lists of the catalogue, each usable by
    // everybody; the names that only get dropped are gone.
    EXPECT_EQ(installed(db), expectedInstalled());
    // Counts the procedures that bob may not execute. It looks at the whole schema and not just at
    // the catalogue, so procedures that prepare left alone are included.
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                      "p.pronamespace WHERE n.nspname = 'zel' AND p.prokind = 'p' AND NOT "
                      "has_function_privilege('bob', p.oid, 'EXECUTE')"),
              "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM syscat.procedures WHERE procschema = 'ZEL' AND "
                      "procname IN ('ZEL_UPDATE_SRTEXT', 'ZEL_XMLTAGS_INS', 'ZEL_XMLTAGS_DEL', "
                      "'ZEL_XMLTAGS_UPD', 'ZEL_GET_OBJECTIDS')"),
              "0");
    // The revision helps decide whether a set is current, as the case with revision 40 in the next
    // test shows; the date is left open.
    EXPECT_EQ(db.rows("SELECT prop_value LIKE 'Revision: 41, Date: %' FROM zel.metadata WHERE "
                      "object_name = 'ZEL Stored Procedures Version'"),
              "t");
    // The shared-state tables exist now.
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename IN "
                      "('layer_locks', 'state_locks', 'table_locks', 'object_locks', "
                      "'process_information', 'tables_modified', 'lineages_modified')"),
              "7");
    // A second installation finds everything in place (a server of its own
    // binds the package again), and one more run replaces every procedure.
    OwnConn again(db);
    again->brokered = 1;
    EXPECT_EQ(DB_instance_stored_procedures_exists(again.get(), 1), 0) << again.text();
    ASSERT_EQ(DB_instance_stored_procedures_create(again.get(), nullptr), 0) << again.text();
    EXPECT_EQ(installed(db), expectedInstalled());
    EXPECT_EQ(DB_instance_stored_procedures_exists(again.get(), 1), 0) << again.text();
}

// Each case changes a complete set, checks the answer and installs again, so that the next case
// starts from a complete set.
TEST(Db2StoredProcedures, AMissingOrOlderProcedureSetIsInstalledAgain) {
    OWN_DB(db);
    OwnConn conn(db);
    ASSERT_EQ(DB_instance_stored_procedures_create(conn.get(), nullptr), 0) << conn.text();
    ASSERT_EQ(DB_instance_stored_procedures_exists(conn.get(), 1), 0) << conn.text();
    // Ends the transaction the check may have left open, so that the changes below, made from
    // another session, do not wait on its locks.
    db_commit_ddlsql(conn.get());
    // The catalogue has 94 names and the check counts 92 of them, leaving out zel_lock_sref and
    // zel_check_spid. Losing zel_trunc_dbtune gives 91 and the answer 1, while losing the two
    // uncounted ones still gives 0. An extra overload, an older revision or a missing revision
    // record also asks for a new installation.
    const struct {
        const char* what;
        const char* change; // run as the superuser
        int answer;
        const char* undo; // before the next installation (an overloaded name cannot be dropped)
    } cases[] = {
        {"91 of the 92 names", "DROP PROCEDURE zel.zel_trunc_dbtune", 1, nullptr},
        {"an overloaded name",
         "CREATE PROCEDURE zel.zel_release_proc(a integer, b integer) LANGUAGE sql AS 'SELECT 1'",
         1, "DROP PROCEDURE zel.zel_release_proc(integer, integer)"},
        {"revision 40",
         "UPDATE zel.metadata SET prop_value = 'Revision: 40, Date: x' WHERE object_name = 'ZEL "
         "Stored Procedures Version'",
         1, nullptr},
        {"no revision record", "DELETE FROM zel.metadata", 1, nullptr},
        {"only the two procedures the test does not count",
         "DROP PROCEDURE zel.zel_lock_sref; DROP PROCEDURE zel.zel_check_spid", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.exec(c.change));
        EXPECT_EQ(DB_instance_stored_procedures_exists(conn.get(), 1), c.answer) << conn.text();
        db_commit_ddlsql(conn.get());
        if (c.undo != nullptr) {
            ASSERT_TRUE(db.exec(c.undo));
        }
        // Runs even where the check answered 0: the last case has lost two procedures the check
        // does not notice, and installed() below shows that they come back.
        ASSERT_EQ(DB_instance_stored_procedures_create(conn.get(), nullptr), 0) << conn.text();
        EXPECT_EQ(DB_instance_stored_procedures_exists(conn.get(), 1), 0) << conn.text();
        EXPECT_EQ(installed(db), expectedInstalled());
        db_commit_ddlsql(conn.get());
    }
}

TEST(Db2StoredProcedures, AFailedFamilyDropsEveryProcedureOfTheRun) {
    OWN_DB(db);
    // The library's entry of the version family's third procedure takes
    // other parameters than the registration declares.
    ASSERT_TRUE(db.exec("DROP PROCEDURE IF EXISTS zelsrvsp.zel_update_version; CREATE PROCEDURE "
                        "zelsrvsp.zel_update_version(a integer) LANGUAGE sql AS 'SELECT 1'"));
    OwnConn conn(db);
    EXPECT_NE(DB_instance_stored_procedures_create(conn.get(), nullptr), 0);
    EXPECT_NE(conn.text().find("zel_update_version"), std::string::npos) << conn.text();
    // This includes the version procedures registered before the failing one, which had succeeded.
    EXPECT_EQ(installed(db), "");
    // A failed run must not leave a revision record, since that record is part of what marks a set
    // as current.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.metadata"), "0");
    EXPECT_EQ(DB_instance_stored_procedures_exists(conn.get(), 1), 1) << conn.text();
}

TEST(Db2StoredProcedures, ARunThatCannotStartTouchesNothing) {
    OWN_DB(db);
    OwnConn conn(db);
    ASSERT_EQ(DB_instance_stored_procedures_create(conn.get(), nullptr), 0) << conn.text();
    // The first statement handle cannot be allocated, which stops the installation before it has
    // dropped or created anything. Unlike a failure in the middle of a run, this one leaves the
    // earlier set complete.
    db2cli::faults::failNth(db2cli::faults::Call::AllocStmt, 1, db2cli::SQL_ERROR, "HY001", -1,
                            "no statement");
    EXPECT_EQ(DB_instance_stored_procedures_create(conn.get(), nullptr), db2cli::SQL_ERROR);
    db2cli::faults::clear();
    EXPECT_EQ(installed(db), expectedInstalled());
    EXPECT_EQ(DB_instance_stored_procedures_exists(conn.get(), 1), 0) << conn.text();
}

namespace {

// Runs "call ..." with an optional leading text input, the integer inputs
// and outputs outputs: none (0), one integer (1) or the status pair (2).
// The first output as text ("ok" without outputs), or the SQLSTATE of the
// failure.
std::string callAnswer(OwnConn& conn, const char* text, const char* text_in,
                       std::initializer_list<int32_t> inputs, int outputs) {
    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    // Values are bound by address, so first and the arrays below must stay alive and in place
    // until the statement has run.
    const std::u16string call = w(text), first = w(text_in ? text_in : "");
    // Room for twelve integer inputs; a longer list would run past the arrays. The metadata call
    // uses ten.
    int32_t in[12] = {0}, out = 0;
    db2cli::SQLLEN in_ind[12] = {0}, out_ind = 0, message_ind = 0;
    WCHAR message[512] = {0};
    // From here on a step runs if rc is still 0, so the first failure skips the rest and its
    // SQLSTATE is what the answer reports.
    int rc = db_cli_prepare_stmt(&def, call.c_str());
    // The bind calls are given no position: their order assigns the markers. The text must come
    // first, then the integers, then the outputs, as in the call of zel_grant_privil with BOB, 1
    // and the status pair. The length 33 is 32 characters and the terminator.
    if (rc == 0 && text_in != nullptr)
        rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_WCHAR, db2cli::SQL_VARCHAR, 32,
                                const_cast<char16_t*>(first.c_str()), 33, nullptr);
    size_t k = 0;
    for (int32_t v : inputs) {
        in[k] = v;
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_SLONG, db2cli::SQL_INTEGER, 0, &in[k], 0,
                                    &in_ind[k]);
        ++k;
    }
    if (rc == 0 && outputs > 0)
        rc = db_cli_bind_output_by_pos(&def, db2cli::SQL_C_SLONG, db2cli::SQL_INTEGER, 0, &out, 0,
                                       &out_ind);
    // The message takes the last marker of the status pair and has to be bound for the call to be
    // complete, though its text is not returned; 511 characters and a terminator fill the buffer.
    if (rc == 0 && outputs > 1)
        rc = db_cli_bind_output_by_pos(&def, db2cli::SQL_C_WCHAR, db2cli::SQL_VARCHAR, 511, message,
                                       512, &message_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // Has to be built before db_cli_free, since the SQLSTATE is read from def. An error code in
    // the status pair counts as an ordinary answer, because rc is 0 then.
    const std::string answer = rc != 0       ? narrow(def.sqlstate)
                               : outputs > 0 ? std::to_string(out)
                                             : std::string("ok");
    db_cli_free(&def);
    // Ends the transaction after a failure as well, so one call's outcome does not spill over into
    // the next.
    db_commit_ddlsql(conn.get());
    return answer;
}

} // namespace

TEST(Db2StoredProcedures, ProceduresOfEachKindAnswerTheirCalls) {
    OWN_DB(db);
    OwnConn conn(db);
    ASSERT_EQ(DB_instance_stored_procedures_create(conn.get(), nullptr), 0) << conn.text();
    // Form D with its own output: the library's release.
    EXPECT_EQ(callAnswer(conn, "call ZEL.zel_release_proc (?)", nullptr, {}, 1), "92011");
    // Form D with the status pair.
    EXPECT_EQ(callAnswer(conn, "call ZEL.zel_delete_metadata (?,?,?,?,?,?,?,?,?,?,?,?)", nullptr,
                         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2),
              "0");
    // The call itself succeeds although its statement does not: with the status pair the error
    // comes back in msgCode, here DB2's -204 for an undefined name, and not as an SQLSTATE.
    EXPECT_EQ(callAnswer(conn, "call ZEL.zel_trunc_svrcfg (?,?)", nullptr, {}, 2), "-204");
    EXPECT_EQ(callAnswer(conn, "call ZEL.zel_clear_modified (?,?,?)", nullptr, {1}, 2), "-204");
    // Form G, fenced: the privilege grant.
    EXPECT_EQ(callAnswer(conn, "call ZEL.zel_grant_privil (?,?,?,?)", "BOB", {1}, 2), "0");
    // A registration whose entry the library lacks answers as DB2 answers the
    // call of a missing library entry; so does form G.
    EXPECT_EQ(callAnswer(conn, "call ZEL.zel_check_spid (?,?,?)", nullptr, {1}, 2), "42724");
    EXPECT_EQ(callAnswer(conn, "call ZEL.SetCurrentVersion (?,?)", "DEFAULT", {}, 1), "42724");
    // The raster family (committed, without the status pair) fails as its
    // statement fails: this database has no RASTER_COLUMNS.
    EXPECT_EQ(callAnswer(conn, "call ZEL.zel_delete_raster (?)", nullptr, {1}, 0), "42S02");
}

TEST(Db2StoredProcedures, GrantsGoToPublicOrToAUser) {
    OWN_DB(db);
    // PostgreSQL lets PUBLIC execute a new procedure, so without the REVOKE bob and alice would
    // hold the right from the start.
    ASSERT_TRUE(db.exec("CREATE PROCEDURE zel.p_grant() LANGUAGE sql AS 'SELECT 1'; REVOKE EXECUTE "
                        "ON PROCEDURE zel.p_grant FROM PUBLIC; ALTER PROCEDURE zel.p_grant OWNER "
                        "TO zel"));
    OwnConn conn(db);
    // Reports the effective right, including one held through PUBLIC, which is how alice passes
    // further down without a grant of her own.
    const auto may = [&](const char* user) {
        return db.rows(std::string("SELECT has_function_privilege('") + user +
                       "', 'zel.p_grant()', 'EXECUTE')");
    };
    EXPECT_EQ(may("bob"), "f");
    // The 1 after the grantee grants; a 0 in the same place revokes.
    EXPECT_EQ(S_alter_privileges(conn.get(), nullptr, "EXECUTE", u"ZEL.p_grant", u"bob", 1, 0, 1),
              0)
        << conn.text();
    EXPECT_EQ(may("bob"), "t");
    EXPECT_EQ(may("alice"), "f");
    EXPECT_EQ(S_alter_privileges(conn.get(), nullptr, "EXECUTE", u"ZEL.p_grant", u"bob", 0, 0, 1),
              0)
        << conn.text();
    EXPECT_EQ(may("bob"), "f");
    EXPECT_EQ(
        S_alter_privileges(conn.get(), nullptr, "EXECUTE", u"ZEL.p_grant", u"public", 1, 0, 1), 0)
        << conn.text();
    EXPECT_EQ(may("alice"), "t");
    // A function is granted as a function.
    ASSERT_TRUE(db.exec("CREATE FUNCTION zel.f_grant() RETURNS integer LANGUAGE sql AS 'SELECT 1'; "
                        "REVOKE EXECUTE ON FUNCTION zel.f_grant FROM PUBLIC; ALTER FUNCTION "
                        "zel.f_grant OWNER TO zel"));
    EXPECT_EQ(S_grant_access_to_function(conn.get(), u"ZEL.f_grant"), 0) << conn.text();
    EXPECT_EQ(db.rows("SELECT has_function_privilege('bob', 'zel.f_grant()', 'EXECUTE')"), "t");
    // A grant on a procedure that does not exist is reported as -51, the same code as for a
    // refused name.
    EXPECT_EQ(S_grant_access_to_stored_procedure(conn.get(), u"ZEL.no_such_procedure"), -51);
    // Names that are not plain never reach a statement.
    for (const char16_t* grantee : {u"bob; DROP TABLE zel.metadata", u"", u"bob alice"})
        EXPECT_EQ(
            S_alter_privileges(conn.get(), nullptr, "EXECUTE", u"ZEL.p_grant", grantee, 1, 0, 1),
            -51);
    // The object name is held to the same rule: the parentheses alone get it refused, although the
    // procedure exists and bob is a valid grantee.
    EXPECT_EQ(S_alter_privileges(conn.get(), nullptr, "EXECUTE", u"ZEL.p_grant()", u"bob", 1, 0, 1),
              -51);
}

TEST(Db2StoredProcedures, RegistrationsOfOlderInstancesGetTheirRowIdColumn) {
    OWN_DB(db);
    // Row 1 is the one to repair: its table belongs to ZEL and has a ze_row_id column. Row 2 lacks
    // the column, row 3 has it but its table name starts with VLB_, and row 4 belongs to ALICE.
    // 81199 is the last release for which the repair runs.
    ASSERT_TRUE(db.exec(
        "UPDATE zel.version SET release = 81199; "
        "CREATE TABLE zel.t_with (ze_row_id integer); CREATE TABLE zel.t_without (a integer); "
        "CREATE TABLE zel.vlb_items (ze_row_id integer); ALTER TABLE zel.t_with OWNER TO zel; "
        "ALTER TABLE zel.t_without OWNER TO zel; ALTER TABLE zel.vlb_items OWNER TO zel; "
        "INSERT INTO zel.table_registry (registration_id, database_name, owner, table_name, "
        "description, object_flags, registration_date, config_keyword) VALUES "
        "(1, '', 'ZEL', 'T_WITH', 'with', 4, 0, 'DEFAULTS'), "
        "(2, '', 'ZEL', 'T_WITHOUT', NULL, 4, 0, NULL), "
        "(3, '', 'ZEL', 'VLB_ITEMS', NULL, 4, 0, NULL), "
        "(4, '', 'ALICE', 'T_WITH', NULL, 8, 0, NULL)"));
    {
        OwnConn conn(db);
        ASSERT_EQ(DB_instance_stored_procedures_create(conn.get(), nullptr), 0) << conn.text();
    }
    // Row 1 goes from flags 4 to 7, that is 1 and 2 added to 4, and gains ZE_ROW_ID and the
    // minimum id 1, while its description and keyword stay. The coalesce calls make a NULL visible
    // as - or -1.
    EXPECT_EQ(db.rows("SELECT registration_id, coalesce(rowid_column, '-'), object_flags, "
                      "coalesce(minimum_id, -1), coalesce(description, '-'), "
                      "coalesce(config_keyword, '-') FROM zel.table_registry ORDER BY 1"),
              "1|ZE_ROW_ID|7|1|with|DEFAULTS 2|-|4|-1|-|- 3|-|4|-1|-|- 4|-|8|-1|-|-");
    // From release 81200 on nothing is repaired.
    ASSERT_TRUE(db.exec("UPDATE zel.version SET release = 81200; UPDATE zel.table_registry SET "
                        "rowid_column = NULL, object_flags = 4 WHERE registration_id = 1"));
    OwnConn conn(db);
    // Calls the repair step directly. Row 1 has its column name and flags set back to what they
    // were before the repair, so it would change again if the release were still 81199.
    EXPECT_EQ(S_auto_add_objectid_column_for_layers(conn.get()), 0) << conn.text();
    EXPECT_EQ(db.rows("SELECT coalesce(rowid_column, '-'), object_flags FROM zel.table_registry "
                      "WHERE registration_id = 1"),
              "-|4");
}
