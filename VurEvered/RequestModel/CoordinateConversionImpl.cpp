/*
 * Reduces a coordinate system to a few cached extents and carries whole rectangles between
 * projected and lat-lon coordinates by sampling points. CProjection computes its extents once, in
 * the constructor; its point conversions go through WGS84 degrees, and CCoordinateConversion
 * chains one projection's inverse with the other's forward step. The extent helpers that need a
 * projection's lat-lon box rebuild it from its centre, width and height, so its longitudes may run
 * past 180 and samples have to be wrapped. projectExtentToLatLon first calls
 * projectExtentFromLatLon to learn which projected points lie in the projection's range. Since
 * samples stand for whole edges, these extents are approximations.
 */
#include "CoordinateConversionImpl.h"

#include <algorithm>
#include <cmath>

#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"
#include "kellutil.h"
#include "rel_compare.h"

namespace {

// Moves v once by `period` into [lo, hi] when it lies outside.
double ccWrapOnce(double v, double lo, double hi, double period) {
    // With -180, 180 and 360, 190 becomes -170, while 180 itself stays. There is a single shift,
    // so 600 becomes 240 and is still outside; callers must pass values less than one period off.
    if (v < lo)
        return v + period;
    if (v > hi)
        return v - period;
    return v;
}

// The envelope of a horizon polygon, or the whole world without one.
xExtent ccHorizonExtent(IOruFeatureGeometry* horizon) {
    if (!horizon)
        return xExtent(-180, -90, 180, 90);
    TOruRef<IOruEnvelope> env(horizon->getEnvelope());
    if (!env)
        return xExtent(-180, -90, 180, 90);
    const double x = env->getMinX(), y = env->getMinY();
    return xExtent(x, y, x + env->getWidth(), y + env->getHeight());
}

} // namespace

// Works on a new, empty extent because its borders start at the opposite 1e30 extremes. A NaN
// coordinate changes nothing, since std::max and std::min keep their first argument when the
// comparison fails; an infinite one does widen the border.
void xExtent::add(const COruPt& p) {
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
}

bool xExtent::intersects(const COruPt& p) const {
    return !(dbl_lt(p.x, min.x) || dbl_gt(p.x, max.x) || dbl_lt(p.y, min.y) || dbl_gt(p.y, max.y));
}

// Borders move outward only, so the extent never shrinks: a minimum of -179.9996 becomes -180 and
// a maximum of 179.9996 becomes 180, but a minimum of -180.0003 stays, its floor being -181.
void xExtent::snap() {
    if (min.x - std::floor(min.x) <= 0.0005)
        min.x = std::floor(min.x);
    if (min.y - std::floor(min.y) <= 0.0005)
        min.y = std::floor(min.y);
    if (std::ceil(max.x) - max.x <= 0.0005)
        max.x = std::ceil(max.x);
    if (std::ceil(max.y) - max.y <= 0.0005)
        max.y = std::ceil(max.y);
}

