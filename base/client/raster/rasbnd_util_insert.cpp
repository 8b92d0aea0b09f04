// The client's raster insert and update pipelines: scan lines from the
// caller's callback (or finished tiles in import mode) cut into rows of
// tiles of the band's tile size, encoded and sent in tile buffers.
#include <climits>
#include <cstring>

#include "rasbnd_util.h"
#include "rascodec.h"
#include "zelchanl.h"
#include "zelrasterapi.h"
#include "zelstream_int.h"

namespace {

// This cap is 1073741824 bytes and fits an int, so the row sizes that metadataInit narrows to int
// after checking against it cannot overflow.
const long long kInsMostRowBytes = 1LL << 30;
// Room beyond the coded size of a tile's bytes: JPEG tables and frames.
const int kInsCodedSlack = 4096;

// Bits are numbered from the high end of each byte: bit 10 lies in byte 1 under mask 0x80 >> 2 =
// 0x20. insSetBit uses the same order, so masks and 1-bit pixels share one layout.
bool insBitAt(const unsigned char* p, long i) {
    return (p[i >> 3] & (0x80u >> (i & 7))) != 0;
}

void insSetBit(unsigned char* p, long i, bool on) {
    const unsigned char m = static_cast<unsigned char>(0x80u >> (i & 7));
    if (on)
        p[i >> 3] = static_cast<unsigned char>(p[i >> 3] | m);
    else
        p[i >> 3] = static_cast<unsigned char>(p[i >> 3] & ~m);
}

} // namespace

ZelRasterInsert::ZelRasterInsert(_ZE_StreamRecord* stream, bool threaded)
    : ZelRasterOperation(stream, threaded) {}

ZelRasterInsert::~ZelRasterInsert() {
    // Every thread has been joined by the writer that started it; this only
    // guards a path that left one running.
    if (m_sendStarted || m_encodersStarted > 0)
        stopThreads();
}

void ZelRasterInsert::waitToReceive() {
    // The caller holds m_mutex. The wait ends when the encoders have taken the whole row, or when
    // m_finished is set, so the caller must check m_finished before it hands over another row.
    waitWhile(m_receiveCond, [this] { return m_pending > 0 && !m_finished; });
}

void ZelRasterInsert::waitToRemoveData() {
    // Called with m_mutex held. Tiles still pending end the wait even when m_finished is set, so a
    // worker that sees m_pending == 0 afterwards knows the work is over, and the last row is still
    // drained.
    waitWhile(m_removeDataCond, [this] { return m_pending == 0 && !m_finished; });
}

// ---- Runs -------------------------------------------------------------------------------

void ZelRasterInsert::run() {
    // The order matters: the attributes and the band list are settled first, metadataInit derives
    // the tile grid, the copy function and the writer from them, and writeTiles runs the writer
    // chosen there. An empty raster stops before any area is allocated.
    writeRasterAttr();
    readRasterBandList();
    if (isEmptyRaster())
        return;
    metadataInit();
    writeTiles();
}

void ZelRasterUpdate::run() {
    writeRasterAttr();
    // Setting pyramid levels with a zero width and height brings no base pixels, so neither the
    // band list nor the callback is needed.
    if (m_attr->max_level_set != 0 && m_attr->image_width + m_attr->image_height == 0)
        return; // pyramids only
    readRasterBandList();
    if (isEmptyRaster())
        return;
    // With m_skipEmpty off, tiles of length 0 are passed on to the buffer in the regular writers
    // instead of being dropped. Both values must be set before writeTiles, since readScanlines
    // fills every slot with m_fillByte.
    if (m_attr->mosaic == ZE_RASTER_MOSAIC_DELETE) {
        m_fillByte = 255;
        m_skipEmpty = false;
    }
    metadataInit();
    writeTiles();
}

