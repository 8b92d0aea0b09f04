/*
 * Exercises a buffered stream layer on temporary files and pipes, with injected system call
 * failures, and side by side with stdio. The choice between own and stdio streams, the list of
 * open streams and the replaceable read and write calls are shared by the whole process. The
 * fixture therefore forces own streams and resets the write seam before each of its tests, and
 * restores the real calls afterwards. Behaviour that happens once per process, such as choosing
 * the stream kind, start-up and flushing at exit, is tested by running this program again for a
 * single test, which reports back through a marker file.
 */
#include "kellstreamio.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "COruUString.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened also gives an empty string, so comparing with "" does
// not prove that the file exists.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is destroyed at the end of the statement, so the content is written out
// before the function returns. An existing file is truncated in place, and descriptors already
// open on it see the new content.
void writeAll(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The letters repeat every 23 bytes. As 1024 leaves a remainder of 12 when divided by 23, data
// shifted by one 1024-byte buffer differs from what is expected.
std::string pattern(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 23);
    return s;
}

// Runs one test of this program again in a child process with extra
// environment entries (the stream kind is decided once per process). The
// child leaves "ok" in a marker file when it ran without failures; returns
// true when it did so and exited with 0.
bool runSelf(const std::string& filter, const std::vector<std::string>& extraEnv) {
    char mark[] = "/tmp/oru_streammark_XXXXXX";
    int mfd = mkstemp(mark);
    if (mfd < 0)
        return false;
    // Only the name is needed from here on. The file exists but is empty, so a child that crashes,
    // skips or matches no test leaves no "ok", even where its exit status is 0.
    close(mfd);
    std::vector<std::string> env;
    // Inherited settings would disturb the child: ORU_USE_ entries affect the stream kind,
    // GTEST_OUTPUT could overwrite the parent's report, and the shard variables could leave out
    // the one test wanted. Comparing rfind(prefix, 0) with 0 matches at the start of the entry
    // only.
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if (s.rfind("ORU_USE_", 0) == 0 || s.rfind("ORU_TEST_STREAM", 0) == 0 ||
            s.rfind("GTEST_OUTPUT", 0) == 0 || s.rfind("GTEST_TOTAL_SHARDS", 0) == 0 ||
            s.rfind("GTEST_SHARD_INDEX", 0) == 0)
            continue;
        env.push_back(s);
    }
    // Added after the filtering, so that ORU_USE_ and ORU_TEST_STREAM entries passed by the caller
    // do reach the child.
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    env.push_back(std::string("ORU_TEST_STREAM_MARK=") + mark);
    // Pointers are taken only once env has its final size, since a growing vector moves its
    // strings.
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string flt = "--gtest_filter=" + filter;
    char* argv[] = {&exe[0], &flt[0], nullptr};
    pid_t pid;
    int status = 0;
    // The order of the conditions matters: pid is set only after a successful spawn, and the exit
    // code has a meaning only when the child ended normally and not by a signal.
    bool ok = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) == 0 &&
              waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ok = ok && readAll(mark) == "ok";
    unlink(mark);
    return ok;
}

// Placed in a child test: records in the marker file that the test ran.
struct ChildMark {
    // The destructor also runs when a failed ASSERT returns early, so that failure is recorded as
    // "fail". Child tests create the object after their skip check; a skipped test thus leaves the
    // marker empty.
    ~ChildMark() {
        if (const char* m = std::getenv("ORU_TEST_STREAM_MARK"))
            std::ofstream(m) << (::testing::Test::HasFailure() ? "fail" : "ok");
    }
};

// Write seam: at most `perCall` bytes per call, failing with `err` once
// `budget` bytes were written (budget < 0: no limit). Records call sizes.
struct WriteSeam {
    // The state is static because the layer takes a plain function pointer, which cannot carry an
    // object.
    static size_t perCall;
    static long budget;
    static int err;
    static std::vector<size_t> calls;
    // With perCall 4 and budget 10, successive calls write 4, 4 and 2 bytes, and the next one
    // fails with err.
    static ssize_t write(int fd, const void* p, size_t n) {
        // Records the size asked for, before any cut and also for calls that fail, so tests see
        // how the layer groups its bytes.
        calls.push_back(n);
        if (budget == 0) {
            errno = err;
            return -1;
        }
        size_t k = std::min(n, perCall);
        if (budget > 0)
            k = std::min(k, static_cast<size_t>(budget));
        ssize_t w = ::write(fd, p, k);
        // k never exceeds a positive budget, so the budget stops exactly at 0 and does not slip
        // below it, where it would mean no limit. A failed write must not be subtracted, as -1
        // would raise it.
        if (w > 0 && budget > 0)
            budget -= w;
        return w;
    }
    // Static values outlive a test, so SetUp calls this to drop limits and recorded calls of the
    // previous one.
    static void reset() {
        perCall = SIZE_MAX;
        budget = -1;
        err = ENOSPC;
        calls.clear();
    }
};
size_t WriteSeam::perCall = SIZE_MAX;
long WriteSeam::budget = -1;
int WriteSeam::err = ENOSPC;
std::vector<size_t> WriteSeam::calls;

ssize_t failingRead(int, void*, size_t) {
    errno = EIO;
    return -1;
}

class StreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/oru_streamio_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The second argument forces the kind even if an earlier stream has already settled it for
        // the process.
        veloru_useOrufileRtns(1, 1);
        WriteSeam::reset();
    }
    void TearDown() override {
        // Undone here and not in the tests, because a failed ASSERT leaves a test early and the
        // next one would inherit the faulty calls.
        veloru_setStreamSysCalls(nullptr, nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Reports a failed open but still returns null, so callers need their own ASSERT before using
    // the stream.
    OruFile* open(const std::string& name, const char* mode) {
        OruFile* f = veloru_fopen(path(name).c_str(), mode);
        EXPECT_NE(f, nullptr) << name << " " << mode;
        if (f) {
            EXPECT_TRUE(veloru_isOrufile(f));
        }
        return f;
    }
    // A null entry selects the real system call, so reading is unaffected.
    void useWriteSeam() { veloru_setStreamSysCalls(nullptr, &WriteSeam::write); }
    std::string dir;
};

// ---- Selection of the stream kind (one decision per process) ----

TEST(StreamSelectionChild, ReportsKind) {
    const char* expect = std::getenv("ORU_TEST_STREAM_EXPECT");
    if (!expect)
        GTEST_SKIP() << "runs only as a child of StreamSelection tests";
    ChildMark mark;
    // With own true, the unforced request for kind 0 below returns 1 and the forced one returns 0:
    // the result is the kind in force after the call, not the one asked for.
    const bool own = expect[0] == '1';
    char tmpl[] = "/tmp/oru_streamsel_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string a = std::string(tmpl) + "/a";
    std::string b = std::string(tmpl) + "/b";

    // This first open settles the kind from the environment, so no stream may be opened earlier in
    // the child.
    OruFile* first = veloru_fopen(a.c_str(), "w");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(veloru_isOrufile(first), own);
    // Once decided, the default no longer matters.
    EXPECT_EQ(veloru_useOrufileRtns(own ? 0 : 1, 0), own ? 1 : 0);
    // Forcing switches later opens; the earlier stream keeps working.
    EXPECT_EQ(veloru_useOrufileRtns(own ? 0 : 1, 1), own ? 0 : 1);
    OruFile* second = veloru_fopen(b.c_str(), "w");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(veloru_isOrufile(second), !own);
    // Only a lower bound is checked, since one of the two is a stdio stream and stdio promises no
    // more than a non-negative result, not a count.
    EXPECT_GE(veloru_fputs("first", first), 0);
    EXPECT_GE(veloru_fputs("second", second), 1);
    EXPECT_EQ(veloru_fclose(first), 0);
    EXPECT_EQ(veloru_fclose(second), 0);
    EXPECT_EQ(readAll(a), "first");
    EXPECT_EQ(readAll(b), "second");
    fs::remove_all(tmpl);
}

// Each row needs a fresh process. Setting ORU_USE_ORUFILES selects own streams even with an empty
// value and wins over ORU_USE_STDFILES; with neither set, stdio streams are used.
TEST(StreamSelection, EnvironmentDecidesOnce) {
    struct Case {
        std::vector<std::string> env;
        const char* expectOwn;
    } cases[] = {
        {{}, "0"},
        {{"ORU_USE_ORUFILES="}, "1"},
        {{"ORU_USE_ORUFILES=1", "ORU_USE_STDFILES=1"}, "1"},
        {{"ORU_USE_STDFILES=1"}, "0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> env = c.env;
        env.push_back(std::string("ORU_TEST_STREAM_EXPECT=") + c.expectOwn);
        EXPECT_TRUE(runSelf("StreamSelectionChild.ReportsKind", env))
            << "env entries: " << c.env.size() << ", expected own " << c.expectOwn;
    }
}

// ---- Start-up and the open-file limit ----

TEST(StreamInitChild, RaisesLimitWithoutLowering) {
    // The first letter picks the case: h for high limits, l for low ones, o for a stream opened
    // before start-up. Limits changed here end with the child and do not touch the parent.
    const char* scenario = std::getenv("ORU_TEST_STREAM_INIT");
    if (!scenario)
        GTEST_SKIP() << "runs only as a child of StreamInit tests";
    ChildMark mark;
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    if (scenario[0] == 'h') {
        // Limits above the layer's target must survive start-up.
        // Where the hard limit cannot be raised, soft at hard is the case
        // that a halving search would lower.
        struct rlimit high = {100000, 200000};
        // Raising the hard limit takes privileges. Without them the soft limit is moved up to the
        // existing hard limit, which any process may do.
        if (setrlimit(RLIMIT_NOFILE, &high) != 0) {
            high.rlim_cur = high.rlim_max = before.rlim_max;
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &high), 0);
        }
        // Later comparisons must use the limits as prepared here, not those the child inherited.
        before = high;
    } else if (scenario[0] == 'l') {
        // The hard limit is kept, which leaves start-up room to raise the soft limit from 512 to
        // at least 1024.
        struct rlimit low = {512, before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        before = low;
    } else if (scenario[0] == 'o') {
        // A stream opened before start-up makes start-up a no-op.
        veloru_useOrufileRtns(1, 1);
        // The duplicate gives the stream a descriptor of its own, so closing it leaves standard
        // output open for the test's messages.
        OruFile* f = veloru_fdopen(dup(1), "w");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(veloru_streamioInit(), -1);
        struct rlimit after;
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
        EXPECT_EQ(after.rlim_cur, before.rlim_cur);
        EXPECT_EQ(after.rlim_max, before.rlim_max);
        veloru_fclose(f);
        return;
    }
    int limit = veloru_streamioInit();
    struct rlimit after;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_GE(after.rlim_cur, before.rlim_cur);
    EXPECT_GE(after.rlim_max, before.rlim_max);
    // The returned value is the usable limit, that is, the smaller of the soft and hard limits
    // after start-up.
    EXPECT_EQ(static_cast<rlim_t>(limit), std::min(after.rlim_cur, after.rlim_max));
    if (scenario[0] == 'h') {
        EXPECT_EQ(after.rlim_cur, before.rlim_cur);
        EXPECT_EQ(after.rlim_max, before.rlim_max);
    } else {
        EXPECT_GE(after.rlim_cur, 1024u);
    }
    // Only the first start-up counts.
    EXPECT_EQ(veloru_streamioInit(), -1);
    veloru_streamioFree();
}

// The first start-up in a process is the only one that counts, so each scenario runs in its own
// child.
TEST(StreamInit, LimitIsRaisedNeverLowered) {
    for (const char* scenario : {"high", "low", "opened"})
        EXPECT_TRUE(runSelf("StreamInitChild.RaisesLimitWithoutLowering",
                            {std::string("ORU_TEST_STREAM_INIT=") + scenario}))
            << scenario;
}

TEST(StreamInitChild, ExitClosesOpenStreams) {
    const char* file = std::getenv("ORU_TEST_STREAM_FILE");
    if (!file)
        GTEST_SKIP() << "runs only as a child of StreamInit tests";
    ChildMark mark;
    // Start-up must come before the open: with a stream already open it does nothing and returns
    // -1.
    ASSERT_GT(veloru_streamioInit(), 0);
    veloru_useOrufileRtns(1, 1);
    OruFile* f = veloru_fopen(file, "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_fputs("written at exit", f), 15);
    // Not closed: process exit flushes and closes it.
}

TEST(StreamInit, ExitFlushesOwnStreams) {
    char tmpl[] = "/tmp/oru_streamexit_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string file = std::string(tmpl) + "/out";
    EXPECT_TRUE(runSelf("StreamInitChild.ExitClosesOpenStreams", {"ORU_TEST_STREAM_FILE=" + file}));
    // runSelf has waited for the child to end, so its exit handling is complete. The marker is
    // written before that point and cannot vouch for the flush; the file content does.
    EXPECT_EQ(readAll(file), "written at exit");
    fs::remove_all(tmpl);
}

// ---- Argument checks ----

TEST_F(StreamTest, NullHandlesAreRefused) {
    struct Case {
        const char* what;
        // Returning long lets calls with int and long results share one table. The lambdas capture
        // nothing, which is what allows them to convert to plain function pointers.
        long (*call)();
    } cases[] = {
        {"fclose", [] { return long(veloru_fclose(nullptr)); }},
        {"fflush", [] { return long(veloru_fflush(nullptr)); }},
        {"fseek", [] { return long(veloru_fseek(nullptr, 0, SEEK_SET)); }},
        {"ftell", [] { return veloru_ftell(nullptr); }},
        {"fread",
         [] {
             char b[2];
             return veloru_fread(b, 1, 1, nullptr);
         }},
        {"fwrite", [] { return veloru_fwrite("x", 1, 1, nullptr); }},
        {"fgetc", [] { return long(veloru_fgetc(nullptr)); }},
        {"fputc", [] { return long(veloru_fputc('x', nullptr)); }},
        {"fputs", [] { return long(veloru_fputs("x", nullptr)); }},
        {"streamSize", [] { return veloru_streamSize(nullptr); }},
        {"streamTime", [] { return veloru_streamTime(nullptr); }},
        {"fprintf", [] { return long(veloru_fprintf(nullptr, "%d", 1)); }},
        {"fprintStr", [] { return long(veloru_fprintStr(nullptr, "x")); }},
    };
    for (const Case& c : cases) {
        // Cleared before each call, because a successful call need not reset errno and an old
        // EBADF would pass for a new one.
        errno = 0;
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(errno, EBADF) << c.what;
    }
    char b[4];
    errno = 0;
    EXPECT_EQ(veloru_fgets(b, 4, nullptr), nullptr);
    EXPECT_EQ(errno, EBADF);
}

// The error tells which argument was refused. A null char path gives ENOENT like an empty one,
// whereas a default-constructed COruUString gives EBADF.
TEST_F(StreamTest, OpenArguments) {
    errno = 0;
    EXPECT_EQ(veloru_fopen("", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(veloru_fopen(static_cast<const char*>(nullptr), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(veloru_fopen(path("x").c_str(), ""), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(veloru_fopen(COruUString(), "r"), nullptr);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(veloru_fdopen(-1, "r"), nullptr);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(veloru_fopen(path("missing").c_str(), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(StreamTest, ModeStrings) {
    struct Case {
        const char* mode;
        bool valid;
    } cases[] = {{"rw", false}, {"x", false}, {"r+x", false}, {"rb+", true},
                 {"a+t", true}, {"wb", true}, {"w+", true},   {"r", true}};
    // The file must exist, or the valid modes starting with r would fail with ENOENT whatever
    // their spelling.
    writeAll(path("m"), "data");
    for (const Case& c : cases) {
        errno = 0;
        OruFile* f = veloru_fopen(path("m").c_str(), c.mode);
        EXPECT_EQ(f != nullptr, c.valid) << c.mode;
        if (f) {
            veloru_fclose(f);
        } else {
            EXPECT_EQ(errno, EINVAL) << c.mode;
        }
    }
}

TEST_F(StreamTest, WriteModeCreatesAndTruncates) {
    writeAll(path("w"), "old content");
    // umask can be read only by setting it, so the old value is put back at once.
    mode_t mask = umask(0);
    umask(mask);
    OruFile* f = open("w", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_fclose(f), 0);
    EXPECT_EQ(readAll(path("w")), "");
    f = open("new", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_fclose(f), 0);
    struct stat st;
    ASSERT_EQ(stat(path("new").c_str(), &st), 0);
    // New files ask for 0664 less the umask: with a umask of 022 the result is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0664u & ~static_cast<unsigned>(mask));
}

// The two directions report a null buffer differently: fread returns -1 and fwrite returns 0, both
// with EINVAL. Empty requests return 0, or null from fgets.
TEST_F(StreamTest, OwnLayerArgumentChecks) {
    writeAll(path("f"), "abc");
    OruFile* r = open("f", "r");
    OruFile* w = open("g", "w");
    ASSERT_TRUE(r && w);
    char b[4];
    errno = 0;
    EXPECT_EQ(veloru_fread(nullptr, 1, 1, r), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(veloru_fwrite(nullptr, 1, 1, w), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(veloru_fread(b, 0, 1, r), 0);
    EXPECT_EQ(veloru_fread(b, 1, 0, r), 0);
    EXPECT_EQ(veloru_fgets(b, 0, r), nullptr);
    EXPECT_EQ(veloru_fputs("", w), 0);
    EXPECT_EQ(veloru_fputs(nullptr, w), 0);
    errno = 0;
    EXPECT_EQ(veloru_fgetc(w), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(veloru_fputc('x', r), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(veloru_ungetc(-1, r), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(veloru_fclose(r), 0);
    EXPECT_EQ(veloru_fclose(w), 0);
}

// ---- Reading and writing ----

TEST_F(StreamTest, AppendStartsAtEndOnce) {
    writeAll(path("a"), "12345");
    OruFile* f = open("a", "a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_ftell(f), 5);
    EXPECT_EQ(veloru_fputs("xy", f), 2);
    // Append mode only sets the starting position. Unlike stdio, where each write goes to the end,
    // the stream writes where the seek put it, so AB replaces 12 in "12345xy".
    EXPECT_EQ(veloru_fseek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(veloru_fputs("AB", f), 2);
    EXPECT_EQ(veloru_fclose(f), 0);
    EXPECT_EQ(readAll(path("a")), "AB345xy");
}

// A stream opened for both directions must be repositioned between writing and reading. A flush is
// not enough, but a seek by 0 is, and so is rewind, which also clears the end-of-file state.
TEST_F(StreamTest, DirectionChangeNeedsSeek) {
    OruFile* f = open("rw", "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_fputs("hello", f), 5);
    char b[8];
    errno = 0;
    EXPECT_EQ(veloru_fread(b, 1, 1, f), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(veloru_fflush(f), 0);
    errno = 0;
    EXPECT_EQ(veloru_fgetc(f), -1); // a flush does not change direction
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(veloru_fseek(f, 0, SEEK_CUR), 0);
    EXPECT_EQ(veloru_fgetc(f), -1); // at the end now, but allowed
    EXPECT_EQ(veloru_feof(f), 1);
    veloru_rewind(f);
    EXPECT_EQ(veloru_feof(f), 0);
    EXPECT_EQ(veloru_fread(b, 1, 5, f), 5);
    EXPECT_EQ(std::string(b, 5), "hello");
    errno = 0;
    EXPECT_EQ(veloru_fputc('x', f), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(veloru_fclose(f), 0);
}

// A size of 10 leaves room for 9 characters and the terminator, so the first line of 19 characters
// arrives as 9, 9 and 1, the last piece with its line feed.
TEST_F(StreamTest, FgetsSplitsLongLinesAndEndsWithoutLineFeed) {
    writeAll(path("l"), "0123456789abcdefghi\nlast");
    OruFile* f = open("l", "r");
    ASSERT_NE(f, nullptr);
    char b[32];
    ASSERT_NE(veloru_fgets(b, 10, f), nullptr);
    EXPECT_STREQ(b, "012345678");
    ASSERT_NE(veloru_fgets(b, 10, f), nullptr);
    EXPECT_STREQ(b, "9abcdefgh");
    ASSERT_NE(veloru_fgets(b, 10, f), nullptr);
    EXPECT_STREQ(b, "i\n");
    ASSERT_NE(veloru_fgets(b, 32, f), nullptr);
    EXPECT_STREQ(b, "last");
    EXPECT_EQ(veloru_fgets(b, 32, f), nullptr);
    EXPECT_EQ(veloru_fclose(f), 0);
}

TEST_F(StreamTest, UngetcKeepsOneCharacterAndEndOfFileSticks) {
    writeAll(path("u"), "ab");
    OruFile* f = open("u", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_fgetc(f), 'a');
    EXPECT_EQ(veloru_ungetc('x', f), 'x');
    // The second pushed-back character replaces the first: y is read next, then b from the file,
    // and x is gone.
    EXPECT_EQ(veloru_ungetc('y', f), 'y');
    EXPECT_EQ(veloru_fgetc(f), 'y');
    EXPECT_EQ(veloru_fgetc(f), 'b');
    EXPECT_EQ(veloru_fgetc(f), -1);
    EXPECT_EQ(veloru_feof(f), 1);
    writeAll(path("u"), "abc"); // the file grows
    // End of file sticks even though a third byte now exists at offset 2. clearerr lifts it, and
    // reading continues there with c.
    EXPECT_EQ(veloru_fgetc(f), -1);
    veloru_clearerr(f);
    EXPECT_EQ(veloru_feof(f), 0);
    EXPECT_EQ(veloru_fgetc(f), 'c');
    EXPECT_EQ(veloru_fclose(f), 0);
}

// Of the 5000 characters 4095 are written and counted; the other 905 are dropped and do not turn
// up in later output.
TEST_F(StreamTest, FprintfCutsAt4095Characters) {
    OruFile* f = open("p", "w");
    ASSERT_NE(f, nullptr);
    std::string longText(5000, 'z');
    EXPECT_EQ(veloru_fprintf(f, "%s", longText.c_str()), 4095);
    EXPECT_EQ(veloru_fprintf(f, "%s", ""), 0);
    EXPECT_EQ(veloru_fprintf(f, nullptr), 0);
    EXPECT_EQ(veloru_fprintf(f, "-%d", 42), 3);
    EXPECT_EQ(veloru_fprintStr(f, "!"), 1);
    EXPECT_EQ(veloru_fclose(f), 0);
    EXPECT_EQ(readAll(path("p")), std::string(4095, 'z') + "-42!");
}

// The size comes from the file itself, so ten buffered bytes count as 0 until a flush has written
// them.
TEST_F(StreamTest, StreamSizeIgnoresWaitingBytes) {
    OruFile* f = open("s", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_fputs("0123456789", f), 10);
    EXPECT_EQ(veloru_streamSize(f), 0);
    EXPECT_EQ(veloru_fflush(f), 0);
    EXPECT_EQ(veloru_streamSize(f), 10);
    struct stat st;
    ASSERT_EQ(stat(path("s").c_str(), &st), 0);
    EXPECT_EQ(veloru_streamTime(f), static_cast<long>(st.st_mtime));
    EXPECT_EQ(veloru_fclose(f), 0);
}

TEST_F(StreamTest, SetvbufChoosesBufferSize) {
    // Static, so that the buffer is still valid whenever the stream uses it, up to its close.
    static char callerBuffer[16];
    // Mode 0 buffers fully and 2 not at all. Size 0 selects 1024 bytes; a request for 7 bytes
    // without a caller's buffer first writes 6, while a caller's buffer of 16 is used in full.
    struct Case {
        int mode;
        char* buffer;
        size_t size;
        size_t firstWrite; // bytes of the first write call after writing 40 bytes singly
    } cases[] = {
        {0, nullptr, 0, 1024},
        {0, nullptr, 7, 6},
        {0, callerBuffer, 16, 16},
        {2, nullptr, 0, 1},
    };
    useWriteSeam();
    for (const Case& c : cases) {
        WriteSeam::calls.clear();
        OruFile* f = open("v", "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(veloru_setvbuf(f, c.buffer, c.mode, c.size), 0);
        // 1100 bytes are more than the largest buffer here, 1024, so at least one write happens
        // before the close.
        for (int i = 0; i < 1100; ++i)
            ASSERT_EQ(veloru_fputc('a' + i % 26, f), 'a' + i % 26);
        ASSERT_FALSE(WriteSeam::calls.empty()) << c.size;
        EXPECT_EQ(WriteSeam::calls[0], c.firstWrite) << c.size;
        EXPECT_EQ(veloru_fclose(f), 0);
        EXPECT_EQ(readAll(path("v")).size(), 1100u);
    }
    OruFile* f = open("v", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_fputc('x', f), 'x');
    errno = 0;
    EXPECT_EQ(veloru_setvbuf(f, nullptr, 0, 64), -1); // a byte is waiting
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(veloru_fflush(f), 0);
    errno = 0;
    // The flush has emptied the buffer, so this refusal is due to the unknown mode 5 and not to
    // waiting bytes.
    EXPECT_EQ(veloru_setvbuf(f, nullptr, 5, 64), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(veloru_setbuf(f, nullptr), 0); // unbuffered
    WriteSeam::calls.clear();
    EXPECT_EQ(veloru_fputs("abc", f), 3);
    // Unbuffered text is handed over in one call, not one call per character.
    EXPECT_EQ(WriteSeam::calls.size(), 1u);
    EXPECT_EQ(veloru_fclose(f), 0);
}

TEST_F(StreamTest, LineBufferingFlushesAfterLineFeed) {
    useWriteSeam();
    OruFile* f = open("line", "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(veloru_setvbuf(f, nullptr, 1, 0), 0);
    // The part up to the line feed, 3 bytes, is written at once, while cd waits for the close.
    EXPECT_EQ(veloru_fputs("ab\ncd", f), 5);
    ASSERT_EQ(WriteSeam::calls.size(), 1u);
    EXPECT_EQ(WriteSeam::calls[0], 3u);
    EXPECT_EQ(readAll(path("line")), "ab\n");
    EXPECT_EQ(veloru_fclose(f), 0);
    EXPECT_EQ(readAll(path("line")), "ab\ncd");
}

// ---- Faults: short and failing writes, flushes, close ----

TEST_F(StreamTest, ShortWritesNeverDuplicateBytes) {
    useWriteSeam();
    // Each write call accepts at most 7 bytes, so the layer has to go on from the first unwritten
    // byte. Starting over would repeat data, and stopping would lose it.
    WriteSeam::perCall = 7;
    OruFile* f = open("short", "w");
    ASSERT_NE(f, nullptr);
    std::string expected;
    std::string big = pattern(5000);
    // The sizes mix small pieces that collect in the buffer with blocks of 3000 and 5000 bytes
    // that exceed it.
    for (size_t n : {1u, 100u, 3000u, 1023u, 5000u, 2u}) {
        ASSERT_EQ(veloru_fwrite(big.data(), 1, n, f), static_cast<long>(n));
        expected.append(big, 0, n);
    }
    EXPECT_EQ(veloru_fputc('#', f), '#');
    expected += '#';
    EXPECT_EQ(veloru_fclose(f), 0);
    EXPECT_EQ(readAll(path("short")), expected);
}

TEST_F(StreamTest, FailedFlushKeepsOnlyUnwrittenBytes) {
    useWriteSeam();
    WriteSeam::perCall = 4;
    WriteSeam::budget = 10; // then the disk is full
    OruFile* f = open("full", "w");
    ASSERT_NE(f, nullptr);
    const std::string text = "0123456789ABCDEFGHIJ";
    // The text counts as one item of 20 bytes, hence the result 1. It fits the buffer, so the full
    // disk is not noticed yet.
    EXPECT_EQ(veloru_fwrite(text.data(), text.size(), 1, f), 1);
    errno = 0;
    EXPECT_EQ(veloru_fflush(f), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(veloru_ferror(f), 1);
    EXPECT_EQ(readAll(path("full")), "0123456789");
    // The position counts 10 bytes on disk and 10 still waiting.
    EXPECT_EQ(veloru_ftell(f), 20);
    // A seek would give up the waiting bytes: it fails instead.
    EXPECT_EQ(veloru_fseek(f, 0, SEEK_SET), -1);
    WriteSeam::budget = -1; // space again
    // Only ABCDEFGHIJ is left to write. Sending the whole buffer again would put the first ten
    // characters in the file twice.
    EXPECT_EQ(veloru_fflush(f), 0);
    EXPECT_EQ(veloru_fclose(f), 0);
    EXPECT_EQ(readAll(path("full")), text);
}

TEST_F(StreamTest, CloseReportsFailedFlush) {
    useWriteSeam();
    WriteSeam::budget = 0;
    WriteSeam::err = EIO;
    OruFile* f = open("lost", "w");
    ASSERT_NE(f, nullptr);
    // Fetched before the close, because the stream must not be used afterwards.
    int fd = veloru_fileno(f);
    // Succeeds because the bytes only reach the buffer; the close is the first to meet the error,
    // and the caller learns of the loss from its result.
    EXPECT_EQ(veloru_fputs("data", f), 4);
    errno = 0;
    EXPECT_EQ(veloru_fclose(f), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1); // closed all the same
    EXPECT_EQ(readAll(path("lost")), "");
}

TEST_F(StreamTest, FailingWritesOfUnbufferedAndLineStreams) {
    useWriteSeam();
    OruFile* f = open("u", "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(veloru_setvbuf(f, nullptr, 2, 0), 0);
    WriteSeam::budget = 0;
    EXPECT_EQ(veloru_fwrite("abc", 1, 3, f), -1);
    EXPECT_EQ(veloru_fputs("abc", f), -1);
    EXPECT_EQ(veloru_fputc('a', f), -1);
    EXPECT_EQ(veloru_ferror(f), 1);
    WriteSeam::budget = 2; // part of a write, then failure
    // Two of three bytes get out before the failure, so the count is returned, while a write that
    // achieves nothing returns -1.
    EXPECT_EQ(veloru_fwrite("xyz", 1, 3, f), 2);
    WriteSeam::budget = -1;
    EXPECT_EQ(veloru_fclose(f), 0);
    EXPECT_EQ(readAll(path("u")), "xy");

    f = open("l", "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(veloru_setvbuf(f, nullptr, 1, 0), 0);
    WriteSeam::budget = 0;
    EXPECT_EQ(veloru_fputs("ab\ncd", f), 3); // copying stops at the failed flush
    // The character stays in the buffer although its flush fails and -1 is returned. That is why
    // the file ends up with two line feeds after ab, and without cd, which was never taken over.
    EXPECT_EQ(veloru_fputc('\n', f), -1);
    WriteSeam::budget = -1;
    EXPECT_EQ(veloru_fclose(f), 0);
    EXPECT_EQ(readAll(path("l")), "ab\n\n");
}

TEST_F(StreamTest, FlushOfReadStreamKeepsPlace) {
    std::string content = pattern(3000);
    writeAll(path("r"), content);
    OruFile* f = open("r", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_fgetc(f), content[0]);
    // The first fgetc has read ahead into the buffer, so the flush must not lose the difference
    // between the descriptor's offset and the reader's place.
    EXPECT_EQ(veloru_fflush(f), 0);
    EXPECT_EQ(veloru_ftell(f), 1);
    EXPECT_EQ(veloru_fgetc(f), content[1]);
    char b[10];
    EXPECT_EQ(veloru_fread(b, 1, 10, f), 10);
    EXPECT_EQ(std::string(b, 10), content.substr(2, 10));
    EXPECT_EQ(veloru_fclose(f), 0);

    // Read-write: after reading, a flush and a seek by 0 write where the
    // reader stood.
    f = open("r", "r+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(veloru_fread(b, 1, 10, f), 10);
    EXPECT_EQ(veloru_fflush(f), 0);
    // Needed for the change from reading to writing. The text lands at offset 10, where the reader
    // stood, and not behind the block that was read ahead.
    EXPECT_EQ(veloru_fseek(f, 0, SEEK_CUR), 0);
    EXPECT_EQ(veloru_fputs("XY", f), 2);
    EXPECT_EQ(veloru_fclose(f), 0);
    std::string expected = content;
    expected.replace(10, 2, "XY");
    EXPECT_EQ(readAll(path("r")), expected);
}

TEST_F(StreamTest, ReadErrorsSetTheErrorBit) {
    writeAll(path("e"), "abc");
    OruFile* f = open("e", "r");
    ASSERT_NE(f, nullptr);
    veloru_setStreamSysCalls(&failingRead, nullptr);
    char b[4];
    EXPECT_EQ(veloru_fgetc(f), -1);
    EXPECT_EQ(veloru_ferror(f), 1);
    // For the same failed read a buffered stream returns 0 and an unbuffered one, below, returns
    // -1; ferror tells an error from the end of the file.
    EXPECT_EQ(veloru_fread(b, 1, 3, f), 0);
    veloru_clearerr(f);
    ASSERT_EQ(veloru_setvbuf(f, nullptr, 2, 0), 0);
    EXPECT_EQ(veloru_fread(b, 1, 3, f), -1);
    EXPECT_EQ(veloru_ferror(f), 1);
    veloru_clearerr(f);
    EXPECT_EQ(veloru_fgets(b, 4, f), nullptr);
    // The failing call never touched the descriptor, so with the real read back the file is read
    // from its first byte.
    veloru_setStreamSysCalls(nullptr, nullptr);
    veloru_clearerr(f);
    EXPECT_NE(veloru_fgets(b, 4, f), nullptr);
    EXPECT_STREQ(b, "abc");
    EXPECT_EQ(veloru_fclose(f), 0);
}

TEST_F(StreamTest, PipesWithoutOffsets) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    OruFile* w = veloru_fdopen(fds[1], "w");
    OruFile* r = veloru_fdopen(fds[0], "r");
    ASSERT_TRUE(w && r);
    ASSERT_TRUE(veloru_isOrufile(w) && veloru_isOrufile(r));
    EXPECT_EQ(veloru_fputs("one\ntwo\nthree\n", w), 14);
    // Reader and writer share one thread, so without this flush fgets would wait forever for bytes
    // still in the writer's buffer.
    EXPECT_EQ(veloru_fflush(w), 0);
    char line[16];
    ASSERT_NE(veloru_fgets(line, sizeof line, r), nullptr);
    EXPECT_STREQ(line, "one\n");
    // The pipe cannot be repositioned, so a flush keeps the unread bytes.
    EXPECT_EQ(veloru_fflush(r), 0);
    ASSERT_NE(veloru_fgets(line, sizeof line, r), nullptr);
    EXPECT_STREQ(line, "two\n");
    EXPECT_EQ(veloru_fseek(r, 0, SEEK_SET), -1);
    EXPECT_EQ(veloru_fclose(w), 0);
    // Even a seek by 0 fails, as a pipe has no offset at all.
    EXPECT_EQ(veloru_fseek(r, 0, SEEK_CUR), -1);
    EXPECT_EQ(veloru_fclose(r), 0);
}

// ---- Whole registry and threads ----

TEST_F(StreamTest, CloseAllClosesEveryOwnStream) {
    OruFile* a = open("a", "w");
    OruFile* b = open("b", "w");
    ASSERT_TRUE(a && b);
    // The descriptor numbers are saved because fcloseall ends both streams and the handles may not
    // be used after it.
    int fa = veloru_fileno(a);
    int fb = veloru_fileno(b);
    veloru_fputs("A", a);
    veloru_fputs("B", b);
    EXPECT_EQ(veloru_fflushall(), 0);
    EXPECT_EQ(readAll(path("a")), "A");
    EXPECT_EQ(veloru_fcloseall(), 0);
    EXPECT_EQ(fcntl(fa, F_GETFD), -1);
    EXPECT_EQ(fcntl(fb, F_GETFD), -1);
    EXPECT_EQ(readAll(path("b")), "B");
}

// Each line goes out in a single fputs, so calls must not mix. The 4 times 200 lines are all
// different, and a lost line would leave fewer than 800 in the set.
TEST_F(StreamTest, ThreadsShareOneStream) {
    OruFile* f = open("t", "w");
    ASSERT_NE(f, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([f, t] {
            for (int i = 0; i < 200; ++i) {
                std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) +
                                   " " + pattern(40) + "\n";
                veloru_fputs(line.c_str(), f);
            }
        });
    // All writers must be finished before the stream is closed under them.
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(veloru_fclose(f), 0);
    std::istringstream in(readAll(path("t")));
    std::set<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.insert(line);
    EXPECT_EQ(lines.size(), 800u);
    EXPECT_EQ(lines.count("thread 3 line 199 " + pattern(40)), 1u);
}

// ---- Own streams behave like stdio streams ----

TEST_F(StreamTest, RandomOperationsMatchStdio) {
    // The generator gives the same sequence for a seed everywhere, so the seed and operation named
    // in a failure are enough to repeat it.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        std::string content = pattern(6000);
        writeAll(path("own"), content);
        writeAll(path("std"), content);
        veloru_useOrufileRtns(1, 1);
        OruFile* own = veloru_fopen(path("own").c_str(), "r+");
        veloru_useOrufileRtns(0, 1);
        // The variable may be called std because a name in front of :: is looked up among
        // namespaces and types only, so std::vector below still works.
        OruFile* std = veloru_fopen(path("std").c_str(), "r+");
        veloru_useOrufileRtns(1, 1);
        ASSERT_TRUE(own && std);
        ASSERT_TRUE(veloru_isOrufile(own));
        ASSERT_FALSE(veloru_isOrufile(std));
        // Sizes just below, at and above 1024 hit the edges of the default buffer.
        const size_t sizes[] = {1, 5, 100, 1023, 1024, 1025, 4000};
        // afterSeek means that either direction may come next; writing means that the last
        // transfer was a write. They keep both streams within the rule that a change of direction
        // needs a seek.
        bool afterSeek = true;
        bool writing = false;
        for (int op = 0; op < 1500; ++op) {
            int kind = static_cast<int>(rng() % 7);
            size_t n = sizes[rng() % 7];
            SCOPED_TRACE("seed " + std::to_string(seed) + " op " + std::to_string(op) + " kind " +
                         std::to_string(kind));
            // Reads after a write become seeks. Kind 5 writes only right after a seek, while kind
            // 6 may also extend a run of writes, and does nothing while reading.
            if ((kind <= 2 && writing) || (kind == 5 && !afterSeek))
                kind = 3; // change direction only after a seek
            // Both buffers start zeroed, so comparing them whole after a short read also shows
            // bytes stored beyond the returned count. The extra byte holds the terminator of
            // fgets.
            std::vector<char> a(n + 1), b(n + 1);
            switch (kind) {
            case 0:
                ASSERT_EQ(veloru_fread(a.data(), 1, n, own), veloru_fread(b.data(), 1, n, std));
                ASSERT_EQ(a, b);
                afterSeek = false;
                break;
            case 1:
                ASSERT_EQ(veloru_fgetc(own), veloru_fgetc(std));
                afterSeek = false;
                break;
            case 2: {
                int size = static_cast<int>(n) + 1;
                char* ra = veloru_fgets(a.data(), size, own);
                char* rb = veloru_fgets(b.data(), size, std);
                ASSERT_EQ(ra == nullptr, rb == nullptr);
                if (ra) {
                    ASSERT_STREQ(ra, rb);
                }
                afterSeek = false;
                break;
            }
            case 3: {
                int whence = static_cast<int>(rng() % 3);
                // Offsets from the start go up to 6999, past the 6000 bytes written at first, so
                // later writes can leave a gap. Relative ones run from -100 to 99, and those from
                // the end from -499 to 0.
                long off = whence == SEEK_SET   ? static_cast<long>(rng() % 7000)
                           : whence == SEEK_CUR ? static_cast<long>(rng() % 200) - 100
                                                : -static_cast<long>(rng() % 500);
                int ra = veloru_fseek(own, off, whence);
                int rb = veloru_fseek(std, off, whence);
                ASSERT_EQ(ra, rb) << whence << " " << off;
                // A seek in front of the file start must fail on both streams. Both then go to
                // offset 0, so that they continue from the same known place.
                if (ra != 0) {
                    ASSERT_EQ(veloru_fseek(own, 0, SEEK_SET), veloru_fseek(std, 0, SEEK_SET));
                }
                afterSeek = true;
                writing = false;
                break;
            }
            case 4:
                ASSERT_EQ(veloru_ftell(own), veloru_ftell(std));
                ASSERT_EQ(veloru_feof(own), veloru_feof(std));
                break;
            case 5:
            case 6: {
                if (!writing && !afterSeek)
                    break;
                std::string text = pattern(n);
                // The first letter changes with the operation, for example B for operation 27, so
                // a block written at the wrong place or in the wrong order shows up in the file.
                text[0] = static_cast<char>('A' + op % 26);
                ASSERT_EQ(veloru_fwrite(text.data(), 1, n, own),
                          veloru_fwrite(text.data(), 1, n, std));
                writing = true;
                afterSeek = false;
                break;
            }
            }
        }
        EXPECT_EQ(veloru_fclose(own), 0);
        EXPECT_EQ(veloru_fclose(std), 0);
        // Compared after both closes, when the last buffered bytes have reached the files.
        EXPECT_EQ(readAll(path("own")), readAll(path("std"))) << "seed " << seed;
    }
}

} // namespace
