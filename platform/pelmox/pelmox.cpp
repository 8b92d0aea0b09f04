// pelmox: the engine's listener.
//
//   pelmox [-f] [-3] [options] <home> <service>   the listener
//   pelmox -g [-f] [options] <home> <service>     the starter: starts the
//                                                 listener when a "Go!"
//                                                 datagram reaches the
//                                                 service's UDP port
//
// Options: -a address: the address the TCP and datagram ports listen on
// (default loopback, "*" every interface); -t seconds: the time a client has
// for its requests before its server starts (default 10); -c count: the
// clients served at once (default 64); -p product: the database product of
// the instance, "oracle" (default) or "db2", whose server program it starts
// ("<home>/bin/tarnex", or "<home>/bin/tarnexdb2" for DB2).
//
// The listener listens on the TCP port of the service and on the local
// socket "/tmp/s.<service>.tovren" (mode 0666: every local user may
// connect, as over loopback TCP). It reads each client's handshake itself,
// without blocking: the first request (the probe, which it answers) and the
// connect request, so that idle, slow or stalled connections hold a
// descriptor each and no process; a connection that has not sent both past
// the time-out is closed, and past the most connections it keeps waiting the
// oldest one makes room. A complete connect request goes to a child process
// (at most -c at once; beyond that the client is answered -7 at once), which
// starts the per-connection server
// "<home>/bin/tarnex" with an argument vector (never through a shell), hands
// it its start-up values on a pipe, reads its answer and tells the client
// where to connect (or why the server refused: its status, and for a
// database failure the database's own code and texts). The server opens the
// instance of the schema the client named in its probe (a project
// instance's owner; "zel" when none), a plain name only (else -66). A client whose
// servers refused it five times within a minute (its address over TCP, its
// user over the local socket) is answered -8 without a server for a second,
// then twice as long after each further refusal, up to 30 s; a login that
// succeeds clears the count. Refusals are logged (standard error) with the
// client's address. Administration requests (the command code follows the
// request frame as a bare long), served by children of their own (at most
// 8, 2 s each): 0 ping, 1 stop (only over the local socket from the
// listener's own user), 606 check of the administrator's password (refused
// when the listener got none); and the requests about the instance (500 to
// 512: its status, configuration, users, counters, locks, variables, server
// configuration and instance list; 600 to 604: pause, resume, shutdown, the
// end of one of its servers or of all, each with the administrator's
// password), which a child answers as pelmox_instance.cpp says, under a
// time-out of a minute. The listener starts itself again without the
// environment's secrets (names holding PASSWORD, PASSWD, SECRET, TOKEN or
// CREDENTIAL): neither it nor its servers need them. The servers come back
// to it when their child ends; the instance's lock file goes when it stops
// and none is left. With -3 it speaks only the 3.0 protocol. Without -f it detaches and its first
// process exits 0 once it listens. When its input is a pipe it first reads the administrator's
// obfuscated password from it (a 4-byte length in host order, then the bytes).
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pelmox_input.h"
#include "pelmox_instance.h"
#include "zelchanl.h"
#include "zelclnt.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// "The VelZEL instance is read-only": what a read-only instance answers a
// change with.
const LONG kReadOnlyRefusal = -302;

volatile sig_atomic_t g_stop = 0;
std::string g_localPath;
std::string g_adminPassword; // the administrator's password, in clear, never written out
std::string g_passwordFrame; // the same as it arrived (obfuscated), handed on by the starter
bool g_havePassword = false; // a password arrived and could be read: without one, 606 is refused
bool g_only30 = false;
// The per-connection server program under <home>/bin: the instance's
// database product decides it.
std::string g_serverProgram = "tarnex";
// Where the TCP port and the starter's datagram port listen: loopback unless
// an address ("*" every interface) is given.
std::string g_address;
// Seconds a client has for its requests before its server starts.
unsigned g_timeout = 10;
// Connections served at once (each by a child process).
int g_maxChildren = 64;

void onStop(int) {
    g_stop = 1;
}

void onChild(int) {
    // Only wakes the listener's wait; it reaps its children itself.
}

int writeFrame(int fd, const char* body, u_int len) {
    char head[4];
    XDR x;
    xdrmem_create(&x, head, 4, XDR_ENCODE);
    int32_t n = static_cast<int32_t>(len);
    xdr_int32_t(&x, &n);
    xdr_destroy(&x);
    if (CH_writen(fd, head, 4) != 4 || CH_writen(fd, body, len) != static_cast<long>(len))
        return -1;
    return 0;
}

int writeAnswer(int fd, ZES_OPEN_RES* ans) {
    char body[ZE_LISTENER_ANSWER_MAX];
    XDR x;
    xdrmem_create(&x, body, sizeof body, XDR_ENCODE);
    bool ok = xdr_open_res(&x, ans) != 0;
    u_int len = xdr_getpos(&x);
    xdr_destroy(&x);
    return ok ? writeFrame(fd, body, len) : -1;
}

