// The server's band tile grid, tile object sizes, decoding, merges,
// statistics, block rectangles, the tile queue and the pyramid level rules,
// each against plain computations.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "ChanlTestPair.h"
#include "ZelStatistics.h"
#include "rasbitmap.h"
#include "rascodec.h"
#include "svr_info.h"
#include "svr_rasbnd_util.h"
#include "svr_rasbnd_util_opbase.h"
#include "svr_rasbnd_util_pyramid.h"
#include "zelrecdefs.h"
#include "zelschema.h"

namespace {

// Zeroes the record first, so fields not set here, the origin among them, are 0. Tile width and
// height come before image width and height; all four are plain ints, so swapped arguments
// compile. The flags word also carries the resampling method and the top level, as methodBand and
// levels use it.
ZE_RASBANDINFO bandRecord(int pixel_type, int tw, int th, int w, int h, uint32_t flags = 0,
                          int interleave = 0, int compression = 0) {
    ZE_RASBANDINFO b;
    std::memset(&b, 0, sizeof b);
    std::memcpy(b.tag, "BnD", 4);
    b.values[ZE_RASBAND_ID] = 7;
    b.values[ZE_RASBAND_FLAGS] = static_cast<LONG>(flags);
    b.values[ZE_RASBAND_TYPES] =
        static_cast<LONG>(raspix::word(pixel_type, compression, interleave));
    b.values[ZE_RASBAND_WIDTH] = w;
    b.values[ZE_RASBAND_HEIGHT] = h;
    b.values[ZE_RASBAND_BLOCK_WIDTH] = tw;
    b.values[ZE_RASBAND_BLOCK_HEIGHT] = th;
    b.envelope = ZE_ENVELOPE{1, 1, 0, 0}; // empty
    return b;
}

// Copies the four corners into a vector, so one EXPECT_EQ compares the whole extent and prints it
// on failure.
std::vector<int64_t> v(const ENVELOPE* e) {
    return {e->minx, e->miny, e->maxx, e->maxy};
}

} // namespace

TEST(SvRasterBand, BlocksOfAnEmptyExtentCountFromZero) {
    ZE_RASBANDINFO b = bandRecord(ZEL_PIXEL_UINT8, 128, 128, 300, 129);
    ZelRasterBand band(&b);
    // 300 pixels in tiles of 128 reach into a third column, index 2, and 129 rows just touch a
    // second one, index 1. The corners are inclusive block indexes.
    EXPECT_EQ(v(band.getBlockExtent()), (std::vector<int64_t>{0, 0, 2, 1}));
}

TEST(SvRasterBand, LevelsCountFromTheOriginBlockUnlessTheOriginIsFixed) {
    // Cells of 1 unit, tiles of 10 cells, the band's first block is (5, 7).
    for (bool fixed : {false, true}) {
        ZE_RASBANDINFO b = bandRecord(ZEL_PIXEL_UINT8, 10, 10, 21, 21,
                                      fixed ? uint32_t(ZEL_BAND_FIXED_ORIGIN) : 0u);
        b.origin_x = 0;
        b.origin_y = 0;
        b.envelope = ZE_ENVELOPE{50, -90, 70, -70};
        ZelRasterBand band(&b);
        // x 50 to 70 over tiles of 10 gives columns 5 to 7. Rows grow downward from the origin, so
        // y -70 is row 7 and y -90 is row 9.
        EXPECT_EQ(v(band.getBlockExtent()), (std::vector<int64_t>{5, 7, 7, 9}));
        if (!fixed) {
            // Without the fixed origin flag the level extents are counted from the band's own
            // first block, so the 5 and 7 of the full extent vanish even at level 0.
            for (long level : {0L, 1L, 2L}) {
                const ENVELOPE* e = band.getBlockExtentByLevel(level);
                EXPECT_EQ(e->minx, 0);
                EXPECT_EQ(e->miny, 0);
            }
        } else {
            EXPECT_EQ(v(band.getBlockExtentByLevel(0)), (std::vector<int64_t>{5, 7, 7, 9}));
            // With a fixed origin each corner is halved per level, rounding down: (5, 7, 7, 9)
            // becomes (2, 3, 3, 4) and then (1, 1, 1, 2).
            EXPECT_EQ(v(band.getBlockExtentByLevel(1)), (std::vector<int64_t>{2, 3, 3, 4}));
            EXPECT_EQ(v(band.getBlockExtentByLevel(2)), (std::vector<int64_t>{1, 1, 1, 2}));
        }
        // This envelope starts at x -5, left of the origin at 0, so the origin would have to move.
        // The band's own envelope starts at 50 and needs no move.
        ZE_ENVELOPE left{-5, -80, 10, -70};
        EXPECT_TRUE(band.isOriginMoved(left));
        EXPECT_FALSE(band.isOriginMoved(b.envelope));
    }
}

