/*
 * Runs geometry operations (intersection, clip, union, difference, buffer, spatial relation) by
 * way of the shape-geometry library. An operation takes the envelopes of its inputs, fits one
 * coordinate reference to them in an SgFrame, converts the inputs to shapes on it with
 * ConvertToSgShape, calls the library and turns the outcome back with ConvertFromSgShape. The
 * frame owns the reference and the shapes, so a result has to be converted before the frame goes.
 * Returned geometries carry a reference for the caller; null stands for both an empty result and a
 * failure. The remaining functions weed ring points, generalize for output and flatten geometries
 * into numbers.
 */
#include "kellgeomops.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "COruEnvelopeImpl.h"
#include "COruMultiPointImpl.h"
#include "COruObjectList.h"
#include "COruPointCollectionImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruPt.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "IOruEnvelope.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

namespace {

// Fits a coordinate reference to a rectangle. A side shorter than 1e-250
// (but not 0) is fitted as 0: the library's grid would need more units per
// coordinate than a double holds, and its fit does not come back from that.
int fitCoordRef(SG_COORDREF ref, SG_ENVELOPE rect) {
    // The rectangle came by value, so the caller's copy stays as it was. A width of 1e-300 becomes
    // 0, one of 1e-200 is kept.
    if (rect.maxx - rect.minx > 0.0 && rect.maxx - rect.minx < 1e-250)
        rect.maxx = rect.minx;
    if (rect.maxy - rect.miny > 0.0 && rect.maxy - rect.miny < 1e-250)
        rect.maxy = rect.miny;
    return SgCoordRefSetXYByEnvelope(ref, &rect);
}

// A coordinate reference fitted to a rectangle and the shapes made on it,
// all freed when the frame goes.
class SgFrame {
  public:
    explicit SgFrame(const SG_ENVELOPE& rect) {
        // Without a reference m_rc keeps SG_FAILURE, but code() reports out of memory.
        if (SgCoordRefCreate(&m_ref) != SG_SUCCESS) {
            m_ref = nullptr;
            return;
        }
        // A failed fit keeps the reference for the destructor to free; ok() is then false and
        // shape() gives null.
        m_rc = fitCoordRef(m_ref, rect);
    }
    ~SgFrame() {
        // Shapes go before the reference they were made on.
        for (int i = 0; i < m_count; ++i)
            SgShapeFree(m_shapes[i]);
        if (m_ref)
            SgCoordRefFree(m_ref);
    }
    // A copy would free the same shapes and reference a second time.
    SgFrame(const SgFrame&) = delete;
    SgFrame& operator=(const SgFrame&) = delete;

    bool ok() const { return m_ref && m_rc == SG_SUCCESS; }
    int code() const { return m_ref ? m_rc : SG_OUT_OF_MEMORY; }
    // A new empty shape on the frame's reference, or null.
    SG_SHAPE shape() {
        // Callers need not test ok() first: a null shape covers a bad frame as well. The functions
        // below take two or three shapes each, well under kMax.
        if (!ok() || m_count >= kMax)
            return nullptr;
        SG_SHAPE s = nullptr;
        if (SgShapeCreate(m_ref, &s) != SG_SUCCESS)
            return nullptr;
        // The frame keeps ownership: callers must not free the shape or use it after the frame is
        // gone.
        m_shapes[m_count++] = s;
        return s;
    }

  private:
    static constexpr int kMax = 8;
    SG_COORDREF m_ref = nullptr;
    int m_rc = SG_FAILURE;
    SG_SHAPE m_shapes[kMax] = {};
    int m_count = 0;
};

// The envelope of a geometry held for the length of a call (empty for a null
// geometry or one without an envelope).
TOruRef<IOruEnvelope> heldEnvelope(IOruGeometry* g) {
    // The TOruRef takes over the reference that getEnvelope hands out and releases it at its end.
    return TOruRef<IOruEnvelope>(g ? g->getEnvelope() : nullptr);
}

void logCode(const char* format, int code) {
    // The format must have exactly one %s, which receives the name of the code.
    printFmt(ORU_LEVEL_INFO3, format, getSgErrorName(code));
}

// Logs the code a shape call returned, naming the caller; quiet without one.
void logCallError(const char* call, const char* context, int code) {
    if (!context)
        return;
    char format[160];
    // The doubled percent sign leaves a %s for logCode: call "SgShapeClip" and context "clip" give
    // "Error %s from SgShapeClip() in clip". Both texts become part of a format, so they must hold
    // no percent sign.
    std::snprintf(format, sizeof format, "Error %%s from %s() in %s", call, context);
    logCode(format, code);
}

bool hasParts(SG_SHAPE shape) {
    // A shape whose parts cannot be counted is treated like an empty one.
    int32_t parts = 0, subparts = 0;
    return SgShapeGetNumParts(shape, &parts, &subparts) == SG_SUCCESS && parts > 0;
}

int shapeDimension(SG_SHAPE s) {
    // Area, line and point give 2, 1 and 0; a shape that answers to none of them gives -1.
    if (SgShapeIsPolygon(s))
        return 2;
    if (SgShapeIsLine(s))
        return 1;
    if (SgShapeIsPoint(s))
        return 0;
    return -1;
}

} // namespace

