#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ZelTestDir.h"
#include "zelclnt.h"
#include "zelcreate.h"

namespace {

std::string binDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in in = {};
    in.sin_family = AF_INET;
    bind(fd, reinterpret_cast<struct sockaddr*>(&in), sizeof in);
    socklen_t len = sizeof in;
    getsockname(fd, reinterpret_cast<struct sockaddr*>(&in), &len);
    close(fd);
    return ntohs(in.sin_port);
}

// Runs the listener in the foreground in a temporary engine home whose bin
// directory holds the test server, and stops it at the end.
class Listener {
  public:
    Listener() {
        std::filesystem::create_directories(home_.path() + "/bin");
        std::filesystem::create_symlink(binDir() + "/zeltestsrv", home_.path() + "/bin/tarnex");
        port_ = std::to_string(freePort());
        pid_ = fork();
        if (pid_ == 0) {
            std::string program = binDir() + "/pelmox";
            execl(program.c_str(), program.c_str(), "-f", home_.path().c_str(), port_.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string sock = "/tmp/s." + port_ + ".tovren";
        for (int i = 0; i < 100; ++i) {
            struct stat st;
            if (stat(sock.c_str(), &st) == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Listener() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    const std::string& port() const { return port_; }

  private:
    ZelTestDir home_;
    std::string port_;
    pid_t pid_ = -1;
};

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