TEST(SvRasterTile, SizesFollowThePixelType) {
    // Data and mask sizes round up to whole bytes. The 10 x 3 tile of 4-bit pixels has 30 pixels,
    // hence 15 data bytes and 30 mask bits in 4 bytes. With interleave 1 an 8-bit pixel takes 24
    // bits, so the data triples while the mask stays at one bit per pixel.
    struct Case {
        int type, tw, th, interleave;
        int data, mask, bits;
    } cases[] = {
        {ZEL_PIXEL_1BIT, 128, 128, 0, 2048, 2048, 1},
        {ZEL_PIXEL_4BIT, 10, 3, 0, 15, 4, 4},
        {ZEL_PIXEL_UINT8, 128, 128, 1, 3 * 16384, 2048, 24},
        {ZEL_PIXEL_FLOAT64, 4, 4, 0, 128, 2, 64},
    };
    for (const Case& c : cases) {
        ZE_RASBANDINFO b = bandRecord(c.type, c.tw, c.th, 100, 100, 0, c.interleave);
        tarnex::ZelRasterTile t(b, nullptr);
        EXPECT_EQ(t.dataBytes(), c.data) << c.type;
        EXPECT_EQ(t.maskBytes(), c.mask) << c.type;
        EXPECT_EQ(t.tileBytes(), c.data + c.mask) << c.type;
        EXPECT_EQ(t.bitsPerPixel(), c.bits) << c.type;
    }
    // The three results agree with the length plus a thousandth of it, rounded up, plus 32: 65536
    // + 66 + 32 = 65634. An empty input still gets the 32 bytes.
    EXPECT_EQ(tarnex::ZelRasterTile::safeZipBufSize(0), 32);
    EXPECT_EQ(tarnex::ZelRasterTile::safeZipBufSize(1000), 1033);
    EXPECT_EQ(tarnex::ZelRasterTile::safeZipBufSize(65536), 65634);
}

TEST(SvRasterTile, DecodesWhatTheCodecEncodedWithAndWithoutMask) {
    for (int compression : {0, 1}) {
        ZE_RASBANDINFO b = bandRecord(ZEL_PIXEL_UINT16, 8, 4, 16, 8, 0, 0, compression);
        ZelRasterBand band(&b);
        tarnex::ZelRasterTile t(band, nullptr);
        std::vector<unsigned char> tile(static_cast<size_t>(t.tileBytes()));
        for (size_t i = 0; i < size_t(t.dataBytes()); ++i)
            tile[i] = static_cast<unsigned char>(i * 7);
        // Mask bits run from the highest bit down, so 0x7F clears the bit of pixel 0 and leaves
        // pixels 1 to 7 valid.
        tile[size_t(t.dataBytes())] = 0x7F; // pixel 0 invalid
        for (int i = 1; i < t.maskBytes(); ++i)
            tile[size_t(t.dataBytes() + i)] = 0xFF;
        // The length alone tells whether a mask follows the pixels: here 8 x 4 x 2 = 64 bytes mean
        // no mask, and 68 mean pixels plus 4 mask bytes.
        for (long length : {long(t.dataBytes()), long(t.tileBytes())}) {
            const long coded = t.encode(tile.data(), length, 0);
            // The coded bytes start 4 bytes into the encoded buffer. They are copied out because
            // the same tile object decodes them next, and the input should not lie in its own
            // buffer.
            std::vector<unsigned char> copy(t.encoded() + 4, t.encoded() + 4 + coded);
            // n goes in as the coded length and comes back as the decoded one, so it must be set
            // again for each decode.
            long n = coded;
            _RasterBitMapRec* mask = nullptr;
            const unsigned char* px = t.decode(copy.data(), n, &mask);
            EXPECT_EQ(n, length);
            EXPECT_EQ(mask != nullptr, length == t.tileBytes());
            EXPECT_EQ(std::memcmp(px, tile.data(), size_t(length)), 0);
        }
    }
}

TEST(SvRasterTile, ADecodedLengthOfNeitherSizeIsRefused) {
    ZE_RASBANDINFO b = bandRecord(ZEL_PIXEL_UINT8, 8, 8, 8, 8);
    tarnex::ZelRasterTile t(b, nullptr);
    std::vector<unsigned char> junk(10, 1);
    _RasterBitMapRec* mask = nullptr;
    // An 8 x 8 tile of 8-bit pixels decodes to 64 bytes, or 72 with its mask. Ten bytes are
    // neither, so an int is thrown and no mask may be left set.
    EXPECT_THROW(t.setDecodedData(junk.data(), 10, &mask), int);
    EXPECT_EQ(t.currentMask(), nullptr);
}