CProjection::CProjection(IOruCoordSys* cs) : m_coordSys(oruWithRef(cs)) {
    m_extentLatLon = xExtent(-180, -90, 180, 90);
    m_extentGCSEnvelope = m_extentLatLon;
    m_extentPCShorizon = m_extentLatLon;
    m_extentGCShorizon = m_extentLatLon;
    // Without a system the member defaults stand (geographic, 360 wide, 180 high), and the
    // projected extent is the lat-lon one because nothing is converted.
    if (!m_coordSys) {
        m_extentNE = m_extentLatLon;
        return;
    }
    IOruCoordSys& c = *m_coordSys;
    m_primem1 = c.getPrimem1();
    m_primem2 = c.getPrimem2();
    m_centralMeridian = c.getCentralMeridian();
    m_poleCount = c.numPoles();
    // Both horizon polygons are kept as references owned by this object and released in the
    // destructor.
    m_pcsHorizon = c.getPCSHorizon();
    m_gcsHorizon = c.getGCSHorizon();
    m_horizonKind = c.getHorizonKind();
    m_projectionCode = c.getProjectionID();
    m_worldFlag = c.isWorld();
    m_isGeographic = c.isGeographic() ? 1 : 0;
    c.getCenterCM(m_centerCM);
    c.getCenterNE(m_centerNE);
    m_extentPCShorizon = ccHorizonExtent(m_pcsHorizon);
    m_extentGCShorizon = ccHorizonExtent(m_gcsHorizon);
    // Geographic systems skip this block and keep the whole world as their lat-lon extent.
    if (m_isGeographic != 1) {
        xExtent h = m_extentGCShorizon;
        h.min.x = std::min(std::max(h.min.x, -180.0), 180.0);
        h.max.x = std::min(std::max(h.max.x, -180.0), 180.0);
        h.min.y = std::min(std::max(h.min.y, -90.0), 90.0);
        h.max.y = std::min(std::max(h.max.y, -90.0), 90.0);
        // The horizon is clamped in degrees relative to the centre before the centre's longitude
        // is added. The result can therefore pass 180: a horizon of -180 to 180 with centre 100
        // gives -80 to 280.
        m_extentLatLon = xExtent(h.min.x + m_centerCM.x, h.min.y, h.max.x + m_centerCM.x, h.max.y);
        m_extentLatLon.snap();
        // For these two codes the envelope reaches at most 90 degrees to either side of the
        // central meridian; with a meridian of 10 and a wider horizon it spans -80 to 100.
        if (m_projectionCode == 43005 || m_projectionCode == 43006) {
            m_extentGCSEnvelope = xExtent(
                std::max(m_centralMeridian - 90, m_extentLatLon.min.x), m_extentLatLon.min.y,
                std::min(m_centralMeridian + 90, m_extentLatLon.max.x), m_extentLatLon.max.y);
        } else if (m_poleCount > 0 && m_worldFlag) {
            m_extentGCSEnvelope = xExtent(-180, -90, 180, 90);
        } else {
            m_extentGCSEnvelope = m_extentLatLon;
        }
        m_extentGCSEnvelope.snap();
    }
    m_width = m_extentLatLon.max.x - m_extentLatLon.min.x;
    m_height = m_extentLatLon.max.y - m_extentLatLon.min.y;
    // A 5 x 5 grid over the lat-lon extent approximates the projected extent. Longitudes are
    // wrapped first because the shifted extent may pass 180; 280 is projected as -80.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            COruPt p(ccWrapOnce(m_extentLatLon.min.x + m_width * 0.25 * i, -180, 180, 360),
                     ccWrapOnce(m_extentLatLon.min.y + m_height * 0.25 * j, -90, 90, 180));
            c.fromWgs84(p);
            c.geogToProj(p);
            m_extentNE.add(p);
        }
}

CProjection::~CProjection() {
    oruRelease(m_pcsHorizon);
    oruRelease(m_gcsHorizon);
    oruRelease(m_coordSys);
}

// Assigning first lets in and out be the same object, which the conversion classes rely on. The
// inverse projection has to come before the datum step, as the latter works on geographic
// coordinates.
void CProjection::toLatLon(const COruPt& in, COruPt& out) const {
    out = in;
    if (m_coordSys) {
        m_coordSys->projToGeog(out);
        m_coordSys->toWgs84(out);
    }
}

void CProjection::toLatLon(COruPt* points, int n) const {
    if (m_coordSys && points && n > 0) {
        m_coordSys->projToGeog(points, n);
        m_coordSys->toWgs84(points, n);
    }
}

// Mirrors toLatLon with the steps reversed: from WGS84 to the system's own datum, then into
// projected units.
void CProjection::fromLatLon(const COruPt& in, COruPt& out) const {
    out = in;
    if (m_coordSys) {
        m_coordSys->fromWgs84(out);
        m_coordSys->geogToProj(out);
    }
}

void CProjection::fromLatLon(COruPt* points, int n) const {
    if (m_coordSys && points && n > 0) {
        m_coordSys->fromWgs84(points, n);
        m_coordSys->geogToProj(points, n);
    }
}

// Tests the derived lat-lon envelope, a rectangle, and not the horizon polygon itself, so points
// in its corners can pass although the polygon excludes them.
bool CProjection::insideGCSHorizonEnvelope(const COruPt& ll) const {
    return m_extentGCSEnvelope.intersects(ll);
}

bool CProjection::insidePCSHorizonEnvelope(const COruPt& p) const {
    return m_isGeographic == 1 || m_extentPCShorizon.intersects(p);
}

void CProjection::dumpProjName(const char* label) {
    if (m_coordSys)
        m_coordSys->dumpName(label);
}

