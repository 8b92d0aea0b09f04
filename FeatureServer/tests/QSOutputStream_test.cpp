// The XML FEATURES writer and the geometry text: the answer's fragments as
// the protocol writes them, escaping, counting, envelopes; and the fast
// number text against ICU's.

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "COruSpatialQueryImpl.h"
#include "COruVariant.h"
#include "FSOutputStream.h"
#include "FSRequest.h"
#include "FsTestKit.h"
#include "IOruFeatureClassCollection.h"
#include "IOruFeatureGeometry.h"
#include "OfsStreamReader.h"
#include "QSOutputStream.h"
#include "VxlEscape.h"
#include "XmlAnswer.h"
#include "xml_geom.h"

using namespace fstest;

namespace {

bool qsHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The locale need only live through the call; the caller owns the format and has to keep it as
// long as a writer uses it.
std::unique_ptr<icu::NumberFormat> qsNumberFormat(const char* locale = "en_US") {
    icu::Locale l(locale);
    return std::unique_ptr<icu::NumberFormat>(fsCreateNumberFormat(&l));
}

// qsFeature lists its values in this order, and the tests search for the attributes in the same
// order.
const std::vector<FieldSpec> kQsFields = {{"#ID#", IOruField::TYPE_ROWID},
                                          {"NAME", IOruField::TYPE_TEXT},
                                          {"POP", IOruField::TYPE_DOUBLE, 12, 2}};

// A null name makes a row with no value in NAME, and a null geometry a row without a shape.
TOruRef<IOruFeature> qsFeature(long id, const char* name, double pop, IOruFeatureGeometry* g) {
    return makeFeature(
        kQsFields,
        {new COruVariant(id), name ? new COruVariant(name) : nullptr, new COruVariant(pop)}, g);
}

// The outcome of one writer run, kept after the writer itself is gone. count is -1 when the search
// failed.
struct QsRun {
    std::string text;
    int count = 0;
    bool hasMore = false;
};

// Runs one whole answer over fc: defaults first, then setup, so that a test can override them,
// then the features and the closing. The query asks for all fields and has no other condition.
// setup may be empty of effect but must be callable.
QsRun qsRun(ListFeatureClass* fc, icu::NumberFormat* format,
            const std::function<void(QSOutputStream&)>& setup) {
    TOruRef<MemoryOutput> out(new MemoryOutput());
    TOruRef<COruSpatialQueryImpl> query(
        new COruSpatialQueryImpl(COruUString(u"#ALL#"), COruUString(), COruUString()));
    QsRun run;
    {
        // The scope ends the writer before the bytes are copied, so anything written on its
        // destruction would be part of the text too.
        QSOutputStream w(out.get(), 1);
        w.setFormatter(format);
        // These separators shape the compact coordinates: a blank between x and y, a semicolon
        // between points, as in 0.5 1;2 3.25.
        w.setSeparators(COruUString(u" "), COruUString(u";"));
        setup(w);
        run.count = w.writeFeatures(fc, query.get(), nullptr);
        run.hasMore = w.hasMore();
        // A failed search reports -1 and has no features to close around, so the closing with its
        // count is left out.
        if (run.count >= 0)
            w.writeClosing(run.count);
    }
    run.text = out->bytes;
    return run;
}

// The fixed head and tail of an answer, line ends included. Tests that compare a whole text put
// the variable part between the two, so a change in either shows up in several tests.
const char kOpening[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML version=\"1.1\">\r\n"
                        "<RESPONSE>\r\n<FEATURES>\r\n";
const char kClosing[] = "</FEATURES>\r\n</RESPONSE>\r\n</VELXML>\r\n";

} // namespace

// One class is written twice, once with fields as attributes and points as elements, once with an
// element per field and compact coordinates. The second feature has neither name nor geometry.
TEST(QSOutputStream, FeaturesInBothFieldFormats) {
    auto format = qsNumberFormat();
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    fc->add(TOruRef<IOruFeature>(
                qsFeature(1, "A <b> & \"c\"", 1234.5, makePolyline({{{0.5, 1}, {2, 3.25}}})))
                .get());
    fc->add(TOruRef<IOruFeature>(qsFeature(2, nullptr, 0.1, nullptr)).get());
    QsRun old = qsRun(fc.get(), format.get(), [](QSOutputStream& w) {
        w.setFlags(true, true, true, false, false, false, false);
    });
    EXPECT_EQ(old.count, 2);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(old.text.rfind(kOpening, 0), 0u) << old.text;
    // The envelope follows from the line's two points: 0.5 and 2 are the x range, 1 and 3.25 the y
    // range.
    EXPECT_TRUE(qsHas(
        old.text, "<FEATURE>\r\n<ENVELOPE minx=\"0.5\" miny=\"1\" maxx=\"2\" maxy=\"3.25\"/>\r\n"))
        << old.text;
    // Every value is escaped, also without the request's escape switch.
    EXPECT_TRUE(qsHas(old.text, "<FIELDS #ID#=\"1\" NAME=\"A &lt;b&gt; &amp; &quot;c&quot;\" "
                                "POP=\"1234.5\" />\r\n"))
        << old.text;
    // A missing value keeps its attribute with an empty text, so each FIELDS element names the
    // same fields.
    EXPECT_TRUE(qsHas(old.text, "<FIELDS #ID#=\"2\" NAME=\"\" POP=\"0.1\" />\r\n")) << old.text;
    EXPECT_TRUE(qsHas(old.text, "<POLYLINE>\r\n<PATH>\r\n<POINT x=\"0.5\" y=\"1\"/>\r\n"
                                "<POINT x=\"2\" y=\"3.25\"/>\r\n</PATH>\r\n</POLYLINE>\r\n"))
        << old.text;
    // The count stands after the last feature and directly before the closing tags.
    EXPECT_TRUE(qsHas(old.text, "<FEATURECOUNT count=\"2\" hasmore=\"false\" />\r\n" +
                                    std::string(kClosing)));

    QsRun fresh = qsRun(fc.get(), format.get(), [](QSOutputStream& w) {
        w.setFlags(true, true, false, true, true, false, false);
        w.setNewFieldsFormat(true);
    });
    EXPECT_TRUE(qsHas(fresh.text, "<FIELDS>\r\n<FIELD name=\"#ID#\" value=\"1\" />\r\n"
                                  "<FIELD name=\"NAME\" value=\"A &lt;b&gt; &amp; "
                                  "&quot;c&quot;\" />\r\n"))
        << fresh.text;
    EXPECT_TRUE(qsHas(fresh.text, "<COORDS>0.5 1;2 3.25</COORDS>\r\n")) << fresh.text;
}

TEST(QSOutputStream, CharactersXmlCannotCarryAreReplaced) {
    // A dBASE text may hold control characters and a broken UTF-16 text an
    // unpaired surrogate: neither may reach the answer, which must stay one
    // well-formed document; tab and line ends travel as references.
    auto format = qsNumberFormat();
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    COruUString name(u"a\u0001b\u001Fc\tl\nm\u00E9\U0001F600x");
    name.append(static_cast<UChar>(0xD800));
    name.append(u"y\uFFFEz");
    // The field name carries a control character as well, since names go into attribute values
    // just as the texts do.
    std::vector<FieldSpec> fields = {{"#ID#", IOruField::TYPE_ROWID},
                                     {"N\x02", IOruField::TYPE_TEXT}};
    fc->add(TOruRef<IOruFeature>(
                makeFeature(fields, {new COruVariant(7L), new COruVariant(name)}, nullptr))
                .get());
    QsRun run = qsRun(fc.get(), format.get(), [](QSOutputStream& w) {
        w.setFlags(false, true, false, false, false, false, false);
        w.setNewFieldsFormat(true);
    });
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    // Four characters of the value are replaced: 1, 1F, the lone surrogate and FFFE. The accented
    // letter and the surrogate pair come through as UTF-8, and tab and line feed become &#9; and
    // &#10;.
    EXPECT_TRUE(qsHas(run.text, "<FIELD name=\"N" + r + "\" value=\"a" + r + "b" + r +
                                    "c&#9;l&#10;m\xC3\xA9\xF0\x9F\x98\x80x" + r + "y" + r +
                                    "z\" />"))
        << run.text;
}

// Text read as its ASCII bytes is escaped as the same text in UTF-16.
TEST(QSOutputStream, AsciiTextIsEscapedAsItsWideForm) {
    // Starts at 1 because the wide form below is built from a zero-terminated string, which a 0
    // would cut short.
    std::string all;
    for (int c = 1; c < 0x80; ++c)
        all += static_cast<char>(c);
    // The last text puts special characters side by side and at both ends, where a copy of the
    // plain runs between them has length zero.
    for (const std::string& text : {all, std::string("plain"), std::string("&&<<'\"x\">>")}) {
        std::string narrow, wide;
        qsAppendXmlAscii(text.data(), static_cast<int32_t>(text.size()), narrow);
        qsAppendXmlText(COruUString(text.c_str()), wide);
        EXPECT_EQ(narrow, wide);
    }
}

TEST(QSOutputStream, PolygonRingsAndHoles) {
    // The outer rings run clockwise and the hole counter-clockwise. In the text the hole is nested
    // in the RING element before it, while the third ring opens a RING of its own.
    auto format = qsNumberFormat();
    // Outer, hole, outer: the hole inside the first ring.
    TOruRef<IOruFeatureGeometry> g(makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                                                {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}},
                                                {{20, 0}, {20, 5}, {25, 5}, {20, 0}}}));
    XmlGeometry writer(format.get(), COruUString(u","), COruUString(u" "));
    std::string text;
    // The last argument chooses the form: true writes one COORDS text, false one POINT element per
    // point.
    writer.writeShape(g.get(), text, true);
    EXPECT_EQ(text, "<POLYGON>\r\n<RING>\r\n<COORDS>0,0 0,10 10,10 10,0 0,0</COORDS>\r\n"
                    "<HOLE>\r\n<COORDS>2,2 4,2 4,4 2,4 2,2</COORDS>\r\n</HOLE>\r\n</RING>\r\n"
                    "<RING>\r\n<COORDS>20,0 20,5 25,5 20,0</COORDS>\r\n</RING>\r\n</POLYGON>\r\n");
    // A one-point multipoint in compact form: no tuple separator.
    TOruRef<IOruFeatureGeometry> mp(makeMultiPoint({{1.5, -2}}));
    text.clear();
    writer.writeShape(mp.get(), text, true);
    EXPECT_EQ(text, "<MULTIPOINT>\r\n<COORDS>1.5,-2</COORDS>\r\n</MULTIPOINT>\r\n");
}

