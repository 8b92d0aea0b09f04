// Point conversions in place and equality.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "pe_internal.h"
#include "pe_webmerc.h"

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

// Points into web Mercator (op converts degrees into it): computed here, the
// few the formula leaves to the engine converted by it one by one.
int webMercatorInPlace(PJ* op, int count, double (*points)[2]) {
    int converted = 0;
    for (int i = 0; i < count; ++i) {
        double x, y;
        if (webMercatorForward(points[i][0], points[i][1], x, y)) {
            points[i][0] = x;
            points[i][1] = y;
            ++converted;
        } else {
            converted += runInPlace(op, PJ_FWD, 1, points + i, nullptr);
        }
    }
    return converted;
}

// One forward conversion; false when the engine rejects the point.
bool forwardPoint(PJ* op, double lon, double lat, double& x, double& y) {
    PJ_COORD c = proj_coord(lon, lat, 0, 0);
    c = proj_trans(op, PJ_FWD, c);
    x = c.xy.x;
    y = c.xy.y;
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) != HUGE_VAL &&
           std::fabs(y) != HUGE_VAL;
}

// Solves forward(lon, lat) = (tx, ty) by Newton's method from (lon, lat),
// within lon0 +- half and +- quarter; true with the solution in lon, lat.
bool solveInverse(PJ* op, double tx, double ty, double lon0, double half, double h, double& lon,
                  double& lat) {
    const double quarter = half / 2;
    const double tol = 1e-9 * std::max(1.0, std::max(std::fabs(tx), std::fabs(ty)));
    double fx = 0, fy = 0;
    if (!forwardPoint(op, lon, lat, fx, fy))
        return false;
    fx -= tx;
    fy -= ty;
    // Newton's steps go on while they improve the point (near the poles,
    // where the forward conversion flattens, more than the usual few).
    // Residuals are compared squared.
    double residual = fx * fx + fy * fy;
    const double enough = (tol * 1e-4) * (tol * 1e-4);
    for (int iter = 0; iter < 100 && residual > enough; ++iter) {
        // Jacobian by differences taken toward the inside of the domain.
        const double hl = lon > lon0 ? -h : h;
        const double hp = lat > 0 ? -h : h;
        double xl, yl, xp, yp;
        if (!forwardPoint(op, lon + hl, lat, xl, yl) || !forwardPoint(op, lon, lat + hp, xp, yp))
            break;
        const double a = (xl - tx - fx) / hl, b = (xp - tx - fx) / hp;
        const double c = (yl - ty - fy) / hl, d = (yp - ty - fy) / hp;
        const double det = a * d - b * c;
        if (!(std::fabs(det) > 0) || !std::isfinite(det))
            break;
        const double dl = -(d * fx - b * fy) / det;
        const double dp = -(-c * fx + a * fy) / det;
        bool moved = false;
        for (double step = 1.0; step > 1e-6 && !moved; step *= 0.5) {
            const double nl = std::min(lon0 + half, std::max(lon0 - half, lon + step * dl));
            const double np = std::min(quarter, std::max(-quarter, lat + step * dp));
            double nx, ny;
            if (!forwardPoint(op, nl, np, nx, ny))
                continue;
            nx -= tx;
            ny -= ty;
            const double r = nx * nx + ny * ny;
            if (r < residual) {
                lon = nl;
                lat = np;
                fx = nx;
                fy = ny;
                residual = r;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    return residual <= tol * tol;
}

// Wagner VII on the unit sphere is the equatorial Lambert azimuthal
// equal-area projection of latitudes squeezed (sin psi = sin 65 deg sin phi)
// and longitudes divided by three, stretched along each axis; its inverse is
// closed. The conversion's own scale and offsets (radius, units, false
// origin) are read off the forward conversion, and the fit is trusted only
// where it reproduces the forward conversion at two further points: any
// other projection the engine computes only forward is left to Newton's
// method from the usual start.
class Wagner7Start {
  public:
    Wagner7Start(PJ* op, double lon0, double unit) : m_unit(unit), m_lon0(lon0) {
        const double deg = (M_PI / 180.0) / unit; // a degree in the geographic unit
        double x, y, xe, ye, xn, yn;
        if (!forwardPoint(op, lon0, 0, m_x0, m_y0) ||
            !forwardPoint(op, lon0 + 90 * deg, 0, xe, ye) ||
            !forwardPoint(op, lon0, 45 * deg, xn, yn))
            return;
        double ux, uy;
        unitForward(90 * (M_PI / 180.0), 0, ux, uy);
        m_sx = (xe - m_x0) / ux;
        unitForward(0, 45 * (M_PI / 180.0), ux, uy);
        m_sy = (yn - m_y0) / uy;
        if (!(std::fabs(m_sx) > 0) || !(std::fabs(m_sy) > 0) || !std::isfinite(m_sx + m_sy))
            return;
        const double tol = 1e-9 * std::max(std::fabs(m_sx), std::fabs(m_sy));
        if (std::fabs(ye - m_y0) > tol || std::fabs(xn - m_x0) > tol)
            return;
        for (const double* c : {kCheck[0], kCheck[1]}) {
            if (!forwardPoint(op, lon0 + c[0] * deg, c[1] * deg, x, y))
                return;
            unitForward(c[0] * (M_PI / 180.0), c[1] * (M_PI / 180.0), ux, uy);
            if (std::fabs(m_x0 + m_sx * ux - x) > tol || std::fabs(m_y0 + m_sy * uy - y) > tol)
                return;
        }
        m_ok = true;
    }

    // Whether (lon, lat), found by inverse for (x, y), comes back onto it
    // through the fitted forward formula within a tenth of the distance at
    // which Newton's method stops (1e-13 of the coordinates): the engine's
    // own forward conversion, which agrees with the formula to within about
    // 1e-15, would then find nothing to improve either.
    bool fits(double x, double y, double lon, double lat) const {
        if (!m_ok)
            return false;
        double ux, uy;
        unitForward((lon - m_lon0) * m_unit, lat * m_unit, ux, uy);
        const double dx = m_x0 + m_sx * ux - x, dy = m_y0 + m_sy * uy - y;
        const double close = 1e-14 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)));
        return dx * dx + dy * dy <= close * close;
    }

    // The longitude and latitude (geographic unit) of a projected point;
    // false outside the projection's image or when the fit failed.
    bool inverse(double x, double y, double& lon, double& lat) const {
        if (!m_ok)
            return false;
        const double X = (x - m_x0) / m_sx, Y = (y - m_y0) / m_sy;
        const double rho = std::sqrt(X * X + Y * Y);
        if (!(rho <= 2))
            return false;
        double sinTheta = 0, mu = 0;
        if (rho > 0) {
            const double c = 2 * std::asin(0.5 * rho);
            sinTheta = Y * std::sin(c) / rho;
            mu = std::atan2(X * std::sin(c), rho * std::cos(c));
        }
        const double sinPhi = sinTheta / kSin65;
        if (!(std::fabs(sinPhi) <= 1 + 1e-12) || !(std::fabs(mu) <= M_PI / 3 + 1e-12))
            return false;
        lat = std::asin(std::max(-1.0, std::min(1.0, sinPhi))) / m_unit;
        lon = m_lon0 + 3 * mu / m_unit;
        return true;
    }

  private:
    static constexpr double kSin65 = 0.90630778703664996;
    static constexpr double kCheck[2][2] = {{-130, 61}, {47, -23}}; // degrees from the centre

    // The unit-sphere projection of a longitude from the centre and a
    // latitude (radians).
    static void unitForward(double dlon, double lat, double& x, double& y) {
        const double s = kSin65 * std::sin(lat), ct = std::sqrt(1 - s * s), mu = dlon / 3;
        const double k = std::sqrt(2 / (1 + ct * std::cos(mu)));
        x = k * ct * std::sin(mu);
        y = k * s;
    }

    double m_unit, m_lon0;
    double m_x0 = 0, m_y0 = 0, m_sx = 0, m_sy = 0;
    bool m_ok = false;
};