const char* getSgErrorName(long code) {
    // A long can be wider than the library's 32-bit codes; without this test the cast could turn a
    // foreign value into the name of another code.
    if (code < INT32_MIN || code > INT32_MAX)
        return "UNKNOWN";
    return SgErrorCodeName(static_cast<int32_t>(code));
}

// Copies a ring's points to out, leaving out those within t of the last point kept, and closes the
// ring. out needs room for n + 1 points: an open ring that loses none gets its first point added.
// With t = 1, the points (0,0), (0.6,0), (1.2,0), (5,5) become (0,0), (1.2,0), (5,5), (0,0).
long weedRingPoints(const COruPt* points, long n, double t, SG_POINT* out) {
    if (!points || n <= 0 || !out)
        return 0;
    long w = 0;
    out[w].x = points[0].x;
    out[w].y = points[0].y;
    ++w;
    for (long i = 1; i < n; ++i) {
        // Compared with the last point kept, not the previous input point, so a run of tiny steps
        // still yields a point once it has moved far enough.
        const SG_POINT& last = out[w - 1];
        // One axis differing by more than t is enough to keep a point. With t = 0 just exact
        // repeats are dropped.
        if (std::fabs(points[i].x - last.x) > t || std::fabs(points[i].y - last.y) > t) {
            out[w].x = points[i].x;
            out[w].y = points[i].y;
            ++w;
        }
    }
    // This test is exact, because the loop may have dropped the closing point. With t = 1 and
    // (0,0), (5,0), (0.5,0), (0,0), the last point is within t of (0.5,0) and is dropped; it is
    // put back here.
    if (out[w - 1].x != points[0].x || out[w - 1].y != points[0].y) {
        out[w].x = points[0].x;
        out[w].y = points[0].y;
        ++w;
    }
    return w;
}

int getShapeXYUnits(SG_SHAPE shape, double& units) {
    // Set first, so that units is 0 when no reference can be created.
    units = 0.0;
    SG_COORDREF ref = nullptr;
    int rc = SgCoordRefCreate(&ref);
    if (rc != SG_SUCCESS)
        return rc;
    // The shape's reference is read into a temporary one, which is freed below whether or not the
    // reads succeed.
    rc = SgShapeGetCoordRef(shape, ref);
    double fx = 0.0, fy = 0.0;
    if (rc == SG_SUCCESS)
        rc = SgCoordRefGetXY(ref, &fx, &fy, &units);
    SgCoordRefFree(ref);
    return rc;
}

int ConvertToSgShape(IOruFeatureGeometry* g, SG_SHAPE shape) {
    // A null geometry gives 0 and leaves the shape alone, while a geometry of another kind gives
    // -1. The callers here rule out null beforehand.
    if (!g)
        return 0;
    // Each query adds a reference, which the TOruRef drops after the conversion has returned its
    // code.
    if (TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON))
        return pg->ConvertToSgShape(shape);
    if (TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE))
        return pl->ConvertToSgShape(shape);
    if (TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g, ORU_IID_MULTIPOINT))
        return mp->ConvertToSgShape(shape);
    return -1;
}

