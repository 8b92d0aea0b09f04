#include "SmblSymbol.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "COruPt.h"
#include "GIBuffer.h"
#include "GIGraphic.h"
#include "GPolygon.h"
#include "IOruCurve.h"
#include "IOruFeature.h"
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

// Reads a collection's points in one call: the collection hands its array
// to the applicator's array form, which copies them out and leaves them as
// they are.
class PointReader : public TOruObject<IOruPointApplicator, ORU_IID_POINTAPPLICATOR> {
  public:
    void readInto(std::vector<GPoint>* out) { m_out = out; }
    int apply(COruPt& point) override {
        if (!m_out)
            return 0;
        m_out->emplace_back(point.x, point.y);
        return 1;
    }
    int apply(COruPt* points, int count) override {
        if (!points || count <= 0 || !m_out)
            return 0;
        // Grown once, then written in a plain loop.
        const size_t at = m_out->size();
        m_out->resize(at + size_t(count));
        GPoint* out = m_out->data() + at;
        int i = 0;
        for (; i + 4 <= count; i += 4)
            for (int k = i; k < i + 4; ++k) {
                out[k].x = points[k].x;
                out[k].y = points[k].y;
            }
        for (; i < count; ++i) {
            out[i].x = points[i].x;
            out[i].y = points[i].y;
        }
        return count;
    }
    IOruCoordSys* getTargetCoordSys() override { return nullptr; }
    IOruCoordSys* getSourceCoordSys() override { return nullptr; }

  private:
    std::vector<GPoint>* m_out = nullptr;
};

// The calling thread's reader, kept (one allocation a curve otherwise).
PointReader* pointReader() {
    thread_local TOruRef<PointReader> reader(new PointReader());
    return reader.get();
}

bool smblCurvePoints(IOruCurve* curve, std::vector<GPoint>& out, PointReader* reader) {
    out.clear();
    if (!curve)
        return false;
    TOruRef<IOruPointCollection> points(curve->getPoints());
    if (!points)
        return false;
    const long n = points->getCount();
    out.reserve(size_t(n > 0 ? n : 0));
    if (n > 0) {
        // All at once (a virtual call a point was most of the reading);
        // point by point when the collection hands out something else.
        reader->readInto(&out);
        long read = 0;
        try {
            read = points->apply(reader);
        } catch (...) {
            reader->readInto(nullptr);
            throw;
        }
        reader->readInto(nullptr);
        if (read == n && long(out.size()) == n)
            return true;
        out.clear();
    }
    for (long i = 0; i < n; ++i) {
        double x = 0, y = 0;
        if (points->getPoint(i, x, y))
            out.emplace_back(x, y);
    }
    return !out.empty();
}

} // namespace

bool SmblParts::centre(GPoint& out) const {
    double minx = DBL_MAX, miny = DBL_MAX, maxx = -DBL_MAX, maxy = -DBL_MAX;
    auto take = [&](const GPoint& p) {
        minx = std::min(minx, p.x);
        miny = std::min(miny, p.y);
        maxx = std::max(maxx, p.x);
        maxy = std::max(maxy, p.y);
    };
    for (const GPoint& p : points)
        take(p);
    for (const auto& path : paths)
        for (const GPoint& p : path)
            take(p);
    for (const auto& ring : rings)
        for (const GPoint& p : ring)
            take(p);
    if (minx > maxx)
        return false;
    out = GPoint((minx + maxx) * 0.5, (miny + maxy) * 0.5);
    return true;
}

namespace {
// Point lists longer than this are not kept for their storage.
const size_t kMaxKeptPoints = size_t(1) << 20;
// Nor more lists than this.
const size_t kMaxKeptLists = 4096;
} // namespace

void SmblParts::clear() {
    points.clear();
    for (auto* list : {&paths, &rings}) {
        for (std::vector<GPoint>& v : *list)
            keepList(std::move(v));
        list->clear();
    }
}

std::vector<GPoint> SmblParts::takeList() {
    if (m_spare.empty())
        return {};
    std::vector<GPoint> v = std::move(m_spare.back());
    m_spare.pop_back();
    return v;
}

