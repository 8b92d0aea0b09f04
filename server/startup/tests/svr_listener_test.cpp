// Connections through the listener to the per-connection server, as a user
// makes them: the listener program runs in the foreground with an engine
// home whose bin directory is the build tree's (so <home>/bin/tarnex is the
// server program itself), the server reaches the instance installed into
// this program's test database, and the client speaks through the public
// ZE_ calls. What is checked is what the user gets: the values the calls
// return, the server processes and the rows of the instance's process and
// lock tables.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "SvTestInstance.h"
#include "ZelClientEnv.h"
#include "dbsetup.h"
#include "zelchanl.h"
#include "zelclnt.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcreate.h"
#include "zelerror.h"
#include "zellogapi.h"
#include "zeltransport.h"

// A namespace of its own: the program's test files are compiled together.
namespace svlistener {

using namespace insttest;
// Declared by name: the program's other test files have helpers of the
// same names in their own namespaces.
using zelclient::alive;
using zelclient::Clock;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::contains;
using zelclient::eventually;
using zelclient::freeLoopbackPort;
using zelclient::ListenerRun;
using zelclient::processRows;
using zelclient::Road;
using zelclient::rows;
using zelclient::thisHost;
using zelclient::wide;

// What a user reads of the server and the instance through one connection.
struct ServerFacts {
    LONG release = 0, major = 0, minor = 0, dbms = 0, serverTime = 0;
    BOOL admin = 0;
    std::u16string user, zeldba;
};

ServerFacts readFacts(ZE_CONNECTION c) {
    ServerFacts f;
    ZE_RELEASEW rel{};
    EXPECT_EQ(ZE_connection_get_releaseW(c, &rel), 0);
    f.release = rel.release;
    f.major = rel.major;
    f.minor = rel.minor;
    LONG props = 0;
    EXPECT_EQ(ZE_connection_get_dbms_info(c, &f.dbms, &props), 0);
    WCHAR name[ZE_NAME_LEN + 1] = {0};
    EXPECT_EQ(ZE_connection_get_user_nameW(c, name), 0);
    f.user = name;
    std::memset(name, 0, sizeof name);
    EXPECT_EQ(ZE_connection_get_zeldba_nameW(c, name), 0);
    f.zeldba = name;
    EXPECT_EQ(ZE_connection_is_admin(c, &f.admin), 0);
    f.serverTime = ZE_connection_get_server_time(c);
    return f;
}

class SvListener : public ::testing::TestWithParam<Road> {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        for (const char* table : {"table_locks", "layer_locks", "state_locks", "object_locks"})
            ASSERT_TRUE(raw(std::string("DELETE FROM zel.") + table));
        listener_ = std::make_unique<ListenerRun>();
    }
    void TearDown() override { listener_.reset(); }

    ListenerRun& listener() { return *listener_; }

  private:
    std::unique_ptr<ListenerRun> listener_;
};

