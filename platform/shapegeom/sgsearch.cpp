// Search comparisons: one filter shape, prepared once, compared with many
// shapes by search method.
#include "sggeos.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace sg;

struct SgSearchRec {
    uint32_t tag = 0;
    int32_t method = 0;
    SgShapeRec shape;
    PreparedGeometry engine;
    GeomPtr firstPoint; // the filter's first vertex (point-in-polygon)
    GeomPtr innerPoint; // a point of an area filter's interior, once asked
    bool innerTried = false;
    int64_t envelope[4] = {0, 0, 0, 0}; // the filter's, in stored units (not nil)
    bool box = false;                   // the filter is an upright rectangle (its envelope)
    ~SgSearchRec() { tag = 0; }
    // The engine's prepared form of the filter and its first vertex, made
    // on first need: a rectangle answers the common-point methods from its
    // sides and may never need them. SG_ code.
    int ready(GEOSContextHandle_t h) {
        if ((engine.prepared != nullptr && firstPoint) || shape.isNil())
            return SG_SUCCESS;
        if (engine.prepared == nullptr)
            if (int rc = engine.prepare(h, shape))
                return rc;
        firstPoint.reset(GEOSGeom_createPointFromXY_r(h, static_cast<double>(shape.pts[0].x),
                                                      static_cast<double>(shape.pts[0].y)));
        return firstPoint ? SG_SUCCESS : SG_FAILURE;
    }
};

