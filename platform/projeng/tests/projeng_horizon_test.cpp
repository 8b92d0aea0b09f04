// Geographic and projected horizons and the projected-system information.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "projeng.h"

namespace {

// Frees coordinate systems of both kinds used here, geographic and projected, as both factories
// return the same handle type.
struct HorizonCsDel {
    void operator()(pe_object* p) const { pe_coordsys_del(p); }
};
using CsHorizon = std::unique_ptr<pe_object, HorizonCsDel>;
// One call on the pointer the generator returned releases the whole result, including its
// coordinates, so h->coord must not be used after the Hz is gone.
struct HzDel {
    void operator()(PE_HORIZON* h) const { pe_horizon_del(h); }
};
using Hz = std::unique_ptr<PE_HORIZON, HzDel>;
struct InfoDel {
    void operator()(PE_PCSINFO* i) const { pe_pcsinfo_del(i); }
};
using Info = std::unique_ptr<PE_PCSINFO, InfoDel>;

// The limits start inverted, so the first point replaces all four: with x = 20, min(1e300, 20) and
// max(-1e300, 20) both give 20. A horizon without points would leave the box inverted.
struct Box {
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
};

// Reads only the one PE_HORIZON it is given. For a result with a count above 1 the box would cover
// the first element alone.
Box boxOf(const PE_HORIZON& h) {
    Box b;
    for (int i = 0; i < h.size; ++i) {
        b.xmin = std::min(b.xmin, h.coord[i][0]);
        b.xmax = std::max(b.xmax, h.coord[i][0]);
        b.ymin = std::min(b.ymin, h.coord[i][1]);
        b.ymax = std::max(b.ymax, h.coord[i][1]);
    }
    return b;
}

// Shoelace sum, positive for a counterclockwise ring and negative for a clockwise one. The ring
// (0,0), (0,1), (1,1), (1,0), (0,0) adds 0 - 1 - 1 + 0 and gives -1. No edge from the last point
// to the first is added, so the ring must already repeat its first point.
double signedArea(const PE_HORIZON& h) {
    double a = 0;
    for (int i = 0; i + 1 < h.size; ++i)
        a += h.coord[i][0] * h.coord[i + 1][1] - h.coord[i + 1][0] * h.coord[i][1];
    return a / 2;
}

// Builds a projected system on WGS 84 from a method name and ready PARAMETER clauses. params is
// set between commas, so it must neither begin nor end with one. With zero false easting and
// northing, projected distances count from the projection's origin.
CsHorizon fromText(const char* projection, const char* params) {
    std::string t =
        std::string(
            "PROJCS[\"test\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
            "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0."
            "0174532925199433]],"
            "PROJECTION[\"") +
        projection + "\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0]," +
        params + ",UNIT[\"Meter\",1.0]]";
    return CsHorizon(pe_coordsys_from_string(t.c_str()));
}

// Geographic horizons: kind, inclusive, replicate and extent, by system.
struct GcsCase {
    int code;
    int kind, inclusive, replicate;
    // The corners are in the system's own geographic unit. For 27572 that is the grad, so 180
    // degrees is written as 200 and 60 degrees as 60 / 0.9, about 66.67.
    double xmin, ymin, xmax, ymax;
};

TEST(Horizon, GeographicHorizonsBySystem) {
    // Many limits follow from the central meridian. UTM takes 35 degrees on each side: 15 gives
    // -20 to 50, and 177 gives 142 to 212. A range that passes 180 is marked REPLICATE_LEFT, one
    // that passes -180 REPLICATE_RIGHT. 3832 is centred on 150, so its world runs from -30 to 330.
    const GcsCase cases[] = {
        {4326, PE_HORIZON_RECT, 1, 0, -180, -90, 180, 90}, // geographic
        {3857, PE_HORIZON_RECT, 1, 0, -180, -85.0511287798066, 180,
         85.0511287798066}, // web Mercator
        {3832, PE_HORIZON_RECT, 1, PE_HORIZON_REPLICATE_LEFT, -30, -85.0511287798066, 330,
         85.0511287798066},
        {32633, PE_HORIZON_RECT, 1, 0, -20, -90, 50, 90}, // UTM band around 15
        {32660, PE_HORIZON_RECT, 1, PE_HORIZON_REPLICATE_LEFT, 142, -90, 212,
         90}, // band across 180
        {32701, PE_HORIZON_RECT, 1, PE_HORIZON_REPLICATE_RIGHT, -212, -90, -142, 90},
        {3413, PE_HORIZON_RECT, 1, 0, -180, 0, 180, 90},  // north polar hemisphere
        {3031, PE_HORIZON_RECT, 1, 0, -180, -90, 180, 0}, // south polar hemisphere
        {2154, PE_HORIZON_RECT, 1, PE_HORIZON_REPLICATE_LEFT, -177, -60, 183,
         90},                                                      // conformal conic
        {54030, PE_HORIZON_RECT, 1, 0, -180, -90, 180, 90},        // Robinson
        {2056, PE_HORIZON_RECT, 1, 0, -180, -90, 180, 90},         // oblique Mercator: no rule
        {27572, PE_HORIZON_RECT, 1, 0, -200, -60 / 0.9, 200, 100}, // conic, in grads
    };
    for (const GcsCase& c : cases) {
        // Codes below 5000 go to the geographic factory unless they are excluded by name, which
        // leaves only 4326 among these cases. A new projected case with a code below 5000 has to
        // be added to the exclusions.
        CsHorizon cs(c.code < 5000 && c.code != 3413 && c.code != 3031 && c.code != 3857 &&
                             c.code != 3832 && c.code != 2154 && c.code != 2056
                         ? pe_factory_geogcs(c.code)
                         : pe_factory_projcs(c.code));
        ASSERT_TRUE(cs) << c.code;
        Hz h(pe_generate_horizon(cs.get()));
        ASSERT_TRUE(h) << c.code;
        EXPECT_EQ(h->count, 1) << c.code;
        EXPECT_EQ(h->kind, c.kind) << c.code;
        EXPECT_EQ(h->inclusive, c.inclusive) << c.code;
        EXPECT_EQ(h->replicate, c.replicate) << c.code;
        // A rectangle is stored as two points, the lower left and the upper right corner. The
        // assertion must come before the reads of coord[1].
        ASSERT_EQ(h->size, 2) << c.code;
        EXPECT_NEAR(h->coord[0][0], c.xmin, 1e-9) << c.code;
        EXPECT_NEAR(h->coord[0][1], c.ymin, 1e-9) << c.code;
        EXPECT_NEAR(h->coord[1][0], c.xmax, 1e-9) << c.code;
        EXPECT_NEAR(h->coord[1][1], c.ymax, 1e-9) << c.code;
    }
}

TEST(Horizon, HemisphereOfAnObliqueOrthographic) {
    CsHorizon cs =
        fromText("Orthographic",
                 "PARAMETER[\"Longitude_Of_Center\",20.0],PARAMETER[\"Latitude_Of_Center\",45.0]");
    ASSERT_TRUE(cs);
    // The text gives the method by name only, so its code must have been found from that name.
    EXPECT_EQ(pe_factory_code(pe_projcs_projection(cs.get())), PE_PRJ_ORTHOGRAPHIC);
    Hz h(pe_generate_horizon(cs.get()));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, PE_HORIZON_POLY);
    EXPECT_EQ(h->inclusive, 1);
    // The comparison is exact because the last vertex has to repeat the first one, not merely come
    // close. signedArea below depends on this closure.
    EXPECT_EQ(h->coord[0][0], h->coord[h->size - 1][0]); // closed
    EXPECT_EQ(h->coord[0][1], h->coord[h->size - 1][1]);
    EXPECT_LT(signedArea(*h), 0); // clockwise
    Box b = boxOf(*h);
    // The hemisphere around (20, 45) holds the north pole and reaches down to
    // 45 S on the centre's meridian; it spans every longitude around 20.
    EXPECT_NEAR(b.xmin, -160, 1e-6);
    // The centre's longitude 20 plus and minus 180 gives -160 and 200.
    EXPECT_NEAR(b.xmax, 200, 1e-6);
    EXPECT_NEAR(b.ymax, 90, 1e-9);
    // 90 degrees south of latitude 45 is -45. To the north 45 + 90 would pass the pole, so the
    // ring stops at latitude 90 and follows it.
    EXPECT_NEAR(b.ymin, -45, 1e-6);
    // The range ends at 200, beyond 180, hence the same mark as for the rectangles that pass the
    // date line.
    EXPECT_EQ(h->replicate, PE_HORIZON_REPLICATE_LEFT);
    // Every vertex is 90 degrees from the centre or on the pole edge, and
    // projects (the rim maps onto the disk's edge).
    for (int i = 0; i < h->size; ++i) {
        // The vertex is copied because the conversion works in place and would otherwise overwrite
        // the horizon.
        double pt[1][2] = {{h->coord[i][0], h->coord[i][1]}};
        ASSERT_EQ(pe_geog_to_proj(cs.get(), 1, pt), 1) << i;
        // With no false offsets, hypot is the distance from the disk's centre, and the rim lies at
        // the semi-major axis. The relative 1e-9 allows about 6 mm of rounding.
        EXPECT_LE(std::hypot(pt[0][0], pt[0][1]), 6378137.0 * (1 + 1e-9));
    }
    Info info(pe_pcsinfo_generate(cs.get()));
    // The north pole is 45 degrees from the centre and so within the hemisphere; the south pole is
    // 135 degrees away and outside it.
    EXPECT_EQ(PE_PCSINFO_NORTH_STATE(info.get()), PE_POLE_INSIDE);
    EXPECT_EQ(PE_PCSINFO_SOUTH_STATE(info.get()), PE_POLE_OUTSIDE);
    EXPECT_EQ(PE_PCSINFO_WORLD(info.get()), 0);
}