TEST(SvRasterTile, MergesFillOrDeleteByTheMasks) {
    ZE_RASBANDINFO b = bandRecord(ZEL_PIXEL_UINT8, 4, 2, 4, 2);
    ZelRasterBand band(&b);
    tarnex::ZelRasterTile t(band, nullptr);
    const unsigned char stored[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    // Incoming: pixels 1..8, mask valid for pixels 0-3.
    std::vector<unsigned char> in = {1, 2, 3, 4, 5, 6, 7, 8, 0xF0};
    _RasterBitMapRec* mask = nullptr;
    t.setDecodedData(in.data(), 9, &mask);
    ASSERT_NE(mask, nullptr);
    long length = 0;
    // A null stored mask means that every stored pixel is valid. Pixels 4-7 are filled from the
    // stored tile, nothing stays invalid, and the length drops from 9 to 8 because no mask is
    // needed.
    t.merge(stored, nullptr, length);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::vector<unsigned char>(t.pixels(), t.pixels() + 8),
              (std::vector<unsigned char>{1, 2, 3, 4, 14, 15, 16, 17}));
    // A stored tile of its own mask (pixels 4-5 valid) leaves 6-7 open.
    t.setDecodedData(in.data(), 9, &mask);
    std::vector<unsigned char> smask = {0x0C};
    // The record describes the 4 x 2 tile: 8 mask bits in 1 byte. It points into smask, which must
    // outlive the merge.
    _RasterBitMapRec sm{8, 1, 4, 2, smask.data()};
    t.merge(stored, &sm, length);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(t.pixels()[4], 14);
    // Pixel 6 is valid in neither tile, so the incoming byte stays and the mask is kept. The value
    // 7 also shows that the first merge, which put 16 in this place of its result, left the
    // caller's input unchanged.
    EXPECT_EQ(t.pixels()[6], 7);
    // Delete: the survivors are the stored pixels under the incoming mask.
    t.setMergeMode(2);
    // The mode stays set on the tile, so the remaining merges of this test are deletes too. The
    // incoming pixels are set anew because the previous merge replaced them.
    t.setDecodedData(in.data(), 9, &mask);
    t.merge(stored, nullptr, length);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(std::vector<unsigned char>(t.pixels(), t.pixels() + 9),
              (std::vector<unsigned char>{10, 11, 12, 13, 0, 0, 0, 0, 0xF0}));
    // Here the stored tile is valid only in pixels 4-7 and the incoming mask keeps only 0-3. No
    // pixel survives, which the merge reports as length 0.
    std::vector<unsigned char> none = {0x0F};
    _RasterBitMapRec nm{8, 1, 4, 2, none.data()};
    t.setDecodedData(in.data(), 9, &mask);
    t.merge(stored, &nm, length);
    EXPECT_EQ(length, 0);
}

TEST(SvRasterTile, StatisticsAndHistogramsOfValidPixels) {
    ZE_RASBANDINFO b = bandRecord(ZEL_PIXEL_UINT16, 4, 1, 4, 1);
    ZelRasterBand band(&b);
    tarnex::ZelRasterTile t(band, nullptr);
    const uint16_t px[4] = {100, 130, 160, 999};
    std::vector<unsigned char> in(9);
    std::memcpy(in.data(), px, 8);
    in[8] = 0xE0; // the last pixel invalid
    // The mask argument may be null when the caller does not want the mask back; the 9 bytes still
    // bring one, and the statistics below skip the 999 because of it.
    t.setDecodedData(in.data(), 9, nullptr);
    ZelStatistics s;
    t.calculateStats(&s, nullptr);
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.minimum, 100);
    EXPECT_EQ(s.maximum, 160);
    EXPECT_DOUBLE_EQ(s.getMean(), 130);
    // The bins spread over the minimum and maximum just computed, so calculateStats must run
    // first. Over 100 to 160 the value 130 falls in bin 2 of 4, and the maximum counts in the last
    // bin instead of one past it.
    s.binFunction = 3;
    double* h = s.histogramAlloc(4);
    t.getHistogram(&s, h, nullptr);
    EXPECT_EQ(std::vector<double>(h, h + 4), (std::vector<double>{1, 0, 1, 1}));
    // With 61 bins for 100 to 160 there is one bin per value: 130 lands at 130 - 100 = 30. The
    // pointer is taken again from histogramAlloc because the number of bins changed.
    s.binFunction = 2;
    h = s.histogramAlloc(61);
    t.getHistogram(&s, h, nullptr);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[30], 1);
    EXPECT_EQ(h[60], 1);
}