void CProjection::dumpProjInfo(const char* label) {
    if (m_coordSys)
        m_coordSys->dumpInfo(label);
}

// The local copy holds the WGS84 position between the two steps and leaves in untouched unless out
// is the same object.
void CCoordinateConversion::sourceToTarget(const COruPt& in, COruPt& out) const {
    COruPt t = in;
    source.toLatLon(t, t);
    target.fromLatLon(t, out);
}

void CCoordinateConversion::targetToSource(const COruPt& in, COruPt& out) const {
    COruPt t = in;
    target.toLatLon(t, t);
    source.fromLatLon(t, out);
}

CoordinateConversionImpl::CoordinateConversionImpl(IOruCoordSys* source, IOruCoordSys* target)
    : m_source(oruWithRef(source)), m_target(oruWithRef(target)) {}

CoordinateConversionImpl::~CoordinateConversionImpl() {
    oruRelease(m_source);
    oruRelease(m_target);
}

// With a null source the point is returned unchanged.
void CoordinateConversionImpl::sourceToTarget(const COruPt& in, COruPt& out) const {
    out = in;
    if (m_source)
        m_source->project(out, m_target);
}

void CoordinateConversionImpl::targetToSource(const COruPt& in, COruPt& out) const {
    out = in;
    if (m_target)
        m_target->project(out, m_source);
}

// Widens inout without clearing it, so the caller passes a new extent for the plain maximum or a
// filled one for a union.
void ProjectionMaximumExtent(IProjection& proj, xExtent& inout) {
    COruPt centre;
    proj.centerCM(centre);
    const double w = proj.width(), h = proj.height();
    const COruPt lowerLeft(centre.x - w / 2, centre.y - h / 2);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            COruPt p(ccWrapOnce(lowerLeft.x + w * 0.25 * i, -180, 180, 360),
                     ccWrapOnce(lowerLeft.y + h * 0.25 * j, -90, 90, 180));
            COruPt q;
            proj.fromLatLon(p, q);
            inout.add(q);
        }
}

void projectVerticalLine(double x, double y0, double y1, ICoordinateConversion& conv, COruPt& min,
                         COruPt& max, bool forward) {
    // Eleven steps make twelve samples with both ends included: from 0 to 110 they fall on 0, 10
    // and so on up to 110. The step may be negative. min and max are widened and not reset, so
    // several lines can accumulate into one pair, which must start out empty or already valid.
    const double step = (y1 - y0) / 11;
    for (int i = 0; i < 12; ++i) {
        const COruPt p(x, y0 + i * step);
        COruPt q;
        if (forward)
            conv.sourceToTarget(p, q);
        else
            conv.targetToSource(p, q);
        max.x = std::max(max.x, q.x);
        min.x = std::min(min.x, q.x);
        max.y = std::max(max.y, q.y);
        min.y = std::min(min.y, q.y);
    }
}

void projectHorizontalLine(double y, double x0, double x1, ICoordinateConversion& conv, COruPt& min,
                           COruPt& max, bool forward) {
    const double step = (x1 - x0) / 11;
    for (int i = 0; i < 12; ++i) {
        const COruPt p(x0 + i * step, y);
        COruPt q;
        if (forward)
            conv.sourceToTarget(p, q);
        else
            conv.targetToSource(p, q);
        max.x = std::max(max.x, q.x);
        min.x = std::min(min.x, q.x);
        max.y = std::max(max.y, q.y);
        min.y = std::min(min.y, q.y);
    }
}

