// Raster queries of the streams. See svr_rasbnd_util_query.h.
#include "svr_rasbnd_util_query.h"

#include <cstring>
#include <new>

#include "svr_buf.h"
#include "svr_info.h"
#include "svr_rasbnd_util.h"
#include "svr_ssa.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords_io.h"

namespace {

enum : int32_t {
    kFunctionOutOfSequence = -113, // "Function called out of sequence"
    kRasterBufferTooSmall = -294,  // "The raster buffer size is too small"
    // The deepest pyramid level a request may name: levels halve 32-bit
    // block numbers.
    kDeepestLevel = 31,
};

// What StreamQueryRasterTile carries after the stream id.
struct QueryRequest {
    LONG rasterId = 0;
    // Owned by the request: read fills it and the destructor frees it on every path, which is why
    // copying is deleted.
    ZE_RASCONSTRAINT* constraint = nullptr;
    LONG originColumn = 0;
    LONG originRow = 0;
    LONG maxTileBytes = 0;

    QueryRequest() = default;
    QueryRequest(const QueryRequest&) = delete;
    QueryRequest& operator=(const QueryRequest&) = delete;
    ~QueryRequest() { ZES_rasconstraint_free(constraint); }

    // 0, or -10 when the channel failed.
    int read(ZES_CHANNEL* ch) {
        // The order is that of the wire, and reading stops at the first failure. A missing
        // constraint counts as a channel failure, so check may dereference it once read has
        // returned 0.
        if (CH_read_long(ch, &rasterId) != 0 || CH_read_rasconstraint(ch, &constraint) != 0 ||
            constraint == nullptr || CH_read_long(ch, &originColumn) != 0 ||
            CH_read_long(ch, &originRow) != 0 || CH_read_long(ch, &maxTileBytes) != 0)
            return ZE_NET_FAILURE;
        return 0;
    }

    // What the database layer is never asked with: 0 or the code.
    int check() const {
        const ZE_RASCONSTRAINT& c = *constraint;
        if (rasterId <= 0)
            return ZE_RASTER_OUT_OF_RANGE;
        if (c.level < 0 || c.level > kDeepestLevel || c.band_count < -1)
            return ZE_INVALID_PARAM_VALUE;
        // The bounds are compared only when the client gave an envelope; equal minimum and maximum
        // are valid and name a single column or row.
        if (c.envelope_given != 0 && (c.min_column > c.max_column || c.min_row > c.max_row))
            return ZE_INVALID_ENVELOPE;
        // The database layer sizes its fetch buffer by the largest tile.
        if (maxTileBytes <= 0 || maxTileBytes > SV_STREAM_BUFFER_LIMIT)
            return ZE_INVALID_PARAM_VALUE;
        return 0;
    }
};

void toTile(const DB_RASTER_TILE& from, ZE_RASTILEINFO& to) {
    std::memset(&to, 0, sizeof to);
    std::memcpy(to.tag, "TiE", 4);
    to.band_id = from.band_id;
    to.types = static_cast<ULONG>(from.band_types);
    to.row = from.row;
    to.column = from.column;
    to.level = from.level;
    // Only the pointer is copied, so the record is usable no longer than the fetched tile's data.
    to.pixels = from.data;
    to.length = from.length;
    to.num_pixels = from.pixel_count;
}

// A batch of no tiles carrying the code and the last-buffer mark, in the
// wire form the connection's tile buffers use: 0 or -10.
int sendRefusal(srvr_info* handle, int code) {
    try {
        ZelRasterBuffer b(64, handle->channel, &handle->errorLog);
        b.alloc();
        b.reset();
        b.m_status[0] = code;
        b.m_status[1] = 1;
        b.send();
    } catch (int) {
        return ZE_NET_FAILURE;
    } catch (const std::bad_alloc&) {
        return ZE_NET_FAILURE;
    }
    return 0;
}

} // namespace

// ---- The gate of the database session ----------------------------------------------------

void SV_db_gate_enter(srvr_info* handle) {
    // The gate is created by the connection's first threaded query. Until then no loader shares
    // the database session and there is nothing to wait for.
    SvDbGate* g = handle->dbGate;
    if (g == nullptr)
        return;
    ZelLock hold(g->mutex);
    // The flag is tested again after each wakeup, because leaving wakes all waiters and another
    // may have taken the gate first.
    while (g->busy)
        if (g->cond.wait(g->mutex) != 0) {
            hold.released();
            return;
        }
    // The flag, not the mutex, marks the session as taken, so the mutex is held just for the test
    // and not through the database call.
    g->busy = true;
}

