// Record helpers for the engine: handle tests, copies, room ahead of a
// build, values and rectangles between plane and stored units, the stored
// envelope and the marks of computed values.
#include "sgplain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace sg;

namespace {

// Marks of computed values, kept in the shape's flag word above the
// library's own bits; clearGeometry drops them with the geometry.
constexpr uint32_t kRoExtent = 0x100;
constexpr uint32_t kRoArea = 0x200;
constexpr uint32_t kRoLength = 0x400;

// The limit follows the reference's precision: 2147483647 at 32, otherwise 2^53 - 1. With origin 0
// and 1000 units, 0.0625 scales to 62.5 and is stored as 63. A refused value leaves `out`
// untouched.
int roSnap(const SgCoordRefRec& c, double v, double origin, double units, int64_t& out) {
    return toStored(v, origin, units, maxStored(c.precision), out) ? SG_SUCCESS
                                                                   : SG_COORD_OUT_OF_BOUNDS;
}

} // namespace

extern "C" {

// Origin plus stored over units: origin 100, 1000 units and stored 2500 give 102.5. The reserved
// arguments are ignored.
int SgsValueToPlane(double origin, double units, double reserved1, double reserved2, int64_t stored,
                    double* value) {
    (void)reserved1;
    (void)reserved2;
    if (!value)
        return SG_INVALID_POINTER;
    if (!std::isfinite(units) || !(units > 0))
        return SG_INVALID_SYSTEM_UNITS;
    *value = fromStored(stored, origin, units);
    return SG_SUCCESS;
}

// Low corners are floored and high ones ceiled, so the stored rectangle does not shrink. With
// origin 0 and 10 units, a minx of 1.27 scales to 12.7 and is stored as 12; rounding to the
// nearest would give 13 and cut off the edge.
int SgsEnvelopeToSystem(SG_COORDREF ref, const SG_ENVELOPE* e, int64_t* stored) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!e || !stored)
        return SG_INVALID_POINTER;
    // Written as negated comparisons so that a NaN corner is refused too. A rectangle of zero
    // width or height passes.
    if (!(e->minx <= e->maxx) || !(e->miny <= e->maxy))
        return SG_INVALID_ENVELOPE;
    const SgCoordRefRec& c = *ref;
    const double lim = static_cast<double>(maxStored(c.precision));
    const double v[4] = {
        std::floor((e->minx - c.falseX) * c.xyUnits), std::floor((e->miny - c.falseY) * c.xyUnits),
        std::ceil((e->maxx - c.falseX) * c.xyUnits), std::ceil((e->maxy - c.falseY) * c.xyUnits)};
    // All four values are checked before the first is written, so a refusal leaves `stored` as it
    // was. The check also keeps infinities and oversized values from the integer conversion below,
    // where they would be undefined.
    for (double d : v)
        if (!(std::fabs(d) <= lim))
            return SG_COORD_OUT_OF_BOUNDS;
    for (int i = 0; i < 4; ++i)
        stored[i] = static_cast<int64_t>(v[i]);
    return SG_SUCCESS;
}

// Reads minx, miny, maxx, maxy in the order SgsEnvelopeToSystem writes them. The round trip may
// widen a rectangle: the 1.27 stored as 12 at 10 units comes back as 1.2. The order of the corners
// is not checked here.
int SgsEnvelopeToPlane(SG_COORDREF ref, const int64_t* stored, SG_ENVELOPE* e) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!e || !stored)
        return SG_INVALID_POINTER;
    const SgCoordRefRec& c = *ref;
    e->minx = fromStored(stored[0], c.falseX, c.xyUnits);
    e->miny = fromStored(stored[1], c.falseY, c.xyUnits);
    e->maxx = fromStored(stored[2], c.falseX, c.xyUnits);
    e->maxy = fromStored(stored[3], c.falseY, c.xyUnits);
    return SG_SUCCESS;
}

