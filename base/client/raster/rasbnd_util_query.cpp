// The client's raster query pipeline: the tiles of the raster of a fetched
// row, requested with a raster constraint, pulled in tile buffers and
// decoded, in the walk order the constraint's interleave asks for (with
// empty tiles where the server stores none).
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "rasbnd_util.h"
#include "rascodec.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zelcommands.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"
#include "zelstream_int.h"

namespace {

bool qExtentSet(const ZE_ENVELOPE& e) {
    return e.minx <= e.maxx && e.miny <= e.maxy;
}

LFLOAT qCell(LFLOAT low, LFLOAT high, LONG pixels) {
    return pixels > 1 ? (high - low) / (pixels - 1) : 0;
}

ZE_INT64 qHalf(ZE_INT64 v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

int qClamp(ZE_INT64 v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

LONG qNumber(const ZE_RASBANDINFO& b) {
    return b.values[ZE_RASBAND_SEQUENCE];
}

// A band record from a band of a fetched row.
ZE_RASBANDINFO qBand(const ZES_ROW_BAND& r) {
    ZE_RASBANDINFO b;
    ZES_initialize_rasbandinfo(&b);
    for (int i = 0; i < 8; ++i)
        b.values[i] = r.values[i];
    b.values[ZE_RASBAND_BLOCK_WIDTH] = r.block_width;
    b.values[ZE_RASBAND_BLOCK_HEIGHT] = r.block_height;
    b.origin_x = r.origin_x;
    b.origin_y = r.origin_y;
    b.raster_id = r.raster_id;
    b.column_id = r.raster_column_id;
    b.envelope = r.envelope;
    std::memcpy(b.name, r.name, sizeof b.name < sizeof r.name ? sizeof b.name : sizeof r.name);
    return b;
}

} // namespace

ZelRasterQuery::ZelRasterQuery(_ZE_StreamRecord* stream, bool threaded)
    : ZelRasterOperation(stream, threaded), m_threadedQuery(threaded && m_peerRelease > 89999) {
    if (m_threadedQuery) {
        m_getTileRegular = &ZelRasterQuery::getTileRegularThreadedImp;
        m_getTileRaw = &ZelRasterQuery::getTileRawThreadedImp;
    } else {
        m_getTileRegular = &ZelRasterQuery::getTileRegularImp;
        m_getTileRaw = &ZelRasterQuery::getTileRawImp;
    }
}

ZelRasterQuery::~ZelRasterQuery() {
    cancelThread();
}

void ZelRasterQuery::waitToRemoveData() {
    waitWhile(m_removeDataCond,
              [this] { return !m_tileReady && !m_endOfData && m_decoderError == 0; });
}

void ZelRasterQuery::waitToAddData() {
    waitWhile(m_addDataCond, [this] { return m_tileReady && !m_endOfData; });
}

void ZelRasterQuery::checkStream() {
    const int rc = ZES_stream_ok(m_stream);
    if (rc != 0)
        throw rc;
    m_streamOk = true;
}

void ZelRasterQuery::verifyStreamState() {
    if (!m_stream->raster_ready || m_stream->status != STREAM_FETCH)
        throw static_cast<int>(ZE_OUT_OF_SEQUENCE);
    // A query's rows, or the rows a plug-in makes (its rasters are stored ones).
    const bool pluginRows = m_stream->operation == STREAM_SSA_OPERATION && m_stream->ssa_fetch;
    if (m_stream->operation != STREAM_LAYER_QUERY && !pluginRows)
        throw static_cast<int>(ZE_INVALID_STREAM);
}

void ZelRasterQuery::tileInit(ZE_RASTILEINFO& tile) {
    const int room = std::max(m_buffer != nullptr ? m_buffer->capacity() : 0, m_tileBytes);
    // The caller's own area, when it says how large it is.
    if (tile.pixels != nullptr && tile.pixels != m_lentBytes.data() && tile.length > 0)
        return;
    if (m_lentBytes.data() == nullptr || m_lentBytes.size() < room)
        m_lentBytes.alloc(room > 0 ? room : 1);
    tile.pixels = m_lentBytes.data();
    tile.length = m_lentBytes.size();
}

// ---- Run ---------------------------------------------------------------------------------

void ZelRasterQuery::run() {
    checkStream();
    ZE_RASCONSTRAINT c{};
    std::vector<LONG> numbers;
    if (m_constraint != nullptr) {
        c = *m_constraint;
        if (c.band_count > 0 && c.bands != nullptr)
            numbers.assign(c.bands, c.bands + c.band_count);
        else
            c.band_count = c.band_count > 0 ? 0 : c.band_count;
    } else {
        ZES_initialize_rasconstraint(&c);
    }
    c.bands = numbers.empty() ? nullptr : numbers.data();
    // Every band (-1 in a new constraint) travels as no band list.
    if (c.band_count < 0 || c.bands == nullptr)
        c.band_count = 0;
    if (m_peerRelease <= 91999 && c.interleave == -1)
        c.interleave = 0;
    m_requestedInterleave = c.interleave;
    if (m_peerRelease <= 91999)
        c.interleave = c.interleave == 0   ? 2
                       : c.interleave == 1 ? 0
                       : c.interleave == 2 ? 1
                                           : c.interleave;
    if (m_stream->status != STREAM_FETCH)
        throw static_cast<int>(ZE_OUT_OF_SEQUENCE);
    if (m_peerRelease <= 89999) {
        run_8x(c);
        return;
    }
    if (isRasterValueNull())
        throw static_cast<int>(ZE_NULL_VALUE);
    cancelThread();
    const ZES_ROW_BANDLIST* l = static_cast<const ZES_ROW_BANDLIST*>(m_value);
    if (l == nullptr || l->count <= 0 || l->bands == nullptr)
        throw static_cast<int>(ZE_RASTER_NO_BANDS);
    m_rasterBands.clear();
    for (LONG i = 0; i < l->count; ++i)
        m_rasterBands.push_back(qBand(l->bands[i]));
    m_bandCount = static_cast<int>(m_rasterBands.size());
    if (m_rasterBands[0].raster_id <= 0)
        throw static_cast<int>(ZE_RASTER_OUT_OF_RANGE);
    checkConstraint(c);
    c.bands = numbers.empty() || c.band_count <= 0 ? nullptr : c.bands;
    ZE_RASCONSTRAINT sent = c;
    metadataInit(sent);
    ZES_CHANNEL* ch = m_channel;
    LONG status = 0;
    if (ZES_srvr_command(ch, ZEL_CMD_StreamQueryRasterTile) != 0 ||
        CH_write_long(ch, m_stream->id) != 0 ||
        CH_write_long(ch, m_rasterBands[0].raster_id) != 0 ||
        CH_write_rasconstraint(ch, &sent) != 0 || CH_write_long(ch, m_firstTileColumn) != 0 ||
        CH_write_long(ch, m_firstTileRow) != 0 || CH_write_long(ch, m_tileDataSize) != 0 ||
        CH_read_long(ch, &status) != 0)
        throw static_cast<int>(ZE_NET_FAILURE);
    if (status != 0)
        throw static_cast<int>(status);
    resultsetInit(c);
    checkEnvelope(c, m_constraint);
    if (m_buffer != nullptr)
        m_buffer->reset();
    m_stream->raster_ready = 1;
    if (m_threadedQuery && m_buffer != nullptr) {
        m_queue.m_remaining = 0;
        m_queue.m_last = 0;
        m_queue.m_error = 0;
        m_queue.m_sequence = 0;
        m_endSequence = -1;
        m_nextSequence = 0;
        m_decoderError = 0;
        m_buffer->m_receiveRequested = false;
        m_cancelled = false;
        m_endOfData = false;
        m_tileReady = false;
        m_receiver.create(&ZelRasterQuery::receiveThreadMain, this);
        m_receiving = true;
    }
}

void ZelRasterQuery::checkConstraint(ZE_RASCONSTRAINT& c) {
    const LONG have = static_cast<LONG>(m_rasterBands.size());
    if (c.band_count > have)
        throwExtendedError(ZE_INVALID_PARAM_VALUE, "Invalid number of bands in raster constraint",
                           static_cast<int>(c.band_count));
    if (c.band_count > 0) {
        for (LONG i = 0; i < c.band_count; ++i) {
            bool found = false;
            for (const ZE_RASBANDINFO& b : m_rasterBands)
                found = found || qNumber(b) == c.bands[i];
            if (!found)
                throw static_cast<int>(ZE_RASTER_NO_BAND_NUMBER);
        }
        std::sort(c.bands, c.bands + c.band_count);
    }
    if (c.band_count != 1 && have > 1) {
        const ZE_RASBANDINFO& b0 = m_rasterBands[0];
        for (const ZE_RASBANDINFO& b : m_rasterBands) {
            const bool same =
                b.values[ZE_RASBAND_WIDTH] == b0.values[ZE_RASBAND_WIDTH] &&
                b.values[ZE_RASBAND_HEIGHT] == b0.values[ZE_RASBAND_HEIGHT] &&
                b.values[ZE_RASBAND_BLOCK_WIDTH] == b0.values[ZE_RASBAND_BLOCK_WIDTH] &&
                b.values[ZE_RASBAND_BLOCK_HEIGHT] == b0.values[ZE_RASBAND_BLOCK_HEIGHT] &&
                b.origin_x == b0.origin_x && b.origin_y == b0.origin_y &&
                std::memcmp(&b.envelope, &b0.envelope, sizeof b.envelope) == 0;
            if (!same)
                throw static_cast<int>(ZE_RASTER_NOT_ALLOWED);
        }
    }
    if (c.band_count > 1 && c.band_count == have) {
        c.band_count = 0;
        c.bands = nullptr;
    }
    m_selectedBand = nullptr;
    if (c.band_count == 1) {
        for (const ZE_RASBANDINFO& b : m_rasterBands)
            if (qNumber(b) == c.bands[0])
                m_selectedBand = &b;
    } else {
        m_selectedBand = &m_rasterBands[0];
    }
    if (m_selectedBand == nullptr)
        throw static_cast<int>(ZE_INVALID_POINTER);
    m_selectedInterleave = static_cast<int>(
        ZES_pixel_word_interleave(static_cast<ULONG>(m_selectedBand->values[ZE_RASBAND_TYPES])));
    if (m_selectedInterleave == ZE_RASTER_INTERLEAVE_BIP) {
        if (c.band_count == 1) {
            const ZE_RASBANDINFO* least = &m_rasterBands[0];
            for (const ZE_RASBANDINFO& b : m_rasterBands)
                if (qNumber(b) < qNumber(*least))
                    least = &b;
            c.bands[0] = qNumber(*least);
        } else if (c.band_count > 0) {
            throw static_cast<int>(ZE_RASTER_NOT_ALLOWED);
        }
    }
}

void ZelRasterQuery::metadataInit(ZE_RASCONSTRAINT& c) {
    const ZE_RASBANDINFO& b = *m_selectedBand;
    m_imageWidth = b.values[ZE_RASBAND_WIDTH];
    m_imageHeight = b.values[ZE_RASBAND_HEIGHT];
    m_tileWidth = b.values[ZE_RASBAND_BLOCK_WIDTH];
    m_tileHeight = b.values[ZE_RASBAND_BLOCK_HEIGHT];
    m_bitsPerPixel = ZES_pixel_word_type(static_cast<ULONG>(b.values[ZE_RASBAND_TYPES])) / 8;
    if (m_selectedInterleave == ZE_RASTER_INTERLEAVE_BIP)
        m_bitsPerPixel *= m_bandCount;
    if (m_imageWidth <= 0 || m_imageHeight <= 0)
        throw static_cast<int>(ZE_RASTER_INVALID_DATA);
    tileSizes();
    m_tileDataSize = RasterCodec::safeZipBufSize(m_tileBytes) + 8;
    ZE_INT64 c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    const bool origin =
        (static_cast<ULONG>(b.values[ZE_RASBAND_FLAGS]) & ZE_RASBAND_FLAG_ORIGIN) != 0;
    m_firstTileColumn = m_firstTileRow = 0;
    if (!qExtentSet(b.envelope)) {
        c1 = (m_imageWidth - 1) / m_tileWidth;
        r1 = (m_imageHeight - 1) / m_tileHeight;
    } else {
        LFLOAT x0 = 0, y0 = 0;
        ZES_rasbandinfo_get_tile_origin(&b, &x0, &y0);
        ZES_get_block_extent(&b.envelope, x0, y0,
                             qCell(b.envelope.minx, b.envelope.maxx, m_imageWidth),
                             qCell(b.envelope.miny, b.envelope.maxy, m_imageHeight), m_tileWidth,
                             m_tileHeight, &c0, &r0, &c1, &r1);
        if (!origin) {
            if (c.level == 0) {
                m_firstTileColumn = qClamp(c0);
                m_firstTileRow = qClamp(r0);
            }
            c1 -= c0;
            r1 -= r0;
            c0 = r0 = 0;
        }
    }
    for (LONG level = 1; level <= c.level && level < 64; ++level) {
        c0 = qHalf(c0);
        r0 = qHalf(r0);
        c1 = qHalf(c1);
        r1 = qHalf(r1);
    }
    if (c1 - c0 + 1 > INT_MAX || r1 - r0 + 1 > INT_MAX || c1 < c0 || r1 < r0)
        throw static_cast<int>(ZE_RASTER_INVALID_DATA);
    m_tilesAcross = static_cast<int>(c1 - c0 + 1);
    m_tilesDown = static_cast<int>(r1 - r0 + 1);
    if (origin && qExtentSet(b.envelope)) {
        m_firstTileColumn = qClamp(c0);
        m_firstTileRow = qClamp(r0);
    }
    if (c.envelope_given != 0) {
        c.min_column += m_firstTileColumn;
        c.max_column += m_firstTileColumn;
        c.min_row += m_firstTileRow;
        c.max_row += m_firstTileRow;
    }
}

void ZelRasterQuery::resultsetInit(const ZE_RASCONSTRAINT& c) {
    ZelRasterWalk& w = *m_walk;
    w.bands.clear();
    if (m_selectedInterleave == ZE_RASTER_INTERLEAVE_BIP) {
        const ZE_RASBANDINFO* least = &m_rasterBands[0];
        for (const ZE_RASBANDINFO& b : m_rasterBands)
            if (qNumber(b) < qNumber(*least))
                least = &b;
        w.bands.push_back(*least);
    } else if (c.band_count <= 0) {
        w.bands = m_rasterBands;
    } else {
        for (LONG i = 0; i < c.band_count; ++i)
            for (const ZE_RASBANDINFO& b : m_rasterBands)
                if (qNumber(b) == c.bands[i])
                    w.bands.push_back(b);
    }
    w.columnOffset = m_peerRelease > 91999 ? m_firstTileColumn : 0;
    w.rowOffset = m_peerRelease > 91999 ? m_firstTileRow : 0;
}

void ZelRasterQuery::checkEnvelope(const ZE_RASCONSTRAINT& copy, const ZE_RASCONSTRAINT* caller) {
    ZelRasterWalk& w = *m_walk;
    if (copy.envelope_given != 0 && caller != nullptr) {
        if (caller->min_column < 0 || caller->min_row < 0 || caller->max_column >= m_tilesAcross ||
            caller->max_row >= m_tilesDown || caller->max_column < caller->min_column ||
            caller->max_row < caller->min_row)
            throw static_cast<int>(ZE_INVALID_ENVELOPE);
        w.startColumn = caller->min_column;
        w.startRow = caller->min_row;
        w.endColumn = caller->max_column;
        w.endRow = caller->max_row;
    } else {
        w.startColumn = 0;
        w.startRow = 0;
        w.endColumn = m_tilesAcross - 1;
        w.endRow = m_tilesDown - 1;
    }
    w.row = w.startRow;
    w.column = w.startColumn;
    w.band = w.bands.empty() ? -1 : 0;
    w.heldBack = false;
    w.level = copy.level;
    w.mode = m_requestedInterleave;
}

void ZelRasterQuery::run_8x(ZE_RASCONSTRAINT& c) {
    const STREAM_ROW& row = m_stream->row;
    int column = -1;
    for (SHORT i = 0; row.column_defs != nullptr && i < row.num_columns && column < 0; ++i)
        if (row.column_defs[i].zel_type == ZE_RASTER_TYPE)
            column = i;
    if (column < 0 || row.indicators[column] != ZE_IND_PRESENT)
        throw static_cast<int>(ZE_NULL_VALUE);
    const ZES_ROW_BANDLIST* l = static_cast<const ZES_ROW_BANDLIST*>(row.values[column]);
    // The raster id of the row's bands (a peer that sends no bands sends
    // the id in their place).
    const LONG raster = l == nullptr                          ? 0
                        : l->bands != nullptr && l->count > 0 ? l->bands[0].raster_id
                                                              : l->count;
    if (raster <= 0)
        throw static_cast<int>(ZE_RASTER_OUT_OF_RANGE);
    ZES_CHANNEL* ch = m_channel;
    LONG status = 0, n = 0, across = 0, down = 0;
    if (ZES_srvr_command(ch, ZEL_CMD_StreamQueryRasterTile) != 0 ||
        CH_write_long(ch, m_stream->id) != 0 || CH_write_long(ch, raster) != 0 ||
        CH_write_rasconstraint(ch, &c) != 0 || CH_read_long(ch, &status) != 0)
        throw static_cast<int>(ZE_NET_FAILURE);
    if (status != 0)
        throw static_cast<int>(status);
    if (CH_read_long(ch, &n) != 0 || CH_read_long(ch, &across) != 0 ||
        CH_read_long(ch, &down) != 0 || n < 0 || n > 65535)
        throw static_cast<int>(ZE_NET_FAILURE);
    ZelRasterWalk& w = *m_walk;
    w.bands.clear();
    for (LONG i = 0; i < n; ++i) {
        LONG id = 0, number = 0;
        if (CH_read_long(ch, &id) != 0 || CH_read_long(ch, &number) != 0)
            throw static_cast<int>(ZE_NET_FAILURE);
        ZE_RASBANDINFO b;
        ZES_initialize_rasbandinfo(&b);
        b.values[ZE_RASBAND_ID] = id;
        b.values[ZE_RASBAND_SEQUENCE] = number;
        w.bands.push_back(b);
    }
    m_tilesAcross = across;
    m_tilesDown = down;
    w.columnOffset = w.rowOffset = 0;
    checkEnvelope(c, &c);
    if (m_buffer != nullptr)
        m_buffer->reset();
    m_stream->raster_ready = 1;
}

// ---- Plain form --------------------------------------------------------------------------

bool ZelRasterQuery::nextBuffer() {
    if (m_buffer == nullptr)
        return false;
    if (RB_get_num_tiles(m_buffer) > 0)
        return true;
    if (RB_is_last(m_buffer))
        return false;
    requestBuffer();
    return RB_get_num_tiles(m_buffer) > 0;
}

void ZelRasterQuery::requestBuffer() {
    if (ZES_srvr_command(m_channel, ZEL_CMD_StreamNextRasterBuffer) != 0 ||
        CH_write_long(m_channel, m_stream->id) != 0)
        throw static_cast<int>(ZE_NET_FAILURE);
    m_buffer->reset();
    m_buffer->receive();
    if (m_buffer->m_status[0] != 0)
        throw static_cast<int>(m_buffer->m_status[0]);
}

void ZelRasterQuery::copyTile(ZE_RASTILEINFO& to, const ZE_RASTILEINFO& from, long room) {
    if (from.length > 0 && from.length > room)
        throw static_cast<int>(ZE_RASTER_CODEC_ERROR);
    to.band_id = from.band_id;
    to.types = from.types;
    to.row = from.row;
    to.column = from.column;
    to.level = from.level;
    to.length = from.length;
    to.num_pixels = from.num_pixels;
    to.pixel_length = from.pixel_length;
    if (from.length > 0)
        std::memcpy(to.pixels, from.pixels, static_cast<size_t>(from.length));
}

void ZelRasterQuery::resultsetNext(ZE_RASTILEINFO& tile, const ZE_RASTILEINFO* received,
                                   bool held) {
    ZelRasterWalk& w = *m_walk;
    if (w.band < 0)
        throw static_cast<int>(ZE_FINISHED);
    const ZE_RASBANDINFO& band = w.bands[static_cast<size_t>(w.band)];
    const ZE_RASTILEINFO* expected = held ? &w.held : received;
    const long room = tile.length;
    if (expected != nullptr && expected->row == w.row && expected->column == w.column &&
        expected->band_id == band.values[ZE_RASBAND_ID]) {
        if (held) {
            ZE_RASTILEINFO h = w.held;
            h.pixels = w.heldBytes.data();
            copyTile(tile, h, room);
            w.heldBack = false;
        }
    } else {
        if (received != nullptr && !held) {
            w.held = *received;
            w.heldBytes.assign(static_cast<const unsigned char*>(received->pixels),
                               static_cast<const unsigned char*>(received->pixels) +
                                   (received->length > 0 ? received->length : 0));
            w.heldBack = true;
        }
        tile.band_id = band.values[ZE_RASBAND_ID];
        tile.types = static_cast<ULONG>(band.values[ZE_RASBAND_TYPES]);
        tile.row = static_cast<LONG>(w.row);
        tile.column = static_cast<LONG>(w.column);
        tile.level = w.level;
        tile.length = 0;
    }
    const int last = static_cast<int>(w.bands.size()) - 1;
    if (w.row == w.endRow && w.column == w.endColumn && w.band == last) {
        w.band = -1;
    } else if (w.mode == 1) {
        if (++w.band > last) {
            w.band = 0;
            if (++w.column > w.endColumn) {
                w.column = w.startColumn;
                ++w.row;
            }
        }
    } else if (++w.column > w.endColumn) {
        w.column = w.startColumn;
        if (++w.row > w.endRow) {
            w.row = w.startRow;
            ++w.band;
        }
    }
}

int ZelRasterQuery::getTileRegularImp(ZE_RASTILEINFO& tile) {
    verifyStreamState();
    tileInit(tile);
    if (m_walk->mode == -1) {
        if (!nextBuffer())
            return ZE_FINISHED;
        const int rc = m_buffer->getTileRegular(tile);
        return rc == ZE_RASBUF_NO_TILE ? static_cast<int>(ZE_FINISHED) : rc;
    }
    if (walkEnded())
        return ZE_FINISHED;
    const ZE_RASTILEINFO* received = nullptr;
    if (!m_walk->heldBack && nextBuffer()) {
        const int rc = m_buffer->getTileRegular(tile);
        if (rc != 0)
            return rc == ZE_RASBUF_NO_TILE ? static_cast<int>(ZE_FINISHED) : rc;
        received = &tile;
    }
    resultsetNext(tile, received, m_walk->heldBack);
    return 0;
}

int ZelRasterQuery::getTileRawImp(ZE_RASTILEINFO& tile) {
    verifyStreamState();
    tileInit(tile);
    if (!nextBuffer())
        return ZE_FINISHED;
    const int rc = m_buffer->getTileRaw(tile);
    if (rc != 0)
        return rc == ZE_RASBUF_NO_TILE ? static_cast<int>(ZE_FINISHED) : rc;
    tile.row += m_walk->rowOffset;
    tile.column += m_walk->columnOffset;
    return 0;
}

// ---- Threaded form -----------------------------------------------------------------------

void* ZelRasterQuery::receiveThreadMain(void* self) {
    static_cast<ZelRasterQuery*>(self)->receiveLoop();
    return nullptr;
}

void* ZelRasterQuery::decoderThreadMain(void* arg) {
    DecoderArg* a = static_cast<DecoderArg*>(arg);
    a->query->decoderLoop(a->worker);
    return nullptr;
}

void ZelRasterQuery::handOver() {
    ZelRasterBuffer* b = m_buffer;
    m_queue.m_mutex.lock();
    while (m_queue.m_remaining > 0 && !m_cancelled)
        m_queue.m_addDataCond.wait(m_queue.m_mutex);
    if (!m_cancelled) {
        m_queue.receive(b);
        if (m_queue.m_last > 0) {
            m_mutex.lock();
            m_endSequence = (m_queue.m_sequence + m_queue.m_remaining) % m_sequenceWrap;
            if (m_nextSequence == m_endSequence && m_queue.m_remaining == 0) {
                m_endOfData = true;
                m_removeDataCond.broadcast();
            }
            m_mutex.unlock();
        }
    }
    m_queue.m_removeDataCond.broadcast();
    m_queue.m_mutex.unlock();
}

void ZelRasterQuery::receiveLoop() {
    ZelRasterBuffer* b = m_buffer;
    for (;;) {
        b->m_mutex.lock();
        if (b->m_status[1] > 0 || b->m_status[0] != 0 || m_cancelled) {
            b->m_mutex.unlock();
            return;
        }
        if (m_onDemand)
            while (!b->m_receiveRequested && !m_cancelled)
                b->m_receiveCond.wait(b->m_mutex);
        if (m_cancelled) {
            b->m_mutex.unlock();
            return;
        }
        int failure = 0;
        try {
            requestBuffer();
        } catch (int code) {
            failure = code;
        }
        if (m_onDemand)
            b->m_receiveRequested = false;
        if (failure != 0) {
            b->m_status[0] = failure;
            b->m_status[1] = 1;
            b->m_status[2] = 0;
            b->m_mutex.unlock();
            // The consumers learn the code at their next call.
            m_queue.m_mutex.lock();
            m_queue.m_error = failure;
            m_queue.m_last = 1;
            m_queue.m_removeDataCond.broadcast();
            m_queue.m_mutex.unlock();
            m_mutex.lock();
            if (m_decoderError == 0)
                m_decoderError = failure;
            m_removeDataCond.broadcast();
            m_mutex.unlock();
            return;
        }
        b->m_mutex.unlock();
        handOver();
    }
}

void ZelRasterQuery::decoderLoop(RasterCodecThreaded* worker) {
    const bool ordered = m_walk->mode != -1;
    for (;;) {
        m_queue.m_mutex.lock();
        while (m_queue.m_remaining == 0 && m_queue.m_last <= 0 && !m_cancelled)
            m_queue.m_removeDataCond.wait(m_queue.m_mutex);
        int sequence = 0;
        ZE_RASTILEINFO* t = m_cancelled ? nullptr : m_queue.getTile(sequence);
        if (t == nullptr) {
            m_queue.m_mutex.unlock();
            return;
        }
        int failure = 0;
        try {
            worker->putTile(t, 0, 0, 0);
        } catch (int code) {
            failure = code;
        }
        if (m_queue.m_remaining == 0)
            m_queue.m_addDataCond.signal();
        m_queue.m_mutex.unlock();
        if (failure == 0) {
            try {
                worker->decode();
            } catch (int code) {
                failure = code;
            }
        }
        m_mutex.lock();
        if (failure != 0) {
            if (m_decoderError == 0)
                m_decoderError = failure;
            m_removeDataCond.broadcast();
            m_mutex.unlock();
            worker->readyForNext();
            return;
        }
        if (ordered)
            while (m_nextSequence != sequence && !m_endOfData)
                m_addDataCond.wait(m_mutex);
        else
            waitToAddData();
        if (m_endOfData) {
            m_mutex.unlock();
            worker->readyForNext();
            return;
        }
        const ZE_RASTILEINFO* out = worker->getTile();
        m_handover.pixels = m_handoverBytes.data();
        try {
            copyTile(m_handover, *out, m_handoverBytes.size());
        } catch (int code) {
            if (m_decoderError == 0)
                m_decoderError = code;
            m_removeDataCond.broadcast();
            m_mutex.unlock();
            worker->readyForNext();
            return;
        }
        m_tileReady = true;
        m_removeDataCond.broadcast();
        m_mutex.unlock();
        worker->readyForNext();
    }
}

void ZelRasterQuery::startDecoders() {
    // A coded tile may be larger than its pixels (JPEG tables and frames).
    const int area = RasterCodec::safeZipBufSize(m_tileBytes) + 4096;
    if (!m_decodersMade) {
        m_decoders = std::vector<RasterCodecThreaded>(static_cast<size_t>(m_decoderCount));
        m_decoderArgs.assign(static_cast<size_t>(m_decoderCount), DecoderArg{this, nullptr});
        for (int i = 0; i < m_decoderCount; ++i) {
            m_decoders[static_cast<size_t>(i)].initialize(area, m_buffer->m_errlog);
            m_decoderArgs[static_cast<size_t>(i)].worker = &m_decoders[static_cast<size_t>(i)];
        }
        m_decodersMade = true;
    } else {
        for (RasterCodecThreaded& d : m_decoders)
            d.reset(area);
    }
    m_decoding = true;
    for (int i = 0; i < m_decoderCount; ++i) {
        m_decoders[static_cast<size_t>(i)].m_thread.create(&ZelRasterQuery::decoderThreadMain,
                                                           &m_decoderArgs[static_cast<size_t>(i)]);
        ++m_decodersStarted;
    }
}

void ZelRasterQuery::requestOnDemand() {
    if (!m_onDemand || !m_receiving)
        return;
    ZelLock lock(m_buffer->m_mutex);
    m_buffer->m_receiveRequested = true;
    m_buffer->m_receiveCond.signal();
}

void ZelRasterQuery::endRequest() {
    if (!m_onDemand || !m_receiving)
        return;
    ZelLock lock(m_buffer->m_mutex);
    m_buffer->m_receiveRequested = false;
}

int ZelRasterQuery::getTileRegularThreadedImp(ZE_RASTILEINFO& tile) {
    verifyStreamState();
    if (m_buffer == nullptr)
        return ZE_FINISHED;
    tileInit(tile);
    const int room = std::max(m_buffer->capacity(), m_tileBytes);
    if (m_handoverBytes.data() == nullptr || m_handoverBytes.size() < room)
        m_handoverBytes.alloc(room);
    if (!m_decoding)
        startDecoders();
    const bool walk = m_walk->mode != -1;
    if (walk && walkEnded())
        return ZE_FINISHED;
    if (walk && m_walk->heldBack) {
        resultsetNext(tile, nullptr, true);
        return 0;
    }
    requestOnDemand();
    int rc = 0;
    bool got = false;
    {
        ZelLock lock(m_mutex);
        waitToRemoveData();
        if (m_decoderError != 0) {
            rc = m_decoderError;
        } else if (m_tileReady) {
            try {
                copyTile(tile, m_handover, tile.length);
                got = true;
            } catch (int code) {
                rc = code;
            }
            m_tileReady = false;
            m_nextSequence = (m_nextSequence + 1) % m_sequenceWrap;
            if (m_nextSequence == m_endSequence)
                m_endOfData = true;
            m_addDataCond.broadcast();
        } else {
            rc = ZE_FINISHED;
        }
    }
    endRequest();
    if (rc == ZE_FINISHED && walk && !walkEnded()) {
        resultsetNext(tile, nullptr, false);
        return 0;
    }
    if (rc != 0)
        return rc;
    if (walk && got)
        resultsetNext(tile, &tile, false);
    return 0;
}

int ZelRasterQuery::getTileRawThreadedImp(ZE_RASTILEINFO& tile) {
    verifyStreamState();
    if (m_buffer == nullptr)
        return ZE_FINISHED;
    tileInit(tile);
    requestOnDemand();
    int rc = 0;
    {
        ZelLock lock(m_queue.m_mutex);
        m_queue.waitToRemoveData();
        if (m_queue.m_remaining == 0)
            rc = m_queue.m_error != 0 ? m_queue.m_error : static_cast<int>(ZE_FINISHED);
        else
            rc = m_queue.getTile(tile);
        if (rc == 0) {
            tile.row += m_walk->rowOffset;
            tile.column += m_walk->columnOffset;
        }
        if (m_queue.m_remaining == 0)
            m_queue.m_addDataCond.signal();
    }
    endRequest();
    return rc == ZE_RASBUF_NO_TILE ? static_cast<int>(ZE_FINISHED) : rc;
}

void ZelRasterQuery::cancelThread() {
    if (m_receiving) {
        {
            ZelLock lock(m_buffer->m_mutex);
            m_cancelled = true;
            m_buffer->m_status[1] = 1;
            if (m_onDemand)
                m_buffer->m_receiveRequested = true;
            m_buffer->m_receiveCond.broadcast();
        }
        {
            ZelLock lock(m_queue.m_mutex);
            m_queue.m_remaining = 0;
            m_queue.m_addDataCond.broadcast();
        }
        m_receiver.join();
        m_receiving = false;
    }
    if (m_decoding) {
        {
            ZelLock lock(m_queue.m_mutex);
            m_cancelled = true;
            m_queue.m_remaining = 0;
            m_queue.m_last = 1;
            m_queue.m_removeDataCond.broadcast();
        }
        {
            ZelLock lock(m_mutex);
            m_tileReady = false;
            m_endOfData = true;
            m_addDataCond.broadcast();
            m_removeDataCond.broadcast();
        }
        for (int i = 0; i < m_decodersStarted; ++i)
            m_decoders[static_cast<size_t>(i)].m_thread.join();
        m_decodersStarted = 0;
        m_decoding = false;
    }
}

// ---- The plain functions ------------------------------------------------------------------

namespace {

// The stream's query in its raster buffer node, made on first use.
int rqQuery(_ZE_StreamRecord* s, ZelRasterQuery** out) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    rc = ZES_stream_raster_buffer(s);
    if (rc != 0)
        return rc;
    ZES_POOL_NODE* n = s->raster_buffer;
    if (n->raster_query == nullptr) {
        ZelRasterQuery* q = new (std::nothrow) ZelRasterQuery(s, true);
        if (q == nullptr)
            return ZE_OUT_OF_CLMEM;
        n->raster_query = q;
    }
    *out = static_cast<ZelRasterQuery*>(n->raster_query);
    return 0;
}

template <class Fn> int rqCall(_ZE_StreamRecord* s, ZelRasterQuery* q, Fn fn) {
    int rc = 0;
    q->m_streamOk = false;
    try {
        q->checkStream();
        rc = fn();
    } catch (int code) {
        rc = code;
    } catch (const ZelThreadError&) {
        rc = ZE_RASTER_OPERATION_FAILED;
    }
    return q->m_streamOk ? ZES_stream_leave(s, rc, 1) : rc;
}

} // namespace

int RasterQuery_run(_ZE_StreamRecord* s, const ZE_RASCONSTRAINT* constraint, int on_demand) {
    ZelRasterQuery* q = nullptr;
    int rc = rqQuery(s, &q);
    if (rc != 0)
        return rc;
    q->m_constraint = constraint;
    q->m_onDemand = on_demand != 0;
    q->m_streamOk = false;
    try {
        q->run();
    } catch (int code) {
        rc = code;
    } catch (const ZelThreadError&) {
        rc = ZE_RASTER_OPERATION_FAILED;
    }
    return q->m_streamOk ? ZES_stream_leave(s, rc, 1) : rc;
}

int RasterQuery_getTileRegular(_ZE_StreamRecord* s, ZE_RASTILEINFO* tile) {
    if (tile == nullptr)
        return ZE_INVALID_POINTER;
    ZelRasterQuery* q = nullptr;
    int rc = rqQuery(s, &q);
    if (rc != 0)
        return rc;
    return rqCall(s, q, [&] { return q->getTileRegular(*tile); });
}

int RasterQuery_getTileRaw(_ZE_StreamRecord* s, ZE_RASTILEINFO* tile) {
    if (tile == nullptr)
        return ZE_INVALID_POINTER;
    ZelRasterQuery* q = nullptr;
    int rc = rqQuery(s, &q);
    if (rc != 0)
        return rc;
    return rqCall(s, q, [&] { return q->getTileRaw(*tile); });
}

void RasterQuery_free(ZES_POOL_NODE* node) {
    if (node == nullptr || node->raster_query == nullptr)
        return;
    delete static_cast<ZelRasterQuery*>(node->raster_query);
    node->raster_query = nullptr;
}
