// Raster records in client memory: every description's fields read back as
// they were set and refuse what they must (tables of cases), the pixel-type
// word and compression codes, the colour map and statistics blobs, band
// objects set on a band of the caller's own, and the input-mode raster
// attribute record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "SchemaTestConn.h"
#include "XdrTestPair.h"
#include "zelalloc.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"
#include "zelshapeapi.h"

namespace {

// One row of a refusal table. The text names the row in a failure message, the function makes the
// call, and the code is the exact return value expected, with 0 for success.
struct RrCase {
    const char* what;
    std::function<int()> call;
    int code;
};

// Runs the rows in table order and uses EXPECT, so one wrong code does not stop the rows after it.
// The rows act on shared records: a row that succeeds changes the state that later rows and the
// getters after the table see, so reordering rows can change results.
void rrRun(const std::vector<RrCase>& cases) {
    for (const RrCase& c : cases)
        EXPECT_EQ(c.call(), c.code) << c.what;
}

// Builds a string of exactly n UTF-16 units for testing length limits. The terminator comes on top
// of that, so rrUnits(63) needs a buffer of 64 units and rrUnits(64) one of 65.
std::u16string rrUnits(size_t n, char16_t c = u'a') {
    return std::u16string(n, c);
}

// A band of the caller's own, freed at the end.
struct RrBand {
    ZE_RASBANDINFO* b = nullptr;
    // A constructor cannot use ASSERT, which returns from the enclosing function, so a failed
    // create is recorded and the test goes on. Creating a band needs an open connection in the
    // process, so a SchemaTestConn has to be declared before an RrBand; it is then also destroyed
    // after it.
    RrBand() { EXPECT_EQ(ZE_rasbandinfo_create(&b), 0); }
    ~RrBand() { ZE_rasbandinfo_free(b); }
};

} // namespace

TEST(RasterTypes, PixelTypesWordsAndCompressionCodes) {
    // Having a name and being accepted are separate answers. 9, 513 and 514 still get a name from
    // the lookup but are refused as pixel types, while 16 and 0 have neither. The accepted values
    // carry the bit depth above their three lowest bits: 64 >> 3 is 8, 258 >> 3 is 32.
    struct {
        LONG type;
        const char* name;
        bool accepted;
    } types[] = {
        {8, "1BIT", true},      {32, "4BIT", true},     {64, "8BIT_U", true},
        {65, "8BIT_S", true},   {128, "16BIT_U", true}, {129, "16BIT_S", true},
        {256, "32BIT_U", true}, {257, "32BIT_S", true}, {258, "32BIT_REAL", true},
        {512, "64BIT", true},   {513, "64BIT", false},  {514, "64BIT_REAL", false},
        {16, "Unknown", false}, {0, "Unknown", false},  {9, "1BIT", false},
    };
    for (const auto& t : types) {
        EXPECT_STREQ(ZES_get_pixel_type_str(t.type), t.name) << t.type;
        EXPECT_EQ(ZES_pixel_type_ok(t.type), t.accepted) << t.type;
    }
    // The word holds the pixel type from bit 16 up, the compression code from bit 10 and the
    // interleave from bit 8. Three different values are packed here, so a getter that shifts or
    // masks wrongly picks up a neighbour's bits.
    const ULONG byte_word = (64u << 16) | (5u << 10) | (1u << 8);
    EXPECT_EQ(ZES_pixel_word_depth(byte_word), 8u);
    EXPECT_EQ(ZES_pixel_word_bytes(byte_word), 1u);
    EXPECT_EQ(ZES_pixel_word_code(byte_word), 5u);
    EXPECT_EQ(ZES_pixel_word_interleave(byte_word), 1u);
    EXPECT_EQ(ZES_pixel_word_type(byte_word), 64);
    // Type 32 is four bits deep, less than a whole byte, so the byte count comes out as 0. Code
    // that multiplies by the byte count has to treat such types separately.
    EXPECT_EQ(ZES_pixel_word_depth(32u << 16), 4u);
    EXPECT_EQ(ZES_pixel_word_bytes(32u << 16), 0u);
    EXPECT_EQ(ZES_pixel_word_bytes(258u << 16), 4u);
    // Indexed by compression code. Codes 0 to 3 map to themselves, 4 folds onto type 1, and 5, 6
    // and 7 fold onto type 2, so the stored code cannot be recovered from the type.
    const LONG mapped[8] = {0, 1, 2, 3, 1, 2, 2, 2};
    for (ULONG code = 0; code < 8; ++code) {
        LONG t = -1;
        EXPECT_EQ(ZES_compression_type_of_code(code, &t), 0);
        EXPECT_EQ(t, mapped[code]) << code;
    }
    // 77 is no valid type. Finding it unchanged after the refusal shows that an unknown code
    // leaves the output alone.
    LONG t = 77;
    EXPECT_EQ(ZES_compression_type_of_code(8, &t), ZE_RASTER_INVALID_COMPRESSION);
    EXPECT_EQ(t, 77);
    EXPECT_STREQ(ZES_get_interpolation_type_str(3), "BICUBIC");
    EXPECT_STREQ(ZES_get_interpolation_type_str(4), "UNKNOWN");
}

// Serializes colour maps, checks the bytes against the layout, reads them back and then damages
// the blob. The layout is a 16-byte header that starts with the total length, followed by the
// entries.
TEST(RasterBlobs, ColormapsTravelBigEndianAndExactly) {
    std::vector<unsigned char> bytes(256 * 3);
    // The cast keeps the low byte, so the pattern wraps: i = 37 gives 259, stored as 3.
    // Neighbouring bytes differ, which makes a shifted or truncated copy show up in the
    // comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    ZE_RASBAND_COLORMAP map{ZE_RASTER_COLORMAP_RGB, ZE_RASTER_COLORMAP_BYTE, 256, bytes.data()};
    unsigned char* blob = nullptr;
    LONG length = 0;
    ASSERT_EQ(ZES_rasterband_colormap_serialize(&map, &blob, &length), 0);
    // 16 bytes of header plus 256 entries of 3 one-byte channels: 16 + 768 = 784, which is 0x0310
    // and therefore travels as 0, 0, 3, 0x10.
    EXPECT_EQ(length, 784);
    EXPECT_EQ(std::vector<unsigned char>(blob, blob + 4),
              (std::vector<unsigned char>{0, 0, 3, 0x10}));
    EXPECT_EQ(ZES_rasterband_get_serialized_length(blob), 784);
    // The map read back is an allocation of its own with its own entries, released with the
    // colormap free call. The blob stays with the test and is released separately by ZES_free.
    ZE_RASBAND_COLORMAP* back = ZES_rasterband_colormap_deserialize(blob, length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->num_entries, 256);
    EXPECT_EQ(std::memcmp(back->entries, bytes.data(), bytes.size()), 0);
    ZES_rasterband_colormap_free(back);
    // One byte more or less than the header announces is refused.
    EXPECT_EQ(ZES_rasterband_colormap_deserialize(blob, length - 1), nullptr);
    // The copy is one byte longer while its header still announces 784, so the length passed in
    // and the length in the header disagree.
    std::vector<unsigned char> longer(blob, blob + length);
    longer.push_back(0);
    EXPECT_EQ(ZES_rasterband_colormap_deserialize(longer.data(), length + 1), nullptr);
    // An entry count that would need more bytes than there are.
    longer[12] = 0x7f;
    EXPECT_EQ(ZES_rasterband_colormap_deserialize(longer.data(), length + 1), nullptr);
    ZES_free(blob);

    // SHORT entries: each value big-endian, back in host order.
    std::vector<uint16_t> shorts = {0x0102, 0xa0b0, 0xffff, 1, 2, 3, 4, 5};
    ZE_RASBAND_COLORMAP rgba{ZE_RASTER_COLORMAP_RGBA, ZE_RASTER_COLORMAP_SHORT, 2, shorts.data()};
    ASSERT_EQ(ZES_rasterband_colormap_serialize(&rgba, &blob, &length), 0);
    // Header, then 2 entries of 4 channels of 2 bytes: 16 + 16 = 32.
    EXPECT_EQ(length, 16 + 2 * 4 * 2);
    // The first value starts right after the header with its high byte, whatever the byte order of
    // the host.
    EXPECT_EQ(blob[16], 0x01);
    EXPECT_EQ(blob[17], 0x02);
    EXPECT_EQ(blob[18], 0xa0);
    back = ZES_rasterband_colormap_deserialize(blob, length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back->entries, shorts.data(), 16), 0);
    ZES_rasterband_colormap_free(back);
    ZES_free(blob);
    // A map with no entries and a null entry pointer is answered with the pointer error. Nothing
    // is freed afterwards, because a refused call hands over no blob.
    ZE_RASBAND_COLORMAP empty{1, 0, 0, nullptr};
    EXPECT_EQ(ZES_rasterband_colormap_serialize(&empty, &blob, &length), ZE_INVALID_POINTER);
}