void SmblParts::keepList(std::vector<GPoint>&& list) {
    if (list.capacity() == 0 || list.capacity() > kMaxKeptPoints || m_spare.size() >= kMaxKeptLists)
        return;
    list.clear();
    try {
        m_spare.push_back(std::move(list));
    } catch (...) {
        // Not kept: its storage goes with it.
    }
}

bool smblReadParts(IOruFeatureGeometry* geometry, SmblParts& out) {
    out.clear();
    if (!geometry)
        return false;
    PointReader* const reader = pointReader();
    try {
        if (TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(geometry, ORU_IID_MULTIPOINT)) {
            TOruRef<IOruPointCollection> points(mp->getPoints());
            for (long i = 0; points && i < points->getCount(); ++i) {
                double x = 0, y = 0;
                if (points->getPoint(i, x, y))
                    out.points.emplace_back(x, y);
            }
        } else if (TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(geometry, ORU_IID_POLYLINE)) {
            for (long i = 0; i < pl->getCount(); ++i) {
                TOruRef<IOruPath> path(pl->getPath(i));
                std::vector<GPoint> pts = out.takeList();
                if (smblCurvePoints(path.get(), pts, reader) && pts.size() > 1)
                    out.paths.push_back(std::move(pts));
                else
                    out.keepList(std::move(pts));
            }
        } else if (TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON)) {
            for (long i = 0; i < pg->getCount(); ++i) {
                TOruRef<IOruRing> ring(pg->getRing(i));
                std::vector<GPoint> pts = out.takeList();
                if (smblCurvePoints(ring.get(), pts, reader) && pts.size() > 2)
                    out.rings.push_back(std::move(pts));
                else
                    out.keepList(std::move(pts));
            }
        }
    } catch (...) {
        // Memory ran out: nothing of this geometry.
        out.points.clear();
        out.paths.clear();
        out.rings.clear();
    }
    return !out.empty();
}

SmblSymbol::~SmblSymbol() {
    oruRelease(m_graphic);
}

IOruObject* SmblSymbol::queryInterface(long id) {
    IOruObject* face = nullptr;
    if (id == ORU_IID_FEATURESYMBOL)
        face = static_cast<IOruFeatureSymbol*>(this);
    else if (id == ORU_IID_OBJECT || id == 500 || id == 9002 || id == SMBL_IID_SYMBOL)
        face = static_cast<IOruMapperSymbol*>(this);
    if (face)
        addRef();
    return face;
}

void SmblSymbol::init(GIGraphic* graphic) {
    m_keptPen.reset();
    m_keptBrush.reset();
    oruReplace(m_graphic, graphic);
    graphicChanged();
}

GIPen* SmblSymbol::keptPen() {
    if (!m_keptPen && m_graphic)
        m_keptPen.reset(m_graphic->createPen());
    if (m_keptPen)
        m_keptPen->setAntialiasing(false);
    return m_keptPen.get();
}

GIBrush* SmblSymbol::keptBrush() {
    if (!m_keptBrush && m_graphic)
        m_keptBrush.reset(m_graphic->createBrush());
    if (m_keptBrush)
        m_keptBrush->setAntialiasing(false);
    return m_keptBrush.get();
}

void SmblSymbol::setTransparency(double t) {
    if (!(t >= 0.0))
        t = 0.0;
    m_transparency = t > 1.0 ? 1.0 : t;
}

GColor SmblSymbol::withOpacity(const GColor& c) const {
    GColor out = c;
    out.alpha = uint8_t(c.alpha * m_transparency + 0.5);
    return out;
}

void SmblSymbol::toBuffer(double& x, double& y) const {
    if (m_graphic && m_graphic->getMappingMode() == MM_MAP)
        m_graphic->Map2Buffer(x, y);
}

std::vector<GPoint> SmblSymbol::markerPoints(const SmblParts& parts) const {
    std::vector<GPoint> out;
    if (!parts.points.empty()) {
        if (m_ignoreMultiPoint)
            out.push_back(parts.points.front());
        else
            out = parts.points;
        return out;
    }
    GPoint c;
    if (parts.centre(c))
        out.push_back(c);
    return out;
}