void ZelRasterInsert::metadataInit() {
    if (m_buffer == nullptr)
        throw static_cast<int>(ZE_RASTER_BUFFER_TOO_SMALL);
    if (m_tileWidth <= 0 || m_tileHeight <= 0 || m_bitsPerPixel <= 0 || m_imageWidth <= 0 ||
        m_imageHeight <= 0)
        throw static_cast<int>(ZE_RASTER_INVALID_DATA);
    checkInterleave();
    getOffsets();
    if (m_attr->import_mode != 0)
        m_writer = m_threaded ? kRawThreaded : kRaw;
    else
        m_writer = m_threaded ? kRegularThreaded : kRegular;
    // The size of one band's value is kept before the pixel-interleaved case widens m_bitsPerPixel
    // to a whole pixel. Three 8-bit bands stored that way give depth 8 but 24 bits per pixel,
    // which selects copyPixels_3byte below.
    const int depth = m_bitsPerPixel;
    if (m_storedInterleave == ZE_RASTER_INTERLEAVE_BIP)
        m_bitsPerPixel *= m_bandCount;
    // Several bands per line means the caller interleaves values that are stored in separate
    // tiles, so the copy function is chosen by the value size and has to split each pixel.
    // Otherwise pixels move whole and the full pixel size decides.
    if (m_bandsPerLine > 1) {
        switch (depth) {
        case 8:
            m_copyPixels = m_bandsPerLine == 3 ? &ZelRasterInsert::copyPixels_3x1byte
                                               : &ZelRasterInsert::copyPixels_1byte_interleave;
            break;
        case 16:
            m_copyPixels = &ZelRasterInsert::copyPixels_2byte_interleave;
            break;
        case 32:
            m_copyPixels = &ZelRasterInsert::copyPixels_4byte_interleave;
            break;
        case 64:
            m_copyPixels = &ZelRasterInsert::copyPixels_8byte_interleave;
            break;
        default:
            throw static_cast<int>(ZE_RASTER_INVALID_DATA);
        }
    } else {
        switch (m_bitsPerPixel) {
        case 1:
            m_copyPixels = &ZelRasterInsert::copyPixels_1bit;
            break;
        case 4:
            m_copyPixels = &ZelRasterInsert::copyPixels_4bit;
            break;
        case 8:
            m_copyPixels = &ZelRasterInsert::copyPixels_1byte;
            break;
        case 16:
            m_copyPixels = &ZelRasterInsert::copyPixels_2byte;
            break;
        case 24:
            m_copyPixels = &ZelRasterInsert::copyPixels_3byte;
            break;
        case 32:
            m_copyPixels = &ZelRasterInsert::copyPixels_4byte;
            break;
        case 64:
            m_copyPixels = &ZelRasterInsert::copyPixels_8byte;
            break;
        default:
            throw static_cast<int>(ZE_RASTER_INVALID_DATA);
        }
    }
    tileSizes();
    // Tiles needed to cover the offset plus the image, rounded up. A width of 1000 at offset 100
    // with 256-wide tiles gives (1000 + 100 + 255) / 256 = 5 columns. The sum is made in long long
    // so large dimensions do not wrap.
    const long long across =
        (static_cast<long long>(m_imageWidth) + m_xOffset + m_tileWidth - 1) / m_tileWidth;
    const long long down =
        (static_cast<long long>(m_imageHeight) + m_yOffset + m_tileHeight - 1) / m_tileHeight;
    // One row of tiles holds every band that arrives together on a scan line. The limits are
    // checked before the narrowing casts below, which rely on them.
    const long long rowBytes = across * m_tileBytes * m_bandsPerLine;
    if (rowBytes > kInsMostRowBytes || down > INT_MAX)
        throw static_cast<int>(ZE_OUT_OF_CLMEM);
    m_tilesAcross = static_cast<int>(across);
    m_tilesDown = static_cast<int>(down);
    // This is 0 for 1-bit and 4-bit pixels, and m_pixelStride becomes 0 with it; callBack
    // therefore avoids dividing by the stride at those depths.
    m_bytesPerPixel = m_bitsPerPixel / 8;
    // Pixels below a byte are packed and the line is rounded up to whole bytes: 1001 one-bit
    // pixels take (1001 + 7) / 8 = 126 bytes.
    m_scanlineBytes =
        m_bitsPerPixel >= 8
            ? m_imageWidth * m_bytesPerPixel
            : static_cast<int>((static_cast<long long>(m_imageWidth) * m_bitsPerPixel + 7) / 8);
    m_pixelStride = m_bytesPerPixel * m_bandsPerLine;
    m_tilesPerRow = m_tilesAcross * m_bandsPerLine;
    m_bandRowBytes = m_tilesAcross * m_tileBytes;
    m_tileRowBytes = static_cast<int>(rowBytes);
    // Rows are counted from the top of the tile grid, not of the image, so the first scan line
    // lands m_yOffset rows down in its tile.
    m_pixelRow = m_yOffset;
    // In import mode the tiles come finished from the callback and no row area is needed. The
    // second area exists only for the threaded writer, whose encoders read one row of tiles while
    // the next is being assembled.
    if (m_attr->import_mode == 0) {
        m_scanArea.alloc(m_tileRowBytes);
        if (m_threaded)
            m_copyArea.alloc(m_tileRowBytes);
    }
    try {
        // One entry per column and band, laid out with all columns of the first band, then all
        // columns of the next; prepareTileArray indexes it that way.
        m_tiles.assign(static_cast<size_t>(m_tilesPerRow), ZE_RASTILEINFO{});
    } catch (...) {
        throw static_cast<int>(ZE_OUT_OF_CLMEM);
    }
    m_band = 0;
}

void ZelRasterInsert::writeTiles() {
    switch (m_writer) {
    case kRaw:
        writeTilesRaw();
        break;
    case kRegularThreaded:
        writeTilesRegularThreaded();
        break;
    case kRawThreaded:
        writeTilesRawThreaded();
        break;
    default:
        writeTilesRegular();
        break;
    }
}

// ---- Copy functions ---------------------------------------------------------------------

void ZelRasterInsert::copyPixels_1bit(const unsigned char* src, long sp, unsigned char* dst,
                                      long dp, long n) {
    while (n > 0) {
        // Whole bytes can be copied only when source and target stand on a byte boundary together.
        // From sp = dp = 3 with n = 20, five bits go singly, one byte goes by memcpy and seven
        // bits go singly. If the two phases differ, every pixel takes the single-bit path.
        if ((sp & 7) == 0 && (dp & 7) == 0 && n >= 8) {
            const long bytes = n / 8;
            std::memcpy(dst + dp / 8, src + sp / 8, static_cast<size_t>(bytes));
            sp += bytes * 8;
            dp += bytes * 8;
            n -= bytes * 8;
            continue;
        }
        insSetBit(dst, dp++, insBitAt(src, sp++));
        --n;
    }
}

