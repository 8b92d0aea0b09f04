// A listener for connection tests: the listener program in the foreground
// with a temporary engine home whose bin directory holds the test server,
// on a free loopback port; stopped at the end.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZelTestDir.h"

namespace zeltest {

inline std::string binDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

inline int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in in = {};
    in.sin_family = AF_INET;
    bind(fd, reinterpret_cast<struct sockaddr*>(&in), sizeof in);
    socklen_t len = sizeof in;
    getsockname(fd, reinterpret_cast<struct sockaddr*>(&in), &len);
    close(fd);
    return ntohs(in.sin_port);
}

// Whether the process holds the unix socket bound at the path: the socket's
// inode, as the kernel lists the bound unix sockets, among the process's
// descriptors. A socket file another program's listener made (for a port
// that listener holds) is not this process's.
inline bool holdsSocket(pid_t pid, const std::string& path) {
    std::ifstream table("/proc/net/unix");
    std::string line, inode;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, node, bound;
        if (fields >> num >> refs >> protocol >> flags >> type >> state >> node >> bound &&
            bound == path)
            inode = node;
    }
    if (inode.empty())
        return false;
    const std::string wanted = "socket:[" + inode + "]";
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code lc;
        if (std::filesystem::read_symlink(e.path(), lc).string() == wanted)
            return true;
    }
    return false;
}

// Waits (up to 20 s) until the listener process serves its local socket:
// true, or false when it ended (its port was taken) or never served it.
inline bool listenerServes(pid_t pid, const std::string& socketPath) {
    for (int i = 0; i < 400; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return false;
        if (holdsSocket(pid, socketPath))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The process that serves the unix socket at the path (a listener that
// detached from its starter), or -1.
inline pid_t socketHolder(const std::string& path) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (holdsSocket(pid, path))
            return pid;
    }
    return -1;
}

// Runs the listener in the foreground in a temporary engine home whose bin
// directory holds the test server, and stops it at the end.
class Listener {
  public:
    explicit Listener(const char* option = "-f") : Listener(std::vector<std::string>{option}) {}
    // With further options of the listener.
    explicit Listener(const std::vector<std::string>& options) {
        std::filesystem::create_directories(home_.path() + "/bin");
        std::filesystem::create_symlink(binDir() + "/zeltestsrv", home_.path() + "/bin/tarnex");
        // A port found free may be taken by another program before the
        // listener binds it: that listener ends, and another port is tried.
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (start(options))
                return;
        }
    }
    ~Listener() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    const std::string& port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string& home() const { return home_.path(); }
    // What the listener has logged so far.
    std::string log() const { return ZelTestDir::read(home_.path() + "/listener.log"); }

  private:
    bool start(const std::vector<std::string>& options) {
        port_ = std::to_string(freePort());
        const pid_t parent = getpid();
        // The signal follows the thread that forks: only the main thread's
        // children take it (a worker's may end before the program).
        const bool main_thread = gettid() == parent;
        pid_ = fork();
        if (pid_ == 0) {
            // It ends with the test program, also when that crashes or is
            // killed and no destructor runs.
            if (main_thread) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (getppid() != parent)
                    _exit(127);
            }
            // No administrator's password on its input.
            int none = open("/dev/null", O_RDONLY);
            dup2(none, 0);
            // Its log (standard error) in the home.
            int log = open((home_.path() + "/listener.log").c_str(),
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (log >= 0)
                dup2(log, 2);
            std::string program = binDir() + "/pelmox";
            std::vector<const char*> args = {program.c_str(), "-f"};
            for (const std::string& o : options)
                args.push_back(o.c_str());
            args.insert(args.end(), {home_.path().c_str(), port_.c_str(), nullptr});
            execv(program.c_str(), const_cast<char* const*>(args.data()));
            _exit(127);
        }
        if (listenerServes(pid_, "/tmp/s." + port_ + ".tovren"))
            return true;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return false;
    }
    ZelTestDir home_;
    std::string port_;
    pid_t pid_ = -1;
};

} // namespace zeltest