// Connect, read the server's release and the instance's facts, see the
// server's process row; free, and the server ends, its row with it.
TEST_P(SvListener, ConnectReadsTheServerAndFreeEndsIt) {
    Connected a = connectThrough(listener(), GetParam(), u"zel", passwordOf("zel"));
    ASSERT_EQ(a.rc, 0) << a.err.zel_error << " " << a.err.ext_error;
    ASSERT_NE(a.c, nullptr);
    const pid_t server = a.c->server_pid;
    EXPECT_GT(server, 0);
    EXPECT_TRUE(alive(server));
    EXPECT_EQ(listener().servers(), std::vector<pid_t>{server});

    ServerFacts f = readFacts(a.c);
    EXPECT_EQ(f.release, 92011);
    EXPECT_EQ(f.major, 9);
    EXPECT_EQ(f.minor, 2);
    EXPECT_EQ(f.dbms, 1); // the Oracle layer
    EXPECT_EQ(f.user, u"ZEL");
    EXPECT_EQ(f.zeldba, u"ZEL");
    EXPECT_TRUE(f.admin);
    EXPECT_LE(std::labs(static_cast<long>(f.serverTime) - static_cast<long>(time(nullptr))), 60L);
    EXPECT_EQ(a.c->server_release.release, 92011);
    EXPECT_GT(a.c->max_blob_size, 0);
    EXPECT_GT(a.c->stream_pool_size, 0);
    EXPECT_EQ(processRows(), std::vector<std::string>{std::to_string(server)});
    // The server started its log-file system as itself: the names of its
    // temporary log files carry its id in the instance.
    const std::vector<std::string> id = rows("SELECT zel_id FROM zel.process_information");
    ASSERT_EQ(id.size(), 1u);
    WCHAR made[226] = {0};
    ASSERT_EQ(ZE_log_make_nameW(a.c, made), 0);
    char tag[32];
    std::snprintf(tag, sizeof tag, "ZEL.XX%.8d_", std::stoi(id[0]));
    EXPECT_EQ(std::u16string(made).rfind(wide(tag), 0), 0u) << tag;

    EXPECT_EQ(ZE_connection_free(a.c), 0);
    EXPECT_TRUE(eventually([&] { return !alive(server); }));
    EXPECT_TRUE(processRows().empty());
    EXPECT_TRUE(listener().servers().empty());
}

// The context switches of a process's threads so far: a thread that waits
// in a system call and is not woken makes none; one that polls makes one
// at every wait or is taken off its processor now and then.
long switchesOf(pid_t pid) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(task.c_str());
    if (d == nullptr)
        return -1;
    long total = 0;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(task + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    closedir(d);
    return total;
}

// The system call a process's main thread waits in, by number; -1 when it
// runs, -2 when that cannot be read.
long waitingIn(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    if (!(in >> first))
        return -2;
    return first == "running" ? -1 : std::stol(first);
}

// A server between two requests waits in its read of the client's socket
// (on a local socket, in its wait for the socket to be readable), and makes
// no system call while the client says nothing.
TEST_P(SvListener, AnIdleServerWaitsInItsReadAndMakesNoSystemCalls) {
    Connected a = connectThrough(listener(), GetParam(), u"zel", passwordOf("zel"));
    ASSERT_EQ(a.rc, 0) << a.err.zel_error << " " << a.err.ext_error;
    const pid_t server = a.c->server_pid;
    ServerFacts f = readFacts(a.c);
    EXPECT_EQ(f.user, u"ZEL");
    const long wait = GetParam() == Road::Local ? SYS_poll : SYS_read;
    if (waitingIn(server) != -2) {
        EXPECT_TRUE(eventually([&] { return waitingIn(server) == wait; }));
    }
    const long before = switchesOf(server);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LE(switchesOf(server) - before, 2);
    if (waitingIn(server) != -2) {
        EXPECT_EQ(waitingIn(server), wait);
    }
    // It still answers, and ends when freed.
    EXPECT_EQ(readFacts(a.c).user, u"ZEL");
    EXPECT_EQ(ZE_connection_free(a.c), 0);
    EXPECT_TRUE(eventually([&] { return !alive(server); }));
}