namespace {

constexpr uint32_t kSgSearchTag = 0x53475352; // "SGSR"

// The methods by which a shape relates to the filter when it is the filter
// itself: it shares every point with it and covers it.
bool sgSrSelfRelated(int32_t method) {
    return method == 2 || method == 5 || method == 6 || method == 7 || method == 9 ||
           method == 10 || method == 13 || method == 15;
}

// Whether two shapes are one geometry by their records: the same kind, the
// same parts, subparts and points (z and measures do not relate).
bool sgSrSameRecord(const SgShapeRec& a, const SgShapeRec& b) {
    return a.kind() == b.kind() && a.pts.size() == b.pts.size() && a.parts == b.parts &&
           a.subparts == b.subparts &&
           std::memcmp(a.pts.data(), b.pts.data(), a.pts.size() * sizeof(SysPoint)) == 0;
}

// A point of the area's interior, or null: the engine's point on the
// surface, kept only when it lies in the area (its computed coordinates are
// rounded). -1 for an engine failure.
int sgSrInnerPoint(GEOSContextHandle_t h, const GEOSGeometry* area, GeomPtr& out) {
    out.reset(GEOSPointOnSurface_r(h, area));
    if (!out)
        return -1;
    const char in = GEOSIntersects_r(h, area, out.get());
    if (in == 2)
        return -1;
    if (!in)
        out.reset();
    return 0;
}

// Whether the interiors of an area filter and an area or a line meet,
// decided without the full matrix where a point shows it: a vertex of the
// shape inside the filter's interior (up to 32 spread over the shape), for
// an area a point of the shape inside the filter's interior, or a point of
// the filter's interior inside the area (each point lies in its own area,
// and an area's every point is a limit of its interior points). 1 meet, 0
// undecided, -1 an engine failure.
int sgSrInteriorsShown(GEOSContextHandle_t h, SgSearchRec& f, const SgShapeRec& s,
                       const GEOSGeometry* g) {
    const GEOSPreparedGeometry* p = f.engine.prepared;
    if (const int shown = vertexInPreparedInterior(h, p, s))
        return shown;
    if (s.kind() != SG_SHAPE_AREA)
        return 0;
    GeomPtr inner;
    if (sgSrInnerPoint(h, g, inner) < 0)
        return -1;
    if (inner) {
        const char in = GEOSPreparedContainsProperly_r(h, p, inner.get());
        if (in == 2)
            return -1;
        if (in)
            return 1;
    }
    if (!f.innerTried) {
        f.innerTried = true;
        if (sgSrInnerPoint(h, f.engine.geometry.get(), f.innerPoint) < 0)
            return -1;
    }
    if (f.innerPoint) {
        const char in = GEOSContains_r(h, g, f.innerPoint.get());
        if (in == 2)
            return -1;
        if (in)
            return 1;
    }
    return 0;
}
constexpr size_t kSgPatternLen = 9;

int sgSrDim(const SgShapeRec& s) {
    switch (s.kind()) {
    case SG_SHAPE_POINT:
        return 0;
    case SG_SHAPE_LINE:
    case SG_SHAPE_SIMPLE_LINE:
        return 1;
    case SG_SHAPE_AREA:
        return 2;
    default:
        return -1;
    }
}

// The nine entries of a relation text ("FF2F11212") as dimensions.
bool sgSrMatrix(const char* text, int32_t* m) {
    if (!text || std::strlen(text) != kSgPatternLen)
        return false;
    for (size_t i = 0; i < kSgPatternLen; ++i) {
        const char c = text[i];
        if (c == 'F')
            m[i] = -1;
        else if (c >= '0' && c <= '2')
            m[i] = c - '0';
        else
            return false;
    }
    return true;
}

bool sgSrMatch(const int32_t* m, const char* pattern) {
    for (size_t i = 0; i < kSgPatternLen; ++i) {
        const char p = pattern[i];
        if (p == '*')
            continue;
        if (p == 'T' && m[i] < 0)
            return false;
        if (p == 'F' && m[i] >= 0)
            return false;
        if (p >= '0' && p <= '2' && m[i] != p - '0')
            return false;
    }
    return true;
}

int32_t sgSrBits(const int32_t* m, int da, int db) {
    const int32_t ii = m[0], ib = m[1], ie = m[2], bi = m[3], bb = m[4], be = m[5], ei = m[6],
                  eb = m[7];
    int32_t r = 0;
    const bool meet = ii >= 0 || ib >= 0 || bi >= 0 || bb >= 0;
    r |= meet ? SG_REL_INTERSECT : SG_REL_DISJOINT;
    if (ii >= 0)
        r |= SG_REL_INTERIOR_INTERSECT;
    if (meet && ii < 0)
        r |= SG_REL_TOUCH;
    if (ie < 0 && be < 0)
        r |= SG_REL_COVERED_BY;
    if (ei < 0 && eb < 0)
        r |= SG_REL_COVERS;
    if (ii >= 0 && ie < 0 && be < 0)
        r |= SG_REL_WITHIN;
    if (ii >= 0 && ei < 0 && eb < 0)
        r |= SG_REL_CONTAINS;
    if (ie < 0 && be < 0 && ei < 0 && eb < 0 && meet)
        r |= SG_REL_EQUAL;
    if (da == db && ii >= 0 && ie >= 0 && ei >= 0)
        r |= SG_REL_OVERLAP;
    if (ii >= 0 && ii < (da < db ? db : da) &&
        ((da < db && ie >= 0) || (da > db && ei >= 0) || (da == 1 && db == 1 && ii == 0)))
        r |= SG_REL_CROSS;
    return r;
}

int sgSrCheck(const SgSearchRec* s) {
    return (s && s->tag == kSgSearchTag) ? SG_SUCCESS : SG_INVALID_PARAM_VALUE;
}

// A GEOS predicate answer: 1, 0, or 2 for an engine failure.
int sgSrAnswer(char v) {
    return v == 2 ? SG_FAILURE - 1 : (v ? 1 : 0);
}

// The envelope as an engine geometry in stored units: a rectangle, or the
// segment or point it shrinks to.
GeomPtr sgSrEnvelopeGeometry(GEOSContextHandle_t h, const int64_t* e) {
    const double x0 = static_cast<double>(e[0]), y0 = static_cast<double>(e[1]),
                 x1 = static_cast<double>(e[2]), y1 = static_cast<double>(e[3]);
    if (e[0] == e[2] && e[1] == e[3])
        return GeomPtr(GEOSGeom_createPointFromXY_r(h, x0, y0));
    if (e[0] == e[2] || e[1] == e[3]) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
        if (!seq)
            return nullptr;
        GEOSCoordSeq_setXY_r(h, seq, 0, x0, y0);
        GEOSCoordSeq_setXY_r(h, seq, 1, x1, y1);
        GeomPtr g(GEOSGeom_createLineString_r(h, seq));
        if (!g)
            GEOSCoordSeq_destroy_r(h, seq);
        return g;
    }
    return GeomPtr(GEOSGeom_createRectangle_r(h, x0, y0, x1, y1));
}

