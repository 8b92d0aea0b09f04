// Shape life cycle and reading shapes back.
#include "sgrecord.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace sg {

// Derives the entity from the arrays as they stand, so pts and the parts must be filled before the
// call. A kind without points becomes nil whatever was asked; more than one part lays the
// multi-part bit over the kind.
void setEntity(SgShapeRec& s, int kind) {
    if (kind == SG_SHAPE_NIL || s.pts.empty()) {
        s.entity = SG_SHAPE_NIL;
        return;
    }
    s.entity = kind | (s.numParts() > 1 ? SG_SHAPE_MULTI_PART : 0);
}

// Reads one part, or the whole shape for part 0, converting stored integers to the reference's
// coordinates. Each output array may be null and is then skipped; the others need room for the
// points or subparts of the range. The failures all come before the first write, so an error
// leaves the arrays untouched.
int readPartPoints(const SgShapeRec& s, int32_t part, int32_t rotation, int32_t* subpartOffsets,
                   SG_POINT* points, double* z, double* m) {
    if (rotation != SG_ROTATION_DEFAULT && rotation != SG_ROTATION_LEFT_HAND &&
        rotation != SG_ROTATION_RIGHT_HAND)
        return SG_INVALID_PARAM_VALUE;
    // Values the shape does not carry are refused here, since the loop below indexes s.z and s.m
    // without a further test.
    if ((z && !(s.flags & kHasZ)) || (m && !(s.flags & kHasM)))
        return SG_INVALID_PARAM_VALUE;
    int32_t first = 0, end = 0;
    if (int rc = partRange(s, part, first, end))
        return rc;
    // An empty range succeeds with nothing written, and must leave before s.subparts[first] is
    // read.
    if (first >= end)
        return SG_SUCCESS;
    // Default and right-hand rotation both give the stored order; only left-hand turns the points
    // round, and only for areas, as the direction of a line or point set is not a rotation.
    const bool reverse = rotation == SG_ROTATION_LEFT_HAND && s.kind() == SG_SHAPE_AREA;
    const int32_t base = s.subparts[first];
    for (int32_t k = first; k < end; ++k) {
        const int32_t a = s.subparts[k], b = s.subpartEnd(k);
        // Offsets count from the part's own first point: subparts starting at stored points 10 and
        // 15 are reported as 0 and 5.
        if (subpartOffsets)
            subpartOffsets[k - first] = a - base;
        for (int32_t i = a; i < b; ++i) {
            // Mirrors the index within its ring: for a = 4, b = 9, i = 4 reads point 8 and i = 8
            // reads point 4. Rings keep their places, and z and m use the same src, so they stay
            // with their point.
            const int32_t src = reverse ? a + (b - 1 - i) : i;
            if (points) {
                points[i - base].x = fromStored(s.pts[src].x, s.cref.falseX, s.cref.xyUnits);
                points[i - base].y = fromStored(s.pts[src].y, s.cref.falseY, s.cref.xyUnits);
            }
            if (z)
                z[i - base] = fromStored(s.z[src], s.cref.falseZ, s.cref.zUnits);
            if (m)
                m[i - base] = fromStored(s.m[src], s.cref.falseM, s.cref.mUnits);
        }
    }
    return SG_SUCCESS;
}

} // namespace sg

using namespace sg;

namespace {

// Sums the steps between neighbouring points of one subpart. No closing step is added, so a ring's
// full perimeter counts only if its last point repeats the first.
double ringLength(const SgShapeRec& s, int32_t sub) {
    double len = 0.0;
    for (int32_t i = s.subparts[sub] + 1; i < s.subpartEnd(sub); ++i) {
        // Subtracting as integers before the conversion keeps the difference exact where large
        // coordinates would round as doubles. The false origin cancels out, so only the unit scale
        // is left to divide by.
        double dx = static_cast<double>(s.pts[i].x - s.pts[i - 1].x);
        double dy = static_cast<double>(s.pts[i].y - s.pts[i - 1].y);
        len += std::hypot(dx, dy);
    }
    return len / s.cref.xyUnits;
}

} // namespace

