#include "HostHttp.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include <microhttpd.h>

#include "HostApp.h"
#include "HostAuth.h"
#include "HostJob.h"
#include "HostLog.h"

namespace {

const char* const kHostXmlType = "text/xml; charset=UTF-8";
// A connection that stops sending or reading in the middle of a request is
// closed after this long.
const unsigned kHostHttpBusySeconds = 30;
// Event loop threads per port.
const unsigned kHostHttpLoopThreads = 2;
// A body is held to its minimum rate after this long.
const int kHostHttpRateGraceSeconds = 2;
// Connections the event loop takes past the host's own limit: those the
// host has closed for newer ones but the loop has not yet let go.
const int kHostHttpLimitSlack = 64;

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

// One request on a connection: its body as it arrives, then its answer. The
// connection's callbacks and the request's job share it. An answer known
// from the headers alone (a file of the output directory, a refusal) waits
// here until the request is read to its end, so that the connection stays
// open for the next request.
struct HostHttpExchange {
    bool admin = false;
    std::string service;
    std::string component;
    std::string body;
    // The Authorization header of a service request, and the client's
    // address (numeric) when there is one.
    bool hasAuthorization = false;
    std::string authorization;
    std::string address;
    bool tooLarge = false;
    // Refused for want of room for bodies: the rest is read and dropped.
    bool busy = false;
    // The bytes this request's body holds of the port's room for bodies.
    std::size_t held = 0;
    bool submitted = false;
    bool output = false; // `outputName` is sent once the request is in
    std::string outputName;
    const char* answerType = kHostXmlType;
    int fd = -1;
    std::atomic<bool> answered{false};
    HostAnswer answer;
};
using HostHttpExchangeRef = std::shared_ptr<HostHttpExchange>;

MHD_Result hostHttpQueue(MHD_Connection* connection, int status, MHD_Response* response,
                         const char* type, const std::string& challenge) {
    if (!response)
        return MHD_NO;
    if (type)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    if (!challenge.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, challenge.c_str());
    MHD_Result result = MHD_queue_response(connection, static_cast<unsigned int>(status), response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result hostHttpReply(MHD_Connection* connection, int status, const std::string& body,
                         const char* type, const std::string& challenge = std::string()) {
    return hostHttpQueue(connection, status,
                         MHD_create_response_from_buffer(
                             body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY),
                         type, challenge);
}

void hostHttpGiveRoom(void* cls) {
    std::unique_ptr<std::string> body(static_cast<std::string*>(cls));
    HostAnswerRoom::give(std::move(*body));
}

// An answer of the components is sent from its own bytes, not a copy; when
// it has been sent, its room is kept for a later answer.
MHD_Result hostHttpReplyOwned(MHD_Connection* connection, int status, std::string&& body,
                              const char* type, const std::string& challenge) {
    if (body.empty())
        return hostHttpReply(connection, status, body, type, challenge);
    auto owned = std::make_unique<std::string>(std::move(body));
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        owned->size(), &(*owned)[0], &hostHttpGiveRoom, owned.get());
    if (response)
        owned.release();
    return hostHttpQueue(connection, status, response, type, challenge);
}

// The client's address as digits, or "unknown".
std::string hostHttpClientAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return "unknown";
    const sockaddr* address = info->client_addr;
    const socklen_t length =
        address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    char host[NI_MAXHOST];
    if (getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return "unknown";
    return host;
}

// Who sent a service request. An answer that refuses it is set in `refused`.
bool hostHttpAuthenticate(HostApp& app, HostHttpExchange& exchange, HostCredentials& who,
                          HostAnswer& refused) {
    std::string reason;
    const HostAuth::Result result =
        app.auth().check(exchange.hasAuthorization ? exchange.authorization.c_str() : nullptr,
                         exchange.address, who, reason);
    if (!exchange.authorization.empty())
        explicit_bzero(&exchange.authorization[0], exchange.authorization.size());
    exchange.authorization.clear();
    if (result == HostAuth::Result::Anonymous || result == HostAuth::Result::Accepted)
        return true;
    app.log().line(2, "refused a request: " + reason);
    if (result == HostAuth::Result::Locked) {
        refused.status = 429;
        refused.body = HostApp::errorResponse(
            "Too many failed logins from this address: try again in a minute.");
    } else {
        refused.status = 401;
        refused.body = HostApp::errorResponse("The user name or password is wrong.");
        refused.challenge = "Basic realm=\"kellhost\", charset=\"UTF-8\"";
    }
    return false;
}

// The descriptor of a connection's socket, or -1.
int hostHttpSocket(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

// The request threads of one listener: a queue of jobs and the threads that
// run them.
class HostHttpWorkers {
  public:
    using Job = std::function<void(bool run)>;

    void start(int count) {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { loop(); });
    }
    // False when stopping (the job is not taken).
    bool submit(Job job) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return false;
            m_jobs.push_back(std::move(job));
        }
        m_ready.notify_one();
        return true;
    }
    // Jobs running finish; jobs waiting are called with `run` false.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

