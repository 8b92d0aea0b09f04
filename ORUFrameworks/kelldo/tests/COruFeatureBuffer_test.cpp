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

IOruFeatureGeometry* point(double x, double y) {
    COruPt p(x, y);
    return new COruMultiPointImpl(&p, 1, 0);
}

IOruFeatureGeometry* line(double x0, double y0, double x1, double y1) {
    COruPt pts[2] = {COruPt(x0, y0), COruPt(x1, y1)};
    COruPathImpl* path = new COruPathImpl(pts, 2, 0);
    COruPathCollectionImpl* paths = new COruPathCollectionImpl(1ul);
    paths->set(0, path);
    path->release();
    COruPolylineImpl* polyline = new COruPolylineImpl(paths);
    paths->release();
    return polyline;
}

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
    double tolerance;
};

// Areas of buffered geometries against the exact figures (a circle's
// outline is approximated, hence the tolerances).
TEST(FeatureBufferTest, BufferAreas) {
    const double pi = 3.14159265358979;
    const BufferCase cases[] = {
        {"one point", 10, 0, pi * 100, 6},
        {"one point, fine smoothing", 10, 0.01, pi * 100, 6},
        {"one point, smoothing coarser than the outline", 10, 1e6, pi * 100, 6},
    };
    for (const BufferCase& c : cases) {
        COruFeatureBuffer* b = new COruFeatureBuffer(ORU_FEATURE_POINT, c.distance, c.smoothing);
        IOruFeatureGeometry* g = point(100, 200);
        b->addFeature(g);
        g->release();
        IOruPolygon* poly = b->buildBuffer();
        ASSERT_NE(poly, nullptr) << c.name;
        EXPECT_NEAR(areaOf(poly), c.expectedArea, c.tolerance) << c.name;
        IOruEnvelope* e = poly->getEnvelope();
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->getMinX(), 90, 0.5) << c.name;
        EXPECT_NEAR(e->getWidth(), 20, 1) << c.name;
        e->release();
        poly->release();
        b->release();
    }
}

TEST(FeatureBufferTest, SeveralGeometriesDissolveIntoOnePolygon) {
    const double pi = 3.14159265358979;
    COruFeatureBuffer* b = new COruFeatureBuffer(ORU_FEATURE_LINE, 1, 0);
    IOruFeatureGeometry* a = line(0, 0, 10, 0);
    IOruFeatureGeometry* c = line(100, 0, 110, 0);
    b->addFeature(a);
    b->addFeature(c);
    b->addFeature(nullptr);
    EXPECT_EQ(b->getFeatureCount(), 2);
    IOruPolygon* poly = b->buildBuffer();
    ASSERT_NE(poly, nullptr);
    // Two stadiums: 2 * (10 * 2 + pi * 1).
    EXPECT_NEAR(areaOf(poly), 2 * (20 + pi), 0.3);
    EXPECT_EQ(poly->getCount(), 2);
    poly->release();
    a->release();
    c->release();
    b->release();
}

TEST(FeatureBufferTest, NothingToBufferGivesNull) {
    COruFeatureBuffer* empty = new COruFeatureBuffer(ORU_FEATURE_POINT, 5, 0);
    EXPECT_EQ(empty->buildBuffer(), nullptr);
    empty->release();

    for (double d :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        COruFeatureBuffer* b = new COruFeatureBuffer(ORU_FEATURE_POINT, d, 0);
        IOruFeatureGeometry* g = point(0, 0);
        b->addFeature(g);
        g->release();
        EXPECT_EQ(b->buildBuffer(), nullptr);
        b->release();
    }
}

} // namespace
