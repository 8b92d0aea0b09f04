// The server's end of a client connection (see ZesConnSocket.h).
#include "ZesConnSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Peers whose token is still being read; past this many the oldest goes.
const size_t kMostPending = 32;

// A one-time token: never 0.
LONG csToken() {
    // Zero doubles as the mark for "not drawn yet": a failed or short read puts it back, so the
    // loop draws again just as it does for a real 0.
    uint32_t t = 0;
    while (t == 0) {
        if (getrandom(&t, sizeof t, 0) != static_cast<ssize_t>(sizeof t))
            t = 0;
    }
    return static_cast<LONG>(t);
}

// A local peer of this user and, when the client's process is known, that
// process.
bool csLocalPeerExpected(int fd, LONG clientPid) {
    // The kernel supplies these credentials, not the peer, so nothing the peer sends can change
    // them. A clientPid of 0 or less accepts any process of this user.
    struct ucred cred;
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid() &&
           (clientPid <= 0 || cred.pid == clientPid);
}

// A TCP peer whose token is incomplete. have counts the bytes in got, from 0 to 3 between rounds;
// the descriptor belongs to accept()'s list until it is closed or chosen.
struct CsPending {
    int fd;
    unsigned char got[4];
    size_t have;
};

// Reads what a pending peer sent: 1 its token is complete and right, 0 more
// to come, -1 closed, failed or wrong.
int csReadToken(CsPending& p, LONG token) {
    // Asks only for the bytes still missing, so whatever the client sends after its token stays in
    // the socket for the caller. The descriptor is blocking, and MSG_DONTWAIT keeps one peer from
    // holding up the others.
    ssize_t r = recv(p.fd, p.got + p.have, sizeof p.got - p.have, MSG_DONTWAIT);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    if (r <= 0)
        return -1;
    p.have += static_cast<size_t>(r);
    if (p.have < sizeof p.got)
        return 0;
    // The first byte is the lowest: 78 56 34 12 (hex) gives 0x12345678. The conversion to LONG is
    // the one csToken() uses, so both sides compare alike when the top bit is set.
    uint32_t v = static_cast<uint32_t>(p.got[0]) | static_cast<uint32_t>(p.got[1]) << 8 |
                 static_cast<uint32_t>(p.got[2]) << 16 | static_cast<uint32_t>(p.got[3]) << 24;
    return static_cast<LONG>(v) == token ? 1 : -1;
}

} // namespace

// Keeps errno across ::close, which may change it, and answers -1 so that callers can return it
// directly. Names made so far stay on disk until close() removes them.
int ZesConnSocket::fail(const char* step, int fd) {
    int e = errno;
    if (fd >= 0)
        ::close(fd);
    step_ = step;
    errno = e;
    return -1;
}

int ZesConnSocket::listenLocal() {
    // Drops the socket and names of an earlier call, so either listen function can be called again
    // on the same object.
    close();
    local_ = true;
    port_ = 0;
    token_ = 0;
    char dir[64];
    std::snprintf(dir, sizeof dir, "/tmp/s.%u.XXXXXX", static_cast<unsigned>(getpid()));
    if (mkdtemp(dir) == nullptr) // mode 0700
        return fail("SOCKET", -1);
    // Recorded as soon as the directory exists, so that close() removes it even when a later step
    // fails.
    dir_ = dir;
    socket_ = dir_ + "/comm";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail("SOCKET", -1);
    struct sockaddr_un un;
    std::memset(&un, 0, sizeof un);
    un.sun_family = AF_UNIX;
    std::snprintf(un.sun_path, sizeof un.sun_path, "%s", socket_.c_str());
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&un), sizeof un) != 0)
        return fail("BIND", fd);
    // The public name: a stale one of an earlier server of this process id
    // goes; one that another user planted cannot, and the set-up fails.
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/s.%u.comm", static_cast<unsigned>(getpid()));
    // The result is not looked at: symlink does not replace an existing name, so one that could
    // not be removed makes it fail with EEXIST.
    unlink(name);
    if (symlink(socket_.c_str(), name) != 0)
        return fail("BIND", fd);
    // Set only once the link is made, so close() does not remove a name this object failed to
    // create.
    link_ = name;
    if (listen(fd, 2) != 0)
        return fail("LISTEN", fd);
    // Stored last: after a failed set-up fd_ is still -1, and accept() answers EBADF.
    fd_ = fd;
    return 0;
}

