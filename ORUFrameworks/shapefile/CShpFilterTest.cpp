#include "CShpFilterTest.h"

#include <algorithm>
#include <cmath>

#include "CShpNode.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"
#include "kellgeomops.h"
#include "shapegeom.h"

namespace {

// Work allowed for the vertex-in-area probes of one record (edges times
// points): past it the full relation test is cheaper.
constexpr size_t kProbeBudget = 1u << 16;

// Relative margin below which an orientation is taken as "on the line".
constexpr double kOrientMargin = 1e-14;
// Margin of the segment parameters of the box test.
constexpr double kParamMargin = 1e-12;

struct ShpEnvelope {
    double minX, minY, maxX, maxY;
};

ShpEnvelope shpEnvelopeOf(const COruPt* p, size_t n) {
    ShpEnvelope e{p[0].x, p[0].y, p[0].x, p[0].y};
    for (size_t i = 1; i < n; ++i) {
        e.minX = std::min(e.minX, p[i].x);
        e.maxX = std::max(e.maxX, p[i].x);
        e.minY = std::min(e.minY, p[i].y);
        e.maxY = std::max(e.maxY, p[i].y);
    }
    return e;
}

// Adds one ring's edges to an even-odd count; false when the point lies on
// or too near an edge.
bool shpCountRing(double x, double y, const COruPt* r, size_t m, bool& inside) {
    if (m < 2)
        return true;
    for (size_t i = 0; i < m; ++i) {
        const COruPt& a = r[i];
        const COruPt& b = r[i + 1 < m ? i + 1 : 0];
        const bool straddles = (a.y > y) != (b.y > y);
        const bool near = x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) &&
                          y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
        if (!straddles && !near)
            continue;
        const double d1 = (b.x - a.x) * (y - a.y);
        const double d2 = (b.y - a.y) * (x - a.x);
        const double orient = d1 - d2;
        if (std::fabs(orient) <= kOrientMargin * (std::fabs(d1) + std::fabs(d2)) &&
            (near || straddles))
            return false;
        if (straddles && ((b.y > a.y) ? orient > 0 : orient < 0))
            inside = !inside;
    }
    return true;
}

// The sign of the turn a -> b -> c: 1 left, -1 right, 0 too close to tell.
int shpTurn(const COruPt& a, const COruPt& b, const COruPt& c) {
    const double d1 = (b.x - a.x) * (c.y - a.y);
    const double d2 = (b.y - a.y) * (c.x - a.x);
    const double orient = d1 - d2;
    if (std::fabs(orient) <= kOrientMargin * (std::fabs(d1) + std::fabs(d2)))
        return 0;
    return orient > 0 ? 1 : -1;
}

// False only when the closed segments ab and cd certainly do not meet.
bool shpSegmentsMayMeet(const COruPt& a, const COruPt& b, const COruPt& c, const COruPt& d) {
    if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
        std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
        return false;
    const int t1 = shpTurn(a, b, c), t2 = shpTurn(a, b, d);
    if (t1 != 0 && t1 == t2)
        return false;
    const int t3 = shpTurn(c, d, a), t4 = shpTurn(c, d, b);
    if (t3 != 0 && t3 == t4)
        return false;
    return true;
}

// Whether every ring has an area and every line a length (well clear of
// rounding).
bool shpPartsHaveExtent(int kind, const COruPt* p, size_t n, const unsigned long* parts,
                        size_t partCount) {
    for (size_t k = 0; k < partCount; ++k) {
        const size_t s0 = parts[k];
        const size_t s1 = k + 1 < partCount ? size_t(parts[k + 1]) : n;
        if (s0 >= s1 || s1 > n)
            return false;
        if (kind == 2) {
            bool moves = false;
            for (size_t i = s0 + 1; i < s1 && !moves; ++i)
                moves = p[i].x != p[s0].x || p[i].y != p[s0].y;
            if (!moves)
                return false;
            continue;
        }
        double twice = 0, scale = 0;
        for (size_t i = s0; i < s1; ++i) {
            const COruPt& a = p[i];
            const COruPt& b = p[i + 1 < s1 ? i + 1 : s0];
            const double t = (a.x - p[s0].x) * (b.y - p[s0].y) - (b.x - p[s0].x) * (a.y - p[s0].y);
            twice += t;
            scale += std::fabs(t);
        }
        if (!(std::fabs(twice) > 1e-9 * scale) || scale == 0)
            return false;
    }
    return true;
}

} // namespace