// Two connections of one client at once, each with its own server and row.
TEST_P(SvListener, TwoConnectionsAtOnce) {
    Connected a = connectThrough(listener(), GetParam(), u"zel", passwordOf("zel"));
    ASSERT_EQ(a.rc, 0) << a.err.zel_error;
    Connected b = connectThrough(listener(), GetParam(), u"zel", passwordOf("zel"));
    ASSERT_EQ(b.rc, 0) << b.err.zel_error;
    EXPECT_NE(a.c->server_pid, b.c->server_pid);
    EXPECT_EQ(listener().servers().size(), 2u);
    EXPECT_EQ(readFacts(b.c).user, u"ZEL");
    EXPECT_EQ(readFacts(a.c).release, 92011);
    std::vector<std::string> both = processRows();
    EXPECT_EQ(both.size(), 2u);
    EXPECT_TRUE(contains(both, std::to_string(a.c->server_pid)));
    EXPECT_TRUE(contains(both, std::to_string(b.c->server_pid)));
    const pid_t first = a.c->server_pid, second = b.c->server_pid;
    EXPECT_EQ(ZE_connection_free(a.c), 0);
    // The other connection goes on serving.
    EXPECT_TRUE(eventually([&] { return !alive(first); }));
    EXPECT_EQ(readFacts(b.c).release, 92011);
    EXPECT_EQ(listener().servers(), std::vector<pid_t>{second});
    EXPECT_EQ(processRows(), std::vector<std::string>{std::to_string(second)});
    EXPECT_EQ(ZE_connection_free(b.c), 0);
    EXPECT_TRUE(eventually([&] { return listener().servers().empty(); }));
    EXPECT_TRUE(processRows().empty());
}

// Two client processes connect at the same time; each reads its server's
// release and user.
TEST_P(SvListener, TwoClientProcesses) {
    const std::u16string pw = passwordOf("zel");
    int report[2][2];
    int go[2][2];
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(pipe(report[k]), 0);
        ASSERT_EQ(pipe(go[k]), 0);
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            close(report[k][0]);
            close(go[k][1]);
            Connected a = connectThrough(listener(), GetParam(), u"zel", pw);
            LONG out[3] = {a.rc, 0, 0};
            if (a.rc == 0) {
                ZE_RELEASEW rel{};
                ZE_connection_get_releaseW(a.c, &rel);
                out[1] = rel.release;
                out[2] = a.c->server_pid;
            }
            CH_writen(report[k][1], out, sizeof out);
            // Both stay connected until the parent has seen both.
            char byte;
            CH_readn(go[k][0], &byte, 1);
            int freed = a.rc == 0 ? ZE_connection_free(a.c) : 0;
            _exit(freed == 0 ? 0 : 1);
        }
        close(report[k][1]);
        close(go[k][0]);
    }
    LONG got[2][3] = {};
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(CH_readn(report[k][0], got[k], sizeof got[k]), static_cast<long>(sizeof got[k]));
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(got[k][0], 0);
        EXPECT_EQ(got[k][1], 92011);
    }
    std::vector<std::string> both = processRows();
    EXPECT_EQ(both.size(), 2u);
    EXPECT_TRUE(contains(both, std::to_string(got[0][2])));
    EXPECT_TRUE(contains(both, std::to_string(got[1][2])));
    for (int k = 0; k < 2; ++k) {
        CH_writen(go[k][1], "g", 1);
        int status = 0;
        EXPECT_EQ(waitpid(kids[k], &status, 0), kids[k]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        close(report[k][0]);
        close(go[k][1]);
    }
    EXPECT_TRUE(eventually([&] { return listener().servers().empty(); }));
    EXPECT_TRUE(processRows().empty());
}

