#pragma once

#include "zeldb_raster.h"

// Raster and band definition rows of a raster column kept in the engine's
// own tables (ZEL_RAS_<n>, ZEL_BND_<n>), and the tiles of a band in its
// block table (ZEL_BLK_<n>) when pyramid levels or rectangles of tiles are
// set aside, thrown away or brought back. A tile set aside keeps its row
// with its band id negated.
//
// Each entry point builds one operation on the stack, runs it and returns
// 0 or a negative engine code; a DBMS failure is recorded as the
// connection's extended error and written to its error log with the entry
// point's name.

#include <cstdint>

#include "dbraster_io.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_RASTERINFO;
struct ZE_RASBANDINFO;
struct DB_SDA_DEF;

enum {
    DB_RASTER_DEF_NOT_FOUND = -233,    // no raster or band row has the id
    DB_RASTER_EXISTS = -234,           // "Raster already exists"
    DB_RASTERBAND_EXISTS = -232,       // "Raster band already exists"
    DB_RASTERBAND_SEQUENCE_USED = -258 // "Raster band sequence number already exists"
};

// Band flag bits.
enum {
    DB_BAND_NO_LEVEL_ONE = 0x4000,   // the pyramid's first level is 2
    DB_BAND_ABSOLUTE_BLOCKS = 0x0800 // block numbers keep no origin offset
};

class ZelRasterOperation {
  public:
    ZelRasterOperation(_DB_ConnectionRecord* conn, ZE_RASTERINFO* raster)
        : conn_(conn), raster_(raster) {}

    void insertDef();
    void deleteDef(LONG rastercolumn_id, LONG raster_id, int commit);
    void getDef(LONG rastercolumn_id, LONG raster_id, ZE_RASTERINFO* out);
    static int32_t getMaxID(_DB_ConnectionRecord* conn, LONG rastercolumn_id);

  private:
    _DB_ConnectionRecord* conn_;
    ZE_RASTERINFO* raster_;
};

class RasterBandOperation {
  public:
    static constexpr int32_t RowsPerCommit = 8192;
    static constexpr int32_t RowsPerFetch = 10;

    RasterBandOperation(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band);
    RasterBandOperation(_DB_StreamRecord* stream, ZE_RASBANDINFO* band);
    virtual ~RasterBandOperation();
    RasterBandOperation(const RasterBandOperation&) = delete;
    RasterBandOperation& operator=(const RasterBandOperation&) = delete;

    void insertDef();
    void updateDef();
    void deleteDef();
    void getDef(LONG rastercolumn_id, LONG band_id, ZE_RASBANDINFO* out);
    // *out: malloc'ed records (the caller frees), *count of them.
    void getDefArray(LONG rastercolumn_id, LONG raster_id, ZE_RASBANDINFO** out, LONG* count);
    static int32_t getMaxID(_DB_ConnectionRecord* conn, LONG rastercolumn_id);

    // The band's block rectangle at level 0 (offset from the origin of its
    // blocks unless the band keeps absolute block numbers), and at a level.
    const ENVELOPE& getBlockExtent();
    const ENVELOPE& getBlockExtentByLevel(int level);

    // The extent is the block rectangle of the first level.
    void savePyramid(int first, int last, const ENVELOPE& extent);
    void restorePyramid(int first, int last, const ENVELOPE& extent);
    void deletePyramid(int first, int last, const ENVELOPE& extent, bool current);
    void deleteTiles(const ENVELOPE& extent, bool current);
    void restoreTiles(const ENVELOPE& extent);
    void saveTile(const DB_RASTER_TILE& tile);
    void deleteAllTiles();

    // The band's serialized objects (dbrasbnd_obj.cpp): the kind checked
    // (its index from 0, -66 thrown outside 2-6), one object stored or
    // removed, one read into a malloc'ed block.
    static int verifyObjectType(LONG type);
    static void setSerializedObject(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                    LONG raster_id, LONG band_id, LONG type, const void* data,
                                    LONG length, int commit);
    static void getSerializedObject(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                    LONG raster_id, LONG band_id, LONG type, void** data,
                                    LONG* length);

  private:
    void execute(int first, int last, ENVELOPE extent, bool current, const WCHAR* sql);
    void updatePyramid(int first, int last, const ENVELOPE& extent, bool current);
    void bindInputColumns(DB_SDA_DEF* sda, int32_t* dates, bool with_cdate);
    bool writeDef(const char* head, const char* rest, int slots, bool insert);
    void blockTable(WCHAR* out);

    _DB_ConnectionRecord* conn_;
    _DB_StreamRecord* stream_;
    ZE_RASBANDINFO* band_;
    bool commitEach_;
    DB_BAND_ARRAY bandArray_;
    ENVELOPE extent_;
    int64_t offsetColumn_;
    int64_t offsetRow_;
    ENVELOPE levelExtent_;
};
