/*
 * Checks the system wrappers, the administrator defaults, the parameter parsers and the password
 * prompt. Where the machine decides the answer, as for user, group and local time, the expected
 * value comes from calling the C library directly. The parsers are driven by tables of input,
 * return code and outputs. The password tests fork a child, because its standard input has to be
 * replaced, and read the result back through a pipe.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ZelTestDir.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zelsys.h"

TEST(ZelSys, ServiceLookups) {
    struct servent entry;
    char buffer[1024];
    struct servent* s = ZES_GetServByName("port:5151", "tcp", &entry, buffer, sizeof buffer);
    ASSERT_NE(s, nullptr);
    // s_port is an int that holds the port in network byte order, so it is cut to 16 bits before
    // ntohs swaps it.
    EXPECT_EQ(ntohs(static_cast<uint16_t>(s->s_port)), 5151);
    EXPECT_STREQ(s->s_proto, "tcp");
    // After "port:" a usable number is required: 0 and letters both give null, with no search for
    // a service of that name.
    EXPECT_EQ(ZES_GetServByName("port:0", "tcp", &entry, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(ZES_GetServByName("port:x", "tcp", &entry, buffer, sizeof buffer), nullptr);
    // A number unknown to the services database still names its port.
    s = ZES_GetServByName("47123", "tcp", &entry, buffer, sizeof buffer);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ntohs(static_cast<uint16_t>(s->s_port)), 47123);
    EXPECT_EQ(ZES_GetServByName("no_such_service_zel", "tcp", &entry, buffer, sizeof buffer),
              nullptr);
    EXPECT_EQ(ZES_GetServByPort("abc", "tcp", &entry, buffer, sizeof buffer), nullptr);
    // A buffer too small for the made entry gives null, never an overrun.
    char tiny[4];
    EXPECT_EQ(ZES_GetServByName("port:5151", "tcp", &entry, tiny, sizeof tiny), nullptr);
}

TEST(ZelSys, HostLookups) {
    struct hostent* h = ZES_GetHostByName("localhost");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->h_addrtype, AF_INET);
    // The top-level name "invalid" is reserved and never resolves, so this fails on a machine with
    // a network too.
    EXPECT_EQ(ZES_GetHostByName("no-such-host.invalid"), nullptr);
    struct in_addr lo;
    inet_pton(AF_INET, "127.0.0.1", &lo);
    EXPECT_NE(ZES_GetHostByAddr(&lo), nullptr);
}

TEST(ZelSys, UsersAndGroups) {
    char name[256];
    ASSERT_EQ(ZES_GetUserName(name, sizeof name), 0);
    // The effective user is the reference here, not the real one; the two differ in a set-user-ID
    // process.
    struct passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(name, pw->pw_name);
    // One byte has room for the terminator alone, so no user name can fit.
    char tiny[1];
    EXPECT_EQ(ZES_GetUserName(tiny, sizeof tiny), ZE_STRING_TOO_SMALL);
    uid_t uid;
    gid_t gid;
    ASSERT_EQ(ZES_GetUserUIDnGID(name, &uid, &gid), 0);
    EXPECT_EQ(uid, geteuid());
    EXPECT_EQ(ZES_GetUserUIDnGID("no_such_user_zel", &uid, &gid), -9);

    int count = 0;
    char** groups = nullptr;
    ASSERT_EQ(ZES_GetUserGroups(name, &count, &groups), 0);
    ASSERT_GE(count, 1);
    struct group* primary = getgrgid(pw->pw_gid);
    ASSERT_NE(primary, nullptr);
    // The first entry is the primary group. Names are cut to 25 characters, so the expected name
    // is cut in the same way; without that the test would fail on a machine with a longer group
    // name.
    EXPECT_EQ(std::string(groups[0]), std::string(primary->gr_name).substr(0, 25));
    // The list goes back through its own function, which needs the count to know how many names
    // there are.
    ZES_FreeGroups(count, groups);
    EXPECT_EQ(ZES_GetUserGroups("no_such_user_zel", &count, &groups), -9);

    ZelTestDir d;
    // This process made the directory, so the answer turns on whether its real and effective user
    // agree; when they differ, 0 is expected even though the directory exists.
    EXPECT_EQ(ZES_AreWeZELAdmin(d.path().c_str()), getuid() == geteuid() ? 1 : 0);
    EXPECT_EQ(ZES_AreWeZELAdmin((d.path() + "/none").c_str()), 0);
}

TEST(ZelSys, LocalTimeAndOsInfo) {
    struct tm t;
    ASSERT_NE(ZES_localtime(0, &t), nullptr);
    struct tm expect;
    time_t zero = 0;
    // The reference goes through the same time zone, so the comparison holds wherever the test
    // runs.
    localtime_r(&zero, &expect);
    EXPECT_EQ(t.tm_year, expect.tm_year);
    EXPECT_EQ(t.tm_hour, expect.tm_hour);
    // A time past 2038 stays right: computed in 64 bits.
    ASSERT_NE(ZES_localtime(static_cast<time_t>(4102444800LL), &t), nullptr);
    // The value is midnight UTC on 1 January 2100. West of Greenwich the local date is still in
    // 2099, so both years are accepted.
    EXPECT_GE(t.tm_year + 1900, 2099);
    char a[32], b[8];
    EXPECT_EQ(ZES_GetServOS_info(a, sizeof a, b, sizeof b), 0);
    EXPECT_STREQ(a, "To be implemented.");
    // The second buffer has 8 bytes, so its text is cut to 7 characters and a terminator, and the
    // call still returns 0.
    EXPECT_STREQ(b, "To be i");
}

TEST(ZelSys, AdministratorDefaults) {
    WCHAR out[32] = {0};
    EXPECT_EQ(ZES_GetAdmnDatabase(nullptr, 0, "ORACLE", out, 32), -1);
    EXPECT_EQ(ZES_GetAdmnDatabase(nullptr, 1, nullptr, out, 32), -1);
    // The variable is set before both lookups to show that only one uses it: SQLSERVER still
    // answers "zel", while DB2 answers "admindb". Once it is unset, DB2 falls back to "zel" too.
    ZES_setenv("ZEL_DATABASE", "admindb");
    EXPECT_EQ(ZES_GetAdmnDatabase(nullptr, 1, "SQLSERVER", out, 32), 0);
    EXPECT_EQ(std::u16string(out), u"zel");
    EXPECT_EQ(ZES_GetAdmnDatabase(nullptr, 1, "DB2", out, 32), 0);
    EXPECT_EQ(std::u16string(out), u"admindb");
    ZES_unsetenv("ZEL_DATABASE");
    EXPECT_EQ(ZES_GetAdmnDatabase(nullptr, 1, "DB2", out, 32), 0);
    EXPECT_EQ(std::u16string(out), u"zel");
    EXPECT_EQ(ZES_GetAdmnUser(nullptr, 1, 0, out, 32), -1);
    EXPECT_EQ(ZES_GetAdmnUser(nullptr, 1, 1, out, 32), 0);
    EXPECT_EQ(std::u16string(out), u"zel");
    WCHAR src[32] = {0};
    ZES_setenv("PGHOST", "dbhost");
    // PGHOST is set at this point, yet "oracle" is refused, so the variable counts only for
    // "postgresql".
    EXPECT_EQ(ZES_GetAdmnDatasource(nullptr, 1, "oracle", src, 32), -1);
    EXPECT_EQ(ZES_GetAdmnDatasource(nullptr, 1, "postgresql", src, 32), 0);
    EXPECT_EQ(std::u16string(src), u"dbhost");
    ZES_unsetenv("PGHOST");
}

TEST(ZelParse, SpatialIndexParameters) {
    // One row is a text with its expected results. Kind 1 is a grid, -2 an R-tree, 0 automatic, -1
    // none and -5 undecided; flag 0x20 stands for SPARSE. A bare 0, -1 or -2 is the kind itself,
    // but a bare 250 is the first grid size. In "spidx_grid,,100" the empty field is skipped, so
    // 100 becomes the first size. 1e999 does not fit a double and is refused like a negative size.
    struct Case {
        const char* text;
        int rc, kind;
        double g1, g2, g3;
        int flags;
    } cases[] = {
        {"GRID,100,300,900", 0, 1, 100, 300, 900, 0},
        {"GRID,100,300,900,SPARSE", 0, 1, 100, 300, 900, 0x20},
        {"GRID,100,300,900,FULL", 0, 1, 100, 300, 900, 0},
        {"GRID,100,300,900,SPARSE,1", -317, 1, 100, 300, 900, 0x20},
        {"spidx_grid,,100", 0, 1, 100, 0, 0, 0},
        {"SPATIAL_INDEX_MULTI_GRID,1,2", 0, 1, 1, 2, 0, 0},
        {"G,5,sparse", 0, 1, 5, 0, 0, 0x20},
        {"SPARSE,10", 0, 1, 10, 0, 0, 0x20},
        {"GRID", -317, 1, 0, 0, 0, 0},
        {"GRID,abc", -317, 1, 0, 0, 0, 0},
        {"GRID,-5", -317, 1, 0, 0, 0, 0},
        {"GRID,1e999", -317, 1, 0, 0, 0, 0},
        {"250", 0, 1, 250, 0, 0, 0},
        {"250,750,2250,SPARSE", 0, 1, 250, 750, 2250, 0x20},
        {"0", 0, 0, 0, 0, 0, 0},
        {"-1", 0, -1, 0, 0, 0, 0},
        {"-2", 0, -2, 0, 0, 0, 0},
        {"-3", -318, -5, 0, 0, 0, 0},
        {"R", 0, -2, 0, 0, 0, 0},
        {"SP_IDX_RTREE", 0, -2, 0, 0, 0, 0},
        {"AUTO", 0, 0, 0, 0, 0, 0},
        {"NONE", 0, -1, 0, 0, 0, 0},
        {"NONE,5", -317, -1, 0, 0, 0, 0},
        {"S", -318, -5, 0, 0, 0, 0},
        {"RTREES", -318, -5, 0, 0, 0, 0},
        {" , ,", -66, -5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The outputs start with values that no row expects, so one that the parser leaves unset
        // fails the comparison.
        int kind = 99, flags = 99;
        double g1 = 9, g2 = 9, g3 = 9;
        EXPECT_EQ(ZES_parse_spatial_index_parameters(nullptr, c.text, &kind, &g1, &g2, &g3, &flags),
                  c.rc)
            << c.text;
        // The kind is compared on failure as well: "GRID,abc" gives -317 but has already set kind
        // 1. Sizes and flags are compared only on success.
        EXPECT_EQ(kind, c.kind) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(g1, c.g1) << c.text;
            EXPECT_EQ(g2, c.g2) << c.text;
            EXPECT_EQ(g3, c.g3) << c.text;
            EXPECT_EQ(flags, c.flags) << c.text;
        }
    }
    int kind;
    double g;
    // One variable stands in for several outputs, which is harmless because only the return code
    // is checked.
    EXPECT_EQ(ZES_parse_spatial_index_parameters(nullptr, "", &kind, &g, &g, &g, &kind), -66);
    EXPECT_EQ(ZES_parse_spatial_index_parameters(nullptr, "GRID", nullptr, &g, &g, &g, &kind), -65);
}

TEST(ZelParse, RowIdColumnParameters) {
    // Space, comma and dot all separate the fields. The last text has 33 characters, one more than
    // the 32 that fit a column of 33 with its terminator, so it is refused and the column is left
    // empty.
    struct Case {
        const char* text;
        int rc;
        const char* column;
        int kind, number;
    } cases[] = {
        {"OBJECTID", 0, "OBJECTID", 1, 0},
        {"OBJECTID USER 0", 0, "OBJECTID", 2, -1},
        {"OBJECTID,usr,15 and more", 0, "OBJECTID", 2, 15},
        {"FID.ZEL.7", 0, "FID", 1, 7},
        {"FID OTHER", -66, "FID", 1, 0},
        {"FID ZEL x7", -66, "FID", 1, -1},
        {"  ", -66, "", 1, 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", -66, "", 1, 0},
    };
    for (const Case& c : cases) {
        char column[33] = "?";
        int kind = 9, number = 9;
        EXPECT_EQ(ZES_parse_rowid_column_parameters(nullptr, c.text, column, &kind, &number), c.rc)
            << c.text;
        // Unlike the spatial test, this one compares the outputs on failure too: "FID OTHER"
        // returns -66 but still delivers the column FID and kind 1.
        EXPECT_STREQ(column, c.column) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

TEST(ZelParse, ColumnList) {
    int count = 0;
    char** list = nullptr;
    // With null separators the list is split at commas and newlines. Two separators in a row yield
    // no empty entry, so this text has seven columns and not eight.
    ASSERT_EQ(ZES_parse_column_list(nullptr, "a,b,,c\nd,e,f,g", nullptr, &count, &list), 0);
    ASSERT_EQ(count, 7);
    const char* expect[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (int i = 0; i < count; ++i) {
        EXPECT_STREQ(list[i], expect[i]);
        // Each name is a block of its own and so is the array; the names go first, because the
        // array holds the only pointers to them.
        free(list[i]);
    }
    free(list);
    ASSERT_EQ(ZES_parse_column_list(nullptr, "x y;z", " ;", &count, &list), 0);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < count; ++i)
        free(list[i]);
    free(list);
    // A text of nothing but separators has no columns and gives the same -66 as an empty one.
    EXPECT_EQ(ZES_parse_column_list(nullptr, ",,\n", nullptr, &count, &list), -66);
    EXPECT_EQ(ZES_parse_column_list(nullptr, "", nullptr, &count, &list), -66);
    EXPECT_EQ(ZES_parse_column_list(nullptr, "a", nullptr, nullptr, &list), -65);
}

namespace {

// Runs ZES_get_password in a child whose input is fd, returning what it wrote
// back: "<rc>:<text>".
std::string zelPasswordChild(int input, const std::string& feed, int feed_fd, int size) {
    int out[2];
    if (pipe(out) != 0)
        return "pipe";
    pid_t pid = fork();
    if (pid == 0) {
        // ZES_get_password is given no descriptor, so the input has to take the place of standard
        // input.
        dup2(input, 0);
        close(out[0]);
        // The child inherits the write end of the pipe too. While it kept that open, its own read
        // would never see end of file, and the case with an empty feed would hang. For a shared
        // descriptor there is nothing to close.
        if (feed_fd != input)
            close(feed_fd);
        char buf[64];
        int rc = ZES_get_password(buf, size);
        // The buffer is used only when the call succeeded; after a failure it may hold nothing
        // defined.
        std::string r = std::to_string(rc) + ":" + (rc >= 0 ? buf : "");
        if (write(out[1], r.data(), r.size()) < 0)
            _exit(2);
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // so the test program's pending output is not written twice.
        _exit(0);
    }
    // The read loop below ends only when the last write end is closed, and the parent's copy is
    // one of them.
    close(out[1]);
    // The wait is bounded at 500 rounds of 10 ms, about 5 seconds, so a child that never turns
    // echo off cannot block the test here.
    if (isatty(feed_fd)) {
        // Typed-ahead input is dropped when echo goes off: wait for that first.
        for (int i = 0; i < 500; ++i) {
            struct termios t;
            if (tcgetattr(feed_fd, &t) == 0 && !(t.c_lflag & ECHO))
                break;
            usleep(10000);
        }
    }
    if (!feed.empty() && write(feed_fd, feed.data(), feed.size()) < 0)
        return "write";
    // Closing the pipe gives the child its end of file. A terminal master stays open, since the
    // caller uses it again and reads from it what was echoed.
    if (!isatty(feed_fd))
        close(feed_fd);
    std::string got;
    char b[128];
    ssize_t n;
    while ((n = read(out[0], b, sizeof b)) > 0)
        got.append(b, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got;
}

} // namespace

TEST(ZelPassword, FromAPipe) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Reading stops at the newline, which is not counted here, so "secret" gives 6 and "rest" is
    // ignored. The helper has already closed p[1], so only p[0] is left to close.
    EXPECT_EQ(zelPasswordChild(p[0], "secret\nrest", p[1], 64), "6:secret");
    close(p[0]);
    ASSERT_EQ(pipe(p), 0);
    // End of file at once is an empty password with length 0, not an error.
    EXPECT_EQ(zelPasswordChild(p[0], "", p[1], 64), "0:");
    close(p[0]);
}

TEST(ZelPassword, FromATerminalWithoutEcho) {
    int master = -1, slave = -1;
    // Some environments offer no pseudo-terminals; the test is then skipped and not failed.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal";
    // The bytes read include the newline, which becomes the terminator.
    EXPECT_EQ(zelPasswordChild(slave, "pw1\n", master, 64), "4:pw1");
    // At most size bytes are read; the last one makes room for the terminator.
    EXPECT_EQ(zelPasswordChild(slave, "abcdefgh\n", master, 4), "4:abc");
    // Nothing was echoed back to the terminal.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char echo[64];
    ssize_t n = read(master, echo, sizeof echo);
    std::string seen = n > 0 ? std::string(echo, static_cast<size_t>(n)) : "";
    EXPECT_EQ(seen.find("pw1"), std::string::npos) << seen;
    close(master);
    close(slave);
}