  private:
    void loop() {
        for (;;) {
            Job job;
            bool run = true;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                run = !m_stopping;
            }
            job(run);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// A listening socket on `address`:`port` (0: any free port); -1 with `error`
// set.
int hostHttpListen(const std::string& address, int port, int& bound, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot listen on " + address + ":" + service + ": unknown address";
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1024) == 0)
            break;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot listen on " + address + ":" + service;
        return -1;
    }
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    bound = local.ss_family == AF_INET6
                ? ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port)
                : ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    return fd;
}

} // namespace

// One port: its event loop, its request threads and the watch over late
// headers. The main port serves /velxml, /output/ and (with a token) /admin;
// the administration port only /admin.
class HostHttpListener {
  public:
    HostHttpListener(HostApp& app, const std::string& token, bool adminPort, int connections)
        : m_app(app), m_config(app.config()), m_token(token), m_adminPort(adminPort),
          m_connections(connections),
          m_perClient(app.config().maxPerClient > 0 ? app.config().maxPerClient : 0) {}
    ~HostHttpListener() { stop(); }

    bool start(const std::string& address, int port, std::string& error);
    int port() const { return m_port; }
    void stop();

  private:
    using Clock = std::chrono::steady_clock;
    // Where a connection is: waiting for a request (its line and headers),
    // reading a request's body, or with a request read (worked on, or its
    // answer going out).
    enum class Phase { Waiting, Reading, Working };
    struct Watched {
        int fd = -1;
        std::string address;
        Phase phase = Phase::Waiting;
        // Shut down by the host; the loop has not let it go yet.
        bool closing = false;
        Clock::time_point since; // of the phase
        std::size_t bodyBytes = 0;
    };
    // At most one line a second of a kind in the log, with the count of the
    // lines left out.
    struct LogLimit {
        Clock::time_point last;
        long suppressed = 0;
    };

    static MHD_Result onAccess(void* self, MHD_Connection* connection, const char* url,
                               const char* method, const char*, const char* upload,
                               size_t* uploadSize, void** context) {
        return static_cast<HostHttpListener*>(self)->access(connection, url, method, upload,
                                                            uploadSize, context);
    }
    static void onCompleted(void* self, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode code) {
        static_cast<HostHttpListener*>(self)->completed(connection, context, code);
    }
    static void onConnection(void* self, MHD_Connection* connection, void**,
                             MHD_ConnectionNotificationCode code) {
        static_cast<HostHttpListener*>(self)->connectionEvent(connection, code);
    }

    MHD_Result access(MHD_Connection* connection, const char* url, const char* method,
                      const char* upload, size_t* uploadSize, void** context);
    MHD_Result begin(MHD_Connection* connection, const std::string& url, const std::string& method,
                     void** context);
    MHD_Result serveOutput(MHD_Connection* connection, const std::string& name);
    MHD_Result work(MHD_Connection* connection, const HostHttpExchangeRef& exchange);
    void completed(MHD_Connection* connection, void** context, MHD_RequestTerminationCode code);
    void connectionEvent(MHD_Connection* connection, MHD_ConnectionNotificationCode code);
    void setPhase(MHD_Connection* connection, Phase phase);
    void noteBody(MHD_Connection* connection, std::size_t bytes);
    // Makes room for `more` bytes of the exchange's body; false (the
    // exchange refused as busy) when the port's room for bodies is full.
    bool growBody(HostHttpExchange& exchange, std::size_t more);
    void dropBody(HostHttpExchange& exchange);
    // Shuts a watched connection down (the watch mutex is held).
    void closeWatched(Watched& w);
    // The oldest connection waiting for a request, of `address` when not
    // empty, other than `except`; null when none (the watch mutex is held).
    Watched* oldestWaiting(const std::string& address, MHD_Connection* except);
    // (The watch mutex is held.)
    void logLimited(LogLimit& limit, const std::string& text);
    void watch();

