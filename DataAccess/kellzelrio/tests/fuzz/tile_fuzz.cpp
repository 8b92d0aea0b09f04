#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZelRasterRowImpl.h"
#include "zeltilepixels.h"

// One engine tile as a server might hand it over: the first bytes choose the
// pixel type, the tile's size and place and the window; the rest are the
// tile's bytes (pixels, then perhaps a mask). Drawn into a display block and
// copied into a band block of the window's size, it must stay inside both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    static const long kTypes[] = {8, 32, 64, 65, 128, 129, 256, 257, 258, 512, 514};
    const long type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    ZelTilePlace place;
    place.tileWidth = 1 + data[1] % 32;
    place.tileHeight = 1 + data[2] % 32;
    place.tileX = data[3] % 64;
    place.tileY = data[4] % 64;
    place.x = data[5] % 64;
    place.y = data[6] % 64;
    place.width = 1 + data[7] % 48;
    place.height = 1 + (data[7] >> 2) % 48;
    const unsigned char* tile = data + 8;
    const long length = static_cast<long>(size - 8);

    ZelColorMapCopy map;
    map.count = 4;
    map.type = 1 + data[0] % 2;
    map.dataType = data[1] % 2;
    map.data.assign(size_t(map.count) * size_t(map.entrySize()), 7);
    ZelRGBTileRule rule;
    rule.pixelType = type;
    rule.bands = 1 + data[2] % 3;
    rule.bandIndex = data[3] % 3;
    rule.minimum = data[4];
    rule.maximum = data[5];
    rule.colorMap = data[6] % 2 ? &map : nullptr;
    std::vector<unsigned char> block(size_t(place.width) * size_t(place.height) * 4, 255);
    zelDrawRGBTile(place, rule, tile, length, place.y, place.height, block.data());
    std::vector<unsigned char> band(size_t(place.width) * size_t(place.height) * 8, 0);
    zelCopyBandTile(place, tile, length, type, band.data());
    return 0;
}
