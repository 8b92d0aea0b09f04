// The band's tile grid, the tile object's buffers, codec, pixel moves,
// merges and statistics. See svr_rasbnd_util.h.
#include <cmath>
#include <cstring>

#include "ZelStatistics.h"
#include "rasbitmap.h"
#include "rascodec.h"
#include "svr_rasbnd_util.h"
#include "zelcheck.h"
#include "zelrecdefs.h"
#include "zelschema.h"

namespace {

// Maps envelopes to tile numbers, and moves tiles between their coded and decoded forms. The band
// view computes block rectangles from the record and caches them; a rectangle whose maximum lies
// below its minimum, as built from this value, means "not computed yet". The tile object takes its
// sizes and its per-pixel functions from the record in initialize, and makes its buffers and codec
// at the first decode or encode. Decoding leaves pixels and a current mask in the object, and the
// merges and statistics then work on these, so a decode or setDecodedData has to come first.
constexpr int64_t kStaleMin = INT64_MAX;

void makeStale(ENVELOPE& e) {
    e = ENVELOPE{kStaleMin, kStaleMin, 0, 0};
}

bool stale(const ENVELOPE& e) {
    return e.maxx < e.minx || e.maxy < e.miny;
}

void shiftLevels(ENVELOPE& e, long level) {
    // One bit at a time, because a single shift by the full width of the type or more is
    // undefined; this way a large level just ends at 0 or -1. Column 5 at level 2 becomes 5, 2, 1.
    for (long i = 0; i < level; ++i) {
        e.minx >>= 1;
        e.miny >>= 1;
        e.maxx >>= 1;
        e.maxy >>= 1;
    }
}

uint32_t flagsOf(const ZE_RASBANDINFO* b) {
    return static_cast<uint32_t>(b->values[ZE_RASBAND_FLAGS]);
}

} // namespace

// ---- ZelEnvelope -------------------------------------------------------------------------

ZelEnvelope::ZelEnvelope(const ENVELOPE* e)
    : minCol(static_cast<int32_t>(e->minx)), minRow(static_cast<int32_t>(e->miny)),
      maxCol(static_cast<int32_t>(e->maxx)), maxRow(static_cast<int32_t>(e->maxy)) {}

ZelEnvelope& ZelEnvelope::getByLevel(long k, ZelEnvelope& out) const {
    out = *this;
    // The default empty rectangle stays empty at every level: its maximum of -1 shifts to -1 again
    // while its minimum stays 0.
    for (long i = 0; i < k; ++i) {
        out.minCol >>= 1;
        out.minRow >>= 1;
        out.maxCol >>= 1;
        out.maxRow >>= 1;
    }
    return out;
}

ZelEnvelope& ZelEnvelope::getBoundingSquare(ZelEnvelope& out) const {
    // In 64 bits, since adding 1 to the largest 32-bit number would overflow. A maximum column of
    // 5 and row of 2 give n = 6, so s runs 1, 2, 4, 8 and the square is (0, 0, 7, 7).
    const int64_t n = int64_t(maxCol > maxRow ? maxCol : maxRow) + 1;
    int64_t s = 1;
    while (s < n)
        s <<= 1;
    out = ZelEnvelope(0, 0, static_cast<int32_t>(s - 1), static_cast<int32_t>(s - 1));
    return out;
}

bool ZelEnvelope::disjoint(const ZelEnvelope& e) const {
    // Both ends belong to the rectangle, so two that share just one column and one row are not
    // disjoint.
    return e.maxCol < minCol || maxCol < e.minCol || e.maxRow < minRow || maxRow < e.minRow;
}

bool ZelEnvelope::contains(long col, long row) const {
    return minCol <= col && col <= maxCol && minRow <= row && row <= maxRow;
}

// ---- ZelRasterBand -----------------------------------------------------------------------

ZelRasterBand::ZelRasterBand() {
    makeStale(m_bandBlocks);
    makeStale(m_envelopeBlocks);
    m_levelBlocks = m_envelopeLevelBlocks = ENVELOPE{0, 0, -1, -1};
}

ZelRasterBand::ZelRasterBand(ZE_RASBANDINFO* record) : ZelRasterBand() {
    m_record = record;
}

// Must be called again whenever another record is to be used: the cached block rectangles are tied
// to the record they were computed from.
void ZelRasterBand::setHandle(ZE_RASBANDINFO* record) {
    m_record = record;
    makeStale(m_bandBlocks);
    makeStale(m_envelopeBlocks);
}