// The filter's shape on the search's grid, made ready by the shape-geometry
// library, and a shape reused for the records.
struct CShpFilterTest::Prepared {
    SG_COORDREF ref = nullptr;
    SG_PREPARED prepared = nullptr;
    SG_SHAPE record = nullptr;
    ~Prepared() {
        SgShapeFree(record);
        SgPreparedFree(prepared);
        if (ref)
            SgCoordRefFree(ref);
    }
};

int shpPlacePoint(double x, double y, const COruPt* points, size_t count,
                  const unsigned long* parts, size_t partCount) {
    bool inside = false;
    for (size_t k = 0; k < partCount; ++k) {
        const size_t s = parts[k];
        const size_t e = k + 1 < partCount ? size_t(parts[k + 1]) : count;
        if (s >= e || e > count)
            continue;
        if (!shpCountRing(x, y, points + s, e - s, inside))
            return 2;
    }
    return inside ? 1 : 0;
}

bool CShpFilterTest::prepare(long relation, IOruFeatureGeometry* filter, const double* extent) {
    m_ready = false;
    m_prepared.reset();
    m_relation = relation;
    m_area = false;
    m_box = false;
    m_points.clear();
    m_ringStarts.clear();
    if (!filter)
        return false;
    TOruRef<IOruEnvelope> env(filter->getEnvelope());
    if (!env)
        return false;
    m_minX = env->getMinX();
    m_minY = env->getMinY();
    m_maxX = env->getMinX() + env->getWidth();
    m_maxY = env->getMinY() + env->getHeight();
    if (!(m_minX <= m_maxX) || !(m_minY <= m_maxY))
        return false;
    if (relation == ORU_RELATION_ENVELOPE_INTERSECTION) {
        // Touching counts here, so the edges read back as minimum + size
        // must not fall short of the filter's own.
        const ERectangle box =
            shpOutwardBox(env->getMinX(), env->getMinY(), env->getWidth(), env->getHeight());
        m_minX = box.minX;
        m_minY = box.minY;
        m_maxX = box.maxX;
        m_maxY = box.maxY;
        m_ready = true;
        return true;
    }
    if (relation != ORU_RELATION_AREA_INTERSECTION)
        return false;

    // The filter's area as the geometry library sees it (rings checked and
    // nested once for the whole search).
    SG_COORDREF ref = nullptr;
    SG_SHAPE shape = nullptr;
    bool ok = false;
    SG_ENVELOPE rect{m_minX, m_minY, m_maxX, m_maxY};
    if (SgCoordRefCreate(&ref) == SG_SUCCESS && SgCoordRefSetXYByEnvelope(ref, &rect) == 0 &&
        SgShapeCreate(ref, &shape) == SG_SUCCESS && ConvertToSgShape(filter, shape) == 0 &&
        SgShapeIsPolygon(shape)) {
        int32_t parts = 0, subparts = 0, count = 0;
        if (SgShapeGetNumParts(shape, &parts, &subparts) == SG_SUCCESS &&
            SgShapeGetNumPoints(shape, 0, 0, &count) == SG_SUCCESS && subparts > 0 && count > 0) {
            std::vector<int32_t> partOffsets(static_cast<size_t>(parts) + 1);
            std::vector<int32_t> subOffsets(static_cast<size_t>(subparts));
            std::vector<SG_POINT> pts(static_cast<size_t>(count));
            if (SgShapeGetAllPoints(shape, SG_ROTATION_DEFAULT, partOffsets.data(),
                                    subOffsets.data(), pts.data(), nullptr,
                                    nullptr) == SG_SUCCESS) {
                m_points.reserve(pts.size());
                for (const SG_POINT& p : pts)
                    m_points.emplace_back(p.x, p.y);
                for (int32_t s : subOffsets)
                    m_ringStarts.push_back(size_t(s));
                ok = true;
            }
        }
    }
    if (shape)
        SgShapeFree(shape);
    if (ref)
        SgCoordRefFree(ref);

    // The filter's shape for relate(), on a grid that holds the filter and
    // the layer (and a margin around both).
    SG_ENVELOPE grid = rect;
    if (extent && extent[0] <= extent[2] && extent[1] <= extent[3]) {
        grid.minx = std::min(grid.minx, extent[0]);
        grid.miny = std::min(grid.miny, extent[1]);
        grid.maxx = std::max(grid.maxx, extent[2]);
        grid.maxy = std::max(grid.maxy, extent[3]);
    }
    auto prepared = std::make_shared<Prepared>();
    SG_SHAPE whole = nullptr;
    if (SgCoordRefCreate(&prepared->ref) == SG_SUCCESS &&
        SgCoordRefSetXYByEnvelope(prepared->ref, &grid) == 0 &&
        SgShapeCreate(prepared->ref, &whole) == SG_SUCCESS &&
        ConvertToSgShape(filter, whole) == 0 &&
        SgPreparedCreate(whole, &prepared->prepared) == SG_SUCCESS &&
        SgShapeCreate(prepared->ref, &prepared->record) == SG_SUCCESS)
        m_prepared = std::move(prepared);
    if (whole)
        SgShapeFree(whole);

    if (!ok) {
        // Not a polygon the quick tests can use: relate() still serves.
        m_ready = m_prepared != nullptr;
        return m_ready;
    }
    m_area = true;

    // A box: one ring whose corners are the envelope's (as the grid holds
    // them); then the exact envelope stands for the area.
    if (m_ringStarts.size() == 1 && m_points.size() == 5 && m_maxX > m_minX && m_maxY > m_minY) {
        const double tx = (m_maxX - m_minX) * 1e-9, ty = (m_maxY - m_minY) * 1e-9;
        bool corners = true;
        for (const COruPt& p : m_points)
            corners = corners && (std::fabs(p.x - m_minX) <= tx || std::fabs(p.x - m_maxX) <= tx) &&
                      (std::fabs(p.y - m_minY) <= ty || std::fabs(p.y - m_maxY) <= ty);
        m_box = corners;
    }
    m_ready = true;
    return true;
}

