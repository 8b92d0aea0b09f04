// Raster insert on the server. See svr_rasbnd_util_insert.h.
#include "svr_rasbnd_util_insert.h"

#include <cstring>
#include <new>

#include "rascodec.h"
#include "rascodec_threaded.h"
#include "svr_info.h"
#include "svr_rasbnd_util_pyramid.h"
#include "svr_raster.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldb.h"
#include "zelrecdefs.h"
#include "zelschema.h"

namespace {

// A set bit in m_attr.flags makes checkVirtualOrigin compare the block origin in m_attr with the
// image envelope; when it is clear the origin fields are not looked at here.
enum : uint32_t { kRasbndUtilInsertAttrOriginSet = 0x2 };

srvr_info* rasbndUtilInsertOwnerOf(_SV_StreamRecord* s) {
    return s->owner;
}

// A thread primitive's failure as the engine code the entries return.
int threadFailure() {
    return ZEL_RAS_NO_MEMORY;
}

} // namespace

// The choice between the two base-tile readers is made once, as a member pointer, and run calls
// through it. The flag affects base tiles only: buildPyramid uses worker threads whichever reader
// is chosen.
RasterInsert::RasterInsert(_SV_StreamRecord* stream, bool threaded)
    : RasterOperation(stream, threaded),
      m_tileReader(threaded ? &RasterInsert::readTilesThreaded : &RasterInsert::readTilesRegular) {
    std::memset(&m_writerTile, 0, sizeof m_writerTile);
}

RasterInsert::~RasterInsert() {
    // Every worker has been joined on every road out of the operation.
    delete[] m_encoders;
    delete[] m_decoders;
    delete[] m_encoderArgs;
    delete[] m_decoderArgs;
}

// ---- The insert --------------------------------------------------------------------------

void RasterInsert::run() {
    // The order matters. check runs before createRaster so that a refused import leaves no raster
    // row, and the band records must exist before tiles arrive because ownBand looks them up in
    // m_newBands. The pyramid comes last since it is built from the stored base tiles.
    readRasterAttr();
    check();
    createRaster();
    setRasterValue(m_rasterColumnIndex);
    writeRasterBandList();
    (this->*m_tileReader)(&m_newBands[0]);
    buildPyramid();
}

void RasterInsert::rollback() {
    // An id of zero or less means createRaster did not get as far as making a row, so there is
    // nothing to delete.
    if (m_rasterId <= 0)
        return;
    const int rc = DB_raster_def_delete(rasbndUtilInsertOwnerOf(m_stream)->dbConnection,
                                        m_column.id, m_rasterId, 1);
    if (rc != 0)
        throw rc;
}

void RasterInsert::check() {
    // A non-zero import mode cannot be combined with m_geoRaster. The test needs only the
    // attributes, so it fails before anything is written.
    if (m_attr.import_mode != 0 && m_geoRaster)
        throw int(ZEL_RAS_UNSUPPORTED);
    checkVirtualOrigin();
}

// The block origin may lie outside the image, but only to the left of or above it, and it must fit
// the image's own cell grid. An origin is refused outright without a coordinate reference or
// together with m_geoRaster.
void RasterInsert::checkVirtualOrigin() {
    if ((m_attr.flags & kRasbndUtilInsertAttrOriginSet) == 0)
        return;
    if (!m_hasCoordref || m_geoRaster)
        throw int(ZEL_RAS_ORIGIN_REFUSED);
    // These imports skip the geometry tests. A 1 x 1 image has no distance between cells from
    // which a cell size could be derived.
    if (m_attr.import_mode != 0 || (m_attr.image_width == 1 && m_attr.image_height == 1))
        return;
    const ZE_ENVELOPE& e = m_attr.envelope;
    // The origin must satisfy block_origin_x <= minx and block_origin_y >= maxy. With minx 100 and
    // maxy 50, the origin (90, 60) passes, while (110, 60) and (90, 40) are refused.
    if (ZES_lfloat_compare(e.minx, m_attr.block_origin_x) < 0 ||
        ZES_lfloat_compare(e.maxy, m_attr.block_origin_y) > 0)
        throw int(ZEL_RAS_BAD_ORIGIN);
    // The cell size below is taken over width - 1 and height - 1 intervals, so both counts must be
    // at least 1. The 1 x 1 image has already returned, so this stops shapes such as 1 x 5.
    if (m_attr.image_width < 2 || m_attr.image_height < 2)
        throw int(ZEL_RAS_BAD_ORIGIN);
    const double w = getCellWidth(e, m_attr.image_width - 1);
    const double h = getCellHeight(e, m_attr.image_height - 1);
    // The cell size is worked out again over the longer span, from the origin to the far edge of
    // the envelope. It has to agree with the size from the image alone, within the tolerance of
    // ZES_cell_size_equal, or the origin does not fit the grid.
    const double w2 = getNewCellWidth(e.maxx - m_attr.block_origin_x, w);
    const double h2 = getNewCellHeight(m_attr.block_origin_y - e.miny, h);
    if (!ZES_cell_size_equal(w, w2, e.maxx) || !ZES_cell_size_equal(h, h2, e.maxy))
        throw int(ZEL_RAS_BAD_ORIGIN);
}