// Checks that the bin table travels only when there is one, that its absence comes back as a null
// pointer, and that a blob whose length or bin count does not fit is refused.
TEST(RasterBlobs, StatisticsTravelWithTheirBinTables) {
    LFLOAT histogram[4] = {1, 2.5, 3, 4};
    // Four bins have three borders between them, so a bin table holds one value fewer than the
    // histogram.
    LFLOAT table[3] = {10, 20, 30};
    struct {
        LONG function;
        LFLOAT* table;
        LONG length;
    } cases[] = {{5, table, 100}, {1, nullptr, 76}, {3, nullptr, 76}};
    // The expected lengths follow from the layout: 4 bytes of length, four 8-byte statistics and
    // two 4-byte integers make 44. Four histogram values add 32, giving 76, and a table of three
    // borders adds 24, giving 100.
    for (const auto& c : cases) {
        ZE_RASBAND_STATS s{};
        s.min = -1.5;
        s.max = 99;
        s.mean = 12.25;
        s.stddev = 0.5;
        s.bin_function = c.function;
        s.num_bins = 4;
        s.bin_table = c.table;
        s.histogram = histogram;
        unsigned char* blob = nullptr;
        LONG length = 0;
        ASSERT_EQ(ZES_rasterband_stats_serialize(&s, &blob, &length), 0);
        EXPECT_EQ(length, c.length) << c.function;
        // The minimum's sign bit leads its eight big-endian bytes.
        EXPECT_EQ(blob[4], 0xbf);
        ZE_RASBAND_STATS* back = ZES_rasterband_stats_deserialize(blob, length);
        ASSERT_NE(back, nullptr);
        // Exact comparison is right here: these values have exact binary representations and the
        // round trip moves bytes without calculating.
        EXPECT_EQ(back->min, -1.5);
        EXPECT_EQ(back->mean, 12.25);
        EXPECT_EQ(back->num_bins, 4);
        EXPECT_EQ(back->histogram[1], 2.5);
        if (c.table != nullptr) {
            ASSERT_NE(back->bin_table, nullptr);
            EXPECT_EQ(back->bin_table[2], 30);
        } else {
            EXPECT_EQ(back->bin_table, nullptr);
        }
        ZES_rasterband_stats_free(back);
        // The shortened length no longer matches the one in the header. The blob itself is
        // unchanged, so it can be reused for the next check.
        EXPECT_EQ(ZES_rasterband_stats_deserialize(blob, length - 1), nullptr);
        // A bin count the blob cannot hold.
        blob[43] = 0x40;
        EXPECT_EQ(ZES_rasterband_stats_deserialize(blob, length), nullptr);
        ZES_free(blob);
    }
    // A zeroed record has no histogram and is refused for that. Once it has one, function 5
    // without a bin table is refused with the same code, so both pointers have to be present for
    // that function.
    ZE_RASBAND_STATS none{};
    unsigned char* blob = nullptr;
    LONG length = 0;
    EXPECT_EQ(ZES_rasterband_stats_serialize(&none, &blob, &length), ZE_INVALID_POINTER);
    none.histogram = histogram;
    none.bin_function = 5;
    none.num_bins = 4;
    EXPECT_EQ(ZES_rasterband_stats_serialize(&none, &blob, &length), ZE_INVALID_POINTER);
}

