// Coordinate references: the public calls over the shape-geometry library's
// references, and conversions between plane coordinates and system units.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelconn.h"
#include "zelcoordref.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// System units of the engine: whole units from 1 to 2^31 - 1 per coordinate
// unit.
bool crUnitsValid(LFLOAT units) {
    // Both ends pass; NaN and the infinities fail.
    return std::isfinite(units) && units >= 1.0 && units <= 2147483647.0;
}

// Zero from ZES_any_connections is the good answer here, so the test reads the other way round
// from the call's name.
bool crStarted() {
    return ZES_any_connections() == 0;
}

// Callers hand in the library's result as it comes, success included, and return what this
// answers.
int crResult(int library_code) {
    return ZES_map_shape_error_to_client(library_code);
}

// One value onto a grid, as the library snaps it.
bool crToSystem(LFLOAT v, LFLOAT origin, LFLOAT units, ZE_INT64 limit, ZE_INT64& out) {
    // With origin -400 and 1e6 units, 10.5 gives 410500000.
    const double s = (v - origin) * units;
    // Written as a negated comparison so that NaN fails too. It has to come before the rounding,
    // because llround has no defined result for a value beyond 64 bits.
    if (!(std::fabs(s) <= static_cast<double>(limit)))
        return false;
    // To the nearest unit, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    out = std::llround(s);
    return out >= -limit && out <= limit;
}

// The largest magnitude of a system coordinate: 2^31 - 1 on a 32-bit reference, else 2^53 - 1, up
// to which a double holds each whole number exactly. Precision starts at 64, so the wide limit
// applies if the library stores nothing.
ZE_INT64 crLimit(ZE_COORDREF ref) {
    int32_t precision = 64;
    SgCoordRefGetPrecision(ref, &precision);
    return precision == 32 ? INT64_C(2147483647) : INT64_C(9007199254740991);
}

} // namespace

// Fills sys in the order minx, miny, maxx, maxy. Answers a library code, not a client one;
// ZE_ptable_create_API maps it. A failing corner leaves the ones before it already written, and
// min against max is not compared, so a caller that needs an ordered box checks it afterwards.
int ZES_coordref_envelope_to_system(ZE_COORDREF ref, const ZE_ENVELOPE* e, ZE_INT64 sys[4]) {
    double fx = 0, fy = 0, u = 1;
    // The reference is asked first, so its error goes before that of a null pointer.
    if (int rc = SgCoordRefGetXY(ref, &fx, &fy, &u))
        return rc;
    if (e == nullptr || sys == nullptr)
        return SG_INVALID_POINTER;
    const ZE_INT64 limit = crLimit(ref);
    if (!crToSystem(e->minx, fx, u, limit, sys[0]) || !crToSystem(e->miny, fy, u, limit, sys[1]) ||
        !crToSystem(e->maxx, fx, u, limit, sys[2]) || !crToSystem(e->maxy, fy, u, limit, sys[3]))
        return SG_COORD_OUT_OF_BOUNDS;
    return SG_SUCCESS;
}

// The way back: 410500000 on a grid with origin -400 and 1e6 units gives 10.5. What returns is the
// grid point, which may differ from the plane value first converted by up to half a unit.
int ZES_coordref_envelope_to_plane(ZE_COORDREF ref, const ZE_INT64 sys[4], ZE_ENVELOPE* e) {
    double fx = 0, fy = 0, u = 1;
    if (int rc = SgCoordRefGetXY(ref, &fx, &fy, &u))
        return rc;
    if (e == nullptr || sys == nullptr)
        return SG_INVALID_POINTER;
    e->minx = fx + static_cast<double>(sys[0]) / u;
    e->miny = fy + static_cast<double>(sys[1]) / u;
    e->maxx = fx + static_cast<double>(sys[2]) / u;
    e->maxy = fy + static_cast<double>(sys[3]) / u;
    return SG_SUCCESS;
}

