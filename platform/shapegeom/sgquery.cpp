// Reading shapes part by part, ranges and 3D lengths, distances, relation
// predicates and patterns, symmetric differences, overlays and the pieces
// of measured shapes.
#include "sggeos.h"
#include "sgplain.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace sg;

namespace {

// Answers questions about shapes and builds new shapes from them. Queries on one part resolve it
// to a range of subparts and read the stored vertices. The two-shape predicates rest on the
// relation bits that qRelation fetches, and they answer 0 on failure instead of an error code.
// Operations that make shapes work on fresh records or on the plain form, and fill the caller's
// shapes only once every step has succeeded. Relation patterns are reduced to nine characters,
// which SgCompareCompile stores behind a prefix and SgEvaluateRelation matches against a matrix.
int qRange(const SgShapeRec& s, int32_t part, const std::vector<int64_t>& v, double origin,
           double units, double* lo, double* hi) {
    if (!lo || !hi)
        return SG_INVALID_POINTER;
    int32_t first = 0, end = 0;
    if (int rc = partRange(s, part, first, end))
        return rc;
    // A part without subparts has no vertex to start the minimum and maximum from.
    if (first >= end)
        return SG_INVALID_SHAPE;
    const int32_t a = s.subparts[first], b = s.subpartEnd(end - 1);
    // The comparison runs on the stored integers, so only the two results need converting to plain
    // values.
    int64_t mn = v[a], mx = v[a];
    for (int32_t i = a + 1; i < b; ++i) {
        mn = std::min(mn, v[i]);
        mx = std::max(mx, v[i]);
    }
    *lo = fromStored(mn, origin, units);
    *hi = fromStored(mx, origin, units);
    return SG_SUCCESS;
}

// The relation bits of a against b; false on failure.
bool qRelation(SgShapeRec* a, SgShapeRec* b, int32_t& bits) {
    int32_t matrix[9];
    bits = 0;
    return SgShapeFindRelation(a, b, matrix, &bits) == SG_SUCCESS;
}

// A nil operand satisfies none of the predicates that come through here. Equality and
// disjointness, which can hold for nil shapes, treat them in their own functions.
int qPredicate(SgShapeRec* a, SgShapeRec* b, int32_t bit) {
    if (checkShape(a) || checkShape(b) || a->isNil() || b->isNil())
        return 0;
    int32_t bits = 0;
    return qRelation(a, b, bits) && (bits & bit) != 0;
}

// Parses a relation pattern into nine characters of T, F, *, 0, 1, 2.
bool qParsePattern(const char* text, std::string& out) {
    std::string t;
    for (const char* p = text; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            t.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
    // Blanks are gone and letters are upper case by now, so relate('T*F**F***') loses its keyword
    // here, then its brackets and quotes below, and ends as the nine characters T*F**F***.
    if (t.compare(0, 6, "RELATE") == 0)
        t.erase(0, 6);
    while (!t.empty() && (t.front() == '(' || t.front() == '\'' || t.front() == '"') &&
           (t.back() == ')' || t.back() == '\'' || t.back() == '"')) {
        t.erase(0, 1);
        t.pop_back();
    }
    if (t.size() != 9)
        return false;
    // The copy stopped at the end of the text, so no zero character can get here. strchr would
    // otherwise match its own terminator and accept it.
    for (char c : t)
        if (!std::strchr("TF*012", c))
            return false;
    // Set only after length and characters have passed, so refused text leaves out as it was.
    out = t;
    return true;
}

constexpr char kQCodePrefix[] = "SCL2:";

// The point at fraction t of the way from a (0) to b (1). z and the measure move in the same
// proportion as x and y.
SG_ZPOINT qLerp(const SG_ZPOINT& a, const SG_ZPOINT& b, double t) {
    return SG_ZPOINT{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
                     a.m + t * (b.m - a.m)};
}

} // namespace

extern "C" {

int SgShapeGetNumSubParts(SG_SHAPE shape, int32_t partNum, int32_t* subparts) {
    if (int rc = checkShape(shape))
        return rc;
    if (!subparts)
        return SG_INVALID_POINTER;
    int32_t first = 0, end = 0;
    if (int rc = partRange(*shape, partNum, first, end))
        return rc;
    *subparts = end - first;
    return SG_SUCCESS;
}

int SgShapeGetPoints(SG_SHAPE shape, int32_t partNum, int32_t rotation, int32_t* subpartOffsets,
                     SG_POINT* points, double* z, double* m) {
    if (int rc = checkShape(shape))
        return rc;
    return readPartPoints(*shape, partNum, rotation, subpartOffsets, points, z, m);
}

int SgShapeGet3DLength(SG_SHAPE shape, int32_t partNum, double* length) {
    return partMeasure(shape, partNum, length, [](const SgShapeRec& s, int32_t first, int32_t end) {
        double sum = 0.0;
        // Points have no segments, so their length is 0 and not an error.
        if (s.kind() == SG_SHAPE_POINT)
            return sum;
        // Each subpart is summed from its second vertex on, so no segment bridges the gap between
        // two paths or rings.
        for (int32_t k = first; k < end; ++k)
            for (int32_t i = s.subparts[k] + 1; i < s.subpartEnd(k); ++i) {
                const SG_ZPOINT a = plainPoint(s, i - 1), b = plainPoint(s, i);
                sum += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                 (b.z - a.z) * (b.z - a.z));
            }
        return sum;
    });
}

int SgShapeGetMRange(SG_SHAPE shape, int32_t partNum, double* mmin, double* mmax) {
    if (int rc = checkShape(shape))
        return rc;
    // Tested before the part number, so a shape without measures gives this code even for a part
    // it does not have.
    if (!(shape->flags & kHasM))
        return SG_INVALID_NUM_MEASURES;
    return qRange(*shape, partNum, shape->m, shape->cref.falseM, shape->cref.mUnits, mmin, mmax);
}

int SgShapeGetZRange(SG_SHAPE shape, int32_t partNum, double* zmin, double* zmax) {
    if (int rc = checkShape(shape))
        return rc;
    if (!(shape->flags & kHasZ))
        return SG_INVALID_PARAM_VALUE;
    return qRange(*shape, partNum, shape->z, shape->cref.falseZ, shape->cref.zUnits, zmin, zmax);
}

int SgShapeCalculateDistance(SG_SHAPE a, SG_SHAPE b, double* distance, int32_t insideTest) {
    (void)insideTest;
    if (!distance)
        return SG_INVALID_POINTER;
    if (int rc = checkOperands(a, b))
        return rc;
    // A nil shape has no position, and answering 0 would read as two shapes that touch.
    if (a->isNil() || b->isNil())
        return SG_INVALID_SHAPE;
    return guarded([&]() -> int {
        EnginePair e;
        if (int rc = enginePair(*a, *b, e))
            return rc;
        // GEOS returns 0 on failure and hands the distance back through the pointer. The engine's
        // coordinates count grid steps, so the result is divided by the units: 2500 steps at 1000
        // units give 2.5.
        double d = 0;
        if (!GEOSDistance_r(e.h, e.a, e.b, &d))
            return SG_FAILURE;
        *distance = d / a->cref.xyUnits;
        return SG_SUCCESS;
    });
}

int SgShapeIsSimpleLine(SG_SHAPE shape) {
    // checkShape returns 0 for a usable handle, and it must come first because kind() reads the
    // record.
    return !checkShape(shape) && shape->kind() == SG_SHAPE_SIMPLE_LINE;
}

int SgShapeIsEqual(SG_SHAPE a, SG_SHAPE b) {
    if (checkShape(a) || checkShape(b))
        return 0;
    // Two nil shapes are equal, and a nil shape equals nothing else.
    if (a->isNil() || b->isNil())
        return a->isNil() && b->isNil();
    // A line and a simple line may still be equal, as both count as lines. Other differing kinds
    // are settled here without computing the relation.
    if (a->kind() != b->kind() && !(SgShapeIsLine(a) && SgShapeIsLine(b)))
        return 0;
    int32_t bits = 0;
    return qRelation(a, b, bits) && (bits & SG_REL_EQUAL) != 0;
}

int SgShapeIsContaining(SG_SHAPE a, SG_SHAPE b) {
    return qPredicate(a, b, SG_REL_CONTAINS);
}
int SgShapeIsCrossing(SG_SHAPE a, SG_SHAPE b) {
    return qPredicate(a, b, SG_REL_CROSS);
}
int SgShapeIsDisjoint(SG_SHAPE a, SG_SHAPE b) {
    if (checkShape(a) || checkShape(b))
        return 0;
    // A nil shape has no point to share, so it is disjoint from every shape, itself included.
    if (a->isNil() || b->isNil())
        return 1;
    int32_t bits = 0;
    // A failed relation gives 0 as well, so a 0 from here does not prove that the shapes meet.
    return qRelation(a, b, bits) && (bits & SG_REL_DISJOINT) != 0;
}
int SgShapeIsOverlapping(SG_SHAPE a, SG_SHAPE b) {
    return qPredicate(a, b, SG_REL_OVERLAP);
}
int SgShapeIsTouching(SG_SHAPE a, SG_SHAPE b) {
    return qPredicate(a, b, SG_REL_TOUCH);
}
int SgShapeIsWithin(SG_SHAPE a, SG_SHAPE b) {
    return qPredicate(a, b, SG_REL_WITHIN);
}

int SgShapeSymmetricalDifference(SG_SHAPE a, SG_SHAPE b, SG_SHAPE result) {
    if (int rc = checkShape(a))
        return rc;
    if (int rc = checkShape(b))
        return rc;
    if (int rc = checkWritable(result))
        return rc;
    return guarded([&]() -> int {
        // The result is the union of a without b and b without a. The steps write to fresh records
        // and result is filled last, so it may be a or b itself and stays unchanged when a step
        // returns an error.
        SgShapeRec ab = freshOn(a->cref), ba = freshOn(a->cref), out = freshOn(a->cref);
        if (int rc = SgShapeDifference(a, b, &ab))
            return rc;
        if (int rc = SgShapeDifference(b, a, &ba))
            return rc;
        ba.cref = a->cref; // b's grid equals a's (checked by the difference)
        if (int rc = SgShapeUnion(&ab, &ba, &out))
            return rc;
        storeInto(out, *result);
        return SG_SUCCESS;
    });
}

int SgShapeOverlay(SG_SHAPE a, SG_SHAPE b, int32_t* commonCount, SG_SHAPE aRest, SG_SHAPE** common,
                   SG_SHAPE bRest) {
    if (!commonCount || !common)
        return SG_INVALID_POINTER;
    *commonCount = 0;
    *common = nullptr;
    if (int rc = checkShape(a))
        return rc;
    if (int rc = checkShape(b))
        return rc;
    if (int rc = checkWritable(aRest))
        return rc;
    if (int rc = checkWritable(bRest))
        return rc;
    return guarded([&]() -> int {
        // Both remainders and the common shapes are worked out before anything is stored. An error
        // from any of the three leaves aRest and bRest as they were, and either may be the same
        // shape as an input.
        SgShapeRec ab = freshOn(a->cref), ba = freshOn(b->cref);
        if (int rc = SgShapeDifference(a, b, &ab))
            return rc;
        if (int rc = SgShapeDifference(b, a, &ba))
            return rc;
        int32_t n = 0;
        SG_SHAPE* arr = nullptr;
        if (int rc = SgShapeIntersect(a, b, &n, &arr))
            return rc;
        storeInto(ab, *aRest);
        storeInto(ba, *bRest);
        *commonCount = n;
        *common = arr;
        return SG_SUCCESS;
    });
}

int SgShapeFindAlong(SG_SHAPE shape, double measure, int32_t* count, SG_SHAPE** shapes) {
    if (!count || !shapes)
        return SG_INVALID_POINTER;
    *count = 0;
    *shapes = nullptr;
    if (int rc = checkShape(shape))
        return rc;
    if (!std::isfinite(measure))
        return SG_INVALID_PARAM_VALUE;
    // A nil shape is let through without measures, since it has no vertices that could lack them.
    if (!shape->isNil() && !(shape->flags & kHasM))
        return SG_INVALID_NUM_MEASURES;
    return guarded([&]() -> int {
        PlainShape p, found;
        plainFromShape(*shape, p);
        found.kind = SG_SHAPE_POINT;
        found.hasZ = p.hasZ;
        found.hasM = true;
        // Keeps a point unless an earlier one lies on the same grid cell, as when a path passes
        // the spot again or a ring closes on its first vertex. Every kept point becomes a part of
        // its own, numbered from 0.
        auto add = [&](const SG_ZPOINT& q) {
            for (const auto& sub : found.subs)
                if (sameVertex(*shape, sub[0], q))
                    return;
            found.subs.push_back({q});
            found.partOf.push_back(static_cast<int32_t>(found.partOf.size()));
        };
        for (const auto& sub : p.subs) {
            // A subpart of one vertex has no segment to interpolate on, so its vertices are
            // compared directly.
            if (sub.size() == 1 || p.kind == SG_SHAPE_POINT) {
                for (const SG_ZPOINT& q : sub)
                    if (q.m == measure)
                        add(q);
                continue;
            }
            for (size_t i = 0; i + 1 < sub.size(); ++i) {
                const SG_ZPOINT& a = sub[i];
                const SG_ZPOINT& b = sub[i + 1];
                // Only the start vertex of each segment is tested, as its end vertex is the start
                // of the next one. On a stretch of constant measure this yields the vertices and
                // not the line between them.
                if (a.m == measure)
                    add(a);
                // Strictly between the end measures, in either direction, so b.m differs from a.m
                // and the division is never by zero. From measure 10 to 20, a measure of 12.5
                // gives t = 0.25.
                if ((a.m < measure && measure < b.m) || (b.m < measure && measure < a.m))
                    add(qLerp(a, b, (measure - a.m) / (b.m - a.m)));
                // The last vertex starts no segment, so it needs a test of its own.
                if (i + 2 == sub.size() && b.m == measure)
                    add(b);
            }
        }
        std::vector<SgShapeRec> made(1, freshOn(shape->cref));
        if (int rc = plainToShape(found, shape->cref, made[0]))
            return rc;
        // When the built shape is nil, count and shapes keep the 0 and null set at the start.
        return handOutShapes(made, count, shapes);
    });
}

int SgShapeFindBetween(SG_SHAPE shape, double from, double to, int32_t* count, SG_SHAPE** shapes) {
    if (!count || !shapes)
        return SG_INVALID_POINTER;
    *count = 0;
    *shapes = nullptr;
    if (int rc = checkShape(shape))
        return rc;
    if (!std::isfinite(from) || !std::isfinite(to))
        return SG_INVALID_PARAM_VALUE;
    if (!shape->isNil() && !(shape->flags & kHasM))
        return SG_INVALID_NUM_MEASURES;
    // The bounds may come in either order.
    const double lo = std::min(from, to), hi = std::max(from, to);
    return guarded([&]() -> int {
        PlainShape p, lines, points;
        plainFromShape(*shape, p);
        lines.kind = SG_SHAPE_LINE;
        points.kind = SG_SHAPE_POINT;
        lines.hasZ = points.hasZ = p.hasZ;
        lines.hasM = points.hasM = true;
        auto inside = [&](double mv) { return mv >= lo && mv <= hi; };
        // Ends a run of consecutive vertices in range. Neighbours on the same grid cell are merged
        // first; two or more vertices left make a line, a single one makes a point, and an empty
        // run adds nothing. The run is emptied for reuse.
        auto flush = [&](std::vector<SG_ZPOINT>& run) {
            std::vector<SG_ZPOINT> tidy;
            for (const SG_ZPOINT& q : run)
                if (tidy.empty() || !sameVertex(*shape, tidy.back(), q))
                    tidy.push_back(q);
            if (tidy.size() >= 2) {
                lines.subs.push_back(tidy);
                lines.partOf.push_back(static_cast<int32_t>(lines.partOf.size()));
            } else if (tidy.size() == 1) {
                points.subs.push_back(tidy);
                points.partOf.push_back(static_cast<int32_t>(points.partOf.size()));
            }
            run.clear();
        };
        for (const auto& sub : p.subs) {
            // Each point goes through flush alone, so it always lands among the points and never
            // joins a line.
            if (p.kind == SG_SHAPE_POINT) {
                for (const SG_ZPOINT& q : sub)
                    if (inside(q.m)) {
                        std::vector<SG_ZPOINT> one{q};
                        flush(one);
                    }
                continue;
            }
            std::vector<SG_ZPOINT> run;
            for (size_t i = 0; i < sub.size(); ++i) {
                const SG_ZPOINT& b = sub[i];
                if (i > 0) {
                    const SG_ZPOINT& a = sub[i - 1];
                    // Where the segment enters or leaves the range.
                    std::vector<double> ts;
                    for (double edge : {lo, hi})
                        if (a.m != b.m) {
                            double t = (edge - a.m) / (b.m - a.m);
                            // Crossings exactly at an end are left out, because that vertex is
                            // itself tested against the range and would otherwise be added twice.
                            if (t > 0 && t < 1)
                                ts.push_back(t);
                        }
                    // Edges are tried low first, but on a falling segment the high one is met
                    // first. From measure 10 to 0 with range 2 to 5 the fractions come as 0.8 and
                    // 0.5 and must be put in order of travel.
                    std::sort(ts.begin(), ts.end());
                    for (double t : ts) {
                        SG_ZPOINT q = qLerp(a, b, t);
                        // The measure just past the crossing tells entering from leaving. From 0
                        // to 10 with range 2 to 5, the point at t = 0.2 has the inside ahead and
                        // opens a run; the one at 0.5 has the outside ahead, closes the run and
                        // flushes it as a line.
                        const double mid = a.m + (t + 1e-9) * (b.m - a.m);
                        if (!run.empty() || inside(mid))
                            run.push_back(q);
                        if (!inside(mid))
                            flush(run);
                    }
                }
                // Both bounds belong to the range. With measures 0, 5, 0 and range 5 to 9 only the
                // middle vertex is in, and its run of one becomes a point.
                if (inside(b.m))
                    run.push_back(b);
                else
                    flush(run);
            }
            // Runs never continue into the next subpart. A ring that is in range at its start but
            // not all the way round gives one run there and another at its end.
            flush(run);
        }
        // The lines come first and the points second, and a nil one is passed over, so the caller
        // gets at most two shapes.
        std::vector<SgShapeRec> made(2, freshOn(shape->cref));
        if (int rc = plainToShape(lines, shape->cref, made[0]))
            return rc;
        if (int rc = plainToShape(points, shape->cref, made[1]))
            return rc;
        return handOutShapes(made, count, shapes);
    });
}

int SgCompareCompile(const char* text, char** code) {
    if (!text || !code)
        return SG_INVALID_POINTER;
    *code = nullptr;
    return guarded([&]() -> int {
        std::string pattern;
        if (!qParsePattern(text, pattern))
            return SG_SCL_SYNTAX_ERROR;
        // Prefix of 5, pattern of 9 and the terminator: 15 bytes.
        const size_t n = std::strlen(kQCodePrefix) + pattern.size() + 1;
        char* c = static_cast<char*>(std::malloc(n));
        if (!c)
            return SG_OUT_OF_MEMORY;
        std::snprintf(c, n, "%s%s", kQCodePrefix, pattern.c_str());
        *code = c;
        return SG_SUCCESS;
    });
}

// Frees nothing: it only reads the prefix, giving 2 for text that starts with it and 0 for other
// text or null. SgEvaluateRelation uses it to tell compiled code from a plain pattern.
int SgCodeRelease(const char* code) {
    if (!code || std::strncmp(code, kQCodePrefix, std::strlen(kQCodePrefix)) != 0)
        return 0;
    return 2;
}

int SgEvaluateRelation(int32_t typeA, int32_t typeB, int32_t mask, const int32_t* matrix,
                       const char* code) {
    (void)typeA;
    (void)typeB;
    (void)mask;
    if (!matrix || !code)
        return SG_INVALID_POINTER;
    // Compiled code, or the pattern text itself (read as the compiler reads it).
    char text[10] = {0};
    const char* pattern = code + std::strlen(kQCodePrefix);
    if (SgCodeRelease(code) != 2) {
        const int rc = guarded([&]() -> int {
            std::string parsed;
            if (!qParsePattern(code, parsed) || parsed.size() != 9)
                return SG_SCL_SYNTAX_ERROR;
            // text starts as ten zeros, so the nine characters copied in stay terminated.
            std::memcpy(text, parsed.data(), 9);
            return SG_SUCCESS;
        });
        if (rc)
            return rc;
        pattern = text;
    }
    // Compiled code skips the parser, so its length is tested here before nine characters are
    // read.
    if (std::strlen(pattern) != 9)
        return SG_SCL_SYNTAX_ERROR;
    for (int i = 0; i < 9; ++i) {
        const int32_t d = matrix[i];
        // Entries run from -1 for an empty intersection to dimension 2. They are checked as they
        // are reached, so a mismatch earlier in the matrix answers 0 before a bad later entry is
        // seen.
        if (d < -1 || d > 2)
            return SG_INVALID_PARAM_VALUE;
        switch (pattern[i]) {
        case '*':
            break;
        case 'T':
            if (d < 0)
                return 0;
            break;
        case 'F':
            if (d >= 0)
                return 0;
            break;
        case '0':
        case '1':
        case '2':
            // A digit asks for exactly that dimension: 1 refuses an entry of 2, which T would
            // accept.
            if (d != pattern[i] - '0')
                return 0;
            break;
        default:
            return SG_SCL_SYNTAX_ERROR;
        }
    }
    return 1;
}

int SgsValueToSystem(double origin, double units, double value, int64_t* stored) {
    if (!stored)
        return SG_INVALID_POINTER;
    // The scale must be a positive finite number before it is used to place the value on the grid.
    if (!std::isfinite(units) || !(units > 0))
        return SG_INVALID_SYSTEM_UNITS;
    if (!toStored(value, origin, units, maxStored(64), *stored))
        return SG_COORD_OUT_OF_BOUNDS;
    return SG_SUCCESS;
}

} // extern "C"
