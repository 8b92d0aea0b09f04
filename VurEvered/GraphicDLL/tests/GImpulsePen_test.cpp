#include <gtest/gtest.h>

#include "GImpulseBrush.h"
#include "GImpulseBuffer.h"
#include "GImpulsePen.h"
#include "GPath.h"
#include "GPoint.h"
#include "GRect.h"
#include "GView.h"
#include "GlTestUtil.h"

using gltest::runs;
using gltest::Scene;

namespace {
// Device (x, y) for a buffer of height h in buffer mode.
GPoint dev(double x, double y, int h) {
    return GPoint(x, h - y);
}
} // namespace

TEST(GImpulsePen, InitialStateAndSetters) {
    GImpulsePen pen(TL_PLAIN);
    EXPECT_EQ(pen.getColor(), GColor(255, 0, 0, 0));
    EXPECT_EQ(pen.getWidth(), 0);
    EXPECT_FALSE(pen.getAntialiasing());
    EXPECT_EQ(pen.style().GetCapType(), hsGStyle::kButtCap);
    EXPECT_EQ(pen.style().GetJoinType(), hsGStyle::kRoundJoin);
    pen.setCapType(CT_ROUND);
    pen.setJoinType(JT_BEVEL);
    pen.setCapType(ECapType(3));
    pen.setJoinType(EJoinType(7));
    EXPECT_EQ(pen.style().GetCapType(), hsGStyle::kRoundCap);
    EXPECT_EQ(pen.style().GetJoinType(), hsGStyle::kBevelJoin);

    pen.setAntialiasing(true);
    GColor red(255, 0, 0);
    pen.setType(PT_DASH, red, 3, false, 7);
    EXPECT_TRUE(pen.getAntialiasing()); // false does not clear it
    EXPECT_EQ(pen.style().GetCapType(), hsGStyle::kButtCap);
    EXPECT_EQ(pen.getDashSize(), 7);
    EXPECT_EQ(pen.getWidth(), 3);
    pen.setAntialiasing(false);
    EXPECT_FALSE(pen.getAntialiasing());
    pen.setType(PT_DOT);
    EXPECT_EQ(pen.type(), PT_DOT);
}

TEST(GImpulsePen, ThickLinesModeArrivesWithTheFullSetType) {
    GImpulsePen sweep(TL_SWEEP), frame(TL_FRAME);
    EXPECT_EQ(sweep.style().GetFlags() & 0x20, 0u);
    GColor c(0, 0, 0);
    sweep.setType(PT_SOLID, c, 0, false, 1);
    frame.setType(PT_SOLID, c, 0, false, 1);
    EXPECT_EQ(sweep.style().GetFlags() & 0x20, 0x20u);
    EXPECT_EQ(frame.style().GetFlags() & 0x80, 0x80u);
}

TEST(GImpulsePen, DashRunsAndCarryIntoTheNextSegment) {
    const int H = 60;
    Scene s(60, H);
    s.usePen(PT_DASH, GColor(0, 0, 0), 0, 10);
    s.g->drawLineSeg(0, H - 10, 25, H - 10); // device row 10
    EXPECT_EQ(s.row(10, 0, 30), "##########..........#####.....");

    // A corner: the last 5 pixels of dash run on down the next segment.
    Scene t(60, H);
    t.usePen(PT_DASH, GColor(0, 0, 0), 0, 10);
    GPoint pts[3] = {dev(0, 10, H), dev(25, 10, H), dev(25, 45, H)};
    t.g->drawLine(pts, 3);
    EXPECT_EQ(t.row(10, 0, 25), "##########..........#####");
    EXPECT_EQ(t.column(25, 10, 45), "#####..........##########..........");
}

TEST(GImpulsePen, ZeroLengthSegmentsKeepThePhase) {
    const int H = 30;
    Scene a(40, H), b(40, H);
    a.usePen(PT_DASH, GColor(0, 0, 0), 0, 10);
    b.usePen(PT_DASH, GColor(0, 0, 0), 0, 10);
    GPoint plain[3] = {dev(0, 5, H), dev(13, 5, H), dev(38, 5, H)};
    GPoint repeated[4] = {dev(0, 5, H), dev(13, 5, H), dev(13, 5, H), dev(38, 5, H)};
    a.g->drawLine(plain, 3);
    b.g->drawLine(repeated, 4);
    EXPECT_EQ(a.row(5, 0, 40), b.row(5, 0, 40));
    EXPECT_EQ(runs(a.row(5, 0, 38)), (std::vector<int>{10, 10, 10, 8}));
}

