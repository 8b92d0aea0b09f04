// Codec worker threads' workspaces.
#include "rascodec_threaded.h"

#include <climits>
#include <cstring>

#include "rascodec.h"
#include "zel_errors.h"

// Runs one raster tile at a time through a codec in a private block of memory. putTile waits until
// the previous tile is released and copies the new one in, encode or decode fills the output area
// from the input area and updates the record's length, getTile hands out the result, and
// readyForNext admits the next tile. initialize must come first, since it makes the codec and the
// areas the others use.
RasterCodecThreaded::RasterCodecThreaded() {
    std::memset(&m_tile, 0, sizeof m_tile);
}

RasterCodecThreaded::~RasterCodecThreaded() {
    delete m_codec;
}

void RasterCodecThreaded::initialize(int area_size, ZE_ERRLOG* log) {
    delete m_codec;
    m_codec = new RasterCodec(log);
    // With the size at zero, reset allocates for any positive area_size, even one below the old
    // size.
    m_areaSize = 0;
    reset(area_size);
}

void RasterCodecThreaded::reset(int area_size) {
    if (m_areaSize >= area_size)
        return;
    if (area_size <= 0 || area_size > INT_MAX / 3)
        throw static_cast<int>(ZE_OUT_OF_CLMEM);
    // One block serves all three areas: for area_size 1000 the input starts at 0, the output at
    // 1000 and the work area at 2000. The bound of INT_MAX / 3 keeps this product within int.
    unsigned char* p = m_memory.alloc(3 * area_size);
    m_areaSize = area_size;
    m_input = p;
    m_output = p + area_size;
    m_work = p + 2 * static_cast<long>(area_size);
    m_busy = false;
}

void RasterCodecThreaded::putTile(const ZE_RASTILEINFO* tile, long tile_width, long tile_height,
                                  long quality) {
    ZelLock lock(m_mutex);
    try {
        waitToAddData();
    } catch (const ZelThreadError&) {
        lock.released();
        throw;
    }
    if (tile->length > m_areaSize || tile->length < 0)
        m_codec->throwExtendedError("Invalid raster tile data.", 0);
    m_tile = *tile;
    if (tile->length > 0)
        std::memcpy(m_input, tile->pixels, static_cast<size_t>(tile->length));
    m_tileWidth = static_cast<int32_t>(tile_width);
    m_tileHeight = static_cast<int32_t>(tile_height);
    m_quality = static_cast<int32_t>(quality);
    m_busy = true;
}

void RasterCodecThreaded::encode() {
    if (m_tile.length <= 0)
        return;
    long length = m_tile.length;
    m_codec->encode(m_output, m_input, length, m_tile.num_pixels, m_tile.pixel_length, m_tile.types,
                    m_tileWidth, m_tileHeight, m_quality, m_work, m_areaSize);
    m_tile.length = static_cast<LONG>(length);
}

void RasterCodecThreaded::decode() {
    if (m_tile.length <= 0)
        return;
    // The decoded tile must fit the output area.
    long b = raspix::bitsPerPixel(m_tile.types);
    // Interleave 1 with 8-bit samples counts as three samples per pixel. A tile of 16384 such
    // pixels needs 49152 bytes plus 2048 for one more bit per pixel, 51200 in all.
    if (raspix::interleave(m_tile.types) == 1 && b == 8)
        b = 24;
    const long n = m_tile.num_pixels;
    if (n < 0 || (n * b + 7) / 8 + (n + 7) / 8 > m_areaSize)
        m_codec->throwExtendedError("Invalid raster tile data.", 0);
    long length = m_tile.length;
    m_codec->decode(m_output, m_input, length, m_tile.num_pixels, 0, 0, m_tile.types, m_work,
                    m_areaSize);
    m_tile.length = static_cast<LONG>(length);
}

ZE_RASTILEINFO* RasterCodecThreaded::getTile() {
    m_tile.pixels = m_output;
    return &m_tile;
}

void RasterCodecThreaded::readyForNext() {
    ZelLock lock(m_mutex);
    m_busy = false;
    m_addDataCond.signal();
}

void RasterCodecThreaded::waitToAddData() {
    waitWhile(m_addDataCond, [this] { return m_busy; });
}
