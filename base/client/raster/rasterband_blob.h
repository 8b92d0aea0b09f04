// Big-endian fields of the band blobs.
#pragma once

#include <cstdint>
#include <cstring>

namespace rasblob {

// Writes and reads 32-bit words and doubles with the most significant byte first, whatever the
// host's order; a double travels as its 64-bit pattern in two such words, the high one first.
inline void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
// Widening before the shifts keeps a top byte of 0x80 or more out of int's sign bit.
inline uint32_t get32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void putF64(unsigned char* p, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    put32(p, static_cast<uint32_t>(v >> 32));
    put32(p + 4, static_cast<uint32_t>(v));
}
inline double getF64(const unsigned char* p) {
    const uint64_t v = (uint64_t{get32(p)} << 32) | get32(p + 4);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

} // namespace rasblob
