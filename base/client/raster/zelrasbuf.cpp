// Tile buffers on the channel.
#include "zelrasbuf.h"

#include <climits>
#include <cstring>
#include <new>

#include "rascodec.h"
#include "zel_errors.h"
#include "zelchanl.h"

// The header carries neither the pixels pointer nor pixel_length, so a reader cannot recover
// pixel_length from a batch. For a coded tile the length written here is provisional:
// putTileRegular replaces it with the coded size before the header is stored.
void writeTileHeader(TileHeader& h, const ZE_RASTILEINFO* tile) {
    h.length = tile->length;
    h.band_id = tile->band_id;
    h.types = static_cast<int32_t>(tile->types);
    h.num_pixels = tile->num_pixels;
    h.row = tile->row;
    h.column = tile->column;
    h.level = tile->level;
}

// Overwrites tile.length, which the getTile methods use on entry as the room at tile.pixels, so
// they must compare sizes before calling this. The pixels pointer and pixel_length keep the
// caller's values.
void readTileHeader(const TileHeader& h, ZE_RASTILEINFO& tile) {
    tile.length = h.length;
    tile.band_id = h.band_id;
    tile.types = static_cast<ULONG>(h.types);
    tile.num_pixels = h.num_pixels;
    tile.row = h.row;
    tile.column = h.column;
    tile.level = h.level;
}

namespace {

// The batches are copied and sent as raw memory, and the swap calls count seven words per header,
// so padding or an added field would break every wire form.
static_assert(sizeof(TileHeader) == ZE_RASBUF_HEADER_SIZE, "seven 32-bit words");

// Copied rather than cast, because tiles follow each other without padding: after a tile of odd
// length the next header is not aligned for 32-bit access.
void headerAt(TileHeader& h, const unsigned char* p) {
    std::memcpy(&h, p, sizeof h);
}

// The decoded bytes of a tile of n pixels of the given pixel-type word,
// with its mask.
long decodedTotal(const TileHeader& h) {
    // Worked example for 300 pixels: at 8 bits the result is 300 + 38 = 338 bytes. With interleave
    // 1 the 8 bits become 24, giving 900 + 38 = 938. The mask is counted whether or not the tile
    // has one, so the result is an upper figure for tiles without a mask.
    long b = raspix::bitsPerPixel(static_cast<ULONG>(h.types));
    if (raspix::interleave(static_cast<ULONG>(h.types)) == 1 && b == 8)
        b = 24;
    const long n = h.num_pixels;
    return (n * b + 7) / 8 + (n + 7) / 8;
}

} // namespace

// ---- ZelRasterBuffer ------------------------------------------------------

ZelRasterBuffer::ZelRasterBuffer(unsigned long capacity, ZES_CHANNEL* channel, ZE_ERRLOG* log)
    : m_capacity(0), m_freeSize(0), m_peerRelease(0), m_releaseThreshold(0), m_codec(nullptr),
      m_errlog(log), m_channel(channel) {
    // The three regions must be addressable as one allocation.
    if (capacity == 0 || capacity > static_cast<unsigned long>(INT_MAX / 3))
        throw static_cast<int>(ZE_INVALID_PARAM_VALUE);
    // The check above keeps both this cast and the product 3 * m_capacity in alloc() within an
    // int.
    m_capacity = static_cast<int32_t>(capacity);
    m_freeSize = m_capacity;
    // The nothrow form turns a failed allocation into an int code, the kind of exception the RB_
    // functions translate.
    m_codec = new (std::nothrow) RasterCodec(log);
    if (m_codec == nullptr)
        throw static_cast<int>(ZE_OUT_OF_CLMEM);
    m_peerRelease = CH_get_release(channel);
    const bool client = CH_get_client_or_server(channel) != 0;
    // The threshold belongs to the other end: a client compares its peer's release with the server
    // threshold, a server with the client one.
    m_releaseThreshold = client ? ZE_RASBUF_SERVER_RELEASE : ZE_RASBUF_CLIENT_RELEASE;
    const bool current = m_peerRelease >= m_releaseThreshold;
    // Both ends must arrive at the same form, since nothing on the wire names it. A peer below the
    // threshold never gets the XDR form; on a socket channel it gets the socket form with separate
    // tile blocks, otherwise the 91 form. A current peer on a channel that is neither XDR nor
    // socket also uses the socket form.
    if (current && CH_is_xdr_type(channel)) {
        m_send = &ZelRasterBuffer::sendXDR;
        m_sendFlushed = &ZelRasterBuffer::sendFlushedXDR;
        m_receive = &ZelRasterBuffer::receiveXDR;
    } else if (current || CH_is_socket_type(channel)) {
        m_send = &ZelRasterBuffer::sendSocket;
        m_sendFlushed = &ZelRasterBuffer::sendFlushedSocket;
        m_receive = &ZelRasterBuffer::receiveSocket;
    } else {
        m_send = &ZelRasterBuffer::send_91;
        m_sendFlushed = &ZelRasterBuffer::sendFlushed_91;
        m_receive = &ZelRasterBuffer::receive_91;
    }
}

