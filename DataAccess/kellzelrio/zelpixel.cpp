/*
 * Decodes single raster pixels by engine type code. A caller goes from a tile index to a byte
 * address with getPixelByteOffset, then passes that address together with the same index to one of
 * the converters, since the index still selects the bits of a pixel smaller than a byte. The
 * converters share the readers in the unnamed namespace, and scaled results go through cut16. No
 * state is kept between calls, and no buffer length is checked here, so addresses and indexes must
 * already lie inside their buffers.
 */
#include "zelpixel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const unsigned char kBitMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// Copies the bytes because a tile address may not be aligned for T; dereferencing a cast pointer
// would be undefined.
template <class T> T readValue(const void* src) {
    T v;
    std::memcpy(&v, src, sizeof v);
    return v;
}

// src already points at the byte holding the pixel, so only the low three bits of index count:
// index 10 tests mask 0x20.
int bitOf(const void* src, long index) {
    const unsigned char b = *static_cast<const unsigned char*>(src);
    return (b & kBitMask[static_cast<unsigned long>(index) & 7u]) ? 1 : 0;
}

// For the byte 0x12, an even index gives 1 and an odd index gives 2.
int nibbleOf(const void* src, long index) {
    const unsigned char b = *static_cast<const unsigned char*>(src);
    return (index & 1) ? (b & 0x0F) : (b >> 4);
}

// A scaled value cut towards zero to a 16-bit integer (wrapping as a 16-bit
// integer would). Values that are no number or lie beyond any integer give 0,
// so that a flat band (max equal to min) cannot take the conversion out of
// range.
int16_t cut16(double v) {
    if (!std::isfinite(v))
        return 0;
    v = std::trunc(v);
    // The bound lies just inside the 64-bit range (about 9.22e18), which keeps the integer cast
    // below defined.
    if (v >= 9.2e18 || v <= -9.2e18)
        return 0;
    // Keeps the low 16 bits: 70000 becomes 4464, and -1 stays -1.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(v) & 0xFFFF));
}

// The value of a pixel of 16 bits or fewer, read as it stands; false for
// wider pixel types.
bool narrowValue(const void* src, long index, long pixelType, int& v) {
    switch (pixelType) {
    case ZELRIO_PIXEL_1BIT:
        v = bitOf(src, index);
        return true;
    case ZELRIO_PIXEL_4BIT:
        v = nibbleOf(src, index);
        return true;
    case ZELRIO_PIXEL_U8:
        v = readValue<uint8_t>(src);
        return true;
    case ZELRIO_PIXEL_S8:
        v = readValue<int8_t>(src);
        return true;
    case ZELRIO_PIXEL_U16:
        v = readValue<uint16_t>(src);
        return true;
    case ZELRIO_PIXEL_S16:
        v = readValue<int16_t>(src);
        return true;
    default:
        return false;
    }
}

// The value of a 32- or 64-bit pixel as the display and index scalings read
// it: 32-bit integers as signed, reals cut to whole numbers.
bool wideValue(const void* src, long pixelType, double& v) {
    switch (pixelType) {
    case ZELRIO_PIXEL_U32:
    case ZELRIO_PIXEL_S32:
        v = readValue<int32_t>(src);
        return true;
    case ZELRIO_PIXEL_F32:
        v = std::trunc(double(readValue<float>(src)));
        return true;
    case ZELRIO_PIXEL_F64:
        v = std::trunc(readValue<double>(src));
        return true;
    default:
        return false;
    }
}

} // namespace

long getPixelSizeBits(long pixelType) {
    // Integer division drops the part of the code that tells variants apart: 128 and 129 both give
    // 16, and 256, 257 and 258 all give 32.
    return pixelType / 8;
}

long mapPixelDepth(long pixelType) {
    switch (pixelType) {
    case ZELRIO_PIXEL_1BIT:
    case ZELRIO_PIXEL_4BIT:
    case ZELRIO_PIXEL_S8:
        return 4;
    case ZELRIO_PIXEL_U8:
        return 3;
    case ZELRIO_PIXEL_U16:
        return 5;
    case ZELRIO_PIXEL_S16:
        return 6;
    case ZELRIO_PIXEL_U32:
        return 7;
    case ZELRIO_PIXEL_S32:
        return 8;
    case ZELRIO_PIXEL_F32:
        return 9;
    case ZELRIO_PIXEL_F64:
        return 10;
    default:
        return -1;
    }
}

