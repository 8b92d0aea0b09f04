// The connection socket and the start-up answer to the parent.
#include "svr_comm.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "shared.h"
#include "zelerror.h"
#include "zeltransport.h"

namespace {

// The local socket: the socket in a private directory and the public name
// that leads to it; all removed when the object goes.
class SvLocalSocket {
  public:
    SvLocalSocket() = default;
    SvLocalSocket(const SvLocalSocket&) = delete;
    SvLocalSocket& operator=(const SvLocalSocket&) = delete;
    ~SvLocalSocket() { remove(); }

    // The listening socket, or -1 with errno set and step naming the call
    // that failed.
    int open(const char** step) {
        char dir[64];
        std::snprintf(dir, sizeof dir, "/tmp/s.%u.XXXXXX", static_cast<unsigned>(getpid()));
        *step = "SOCKET";
        if (mkdtemp(dir) == nullptr) // mode 0700
            return -1;
        dir_ = dir;
        socket_ = dir_ + "/comm";
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        struct sockaddr_un un;
        std::memset(&un, 0, sizeof un);
        un.sun_family = AF_UNIX;
        std::snprintf(un.sun_path, sizeof un.sun_path, "%s", socket_.c_str());
        *step = "BIND";
        if (bind(fd, reinterpret_cast<struct sockaddr*>(&un), sizeof un) != 0) {
            int e = errno;
            close(fd);
            errno = e;
            return -1;
        }
        // The public name: a stale one of an earlier server of this process
        // id goes; one that another user planted cannot, and the set-up
        // fails.
        char name[64];
        std::snprintf(name, sizeof name, "/tmp/s.%u.comm", static_cast<unsigned>(getpid()));
        unlink(name);
        if (symlink(socket_.c_str(), name) != 0) {
            int e = errno;
            close(fd);
            errno = e;
            return -1;
        }
        link_ = name;
        return fd;
    }

    void remove() {
        if (!link_.empty())
            unlink(link_.c_str());
        if (!socket_.empty())
            unlink(socket_.c_str());
        if (!dir_.empty())
            rmdir(dir_.c_str());
        link_.clear();
        socket_.clear();
        dir_.clear();
    }

  private:
    std::string dir_, socket_, link_;
};

// A TCP listening socket on the loopback address (IPv4, else IPv6), its
// port in *port; -1 with errno set.
int svListenLoopback(LONG* port, const char** step) {
    *step = "SOCKET";
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        struct sockaddr_in in;
        std::memset(&in, 0, sizeof in);
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof in;
        if (bind(fd, reinterpret_cast<struct sockaddr*>(&in), sizeof in) == 0 &&
            getsockname(fd, reinterpret_cast<struct sockaddr*>(&in), &len) == 0) {
            *port = ntohs(in.sin_port);
            return fd;
        }
        close(fd);
    }
    fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct sockaddr_in6 in6;
    std::memset(&in6, 0, sizeof in6);
    in6.sin6_family = AF_INET6;
    in6.sin6_addr = in6addr_loopback;
    socklen_t len = sizeof in6;
    *step = "BIND";
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&in6), sizeof in6) != 0 ||
        getsockname(fd, reinterpret_cast<struct sockaddr*>(&in6), &len) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    *port = ntohs(in6.sin6_port);
    return fd;
}

// A one-time token: never 0.
LONG svToken() {
    uint32_t t = 0;
    while (t == 0) {
        if (getrandom(&t, sizeof t, 0) != static_cast<ssize_t>(sizeof t))
            t = 0;
    }
    return static_cast<LONG>(t);
}

// A local peer of this user and, when the client's process is known, that
// process.
bool svLocalPeerExpected(int fd, LONG clientPid) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid() &&
           (clientPid <= 0 || cred.pid == clientPid);
}

// A TCP peer that sends the token first, within the time left.
bool svTokenGiven(int fd, LONG token, int msLeft) {
    unsigned char got[4];
    size_t have = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(msLeft);
    while (have < sizeof got) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        until - std::chrono::steady_clock::now())
                                        .count());
        struct pollfd p = {fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return false;
        ssize_t r = recv(fd, got + have, sizeof got - have, 0);
        if (r <= 0)
            return false;
        have += static_cast<size_t>(r);
    }
    uint32_t v = static_cast<uint32_t>(got[0]) | static_cast<uint32_t>(got[1]) << 8 |
                 static_cast<uint32_t>(got[2]) << 16 | static_cast<uint32_t>(got[3]) << 24;
    return static_cast<LONG>(v) == token;
}