IOruFeatureGeometry* ConvertFromSgShape(SG_SHAPE shape) {
    int32_t parts = 0, subparts = 0, count = 0;
    // The counts come first because they size the arrays below.
    if (SgShapeGetNumParts(shape, &parts, &subparts) != SG_SUCCESS ||
        SgShapeGetNumPoints(shape, 0, 0, &count) != SG_SUCCESS)
        return nullptr;
    if (parts < 0 || subparts < 0 || count < 0)
        return nullptr;
    const bool isPoint = SgShapeIsPoint(shape) != 0;
    const bool isLine = SgShapeIsLine(shape) != 0;
    const bool isPolygon = SgShapeIsPolygon(shape) != 0;
    // Leaves before anything is allocated, so there is nothing to free.
    if (!isPoint && !isLine && !isPolygon)
        return nullptr;

    // The extra element in each array keeps the size above 0 when a count is 0.
    int32_t* partOff =
        static_cast<int32_t*>(oruMalloc((static_cast<size_t>(parts) + 1) * sizeof(int32_t)));
    int32_t* subOff =
        static_cast<int32_t*>(oruMalloc((static_cast<size_t>(subparts) + 1) * sizeof(int32_t)));
    SG_POINT* sgPts =
        static_cast<SG_POINT*>(oruMalloc((static_cast<size_t>(count) + 1) * sizeof(SG_POINT)));
    unsigned long* uPart = static_cast<unsigned long*>(
        oruMalloc((static_cast<size_t>(parts) + 1) * sizeof(unsigned long)));
    unsigned long* uSub = static_cast<unsigned long*>(
        oruMalloc((static_cast<size_t>(subparts) + 1) * sizeof(unsigned long)));
    COruPt* pts = new COruPt[static_cast<size_t>(count) + 1];
    IOruFeatureGeometry* result = nullptr;
    // All arrays are tested together, so success and failure run through the same frees below.
    if (partOff && subOff && sgPts && uPart && uSub && pts &&
        SgShapeGetAllPoints(shape, SG_ROTATION_RIGHT_HAND, partOff, subOff, sgPts, nullptr,
                            nullptr) == SG_SUCCESS) {
        for (int32_t i = 0; i < count; ++i)
            pts[i] = COruPt(sgPts[i].x, sgPts[i].y);
        // A negative offset is taken as 0; cast directly to unsigned long it would become a huge
        // index.
        for (int32_t i = 0; i < parts; ++i)
            uPart[i] = static_cast<unsigned long>(partOff[i] < 0 ? 0 : partOff[i]);
        for (int32_t i = 0; i < subparts; ++i)
            uSub[i] = static_cast<unsigned long>(subOff[i] < 0 ? 0 : subOff[i]);
        if (isPoint) {
            result = new COruMultiPointImpl(pts, static_cast<unsigned long>(count), 1);
            // The multipoint now owns the array, so the delete[] below must find null. The
            // polyline and polygon constructors do not take it over, and for them it is freed
            // here.
            pts = nullptr; // taken over
        } else if (isLine) {
            // Each path is one subpart; its offset is a point index.
            result = new COruPolylineImpl(pts, static_cast<unsigned long>(count),
                                          static_cast<unsigned long>(subparts), uSub, 0.0);
        } else {
            result = new COruPolygonImpl(pts, static_cast<unsigned long>(count),
                                         static_cast<unsigned long>(parts), uPart,
                                         static_cast<unsigned long>(subparts), uSub, 0.0);
        }
    }
    delete[] pts;
    oruDelete(uSub);
    oruDelete(uPart);
    oruDelete(sgPts);
    oruDelete(subOff);
    oruDelete(partOff);
    return result;
}

SG_ENVELOPE combineEnvelopes(IOruEnvelope* a, IOruEnvelope* b) {
    SG_ENVELOPE r = {0.0, 0.0, 0.0, 0.0};
    if (!a && !b)
        return r;
    // A missing envelope is replaced by the other, so the result is that one's rectangle; with
    // both missing it is all zeros.
    if (!a)
        a = b;
    if (!b)
        b = a;
    // Envelopes give a corner and a size, so the far corner is worked out. Minimum (0,0) with size
    // 10 x 10 and minimum (5,-5) with size 10 x 10 combine to (0,-5) to (15,10).
    const double aMaxX = a->getMinX() + a->getWidth(), aMaxY = a->getMinY() + a->getHeight();
    const double bMaxX = b->getMinX() + b->getWidth(), bMaxY = b->getMinY() + b->getHeight();
    r.minx = b->getMinX() < a->getMinX() ? b->getMinX() : a->getMinX();
    r.miny = b->getMinY() < a->getMinY() ? b->getMinY() : a->getMinY();
    r.maxx = bMaxX > aMaxX ? bMaxX : aMaxX;
    r.maxy = bMaxY > aMaxY ? bMaxY : aMaxY;
    return r;
}

