// Helpers shared by the engine's sources: bounded text copies, whole-line
// reading through the file callbacks, little-endian fields, and typed
// allocation through the memory callbacks.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "MtchLib.h"

namespace qm {

// Copies at most size - 1 bytes of src and terminates; true when all fit.
inline bool copyText(char* dst, size_t size, const char* src) {
    if (size == 0)
        return false;
    if (!src)
        src = "";
    size_t n = std::strlen(src);
    bool fits = n < size;
    if (!fits)
        n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
    return fits;
}

// Copies n bytes of src (which need not be terminated) and terminates.
inline bool copyBytes(char* dst, size_t size, const char* src, size_t n) {
    if (size == 0)
        return false;
    bool fits = n < size;
    if (!fits)
        n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
    return fits;
}

// Appends src to the terminated text in dst, within size; true when all fit.
inline bool appendText(char* dst, size_t size, const char* src) {
    size_t have = std::strlen(dst);
    if (have >= size)
        return false;
    return copyText(dst + have, size - have, src);
}

enum LineResult { LINE_EOF = 0, LINE_OK = 1, LINE_TOO_LONG = 2 };

// Reads one whole physical line (with its line end) through the callbacks.
// A line that does not fit into size - 1 bytes is consumed to its end and
// reported as LINE_TOO_LONG, with its first size - 1 bytes in buf, so that
// every reader of a file sees the same lines whatever their lengths.
LineResult readLine(_mtchHandle* h, void* file, char* buf, int size);

inline int32_t getI32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}
inline void putI32(unsigned char* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}
inline uint16_t getU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void putU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline int16_t getI16(const unsigned char* p) {
    return static_cast<int16_t>(getU16(p));
}
inline void putI16(unsigned char* p, int16_t v) {
    putU16(p, static_cast<uint16_t>(v));
}

// Zero-filled block of n bytes from the memory callback (the callback itself
// need not clear); null when n is negative, too large or memory fails.
inline void* zalloc(_mtchHandle* h, size_t n) {
    if (n == 0)
        n = 1;
    if (n > 0x7fffffffu)
        return nullptr;
    void* p = MTCHCB_Malloc(h, static_cast<int>(n));
    if (p)
        std::memset(p, 0, n);
    return p;
}

// A default-constructed T in zero-filled memory from the memory callback.
template <class T> T* create(_mtchHandle* h) {
    void* p = zalloc(h, sizeof(T));
    return p ? new (p) T() : nullptr;
}
template <class T> void destroy(_mtchHandle* h, T* p) {
    if (p) {
        p->~T();
        MTCHCB_Free(h, p);
    }
}
// A zero-filled array of n trivially constructible T.
template <class T> T* createArray(_mtchHandle* h, size_t n) {
    if (n != 0 && n > 0x7fffffffu / sizeof(T))
        return nullptr;
    return static_cast<T*>(zalloc(h, n * sizeof(T)));
}
// A copy of text in memory from the callbacks.
char* dupText(_mtchHandle* h, const char* text);

// Strict decimal parsing: digits only (an optional sign when allowed), within
// 32 bits; false otherwise.
bool parseInt(const char* text, int32_t* out, bool allowSign);

} // namespace qm
