// The client's raster insert through the listener: an image pulled through
// the caller's callback, cut into tiles, coded and sent by the client's
// pipeline, stored by the server; the stored tiles (PostgreSQL's answer)
// decoded again make the caller's image pixel for pixel, and so do the
// tiles a query of the row reads back. A row without raster reads back as
// NULL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "rascodec.h"
#include "zel_raster.h"
#include "zel_version.h"
#include "zelrasterapi.h"
#include "zelregistrationapi.h"
#include "zelstreamapi.h"

namespace clraspipe {

using zelclient::rows;

std::vector<unsigned char> unhex(const std::string& h) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// The caller's image, handed out one scan line a call.
struct Image {
    LONG width, height;
    std::vector<unsigned char> pixels;
    LONG next = 0;
    Image(LONG w, LONG h, unsigned seed = 11)
        : width(w), height(h), pixels(static_cast<size_t>(w * h)) {
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>((i * 37 + seed) & 0xff);
    }
    static LONG callback(void* data, void** px, LONG* count, void**, LONG*) {
        Image* im = static_cast<Image*>(data);
        *count = im->next < im->height ? im->width : 0;
        *px = im->pixels.data() + im->next * im->width;
        im->next += *count > 0 ? 1 : 0;
        return 0;
    }
};

// The tiles of the current row's raster as a query stream reads them,
// placed into a w x h image of tile x tile tiles.
struct TilesRead {
    std::vector<unsigned char> pixels;
    std::vector<LONG> bands; // the distinct band ids of the tiles
    int end = 0;
    int count = 0;
};

TilesRead readTiles(ZE_STREAM s, LONG w, LONG h, LONG tile, LONG level = -1) {
    TilesRead out;
    out.pixels.assign(static_cast<size_t>(w * h), 0);
    ZE_RASCONSTRAINT* constraint = nullptr;
    if (level >= 0) {
        EXPECT_EQ(ZE_rasconstraint_create(&constraint), 0);
        EXPECT_EQ(ZE_rasconstraint_set_level(constraint, level), 0);
    }
    out.end = ZE_stream_query_raster_tile(s, constraint);
    if (constraint != nullptr)
        ZE_rasconstraint_free(constraint);
    if (out.end != 0)
        return out;
    for (int k = 0; k < 1000; ++k) {
        ZE_RASTILEINFO t;
        ZES_initialize_rastileinfo(&t);
        if ((out.end = ZE_stream_get_raster_tile(s, &t)) != 0)
            break;
        ++out.count;
        if (std::find(out.bands.begin(), out.bands.end(), t.band_id) == out.bands.end())
            out.bands.push_back(t.band_id);
        EXPECT_GE(t.length, tile * tile);
        if (t.length < tile * tile)
            continue;
        const unsigned char* px = static_cast<const unsigned char*>(t.pixels);
        for (LONG y = 0; y < tile; ++y)
            for (LONG x = 0; x < tile; ++x) {
                const LONG gx = t.column * tile + x, gy = t.row * tile + y;
                if (gx < w && gy < h)
                    out.pixels[static_cast<size_t>(gy * w + gx)] = px[y * tile + x];
            }
    }
    return out;
}

class ClRasterPipeline : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        c = c_;
        clean();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_raspipe_t", 1, defs, nullptr), 0);
        ASSERT_EQ(ZE_coordref_create(&ref), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref, 0, 0, 1000), 0);
        ZE_RASCOLINFO* r = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&r), 0);
        ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, u"cl_raspipe_t", u"image"), 0);
        ASSERT_EQ(ZE_rascolinfo_set_coordref(r, ref), 0);
        ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
        ZE_rascolinfo_free(r);
        const std::vector<std::string> id =
            rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = "
                 "'CL_RASPIPE_T'");
        ASSERT_EQ(id.size(), 1u);
        column = std::stoi(id[0]);
    }
    void TearDown() override {
        if (c != nullptr)
            clean();
        if (ref != nullptr)
            ZE_coordref_free(ref);
        ClStreamFixture::TearDown();
    }
    // A row of the table with its id and an image of one 8-bit band in
    // tiles of tile x tile, uncompressed unless a coding is given (with its
    // quality), with a pyramid of that many levels (nearest cells) when
    // `levels` is set; *raster_id the raster stored.
    void storeRow(LONG id, Image& image, LONG w, LONG h, LONG tile, LONG* raster_id,
                  LONG coding = -1, LONG quality = 0, LONG levels = 0) {
        ZE_RASTERATTR* attr = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&attr, 1), 0);
        ASSERT_EQ(ZE_rasterattr_set_image_size(attr, w, h, 1), 0);
        ASSERT_EQ(ZE_rasterattr_set_tile_size(attr, tile, tile), 0);
        ASSERT_EQ(ZE_rasterattr_set_pixel_type(attr, ZE_PIXEL_8BIT_U), 0);
        if (coding >= 0) {
            ASSERT_EQ(ZE_rasterattr_set_compression_type(attr, coding), 0);
        }
        if (quality > 0) {
            LFLOAT value = 0;
            std::memcpy(&value, &quality, sizeof quality);
            ASSERT_EQ(ZE_rasterattr_set_compression_propertyW(attr, u"quality", &value), 0);
        }
        if (levels > 0) {
            ASSERT_EQ(ZE_rasterattr_set_pyramid_info(attr, levels, FALSE,
                                                     ZE_RASTER_INTERPOLATION_NEAREST),
                      0);
        }
        ASSERT_EQ(ZE_rasterattr_set_callback(attr, &Image::callback, &image), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_raspipe_t", 2, cols), 0);
        SHORT ind_id = 2, ind_img = 2;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind_id), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind_img), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZE_stream_last_inserted_raster_id(s, raster_id), 0);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
    }
    // The tiles a query of row id's raster reads (of level `level`; the
    // stored level when -1), the raster's cells w x h in tiles of tile.
    TilesRead rowTiles(LONG id, LONG w, LONG h, LONG tile, LONG level = -1) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        const WCHAR* tables[] = {u"cl_raspipe_t"};
        const std::u16string where = u"ID = " + zelclient::wide(std::to_string(id));
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
        EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(ZE_stream_fetch(s), 0);
        ZE_RASTERATTR* got = nullptr;
        EXPECT_EQ(ZE_rasterattr_create(&got, 0), 0);
        EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
        ZE_rasterattr_free(got);
        const TilesRead read = readTiles(s, w, h, tile, level);
        ZE_stream_free(s);
        return read;
    }
    void clean() {
        ZE_rastercolumn_deleteW(c, u"cl_raspipe_t", u"image");
        ZE_table_deleteW(c, u"cl_raspipe_t");
    }
    ZE_CONNECTION c = nullptr;
    ZE_COORDREF ref = nullptr;
    LONG column = 0;
};

