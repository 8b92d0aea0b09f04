// Search comparisons: one filter shape, prepared once, compared with many
// shapes by search method.
#include "sggeos.h"

#include <cstdlib>
#include <cstring>

using namespace sg;

struct SgSearchRec {
    uint32_t tag = 0;
    int32_t method = 0;
    SgShapeRec shape;
    PreparedGeometry engine;
    GeomPtr firstPoint;                 // the filter's first vertex (point-in-polygon)
    int64_t envelope[4] = {0, 0, 0, 0}; // the filter's, in stored units (not nil)
    ~SgSearchRec() { tag = 0; }
};

namespace {

constexpr uint32_t kSgSearchTag = 0x53475352; // "SGSR"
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
    return guarded([&]() -> int {
        GEOSContextHandle_t h = geosContext();
        if (!h)
            return SG_FAILURE - 1;
        GeomPtr box = sgSrEnvelopeGeometry(h, e);
        if (!box)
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
        if (!s->shape.isNil()) {
            if (int rc = s->engine.prepare(h, s->shape))
                return rc;
            if (int rc = SgsNvelop(&s->shape, s->envelope))
                return rc;
            s->firstPoint.reset(GEOSGeom_createPointFromXY_r(
                h, static_cast<double>(s->shape.pts[0].x), static_cast<double>(s->shape.pts[0].y)));
            if (!s->firstPoint)
                return SG_FAILURE;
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
    return guarded([&]() -> int {
        GEOSContextHandle_t h = geosContext();
        if (!h)
            return SG_FAILURE - 1;
        const GEOSGeometry* g = nullptr;
        if (int rc = shapeEngineGeometry(*shape, g))
            return rc;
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

} // extern "C"