// Writes x and y of point i to xy[2i] and xy[2i + 1], so xy needs room for twice count. Answers a
// library code. It stops at the first value off the grid with the earlier points already written,
// so the output is to be used on success alone. A count of zero or less converts nothing and
// succeeds.
int ZES_coordref_points_to_system(ZE_COORDREF ref, LONG count, const ZE_POINT* pts, const LFLOAT* z,
                                  ZE_INT64* xy, ZE_INT64* zs) {
    double fx = 0, fy = 0, u = 1, fz = 0, zu = 1;
    if (int rc = SgCoordRefGetXY(ref, &fx, &fy, &u))
        return rc;
    // The result is not looked at: if nothing is stored, origin 0 and scale 1 stay and a z is
    // merely rounded.
    SgCoordRefGetZ(ref, &fz, &zu);
    // The z output is required just when z values come in.
    if (pts == nullptr || xy == nullptr || (z != nullptr && zs == nullptr))
        return SG_INVALID_POINTER;
    const ZE_INT64 limit = crLimit(ref);
    for (LONG i = 0; i < count; ++i) {
        if (!crToSystem(pts[i].x, fx, u, limit, xy[2 * i]) ||
            !crToSystem(pts[i].y, fy, u, limit, xy[2 * i + 1]))
            return SG_COORD_OUT_OF_BOUNDS;
        if (z != nullptr && !crToSystem(z[i], fz, zu, limit, zs[i]))
            return SG_COORD_OUT_OF_BOUNDS;
    }
    return SG_SUCCESS;
}

// ---- Public calls -----------------------------------------------------------------------

int ZE_coordref_create_API(ZE_COORDREF* coordref) {
    // Refused before the library is called, so the caller's handle stays as it was.
    if (!crStarted())
        return ZE_NOT_STARTED;
    return crResult(SgCoordRefCreate(coordref));
}

int ZE_coordref_free_API(ZE_COORDREF coordref) {
    // The same gate holds for freeing: when it refuses, the reference is still allocated and still
    // the caller's.
    if (!crStarted())
        return ZE_NOT_STARTED;
    // The library's own result, as it stands.
    return SgCoordRefFree(coordref);
}

// tgt_ref comes by value, so it must have been created already; ZE_ptable_create_API makes the
// same pair of calls, create and then duplicate.
int ZE_coordref_duplicate_API(ZE_COORDREF src_ref, ZE_COORDREF tgt_ref) {
    if (!crStarted())
        return ZE_NOT_STARTED;
    return crResult(SgCoordRefDuplicate(src_ref, tgt_ref));
}
// The implementations that pass their arguments to one library call
// unchanged.
#define ZE_CR_CALL(name, params, call)                                                             \
    int name##_API params {                                                                        \
        if (!crStarted())                                                                          \
            return ZE_NOT_STARTED;                                                                 \
        return crResult(call);                                                                     \
    }

// Each line defines the function with _API added to its name. The third argument is pasted into
// the return statement, so the library call runs after the started check and can use the parameter
// names of its own line.
ZE_CR_CALL(ZE_coordref_get_coordsys, (ZE_COORDREF r, pe_object** cs),
           SgCoordRefGetCoordSysObject(r, cs))
ZE_CR_CALL(ZE_coordref_set_coordsys, (ZE_COORDREF r, pe_object* cs),
           SgCoordRefSetCoordSysObject(r, cs))
ZE_CR_CALL(ZE_coordref_get_vertcs, (ZE_COORDREF r, pe_object** vcs), SgCoordRefGetVertCs(r, vcs))
ZE_CR_CALL(ZE_coordref_set_vertcs, (ZE_COORDREF r, pe_object* vcs), SgCoordRefSetVertCs(r, vcs))
ZE_CR_CALL(ZE_coordref_get_id, (ZE_COORDREF r, LONG* id), SgCoordRefGetId(r, id))
ZE_CR_CALL(ZE_coordref_set_by_id, (ZE_COORDREF r, LONG id), SgCoordRefSetById(r, id))
ZE_CR_CALL(ZE_coordref_vertcs_get_id, (ZE_COORDREF r, LONG* id), SgCoordRefGetVertCsId(r, id))
ZE_CR_CALL(ZE_coordref_vertcs_set_by_id, (ZE_COORDREF r, LONG id), SgCoordRefSetVertCsById(r, id))
ZE_CR_CALL(ZE_coordref_get_precision, (ZE_COORDREF r, LONG* p), SgCoordRefGetPrecision(r, p))
ZE_CR_CALL(ZE_coordref_set_precision, (ZE_COORDREF r, LONG p), SgCoordRefSetPrecision(r, p))
ZE_CR_CALL(ZE_coordref_get_srid, (ZE_COORDREF r, LONG* srid), SgCoordRefGetSrId(r, srid))
ZE_CR_CALL(ZE_coordref_get_xy, (ZE_COORDREF r, LFLOAT* fx, LFLOAT* fy, LFLOAT* u),
           SgCoordRefGetXY(r, fx, fy, u))
