// Raster statistics of export files and the tile geometry of a pyramid
// level.
#include <gtest/gtest.h>

#include <cstring>

#include "zelalloc.h"
#include "zelrasstats.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelschema.h"

namespace {

struct ZrtRaster {
    ZE_RASTERATTR attr{};
    ZrtRaster(LONG column, LONG raster, LONG bands) {
        // Four bytes are the three letters of the tag and its terminator.
        std::memcpy(attr.tag, "AtR", 4);
        attr.column_id = column;
        attr.raster_id = raster;
        attr.bands = bands;
        attr.tile_width = attr.tile_height = 128;
        attr.image_width = 1000;
        attr.image_height = 500;
        // The bits per pixel sit above the three low bits of the type: 8 << 3 is 64, and the
        // statistics read 8 back as pixel_bits.
        attr.pixel_type = (8 << 3);
        attr.envelope = {10, 20, 30, 40};
    }
};

TEST(ZlxRasterStats, TilesOfOneRaster) {
    ZrtRaster r(3, 7, 1);
    ZES_RASATTRSTATS s;
    ASSERT_EQ(0, ZES_rasattrstats_init(&s, &r.attr));
    EXPECT_EQ(8, s.pixel_bits);
    ZE_RASTILEINFO tile{};
    // The lengths add up to 100 + 200 + 8 * 150 = 1500, so ten tiles average exactly 150. The
    // extremes come first, which shows that later tiles do not overwrite them.
    for (LONG len : {100, 200, 150, 150, 150, 150, 150, 150, 150, 150}) {
        tile.length = len;
        ASSERT_EQ(0, ZES_rasattrstats_update_tileinfo(&s, &tile));
    }
    // The updates only gather counts, sums and extremes; the average is taken from them here and
    // has to follow the last tile.
    ASSERT_EQ(0, ZES_rasattrstats_calculate(&s));
    EXPECT_EQ(10, s.tile_count);
    EXPECT_EQ(1500, s.tile_bytes);
    EXPECT_EQ(200, s.max_tile_bytes);
    EXPECT_EQ(100, s.min_tile_bytes);
    EXPECT_EQ(150, s.avg_tile_bytes);
    ZES_RASATTRSTATS bad = s;
    // With only the raster id gone the code is -229. Clearing the column id too gives -227, so the
    // column is checked before the raster.
    bad.raster_id = 0;
    EXPECT_EQ(-229, ZES_rasattrstats_ok(&bad));
    bad.column_id = 0;
    EXPECT_EQ(-227, ZES_rasattrstats_ok(&bad));
    bad = s;
    bad.bands = 0;
    EXPECT_EQ(-246, ZES_rasattrstats_ok(&bad));
}

TEST(ZlxRasterStats, AColumnOverItsRasters) {
    ZE_RASCOLINFO column{};
    ZES_initialize_rascolinfo(&column);
    column.id = 3;
    ZES_RASCOLSTATS c;
    ASSERT_EQ(0, ZES_rascolstats_init(&c, &column));
    // A NULL image changes its count alone.
    ASSERT_EQ(0, ZES_rascolstats_update_rasterattr(&c, nullptr, nullptr, 1));
    // With no images yet, the averages have to stay 0 instead of being divided by a zero count,
    // and the envelope keeps its reversed starting values.
    ASSERT_EQ(0, ZES_rascolstats_calculate(&c));
    EXPECT_EQ(1, c.null_images);
    EXPECT_EQ(0, c.avg_bands);
    EXPECT_EQ(9.999e35, c.minx);
    EXPECT_EQ(-9.999e35, c.maxy);

    ZrtRaster r(3, 7, 3);
    ZES_RASATTRSTATS s;
    ASSERT_EQ(0, ZES_rasattrstats_init(&s, &r.attr));
    ZE_RASTILEINFO tile{};
    tile.length = 10;
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(0, ZES_rasattrstats_update_tileinfo(&s, &tile));
    ASSERT_EQ(0, ZES_rascolstats_update_rasterattr(&c, &r.attr, &s, 0));
    // Another column's raster widens the envelope only.
    ZrtRaster other(4, 9, 1);
    other.attr.envelope = {0, 0, 100, 100};
    ZES_RASATTRSTATS os;
    ASSERT_EQ(0, ZES_rasattrstats_init(&os, &other.attr));
    ZES_rasattrstats_update_tileinfo(&os, &tile);
    ASSERT_EQ(0, ZES_rascolstats_update_rasterattr(&c, &other.attr, &os, 0));
    ASSERT_EQ(0, ZES_rascolstats_calculate(&c));
    // Both rasters count as images, and the second one's band and id go into the totals. Its tile
    // of 10 bytes does not: 7 tiles of 10 bytes leave tile_bytes at 70.
    EXPECT_EQ(2, c.images);
    EXPECT_EQ(7, c.total_tiles);
    // Tiles per band of one raster are a whole number, 7 / 3 = 2. The other column's raster would
    // give 1, so a minimum of 2 shows that it was left out.
    EXPECT_EQ(2, c.max_tiles_per_band);
    EXPECT_EQ(2, c.min_tiles_per_band);
    EXPECT_DOUBLE_EQ(7.0 / 4.0, c.avg_tiles_per_band); // four bands in all
    EXPECT_EQ(9, c.max_raster_id);
    EXPECT_EQ(0, c.minx);
    EXPECT_EQ(100, c.maxy);
    EXPECT_EQ(70, c.tile_bytes);
    ZES_RASCOLSTATS none{};
    EXPECT_EQ(-227, ZES_rascolstats_ok(&none));
}

TEST(ZlxRasterStats, BandsOfOneRasterMustAgree) {
    ZE_RASBANDINFO** bands = nullptr;
    ASSERT_EQ(0, ZES_rasterband_alloc(3, &bands));
    // Room for four pointers, then the records.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(bands) + 4 * sizeof(void*),
              reinterpret_cast<unsigned char*>(bands[0]));
    for (int i = 0; i < 3; ++i) {
        // A record fresh from the allocation already passes the check, before any of its fields
        // are filled.
        EXPECT_EQ(0, ZES_rasterband_info_ok(bands[i]));
        bands[i]->values[ZE_RASBAND_WIDTH] = 256;
        bands[i]->values[ZE_RASBAND_HEIGHT] = 128;
        bands[i]->values[ZE_RASBAND_BLOCK_WIDTH] = 64;
        bands[i]->values[ZE_RASBAND_BLOCK_HEIGHT] = 64;
        // The pixel type 64 is in the upper half and the compression code starts at bit 10. The
        // attribute gets them back below as pixel_type 64 and compression 1.
        bands[i]->values[ZE_RASBAND_TYPES] = (64 << 16) | (1 << 10);
        bands[i]->values[ZE_RASBAND_FLAGS] = (2 << 16) | 1;
        bands[i]->column_id = 3;
        // The envelope runs between cell centres: 256 cells of size 1 span 255, and 128 span 127.
        bands[i]->envelope = {0, 0, 255, 127};
        bands[i]->origin_x = 0;
        bands[i]->origin_y = 127;
    }
    // Only the compression of the last band differs, 2 against 1, so the comparison has to reach
    // the third band to refuse the set.
    bands[2]->values[ZE_RASBAND_TYPES] = (64 << 16) | (2 << 10);
    ZrtRaster r(0, 7, 3);
    r.attr.band_list = bands;
    // -1 is a value the bands do not hold, so a write to the block origin can be seen even though
    // the call fails. The column id starts at 0 for the same reason.
    r.attr.block_origin_x = r.attr.block_origin_y = -1;
    EXPECT_EQ(-296, ZES_rasterattr_set_info_from_rasterbands(&r.attr, 1));
    EXPECT_EQ(0, r.attr.block_origin_x); // written before the comparison
    EXPECT_EQ(0, r.attr.column_id);      // nothing else
    bands[2]->values[ZE_RASBAND_TYPES] = (64 << 16) | (1 << 10);
    ASSERT_EQ(0, ZES_rasterattr_set_info_from_rasterbands(&r.attr, 1));
    EXPECT_EQ(3, r.attr.column_id);
    EXPECT_EQ(256, r.attr.image_width);
    EXPECT_EQ(64, r.attr.pixel_type);
    EXPECT_EQ(1, r.attr.compression);
    EXPECT_EQ(2, r.attr.max_level);
    EXPECT_EQ(1, r.attr.interpolation);
    ZES_free(bands);
    // No bands is a success that needs no place for the result.
    EXPECT_EQ(0, ZES_rasterband_alloc(0, nullptr));
}

