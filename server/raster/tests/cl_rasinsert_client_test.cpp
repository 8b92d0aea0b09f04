// A raster inserted through the client's calls over the listener and the
// server: a row of an id and a raster whose scan lines a callback hands
// out; the tiles the database then holds decode to the image, and the
// pyramid tile to its reduction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "rascodec.h"
#include "svr_rasbnd_util.h"
#include "zel_raster.h"
#include "zelcoordref.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace clrasinsert {

using zelclient::rows;

// Neither side is a multiple of the tile size, so the right and bottom tiles are only partly
// filled: 40 x 24 in 16-pixel tiles gives 3 columns and 2 rows.
enum : LONG { kWidth = 40, kHeight = 24, kTile = 16 };

// The sum wraps modulo 256: pixel(39, 23) is 587, stored as 75. Horizontal neighbours differ by 5
// and vertical ones by 17, so a shift by one column or row shows up as mismatches.
unsigned char pixel(int x, int y) {
    return static_cast<unsigned char>(x * 5 + y * 17 + 1);
}

// Source image plus a read position. The position is never rewound, so one object serves one pass
// over the image.
struct Lines {
    std::vector<unsigned char> image;
    LONG next = 0;
    Lines() {
        image.resize(size_t(kWidth * kHeight));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image[size_t(y * kWidth + x)] = pixel(x, y);
    }
    static LONG callback(void* data, void** px, LONG* count, void**, LONG*) {
        Lines* l = static_cast<Lines*>(data);
        const LONG n = l->next < kHeight ? 1 : 0;
        *count = n * kWidth;
        *px = l->image.data() + (l->next < kHeight ? l->next : 0) * kWidth;
        l->next += n;
        return 0;
    }
};

// Takes two digits per byte, so "0a1" gives the single byte 10 and the odd last digit is dropped.
std::vector<unsigned char> unhex(const std::string& h) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

class ClRasterInsert : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the state is
        // checked here. Returning early leaves c null, which makes TearDown skip clean().
        if (HasFatalFailure() || IsSkipped())
            return;
        c = c_;
        // Removes what an interrupted run may have left, since the create call below must succeed.
        clean();
        // The table starts with ID alone; the raster column is added to it afterwards.
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_rasins_t", 1, defs, nullptr), 0);
        ZE_RASCOLINFO* r = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&r), 0);
        ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, u"cl_rasins_t", u"image"), 0);
        ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
        ZE_rascolinfo_free(r);
    }
    void TearDown() override {
        if (c != nullptr)
            clean();
        ClStreamFixture::TearDown();
    }
    // Results are ignored because on a first run there is nothing to delete.
    void clean() {
        ZE_rastercolumn_deleteW(c, u"cl_rasins_t", u"image");
        ZE_table_deleteW(c, u"cl_rasins_t");
    }
    ZE_CONNECTION c = nullptr;
};

} // namespace clrasinsert

using namespace clrasinsert;