TEST(GImpulsePen, OutsideSegmentKeepsPolylinePhaseButRestartsPolygon) {
    const int H = 50;
    // Row 5 at the end: the pattern after a stretch wholly above the buffer.
    GPoint pts[8] = {GPoint(0, 5),  GPoint(20, 5), GPoint(20, -5), GPoint(60, -5),
                     GPoint(60, 5), GPoint(80, 5), GPoint(80, 40), GPoint(0, 40)};
    // Device points given in buffer mode: y' = H - y.
    for (GPoint& p : pts)
        p.y = H - p.y;
    Scene line(100, H), poly(100, H);
    line.usePen(PT_DASH, GColor(0, 0, 0), 0, 10);
    poly.usePen(PT_DASH, GColor(0, 0, 0), 0, 10);
    line.g->drawLine(pts, 6);
    poly.g->drawPolygon(pts, 8);
    EXPECT_EQ(line.row(5, 60, 80), "..........##########");
    EXPECT_EQ(poly.row(5, 60, 80), "#####..........#####");
}

TEST(GImpulsePen, DotsAndDashDots) {
    const int H = 20;
    Scene dots(40, H);
    dots.usePen(PT_DOT, GColor(0, 0, 0), 0, 10);
    dots.g->drawLineSeg(0, H - 10, 25, H - 10);
    // Marks of radius 1 at x = 0, 10, 20.
    EXPECT_EQ(dots.row(10, 0, 25), "#........##........##....");

    Scene dd(60, H);
    dd.usePen(PT_DASHDOT, GColor(0, 0, 0), 0, 10);
    dd.g->drawLineSeg(0, H - 10, 50, H - 10);
    EXPECT_EQ(dd.row(10, 0, 50), "##########.........##.........##########..........");
}

TEST(GImpulsePen, PatternWithoutLengthStillEnds) {
    for (int size : {0, -3}) {
        Scene s(40, 20);
        s.usePen(PT_DASH, GColor(0, 0, 0), 0, size);
        s.g->drawLineSeg(0, 10, 30, 10);
        GRect r(2, 18, 30, 2);
        s.g->drawRect(r);
        GPoint pts[3] = {GPoint(1, 1), GPoint(30, 1), GPoint(30, 15)};
        s.g->drawPolygon(pts, 3);
        EXPECT_EQ(s.row(10, 0, 30), std::string(30, '#')) << size;
    }
}

TEST(GImpulsePen, HugeDashedRectangleStaysBounded) {
    Scene s(50, 50);
    s.usePen(PT_DASH, GColor(0, 0, 0), 0, 1);
    s.g->drawRect(-1e8, 1e8, 1e8, 25); // sides far beyond the buffer
    EXPECT_GT(s.countNonWhite(), 0);
}

TEST(GImpulsePen, UnknownTypeDrawsNothing) {
    Scene s(30, 30);
    s.usePen(EPenType(9), GColor(0, 0, 0), 0, 5);
    s.g->drawLineSeg(0, 10, 30, 10);
    s.g->drawRect(2, 28, 28, 2);
    EXPECT_EQ(s.countNonWhite(), 0);
}

TEST(GImpulsePen, WideLinesAndColours) {
    Scene s(60, 40);
    s.usePen(PT_SOLID, GColor(0, 0, 255), 4);
    s.g->drawLineSeg(10, 20, 50, 20);
    EXPECT_EQ(s.countNonWhite(), 40 * 4);
    EXPECT_TRUE(s.is(30, 19, 0, 0, 255));
    // Round caps reach past the ends.
    s.pen->setCapType(CT_ROUND);
    s.g->drawLineSeg(10, 10, 50, 10);
    EXPECT_FALSE(s.isWhite(8, 30));
    EXPECT_TRUE(s.isWhite(8, 21));
}

TEST(GImpulsePen, AntialiasedLinesBlendAtTheirEdges) {
    Scene s(40, 40);
    s.usePen(PT_SOLID, GColor(0, 0, 0), 1, 0, true);
    s.g->drawLineSeg(0, 0, 40, 33);
    const int grey = s.count([](const unsigned char* p) { return p[0] > 0 && p[0] < 255; });
    EXPECT_GT(grey, 20);
}