int SgsSimplePointsToSystem(SG_COORDREF ref, int32_t count, const SG_POINT* points, const double* z,
                            const double* reserved, int64_t* xy, int64_t* zOut, void* reserved2) {
    if (int rc = checkCoordRef(ref))
        return rc;
    // The reserved pointers must be null; they are refused even when count is 0.
    if (count < 0 || reserved || reserved2)
        return SG_INVALID_PARAM_VALUE;
    // With no points the arrays may be null. zOut is needed just when z is given.
    if (count > 0 && (!points || !xy || (z && !zOut)))
        return SG_INVALID_POINTER;
    const SgCoordRefRec& c = *ref;
    // Stops at the first value that does not fit. Points before it are already written, so after
    // an error the output arrays are partly filled.
    for (int32_t i = 0; i < count; ++i) {
        // xy holds 2 * count values, x before y: point 3 goes to places 6 and 7.
        if (int rc = roSnap(c, points[i].x, c.falseX, c.xyUnits, xy[2 * i]))
            return rc;
        if (int rc = roSnap(c, points[i].y, c.falseY, c.xyUnits, xy[2 * i + 1]))
            return rc;
        if (z)
            if (int rc = roSnap(c, z[i], c.falseZ, c.zUnits, zOut[i]))
                return rc;
    }
    return SG_SUCCESS;
}

// For an older peer the grids alone decide, by sameGrid. The result is a yes or no, so a bad
// handle there counts as not equal.
int SgCoordRefIsEqualEx(SG_COORDREF a, SG_COORDREF b, int olderPeer) {
    if (!olderPeer)
        return SgCoordRefIsEqual(a, b);
    if (checkCoordRef(a) || checkCoordRef(b))
        return 0;
    return sameGrid(*a, *b) ? 1 : 0;
}

// The destination comes first here, as in memcpy, while SgCoordRefDuplicate takes the source
// first.
int SgsCoordRefMemcpy(SG_COORDREF to, SG_COORDREF from) {
    return SgCoordRefDuplicate(from, to);
}

// The plane size of one stored unit: 1000 units give 0.001. SgsCalcHalfSU takes this result and
// halves it to 0.0005.
int SgsCalcCRound(double units, double* rounding) {
    if (!rounding)
        return SG_INVALID_POINTER;
    if (!std::isfinite(units) || !(units > 0.0))
        return SG_INVALID_SYSTEM_UNITS;
    *rounding = 1.0 / units;
    return SG_SUCCESS;
}

int SgsCalcHalfSU(double rounding, double* half) {
    if (!half)
        return SG_INVALID_POINTER;
    if (!std::isfinite(rounding) || !(rounding > 0.0))
        return SG_INVALID_SYSTEM_UNITS;
    *half = rounding / 2.0;
    return SG_SUCCESS;
}

int SgsCoordRefIsActive(SG_COORDREF ref) {
    return checkCoordRef(ref) == SG_SUCCESS ? 1 : 0;
}

// A null *shape gets a new record; an existing one is emptied and reused. The variable must
// therefore be set before the call, since a non-null handle has its tag read.
int SgsShapeInit(SG_COORDREF ref, SG_SHAPE* shape) {
    if (!shape)
        return SG_INVALID_POINTER;
    if (ref)
        if (int rc = checkCoordRef(ref))
            return rc;
    if (!*shape)
        return ref ? SgShapeCreate(ref, shape) : SgsShapeSetActive(shape);
    if (int rc = checkShape(*shape))
        return rc;
    SgShapeRec& s = **shape;
    s.clearGeometry();
    // clearGeometry keeps the read-only mark; zeroing the word drops that as well.
    s.flags = 0;
    // Without a reference the shape keeps the one it has. The copy shares the coordinate system
    // text and objects through `sys`.
    if (ref)
        s.cref = *ref;
    return SG_SUCCESS;
}

int SgsShapeSetActive(SG_SHAPE* shape) {
    if (!shape)
        return SG_INVALID_POINTER;
    if (*shape)
        return checkShape(*shape);
    return guarded([&]() -> int {
        SG_COORDREF ref = nullptr;
        if (int rc = SgCoordRefCreate(&ref))
            return rc;
        const int rc = SgShapeCreate(ref, shape);
        // The shape record holds its reference by value, so the temporary one is freed whether or
        // not the shape was made.
        SgCoordRefFree(ref);
        return rc;
    });
}

int SgsShapeIsActive(SG_SHAPE shape) {
    return checkShape(shape) == SG_SUCCESS ? 1 : 0;
}