// An area of one ring of four distinct corners, each step along x or y:
// the upright rectangle of its envelope.
bool sgSrIsBox(const SgShapeRec& s) {
    if (s.kind() != SG_SHAPE_AREA || s.numParts() != 1 || s.numSubparts() != 1 ||
        s.numPoints() != 5 || s.pts[0] != s.pts[4])
        return false;
    for (int i = 0; i < 4; ++i) {
        const SysPoint &a = s.pts[i], &b = s.pts[i + 1];
        if ((a.x == b.x) == (a.y == b.y))
            return false; // not one step along one axis
    }
    return s.pts[0] != s.pts[2] && s.pts[1] != s.pts[3];
}

using Wide = __int128;

// Whether the segment a-b has a point in the closed box e: their extents
// meet and the box's corners are not all strictly on one side of the line.
bool sgSrSegmentMeetsBox(const SysPoint& a, const SysPoint& b, const int64_t* e) {
    if (std::max(a.x, b.x) < e[0] || std::min(a.x, b.x) > e[2] || std::max(a.y, b.y) < e[1] ||
        std::min(a.y, b.y) > e[3])
        return false;
    const Wide dx = Wide(b.x) - a.x, dy = Wide(b.y) - a.y;
    int below = 0, above = 0;
    for (int k = 0; k < 4; ++k) {
        const Wide cx = Wide(k & 1 ? e[2] : e[0]) - a.x, cy = Wide(k & 2 ? e[3] : e[1]) - a.y;
        const Wide side = dx * cy - dy * cx;
        below += side < 0;
        above += side > 0;
    }
    return below < 4 && above < 4;
}

// The runs of a shape's points (rings, paths or single points): each(at,
// n) for each, at(i) giving its i-th point.
struct SgSrRunsOfShape {
    const SgShapeRec& s;
    template <class Each> bool any(Each each) const {
        for (int32_t r = 0; r < s.numSubparts(); ++r) {
            const int32_t first = s.subparts[r];
            const auto at = [&](int32_t i) -> const SysPoint& { return s.pts[first + i]; };
            if (each(at, s.subpartEnd(r) - first))
                return true;
        }
        return false;
    }
};

// The same of x, y pairs whose runs are parted by separator pairs.
struct SgSrRunsOfPairs {
    const int64_t* xy;
    int32_t count;
    int64_t separator;
    template <class Each> bool any(Each each) const {
        int32_t i = 0;
        while (i < count) {
            int32_t end = i;
            while (end < count && !(xy[2 * end] == separator && xy[2 * end + 1] == separator))
                ++end;
            const int64_t* run = xy + 2 * i;
            const auto at = [run](int32_t k) { return SysPoint{run[2 * k], run[2 * k + 1]}; };
            if (end > i && each(at, end - i))
                return true;
            i = end + 1;
        }
        return false;
    }
};

// Whether a shape of the kind has a point in common with the closed box e.
template <class Runs> bool sgSrRunsMeetBox(int kind, const Runs& runs, const int64_t* e) {
    const bool area = kind == SG_SHAPE_AREA, points = kind == SG_SHAPE_POINT;
    const bool edge = runs.any([&](const auto& at, int32_t n) {
        if (points || n == 1) {
            for (int32_t i = 0; i < n; ++i)
                if (sgSrSegmentMeetsBox(at(i), at(i), e))
                    return true;
            return false;
        }
        for (int32_t i = 1; i < n; ++i)
            if (sgSrSegmentMeetsBox(at(i - 1), at(i), e))
                return true;
        return area && sgSrSegmentMeetsBox(at(n - 1), at(0), e);
    });
    if (edge || !area)
        return edge;
    // No boundary reaches the box: the area holds all of it or none; its
    // corner counted against every ring (even-odd).
    const int64_t px = e[0], py = e[1];
    bool in = false;
    runs.any([&](const auto& at, int32_t n) {
        for (int32_t i = 0, j = n - 1; i < n; j = i++) {
            const SysPoint a = at(i), b = at(j);
            if ((a.y > py) == (b.y > py))
                continue;
            // The crossing's x against px, without division.
            const Wide lhs = (Wide(px) - a.x) * (Wide(b.y) - a.y);
            const Wide rhs = (Wide(b.x) - a.x) * (Wide(py) - a.y);
            if (b.y > a.y ? lhs < rhs : lhs > rhs)
                in = !in;
        }
        return false;
    });
    return in;
}

} // namespace