TEST(Horizon, EquatorialOrthographicIsAHalfWorldRectangle) {
    CsHorizon cs =
        fromText("Orthographic",
                 "PARAMETER[\"Longitude_Of_Center\",-30.0],PARAMETER[\"Latitude_Of_Center\",0.0]");
    Hz h(pe_generate_horizon(cs.get()));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, PE_HORIZON_RECT);
    // -30 minus and plus 90 gives -120 and 60. With the centre on the equator the hemisphere's
    // edge is two meridians, so a rectangle describes it exactly.
    EXPECT_NEAR(h->coord[0][0], -120, 1e-12);
    EXPECT_NEAR(h->coord[1][0], 60, 1e-12);
    Info info(pe_pcsinfo_generate(cs.get()));
    // Both poles are exactly 90 degrees from the centre, so they lie on the edge, neither inside
    // nor outside.
    EXPECT_EQ(PE_PCSINFO_NORTH_STATE(info.get()), PE_POLE_RIM);
    EXPECT_EQ(PE_PCSINFO_SOUTH_STATE(info.get()), PE_POLE_RIM);
}

TEST(Horizon, AzimuthalEqualAreaExcludesTheAntipode) {
    CsHorizon cs(pe_factory_projcs(3035)); // centre (10, 52)
    Hz h(pe_generate_horizon(cs.get()));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, PE_HORIZON_POLY);
    // Inclusive 0 turns the meaning of the ring round: it encloses the part that cannot be
    // projected. A caller that ignored the flag would keep only the small hole.
    EXPECT_EQ(h->inclusive, 0);
    Box b = boxOf(*h);
    // The middle of the ring is the point opposite (10, 52): longitude 10 - 180 = -170, latitude
    // -52.
    EXPECT_NEAR((b.xmin + b.xmax) / 2, -170, 0.01);
    EXPECT_NEAR((b.ymin + b.ymax) / 2, -52, 0.01);
    // The hole reaches one degree from the antipode to the north and to the south.
    EXPECT_NEAR(b.ymax - b.ymin, 2.0, 1e-6);
    Info info(pe_pcsinfo_generate(cs.get()));
    // Only that small hole is missing, so the system still counts as showing the world and both
    // poles are inside.
    EXPECT_EQ(PE_PCSINFO_WORLD(info.get()), 1);
    EXPECT_EQ(PE_PCSINFO_NORTH_STATE(info.get()), PE_POLE_INSIDE);
    EXPECT_EQ(PE_PCSINFO_SOUTH_STATE(info.get()), PE_POLE_INSIDE);
}