// A server killed outright leaves its process row and its locks; the next
// server to start purges them.
TEST_P(SvListener, KilledServerIsPurgedByTheNextStart) {
    auto zelSessions = [] {
        return rows("SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND "
                    "usename = 'zel'")
            .size();
    };
    const size_t before = zelSessions();
    Connected a = connectThrough(listener(), GetParam(), u"zel", passwordOf("zel"));
    ASSERT_EQ(a.rc, 0) << a.err.zel_error;
    const pid_t killed = a.c->server_pid;
    std::vector<std::string> ids = rows("SELECT zel_id FROM zel.process_information WHERE "
                                        "server_id = " +
                                        std::to_string(killed));
    ASSERT_EQ(ids.size(), 1u);
    const std::string id = ids[0];
    // Locks the server holds (its lock commands come later; the rows are
    // what they write).
    ASSERT_TRUE(raw("INSERT INTO zel.table_locks VALUES (" + id + ", 1, 'E')"));
    ASSERT_TRUE(raw("INSERT INTO zel.layer_locks VALUES (" + id + ", 2, 'N', 'E', 0, 0, 1, 1)"));
    ASSERT_TRUE(raw("INSERT INTO zel.object_locks VALUES (" + id + ", 3, 1, 0, 'N', 'E')"));

    ASSERT_EQ(kill(killed, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return !alive(killed); }));
    // Its database session ends with it (and with the session the lock
    // that marks the connection alive).
    ASSERT_TRUE(eventually([&] { return zelSessions() <= before; }));
    EXPECT_EQ(processRows(), std::vector<std::string>{std::to_string(killed)});

    Connected b = connectThrough(listener(), GetParam(), u"zel", passwordOf("zel"));
    ASSERT_EQ(b.rc, 0) << b.err.zel_error;
    EXPECT_EQ(processRows(), std::vector<std::string>{std::to_string(b.c->server_pid)});
    for (const char* table : {"table_locks", "layer_locks", "object_locks"})
        EXPECT_TRUE(
            rows(std::string("SELECT zel_id FROM zel.") + table + " WHERE zel_id = " + id).empty())
            << table;
    EXPECT_EQ(readFacts(b.c).release, 92011);
    EXPECT_EQ(ZE_connection_free(b.c), 0);
    // The client of the killed server frees what it holds.
    ZE_connection_free(a.c);
    EXPECT_TRUE(eventually([&] { return listener().servers().empty(); }));
    EXPECT_TRUE(processRows().empty());
}

// A client that vanishes (killed outright) ends its server, and the server
// takes its process row and locks with it.
TEST_P(SvListener, VanishedClientEndsItsServer) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const std::u16string pw = passwordOf("zel");
    pid_t client = fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        close(report[0]);
        Connected a = connectThrough(listener(), GetParam(), u"zel", pw);
        LONG server = a.rc == 0 ? a.c->server_pid : 0;
        CH_writen(report[1], &server, sizeof server);
        pause(); // until killed
        _exit(0);
    }
    close(report[1]);
    LONG server = 0;
    EXPECT_EQ(CH_readn(report[0], &server, sizeof server), static_cast<long>(sizeof server));
    close(report[0]);
    ASSERT_GT(server, 0);
    EXPECT_EQ(processRows(), std::vector<std::string>{std::to_string(server)});
    std::vector<std::string> ids = rows(
        "SELECT zel_id FROM zel.process_information WHERE server_id = " + std::to_string(server));
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_TRUE(raw("INSERT INTO zel.table_locks VALUES (" + ids[0] + ", 1, 'E')"));
    kill(client, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(client, &status, 0), client);
    EXPECT_TRUE(eventually([&] { return !alive(static_cast<pid_t>(server)); }));
    EXPECT_TRUE(eventually([&] { return processRows().empty(); }));
    EXPECT_TRUE(rows("SELECT zel_id FROM zel.table_locks").empty());
}

// A wrong password: -9 to the client, and no server, row or socket left.
TEST_P(SvListener, WrongPasswordLeavesNothing) {
    Connected a = connectThrough(listener(), GetParam(), u"zel", u"not the password");
    EXPECT_EQ(a.rc, ZE_LOGIN_NOT_ALLOWED);
    EXPECT_EQ(a.c, nullptr);
    EXPECT_EQ(a.err.zel_error, ZE_LOGIN_NOT_ALLOWED);
    EXPECT_TRUE(eventually([&] { return listener().servers().empty(); }));
    EXPECT_TRUE(processRows().empty());
    // The right password right after it is served.
    Connected b = connectThrough(listener(), GetParam(), u"zel", passwordOf("zel"));
    ASSERT_EQ(b.rc, 0) << b.err.zel_error;
    EXPECT_EQ(ZE_connection_free(b.c), 0);
}

