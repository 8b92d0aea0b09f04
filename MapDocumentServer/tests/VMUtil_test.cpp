// The service's utility functions as data: units, image formats, the pixel
// limit, transparency bytes, envelopes, text conversions, the unique
// counter and output file names.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CComBSTR.h"
#include "COruUString.h"
#include "VMConvert.h"
#include "VMLayer.h"
#include "VMProperties.h"
#include "VMUtil.h"

// Feeds small tables of inputs to the service's helper functions and compares the results with
// fixed values, so each table row states one rule of the helper it exercises. The helpers are
// called directly, with no server or map behind them. Most write their result through reference
// arguments, which the tests fill beforehand with a different value where an untouched argument
// could pass by chance. The counter is the one piece of state carried from call to call, so its
// test accepts any starting value.
TEST(VMUtil, UnitsAndImageFormats) {
    struct Unit {
        const char16_t* name;
        int engine;
    } names[] = {{u"feet", 3},   {u"US_Survey_Feet", 3},   {u"inches", 1},
                 {u"METERS", 9}, {u"decimal_degrees", 11}, {u"furlongs", 0}};
    for (const Unit& u : names)
        EXPECT_EQ(unitsStr2Vel(COruUString(u.name)), u.engine);
    EXPECT_EQ(unitsVel2Oru(3), 15);
    EXPECT_EQ(unitsVel2Oru(1), 13);
    EXPECT_EQ(unitsVel2Oru(11), 1);
    COruUString name;
    EXPECT_EQ(unitsVel2Str(0, name), COruUString(u"unknown"));
    EXPECT_EQ(unitsVel2Str(6, name), COruUString(u"us_nautical_miles"));
    struct Format {
        const char16_t* name;
        int code;
        bool vector;
    } formats[] = {{u"png", 5, false},  {u"PNG8", 4, false}, {u"png24", 5, false},
                   {u"jpg", 1, false},  {u"gif", 10, false}, {u"pdf", 8, true},
                   {u"SVGZ", 12, true}, {u"eps", 7, true},   {u"xyz", -1, false}};
    for (const Format& f : formats) {
        int code = OruConvertORUStringToImageFormat(COruUString(f.name));
        EXPECT_EQ(code, f.code);
        EXPECT_EQ(isImageFormatVector(code), f.vector);
    }
}

// The area is what is limited: 2000 x 1000 is 2,000,000 pixels, twice the limit, so both sides
// shrink by the square root of 0.5 to 1414 x 707, or 999,698 pixels. An area equal to the limit
// passes. Without permission to resize, or with a zero or negative side, the answer is false and
// the sizes stay as given.
TEST(VMUtil, ThePixelLimitKeepsTheShape) {
    struct Case {
        long limit;
        int width, height;
        bool resize, answer, resized;
        int outWidth, outHeight;
    } cases[] = {
        {1000000, 2000, 1000, true, true, true, 1414, 707},
        {1000000, 2000, 1000, false, false, false, 2000, 1000},
        {1000000, 1000, 1000, false, true, false, 1000, 1000},
        {1000000, 0, 1000, true, false, false, 0, 1000},
        {1000000, -5, 10, false, false, false, -5, 10},
    };
    for (const Case& c : cases) {
        int w = c.width, h = c.height;
        // Starts as true so that the false rows prove the function writes the flag itself.
        bool resized = true;
        EXPECT_EQ(checkImageSizes(c.limit, w, h, c.resize, resized), c.answer);
        EXPECT_EQ(resized, c.resized);
        EXPECT_EQ(w, c.outWidth);
        EXPECT_EQ(h, c.outHeight);
    }
}

TEST(VMUtil, TransparencyEnvelopesAndTexts) {
    EXPECT_EQ(transparencyByte(1.0), 255);
    // Half of 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(transparencyByte(0.5), 127);
    EXPECT_EQ(transparencyByte(0.0), 0);
    COruUString out;
    printEnvelope(1, 2, 3, 4, out, nullptr, true);
    EXPECT_EQ(
        out.toUTF8(),
        "<ENVELOPE minx=\"1\" miny=\"2\" maxx=\"3\" maxy=\"4\" name=\"Initial_Extent\" />\r\n");
    // Text conversions, unit by unit, surrogates included.
    COruUString text(u"Z\u00fcrich \U0001F5FA");
    CComBSTR b;
    ustr2cbstr(text, b);
    // The text is nine UTF-16 units long, since the last character takes a surrogate pair.
    EXPECT_EQ(b.Length(), UINT(text.length()));
    COruUString back;
    cbstr2ustr(b, back);
    EXPECT_EQ(back, text);
    CComBSTR empty;
    // The target still holds the earlier text, so an empty source has to clear it; the appending
    // variant below leaves its target alone.
    cbstr2ustr(empty, back);
    EXPECT_TRUE(back.isEmpty());
    back = "kept";
    add_cbstr2ustr(empty, back);
    EXPECT_EQ(back, COruUString(u"kept"));
    EXPECT_TRUE(isAllDigits(COruUString(u"12")));
    EXPECT_FALSE(isAllDigits(COruUString(u" 3")));
    COruUString path(u"/srv/maps/a.tif");
    oruExtractFileFromPath(path);
    EXPECT_EQ(path, COruUString(u"a.tif"));
    // A separator in the first position does not count as a folder, so the name keeps its slash.
    COruUString rooted(u"/a.tif");
    oruExtractFileFromPath(rooted);
    EXPECT_EQ(rooted, COruUString(u"/a.tif"));
}

