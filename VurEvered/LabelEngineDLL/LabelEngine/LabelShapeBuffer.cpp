// Shape buffers of feature geometries for the label engine.

#include "LabelShapeBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "IOruCurve.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "OruGeometryIds.h"

namespace {

// Releases a reference when it goes out of scope.
template <class T> struct Held {
    T* p;
    explicit Held(T* q) : p(q) {}
    ~Held() {
        if (p)
            p->release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

void putI32(unsigned char* at, int32_t v) {
    std::memcpy(at, &v, 4);
}
void putF64(unsigned char* at, double v) {
    std::memcpy(at, &v, 8);
}

const int64_t kMaxBuffer = INT32_MAX;

// Writes the box of the geometry's envelope at `at` (4 doubles).
void putBox(IOruFeatureGeometry* g, unsigned char* at) {
    Held<IOruEnvelope> env(g->getEnvelope());
    double x = 0, y = 0, w = 0, h = 0;
    if (env.p) {
        x = env.p->getMinX();
        y = env.p->getMinY();
        w = env.p->getWidth();
        h = env.p->getHeight();
    }
    putF64(at, x);
    putF64(at + 8, y);
    putF64(at + 16, x + w);
    putF64(at + 24, y + h);
}

// Appends the points of a collection at `at`; the number written.
long putPoints(IOruPointCollection* pc, long count, unsigned char* at) {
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

} // namespace

int makeShapeBuffer(IOruFeatureGeometry* g, std::vector<unsigned char>& out) {
    out.clear();
    if (!g)
        return -1;
    try {
        if (IOruObject* o = g->queryInterface(ORU_IID_MULTIPOINT)) {
            Held<IOruMultiPoint> mp(static_cast<IOruMultiPoint*>(o));
            Held<IOruPointCollection> pc(mp.p->getPoints());
            const long n = pc.p ? pc.p->getCount() : 0;
            if (n <= 0 || 40 + 16 * static_cast<int64_t>(n) > kMaxBuffer)
                return -1;
            out.assign(40 + 16 * static_cast<size_t>(n), 0);
            putI32(out.data(), 8);
            putBox(g, out.data() + 4);
            const long written = putPoints(pc.p, n, out.data() + 40);
            if (written <= 0)
                return -1;
            putI32(out.data() + 36, static_cast<int32_t>(written));
            out.resize(40 + 16 * static_cast<size_t>(written));
            return 0;
        }
        IOruObject* asLine = g->queryInterface(ORU_IID_POLYLINE);
        IOruObject* asArea = asLine ? nullptr : g->queryInterface(ORU_IID_POLYGON);
        if (!asLine && !asArea)
            return -2;
        Held<IOruPolyline> line(static_cast<IOruPolyline*>(asLine));
        Held<IOruPolygon> area(static_cast<IOruPolygon*>(asArea));
        const long parts = g->getCount();
        if (parts <= 0 || parts > kMaxBuffer / 4)
            return -1;
        // The point collection of each part, held while the buffer is made.
        std::vector<IOruPointCollection*> pcs(static_cast<size_t>(parts), nullptr);
        struct Release {
            std::vector<IOruPointCollection*>& v;
            ~Release() {
                for (IOruPointCollection* p : v)
                    if (p)
                        p->release();
            }
        } release{pcs};
        int64_t total = 0;
        std::vector<long> counts(static_cast<size_t>(parts), 0);
        for (long i = 0; i < parts; ++i) {
            IOruCurve* curve = nullptr;
            if (line.p)
                curve = line.p->getPath(i);
            else
                curve = area.p->getRing(i);
            Held<IOruCurve> held(curve);
            if (!curve)
                continue;
            pcs[static_cast<size_t>(i)] = curve->getPoints();
            if (pcs[static_cast<size_t>(i)])
                counts[static_cast<size_t>(i)] = pcs[static_cast<size_t>(i)]->getCount();
            total += counts[static_cast<size_t>(i)];
        }
        const int64_t size = 44 + 4 * static_cast<int64_t>(parts) + 16 * total;
        if (total <= 0 || size > kMaxBuffer)
            return -1;
        out.assign(static_cast<size_t>(size), 0);
        unsigned char* b = out.data();
        putI32(b, line.p ? 3 : 5);
        putBox(g, b + 4);
        putI32(b + 36, static_cast<int32_t>(parts));
        unsigned char* pts = b + 44 + 4 * parts;
        long written = 0;
        for (long i = 0; i < parts; ++i) {
            putI32(b + 44 + 4 * i, static_cast<int32_t>(written));
            if (pcs[static_cast<size_t>(i)])
                written += putPoints(pcs[static_cast<size_t>(i)], counts[static_cast<size_t>(i)],
                                     pts + 16 * written);
        }
        putI32(b + 40, static_cast<int32_t>(written));
        out.resize(static_cast<size_t>(44 + 4 * static_cast<int64_t>(parts) + 16 * written));
        return written > 0 ? 0 : -1;
    } catch (const std::bad_alloc&) {
        out.clear();
        return -1;
    }
}
