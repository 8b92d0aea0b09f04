// Point conversions in place and equality.
#include <cmath>
#include <limits>

#include "pe_internal.h"

using namespace projeng;

namespace {

// Runs op over the points in place. A point the engine cannot convert (or
// that comes in as NaN or infinite) becomes (NaN, NaN). Returns the number of
// points converted.
int runInPlace(PJ* op, PJ_DIRECTION dir, int count, double (*points)[2], double* heights) {
    const size_t stride = sizeof(double[2]);
    double* xs = &points[0][0];
    double* ys = &points[0][1];
    proj_errno_reset(op);
    // Points the engine rejects come back as HUGE_VAL; the pass below turns
    // them into NaN, so the call's own status adds nothing.
    proj_trans_generic(op, dir, xs, stride, static_cast<size_t>(count), ys, stride,
                       static_cast<size_t>(count), heights, heights ? sizeof(double) : 0,
                       heights ? static_cast<size_t>(count) : 0, nullptr, 0, 0);
    proj_errno_reset(op);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int converted = 0;
    for (int i = 0; i < count; ++i) {
        double& x = points[i][0];
        double& y = points[i][1];
        if (std::isfinite(x) && std::isfinite(y) && std::fabs(x) != HUGE_VAL) {
            ++converted;
        } else {
            x = nan;
            y = nan;
            if (heights)
                heights[i] = nan;
        }
    }
    return converted;
}

int projected(PE_PROJCS pcs, PJ_DIRECTION dir, int count, double (*points)[2]) {
    if (!pe_projcs_p(pcs) || (!points && count > 0))
        return -1;
    if (count <= 0)
        return 0;
    try {
        ThreadObjects t = threadObjects(pcs);
        if (!t.conversion)
            return -1;
        return runInPlace(t.conversion, dir, count, points, nullptr);
    } catch (...) {
        return -1;
    }
}

int transformed(PE_GEOGTRAN gt, PJ_DIRECTION dir, int count, double (*points)[2], double* heights) {
    if (!isGeogTran(gt) || (!points && count > 0))
        return -1;
    if (count <= 0)
        return 0;
    try {
        ThreadObjects t = threadObjects(gt);
        if (!t.conversion)
            return -1;
        return runInPlace(t.conversion, dir, count, points, heights);
    } catch (...) {
        return -1;
    }
}

int equivalent(const pe_object* a, const pe_object* b, PJ_COMPARISON_CRITERION how) {
    if (a == b)
        return 1;
    if (a->definition == b->definition)
        return 1;
    try {
        // Both objects must live in this thread's context: the first may be
        // evicted while the second is built, so copy it first.
        PJ_CONTEXT* ctx = threadContext();
        ThreadObjects ta = threadObjects(a);
        if (!ta.object)
            return 0;
        PjPtr first(proj_clone(ctx, ta.object));
        ThreadObjects tb = threadObjects(b);
        if (!first || !tb.object)
            return 0;
        return proj_is_equivalent_to_with_ctx(ctx, first.get(), tb.object, how) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace

extern "C" {

int pe_geog_to_proj(PE_PROJCS pcs, int count, double (*points)[2]) {
    return projected(pcs, PJ_FWD, count, points);
}

int pe_proj_to_geog(PE_PROJCS pcs, int count, double (*points)[2]) {
    return projected(pcs, PJ_INV, count, points);
}

int pe_geog1_to_geog2(PE_GEOGTRAN gt, int count, double (*points)[2], double* heights) {
    return transformed(gt, PJ_FWD, count, points, heights);
}

int pe_geog2_to_geog1(PE_GEOGTRAN gt, int count, double (*points)[2], double* heights) {
    return transformed(gt, PJ_INV, count, points, heights);
}

int pe_geogtran_usable(PE_GEOGTRAN gt) {
    if (!isGeogTran(gt))
        return 0;
    try {
        PJ_CONTEXT* ctx = threadContext();
        ThreadObjects t = threadObjects(gt);
        if (!ctx || !t.object)
            return 0;
        return proj_coordoperation_is_instantiable(ctx, t.object) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int pe_coordsys_eq(PE_COORDSYS a, PE_COORDSYS b) {
    if (!isCoordSys(a) || !isCoordSys(b))
        return 0;
    if (a->geographic != b->geographic)
        return 0;
    return equivalent(a, b, PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS);
}

int pe_geogtran_eq(PE_GEOGTRAN a, PE_GEOGTRAN b) {
    if (!isGeogTran(a) || !isGeogTran(b))
        return 0;
    return equivalent(a, b, PJ_COMP_EQUIVALENT);
}

} // extern "C"
