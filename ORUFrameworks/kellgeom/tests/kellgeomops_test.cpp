// Geometry operations over the shape-geometry library: tables of
// intersections, clips, overlays, buffers and relations.
#include "kellgeomops.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "COruMultiPointImpl.h"
#include "COruObjectList.h"
#include "COruPathImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "geomtesthelp.h"

namespace {

// A U shape opening upwards: two arms joined at the bottom (area 7 x 5 - 3 x 4).
Ring uShape() {
    return {{0, 0}, {0, 5}, {2, 5}, {2, 1}, {5, 1}, {5, 5}, {7, 5}, {7, 0}, {0, 0}};
}

struct IntersectCase {
    const char* name;
    TOruRef<IOruFeatureGeometry> (*make)();
    std::vector<Ring> polygon;
    int type;       // expected result type, 0 for none
    long count;     // rings, paths or points of the result
    double measure; // area, length or -1 to skip
};

TOruRef<IOruFeatureGeometry> sq10() {
    return asGeometryRef(makePolygon({square(0, 0, 10)}));
}
TOruRef<IOruFeatureGeometry> withHole() {
    return asGeometryRef(makePolygon({square(0, 0, 10), reversed(square(4, 4, 2))}));
}
TOruRef<IOruFeatureGeometry> uPolygon() {
    return asGeometryRef(makePolygon({uShape()}));
}
TOruRef<IOruFeatureGeometry> crossingLine() {
    return asGeometryRef(makePolyline({{{-5, 5}, {15, 5}}}));
}
TOruRef<IOruFeatureGeometry> twoLines() {
    return asGeometryRef(makePolyline({{{-5, 5}, {15, 5}}, {{2, -3}, {2, 3}}}));
}
TOruRef<IOruFeatureGeometry> points() {
    return asGeometryRef(makeMultiPoint({{1, 1}, {20, 20}, {9, 9}, {-1, 3}}));
}

TEST(intersect, Table) {
    const IntersectCase cases[] = {
        {"overlapping squares", sq10, {square(5, 5, 10)}, 3, 1, 25},
        {"square inside", sq10, {square(2, 2, 3)}, 3, 1, 9},
        {"disjoint squares", sq10, {square(20, 20, 5)}, 0, 0, -1},
        {"square with hole", withHole, {square(3, 3, 4)}, 3, 2, 12},
        {"U cut by a strip: both arms kept",
         uPolygon,
         {{{-1, 3}, {-1, 4}, {8, 4}, {8, 3}, {-1, 3}}},
         3,
         2,
         4},
        {"line through a square", crossingLine, {square(0, 0, 10)}, 2, 1, 10},
        {"two lines, both cut", twoLines, {square(0, 0, 10)}, 2, 2, 13},
        {"points inside", points, {square(0, 0, 10)}, 1, 2, -1},
    };
    for (const IntersectCase& c : cases) {
        TOruRef<IOruFeatureGeometry> g = c.make();
        TOruRef<COruPolygonImpl> pg = makePolygon(c.polygon);
        TOruRef<IOruFeatureGeometry> r(g->intersect(pg.get()));
        if (c.type == 0) {
            EXPECT_EQ(r.get(), nullptr) << c.name;
        } else {
            ASSERT_NE(r.get(), nullptr) << c.name;
            EXPECT_EQ(r->getType(), c.type) << c.name;
            EXPECT_EQ(r->getCount(), c.count) << c.name;
            if (c.type == 3) {
                EXPECT_NEAR(areaOf(r.get()), c.measure, 1e-6) << c.name;
            } else if (c.type == 2) {
                EXPECT_NEAR(lengthOf(r.get()), c.measure, 1e-6) << c.name;
            }
        }
    }
}

TEST(intersect, TouchingSquaresMeetAlongAnEdge) {
    TOruRef<COruPolygonImpl> a = makePolygon({square(0, 0, 10)});
    TOruRef<COruPolygonImpl> b = makePolygon({square(10, 0, 10)});
    TOruRef<IOruFeatureGeometry> r(a->intersect(b.get()));
    // The squares share only an edge: what they have in common is a line.
    ASSERT_NE(r.get(), nullptr);
    EXPECT_EQ(r->getType(), 2);
    EXPECT_NEAR(lengthOf(r.get()), 10, 1e-9);
    r.reset();
    TOruRef<COruPolygonImpl> empty(new COruPolygonImpl());
    EXPECT_EQ(a->intersect(empty.get()), nullptr);
    EXPECT_EQ(a->intersect(nullptr), nullptr);
}

struct ClipCase {
    const char* name;
    TOruRef<IOruFeatureGeometry> (*make)();
    double rect[4];
    int type;
    double measure;
};

TEST(clip, Table) {
    const ClipCase cases[] = {
        {"square corner", sq10, {5, 5, 20, 20}, 3, 25},
        {"around everything", sq10, {-1, -1, 11, 11}, 3, 100},
        {"hole kept", withHole, {3, 3, 7, 7}, 3, 12},
        {"outside", sq10, {20, 20, 30, 30}, 0, 0},
        {"touching edge only", sq10, {10, 0, 20, 10}, 0, 0},
        {"line", crossingLine, {0, 0, 4, 10}, 2, 4},
        {"U arms apart", uPolygon, {-1, 3, 8, 4}, 3, 4},
        {"points", points, {0, 0, 10, 10}, 1, -1},
    };
    // The U cut across its arms gives two pieces, both kept.
    {
        TOruRef<IOruFeatureGeometry> u = uPolygon();
        COruEnvelopeImpl strip(-1, 3, 8, 4);
        TOruRef<IOruFeatureGeometry> r(u->clip(&strip));
        ASSERT_NE(r.get(), nullptr);
        EXPECT_EQ(r->getCount(), 2);
    }
    for (const ClipCase& c : cases) {
        MessageCatcher catcher;
        TOruRef<IOruFeatureGeometry> g = c.make();
        COruEnvelopeImpl rect(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        TOruRef<IOruFeatureGeometry> r(g->clip(&rect));
        if (c.type == 0) {
            EXPECT_EQ(r.get(), nullptr) << c.name;
            EXPECT_TRUE(catcher.messages.empty()) << c.name; // an empty result is no failure
        } else {
            ASSERT_NE(r.get(), nullptr) << c.name;
            EXPECT_EQ(r->getType(), c.type) << c.name;
            if (c.type == 3) {
                EXPECT_NEAR(areaOf(r.get()), c.measure, 1e-6) << c.name;
            } else if (c.type == 2) {
                EXPECT_NEAR(lengthOf(r.get()), c.measure, 1e-6) << c.name;
            }
        }
    }
}

TEST(overlay, UnionAndDifferenceByArea) {
    struct Case {
        const char* name;
        Ring a, b;
        double unionArea, differenceArea;
        int differenceNull;
    } cases[] = {
        {"overlapping", square(0, 0, 10), square(5, 5, 10), 175, 75, 0},
        {"disjoint", square(0, 0, 1), square(5, 5, 2), 5, 1, 0},
        {"b covers a", square(2, 2, 1), square(0, 0, 10), 100, 0, 1},
        {"touching", square(0, 0, 10), square(10, 0, 10), 200, 100, 0},
    };
    for (const Case& c : cases) {
        TOruRef<COruPolygonImpl> a = makePolygon({c.a});
        TOruRef<COruPolygonImpl> b = makePolygon({c.b});
        TOruRef<IOruFeatureGeometry> u(unionGeometry(a.get(), b.get()));
        ASSERT_NE(u.get(), nullptr) << c.name;
        EXPECT_NEAR(areaOf(u.get()), c.unionArea, 1e-6) << c.name;
        TOruRef<IOruFeatureGeometry> d(differenceGeometry(a.get(), b.get()));
        if (c.differenceNull) {
            EXPECT_EQ(d.get(), nullptr) << c.name;
        } else {
            ASSERT_NE(d.get(), nullptr) << c.name;
            EXPECT_NEAR(areaOf(d.get()), c.differenceArea, 1e-6) << c.name;
        }
    }
    TOruRef<COruPolygonImpl> empty(new COruPolygonImpl());
    TOruRef<COruPolygonImpl> sq = makePolygon({square(0, 0, 1)});
    EXPECT_EQ(unionGeometry(empty.get(), sq.get()), nullptr);
    EXPECT_EQ(differenceGeometry(sq.get(), nullptr), nullptr);
}

TEST(bufferGeometry, PointsLinesAndPolygonsByAreaAndContainment) {
    const double pi = std::acos(-1.0);
    struct Case {
        const char* name;
        TOruRef<IOruFeatureGeometry> (*make)();
        double distance;
        double area;      // expected area
        double tolerance; // arcs are drawn with chords
        double inside[2], outside[2];
    } cases[] = {
        {"point",
         [] {
             return asGeometryRef(makeMultiPoint({{3, 4}}));
         },
         1,
         pi,
         0.01,
         {3.9, 4},
         {4.1, 4}},
        {"line",
         [] {
             return asGeometryRef(makePolyline({{{0, 0}, {10, 0}}}));
         },
         1,
         20 + pi,
         0.01,
         {5, 0.9},
         {5, 1.1}},
        {"square grown", sq10, 1, 100 + 40 + pi, 0.01, {-0.9, 5}, {-1.1, 5}},
        {"square shrunk", sq10, -1, 64, 1e-6, {1.1, 5}, {0.9, 5}},
    };
    for (const Case& c : cases) {
        TOruRef<IOruFeatureGeometry> g = c.make();
        TOruRef<COruObjectList> list(new COruObjectList());
        list->add(g.get());
        TOruRef<IOruFeatureGeometry> b(bufferGeometry(list.get(), c.distance));
        ASSERT_NE(b.get(), nullptr) << c.name;
        EXPECT_EQ(b->getType(), 3) << c.name;
        EXPECT_NEAR(areaOf(b.get()), c.area, c.tolerance) << c.name;
        EXPECT_EQ(containsPoint(b.get(), c.inside[0], c.inside[1]), 1) << c.name;
        EXPECT_EQ(containsPoint(b.get(), c.outside[0], c.outside[1]), 0) << c.name;
    }
}

TEST(bufferGeometry, SeveralGeometriesAreUnited) {
    TOruRef<COruObjectList> list(new COruObjectList());
    TOruRef<IOruFeatureGeometry> a = asGeometryRef(makeMultiPoint({{0, 0}}));
    TOruRef<IOruFeatureGeometry> b = asGeometryRef(makeMultiPoint({{10, 0}}));
    list->add(a.get());
    list->add(b.get());
    TOruRef<IOruFeatureGeometry> buf(bufferGeometry(list.get(), 1));
    ASSERT_NE(buf.get(), nullptr);
    EXPECT_EQ(buf->getCount(), 2);
    EXPECT_NEAR(areaOf(buf.get()), 2 * std::acos(-1.0), 0.02);
}

TEST(bufferGeometry, NotAFeatureGeometryOrEmpty) {
    MessageCatcher catcher;
    TOruRef<COruObjectList> list(new COruObjectList());
    EXPECT_EQ(bufferGeometry(list.get(), 1), nullptr);
    EXPECT_TRUE(catcher.messages.empty());
    EXPECT_EQ(bufferGeometry(nullptr, 1), nullptr);
    const COruPt pts[] = {{0, 0}, {1, 1}};
    TOruRef<COruPathImpl> path(new COruPathImpl(const_cast<COruPt*>(pts), 2, 0));
    list->add(path.get());
    EXPECT_EQ(bufferGeometry(list.get(), 1), nullptr);
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0], "Error UNKNOWN in bufferGeometry()");
    EXPECT_EQ(catcher.levels[0], 64);
}