void ZelRasterInsert::copyPixels_4bit(const unsigned char* src, long sp, unsigned char* dst,
                                      long dp, long n) {
    while (n > 0) {
        // The same scheme as for single bits, with two pixels to the byte: pairs are copied whole
        // when both positions are even.
        if ((sp & 1) == 0 && (dp & 1) == 0 && n >= 2) {
            const long bytes = n / 2;
            std::memcpy(dst + dp / 2, src + sp / 2, static_cast<size_t>(bytes));
            sp += bytes * 2;
            dp += bytes * 2;
            n -= bytes * 2;
            continue;
        }
        // An even pixel is the high half of its byte. Copying pixel 1 of source byte 0xAB to
        // target pixel 0 takes 0x0B and writes 0xB0, keeping the target's low half, which belongs
        // to the neighbouring pixel.
        const unsigned v = (sp & 1) ? src[sp / 2] & 0x0fu : src[sp / 2] >> 4;
        unsigned char& d = dst[dp / 2];
        d = (dp & 1) ? static_cast<unsigned char>((d & 0xf0u) | v)
                     : static_cast<unsigned char>((d & 0x0fu) | (v << 4));
        ++sp;
        ++dp;
        --n;
    }
}

namespace {
inline void copyBytes(const unsigned char* src, long sp, unsigned char* dst, long dp, long n,
                      long size) {
    // Positions and count are in pixels, and scaling them by the pixel size gives bytes: position
    // 10 at size 3 is byte 30.
    std::memcpy(dst + dp * size, src + sp * size, static_cast<size_t>(n * size));
}
} // namespace

void ZelRasterInsert::copyPixels_1byte(const unsigned char* s, long sp, unsigned char* d, long dp,
                                       long n) {
    copyBytes(s, sp, d, dp, n, 1);
}
void ZelRasterInsert::copyPixels_2byte(const unsigned char* s, long sp, unsigned char* d, long dp,
                                       long n) {
    copyBytes(s, sp, d, dp, n, 2);
}
void ZelRasterInsert::copyPixels_3byte(const unsigned char* s, long sp, unsigned char* d, long dp,
                                       long n) {
    copyBytes(s, sp, d, dp, n, 3);
}
void ZelRasterInsert::copyPixels_4byte(const unsigned char* s, long sp, unsigned char* d, long dp,
                                       long n) {
    copyBytes(s, sp, d, dp, n, 4);
}
void ZelRasterInsert::copyPixels_8byte(const unsigned char* s, long sp, unsigned char* d, long dp,
                                       long n) {
    copyBytes(s, sp, d, dp, n, 8);
}

namespace {
// Value j of each pixel into the same pixel of band j's tile, band_bytes
// further on in the row of tiles.
inline void spread(const unsigned char* src, long sp, unsigned char* dst, long dp, long n,
                   long size, int bands, long band_bytes) {
    // A source pixel spans all the bands, so pixel 10 of four 2-byte bands starts at byte 80. In
    // the target each band advances by one value only.
    const unsigned char* p = src + sp * size * bands;
    for (long i = 0; i < n; ++i)
        for (int j = 0; j < bands; ++j, p += size)
            std::memcpy(dst + j * band_bytes + (dp + i) * size, p, static_cast<size_t>(size));
}
} // namespace

void ZelRasterInsert::copyPixels_3x1byte(const unsigned char* s, long sp, unsigned char* d, long dp,
                                         long n) {
    // The split for three 8-bit bands, written out with one pointer per band. The target is the
    // slot of the first band; the same column of the next band lies m_bandRowBytes further on.
    const unsigned char* p = s + sp * 3;
    unsigned char* b0 = d + dp;
    unsigned char* b1 = b0 + m_bandRowBytes;
    unsigned char* b2 = b1 + m_bandRowBytes;
    for (long i = 0; i < n; ++i, p += 3) {
        b0[i] = p[0];
        b1[i] = p[1];
        b2[i] = p[2];
    }
}
void ZelRasterInsert::copyPixels_1byte_interleave(const unsigned char* s, long sp, unsigned char* d,
                                                  long dp, long n) {
    spread(s, sp, d, dp, n, 1, m_bandsPerLine, m_bandRowBytes);
}
void ZelRasterInsert::copyPixels_2byte_interleave(const unsigned char* s, long sp, unsigned char* d,
                                                  long dp, long n) {
    spread(s, sp, d, dp, n, 2, m_bandsPerLine, m_bandRowBytes);
}
void ZelRasterInsert::copyPixels_4byte_interleave(const unsigned char* s, long sp, unsigned char* d,
                                                  long dp, long n) {
    spread(s, sp, d, dp, n, 4, m_bandsPerLine, m_bandRowBytes);
}
void ZelRasterInsert::copyPixels_8byte_interleave(const unsigned char* s, long sp, unsigned char* d,
                                                  long dp, long n) {
    spread(s, sp, d, dp, n, 8, m_bandsPerLine, m_bandRowBytes);
}

// ---- Scan lines into rows of tiles ------------------------------------------------------