ZelRasterBuffer::~ZelRasterBuffer() {
    // Only the codec is owned. The channel is borrowed and has to be destroyed by whoever created
    // it, after this buffer.
    delete m_codec;
}

// Splits one allocation into three areas of m_capacity bytes: tiles being filled or read, work
// space for the codec, and the flushed batch. With a capacity of 1640 they begin at offsets 0,
// 1640 and 3280.
void ZelRasterBuffer::alloc() {
    unsigned char* p = m_memory.alloc(3 * m_capacity);
    m_fillPtr = p;
    m_copyRegion = p + m_capacity;
    m_sendRegion = p + 2 * static_cast<long>(m_capacity);
}

// Empties the fill area for a new batch but leaves m_full, m_flushed and the flushed copy alone.
// The status words are the error code, the last-buffer mark and the tile count, so an error or
// mark set before a reset is lost.
void ZelRasterBuffer::reset() {
    m_status[0] = m_status[1] = m_status[2] = 0;
    m_freeSize = m_capacity;
    m_fillPtr = m_memory.data();
}

// The full state sticks: once one tile did not fit, a smaller one is refused too, until flush() or
// a send clears m_full. That keeps tiles in order. With 1640 bytes and tiles of 28 + 300, five fit
// exactly and the sixth sets the mark.
bool ZelRasterBuffer::isFull(int n) {
    if (m_freeSize < n)
        m_full = true;
    return m_full;
}

// Decides whether a tile may be stored, without storing it: 0 means go on, 1 means an empty tile
// to be skipped, which the put methods report as success, and ZE_RASBUF_FULL means no room.
int ZelRasterBuffer::admitTile(const ZE_RASTILEINFO* tile, bool skip_empty) {
    if (m_memory.data() == nullptr)
        alloc();
    if (tile->length < 0 || (tile->length > 0 && tile->pixels == nullptr))
        throw static_cast<int>(ZE_INVALID_PARAM_VALUE);
    if (skip_empty && tile->length == 0)
        return 1;
    // Compared by subtraction, so that the sum of length and header size passed to isFull() below
    // cannot overflow.
    if (tile->length > m_capacity - m_headerSize) {
        m_full = true;
        return ZE_RASBUF_FULL;
    }
    return isFull(tile->length + m_headerSize) ? ZE_RASBUF_FULL : 0;
}

// Completes a tile whose bytes already lie behind the header's place. h.length must be final here,
// because it sets where the next tile starts. Until this call neither the position nor the count
// has moved, so a put given up earlier leaves the batch as it was.
void ZelRasterBuffer::placeTile(const TileHeader& h) {
    std::memcpy(m_fillPtr, &h, sizeof h);
    m_fillPtr += m_headerSize + h.length;
    m_freeSize -= m_headerSize + h.length;
    ++m_status[2];
}