void RasterInsert::createRaster() {
    ZE_RASTERINFO raster;
    std::memset(&raster, 0, sizeof raster);
    // Four bytes are copied so that the terminating zero of the three-letter tag goes along.
    std::memcpy(raster.tag, "RaS", 4);
    raster.column_id = m_column.id;
    const int rc = SV_raster_row_create(rasbndUtilInsertOwnerOf(m_stream), &raster);
    if (rc != 0)
        throw rc;
    // The id is kept before createBands is called, so that rollback can still delete the raster
    // row if creating the bands throws.
    m_rasterId = raster.raster_id;
    createBands(m_rasterId);
}

// Taken from the first band and used for the whole raster; 0 when there are no bands. A result of
// 1 makes the pyramid builders run a single pass instead of one for each band.
long RasterInsert::getInterleave() const {
    return m_bandCount > 0
               ? raspix::interleave(static_cast<ULONG>(m_newBands[0].values[ZE_RASBAND_TYPES]))
               : 0;
}

// The room for one tile the client coded: its zip size (for a compressed
// band with the client's coders' margin).
int RasterInsert::codedTileRoom(const tarnex::ZelRasterTile& tile) {
    return static_cast<int>(tile.zipSize());
}

// Makes room for size bytes of tile data behind a four-byte prefix, so a size of 1000 needs 1004
// bytes. record->pixels points past the prefix, while the returned pointer is the start of the
// buffer, which is what DB_execute_insert_tile is given. A buffer that is already large enough is
// reused.
unsigned char* RasterInsert::tileDataInit(ZE_RASTILEINFO* record, int size) {
    if (m_tileBytes.data() == nullptr || m_tileBytes.size() < size + 4) {
        try {
            m_tileBytes.alloc(size + 4);
        } catch (int) {
            throw int(ZEL_RAS_NO_MEMORY);
        }
    }
    record->pixels = m_tileBytes.data() + 4;
    return m_tileBytes.data();
}

// Band ids of base tiles come from the client. Both readers check them here so that a tile cannot
// be stored under a band that does not belong to the raster being inserted.
bool RasterInsert::ownBand(long band_id) const {
    for (int i = 0; i < m_bandCount; ++i)
        if (m_newBands[i].values[ZE_RASBAND_ID] == band_id)
            return true;
    return false;
}

// ---- Base-level tiles --------------------------------------------------------------------

bool RasterInsert::receiveFirstBuffer(ZelRasterBuffer* b) {
    // Returns false when the client has no tiles at all, which is valid: the insert goes on with
    // an empty raster. An empty buffer that is not marked as the last one is an error.
    RB_reset(b);
    receiveClientBuffer(b);
    if (RB_is_empty(b)) {
        if (RB_is_last(b)) {
            m_channelState = ZEL_RAS_STATE_IDLE;
            return false;
        }
        throw int(ZEL_RAS_INVALID_DATA);
    }
    return true;
}

// Does everything on the calling thread: takes each tile out of the client's buffer, inserts it,
// and asks for the next buffer only when the current one is used up.
void RasterInsert::readTilesRegular(ZE_RASBANDINFO* band) {
    ZelRasterBuffer* b = streamBuffer();
    if (!receiveFirstBuffer(b))
        return;
    int rc = 0;
    tarnex::ZelRasterTile tile(*band, nullptr);
    ZE_RASTILEINFO t;
    std::memset(&t, 0, sizeof t);
    const int room = codedTileRoom(tile);
    unsigned char* start = tileDataInit(&t, room);
    for (;;) {
        for (;;) {
            // Both fields are set again for each tile because length works in two directions: it
            // goes in as the room available and comes back as the tile's real length. Without the
            // reset, a short tile would shrink the room for the next one.
            t.pixels = start + 4;
            t.length = room;
            const int g = RB_get_tile(b, &t, 0);
            if (g == ZE_RASBUF_NO_TILE)
                break;
            if (g != 0)
                throw g;
            if (!ownBand(t.band_id))
                throw int(ZEL_RAS_INVALID_DATA);
            rc = DB_execute_insert_tile(m_stream->dbStream, band->raster_id, t.band_id, t.row,
                                        t.column, t.level, reinterpret_cast<char*>(start), t.length,
                                        tile.zipSize());
            if (rc != 0)
                throw rc;
        }
        if (RB_is_last(b)) {
            m_channelState = ZEL_RAS_STATE_IDLE;
            // Flushed once, after the last buffer. An error here still fails the insert, since
            // earlier inserts may not have reported it.
            rc = flushTileBuffer(false);
            if (rc != 0)
                throw rc;
            return;
        }
        RB_reset(b);
        // The zero tells the client that its buffer was accepted and the next may follow. It has
        // to be flushed before receiveClientBuffer, or both sides would wait for each other.
        if (CH_write_long(m_channel, 0) != 0)
            throw int(ZEL_RAS_NET_FAILURE);
        CH_flush(m_channel);
        m_channelState = ZEL_RAS_STATE_ANSWERED;
        receiveClientBuffer(b);
    }
}