// Reserves room without changing any size or flag: the shape has as many points after the call as
// before, and withZ does not set kHasZ.
int SgShapeAllocate(SG_SHAPE shape, int32_t points, int32_t withZ, int32_t withM) {
    if (int rc = checkWritable(shape))
        return rc;
    if (points < 0)
        return SG_INVALID_PARAM_VALUE;
    // reserve can throw, and an exception must not leave a C function.
    return guarded([&]() -> int {
        shape->pts.reserve(static_cast<size_t>(points));
        if (withZ)
            shape->z.reserve(static_cast<size_t>(points));
        if (withM)
            shape->m.reserve(static_cast<size_t>(points));
        return SG_SUCCESS;
    });
}

int SgsShapeAllocate(SG_SHAPE shape, int32_t points, int32_t withZ, int32_t withM) {
    return SgShapeAllocate(shape, points, withZ, withM);
}

int SgsShapeMemcpy(SG_SHAPE to, SG_SHAPE from) {
    return SgShapeDuplicate(from, to);
}

int SgShapeIs32bitSafe(SG_SHAPE shape) {
    if (checkShape(shape))
        return 0;
    // The range is symmetric, as in maxStored, so -2147483648 does not fit. An empty shape passes
    // all three loops and gives 1.
    const int64_t lim = INT64_C(2147483647);
    auto fits = [&](int64_t v) { return v >= -lim && v <= lim; };
    for (const SysPoint& p : shape->pts)
        if (!fits(p.x) || !fits(p.y))
            return 0;
    for (int64_t v : shape->z)
        if (!fits(v))
            return 0;
    for (int64_t v : shape->m)
        if (!fits(v))
            return 0;
    return 1;
}

int SgsNvelop(SG_SHAPE shape, int64_t* stored) {
    if (int rc = checkShape(shape))
        return rc;
    if (!stored)
        return SG_INVALID_POINTER;
    // gridBoundsOf reads the first point, so a shape without points has to stop here.
    if (shape->isNil())
        return SG_INVALID_SHAPE;
    gridBoundsOf(*shape, stored[0], stored[1], stored[2], stored[3]);
    shape->flags |= kRoExtent;
    return SG_SUCCESS;
}

int SgsShapeIsExtentFlagSet(SG_SHAPE shape) {
    return !checkShape(shape) && (shape->flags & kRoExtent) != 0;
}

int SgsShapeSetExtentFlag(SG_SHAPE shape, int32_t on) {
    return setShapeMark(shape, kRoExtent, on);
}

int SgsShapeSetAreaFlag(SG_SHAPE shape, int32_t on) {
    return setShapeMark(shape, kRoArea, on);
}

int SgsShapeSetLengthFlag(SG_SHAPE shape, int32_t on) {
    return setShapeMark(shape, kRoLength, on);
}

// Changes the three marks together and leaves the other bits, such as kHasZ, alone.
int SgsShapeSetCalcFlags(SG_SHAPE shape, int32_t on) {
    return setShapeMark(shape, kRoExtent | kRoArea | kRoLength, on);
}

// 0.0 also stands for a failed call; SgShapeGetArea tells the two apart by its code.
double SgsShapeArea(SG_SHAPE shape) {
    double a = 0;
    return SgShapeGetArea(shape, 0, &a) == SG_SUCCESS ? a : 0.0;
}

double SgsShapeLength(SG_SHAPE shape) {
    double l = 0;
    return SgShapeGetLength(shape, 0, &l) == SG_SUCCESS ? l : 0.0;
}

// Low byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0. Returns the place after
// the four bytes so that calls can be chained, and a null passes through the chain.
unsigned char* SgPutInteger(unsigned char* pos, int32_t value) {
    if (!pos)
        return nullptr;
    const auto u = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        *pos++ = static_cast<unsigned char>(u >> (8 * k));
    return pos;
}

unsigned char* SgPutDouble(unsigned char* pos, double value) {
    if (!pos)
        return nullptr;
    // The bits are copied into an integer because shifts do not work on a double; the bytes then
    // go out low first, as in SgPutInteger.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k)
        *pos++ = static_cast<unsigned char>(bits >> (8 * k));
    return pos;
}

} // extern "C"
