/*
 * Compares the text made by the listing and decoding calls of zellist.h with literals. Listings
 * run inside zlisttest::listed, which hands a FILE* to a lambda and returns what was written to it
 * as a string; decoders are called directly and either return a string or fill a buffer of the
 * test. Listings with a changing part, such as an address or a buffer size, are searched for
 * single lines instead of being compared whole. Tests on shapes and layers build a coordinate
 * reference first and free it last. No test relies on state left by another.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ZelListTestText.h"
#include "ZelTestDir.h"
#include "zellist.h"

TEST(ZelList, Indents) {
    char out[64];
    // A tab counts as eight columns and the number adds two more. This call writes blanks only, so
    // the result, 10, is also the length of the text.
    EXPECT_EQ(S_mk_indent("\t", out, 2), 10);
    EXPECT_STREQ(out, "          ");
    EXPECT_EQ(S_mk_indent("", out, 0), 0);
    EXPECT_STREQ(out, "");
    // Two columns less five would be negative; the width stops at 0.
    EXPECT_EQ(S_mk_indent("ab", out, -5), 0);
    // This call packs the blanks into tabs. Two blanks plus 8 make 10 columns, written as one tab
    // and two blanks, so the result counts columns and not the three characters in the buffer.
    EXPECT_EQ(ZES_make_indent(out, "  ", 8), 10);
    EXPECT_STREQ(out, "\t  ");
    // Two tabs are 16 columns; less 3 leaves 13, repacked as one tab and five blanks.
    EXPECT_EQ(ZES_make_indent(out, "\t\t", -3), 13);
    EXPECT_STREQ(out, "\t     ");
    // Letters stay as they are and the 9 added columns are packed by themselves, a tab for 8 and a
    // blank for 1. The position of the letters does not shorten the tab, hence 2 + 9 = 11.
    EXPECT_EQ(ZES_make_indent(out, "ab", 9), 11);
    EXPECT_STREQ(out, "ab\t ");
    // A negative number shortens the text from its end, letters included.
    EXPECT_EQ(ZES_make_indent(out, "abcd", -2), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(ZES_make_indent(out, "ab", -5), 0);
    EXPECT_STREQ(out, "");
}

TEST(ZelList, StringRenderings) {
    // The two calls differ in the quotes: ZES_sstr puts them around text, SSTR does not. Null
    // gives <null> without quotes from both, so a missing string differs from one that holds that
    // word.
    EXPECT_STREQ(SSTR(nullptr), "<null>");
    EXPECT_STREQ(ZES_sstr(nullptr), "<null>");
    EXPECT_STREQ(ZES_sstr(u"abc"), "\"abc\"");
    EXPECT_STREQ(SSTR(u"Gr\u00fc\u00df"), "Gr\xC3\xBC\xC3\x9F");
    // 2000 characters exceed the limit of 1024. The rest is replaced by three dots, which ZES_sstr
    // places inside the closing quote.
    std::u16string big(2000, u'x');
    std::string s = SSTR(big.c_str());
    EXPECT_EQ(s, std::string(1024, 'x') + "...");
    std::string q = ZES_sstr(big.c_str());
    EXPECT_EQ(q, "\"" + std::string(1024, 'x') + "...\"");
    // 0xD800 is the first half of a surrogate pair and has no partner here, so no UTF-8 form
    // exists. The caller gets a message as the string, not null.
    const WCHAR broken[] = {0xD800, 0};
    EXPECT_STREQ(SSTR(broken), "error converting UTF16 to UTF8");
}

TEST(ZelList, WideStringForms) {
    // count limits how many characters are shown, with -1 for the whole text, and flags joins an
    // encoding with a number form. The last character of the sample is U+00E9, 233 in decimal and
    // 351 in octal; UTF-8 makes it C3 A9 and SCSU the single byte E9. The UTF-16 byte forms put
    // the low byte first, as in e900. Two number forms at once, as in the last row, fall back to
    // plain text.
    struct Case {
        int count, flags;
        const char* expect;
    } cases[] = {
        {-1, 0, "AB\xC3\xA9"},
        {-1, ZES_WSSTR_UTF16 | ZES_WSSTR_HEX, "U+0041 U+0042 U+00e9"},
        {-1, ZES_WSSTR_AS_UTF16 | ZES_WSSTR_DEC, "U+00065 U+00066 U+00233"},
        {-1, ZES_WSSTR_UTF16 | ZES_WSSTR_OCT, "U+000101 U+000102 U+000351"},
        {-1, ZES_WSSTR_UTF16 | ZES_WSSTR_BYTE_HEX, "4100 4200 e900"},
        {-1, ZES_WSSTR_UTF16 | ZES_WSSTR_BYTE_DEC, "065 000  066 000  233 000"},
        {-1, ZES_WSSTR_UTF16 | ZES_WSSTR_BYTE_OCT, "\\101\\000 \\102\\000 \\351\\000"},
        {-1, ZES_WSSTR_UTF8 | ZES_WSSTR_HEX, "4142c3a9"},
        {-1, ZES_WSSTR_UTF8 | ZES_WSSTR_BYTE_DEC, "065 066 195 169"},
        {2, ZES_WSSTR_UTF8 | ZES_WSSTR_HEX, "4142..."},
        {1, 0, "A..."},
        {-1, ZES_WSSTR_SCSU | ZES_WSSTR_HEX, "4142e9"},
        {-1, ZES_WSSTR_UTF8 | ZES_WSSTR_HEX | ZES_WSSTR_DEC, "AB\xC3\xA9"},
    };
    // The flags are added to a failure message because all rows share this one line.
    for (const Case& c : cases)
        EXPECT_STREQ(ZES_wsstr(u"AB\u00e9", c.count, c.flags), c.expect) << c.flags;
    EXPECT_STREQ(ZES_wsstr(nullptr, -1, 0), "<null>");
    // A count of 0 gives an empty string without the dots that a cut text gets, as in the row with
    // count 1.
    EXPECT_STREQ(ZES_wsstr(u"x", 0, 0), "");
    // The first call has a label and asks for the encoding tag; the second has neither, and only
    // the indent and the text remain.
    std::string t = zlisttest::listed([](FILE* f) {
        ZE_list_wstr(f, "Name", u"AB", -1, ZES_WSSTR_UTF16 | ZES_WSSTR_HEX, 1, "  ");
        ZE_list_wstr(f, nullptr, u"AB", -1, 0, 0, "  ");
    });
    EXPECT_EQ(t, "  Name             [UTF16_Hex] U+0041 U+0042\n  AB\n");
}

TEST(ZelList, EnvelopesRangesAndBuffers) {
    // Min x 10 is above max x 5 while y is in order, so one reversed axis is enough for <EMPTY>.
    // That word appears only when the argument after the envelope is 1; with 0 the numbers are
    // printed as they stand.
    ZE_ENVELOPE e = {10, 1, 5, 2};
    EXPECT_EQ(zlisttest::listed([&](FILE* f) { ZE_list_envelope(f, &e, 1, "\t"); }), "\t<EMPTY>\n");
    EXPECT_EQ(zlisttest::listed([&](FILE* f) { ZE_list_envelope(f, &e, 0, ""); }),
              "MinX:        10.00000, MaxX:         5.00000\n"
              "MinY:         1.00000, MaxY:         2.00000\n");
    EXPECT_EQ(zlisttest::listed([&](FILE* f) { ZE_list_envelope(f, nullptr, 0, ""); }), "");
    EXPECT_EQ(zlisttest::listed([](FILE* f) { ZE_list_range(f, -1, 2.5, "Z", "> "); }),
              "> MinZ:        -1.00000, MaxZ:         2.50000\n");
    const unsigned char bytes[4] = {0x01, 0xAB, 0xFF, 0x00};
    // The pair in brackets is bytes shown over bytes held, here 2 of 4, and dots mark the rest.
    // The address changes from run to run, so only the text around it is searched for.
    std::string t = zlisttest::listed([&](FILE* f) { ZE_list_hex_buffer(f, bytes, 4, 2, "p"); });
    EXPECT_NE(t.find("pBufferInfo:\t[2/4]  Address@0x"), std::string::npos);
    EXPECT_NE(t.find("pBufferInHex:\t\"01AB...\"\n"), std::string::npos);
    // The limit of 25 is cut to the length of 4. A null buffer has no address part and prints
    // <null> without quotes.
    EXPECT_EQ(zlisttest::listed([](FILE* f) { ZE_list_hex_buffer(f, nullptr, 4, 25, ""); }),
              "BufferInfo:\t[4/4]\nBufferInHex:\t<null>\n");
    EXPECT_EQ(zlisttest::listed([](FILE* f) { ZE_list_txt_buffer(f, "abcdef", 6, 3, ""); }),
              "BufferInfo:\t[3/6]\nBufferText:\t\"abc...\"\n");
    // Here the limit is printed as given, 3, although the length is 0.
    EXPECT_EQ(zlisttest::listed([](FILE* f) { ZE_list_txt_buffer(f, nullptr, 0, 3, ""); }),
              "BufferInfo:\t[3/0]\nBufferText:\t<null>\n");
    char when[64];
    // Time 0 falls in 1969 or 1970 depending on the time zone, so the test asks only that
    // something was written.
    EXPECT_GT(ZES_timestr(0, when, sizeof when, "%Y"), 0);
}

TEST(ZelList, Decoders) {
    char letters[16];
    // The result is the number of letters written, one for each of the three bits.
    EXPECT_EQ(ZES_decode_eflags(0x1 | 0x8 | 0x80000, letters), 3);
    EXPECT_STREQ(letters, "nlM");
    LONG flags = 0;
    EXPECT_EQ(ZES_encode_eflags("nlM", &flags), 0);
    EXPECT_EQ(flags, 0x1 | 0x8 | 0x80000);
    // Letters may be given in any order, but decoding writes them in its own fixed order. Eleven
    // go in and ten come back, because N has no letter of its own in the decoded text.
    EXPECT_EQ(ZES_encode_eflags("Nc3+AaslpnM", &flags), 0);
    EXPECT_EQ(ZES_decode_eflags(flags, letters), 10);
    EXPECT_STREQ(letters, "npslaAc3+M");
    flags = 7;
    // An unknown letter returns -66 and leaves the caller's flags untouched, which is why they are
    // set to 7 beforehand.
    EXPECT_EQ(ZES_encode_eflags("x", &flags), -66);
    EXPECT_EQ(flags, 7);
    char out[160];
    // The words depend on the combination: 0x4000000 reads as SQL beside 0x1000000, yet no plain
    // SQL appears beside 0x8000000. A change to one bit's word has to be checked with its
    // partners.
    EXPECT_STREQ(ZES_decode_storage_type(0x4000000 | 0x8000000, out), "Spatial, SQL_External");
    EXPECT_STREQ(ZES_decode_storage_type(0, out), "Unknown");
    EXPECT_STREQ(ZES_decode_storage_type(0x1000000 | 0x4000000, out), "ZEL_Binary, SQL");
    // The first argument picks the index kind, the next three are its sizes, 0x20 selects SPARSE
    // over FULL, and the 1 before the buffer puts names such as GRID0= in front of the values.
    EXPECT_STREQ(ZES_decode_spatial_index_parameters(1, 1000, 0, 0, 0x20, 1, out),
                 "SPIDX_GRID,GRID0=1000,SPARSE");
    EXPECT_STREQ(ZES_decode_spatial_index_parameters(1, 1000, 0, 0, 0x20, 0, out),
                 "SPIDX_GRID,1000,SPARSE");
    EXPECT_STREQ(ZES_decode_spatial_index_parameters(1, 100, 300.5, 900, 0, 1, out),
                 "SPIDX_GRID,GRID0=100,GRID1=300.5,GRID2=900,FULL");
    // Sizes of 0 are left out, even the first one, so no GRID0=0 appears.
    EXPECT_STREQ(ZES_decode_spatial_index_parameters(1, 0, 0, 0, 0, 1, out), "SPIDX_GRID,FULL");
    // For the negative kinds the same arguments become a level and a tile count, and neither
    // SPARSE nor FULL is added.
    EXPECT_STREQ(ZES_decode_spatial_index_parameters(-4, 6, 12, 0, 0, 1, out),
                 "SPIDX_HYBRID,SDO_LEVEL=6,SDO_NUMTILES=12");
    EXPECT_STREQ(ZES_decode_spatial_index_parameters(-3, 6, 0, 0, 0, 0, out), "SPIDX_FIXED,6");
    EXPECT_STREQ(ZES_decode_spatial_index_parameters(-2, 0, 0, 0, 0, 0, out), "SPIDX_RTREE");
    EXPECT_STREQ(ZES_decode_spatial_index_parameters(9, 0, 0, 0, 0, 0, out), "SPIDX_UNKNOWN");
    EXPECT_STREQ(ZES_decode_privileges(2 | 16, out), "SELECT, DELETE");
    EXPECT_STREQ(ZES_decode_privileges(0, out), "<None>");
    EXPECT_STREQ(ZES_decode_entity(260), "MultiSimpleLine");
    EXPECT_STREQ(ZES_decode_entity(3), "Unknown Type");
    // Type 18 gives an empty string, which is not the same as the UNKNOWN given for 40.
    EXPECT_STREQ(ZES_get_col_type_str(18), "");
    EXPECT_STREQ(ZES_get_col_type_str(40), "UNKNOWN");
    EXPECT_STREQ(ZES_get_col_type_str(33), "ZE_GEOMETRY");
    EXPECT_STREQ(ZES_get_pixel_type_str(257), "32BIT_S");
    EXPECT_STREQ(ZES_get_pixel_type_str(258), "32BIT_REAL");
    EXPECT_STREQ(ZES_get_pixel_type_str(64), "8BIT_U");
    EXPECT_STREQ(ZES_get_pixel_type_str(513), "64BIT");
    EXPECT_STREQ(ZES_get_pixel_type_str(7), "Unknown");
    EXPECT_STREQ(ZES_get_rowid_type_str(2), "USER");
    // The blanks belong to the result: it is four characters wide, like USER.
    EXPECT_STREQ(ZES_get_rowid_type_str(9), " ?  ");
    EXPECT_STREQ(ZES_get_interpolation_type_str(2), "BILINEAR");
    EXPECT_STREQ(ZES_get_colormap_type_str(3), "UNKNOWN");
    EXPECT_STREQ(ZES_get_colormap_datatype_str(1), "SHORT");
    EXPECT_STREQ(ZES_get_search_method_str(16), "SM_CBM");
}

TEST(ZelList, RecordListings) {
    ZE_RELEASEW r = {};
    r.major = 9;
    r.minor = 2;
    r.bug = 1;
    r.release = 92011;
    std::u16string d = u"test server";
    // The copy brings no terminating zero. The text ends properly because the empty braces zeroed
    // the whole record first.
    std::copy(d.begin(), d.end(), r.desc);
    EXPECT_EQ(zlisttest::listed([&](FILE* f) { ZE_list_release(f, &r, "\t"); }),
              "\tRelease_Ver:  9.2.1\t92011\n\tDescription:  \"test server\"\n");
    WCHAR t0[8] = u"ROADS", t1[8] = u"RIVERS";
    // The construct holds pointers, so the name arrays and the where text have to live until the
    // listing is done.
    WCHAR* tables[2] = {t0, t1};
    WCHAR where[] = u"ID > 3";
    ZE_SQL_CONSTRUCTW c = {2, tables, where};
    EXPECT_EQ(zlisttest::listed([&](FILE* f) { ZE_list_sql_construct(f, &c, ""); }),
              "SQL_Construct: [2]\nTables:        \"ROADS\", \"RIVERS\"\n"
              "WhereClause:   \"ID > 3\"\n");
    ZE_COLUMN_DEFW col = {};
    std::u16string n = u"NAME";
    std::copy(n.begin(), n.end(), col.column_name);
    col.zel_type = 5;
    col.size = 40;
    col.nulls_allowed = 1;
    col.row_id_type = 3;
    // The rule is printed twice, under the heading and again after the last row.
    std::string rule = "-------------------------------- ----------- ----- ---- -------- -----";
    EXPECT_EQ(zlisttest::listed([&](FILE* f) { ZE_list_column_defs(f, 1, &col, ""); }),
              "Name                                 Type    Width nDec  NULL?   RowID\n" + rule +
                  "\nNAME                             ZE_STRING      40   0      NULL      \n" +
                  rule + "\n");
    ZE_INPUT_DESC in = {99, 4};
    EXPECT_EQ(zlisttest::listed([&](FILE* f) { ZE_list_input_descs(f, 1, &in, ""); }),
              "   Type    Width \n----------- ----- \n UNKNOWN         4  \n----------- ----- \n");
    WCHAR c0[33] = u"A", c1[33] = u"B";
    WCHAR* cols[2] = {c0, c1};
    // One entry per column, parallel to cols: A is ascending and B is not. num_columns sets how
    // many entries of both arrays are read.
    BOOL asc[2] = {1, 0};
    ZE_INDEX_DEFW idx = {};
    idx.num_columns = 2;
    idx.column_name = cols;
    std::u16string in_name = u"IX1";
    std::copy(in_name.begin(), in_name.end(), idx.index_name);
    idx.unique = 1;
    idx.ascending = asc;
    // The nested lines carry the indent text twice, so "-" becomes "--".
    EXPECT_EQ(
        zlisttest::listed([&](FILE* f) { ZE_list_index_defs(f, 1, &idx, "-"); }),
        "-INDEX :\"IX1\"\n--Columns : \"A\",\"B\"\n--Unique: TRUE\n--Ascending: TRUE,FALSE\n");
}

TEST(ZelList, CoordinateReferenceAndShape) {
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -400, -400, 1000000000), 0);
    std::string t = zlisttest::listed([&](FILE* f) { ZE_list_coord_ref(f, ref, ""); });
    EXPECT_NE(t.find("XY False Origin:       -400.0, -400.0\n"), std::string::npos) << t;
    EXPECT_NE(t.find("XY System Units:       1000000000.0\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Precision              High [64]\n"), std::string::npos) << t;
    // The reference is changed before the shape is made from it. With origin 0 and 1000 units,
    // whole coordinates from 0 to 4 are stored exactly and the searched numbers need no tolerance.
    SgCoordRefSetXY(ref, 0, 0, 1000);
    SG_SHAPE s = nullptr;
    ASSERT_EQ(SgShapeCreate(ref, &s), 0);
    // The points are two sides of a 3-4-5 triangle. The steps measure 5 and 4, which gives the
    // distances in rows two and three and the total length of 9.
    SG_POINT pts[3] = {{0, 0}, {3, 4}, {3, 0}};
    ASSERT_EQ(SgShapeGenerateLine(3, 1, nullptr, pts, nullptr, nullptr, s), 0);
    ZE_SHAPE shape = nullptr;
    ASSERT_EQ(ZES_shape_create(ref, &shape), 0);
    ASSERT_EQ(ZES_shape_from_sg(s, shape), 0);
    shape->fid = 42;
    t = zlisttest::listed([&](FILE* f) { ZE_list_feature(f, shape, 1, ""); });
    // The shape can go before the checks, since the listing is already held in t.
    ZES_shape_free(shape);
    EXPECT_NE(t.find("Feature Number:        42\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Feature Entity Type:   Line        \n"), std::string::npos) << t;
    EXPECT_NE(t.find("Number of Points:      3\nFeature Envelope:\n"), std::string::npos) << t;
    EXPECT_NE(t.find("  MinX:         0.00000, MaxX:         3.00000\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Line Length:                   9.00000\n"), std::string::npos) << t;
    // Three rows, the second and third with their distances to the previous.
    EXPECT_NE(t.find("    1          0.00000          0.00000\n"), std::string::npos) << t;
    EXPECT_NE(t.find("    2          3.00000          4.00000            5.000\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("    3          3.00000          0.00000            4.000\n"),
              std::string::npos)
        << t;
    SgShapeFree(s);
    SgCoordRefFree(ref);
}

TEST(ZelList, RasterBandWords) {
    EXPECT_EQ(zlisttest::listed([](FILE* f) {
                  // The 1 adds the hexadecimal value to the heading: 5 << 16, 0x6000 and 2 give
                  // 00056002x. The types call below passes 0 and gets the bare heading.
                  ZE_list_raster_band_flags(f, (5 << 16) | 0x4000 | 0x2000 | 2, 1, "");
              }),
              "Band Flags (Hex):     00056002x\n Max Level:           5\n"
              " Skip Level One:      Yes\n Interpolation:       BILINEAR\n"
              " Colormap:            Yes\n Origin Flag Set:     No\n");
    EXPECT_EQ(zlisttest::listed(
                  [](FILE* f) { ZE_list_raster_band_types(f, (257 << 16) | (2 << 10), 0, ""); }),
              "Band Types:\n Pixel Type:          32BIT_S \n Compression Type:    JPEG\n");
}

TEST(ZelList, LayerDescriptions) {
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    _ZE_LayerRecord l = {};
    std::memcpy(l.tag, "LaY", 4);
    l.layer_id = 7;
    std::u16string t = u"ROADS", c = u"SHAPE";
    std::copy(t.begin(), t.end(), l.table);
    std::copy(c.begin(), c.end(), l.spatial_column);
    l.grid[0] = 1000;
    // Together with a single grid size of 1000 this flag yields the same index text that the
    // decoder test expects for 0x20.
    l.layer_flags = ZE_LAYER_SPARSE_GRID;
    // 0x8 and 0x40000 list as the entity letters l+, and 0x1000000 as the storage type ZEL_Binary.
    l.eflags = 0x8 | 0x40000 | 0x80 | 0x1000000;
    l.envelope = {1, 2, 0, 3};
    l.minimum_id = 1;
    l.privileges = 2;
    l.coordref = ref;
    // The list holds pointers to records, not the records, so l has to outlive the call.
    ZE_LAYERINFO list[1] = {&l};
    std::string text =
        zlisttest::listed([&](FILE* f) { ZE_list_layer_info_list(f, 1, list, 1, ""); });
    // Each line is searched for by itself, which leaves the order and the remaining lines of the
    // listing open.
    for (const char* line :
         {"Layer ID:              7\n", "Table Name:            ROADS\n",
          "Spatial Column Name:   SHAPE\n", "Spatial Index:         SPIDX_GRID,GRID0=1000,SPARSE\n",
          "Entity Type:           l+\n", "Storage Type:          ZEL_Binary\n",
          "I/O Mode:              NORMAL\n", "Precision:             High\n",
          "User Privileges:       SELECT\n", "Layer Envelope:\n  <EMPTY>\nCoordRef:\n",
          "Secondary CoordRef:    <None>\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    SgCoordRefFree(ref);
}

TEST(ZelList, CompressedFeature) {
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    SG_SHAPE s = nullptr;
    ASSERT_EQ(SgShapeCreate(ref, &s), 0);
    SG_POINT pts[2] = {{0, 0}, {3, 4}};
    ASSERT_EQ(SgShapeGenerateLine(2, 1, nullptr, pts, nullptr, nullptr, s), 0);
    ZE_SHAPE shape = nullptr;
    ASSERT_EQ(ZES_shape_create(ref, &shape), 0);
    ASSERT_EQ(ZES_shape_from_sg(s, shape), 0);
    shape->fid = 9;
    // The feature has to be compressed before the listing, which prints the resulting buffer. 0x8
    // is the entity bit for a line, matching the two points above.
    ASSERT_EQ(ZES_feature_compress(shape, 0x8), 0);
    // The last argument carries two things: the part before the comma is the indent, and the part
    // after it is a note printed in the title line.
    std::string t =
        zlisttest::listed([&](FILE* f) { ZE_list_compressed_feature(f, shape, "\t,after read"); });
    EXPECT_NE(t.find("\tZES_list_compressed_feature(): after read\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\tFeature ID:     9\n\tNumOfPts:       2\n\tEntity:         Line\n"),
              std::string::npos)
        << t;
    // The search stops at the bracket, because the byte count behind it depends on how the shape
    // was packed.
    EXPECT_NE(t.find("\tBuffer:\n          BufferInfo:\t["), std::string::npos) << t;
    EXPECT_EQ(t.find("Anno Text"), std::string::npos);
    ZES_shape_free(shape);
    SgShapeFree(s);
    SgCoordRefFree(ref);
}