namespace {
// The parts of the features a thread draws, kept from feature to feature so
// that their point lists are not made anew for every feature. A feature
// drawn while another is (no symbol draws so now) reads into parts of its
// own.
struct PartsScratch {
    SmblParts parts;
    bool inUse = false;
};
} // namespace

int SmblSymbol::drawFeature(IOruFeature* feature, int type) {
    if (!feature || !m_graphic)
        return 0;
    TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
    thread_local PartsScratch threadScratch;
    PartsScratch& scratch = threadScratch; // the thread's storage looked up once
    SmblParts own;
    SmblParts& parts = scratch.inUse ? own : scratch.parts;
    struct InUse {
        bool& flag;
        const bool was;
        ~InUse() { flag = was; }
    } inUse{scratch.inUse, scratch.inUse};
    scratch.inUse = true;
    if (!smblReadParts(geometry.get(), parts))
        return 0;
    try {
        return drawParts(parts, type);
    } catch (...) {
        // Memory ran out while drawing: the kept pen and brush may hold
        // the half of a pattern, and are made again.
        m_keptPen.reset();
        m_keptBrush.reset();
        return 0;
    }
}

void SmblSymbol::drawLegendMark(double x, double y, GIBuffer* buffer) {
    if (!m_graphic || !buffer)
        return;
    TOruRef<GIBuffer> saved(m_graphic->getBuffer());
    const EMappingMode mode = m_graphic->getMappingMode();
    if (!m_graphic->setBuffer(buffer))
        return;
    m_graphic->setMappingMode(MM_BUFFER);
    const double w = m_legendWidth, h = m_legendHeight;
    SmblParts sample;
    try {
        switch (legendKind()) {
        case 2:
            sample.paths.push_back({GPoint(x + 1, y + h * 0.5), GPoint(x + w - 1, y + h * 0.5)});
            break;
        case 3:
            sample.rings.push_back({GPoint(x + 1, y + 1), GPoint(x + 1, y + h - 1),
                                    GPoint(x + w - 1, y + h - 1), GPoint(x + w - 1, y + 1),
                                    GPoint(x + 1, y + 1)});
            break;
        default:
            sample.points.push_back(GPoint(x + w * 0.5, y + h * 0.5));
            break;
        }
        drawParts(sample, legendKind());
    } catch (...) {
    }
    if (saved)
        m_graphic->setBuffer(saved.get());
    m_graphic->setMappingMode(mode);
}

void smblDrawRings(GIGraphic* g, const std::vector<std::vector<GPoint>>& rings) {
    if (!g || rings.empty())
        return;
    // The graphic reads the points and never changes them (its point
    // arguments are not const for the interface's sake): the rings are
    // handed on as they are, not copied.
    // A few rings listed on the stack, more in storage of their own.
    const size_t kOnStack = 16;
    GRing few[kOnStack];
    std::vector<GRing> many;
    GRing* parts = few;
    if (rings.size() > kOnStack) {
        many.resize(rings.size());
        parts = many.data();
    }
    int n = 0;
    for (const auto& r : rings)
        parts[n++] = GRing{int(r.size()), const_cast<GPoint*>(r.data())};
    GPolygon shape{n, parts};
    g->drawPolygon(&shape);
}

void smblDrawPaths(GIGraphic* g, const std::vector<std::vector<GPoint>>& paths) {
    if (!g)
        return;
    // As for rings: the points handed on as they are.
    for (const auto& path : paths)
        if (path.size() > 1)
            g->drawLine(const_cast<GPoint*>(path.data()), int(path.size()));
}

EPenType smblPenType(int type) {
    return type >= PT_SOLID && type <= PT_DASHDOTDOTDOT ? EPenType(type) : PT_SOLID;
}

EBrushHType smblHatch(int fillType) {
    static const EBrushHType table[] = {BH_FDIAGONAL, BH_BDIAGONAL,  BH_CROSS,    BH_DIAGCROSS,
                                        BH_FDIAGONAL, BH_HORIZONTAL, BH_VERTICAL, BH_DOTS25,
                                        BH_DOTS50,    BH_DOTS75};
    return fillType >= 0 && fillType <= 9 ? table[fillType] : BH_FDIAGONAL;
}
