// The connection socket and the start-up answer to the parent.
//
// The parent (the listener, or the client itself for a direct connect)
// waits on a pipe for the answer: the status, then on 0 the port, an extra
// value, the server's process id and the user name. Where the client must
// connect to a socket, the server opens it first, answers, and waits for the
// client:
//   - local socket (type 2): a socket in a directory of its own (mode 0700)
//     that only this user can enter, reached through the name
//     "/tmp/s.<server pid>.comm"; a peer is taken only when it runs as this
//     user and, when the parent named the client's process, is that process;
//     names and directory go as soon as the client is connected;
//   - TCP (any other type but 1, 4 and 5): a port on the loopback address;
//     the extra value of the answer is a one-time token drawn afresh for the
//     connection, which the client sends first (a 4-byte little-endian long)
//     and which a peer must send before it is served; a peer with a wrong
//     token is closed at once, and peers are read side by side, so one that
//     sends nothing does not hold the client back;
//   - inherited socket (type 1): the socket the parent handed over.
// The client has acceptTimeout seconds (10 unless set) to connect. The
// socket is the transports' ZesConnSocket, which the listener's test server
// uses too.
#pragma once

#include "svr_info.h"

// The answer could not be written: the parent is gone, the server ends with
// status 2.
enum { SV_PARENT_GONE = -2 };

// Answers the parent and, for socket connections, sets the socket up: 0,
// -10 (socket failure, told to the parent), -11 (no client in time) or
// SV_PARENT_GONE.
int SV_start_engine(srvr_info* handle, int answerPipe, int inheritedSocket);
int SF_setup_connection(srvr_info* handle, LONG extra, int inheritedSocket, int answerPipe);
// Writes the status and, on 0, the port, the extra value and the process id:
// 0 or SV_PARENT_GONE.
int SF_tell_parent(srvr_info* handle, int answerPipe, LONG status, LONG port, LONG extra,
                   ZE_ERRLOG* log);
