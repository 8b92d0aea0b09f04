/*
 * Builds the NaN and infinity constants by copying their IEEE 754 bit patterns into doubles.
 */
#include <cstdint>
#include <cstring>

#include "LE_Point.h"

namespace {
double fromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
} // namespace

const double TheNaN = fromBits(0x7FF8000000000001ULL);
const double TheInfinity = fromBits(0x7FF0000000000000ULL);
