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
        if (points->getXY(i, &x, &y) != 1)
            continue;
        std::cout << "<POINT x=\"" << x << "\" y=\"" << y << "\" />" << std::endl;
    }
}

void printCurve(IOruCurve* curve) {
    if (!curve)
        return;
    IOruPointCollection* points = curve->getPoints();
    printPoints(points);
    oruRelease(points);
}

} // namespace

extern "C" void printPolygon(IOruObject* geometry) {
    if (!geometry)
        return;
    IOruPolygon* polygon = static_cast<IOruPolygon*>(geometry->queryInterface(ORU_IID_POLYGON));
    if (!polygon)
        return;
    std::cout << "<POLYGON>" << std::endl;
    IOruRingCollection* rings = polygon->getRings();
    const long n = rings ? rings->getCount() : 0;
    for (long i = 0; i < n; ++i) {
        IOruRing* ring = rings->getRing(i);
        if (!ring)
            continue;
        const char* tag = ring->isHole() ? "HOLE" : "RING";
        std::cout << "<" << tag << ">" << std::endl;
        printCurve(ring);
        std::cout << "</" << tag << ">" << std::endl;
        ring->release();
    }
    oruRelease(rings);
    std::cout << "</POLYGON>" << std::endl;
    polygon->release();
}

extern "C" void printPolyline(IOruObject* geometry) {
    if (!geometry)
        return;
    IOruPolyline* polyline = static_cast<IOruPolyline*>(geometry->queryInterface(ORU_IID_POLYLINE));
    if (!polyline)
        return;
    std::cout << "<POLYLINE>" << std::endl;
    IOruPathCollection* paths = polyline->getPaths();
    const long n = paths ? paths->getCount() : 0;
    for (long i = 0; i < n; ++i) {
        IOruPath* path = paths->getPath(i);
        if (!path)
            continue;
        std::cout << "<PATH>" << std::endl;
        printCurve(path);
        std::cout << "</PATH>" << std::endl;
        path->release();
    }
    oruRelease(paths);
    std::cout << "</POLYLINE>" << std::endl;
    polyline->release();
}

extern "C" void printMultiPoint(IOruObject* geometry) {
    if (!geometry)
        return;
    IOruMultiPoint* mp = static_cast<IOruMultiPoint*>(geometry->queryInterface(ORU_IID_MULTIPOINT));
    if (!mp)
        return;
    std::cout << "<MULTIPOINT>" << std::endl;
    IOruPointCollection* points = mp->getPoints();
    printPoints(points);
    oruRelease(points);
    std::cout << "</MULTIPOINT>" << std::endl;
    mp->release();
}
