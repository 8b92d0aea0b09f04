// libFuzzer harness of what the engine's listener reads from outside, fed
// arbitrary bytes as each of them: a client's first frame (its head and the
// request record of its body), an administration command with the
// obfuscated password of a remote start (read from a socket as the listener
// reads it), the administrator's password frame on its input, and the
// starter's datagram.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pelmox_input.h"
#include "zelchanl.h"
#include "zelclnt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A first frame.
    if (size >= 4) {
        long n = pxFrameBodyLength(data, ZE_LISTENER_BODY_ROOM);
        if (n > 0 && static_cast<size_t>(n) <= size - 4) {
            std::vector<char> body(data + 4, data + 4 + n);
            ZES_REQ4IO req;
            pxDecodeRequest(body.data(), static_cast<int>(n), &req);
        }
    }
    // An administration command and a remote start's password, from a socket.
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
        size_t n = size < 4096 ? size : 4096;
        if (n > 0 && write(sv[1], data, n) < 0)
            n = 0;
        shutdown(sv[1], SHUT_WR);
        LONG command = -1;
        if (ZES_get_admin_command(sv[0], &command) == 0 && command == ZE_ADMIN_REMOTE_START) {
            if (ZES_XDRREC* rec = ZES_xdrrec_open(sv[0], 256, 256)) {
                char scrambled[ZE_LISTENER_BODY_ROOM + 1];
                std::string clear;
                if (ZES_xdrrec_read_astring(rec, scrambled, sizeof scrambled) == 0)
                    pxUnpackPassword(scrambled, 83001, clear);
                ZES_xdrrec_close(rec);
            }
        }
        close(sv[0]);
        close(sv[1]);
    }
    // The password frame's bytes under both schemes, and the datagram.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string clear;
    pxUnpackPassword(bytes, 92011, clear);
    pxUnpackPassword(bytes, 83001, clear);
    pxIsStartDatagram(bytes.data(), static_cast<long>(bytes.size()));
    return 0;
}