int ZelRasterBuffer::putTileRaw(const ZE_RASTILEINFO* tile, bool skip_empty) {
    const int room = admitTile(tile, skip_empty);
    if (room != 0)
        return room == 1 ? 0 : room;
    TileHeader h;
    writeTileHeader(h, tile);
    // The pixels are copied, so the caller may reuse its memory as soon as the put returns.
    if (tile->length > 0)
        std::memcpy(m_fillPtr + m_headerSize, tile->pixels, static_cast<size_t>(tile->length));
    placeTile(h);
    return 0;
}

int ZelRasterBuffer::putTileRegular(const ZE_RASTILEINFO* tile, long tile_width, long tile_height,
                                    long quality, bool skip_empty) {
    const int room = admitTile(tile, skip_empty);
    if (room != 0)
        return room == 1 ? 0 : room;
    TileHeader h;
    writeTileHeader(h, tile);
    if (tile->length > 0) {
        // Goes in as the byte count of the pixels and comes back as the coded size. The codec
        // writes straight into the tile's final place and takes the copy region as work space.
        long length = tile->length;
        m_codec->encode(m_fillPtr + m_headerSize, static_cast<const unsigned char*>(tile->pixels),
                        length, tile->num_pixels, tile->pixel_length, tile->types, tile_width,
                        tile_height, quality, m_copyRegion, m_capacity - m_headerSize);
        // A coded tile larger than its pixels may not fit where they would
        // have: the buffer is then full and the tile goes into the next one.
        // (The codec's output never runs past the copy region: its work
        // size leaves room for the header.)
        if (length + m_headerSize > m_freeSize) {
            // Example: with 328 bytes free a tile of 300 bytes is admitted, but coded to 310 it
            // needs 338. The coded bytes are abandoned, and the caller's retry codes the tile
            // again into the next batch.
            m_full = true;
            return ZE_RASBUF_FULL;
        }
        h.length = static_cast<int32_t>(length);
    }
    placeTile(h);
    return 0;
}

// Reads the header at the current position without moving past it; the get methods advance once
// they have delivered the tile. False means the batch is used up, while a count that promises more
// than the bytes hold throws.
bool ZelRasterBuffer::nextHeader(TileHeader& h) {
    if (m_status[2] <= 0)
        return false;
    // While reading, this difference is the number of unread bytes, because each tile taken adds
    // its size back to m_freeSize.
    const int32_t left = m_capacity - m_freeSize;
    if (left < m_headerSize)
        throw static_cast<int>(ZE_NET_FAILURE);
    headerAt(h, m_fillPtr);
    // With 328 bytes left a length of 300 passes and 301 throws.
    if (h.length < 0 || h.length > left - m_headerSize)
        throw static_cast<int>(ZE_NET_FAILURE);
    return true;
}

// Delivers the stored bytes as they are. tile.length is the room on entry and the tile's length on
// return, so a caller that reuses the record for tiles of varying size must set it again before
// each call.
int ZelRasterBuffer::getTileRaw(ZE_RASTILEINFO& tile) {
    TileHeader h;
    if (m_memory.data() == nullptr || !nextHeader(h))
        return ZE_RASBUF_NO_TILE;
    if (tile.length > 0 && h.length > tile.length)
        m_codec->throwExtendedError("Invalid raster tile data.", 0);
    readTileHeader(h, tile);
    if (h.length > 0)
        std::memcpy(tile.pixels, m_fillPtr + m_headerSize, static_cast<size_t>(h.length));
    m_fillPtr += m_headerSize + h.length;
    m_freeSize += m_headerSize + h.length;
    --m_status[2];
    return 0;
}

int ZelRasterBuffer::getTileRegular(ZE_RASTILEINFO& tile) {
    TileHeader h;
    if (m_memory.data() == nullptr || !nextHeader(h))
        return ZE_RASBUF_NO_TILE;
    // The room is compared with the decoded size, since h.length is only the coded size. The pixel
    // count is tested first because that size is computed from it.
    if (h.num_pixels < 0 || (tile.length > 0 && h.length > 0 && decodedTotal(h) > tile.length))
        m_codec->throwExtendedError("Invalid raster tile data.", 0);
    readTileHeader(h, tile);
    if (h.length > 0) {
        // A separate variable, because decode changes it to the size of the pixels, while the step
        // to the next tile below needs the coded length still in h.
        long length = h.length;
        m_codec->decode(static_cast<unsigned char*>(tile.pixels), m_fillPtr + m_headerSize, length,
                        h.num_pixels, 0, 0, static_cast<ULONG>(h.types), m_copyRegion, m_capacity);
        tile.length = static_cast<LONG>(length);
    }
    m_fillPtr += m_headerSize + h.length;
    m_freeSize += m_headerSize + h.length;
    --m_status[2];
    return 0;
}

