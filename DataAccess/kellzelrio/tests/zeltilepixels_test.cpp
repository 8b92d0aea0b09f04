// Engine tiles drawn into display blocks and copied into band blocks, for
// the cases of the image service's drawing (grey, three bands, the raster's
// colour map, an edited colour map, masks, windows), against the pixels
// worked out by hand.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "CZelColorMapImpl.h"
#include "ZelRasterRowImpl.h"
#include "zelpixel.h"
#include "zeltilepixels.h"

namespace kzrtiles {

using Rgba = std::array<unsigned char, 4>;

// A 4 by 2 tile at the origin read through a window of the same size.
ZelTilePlace wholeTile() {
    ZelTilePlace p;
    p.tileWidth = 4;
    p.tileHeight = 2;
    p.width = 4;
    p.height = 2;
    return p;
}

Rgba pixelOf(const std::vector<unsigned char>& block, long width, long x, long y) {
    const unsigned char* p = block.data() + (y * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::vector<unsigned char> whiteBlock(long pixels) {
    return std::vector<unsigned char>(static_cast<size_t>(pixels) * 4, 255);
}

} // namespace kzrtiles

using kzrtiles::Rgba;

TEST(ZelTilePixels, OneEightBitBandIsGreyAndItsMaskClearsAlpha) {
    // Eight pixels, then one mask byte: pixels 2 and 5 invalid.
    std::vector<unsigned char> tile = {0, 10, 20, 30, 40, 50, 60, 255, 0xDB};
    ZelRGBTileRule rule;
    rule.pixelType = 64;
    rule.bands = 1;
    rule.minimum = 0;
    rule.maximum = 256;
    auto block = kzrtiles::whiteBlock(8);
    zelDrawRGBTile(kzrtiles::wholeTile(), rule, tile.data(), long(tile.size()), 0, 2, block.data());
    for (long k = 0; k < 8; ++k) {
        const unsigned char v = tile[static_cast<size_t>(k)];
        const unsigned char a = (k == 2 || k == 5) ? 0 : 255;
        EXPECT_EQ(kzrtiles::pixelOf(block, 4, k % 4, k / 4), (Rgba{v, v, v, a})) << k;
    }
    // A tile without data is transparent black.
    auto empty = kzrtiles::whiteBlock(8);
    zelDrawRGBTile(kzrtiles::wholeTile(), rule, nullptr, 0, 0, 2, empty.data());
    EXPECT_EQ(kzrtiles::pixelOf(empty, 4, 3, 1), (Rgba{0, 0, 0, 0}));
}

TEST(ZelTilePixels, ThreeSixteenBitBandsWithoutStatisticsScaleFromZeroTo65536) {
    const uint16_t values[3] = {0, 32768, 65535};
    auto block = kzrtiles::whiteBlock(8);
    for (long band = 0; band < 3; ++band) {
        std::vector<uint16_t> px(8, values[band]);
        std::vector<unsigned char> tile(16);
        std::memcpy(tile.data(), px.data(), 16);
        ZelRGBTileRule rule;
        rule.pixelType = 128;
        rule.bands = 3;
        rule.bandIndex = band;
        rule.minimum = 0;
        rule.maximum = 65536;
        zelDrawRGBTile(kzrtiles::wholeTile(), rule, tile.data(), 16, 0, 2, block.data());
    }
    const auto scaled = [](double v) {
        return static_cast<unsigned char>(int(v * 255.0 / 65536.0) & 0xFF);
    };
    EXPECT_EQ(kzrtiles::pixelOf(block, 4, 1, 1),
              (Rgba{scaled(0), scaled(32768), scaled(65535), 255}));
}

TEST(ZelTilePixels, TheRastersColourMapColoursIndexesInsideIt) {
    // 16 entries of red, green, blue, alpha, two bytes each: entry i holds
    // the 16-bit values i * 256 + 1 ... (the higher-address byte is drawn
    // on a little-endian host).
    ZelColorMapCopy map;
    map.count = 16;
    map.type = 2;
    map.dataType = 1;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c) {
            const uint16_t v = static_cast<uint16_t>((i * 10 + c) * 256 + 7);
            unsigned char b[2];
            std::memcpy(b, &v, 2);
            map.data.push_back(b[0]);
            map.data.push_back(b[1]);
        }
    std::vector<unsigned char> tile = {3, 20, 15, 0, 1, 2, 255, 16};
    ZelRGBTileRule rule;
    rule.pixelType = 64;
    rule.bands = 1;
    rule.minimum = 0;
    rule.maximum = 256;
    rule.colorMap = &map;
    auto block = kzrtiles::whiteBlock(8);
    zelDrawRGBTile(kzrtiles::wholeTile(), rule, tile.data(), 8, 0, 2, block.data());
    auto entry = [&](int i) -> Rgba {
        const unsigned char* e = map.data.data() + i * 8;
        return {e[1], e[3], e[5], e[7]};
    };
    EXPECT_EQ(kzrtiles::pixelOf(block, 4, 0, 0), entry(3));
    EXPECT_EQ(kzrtiles::pixelOf(block, 4, 2, 0), entry(15));
    // Indexes 20, 255 and 16 lie outside the map: opaque white stays.
    for (long k : {1L, 6L, 7L})
        EXPECT_EQ(kzrtiles::pixelOf(block, 4, k % 4, k / 4), (Rgba{255, 255, 255, 255})) << k;

    // One-byte colours of three components: alpha 255.
    ZelColorMapCopy rgb;
    rgb.count = 2;
    rgb.type = 1;
    rgb.dataType = 0;
    rgb.data = {10, 20, 30, 40, 50, 60};
    rule.colorMap = &rgb;
    std::vector<unsigned char> two = {1, 0, 1, 0, 0, 1, 0, 1};
    auto plain = kzrtiles::whiteBlock(8);
    zelDrawRGBTile(kzrtiles::wholeTile(), rule, two.data(), 8, 0, 2, plain.data());
    EXPECT_EQ(kzrtiles::pixelOf(plain, 4, 0, 0), (Rgba{40, 50, 60, 255}));
    EXPECT_EQ(kzrtiles::pixelOf(plain, 4, 1, 0), (Rgba{10, 20, 30, 255}));
}

TEST(ZelTilePixels, AnEditedColourMapColoursTheRawValues) {
    CZelColorMapImpl map;
    COruUString label("low");
    map.addRange(0, 100, 200, 10, 10, 255, 0, label);
    COruUString other("other");
    map.setOther(1, 2, 3, 4, other);
    ASSERT_TRUE(map.isChanged());
    const std::vector<int16_t> px = {0, 50, 100, 101, -5, 7, 8, 9};
    std::vector<unsigned char> tile(16 + 1);
    std::memcpy(tile.data(), px.data(), 16);
    tile[16] = 0xFE; // pixel 7 invalid
    ZelRGBTileRule rule;
    rule.pixelType = 129;
    rule.bands = 1;
    rule.edited = &map;
    auto block = kzrtiles::whiteBlock(8);
    zelDrawRGBTile(kzrtiles::wholeTile(), rule, tile.data(), long(tile.size()), 0, 2, block.data());
    for (long k = 0; k < 8; ++k) {
        Rgba want = px[static_cast<size_t>(k)] >= 0 && px[static_cast<size_t>(k)] <= 100
                        ? Rgba{200, 10, 10, 255}
                        : Rgba{1, 2, 3, 4};
        if (k == 7)
            want = Rgba{0, 0, 0, 0};
        EXPECT_EQ(kzrtiles::pixelOf(block, 4, k % 4, k / 4), want) << k;
    }
}

TEST(ZelTilePixels, OnlyPixelsInsideTheWindowAndBlockAreDrawn) {
    // A 4 by 4 tile at (4, 4) of the grid; the window runs from (5, 3), 6 by
    // 6 pixels; the block holds window rows 4 to 6 (grid rows 7 to 9).
    ZelTilePlace place;
    place.tileWidth = place.tileHeight = 4;
    place.tileX = place.tileY = 4;
    place.x = 5;
    place.y = 3;
    place.width = 6;
    place.height = 6;
    std::vector<unsigned char> tile(16);
    for (int k = 0; k < 16; ++k)
        tile[static_cast<size_t>(k)] = static_cast<unsigned char>(k + 1);
    ZelRGBTileRule rule;
    rule.pixelType = 64;
    rule.bands = 1;
    auto block = kzrtiles::whiteBlock(6 * 2);
    zelDrawRGBTile(place, rule, tile.data(), 16, 7, 2, block.data());
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 6; ++x) {
            const long gx = 5 + x, gy = 7 + y;
            const bool inTile = gx >= 4 && gx < 8 && gy >= 4 && gy < 8;
            const unsigned char v =
                inTile ? static_cast<unsigned char>((gx - 4) + (gy - 4) * 4 + 1) : 255;
            EXPECT_EQ(kzrtiles::pixelOf(block, 6, x, y), (Rgba{v, v, v, 255})) << x << "," << y;
        }
}

