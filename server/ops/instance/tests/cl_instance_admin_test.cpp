// Instance administration as a program does it: two connections through the
// listener to real servers on the cluster, the administrator's reading what
// the other holds and does (its user, its counters, its locks), switching
// the instance between accepting and blocking new connections and applying
// the server configuration, the other refused where only the administrator
// may act; the calls' trace lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "zel_instance.h"
#include "zel_trace.h"
#include "zelobjectlock.h"
#include "zelschemaapi.h"

namespace clinstadmin {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::Road;
using zelclient::rows;

class ClInstanceAdmin : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<ListenerRun>();
        admin_ = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        ASSERT_EQ(admin_.rc, 0);
        user_ = connectThrough(*listener_, Road::Local, u"alice", passwordOf("alice"));
        ASSERT_EQ(user_.rc, 0);
        ASSERT_TRUE(zelclient::raw("DELETE FROM zel.object_locks"));
    }
    void TearDown() override {
        if (admin_.c != nullptr)
            ZE_connection_instance_control(admin_.c, ZE_INSTANCE_CONTROL_RESUME);
        for (Connected* c : {&admin_, &user_})
            if (c->c != nullptr)
                ZE_connection_free(c->c);
        listener_.reset();
    }

    // The server id of the connection's user of that name in the
    // administrator's user list (0 when it is not listed).
    LONG serverOf(const std::u16string& name) {
        ZE_INSTANCE_USER* users = nullptr;
        LONG n = -1;
        EXPECT_EQ(ZE_connection_get_instance_usersW(admin_.c, &users, &n), 0);
        LONG pid = 0;
        for (LONG i = 0; i < n; ++i) {
            std::u16string u(users[i].user_name);
            std::transform(u.begin(), u.end(), u.begin(),
                           [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? ch + 32 : ch; });
            if (u == name)
                pid = users[i].pid;
        }
        ZE_instance_free_usersW(users, n);
        return pid;
    }

    std::unique_ptr<ListenerRun> listener_;
    Connected admin_, user_;
};

// The administrator lists both connections with their servers' ids, the
// one the instance's process table holds; each process has its counters.
TEST_F(ClInstanceAdmin, TheAdministratorSeesEveryConnectionAndItsCounters) {
    const LONG alice = serverOf(u"alice");
    const LONG zel = serverOf(u"zel");
    ASSERT_NE(alice, 0);
    ASSERT_NE(zel, 0);
    EXPECT_NE(alice, zel);
    const std::vector<std::string> ids = zelclient::processRows();
    EXPECT_NE(std::find(ids.begin(), ids.end(), std::to_string(alice)), ids.end());

    ZE_INSTANCE_STATS* stats = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_connection_get_instance_statistics(admin_.c, &stats, &n), 0);
    ASSERT_EQ(n, 2);
    std::vector<LONG> pids = {stats[0].values[0], stats[1].values[0]};
    std::sort(pids.begin(), pids.end());
    std::vector<LONG> want = {alice, zel};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(pids, want);
    ZE_instance_free_statistics(stats, n);

    // The status: this release, both connections, accepting.
    ZE_INSTANCE_STATUS status{};
    ASSERT_EQ(ZE_connection_get_instance_statusW(admin_.c, &status), 0);
    EXPECT_EQ(status.release.release, 92011);
    EXPECT_GE(status.connections, 2);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_ACCEPTING);
    ZE_INSTANCE_STATUSA narrow{};
    ASSERT_EQ(ZE_connection_get_instance_status(user_.c, &narrow), 0);
    EXPECT_EQ(narrow.release.release, 92011);

    // The narrow user list names the same users.
    ZE_INSTANCE_USERA* users = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_users(user_.c, &users, &n), 0);
    ASSERT_EQ(n, 2);
    ZE_instance_free_users(users, n);

    // The instance list holds the master instance.
    ZE_INSTANCEINFO** instances = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_list(admin_.c, &instances, &n), 0);
    ASSERT_GE(n, 1);
    bool master = false;
    for (LONG i = 0; i < n; ++i) {
        LONG type = 0;
        ASSERT_EQ(ZE_instanceinfo_get_type(instances[i], &type), 0);
        master = master || type == 1;
    }
    EXPECT_TRUE(master);
    ZE_instance_free_instance_list(n, instances);
}