CShpFilterTest::Place CShpFilterTest::placeInFilter(double x, double y) const {
    if (x < m_minX || x > m_maxX || y < m_minY || y > m_maxY)
        return OUTSIDE;
    bool inside = false;
    for (size_t k = 0; k < m_ringStarts.size(); ++k) {
        const size_t s = m_ringStarts[k];
        const size_t e = k + 1 < m_ringStarts.size() ? m_ringStarts[k + 1] : m_points.size();
        if (!shpCountRing(x, y, m_points.data() + s, e - s, inside))
            return UNSURE;
    }
    return inside ? INSIDE : OUTSIDE;
}

CShpFilterTest::Verdict CShpFilterTest::testBox(int kind, const COruPt* p, size_t n,
                                                const unsigned long* parts,
                                                size_t partCount) const {
    auto strictlyIn = [this](const COruPt& q) {
        return q.x > m_minX && q.x < m_maxX && q.y > m_minY && q.y < m_maxY;
    };
    for (size_t i = 0; i < n; ++i)
        if (strictlyIn(p[i]))
            return PASSES;
    if (kind == 1)
        return FAILS;
    // A segment entering the open box: its open slabs met on [0, 1].
    bool unsure = false;
    auto enters = [&](const COruPt& a, const COruPt& b) {
        double lo = 0.0, hi = 1.0;
        const double d[2] = {b.x - a.x, b.y - a.y};
        const double o[2] = {a.x, a.y};
        const double mn[2] = {m_minX, m_minY}, mx[2] = {m_maxX, m_maxY};
        for (int k = 0; k < 2; ++k) {
            if (d[k] == 0.0) {
                if (!(o[k] > mn[k] && o[k] < mx[k]))
                    return false;
                continue;
            }
            double t0 = (mn[k] - o[k]) / d[k], t1 = (mx[k] - o[k]) / d[k];
            if (t0 > t1)
                std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
        }
        if (hi - lo > kParamMargin)
            return true;
        if (hi - lo > -kParamMargin)
            unsure = true;
        return false;
    };
    for (size_t k = 0; k < partCount; ++k) {
        const size_t s = parts[k];
        const size_t e = k + 1 < partCount ? size_t(parts[k + 1]) : n;
        if (s >= e || e > n)
            continue;
        for (size_t i = s; i + 1 < e; ++i)
            if (enters(p[i], p[i + 1]))
                return PASSES;
        if (kind == 3 && enters(p[e - 1], p[s]))
            return PASSES;
    }
    if (unsure)
        return UNDECIDED;
    if (kind == 2)
        return FAILS;
    // No edge of the area enters the box: the box lies wholly inside the
    // area or wholly outside it.
    switch (shpPlacePoint((m_minX + m_maxX) / 2, (m_minY + m_maxY) / 2, p, n, parts, partCount)) {
    case 1:
        return PASSES;
    case 0:
        return FAILS;
    default:
        return UNDECIDED;
    }
}

