// Instance administration through the listener, as a program without a
// connection does it: a listener started with the administrator's password,
// one client connected through it, and the calls that take the listener's
// host and the instance string: the users, counters and locks of that
// client, its end at the administrator's word (refused to anyone else), the
// pause and resume of the instance, its status, configuration, server
// configuration, instance list and variables, the start of a listener from
// an engine home and its shutdown; the calls' trace lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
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

namespace clinstlistener {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::Road;
using zelclient::wide;

std::u16string lower(std::u16string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; });
    return s;
}

class ClInstanceListener : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<ListenerRun>(std::string(), "oracle", passwordOf("zel"));
        host_ = wide(zelclient::thisHost());
        instance_ = wide(listener_->port());
        tcpInstance_ = wide("port:" + listener_->port());
        user_ = connectThrough(*listener_, Road::Local, u"alice", passwordOf("alice"));
        ASSERT_EQ(user_.rc, 0);
        ASSERT_TRUE(raw("DELETE FROM zel.object_locks"));
    }
    void TearDown() override {
        if (listener_ != nullptr)
            ZE_instance_controlW(host_.c_str(), instance_.c_str(), passwordOf("zel").c_str(),
                                 ZE_INSTANCE_CONTROL_RESUME, 0);
        if (user_.c != nullptr)
            ZE_connection_free(user_.c);
        listener_.reset();
    }

    // The users the listener lists (over TCP), by name.
    std::vector<std::pair<std::u16string, LONG>> users() {
        ZE_INSTANCE_USER* list = nullptr;
        LONG n = -1;
        EXPECT_EQ(ZE_instance_get_usersW(u"localhost", tcpInstance_.c_str(), &list, &n), 0);
        std::vector<std::pair<std::u16string, LONG>> out;
        for (LONG i = 0; i < n; ++i)
            out.emplace_back(lower(list[i].user_name), list[i].pid);
        ZE_instance_free_usersW(list, n);
        return out;
    }

    std::unique_ptr<ListenerRun> listener_;
    std::u16string host_, instance_, tcpInstance_;
    Connected user_;
};

