// The start-up answer to the parent and the connection socket: what the
// parent reads from the answer pipe, and who gets through to the server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "svr_comm.h"
#include "zelerror.h"
#include "zeltransport.h"

namespace {

// A server handle, the answer pipe and the set-up running in a thread.
struct SvStart {
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    int pipeFds[2] = {-1, -1};
    std::future<int> result;

    explicit SvStart(LONG type, const char16_t* user = u"ALICE") {
        h->connectionType = type;
        h->acceptTimeout = 5;
        std::char_traits<char16_t>::copy(h->userName, user,
                                         std::char_traits<char16_t>::length(user) + 1);
        EXPECT_EQ(pipe(pipeFds), 0);
    }
    ~SvStart() {
        if (result.valid())
            result.wait();
        if (h->socket > 0)
            close(h->socket);
        std::free(h);
        close(pipeFds[0]);
        close(pipeFds[1]);
    }
    void run(int inherited = 0) {
        result = std::async(std::launch::async, [this, inherited] {
            return SV_start_engine(h, pipeFds[1], inherited);
        });
    }
    // The answer: status, port, extra, pid and user name.
    struct Answer {
        LONG status = 1, port = 0, extra = 0, pid = 0;
        std::u16string user;
    };
    Answer answer() {
        Answer a;
        EXPECT_EQ(LO_read_long(pipeFds[0], &a.status), 0);
        if (a.status != 0)
            return a;
        EXPECT_EQ(LO_read_long(pipeFds[0], &a.port), 0);
        EXPECT_EQ(LO_read_long(pipeFds[0], &a.extra), 0);
        EXPECT_EQ(LO_read_long(pipeFds[0], &a.pid), 0);
        WCHAR name[64] = {0};
        EXPECT_EQ(LO_read_nstring(pipeFds[0], name, 64), 0);
        a.user = name;
        return a;
    }
};

int connectTcp(LONG port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in in;
    std::memset(&in, 0, sizeof in);
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(connect(fd, reinterpret_cast<struct sockaddr*>(&in), sizeof in), 0);
    return fd;
}

void sendToken(int fd, LONG token) {
    uint32_t v = static_cast<uint32_t>(token);
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    ASSERT_EQ(send(fd, b, 4, MSG_NOSIGNAL), 4);
}

// The connection's socket reaches the peer: a byte written on one end is
// read on the other.
void expectLinked(int server, int client) {
    char c = 'x';
    ASSERT_EQ(write(client, &c, 1), 1);
    char got = 0;
    ASSERT_EQ(read(server, &got, 1), 1);
    EXPECT_EQ(got, 'x');
}

TEST(SvStartEngine, InProcessAndSharedMemoryAnswerAtOnce) {
    for (LONG type : {4L, 5L}) {
        SvStart s(type);
        s.run();
        SvStart::Answer a = s.answer();
        EXPECT_EQ(s.result.get(), 0);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(a.port, 0);
        EXPECT_EQ(a.extra, 0);
        EXPECT_EQ(a.pid, getpid());
        EXPECT_EQ(a.user, u"ALICE");
    }
}

TEST(SvStartEngine, InheritedSocketOfAnUnnamedUserAnswersNullUser) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    SvStart s(1, u"");
    s.run(pair[1]);
    SvStart::Answer a = s.answer();
    ASSERT_EQ(s.result.get(), 0);
    EXPECT_EQ(a.port, -1);
    EXPECT_EQ(a.user, u"null=user");
    EXPECT_EQ(s.h->socket, pair[1]);
    expectLinked(s.h->socket, pair[0]);
    close(pair[0]);
}

// A TCP peer must give the one-time token of the answer; one that does not
// is closed and the real client still gets in.
TEST(SvStartEngine, TcpOnLoopbackTakesOnlyThePeerWithTheToken) {
    SvStart s(3);
    s.run();
    SvStart::Answer a = s.answer();
    ASSERT_EQ(a.status, 0);
    ASSERT_GT(a.port, 0);
    EXPECT_NE(a.extra, 0);
    int intruder = connectTcp(a.port);
    sendToken(intruder, a.extra ^ 1);
    char c;
    EXPECT_EQ(read(intruder, &c, 1), 0) << "closed without a word";
    close(intruder);
    int client = connectTcp(a.port);
    sendToken(client, a.extra);
    ASSERT_EQ(s.result.get(), 0);
    expectLinked(s.h->socket, client);
    close(client);
    // A second start draws another token.
    SvStart again(3);
    again.run();
    SvStart::Answer b = again.answer();
    EXPECT_NE(b.extra, a.extra);
    int late = connectTcp(b.port);
    sendToken(late, b.extra);
    EXPECT_EQ(again.result.get(), 0);
    close(late);
}

TEST(SvStartEngine, LocalSocketInAPrivateDirectoryForThisUsersClient) {
    SvStart s(2);
    s.h->clientPid = getpid();
    s.run();
    SvStart::Answer a = s.answer();
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.port, 0);
    std::string name = "/tmp/s." + std::to_string(getpid()) + ".comm";
    char target[PATH_MAX] = {0};
    ASSERT_GT(readlink(name.c_str(), target, sizeof target - 1), 0);
    std::string dir = target;
    dir = dir.substr(0, dir.rfind('/'));
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    int client = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un un;
    std::memset(&un, 0, sizeof un);
    un.sun_family = AF_UNIX;
    std::snprintf(un.sun_path, sizeof un.sun_path, "%s", name.c_str());
    ASSERT_EQ(connect(client, reinterpret_cast<struct sockaddr*>(&un), sizeof un), 0);
    ASSERT_EQ(s.result.get(), 0);
    expectLinked(s.h->socket, client);
    close(client);
    // Name and directory are gone once the client is in.
    EXPECT_NE(access(name.c_str(), F_OK), 0);
    EXPECT_NE(access(dir.c_str(), F_OK), 0);
}

// A local peer that is not the client the parent named is turned away.
TEST(SvStartEngine, LocalSocketRefusesAnotherProcessAndTimesOut) {
    SvStart s(2);
    s.h->clientPid = getpid() + 1;
    s.h->acceptTimeout = 1;
    s.run();
    SvStart::Answer a = s.answer();
    ASSERT_EQ(a.status, 0);
    std::string name = "/tmp/s." + std::to_string(getpid()) + ".comm";
    int client = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un un;
    std::memset(&un, 0, sizeof un);
    un.sun_family = AF_UNIX;
    std::snprintf(un.sun_path, sizeof un.sun_path, "%s", name.c_str());
    ASSERT_EQ(connect(client, reinterpret_cast<struct sockaddr*>(&un), sizeof un), 0);
    char c;
    EXPECT_EQ(read(client, &c, 1), 0);
    close(client);
    EXPECT_EQ(s.result.get(), ZE_NET_TIMEOUT);
    EXPECT_LE(s.h->socket, 0);
    EXPECT_NE(access(name.c_str(), F_OK), 0);
}

TEST(SvStartEngine, AParentThatIsGoneEndsTheStart) {
    SvStart s(5);
    close(s.pipeFds[0]);
    s.pipeFds[0] = -1;
    signal(SIGPIPE, SIG_IGN);
    s.run();
    EXPECT_EQ(s.result.get(), SV_PARENT_GONE);
}

} // namespace
