/*
 * Tests buffering of points and lines by comparing the area, envelope and part count of the
 * resulting polygon with figures worked out by hand. The helpers build small geometries, which are
 * added to a buffer before buildBuffer makes one polygon from them. Results are held in TOruRef,
 * which releases them even when an ASSERT leaves the test early.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "COruFeatureBuffer.h"
#include "COruMultiPointImpl.h"
#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPolylineImpl.h"
#include "IOruEnvelope.h"
#include "IOruPolygon.h"

namespace {

TOruRef<IOruFeatureGeometry> point(double x, double y) {
    COruPt p(x, y);
    return TOruRef<IOruFeatureGeometry>(new COruMultiPointImpl(&p, 1, 0));
}

// The segment is wrapped in three layers: a path of two points, a collection of one path and the
// polyline. The local references to the inner layers are dropped before or at the return.
TOruRef<IOruFeatureGeometry> line(double x0, double y0, double x1, double y1) {
    COruPt pts[2] = {COruPt(x0, y0), COruPt(x1, y1)};
    TOruRef<COruPathImpl> path(new COruPathImpl(pts, 2, 0));
    TOruRef<COruPathCollectionImpl> paths(new COruPathCollectionImpl(1ul));
    paths->set(0, path.get());
    path.reset();
    return TOruRef<IOruFeatureGeometry>(new COruPolylineImpl(paths.get()));
}

// getCentroid delivers the area as its third result; the centroid itself is not used.
double areaOf(IOruPolygon* p) {
    double x = 0, y = 0, a = 0;
    p->getCentroid(x, y, a);
    return a;
}

struct BufferCase {
    const char* name;
    double distance;
    double smoothing;
    double expectedArea;
    // Largest allowed difference in area, in square units: with 6, a circle of radius 10 may
    // measure from about 308.2 to 320.2.
    double tolerance;
};

// Areas of buffered geometries against the exact figures (a circle's
// outline is approximated, hence the tolerances).
TEST(FeatureBufferTest, BufferAreas) {
    const double pi = 3.14159265358979;
    // The three cases differ in smoothing only and expect the same circle. Even 1e6, far above the
    // radius of 10, must not flatten the outline.
    const BufferCase cases[] = {
        {"one point", 10, 0, pi * 100, 6},
        {"one point, fine smoothing", 10, 0.01, pi * 100, 6},
        {"one point, smoothing coarser than the outline", 10, 1e6, pi * 100, 6},
    };
    for (const BufferCase& c : cases) {
        TOruRef<COruFeatureBuffer> b(
            new COruFeatureBuffer(ORU_FEATURE_POINT, c.distance, c.smoothing));
        TOruRef<IOruFeatureGeometry> g = point(100, 200);
        b->addFeature(g.get());
        // The test gives up its reference before the build, so the buffer must keep what it needs
        // of the geometry.
        g.reset();
        TOruRef<IOruPolygon> poly(b->buildBuffer());
        ASSERT_NE(poly.get(), nullptr) << c.name;
        EXPECT_NEAR(areaOf(poly.get()), c.expectedArea, c.tolerance) << c.name;
        TOruRef<IOruEnvelope> e(poly->getEnvelope());
        ASSERT_NE(e.get(), nullptr);
        // A radius of 10 around x = 100 reaches from 90 to 110, hence a minimum of 90 and a width
        // of 20.
        EXPECT_NEAR(e->getMinX(), 90, 0.5) << c.name;
        EXPECT_NEAR(e->getWidth(), 20, 1) << c.name;
    }
}

TEST(FeatureBufferTest, SeveralGeometriesDissolveIntoOnePolygon) {
    const double pi = 3.14159265358979;
    TOruRef<COruFeatureBuffer> b(new COruFeatureBuffer(ORU_FEATURE_LINE, 1, 0));
    TOruRef<IOruFeatureGeometry> a = line(0, 0, 10, 0);
    TOruRef<IOruFeatureGeometry> c = line(100, 0, 110, 0);
    b->addFeature(a.get());
    b->addFeature(c.get());
    // Null is ignored, so the count stays at 2.
    b->addFeature(nullptr);
    EXPECT_EQ(b->getFeatureCount(), 2);
    TOruRef<IOruPolygon> poly(b->buildBuffer());
    ASSERT_NE(poly.get(), nullptr);
    // Two stadiums: 2 * (10 * 2 + pi * 1).
    EXPECT_NEAR(areaOf(poly.get()), 2 * (20 + pi), 0.3);
    // The lines end at x = 10 and start again at x = 100. With a distance of 1 the outlines stay
    // 88 apart, so the one polygon has two parts.
    EXPECT_EQ(poly->getCount(), 2);
}

TEST(FeatureBufferTest, NothingToBufferGivesNull) {
    TOruRef<COruFeatureBuffer> empty(new COruFeatureBuffer(ORU_FEATURE_POINT, 5, 0));
    EXPECT_EQ(empty->buildBuffer(), nullptr);
    empty.reset();

    for (double d :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // A point is added in this loop as well, so the null result comes from the distance and
        // not from an empty buffer.
        TOruRef<COruFeatureBuffer> b(new COruFeatureBuffer(ORU_FEATURE_POINT, d, 0));
        TOruRef<IOruFeatureGeometry> g = point(0, 0);
        b->addFeature(g.get());
        g.reset();
        EXPECT_EQ(b->buildBuffer(), nullptr);
    }
}

} // namespace