void RasterInsert::startWriterThread() {
    try {
        if (m_writerThread.create(&RasterInsert::ThreadMainWriteTiles, this) != 0)
            throw int(threadFailure());
    } catch (const ZelThreadError&) {
        throw int(threadFailure());
    }
    // Set only after the thread exists, so that joinWriter and abandonWriter do nothing when the
    // start failed.
    m_writerRunning = true;
}

void RasterInsert::joinWriter() {
    if (!m_writerRunning)
        return;
    // Cleared before the join, so that if the join throws, a later abandonWriter does not try to
    // join the same thread again.
    m_writerRunning = false;
    try {
        m_writerThread.join();
    } catch (const ZelThreadError&) {
        throw int(threadFailure());
    }
}

// Ends the writer on an error path. Setting m_last and signalling lets a writer that is waiting
// for data wake up and return. A join failure is swallowed because the caller is already passing
// on the error that matters. Call it without holding the m_local mutex, which the writer needs in
// order to finish.
void RasterInsert::abandonWriter() {
    if (!m_writerRunning)
        return;
    {
        ZelLock l(m_local.m_mutex);
        m_local.m_last = 1;
        m_local.m_removeDataCond.signal();
    }
    try {
        joinWriter();
    } catch (int) {
    }
}

// Overlaps network and database work: this thread receives a client buffer while the writer thread
// inserts the tiles of the previous one. m_local is the hand-over point between them, with its own
// mutex, error and end mark.
void RasterInsert::readTilesThreaded(ZE_RASBANDINFO* band) {
    ZelRasterBuffer* b = streamBuffer();
    if (!receiveFirstBuffer(b))
        return;
    int room = 0;
    {
        tarnex::ZelRasterTile tile(*band, nullptr);
        m_maxTileSize = tile.zipSize();
        room = codedTileRoom(tile);
    }
    // All the state the writer reads is set before the thread starts, so these assignments need no
    // lock.
    m_writerRasterId = band->raster_id;
    tileDataInit(&m_writerTile, room);
    m_writerRoom = room;
    m_local.m_error = 0;
    m_local.m_last = 0;
    m_local.m_remaining = 0;
    startWriterThread();
    try {
        for (;;) {
            int failed = 0;
            {
                ZelLock l(m_local.m_mutex);
                if (m_local.m_error == 0)
                    m_local.waitToAddData();
                // The error is tested again after the wait, because the writer may have failed on
                // the previous batch while this thread was waiting for it.
                if (m_local.m_error != 0) {
                    failed = m_local.m_error;
                } else {
                    m_local.receive(b);
                    m_local.m_removeDataCond.signal();
                }
            }
            if (failed != 0) {
                // The join happens outside the lock block. The writer holds the m_local mutex
                // while it works, so joining with the mutex held could deadlock.
                joinWriter();
                throw failed;
            }
            if (RB_is_last(b)) {
                joinWriter();
                m_channelState = ZEL_RAS_STATE_IDLE;
                // A failure in the last batch or in the final flush shows up only here, as no
                // further hand-over follows. After the join the writer is gone, so the error can
                // be read without the lock.
                if (m_local.m_error != 0)
                    throw int(m_local.m_error);
                return;
            }
            RB_reset(b);
            if (CH_write_long(m_channel, 0) != 0)
                throw int(ZEL_RAS_NET_FAILURE);
            CH_flush(m_channel);
            m_channelState = ZEL_RAS_STATE_ANSWERED;
            receiveClientBuffer(b);
            // A later buffer without tiles must be the last.
            if (RB_is_empty(b) && !RB_is_last(b))
                throw int(ZEL_RAS_INVALID_DATA);
        }
    } catch (...) {
        // The writer works on this object's buffers, so it must have ended before the exception
        // leaves and the object can be deleted. After an earlier joinWriter this does nothing.
        abandonWriter();
        throw;
    }
}

void* RasterInsert::ThreadMainWriteTiles(void* operation) {
    static_cast<RasterInsert*>(operation)->writeTilesThreaded();
    return nullptr;
}

// Body of the writer thread, used for client tiles and for pyramid tiles alike. It holds the
// m_local mutex while it inserts a batch and gives it up only while waiting, so a new batch cannot
// replace one that is half written. It returns on the first error or after the batch marked as
// last.
void RasterInsert::writeTilesThreaded() {
    ZelLock l(m_local.m_mutex);
    for (;;) {
        m_local.waitToRemoveData();
        int rc = 0;
        try {
            for (;;) {
                m_writerTile.pixels = m_tileBytes.data() + 4;
                m_writerTile.length = m_writerRoom;
                const int g = m_local.getTile(m_writerTile);
                if (g == ZE_RASBUF_NO_TILE)
                    break;
                if (g != 0) {
                    rc = g;
                    break;
                }
                if (!ownBand(m_writerTile.band_id)) {
                    rc = ZEL_RAS_INVALID_DATA;
                    break;
                }
                rc = DB_execute_insert_tile(m_stream->dbStream, m_writerRasterId,
                                            m_writerTile.band_id, m_writerTile.row,
                                            m_writerTile.column, m_writerTile.level,
                                            reinterpret_cast<char*>(m_tileBytes.data()),
                                            m_writerTile.length, m_maxTileSize);
                if (rc != 0)
                    break;
            }
        } catch (int code) {
            rc = code;
        }
        // The end mark is tested only after the batch has been emptied, so tiles that arrive
        // together with the mark are still written. The flush result goes into m_error, where the
        // joining thread reads it.
        if (rc == 0 && m_local.m_last > 0) {
            rc = flushTileBuffer(false);
            if (rc != 0)
                m_local.m_error = rc;
            m_local.m_remaining = 0;
            m_local.m_addDataCond.broadcast();
            return;
        }
        if (rc != 0) {
            // The batch is dropped: whoever waits to hand over the next one
            // sees the error.
            m_local.m_error = rc;
            m_local.m_remaining = 0;
            m_local.m_addDataCond.broadcast();
            return;
        }
        m_local.m_addDataCond.signal();
    }
}