ZE_CR_CALL(ZE_coordref_get_xy_cluster_tol, (ZE_COORDREF r, LFLOAT* t),
           SgCoordRefGetXYClusterTol(r, t))
ZE_CR_CALL(ZE_coordref_set_xy_cluster_tol, (ZE_COORDREF r, LFLOAT t),
           SgCoordRefSetXYClusterTol(r, t))
ZE_CR_CALL(ZE_coordref_get_z, (ZE_COORDREF r, LFLOAT* fz, LFLOAT* u), SgCoordRefGetZ(r, fz, u))
ZE_CR_CALL(ZE_coordref_get_z_range, (ZE_COORDREF r, LFLOAT* lo, LFLOAT* hi),
           SgCoordRefGetZRange(r, lo, hi))
ZE_CR_CALL(ZE_coordref_set_z_by_range, (ZE_COORDREF r, LFLOAT lo, LFLOAT hi),
           SgCoordRefSetZByRange(r, lo, hi))
ZE_CR_CALL(ZE_coordref_get_z_cluster_tol, (ZE_COORDREF r, LFLOAT* t),
           SgCoordRefGetZClusterTol(r, t))
ZE_CR_CALL(ZE_coordref_set_z_cluster_tol, (ZE_COORDREF r, LFLOAT t), SgCoordRefSetZClusterTol(r, t))
ZE_CR_CALL(ZE_coordref_get_m, (ZE_COORDREF r, LFLOAT* fm, LFLOAT* u), SgCoordRefGetM(r, fm, u))
ZE_CR_CALL(ZE_coordref_get_m_range, (ZE_COORDREF r, LFLOAT* lo, LFLOAT* hi),
           SgCoordRefGetMRange(r, lo, hi))
ZE_CR_CALL(ZE_coordref_set_m_by_range, (ZE_COORDREF r, LFLOAT lo, LFLOAT hi),
           SgCoordRefSetMByRange(r, lo, hi))
ZE_CR_CALL(ZE_coordref_get_m_cluster_tol, (ZE_COORDREF r, LFLOAT* t),
           SgCoordRefGetMClusterTol(r, t))
ZE_CR_CALL(ZE_coordref_set_m_cluster_tol, (ZE_COORDREF r, LFLOAT t), SgCoordRefSetMClusterTol(r, t))

#undef ZE_CR_CALL

// Units outside whole system units are refused before the library sees them.
int ZE_coordref_set_xy_API(ZE_COORDREF r, LFLOAT falsex, LFLOAT falsey, LFLOAT xyunits) {
    if (!crStarted())
        return ZE_NOT_STARTED;
    // Judged before r is looked at: units of 0.5 are refused here even with a bad reference, while
    // 1e6 goes on to the library.
    if (!crUnitsValid(xyunits))
        return ZE_INVALID_SYSTEM_UNITS;
    return crResult(SgCoordRefSetXY(r, falsex, falsey, xyunits));
}

int ZE_coordref_set_z_API(ZE_COORDREF r, LFLOAT falsez, LFLOAT zunits) {
    if (!crStarted())
        return ZE_NOT_STARTED;
    // The range for Z is the one for XY; falsez is left to the library.
    if (!crUnitsValid(zunits))
        return ZE_INVALID_SYSTEM_UNITS;
    return crResult(SgCoordRefSetZ(r, falsez, zunits));
}

int ZE_coordref_set_m_API(ZE_COORDREF r, LFLOAT falsem, LFLOAT munits) {
    if (!crStarted())
        return ZE_NOT_STARTED;
    // A bad M scale leaves the reference's current M grid in place, as the library is not called.
    if (!crUnitsValid(munits))
        return ZE_INVALID_SYSTEM_UNITS;
    return crResult(SgCoordRefSetM(r, falsem, munits));
}

