// Extents carried from a projected system into longitude and latitude when
// parts of them lie outside the projection's domain: the edges without a
// usable sample fall back to the domain's bounds.

#include <cmath>

#include <gtest/gtest.h>

#include "COruCoordSys.h"
#include "CoordinateConversionImpl.h"
#include "OruObjectImpl.h"

namespace {

TOruRef<COruCoordSys> ppSystem(int id) {
    TOruRef<COruCoordSys> cs(new COruCoordSys());
    EXPECT_EQ(cs->setCoordSysID(id), 1) << id;
    return cs;
}

// The projection's lat-lon domain centred on its centre.
xExtent ppDomain(IProjection& proj) {
    COruPt centre;
    proj.centerCM(centre);
    return xExtent(centre.x - proj.width() / 2, centre.y - proj.height() / 2,
                   centre.x + proj.width() / 2, centre.y + proj.height() / 2);
}

TEST(PointProjection, EdgesOutsideTheDomainFallBackToItsBounds) {
    CProjection merc(ppSystem(3857).get());
    const xExtent domain = ppDomain(merc);
    ASSERT_GT(domain.width(), 300);
    ASSERT_GT(domain.height(), 150);

    // Wholly outside: the domain itself.
    xExtent out;
    projectExtentToLatLon(xExtent(3e7, 3e7, 4e7, 4e7), merc, out);
    EXPECT_NEAR(out.min.x, domain.min.x, 1e-9);
    EXPECT_NEAR(out.max.x, domain.max.x, 1e-9);
    EXPECT_NEAR(out.min.y, domain.min.y, 1e-9);
    EXPECT_NEAR(out.max.y, domain.max.y, 1e-9);

    // Only the top edge is outside: the other three are where the
    // projection puts them, the top is the domain's.
    const double R = 6378137.0, deg = 180.0 / M_PI;
    projectExtentToLatLon(xExtent(0, -1e6, 2e6, 3e7), merc, out);
    EXPECT_NEAR(out.min.x, 0, 1e-6);
    EXPECT_NEAR(out.max.x, 2e6 / R * deg, 1e-6);
    EXPECT_NEAR(out.min.y, std::atan(std::sinh(-1e6 / R)) * deg, 1e-6);
    EXPECT_NEAR(out.max.y, domain.max.y, 1e-9);
}

TEST(PointProjection, LatLonBoundingBoxOfAProjectedExtent) {
    CProjection merc(ppSystem(3857).get());
    const double R = 6378137.0, deg = 180.0 / M_PI;
    xExtent out;
    ProjectionLatLonExtent(merc, xExtent(-1e6, -2e6, 3e6, 4e6), out);
    EXPECT_NEAR(out.min.x, -1e6 / R * deg, 1e-6);
    EXPECT_NEAR(out.max.x, 3e6 / R * deg, 1e-6);
    EXPECT_NEAR(out.min.y, std::atan(std::sinh(-2e6 / R)) * deg, 1e-6);
    EXPECT_NEAR(out.max.y, std::atan(std::sinh(4e6 / R)) * deg, 1e-6);
    // The projected box of the whole domain, centred on the projection's
    // centre, holds the extent of the world in web Mercator.
    xExtent maximum;
    ProjectionMaximumExtent(merc, maximum);
    EXPECT_NEAR(maximum.min.x, -M_PI * R, 1);
    EXPECT_NEAR(maximum.max.x, M_PI * R, 1);
    EXPECT_GT(maximum.max.y, 1.9e7);
    EXPECT_LT(maximum.min.y, -1.9e7);
}

} // namespace
