// A program's standard output is its own: the client library, and the
// server library a direct connect loads into the program, write nothing to
// it on any road, through a connection's life of table, layer and stream
// calls; and a client that goes away is not taken for a failed write in
// the server's log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ClStreamFixture.h"
#include "InstanceTestEnv.h"
#include "ZelClientEnv.h"
#include "ZelProductKit.h"
#include "zelconn.h"
#include "zelcreate.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace clquiet {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::Road;

// A standard stream (output or error) sent to a file while it lives, and
// in the processes started meanwhile; what was written there is read back.
class StdoutCapture {
  public:
    explicit StdoutCapture(int which = STDOUT_FILENO) : which_(which) {
        std::fflush(nullptr);
        path_ = home_.path + "/captured";
        saved_ = dup(which_);
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, which_);
        close(fd);
    }
    ~StdoutCapture() { restore(); }
    // What was written until now, the stream staying captured for the
    // processes that hold it.
    std::string sofar() const {
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string text() {
        restore();
        return sofar();
    }
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(nullptr);
        dup2(saved_, which_);
        close(saved_);
        saved_ = -1;
    }

  private:
    TempHome home_;
    std::string path_;
    int which_;
    int saved_ = -1;
};

// A connection's life: a table made, rows written and read, the table
// deleted, the connection freed.
void work(ZE_CONNECTION c) {
    ZE_table_deleteW(c, u"cl_quiet");
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_quiet", 1, defs, nullptr), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_quiet", 1, cols), 0);
    for (LONG id = 1; id <= 3; ++id) {
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
    }
    ASSERT_EQ(ZE_stream_free(s), 0);
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id FROM cl_quiet"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    int rows = 0;
    while (ZE_stream_fetch(s) == 0)
        ++rows;
    EXPECT_EQ(rows, 3);
    ASSERT_EQ(ZE_stream_free(s), 0);
    // A statement without rows, and a fetch it refuses.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"UPDATE cl_quiet SET id = id + 10"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_fetch(s), -112);
    ASSERT_EQ(ZE_stream_free(s), 0);
    // A query left after its first row, and one left open.
    for (int left_open = 0; left_open < 2; ++left_open) {
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id FROM cl_quiet ORDER BY id"), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZE_stream_fetch(s), 0);
        if (!left_open) {
            ASSERT_EQ(ZE_stream_free(s), 0);
        }
    }
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_quiet"), 0);
}

TEST(ClQuiet, TheLibrariesWriteNothingToTheProgramsStandardOutput) {
    ZEL_CLIENT_NEED_INSTANCE();
    // The listener and its servers write their complaints to this file.
    StdoutCapture servers(STDERR_FILENO);
    ListenerRun listener;
    servers.restore();
    for (Road road : {Road::Tcp, Road::Local}) {
        SCOPED_TRACE(road == Road::Tcp ? "tcp" : "local");
        StdoutCapture out;
        Connected a = connectThrough(listener, road, u"zel", passwordOf("zel"));
        ASSERT_EQ(a.rc, 0);
        ASSERT_NO_FATAL_FAILURE(work(a.c));
        ZE_connection_free(a.c);
        EXPECT_EQ(out.text(), "");
    }
    {
        SCOPED_TRACE("direct");
        zelproduct::ProductDirectTree direct(zelproduct::current());
        const char* instance = zelproduct::onDb2() ? "zel:db2" : "zel:oracle10g";
        StdoutCapture out;
        ZE_ERROR err;
        std::memset(&err, 0, sizeof err);
        ZE_CONNECTION c = nullptr;
        ASSERT_EQ(ZE_connection_create(nullptr, instance, nullptr, "zel",
                                       oradrv::toUtf8(passwordOf("zel")).c_str(), &err, &c),
                  0);
        ASSERT_NO_FATAL_FAILURE(work(c));
        ZE_connection_free(c);
        // A refused login says so to the program alone.
        ZE_CONNECTION refused = nullptr;
        EXPECT_NE(ZE_connection_create(nullptr, instance, nullptr, "zel", "not-its-password", &err,
                                       &refused),
                  0);
        if (refused != nullptr)
            ZE_connection_free(refused);
        EXPECT_EQ(out.text(), "");
    }
    // A client that goes away is not taken for a failed write by its
    // server, whose streams still end (the listener then ends them all).
    EXPECT_TRUE(zelclient::eventually([&] { return listener.servers().empty(); }));
    const std::string complaints = servers.sofar();
    EXPECT_EQ(complaints.find("Bad file descriptor"), std::string::npos) << complaints;
}

} // namespace clquiet
