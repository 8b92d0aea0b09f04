#include "kellthread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "COruString.h"
#include "COruUString.h"

namespace {

// Reads OVINKELLTHREADSTACKSIZE as a base-10 number of megabytes. A leading
// number counts ("12abc" gives 12); 1 to 99 is taken, anything else means the
// system's default stack size (0).
unsigned long readStackSize() {
    const char* value = std::getenv("OVINKELLTHREADSTACKSIZE");
    if (!value)
        return 0;
    errno = 0;
    char* end = nullptr;
    long mb = std::strtol(value, &end, 10);
    if (end == value || errno != 0 || mb < 1 || mb > 99)
        return 0;
    return static_cast<unsigned long>(mb) * 1048576UL;
}

} // namespace

unsigned long veloru_threadStackSize() {
    static std::once_flag once;
    static unsigned long size = 0;
    std::call_once(once, [] { size = readStackSize(); });
    return size;
}

int startThread(OruThreadRoutine routine, void* argument) {
    if (!routine)
        return -1;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return -1;
    // Nobody joins these threads: detached, they free their resources at exit.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    unsigned long stack = veloru_threadStackSize();
    if (stack != 0)
        pthread_attr_setstacksize(&attr, stack);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, routine, argument);
    pthread_attr_destroy(&attr);
    return rc == 0 ? 0 : -1;
}

namespace {

// Every log line asks for both ids, and each question is a system call: they
// are kept per thread and asked again in the child after a fork.
std::atomic<unsigned> g_forkGeneration{0};

void afterForkInChild() {
    g_forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

struct ForkWatch {
    ForkWatch() { pthread_atfork(nullptr, nullptr, afterForkInChild); }
};
ForkWatch g_forkWatch;

struct CachedIds {
    unsigned generation = ~0u;
    unsigned long tid = 0;
    int pid = 0;
};

const CachedIds& currentIds() {
    thread_local CachedIds ids;
    unsigned generation = g_forkGeneration.load(std::memory_order_relaxed);
    if (ids.generation != generation) {
        ids.tid = static_cast<unsigned long>(syscall(SYS_gettid));
        ids.pid = static_cast<int>(getpid());
        ids.generation = generation;
    }
    return ids;
}

} // namespace

unsigned long getThreadID() {
    return currentIds().tid;
}

int getProcessID() {
    return currentIds().pid;
}

int getCompName(COruUString& name) {
    name = "localhost";
    char host[66];
    if (gethostname(host, 65) != 0)
        return 0;
    host[65] = '\0'; // a truncated name need not be terminated
    if (host[0] == '\0')
        return 0;
    for (char* p = host; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    name = host;
    return 1;
}

void veloru_getSystemInfo(COruString& system, COruString& release, COruString& machine) {
    struct utsname info;
    if (uname(&info) != 0) {
        system = "";
        release = "";
        machine = "";
        return;
    }
    system = info.sysname;
    release = info.release;
    machine = info.machine;
}