void answerStatus(int fd, int status, const ZES_OPEN_RES* extended = nullptr) {
    ZES_OPEN_RES ans = {};
    if (extended != nullptr)
        ans = *extended;
    ans.status = status;
    ans.zel_error = status;
    ans.server_release = 92011;
    writeAnswer(fd, &ans);
}

// What a server that refused the connection sends after its status: for
// -51 the database's own code and its two texts, for -450 the code again and
// the two texts of the release mismatch. Into ans (texts cut to the
// answer's room); nothing when the server sent none.
void readExtendedError(int fd, LONG status, ZES_OPEN_RES* ans) {
    if (status != ZE_DBMS_ERROR && status != ZE_DC_RELEASE_MISMATCH)
        return;
    LONG code = 0;
    std::vector<char> first(8192), second(8192);
    if (LO_read_long(fd, &code) != 0 || LO_read_string(fd, first.data(), first.size()) != 0 ||
        LO_read_string(fd, second.data(), second.size()) != 0)
        return;
    ans->ext_error = static_cast<int>(code);
    std::snprintf(ans->msg1, sizeof ans->msg1, "%s", first.data());
    std::snprintf(ans->msg2, sizeof ans->msg2, "%s", second.data());
}

// The administrator's password as a frame on standard input, when that is a
// pipe.
void readPasswordFrame() {
    struct stat st;
    if (fstat(0, &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    int32_t n = 0;
    if (CH_readn(0, &n, 4) != 4 || n <= 0 || n > 4096)
        return;
    std::string frame(static_cast<size_t>(n), '\0');
    if (CH_readn(0, &frame[0], frame.size()) != n)
        return;
    if (pxUnpackPassword(frame, 92011, g_adminPassword))
        g_havePassword = true;
    g_passwordFrame = frame;
}

bool peerIsSelf(int fd) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Seconds a child has for a request about the instance (which logs into
// the instance on its own).
const unsigned kInstanceRequestSeconds = 60;

void serveAdmin(int fd, bool local, const std::string& schema, const std::string& home,
                const std::string& service) {
    LONG command = -1;
    if (ZES_get_admin_command(fd, &command) != 0)
        return;
    if (pxIsInstanceRequest(command)) {
        alarm(kInstanceRequestSeconds);
        PxInstance in;
        in.home = home;
        in.service = service;
        in.product = g_serverProgram == "tarnex" ? "oracle" : "db2";
        in.serverProgram = home + "/bin/" + g_serverProgram;
        in.password = g_adminPassword;
        in.havePassword = g_havePassword;
        in.maxChildren = g_maxChildren;
        in.timeout = g_timeout;
        pxServeInstanceRequest(fd, command, schema, in, getppid());
        std::fill(in.password.begin(), in.password.end(), '\0');
        return;
    }
    if (command == ZE_ADMIN_STOP) {
        if (local && peerIsSelf(fd))
            kill(getppid(), SIGTERM);
    } else if (command == ZE_ADMIN_REMOTE_START) {
        ZES_XDRREC* rec = ZES_xdrrec_open(fd, 256, 256);
        if (rec == nullptr)
            return;
        char scrambled[ZE_LISTENER_BODY_ROOM + 1];
        LONG answer = ZE_NET_FAILURE;
        if (ZES_xdrrec_read_astring(rec, scrambled, sizeof scrambled) == 0) {
            std::string clear;
            answer = ZE_LOGIN_NOT_ALLOWED;
            if (pxUnpackPassword(scrambled, 83001, clear) && g_havePassword &&
                clear == g_adminPassword)
                answer = 0;
            std::fill(clear.begin(), clear.end(), '\0');
            std::memset(scrambled, 0, sizeof scrambled);
        }
        ZES_xdrrec_write_long(rec, answer);
        ZES_xdrrec_close(rec);
    }
}

// The exit status of a child whose server refused the connection (a wrong
// password among others).
const int kRefusedExit = 3;

// Answers the probe (the first request of a client that connects): 0 when
// the answer went out.
int answerProbe(int fd) {
    ZES_OPEN_RES probe = {};
    probe.server_release = 92011;
    std::snprintf(probe.msg1, sizeof probe.msg1, "ZELCHARSET");
    return writeAnswer(fd, &probe);
}

// The owner of the system tables the client's server opens: the schema the
// client named in its probe (an instance of another owner's schema), "zel"
// when it named none. The name reaches the server's statements, so only a
// plain name is taken: a letter, then letters, digits, "_", "$" or "#", 30
// at most. False for any other.
bool instanceOwner(const ZES_REQ4IO& probe, WCHAR* out, size_t room) {
    const char* name = probe.user;
    size_t n = 0;
    while (n < sizeof probe.user && name[n] != '\0')
        ++n;
    if (n == 0) {
        name = "zel";
        n = 3;
    }
    if (n > 30 || n + 1 > room || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80 || (!std::isalnum(c) && c != '_' && c != '$' && c != '#'))
            return false;
        out[i] = static_cast<WCHAR>(c);
    }
    out[n] = 0;
    return true;
}

// Serves one client whose probe and connect request the listener has read:
// server start, answer. The server's start has its own time-out. The
// server's status: 0 when it serves the client.
// ownAdmin: the client is one of this listener's own administration
// children, whose server starts also while the instance refuses new
// connections (it answers about the instance and switches it back).
int serveConnect(int fd, bool local, const std::string& who, const ZES_REQ4IO& req,
                 const ZES_REQ4IO& conn, const std::string& home, const std::string& service,
                 bool ownAdmin) {
    // A client on the local socket is known by its process id.
    LONG clientPid = 0;
    struct ucred cred;
    socklen_t credLen = sizeof cred;
    if (local && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) == 0)
        clientPid = cred.pid;

    WCHAR owner[32];
    if (!instanceOwner(req, owner, sizeof owner / sizeof owner[0])) {
        answerStatus(fd, ZE_INVALID_PARAM_VALUE);
        return ZE_INVALID_PARAM_VALUE;
    }
    std::string program = home + "/bin/" + g_serverProgram;
    int c2s[2], s2c[2];
    if (pipe(c2s) != 0) {
        answerStatus(fd, -12);
        return -12;
    }
    if (pipe(s2c) != 0) {
        close(c2s[0]);
        close(c2s[1]);
        answerStatus(fd, -12);
        return -12;
    }
    char from_parent[32], to_parent[32];
    std::snprintf(from_parent, sizeof from_parent, "/dev/fd/%d", c2s[0]);
    std::snprintf(to_parent, sizeof to_parent, "/dev/fd/%d", s2c[1]);
    // The server's instance name is the listener's service.
    const char* argv[] = {
        program.c_str(), service.c_str(),           conn.nodename, conn.database, conn.user,
        req.password,    "This_is_a_forked_tarnex", to_parent,     from_parent,   nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        close(fd);
        close(c2s[1]);
        close(s2c[0]);
        // The client's release, for the listener's test server (the real
        // server learns it from the client itself).
        char release[16];
        std::snprintf(release, sizeof release, "%d", static_cast<int>(conn.release));
        setenv("ZELCLIENTRELEASE", release, 1);
        // The client's address, for the lines of the server's log.
        setenv("ZELCLIENTADDRESS", who.c_str(), 1);
        if (ownAdmin)
            setenv("VLB_ZEL", "1", 1);
        execv(program.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    close(c2s[0]);
    close(s2c[1]);
    if (pid < 0) {
        close(c2s[1]);
        close(s2c[0]);
        answerStatus(fd, -12);
        return -12;
    }
    int w = c2s[1];
    LONG type = local ? 2 : 3;
    // A client that asks for the XDR flavour gets an XDR channel.
    LONG channel = conn.flavour == 0 ? CH_KIND_XDR : CH_KIND_SOCKET;
    struct utsname u;
    uname(&u);
    WCHAR db[] = u"zel";
    // Value 8: the status with which a read-only instance refuses a change.
    bool ok = LO_write_string(w, conn.password) == 0 && LO_write_long(w, type) == 0 &&
              LO_write_long(w, channel) == 0 && LO_write_string(w, home.c_str()) == 0 &&
              LO_write_long(w, clientPid) == 0 && LO_write_long(w, 0) == 0 &&
              LO_write_nstring(w, db) == 0 && LO_write_long(w, kReadOnlyRefusal) == 0 &&
              LO_write_long(w, static_cast<LONG>(std::time(nullptr))) == 0 &&
              LO_write_string(w, u.sysname) == 0 && LO_write_string(w, u.nodename) == 0 &&
              LO_write_nstring(w, owner) == 0;
    close(w);
    LONG status = -1, port = 0, extra = 0, spid = 0;
    WCHAR user[64];
    if (ok && LO_wait_for_client(s2c[0], 30, 0) == 1 && LO_read_long(s2c[0], &status) == 0 &&
        status == 0) {
        if (LO_read_long(s2c[0], &port) || LO_read_long(s2c[0], &extra) ||
            LO_read_long(s2c[0], &spid) || LO_read_nstring(s2c[0], user, 64))
            status = -10;
    } else if (status == 0) {
        status = -10;
    }
    ZES_OPEN_RES refused = {};
    if (status != 0)
        readExtendedError(s2c[0], status, &refused);
    close(s2c[0]);
    if (status != 0) {
        answerStatus(fd, status, &refused);
        return static_cast<int>(status);
    }
    ZES_OPEN_RES ans = {};
    ans.server_pid = spid;
    ans.server_release = 92011;
    ans.port = port;
    // The server's one-time token for a TCP connection, which the client
    // sends first.
    ans.listener_value2 = static_cast<int>(extra);
    ans.connection_kind = local ? 2 : 3;
    ans.channel_kind = static_cast<int>(channel);
    writeAnswer(fd, &ans);
    return 0;
}

int listenLocal(const std::string& path) {
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct sockaddr_storage addr;
    socklen_t len = 0;
    if (fd < 0 || ZES_make_unix_socket_addr(path.c_str(), &addr, &len) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    // Every local user may connect, as over loopback TCP (the server asks
    // for the password), whatever the umask: the socket is made 0666.
    const mode_t old = umask(0111);
    const int bound = bind(fd, reinterpret_cast<struct sockaddr*>(&addr), len);
    umask(old);
    if (bound != 0 || chmod(path.c_str(), 0666) != 0 || listen(fd, 128) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The addresses of the service to bind: loopback unless an address is
// configured, every interface for "*".
struct addrinfo* bindAddresses(const std::string& service, int socktype) {
    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = socktype;
    const char* host = nullptr;
    if (g_address == "*")
        hints.ai_flags = AI_PASSIVE;
    else if (!g_address.empty())
        host = g_address.c_str();
    struct addrinfo* res = nullptr;
    return getaddrinfo(host, service.c_str(), &hints, &res) == 0 ? res : nullptr;
}

// Binds every address of the list (and listens, for stream sockets): the
// descriptors; none when nothing could be bound, or when an address is in
// use (another listener serves the port there, and its local socket is the
// service's).
std::vector<int> bindAll(struct addrinfo* res) {
    std::vector<int> fds;
    auto inUse = [&] {
        for (int fd : fds)
            close(fd);
        fds.clear();
        return fds;
    };
    for (struct addrinfo* a = res; a != nullptr; a = a->ai_next) {
        int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (a->ai_family == AF_INET6)
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 ||
            (a->ai_socktype == SOCK_STREAM && listen(fd, 128) != 0)) {
            const bool taken = errno == EADDRINUSE;
            close(fd);
            if (taken)
                return inUse();
            continue;
        }
        fds.push_back(fd);
    }
    return fds;
}

void installStopHandlers() {
    struct sigaction sa = {};
    sa.sa_handler = onStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // No SA_RESTART: a child's end interrupts the wait, so its slot frees at once.
    struct sigaction chld = {};
    chld.sa_handler = onChild;
    sigaction(SIGCHLD, &chld, nullptr);
}

using Clock = std::chrono::steady_clock;

// A connection whose first request frame is still being read by the
// listener itself: an idle or slow client holds one descriptor here and no
// process.
struct Pending {
    int fd = -1;
    bool local = false;
    Clock::time_point deadline;
    std::vector<char> frame; // the bytes read so far: length, then body
    // Who the client is for the count of failed logins: its address over
    // TCP, its user id over the local socket.
    std::string who;
    // The probe was answered: the frame is the connect request.
    bool probed = false;
    ZES_REQ4IO first = {};
};

// Children at work and what each is for.
struct Child {
    bool admin = false;
    std::string who;
    std::string user;
    // The login of one of the listener's own administration children: its
    // outcome is no client's, so it neither counts as a failed login nor
    // clears the failures of the listener's user.
    bool ownAdmin = false;
};

// Failed logins of one client. Past a few of them in a minute, its next
// connect requests are refused for a short while that doubles with each
// further failure (up to half a minute); a login that succeeds clears them.
struct Failures {
    int count = 0;
    Clock::time_point last;
    Clock::time_point until;
};
const int kFreeFailures = 5;
const int kMostBackOffSeconds = 30;
// Administration requests served at once, apart from the clients: they may
// not take the clients' places.
const int kMostAdminChildren = 8;

std::string clientOf(int fd, bool local) {
    if (local) {
        struct ucred cred;
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
            return "local user " + std::to_string(cred.uid);
        return "local user ?";
    }
    struct sockaddr_storage peer;
    socklen_t len = sizeof peer;
    char text[INET6_ADDRSTRLEN] = "?";
    if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &len) == 0) {
        if (peer.ss_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<struct sockaddr_in&>(peer).sin_addr, text,
                      sizeof text);
        else if (peer.ss_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<struct sockaddr_in6&>(peer).sin6_addr, text,
                      sizeof text);
    }
    return text;
}

// A line of the listener's log (its standard error), with the time.
void logLine(const std::string& text) {
    char when[32];
    std::time_t now = std::time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(stderr, "%s pelmox: %s\n", when, text.c_str());
    std::fflush(stderr);
}

// A user name as the log shows it: printable ASCII, at most 64 characters.
std::string printable(const char* text, size_t room) {
    std::string out;
    for (size_t i = 0; i < room && text[i] != '\0' && out.size() < 64; ++i)
        out += text[i] >= 0x20 && text[i] < 0x7f ? text[i] : '?';
    return out;
}

// At most this many connections wait for their first request; a new one
// beyond it replaces the one that has waited longest.
size_t pendingLimit() {
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 256;
    if (rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
        getrlimit(RLIMIT_NOFILE, &rl);
    }
    rlim_t room = rl.rlim_cur > 128 ? rl.rlim_cur - 64 : 64;
    return static_cast<size_t>(std::min<rlim_t>(room, 4096));
}

// Reads what has arrived of the first frame: 1 complete, 0 more to come,
// -1 closed or not a request.
int readPending(Pending& p) {
    for (;;) {
        size_t want = 4;
        if (p.frame.size() >= 4) {
            long n = pxFrameBodyLength(reinterpret_cast<const unsigned char*>(p.frame.data()),
                                       ZE_LISTENER_BODY_ROOM);
            if (n < 0)
                return -1;
            want = 4 + static_cast<size_t>(n);
        }
        if (p.frame.size() == want)
            return 1;
        size_t have = p.frame.size();
        p.frame.resize(want);
        ssize_t r = recv(p.fd, p.frame.data() + have, want - have, 0);
        if (r <= 0) {
            p.frame.resize(have);
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return 0;
            return -1;
        }
        p.frame.resize(have + static_cast<size_t>(r));
        if (p.frame.size() < want)
            return 0;
    }
}

// Makes a pending connection's descriptor blocking again, for a child.
void makeBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The instance's lock file, which the servers make and none removes: it
// goes when the listener stops and no server of it runs any more.
void removeLockFile(const std::string& service) {
    const std::string path = "/tmp/ZEL_9.2_" + service + "_tovren_shared_semaphore";
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
        unlink(path.c_str());
}

// The private temporary directory of a reaped server: the server names it by
// the link <home>/tmp/zeltmp.<pid>, to a directory "zeltmp<pid>_XXXXXX" of
// the listener's user. A server that ended in order has taken both; one
// killed outright has left them, and they go here with the files the server
// made in the directory (only those: names beginning "zel").
void removeServerTemp(const std::string& home, pid_t pid) {
    const std::string link = home + "/tmp/zeltmp." + std::to_string(pid);
    char target[4096];
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return;
    target[n] = '\0';
    unlink(link.c_str());
    const char* slash = std::strrchr(target, '/');
    const std::string name = slash != nullptr ? slash + 1 : target;
    const std::string prefix = "zeltmp" + std::to_string(pid) + "_";
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() != prefix.size() + 6)
        return;
    const int dir = open(target, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    struct stat st;
    DIR* d = fstat(dir, &st) == 0 && st.st_uid == geteuid() ? fdopendir(dir) : nullptr;
    if (d == nullptr) {
        close(dir);
        return;
    }
    while (struct dirent* e = readdir(d))
        if (std::strncmp(e->d_name, "zel", 3) == 0)
            unlinkat(dirfd(d), e->d_name, 0);
    closedir(d);
    if (rmdir(target) == 0)
        logLine("removed the temporary directory " + std::string(target) + " of server " +
                std::to_string(pid));
}

bool listenerRuns(const std::string& service);

int runListener(const std::string& home, const std::string& service, bool foreground) {
    struct addrinfo* res = bindAddresses(service, SOCK_STREAM);
    std::vector<int> listeners = res != nullptr ? bindAll(res) : std::vector<int>();
    if (res != nullptr)
        freeaddrinfo(res);
    if (listeners.empty()) {
        std::fprintf(stderr, "pelmox: cannot listen on service %s\n", service.c_str());
        return 1;
    }
    size_t tcpCount = listeners.size();
    g_localPath = "/tmp/s." + service + ".tovren";
    // The local socket of a listener that still serves is not taken over.
    if (listenerRuns(service)) {
        std::fprintf(stderr, "pelmox: a running listener serves %s\n", g_localPath.c_str());
        for (int l : listeners)
            close(l);
        return 1;
    }
    int local = listenLocal(g_localPath);
    if (local < 0) {
        std::fprintf(stderr, "pelmox: cannot listen on %s\n", g_localPath.c_str());
        return 1;
    }
    listeners.push_back(local);
    if (!foreground) {
        pid_t p = fork();
        if (p < 0)
            return 1;
        if (p > 0)
            return 0;
        setsid();
    }
    installStopHandlers();
    // The servers the children start come back to the listener when their
    // child ends, so that it knows when the last one has gone.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const size_t maxPending = pendingLimit();
    std::vector<Pending> pending;
    std::map<pid_t, Child> working;
    int children = 0, adminChildren = 0;
    std::map<std::string, Failures> failures;
    std::vector<struct pollfd> fds;
    while (!g_stop) {
        int status = 0;
        pid_t ended;
        while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
            removeServerTemp(home, ended);
            auto it = working.find(ended);
            if (it == working.end())
                continue; // a server whose child had gone before it
            const Child c = it->second;
            working.erase(it);
            if (c.admin) {
                --adminChildren;
                continue;
            }
            --children;
            if (c.ownAdmin)
                continue;
            const Clock::time_point now = Clock::now();
            Failures& f = failures[c.who];
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                failures.erase(c.who);
            } else if (WIFEXITED(status) && WEXITSTATUS(status) == kRefusedExit) {
                if (now - f.last > std::chrono::minutes(1))
                    f.count = 0;
                ++f.count;
                f.last = now;
                std::string line =
                    "a login of " + c.user + " from " + c.who + " was refused by its server";
                if (f.count >= kFreeFailures) {
                    const int wait =
                        std::min(kMostBackOffSeconds, 1 << std::min(f.count - kFreeFailures, 5));
                    f.until = now + std::chrono::seconds(wait);
                    line += "; " + std::to_string(f.count) + " in a row: " + c.who + " waits " +
                            std::to_string(wait) + " s";
                }
                logLine(line);
            }
        }
        // Failures a while old are forgotten.
        for (auto it = failures.begin(); it != failures.end();) {
            if (Clock::now() - it->second.last > std::chrono::minutes(1) &&
                Clock::now() > it->second.until)
                it = failures.erase(it);
            else
                ++it;
        }
        Clock::time_point now = Clock::now();
        // Connections past their time-out are closed.
        auto late = std::remove_if(pending.begin(), pending.end(), [&](const Pending& p) {
            if (p.deadline > now)
                return false;
            close(p.fd);
            return true;
        });
        pending.erase(late, pending.end());
        int wait = 500;
        for (const Pending& p : pending)
            wait = std::min<int>(
                wait, static_cast<int>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(p.deadline - now)
                              .count()) +
                          1);
        fds.clear();
        for (int l : listeners)
            fds.push_back({l, POLLIN, 0});
        for (const Pending& p : pending)
            fds.push_back({p.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), wait) <= 0)
            continue;

        // Requests that arrived. The probe is answered here and the connect
        // request read here too: a client holds a child only once it has
        // asked for its server, so clients that stall in the handshake hold
        // a descriptor each and no place.
        std::vector<Pending> still;
        still.reserve(pending.size());
        auto fork_child = [&](size_t i, bool admin, const std::string& user,
                              const std::function<int(Pending&)>& serve, bool ownAdmin = false) {
            Pending& p = pending[i];
            pid_t child = fork();
            if (child == 0) {
                for (int l : listeners)
                    close(l);
                // Moved entries keep their descriptor numbers.
                for (size_t j = 0; j < pending.size(); ++j)
                    if (j != i && pending[j].fd >= 0)
                        close(pending[j].fd);
                signal(SIGCHLD, SIG_DFL);
                prctl(PR_SET_CHILD_SUBREAPER, 0);
                makeBlocking(p.fd);
                const int code = serve(p);
                close(p.fd);
                _exit(code);
            }
            if (child > 0) {
                working[child] = Child{admin, p.who, user, ownAdmin};
                ++(admin ? adminChildren : children);
            } else {
                makeBlocking(p.fd);
                answerStatus(p.fd, ZE_OUT_OF_SVMEM);
            }
        };
        for (size_t i = 0; i < pending.size(); ++i) {
            Pending& p = pending[i];
            short ev = fds[listeners.size() + i].revents;
            int state = ev != 0 ? readPending(p) : 0;
            if (state == 0) {
                still.push_back(std::move(p));
                continue;
            }
            ZES_REQ4IO req;
            if (state > 0 && pxDecodeRequest(p.frame.data() + 4,
                                             static_cast<int>(p.frame.size() - 4), &req) != 0)
                state = -1;
            if (state > 0 && !p.probed) {
                if (req.flavour == -1) {
                    // An administration request, served apart from clients
                    // under a short time-out.
                    const std::string schema = printable(req.user, sizeof req.user);
                    if (adminChildren < kMostAdminChildren)
                        fork_child(i, true, "", [&, schema](Pending& q) {
                            alarm(2);
                            serveAdmin(q.fd, q.local, schema, home, service);
                            return 0;
                        });
                } else if (g_only30 && req.release != ZE_CLIENT_RELEASE_30) {
                    // A frame length of 1: this client is not supported.
                    char none = 0;
                    makeBlocking(p.fd);
                    writeFrame(p.fd, &none, 1);
                } else if (req.phase != 1) {
                    makeBlocking(p.fd);
                    answerStatus(p.fd, -10);
                } else if (answerProbe(p.fd) == 0) {
                    // The answer is small and the connection new: it went
                    // out whole. The connect request comes next.
                    p.probed = true;
                    p.first = req;
                    p.frame.clear();
                    still.push_back(std::move(p));
                    continue;
                }
            } else if (state > 0 && req.phase == 0) {
                const auto f = failures.find(p.who);
                const std::string user = printable(req.user, sizeof req.user);
                // One of the administration children logging in: known by
                // its process id on the local socket. The back-off of the
                // listener's user is not its own.
                bool ownAdmin = false;
                struct ucred cred;
                socklen_t credLen = sizeof cred;
                if (p.local && getsockopt(p.fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) == 0) {
                    const auto w = working.find(cred.pid);
                    ownAdmin = w != working.end() && w->second.admin;
                }
                if (!ownAdmin && f != failures.end() && Clock::now() < f->second.until) {
                    // Too many failed logins of late: not now.
                    makeBlocking(p.fd);
                    answerStatus(p.fd, ZE_NOT_ACCEPTING);
                } else if (children >= g_maxChildren) {
                    // Every place is taken: the client hears so at once.
                    makeBlocking(p.fd);
                    answerStatus(p.fd, ZE_MAX_CONNECTIONS);
                } else {
                    const ZES_REQ4IO first = p.first;
                    fork_child(
                        i, false, user,
                        [&, first, req, ownAdmin](Pending& q) {
                            alarm(g_timeout + 60);
                            const int rc = serveConnect(q.fd, q.local, q.who, first, req, home,
                                                        service, ownAdmin);
                            return rc == 0 ? 0 : kRefusedExit;
                        },
                        ownAdmin);
                }
            }
            close(p.fd);
            p.fd = -1;
        }
        pending.swap(still);

        // New connections join the waiting ones.
        for (size_t i = 0; i < listeners.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            for (int n = 0; n < 64; ++n) {
                int c = accept4(listeners[i], nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (c < 0 && (errno == EMFILE || errno == ENFILE) && !pending.empty()) {
                    close(pending.front().fd);
                    pending.erase(pending.begin());
                    continue;
                }
                if (c < 0)
                    break;
                if (pending.size() >= maxPending) {
                    close(pending.front().fd);
                    pending.erase(pending.begin());
                }
                Pending p;
                p.fd = c;
                p.local = i >= tcpCount;
                p.deadline = Clock::now() + std::chrono::seconds(g_timeout);
                p.who = clientOf(c, p.local);
                pending.push_back(std::move(p));
            }
        }
    }
    for (const Pending& p : pending)
        close(p.fd);
    unlink(g_localPath.c_str());
    std::fill(g_adminPassword.begin(), g_adminPassword.end(), '\0');
    // The servers still running keep the instance's lock file.
    for (pid_t ended; (ended = waitpid(-1, nullptr, WNOHANG)) > 0;)
        removeServerTemp(home, ended);
    bool serving = false;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        FILE* f = std::fopen((e.path().string() + "/stat").c_str(), "r");
        if (f == nullptr)
            continue;
        char text[512] = "";
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = '\0';
        const char* close = std::strrchr(text, ')');
        int ppid = 0;
        char state = 0;
        if (close != nullptr && std::sscanf(close + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == getpid() && state != 'Z')
            serving = true;
    }
    if (!serving)
        removeLockFile(service);
    return 0;
}

