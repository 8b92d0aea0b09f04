// Child processes: the FIFOs, the argument vector a child gets (no shell
// between), child deaths reported once by the signal thread, holding them,
// stopping, and starting the server program as another user.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "subprograms.h"

namespace {

// Guards the two records of deaths below, which the reporting callback writes and the tests read.
std::mutex g_mutex;
std::condition_variable g_cv;
std::map<pid_t, int> g_deaths;
int g_reports = 0;

// Takes g_mutex, so a test must not hold that lock while it calls something that reports deaths
// and waits for them, such as SubPrograms_DeathHandling(1).
void onDeath(pid_t pid, int status) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deaths[pid] = status;
    ++g_reports;
    g_cv.notify_all();
}

// Waits (guarding against a hang only) until pid's death was reported.
bool deathOf(pid_t pid, int* status) {
    std::unique_lock<std::mutex> lock(g_mutex);
    // The condition is checked before the first wait, so a death reported before this call is
    // found at once and no wake-up can be missed.
    bool seen =
        g_cv.wait_for(lock, std::chrono::seconds(60), [&] { return g_deaths.count(pid) != 0; });
    // On a timeout the caller's status stays as it was, so the result has to be checked before the
    // status is used.
    if (seen)
        *status = g_deaths[pid];
    return seen;
}

// Waits for pid to end without reaping it.
void waitEndedNotReaped(pid_t pid) {
    // WNOWAIT leaves the ended child waitable, so the code under test can still collect its status
    // and report it.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

// A file that cannot be opened reads as an empty string, which then fails the caller's comparison.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SubPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zel_subprog_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // mkdtemp makes the directory with mode 0700. A child running as another user has to pass
        // through it to reach its program and its output directory.
        chmod(dir_.c_str(), 0755);
        // With a null new mask this only reads the current one. It is saved before the
        // initialisation so that TearDown can put back whatever the test changed.
        pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
        ASSERT_EQ(SubPrograms_Initialize(dir_.c_str(), "t", onDeath), 0);
    }
    void TearDown() override {
        // Ended first, while the directory that holds the FIFOs still exists.
        SubPrograms_End();
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr); // later tests start clean
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string dir_;
    sigset_t mask_{};
};

TEST_F(SubPrograms, FifosAreMadeRecreatedAndRemoved) {
    const std::string names[4] = {
        dir_ + "/zel_client_to_server_FIFO_t_0", dir_ + "/zel_server_to_client_FIFO_t_0",
        dir_ + "/zel_client_to_server_FIFO_t_1", dir_ + "/zel_server_to_client_FIFO_t_1"};
    // Read and write are seen from the server: it reads the client_to_server FIFO and writes the
    // server_to_client one.
    EXPECT_EQ(SubPrograms_ReadPipeName(0), names[0]);
    EXPECT_EQ(SubPrograms_WritePipeName(1), names[3]);
    for (int round = 0; round < 2; ++round) {
        for (const std::string& n : names) {
            struct stat st {};
            ASSERT_EQ(lstat(n.c_str(), &st), 0) << n;
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << n;
            // Compared exactly, so a mode narrowed by the process's umask, such as 0644, would
            // fail here.
            EXPECT_EQ(st.st_mode & 0777, 0666u) << n;
        }
        // Initialising again starts afresh with the same four paths.
        ASSERT_EQ(SubPrograms_Initialize(dir_.c_str(), "t", onDeath), 0);
    }
    SubPrograms_End();
    for (const std::string& n : names)
        EXPECT_NE(access(n.c_str(), F_OK), 0) << n;
    EXPECT_EQ(SubPrograms_Initialize((dir_ + "/missing").c_str(), "t", onDeath), -1);
    // Initialised again after the failed attempt, so that TearDown ends a running state as in the
    // other tests.
    ASSERT_EQ(SubPrograms_Initialize(dir_.c_str(), "t", onDeath), 0);
}