TEST_F(ClRasterInsert, ARowsRasterIsStoredWithItsPyramid) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_rasins_t", 2, cols), 0);
    Lines lines;
    ZE_RASTERATTR* a = nullptr;
    ASSERT_EQ(ZE_rasterattr_create(&a, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_image_size(a, kWidth, kHeight, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_tile_size(a, kTile, kTile), 0);
    ASSERT_EQ(ZE_rasterattr_set_pixel_type(a, ZE_PIXEL_8BIT_U), 0);
    ASSERT_EQ(ZE_rasterattr_set_pyramid_info(a, 1, FALSE, ZE_RASTER_INTERPOLATION_NEAREST), 0);
    // The attribute keeps the address of lines, so lines has to live until the execute call has
    // drawn its scan lines.
    ASSERT_EQ(ZE_rasterattr_set_callback(a, &Lines::callback, &lines), 0);
    LONG id = 1;
    SHORT ind = 2, ind2 = 2; // values present
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 2, a, &ind2), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    LONG raster_id = 0;
    EXPECT_EQ(ZE_stream_last_inserted_raster_id(s, &raster_id), 0);
    EXPECT_GT(raster_id, 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
    ZE_rasterattr_free(a);

    // The lookup uses the upper-case table name although the table was created in lower case. The
    // id found here is the suffix of the band and block table names below.
    const std::string column = rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE "
                                    "table_name = 'CL_RASINS_T'")
                                   .at(0);
    EXPECT_EQ(rows("SELECT image FROM zel.cl_rasins_t").at(0), std::to_string(raster_id));
    const std::vector<std::string> band = rows("SELECT rasterband_id || ' ' || band_types FROM "
                                               "zel.zel_bnd_" +
                                               column);
    ASSERT_EQ(band.size(), 1u);
    // The row reads "id types"; stol stops at the space, and the types are parsed from the
    // character after it.
    const LONG band_id = std::stol(band[0]);
    ZE_RASBANDINFO b;
    // Clearing first leaves every value not set below at zero.
    std::memset(&b, 0, sizeof b);
    b.values[ZE_RASBAND_TYPES] = std::stol(band[0].substr(band[0].find(' ') + 1));
    b.values[ZE_RASBAND_BLOCK_WIDTH] = b.values[ZE_RASBAND_BLOCK_HEIGHT] = kTile;
    b.values[ZE_RASBAND_FLAGS] = 1;
    ZelRasterBand view(&b);
    tarnex::ZelRasterTile t(view, nullptr);
    // Level 0: 3 x 2 tiles; level 1: 2 x 1 tiles.
    const std::vector<std::string> tiles =
        rows("SELECT rrd_factor || ' ' || row_nbr || ' ' || col_nbr || ' ' || "
             "encode(block_data, 'hex') FROM zel.zel_blk_" +
             column + " WHERE rasterband_id = " + std::to_string(band_id) +
             " ORDER BY rrd_factor, row_nbr, col_nbr");
    // Six tiles of level 0 plus two of level 1.
    ASSERT_EQ(tiles.size(), 8u);
    std::vector<unsigned char> level1;
    int wrong = 0;
    for (const std::string& line : tiles) {
        int level = 0, row = 0, col = 0;
        // The scan width stays one below the array size to leave room for the terminating null.
        char hex[20000];
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %19999s", &level, &row, &col, hex), 4);
        std::vector<unsigned char> stored = unhex(hex);
        // The first four bytes of a stored block are not passed to the decoder, so both the
        // pointer and the length skip them.
        long n = static_cast<long>(stored.size()) - 4;
        _RasterBitMapRec* mask = nullptr;
        const unsigned char* px = t.decode(stored.data() + 4, n, &mask);
        if (level == 1) {
            // The pixels are copied because level1 is compared after the loop, when this block's
            // buffer is gone. The second tile of level 1 is counted but not compared.
            if (col == 0)
                level1.assign(px, px + t.dataBytes());
            continue;
        }
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                // Tile position to image position: column 2, row 1 covers X 32 to 47 and Y 16 to
                // 31, of which only X below 40 and Y below 24 are compared.
                const int X = col * kTile + x, Y = row * kTile + y;
                if (X < kWidth && Y < kHeight)
                    wrong += px[y * kTile + x] != pixel(X, Y);
            }
    }
    EXPECT_EQ(wrong, 0);
    // Level 1's first tile, over 2 x 2 tiles of level 0: nearest neighbour of 16-pixel tiles takes
    // each block's lower right.
    ASSERT_EQ(level1.size(), size_t(kTile * kTile));
    // Pixel (3, 2) of level 1 must equal pixel(7, 5), which is 121. The bounds leave rows 0 to 11
    // to compare, as row 11 maps to the last image line, 23.
    wrong = 0;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            if (2 * x + 1 < kWidth && 2 * y + 1 < kHeight)
                wrong += level1[size_t(y * kTile + x)] != pixel(2 * x + 1, 2 * y + 1);
    EXPECT_EQ(wrong, 0);
}