// A server killed outright cannot remove its private temporary directory
// (named by its process id, with the link <home>/tmp/zeltmp.<pid> to it):
// the listener that reaps it removes the directory, the files left in it and
// the link. A server that ends in order removes its own.
TEST_P(SvListener, AKilledServersTemporaryDirectoryGoesWhenTheListenerReapsIt) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "freed");
        Connected a = connectThrough(listener(), GetParam(), u"zel", passwordOf("zel"));
        ASSERT_EQ(a.rc, 0) << a.err.zel_error;
        const pid_t server = a.c->server_pid;
        const std::string link = listener().home() + "/tmp/zeltmp." + std::to_string(server);
        char target[4096] = "";
        ASSERT_TRUE(eventually([&] {
            return readlink(link.c_str(), target, sizeof target - 1) > 0;
        })) << link;
        const std::string dir = target;
        const std::string name = dir.substr(dir.rfind('/') + 1);
        EXPECT_EQ(name.rfind("zeltmp" + std::to_string(server) + "_", 0), 0u) << name;
        struct stat st;
        ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // A temporary file of a large value the server was writing.
        std::ofstream(dir + "/zelAbC123") << "half a value";
        if (killed) {
            ASSERT_EQ(kill(server, SIGKILL), 0);
        } else {
            std::remove((dir + "/zelAbC123").c_str()); // the server's own clean-up
            EXPECT_EQ(ZE_connection_free(a.c), 0);
            a.c = nullptr;
        }
        EXPECT_TRUE(eventually([&] { return !alive(server); }));
        EXPECT_TRUE(eventually([&] { return stat(dir.c_str(), &st) != 0; })) << dir;
        EXPECT_TRUE(eventually([&] { return lstat(link.c_str(), &st) != 0; })) << link;
        if (a.c != nullptr)
            ZE_connection_free(a.c);
    }
    EXPECT_TRUE(eventually([&] { return listener().servers().empty(); }));
}

// A refused login is logged by its server with the client's address: the
// loopback address over TCP, the local user over the local socket.
TEST_P(SvListener, ARefusedLoginIsLoggedWithTheClientsAddress) {
    Connected a = connectThrough(listener(), GetParam(), u"zel", u"not the password");
    EXPECT_EQ(a.rc, ZE_LOGIN_NOT_ALLOWED);
    const std::string from = GetParam() == Road::Tcp
                                 ? std::string("from 127.0.0.1 refused")
                                 : "from local user " + std::to_string(geteuid()) + " refused";
    auto logged = [&] {
        std::string text;
        if (DIR* d = opendir((listener().home() + "/etc").c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n.size() > 4 && n.compare(n.size() - 4, 4, ".log") == 0) {
                    std::ifstream in(listener().home() + "/etc/" + n);
                    text += std::string(std::istreambuf_iterator<char>(in), {});
                }
            }
            closedir(d);
        }
        return text;
    };
    EXPECT_TRUE(eventually([&] {
        return logged().find("Connection of zel " + from + " (-9)") != std::string::npos;
    })) << logged();
    EXPECT_TRUE(eventually([&] { return listener().servers().empty(); }));
}

