// The table server of the server tests: a server opened as the engine owner
// on the test cluster's installed instance, with the shared state attached
// as at start-up, its command loop on one end of a socket pair and a client
// channel on the other; with the requests the tests send most.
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
#include "dbinstance_io.h"
#include "dboci.h"
#include "svr_funcs.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"

namespace svtest {

using dbtest::W;

inline std::string rolePassword(const char* var) {
    const char* v = std::getenv(var);
    return v != nullptr ? v : "";
}

#define SVT_NEED_ROLES()                                                                           \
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
// socket pair and a client channel on the other.
struct TableServer {
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    int fds[2] = {-1, -1};
    ZES_CHANNEL* client = nullptr;
    std::future<int> ended;
    bool opened = false;

    TableServer() {
        std::u16string u = W("zel"), p = W(rolePassword("ORA_TEST_ZEL_PASSWORD").c_str()),
                       database = W("zel");
        WCHAR schema[257] = {0};
        std::memcpy(schema, u"zel", sizeof u"zel");
        std::strcpy(h->instanceName, "port:5151");
        if (open_instance(h, u.c_str(), p.c_str(), &database[0], schema, u"zel") != 0)
            return;
        if (DB_instance_get_current_user(h->dbConnection, h->userName) != 0)
            return;
        // The shared state, as a server attaches it at start-up: created
        // tables are registered there.
        if (init_shared_memory(h, "Linux", "tablenode") != 0)
            return;
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        h->channel = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
        client = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
        srvr_info* handle = h;
        ended = std::async(std::launch::async, [handle] { return SV_command_loop(handle); });
        opened = true;
    }
    ~TableServer() {
        if (client != nullptr)
            CH_destroy(client);
        if (fds[0] >= 0)
            close(fds[0]);
        if (ended.valid())
            ended.wait();
        if (h->channel != nullptr)
            CH_destroy(h->channel);
        h->channel = nullptr;
        if (fds[1] >= 0)
            close(fds[1]);
        stop_engine(h);
        std::free(h);
        db_oci_set_session_factory(nullptr);
    }

    void op(LONG opcode) { EXPECT_EQ(CH_write_command(client, opcode), 0); }
    void str(const char16_t* text) { EXPECT_EQ(CH_write_string(client, text), 0); }
    void lng(LONG v) { EXPECT_EQ(CH_write_long(client, v), 0); }
    LONG status() {
        EXPECT_EQ(CH_flush(client), 0);
        return readLong();
    }
    LONG readLong() {
        LONG v = -12345;
        EXPECT_EQ(CH_read_long(client, &v), 0);
        return v;
    }

    LONG create(const char16_t* table, const std::vector<ZE_COLUMN_DEFW>& columns,
                const char16_t* keyword = u"") {
        op(ZEL_CMD_TableCreate);
        str(table);
        EXPECT_EQ(CH_write_column_def(client, static_cast<SHORT>(columns.size()), columns.data()),
                  0);
        str(keyword);
        return status();
    }
    // TableDescribe: the status and, on 0, the columns.
    LONG describe(const char16_t* table, std::vector<ZE_COLUMN_DEFW>* columns) {
        op(ZEL_CMD_TableDescribe);
        str(table);
        LONG rc = status();
        if (rc != 0)
            return rc;
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        EXPECT_EQ(CH_read_column_def(client, &n, &defs), 0);
        columns->assign(defs, defs + (defs != nullptr ? n : 0));
        ZES_free(defs);
        return 0;
    }
    // TableList: the names, or one entry "<status>" on a failure.
    std::vector<std::u16string> list(LONG mask) {
        op(ZEL_CMD_TableList);
        lng(mask);
        LONG rc = status();
        if (rc != 0)
            return {u"<failed>"};
        LONG n = readLong();
        std::vector<std::u16string> names;
        for (LONG i = 0; i < n; ++i) {
            WCHAR* name = nullptr;
            EXPECT_EQ(CH_read_dynamic_string(client, &name), 0);
            names.emplace_back(name != nullptr ? name : u"");
            ZES_free(name);
        }
        return names;
    }
    LONG drop(const char16_t* table, LONG drop_it = 1) {
        op(ZEL_CMD_TableDelete);
        str(table);
        lng(drop_it);
        return status();
    }
    int shutdown() {
        op(ZEL_CMD_Shutdown);
        EXPECT_EQ(CH_flush(client), 0);
        return ended.get();
    }
};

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

inline bool listed(const std::vector<std::u16string>& names, const std::u16string& name) {
    for (const auto& n : names)
        if (n == name)
            return true;
    return false;
}

// The number of tables of the engine owner's schema whose name starts with
// prefix, as another session sees it.
inline std::string tablesLike(const char* prefix) {
    return dbtest::seenByAnotherSession(
        std::string("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = 'zel' AND "
                    "tablename LIKE '") +
        prefix + "%'");
}

} // namespace svtest
