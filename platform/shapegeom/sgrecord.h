// Internal records behind the shapegeom handles, and the helpers every
// topic file shares. Not installed; callers see only shapegeom.h.
#pragma once

#include "shapegeom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The coordinate systems of a reference and their text, shared by every copy
// of the reference (never changed once made; a new value replaces it).
struct SgCoordSysInfo {
    std::string description;              // the text the reference travels with
    struct pe_object* coordSys = nullptr; // horizontal system, owned (or null)
    struct pe_object* vertCs = nullptr;   // vertical system, owned (or null)
    int32_t vertCsId = 0;
    SgCoordSysInfo() = default;
    SgCoordSysInfo(const SgCoordSysInfo&) = delete;
    SgCoordSysInfo& operator=(const SgCoordSysInfo&) = delete;
    ~SgCoordSysInfo();
};

struct SgCoordRefRec {
    uint32_t tag = 0;
    double falseX = 0.0;
    double falseY = 0.0;
    double xyUnits = 1e6;
    double falseZ = 0.0;
    double zUnits = 1e6;
    double falseM = 0.0;
    double mUnits = 1e6;
    int32_t precision = 64;
    int32_t coordSys = 0;
    int32_t srid = 0;
    // Cluster tolerances; a reference that never had them set says so in
    // its flag word (SG_COORDREF_NO_CLUSTER_TOL).
    double xyClusterTol = 0.0;
    double zClusterTol = 0.0;
    double mClusterTol = 0.0;
    int32_t flags = 0x8;
    std::shared_ptr<const SgCoordSysInfo> sys; // null: no system
};

namespace sg {

constexpr uint32_t kCoordRefTag = 0x53474352; // "SGCR"
constexpr uint32_t kShapeTag = 0x53475348;    // "SGSH"

// A grid point in stored units.
struct SysPoint {
    int64_t x;
    int64_t y;
    bool operator==(const SysPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const SysPoint& o) const { return !(*this == o); }
};

// Shape flags.
constexpr uint32_t kHasZ = 0x1;
constexpr uint32_t kHasM = 0x2;
constexpr uint32_t kReadOnly = 0x4;

// The largest stored magnitude a precision allows.
inline int64_t maxStored(int32_t precision) {
    return precision == 32 ? INT64_C(2147483647) : INT64_C(9007199254740991);
}

// Snaps one value onto a grid; false when it is not finite or leaves the grid.
// Rounds half away from zero, as llround does (exact: |s| <= 2^53 on every
// grid).
// A scaled value rounded half away from zero; |s| at most 2^53 (callers
// check first, or throw away what an unchecked value gives).
inline int64_t roundStored(double s) {
    // A value outside int64 would make the conversion undefined: such values
    // are sent to 0 here (their callers refuse them).
    const double t = std::fabs(s) <= 9007199254740992.0 ? s : 0.0;
    const int64_t i = static_cast<int64_t>(t);
    const double frac = t - static_cast<double>(i);
    // Without branches: the fractions of real coordinates fall either way.
    return i + static_cast<int64_t>(frac >= 0.5) - static_cast<int64_t>(frac <= -0.5);
}
inline bool toStored(double v, double origin, double units, int64_t limit, int64_t& out) {
    const double s = (v - origin) * units;
    // Not finite, or off the grid (NaN fails the comparison too).
    if (!(std::fabs(s) <= static_cast<double>(limit)))
        return false;
    out = roundStored(s);
    return out >= -limit && out <= limit;
}
inline double fromStored(int64_t s, double origin, double units) {
    return origin + static_cast<double>(s) / units;
}

// n pairs of x and y (xy: 2n values) snapped onto a grid of origin ox, oy
// and `u` units, two lanes at once where the machine has them, rounded half
// away from zero as roundStored does: false when a value is not finite or
// not below `bound` (or without such lanes), for the exact one-by-one pass
// to name it.
bool snapPairs(const double* xy, size_t n, double ox, double oy, double u, double bound,
               SysPoint* to);

// Twice the signed area of a closed ring (counter-clockwise positive), exact.
__int128 ringArea2(const SysPoint* pts, size_t n);

bool sameGrid(const SgCoordRefRec& a, const SgCoordRefRec& b);

} // namespace sg