int svWriteUser(srvr_info* handle, int answerPipe, const WCHAR* user) {
    if (LO_write_nstring(answerPipe, user) != 0) {
        ZES_print_zelerr(&handle->errorLog, 0, "Error Writing converted username to Parent\n");
        return SV_PARENT_GONE;
    }
    return 0;
}

} // namespace

int SF_tell_parent(srvr_info*, int answerPipe, LONG status, LONG port, LONG extra, ZE_ERRLOG* log) {
    if (LO_write_long(answerPipe, status) != 0) {
        ZES_print_zelerr(log, 0, "Error Writing Status to Parent\n");
        return SV_PARENT_GONE;
    }
    if (status != 0)
        return 0;
    if (LO_write_long(answerPipe, port) != 0 || LO_write_long(answerPipe, extra) != 0) {
        ZES_print_zelerr(log, 0, "Error Writing Port ID to Parent\n");
        return SV_PARENT_GONE;
    }
    if (LO_write_long(answerPipe, static_cast<LONG>(getpid())) != 0) {
        ZES_print_zelerr(log, 0, "Error Writing PID to Parent\n");
        return SV_PARENT_GONE;
    }
    return 0;
}

int SF_setup_connection(srvr_info* handle, LONG extra, int inheritedSocket, int answerPipe) {
    ZE_ERRLOG* log = &handle->errorLog;
    if (handle->connectionType == 1) {
        if (SF_tell_parent(handle, answerPipe, 0, -1, extra, log) != 0)
            return SV_PARENT_GONE;
        int rc = svWriteUser(handle, answerPipe,
                             handle->userName[0] != 0 ? handle->userName : u"null=user");
        if (rc != 0)
            return rc;
        handle->socket = inheritedSocket;
        // Whoever holds the instance's shared mutex finishes first.
        if (handle->sharedState != nullptr && SM_shared_mutex_lock(handle->sharedState) == 0)
            SM_shared_mutex_unlock(handle->sharedState);
        return 0;
    }

    const bool local = handle->connectionType == 2;
    SvLocalSocket localSocket;
    LONG port = 0;
    const char* step = "SOCKET";
    int lfd = local ? localSocket.open(&step) : svListenLoopback(&port, &step);
    if (lfd >= 0 && listen(lfd, 2) != 0) {
        step = "LISTEN";
        int e = errno;
        close(lfd);
        errno = e;
        lfd = -1;
    }
    if (lfd < 0) {
        std::perror(step);
        SF_tell_parent(handle, answerPipe, ZE_NET_FAILURE, 0, 0, log);
        return ZE_NET_FAILURE;
    }
    LONG token = local ? extra : svToken();
    if (SF_tell_parent(handle, answerPipe, 0, port, token, log) != 0 ||
        svWriteUser(handle, answerPipe, handle->userName) != 0) {
        close(lfd);
        return SV_PARENT_GONE;
    }

    // The client has acceptTimeout seconds; a signal does not shorten the
    // wait, and a peer that is turned away does not lengthen it.
    const int seconds = handle->acceptTimeout > 0 ? handle->acceptTimeout : 10;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        until - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0) {
            close(lfd);
            return ZE_NET_TIMEOUT;
        }
        struct pollfd p = {lfd, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            continue; // the deadline test ends the wait
        if (r < 0) {
            std::perror("SELECT");
            ZES_print_zelerr(log, 0, "Errno = %d\n", errno);
            close(lfd);
            return ZE_NET_FAILURE;
        }
        int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            std::perror("ACCEPT");
            ZES_print_zelerr(log, 0, "Errno = %d\n", errno);
            close(lfd);
            return ZE_NET_FAILURE;
        }
        bool expected =
            local ? svLocalPeerExpected(fd, handle->clientPid) : svTokenGiven(fd, token, left);
        if (!expected) {
            close(fd);
            continue;
        }
        close(lfd);
        handle->socket = fd;
        return 0;
    }
}

int SV_start_engine(srvr_info* handle, int answerPipe, int inheritedSocket) {
    if (handle->connectionType == 4 || handle->connectionType == 5) {
        if (SF_tell_parent(handle, answerPipe, 0, 0, 0, &handle->errorLog) != 0)
            return SV_PARENT_GONE;
        return svWriteUser(handle, answerPipe, handle->userName);
    }
    return SF_setup_connection(handle, 0, inheritedSocket, answerPipe);
}
