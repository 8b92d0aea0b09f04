// Building horizon polygons from the engine's horizon records.

#include <gtest/gtest.h>

#include "COruCoordSys.h"
#include "COruShape.h"
#include "CsysTestSupport.h"
#include "OruHorizon.h"
#include "projeng.h"

using namespace csystest;

namespace {

// One record over its own coordinate storage.
struct Record {
    // Backs rec.coord, which points into this vector's buffer. Moving a Record keeps that buffer,
    // so the pointer stays good when a vector of records grows; a copied Record would still point
    // at the source's storage.
    std::vector<double> coords; // x, y pairs
    pe_horizon rec{};
    Record(int kind, int inclusive, int replicate, std::vector<double> xy) : coords(std::move(xy)) {
        rec.kind = kind;
        rec.inclusive = inclusive;
        rec.replicate = replicate;
        // The size counts points, not doubles: {-180, -90, 180, 90} gives 2.
        rec.size = static_cast<int>(coords.size() / 2);
        rec.coord = reinterpret_cast<double(*)[2]>(coords.data());
    }
};

// Writes the total into each record, because buildHorizonPolygon is handed a bare pointer and no
// length. The returned records still point at the coordinates in rs, so rs must outlive them.
std::vector<pe_horizon> records(std::vector<Record>& rs) {
    std::vector<pe_horizon> out;
    for (Record& r : rs) {
        r.rec.count = static_cast<int>(rs.size());
        out.push_back(r.rec);
    }
    return out;
}

} // namespace

// Each side moves inwards by the step: -180 + 0.0001 = -179.9999 and 90 - 0.0001 = 89.9999. Two
// corner points become a closed ring of five.
TEST(OruHorizonTest, RectangleIsShrunkByTheStep) {
    Record r(PE_HORIZON_RECT, 1, PE_HORIZON_REPLICATE_NONE, {-180, -90, 180, 90});
    TOruRef<IOruFeatureGeometry> g(buildHorizonPart(r.rec, 1.0, 0.0001, 0.0001));
    ASSERT_NE(g.get(), nullptr);
    std::vector<Pts> rings = partsOf(g.get());
    ASSERT_EQ(rings.size(), 1u);
    // Points are compared by index, so the starting corner (lower left) and the clockwise
    // direction are part of what is checked.
    const Pts expected = {{-179.9999, -89.9999},
                          {-179.9999, 89.9999},
                          {179.9999, 89.9999},
                          {179.9999, -89.9999},
                          {-179.9999, -89.9999}};
    ASSERT_EQ(rings[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(rings[0][i].x, expected[i].x, 1e-12);
        EXPECT_NEAR(rings[0][i].y, expected[i].y, 1e-12);
    }
}

// A replica is the same rectangle shifted by 360 degrees. For -10..10 the left one starts at -10 -
// 360 = -370, the right one ends at 10 + 360 = 370, and BOTH keeps the original between them,
// giving three parts.
TEST(OruHorizonTest, ReplicasFollowTheRecord) {
    const struct {
        int replicate;
        size_t parts;
        double minX, maxX;
    } cases[] = {
        {PE_HORIZON_REPLICATE_NONE, 1, -10, 10},
        {PE_HORIZON_REPLICATE_LEFT, 2, -370, 10},
        {PE_HORIZON_REPLICATE_RIGHT, 2, -10, 370},
        {PE_HORIZON_REPLICATE_BOTH, 3, -370, 370},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replicate);
        Record r(PE_HORIZON_RECT, 1, c.replicate, {-10, -5, 10, 5});
        // Zero steps leave the sides unshrunk, so the extents can be compared as exact doubles.
        TOruRef<IOruFeatureGeometry> g(buildHorizonPart(r.rec, 1.0, 0, 0));
        ASSERT_NE(g.get(), nullptr);
        EXPECT_EQ(partsOf(g.get()).size(), c.parts);
        Env e = envelopeOf(g.get());
        EXPECT_DOUBLE_EQ(e.minX, c.minX);
        EXPECT_DOUBLE_EQ(e.maxX, c.maxX);
    }
}

TEST(OruHorizonTest, OtherKindsAddNothing) {
    std::vector<Record> rs;
    rs.emplace_back(2, 1, 0, std::vector<double>{0, 0, 1, 1});
    rs.emplace_back(3, 1, 0, std::vector<double>{0, 0});
    std::vector<pe_horizon> recs = records(rs);
    int kind = -1, inclusive = -1;
    // Neither record yields a part, and with nothing to unite the result is null rather than an
    // empty polygon.
    EXPECT_EQ(buildHorizonPolygon(recs.data(), true, kind, inclusive, false, 1.0, 0, 0), nullptr);

    // Truncated records give nothing either.
    Record shortRect(PE_HORIZON_RECT, 1, 0, {0, 0});
    EXPECT_EQ(buildHorizonPart(shortRect.rec, 1.0, 0, 0), nullptr);
    Record noCoords(PE_HORIZON_POLY, 1, 0, {});
    // The size claims four points while the pointer is null, so a check of the size alone would
    // not stop the read.
    noCoords.rec.size = 4;
    noCoords.rec.coord = nullptr;
    EXPECT_EQ(buildHorizonPart(noCoords.rec, 1.0, 0, 0), nullptr);
}

