// Validity bit maps and the deflate wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "rasbitmap.h"
#include "raszip.h"
#include "zelerrlog.h"

namespace {

// The set bits of a map, as (x, y) pairs: the reference the calls are
// checked against.
std::set<std::pair<int, int>> setBits(const _RasterBitMapRec* bm) {
    // The bits are read one at a time through ZES_raster_bitmap_test, so the range, copy and
    // coding calls are judged by the simplest read there is.
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x)
            if (ZES_raster_bitmap_test(bm, x, y) != 0)
                s.insert({x, y});
    return s;
}

} // namespace

TEST(RasterBitmap, SetTestAndFullness) {
    _RasterBitMapRec* bm = ZES_raster_bitmap_create(3, 3, nullptr, 0, 0);
    ASSERT_NE(bm, nullptr);
    // Nine bits round up to two bytes: (9 + 7) / 8 = 2.
    EXPECT_EQ(bm->byte_length, 2);
    // k runs along the rows, so k = 7 is (1, 2) and only (2, 2) is left unset.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(ZES_raster_bitmap_set(bm, k % 3, k / 3, 1), 0);
    EXPECT_EQ(ZES_raster_bitmap_is_full(bm), 0);
    EXPECT_EQ(ZES_raster_bitmap_is_empty(bm), 0);
    EXPECT_EQ(ZES_raster_bitmap_set(bm, 2, 2, 1), 0);
    // Nine set bits make the map full, although its two bytes have room for sixteen.
    EXPECT_EQ(ZES_raster_bitmap_is_full(bm), 1);
    // x = width reaches the first bit of the next row; the test refuses it.
    ZES_raster_bitmap_reset(bm, 0);
    // Rows follow each other without padding: (3, 0) is bit 0 * 3 + 3 = 3, the same as (0, 1).
    EXPECT_EQ(ZES_raster_bitmap_set(bm, 3, 0, 1), 0);
    EXPECT_NE(ZES_raster_bitmap_test(bm, 0, 1), 0);
    EXPECT_EQ(ZES_raster_bitmap_test(bm, 3, 0), 0);
    // (0, 3) would be bit 9, one past the last bit of the map.
    EXPECT_EQ(ZES_raster_bitmap_set(bm, 0, 3, 1), -1);
    EXPECT_EQ(ZES_raster_bitmap_test(nullptr, 0, 0), 0);
    ZES_raster_bitmap_destroy(bm, 1);
    EXPECT_EQ(ZES_raster_bitmap_create(-1, 3, nullptr, 0, 0), nullptr);
    EXPECT_EQ(ZES_raster_bitmap_create(0, 3, nullptr, 0, 0), nullptr); // no bits to allocate
}

// Ranges and copies against a plain set of positions.
TEST(RasterBitmap, RangesAndCopiesAgainstAPlainSet) {
    _RasterBitMapRec* bm = ZES_raster_bitmap_create(37, 9, nullptr, 0, 0);
    ASSERT_NE(bm, nullptr);
    // Each range is first x, first y, last x, last y, with both ends included. The second covers a
    // full row; the last has its rows reversed and must set nothing. At a width of 37 the rows
    // start at varying bit positions within a byte.
    const int64_t ranges[][4] = {{3, 1, 30, 4}, {0, 6, 36, 6}, {8, 7, 23, 8}, {5, 3, 6, 2}};
    std::set<std::pair<int, int>> want;
    for (const auto& r : ranges)
        if (r[1] <= r[3])
            for (int64_t y = r[1]; y <= r[3]; ++y)
                for (int64_t x = r[0]; x <= r[2]; ++x)
                    want.insert({int(x), int(y)});
    for (const auto& r : ranges)
        ZES_raster_bitmap_set_range(bm, r, 1);
    EXPECT_EQ(setBits(bm), want);
    // Clears 8 x 2 bits in the middle of the first range, so set bits must survive on every side.
    const int64_t clear[4] = {10, 2, 17, 3};
    ZES_raster_bitmap_set_range(bm, clear, 0);
    for (int y = 2; y <= 3; ++y)
        for (int x = 10; x <= 17; ++x)
            want.erase({x, y});
    EXPECT_EQ(setBits(bm), want);

    // The first offset fits entirely; (8, 2) and (5, 1) push columns past the target's width of
    // 41, and (30, 7) cuts off both columns and rows.
    for (auto at : {std::pair<int, int>{0, 0}, {8, 2}, {5, 1}, {30, 7}}) {
        SCOPED_TRACE(testing::Message() << at.first << "," << at.second);
        // The expected set holds only what the copy brings, so the new map must start with no bit
        // set.
        _RasterBitMapRec* t = ZES_raster_bitmap_create(41, 12, nullptr, 1, 0);
        ZES_raster_bitmap_copy(t, bm, at.first, at.second);
        std::set<std::pair<int, int>> moved;
        for (auto p : want)
            if (p.first + at.first < 41 && p.second + at.second < 12)
                moved.insert({p.first + at.first, p.second + at.second});
        EXPECT_EQ(setBits(t), moved);
        ZES_raster_bitmap_destroy(t, 1);
    }
    ZES_raster_bitmap_destroy(bm, 1);
}