// The administrator, with no connection of its own, sees the other
// connection (user, server, counters, its object lock) and ends it; the
// same request with another user's password is refused and ends nothing.
TEST_F(ClInstanceListener, TheAdministratorReadsAndEndsAnotherConnection) {
    const auto listed = users();
    ASSERT_EQ(listed.size(), 1u) << "the listener's own login is not listed";
    EXPECT_EQ(listed[0].first, u"alice");
    const LONG alice = listed[0].second;
    EXPECT_TRUE(zelclient::contains(zelclient::processRows(), std::to_string(alice)));

    ZE_INSTANCE_STATS* stats = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_instance_get_statisticsW(host_.c_str(), instance_.c_str(), &stats, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(stats[0].values[0], alice);
    ZE_instance_free_statistics(stats, n);

    // Alice's object lock, listed under her server and name.
    ZE_OBJECTLOCKINFO* o = nullptr;
    ASSERT_EQ(ZE_objectlockinfo_create(&o), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_object_id(o, 4242), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_object_type(o, 5), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_application_id(o, 1), 0);
    ASSERT_EQ(ZE_objectlock_lock(user_.c, o, 1), 0);
    ZE_objectlockinfo_free(o);
    ZE_OBJECTLOCKINFO** locks = nullptr;
    ASSERT_EQ(ZE_instance_get_objectlocksW(host_.c_str(), instance_.c_str(), &locks, &n), 0);
    ASSERT_EQ(n, 1);
    LONG id = 0, pid = 0;
    WCHAR owner[32] = {0};
    ASSERT_EQ(ZE_objectlockinfo_get_object_id(locks[0], &id), 0);
    ASSERT_EQ(ZE_objectlockinfo_get_ownerW(locks[0], owner, &pid), 0);
    EXPECT_EQ(id, 4242);
    EXPECT_EQ(pid, alice);
    EXPECT_EQ(lower(owner), u"alice");
    ZE_objectlock_free_list(n, locks);

    // No layer, table or version locks; the state locks as the instance
    // holds them (each of a listed server).
    ZE_INSTANCE_LOCK* layer = nullptr;
    ASSERT_EQ(ZE_instance_get_locksW(host_.c_str(), instance_.c_str(), &layer, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(layer, nullptr);
    ZE_INSTANCE_TABLE_LOCK* table = nullptr;
    ASSERT_EQ(ZE_instance_get_table_locksW(host_.c_str(), instance_.c_str(), &table, &n), 0);
    EXPECT_EQ(n, 0);
    ZE_INSTANCE_VERSION_LOCK* version = nullptr;
    ASSERT_EQ(ZE_instance_get_version_locksW(host_.c_str(), instance_.c_str(), &version, &n), 0);
    EXPECT_EQ(n, 0);
    ZE_INSTANCE_STATE_LOCK* state = nullptr;
    ASSERT_EQ(ZE_instance_get_state_locksW(host_.c_str(), instance_.c_str(), &state, &n), 0);
    ZE_instance_free_state_locks(state, n);

    // The status: this release, alice's connection, accepting.
    ZE_INSTANCE_STATUS status{};
    ASSERT_EQ(ZE_instance_statusW(host_.c_str(), instance_.c_str(), &status), 0);
    EXPECT_EQ(status.release.release, 92011);
    EXPECT_EQ(status.release.major, 9);
    EXPECT_EQ(status.connections, 1);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_ACCEPTING);

    // Refused: another user's password, a process that is no server of the
    // listener, no process at all.
    const std::u16string zel = passwordOf("zel");
    EXPECT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), passwordOf("alice").c_str(),
                                   ZE_INSTANCE_CONTROL_KILL, alice),
              -25);
    EXPECT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), zel.c_str(),
                                   ZE_INSTANCE_CONTROL_KILL, static_cast<LONG>(getpid())),
              -66);
    EXPECT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), zel.c_str(),
                                   ZE_INSTANCE_CONTROL_KILL, 0),
              -66);
    ZE_INSTANCE_STATUS still{};
    ASSERT_EQ(ZE_connection_get_instance_statusW(user_.c, &still), 0);

    // The administrator ends it: its server goes, with its user and lock.
    ASSERT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), zel.c_str(),
                                   ZE_INSTANCE_CONTROL_KILL, alice),
              0);
    EXPECT_FALSE(zelclient::alive(alice));
    EXPECT_TRUE(zelclient::eventually([&] { return users().empty(); }));
    ASSERT_EQ(ZE_instance_get_objectlocksW(host_.c_str(), instance_.c_str(), &locks, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_NE(ZE_connection_get_instance_statusW(user_.c, &still), 0);
}

// Every server of the listener ended at once, by the administrator only.
TEST_F(ClInstanceListener, TheAdministratorEndsEveryConnection) {
    Connected bob = connectThrough(*listener_, Road::Tcp, u"bob", passwordOf("bob"));
    ASSERT_EQ(bob.rc, 0);
    ASSERT_EQ(users().size(), 2u);
    std::vector<LONG> servers;
    for (const auto& u : users())
        servers.push_back(u.second);
    EXPECT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), passwordOf("bob").c_str(),
                                   ZE_INSTANCE_CONTROL_KILL_ALL, 0),
              -25);
    EXPECT_EQ(users().size(), 2u);
    ASSERT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), passwordOf("zel").c_str(),
                                   ZE_INSTANCE_CONTROL_KILL_ALL, 0),
              0);
    for (LONG pid : servers)
        EXPECT_FALSE(zelclient::alive(pid)) << pid;
    EXPECT_TRUE(zelclient::eventually([&] { return users().empty(); }));
    // The listener serves new connections afterwards.
    Connected again = connectThrough(*listener_, Road::Tcp, u"bob", passwordOf("bob"));
    EXPECT_EQ(again.rc, 0);
    for (Connected* c : {&bob, &again})
        if (c->c != nullptr)
            ZE_connection_free(c->c);
}