void SV_db_gate_leave(srvr_info* handle) {
    SvDbGate* g = handle->dbGate;
    if (g == nullptr)
        return;
    ZelLock hold(g->mutex);
    g->busy = false;
    g->cond.broadcast();
}

void SV_db_gate_free(srvr_info* handle) {
    // Queries keep their own copy of this pointer, so their loaders must have ended before the
    // gate is freed.
    delete handle->dbGate;
    handle->dbGate = nullptr;
}

// The loader's way in, which cancelThread can interrupt. False means the gate was not taken, so
// leaveGate must not follow.
bool RasterQuery::enterGate() {
    ZelLock hold(m_gate->mutex);
    while (m_gate->busy && !m_cancelled)
        if (m_gate->cond.wait(m_gate->mutex) != 0) {
            hold.released();
            return false;
        }
    if (m_cancelled)
        return false;
    m_gate->busy = true;
    return true;
}

void RasterQuery::leaveGate() {
    ZelLock hold(m_gate->mutex);
    m_gate->busy = false;
    m_gate->cond.broadcast();
}

// ---- The query ---------------------------------------------------------------------------

RasterQuery::RasterQuery(_SV_StreamRecord* stream, bool threaded)
    : RasterOperation(stream, threaded), m_dbStream(stream->dbStream),
      m_nextBuffer(threaded ? &RasterQuery::nextBufferThreaded : &RasterQuery::nextBufferRegular) {}

RasterQuery::~RasterQuery() {
    // The loader works on this object's members, so it has to be joined before they are destroyed.
    if (m_loaderRunning)
        cancelThread();
}

void RasterQuery::run() {
    if (m_loaderRunning)
        cancelThread();
    // Stays false until the query is ready, so after a failed run the client's request for a
    // buffer is refused as out of sequence.
    m_started = false;
    QueryRequest request;
    if (request.read(m_channel) != 0)
        throw int(ZEL_RAS_NET_FAILURE);
    if (int rc = request.check(); rc != 0)
        throw rc;
    m_buffer = streamBuffer();
    srvr_info* h = m_stream->owner;
    if (m_threaded && h->dbGate == nullptr) {
        h->dbGate = new (std::nothrow) SvDbGate;
        if (h->dbGate == nullptr)
            throw int(ZEL_RAS_NO_MEMORY);
    }
    m_gate = h->dbGate;
    m_queryRasterId = request.rasterId;
    // Other streams' loaders may be reading: the session is taken.
    const bool gated = m_gate != nullptr;
    if (gated)
        SV_db_gate_enter(h);
    DB_stream_set_raster_constraint(
        m_dbStream, request.constraint, request.originColumn, request.originRow,
        static_cast<LONG>(tarnex::ZelRasterTile::codedTileRoom(request.maxTileBytes)));
    const int rc = DB_stream_init_raster_query(m_dbStream);
    // The error details also come from the database layer, so they are fetched before the gate is
    // given back.
    if (rc == ZE_DBMS_ERROR)
        DB_stream_get_xerr(m_dbStream, &m_stream->streamError);
    // Left before rc is thrown; otherwise the gate would stay busy and the connection's other
    // streams would wait on it.
    if (gated)
        SV_db_gate_leave(h);
    if (rc != 0)
        throw rc;
    {
        ZelLock hold(m_buffer->m_mutex);
        m_buffer->reset();
        m_buffer->m_full = false;
        m_buffer->m_flushed = false;
        m_hasPending = false;
        m_loaderEnded = false;
        // A cancelled earlier run leaves this set, and a new loader would then stop at its first
        // enterGate. It is therefore cleared before the thread is created.
        m_cancelled = false;
        m_dbErrorKept = false;
    }
    m_started = true;
    if (!m_threaded)
        return;
    if (m_loader.create(&RasterQuery::ThreadMainLoadBuffer, this) != 0) {
        m_started = false;
        throw int(ZEL_RAS_NO_MEMORY);
    }
    m_loaderRunning = true;
}

// Called by the loader with the gate held. The details are parked in the query, and
// nextBufferThreaded moves them to the stream record on the command thread when the last batch
// goes out.
void RasterQuery::keepDatabaseError(int code) {
    if (code != ZE_DBMS_ERROR)
        return;
    DB_stream_get_xerr(m_dbStream, &m_dbError);
    m_dbErrorKept = true;
}

// ---- Without a loader --------------------------------------------------------------------

