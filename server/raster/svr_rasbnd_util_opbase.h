// What the server's raster operations share: the conversation with the
// client after a row with a raster value (the raster attribute, the band
// list, the reply owed on failure), band creation, which pyramid levels an
// alteration invalidates, the row's raster value, and stored tiles read
// through the database layer; and the bounded tile queue that connects the
// threads of an insert or update.
//
// Exchange after a row, as the client sees it: it sends the raster column
// id, the raster attribute and (when the attribute announces one) its
// colormap blob; the server answers with the band count and the band
// records; then the client sends tile buffers, each answered by one long
// (0: the next may follow) except the last, which the row's final status
// answers. A buffer carrying an error code abandons the operation.
//
// Threads: an operation belongs to the stream command's thread. A queue is
// shared by one producer and one or more consumers; every member but the
// slot contents is read and changed under m_mutex, and slots are copied in
// and out with m_mutex held. Whoever needs two buffer mutexes takes the
// output buffer's before the local buffer's; a queue's mutex is never held
// with another.
//
// Failures are thrown as int engine codes; the plain-function entries catch
// them.
#pragma once

#include <cstdint>

#include "svr_rasbnd_util.h"
#include "zelrasbuf.h"
#include "zelrecdefs.h"
#include "zelthread.h"

struct _SV_StreamRecord;
struct ZES_CHANNEL;
struct ZES_ROW_BANDLIST;

enum : int32_t {
    ZEL_RAS_NO_TILE = -4,           // "Stream finished": no more tiles
    ZEL_RAS_NET_FAILURE = -10,      // "Network I/O error"
    ZEL_RAS_NO_MEMORY = -12,        // "Out of server memory"
    ZEL_RAS_BAD_VALUE = -66,        // "Invalid parameter value passed to function"
    ZEL_RAS_UNSUPPORTED = -210,     // "The operation requested is unsupported"
    ZEL_RAS_INVALID_DATA = -295,    // "Invalid raster data"
    ZEL_RAS_BAD_COMPRESSION = -316, // "Invalid compression type"
    ZEL_RAS_ORIGIN_REFUSED = -401,  // "Not allowed to set image origin"
    ZEL_RAS_BAD_ORIGIN = -402,      // "Not a valid image origin"
};

struct _DB_ConnectionRecord;

// Stores one serialized object of a band (kind 2 statistics, 6 compression
// properties): 0 or the engine code; -83 while the database layer keeps no
// band objects.
int svRasterBandObjectStore(_DB_ConnectionRecord* conn, LONG column_id, LONG band_id, LONG kind,
                            const unsigned char* bytes, LONG length);
enum : int32_t { ZEL_RAS_OBJECTS_NOT_KEPT = -83 };

// The bounded first-in first-out queue of tiles between threads: capacity
// nodes, each a tile record whose data points at its own slot of slot size
// bytes.
class RasterTileBuffer : public ZelThreadedBufferAccess {
  public:
    struct Node {
        ZE_RASTILEINFO tile;
        Node* next;
    };

    RasterTileBuffer() = default;
    ~RasterTileBuffer() override;

    // Once per queue: -12 when the memory cannot be had.
    void initialize(int slot_size, int capacity);
    // With m_mutex held, after waitToAddData: copies the record and its
    // bytes (a length above the slot size throws -295).
    void putTile(const ZE_RASTILEINFO* tile);
    // With m_mutex held: the first node, already back on the free list (copy
    // it out before releasing m_mutex); null when the queue is empty.
    Node* getTile();
    bool empty() const { return m_first == nullptr; }

    void waitToAddData() override;
    void waitToRemoveData() override;

    ZelMemBuffer m_slots;
    int32_t m_capacity = 0;
    int32_t m_slotSize = 0;
    int32_t m_error = 0;
    Node* m_nodes = nullptr;
    Node* m_first = nullptr;
    Node* m_last = nullptr;
    Node* m_free = nullptr;
    bool m_end = false;
};

// Channel states of an insert or update (see close).
enum : int32_t {
    ZEL_RAS_STATE_IDLE = 0,
    ZEL_RAS_STATE_ATTR_READ = 1,
    ZEL_RAS_STATE_BANDS_SENT = 2,
    ZEL_RAS_STATE_BUFFER_IN = 3,
    ZEL_RAS_STATE_ANSWERED = 4,
};

