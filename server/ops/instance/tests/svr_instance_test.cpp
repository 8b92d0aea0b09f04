// Opening the instance as a server does, against the test cluster, and the
// callbacks the database layer calls back into the server with.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "SvLoopServer.h"
#include "SvTestInstance.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_pinfo.h"
#include "dbs_sequence.h"
#include "dbs_tlm.h"
#include "dbtrans_io.h"
#include "shared.h"
#include "svr_funcs.h"
#include "svr_tovren.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"

namespace {

using dbtest::W;

struct Handle {
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    ~Handle() {
        stop_engine(h);
        std::free(h);
    }
};

std::string instanceTestRolePassword(const char* var) {
    const char* v = std::getenv(var);
    return v != nullptr ? v : "";
}

#define SV_NEED_ROLES()                                                                            \
    do {                                                                                           \
        ORA_NEED_PG();                                                                             \
        if (instanceTestRolePassword("ORA_TEST_ZEL_PASSWORD").empty()) {                           \
            if (oratest::underCi())                                                                \
                FAIL() << "the cluster's env file gives no engine role passwords";                 \
            GTEST_SKIP() << "no engine role passwords (source the cluster's env file)";            \
        }                                                                                          \
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });    \
    } while (0)

struct SessionsBack {
    ~SessionsBack() { db_oci_set_session_factory(nullptr); }
};

int openAs(srvr_info* h, const char* user, const std::string& password) {
    std::u16string u = W(user), p = W(password.c_str()), database = W("zel");
    WCHAR schema[257] = {0};
    std::memcpy(schema, u"zel", sizeof u"zel");
    std::strcpy(h->instanceName, "port:5151");
    return open_instance(h, u.c_str(), p.c_str(), &database[0], schema, u"zel");
}

