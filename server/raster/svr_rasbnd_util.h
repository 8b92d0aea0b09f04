// The server's raster work classes of one band: the band's tile grid
// (ZelRasterBand), the tile object that decodes, encodes, merges, resamples
// and feeds statistics (tarnex::ZelRasterTile), the decoded tile slot
// (ZelTileData) and the 32-bit block rectangle (ZelEnvelope).
//
// A decoded tile is its pixels (data bytes, rows from the top, 1-bit and
// 4-bit pixels packed with the first pixel in the high bits) followed by
// its validity mask (mask bytes, one bit a pixel, most significant bit
// first, set meaning valid). Its length tells the form: 0 no tile, data
// bytes every pixel valid, tile bytes pixels and mask.
//
// Threads: a band view and a tile object belong to one thread at a time;
// each raster operation and each codec worker makes its own.
//
// Failures are thrown as int engine codes: -12 when a bitmap header cannot
// be made, -1 for a decoded length that is neither data bytes nor tile
// bytes; the codec throws its own.
#pragma once

#include <cstdint>

#include "zeldb.h"
#include "zelthread.h"
#include "zeltypes.h"

struct ZE_RASBANDINFO;
struct ZE_ERRLOG;
struct _RasterBitMapRec;
class RasterCodec;
class ZelStatistics;

// One decoded tile slot: pixels, the mask behind them, and the length.
struct ZelTileData {
    unsigned char* pixels = nullptr;
    unsigned char* mask = nullptr;
    int32_t length = 0;
};

// A block rectangle in 32-bit numbers: minimum column, minimum row,
// maximum column, maximum row; rows count downward. The default is empty.
class ZelEnvelope {
  public:
    ZelEnvelope() = default;
    ZelEnvelope(int32_t min_col, int32_t min_row, int32_t max_col, int32_t max_row)
        : minCol(min_col), minRow(min_row), maxCol(max_col), maxRow(max_row) {}
    // Each value takes the low 32 bits of the 64-bit one.
    explicit ZelEnvelope(const ENVELOPE* e);

    // The same rectangle counted in tiles k levels higher (arithmetic shift).
    ZelEnvelope& getByLevel(long k, ZelEnvelope& out) const;
    // The smallest square (0, 0, s - 1, s - 1), s a power of two, that holds
    // block (max column, max row).
    ZelEnvelope& getBoundingSquare(ZelEnvelope& out) const;
    bool disjoint(const ZelEnvelope& e) const;
    bool contains(long col, long row) const;
    ENVELOPE wide() const { return ENVELOPE{minCol, minRow, maxCol, maxRow}; }
    bool operator==(const ZelEnvelope& o) const {
        return minCol == o.minCol && minRow == o.minRow && maxCol == o.maxCol && maxRow == o.maxRow;
    }

    int32_t minCol = 0;
    int32_t minRow = 0;
    int32_t maxCol = -1;
    int32_t maxRow = -1;
};

using ZelPixelReadFn = void (*)(const void*, long, double*);
using ZelPixelWriteFn = void (*)(void*, long, double);

// Pixel type codes (bits 16-31 of the pixel-type word).
enum : int32_t {
    ZEL_PIXEL_1BIT = 8,
    ZEL_PIXEL_4BIT = 32,
    ZEL_PIXEL_UINT8 = 64,
    ZEL_PIXEL_INT8 = 65,
    ZEL_PIXEL_UINT16 = 128,
    ZEL_PIXEL_INT16 = 129,
    ZEL_PIXEL_UINT32 = 256,
    ZEL_PIXEL_INT32 = 257,
    ZEL_PIXEL_FLOAT32 = 258,
    ZEL_PIXEL_FLOAT64 = 512,
};

// Band flag bits the raster operations read and write.
enum : uint32_t {
    ZEL_BAND_METHOD_MASK = 0x7,    // pyramid resampling: 1 nearest, 2 bilinear, 3 bicubic
    ZEL_BAND_AUTO_LEVEL = 0x200,   // the maximum level was computed
    ZEL_BAND_FIXED_ORIGIN = 0x800, // the tile grid is anchored at the block origin
    ZEL_BAND_COLORMAP = 0x2000,
    ZEL_BAND_SKIP_LEVEL_ONE = 0x4000,
    ZEL_BAND_STATS = 0x8000,
};