bool ZelRasterInsert::callBack() {
    auto fn = reinterpret_cast<ZE_RASTER_CALLBACK>(m_attr->callback);
    // The fields are cleared before each call, so values left from the previous block cannot pass
    // for new data if the callback leaves one unset.
    m_cbPixels = nullptr;
    m_cbMask = nullptr;
    m_cbByteCount = 0;
    m_cbMaskBytes = 0;
    const LONG r =
        fn(m_attr->callback_data, &m_cbPixels, &m_cbByteCount, &m_cbMask, &m_cbMaskBytes);
    if (r != 0)
        throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Error in callback function",
                           static_cast<int>(r));
    m_available = 0;
    m_consumed = 0;
    // No bytes means the caller has no more data. The counters are already zero here, and it is
    // for the writers to decide whether enough rows came.
    if (m_cbByteCount <= 0)
        return false;
    if (m_cbPixels == nullptr)
        throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Error in callback function", 0);
    // Packed lines end in padding bits, so a running pixel index is valid within one line only.
    // With 1001 one-bit pixels a second line would start at bit 1008, while m_consumed would stand
    // at 1001.
    if (m_bitsPerPixel < 8 && m_cbByteCount != m_scanlineBytes)
        throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Expecting one scanline at a time.", 0);
    // A scan line of the caller's data carries every band it interleaves.
    const long line = static_cast<long>(m_scanlineBytes) * m_bandsPerLine;
    if (m_cbByteCount % line != 0)
        throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Partial scanline not allowed.", 0);
    // The count is in pixels, not values: 6000 bytes of three interleaved 8-bit bands have stride
    // 3 and give 2000 pixels, two lines of width 1000.
    const long pixels = m_bitsPerPixel < 8 ? m_imageWidth : m_cbByteCount / m_pixelStride;
    if (m_attr->mask_mode != 0) {
        if (m_cbMask == nullptr || m_cbMaskBytes <= 0)
            throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Invalid bitmask", 0);
        // The mask has one bit per pixel, packed over the whole block with no padding between
        // lines. Two lines of 1001 pixels need (2002 + 7) / 8 = 251 bytes, and the second line's
        // bits start at bit 1001.
        if (m_cbMaskBytes != (pixels + 7) / 8)
            throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Invalid bitmask length", 0);
    }
    m_available = pixels;
    return true;
}

bool ZelRasterInsert::readScanlines() {
    // Assembles one row of tiles and returns true when it is complete or the image's last line is
    // in. False means the data ran out first. The slots must be refilled each time because the
    // previous row is still in them, and border tiles keep the fill value where no pixel is
    // copied.
    unsigned char* area = m_scanArea.data();
    // Pixels take the fill value, masks start with every pixel invalid.
    for (int i = 0; i < m_tilesPerRow; ++i) {
        unsigned char* slot = area + static_cast<long>(i) * m_tileBytes;
        std::memset(slot, m_fillByte, static_cast<size_t>(m_tilePixelBytes));
        std::memset(slot + m_tilePixelBytes, 0, static_cast<size_t>(m_tileMaskBytes));
    }
    // Pixels left from the last block are used before the callback is asked again. This relies on
    // prepareTileArray setting both counters to zero once a block is used up.
    if (m_available == 0 && !callBack())
        return false;
    const bool mask = m_attr->mask_mode != 0;
    for (;;) {
        const int col = m_tileColumn;
        long start = 0, count = m_tileWidth;
        // A single column has both the left and the right border. With offset 10 and m_xEnd 110 it
        // takes 100 pixels starting at 10; an m_xEnd of 0 means the image reaches the tile's right
        // edge.
        if (m_tilesAcross == 1) {
            count = (m_xEnd > 0 ? m_xEnd : m_tileWidth) - m_xOffset;
            start = m_xOffset;
        } else if (col == 0) {
            // Over one line the counts add up to the image width. For width 1000, offset 100, tile
            // width 256 and m_xEnd 76 they are 156, then 256 three times, then 76.
            count = m_tileWidth - m_xOffset;
            start = m_xOffset;
        } else if (col == m_tilesAcross - 1 && m_xEnd > 0) {
            count = m_xEnd;
        }
        unsigned char* slot = area + static_cast<long>(col) * m_tileBytes;
        // The target position is a pixel index within the tile. Grid row 300 in 256 by 256 tiles
        // with start 10 is 44 * 256 + 10 = 11274. The mask copy uses the same index.
        const long dst = static_cast<long>(m_pixelRow % m_tileHeight) * m_tileWidth + start;
        (this->*m_copyPixels)(static_cast<const unsigned char*>(m_cbPixels), m_consumed, slot, dst,
                              count);
        if (mask)
            copyPixels_1bit(static_cast<const unsigned char*>(m_cbMask), m_consumed,
                            slot + m_tilePixelBytes, dst, count);
        // Advanced only after both copies, since pixels and mask are read from the same position.
        m_consumed += count;
        m_tileColumn = (col + 1) % m_tilesAcross;
        if (m_tileColumn != 0)
            continue;
        ++m_pixelRow;
        // The last row of tiles may be cut short by the end of the image. Leaving before the check
        // below means that no new block is requested until another row of tiles is wanted.
        if (m_pixelRow % m_tileHeight == 0 || m_pixelRow >= m_imageHeight + m_yOffset)
            return true;
        // A block may end in the middle of a row of tiles, in which case the next one continues
        // it. If none comes, the row is incomplete and the writer never sees it.
        if (m_consumed >= m_available && !callBack())
            return false;
    }
}

