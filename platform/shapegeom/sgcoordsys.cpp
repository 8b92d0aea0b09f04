// Coordinate systems, descriptions, tolerances and value ranges of a
// coordinate reference.
#include "sgrecord.h"

#include <cmath>
#include <cstring>

#include "projeng.h"

// Gives a coordinate reference its horizontal and vertical systems, description, tolerances and z
// and measure grids. The engine's handles live in a SgCoordSysInfo record that several references
// may share, and the record deletes the handles it holds when the last of them lets go. A change
// of system therefore works on a clone: sgCsEdit copies the record, the caller alters the copy,
// and sgCsStore swaps it in. Systems handed to callers are clones too, so no handle ever has two
// owners.
SgCoordSysInfo::~SgCoordSysInfo() {
    if (coordSys)
        pe_coordsys_del(coordSys);
    if (vertCs)
        pe_vertcs_del(vertCs);
}

using namespace sg;

namespace {

// A new shared record: the reference's present one with one change.
std::shared_ptr<SgCoordSysInfo> sgCsEdit(const SgCoordRefRec& ref) {
    auto info = std::make_shared<SgCoordSysInfo>();
    if (ref.sys) {
        info->description = ref.sys->description;
        // The handles are cloned, not copied as pointers, because each record's destructor deletes
        // its own.
        info->coordSys = ref.sys->coordSys ? pe_coordsys_clone(ref.sys->coordSys) : nullptr;
        info->vertCs = ref.sys->vertCs ? pe_vertcs_clone(ref.sys->vertCs) : nullptr;
        info->vertCsId = ref.sys->vertCsId;
        // A null clone of a system that exists is a failed copy. Whichever clone did succeed is
        // deleted along with info as the exception leaves.
        if ((ref.sys->coordSys && !info->coordSys) || (ref.sys->vertCs && !info->vertCs))
            throw std::bad_alloc();
    }
    return info;
}

// The same for a change that hands in a system of its own: when the copy
// fails, that system is deleted before the failure goes on.
std::shared_ptr<SgCoordSysInfo> sgCsEditTaking(const SgCoordRefRec& ref, PE_OBJECT given,
                                               void (*del)(PE_OBJECT)) {
    try {
        return sgCsEdit(ref);
    } catch (...) {
        // given is null when a vertical system is being removed.
        if (given)
            del(given);
        throw;
    }
}

void sgCsStore(SgCoordRefRec& ref, std::shared_ptr<SgCoordSysInfo> info) {
    // A record with nothing in it is dropped, so a reference without systems or text has a null
    // sys. Only this reference's share is released; others keep theirs.
    if (!info->coordSys && !info->vertCs && info->description.empty())
        ref.sys.reset();
    else
        ref.sys = std::move(info);
}

// Takes over cs (a new handle) as the reference's horizontal system.
int sgCsAdopt(SgCoordRefRec& ref, PE_COORDSYS cs, const char* given) {
    char text[PE_TEXT_LEN];
    std::string description;
    // Text supplied by the caller is kept word for word; without it the engine writes the
    // description.
    if (given) {
        description = given;
    } else if (pe_coordsys_to_string(cs, text) > 0) {
        description = text;
    } else {
        pe_coordsys_del(cs);
        return SG_INVALID_COORDSYS_DESC;
    }
    // The length must stay below the maximum so that the text and its terminator fit the buffer
    // SgCoordRefGetDescription fills.
    if (description.size() >= SG_DESCRIPTION_MAX) {
        pe_coordsys_del(cs);
        return SG_INVALID_COORDSYS_DESC;
    }
    // Comes before any change to ref: if the copy fails, cs is deleted and the reference stays as
    // it was.
    auto info = sgCsEditTaking(ref, cs, pe_coordsys_del);
    // This deletes the clone's old system, not the one other references may be sharing.
    if (info->coordSys)
        pe_coordsys_del(info->coordSys);
    info->coordSys = cs;
    info->description = std::move(description);
    // cs is still valid here, since info now owns it. SgCoordRefSetById afterwards puts the code
    // it was asked for in place of this one.
    ref.coordSys = pe_factory_code(cs);
    sgCsStore(ref, std::move(info));
    return SG_SUCCESS;
}

// Removes the horizontal system, its text and its number, and keeps a vertical system if there is
// one.
int sgCsClear(SgCoordRefRec& ref) {
    auto info = sgCsEdit(ref);
    if (info->coordSys)
        pe_coordsys_del(info->coordSys);
    // Must be nulled, or the record's destructor would delete the same handle again.
    info->coordSys = nullptr;
    info->description.clear();
    ref.coordSys = 0;
    sgCsStore(ref, std::move(info));
    return SG_SUCCESS;
}

// Takes over vcs (a new handle, or null to remove) on every path.
int sgCsAdoptVertical(SgCoordRefRec& ref, PE_VERTCS vcs) {
    auto info = sgCsEditTaking(ref, vcs, pe_vertcs_del);
    if (info->vertCs)
        pe_vertcs_del(info->vertCs);
    info->vertCs = vcs;
    // The horizontal system, its description and ref.coordSys are not affected by a vertical
    // change.
    info->vertCsId = vcs ? pe_factory_code(vcs) : 0;
    sgCsStore(ref, std::move(info));
    return SG_SUCCESS;
}

// A copy of one of the reference's systems for the caller (null without one).
int sgCsHandOut(const SgCoordRefRec* ref, struct pe_object* SgCoordSysInfo::*field,
                PE_OBJECT (*clone)(PE_OBJECT), struct pe_object** out) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!out)
        return SG_INVALID_POINTER;
    *out = nullptr;
    // Having no system is a success with a null result; a clone that fails also gives null, but
    // with SG_OUT_OF_MEMORY. A returned clone is the caller's to delete.
    if (!ref->sys || !(ref->sys.get()->*field))
        return SG_SUCCESS;
    *out = clone(ref->sys.get()->*field);
    return *out ? SG_SUCCESS : SG_OUT_OF_MEMORY;
}

