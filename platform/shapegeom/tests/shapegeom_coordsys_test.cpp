// Coordinate systems, descriptions, tolerances and ranges of a reference,
// and shapes projected between references.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "projeng.h"
#include "shapegeom.h"

namespace {

struct SgCsRef {
    SG_COORDREF r = nullptr;
    SgCsRef() { SgCoordRefCreate(&r); }
    ~SgCsRef() { SgCoordRefFree(r); }
};

std::string sgCsDescription(SG_COORDREF r) {
    char text[SG_DESCRIPTION_MAX];
    EXPECT_EQ(SgCoordRefGetDescription(r, text), SG_SUCCESS);
    return text;
}

} // namespace

TEST(SgCoordSys, ByCodeAndByText) {
    SgCsRef a, b;
    EXPECT_EQ(sgCsDescription(a.r), "");
    ASSERT_EQ(SgCoordRefSetById(a.r, 3857), SG_SUCCESS);
    int32_t code = 0;
    EXPECT_EQ(SgCoordRefGetId(a.r, &code), SG_SUCCESS);
    EXPECT_EQ(code, 3857);
    const std::string text = sgCsDescription(a.r);
    ASSERT_NE(text.find("PROJCS"), std::string::npos) << text;
    // The text read back names the same system; equal grids make equal references.
    ASSERT_EQ(SgCoordRefSetByDescription(b.r, text.c_str()), SG_SUCCESS);
    EXPECT_EQ(sgCsDescription(b.r), text);
    EXPECT_EQ(SgCoordRefGetId(b.r, &code), SG_SUCCESS);
    EXPECT_EQ(code, 3857);
    EXPECT_TRUE(SgCoordRefIsEqual(a.r, b.r));
    ASSERT_EQ(SgCoordRefSetById(b.r, 4326), SG_SUCCESS);
    EXPECT_FALSE(SgCoordRefIsEqual(a.r, b.r));
    // Copies share the system; the object handed out is the caller's.
    SgCsRef c;
    ASSERT_EQ(SgCoordRefDuplicate(a.r, c.r), SG_SUCCESS);
    pe_object* cs = nullptr;
    ASSERT_EQ(SgCoordRefGetCoordSysObject(c.r, &cs), SG_SUCCESS);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(pe_factory_code(cs), 3857);
    ASSERT_EQ(SgCoordRefSetCoordSysObject(b.r, cs), SG_SUCCESS);
    pe_coordsys_del(cs);
    EXPECT_TRUE(SgCoordRefIsEqual(a.r, b.r));
    // An empty text takes the system away.
    ASSERT_EQ(SgCoordRefSetByDescription(c.r, ""), SG_SUCCESS);
    EXPECT_EQ(sgCsDescription(c.r), "");
    EXPECT_EQ(SgCoordRefGetCoordSysObject(c.r, &cs), SG_SUCCESS);
    EXPECT_EQ(cs, nullptr);
    EXPECT_EQ(sgCsDescription(a.r), text);
}

TEST(SgCoordSys, RefusedSystems) {
    SgCsRef a;
    EXPECT_EQ(SgCoordRefSetById(a.r, 0), SG_INVALID_COORDSYS_ID);
    EXPECT_EQ(SgCoordRefSetById(a.r, 999999), SG_INVALID_COORDSYS_ID);
    EXPECT_EQ(SgCoordRefSetByDescription(a.r, "PROJCS[nonsense"), SG_INVALID_COORDSYS_DESC);
    EXPECT_EQ(SgCoordRefSetByDescription(a.r, nullptr), SG_INVALID_POINTER);
    std::string tooLong(SG_DESCRIPTION_MAX, 'x');
    EXPECT_EQ(SgCoordRefSetByDescription(a.r, tooLong.c_str()), SG_INVALID_COORDSYS_DESC);
    EXPECT_EQ(SgCoordRefSetVertCsById(a.r, 4326), SG_INVALID_COORDSYS_ID);
    EXPECT_EQ(SgCoordRefSetVertCsById(a.r, 5703), SG_SUCCESS);
    int32_t v = 0;
    EXPECT_EQ(SgCoordRefGetVertCsId(a.r, &v), SG_SUCCESS);
    EXPECT_EQ(v, 5703);
    EXPECT_EQ(sgCsDescription(a.r), ""); // a vertical system alone has no horizontal text
}

TEST(SgCoordSys, TolerancesAndRanges) {
    SgCsRef a;
    double t = -1;
    EXPECT_EQ(SgCoordRefGetXYClusterTol(a.r, &t), SG_NO_CLUSTER_TOLERANCE);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(SgCoordRefSetZClusterTol(a.r, -1), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgCoordRefSetZClusterTol(a.r, NAN), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgCoordRefSetZClusterTol(a.r, 0.25), SG_SUCCESS);
    EXPECT_EQ(SgCoordRefGetZClusterTol(a.r, &t), SG_SUCCESS);
    EXPECT_EQ(t, 0.25);
    EXPECT_EQ(SgCoordRefGetXYClusterTol(a.r, &t), SG_SUCCESS);
    EXPECT_EQ(t, 0.0);
    ASSERT_EQ(SgCoordRefSetZByRange(a.r, -100, 9000), SG_SUCCESS);
    double lo = 0, hi = 0, fz = 0, zu = 0;
    ASSERT_EQ(SgCoordRefGetZRange(a.r, &lo, &hi), SG_SUCCESS);
    EXPECT_LE(lo, -100);
    EXPECT_GE(hi, 9000);
    ASSERT_EQ(SgCoordRefGetZ(a.r, &fz, &zu), SG_SUCCESS);
    EXPECT_EQ(fz, -100);
    EXPECT_EQ(SgCoordRefSetMByRange(a.r, 5, 1), SG_INVALID_PARAM_VALUE);
}

