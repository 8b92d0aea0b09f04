#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Byte-order helpers for the shapefile and spatial index formats. Every
// integer and double of those files goes through these: nothing is cast onto
// file bytes.

// Reverses the bytes of each of `count` items of `itemSize` bytes in place.
void swapBytes(void* data, int itemSize, int count);

inline uint32_t shpGetU32BE(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline int32_t shpGetI32BE(const unsigned char* p) {
    return static_cast<int32_t>(shpGetU32BE(p));
}
inline uint32_t shpGetU32LE(const unsigned char* p) {
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}
inline int32_t shpGetI32LE(const unsigned char* p) {
    return static_cast<int32_t>(shpGetU32LE(p));
}
inline uint64_t shpGetU64LE(const unsigned char* p) {
    return uint64_t(shpGetU32LE(p)) | (uint64_t(shpGetU32LE(p + 4)) << 32);
}
inline uint64_t shpGetU64BE(const unsigned char* p) {
    return (uint64_t(shpGetU32BE(p)) << 32) | uint64_t(shpGetU32BE(p + 4));
}
inline double shpGetF64LE(const unsigned char* p) {
    uint64_t u = shpGetU64LE(p);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}
inline double shpGetF64BE(const unsigned char* p) {
    uint64_t u = shpGetU64BE(p);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}
inline float shpGetF32BE(const unsigned char* p) {
    uint32_t u = shpGetU32BE(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

inline void shpPutU32BE(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline void shpPutI32BE(unsigned char* p, int32_t v) {
    shpPutU32BE(p, static_cast<uint32_t>(v));
}
inline void shpPutF64BE(unsigned char* p, double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    shpPutU32BE(p, static_cast<uint32_t>(u >> 32));
    shpPutU32BE(p + 4, static_cast<uint32_t>(u));
}
