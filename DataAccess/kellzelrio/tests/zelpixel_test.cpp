// The pixel conversions of the engine raster source, for every engine pixel
// type, against plain computations of the same values.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "zelpixel.h"

namespace {

// A tile of `n` values of type T in host order.
template <class T> std::vector<unsigned char> pixelTile(const std::vector<T>& values) {
    // Copies the values as they lie in memory, so the conversions are tested on the byte order of
    // the machine that runs them.
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The byte of a tile that holds pixel `index`.
const unsigned char* pixelAt(const std::vector<unsigned char>& tile, long index, long type) {
    // Pixels smaller than a byte share one: 1-bit pixel 9 and 4-bit pixel 3 both lie in byte 1.
    // The conversions are therefore given the pixel's index as well as this pointer, to pick the
    // bits inside the byte.
    return tile.data() + getPixelByteOffset(index, type);
}

} // namespace

TEST(ZelPixel, SizesAndBlockTypes) {
    // The element size is that of the unpacked value, so 1-bit and 4-bit pixels take a whole byte.
    // Type 514 has a known size in bits but no element and no block type, while the unknown type 0
    // gives 0, 0 and -1.
    struct Case {
        long type, bits, element, block;
    } cases[] = {
        {8, 1, 1, 4},    {32, 4, 1, 4},    {64, 8, 1, 3},    {65, 8, 1, 4},
        {128, 16, 2, 5}, {129, 16, 2, 6},  {256, 32, 4, 7},  {257, 32, 4, 8},
        {258, 32, 4, 9}, {512, 64, 8, 10}, {514, 64, 0, -1}, {0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(getPixelSizeBits(c.type), c.bits);
        EXPECT_EQ(getElementSize(c.type), c.element);
        EXPECT_EQ(mapPixelDepth(c.type), c.block);
    }
}

TEST(ZelPixel, SubBytePixelsReadFromTheTopBit) {
    // Two bytes of 1-bit pixels: 16 pixels, then 4-bit pixels.
    const std::vector<unsigned char> bits = {0xA5, 0x40};
    for (long i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // The first pixel is the highest bit: 0xA5 is 10100101, so pixels 0 and 2 are set and
        // pixel 1 is not.
        const int expected = (bits[i / 8] >> (7 - i % 8)) & 1;
        const unsigned char* p = pixelAt(bits, i, 8);
        EXPECT_EQ(getIdx(p, i, 0, 1, 8), expected);
        EXPECT_EQ(getPixelAsDouble(p, i, 0, 1, 8), expected);
        char c = 7;
        toChar(&c, p, i, 0, 1, 8);
        // A set bit is shown at full brightness, while the index, the double and the stored
        // element keep the plain 0 or 1.
        EXPECT_EQ(static_cast<unsigned char>(c), expected ? 255 : 0);
        unsigned char d = 9;
        toData(&d, 0, p, i, 8, 0);
        EXPECT_EQ(d, expected);
    }
    // The pixel with index 9 is bit 0x40 of the second byte.
    EXPECT_EQ(getIdx(pixelAt(bits, 9, 8), 9, 0, 1, 8), 1);

    const std::vector<unsigned char> nibbles = {0x3C, 0x7F};
    for (long i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const unsigned char b = nibbles[i / 2];
        // An even index takes the high half of the byte: 0x3C gives 3 and then 12.
        const int expected = (i % 2) ? (b & 0x0F) : (b >> 4);
        const unsigned char* p = pixelAt(nibbles, i, 32);
        EXPECT_EQ(getIdx(p, i, 0, 15, 32), expected);
        EXPECT_EQ(getPixelAsDouble(p, i, 0, 15, 32), expected);
        char c = 0;
        toChar(&c, p, i, 0, 15, 32);
        // The display byte is the nibble moved to the high half, so the brightest value 15 becomes
        // 240 and not 255.
        EXPECT_EQ(static_cast<unsigned char>(c), expected * 16);
        unsigned char d = 0xEE;
        toData(&d, 0, p, i, 32, 0);
        EXPECT_EQ(d, expected);
    }
    // A low nibble 0x3 (odd index) gives the display byte 0x30.
    const unsigned char low3 = 0x13;
    char c = 0;
    // With a pointer straight to the byte, only whether the index is odd or even decides which
    // half is read.
    toChar(&c, &low3, 1, 0, 15, 32);
    EXPECT_EQ(static_cast<unsigned char>(c), 0x30);
}

TEST(ZelPixel, BytesAreNotScaled) {
    const std::vector<unsigned char> tile = {0, 1, 127, 128, 200, 255};
    for (long i = 0; i < long(tile.size()); ++i) {
        SCOPED_TRACE(i);
        for (long type : {64L, 65L}) {
            char c = 0;
            // The range 10 to 20 is passed to show that it is ignored for bytes: 200 stays 200.
            // Signed bytes are shown by their bits as well, without a shift.
            toChar(&c, &tile[i], i, 10, 20, type);
            EXPECT_EQ(static_cast<unsigned char>(c), tile[i]);
            unsigned char d = 0;
            toData(&d, 0, &tile[i], i, type, 0);
            EXPECT_EQ(d, tile[i]);
        }
        EXPECT_EQ(getIdx(&tile[i], i, 0, 0, 64), int(tile[i]));
        // Type 65 is signed when read as a number: the byte 200 gives -56 here and 200 for type
        // 64.
        EXPECT_EQ(getIdx(&tile[i], i, 0, 0, 65), int(int8_t(tile[i])));
        EXPECT_EQ(getPixelAsDouble(&tile[i], i, 0, 0, 64), double(tile[i]));
        EXPECT_EQ(getPixelAsDouble(&tile[i], i, 0, 0, 65), double(int8_t(tile[i])));
    }
}

TEST(ZelPixel, SixteenBitValuesScaleIntoADisplayByte) {
    const std::vector<uint16_t> u = {0, 1, 1000, 32767, 40000, 65535};
    const std::vector<int16_t> s = {-32768, -5, 0, 7, 32767};
    const double min = 0, max = 65535;
    const std::vector<unsigned char> ut = pixelTile(u), st = pixelTile(s);
    for (long i = 0; i < long(u.size()); ++i) {
        SCOPED_TRACE(u[i]);
        const unsigned char* p = pixelAt(ut, i, 128);
        char c = 0;
        toChar(&c, p, i, min, max, 128);
        // The scaled value is cut, not rounded: 1000 * 255 / 65535 is about 3.89 and gives 3.
        EXPECT_EQ(static_cast<unsigned char>(c),
                  static_cast<unsigned char>(int((u[i] - min) * 255.0 / (max - min)) & 0xFF));
        // A 16-bit index is the stored value itself, whatever range is passed; only the wider
        // types below are scaled for an index.
        EXPECT_EQ(getIdx(p, i, min, max, 128), int(u[i]));
        EXPECT_EQ(getPixelAsDouble(p, i, min, max, 128), double(u[i]));
        uint16_t d = 0;
        toData(&d, 0, p, i, 128, 0);
        EXPECT_EQ(d, u[i]);
    }
    for (long i = 0; i < long(s.size()); ++i) {
        SCOPED_TRACE(s[i]);
        const unsigned char* p = pixelAt(st, i, 129);
        char c = 0;
        // The minimum is taken off before scaling, so negative values land in the range too: -5
        // becomes 32763 * 255 / 65535, about 127.5, and is cut to 127.
        toChar(&c, p, i, -32768, 32767, 129);
        EXPECT_EQ(static_cast<unsigned char>(c),
                  static_cast<unsigned char>(int((s[i] + 32768.0) * 255.0 / 65535.0) & 0xFF));
        EXPECT_EQ(getIdx(p, i, 0, 0, 129), int(s[i]));
        EXPECT_EQ(getPixelAsDouble(p, i, 0, 0, 129), double(s[i]));
        int16_t d = 0;
        toData(&d, 0, p, i, 129, 0);
        EXPECT_EQ(d, s[i]);
    }
    // The ends of the range give 0 and 255.
    const uint16_t lo = 0, hi = 4000;
    char c = 1;
    toChar(&c, &lo, 0, 0, 4000, 128);
    EXPECT_EQ(static_cast<unsigned char>(c), 0);
    toChar(&c, &hi, 0, 0, 4000, 128);
    EXPECT_EQ(static_cast<unsigned char>(c), 255);
}

TEST(ZelPixel, WideValuesScaleForDisplayAndIndex) {
    const double min = 100, max = 1124;
    // Two factors, because display spreads the range over 255 steps and the index over 256. With a
    // range of 1024 the index factor is exactly 0.25.
    const double f = 255.0 / (max - min), g = 256.0 / (max - min);
    // Each value read as the display scaling reads it (32-bit integers as
    // signed, reals cut to whole numbers) and as stored.
    struct Case {
        long type;
        std::vector<unsigned char> bytes;
        double scaled, raw;
    };
    auto bytesOf = [](const auto& v) {
        std::vector<unsigned char> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    const uint32_t u32 = 612;
    const int32_t s32 = 356;
    const float f32 = 868.75f;
    const double f64 = 1123.9;
    // Scaling reads this as -2147483632, while getPixelAsDouble must give the unsigned 2147483664.
    // The case therefore has different scaled and raw values.
    const uint32_t big = 0x80000010u; // negative when read as signed
    const Case cases[] = {
        {256, bytesOf(u32), 612, 612},
        {257, bytesOf(s32), 356, 356},
        {258, bytesOf(f32), 868, 868.75},
        {512, bytesOf(f64), 1123, 1123.9},
        {256, bytesOf(big), double(int32_t(big)), double(big)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        char c = 0;
        toChar(&c, k.bytes.data(), 0, min, max, k.type);
        // The result is cut to a whole number in 64 bits, then to 16 bits and to the low byte. The
        // wide step is needed because the large value scales far outside 16 bits, where a direct
        // conversion from double is undefined. For 612 it is 512 * 255 / 1024 = 127.5, so 127.
        const int16_t d16 = static_cast<int16_t>(int64_t(std::trunc((k.scaled - min) * f)));
        EXPECT_EQ(static_cast<unsigned char>(c), static_cast<unsigned char>(d16 & 0xFF));
        const int16_t i16 = static_cast<int16_t>(int64_t(std::trunc((k.scaled - min) * g)));
        // The low byte is read as signed, so the upper half of the range gives negative indexes:
        // 612 scales to 512 * 0.25 = 128 and comes back as -128.
        EXPECT_EQ(getIdx(k.bytes.data(), 0, min, max, k.type), int(int8_t(i16 & 0xFF)));
        EXPECT_DOUBLE_EQ(getPixelAsDouble(k.bytes.data(), 0, min, max, k.type), k.raw);
        std::vector<unsigned char> d(k.bytes.size(), 0xEE);
        // Storing does no scaling: the element must match the source byte for byte, reals
        // included.
        toData(d.data(), 0, k.bytes.data(), 0, k.type, 0);
        EXPECT_EQ(d, k.bytes);
    }
}

TEST(ZelPixel, AFlatBandScalesWithoutLeavingTheRange) {
    // min equal to max: the factor is no number; the byte is 0, not garbage.
    const uint16_t v = 5;
    char c = 9;
    toChar(&c, &v, 0, 5, 5, 128);
    EXPECT_EQ(c, 0);
    const int32_t w = 70000;
    // The index scaling of wide integers meets the same empty range and must also give 0.
    EXPECT_EQ(getIdx(&w, 0, 70000, 70000, 257), 0);
}

TEST(ZelPixel, EmptyElementsAreZeroAndUnknownTypesStoreNothing) {
    const unsigned char src[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (long type : {8L, 32L, 64L, 65L, 128L, 129L, 256L, 257L, 258L, 512L}) {
        SCOPED_TRACE(type);
        const long size = getElementSize(type);
        // Room for three elements, of which only the middle one is written. The 0xAB on either
        // side shows a write of the wrong size or at the wrong place.
        std::vector<unsigned char> buf(3 * size, 0xAB);
        // The last argument marks the element as empty, so zeros are stored and the 0xFF bytes of
        // the source are not used.
        toData(buf.data(), 1, src, 0, type, 1);
        for (long i = 0; i < 3 * size; ++i)
            EXPECT_EQ(buf[i], (i >= size && i < 2 * size) ? 0 : 0xAB) << i;
    }
    unsigned char untouched[8];
    std::memset(untouched, 0x5A, sizeof untouched);
    // Type 514 has no element size, so nothing may be written, whether the element is marked empty
    // or not. The two functions that return a value give 0 instead.
    toData(untouched, 0, src, 0, 514, 0);
    toData(untouched, 0, src, 0, 514, 1);
    char c = 0x5A;
    toChar(&c, src, 0, 0, 1, 514);
    for (unsigned char b : untouched)
        EXPECT_EQ(b, 0x5A);
    EXPECT_EQ(c, 0x5A);
    EXPECT_EQ(getIdx(src, 0, 0, 1, 514), 0);
    EXPECT_EQ(getPixelAsDouble(src, 0, 0, 1, 514), 0.0);
}

TEST(ZelPixel, MaskBitsFollowThePixelOrder) {
    // Mask bits also count from the top: 0x81 has its highest and lowest bits set, pixels 0 and 7,
    // and 0x02 in the second byte is pixel 8 + 6 = 14.
    const unsigned char mask[2] = {0x81, 0x02};
    std::vector<long> set;
    for (long i = 0; i < 16; ++i)
        if (isMaskBitSet(mask, i))
            set.push_back(i);
    EXPECT_EQ(set, (std::vector<long>{0, 7, 14}));
}