void RasterQuery::loadBuffer() {
    m_buffer->reset();
    for (;;) {
        // A tile that did not fit the previous batch is still pending and goes first into this
        // one; nothing is fetched while it waits.
        if (!m_hasPending) {
            const int rc = DB_stream_fetch_tile(m_dbStream, m_queryRasterId, &m_pending);
            if (rc != 0) {
                // End of data and failure both close the batch as the last one. Tiles already in
                // it are still sent, and a code is added only for a real failure.
                m_buffer->m_status[1] = 1;
                if (rc != ZE_FINISHED)
                    m_buffer->m_status[0] = rc;
                if (rc == ZE_DBMS_ERROR)
                    DB_stream_get_xerr(m_dbStream, &m_stream->streamError);
                return;
            }
            m_hasPending = true;
        }
        ZE_RASTILEINFO t;
        toTile(m_pending, t);
        int put = 0;
        try {
            put = m_buffer->putTileRaw(&t, true);
        } catch (int code) {
            put = code;
        }
        if (put == 0) {
            m_hasPending = false;
            continue;
        }
        // Full with at least one tile inside means the batch is done. Full with none inside means
        // the tile cannot fit any batch, which ends the query with -294 below.
        if (put == ZE_RASBUF_FULL && m_buffer->m_status[2] > 0) {
            m_buffer->m_full = false;
            return; // the tile waits for the next batch
        }
        // A tile no batch can hold, or one the buffer refused.
        m_buffer->m_full = false;
        m_buffer->m_status[0] = put == ZE_RASBUF_FULL ? kRasterBufferTooSmall : put;
        m_buffer->m_status[1] = 1;
        m_hasPending = false;
        return;
    }
}

void RasterQuery::nextBufferRegular() {
    // True on the first call after run, when nothing has been loaded yet. Later calls find the
    // batch prepared at the end of the previous one.
    if (m_buffer->m_status[2] == 0 && m_buffer->m_status[1] == 0)
        loadBuffer();
    m_buffer->send();
    // Loads the next batch ahead of the client's request. After the last batch the mark stays set,
    // so a repeated request sends that same batch again.
    if (m_buffer->m_status[1] == 0)
        loadBuffer();
}

// ---- With the loader ---------------------------------------------------------------------

void* RasterQuery::ThreadMainLoadBuffer(void* query) {
    static_cast<RasterQuery*>(query)->loadBufferThreaded();
    return nullptr;
}

// Runs on the loader thread. Each round fetches one tile under the gate, then adds it to the
// buffer under the buffer's mutex; a full buffer is flushed for nextBufferThreaded to send while
// the next one fills.
void RasterQuery::loadBufferThreaded() {
    ZelRasterBuffer* b = m_buffer;
    int ending = 0; // the code the last batch carries
    for (bool more = true; more;) {
        if (!enterGate())
            break; // cancelled
        DB_RASTER_TILE fetched{};
        const int rc = DB_stream_fetch_tile(m_dbStream, m_queryRasterId, &fetched);
        if (rc != 0 && rc != ZE_FINISHED)
            keepDatabaseError(rc);
        // The gate is given back before the buffer's mutex is taken. The loader may wait long for
        // the client in waitToFlush, and other streams must be able to use the session meanwhile.
        leaveGate();
        if (rc != 0) {
            ending = rc == ZE_FINISHED ? 0 : rc;
            break;
        }
        ZE_RASTILEINFO t;
        toTile(fetched, t);
        ZelLock hold(b->m_mutex);
        // A tile that finds the buffer full is tried again after the flush. The buffer is then
        // empty, so a second refusal means the tile is too large and the loop ends.
        for (;;) {
            int put = 0;
            try {
                put = b->putTileRaw(&t, true);
            } catch (int code) {
                put = code;
            }
            if (put == 0)
                break;
            if (put != ZE_RASBUF_FULL || b->m_status[2] == 0) {
                // Refused, or larger than any batch: the query ends here.
                b->m_full = false;
                ending = put == ZE_RASBUF_FULL ? kRasterBufferTooSmall : put;
                more = false;
                break;
            }
            b->waitToFlush();
            // Tested after the wait, because cancelThread may have been what ended it; the stopped
            // query's batch is then dropped.
            if (b->m_status[1] != 0 || m_cancelled) {
                b->m_full = false;
                more = false;
                break;
            }
            b->flush();
            b->reset();
            b->m_sendFlushedCond.signal();
        }
    }
    ZelLock hold(b->m_mutex);
    // The previous batch must have been sent before the closing one takes its place. The closing
    // batch goes out even without tiles, since it carries the end mark and the code.
    b->waitToFlush();
    if (b->m_status[1] == 0 && !m_cancelled) {
        b->m_status[0] = ending;
        b->m_status[1] = 1;
        b->flush();
    }
    // Set even when nothing was flushed, so that a sender waiting for a batch is released.
    m_loaderEnded = true;
    b->m_sendFlushedCond.broadcast();
}