// Points written in one piece read as the elements and separators built
// number by number: short, long and non-ASCII separators, plain and
// localised numbers (which take ICU's road), numbers past the plain range.
TEST(QSOutputStream, PointsReadAsTheirNumbersAndSeparators) {
    // The five points mix short fractions, coordinates with many digits, a very small and a very
    // large number, both zeros and an ordinary pair.
    const std::vector<COruPt> pts = {{1.5, -2},
                                     {-6933442.281140454, 2313677.4595631603},
                                     {1e-30, 2e20},
                                     {0.0, -0.0},
                                     {123456.789, 46.438274}};
    TOruRef<IOruFeatureGeometry> mp(makeMultiPoint(pts));
    const struct {
        const char* locale;
        const char16_t *cs, *ts;
    } cases[] = {{"en_US", u",", u" "},
                 {"en_US", u"::", u"||"},
                 {"en_US", u"a long coordinate separator", u" and a long tuple one "},
                 {"en_US", u"\u00B7", u"\u2014"},
                 {"de_DE", u";", u" "},
                 {nullptr, u",", u" "}};
    for (const auto& c : cases) {
        auto format = c.locale ? qsNumberFormat(c.locale) : nullptr;
        const XmlNumberText numbers(format.get());
        const std::string cs = COruUString(c.cs).toUTF8(), ts = COruUString(c.ts).toUTF8();
        // The expected texts take their digits from XmlNumberText itself, so this test checks only
        // how numbers and separators are put together. The digits have their own tests further
        // down.
        std::string compact = "<MULTIPOINT>\r\n<COORDS>", full = "<MULTIPOINT>\r\n";
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // The tuple separator stands between points only: five points have four of them, with
            // none before the first or after the last.
            if (i > 0)
                compact += ts;
            numbers.append(pts[i].x, compact);
            compact += cs;
            numbers.append(pts[i].y, compact);
            full += "<POINT x=\"";
            numbers.append(pts[i].x, full);
            full += "\" y=\"";
            numbers.append(pts[i].y, full);
            full += "\"/>\r\n";
        }
        compact += "</COORDS>\r\n</MULTIPOINT>\r\n";
        full += "</MULTIPOINT>\r\n";
        XmlGeometry writer(format.get(), COruUString(c.cs), COruUString(c.ts));
        std::string text;
        writer.writeShape(mp.get(), text, true);
        EXPECT_EQ(text, compact) << (c.locale ? c.locale : "no format");
        text.clear();
        writer.writeShape(mp.get(), text, false);
        EXPECT_EQ(text, full) << (c.locale ? c.locale : "no format");
    }
}