TEST(RasterBand, FieldsReadBackAndRefuseWhatTheyMust) {
    ZE_RASBANDINFO* b = nullptr;
    // No connection open in the process.
    EXPECT_EQ(ZE_rasbandinfo_create(&b), ZE_NOT_STARTED);
    EXPECT_EQ(ZE_rasbandinfo_create(nullptr), ZE_INVALID_POINTER);
    SchemaTestConn conn;
    RrBand band;
    b = band.b;
    // The values start at -9 so that a getter which writes nothing is noticed. The refused raster
    // id call is expected to set its output to 0.
    LONG v = -9, w = -9, h = -9;
    EXPECT_EQ(ZE_rasbandinfo_get_raster_id(b, &v), ZE_RASTERBAND_NOT_IN_RASTER);
    EXPECT_EQ(v, 0);
    LFLOAT x = 0, y = 0;
    // The tile origin is computed from the band's georeference, and a new band has none, so there
    // is nothing to report yet.
    EXPECT_EQ(ZE_rasbandinfo_get_tile_origin(b, &x, &y), ZE_NO_COORDREF);
    EXPECT_FALSE(ZE_rasbandinfo_has_stats(b));
    EXPECT_FALSE(ZE_rasbandinfo_has_colormap(b));
    EXPECT_FALSE(ZE_rasbandinfo_has_stats(nullptr));
    // The pair on both sides of the name limit: 63 units fit, 64 do not, because the terminator
    // needs a place in the field too.
    const std::u16string n63 = rrUnits(63), n64 = rrUnits(64);
    // A zeroed record that no create call has prepared, used below to show that a getter refuses
    // it before touching its output.
    ZE_RASBANDINFO other{};
    // The accepted rows leave the values the getters after the table expect: band 3, column 12,
    // type 128, tile 16x16, size 101x101, level 65535 and the name of 63 units. The wide name
    // comes after the narrow one, so the wide one is what stays. A new row that succeeds on one of
    // these fields must come before the present one.
    rrRun({
        {"band number 0", [&] { return ZE_rasbandinfo_set_band_number(b, 0); },
         ZE_INVALID_PARAM_VALUE},
        {"band number 3", [&] { return ZE_rasbandinfo_set_band_number(b, 3); }, 0},
        {"raster column 0", [&] { return ZE_rasbandinfo_set_rascol_id(b, 0); },
         ZE_INVALID_PARAM_VALUE},
        {"raster column 12", [&] { return ZE_rasbandinfo_set_rascol_id(b, 12); }, 0},
        {"pixel type 513", [&] { return ZE_rasbandinfo_set_pixel_type(b, 513); },
         ZE_INVALID_PARAM_VALUE},
        {"pixel type 16BIT_U", [&] { return ZE_rasbandinfo_set_pixel_type(b, 128); }, 0},
        {"tile 0 wide", [&] { return ZE_rasbandinfo_set_tile_size(b, 0, 16); },
         ZE_INVALID_PARAM_VALUE},
        {"tile 16x16", [&] { return ZE_rasbandinfo_set_tile_size(b, 16, 16); }, 0},
        {"band -1 high", [&] { return ZE_rasbandinfo_set_band_size(b, 10, -1); },
         ZE_INVALID_PARAM_VALUE},
        {"band 101x101", [&] { return ZE_rasbandinfo_set_band_size(b, 101, 101); }, 0},
        {"level 65536", [&] { return ZE_rasbandinfo_set_max_level(b, 65536, 0); },
         ZE_INVALID_PARAM_VALUE},
        {"level -1", [&] { return ZE_rasbandinfo_set_max_level(b, -1, 0); },
         ZE_INVALID_PARAM_VALUE},
        {"level 65535", [&] { return ZE_rasbandinfo_set_max_level(b, 65535, 1); }, 0},
        {"name of 64", [&] { return ZE_rasbandinfo_set_band_nameW(b, n64.c_str()); },
         ZE_INVALID_PARAM_VALUE},
        {"empty name", [&] { return ZE_rasbandinfo_set_band_nameW(b, u""); },
         ZE_INVALID_PARAM_VALUE},
        {"null name", [&] { return ZE_rasbandinfo_set_band_nameW(b, nullptr); },
         ZE_INVALID_POINTER},
        {"narrow name of 64",
         [&] { return ZE_rasbandinfo_set_band_name(b, std::string(64, 'n').c_str()); },
         ZE_INVALID_PARAM_VALUE},
        {"name of 63", [&] { return ZE_rasbandinfo_set_band_nameW(b, n63.c_str()); }, 0},
        {"time 3",
         [&] {
             // The structure may stay uninitialised because the selector 3 is refused; the calls
             // further down use selectors 1 and 2.
             struct tm t;
             return ZE_rasbandinfo_get_time(b, 3, &t);
         },
         ZE_INVALID_PARAM_VALUE},
        {"null output", [&] { return ZE_rasbandinfo_get_id(b, nullptr); }, ZE_INVALID_POINTER},
        {"foreign record", [&] { return ZE_rasbandinfo_get_id(&other, &v); },
         ZE_RASBANDINFO_NOT_INIT},
        {"null record", [&] { return ZE_rasbandinfo_set_band_number(nullptr, 1); },
         ZE_RASBANDINFO_NOT_INIT},
    });
    EXPECT_EQ(ZE_rasbandinfo_get_band_number(b, &v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(ZE_rasbandinfo_get_rascol_id(b, &v), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(ZE_rasbandinfo_get_pixel_type(b, &v), 0);
    EXPECT_EQ(v, 128);
    EXPECT_EQ(ZE_rasbandinfo_get_tile_size(b, &w, &h), 0);
    // Both sides in one comparison: 16 * 100 + 16 = 1616, so a wrong width or height changes the
    // sum.
    EXPECT_EQ(w * 100 + h, 1616);
    EXPECT_EQ(ZE_rasbandinfo_get_band_size(b, &w, &h), 0);
    EXPECT_EQ(w, 101);
    BOOL skip = 0;
    EXPECT_EQ(ZE_rasbandinfo_get_max_level(b, &v, &skip), 0);
    EXPECT_EQ(v, 65535);
    EXPECT_TRUE(skip);
    // The interpolation bits and other flags survive a new level.
    b->values[ZE_RASBAND_FLAGS] |= 0x3 | ZE_RASBAND_FLAG_ORIGIN;
    // The level lives in the upper 16 bits of the flags word, which is why 65535 is the largest
    // level accepted above. Going from level 65535 with skipping to level 2 without it must
    // replace the upper half and clear the skip bit, and leave the rest as it was.
    EXPECT_EQ(ZE_rasbandinfo_set_max_level(b, 2, 0), 0);
    EXPECT_EQ(static_cast<ULONG>(b->values[ZE_RASBAND_FLAGS]),
              (2u << 16) | 0x3u | ZE_RASBAND_FLAG_ORIGIN);
    WCHAR name[ZE_RASBAND_NAME_LEN];
    EXPECT_EQ(ZE_rasbandinfo_get_band_nameW(b, name), 0);
    EXPECT_EQ(std::u16string(name), n63);
    CHAR narrow[ZE_RASBAND_NAME_LEN];
    // A three-letter name over one of 63 units: the getter must stop after "red" and not show the
    // tail of the old name.
    EXPECT_EQ(ZE_rasbandinfo_set_band_name(b, "red"), 0);
    EXPECT_EQ(ZE_rasbandinfo_get_band_name(b, narrow), 0);
    EXPECT_STREQ(narrow, "red");
    struct tm t;
    // Filling the structure with ones makes the zeros below meaningful. A band without a time
    // gives a cleared structure, not 1 January 1970, so its day of the month is 0 and its year is
    // 0 too.
    std::memset(&t, 1, sizeof t);
    EXPECT_EQ(ZE_rasbandinfo_get_time(b, 1, &t), 0);
    EXPECT_EQ(t.tm_year, 0);
    EXPECT_EQ(t.tm_mday, 0);
    // 365 days after the epoch is midnight on 1 January 1971 in UTC. In a time zone west of
    // Greenwich the local date is still 31 December 1970, hence the two accepted years.
    b->values[ZE_RASBAND_MODIFIED] = 86400 * 365;
    EXPECT_EQ(ZE_rasbandinfo_get_time(b, 2, &t), 0);
    EXPECT_TRUE(t.tm_year == 70 || t.tm_year == 71);

    // Compression codes: 4 reads LZ77, 5-7 JPEG, 9 is refused.
    struct {
        LONG code;
        int rc;
        LONG type;
    } codes[] = {{0, 0, 0}, {3, 0, 3}, {4, 0, 1}, {5, 0, 2}, {7, 0, 2}, {9, -316, -1}};
    // The setter stores the code without checking it, so even 9 returns 0. The getter translates
    // it and is the one to refuse, leaving the output at the -1 it was given.
    for (const auto& c : codes) {
        EXPECT_EQ(ZE_rasbandinfo_set_compression_type(b, c.code), 0);
        LONG got = -1;
        EXPECT_EQ(ZE_rasbandinfo_get_compression_type(b, &got), c.rc) << c.code;
        EXPECT_EQ(got, c.type) << c.code;
    }
    // The pixel type must come through the series of compression changes untouched, the refused
    // code 9 included.
    EXPECT_EQ(ZE_rasbandinfo_get_pixel_type(b, &v), 0);
    EXPECT_EQ(v, 128);

    // The tile origin: first pixel at (0, 100), grid at (-3, 103).
    ZE_ENVELOPE e{0, 0, 100, 100};
    EXPECT_EQ(ZE_rasbandinfo_set_extent(b, &e), 0);
    EXPECT_EQ(ZES_rasbandinfo_set_block_origin(b, -3, 103), 0);
    EXPECT_EQ(ZE_rasbandinfo_get_tile_origin(b, &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, -3);
    EXPECT_DOUBLE_EQ(y, 103);
    // Now the grid point lies right of and below the first pixel. The tile holding that pixel must
    // start at or before it, so the offset of -5 is raised by one tile to 11 in both directions: x
    // = 0 - 11 = -11 and y = 100 + 11 = 111.
    EXPECT_EQ(ZES_rasbandinfo_set_block_origin(b, 5, 95), 0);
    EXPECT_EQ(ZE_rasbandinfo_get_tile_origin(b, &x, &y), 0);
    // f = -5 mod 16 + 16 = 11; g likewise.
    EXPECT_DOUBLE_EQ(x, -11);
    EXPECT_DOUBLE_EQ(y, 111);
    // A band of one pixel a row has no cell size: its origin is its corner.
    EXPECT_EQ(ZE_rasbandinfo_set_band_size(b, 1, 1), 0);
    EXPECT_EQ(ZE_rasbandinfo_get_tile_origin(b, &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 100);
}

// Statistics, colour map, metadata and transformation list of a band that has no connection. The
// steps build on each other: what one section leaves in the record is input for the next, down to
// the duplicate at the end.
TEST(RasterBand, BandObjectsOfACallersOwnBand) {
    SchemaTestConn conn;
    RrBand band;
    ZE_RASBANDINFO* b = band.b;
    LFLOAT d = 0;
    // Statistics set locally are still not read without a connection.
    EXPECT_EQ(ZES_rasbandinfo_set_stats_min(b, 2.5), 0);
    EXPECT_TRUE(ZE_rasbandinfo_has_stats(b));
    EXPECT_EQ(ZE_rasbandinfo_get_stats_min(b, &d), ZE_RASTER_NOT_ALLOWED);
    LFLOAT table[3] = {1, 2, 3};
    // Function 5 needs a table and more than one bin, function 1 takes no table, and function 2
    // refuses three bins. The fourth argument of the histogram call is the table and the fifth the
    // histogram, so a null histogram fails although no table is needed. The last accepted row
    // leaves function 5 with four bins pending.
    rrRun({
        {"function 5, one bin", [&] { return ZE_rasbandinfo_set_bin_function(b, 5, 1, table); },
         ZE_INVALID_PARAM_VALUE},
        {"function 5, no table", [&] { return ZE_rasbandinfo_set_bin_function(b, 5, 4, nullptr); },
         ZE_INVALID_PARAM_VALUE},
        {"function 2, three bins",
         [&] { return ZE_rasbandinfo_set_bin_function(b, 2, 3, nullptr); }, ZE_INVALID_PARAM_VALUE},
        {"function 1 with a table", [&] { return ZE_rasbandinfo_set_bin_function(b, 1, 0, table); },
         ZE_INVALID_PARAM_VALUE},
        {"function 3, eight bins",
         [&] { return ZE_rasbandinfo_set_bin_function(b, 3, 8, nullptr); }, 0},
        {"function 5, four bins", [&] { return ZE_rasbandinfo_set_bin_function(b, 5, 4, table); },
         0},
        {"histogram null",
         [&] { return ZES_rasbandinfo_set_stats_histogram(b, 1, 2, nullptr, nullptr); },
         ZE_INVALID_POINTER},
        {"histogram function 0",
         [&] { return ZES_rasbandinfo_set_stats_histogram(b, 0, 2, nullptr, table); },
         ZE_INVALID_PARAM_VALUE},
    });
    // A histogram of another number of bins does not stay with a new count.
    const LFLOAT two_bins[2] = {3, 4};
    // The histogram has two bins and the next call asks for eight. Keeping it would leave a count
    // of 8 over an array of 2, so the histogram is dropped and the pointer must be null.
    ASSERT_EQ(ZES_rasbandinfo_set_stats_histogram(b, 1, 2, nullptr, two_bins), 0);
    EXPECT_EQ(ZE_rasbandinfo_set_bin_function(b, 3, 8, nullptr), 0);
    EXPECT_EQ(static_cast<ZE_RASBAND_STATS*>(b->stats)->histogram, nullptr);
    EXPECT_EQ(ZE_rasbandinfo_set_bin_function(b, 5, 4, table), 0);
    // A pending change of the bin function hides the statistics.
    EXPECT_FALSE(ZE_rasbandinfo_has_stats(b));
    EXPECT_EQ(b->update_mask & ZE_RASBAND_UPDATE_STATS, ZE_RASBAND_UPDATE_STATS);
    // Function 0 removes the statistics: the record is gone and the flag bit is cleared with it,
    // so the pointer and the flags agree.
    EXPECT_EQ(ZE_rasbandinfo_set_bin_function(b, 0, 0, nullptr), 0);
    EXPECT_EQ(b->stats, nullptr);
    EXPECT_EQ(static_cast<ULONG>(b->values[ZE_RASBAND_FLAGS]) & ZE_RASBAND_FLAG_STATS, 0u);

    // Colour map: set, copied out, removed (the record stays).
    const unsigned char rgb[6] = {1, 2, 3, 4, 5, 6};
    LONG type = 0, data_type = 0, n = 0;
    void* entries = nullptr;
    // Asking for a colour map that was not set has a return code of its own, distinct from the
    // invalid-parameter and null-pointer codes below.
    EXPECT_EQ(ZE_rasbandinfo_get_colormap(b, &type, &data_type, &n, &entries),
              ZE_RASTERBAND_NO_COLORMAP);
    // With a real type, a count of 0 is a bad parameter and a null entry pointer a bad pointer.
    // Removal uses type 0 instead, further down, where both are allowed.
    EXPECT_EQ(ZE_rasbandinfo_set_colormap(b, 1, 0, 0, rgb), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_rasbandinfo_set_colormap(b, 1, 0, 2, nullptr), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_rasbandinfo_set_colormap(b, 1, 0, 2, rgb), 0);
    EXPECT_TRUE(ZE_rasbandinfo_has_colormap(b));
    ASSERT_EQ(ZE_rasbandinfo_get_colormap(b, &type, &data_type, &n, &entries), 0);
    // Type 1, data type 0 and 2 entries in one number: 100 + 0 + 2 = 102.
    EXPECT_EQ(type * 100 + data_type * 10 + n, 102);
    EXPECT_EQ(std::memcmp(entries, rgb, 6), 0);
    // The entries handed out are a copy that belongs to the caller and has its own free call.
    ZE_rasbandinfo_free_colormap(entries);
    // Type 0 empties the colour map but keeps its record allocated. A non-null pointer therefore
    // does not mean there is a colour map; ask the has call.
    EXPECT_EQ(ZE_rasbandinfo_set_colormap(b, 0, 0, 0, nullptr), 0);
    EXPECT_FALSE(ZE_rasbandinfo_has_colormap(b));
    EXPECT_NE(b->colormap, nullptr);
    // Such a band fails the check before it is sent.
    b->column_id = 3;
    EXPECT_EQ(ZES_verify_rasterband(b), ZE_RASBANDINFO_NOT_INIT);

    // Metadata: the blob is its length, a zero byte and the data.
    void* data = nullptr;
    LONG length = 0;
    // Metadata follows the same pattern as the colour map: a code for its absence, a parameter
    // error for length 0 and a pointer error for null data.
    EXPECT_EQ(ZE_rasbandinfo_get_vlb_metadata(b, &data, &length), ZE_RASTERBAND_NO_VLB_METADATA);
    EXPECT_EQ(ZE_rasbandinfo_set_vlb_metadata(b, "abc", 0), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_rasbandinfo_set_vlb_metadata(b, nullptr, 3), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_rasbandinfo_set_vlb_metadata(b, "abc", 3), 0);
    const auto* blob = static_cast<const unsigned char*>(b->metadata);
    // 4 bytes of length, the zero byte and 3 bytes of data make 8. The stored length covers the
    // whole blob, while the getter below reports the 3 bytes of data.
    EXPECT_EQ(ZES_rasterband_get_serialized_length(blob), 8);
    EXPECT_EQ(blob[4], 0);
    ASSERT_EQ(ZE_rasbandinfo_get_vlb_metadata(b, &data, &length), 0);
    // The string is built with an explicit length, because the metadata is plain bytes and no
    // terminator is promised.
    EXPECT_EQ(std::string(static_cast<char*>(data), 3), "abc");
    EXPECT_EQ(length, 3);
    ZE_rasbandinfo_free_vlb_metadata(data);

    // A transformation list needs a band from the server to be read.
    ZE_TRANSFORMINFO* list = nullptr;
    EXPECT_EQ(ZE_rasbandinfo_get_transform_list(b, &list, &n), ZE_RASTER_NOT_ALLOWED);
    // A null list is an error while the count says there is something in it. With a count of 0 it
    // is the way to say there is no list.
    EXPECT_EQ(ZE_rasbandinfo_set_transform_list(b, nullptr, 1), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_rasbandinfo_set_transform_list(b, nullptr, 0), 0);
    EXPECT_FALSE(ZE_rasbandinfo_has_transform_list(b));

    // A duplicate carries the fields without the band objects.
    RrBand copy;
    // The target gets a colour map of its own first. Finding null after the duplicate shows that
    // the target's old objects are dropped, not merely that the source's are not copied.
    EXPECT_EQ(ZE_rasbandinfo_set_colormap(copy.b, 1, 0, 2, rgb), 0);
    EXPECT_EQ(ZE_rasbandinfo_duplicate(b, copy.b), 0);
    EXPECT_EQ(copy.b->colormap, nullptr);
    EXPECT_EQ(copy.b->metadata, nullptr);
    EXPECT_EQ(copy.b->column_id, 3);
    // The duplicate still says it has metadata although its pointer is null two lines up: the
    // answer comes from the copied fields. Code working on a duplicate must not take this as leave
    // to use the pointer.
    EXPECT_TRUE(ZE_rasbandinfo_has_vlb_metadata(copy.b));
}

TEST(RasterBand, HistogramsComeBackInOneBlock) {
    SchemaTestConn conn;
    RrBand band;
    ZE_RASBANDINFO* b = band.b;
    LFLOAT histogram[4] = {5, 6, 7, 8};
    LFLOAT table[3] = {10, 20, 30};
    ASSERT_EQ(ZES_rasbandinfo_set_stats_histogram(b, 5, 4, table, histogram), 0);
    // Only a band from the server is read; this one pretends to be one.
    b->connection = conn.c;
    LONG function = 0, n = 0;
    LFLOAT* got_table = nullptr;
    LFLOAT* got = nullptr;
    ASSERT_EQ(ZE_rasbandinfo_get_stats_histogram(b, &function, &n, &got_table, &got), 0);
    EXPECT_EQ(function, 5);
    EXPECT_EQ(n, 4);
    ASSERT_NE(got, nullptr);
    // The table starts right behind the four histogram values, in the same block. Both pointers
    // therefore go back together in one free call and must not be freed one by one.
    EXPECT_EQ(got_table, got + 4);
    EXPECT_EQ(got[3], 8);
    EXPECT_EQ(got_table[0], 10);
    ZE_rasbandinfo_free_stats_histogram(got_table, got);
    // Two bins without a table replace the four with one. The getter must set the table pointer to
    // null, not leave the address from the previous call, which has been freed.
    ASSERT_EQ(ZES_rasbandinfo_set_stats_histogram(b, 1, 2, nullptr, histogram), 0);
    ASSERT_EQ(ZE_rasbandinfo_get_stats_histogram(b, &function, &n, &got_table, &got), 0);
    EXPECT_EQ(got_table, nullptr);
    EXPECT_EQ(got[1], 6);
    ZE_rasbandinfo_free_stats_histogram(got_table, got);
    LFLOAT mean = 0;
    ASSERT_EQ(ZES_rasbandinfo_set_stats_mean(b, 6.5), 0);
    EXPECT_EQ(ZE_rasbandinfo_get_stats_mean(b, &mean), 0);
    EXPECT_EQ(mean, 6.5);
    // The connection belongs to the SchemaTestConn. The band gives up its borrowed pointer before
    // it is freed, so it is again a purely local band when its destructor runs.
    b->connection = nullptr;
}

TEST(RasterColumnInfo, FieldsReadBackAndRefuseWhatTheyMust) {
    SchemaTestConn conn;
    ZE_RASCOLINFO* c = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&c), 0);
    // Starting from 0 shows that the 1 read back comes from the new record: ids begin at 1, and 0
    // is refused below.
    ULONG minimum = 0;
    EXPECT_EQ(ZE_rascolinfo_get_minimum_id(c, &minimum), 0);
    EXPECT_EQ(minimum, 1u);
    // Limits in units without the terminator: 63 for the description, 159 for the table, 31 for
    // the column and the keyword. The longer string of each pair is the first one refused.
    const std::u16string d63 = rrUnits(63), d64 = rrUnits(64), t159 = rrUnits(159),
                         t160 = rrUnits(160), c31 = rrUnits(31), c32 = rrUnits(32);
    // Two descriptions of 63 succeed and the wide one comes last, so it is what the getter returns
    // below. The "no reference" row passes a null output and still expects ZE_NO_COORDREF, so a
    // missing reference is reported before the output is looked at.
    rrRun({
        {"description of 64", [&] { return ZE_rascolinfo_set_descriptionW(c, d64.c_str()); },
         ZE_INVALID_PARAM_VALUE},
        {"narrow description of 64",
         [&] { return ZE_rascolinfo_set_description(c, std::string(64, 'd').c_str()); },
         ZE_INVALID_PARAM_VALUE},
        {"narrow description of 63",
         [&] { return ZE_rascolinfo_set_description(c, std::string(63, 'd').c_str()); }, 0},
        {"description of 63", [&] { return ZE_rascolinfo_set_descriptionW(c, d63.c_str()); }, 0},
        {"keyword of 32", [&] { return ZE_rascolinfo_set_creation_keywordW(c, c32.c_str()); },
         ZE_INVALID_PARAM_VALUE},
        {"keyword", [&] { return ZE_rascolinfo_set_creation_keyword(c, "RASTER"); }, 0},
        {"table of 160", [&] { return ZE_rascolinfo_set_raster_columnW(c, t160.c_str(), u"r"); },
         ZE_INVALID_PARAM_VALUE},
        {"empty column", [&] { return ZE_rascolinfo_set_raster_columnW(c, u"t", u""); },
         ZE_INVALID_PARAM_VALUE},
        {"column of 32", [&] { return ZE_rascolinfo_set_raster_columnW(c, u"t", c32.c_str()); },
         ZE_INVALID_PARAM_VALUE},
        {"null table", [&] { return ZE_rascolinfo_set_raster_columnW(c, nullptr, u"r"); },
         ZE_INVALID_POINTER},
        {"table of 159, column of 31",
         [&] { return ZE_rascolinfo_set_raster_columnW(c, t159.c_str(), c31.c_str()); }, 0},
        {"minimum id 0", [&] { return ZE_rascolinfo_set_minimum_id(c, 0); },
         ZE_INVALID_PARAM_VALUE},
        {"minimum id 4000000000", [&] { return ZE_rascolinfo_set_minimum_id(c, 4000000000u); }, 0},
        {"data-model type 2", [&] { return ZE_rascolinfo_set_vlbtype(c, 2); },
         ZE_INVALID_PARAM_VALUE},
        {"no reference", [&] { return ZE_rascolinfo_get_coordref(c, nullptr); }, ZE_NO_COORDREF},
        {"freed tag",
         [&] {
             // A zeroed record carrying the tag of a freed one. The tag must be checked first,
             // since the output pointer is null as well and would otherwise bring a different
             // code.
             ZE_RASCOLINFO x{};
             std::memcpy(x.tag, "sAr", 4);
             return ZE_rascolinfo_get_id(&x, nullptr);
         },
         ZE_RASCOLINFO_NOT_INIT},
    });
    EXPECT_EQ(ZE_rascolinfo_get_minimum_id(c, &minimum), 0);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the id has to stay
    // unsigned all the way through the set and get calls.
    EXPECT_EQ(minimum, 4000000000u);
    WCHAR text[ZE_RASCOL_QUALIFIED_TABLE_LEN], column[ZE_RASCOL_COLUMN_LEN];
    EXPECT_EQ(ZE_rascolinfo_get_descriptionW(c, text), 0);
    EXPECT_EQ(std::u16string(text), d63);
    CHAR narrow[ZE_RASCOL_QUALIFIED_TABLE_LEN], narrow_column[ZE_RASCOL_COLUMN_LEN];
    EXPECT_EQ(ZE_rascolinfo_get_creation_keyword(c, narrow), 0);
    EXPECT_STREQ(narrow, "RASTER");

    // The qualified table: database and owner before the table.
    struct {
        const char16_t* database;
        char16_t marker;
        const char16_t* owner;
        const char16_t* want;
    } names[] = {
        {u"db", u'x', u"o", u"db.o.t"}, {u"db", u' ', u"o", u"db:o.t"}, {u"", u'x', u"", u"t"},
        {u"", u'x', u" ", u"t"},        {u"", u'x', u"zel", u"zel.t"},
    };
    EXPECT_EQ(ZE_rascolinfo_set_raster_columnW(c, u"t", u"IMAGE"), 0);
    for (const auto& q : names) {
        // std::u16string::copy writes no terminator, so the fields are zeroed first. Without that,
        // a short name would run on into what the previous row left behind.
        std::memset(c->database, 0, sizeof c->database);
        std::memset(c->owner, 0, sizeof c->owner);
        std::u16string(q.database).copy(c->database, 31);
        c->database[31] = q.marker;
        std::u16string(q.owner).copy(c->owner, 31);
        EXPECT_EQ(ZE_rascolinfo_get_raster_columnW(c, text, column), 0);
        EXPECT_EQ(std::u16string(text), q.want);
        EXPECT_EQ(std::u16string(column), u"IMAGE");
    }
    // The narrow getter reads what the last row of the table left, owner "zel" with no database,
    // so a new row at the end would change this result.
    EXPECT_EQ(ZE_rascolinfo_get_raster_column(c, narrow, narrow_column), 0);
    EXPECT_STREQ(narrow, "zel.t");
    EXPECT_EQ(ZE_rascolinfo_set_raster_column(c, std::string(160, 't').c_str(), "r"),
              ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_rascolinfo_set_raster_column(c, "roads", std::string(32, 'r').c_str()),
              ZE_INVALID_PARAM_VALUE);

    // The mask word: data-model type and storage type.
    CHAR vlb = 9;
    EXPECT_FALSE(ZE_rascolinfo_has_vlbtype(c));
    LONG storage = -1;
    EXPECT_EQ(ZE_rascolinfo_get_storage_type(c, &storage), 0);
    EXPECT_EQ(storage, 0);
    // A new record already has bit 0x100000 set in its mask while its storage type reads as 0, so
    // the getter must mask that bit out.
    EXPECT_EQ(static_cast<ULONG>(c->mask), 0x100000u);
    EXPECT_EQ(ZE_rascolinfo_set_vlbtype(c, 1), 0);
    EXPECT_TRUE(ZE_rascolinfo_has_vlbtype(c));
    EXPECT_EQ(ZE_rascolinfo_get_vlbtype(c, &vlb), 0);
    EXPECT_EQ(vlb, 1);
    // The cast keeps the low 8 bits, so 0x101 arrives as 1 and is accepted like the 1 before it.
    // The mask compared below shows a single data-model bit.
    EXPECT_EQ(ZE_rascolinfo_set_vlbtype(c, static_cast<CHAR>(0x101)), 0);
    EXPECT_EQ(ZE_rascolinfo_set_storage_type(c, 2), 0);
    EXPECT_EQ(ZE_rascolinfo_get_storage_type(c, &storage), 0);
    EXPECT_EQ(storage, 2);
    // The parts of the mask: 0x100000 from creation, storage type 2 shifted up 16 bits as 0x20000,
    // and data-model type 1 as 0x100.
    EXPECT_EQ(static_cast<ULONG>(c->mask), 0x120100u);

    // The coordinate reference: copied in and out, removed by null.
    ZE_COORDREF ref = nullptr, out = nullptr;
    // Both handles must exist before the calls: the setter copies from ref and the getter fills
    // out, which it does not create. The test frees both itself.
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefCreate(&out), 0);
    EXPECT_EQ(SgCoordRefSetXY(ref, 100, 200, 1000), 0);
    EXPECT_EQ(ZE_rascolinfo_set_coordref(c, ref), 0);
    EXPECT_EQ(ZE_rascolinfo_get_coordref(c, out), 0);
    LFLOAT fx = 0, fy = 0, units = 0;
    EXPECT_EQ(SgCoordRefGetXY(out, &fx, &fy, &units), 0);
    EXPECT_EQ(fx, 100);
    EXPECT_EQ(units, 1000);
    ZE_RASCOLINFO* copy = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&copy), 0);
    EXPECT_EQ(ZES_rascolinfo_duplicate(c, copy), 0);
    // The duplicate holds a reference of its own. With a shared one, freeing the copy would take
    // the reference away from c, which is still in use.
    EXPECT_NE(copy->coordref, c->coordref);
    EXPECT_EQ(ZE_rascolinfo_get_coordref(copy, out), 0);
    ZE_rascolinfo_free(copy);
    EXPECT_EQ(ZE_rascolinfo_set_coordref(c, nullptr), 0);
    EXPECT_EQ(ZE_rascolinfo_get_coordref(c, out), ZE_NO_COORDREF);
    SgCoordRefFree(ref);
    SgCoordRefFree(out);
    ZE_rascolinfo_free(c);
    ZE_rascolinfo_free(nullptr);
}