// The listener's own administration logins are no client's: a listener
// given a wrong administrator password fails each of them, and the clients
// of its user (the same local user here) are not backed off for it.
TEST(ClInstanceListenerLogins, TheListenersOwnFailedLoginsBackNoClientOff) {
    ZEL_CLIENT_NEED_INSTANCE();
    ListenerRun listener(std::string(), "oracle", passwordOf("zel") + u"x");
    const std::u16string host = wide(zelclient::thisHost()), instance = wide(listener.port());
    for (int i = 0; i < 8; ++i) {
        ZE_INSTANCE_USER* users = nullptr;
        LONG n = 0;
        EXPECT_NE(ZE_instance_get_usersW(host.c_str(), instance.c_str(), &users, &n), 0) << i;
        ZE_instance_free_usersW(users, n);
    }
    EXPECT_TRUE(zelclient::eventually([&] { return listener.servers().empty(); }));
    for (Road road : {Road::Local, Road::Tcp}) {
        Connected alice = connectThrough(listener, road, u"alice", passwordOf("alice"));
        EXPECT_EQ(alice.rc, 0) << (road == Road::Tcp ? "tcp" : "local");
        if (alice.c != nullptr)
            ZE_connection_free(alice.c);
    }
}

// Pause and resume through the listener: a paused instance refuses new
// connections; only the administrator's password switches it.
TEST_F(ClInstanceListener, OnlyTheAdministratorPausesAndResumes) {
    const std::u16string zel = passwordOf("zel");
    EXPECT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), passwordOf("alice").c_str(),
                                   ZE_INSTANCE_CONTROL_PAUSE, 0),
              -25);
    ZE_INSTANCE_STATUS status{};
    ASSERT_EQ(ZE_instance_statusW(host_.c_str(), instance_.c_str(), &status), 0);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_ACCEPTING);
    ASSERT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), zel.c_str(),
                                   ZE_INSTANCE_CONTROL_PAUSE, 0),
              0);
    ASSERT_EQ(ZE_instance_statusW(u"localhost", tcpInstance_.c_str(), &status), 0);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_BLOCKING);
    Connected refused = connectThrough(*listener_, Road::Tcp, u"alice", passwordOf("alice"));
    EXPECT_NE(refused.rc, 0);
    if (refused.c != nullptr)
        ZE_connection_free(refused.c);
    ASSERT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), zel.c_str(),
                                   ZE_INSTANCE_CONTROL_RESUME, 0),
              0);
    ASSERT_EQ(ZE_instance_statusW(host_.c_str(), instance_.c_str(), &status), 0);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_ACCEPTING);
    Connected again = connectThrough(*listener_, Road::Tcp, u"alice", passwordOf("alice"));
    EXPECT_EQ(again.rc, 0);
    if (again.c != nullptr)
        ZE_connection_free(again.c);
    // Shutdown is for the master instance: another schema is refused before
    // anything is sent.
    EXPECT_EQ(ZE_instance_controlW(host_.c_str(), (instance_ + u":other").c_str(), zel.c_str(),
                                   ZE_INSTANCE_CONTROL_SHUTDOWN, 0),
              -423);
    EXPECT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), zel.c_str(), 9, 0), -66);
}

