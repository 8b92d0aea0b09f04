// Tile buffers: the batches in which raster tiles cross the message
// channel, and the in-process queue that hands the tiles of one received
// batch to decoder threads. Client and server use the same classes.
//
// A batch is a region of a fixed capacity holding tiles back to back, each
// a 28-byte header (length, band id, pixel-type word, pixel count, row,
// column, pyramid level; host byte order in memory) and exactly its
// length's bytes. One allocation of three times the capacity holds the
// fill region, the codec's work region and the send region.
//
// Thread rules: a buffer is shared by at most two threads (a filler and a
// sender, or a receiver and a consumer); its flags and status block are
// read and changed with m_mutex held. The wait operations are called with
// m_mutex held.
//
// Failures are thrown as int engine codes: -10 for a channel failure or a
// batch the peer got wrong (too long, tiles that do not add up), -13 when
// the regions cannot be allocated, -436 from the codec. -3001 (full) and
// -3002 (no tile left) are results of the put and get operations.
#pragma once

#include "zelrecdefs.h"
#include "zelthread.h"

struct ZES_CHANNEL;
struct ZE_ERRLOG;
class RasterCodec;

enum {
    ZE_RASBUF_FULL = -3001,
    ZE_RASBUF_NO_TILE = -3002,
    ZE_RASBUF_NOT_MADE = -999,
    ZE_RASBUF_HEADER_SIZE = 28,
    // The peer releases from which a batch travels with its length (the
    // XDR form on the XDR channel).
    ZE_RASBUF_SERVER_RELEASE = 92000,
    ZE_RASBUF_CLIENT_RELEASE = 89101,
};

struct TileHeader {
    int32_t length;
    int32_t band_id;
    int32_t types;
    int32_t num_pixels;
    int32_t row;
    int32_t column;
    int32_t level;
};

void writeTileHeader(TileHeader& h, const ZE_RASTILEINFO* tile);
void readTileHeader(const TileHeader& h, ZE_RASTILEINFO& tile);

class ZelRasterBuffer : public ZelThreadedBufferAccess {
  public:
    ZelRasterBuffer(unsigned long capacity, ZES_CHANNEL* channel, ZE_ERRLOG* log);
    ~ZelRasterBuffer() override;

    void alloc();
    void reset();
    bool isFull(int n);
    // 0, or -3001 when the tile does not fit (the buffer then stays full
    // until it is sent or flushed).
    int putTileRaw(const ZE_RASTILEINFO* tile, bool skip_empty);
    int putTileRegular(const ZE_RASTILEINFO* tile, long tile_width, long tile_height, long quality,
                       bool skip_empty);
    // 0, or -3002 with no tile left. A length above 0 in the record on entry
    // is the room at its byte pointer: a tile that needs more is refused
    // with -436 (left in the buffer).
    int getTileRaw(ZE_RASTILEINFO& tile);
    int getTileRegular(ZE_RASTILEINFO& tile);
    void flush();
    ZelRasterBuffer* duplicate() const;

    // The wire form chosen at construction.
    void send() { (this->*m_send)(); }
    void sendFlushed() { (this->*m_sendFlushed)(); }
    void receive();

    void waitToAddData() override;
    void waitToSend() override;
    void waitToReceive() override;
    void waitToFlush() override;
    void waitToSendFlushed() override;

    int usedSize() const { return m_capacity - m_freeSize; }
    int capacity() const { return m_capacity; }
    unsigned char* fillRegion() const { return m_memory.data(); }
    unsigned char* sendRegion() const { return m_sendRegion; }
    int flushedSize() const { return m_flushedSize; }

    ZelMemBuffer m_memory;
    int32_t m_headerSize = ZE_RASBUF_HEADER_SIZE;
    int32_t m_capacity;
    int32_t m_flushedSize = 0;
    int32_t m_freeSize;
    int32_t m_peerRelease;
    int32_t m_releaseThreshold;
    bool m_full = false;
    bool m_flushed = false;
    bool m_receiveRequested = false;
    unsigned char* m_fillPtr = nullptr;
    unsigned char* m_copyRegion = nullptr;
    unsigned char* m_sendRegion = nullptr;
    RasterCodec* m_codec;
    ZE_ERRLOG* m_errlog;
    ZES_CHANNEL* m_channel;
    // Error code, last-buffer mark, tile count.
    int32_t m_status[3] = {0, 0, 0};
    int32_t m_flushedStatus[3] = {0, 0, 0};