// A lock the other connection takes shows in the administrator's listing
// under that connection's server and user; it goes with the connection.
TEST_F(ClInstanceAdmin, TheOtherConnectionsLocksAreListed) {
    const LONG alice = serverOf(u"alice");
    ZE_OBJECTLOCKINFO* o = nullptr;
    ASSERT_EQ(ZE_objectlockinfo_create(&o), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_object_id(o, 77), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_object_type(o, 5), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_application_id(o, 1), 0);
    ASSERT_EQ(ZE_objectlock_lock(user_.c, o, 1), 0);
    ZE_OBJECTLOCKINFO** locks = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_connection_get_instance_objectlocks(admin_.c, &locks, &n), 0);
    ASSERT_EQ(n, 1);
    LONG id = 0, pid = 0;
    WCHAR owner[32] = {0};
    ASSERT_EQ(ZE_objectlockinfo_get_object_id(locks[0], &id), 0);
    ASSERT_EQ(ZE_objectlockinfo_get_ownerW(locks[0], owner, &pid), 0);
    EXPECT_EQ(id, 77);
    EXPECT_EQ(pid, alice);
    ZE_objectlock_free_list(n, locks);
    ZE_objectlockinfo_free(o);

    // No layer, state, table or version locks: empty listings.
    ZE_INSTANCE_LOCK* layer = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_layerlocks(admin_.c, &layer, &n), 0);
    EXPECT_EQ(layer, nullptr);
    EXPECT_EQ(n, 0);
    ZE_INSTANCE_TABLE_LOCK* table = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_tablelocks(admin_.c, &table, &n), 0);
    EXPECT_EQ(n, 0);
    ZE_INSTANCE_VERSION_LOCK* version = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_versionlocks(admin_.c, &version, &n), 0);
    EXPECT_EQ(n, 0);
    ZE_INSTANCE_STATE_LOCK* state = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_statelocks(admin_.c, &state, &n), 0);
    ZE_instance_free_state_locks(state, n);

    // The other connection ends: its user and its lock are gone.
    ZE_connection_free(user_.c);
    user_.c = nullptr;
    EXPECT_TRUE(zelclient::eventually([&] { return serverOf(u"alice") == 0; }));
    ASSERT_EQ(ZE_connection_get_instance_objectlocks(admin_.c, &locks, &n), 0);
    EXPECT_EQ(n, 0);
}

// Only the administrator switches the instance and applies the server
// configuration; a blocking instance refuses new connections until it
// accepts again.
TEST_F(ClInstanceAdmin, OnlyTheAdministratorControlsTheInstance) {
    EXPECT_EQ(ZE_connection_instance_control(user_.c, ZE_INSTANCE_CONTROL_PAUSE), -25);
    EXPECT_EQ(ZE_connection_instance_control(admin_.c, 1), -66);
    EXPECT_EQ(ZE_connection_instance_control(admin_.c, 0), -65);
    ZE_INSTANCE_STATUS status{};
    ASSERT_EQ(ZE_connection_get_instance_statusW(admin_.c, &status), 0);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_ACCEPTING);

    ASSERT_EQ(ZE_connection_instance_control(admin_.c, ZE_INSTANCE_CONTROL_PAUSE), 0);
    ASSERT_EQ(ZE_connection_get_instance_statusW(user_.c, &status), 0);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_BLOCKING);
    Connected refused = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
    EXPECT_NE(refused.rc, 0);
    if (refused.c != nullptr)
        ZE_connection_free(refused.c);
    ASSERT_EQ(ZE_connection_instance_control(admin_.c, ZE_INSTANCE_CONTROL_RESUME), 0);
    ASSERT_EQ(ZE_connection_get_instance_statusW(user_.c, &status), 0);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_ACCEPTING);
    Connected again = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
    EXPECT_EQ(again.rc, 0);
    if (again.c != nullptr)
        ZE_connection_free(again.c);

    // The server configuration as it stands, applied again.
    ZE_SERVERINFO info = nullptr;
    ASSERT_EQ(ZE_serverinfo_create(&info), 0);
    ASSERT_EQ(ZE_serverconfig_get_info(admin_.c, info), 0);
    // (Without DISABLEDC, which other tests of the suite set for a moment
    // on the instance this test shares with them.)
    const std::string config = "SELECT prop_name, num_prop_value FROM zel.server_config "
                               "WHERE prop_name <> 'DISABLEDC' ORDER BY prop_name";
    const std::vector<std::string> before = rows(config);
    ZE_SVRCONFIG_FAULT fault{};
    EXPECT_EQ(ZE_serverconfig_alterW(user_.c, info, &fault), -25);
    ZE_SVRCONFIG_FAULTA narrow{};
    EXPECT_EQ(ZE_serverconfig_alter(user_.c, info, &narrow), -25);
    ASSERT_EQ(ZE_serverconfig_alterW(admin_.c, info, &fault), 0);
    EXPECT_EQ(rows(config), before);
    // A record never read from the server is refused by the client's check.
    ZE_SERVERINFO blank = nullptr;
    ASSERT_EQ(ZE_serverinfo_create(&blank), 0);
    EXPECT_EQ(ZE_serverconfig_alter(admin_.c, blank, &narrow), -66);
    EXPECT_STREQ(narrow.name, "CONNECTIONS");
    ZE_serverinfo_free(blank);
    ZE_serverinfo_free(info);
    // Both connections still answer.
    ASSERT_EQ(ZE_connection_get_instance_statusW(user_.c, &status), 0);
}