TEST(QSOutputStream, CountsLimitsAndEnvelopes) {
    auto format = qsNumberFormat();
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    // Feature i lies at (i, -i), so every limit and envelope below can be worked out from the ids
    // alone.
    for (int i = 1; i <= 6; ++i)
        fc->add(TOruRef<IOruFeature>(qsFeature(i, "x", i, makeMultiPoint({{i * 1.0, -i * 1.0}})))
                    .get());
    fc->add(TOruRef<IOruFeature>(qsFeature(7, "none", 7, nullptr)).get());
    // Limit 0: opening, count 0, closing.
    QsRun zero = qsRun(fc.get(), format.get(), [](QSOutputStream& w) { w.setLimits(0, 0); });
    // The whole text is compared, which also shows that a limit of 0 reports no more features
    // although seven are there.
    EXPECT_EQ(zero.text, std::string(kOpening) +
                             "<FEATURECOUNT count=\"0\" hasmore=\"false\" />\r\n" + kClosing);
    // A limit with more left over.
    QsRun limited = qsRun(fc.get(), format.get(), [](QSOutputStream& w) { w.setLimits(2, 3); });
    // setLimits(2, 3) starts at the third feature and writes two, so ids 3 and 4 appear. 5 to 7
    // are left over, which makes hasmore true.
    EXPECT_EQ(limited.count, 2);
    EXPECT_TRUE(limited.hasMore);
    EXPECT_TRUE(qsHas(limited.text, "#ID#=\"3\"")) << limited.text;
    EXPECT_TRUE(qsHas(limited.text, "#ID#=\"4\""));
    EXPECT_FALSE(qsHas(limited.text, "#ID#=\"5\""));
    EXPECT_TRUE(qsHas(limited.text, "hasmore=\"true\""));
    // Count only without a global envelope: the table's count, no FEATURE.
    QsRun counted = qsRun(fc.get(), format.get(), [](QSOutputStream& w) {
        // The last two flags are count only and global envelope; the next run sets both.
        w.setFlags(true, true, false, false, false, true, false);
    });
    EXPECT_EQ(counted.count, 7);
    EXPECT_FALSE(qsHas(counted.text, "<FEATURE>"));
    // Three runs have been made so far and only the limited one searched: neither a limit of 0 nor
    // a bare count needs a cursor.
    EXPECT_EQ(fc->searches, 1);
    // Count only with a global envelope: the features are walked.
    QsRun global = qsRun(fc.get(), format.get(), [](QSOutputStream& w) {
        w.setFlags(true, true, false, false, false, true, true);
    });
    EXPECT_EQ(global.count, 7);
    EXPECT_FALSE(qsHas(global.text, "<FEATURE>"));
    // The union of the points (1, -1) to (6, -6) is x 1 to 6 and y -6 to -1. Feature 7 has no
    // geometry: it counts but adds nothing to the envelope, which stands after the count.
    EXPECT_TRUE(qsHas(global.text, "hasmore=\"false\" />\r\n<ENVELOPE minx=\"1\" miny=\"-6\" "
                                   "maxx=\"6\" maxy=\"-1\"/>\r\n</FEATURES>"))
        << global.text;
    // Nothing to write per feature: still counted.
    QsRun bare = qsRun(fc.get(), format.get(), [](QSOutputStream& w) {
        w.setFlags(false, false, false, false, false, false, false);
    });
    // The count must not depend on whether a feature produced any text.
    EXPECT_EQ(bare.count, 7);
    EXPECT_FALSE(qsHas(bare.text, "<FEATURE>"));
    // A global envelope over features without geometry is not written.
    TOruRef<ListFeatureClass> empty(new ListFeatureClass());
    empty->add(TOruRef<IOruFeature>(qsFeature(1, "a", 1, nullptr)).get());
    QsRun noEnvelope = qsRun(empty.get(), format.get(), [](QSOutputStream& w) {
        w.setFlags(true, true, false, false, false, false, true);
    });
    // With no geometry there is no range to report, and the search is for the bare tag, so an
    // envelope with any numbers would fail the test.
    EXPECT_FALSE(qsHas(noEnvelope.text, "<ENVELOPE")) << noEnvelope.text;
}