// A 10 x 10 map serialises to 33 bytes and encodes plain; a 512 x 512 map
// encodes compressed; both decode to the same bits, and not with other
// sizes or when damaged.
TEST(RasterBitmap, SerialisedAndEncodedForms) {
    // The 100 bits take 13 bytes, so the other 20 belong to the form itself.
    EXPECT_EQ(ZES_raster_bitmap_get_serialized_length(10, 10), 33);
    EXPECT_EQ(ZES_raster_bitmap_get_serialized_length(0, 10), 0);
    for (int side : {10, 512}) {
        SCOPED_TRACE(side);
        _RasterBitMapRec* bm = ZES_raster_bitmap_create(side, side, nullptr, 1, 0);
        // A diagonal sets one bit in every row, each at a different column, so a shifted row
        // shows; it is also sparse enough to compress well.
        for (int k = 0; k < side; ++k)
            ZES_raster_bitmap_set(bm, k, k, 1);
        unsigned char* s = nullptr;
        int sl = 0;
        ASSERT_EQ(ZES_raster_bitmap_serialize(bm, &s, &sl), 0);
        EXPECT_EQ(sl, ZES_raster_bitmap_get_serialized_length(side, side));
        _RasterBitMapRec* back = ZES_raster_bitmap_deserialize(s, sl, side, side);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(setBits(back), setBits(bm));
        ZES_raster_bitmap_destroy(back, 1);
        // A form one byte short is refused rather than read in part.
        EXPECT_EQ(ZES_raster_bitmap_deserialize(s, sl - 1, side, side), nullptr);
        ZES_buffer_free(s, static_cast<size_t>(sl));

        unsigned char* e = nullptr;
        int alloc = 0, el = 0;
        ASSERT_EQ(ZES_raster_bitmap_encode(bm, &e, &alloc, &el), 0);
        if (side == 10) {
            EXPECT_EQ(el, 33);
            EXPECT_EQ(e[0], 100); // the plain form: the number of bits first
        } else {
            // The 512 x 512 bits are 32768 bytes uncompressed, so the encoded form must be below
            // 8192.
            EXPECT_LT(el, 32768 / 4);
            EXPECT_LE(el, ZES_raster_bitmap_get_encoded_length(side, side));
        }
        back = ZES_raster_bitmap_decode(e, el, side, side);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(setBits(back), setBits(bm));
        ZES_raster_bitmap_destroy(back, 1);
        // The same bytes taken for a map one column wider must not decode.
        EXPECT_EQ(ZES_raster_bitmap_decode(e, el, side + 1, side), nullptr);
        if (side == 512) {
            // Damage to one byte in the middle has to be noticed, not returned as a map with wrong
            // bits.
            e[el / 2] ^= 0x55;
            EXPECT_EQ(ZES_raster_bitmap_decode(e, el, side, side), nullptr);
            EXPECT_EQ(ZES_raster_bitmap_decode(e, 8, side, side), nullptr); // cut short
        }
        // The buffer is given back with its allocated size, which the encoder reports apart from
        // the encoded length.
        ZES_buffer_free(e, static_cast<size_t>(alloc));
        ZES_raster_bitmap_destroy(bm, 1);
    }
}

TEST(RasterDeflate, WrappersRoundTripAndRefuse) {
    std::vector<unsigned char> in(5000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<unsigned char>(i % 17);
    ZES_ZIPCTX* d = nullptr;
    ZES_ZIPCTX* f = nullptr;
    EXPECT_EQ(ZES_deflate_init(nullptr), -65);
    ASSERT_EQ(ZES_deflate_init(&d), 0);
    ASSERT_EQ(ZES_inflate_init(&f), 0);
    std::vector<unsigned char> z(6000), back(5000);
    for (int round = 0; round < 2; ++round) { // reset after each buffer
        // Both lengths are capacities going in and byte counts coming out, so they are set anew in
        // each round.
        long zl = 6000, bl = 5000;
        ASSERT_EQ(ZES_deflate(d, z.data(), &zl, in.data(), 5000), 0);
        ASSERT_EQ(ZES_inflate(f, back.data(), &bl, z.data(), zl), 0);
        EXPECT_EQ(bl, 5000);
        EXPECT_EQ(back, in);
    }
    // Ten bytes cannot hold the deflated form of the 5000, so the call using this capacity fails
    // partway through its stream.
    long zl = 6000, small = 10;
    EXPECT_EQ(ZES_deflate(f, z.data(), &zl, in.data(), 5000), -66);
    EXPECT_EQ(ZES_inflate(d, z.data(), &zl, in.data(), 5000), -66);
    EXPECT_EQ(ZES_deflate(d, z.data(), &small, in.data(), 5000), -1);
    // The refused call leaves the context alive, which is why the matching end function can still
    // take it.
    EXPECT_EQ(ZES_inflate_end(d), -66);
    EXPECT_EQ(ZES_deflate_end(d), 0); // a failed context is ended all the same
    EXPECT_EQ(ZES_inflate_end(f), 0);
    long cl = 6000, ul = 5000;
    ASSERT_EQ(ZES_compress_lz77(z.data(), &cl, in.data(), 5000), 0);
    ASSERT_EQ(ZES_uncompress_lz77(back.data(), &ul, z.data(), cl), 0);
    EXPECT_EQ(back, in);
    // The stream holds 5000 bytes, so a capacity of 100 must be reported as a failure and not
    // filled in part with success.
    ul = 100;
    EXPECT_EQ(ZES_uncompress_lz77(back.data(), &ul, z.data(), cl), -1);
}
