// The feature and filter applicators.

#include <gtest/gtest.h>

#include <cmath>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "CsysTestSupport.h"
#include "OruApplicators.h"
#include "kellgeomops.h"

using namespace csystest;

namespace {

using ApplicatorFn = IOruGeometry* (*)(IOruGeometry*, IOruPointApplicator&);

struct Applicators {
    const char* name;
    ApplicatorFn fn;
} const kAll[] = {
    {"feature", FeatureGeometryApplicator},
    {"filter", FilterGeometryApplicator},
    {"envelope", FilterEnvelopeApplicator},
};

class ApplicatorTest : public ::testing::Test {
  protected:
    // The applicator from code `from` to code `to` (0: a null system).
    COruPointCoordSysApplicator* make(int from, int to) {
        COruCoordSys* s = from ? makeCs(from) : new COruCoordSys;
        COruCoordSys* t = to ? makeCs(to) : new COruCoordSys;
        COruPointCoordSysApplicator* a = new COruPointCoordSysApplicator(*s, *t);
        s->release();
        t->release();
        return a;
    }
};

TEST_F(ApplicatorTest, NoProjectionGivesTheSameObject) {
    for (const Applicators& ap : kAll) {
        SCOPED_TRACE(ap.name);
        for (auto codes : {std::pair<int, int>{3857, 3857}, {4326, 0}, {0, 3857}}) {
            COruPointCoordSysApplicator* a = make(codes.first, codes.second);
            COruPolygonImpl* pg = makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
            IOruGeometry* r = ap.fn(pg, *a);
            EXPECT_EQ(r, static_cast<IOruGeometry*>(pg));
            EXPECT_EQ(pg->getRefCount(), 2);
            r->release();
            pg->release();
            a->release();
        }
        COruPointCoordSysApplicator* a = make(4326, 3857);
        EXPECT_EQ(ap.fn(nullptr, *a), nullptr);
        a->release();
    }
}

TEST_F(ApplicatorTest, Wgs84IntoWebMercatorLeavesTheSourceAlone) {
    for (const Applicators& ap : kAll) {
        SCOPED_TRACE(ap.name);
        COruPointCoordSysApplicator* a = make(4326, 3857);
        COruPolygonImpl* pg = makePolygon({{{0, 0}, {0, 45}, {10, 45}, {10, 0}}});
        std::vector<Pts> before = partsOf(pg);
        IOruGeometry* r = ap.fn(pg, *a);
        ASSERT_NE(r, nullptr);
        EXPECT_NE(r, static_cast<IOruGeometry*>(pg));
        EXPECT_EQ(partsOf(pg), before);
        EXPECT_EQ(pg->getRefCount(), 1);
        Env e = envelopeOf(r);
        EXPECT_NEAR(e.minX, 0, 1e-3);
        EXPECT_NEAR(e.minY, 0, 1e-3);
        EXPECT_NEAR(e.maxX, 1113194.9079, 1e-3);
        EXPECT_NEAR(e.maxY, 5621521.4862, 1e-3);
        r->release();
        pg->release();
        a->release();
    }
}

TEST_F(ApplicatorTest, WebMercatorIntoWgs84) {
    for (const Applicators& ap : kAll) {
        SCOPED_TRACE(ap.name);
        COruPointCoordSysApplicator* a = make(3857, 4326);
        COruPolygonImpl* pg = makePolygon(
            {{{0, 0}, {0, 5621521.4862}, {1113194.9079, 5621521.4862}, {1113194.9079, 0}}});
        IOruGeometry* r = ap.fn(pg, *a);
        ASSERT_NE(r, nullptr);
        Env e = envelopeOf(r);
        EXPECT_NEAR(e.minX, 0, 1e-6);
        EXPECT_NEAR(e.maxX, 10, 1e-6);
        EXPECT_NEAR(e.maxY, 45, 1e-6);
        EXPECT_NEAR(envelopeOf(pg).maxX, 1113194.9079, 1e-4); // source unchanged
        r->release();
        pg->release();
        a->release();
    }
}

TEST_F(ApplicatorTest, ProjectedToProjectedGoesThroughWgs84) {
    for (const Applicators& ap : kAll) {
        SCOPED_TRACE(ap.name);
        COruPointCoordSysApplicator* a = make(32633, 3857);
        // Around Berlin (13.4E 52N) in UTM 33N.
        COruPolygonImpl* pg = makePolygon(
            {{{380000, 5750000}, {380000, 5770000}, {400000, 5770000}, {400000, 5750000}}});
        IOruGeometry* r = ap.fn(pg, *a);
        ASSERT_NE(r, nullptr);
        Env e = envelopeOf(r);
        EXPECT_GT(e.minX, 1.45e6);
        EXPECT_LT(e.maxX, 1.52e6);
        EXPECT_GT(e.minY, 6.7e6);
        EXPECT_LT(e.maxY, 6.85e6);
        EXPECT_EQ(envelopeOf(pg).minX, 380000);
        r->release();
        pg->release();
        a->release();
    }
}

TEST_F(ApplicatorTest, FeaturesOutsideTheTargetGiveNullAndStayUnchanged) {
    COruPointCoordSysApplicator* a = make(4326, 32633);
    COruPolygonImpl* pg = makePolygon({{{100, 0}, {100, 10}, {110, 10}, {110, 0}}});
    std::vector<Pts> before = partsOf(pg);
    EXPECT_EQ(FeatureGeometryApplicator(pg, *a), nullptr);
    EXPECT_EQ(partsOf(pg), before);
    EXPECT_EQ(pg->getRefCount(), 1);
    pg->release();
    a->release();
}

TEST_F(ApplicatorTest, FeatureCutToTheTargetsHorizon) {
    COruPointCoordSysApplicator* a = make(4326, 32633);
    COruPolylineImpl* pl = makePolyline({{{0, 10}, {100, 10}}});
    IOruGeometry* r = FeatureGeometryApplicator(pl, *a);
    ASSERT_NE(r, nullptr);
    // The part east of the horizon (50E) is gone; x stays finite.
    std::vector<Pts> paths = partsOf(r);
    ASSERT_FALSE(paths.empty());
    for (const Pts& p : paths)
        for (const COruPt& q : p) {
            EXPECT_FALSE(std::isnan(q.x));
            EXPECT_LT(q.x, 5e6);
        }
    EXPECT_EQ(partsOf(pl)[0].size(), 2u);
    r->release();
    pl->release();
    a->release();
}

TEST_F(ApplicatorTest, EnvelopeOfTwoRingsGivesTwoRectangles) {
    COruPointCoordSysApplicator* a = make(4326, 3857);
    COruPolygonImpl* pg =
        makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{20, 0}, {20, 10}, {30, 5}, {30, 0}}});
    IOruGeometry* r = FilterEnvelopeApplicator(pg, *a);
    ASSERT_NE(r, nullptr);
    std::vector<Pts> rings = partsOf(r);
    ASSERT_EQ(rings.size(), 2u);
    for (const Pts& ring : rings) {
        ASSERT_EQ(ring.size(), 5u);
        EXPECT_EQ(ring[0].x, ring[1].x);
        EXPECT_EQ(ring[1].y, ring[2].y);
        EXPECT_EQ(ring[2].x, ring[3].x);
        EXPECT_EQ(ring[0], ring[4]);
    }
    EXPECT_NEAR(rings[1][0].x, 2226389.8158, 1e-3);
    r->release();
    pg->release();

    // Not a polygon: nothing.
    COruPolylineImpl* pl = makePolyline({{{0, 0}, {1, 1}}});
    EXPECT_EQ(FilterEnvelopeApplicator(pl, *a), nullptr);
    pl->release();
    a->release();
}