// Needs a bound record. The envelope may be any one, but origin, cell size and block size are the
// band's, so the result is in the band's own block numbers.
void ZelRasterBand::blocksOf(const ZE_ENVELOPE& e, ENVELOPE& out) const {
    const ZE_RASBANDINFO* b = m_record;
    const int32_t w = b->values[ZE_RASBAND_WIDTH], h = b->values[ZE_RASBAND_HEIGHT];
    // A band of one pixel across or down has no cell size in that direction:
    // its cell is taken as the whole extent (or 1 for an empty one).
    const ZE_ENVELOPE& x = b->envelope;
    // The extent runs from the first pixel's centre to the last one's, hence w - 1 steps: 101
    // pixels over 0 to 100 make a cell of 1.0.
    double cw = w > 1 ? (x.maxx - x.minx) / (w - 1) : 1.0;
    double ch = h > 1 ? (x.maxy - x.miny) / (h - 1) : 1.0;
    // Written as a negation so that a NaN is replaced too, along with zero and negative sizes.
    if (!(cw > 0))
        cw = 1.0;
    if (!(ch > 0))
        ch = 1.0;
    ZE_INT64 c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // A block size of zero or less counts as 1, which keeps it usable as a divisor.
    const int32_t bw =
        b->values[ZE_RASBAND_BLOCK_WIDTH] > 0 ? b->values[ZE_RASBAND_BLOCK_WIDTH] : 1;
    const int32_t bh =
        b->values[ZE_RASBAND_BLOCK_HEIGHT] > 0 ? b->values[ZE_RASBAND_BLOCK_HEIGHT] : 1;
    ZES_get_block_extent(&e, b->origin_x, b->origin_y, cw, ch, bw, bh, &c0, &r0, &c1, &r1);
    out = ENVELOPE{c0, r0, c1, r1};
}

// The returned pointer leads into this object, and a later call after setHandle overwrites what it
// shows.
const ENVELOPE* ZelRasterBand::getBlockExtent() {
    if (!stale(m_bandBlocks))
        return &m_bandBlocks;
    const ZE_RASBANDINFO* b = m_record;
    const ZE_ENVELOPE& e = b->envelope;
    const int32_t w = b->values[ZE_RASBAND_WIDTH], h = b->values[ZE_RASBAND_HEIGHT];
    const int32_t bw =
        b->values[ZE_RASBAND_BLOCK_WIDTH] > 0 ? b->values[ZE_RASBAND_BLOCK_WIDTH] : 1;
    const int32_t bh =
        b->values[ZE_RASBAND_BLOCK_HEIGHT] > 0 ? b->values[ZE_RASBAND_BLOCK_HEIGHT] : 1;
    // A record without a valid envelope gets its grid from the pixel size alone, starting at block
    // 0: 1000 pixels in blocks of 128 give columns 0 to 999 / 128 = 7. The origin block is left as
    // it is.
    if (e.minx > e.maxx || e.miny > e.maxy) {
        m_bandBlocks = ENVELOPE{0, 0, (w - 1) / bw, (h - 1) / bh};
        return &m_bandBlocks;
    }
    blocksOf(e, m_bandBlocks);
    // Without a fixed origin the band's own upper left block becomes the origin, so its level
    // rectangles start at 0. With the flag set the origin block is not touched.
    if ((flagsOf(b) & ZEL_BAND_FIXED_ORIGIN) == 0) {
        m_originColumn = m_bandBlocks.minx;
        m_originRow = m_bandBlocks.miny;
    }
    return &m_bandBlocks;
}

const ENVELOPE* ZelRasterBand::getBlockExtent(const ZE_ENVELOPE& envelope, bool force) {
    // The cache does not remember which envelope it was made for, so a caller with a new envelope
    // has to pass force.
    if (!force && !stale(m_envelopeBlocks))
        return &m_envelopeBlocks;
    blocksOf(envelope, m_envelopeBlocks);
    return &m_envelopeBlocks;
}

long ZelRasterBand::getMaxLevel() const {
    // The level sits in the upper 16 bits of the flags word; flagsOf makes it unsigned, so the
    // shift brings in no sign bits.
    return static_cast<long>(flagsOf(m_record) >> 16);
}

const ENVELOPE* ZelRasterBand::getBlockExtentByLevel(long level) {
    // Run first for its effects: it fills m_bandBlocks and may set the origin block, and both are
    // used in the next statement.
    getBlockExtent();
    // The origin is subtracted before the shift, as the levels halve numbers counted from the
    // origin: with origin 3, block 5 is tile 2 and lands in tile 1 at level 1, while 5 >> 1 would
    // be 2.
    m_levelBlocks = ENVELOPE{m_bandBlocks.minx - m_originColumn, m_bandBlocks.miny - m_originRow,
                             m_bandBlocks.maxx - m_originColumn, m_bandBlocks.maxy - m_originRow};
    shiftLevels(m_levelBlocks, level);
    return &m_levelBlocks;
}

