// Coordinate references: the integer grid that shapes are stored on.
#include "sgrecord.h"

#include <algorithm>
#include <cmath>

#include "projeng.h"

namespace sg {

// Sets up, fills, compares and frees coordinate references, and gives the rest of the library its
// ring area and grid comparison. A setter checks the handle and then its values before it writes a
// field, so a refused call leaves the reference as it was. The axis setters and getters share two
// helpers that are told by member pointer which fields to use. Fitting a grid to an envelope and
// reporting its reach both depend on the precision held at that moment, so precision has to be set
// before a fit.
__int128 ringArea2(const SysPoint* pts, size_t n) {
    if (n == 0)
        return 0;
    // By trapezoids, one product a side: 2A = -sum dx * (y0 + y1), y taken
    // from the first point's (keeps the factors small), the closing side
    // included (nothing when the ring is closed).
    const int64_t base2 = 2 * pts[0].y;
    // 128 bits, because the product of two coordinate-sized factors can pass 64.
    __int128 sum = 0;
    for (size_t i = 0; i + 1 < n; ++i)
        sum -= static_cast<__int128>(pts[i + 1].x - pts[i].x) * (pts[i].y + pts[i + 1].y - base2);
    // The closing side's y0 + y1 - 2 * y0 shortens to the difference written here. For (0,0),
    // (1,0), (1,1), (0,1) only the third side counts: dx -1 times 2, subtracted, gives 2. Twice
    // the area is thus positive for a counterclockwise ring and negative for a clockwise one.
    sum -= static_cast<__int128>(pts[0].x - pts[n - 1].x) * (pts[n - 1].y - pts[0].y);
    return sum;
}

// Exact comparison of the x/y grid and precision only; z, measure and coordinate system are left
// to the caller.
bool sameGrid(const SgCoordRefRec& a, const SgCoordRefRec& b) {
    return a.falseX == b.falseX && a.falseY == b.falseY && a.xyUnits == b.xyUnits &&
           a.precision == b.precision;
}

} // namespace sg

using namespace sg;

namespace {

// Units are used as a divisor when a grid's reach is worked out, so zero, negative, infinite and
// NaN values are refused.
bool validUnits(double u) {
    return std::isfinite(u) && u > 0.0;
}

// The z and measure axes of a reference: each an origin and units.
using CrAxis = double SgCoordRefRec::*;

int crSetAxis(SG_COORDREF ref, CrAxis originField, CrAxis unitsField, double origin, double units) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!std::isfinite(origin))
        return SG_INVALID_PARAM_VALUE;
    if (!validUnits(units))
        return SG_INVALID_SYSTEM_UNITS;
    // Both values have passed by now, so origin and units change together or not at all.
    ref->*originField = origin;
    ref->*unitsField = units;
    return SG_SUCCESS;
}

int crGetAxis(SG_COORDREF ref, CrAxis originField, CrAxis unitsField, double* origin,
              double* units) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!origin || !units)
        return SG_INVALID_POINTER;
    *origin = ref->*originField;
    *units = ref->*unitsField;
    return SG_SUCCESS;
}

} // namespace