int ZE_coordref_get_xy_envelope_API(ZE_COORDREF r, ZE_ENVELOPE* extent) {
    if (!crStarted())
        return ZE_NOT_STARTED;
    // The library has its own envelope type, so the corners are copied across one by one.
    SG_ENVELOPE e{};
    // Null is passed on as null to let the library name the error. The caller's envelope is
    // written on success alone.
    int rc = SgCoordRefGetXYEnvelope(r, extent != nullptr ? &e : nullptr);
    if (rc == 0)
        *extent = {e.minx, e.miny, e.maxx, e.maxy};
    return crResult(rc);
}

int ZE_coordref_set_xy_by_envelope_API(ZE_COORDREF r, const ZE_ENVELOPE* extent) {
    if (!crStarted())
        return ZE_NOT_STARTED;
    SG_ENVELOPE e{};
    if (extent != nullptr)
        e = {extent->minx, extent->miny, extent->maxx, extent->maxy};
    // Here too a null extent reaches the library as null, not as an envelope of zeros.
    return crResult(SgCoordRefSetXYByEnvelope(r, extent != nullptr ? &e : nullptr));
}
// ---- Descriptions --------------------------------------------------------------------------

int ZE_coordref_get_descriptionW_API(ZE_COORDREF r, WCHAR* description) {
    if (!crStarted())
        return ZE_NOT_STARTED;
    if (description == nullptr)
        return crResult(SG_INVALID_POINTER);
    // Read into a buffer of the library's own maximum first, so a failing call leaves the caller's
    // text untouched.
    char text[SG_DESCRIPTION_MAX];
    int rc = SgCoordRefGetDescription(r, text);
    if (rc == 0)
        ZES_WCharsFromAChars(description, text, -1);
    return crResult(rc);
}
// Goes through the public wide entry, which brings the started check with it. A null description
// is noticed after that call, so an error of the reference is reported ahead of it.
int ZE_coordref_get_description_API(ZE_COORDREF r, CHAR* description) {
    WCHAR wide[ZE_COORDREF_DESCRIPTION_LEN + 8] = {};
    int rc = ZE_coordref_get_descriptionW(r, wide);
    if (rc == 0) {
        if (description == nullptr)
            return ZE_INVALID_POINTER;
        ZES_ACharsFromWChars(description, wide, -1);
    }
    return rc;
}

int ZE_coordref_set_by_descriptionW_API(ZE_COORDREF r, const WCHAR* description) {
    if (description == nullptr)
        return crResult(SgCoordRefSetByDescription(r, nullptr));
    // Only what the reference can hold is narrowed: a longer text is refused
    // by the library as it stands.
    size_t n = 0;
    // Looks at no more than ZE_COORDREF_DESCRIPTION_LEN characters, so a text without a terminator
    // is not read past that.
    while (n < ZE_COORDREF_DESCRIPTION_LEN && description[n] != 0)
        ++n;
    // Reaching the limit means no terminator was found within it. The longest text accepted is one
    // character shorter, which leaves room for the terminator.
    if (n >= ZE_COORDREF_DESCRIPTION_LEN)
        return ZES_map_shape_error_to_client(SG_INVALID_COORDSYS_DESC);
    char narrow[ZE_COORDREF_DESCRIPTION_LEN];
    ZES_ACharsFromWChars(narrow, description, static_cast<int>(n));
    // The conversion is told n characters, so the end is set by hand; n is below the buffer size
    // after the check above.
    narrow[n] = '\0';
    return crResult(SgCoordRefSetByDescription(r, narrow));
}
int ZE_coordref_set_by_description_API(ZE_COORDREF r, const CHAR* description) {
    if (description == nullptr)
        return ZE_coordref_set_by_descriptionW(r, nullptr);
    const size_t n = strnlen(description, ZE_COORDREF_DESCRIPTION_LEN);
    // Same limit and same code as in the wide form, tested before widening so that wide cannot
    // overflow.
    if (n >= ZE_COORDREF_DESCRIPTION_LEN)
        return ZES_map_shape_error_to_client(SG_INVALID_COORDSYS_DESC);
    WCHAR wide[ZE_COORDREF_DESCRIPTION_LEN];
    ZES_WCharsFromAChars(wide, description, static_cast<int>(n));
    wide[n] = 0;
    return ZE_coordref_set_by_descriptionW(r, wide);
}