// Antialiased lines keep the pixel grid of the others: integer coordinates
// are pixel indexes, so a line of odd width is centred on its pixels and
// covers whole rows, as does one of even width between them; a line running
// off the buffer on every side is drawn up to its edges and nothing beyond.
TEST(GImpulsePen, AntialiasedLinesKeepThePixelGrid) {
    struct Case {
        int width, firstDark, lastDark;
    };
    for (const Case& c : {Case{1, 20, 20}, Case{2, 19, 20}, Case{3, 19, 21}, Case{4, 18, 21}}) {
        Scene s(40, 40);
        s.usePen(PT_SOLID, GColor(0, 0, 0), c.width, 0, true);
        s.g->drawLineSeg(5, 20, 35, 20);
        for (int y = c.firstDark - 1; y <= c.lastDark + 1; ++y) {
            const bool dark = y >= c.firstDark && y <= c.lastDark;
            EXPECT_EQ(s.px(20, y)[0], dark ? 0 : 255) << c.width << " row " << y;
        }
    }
    Scene s(40, 40);
    s.usePen(PT_SOLID, GColor(0, 0, 0), 7, 0, true);
    GPoint diamond[] = {GPoint(-10, 20), GPoint(20, -10), GPoint(50, 20), GPoint(20, 50),
                        GPoint(-10, 20)};
    s.g->drawLine(diamond, 5);
    // Where the sides cross the buffer's edges.
    const int edges[][2] = {{0, 10}, {0, 30}, {39, 9}, {39, 31},
                            {10, 0}, {30, 0}, {9, 39}, {31, 39}};
    for (const auto& e : edges)
        EXPECT_EQ(s.px(e[0], e[1])[0], 0) << e[0] << "," << e[1];
    EXPECT_TRUE(s.isWhite(20, 20));
    EXPECT_TRUE(s.isWhite(0, 0));
}

namespace {

// A pen and a brush of the scene's graphic, used directly on its buffer with
// paths built as the graphic builds them.
struct DirectShapes {
    Scene s{60, 60};
    GImpulseBuffer* buffer = nullptr;
    TOruRef<GImpulsePen> pen;
    TOruRef<GImpulseBrush> brush;
    GView view;

    DirectShapes() {
        buffer = static_cast<GImpulseBuffer*>(s.buffer.get());
        pen.reset(static_cast<GImpulsePen*>(s.g->createPen()));
        brush.reset(static_cast<GImpulseBrush*>(s.g->createBrush()));
        GColor black(0, 0, 0);
        pen->setType(PT_SOLID, black, 1, false, 4);
        brush->setSolid(black, false);
        view.x1 = view.y1 = 60;
    }
    // A view narrower than the shapes drawn in these tests.
    void narrowView() {
        view.x0 = 7;
        view.y0 = 5;
        view.x1 = 51;
        view.y1 = 47;
    }
    // The wedge of a quarter arc of radius 20 about (30, 30): from the top
    // (30, 10) clockwise to the right (50, 30), then to the centre.
    GPath wedge() const {
        GPath p;
        const double k = 0.5522847498 * 20;
        p.moveTo(30, 10);
        p.curveTo(30 + k, 10, 50, 30 - k, 50, 30);
        p.lineTo(30, 30);
        p.close();
        return p;
    }
};

} // namespace

// Antialiased solid lines alone are blended row by row as they are
// scan-converted; the same lines through the coverage mask (a view with a
// mask lets every pixel through) give the very same pixels: half
// transparent and opaque, thin and wide, crossing themselves and the
// buffer's edges, inside a view smaller than the buffer and not.
TEST(GImpulsePen, AntialiasedLinesBlendedAsTheyComeMatchTheMask) {
    const double line[] = {-5, 12, 20.3, 48.7, 33.5, 3.2, 58.6, 40.1, 10.2, 30.4, 70, 22};
    const std::vector<uint8_t> open(60 * 60, 255);
    for (const int width : {1, 3})
        for (const uint8_t alpha : {uint8_t(255), uint8_t(140)})
            for (const bool cut : {false, true}) {
                DirectShapes direct, masked;
                GColor colour(alpha, 200, 40, 90);
                for (DirectShapes* d : {&direct, &masked}) {
                    d->pen->setType(PT_SOLID, colour, width, true, 4);
                    if (cut)
                        d->narrowView();
                }
                masked.view.mask = open.data();
                masked.view.stride = 60;
                direct.pen->DrawLine(direct.buffer, direct.view, line, 6);
                masked.pen->DrawLine(masked.buffer, masked.view, line, 6);
                int differ = 0, drawn = 0;
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < 60; ++x) {
                        const unsigned char* a = direct.s.px(x, y);
                        const unsigned char* b = masked.s.px(x, y);
                        differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
                        drawn += !direct.s.isWhite(x, y);
                    }
                EXPECT_EQ(differ, 0) << width << " " << int(alpha) << " " << cut;
                EXPECT_GT(drawn, 60 * width) << width << " " << int(alpha) << " " << cut;
            }
}