extern "C" {

int SgCoordRefCreate(SG_COORDREF* ref) {
    if (!ref)
        return SG_INVALID_POINTER;
    return guarded([&]() -> int {
        *ref = nullptr;
        // The caller's handle is already null here, so it stays null if the allocation throws.
        auto* r = new SgCoordRefRec();
        r->tag = kCoordRefTag;
        *ref = r;
        return SG_SUCCESS;
    });
}

int SgCoordRefFree(SG_COORDREF ref) {
    if (int rc = checkCoordRef(ref))
        return rc;
    ref->tag = 0;
    delete ref;
    return SG_SUCCESS;
}

// Assigns the whole record, so both references then share one sys record. That holds up because a
// change of system builds a new record and swaps it in, never altering the shared one.
int SgCoordRefDuplicate(SG_COORDREF from, SG_COORDREF to) {
    if (int rc = checkCoordRef(from))
        return rc;
    if (int rc = checkCoordRef(to))
        return rc;
    *to = *from;
    return SG_SUCCESS;
}

// Answers 1 or 0, not a status code, and a bad handle counts as unequal. Tolerances, flags and
// srid are not looked at.
int SgCoordRefIsEqual(SG_COORDREF a, SG_COORDREF b) {
    if (checkCoordRef(a) || checkCoordRef(b))
        return 0;
    if (!(sameGrid(*a, *b) && a->falseZ == b->falseZ && a->zUnits == b->zUnits &&
          a->falseM == b->falseM && a->mUnits == b->mUnits && a->coordSys == b->coordSys))
        return 0;
    // Two references that both carry a system must carry the same one.
    const pe_object* sa = a->sys ? a->sys->coordSys : nullptr;
    const pe_object* sb = b->sys ? b->sys->coordSys : nullptr;
    // The engine is asked only when both sides carry different objects under different
    // descriptions; the same object or the same text already counts as equal. With a system on one
    // side only, the matching coordSys numbers decide.
    if (sa && sb && sa != sb && a->sys->description != b->sys->description)
        return pe_coordsys_eq(const_cast<pe_object*>(sa), const_cast<pe_object*>(sb)) ? 1 : 0;
    return 1;
}

int SgCoordRefIsIdentical(SG_COORDREF a, SG_COORDREF b) {
    if (checkCoordRef(a) || checkCoordRef(b))
        return 0;
    if (a == b)
        return 1;
    // sys is compared by pointer: a duplicate is identical to its source, but two references given
    // the same system in separate calls are not.
    return a->falseX == b->falseX && a->falseY == b->falseY && a->xyUnits == b->xyUnits &&
                   a->falseZ == b->falseZ && a->zUnits == b->zUnits && a->falseM == b->falseM &&
                   a->mUnits == b->mUnits && a->precision == b->precision &&
                   a->coordSys == b->coordSys && a->srid == b->srid &&
                   a->xyClusterTol == b->xyClusterTol && a->zClusterTol == b->zClusterTol &&
                   a->mClusterTol == b->mClusterTol && a->flags == b->flags && a->sys == b->sys
               ? 1
               : 0;
}

int SgCoordRefSetXY(SG_COORDREF ref, double falseX, double falseY, double xyUnits) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!std::isfinite(falseX) || !std::isfinite(falseY))
        return SG_INVALID_PARAM_VALUE;
    if (!validUnits(xyUnits))
        return SG_INVALID_SYSTEM_UNITS;
    ref->falseX = falseX;
    ref->falseY = falseY;
    ref->xyUnits = xyUnits;
    return SG_SUCCESS;
}

int SgCoordRefSetXYByEnvelope(SG_COORDREF ref, const SG_ENVELOPE* rect) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!rect)
        return SG_INVALID_POINTER;
    const SG_ENVELOPE& e = *rect;
    if (!std::isfinite(e.minx) || !std::isfinite(e.miny) || !std::isfinite(e.maxx) ||
        !std::isfinite(e.maxy) || e.minx > e.maxx || e.miny > e.maxy)
        return SG_INVALID_ENVELOPE;
    double span = std::fmax(e.maxx - e.minx, e.maxy - e.miny);
    // Finite corners can still be too far apart: -1e308 to 1e308 overflows to infinity.
    if (!std::isfinite(span))
        return SG_INVALID_ENVELOPE;
    if (span <= 0.0) {
        // A point or a degenerate rectangle: keep a unit square around it, or
        // a relative margin for large coordinates.
        double mag = std::fmax(std::fmax(std::fabs(e.minx), std::fabs(e.maxx)),
                               std::fmax(std::fabs(e.miny), std::fabs(e.maxy)));
        // A point at (30, 40) gets a span of 1; one at (5000000, 0) gets 5.
        span = std::fmax(1.0, mag * 1e-6);
    }
    double limit = static_cast<double>(maxStored(ref->precision));
    // Takes the largest power of ten that keeps four spans within the limit. Were the limit
    // 2147483647 and the span 100, the quotient would be about 5368709, its log10 6.73, and the
    // units 10^6.
    double units = std::pow(10.0, std::floor(std::log10(limit / (4.0 * span))));
    // A span so small that the units overflow cannot be stored on any grid.
    if (!std::isfinite(units))
        return SG_INVALID_SYSTEM_UNITS;
    // Guard against log10 rounding up past the limit.
    for (int i = 0; i < 8 && 4.0 * span * units > limit; ++i)
        units /= 10.0;
    // Catches units of zero: a span so large that 4 * span overflows makes the quotient 0 and the
    // power 0 as well.
    if (!validUnits(units))
        return SG_INVALID_SYSTEM_UNITS;
    // The origin is the envelope's lower corner, not its middle, so the far edge lies at most a
    // quarter of the limit away.
    ref->falseX = e.minx;
    ref->falseY = e.miny;
    ref->xyUnits = units;
    return SG_SUCCESS;
}

int SgCoordRefGetXY(SG_COORDREF ref, double* falseX, double* falseY, double* xyUnits) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!falseX || !falseY || !xyUnits)
        return SG_INVALID_POINTER;
    *falseX = ref->falseX;
    *falseY = ref->falseY;
    *xyUnits = ref->xyUnits;
    return SG_SUCCESS;
}