// The configuration the listener runs with, the instance's server
// configuration as a connection reads it, the instance list and the
// listener's variables, in both string forms.
TEST_F(ClInstanceListener, ConfigurationsInstanceListAndVariables) {
    ZE_INSTANCE_CONFIGW config{};
    ASSERT_EQ(ZE_instance_configurationW(host_.c_str(), instance_.c_str(), &config), 0);
    EXPECT_EQ(config.dbms_id, 1);
    EXPECT_EQ(std::u16string(config.home_path), wide(listener_->home()));
    EXPECT_EQ(config.max_connections, 64);
    EXPECT_EQ(config.child_timeout, 10);
    EXPECT_EQ(config.client_count, 1);
    ZE_INSTANCE_CONFIG narrowConfig{};
    const std::string port = listener_->port();
    ASSERT_EQ(ZE_instance_configuration(zelclient::thisHost().c_str(), port.c_str(), &narrowConfig),
              0);
    EXPECT_EQ(std::string(narrowConfig.home_path), listener_->home());

    ZE_SERVERINFO fromListener = nullptr, fromServer = nullptr;
    ASSERT_EQ(ZE_serverinfo_create(&fromListener), 0);
    ASSERT_EQ(ZE_serverinfo_create(&fromServer), 0);
    ASSERT_EQ(ZE_instance_serverconfig_get_infoW(host_.c_str(), instance_.c_str(), fromListener),
              0);
    ASSERT_EQ(ZE_serverconfig_get_info(user_.c, fromServer), 0);
    for (auto get : {ZE_serverinfo_get_maxconnections, ZE_serverinfo_get_minbufsize,
                     ZE_serverinfo_get_maxbufsize, ZE_serverinfo_get_maxarraysize}) {
        LONG a = -7, b = -8;
        ASSERT_EQ(get(fromListener, &a), 0);
        ASSERT_EQ(get(fromServer, &b), 0);
        EXPECT_EQ(a, b);
    }
    // The narrow temporary directory.
    ASSERT_EQ(ZE_serverinfo_set_tempdir(fromListener, "/tmp/cl_narrow"), 0);
    CHAR tempdir[512] = "";
    ASSERT_EQ(ZE_serverinfo_get_tempdir(fromListener, tempdir), 0);
    EXPECT_STREQ(tempdir, "/tmp/cl_narrow");
    EXPECT_EQ(ZE_serverinfo_set_tempdir(fromListener, ""), -66);
    EXPECT_EQ(ZE_serverinfo_get_tempdir(fromListener, nullptr), -65);
    ZE_serverinfo_free(fromListener);
    ZE_serverinfo_free(fromServer);

    ZE_INSTANCEINFO** instances = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_instance_get_instance_listW(host_.c_str(), instance_.c_str(), &instances, &n), 0);
    ASSERT_GE(n, 1);
    bool master = false;
    for (LONG i = 0; i < n; ++i) {
        LONG type = 0;
        ASSERT_EQ(ZE_instanceinfo_get_type(instances[i], &type), 0);
        master = master || type == 1;
    }
    EXPECT_TRUE(master);
    // The first one's name in both forms.
    WCHAR wideName[33] = {0};
    CHAR narrowName[33] = "";
    ASSERT_EQ(ZE_instanceinfo_get_nameW(instances[0], wideName), 0);
    ASSERT_EQ(ZE_instanceinfo_get_name(instances[0], narrowName), 0);
    EXPECT_EQ(wide(narrowName), std::u16string(wideName));
    EXPECT_FALSE(std::u16string(wideName).empty());
    ZE_instance_free_instance_list(n, instances);

    // The direct-connect test of an instance string, narrow.
    BOOL isDirect = -1;
    ASSERT_EQ(ZE_connection_is_direct_connect(nullptr, "zel:db2", &isDirect), 0);
    EXPECT_EQ(isDirect, 1);
    ASSERT_EQ(ZE_connection_is_direct_connect(nullptr, port.c_str(), &isDirect), 0);
    EXPECT_EQ(isDirect, 0);
    EXPECT_EQ(ZE_connection_is_direct_connect(nullptr, nullptr, &isDirect), -65);

    WCHAR** variables = nullptr;
    ASSERT_EQ(ZE_instance_get_variablesW(host_.c_str(), instance_.c_str(), &variables, &n), 0);
    std::vector<std::u16string> vars(variables, variables + n);
    EXPECT_EQ(variables[n], nullptr);
    ZE_instance_free_variablesW(variables, n);
    EXPECT_TRUE(std::find(vars.begin(), vars.end(), u"ZELHOME=" + wide(listener_->home())) !=
                vars.end());
    EXPECT_TRUE(std::find(vars.begin(), vars.end(), u"ZELINSTANCE=" + instance_) != vars.end());
    CHAR** narrow = nullptr;
    LONG m = -1;
    ASSERT_EQ(ZE_instance_get_variables(zelclient::thisHost().c_str(), port.c_str(), &narrow, &m),
              0);
    ASSERT_EQ(m, n);
    EXPECT_EQ(std::string(narrow[0]), "ZELHOME=" + listener_->home());
    ZE_instance_free_variables(narrow, m);

    // The narrow status and user list.
    ZE_INSTANCE_STATUSA status{};
    ASSERT_EQ(ZE_instance_status(zelclient::thisHost().c_str(), port.c_str(), &status), 0);
    EXPECT_EQ(status.release.release, 92011);
    ZE_INSTANCE_USERA* users = nullptr;
    ASSERT_EQ(ZE_instance_get_users(zelclient::thisHost().c_str(), port.c_str(), &users, &m), 0);
    ASSERT_EQ(m, 1);
    EXPECT_EQ(lower(wide(users[0].user_name)), u"alice");
    ZE_instance_free_users(users, m);

    // Missing arguments, and instance strings: a list needs its instance,
    // a direct-connect instance is answered without a listener.
    EXPECT_EQ(ZE_instance_get_locksW(host_.c_str(), nullptr, nullptr, &n), -65);
    ZE_INSTANCE_LOCK* locks = nullptr;
    EXPECT_EQ(ZE_instance_get_locksW(host_.c_str(), nullptr, &locks, &n), -66);
    ASSERT_EQ(ZE_instance_configurationW(u"", u"zel:db2", &config), 0);
    EXPECT_EQ(config.dbms_id, 8);
    EXPECT_EQ(config.max_connections, -1);
}