TEST(QSOutputStream, ValuesWithoutAFormatterAndFailedSearches) {
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    // The blanks round the name show whether the writer trims: with 0 as its second argument they
    // have to survive.
    fc->add(TOruRef<IOruFeature>(qsFeature(1, "  a  ", 2.5, nullptr)).get());
    TOruRef<MemoryOutput> out(new MemoryOutput());
    TOruRef<COruSpatialQueryImpl> query(
        new COruSpatialQueryImpl(COruUString(u"#ALL#"), COruUString(), COruUString()));
    {
        QSOutputStream keep(out.get(), 0);
        keep.writeFeatures(fc.get(), query.get(), nullptr);
    }
    // The plain text form of the value kinds, right-aligned in 15 places.
    EXPECT_TRUE(qsHas(out->bytes, "#ID#=\"              1\" NAME=\"  a  \"")) << out->bytes;
    // A failed search writes nothing and keeps the source's text.
    fc->failSearch = true;
    TOruRef<MemoryOutput> failed(new MemoryOutput());
    QSOutputStream w(failed.get(), 1);
    // The output stays empty, without even the opening, so a caller can still send a different
    // answer in its place.
    EXPECT_EQ(w.writeFeatures(fc.get(), query.get(), nullptr), -1);
    EXPECT_TRUE(failed->bytes.empty());
    EXPECT_EQ(w.getError().toUTF8(), "the data went away");
    // An error after the opening closes the answer around it.
    TOruRef<MemoryOutput> partial(new MemoryOutput());
    QSOutputStream p(partial.get(), 1);
    // Called by hand to bring the writer into the state of an answer already begun. writeFailure
    // then has to close FEATURES before it writes the error, or the document would not be well
    // formed.
    p.writeOpening();
    p.writeFailure(COruUString(u"broken <here>"));
    EXPECT_EQ(partial->bytes, std::string(kOpening) +
                                  "</FEATURES>\r\n<ERROR>broken &lt;here&gt;</ERROR>\r\n"
                                  "</RESPONSE>\r\n</VELXML>\r\n");
}