TEST_F(ClRasterPipeline, AnInsertedImageIsStoredPixelForPixel) {
    const LONG w = 10, h = 7, tile = 4;
    Image image(w, h);
    ZE_RASTERATTR* attr = nullptr;
    ASSERT_EQ(ZE_rasterattr_create(&attr, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_image_size(attr, w, h, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_tile_size(attr, tile, tile), 0);
    ASSERT_EQ(ZE_rasterattr_set_pixel_type(attr, ZE_PIXEL_8BIT_U), 0);
    ASSERT_EQ(ZE_rasterattr_set_compression_type(attr, ZE_RASTER_COMPRESSION_LZ77), 0);
    ASSERT_EQ(ZE_rasterattr_set_callback(attr, &Image::callback, &image), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_raspipe_t", 2, cols), 0);
    LONG id = 1;
    SHORT ind_id = 2, ind_img = 2;
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind_id), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind_img), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    LONG raster_id = 0;
    ASSERT_EQ(ZE_stream_last_inserted_raster_id(s, &raster_id), 0);
    ASSERT_GT(raster_id, 0);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);
    EXPECT_EQ(image.next, h);

    // The raster's band, as the server describes it.
    ZE_RASTERINFO* info = nullptr;
    ASSERT_EQ(ZE_rasterinfo_create(&info), 0);
    info->raster_id = raster_id;
    info->column_id = column;
    ZE_RASBANDINFO** bands = nullptr;
    LONG n = 0;
    ASSERT_EQ(ZE_raster_get_bands(c, info, &bands, &n), 0);
    ZE_rasterinfo_free(info);
    ASSERT_EQ(n, 1);
    const ULONG types = static_cast<ULONG>(bands[0]->values[ZE_RASBAND_TYPES]);
    const LONG band_id = bands[0]->values[ZE_RASBAND_ID];
    ZE_rasterband_free_info_list(n, bands);

    // Its stored tiles of level 0, decoded.
    const std::vector<std::string> tiles =
        rows("SELECT row_nbr, col_nbr, encode(block_data, 'hex') FROM zel.zel_blk_" +
             std::to_string(column) + " WHERE rasterband_id = " + std::to_string(band_id) +
             " AND rrd_factor = 0 ORDER BY row_nbr, col_nbr");
    ASSERT_EQ(tiles.size(), 6u);
    std::vector<unsigned char> back(static_cast<size_t>(w * h), 0);
    RasterCodec codec(nullptr);
    std::vector<unsigned char> work(65536);
    for (const std::string& t : tiles) {
        const size_t a = t.find('|'), b = t.find('|', a + 1);
        const LONG row = std::stoi(t.substr(0, a)), col = std::stoi(t.substr(a + 1, b - a - 1));
        const std::vector<unsigned char> stored = unhex(t.substr(b + 1));
        ASSERT_GE(stored.size(), 4u);
        std::vector<unsigned char> px(static_cast<size_t>(tile * tile + 2));
        long length = static_cast<long>(stored.size()) - 4;
        codec.decode(px.data(), stored.data() + 4, length, tile * tile, 0, 0, types, work.data(),
                     static_cast<long>(work.size()));
        const bool masked = length > tile * tile;
        for (LONG y = 0; y < tile; ++y)
            for (LONG x = 0; x < tile; ++x) {
                const LONG i = y * tile + x, gx = col * tile + x, gy = row * tile + y;
                const bool valid =
                    !masked || (px[static_cast<size_t>(tile * tile + i / 8)] & (0x80 >> (i % 8)));
                EXPECT_EQ(valid, gx < w && gy < h) << "tile " << row << "," << col;
                if (gx < w && gy < h)
                    back[static_cast<size_t>(gy * w + gx)] = px[static_cast<size_t>(i)];
            }
    }
    EXPECT_EQ(back, image.pixels);

    // A row without raster beside it.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_raspipe_t", 2, cols), 0);
    id = 2;
    ind_img = 1;
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind_id), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 2, nullptr, &ind_img), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_stream_free(s);

    // Both rows read back through one query: the raster and its tiles
    // decoded for the first, a NULL value without tiles for the second.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* tables[] = {u"cl_raspipe_t"};
    ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID > 0")};
    ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    std::vector<LONG> seen;
    int rc = 0;
    for (int guard = 0; guard < 10 && (rc = ZE_stream_fetch(s)) == 0; ++guard) {
        LONG row_id = 0;
        ASSERT_EQ(ZE_stream_get_integer(s, 1, &row_id), 0);
        seen.push_back(row_id);
        SCOPED_TRACE(row_id);
        ZE_RASTERATTR* got = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
        const int value = ZE_stream_get_raster(s, 2, got);
        if (row_id == 2) {
            EXPECT_EQ(value, ZE_NULL_VALUE);
            ZE_rasterattr_free(got);
            EXPECT_EQ(ZE_stream_query_raster_tile(s, nullptr), ZE_NULL_VALUE);
            continue;
        }
        EXPECT_EQ(value, 0);
        EXPECT_EQ(got->raster_id, raster_id);
        EXPECT_EQ(got->column_id, column);
        const LONG got_bands = got->bands;
        const LONG got_band = got_bands == 1 ? got->band_list[0]->values[ZE_RASBAND_ID] : 0;
        const LONG got_w = got_bands == 1 ? got->band_list[0]->values[ZE_RASBAND_WIDTH] : 0;
        const LONG got_h = got_bands == 1 ? got->band_list[0]->values[ZE_RASBAND_HEIGHT] : 0;
        ZE_rasterattr_free(got);
        ASSERT_EQ(got_bands, 1);
        EXPECT_EQ(got_band, band_id);
        EXPECT_EQ(got_w, w);
        EXPECT_EQ(got_h, h);
        const TilesRead read = readTiles(s, w, h, tile);
        EXPECT_EQ(read.end, ZE_FINISHED);
        EXPECT_EQ(read.count, 6);
        EXPECT_EQ(read.bands, (std::vector<LONG>{band_id}));
        EXPECT_EQ(read.pixels, image.pixels);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<LONG>{1, 2}));
    ZE_stream_free(s);
}

