/*
 * Checks the text that the geometry print functions write to standard output. Each test builds a
 * geometry from point arrays through its rings or paths, runs a printer under capture and compares
 * the whole output, line breaks included. Two further cases are covered: a printer given another
 * kind of geometry, and one given null.
 */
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
    // The printers return nothing, so their output is taken from stdout. Captures cannot be
    // nested: each one has to be fetched before the next starts.
    testing::internal::CaptureStdout();
    print(g);
    return testing::internal::GetCapturedStdout();
}

TEST(VxlPrint, PolygonWritesRingThenHole) {
    // Both rings repeat their first point at the end, which is why four corners need a count of 5
    // and the triangle a count of 4.
    COruPt outer[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    COruPt inner[] = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.25}};
    TOruRef<COruRingImpl> ext(new COruRingImpl(outer, 5, 0));
    TOruRef<COruRingImpl> hole(new COruRingImpl(inner, 4, 0));
    // Linking the inner ring to its exterior ring goes with the expected HOLE element; the outer
    // ring, which has no such link, is expected as RING.
    hole->setExteriorRing(ext.get());
    TOruRef<COruRingCollectionImpl> rings(new COruRingCollectionImpl(2));
    rings->setRing(0, ext.get());
    rings->setRing(1, hole.get());
    TOruRef<COruPolygonImpl> polygon(new COruPolygonImpl(rings.get()));
    std::string out = capture(printPolygon, polygon.get());
    EXPECT_EQ(out,
              "<POLYGON>\n<RING>\n"
              "<POINT x=\"0\" y=\"0\" />\n<POINT x=\"0\" y=\"1\" />\n<POINT x=\"1\" y=\"1\" />\n"
              "<POINT x=\"1\" y=\"0\" />\n<POINT x=\"0\" y=\"0\" />\n"
              "</RING>\n<HOLE>\n"
              "<POINT x=\"0.25\" y=\"0.25\" />\n<POINT x=\"0.75\" y=\"0.25\" />\n"
              "<POINT x=\"0.75\" y=\"0.75\" />\n<POINT x=\"0.25\" y=\"0.25\" />\n"
              "</HOLE>\n</POLYGON>\n");
    // Only the matching writer writes anything.
    EXPECT_EQ(capture(printPolyline, polygon.get()), "");
    EXPECT_EQ(capture(printMultiPoint, polygon.get()), "");
    // Three printers have seen the polygon by now; a count still at 1 shows that each gave back
    // what references it took.
    EXPECT_EQ(polygon->getRefCount(), 1);
}

TEST(VxlPrint, PolylineAndMultiPoint) {
    COruPt line[] = {{1, 2}, {3, 4.5}};
    TOruRef<COruPathImpl> path(new COruPathImpl(line, 2, 0));
    TOruRef<COruPathCollectionImpl> paths(new COruPathCollectionImpl(1));
    paths->setPath(0, path.get());
    TOruRef<COruPolylineImpl> polyline(new COruPolylineImpl(paths.get()));
    EXPECT_EQ(capture(printPolyline, polyline.get()),
              "<POLYLINE>\n<PATH>\n<POINT x=\"1\" y=\"2\" />\n<POINT x=\"3\" y=\"4.5\" />\n"
              "</PATH>\n</POLYLINE>\n");
    // The holders are emptied from the outermost object inwards, before the second geometry is
    // built.
    polyline.reset();
    paths.reset();
    path.reset();

    COruPt pts[] = {{7, 8}};
    TOruRef<COruMultiPointImpl> mp(new COruMultiPointImpl(pts, 1, 0));
    EXPECT_EQ(capture(printMultiPoint, mp.get()),
              "<MULTIPOINT>\n<POINT x=\"7\" y=\"8\" />\n</MULTIPOINT>\n");
    mp.reset();
    // A null geometry has to be accepted without a crash; the output of this call is not compared.
    printPolygon(nullptr);
}

} // namespace