TEST(Horizon, ProjectedHorizons) {
    {
        CsHorizon merc(pe_factory_projcs(3857));
        Hz h(pe_horizon_pcs_generate(merc.get()));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->kind, PE_HORIZON_RECT);
        ASSERT_EQ(h->size, 2);
        // Half the equator of a sphere with the radius 6378137, that is pi times the radius. The
        // latitude limit of 85.0511 degrees is where y reaches the same value, which makes the
        // world square.
        const double half = 20037508.342789244;
        EXPECT_NEAR(h->coord[0][0], -half, 1e-3);
        EXPECT_NEAR(h->coord[0][1], -half, 1e-3); // the square world
        EXPECT_NEAR(h->coord[1][0], half, 1e-3);
        EXPECT_NEAR(h->coord[1][1], half, 1e-3);
    }
    {
        CsHorizon utm(pe_factory_projcs(32633));
        Hz h(pe_horizon_pcs_generate(utm.get()));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->count, 1);
        EXPECT_EQ(h->kind, PE_HORIZON_POLY);
        // Most meridians become curves in this projection, so the outline needs many points; four
        // corners would cut across them.
        EXPECT_GT(h->size, 100);
        EXPECT_EQ(h->coord[0][0], h->coord[h->size - 1][0]);
        EXPECT_LT(signedArea(*h), 0);
        Box b = boxOf(*h);
        // Symmetric about the false easting, from pole to pole.
        EXPECT_NEAR(b.xmin + b.xmax, 1000000, 1e-3);
        // The distance from equator to pole along the meridian, about 10001965.73 m, times the
        // scale factor 0.9996. The false northing is zero, so the south gives the same value
        // negated.
        EXPECT_NEAR(b.ymax, 9997964.943, 1e-2);
        EXPECT_NEAR(b.ymin, -9997964.943, 1e-2);
        // Every point of the band's middle lies inside.
        double pt[1][2] = {{15, 60}};
        // Longitude 15 is the central meridian, so x comes out at the false easting 500000, well
        // between the two edges.
        pe_geog_to_proj(utm.get(), 1, pt);
        EXPECT_GT(pt[0][0], b.xmin);
        EXPECT_LT(pt[0][0], b.xmax);
    }
    {
        CsHorizon rob(pe_factory_projcs(54030));
        Hz h(pe_horizon_pcs_generate(rob.get()));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->kind, PE_HORIZON_POLY);
        Box b = boxOf(*h);
        EXPECT_NEAR(b.xmin, -b.xmax, 1e-3);
        // Half the width of this projection at the equator is about 17005833 m, just above the
        // limit. The check catches an outline that does not reach the outer meridians.
        EXPECT_GT(b.xmax, 1.7e7);
    }
    // A geographic system and a method without rule have no projected horizon.
    CsHorizon geo(pe_factory_geogcs(4326));
    // Null is the answer for no projected horizon. pe_generate_horizon differs here: for both of
    // these systems it gives the whole world.
    EXPECT_EQ(pe_horizon_pcs_generate(geo.get()), nullptr);
    CsHorizon hotine(pe_factory_projcs(2056));
    EXPECT_EQ(pe_horizon_pcs_generate(hotine.get()), nullptr);
    EXPECT_EQ(pe_generate_horizon(nullptr), nullptr);
    EXPECT_EQ(pe_horizon_pcs_generate(nullptr), nullptr);
    // Deleting null must do nothing, so callers may pass on a result without testing it.
    pe_horizon_del(nullptr);
}