    HostApp& m_app;
    const HostConfig& m_config;
    const std::string m_token;
    const bool m_adminPort;
    const int m_connections;
    const int m_perClient; // 0: no share of one address
    int m_port = -1;
    MHD_Daemon* m_daemon = nullptr;
    HostHttpWorkers m_workers;

    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    std::unordered_map<MHD_Connection*, Watched> m_watched;
    // Connections open and not closing, in all and by client address.
    int m_open = 0;
    std::unordered_map<std::string, int> m_byAddress;
    LogLimit m_refusals, m_evictions, m_slowBodies, m_busyBodies;
    std::thread m_watchThread;

    // The bytes the bodies being received hold.
    std::atomic<std::size_t> m_bodyBytes{0};
};

bool HostHttpListener::start(const std::string& address, int port, std::string& error) {
    int fd = hostHttpListen(address, port, m_port, error);
    if (fd < 0)
        return false;
    m_workers.start(m_config.httpThreads);
    m_daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
        &HostHttpListener::onAccess, this, MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_THREAD_POOL_SIZE, kHostHttpLoopThreads, MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned int>(m_connections + kHostHttpLimitSlack),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned int>(m_config.keepAliveSeconds),
        MHD_OPTION_NOTIFY_COMPLETED, &HostHttpListener::onCompleted, this,
        MHD_OPTION_NOTIFY_CONNECTION, &HostHttpListener::onConnection, this, MHD_OPTION_END);
    if (!m_daemon) {
        close(fd);
        m_workers.stop();
        m_port = -1;
        error = "cannot listen on " + address + ":" + std::to_string(port);
        return false;
    }
    m_watchThread = std::thread([this] { watch(); });
    return true;
}

