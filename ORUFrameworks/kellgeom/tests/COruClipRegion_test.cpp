#include "COruClipRegion.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "COruPolygonImpl.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "IOruPointCollection.h"
#include "geomtesthelp.h"

namespace {

std::vector<COruPt> ringPoints(COruRingImpl* ring) {
    return std::vector<COruPt>(ring->getPointArray(),
                               ring->getPointArray() + ring->getPointCount());
}

TEST(COruClipRegion, OutcodesAndArgumentOrder) {
    const COruClipRegion r(0, 10, 20, 30); // x 0..10, y 20..30
    EXPECT_EQ(r.outcode(COruPt(5, 25)), 0);
    EXPECT_EQ(r.outcode(COruPt(0, 20)), 0); // on the boundary: inside
    EXPECT_EQ(r.outcode(COruPt(-1, 25)), 1);
    EXPECT_EQ(r.outcode(COruPt(11, 25)), 2);
    EXPECT_EQ(r.outcode(COruPt(5, 19)), 4);
    EXPECT_EQ(r.outcode(COruPt(11, 31)), 10);
}

TEST(COruClipRegion, SquareCutByTheRegion) {
    const COruClipRegion r(5, 20, 2, 8);
    const Ring sq = square(0, 0, 10);
    TOruRef<COruRingCollectionImpl> rings(r.clipRing(sq.data(), 5));
    ASSERT_NE(rings.get(), nullptr);
    ASSERT_EQ(rings->count(), 1);
    const std::vector<COruPt> got = ringPoints(rings->at(0));
    const COruPt expected[] = {{10, 8}, {10, 2}, {5, 2}, {5, 8}, {10, 8}};
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
}

struct WholeCase {
    const char* name;
    Ring ring;
    int rings; // 0: no result
    double area;
};

TEST(COruClipRegion, WholeRingCases) {
    const COruClipRegion r(0, 10, 0, 10);
    const WholeCase cases[] = {
        {"inside", square(2, 2, 3), 1, 9},
        {"inside touching the edges", square(0, 0, 10), 1, 100},
        {"outside", square(20, 20, 3), 0, 0},
        {"encloses the region", square(-5, -5, 30), 1, 100},
    };
    for (const WholeCase& c : cases) {
        TOruRef<COruRingCollectionImpl> rings(
            r.clipRing(c.ring.data(), static_cast<long>(c.ring.size())));
        if (!c.rings) {
            EXPECT_EQ(rings.get(), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(rings.get(), nullptr) << c.name;
        ASSERT_EQ(rings->count(), c.rings) << c.name;
        double x, y, a;
        EXPECT_EQ(rings->at(0)->getCentroid(x, y, a), 0) << c.name;
        EXPECT_DOUBLE_EQ(a, c.area) << c.name;
    }
}

TEST(COruClipRegion, PolygonWithHole) {
    TOruRef<COruPolygonImpl> pg = makePolygon({square(0, 0, 10), reversed(square(4, 4, 2))});
    // The hole lies wholly inside: kept as a hole.
    const COruClipRegion around(3, 7, 3, 7);
    TOruRef<IOruPolygon> cut(around.clip(pg.get()));
    ASSERT_NE(cut.get(), nullptr);
    EXPECT_EQ(cut->getCount(), 2);
    EXPECT_NEAR(areaOf(cut.get()), 16 - 4, 1e-9);
    TOruRef<IOruRing> hole(cut->getRing(1));
    EXPECT_EQ(hole->isHole(), 1);
    hole.reset();
    cut.reset();
    // The hole is cut: its piece comes back as a hole without an exterior.
    const COruClipRegion half(5, 20, -1, 20);
    cut.reset(half.clip(pg.get()));
    ASSERT_NE(cut.get(), nullptr);
    ASSERT_EQ(cut->getCount(), 2);
    TOruRef<IOruRing> piece(cut->getRing(1));
    EXPECT_EQ(piece->isHole(), 1);
    IOruRing* ext = piece->getExteriorRing();
    EXPECT_EQ(ext, nullptr);
    // The geometry itself: the hole's piece is the hole's own part inside the
    // region (x 5..6, y 4..6), not the region less the hole.
    double x = 0, y = 0, a = 0;
    ASSERT_EQ(piece->getCentroid(x, y, a), 0);
    EXPECT_NEAR(a, -2.0, 1e-9);
    EXPECT_NEAR(x, 5.5, 1e-9);
    EXPECT_NEAR(y, 5.0, 1e-9);
    TOruRef<IOruRing> outer(cut->getRing(0));
    ASSERT_EQ(outer->getCentroid(x, y, a), 0);
    EXPECT_NEAR(a, 50.0, 1e-9);
    EXPECT_EQ(outer->isHole(), 0);
    outer.reset();
    EXPECT_NEAR(areaOf(cut.get()), 50 - 2, 1e-9);
}

// A lake crossing the region's edge: the clipped lake keeps its own area,
// whichever edge cuts it; a lake that encloses the region takes all of it.
TEST(COruClipRegion, CutHolesKeepTheirOwnArea) {
    struct Case {
        const char* name;
        double xmin, xmax, ymin, ymax;
        double area; // of the clipped polygon
        double holeArea;
    } const cases[] = {
        {"left edge", 45, 200, -50, 200, 5500 - 225, -225},
        {"right edge", -50, 55, -50, 200, 5500 - 225, -225},
        {"bottom edge", -50, 200, 45, 200, 5500 - 200, -200},
        {"top edge", -50, 200, -50, 50, 5000 - 200, -200},
        {"corner", 45, 200, 45, 200, 3025 - 150, -150},
        {"inside the lake", 42, 48, 42, 48, 36 - 36, -36},
    };
    // Land 0..100 square with a lake x 40..60, y 40..55.
    TOruRef<COruPolygonImpl> pg(makePolygon({square(0, 0, 100), reversed(Ring{
                                                                    {40, 40},
                                                                    {40, 55},
                                                                    {60, 55},
                                                                    {60, 40},
                                                                    {40, 40},
                                                                })}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const COruClipRegion r(c.xmin, c.xmax, c.ymin, c.ymax);
        TOruRef<IOruPolygon> cut(r.clip(pg.get()));
        ASSERT_NE(cut.get(), nullptr);
        ASSERT_EQ(cut->getCount(), 2);
        TOruRef<IOruRing> lake(cut->getRing(1));
        double x = 0, y = 0, a = 0;
        lake->getCentroid(x, y, a);
        EXPECT_EQ(lake->isHole(), 1);
        EXPECT_NEAR(a, c.holeArea, 1e-6);
        lake.reset();
        EXPECT_NEAR(areaOf(cut.get()), c.area, 1e-6);
    }
}

TEST(COruClipRegion, NothingInsideGivesNull) {
    TOruRef<COruPolygonImpl> pg = makePolygon({square(0, 0, 1)});
    const COruClipRegion r(5, 6, 5, 6);
    EXPECT_EQ(r.clip(pg.get()), nullptr);
    EXPECT_EQ(r.clip(nullptr), nullptr);
    TOruRef<COruPolygonImpl> empty(new COruPolygonImpl());
    EXPECT_EQ(r.clip(empty.get()), nullptr);
}

// A comb of twelve teeth cut across the teeth: twelve pieces, more than the
// first room of the list of pieces.
TEST(COruClipRegion, ManyPiecesAreAllKept) {
    Ring comb = {{0, 0}};
    for (int k = 0; k < 12; ++k) {
        if (k > 0)
            comb.push_back(COruPt(2 * k, 1));
        comb.push_back(COruPt(2 * k, 10));
        comb.push_back(COruPt(2 * k + 1, 10));
        if (k < 11)
            comb.push_back(COruPt(2 * k + 1, 1));
    }
    comb.push_back(COruPt(23, 0));
    comb.push_back(COruPt(0, 0));
    TOruRef<COruPolygonImpl> pg = makePolygon({comb});
    EXPECT_NEAR(areaOf(pg.get()), 131, 1e-9);
    const COruClipRegion r(-1, 30, 5, 6);
    TOruRef<IOruPolygon> cut(r.clip(pg.get()));
    ASSERT_NE(cut.get(), nullptr);
    EXPECT_EQ(cut->getCount(), 12);
    EXPECT_NEAR(areaOf(cut.get()), 12, 1e-9);
}

// A run of vertices closer together than 1e-10 inside the region counts as
// few vertices but is copied whole: the output grows past its first room and
// the piece must still come back.
TEST(COruClipRegion, OutputGrowingPastItsFirstRoomKeepsTheRing) {
    Ring ring = {{0, 0}, {0, 10}, {10, 10}, {10, 7}, {10, 6}};
    for (int k = 1; k <= 40; ++k)
        ring.push_back(COruPt(10, 6 - k * 1e-12));
    ring.push_back(COruPt(10, 4));
    ring.push_back(COruPt(10, 0));
    ring.push_back(COruPt(0, 0));
    const COruClipRegion r(5, 20, 2, 8);
    TOruRef<COruRingCollectionImpl> rings(r.clipRing(ring.data(), static_cast<long>(ring.size())));
    ASSERT_NE(rings.get(), nullptr);
    ASSERT_EQ(rings->count(), 1);
    double x, y, a;
    EXPECT_EQ(rings->at(0)->getCentroid(x, y, a), 0);
    EXPECT_NEAR(a, 30, 1e-9);
}

TEST(COruClipRegion, SegmentAlongAnEdgeDoesNotCross) {
    // The ring runs along the region's left edge x = 0 and lies inside.
    const COruClipRegion r(0, 10, 0, 10);
    const Ring along = {{0, 2}, {0, 8}, {5, 8}, {5, 2}, {0, 2}};
    TOruRef<COruRingCollectionImpl> rings(r.clipRing(along.data(), 5));
    ASSERT_NE(rings.get(), nullptr);
    EXPECT_EQ(rings->at(0)->getPointCount(), 5);
}

} // namespace

namespace {

// The clip region and the shape-geometry library agree on the area of a
// star-shaped polygon cut by several rectangles.
TEST(COruClipRegion, AgreesWithTheShapeLibraryOnAStar) {
    Ring star;
    const double pi = std::acos(-1.0);
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const double a = -2.0 * pi * i / n;
        const double r = 100.0 + 20.0 * std::sin(37.0 * a);
        star.push_back(COruPt(r * std::cos(a), r * std::sin(a)));
    }
    star.push_back(star.front());
    TOruRef<COruPolygonImpl> pg = makePolygon({star});
    const double rects[][4] = {
        {-50, 150, -30, 150}, {-200, 200, -200, 200}, {90, 130, -20, 20}, {-10, 10, -10, 10}};
    for (const auto& q : rects) {
        const COruClipRegion region(q[0], q[1], q[2], q[3]);
        TOruRef<IOruPolygon> a(region.clip(pg.get()));
        COruEnvelopeImpl rect(q[0], q[2], q[1], q[3]);
        TOruRef<IOruFeatureGeometry> b(pg->clip(&rect));
        ASSERT_NE(a.get(), nullptr);
        ASSERT_NE(b.get(), nullptr);
        EXPECT_NEAR(areaOf(a.get()), areaOf(b.get()), 1e-3 * areaOf(b.get()))
            << q[0] << " " << q[2];
        EXPECT_EQ(a->getCount(), b->getCount()) << q[0] << " " << q[2];
    }
}

} // namespace

namespace {

// A ring wholly inside with a segment shorter than 1e-10 records fewer
// vertices than points; it is still returned whole, not judged by whether
// it surrounds the region's corner.
TEST(COruClipRegion, InsideRingWithATinySegmentIsKeptWhole) {
    const COruClipRegion r(0, 10, 0, 10);
    const Ring ring = {{2, 2}, {2, 5}, {2, 5 + 1e-12}, {5, 5}, {5, 2}, {2, 2}};
    TOruRef<COruRingCollectionImpl> rings(r.clipRing(ring.data(), static_cast<long>(ring.size())));
    ASSERT_NE(rings.get(), nullptr);
    EXPECT_EQ(rings->at(0)->getPointCount(), 6);
}

} // namespace

namespace {

// A lon/lat box x -176..-168, y -22..-12, clockwise from its south-west
// corner, its edges cut into `steps` pieces (eight puts a point exactly on
// x = -170), each point written `copies` times, starting `shift` points on.
// `split` moves a point on x = -170 into two, `split` either side of it;
// `dip` moves the point x = -172 of the top edge to x = -170, `dip` down
// (the ring touches x = -170 there, from the west).
Ring seamBox(int steps, int copies, int shift, bool counterClockwise, double split, double dip) {
    Ring open;
    const double x0 = -176, x1 = -168, y0 = -22, y1 = -12;
    for (int k = 0; k < steps; ++k)
        open.push_back(COruPt(x0, y0 + (y1 - y0) * k / steps));
    for (int k = 0; k < steps; ++k)
        open.push_back(COruPt(x0 + (x1 - x0) * k / steps, y1));
    for (int k = 0; k < steps; ++k)
        open.push_back(COruPt(x1, y1 - (y1 - y0) * k / steps));
    for (int k = 0; k < steps; ++k)
        open.push_back(COruPt(x1 - (x1 - x0) * k / steps, y0));
    for (COruPt& p : open)
        if (dip >= 0 && p.x == -172 && p.y == y1)
            p = COruPt(-170, y1 - dip);
    if (split > 0) {
        Ring moved;
        for (const COruPt& p : open) {
            if (p.x != -170) {
                moved.push_back(p);
                continue;
            }
            const double first = moved.back().x < -170 ? -split : split;
            moved.push_back(COruPt(p.x + first, p.y));
            moved.push_back(COruPt(p.x - first, p.y));
        }
        open = moved;
    }
    std::rotate(open.begin(), open.begin() + shift % static_cast<int>(open.size()), open.end());
    Ring ring;
    for (const COruPt& p : open)
        for (int c = 0; c < copies; ++c)
            ring.push_back(p);
    ring.push_back(ring.front());
    return counterClockwise ? reversed(ring) : ring;
}

// A ring across x = -170 cut by the x ranges on either side of that line
// (y open): the part of the ring on the range's side, whatever its
// orientation, its start, repeated points or a point on the line.
TEST(COruClipRegion, RingAcrossTheRangeEdgeKeepsItsSide) {
    struct Range {
        double xmin, xmax;
        double area, envMinX, envMaxX;
        bool west;
    } const ranges[] = {{-530, -170, 60, -176, -170, true}, {-170, 190, 20, -170, -168, false}};
    struct Shape {
        int steps, copies;
        double split, dip; // dip < 0: none
    } const shapes[] = {{8, 1, 0, -1}, {8, 2, 0, -1},     {5, 1, 0, -1},    {5, 3, 0, -1},
                        {1, 1, 0, -1}, {8, 1, 1e-12, -1}, {8, 2, 1e-7, -1}, {8, 1, 0, 0},
                        {8, 2, 0, 0},  {8, 1, 0, 0.5},    {8, 3, 0, 0.5}};
    for (const Range& r : ranges) {
        const COruClipRegion region(r.xmin, r.xmax, -1e300, 1e300);
        for (const Shape& s : shapes) {
            // The dip's triangle (two wide, its depth high) lies west of x = -170.
            const double area = r.area - (r.west && s.dip > 0 ? s.dip : 0);
            for (int shift = 0; shift < 4 * s.steps + 2; ++shift) {
                for (bool ccw : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "x " << r.xmin << ".." << r.xmax << " steps " << s.steps
                                 << " copies " << s.copies << " split " << s.split << " dip "
                                 << s.dip << " shift " << shift << " ccw " << ccw);
                    TOruRef<COruPolygonImpl> pg =
                        makePolygon({seamBox(s.steps, s.copies, shift, ccw, s.split, s.dip)});
                    TOruRef<IOruPolygon> cut(region.clip(pg.get()));
                    if (!cut) {
                        ADD_FAILURE() << "nothing inside";
                        continue;
                    }
                    EXPECT_NEAR(std::fabs(areaOf(cut.get())), area, 1e-9);
                    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
                    for (long k = 0; k < cut->getCount(); ++k) {
                        TOruRef<IOruRing> ring(cut->getRing(k));
                        TOruRef<IOruPointCollection> pc(ring->getPoints());
                        for (const COruPt& p : pointsOf(pc.get())) {
                            minX = std::min(minX, p.x);
                            maxX = std::max(maxX, p.x);
                            minY = std::min(minY, p.y);
                            maxY = std::max(maxY, p.y);
                        }
                    }
                    EXPECT_NEAR(minX, r.envMinX, 1e-9);
                    EXPECT_NEAR(maxX, r.envMaxX, 1e-9);
                    EXPECT_NEAR(minY, -22, 1e-9);
                    EXPECT_NEAR(maxY, -12, 1e-9);
                }
            }
        }
    }
}

// A ring through one point of x = -170 twice, with a loop east of that line:
// each side keeps its own part from wherever the ring starts.
TEST(COruClipRegion, RingThroughAPointOfTheEdgeTwice) {
    const Ring open = {{-176, -22},   {-176, -12}, {-170, -12}, {-169.5, -11},
                       {-169, -11.8}, {-170, -12}, {-171, -22}};
    const COruClipRegion west(-530, -170, -1e300, 1e300), east(-170, 190, -1e300, 1e300);
    for (size_t shift = 0; shift < open.size(); ++shift) {
        SCOPED_TRACE(shift);
        Ring ring = open;
        std::rotate(ring.begin(), ring.begin() + static_cast<long>(shift), ring.end());
        ring.push_back(ring.front());
        TOruRef<COruPolygonImpl> pg = makePolygon({ring});
        TOruRef<IOruPolygon> w(west.clip(pg.get())), e(east.clip(pg.get()));
        EXPECT_NEAR(areaOf(w.get()), 55, 1e-9);
        EXPECT_NEAR(areaOf(e.get()), 0.45, 1e-9);
    }
}

} // namespace

namespace {

// A ring around the whole region x, y 0..10 whose outside dips into the
// region from its top edge: across it (a notch x 3..7 down to y 5), through
// one point of it (a triangle hanging from (5, 10)), or both, the second on
// the left edge. The region less the dips comes back, whatever the ring's
// orientation and start.
TEST(COruClipRegion, RingAroundTheRegionLosesTheDipsOfItsOutside) {
    const Ring notch = {{3, 15}, {3, 5}, {7, 5}, {7, 15}};
    const Ring hanging = {{4, 15}, {5, 10}, {3, 5}, {7, 5}, {5, 10}, {6, 15}};
    const Ring left = {{-5, 4}, {0, 5}, {5, 3}, {5, 7}, {0, 5}, {-5, 6}};
    struct Case {
        const char* name;
        Ring top, left;
        double area;
    } const cases[] = {
        {"across the edge", notch, {}, 80},
        {"through one point", hanging, {}, 90},
        {"both", notch, left, 70},
        {"through one point twice", hanging, left, 80},
    };
    const COruClipRegion region(0, 10, 0, 10);
    for (const Case& c : cases) {
        // Clockwise from the south-west corner: up the left side, along the top.
        Ring open = {{-5, -5}};
        open.insert(open.end(), c.left.begin(), c.left.end());
        open.push_back(COruPt(-5, 15));
        open.insert(open.end(), c.top.begin(), c.top.end());
        open.push_back(COruPt(15, 15));
        open.push_back(COruPt(15, -5));
        for (size_t shift = 0; shift < open.size(); ++shift) {
            for (bool ccw : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << " shift " << shift << " ccw " << ccw);
                Ring ring = open;
                std::rotate(ring.begin(), ring.begin() + static_cast<long>(shift), ring.end());
                ring.push_back(ring.front());
                TOruRef<COruPolygonImpl> pg = makePolygon({ccw ? reversed(ring) : ring});
                TOruRef<IOruPolygon> cut(region.clip(pg.get()));
                ASSERT_NE(cut.get(), nullptr);
                EXPECT_NEAR(std::fabs(areaOf(cut.get())), c.area, 1e-9);
            }
        }
    }
}

} // namespace