// The server form of the instance text, "zel:" server ":" instance "/"
// database with NAME=value items, as the metadata tools make it: the
// listener of the named instance on the named server is reached (the
// server argument is overruled), and the items stay out of the process's
// environment. Without the "/" the instance is not taken from the text: the
// environment's instance is used.
TEST_P(SvListener, TheServerFormOfTheInstanceReachesItsListener) {
    const std::string host = GetParam() == Road::Tcp ? "localhost" : thisHost();
    const std::string port = listener().port();
    const std::string items = ";NLS_LANG=AMERICAN_AMERICA.UTF8;DB2CODEPAGE=1208";
    ASSERT_EQ(std::getenv("DB2CODEPAGE"), nullptr);
    const struct {
        std::string text, environment;
    } cases[] = {
        {"zel:" + host + ":" + port + "/" + items, ""},
        {"zel://" + host + ":" + port + "/zel/" + items, ""},
        {"ZEL:" + host + ":" + port + "/", ""},
        {"zel:" + host + ":no_such_instance" + items, port},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.environment.empty())
            setenv("ZELINSTANCE", c.environment.c_str(), 1);
        ZE_ERRORW err{};
        ZE_CONNECTION conn = nullptr;
        const int rc = ZE_connection_createW(u"no-such-host.invalid", wide(c.text).c_str(), nullptr,
                                             u"zel", passwordOf("zel").c_str(), &err, &conn);
        unsetenv("ZELINSTANCE");
        ASSERT_EQ(rc, 0) << err.zel_error << " " << oradrv::toUtf8(err.err_msg1);
        ASSERT_NE(conn, nullptr);
        EXPECT_EQ(readFacts(conn).user, u"ZEL");
        EXPECT_EQ(listener().servers(), std::vector<pid_t>{conn->server_pid});
        EXPECT_STREQ(conn->server_name, host.c_str());
        EXPECT_STREQ(conn->instance_name, port.c_str());
        EXPECT_EQ(std::getenv("DB2CODEPAGE"), nullptr);
        EXPECT_EQ(ZE_connection_free(conn), 0);
        EXPECT_TRUE(eventually([&] { return listener().servers().empty(); }));
    }
}

// The listener's two rounds done by hand, as the client library does them:
// the probe, then the connect request with the scrambled password. The
// listener's final answer (the server's port, token and process id).
ZES_OPEN_RES askListener(const ListenerRun& l, Road road, const std::u16string& password) {
    ZES_OPEN_RES ans{};
    ans.status = -1;
    int fd = -1;
    struct sockaddr_storage addr;
    socklen_t len = 0;
    if (road == Road::Local) {
        EXPECT_EQ(
            ZES_make_unix_socket_addr(("/tmp/s." + l.port() + ".tovren").c_str(), &addr, &len), 0);
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    } else {
        EXPECT_EQ(ZES_make_inet_socket_addr(std::stoi(l.port()), "127.0.0.1", &addr, &len), 0);
        fd = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    if (fd < 0 || connect(fd, reinterpret_cast<struct sockaddr*>(&addr), len) != 0) {
        ADD_FAILURE() << "no listener";
        if (fd >= 0)
            close(fd);
        return ans;
    }
    ZES_REQ4IO req{};
    req.flavour = 5; // the socket channel
    std::snprintf(req.sysname, sizeof req.sysname, "Linux");
    std::snprintf(req.nodename, sizeof req.nodename, "safetynode");
    std::snprintf(req.database, sizeof req.database, "zel");
    req.phase = 1;
    std::snprintf(req.user, sizeof req.user, "zel");
    std::snprintf(req.password, sizeof req.password, "%d_1_1", static_cast<int>(getpid()));
    req.release = ZE_CLIENT_RELEASE;
    ZES_OPEN_RES probe{};
    if (ZES_send_xdr_request(fd, &req) != 0 || ZES_retrieve_xdr_result(fd, &probe) != 0 ||
        probe.status != 0) {
        ADD_FAILURE() << "probe refused";
        close(fd);
        return ans;
    }
    req.phase = 0;
    std::snprintf(req.database, sizeof req.database, "zel;UTF-8;;en_US");
    const std::string pw = oradrv::toUtf8(password);
    EXPECT_GT(ZES_string_repack(pw.c_str(), 92011, req.password, sizeof req.password), 0);
    if (ZES_send_xdr_request(fd, &req) != 0 || ZES_retrieve_xdr_result(fd, &ans) != 0)
        ans.status = -10;
    close(fd);
    return ans;
}

// True when the peer closes fd within 10 seconds without a byte.
bool closedByPeer(int fd) {
    struct timeval tv = {10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char byte;
    return recv(fd, &byte, 1, 0) == 0;
}

// Reads the server's opening on a connected socket (the release record)
// and ends the server with Shutdown: the release number, or 0.
LONG serveAndShutdown(int fd) {
    ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, 0, &fd, nullptr);
    if (ch == nullptr)
        return 0;
    ZE_RELEASEW rel{};
    LONG blob = 0, pool = 0;
    LONG release = 0;
    if (CH_read_release_83(ch, &rel) == 0 && CH_read_long(ch, &blob) == 0 &&
        CH_read_long(ch, &pool) == 0)
        release = rel.release;
    CH_write_command(ch, ZEL_CMD_Shutdown);
    CH_flush(ch);
    CH_destroy(ch);
    return release;
}

// The listening TCP sockets of the host on port, by their local address in
// the kernel's table ("0100007F" is 127.0.0.1).
std::vector<std::string> listeningAddresses(LONG port) {
    std::vector<std::string> out;
    char want[8];
    std::snprintf(want, sizeof want, "%04X", static_cast<unsigned>(port));
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string slot, local, remote, state;
            f >> slot >> local >> remote >> state;
            size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == want)
                out.push_back(local.substr(0, colon));
        }
    }
    return out;
}

