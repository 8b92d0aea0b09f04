// The server configuration as a program reads it: through the listener to a
// real server on the cluster, checked against the instance's SERVER_CONFIG
// table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelschemaapi.h"

namespace clsvrconfig {

using namespace insttest;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::one;
using zelclient::raw;
using zelclient::Road;
using zelclient::rows;

// Each test gets its own listener, connection and server-info record. A test that changes
// MAXDISTINCT must first put the old value in distinct_before, because TearDown restores the table
// from that field alone.
class ClSvrConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<ListenerRun>();
        conn_ = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        ASSERT_EQ(conn_.rc, 0);
        // Set only once the connect has returned 0. GoogleTest runs TearDown even after a fatal
        // failure in SetUp, so c and info stay null until there is something to free.
        c = conn_.c;
        ASSERT_EQ(ZE_serverinfo_create(&info), 0);
    }
    void TearDown() override {
        // An empty string means the test saved no value, so the table is left alone. Restoring
        // here rather than in the test body also covers a test that an ASSERT ended early.
        if (!distinct_before.empty())
            raw("UPDATE zel.server_config SET num_prop_value = " + distinct_before +
                " WHERE prop_name = 'MAXDISTINCT'");
        if (info != nullptr)
            ZE_serverinfo_free(info);
        if (c != nullptr)
            ZE_connection_free(c);
        // The listener goes last, since the connection freed above runs through it.
        listener_.reset();
    }

    // The number the table holds for a parameter, or "" when it has no row.
    static std::string stored(const char* name) {
        const std::vector<std::string> r =
            rows(std::string("SELECT num_prop_value FROM zel.server_config WHERE prop_name = '") +
                 name + "'");
        return r.empty() ? "" : r[0];
    }

    std::unique_ptr<ListenerRun> listener_;
    zelclient::Connected conn_;
    ZE_CONNECTION c = nullptr;
    ZE_SERVERINFO info = nullptr;
    std::string distinct_before;
};

// Every numeric parameter the table holds comes back as the table holds it;
// a change of the table is seen by the next read.
TEST_F(ClSvrConfig, TheConfigurationIsTheInstancesTable) {
    ASSERT_EQ(ZE_serverconfig_get_info(c, info), 0);
    const struct {
        const char* name;
        int (*get)(ZE_SERVERINFO, LONG*);
    } params[] = {
        {"CONNECTIONS", ZE_serverinfo_get_maxconnections},
        {"MINBUFSIZE", ZE_serverinfo_get_minbufsize},
        {"MAXBUFSIZE", ZE_serverinfo_get_maxbufsize},
        {"MINBUFOBJECTS", ZE_serverinfo_get_minbufobjects},
        {"MAXBLOBSIZE", ZE_serverinfo_get_maxblobsize},
        {"BLOBMEM", ZE_serverinfo_get_blobmem},
        {"AUTOCOMMIT", ZE_serverinfo_get_autocommit},
        {"MAXINITIALFEATS", ZE_serverinfo_get_maxinitialfeats},
        {"MAXDISTINCT", ZE_serverinfo_get_maxdistinct},
        {"STREAMPOOLSIZE", ZE_serverinfo_get_streampoolsize},
        {"SHAPEPTSBUFSIZE", ZE_serverinfo_get_shapeptsbufsize},
        {"ATTRBUFSIZE", ZE_serverinfo_get_attrbufsize},
        {"MAXARRAYSIZE", ZE_serverinfo_get_maxarraysize},
        {"MAXTIMEDIFF", ZE_serverinfo_get_maxtimediff},
    };
    int compared = 0;
    for (const auto& p : params) {
        const std::string want = stored(p.name);
        // A parameter without a row has nothing to compare with and is skipped; the count checked
        // after the loop keeps the test from passing when most rows are absent: at least 6 of the
        // 14 must be compared.
        if (want.empty())
            continue;
        // A getter that returned 0 without writing its output would leave -12345 here and fail the
        // comparison.
        LONG got = -12345;
        ASSERT_EQ(p.get(info, &got), 0) << p.name;
        // Compared as text, so the row must read as a plain integer: 4321 matches "4321" but not
        // "4321.0".
        EXPECT_EQ(std::to_string(got), want) << p.name;
        ++compared;
    }
    EXPECT_GT(compared, 5);
    LONG precision = 0;
    ASSERT_EQ(ZE_serverinfo_get_defaultprecision(info, &precision), 0);
    EXPECT_TRUE(precision == 32 || precision == 64) << precision;

    // Saved before the UPDATE, or TearDown would write 4321 back as the old value. Without a row
    // the UPDATE would change nothing, hence the check that follows.
    distinct_before = stored("MAXDISTINCT");
    ASSERT_FALSE(distinct_before.empty());
    ASSERT_TRUE(
        raw("UPDATE zel.server_config SET num_prop_value = 4321 WHERE prop_name = 'MAXDISTINCT'"));
    // The record is filled again over the same connection, so the new value must show without
    // reconnecting.
    ASSERT_EQ(ZE_serverconfig_get_info(c, info), 0);
    LONG distinct = 0;
    ASSERT_EQ(ZE_serverinfo_get_maxdistinct(info, &distinct), 0);
    EXPECT_EQ(distinct, 4321);

    EXPECT_EQ(ZE_serverconfig_get_info(c, nullptr), -358);
    EXPECT_EQ(ZE_serverconfig_get_info(nullptr, info), ZE_INVALID_CONNECTION);
    // The connection stays in step after the refusals.
    ASSERT_EQ(ZE_serverconfig_get_info(c, info), 0);
}

// The call writes the record's address before and after, never its fields.
TEST_F(ClSvrConfig, TheReadIsTracedByAddress) {
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/svrconfig").c_str(), "CV"), 0);
    ASSERT_EQ(ZE_serverconfig_get_info(c, info), 0);
    // Tracing stops before the file is read, which leaves the configuration read as the one call
    // expected in it.
    ZE_trace_off();
    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/svrconfig.001"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "ZE_serverconfig_get_info");
    // The connection is listed once and the record twice; the line written after the read is
    // labelled as input too.
    EXPECT_EQ(calls[0].lines, ztLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                                  ztLine("Input Address:", "ZE_SERVERINFO svrInfo ADDR") +
                                  ztLine("Input Address:", "ZE_SERVERINFO svrInfo ADDR") +
                                  "Return:                 0 \n");
}

} // namespace clsvrconfig
