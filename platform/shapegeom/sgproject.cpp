// Projecting a shape into another coordinate reference.
#include "sgrecord.h"

#include <cmath>
#include <vector>

#include "projeng.h"

using namespace sg;

namespace {

// Takes a shape's vertices off their stored grid, carries x and y from the source coordinate
// system to the target one, and has the shape builders make a new shape on the target grid. The
// conversion goes through longitude and latitude: unproject, match angle unit and prime meridian,
// apply the optional transformation, project. These steps work in place on one array of x, y
// pairs, each taking the terms the step before left, so their order matters. The caller's result
// is written only after every step has succeeded.
constexpr double kSgPjDegree = M_PI / 180.0;

// Longitude and latitude of one geographic system re-expressed in another
// (unit and prime meridian; the datum is not changed).
struct SgPjAngles {
    double factor = kSgPjDegree; // radians per unit
    double primem = 0.0;         // radians east of Greenwich
};

SgPjAngles sgPjAnglesOf(PE_GEOGCS gcs) {
    SgPjAngles a;
    const double f = pe_unit_factor(pe_geogcs_unit(gcs));
    if (f > 0)
        a.factor = f;
    // The meridian is read as degrees whatever the system's own unit is, so it takes the fixed
    // degree factor and not a.factor.
    a.primem = pe_primem_longitude(pe_geogcs_primem(gcs)) * kSgPjDegree;
    return a;
}

// Goes through radians east of Greenwich, and only the longitude carries the meridian. From a
// meridian at 2.5 degrees to one at 0, both in degrees, longitude 10 becomes 12.5 and latitude
// stays as it was.
void sgPjReunit(std::vector<double>& xy, const SgPjAngles& from, const SgPjAngles& to) {
    if (from.factor == to.factor && from.primem == to.primem)
        return;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        const double lon = xy[i] * from.factor + from.primem;
        const double lat = xy[i + 1] * from.factor;
        xy[i] = (lon - to.primem) / to.factor;
        xy[i + 1] = lat / to.factor;
    }
}

bool sgPjAllFinite(const std::vector<double>& xy) {
    for (double v : xy)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Converts plane coordinates of src into plane coordinates of dst in place.
int sgPjConvert(PE_COORDSYS src, PE_COORDSYS dst, PE_GEOGTRAN gt, std::vector<double>& xy) {
    const int n = static_cast<int>(xy.size() / 2);
    if (n == 0)
        return SG_SUCCESS;
    auto* pts = reinterpret_cast<double(*)[2]>(xy.data());
    // The call answers with the number of points converted, so anything but n is a failure. The
    // array may be partly converted by then and must be dropped.
    if (pe_projcs_p(src) && pe_proj_to_geog(src, n, pts) != n)
        return SG_PROJECTION_ERROR;
    PE_GEOGCS srcGcs = pe_projcs_geogcs(src), dstGcs = pe_projcs_geogcs(dst);
    SgPjAngles from = sgPjAnglesOf(srcGcs), to = sgPjAnglesOf(dstGcs);
    if (gt) {
        PE_GEOGCS g1 = pe_geogtran_geogcs1(gt), g2 = pe_geogtran_geogcs2(gt);
        // The transformation must join the two geographic systems, one way
        // or the other.
        bool forward = true;
        if (pe_coordsys_eq(srcGcs, g1) && pe_coordsys_eq(dstGcs, g2))
            forward = true;
        else if (pe_coordsys_eq(srcGcs, g2) && pe_coordsys_eq(dstGcs, g1))
            forward = false;
        else
            return SG_PROJECTION_ERROR;
        // in and out follow the direction of travel: a backward run enters in g2's terms and
        // leaves in g1's.
        SgPjAngles in = sgPjAnglesOf(forward ? g1 : g2), out = sgPjAnglesOf(forward ? g2 : g1);
        sgPjReunit(xy, from, in);
        const int done = forward ? pe_geog1_to_geog2(gt, n, pts, nullptr)
                                 : pe_geog2_to_geog1(gt, n, pts, nullptr);
        if (done != n)
            return SG_PROJECTION_ERROR;
        // The angles now stand in the terms of the transformation's far side, so the last change
        // of units has to start from there.
        from = out;
    }
    sgPjReunit(xy, from, to);
    if (pe_projcs_p(dst) && pe_geog_to_proj(dst, n, pts) != n)
        return SG_PROJECTION_ERROR;
    // A full count alone does not rule out infinite or NaN coordinates, which must not reach the
    // builders.
    return sgPjAllFinite(xy) ? SG_SUCCESS : SG_PROJECTION_ERROR;
}

} // namespace

