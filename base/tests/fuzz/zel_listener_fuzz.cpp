// libFuzzer harness: arbitrary bytes as a listener's answer frame (read by
// the client from a socket, current and older forms), and as the request and
// second request records a listener decodes.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "zelchanl.h"
#include "zelclnt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
        size_t n = size < 4096 ? size : 4096;
        if (n > 0 && write(sv[1], data, n) < 0)
            n = 0;
        shutdown(sv[1], SHUT_WR);
        ZES_OPEN_RES ans;
        ZES_retrieve_xdr_result(sv[0], &ans);
        close(sv[0]);
        close(sv[1]);
    }
    std::vector<char> body(data, data + size);
    ZES_REQ4IO req;
    std::memset(&req, 0, sizeof req);
    XDR x;
    xdrmem_create(&x, body.data(), static_cast<u_int>(body.size()), XDR_DECODE);
    xdr_req4io(&x, &req);
    xdr_destroy(&x);
    ZES_REQASVIO asv;
    std::memset(&asv, 0, sizeof asv);
    xdrmem_create(&x, body.data(), static_cast<u_int>(body.size()), XDR_DECODE);
    xdr_reqasvio(&x, &asv);
    xdr_destroy(&x);
    return 0;
}
