/*
 * Moves the pixels of one tile into a larger window buffer, either as raw band elements or as
 * four-byte display pixels. Both functions place a pixel by adding its position in the tile to the
 * tile's origin and subtracting the window's, and both skip what falls outside. Neither keeps
 * state between calls, so a window is built up by calling them for one tile after another on the
 * same buffer.
 */
#include "zeltilepixels.h"

#include <algorithm>
#include <cstring>

#include "CZelColorMapImpl.h"
#include "ZelRasterRowImpl.h"
#include "zelpixel.h"

void zelCopyBandTile(const ZelTilePlace& place, const unsigned char* pixels, long length,
                     long pixelType, unsigned char* buffer) {
    // Rounded up to whole bytes: a 1-bit pixel still needs 1 readable byte, a 16-bit pixel needs
    // 2.
    const long pixelBytes = (getPixelSizeBits(pixelType) + 7) / 8;
    for (long j = 0; j < place.tileHeight; ++j) {
        // The row inside the window. With tileY 128 and a window starting at row 130, j = 0 gives
        // -2 and is skipped, and j = 2 gives row 0.
        const long long py = place.tileY + j - place.y;
        if (py < 0 || py >= place.height)
            continue;
        for (long i = 0; i < place.tileWidth; ++i) {
            const long long px = place.tileX + i - place.x;
            if (px < 0 || px >= place.width)
                continue;
            const long index = i + j * place.tileWidth;
            const long offset = getPixelByteOffset(index, pixelType);
            // The test covers the pixel's last byte, not just its first, so a tile cut off in the
            // middle of an element is not read past its end.
            const bool empty = !pixels || offset + pixelBytes > length;
            toData(buffer, static_cast<long>(py * place.width + px),
                   empty ? nullptr : pixels + offset, index, pixelType, empty ? 1 : 0);
        }
    }
}

void zelDrawRGBTile(const ZelTilePlace& place, const ZelRGBTileRule& rule,
                    const unsigned char* pixels, long length, long blockY, long blockHeight,
                    unsigned char* block) {
    const long bits = getPixelSizeBits(rule.pixelType);
    const long pixelBytes = (bits + 7) / 8;
    const long long tilePixels = static_cast<long long>(place.tileWidth) * place.tileHeight;
    // Pixels are packed without row padding: 128 by 128 pixels of 1 bit take 2048 bytes, and a
    // mask exists only when the tile is longer than that.
    const long long pixelPart = (tilePixels * bits + 7) / 8;
    const unsigned char* mask = pixels && length > pixelPart ? pixels + pixelPart : nullptr;
    const long long maskBytes = mask ? length - pixelPart : 0;
    const ZelColorMapCopy* map = rule.colorMap;
    const int entry = map ? map->entrySize() : 0;
    const int componentBytes = map && map->dataType == 1 ? 2 : 1;
    const int components = map && map->type == 2 ? 4 : 3;

    // Half-open range of tile columns inside the window. With tileX 128, tileWidth 128, x 200 and
    // width 100 it is 72 to 128; a tile wholly outside gives i0 >= i1 and the loop does nothing.
    const long long i0 = std::max<long long>(place.x - place.tileX, 0);
    const long long i1 = std::min<long long>(place.tileWidth, place.x + place.width - place.tileX);
    const long long j0 = std::max<long long>(place.y - place.tileY, 0);
    const long long j1 =
        std::min<long long>(place.tileHeight, place.y + place.height - place.tileY);
    for (long long j = j0; j < j1; ++j) {
        const long long row = place.tileY + j - blockY;
        if (row < 0 || row >= blockHeight)
            continue;
        for (long long i = i0; i < i1; ++i) {
            unsigned char* p = block + (row * place.width + (place.tileX + i - place.x)) * 4;
            const long k = static_cast<long>(i + j * place.tileWidth);
            if (!pixels) {
                std::memset(p, 0, 4);
                continue;
            }
            const long offset = getPixelByteOffset(k, rule.pixelType);
            // Unlike a tile without data, which clears its pixels to transparent, a short tile
            // leaves the missing pixels as the block had them.
            if (offset + pixelBytes > length)
                continue;
            const unsigned char* src = pixels + offset;
            // Mask bits are numbered like the pixels, and a clear bit hides its pixel. Pixels past
            // the end of the mask count as valid.
            const bool masked = mask && k / 8 < maskBytes && !isMaskBitSet(mask, k);
            // The edited map comes before the raster's own map and sets all four bytes itself, so
            // a masked pixel is cleared here and never reaches the common mask step below.
            if (rule.edited) {
                if (masked) {
                    std::memset(p, 0, 4);
                    continue;
                }
                const double v =
                    getPixelAsDouble(src, k, rule.minimum, rule.maximum, rule.pixelType);
                rule.edited->getColor(v, p[0], p[1], p[2], p[3]);
                continue;
            }
            if (map) {
                const int idx = getIdx(src, k, rule.minimum, rule.maximum, rule.pixelType);
                // Both the index and the end of its entry are checked: with 4-byte entries, index
                // 255 needs 1024 bytes of data. A pixel that fails keeps the colour already in the
                // block.
                if (idx >= 0 && idx < map->count &&
                    size_t(idx + 1) * size_t(entry) <= map->data.size()) {
                    const unsigned char* e = map->data.data() + size_t(idx) * size_t(entry);
                    // Of a two-byte component its higher-address byte.
                    const int pick = componentBytes - 1;
                    for (int c = 0; c < 3; ++c)
                        p[c] = e[c * componentBytes + pick];
                    p[3] = components == 4 ? e[3 * componentBytes + pick] : 255;
                }
            } else {
                char v = 0;
                toChar(&v, src, k, rule.minimum, rule.maximum, rule.pixelType);
                if (rule.bands == 1) {
                    p[0] = p[1] = p[2] = static_cast<unsigned char>(v);
                    p[3] = 255;
                } else if (rule.bandIndex >= 0 && rule.bandIndex < 3) {
                    // One call fills one channel, so a colour pixel needs a call for each band on
                    // the same block. Alpha is not written here and keeps the value the block came
                    // with, unless the mask clears it.
                    p[rule.bandIndex] = static_cast<unsigned char>(v);
                }
            }
            if (masked)
                p[3] = 0;
        }
    }
}