// Describes the row of tiles lying in area and then moves the position on to the next row. The
// entries point into area, so its contents must stay unchanged until the tiles have been taken
// over. Call it once after each successful readScanlines.
void ZelRasterInsert::prepareTileArray(unsigned char* area) {
    const ZE_RASBANDINFO& band = m_bands[static_cast<size_t>(m_band < m_bandCount ? m_band : 0)];
    const long pixels = static_cast<long>(m_tileWidth) * m_tileHeight;
    const bool maskMode = m_attr->mask_mode != 0;
    for (int i = 0; i < m_tilesAcross; ++i) {
        ZE_RASTILEINFO& t = m_tiles[static_cast<size_t>(i)];
        std::memcpy(t.tag, "TiE", 4);
        t.band_id = band.values[ZE_RASBAND_ID];
        t.types = static_cast<ULONG>(band.values[ZE_RASBAND_TYPES]);
        t.row = m_tileRow + m_firstTileRow;
        t.column = i + m_firstTileColumn;
        t.level = 0;
        unsigned char* slot = area + static_cast<long>(i) * m_tileBytes;
        t.pixels = slot;
        // The length tells what a tile carries: 0 for no valid pixel, the pixel bytes alone when
        // all are valid, and m_tileBytes when the mask goes with them. This is the all-valid case;
        // the branches below change it.
        t.length = m_tilePixelBytes;
        t.num_pixels = static_cast<LONG>(pixels);
        t.pixel_length = m_tilePixelBytes;
        unsigned char* maskBytes = slot + m_tilePixelBytes;
        if (maskMode) {
            // The caller's mask decides. In a tile of 65536 pixels, a count of 0 makes the tile
            // empty, 65536 leaves the mask out, and anything between sends pixels and mask.
            long set = 0;
            for (long k = 0; k < pixels; ++k)
                set += insBitAt(maskBytes, k) ? 1 : 0;
            if (set == 0)
                t.length = 0;
            else if (set < pixels)
                t.length = m_tileBytes;
        } else {
            // Without a caller's mask the validity follows from the tile's place in the grid. A
            // tile at the border is valid only from r0 to r1 and c0 to c1, both inclusive, hence
            // the - 1 on the end values. Inner tiles need no mask.
            const int r0 = m_tileRow == 0 ? m_yOffset : 0;
            const int r1 =
                m_tileRow == m_tilesDown - 1 && m_yEnd > 0 ? m_yEnd - 1 : m_tileHeight - 1;
            const int c0 = i == 0 ? m_xOffset : 0;
            const int c1 = i == m_tilesAcross - 1 && m_xEnd > 0 ? m_xEnd - 1 : m_tileWidth - 1;
            if (r0 > 0 || c0 > 0 || r1 < m_tileHeight - 1 || c1 < m_tileWidth - 1) {
                // The mask is built from zero, so the fill pixels outside the image stay marked
                // invalid.
                std::memset(maskBytes, 0, static_cast<size_t>(m_tileMaskBytes));
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c)
                        insSetBit(maskBytes, static_cast<long>(r) * m_tileWidth + c, true);
                t.length = m_tileBytes;
            }
        }
        for (int j = 1; j < m_bandsPerLine; ++j) {
            // Bands lie one grid width apart: with 5 columns, column 1 of band 2 is entry 11. The
            // entry starts as a copy of the first band's, so row, column and length agree.
            ZE_RASTILEINFO& u = m_tiles[static_cast<size_t>(i + j * m_tilesAcross)];
            const ZE_RASBANDINFO& bj = m_bands[static_cast<size_t>(j)];
            u = t;
            u.band_id = bj.values[ZE_RASBAND_ID];
            u.types = static_cast<ULONG>(bj.values[ZE_RASBAND_TYPES]);
            unsigned char* uslot = slot + static_cast<long>(j) * m_bandRowBytes;
            u.pixels = uslot;
            // readScanlines writes mask bits only into the first band's slot, so the other bands
            // get their copy here, and only if the length says that a mask is carried.
            if (t.length == m_tileBytes)
                std::memcpy(uslot + m_tilePixelBytes, maskBytes,
                            static_cast<size_t>(m_tileMaskBytes));
        }
    }
    // When bands arrive one after another, the grid starts again from the top for the next band.
    // m_pixelRow must return to the offset too, or the first tile row of that band would be filled
    // at the wrong height.
    if (++m_tileRow >= m_tilesDown) {
        m_tileRow = 0;
        m_pixelRow = m_yOffset;
        ++m_band;
    }
    if (m_consumed >= m_available)
        m_available = m_consumed = 0;
}

void ZelRasterInsert::expectedTiles(long* expected) const {
    // A grid of 5 by 4 tiles with 3 bands gives 60 tiles, or 20 when the bands share a
    // pixel-interleaved tile. The writers subtract m_tilesPerRow from this after each row.
    long n = static_cast<long>(m_tilesAcross) * m_tilesDown;
    // Band after band unless all bands travel in one pixel-interleaved tile.
    if (m_storedInterleave != ZE_RASTER_INTERLEAVE_BIP)
        n *= m_bandCount;
    *expected = n;
}

// ---- Writers on the caller's thread -----------------------------------------------------

void ZelRasterInsert::writeTilesRegular() {
    long expected = 0;
    expectedTiles(&expected);
    // The count is tested first, so the callback is not asked again once the last tile has been
    // written.
    while (expected > 0 && readScanlines()) {
        prepareTileArray(m_scanArea.data());
        for (int i = 0; i < m_tilesPerRow; ++i) {
            for (;;) {
                // A non-zero result means this tile was not stored. The filled buffer is sent and
                // the same tile is tried again; if the buffer held no tiles, sending would gain
                // nothing and the loop would never end, so that case throws.
                const int rc =
                    m_buffer->putTileRegular(&m_tiles[static_cast<size_t>(i)], m_tileWidth,
                                             m_tileHeight, m_quality, m_skipEmpty);
                if (rc == 0)
                    break;
                if (RB_get_num_tiles(m_buffer) == 0)
                    throw static_cast<int>(ZE_RASTER_BUFFER_TOO_SMALL);
                sendBuffer(false);
            }
        }
        expected -= m_tilesPerRow;
    }
    // The callback ended before the grid was covered. The final buffer is not sent in that case,
    // and m_state keeps its value.
    if (expected > 0)
        throw static_cast<int>(ZE_RASTER_INVALID_DATA);
    RB_set_last(m_buffer);
    sendBuffer(false);
    m_state = 0;
}