// The inverse of a projection the engine computes only forward (Wagner VII
// ...): Newton's method on the forward conversion, from the closed inverse
// where one is known (one forward conversion then checks it), else from the
// previous point's solution (the vertices of a feature lie close together),
// else from the centre of the projection. A point that cannot be brought onto
// its target (outside the projection's image) becomes (NaN, NaN).
int inverseByIteration(PJ* op, const pe_object* pcs, int count, double (*points)[2]) {
    double unit = pcs->geogcs && pcs->geogcs->unit ? pcs->geogcs->unit->value : M_PI / 180.0;
    if (!(unit > 0))
        unit = M_PI / 180.0;
    const double half = M_PI / unit; // 180 degrees in the geographic unit
    const double h = 1e-6 * (M_PI / 180.0) / unit;
    const double lon0 = pcs->method.lon0 * (M_PI / 180.0) / unit;
    // The fit is made once per system and thread (five forward conversions).
    struct KeptStart {
        uint64_t serial = 0;
        double lon0 = 0, unit = 0;
        std::unique_ptr<Wagner7Start> start;
    };
    thread_local KeptStart kept;
    if (!kept.start || pcs->serial == 0 || kept.serial != pcs->serial || kept.lon0 != lon0 ||
        kept.unit != unit) {
        kept.start.reset();
        kept.start = std::make_unique<Wagner7Start>(op, lon0, unit);
        kept.serial = pcs->serial;
        kept.lon0 = lon0;
        kept.unit = unit;
    }
    const Wagner7Start& closed = *kept.start;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    proj_errno_reset(op);
    int converted = 0;
    bool havePrevious = false;
    double prevLon = lon0, prevLat = 0;
    for (int i = 0; i < count; ++i) {
        const double tx = points[i][0];
        const double ty = points[i][1];
        points[i][0] = nan;
        points[i][1] = nan;
        if (!std::isfinite(tx) || !std::isfinite(ty))
            continue;
        double lon = prevLon, lat = prevLat;
        bool solved =
            closed.inverse(tx, ty, lon, lat) &&
            (closed.fits(tx, ty, lon, lat) || solveInverse(op, tx, ty, lon0, half, h, lon, lat));
        if (!solved) {
            lon = prevLon;
            lat = prevLat;
            solved = havePrevious && solveInverse(op, tx, ty, lon0, half, h, lon, lat);
        }
        if (!solved) {
            lon = lon0;
            lat = 0;
            solved = solveInverse(op, tx, ty, lon0, half, h, lon, lat);
        }
        if (!solved)
            continue;
        points[i][0] = lon;
        points[i][1] = lat;
        prevLon = lon;
        prevLat = lat;
        havePrevious = true;
        ++converted;
    }
    proj_errno_reset(op);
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
        if (dir == PJ_INV && !t.conversionInverts)
            return inverseByIteration(t.conversion, pcs, count, points);
        if (dir == PJ_FWD && t.conversionWebMercator)
            return webMercatorInPlace(t.conversion, count, points);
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