struct RelationCase {
    const char* name;
    TOruRef<IOruFeatureGeometry> (*filter)();
    TOruRef<IOruFeatureGeometry> (*feature)();
    int relation;
    int expected;
};

TOruRef<IOruFeatureGeometry> touching() {
    return asGeometryRef(makePolygon({square(10, 0, 10)}));
}
TOruRef<IOruFeatureGeometry> overlapping() {
    return asGeometryRef(makePolygon({square(5, 5, 10)}));
}
TOruRef<IOruFeatureGeometry> far() {
    return asGeometryRef(makePolygon({square(30, 30, 1)}));
}
TOruRef<IOruFeatureGeometry> cornerTouch() {
    return asGeometryRef(makePolygon({square(10, 10, 5)}));
}
TOruRef<IOruFeatureGeometry> inHole() {
    return asGeometryRef(makeMultiPoint({{5, 5}}));
}
TOruRef<IOruFeatureGeometry> onBoundary() {
    return asGeometryRef(makeMultiPoint({{10, 5}}));
}
TOruRef<IOruFeatureGeometry> inside() {
    return asGeometryRef(makeMultiPoint({{1, 1}}));
}
TOruRef<IOruFeatureGeometry> edgeLine() {
    return asGeometryRef(makePolyline({{{10, -5}, {10, 15}}}));
}
TOruRef<IOruFeatureGeometry> throughLine() {
    return asGeometryRef(makePolyline({{{-5, 1}, {15, 1}}}));
}