CShpFilterTest::Verdict CShpFilterTest::test(int kind, const COruPt* p, size_t n,
                                             const unsigned long* parts, size_t partCount) const {
    if (!m_ready || !p || n == 0 || kind < 1 || kind > 3)
        return UNDECIDED;
    const ShpEnvelope e = shpEnvelopeOf(p, n);
    if (!(e.minX == e.minX) || !(e.minY == e.minY))
        return UNDECIDED;
    const bool apart = e.maxX < m_minX || e.minX > m_maxX || e.maxY < m_minY || e.minY > m_maxY;
    if (m_relation == ORU_RELATION_ENVELOPE_INTERSECTION)
        return apart ? FAILS : PASSES;
    if (apart)
        return FAILS;
    if (!m_area || (kind != 1 && (!parts || partCount == 0)))
        return UNDECIDED;
    static const unsigned long kOnePart = 0;
    if (kind == 1) {
        parts = &kOnePart;
        partCount = 1;
    } else if (!shpPartsHaveExtent(kind, p, n, parts, partCount)) {
        // Rings without area and lines without length are not shapes the
        // geometry library takes as they stand: its own test decides.
        return UNDECIDED;
    }
    if (m_box)
        return testBox(kind, p, n, parts, partCount);

    // A vertex of the record plainly inside the filter's area.
    const size_t edges = m_points.size();
    size_t budget = kProbeBudget / std::max<size_t>(edges, 1) + 1;
    bool allOutside = true;
    for (size_t i = 0; i < n && budget > 0; ++i, --budget) {
        Place place = placeInFilter(p[i].x, p[i].y);
        if (place == INSIDE)
            return PASSES;
        allOutside = allOutside && place == OUTSIDE;
    }
    if (kind == 1)
        return allOutside && budget > 0 ? FAILS : UNDECIDED;
    // A vertex of the filter plainly inside the record's area.
    if (kind == 3) {
        budget = kProbeBudget / std::max<size_t>(n, 1) + 1;
        for (size_t i = 0; i < m_points.size() && budget > 0; ++i, --budget) {
            const COruPt& q = m_points[i];
            if (q.x < e.minX || q.x > e.maxX || q.y < e.minY || q.y > e.maxY)
                continue;
            if (shpPlacePoint(q.x, q.y, p, n, parts, partCount) == 1)
                return PASSES;
        }
    }
    if (!allOutside || n * m_points.size() > 4 * kProbeBudget)
        return UNDECIDED;
    // Every vertex of the record lies outside the filter's area. When no
    // edge of the record comes near an edge of the filter, each ring of
    // either side lies wholly inside or wholly outside the other: the
    // record's rings are all outside, so the interiors meet exactly when a
    // ring of the filter lies inside the record's area.
    for (size_t k = 0; k < partCount; ++k) {
        const size_t s0 = parts[k];
        const size_t s1 = k + 1 < partCount ? size_t(parts[k + 1]) : n;
        if (s0 >= s1 || s1 > n)
            return UNDECIDED;
        const size_t last = kind == 3 ? s1 : s1 - 1;
        for (size_t i = s0; i < last; ++i) {
            const COruPt& a = p[i];
            const COruPt& b = p[i + 1 < s1 ? i + 1 : s0];
            if (std::max(a.x, b.x) < m_minX || std::min(a.x, b.x) > m_maxX ||
                std::max(a.y, b.y) < m_minY || std::min(a.y, b.y) > m_maxY)
                continue;
            for (size_t r = 0; r < m_ringStarts.size(); ++r) {
                const size_t f0 = m_ringStarts[r];
                const size_t f1 =
                    r + 1 < m_ringStarts.size() ? m_ringStarts[r + 1] : m_points.size();
                for (size_t j = f0; j + 1 < f1; ++j)
                    if (shpSegmentsMayMeet(a, b, m_points[j], m_points[j + 1]))
                        return UNDECIDED;
            }
        }
    }
    if (kind == 2)
        return FAILS;
    for (size_t r = 0; r < m_ringStarts.size(); ++r) {
        const COruPt& q = m_points[m_ringStarts[r]];
        switch (shpPlacePoint(q.x, q.y, p, n, parts, partCount)) {
        case 1:
            return PASSES;
        case 0:
            break;
        default:
            return UNDECIDED;
        }
    }
    return FAILS;
}

int CShpFilterTest::relate(IOruFeatureGeometry* shape) const {
    if (!m_prepared || !shape || m_relation != ORU_RELATION_AREA_INTERSECTION)
        return -1;
    if (ConvertToSgShape(shape, m_prepared->record) != 0)
        return -1;
    int32_t meet = 0;
    if (SgPreparedInteriorsMeet(m_prepared->prepared, m_prepared->record, &meet) != SG_SUCCESS)
        return -1;
    return meet ? 1 : 0;
}
