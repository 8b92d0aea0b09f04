// Map properties and extents: the PROPERTIES element read into a request's
// map description, extents adjusted, grown, joined and carried between
// coordinate systems, colours and coordinate systems from request texts.

#include <cmath>

#include "COruCoordSys.h"
#include "COruEnvelopeImpl.h"
#include "ColorParser.h"
#include "CoordSysParser.h"
#include "Extent.h"
#include "IVxlCoordSys.h"
#include "IVxlProperties.h"
#include "ModelTestKit.h"
#include "OruTestText.h"
#include "Properties.h"

using namespace modeltest;

namespace {

// Fixture that feeds the inner text of PROPERTIES through the real XML parser and then into a
// fresh Properties. The display comes from ModelTest's SetUp and the parsed documents stay with
// that fixture, so a test only has to hold the Properties it gets back.
class PropertiesTest : public ModelTest {
  protected:
    // A new Properties read from the inner text of PROPERTIES; the result
    // of parse in `ok`.
    TOruRef<Properties> read(const std::string& inner, int& ok) {
        TOruRef<IVxlProperties> element = properties(inner);
        TOruRef<Properties> p(new Properties());
        // Three outcomes are kept apart: 1 for accepted settings, 0 for settings that Properties
        // refuses, and -1 when the text gave no PROPERTIES element at all. In the last case parse
        // is not called and p still holds its initial state.
        ok = element ? p->parse(*display.get(), element.get(), 1) : -1;
        return p;
    }
};

// The result of setCoordSysID is not looked at here, so an id that names nothing shows up only in
// the expectations of the calling test.
TOruRef<IOruCoordSys> csById(int id) {
    TOruRef<COruCoordSys> cs(new COruCoordSys());
    cs->setCoordSysID(id);
    // take() moves the reference out of cs, so the returned reference to the base type carries it
    // on and cs has nothing left to release.
    return TOruRef<IOruCoordSys>(cs.take());
}

// Each case sets one or two attributes and leaves the rest out, which is not an error in itself.
// The two dpi cases place the lower limit: 0.5 is refused, while 1 is accepted.
TEST_F(PropertiesTest, ImageSizesAreCheckedAndTheErrorTextNamesTheCause) {
    struct Case {
        const char* size;
        int ok;
        const char* key;
    } cases[] = {
        {"<IMAGESIZE width=\"0\" height=\"10\" />", 0, "msgMS_IMAGESIZE_BADWIDTH"},
        {"<IMAGESIZE width=\"10\" height=\"-1\" />", 0, "msgMS_IMAGESIZE_BADHEIGHT"},
        {"<IMAGESIZE dpi=\"0.5\" />", 0, "msgMS_IMAGESIZE_BADDPI"},
        {"<IMAGESIZE dpi=\"1\" />", 1, nullptr},
        {"<IMAGESIZE printwidth=\"0\" />", 0, "msgMS_IMAGESIZE_BADPRINTWIDTH"},
        {"<IMAGESIZE printheight=\"-5\" />", 0, "msgMS_IMAGESIZE_BADPRINTHEIGHT"},
    };
    for (const Case& c : cases) {
        // The log runs on through the whole test. Emptying it for each case makes the count below
        // speak of this case alone.
        clearLogged();
        int ok = 0;
        TOruRef<Properties> p(read(c.size, ok));
        EXPECT_EQ(ok, c.ok) << c.size;
        if (c.key) {
            // rfind with start position 0 can match only at the very beginning, so the result is 0
            // or npos. The error text has to start with the key, and what follows the key is left
            // open.
            EXPECT_EQ(utf8(p->getErrorText()).rfind(c.key, 0), 0u) << c.size;
            EXPECT_EQ(countLogged(c.key), 1) << c.size;
        } else {
            EXPECT_TRUE(p->getErrorText().isEmpty()) << c.size;
        }
    }
}

// One print size is enough to make the map one for printing. The missing printheight is filled
// from the screen height of 250, while printwidth keeps its own 1000 beside a screen width of 500.
// The layer image is 1000 wide, as the print width is, and not 500.
TEST_F(PropertiesTest, PrintSizesFollowTheScreenUnlessGiven) {
    int ok = 0;
    TOruRef<Properties> p(read("<IMAGESIZE width=\"500\" height=\"250\" dpi=\"192\" "
                               "printwidth=\"1000\" scalesymbols=\"true\" />",
                               ok));
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(p->getScreenWidth(), 500);
    EXPECT_EQ(p->getScreenHeight(), 250);
    EXPECT_EQ(p->getPrintWidth(), 1000);
    EXPECT_EQ(p->getPrintHeight(), 250);
    EXPECT_EQ(p->isPrintSizesSet(), 1);
    EXPECT_EQ(p->isMapForPrinting(), 1);
    EXPECT_DOUBLE_EQ(p->getDPI(), 192.0);
    EXPECT_DOUBLE_EQ(p->getLayerImageWidth(), 1000.0);
}

// A request without ENVELOPE is accepted. Code that uses the extent or its polygon must therefore
// be ready for null, and code that divides by the pixel size must be ready for 0.
TEST_F(PropertiesTest, WithoutEnvelopeThereIsNoExtent) {
    int ok = 0;
    TOruRef<Properties> p(read("<IMAGESIZE width=\"400\" height=\"300\" />", ok));
    ASSERT_EQ(ok, 1);
    TOruRef<Extent> e(p->getExtent());
    EXPECT_FALSE(e);
    TOruRef<IOruGeometry> polygon(p->getEnvelopePolygon());
    EXPECT_FALSE(polygon);
    EXPECT_DOUBLE_EQ(p->getPixelSize(), 0.0);
}

// The side that is too short for the image grows around the centre, so the requested rectangle
// stays inside the result. In the first case 100 by 50 meets a square image: the height becomes
// 100 around y = 25, which gives y from -25 to 75. In the second the width becomes 100 * 400 / 300
// = 133.33 around x = 50.
TEST_F(PropertiesTest, TheExtentTakesTheImageAspect) {
    struct Case {
        const char* inner;
        double w, h, cx, cy;
    } cases[] = {
        {"<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"100\" maxy=\"50\" />"
         "<IMAGESIZE width=\"400\" height=\"400\" />",
         100, 100, 50, 25},
        {"<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"100\" maxy=\"100\" />"
         "<IMAGESIZE width=\"400\" height=\"300\" />",
         400.0 / 3.0, 100, 50, 50},
        // reaspect="false" keeps the rectangle as it is.
        {"<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"100\" maxy=\"100\" reaspect=\"false\" />"
         "<IMAGESIZE width=\"400\" height=\"300\" />",
         100, 100, 50, 50},
    };
    for (const Case& c : cases) {
        int ok = 0;
        TOruRef<Properties> p(read(c.inner, ok));
        ASSERT_EQ(ok, 1) << c.inner;
        TOruRef<Extent> e(p->getExtent());
        ASSERT_TRUE(e) << c.inner;
        EXPECT_NEAR(e->maxx - e->minx, c.w, 1e-9) << c.inner;
        EXPECT_NEAR(e->maxy - e->miny, c.h, 1e-9) << c.inner;
        EXPECT_NEAR((e->maxx + e->minx) / 2, c.cx, 1e-9) << c.inner;
        EXPECT_NEAR((e->maxy + e->miny) / 2, c.cy, 1e-9) << c.inner;
        // The pixel size is measured across the width: 100 / 400 = 0.25 in the first case and
        // 133.33 / 400 = 0.3333 in the second. With reaspect="false" it stays 0.25, although a
        // pixel then covers 100 / 300 units in height.
        EXPECT_NEAR(p->getPixelSize(), c.w / 400.0, 1e-12) << c.inner;
    }
}

// No print size is given, so the limit is the screen size of 400 by 300. One unsuitable side
// replaces both: "thin" fails by its width of 1 and "wide" by its width of 800, and each loses its
// valid height of 100 as well. The fraction of 100.9 is cut off.
TEST_F(PropertiesTest, SeparateLayersAreHeldToThePrintSizeWithOneWarningEach) {
    int ok = 0;
    TOruRef<Properties> p(
        read("<IMAGESIZE width=\"400\" height=\"300\" />"
             "<DRAW map=\"false\"><SEPARATELAYER id=\"thin\" width=\"1\" height=\"100\" />"
             "<SEPARATELAYER id=\"wide\" width=\"800\" height=\"100\" />"
             "<SEPARATELAYER id=\"fits\" width=\"100.9\" height=\"50\" /></DRAW>",
             ok));
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(p->getDrawMap(), 0);
    ASSERT_EQ(p->getSeparateLayerCount(), 3);
    const Properties::SeparateLayer* thin = p->getSeparateLayer(0);
    const Properties::SeparateLayer* wide = p->getSeparateLayer(1);
    const Properties::SeparateLayer* fits = p->getSeparateLayer(2);
    EXPECT_EQ(thin->width, 400);
    EXPECT_EQ(thin->height, 300);
    EXPECT_EQ(wide->width, 400);
    EXPECT_EQ(wide->height, 300);
    EXPECT_EQ(fits->width, 100);
    EXPECT_EQ(fits->height, 50);
    // The two warnings belong to "thin" and "wide". Cutting 100.9 down to 100 for "fits" is done
    // without a message.
    EXPECT_EQ(countLogged("msgMS_W_SEPARATELAYERTRUNCATED"), 2);
    // With three layers the valid indexes are 0 to 2. An index equal to the count and a negative
    // one both give null.
    EXPECT_EQ(p->getSeparateLayer(3), nullptr);
    EXPECT_EQ(p->getSeparateLayer(-1), nullptr);
}

// A word or a number is accepted as the mode. "true" and a negative number both lead to the
// default of 64, a positive number is taken as it is, and text that is neither switches
// generalization off just as "false" does.
TEST_F(PropertiesTest, ImageGeneralizationModes) {
    struct Case {
        const char* mode;
        double value;
    } cases[] = {{"true", 64}, {"false", 0}, {"-3", 64}, {"12.5", 12.5}, {"abc", 0}};
    for (const Case& c : cases) {
        int ok = 0;
        TOruRef<Properties> p(read(std::string("<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"400\" "
                                               "maxy=\"300\" /><IMAGEGENERALIZATION mode=\"") +
                                       c.mode + "\" />",
                                   ok));
        ASSERT_EQ(ok, 1);
        EXPECT_DOUBLE_EQ(p->getImageGeneralization(), c.value) << c.mode;
        // Zero means off and has an accuracy of 0, so it is checked apart from the reciprocal,
        // which would divide by zero. For this envelope the others follow 1 / value: 12.5 gives
        // 0.08 and 64 gives 0.015625.
        if (c.value == 0)
            EXPECT_DOUBLE_EQ(p->getAccuracy(), 0.0) << c.mode;
        else
            EXPECT_DOUBLE_EQ(p->getAccuracy(), 1.0 / c.value) << c.mode;
    }
}

TEST_F(PropertiesTest, EqualCoordinateSystemsKeepTheExtentAsTheProjectedOne) {
    int ok = 0;
    TOruRef<Properties> p(read("<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"100\" maxy=\"50\" />"
                               "<IMAGESIZE width=\"400\" height=\"400\" />"
                               "<FEATURECOORDSYS id=\"4326\" /><FILTERCOORDSYS id=\"4326\" />",
                               ok));
    ASSERT_EQ(ok, 1);
    TOruRef<Extent> e(p->getExtent());
    TOruRef<Extent> pe(p->getProjectedExtent());
    // The pointers are compared, not the coordinates: with equal systems no second Extent is made.
    // Code that changes the projected extent in place would change the map's own extent too.
    EXPECT_EQ(e.get(), pe.get());
    EXPECT_EQ(p->hasCoordSys(), 1);
}

// The envelope is a square in degrees, but its projection is taller than wide. The image aspect is
// therefore applied to the projected rectangle, and the x range expected here is wider than the
// 1113194.9 that 10 degrees of longitude give.
TEST_F(PropertiesTest, AFilterExtentIsCarriedIntoTheFeatureSystem) {
    int ok = 0;
    TOruRef<Properties> p(read("<ENVELOPE minx=\"-10\" miny=\"-10\" maxx=\"10\" maxy=\"10\" />"
                               "<IMAGESIZE width=\"400\" height=\"400\" />"
                               "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"4326\" />",
                               ok));
    ASSERT_EQ(ok, 1);
    TOruRef<Extent> pe(p->getProjectedExtent());
    ASSERT_TRUE(pe);
    // 10 degrees of longitude on the sphere of web Mercator.
    // 10 degrees of latitude are a little longer in Mercator than 10 of
    // longitude: the square image widens the x range around 0.
    EXPECT_NEAR(pe->maxy, 1118889.97, 1.0);
    EXPECT_NEAR(pe->miny, -1118889.97, 1.0);
    EXPECT_NEAR(pe->maxx, 1118889.97, 1.0);
    EXPECT_NEAR(pe->maxy - pe->miny, pe->maxx - pe->minx, 1e-6); // square image
    // The extent in the filter system again, from the projected polygon.
    TOruRef<IOruCoordSys> wgs(csById(4326));
    // This overload takes the target system and starts from the widened rectangle, so the original
    // envelope does not come back unchanged. The latitudes return to 10, while the longitude
    // becomes 10 * 1118889.97 / 1113194.9 = 10.0512.
    TOruRef<Extent> back(p->getProjectedExtent(wgs.get()));
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->miny, -10, 1e-6);
    EXPECT_NEAR(back->maxy, 10, 1e-6);
    EXPECT_NEAR(back->maxx, 10.0512, 1e-3);
}