// ---- Pyramid tiles -----------------------------------------------------------------------

void RasterInsert::insertTile(ZelTileData* slot, ZelRasterBand* band, long row, long column,
                              long level, long band_id) {
    const ZE_RASBANDINFO* r = band->handle();
    // An empty slot is a tile that does not exist and is not stored. Level 1 tiles are also left
    // out when the band carries the skip flag.
    if (slot->length == 0 || (level == 1 && (static_cast<uint32_t>(r->values[ZE_RASBAND_FLAGS]) &
                                             ZEL_BAND_SKIP_LEVEL_ONE) != 0))
        return;
    ZE_RASTILEINFO t;
    std::memset(&t, 0, sizeof t);
    std::memcpy(t.tag, "TiE", 4);
    // A band_id of 0 stands for the bound band's own id; another value overrides it.
    t.band_id = band_id != 0 ? static_cast<LONG>(band_id) : r->values[ZE_RASBAND_ID];
    t.types = static_cast<ULONG>(r->values[ZE_RASBAND_TYPES]);
    t.row = static_cast<LONG>(row);
    t.column = static_cast<LONG>(column);
    t.level = static_cast<LONG>(level);
    t.pixels = slot->pixels;
    t.length = slot->length;
    t.num_pixels = m_pixelCount;
    t.pixel_length = m_pixelBytes;
    ZelLock l(m_encodeQueue.m_mutex);
    // Encoder and writer failures end up in this queue's m_error, and this is where they reach the
    // building thread. The test is repeated after the wait because an encoder can fail while this
    // thread waits for room.
    if (m_encodeQueue.m_error != 0)
        throw int(m_encodeQueue.m_error);
    m_encodeQueue.waitToAddData();
    if (m_encodeQueue.m_error != 0)
        throw int(m_encodeQueue.m_error);
    m_encodeQueue.putTile(&t);
    m_encodeQueue.m_removeDataCond.broadcast();
}

void RasterInsert::fetchTileArrayThreaded(ZelRasterBand* band, tarnex::ZelRasterTile* tile,
                                          const ZelEnvelope& blocks, long level,
                                          ZelTileData* group) {
    // Fetches a 2 x 2 group of tiles for the pyramid. Stored tiles go to the decoders through
    // m_decodeQueue, and the results are collected from m_decodedQueue into the four group slots.
    const ZE_RASBANDINFO* r = band->handle();
    const ENVELOPE e = blocks.wide();
    int rc =
        DB_stream_query_pixel_data(m_stream->dbStream, r->raster_id, r->values[ZE_RASBAND_ID],
                                   level, &e, static_cast<LONG>(band->originColumn()),
                                   static_cast<LONG>(band->originRow()), tile->zipSize(), 0, 1);
    if (rc != 0)
        throw rc;
    for (int k = 0; k < 4; ++k)
        group[k].length = 0;
    int queued = 0;
    bool seen[4] = {false, false, false, false};
    for (;;) {
        LONG row = 0, col = 0, length = 0;
        char* data = nullptr;
        rc = DB_stream_next_pixel_data(m_stream->dbStream, &row, &col, &data, &length, 0, 0);
        if (rc == ZEL_RAS_NO_TILE)
            break;
        if (rc != 0)
            throw rc;
        if (length == 0)
            continue;
        // Positions become relative to the group, giving slot cc + 2 * rr. With minRow 6 and
        // minCol 10, tile (7, 10) has rr 1 and cc 0 and goes to slot 2. Tiles outside the group
        // are skipped, and of duplicates the first one wins, so at most four tiles are queued.
        const long rr = row - blocks.minRow, cc = col - blocks.minCol;
        if (rr < 0 || rr > 1 || cc < 0 || cc > 1 || seen[cc + 2 * rr])
            continue;
        seen[cc + 2 * rr] = true;
        ZE_RASTILEINFO t;
        std::memset(&t, 0, sizeof t);
        t.band_id = r->values[ZE_RASBAND_ID];
        t.types = static_cast<ULONG>(r->values[ZE_RASBAND_TYPES]);
        t.row = static_cast<LONG>(rr);
        t.column = static_cast<LONG>(cc);
        t.level = static_cast<LONG>(level);
        t.pixels = data;
        t.length = length;
        t.num_pixels = m_pixelCount;
        t.pixel_length = m_pixelBytes;
        ZelLock l(m_decodeQueue.m_mutex);
        if (m_decodeQueue.m_error != 0)
            throw int(m_decodeQueue.m_error);
        m_decodeQueue.waitToAddData();
        if (m_decodeQueue.m_error != 0)
            throw int(m_decodeQueue.m_error);
        m_decodeQueue.putTile(&t);
        m_decodeQueue.m_removeDataCond.broadcast();
        ++queued;
    }
    // Exactly as many results are awaited as were queued; waiting for more would hang. Decoders
    // may finish in any order, so the slot comes from the row and column carried by the tile, not
    // from the loop counter.
    for (int got = 0; got < queued; ++got) {
        ZelLock l(m_decodedQueue.m_mutex);
        m_decodedQueue.waitToRemoveData();
        if (m_decodedQueue.m_error != 0)
            throw int(m_decodedQueue.m_error);
        RasterTileBuffer::Node* n = m_decodedQueue.getTile();
        if (n == nullptr)
            throw int(ZEL_RAS_INVALID_DATA);
        const long k = n->tile.column + 2 * n->tile.row;
        const long len = n->tile.length;
        // The decoded length is checked before the copy, so group slots need room for no more than
        // the larger of these two sizes.
        if (len != tile->dataBytes() && len != tile->tileBytes())
            throw int(ZE_FAILURE);
        std::memcpy(group[k].pixels, n->tile.pixels, static_cast<size_t>(len));
        group[k].length = static_cast<int32_t>(len);
        if (got + 1 < queued)
            m_decodedQueue.m_addDataCond.broadcast();
    }
}