TEST_F(SubPrograms, ChildGetsItsArgumentsVerbatimAndItsDeathIsReported) {
    // The test's program prints its arguments; the argument with shell
    // characters must arrive as one untouched argument.
    std::string out = dir_ + "/args";
    // With sh -c, the first argument after the script becomes $0, here the output file, and the
    // rest become "$@". printf repeats its format for each argument, so a bar marks where each one
    // ends and a split argument would show as an extra bar.
    const char* script = "printf '%s|' \"$@\" > \"$0\"";
    int rfd = -1, wfd = -1;
    // The 4 is the count of the arguments that follow it; the program's own path is not part of
    // it.
    pid_t pid = SubPrograms_StartProgram(nullptr, 1, "/bin/sh", &rfd, &wfd, nullptr, 4, "-c",
                                         script, out.c_str(), "a b; rm -rf / `x` $(y)");
    ASSERT_GT(pid, 0);
    EXPECT_GE(rfd, 0);
    EXPECT_GE(wfd, 0);
    int status = -1;
    ASSERT_TRUE(deathOf(pid, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // After the caller's arguments the child receives the server's pid and the names of the read
    // and write FIFO of its pair, here pair 1.
    EXPECT_EQ(slurp(out), "a b; rm -rf / `x` $(y)|" + std::to_string(getpid()) + "|" +
                              SubPrograms_ReadPipeName(1) + "|" + SubPrograms_WritePipeName(1) +
                              "|");
    close(rfd);
    close(wfd);

    // A program that cannot be found: the child ends with status 1.
    pid = SubPrograms_StartProgram(nullptr, 0, "/nonexistent/zel_prog", &rfd, &wfd, nullptr, 0);
    // The start itself succeeds even if the program cannot be run, because that is found out only
    // in the child. A caller learns of it from the reported death.
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(deathOf(pid, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    close(rfd);
    close(wfd);

    // A pair that does not exist, or a null argument, starts nothing.
    EXPECT_EQ(SubPrograms_StartProgram(nullptr, 2, "/bin/true", &rfd, &wfd, nullptr, 0), -1);
    EXPECT_EQ(SubPrograms_StartProgram(nullptr, 0, "/bin/true", &rfd, &wfd, nullptr, 1,
                                       static_cast<const char*>(nullptr)),
              -1);
}

TEST_F(SubPrograms, StopAliveAndTerminate) {
    // The server appends its pid and the two FIFOs to the arguments: a shell
    // takes them as its positional parameters, where sleep would read them as
    // more intervals and end at once.
    int rfd = -1, wfd = -1;
    // The exec lets sleep take over the shell's process, so the returned pid is the sleeping
    // program itself and the signal reaches it. Without it the signal could end the shell and
    // leave sleep running.
    pid_t pid = SubPrograms_StartProgram(nullptr, 0, "/bin/sh", &rfd, &wfd, nullptr, 2, "-c",
                                         "exec /bin/sleep 60");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(SubPrograms_ProgramAlive(pid), 1);
    EXPECT_EQ(SubPrograms_StopProgram(pid), 0);
    int status = -1;
    // The stop only asks the child to end. The checks for a program that is gone hold once its
    // death has been reported, so the wait must come first.
    ASSERT_TRUE(deathOf(pid, &status));
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(SubPrograms_ProgramAlive(pid), 0);
    EXPECT_EQ(SubPrograms_StopProgram(pid), -3);
    close(rfd);
    close(wfd);

    pid = SubPrograms_StartProgram(nullptr, 0, "/bin/sh", &rfd, &wfd, nullptr, 2, "-c",
                                   "exec /bin/sleep 60");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(SubPrograms_TerminateProgram(pid), 0);
    ASSERT_TRUE(deathOf(pid, &status));
    EXPECT_TRUE(WIFSIGNALED(status));
    // Terminating uses SIGKILL, which a program cannot catch or ignore, where stopping uses
    // SIGTERM, which it can.
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(SubPrograms_TerminateProgram(pid), -3);
    close(rfd);
    close(wfd);
}

TEST_F(SubPrograms, HeldDeathsAreReportedTogetherOnRelease) {
    // Held before the children start, since both end almost at once and could otherwise be
    // reported before the hold.
    SubPrograms_DeathHandling(0);
    int rfd[2], wfd[2];
    pid_t a = SubPrograms_StartProgram(nullptr, 0, "/bin/true", &rfd[0], &wfd[0], nullptr, 0);
    pid_t b = SubPrograms_StartProgram(nullptr, 1, "/bin/false", &rfd[1], &wfd[1], nullptr, 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Both children have surely ended before the check, so the missing reports below come from the
    // hold and not from children that are still running.
    waitEndedNotReaped(a);
    waitEndedNotReaped(b);
    SubPrograms_SaveDeathHandling(); // wakes the signal thread: still held
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        EXPECT_EQ(g_deaths.count(a), 0u);
        EXPECT_EQ(g_deaths.count(b), 0u);
    }
    SubPrograms_DeathHandling(1); // reaps both before returning
    {
        // The lock is taken only after the release has returned, because the callback needs it to
        // record the two deaths.
        std::lock_guard<std::mutex> lock(g_mutex);
        ASSERT_EQ(g_deaths.count(a), 1u);
        ASSERT_EQ(g_deaths.count(b), 1u);
        EXPECT_EQ(WEXITSTATUS(g_deaths[a]), 0);
        EXPECT_EQ(WEXITSTATUS(g_deaths[b]), 1);
    }
    for (int k = 0; k < 2; ++k) {
        close(rfd[k]);
        close(wfd[k]);
    }
}

TEST_F(SubPrograms, ServerProgramRunsAsTheNamedUserWithItsLibraryPath) {
    std::string home = dir_ + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((home + "/bin").c_str(), 0755), 0);
    std::string outDir = dir_ + "/out";
    ASSERT_EQ(mkdir(outDir.c_str(), 0777), 0);
    // The umask may have taken bits from the mode given to mkdir; the other user needs them to
    // write here.
    chmod(outDir.c_str(), 0777);
    {
        // The inner scope closes the file, so the script is completely written before it is
        // started.
        std::ofstream prog(home + "/bin/tarnex");
        prog << "#!/bin/sh\nid -u > \"$1/uid\"\nprintf '%s' \"$LD_LIBRARY_PATH\" > \"$1/lib\"\n";
    }
    // A file made by ofstream has no execute permission.
    ASSERT_EQ(chmod((home + "/bin/tarnex").c_str(), 0755), 0);

    // Only root can switch to another user. Any other account runs the child under its own name,
    // so the test works in both cases.
    const char16_t* user = geteuid() == 0 ? u"nobody" : nullptr;
    std::u16string self;
    if (user == nullptr) {
        const passwd* pw = getpwuid(geteuid());
        ASSERT_NE(pw, nullptr);
        // Copied at once, since getpwuid returns a static record that the getpwnam call below may
        // overwrite. The string is declared outside the block because user points into it until
        // the child is started.
        self.assign(pw->pw_name, pw->pw_name + std::strlen(pw->pw_name));
        user = self.c_str();
    }
    const passwd* expected = nullptr;
    {
        std::string narrow(user, user + std::char_traits<char16_t>::length(user));
        expected = getpwnam(narrow.c_str());
        ASSERT_NE(expected, nullptr);
    }
    // The number is copied out for the same reason: later look-ups may reuse the record.
    uid_t uid = expected->pw_uid;
    int rfd = -1, wfd = -1;
    pid_t pid = SubPrograms_StartProgramAsUser(nullptr, 0, home.c_str(), &rfd, &wfd, user, nullptr,
                                               nullptr, 1, outDir.c_str());
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_TRUE(deathOf(pid, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(outDir + "/uid"), std::to_string(uid) + "\n");
    // The script prints the path without a newline, while id adds one to the uid above.
    EXPECT_EQ(slurp(outDir + "/lib"), home + "/lib:/usr/lib");
    close(rfd);
    close(wfd);

    EXPECT_EQ(SubPrograms_StartProgramAsUser(nullptr, 0, home.c_str(), &rfd, &wfd,
                                             u"zel_no_such_user_x", nullptr, nullptr, 0),
              -9);
}

} // namespace