// JPEG tiles of small blocks (16 x 16 and 25 x 25 cells) of a busy image are
// longer with their tables than the tile's cells and mask: each is stored
// whole and reads back as the image within the coding's loss (quality 95:
// a mean difference of at most 3 and none past 16; measured 1.5 and 7 for
// both sizes, on both products).
TEST_F(ClRasterPipeline, SmallJpegTilesLongerThanTheirCellsStoreAndReadBack) {
    const LONG w = 40, h = 30;
    for (const LONG tile : {16, 25}) {
        SCOPED_TRACE(tile);
        const LONG id = tile;
        Image image(w, h, 5);
        LONG raster_id = 0;
        ASSERT_NO_FATAL_FAILURE(
            storeRow(id, image, w, h, tile, &raster_id, ZE_RASTER_COMPRESSION_JPEG, 95));

        // Some stored tile is longer than the tile's cells and mask coded
        // without loss could need.
        const long cells = tile * tile + (tile * tile + 7) / 8;
        const std::vector<std::string> longest =
            rows("SELECT max(length(block_data)) - 4 FROM zel.zel_blk_" + std::to_string(column));
        ASSERT_EQ(longest.size(), 1u);
        EXPECT_GT(std::stol(longest[0]), RasterCodec::safeZipBufSize(static_cast<int>(cells)));

        const TilesRead read = rowTiles(id, w, h, tile);
        EXPECT_EQ(read.end, ZE_FINISHED);
        EXPECT_EQ(read.count, ((w + tile - 1) / tile) * ((h + tile - 1) / tile));
        double sum = 0;
        int worst = 0;
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const int d = std::abs(int(read.pixels[i]) - int(image.pixels[i]));
            sum += d;
            worst = std::max(worst, d);
        }
        const double mean = sum / double(image.pixels.size());
        EXPECT_LE(mean, 3.0) << "mean " << mean << " worst " << worst;
        EXPECT_LE(worst, 16) << "mean " << mean << " worst " << worst;
    }
}