TEST(checkSpatialRelation, Table) {
    const RelationCase cases[] = {
        {"overlapping squares", sq10, overlapping, 1, 1},
        {"squares sharing an edge", sq10, touching, 1, 0},
        {"squares sharing a corner", sq10, cornerTouch, 1, 0},
        {"disjoint squares", sq10, far, 1, 0},
        {"point inside", sq10, inside, 1, 1},
        {"point on the boundary", sq10, onBoundary, 1, 0},
        {"point in the hole", withHole, inHole, 1, 0},
        {"line along the edge", sq10, edgeLine, 1, 0},
        {"line through", sq10, throughLine, 1, 1},
        {"envelopes touching", sq10, touching, 0, 1},
        {"envelopes at a corner", sq10, cornerTouch, 0, 1},
        {"envelopes apart", sq10, far, 0, 0},
        {"point in the hole by envelope", withHole, inHole, 0, 1},
        {"unknown relation", sq10, overlapping, 2, 0},
    };
    for (const RelationCase& c : cases) {
        TOruRef<IOruFeatureGeometry> f = c.filter();
        TOruRef<IOruFeatureGeometry> g = c.feature();
        long error = 99;
        EXPECT_EQ(checkSpatialRelation(c.relation, f.get(), g.get(), 0, &error) != 0,
                  c.expected != 0)
            << c.name;
        EXPECT_EQ(error, 0) << c.name;
        int ierror = 99;
        EXPECT_EQ(checkSpatialRelation(c.relation, g.get(), f.get(), 0, &ierror) != 0,
                  c.expected != 0)
            << c.name;
        EXPECT_EQ(ierror, 0) << c.name;
    }
}

