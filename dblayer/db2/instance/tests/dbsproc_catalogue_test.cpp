// The stored-procedure catalogue of the first half of the installation: the
// registration texts of each form, each family run on its own into a
// database of its own, and the warnings a family accepts or refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Db2CliFaults.h"
#include "Db2OwnDb.h"
#include "Db2TestEnv.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbsproc.h"
#include "zelwstr.h"

using db2test::narrow;
using db2test::OwnConn;
using db2test::OwnDb;
namespace faults = db2cli::faults;

namespace {

// Builds a registration text without a database, since a zeroed connection record is enough here.
// A text that could not be built comes back as "<no room>", which equals none of the expected
// texts.
std::string statementOf(const DB_SpProcedure& proc) {
    auto* conn = static_cast<_DB_ConnectionRecord*>(std::calloc(1, sizeof(_DB_ConnectionRecord)));
    WCHAR text[2048];
    const bool made = db_sp_statement(conn, &proc, text, 2048);
    std::free(conn);
    return made ? narrow(text) : "<no room>";
}

// A run of the families on the connection's own statement.
struct SpRunOf {
    // Starts zeroed, so count is 0 before the first family; a family adds its names behind those
    // of the families run before it.
    DB_SpRun run{};
    explicit SpRunOf(OwnConn& conn) {
        EXPECT_EQ(db2cli::SQLAllocHandle(db2cli::SQL_HANDLE_STMT, conn->hdbc, &run.stmt), 0);
    }
    ~SpRunOf() { db2cli::SQLFreeHandle(db2cli::SQL_HANDLE_STMT, run.stmt); }
};

// names goes into the IN list as it stands, so it must hold at least one upper-case name or
// expression: an empty list would be a syntax error. No match gives an empty string.
std::string zelProcedures(const OwnDb& db, const std::string& names) {
    return db.rows("SELECT string_agg(procname, ' ' ORDER BY procname) FROM syscat.procedures "
                   "WHERE procschema = 'ZEL' AND procname IN (" +
                   names + ")");
}

} // namespace