void RasterInsert::raiseFirstError(int code) {
    if (code != 0)
        throw code;
}

// Does nothing for a negative start level or when skipBuildingPyramid says so. All passes share
// one set of worker threads, and bind switches the pyramid to the next band.
void RasterInsert::buildPyramid() {
    m_channelState = ZEL_RAS_STATE_IDLE;
    if (m_pyramidStartLevel < 0 || skipBuildingPyramid())
        return;
    const int passes = getInterleave() == 1 ? 1 : m_bandCount;
    withCoders([&] {
        ImagePyramid pyramid(this);
        for (int i = 0; i < passes; ++i) {
            pyramid.bind(&m_newBands[i]);
            pyramid.build(m_pyramidStartLevel);
        }
    });
}

// Works like buildPyramid but is limited by the image envelope and a last level, where 0 means
// there is nothing to build.
void RasterInsert::buildPartialPyramid() {
    m_channelState = ZEL_RAS_STATE_IDLE;
    if (m_savedPartialLastLevel == 0 || skipBuildingPyramid())
        return;
    const int passes = getInterleave() == 1 ? 1 : m_bandCount;
    withCoders([&] {
        PartialImagePyramid pyramid(this, m_attr.envelope);
        for (int i = 0; i < passes; ++i) {
            pyramid.bind(&m_newBands[i]);
            pyramid.build(m_savedPartialLastLevel);
        }
    });
}

// Runs work with the pipeline up: decoders feed the building thread, which feeds the encoders,
// which feed the writer. Start-up begins with the writer side, since startDecoders uses the tile
// size startWriter settles. Shutdown begins with the decoders, leaving the output side to drain
// last.
void RasterInsert::withCoders(const std::function<void()>& work) {
    startWriter();
    try {
        startDecoders();
        work();
    } catch (...) {
        // Both halves are stopped even if the first stop throws, and their codes are dropped so
        // that the original error is the one rethrown. A half that did not start is skipped
        // through its running flag.
        try {
            stopDecoders();
        } catch (int) {
        }
        try {
            stopWriter();
        } catch (int) {
        }
        throw;
    }
    stopDecoders();
    stopWriter();
}