void projectExtentFromLatLon(const xExtent& ll, IProjection& proj, xExtent& out) {
    if (proj.isLatLon()) {
        out = ll;
        return;
    }
    // Collecting into a local extent keeps ll readable to the end, so ll and out may be the same
    // object.
    xExtent acc;
    const double dx = (ll.max.x - ll.min.x) / 11, dy = (ll.max.y - ll.min.y) / 11;
    // A projected sample is kept when the projection gave a point (finite
    // coordinates): the result is the
    // projected range of the lat-lon area, in projected units.
    auto take = [&](double x, double y) {
        COruPt q;
        proj.fromLatLon(COruPt(x, y), q);
        if (std::isfinite(q.x) && std::isfinite(q.y))
            acc.add(q);
    };
    auto horizontal = [&](double yEdge) {
        const double y = ccWrapOnce(yEdge, -90, 90, 180);
        // The walk starts at the wrapped minimum and wraps after each step, so an area that passes
        // 180 is followed across the antimeridian. From -80 to 280 the step is about 32.73, and
        // the ninth sample, 181.8, is taken at -178.2.
        double x = ccWrapOnce(ll.min.x, -180, 180, 360);
        for (int i = 0; i < 12; ++i) {
            take(x, y);
            x = ccWrapOnce(x + dx, -180, 180, 360);
        }
    };
    auto vertical = [&](double xEdge) {
        const double x = ccWrapOnce(xEdge, -180, 180, 360);
        double y = ccWrapOnce(ll.min.y, -90, 90, 180);
        for (int i = 0; i < 12; ++i) {
            take(x, y);
            y = ccWrapOnce(y + dy, -90, 90, 180);
        }
    };
    horizontal(ll.max.y);
    horizontal(ll.min.y);
    vertical(ll.min.x);
    vertical(ll.max.x);
    // The edge samples can miss a pole inside the area. It is tried at longitude 0, and only when
    // that point lies in the projection's envelope and its latitude within ll.
    for (double latitude : {90.0, -90.0}) {
        const COruPt pole(0, latitude);
        if (proj.insideGCSHorizonEnvelope(pole) && ll.min.y <= latitude && latitude <= ll.max.y)
            take(pole.x, pole.y);
    }
    // If no sample was kept this is the empty extent, which contains no ordinary point.
    out = acc;
}

void projectExtentToLatLon(const xExtent& pcs, IProjection& proj, xExtent& out) {
    if (proj.isLatLon()) {
        out = pcs;
        return;
    }
    COruPt centre;
    proj.centerCM(centre);
    const double w = proj.width(), h = proj.height();
    const xExtent llBox(centre.x - w / 2, centre.y - h / 2, centre.x + w / 2, centre.y + h / 2);
    // The projected range of the whole lat-lon box serves as a filter: samples outside it are not
    // unprojected, since the inverse has no meaningful answer there.
    xExtent pcsRange;
    projectExtentFromLatLon(llBox, proj, pcsRange);
    const double dx = (pcs.max.x - pcs.min.x) / 11, dy = (pcs.max.y - pcs.min.y) / 11;
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    auto sample = [&](double x, double y, COruPt& ll) {
        const COruPt p(x, y);
        if (!pcsRange.intersects(p))
            return false;
        proj.toLatLon(p, ll);
        // Longitudes are brought into the box's own range so they compare correctly with one
        // another; with a box from -80 to 280, -170 becomes 190.
        ll.x = ccWrapOnce(ll.x, llBox.min.x, llBox.max.x, 360);
        ll.y = ccWrapOnce(ll.y, llBox.min.y, llBox.max.y, 180);
        return true;
    };
    COruPt ll;
    // Each of the four edges feeds just one border: top the largest latitude, bottom the smallest,
    // left the smallest longitude, right the largest. An edge with no sample in range leaves the
    // 1e30 marker, and the border of the projection's box is used instead.
    for (int i = 0; i < 12; ++i)
        if (sample(pcs.min.x + i * dx, pcs.max.y, ll))
            maxY = std::max(maxY, ll.y);
    if (maxY == -1e30)
        maxY = llBox.max.y;
    for (int i = 0; i < 12; ++i)
        if (sample(pcs.min.x + i * dx, pcs.min.y, ll))
            minY = std::min(minY, ll.y);
    if (minY == 1e30)
        minY = llBox.min.y;
    for (int j = 0; j < 12; ++j)
        if (sample(pcs.min.x, pcs.min.y + j * dy, ll))
            minX = std::min(minX, ll.x);
    if (minX == 1e30)
        minX = llBox.min.x;
    for (int j = 0; j < 12; ++j)
        if (sample(pcs.max.x, pcs.min.y + j * dy, ll))
            maxX = std::max(maxX, ll.x);
    if (maxX == -1e30)
        maxX = llBox.max.x;
    // Two lines through the projection's centre across the extent (the
    // projected centre, in the extent's own units).
    COruPt centreNE;
    proj.centerNE(centreNE);
    auto widen = [&](const COruPt& p) {
        if (p.x < minX)
            minX = p.x;
        else if (p.x > maxX)
            maxX = p.x;
        if (p.y < minY)
            minY = p.y;
        else if (p.y > maxY)
            maxY = p.y;
    };
    // Extremes may lie inside the extent, where edge samples don't see them. This pass runs after
    // the fallbacks, so widen compares against real borders and not the markers.
    for (int i = 0; i < 12; ++i)
        if (sample(pcs.min.x + i * dx, centreNE.y, ll))
            widen(ll);
    for (int j = 0; j < 12; ++j)
        if (sample(centreNE.x, pcs.min.y + j * dy, ll))
            widen(ll);
    xExtent llFull;
    proj.extentLatLon(llFull);
    for (double latitude : {90.0, -90.0}) {
        if (llFull.min.y <= latitude && latitude <= llFull.max.y) {
            COruPt p;
            proj.fromLatLon(COruPt(0, latitude), p);
            // All meridians meet at a pole, so an extent containing one needs the full longitude
            // range, and its latitude range has to reach the pole: 60 to 75 becomes 60 to 90 when
            // the north pole is inside.
            if (pcs.intersects(p)) {
                minX = llFull.min.x;
                maxX = llFull.max.x;
                if (latitude < minY)
                    minY = latitude;
                else if (latitude > maxY)
                    maxY = latitude;
            }
        }
    }
    maxX = ccWrapOnce(maxX, llBox.min.x, llBox.max.x, 360);
    minX = ccWrapOnce(minX, llBox.min.x, llBox.max.x, 360);
    maxY = ccWrapOnce(maxY, llBox.min.y, llBox.max.y, 180);
    minY = ccWrapOnce(minY, llBox.min.y, llBox.max.y, 180);
    // Keeps the result ordered when it crosses the seam of the box: 170 to -170 becomes 170 to
    // 190. Users must therefore accept a maximum beyond the box.
    if (maxX < minX)
        maxX += 360;
    if (maxY < minY)
        maxY += 180;
    out = xExtent(minX, minY, maxX, maxY);
}