// Takes a snapshot of the batch so that filling can resume while it is sent. Call it with m_mutex
// held and before reset(), which clears the size and status copied here. There is one send region,
// so an earlier flushed batch must have been sent before the next flush.
void ZelRasterBuffer::flush() {
    m_flushedSize = usedSize();
    std::memcpy(m_flushedStatus, m_status, sizeof m_status);
    if (m_flushedSize > 0)
        std::memcpy(m_sendRegion, m_memory.data(), static_cast<size_t>(m_flushedSize));
    // This is the condition waitToAddData() waits on, but the caller still has to signal
    // m_addDataCond, after reset() has made the room.
    m_full = false;
    m_flushed = true;
}

// Gives an empty buffer with the same capacity, channel and log. Tiles, status and memory are not
// copied, and the caller owns the result.
ZelRasterBuffer* ZelRasterBuffer::duplicate() const {
    return new ZelRasterBuffer(static_cast<unsigned long>(m_capacity), m_channel, m_errlog);
}

void ZelRasterBuffer::receive() {
    if (m_memory.data() == nullptr)
        alloc();
    (this->*m_receive)();
}

// ---- Waits ----------------------------------------------------------------

void ZelRasterBuffer::waitToAddData() {
    waitWhile(m_addDataCond, [this] { return m_full; });
}
void ZelRasterBuffer::waitToSend() {
    // Two events end this wait: a full batch, or the last-buffer mark on a batch that may be only
    // partly filled. The sender tells them apart by m_full.
    waitWhile(m_sendCond, [this] { return !m_full && m_status[1] <= 0; });
}
void ZelRasterBuffer::waitToReceive() {
    waitWhile(m_receiveCond, [this] { return !m_receiveRequested; });
}
void ZelRasterBuffer::waitToFlush() {
    // Counterpart of waitToSendFlushed(): this one holds while a flushed batch is pending, the
    // other until there is one.
    waitWhile(m_flushCond, [this] { return m_flushed; });
}
void ZelRasterBuffer::waitToSendFlushed() {
    waitWhile(m_sendFlushedCond, [this] { return !m_flushed; });
}

// ---- Wire forms -----------------------------------------------------------

void ZelRasterBuffer::netFailure() {
    // What follows on the channel can no longer be told apart.
    CH_mark_broken(m_channel);
    // Drops a half-read batch, so that no tile of it can be taken afterwards. The throw means this
    // method never returns, and the receive methods rely on that by having no return after their
    // calls.
    reset();
    throw static_cast<int>(ZE_NET_FAILURE);
}

// A current peer gets the byte total, the three status words and the whole region as one block;
// five tiles of 300 bytes go out as 1640, 12 bytes, then 1640 bytes. An older peer gets no total.
// Status and headers are sent as they lie in memory.
void ZelRasterBuffer::sendSocketFrom(const int32_t* status, const unsigned char* region,
                                     int32_t used) {
    if (m_peerRelease >= m_releaseThreshold && CH_write_long(m_channel, used) != 0)
        throw static_cast<int>(ZE_NET_FAILURE);
    if (m_peerRelease >= m_releaseThreshold) {
        if (CH_write_block(m_channel, status, 12) != 0 ||
            (used > 0 && CH_write_block(m_channel, region, used) != 0))
            throw static_cast<int>(ZE_NET_FAILURE);
    } else {
        if (CH_write_block(m_channel, status, 12) != 0)
            throw static_cast<int>(ZE_NET_FAILURE);
        // Header and bytes of each tile as their own blocks, as the reader
        // of this form takes them.
        const unsigned char* p = region;
        // The position of each tile follows from the length in the header before it, so the region
        // must hold status[2] complete tiles.
        for (int32_t i = 0; i < status[2]; ++i) {
            TileHeader h;
            headerAt(h, p);
            if (CH_write_block(m_channel, p, m_headerSize) != 0 ||
                (h.length > 0 && CH_write_block(m_channel, p + m_headerSize, h.length) != 0))
                throw static_cast<int>(ZE_NET_FAILURE);
            p += m_headerSize + h.length;
        }
    }
    if (CH_flush(m_channel) != 0)
        throw static_cast<int>(ZE_NET_FAILURE);
}

