#include <gtest/gtest.h>

#include "GImpulsePen.h"
#include "GPoint.h"
#include "GRect.h"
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