TEST(ZelTilePixels, BandTilesAreCopiedIntoTheWindow) {
    // A 4 by 2 tile of 4-bit pixels at grid (2, 0); the window from (3, 1),
    // 4 by 2 elements.
    const std::vector<unsigned char> tile = {0x12, 0x34, 0x56, 0x78};
    ZelTilePlace place;
    place.tileWidth = 4;
    place.tileHeight = 2;
    place.tileX = 2;
    place.x = 3;
    place.y = 1;
    place.width = 4;
    place.height = 2;
    std::vector<unsigned char> buffer(8, 0xEE);
    zelCopyBandTile(place, tile.data(), 4, 32, buffer.data());
    // Grid row 1 of the tile (j = 1): columns 3, 4, 5 are pixels 5, 6, 7.
    EXPECT_EQ(buffer, (std::vector<unsigned char>{6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

    // A tile shorter than its pixels stores 0 for the missing ones.
    const std::vector<uint16_t> wide = {1000, 2000, 3000};
    std::vector<unsigned char> bytes(6);
    std::memcpy(bytes.data(), wide.data(), 6);
    ZelTilePlace whole = kzrtiles::wholeTile();
    std::vector<uint16_t> out(8, 9);
    zelCopyBandTile(whole, bytes.data(), 6, 128, reinterpret_cast<unsigned char*>(out.data()));
    EXPECT_EQ(out, (std::vector<uint16_t>{1000, 2000, 3000, 0, 0, 0, 0, 0}));
}