// A whole number's value is its plain text form, right-aligned in 15
// places or trimmed as asked, for the ends of both ranges and between.
TEST(QSOutputStream, WholeNumbersAreTheirPlainTextForm) {
    const std::vector<FieldSpec> fields = {{"L", IOruField::TYPE_INTEGER},
                                           {"S", IOruField::TYPE_SMALLINT}};
    // The smallest value is written as a subtraction because 2147483648 alone does not fit a
    // 32-bit long. Both arrays hold nine values, and the loop takes its length from this one, so
    // they must grow together.
    const long longs[] = {0, 1, -1, 9, 10, -10, 123456789, 2147483647L, -2147483647L - 1};
    const short shorts[] = {0, 7, -7, 32767, -32768, 1000, -999, 5, 42};
    TOruRef<MemoryOutput> out[2] = {TOruRef<MemoryOutput>(new MemoryOutput()),
                                    TOruRef<MemoryOutput>(new MemoryOutput())};
    TOruRef<COruSpatialQueryImpl> query(
        new COruSpatialQueryImpl(COruUString(u"#ALL#"), COruUString(), COruUString()));
    // trim serves as index of the output, as the switch for the expected text and as the writer's
    // second argument: 0 keeps the padding, 1 removes it.
    for (int trim = 0; trim < 2; ++trim) {
        TOruRef<ListFeatureClass> fc(new ListFeatureClass());
        std::string expected;
        for (std::size_t i = 0; i < std::size(longs); ++i) {
            TOruRef<COruVariant> l(new COruVariant(longs[i])), s(new COruVariant(shorts[i]));
            // toString is the yardstick. The texts are made here because take gives the variants
            // away to the feature further down.
            COruUString lt = l->toString(), st = s->toString();
            if (trim) {
                lt.trim();
                st.trim();
            }
            expected += "L=\"" + lt.toUTF8() + "\" S=\"" + st.toUTF8() + "\" ";
            fc->add(TOruRef<IOruFeature>(makeFeature(fields, {l.take(), s.take()}, nullptr)).get());
        }
        {
            QSOutputStream w(out[trim].get(), trim);
            EXPECT_EQ(w.writeFeatures(fc.get(), query.get(), nullptr),
                      static_cast<int>(std::size(longs)));
        }
        std::string got;
        // Cuts each feature's attributes out of the answer, from L up to the closing slash. The
        // blank before the slash belongs to the piece, which is why each expected piece ends in a
        // blank.
        for (std::size_t at = out[trim]->bytes.find("L=\""); at != std::string::npos;
             at = out[trim]->bytes.find("L=\"", at + 1)) {
            const std::size_t end = out[trim]->bytes.find("/>", at);
            got += out[trim]->bytes.substr(at, end - at);
        }
        EXPECT_EQ(got, expected) << out[trim]->bytes;
    }
}