// The server codes the pyramid's JPEG tiles of small blocks (16 x 16 and
// 25 x 25 cells; the engine's JPEG coding and the bare baseline stream of
// coding 5) itself, from the stored tiles of the level below: with
// their tables they are longer than the tile's cells and mask, and the
// server's coders keep the same margin as the client's. Each level reads
// back whole, every cell within the coding's loss of one of the 2 x 2
// cells of the level below it covers (nearest neighbour; a mean
// difference of at most 4 and none past 24).
TEST_F(ClRasterPipeline, SmallJpegTilesTheServerCodesForThePyramidStoreAndReadBack) {
    const LONG w = 100, h = 100;
    LONG id = 0;
    for (const LONG coding : {LONG(ZE_RASTER_COMPRESSION_JPEG), LONG(5)})
        for (const LONG tile : {16, 25}) {
            SCOPED_TRACE(testing::Message() << "coding " << coding << " tile " << tile);
            ++id;
            Image image(w, h, 5);
            LONG raster_id = 0;
            ASSERT_NO_FATAL_FAILURE(storeRow(id, image, w, h, tile, &raster_id, coding, 95, 2));

            // Some pyramid tile the server coded is longer than the tile's
            // cells and mask coded without loss could need.
            const long cells = tile * tile + (tile * tile + 7) / 8;
            const std::string longest = zelclient::value(
                "SELECT coalesce(max(length(b.block_data)) - 4, 0) FROM zel.zel_blk_" +
                std::to_string(column) + " b JOIN zel.zel_bnd_" + std::to_string(column) +
                " n USING (rasterband_id) WHERE b.rrd_factor > 0 AND n.raster_id = (SELECT "
                "max(raster_id) FROM zel.zel_bnd_" +
                std::to_string(column) + ")");
            EXPECT_GT(std::stol(longest), RasterCodec::safeZipBufSize(static_cast<int>(cells)));

            std::vector<unsigned char> below;
            LONG bw = w, bh = h;
            for (LONG level = 0; level <= 2; ++level) {
                SCOPED_TRACE(level);
                const LONG lw = level == 0 ? w : (bw + 1) / 2, lh = level == 0 ? h : (bh + 1) / 2;
                const TilesRead read = rowTiles(id, lw, lh, tile, level);
                EXPECT_EQ(read.end, ZE_FINISHED) << "level " << level;
                EXPECT_EQ(read.count, ((lw + tile - 1) / tile) * ((lh + tile - 1) / tile));
                if (level > 0) {
                    double sum = 0;
                    int worst = 0;
                    for (LONG y = 0; y < lh; ++y)
                        for (LONG x = 0; x < lw; ++x) {
                            const int v = read.pixels[size_t(y * lw + x)];
                            int d = 256;
                            for (LONG j = 0; j < 2; ++j)
                                for (LONG i = 0; i < 2; ++i) {
                                    const LONG sx = std::min(2 * x + i, bw - 1);
                                    const LONG sy = std::min(2 * y + j, bh - 1);
                                    d = std::min(d, std::abs(v - int(below[size_t(sy * bw + sx)])));
                                }
                            sum += d;
                            worst = std::max(worst, d);
                        }
                    const double mean = sum / double(lw * lh);
                    EXPECT_LE(mean, 4.0) << "mean " << mean << " worst " << worst;
                    EXPECT_LE(worst, 24) << "mean " << mean << " worst " << worst;
                }
                below = read.pixels;
                bw = lw;
                bh = lh;
            }
        }
}

