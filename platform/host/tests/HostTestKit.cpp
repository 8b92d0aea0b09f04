/*
 * Runs the program named by the KELLHOST environment variable as a child process, either as a
 * server or for a single command line, and talks to it over loopback TCP. A server test puts a
 * configuration in a temporary directory, starts the host, learns its ports from a file the host
 * writes, then sends requests through httplib or over a raw socket. Failures come back as values
 * such as false, -1 or an empty string, so the calling test decides what they mean. Child output
 * goes to files, which are read back once the child has ended.
 */
#include "HostTestKit.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

namespace hosttest {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// mkdtemp replaces the X characters in place, so the pattern has to be a writable array. If it
// fails, the path stays empty and the destructor removes nothing.
TempDir::TempDir() {
    char pattern[] = "/tmp/kellhost_test_XXXXXX";
    char* made = mkdtemp(pattern);
    if (made)
        m_path = made;
}

namespace {
// A nonzero result stops the nftw walk, so the first entry that can't be removed ends the cleanup.
// remove() takes both files and empty directories.
int hostTestRemoveOne(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}
} // namespace

TempDir::~TempDir() {
    // FTW_DEPTH visits a directory after its contents, when it is empty and can be removed.
    // FTW_PHYS keeps the walk from following symbolic links, so their targets outside the tree
    // stay untouched.
    if (!m_path.empty())
        nftw(m_path.c_str(), hostTestRemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void TempDir::write(const std::string& name, const std::string& text) const {
    std::ofstream out(file(name), std::ios::binary);
    out << text;
}

// A file that can't be opened reads as "", the same as an empty one; exists() tells the two apart.
std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const {
    struct stat st;
    return stat(file(name).c_str(), &st) == 0;
}

// Both extras and the library name are inserted unescaped, so they must already be well-formed
// XML.
std::string configText(const std::string& library, int workers, const std::string& hostExtra,
                       const std::string& componentExtra) {
    return "<KELLHOST>\n"
           "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
           "  <LOG file=\"kellhost.log\" levels=\"127\" />\n" +
           hostExtra + "  <COMPONENT name=\"TestServer\" library=\"" + library + "\" workers=\"" +
           std::to_string(workers) + "\">\n" + componentExtra + "  </COMPONENT>\n</KELLHOST>\n";
}

HostProcess::~HostProcess() {
    if (m_pid > 0)
        stop();
}

namespace {

std::string hostTestReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void hostTestChildEnv() {
    // The child is not a test program: the shard variables mean nothing to it.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
}

} // namespace

bool HostProcess::start(const std::string& config, const std::string& dir) {
    std::string host = env("KELLHOST");
    std::string portFile = dir + "/ports";
    m_errFile = dir + "/kellhost.err";
    // A port file left by an earlier start in the same directory would otherwise be taken for this
    // child's ports.
    unlink(portFile.c_str());
    m_pid = fork();
    if (m_pid == 0) {
        hostTestChildEnv();
        int err = open(m_errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) {
            // Both streams share one open file and its offset, so their output is interleaved
            // instead of overwriting itself.
            dup2(err, 2);
            dup2(err, 1);
        }
        execl(host.c_str(), host.c_str(), "--config", config.c_str(), "--port-file",
              portFile.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the test program.
        _exit(127);
    }
    if (m_pid < 0)
        return false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(portFile);
        // The main port comes first, then the administration port. Until both numbers can be read,
        // the loop goes on polling every 20 ms.
        if (in && (in >> m_port >> m_adminPort))
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_errors = hostTestReadFile(m_errFile);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child is still running here and m_pid is kept, so stop() or the destructor can end it.
    m_errors = "kellhost did not listen in time";
    return false;
}

int HostProcess::stop() {
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid)
            break;
        if (std::chrono::steady_clock::now() > until) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child has been reaped and its pid may be reused, so it is forgotten before anything
    // could signal it again.
    m_pid = -1;
    m_errors = hostTestReadFile(m_errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A negative port selects the main one; pass adminPort() to reach the other. Status stays -1 only
// when httplib returns no response, while an HTTP error keeps its own code.
Answer HostProcess::post(const std::string& path, const std::string& body,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         int port) {
    httplib::Client client("127.0.0.1", port < 0 ? m_port : port);
    client.set_read_timeout(120, 0);
    httplib::Headers h;
    for (const auto& p : headers)
        h.emplace(p.first, p.second);
    Answer a;
    auto res = client.Post(path.c_str(), h, body, "text/xml");
    if (res) {
        a.status = res->status;
        a.body = res->body;
        for (const auto& header : res->headers)
            a.headers += header.first + ": " + header.second + "\n";
    }
    return a;
}

Answer HostProcess::get(const std::string& path) {
    httplib::Client client("127.0.0.1", m_port);
    Answer a;
    auto res = client.Get(path.c_str());
    if (res) {
        a.status = res->status;
        a.body = res->body;
    }
    return a;
}

HostConnection::HostConnection(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

HostConnection::~HostConnection() {
    if (m_fd >= 0)
        close(m_fd);
}

namespace {
bool hostTestWriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test program.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

bool HostConnection::send(const std::string& method, const std::string& path,
                          const std::string& body, bool split, bool close) {
    if (m_fd < 0)
        return false;
    std::string head = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (close)
        head += "Connection: close\r\n";
    // Only POST announces a length, so the body should be empty for other methods: its bytes would
    // be read as the start of the next request.
    if (method == "POST")
        head += "Content-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    head += "\r\n";
    if (split)
        return hostTestWriteAll(m_fd, head) && hostTestWriteAll(m_fd, body);
    return hostTestWriteAll(m_fd, head + body);
}

Answer HostConnection::receive() {
    Answer a;
    if (m_fd < 0)
        return a;
    // One deadline covers the whole answer, however many reads it takes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = m_pending.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                // Keeps the last header's line end but not the blank line.
                a.headers = m_pending.substr(0, headEnd + 2);
                std::string lower = a.headers;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const std::size_t field = lower.find("\r\ncontent-length:");
                // 17 is the length of the searched text, line break included. Without this field
                // the length stays 0 and the body is empty.
                if (field != std::string::npos)
                    length = std::strtoul(lower.c_str() + field + 17, nullptr, 10);
            }
        }
        // For "HTTP/1.1 200 OK", "Content-Length: 2" and the body "hi", headEnd is 34, so 34 + 4 +
        // 2 = 40 bytes are needed. Anything beyond them stays in m_pending for the next call.
        if (headEnd != std::string::npos && m_pending.size() >= headEnd + 4 + length) {
            if (a.headers.compare(0, 9, "HTTP/1.1 ") == 0)
                a.status = std::atoi(a.headers.c_str() + 9);
            a.body = m_pending.substr(headEnd + 4, length);
            m_pending.erase(0, headEnd + 4 + length);
            return a;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            return Answer();
        char buffer[65536];
        ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return Answer();
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

bool HostConnection::closedByHost(int waitMs) {
    if (m_fd < 0)
        return true;
    pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, waitMs) <= 0)
        return false;
    char buffer[4096];
    // MSG_PEEK leaves the bytes for receive(). Unread data gives n > 0 and counts as not closed,
    // even if the host's end follows it.
    ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Files rather than pipes carry the streams, so the child can't block on a full pipe while the
// parent just waits for it.
CliResult runCli(const std::vector<std::string>& args, const std::string& input) {
    CliResult result;
    std::string host = env("KELLHOST");
    char outName[] = "/tmp/kellhost_cli_out_XXXXXX";
    char errName[] = "/tmp/kellhost_cli_err_XXXXXX";
    char inName[] = "/tmp/kellhost_cli_in_XXXXXX";
    int outFd = mkstemp(outName), errFd = mkstemp(errName), inFd = mkstemp(inName);
    if (outFd < 0 || errFd < 0 || inFd < 0)
        return result;
    if (!input.empty() && ::write(inFd, input.data(), input.size()) < 0)
        return result;
    // The child's descriptor shares this offset; without the rewind it would start at the end of
    // the input.
    lseek(inFd, 0, SEEK_SET);
    pid_t pid = fork();
    if (pid == 0) {
        hostTestChildEnv();
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(host.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs a null pointer at the end. The others point into host and args, which
        // outlive the call.
        argv.push_back(nullptr);
        execv(host.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = hostTestReadFile(outName);
    result.err = hostTestReadFile(errName);
    close(outFd);
    close(errFd);
    close(inFd);
    unlink(outName);
    unlink(errName);
    unlink(inName);
    return result;
}

// The inner text is inserted as it stands, so callers escape it themselves.
std::string velxml(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">" + inner +
           "</VELXML>";
}

std::string addService(const std::string& name, const std::string& body) {
    return velxml("<ADMIN><ADDSERVICE name=\"" + name + "\">" + body + "</ADDSERVICE></ADMIN>");
}

} // namespace hosttest