// The tests run in sequence, so a point that no shift can bring into a narrow box comes back where
// it was: for -10 to 10, 20 goes to -340 and then to 20 again. The result is true in every case
// and says nothing about whether the point fits.
bool range(const xExtent& box, COruPt& ll) {
    if (ll.x > box.max.x)
        ll.x -= 360;
    if (ll.x < box.min.x)
        ll.x += 360;
    if (ll.y > box.max.y)
        ll.y -= 180;
    if (ll.y < box.min.y)
        ll.y += 180;
    return true;
}

void ProjectionLatLonExtent(IProjection& proj, const xExtent& pcs, xExtent& out) {
    // out is cleared before pcs is read, so the two must be different objects.
    out = xExtent();
    COruPt centre;
    proj.centerCM(centre);
    const double w = proj.width(), h = proj.height();
    const xExtent llBox(centre.x - w / 2, centre.y - h / 2, centre.x + w / 2, centre.y + h / 2);
    // Nine samples, the corners, edge midpoints and centre, are unprojected and shifted towards
    // the projection's box. Unlike projectExtentToLatLon, this does no range filtering and has no
    // special case for poles.
    const double xs[3] = {pcs.min.x, (pcs.min.x + pcs.max.x) / 2, pcs.max.x};
    const double ys[3] = {pcs.min.y, (pcs.min.y + pcs.max.y) / 2, pcs.max.y};
    for (double x : xs)
        for (double y : ys) {
            COruPt ll;
            proj.toLatLon(COruPt(x, y), ll);
            range(llBox, ll);
            out.add(ll);
        }
}

// A null label prints as empty text, because %s needs a valid string.
void dumpExtent(const xExtent& e, const char* label) {
    printFmt(32, "%s extent:", label ? label : "");
    printFmt(32, "  min (%16.4lf, %16.4lf)", e.min.x, e.min.y);
    printFmt(32, "  max (%16.4lf, %16.4lf)", e.max.x, e.max.y);
    printFmt(32, "  w/h (%16.4lf, %16.4lf)", e.max.x - e.min.x, e.max.y - e.min.y);
}

void dumpExtentLatLon(const xExtent& e, const char* label) {
    printFmt(32, "%s extent: (%10.4lf, %10.4lf) (%10.4lf, %10.4lf)", label ? label : "", e.min.x,
             e.min.y, e.max.x, e.max.y);
}