void RasterQuery::nextBufferThreaded() {
    ZelRasterBuffer* b = m_buffer;
    ZelLock hold(b->m_mutex);
    while (!b->m_flushed && !m_loaderEnded)
        if (b->m_sendFlushedCond.wait(b->m_mutex) != 0) {
            hold.released();
            throw int(ZEL_RAS_NET_FAILURE);
        }
    // After the last batch a repeated request gets that batch again.
    const bool last = b->m_flushedStatus[1] != 0;
    // The details reach the stream record with the last batch, the one whose status carries the
    // failure code; earlier batches go out without them.
    if (last && m_dbErrorKept) {
        m_stream->streamError = m_dbError;
        m_stream->streamErrorFlag = 1;
    }
    int rc = 0;
    try {
        b->sendFlushed();
    } catch (int code) {
        rc = code;
    }
    // Done even when sending failed: the loader waits for this flag to clear before it flushes
    // again. The send error is thrown afterwards.
    b->m_flushed = false;
    b->m_flushCond.signal();
    if (rc != 0)
        throw rc;
}

// The loader can be waiting in two places, for the buffer to be sent or for the gate, so both are
// woken, one mutex after the other and not nested.
void RasterQuery::cancelThread() {
    if (!m_loaderRunning)
        return;
    {
        ZelLock hold(m_buffer->m_mutex);
        m_cancelled = true;
        m_buffer->m_status[1] = 1;
        m_buffer->m_full = false;
        m_buffer->m_flushed = false;
        m_buffer->m_flushCond.broadcast();
    }
    if (m_gate != nullptr) {
        // Taking the mutex closes a gap: the loader has either not yet tested m_cancelled, and
        // will see it, or is already waiting and gets the broadcast.
        ZelLock hold(m_gate->mutex);
        m_gate->cond.broadcast();
    }
    // A fetch in progress is completed first. After the join the buffer and the database stream
    // belong to the caller's thread again.
    m_loader.join();
    m_loaderRunning = false;
}

// ---- Entries -----------------------------------------------------------------------------

int ServerRasterQuery_run(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->dbStream == nullptr)
        return ZE_INVALID_POINTER;
    // The buffer and the query object are made on the stream's first query and reused by later
    // ones; run resets their state.
    if (stream->rasterBuffer == nullptr) {
        srvr_info* h = stream->owner;
        const int rc =
            stream_pool_buffer_get(h, SV_POOL_RASTER, h->streamSpec, &stream->rasterBuffer);
        if (rc != 0)
            return rc;
    }
    if (stream->rasterQuery == nullptr) {
        stream->rasterQuery = new (std::nothrow) RasterQuery(stream, true);
        if (stream->rasterQuery == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    try {
        stream->rasterQuery->run();
    } catch (int code) {
        return code;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// Requires an existing query object; SV_stream_next_raster_buffer tests that and a successful run
// beforehand.
int ServerRasterQuery_nextBuffer(_SV_StreamRecord* stream) {
    try {
        stream->rasterQuery->nextBuffer();
    } catch (int code) {
        return code;
    }
    return 0;
}

void ServerRasterQuery_free(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->rasterQuery == nullptr)
        return;
    // The loader is stopped before the delete. A second call finds a null pointer and does
    // nothing.
    stream->rasterQuery->cancelThread();
    delete stream->rasterQuery;
    stream->rasterQuery = nullptr;
}

// ---- Handlers ----------------------------------------------------------------------------

int SV_stream_query_raster_tile(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    _SV_StreamRecord* stream = nullptr;
    if (const int rc = get_stream_handle(id, handle, &stream); rc != 0) {
        // The rest of the request is taken off the channel all the same.
        QueryRequest dropped;
        // Left unread, these bytes would be taken for the client's next command.
        if (dropped.read(ch) != 0)
            return clntret(ch, ZE_NET_FAILURE);
        return clntret(ch, rc);
    }
    stream_clear_error(stream);
    // The rasters of a plug-in's rows belong to the raster column they name.
    if (const int rc = ssa_raster_tile_column(stream); rc != 0) {
        QueryRequest dropped;
        if (dropped.read(ch) != 0)
            return clntret(ch, ZE_NET_FAILURE);
        return clntret(ch, rc);
    }
    return clntret(ch, ServerRasterQuery_run(stream));
}

int SV_stream_next_raster_buffer(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0)
        return ZE_NET_FAILURE;
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc == 0 && (stream->rasterQuery == nullptr || !stream->rasterQuery->started()))
        rc = kFunctionOutOfSequence;
    // The client expects a batch in reply to this command, so the refusal is sent as an empty last
    // batch instead of through clntret.
    if (rc != 0)
        return sendRefusal(handle, rc) != 0 ? ZE_NET_FAILURE : rc;
    return ServerRasterQuery_nextBuffer(stream);
}
