// The export listings: the exact text of layers, coordinate references,
// the attribute schema, attribute values and XML documents.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SchemaTestConn.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zellayer.h"
#include "zelrasstats.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelshape.h"
#include "zelshapeapi.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

namespace {

// What fn writes to the listing stream.
template <class Fn> std::string zlListed(Fn fn) {
    // open_memstream brings text and size up to date at a flush or a close, so the string is built
    // only after fclose. The buffer comes from malloc and has to be freed here.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    // The listing functions take their stream from one shared pointer, not from an argument. Calls
    // of this helper must not be nested: the inner one would leave the pointer null for the rest
    // of the outer fn.
    ZES_list_set_file_ptr(f);
    fn();
    std::fclose(f);
    // Without this the shared pointer would go on naming a closed FILE, and the next listing made
    // outside this helper would write to it.
    ZES_list_set_file_ptr(nullptr);
    std::string out(text, size);
    std::free(text);
    return out;
}

// The name is copied with its terminator and has to fit column_name, because the copy length comes
// from the name alone. Fields not set here stay zero, which is why the schema listing below shows
// 0 decimals for both columns.
ZE_COLUMN_DEFW zlColumn(const char16_t* name, LONG type, LONG size, BOOL nulls) {
    ZE_COLUMN_DEFW d = {};
    std::u16string n(name);
    std::memcpy(d.column_name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    d.zel_type = type;
    d.size = size;
    d.nulls_allowed = nulls;
    // With this value the RowID field of the expected schema listing stays blank.
    d.row_id_type = 3;
    return d;
}

} // namespace

// The number is printed with the given format and then loses its trailing zeros, but one digit
// after the point always stays: 2 is first 2.000000000 and ends as 2.0, while 0.125000 ends as
// 0.125.
TEST(ZlxList, TrimmedNumbersKeepOneDecimal) {
    char out[64];
    EXPECT_STREQ(ZES_list_trimmed(out, "%.9lf", 1.5), "1.5");
    EXPECT_STREQ(ZES_list_trimmed(out, "%.9lf", 2), "2.0");
    EXPECT_STREQ(ZES_list_trimmed(out, "%.9lf", -400), "-400.0");
    EXPECT_STREQ(ZES_list_trimmed(out, "%.6lf", 0.125), "0.125");
}

TEST(ZlxList, ALayerWithAnEmptyEnvelope) {
    _ZE_LayerRecord l = {};
    l.layer_id = 7;
    // Twelve bytes are five UTF-16 letters and the terminator, (5 + 1) * 2. The other names in
    // these tests are copied by the same count.
    std::memcpy(l.table, u"ROADS", 12);
    std::memcpy(l.spatial_column, u"SHAPE", 12);
    l.minimum_id = 1;
    l.eflags = 0x2 | 0x100000;
    // The order is minx, miny, maxx, maxy. Here minx 10 lies above maxx 5 while the y range 0 to 1
    // is in order, so one reversed axis is enough to make the envelope empty.
    l.envelope = {10, 0, 5, 1};
    const std::string text = zlListed([&] { ZES_list_layer_info(&l); });
    EXPECT_EQ(text.find("Layer ID:              7 \n"), 0u) << text;
    EXPECT_NE(text.find("Table Name:            ROADS \n"), std::string::npos);
    EXPECT_NE(text.find("Spatial Column Name:   SHAPE \n"), std::string::npos);
    EXPECT_NE(text.find("I/O Mode:              LOAD-ONLY \n"), std::string::npos);
    EXPECT_NE(text.find("Layer Precision:       Basic \n"), std::string::npos);
    EXPECT_NE(text.find("Layer Envelope:        <EMPTY>\n"), std::string::npos);
    // The word for an empty envelope replaces the coordinates; the reversed numbers must not be
    // listed beside it.
    EXPECT_EQ(text.find("minx:"), std::string::npos);
    // The same record with its corners in order takes the other branch. Four different values show
    // that no two corners are swapped in the text.
    l.envelope = {1, 2, 3, 4};
    const std::string full = zlListed([&] { ZES_list_layer_info(&l); });
    EXPECT_NE(full.find("Layer Envelope: \n minx:        1.00000, miny:        2.00000 \n"
                        " maxx:        3.00000, maxy:        4.00000 \n"),
              std::string::npos)
        << full;
}

TEST(ZlxList, ACoordinateReference) {
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    // Only the XY system is set. Z and measures are left as they were created, which is what the
    // <None> lines further down depend on.
    ASSERT_EQ(SgCoordRefSetXY(ref, -400, -400, 1000000000), 0);
    const std::string text = zlListed([&] { ZES_list_coord_ref(ref, 0x2, 2); });
    // The origin and the units appear in the trimmed form, with one decimal kept: -400 as -400.0
    // and a thousand million as 1000000000.0.
    EXPECT_EQ(text.find("XY False Origin:       -400.0, -400.0 \n"
                        "XY System Units:       1000000000.0 \n"),
              0u)
        << text;
    EXPECT_NE(text.find("Z  Offset:             <None>\nZ  Units:              <None>\n"),
              std::string::npos);
    EXPECT_NE(text.find("Measure Offset:        <None>\nMeasure Units:         <None>\n"),
              std::string::npos);
    // A reference without a coordinate system description is a normal case: its line is listed
    // with nothing after the label, and no error text takes its place.
    EXPECT_EQ(text.find("Error"), std::string::npos);
    EXPECT_NE(text.find("Coordinate System:     \n"), std::string::npos);
    SgCoordRefFree(ref);
}

TEST(ZlxList, TheAttributeSchema) {
    // One column that refuses NULL and one that allows it. Only the first gets a text in the NULL?
    // field; the second leaves the field blank.
    const ZE_COLUMN_DEFW defs[] = {zlColumn(u"ID", ZE_INT32_TYPE, 10, 0),
                                   zlColumn(u"NAME", ZE_STRING_TYPE, 40, 1)};
    // The return code is checked inside the lambda because zlListed hands back only the text.
    const std::string text = zlListed([&] { EXPECT_EQ(ZES_list_attr_schema_list(2, defs), 0); });
    // The whole text is compared, so widths, blanks at the line ends and the rule under the
    // headings are all part of the format. A change of one column's width has to be made here too.
    EXPECT_EQ(text,
              "ZEL Attribute Columns: 2 \n"
              "Name                                 Type    Width numDecimal  NULL?   RowID\n"
              "-------------------------------- ----------- ----- ---------- -------- -----\n"
              "ID                               ZE_INT32       10      0     NOT NULL      \n"
              "NAME                             ZE_STRING      40      0                   \n");
    // A missing array is refused only when columns are announced. With a count of 0 the null
    // pointer is fine, and the listing is the count line without any headings.
    zlListed([&] { EXPECT_EQ(ZES_list_attr_schema_list(1, nullptr), -1); });
    EXPECT_EQ(zlListed([&] { EXPECT_EQ(ZES_list_attr_schema_list(0, nullptr), 0); }),
              "ZEL Attribute Columns: 0 \n");
}

TEST(ZlxList, AttributeValuesOfARow) {
    // A hundred printable bytes go past the listing's limit: 80 of them are shown, the size line
    // says [80/100], and dots mark the cut.
    std::string printable(100, 'q');
    ZE_BLOB_INFO long_blob = {100, printable.data()};
    // The bytes are not printable and include a zero in the middle, so the blob is listed in
    // hexadecimal, two digits a byte. All ten appear, which shows that the length and not the
    // first zero ends the value.
    char binary[10] = {1, 2, 3, 0, 5, 6, 7, 8, 9, 10};
    ZE_BLOB_INFO short_blob = {10, binary};
    // Three characters of two bytes make the 6 in the size line. The hexadecimal line shows them
    // in memory order, 6100 6200 6300 on a little-endian machine, and the text line follows with
    // abc and three blanks.
    WCHAR abc[4] = {u'a', u'b', u'c', 0};
    LONG id = 42;
    const ZE_COLUMN_DEFW defs[] = {
        zlColumn(u"ID", ZE_INT32_TYPE, 10, 1), zlColumn(u"GONE", ZE_STRING_TYPE, 10, 1),
        zlColumn(u"B1", ZE_BLOB_TYPE, 0, 1),   zlColumn(u"B2", ZE_BLOB_TYPE, 0, 1),
        zlColumn(u"N", ZE_NSTRING_TYPE, 3, 1),
    };
    void* values[] = {&id, nullptr, &long_blob, &short_blob, abc};
    // Indicator 1 marks a NULL and 2 a value that is present. The null pointer in values is
    // allowed because its indicator is 1.
    SHORT indicators[] = {2, 1, 2, 2, 2};
    const std::string text =
        zlListed([&] { EXPECT_EQ(ZES_list_attr_data_record(5, defs, values, indicators), 0); });
    const std::string expected = "ID                  = 42\n"
                                 "GONE                = NULL\n"
                                 "B1                  = size [80/100]\n\t" +
                                 std::string(80, 'q') +
                                 "...\n"
                                 "B2                  = size [10/10]\n"
                                 "\t0102030005060708090A\n"
                                 "N                   = size [6/6]\n"
                                 "\t610062006300\n"
                                 "\tabc   \n";
    EXPECT_EQ(text, expected);
    // A row without its array of values is refused, even though the definitions and indicators are
    // there.
    EXPECT_EQ(ZES_list_attr_data_record(1, defs, nullptr, indicators), -1);
}

TEST(ZlxList, AnXmlDocumentOneElementALine) {
    std::string doc_text = "<a><b>x</b></a>";
    _ZE_XmlDocRecord doc = {};
    // The length is that of the text without a terminator, 15 bytes here, so the listing has to
    // stop by the count.
    doc.stored.length = static_cast<LONG>(doc_text.size());
    // The record points straight into doc_text instead of a copy. Any change the listing made in
    // place would therefore show in the comparison at the end.
    doc.stored.data = reinterpret_cast<unsigned char*>(doc_text.data());
    const std::string text = zlListed([&] { ZES_list_xmldoc(nullptr, &doc, 0, ""); });
    // Each level is indented by two blanks. An element holding only text stays on one line with
    // its end tag, while <a>, which holds an element, is closed on a line of its own.
    EXPECT_EQ(text, "\n<a>\n  <b>x</b>\n</a>\n");
    // The document itself is unchanged.
    EXPECT_EQ(doc_text, "<a><b>x</b></a>");
}

TEST(ZlxList, AnXmlColumnWithItsIndex) {
    // The tag, the index and the column are linked by plain pointers to locals, so all three have
    // to live until the listing is done.
    XMLTAG_INFO tag = {};
    std::memcpy(tag.name, u"title", 12);
    tag.data_type = 1;
    tag.alias = 4;
    tag.excluded = 1;
    _ZE_XmlIndexInfo index = {};
    index.index_type = 2;
    std::memcpy(index.name, u"IDX", 8);
    index.num_tags = 1;
    index.tags = &tag;
    _ZE_XmlColumnInfo column = {};
    column.xmlcolumn_id = 3;
    std::memcpy(column.table, u"DOCS", 10);
    std::memcpy(column.column_name, u"BODY", 10);
    column.minimum_id = 1;
    column.index = &index;
    const std::string text = zlListed([&] { ZES_list_xmlcolumn_info(nullptr, &column, ""); });
    // The index lines are indented by one blank under the column. The index id was never set and
    // is listed as 0 rather than left out; data type 1 appears as String and index type 2 as
    // DEFINITION.
    EXPECT_EQ(text, "XML Column ID:         3\n"
                    "Table Name:            DOCS\n"
                    "XML Column Name:       BODY\n"
                    "Minimum XML ID:        1\n"
                    " Index ID:              0\n"
                    " Index Name:            IDX\n"
                    " Index Type:            DEFINITION\n"
                    " Num. of Tags:          1\n"
                    " 1  Tag Name:   String   title\n"
                    "    Alias:               4\n"
                    "    Is Excluded:         True\n");
}

TEST(ZlxList, RasterStatistics) {
    ZES_RASATTRSTATS one = {};
    one.tile_count = 10;
    one.min_tile_bytes = 100;
    one.max_tile_bytes = 200;
    one.avg_tile_bytes = 150;
    // The last argument is put in front of every line, so a caller can nest this block under
    // another listing.
    EXPECT_EQ(zlListed([&] { ZES_list_rasterattr_stats(nullptr, &one, "  "); }),
              "  Total # tiles:        10\n"
              "  Min Tile Size:        100 bytes\n"
              "  Max Tile Size:        200 bytes\n"
              "  Avg Tile Size:        150 bytes\n");
    ZES_RASCOLSTATS column = {};
    column.null_images = 2;
    // An envelope reversed at both axes by huge values is the state before any raster has widened
    // it. ZES_rascolstats_init leaves the same numbers in minx and maxy.
    column.minx = column.miny = 9.999e35;
    column.maxx = column.maxy = -9.999e35;
    // With no images there is nothing to average, so the listing ends after the two counts even
    // though the NULL images are not zero.
    EXPECT_EQ(zlListed([&] { ZES_list_rastercolumn_stats(nullptr, &column, ""); }),
              "Raster Column Statistics: \n"
              "Num of NULL_VALUE Images:     2\n"
              "Total Images:                 0\n");
    // One image is enough to bring the full listing. The envelope is still the reversed one, so it
    // has to appear as empty and not as the huge numbers.
    column.images = 1;
    column.total_bands = 3;
    column.total_tiles = 7;
    column.min_raster_id = column.max_raster_id = 5;
    column.avg_bands = 3;
    // 7 tiles in 3 bands are 2.333..., listed with one decimal as 2.3.
    column.avg_tiles_per_band = 7.0 / 3;
    const std::string text = zlListed([&] { ZES_list_rastercolumn_stats(nullptr, &column, ""); });
    EXPECT_NE(text.find("Average Tiles per Band:       2.3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Envelope:                     <EMPTY>\n"), std::string::npos);
}

TEST(ZlxList, AFeatureWithItsPoints) {
    SchemaTestConn conn; // shapes are made while a connection is open
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, 0, 0, 1000), 0);
    ZE_SHAPE s = nullptr;
    ASSERT_EQ(ZE_shape_create(ref, &s), 0);
    // The steps are 5 long (3 across, 4 up) and 6 long (straight up), which gives whole numbers
    // for the distances and 11 for the whole line.
    ZE_POINT pts[] = {{0, 0}, {3, 4}, {3, 10}};
    ASSERT_EQ(ZE_shape_generate_line(3, 1, nullptr, pts, nullptr, nullptr, s), 0);
    // The id is written straight into the shape, since a shape built in memory has no stored row
    // to take one from.
    s->fid = 17;
    _ZE_LayerRecord layer = {};
    layer.eflags = 0x4;
    const std::string text = zlListed([&] { ZES_list_feature(s, &layer); });
    const std::string rule = std::string(48, '-') + "---------------\n";
    EXPECT_EQ(text.find("Feature ID            ........... 17       \n"), 0u) << text;
    EXPECT_NE(text.find("Number of Points      ........... 3    \n"), std::string::npos);
    EXPECT_NE(
        text.find("Line Length           ........... " + std::string("       11.00000") + "  \n"),
        std::string::npos)
        << text;
    // The distance is measured from the point before, so the first point has none. A blank line
    // closes the table.
    EXPECT_NE(text.find(rule + "Point          X                Y               2D Distance \n" +
                        rule + "    1          0.00000          0.00000\n" +
                        "    2          3.00000          4.00000            5.000\n" +
                        "    3          3.00000         10.00000            6.000\n\n"),
              std::string::npos)
        << text;
    ZE_shape_free(s);
    SgCoordRefFree(ref);
}

