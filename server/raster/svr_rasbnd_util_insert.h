// Raster insert on the server: after a row with a raster value, the raster
// and its bands are made, the row's raster value gets the raster id, the
// client's tiles are received in batches and stored, and the image pyramid
// of every band is built.
//
// Threads: the stream command's thread talks to the client and walks the
// pyramid; one tile writer stores batches through the database layer, two
// encoders code pyramid tiles, four decoders decode the stored tiles the
// pyramid reads. Every worker is joined before the operation returns. The
// encode queue, the decode queue and the decoded queue each have their own
// mutex, held with no other; an encoder handing over a full batch takes
// the output buffer's mutex before the local buffer's; the writer holds only
// the local buffer's mutex, for a whole batch.
//
// Failures are thrown as int engine codes inside; the entries return them.
#pragma once

#include <functional>

#include "svr_rasbnd_util_opbase.h"

class RasterCodecThreaded;

class RasterInsert : public RasterOperation {
  public:
    RasterInsert(_SV_StreamRecord* stream, bool threaded);
    ~RasterInsert() override;
    void run() override;
    void rollback() override;

    void check();
    void checkVirtualOrigin();
    void createRaster();
    long getInterleave() const;
    unsigned char* tileDataInit(ZE_RASTILEINFO* record, int size);
    static int codedTileRoom(const tarnex::ZelRasterTile& tile);
    void readTilesRegular(ZE_RASBANDINFO* band);
    void readTilesThreaded(ZE_RASBANDINFO* band);
    // Queues one decoded tile for coding and storing.
    void insertTile(ZelTileData* slot, ZelRasterBand* band, long row, long column, long level,
                    long band_id);
    // The stored tiles of a 2 x 2 block, decoded into the group's slots.
    void fetchTileArrayThreaded(ZelRasterBand* band, tarnex::ZelRasterTile* tile,
                                const ZelEnvelope& blocks, long level, ZelTileData* group);
    // The client's first buffer of tiles: false when it is empty and the last (nothing to
    // read); an empty buffer that is not the last is invalid data.
    bool receiveFirstBuffer(ZelRasterBuffer* b);
    void buildPyramid();
    void buildPartialPyramid();
    // Runs the work with the writer and the decoders started, and stops them after it,
    // also when it throws.
    void withCoders(const std::function<void()>& work);
    void startWriter();
    void stopWriter();
    void startDecoders();
    void stopDecoders();

    void writeTilesThreaded();
    void encoderThreaded(RasterCodecThreaded* worker);
    void decoderThreaded(RasterCodecThreaded* worker);

    static void* ThreadMainWriteTiles(void* operation);
    static void* ThreadMainEncoder(void* pair);
    static void* ThreadMainDecoder(void* pair);

    int32_t pixelCount() const { return m_pixelCount; }
    int32_t pixelBytes() const { return m_pixelBytes; }

  protected:
    struct WorkerArg {
        RasterInsert* operation;
        RasterCodecThreaded* worker;
    };
    using TileReader = void (RasterInsert::*)(ZE_RASBANDINFO*);

    void startWriterThread();
    void joinWriter();
    // Stops the writer after a failure of the reader: last mark, then join.
    void abandonWriter();
    // The band ids of the operation's bands: a tile of another band is refused.
    bool ownBand(long band_id) const;
    void raiseFirstError(int code);

    int32_t m_pixelCount = 0;
    int32_t m_pixelBytes = 0;
    ZelMemBuffer m_tileBytes;
    ZelRasterBufferLocal m_local;
    ZE_RASTILEINFO m_writerTile;
    int32_t m_maxTileSize = 0;
    // The room of the writer's tile record (m_maxTileSize, or more for the
    // client's coded tiles).
    int32_t m_writerRoom = 0;
    int32_t m_encoderCount = 2;
    int32_t m_decoderCount = 4;
    RasterTileBuffer m_encodeQueue;
    RasterTileBuffer m_decodeQueue;
    RasterTileBuffer m_decodedQueue;
    RasterCodecThreaded* m_encoders = nullptr;
    RasterCodecThreaded* m_decoders = nullptr;
    WorkerArg* m_encoderArgs = nullptr;
    WorkerArg* m_decoderArgs = nullptr;
    ZelThread m_writerThread;
    TileReader m_tileReader;
    bool m_writerRunning = false;
    bool m_encodersRunning = false;
    bool m_decodersRunning = false;
    bool m_queuesMade = false;
    bool m_decodeQueuesMade = false;
    int32_t m_writerRasterId = 0;
};

// The entries of the row-insert code. run: 0 with *out null when the row
// carries no raster value; otherwise the operation in *out (also on
// failure) and 0 or the code, the client answered by close. commit and
// rollback take a null operation and destroy the one given.
int RasterInsert_run(_SV_StreamRecord* stream, RasterInsert** out);
void RasterInsert_commit(RasterInsert* op);
void RasterInsert_rollback(RasterInsert* op);
// A row with a raster value whose insert failed before its raster was read:
// the raster attribute is read off the channel and the client answered with
// code, so that the conversation stays in step.
void RasterInsert_refuse(_SV_StreamRecord* stream, int code);