// Pole states and types, world flag and central meridian, by system.
struct InfoCase {
    int code;
    // Counted in the system's geographic unit from its own prime meridian, which is why the
    // Paris-based 27572 has 0.
    double cm;
    int nState, nType, sState, sType, world;
};

TEST(Horizon, ProjectedSystemInformation) {
    // A pole's type says what it becomes on the map: a line in Robinson, a point in Mollweide, an
    // arc in Albers. A pole outside the system has the type NONE, as both have in Mercator.
    const InfoCase cases[] = {
        {4326, 0, PE_POLE_RIM, PE_POLE_TYPE_LINE, PE_POLE_RIM, PE_POLE_TYPE_LINE, 1},
        {3857, 0, PE_POLE_OUTSIDE, PE_POLE_TYPE_NONE, PE_POLE_OUTSIDE, PE_POLE_TYPE_NONE, 0},
        {32633, 15, PE_POLE_INSIDE, PE_POLE_TYPE_POINT, PE_POLE_INSIDE, PE_POLE_TYPE_POINT, 0},
        {3832, 150, PE_POLE_OUTSIDE, PE_POLE_TYPE_NONE, PE_POLE_OUTSIDE, PE_POLE_TYPE_NONE, 0},
        {2154, 3, PE_POLE_RIM, PE_POLE_TYPE_POINT, PE_POLE_OUTSIDE, PE_POLE_TYPE_NONE, 0},
        {3413, -45, PE_POLE_INSIDE, PE_POLE_TYPE_POINT, PE_POLE_OUTSIDE, PE_POLE_TYPE_NONE, 0},
        {3031, 0, PE_POLE_OUTSIDE, PE_POLE_TYPE_NONE, PE_POLE_INSIDE, PE_POLE_TYPE_POINT, 0},
        {54030, 0, PE_POLE_RIM, PE_POLE_TYPE_LINE, PE_POLE_RIM, PE_POLE_TYPE_LINE, 1}, // Robinson
        {54009, 0, PE_POLE_RIM, PE_POLE_TYPE_POINT, PE_POLE_RIM, PE_POLE_TYPE_POINT,
         1}, // Mollweide
        {102003, -96, PE_POLE_RIM, PE_POLE_TYPE_CURVE, PE_POLE_RIM, PE_POLE_TYPE_CURVE,
         1}, // Albers
        {27572, 0, PE_POLE_RIM, PE_POLE_TYPE_POINT, PE_POLE_OUTSIDE, PE_POLE_TYPE_NONE, 0},
    };
    for (const InfoCase& c : cases) {
        CsHorizon cs(c.code == 4326 ? pe_factory_geogcs(c.code) : pe_factory_projcs(c.code));
        ASSERT_TRUE(cs) << c.code;
        Info info(pe_pcsinfo_generate(cs.get()));
        ASSERT_TRUE(info) << c.code;
        EXPECT_NEAR(info->central_meridian, c.cm, 1e-9) << c.code;
        EXPECT_EQ(PE_PCSINFO_NORTH_STATE(info.get()), c.nState) << c.code;
        EXPECT_EQ(PE_PCSINFO_NORTH_TYPE(info.get()), c.nType) << c.code;
        EXPECT_EQ(PE_PCSINFO_SOUTH_STATE(info.get()), c.sState) << c.code;
        EXPECT_EQ(PE_PCSINFO_SOUTH_TYPE(info.get()), c.sType) << c.code;
        EXPECT_EQ(PE_PCSINFO_WORLD(info.get()), c.world) << c.code;
        // The bits as the flag bytes hold them.
        EXPECT_EQ(info->flags, c.nState | (c.nType << 2) | (c.sState << 4) | (c.sType << 6))
            << c.code;
        // The world flag is the bit of value 4 and the other bits of this byte must be zero, so
        // the whole byte is compared.
        EXPECT_EQ(info->flags2, c.world ? 4 : 0) << c.code;
    }
    EXPECT_EQ(pe_pcsinfo_generate(nullptr), nullptr);
    pe_pcsinfo_del(nullptr);
}

TEST(Horizon, CentralMeridianInTheGeographicUnit) {
    CsHorizon cs = fromText("Transverse_Mercator",
                            "PARAMETER[\"Central_Meridian\",-75.0],PARAMETER[\"Scale_Factor\",1.0],"
                            "PARAMETER[\"Latitude_Of_Origin\",0.0]");
    ASSERT_TRUE(cs);
    Info info(pe_pcsinfo_generate(cs.get()));
    EXPECT_NEAR(info->central_meridian, -75, 1e-12);
    CsHorizon grads(
        pe_factory_projcs(27573)); // NTF (Paris) / Lambert zone III, cm 0 grads from Paris
    Hz h(pe_generate_horizon(grads.get()));
    ASSERT_TRUE(h);
    // Only the width is checked: a full turn is 400 grads, and 360 here would mean that degrees
    // had been used in a system whose unit is the grad.
    EXPECT_NEAR(h->coord[1][0] - h->coord[0][0], 400, 1e-9); // 360 degrees in grads
}

} // namespace