const ENVELOPE* ZelRasterBand::getBlockExtentByLevel(const ZE_ENVELOPE& envelope, long level) {
    getBlockExtent();
    // Forced, because the cached rectangle may belong to another envelope.
    getBlockExtent(envelope, true);
    int64_t rc = 0, rr = 0;
    // When the grid is free, or the envelope reaches beyond a fixed origin, numbers are counted
    // from the corner that covers both band and envelope. Otherwise block numbers are used
    // unchanged. For a band starting at column 5 and an envelope over 3 to 8, rc is 3, the columns
    // become 0 to 5, and 0 to 2 at level 1.
    if ((flagsOf(m_record) & ZEL_BAND_FIXED_ORIGIN) == 0 || isOriginMoved(envelope)) {
        rc = m_envelopeBlocks.minx < m_bandBlocks.minx ? m_envelopeBlocks.minx : m_bandBlocks.minx;
        rr = m_envelopeBlocks.miny < m_bandBlocks.miny ? m_envelopeBlocks.miny : m_bandBlocks.miny;
    }
    m_envelopeLevelBlocks = ENVELOPE{m_envelopeBlocks.minx - rc, m_envelopeBlocks.miny - rr,
                                     m_envelopeBlocks.maxx - rc, m_envelopeBlocks.maxy - rr};
    shiftLevels(m_envelopeLevelBlocks, level);
    return &m_envelopeLevelBlocks;
}

bool ZelRasterBand::checkCompressionType() const {
    return raspix::compression(static_cast<ULONG>(m_record->values[ZE_RASBAND_TYPES])) <= 6;
}

// Null for a type code outside the list, so callers have to test the result, as the statistics
// methods do with m_read.
ZelPixelReadFn ZelRasterBand::getReadPixelFunc() const {
    switch (raspix::pixelType(static_cast<ULONG>(m_record->values[ZE_RASBAND_TYPES]))) {
    case ZEL_PIXEL_1BIT:
        return ZES_pixel_read_1bit;
    case ZEL_PIXEL_4BIT:
        return ZES_pixel_read_4bit;
    case ZEL_PIXEL_UINT8:
        return ZES_pixel_read_uchar;
    case ZEL_PIXEL_INT8:
        return ZES_pixel_read_char;
    case ZEL_PIXEL_UINT16:
        return ZES_pixel_read_ushort;
    case ZEL_PIXEL_INT16:
        return ZES_pixel_read_short;
    case ZEL_PIXEL_UINT32:
        return ZES_pixel_read_ulong;
    case ZEL_PIXEL_INT32:
        return ZES_pixel_read_long;
    case ZEL_PIXEL_FLOAT32:
        return ZES_pixel_read_float;
    case ZEL_PIXEL_FLOAT64:
        return ZES_pixel_read_double;
    default:
        return nullptr;
    }
}

ZelPixelWriteFn ZelRasterBand::getWritePixelFunc() const {
    switch (raspix::pixelType(static_cast<ULONG>(m_record->values[ZE_RASBAND_TYPES]))) {
    case ZEL_PIXEL_1BIT:
        return ZES_pixel_write_1bit;
    case ZEL_PIXEL_4BIT:
        return ZES_pixel_write_4bit;
    case ZEL_PIXEL_UINT8:
        return ZES_pixel_write_uchar;
    case ZEL_PIXEL_INT8:
        return ZES_pixel_write_char;
    case ZEL_PIXEL_UINT16:
        return ZES_pixel_write_ushort;
    case ZEL_PIXEL_INT16:
        return ZES_pixel_write_short;
    case ZEL_PIXEL_UINT32:
        return ZES_pixel_write_ulong;
    case ZEL_PIXEL_INT32:
        return ZES_pixel_write_long;
    case ZEL_PIXEL_FLOAT32:
        return ZES_pixel_write_float;
    case ZEL_PIXEL_FLOAT64:
        return ZES_pixel_write_double;
    default:
        return nullptr;
    }
}

ZE_ENVELOPE ZelRasterBand::unions(const ZE_ENVELOPE& e) const {
    const ZE_ENVELOPE& b = m_record->envelope;
    return ZE_ENVELOPE{b.minx < e.minx ? b.minx : e.minx, b.miny < e.miny ? b.miny : e.miny,
                       b.maxx > e.maxx ? b.maxx : e.maxx, b.maxy > e.maxy ? b.maxy : e.maxy};
}