// A stored tile longer than the room the query reads of it (here a block
// row whose length field and bytes run to 100,000 bytes) is refused with
// -294, not handed on cut, by the tile query and by the pixel reads of a
// pyramid's update; the other row's raster still reads whole and gets its
// pyramid.
TEST_F(ClRasterPipeline, AStoredTileLongerThanItsReadRoomIsRefusedNotCut) {
    const LONG w = 40, h = 30, tile = 16;
    Image first(w, h, 3), second(w, h, 7);
    LONG raster_a = 0, raster_b = 0;
    storeRow(1, first, w, h, tile, &raster_a);
    ASSERT_FALSE(HasFatalFailure());
    storeRow(2, second, w, h, tile, &raster_b);
    ASSERT_FALSE(HasFatalFailure());
    const std::string blocks = "zel.zel_blk_" + std::to_string(column);
    ASSERT_EQ(rows("UPDATE " + blocks +
                   " b SET block_data = '\\xa0860100'::bytea || convert_to(repeat('x', 100000), "
                   "'UTF8') FROM zel.zel_bnd_" +
                   std::to_string(column) +
                   " n WHERE b.rasterband_id = n.rasterband_id AND n.raster_id = " +
                   std::to_string(raster_a) +
                   " AND b.rrd_factor = 0 AND b.row_nbr = 0 AND b.col_nbr = 1; SELECT 'ok'"),
              (std::vector<std::string>{"ok"}));
    for (const LONG id : {1, 2}) {
        SCOPED_TRACE(id);
        const TilesRead read = rowTiles(id, w, h, tile);
        if (id == 1) {
            EXPECT_EQ(read.end, -294);
        } else {
            EXPECT_EQ(read.end, ZE_FINISHED);
            EXPECT_EQ(read.pixels, second.pixels);
        }
    }
    // A pyramid reads the stored tiles of the level below: the long one
    // fails the update, the other row's pyramid is built.
    for (const LONG id : {1, 2}) {
        SCOPED_TRACE(id);
        ZE_RASTERATTR* pyramid = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&pyramid, 1), 0);
        ASSERT_EQ(
            ZE_rasterattr_set_pyramid_info(pyramid, 1, FALSE, ZE_RASTER_INTERPOLATION_NEAREST), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* image_only[] = {u"IMAGE"};
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_raspipe_t", 1, image_only,
                                          id == 1 ? u"ID = 1" : u"ID = 2"),
                  0);
        SHORT ind = 2;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, pyramid, &ind), 0);
        EXPECT_EQ(ZE_stream_execute(s), id == 1 ? -294 : 0);
        ZE_stream_free(s);
        ZE_rasterattr_free(pyramid);
    }
    const LONG level1 = ((w + 1) / 2 + tile - 1) / tile * (((h + 1) / 2 + tile - 1) / tile);
    EXPECT_EQ(
        zelclient::value("SELECT count(*) FROM " + blocks + " b JOIN zel.zel_bnd_" +
                         std::to_string(column) +
                         " n USING (rasterband_id) WHERE b.rrd_factor = 1 AND n.raster_id = " +
                         std::to_string(raster_b)),
        std::to_string(level1));
}

// An update of the raster column replaces a row's raster: the row reads
// back as the new image (another size), its old tiles are gone and the
// other row keeps its own; an update to NULL takes the raster away.
TEST_F(ClRasterPipeline, AnUpdateReplacesARowsRasterAndNullTakesItAway) {
    const LONG tile = 4;
    auto attrOf = [&](Image& image) {
        ZE_RASTERATTR* attr = nullptr;
        EXPECT_EQ(ZE_rasterattr_create(&attr, 1), 0);
        EXPECT_EQ(ZE_rasterattr_set_image_size(attr, image.width, image.height, 1), 0);
        EXPECT_EQ(ZE_rasterattr_set_tile_size(attr, tile, tile), 0);
        EXPECT_EQ(ZE_rasterattr_set_pixel_type(attr, ZE_PIXEL_8BIT_U), 0);
        EXPECT_EQ(ZE_rasterattr_set_compression_type(attr, ZE_RASTER_COMPRESSION_LZ77), 0);
        EXPECT_EQ(ZE_rasterattr_set_callback(attr, &Image::callback, &image), 0);
        return attr;
    };
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    Image first(10, 7), other(6, 6, 90);
    for (LONG id : {1, 2}) {
        ZE_RASTERATTR* attr = attrOf(id == 1 ? first : other);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_raspipe_t", 2, cols), 0);
        LONG value = id;
        SHORT ind_id = 2, ind_img = 2;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &value, &ind_id), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind_img), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
    }
    const std::string blocks = "zel.zel_blk_" + std::to_string(column);
    ASSERT_EQ(rows("SELECT count(*) FROM " + blocks), (std::vector<std::string>{"10"}));

    // Row 1 takes a 9 x 5 image.
    Image second(9, 5, 200);
    ZE_RASTERATTR* attr = attrOf(second);
    const WCHAR* image_only[] = {u"IMAGE"};
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_raspipe_t", 1, image_only, u"ID = 1"), 0);
    SHORT ind_img = 2;
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind_img), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);
    EXPECT_EQ(second.next, second.height);

    const WCHAR* tables[] = {u"cl_raspipe_t"};
    ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID = 1 OR ID = 2")};
    auto readRows = [&](const char* when, bool firstIsNull) {
        SCOPED_TRACE(when);
        ZE_STREAM r = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &r), 0);
        ASSERT_EQ(ZE_stream_queryW(r, 2, cols, &q), 0);
        ASSERT_EQ(ZE_stream_execute(r), 0);
        std::vector<LONG> seen;
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(ZE_stream_fetch(r), 0);
            LONG id = 0;
            ASSERT_EQ(ZE_stream_get_integer(r, 1, &id), 0);
            SCOPED_TRACE(id);
            seen.push_back(id);
            ZE_RASTERATTR* got = nullptr;
            ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
            const int value = ZE_stream_get_raster(r, 2, got);
            ZE_rasterattr_free(got);
            if (id == 1 && firstIsNull) {
                EXPECT_EQ(value, ZE_NULL_VALUE);
                continue;
            }
            ASSERT_EQ(value, 0);
            const Image& want = id == 1 ? second : other;
            const TilesRead read = readTiles(r, want.width, want.height, tile);
            EXPECT_EQ(read.end, ZE_FINISHED);
            EXPECT_EQ(read.count,
                      ((want.width + tile - 1) / tile) * ((want.height + tile - 1) / tile));
            EXPECT_EQ(read.bands.size(), 1u);
            EXPECT_EQ(read.pixels, want.pixels);
        }
        EXPECT_EQ(ZE_stream_fetch(r), ZE_FINISHED);
        ZE_stream_free(r);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<LONG>{1, 2}));
    };
    readRows("after the update", false);
    // The new image's 6 tiles and the other row's 4: nothing of the old
    // image, no tile set aside.
    EXPECT_EQ(rows("SELECT count(*) FROM " + blocks), (std::vector<std::string>{"10"}));
    EXPECT_EQ(rows("SELECT count(*) FROM " + blocks + " WHERE rasterband_id <= 0"),
              (std::vector<std::string>{"0"}));

    // Row 1's raster set to NULL.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_raspipe_t", 1, image_only, u"ID = 1"), 0);
    ind_img = 1;
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, nullptr, &ind_img), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_stream_free(s);
    readRows("after the update to NULL", true);
    EXPECT_EQ(rows("SELECT count(*) FROM " + blocks), (std::vector<std::string>{"4"}));
}