void HostHttpListener::stop() {
    // Every job ends (and wakes its connection) before the loop stops.
    m_workers.stop();
    {
        std::lock_guard<std::mutex> lock(m_watchMutex);
        m_watchStop = true;
    }
    m_watchWake.notify_all();
    if (m_watchThread.joinable())
        m_watchThread.join();
    if (m_daemon) {
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
}

void HostHttpListener::logLimited(LogLimit& limit, const std::string& text) {
    const Clock::time_point now = Clock::now();
    if (limit.last != Clock::time_point() && now - limit.last < std::chrono::seconds(1)) {
        ++limit.suppressed;
        return;
    }
    std::string line = text;
    if (limit.suppressed > 0)
        line += " (and " + std::to_string(limit.suppressed) + " more like it)";
    limit.last = now;
    limit.suppressed = 0;
    m_app.log().line(2, line);
}

void HostHttpListener::closeWatched(Watched& w) {
    if (w.closing)
        return;
    // The loop sees the connection end and closes it; the socket stays open
    // until then (it leaves this table first).
    shutdown(w.fd, SHUT_RDWR);
    w.closing = true;
    --m_open;
    auto it = m_byAddress.find(w.address);
    if (it != m_byAddress.end() && --it->second <= 0)
        m_byAddress.erase(it);
}

HostHttpListener::Watched* HostHttpListener::oldestWaiting(const std::string& address,
                                                           MHD_Connection* except) {
    Watched* oldest = nullptr;
    for (auto& entry : m_watched) {
        Watched& w = entry.second;
        if (entry.first == except || w.closing || w.phase != Phase::Waiting ||
            (!address.empty() && w.address != address))
            continue;
        if (!oldest || w.since < oldest->since)
            oldest = &w;
    }
    return oldest;
}

void HostHttpListener::watch() {
    const auto headers = std::chrono::seconds(m_config.headerTimeoutSeconds);
    const auto body = std::chrono::seconds(m_config.bodyTimeoutSeconds);
    const auto grace = std::chrono::seconds(kHostHttpRateGraceSeconds);
    std::unique_lock<std::mutex> lock(m_watchMutex);
    while (!m_watchStop) {
        m_watchWake.wait_for(lock, std::chrono::milliseconds(200));
        const Clock::time_point now = Clock::now();
        for (auto& entry : m_watched) {
            Watched& w = entry.second;
            if (w.closing)
                continue;
            if (w.phase == Phase::Waiting && now - w.since > headers) {
                closeWatched(w);
            } else if (w.phase == Phase::Reading) {
                // A body has its time in all, and may not come slower than
                // the least rate after its first seconds.
                const double seconds = std::chrono::duration<double>(now - w.since - grace).count();
                const bool late = now - w.since > body;
                const bool slow =
                    seconds > 0 && static_cast<double>(w.bodyBytes) <
                                       static_cast<double>(m_config.minBodyRate) * seconds;
                if (late || slow) {
                    logLimited(m_slowBodies,
                               "closed a connection from " + w.address + ": its request body " +
                                   (late ? "did not arrive within " +
                                               std::to_string(m_config.bodyTimeoutSeconds) + " s"
                                         : "came slower than " +
                                               std::to_string(m_config.minBodyRate) +
                                               " bytes a second"));
                    closeWatched(w);
                }
            }
        }
    }
}

void HostHttpListener::setPhase(MHD_Connection* connection, Phase phase) {
    std::lock_guard<std::mutex> lock(m_watchMutex);
    auto it = m_watched.find(connection);
    if (it == m_watched.end())
        return;
    it->second.phase = phase;
    it->second.since = Clock::now();
    it->second.bodyBytes = 0;
}

void HostHttpListener::noteBody(MHD_Connection* connection, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(m_watchMutex);
    auto it = m_watched.find(connection);
    if (it != m_watched.end())
        it->second.bodyBytes += bytes;
}

bool HostHttpListener::growBody(HostHttpExchange& exchange, std::size_t more) {
    std::string& body = exchange.body;
    const std::size_t needed = body.size() + more;
    if (needed <= body.capacity())
        return true;
    const std::size_t doubled = std::max<std::size_t>(2 * body.capacity(), 4096);
    const std::size_t wanted =
        std::max(needed, std::min<std::size_t>(doubled, m_config.maxRequestBytes));
    const std::size_t extra = wanted - exchange.held;
    const std::size_t room = m_config.maxBodyBytes;
    std::size_t held = m_bodyBytes.load();
    do {
        if (held + extra > room)
            return false;
    } while (!m_bodyBytes.compare_exchange_weak(held, held + extra));
    exchange.held += extra;
    body.reserve(wanted);
    return true;
}

void HostHttpListener::dropBody(HostHttpExchange& exchange) {
    std::string().swap(exchange.body);
    m_bodyBytes -= exchange.held;
    exchange.held = 0;
}

void HostHttpListener::connectionEvent(MHD_Connection* connection,
                                       MHD_ConnectionNotificationCode code) {
    std::lock_guard<std::mutex> lock(m_watchMutex);
    if (code != MHD_CONNECTION_NOTIFY_STARTED) {
        auto it = m_watched.find(connection);
        if (it != m_watched.end()) {
            closeWatched(it->second);
            m_watched.erase(it);
        }
        return;
    }
    Watched w;
    w.fd = hostHttpSocket(connection);
    w.since = Clock::now();
    if (w.fd < 0)
        return;
    w.address = hostHttpClientAddress(connection);
    Watched& added = m_watched[connection] = w;
    ++m_open;
    const int fromAddress = ++m_byAddress[w.address];
    // Past a limit the oldest connection that waits for a request makes
    // room (of the same address when its share is full); when every one is
    // in the middle of a request, the new one is refused.
    const bool shareFull = m_perClient > 0 && fromAddress > m_perClient;
    if (!shareFull && m_open <= m_connections)
        return;
    const std::string limit =
        shareFull ? "the " + std::to_string(m_perClient) + " connections one address may hold"
                  : "the host's " + std::to_string(m_connections) + " connections";
    if (Watched* oldest = oldestWaiting(shareFull ? w.address : std::string(), connection)) {
        logLimited(m_evictions, "closed the oldest waiting connection, from " + oldest->address +
                                    ", for a new one from " + w.address + ": " + limit +
                                    " are open");
        closeWatched(*oldest);
        return;
    }
    logLimited(m_refusals, "refused a connection from " + w.address + ": " + limit +
                               " are open, none of them waiting for a request");
    closeWatched(added);
}

void HostHttpListener::completed(MHD_Connection* connection, void** context,
                                 MHD_RequestTerminationCode code) {
    if (auto* ref = static_cast<HostHttpExchangeRef*>(*context)) {
        // The body gives its room back; a job still holding the exchange
        // has long finished with it.
        m_bodyBytes -= (*ref)->held;
        (*ref)->held = 0;
        delete ref;
    }
    *context = nullptr;
    if (code == MHD_REQUEST_TERMINATED_COMPLETED_OK) {
        // Waiting for the next request: the short idle time again.
        MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                                  static_cast<unsigned int>(m_config.keepAliveSeconds));
        setPhase(connection, Phase::Waiting);
    }
}