TEST(OruHorizonTest, RecordsAreUnitedAndKindIsPolygonWhenAnyIs) {
    std::vector<Record> rs;
    rs.emplace_back(PE_HORIZON_RECT, 1, 0, std::vector<double>{-10, -10, 0, 10});
    // This polygon shares the edge x = 0 with the rectangle before it, so the union dissolves the
    // edge and leaves one ring from -10 to 10.
    rs.emplace_back(PE_HORIZON_POLY, 1, 0,
                    std::vector<double>{0, -10, 0, 10, 10, 10, 10, -10, 0, -10});
    std::vector<pe_horizon> recs = records(rs);
    int kind = -1, inclusive = -1;
    TOruRef<IOruFeatureGeometry> g(
        buildHorizonPolygon(recs.data(), true, kind, inclusive, false, 1.0, 0, 0));
    ASSERT_NE(g.get(), nullptr);
    // Both outputs started at -1, so these values show that they were written. One polygon record
    // among rectangles is enough for kind 1.
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(inclusive, 1);
    Env e = envelopeOf(g.get());
    EXPECT_NEAR(e.minX, -10, 1e-6);
    EXPECT_NEAR(e.maxX, 10, 1e-6);
    EXPECT_EQ(partsOf(g.get()).size(), 1u);
}

TEST(OruHorizonTest, ExclusiveGcsHorizonIsTheWorldMinusIt) {
    std::vector<Record> rs;
    // The second argument, inclusive = 0, marks the box as the area to leave out. The result spans
    // -360..360 by -90..90 with the box cut from it.
    rs.emplace_back(PE_HORIZON_RECT, 0, 0, std::vector<double>{-10, -10, 10, 10});
    std::vector<pe_horizon> recs = records(rs);
    int kind = -1, inclusive = -1;
    TOruRef<IOruFeatureGeometry> g(
        buildHorizonPolygon(recs.data(), true, kind, inclusive, false, 1.0, 0, 0));
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(inclusive, 0);
    Env e = envelopeOf(g.get());
    EXPECT_NEAR(e.minX, -360, 1e-6);
    EXPECT_NEAR(e.maxX, 360, 1e-6);
    EXPECT_NEAR(e.minY, -90, 1e-6);
    EXPECT_NEAR(e.maxY, 90, 1e-6);
    std::vector<Pts> rings = partsOf(g.get());
    ASSERT_EQ(rings.size(), 2u); // the world and the hole where the horizon was
}

TEST(OruHorizonTest, ProjectedHorizonIsShrunk) {
    TOruRef<COruCoordSys> merc(makeCs(3857));
    TOruRef<IOruFeatureGeometry> h(merc->getPCSHorizon());
    ASSERT_NE(h.get(), nullptr);
    Env e = envelopeOf(h.get());
    // 20037508.3428 is half the equator's length, pi * 6378137. The edge must lie inside that
    // limit, but by less than a metre.
    EXPECT_LT(e.maxX, 20037508.3428);
    EXPECT_GT(e.maxX, 20037508.3428 - 1.0);
    EXPECT_EQ(merc->getPCSHorizonKind(), 0);
}

TEST(OruHorizonTest, MultipointsSkipTheShapeClip) {
    TOruRef<COruCoordSys> utm(makeCs(32633));
    TOruRef<COruMultiPointImpl> mp(makeMultiPoint({{0, 0}, {100, 0}}));
    TOruRef<IOruFeatureGeometry> r(utm->clipToGCSShape(mp.get()));
    // The very same object comes back, not a copy. The cast makes both sides the same interface
    // pointer for the comparison.
    EXPECT_EQ(r.get(), static_cast<IOruFeatureGeometry*>(mp.get()));
    r.reset();
    EXPECT_EQ(utm->clipToGCSShape(nullptr), nullptr);
}

TEST(OruHorizonTest, ShapeOfAPolygonClipsLikeIt) {
    TOruRef<COruPolygonImpl> area(makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}));
    SG_SHAPE* cell = geometryToShape(area.get(), nullptr);
    ASSERT_NE(cell, nullptr);
    TOruRef<COruShape> shape(new COruShape(cell));
    TOruRef<COruPolygonImpl> pg(makePolygon({{{5, 5}, {5, 15}, {15, 15}, {15, 5}}}));
    // The squares 0..10 and 5..15 overlap in 5..10 on both axes, which the envelope below
    // confirms.
    TOruRef<IOruFeatureGeometry> r(clipByShape(pg.get(), shape->getShape()));
    ASSERT_NE(r.get(), nullptr);
    Env e = envelopeOf(r.get());
    EXPECT_NEAR(e.minX, 5, 1e-6);
    EXPECT_NEAR(e.maxX, 10, 1e-6);
    EXPECT_NEAR(e.maxY, 10, 1e-6);
    r.reset();
    TOruRef<COruPolygonImpl> away(makePolygon({{{50, 50}, {50, 60}, {60, 60}, {60, 50}}}));
    // Without any overlap the clip answers null, not an empty polygon.
    EXPECT_EQ(clipByShape(away.get(), shape->getShape()), nullptr);
    shape->addRef();
    // The new object starts with one reference, held by shape, so addRef makes 2. The release must
    // match it or the object would never be freed.
    EXPECT_EQ(shape->getRefCount(), 2);
    shape->release();
    EXPECT_EQ(shape->getRefCount(), 1);
}