// Covers three small records together because they share one guard: a call handed a record of
// another kind refuses it with its own not-initialised code.
TEST(RasterInfoTileConstraint, FieldsReadBackAndRefuseWhatTheyMust) {
    SchemaTestConn conn;
    ZE_RASTERINFO* r = nullptr;
    ZE_RASTERINFO* r2 = nullptr;
    ZE_RASTILEINFO* t = nullptr;
    ZE_RASCONSTRAINT* k = nullptr;
    ASSERT_EQ(ZE_rasterinfo_create(&r), 0);
    ASSERT_EQ(ZE_rasterinfo_create(&r2), 0);
    ASSERT_EQ(ZE_rastileinfo_create(&t), 0);
    ASSERT_EQ(ZE_rasconstraint_create(&k), 0);
    // -1 stands for no band list given, which keeps it apart from a real count; the reset at the
    // end must bring it back.
    EXPECT_EQ(k->band_count, -1);
    const std::u16string d64 = rrUnits(64);
    unsigned char pixels[4] = {1, 2, 3, 4};
    // Taken as three, the list repeats band 2 and is refused. The same array with a count of 2 is
    // the valid list 1, 2.
    const LONG bands[] = {1, 2, 2};
    // A window may start and end on the same value, as 4..4 does, but may not run backwards or
    // start below 0. Band 0 is valid for a tile and refused in a constraint. The last three rows
    // cast a live record to another type; the outputs are null or unused because the record must
    // be refused first.
    rrRun({
        {"raster column 0", [&] { return ZE_rasterinfo_set_rascol_id(r, 0); },
         ZE_INVALID_PARAM_VALUE},
        {"raster column 7", [&] { return ZE_rasterinfo_set_rascol_id(r, 7); }, 0},
        {"description of 64", [&] { return ZE_rasterinfo_set_descriptionW(r, d64.c_str()); },
         ZE_INVALID_PARAM_VALUE},
        {"description", [&] { return ZE_rasterinfo_set_description(r, "aerial"); }, 0},
        {"tile band -1", [&] { return ZE_rastileinfo_set_band_id(t, -1); }, ZE_INVALID_PARAM_VALUE},
        {"tile band 0", [&] { return ZE_rastileinfo_set_band_id(t, 0); }, 0},
        {"tile row 0", [&] { return ZE_rastileinfo_set_rowcol(t, 0, 1); }, ZE_INVALID_PARAM_VALUE},
        {"tile 3, 4", [&] { return ZE_rastileinfo_set_rowcol(t, 3, 4); }, 0},
        {"tile level -1", [&] { return ZE_rastileinfo_set_level(t, -1); }, ZE_INVALID_PARAM_VALUE},
        {"tile null data", [&] { return ZE_rastileinfo_set_pixel_data(t, nullptr, 4); },
         ZE_INVALID_POINTER},
        {"tile no bytes", [&] { return ZE_rastileinfo_set_pixel_data(t, pixels, 0); },
         ZE_INVALID_PARAM_VALUE},
        {"bands 1 2 2", [&] { return ZE_rasconstraint_set_bands(k, 3, bands); },
         ZE_RASTERBAND_SEQUENCE_EXISTS},
        {"no bands", [&] { return ZE_rasconstraint_set_bands(k, 0, bands); },
         ZE_INVALID_PARAM_VALUE},
        {"null bands", [&] { return ZE_rasconstraint_set_bands(k, 2, nullptr); },
         ZE_INVALID_POINTER},
        {"band 0",
         [&] {
             const LONG z[] = {0};
             return ZE_rasconstraint_set_bands(k, 1, z);
         },
         ZE_INVALID_PARAM_VALUE},
        {"bands 1 2", [&] { return ZE_rasconstraint_set_bands(k, 2, bands); }, 0},
        {"level -1", [&] { return ZE_rasconstraint_set_level(k, -1); }, ZE_INVALID_PARAM_VALUE},
        {"window 5..4", [&] { return ZE_rasconstraint_set_envelope(k, 5, 0, 4, 9); },
         ZE_INVALID_PARAM_VALUE},
        {"window -1", [&] { return ZE_rasconstraint_set_envelope(k, -1, 0, 4, 9); },
         ZE_INVALID_PARAM_VALUE},
        {"window 4..4", [&] { return ZE_rasconstraint_set_envelope(k, 4, 0, 4, 9); }, 0},
        {"reset null", [] { return ZE_rasconstraint_reset(nullptr); }, ZE_INVALID_POINTER},
        {"tile of a raster",
         [&] { return ZE_rastileinfo_get_level(reinterpret_cast<ZE_RASTILEINFO*>(r), nullptr); },
         ZE_RASTILEINFO_NOT_INIT},
        {"constraint of a raster",
         [&] { return ZE_rasconstraint_set_level(reinterpret_cast<ZE_RASCONSTRAINT*>(r), 1); },
         ZE_RASCONSTRAINT_NOT_INIT},
        {"raster of a tile",
         [&] { return ZE_rasterinfo_set_rascol_id(reinterpret_cast<ZE_RASTERINFO*>(t), 1); },
         ZE_RASTERINFO_NOT_INIT},
    });
    LONG v = 0, w = 0;
    CHAR text[ZE_RASTER_DESCRIPTION_LEN];
    EXPECT_EQ(ZE_rasterinfo_duplicate(r, r2), 0);
    EXPECT_EQ(ZE_rasterinfo_get_rascol_id(r2, &v), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(ZE_rasterinfo_get_description(r2, text), 0);
    EXPECT_STREQ(text, "aerial");
    // No raster has been stored, so the duplicate carries the column id and the description but
    // its raster id is still 0.
    EXPECT_EQ(ZE_rasterinfo_get_raster_id(r2, &v), 0);
    EXPECT_EQ(v, 0);
    // Starting from a non-null pointer proves that the getter writes null for a tile without data.
    // It also shows that the refused set calls in the table stored nothing.
    void* data = pixels;
    EXPECT_EQ(ZE_rastileinfo_get_pixel_data(t, &data, &v), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(ZE_rastileinfo_set_pixel_data(t, pixels, 4), 0);
    EXPECT_EQ(ZE_rastileinfo_get_pixel_data(t, &data, &v), 0);
    // The same address comes back: the tile borrows the caller's buffer and makes no copy. The
    // buffer must outlive the tile's use of it, and freeing the tile must leave it alone, as here
    // it is an array on the stack.
    EXPECT_EQ(data, pixels);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(ZE_rastileinfo_get_rowcol(t, &v, &w), 0);
    // Row 3 and column 4 in one number, 3 * 10 + 4 = 34; swapped values would give 43.
    EXPECT_EQ(v * 10 + w, 34);
    EXPECT_EQ(k->band_count, 2);
    EXPECT_EQ(k->bands[1], 2);
    EXPECT_EQ(k->envelope_given, 1);
    EXPECT_EQ(ZE_rasconstraint_set_interleave(k, 7), 0);
    // The reset must undo the list, the window and the interleave together, so that the constraint
    // can be filled again as if newly created.
    EXPECT_EQ(ZE_rasconstraint_reset(k), 0);
    EXPECT_EQ(k->band_count, -1);
    EXPECT_EQ(k->bands, nullptr);
    EXPECT_EQ(k->envelope_given, 0);
    EXPECT_EQ(k->interleave, 0);
    ZE_rasterinfo_free(r);
    ZE_rasterinfo_free(r2);
    ZE_rastileinfo_free(t);
    ZE_rasconstraint_free(k);
}

TEST(RasterAttr, InputRecordsTakeSetCallsOnly) {
    SchemaTestConn conn;
    ZE_RASTERATTR* a = nullptr;
    ZE_RASTERATTR* o = nullptr;
    // The second argument picks the mode: 1 makes an input record that takes set calls, 0 an
    // output record that refuses them. An output record starts with -1 in compression and maximum
    // level, an input record with compression 0.
    ASSERT_EQ(ZE_rasterattr_create(&a, 1), 0);
    ASSERT_EQ(ZE_rasterattr_create(&o, 0), 0);
    EXPECT_EQ(a->compression, 0);
    EXPECT_EQ(o->compression, -1);
    EXPECT_EQ(o->max_level, -1);
    LFLOAT quality_slot = 0;
    const LONG q255 = 255, q256 = 256, qm1 = -1;
    // The property value is passed through an untyped pointer and its type depends on the name.
    // Quality is read as a LONG, so the integer is copied into the first bytes of the slot, not
    // converted to a floating value.
    auto quality = [&](LONG q) {
        std::memcpy(&quality_slot, &q, sizeof q);
        return ZE_rasterattr_set_compression_propertyW(a, u"quality", &quality_slot);
    };
    // The bit rate is read as an LFLOAT, so here the address of the value itself is passed.
    auto bitrate = [&](LFLOAT rate) {
        return ZE_rasterattr_set_compression_propertyW(a, u"bitrate", &rate);
    };
    const LONG two = 2;
    // Quality runs from 0 to 255 and the bit rate from 0 to 16. An unknown compression property,
    // such as "Quality" with a capital, returns 0, whereas an unknown pyramid property is refused.
    // Level 0 goes with no interpolation, and other levels need one. The last accepted pyramid
    // call leaves level -1 for the checks below.
    rrRun({
        {"image 0 wide", [&] { return ZE_rasterattr_set_image_size(a, 0, 5, 1); },
         ZE_INVALID_PARAM_VALUE},
        {"image 5x5x3", [&] { return ZE_rasterattr_set_image_size(a, 5, 5, 3); }, 0},
        {"tile 0", [&] { return ZE_rasterattr_set_tile_size(a, 0, 0); }, ZE_INVALID_PARAM_VALUE},
        {"pixel type 16", [&] { return ZE_rasterattr_set_pixel_type(a, 16); },
         ZE_INVALID_PARAM_VALUE},
        {"pixel type 8BIT_U", [&] { return ZE_rasterattr_set_pixel_type(a, 64); }, 0},
        {"quality 256", [&] { return quality(q256); }, ZE_INVALID_PARAM_VALUE},
        {"quality -1", [&] { return quality(qm1); }, ZE_INVALID_PARAM_VALUE},
        {"bit rate 16.0001", [&] { return bitrate(16.0001); }, ZE_INVALID_PARAM_VALUE},
        {"bit rate -0.5", [&] { return bitrate(-0.5); }, ZE_INVALID_PARAM_VALUE},
        {"unknown property",
         [&] { return ZE_rasterattr_set_compression_propertyW(a, u"Quality", &quality_slot); }, 0},
        {"null property",
         [&] { return ZE_rasterattr_set_compression_propertyW(a, nullptr, &quality_slot); },
         ZE_INVALID_PARAM_VALUE},
        {"interleave 2", [&] { return ZE_rasterattr_set_interleave(a, 1, 2); },
         ZE_INVALID_PARAM_VALUE},
        {"interleave -1", [&] { return ZE_rasterattr_set_interleave(a, 0, -1); },
         ZE_INVALID_PARAM_VALUE},
        {"pyramid 1 skipping 1", [&] { return ZE_rasterattr_set_pyramid_info(a, 1, 1, 1); },
         ZE_INVALID_PARAM_VALUE},
        {"pyramid 0 bilinear", [&] { return ZE_rasterattr_set_pyramid_info(a, 0, 0, 2); },
         ZE_INVALID_PARAM_VALUE},
        {"pyramid 3 no interpolation", [&] { return ZE_rasterattr_set_pyramid_info(a, 3, 0, 0); },
         ZE_INVALID_PARAM_VALUE},
        {"pyramid -2", [&] { return ZE_rasterattr_set_pyramid_info(a, -2, 0, 1); },
         ZE_INVALID_PARAM_VALUE},
        {"pyramid on an output record", [&] { return ZE_rasterattr_set_pyramid_info(o, -1, 0, 1); },
         ZE_RASTER_NOT_ALLOWED},
        {"pyramid automatic nearest", [&] { return ZE_rasterattr_set_pyramid_info(a, -1, 0, 1); },
         0},
        {"pyramid property skipLevel1",
         [&] { return ZE_rasterattr_set_pyramid_property(a, "skipLevel1", &two); }, 0},
        {"pyramid property maxlevel",
         [&] { return ZE_rasterattr_set_pyramid_property(a, "maxlevel", &two); },
         ZE_INVALID_PARAM_VALUE},
        {"narrow null pyramid property",
         [&] { return ZE_rasterattr_set_pyramid_property(a, nullptr, &two); },
         ZE_INVALID_PARAM_VALUE},
        {"colormap type 0", [&] { return ZE_rasterattr_set_colormap(a, 0, 0, 2, "abcdef"); },
         ZE_INVALID_PARAM_VALUE},
        {"colormap null", [&] { return ZE_rasterattr_set_colormap(a, 1, 0, 2, nullptr); },
         ZE_INVALID_POINTER},
        {"colormap", [&] { return ZE_rasterattr_set_colormap(a, 1, 0, 2, "abcdef"); }, 0},
        {"null extent", [&] { return ZE_rasterattr_set_extent(a, nullptr); }, ZE_INVALID_POINTER},
        {"set on an output record", [&] { return ZE_rasterattr_set_tile_size(o, 4, 4); },
         ZE_RASTER_NOT_ALLOWED},
        {"origin of an output record", [&] { return ZE_rasterattr_set_image_origin(o, 1, 2); },
         ZE_RASTER_NOT_ALLOWED},
        {"get on an input record",
         [&] {
             LONG v;
             return ZE_rasterattr_get_raster_id(a, &v);
         },
         ZE_RASTER_NOT_ALLOWED},
        {"get without a connection",
         [&] {
             LONG v;
             return ZE_rasterattr_get_raster_id(o, &v);
         },
         ZE_RASTER_NOT_ALLOWED},
        {"duplicate", [&] { return ZE_rasterattr_duplicate(a, o); }, ZE_FAILURE},
        {"duplicate of nothing", [&] { return ZE_rasterattr_duplicate(a, nullptr); },
         ZE_RASTERATTR_NOT_INIT},
    });
    // 5 * 100 + 5 * 10 + 3 = 553, from the one image size accepted in the table.
    EXPECT_EQ(a->image_width * 100 + a->image_height * 10 + a->bands, 553);
    EXPECT_EQ(o->tile_width, 0);
    // The property after the type stays; the type after the property clears it.
    EXPECT_EQ(quality(q255), 0);
    EXPECT_EQ(static_cast<ULONG>(a->compression) >> 16, 255u);
    EXPECT_EQ(ZE_rasterattr_set_compression_type(a, 2), 0);
    EXPECT_EQ(a->compression, 2);
    EXPECT_EQ(bitrate(16), 0);
    // A bit rate is stored as negative thousandths, 16 becoming -16000, and a quality as a
    // positive number, so the sign tells the two apart. The limit of 16 keeps the value within a
    // signed 16-bit half.
    EXPECT_EQ(static_cast<int16_t>(static_cast<ULONG>(a->compression) >> 16), -16000);
    EXPECT_EQ(static_cast<ULONG>(a->compression) & 0xffffu, 2u);
    // A bit rate of 0 is stored as 0, which leaves the bare type in the word.
    EXPECT_EQ(bitrate(0), 0);
    EXPECT_EQ(a->compression, 2);
    EXPECT_EQ(ZE_rasterattr_set_compression_property(a, "bitrate", nullptr), ZE_INVALID_POINTER);
    // Interleaves: the caller's in bits 3-4, the stored one in bits 5-6.
    EXPECT_EQ(ZE_rasterattr_set_interleave(a, 1, 1), 0);
    EXPECT_EQ(ZE_rasterattr_set_interleave(a, 0, 1), 0);
    // The mask 0x78 covers bits 3 to 6. Interleave 1 in both places sets bit 3 and bit 5: 0x08 +
    // 0x20 = 0x28.
    EXPECT_EQ(a->flags & 0x78u, 0x28u);
    EXPECT_EQ(a->max_level, -1);
    EXPECT_EQ(a->max_level_set, 1);
    EXPECT_EQ(a->flags & 1u, 1u);
    // The record keeps the colour map already serialized: a 16-byte header and 2 entries of 3
    // bytes make 22, the same length the blob itself announces.
    EXPECT_EQ(a->colormap_length, 22);
    EXPECT_EQ(ZES_rasterband_get_serialized_length(a->colormap), 22);
    // Whether an origin was given is kept apart from its value, since any pair of coordinates, (0,
    // 0) included, can be a real origin.
    EXPECT_EQ(ZES_rasterattr_is_origin_set(a), 0);
    EXPECT_EQ(ZE_rasterattr_set_image_origin(a, 10.5, -3.25), 0);
    EXPECT_EQ(ZES_rasterattr_is_origin_set(a), 1);
    EXPECT_EQ(a->block_origin_x, 10.5);
    EXPECT_EQ(ZES_rasterattr_set_import_mode(a, 1), 0);
    EXPECT_EQ(a->import_mode, 1);
    ZE_rasterattr_free(a);
    ZE_rasterattr_free(o);
    ZE_rasterattr_free(nullptr);
}

// An input record as the insert sends it: every field the set calls gave
// reads back on the other side of the socket and of the XDR channel; what
// lives in client memory only stays the reader's.
TEST(RasterAttr, InputRecordsTravelWithTheirFields) {
    SchemaTestConn conn;
    ZE_RASTERATTR* a = nullptr;
    ASSERT_EQ(ZE_rasterattr_create(&a, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_image_size(a, 640, 480, 3), 0);
    ASSERT_EQ(ZE_rasterattr_set_tile_size(a, 128, 64), 0);
    ASSERT_EQ(ZE_rasterattr_set_pixel_type(a, 64), 0);
    // The type comes before the quality, because setting the type clears the property half of the
    // word.
    ASSERT_EQ(ZE_rasterattr_set_compression_type(a, 2), 0);
    LFLOAT slot = 0;
    const LONG quality = 80;
    // The quality goes through as an integer in the first bytes of the slot. Together with type 2
    // the compression word becomes (80 << 16) | 2.
    std::memcpy(&slot, &quality, sizeof quality);
    ASSERT_EQ(ZE_rasterattr_set_compression_propertyW(a, u"quality", &slot), 0);
    ASSERT_EQ(ZE_rasterattr_set_pyramid_info(a, 4, 1, 2), 0);
    ASSERT_EQ(ZE_rasterattr_set_interleave(a, 1, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_mosaic_mode(a, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_mask_mode(a, 1), 0);
    ASSERT_EQ(ZES_rasterattr_set_import_mode(a, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_colormap(a, 1, 0, 2, "abcdef"), 0);
    const ZE_ENVELOPE e{10, 20, 30, 40};
    ASSERT_EQ(ZE_rasterattr_set_extent(a, &e), 0);
    ASSERT_EQ(ZE_rasterattr_set_image_origin(a, 10.5, 40.25), 0);
    // Checks shared by both transports. The combined numbers test two fields at once: 640 * 1000 +
    // 480 = 640480 and 128 * 1000 + 64 = 128064. The colour map's length of 22 arrives while the
    // pointer stays null, so the reader learns the size but has to get the blob separately.
    auto same = [&](const ZE_RASTERATTR& b) {
        EXPECT_EQ(b.input_mode, 1);
        EXPECT_EQ(b.mosaic, 1);
        EXPECT_EQ(b.import_mode, 1);
        EXPECT_EQ(b.image_width * 1000 + b.image_height, 640480);
        EXPECT_EQ(b.bands, 3);
        EXPECT_EQ(b.tile_width * 1000 + b.tile_height, 128064);
        EXPECT_EQ(b.pixel_type, 64);
        EXPECT_EQ(b.compression, a->compression);
        EXPECT_EQ(b.max_level, 4);
        EXPECT_EQ(b.max_level_set, 1);
        EXPECT_EQ(b.interpolation, 2);
        EXPECT_EQ(b.flags, a->flags);
        EXPECT_EQ(b.colormap_length, 22);
        EXPECT_EQ(b.envelope.maxy, 40);
        EXPECT_EQ(b.block_origin_x, 10.5);
        EXPECT_EQ(b.block_origin_y, 40.25);
        EXPECT_EQ(b.colormap, nullptr);
        EXPECT_EQ(b.band_list, nullptr);
    };
    {
        ChanlTestPair p(92011, 92011);
        ASSERT_EQ(CH_write_rasterattr(p.client, a), 0);
        // The writer and the reader run one after the other in this thread. Output still held in
        // the client's buffer would leave the read waiting for bytes that cannot come.
        CH_flush(p.client);
        // The record starts zeroed because the read leaves the client-memory pointers as they are;
        // the null checks on the colour map and band list rely on it.
        ZE_RASTERATTR back{};
        ASSERT_EQ(CH_read_rasterattr(p.server, &back), 0);
        same(back);
        // Compared here and not in the shared checks, so the XDR round below makes no statement
        // about the mask mode.
        EXPECT_EQ(back.mask_mode, 1);
    }
    {
        XdrTestPair p(92011, 92011);
        ASSERT_EQ(CH_write_rasterattr(p.client, a), 0);
        CH_flush(p.client);
        ZE_RASTERATTR back{};
        ASSERT_EQ(CH_read_rasterattr(p.server, &back), 0);
        same(back);
    }
    ZE_rasterattr_free(a);
}