void RasterInsert::startWriter() {
    {
        ZelLock l(m_encodeQueue.m_mutex);
        // A previous stopWriter left this set; encoders started with it would leave as soon as
        // they found the queue empty.
        m_encodeQueue.m_end = false;
    }
    m_local.m_last = 0;
    m_local.m_error = 0;
    m_local.m_remaining = 0;
    ZelRasterBuffer* sb = streamBuffer();
    try {
        if (m_outputBuffer == nullptr) {
            m_outputBuffer = sb->duplicate();
            if (m_outputBuffer == nullptr)
                throw int(ZEL_RAS_NO_MEMORY);
            m_outputBuffer->alloc();
        } else {
            m_outputBuffer->reset();
        }
    } catch (int) {
        throw int(ZEL_RAS_NO_MEMORY);
    }
    m_outputBuffer->m_status[0] = m_outputBuffer->m_status[1] = 0;
    m_outputBuffer->m_full = false;
    // Queues, codecs and arguments are made once and reused by later runs; only the threads are
    // new each time. Sizes are taken from the first band.
    if (!m_queuesMade) {
        tarnex::ZelRasterTile tile(m_newBands[0], nullptr);
        m_pixelCount = tile.pixelCount();
        m_pixelBytes = tile.dataBytes();
        if (m_maxTileSize == 0)
            m_maxTileSize = tile.zipSize();
        tileDataInit(&m_writerTile, m_maxTileSize);
        m_writerRoom = m_maxTileSize;
        // The queue holds about one output buffer's worth of tiles. A capacity of 1000000 with
        // tiles of 65536 bytes gives 15 + 1 = 16, and the added one keeps the count above zero
        // when a tile is larger than the buffer.
        m_encodeQueue.initialize(m_maxTileSize, sb->capacity() / tile.tileBytes() + 1);
        m_encoders = new (std::nothrow) RasterCodecThreaded[size_t(m_encoderCount)];
        m_encoderArgs = new (std::nothrow) WorkerArg[size_t(m_encoderCount)];
        if (m_encoders == nullptr || m_encoderArgs == nullptr)
            throw int(ZEL_RAS_NO_MEMORY);
        for (int i = 0; i < m_encoderCount; ++i) {
            try {
                m_encoders[i].initialize(m_maxTileSize, sb->m_errlog);
            } catch (int) {
                throw int(ZEL_RAS_NO_MEMORY);
            }
            m_encoderArgs[i] = WorkerArg{this, &m_encoders[i]};
        }
        m_queuesMade = true;
    }
    m_writerRasterId = m_rasterId;
    startWriterThread();
    int started = 0;
    try {
        for (; started < m_encoderCount; ++started)
            if (m_encoders[started].m_thread.create(&RasterInsert::ThreadMainEncoder,
                                                    &m_encoderArgs[started]) != 0)
                throw int(threadFailure());
    } catch (...) {
        {
            // Only the encoders that did start are told to end and joined. If the third create
            // fails, started is 2 and workers 0 and 1 are joined. The writer goes after them,
            // since encoders hand their output to it.
            ZelLock l(m_encodeQueue.m_mutex);
            m_encodeQueue.m_end = true;
            m_encodeQueue.m_removeDataCond.broadcast();
        }
        for (int i = 0; i < started; ++i)
            m_encoders[i].m_thread.join();
        abandonWriter();
        throw int(threadFailure());
    }
    m_encodersRunning = true;
}

// Shuts down in the direction of the data: encoders finish the queued tiles and are joined, the
// partly filled output buffer goes to the writer as the last batch, then the writer is joined.
// Joining the encoders first ensures that nothing is added to the output buffer afterwards.
void RasterInsert::stopWriter() {
    if (m_encodersRunning) {
        {
            ZelLock l(m_encodeQueue.m_mutex);
            m_encodeQueue.m_end = true;
            m_encodeQueue.m_removeDataCond.broadcast();
        }
        for (int i = 0; i < m_encoderCount; ++i)
            m_encoders[i].m_thread.join();
        m_encodersRunning = false;
    }
    int before = 0;
    {
        ZelLock l(m_encodeQueue.m_mutex);
        before = m_encodeQueue.m_error;
    }
    if (m_writerRunning) {
        ZelLock out(m_outputBuffer->m_mutex);
        // Marks this batch as the final one; the batches handed over by encoders have this status
        // cleared to 0.
        m_outputBuffer->m_status[1] = 1;
        {
            ZelLock l(m_local.m_mutex);
            if (m_local.m_error == 0) {
                m_local.waitToAddData();
                if (m_local.m_error == 0) {
                    m_local.receive(m_outputBuffer);
                    m_local.m_removeDataCond.signal();
                } else {
                    // After a writer error no batch is handed over, but the end mark is still set
                    // and signalled so that the join below cannot wait on a sleeping writer.
                    m_local.m_last = 1;
                    m_local.m_removeDataCond.signal();
                }
            } else {
                m_local.m_last = 1;
                m_local.m_removeDataCond.signal();
            }
        }
        m_outputBuffer->reset();
        m_outputBuffer->m_full = false;
    }
    joinWriter();
    const int writer = m_local.m_error;
    if (before == 0 && writer == 0) {
        flushTileBuffer(true);
        return;
    }
    m_channelState = ZEL_RAS_STATE_IDLE;
    // The encoder queue's error takes precedence; it may itself be a writer error that an encoder
    // passed on.
    raiseFirstError(before != 0 ? before : writer);
}

void RasterInsert::startDecoders() {
    if (!m_decodeQueuesMade) {
        // Four entries match the largest group fetchTileArrayThreaded can queue. It starts
        // collecting only after queueing the whole group, so the decoders need room for all the
        // results until then.
        m_decodeQueue.initialize(m_maxTileSize, 4);
        m_decodedQueue.initialize(m_maxTileSize, 4);
        m_decoders = new (std::nothrow) RasterCodecThreaded[size_t(m_decoderCount)];
        m_decoderArgs = new (std::nothrow) WorkerArg[size_t(m_decoderCount)];
        if (m_decoders == nullptr || m_decoderArgs == nullptr)
            throw int(ZEL_RAS_NO_MEMORY);
        for (int i = 0; i < m_decoderCount; ++i) {
            try {
                m_decoders[i].initialize(m_maxTileSize, m_streamBuffer->m_errlog);
            } catch (int) {
                throw int(ZEL_RAS_NO_MEMORY);
            }
            m_decoderArgs[i] = WorkerArg{this, &m_decoders[i]};
        }
        m_decodeQueuesMade = true;
    }
    {
        ZelLock l(m_decodeQueue.m_mutex);
        // End mark and errors from an earlier run are cleared before the threads start, otherwise
        // the new decoders would return at once.
        m_decodeQueue.m_end = false;
        m_decodeQueue.m_error = 0;
    }
    {
        ZelLock l(m_decodedQueue.m_mutex);
        m_decodedQueue.m_error = 0;
    }
    int started = 0;
    try {
        for (; started < m_decoderCount; ++started)
            if (m_decoders[started].m_thread.create(&RasterInsert::ThreadMainDecoder,
                                                    &m_decoderArgs[started]) != 0)
                throw int(threadFailure());
    } catch (...) {
        {
            ZelLock l(m_decodeQueue.m_mutex);
            m_decodeQueue.m_end = true;
            m_decodeQueue.m_removeDataCond.broadcast();
        }
        for (int i = 0; i < started; ++i)
            m_decoders[i].m_thread.join();
        throw int(threadFailure());
    }
    m_decodersRunning = true;
}

