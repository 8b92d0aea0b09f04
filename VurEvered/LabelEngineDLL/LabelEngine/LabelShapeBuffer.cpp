// Shape buffers of feature geometries for the label engine.

#include "LabelShapeBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "COruPt.h"
#include "IOruCurve.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPointApplicator.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "OruGeometryIds.h"
#include "OruObjectImpl.h"

namespace {

void putI32(unsigned char* at, int32_t v) {
    std::memcpy(at, &v, 4);
}
void putF64(unsigned char* at, double v) {
    std::memcpy(at, &v, 8);
}

const int64_t kMaxBuffer = INT32_MAX;

// Writes the box of the geometry's envelope at `at` (4 doubles).
void putBox(IOruFeatureGeometry* g, unsigned char* at) {
    TOruRef<IOruEnvelope> env(g->getEnvelope());
    double x = 0, y = 0, w = 0, h = 0;
    if (env) {
        x = env->getMinX();
        y = env->getMinY();
        w = env->getWidth();
        h = env->getHeight();
    }
    putF64(at, x);
    putF64(at + 8, y);
    putF64(at + 16, x + w);
    putF64(at + 24, y + h);
}

// Copies the points a collection hands over in one call to its array form
// (leaving them as they are) into the buffer, at most the room it is given.
class ShapePointCopier : public TOruObject<IOruPointApplicator, ORU_IID_POINTAPPLICATOR> {
  public:
    void target(unsigned char* at, long room) {
        m_at = at;
        m_room = room;
    }
    int apply(COruPt& point) override { return apply(&point, 1); }
    int apply(COruPt* points, int count) override {
        if (!points || count <= 0 || !m_at)
            return 0;
        const long n = count < m_room ? count : m_room;
        for (long i = 0; i < n; ++i) {
            putF64(m_at + 16 * i, points[i].x);
            putF64(m_at + 16 * i + 8, points[i].y);
        }
        m_at = nullptr;
        return static_cast<int>(n);
    }
    IOruCoordSys* getTargetCoordSys() override { return nullptr; }
    IOruCoordSys* getSourceCoordSys() override { return nullptr; }

  private:
    unsigned char* m_at = nullptr;
    long m_room = 0;
};

// The calling thread's copier, kept from shape to shape.
ShapePointCopier* shapePointCopier() {
    thread_local TOruRef<ShapePointCopier> copier(new ShapePointCopier());
    return copier.get();
}

// Appends the points of a collection at `at`; the number written.
long putPoints(IOruPointCollection* pc, long count, unsigned char* at) {
    if (count <= 0)
        return 0;
    if (count <= INT32_MAX) {
        // The whole array at once when the collection hands it over.
        ShapePointCopier* copier = shapePointCopier();
        copier->target(at, count);
        const int got = pc->apply(copier);
        copier->target(nullptr, 0);
        if (got == count)
            return count;
    }
    long n = 0;
    for (long i = 0; i < count; ++i) {
        double x = 0, y = 0;
        if (pc->getXY(i, &x, &y) == 0)
            continue;
        putF64(at + 16 * n, x);
        putF64(at + 16 * n + 8, y);
        ++n;
    }
    return n;
}

// The buffer of makeShapeBuffer, written over what `out` held before (every
// byte of the result is written, so the storage is not cleared first); on
// failure `out` is left as it is.
int writeShapeBuffer(IOruFeatureGeometry* g, std::vector<unsigned char>& out) {
    if (!g)
        return SHAPEBUFFER_EMPTY;
    try {
        if (TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g, ORU_IID_MULTIPOINT)) {
            TOruRef<IOruPointCollection> pc(mp->getPoints());
            const long n = pc ? pc->getCount() : 0;
            if (n <= 0 || 40 + 16 * static_cast<int64_t>(n) > kMaxBuffer)
                return SHAPEBUFFER_EMPTY;
            out.resize(40 + 16 * static_cast<size_t>(n));
            putI32(out.data(), 8);
            putBox(g, out.data() + 4);
            const long written = putPoints(pc.get(), n, out.data() + 40);
            if (written <= 0)
                return SHAPEBUFFER_EMPTY;
            putI32(out.data() + 36, static_cast<int32_t>(written));
            out.resize(40 + 16 * static_cast<size_t>(written));
            return SHAPEBUFFER_OK;
        }
        TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE);
        TOruRef<IOruPolygon> area;
        if (!line)
            area = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON);
        if (!line && !area)
            return SHAPEBUFFER_KIND;
        const long parts = g->getCount();
        if (parts <= 0 || parts > kMaxBuffer / 4)
            return SHAPEBUFFER_EMPTY;
        // The point collection of each part, held while the buffer is made.
        std::vector<TOruRef<IOruPointCollection>> pcs(static_cast<size_t>(parts));
        int64_t total = 0;
        std::vector<long> counts(static_cast<size_t>(parts), 0);
        for (long i = 0; i < parts; ++i) {
            TOruRef<IOruCurve> curve(line ? static_cast<IOruCurve*>(line->getPath(i))
                                          : static_cast<IOruCurve*>(area->getRing(i)));
            if (!curve)
                continue;
            TOruRef<IOruPointCollection>& pc = pcs[static_cast<size_t>(i)];
            pc.reset(curve->getPoints());
            if (pc)
                counts[static_cast<size_t>(i)] = pc->getCount();
            total += counts[static_cast<size_t>(i)];
        }
        const int64_t size = 44 + 4 * static_cast<int64_t>(parts) + 16 * total;
        if (total <= 0 || size > kMaxBuffer)
            return SHAPEBUFFER_EMPTY;
        out.resize(static_cast<size_t>(size));
        unsigned char* b = out.data();
        putI32(b, line ? 3 : 5);
        putBox(g, b + 4);
        putI32(b + 36, static_cast<int32_t>(parts));
        unsigned char* pts = b + 44 + 4 * parts;
        long written = 0;
        for (long i = 0; i < parts; ++i) {
            putI32(b + 44 + 4 * i, static_cast<int32_t>(written));
            if (const TOruRef<IOruPointCollection>& pc = pcs[static_cast<size_t>(i)])
                written += putPoints(pc.get(), counts[static_cast<size_t>(i)], pts + 16 * written);
        }
        putI32(b + 40, static_cast<int32_t>(written));
        out.resize(static_cast<size_t>(44 + 4 * static_cast<int64_t>(parts) + 16 * written));
        return written > 0 ? SHAPEBUFFER_OK : SHAPEBUFFER_EMPTY;
    } catch (const std::bad_alloc&) {
        return SHAPEBUFFER_EMPTY;
    }
}

} // namespace

int makeShapeBuffer(IOruFeatureGeometry* g, std::vector<unsigned char>& out) {
    const int rc = writeShapeBuffer(g, out);
    if (rc != SHAPEBUFFER_OK)
        out.clear();
    return rc;
}