class RasterOperation {
  public:
    RasterOperation(_SV_StreamRecord* stream, bool threaded);
    virtual void alterBands();
    virtual ~RasterOperation();
    RasterOperation(const RasterOperation&) = delete;
    RasterOperation& operator=(const RasterOperation&) = delete;
    virtual void run();
    virtual void rollback();
    virtual void commit();

    // Answers the client as the channel state asks when the operation fails.
    void close(int code);
    // Finds the row's raster column that carries a value: false with its
    // index kept, true when there is none.
    bool isRasterValueNull();
    void readRasterAttr();
    void writeRasterBandList();
    void createBands(long raster_id);
    void setCompression(ZE_RASBANDINFO& band, long type);
    void setRasterValue(long column_index);
    void setBands(ZES_ROW_BANDLIST* value);
    void savePyramid(ZE_RASBANDINFO& old_band, const ZE_RASBANDINFO* new_band);
    void savePartialPyramid(ZE_RASBANDINFO& old_band, const ZE_RASBANDINFO* new_band,
                            const ZE_ENVELOPE& area);
    static long getLevel(long size);
    static long getMaxLevel(long width, long height, bool skip_level_one);
    static bool isBigEndian() { return false; }
    bool isVersioned() const;
    static double getCellWidth(const ZE_ENVELOPE& e, long n) { return (e.maxx - e.minx) / n; }
    static double getCellHeight(const ZE_ENVELOPE& e, long n) { return (e.maxy - e.miny) / n; }
    static double getNewCellWidth(double d, double cell);
    static double getNewCellHeight(double d, double cell) { return getNewCellWidth(d, cell); }
    // The first stored tile of the band within the blocks at the level,
    // decoded into the slot: 0, or -4 (slot untouched); failures thrown.
    int fetchTile(ZelRasterBand* band, tarnex::ZelRasterTile* tile, const ZelEnvelope& blocks,
                  long level, ZelTileData& slot);
    // Whether a stored tile exists there: 0, -4, or the failure (returned).
    int fetchTile(ZelRasterBand* band, tarnex::ZelRasterTile* tile, const ZelEnvelope& blocks,
                  long level);
    // Starts the query of the band's stored tiles within the blocks at the level; with
    // only_test, the query only tells whether one exists.
    int queryStoredTiles(ZelRasterBand* band, tarnex::ZelRasterTile* tile,
                         const ZelEnvelope& blocks, long level, bool only_test);
    int flushTileBuffer(bool raise);
    [[noreturn]] void throwExtendedError(int code, const char* text);
    bool skipBuildingPyramid() const;

    // The band records created (or altered) and their count.
    ZE_RASBANDINFO* newBands() const { return m_newBands; }
    int32_t bandCount() const { return m_bandCount; }
    int32_t rasterId() const { return m_rasterId; }
    int32_t channelState() const { return m_channelState; }
    const ZE_RASTERATTR& attribute() const { return m_attr; }
    bool geoRaster() const { return m_geoRaster; }
    int32_t pyramidStartLevel() const { return m_pyramidStartLevel; }
    int32_t rasterColumnIndex() const { return m_rasterColumnIndex; }

  protected:
    bool columnHasCoordref() const { return m_hasCoordref; }
    ZelRasterBuffer* streamBuffer();
    // Takes the client's next buffer into b: its failure, or the error it carries, is thrown
    // with the channel left idle; otherwise the channel holds a buffer in.
    void receiveClientBuffer(ZelRasterBuffer* b);

    ZelMemBuffer m_colormap;
    _SV_StreamRecord* m_stream;
    ZES_CHANNEL* m_channel;
    ZelRasterBuffer* m_streamBuffer = nullptr;
    ZelRasterBuffer* m_bufferTemplate = nullptr;
    ZelRasterBuffer* m_outputBuffer = nullptr;
    ZE_RASTERATTR m_attr;
    int32_t m_channelState = 0;
    ZE_RASCOLINFO m_column;
    ZE_RASBANDINFO* m_newBands = nullptr;
    ZE_RASBANDINFO* m_oldBands = nullptr;
    bool m_threaded;
    bool m_geoRaster = false;
    bool m_hasCoordref = false;
    int32_t m_bandCount = 0;
    int32_t m_oldBandCount = 0;
    int32_t m_rasterColumnIndex = -1;
    int32_t m_quality = 0;
    int32_t m_rasterId = 0;
    int32_t m_pyramidStartLevel = 0;
    int32_t m_savedFirstLevel = 0;
    int32_t m_savedLastLevel = 0;
    int32_t m_savedPartialFirstLevel = 0;
    int32_t m_savedPartialLastLevel = 0;
};
