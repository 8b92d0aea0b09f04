/*
 * Checks GIGraphic drawing by rendering small scenes into a memory buffer and examining the
 * resulting pixels, with no stored reference images. Most tests build a Scene, which pairs a
 * graphic with its buffer, select a brush or pen, draw, then count ink or probe single pixels.
 * Drawing coordinates have y pointing up while the pixel probes have y pointing down, so in a
 * buffer of height h a drawn y lands at h - y. Expected counts come from plain geometry, with a
 * tolerance where slanted or curved edges make the exact pixels uncertain. Other tests cover
 * mapping, reference counts and exported entry points.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "GImage.h"
#include "GImpulseGraphic.h"
#include "GPoint.h"
#include "GPolygon.h"
#include "GRect.h"
#include "GlTestUtil.h"

using gltest::Scene;

// A fresh graphic refuses map mode until it has an extent: the request is ignored and the mode
// stays MM_BUFFER.
TEST(GImpulseGraphic, InitialState) {
    TOruRef<GIGraphic> g(CreateGraphic());
    EXPECT_EQ(g->getMappingMode(), MM_BUFFER);
    g->setMappingMode(MM_MAP); // no extent yet
    EXPECT_EQ(g->getMappingMode(), MM_BUFFER);
    EXPECT_EQ(g->getBuffer(), nullptr);
    EXPECT_EQ(g->getPen(), nullptr);
    // The -1 is a marker: with no extent set, getExtent must leave it untouched, and it must also
    // accept null for outputs the caller does not want.
    double a = -1;
    g->getExtent(&a, nullptr, nullptr, nullptr);
    EXPECT_EQ(a, -1);
    // Drawing without a buffer does nothing.
    g->drawRect(0, 0, 10, 10);
    // A null array with a count of 5 shows that the points are not read when there is no buffer.
    g->drawLine(nullptr, 5);
}

// A 100 x 50 extent on a 200 x 100 buffer gives a scale of 2 on both axes. The conversions work in
// place and do not flip y: map (0, 50) becomes buffer (0, 100). The flip happens only when drawing
// reaches the pixels.
TEST(GImpulseGraphic, Conversions) {
    Scene s(200, 100);
    s.g->setExtent(0, 0, 100, 50);
    double x = 50, y = 25;
    s.g->Map2Buffer(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    s.g->Buffer2Map(x, y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 25);
    // Going out through the width and back through the height restores 10 only because both scales
    // are 2 here.
    double w = 10;
    s.g->Width_Map2Buffer(w);
    EXPECT_EQ(w, 20);
    s.g->Height_Buffer2Map(w);
    EXPECT_EQ(w, 10);
    GPoint pts[2] = {GPoint(0, 50), GPoint(100, 0)};
    s.g->Map2Buffer(pts, 2);
    EXPECT_EQ(pts[0].y, 100);
    EXPECT_EQ(pts[1].x, 200);

    // Map (50, 25) lands on device (100, 50): a point mark around it.
    s.g->setMappingMode(MM_MAP);
    EXPECT_EQ(s.g->getMappingMode(), MM_MAP);
    s.usePen(PT_SOLID, GColor(0, 0, 0), 0);
    s.g->drawPoint(50, 25);
    int x0, y0, x1, y1;
    ASSERT_TRUE(s.inkBox(x0, y0, x1, y1));
    // The mark covers the 2 x 2 pixels that meet at device corner (100, 50), hence 99 to 100
    // across and 49 to 50 down.
    EXPECT_EQ(x0, 99);
    EXPECT_EQ(y0, 49);
    EXPECT_EQ(x1, 100);
    EXPECT_EQ(y1, 50);
}

// An extent set first is remembered but leaves the scale at 1 until a buffer supplies the size:
// then 100 / 10 = 10 and 50 / 10 = 5. With a buffer attached, a new extent takes effect at once,
// 100 / 50 = 2.
TEST(GImpulseGraphic, ExtentBeforeBufferWaitsForTheBuffer) {
    TOruRef<GImpulseGraphic> g(new GImpulseGraphic());
    g->setExtent(0, 0, 10, 10);
    EXPECT_EQ(g->scaleX(), 1.0);
    TOruRef<GIBuffer> b(g->createBuffer(100, 50, 32));
    EXPECT_TRUE(g->setBuffer(b.get()));
    EXPECT_EQ(g->scaleX(), 10.0);
    EXPECT_EQ(g->scaleY(), 5.0);
    g->setExtent(0, 0, 50, 50);
    EXPECT_EQ(g->scaleX(), 2.0);
}

TEST(GImpulseGraphic, NullBufferAndPolygonAreRefused) {
    Scene s(10, 10);
    EXPECT_FALSE(s.g->setBuffer(nullptr));
    // A refused null must leave the earlier buffer attached. getBuffer adds a reference, which the
    // holder takes over and gives back at the reset.
    TOruRef<GIBuffer> b(s.g->getBuffer());
    EXPECT_EQ(b.get(), s.buffer.get());
    b.reset();
    // With a brush selected, a blank result can only come from the null polygon, not from having
    // nothing to fill with.
    s.useSolid(GColor(0, 0, 0));
    s.g->drawPolygon(static_cast<GPolygon*>(nullptr));
    EXPECT_EQ(s.countNonWhite(), 0);
}

TEST(GImpulseGraphic, GettersAddAReference) {
    Scene s(10, 10);
    GIPen* pen = s.usePen(PT_SOLID, GColor(0, 0, 0), 1);
    EXPECT_EQ(pen->getRefCount(), 2); // ours and the graphic's
    TOruRef<GIPen> again(s.g->getPen());
    EXPECT_EQ(pen->getRefCount(), 3);
    // Releasing the holder brings the count back to 2, and clearing the pen makes the graphic drop
    // its own reference, leaving 1.
    again.reset();
    s.g->setPen(nullptr);
    EXPECT_EQ(pen->getRefCount(), 1);
}

TEST(GImpulseGraphic, FilledSquarePixelCount) {
    Scene s(100, 100);
    s.useSolid(GColor(0, 0, 0));
    s.g->drawRect(10, 90, 30, 70); // buffer coordinates, y up: device (10,10)-(30,30)
    // The fill covers 20 x 20 pixels. Its far edge at 30 is exclusive, so the last inked row and
    // column are 29.
    EXPECT_EQ(s.countNonWhite(), 400);
    int x0, y0, x1, y1;
    ASSERT_TRUE(s.inkBox(x0, y0, x1, y1));
    EXPECT_EQ(x0, 10);
    EXPECT_EQ(y0, 10);
    EXPECT_EQ(x1, 29);
    EXPECT_EQ(y1, 29);
    // A hairline outline closes the square on its far edges.
    s.usePen(PT_SOLID, GColor(255, 0, 0), 0);
    s.g->drawRect(10, 90, 30, 70);
    EXPECT_EQ(s.countNonWhite(), 21 * 21);
    EXPECT_TRUE(s.is(30, 30, 255, 0, 0) || s.is(30, 29, 255, 0, 0));
}

// The repeated closing point is removed before the points are counted. Four points become a
// triangle with legs of 40, area 800, and the bounds leave room for edge pixels. Three points
// become two, which enclose nothing, so no pixel is painted.
TEST(GImpulseGraphic, PolygonDropsARepeatedLastPoint) {
    Scene s(50, 50);
    s.useSolid(GColor(0, 0, 0));
    GPoint four[4] = {GPoint(5, 5), GPoint(45, 5), GPoint(5, 45), GPoint(5, 5)};
    s.g->drawPolygon(four, 4);
    const int triangle = s.countNonWhite();
    EXPECT_GT(triangle, 700);
    EXPECT_LT(triangle, 900);
    Scene t(50, 50);
    t.useSolid(GColor(0, 0, 0));
    GPoint three[3] = {GPoint(5, 5), GPoint(45, 5), GPoint(5, 5)};
    t.g->drawPolygon(three, 3);
    EXPECT_EQ(t.countNonWhite(), 0);
}

// Opposite rings sum to winding 1 - 1 = 0 in the middle, a hole, while rings of the same direction
// sum to 2 and fill it. An even-odd rule would leave a hole both times, so the second half is what
// tells the rules apart.
TEST(GImpulseGraphic, RingsFillByNonZeroWinding) {
    Scene s(60, 60);
    s.useSolid(GColor(0, 0, 0));
    GPoint outer[4] = {GPoint(10, 10), GPoint(50, 10), GPoint(50, 50), GPoint(10, 50)};
    GPoint sameWay[4] = {GPoint(20, 20), GPoint(40, 20), GPoint(40, 40), GPoint(20, 40)};
    GPoint otherWay[4] = {GPoint(20, 20), GPoint(20, 40), GPoint(40, 40), GPoint(40, 20)};
    GRing rings[2] = {{4, outer}, {4, otherWay}};
    GPolygon poly = {2, rings};
    s.g->drawPolygon(&poly);
    EXPECT_TRUE(s.isWhite(30, 30)); // a hole
    EXPECT_FALSE(s.isWhite(15, 30));
    // The polygon refers to this array, so swapping the points here changes the next draw without
    // rebuilding it. No erase is needed, as the second draw only has to cover the spot that was
    // white.
    rings[1].points = sameWay;
    s.g->drawPolygon(&poly);
    EXPECT_FALSE(s.isWhite(30, 30)); // no hole
}

TEST(GImpulseGraphic, Transparency) {
    Scene s(20, 20);
    // The first argument is alpha. Over opaque white, green and blue become 255 * (1 - 128/255) =
    // 127, and red stays 255.
    s.useSolid(GColor(128, 255, 0, 0));
    s.g->drawRect(0, 20, 20, 0);
    const unsigned char* p = s.px(10, 10);
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], 127, 1);
    EXPECT_NEAR(p[2], 127, 1);
    EXPECT_EQ(p[3], 255);
    // Over an erased (transparent) buffer the colour stays, alpha is the brush's.
    GColor white(255, 255, 255);
    s.g->Erase(white);
    s.g->drawRect(0, 20, 20, 0);
    p = s.px(10, 10);
    // The buffer holds colour not multiplied by alpha: red reads 255 at alpha 128, where a
    // premultiplied value would be 128. Green at 0 shows that the white passed to Erase does not
    // tint the result.
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 128);
    // A second coat: alpha grows to 1 - (1 - a)^2.
    s.g->drawRect(0, 20, 20, 0);
    // With a = 128/255, 1 - (1 - a)^2 is about 0.752, and 0.752 * 255 is about 192.
    EXPECT_NEAR(s.px(10, 10)[3], 192, 1);
    EXPECT_EQ(s.px(10, 10)[1], 0);
}

TEST(GImpulseGraphic, ClipRectPolygonEllipseAndFull) {
    Scene s(40, 40);
    s.useSolid(GColor(0, 0, 0));
    GRect left(0, 40, 20, 0);
    s.g->setClipRect(left);
    s.g->drawRect(0, 40, 40, 0);
    EXPECT_EQ(s.countNonWhite(), 20 * 40);
    EXPECT_TRUE(s.isWhite(20, 5));

    Scene t(40, 40);
    t.useSolid(GColor(0, 0, 0));
    // Clip points are y up like drawing points, so this triangle covers the lower left of the
    // image: pixel (5, 35) is inside and (35, 5) outside. Its area is 40 * 40 / 2 = 800.
    GPoint tri[3] = {GPoint(0, 0), GPoint(40, 0), GPoint(0, 40)}; // lower-left half
    t.g->setClipPolygon(tri, 3);
    t.g->drawRect(0, 40, 40, 0);
    EXPECT_FALSE(t.isWhite(5, 35));
    EXPECT_TRUE(t.isWhite(35, 5));
    EXPECT_NEAR(t.countNonWhite(), 800, 40);

    // Lifting the clip must let the same rectangle reach the other half too, 40 * 40 = 1600
    // pixels.
    t.g->setClipFull();
    t.g->drawRect(0, 40, 40, 0);
    EXPECT_EQ(t.countNonWhite(), 1600);

    Scene e(40, 40);
    e.useSolid(GColor(0, 0, 0));
    GRect box(0, 40, 40, 0);
    e.g->setClipEllipse(box);
    e.g->drawRect(0, 40, 40, 0);
    EXPECT_TRUE(e.isWhite(1, 1));
    EXPECT_FALSE(e.isWhite(20, 20));
    EXPECT_NEAR(e.countNonWhite(), 1257, 40); // pi * 20^2
}

TEST(GImpulseGraphic, ClipAppliesToPensToo) {
    Scene s(40, 40);
    s.usePen(PT_SOLID, GColor(0, 0, 0), 0);
    GRect top(0, 40, 40, 20);
    s.g->setClipRect(top);
    // The line runs past the top to 41 so that its end cannot leave row 0 unpainted. The clip
    // keeps y from 20 to 40, which is device rows 0 to 19.
    s.g->drawLineSeg(5, 0, 5, 41); // vertical, through the whole height
    EXPECT_EQ(s.column(5, 0, 40), std::string(20, '#') + std::string(20, '.'));
}

// Equal start and end angles draw nothing, and a sweep of more than 360 degrees draws the whole
// ellipse. Angles are in degrees, counter-clockwise from the right as seen on the image.
TEST(GImpulseGraphic, ArcsAndPies) {
    Scene none(60, 60);
    none.usePen(PT_SOLID, GColor(0, 0, 0), 1);
    none.g->drawArc(10, 50, 50, 10, 30, 30);
    EXPECT_EQ(none.countNonWhite(), 0);

    Scene whole(60, 60), ellipse(60, 60);
    whole.usePen(PT_SOLID, GColor(0, 0, 0), 1);
    ellipse.usePen(PT_SOLID, GColor(0, 0, 0), 1);
    whole.g->drawArc(10, 50, 50, 10, 0, 450);
    ellipse.g->drawEllipse(10, 50, 50, 10);
    EXPECT_NEAR(whole.countNonWhite(), ellipse.countNonWhite(), 6);

    // 0 to 90 degrees: the upper-right quarter as seen on the image.
    Scene q(60, 60);
    q.usePen(PT_SOLID, GColor(0, 0, 0), 1);
    q.g->drawArc(10, 50, 50, 10, 0, 90);
    int x0, y0, x1, y1;
    ASSERT_TRUE(q.inkBox(x0, y0, x1, y1));
    EXPECT_GE(x0, 29);
    EXPECT_LE(y1, 31);

    Scene pie(60, 60);
    pie.useSolid(GColor(0, 0, 0));
    pie.g->drawPie(10, 50, 50, 10, 90, 180); // upper-left quarter
    EXPECT_FALSE(pie.isWhite(22, 22));
    // The probes mirror (22, 22) about the centre (30, 30), so they lie within the radius of 20 as
    // well and are white only because of the angles. A quarter of that circle is pi * 400 / 4 =
    // 314 pixels.
    EXPECT_TRUE(pie.isWhite(38, 22));
    EXPECT_TRUE(pie.isWhite(22, 38));
    EXPECT_NEAR(pie.countNonWhite(), 314, 25);
}

// The arcs of the same angles as the one before (kept) and of others, drawn
// one after another by one graphic, each give the pixels a graphic drawing
// it alone gives.
TEST(GImpulseGraphic, ArcsAfterOtherArcsAreDrawnAsAlone) {
    // The order of the entries matters. Neighbours share both angles but not the box, or only the
    // start angle, or have starts of -0.0 and 0.0, which compare equal. The last entry repeats the
    // first after everything else has been drawn. Ellipses ignore a1 and a2.
    struct Shape {
        int kind; // 0 ellipse, 1 arc, 2 pie
        double x1, y1, x2, y2, a1, a2;
    } shapes[] = {
        {0, 10.3, 50.7, 50.2, 10.1, 0, 0}, {0, 20.5, 40.5, 30.5, 30.5, 0, 0},
        {2, 10, 50, 50, 10, 90, 180},      {2, 12.25, 48, 47, 9, 90, 180},
        {1, 10, 50, 50, 10, 0, 450},       {1, 10, 50, 50, 10, 30, -60},
        {1, 10, 50, 50, 10, 30, -50},      {1, 10, 50, 50, 10, -0.0, 30},
        {1, 10, 50, 50, 10, 0.0, 30},      {0, 10.3, 50.7, 50.2, 10.1, 0, 0},
    };
    auto draw = [](Scene& s, const Shape& sh) {
        s.useSolid(GColor(200, 30, 30), true);
        s.usePen(PT_SOLID, GColor(0, 0, 90), 2, 10, true);
        if (sh.kind == 0)
            s.g->drawEllipse(sh.x1, sh.y1, sh.x2, sh.y2);
        else if (sh.kind == 1)
            s.g->drawArc(sh.x1, sh.y1, sh.x2, sh.y2, sh.a1, sh.a2);
        else
            s.g->drawPie(sh.x1, sh.y1, sh.x2, sh.y2, sh.a1, sh.a2);
    };
    Scene shared(60, 60);
    for (size_t i = 0; i < sizeof shapes / sizeof shapes[0]; ++i) {
        GColor white(255, 255, 255);
        shared.g->Erase(white);
        // Erase leaves the buffer transparent, and the comparison below includes alpha, so the
        // buffer is made opaque again to match a new scene.
        shared.opaque();
        draw(shared, shapes[i]);
        Scene alone(60, 60);
        draw(alone, shapes[i]);
        // Two blank buffers would also compare equal, so this makes sure that the shape left ink.
        EXPECT_GT(alone.countNonWhite(), 0) << i;
        EXPECT_EQ(std::memcmp(shared.buffer->getPixels(), alone.buffer->getPixels(),
                              size_t(alone.buffer->getSize())),
                  0)
            << "shape " << i;
    }
}

TEST(GImpulseGraphic, SplineAreaIsClosedByAStraightPiece) {
    Scene s(50, 50);
    s.useSolid(GColor(0, 0, 0));
    // Straight cubic pieces along two sides of a square; the area closes
    // along the diagonal.
    GPoint chain[7] = {GPoint(10, 40), GPoint(20, 40), GPoint(30, 40), GPoint(40, 40),
                       GPoint(40, 30), GPoint(40, 20), GPoint(40, 10)};
    s.g->drawSplineArea(chain, 7);
    EXPECT_FALSE(s.isWhite(35, 15)); // inside the triangle (device y down)
    EXPECT_TRUE(s.isWhite(15, 35));
    EXPECT_NEAR(s.countNonWhite(), 450, 40);
}

TEST(GImpulseGraphic, ImagesAreClippedToTheirRectangle) {
    TOruRef<GImage> img(new GImage(4, 4));
    for (int i = 0; i < img->getSize(); i += 4) {
        img->getImage()[i] = 255;
        img->getImage()[i + 1] = 0;
        img->getImage()[i + 2] = 0;
        img->getImage()[i + 3] = 255;
    }
    {
        Scene s(20, 20);
        // The first y of the rectangle is its top, so 18 in a buffer 20 high is device row 2. The
        // unscaled 4 x 4 image then covers pixels 2 to 5.
        GRect r(2, 18, 12, 8); // device (2,2)-(12,12)
        s.g->drawImage(r, img.get(), IA_TOPLEFT, false, false, false);
        int x0, y0, x1, y1;
        ASSERT_TRUE(s.inkBox(x0, y0, x1, y1));
        EXPECT_EQ(x0, 2);
        EXPECT_EQ(y0, 2);
        EXPECT_EQ(x1, 5);
        EXPECT_EQ(y1, 5);
    }
    {
        Scene s(20, 20);
        GRect r(2, 18, 12, 8);
        s.g->drawImage(r, img.get(), IA_TILE, false, false, false);
        EXPECT_EQ(s.countNonWhite(), 100); // 10 x 10, cut at the rectangle
    }
    {
        Scene s(20, 20);
        // With the lower y given first the rectangle counts as empty, and nothing is drawn.
        GRect bottomFirst(2, 8, 12, 18);
        s.g->drawImage(bottomFirst, img.get(), IA_TILE, false, false, false);
        EXPECT_EQ(s.countNonWhite(), 0);
    }
    {
        Scene s(20, 20);
        GRect r(0, 20, 20, 0);
        s.g->drawImage(r, img.get(), IA_STRETCH, false, false, false);
        EXPECT_EQ(s.countNonWhite(), 400);
        s.g->drawImage(r, img.get(), EImgAlignment(9), false, false, false);
    }
    {
        Scene s(20, 20);
        GRect r(0, 20, 20, 0);
        s.g->drawImage(r, img.get(), IA_BOTTOMRIGHT, false, false, false);
        EXPECT_FALSE(s.isWhite(19, 19));
        EXPECT_FALSE(s.isWhite(16, 16));
        EXPECT_TRUE(s.isWhite(15, 15));
        // This changes the image shared by the blocks above, which need it opaque, so it has to
        // come after them.
        img->setTransparency(0);
        Scene t(20, 20);
        t.g->drawImage(r, img.get(), IA_CENTER, false, false, false);
        EXPECT_EQ(t.countNonWhite(), 0); // alpha honoured
        t.g->drawImage(r, img.get(), IA_CENTER, false, false, true);
        EXPECT_EQ(t.countNonWhite(), 16); // opaque: alpha ignored
        // Centring puts the image at (20 - 4) / 2 = 8.
        EXPECT_FALSE(t.isWhite(8, 8));
    }
}

// An image that starts left of and above the buffer, magnified two times:
// each pixel shows the image pixel under its centre (the image is not moved
// by a pixel toward the buffer).
TEST(GImpulseGraphic, StretchedImageStartingOffTheBuffer) {
    TOruRef<GImage> img(new GImage(5, 4));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            unsigned char* p = img->getImage() + r * img->getBytesPerRow() + c * 4;
            // Each image pixel gets its own value, row * 10 + column, so a wrong source pixel
            // shows up as a wrong number.
            p[0] = static_cast<unsigned char>(r * 10 + c);
            p[1] = p[2] = 0;
            p[3] = 255;
        }
    Scene s(8, 6);
    // The rectangle is 10 x 8 for a 5 x 4 image, so the scale is exactly 2. Its top at 8 is 2
    // above the buffer height of 6.
    GRect r(-2, 8, 8, 0); // buffer units: the image starts 2 pixels out
    s.g->drawImage(r, img.get(), IA_STRETCH, false, false, true);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(s.px(x, y)[0], ((y + 2) / 2) * 10 + (x + 2) / 2) << x << "," << y;
}

TEST(GImpulseGraphic, NonFiniteCoordinatesDrawNothing) {
    Scene s(20, 20);
    s.useSolid(GColor(0, 0, 0));
    s.usePen(PT_SOLID, GColor(0, 0, 0), 1);
    const double nan = std::nan("");
    s.g->drawRect(0, nan, 10, 10);
    s.g->drawLineSeg(0, 0, 1.0 / 0.0, 5);
    // One bad point in the middle drops the whole shape, not just the pieces that touch it.
    GPoint pts[3] = {GPoint(0, 0), GPoint(nan, 5), GPoint(5, 5)};
    s.g->drawPolygon(pts, 3);
    s.g->drawLine(pts, 3);
    EXPECT_EQ(s.countNonWhite(), 0);
    // Far-off coordinates are held to a range cairo represents.
    s.g->drawLineSeg(-1e12, 10, 1e12, 10);
    EXPECT_EQ(s.row(10, 0, 20), std::string(20, '#'));
    // The ordinary point between the two far ones checks that limiting the ends leaves the line
    // level and unbroken: y 15 is device row 5 from edge to edge.
    GPoint far[3] = {GPoint(-1e12, 15), GPoint(3, 15), GPoint(1e12, 15)};
    s.g->drawLine(far, 3);
    EXPECT_EQ(s.row(5, 0, 20), std::string(20, '#'));
}

// dlsym finds a symbol by its exact name, so a function exported with a C++ mangled name would
// come back null.
TEST(GImpulseGraphic, EntryPointsHaveUnmangledNames) {
    for (const char* name : {"CreateGraphic", "setFontRefresh", "initFontFileLocations"})
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    // dlsym carries no type, so the pointer type written here has to match the real function.
    auto create = reinterpret_cast<GIGraphic* (*)()>(dlsym(RTLD_DEFAULT, "CreateGraphic"));
    ASSERT_NE(create, nullptr);
    TOruRef<GIGraphic> g(create());
    // The creator returns the object with one reference that belongs to the caller, and the holder
    // takes it over without adding another.
    EXPECT_EQ(g->getRefCount(), 1);
    g.reset();
    auto refresh = reinterpret_cast<int (*)(int)>(dlsym(RTLD_DEFAULT, "setFontRefresh"));
    EXPECT_EQ(refresh(5), 5);
    EXPECT_EQ(refresh(0), 0);
}