// m_full is cleared only after the whole batch went out. The fill area is not emptied: the caller
// must reset() before filling the next batch.
void ZelRasterBuffer::sendSocket() {
    sendSocketFrom(m_status, m_memory.data(), usedSize());
    m_full = false;
}

// Uses only the flushed copy, so it can run after m_mutex is released, while another thread fills
// the next batch. It leaves m_full alone because by then the mark may belong to that next batch.
void ZelRasterBuffer::sendFlushedSocket() {
    sendSocketFrom(m_flushedStatus, m_sendRegion, m_flushedSize);
}

void ZelRasterBuffer::sendXDRFrom(const int32_t* status, const unsigned char* region) {
    // Sized for a tile header, and used first for the 12 bytes of status.
    unsigned char word[ZE_RASBUF_HEADER_SIZE];
    RasterCodec::swap_4byte(word, reinterpret_cast<const unsigned char*>(status), 3);
    if (CH_write_block(m_channel, word, 12) != 0)
        throw static_cast<int>(ZE_NET_FAILURE);
    const unsigned char* p = region;
    for (int32_t i = 0; i < status[2]; ++i) {
        TileHeader h;
        headerAt(h, p);
        // The swapped header goes to a scratch copy; the one in the region stays in native order,
        // as h.length is still needed to find the next tile. Tile bytes are sent unswapped.
        RasterCodec::swap_4byte(word, p, 7);
        if (CH_write_block(m_channel, word, m_headerSize) != 0 ||
            (h.length > 0 && CH_write_block(m_channel, p + m_headerSize, h.length) != 0))
            throw static_cast<int>(ZE_NET_FAILURE);
        p += m_headerSize + h.length;
    }
    if (CH_flush(m_channel) != 0)
        throw static_cast<int>(ZE_NET_FAILURE);
}

void ZelRasterBuffer::sendXDR() {
    sendXDRFrom(m_status, m_memory.data());
    m_full = false;
}

void ZelRasterBuffer::sendFlushedXDR() {
    sendXDRFrom(m_flushedStatus, m_sendRegion);
}

void ZelRasterBuffer::send91From(const int32_t* status, const unsigned char* region) {
    for (int i = 0; i < 3; ++i)
        if (CH_write_long(m_channel, status[i]) != 0)
            throw static_cast<int>(ZE_NET_FAILURE);
    const unsigned char* p = region;
    for (int32_t i = 0; i < status[2]; ++i) {
        TileHeader h;
        headerAt(h, p);
        // The order must match the one in which receiveTiles() puts the words back into a
        // TileHeader.
        const int32_t words[7] = {h.length, h.band_id, h.types, h.num_pixels,
                                  h.row,    h.column,  h.level};
        for (int32_t w : words)
            if (CH_write_long(m_channel, w) != 0)
                throw static_cast<int>(ZE_NET_FAILURE);
        if (h.length > 0 && CH_write_block(m_channel, p + m_headerSize, h.length) != 0)
            throw static_cast<int>(ZE_NET_FAILURE);
        p += m_headerSize + h.length;
    }
    if (CH_flush(m_channel) != 0)
        throw static_cast<int>(ZE_NET_FAILURE);
}

void ZelRasterBuffer::send_91() {
    send91From(m_status, m_memory.data());
    m_full = false;
}

