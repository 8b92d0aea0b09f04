// A server opened on the installed test instance as the engine owner, its
// command loop on one end of a socket pair and a client channel on the
// other: tests speak to it opcode by opcode as a client does.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "SvTestInstance.h"
#include "cpgcnv.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "shared.h"
#include "svr_buf.h"
#include "svr_funcs.h"
#include "svr_log.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelstrmbuf.h"

namespace svtest {

inline std::string rolePassword(const char* var) {
    const char* v = std::getenv(var);
    return v != nullptr ? v : "";
}

// The running test works with the Oracle build's server on the program's
// test database, whatever product the run's client tests take
// (ZEL_TEST_PRODUCT): the client kit's reads and statements of that test
// go to the test database too (ZelClientEnv.h). Marked by the test's
// opening below; a later opening of the DB2 instance takes the mark off.
inline const ::testing::TestInfo*& oracleServerTest() {
    static const ::testing::TestInfo* test = nullptr;
    return test;
}
inline void markOracleServerTest(bool on) {
    oracleServerTest() = on ? ::testing::UnitTest::GetInstance()->current_test_info() : nullptr;
}
inline bool onOracleServerTest() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test != nullptr && test == oracleServerTest();
}

// Skips (fails under CI) without the cluster's engine role passwords.
#define SV_LOOP_NEED_ROLES()                                                                       \
    do {                                                                                           \
        svtest::markOracleServerTest(true);                                                        \
        ORA_NEED_PG();                                                                             \
        if (svtest::rolePassword("ORA_TEST_ZEL_PASSWORD").empty()) {                               \
            if (oratest::underCi())                                                                \
                FAIL() << "the cluster's env file gives no engine role passwords";                 \
            GTEST_SKIP() << "no engine role passwords (source the cluster's env file)";            \
        }                                                                                          \
    } while (0)
#define SV_NEED_ROLE_PASSWORDS() SV_LOOP_NEED_ROLES()
// The cluster, for a test of the Oracle build's server (marked as above).
#define SV_NEED_PG()                                                                               \
    do {                                                                                           \
        svtest::markOracleServerTest(true);                                                        \
        ORA_NEED_PG();                                                                             \
    } while (0)

// A client channel on one end of a socket pair and the server's command
// loop on the other, over a handle the caller owns. Between two requests the
// loop waits for the next opcode and leaves the connection alone: the test
// thread may then use it as a handler would.
struct LoopOver {
    srvr_info* h = nullptr;
    int fds[2] = {-1, -1};
    ZES_CHANNEL* client = nullptr;
    std::future<int> ended;

    LoopOver() = default;
    explicit LoopOver(srvr_info* handle) { start(handle); }
    LoopOver(const LoopOver&) = delete;
    LoopOver& operator=(const LoopOver&) = delete;
    void start(srvr_info* handle) {
        h = handle;
        // A current client, as every client of the library announces itself
        // (one that never does counts as older than every release test).
        if (h->clientRelease == 0)
            h->clientRelease = ZE_CLIENT_RELEASE;
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        h->channel = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
        client = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
        ended = std::async(std::launch::async, [handle] { return SV_command_loop(handle); });
    }
    ~LoopOver() {
        if (client != nullptr)
            CH_destroy(client);
        if (fds[0] >= 0)
            close(fds[0]);
        if (ended.valid())
            ended.wait();
        if (h != nullptr && h->channel != nullptr)
            CH_destroy(h->channel);
        if (h != nullptr)
            h->channel = nullptr;
        if (fds[1] >= 0)
            close(fds[1]);
    }

    void op(LONG opcode) { EXPECT_EQ(CH_write_command(client, opcode), 0); }
    void str(const char16_t* text) { EXPECT_EQ(CH_write_string(client, text), 0); }
    void dstr(const char16_t* text) { EXPECT_EQ(CH_write_dynamic_string(client, text), 0); }
    void lng(LONG v) { EXPECT_EQ(CH_write_long(client, v), 0); }
    void shrt(SHORT v) { EXPECT_EQ(CH_write_short(client, v), 0); }
    void send() { EXPECT_EQ(CH_flush(client), 0); }
    LONG readLong() {
        LONG v = -12345;
        EXPECT_EQ(CH_read_long(client, &v), 0);
        return v;
    }
    LONG status() {
        send();
        return readLong();
    }
    // An opcode (with a LONG argument when given) and its status.
    LONG call(LONG opcode, const LONG* arg = nullptr) {
        op(opcode);
        if (arg != nullptr)
            lng(*arg);
        return status();
    }
    std::vector<ZE_COLUMN_DEFW> readColumns() {
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        EXPECT_EQ(CH_read_column_def(client, &n, &defs), 0);
        std::vector<ZE_COLUMN_DEFW> out(defs, defs + (defs != nullptr ? n : 0));
        ZES_free(defs);
        return out;
    }
    // CreateStream: the stream id (the buffer sizes that follow are read).
    LONG createStream() {
        op(ZEL_CMD_CreateStream);
        const LONG id = status();
        if (id > 0)
            for (int i = 0; i < 4; ++i)
                readLong();
        return id;
    }
    // Shutdown: the status with which the loop ended.
    int shutdown() {
        op(ZEL_CMD_Shutdown);
        send();
        return ended.get();
    }
    // The client goes away; the status with which the server ended.
    int vanish() {
        CH_destroy(client);
        client = nullptr;
        close(fds[0]);
        fds[0] = -1;
        return ended.get();
    }
};

