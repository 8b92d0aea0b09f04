/*
 * Stores integers and doubles into raw buffers in a fixed byte order. Shifts pick out the bytes,
 * so the result does not depend on the host's own order. Signed values become unsigned first, and
 * a double becomes its 64-bit pattern, written as two 32-bit halves.
 */
#include <cstring>

#include "shplib.h"

// Writers of single values, byte by byte in the stated order.

namespace {

void shpPutU32Big(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

void shpPutU32Little(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// memcpy takes the bit pattern without breaking the aliasing rules, as a pointer cast would.
uint64_t shpDoubleToBits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

} // namespace

// Bits above the low 16 are dropped: 0x12345 is stored as 23 45, and -2 as FF FE.
void SetBigInt2(unsigned char* destination, int value) {
    destination[0] = static_cast<unsigned char>(unsigned(value) >> 8);
    destination[1] = static_cast<unsigned char>(value);
}

void SetLittleInt2(unsigned char* destination, int value) {
    destination[0] = static_cast<unsigned char>(value);
    destination[1] = static_cast<unsigned char>(unsigned(value) >> 8);
}

void SetBigInt4(unsigned char* destination, int32_t value) {
    shpPutU32Big(destination, uint32_t(value));
}

void SetLittleInt4(unsigned char* destination, int32_t value) {
    shpPutU32Little(destination, uint32_t(value));
}

void SetBigDbl8(unsigned char* destination, double value) {
    const uint64_t bits = shpDoubleToBits(value);
    shpPutU32Big(destination, uint32_t(bits >> 32));
    shpPutU32Big(destination + 4, uint32_t(bits));
}

// The low half goes first here, the reverse of SetBigDbl8; both halves and the bytes within them
// must follow one order.
void SetLittleDbl8(unsigned char* destination, double value) {
    const uint64_t bits = shpDoubleToBits(value);
    shpPutU32Little(destination, uint32_t(bits));
    shpPutU32Little(destination + 4, uint32_t(bits >> 32));
}