void ZelRasterBuffer::sendFlushed_91() {
    send91From(m_flushedStatus, m_sendRegion);
}

// Sets the buffer up for reading: the position goes to the first tile and the used size becomes
// the unread bytes. With 984 bytes received into 1640, m_freeSize is 656.
void ZelRasterBuffer::received(int32_t used) {
    m_fillPtr = m_memory.data();
    m_freeSize = m_capacity - used;
}

// Walks a batch that arrived as one block, before any tile of it is handed out. Needs received()
// first, since it starts from usedSize(). Two tiles of 300 bytes in 656 leave 656 - 328 - 328 = 0.
void ZelRasterBuffer::checkBatch() {
    const unsigned char* p = m_memory.data();
    int32_t left = usedSize();
    for (int32_t i = 0; i < m_status[2]; ++i) {
        if (left < m_headerSize)
            netFailure();
        TileHeader h;
        headerAt(h, p);
        if (h.length < 0 || h.length > left - m_headerSize)
            netFailure();
        p += m_headerSize + h.length;
        left -= m_headerSize + h.length;
    }
    // Bytes left over mean that the tile count and the byte total disagree.
    if (left != 0)
        netFailure();
}

// Reads a batch tile by tile for the forms that send no total. The flags choose how a header
// arrives: as seven longs, as a swapped block, or as a native block.
void ZelRasterBuffer::receiveTiles(bool xdr, bool longs) {
    unsigned char* p = m_memory.data();
    int32_t used = 0;
    for (int32_t i = 0; i < m_status[2]; ++i) {
        if (m_capacity - used < m_headerSize)
            netFailure();
        TileHeader h;
        if (longs) {
            LONG w[7];
            for (LONG& v : w)
                if (CH_read_long(m_channel, &v) != 0)
                    netFailure();
            h = TileHeader{w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
            // Stored in the region as well, so that the memory has the same layout for every wire
            // form and the get methods need not know which was used.
            std::memcpy(p, &h, sizeof h);
        } else {
            if (CH_read_block(m_channel, p, m_headerSize) != 0)
                netFailure();
            if (xdr)
                RasterCodec::swap_4byte(p, p, 7);
            headerAt(h, p);
        }
        // Must come before the read below, which writes h.length bytes into what is left of the
        // fill area.
        if (h.length < 0 || h.length > m_capacity - used - m_headerSize)
            netFailure();
        if (h.length > 0 && CH_read_block(m_channel, p + m_headerSize, h.length) != 0)
            netFailure();
        p += m_headerSize + h.length;
        used += m_headerSize + h.length;
    }
    received(used);
}

namespace {

// Each tile takes at least its header, so 1640 bytes can hold no more than 1640 / 28 = 58 tiles.
// The error code and last mark are not judged here.
bool statusOk(const int32_t* status, int32_t capacity) {
    return status[2] >= 0 && status[2] <= capacity / ZE_RASBUF_HEADER_SIZE;
}

} // namespace

void ZelRasterBuffer::receiveSocket() {
    reset();
    int32_t used = 0;
    // The same test as in sendSocketFrom(): the total is on the wire only between current ends,
    // and reading it from an older peer would take the status words for it.
    if (m_peerRelease >= m_releaseThreshold) {
        LONG n = 0;
        if (CH_read_long(m_channel, &n) != 0)
            netFailure();
        // A batch never exceeds the sender's capacity, which is ours.
        if (n < 0 || n > m_capacity)
            netFailure();
        used = n;
    }
    if (CH_read_block(m_channel, m_status, 12) != 0 || !statusOk(m_status, m_capacity))
        netFailure();
    if (m_peerRelease >= m_releaseThreshold) {
        if (used > 0 && CH_read_block(m_channel, m_memory.data(), used) != 0)
            netFailure();
        // This order matters: checkBatch() takes the byte total from the used size set here.
        received(used);
        checkBatch();
    } else {
        receiveTiles(false, false);
    }
}

void ZelRasterBuffer::receiveXDR() {
    reset();
    unsigned char word[12];
    if (CH_read_block(m_channel, word, 12) != 0)
        netFailure();
    // The words are swapped into m_status before the check, because the tile count means nothing
    // in wire order.
    RasterCodec::swap_4byte(reinterpret_cast<unsigned char*>(m_status), word, 3);
    if (!statusOk(m_status, m_capacity))
        netFailure();
    receiveTiles(true, false);
}

void ZelRasterBuffer::receive_91() {
    reset();
    for (int32_t& v : m_status) {
        LONG w = 0;
        if (CH_read_long(m_channel, &w) != 0)
            netFailure();
        v = w;
    }
    if (!statusOk(m_status, m_capacity))
        netFailure();
    receiveTiles(false, true);
}

// ---- ZelRasterBufferLocal -------------------------------------------------

ZelRasterBufferLocal::ZelRasterBufferLocal() {
    std::memset(&m_tile, 0, sizeof m_tile);
}

// Takes over the batch b has just received by copying it to b's send region, which leaves b's fill
// area free for the next receive. The tiles stay in b's memory, so b must outlive the reading, and
// neither a flush() nor another receive from b may happen before the tiles are used up.
void ZelRasterBufferLocal::receive(ZelRasterBuffer* b) {
    m_error = b->m_status[0];
    m_last = b->m_status[1];
    m_remaining = b->m_status[2];
    m_bytesLeft = 0;
    m_readPtr = b->sendRegion();
    if (m_remaining > 0) {
        std::memcpy(b->sendRegion(), b->fillRegion(), static_cast<size_t>(b->capacity()));
        m_bytesLeft = b->usedSize();
    }
}

// Unlike the method of the same name in ZelRasterBuffer, this one also ends the batch quietly when
// fewer bytes than a header remain.
bool ZelRasterBufferLocal::nextHeader(TileHeader& h) {
    if (m_remaining <= 0 || m_bytesLeft < m_headerSize)
        return false;
    headerAt(h, m_readPtr);
    if (h.length < 0 || h.length > m_bytesLeft - m_headerSize)
        throw static_cast<int>(ZE_NET_FAILURE);
    return true;
}

// Hands out a tile without copying it: the record is m_tile and its pixels point into the send
// region. The next call overwrites the record. On nullptr, sequence is left unchanged.
ZE_RASTILEINFO* ZelRasterBufferLocal::getTile(int& sequence) {
    TileHeader h;
    if (!nextHeader(h))
        return nullptr;
    readTileHeader(h, m_tile);
    m_tile.pixels = m_readPtr + m_headerSize;
    m_readPtr += m_headerSize + h.length;
    m_bytesLeft -= m_headerSize + h.length;
    --m_remaining;
    sequence = m_sequence;
    // Numbers run round below m_count: with a count of 3, the number after 2 is 0.
    m_sequence = (m_sequence + 1) % m_count;
    return &m_tile;
}

// The copying form. It does not advance m_sequence, and a tile too long for the caller's room
// throws before the position moves, so it remains the next tile.
int ZelRasterBufferLocal::getTile(ZE_RASTILEINFO& tile) {
    TileHeader h;
    if (!nextHeader(h))
        return ZE_RASBUF_NO_TILE;
    if (tile.length > 0 && h.length > tile.length)
        throw static_cast<int>(ZE_RASTER_CODEC_ERROR);
    readTileHeader(h, tile);
    if (h.length > 0)
        std::memcpy(tile.pixels, m_readPtr + m_headerSize, static_cast<size_t>(h.length));
    m_readPtr += m_headerSize + h.length;
    m_bytesLeft -= m_headerSize + h.length;
    --m_remaining;
    return 0;
}

void ZelRasterBufferLocal::waitToAddData() {
    waitWhile(m_addDataCond, [this] { return m_remaining > 0; });
}

void ZelRasterBufferLocal::waitToRemoveData() {
    // The last-buffer mark ends the wait even without tiles; otherwise a reader would wait for a
    // batch that is not coming.
    waitWhile(m_removeDataCond, [this] { return m_remaining <= 0 && m_last <= 0; });
}

// ---- RB_ functions --------------------------------------------------------

int RB_init(ZelRasterBuffer** handle, unsigned long capacity, ZES_CHANNEL* channel,
            ZE_ERRLOG* log) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    *handle = nullptr;
    // A capacity of 0 is a success that yields a null handle. The query functions below accept it,
    // while put, get, send and receive answer ZE_INVALID_POINTER.
    if (capacity == 0)
        return 0;
    // Whatever the cause, such as a capacity above INT_MAX / 3, the caller sees one code and a
    // handle that is still null.
    try {
        *handle = new ZelRasterBuffer(capacity, channel, log);
    } catch (int) {
        return ZE_RASBUF_NOT_MADE;
    } catch (const std::bad_alloc&) {
        return ZE_RASBUF_NOT_MADE;
    } catch (const ZelThreadError&) {
        return ZE_RASBUF_NOT_MADE;
    }
    return 0;
}