// Lines, outlines and fills of one opaque colour drawn without
// antialiasing go straight into the buffer; through a view with a mask
// (open everywhere) they go through the coverage mask: the same pixels,
// thin and wide, with round, bevelled and mitred joins, within a view
// narrower than the shapes, over an opaque and a transparent background.
TEST(GImpulsePen, AliasedShapesDrawnStraightMatchTheMask) {
    const double line[] = {-5, 12, 20.3, 48.7, 33.5, 3.2, 58.6, 40.1, 10.2, 30.4, 70, 22};
    const double ring[] = {8.5, 50.2, 20.1, 30.7, 33.3, 52.9, 27.4, 44.1, 41.0, 12.5};
    const std::vector<uint8_t> open(60 * 60, 255);
    for (const int width : {1, 2, 3, 6})
        for (const int join : {JT_ROUND, JT_MITER, JT_BEVEL})
            for (const bool cut : {false, true})
                for (const bool clear : {false, true}) {
                    DirectShapes direct, masked;
                    GColor ink(255, 200, 40, 90), fill(255, 20, 160, 60);
                    for (DirectShapes* d : {&direct, &masked}) {
                        if (clear)
                            d->buffer->erase(GColor(0, 255, 255, 255));
                        d->pen->setType(PT_SOLID, ink, width, false, 4);
                        d->pen->setJoinType(EJoinType(join));
                        d->brush->setSolid(fill, false);
                        if (cut)
                            d->narrowView();
                    }
                    masked.view.mask = open.data();
                    masked.view.stride = 60;
                    for (DirectShapes* d : {&direct, &masked}) {
                        GPath rings;
                        rings.addContour(ring, 5, true);
                        d->brush->FillPolygon(d->buffer, d->view, rings);
                        d->pen->DrawPolygon(d->buffer, d->view, rings);
                        d->pen->DrawLine(d->buffer, d->view, line, 6);
                    }
                    int differ = 0, drawn = 0;
                    for (int y = 0; y < 60; ++y)
                        for (int x = 0; x < 60; ++x) {
                            const unsigned char* a = direct.s.px(x, y);
                            const unsigned char* b = masked.s.px(x, y);
                            differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
                            drawn += a[3] == 255 && (a[0] == 200 || a[0] == 20);
                        }
                    EXPECT_EQ(differ, 0) << width << " " << join << " " << cut << " " << clear;
                    EXPECT_GT(drawn, 100 * width) << width << " " << join << " " << cut;
                }
}