extern "C" {

int SgsEnvSect(SG_SEARCH search, const int64_t* envelope, int32_t method) {
    if (int rc = sgSrCheck(search))
        return rc;
    if (!envelope)
        return SG_INVALID_POINTER;
    if (method < 0 || method == 14 || method > 16)
        return SG_INVALID_SEARCH_METHOD;
    const int64_t* e = envelope;
    if (e[0] > e[2] || e[1] > e[3])
        return SG_INVALID_ENVELOPE;
    if (method == 16)
        return SG_ENVELOPE_UNDECIDED; // the caller's pattern may ask for anything
    const SgShapeRec& f = search->shape;
    if (f.isNil())
        return SG_ENVELOPE_EXCLUDES;
    const int64_t* fe = search->envelope;
    const bool meet = !(e[0] > fe[2] || e[1] > fe[3] || e[2] < fe[0] || e[3] < fe[1]);
    if (method == 0 || method == 1)
        return meet ? SG_ENVELOPE_PROVES : SG_ENVELOPE_EXCLUDES;
    if (!meet)
        return SG_ENVELOPE_EXCLUDES; // every other method needs a common point
    const bool fInE = e[0] <= fe[0] && e[1] <= fe[1] && fe[2] <= e[2] && fe[3] <= e[3];
    const bool eInF = fe[0] <= e[0] && fe[1] <= e[1] && e[2] <= fe[2] && e[3] <= fe[3];
    switch (method) {
    case 9: // the filter in the shape: the filter's envelope in the shape's
    case 11:
        return fInE ? SG_ENVELOPE_UNDECIDED : SG_ENVELOPE_EXCLUDES;
    case 15: // the same point set has the same envelope
        return fInE && eInF ? SG_ENVELOPE_UNDECIDED : SG_ENVELOPE_EXCLUDES;
    case 13: { // the filter's first vertex must lie in the envelope
        const SysPoint& v = f.pts[0];
        return v.x >= e[0] && v.x <= e[2] && v.y >= e[1] && v.y <= e[3] ? SG_ENVELOPE_UNDECIDED
                                                                        : SG_ENVELOPE_EXCLUDES;
    }
    case 10:
    case 12:
        if (!eInF)
            return SG_ENVELOPE_EXCLUDES;
        break;
    default:
        break;
    }
    if (search->box) {
        // The same answers from the rectangle's sides: the envelope meets
        // it, lies in its interior, or lies in it.
        const bool inside = fe[0] < e[0] && fe[1] < e[1] && e[2] < fe[2] && e[3] < fe[3];
        if (method == 2 || method == 5 || method == 6 || method == 10)
            return eInF ? SG_ENVELOPE_PROVES : SG_ENVELOPE_UNDECIDED;
        if (method == 7 || method == 8 || method == 12)
            return inside ? SG_ENVELOPE_PROVES : SG_ENVELOPE_UNDECIDED;
        return SG_ENVELOPE_UNDECIDED;
    }
    return guarded([&]() -> int {
        GEOSContextHandle_t h = geosContext();
        if (!h)
            return SG_FAILURE - 1;
        GeomPtr box = sgSrEnvelopeGeometry(h, e);
        if (!box || search->ready(h) != SG_SUCCESS)
            return SG_FAILURE - 1;
        const GEOSPreparedGeometry* p = search->engine.prepared;
        // A shape lies within its envelope and reaches each of its sides.
        const char touches = GEOSPreparedIntersects_r(h, p, box.get());
        if (touches == 2)
            return SG_FAILURE - 1;
        if (!touches)
            return SG_ENVELOPE_EXCLUDES;
        // Proofs: the envelope inside the filter's interior holds the shape,
        // its interior and its boundary there; the envelope covered by the
        // filter holds the shape in the filter.
        if (method == 2 || method == 5 || method == 6 || method == 7 || method == 8 ||
            method == 10 || method == 12) {
            const char inside = GEOSPreparedContainsProperly_r(h, p, box.get());
            if (inside == 2)
                return SG_FAILURE - 1;
            if (inside)
                return SG_ENVELOPE_PROVES;
            if (method == 2 || method == 5 || method == 6 || method == 10) {
                const char covered = GEOSPreparedCovers_r(h, p, box.get());
                if (covered == 2)
                    return SG_FAILURE - 1;
                if (covered)
                    return SG_ENVELOPE_PROVES;
            }
        }
        return SG_ENVELOPE_UNDECIDED;
    });
}

int SgSearchCreate(SG_SHAPE filter, int32_t method, SG_SEARCH* search) {
    if (!search)
        return SG_INVALID_POINTER;
    *search = nullptr;
    if (int rc = checkShape(filter))
        return rc;
    if (method < 0 || method == 14 || method > 16)
        return SG_INVALID_SEARCH_METHOD;
    return guarded([&]() -> int {
        GEOSContextHandle_t h = geosContext();
        if (!h)
            return SG_FAILURE;
        std::unique_ptr<SgSearchRec> s(new SgSearchRec());
        s->method = method;
        s->shape = *filter;
        // The copy takes the filter's bounds along (not its engine form).
        s->shape.engine.takeBounds(filter->engine);
        if (!s->shape.isNil()) {
            if (int rc = SgsNvelop(&s->shape, s->envelope))
                return rc;
            s->box = sgSrIsBox(s->shape);
            // Any other filter is prepared now, so that a shape the engine
            // refuses is refused here; but for the same point set, which
            // the envelopes and the records settle for most shapes, it is
            // made when a shape first needs the engine's comparison.
            if (!s->box && method != 15)
                if (int rc = s->ready(h))
                    return rc;
        }
        s->tag = kSgSearchTag;
        *search = s.release();
        return SG_SUCCESS;
    });
}

int SgSearchFree(SG_SEARCH search) {
    if (!search)
        return SG_SUCCESS;
    if (int rc = sgSrCheck(search))
        return rc;
    delete search;
    return SG_SUCCESS;
}

int SgsSrchComp(SG_SEARCH search, SG_SHAPE shape, int32_t method, int32_t* mask, int32_t* matrix,
                int32_t calcMasks) {
    if (int rc = sgSrCheck(search))
        return rc;
    if (int rc = checkShape(shape))
        return rc;
    if (method < 0 || method == 14 || method > 16)
        return SG_INVALID_SEARCH_METHOD;
    if (!sameGrid(search->shape.cref, shape->cref))
        return SG_INCOMPATIBLE_COORDREFS;
    if (search->shape.isNil() || shape->isNil())
        return SG_FAILURE; // nothing relates to an empty shape
    // A shape that is the filter itself (a search by one of the layer's
    // own shapes meets it) shares every point with it and covers it: the
    // methods that ask only that are answered from the records, before
    // either is made into the engine's geometry.
    if (!calcMasks && sgSrSelfRelated(method) && sgSrSameRecord(search->shape, *shape))
        return SG_SUCCESS;
    if (search->box && !calcMasks && (method == 2 || method == 5 || method == 6) &&
        shape->numSubparts() > 0)
        return sgSrRunsMeetBox(shape->kind(), SgSrRunsOfShape{*shape}, search->envelope)
                   ? SG_SUCCESS
                   : SG_FAILURE;
    return guarded([&]() -> int {
        GEOSContextHandle_t h = geosContext();
        if (!h)
            return SG_FAILURE - 1;
        const GEOSGeometry* g = nullptr;
        if (int rc = shapeEngineGeometry(*shape, g))
            return rc;
        if (int rc = search->ready(h))
            return rc == SG_FAILURE ? SG_FAILURE - 1 : rc; // a failure, not "unrelated"
        const GEOSPreparedGeometry* p = search->engine.prepared;
        const GEOSGeometry* f = search->engine.geometry.get();
        int32_t m[9];
        bool haveMatrix = false;
        auto relate = [&]() -> bool {
            if (haveMatrix)
                return true;
            char* text = GEOSRelate_r(h, f, g);
            bool ok = sgSrMatrix(text, m);
            if (text)
                GEOSFree_r(h, text);
            haveMatrix = ok;
            return ok;
        };
        // Shapes apart relate by none of the matrix methods but 16: one
        // indexed test spares the full matrix.
        if (method == 3 || method == 4 || method == 7 || method == 8 || method == 11) {
            const char meet = GEOSPreparedIntersects_r(h, p, g);
            if (meet == 2)
                return SG_FAILURE - 1;
            if (!meet)
                return SG_FAILURE;
        }
        int related = 0;
        switch (method) {
        case 0:
        case 1: {
            // Envelopes only.
            SG_ENVELOPE a, b;
            if (SgShapeGetExtent(&search->shape, 0, &a) || SgShapeGetExtent(shape, 0, &b))
                return SG_FAILURE - 1;
            related = !(a.minx > b.maxx || a.miny > b.maxy || a.maxx < b.minx || a.maxy < b.miny);
            break;
        }
        case 2: // a common point
        case 5: // a common point or crossing lines
        case 6: // an edge touch or interiors meeting
            related = sgSrAnswer(GEOSPreparedIntersects_r(h, p, g));
            break;
        case 3: // interiors crossing in points
            if (!relate())
                return SG_FAILURE - 1;
            related = m[0] == 0;
            break;
        case 4: // a common stretch of line
            if (!relate())
                return SG_FAILURE - 1;
            related = m[0] == 1 || m[1] == 1 || m[3] == 1 || m[4] == 1;
            break;
        case 7: // interiors meeting
            if (!calcMasks && search->shape.kind() == SG_SHAPE_AREA &&
                shape->kind() != SG_SHAPE_POINT) {
                const int shown = sgSrInteriorsShown(h, *search, *shape, g);
                if (shown < 0)
                    return SG_FAILURE - 1;
                if (shown) {
                    related = 1;
                    break;
                }
            }
            if (!relate())
                return SG_FAILURE - 1;
            related = m[0] >= 0;
            break;
        case 8: // interiors meeting, boundaries apart
            if (!relate())
                return SG_FAILURE - 1;
            related = m[0] >= 0 && m[4] < 0;
            break;
        case 9: // the filter inside the shape
            related = sgSrAnswer(GEOSPreparedCoveredBy_r(h, p, g));
            break;
        case 10: // the shape inside the filter
            related = sgSrAnswer(GEOSPreparedCovers_r(h, p, g));
            break;
        case 11: // the filter inside the shape's interior
            if (!relate())
                return SG_FAILURE - 1;
            related = sgSrMatch(m, "TFF*FF***");
            break;
        case 12: // the shape inside the filter's interior
            related = sgSrAnswer(GEOSPreparedContainsProperly_r(h, p, g));
            break;
        case 13: { // the filter's first vertex in or on the shape
            char v = GEOSIntersects_r(h, g, search->firstPoint.get());
            related = sgSrAnswer(v);
            break;
        }
        case 15: // the same point set
            related = sgSrAnswer(GEOSEquals_r(h, f, g));
            break;
        case 16: // decided by the caller from the matrix
            if (!relate())
                return SG_FAILURE - 1;
            related = 1;
            break;
        }
        if (related < 0)
            return related;
        if ((calcMasks || method == 16) && (matrix || mask)) {
            if (!relate())
                return SG_FAILURE - 1;
            if (matrix)
                std::memcpy(matrix, m, sizeof m);
            if (mask && calcMasks)
                *mask = sgSrBits(m, sgSrDim(search->shape), sgSrDim(*shape));
        }
        return related ? SG_SUCCESS : SG_FAILURE;
    });
}

int SgsBoxSrchPoints(SG_SEARCH search, SG_COORDREF ref, int32_t method, int32_t kind, int32_t count,
                     const int64_t* xy, int64_t separator) {
    if (int rc = sgSrCheck(search))
        return rc;
    if (!ref || (count > 0 && !xy))
        return SG_INVALID_POINTER;
    if (!search->box || (method != 2 && method != 5 && method != 6) || count <= 0 ||
        !sameGrid(search->shape.cref, *ref))
        return SG_ENVELOPE_UNDECIDED;
    kind &= ~SG_SHAPE_MULTI_PART;
    if (kind == SG_SHAPE_SIMPLE_LINE)
        kind = SG_SHAPE_LINE;
    if (kind != SG_SHAPE_POINT && kind != SG_SHAPE_LINE && kind != SG_SHAPE_AREA)
        return SG_ENVELOPE_UNDECIDED;
    const SgSrRunsOfPairs runs{xy, count, separator};
    return sgSrRunsMeetBox(kind, runs, search->envelope) ? SG_SUCCESS : SG_FAILURE;
}

} // extern "C"