MHD_Result HostHttpListener::access(MHD_Connection* connection, const char* url, const char* method,
                                    const char* upload, size_t* uploadSize, void** context) {
    if (!*context)
        return begin(connection, url ? url : "", method ? method : "", context);
    const HostHttpExchangeRef exchange = *static_cast<HostHttpExchangeRef*>(*context);
    if (*uploadSize > 0) {
        noteBody(connection, *uploadSize);
        // The body of a request answered from its headers is dropped.
        if (!exchange->tooLarge && !exchange->busy &&
            !exchange->answered.load(std::memory_order_acquire)) {
            if (exchange->body.size() + *uploadSize > m_config.maxRequestBytes) {
                // The rest is read and dropped; the answer says why.
                exchange->tooLarge = true;
                dropBody(*exchange);
            } else if (!growBody(*exchange, *uploadSize)) {
                exchange->busy = true;
                dropBody(*exchange);
                const std::string from = hostHttpClientAddress(connection);
                std::lock_guard<std::mutex> lock(m_watchMutex);
                logLimited(m_busyBodies, "refused a request from " + from +
                                             ": the bodies being received hold " +
                                             std::to_string(m_config.maxBodyBytes) + " bytes");
            } else {
                exchange->body.append(upload, *uploadSize);
            }
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    // The request is in: its answer may go out now without ending the
    // connection.
    setPhase(connection, Phase::Working);
    if (exchange->busy)
        return hostHttpReply(
            connection, 503,
            HostApp::errorResponse(
                "The host is receiving too many requests at once: try again shortly."),
            kHostXmlType);
    if (exchange->output)
        return serveOutput(connection, exchange->outputName);
    if (exchange->tooLarge)
        return hostHttpReply(
            connection, 413,
            HostApp::errorResponse("The request is larger than the host accepts (" +
                                   std::to_string(m_config.maxRequestBytes) + " bytes)."),
            kHostXmlType);
    if (exchange->answered.load(std::memory_order_acquire))
        return hostHttpReplyOwned(connection, exchange->answer.status,
                                  std::move(exchange->answer.body), exchange->answerType,
                                  exchange->answer.challenge);
    if (exchange->submitted)
        return MHD_YES;
    return work(connection, exchange);
}

MHD_Result HostHttpListener::begin(MHD_Connection* connection, const std::string& url,
                                   const std::string& method, void** context) {
    // The request line and headers are in. Nothing is answered before the
    // request has been read to its end: an answer queued earlier would end
    // the connection.
    setPhase(connection, Phase::Reading);
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, kHostHttpBusySeconds);
    auto exchange = std::make_shared<HostHttpExchange>();
    *context = new HostHttpExchangeRef(exchange);
    const auto answerNow = [&exchange](int status, std::string body, const char* type) {
        exchange->answer.status = status;
        exchange->answer.body = std::move(body);
        exchange->answerType = type;
        exchange->answered.store(true, std::memory_order_release);
        return MHD_YES;
    };
    const bool post = method == MHD_HTTP_METHOD_POST;
    const std::string outputPrefix = "/output/";
    if (!m_adminPort && (method == MHD_HTTP_METHOD_GET || method == MHD_HTTP_METHOD_HEAD) &&
        url.compare(0, outputPrefix.size(), outputPrefix) == 0) {
        exchange->output = true;
        exchange->outputName = url.substr(outputPrefix.size());
        return MHD_YES;
    }
    const bool admin = post && url == "/admin" && (m_adminPort || !m_token.empty());
    const bool velxml = post && !m_adminPort && url == "/velxml";
    if (!admin && !velxml)
        return answerNow(404, "", nullptr);
    if (admin && !m_adminPort) {
        // On the main port the token opens the administration path.
        const char* given =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Kell-Admin-Token");
        if (!hostHttpTokenEquals(given ? given : "", m_token))
            return answerNow(
                403, HostApp::errorResponse("The administration token is missing or wrong."),
                kHostXmlType);
    }
    // The body follows the headers. A client that writes them apart and
    // holds small writes back until the earlier ones are acknowledged (most
    // do) would otherwise wait for the delayed acknowledgement of the
    // headers on every request of a kept-alive connection.
    const int fd = hostHttpSocket(connection);
    const int on = 1;
    if (fd >= 0)
        setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    exchange->admin = admin;
    const char* value =
        MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "ServiceName");
    exchange->service = value ? value : "";
    value = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "Component");
    exchange->component = value ? value : "";
    if (velxml) {
        // Checked by the request's thread: a hash takes its time.
        value =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
        if (value) {
            exchange->hasAuthorization = true;
            exchange->authorization = value;
            exchange->address = hostHttpClientAddress(connection);
        }
    }
    value =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (value) {
        char* end = nullptr;
        errno = 0;
        unsigned long long length = std::strtoull(value, &end, 10);
        if (errno != 0 || length > m_config.maxRequestBytes)
            exchange->tooLarge = true;
    }
    return MHD_YES;
}