// Zero is a valid tolerance, unlike zero units.
bool sgCsTolOk(double t) {
    return std::isfinite(t) && t >= 0.0;
}

int sgCsGetTol(const SgCoordRefRec* ref, double value, double* out) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!out)
        return SG_INVALID_POINTER;
    // One flag covers all three tolerances. While it is set each reads as 0.0 with
    // SG_NO_CLUSTER_TOLERANCE, whatever its field holds.
    const bool set = (ref->flags & SG_COORDREF_NO_CLUSTER_TOL) == 0;
    *out = set ? value : 0.0;
    return set ? SG_SUCCESS : SG_NO_CLUSTER_TOLERANCE;
}

int sgCsSetTol(SgCoordRefRec* ref, double tol, double SgCoordRefRec::*field) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!sgCsTolOk(tol))
        return SG_INVALID_PARAM_VALUE;
    // The first tolerance set while the flag is on clears the flag for all three, so the others
    // are zeroed lest old values come back. With an old z tolerance of 0.5, setting xy to 0.1
    // leaves 0.1, 0 and 0.
    if ((ref->flags & SG_COORDREF_NO_CLUSTER_TOL) != 0) {
        ref->xyClusterTol = ref->zClusterTol = ref->mClusterTol = 0.0;
        ref->flags &= ~SG_COORDREF_NO_CLUSTER_TOL;
    }
    ref->*field = tol;
    return SG_SUCCESS;
}

// The values a z or measure grid holds.
int sgCsRange(const SgCoordRefRec* ref, double origin, double units, double* lo, double* hi) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!lo || !hi)
        return SG_INVALID_POINTER;
    // With units of 100, a largest stored value of 2147483647 would reach 21474836.47 either side
    // of the origin.
    const double reach = static_cast<double>(maxStored(ref->precision)) / units;
    *lo = origin - reach;
    *hi = origin + reach;
    return SG_SUCCESS;
}

// A grid fitted to [lo, hi] as SgCoordRefSetXYByEnvelope fits one to a side.
int sgCsFit(const SgCoordRefRec* ref, double lo, double hi, double& origin, double& units) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
        return SG_INVALID_PARAM_VALUE;
    double span = hi - lo;
    if (!std::isfinite(span))
        return SG_INVALID_PARAM_VALUE;
    if (span <= 0.0)
        span = std::fmax(1.0, std::fmax(std::fabs(lo), std::fabs(hi)) * 1e-6);
    const double limit = static_cast<double>(maxStored(ref->precision));
    // For 0 to 500 and a limit of 2147483647, the quotient is about 1073742 and the units 10^6;
    // four spans then take 2 * 10^9 steps, just inside the limit.
    double u = std::pow(10.0, std::floor(std::log10(limit / (4.0 * span))));
    if (!std::isfinite(u))
        return SG_INVALID_SYSTEM_UNITS;
    for (int i = 0; i < 8 && 4.0 * span * u > limit; ++i)
        u /= 10.0;
    if (!(std::isfinite(u) && u > 0.0))
        return SG_INVALID_SYSTEM_UNITS;
    // The results are written only once everything has passed.
    origin = lo;
    units = u;
    return SG_SUCCESS;
}

} // namespace