// Each number must read exactly as ICU's own format writes it, whichever way the fast text takes.
// The locales differ in their number symbols, as with the decimal comma of de_DE.
TEST(XmlNumberText, TheFastTextIsIcusText) {
    for (const char* locale : {"en_US", "de_DE", "fr_FR", "ar_EG", "en"}) {
        auto format = qsNumberFormat(locale);
        ASSERT_TRUE(format) << locale;
        XmlNumberText fast(format.get());
        // A fixed seed gives the same numbers on each run with the same library, so a failure can
        // be repeated.
        std::mt19937_64 random(11);
        // Picked by hand: both zeros, values on either side of large and small powers of ten,
        // repeating fractions, and the smallest and nearly the largest double.
        std::vector<double> values = {0.0,      -0.0,   1.0,     -1.0,    0.1,
                                      1e-5,     1e-7,   1e-24,   1e-26,   123.456,
                                      -179.999, 1e14,   9.99e14, 1.5e15,  1e22,
                                      1e300,    5e-324, 2.0 / 3, 1.0 / 3, 12345678.901234567};
        std::uniform_real_distribution<double> coordinate(-20037508.0, 20037508.0);
        std::uniform_int_distribution<int> exponent(-30, 20);
        for (int i = 0; i < 3000; ++i) {
            values.push_back(coordinate(random));
            // Scales a value of about -1 to 1 by a power of two from -30 to 20, giving sizes from
            // under a billionth to about a million.
            values.push_back(std::ldexp(coordinate(random) / 2e7, exponent(random)));
        }
        for (double v : values) {
            std::string mine;
            fast.append(v, mine);
            icu::UnicodeString icuText;
            format->format(v, icuText);
            std::string expected;
            icuText.toUTF8String(expected);
            // ASSERT ends the test at the first difference, where EXPECT could report thousands.
            ASSERT_EQ(mine, expected) << locale << " " << v;
        }
    }
}

