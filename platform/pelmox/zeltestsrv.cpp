// A stand-in per-connection server: reads its start-up values from its
// parent, sets up the connection socket (a local one private to the client
// the listener named), answers the parent, speaks the
// channel's opening exchange (release record, largest blob size, stream pool
// size unless the client speaks the 3.0 protocol) and answers the
// connection-level commands of the client core with fixed test values, until
// Shutdown. The password "wrong" is refused, "slow" accepted after a wait.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZesConnSocket.h"
#include "zelchanl.h"
#include "zelclnt.h"
#include "zeltestserve.h"
#include "zelwstr.h"

int main(int argc, char** argv) {
    if (argc < 9)
        return 2;
    int to_parent = open(argv[7], O_WRONLY);
    int from_parent = open(argv[8], O_RDONLY);
    if (to_parent < 0 || from_parent < 0)
        return 2;
    char text[4096], password[4096];
    LONG type = 0, chan = 0, client_pid = 0, inherited = 0, read_only = 0, when = 0;
    WCHAR wide[512];
    if (LO_read_string(from_parent, password, sizeof password) ||
        LO_read_long(from_parent, &type) || LO_read_long(from_parent, &chan) ||
        LO_read_string(from_parent, text, sizeof text) || LO_read_long(from_parent, &client_pid) ||
        LO_read_long(from_parent, &inherited) || LO_read_nstring(from_parent, wide, 512) ||
        LO_read_long(from_parent, &read_only) || LO_read_long(from_parent, &when) ||
        LO_read_string(from_parent, text, sizeof text) ||
        LO_read_string(from_parent, text, sizeof text) || LO_read_nstring(from_parent, wide, 512)) {
        std::fprintf(stderr, "ERROR READING PARAM\n");
        return 2;
    }
    // The password "wrong" is refused as a failed login; "slow" takes three
    // seconds to be accepted.
    if (std::strcmp(password, "wrong") == 0) {
        LO_write_long(to_parent, ZE_LOGIN_NOT_ALLOWED);
        return 3;
    }
    if (std::strcmp(password, "slow") == 0)
        sleep(3);
    // The connection socket: a local one only the client the listener named
    // gets through, or a loopback port with a one-time token.
    ZesConnSocket conn;
    if ((type == 2 ? conn.listenLocal() : conn.listenLoopback()) != 0) {
        LO_write_long(to_parent, -10);
        return 2;
    }
    WCHAR user[64];
    ZES_WCharsFromAChars(user, argv[4], -1);
    if (LO_write_long(to_parent, 0) || LO_write_long(to_parent, conn.port()) ||
        LO_write_long(to_parent, conn.token()) || LO_write_long(to_parent, getpid()) ||
        LO_write_nstring(to_parent, user))
        return 2;
    close(to_parent);
    close(from_parent);
    // The client has ten seconds to connect.
    int fd = conn.accept(10, client_pid);
    if (fd == ZesConnSocket::kTimedOut)
        return 11;
    if (fd < 0)
        return 2;
    conn.close();
    // The client's release, which the listener puts in the environment.
    const char* announced = std::getenv("ZELCLIENTRELEASE");
    const LONG release = announced != nullptr ? std::atoi(announced) : ZE_CLIENT_RELEASE;
    // The channel of the kind the listener chose with the client.
    ZES_CHANNEL* ch =
        CH_create(chan == CH_KIND_XDR ? CH_KIND_XDR : CH_KIND_SOCKET, 0, &fd, nullptr);
    if (ch == nullptr)
        return 2;
    if (chan == CH_KIND_XDR) {
        // The server's side of the channel, its texts in the client's form.
        CH_set_release(ch, release);
        CH_set_client_or_server(ch, 0);
        CH_set_converter(ch, nullptr);
    }
    if (ZelTestOpening(ch, argv[3], release == ZE_CLIENT_RELEASE_30) != 0)
        return 2;
    if (ZelTestServeCommands(ch) != 0)
        return 2;
    CH_destroy(ch);
    close(fd);
    return 0;
}
