// Instance administration through the listener against a crafted listener:
// the test plays a listener of an older release on the instance's local
// socket. The configuration read in the 8.3 form after a failed attempt
// with the newest, the server configuration in the form below 89104, a
// refused listing, a state-lock list of release 92003 with its 32-bit ids,
// and a listener that is not running.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cpgcnv.h"
#include "xdr_chanl.h"
#include "xdr_records_route.h"
#include "zelchanl.h"
#include "zelclnt.h"
#include "zelinstanceapi.h"
#include "zelrecords_io.h"
#include "zelschema.h"
#include "zelschemaapi.h"

namespace {

// A listener on /tmp/s.<service>.tovren that answers each request with
// serve(stream, command): the request frame and the command read first.
class FakeListener {
  public:
    using Serve = std::function<void(XDR*, LONG)>;
    explicit FakeListener(Serve serve) : serve_(std::move(serve)) {
        service_ = std::to_string(40000 + (getpid() % 20000));
        path_ = "/tmp/s." + service_ + ".tovren";
        unlink(path_.c_str());
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        EXPECT_EQ(bind(fd_, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(fd_, 8), 0);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeListener() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
        unlink(path_.c_str());
    }
    std::u16string instance() const { return std::u16string(service_.begin(), service_.end()); }
    std::vector<LONG> commands() const { return commands_; }
    static std::u16string host() {
        char h[256] = "";
        gethostname(h, sizeof h - 1);
        return std::u16string(h, h + std::strlen(h));
    }

  private:
    void run() {
        while (!stop_) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            struct timeval tv = {10, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            unsigned char head[4];
            LONG command = -1;
            if (CH_readn(c, head, 4) == 4) {
                const size_t n = (size_t{head[0]} << 24) | (size_t{head[1]} << 16) |
                                 (size_t{head[2]} << 8) | head[3];
                std::vector<char> body(n);
                if (n <= 1024 && CH_readn(c, body.data(), n) == static_cast<long>(n) &&
                    ZES_get_admin_command(c, &command) == 0) {
                    commands_.push_back(command);
                    int socket = c;
                    XDR* x = XDR_create(&socket, 2048, 1024);
                    XDR_set_isclient(x, 0);
                    serve_(x, command);
                    XDR_destroy(x, 1);
                }
            }
            close(c);
        }
    }
    Serve serve_;
    std::string service_, path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::vector<LONG> commands_;
    std::thread thread_;
};

// The listener's side of the code-page handshake in the Unicode form.
struct Handshake {
    UConverter* ucnv = nullptr;
    bool run(XDR* x) {
        char answer[256] = "";
        if (XDR_write_astring(x, "UNICODE_RELEASE") != 0 ||
            XDR_read_astring(x, answer, sizeof answer) != 0)
            return false;
        int code = 0;
        ucnv = ZES_ucnv_open("SCSU", &code);
        XDR_set_release(x, 92007);
        return XDR_set_converter(x, 0, nullptr, ucnv, ZES_ucnv_fromWChars, ZES_ucnv_toWChars) == 0;
    }
    ~Handshake() {
        if (ucnv != nullptr)
            ZES_ucnv_close(ucnv);
    }
};

// A listener of the 8.3 form: the newest form's read fails, the 8.3 form is
// read on a new connection; of what it does not carry the reader sets the
// precision to 32 bits, the state auto-locking stays 0.
TEST(ClInstanceRoad, AConfigurationInTheOlderFormIsReadAfterTheNewestFails) {
    FakeListener l([](XDR* x, LONG command) {
        if (command != ZE_ADMIN_CONFIGURATION)
            return;
        Handshake h;
        if (!h.run(x))
            return;
        ZE_INSTANCE_CONFIGW c;
        ZES_instance_config_local(&c, 1, u"/opt/zel", u"/tmp");
        c.max_connections = 48;
        c.default_precision = 64;
        c.state_autolocking = 1;
        XDR_write_ze_instance_config_83(x, &c);
    });
    ZE_INSTANCE_CONFIGW config;
    std::memset(&config, 0x7f, sizeof config);
    ASSERT_EQ(
        ZE_instance_configurationW(FakeListener::host().c_str(), l.instance().c_str(), &config), 0);
    EXPECT_EQ(l.commands(), (std::vector<LONG>{ZE_ADMIN_CONFIGURATION, ZE_ADMIN_CONFIGURATION}));
    EXPECT_EQ(config.max_connections, 48);
    EXPECT_EQ(std::u16string(config.home_path), u"/opt/zel");
    EXPECT_EQ(config.dbms_id, 1);
    EXPECT_EQ(config.default_precision, 32);
    EXPECT_EQ(config.state_autolocking, 0);
}

// The server configuration from a listener that knows only the form below
// 89104: the first attempt fails, the second has the trim locking type 1.
TEST(ClInstanceRoad, AServerConfigurationOfAnOlderListenerIsReadInItsForm) {
    FakeListener l([](XDR* x, LONG command) {
        Handshake h;
        LONG release = 0;
        if (command != ZE_ADMIN_SERVER_CONFIG || !h.run(x) || XDR_read_long(x, &release) != 0)
            return;
        _ZE_ServerInfoRecord info;
        ZES_initialize_serverinfo(&info);
        info.max_connections = 77;
        XDR_write_serverInfo_ByRelease(x, &info, 89002);
    });
    _ZE_ServerInfoRecord info;
    ASSERT_EQ(ZE_instance_serverconfig_get_infoW(FakeListener::host().c_str(), l.instance().c_str(),
                                                 &info),
              0);
    EXPECT_EQ(l.commands(), (std::vector<LONG>{ZE_ADMIN_SERVER_CONFIG, ZE_ADMIN_SERVER_CONFIG}));
    EXPECT_EQ(info.max_connections, 77);
    EXPECT_EQ(info.trim_locking, 1);
}

// A refused listing (a negative count) is the call's result with no list;
// the state locks of an instance of release 92003 come in the 9.1 form,
// their 32-bit ids widened with their sign.
TEST(ClInstanceRoad, RefusalsAndTheOlderStateLockForm) {
    FakeListener l([](XDR* x, LONG command) {
        if (command == ZE_ADMIN_STATUS) {
            Handshake h;
            ZE_INSTANCE_STATUS s{};
            s.release.major = 9;
            s.release.minor = 2;
            s.release.release = 92003;
            s.connections = 2;
            s.system_mode = 1;
            if (h.run(x))
                XDR_write_records(x, ZR_INSTANCE_STATUS, 1, &s, 1, sizeof s, 0);
        } else if (command == ZE_ADMIN_STATISTICS) {
            XDR_write_long(x, -8);
        } else if (command == ZE_ADMIN_STATE_LOCKS) {
            XDR_write_long(x, 2);
            ZE_INSTANCE_STATE_LOCK a{}, b{};
            a.pid = 11;
            a.state_id = 5;
            a.lock_type = 2;
            b.pid = 12;
            b.state_id = -3;
            b.lock_type = 3;
            XDR_write_records(x, ZR_INSTANCE_STATE_LOCK, 1, &a, 1, sizeof a, 0);
            XDR_write_records(x, ZR_INSTANCE_STATE_LOCK, 1, &b, 1, sizeof b, 0);
        }
    });
    const std::u16string host = FakeListener::host(), instance = l.instance();
    ZE_INSTANCE_STATS* stats = reinterpret_cast<ZE_INSTANCE_STATS*>(1);
    LONG n = -1;
    EXPECT_EQ(ZE_instance_get_statisticsW(host.c_str(), instance.c_str(), &stats, &n), -8);
    EXPECT_EQ(stats, nullptr);
    EXPECT_EQ(n, 0);
    ZE_INSTANCE_STATE_LOCK* locks = nullptr;
    ASSERT_EQ(ZE_instance_get_state_locksW(host.c_str(), instance.c_str(), &locks, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(locks[0].pid, 11);
    EXPECT_EQ(locks[0].state_id, 5);
    EXPECT_EQ(locks[1].state_id, -3);
    EXPECT_EQ(locks[1].lock_type, 3);
    ZE_instance_free_state_locks(locks, n);
    // The status call went first, on its own connection.
    EXPECT_EQ(l.commands(),
              (std::vector<LONG>{ZE_ADMIN_STATISTICS, ZE_ADMIN_STATUS, ZE_ADMIN_STATE_LOCKS}));
}

// No listener: the connector's code; the listing's own refusals come first.
TEST(ClInstanceRoad, MissingArgumentsAndNoListener) {
    ZE_INSTANCE_LOCK* locks = nullptr;
    LONG n = -1;
    EXPECT_EQ(ZE_instance_get_locksW(nullptr, u"5151", &locks, &n), -65);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ZE_instance_get_locksW(u"localhost", u"", &locks, &n), -66);
    EXPECT_EQ(ZE_instance_controlW(u"localhost", u"port:1", u"pw", ZE_INSTANCE_CONTROL_KILL, -1),
              -66);
    EXPECT_EQ(
        ZE_instance_controlW(u"localhost", u"port:1:other", u"pw", ZE_INSTANCE_CONTROL_SHUTDOWN, 0),
        -423);
    ZE_INSTANCE_STATUS status{};
    EXPECT_EQ(ZE_instance_statusW(u"localhost", u"port:1", &status), ZE_ZEL_NOT_RUNNING);
    WCHAR** variables = nullptr;
    ZE_instance_free_variablesW(variables, 3);
}

} // namespace
