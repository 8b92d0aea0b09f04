// The client's raster pipelines: the operation base that checks a row's
// raster attribute, conducts the exchange after the row (attribute, band
// list, tile buffers and their acknowledgements) and places the image in
// the band's tile grid; the insert and update pipelines that cut the
// caller's scan lines into tiles, encode them and send them; the query
// pipeline that fetches and decodes the tiles of a fetched raster.
//
// Failures inside the classes are thrown as int engine codes; the plain
// functions at the end catch them and return them.
//
// Threads of the insert and update pipelines: the caller's thread reads
// scan lines through the callback and prepares rows of tiles, two encoder
// threads encode, one send thread does all channel traffic. Locks: the
// pipeline's m_mutex (pending row, finished mark), the tile buffer's
// m_mutex (fill region, flags, status), each worker's own mutex (innermost).
// The pipeline's lock and the buffer's lock are never held together. Every
// thread is joined before the writer returns, on every path.
//
// Threads of the query pipeline (servers of release 90000 and later): the
// caller's thread consumes, one receive thread does all channel traffic,
// two decoder threads decode. Locks: the tile buffer's, the queue's, the
// query's and each worker's; a decoder holds the queue's lock while it
// hands a tile to its worker, the receive thread takes the query's lock
// inside the queue's; no other nesting.
#pragma once

#include <atomic>
#include <vector>

#include "rascodec_threaded.h"
#include "zelrasbuf.h"
#include "zelrecdefs.h"
#include "zelthread.h"

struct _ZE_StreamRecord;
struct ZES_CHANNEL;
struct ZES_POOL_NODE;

enum {
    ZE_RASTER_OPERATION_FAILED = -1,
    ZE_RASTER_BUFFER_TOO_SMALL = -294,
    ZE_RASTER_INVALID_DATA = -295,
    ZE_RASTER_NO_MOSAIC = -303,
    ZE_RASTER_ORIGIN_NOT_ALLOWED = -401,
    ZE_RASTER_NO_BANDS = -233,
    ZE_RASTER_NO_BAND_NUMBER = -305,
};

class ZelRasterOperation {
  public:
    ZelRasterOperation(_ZE_StreamRecord* stream, bool threaded);
    virtual ~ZelRasterOperation();
    ZelRasterOperation(const ZelRasterOperation&) = delete;
    ZelRasterOperation& operator=(const ZelRasterOperation&) = delete;

    virtual void run();

    // Finds the first raster column of the row with a present value: false
    // (and its index and value kept) when there is one.
    bool isRasterValueNull();
    void check();
    void writeRasterAttr();
    void readRasterBandList();
    void setCompressionType_91();
    void checkInterleave();
    void getOffsets();
    void getOffsetsInsert();
    void getOffsetsMosaic();
    void getOffsets(const ZE_ENVELOPE& envelope);
    // A raster value without pixels: no callback to pull them from.
    bool isEmptyRaster() const;
    void sendBuffer(bool flushed);
    // Ends a failed exchange: a last buffer carrying the code, and the
    // server's answer read where one follows. Nothing for a broken channel.
    void close(int code);
    [[noreturn]] void throwExtendedError(int code, const char* message, int detail);

    _ZE_StreamRecord* m_stream;
    ZES_CHANNEL* m_channel;
    ZelRasterBuffer* m_buffer;
    ZE_RASTERATTR* m_attr = nullptr;
    void* m_value = nullptr; // the row's raster value (the attribute, or a fetched band list)
    int m_state = 0;
    std::vector<ZE_RASBANDINFO> m_bands;
    int m_bandCount = 0;
    int m_columnIndex = -1;
    int m_quality = 0;
    int m_peerRelease;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_tileWidth = 0;
    int m_tileHeight = 0;
    int m_bitsPerPixel = 0;
    int m_bytesPerPixel = 0;
    int m_scanlineBytes = 0;
    int m_pixelStride = 0;
    int m_tileBytes = 0;
    int m_tilePixelBytes = 0;
    int m_tileMaskBytes = 0;
    int m_tilesPerRow = 0;
    int m_tilesAcross = 0;
    int m_tilesDown = 0;
    int m_firstTileColumn = 0;
    int m_firstTileRow = 0;
    int m_xOffset = 0;
    int m_yOffset = 0;
    int m_xEnd = 0;
    int m_yEnd = 0;
    int m_bandsPerLine = 1;
    int m_bandRowBytes = 0;
    int m_tileRowBytes = 0;
    int m_storedInterleave = 0;
    std::atomic<int> m_firstError{0};
    bool m_threaded;
    // A last buffer carrying an error code has been sent.
    bool m_told = false;

  protected:
    ULONG streamKind() const;
    // The tile sizes of band 0 with the pixel depth: checked, then the byte
    // sizes of a tile.
    void tileSizes();
};

class ZelRasterInsert : public ZelRasterOperation, public ZelThreadedBufferAccess {
  public:
    ZelRasterInsert(_ZE_StreamRecord* stream, bool threaded);
    ~ZelRasterInsert() override;