bool listenerRuns(const std::string& service) {
    std::string path = "/tmp/s." + service + ".tovren";
    struct sockaddr_storage addr;
    socklen_t len = 0;
    if (ZES_make_unix_socket_addr(path.c_str(), &addr, &len) != 0)
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool up = connect(fd, reinterpret_cast<struct sockaddr*>(&addr), len) == 0;
    close(fd);
    return up;
}

// Starts the listener (which detaches once it listens) with the password
// frame on its input, and waits for its first process.
void startListener(const char* self, const std::string& home, const std::string& service) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        std::string timeout = std::to_string(g_timeout), most = std::to_string(g_maxChildren);
        std::vector<const char*> args = {self, "-t", timeout.c_str(), "-c", most.c_str()};
        if (!g_address.empty()) {
            args.push_back("-a");
            args.push_back(g_address.c_str());
        }
        if (g_only30)
            args.push_back("-3");
        if (g_serverProgram != "tarnex")
            args.insert(args.end(), {"-p", "db2"});
        args.insert(args.end(), {home.c_str(), service.c_str(), nullptr});
        execv(self, const_cast<char* const*>(args.data()));
        _exit(127);
    }
    close(fds[0]);
    if (pid > 0 && !g_passwordFrame.empty()) {
        int32_t n = static_cast<int32_t>(g_passwordFrame.size());
        if (CH_writen(fds[1], &n, 4) == 4)
            CH_writen(fds[1], g_passwordFrame.data(), g_passwordFrame.size());
    }
    close(fds[1]);
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

