#pragma once

// Test kit of the host: a temporary directory, the real kellhost started in
// it on loopback ports the system picks, HTTP requests to it, and the
// command line run as a child process.

#include <string>
#include <sys/types.h>
#include <vector>

namespace hosttest {

// The environment value, or "" (the test fails when required and missing).
std::string env(const char* name);

// A fresh directory below /tmp, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

  private:
    std::string m_path;
};

// The text of a configuration in `dir` over one component, with the extra
// XML put inside KELLHOST (ADMIN, HTTP ... elements) and inside COMPONENT.
std::string configText(const std::string& library, int workers, const std::string& hostExtra,
                       const std::string& componentExtra);

struct Answer {
    int status = -1; // HTTP status; -1 when no answer came
    std::string body;
    // The status line and headers (HostConnection), or the headers as
    // "Name: value" lines (HostProcess::post).
    std::string headers;
};

// One HTTP/1.1 connection to the host spoken by hand, kept open from one
// request to the next.
class HostConnection {
  public:
    explicit HostConnection(int port);
    ~HostConnection();
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;
    bool isOpen() const { return m_fd >= 0; }

    // Writes a request (a body with its length when `method` is POST); with
    // `split` its headers and its body go out in two writes, as many clients
    // send them. False when the host has closed the connection.
    bool send(const std::string& method, const std::string& path, const std::string& body = "",
              bool split = false, bool close = false);
    // Reads one answer with its body (at most 10 s); status -1 when none came.
    Answer receive();
    // True when the host has closed its side (waits at most `waitMs`).
    bool closedByHost(int waitMs);

  private:
    int m_fd = -1;
    std::string m_pending; // bytes read past the last answer
};

// kellhost running as a server.
class HostProcess {
  public:
    HostProcess() = default;
    ~HostProcess();
    // Starts kellhost --config `config` and waits until it listens; false
    // when it exited or did not listen in time (its standard error is kept).
    bool start(const std::string& config, const std::string& dir);
    // SIGTERM, then waits; the exit status (-1 when killed).
    int stop();
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    int adminPort() const { return m_adminPort; }
    const std::string& errors() const { return m_errors; }

    Answer post(const std::string& path, const std::string& body,
                const std::vector<std::pair<std::string, std::string>>& headers = {},
                int port = -1);
    Answer get(const std::string& path);

  private:
    pid_t m_pid = -1;
    int m_port = -1;
    int m_adminPort = -1;
    std::string m_errors;
    std::string m_errFile;
};

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs kellhost with `args`, `input` on its standard input.
CliResult runCli(const std::vector<std::string>& args, const std::string& input = "");

// Request texts.
std::string velxml(const std::string& inner);
std::string addService(const std::string& name, const std::string& body);

} // namespace hosttest