// Over TCP the server listens on loopback only and takes only the peer that
// sends the one-time token of the listener's answer: a peer with another
// token is closed, and so is one that sends nothing while the client gets
// through.
TEST(SvListenerSafety, TcpServerOnLoopbackTakesOnlyTheTokenHolder) {
    SV_NEED_PG();
    svtest::installOnce();
    ASSERT_FALSE(HasFatalFailure());
    ListenerRun l;
    ZES_OPEN_RES ans = askListener(l, Road::Tcp, passwordOf("zel"));
    ASSERT_EQ(ans.status, 0);
    ASSERT_EQ(ans.connection_kind, 3);
    ASSERT_GT(ans.port, 0);
    ASSERT_NE(ans.listener_value2, 0);
    EXPECT_EQ(listeningAddresses(ans.port), std::vector<std::string>{"0100007F"});

    auto connectPort = [&] {
        struct sockaddr_storage addr;
        socklen_t len = 0;
        EXPECT_EQ(ZES_make_inet_socket_addr(ans.port, "127.0.0.1", &addr, &len), 0);
        int fd = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<struct sockaddr*>(&addr), len), 0);
        return fd;
    };
    auto sendToken = [](int fd, uint32_t v) {
        unsigned char t[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 24)};
        return CH_writen(fd, t, 4) == 4;
    };
    const uint32_t token = static_cast<uint32_t>(ans.listener_value2);
    int silent = connectPort();
    int wrong = connectPort();
    ASSERT_TRUE(sendToken(wrong, token + 1));
    EXPECT_TRUE(closedByPeer(wrong));
    int right = connectPort();
    ASSERT_TRUE(sendToken(right, token));
    EXPECT_EQ(serveAndShutdown(right), 92011);
    EXPECT_TRUE(closedByPeer(silent));
    close(silent);
    close(wrong);
    close(right);
    EXPECT_TRUE(eventually([&] { return !alive(ans.server_pid); }));
}

