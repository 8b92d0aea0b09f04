// pelmox: the engine's listener. Usage: pelmox [-f] <home> <service>
//
// Listens on the TCP port of the service and on the local socket
// "/tmp/s.<service>.tovren". For each client it answers the probe, reads the
// connect request, starts the per-connection server "<home>/bin/tarnex" with
// an argument vector (never through a shell), hands it its start-up values on
// a pipe, reads its answer and tells the client where to connect. Without -f
// it detaches and its first process exits 0 once it listens. When its input
// is a pipe it first reads an obfuscated password frame from it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "zelchanl.h"
#include "zelclnt.h"
#include "zelwstr.h"

namespace {

volatile sig_atomic_t g_stop = 0;
std::string g_localPath;

void onStop(int) {
    g_stop = 1;
}

int writeAnswer(int fd, ZES_OPEN_RES* ans) {
    char body[ZE_LISTENER_ANSWER_MAX];
    XDR x;
    xdrmem_create(&x, body, sizeof body, XDR_ENCODE);
    bool ok = xdr_open_res(&x, ans) != 0;
    u_int len = xdr_getpos(&x);
    xdr_destroy(&x);
    if (!ok)
        return -1;
    char head[4];
    xdrmem_create(&x, head, 4, XDR_ENCODE);
    int32_t n = static_cast<int32_t>(len);
    xdr_int32_t(&x, &n);
    xdr_destroy(&x);
    if (CH_writen(fd, head, 4) != 4 || CH_writen(fd, body, len) != static_cast<long>(len))
        return -1;
    return 0;
}

int readRequest(int fd, ZES_REQ4IO* req) {
    char head[4];
    if (CH_readn(fd, head, 4) != 4)
        return -1;
    XDR x;
    xdrmem_create(&x, head, 4, XDR_DECODE);
    int32_t n = 0;
    xdr_int32_t(&x, &n);
    xdr_destroy(&x);
    if (n <= 0 || n > ZE_LISTENER_BODY_ROOM)
        return -1;
    char body[ZE_LISTENER_BODY_ROOM];
    if (CH_readn(fd, body, static_cast<size_t>(n)) != n)
        return -1;
    std::memset(req, 0, sizeof *req);
    xdrmem_create(&x, body, static_cast<u_int>(n), XDR_DECODE);
    bool ok = xdr_req4io(&x, req) != 0;
    xdr_destroy(&x);
    return ok ? 0 : -1;
}

void answerStatus(int fd, int status) {
    ZES_OPEN_RES ans = {};
    ans.status = status;
    ans.zel_error = status;
    ans.server_release = 92011;
    writeAnswer(fd, &ans);
}

// Serves one client: probe, connect request, server start, answer.
void serveClient(int fd, bool local, const std::string& home, const std::string& service) {
    ZES_REQ4IO req;
    if (readRequest(fd, &req) != 0)
        return;
    if (req.flavour == -1) { // an administration frame: ping
        char cmd[4];
        CH_readn(fd, cmd, 4);
        return;
    }
    if (req.phase != 1)
        return answerStatus(fd, -10);
    ZES_OPEN_RES probe = {};
    probe.server_release = 92011;
    std::snprintf(probe.msg1, sizeof probe.msg1, "ZELCHARSET");
    if (writeAnswer(fd, &probe) != 0)
        return;
    ZES_REQ4IO conn;
    if (readRequest(fd, &conn) != 0 || conn.phase != 0)
        return;

    std::string program = home + "/bin/tarnex";
    int c2s[2], s2c[2];
    if (pipe(c2s) != 0)
        return answerStatus(fd, -12);
    if (pipe(s2c) != 0) {
        close(c2s[0]);
        close(c2s[1]);
        return answerStatus(fd, -12);
    }
    char from_parent[32], to_parent[32];
    std::snprintf(from_parent, sizeof from_parent, "/dev/fd/%d", c2s[0]);
    std::snprintf(to_parent, sizeof to_parent, "/dev/fd/%d", s2c[1]);
    std::string instance = "port:" + service;
    const char* argv[] = {
        program.c_str(), instance.c_str(),          conn.nodename, conn.database, conn.user,
        req.password,    "This_is_a_forked_tarnex", to_parent,     from_parent,   nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        close(fd);
        close(c2s[1]);
        close(s2c[0]);
        execv(program.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    close(c2s[0]);
    close(s2c[1]);
    if (pid < 0) {
        close(c2s[1]);
        close(s2c[0]);
        return answerStatus(fd, -12);
    }
    int w = c2s[1];
    LONG type = local ? 2 : 3;
    struct utsname u;
    uname(&u);
    WCHAR db[] = u"zel";
    bool ok = LO_write_string(w, conn.password) == 0 && LO_write_long(w, type) == 0 &&
              LO_write_long(w, 0) == 0 && LO_write_string(w, home.c_str()) == 0 &&
              LO_write_long(w, 0) == 0 && LO_write_long(w, 0) == 0 &&
              LO_write_nstring(w, db) == 0 && LO_write_long(w, 0) == 0 &&
              LO_write_long(w, static_cast<LONG>(std::time(nullptr))) == 0 &&
              LO_write_string(w, u.sysname) == 0 && LO_write_string(w, u.nodename) == 0 &&
              LO_write_nstring(w, db) == 0;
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
    close(s2c[0]);
    if (status != 0)
        return answerStatus(fd, status);
    ZES_OPEN_RES ans = {};
    ans.server_pid = spid;
    ans.server_release = 92011;
    ans.port = port;
    ans.connection_kind = local ? 2 : 3;
    ans.channel_kind = CH_KIND_SOCKET;
    writeAnswer(fd, &ans);
}

int listenLocal(const std::string& path) {
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_storage addr;
    socklen_t len = 0;
    if (fd < 0 || ZES_make_unix_socket_addr(path.c_str(), &addr, &len) != 0 ||
        bind(fd, reinterpret_cast<struct sockaddr*>(&addr), len) != 0 || listen(fd, 24) != 0)
        return -1;
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    bool foreground = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "-f") == 0) {
        foreground = true;
        ++arg;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: pelmox [-f] <home> <service>\n");
        return 2;
    }
    std::string home = argv[arg], service = argv[arg + 1];
    struct stat st;
    if (fstat(0, &st) == 0 && S_ISFIFO(st.st_mode)) {
        // The administrator's password frame; kept only to check that it reads.
        int32_t n = 0;
        if (CH_readn(0, &n, 4) == 4 && n > 0 && n < 4096) {
            std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
            CH_readn(0, buf.data(), static_cast<size_t>(n));
            std::fill(buf.begin(), buf.end(), '\0');
        }
    }
    ZES_LISTEN_SOCKET* tcp = nullptr;
    int count = 0;
    if (ZES_TCP_listen(service.c_str(), &tcp, &count) != 0) {
        std::fprintf(stderr, "pelmox: cannot listen on service %s\n", service.c_str());
        return 1;
    }
    g_localPath = "/tmp/s." + service + ".tovren";
    int local = listenLocal(g_localPath);
    if (local < 0) {
        std::fprintf(stderr, "pelmox: cannot listen on %s\n", g_localPath.c_str());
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
    struct sigaction chld = {};
    chld.sa_handler = SIG_DFL;
    chld.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &chld, nullptr);

    std::vector<struct pollfd> fds;
    for (int i = 0; i < count; ++i)
        fds.push_back({tcp[i].fd, POLLIN, 0});
    ZES_free_socket_list(tcp);
    fds.push_back({local, POLLIN, 0});
    while (!g_stop) {
        int r = poll(fds.data(), fds.size(), 500);
        if (r <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            int c = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            pid_t p = fork();
            if (p == 0) {
                serveClient(c, fds[i].fd == local, home, service);
                close(c);
                _exit(0);
            }
            close(c);
        }
    }
    unlink(g_localPath.c_str());
    return 0;
}