int ZesConnSocket::listenLoopback() {
    close();
    local_ = false;
    port_ = 0;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        struct sockaddr_in in;
        std::memset(&in, 0, sizeof in);
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof in;
        // The port was left 0, which lets the kernel pick a free one; getsockname then tells
        // which.
        if (bind(fd, reinterpret_cast<struct sockaddr*>(&in), sizeof in) == 0 &&
            getsockname(fd, reinterpret_cast<struct sockaddr*>(&in), &len) == 0) {
            port_ = ntohs(in.sin_port);
        } else {
            ::close(fd);
            // Sends a failed IPv4 bind into the IPv6 attempt below, the same way as a failed
            // socket call.
            fd = -1;
        }
    }
    if (fd < 0) {
        fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return fail("SOCKET", -1);
        struct sockaddr_in6 in6;
        std::memset(&in6, 0, sizeof in6);
        in6.sin6_family = AF_INET6;
        in6.sin6_addr = in6addr_loopback;
        socklen_t len = sizeof in6;
        if (bind(fd, reinterpret_cast<struct sockaddr*>(&in6), sizeof in6) != 0 ||
            getsockname(fd, reinterpret_cast<struct sockaddr*>(&in6), &len) != 0)
            return fail("BIND", fd);
        port_ = ntohs(in6.sin6_port);
    }
    if (listen(fd, 2) != 0)
        return fail("LISTEN", fd);
    token_ = csToken();
    fd_ = fd;
    return 0;
}

// Each round polls the listening socket and all pending peers, reads tokens first, then takes at
// most one new connection. Every way out closes the pending peers, except the one that is
// answered.
int ZesConnSocket::accept(int seconds, LONG clientPid) {
    if (fd_ < 0) {
        errno = EBADF;
        step_ = "ACCEPT";
        return kFailed;
    }
    std::vector<CsPending> pending;
    auto dropAll = [&pending] {
        for (const CsPending& p : pending)
            ::close(p.fd);
        pending.clear();
    };
    // A fixed deadline on the steady clock: signals and refused peers use up the time without
    // restarting it, and clock changes do not matter. Zero or negative seconds time out at once.
    const auto until = Clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 0);
    std::vector<struct pollfd> fds;
    for (;;) {
        long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) {
            dropAll();
            return kTimedOut;
        }
        fds.clear();
        // Entry 0 is the listening socket, so pending[i] is at fds[i + 1]. The token loop relies
        // on this, and pending must not change between here and there.
        fds.push_back({fd_, POLLIN, 0});
        for (const CsPending& p : pending)
            fds.push_back({p.fd, POLLIN, 0});
        int r = poll(fds.data(), fds.size(), static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            int e = errno;
            dropAll();
            errno = e;
            step_ = "SELECT";
            return kFailed;
        }
        if (r == 0)
            continue; // the deadline test ends the wait

        // Tokens that arrived.
        std::vector<CsPending> still;
        int chosen = -1;
        for (size_t i = 0; i < pending.size(); ++i) {
            CsPending& p = pending[i];
            // Any event counts, not just POLLIN, so that a hang-up or error is also read and the
            // peer dropped. Once one peer is chosen the rest are not read; they go to still and
            // are closed by dropAll().
            int state = chosen < 0 && fds[i + 1].revents != 0 ? csReadToken(p, token_) : 0;
            if (state > 0)
                chosen = p.fd;
            else if (state < 0)
                ::close(p.fd);
            else
                still.push_back(p);
        }
        pending.swap(still);
        if (chosen >= 0) {
            // The chosen descriptor was not put into still, so this does not close it.
            dropAll();
            int one = 1;
            setsockopt(chosen, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return chosen;
        }

        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
                continue;
            int e = errno;
            dropAll();
            errno = e;
            step_ = "ACCEPT";
            return kFailed;
        }
        // Local peers are judged at once by their credentials, so pending stays empty for them; a
        // refused one is closed and the wait goes on.
        if (local_) {
            if (csLocalPeerExpected(fd, clientPid)) {
                dropAll();
                return fd;
            }
            ::close(fd);
            continue;
        }
        // With 32 peers waiting, the next one pushes out the oldest. Tokens that had arrived were
        // read earlier in this round, so a peer with a complete token is not lost here.
        if (pending.size() >= kMostPending) {
            ::close(pending.front().fd);
            pending.erase(pending.begin());
        }
        pending.push_back({fd, {0, 0, 0, 0}, 0});
    }
}

// Can be called repeatedly: each member is reset after use, so a second call does nothing. port_
// and token_ keep their values.
void ZesConnSocket::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!link_.empty())
        unlink(link_.c_str());
    // Must come before rmdir, which removes only an empty directory.
    if (!socket_.empty())
        unlink(socket_.c_str());
    if (!dir_.empty())
        rmdir(dir_.c_str());
    link_.clear();
    socket_.clear();
    dir_.clear();
}