// The flag word says whether the tolerances count: a new reference has
// them unset, a tolerance set clears the flag, the flag set again hides the
// values (kept, and shown again when it is cleared), and a copy takes it.
TEST(SgCoordSys, TheFlagWordSaysWhetherTolerancesCount) {
    SgCsRef a, b;
    int32_t flags = 0;
    ASSERT_EQ(SgCoordRefGetFlags(a.r, &flags), SG_SUCCESS);
    EXPECT_EQ(flags, SG_COORDREF_NO_CLUSTER_TOL);
    ASSERT_EQ(SgCoordRefSetXYClusterTol(a.r, 0.5), SG_SUCCESS);
    ASSERT_EQ(SgCoordRefGetFlags(a.r, &flags), SG_SUCCESS);
    EXPECT_EQ(flags, 0);
    ASSERT_EQ(SgCoordRefSetFlags(a.r, SG_COORDREF_NO_CLUSTER_TOL | 0x10), SG_SUCCESS);
    double t = -1;
    EXPECT_EQ(SgCoordRefGetXYClusterTol(a.r, &t), SG_NO_CLUSTER_TOLERANCE);
    EXPECT_EQ(t, 0.0);
    ASSERT_EQ(SgCoordRefDuplicate(a.r, b.r), SG_SUCCESS);
    ASSERT_EQ(SgCoordRefGetFlags(b.r, &flags), SG_SUCCESS);
    EXPECT_EQ(flags, SG_COORDREF_NO_CLUSTER_TOL | 0x10);
    ASSERT_EQ(SgCoordRefSetFlags(a.r, 0x10), SG_SUCCESS);
    EXPECT_EQ(SgCoordRefGetXYClusterTol(a.r, &t), SG_SUCCESS);
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(SgCoordRefGetFlags(nullptr, &flags), SG_INVALID_COORDREF_OBJECT);
    EXPECT_EQ(SgCoordRefGetFlags(a.r, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgCoordRefSetFlags(nullptr, 0), SG_INVALID_COORDREF_OBJECT);
}

// A square in geographic degrees projected into web Mercator lands where
// the projection engine puts its corners, on the target grid.
TEST(SgCoordSys, ChangeCoordRefProjectsEveryPoint) {
    SgCsRef geo, merc;
    ASSERT_EQ(SgCoordRefSetById(geo.r, 4326), SG_SUCCESS);
    ASSERT_EQ(SgCoordRefSetXY(geo.r, -400, -400, 1e9), SG_SUCCESS);
    ASSERT_EQ(SgCoordRefSetById(merc.r, 3857), SG_SUCCESS);
    ASSERT_EQ(SgCoordRefSetXY(merc.r, -4e7, -4e7, 1e3), SG_SUCCESS);
    SG_SHAPE sq = nullptr, out = nullptr;
    ASSERT_EQ(SgShapeCreate(geo.r, &sq), SG_SUCCESS);
    ASSERT_EQ(SgShapeCreate(geo.r, &out), SG_SUCCESS);
    const SG_POINT ring[] = {{10, 40}, {12, 40}, {12, 42}, {10, 42}, {10, 40}};
    ASSERT_EQ(SgShapeGeneratePolygon(5, 1, nullptr, ring, nullptr, nullptr, sq), SG_SUCCESS);
    ASSERT_EQ(SgShapeChangeCoordRef(sq, merc.r, nullptr, out), SG_SUCCESS);
    int32_t type = 0, n = 0;
    EXPECT_EQ(SgShapeGetType(out, &type), SG_SUCCESS);
    EXPECT_EQ(type, SG_SHAPE_AREA);
    ASSERT_EQ(SgShapeGetNumPoints(out, 0, 0, &n), SG_SUCCESS);
    ASSERT_EQ(n, 5);
    SG_ENVELOPE e;
    ASSERT_EQ(SgShapeGetExtent(out, 0, &e), SG_SUCCESS);
    PE_PROJCS pcs = pe_factory_projcs(3857);
    double corners[2][2] = {{10, 40}, {12, 42}};
    ASSERT_EQ(pe_geog_to_proj(pcs, 2, corners), 2);
    pe_coordsys_del(pcs);
    EXPECT_NEAR(e.minx, corners[0][0], 1e-3);
    EXPECT_NEAR(e.miny, corners[0][1], 1e-3);
    EXPECT_NEAR(e.maxx, corners[1][0], 1e-3);
    EXPECT_NEAR(e.maxy, corners[1][1], 1e-3);
    SgCsRef back;
    ASSERT_EQ(SgShapeGetCoordRef(out, back.r), SG_SUCCESS);
    EXPECT_TRUE(SgCoordRefIsEqual(back.r, merc.r));
    // Without a system on either side nothing can be projected.
    SgCsRef bare;
    EXPECT_EQ(SgShapeChangeCoordRef(sq, bare.r, nullptr, out), SG_PROJECTION_ERROR);
    // A point outside the target grid.
    SgCsRef tight;
    ASSERT_EQ(SgCoordRefSetById(tight.r, 3857), SG_SUCCESS);
    ASSERT_EQ(SgCoordRefSetPrecision(tight.r, 32), SG_SUCCESS);
    ASSERT_EQ(SgCoordRefSetXY(tight.r, 0, 0, 1e3), SG_SUCCESS);
    EXPECT_EQ(SgShapeChangeCoordRef(sq, tight.r, nullptr, out), SG_COORD_OUT_OF_BOUNDS);
    SgShapeFree(sq);
    SgShapeFree(out);
}
