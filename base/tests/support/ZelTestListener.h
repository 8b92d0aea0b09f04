// A listener for connection tests: the listener program in the foreground
// with a temporary engine home whose bin directory holds the test server,
// on a free loopback port; stopped at the end.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// Runs the listener in the foreground in a temporary engine home whose bin
// directory holds the test server, and stops it at the end.
class Listener {
  public:
    explicit Listener(const char* option = "-f") : Listener(std::vector<std::string>{option}) {}
    // With further options of the listener.
    explicit Listener(const std::vector<std::string>& options) {
        std::filesystem::create_directories(home_.path() + "/bin");
        std::filesystem::create_symlink(binDir() + "/zeltestsrv", home_.path() + "/bin/tarnex");
        port_ = std::to_string(freePort());
        // A socket file an earlier listener of this number left would end
        // the wait below before this listener listens.
        unlink(("/tmp/s." + port_ + ".tovren").c_str());
        pid_ = fork();
        if (pid_ == 0) {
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
        std::string sock = "/tmp/s." + port_ + ".tovren";
        for (int i = 0; i < 100; ++i) {
            struct stat st;
            if (stat(sock.c_str(), &st) == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Listener() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    const std::string& port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string& home() const { return home_.path(); }
    // What the listener has logged so far.
    std::string log() const { return ZelTestDir::read(home_.path() + "/listener.log"); }

  private:
    ZelTestDir home_;
    std::string port_;
    pid_t pid_ = -1;
};

} // namespace zeltest