IOruFeatureGeometry* intersectFeatureGeometry(IOruFeatureGeometry* self, IOruPolygon* other,
                                              const char* context) {
    if (!self || !other)
        return nullptr;
    TOruRef<IOruEnvelope> selfEnv = heldEnvelope(self), otherEnv = heldEnvelope(other);
    if (!selfEnv || !otherEnv)
        return nullptr;
    // The reference is fitted to both envelopes, so both shapes share one grid that covers them.
    SgFrame frame(combineEnvelopes(otherEnv.get(), selfEnv.get()));
    SG_SHAPE first = frame.shape();
    SG_SHAPE second = frame.shape();
    SG_SHAPE united = frame.shape();
    if (!first || !second || !united)
        return nullptr;
    int rc = ConvertToSgShape(self, first);
    if (rc == SG_SUCCESS)
        rc = ConvertToSgShape(other, second);
    if (rc != SG_SUCCESS) {
        logCallError("ConvertToSgShape", context, rc);
        return nullptr;
    }
    int32_t count = 0;
    // The library allocates this array; it does not belong to the frame and is freed separately
    // below.
    SG_SHAPE* shapes = nullptr;
    rc = SgShapeIntersect(first, second, &count, &shapes);
    if (rc != SG_SUCCESS) {
        logCallError("SgShapeIntersect", context, rc);
        return nullptr;
    }
    IOruFeatureGeometry* result = nullptr;
    if (count > 0 && shapes) {
        // Every piece of the leading dimension belongs to the result, not
        // only the first shape: further shapes of that kind are united in.
        const int dim = shapeDimension(shapes[0]);
        // Pieces are gathered in a shape of the frame. If the pieces are an area, a line and an
        // area, the two areas are united and the line is passed over.
        rc = SgShapeDuplicate(shapes[0], united);
        for (int32_t i = 1; rc == SG_SUCCESS && i < count; ++i)
            if (shapeDimension(shapes[i]) == dim)
                rc = SgShapeUnion(united, shapes[i], united);
        // When the copy or a union fails, the first piece alone is returned.
        if (rc == SG_SUCCESS)
            result = ConvertFromSgShape(united);
        else
            result = ConvertFromSgShape(shapes[0]);
    }
    // Freed after the conversion, since the branch above may still read shapes[0].
    if (shapes)
        SgShapeFreeArray(count, shapes);
    return result;
}

IOruFeatureGeometry* clipFeatureGeometry(IOruFeatureGeometry* self, IOruEnvelope* rect,
                                         const char* context) {
    if (!self || !rect)
        return nullptr;
    TOruRef<IOruEnvelope> selfEnv = heldEnvelope(self);
    if (!selfEnv)
        return nullptr;
    // The library wants two corners, the envelope has a corner and a size.
    SG_ENVELOPE clipRect;
    clipRect.minx = rect->getMinX();
    clipRect.miny = rect->getMinY();
    clipRect.maxx = rect->getMinX() + rect->getWidth();
    clipRect.maxy = rect->getMinY() + rect->getHeight();
    // Covers the clip rectangle as well as the geometry, as either may reach beyond the other.
    SgFrame frame(combineEnvelopes(rect, selfEnv.get()));
    SG_SHAPE first = frame.shape();
    SG_SHAPE second = frame.shape();
    if (!first || !second)
        return nullptr;
    int rc = ConvertToSgShape(self, first);
    if (rc != SG_SUCCESS) {
        logCallError("ConvertToSgShape", context, rc);
        return nullptr;
    }
    rc = SgShapeClip(first, &clipRect, second);
    if (rc != SG_SUCCESS) {
        logCallError("SgShapeClip", context, rc);
        return nullptr;
    }
    // A geometry wholly outside the rectangle leaves no parts and gives null, not an empty
    // geometry.
    return hasParts(second) ? ConvertFromSgShape(second) : nullptr;
}