extern "C" {

int SgCoordRefSetById(SG_COORDREF ref, int32_t code) {
    if (int rc = checkCoordRef(ref))
        return rc;
    return guarded([&]() -> int {
        // Zero is an error here; a horizontal system is removed by an empty description or a null
        // object.
        if (code <= 0)
            return SG_INVALID_COORDSYS_ID;
        // Projected systems are tried before geographic ones, so a code known to both would give
        // the projected one.
        PE_COORDSYS cs = pe_factory_projcs(code);
        if (!cs)
            cs = pe_factory_geogcs(code);
        if (!cs)
            return SG_INVALID_COORDSYS_ID;
        int rc = sgCsAdopt(*ref, cs, nullptr);
        // The engine's own code for the new system may differ from the one asked for, and
        // SgCoordRefGetId has to return the latter.
        if (rc == SG_SUCCESS)
            ref->coordSys = code;
        return rc;
    });
}

int SgCoordRefGetId(SG_COORDREF ref, int32_t* code) {
    return SgCoordRefGetCoordSys(ref, code);
}

int SgCoordRefSetByDescription(SG_COORDREF ref, const char* text) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!text)
        return SG_INVALID_POINTER;
    return guarded([&]() -> int {
        // The scan is bounded, so text with no terminator within the maximum is refused without
        // reading further.
        const size_t len = strnlen(text, SG_DESCRIPTION_MAX);
        if (len >= SG_DESCRIPTION_MAX)
            return SG_INVALID_COORDSYS_DESC;
        if (len == 0)
            return sgCsClear(*ref);
        PE_COORDSYS cs = pe_coordsys_from_string(text);
        if (!cs)
            return SG_INVALID_COORDSYS_DESC;
        return sgCsAdopt(*ref, cs, text);
    });
}

int SgCoordRefGetDescription(SG_COORDREF ref, char* description) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!description)
        return SG_INVALID_POINTER;
    description[0] = '\0';
    if (ref->sys) {
        const std::string& d = ref->sys->description;
        // The caller's buffer must hold SG_DESCRIPTION_MAX characters, terminator included.
        const size_t n = d.size() < SG_DESCRIPTION_MAX ? d.size() : SG_DESCRIPTION_MAX - 1;
        std::memcpy(description, d.data(), n);
        description[n] = '\0';
    }
    return SG_SUCCESS;
}

int SgCoordRefSetCoordSysObject(SG_COORDREF ref, struct pe_object* cs) {
    if (int rc = checkCoordRef(ref))
        return rc;
    return guarded([&]() -> int {
        if (!cs)
            return sgCsClear(*ref);
        if (!pe_coordsys_p(cs))
            return SG_INVALID_COORDSYS_DESC;
        // The reference takes a copy, so the caller still owns cs. No text is passed on, and the
        // description comes from the engine.
        PE_COORDSYS copy = pe_coordsys_clone(cs);
        if (!copy)
            return SG_OUT_OF_MEMORY;
        return sgCsAdopt(*ref, copy, nullptr);
    });
}

int SgCoordRefGetCoordSysObject(SG_COORDREF ref, struct pe_object** cs) {
    return sgCsHandOut(ref, &SgCoordSysInfo::coordSys, pe_coordsys_clone, cs);
}

int SgCoordRefSetVertCsById(SG_COORDREF ref, int32_t code) {
    if (int rc = checkCoordRef(ref))
        return rc;
    return guarded([&]() -> int {
        // Zero removes the vertical system, while a negative code is refused below.
        if (code == 0)
            return sgCsAdoptVertical(*ref, nullptr);
        PE_VERTCS v = code > 0 ? pe_factory_vertcs(code) : nullptr;
        if (!v)
            return SG_INVALID_COORDSYS_ID;
        return sgCsAdoptVertical(*ref, v);
    });
}

int SgCoordRefGetVertCsId(SG_COORDREF ref, int32_t* code) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!code)
        return SG_INVALID_POINTER;
    *code = ref->sys ? ref->sys->vertCsId : 0;
    return SG_SUCCESS;
}