// Clears the caller's handle, so a second call with it does nothing.
void RB_free(ZelRasterBuffer** handle) {
    if (handle == nullptr || *handle == nullptr)
        return;
    delete *handle;
    *handle = nullptr;
}

void RB_reset(ZelRasterBuffer* h) {
    if (h != nullptr)
        h->reset();
}

int RB_is_empty(ZelRasterBuffer* h) {
    return h == nullptr || h->m_status[2] == 0 ? 1 : 0;
}
// A null handle counts as last, so a loop that receives until the last buffer ends.
int RB_is_last(ZelRasterBuffer* h) {
    return h == nullptr || h->m_status[1] > 0 ? 1 : 0;
}
// Only sets the mark. A sender already blocked in waitToSend() must also be woken through
// m_sendCond.
void RB_set_last(ZelRasterBuffer* h) {
    if (h != nullptr)
        h->m_status[1] = 1;
}
int RB_get_buffer_size(ZelRasterBuffer* h) {
    return h == nullptr ? 0 : h->capacity();
}
int RB_get_num_tiles(ZelRasterBuffer* h) {
    return h == nullptr ? 0 : h->m_status[2];
}
// The code travels to the peer with the batch in the first status word. Set it after RB_reset()
// and before sending.
void RB_set_error(ZelRasterBuffer* h, int code) {
    if (h != nullptr)
        h->m_status[0] = code;
}
int RB_get_error(ZelRasterBuffer* h) {
    return h == nullptr ? 0 : h->m_status[0];
}