// A raster column of a multiversion table edited in a state: the state's
// update of a base row's raster (by a clause and by the row's id) gives the
// row's version a raster of its own and a second update of that version
// replaces it in place; the base state still reads the old images pixel
// for pixel, the state reads the new ones, and an update whose clause
// selects two rows with rasters is refused (-83) with nothing changed.
TEST_F(ClRasterPipeline, ARasterEditedInAStateIsReadBackByEachStatePixelForPixel) {
    const LONG tile = 4;
    auto attrOf = [&](Image& image) {
        ZE_RASTERATTR* attr = nullptr;
        EXPECT_EQ(ZE_rasterattr_create(&attr, 1), 0);
        EXPECT_EQ(ZE_rasterattr_set_image_size(attr, image.width, image.height, 1), 0);
        EXPECT_EQ(ZE_rasterattr_set_tile_size(attr, tile, tile), 0);
        EXPECT_EQ(ZE_rasterattr_set_pixel_type(attr, ZE_PIXEL_8BIT_U), 0);
        EXPECT_EQ(ZE_rasterattr_set_compression_type(attr, ZE_RASTER_COMPRESSION_LZ77), 0);
        EXPECT_EQ(ZE_rasterattr_set_callback(attr, &Image::callback, &image), 0);
        return attr;
    };
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    Image base1(10, 7), base2(6, 6, 90);
    for (LONG id : {1, 2}) {
        ZE_RASTERATTR* attr = attrOf(id == 1 ? base1 : base2);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_raspipe_t", 2, cols), 0);
        LONG value = id;
        SHORT ind_id = 2, ind_img = 2;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &value, &ind_id), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind_img), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
    }
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(zelclient::setMultiversion(c, &reg, u"cl_raspipe_t", 1), 0);
    ZE_INT64 state = 0;
    // The state and the multiversioning go at the end, whatever happens.
    struct Undo {
        ZE_CONNECTION c;
        ZE_REGINFO** reg;
        ZE_INT64* state;
        ~Undo() {
            if (*state > 0) {
                const std::string s = std::to_string(*state);
                zelclient::raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + s +
                               "; DELETE FROM zel.state_lineages WHERE lineage_name = " + s +
                               "; DELETE FROM zel.states WHERE state_id = " + s);
            }
            zelclient::setMultiversion(c, reg, u"cl_raspipe_t", 0);
            ZE_reginfo_free(*reg);
        }
    } undo{c, &reg, &state};
    ZE_STATEINFO *in = nullptr, *out = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&in), 0);
    ASSERT_EQ(ZE_stateinfo_create(&out), 0);
    ASSERT_EQ(ZE_state_create64(c, in, 0, out), 0);
    ASSERT_EQ(ZE_stateinfo_get_id64(out, &state), 0);
    ZE_stateinfo_free(in);
    ZE_stateinfo_free(out);

    const WCHAR* image_only[] = {u"IMAGE"};
    // One update in the state: by a clause, by the row's id given at the
    // set-up, or (by_row) by the row id each row brings.
    auto update = [&](Image& image, const WCHAR* where, LONG row_id, bool by_row = false) {
        ZE_RASTERATTR* attr = attrOf(image);
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        int rc = where != nullptr
                     ? ZE_stream_update_tableW(s, u"cl_raspipe_t", 1, image_only, where)
                 : by_row ? ZE_stream_update_rowW(s, u"cl_raspipe_t", &row_id, 1, image_only)
                          : ZE_stream_set_rowW(s, u"cl_raspipe_t", row_id, 1, image_only);
        SHORT ind_img = 2;
        if (rc == 0)
            rc = ZE_stream_bind_input_column(s, 1, attr, &ind_img);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
        return rc;
    };
    // What a stream in the state reads: each row's image, pixel for pixel.
    const WCHAR* tables[] = {u"cl_raspipe_t"};
    ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID = 1 OR ID = 2")};
    auto readIn = [&](ZE_INT64 in_state, const Image& want1, const Image& want2) {
        SCOPED_TRACE(in_state);
        ZE_STREAM r = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &r), 0);
        ASSERT_EQ(ZE_stream_set_state64(r, in_state, 0, 0), 0);
        ASSERT_EQ(ZE_stream_queryW(r, 2, cols, &q), 0);
        ASSERT_EQ(ZE_stream_execute(r), 0);
        std::vector<LONG> seen;
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(ZE_stream_fetch(r), 0);
            LONG id = 0;
            ASSERT_EQ(ZE_stream_get_integer(r, 1, &id), 0);
            SCOPED_TRACE(id);
            seen.push_back(id);
            ZE_RASTERATTR* got = nullptr;
            ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
            const int value = ZE_stream_get_raster(r, 2, got);
            ZE_rasterattr_free(got);
            ASSERT_EQ(value, 0);
            const Image& want = id == 1 ? want1 : want2;
            const TilesRead read = readTiles(r, want.width, want.height, tile);
            EXPECT_EQ(read.end, ZE_FINISHED);
            EXPECT_EQ(read.count,
                      ((want.width + tile - 1) / tile) * ((want.height + tile - 1) / tile));
            EXPECT_EQ(read.pixels, want.pixels);
        }
        EXPECT_EQ(ZE_stream_fetch(r), ZE_FINISHED);
        ZE_stream_free(r);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<LONG>{1, 2}));
    };
    const std::string rasters = "SELECT count(*) FROM zel.zel_ras_" + std::to_string(column);

    // Row 1 by a clause, row 2 by its id: versions with rasters of their
    // own; row 1's version then replaced in place by its id.
    Image first(9, 5, 200), second(6, 6, 17), third(5, 9, 61);
    ASSERT_EQ(update(first, u"ID = 1", 0), 0);
    ASSERT_EQ(update(second, nullptr, 2), 0);
    EXPECT_EQ(rows(rasters), (std::vector<std::string>{"4"}));
    ASSERT_EQ(update(third, nullptr, 1), 0);
    EXPECT_EQ(rows(rasters), (std::vector<std::string>{"4"}));
    readIn(0, base1, base2);
    readIn(state, third, second);
    // Row 2's version again, by the row id its row brings.
    Image fourth(7, 3, 33);
    ASSERT_EQ(update(fourth, nullptr, 2, true), 0);
    EXPECT_EQ(rows(rasters), (std::vector<std::string>{"4"}));
    readIn(0, base1, base2);
    readIn(state, third, fourth);

    // A clause of two rows with rasters: one raster cannot be both rows'.
    Image refused(4, 4, 5);
    EXPECT_EQ(update(refused, u"ID IN (1, 2)", 0), -83);
    EXPECT_EQ(rows(rasters), (std::vector<std::string>{"4"}));
    readIn(0, base1, base2);
    readIn(state, third, fourth);
}

} // namespace clraspipe

