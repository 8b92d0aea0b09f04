#include <fcntl.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ZelTestDir.h"
#include "ZelTestListener.h"
#include "xdr_chanl.h"
#include "zelchanl.h"
#include "zelclnt.h"
#include "zelconfig.h"
#include "zelcreate.h"
#include "zelerror.h"

using zeltest::binDir;
using zeltest::freePort;
using zeltest::Listener;

namespace {

std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

void createAndFree(const std::u16string& server, const std::u16string& instance) {
    ZE_ERRORW err;
    ZE_CONNECTION c = nullptr;
    int rc = ZE_connection_createW(server.c_str(), instance.c_str(), nullptr, u"scott", u"tiger",
                                   &err, &c);
    ASSERT_EQ(rc, 0) << err.zel_error;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->server_release.release, 92011);
    EXPECT_EQ(std::u16string(c->server_release.desc), u"9.2 test server");
    EXPECT_EQ(c->max_blob_size, 1000000);
    EXPECT_EQ(c->stream_pool_size, 6);
    EXPECT_GT(c->server_pid, 0);
    EXPECT_EQ(ZES_any_connections(), 0);
    pid_t server_pid = c->server_pid;
    EXPECT_EQ(ZE_connection_free(c), 0);
    // The server ends on Shutdown.
    for (int i = 0; i < 100 && kill(server_pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(kill(server_pid, 0), 0);
}

} // namespace

TEST(ZelConnect, ThroughListenerOverTcp) {
    Listener listener;
    createAndFree(u"localhost", wide("port:" + listener.port()));
}

TEST(ZelConnect, ThroughListenerOverLocalSocket) {
    Listener listener;
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    createAndFree(wide(host), wide(listener.port() + ":zel"));
}

// A second listener of a port that a listener serves does not start and
// leaves the first one its local socket: connections of that port keep
// reaching the first listener's servers.
TEST(ZelConnect, ASecondListenerOfAServedPortLeavesTheFirstItsSocket) {
    Listener first;
    ZelTestDir home;
    std::filesystem::create_directories(home.path() + "/bin");
    std::filesystem::create_symlink(zeltest::binDir() + "/zeltestsrv", home.path() + "/bin/tarnex");
    const std::string program = zeltest::binDir() + "/pelmox";
    pid_t second = fork();
    if (second == 0) {
        int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 2);
        execl(program.c_str(), program.c_str(), "-f", home.path().c_str(), first.port().c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_TRUE(zeltest::holdsSocket(first.pid(), "/tmp/s." + first.port() + ".tovren"));
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    createAndFree(wide(host), wide(first.port() + ":zel"));
    createAndFree(u"localhost", wide("port:" + first.port()));
}

// A client that asks for the XDR flavour gets an XDR channel from the
// listener and the server it starts, and talks to that server over it.
TEST(ZelConnect, ThroughListenerWithTheXdrFlavour) {
    Listener listener;
    setenv("ZELFORCEXDR", "1", 1);
    ZE_ERRORW err;
    ZE_CONNECTION c = nullptr;
    std::u16string inst = wide("port:" + listener.port());
    int rc =
        ZE_connection_createW(u"localhost", inst.c_str(), nullptr, u"scott", u"tiger", &err, &c);
    unsetenv("ZELFORCEXDR");
    ASSERT_EQ(rc, 0) << err.zel_error;
    EXPECT_EQ(c->channel_kind, CH_KIND_XDR);
    EXPECT_NE(CH_get_xdr(c->channel), nullptr);
    EXPECT_EQ(c->server_release.release, 92011);
    EXPECT_EQ(std::u16string(c->server_release.desc), u"9.2 test server");
    EXPECT_EQ(c->max_blob_size, 1000000);
    EXPECT_EQ(c->stream_pool_size, 6);
    pid_t server_pid = c->server_pid;
    EXPECT_EQ(ZE_connection_free(c), 0);
    // The server reads the shutdown over the XDR channel and ends.
    for (int i = 0; i < 100 && kill(server_pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(kill(server_pid, 0), 0);
}

TEST(ZelConnect, NarrowEntryAndPing) {
    Listener listener;
    EXPECT_EQ(ZES_ping_tovren("localhost", ("port:" + listener.port()).c_str()), 0);
    ZE_ERROR err;
    ZE_CONNECTION c = nullptr;
    ASSERT_EQ(ZE_connection_create("localhost", ("port:" + listener.port()).c_str(), nullptr,
                                   "scott", "tiger", &err, &c),
              0);
    EXPECT_EQ(ZE_connection_free(c), 0);
}

TEST(ZelConnect, NoListener) {
    ZE_ERRORW err;
    ZE_CONNECTION c = nullptr;
    std::u16string inst = wide("port:" + std::to_string(freePort()));
    setenv("ZELATTEMPTS", "1", 1);
    EXPECT_EQ(ZE_connection_createW(u"localhost", inst.c_str(), nullptr, u"u", u"p", &err, &c),
              ZE_ZEL_NOT_RUNNING);
    unsetenv("ZELATTEMPTS");
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(err.zel_error, ZE_ZEL_NOT_RUNNING);
}

// No instance in the argument or the environment: the default instance,
// unknown to the services database, is looked for at the listener's port,
// not refused as an unknown service.
TEST(ZelConnect, TheDefaultInstanceFallsBackToTheListenersPort) {
    const char* was = std::getenv("ZELINSTANCE");
    const std::string saved = was != nullptr ? was : "";
    unsetenv("ZELINSTANCE");
    setenv("ZELATTEMPTS", "1", 1);
    ZE_ERRORW err;
    ZE_CONNECTION c = nullptr;
    const int rc = ZE_connection_createW(u"localhost", nullptr, nullptr, u"u", u"p", &err, &c);
    unsetenv("ZELATTEMPTS");
    if (!saved.empty())
        setenv("ZELINSTANCE", saved.c_str(), 1);
    EXPECT_NE(rc, ZE_SVC_NOT_FOUND);
    if (c != nullptr)
        ZE_connection_free(c);
}

TEST(ZelConnect, RetryWithTheThreeOhProtocol) {
    // This listener answers every request of another release with a frame of
    // length 1; the client then repeats both rounds with release 3020.
    Listener listener("-3");
    ZE_ERRORW err;
    ZE_CONNECTION c = nullptr;
    std::u16string inst = wide("port:" + listener.port());
    ASSERT_EQ(
        ZE_connection_createW(u"localhost", inst.c_str(), nullptr, u"scott", u"tiger", &err, &c), 0)
        << err.zel_error;
    EXPECT_EQ(c->server_release.release, 92011);
    EXPECT_EQ(c->max_blob_size, 1000000);
    EXPECT_EQ(c->stream_pool_size, 0); // not sent on the 3.0 protocol
    EXPECT_EQ(ZE_connection_free(c), 0);
}

namespace {

// Writes a frame of the given length field and body to one end of a socket
// pair and lets the client code read it from the other.
int zelAnswerFrom(int32_t length, const std::string& body, ZES_OPEN_RES* ans) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        return 99;
    unsigned char head[4] = {
        static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
        static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    if (write(sv[1], head, 4) != 4 || (!body.empty() && write(sv[1], body.data(), body.size()) < 0))
        return 98;
    shutdown(sv[1], SHUT_WR);
    int rc = ZES_retrieve_xdr_result(sv[0], ans);
    close(sv[0]);
    close(sv[1]);
    return rc;
}

std::string zelXdrInts(std::initializer_list<int32_t> values) {
    std::string out;
    for (int32_t v : values) {
        uint32_t u = static_cast<uint32_t>(v);
        out += static_cast<char>(u >> 24);
        out += static_cast<char>(u >> 16);
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u);
    }
    return out;
}

std::string zelXdrString(const std::string& s) {
    std::string out = zelXdrInts({static_cast<int32_t>(s.size())}) + s;
    while (out.size() % 4 != 0)
        out += '\0';
    return out;
}

} // namespace

TEST(ZelListenerFrames, AnswerFramesAsTheyArrive) {
    ZES_OPEN_RES ans;
    EXPECT_EQ(zelAnswerFrom(1, "x", &ans), ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_EQ(zelAnswerFrom(1069, std::string(1069, '\0'), &ans), -1);
    EXPECT_EQ(zelAnswerFrom(-4, "", &ans), -1);
    EXPECT_EQ(zelAnswerFrom(40, "short", &ans), ZE_NET_FAILURE);
    // The current form: thirteen fields.
    std::string body = zelXdrInts({0, 4711, 0, 92011, 5678, 0, 0, 3, 0, -51, 942}) +
                       zelXdrString("ORA-942") + zelXdrString("table missing");
    ASSERT_EQ(zelAnswerFrom(static_cast<int32_t>(body.size()), body, &ans), 0);
    EXPECT_EQ(ans.server_pid, 4711);
    EXPECT_EQ(ans.server_release, 92011);
    EXPECT_EQ(ans.port, 5678);
    EXPECT_EQ(ans.connection_kind, 3);
    EXPECT_EQ(ans.zel_error, -51);
    EXPECT_EQ(ans.ext_error, 942);
    EXPECT_STREQ(ans.msg1, "ORA-942");
    EXPECT_STREQ(ans.msg2, "table missing");
    // An older listener sends nine fields: the status is the engine code.
    body = zelXdrInts({-51, 1, 0, 83001, 0, 0, 0, 1, 0});
    ASSERT_EQ(zelAnswerFrom(static_cast<int32_t>(body.size()), body, &ans), 0);
    EXPECT_EQ(ans.zel_error, -51);
    EXPECT_EQ(ans.server_release, 83001);
    body = zelXdrInts({-9, 1, 0, 83001, 0, 0, 0, 1, 0});
    ASSERT_EQ(zelAnswerFrom(static_cast<int32_t>(body.size()), body, &ans), 0);
    EXPECT_EQ(ans.zel_error, -9);
    EXPECT_EQ(ans.ext_error, 0);
    EXPECT_STREQ(ans.msg1, "");
    // A message longer than its field does not decode in the current form:
    // the answer is read in the older form, without its texts.
    body = zelXdrInts({-7, 1, 0, 92011, 0, 0, 0, 1, 0, -7, 0}) +
           zelXdrString(std::string(600, 'm')) + zelXdrString("");
    ASSERT_EQ(zelAnswerFrom(static_cast<int32_t>(body.size()), body, &ans), 0);
    EXPECT_EQ(ans.zel_error, -7);
    EXPECT_STREQ(ans.msg1, "");
    // Nine fields cut short are no answer at all.
    body = zelXdrInts({0, 1, 0, 92011});
    EXPECT_EQ(zelAnswerFrom(static_cast<int32_t>(body.size()), body, &ans), -1);
}

TEST(ZelListenerFrames, SecondRecordAndTextCommand) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ZES_REQASVIO rec = {};
    rec.flavour = 7;
    std::snprintf(rec.text1, sizeof rec.text1, "one");
    std::snprintf(rec.tag, sizeof rec.tag, "tag");
    rec.value1 = -3;
    rec.value2 = 4;
    rec.flag = 1;
    std::snprintf(rec.text6, sizeof rec.text6, "%s", std::string(512, 'z').c_str());
    rec.release = 92011;
    ASSERT_EQ(ZES_send_asvxdr_request(sv[0], &rec), 0);
    ASSERT_EQ(ZES_send_asv_command(sv[0], "status"), 0);
    EXPECT_EQ(ZES_send_asv_command(sv[0], std::string(1025, 'c').c_str()), ZE_INVALID_PARAM_VALUE);
    char head[4];
    ASSERT_EQ(read(sv[1], head, 4), 4);
    uint32_t n = (static_cast<uint32_t>(static_cast<unsigned char>(head[0])) << 24) |
                 (static_cast<unsigned char>(head[1]) << 16) |
                 (static_cast<unsigned char>(head[2]) << 8) | static_cast<unsigned char>(head[3]);
    std::string body(n, '\0');
    ASSERT_EQ(CH_readn(sv[1], &body[0], n), static_cast<long>(n));
    ZES_REQASVIO back = {};
    XDR x;
    xdrmem_create(&x, &body[0], n, XDR_DECODE);
    ASSERT_TRUE(xdr_reqasvio(&x, &back));
    xdr_destroy(&x);
    EXPECT_EQ(back.flavour, 7);
    EXPECT_STREQ(back.text1, "one");
    EXPECT_STREQ(back.tag, "tag");
    EXPECT_EQ(back.value1, -3);
    EXPECT_EQ(back.flag, 1);
    EXPECT_EQ(std::string(back.text6), std::string(512, 'z'));
    EXPECT_EQ(back.release, 92011);
    ASSERT_EQ(read(sv[1], head, 4), 4);
    char cmd[12];
    ASSERT_EQ(read(sv[1], cmd, 12), 12);
    EXPECT_EQ(std::string(cmd + 4, 6), "status");
    close(sv[0]);
    close(sv[1]);
}

TEST(ZelListenerFrames, AdministrationCommandFollowsTheRequestUnframed) {
    struct Case {
        LONG command;
        int32_t release;
    };
    for (const Case& c : {Case{ZE_ADMIN_PING, ZE_CLIENT_RELEASE},
                          Case{ZE_ADMIN_REMOTE_START, 83001}, Case{510, ZE_CLIENT_RELEASE}}) {
        SCOPED_TRACE(c.command);
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        ASSERT_EQ(ZES_tovren_command(sv[0], "zeladmin", c.command), 0);
        shutdown(sv[0], SHUT_WR);
        // The request: one frame.
        unsigned char head[4];
        ASSERT_EQ(CH_readn(sv[1], head, 4), 4);
        uint32_t n = (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) |
                     (uint32_t{head[2]} << 8) | head[3];
        ASSERT_LE(n, 4096u);
        std::string body(n, '\0');
        ASSERT_EQ(CH_readn(sv[1], &body[0], n), static_cast<long>(n));
        ZES_REQ4IO req = {};
        XDR x;
        xdrmem_create(&x, &body[0], n, XDR_DECODE);
        ASSERT_TRUE(xdr_req4io(&x, &req));
        EXPECT_EQ(xdr_getpos(&x), n);
        xdr_destroy(&x);
        EXPECT_EQ(req.flavour, -1);
        EXPECT_EQ(req.phase, 1);
        EXPECT_STREQ(req.user, "zeladmin");
        EXPECT_STREQ(req.password, "");
        EXPECT_STREQ(req.database, "");
        EXPECT_EQ(req.release, c.release);
        // Then the command code alone: four bytes in XDR order, the reader
        // takes it, and nothing else follows.
        unsigned char rest[8];
        ASSERT_EQ(recv(sv[1], rest, sizeof rest, MSG_PEEK), 4);
        uint32_t u = static_cast<uint32_t>(c.command);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(rest), 4),
                  std::string({static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                               static_cast<char>(u >> 8), static_cast<char>(u)}));
        LONG command = -1;
        EXPECT_EQ(ZES_get_admin_command(sv[1], &command), 0);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(read(sv[1], rest, 1), 0);
        close(sv[0]);
        close(sv[1]);
    }
}

namespace {

// A copy of the listener program in a temporary engine home, started by the
// client library itself, and stopped at the end through its local socket.
class StartedHome {
  public:
    StartedHome() {
        std::filesystem::create_directories(home_.path() + "/bin");
        std::filesystem::copy_file(binDir() + "/pelmox", home_.path() + "/bin/pelmox");
        std::filesystem::create_symlink(binDir() + "/zeltestsrv", home_.path() + "/bin/tarnex");
        port_ = std::to_string(freePort());
    }
    ~StartedHome() { stop(); }
    void stop() {
        int fd = -1;
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        if (S_connect_to_tovren(host, port_.c_str(), 1, &fd) == 0) {
            ZES_tovren_command(fd, "zel", ZE_ADMIN_STOP);
            close(fd);
        }
        std::string sock = "/tmp/s." + port_ + ".tovren";
        for (int i = 0; i < 100 && std::filesystem::exists(sock); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string& home() const { return home_.path(); }
    const std::string& port() const { return port_; }

  private:
    ZelTestDir home_;
    std::string port_;
};

} // namespace

TEST(ZelStartListener, StartsTheHomesListenerWithoutAShell) {
    StartedHome h;
    ASSERT_EQ(ZES_start_tovrenA(h.home().c_str(), "adminpw", h.port().c_str()), 0);
    std::string inst = "port:" + h.port();
    EXPECT_EQ(ZES_ping_tovren("localhost", inst.c_str()), 0);
    // The listener holds the administrator's password it was started with.
    EXPECT_EQ(ZES_start_remote_tovren("localhost", inst.c_str(), "adminpw"), 0);
    EXPECT_EQ(ZES_start_remote_tovren("localhost", inst.c_str(), "wrong"), ZE_LOGIN_NOT_ALLOWED);
    ZE_ERROR err;
    ZE_CONNECTION c = nullptr;
    ASSERT_EQ(ZE_connection_create("localhost", inst.c_str(), nullptr, "scott", "tiger", &err, &c),
              0);
    EXPECT_EQ(ZE_connection_free(c), 0);
    h.stop();
    EXPECT_FALSE(std::filesystem::exists("/tmp/s." + h.port() + ".tovren"));
}

TEST(ZelStartListener, ListenerWithoutPasswordRefusesRemoteStart) {
    Listener listener; // started with no password on its input
    std::string inst = "port:" + listener.port();
    ASSERT_EQ(ZES_ping_tovren("localhost", inst.c_str()), 0);
    for (const char* password : {"", "adminpw", "anything"})
        EXPECT_EQ(ZES_start_remote_tovren("localhost", inst.c_str(), password),
                  ZE_LOGIN_NOT_ALLOWED)
            << password;
}

TEST(ZelStartListener, WideEntryAndRefusals) {
    StartedHome h;
    std::u16string home = wide(h.home()), port = wide(h.port());
    ASSERT_EQ(ZES_start_tovren(home.c_str(), u"pw", port.c_str()), 0);
    EXPECT_EQ(ZES_ping_tovren("localhost", ("port:" + h.port()).c_str()), 0);
    h.stop();

    ZES_unsetenv("ZELHOME");
    EXPECT_EQ(ZES_start_tovrenA(nullptr, "pw", "1"), ZE_NO_ZELHOME);
    EXPECT_EQ(ZES_start_tovrenA((h.home() + "/bin/pelmox").c_str(), "pw", "1"), ZE_INVALID_PATH);
    ZelTestDir empty;
    EXPECT_EQ(ZES_start_tovrenA(empty.path().c_str(), "pw", "1"), ZE_NO_PELMOX);
    if (getuid() == 0) {
        // A home the caller does not own: refused before anything starts.
        ASSERT_EQ(chown(h.home().c_str(), 65534, 65534), 0);
        EXPECT_EQ(ZES_start_tovrenA(h.home().c_str(), "pw", h.port().c_str()),
                  ZE_LOGIN_NOT_ALLOWED);
        EXPECT_FALSE(std::filesystem::exists("/tmp/s." + h.port() + ".tovren"));
        ASSERT_EQ(chown(h.home().c_str(), 0, 0), 0);
    }
}

TEST(ZelStartListener, RemoteStartThroughTheStarter) {
    StartedHome h;
    // The starter, with the administrator's password on its input.
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    pid_t starter = fork();
    if (starter == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        std::string program = h.home() + "/bin/pelmox";
        execl(program.c_str(), program.c_str(), "-g", "-f", h.home().c_str(), h.port().c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    char scrambled[64];
    int n = ZES_string_repack("adminpw", 92011, scrambled, sizeof scrambled);
    ASSERT_GT(n, 0);
    int32_t len = n;
    ASSERT_EQ(write(in[1], &len, 4), 4);
    ASSERT_EQ(write(in[1], scrambled, static_cast<size_t>(n)), n);
    close(in[1]);
    // Wait until the starter holds its datagram port.
    for (int i = 0; i < 200; ++i) {
        int probe = socket(AF_INET, SOCK_DGRAM, 0);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(std::stoi(h.port())));
        bool taken = bind(probe, reinterpret_cast<struct sockaddr*>(&a), sizeof a) != 0;
        close(probe);
        if (taken)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string inst = "port:" + h.port();
    setenv("ZELATTEMPTS", "1", 1);
    int rc = ZES_start_remote_tovren("localhost", inst.c_str(), "adminpw");
    unsetenv("ZELATTEMPTS");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ZES_ping_tovren("localhost", inst.c_str()), 0);
    EXPECT_EQ(ZES_start_remote_tovren("localhost", inst.c_str(), "nope"), ZE_LOGIN_NOT_ALLOWED);
    h.stop();
    kill(starter, SIGTERM);
    int status = 0;
    waitpid(starter, &status, 0);
}

namespace {

int tcpTo(const std::string& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in in = {};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<struct sockaddr*>(&in), sizeof in) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The processes whose parent is the given one.
int childCount(pid_t parent) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Any process may end while the list is read: its entry is skipped.
        std::string stat;
        try {
            stat = ZelTestDir::read(e.path().string() + "/stat");
        } catch (const std::exception&) {
            continue;
        }
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
            state != 'Z')
            ++n;
    }
    return n;
}

// Sends the first request of a connection and reads the listener's answer.
int probe(int fd, ZES_OPEN_RES* ans) {
    ZES_REQ4IO req = {};
    req.flavour = 5;
    req.phase = 1;
    std::snprintf(req.user, sizeof req.user, "zel");
    req.release = ZE_CLIENT_RELEASE;
    int rc = ZES_send_xdr_request(fd, &req);
    return rc != 0 ? rc : ZES_retrieve_xdr_result(fd, ans);
}

// Sends the connect request (the second request of a connection) as user
// scott with the given password.
int sendConnect(int fd, const char* password) {
    ZES_REQ4IO req = {};
    req.flavour = 5;
    req.phase = 0;
    std::snprintf(req.database, sizeof req.database, "zel;;;");
    std::snprintf(req.user, sizeof req.user, "scott");
    std::snprintf(req.password, sizeof req.password, "%s", password);
    req.release = ZE_CLIENT_RELEASE;
    return ZES_send_xdr_request(fd, &req);
}

int connectAndFree(const char* host, const std::string& instance) {
    ZE_ERROR err;
    ZE_CONNECTION c = nullptr;
    int rc = ZE_connection_create(host, instance.c_str(), nullptr, "scott", "tiger", &err, &c);
    if (rc == 0)
        rc = c->server_release.release == 92011 ? ZE_connection_free(c) : -1;
    return rc;
}

} // namespace

TEST(ZelListenerLoad, IdleAndSlowConnectionsDoNotStopAValidClient) {
    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
    getrlimit(RLIMIT_NOFILE, &rl);
    const size_t idle = std::min<size_t>(1000, rl.rlim_cur > 400 ? rl.rlim_cur - 300 : 0);
    Listener listener(std::vector<std::string>{"-c", "4"});
    std::vector<int> held;
    for (size_t i = 0; i < idle; ++i) {
        int fd = tcpTo(listener.port());
        ASSERT_GE(fd, 0) << i;
        held.push_back(fd);
    }
    // Slow clients: part of a frame's length, or a length and part of its body.
    for (int i = 0; i < 100; ++i) {
        int fd = tcpTo(listener.port());
        ASSERT_GE(fd, 0);
        const unsigned char part[] = {0, 0, 0, 40, 0, 0};
        ASSERT_EQ(write(fd, part, 1 + i % 6), 1 + i % 6);
        held.push_back(fd);
    }
    // None of them holds a process, and a client is served over TCP and the
    // local socket.
    EXPECT_EQ(childCount(listener.pid()), 0);
    EXPECT_EQ(connectAndFree("localhost", "port:" + listener.port()), 0);
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(connectAndFree(host, listener.port() + ":zel"), 0);
    for (int fd : held)
        close(fd);
}

TEST(ZelListenerLoad, SilentAndMalformedConnectionsAreClosed) {
    Listener listener(std::vector<std::string>{"-t", "1"});
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"silent", ""},
        {"half a length", std::string("\0\0", 2)},
        {"a body cut short", std::string("\0\0\0\x10zz", 6)},
        {"length 0", std::string("\0\0\0\0", 4)},
        {"length past the request's size", std::string("\0\0\x10\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = tcpTo(listener.port());
        ASSERT_GE(fd, 0);
        struct timeval guard = {120, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        if (!c.bytes.empty()) {
            ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()),
                      static_cast<ssize_t>(c.bytes.size()));
        }
        char b;
        EXPECT_EQ(read(fd, &b, 1), 0); // closed by the listener, with no answer
        close(fd);
    }
    EXPECT_EQ(connectAndFree("localhost", "port:" + listener.port()), 0);
}

