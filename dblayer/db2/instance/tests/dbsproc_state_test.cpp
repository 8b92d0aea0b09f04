// The second half of the stored-procedure catalogue on the test cluster:
// one run creates every family of the process, lock, time, id, grant,
// log-file and archive procedures, after which the layer's calls reach
// them; a run that fails at the last procedure leaves none of its own.
#include <gtest/gtest.h>

#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbpinfo.h"
#include "dbsproc.h"
#include "dbstate_tables.h"

namespace {

using db2test::Db2TestDb;

typedef int (*Family)(_DB_ConnectionRecord*, DB_SpRun*);
const Family kFamilies[] = {S_create_pinfo_def_procedures,
                            S_create_layer_lock_def_procedures,
                            S_create_state_lock_def_procedures,
                            S_create_table_lock_def_procedures,
                            S_create_object_lock_def_procedures,
                            S_create_last_modified_def_procedures,
                            S_create_last_lineage_mod_def_procedures,
                            S_create_get_ids_procedures,
                            S_create_proc_grant_privileges,
                            S_create_logfile_procedures,
                            S_create_archives_def_procedures};

const char kNames[] =
    "zel_insert_pinfo,zel_update_pinfo,zel_delete_pinfo,zel_process_count,zel_purge_pinfo,"
    "zel_add_layerLock,zel_delete_lyrLk,zel_del_lyrLkbyId,zel_upd_layerLock,zel_add_stateLock,"
    "zel_del_stateLock,zel_del_stLk_byId,zel_add_tableLock,zel_del_tableLock,zel_del_tabLkbyId,"
    "zel_add_objLock,zel_del_objLock,zel_del_objLkbyId,zel_upd_lastMod,zel_ins_lastLnMod,"
    "zel_get_rowids,zel_return_rowids,zel_grant_privil,zel_log_pool_getid,zel_log_pool_rlsid,"
    "zel_archives_del,zel_archives_ins";

// The procedures of schema zel among the names, as PostgreSQL lists them.
std::string registered() {
    return Db2TestDb::get().value(
        "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE "
        "n.nspname = 'zel' AND p.prokind = 'p' AND p.proname = ANY (string_to_array(lower('" +
        std::string(kNames) + "'), ','))");
}

struct Db2StateProcedures : ::testing::Test {
    void TearDown() override {
        Db2TestDb::get().exec("DROP FUNCTION IF EXISTS zel.zel_archives_ins; DROP "
                              "PROCEDURE IF EXISTS zel.zel_get_objectids; DROP TABLE IF EXISTS "
                              "zel.process_information");
    }
};

TEST_F(Db2StateProcedures, OneRunRegistersEveryFamily) {
    DB2_CONNECTED(a);
    const Db2TestDb& db = Db2TestDb::get();
    ASSERT_TRUE(db.exec("SET ROLE zel; CREATE PROCEDURE zel.zel_get_objectids(INOUT n integer) "
                        "LANGUAGE sql AS 'SELECT 1'"));
    DB_SpRun run{};
    ASSERT_EQ(db2cli::SQLAllocHandle(db2cli::SQL_HANDLE_STMT, a->hdbc, &run.stmt), 0);
    for (Family f : kFamilies)
        ASSERT_EQ(f(a.get(), &run), 0) << a.text();
    std::string names;
    for (int i = 0; i < run.count; ++i)
        names += (i ? "," : "") + std::string(run.names[i]);
    EXPECT_EQ(names, kNames);
    EXPECT_EQ(registered(), "27");
    EXPECT_EQ(db.value("SELECT count(*) FROM pg_proc WHERE proname = 'zel_get_objectids'"), "0");
    EXPECT_EQ(db.value("SELECT string_agg(DISTINCT grantee::regrole::text, ',') FROM pg_proc, "
                       "aclexplode(proacl) WHERE proname = 'zel_grant_privil'"),
              "-,zel");
    EXPECT_EQ(S_drop_all_filter_views(a.get()), 0);
    db2cli::SQLFreeHandle(db2cli::SQL_HANDLE_STMT, run.stmt);

    // The layer's calls reach the registered procedures.
    const std::u16string dbname = db2test::w(db.database);
    std::memcpy(a->current_database, dbname.c_str(), (dbname.size() + 1) * sizeof(WCHAR));
    ASSERT_EQ(DBS_process_information_create(a.get(), nullptr), 0) << a.text();
    ASSERT_EQ(DBS_pinfo_add(a.get(), 11, 4242, 0, u"Linux", u"host-a", 1), 0) << a.text();
    DB_ProcessInfo p;
    ASSERT_EQ(DBS_pinfo_get(a.get(), 11, &p), 0) << a.text();
    EXPECT_EQ(p.server_id, 4242);
}

TEST_F(Db2StateProcedures, AFailureAtTheLastProcedureDropsTheWholeRun) {
    DB2_CONNECTED(a);
    const Db2TestDb& db = Db2TestDb::get();
    // A function of the name is no procedure to drop, and is in the way.
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP PROCEDURE zel.zel_archives_ins; CREATE FUNCTION "
                        "zel.zel_archives_ins(integer, integer, "
                        "varchar, varchar, varchar, bigint, integer, varchar) RETURNS integer "
                        "LANGUAGE sql AS 'SELECT 1'"));
    DB_SpRun run{};
    ASSERT_EQ(db2cli::SQLAllocHandle(db2cli::SQL_HANDLE_STMT, a->hdbc, &run.stmt), 0);
    int rc = 0;
    for (Family f : kFamilies)
        if ((rc = f(a.get(), &run)) != 0)
            break;
    EXPECT_NE(rc, 0);
    EXPECT_EQ(run.count, 26);
    EXPECT_EQ(registered(), "0");
    // Once the obstacle is gone the next run registers everything again.
    ASSERT_TRUE(db.exec("DROP FUNCTION zel.zel_archives_ins"));
    run.count = 0;
    for (Family f : kFamilies)
        ASSERT_EQ(f(a.get(), &run), 0) << a.text();
    EXPECT_EQ(registered(), "27");
    db2cli::SQLFreeHandle(db2cli::SQL_HANDLE_STMT, run.stmt);
}

} // namespace