TEST(SvInstance, OpensAsTheEngineOwnerHandsItselfToTheLayerAndCloses) {
    SV_NEED_ROLES();
    SessionsBack back;
    Handle s;
    ASSERT_EQ(openAs(s.h, "zel", instanceTestRolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
    EXPECT_EQ(s.h->instanceOpened, 1);
    ASSERT_NE(s.h->dbConnection, nullptr);
    // The layer hands the server back to its callbacks.
    EXPECT_EQ(s.h->dbConnection->server_link.server_ctx, s.h);
    WCHAR user[64] = {0};
    ASSERT_EQ(DB_instance_get_current_user(s.h->dbConnection, user), 0);
    EXPECT_EQ(dbtest::S(user), u"ZEL");
    // A rollback of the layer runs the server's clean-up.
    s.h->modifiedTablesState = 42;
    ASSERT_EQ(db_rollback_and_notify(s.h->dbConnection), 0);
    EXPECT_EQ(s.h->modifiedTablesState, -1);
    EXPECT_EQ(stop_engine(s.h), 0);
    EXPECT_EQ(s.h->dbConnection, nullptr);
    EXPECT_EQ(s.h->instanceOpened, 0);
    EXPECT_EQ(stop_engine(s.h), 0);
}

TEST(SvInstance, WrongPasswordIsRefusedAndLeavesNothingOpen) {
    SV_NEED_ROLES();
    SessionsBack back;
    Handle s;
    EXPECT_EQ(openAs(s.h, "zel", "not the password"), ZE_LOGIN_NOT_ALLOWED);
    EXPECT_EQ(s.h->instanceOpened, 0);
    EXPECT_EQ(s.h->dbConnection, nullptr);
    EXPECT_NE(s.h->connectionError.zel_error, 0);
}

TEST(SvInstance, SharedStateAddsTheProcessRowThatTheEndTakesAway) {
    SV_NEED_ROLES();
    SessionsBack back;
    // The installed instance's own server-state tables (rows written into
    // them here would stay beside the instance's for the tests after).
    svtest::installOnce();
    Handle owner;
    ASSERT_EQ(openAs(owner.h, "zel", instanceTestRolePassword("ORA_TEST_ZEL_PASSWORD")), 0);

    // A server in a client's thread: its end takes its process row away (a
    // server process leaves it to the purge of the next start).
    Handle s;
    s.h->threadedMode = 1;
    ASSERT_EQ(openAs(s.h, "zel", instanceTestRolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
    ASSERT_EQ(svtest::reattachShared(s.h, "Linux", "svnode1"), 0);
    EXPECT_GT(s.h->serverId, 0);
    ASSERT_NE(s.h->processInfo, nullptr);
    _DB_ProcessInfo* ours = nullptr;
    EXPECT_EQ(CB_proc_info_get_ours(s.h, &ours), 0);
    EXPECT_NE(ours, nullptr);
    const LONG id = s.h->serverId;
    _DB_ProcessInfo row;
    db_transaction_commit(owner.h->dbConnection);
    ASSERT_EQ(DBS_pinfo_get(owner.h->dbConnection, id, &row), 0);
    EXPECT_STREQ(row.nodename, "svnode1");
    stop_engine(s.h);
    db_transaction_commit(owner.h->dbConnection);
    EXPECT_EQ(DBS_pinfo_get(owner.h->dbConnection, id, &row), -97);
}

// The shared state of a process for servers in its threads does not exist
// in this build: start-up never chooses it, and asking for it fails with
// nothing attached and no process row added.
TEST(SvInstance, TheProcesssOwnSharedStateIsRefusedAndAddsNothing) {
    SV_NEED_ROLES();
    SessionsBack back;
    svtest::installOnce();
    EXPECT_EQ(init_local_shared_memory(), 0);
    Handle s;
    s.h->threadedMode = 1;
    ASSERT_EQ(openAs(s.h, "zel", instanceTestRolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
    EXPECT_EQ(metatab_init(s.h), 0);
    auto processRows = [&] {
        uint32_t n = 0;
        EXPECT_EQ(DBS_table_get_row_count(s.h->dbConnection, u"ZEL.PROCESS_INFORMATION", &n), 0);
        return n;
    };
    const uint32_t before = processRows();
    const LONG eight[8] = {48, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(init_local_memory(s.h, eight, "Linux", "svlocal"), -1);
    EXPECT_EQ(s.h->sharedState, nullptr);
    EXPECT_EQ(s.h->processInfo, nullptr);
    EXPECT_EQ(processRows(), before);
}

TEST(SvCallbacks, NullArgumentsAndMissingStateAnswerAsTheLayerExpects) {
    Handle s;
    _DB_ProcessInfo* info = reinterpret_cast<_DB_ProcessInfo*>(&s);
    EXPECT_EQ(CB_proc_info_get_ours(s.h, nullptr), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(CB_proc_info_get_ours(s.h, &info), -1);
    EXPECT_EQ(info, nullptr);
    info = reinterpret_cast<_DB_ProcessInfo*>(&s);
    EXPECT_EQ(CB_proc_info_get_by_id(s.h, 3, &info), -1);
    EXPECT_EQ(info, nullptr);
    SHORT count = 7;
    void* list = &s;
    EXPECT_EQ(CB_registered_column_get_list(s.h, nullptr, &list, &count), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(CB_registration_get_by_name(s.h, nullptr, nullptr), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(CB_registration_get_by_id(s.h, 1, nullptr), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(CB_archive_find(s.h, u"ZEL", u"T", nullptr), ZE_INVALID_PARAM_VALUE);
    s.h->modifiedTablesState = 9;
    CB_rollback_cleanup(s.h);
    EXPECT_EQ(s.h->modifiedTablesState, -1);
}

using svtest::LoopOver;

// Rows of one of the engine owner's tables as another session sees them.
std::string seenByAnother(const char* table) {
    return dbtest::seenByAnotherSession(std::string("SELECT COUNT(*) FROM zel.") + table);
}

int insertOne(srvr_info* h, const char16_t* sql) {
    return db_execute_ddlsql(h->dbConnection, sql, 1, DB_EXEC_DEFAULT);
}

TEST(SvTransactions, ABegunTransactionsRowIsSeenByAnotherConnectionOnlyAfterCommit) {
    SV_NEED_ROLES();
    SessionsBack back;
    Handle s;
    ASSERT_EQ(openAs(s.h, "zel", instanceTestRolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
    db_execute_ddlsql(s.h->dbConnection, u"DROP TABLE sv_trans_rows", 0, DB_EXEC_COMMIT);
    ASSERT_EQ(db_execute_ddlsql(s.h->dbConnection, u"CREATE TABLE sv_trans_rows (id INTEGER)", 1,
                                DB_EXEC_COMMIT),
              0);
    LoopOver loop(s.h);
    EXPECT_EQ(loop.call(ZEL_CMD_BeginTransaction), 0);
    // A second begin while one is open is refused.
    EXPECT_EQ(loop.call(ZEL_CMD_BeginTransaction), SV_USER_TRANS_IN_PROGRESS);
    ASSERT_EQ(insertOne(s.h, u"INSERT INTO sv_trans_rows VALUES (1)"), 0);
    // Other requests of the client commit nothing inside its transaction.
    const LONG interval = 0;
    EXPECT_EQ(loop.call(ZEL_CMD_SetAutoCommit, &interval), 0);
    EXPECT_EQ(loop.call(ZEL_CMD_GetDatabaseTime), 0);
    loop.readLong(); // the time's two halves
    loop.readLong();
    EXPECT_EQ(seenByAnother("sv_trans_rows"), "0");
    EXPECT_EQ(loop.call(ZEL_CMD_CommitTransaction), 0);
    EXPECT_EQ(seenByAnother("sv_trans_rows"), "1");

    // Rolled back: the row goes; a new begin works after the end.
    EXPECT_EQ(loop.call(ZEL_CMD_BeginTransaction), 0);
    ASSERT_EQ(insertOne(s.h, u"INSERT INTO sv_trans_rows VALUES (2)"), 0);
    EXPECT_EQ(loop.call(ZEL_CMD_RollbackTransaction), 0);
    EXPECT_EQ(s.h->userTransactionOpen, 0);
    EXPECT_EQ(loop.call(ZEL_CMD_ServerTest), 0);
    EXPECT_EQ(seenByAnother("sv_trans_rows"), "1");
    EXPECT_EQ(loop.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvTransactions, AClientThatVanishesInsideATransactionLeavesNoRow) {
    SV_NEED_ROLES();
    SessionsBack back;
    Handle s;
    ASSERT_EQ(openAs(s.h, "zel", instanceTestRolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
    db_execute_ddlsql(s.h->dbConnection, u"DROP TABLE sv_trans_gone", 0, DB_EXEC_COMMIT);
    ASSERT_EQ(db_execute_ddlsql(s.h->dbConnection, u"CREATE TABLE sv_trans_gone (id INTEGER)", 1,
                                DB_EXEC_COMMIT),
              0);
    LoopOver loop(s.h);
    EXPECT_EQ(loop.call(ZEL_CMD_BeginTransaction), 0);
    ASSERT_EQ(insertOne(s.h, u"INSERT INTO sv_trans_gone VALUES (1)"), 0);
    EXPECT_EQ(loop.vanish(), SV_EXIT_CHANNEL_BROKEN);
    // The end of the server commits nothing more.
    db_transaction_commit(s.h->dbConnection);
    EXPECT_EQ(seenByAnother("sv_trans_gone"), "0");
}

// On the scripted fake: a commit that fails is answered with -51 and the
// DBMS error, and the client's transaction is over all the same.
TEST(SvTransactions, AFailingCommitIsAnsweredWithTheDbmsError) {
    Handle s;
    dbtest::LayerConn c;
    ASSERT_NE(dbtest::connectFake(c, {}, {oradrv::FaultPlan{oradrv::FaultKind::Commit, 2, 2091}}),
              nullptr);
    s.h->dbConnection = c.get();
    {
        LoopOver loop(s.h);
        EXPECT_EQ(loop.call(ZEL_CMD_BeginTransaction), 0);    // commit 1
        EXPECT_EQ(loop.call(ZEL_CMD_CommitTransaction), -51); // commit 2 fails
        EXPECT_EQ(loop.call(ZEL_CMD_GetConnectionError), -51);
        EXPECT_EQ(loop.readLong(), 2091);
        WCHAR text[ZE_ERR_MSG1_LEN];
        EXPECT_EQ(CH_read_string(loop.client, text, ZE_ERR_MSG1_LEN), 0);
        EXPECT_EQ(CH_read_string(loop.client, text, ZE_ERR_MSG1_LEN), 0);
        EXPECT_EQ(loop.call(ZEL_CMD_BeginTransaction), 0);
        // An opcode without a handler yet.
        EXPECT_EQ(loop.call(ZEL_CMD_Unused279), ZE_IOMGR_NOT_AVAILABLE);
        EXPECT_EQ(loop.shutdown(), SV_EXIT_SHUTDOWN);
    }
    s.h->dbConnection = nullptr; // the test's
}

TEST(SvTransactions, AReadOnlyInstanceRefusesTransactionsButTellsTheInterval) {
    Handle s;
    dbtest::LayerConn c;
    ASSERT_NE(dbtest::connectFake(c, {}), nullptr);
    ASSERT_EQ(DB_trans_set_autocommit(c.get(), 250), 0);
    s.h->dbConnection = c.get();
    s.h->readOnly = 1;
    s.h->readOnlyStatus = -302;
    {
        LoopOver loop(s.h);
        const LONG interval = 5;
        EXPECT_EQ(loop.call(ZEL_CMD_BeginTransaction), -302);
        EXPECT_EQ(loop.call(ZEL_CMD_CommitTransaction), -302);
        EXPECT_EQ(loop.call(ZEL_CMD_RollbackTransaction), -302);
        EXPECT_EQ(loop.call(ZEL_CMD_SetAutoCommit, &interval), -302);
        // A stream's invalid-shape mode is a mode change too (stream 1, mode 1).
        loop.op(ZEL_CMD_SetInvalidShapeMode);
        loop.lng(1);
        loop.lng(1);
        EXPECT_EQ(loop.status(), -302);
        EXPECT_EQ(loop.call(ZEL_CMD_GetAutoCommit), 0);
        EXPECT_EQ(loop.readLong(), 250);
        EXPECT_EQ(loop.shutdown(), SV_EXIT_SHUTDOWN);
    }
    s.h->dbConnection = nullptr;
}

// Two servers of the installed instance draw the shared numbers of layers,
// registrations and raster columns: each number once.
TEST(SvTovren, ServersDrawDistinctNumbersFromTheInstance) {
    SV_NEED_ROLES();
    svtest::installOnce();
    SessionsBack back;
    Handle a, b;
    for (Handle* s : {&a, &b}) {
        s->h->threadedMode = 1;
        ASSERT_EQ(openAs(s->h, "zel", instanceTestRolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
        ASSERT_EQ(svtest::reattachShared(s->h, "Linux", "tovrennode"), 0);
    }
    struct Kind {
        const char* name;
        LONG (*obtain)(srvr_info*);
        int (*release)(srvr_info*, LONG);
    } kinds[] = {
        {"layer", Tovren_Layer_Obtain_Number, Tovren_Layer_Release_Number},
        {"registration", Tovren_Registry_Obtain_Number, Tovren_Registry_Release_Number},
        {"raster column", Tovren_RasterColumn_Obtain_Number, Tovren_RasterColumn_Release_Number}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const LONG n1 = k.obtain(a.h), n2 = k.obtain(b.h), n3 = k.obtain(a.h);
        EXPECT_GT(n1, 0);
        EXPECT_GT(n2, n1);
        EXPECT_GT(n3, n2);
        EXPECT_EQ(k.release(a.h, n3), 0);
        EXPECT_GT(k.obtain(b.h), n3); // a number given back is not handed out again
    }
    // Without the shared state there is nothing to draw from.
    Handle none;
    EXPECT_EQ(Tovren_Layer_Obtain_Number(none.h), ZE_INVALID_POINTER);

    // The layer's definitions compare with the shared state's LAYERS stamp.
    auto layerTime = reinterpret_cast<int32_t (*)(void*, LONG)>(
        a.h->dbConnection->server_link.layer_get_time_of_last_DDL);
    ASSERT_NE(layerTime, nullptr);
    int32_t stamps[DB_TLM_COUNT] = {0};
    ASSERT_EQ(DBS_table_time_last_modified_get(a.h->dbConnection, stamps), 0);
    EXPECT_EQ(layerTime(a.h, 1), stamps[DB_TLM_LAYERS]);
    auto xmlTouch =
        reinterpret_cast<int (*)(void*)>(a.h->dbConnection->server_link.xml_set_time_of_last_DDL);
    auto xmlTime = reinterpret_cast<int32_t (*)(void*)>(
        a.h->dbConnection->server_link.xml_get_time_of_last_DDL);
    ASSERT_EQ(xmlTouch(a.h), 0);
    db_transaction_commit(a.h->dbConnection);
    // b sees the stamp once its shared state reads the instance's stamps
    // again (it reads them at most once in its stamp interval, a second).
    int32_t seen = 0;
    for (int i = 0; i < 50 && std::abs(seen - static_cast<int32_t>(time(nullptr))) > 120; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = xmlTime(b.h);
    }
    EXPECT_LE(std::abs(seen - static_cast<int32_t>(time(nullptr))), 120);
}

// A registration written through the definition functions: its names in
// the database's case, its row-id sequence made, renamed, deleted; a table
// that does not exist is refused before anything is written.
TEST(SvTovren, RegistrationDefinitionsAreWrittenInTheDatabasesCase) {
    SV_NEED_ROLES();
    svtest::installOnce();
    SessionsBack back;
    Handle s;
    s.h->threadedMode = 1;
    ASSERT_EQ(openAs(s.h, "zel", instanceTestRolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
    ASSERT_EQ(svtest::reattachShared(s.h, "Linux", "regnode"), 0);
    _DB_ConnectionRecord* c = s.h->dbConnection;
    db_execute_ddlsql(c, u"DROP TABLE sv_reg_parcels", 0, DB_EXEC_COMMIT);
    ASSERT_EQ(db_execute_ddlsql(c, u"CREATE TABLE sv_reg_parcels (objectid INTEGER NOT NULL)", 1,
                                DB_EXEC_COMMIT),
              0);
    ASSERT_EQ(db_execute_ddlsql(c, u"INSERT INTO sv_reg_parcels VALUES (41)", 1, DB_EXEC_COMMIT),
              0);

    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = Tovren_Registry_Obtain_Number(s.h);
    ASSERT_GT(reg.id, 0);
    std::memcpy(reg.owner, u"zel", sizeof u"zel");
    std::memcpy(reg.table, u"sv_reg_parcels", sizeof u"sv_reg_parcels");
    std::memcpy(reg.rowid_column, u"objectid", sizeof u"objectid");
    reg.flags = 3; // a row-id column whose ids the engine keeps
    reg.minimum_id = 1;
    ASSERT_EQ(Tovren_Registry_Insert_Def(s.h, &reg), 0);
    ASSERT_EQ(db_transaction_commit(c), 0);
    const std::string id = std::to_string(reg.id);
    for (const auto& col : {std::pair<const char*, const char*>{"owner", "ZEL"},
                            {"table_name", "SV_REG_PARCELS"},
                            {"rowid_column", "OBJECTID"}})
        EXPECT_EQ(insttest::one((std::string("SELECT ") + col.first +
                                 " FROM zel.table_registry WHERE registration_id = " + id)
                                    .c_str()),
                  col.second)
            << col.first;
    // Row ids are handed out above the largest id in use.
    uint32_t first = 0;
    int32_t got = 0;
    ASSERT_EQ(SM_registration_get_rowid_range(s.h->sharedState, reg.id, 1, 0, 0, &first, &got), 0);
    EXPECT_GT(first, 41u);
    EXPECT_EQ(got, 1);
    db_transaction_commit(c);

    ASSERT_EQ(Tovren_Registry_Rename(s.h, reg.id, u"sv_reg_lots"), 0);
    ASSERT_EQ(db_transaction_commit(c), 0);
    EXPECT_EQ(
        insttest::one(
            ("SELECT table_name FROM zel.table_registry WHERE registration_id = " + id).c_str()),
        "SV_REG_LOTS");
    ASSERT_EQ(Tovren_Registry_Delete_Def(s.h, reg.id), 0);
    ASSERT_EQ(db_transaction_commit(c), 0);
    EXPECT_EQ(
        insttest::one(
            ("SELECT COUNT(*) FROM zel.table_registry WHERE registration_id = " + id).c_str()),
        "0");

    // A table that does not exist: refused by the verification, nothing
    // written, the error kept for the client.
    ZE_REGINFO missing = reg;
    missing.id = Tovren_Registry_Obtain_Number(s.h);
    std::memcpy(missing.table, u"no_such_table", sizeof u"no_such_table");
    EXPECT_NE(Tovren_Registry_Insert_Def(s.h, &missing), 0);
    db_transaction_commit(c);
    EXPECT_EQ(insttest::one(("SELECT COUNT(*) FROM zel.table_registry WHERE registration_id = " +
                             std::to_string(missing.id))
                                .c_str()),
              "0");
    SM_shared_registration_clear(s.h->sharedState, reg.id);
    db_transaction_commit(c);
}

} // namespace