int SgCoordRefGetXYEnvelope(SG_COORDREF ref, SG_ENVELOPE* extent) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!extent)
        return SG_INVALID_POINTER;
    // The grid reaches equally far on both sides of the origin. After a fit this extent is
    // therefore much wider than the envelope that was given.
    double reach = static_cast<double>(maxStored(ref->precision)) / ref->xyUnits;
    extent->minx = ref->falseX - reach;
    extent->miny = ref->falseY - reach;
    extent->maxx = ref->falseX + reach;
    extent->maxy = ref->falseY + reach;
    return SG_SUCCESS;
}

int SgCoordRefSetZ(SG_COORDREF ref, double falseZ, double zUnits) {
    return crSetAxis(ref, &SgCoordRefRec::falseZ, &SgCoordRefRec::zUnits, falseZ, zUnits);
}

int SgCoordRefGetZ(SG_COORDREF ref, double* falseZ, double* zUnits) {
    return crGetAxis(ref, &SgCoordRefRec::falseZ, &SgCoordRefRec::zUnits, falseZ, zUnits);
}

int SgCoordRefSetM(SG_COORDREF ref, double falseM, double mUnits) {
    return crSetAxis(ref, &SgCoordRefRec::falseM, &SgCoordRefRec::mUnits, falseM, mUnits);
}

int SgCoordRefGetM(SG_COORDREF ref, double* falseM, double* mUnits) {
    return crGetAxis(ref, &SgCoordRefRec::falseM, &SgCoordRefRec::mUnits, falseM, mUnits);
}

int SgCoordRefSetPrecision(SG_COORDREF ref, int32_t precision) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (precision != 32 && precision != 64)
        return SG_INVALID_PRECISION;
    // Units and origins are not refitted, so a change of precision changes the extent the grid
    // covers.
    return setCoordRefNumber(ref, &SgCoordRefRec::precision, precision);
}

int SgCoordRefGetPrecision(SG_COORDREF ref, int32_t* precision) {
    return getCoordRefNumber(ref, &SgCoordRefRec::precision, precision);
}

int SgCoordrefHighBasicCompatible(SG_COORDREF basic, SG_COORDREF high) {
    if (int rc = checkCoordRef(basic))
        return rc;
    if (int rc = checkCoordRef(high))
        return rc;
    if (basic->precision != 32 || high->precision != 64)
        return SG_INVALID_PRECISION;
    // The same system and axes: equal once the grids are set aside.
    SgCoordRefRec same = *high;
    // Overwriting the copy's grid leaves only the coordinate system for SgCoordRefIsEqual to
    // disagree on; high itself is untouched.
    same.falseX = basic->falseX;
    same.falseY = basic->falseY;
    same.xyUnits = basic->xyUnits;
    same.falseZ = basic->falseZ;
    same.zUnits = basic->zUnits;
    same.falseM = basic->falseM;
    same.mUnits = basic->mUnits;
    same.precision = basic->precision;
    if (!SgCoordRefIsEqual(basic, &same))
        return SG_INCOMPATIBLE_COORDREFS;
    // Each axis: high's units a whole multiple of basic's and basic's
    // origin a point of high's grid at or above high's own origin, so that
    // every stored basic value is a stored high value.
    auto nearWhole = [](double v) {
        return std::fabs(v - std::round(v)) <= 1e-6 * std::max(1.0, std::fabs(v));
    };
    auto axis = [&](double bo, double bu, double ho, double hu) {
        const double ratio = hu / bu;
        // The lower bound on the ratio is needed because a tiny ratio such as 1e-7 would pass as
        // near the whole number 0. Basic origin 0 with units 1000 fits high origin -400 with units
        // 10000: the ratio is 10 and the offset 4000000 steps. High units of 2500 give 2.5 and
        // fail.
        return ratio >= 1.0 - 1e-9 && nearWhole(ratio) && bo >= ho && nearWhole((bo - ho) * hu);
    };
    if (!axis(basic->falseX, basic->xyUnits, high->falseX, high->xyUnits) ||
        !axis(basic->falseY, basic->xyUnits, high->falseY, high->xyUnits) ||
        !axis(basic->falseZ, basic->zUnits, high->falseZ, high->zUnits) ||
        !axis(basic->falseM, basic->mUnits, high->falseM, high->mUnits))
        return SG_INCOMPATIBLE_COORDREFS;
    return SG_SUCCESS;
}

int SgCoordRefSetCoordSys(SG_COORDREF ref, int32_t code) {
    return setCoordRefNumber(ref, &SgCoordRefRec::coordSys, code);
}

int SgCoordRefGetCoordSys(SG_COORDREF ref, int32_t* code) {
    return getCoordRefNumber(ref, &SgCoordRefRec::coordSys, code);
}

} // extern "C"