TEST(Db2StoredProcedureCatalogue, RegistrationTextsOfEachForm) {
    // The fourth value adds the status pair, OUT msgCode and OUT reserved, behind the procedure's
    // own parameters: zel_set_base_state has none, so the pair stands without a leading comma,
    // while zel_trim_state gets one after high_id. Form D puts EXTERNAL NAME ahead of LANGUAGE,
    // the two G forms put it last.
    const struct {
        DB_SpProcedure proc;
        const char* text;
    } cases[] = {
        {{"zel_release_proc", "OUT release INTEGER", DB_SP_FORM_D, 0, 0},
         "CREATE PROCEDURE ZEL.zel_release_proc ( OUT release INTEGER) EXTERNAL NAME "
         "'zelsrvsp!zel_release_proc' LANGUAGE C PARAMETER STYLE DB2DARI PARAMETER CCSID UNICODE "
         "NOT FENCED"},
        {{"zel_set_base_state", "", DB_SP_FORM_D, 1, 0},
         "CREATE PROCEDURE ZEL.zel_set_base_state ( OUT msgCode INTEGER, OUT reserved "
         "VARCHAR(1024)) EXTERNAL NAME 'zelsrvsp!zel_set_base_state' LANGUAGE C PARAMETER STYLE "
         "DB2DARI PARAMETER CCSID UNICODE NOT FENCED"},
        {{"zel_trim_state", "IN low_id BIGINT, IN high_id BIGINT", DB_SP_FORM_D, 1, 0},
         "CREATE PROCEDURE ZEL.zel_trim_state ( IN low_id BIGINT, IN high_id BIGINT, OUT msgCode "
         "INTEGER, OUT reserved VARCHAR(1024)) EXTERNAL NAME 'zelsrvsp!zel_trim_state' LANGUAGE C "
         "PARAMETER STYLE DB2DARI PARAMETER CCSID UNICODE NOT FENCED"},
        {{"SetCurrentVersion", "IN version_name VARCHAR(100), OUT Message VARCHAR(132)",
          DB_SP_FORM_G, 0, 1},
         "CREATE PROCEDURE ZEL.SetCurrentVersion ( IN version_name VARCHAR(100), OUT Message "
         "VARCHAR(132)) DYNAMIC RESULT SETS 0 LANGUAGE C PARAMETER STYLE GENERAL NO DBINFO NOT "
         "FENCED MODIFIES SQL DATA PROGRAM TYPE SUB EXTERNAL NAME 'zelsrvsp!SetCurrentVersion'"},
        {{"zel_grant_privil",
          "IN user_name VARCHAR(32), IN is_grant INTEGER, OUT msgCode INTEGER, OUT Message "
          "VARCHAR(1024)",
          DB_SP_FORM_G_FENCED, 0, 0},
         "CREATE PROCEDURE ZEL.zel_grant_privil ( IN user_name VARCHAR(32), IN is_grant INTEGER, "
         "OUT msgCode INTEGER, OUT Message VARCHAR(1024)) DYNAMIC RESULT SETS 0 LANGUAGE C "
         "PARAMETER STYLE GENERAL NO DBINFO FENCED MODIFIES SQL DATA PROGRAM TYPE SUB EXTERNAL "
         "NAME 'zelsrvsp!zel_grant_privil'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statementOf(c.proc), c.text);
    // A text that does not fit its buffer is refused, not cut.
    auto* conn = static_cast<_DB_ConnectionRecord*>(std::calloc(1, sizeof(_DB_ConnectionRecord)));
    // The start of the text, up to the blank after the opening parenthesis, already takes 17 + 4 +
    // 16 + 3 = 40 places, so not even the first parameter has room.
    WCHAR small[40];
    EXPECT_FALSE(db_sp_statement(conn, &cases[0].proc, small, 40));
    std::free(conn);
}

TEST(Db2StoredProcedureCatalogue, EachFamilyCreatesItsProceduresAndTheRunListsThem) {
    DB2_NEED_PG();
    OwnDb db;
    ASSERT_TRUE(db.ok) << db.why;
    OwnConn conn(db);
    SpRunOf r(conn);
    const struct {
        int (*create)(_DB_ConnectionRecord*, DB_SpRun*);
        // In byte order, where an underscore sorts after the capital letters: ZEL_UPDATE_RASTER
        // comes before ZEL_UPD_RAS_SRID.
        const char* names; // as syscat.procedures lists them
    } families[] = {
        {S_create_proc_release_procedures, "ZEL_RELEASE_PROC"},
        {S_create_sref_def_procedures,
         "ZEL_CHECK_SPID ZEL_DELETE_SREF_AX ZEL_INSERT_SREF_AX ZEL_LOCK_SREF ZEL_UPDATE_SREF_AX"},
        {S_create_mvmodified_table_def_procedures, ""},
        {S_create_rastercolumn_def_procedures,
         "ZEL_DELETE_RASTER ZEL_INSERT_RASTER ZEL_RENAME_RASTER ZEL_UPDATE_RASTER "
         "ZEL_UPD_RAS_SRID"},
        {S_create_dbtune_table_def_procedures,
         "ZEL_DELETE_DBTUNE ZEL_INSERT_DBTUNE ZEL_TRUNC_DBTUNE ZEL_UPDATE_DBTUNE"},
        {S_create_xmlindex_def_procedures,
         "ZEL_TXTIDX_CMD ZEL_XMLCOLS_DEL ZEL_XMLCOLS_INS ZEL_XMLCOLS_UPD ZEL_XMLIDXTAG_DEL "
         "ZEL_XMLIDXTAG_INS ZEL_XMLIDXTAG_UPD ZEL_XMLIDX_DEL ZEL_XMLIDX_INS"},
    };
    int listed = 0;
    for (const auto& f : families) {
        SCOPED_TRACE(f.names);
        ASSERT_EQ(f.create(conn.get(), &r.run), 0) << conn.text();
        std::string in;
        // All families share one run, so the names from listed up to count are those this family
        // added: indexes 1 to 5 for the second family. upper() is needed because the run keeps the
        // names as registered, not in upper case.
        for (int i = listed; i < r.run.count; ++i)
            in += std::string(in.empty() ? "" : ",") + "upper('" + r.run.names[i] + "')";
        listed = r.run.count;
        // A family that creates no procedure, such as the third, leaves the list empty and is
        // compared without a query.
        EXPECT_EQ(in.empty() ? "" : zelProcedures(db, in), f.names);
    }
    // 1 + 5 + 0 + 5 + 4 + 9 names over the six families.
    EXPECT_EQ(r.run.count, 24);
}

TEST(Db2StoredProcedureCatalogue, WarningsPassOnlyWhereTheCatalogueAllowsThem) {
    DB2_NEED_PG();
    OwnDb db;
    ASSERT_TRUE(db.ok) << db.why;
    const struct {
        const char* what;
        int (*create)(_DB_ConnectionRecord*, DB_SpRun*);
        // Counted from the moment the fault is armed, after the DBTUNE family has run, so 1 is the
        // first statement of the family under test.
        int nth; // the family's statement that warns
        // 1 is SQL_SUCCESS_WITH_INFO handed back as it came, so the warning counts as a failure;
        // -51 comes from the grant that follows.
        int result;
    } cases[] = {
        // The shared executor takes nothing but success.
        {"zel_release_proc", S_create_proc_release_procedures, 1, 1},
        // The version family's zel_in_lineage fails on a warning...
        {"zel_in_lineage", S_create_version_def_procedures, 6, 1},
        // ... its zel_range_del_ok goes on to the grant, which finds no
        // procedure since the warned statement did not run.
        {"zel_range_del_ok", S_create_version_def_procedures, 10, -51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwnConn conn(db);
        SpRunOf r(conn);
        // An earlier family of the run, rolled back with the failing one.
        ASSERT_EQ(S_create_dbtune_table_def_procedures(conn.get(), &r.run), 0) << conn.text();
        faults::failNth(faults::Call::ExecDirect, c.nth, db2cli::SQL_SUCCESS_WITH_INFO, "01000", 0,
                        "a warning");
        EXPECT_EQ(c.create(conn.get(), &r.run), c.result) << conn.text();
        faults::clear();
        // Has to be empty for the DBTUNE family too, although that one succeeded: a roll-back
        // limited to the failing family would leave ZEL_TRUNC_DBTUNE behind.
        EXPECT_EQ(zelProcedures(db, "'ZEL_TRUNC_DBTUNE','ZEL_RELEASE_PROC','ZEL_DELETE_VERSION',"
                                    "'ZEL_IN_LINEAGE','ZEL_FLAG_MODIFIED'"),
                  "");
    }
}

TEST(Db2StoredProcedureCatalogue, TheRollBackDropsTheRunsOwnProceduresOnly) {
    DB2_NEED_PG();
    OwnDb db;
    ASSERT_TRUE(db.ok) << db.why;
    // A user who may create in schema ZEL and has a procedure of the same
    // name in a schema of its own.
    ASSERT_TRUE(db.exec("GRANT CREATE ON SCHEMA zel TO alice; CREATE PROCEDURE "
                        "alice.zel_release_proc(a integer) LANGUAGE sql AS 'SELECT 1'; ALTER "
                        "PROCEDURE alice.zel_release_proc OWNER TO alice; DROP PROCEDURE "
                        "zel.zel_release_proc"));
    // The run is made as alice, so she owns the new procedure in ZEL as well as
    // alice.zel_release_proc. A roll-back that went by owner or by bare name would drop both.
    OwnConn conn(db, "alice");
    SpRunOf r(conn);
    ASSERT_EQ(S_create_proc_release_procedures(conn.get(), &r.run), 0) << conn.text();
    EXPECT_EQ(zelProcedures(db, "'ZEL_RELEASE_PROC'"), "ZEL_RELEASE_PROC");
    // The DBTUNE family fails at its first statement and has created nothing, so what is left to
    // drop comes from the family before it.
    faults::failNth(faults::Call::ExecDirect, 1, db2cli::SQL_ERROR, "42000", -1, "refused");
    EXPECT_EQ(S_create_dbtune_table_def_procedures(conn.get(), &r.run), db2cli::SQL_ERROR);
    faults::clear();
    EXPECT_EQ(zelProcedures(db, "'ZEL_RELEASE_PROC'"), "");
    // Asks pg_proc directly, since zelProcedures looks in schema ZEL alone.
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                      "p.pronamespace WHERE n.nspname = 'alice' AND p.proname = "
                      "'zel_release_proc'"),
              "1");
}