// The new entries write their lines: the server and instance, a list's
// address and count, each element after the call; the password only as
// its mask.
TEST_F(ClInstanceListener, TheCallsAreTraced) {
    ZelTestDir dir;
    const std::u16string zel = passwordOf("zel");
    ASSERT_EQ(ZE_trace_on((dir.path() + "/road").c_str(), "CV"), 0);
    ZE_INSTANCE_STATUS status{};
    ASSERT_EQ(ZE_instance_statusW(host_.c_str(), instance_.c_str(), &status), 0);
    WCHAR** variables = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_instance_get_variablesW(host_.c_str(), instance_.c_str(), &variables, &n), 0);
    ZE_instance_free_variablesW(variables, n);
    ZE_instance_free_variablesW(nullptr, 0);
    ASSERT_EQ(ZE_instance_controlW(host_.c_str(), instance_.c_str(), zel.c_str(),
                                   ZE_INSTANCE_CONTROL_RESUME, 0),
              0);
    ZE_trace_off();
    const std::string text = ztFile(dir.path() + "/road.001");
    EXPECT_EQ(text.find(std::string(zel.begin(), zel.end())), std::string::npos);
    const std::vector<ZtCall> calls = ztCalls(text);
    std::vector<std::string> names;
    for (const ZtCall& c : calls)
        names.push_back(c.name);
    // The control call reads the status first: a nested call.
    EXPECT_EQ(names, (std::vector<std::string>{"ZE_instance_status", "ZE_instance_get_variables",
                                               "ZE_instance_status", "ZE_instance_free_variables",
                                               "ZE_instance_free_variables", "ZE_instance_control",
                                               "ZE_instance_status"}));
    ASSERT_EQ(calls.size(), 7u);
    const std::string host(host_.begin(), host_.end()), port = listener_->port();
    EXPECT_EQ(calls[0].lines.find(ztLine("Input Value:", "STRING server '" + host + "'") +
                                  ztLine("Input Value:", "STRING instance '" + port + "'") +
                                  ztLine("Input Address:", "ZE_INSTANCE_STATUS status ADDR")),
              0u)
        << calls[0].lines;
    // The list call's lines after the call follow the nested status call.
    const std::string& vars = text;
    EXPECT_NE(vars.find(ztLine("Output Value:", "LONG var_count_addr " + std::to_string(n))),
              std::string::npos)
        << vars;
    EXPECT_NE(vars.find(ztLine("Output Value:",
                               "STRING variables[0] 'ZELHOME=" + listener_->home() + "'")),
              std::string::npos)
        << vars;
    EXPECT_EQ(calls[4].lines, ztLine("Input Address:", "STRING variables NULL") +
                                  ztLine("Input Value:", "LONG var_count 0"))
        << calls[4].lines;
    EXPECT_NE(calls[5].lines.find(ztLine("Input Value:", "STRING password '********'")),
              std::string::npos)
        << calls[5].lines;
}