// Solid lines and rings wholly inside the buffer are summed in the stroke's
// own cells; the same shapes through the coverage mask go the general way:
// the same pixels, thin and wide, opaque and not, with short zigzags, sharp
// turns and a line turning back on itself.
TEST(GImpulsePen, StrokesInsideTheBufferMatchTheGeneralWay) {
    std::vector<double> line = {4.2, 6.1, 30.5, 8.3, 12.7, 20.4, 50.1, 22.8, 12.2, 22.9};
    for (int i = 0; i < 40; ++i) // a coastline of sub-pixel steps
        line.insert(line.end(), {10 + i * 0.9, 40 + (i % 3) * 0.4 - (i % 5) * 0.3});
    const double ring[] = {8.5, 50.2, 20.1, 30.7, 33.3, 52.9, 27.4, 44.1, 8.5, 50.2};
    const std::vector<uint8_t> open(60 * 60, 255);
    for (const int width : {1, 3})
        for (const uint8_t alpha : {uint8_t(255), uint8_t(140)}) {
            DirectShapes direct, masked, narrowed;
            GColor colour(alpha, 30, 90, 200);
            for (DirectShapes* d : {&direct, &masked, &narrowed})
                d->pen->setType(PT_SOLID, colour, width, true, 4);
            masked.view.mask = open.data();
            masked.view.stride = 60;
            narrowed.view.x1 = 40; // through the strokes: a view smaller than their boxes
            GPath rings;
            rings.addContour(ring, 5, true);
            for (DirectShapes* d : {&direct, &masked, &narrowed}) {
                d->pen->DrawLine(d->buffer, d->view, line.data(), int(line.size() / 2));
                d->pen->DrawPolygon(d->buffer, d->view, rings);
            }
            int differ = 0, drawn = 0, narrowedDiffer = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x) {
                    const unsigned char* a = direct.s.px(x, y);
                    const unsigned char* b = masked.s.px(x, y);
                    differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
                    drawn += !direct.s.isWhite(x, y);
                    const unsigned char* c = narrowed.s.px(x, y);
                    if (x < 40)
                        narrowedDiffer +=
                            a[0] != c[0] || a[1] != c[1] || a[2] != c[2] || a[3] != c[3];
                    else
                        narrowedDiffer += !narrowed.s.isWhite(x, y);
                }
            EXPECT_EQ(differ, 0) << width << " " << int(alpha);
            EXPECT_EQ(narrowedDiffer, 0) << width << " " << int(alpha);
            EXPECT_GT(drawn, 150 * width) << width << " " << int(alpha);
        }
}

// A line of more points than a stroke gathers at once (rows of fine
// zigzags, joined at their ends) is drawn whole and leaves nothing beside
// itself: white between its rows and right of it, thin and wide, summed in
// the stroke's own cells and the general way.
TEST(GImpulsePen, LongStrokesLeaveNothingBesideThem) {
    std::vector<double> line;
    for (int row = 0; row < 10; ++row)
        for (int i = 0; i < 600; ++i) {
            const int k = row % 2 ? 599 - i : i;
            line.insert(line.end(), {4 + k * 0.08, 4 + row * 5 + (i % 2) * 0.4});
        }
    const std::vector<uint8_t> open(60 * 60, 255);
    for (const int width : {1, 3})
        for (const bool general : {false, true}) {
            DirectShapes d;
            GColor black(0, 0, 0);
            d.pen->setType(PT_SOLID, black, width, true, 4);
            if (general) {
                d.view.mask = open.data();
                d.view.stride = 60;
            }
            d.pen->DrawLine(d.buffer, d.view, line.data(), int(line.size() / 2));
            int stray = 0, dark = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x) {
                    const bool between = y % 5 == 2 && y > 4 && y < 50 && x >= 8 && x < 48;
                    if ((between || x >= 55) && !d.s.isWhite(x, y))
                        ++stray;
                    if (y % 5 == 4 && y < 50 && x >= 6 && x < 50)
                        dark += d.s.px(x, y)[0] < 128;
                }
            EXPECT_EQ(stray, 0) << width << " " << general;
            EXPECT_GT(dark, 10 * 30) << width << " " << general;
        }
}

// The arc is stroked without the lines to the centre; the pie strokes the
// closed wedge and the brush fills it.
TEST(GImpulsePenShapes, ArcStrokesTheArcAloneAndPieTheWedge) {
    {
        DirectShapes d;
        d.pen->DrawArc(d.buffer, d.view, d.wedge());
        EXPECT_FALSE(d.s.isWhite(30, 10));
        EXPECT_NE(d.s.row(28, 45, 55).find('#'), std::string::npos); // the arc's end
        EXPECT_EQ(d.s.column(30, 12, 31), std::string(19, '.'));     // no radius up to the top
        EXPECT_EQ(d.s.row(30, 30, 48), std::string(18, '.'));        // no radius to the right
    }
    {
        DirectShapes d;
        d.pen->DrawPie(d.buffer, d.view, d.wedge());
        EXPECT_EQ(d.s.column(30, 12, 30), std::string(18, '#'));
        EXPECT_EQ(d.s.row(30, 31, 48), std::string(17, '#'));
        EXPECT_TRUE(d.s.isWhite(36, 24)); // inside the wedge: outline only
    }
    {
        DirectShapes d;
        d.brush->FillPie(d.buffer, d.view, d.wedge());
        EXPECT_FALSE(d.s.isWhite(36, 24));
        EXPECT_TRUE(d.s.isWhite(24, 36)); // the opposite quarter
    }
}