TEST(ZelListenerLoad, ClientsServedAtOnceAreBounded) {
    Listener listener(std::vector<std::string>{"-c", "3", "-t", "300"});
    // Clients whose servers take their time to start: three are being
    // served, the others hear at once, after their probe, that there is no
    // room.
    std::vector<int> slow;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        int fd = tcpTo(listener.port());
        ASSERT_GE(fd, 0);
        ZES_OPEN_RES ans = {};
        ASSERT_EQ(probe(fd, &ans), 0);
        EXPECT_EQ(ans.status, 0);
        EXPECT_STREQ(ans.msg1, "ZELCHARSET");
        ASSERT_EQ(sendConnect(fd, "slow"), 0);
        if (i < 3) {
            slow.push_back(fd);
            // The listener has taken the request before the next comes.
            for (int k = 0; k < 100 && childCount(listener.pid()) < i + 1; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            ASSERT_EQ(ZES_retrieve_xdr_result(fd, &ans), 0);
            EXPECT_EQ(ans.status, ZE_MAX_CONNECTIONS);
            close(fd);
        }
    }
    EXPECT_EQ(connectAndFree("localhost", "port:" + listener.port()), ZE_MAX_CONNECTIONS);
    // Their servers start; their places serve others.
    for (int fd : slow) {
        ZES_OPEN_RES ans = {};
        EXPECT_EQ(ZES_retrieve_xdr_result(fd, &ans), 0);
        EXPECT_EQ(ans.status, 0);
        close(fd);
    }
    EXPECT_EQ(connectAndFree("localhost", "port:" + listener.port()), 0);
}