// A read-only view of one band record: its tile grid at level 0 and at the
// pyramid levels, and the pixel functions of its type.
class ZelRasterBand {
  public:
    ZelRasterBand();
    explicit ZelRasterBand(ZE_RASBANDINFO* record);

    // Binds another record; both caches become stale, the origin block stays.
    void setHandle(ZE_RASBANDINFO* record);
    ZE_RASBANDINFO* handle() const { return m_record; }

    // The band's level-0 blocks (cached).
    const ENVELOPE* getBlockExtent();
    // The level-0 blocks of an envelope; force false returns a valid cache
    // whatever envelope is given.
    const ENVELOPE* getBlockExtent(const ZE_ENVELOPE& envelope, bool force);
    long getMaxLevel() const;
    // The band's blocks at a level, counted from the origin block.
    const ENVELOPE* getBlockExtentByLevel(long level);
    // An envelope's blocks at a level.
    const ENVELOPE* getBlockExtentByLevel(const ZE_ENVELOPE& envelope, long level);
    bool checkCompressionType() const;
    ZelPixelReadFn getReadPixelFunc() const;
    ZelPixelWriteFn getWritePixelFunc() const;
    ZE_ENVELOPE unions(const ZE_ENVELOPE& envelope) const;
    ZE_ENVELOPE intersects(const ZE_ENVELOPE& envelope) const;
    // The envelope reaches left of the block origin or above it.
    bool isOriginMoved(const ZE_ENVELOPE& envelope) const;

    int64_t originColumn() const { return m_originColumn; }
    int64_t originRow() const { return m_originRow; }

  private:
    void blocksOf(const ZE_ENVELOPE& e, ENVELOPE& out) const;

    ZE_RASBANDINFO* m_record = nullptr;
    ENVELOPE m_bandBlocks;
    ENVELOPE m_levelBlocks;
    ENVELOPE m_envelopeBlocks;
    ENVELOPE m_envelopeLevelBlocks;
    int64_t m_originColumn = 0;
    int64_t m_originRow = 0;
};

namespace tarnex {

class ZelRasterTile {
  public:
    ZelRasterTile(ZelRasterBand& band, ZE_ERRLOG* log);
    ZelRasterTile(ZelRasterBand* band, ZE_ERRLOG* log);
    // Without pixel functions: decodes, encodes and merges only.
    ZelRasterTile(const ZE_RASBANDINFO& record, ZE_ERRLOG* log);
    ~ZelRasterTile();
    ZelRasterTile(const ZelRasterTile&) = delete;
    ZelRasterTile& operator=(const ZelRasterTile&) = delete;

    void initialize(const ZE_RASBANDINFO& record);
    static long safeZipBufSize(long n);
    // The room of one tile the client coded: the zip size and the 4096
    // bytes the client's coders may use beyond it (a small JPEG tile with
    // its tables is longer than its pixels).
    static long codedTileRoom(long n) { return safeZipBufSize(n) + 4096; }

    void decoderInit();
    void encoderInit();
    // Decodes into the pixel buffer: the pixels; length in the coded bytes,
    // out the decoded bytes; *mask the current mask (null: all valid).
    unsigned char* decode(const unsigned char* encoded, long& length, _RasterBitMapRec** mask);
    // An already decoded tile copied into the pixel buffer.
    _RasterBitMapRec* setDecodedData(const unsigned char* decoded, long length,
                                     _RasterBitMapRec** mask);
    // Decodes into target (tile bytes long): the decoded length.
    long decode(const unsigned char* encoded, long length, unsigned char* target);
    // Into the encode buffer from its fifth byte: the coded length.
    long encode(const unsigned char* pixels, long length, long quality);
    long encode(const unsigned char* pixels, long length, long quality, unsigned char* target);

    void copyPixel_1bit(unsigned char* t, const unsigned char* s, long i);
    void copyPixel_4bit(unsigned char* t, const unsigned char* s, long i);
    void copyPixel_1byte(unsigned char* t, const unsigned char* s, long i);
    void copyPixel_2byte(unsigned char* t, const unsigned char* s, long i);
    void copyPixel_3byte(unsigned char* t, const unsigned char* s, long i);
    void copyPixel_4byte(unsigned char* t, const unsigned char* s, long i);
    void copyPixel_8byte(unsigned char* t, const unsigned char* s, long i);
    void clearPixel_1bit(unsigned char* t, long i);
    void clearPixel_4bit(unsigned char* t, long i);
    void clearPixel_1byte(unsigned char* t, long i);
    void clearPixel_2byte(unsigned char* t, long i);
    void clearPixel_3byte(unsigned char* t, long i);
    void clearPixel_4byte(unsigned char* t, long i);
    void clearPixel_8byte(unsigned char* t, long i);