void ZelRasterInsert::writeTilesRaw() {
    auto fn = reinterpret_cast<ZE_RASTER_CALLBACK>(m_attr->callback);
    // Here each callback delivers an array of finished tiles, at most one grid width of them, and
    // a count of zero ends the import. The order of tiles is the caller's own.
    for (;;) {
        void* tiles = nullptr;
        LONG count = 0;
        const LONG r = fn(m_attr->callback_data, &tiles, &count, nullptr, nullptr);
        if (r != 0)
            throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Error in callback function",
                               static_cast<int>(r));
        if (count <= 0)
            break;
        if (count > m_tilesAcross)
            throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Too many tiles.", 0);
        if (tiles == nullptr)
            throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Error in callback function", 0);
        for (LONG i = 0; i < count; ++i) {
            // Works on a copy, because band_id is rewritten and the caller's array must stay as it
            // was.
            ZE_RASTILEINFO t = static_cast<const ZE_RASTILEINFO*>(tiles)[i];
            if (t.band_id < 0 || t.band_id >= m_bandCount)
                throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Error in callback function", 0);
            // The caller numbers bands from 0, and the number is an index into m_bands that is
            // replaced by the stored band's id. The range check above has to come first.
            t.band_id = m_bands[static_cast<size_t>(t.band_id)].values[ZE_RASBAND_ID];
            for (;;) {
                const int rc = m_buffer->putTileRaw(&t, true);
                if (rc == 0)
                    break;
                if (RB_get_num_tiles(m_buffer) == 0)
                    throw static_cast<int>(ZE_RASTER_BUFFER_TOO_SMALL);
                sendBuffer(false);
            }
        }
    }
    RB_set_last(m_buffer);
    sendBuffer(false);
    m_state = 0;
}

// ---- Threaded writers -------------------------------------------------------------------

void ZelRasterInsert::waitForRoom() {
    // Needs the buffer's mutex, which is held again on return. An abort also ends the wait, so
    // returning does not by itself prove there is room.
    while (m_buffer->m_full && !m_abort)
        m_buffer->m_addDataCond.wait(m_buffer->m_mutex);
}

void* ZelRasterInsert::sendThreadMain(void* self) {
    static_cast<ZelRasterInsert*>(self)->sendLoop();
    return nullptr;
}

void* ZelRasterInsert::encoderThreadMain(void* arg) {
    EncoderArg* a = static_cast<EncoderArg*>(arg);
    a->pipeline->encoderLoop(a->worker);
    return nullptr;
}

void ZelRasterInsert::startSendThread() {
    m_sendThread.create(&ZelRasterInsert::sendThreadMain, this);
    // Set after create, so that stopThreads and the destructor join only a thread that was
    // started.
    m_sendStarted = true;
}

void ZelRasterInsert::sendLoop() {
    ZelRasterBuffer* b = m_buffer;
    while (m_firstError == 0) {
        b->m_mutex.lock();
        // The thread sleeps until the buffer is full, the final mark in m_status[1] is set or the
        // run is aborted. An abort is tested first, so nothing more is sent after it.
        while (!b->m_full && b->m_status[1] <= 0 && !m_abort)
            b->m_sendCond.wait(b->m_mutex);
        if (m_abort) {
            b->m_mutex.unlock();
            break;
        }
        if (b->m_status[1] > 0) {
            // The final buffer.
            sendBuffer(false);
            b->m_mutex.unlock();
            if (m_firstError == 0)
                return;
            break;
        }
        // Waiting fillers are woken and the lock is released before the send, so tiles can be
        // added while the send is under way.
        b->flush();
        b->reset();
        b->m_addDataCond.broadcast();
        b->m_mutex.unlock();
        sendBuffer(true);
    }
    // Stopped: nobody fills or waits for this buffer any more.
    b->m_mutex.lock();
    b->reset();
    b->m_full = false;
    m_abort = true;
    b->m_addDataCond.broadcast();
    b->m_mutex.unlock();
    // The writer and the encoders may be waiting on the other mutex, for a row or for tiles.
    // Clearing m_pending and setting m_finished makes both wait conditions false, so they wake and
    // leave.
    m_mutex.lock();
    m_pending = 0;
    m_finished = true;
    m_receiveCond.broadcast();
    m_removeDataCond.broadcast();
    m_mutex.unlock();
}

void ZelRasterInsert::encoderFailed(int code) {
    ZelRasterBuffer* b = m_buffer;
    // The buffer's mutex is released before m_mutex is taken. The code in m_status[0] and the
    // final mark reach the send thread first, then the writer is told to stop handing over rows.
    b->m_mutex.lock();
    b->m_status[0] = code;
    b->m_full = false;
    b->m_status[1] = 1;
    b->m_sendCond.signal();
    b->m_mutex.unlock();
    m_mutex.lock();
    // Several encoders can fail, and the first code recorded is the one kept for the writer to
    // throw.
    if (m_encoderError == 0)
        m_encoderError = code;
    m_pending = 0;
    m_finished = true;
    m_receiveCond.broadcast();
    m_removeDataCond.broadcast();
    m_mutex.unlock();
}

