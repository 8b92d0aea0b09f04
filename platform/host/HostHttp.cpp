#include "HostHttp.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include "HostApp.h"
#include "HostLog.h"

namespace {

const char* const kHostXmlType = "text/xml; charset=UTF-8";

int hostHttpPortOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

// The socket of the connection a request came on: the one whose local and
// remote ports are the request's (the server does not hand it out).
int hostHttpFindSocket(int localPort, int remotePort) {
    if (localPort <= 0 || remotePort <= 0)
        return -1;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (struct dirent* e = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || fd < 0 || fd > INT_MAX)
            continue;
        sockaddr_storage local{}, remote{};
        socklen_t llen = sizeof local, rlen = sizeof remote;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &llen) != 0 ||
            getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&remote), &rlen) != 0)
            continue;
        if (hostHttpPortOf(local) == localPort && hostHttpPortOf(remote) == remotePort) {
            found = static_cast<int>(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

// True when the peer has closed its side of the connection.
bool hostHttpPeerClosed(int fd) {
    if (fd < 0)
        return false;
    pollfd p{fd, POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0)
        return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool hostHttpPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name[0] == '.')
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

const char* hostHttpContentType(const std::string& name) {
    auto dot = name.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (ext == "png")
        return "image/png";
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "gif")
        return "image/gif";
    if (ext == "xml")
        return kHostXmlType;
    if (ext == "zip")
        return "application/zip";
    return "application/octet-stream";
}

bool hostHttpTokenEquals(const std::string& given, const std::string& expected) {
    // Compared in time that does not depend on where they differ.
    unsigned char diff = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ expected[i % (expected.size() + 1)]);
    return diff == 0 && !expected.empty();
}

void hostHttpError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(HostApp::errorResponse(message), kHostXmlType);
}

} // namespace

HostHttp::HostHttp(HostApp& app) : m_app(app) {}

HostHttp::~HostHttp() {
    stop();
}

bool HostHttp::readToken(std::string& error) {
    const std::string& path = m_app.config().adminTokenFile;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the administration token file " + path;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0077) != 0 ||
        st.st_uid != geteuid()) {
        close(fd);
        error = "the administration token file " + path +
                " must be a file of this user that only its owner can read (mode 0600)";
        return false;
    }
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n <= 0) {
        error = "the administration token file " + path + " is empty";
        return false;
    }
    std::string token(buffer, static_cast<std::size_t>(n));
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' '))
        token.pop_back();
    if (token.size() < 16) {
        error = "the administration token must have at least 16 characters";
        return false;
    }
    m_token = token;
    return true;
}

bool HostHttp::start(std::string& error) {
    const HostConfig& config = m_app.config();
    if (!config.allowRemote && config.httpAddress != "127.0.0.1" &&
        config.httpAddress != "localhost" && config.httpAddress != "::1") {
        error = "the host listens on " + config.httpAddress +
                ", which is not loopback: set allowremote=\"true\" to allow it";
        return false;
    }
    if (!config.adminTokenFile.empty() && !readToken(error))
        return false;

    auto velxml = [this](bool adminPath) {
        return [this, adminPath](const httplib::Request& req, httplib::Response& res) {
            if (adminPath && !m_token.empty() && req.local_port == m_port) {
                // On the main port the token opens the administration path.
                if (!hostHttpTokenEquals(req.get_header_value("X-Kell-Admin-Token"), m_token)) {
                    hostHttpError(res, 403, "The administration token is missing or wrong.");
                    return;
                }
            }
            std::string service = req.get_param_value("ServiceName");
            std::string component = req.get_param_value("Component");
            int fd = hostHttpFindSocket(req.local_port, req.remote_port);
            auto gone = [fd] { return hostHttpPeerClosed(fd); };
            HostAnswer answer = m_app.handle(req.body, service, component, adminPath, gone);
            res.status = answer.status;
            res.set_content(answer.body, kHostXmlType);
        };
    };

    auto output = [this](const httplib::Request& req, httplib::Response& res) {
        std::string name = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        if (!hostHttpPlainFileName(name)) {
            res.status = 404;
            return;
        }
        const std::string& dir = m_app.config().outputDir;
        int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) {
            res.status = 404;
            return;
        }
        // Opened relative to the output directory, never through a link.
        int fd = openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        close(dfd);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size > 512L * 1024 * 1024) {
            if (fd >= 0)
                close(fd);
            res.status = 404;
            return;
        }
        std::string bytes;
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = read(fd, &bytes[got], bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        close(fd);
        bytes.resize(got);
        res.set_content(bytes, hostHttpContentType(name));
    };

    auto tooLarge = [this](const httplib::Request&, httplib::Response& res) {
        if (res.status == 413) {
            res.set_content(HostApp::errorResponse("The request is larger than the host accepts (" +
                                                   std::to_string(m_app.config().maxRequestBytes) +
                                                   " bytes)."),
                            kHostXmlType);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    };

    int threads = config.httpThreads;
    auto setup = [&](httplib::Server& server) {
        server.set_payload_max_length(config.maxRequestBytes);
        server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        server.set_error_handler(httplib::Server::HandlerWithResponse(tooLarge));
        server.set_read_timeout(30, 0);
        server.set_write_timeout(30, 0);
    };

    m_main = std::make_unique<httplib::Server>();
    setup(*m_main);
    m_main->Post("/velxml", velxml(false));
    m_main->Get(R"(/output/([^/]+))", output);
    if (!m_token.empty())
        m_main->Post("/admin", velxml(true));
    m_port =
        config.httpPort == 0
            ? m_main->bind_to_any_port(config.httpAddress.c_str())
            : (m_main->bind_to_port(config.httpAddress.c_str(), config.httpPort) ? config.httpPort
                                                                                 : -1);
    if (m_port < 0) {
        error = "cannot listen on " + config.httpAddress + ":" + std::to_string(config.httpPort);
        return false;
    }
    if (config.adminPort >= 0) {
        m_admin = std::make_unique<httplib::Server>();
        setup(*m_admin);
        m_admin->Post("/admin", velxml(true));
        // The administration port is loopback only.
        m_adminPort =
            config.adminPort == 0
                ? m_admin->bind_to_any_port("127.0.0.1")
                : (m_admin->bind_to_port("127.0.0.1", config.adminPort) ? config.adminPort : -1);
        if (m_adminPort < 0) {
            error = "cannot listen on 127.0.0.1:" + std::to_string(config.adminPort);
            return false;
        }
    }
    m_mainThread = std::thread([this] { m_main->listen_after_bind(); });
    if (m_admin)
        m_adminThread = std::thread([this] { m_admin->listen_after_bind(); });
    return true;
}

void HostHttp::stop() {
    if (m_main)
        m_main->stop();
    if (m_admin)
        m_admin->stop();
    if (m_mainThread.joinable())
        m_mainThread.join();
    if (m_adminThread.joinable())
        m_adminThread.join();
    m_main.reset();
    m_admin.reset();
}
