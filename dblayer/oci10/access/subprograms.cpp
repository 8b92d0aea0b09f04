// Child processes and stop requests: see subprograms.h.
#include "subprograms.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "cpgcnv.h"
#include "zelerror.h"
#include "zelsys.h"
#include "zelwstr.h"

extern char** environ;

namespace {

constexpr size_t kPipePath = 512;
constexpr int kHold = 1, kReport = 2, kEnd = 3;
constexpr int kStopFailed = -3;

struct SubProgramsState {
    char readPipeName[2][kPipePath] = {};
    char writePipeName[2][kPipePath] = {};
    SubPrograms_DeathHandler deathHandler = nullptr;
    pthread_t signalThread{};
    bool threadRunning = false;
    pthread_mutex_t commandMutex = PTHREAD_MUTEX_INITIALIZER;
    int threadCommand = kReport;
    sigset_t oldSignalMask{};
    int initialized = 0;
    std::atomic<int> inDeathHandler{0};
};

SubProgramsState g_sp;
SubPrograms_StopHandler g_stopHandler = nullptr;

void childSignals(sigset_t* set) {
    sigemptyset(set);
    sigaddset(set, SIGUSR1);
    sigaddset(set, SIGCHLD);
}

// A SIGUSR1 that reaches a thread that does not block it ends the process with
// the signal number as status (async-signal-safe).
extern "C" void exitOnSignal(int signo) {
    _exit(signo);
}

// Reaps every exited child and reports it.
void reapChildren() {
    for (;;) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            g_sp.inDeathHandler = 1;
            if (g_sp.deathHandler != nullptr)
                g_sp.deathHandler(pid, status);
            g_sp.inDeathHandler = 0;
            continue;
        }
        if (pid < 0 && errno == EINTR)
            continue;
        break;
    }
}

void* signalThreadMain(void*) {
    sigset_t set;
    childSignals(&set);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    for (;;) {
        int signo = 0;
        sigwait(&set, &signo);
        pthread_mutex_lock(&g_sp.commandMutex);
        int command = g_sp.threadCommand;
        if (command == kReport)
            reapChildren();
        pthread_mutex_unlock(&g_sp.commandMutex);
        if (command == kEnd)
            break;
    }
    return nullptr;
}

void removeFifos(int upToPair) {
    for (int k = upToPair; k >= 0; --k) {
        unlink(g_sp.readPipeName[k]);
        unlink(g_sp.writePipeName[k]);
    }
}

int makeFifo(const char* path) {
    unlink(path);
    if (mkfifo(path, 0600) != 0)
        return -1;
    // The child may run as another user: the FIFO itself is 0666 as before,
    // set explicitly rather than by clearing the process umask.
    return chmod(path, 0666) == 0 ? 0 : -1;
}

int buildPipeName(char* out, const char* directory, const char* format, const char* name, int k) {
    char leaf[kPipePath];
    int n = std::snprintf(leaf, sizeof leaf, format, name, k);
    if (n < 0 || static_cast<size_t>(n) >= sizeof leaf)
        return -1;
    int m = std::snprintf(out, kPipePath, "%s", directory);
    if (m < 0 || static_cast<size_t>(m) >= kPipePath)
        return -1;
    return ZES_pathcat_n(out, kPipePath, leaf) == nullptr ? -1 : 0;
}

// Runs the program in the child: up to three attempts, one second apart, while
// the system is short of processes or memory. Only system calls: the child
// may share the parent's memory (vfork), and no lock the parent's threads
// held at the split is taken.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (envp != nullptr)
            execve(program, argv, envp);
        else
            execvp(program, argv);
        if (errno != EAGAIN && errno != ENOMEM)
            break;
        if (attempt < 2) {
            const struct timespec second = {1, 0};
            nanosleep(&second, nullptr);
        }
    }
    static const char kFailed[] = "execvp: the program could not be started\n";
    if (write(STDERR_FILENO, kFailed, sizeof kFailed - 1) < 0) {
        // Nothing more to say.
    }
    _exit(1);
}

