#include <string>

#include <gtest/gtest.h>

#include "COruMultiPointImpl.h"
#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruPt.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "VxlPrint.h"

namespace {

std::string capture(void (*print)(IOruObject*), IOruObject* g) {
    testing::internal::CaptureStdout();
    print(g);
    return testing::internal::GetCapturedStdout();
}

TEST(VxlPrint, PolygonWritesRingThenHole) {
    COruPt outer[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    COruPt inner[] = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.25}};
    COruRingImpl* ext = new COruRingImpl(outer, 5, 0);
    COruRingImpl* hole = new COruRingImpl(inner, 4, 0);
    hole->setExteriorRing(ext);
    COruRingCollectionImpl* rings = new COruRingCollectionImpl(2);
    rings->setRing(0, ext);
    rings->setRing(1, hole);
    COruPolygonImpl* polygon = new COruPolygonImpl(rings);
    std::string out = capture(printPolygon, polygon);
    EXPECT_EQ(out,
              "<POLYGON>\n<RING>\n"
              "<POINT x=\"0\" y=\"0\" />\n<POINT x=\"0\" y=\"1\" />\n<POINT x=\"1\" y=\"1\" />\n"
              "<POINT x=\"1\" y=\"0\" />\n<POINT x=\"0\" y=\"0\" />\n"
              "</RING>\n<HOLE>\n"
              "<POINT x=\"0.25\" y=\"0.25\" />\n<POINT x=\"0.75\" y=\"0.25\" />\n"
              "<POINT x=\"0.75\" y=\"0.75\" />\n<POINT x=\"0.25\" y=\"0.25\" />\n"
              "</HOLE>\n</POLYGON>\n");
    // Only the matching writer writes anything.
    EXPECT_EQ(capture(printPolyline, polygon), "");
    EXPECT_EQ(capture(printMultiPoint, polygon), "");
    EXPECT_EQ(polygon->getRefCount(), 1);
    polygon->release();
    rings->release();
    ext->release();
    hole->release();
}

TEST(VxlPrint, PolylineAndMultiPoint) {
    COruPt line[] = {{1, 2}, {3, 4.5}};
    COruPathImpl* path = new COruPathImpl(line, 2, 0);
    COruPathCollectionImpl* paths = new COruPathCollectionImpl(1);
    paths->setPath(0, path);
    COruPolylineImpl* polyline = new COruPolylineImpl(paths);
    EXPECT_EQ(capture(printPolyline, polyline),
              "<POLYLINE>\n<PATH>\n<POINT x=\"1\" y=\"2\" />\n<POINT x=\"3\" y=\"4.5\" />\n"
              "</PATH>\n</POLYLINE>\n");
    polyline->release();
    paths->release();
    path->release();

    COruPt pts[] = {{7, 8}};
    COruMultiPointImpl* mp = new COruMultiPointImpl(pts, 1, 0);
    EXPECT_EQ(capture(printMultiPoint, mp),
              "<MULTIPOINT>\n<POINT x=\"7\" y=\"8\" />\n</MULTIPOINT>\n");
    mp->release();
    printPolygon(nullptr);
}

} // namespace