namespace {

// Shared body of union and difference. Failures are not logged here: the caller just gets null.
IOruFeatureGeometry* overlay(IOruFeatureGeometry* a, IOruFeatureGeometry* b, bool unite) {
    if (!a || !b)
        return nullptr;
    TOruRef<IOruEnvelope> ea = heldEnvelope(a), eb = heldEnvelope(b);
    if (!ea || !eb)
        return nullptr;
    SgFrame frame(combineEnvelopes(ea.get(), eb.get()));
    SG_SHAPE sa = frame.shape(), sb = frame.shape(), result = frame.shape();
    if (!sa || !sb || !result)
        return nullptr;
    if (ConvertToSgShape(a, sa) != SG_SUCCESS || ConvertToSgShape(b, sb) != SG_SUCCESS)
        return nullptr;
    // The order of the operands counts for the difference: it is a without b.
    const int rc = unite ? SgShapeUnion(sb, sa, result) : SgShapeDifference(sa, sb, result);
    if (rc != SG_SUCCESS || !hasParts(result))
        return nullptr;
    return ConvertFromSgShape(result);
}

} // namespace

IOruFeatureGeometry* unionGeometry(IOruFeatureGeometry* a, IOruFeatureGeometry* b) {
    return overlay(a, b, true);
}

IOruFeatureGeometry* differenceGeometry(IOruFeatureGeometry* a, IOruFeatureGeometry* b) {
    return overlay(a, b, false);
}

// Grid units per coordinate unit that a reference fitted to this envelope would have; 0 for null
// or on failure. It uses the same fit as SgFrame, so 1 / units is the grid step of a frame made on
// the same rectangle.
double getXYUnits(IOruEnvelope* e) {
    if (!e)
        return 0.0;
    SG_ENVELOPE rect;
    rect.minx = e->getMinX();
    rect.miny = e->getMinY();
    rect.maxx = e->getMinX() + e->getWidth();
    rect.maxy = e->getMinY() + e->getHeight();
    SG_COORDREF ref = nullptr;
    if (SgCoordRefCreate(&ref) != SG_SUCCESS)
        return 0.0;
    double fx = 0.0, fy = 0.0, units = 0.0;
    if (fitCoordRef(ref, rect) != SG_SUCCESS ||
        SgCoordRefGetXY(ref, &fx, &fy, &units) != SG_SUCCESS)
        units = 0.0;
    SgCoordRefFree(ref);
    return units;
}

int ConvertRingToShape(SG_SHAPE shape, IOruRing* ring) {
    if (!ring)
        return -1;
    TOruRef<IOruPointCollection> pc(ring->getPoints());
    if (!pc)
        return -1;
    // Copies the points into our own collection, because weedRingPoints needs a plain array, which
    // the interface does not offer.
    TOruRef<COruPointCollectionImpl> own(new COruPointCollectionImpl(pc.get()));
    if (!own)
        return SG_OUT_OF_MEMORY;
    const long n = own->count();
    int rc = -1;
    // The upper limit leaves room for the closing point: n + 1 must still fit the library's 32-bit
    // count. An empty ring keeps the code -1.
    if (n > 0 && n < INT32_MAX) {
        double units = 0.0;
        rc = getShapeXYUnits(shape, units);
        if (rc == SG_SUCCESS) {
            // One grid step: 1000 units per coordinate unit give t = 0.001, so points that would
            // fall together on the grid are weeded out. Without units just exact repeats go.
            const double t = units > 0.0 ? 1.0 / units : 0.0;
            SG_POINT* pts =
                static_cast<SG_POINT*>(oruMalloc(static_cast<size_t>(n + 1) * sizeof(SG_POINT)));
            if (!pts) {
                rc = SG_OUT_OF_MEMORY;
            } else {
                const long w = weedRingPoints(own->getPointArray(), n, t, pts);
                const int32_t offsets[1] = {0};
                // The ring is handed over as a single part that begins at point 0.
                rc = SgShapeGeneratePolygon(static_cast<int32_t>(w), 1, offsets, pts, nullptr,
                                            nullptr, shape);
                oruDelete(pts);
            }
        }
    }
    return rc;
}