// Harmless when the decoders are not running, which withCoders relies on after a failed
// startDecoders.
void RasterInsert::stopDecoders() {
    if (!m_decodersRunning)
        return;
    {
        ZelLock l(m_decodeQueue.m_mutex);
        m_decodeQueue.m_end = true;
        m_decodeQueue.m_removeDataCond.broadcast();
    }
    for (int i = 0; i < m_decoderCount; ++i)
        m_decoders[i].m_thread.join();
    m_decodersRunning = false;
}

void* RasterInsert::ThreadMainEncoder(void* pair) {
    auto* a = static_cast<WorkerArg*>(pair);
    a->operation->encoderThreaded(a->worker);
    return nullptr;
}

void* RasterInsert::ThreadMainDecoder(void* pair) {
    auto* a = static_cast<WorkerArg*>(pair);
    a->operation->decoderThreaded(a->worker);
    return nullptr;
}

// Body of an encoder thread: takes a raw tile from m_encodeQueue, encodes it with no lock held so
// that encoders run in parallel, and adds the result to the shared m_outputBuffer. The encoder
// that finds the buffer full passes it to the writer.
void RasterInsert::encoderThreaded(RasterCodecThreaded* worker) {
    const ZE_RASBANDINFO& first = m_newBands[0];
    const long w = first.values[ZE_RASBAND_BLOCK_WIDTH], h = first.values[ZE_RASBAND_BLOCK_HEIGHT];
    for (;;) {
        {
            ZelLock l(m_encodeQueue.m_mutex);
            m_encodeQueue.waitToRemoveData();
            // The end mark counts only once the queue is empty, so tiles queued before shutdown
            // are still encoded. An error ends the thread at once.
            if (m_encodeQueue.m_error != 0 || (m_encodeQueue.m_end && m_encodeQueue.empty()))
                return;
            RasterTileBuffer::Node* n = m_encodeQueue.getTile();
            if (n == nullptr)
                continue;
            try {
                // The worker takes the tile while the queue is locked, because the node can be
                // refilled by insertTile once the lock is released.
                worker->putTile(&n->tile, w, h, m_quality);
            } catch (int code) {
                // Both conditions are broadcast: one wakes the other encoders so that they leave,
                // the other wakes insertTile so that it throws.
                m_encodeQueue.m_error = code;
                m_encodeQueue.m_removeDataCond.broadcast();
                m_encodeQueue.m_addDataCond.broadcast();
                return;
            }
            m_encodeQueue.m_addDataCond.signal();
        }
        ZE_RASTILEINFO* t = worker->getTile();
        if (t->length == 0) {
            worker->readyForNext();
            continue;
        }
        try {
            worker->encode();
        } catch (int code) {
            ZelLock l(m_encodeQueue.m_mutex);
            m_encodeQueue.m_error = code;
            m_encodeQueue.m_removeDataCond.broadcast();
            m_encodeQueue.m_addDataCond.broadcast();
            return;
        }
        t = worker->getTile();
        int failed = 0;
        {
            // Lock order is m_outputBuffer first, then m_local, the same as in stopWriter. Taking
            // them the other way round elsewhere could deadlock.
            ZelLock out(m_outputBuffer->m_mutex);
            m_outputBuffer->waitToAddData();
            int rc = m_outputBuffer->putTileRaw(t, true);
            // The tile did not fit, so the filled buffer goes to the writer and the same tile is
            // tried again in the emptied one. The output lock is held throughout, so no other
            // encoder can add in between. A tile that does not fit even then is reported as
            // invalid data.
            if (rc == ZE_RASBUF_FULL) {
                {
                    ZelLock l(m_local.m_mutex);
                    if (m_local.m_error == 0)
                        m_local.waitToAddData();
                    if (m_local.m_error != 0) {
                        failed = m_local.m_error;
                    } else {
                        m_local.receive(m_outputBuffer);
                        m_local.m_removeDataCond.signal();
                    }
                }
                if (failed == 0) {
                    m_outputBuffer->reset();
                    m_outputBuffer->m_status[0] = m_outputBuffer->m_status[1] = 0;
                    m_outputBuffer->m_full = false;
                    rc = m_outputBuffer->putTileRaw(t, true);
                    if (rc != 0)
                        failed = ZEL_RAS_INVALID_DATA;
                }
            } else if (rc != 0) {
                failed = ZEL_RAS_INVALID_DATA;
            }
            worker->readyForNext();
            m_outputBuffer->m_addDataCond.broadcast();
        }
        if (failed != 0) {
            // Taken after the output lock has been released. Storing the failure here carries a
            // writer error back to insertTile and stops the remaining encoders.
            ZelLock l(m_encodeQueue.m_mutex);
            m_encodeQueue.m_error = failed;
            m_encodeQueue.m_removeDataCond.broadcast();
            m_encodeQueue.m_addDataCond.broadcast();
            return;
        }
    }
}