  private:
    using Op = void (ZelRasterBuffer::*)();

    void sendSocket();
    void sendFlushedSocket();
    void receiveSocket();
    void sendXDR();
    void sendFlushedXDR();
    void receiveXDR();
    void send_91();
    void sendFlushed_91();
    void receive_91();

    void sendSocketFrom(const int32_t* status, const unsigned char* region, int32_t used);
    void sendXDRFrom(const int32_t* status, const unsigned char* region);
    void send91From(const int32_t* status, const unsigned char* region);
    // Reads count tiles header by header into the fill region.
    void receiveTiles(bool xdr, bool longs);
    // Checks that the received bytes are exactly the announced tiles.
    void checkBatch();
    void received(int32_t used);
    [[noreturn]] void netFailure();
    // The next tile's header, checked against what is left.
    bool nextHeader(TileHeader& h);
    // Whether a tile of its pixels' length goes into the buffer: 0 yes, 1 an
    // empty tile skipped, or -3001 (the buffer full).
    int admitTile(const ZE_RASTILEINFO* tile, bool skip_empty);
    // The tile's header written at the fill position and the tile counted,
    // its bytes (already behind the header) taken into the buffer.
    void placeTile(const TileHeader& h);

    Op m_send;
    Op m_receive;
    Op m_sendFlushed;
};

class ZelRasterBufferLocal : public ZelThreadedBufferAccess {
  public:
    static const int m_count = 40960;

    ZelRasterBufferLocal();

    // Takes over the batch of b: its status and (with tiles) its fill
    // region, copied to its send region, which the queue then reads.
    void receive(ZelRasterBuffer* b);
    // The next tile with its bytes in place, valid until the next call; null
    // when none is left.
    ZE_RASTILEINFO* getTile(int& sequence);
    // 0 with the tile's bytes copied to its byte pointer (a length above 0
    // on entry is the room there), or -3002.
    int getTile(ZE_RASTILEINFO& tile);

    void waitToAddData() override;
    void waitToRemoveData() override;

    int32_t m_headerSize = ZE_RASBUF_HEADER_SIZE;
    unsigned char* m_readPtr = nullptr;
    int32_t m_error = 0;
    int32_t m_last = 0;
    int32_t m_remaining = 0;
    ZE_RASTILEINFO m_tile;
    int m_sequence = 0;

  private:
    bool nextHeader(TileHeader& h);
    int32_t m_bytesLeft = 0;
};

// The plain-function interface of the stream code (the handle is a
// ZelRasterBuffer*). Thrown engine codes come back as results.
int RB_init(ZelRasterBuffer** handle, unsigned long capacity, ZES_CHANNEL* channel, ZE_ERRLOG* log);
void RB_free(ZelRasterBuffer** handle);
void RB_reset(ZelRasterBuffer* handle);
int RB_is_empty(ZelRasterBuffer* handle);
int RB_is_last(ZelRasterBuffer* handle);
void RB_set_last(ZelRasterBuffer* handle);
int RB_get_buffer_size(ZelRasterBuffer* handle);
int RB_get_num_tiles(ZelRasterBuffer* handle);
void RB_set_error(ZelRasterBuffer* handle, int code);
int RB_get_error(ZelRasterBuffer* handle);
int RB_put_tile(ZelRasterBuffer* handle, const ZE_RASTILEINFO* tile, long tile_width,
                long tile_height, long quality, int skip_empty, int regular);
int RB_get_tile(ZelRasterBuffer* handle, ZE_RASTILEINFO* tile, int regular);
int RB_send_buffer(ZelRasterBuffer* handle);
int RB_receive_buffer(ZelRasterBuffer* handle);