// Envelopes that do not meet give a minimum above the maximum, not a special value: 0 to 10
// against 20 to 30 yields 20 to 10. The caller has to check for that.
ZE_ENVELOPE ZelRasterBand::intersects(const ZE_ENVELOPE& e) const {
    const ZE_ENVELOPE& b = m_record->envelope;
    return ZE_ENVELOPE{b.minx > e.minx ? b.minx : e.minx, b.miny > e.miny ? b.miny : e.miny,
                       b.maxx < e.maxx ? b.maxx : e.maxx, b.maxy < e.maxy ? b.maxy : e.maxy};
}

// Compares with the upper left corner: y grows upward while block rows count downward, so it is
// maxy that can pass above the origin.
bool ZelRasterBand::isOriginMoved(const ZE_ENVELOPE& e) const {
    if (ZES_lfloat_compare(e.minx, m_record->origin_x) < 0)
        return true;
    return ZES_lfloat_compare(e.maxy, m_record->origin_y) > 0;
}

// ---- tarnex::ZelRasterTile ---------------------------------------------------------------

namespace tarnex {

ZelRasterTile::ZelRasterTile(ZelRasterBand& band, ZE_ERRLOG* log) : ZelRasterTile(&band, log) {}

// The pixel functions come from the band view, since initialize does not set them. The record is
// read here, so the band must already have its handle.
ZelRasterTile::ZelRasterTile(ZelRasterBand* band, ZE_ERRLOG* log) : m_errlog(log) {
    m_read = band->getReadPixelFunc();
    m_write = band->getWritePixelFunc();
    initialize(*band->handle());
}

// m_read and m_write stay null here, so getHistogram does nothing, and calculateStats for one band
// only handles 8-bit tiles that have a histogram and no mask.
ZelRasterTile::ZelRasterTile(const ZE_RASBANDINFO& record, ZE_ERRLOG* log) : m_errlog(log) {
    initialize(record);
}

// m_currentMask needs no release of its own, as attachMask only points it at m_decodeMask.
ZelRasterTile::~ZelRasterTile() {
    ZES_raster_bitmap_destroy(m_decodeMask, 0);
    ZES_raster_bitmap_destroy(m_outputMask, 0);
    delete m_codec;
}

// Has to run before decoderInit and encoderInit, which size their buffers from these numbers once
// and do not look at them again.
void ZelRasterTile::initialize(const ZE_RASBANDINFO& r) {
    m_width = r.values[ZE_RASBAND_BLOCK_WIDTH];
    m_height = r.values[ZE_RASBAND_BLOCK_HEIGHT];
    m_pixelCount = m_width * m_height;
    m_typeWord = static_cast<uint32_t>(r.values[ZE_RASBAND_TYPES]);
    m_compression = raspix::compression(m_typeWord);
    m_pixelType = raspix::pixelType(m_typeWord);
    // The type code starts at bit 16 and holds eight times the bits of a pixel, plus a small
    // number for the kind, so a shift by 16 + 3 gives the bits: 129 (signed 16-bit) / 8 = 16.
    m_bitsPerPixel = static_cast<int32_t>(m_typeWord >> 19);
    // With this interleave one pixel holds three samples side by side, so 8 bits become 24 and the
    // three-byte moves are chosen below.
    if (raspix::interleave(m_typeWord) == 1)
        m_bitsPerPixel *= 3;
    // Multiplied in 64 bits, as pixels times bits can pass the 32-bit range before the division. A
    // tile of 128 x 128 at 24 bits has 49152 data bytes, 2048 mask bytes and 51200 tile bytes.
    m_dataBytes = static_cast<int32_t>((int64_t(m_pixelCount) * m_bitsPerPixel + 7) / 8);
    m_maskBytes = (m_pixelCount + 7) / 8;
    m_tileBytes = m_dataBytes + m_maskBytes;
    // A compressed band's coded tile may be longer than its pixels (a small
    // JPEG tile with its tables): every road that codes, reads or stores one
    // keeps the coders' margin, as the client's do.
    m_zipSize = static_cast<int32_t>(m_compression != 0 ? codedTileRoom(m_tileBytes)
                                                        : safeZipBufSize(m_tileBytes));
    switch (static_cast<uint32_t>(r.values[ZE_RASBAND_FLAGS]) & ZEL_BAND_METHOD_MASK) {
    case 1:
        m_method = &ZelRasterTile::interpolateNearest;
        break;
    case 2:
        m_method = &ZelRasterTile::interpolateBilinear;
        break;
    case 3:
        m_method = &ZelRasterTile::interpolateBicubic;
        break;
    default:
        break;
    }
    // Filling is the default, so setMergeMode must be called after initialize, not before.
    m_merge = &ZelRasterTile::mergeRegular;
    m_copyPixel = nullptr;
    m_clearPixel = nullptr;
    switch (m_bitsPerPixel) {
    case 1:
        m_copyPixel = &ZelRasterTile::copyPixel_1bit;
        m_clearPixel = &ZelRasterTile::clearPixel_1bit;
        break;
    case 4:
        m_copyPixel = &ZelRasterTile::copyPixel_4bit;
        m_clearPixel = &ZelRasterTile::clearPixel_4bit;
        break;
    case 8:
        m_copyPixel = &ZelRasterTile::copyPixel_1byte;
        m_clearPixel = &ZelRasterTile::clearPixel_1byte;
        break;
    case 16:
        m_copyPixel = &ZelRasterTile::copyPixel_2byte;
        m_clearPixel = &ZelRasterTile::clearPixel_2byte;
        break;
    case 24:
        m_copyPixel = &ZelRasterTile::copyPixel_3byte;
        m_clearPixel = &ZelRasterTile::clearPixel_3byte;
        break;
    case 32:
        m_copyPixel = &ZelRasterTile::copyPixel_4byte;
        m_clearPixel = &ZelRasterTile::clearPixel_4byte;
        break;
    case 64:
        m_copyPixel = &ZelRasterTile::copyPixel_8byte;
        m_clearPixel = &ZelRasterTile::clearPixel_8byte;
        break;
    default:
        break;
    }
}

// Grows by a thousandth plus a fixed part, so that even tiny tiles get spare room: 51200 bytes
// give 51263 + 20 = 51283.
long ZelRasterTile::safeZipBufSize(long n) {
    return static_cast<long>(static_cast<double>(n) * 1.001 + 12.5) + 20;
}

void ZelRasterTile::decoderInit() {
    if (m_pixels != nullptr)
        return;
    // A compressed band gets two tiles in one buffer: the first holds the decoded pixels and mask,
    // the second is the codec's work area.
    const int size = m_compression != 0 ? 2 * m_tileBytes : m_tileBytes;
    try {
        m_pixels = m_pixelBuffer.alloc(size > 0 ? size : 1);
    } catch (int) {
        throw int(ZE_OUT_OF_SVMEM);
    }
    m_work = m_compression != 0 ? m_pixels + m_tileBytes : nullptr;
    if (m_codec == nullptr)
        m_codec = new RasterCodec(m_errlog);
    if (m_decodeMask == nullptr) {
        // The bitmap header does not get bits of its own: they lie in the pixel buffer right
        // behind the data bytes, where a decoded tile carries its mask.
        m_decodeMask = ZES_raster_bitmap_create(m_width, m_height, m_pixels + m_dataBytes, 0, 0);
        if (m_decodeMask == nullptr)
            throw int(ZE_OUT_OF_SVMEM);
    }
}

void ZelRasterTile::encoderInit() {
    if (m_encoded != nullptr)
        return;
    // For a compressed band: 4 leading bytes, one coded tile, then a work area of the same size.
    // Otherwise only the 4 bytes and the plain tile.
    const int size = m_compression != 0 ? 2 * m_zipSize + 4 : m_tileBytes + 4;
    try {
        m_encoded = m_encodeBuffer.alloc(size);
    } catch (int) {
        throw int(ZE_OUT_OF_SVMEM);
    }
    if (m_codec == nullptr)
        m_codec = new RasterCodec(m_errlog);
}

// Derives the mask from the length alone. Any length other than tile bytes or data bytes is
// refused, so later loops can rely on a full tile of pixels.
void ZelRasterTile::attachMask(long length) {
    m_currentMask = nullptr;
    if (length == m_tileBytes && m_maskBytes > 0) {
        // Set again on each call, so the header points at this object's own mask bytes even if its
        // bits were moved in between.
        m_decodeMask->bits = m_pixels + m_dataBytes;
        m_currentMask = m_decodeMask;
    } else if (length != m_dataBytes) {
        throw int(ZE_FAILURE);
    }
}

unsigned char* ZelRasterTile::decode(const unsigned char* encoded, long& length,
                                     _RasterBitMapRec** mask) {
    decoderInit();
    // Dropped before the codec runs, so that a throw does not leave the mask of the previous tile
    // in force.
    m_currentMask = nullptr;
    m_codec->decode(m_pixels, encoded, length, m_pixelCount, m_tileBytes, m_dataBytes, m_typeWord,
                    m_work, m_work != nullptr ? m_tileBytes : 0);
    attachMask(length);
    if (mask != nullptr)
        *mask = m_currentMask;
    return m_pixels;
}

_RasterBitMapRec* ZelRasterTile::setDecodedData(const unsigned char* decoded, long length,
                                                _RasterBitMapRec** mask) {
    decoderInit();
    m_currentMask = nullptr;
    // Tested before the copy, as the buffer is only certain to hold tile bytes; attachMask then
    // checks the exact form.
    if (length < 0 || length > m_tileBytes)
        throw int(ZE_FAILURE);
    std::memcpy(m_pixels, decoded, static_cast<size_t>(length));
    attachMask(length);
    if (mask != nullptr)
        *mask = m_currentMask;
    return m_currentMask;
}

// Leaves m_pixels' decoded tile and the current mask alone, but shares the work area, so it still
// needs decoderInit.
long ZelRasterTile::decode(const unsigned char* encoded, long length, unsigned char* target) {
    decoderInit();
    m_codec->decode(target, encoded, length, m_pixelCount, m_tileBytes, m_dataBytes, m_typeWord,
                    m_work, m_work != nullptr ? m_tileBytes : 0);
    if (length != m_dataBytes && length != m_tileBytes)
        throw int(ZE_FAILURE);
    return length;
}

long ZelRasterTile::encode(const unsigned char* pixels, long length, long quality) {
    encoderInit();
    // The first four bytes of the buffer stay free for the caller.
    return encode(pixels, length, quality, m_encoded + 4);
}

long ZelRasterTile::encode(const unsigned char* pixels, long length, long quality,
                           unsigned char* target) {
    encoderInit();
    // The work area lies behind the 4 bytes and the coded tile, so it does not overlap the default
    // target.
    unsigned char* work = m_compression != 0 ? m_encoded + m_zipSize + 4 : nullptr;
    m_codec->encode(target, pixels, length, m_pixelCount, m_dataBytes, m_typeWord, m_width,
                    m_height, quality, work, work != nullptr ? m_zipSize : 0);
    return length;
}

// ---- Pixel moves -------------------------------------------------------------------------

void ZelRasterTile::copyPixel_1bit(unsigned char* t, const unsigned char* s, long i) {
    // Pixel 10 is in byte 1 under the mask 128 >> 2 = 32; the other seven pixels of the byte are
    // kept.
    const unsigned char m = static_cast<unsigned char>(128u >> (i % 8));
    t[i / 8] = (s[i / 8] & m) ? (t[i / 8] | m) : (t[i / 8] & ~m);
}
void ZelRasterTile::copyPixel_4bit(unsigned char* t, const unsigned char* s, long i) {
    // Even pixels use the high half of the byte. Pixel 5 is the low half of byte 2.
    const unsigned char m = (i % 2 == 0) ? 0xF0 : 0x0F;
    t[i / 2] = static_cast<unsigned char>((t[i / 2] & ~m) | (s[i / 2] & m));
}
void ZelRasterTile::copyPixel_1byte(unsigned char* t, const unsigned char* s, long i) {
    t[i] = s[i];
}
void ZelRasterTile::copyPixel_2byte(unsigned char* t, const unsigned char* s, long i) {
    std::memcpy(t + 2 * i, s + 2 * i, 2);
}
void ZelRasterTile::copyPixel_3byte(unsigned char* t, const unsigned char* s, long i) {
    std::memcpy(t + 3 * i, s + 3 * i, 3);
}
void ZelRasterTile::copyPixel_4byte(unsigned char* t, const unsigned char* s, long i) {
    std::memcpy(t + 4 * i, s + 4 * i, 4);
}
void ZelRasterTile::copyPixel_8byte(unsigned char* t, const unsigned char* s, long i) {
    std::memcpy(t + 8 * i, s + 8 * i, 8);
}
void ZelRasterTile::clearPixel_1bit(unsigned char* t, long i) {
    t[i / 8] &= static_cast<unsigned char>(~(128u >> (i % 8)));
}
void ZelRasterTile::clearPixel_4bit(unsigned char* t, long i) {
    t[i / 2] &= (i % 2 == 0) ? 0x0F : 0xF0;
}
void ZelRasterTile::clearPixel_1byte(unsigned char* t, long i) {
    t[i] = 0;
}
void ZelRasterTile::clearPixel_2byte(unsigned char* t, long i) {
    std::memset(t + 2 * i, 0, 2);
}
void ZelRasterTile::clearPixel_3byte(unsigned char* t, long i) {
    std::memset(t + 3 * i, 0, 3);
}
void ZelRasterTile::clearPixel_4byte(unsigned char* t, long i) {
    std::memset(t + 4 * i, 0, 4);
}
void ZelRasterTile::clearPixel_8byte(unsigned char* t, long i) {
    std::memset(t + 8 * i, 0, 8);
}

// ---- Merges ------------------------------------------------------------------------------

namespace {

inline bool bitOf(const unsigned char* bits, long i) {
    return (bits[i / 8] & (128u >> (i % 8))) != 0;
}
inline void setBit(unsigned char* bits, long i, bool on) {
    const unsigned char m = static_cast<unsigned char>(128u >> (i % 8));
    bits[i / 8] = on ? (bits[i / 8] | m) : (bits[i / 8] & ~m);
}

} // namespace

bool ZelRasterTile::masked(const _RasterBitMapRec* m, long i) const {
    // True means the pixel is to be skipped. Without a mask no pixel is.
    return m != nullptr && !bitOf(m->bits, i);
}

void ZelRasterTile::setMergeMode(long mode) {
    m_merge = mode == 2 ? &ZelRasterTile::mergeDelete : &ZelRasterTile::mergeRegular;
}

void ZelRasterTile::merge(const unsigned char* stored, _RasterBitMapRec* stored_mask,
                          long& length) {
    if (m_merge != nullptr)
        (this->*m_merge)(stored, stored_mask, length);
}

// The new tile wins wherever it has a valid pixel, and stored pixels only fill its gaps. The
// result is built in m_pixels, and length tells the caller whether a mask still belongs to it.
void ZelRasterTile::mergeRegular(const unsigned char* stored, _RasterBitMapRec* stored_mask,
                                 long& length) {
    length = m_dataBytes;
    if (m_currentMask == nullptr || m_copyPixel == nullptr)
        return;
    unsigned char* in = m_currentMask->bits;
    if (stored_mask != nullptr) {
        // A pixel that is invalid on both sides stays invalid. Each copied one is marked valid at
        // once, so the check after the loop sees the merged mask.
        for (long i = 0; i < m_pixelCount; ++i)
            if (!bitOf(in, i) && bitOf(stored_mask->bits, i)) {
                (this->*m_copyPixel)(m_pixels, stored, i);
                setBit(in, i, true);
            }
        if (!ZES_raster_bitmap_is_full(m_currentMask))
            length = m_tileBytes;
        return;
    }
    // A stored tile without a mask is valid everywhere, so all gaps get filled and length remains
    // data bytes. The mask bits are not updated on this path.
    for (long i = 0; i < m_pixelCount; ++i)
        if (!bitOf(in, i))
            (this->*m_copyPixel)(m_pixels, stored, i);
}

// Here the new tile serves only through its mask: a clear bit deletes the stored pixel at that
// place. Note that the stored mask passed in is changed as well.
void ZelRasterTile::mergeDelete(const unsigned char* stored, _RasterBitMapRec* stored_mask,
                                long& length) {
    if (m_currentMask == nullptr || m_clearPixel == nullptr) {
        length = m_dataBytes;
        return;
    }
    // Copies only the data bytes. The incoming mask lies right behind them in the same buffer and
    // is still read by the loops below.
    std::memcpy(m_pixels, stored, static_cast<size_t>(m_dataBytes));
    length = m_tileBytes;
    const unsigned char* in = m_currentMask->bits;
    if (stored_mask != nullptr) {
        for (long i = 0; i < m_pixelCount; ++i)
            if (!bitOf(in, i)) {
                (this->*m_clearPixel)(m_pixels, i);
                setBit(stored_mask->bits, i, false);
            }
        // With no valid pixel left, length 0 reports that there is no tile. Otherwise the reduced
        // mask replaces the incoming one, and only now, since the loop was reading that one.
        if (ZES_raster_bitmap_is_empty(stored_mask))
            length = 0;
        else
            std::memcpy(m_pixels + m_dataBytes, stored_mask->bits,
                        static_cast<size_t>(m_maskBytes));
        return;
    }
    // The stored tile was valid everywhere, so the incoming mask, already in place behind the
    // pixels, is exactly the mask of what remains.
    for (long i = 0; i < m_pixelCount; ++i)
        if (!bitOf(in, i))
            (this->*m_clearPixel)(m_pixels, i);
}

// ---- Statistics --------------------------------------------------------------------------

void ZelRasterTile::calculateStats(ZelStatistics* s1, ZelStatistics* s2, ZelStatistics* s3,
                                   double* h1, double* h2, double* h3) {
    ZelStatistics* s[3] = {s1, s2, s3};
    double* h[3] = {h1, h2, h3};
    const bool sign = m_pixelType == ZEL_PIXEL_INT8;
    for (long i = 0; i < m_pixelCount; ++i) {
        if (masked(m_currentMask, i))
            continue;
        for (int k = 0; k < 3; ++k) {
            const unsigned char byte = m_pixels[3 * i + k];
            const long v = sign ? static_cast<long>(static_cast<signed char>(byte)) : long(byte);
            // Signed samples are shifted by 128 so that -128 to 127 use bins 0 to 255. Each
            // histogram therefore needs 256 bins.
            h[k][sign ? v + 128 : v] += 1.0;
            s[k]->add(v);
        }
    }
}

// Adds to what stats and histogram already hold, so calling it tile after tile gives the totals of
// the band. The first two loops spare unmasked 8-bit tiles the mask test and the call through
// m_read.
void ZelRasterTile::calculateStats(ZelStatistics* stats, double* histogram) {
    if (m_currentMask == nullptr && m_pixelType == ZEL_PIXEL_INT8 && histogram != nullptr) {
        for (long i = 0; i < m_pixelCount; ++i) {
            const long v = static_cast<signed char>(m_pixels[i]);
            stats->add(v);
            histogram[v + 128] += 1.0;
        }
        return;
    }
    if (m_currentMask == nullptr && m_pixelType == ZEL_PIXEL_UINT8 && histogram != nullptr) {
        for (long i = 0; i < m_pixelCount; ++i) {
            const long v = m_pixels[i];
            stats->add(v);
            histogram[v] += 1.0;
        }
        return;
    }
    if (m_read == nullptr)
        return;
    for (long i = 0; i < m_pixelCount; ++i) {
        if (masked(m_currentMask, i))
            continue;
        double v = 0;
        m_read(m_pixels, i, &v);
        stats->add(v);
        if (histogram != nullptr) {
            const double x = m_pixelType == ZEL_PIXEL_INT8 ? v + 128.0 : v;
            // Only the low byte of the whole number picks the bin, which keeps the index within 0
            // to 255; a value of 300 is counted in bin 44.
            const int bin = static_cast<int16_t>(static_cast<int64_t>(x)) & 0xFF;
            histogram[bin] += 1.0;
        }
    }
}

// A second pass over the pixels: binCount, minimum and maximum must already be final in stats,
// because they decide the bin of each value.
void ZelRasterTile::getHistogram(ZelStatistics* stats, double* histogram,
                                 const double* boundaries) {
    if (m_read == nullptr || histogram == nullptr)
        return;
    const long n = stats->binCount;
    const double mn = stats->minimum, mx = stats->maximum;
    // Bins per unit of value. If all samples are equal this becomes infinite, which the isfinite
    // test further down catches.
    const double k = (1.0 / (mx - mn)) * static_cast<double>(n);
    for (long i = 0; i < m_pixelCount; ++i) {
        if (masked(m_currentMask, i))
            continue;
        double v = 0;
        m_read(m_pixels, i, &v);
        long bin = -1;
        switch (stats->binFunction) {
        case 2:
            bin = static_cast<int16_t>(static_cast<int64_t>(v - mn)) & 0xFF;
            // Values beyond the last bin are left out here, not gathered in it as with functions 3
            // and 4.
            if (bin >= n)
                bin = -1;
            break;
        case 5:
            if (boundaries == nullptr || n < 2)
                break;
            // n bins have n - 1 ascending limits, and a value equal to a limit belongs to the bin
            // above it. With limits 10, 20, 30, a 5 goes to bin 0, a 20 to bin 2 and a 35 to bin
            // 3.
            if (v >= boundaries[n - 2]) {
                bin = n - 1;
            } else {
                for (long j = 0; j < n - 1; ++j)
                    if (v < boundaries[j]) {
                        bin = j;
                        break;
                    }
            }
            break;
        case 3:
        case 4: {
            // Adding 1 makes the logarithm 0 at the minimum, so that function 4 starts in bin 0 as
            // function 3 does.
            const double x = stats->binFunction == 3
                                 ? (v - mn) * k
                                 : std::log(v + 1.0 - mn) * (k / 0.6931471805599453);
            bin = std::isfinite(x) ? static_cast<long>(x) : 0;
            if (bin < 0)
                bin = 0;
            // The maximum itself lands one past the end under function 3: with 0 to 200 in 10
            // bins, 100 gives 5, but 200 gives 10 and is moved to 9.
            if (bin >= n)
                bin = n - 1;
            break;
        }
        default:
            break;
        }
        // Values without a bin still carry -1, as do those of an unknown bin function, and are not
        // counted.
        if (bin >= 0 && bin < n)
            histogram[bin] += 1.0;
    }
}

} // namespace tarnex