TEST(SvEnvelope, LevelsSquaresAndRelations) {
    ZelEnvelope out;
    // Halving rounds down for negative blocks too: -3 becomes -2 and -1 stays -1. Division cutting
    // toward zero would give -1 and 0 and lose blocks on that side.
    EXPECT_EQ(ZelEnvelope(-3, -1, 5, 4).getByLevel(1, out), ZelEnvelope(-2, -1, 2, 2));
    // The square's side is a power of two counted from the lower corner. 5 x 3 blocks need a side
    // of 8, hence corner 7; 8 x 8 blocks and a single block already fit and stay as they are.
    EXPECT_EQ(ZelEnvelope(0, 0, 4, 2).getBoundingSquare(out), ZelEnvelope(0, 0, 7, 7));
    EXPECT_EQ(ZelEnvelope(0, 0, 7, 7).getBoundingSquare(out), ZelEnvelope(0, 0, 7, 7));
    EXPECT_EQ(ZelEnvelope(0, 0, 0, 0).getBoundingSquare(out), ZelEnvelope(0, 0, 0, 0));
    // Both corners belong to the rectangle, so sharing only column 3 is an overlap, while starting
    // at column 4 is not.
    EXPECT_FALSE(ZelEnvelope(0, 0, 3, 3).disjoint(ZelEnvelope(3, 0, 5, 1)));
    EXPECT_TRUE(ZelEnvelope(0, 0, 3, 3).disjoint(ZelEnvelope(4, 0, 5, 1)));
    EXPECT_TRUE(ZelEnvelope(0, 0, 3, 3).contains(3, 0));
    EXPECT_FALSE(ZelEnvelope(0, 0, 3, 3).contains(4, 0));
    // A default envelope is empty, its maximum below its minimum. (0, 0, 0, 0) would already be
    // one block.
    EXPECT_EQ(ZelEnvelope(), ZelEnvelope(0, 0, -1, -1));
}

TEST(SvRasterOperation, PyramidLevelsOfImageSizes) {
    // The level does not simply grow with the size: one pixel past 64, 1024, 10240 or 102400 it
    // drops by one. The pairs hold both sides of these limits, so an off-by-one in a comparison
    // shows.
    const std::pair<long, long> levels[] = {{64, 1},    {65, 0},     {91, 1},
                                            {1024, 4},  {1025, 3},   {10240, 6},
                                            {10241, 5}, {102400, 9}, {102401, 8}};
    for (const auto& l : levels)
        EXPECT_EQ(RasterOperation::getLevel(l.first), l.second) << l.first;
    // The last argument raises the result for the same 100 x 100 image from 1 to 2.
    EXPECT_EQ(RasterOperation::getMaxLevel(100, 100, false), 1);
    EXPECT_EQ(RasterOperation::getMaxLevel(100, 100, true), 2);
    EXPECT_EQ(RasterOperation::getMaxLevel(4096, 64, false), 5);
    EXPECT_EQ(RasterOperation::getMaxLevel(1000000, 100, false), 5);
}

TEST(SvTileQueue, HoldsItsCapacityInOrderAndBlocksTheFifth) {
    RasterTileBuffer q;
    q.initialize(16, 4);
    // The caller holds the mutex from the wait to the signal, so the room found by waitToAddData
    // is still there when putTile uses it. The pixels lie on this function's stack, so the queue
    // has to copy them before put returns.
    auto put = [&q](int id) {
        unsigned char bytes[4] = {static_cast<unsigned char>(id), 0, 0, 0};
        ZE_RASTILEINFO t{};
        t.band_id = id;
        t.pixels = bytes;
        t.length = 4;
        ZelLock l(q.m_mutex);
        q.waitToAddData();
        q.putTile(&t);
        q.m_removeDataCond.signal();
    };
    for (int i = 1; i <= 4; ++i)
        put(i);
    bool fifth = false;
    // The queue already holds its 4 tiles, so the fifth has to come from another thread: on this
    // one it would wait for room that only the loop below makes.
    std::thread producer([&] {
        put(5);
        fifth = true;
    });
    std::vector<int> got;
    for (int i = 0; i < 5; ++i) {
        // The lock ends with each turn of the loop, which lets the producer in. The node is read
        // before the signal, while its place in the queue cannot be reused.
        ZelLock l(q.m_mutex);
        q.waitToRemoveData();
        RasterTileBuffer::Node* n = q.getTile();
        ASSERT_NE(n, nullptr);
        got.push_back(static_cast<unsigned char*>(n->tile.pixels)[0]);
        q.m_addDataCond.signal();
    }
    // After the join the plain bool can be read without a lock, since the producer has finished
    // writing it.
    producer.join();
    EXPECT_TRUE(fifth);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5}));
    // The end flag releases a waiting consumer with the queue empty.
    q.m_end = true;
    ZelLock l(q.m_mutex);
    q.waitToRemoveData();
    EXPECT_TRUE(q.empty());
}

