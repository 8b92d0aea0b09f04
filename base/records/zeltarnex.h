// What the client hands the server library it starts in one of its own
// threads (direct connect): the server reads it, the client makes it.
#pragma once

struct ZES_CHANNEL;

// The thread argument: the count 9, nine texts (library path, instance
// string, this host, database in UTF-8, user in UTF-8, connection id, the
// marker "This_is_a_threaded_tarnex", the paths of the server-to-client and
// the client-to-server pipe) and the client's channel. The channel runs over
// a connected socket pair inside the process: server_socket is the server's
// end, which the thread owns (and closes) from its start (-1: none).
struct ZES_TARNEX_ARGS {
    int argc;
    char** argv;
    ZES_CHANNEL* channel;
    int server_socket;
};
typedef void* (*ZES_TARNEX_MAIN)(void* args);
enum { ZES_TARNEX_ARGC = 9 };