TEST_F(ApplicatorTest, FilterSpanningTheWorldStaysValid) {
    COruPointCoordSysApplicator* a = make(3857, 4326);
    const double m = 20037508.34;
    COruPolygonImpl* pg = makePolygon({{{-m, -1e7}, {-m, 1e7}, {m, 1e7}, {m, -1e7}}});
    IOruGeometry* r = FilterGeometryApplicator(pg, *a);
    ASSERT_NE(r, nullptr);
    Env e = envelopeOf(r);
    EXPECT_GE(e.minX, -180);
    EXPECT_LE(e.maxX, 180);
    EXPECT_GT(e.maxX - e.minX, 359);
    r->release();
    pg->release();
    a->release();
}

TEST_F(ApplicatorTest, FeatureTraceReportsLostPoints) {
    COruPointCoordSysApplicator* a = make(4326, 32633);
    // The part east of 50E goes: six points become five.
    COruPolygonImpl* pg = makePolygon({{{40, 0}, {40, 10}, {55, 10}, {60, 5}, {55, 0}}});
    {
        CaptureHandler quiet;
        IOruGeometry* r = FeatureGeometryApplicator(pg, *a);
        ASSERT_NE(r, nullptr);
        r->release();
        EXPECT_FALSE(quiet.contains("feature:"));
    }
    CaptureHandler capture;
    setApplicatorTrace(COruUString("feature"));
    IOruGeometry* r = FeatureGeometryApplicator(pg, *a);
    ASSERT_NE(r, nullptr);
    r->release();
    EXPECT_TRUE(capture.contains("polygon feature: 4326 to 32633"));
    EXPECT_TRUE(capture.contains(" *"));
    pg->release();
    a->release();
}

TEST_F(ApplicatorTest, ProjectionTraceShowsTheSteps) {
    CaptureHandler capture;
    setApplicatorTrace(COruUString("projection,horizon,coordsysinfo"));
    COruPointCoordSysApplicator* a = make(4326, 3857);
    COruPolygonImpl* pg = makePolygon({{{0, 0}, {0, 45}, {10, 45}, {10, 0}}});
    IOruGeometry* r = FilterGeometryApplicator(pg, *a);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(capture.contains("FilterGeometryApplicator:"));
    EXPECT_TRUE(capture.contains("--wgs84 source--"));
    EXPECT_TRUE(capture.contains("--projected to 3857--"));
    EXPECT_TRUE(capture.contains("--polygon from parts--"));
    EXPECT_TRUE(capture.contains("horizon type (  4326) = rectangle:inclusive"));
    r->release();
    pg->release();
    a->release();
}

