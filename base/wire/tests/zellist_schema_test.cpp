// Listings of XML tag arrays, server configurations, raster bands and
// raster attributes, compared with hand-written text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ZelListTestText.h"
#include "zellistschema.h"

namespace {

// The date is formatted with the local time zone and the locale's %c form, so the expected band
// listing cannot be one fixed literal. A match depends on the lister using the same zone and form.
std::string lstDate(time_t t) {
    // strftime returns 0 and leaves the array contents unspecified when the text does not fit, and
    // that result is not checked here, so the array has to stay longer than a %c date.
    char text[128] = "";
    struct tm tmv;
    localtime_r(&t, &tmv);
    std::strftime(text, sizeof text, "%c", &tmv);
    return text;
}

TEST(ZelListSchema, XmlTagArray) {
    XMLTAG_INFO t[2];
    // Both elements get the initializer's defaults before single fields are set. The second one
    // never sets data_type or alias, and its listing shows 3 and 0 for them, so this test also
    // pins those defaults.
    ZES_initialize_xmltag(&t[0]);
    ZES_initialize_xmltag(&t[1]);
    zlisttest::setField(t[0].name, u"/doc/title");
    t[0].data_type = 1;
    t[0].alias = 12;
    zlisttest::setField(t[0].description, u"Title");
    t[1].excluded = 1;
    // The name holds one UTF-16 unit, 0x00E9, and is expected as the two UTF-8 bytes C3 A9: the
    // listing converts wide text to UTF-8.
    zlisttest::setField(t[1].name, u"/doc/\u00e9");
    std::string got =
        zlisttest::listed([&](FILE* f) { EXPECT_EQ(ZE_list_xml_tag_array(f, 2, t, "\t"), 2); });
    // The two records follow each other with no empty line between them, unlike the server and
    // band listings below.
    EXPECT_EQ(got, "\tData Type:      1\n"
                   "\tName:           \"/doc/title\"\n"
                   "\tAlias:          12\n"
                   "\tDescription:    \"Title\"\n"
                   "\tIs Excluded:    0\n"
                   "\tData Type:      3\n"
                   "\tName:           \"/doc/\xc3\xa9\"\n"
                   "\tAlias:          0\n"
                   "\tDescription:    \"\"\n"
                   "\tIs Excluded:    1\n");
    // A null array writes nothing, yet the call still returns 3, so the result echoes the count
    // passed in and does not tell how many records were printed.
    EXPECT_EQ(
        zlisttest::listed([&](FILE* f) { EXPECT_EQ(ZE_list_xml_tag_array(f, 3, nullptr, ""), 3); }),
        "");
}

TEST(ZelListSchema, ServerConfiguration) {
    _ZE_ServerInfoRecord s;
    // Fields the test leaves alone show what the initializer puts there: mostly -1 or 0, but -99
    // for Max_time_diff and 1 for State_caching, Status and the two log settings.
    ZES_initialize_serverinfo(&s);
    s.max_connections = 48;
    // The precision is listed as a word: 64 gives High, while 16, tried further down, gives
    // UNKNOWN.
    s.default_precision = 64;
    zlisttest::setField(s.temp_dir, u"/tmp");
    zlisttest::setField(s.os_name, u"Linux");
    s.trim_locking = 3;
    s.max_grids_per_feat = 8000;
    std::string got =
        zlisttest::listed([&](FILE* f) { EXPECT_EQ(ZE_list_svrInfo_list(f, 1, &s, ""), 1); });
    // The full text is compared, so the order of the lines and the padding of the labels are fixed
    // too. Values start in one column, and the longest labels, such as Allow_session_logfile,
    // leave no blank before the value.
    EXPECT_EQ(got, "Max_connections:     48\n"
                   "Child_timeout:       -1\n"
                   "Min_net_block_size:  -1\n"
                   "Max_net_block_size:  -1\n"
                   "Min_net_obj_count:   -1\n"
                   "Max_blob_size:       -1\n"
                   "Max_mem_blob:        -1\n"
                   "Auto_commit_freq:    -1\n"
                   "Max_init_feats:      -1\n"
                   "Max_distinct:        -1\n"
                   "Stream_pool_size:    -1\n"
                   "ShPts_buf_size:      -1\n"
                   "Attr_buf_size:       -1\n"
                   "Raster_buf_size:     -1\n"
                   "Max_array_size:      -1\n"
                   "Max_array_bytes:     -1\n"
                   "Max_time_diff:       -99\n"
                   "State_caching:       1\n"
                   "State_autolocking:   0\n"
                   "Layer_autolocking:   0\n"
                   "Status:              1\n"
                   "TCP_keepalive:       0\n"
                   "Instance_read_only:  0\n"
                   "Default_precision:   High\n"
                   "log_path:            \"\"\n"
                   "tmp_path:            \"/tmp\"\n"
                   "home_path:           \"\"\n"
                   "Tlm_interval:        0\n"
                   "Logfile_pool_size:   -1\n"
                   "Max_standalone_logs: -1\n"
                   "Allow_session_logfile:1\n"
                   "Hold_log_pool_tables:1\n"
                   "dbms_id:             -1\n"
                   "dbms_properties:     -1\n"
                   "dbms_version:        \"\"\n"
                   "OS_name:             \"Linux\"\n"
                   "OS_version:          \"\"\n"
                   "LargeIdBlock:        0\n"
                   "SmallIdBlock:        0\n"
                   "Procstats:           0\n"
                   "Precision10:         0\n"
                   "Detect8XNullShape:   0\n"
                   "DisableAutoReg:      0\n"
                   "DisableDC:           0\n"
                   "TrimLockingType:     Compress\n"
                   "MaxGridsPerFeat:     8000\n");
    // Two records: an empty line between them; the words of other values.
    _ZE_ServerInfoRecord two[2] = {s, s};
    // Only the second record changes. The first still lists High and Compress, so the two unknown
    // words searched for below can come only from the second.
    two[1].default_precision = 16;
    two[1].trim_locking = 9;
    got = zlisttest::listed([&](FILE* f) { ZE_list_svrInfo_list(f, 2, two, "  "); });
    // The searched text spans the end of record one and the start of record two. It shows that the
    // separating line is empty, without the two-blank indent, and that the indent returns on the
    // next line.
    EXPECT_NE(got.find("MaxGridsPerFeat:     8000\n\n  Max_connections:     48\n"),
              std::string::npos);
    EXPECT_NE(got.find("  Default_precision:   UNKNOWN\n"), std::string::npos);
    EXPECT_NE(got.find("  TrimLockingType:     Unknown\n"), std::string::npos);
}

TEST(ZelListSchema, RasterBands) {
    ZE_RASBANDINFO b;
    ZES_initialize_rasbandinfo(&b);
    b.values[ZE_RASBAND_ID] = 7;
    b.values[ZE_RASBAND_SEQUENCE] = 1;
    // 86400 is one day after the epoch. The modified time of 0 is listed as a date as well and is
    // not treated as unset.
    b.values[ZE_RASBAND_CREATED] = 86400;
    b.values[ZE_RASBAND_MODIFIED] = 0;
    // The upper 16 bits carry the maximum level, here 3, and the low 1 lists as NEAREST. With
    // 0x4000 and 0x2000 the sum is 0x00036001, which the listing prints as 00036001x.
    b.values[ZE_RASBAND_FLAGS] = (3 << 16) | 0x4000 | 0x2000 | 1;
    // The pixel type sits in the upper 16 bits and the compression starts at bit 10. 64 << 16 is
    // 0x400000 and 1 << 10 is 0x400, together 00400400x, read back as 8BIT_U and LZ77.
    b.values[ZE_RASBAND_TYPES] = (64 << 16) | (1 << 10);
    b.values[ZE_RASBAND_WIDTH] = 512;
    b.values[ZE_RASBAND_HEIGHT] = 256;
    b.values[ZE_RASBAND_BLOCK_WIDTH] = 128;
    b.values[ZE_RASBAND_BLOCK_HEIGHT] = 128;
    b.origin_x = -0.5;
    // Origins are printed with three decimals, so 1234.5678 is rounded to 1234.568.
    b.origin_y = 1234.5678;
    b.raster_id = 3;
    b.column_id = 2;
    b.update_mask = 2;
    b.envelope = {0, 0, 511, 255};
    std::string got =
        zlisttest::listed([&](FILE* f) { EXPECT_EQ(ZE_list_rasterband_list(f, 1, &b, "\t"), 1); });
    // The envelope lines start with ten blanks where the other lines have a tab: the nested indent
    // turns the tab into eight blanks and adds two.
    std::string want = "\tRasterBand ID:    7\n"
                       "\tSequenceNumber:   1\n"
                       "\tRaster ID:        3\n"
                       "\tRasterColumn ID:  2\n"
                       "\tUpdate Mask:      2\n"
                       "\tBandWidth:        512\n"
                       "\tBandHeight:       256\n"
                       "\tBlockWidth:       128\n"
                       "\tBlockHeight:      128\n"
                       "\tBlockOriginX:        -0.500\n"
                       "\tBlockOriginY:      1234.568\n"
                       "\tCreation Date:    " +
                       lstDate(86400) +
                       "\n"
                       "\tLast Modified:    " +
                       lstDate(0) +
                       "\n"
                       "\tBand Types (Hex):     00400400x\n"
                       "\t Pixel Type:          8BIT_U \n"
                       "\t Compression Type:    LZ77\n"
                       "\tBand Flags (Hex):     00036001x\n"
                       "\t Max Level:           3\n"
                       "\t Skip Level One:      Yes\n"
                       "\t Interpolation:       NEAREST\n"
                       "\t Colormap:            Yes\n"
                       "\t Origin Flag Set:     No\n"
                       "\tEnvelope:\n"
                       "          MinX:         0.00000, MaxX:       511.00000\n"
                       "          MinY:         0.00000, MaxY:       255.00000\n";
    EXPECT_EQ(got, want);
    ZE_RASBANDINFO two[2] = {b, b};
    got = zlisttest::listed([&](FILE* f) { ZE_list_rasterband_list(f, 2, two, "\t"); });
    // The empty line stands between two bands only; none follows the last, so the text for two is
    // exactly the text for one, a newline, and the same text again.
    EXPECT_EQ(got, want + "\n" + want);
}

TEST(ZelListSchema, RasterAttributes) {
    // This record is zeroed by the empty braces and has no initializer call, so a field left out
    // below is 0.
    ZE_RASTERATTR a = {};
    a.raster_id = 9;
    a.column_id = 4;
    a.bands = 3;
    a.image_width = 1024;
    a.image_height = 768;
    a.origin_x = 10;
    a.origin_y = 20.25;
    a.pixel_type = 257;
    // Compression is printed as the plain number 2 here, while the band listing turns its
    // compression into a word.
    a.compression = 2;
    a.max_level = 5;
    a.flags = 1;
    a.interpolation = 2;
    a.mosaic = 2;
    // The order is min x, min y, max x, max y. Both minimums, 5 and 6, exceed their maximums, 1
    // and 2, so the listing writes <EMPTY> in place of numbers.
    a.envelope = {5, 6, 1, 2}; // empty
    std::string got = zlisttest::listed([&](FILE* f) { ZE_list_rasterattr(f, &a, ""); });
    EXPECT_EQ(got, "Raster Attribute Record:\n"
                   "Raster ID:        9\n"
                   "Raster Column ID: 4\n"
                   "Num Bands:        3\n"
                   "BandWidth:        1024\n"
                   "BandHeight:       768\n"
                   "tileOriginX:         10.000\n"
                   "tileOriginY:         20.250\n"
                   "pixelType:        32BIT_S \n"
                   "Compression:      2\n"
                   "Max Level:        5\n"
                   "SkipLevelOne:     Yes\n"
                   "Interpolation:    BILINEAR\n"
                   "Mosaic Mode:      delete\n"
                   "Raster Envelope:\n"
                   "<EMPTY>\n");
    // Without a mosaic mode no line; the third mode is "?".
    a.mosaic = 0;
    got = zlisttest::listed([&](FILE* f) { ZE_list_rasterattr(f, &a, ""); });
    EXPECT_EQ(got.find("Mosaic Mode"), std::string::npos);
    a.mosaic = 5;
    got = zlisttest::listed([&](FILE* f) { ZE_list_rasterattr(f, &a, ""); });
    EXPECT_NE(got.find("Mosaic Mode:      ?\n"), std::string::npos);
}

} // namespace