    void run() override;
    void waitToReceive() override;
    void waitToRemoveData() override;

    void metadataInit();
    // One row of tiles from the scan lines: true when complete, false when
    // the caller has no more data.
    bool readScanlines();
    void prepareTileArray(unsigned char* area);

    using CopyFn = void (ZelRasterInsert::*)(const unsigned char* src, long src_pixel,
                                             unsigned char* dst, long dst_pixel, long count);
    void copyPixels_1bit(const unsigned char* src, long sp, unsigned char* dst, long dp, long n);
    void copyPixels_4bit(const unsigned char* src, long sp, unsigned char* dst, long dp, long n);
    void copyPixels_1byte(const unsigned char* src, long sp, unsigned char* dst, long dp, long n);
    void copyPixels_2byte(const unsigned char* src, long sp, unsigned char* dst, long dp, long n);
    void copyPixels_3byte(const unsigned char* src, long sp, unsigned char* dst, long dp, long n);
    void copyPixels_4byte(const unsigned char* src, long sp, unsigned char* dst, long dp, long n);
    void copyPixels_8byte(const unsigned char* src, long sp, unsigned char* dst, long dp, long n);
    void copyPixels_3x1byte(const unsigned char* src, long sp, unsigned char* dst, long dp, long n);
    void copyPixels_1byte_interleave(const unsigned char* src, long sp, unsigned char* dst, long dp,
                                     long n);
    void copyPixels_2byte_interleave(const unsigned char* src, long sp, unsigned char* dst, long dp,
                                     long n);
    void copyPixels_4byte_interleave(const unsigned char* src, long sp, unsigned char* dst, long dp,
                                     long n);
    void copyPixels_8byte_interleave(const unsigned char* src, long sp, unsigned char* dst, long dp,
                                     long n);

    void writeTilesRegular();
    void writeTilesRaw();
    void writeTilesRegularThreaded();
    void writeTilesRawThreaded();

    ZelMemBuffer m_scanArea;
    ZelMemBuffer m_copyArea;
    void* m_cbPixels = nullptr;
    void* m_cbMask = nullptr;
    LONG m_cbByteCount = 0;
    LONG m_cbMaskBytes = 0;
    std::vector<ZE_RASTILEINFO> m_tiles;
    long m_available = 0;
    long m_consumed = 0;
    int m_tileColumn = 0;
    int m_tileRow = 0;
    int m_pixelRow = 0;
    CopyFn m_copyPixels = nullptr;
    // The selected tile writer.
    enum Writer { kRegular, kRaw, kRegularThreaded, kRawThreaded } m_writer = kRegular;
    void writeTiles();
    int m_band = 0;
    bool m_skipEmpty = true;
    unsigned char m_fillByte = 0;
    int m_pending = 0;
    int m_encoderCount = 2;
    bool m_finished = false;
    std::vector<RasterCodecThreaded> m_encoders;
    struct EncoderArg {
        ZelRasterInsert* pipeline;
        RasterCodecThreaded* worker;
    };
    std::vector<EncoderArg> m_encoderArgs;

  private:
    // The callback's next delivery: false when it has no more data.
    bool callBack();
    void expectedTiles(long* expected) const;
    // Waits (buffer lock held) while the buffer is full and the pipeline
    // has not been stopped.
    void waitForRoom();
    // The area size of an encoder: a coded tile of any code fits.
    int encoderArea() const;
    // Stops the worker threads of the threaded writers and joins them.
    void stopThreads();
    void startSendThread();
    void sendLoop();
    void encoderLoop(RasterCodecThreaded* worker);
    // An encoder that cannot go on: the code for the server and the caller.
    void encoderFailed(int code);
    static void* sendThreadMain(void* self);
    static void* encoderThreadMain(void* arg);

    ZelThread m_sendThread;
    bool m_sendStarted = false;
    int m_encodersStarted = 0;
    // Under the buffer's lock: the send thread and the encoders stop.
    bool m_abort = false;
    // Under the pipeline's lock: the first code of an encoder.
    int m_encoderError = 0;
};

class ZelRasterUpdate : public ZelRasterInsert {
  public:
    ZelRasterUpdate(_ZE_StreamRecord* stream, bool threaded) : ZelRasterInsert(stream, threaded) {}
    void run() override;
};

// The query's walk through the requested tile range, kept with the
// stream's raster buffer.
struct ZelRasterWalk {
    ZE_INT64 startColumn = 0;
    ZE_INT64 startRow = 0;
    ZE_INT64 endColumn = 0;
    ZE_INT64 endRow = 0;
    int mode = -1;
    std::vector<ZE_RASBANDINFO> bands;
    ZE_INT64 row = 0;
    ZE_INT64 column = 0;
    int band = -1;
    int level = 0;
    bool heldBack = false;
    ZE_RASTILEINFO held{};
    std::vector<unsigned char> heldBytes;
    int columnOffset = 0;
    int rowOffset = 0;
};