// An unknown id does not make the parse fail, so ok alone does not tell whether a system was
// found. hasCoordSys has to be asked.
TEST_F(PropertiesTest, ACoordinateSystemThatNamesNothingIsNotKept) {
    int ok = 0;
    TOruRef<Properties> p(read("<FEATURECOORDSYS id=\"999999\" />", ok));
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(p->hasCoordSys(), 0);
}

TEST_F(PropertiesTest, CloneCopiesSettingsAndSharesTheExtent) {
    int ok = 0;
    TOruRef<Properties> p(
        read("<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"100\" maxy=\"100\" />"
             "<IMAGESIZE width=\"300\" height=\"300\" dpi=\"120\" />"
             "<BACKGROUND color=\"1,2,3\" transcolor=\"4,5,6\" />"
             "<DRAW map=\"true\"><SEPARATELAYER id=\"a\" width=\"10\" height=\"10\" /></DRAW>",
             ok));
    ASSERT_EQ(ok, 1);
    // Set after the parse and absent from the request text, so the 7 can reach the copy only if
    // clone takes the current state.
    p->setImageFeatureLimit(7);
    TOruRef<Properties> copy(static_cast<Properties*>(p->clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getRefCount(), 1);
    EXPECT_EQ(copy->getScreenWidth(), 300);
    EXPECT_DOUBLE_EQ(copy->getDPI(), 120.0);
    EXPECT_EQ(copy->hasBackground(), 1);
    EXPECT_EQ(copy->getBackgroundColor(), GColor(1, 2, 3));
    EXPECT_EQ(copy->getTransColor(), GColor(4, 5, 6));
    EXPECT_EQ(copy->getImageFeatureLimit(), 7);
    ASSERT_EQ(copy->getSeparateLayerCount(), 1);
    EXPECT_EQ(utf8(copy->getSeparateLayer(0)->id), "a");
    TOruRef<Extent> a(p->getExtent()), b(copy->getExtent());
    // Both maps point to the same Extent object. A change made to it in place through one of them
    // is seen through the other.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_DOUBLE_EQ(copy->getPixelSize(), p->getPixelSize());
}

TEST(ExtentTest, GrowOverlapAndUnion) {
    TOruRef<Extent> e(new Extent(0, 0, 10, 20));
    // The factor is for the whole size, and half of it goes to each side: 10 * 0.1 / 2 = 0.5 in x
    // and 20 * 0.1 / 2 = 1 in y. The result is 11 by 22 around the same centre.
    e->grow(0.1);
    EXPECT_DOUBLE_EQ(e->minx, -0.5);
    EXPECT_DOUBLE_EQ(e->maxx, 10.5);
    EXPECT_DOUBLE_EQ(e->miny, -1);
    EXPECT_DOUBLE_EQ(e->maxy, 21);

    TOruRef<Extent> a(new Extent(0, 0, 10, 10));
    TOruRef<Extent> touching(new Extent(10, 10, 20, 20));
    TOruRef<Extent> apart(new Extent(10.5, 0, 20, 10));
    // The borders belong to the rectangles, so a single common corner at (10, 10) counts as
    // overlap. The other rectangle shares the whole y range, yet the gap of 0.5 in x is enough to
    // keep it apart.
    EXPECT_EQ(a->overlaps(touching.get()), 1);
    EXPECT_EQ(a->overlaps(apart.get()), 0);

    // The union covers both rectangles (not their common part).
    TOruRef<Extent> other(new Extent(5, -5, 30, 8));
    // Each side takes the outer value of the two: 0 and -5 for the minima, 30 and 10 for the
    // maxima. The common part would have been 5 to 10 by 0 to 8. The result is an object of its
    // own, and a is used again below with its old values.
    TOruRef<Extent> u(a->unionExtents(other.get()));
    EXPECT_EQ(u->getRefCount(), 1);
    EXPECT_DOUBLE_EQ(u->minx, 0);
    EXPECT_DOUBLE_EQ(u->miny, -5);
    EXPECT_DOUBLE_EQ(u->maxx, 30);
    EXPECT_DOUBLE_EQ(u->maxy, 10);
    // Null stands for nothing to join, and the result then has a's own bounds.
    TOruRef<Extent> same(a->unionExtents(nullptr));
    EXPECT_DOUBLE_EQ(same->maxx, 10);
}

TEST(ExtentTest, PrintWithAndWithoutFormat) {
    TOruRef<Extent> e(new Extent(1.5, -2, 3, 4.25));
    COruUString out(u"old");
    // Without a format the numbers have a point and fifteen decimals, whatever the locale. The
    // text replaces what `out` held before, so "old" is gone.
    Extent::print(e.get(), nullptr, out);
    EXPECT_EQ(utf8(out), "<ENVELOPE minx=\"1.500000000000000\" miny=\"-2.000000000000000\" "
                         "maxx=\"3.000000000000000\" maxy=\"4.250000000000000\" />\r\n");
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale("de", "DE"), status));
    // The German format writes a decimal comma and drops needless zeros: 1.5 becomes 1,5 and 3
    // stays 3.
    Extent::print(e.get(), format.get(), out);
    EXPECT_EQ(utf8(out), "<ENVELOPE minx=\"1,5\" miny=\"-2\" maxx=\"3\" maxy=\"4,25\" />\r\n");
    // `out` still holds the text of the previous call, so an empty result shows that a null extent
    // clears it.
    Extent::print(nullptr, format.get(), out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(ExtentTest, CarriedIntoAnotherSystem) {
    TOruRef<IOruCoordSys> wgs(csById(4326));
    TOruRef<IOruCoordSys> merc(csById(3857));
    TOruRef<Extent> e(new Extent(-10, 0, 10, 60));
    // The middle is taken in the source system and then projected: latitude 30 gives 3503549.8.
    // The middle of the projected rectangle would lie at 8399737.9 / 2 = 4199868.9. The call has
    // to come before changeCoordSys, which rewrites e in place.
    COruPt mid = e->getProjectedMidPt(wgs.get(), merc.get());
    EXPECT_NEAR(mid.x, 0, 1e-6);
    EXPECT_NEAR(mid.y, 3503549.8, 1.0); // 30 degrees north
    e->changeCoordSys(wgs.get(), merc.get());
    EXPECT_NEAR(e->minx, -1113194.9, 1.0);
    EXPECT_NEAR(e->maxx, 1113194.9, 1.0);
    EXPECT_NEAR(e->miny, 0, 1e-6);
    EXPECT_NEAR(e->maxy, 8399737.9, 1.0); // 60 degrees north
    // Without a target it stays as it is.
    e->changeCoordSys(merc.get(), nullptr);
    EXPECT_NEAR(e->maxy, 8399737.9, 1.0);
}

// Values are limited to 0 to 255 one by one, so 300 becomes 255 and -4 becomes 0. Fewer than three
// numbers give black for the whole colour, not just for the missing channel, while letters after
// the third number are ignored.
TEST(ColorParserTest, ThreeNumbersHeldToOneByte) {
    struct Case {
        const char16_t* text;
        int r, g, b;
    } cases[] = {
        {u"255,0,10", 255, 0, 10},
        {u" 12, 34 ,56", 12, 34, 56},
        {u"300,1,2", 255, 1, 2},         // held to the channel, not wrapped
        {u"99999999999,1,2", 255, 1, 2}, // no overflow on long digits
        {u"-4,1,2", 0, 1, 2},
        {u"1,2", 0, 0, 0},
        {u"1,2,", 0, 0, 0},
        {u"7,8,9abc", 7, 8, 9},
        {u"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        COruUString text(c.text);
        // The caller owns the returned colour. Unreadable text still yields an object, black, so
        // the result does not tell it from a request for black.
        std::unique_ptr<GColor> color(colorParser(&text));
        ASSERT_TRUE(color);
        EXPECT_EQ(*color, GColor(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b))) << utf8(text);
    }
    // Only a missing text gives null here; an empty one gives black.
    EXPECT_EQ(colorParser(nullptr), nullptr);
}

class CoordSysParserTest : public ModelTest {
  protected:
    // Goes through a complete PROPERTIES element, so the attributes are read by the same parser as
    // in a request. Null comes back when that element could not be had.
    IVxlCoordSys* element(const std::string& attrs) {
        TOruRef<IVxlProperties> p(properties("<FEATURECOORDSYS " + attrs + " />"));
        return p ? p->getFeatureCoordSys() : nullptr;
    }
};

// The two attributes contradict each other on purpose: id 3857 is a projected system and the text
// describes a geographic one, so isGeographic reveals which was used. The quotes inside the text
// are written as entities because the attribute itself is quoted.
TEST_F(CoordSysParserTest, TextBeforeIdForTheSystemAndTheDatum) {
    TOruRef<IVxlCoordSys> both(
        element("id=\"3857\" string=\"GEOGCS[&quot;GCS_WGS_1984&quot;,"
                "DATUM[&quot;D_WGS_1984&quot;,SPHEROID[&quot;WGS_1984&quot;,"
                "6378137.0,298.257223563]],PRIMEM[&quot;Greenwich&quot;,0.0],"
                "UNIT[&quot;Degree&quot;,0.0174532925199433]]\""));
    ASSERT_TRUE(both);
    TOruRef<COruCoordSys> cs(new COruCoordSys());
    EXPECT_EQ(parseCoordSys(both.get(), cs.get()), 1);
    EXPECT_EQ(cs->isGeographic(), 1); // the text won over id 3857

    TOruRef<IVxlCoordSys> byId(element("id=\"3857\""));
    TOruRef<COruCoordSys> merc(new COruCoordSys());
    EXPECT_EQ(parseCoordSys(byId.get(), merc.get()), 1);
    EXPECT_EQ(merc->isGeographic(), 0);
    EXPECT_EQ(merc->getID(), 3857);
    // A missing element is reported by 0, unlike the two systems above, which give 1.
    EXPECT_EQ(parseCoordSys(nullptr, merc.get()), 0);
}

// The same rectangle as in the extent test above, so the same bounds are expected. The envelope
// offers minimum and size, which is why the upper edge is checked as minimum plus height.
TEST(ProjectEnvelopeTest, AGridOfPointsBoundsTheCarriedEnvelope) {
    TOruRef<IOruCoordSys> wgs(csById(4326));
    TOruRef<IOruCoordSys> merc(csById(3857));
    TOruRef<IOruEnvelope> env(new COruEnvelopeImpl(-10, 0, 10, 60));
    TOruRef<IOruEnvelope> out(projectEnvelope(env.get(), wgs.get(), merc.get()));
    ASSERT_TRUE(out);
    EXPECT_NEAR(out->getMinX(), -1113194.9, 1.0);
    EXPECT_NEAR(out->getWidth(), 2 * 1113194.9, 2.0);
    EXPECT_NEAR(out->getMinY() + out->getHeight(), 8399737.9, 1.0);
    // A null envelope gives null back, so callers must check the result before they use it.
    EXPECT_EQ(projectEnvelope(nullptr, wgs.get(), merc.get()), nullptr);
}

} // namespace