// Splines and ellipses are stroked solid even by a dashed pen or a pen of a
// type without a pattern; triangles and polygons follow the pen's type.
TEST(GImpulsePenShapes, CubicShapesAreSolidWhateverTheType) {
    for (EPenType type : {PT_DASH, EPenType(9)}) {
        DirectShapes d;
        GColor black(0, 0, 0);
        d.pen->setType(type, black, 1, false, 4);
        GPath ellipse;
        const double k = 0.5522847498 * 20;
        ellipse.moveTo(50, 30);
        ellipse.curveTo(50, 30 + k, 30 + k, 50, 30, 50);
        ellipse.curveTo(30 - k, 50, 10, 30 + k, 10, 30);
        ellipse.curveTo(10, 30 - k, 30 - k, 10, 30, 10);
        ellipse.curveTo(30 + k, 10, 50, 30 - k, 50, 30);
        ellipse.close();
        d.pen->DrawEllipse(d.buffer, d.view, ellipse);
        // A solid ring: its leftmost column is inked without gaps near the middle.
        EXPECT_EQ(d.s.column(10, 26, 34), std::string(8, '#')) << type;
        GPath tri;
        tri.moveTo(5, 55);
        tri.lineTo(55, 55);
        tri.lineTo(30, 52);
        tri.close();
        const int before = d.s.countNonWhite();
        d.pen->DrawTriangle(d.buffer, d.view, tri);
        const std::string bottom = d.s.row(55, 5, 55);
        if (type == PT_DASH) {
            EXPECT_GT(d.s.countNonWhite(), before);
            EXPECT_NE(bottom.find(".."), std::string::npos); // dashed
        } else {
            EXPECT_EQ(d.s.countNonWhite(), before); // no pattern: nothing
        }
    }
}

// The brush fills a triangle, an ellipse, a spline area and a rectangle
// given as the graphic's paths.
TEST(GImpulsePenShapes, BrushFillsEveryShape) {
    DirectShapes d;
    GPath tri;
    tri.moveTo(2, 2);
    tri.lineTo(20, 2);
    tri.lineTo(2, 20);
    tri.close();
    d.brush->FillTriangle(d.buffer, d.view, tri);
    EXPECT_FALSE(d.s.isWhite(5, 5));
    EXPECT_TRUE(d.s.isWhite(18, 18));
    GPath rect;
    rect.moveTo(40, 40);
    rect.lineTo(50, 40);
    rect.lineTo(50, 50);
    rect.lineTo(40, 50);
    rect.close();
    d.brush->FillRectangle(d.buffer, d.view, rect);
    EXPECT_FALSE(d.s.isWhite(45, 45));
    GPath spline;
    spline.moveTo(30, 40);
    spline.curveTo(30, 50, 40, 58, 30, 58);
    spline.curveTo(20, 58, 30, 50, 30, 40);
    spline.close();
    d.brush->FillSpline(d.buffer, d.view, spline);
    EXPECT_FALSE(d.s.isWhite(30, 54));
    GPath ellipse;
    ellipse.moveTo(58, 10);
    ellipse.curveTo(58, 14, 54, 14, 50, 14);
    ellipse.curveTo(46, 14, 42, 14, 42, 10);
    ellipse.curveTo(42, 6, 46, 6, 50, 6);
    ellipse.curveTo(54, 6, 58, 6, 58, 10);
    ellipse.close();
    d.brush->FillEllipse(d.buffer, d.view, ellipse);
    EXPECT_FALSE(d.s.isWhite(50, 10));
    GPath rings; // a square with a hole running the other way
    rings.moveTo(2, 30);
    rings.lineTo(22, 30);
    rings.lineTo(22, 50);
    rings.lineTo(2, 50);
    rings.close();
    rings.moveTo(8, 36);
    rings.lineTo(8, 44);
    rings.lineTo(16, 44);
    rings.lineTo(16, 36);
    rings.close();
    d.brush->FillPolygon(d.buffer, d.view, rings);
    EXPECT_FALSE(d.s.isWhite(4, 32));
    EXPECT_TRUE(d.s.isWhite(12, 40));
}
