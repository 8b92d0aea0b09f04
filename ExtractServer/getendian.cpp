#include <cstring>

#include "shplib.h"

// Readers of single values at a byte position. Each value is assembled from
// its bytes in the stated order, so that the host's own order does not
// matter.

namespace {

uint32_t shpGetU32Big(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t shpGetU32Little(const unsigned char* p) {
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

double shpBitsToDouble(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace

int GetBigInt2(const unsigned char* buffer, int position) {
    const unsigned char* p = buffer + position;
    return int16_t(uint16_t((unsigned(p[0]) << 8) | p[1]));
}

int GetLittleInt2(const unsigned char* buffer, int position) {
    const unsigned char* p = buffer + position;
    return int16_t(uint16_t((unsigned(p[1]) << 8) | p[0]));
}

int32_t GetBigInt4(const unsigned char* buffer, int position) {
    return int32_t(shpGetU32Big(buffer + position));
}

int32_t GetLittleInt4(const unsigned char* buffer, int position) {
    return int32_t(shpGetU32Little(buffer + position));
}

double GetBigDbl8(const unsigned char* buffer, int position) {
    const unsigned char* p = buffer + position;
    return shpBitsToDouble((uint64_t(shpGetU32Big(p)) << 32) | shpGetU32Big(p + 4));
}

double GetLittleDbl8(const unsigned char* buffer, int position) {
    const unsigned char* p = buffer + position;
    return shpBitsToDouble((uint64_t(shpGetU32Little(p + 4)) << 32) | shpGetU32Little(p));
}
