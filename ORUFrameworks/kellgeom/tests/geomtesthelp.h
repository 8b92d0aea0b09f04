#pragma once

// Helpers of the geometry library's tests: building geometries from point
// lists, reading them back, and catching the messages the library logs.

#include <initializer_list>
#include <string>
#include <vector>

#include "COruPt.h"
#include "IOruEnvelope.h"
#include "IOruErrorHandler.h"
#include "IOruPath.h"
#include "IOruPoint.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "OruObjectImpl.h"

class IOruFeatureGeometry;
class COruPolygonImpl;
class COruPolylineImpl;
class COruMultiPointImpl;

using Ring = std::vector<COruPt>;

// A polygon of the rings as given (each becomes one ring, closed and marked by
// its orientation).
TOruRef<COruPolygonImpl> makePolygon(const std::vector<Ring>& rings);
// A clockwise square (lower-left x, y, side).
Ring square(double x, double y, double side);
// The same ring counter-clockwise.
Ring reversed(Ring r);
TOruRef<COruPolylineImpl> makePolyline(const std::vector<Ring>& paths);
TOruRef<COruMultiPointImpl> makeMultiPoint(const Ring& points);
// The geometry held by `g`, held as a feature geometry.
template <class T> TOruRef<IOruFeatureGeometry> asGeometryRef(TOruRef<T> g) {
    return TOruRef<IOruFeatureGeometry>(g.take());
}

// Total signed area of a polygon (holes subtract); 0 for other geometries.
double areaOf(IOruFeatureGeometry* g);
// Total length of a polyline's paths.
double lengthOf(IOruFeatureGeometry* g);
// 1 when the point lies in the interior of the polygon (area intersection
// with a one-point multipoint).
int containsPoint(IOruFeatureGeometry* polygon, double x, double y);
// All points of a point collection.
std::vector<COruPt> pointsOf(class IOruPointCollection* pc);

// Catches the messages logged while it lives.
class MessageCatcher : public TOruObject<IOruErrorHandler> {
  public:
    MessageCatcher();
    ~MessageCatcher() override;
    void printMsg(int level, const COruUString& text) override;
    void printMsg(int, const char*, const char* key, Formattable*, Formattable*,
                  Formattable*) override;
    void sendMsg(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    void sendWarning(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    int getMsg(COruUString&, const char*, const char*, Formattable*, Formattable*,
               Formattable*) override {
        return 0;
    }
    void release() override {} // lives on the stack

    std::vector<std::string> messages;
    std::vector<int> levels;

  private:
    IOruErrorHandler* m_pPrevious;
};
