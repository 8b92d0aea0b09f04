// Spatial relations: the intersection matrix and the relation bits.
#include "sggeos.h"

#include <cstring>

using namespace sg;

namespace {

// Interior, boundary and exterior, in the order of the matrix text. Rows belong to the first
// operand, columns to the second.
enum { I = 0, B = 1, E = 2 };

// Each cell is the dimension of the intersection, 0 to 2, or -1 for an empty one. at(E, I) reads
// d[6].
struct Matrix {
    int d[9];
    int at(int r, int c) const { return d[r * 3 + c]; }
    bool t(int r, int c) const { return at(r, c) >= 0; }
    bool f(int r, int c) const { return at(r, c) < 0; }
};

int shapeDim(const SgShapeRec& s) {
    if (s.isNil())
        return -1;
    int k = s.kind();
    return k == SG_SHAPE_AREA ? 2 : k == SG_SHAPE_POINT ? 0 : 1;
}

// The relation bits of a matrix for operands of dimensions da and db.
int32_t relationBits(const Matrix& m, int da, int db) {
    int32_t bits = 0;
    // The exterior cells do not count here.
    const bool disjoint = m.f(I, I) && m.f(I, B) && m.f(B, I) && m.f(B, B);
    if (disjoint)
        bits |= SG_REL_DISJOINT;
    else
        bits |= SG_REL_INTERSECT;
    if (m.t(I, I))
        bits |= SG_REL_INTERIOR_INTERSECT;
    // Two points have no boundaries, so they cannot touch.
    if (!disjoint && m.f(I, I) && !(da == 0 && db == 0))
        bits |= SG_REL_TOUCH;
    // A polygon strictly inside another gives 2FF1FF212: II is 2 while IE and BE are empty, so it
    // is within; EI is 2, so it does not contain.
    const bool within = m.t(I, I) && m.f(I, E) && m.f(B, E);
    const bool contains = m.t(I, I) && m.f(E, I) && m.f(E, B);
    if (within)
        bits |= SG_REL_WITHIN;
    if (contains)
        bits |= SG_REL_CONTAINS;
    // Covering does not need the interiors to meet: a polygon covers a line that runs along its
    // boundary but does not contain it.
    if (!disjoint && m.f(E, I) && m.f(E, B))
        bits |= SG_REL_COVERS;
    if (!disjoint && m.f(I, E) && m.f(B, E))
        bits |= SG_REL_COVERED_BY;
    if (da == db && within && contains)
        bits |= SG_REL_EQUAL;
    if (da == db) {
        // Lines overlap when they share a stretch (II is 1); meeting at a point (II is 0) is a
        // cross, below.
        bool ov = (da == 1) ? (m.at(I, I) == 1 && m.t(I, E) && m.t(E, I))
                            : (m.t(I, I) && m.t(I, E) && m.t(E, I));
        if (ov)
            bits |= SG_REL_OVERLAP;
    }
    bool cross = false;
    if (da < db && da >= 0)
        cross = m.t(I, I) && m.t(I, E);
    else if (da > db && db >= 0)
        cross = m.t(I, I) && m.t(E, I);
    else if (da == 1 && db == 1)
        cross = m.at(I, I) == 0;
    if (cross)
        bits |= SG_REL_CROSS;
    return bits;
}

// Takes computed matrices, not patterns: T and * are refused.
int parseMatrix(const char* text, Matrix& m) {
    if (!text || std::strlen(text) != 9)
        return SG_FAILURE;
    for (int i = 0; i < 9; ++i) {
        char c = text[i];
        if (c == 'F')
            m.d[i] = -1;
        else if (c >= '0' && c <= '2')
            m.d[i] = c - '0';
        else
            return SG_FAILURE;
    }
    return SG_SUCCESS;
}

} // namespace

extern "C" int SgShapeFindRelation(SG_SHAPE a, SG_SHAPE b, int32_t* matrix, int32_t* relations) {
    if (!matrix || !relations)
        return SG_INVALID_POINTER;
    if (int rc = checkOperands(a, b))
        return rc;
    return guarded([&]() -> int {
        Matrix m;
        // Two polygons of one ring that do not touch: settled on the grid.
        if (simpleRingsMatrix(*a, *b, m.d)) {
            // This path is for two polygons, hence the dimensions 2 and 2.
            for (int i = 0; i < 9; ++i)
                matrix[i] = m.d[i];
            *relations = relationBits(m, 2, 2);
            return SG_SUCCESS;
        }
        EnginePair e;
        if (int rc = enginePair(*a, *b, e))
            return rc;
        GEOSContextHandle_t h = e.h;
        char* text = GEOSRelate_r(h, e.a, e.b);
        if (!text)
            return SG_FAILURE;
        int rc = parseMatrix(text, m);
        // Freed before rc is looked at, so text that fails to parse is not leaked.
        GEOSFree_r(h, text);
        if (rc)
            return rc;
        for (int i = 0; i < 9; ++i)
            matrix[i] = m.d[i];
        *relations = relationBits(m, shapeDim(*a), shapeDim(*b));
        return SG_SUCCESS;
    });
}
