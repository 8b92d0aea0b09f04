// A client and a server channel of the XDR kind over a socket pair, each
// seeing the other's release, for tests of the XDR channel's records.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "cpgcnv.h"
#include "zelchanl.h"

// A client and a server XDR channel, each seeing the other's release.
struct XdrTestPair {
    int fds[2] = {-1, -1};
    ZES_CHANNEL* client = nullptr;
    ZES_CHANNEL* server = nullptr;
    ZES_CPGCNV cpg = {};
    XdrTestPair(LONG server_release, LONG client_release) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        // A test that goes wrong fails its reads instead of hanging.
        struct timeval tv = {10, 0};
        for (int fd : fds) {
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        }
        client = CH_create(CH_KIND_XDR, 0, &fds[0], nullptr);
        server = CH_create(CH_KIND_XDR, 0, &fds[1], nullptr);
        ZES_cpgcnv_initialize(&cpg);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
        CH_set_release(client, server_release);
        CH_set_client_or_server(client, 1);
        CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(client, &conv);
        CH_set_release(server, client_release);
        CH_set_client_or_server(server, 0);
        CH_set_clntcharset(server, "ISO-8859-1");
        CH_set_converter(server, nullptr);
    }
    ~XdrTestPair() {
        CH_destroy(client);
        CH_destroy(server);
        ZES_cpgcnv_close(&cpg);
        close(fds[0]);
        close(fds[1]);
    }
    XdrTestPair(const XdrTestPair&) = delete;
    XdrTestPair& operator=(const XdrTestPair&) = delete;
};