void ZelRasterInsert::encoderLoop(RasterCodecThreaded* worker) {
    ZelRasterBuffer* b = m_buffer;
    for (;;) {
        m_mutex.lock();
        waitToRemoveData();
        if (m_pending == 0) {
            m_mutex.unlock();
            return;
        }
        try {
            // Tiles are handed out in order: with 15 in the row, m_pending 15 takes entry 0 and
            // m_pending 1 takes entry 14. Taking the tile and counting it down happen under one
            // lock, since the writer may overwrite m_copyArea and m_tiles as soon as the count is
            // 0.
            worker->putTile(&m_tiles[static_cast<size_t>(m_tilesPerRow - m_pending)], m_tileWidth,
                            m_tileHeight, m_quality);
        } catch (int code) {
            m_mutex.unlock();
            encoderFailed(code);
            return;
        }
        // Only the caller's thread waits for this condition, so one signal is enough.
        if (--m_pending == 0)
            m_receiveCond.signal();
        m_mutex.unlock();
        // Encoding runs without any lock, so the workers can do it in parallel. An empty tile
        // skips both the encoding and the buffer.
        if (m_skipEmpty && worker->m_tile.length == 0) {
            worker->readyForNext();
            continue;
        }
        try {
            worker->encode();
        } catch (int code) {
            worker->readyForNext();
            encoderFailed(code);
            return;
        }
        b->m_mutex.lock();
        for (;;) {
            waitForRoom();
            if (m_abort) {
                b->m_mutex.unlock();
                worker->readyForNext();
                return;
            }
            int rc = 0;
            try {
                // An exception is turned into a return code here, because the buffer's mutex is
                // held and has to be released on the common path below.
                rc = b->putTileRaw(worker->getTile(), m_skipEmpty);
            } catch (int code) {
                rc = code;
            }
            if (rc == 0) {
                worker->readyForNext();
                break;
            }
            // The buffer is full and holds something to send: wake the send thread, wait for room
            // and offer the same encoded tile again. If it refuses a tile while m_status[2] is 0,
            // the tile cannot fit at all and the run fails.
            if (rc == ZE_RASBUF_FULL && b->m_status[2] > 0) {
                b->m_sendCond.signal();
                continue;
            }
            b->m_mutex.unlock();
            worker->readyForNext();
            encoderFailed(rc == ZE_RASBUF_FULL ? static_cast<int>(ZE_RASTER_BUFFER_TOO_SMALL) : rc);
            return;
        }
        b->m_mutex.unlock();
    }
}

int ZelRasterInsert::encoderArea() const {
    // A small JPEG tile with its tables is larger than its pixels.
    return RasterCodec::safeZipBufSize(m_tileBytes) + kInsCodedSlack;
}

void ZelRasterInsert::stopThreads() {
    // Call this with neither mutex held, since the threads need both to leave their waits and
    // would otherwise never be joined. The flags are set before the broadcasts, so a woken thread
    // finds its wait condition false.
    m_mutex.lock();
    m_finished = true;
    m_pending = 0;
    m_removeDataCond.broadcast();
    m_receiveCond.broadcast();
    m_mutex.unlock();
    if (m_buffer != nullptr) {
        m_buffer->m_mutex.lock();
        m_abort = true;
        m_buffer->m_sendCond.broadcast();
        m_buffer->m_addDataCond.broadcast();
        m_buffer->m_mutex.unlock();
    }
    for (int i = 0; i < m_encodersStarted; ++i)
        m_encoders[static_cast<size_t>(i)].m_thread.join();
    // Clearing the count, and the send flag below, makes a second call harmless, such as the one
    // the destructor could make.
    m_encodersStarted = 0;
    if (m_sendStarted)
        m_sendThread.join();
    m_sendStarted = false;
}