// Without a format the plain numbers are the standard library's shortest
// fixed text, byte for byte: coordinates, whole numbers, tiny and
// near-limit values, and random bit patterns in the plain range.
TEST(XmlNumberText, ThePlainTextIsToCharsFixed) {
    XmlNumberText plain(nullptr);
    // Includes values with the most digits a double needs, such as 0.30000000000000004, and
    // several just below 1e15, the bound the random part uses as well.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  0.5,
                                  99.0,
                                  -99.0,
                                  100.0,
                                  1e14,
                                  9.99e14,
                                  1e-4,
                                  1e-10,
                                  1.5e-20,
                                  2.0 / 3,
                                  -1.0 / 3,
                                  1e15 - 1,
                                  999999999999999.9,
                                  12345678.901234567,
                                  -6933442.28114045,
                                  46.438274,
                                  -110.392312,
                                  0.30000000000000004};
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> coordinate(-20037508.0, 20037508.0);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(coordinate(random));
        double v = 0.0;
        const uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        // Random bits can form any double. Only sizes between 1e-8 and 1e15 are kept; infinities
        // fail the first comparison and NaN fails both, so neither gets through.
        if (std::fabs(v) < 1e15 && std::fabs(v) > 1e-8)
            values.push_back(v);
    }
    for (double v : values) {
        std::string mine;
        plain.append(v, mine);
        char expected[400];
        const auto done =
            std::to_chars(expected, expected + sizeof expected, v, std::chars_format::fixed);
        // to_chars writes no terminating zero, so the text is built from the range that ends at
        // done.ptr.
        ASSERT_EQ(mine, std::string(expected, done.ptr)) << v;
    }
}

// The answer's one-pass escape writes what vxlXmlText writes.
TEST(QSOutputStream, ValuesAreEscapedAsVxlXmlTextEscapes) {
    const std::u16string cases[] = {u"",
                                    u"plain ASCII text",
                                    u"a & b < c > d \"e\" 'f'",
                                    u"tab\there\nnew\rline",
                                    u"\u0001control\u001Fbytes",
                                    u"\u00E9t\u00E9 \u4E2D\u6587 \u20AC",
                                    u"pair \U0001F600 kept",
                                    u"lone \xD83D lead",
                                    u"lone \xDE00 trail",
                                    u"\xDE00\xD83D reversed",
                                    u"\uFFFE\uFFFF not characters",
                                    u"&amp; already"};
    for (const std::u16string& c : cases) {
        const COruUString text(c.data(), static_cast<int32_t>(c.size()));
        // Text already in the buffer must survive: the function appends and does not start afresh.
        std::string mine = "kept:";
        qsAppendXmlText(text, mine);
        // The expected text comes from vxlXmlText, so a change to one escape has to be made in the
        // other too.
        EXPECT_EQ(mine, "kept:" + vxlXmlText(text));
    }
}

