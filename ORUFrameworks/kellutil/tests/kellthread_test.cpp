/*
 * Checks the thread start, process and thread ids, host name and system information functions
 * against what the operating system itself reports. Tests that start a thread pass it a
 * ThreadProbe, wait on its event and then read what the thread stored. The stack size test instead
 * runs this same program again in a child process for each setting, and the child's exit code
 * carries the result back.
 */
#include "kellthread.h"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "COruString.h"
#include "COruUString.h"
#include "OruEvent.h"

namespace {

// Shared by a test and the thread it starts. It lives on the test's stack, so the test must wait
// for done before it reads the fields or returns.
struct ThreadProbe {
    OruEvent done{1};
    unsigned long tid = 0;
    size_t stack = 0;
    int value = 0;
};

void* probeRoutine(void* arg) {
    auto* probe = static_cast<ThreadProbe*>(arg);
    probe->tid = getThreadID();
    pthread_attr_t attr;
    // Asks for the attributes of the running thread, so stack is the size really in force; it
    // stays 0 if the query fails.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &probe->stack);
        pthread_attr_destroy(&attr);
    }
    probe->value = 7;
    // Comes after all the writes, since the waiting test reads the fields without a lock.
    probe->done.setEvent();
    return nullptr;
}

size_t defaultStackSize() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

TEST(KellThread, StartThreadRunsTheRoutineOnAnotherThread) {
    ThreadProbe probe;
    ASSERT_EQ(startThread(probeRoutine, &probe), 0);
    probe.done.waitEvent();
    EXPECT_EQ(probe.value, 7);
    EXPECT_NE(probe.tid, getThreadID());
    // A null routine is refused with -1 instead of being started.
    EXPECT_EQ(startThread(nullptr, nullptr), -1);
}

TEST(KellThread, ProcessAndThreadIds) {
    EXPECT_EQ(getProcessID(), static_cast<int>(getpid()));
    // The main thread's id is the process id; it fits the "%d" of log lines.
    EXPECT_EQ(getThreadID(), static_cast<unsigned long>(getpid()));
}

TEST(KellThread, IdsAreTheChildsAfterAFork) {
    ASSERT_EQ(getProcessID(), static_cast<int>(getpid())); // known before the fork
    pid_t pid = fork();
    if (pid == 0) {
        bool ok = getProcessID() == static_cast<int>(getpid()) &&
                  getThreadID() == static_cast<unsigned long>(getpid());
        // Leaves at once, so the child neither runs the remaining tests nor the parent's exit
        // handlers.
        _exit(ok ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(getProcessID(), static_cast<int>(getpid()));
}

TEST(KellThread, CompNameIsTheHostNameInLowerCase) {
    COruUString name;
    int ok = getCompName(name);
    std::string utf8;
    name.toUTF8String(utf8);
    // Zero filled and passed one byte short, so the name stays terminated even when cut.
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
        EXPECT_EQ(ok, 1);
        std::string lower(host);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // At most 65 characters are expected: a 70 character host name is compared by its first
        // 65.
        EXPECT_EQ(utf8, lower.substr(0, 65));
    } else {
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(utf8, "localhost");
    }
}

TEST(KellThread, SystemInfoNamesTheSystem) {
    COruString system, release, machine;
    veloru_getSystemInfo(system, release, machine);
    EXPECT_STREQ(static_cast<const char*>(system), "Linux");
    EXPECT_GT(release.length(), 0);
    EXPECT_GT(machine.length(), 0);
}

// Run in a child process (the variable is read once per process): checks the
// stack that startThread gives for the OVINKELLTHREADSTACKSIZE of the child.
TEST(KellThreadStackProbe, Probe) {
    const char* expect = std::getenv("ORU_STACK_EXPECT");
    // An ordinary run of the whole program lacks the variable and skips here. A skip also exits
    // with 0, so runProbe must set it for its result to mean anything.
    if (!expect)
        GTEST_SKIP() << "run by KellThread.StackSizeFromEnvironment";
    unsigned long mb = std::strtoul(expect, nullptr, 10);
    EXPECT_EQ(veloru_threadStackSize(), mb * 1048576UL);
    ThreadProbe probe;
    ASSERT_EQ(startThread(probeRoutine, &probe), 0);
    probe.done.waitEvent();
    // With "12abc" mb is 12, giving 12582912 bytes; 0 stands for the system's default.
    EXPECT_EQ(probe.stack, mb ? mb * 1048576UL : defaultStackSize());
}

int runProbe(const char* value, const char* expectMb) {
    pid_t pid = fork();
    if (pid == 0) {
        if (value)
            setenv("OVINKELLTHREADSTACKSIZE", value, 1);
        else
            unsetenv("OVINKELLTHREADSTACKSIZE");
        setenv("ORU_STACK_EXPECT", expectMb, 1);
        // The child runs the one probe, not a shard of the program.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        // Replacing the process image discards any setting already read before the fork.
        execl("/proc/self/exe", "probe", "--gtest_filter=KellThreadStackProbe.Probe",
              static_cast<char*>(nullptr));
        // Reached only if execl fails; nonzero, so the case fails.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KellThread, StackSizeFromEnvironment) {
    struct Case {
        const char* value; // null: unset
        const char* mb;    // expected megabytes, 0 for the default
    };
    // Leading digits count, 1 and 99 are accepted, and 0, 100, negative, non-numeric, empty or
    // unset values give the default.
    const Case cases[] = {
        {"8", "8"},   {"12abc", "12"}, {"1", "1"},   {"99", "99"}, {"0", "0"},
        {"100", "0"}, {"-3", "0"},     {"abc", "0"}, {"", "0"},    {nullptr, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runProbe(c.value, c.mb), 0)
            << "OVINKELLTHREADSTACKSIZE=" << (c.value ? c.value : "(unset)");
}

} // namespace