struct ChildIdentity {
    bool asUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

pid_t startChild(int pair, const char* program, int* read_fd, int* write_fd,
                 const std::vector<const char*>& arguments, const ChildIdentity& who,
                 char* const* envp) {
    if (pair < 0 || pair > 1 || program == nullptr || g_sp.initialized == 0)
        return -1;
    int rfd = open(g_sp.readPipeName[pair], O_RDWR | O_CLOEXEC);
    if (rfd < 0)
        return -1;
    int wfd = open(g_sp.writePipeName[pair], O_RDWR | O_CLOEXEC);
    if (wfd < 0) {
        close(rfd);
        return -1;
    }
    // The argument vector: program, the given arguments, parent pid, FIFOs.
    char parentPid[24];
    std::snprintf(parentPid, sizeof parentPid, "%d", static_cast<int>(getpid()));
    std::vector<char*> argv;
    try {
        argv.reserve(arguments.size() + 5);
    } catch (...) {
        close(rfd);
        close(wfd);
        return ZE_OUT_OF_SVMEM;
    }
    argv.push_back(const_cast<char*>(program));
    for (const char* a : arguments)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(parentPid);
    argv.push_back(g_sp.readPipeName[pair]);
    argv.push_back(g_sp.writePipeName[pair]);
    argv.push_back(nullptr);

    // A child that only runs the program splits off without the fork
    // handlers of the libraries in the process (vfork runs none): a handler
    // that allocates could wait for ever in the child for a lock another
    // thread of the parent held at the split. Taking another user's
    // identity needs a child of its own (fork).
    pid_t pid = who.asUser ? fork() : vfork();
    if (pid < 0) {
        std::perror("fork");
        close(rfd);
        close(wfd);
        return -1;
    }
    if (pid == 0) {
        close(rfd);
        close(wfd);
        if (who.asUser) {
            if (setuid(0) == 0 && setgroups(1, &who.gid) != 0)
                _exit(1);
            if (setgid(who.gid) != 0 || setuid(who.uid) != 0)
                _exit(1);
        }
        // The child starts with no signal blocked.
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        execChild(program, argv.data(), envp);
    }
    *read_fd = rfd;
    *write_fd = wfd;
    return pid;
}

bool collectArguments(std::vector<const char*>* out, int count, va_list ap) {
    if (count < 0 || count > 4096)
        return false;
    for (int i = 0; i < count; ++i) {
        const char* a = va_arg(ap, const char*);
        if (a == nullptr)
            return false;
        out->push_back(a);
    }
    return true;
}

extern "C" void stopSignalRoutine(int) {
    if (g_stopHandler != nullptr)
        g_stopHandler();
    _exit(0);
}

} // namespace

int SubPrograms_Initialize(const char* directory, const char* name,
                           SubPrograms_DeathHandler death_handler) {
    if (directory == nullptr || name == nullptr)
        return -1;
    if (g_sp.initialized != 0)
        SubPrograms_End(); // a second initialisation starts afresh
    g_sp.deathHandler = death_handler;
    for (int k = 0; k < 2; ++k) {
        if (buildPipeName(g_sp.readPipeName[k], directory, "zel_client_to_server_FIFO_%s_%d", name,
                          k) != 0 ||
            buildPipeName(g_sp.writePipeName[k], directory, "zel_server_to_client_FIFO_%s_%d", name,
                          k) != 0)
            return -1;
    }
    struct sigaction sa {};
    sa.sa_handler = exitOnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);
    sigset_t set;
    childSignals(&set);
    pthread_sigmask(SIG_BLOCK, &set, &g_sp.oldSignalMask);

    pthread_mutex_lock(&g_sp.commandMutex);
    g_sp.threadCommand = kReport;
    pthread_mutex_unlock(&g_sp.commandMutex);
    if (pthread_create(&g_sp.signalThread, nullptr, signalThreadMain, nullptr) != 0) {
        pthread_sigmask(SIG_SETMASK, &g_sp.oldSignalMask, nullptr);
        return -1;
    }
    g_sp.threadRunning = true;

    for (int k = 0; k < 2; ++k) {
        if (makeFifo(g_sp.readPipeName[k]) != 0 || makeFifo(g_sp.writePipeName[k]) != 0) {
            removeFifos(k);
            g_sp.initialized = 1; // lets End stop the thread
            SubPrograms_End();
            return -1;
        }
    }
    g_sp.initialized = 1;
    return 0;
}