// Turns int exceptions into return codes. ZE_RASBUF_FULL is no failure: the caller sends or
// flushes the batch, resets it and puts the same tile again.
int RB_put_tile(ZelRasterBuffer* h, const ZE_RASTILEINFO* tile, long tile_width, long tile_height,
                long quality, int skip_empty, int regular) {
    if (h == nullptr || tile == nullptr)
        return ZE_INVALID_POINTER;
    try {
        return regular ? h->putTileRegular(tile, tile_width, tile_height, quality, skip_empty != 0)
                       : h->putTileRaw(tile, skip_empty != 0);
    } catch (int rc) {
        return rc;
    }
}

// The header does not record whether a tile was put raw or regular, so the caller has to choose
// the matching way to read it.
int RB_get_tile(ZelRasterBuffer* h, ZE_RASTILEINFO* tile, int regular) {
    if (h == nullptr || tile == nullptr)
        return ZE_INVALID_POINTER;
    try {
        return regular ? h->getTileRegular(*tile) : h->getTileRaw(*tile);
    } catch (int rc) {
        return rc;
    }
}

int RB_send_buffer(ZelRasterBuffer* h) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    try {
        // A batch without tiles may still carry an error or the last mark. alloc() leaves the
        // status words untouched, so they go out as set.
        if (h->m_memory.data() == nullptr)
            h->alloc();
        h->send();
    } catch (int rc) {
        return rc;
    }
    return 0;
}

int RB_receive_buffer(ZelRasterBuffer* h) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    try {
        h->receive();
    } catch (int rc) {
        return rc;
    }
    return 0;
}