int SgCoordRefSetVertCs(SG_COORDREF ref, struct pe_object* vcs) {
    if (int rc = checkCoordRef(ref))
        return rc;
    return guarded([&]() -> int {
        if (!vcs)
            return sgCsAdoptVertical(*ref, nullptr);
        if (!pe_vertcs_p(vcs))
            return SG_INVALID_COORDSYS_DESC;
        PE_VERTCS copy = pe_vertcs_clone(vcs);
        if (!copy)
            return SG_OUT_OF_MEMORY;
        return sgCsAdoptVertical(*ref, copy);
    });
}

int SgCoordRefGetVertCs(SG_COORDREF ref, struct pe_object** vcs) {
    return sgCsHandOut(ref, &SgCoordSysInfo::vertCs, pe_vertcs_clone, vcs);
}

int SgCoordRefSetSrId(SG_COORDREF ref, int32_t srid) {
    return setCoordRefNumber(ref, &SgCoordRefRec::srid, srid);
}

int SgCoordRefGetSrId(SG_COORDREF ref, int32_t* srid) {
    return getCoordRefNumber(ref, &SgCoordRefRec::srid, srid);
}

int SgCoordRefSetXYClusterTol(SG_COORDREF ref, double tolerance) {
    return sgCsSetTol(ref, tolerance, &SgCoordRefRec::xyClusterTol);
}
int SgCoordRefGetXYClusterTol(SG_COORDREF ref, double* tolerance) {
    // The argument is evaluated before sgCsGetTol checks the handle, so a null ref has to be
    // caught here.
    return sgCsGetTol(ref, ref ? ref->xyClusterTol : 0.0, tolerance);
}
int SgCoordRefSetZClusterTol(SG_COORDREF ref, double tolerance) {
    return sgCsSetTol(ref, tolerance, &SgCoordRefRec::zClusterTol);
}
int SgCoordRefGetZClusterTol(SG_COORDREF ref, double* tolerance) {
    return sgCsGetTol(ref, ref ? ref->zClusterTol : 0.0, tolerance);
}
int SgCoordRefSetMClusterTol(SG_COORDREF ref, double tolerance) {
    return sgCsSetTol(ref, tolerance, &SgCoordRefRec::mClusterTol);
}
int SgCoordRefGetMClusterTol(SG_COORDREF ref, double* tolerance) {
    return sgCsGetTol(ref, ref ? ref->mClusterTol : 0.0, tolerance);
}

int SgCoordRefGetFlags(SG_COORDREF ref, int32_t* flags) {
    if (int rc = checkCoordRef(ref))
        return rc;
    if (!flags)
        return SG_INVALID_POINTER;
    *flags = ref->flags;
    return SG_SUCCESS;
}
int SgCoordRefSetFlags(SG_COORDREF ref, int32_t flags) {
    if (int rc = checkCoordRef(ref))
        return rc;
    // Setting the no-tolerance bit this way hides the tolerances without erasing them; clearing it
    // here brings the old values back, whereas setting a tolerance zeroes them.
    ref->flags = flags;
    return SG_SUCCESS;
}

int SgCoordRefGetZRange(SG_COORDREF ref, double* minValue, double* maxValue) {
    return sgCsRange(ref, ref ? ref->falseZ : 0.0, ref ? ref->zUnits : 1.0, minValue, maxValue);
}
int SgCoordRefGetMRange(SG_COORDREF ref, double* minValue, double* maxValue) {
    return sgCsRange(ref, ref ? ref->falseM : 0.0, ref ? ref->mUnits : 1.0, minValue, maxValue);
}

int SgCoordRefSetZByRange(SG_COORDREF ref, double minValue, double maxValue) {
    double origin = 0, units = 1;
    // The fit goes into locals, so a failure leaves the z grid alone. It uses the present
    // precision and is not redone when that changes.
    if (int rc = sgCsFit(ref, minValue, maxValue, origin, units))
        return rc;
    ref->falseZ = origin;
    ref->zUnits = units;
    return SG_SUCCESS;
}
int SgCoordRefSetMByRange(SG_COORDREF ref, double minValue, double maxValue) {
    double origin = 0, units = 1;
    if (int rc = sgCsFit(ref, minValue, maxValue, origin, units))
        return rc;
    ref->falseM = origin;
    ref->mUnits = units;
    return SG_SUCCESS;
}

} // extern "C"