// The engine geometry of a record, made on first use and kept until the
// record's geometry changes. A copy of a record does not share it (engine
// geometries are not shared between handles, which may live on different
// threads); a moved record takes it along.
//
// A polygon of one ring is made without its engine form (many are only
// tested against a prepared shape, by their vertices); `reversed` then says
// that the form made later runs the ring the way the caller gave it, against
// the record's (as the form made at once did).
//
// The builder of a polygon also leaves its grid bounds here (`hasBounds`),
// found on the way, for tests against prepared shapes and for its envelope.
struct SgEngineCache {
    std::shared_ptr<void> geometry;
    bool reversed = false;
    bool hasBounds = false;
    int64_t minx = 0, miny = 0, maxx = 0, maxy = 0;
    SgEngineCache() = default;
    SgEngineCache(const SgEngineCache&) {}
    SgEngineCache& operator=(const SgEngineCache&) {
        clear();
        return *this;
    }
    void clear() {
        geometry.reset();
        reversed = false;
        hasBounds = false;
    }
    void setBounds(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        hasBounds = true;
        minx = x0;
        miny = y0;
        maxx = x1;
        maxy = y1;
    }
    // The bounds another cache keeps, if it keeps any (a copy of a record
    // takes nothing else of its cache).
    void takeBounds(const SgEngineCache& o) {
        if (o.hasBounds)
            setBounds(o.minx, o.miny, o.maxx, o.maxy);
    }
    SgEngineCache(SgEngineCache&&) noexcept = default;
    SgEngineCache& operator=(SgEngineCache&&) noexcept = default;
};

struct SgShapeRec {
    uint32_t tag = 0;
    int32_t entity = SG_SHAPE_NIL;
    uint32_t flags = 0;
    SgCoordRefRec cref;
    std::vector<int32_t> parts;    // first subpart of each part
    std::vector<int32_t> subparts; // first point of each subpart
    std::vector<sg::SysPoint> pts;
    std::vector<int64_t> z; // empty unless kHasZ
    std::vector<int64_t> m; // empty unless kHasM
    SgEngineCache engine;   // see sggeos.h: shapeEngineGeometry

    int32_t numParts() const { return static_cast<int32_t>(parts.size()); }
    int32_t numSubparts() const { return static_cast<int32_t>(subparts.size()); }
    int32_t numPoints() const { return static_cast<int32_t>(pts.size()); }
    int32_t subpartEnd(int32_t s) const {
        return s + 1 < numSubparts() ? subparts[s + 1] : numPoints();
    }
    int32_t partEnd(int32_t p) const { return p + 1 < numParts() ? parts[p + 1] : numSubparts(); }
    int kind() const { return entity & ~SG_SHAPE_MULTI_PART; }
    bool isNil() const { return entity == SG_SHAPE_NIL || pts.empty(); }

    // Empties the geometry, keeping the coordinate reference and read-only mark.
    void clearGeometry() {
        entity = SG_SHAPE_NIL;
        flags &= sg::kReadOnly;
        parts.clear();
        subparts.clear();
        pts.clear();
        z.clear();
        m.clear();
        engine.clear();
    }
};

