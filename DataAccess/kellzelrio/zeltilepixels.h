#pragma once

#include <cstdint>

class CZelColorMapImpl;
struct ZelColorMapCopy;

// Where one tile lies against the window a stream reads: the tile's pixel
// size and its first pixel column and row in the level's tile grid, and the
// window (x, y, width, height) in the same grid.
struct ZelTilePlace {
    long tileWidth = 0, tileHeight = 0;
    long long tileX = 0, tileY = 0;
    long x = 0, y = 0, width = 0, height = 0;
};

// Copies the pixels of one tile of a band that lie inside the window into a
// band buffer of width by height elements (`toData`); a tile without data,
// or pixels past the end of a short tile, store 0.
void zelCopyBandTile(const ZelTilePlace& place, const unsigned char* pixels, long length,
                     long pixelType, unsigned char* buffer);

// How the tiles of one raster become display pixels.
struct ZelRGBTileRule {
    long pixelType = 0;
    // Bands drawn (1 to 3) and the band this tile belongs to (0-based).
    long bands = 1;
    long bandIndex = 0;
    // The band's statistics, or 0 and 2 to the power of the bit depth.
    double minimum = 0.0, maximum = 0.0;
    // The raster's own colour map, or null.
    const ZelColorMapCopy* colorMap = nullptr;
    // The dataset's colour map once the image service edited it, or null.
    CZelColorMapImpl* edited = nullptr;
};

// Draws the pixels of one tile that lie inside the window and in the rows
// of a block starting at window row `blockY` with `blockHeight` rows into
// the block's red, green, blue, alpha bytes (window width pixels a row).
// Bytes past the tile's pixels are its validity mask, one bit a pixel.
void zelDrawRGBTile(const ZelTilePlace& place, const ZelRGBTileRule& rule,
                    const unsigned char* pixels, long length, long blockY, long blockHeight,
                    unsigned char* block);