// ---- Resampling against a plain computation ----------------------------------------------

namespace {

// Four source tiles side by side as a 2 x 2 mosaic, and the target tile one level up. Slots 0 to 3
// are upper left, upper right, lower left and lower right. A slot's length says what it holds:
// data bytes only (all valid), data and mask, or 0 for a missing source. The slots point into this
// object's vectors, so a copied Group would still refer to the first one's bytes.
struct Group {
    int w, h, data, tile;
    std::vector<unsigned char> bytes[4];
    ZelTileData slots[4];
    std::vector<unsigned char> out;
    ZelTileData target;
    Group(const tarnex::ZelRasterTile& t)
        : w(t.width()), h(t.height()), data(t.dataBytes()), tile(t.tileBytes()) {
        for (int k = 0; k < 4; ++k) {
            bytes[k].assign(size_t(tile), 0);
            slots[k] = ZelTileData{bytes[k].data(), bytes[k].data() + data, data};
        }
        // The fill of 0xAB makes target bytes that the resampling never wrote stand out from the
        // zeros expected for invalid pixels.
        out.assign(size_t(tile), 0xAB);
        target = ZelTileData{out.data(), out.data() + data, 0};
    }
    // Mosaic pixel (X, Y) of 8-bit slots.
    unsigned char& at(int X, int Y) {
        // With 8 x 8 tiles the mosaic pixel (9, 3) lies in slot 1 at index 3 * 8 + 1 = 25.
        const int k = (Y >= h ? 2 : 0) + (X >= w ? 1 : 0);
        return bytes[k][size_t((Y % h) * w + (X % w))];
    }
    void invalidate(int X, int Y) {
        const int k = (Y >= h ? 2 : 0) + (X >= w ? 1 : 0);
        const int i = (Y % h) * w + (X % w);
        // The first invalid pixel of a slot turns it into one with a mask. The mask must be filled
        // with ones at that moment, since its bytes start as 0 and would make the whole tile
        // invalid; later calls only clear their own bit.
        if (slots[k].length == data) {
            slots[k].length = tile;
            std::memset(slots[k].mask, 0xFF, size_t(tile - data));
        }
        slots[k].mask[i / 8] &= static_cast<unsigned char>(~(128u >> (i % 8)));
    }
    // Reads the mask bytes of the target without looking at its length, so the answer means
    // something only when the resampling wrote a mask.
    bool valid(int x, int y) const {
        const int i = y * w + x;
        return (out[size_t(data + i / 8)] & (128u >> (i % 8))) != 0;
    }
    unsigned char px(int x, int y) const { return out[size_t(y * w + x)]; }
};

// The method goes into the low bits of the flags: the tests use 1 for nearest, 2 for bilinear and
// 3 for bicubic.
ZE_RASBANDINFO methodBand(int type, int size, int method) {
    return bandRecord(type, size, size, 4 * size, 4 * size, uint32_t(method));
}

} // namespace

TEST(SvResample, NearestTakesLowerRightOnTilesOfFourAndUpperLeftOtherwise) {
    for (int size : {128, 126}) {
        ZE_RASBANDINFO b = methodBand(ZEL_PIXEL_UINT8, size, 1);
        ZelRasterBand band(&b);
        tarnex::ZelRasterTile t(band, nullptr);
        Group g(t);
        // The four candidates of a target pixel differ by 0, 3, 7 and 10, so taking the wrong one
        // cannot go unnoticed.
        for (int Y = 0; Y < 2 * size; ++Y)
            for (int X = 0; X < 2 * size; ++X)
                g.at(X, Y) = static_cast<unsigned char>(X * 3 + Y * 7);
        t.interpolate(g.slots, g.target);
        EXPECT_EQ(g.target.length, t.dataBytes());
        const int d = size % 4 == 0 ? 1 : 0;
        int wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                wrong += g.px(x, y) != g.at(2 * x + d, 2 * y + d);
        EXPECT_EQ(wrong, 0) << size;
    }
}

TEST(SvResample, NearestFallsBackOnValidCandidatesAndMasksTheRest) {
    ZE_RASBANDINFO b = methodBand(ZEL_PIXEL_UINT8, 8, 1);
    ZelRasterBand band(&b);
    tarnex::ZelRasterTile t(band, nullptr);
    Group g(t);
    // Target (0, 0) would take the lower right pixel (1, 1), as 8 is a multiple of 4. With three
    // candidates invalid only the 9 at (0, 0) is left to take.
    g.at(0, 0) = 9;
    g.invalidate(1, 1);
    g.invalidate(0, 1);
    g.invalidate(1, 0);
    // The next four calls invalidate the whole block of target (1, 1), which therefore becomes 0
    // and masked.
    g.invalidate(3, 3);
    g.invalidate(2, 3);
    g.invalidate(3, 2);
    g.invalidate(2, 2);
    t.interpolate(g.slots, g.target);
    EXPECT_EQ(g.px(0, 0), 9);
    EXPECT_TRUE(g.valid(0, 0));
    EXPECT_FALSE(g.valid(1, 1));
    EXPECT_EQ(g.px(1, 1), 0);
    EXPECT_EQ(g.target.length, t.tileBytes());
}