// Clients that send their probe and stall hold no place: the listener
// reads the handshake itself, and a real client connects at once.
TEST(ZelListenerLoad, StalledHandshakesHoldNoPlace) {
    Listener listener(std::vector<std::string>{"-c", "4"});
    std::vector<int> stalled;
    for (int i = 0; i < 200; ++i) {
        int fd = tcpTo(listener.port());
        ASSERT_GE(fd, 0) << i;
        ZES_OPEN_RES ans = {};
        ASSERT_EQ(probe(fd, &ans), 0) << i;
        ASSERT_EQ(ans.status, 0) << i;
        stalled.push_back(fd);
    }
    // Administration requests that stall take no client's place either.
    for (int i = 0; i < 20; ++i) {
        int fd = tcpTo(listener.port());
        ZES_REQ4IO req = {};
        req.flavour = -1;
        req.release = ZE_CLIENT_RELEASE;
        ASSERT_EQ(ZES_send_xdr_request(fd, &req), 0);
        stalled.push_back(fd);
    }
    EXPECT_EQ(childCount(listener.pid()) <= 8, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connectAndFree("localhost", "port:" + listener.port()), 0);
    // Not after a stalled client's time-out (ten seconds).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (int fd : stalled)
        close(fd);
}

// Failed logins of one address are few before it waits, a short and
// growing while; the log names the address; a good login then goes through.
TEST(ZelListenerLoad, FailedLoginsOfAnAddressWaitAWhile) {
    Listener listener;
    auto attempt = [&](const char* password) {
        int fd = tcpTo(listener.port());
        ZES_OPEN_RES ans = {};
        if (fd < 0 || probe(fd, &ans) != 0 || ans.status != 0 || sendConnect(fd, password) != 0 ||
            ZES_retrieve_xdr_result(fd, &ans) != 0)
            ans.status = 1;
        close(fd);
        return ans.status;
    };
    auto counted = [&] {
        // The listener has counted the last one.
        for (int k = 0; k < 100 && childCount(listener.pid()) > 0; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(attempt("wrong"), ZE_LOGIN_NOT_ALLOWED) << i;
        counted();
    }
    // Five in a row: the address waits a second, right password or not,
    // and no server starts for it.
    EXPECT_EQ(attempt("tiger"), ZE_NOT_ACCEPTING);
    EXPECT_EQ(childCount(listener.pid()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // One more failure: two seconds.
    EXPECT_EQ(attempt("wrong"), ZE_LOGIN_NOT_ALLOWED);
    counted();
    EXPECT_EQ(attempt("tiger"), ZE_NOT_ACCEPTING);
    const std::string log = listener.log();
    EXPECT_NE(log.find("a login of scott from 127.0.0.1 was refused by its server"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("5 in a row: 127.0.0.1 waits 1 s"), std::string::npos) << log;
    EXPECT_NE(log.find("6 in a row: 127.0.0.1 waits 2 s"), std::string::npos) << log;
    // The local socket's clients are counted apart, by user.
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(connectAndFree(host, listener.port() + ":zel"), 0);
    bool through = false;
    for (int i = 0; i < 60 && !through; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        through = attempt("tiger") == 0;
    }
    EXPECT_TRUE(through);
    EXPECT_EQ(attempt("wrong"), ZE_LOGIN_NOT_ALLOWED);
}

// The listener and its servers carry no secret of the environment they
// were started with; the local socket may be reached by every local user
// whatever the umask; the instance's lock file goes with the listener when
// no server of it runs.
TEST(ZelListenerLoad, WhatTheListenerLeavesAndPassesOn) {
    setenv("ORA_TEST_ZEL_PASSWORD", "not-for-servers", 1);
    setenv("ZEL_SOME_SETTING", "kept", 1);
    const mode_t old = umask(077);
    std::string lock, sock;
    {
        Listener listener;
        umask(old);
        unsetenv("ORA_TEST_ZEL_PASSWORD");
        unsetenv("ZEL_SOME_SETTING");
        sock = "/tmp/s." + listener.port() + ".tovren";
        struct stat st;
        ASSERT_EQ(stat(sock.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u);
        auto environOf = [](pid_t pid) {
            std::string text = ZelTestDir::read("/proc/" + std::to_string(pid) + "/environ");
            std::replace(text.begin(), text.end(), '\0', '\n');
            return text;
        };
        // A server started for a client over TCP.
        int fd = tcpTo(listener.port());
        ZES_OPEN_RES ans = {};
        ASSERT_EQ(probe(fd, &ans), 0);
        ASSERT_EQ(sendConnect(fd, "tiger"), 0);
        ASSERT_EQ(ZES_retrieve_xdr_result(fd, &ans), 0);
        ASSERT_EQ(ans.status, 0);
        // Started again without them, the listener keeps its name.
        EXPECT_EQ(ZelTestDir::read("/proc/" + std::to_string(listener.pid()) + "/comm"),
                  "pelmox\n");
        for (pid_t pid : {listener.pid(), static_cast<pid_t>(ans.server_pid)}) {
            const std::string env = environOf(pid);
            EXPECT_EQ(env.find("PASSWORD"), std::string::npos) << pid << "\n" << env;
            EXPECT_NE(env.find("ZEL_SOME_SETTING=kept"), std::string::npos) << pid;
        }
        close(fd);
        // The server is killed and leaves the lock file the instance's
        // servers share; the listener reaps it.
        kill(static_cast<pid_t>(ans.server_pid), SIGKILL);
        for (int i = 0; i < 300 && kill(static_cast<pid_t>(ans.server_pid), 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lock = "/tmp/ZEL_9.2_" + listener.port() + "_tovren_shared_semaphore";
        int made = open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(made, 0);
        close(made);
    }
    struct stat st;
    EXPECT_NE(stat(lock.c_str(), &st), 0);
    EXPECT_NE(stat(sock.c_str(), &st), 0);
}

TEST(ZelListenerLoad, ListensOnLoopbackUnlessConfigured) {
    // An address of this host other than loopback, when it has one.
    struct ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    struct sockaddr_in outside = {};
    for (struct ifaddrs* i = list; i != nullptr; i = i->ifa_next)
        if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET &&
            !(i->ifa_flags & IFF_LOOPBACK) && (i->ifa_flags & IFF_UP))
            outside = *reinterpret_cast<struct sockaddr_in*>(i->ifa_addr);
    freeifaddrs(list);
    if (outside.sin_family != AF_INET)
        GTEST_SKIP() << "no address besides loopback";
    auto reaches = [&](const std::string& port) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in to = outside;
        to.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
        bool ok = connect(fd, reinterpret_cast<struct sockaddr*>(&to), sizeof to) == 0;
        close(fd);
        return ok;
    };
    {
        Listener listener;
        EXPECT_FALSE(reaches(listener.port()));
        EXPECT_EQ(connectAndFree("localhost", "port:" + listener.port()), 0);
    }
    Listener everywhere(std::vector<std::string>{"-a", "*"});
    EXPECT_TRUE(reaches(everywhere.port()));
}

TEST(ZelListenerLoad, LocalServerSocketIsPrivateToItsClient) {
    Listener listener;
    // Both rounds over the listener's local socket, by hand.
    std::string path = "/tmp/s." + listener.port() + ".tovren";
    struct sockaddr_storage addr;
    socklen_t len = 0;
    ASSERT_EQ(ZES_make_unix_socket_addr(path.c_str(), &addr, &len), 0);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<struct sockaddr*>(&addr), len), 0);
    ZES_OPEN_RES ans = {};
    ASSERT_EQ(probe(fd, &ans), 0);
    ASSERT_EQ(ans.status, 0);
    ZES_REQ4IO req = {};
    req.flavour = 5;
    req.phase = 0;
    std::snprintf(req.database, sizeof req.database, "zel;;;");
    std::snprintf(req.user, sizeof req.user, "scott");
    req.release = ZE_CLIENT_RELEASE;
    ASSERT_EQ(ZES_send_xdr_request(fd, &req), 0);
    ASSERT_EQ(ZES_retrieve_xdr_result(fd, &ans), 0);
    close(fd);
    ASSERT_EQ(ans.status, 0);
    ASSERT_EQ(ans.connection_kind, 2);
    const std::string name = "/tmp/s." + std::to_string(ans.server_pid) + ".comm";

    // The name leads into a directory only this user may enter.
    struct stat st;
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    ASSERT_TRUE(S_ISLNK(st.st_mode));
    std::filesystem::path target = std::filesystem::read_symlink(name);
    std::string dir = target.parent_path().string();
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    struct sockaddr_storage comm;
    ASSERT_EQ(ZES_make_unix_socket_addr(name.c_str(), &comm, &len), 0);
    auto dial = [&]() {
        int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct timeval guard = {60, 0};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        if (connect(s, reinterpret_cast<struct sockaddr*>(&comm), len) != 0) {
            close(s);
            return -1;
        }
        return s;
    };
    // Another process comes first: it is turned away without a byte.
    pid_t other = fork();
    if (other == 0) {
        int s = dial();
        char b;
        _exit(s >= 0 && read(s, &b, 1) == 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The client itself is served: the release record comes.
    int s = dial();
    ASSERT_GE(s, 0);
    ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, 0, &s, nullptr);
    ZE_RELEASEW rel = {};
    LONG blob = 0;
    ASSERT_EQ(CH_read_release_83(ch, &rel), 0);
    ASSERT_EQ(CH_read_long(ch, &blob), 0);
    EXPECT_EQ(rel.release, 92011);
    EXPECT_EQ(blob, 1000000);
    // Link, socket and directory are gone once the client is connected.
    EXPECT_NE(lstat(name.c_str(), &st), 0);
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_EQ(CH_write_long(ch, 23), 0);
    EXPECT_EQ(CH_flush(ch), 0);
    CH_destroy(ch);
    close(s);
}