long getElementSize(long pixelType) {
    switch (pixelType) {
    case ZELRIO_PIXEL_1BIT:
    case ZELRIO_PIXEL_4BIT:
    case ZELRIO_PIXEL_U8:
    case ZELRIO_PIXEL_S8:
        return 1;
    case ZELRIO_PIXEL_U16:
    case ZELRIO_PIXEL_S16:
        return 2;
    case ZELRIO_PIXEL_U32:
    case ZELRIO_PIXEL_S32:
    case ZELRIO_PIXEL_F32:
        return 4;
    case ZELRIO_PIXEL_F64:
        return 8;
    default:
        return 0;
    }
}

void toData(void* dst, long pos, const void* src, long index, long pixelType, int empty) {
    const long size = getElementSize(pixelType);
    if (size == 0)
        return;
    // pos counts elements, not bytes: element 3 of a 16-bit type starts at byte 6.
    unsigned char* out = static_cast<unsigned char*>(dst) + pos * size;
    // Handled before any read, so src is not touched for an empty pixel.
    if (empty) {
        std::memset(out, 0, static_cast<std::size_t>(size));
        return;
    }
    switch (pixelType) {
    case ZELRIO_PIXEL_1BIT:
        *out = static_cast<unsigned char>(bitOf(src, index));
        break;
    case ZELRIO_PIXEL_4BIT:
        *out = static_cast<unsigned char>(nibbleOf(src, index));
        break;
    default:
        std::memcpy(out, src, static_cast<std::size_t>(size));
        break;
    }
}

void toChar(char* out, const void* src, long index, double min, double max, long pixelType) {
    // Used only by types wider than 8 bits. With equal min and max the scaled value is infinite or
    // not a number, which cut16 turns into 0. For a range of 0 to 65536, the value 32768 scales to
    // 127.5 and is stored as 127.
    const double f = 255.0 / (max - min);
    double v = 0.0;
    switch (pixelType) {
    case ZELRIO_PIXEL_1BIT:
        *out = static_cast<char>(bitOf(src, index) ? 255 : 0);
        return;
    case ZELRIO_PIXEL_4BIT:
        *out = static_cast<char>(nibbleOf(src, index) << 4);
        return;
    case ZELRIO_PIXEL_U8:
    case ZELRIO_PIXEL_S8:
        *out = *static_cast<const char*>(src);
        return;
    case ZELRIO_PIXEL_U16:
        v = readValue<uint16_t>(src);
        break;
    case ZELRIO_PIXEL_S16:
        v = readValue<int16_t>(src);
        break;
    default:
        if (!wideValue(src, pixelType, v))
            return;
        break;
    }
    *out = static_cast<char>(static_cast<uint16_t>(cut16((v - min) * f)) & 0xFF);
}

int getIdx(const void* src, long index, double min, double max, long pixelType) {
    int n = 0;
    if (narrowValue(src, index, pixelType, n))
        return n;
    double v = 0.0;
    if (!wideValue(src, pixelType, v))
        return 0;
    // For a range of 0 to 1024 the factor is 0.25: 400 gives 100, while 800 gives 200, which reads
    // as -56 when signed.
    const double g = 256.0 / (max - min);
    return static_cast<int8_t>(
        static_cast<uint8_t>(static_cast<uint16_t>(cut16((v - min) * g)) & 0xFF));
}

double getPixelAsDouble(const void* src, long index, double, double, long pixelType) {
    int n = 0;
    if (narrowValue(src, index, pixelType, n))
        return n;
    // wideValue would not do here, because it drops fractions and reads unsigned 32-bit values as
    // signed; this switch keeps 2.75 as 2.75.
    switch (pixelType) {
    case ZELRIO_PIXEL_U32:
        return readValue<uint32_t>(src);
    case ZELRIO_PIXEL_S32:
        return readValue<int32_t>(src);
    case ZELRIO_PIXEL_F32:
        return readValue<float>(src);
    case ZELRIO_PIXEL_F64:
        return readValue<double>(src);
    default:
        return 0.0;
    }
}

long getPixelByteOffset(long index, long pixelType) {
    // Widened before multiplying, since long has 32 bits on some platforms and a large index times
    // the bit size could overflow. Pixel 5 of a 4-bit tile is in byte 2.
    return static_cast<long>((static_cast<int64_t>(index) * getPixelSizeBits(pixelType)) / 8);
}

// Unlike bitOf, this takes the start of the mask and finds the byte itself: index 10 tests 0x20 in
// byte 1.
bool isMaskBitSet(const unsigned char* mask, long index) {
    return (mask[index / 8] & kBitMask[index & 7]) != 0;
}