TEST(checkSpatialRelation, LibraryFailureSetsTheError) {
    MessageCatcher catcher;
    // A self-crossing ring (a bow tie) is refused by the library.
    TOruRef<COruRingImpl> bow(new COruRingImpl(
        const_cast<COruPt*>(Ring{{0, 0}, {10, 10}, {10, 0}, {0, 10}}.data()), 4, 0));
    COruRingImpl* rings[] = {bow.get()};
    TOruRef<COruRingCollectionImpl> rc(new COruRingCollectionImpl(rings, 1));
    TOruRef<COruPolygonImpl> bad(new COruPolygonImpl(rc.get()));
    // Make the fallback fail too: the single ring goes through toShape again.
    TOruRef<IOruFeatureGeometry> sq = sq10();
    long error = 0;
    const int r = checkSpatialRelation(1, bad.get(), sq.get(), 0, &error);
    EXPECT_EQ(r, 0);
    EXPECT_NE(error, 0);
    ASSERT_FALSE(catcher.messages.empty());
    EXPECT_NE(catcher.messages[0].find("in checkSpatialRelation()"), std::string::npos);
}

TEST(buildPolygonFromParts, HolesAreSubtractedAndNullRingsSkipped) {
    TOruRef<COruRingImpl> outer(
        new COruRingImpl(const_cast<COruPt*>(square(0, 0, 10).data()), 5, 0));
    const Ring holeRing = reversed(square(2, 2, 2));
    TOruRef<COruRingImpl> hole(new COruRingImpl(const_cast<COruPt*>(holeRing.data()), 5, 0));
    TOruRef<COruRingImpl> second(
        new COruRingImpl(const_cast<COruPt*>(square(20, 0, 1).data()), 5, 0));
    COruRingImpl* rings[] = {outer.get(), nullptr, hole.get(), second.get()};
    TOruRef<COruRingCollectionImpl> rc(new COruRingCollectionImpl(rings, 4));
    TOruRef<COruPolygonImpl> pg(new COruPolygonImpl(rc.get()));
    TOruRef<IOruFeatureGeometry> built(buildPolygonFromParts(pg.get()));
    ASSERT_NE(built.get(), nullptr);
    EXPECT_NEAR(areaOf(built.get()), 100 - 4 + 1, 1e-9);
    EXPECT_EQ(containsPoint(built.get(), 3, 3), 0);
    EXPECT_EQ(containsPoint(built.get(), 1, 1), 1);
}