TEST(VMUtil, TheCounterWrapsAndNamesAreUnique) {
    int first = getUCounter();
    int previous = first;
    bool wrapped = false;
    // The counter has 1,000,000 values, so this many calls must pass the wrap once wherever the
    // count stood at the start.
    for (int i = 0; i < 1000001; ++i) {
        int n = getUCounter();
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 1000000);
        if (n < previous) {
            EXPECT_EQ(previous, 999999);
            EXPECT_EQ(n, 0);
            wrapped = true;
        }
        previous = n;
    }
    EXPECT_TRUE(wrapped);
    // Output names: the stem, the counter, the type's extension.
    VMContext context(COruUString(u"world"), nullptr);
    context.outputPath = "/srv/out";
    context.outputUrl = "http://maps/out";
    context.imageType = "png24";
    VMProperties p(&context, false);
    COruUString file, url;
    p.createOutputFileName_Map(file, url);
    // Searching backwards from position 0 can match only there, which makes this a test for the
    // prefix; the counter's digits after it vary from run to run.
    EXPECT_EQ(file.toUTF8().rfind("/srv/out/world_", 0), 0u) << file.toUTF8();
    EXPECT_EQ(url.toUTF8().rfind("http://maps/out/world_", 0), 0u) << url.toUTF8();
    // The path is plain ASCII, so its length in UTF-16 units also counts the bytes of the UTF-8
    // text.
    EXPECT_EQ(file.toUTF8().substr(file.length() - 4), ".png");
    // Only some types are mapped: png8 loses its digit and jpeg becomes jpg. The others are
    // appended as written, so PNG keeps its capitals.
    struct Ext {
        const char16_t* type;
        const char* ending;
    } exts[] = {
        {u"png8", ".png"}, {u"jpeg", ".jpg"}, {u"gif", ".gif"}, {u"PNG", ".PNG"}, {u"bmp", ".bmp"}};
    for (const Ext& e : exts) {
        p.outputType = COruUString(e.type);
        COruUString n(u"x");
        p.addCorrectImageFileExtention(n);
        EXPECT_EQ(n.toUTF8(), std::string("x") + e.ending);
    }
    // A named output wins.
    p.outputFileName = "/tmp/mine.png";
    p.outputFileUrl = "http://maps/mine.png";
    p.createOutputFileName_Map(file, url);
    EXPECT_EQ(file, COruUString(u"/tmp/mine.png"));
    EXPECT_EQ(url, COruUString(u"http://maps/mine.png"));
}

// A forward slash takes precedence over a backslash: f/g\h.tif is cut after the slash and keeps
// g\h.tif. Backslashes divide folders when the path has no slash, and a separator in the first
// position is left in the name.
TEST(VMLayer, ARasterCatalogItemIsNamedWithoutItsFolders) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
    } cases[] = {{u"C:\\data\\scenes\\a.tif", u"a.tif"},
                 {u"tiles/2024/b.tif", u"b.tif"},
                 {u"/c.tif", u"/c.tif"},
                 {u"\\d.tif", u"\\d.tif"},
                 {u"e.tif", u"e.tif"},
                 {u"f/g\\h.tif", u"g\\h.tif"}};
    for (const Case& c : cases)
        EXPECT_EQ(VMLayer::rasterItemName(COruUString(c.path)), COruUString(c.name))
            << COruUString(c.path).toUTF8();
}

// Clauses are wrapped in parentheses before being joined, so an OR inside one cannot mix with the
// AND between them. Field lists come out in capitals, without empty entries or repeats, even when
// nothing is added. Spaces count in the comparison, so " NAME" is kept beside "NAME".
TEST(VMUtil, WhereClausesAndSubfieldsCombine) {
    struct Where {
        const char16_t* accumulated;
        const char16_t* clause;
        const char16_t* out;
    } wheres[] = {{u"", u"A = 1", u"( A = 1 )"},
                  {u"( A = 1 )", u"B = 2", u"( A = 1 ) AND ( B = 2 )"},
                  {u"( A = 1 )", u"", u"( A = 1 )"},
                  {u"", u"", u""}};
    for (const Where& w : wheres) {
        CComBSTR a, c;
        ustr2cbstr(COruUString(w.accumulated), a);
        ustr2cbstr(COruUString(w.clause), c);
        oruS_CombineWhereClauses(a, c);
        EXPECT_EQ(bstr2ustr(a).toUTF8(), COruUString(w.out).toUTF8());
    }
    struct Sub {
        const char16_t* accumulated;
        const char16_t* list;
        const char16_t* out;
    } subs[] = {{u"x,y", u"Y,z", u"X, Y, Z"},
                {u"", u"name,,area", u"NAME, AREA"},
                {u"NAME", u" NAME", u"NAME,  NAME"},
                {u"a,b", u"", u"A, B"}};
    for (const Sub& s : subs) {
        CComBSTR a, l;
        ustr2cbstr(COruUString(s.accumulated), a);
        ustr2cbstr(COruUString(s.list), l);
        oruS_CombineSubFields(a, l);
        EXPECT_EQ(bstr2ustr(a).toUTF8(), COruUString(s.out).toUTF8());
    }
}
