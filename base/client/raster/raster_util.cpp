// The raster operation base: the check of a row's raster attribute, the
// exchange after the row (attribute, band list, tile buffers and their
// acknowledgements, the end of a failed exchange) and the place of the
// image in the band's tile grid.
#include <climits>
#include <cstdio>
#include <cstring>

#include "rasbnd_util.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"
#include "zelstream_int.h"

namespace {

// Carries a row's raster from the client to the server and works out where the image lies in the
// server's tile grid. RasterOperation_check validates the attribute; RasterOperation_run picks an
// insert or update operation, runs it and, if it throws, closes the exchange. Within an operation
// the attribute is written first, then the band list is read, and tile sizes, interleave and
// offsets are derived from that list. Buffers follow, each acknowledged before the next goes out.
// Failures travel as thrown int codes, and m_state records how far the exchange has come, which
// decides what close still has to send and read.
enum : ULONG {
    kOriginSetFlag = 0x2,
    kCallerInterleaveShift = 3,
    kStoredInterleaveShift = 5,
};

// A server sends at most this many bands for one raster.
const LONG kOpMostBands = 65535;
// The bytes of one row of tiles the pipelines hold at most.
const long long kOpMostRowBytes = 1LL << 30;

// An envelope with a minimum above its maximum counts as not set; a single point counts as set.
bool extentSet(const ZE_ENVELOPE& e) {
    return e.minx <= e.maxx && e.miny <= e.maxy;
}

// The extent runs from the centre of the first pixel to the centre of the last, so 10 pixels from
// 0 to 90 are 10 apart. A single pixel has no spacing and gives 0 instead of a division by zero.
LFLOAT cellSize(LFLOAT low, LFLOAT high, LONG pixels) {
    return pixels > 1 ? (high - low) / (pixels - 1) : 0;
}

// The % operator keeps the sign of its left operand, so a negative remainder is moved up: -5 in
// tiles of 128 gives 123, and -128 gives 0. The size must be positive.
int modInto(long long v, int size) {
    long long m = v % size;
    return static_cast<int>(m < 0 ? m + size : m);
}

int clampInt(ZE_INT64 v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

} // namespace

ZelRasterOperation::ZelRasterOperation(_ZE_StreamRecord* stream, bool threaded)
    : m_stream(stream), m_channel(stream->connection->channel), m_buffer(nullptr),
      m_peerRelease(CH_get_release(stream->connection->channel)), m_threaded(threaded) {
    // Without a raster buffer on the stream m_buffer stays null, and sendBuffer then fails with
    // ZE_RASTER_BUFFER_TOO_SMALL.
    if (stream->raster_buffer != nullptr)
        m_buffer = static_cast<ZelRasterBuffer*>(stream->raster_buffer->raster);
}

ZelRasterOperation::~ZelRasterOperation() = default;

void ZelRasterOperation::run() {
    writeRasterAttr();
}

ULONG ZelRasterOperation::streamKind() const {
    return m_stream->operation;
}

// More than a test: it also stores the first raster column that holds a value in m_columnIndex,
// m_value and m_attr. check and writeRasterAttr read m_attr, so they may run only after this has
// returned false.
bool ZelRasterOperation::isRasterValueNull() {
    const STREAM_ROW& row = m_stream->row;
    for (SHORT i = 0; row.column_defs != nullptr && i < row.num_columns; ++i) {
        if (row.column_defs[i].zel_type != ZE_RASTER_TYPE || row.indicators[i] != ZE_IND_PRESENT)
            continue;
        m_columnIndex = i;
        m_value = row.values[i];
        m_attr = static_cast<ZE_RASTERATTR*>(m_value);
        return false;
    }
    return true;
}

// Leaves the code and text in the stream's error record and throws the code, so it does not
// return. A detail of 0 is left out of the text, a null message keeps the text already there, and
// a long text is cut to fit.
void ZelRasterOperation::throwExtendedError(int code, const char* message, int detail) {
    ZE_ERRORW& e = m_stream->error;
    e.zel_error = code;
    if (message != nullptr) {
        char text[ZE_ERR_MSG2_LEN];
        if (detail != 0)
            std::snprintf(text, sizeof text, "%s (%d)", message, detail);
        else
            std::snprintf(text, sizeof text, "%s", message);
        size_t i = 0;
        // Going through unsigned char keeps characters above 127 from being sign-extended.
        for (; text[i] != 0 && i + 1 < ZE_ERR_MSG2_LEN; ++i)
            e.err_msg2[i] = static_cast<unsigned char>(text[i]);
        e.err_msg2[i] = 0;
    }
    throw code;
}

void ZelRasterOperation::check() {
    const char* const kInvalid = "Invalid ZE_RASTERATTR object.";
    const ZE_RASTERATTR* a = m_attr;
    if (ZES_rasterattr_ok(a) != 0 || a->input_mode == 0)
        throwExtendedError(ZE_INVALID_COLUMN_VALUE, kInvalid, 0);
    // Levels and interpolation go together: when levels are given, both are zero or both are not.
    // A max_level of 3 with interpolation 0 is refused.
    if (a->max_level_set != 0 && (a->max_level == 0) != (a->interpolation == 0))
        throwExtendedError(ZE_INVALID_COLUMN_VALUE, "Invalid interpolation type.", 0);
    const bool colormap = a->colormap_length > 0;
    if (colormap) {
        if (a->colormap == nullptr || a->bands != 1)
            throwExtendedError(ZE_INVALID_COLUMN_VALUE, "Invalid colormap data.", 0);
        // Pixels are indexes into the colormap here. Averaging indexes 10 and 20 would give 15,
        // whose colour need not have anything to do with either.
        if (a->max_level != 0 && a->interpolation != ZE_RASTER_INTERPOLATION_NEAREST)
            throwExtendedError(ZE_INVALID_COLUMN_VALUE,
                               "Must use nearest-neighbor interpolation when colormap is present.",
                               0);
    }
    // The low 16 bits are the kind of compression and the high 16 the quality: 75 * 65536 + 2 is
    // kind 2 at quality 75.
    const LONG compression = a->compression & 0xffff;
    // The division drops the low three bits of the pixel type, so 64 and 65 both give 8 bits, and
    // 128 and 129 give 16.
    const LONG depth = a->pixel_type / 8;
    // The JPEG codings: the engine's (2), the bare baseline stream (5) and
    // the JFIF file (6).
    const bool jpeg =
        compression == ZE_RASTER_COMPRESSION_JPEG || compression == 5 || compression == 6;
    if (jpeg && (depth != 8 || colormap))
        throwExtendedError(ZE_INVALID_COLUMN_VALUE,
                           "JPEG compression not allowed for this data source.", 0);
    if (compression == ZE_RASTER_COMPRESSION_JPEG2000 && ((depth != 8 && depth != 16) || colormap))
        throwExtendedError(ZE_INVALID_COLUMN_VALUE,
                           "JP2 compression not allowed for this data source.", 0);
    const ULONG kind = streamKind();
    if (a->import_mode != 0) {
        if (a->mosaic != 0)
            throwExtendedError(ZE_INVALID_COLUMN_VALUE,
                               "Can't perform mosaic operation during import.", 0);
        if (kind != STREAM_INSERT_ROW && kind != STREAM_UPDATE_ROW && kind != STREAM_UPDATE_TABLE)
            throwExtendedError(ZE_INVALID_COLUMN_VALUE,
                               "Import mode not supported in stream operation",
                               static_cast<int>(kind));
    }
    if (a->mosaic == ZE_RASTER_MOSAIC_DELETE && m_peerRelease <= 89999)
        throw static_cast<int>(ZE_IOMGR_NOT_AVAILABLE);
    if (a->mosaic != 0 && (a->flags & kOriginSetFlag) != 0)
        throw static_cast<int>(ZE_RASTER_ORIGIN_NOT_ALLOWED);
    const bool callback = a->callback != nullptr;
    const bool extent = extentSet(a->envelope);
    const bool image = a->image_width > 0 && a->image_height > 0;
    const bool described = image && a->pixel_type != 0 && a->bands > 0;
    const bool tilesSet = a->tile_width > 0 && a->tile_height > 0;
    const bool tilesKnown = a->tile_width >= 0 && a->tile_height >= 0;
    bool ok = false;
    if (kind == STREAM_INSERT_ROW) {
        // With a callback an insert needs tile sizes and a full description of the image. Without
        // one, the only form accepted is a 1 by 1 image with an extent.
        ok = callback ? tilesSet && described
                      : a->image_width == 1 && a->image_height == 1 && extent;
    } else if (a->max_level_set == 0) {
        // Tile sizes of zero pass here, but negative ones do not.
        ok = callback && tilesKnown && described;
    } else if (!callback) {
        // Without a callback no pixels follow, so the attribute either leaves the image entirely
        // undescribed or is the 1 by 1 form with an extent.
        ok = (!extent && a->tile_width == 0 && a->tile_height == 0 && a->image_width == 0 &&
              a->image_height == 0 && a->pixel_type == 0 && a->bands == 0 && a->mosaic == 0) ||
             (extent && a->image_width == 1 && a->image_height == 1);
    } else {
        // A mosaic may leave the tile sizes at zero, since the sizes used for cutting tiles come
        // from the band list.
        ok = tilesKnown && described && (a->mosaic != 0 || tilesSet);
    }
    if (!ok)
        throwExtendedError(ZE_INVALID_COLUMN_VALUE, kInvalid, 0);
}

void ZelRasterOperation::writeRasterAttr() {
    const ZE_RASTERATTR* a = m_attr;
    if (CH_write_long(m_channel, m_stream->raster_column_id) != 0 ||
        CH_write_rasterattr(m_channel, a) != 0 ||
        (a->colormap_length > 0 && CH_write_block(m_channel, a->colormap, a->colormap_length) != 0))
        throw static_cast<int>(ZE_NET_FAILURE);
    // The cast to int16_t restores the sign: high bits of 0xFA24 become -1500. Shifting as ULONG
    // first keeps the sign of the whole word out of it.
    m_quality = static_cast<int16_t>(static_cast<ULONG>(a->compression) >> 16);
    if (m_peerRelease <= 91999) {
        LONG status = 0;
        if (CH_read_long(m_channel, &status) != 0)
            throw static_cast<int>(ZE_NET_FAILURE);
        if (status != 0)
            throw static_cast<int>(status);
    }
}

void ZelRasterOperation::readRasterBandList() {
    LONG n = 0;
    if (CH_read_long(m_channel, &n) != 0)
        throw static_cast<int>(ZE_NET_FAILURE);
    // A count of zero or less is itself the result, and is thrown unchanged.
    if (n <= 0)
        throw static_cast<int>(n);
    if (n > kOpMostBands) {
        // With such a count the position in the incoming data can no longer be relied on, so the
        // channel is given up before anything is allocated.
        CH_mark_broken(m_channel);
        throw static_cast<int>(ZE_NET_FAILURE);
    }
    try {
        m_bands.assign(static_cast<size_t>(n), ZE_RASBANDINFO{});
    } catch (...) {
        // Turned into an int because RasterOperation_run catches codes and thread errors, not
        // allocation failures.
        throw static_cast<int>(ZE_OUT_OF_CLMEM);
    }
    for (ZE_RASBANDINFO& b : m_bands)
        ZES_initialize_rasbandinfo(&b);
    LONG count = 0;
    if (CH_read_rasterband_list(m_channel, m_bands.data(), n, &count) != 0 || count != n)
        throw static_cast<int>(ZE_NET_FAILURE);
    m_bandCount = n;
    m_stream->last_raster_id = m_bands[0].raster_id;
    // From here close has to end the exchange with a last buffer. State 1 means the bands are
    // known, 2 that the latest buffer was acknowledged, 3 that an acknowledgement is outstanding,
    // and 0 that no last buffer is due.
    m_state = 1;
    if (m_peerRelease <= 91999)
        setCompressionType_91();
    m_imageWidth = m_attr->image_width;
    m_imageHeight = m_attr->image_height;
    // The first band speaks for the whole raster; its tile size is used, not the one in the
    // attribute.
    m_tileWidth = m_bands[0].values[ZE_RASBAND_BLOCK_WIDTH];
    m_tileHeight = m_bands[0].values[ZE_RASBAND_BLOCK_HEIGHT];
    m_bitsPerPixel =
        ZES_pixel_word_type(static_cast<ULONG>(m_bands[0].values[ZE_RASBAND_TYPES])) / 8;
}

void ZelRasterOperation::setCompressionType_91() {
    for (ZE_RASBANDINFO& b : m_bands) {
        ULONG w = static_cast<ULONG>(b.values[ZE_RASBAND_TYPES]);
        // Only the six bits from bit 10 change: 0x0800 (code 2) becomes 0x1800 (code 6), and the
        // rest of the word is kept.
        if (ZES_pixel_word_code(w) == 2)
            b.values[ZE_RASBAND_TYPES] = static_cast<LONG>((w & ~(0x3fu << 10)) | (6u << 10));
    }
}

void ZelRasterOperation::tileSizes() {
    const long long tw = m_tileWidth, th = m_tileHeight, bits = m_bitsPerPixel;
    // The product is formed in long long, where two int sizes cannot overflow it. A tile may have
    // at most 67108864 pixels.
    if (tw <= 0 || th <= 0 || bits <= 0 || tw * th > (1LL << 26))
        throw static_cast<int>(ZE_RASTER_INVALID_DATA);
    // Both sizes round up to whole bytes. A 128 by 128 tile of 8-bit pixels takes 16384 bytes and
    // a mask of 2048, 18432 together; 10 by 10 pixels of 1 bit take 13.
    const long long pixelBytes = (tw * th * bits + 7) / 8;
    const long long maskBytes = (tw * th + 7) / 8;
    if (pixelBytes + maskBytes > kOpMostRowBytes)
        throw static_cast<int>(ZE_RASTER_INVALID_DATA);
    m_tilePixelBytes = static_cast<int>(pixelBytes);
    m_tileMaskBytes = static_cast<int>(maskBytes);
    m_tileBytes = m_tilePixelBytes + m_tileMaskBytes;
}

void ZelRasterOperation::checkInterleave() {
    const ULONG flags = m_attr->flags;
    // A mosaic goes into a raster that exists, so its stored layout rules; otherwise the caller's
    // flags choose it.
    if (m_attr->mosaic != 0)
        m_storedInterleave = static_cast<int>(
            ZES_pixel_word_interleave(static_cast<ULONG>(m_bands[0].values[ZE_RASBAND_TYPES])));
    else
        m_storedInterleave = static_cast<int>((flags >> kStoredInterleaveShift) & 3u);
    m_bandsPerLine = 1;
    if (((flags >> kCallerInterleaveShift) & 3u) != ZE_RASTER_INTERLEAVE_BIP)
        return;
    if (m_bitsPerPixel < 8)
        throwExtendedError(ZE_INVALID_PARAM_VALUE, "BIP interleave not supported if bitdepth < 8",
                           0);
    if (m_storedInterleave == ZE_RASTER_INTERLEAVE_BIL)
        throwExtendedError(ZE_INVALID_PARAM_VALUE, "BIL interleave not supported", 0);
    if (m_storedInterleave == ZE_RASTER_INTERLEAVE_BIP && (m_bandCount != 3 || m_bitsPerPixel != 8))
        throwExtendedError(ZE_INVALID_PARAM_VALUE,
                           "Only 3-band 8-bit raster can be saved in BIP interleave.", 0);
    // The caller's line holds the samples of all bands side by side while the bands are stored
    // apart, so one line feeds m_bandCount bands.
    if (m_storedInterleave == ZE_RASTER_INTERLEAVE_NONE)
        m_bandsPerLine = m_bandCount;
}

void ZelRasterOperation::getOffsets() {
    if (m_attr->mosaic != 0)
        getOffsetsMosaic();
    else
        getOffsetsInsert();
}

void ZelRasterOperation::getOffsetsInsert() {
    const ZE_RASBANDINFO& b = m_bands[0];
    const bool origin =
        (static_cast<ULONG>(b.values[ZE_RASBAND_FLAGS]) & ZE_RASBAND_FLAG_ORIGIN) != 0;
    // An image tied to an origin is placed by its envelope. Any other starts at the corner of tile
    // 0, 0.
    if ((m_attr->import_mode != 0 || origin) && extentSet(b.envelope)) {
        getOffsets(b.envelope);
        return;
    }
    m_firstTileColumn = m_firstTileRow = 0;
    m_xOffset = m_yOffset = 0;
    // Pixels used in the last tile column: a width of 300 in tiles of 128 gives 44. Zero means the
    // image ends exactly on a tile edge; the same holds for m_yEnd.
    m_xEnd = m_imageWidth % m_tileWidth;
    m_yEnd = m_imageHeight % m_tileHeight;
}

void ZelRasterOperation::getOffsetsMosaic() {
    const ZE_RASBANDINFO& b = m_bands[0];
    if (!extentSet(b.envelope))
        throwExtendedError(ZE_RASTER_NO_MOSAIC, "No spatial reference found.", 0);
    const ZE_ENVELOPE& be = b.envelope;
    const ZE_ENVELOPE& ae = m_attr->envelope;
    const LFLOAT bx = cellSize(be.minx, be.maxx, b.values[ZE_RASBAND_WIDTH]);
    const LFLOAT by = cellSize(be.miny, be.maxy, b.values[ZE_RASBAND_HEIGHT]);
    const LFLOAT ax = cellSize(ae.minx, ae.maxx, m_attr->image_width);
    const LFLOAT ay = cellSize(ae.miny, ae.maxy, m_attr->image_height);
    // The new pixels must have the stored raster's cell size in both directions, as nothing here
    // resamples them.
    if (!ZES_cell_size_equal(bx, ax, be.maxx) || !ZES_cell_size_equal(by, ay, be.maxy))
        throwExtendedError(ZE_RASTER_NO_MOSAIC, "Pixel not aligned or with different size.", 0);
    getOffsets(ae);
}

void ZelRasterOperation::getOffsets(const ZE_ENVELOPE& envelope) {
    const ZE_RASBANDINFO& b = m_bands[0];
    LFLOAT x0 = 0, y0 = 0;
    if (ZES_rasbandinfo_get_tile_origin(&b, &x0, &y0) != 0)
        throwExtendedError(ZE_RASTER_NO_MOSAIC, "No spatial reference found.", 0);
    const LFLOAT cx = cellSize(b.envelope.minx, b.envelope.maxx, b.values[ZE_RASBAND_WIDTH]);
    const LFLOAT cy = cellSize(b.envelope.miny, b.envelope.maxy, b.values[ZE_RASBAND_HEIGHT]);
    ZE_INT64 px = 0, py = 0, column = 0, row = 0;
    // Rows count downwards from the origin, so y is taken as y0 minus the envelope's top. An image
    // left of or above the origin gives negative distances, which modInto brings back into the
    // tile.
    ZES_get_block_offset_xy(envelope.minx - x0, y0 - envelope.maxy, m_tileWidth, m_tileHeight, cx,
                            cy, &px, &py, &column, &row);
    m_xOffset = modInto(px, m_tileWidth);
    m_yOffset = modInto(py, m_tileHeight);
    // With an offset of 100, a width of 300 and tiles of 128, the image ends at 400, which is 16
    // pixels into its last tile.
    m_xEnd = static_cast<int>((static_cast<long long>(m_xOffset) + m_imageWidth) % m_tileWidth);
    m_yEnd = static_cast<int>((static_cast<long long>(m_yOffset) + m_imageHeight) % m_tileHeight);
    m_firstTileColumn = clampInt(column);
    m_firstTileRow = clampInt(row);
}

bool ZelRasterOperation::isEmptyRaster() const {
    return m_attr->callback == nullptr;
}

void ZelRasterOperation::sendBuffer(bool flushed) {
    try {
        if (m_buffer == nullptr)
            throw static_cast<int>(ZE_RASTER_BUFFER_TOO_SMALL);
        // The answer to the previous buffer is collected only when the next one is ready, so at
        // most one is outstanding. A non-zero answer ends the exchange: state 0 stops close from
        // sending a last buffer.
        if (m_state == 3) {
            LONG ack = 0;
            if (CH_read_long(m_channel, &ack) != 0)
                throw static_cast<int>(ZE_NET_FAILURE);
            if (ack != 0) {
                m_state = 0;
                throw static_cast<int>(ack);
            }
            m_state = 2;
        }
        if (flushed) {
            m_buffer->sendFlushed();
            m_buffer->m_flushed = false;
        } else {
            // Taken before the buffer is sent and reset, but recorded in m_told only after send
            // has returned, so a failed send does not count as told.
            const bool telling = m_buffer->m_status[1] > 0 && m_buffer->m_status[0] != 0;
            m_buffer->send();
            m_buffer->reset();
            m_told = m_told || telling;
        }
        m_state = 3;
    } catch (int code) {
        if (!m_threaded)
            throw;
        int none = 0;
        // On a worker thread the code is stored instead of thrown. The exchange succeeds only
        // while the value is 0, so the first failure is kept and later ones are dropped.
        m_firstError.compare_exchange_strong(none, code);
    }
}

void ZelRasterOperation::close(int code) {
    // Once the network has failed, nothing more can be sent or read.
    if (code == ZE_NET_FAILURE)
        return;
    // A failure a last buffer has carried already is not sent again.
    if (m_state >= 1 && m_state <= 3 && m_buffer != nullptr && !m_told) {
        RB_set_last(m_buffer);
        RB_set_error(m_buffer, code);
        // The workers have ended: the last buffer goes as on one thread.
        m_threaded = false;
        try {
            // Collects an outstanding acknowledgement first, as for any buffer. A refusal thrown
            // here is dropped, because the code that led to close is the one reported.
            sendBuffer(false);
        } catch (int sent) {
            if (sent == ZE_NET_FAILURE)
                return;
        }
    }
    if (code != 0 && (streamKind() == STREAM_INSERT_ROW || m_state != 0)) {
        LONG discarded = 0;
        (void)CH_read_long(m_channel, &discarded);
    }
}

// ---- The plain functions ------------------------------------------------------------------

int RasterOperation_check(_ZE_StreamRecord* stream) {
    try {
        ZelRasterOperation op(stream, false);
        // A row without a raster value has nothing to validate and passes with 0.
        if (!op.isRasterValueNull())
            op.check();
    } catch (int code) {
        return code;
    }
    return 0;
}

int RasterOperation_run(_ZE_StreamRecord* stream) {
    // Must precede the construction below, since the constructor takes its buffer from the stream.
    int rc = ZES_stream_raster_buffer(stream);
    if (rc != 0)
        return rc;
    ZelRasterInsert* op = nullptr;
    try {
        if (stream->operation == STREAM_INSERT_ROW)
            op = new ZelRasterInsert(stream, true);
        else
            op = new ZelRasterUpdate(stream, true);
    } catch (...) {
        return ZE_OUT_OF_CLMEM;
    }
    rc = 0;
    // Kept apart from rc because a thrown code can be 0, as with an empty band list, and close
    // must run then too.
    bool thrown = false;
    try {
        if (!op->isRasterValueNull())
            op->run();
    } catch (int code) {
        rc = code;
        thrown = true;
    } catch (const ZelThreadError&) {
        rc = ZE_RASTER_OPERATION_FAILED;
        thrown = true;
    }
    if (thrown) {
        try {
            // Whatever close throws is swallowed, so the caller gets the first failure and the
            // operation is still deleted.
            op->close(rc);
        } catch (...) {
        }
    }
    delete op;
    return rc;
}