namespace {

// The test seam of SgShapeCreate: off unless a test arms it, and then one
// relaxed load on the path.
std::atomic<bool> g_createArmed{false};
// The create call to fail, counted from 1 since arming; 0 while unarmed.
std::atomic<long> g_createNth{0};
std::atomic<long> g_createCalls{0};
std::atomic<long> g_createFailures{0};

bool createFails() {
    if (!g_createArmed.load(std::memory_order_relaxed))
        return false;
    // fetch_add returns the count before this call, hence the + 1. With nth = 3 the first two
    // creates pass, the third fails and the fourth passes again, though the seam stays armed.
    if (g_createCalls.fetch_add(1) + 1 != g_createNth.load())
        return false;
    g_createFailures.fetch_add(1);
    return true;
}

} // namespace

extern "C" {

// On success the caller owns the shape and releases it with SgShapeFree. The output is cleared
// before the reference is checked, so later failures leave null in it.
int SgShapeCreate(SG_COORDREF ref, SG_SHAPE* shape) {
    if (!shape)
        return SG_INVALID_POINTER;
    *shape = nullptr;
    if (int rc = checkCoordRef(ref))
        return rc;
    // Asked after the argument checks, so calls refused for bad arguments do not use up the count.
    if (createFails())
        return SG_OUT_OF_MEMORY;
    return guarded([&]() -> int {
        auto* s = new SgShapeRec();
        s->cref = *ref;
        s->tag = kShapeTag;
        *shape = s;
        return SG_SUCCESS;
    });
}

// Resets the counters between disarming and arming again. An nth of zero or less just leaves the
// seam off.
void SgSetShapeCreateFailure(long nth) {
    g_createArmed.store(false);
    g_createCalls.store(0);
    g_createFailures.store(0);
    g_createNth.store(nth > 0 ? nth : 0);
    g_createArmed.store(nth > 0);
}

long SgShapeCreateFailures(void) {
    return g_createFailures.load();
}

int SgShapeFree(SG_SHAPE shape) {
    if (int rc = checkShape(shape))
        return rc;
    shape->tag = 0;
    delete shape;
    return SG_SUCCESS;
}

// Frees the shapes and then the array itself, which must therefore come from new[]. Null entries
// are skipped.
int SgShapeFreeArray(int32_t count, SG_SHAPE* shapes) {
    if (count < 0)
        return SG_INVALID_PARAM_VALUE;
    if (!shapes)
        return count == 0 ? SG_SUCCESS : SG_INVALID_POINTER;
    int result = SG_SUCCESS;
    for (int32_t i = 0; i < count; ++i) {
        if (!shapes[i])
            continue;
        int rc = SgShapeFree(shapes[i]);
        // Keeps the first error but goes on, so one bad entry does not leave the rest unfreed.
        if (rc && !result)
            result = rc;
    }
    delete[] shapes;
    return result;
}

int SgShapeGetCoordRef(SG_SHAPE shape, SG_COORDREF ref) {
    if (int rc = checkShape(shape))
        return rc;
    if (int rc = checkCoordRef(ref))
        return rc;
    *ref = shape->cref;
    // The assignment replaced the caller's whole record, so the tag is set again to keep ref a
    // valid handle.
    ref->tag = kCoordRefTag;
    return SG_SUCCESS;
}

int SgShapeMakeNil(SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    shape->clearGeometry();
    return SG_SUCCESS;
}

int SgShapeDuplicate(SG_SHAPE from, SG_SHAPE to) {
    if (int rc = checkShape(from))
        return rc;
    if (int rc = checkWritable(to))
        return rc;
    if (from == to)
        return SG_SUCCESS;
    // A shape without parts or points (as a new shape of a reference is)
    // leaves the target its reference, kind and marks, the room of the
    // target's arrays kept: the copy without its arrays' assignments.
    if (from->pts.empty() && from->parts.empty() && from->subparts.empty() && from->z.empty() &&
        from->m.empty()) {
        // Read-only belongs to the target, not to the geometry: a copy of a read-only shape does
        // not become read-only.
        const uint32_t keep = to->flags & kReadOnly;
        to->clearGeometry();
        to->entity = from->entity;
        to->flags = (from->flags & ~kReadOnly) | keep;
        to->cref = from->cref;
        return SG_SUCCESS;
    }
    return guarded([&]() -> int {
        uint32_t keep = to->flags & kReadOnly;
        *to = *from;
        to->flags = (to->flags & ~kReadOnly) | keep;
        return SG_SUCCESS;
    });
}

int SgShapeSetReadOnly(SG_SHAPE shape, int readOnly) {
    return setShapeMark(shape, kReadOnly, readOnly);
}

int SgShapeGetType(SG_SHAPE shape, int32_t* entityType) {
    if (int rc = checkShape(shape))
        return rc;
    if (!entityType)
        return SG_INVALID_POINTER;
    *entityType = shape->entity;
    return SG_SUCCESS;
}

int SgShapeGetNumParts(SG_SHAPE shape, int32_t* parts, int32_t* subparts) {
    if (int rc = checkShape(shape))
        return rc;
    if (!parts && !subparts)
        return SG_INVALID_POINTER;
    if (parts)
        *parts = shape->numParts();
    if (subparts)
        *subparts = shape->numSubparts();
    return SG_SUCCESS;
}

// Parts and subparts count from 1, and 0 means all: part 0 is the whole shape and allows only
// subpart 0, while subpart 0 of a part is that whole part.
int SgShapeGetNumPoints(SG_SHAPE shape, int32_t part, int32_t subpart, int32_t* points) {
    if (int rc = checkShape(shape))
        return rc;
    if (!points)
        return SG_INVALID_POINTER;
    const SgShapeRec& s = *shape;
    if (part == 0) {
        if (subpart != 0)
            return SG_INVALID_PARTNUM;
        *points = s.numPoints();
        return SG_SUCCESS;
    }
    int32_t first = 0, end = 0;
    if (int rc = partRange(s, part, first, end))
        return rc;
    if (subpart < 0 || subpart > end - first)
        return SG_INVALID_PARTNUM;
    if (subpart == 0) {
        *points = s.subpartEnd(end - 1) - s.subparts[first];
    } else {
        // Turns the part's 1-based subpart into an index over the whole shape: with first = 2,
        // subpart 3 is index 4.
        int32_t k = first + subpart - 1;
        *points = s.subpartEnd(k) - s.subparts[k];
    }
    return SG_SUCCESS;
}

int SgShapeGetAllPoints(SG_SHAPE shape, int32_t rotation, int32_t* partOffsets,
                        int32_t* subpartOffsets, SG_POINT* points, double* z, double* m) {
    if (int rc = checkShape(shape))
        return rc;
    if (int rc = readPartPoints(*shape, 0, rotation, subpartOffsets, points, z, m))
        return rc;
    if (partOffsets)
        std::copy(shape->parts.begin(), shape->parts.end(), partOffsets);
    return SG_SUCCESS;
}

// Finds the bounds among the stored integers and converts only the four results. A part's subparts
// lie one after another in pts, so a single pass covers them.
int SgShapeGetExtent(SG_SHAPE shape, int32_t part, SG_ENVELOPE* extent) {
    if (int rc = checkShape(shape))
        return rc;
    if (!extent)
        return SG_INVALID_POINTER;
    const SgShapeRec& s = *shape;
    int32_t first = 0, end = 0;
    if (int rc = partRange(s, part, first, end))
        return rc;
    // Without points there is no extent to report, so this is an error, unlike the empty read in
    // readPartPoints.
    if (first >= end)
        return SG_INVALID_SHAPE;
    int32_t a = s.subparts[first], b = s.subpartEnd(end - 1);
    int64_t x0 = s.pts[a].x, x1 = x0, y0 = s.pts[a].y, y1 = y0;
    for (int32_t i = a + 1; i < b; ++i) {
        x0 = std::min(x0, s.pts[i].x);
        x1 = std::max(x1, s.pts[i].x);
        y0 = std::min(y0, s.pts[i].y);
        y1 = std::max(y1, s.pts[i].y);
    }
    extent->minx = fromStored(x0, s.cref.falseX, s.cref.xyUnits);
    extent->maxx = fromStored(x1, s.cref.falseX, s.cref.xyUnits);
    extent->miny = fromStored(y0, s.cref.falseY, s.cref.xyUnits);
    extent->maxy = fromStored(y1, s.cref.falseY, s.cref.xyUnits);
    return SG_SUCCESS;
}

int SgShapeGetArea(SG_SHAPE shape, int32_t part, double* area) {
    return partMeasure(shape, part, area, [](const SgShapeRec& s, int32_t first, int32_t end) {
        if (s.kind() != SG_SHAPE_AREA)
            return 0.0;
        // Sums in 128-bit integers, so holes cancel against shells without rounding. A 10 by 10
        // shell gives -200 and a 2 by 2 hole +8; -192 becomes 96 stored units, and with xyUnits =
        // 2 the area is 24.
        __int128 sum = 0;
        for (int32_t k = first; k < end; ++k)
            sum += ringArea2(s.pts.data() + s.subparts[k],
                             static_cast<size_t>(s.subpartEnd(k) - s.subparts[k]));
        // Shells are clockwise (negative), holes counter-clockwise: the sum is
        // minus twice the area.
        return -static_cast<double>(sum) / 2.0 / s.cref.xyUnits / s.cref.xyUnits;
    });
}

int SgShapeGetLength(SG_SHAPE shape, int32_t part, double* length) {
    return partMeasure(shape, part, length, [](const SgShapeRec& s, int32_t first, int32_t end) {
        double sum = 0.0;
        // Points measure 0. For an area the rings all add up, holes included, so the result is the
        // full perimeter.
        if (s.kind() != SG_SHAPE_POINT)
            for (int32_t k = first; k < end; ++k)
                sum += ringLength(s, k);
        return sum;
    });
}

// Like the predicates below, answers 0 for an invalid handle too, so 0 alone does not tell "no"
// from "not a shape". The check comes first, so a refused handle is not read.
int SgShapeIsNil(SG_SHAPE shape) {
    return !checkShape(shape) && shape->isNil();
}
int SgShapeIsPoint(SG_SHAPE shape) {
    return !checkShape(shape) && shape->kind() == SG_SHAPE_POINT;
}
int SgShapeIsLine(SG_SHAPE shape) {
    return !checkShape(shape) &&
           (shape->kind() == SG_SHAPE_LINE || shape->kind() == SG_SHAPE_SIMPLE_LINE);
}
int SgShapeIsMultipart(SG_SHAPE shape) {
    // Tests entity rather than kind(), because setEntity stores the multi-part mark as a bit
    // beside the kind.
    return !checkShape(shape) && (shape->entity & SG_SHAPE_MULTI_PART) != 0;
}
int SgShapeIsPolygon(SG_SHAPE shape) {
    return !checkShape(shape) && shape->kind() == SG_SHAPE_AREA;
}
int SgShapeIs3D(SG_SHAPE shape) {
    return !checkShape(shape) && (shape->flags & kHasZ) != 0;
}
int SgShapeIsMeasured(SG_SHAPE shape) {
    return !checkShape(shape) && (shape->flags & kHasM) != 0;
}
int SgShapeIsReadOnly(SG_SHAPE shape) {
    return !checkShape(shape) && (shape->flags & kReadOnly) != 0;
}

} // extern "C"