pid_t SubPrograms_StartProgramV(int pair, const char* program_path, int* read_fd, int* write_fd,
                                int count, const char* const* arguments) {
    if (read_fd == nullptr || write_fd == nullptr || count < 0 ||
        (count > 0 && arguments == nullptr))
        return -1;
    std::vector<const char*> args;
    try {
        args.assign(arguments, arguments + count);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
    for (const char* a : args)
        if (a == nullptr)
            return -1;
    return startChild(pair, program_path, read_fd, write_fd, args, ChildIdentity{}, nullptr);
}

pid_t SubPrograms_StartProgram(void*, int pair, const char* program_path, int* read_fd,
                               int* write_fd, void*, int count, ...) {
    if (read_fd == nullptr || write_fd == nullptr)
        return -1;
    std::vector<const char*> args;
    va_list ap;
    va_start(ap, count);
    bool ok = collectArguments(&args, count, ap);
    va_end(ap);
    if (!ok)
        return -1;
    return startChild(pair, program_path, read_fd, write_fd, args, ChildIdentity{}, nullptr);
}

pid_t SubPrograms_StartProgramAsUser(void*, int pair, const char* home, int* read_fd, int* write_fd,
                                     const WCHAR* user, void*, void*, int count, ...) {
    if (home == nullptr || read_fd == nullptr || write_fd == nullptr || user == nullptr)
        return -1;
    std::vector<const char*> args;
    va_list ap;
    va_start(ap, count);
    bool ok = collectArguments(&args, count, ap);
    va_end(ap);
    if (!ok)
        return -1;
    char program[kPipePath];
    std::snprintf(program, sizeof program, "%s", home);
    if (ZES_pathcat_n(program, sizeof program, "bin") == nullptr ||
        ZES_pathcat_n(program, sizeof program, "tarnex") == nullptr)
        return -1;
    // Everything that allocates happens here, before the fork.
    char name[256];
    ChildIdentity who;
    who.asUser = true;
    if (ZES_fromWChars(name, user, nullptr, static_cast<int>(sizeof name), nullptr) != 0 ||
        name[0] == '\0' || ZES_GetUserUIDnGID(name, &who.uid, &who.gid) != 0)
        return ZE_LOGIN_NOT_ALLOWED;
    std::string libPath = std::string("LD_LIBRARY_PATH=") + home + "/lib:/usr/lib";
    std::vector<char*> envp;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0)
            envp.push_back(*e);
    envp.push_back(&libPath[0]);
    envp.push_back(nullptr);
    return startChild(pair, program, read_fd, write_fd, args, who, envp.data());
}

int SubPrograms_StopProgram(pid_t pid) {
    if (pid <= 0 || kill(pid, SIGTERM) != 0)
        return kStopFailed;
    kill(pid, SIGTERM);
    return 0;
}

int SubPrograms_TerminateProgram(pid_t pid) {
    if (pid <= 0 || kill(pid, SIGKILL) != 0)
        return kStopFailed;
    return 0;
}

int SubPrograms_ProgramAlive(pid_t pid) {
    return (pid > 0 && kill(pid, 0) == 0) ? 1 : 0;
}

void SubPrograms_DeathHandling(int enable) {
    pthread_mutex_lock(&g_sp.commandMutex);
    if (enable != 0 && g_sp.threadCommand == kHold)
        reapChildren();
    if (g_sp.threadCommand != kEnd)
        g_sp.threadCommand = enable != 0 ? kReport : kHold;
    pthread_mutex_unlock(&g_sp.commandMutex);
}

void SubPrograms_SaveDeathHandling() {
    sigset_t set;
    childSignals(&set);
    pthread_sigmask(SIG_BLOCK, &set, &g_sp.oldSignalMask);
    if (g_sp.initialized != 0 && g_sp.threadRunning)
        pthread_kill(g_sp.signalThread, SIGUSR1);
}

void SubPrograms_End() {
    if (g_sp.initialized == 0)
        return;
    removeFifos(1);
    bool inHandler = g_sp.inDeathHandler != 0;
    if (!inHandler)
        pthread_mutex_lock(&g_sp.commandMutex);
    g_sp.threadCommand = kEnd;
    if (!inHandler)
        pthread_mutex_unlock(&g_sp.commandMutex);
    if (g_sp.threadRunning) {
        pthread_kill(g_sp.signalThread, SIGUSR1);
        if (inHandler)
            pthread_detach(g_sp.signalThread);
        else
            pthread_join(g_sp.signalThread, nullptr);
        g_sp.threadRunning = false;
    }
    g_sp.initialized = 0;
    pthread_sigmask(SIG_SETMASK, &g_sp.oldSignalMask, nullptr);
}

void SubPrograms_OnStop(SubPrograms_StopHandler handler) {
    g_stopHandler = handler;
    struct sigaction sa {};
    sa.sa_handler = stopSignalRoutine;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    struct sigaction old {};
    sigaction(SIGINT, nullptr, &old);
    if (old.sa_handler != SIG_IGN)
        sigaction(SIGINT, &sa, nullptr);
}

void SubPrograms_StopHandling(int enable) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(enable != 0 ? SIG_UNBLOCK : SIG_BLOCK, &set, nullptr);
}

void SubPrograms_ThreadExit(int status) {
    pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(status)));
}

const char* SubPrograms_ReadPipeName(int pair) {
    return (pair == 0 || pair == 1) ? g_sp.readPipeName[pair] : "";
}

const char* SubPrograms_WritePipeName(int pair) {
    return (pair == 0 || pair == 1) ? g_sp.writePipeName[pair] : "";
}
