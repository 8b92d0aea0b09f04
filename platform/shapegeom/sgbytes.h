// Checked readers and writers of the binary forms: 32-bit integers and
// 64-bit doubles in a stated byte order, every read bounded by the bytes
// that are really there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace sg {

// Whether this machine stores its words big-endian.
inline bool nativeBigEndian() {
    const uint32_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

struct FmReader {
    const unsigned char* p;
    size_t left;
    bool big = false;
    bool u32(uint32_t& v) {
        if (left < 4)
            return false;
        v = big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        p += 4;
        left -= 4;
        return true;
    }
    bool f64(double& v) {
        if (left < 8)
            return false;
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= uint64_t(p[big ? 7 - i : i]) << (8 * i);
        std::memcpy(&v, &u, 8);
        p += 8;
        left -= 8;
        return true;
    }
    bool skip(size_t n) {
        if (left < n)
            return false;
        p += n;
        left -= n;
        return true;
    }
};

struct FmWriter {
    std::string bytes;
    bool big = false;
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * (big ? 3 - i : i))) & 0xff));
    }
    void f64(double v) {
        uint64_t u = 0;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<char>((u >> (8 * (big ? 7 - i : i))) & 0xff));
    }
};

} // namespace sg
