// The call trace of a client's connection over the real listener and server:
// the trace file read back call by call, addresses masked, and the
// connection's password in no line of it.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "SvTestInstance.h"
#include "ZelClientEnv.h"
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

// Each lower-case hex address becomes the word ADDR, because pointers differ from run to run and
// the tests compare exact text. A file that cannot be opened gives an empty string, from which
// ctCalls makes an empty list.
std::string ctText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return std::regex_replace(s.str(), std::regex("0x[0-9a-f]+"), "ADDR");
}

// The calls of a trace file, each its header name and the lines after it.
struct CtCall {
    std::string name;
    // Runs up to the next call's mark. The newline that opens that mark belongs to the mark, so
    // the blank line before a header is not kept here.
    std::string lines;
};
// Cuts the text at each header mark; anything before the first mark is dropped. "\n~~Function:
// A\nx\n\n~~Function: B\ny\n" gives {"A", "x\n"} and {"B", "y\n"}.
std::vector<CtCall> ctCalls(const std::string& text) {
    std::vector<CtCall> out;
    const std::string mark = "\n~~Function: ";
    size_t at = text.find(mark);
    while (at != std::string::npos) {
        size_t start = at + mark.size();
        size_t eol = text.find('\n', start);
        size_t next = text.find(mark, eol);
        out.push_back(
            {text.substr(start, eol - start),
             text.substr(eol + 1, next == std::string::npos ? std::string::npos : next - eol - 1)});
        at = next;
    }
    return out;
}

// Builds one expected trace line: the word padded to 23 columns, a space, then the rest, which
// therefore starts after 24 characters. The indent of 24 passed to ctField lines up with that.
std::string ctLine(const char* word, const std::string& rest) {
    char head[32];
    std::snprintf(head, sizeof head, "%-23s", word);
    return std::string(head) + " " + rest + "\n";
}

// Builds an expected line of a structure's field. Padding an empty string makes the indent, so
// (24, 14, "zel_error:", "0") gives 24 blanks, the 10-character name, 4 more blanks and the 0. No
// separator is added: the width must exceed the name's length to leave a gap.
std::string ctField(int indent, int width, const char* name, const std::string& value) {
    char head[128];
    std::snprintf(head, sizeof head, "%*s%-*s", indent, "", width, name);
    return std::string(head) + value + "\n";
}

// Gives each test its own listener and an empty directory for trace files, so file numbers start
// afresh.
class ClTrace : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the test database the test fails under CI and is skipped elsewhere. Both macros
        // return from SetUp at once, leaving dir_ and listener_ empty.
        if (!oratest::PgTestDb::get().ok) {
            if (oratest::underCi())
                FAIL() << oratest::PgTestDb::get().why;
            GTEST_SKIP() << oratest::PgTestDb::get().why;
        }
        svtest::installOnce();
        // A fatal assertion inside a called function returns from that function only, so SetUp has
        // to ask for it here to stop.
        ASSERT_FALSE(HasFatalFailure());
        char tmpl[] = "/tmp/cltraceXXXXXX";
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array.
        dir_ = mkdtemp(tmpl);
        listener_ = std::make_unique<ListenerRun>();
    }
    void TearDown() override {
        listener_.reset();
        // The environment belongs to the whole process; left set, these variables would still be
        // there for connections made by later tests.
        unsetenv("ZELTRACELOC");
        unsetenv("ZELTRACEMODE");
        // TearDown also runs after a skipped or failed SetUp, when there is no directory to
        // remove.
        if (!dir_.empty()) {
            std::string cmd = "rm -rf '" + dir_ + "'";
            // A failed removal leaves the directory behind but does not fail the test.
            if (std::system(cmd.c_str()) != 0) {
            }
        }
    }
    std::string dir_;
    std::unique_ptr<ListenerRun> listener_;
};

