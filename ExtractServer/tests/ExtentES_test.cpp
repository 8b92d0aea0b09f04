// The extract's rectangle: widened to an image's aspect, and carried into
// another coordinate system through points along its boundary.

#include <cmath>

#include <gtest/gtest.h>

#include "COruCoordSys.h"
#include "ExtentES.h"
#include "ExtractTestKit.h"

TEST(ExtentES, ReAspect) {
    struct Case {
        ExtentES in;
        int width, height;
        double minx, miny, maxx, maxy;
    } cases[] = {
        // Taller per pixel than wide: x is widened about its centre.
        {ExtentES(0, 0, 100, 100), 400, 200, -50, 0, 150, 100},
        // A square on a square image stays.
        {ExtentES(0, 0, 100, 100), 300, 300, 0, 0, 100, 100},
        // Wider per pixel: y is widened.
        {ExtentES(0, 0, 100, 100), 200, 400, 0, -50, 100, 150},
        // No pixels: nothing to divide by, nothing changes.
        {ExtentES(0, 0, 100, 100), 0, 300, 0, 0, 100, 100},
    };
    for (Case& c : cases) {
        c.in.reAspect(c.width, c.height);
        EXPECT_DOUBLE_EQ(c.in.minx, c.minx) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(c.in.miny, c.miny) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(c.in.maxx, c.maxx) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(c.in.maxy, c.maxy) << c.width << "x" << c.height;
    }
}

TEST(ExtentES, CloneAndReprojection) {
    ExtentES e(-20, -36, 52, 38);
    TOruRef<ExtentES> copy(static_cast<ExtentES*>(e.clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->maxy, 38.0);
    EXPECT_EQ(copy->getRefCount(), 1);

    TOruRef<COruCoordSys> wgs(new COruCoordSys()), mercator(new COruCoordSys());
    ASSERT_TRUE(wgs->setCoordSysID(4326));
    ASSERT_TRUE(mercator->setCoordSysID(3857));
    ASSERT_TRUE(copy->changeCoordSys(wgs.get(), mercator.get()));
    // The corners as GDAL projects them.
    double x0 = -20, y0 = -36, x1 = 52, y1 = 38;
    ASSERT_TRUE(extest::ogrToWebMercator(x0, y0));
    ASSERT_TRUE(extest::ogrToWebMercator(x1, y1));
    EXPECT_NEAR(copy->minx, x0, 1e-3);
    EXPECT_NEAR(copy->miny, y0, 1e-3);
    EXPECT_NEAR(copy->maxx, x1, 1e-3);
    EXPECT_NEAR(copy->maxy, y1, 1e-3);
    // And back.
    ASSERT_TRUE(copy->changeCoordSys(mercator.get(), wgs.get()));
    EXPECT_NEAR(copy->minx, -20, 1e-9);
    EXPECT_NEAR(copy->maxy, 38, 1e-9);
    // Without systems nothing moves.
    ExtentES same(1, 2, 3, 4);
    EXPECT_TRUE(same.changeCoordSys(nullptr, nullptr));
    EXPECT_EQ(same.minx, 1.0);
    EXPECT_EQ(same.maxy, 4.0);
}