TEST(conversions, ToShapeOfNoneAndOthers) {
    EXPECT_EQ(ConvertToSgShape(nullptr, nullptr), 0);
    COruEnvelopeImpl e(0, 0, 1, 1);
    EXPECT_GT(getXYUnits(&e), 0);
    EXPECT_EQ(getXYUnits(nullptr), 0);
    EXPECT_EQ(ConvertRingToShape(nullptr, nullptr), -1);
    TOruRef<COruRingImpl> empty(new COruRingImpl());
    EXPECT_EQ(ConvertRingToShape(nullptr, empty.get()), -1);
    empty.reset();
    COruEnvelopeImpl a(0, 0, 1, 1), b(-1, 0.5, 0.5, 3);
    const SG_ENVELOPE r = combineEnvelopes(&a, &b);
    EXPECT_EQ(r.minx, -1);
    EXPECT_EQ(r.miny, 0);
    EXPECT_EQ(r.maxx, 1);
    EXPECT_EQ(r.maxy, 3);
}

TEST(getSgErrorName, Table) {
    const struct {
        long code;
        const char* name;
    } cases[] = {{0, "SUCCESS"},
                 {-2000, "FAILURE"},
                 {-2012, "TOO_MANY_POINTS"},
                 {-2018, "OUT_OF_MEMORY"},
                 {-2050, "INVALID_PRECISION"},
                 {-2051, "NO_CLUSTER_TOLERANCE"},
                 {-2052, "UNKNOWN"},
                 {-2999, "NOT_IMPLEMENTED_YET"},
                 {-1, "UNKNOWN"},
                 {1L << 40, "UNKNOWN"}};
    for (const auto& c : cases)
        EXPECT_STREQ(getSgErrorName(c.code), c.name) << c.code;
}

} // namespace