// Connect with the trace on, ask a few things, run a transaction, free:
// the file holds each call with its arguments and result, the password as
// eight asterisks, and the free ends the trace. A connection made with
// ZELTRACELOC set starts the next file itself.
TEST_F(ClTrace, AConnectionIsTracedLineByLineAndNeverShowsThePassword) {
    const std::u16string password = insttest::passwordOf("zel");
    const std::string narrowPassword(password.begin(), password.end());
    // Must come before the connection is made, or its create call would be missing from the file.
    ASSERT_EQ(ZE_trace_on((dir_ + "/road").c_str(), "CV"), 0);
    const std::string path = dir_ + "/road.001";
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
    // Read now because the handle may not be used once it has been freed.
    const int pid = a.c->server_pid;
    EXPECT_EQ(ZE_connection_free(a.c), 0);
    // The free switched the trace off.
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);
    // With the trace already off, switching it off again returns this code.
    EXPECT_EQ(ZE_trace_off(), -216);

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file; the mask removes the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = ctText(path);
    EXPECT_EQ(text.find(narrowPassword), std::string::npos);
    std::vector<CtCall> calls = ctCalls(text);
    std::vector<std::string> names;
    for (const CtCall& c : calls)
        names.push_back(c.name);
    // Stops the test on a mismatch, since calls[0] to calls[6] are indexed below. The wide entry
    // points appear in the trace without their W.
    ASSERT_EQ(names,
              (std::vector<std::string>{"ZE_connection_create", "ZE_connection_get_user_name",
                                        "ZE_connection_is_admin", "ZE_connection_start_transaction",
                                        "ZE_connection_get_transaction_autocommit",
                                        "ZE_connection_commit_transaction", "ZE_connection_free"}));

    const std::string handle = ctLine("Input Address:", "ZE_CONNECTION handle ADDR");
    const std::string& create = calls[0].lines;
    // Compares everything before the error output, so an extra, missing or reordered input line
    // fails.
    EXPECT_EQ(create.substr(0, create.find(ctLine("Output Value:", "ZE_ERROR error"))),
              ctLine("Input Value:", "STRING server 'localhost'") +
                  ctLine("Input Value:", "STRING instance 'port:" + listener_->port() + "'") +
                  ctLine("Input Value:", "STRING database NULL") +
                  ctLine("Input Value:", "STRING username 'zel'") +
                  ctLine("Input Value:", "STRING password '********'") +
                  ctLine("Input Address:", "ZE_ERROR error ADDR") + handle);
    EXPECT_NE(
        create.find(ctLine("Output Value:", "ZE_ERROR error") + ctField(24, 14, "zel_error:", "0")),
        std::string::npos)
        << create;
    // The process id read from the live handle ties the traced values to this very connection.
    const std::string newHandle = ctLine("Output Address:", "ZE_CONNECTION *handle ADDR") +
                                  ctLine("Output Value:", "ZE_CONNECTION *handle") +
                                  ctField(24, 19, "server pid:", std::to_string(pid)) +
                                  ctField(24, 19, "use_xdr:", "FALSE");
    EXPECT_NE(create.find(newHandle), std::string::npos) << create;
    EXPECT_NE(create.find(ctField(24, 19, "user:", "zel")), std::string::npos) << create;
    // Concurrency has to be the last field, with the return line straight after it.
    EXPECT_NE(create.find(ctField(24, 19, "concurrency:", "ZE_UNPROTECTED_POLICY") +
                          "Return:                 0 \n"),
              std::string::npos)
        << create;

    std::string name(user, user + std::char_traits<char16_t>::length(user));
    EXPECT_EQ(calls[1].lines, ctLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                                  ctLine("Input Address:", "STRING user_name ADDR") +
                                  ctLine("Output Value:", "STRING user_name '" + name + "'") +
                                  "Return:                 0 \n");
    // This call's trace names its parameter "connection", so the shared handle line does not fit.
    EXPECT_EQ(calls[2].lines, ctLine("Input Address:", "ZE_CONNECTION connection ADDR") +
                                  ctLine("Output Value:", std::string("BOOL is_admin ") +
                                                              (admin != 0 ? "TRUE" : "FALSE")) +
                                  "Return:                 0 \n");
    EXPECT_EQ(calls[3].lines, handle + "Return:                 0 \n");
    EXPECT_EQ(calls[4].lines,
              handle + ctLine("Output Value:", "LONG interval " + std::to_string(interval)) +
                  "Return:                 0 \n");
    EXPECT_EQ(calls[5].lines, handle + "Return:                 0 \n");
    // The free: its input line, no Return line, and nothing after it.
    EXPECT_EQ(calls[6].lines, handle);

    // ZELTRACELOC set: the connection itself is not traced, it starts the
    // next file, and the calls after it are.
    setenv("ZELTRACELOC", (dir_ + "/road").c_str(), 1);
    setenv("ZELTRACEMODE", "CVH", 1);
    Connected b = connectThrough(*listener_, Road::Tcp, u"zel", password);
    ASSERT_EQ(b.rc, 0) << b.err.zel_error;
    EXPECT_EQ(std::string(ZES_Trace.path), dir_ + "/road.002");
    EXPECT_EQ(ZE_connection_rollback_transaction(b.c), 0);
    EXPECT_EQ(ZE_connection_free(b.c), 0);
    const std::string second = ctText(dir_ + "/road.002");
    EXPECT_EQ(second.find(narrowPassword), std::string::npos);
    // Replaces the elements that the reference create points into; it must not be used from here
    // on.
    calls = ctCalls(second);
    ASSERT_EQ(calls.size(), 2u) << second;
    EXPECT_EQ(calls[0].name, "ZE_connection_rollback_transaction");
    // Times vary, so a pattern is matched against the whole text: one time block before the input
    // line and one after the return line. The handle line holds no special regex characters and
    // can be inserted as it is.
    EXPECT_TRUE(std::regex_match(
        calls[0].lines,
        std::regex("\n~~Time in Sec:[0-9]+\\.[0-9]{3}\n\n\\[[0-9]+:[0-9]+:[0-9]+\\.[0-9]{3}\\]\n" +
                   handle +
                   "Return:                 0 \n"
                   "\n~~Time in Sec:[0-9]+\\.[0-9]{3}\n\n\\[[0-9]+:[0-9]+:[0-9]+\\."
                   "[0-9]{3}\\]\n")))
        << calls[0].lines;
    EXPECT_EQ(calls[1].name, "ZE_connection_free");
}

} // namespace cltrace
