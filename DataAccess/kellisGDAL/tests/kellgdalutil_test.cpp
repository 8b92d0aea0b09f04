/*
 * Checks the small helpers of the GDAL source: joining paths, choosing and limiting block sizes,
 * mapping pixel types, reading single values and placing blocks on the map. Most tests run a table
 * of inputs with worked results, and those on refusals also look for the message key through
 * KellGdalMessages.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "KellGdalTestKit.h"
#include "OruTestText.h"
#include "kellgdalutil.h"

// Two dots count only as a whole path component: "..a.tif" and "a..tif" pass, while "sub/.." is
// refused although it leads back to the directory itself. An empty name stands for the directory.
TEST(kellgdalDatasetPath, NamesStayInsideTheDirectory) {
    const struct {
        const char* directory;
        const char* name;
        const char* path; // null: refused
    } rows[] = {
        {"/data/img", "a.tif", "/data/img/a.tif"},
        {"/data/img/", "sub/a.tif", "/data/img/sub/a.tif"},
        {"/data/img", "", "/data/img"},
        {"/data/img", "..a.tif", "/data/img/..a.tif"},
        {"/data/img", "a..tif", "/data/img/a..tif"},
        {"/data/img", "../secret.tif", nullptr},
        {"/data/img", "sub/../../secret.tif", nullptr},
        {"/data/img", "sub/..", nullptr},
        {"/data/img", "..", nullptr},
        {"/data/img", "/etc/passwd", nullptr},
        {"/data/img", "/vsicurl/http://example.invalid/a.tif", nullptr},
        {"/data/img", "a.tif\nb", nullptr},
        {"", "a.tif", nullptr},
        {"", "", nullptr},
    };
    for (const auto& row : rows) {
        // A new recorder for each row, so a message from an earlier refusal can't satisfy a later
        // one.
        KellGdalMessages messages;
        COruUString path;
        bool ok = kellgdalDatasetPath(U(row.directory), U(row.name), path);
        EXPECT_EQ(ok, row.path != nullptr) << row.directory << " " << row.name;
        // A refused row with an empty name is checked for the refusal alone, not for a message.
        if (row.path) {
            EXPECT_EQ(S(path), row.path);
        } else if (*row.name) {
            EXPECT_TRUE(messages.has("kellgdal_E_NAMEOUTSIDEWORKSPACE")) << row.name;
        }
    }
}

// The scale is the smaller of the two ratios of raster to output, but at least 1, so a block is
// never enlarged. For 1000 by 500 cells on 100 by 100 the ratios are 10 and 5; 5 wins and gives
// 200 by 100. In the last row 400/401 is below 1, so the full 400 by 300 is kept.
TEST(kellgdalBlockSize, ScaleAndRounding) {
    const struct {
        double w, h, ow, oh, scale;
        int64_t width, height;
    } rows[] = {
        {1000, 500, 100, 100, 5, 200, 100},
        {50, 50, 200, 200, 1, 50, 50},
        {100, 100, 30, 30, 100.0 / 30, 30, 30},
        {3, 1000000, 100, 100, 1, 3, 1000000},
        {400, 300, 401, 299, 400.0 / 401 < 1 ? 1 : 0, 400, 300},
    };
    for (const auto& r : rows) {
        KellGdalBlockSize s = kellgdalBlockSize(r.w, r.h, r.ow, r.oh);
        EXPECT_DOUBLE_EQ(s.scale, r.scale) << r.w << "x" << r.h;
        EXPECT_EQ(s.width, r.width);
        EXPECT_EQ(s.height, r.height);
    }
}

TEST(kellgdalBlockFits, RefusesBlocksPastTheLimit) {
    KellGdalMessages messages;
    // 8192 * 8192 * 4 is 268435456 bytes, exactly 256 MiB, and still fits; one more column is
    // refused.
    EXPECT_TRUE(kellgdalBlockFits(8192, 8192, 4));
    EXPECT_FALSE(kellgdalBlockFits(8193, 8192, 4));
    // This product is about 2 to the power 65, more than 64 bits hold, so it must be refused and
    // not wrap round to a small size.
    EXPECT_FALSE(kellgdalBlockFits(INT32_MAX, INT32_MAX, 8));
    EXPECT_FALSE(kellgdalBlockFits(0, 10, 1));
    EXPECT_TRUE(messages.has("kellgdal_E_BLOCKTOOLARGE"));
}

// Unknown and complex integer types share the result 7 with GDT_UInt32, so 7 alone doesn't tell
// which GDAL type came in.
TEST(ORUPixelTypeFromGDAL, EveryType) {
    const int rows[][2] = {{GDT_Byte, 3},     {GDT_UInt16, 5},    {GDT_Int16, 6},
                           {GDT_UInt32, 7},   {GDT_Int32, 8},     {GDT_Float32, 9},
                           {GDT_Float64, 10}, {GDT_CFloat32, 12}, {GDT_CFloat64, 11},
                           {GDT_Unknown, 7},  {GDT_CInt16, 7},    {GDT_CInt32, 7}};
    for (const auto& r : rows)
        EXPECT_EQ(ORUPixelTypeFromGDAL(static_cast<GDALDataType>(r[0])), r[1]) << r[0];
}

TEST(kellgdalValueReader, ReadsEachType) {
    // With all of the first four bytes 0xff, the signed readers give -1 and the unsigned ones
    // their maximum, whatever the byte order.
    const unsigned char bytes[8] = {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0};
    EXPECT_EQ(convertFromUINT8(bytes), 255);
    EXPECT_EQ(convertFromINT8(bytes), -1);
    EXPECT_EQ(convertFromUINT16(bytes), 65535);
    EXPECT_EQ(convertFromINT16(bytes), -1);
    EXPECT_EQ(convertFromUINT32(bytes), 4294967295.0);
    EXPECT_EQ(convertFromINT32(bytes), -1);
    const float f = 2.5f;
    EXPECT_EQ(convertFromFLOAT(&f), 2.5);
    const double d = -7.25;
    EXPECT_EQ(convertFromDOUBLE(&d), -7.25);
    // Complex types have no reader, so callers must expect null.
    EXPECT_EQ(kellgdalValueReader(GDT_CFloat32), nullptr);
    EXPECT_EQ(kellgdalValueReader(GDT_Int16), &convertFromINT16);
}

TEST(kellgdalBlockGeoReference, PlacesBlocksOverTheirWindow) {
    // Dataset: 10-unit cells, centre of cell (0, 0) at (1005, 1995).
    const double geo[6] = {10, 0, 1005, 0, -10, 1995};
    double out[6];
    // One block cell per source cell at window (3, 4): centre of block cell
    // 0 is the centre of source cell (3, 4).
    kellgdalBlockGeoReference(geo, 3, 4, 1, 1, 0, 0, out);
    EXPECT_DOUBLE_EQ(out[0], 10);
    // 1005 + 3 * 10 = 1035, and below 1995 - 4 * 10 = 1955.
    EXPECT_DOUBLE_EQ(out[2], 1035);
    EXPECT_DOUBLE_EQ(out[4], -10);
    EXPECT_DOUBLE_EQ(out[5], 1955);
    // Five source cells a block cell: block cell 0 covers source columns
    // 0 .. 5, centred 25 units right of the window's left edge.
    kellgdalBlockGeoReference(geo, 0, 0, 5, 5, 0, 0, out);
    EXPECT_DOUBLE_EQ(out[0], 50);
    EXPECT_DOUBLE_EQ(out[2], 1000 + 25);
    EXPECT_DOUBLE_EQ(out[5], 2000 - 25);
    // With the block's offsets counted in block cells, the left edge the
    // image service computes, c - a/2 + x*a, is the window's left edge.
    kellgdalBlockGeoReference(geo, 20, 10, 2, 2, 20, 10, out);
    // Block cells are 20 units wide here, so out[2] has to be 810: 810 - 10 + 20 * 20 = 1200, the
    // left edge of source column 20.
    EXPECT_DOUBLE_EQ(out[2] - out[0] / 2 + 20 * out[0], 1000 + 20 * 10);
    EXPECT_DOUBLE_EQ(out[5] - out[4] / 2 + 10 * out[4], 2000 - 10 * 10);
}
