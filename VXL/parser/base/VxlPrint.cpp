/*
 * Writes polygons, polylines and multipoints to standard output as lines of XML-like tags. Each
 * exported function asks the object it is given for the one interface it can print and writes
 * nothing when it gets none. Rings and paths go one by one through printCurve, which hands their
 * points to printPoints; a multipoint passes its points there directly.
 */
#include "VxlPrint.h"

#include <iostream>

#include "IOruCurve.h"
#include "IOruMultiPoint.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruGeometryIds.h"
#include "OruObjectImpl.h"

namespace {

void printPoints(IOruPointCollection* points) {
    if (!points)
        return;
    const long n = points->getCount();
    for (long i = 0; i < n; ++i) {
        double x = 0, y = 0;
        // A point whose coordinates cannot be read is left out, so fewer POINT lines than
        // getCount() tells can appear.
        if (points->getXY(i, &x, &y) != 1)
            continue;
        // With the stream's default precision of six significant digits, an x of 1234567.5 is
        // printed as 1.23457e+06.
        std::cout << "<POINT x=\"" << x << "\" y=\"" << y << "\" />" << std::endl;
    }
}

void printCurve(IOruCurve* curve) {
    if (!curve)
        return;
    TOruRef<IOruPointCollection> points(curve->getPoints());
    printPoints(points.get());
}

} // namespace

extern "C" void printPolygon(IOruObject* geometry) {
    auto polygon = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON);
    if (!polygon)
        return;
    std::cout << "<POLYGON>" << std::endl;
    TOruRef<IOruRingCollection> rings(polygon->getRings());
    // Without a ring collection the count is 0, and the empty POLYGON pair is still written.
    const long n = rings ? rings->getCount() : 0;
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruRing> ring(rings->getRing(i));
        if (!ring)
            continue;
        const char* tag = ring->isHole() ? "HOLE" : "RING";
        std::cout << "<" << tag << ">" << std::endl;
        printCurve(ring.get());
        std::cout << "</" << tag << ">" << std::endl;
    }
    std::cout << "</POLYGON>" << std::endl;
}

extern "C" void printPolyline(IOruObject* geometry) {
    auto polyline = oruQuery<IOruPolyline>(geometry, ORU_IID_POLYLINE);
    if (!polyline)
        return;
    std::cout << "<POLYLINE>" << std::endl;
    TOruRef<IOruPathCollection> paths(polyline->getPaths());
    const long n = paths ? paths->getCount() : 0;
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruPath> path(paths->getPath(i));
        if (!path)
            continue;
        std::cout << "<PATH>" << std::endl;
        printCurve(path.get());
        std::cout << "</PATH>" << std::endl;
    }
    std::cout << "</POLYLINE>" << std::endl;
}

extern "C" void printMultiPoint(IOruObject* geometry) {
    auto mp = oruQuery<IOruMultiPoint>(geometry, ORU_IID_MULTIPOINT);
    if (!mp)
        return;
    std::cout << "<MULTIPOINT>" << std::endl;
    TOruRef<IOruPointCollection> points(mp->getPoints());
    printPoints(points.get());
    std::cout << "</MULTIPOINT>" << std::endl;
}