namespace sg {

// The grid bounds of a shape of at least one point: those its builder kept,
// else its points'.
inline void gridBoundsOf(const SgShapeRec& s, int64_t& minx, int64_t& miny, int64_t& maxx,
                         int64_t& maxy) {
    if (s.engine.hasBounds) {
        minx = s.engine.minx;
        miny = s.engine.miny;
        maxx = s.engine.maxx;
        maxy = s.engine.maxy;
        return;
    }
    minx = maxx = s.pts[0].x;
    miny = maxy = s.pts[0].y;
    for (const SysPoint& q : s.pts) {
        minx = std::min(minx, q.x);
        maxx = std::max(maxx, q.x);
        miny = std::min(miny, q.y);
        maxy = std::max(maxy, q.y);
    }
}

// Handle checks: SG_SUCCESS or the code for a bad handle.
inline int checkShape(const SgShapeRec* s) {
    return (s && s->tag == kShapeTag) ? SG_SUCCESS : SG_INVALID_SHAPE_OBJECT;
}
inline int checkWritable(const SgShapeRec* s) {
    int rc = checkShape(s);
    if (rc == SG_SUCCESS && (s->flags & kReadOnly))
        rc = SG_READ_ONLY_SHAPE;
    return rc;
}
inline int checkCoordRef(const SgCoordRefRec* r) {
    return (r && r->tag == kCoordRefTag) ? SG_SUCCESS : SG_INVALID_COORDREF_OBJECT;
}
// Sets (on) or clears bits of the shape's flag word, after the handle check.
inline int setShapeMark(SgShapeRec* s, uint32_t bits, int32_t on) {
    if (int rc = checkShape(s))
        return rc;
    if (on)
        s->flags |= bits;
    else
        s->flags &= ~bits;
    return SG_SUCCESS;
}
// The arguments of a reader of bytes into a shape.
inline int checkReadInto(const SgShapeRec* s, const void* bytes, int32_t size) {
    if (int rc = checkWritable(s))
        return rc;
    if (!bytes)
        return SG_INVALID_POINTER;
    return size < 0 ? SG_INVALID_PARAM_VALUE : SG_SUCCESS;
}
// One whole-number field of a reference, read or set after the checks.
inline int getCoordRefNumber(const SgCoordRefRec* r, int32_t SgCoordRefRec::*field,
                             int32_t* value) {
    if (int rc = checkCoordRef(r))
        return rc;
    if (!value)
        return SG_INVALID_POINTER;
    *value = r->*field;
    return SG_SUCCESS;
}
inline int setCoordRefNumber(SgCoordRefRec* r, int32_t SgCoordRefRec::*field, int32_t value) {
    if (int rc = checkCoordRef(r))
        return rc;
    r->*field = value;
    return SG_SUCCESS;
}

// Both handles checked, then that the two shapes share one grid.
inline int checkOperands(const SgShapeRec* a, const SgShapeRec* b) {
    if (int rc = checkShape(a))
        return rc;
    if (int rc = checkShape(b))
        return rc;
    return sameGrid(a->cref, b->cref) ? SG_SUCCESS : SG_INCOMPATIBLE_COORDREFS;
}

// Sets the entity type from the kind and the number of parts.
void setEntity(SgShapeRec& s, int kind);

// The subpart range [first, end) of part (0 = all parts, else 1-based).
inline int partRange(const SgShapeRec& s, int32_t part, int32_t& first, int32_t& end) {
    if (part < 0 || part > s.numParts())
        return SG_INVALID_PARTNUM;
    first = part == 0 ? 0 : s.parts[part - 1];
    end = part == 0 ? s.numSubparts() : s.partEnd(part - 1);
    return SG_SUCCESS;
}

// A measure of part (0 = all) of a shape: *out = fn(s, first, end) over the
// part's subpart range, after the handle, pointer and part checks.
template <class Fn> int partMeasure(const SgShapeRec* shape, int32_t part, double* out, Fn&& fn) {
    if (int rc = checkShape(shape))
        return rc;
    if (!out)
        return SG_INVALID_POINTER;
    int32_t first = 0, end = 0;
    if (int rc = partRange(*shape, part, first, end))
        return rc;
    *out = fn(*shape, first, end);
    return SG_SUCCESS;
}

// The points of part (0 = all) in plane coordinates, each ring backwards
// for a left-hand rotation of a polygon, with subpart offsets relative to
// the part; the rotation and the z and measure outputs checked first.
int readPartPoints(const SgShapeRec& s, int32_t part, int32_t rotation, int32_t* subpartOffsets,
                   SG_POINT* points, double* z, double* m);

// Runs fn, turning any escaping exception into an error code.
template <class Fn> int guarded(Fn&& fn) noexcept {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    } catch (...) {
        return SG_FAILURE;
    }
}

} // namespace sg