TEST(SvResample, OnlyTheUpperLeftSourceFillsOneQuadrant) {
    for (int method : {1, 2}) {
        ZE_RASBANDINFO b = methodBand(ZEL_PIXEL_UINT8, 8, method);
        ZelRasterBand band(&b);
        tarnex::ZelRasterTile t(band, nullptr);
        Group g(t);
        std::memset(g.bytes[0].data(), 5, 64);
        // Length 0 marks the three other sources as missing. The 8 x 8 source shrinks to 4 x 4, so
        // only the upper left quadrant of the target is valid and the result needs a mask.
        g.slots[1].length = g.slots[2].length = g.slots[3].length = 0;
        t.interpolate(g.slots, g.target);
        EXPECT_EQ(g.target.length, t.tileBytes());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x < 4 && y < 4;
                EXPECT_EQ(g.valid(x, y), inside) << x << "," << y;
                EXPECT_EQ(g.px(x, y), inside ? 5 : 0);
            }
    }
}

TEST(SvResample, BilinearMeansOfTheValidPixels) {
    // The mean is taken along the rows first and then over the rows, with halves rounded up. For
    // 10, 20, 40 and an invalid pixel the rows give 15 and 40, and 27.5 becomes 28; a plain mean
    // of the three would be 23.
    struct Case {
        int ul, ur, ll, lr;
        std::vector<int> invalid; // 0 UL, 1 UR, 2 LL, 3 LR
        int expected;
    } cases[] = {
        {1, 2, 2, 2, {}, 2},
        {0, 1, 0, 0, {2, 3}, 1},
        {10, 20, 40, 0, {3}, 28},
        {200, 0, 0, 0, {1, 2, 3}, 200},
    };
    for (const Case& c : cases) {
        ZE_RASBANDINFO b = methodBand(ZEL_PIXEL_UINT8, 8, 2);
        ZelRasterBand band(&b);
        tarnex::ZelRasterTile t(band, nullptr);
        Group g(t);
        g.at(0, 0) = c.ul;
        g.at(1, 0) = c.ur;
        g.at(0, 1) = c.ll;
        g.at(1, 1) = c.lr;
        const int pos[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int k : c.invalid)
            g.invalidate(pos[k][0], pos[k][1]);
        t.interpolate(g.slots, g.target);
        EXPECT_EQ(g.px(0, 0), c.expected);
        // The same block in 16-bit pixels through the double form.
        ZE_RASBANDINFO b16 = methodBand(ZEL_PIXEL_UINT16, 8, 2);
        ZelRasterBand band16(&b16);
        tarnex::ZelRasterTile t16(band16, nullptr);
        Group g16(t16);
        const int vals[4] = {c.ul, c.ur, c.ll, c.lr};
        for (int k = 0; k < 4; ++k) {
            const uint16_t v = uint16_t(vals[k]);
            // The block lies in the corner of the mosaic, so its four pixels are all in slot 0.
            // They are written at 2 * i because Group::at addresses single bytes.
            const int i = pos[k][1] * 8 + pos[k][0];
            std::memcpy(g16.bytes[0].data() + 2 * i, &v, 2);
        }
        for (int k : c.invalid) {
            const int i = pos[k][1] * 8 + pos[k][0];
            if (g16.slots[0].length == g16.data) {
                g16.slots[0].length = g16.tile;
                std::memset(g16.slots[0].mask, 0xFF, size_t(g16.tile - g16.data));
            }
            g16.slots[0].mask[i / 8] &= static_cast<unsigned char>(~(128u >> (i % 8)));
        }
        t16.interpolate(g16.slots, g16.target);
        uint16_t got = 0;
        std::memcpy(&got, g16.out.data(), 2);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(SvResample, BilinearOnOneBitPixels) {
    ZE_RASBANDINFO b = methodBand(ZEL_PIXEL_1BIT, 16, 2);
    ZelRasterBand band(&b);
    tarnex::ZelRasterTile t(band, nullptr);
    Group g(t);
    // Target (0, 0): two of four set; target (1, 0): one of four.
    g.bytes[0][0] = 0xA0; // row 0: pixels 0 and 2 set
    // A row of 16 one-bit pixels takes 2 bytes, so byte 2 starts row 1.
    g.bytes[0][2] = 0x80; // row 1: pixel 0 set
    t.interpolate(g.slots, g.target);
    // Two of four set pixels are a mean of 0.5 and round up to 1; one of four rounds to 0. The two
    // highest bits are targets (0, 0) and (1, 0).
    EXPECT_EQ(g.out[0] & 0xC0, 0x80);
}

TEST(SvResample, BicubicKeepsAConstantAndMasksCentresWithoutSamples) {
    for (int type : {ZEL_PIXEL_UINT8, ZEL_PIXEL_UINT16}) {
        ZE_RASBANDINFO b = methodBand(type, 8, 3);
        ZelRasterBand band(&b);
        tarnex::ZelRasterTile t(band, nullptr);
        Group g(t);
        const int bpp = type == ZEL_PIXEL_UINT8 ? 1 : 2;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 64; ++i) {
                // Copying bpp bytes of a 16-bit 77 serves both pixel types where the low byte
                // comes first, as on little-endian machines. The read below starts from 0 for the
                // same reason: a one-byte copy leaves the high byte alone.
                const uint16_t v = 77;
                std::memcpy(g.bytes[k].data() + bpp * i, &v, size_t(bpp));
            }
        // Target (3, 3): its central block invalid, the ring around valid.
        for (int Y = 6; Y <= 7; ++Y)
            for (int X = 6; X <= 7; ++X)
                g.invalidate(X, Y);
        t.interpolate(g.slots, g.target);
        int wrong = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Only the target whose central block has no valid sample is masked. Neighbours
                // such as (2, 2), whose 4 x 4 window takes in the invalid pixel (6, 6), must still
                // give exactly 77, so missing samples may not pull the result down.
                if (x == 3 && y == 3)
                    continue;
                uint16_t v = 0;
                std::memcpy(&v, g.out.data() + bpp * (y * 8 + x), size_t(bpp));
                wrong += v != 77 || !g.valid(x, y);
            }
        EXPECT_EQ(wrong, 0) << type;
        EXPECT_FALSE(g.valid(3, 3));
        EXPECT_EQ(g.target.length, t.tileBytes());
    }
}

