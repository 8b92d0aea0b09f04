// One pixel of an uncoded tile read or written as a double.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "rascodec.h"

namespace {

// Rounded half away from zero and held within lo..hi.
template <class T> T saturate(double v, double lo, double hi) {
    // NaN fails every comparison below and would reach the integer cast, whose result is then
    // undefined; it is stored as 0 instead.
    if (std::isnan(v))
        return T(0);
    // The half is added away from zero and the fraction cut off later: 2.5 becomes 3.0 and gives
    // 3, and -2.5 becomes -3.0 and gives -3. Zero takes the second branch as -0.5 and still ends
    // as 0.
    v = v > 0 ? v + 0.5 : v - 0.5;
    // Both limits are tested before the cast, because converting an out-of-range double to an
    // integer is undefined. Infinities end here as well. For a byte, 254.7 becomes 255.2 and is
    // held at 255.
    if (v <= lo)
        return static_cast<T>(lo);
    if (v >= hi)
        return static_cast<T>(hi);
    return static_cast<T>(std::trunc(v));
}

// index counts pixels of type T, not bytes. The memcpy allows a buffer that is not aligned for T,
// and nothing checks the index against the buffer's size.
template <class T> void readAs(const void* buffer, long index, double* value) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(buffer) + index * sizeof(T), sizeof(T));
    *value = static_cast<double>(v);
}

template <class T> void writeAs(void* buffer, long index, T v) {
    std::memcpy(static_cast<unsigned char*>(buffer) + index * sizeof(T), &v, sizeof(T));
}

// For integer types only: min() of a floating type is its smallest positive value, not its lowest.
// The types used here have at most 32 bits, so a double holds their limits exactly.
template <class T> void writeInt(void* buffer, long index, double value) {
    using L = std::numeric_limits<T>;
    writeAs<T>(buffer, index,
               saturate<T>(value, static_cast<double>(L::min()), static_cast<double>(L::max())));
}

} // namespace

// Pixel 0 is the highest bit of the first byte. Index 10 reads byte 1 with mask 0x80 >> 2 = 0x20.
void ZES_pixel_read_1bit(const void* buffer, long index, double* value) {
    const unsigned char b = static_cast<const unsigned char*>(buffer)[index / 8];
    *value = (b & (0x80u >> (index % 8))) != 0 ? 1.0 : 0.0;
}

// Even pixels sit in the high half of the byte: 0xA7 holds 10 at index 0 and 7 at index 1.
void ZES_pixel_read_4bit(const void* buffer, long index, double* value) {
    const unsigned char b = static_cast<const unsigned char*>(buffer)[index / 2];
    *value = static_cast<double>(index % 2 == 0 ? b >> 4 : b & 0x0F);
}

void ZES_pixel_read_uchar(const void* b, long i, double* v) {
    readAs<uint8_t>(b, i, v);
}
void ZES_pixel_read_char(const void* b, long i, double* v) {
    readAs<int8_t>(b, i, v);
}
void ZES_pixel_read_ushort(const void* b, long i, double* v) {
    readAs<uint16_t>(b, i, v);
}
void ZES_pixel_read_short(const void* b, long i, double* v) {
    readAs<int16_t>(b, i, v);
}
// A ulong pixel is 32 bits wide whatever the size of long on the host; the same goes for the
// signed long below.
void ZES_pixel_read_ulong(const void* b, long i, double* v) {
    readAs<uint32_t>(b, i, v);
}
void ZES_pixel_read_long(const void* b, long i, double* v) {
    readAs<int32_t>(b, i, v);
}
void ZES_pixel_read_float(const void* b, long i, double* v) {
    readAs<float>(b, i, v);
}
void ZES_pixel_read_double(const void* b, long i, double* v) {
    readAs<double>(b, i, v);
}

// The 0.5 threshold matches rounding followed by saturation to 0..1, so 7.0 sets the bit, while
// negative values and NaN clear it. The other seven pixels in the byte are kept by a read and a
// write back, so threads must not write pixels of one byte at the same time.
void ZES_pixel_write_1bit(void* buffer, long index, double value) {
    unsigned char& b = static_cast<unsigned char*>(buffer)[index / 8];
    const unsigned char mask = static_cast<unsigned char>(0x80u >> (index % 8));
    if (value >= 0.5)
        b = static_cast<unsigned char>(b | mask);
    else
        b = static_cast<unsigned char>(b & ~mask);
}

void ZES_pixel_write_4bit(void* buffer, long index, double value) {
    unsigned char& b = static_cast<unsigned char*>(buffer)[index / 2];
    // Holding the value to 0..15 keeps it from spilling into the neighbouring pixel. Writing 9.6
    // at index 3 over byte 0x7F stores 10 in the low half and leaves 0x7A.
    const unsigned char v = saturate<unsigned char>(value, 0.0, 15.0);
    if (index % 2 == 0)
        b = static_cast<unsigned char>((b & 0x0F) | (v << 4));
    else
        b = static_cast<unsigned char>((b & 0xF0) | v);
}

void ZES_pixel_write_uchar(void* b, long i, double v) {
    writeInt<uint8_t>(b, i, v);
}
void ZES_pixel_write_char(void* b, long i, double v) {
    writeInt<int8_t>(b, i, v);
}
void ZES_pixel_write_ushort(void* b, long i, double v) {
    writeInt<uint16_t>(b, i, v);
}
void ZES_pixel_write_short(void* b, long i, double v) {
    writeInt<int16_t>(b, i, v);
}
void ZES_pixel_write_ulong(void* b, long i, double v) {
    writeInt<uint32_t>(b, i, v);
}
void ZES_pixel_write_long(void* b, long i, double v) {
    writeInt<int32_t>(b, i, v);
}
// Floating writes skip saturate, so fractions and NaN are kept. Narrowing to float loses
// precision: 0.1 reads back as about 0.1000000015.
void ZES_pixel_write_float(void* b, long i, double v) {
    writeAs<float>(b, i, static_cast<float>(v));
}
void ZES_pixel_write_double(void* b, long i, double v) {
    writeAs<double>(b, i, v);
}