namespace clraspipe {

// A query of two tables whose raster column belongs to the second: the
// raster is served as that table's (its bands and tiles read back pixel for
// pixel), named bare or after its table; the first table's plain columns
// come with it.
TEST_F(ClRasterPipeline, TheRasterColumnOfAnotherQueriedTableIsServed) {
    const LONG w = 6, h = 5, tile = 4;
    Image image(w, h, 29);
    LONG raster_id = 0;
    ASSERT_NO_FATAL_FAILURE(storeRow(7, image, w, h, tile, &raster_id));

    // The plain table the query names first.
    ZE_table_deleteW(c, u"cl_raspipe_names");
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"PID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"LABEL", ZE_STRING_TYPE, 20, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_raspipe_names", 2, defs, nullptr), 0);
    zelclient::raw("INSERT INTO zel.cl_raspipe_names VALUES (7, 'seven'), (8, 'eight')");

    struct Case {
        const char16_t* label;
        const char16_t* image;
    };
    const Case cases[] = {{u"CL_RASPIPE_NAMES.LABEL", u"IMAGE"}, {u"LABEL", u"CL_RASPIPE_T.IMAGE"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.image, k.image + std::char_traits<char16_t>::length(k.image)));
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* q_cols[] = {k.label, k.image};
        const WCHAR* tables[] = {u"cl_raspipe_names", u"cl_raspipe_t"};
        ZE_SQL_CONSTRUCTW q{2, const_cast<WCHAR**>(tables),
                            const_cast<WCHAR*>(u"CL_RASPIPE_NAMES.PID = CL_RASPIPE_T.ID")};
        ASSERT_EQ(ZE_stream_queryW(s, 2, q_cols, &q), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZE_stream_fetch(s), 0);
        WCHAR label[32] = {0};
        ASSERT_EQ(ZE_stream_get_stringW(s, 1, label), 0);
        EXPECT_EQ(std::u16string(label), u"seven");
        ZE_RASTERATTR* got = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
        ASSERT_EQ(ZE_stream_get_raster(s, 2, got), 0);
        EXPECT_EQ(got->raster_id, raster_id);
        EXPECT_EQ(got->column_id, column);
        EXPECT_EQ(got->bands, 1);
        ZE_rasterattr_free(got);
        const TilesRead read = readTiles(s, w, h, tile);
        EXPECT_EQ(read.end, ZE_FINISHED);
        EXPECT_EQ(read.count, 4);
        EXPECT_EQ(read.pixels, image.pixels);
        EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
        ZE_stream_free(s);
    }
    ZE_table_deleteW(c, u"cl_raspipe_names");
}

} // namespace clraspipe