class ZelRasterQuery : public ZelRasterOperation, public ZelThreadedBufferAccess {
  public:
    ZelRasterQuery(_ZE_StreamRecord* stream, bool threaded);
    ~ZelRasterQuery() override;

    void run() override;
    void waitToRemoveData() override;
    void waitToAddData() override;

    void checkStream();
    void verifyStreamState();
    void tileInit(ZE_RASTILEINFO& tile);
    void checkConstraint(ZE_RASCONSTRAINT& constraint);
    void metadataInit(ZE_RASCONSTRAINT& constraint);
    void resultsetInit(const ZE_RASCONSTRAINT& constraint);
    void checkEnvelope(const ZE_RASCONSTRAINT& copy, const ZE_RASCONSTRAINT* caller);
    void run_8x(ZE_RASCONSTRAINT& constraint);
    bool nextBuffer();
    // The walk's next tile into tile: received (or null), held back or an
    // empty tile for a position the server does not store.
    void resultsetNext(ZE_RASTILEINFO& tile, const ZE_RASTILEINFO* received, bool held);
    void cancelThread();

    int getTileRegular(ZE_RASTILEINFO& tile) { return (this->*m_getTileRegular)(tile); }
    int getTileRaw(ZE_RASTILEINFO& tile) { return (this->*m_getTileRaw)(tile); }
    int getTileRegularImp(ZE_RASTILEINFO& tile);
    int getTileRawImp(ZE_RASTILEINFO& tile);
    int getTileRegularThreadedImp(ZE_RASTILEINFO& tile);
    int getTileRawThreadedImp(ZE_RASTILEINFO& tile);

    const ZE_RASBANDINFO* m_selectedBand = nullptr;
    std::vector<ZE_RASBANDINFO> m_rasterBands;
    ZelRasterWalk m_walkState;
    ZelRasterWalk* m_walk = &m_walkState;
    bool m_streamOk = false;
    bool m_endOfData = false;
    bool m_tileReady = false;
    bool m_threadedQuery;
    bool m_onDemand = false;
    bool m_receiving = false;
    bool m_decoding = false;
    int m_requestedInterleave = 0;
    int m_selectedInterleave = 0;
    int m_tileDataSize = 0;
    int m_decoderError = 0;
    const ZE_RASCONSTRAINT* m_constraint = nullptr;
    ZelRasterBufferLocal m_queue;
    ZelThread m_receiver;
    int m_decoderCount = 2;
    int m_nextSequence = 0;
    int m_sequenceWrap = ZelRasterBufferLocal::m_count;
    int m_endSequence = -1;
    std::vector<RasterCodecThreaded> m_decoders;
    struct DecoderArg {
        ZelRasterQuery* query;
        RasterCodecThreaded* worker;
    };
    std::vector<DecoderArg> m_decoderArgs;
    ZE_RASTILEINFO m_handover{};
    ZelMemBuffer m_lentBytes;
    ZelMemBuffer m_handoverBytes;
    int (ZelRasterQuery::*m_getTileRegular)(ZE_RASTILEINFO&);
    int (ZelRasterQuery::*m_getTileRaw)(ZE_RASTILEINFO&);

  private:
    void copyTile(ZE_RASTILEINFO& to, const ZE_RASTILEINFO& from, long room);
    // One next-buffer exchange into the tile buffer (its lock held).
    void requestBuffer();
    void handOver();
    void receiveLoop();
    void decoderLoop(RasterCodecThreaded* worker);
    void startDecoders();
    void requestOnDemand();
    void endRequest();
    bool walkEnded() const { return m_walk->band < 0; }
    static void* receiveThreadMain(void* self);
    static void* decoderThreadMain(void* arg);

    int m_decodersStarted = 0;
    bool m_decodersMade = false;
    // No further request, no further tile: set by cancelThread.
    std::atomic<bool> m_cancelled{false};
};

// ---- Plain functions of the stream code ----------------------------------------------------

// Validates the raster value of the row to be written: 0 or an engine code.
int RasterOperation_check(_ZE_StreamRecord* stream);
// Writes the raster value of the row just sent (insert or update by the
// stream's kind) unless it is NULL: 0 or an engine code.
int RasterOperation_run(_ZE_StreamRecord* stream);
// The raster query of the fetched row (regular: decoded tiles); results
// through the stream's return path once the stream passed its check.
int RasterQuery_run(_ZE_StreamRecord* stream, const ZE_RASCONSTRAINT* constraint, int on_demand);
int RasterQuery_getTileRegular(_ZE_StreamRecord* stream, ZE_RASTILEINFO* tile);
int RasterQuery_getTileRaw(_ZE_StreamRecord* stream, ZE_RASTILEINFO* tile);
// Cancels and destroys the query a raster buffer node holds; clears it.
void RasterQuery_free(ZES_POOL_NODE* node);
