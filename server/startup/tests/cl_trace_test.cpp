// The call trace of a client's connection over the real listener and server:
// the trace file read back call by call, addresses masked, and the
// connection's password in no line of it.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "SvTestInstance.h"
#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcreate.h"

// A namespace of its own: the program's test files are compiled together.
namespace cltrace {

using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::Road;

class ClTrace : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!oratest::PgTestDb::get().ok) {
            if (oratest::underCi())
                FAIL() << oratest::PgTestDb::get().why;
            GTEST_SKIP() << oratest::PgTestDb::get().why;
        }
        svtest::installOnce();
        ASSERT_FALSE(HasFatalFailure());
        listener_ = std::make_unique<ListenerRun>();
    }
    void TearDown() override {
        listener_.reset();
        unsetenv("ZELTRACELOC");
        unsetenv("ZELTRACEMODE");
    }
    ZelTestDir dir_;
    std::unique_ptr<ListenerRun> listener_;
};

// Connect with the trace on, ask a few things, run a transaction, free:
// the file holds each call with its arguments and result, the password as
// eight asterisks, and the free ends the trace. A connection made with
// ZELTRACELOC set starts the next file itself.
TEST_F(ClTrace, AConnectionIsTracedLineByLineAndNeverShowsThePassword) {
    const std::u16string password = insttest::passwordOf("zel");
    const std::string narrowPassword(password.begin(), password.end());
    ASSERT_EQ(ZE_trace_on((dir_.path() + "/road").c_str(), "CV"), 0);
    const std::string path = dir_.path() + "/road.001";
    ASSERT_EQ(std::string(ZES_Trace.path), path);

    Connected a = connectThrough(*listener_, Road::Tcp, u"zel", password);
    ASSERT_EQ(a.rc, 0) << a.err.zel_error;
    WCHAR user[ZE_NAME_LEN] = {};
    EXPECT_EQ(ZE_connection_get_user_nameW(a.c, user), 0);
    BOOL admin = -1;
    EXPECT_EQ(ZE_connection_is_admin(a.c, &admin), 0);
    EXPECT_EQ(ZE_connection_start_transaction(a.c), 0);
    LONG interval = -1;
    EXPECT_EQ(ZE_connection_get_transaction_autocommit(a.c, &interval), 0);
    EXPECT_EQ(ZE_connection_commit_transaction(a.c), 0);
    const int pid = a.c->server_pid;
    EXPECT_EQ(ZE_connection_free(a.c), 0);
    // The free switched the trace off.
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);
    EXPECT_EQ(ZE_trace_off(), -216);

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = ztFile(path);
    EXPECT_EQ(text.find(narrowPassword), std::string::npos);
    std::vector<ZtCall> calls = ztCalls(text);
    std::vector<std::string> names;
    for (const ZtCall& c : calls)
        names.push_back(c.name);
    ASSERT_EQ(names,
              (std::vector<std::string>{"ZE_connection_create", "ZE_connection_get_user_name",
                                        "ZE_connection_is_admin", "ZE_connection_start_transaction",
                                        "ZE_connection_get_transaction_autocommit",
                                        "ZE_connection_commit_transaction", "ZE_connection_free"}));

    const std::string handle = ztLine("Input Address:", "ZE_CONNECTION handle ADDR");
    const std::string& create = calls[0].lines;
    EXPECT_EQ(create.substr(0, create.find(ztLine("Output Value:", "ZE_ERROR error"))),
              ztLine("Input Value:", "STRING server 'localhost'") +
                  ztLine("Input Value:", "STRING instance 'port:" + listener_->port() + "'") +
                  ztLine("Input Value:", "STRING database NULL") +
                  ztLine("Input Value:", "STRING username 'zel'") +
                  ztLine("Input Value:", "STRING password '********'") +
                  ztLine("Input Address:", "ZE_ERROR error ADDR") + handle);
    EXPECT_NE(
        create.find(ztLine("Output Value:", "ZE_ERROR error") + ztField(24, 14, "zel_error:", "0")),
        std::string::npos)
        << create;
    const std::string newHandle = ztLine("Output Address:", "ZE_CONNECTION *handle ADDR") +
                                  ztLine("Output Value:", "ZE_CONNECTION *handle") +
                                  ztField(24, 19, "server pid:", std::to_string(pid)) +
                                  ztField(24, 19, "use_xdr:", "FALSE");
    EXPECT_NE(create.find(newHandle), std::string::npos) << create;
    EXPECT_NE(create.find(ztField(24, 19, "user:", "zel")), std::string::npos) << create;
    EXPECT_NE(create.find(ztField(24, 19, "concurrency:", "ZE_UNPROTECTED_POLICY") +
                          "Return:                 0 \n"),
              std::string::npos)
        << create;

    std::string name(user, user + std::char_traits<char16_t>::length(user));
    EXPECT_EQ(calls[1].lines, ztLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                                  ztLine("Input Address:", "STRING user_name ADDR") +
                                  ztLine("Output Value:", "STRING user_name '" + name + "'") +
                                  "Return:                 0 \n");
    EXPECT_EQ(calls[2].lines, ztLine("Input Address:", "ZE_CONNECTION connection ADDR") +
                                  ztLine("Output Value:", std::string("BOOL is_admin ") +
                                                              (admin != 0 ? "TRUE" : "FALSE")) +
                                  "Return:                 0 \n");
    EXPECT_EQ(calls[3].lines, handle + "Return:                 0 \n");
    EXPECT_EQ(calls[4].lines,
              handle + ztLine("Output Value:", "LONG interval " + std::to_string(interval)) +
                  "Return:                 0 \n");
    EXPECT_EQ(calls[5].lines, handle + "Return:                 0 \n");
    // The free: its input line, no Return line, and nothing after it.
    EXPECT_EQ(calls[6].lines, handle);

    // ZELTRACELOC set: the connection itself is not traced, it starts the
    // next file, and the calls after it are.
    setenv("ZELTRACELOC", (dir_.path() + "/road").c_str(), 1);
    setenv("ZELTRACEMODE", "CVH", 1);
    Connected b = connectThrough(*listener_, Road::Tcp, u"zel", password);
    ASSERT_EQ(b.rc, 0) << b.err.zel_error;
    EXPECT_EQ(std::string(ZES_Trace.path), dir_.path() + "/road.002");
    EXPECT_EQ(ZE_connection_rollback_transaction(b.c), 0);
    EXPECT_EQ(ZE_connection_free(b.c), 0);
    const std::string second = ztFile(dir_.path() + "/road.002");
    EXPECT_EQ(second.find(narrowPassword), std::string::npos);
    calls = ztCalls(second);
    ASSERT_EQ(calls.size(), 2u) << second;
    EXPECT_EQ(calls[0].name, "ZE_connection_rollback_transaction");
    EXPECT_TRUE(std::regex_match(
        calls[0].lines,
        std::regex("\n~~Time in Sec:[0-9]+\\.[0-9]{3}\n\n\\[[0-9]+:[0-9]+:[0-9]+\\.[0-9]{3}\\]\n" +
                   handle +
                   "Return:                 0 \n"
                   "\n~~Time in Sec:[0-9]+\\.[0-9]{3}\n\n\\[[0-9]+:[0-9]+:[0-9]+\\."
                   "[0-9]{3}\\]\n")))
        << calls[0].lines;
    EXPECT_EQ(calls[1].name, "ZE_connection_free");

    // ZELTRACELOC set but empty: the connection is made and answers -182.
    setenv("ZELTRACELOC", "", 1);
    Connected c = connectThrough(*listener_, Road::Tcp, u"zel", password);
    EXPECT_EQ(c.rc, -182);
    ASSERT_NE(c.c, nullptr);
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);
    EXPECT_EQ(ZE_connection_free(c.c), 0);
}

} // namespace cltrace