void ZelRasterInsert::writeTilesRegularThreaded() {
    long expected = 0;
    expectedTiles(&expected);
    m_buffer->m_mutex.lock();
    m_buffer->reset();
    m_buffer->m_mutex.unlock();
    bool stopped = false;
    try {
        // Both vectors get their full size before any thread starts and are not resized while
        // threads run, because each thread holds a pointer to its entry.
        m_encoders = std::vector<RasterCodecThreaded>(static_cast<size_t>(m_encoderCount));
        m_encoderArgs.assign(static_cast<size_t>(m_encoderCount), EncoderArg{this, nullptr});
        for (int i = 0; i < m_encoderCount; ++i) {
            m_encoders[static_cast<size_t>(i)].initialize(encoderArea(), m_buffer->m_errlog);
            m_encoderArgs[static_cast<size_t>(i)].worker = &m_encoders[static_cast<size_t>(i)];
        }
        startSendThread();
        for (int i = 0; i < m_encoderCount; ++i) {
            m_encoders[static_cast<size_t>(i)].m_thread.create(
                &ZelRasterInsert::encoderThreadMain, &m_encoderArgs[static_cast<size_t>(i)]);
            ++m_encodersStarted;
        }
        while (readScanlines()) {
            ZelLock lock(m_mutex);
            // Reading the next row overlaps with encoding the current one; only the hand-over
            // waits until every tile has been taken. If m_finished is already set, an encoder or
            // the send thread has stopped, or all expected tiles were handed over.
            waitToReceive();
            if (m_finished) {
                stopped = true;
                break;
            }
            // Copying the whole row frees m_scanArea for the next readScanlines, while the tile
            // entries point into m_copyArea, which stays unchanged until m_pending is 0 again.
            std::memcpy(m_copyArea.data(), m_scanArea.data(), static_cast<size_t>(m_tileRowBytes));
            prepareTileArray(m_copyArea.data());
            m_pending = m_tilesPerRow;
            expected -= m_tilesPerRow;
            // Set together with m_pending, so the encoders finish this last row and then return
            // instead of waiting for another.
            if (expected <= 0)
                m_finished = true;
            m_removeDataCond.broadcast();
        }
        if (!stopped && expected > 0)
            throw static_cast<int>(ZE_RASTER_INVALID_DATA);
    } catch (...) {
        stopThreads();
        throw;
    }
    // The last row is being encoded: no more rows come.
    m_mutex.lock();
    m_finished = true;
    m_removeDataCond.broadcast();
    m_mutex.unlock();
    // All encoders must be done before the final mark is set, or a tile could still be added after
    // the last buffer has gone.
    for (int i = 0; i < m_encodersStarted; ++i)
        m_encoders[static_cast<size_t>(i)].m_thread.join();
    m_encodersStarted = 0;
    ZelRasterBuffer* b = m_buffer;
    b->m_mutex.lock();
    // A buffer that is still full goes out as an ordinary one first; the final mark is set
    // afterwards.
    waitForRoom();
    if (m_firstError == 0 && b->m_status[0] != 0)
        m_firstError = b->m_status[0];
    if (m_firstError == 0 && m_encoderError != 0)
        m_firstError = m_encoderError;
    b->m_status[1] = 1;
    b->m_sendCond.signal();
    b->m_mutex.unlock();
    m_sendThread.join();
    m_sendStarted = false;
    if (m_firstError == 0 && m_encoderError != 0)
        m_firstError = m_encoderError;
    // Errors from the other threads surface only here, after all joins, so the throw leaves no
    // thread running.
    if (m_firstError != 0)
        throw static_cast<int>(m_firstError);
    m_state = 0;
}

void ZelRasterInsert::writeTilesRawThreaded() {
    auto fn = reinterpret_cast<ZE_RASTER_CALLBACK>(m_attr->callback);
    ZelRasterBuffer* b = m_buffer;
    int failure = 0;
    try {
        // There are no encoders here: the tiles come finished, the caller's thread puts them into
        // the buffer and the send thread empties it.
        startSendThread();
        b->m_mutex.lock();
        waitForRoom();
        bool more = true;
        while (more && failure == 0 && !m_abort && m_firstError == 0) {
            void* tiles = nullptr;
            LONG count = 0;
            // The callback runs without the buffer's lock.
            b->m_mutex.unlock();
            const LONG r = fn(m_attr->callback_data, &tiles, &count, nullptr, nullptr);
            b->m_mutex.lock();
            if (r != 0) {
                // The lock is released before throwing, because the handler's stopThreads takes
                // the same mutex.
                b->m_mutex.unlock();
                throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Error in callback function",
                                   static_cast<int>(r));
            }
            if (count <= 0)
                break;
            if (count > m_tilesAcross || tiles == nullptr) {
                b->m_mutex.unlock();
                throwExtendedError(
                    ZE_RASTER_OPERATION_FAILED,
                    tiles == nullptr ? "Error in callback function" : "Too many tiles.", 0);
            }
            for (LONG i = 0; i < count && failure == 0; ++i) {
                ZE_RASTILEINFO t = static_cast<const ZE_RASTILEINFO*>(tiles)[i];
                if (t.band_id < 0 || t.band_id >= m_bandCount) {
                    b->m_mutex.unlock();
                    throwExtendedError(ZE_RASTER_OPERATION_FAILED, "Error in callback function", 0);
                }
                t.band_id = m_bands[static_cast<size_t>(t.band_id)].values[ZE_RASBAND_ID];
                for (;;) {
                    // Tested on every try, since waitForRoom also returns on an abort. Clearing
                    // more ends the tile loop and the callback loop together.
                    if (m_abort || m_firstError != 0) {
                        more = false;
                        break;
                    }
                    int rc = 0;
                    try {
                        rc = b->putTileRaw(&t, true);
                    } catch (int code) {
                        rc = code;
                    }
                    if (rc == 0)
                        break;
                    if (rc == ZE_RASBUF_FULL && b->m_status[2] > 0) {
                        b->m_sendCond.signal();
                        b->m_mutex.unlock();
                        b->m_mutex.lock();
                        waitForRoom();
                        continue;
                    }
                    // The tile cannot be stored. The code goes into m_status[0] for the send
                    // thread, and failure ends both loops, so no further tiles are requested.
                    failure =
                        rc == ZE_RASBUF_FULL ? static_cast<int>(ZE_RASTER_BUFFER_TOO_SMALL) : rc;
                    b->m_status[0] = failure;
                    b->m_full = false;
                    break;
                }
                if (!more)
                    break;
            }
        }
        // The final mark is set after success and failure alike; without it the send thread would
        // keep waiting and the join below would not return.
        b->m_status[1] = 1;
        b->m_sendCond.signal();
        b->m_mutex.unlock();
    } catch (...) {
        stopThreads();
        throw;
    }
    m_sendThread.join();
    m_sendStarted = false;
    // An error of the send thread takes precedence over a tile that could not be stored, and
    // m_state is cleared only when there was neither.
    if (m_firstError != 0)
        throw static_cast<int>(m_firstError);
    if (failure != 0)
        throw failure;
    m_state = 0;
}