namespace {

// Whether the stored points of an area of the kind on the grid of ref,
// parted by separator, can be the filter's own record for the method: the
// method one that such a shape answers, the filter an area on that grid,
// the separator off it (on the grid it could be read as a point).
bool sgSrSameAnswerable(const SgSearchRec& search, const SgCoordRefRec& ref, int32_t method,
                        int32_t kind, int64_t separator) {
    const SgShapeRec& f = search.shape;
    if (!sgSrSelfRelated(method) || (kind & ~SG_SHAPE_MULTI_PART) != SG_SHAPE_AREA ||
        f.kind() != SG_SHAPE_AREA || f.isNil() || !sameGrid(f.cref, ref))
        return false;
    const int64_t limit = maxStored(f.cref.precision);
    return separator < -limit || separator > limit;
}

} // namespace

extern "C" {

int SgsSameSrchPoints(SG_SEARCH search, SG_COORDREF ref, int32_t method, int32_t kind,
                      int32_t count, const int64_t* xy, int64_t separator) {
    if (int rc = sgSrCheck(search))
        return rc;
    if (!ref || (count > 0 && !xy))
        return SG_INVALID_POINTER;
    const SgShapeRec& f = search->shape;
    if (count <= 0 || !sgSrSameAnswerable(*search, *ref, method, kind, separator))
        return SG_ENVELOPE_UNDECIDED;
    const int32_t rings = f.numSubparts();
    if (int64_t(count) != int64_t(f.numPoints()) + rings - 1)
        return SG_ENVELOPE_UNDECIDED;
    const int64_t* at = xy;
    for (int32_t r = 0; r < rings; ++r) {
        if (r > 0) {
            if (at[0] != separator || at[1] != separator)
                return SG_ENVELOPE_UNDECIDED;
            at += 2;
        }
        const int32_t first = f.subparts[r], n = f.subpartEnd(r) - first;
        static_assert(sizeof(SysPoint) == 2 * sizeof(int64_t), "points are x, y pairs");
        if (std::memcmp(at, f.pts.data() + first, size_t(n) * sizeof(SysPoint)) != 0)
            return SG_ENVELOPE_UNDECIDED;
        at += 2 * n;
    }
    return SG_SUCCESS;
}

int SgsSelfSrchPoints(SG_SEARCH search, SG_COORDREF ref, int32_t method, int32_t kind,
                      int64_t separator) {
    if (int rc = sgSrCheck(search))
        return rc;
    if (!ref)
        return SG_INVALID_POINTER;
    const SgShapeRec& f = search->shape;
    const int32_t rings = f.numSubparts();
    const int32_t count = f.numPoints() + (rings > 1 ? rings - 1 : 0);
    if (search->box) {
        // A rectangle's few points, asked as a candidate's would be.
        std::vector<int64_t> xy(2 * size_t(count > 0 ? count : 1));
        int64_t* at = xy.data();
        for (int32_t r = 0; r < rings; ++r) {
            if (r > 0) {
                *at++ = separator;
                *at++ = separator;
            }
            for (int32_t i = f.subparts[r]; i < f.subpartEnd(r); ++i) {
                *at++ = f.pts[i].x;
                *at++ = f.pts[i].y;
            }
        }
        const int rc = SgsBoxSrchPoints(search, ref, method, kind, count, xy.data(), separator);
        return rc != SG_ENVELOPE_UNDECIDED
                   ? rc
                   : SgsSameSrchPoints(search, ref, method, kind, count, xy.data(), separator);
    }
    // The rectangle's test leaves any other filter undecided, and the points
    // are the record's own, ring for ring.
    if (count <= 0 || !sgSrSameAnswerable(*search, *ref, method, kind, separator))
        return SG_ENVELOPE_UNDECIDED;
    return SG_SUCCESS;
}

} // extern "C"
