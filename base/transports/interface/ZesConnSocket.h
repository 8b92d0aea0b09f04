// The server's end of a client connection: the socket a per-connection
// server opens for the one client its parent started it for, and the wait
// for that client. Both the per-connection server and the listener's test
// server use it; only the client they were started for gets through:
//   - local socket: a socket in a directory of its own (mode 0700, which
//     only this user may enter), reached by the public name
//     "/tmp/s.<server pid>.comm", a symbolic link to it; a peer is taken
//     only when it runs as this user and, when the parent named the client's
//     process, is that process. A public name left by an earlier server of
//     the same process id is replaced; one another user planted cannot be,
//     and the set-up fails. Names and directory go when the client is
//     connected (close) or the object goes.
//   - TCP: a port on the loopback address (IPv4, else IPv6) and a one-time
//     token drawn afresh from the kernel's random source (never 0); a peer
//     is taken only when the first four bytes it sends are the token
//     (little-endian). Peers are read side by side, so a silent or wrong
//     peer neither delays the client nor stretches the wait; a wrong token
//     is closed at once.
#pragma once

#include <string>

#include "zeltypes.h"

class ZesConnSocket {
  public:
    // What accept answers besides a descriptor.
    enum { kTimedOut = -2, kFailed = -1 };

    ZesConnSocket() = default;
    ZesConnSocket(const ZesConnSocket&) = delete;
    ZesConnSocket& operator=(const ZesConnSocket&) = delete;
    ~ZesConnSocket() { close(); }

    // Opens and listens (backlog 2): 0, or -1 with errno set and step()
    // naming the call that failed ("SOCKET", "BIND" or "LISTEN").
    int listenLocal();
    int listenLoopback();

    // The TCP port (0 for the local socket) and the one-time token (0 for
    // the local socket).
    LONG port() const { return port_; }
    LONG token() const { return token_; }
    const char* step() const { return step_; }

    // Waits at most seconds for the expected peer (clientPid: the client's
    // process on the local socket, 0 when not known) and answers its
    // descriptor (blocking, close-on-exec; the caller owns it), kTimedOut,
    // or kFailed with errno set and step() "SELECT" or "ACCEPT". A signal
    // does not shorten the wait. The listening socket and the names stay
    // until close().
    int accept(int seconds, LONG clientPid);

    // Closes the listening socket and removes the local names.
    void close();

  private:
    int fail(const char* step, int fd);

    int fd_ = -1;
    LONG port_ = 0;
    LONG token_ = 0;
    bool local_ = false;
    const char* step_ = "SOCKET";
    std::string dir_, socket_, link_;
};