// The handle of a server opened on the installed instance as the engine
// owner, released last.
struct OpenedServer {
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    bool opened = false;
    OpenedServer() {
        installOnce();
        h->threadedMode = 1;
        h->defaultPrecision = 64; // the instance's without a DEFAULTPRECISION row
        std::u16string u = dbtest::W("zel"),
                       p = dbtest::W(rolePassword("ORA_TEST_ZEL_PASSWORD").c_str()),
                       database = dbtest::W("zel");
        WCHAR schema[257] = {0};
        std::memcpy(schema, u"zel", sizeof u"zel");
        std::strcpy(h->instanceName, "port:5151");
        if (open_instance(h, u.c_str(), p.c_str(), &database[0], schema, u"zel") != 0)
            return;
        if (DB_instance_get_current_user(h->dbConnection, h->userName) != 0)
            return;
        // The shared state, as a server attaches it at start-up: created
        // tables are registered there.
        opened = init_shared_memory(h, "Linux", "loopnode") == 0 && log_system_start(h) == 0;
    }
    OpenedServer(const OpenedServer&) = delete;
    OpenedServer& operator=(const OpenedServer&) = delete;
    ~OpenedServer() {
        destroy_server_streams(h);
        stop_engine(h);
        std::free(h);
        db_oci_set_session_factory(nullptr);
    }
};

// An opened server and its command loop (the loop ends before the handle is
// released). With buffer_bytes above 0 the server speaks to a client of the
// current release and its streams use buffers of that size; the loop runs
// once start() is called (until then the test may use the connection).
struct LoopServer : OpenedServer, LoopOver {
    explicit LoopServer(LONG buffer_bytes = 0) {
        if (!opened || buffer_bytes <= 0)
            return;
        h->clientRelease = 89106;
        const LONG spec[SV_STREAM_SPEC_COUNT] = {
            buffer_bytes, buffer_bytes, 1000, 100, 50000, 400000, 0, 0, 2, 65536};
        for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
            h->streamSpec[i] = h->configuredSpec[i] = spec[i];
    }
    void start() { LoopOver::start(OpenedServer::h); }
    using OpenedServer::h;
};

// A running loop server whose client first announces its release
// (TellServerClientRelease): both ends then speak that release's forms (a
// server of this release gives a client up to 89102 the older ones), and
// the client's narrow texts are ISO-8859-1.
struct ReleaseLoopServer : LoopServer {
    ZES_CPGCNV cpg = {};
    explicit ReleaseLoopServer(LONG buffer_bytes, LONG release = 89106) : LoopServer(buffer_bytes) {
        ZES_cpgcnv_initialize(&cpg);
        if (!opened)
            return;
        start();
        op(ZEL_CMD_TellServerClientRelease);
        lng(release);
        send();
        CH_set_release(client, release > 89102 ? 92011 : 92000);
        CH_set_client_or_server(client, 1);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
        CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(client, &conv);
    }
    ~ReleaseLoopServer() {
        // The client channel goes before the converter it uses.
        if (client != nullptr)
            CH_destroy(client);
        client = nullptr;
        ZES_cpgcnv_close(&cpg);
    }
};

// Attaches the shared state again under another client's names (a loop
// server attaches it when it opens): the first attachment is given back.
inline int reattachShared(srvr_info* h, const char* info1, const char* info2) {
    if (h->sharedState != nullptr) {
        SM_pinfo_delete(h->sharedState, h->serverId);
        SM_server_close(h->sharedState);
        h->sharedState = nullptr;
        h->processInfo = nullptr;
    }
    return init_shared_memory(h, info1, info2);
}

inline ZE_COLUMN_DEFW column(const char16_t* name, LONG type, LONG size = 0, SHORT digits = 0,
                             BOOL nulls = 1) {
    ZE_COLUMN_DEFW c{};
    std::u16string n(name);
    std::memcpy(c.column_name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    c.zel_type = type;
    c.size = size;
    c.decimal_digits = digits;
    c.nulls_allowed = nulls;
    return c;
}

inline std::vector<std::u16string> namesOf(const std::vector<ZE_COLUMN_DEFW>& defs) {
    std::vector<std::u16string> names;
    for (const auto& d : defs)
        names.emplace_back(d.column_name);
    return names;
}

} // namespace svtest
