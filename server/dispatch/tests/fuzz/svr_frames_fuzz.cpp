// libFuzzer harness of what the per-connection server reads from its client:
// the input is the byte stream a client sends (opcodes and each command's
// records, in the channel's socket form), fed to the command loop of a
// server opened as the engine owner on the instance of the test cluster
// (tests/SvLoopServer.h; the cluster's env sourced). Whatever arrives, the
// loop ends when the bytes end (the client gone), at a bad opcode or at a
// shutdown, with one of its exit codes: never a crash, a hang or an
// allocation by a count the client merely announces. A server that was shut
// down is opened again for the next input.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "SvLoopServer.h"

namespace {

// Kept to the end of the process (never destroyed by the exit handlers,
// after the driver's own state is gone): only a shut-down server is closed.
svtest::OpenedServer* g_server = nullptr;

srvr_info* openedServer() {
    if (g_server && g_server->opened && g_server->h->dbConnection != nullptr)
        return g_server->h;
    delete g_server;
    g_server = new svtest::OpenedServer();
    if (!g_server->opened) {
        std::fprintf(stderr, "server frames fuzz: no server opens on the test cluster "
                             "(scripts/pg-test-cluster.sh start; source its env)\n");
        std::abort();
    }
    srvr_info* h = g_server->h;
    // A client of the current release, with small stream buffers.
    h->clientRelease = 89106;
    const LONG spec[SV_STREAM_SPEC_COUNT] = {65536,  65536, 1000, 100, 50000,
                                             400000, 0,     0,    2,   65536};
    for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
        h->streamSpec[i] = h->configuredSpec[i] = spec[i];
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    srvr_info* h = openedServer();
    int fds[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    h->channel = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
    if (h->channel == nullptr) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    // The client: sends the bytes and goes, and reads whatever comes back.
    std::thread writer([&] {
        size_t sent = 0;
        while (sent < size) {
            const ssize_t n = send(fds[0], data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        shutdown(fds[0], SHUT_WR);
    });
    std::thread reader([&] {
        char buffer[65536];
        while (recv(fds[0], buffer, sizeof buffer, 0) > 0) {
        }
    });
    const int ended = SV_command_loop(h);
    CH_destroy(h->channel);
    h->channel = nullptr;
    close(fds[1]);
    writer.join();
    reader.join();
    close(fds[0]);
    if (ended != SV_EXIT_CHANNEL_BROKEN && ended != SV_EXIT_BAD_OPCODE &&
        ended != SV_EXIT_SHUTDOWN && ended != SV_EXIT_STARTUP) {
        std::fprintf(stderr, "server frames fuzz: the loop ended with %d\n", ended);
        std::abort();
    }
    if (ended == SV_EXIT_SHUTDOWN) {
        delete g_server;
        g_server = nullptr;
    }
    return 0;
}