TEST(SvResample, BicubicFixedPointMirrorsTheMissingRowAtTheTop) {
    ZE_RASBANDINFO b = methodBand(ZEL_PIXEL_UINT8, 8, 3);
    ZelRasterBand band(&b);
    tarnex::ZelRasterTile t(band, nullptr);
    Group g(t);
    // Rows of the mosaic: row Y has the value 10 * (Y + 1).
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            g.at(X, Y) = static_cast<unsigned char>(10 * (Y + 1));
    t.interpolate(g.slots, g.target);
    // Target row 0 uses rows -1 (missing: takes row 2), 0, 1, 2.
    const int64_t h[4] = {30, 10, 20, 30};
    int64_t hx[4];
    // The weights of one pass add up to 65536: 2 * (1365 + 31403). A row of equal pixels thus
    // gives its value times 65536, and the second pass scales by 65536 again, which needs 64-bit
    // sums.
    for (int k = 0; k < 4; ++k)
        hx[k] = (h[k] + h[k]) * 1365 + (h[k] + h[k]) * 31403;
    const int64_t v = (hx[0] + hx[3]) * 1365 + (hx[1] + hx[2]) * 31403;
    // Each pass is rounded and shifted off separately: the first shift leaves 1023990, the second
    // gives 16. A single shift by 32 could round differently.
    const int64_t once = (v + 32768) >> 16;
    EXPECT_EQ(g.px(1, 0), static_cast<unsigned char>((once + 32768) >> 16));
}

// ---- The operation base without a database ----------------------------------------------

namespace {

// Opens the inherited members that the tests must set directly, so an operation can be put into a
// state without running the steps that lead there.
struct BareOperation : RasterOperation {
    using RasterOperation::RasterOperation;
    void geoRaster(bool on) { m_geoRaster = on; }
    void state(int s) { m_channelState = s; }
};

// The least an operation needs to be constructed here: a stream record and the server record that
// owns it. The stream points at the h beside it, so the struct must stay where it was made.
struct BareStream {
    srvr_info h{};
    _SV_StreamRecord s{};
    BareStream(ZES_CHANNEL* ch = nullptr) {
        h.channel = ch;
        h.streamSpec[9] = 4096;
        s.owner = &h;
    }
};

// Packs the top level into the upper 16 bits of the flags, above the method: levels(5) has the
// flags 0x50001.
ZE_RASBANDINFO levels(long max, uint32_t flags = 1) {
    ZE_RASBANDINFO b = bandRecord(ZEL_PIXEL_UINT8, 4, 4, 64, 64, flags | (uint32_t(max) << 16));
    return b;
}

} // namespace