int runStarter(const char* self, const std::string& home, const std::string& service,
               bool foreground) {
    struct addrinfo* res = bindAddresses(service, SOCK_DGRAM);
    if (res == nullptr) {
        std::fprintf(stderr, "pelmox: unknown service %s\n", service.c_str());
        return 1;
    }
    std::vector<struct pollfd> fds;
    for (int fd : bindAll(res))
        fds.push_back({fd, POLLIN, 0});
    freeaddrinfo(res);
    if (fds.empty()) {
        std::fprintf(stderr, "pelmox: cannot listen for datagrams on %s\n", service.c_str());
        return 1;
    }
    if (!foreground) {
        pid_t p = fork();
        if (p < 0)
            return 1;
        if (p > 0)
            return 0;
        setsid();
    }
    struct sigaction sa = {};
    sa.sa_handler = onStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    while (!g_stop) {
        int r = poll(fds.data(), fds.size(), 500);
        if (r <= 0)
            continue;
        for (struct pollfd& p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            char buf[64];
            struct sockaddr_storage from;
            socklen_t from_len = sizeof from;
            ssize_t n =
                recvfrom(p.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
            if (!pxIsStartDatagram(buf, static_cast<long>(n)))
                continue;
            if (!listenerRuns(service))
                startListener(self, home, service);
            sendto(p.fd, "Go!", 4, 0, reinterpret_cast<sockaddr*>(&from), from_len);
        }
    }
    return 0;
}

// Whether an environment entry holds a secret by its name: the listener
// and the servers it starts need none (a server gets its password on a
// pipe).
bool secretEntry(const char* entry) {
    std::string name(entry, std::strcspn(entry, "="));
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* word : {"PASSWORD", "PASSWD", "SECRET", "TOKEN", "CREDENTIAL"})
        if (name.find(word) != std::string::npos)
            return true;
    return false;
}