namespace {

// The feature classes of a partitioned layer.
class QsPartitions : public TOruObject<IOruFeatureClassCollection>, public COruAllocated {
  public:
    // Gives out the class with a reference added, which the caller must release. An index outside
    // the list gives null.
    IOruFeatureClass* get(int i) const override {
        return i >= 0 && i < getCount() ? oruWithRef(classes[static_cast<std::size_t>(i)].get())
                                        : nullptr;
    }
    int getCount() const override { return static_cast<int>(classes.size()); }
    std::vector<TOruRef<IOruFeatureClass>> classes; // null: an empty slot
};

// Builds three partitions with 1, 2 and 3 features, six in all, with ids 10 * p + i: 0, then 10
// and 11, then 20 to 22. With failSecond the middle one fails its search, after the first has
// already had its turn.
TOruRef<QsPartitions> qsPartitions(bool failSecond) {
    TOruRef<QsPartitions> parts(new QsPartitions());
    for (int p = 0; p < 3; ++p) {
        TOruRef<ListFeatureClass> fc(new ListFeatureClass());
        for (int i = 0; i < p + 1; ++i)
            fc->add(TOruRef<IOruFeature>(qsFeature(10 * p + i, "part", 1.0,
                                                   makeMultiPoint({{double(p), double(i)}})))
                        .get());
        fc->failSearch = failSecond && p == 1;
        parts->classes.emplace_back(fc.take());
        // An empty slot behind the first partition makes four slots for three classes; it must be
        // passed over without ending the walk.
        if (p == 0)
            parts->classes.emplace_back();
    }
    return parts;
}

} // namespace

// A partitioned layer answers with one answer: the features of every
// partition after one opening (XML) or one row header (binary), the count
// their sum; a partition whose search fails fails the whole request.
TEST(QSOutputStream, PartitionsMakeOneAnswer) {
    auto format = qsNumberFormat();
    TOruRef<COruSpatialQueryImpl> query(
        new COruSpatialQueryImpl(COruUString(u"#ALL#"), COruUString(), COruUString()));
    // One request serves all three blocks, so nothing of an earlier collection may linger in it.
    FSRequest request(nullptr, nullptr, 1);
    {
        TOruRef<MemoryOutput> out(new MemoryOutput());
        QSOutputStream w(out.get(), 1);
        w.setFormatter(format.get());
        w.setFlags(true, true, false, false, false, false, false);
        w.setNewFieldsFormat(true);
        // take hands the collection over, which is why each block builds a new one.
        const int count = request.writeClassCollection(qsPartitions(false).take(), query.get(), &w);
        EXPECT_EQ(count, 6);
        w.writeClosing(count);
        const xmlanswer::Answer x = xmlanswer::parse(out->bytes);
        EXPECT_TRUE(x.wellFormed) << out->bytes;
        EXPECT_EQ(x.features.size(), 6u);
        EXPECT_EQ(x.count, 6);
        // The first and the last match are the same, so the opening was written once and not again
        // for each partition.
        EXPECT_EQ(out->bytes.find("<FEATURES>"), out->bytes.rfind("<FEATURES>"));
    }
    {
        TOruRef<MemoryOutput> out(new MemoryOutput());
        TOruRef<COfsOutputStream> w(new COfsOutputStream(out.get(), 0, 300000, 1, false, false));
        // The binary writer needs this order: begin, accuracy, features, end. The end marker
        // checked below comes only with endStream.
        w->beginStream();
        w->setAccuracy(1e-16);
        const int count =
            request.writeClassCollection(qsPartitions(false).take(), query.get(), w.get());
        EXPECT_EQ(count, 6);
        w->endStream();
        ofsread::Stream s;
        std::string problem;
        ASSERT_TRUE(ofsread::decode(out->bytes, s, problem)) << problem;
        EXPECT_TRUE(s.ended);
        // ASSERT, not EXPECT, because the next line follows the pointer value returns, which is
        // null for a feature that is not there.
        ASSERT_EQ(s.features.size(), 6u);
        // The sixth feature is the last of the third partition, 10 * 2 + 2, so the partitions'
        // order is kept as well.
        EXPECT_EQ(s.value(5, "#ID#")->integer, 22);
    }
    {
        TOruRef<MemoryOutput> out(new MemoryOutput());
        QSOutputStream w(out.get(), 1);
        w.setFormatter(format.get());
        // The first partition's feature does not save the request: the result is -1 instead of a
        // partial count, and the writer keeps the failing source's text.
        EXPECT_EQ(request.writeClassCollection(qsPartitions(true).take(), query.get(), &w), -1);
        EXPECT_EQ(w.getError().toUTF8(), "the data went away");
    }
}