// A listener started from an engine home by the start call (no starter
// answers on the host, so it starts here), asked for its status, then shut
// down by the administrator.
TEST_F(ClInstanceListener, AListenerIsStartedFromItsHomeAndShutDown) {
    ZelTestDir home;
    const std::string bin = home.path() + "/bin", etc = home.path() + "/etc";
    ASSERT_EQ(symlink((listener_->home() + "/bin").c_str(), bin.c_str()), 0);
    ASSERT_EQ(mkdir(etc.c_str(), 0700), 0);
    const std::string port = std::to_string(zelclient::freeLoopbackPort());
    {
        std::ofstream services(etc + "/services.zel");
        services << port << "\n";
    }
    // The listener's servers reach the program's database, as those of the
    // fixture's listener do.
    const char* database = std::getenv("PGDATABASE");
    const char* pghost = std::getenv("PGHOST");
    const std::string keptDatabase = database != nullptr ? database : "",
                      keptHost = pghost != nullptr ? pghost : "";
    setenv("PGDATABASE", oratest::PgTestDb::get().database.c_str(), 1);
    setenv("PGHOST", oratest::PgTestDb::get().host.c_str(), 1);
    const std::u16string zel = passwordOf("zel");
    EXPECT_EQ(ZE_instance_startW(wide(home.path()).c_str(), nullptr), -65);
    const int started = ZE_instance_startW(wide(home.path()).c_str(), zel.c_str());
    for (auto [name, kept] :
         {std::pair<const char*, const std::string*>{"PGDATABASE", &keptDatabase},
          {"PGHOST", &keptHost}}) {
        if (kept->empty())
            unsetenv(name);
        else
            setenv(name, kept->c_str(), 1);
    }
    ASSERT_EQ(started, 0);
    // The started listener detached: it is stopped by its pid when the test
    // ends before its shutdown.
    struct Stopper {
        std::string path;
        ~Stopper() {
            const pid_t pid = zeltest::socketHolder(path);
            if (pid > 0 && pid != getpid())
                kill(pid, SIGTERM);
        }
    } stopper{"/tmp/s." + port + ".tovren"};
    const std::u16string instance = wide(port);
    ZE_INSTANCE_STATUS status{};
    EXPECT_TRUE(zelclient::eventually(
        [&] { return ZE_instance_statusW(host_.c_str(), instance.c_str(), &status) == 0; }));
    EXPECT_EQ(status.release.release, 92011);
    EXPECT_EQ(ZE_instance_controlW(host_.c_str(), instance.c_str(), passwordOf("alice").c_str(),
                                   ZE_INSTANCE_CONTROL_SHUTDOWN, 0),
              -25);
    ASSERT_EQ(ZE_instance_controlW(host_.c_str(), instance.c_str(), zel.c_str(),
                                   ZE_INSTANCE_CONTROL_SHUTDOWN, 0),
              0);
    EXPECT_TRUE(zelclient::eventually([&] {
        struct stat st;
        return stat(("/tmp/s." + port + ".tovren").c_str(), &st) != 0;
    }));
    EXPECT_NE(ZE_instance_statusW(host_.c_str(), instance.c_str(), &status), 0);
}

} // namespace clinstlistener