TEST(ZlxList, SpatialColumnStatistics) {
    const std::string counts = "Spatial Column Statistics: \n"
                               "Total Nil Features:\t\t         0 \n"
                               "Total Point Features:\t\t         0 \n"
                               "Total MultiPoint Features:\t         0 \n"
                               "Total Spaghetti Features:\t         0 \n"
                               "Total Pasta Features:\t\t         0 \n"
                               "Total Linear Features:\t\t         2 \n"
                               "Total MultiLine Features:\t         0 \n"
                               "Total Area Features:\t\t         1 \n"
                               "Total MultiArea Features:\t         0 \n"
                               "\t\t\t\t------------------------------\n"
                               "Total Features:\t\t\t         3\n";
    ZE_LAYER_STATS lines = {};
    // The places used here are 6 for linear features, 8 for areas and 10 for the total, 2 + 1 = 3.
    lines.counts[6] = 2;
    lines.counts[8] = 1;
    lines.counts[10] = 3;
    // In order: the lowest and the highest feature number, then the fewest and the most points.
    // The listing names the largest feature before the smallest, so places 2 and 3 appear the
    // other way round.
    lines.extremes[0] = 4;
    lines.extremes[1] = 9;
    lines.extremes[2] = 2;
    lines.extremes[3] = 5;
    // In order: smallest and largest area, smallest and largest length, then the averages of
    // points, area and length. The three lengths serve twice, as line string lengths and as
    // polygon perimeters, so 3, 40 and 20 appear in both blocks.
    const LFLOAT measures[7] = {100, 250, 3, 40, 3.5, 175, 20};
    std::memcpy(lines.measures, measures, sizeof measures);
    lines.envelope = {-1.5, 2, 30, 40.25};
    ZE_LAYER_STATS none = {};
    ZE_LAYER_STATS empty = lines;
    // Only the envelope differs from the full case: minx 1 is above maxx 0.
    empty.envelope = {1, 1, 0, 0};
    // An empty text means that the listing is searched for the envelope line instead of being
    // compared as a whole.
    struct Case {
        const char* what;
        const ZE_LAYER_STATS* stats;
        // The NULL count gets a line of its own in the first case, where it is 2, and no line in
        // the second, where it is 0.
        LONG nulls;
        std::string text;
    } cases[] = {
        {"no features, two NULL shapes", &none, 2,
         "Spatial Column Statistics: \n"
         "Total Nil Features:\t\t         0 \n"
         "Total Point Features:\t\t         0 \n"
         "Total MultiPoint Features:\t         0 \n"
         "Total Spaghetti Features:\t         0 \n"
         "Total Pasta Features:\t\t         0 \n"
         "Total Linear Features:\t\t         0 \n"
         "Total MultiLine Features:\t         0 \n"
         "Total Area Features:\t\t         0 \n"
         "Total MultiArea Features:\t         0 \n"
         "Total Features:\t\t\t         0\n"
         "Num of NULL_VALUE Features:\t         2\n\n"},
        {"lines and an area", &lines, 0,
         counts + "\n"
                  "Minimum Feature Number:\t\t         4\n"
                  "Maximum Feature Number:\t\t         9\n"
                  "Largest Feature:\t\t         5 Points\n"
                  "Smallest Feature:\t\t         2 Points\n"
                  "Average Feature:\t\t      3.50 Points\n"
                  "Minimum Line String Length:                    3.000000 \n"
                  "Maximum Line String Length:                   40.000000 \n"
                  "Average Line String Length:                   20.000000 \n"
                  "Minimum Polygon Area:                         100.00000 sq. \n"
                  "Maximum Polygon Area:                         250.00000 sq. \n"
                  "Average Polygon Area:                         175.00000 sq. \n"
                  "Minimum Polygon Perimeter:                      3.00000 \n"
                  "Maximum Polygon Perimeter:                     40.00000 \n"
                  "Average Polygon Perimeter:                     20.00000 \n"
                  "Layer Envelope:\n"
                  "\t\tminx:        -1.50000,\tminy:         2.00000 \n"
                  "\t\tmaxx:        30.00000,\tmaxy:        40.25000 \n"},
        {"an empty envelope", &empty, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The code is carried out of the lambda in rc, so that it is checked in the loop under the
        // trace of its case.
        int rc = 0;
        const std::string got = zlListed([&] { rc = ZES_list_layer_stats(c.stats, c.nulls); });
        EXPECT_EQ(0, rc);
        if (c.text.empty()) {
            EXPECT_NE(got.find("Layer Envelope:               <EMPTY>\n"), std::string::npos)
                << got;
            EXPECT_EQ(got.find("minx:"), std::string::npos);
        } else {
            EXPECT_EQ(c.text, got);
        }
    }
    // Missing statistics are refused with a code of their own, with no listing stream set.
    EXPECT_EQ(-65, ZES_list_layer_stats(nullptr, 0));
}

TEST(ZlxList, ARasterWithItsBands) {
    ZE_RASBANDINFO** bands = nullptr;
    ASSERT_EQ(0, ZES_rasterband_alloc(2, &bands));
    for (int i = 0; i < 2; ++i) {
        ZE_RASBANDINFO& b = *bands[i];
        b.values[ZE_RASBAND_ID] = 30 + i;
        b.values[ZE_RASBAND_SEQUENCE] = i + 1;
        b.values[ZE_RASBAND_WIDTH] = 100;
        b.values[ZE_RASBAND_HEIGHT] = 50;
        b.values[ZE_RASBAND_BLOCK_WIDTH] = b.values[ZE_RASBAND_BLOCK_HEIGHT] = 64;
        // The pixel type sits in the upper 16 bits of the word. The shift is done unsigned, so a
        // large type cannot overflow a signed value.
        b.values[ZE_RASBAND_TYPES] = static_cast<LONG>(static_cast<ULONG>(ZE_PIXEL_8BIT_U) << 16);
        // Band 1 gets the base times; band 2 is created 5 seconds and modified 8 seconds later.
        b.values[ZE_RASBAND_CREATED] = 1000000000 + 5 * i;
        b.values[ZE_RASBAND_MODIFIED] = 1000000100 + 8 * i;
        b.origin_x = 1.5;
        b.origin_y = 2;
        b.column_id = 3;
    }
    ZE_RASTERATTR a{};
    ASSERT_EQ(0, ZES_initialize_rasterattr(&a, 1));
    a.raster_id = 12;
    a.bands = 2;
    // The attribute only borrows the list here, which is why the bands are freed separately at the
    // end.
    a.band_list = bands;
    std::memcpy(a.raster_info->description, u"dem", 8);
    // With 0 as the third argument just the id and the description are listed; the call after it
    // passes 1 and gets the full block.
    std::string got = zlListed([&] { ZES_list_rasterattr(nullptr, &a, 0, "  "); });
    EXPECT_EQ("  Raster ID:            12\n  Description:          dem\n", got);
    got = zlListed([&] { ZES_list_rasterattr(nullptr, &a, 1, ""); });
    // The attribute's own image size was never set, so 100 x 50 has to come from the bands. The
    // tile origin is the attribute's own 0.0, 0.0 and not the bands' 1.5, 2.0.
    EXPECT_NE(got.find("Num Bands:            2\n"
                       "Band Dimension (WxH): 100 x 50\n"
                       "Tile XY Origin:       0.0, 0.0\n"),
              std::string::npos)
        << got;
    EXPECT_NE(got.find("Compression:          0\n"), std::string::npos);
    EXPECT_NE(got.find("Skip Level One:       No\n"), std::string::npos);
    EXPECT_NE(got.find("Origin Flag Set:        No\nRaster Envelope:      <EMPTY>\n"),
              std::string::npos)
        << got;
    // The second band differs only in its times, by 5 and 8 seconds: only
    // its creation date is listed.
    got = zlListed([&] { ZES_list_raster_attribute(nullptr, &a, ""); });
    EXPECT_NE(got.find("Raster Bands Info:\n"), std::string::npos) << got;
    EXPECT_NE(got.find("Number of Bands:      2\n"), std::string::npos) << got;
    EXPECT_NE(got.find("Block XY Origin:      1.5, 2.0\n"), std::string::npos) << got;
    const size_t second = got.find("Band 2 ID:            31 (Sequence num 2)\n");
    ASSERT_NE(second, std::string::npos) << got;
    // The text is cut at the second band so that the dates listed for the first one can neither
    // satisfy nor spoil the two checks.
    const std::string after = got.substr(second);
    EXPECT_NE(after.find("Creation Date:        "), std::string::npos) << after;
    EXPECT_EQ(after.find("Last Modified:"), std::string::npos) << after;
    EXPECT_NE(got.find("Band 1 ID:            30 (Sequence num 1)\n"), std::string::npos);
    ZES_free(a.raster_info);
    // The pointers and the band records are one block, so a single call frees both.
    ZES_free(bands);
}

namespace {

// The counterpart of zlListed for functions that take their stream as an argument. It leaves the
// shared listing pointer alone, and again the text is read only after fclose.
template <class Fn> std::string zlStreamed(Fn fn) {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    fn(f);
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    return out;
}

} // namespace

TEST(ZlxList, ShapesWithAnnotationAndCadData) {
    SchemaTestConn conn;
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, 0, 0, 1000), 0);
    // The line below carries Z values, so the reference gets a Z system as well as the XY one.
    ASSERT_EQ(SgCoordRefSetZ(ref, 0, 1000), 0);
    ZE_SHAPE s = nullptr;
    ASSERT_EQ(ZE_shape_create(ref, &s), 0);
    ZE_POINT pts[] = {{0, 0}, {3, 4}};
    LFLOAT z[] = {1, 2};
    ASSERT_EQ(ZE_shape_generate_line(2, 1, nullptr, pts, z, nullptr, s), 0);
    ASSERT_EQ(ZES_anno_create(&s->anno), 0);
    std::memcpy(s->anno->text, u"Main St", 16);
    s->anno->level = 2;
    s->anno->height = 1.25;
    ASSERT_EQ(ZES_cad_create(&s->cad), 0);
    unsigned char cad[30];
    for (int i = 0; i < 30; ++i)
        cad[i] = static_cast<unsigned char>(i);
    // The CAD record gets a heap copy from ZES_malloc and not the address of the local array,
    // because it belongs to a shape that ZE_shape_free later disposes of as a whole.
    s->cad->data = static_cast<unsigned char*>(ZES_malloc(30));
    std::memcpy(s->cad->data, cad, 30);
    s->cad->length = s->cad->capacity = 30;
    struct Case {
        const char* what;
        // Without flags the listing only notes that Z values, annotation and CAD data exist. With
        // these three set it gives their contents, and the notes must be gone. The call on the
        // converted shape passes 0x10000 alone and still gets the Z range.
        LONG flags;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"annotation and CAD listed",
         0x10000 | 0x200000 | 0x400000,
         {"                 MinZ ...........         1.00000\n",
          "Anno Text:              Main St\n  Level:                2 \n  Symbol:               0 "
          "\n",
          "  Height:               1.250 \n", "CAD data: \n"},
         {"Z-array is not NULL", "Anno record is not NULL", "CAD record is not NULL"}},
        {"only noted",
         0,
         {"                 Z-array is not NULL \n", "                 Anno record is not NULL \n",
          "                 CAD record is not NULL \n"},
         {"MinZ", "Anno Text:", "CAD data:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = zlStreamed([&](FILE* f) { ZES_list_ZeShape(f, s, c.flags); });
        EXPECT_EQ(got.find("Feature ID            ........... "), 0u) << got;
        for (const std::string& p : c.present)
            EXPECT_NE(got.find(p), std::string::npos) << p << "\n" << got;
        for (const std::string& a : c.absent)
            EXPECT_EQ(got.find(a), std::string::npos) << a << "\n" << got;
    }
    // The library's own shape lists the same, without the annotation.
    SG_SHAPE sg = nullptr;
    ASSERT_EQ(SgShapeCreate(ref, &sg), 0);
    // The conversion carries the points and their Z values over: the length is still 5, from the
    // sides 3 and 4, and the highest Z is 2.
    ASSERT_EQ(ZES_shape_to_sg(s, sg), 0);
    const std::string got = zlStreamed([&](FILE* f) { ZES_list_SgShape(f, sg, 0x10000); });
    EXPECT_NE(
        got.find("Line Length           ........... " + std::string("        5.00000") + "  \n"),
        std::string::npos)
        << got;
    EXPECT_NE(got.find("                 MzxZ ...........         2.00000\n"), std::string::npos);
    EXPECT_EQ(got.find("Anno"), std::string::npos);
    SgShapeFree(sg);
    ZE_shape_free(s);
    SgCoordRefFree(ref);
}
