// A stand-in per-connection server: reads its start-up values from its
// parent, sets up the connection socket (a local one private to the client
// the listener named), answers the parent, speaks the
// channel's opening exchange (release record, largest blob size, stream pool
// size unless the client speaks the 3.0 protocol) and answers the
// connection-level commands of the client core with fixed test values, until
// Shutdown.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "zelchanl.h"
#include "zelclnt.h"
#include "zeltestserve.h"
#include "zelwstr.h"

namespace {

// The local socket of a connection. The client reaches it by the name
// "/tmp/s.<pid>.comm", a symbolic link to the socket in a directory only this
// user may enter; link, socket and directory go as soon as the client is
// connected, or when the server ends.
class LocalSocket {
  public:
    LocalSocket() = default;
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;
    ~LocalSocket() { remove(); }

    // The listening socket, or -1.
    int open() {
        char name[64];
        std::snprintf(name, sizeof name, "/tmp/s.%u.comm", static_cast<unsigned>(getpid()));
        char dir[64];
        std::snprintf(dir, sizeof dir, "/tmp/s.%u.XXXXXX", static_cast<unsigned>(getpid()));
        if (mkdtemp(dir) == nullptr)
            return -1;
        dir_ = dir;
        socket_ = dir_ + "/comm";
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un un = {};
        un.sun_family = AF_UNIX;
        std::snprintf(un.sun_path, sizeof un.sun_path, "%s", socket_.c_str());
        if (fd < 0 || bind(fd, reinterpret_cast<struct sockaddr*>(&un), sizeof un) != 0) {
            if (fd >= 0)
                close(fd);
            return -1;
        }
        // A name left by an earlier server of this process id goes; one that
        // another user planted cannot, and the start fails.
        unlink(name);
        if (symlink(socket_.c_str(), name) != 0) {
            close(fd);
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

// Only the client the listener started this server for may connect: a peer
// of this user and, when the listener named the client's process, that
// process.
bool expectedPeer(int fd, LONG client_pid) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid() &&
           (client_pid <= 0 || cred.pid == client_pid);
}

// A TCP peer that sends the token first (a little-endian long, within five
// seconds).
bool tokenGiven(int fd, uint32_t token) {
    unsigned char got[4];
    size_t have = 0;
    while (have < sizeof got) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return false;
        ssize_t r = recv(fd, got + have, sizeof got - have, 0);
        if (r <= 0)
            return false;
        have += static_cast<size_t>(r);
    }
    return (static_cast<uint32_t>(got[0]) | static_cast<uint32_t>(got[1]) << 8 |
            static_cast<uint32_t>(got[2]) << 16 | static_cast<uint32_t>(got[3]) << 24) == token;
}

int srvListen(int type, LocalSocket* local, LONG* port) {
    int fd = -1;
    if (type == 2) {
        fd = local->open();
        if (fd < 0)
            return -1;
        *port = 0;
    } else {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in in = {};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || bind(fd, reinterpret_cast<struct sockaddr*>(&in), sizeof in) != 0)
            return -1;
        socklen_t len = sizeof in;
        getsockname(fd, reinterpret_cast<struct sockaddr*>(&in), &len);
        *port = ntohs(in.sin_port);
    }
    if (listen(fd, 2) != 0)
        return -1;
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 9)
        return 2;
    int to_parent = open(argv[7], O_WRONLY);
    int from_parent = open(argv[8], O_RDONLY);
    if (to_parent < 0 || from_parent < 0)
        return 2;
    char text[4096];
    LONG type = 0, chan = 0, client_pid = 0, inherited = 0, reserved = 0, when = 0;
    WCHAR wide[512];
    if (LO_read_string(from_parent, text, sizeof text) || LO_read_long(from_parent, &type) ||
        LO_read_long(from_parent, &chan) || LO_read_string(from_parent, text, sizeof text) ||
        LO_read_long(from_parent, &client_pid) || LO_read_long(from_parent, &inherited) ||
        LO_read_nstring(from_parent, wide, 512) || LO_read_long(from_parent, &reserved) ||
        LO_read_long(from_parent, &when) || LO_read_string(from_parent, text, sizeof text) ||
        LO_read_string(from_parent, text, sizeof text) || LO_read_nstring(from_parent, wide, 512)) {
        std::fprintf(stderr, "ERROR READING PARAM\n");
        return 2;
    }
    LONG port = 0;
    LocalSocket local;
    int lfd = srvListen(type, &local, &port);
    if (lfd < 0) {
        LO_write_long(to_parent, -10);
        return 2;
    }
    WCHAR user[64];
    ZES_WCharsFromAChars(user, argv[4], -1);
    // On TCP, a one-time token that the client must send first.
    uint32_t token = 0;
    while (type != 2 && token == 0)
        if (getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token))
            token = 0;
    if (LO_write_long(to_parent, 0) || LO_write_long(to_parent, port) ||
        LO_write_long(to_parent, static_cast<LONG>(token)) || LO_write_long(to_parent, getpid()) ||
        LO_write_nstring(to_parent, user))
        return 2;
    close(to_parent);
    close(from_parent);
    // The client has ten seconds to connect; on the local socket, callers
    // other than the client are turned away.
    std::time_t until = std::time(nullptr) + 10;
    int fd = -1;
    while (fd < 0) {
        std::time_t left = until - std::time(nullptr);
        fd_set set;
        FD_ZERO(&set);
        FD_SET(lfd, &set);
        struct timeval tv = {left > 0 ? left : 0, 0};
        if (left <= 0 || select(lfd + 1, &set, nullptr, nullptr, &tv) <= 0)
            return 11;
        fd = accept(lfd, nullptr, nullptr);
        if (fd < 0)
            return 2;
        if (type == 2 ? !expectedPeer(fd, client_pid) : !tokenGiven(fd, token)) {
            close(fd);
            fd = -1;
        }
    }
    close(lfd);
    local.remove();
    // The channel of the kind the listener chose with the client.
    ZES_CHANNEL* ch =
        CH_create(chan == CH_KIND_XDR ? CH_KIND_XDR : CH_KIND_SOCKET, 0, &fd, nullptr);
    if (ch == nullptr)
        return 2;
    if (chan == CH_KIND_XDR) {
        // The server's side of the channel, its texts in the client's form.
        CH_set_release(ch, reserved);
        CH_set_client_or_server(ch, 0);
        CH_set_converter(ch, nullptr);
    }
    // A client of the 3.0 protocol announces its release in value 8.
    if (ZelTestOpening(ch, argv[3], reserved == ZE_CLIENT_RELEASE_30) != 0)
        return 2;
    if (ZelTestServeCommands(ch) != 0)
        return 2;
    CH_destroy(ch);
    close(fd);
    return 0;
}