IOruFeatureGeometry* buildPolygonFromParts(IOruPolygon* polygon) {
    if (!polygon)
        return nullptr;
    TOruRef<IOruEnvelope> env = heldEnvelope(polygon);
    if (!env)
        return nullptr;
    // Passing the same envelope twice simply turns it into a rectangle of corners.
    SgFrame frame(combineEnvelopes(env.get(), env.get()));
    SG_SHAPE accumulated = frame.shape(), result = frame.shape(), ringShape = frame.shape();
    if (!accumulated || !result || !ringShape)
        return nullptr;
    TOruRef<IOruRingCollection> rings(polygon->getRings());
    if (!rings)
        return nullptr;
    bool failed = false, haveFirst = false;
    for (long i = 0; i < rings->getCount(); ++i) {
        TOruRef<IOruRing> ring(rings->getRing(i));
        if (!ring)
            continue;
        int rc;
        // The first ring that converts starts the area, whatever its hole mark. Rings are applied
        // in collection order, so a hole cuts just what came before it, and a later exterior ring
        // can fill it again.
        if (!haveFirst) {
            rc = ConvertRingToShape(accumulated, ring.get());
            if (rc == SG_SUCCESS)
                haveFirst = true;
        } else {
            rc = ConvertRingToShape(ringShape, ring.get());
            if (rc == SG_SUCCESS) {
                // The outcome goes to a third shape and is copied back, which frees result and
                // ringShape for use with the next ring.
                const int op = ring->isHole() ? SgShapeDifference(accumulated, ringShape, result)
                                              : SgShapeUnion(ringShape, accumulated, result);
                if (op == SG_SUCCESS) {
                    SgShapeMakeNil(accumulated);
                    SgShapeDuplicate(result, accumulated);
                }
            }
        }
        if (rc != SG_SUCCESS) {
            logCode("Error %s from ConvertRingToShape() in buildPolygonFromParts()", rc);
            // One bad ring makes the whole result null, but the loop goes on so that further bad
            // rings are logged too.
            failed = true;
        }
    }
    if (failed || !hasParts(accumulated))
        return nullptr;
    return ConvertFromSgShape(accumulated);
}

IOruFeatureGeometry* bufferGeometry(COruObjectList* geometries, double distance) {
    if (!geometries)
        return nullptr;
    // First pass: the envelope of the whole list, needed because the reference must be fitted
    // before a shape can be made.
    COruEnvelopeImpl all;
    bool any = false;
    for (COruPosition* pos = geometries->getHeadPosition(); pos;) {
        // getNext also moves pos on; its reference is released at the end of each turn.
        TOruRef<IOruObject> obj(geometries->getNext(pos));
        TOruRef<IOruGeometry> g = oruQuery<IOruGeometry>(obj.get(), ORU_IID_GEOMETRY);
        if (!g)
            continue;
        any = true;
        if (TOruRef<IOruEnvelope> e = heldEnvelope(g.get()))
            all.add(*e.get());
    }
    // Written as negations so that a NaN size is refused too.
    if (!any || !(all.getWidth() >= 0.0) || !(all.getHeight() >= 0.0))
        return nullptr;
    // Leaves room for the buffer outline, which reaches beyond the geometries. Distance 5 around 0
    // to 10 gives -10 to 20; fabs keeps a negative distance from shrinking the rectangle.
    const double grow = std::fabs(2.0 * distance);
    SG_ENVELOPE rect = {all.getMinX() - grow, all.getMinY() - grow, all.getMaxX() + grow,
                        all.getMaxY() + grow};
    SgFrame frame(rect);
    SG_SHAPE shape = frame.shape(), buffer = frame.shape(), accumulated = frame.shape();
    // A bad frame also gives null shapes, so its own code is taken first and out of memory is
    // reported just for a good frame.
    int rc = frame.ok() ? SG_SUCCESS : frame.code();
    if (rc == SG_SUCCESS && (!shape || !buffer || !accumulated))
        rc = SG_OUT_OF_MEMORY;
    bool haveFirst = false;
    for (COruPosition* pos = geometries->getHeadPosition(); rc == SG_SUCCESS && pos;) {
        TOruRef<IOruObject> obj(geometries->getNext(pos));
        if (!obj)
            continue;
        // Only polygons, polylines and multipoints have a shape.
        const bool shaped = oruAnswers(obj.get(), ORU_IID_POLYGON) ||
                            oruAnswers(obj.get(), ORU_IID_POLYLINE) ||
                            oruAnswers(obj.get(), ORU_IID_MULTIPOINT);
        TOruRef<IOruFeatureGeometry> fg =
            shaped ? oruQuery<IOruFeatureGeometry>(obj.get(), ORU_IID_FEATUREGEOMETRY)
                   : TOruRef<IOruFeatureGeometry>();
        // An object without a shape ends the whole buffer with null, whereas an empty list entry
        // is skipped above.
        if (!fg) {
            rc = -1;
            break;
        }
        // The same shape serves each geometry in turn, so the previous one is cleared out first.
        SgShapeMakeNil(shape);
        rc = ConvertToSgShape(fg.get(), shape);
        if (rc != SG_SUCCESS)
            break;
        int32_t n = 0;
        rc = SgShapeGetNumPoints(shape, 0, 0, &n);
        if (rc != SG_SUCCESS)
            break;
        // Starting from this code lets the loop run its first turn.
        rc = SG_TOO_MANY_POINTS;
        // The output limit grows tenfold while the library reports too many points: 50 input
        // points allow 5000, then 50000, then 500000. Other errors are not retried. The 64-bit
        // product is capped before it is cast to 32 bits.
        for (int64_t factor = 100; rc == SG_TOO_MANY_POINTS && factor <= 10000; factor *= 10) {
            int64_t maxPoints = factor * (n > 0 ? n : 1);
            if (maxPoints > INT32_MAX)
                maxPoints = INT32_MAX;
            rc = SgShapeGenerateBuffer(shape, distance, static_cast<int32_t>(maxPoints), buffer);
        }
        if (rc != SG_SUCCESS)
            break;
        // There is nothing to unite with yet, so the first buffer is copied.
        if (!haveFirst) {
            rc = SgShapeDuplicate(buffer, accumulated);
            haveFirst = true;
        } else {
            rc = SgShapeUnion(buffer, accumulated, accumulated);
        }
    }
    // An error at any geometry discards the buffers gathered so far; no partial result is
    // returned.
    if (rc != SG_SUCCESS) {
        logCode("Error %s in bufferGeometry()", rc);
        return nullptr;
    }
    return (haveFirst && hasParts(accumulated)) ? ConvertFromSgShape(accumulated) : nullptr;
}