TEST(SvRasterOperation, AddedLevelsAreBuiltFromTheStoredTopAndEqualOnesNotAtAll) {
    BareStream bs;
    {
        BareOperation op(&bs.s, true);
        // Levels up to 3 are stored, so building starts from 3 to add 4 and 5. Each case uses its
        // own operation, so no start level carries over.
        ZE_RASBANDINFO old_band = levels(3), new_band = levels(5);
        op.savePyramid(old_band, &new_band);
        EXPECT_EQ(op.pyramidStartLevel(), 3);
    }
    {
        BareOperation op(&bs.s, true);
        // With the same top level and method there is nothing to build, which -1 stands for.
        ZE_RASBANDINFO old_band = levels(4), new_band = levels(4);
        op.savePyramid(old_band, &new_band);
        EXPECT_EQ(op.pyramidStartLevel(), -1);
    }
    {
        BareOperation op(&bs.s, true);
        // The old band has no level above 0, so the pyramid is built from the base tiles.
        ZE_RASBANDINFO old_band = levels(0), new_band = levels(4, 2);
        op.savePyramid(old_band, &new_band);
        EXPECT_EQ(op.pyramidStartLevel(), 0);
    }
}

TEST(SvRasterOperation, GeoRasterCompressionCodes) {
    BareStream bs;
    BareOperation op(&bs.s, true);
    op.geoRaster(true);
    // The codes 1 and 2 are translated to 4 and 6, while 0, 4, 5 and 6 pass unchanged.
    const std::pair<long, long> mapped[] = {{0, 0}, {1, 4}, {2, 6}, {4, 4}, {5, 5}, {6, 6}};
    for (const auto& m : mapped) {
        ZE_RASBANDINFO b = levels(0);
        op.setCompression(b, m.first);
        EXPECT_EQ(raspix::compression(ULONG(b.values[ZE_RASBAND_TYPES])), m.second) << m.first;
    }
    ZE_RASBANDINFO b = levels(0);
    try {
        // Both 3 and 7 are refused with -316, but only 3 leaves a message on the stream.
        op.setCompression(b, 3);
        ADD_FAILURE();
    } catch (int code) {
        EXPECT_EQ(code, -316);
        EXPECT_EQ(bs.s.streamError.err_msg1[0], u'J');
    }
    // Cleared so that the empty message checked for 7 cannot be the text left by 3.
    bs.s.streamError = ZE_ERRORW{};
    try {
        op.setCompression(b, 7);
        ADD_FAILURE();
    } catch (int code) {
        EXPECT_EQ(code, -316);
        EXPECT_EQ(bs.s.streamError.err_msg1[0], 0);
    }
}

TEST(SvRasterOperation, CloseAfterTheClientsErrorBufferSendsNothing) {
    ChanlTestPair pair;
    BareStream bs(pair.server);
    BareOperation op(&bs.s, true);
    op.state(ZEL_RAS_STATE_BANDS_SENT);
    ZelRasterBuffer* buf = nullptr;
    ASSERT_EQ(RB_init(&buf, 4096, pair.client, nullptr), 0);
    RB_set_last(buf);
    RB_set_error(buf, -50);
    ASSERT_EQ(RB_send_buffer(buf), 0);
    CH_flush(pair.client);
    RB_free(&buf);
    op.close(-50);
    // What the server writes next is the first thing the client reads.
    ASSERT_EQ(CH_write_long(pair.server, 77), 0);
    CH_flush(pair.server);
    LONG got = 0;
    ASSERT_EQ(CH_read_long(pair.client, &got), 0);
    EXPECT_EQ(got, 77);
    // In state 1 the code itself is the answer.
    op.state(ZEL_RAS_STATE_ATTR_READ);
    // The test does not flush here, so close must have sent the code out itself for the read to
    // get it.
    op.close(-66);
    ASSERT_EQ(CH_read_long(pair.client, &got), 0);
    EXPECT_EQ(got, -66);
    // A broken channel gets nothing whatever the state.
    op.state(ZEL_RAS_STATE_BUFFER_IN);
    op.close(-10);
    ASSERT_EQ(CH_write_long(pair.server, 78), 0);
    CH_flush(pair.server);
    ASSERT_EQ(CH_read_long(pair.client, &got), 0);
    EXPECT_EQ(got, 78);
}

TEST(SvImagePyramid, TopLevelsOfBlockRectangles) {
    // The first number is the last column index, so there is one block more than it says. The
    // level is the number of halvings until one block remains: index 4 means 5 blocks, then 3, 2
    // and 1, which is level 3.
    const std::pair<int, long> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ImagePyramid::getMaxLevel(ZelEnvelope(0, 0, c.first, 0)), c.second) << c.first;
}