namespace clraspipe {

// A plug-in whose rows hand out a stored raster: the client reads the
// raster's tiles through the plug-in's stream, pixel for pixel.
TEST_F(ClRasterPipeline, TheTilesOfAPluginsRasterAreRead) {
    const std::string dir = listener_->home() + "/ssa";
    ASSERT_EQ(symlink(TARNEX_SSA_DIR, dir.c_str()), 0);
    const LONG w = 9, h = 6, tile = 4;
    Image image(w, h, 53);
    LONG raster_id = 0;
    ASSERT_NO_FATAL_FAILURE(storeRow(1, image, w, h, tile, &raster_id));
    ZE_RASTERINFO* info = nullptr;
    ASSERT_EQ(ZE_rasterinfo_create(&info), 0);
    info->raster_id = raster_id;
    info->column_id = column;
    ZE_RASBANDINFO** bands = nullptr;
    LONG n = 0;
    ASSERT_EQ(ZE_raster_get_bands(c, info, &bands, &n), 0);
    ZE_rasterinfo_free(info);
    ASSERT_EQ(n, 1);
    // The plug-in hands out the band as it is stored.
    LONG inputs[13] = {11, column, raster_id};
    for (int k = 0; k < 8; ++k)
        inputs[3 + k] = bands[0]->values[k];
    inputs[11] = bands[0]->values[ZE_RASBAND_BLOCK_WIDTH];
    inputs[12] = bands[0]->values[ZE_RASBAND_BLOCK_HEIGHT];
    LFLOAT extent[4] = {bands[0]->envelope.minx, bands[0]->envelope.miny, bands[0]->envelope.maxx,
                        bands[0]->envelope.maxy};
    const LONG band_id = bands[0]->values[ZE_RASBAND_ID];
    ZE_rasterband_free_info_list(n, bands);

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ZE_INPUT_DESC desc[17];
    void* data[17];
    for (int k = 0; k < 17; ++k) {
        desc[k] = {k < 13 ? ZE_INT32_TYPE : ZE_FLOAT64_TYPE, 0};
        data[k] = k < 13 ? static_cast<void*>(&inputs[k]) : static_cast<void*>(&extent[k - 13]);
    }
    ASSERT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 17, desc, data, u"zelssatest"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    ZE_RASTERATTR* got = nullptr;
    ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
    ASSERT_EQ(ZE_stream_get_raster(s, 3, got), 0);
    EXPECT_EQ(got->raster_id, raster_id);
    ZE_rasterattr_free(got);
    const TilesRead read = readTiles(s, w, h, tile);
    EXPECT_EQ(read.end, ZE_FINISHED);
    EXPECT_EQ(read.count, 6);
    EXPECT_EQ(read.bands, (std::vector<LONG>{band_id}));
    EXPECT_EQ(read.pixels, image.pixels);
    EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
    ZE_stream_free(s);
}

} // namespace clraspipe