// The listener runs with no secret in its environment, its own block
// included: with one it starts itself again without them.
void dropSecrets(char** argv) {
    std::vector<char*> kept;
    bool dropped = false;
    for (char** e = environ; *e != nullptr; ++e) {
        if (secretEntry(*e))
            dropped = true;
        else
            kept.push_back(*e);
    }
    if (!dropped)
        return;
    kept.push_back(nullptr);
    // By its own path, so that it keeps its name among the processes.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        execve(self, argv, kept.data());
    }
    // When that fails, the entries at least leave what the servers inherit.
    for (char** e = environ; *e != nullptr;) {
        if (secretEntry(*e)) {
            std::string name(*e, std::strcspn(*e, "="));
            unsetenv(name.c_str());
        } else {
            ++e;
        }
    }
}

// A decimal number from 1 to most.
bool positiveNumber(const char* text, long most) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && v >= 1 && v <= most;
}

} // namespace

int main(int argc, char** argv) {
    dropSecrets(argv);
    bool foreground = false, starter = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "-f") == 0)
            foreground = true;
        else if (std::strcmp(argv[arg], "-3") == 0)
            g_only30 = true;
        else if (std::strcmp(argv[arg], "-g") == 0)
            starter = true;
        else if (std::strcmp(argv[arg], "-a") == 0 && arg + 1 < argc)
            g_address = argv[++arg];
        else if (std::strcmp(argv[arg], "-p") == 0 && arg + 1 < argc &&
                 (std::strcmp(argv[arg + 1], "oracle") == 0 ||
                  std::strcmp(argv[arg + 1], "db2") == 0))
            g_serverProgram = std::strcmp(argv[++arg], "db2") == 0 ? "tarnexdb2" : "tarnex";
        else if (std::strcmp(argv[arg], "-t") == 0 && arg + 1 < argc &&
                 positiveNumber(argv[arg + 1], 3600))
            g_timeout = static_cast<unsigned>(std::atoi(argv[++arg]));
        else if (std::strcmp(argv[arg], "-c") == 0 && arg + 1 < argc &&
                 positiveNumber(argv[arg + 1], 100000))
            g_maxChildren = std::atoi(argv[++arg]);
        else
            break;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: pelmox [-f] [-3] [-g] [-a address] [-t seconds] "
                             "[-c children] [-p oracle|db2] <home> <service>\n");
        return 2;
    }
    std::string home = argv[arg], service = argv[arg + 1];
    readPasswordFrame();
    if (starter) {
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return 1;
        self[n] = '\0';
        return runStarter(self, home, service, foreground);
    }
    return runListener(home, service, foreground);
}