// The administration calls write their lines as the wrappers do: a list's
// address and count before, the count and each record after.
TEST_F(ClInstanceAdmin, TheCallsAreTraced) {
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/admin").c_str(), "CV"), 0);
    ZE_INSTANCE_STATS* stats = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_connection_get_instance_statistics(admin_.c, &stats, &n), 0);
    ZE_instance_free_statistics(stats, n);
    ASSERT_EQ(ZE_connection_instance_control(user_.c, ZE_INSTANCE_CONTROL_PAUSE), -25);
    ZE_INSTANCE_USERA* users = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_users(admin_.c, &users, &n), 0);
    ZE_instance_free_users(users, n);
    ZE_trace_off();
    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/admin.001"));
    std::vector<std::string> names;
    for (const ZtCall& c : calls)
        names.push_back(c.name);
    // The narrow list is traced once, under the wide call's name, with the
    // wide list's free call it makes; the narrow free call is not traced.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "ZE_connection_get_instance_statistics", "ZE_instance_free_statistics",
                         "ZE_connection_instance_control", "ZE_connection_get_instance_users",
                         "ZE_instance_free_users"}));
    ASSERT_GE(calls.size(), 3u);
    const std::string& list = calls[0].lines;
    EXPECT_EQ(list.find(ztLine("Input Address:", "ZE_INSTANCE_STATS stats_list_addr ADDR") +
                        ztLine("Input Address:", "LONG stats_count_addr ADDR") +
                        ztLine("Output Value:", "LONG stats_count_addr 2") +
                        ztLine("Output Value:", "ZE_INSTANCE_STATS stats_list_addr[0]")),
              0u)
        << list;
    EXPECT_NE(list.find(ztLine("Output Value:", "ZE_INSTANCE_STATS stats_list_addr[1]")),
              std::string::npos);
    EXPECT_EQ(calls[2].lines,
              ztLine("Input Value:", "LONG option 2") + "Return:                 -25 \n");
}

} // namespace clinstadmin