MHD_Result HostHttpListener::work(MHD_Connection* connection, const HostHttpExchangeRef& exchange) {
    exchange->submitted = true;
    exchange->fd = hostHttpSocket(connection);
    // Set aside until the answer is there; the loop serves others meanwhile.
    MHD_suspend_connection(connection);
    HostApp& app = m_app;
    auto job = [&app, exchange, connection](bool run) {
        HostCredentials who;
        if (!run) {
            exchange->answer.status = 503;
            exchange->answer.body = HostApp::errorResponse("The host is stopping.");
        } else if (exchange->admin || hostHttpAuthenticate(app, *exchange, who, exchange->answer)) {
            // A refused login has set its answer; the component is not called.
            const int fd = exchange->fd;
            exchange->answer = app.handle(
                exchange->body, exchange->service, exchange->component, exchange->admin,
                [fd] { return hostHttpPeerClosed(fd); }, &who);
        }
        exchange->answered.store(true, std::memory_order_release);
        MHD_resume_connection(connection);
    };
    if (!m_workers.submit(job))
        job(false);
    return MHD_YES;
}

MHD_Result HostHttpListener::serveOutput(MHD_Connection* connection, const std::string& name) {
    if (!hostHttpPlainFileName(name))
        return hostHttpReply(connection, 404, "", nullptr);
    int dfd = open(m_config.outputDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return hostHttpReply(connection, 404, "", nullptr);
    // Opened relative to the output directory, never through a link.
    int fd = openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    close(dfd);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        return hostHttpReply(connection, 404, "", nullptr);
    }
    // The file is sent from its descriptor, which the response closes.
    MHD_Response* response = MHD_create_response_from_fd(static_cast<size_t>(st.st_size), fd);
    if (!response) {
        close(fd);
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, hostHttpContentType(name));
    MHD_Result result = MHD_queue_response(connection, 200, response);
    MHD_destroy_response(response);
    return result;
}

HostHttp::HostHttp(HostApp& app) : m_app(app) {}

HostHttp::~HostHttp() {
    stop();
}

int HostHttp::port() const {
    return m_main ? m_main->port() : -1;
}

int HostHttp::adminPort() const {
    return m_admin ? m_admin->port() : -1;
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

    // Every connection is a descriptor: the process may open as many as its
    // hard limit allows, and the connection limit stays below that.
    const int listeners = config.adminPort >= 0 ? 2 : 1;
    const rlim_t reserve = 256;
    const rlim_t wanted = static_cast<rlim_t>(config.maxConnections) * listeners + reserve;
    struct rlimit files;
    int connections = config.maxConnections;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
            files.rlim_cur =
                files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
            setrlimit(RLIMIT_NOFILE, &files);
            getrlimit(RLIMIT_NOFILE, &files);
        }
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
            const rlim_t room = files.rlim_cur > reserve * 2 ? files.rlim_cur - reserve : reserve;
            connections = std::max(16, static_cast<int>(room / listeners));
            m_app.log().line(2, "the process may open " + std::to_string(files.rlim_cur) +
                                    " files: at most " + std::to_string(connections) +
                                    " connections per port");
        }
    }

    m_main = std::make_unique<HostHttpListener>(m_app, m_token, false, connections);
    if (!m_main->start(config.httpAddress, config.httpPort, error)) {
        m_main.reset();
        return false;
    }
    if (config.adminPort >= 0) {
        // The administration port is loopback only.
        m_admin = std::make_unique<HostHttpListener>(m_app, m_token, true, connections);
        if (!m_admin->start("127.0.0.1", config.adminPort, error)) {
            m_admin.reset();
            return false;
        }
    }
    return true;
}

void HostHttp::stop() {
    if (m_main)
        m_main->stop();
    if (m_admin)
        m_admin->stop();
    m_main.reset();
    m_admin.reset();
}