// Body of a decoder thread: moves a tile from m_decodeQueue through its codec into m_decodedQueue.
// A failure is recorded in both queues, since the fetching thread may be waiting on either.
void RasterInsert::decoderThreaded(RasterCodecThreaded* worker) {
    for (;;) {
        {
            ZelLock l(m_decodeQueue.m_mutex);
            m_decodeQueue.waitToRemoveData();
            if (m_decodeQueue.m_error != 0 || (m_decodeQueue.m_end && m_decodeQueue.empty()))
                return;
            RasterTileBuffer::Node* n = m_decodeQueue.getTile();
            if (n == nullptr)
                continue;
            try {
                worker->putTile(&n->tile, 0, 0, 0);
            } catch (int code) {
                m_decodeQueue.m_error = code;
                m_decodeQueue.m_removeDataCond.broadcast();
                m_decodeQueue.m_addDataCond.broadcast();
                // Here the second mutex is taken while the first is held, in the order
                // m_decodeQueue, then m_decodedQueue. New code that needs both must keep this
                // order.
                ZelLock d(m_decodedQueue.m_mutex);
                m_decodedQueue.m_error = code;
                m_decodedQueue.m_removeDataCond.broadcast();
                return;
            }
            // The fetching thread is signalled only once the queue has been emptied, not after
            // each tile.
            if (m_decodeQueue.empty())
                m_decodeQueue.m_addDataCond.signal();
        }
        int failed = 0;
        try {
            worker->decode();
        } catch (int code) {
            failed = code;
        }
        if (failed != 0) {
            // The reader and the other decoders stop at this error.
            {
                ZelLock l(m_decodedQueue.m_mutex);
                m_decodedQueue.m_error = failed;
                m_decodedQueue.m_removeDataCond.broadcast();
            }
            {
                ZelLock l(m_decodeQueue.m_mutex);
                m_decodeQueue.m_error = failed;
                m_decodeQueue.m_removeDataCond.broadcast();
                m_decodeQueue.m_addDataCond.broadcast();
            }
            worker->readyForNext();
            return;
        }
        {
            ZelLock l(m_decodedQueue.m_mutex);
            m_decodedQueue.waitToAddData();
            // If another decoder failed during the wait, this result is dropped, since the reader
            // throws instead of collecting it.
            if (m_decodedQueue.m_error == 0) {
                m_decodedQueue.putTile(worker->getTile());
                m_decodedQueue.m_removeDataCond.signal();
            }
        }
        worker->readyForNext();
    }
}

// ---- Entries -----------------------------------------------------------------------------

int RasterInsert_run(_SV_StreamRecord* stream, RasterInsert** out) {
    // On success *out owns the operation, and the caller ends it with RasterInsert_commit or
    // RasterInsert_rollback. After an error from run, *out is still set, so the caller has to
    // release it, normally by rollback.
    if (out == nullptr)
        return ZEL_RAS_BAD_VALUE;
    *out = nullptr;
    RasterInsert* op = new (std::nothrow) RasterInsert(stream, true);
    if (op == nullptr)
        return ZEL_RAS_NO_MEMORY;
    // A null raster value needs no insert: the result is 0 with *out left null, which both commit
    // and rollback accept.
    if (op->isRasterValueNull()) {
        delete op;
        return 0;
    }
    *out = op;
    try {
        op->run();
    } catch (int code) {
        op->close(code);
        return code;
    } catch (const ZelThreadError&) {
        op->close(threadFailure());
        return threadFailure();
    } catch (const std::bad_alloc&) {
        op->close(ZEL_RAS_NO_MEMORY);
        return ZEL_RAS_NO_MEMORY;
    }
    return 0;
}

// Only frees the operation; nothing is written here.
void RasterInsert_commit(RasterInsert* op) {
    delete op;
}

void RasterInsert_rollback(RasterInsert* op) {
    if (op == nullptr)
        return;
    try {
        // An error from the delete is swallowed, and the operation is freed either way, so the
        // pointer must not be used afterwards.
        op->rollback();
    } catch (int) {
    }
    delete op;
}

// Turns an insert down without storing anything. The temporary operation reads the attribute the
// client sends, so that the channel is at a point where close can answer with the code.
void RasterInsert_refuse(_SV_StreamRecord* stream, int code) {
    RasterInsert op(stream, false);
    if (op.isRasterValueNull())
        return;
    try {
        op.readRasterAttr();
    } catch (int) {
        // The attribute arrived (the channel state says so) or the channel
        // broke; either way close answers what is owed.
    }
    op.close(code);
}