// Over the local socket the server's public name leads into a directory
// only this user may enter, another process of the same user is turned
// away, the client the listener named gets through, and the names go.
TEST(SvListenerSafety, LocalServerSocketIsPrivateToTheClient) {
    SV_NEED_PG();
    svtest::installOnce();
    ASSERT_FALSE(HasFatalFailure());
    ListenerRun l;
    ZES_OPEN_RES ans = askListener(l, Road::Local, passwordOf("zel"));
    ASSERT_EQ(ans.status, 0);
    ASSERT_EQ(ans.connection_kind, 2);
    const std::string name = "/tmp/s." + std::to_string(ans.server_pid) + ".comm";
    struct stat st;
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    ASSERT_TRUE(S_ISLNK(st.st_mode));
    char target[256] = {0};
    ASSERT_GT(readlink(name.c_str(), target, sizeof target - 1), 0);
    const std::string dir = std::string(target).substr(0, std::string(target).rfind('/'));
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    auto connectName = [&] {
        struct sockaddr_storage addr;
        socklen_t len = 0;
        EXPECT_EQ(ZES_make_unix_socket_addr(name.c_str(), &addr, &len), 0);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<struct sockaddr*>(&addr), len), 0);
        return fd;
    };
    // Another process of this user.
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        int fd = connectName();
        _exit(closedByPeer(fd) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The client the listener named: this process.
    int fd = connectName();
    // The server removes the name, then its directory.
    EXPECT_TRUE(eventually([&] { return lstat(name.c_str(), &st) != 0; }));
    EXPECT_TRUE(eventually([&] { return stat(dir.c_str(), &st) != 0; }));
    EXPECT_EQ(serveAndShutdown(fd), 92011);
    close(fd);
    EXPECT_TRUE(eventually([&] { return !alive(ans.server_pid); }));
}

// The hand tool of the README: zelinfo connects through the listener with
// the client library and prints the server's release and the instance's
// facts; the password travels in its environment.
TEST_P(SvListener, ZelinfoPrintsTheServerAndTheInstance) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string program = std::string(TARNEX_BIN_DIR) + "/zelinfo";
    const std::string host = GetParam() == Road::Tcp ? "localhost" : thisHost();
    const std::string instance =
        GetParam() == Road::Tcp ? "port:" + listener().port() : listener().port();
    const std::string secret = "ZELPASSWORD=" + oradrv::toUtf8(passwordOf("zel"));
    std::vector<const char*> envp;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ZELPASSWORD=", 12) != 0)
            envp.push_back(*e);
    envp.push_back(secret.c_str());
    envp.push_back(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        const char* argv[] = {program.c_str(), host.c_str(), instance.c_str(), nullptr};
        execve(program.c_str(), const_cast<char* const*>(argv),
               const_cast<char* const*>(envp.data()));
        _exit(127);
    }
    close(out[1]);
    std::string printed;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        printed.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    for (const char* line : {"server release:         9.2.0 (92011) ", "database kind:          1 ",
                             "connected user:         ZEL (the instance's administrator)\n",
                             "instance administrator: ZEL\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    EXPECT_TRUE(eventually([&] { return listener().servers().empty(); }));
    EXPECT_TRUE(processRows().empty());
}

// A server that cannot open its database: the client gets the engine's
// code with the database's own error and texts, through the listener.
TEST(SvListenerRefusal, TheDatabasesErrorReachesTheClient) {
    SV_NEED_PG();
    svtest::installOnce();
    ASSERT_FALSE(HasFatalFailure());
    ListenerRun l("no_such_database");
    for (Road road : {Road::Tcp, Road::Local}) {
        Connected a = connectThrough(l, road, u"zel", passwordOf("zel"));
        EXPECT_EQ(a.rc, ZE_DBMS_ERROR);
        EXPECT_EQ(a.c, nullptr);
        EXPECT_EQ(a.err.zel_error, ZE_DBMS_ERROR);
        EXPECT_GT(a.err.ext_error, 0);
        const std::u16string text = a.err.err_msg1;
        EXPECT_NE(text.find(u"no_such_database"), std::u16string::npos)
            << oradrv::toUtf8(text) << " / " << oradrv::toUtf8(a.err.err_msg2);
    }
    EXPECT_TRUE(eventually([&] { return l.servers().empty(); }));
}

INSTANTIATE_TEST_SUITE_P(Roads, SvListener, ::testing::Values(Road::Tcp, Road::Local),
                         [](const ::testing::TestParamInfo<Road>& i) {
                             return i.param == Road::Tcp ? std::string("LoopbackTcp")
                                                         : std::string("LocalSocket");
                         });

} // namespace svlistener