TEST(ZlxRasterStats, TheFirstTileOfALevel) {
    ZE_RASBANDINFO** bands = nullptr;
    ASSERT_EQ(0, ZES_rasterband_alloc(1, &bands));
    // b is the record that the attribute's list points to, so each change made through it is seen
    // by the next call.
    ZE_RASBANDINFO& b = *bands[0];
    // Cells of 1 and blocks of 10 x 10 from the block origin (0, 100): the
    // envelope's upper-left corner (-50, 70) is in block column -5, row 3.
    b.values[ZE_RASBAND_WIDTH] = b.values[ZE_RASBAND_HEIGHT] = 11;
    b.values[ZE_RASBAND_BLOCK_WIDTH] = b.values[ZE_RASBAND_BLOCK_HEIGHT] = 10;
    b.envelope = {-50, 60, -40, 70};
    b.origin_x = 0;
    b.origin_y = 100;
    ZrtRaster r(3, 7, 1);
    r.attr.band_list = bands;
    struct Case {
        // Without the flag, level 2 starts at 0, 0; with it, the start is counted from the block
        // origin. At level 0 both ways agree.
        bool origin_flag;
        LONG level;
        // A block of level n covers 10 * 2^n, and the division rounds down, not towards zero: -50
        // / 20 = -2.5 gives column -3 at level 1, and -50 / 40 = -1.25 gives -2 at level 2. The
        // rows are 30 / 20 = 1 and 30 / 40 = 0.
        ZE_INT64 column, row;
    } cases[] = {
        {true, 2, -2, 0}, {false, 2, 0, 0}, {false, 0, -5, 3}, {true, 0, -5, 3}, {true, 1, -3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin_flag << " level " << c.level);
        b.values[ZE_RASBAND_FLAGS] = c.origin_flag ? ZE_RASBAND_FLAG_ORIGIN : 0;
        // 99 is not an expected result, so an output the call left unwritten would be noticed.
        ZE_INT64 column = 99, row = 99;
        ASSERT_EQ(0,
                  ZES_rasterattr_get_image_tile_offset_by_level(&r.attr, &column, &row, c.level));
        EXPECT_EQ(c.column, column);
        EXPECT_EQ(c.row, row);
    }
    // An empty envelope starts at the first block.
    b.envelope = {1, 1, 0, 0};
    ZE_INT64 column = 99, row = 99;
    ASSERT_EQ(0, ZES_rasterattr_get_image_tile_offset_by_level(&r.attr, &column, &row, 0));
    EXPECT_EQ(0, column);
    EXPECT_EQ(0, row);
    ZES_free(bands);
}

} // namespace