extern "C" int SgShapeChangeCoordRef(SG_SHAPE from, SG_COORDREF ref, struct pe_object* geogtran,
                                     SG_SHAPE result) {
    if (int rc = checkShape(from))
        return rc;
    if (int rc = checkCoordRef(ref))
        return rc;
    if (int rc = checkWritable(result))
        return rc;
    if (geogtran && !pe_geogtran_p(geogtran))
        return SG_INVALID_PARAM_VALUE;
    if (!from->cref.sys || !from->cref.sys->coordSys || !ref->sys || !ref->sys->coordSys)
        return SG_PROJECTION_ERROR;
    return guarded([&]() -> int {
        const SgShapeRec& s = *from;
        const size_t n = s.pts.size();
        std::vector<double> xy(2 * n);
        for (size_t i = 0; i < n; ++i) {
            xy[2 * i] = fromStored(s.pts[i].x, s.cref.falseX, s.cref.xyUnits);
            xy[2 * i + 1] = fromStored(s.pts[i].y, s.cref.falseY, s.cref.xyUnits);
        }
        if (int rc = sgPjConvert(s.cref.sys->coordSys, ref->sys->coordSys, geogtran, xy))
            return rc;
        // z and m are not projected: their plain values pass through and go to the builders with
        // the new x and y.
        std::vector<double> z, m;
        if (s.flags & kHasZ)
            for (int64_t v : s.z)
                z.push_back(fromStored(v, s.cref.falseZ, s.cref.zUnits));
        if (s.flags & kHasM)
            for (int64_t v : s.m)
                m.push_back(fromStored(v, s.cref.falseM, s.cref.mUnits));
        // Every ring or path is a part of the input; the builders nest rings
        // again and orient them.
        std::vector<int32_t> offsets(s.subparts.begin(), s.subparts.end());
        SgShapeRec built;
        built.tag = kShapeTag;
        built.cref = *ref;
        const SG_POINT* pts = reinterpret_cast<const SG_POINT*>(xy.data());
        const int32_t count = static_cast<int32_t>(n);
        const double* zp = z.empty() ? nullptr : z.data();
        const double* mp = m.empty() ? nullptr : m.data();
        int rc = SG_SUCCESS;
        // A nil shape skips the builders and still takes on the new coordinate reference.
        switch (s.isNil() ? SG_SHAPE_NIL : s.kind()) {
        case SG_SHAPE_NIL:
            break;
        case SG_SHAPE_POINT:
            rc = SgShapeGeneratePoint(count, pts, zp, mp, &built);
            break;
        case SG_SHAPE_LINE:
        case SG_SHAPE_SIMPLE_LINE:
            rc = SgShapeGenerateLine(count, static_cast<int32_t>(offsets.size()), offsets.data(),
                                     pts, zp, mp, &built);
            // Both line kinds go through the same builder, so the simple kind is marked
            // afterwards, and only on a shape that was built.
            if (rc == SG_SUCCESS && s.kind() == SG_SHAPE_SIMPLE_LINE)
                setEntity(built, SG_SHAPE_SIMPLE_LINE);
            break;
        case SG_SHAPE_AREA:
            rc = SgShapeGeneratePolygon(count, static_cast<int32_t>(offsets.size()), offsets.data(),
                                        pts, zp, mp, &built);
            break;
        default:
            rc = SG_INVALID_ENTITY_TYPE;
        }
        if (rc != SG_SUCCESS)
            return rc;
        // Read before the move replaces result's flags. s is not used after this point, so result
        // may be the same shape as from.
        const uint32_t readOnly = result->flags & kReadOnly;
        built.flags = (built.flags & ~kReadOnly) | readOnly;
        *result = std::move(built);
        return SG_SUCCESS;
    });
}