    // Mode 2 deletes, anything else fills.
    void setMergeMode(long mode);
    void merge(const unsigned char* stored, _RasterBitMapRec* stored_mask, long& length);
    void mergeRegular(const unsigned char* stored, _RasterBitMapRec* stored_mask, long& length);
    void mergeDelete(const unsigned char* stored, _RasterBitMapRec* stored_mask, long& length);

    void calculateStats(ZelStatistics* s1, ZelStatistics* s2, ZelStatistics* s3, double* h1,
                        double* h2, double* h3);
    void calculateStats(ZelStatistics* stats, double* histogram);
    void getHistogram(ZelStatistics* stats, double* histogram, const double* boundaries);

    // One pyramid tile from the 2 x 2 sources (0 upper left, 1 upper right,
    // 2 lower left, 3 lower right).
    void interpolate(ZelTileData* sources, ZelTileData& target);
    long interpolateNearest(ZelTileData* sources, ZelTileData& target);
    long interpolateBilinear(ZelTileData* sources, ZelTileData& target);
    long interpolateBicubic(ZelTileData* sources, ZelTileData& target);

    unsigned char* pixels() const { return m_pixels; }
    unsigned char* encoded() const { return m_encoded; }
    _RasterBitMapRec* currentMask() const { return m_currentMask; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t pixelCount() const { return m_pixelCount; }
    uint32_t typeWord() const { return m_typeWord; }
    int32_t pixelType() const { return m_pixelType; }
    int32_t compression() const { return m_compression; }
    int32_t dataBytes() const { return m_dataBytes; }
    int32_t maskBytes() const { return m_maskBytes; }
    int32_t tileBytes() const { return m_tileBytes; }
    // The room of one coded tile: the zip size of the tile's bytes, for a
    // compressed band with the coders' margin (codedTileRoom).
    int32_t zipSize() const { return m_zipSize; }
    int32_t bitsPerPixel() const { return m_bitsPerPixel; }
    bool hasMethod() const { return m_method != nullptr; }

  private:
    using Method = long (ZelRasterTile::*)(ZelTileData*, ZelTileData&);
    using MergeFn = void (ZelRasterTile::*)(const unsigned char*, _RasterBitMapRec*, long&);
    using CopyFn = void (ZelRasterTile::*)(unsigned char*, const unsigned char*, long);
    using ClearFn = void (ZelRasterTile::*)(unsigned char*, long);

    void attachMask(long length);
    bool masked(const _RasterBitMapRec* m, long i) const;

    long interpolateNearestImpl(ZelTileData* sources, ZelTileData& target, bool lowerRightFirst);
    long interpolateBilinearImpl(ZelTileData* sources, ZelTileData& target);
    long interpolateBicubicDouble(ZelTileData* sources, ZelTileData& target);
    long interpolateBicubicUint8(ZelTileData* sources, ZelTileData& target);

    ZelMemBuffer m_pixelBuffer;
    ZelMemBuffer m_encodeBuffer;
    _RasterBitMapRec* m_currentMask = nullptr;
    _RasterBitMapRec* m_decodeMask = nullptr;
    _RasterBitMapRec* m_outputMask = nullptr;
    RasterCodec* m_codec = nullptr;
    unsigned char* m_pixels = nullptr;
    unsigned char* m_encoded = nullptr;
    unsigned char* m_work = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_pixelCount = 0;
    uint32_t m_typeWord = 0;
    int32_t m_compression = 0;
    int32_t m_pixelType = 0;
    int32_t m_dataBytes = 0;
    int32_t m_maskBytes = 0;
    int32_t m_tileBytes = 0;
    int32_t m_zipSize = 0;
    int32_t m_bitsPerPixel = 0;
    ZE_ERRLOG* m_errlog = nullptr;
    ZelPixelReadFn m_read = nullptr;
    ZelPixelWriteFn m_write = nullptr;
    Method m_method = nullptr;
    MergeFn m_merge = nullptr;
    CopyFn m_copyPixel = nullptr;
    ClearFn m_clearPixel = nullptr;
};

} // namespace tarnex
