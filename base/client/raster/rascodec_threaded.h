// A codec worker's private workspace: its own codec, its own copy of one
// tile record, input, output and work areas, the thread that runs it, and a
// busy mark that keeps a second tile out until the first has been taken.
//
// Thread rules: m_busy is read and changed with the worker's m_mutex held;
// the tile copy, the coding and getTile run on the worker's own thread
// without a lock. A pipeline's lock is taken before a worker's.
#pragma once

#include "zelrecdefs.h"
#include "zelthread.h"

struct ZE_ERRLOG;
class RasterCodec;

class RasterCodecThreaded : public ZelThreadedBufferAccess {
  public:
    RasterCodecThreaded();
    ~RasterCodecThreaded() override;

    // Makes the codec and the areas. Throws -13 (no memory).
    void initialize(int area_size, ZE_ERRLOG* log);
    // Grows the areas (their contents lost) when area_size is above the
    // present size; a smaller size keeps them and the busy mark.
    void reset(int area_size);
    // Copies the record and its bytes (the caller's tile may be reused at
    // once); waits while a previous tile has not been released. A tile
    // longer than the input area is refused (-436).
    void putTile(const ZE_RASTILEINFO* tile, long tile_width, long tile_height, long quality);
    void encode();
    void decode();
    // The coded or decoded tile, valid until the next putTile.
    ZE_RASTILEINFO* getTile();
    void readyForNext();

    void waitToAddData() override;

    ZelThread m_thread;
    ZelMemBuffer m_memory;
    ZE_RASTILEINFO m_tile;
    RasterCodec* m_codec = nullptr;
    int32_t m_areaSize = 0;
    int32_t m_tileWidth = 0;
    int32_t m_tileHeight = 0;
    int32_t m_quality = 0;
    bool m_busy = false;
    unsigned char* m_input = nullptr;
    unsigned char* m_output = nullptr;
    unsigned char* m_work = nullptr;
};
