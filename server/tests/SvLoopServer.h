// A server's command loop on the test cluster's installed instance, spoken
// to opcode by opcode over a socket pair: the server opened as the engine
// owner runs its loop in a thread of its own; the test writes requests on
// the client end and reads the answers.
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
#include "svr_buf.h"
#include "svr_funcs.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"

namespace svtest {

inline std::string rolePassword(const char* var) {
    const char* v = std::getenv(var);
    return v != nullptr ? v : "";
}

// The cluster with the engine roles' passwords (the cluster's env file), and
// the instance installed in the program's test database.
#define SV_NEED_ROLE_PASSWORDS()                                                                   \
    do {                                                                                           \
        ORA_NEED_PG();                                                                             \
        if (svtest::rolePassword("ORA_TEST_ZEL_PASSWORD").empty()) {                               \
            if (oratest::underCi())                                                                \
                FAIL() << "the cluster's env file gives no engine role passwords";                 \
            GTEST_SKIP() << "no engine role passwords (source the cluster's env file)";            \
        }                                                                                          \
        svtest::installOnce();                                                                     \
    } while (0)

// A server opened as the engine owner, its command loop on one end of a
// socket pair and a client of `release` on the other: the client announces
// its release (TellServerClientRelease) and both ends then speak its forms
// (a server of this release gives a client up to 89102 the older ones).
// Row buffers of bufferBytes.
struct LoopServer {
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    int fds[2] = {-1, -1};
    ZES_CHANNEL* client = nullptr;
    ZES_CPGCNV cpg = {};
    std::future<int> ended;
    bool opened = false;

    explicit LoopServer(LONG bufferBytes, LONG release = 89106) {
        h->threadedMode = 1;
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
        const LONG spec[SV_STREAM_SPEC_COUNT] = {bufferBytes, bufferBytes, 1000, 100, 50000,
                                                 400000,      0,           0,    2,   65536};
        for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
            h->streamSpec[i] = h->configuredSpec[i] = spec[i];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        h->channel = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
        client = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
        srvr_info* handle = h;
        ended = std::async(std::launch::async, [handle] { return SV_command_loop(handle); });
        op(ZEL_CMD_TellServerClientRelease);
        lng(release);
        send();
        CH_set_release(client, release > 89102 ? 92011 : 92000);
        CH_set_client_or_server(client, 1);
        ZES_cpgcnv_initialize(&cpg);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
        CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(client, &conv);
        opened = true;
    }
    ~LoopServer() {
        if (client != nullptr)
            CH_destroy(client);
        if (fds[0] >= 0)
            close(fds[0]);
        if (ended.valid())
            ended.wait();
        destroy_server_streams(h);
        if (h->channel != nullptr)
            CH_destroy(h->channel);
        h->channel = nullptr;
        if (fds[1] >= 0)
            close(fds[1]);
        stop_engine(h);
        std::free(h);
        ZES_cpgcnv_close(&cpg);
    }
    LoopServer(const LoopServer&) = delete;
    LoopServer& operator=(const LoopServer&) = delete;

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
    std::vector<ZE_COLUMN_DEFW> readColumns() {
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        EXPECT_EQ(CH_read_column_def(client, &n, &defs), 0);
        std::vector<ZE_COLUMN_DEFW> out(defs, defs + (defs != nullptr ? n : 0));
        ZES_free(defs);
        return out;
    }
};

} // namespace svtest