namespace {

TOruRef<COruPolygonImpl> bowTie() {
    const Ring bow = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
    return makePolygon({bow});
}

// Only the polygon reports its failures; the message names the step, the
// library's code and the operation.
TEST(intersect, PolygonFailuresAreLogged) {
    MessageCatcher catcher;
    TOruRef<COruPolygonImpl> bad = bowTie();
    TOruRef<COruPolygonImpl> sq = makePolygon({square(0, 0, 10)});
    EXPECT_EQ(bad->intersect(sq.get()), nullptr);
    ASSERT_EQ(catcher.messages.size(), 1u);
    const std::string& m = catcher.messages[0];
    EXPECT_EQ(m.rfind("Error ", 0), 0u) << m;
    EXPECT_NE(m.find(" from ConvertToSgShape() in COruPolygonImpl::intersect()"), std::string::npos)
        << m;
    EXPECT_EQ(m.find("UNKNOWN"), std::string::npos) << m;
    EXPECT_EQ(catcher.levels[0], 64);
    COruEnvelopeImpl rect(0, 0, 5, 5);
    EXPECT_EQ(bad->clip(&rect), nullptr);
    ASSERT_EQ(catcher.messages.size(), 2u);
    EXPECT_NE(catcher.messages[1].find(" from ConvertToSgShape() in COruPolygonImpl::clip()"),
              std::string::npos);
    // A polyline through the bow tie fails silently.
    TOruRef<IOruFeatureGeometry> line = crossingLine();
    EXPECT_EQ(line->intersect(bad.get()), nullptr);
    EXPECT_EQ(catcher.messages.size(), 2u);
}

} // namespace

namespace {

// Found by fuzzing: a geometry far smaller than any grid the library can
// hold must give an answer, not hang the fit of the coordinate reference.
TEST(frame, TinyExtentsStillGiveAnAnswer) {
    const double tiny = 4e-310; // a denormal side
    COruEnvelopeImpl e(0, 0, tiny, tiny);
    EXPECT_GT(getXYUnits(&e), 0);
    TOruRef<COruPolygonImpl> pg = makePolygon({square(0, 0, tiny)});
    TOruRef<IOruFeatureGeometry> c(pg->clip(&e));
    c.reset();
    TOruRef<IOruFeatureGeometry> i(pg->intersect(pg.get()));
}

} // namespace

namespace {

// Shapes of every kind come back as the geometry of their kind.
TEST(conversions, RoundTripOfEveryKind) {
    struct Case {
        const char* name;
        TOruRef<IOruFeatureGeometry> (*make)();
        int type;
        long count;
    } cases[] = {
        {"points", points, 1, 4},         {"two lines", twoLines, 2, 2},
        {"one line", crossingLine, 2, 1}, {"polygon with hole", withHole, 3, 2},
        {"U polygon", uPolygon, 3, 1},
    };
    for (const Case& c : cases) {
        TOruRef<IOruFeatureGeometry> g = c.make();
        TOruRef<IOruEnvelope> e(g->getEnvelope());
        SG_COORDREF ref = nullptr;
        SG_SHAPE shape = nullptr;
        ASSERT_EQ(SgCoordRefCreate(&ref), SG_SUCCESS);
        const SG_ENVELOPE rect = combineEnvelopes(e.get(), e.get());
        ASSERT_EQ(SgCoordRefSetXYByEnvelope(ref, &rect), SG_SUCCESS);
        ASSERT_EQ(SgShapeCreate(ref, &shape), SG_SUCCESS);
        ASSERT_EQ(ConvertToSgShape(g.get(), shape), 0) << c.name;
        TOruRef<IOruFeatureGeometry> back(ConvertFromSgShape(shape));
        ASSERT_NE(back.get(), nullptr) << c.name;
        EXPECT_EQ(back->getType(), c.type) << c.name;
        EXPECT_EQ(back->getCount(), c.count) << c.name;
        if (c.type == 3) {
            EXPECT_NEAR(areaOf(back.get()), areaOf(g.get()), 1e-9) << c.name;
        } else if (c.type == 2) {
            EXPECT_NEAR(lengthOf(back.get()), lengthOf(g.get()), 1e-9) << c.name;
        }
        back.reset();
        SgShapeFree(shape);
        SgCoordRefFree(ref);
    }
}

} // namespace
