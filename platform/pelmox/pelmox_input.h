#pragma once

// What the listener reads from outside, as functions of the bytes alone (the
// listener reads the bytes, these tell what they say): a frame's head, the
// first request record of a frame's body, a password as it arrives
// obfuscated, and the starter's datagram.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zelchanl.h"
#include "zelclnt.h"

// The body length a frame's 4-byte head announces (big-endian), or -1 when
// it is 0 or more than `room`.
inline long pxFrameBodyLength(const unsigned char* head, size_t room) {
    const uint32_t n = (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) |
                       (uint32_t{head[2]} << 8) | uint32_t{head[3]};
    return n == 0 || n > room ? -1 : static_cast<long>(n);
}

// The request record of a frame's body of n bytes: 0, or -1 when it does
// not decode.
inline int pxDecodeRequest(char* body, int n, ZES_REQ4IO* req) {
    std::memset(req, 0, sizeof *req);
    XDR x;
    xdrmem_create(&x, body, static_cast<u_int>(n), XDR_DECODE);
    bool ok = xdr_req4io(&x, req) != 0;
    xdr_destroy(&x);
    return ok ? 0 : -1;
}

// The clear text of a password obfuscated by the scheme of `release` (the
// bytes up to the first NUL are read): true with `clear` set, else false.
// The working copy is wiped.
inline bool pxUnpackPassword(const std::string& bytes, LONG release, std::string& clear) {
    std::vector<char> out(bytes.size() + 1, '\0');
    int len = 0;
    const bool ok = ZES_string_unpack(bytes.c_str(), release, out.data(), out.size(), &len) == 0 &&
                    len >= 0 && static_cast<size_t>(len) <= out.size();
    if (ok)
        clear.assign(out.data(), static_cast<size_t>(len));
    std::fill(out.begin(), out.end(), '\0');
    return ok;
}

// Whether a datagram of n bytes asks the starter to start the listener.
inline bool pxIsStartDatagram(const char* bytes, long n) {
    return n == 4 && std::memcmp(bytes, "Go!", 4) == 0;
}