int checkSpatialRelation(long relation, IOruFeatureGeometry* filterGeometry,
                         IOruFeatureGeometry* featureGeometry, long reserved, long* error) {
    (void)reserved;
    if (error)
        *error = 0;
    TOruRef<IOruEnvelope> fe = heldEnvelope(filterGeometry), ge = heldEnvelope(featureGeometry);
    // A missing geometry or envelope counts as no relation, with *error left at 0.
    if (!fe || !ge)
        return 0;
    // Decided on the rectangles alone, without making shapes.
    if (relation == ORU_RELATION_ENVELOPE_INTERSECTION)
        return fe->intersects(*ge.get());
    if (relation != ORU_RELATION_AREA_INTERSECTION)
        return 0;
    SgFrame frame(combineEnvelopes(fe.get(), ge.get()));
    SG_SHAPE a = frame.shape(), b = frame.shape();
    int rc = frame.ok() ? SG_SUCCESS : frame.code();
    if (rc == SG_SUCCESS && (!a || !b))
        rc = SG_OUT_OF_MEMORY;
    if (rc == SG_SUCCESS)
        rc = ConvertToSgShape(filterGeometry, a);
    if (rc == SG_SUCCESS)
        rc = ConvertToSgShape(featureGeometry, b);
    if (rc != SG_SUCCESS) {
        if (error)
            *error = rc;
        logCode("Error %s from ConvertToSgShape() in checkSpatialRelation()", rc);
        return 0;
    }
    // The call requires the matrix, but just the relation bits are used.
    int32_t matrix[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t relations = 0;
    rc = SgShapeFindRelation(a, b, matrix, &relations);
    if (rc != SG_SUCCESS) {
        if (error)
            *error = rc;
        logCode("Error %s from SgShapeFindRelation() in checkSpatialRelation()", rc);
        return 0;
    }
    // Returns the masked bit itself, so callers should test for nonzero rather than for 1. Shapes
    // that merely touch along their boundaries give 0.
    return relations & SG_REL_INTERIOR_INTERSECT;
}

int checkSpatialRelation(long relation, IOruFeatureGeometry* filterGeometry,
                         IOruFeatureGeometry* featureGeometry, long reserved, int* error) {
    // A long of our own receives the code, since an int pointer cannot be passed on as a long
    // pointer.
    long code = 0;
    const int result =
        checkSpatialRelation(relation, filterGeometry, featureGeometry, reserved, &code);
    if (error)
        *error = static_cast<int>(code);
    return result;
}

IOruFeatureGeometry* generalizeForOutput(IOruFeatureGeometry* input, double accuracy) {
    TOruRef<IOruFeatureGeometry> shape(input); // the caller's reference passes to us
    if (!shape)
        return nullptr;
    {
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(shape.get(), ORU_IID_POLYGON);
        // Looked up just when the geometry is not a polygon, so at most one of pg and pl is set.
        TOruRef<IOruPolyline> pl =
            pg ? TOruRef<IOruPolyline>() : oruQuery<IOruPolyline>(shape.get(), ORU_IID_POLYLINE);
        // Geometries of other kinds go back unchanged, the caller's reference with them.
        if (!pg && !pl)
            return shape.take();
        // Generalizing brings the envelopes up to date.
        if (accuracy > 0) {
            if (pg)
                pg->generalize(accuracy);
            else
                pl->generalize(accuracy);
        }
    }
    // A line or area generalized to a point is passed over, never handed
    // out empty.
    TOruRef<IOruEnvelope> e = heldEnvelope(shape.get());
    // Both sides must be 0: a horizontal line has height 0 and is kept. With accuracy 0 nothing
    // was snapped, so a point-sized shape passes; a missing envelope is refused in either case.
    const bool degenerate = !e || (e->getWidth() == 0 && e->getHeight() == 0 && accuracy > 0);
    if (degenerate) {
        // The input's reference is given up here, so the caller must not use it after a null
        // result.
        shape.reset();
        return nullptr;
    }
    return shape.take();
}

namespace {

bool describePointValues(IOruPointCollection* points, std::vector<double>& out) {
    if (!points)
        return false;
    const long n = points->getCount();
    // The count goes ahead of the coordinates so that neighbouring parts cannot run together:
    // (1,2), (3,4) give 2, 1, 2, 3, 4.
    out.push_back(double(n));
    for (long i = 0; i < n; ++i) {
        double x = 0, y = 0;
        // Values already appended stay in out, so after false the caller must not use them.
        if (!points->getXY(i, &x, &y))
            return false;
        out.push_back(x);
        out.push_back(y);
    }
    return true;
}

// `kind`, the number of parts (a polygon's rings, a polyline's paths), then
// each part's points.
template <typename Parts, typename PartAt>
bool describePartValues(double kind, Parts* parts, PartAt partAt, std::vector<double>& out) {
    if (!parts)
        return false;
    out.push_back(kind);
    out.push_back(double(parts->getCount()));
    for (long i = 0; i < parts->getCount(); ++i) {
        // The held type is deduced from what partAt returns, IOruRing or IOruPath; the reference
        // that call added is released after each part.
        TOruRef<std::remove_pointer_t<decltype(partAt(parts, i))>> part(partAt(parts, i));
        // An empty entry leads to null points and so makes the whole description fail.
        TOruRef<IOruPointCollection> points(part ? part->getPoints() : nullptr);
        if (!describePointValues(points.get(), out))
            return false;
    }
    return true;
}

} // namespace

bool describeGeometryValues(IOruGeometry* g, std::vector<double>& out) {
    if (!g)
        return false;
    // The leading number tells the kinds apart, so a ring and a path with equal points differ. An
    // envelope at (0,0) of size 10 x 5 gives 1, 0, 0, 10, 5.
    if (TOruRef<IOruEnvelope> e = oruQuery<IOruEnvelope>(g, ORU_IID_ENVELOPE)) {
        out.insert(out.end(), {1.0, e->getMinX(), e->getMinY(), e->getWidth(), e->getHeight()});
        return true;
    }
    if (TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON)) {
        TOruRef<IOruRingCollection> rings(polygon->getRings());
        return describePartValues(
            2.0, rings.get(), [](IOruRingCollection* c, long i) { return c->getRing(i); }, out);
    }
    if (TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE)) {
        TOruRef<IOruPathCollection> paths(line->getPaths());
        return describePartValues(
            3.0, paths.get(), [](IOruPathCollection* c, long i) { return c->getPath(i); }, out);
    }
    if (TOruRef<IOruMultiPoint> multi = oruQuery<IOruMultiPoint>(g, ORU_IID_MULTIPOINT)) {
        TOruRef<IOruPointCollection> points(multi->getPoints());
        // A multipoint has no parts, so its point count follows the kind directly.
        out.push_back(4.0);
        return describePointValues(points.get(), out);
    }
    // A geometry of another kind appends nothing.
    return false;
}
