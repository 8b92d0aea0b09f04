// Opening the instance as a server does, against the test cluster, and the
// callbacks the database layer calls back into the server with.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "dbs_pinfo.h"
#include "svr_funcs.h"
#include "zelerror.h"

namespace {

using dbtest::W;

// Opens server instances and checks what the handle, the database and the callbacks show
// afterwards. A Handle owns a zeroed srvr_info, openAs opens it, and stop_engine closes it, at the
// latest in the destructor. The tests that open an instance run SV_NEED_ROLES first, because it
// installs the session factory, and then declare SessionsBack ahead of their handles: destruction
// runs in reverse order, so the handles close while the factory is still set. The callback test
// works on a handle that was never opened.
struct Handle {
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    ~Handle() {
        stop_engine(h);
        std::free(h);
    }
};

// An unset variable becomes "", so the caller's empty() check covers unset and empty alike;
// building a std::string from a null pointer would be undefined.
std::string rolePassword(const char* var) {
    const char* v = std::getenv(var);
    return v != nullptr ? v : "";
}

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in;
// inside a helper they would end the helper and the test would run on.
#define SV_NEED_ROLES()                                                                            \
    do {                                                                                           \
        ORA_NEED_PG();                                                                             \
        if (rolePassword("ORA_TEST_ZEL_PASSWORD").empty()) {                                       \
            if (oratest::underCi())                                                                \
                FAIL() << "the cluster's env file gives no engine role passwords";                 \
            GTEST_SKIP() << "no engine role passwords (source the cluster's env file)";            \
        }                                                                                          \
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });    \
    } while (0)

// Works through its destructor, so the factory is also reset when a failed ASSERT leaves the test
// early.
struct SessionsBack {
    ~SessionsBack() { db_oci_set_session_factory(nullptr); }
};

int openAs(srvr_info* h, const char* user, const std::string& password) {
    std::u16string u = W(user), p = W(password.c_str()), database = W("zel");
    WCHAR schema[257] = {0};
    // sizeof counts the terminator as well: four code units, not three.
    std::memcpy(schema, u"zel", sizeof u"zel");
    std::strcpy(h->instanceName, "port:5151");
    return open_instance(h, u.c_str(), p.c_str(), &database[0], schema, u"zel");
}

TEST(SvInstance, OpensAsTheEngineOwnerHandsItselfToTheLayerAndCloses) {
    SV_NEED_ROLES();
    SessionsBack back;
    Handle s;
    ASSERT_EQ(openAs(s.h, "zel", rolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
    EXPECT_EQ(s.h->instanceOpened, 1);
    ASSERT_NE(s.h->dbConnection, nullptr);
    // The layer hands the server back to its callbacks.
    EXPECT_EQ(s.h->dbConnection->server_link.server_ctx, s.h);
    WCHAR user[64] = {0};
    ASSERT_EQ(DB_instance_get_current_user(s.h->dbConnection, user), 0);
    // The login was given as "zel"; the layer reports the user in upper case.
    EXPECT_EQ(dbtest::S(user), u"ZEL");
    // A rollback of the layer runs the server's clean-up.
    s.h->modifiedTablesState = 42;
    // 42 was set only to differ from -1, so the next check proves that the callback reached this
    // very handle.
    ASSERT_EQ(db_rollback_and_notify(s.h->dbConnection), 0);
    EXPECT_EQ(s.h->modifiedTablesState, -1);
    EXPECT_EQ(stop_engine(s.h), 0);
    EXPECT_EQ(s.h->dbConnection, nullptr);
    EXPECT_EQ(s.h->instanceOpened, 0);
    // Closing twice must succeed, since the destructor of Handle stops the engine once more.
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
    Handle owner;
    ASSERT_EQ(openAs(owner.h, "zel", rolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
    for (const char* t : dbtest::kServerStateTables)
        db_execute_ddlsql(owner.h->dbConnection, W(t).c_str(), 1, 0);
    // Other sessions don't see uncommitted work, so this has to come before the second handle
    // opens.
    ASSERT_EQ(db_transaction_commit(owner.h->dbConnection), 0);

    // A server in a client's thread: its end takes its process row away (a
    // server process leaves it to the purge of the next start).
    Handle s;
    s.h->threadedMode = 1;
    ASSERT_EQ(openAs(s.h, "zel", rolePassword("ORA_TEST_ZEL_PASSWORD")), 0);
    ASSERT_EQ(init_shared_memory(s.h, "Linux", "svnode1"), 0);
    EXPECT_GT(s.h->serverId, 0);
    ASSERT_NE(s.h->processInfo, nullptr);
    _DB_ProcessInfo* ours = nullptr;
    EXPECT_EQ(CB_proc_info_get_ours(s.h, &ours), 0);
    EXPECT_NE(ours, nullptr);
    // Copied now, because the row is looked up again after stop_engine has closed the handle.
    const LONG id = s.h->serverId;
    _DB_ProcessInfo row;
    // Ends the owner's transaction, so that the read below starts in a new one.
    db_transaction_commit(owner.h->dbConnection);
    ASSERT_EQ(DBS_pinfo_get(owner.h->dbConnection, id, &row), 0);
    EXPECT_STREQ(row.nodename, "svnode1");
    stop_engine(s.h);
    db_transaction_commit(owner.h->dbConnection);
    EXPECT_EQ(DBS_pinfo_get(owner.h->dbConnection, id, &row), -97);
}

TEST(SvCallbacks, NullArgumentsAndMissingStateAnswerAsTheLayerExpects) {
    Handle s;
    // A non-null start value that is never dereferenced; finding nullptr later proves that the
    // callback cleared the output.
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

} // namespace