// A square of 20 by 20 degrees across the 180th meridian (lon 170 to -170,
// lat 0 to 20), written in the Pacific-centred Mercator.
COruPolygonImpl* pacificSquare(COruCoordSys* wgs, COruCoordSys* pacific) {
    Pts ring = {{170, 0}, {170, 20}, {-170, 20}, {-170, 0}};
    for (COruPt& p : ring)
        wgs->project(p, pacific);
    return makePolygon({ring});
}

double areaOfGeometry(IOruGeometry* g) {
    IOruPolygon* pg = static_cast<IOruPolygon*>(g->queryInterface(ORU_IID_POLYGON));
    if (!pg)
        return 0;
    double x = 0, y = 0, a = 0;
    pg->getCentroid(x, y, a);
    pg->release();
    return a;
}

// A feature crossing the meridian keeps both sides in WGS 84: its two halves
// make the whole area, not one half.
TEST_F(ApplicatorTest, FeatureAcrossTheMeridianKeepsBothSides) {
    COruCoordSys* wgs = makeCs(4326);
    COruCoordSys* pacific = makeCs(3832);
    COruPolygonImpl* pg = pacificSquare(wgs, pacific);
    COruPointCoordSysApplicator* a = new COruPointCoordSysApplicator(*pacific, *wgs);
    IOruGeometry* r = FeatureGeometryApplicator(pg, *a);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(areaOfGeometry(r), 400, 0.5);
    Env e = envelopeOf(r); // the target's horizon lies 0.0001 inside the meridian
    EXPECT_NEAR(e.minX, -180, 1e-3);
    EXPECT_NEAR(e.maxX, 180, 1e-3);
    r->release();
    a->release();
    pg->release();
    pacific->release();
    wgs->release();
}

// A line across the meridian keeps both sides too.
TEST_F(ApplicatorTest, LineAcrossTheMeridianKeepsBothSides) {
    COruCoordSys* wgs = makeCs(4326);
    COruCoordSys* pacific = makeCs(3832);
    Pts line = {{170, 0}, {-170, 20}};
    for (COruPt& p : line)
        wgs->project(p, pacific);
    COruPolylineImpl* pl = makePolyline({line});
    COruPointCoordSysApplicator* a = new COruPointCoordSysApplicator(*pacific, *wgs);
    IOruGeometry* r = FeatureGeometryApplicator(pl, *a);
    ASSERT_NE(r, nullptr);
    std::vector<Pts> paths = partsOf(r);
    ASSERT_EQ(paths.size(), 2u);
    Env e = envelopeOf(r);
    EXPECT_NEAR(e.minX, -180, 1e-3);
    EXPECT_NEAR(e.maxX, 180, 1e-3);
    EXPECT_NEAR(e.minY, 0, 1e-6);
    EXPECT_NEAR(e.maxY, 20, 1e-6);
    r->release();
    a->release();
    pl->release();
    pacific->release();
    wgs->release();
}

// A filter from the Pacific-centred system is a valid area in WGS 84 that
// finds the features on both sides of the meridian, and only those.
TEST_F(ApplicatorTest, FilterAcrossTheMeridianFindsBothSides) {
    COruCoordSys* wgs = makeCs(4326);
    COruCoordSys* pacific = makeCs(3832);
    COruPolygonImpl* pg = pacificSquare(wgs, pacific);
    COruPointCoordSysApplicator* a = new COruPointCoordSysApplicator(*pacific, *wgs);
    IOruGeometry* r = FilterGeometryApplicator(pg, *a);
    ASSERT_NE(r, nullptr);
    IOruFeatureGeometry* filter =
        static_cast<IOruFeatureGeometry*>(r->queryInterface(ORU_IID_FEATUREGEOMETRY));
    ASSERT_NE(filter, nullptr);
    EXPECT_NEAR(areaOfGeometry(filter), 400, 0.5);
    struct Case {
        const char* name;
        Pts ring;
        bool found;
    } const cases[] = {
        {"east side", {{175, 5}, {175, 10}, {178, 10}, {178, 5}}, true},
        {"west side", {{-178, 5}, {-178, 10}, {-175, 10}, {-175, 5}}, true},
        {"far away", {{0, 5}, {0, 10}, {3, 10}, {3, 5}}, false},
        {"north of it", {{175, 30}, {175, 35}, {178, 35}, {178, 30}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COruPolygonImpl* feature = makePolygon({c.ring});
        long error = 0;
        EXPECT_EQ(checkSpatialRelation(1, filter, feature, 0, &error) != 0, c.found);
        EXPECT_EQ(error, 0);
        feature->release();
    }
    filter->release();
    r->release();
    a->release();
    pg->release();
    pacific->release();
    wgs->release();
}

} // namespace