namespace clinstadmin {

// One call of each area the wrappers cover, on a real connection: each
// call's header and argument lines in the wrappers' forms.
TEST_F(ClInstanceAdmin, OneCallOfEachAreaIsTracedInItsForm) {
    ZelTestDir dir;
    ZE_SERVERINFO info = nullptr;
    ASSERT_EQ(ZE_serverinfo_create(&info), 0);
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1000), 0);
    ASSERT_EQ(ZE_trace_on((dir.path() + "/areas").c_str(), "CV"), 0);
    ASSERT_EQ(ZE_serverconfig_get_info(admin_.c, info), 0);
    ASSERT_EQ(ZE_serverinfo_set_maxconnections(info, 64), 0);
    const ZE_ENVELOPE window = {0, 0, 10, 10};
    ZE_PTABLE table = nullptr;
    ASSERT_EQ(ZE_ptable_create(&window, ref, &table), 0);
    ZE_ptable_free(table);
    ZE_XMLINDEXINFO* indexes = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_xmlindex_get_info_list(admin_.c, &indexes, &n), 0);
    ZE_xmlindex_free_info_list(n, indexes);
    ZE_INSTANCEINFO** instances = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_list(admin_.c, &instances, &n), 0);
    ASSERT_GE(n, 1);
    LONG id = -1;
    ASSERT_EQ(ZE_instanceinfo_get_id(instances[0], &id), 0);
    ZE_instance_free_instance_list(n, instances);
    ZE_trace_off();
    ZE_coordref_free(ref);
    ZE_serverinfo_free(info);

    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/areas.001"));
    std::vector<std::string> names;
    for (const ZtCall& c : calls)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "ZE_serverconfig_get_info", "ZE_serverinfo_set_maxconnections",
                         "ZE_ptable_create", "ZE_ptable_free", "ZE_xmlindex_get_info_list",
                         "ZE_xmlindex_free_info_list", "ZE_connection_get_instance_list",
                         "ZE_instanceinfo_get_id", "ZE_instance_free_instance_list"}));
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[1].lines, ztLine("Input Address:", "ZE_SERVERINFO svrInfo ADDR") +
                                  ztLine("Input Value:", "LONG conns 64") +
                                  "Return:                 0 \n");
    EXPECT_EQ(calls[3].lines, ztLine("Input Address:", "ZE_PTABLE table ADDR"));
    EXPECT_EQ(calls[4].lines.find(ztLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                                  ztLine("Input Address:", "ZE_XMLINDEXINFO xml_index_list ADDR") +
                                  ztLine("Input Address:", "LONG count_addr ADDR")),
              0u)
        << calls[4].lines;
    EXPECT_NE(calls[6].lines.find(ztLine("Output Value:", "ZE_INSTANCEINFO instance_list[0]")),
              std::string::npos)
        << calls[6].lines;
    EXPECT_EQ(
        calls[7].lines.find(ztLine("Input Address:", "ZE_INSTANCEINFO instance ADDR") +
                            ztLine("Input Address:", "LONG instance_id ADDR") +
                            ztLine("Output Value:", "LONG instance_id " + std::to_string(id))),
        0u)
        << calls[7].lines;
    EXPECT_EQ(calls[8].lines, ztLine("Input Value:", "LONG instance_count " + std::to_string(n)) +
                                  ztLine("Input Address:", "ZE_INSTANCEINFO instance_list ADDR"));
}

} // namespace clinstadmin

namespace clinstadmin {

// The storage keywords go into a file of the engine home's etc folder and
// come back from it; only the administrator imports.
TEST_F(ClInstanceAdmin, TheStorageKeywordsGoIntoAFileAndBack) {
    const std::vector<std::string> before =
        rows("SELECT keyword, parameter_name FROM zel.dbtune ORDER BY keyword, parameter_name");
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(ZE_connection_export_dbtuneW(admin_.c, u"cl_admin.dbtune"), 0);
    const std::string file = listener_->home() + "/etc/cl_admin.dbtune";
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_GT(st.st_size, 0);
    WCHAR keyword[32], parameter[32], config[2048];
    EXPECT_EQ(ZE_connection_import_dbtuneW(user_.c, u"cl_admin.dbtune", keyword, parameter, config),
              -25);
    // The other connection still answers in step.
    ZE_INSTANCE_STATUS status{};
    EXPECT_EQ(ZE_connection_get_instance_statusW(user_.c, &status), 0);
    ASSERT_EQ(
        ZE_connection_import_dbtuneW(admin_.c, u"cl_admin.dbtune", keyword, parameter, config), 0);
    EXPECT_EQ(rows("SELECT keyword, parameter_name FROM zel.dbtune ORDER BY keyword, "
                   "parameter_name"),
              before);
}

} // namespace clinstadmin
