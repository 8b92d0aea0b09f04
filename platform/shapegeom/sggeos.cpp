/*
 * Turns shape records into GEOS geometries and GEOS results back into records, with coordinates as
 * integer grid values carried in doubles. On the way in, shapeToGeos builds a geometry from a
 * record's parts, subparts and points, and shapeEngineGeometry keeps the result with the record so
 * later calls reuse it. On the way out, collectPieces snaps a result to the grid and sorts it by
 * dimension, then piecesToShape writes one dimension into a record. GEOS calls need a context,
 * which geosContext supplies per thread, and conversions share a per-thread scratch buffer. Kept
 * geometries can outlive their thread's context, so they are freed through destroyKept rather than
 * GeomDeleter.
 */
#include "sggeos.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace sg {

namespace {

// This thread's context: 0 not made yet, 1 alive, 2 finished (a plain
// value: readable while the thread's other objects are being destroyed).
thread_local int t_contextState = 0;

struct ThreadContext {
    GEOSContextHandle_t handle = nullptr;
    std::string lastError;
    // The error handler is given this object's address, so the object must stay where it was
    // built; that is why copying is deleted.
    ThreadContext() {
        t_contextState = 1;
        handle = GEOS_init_r();
        if (handle) {
            GEOSContext_setErrorMessageHandler_r(
                handle,
                [](const char* msg, void* user) {
                    static_cast<ThreadContext*>(user)->lastError = msg ? msg : "";
                },
                this);
            GEOSContext_setNoticeMessageHandler_r(
                handle, [](const char*, void*) {}, nullptr);
        }
    }
    ~ThreadContext() {
        // Set before the handle is finished, so that a kept geometry freed later on this thread
        // sees 2 and does not reach for the dead handle.
        t_contextState = 2;
        if (handle)
            GEOS_finish_r(handle);
    }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
};

// Coordinates on their way to and from the engine pass through one buffer
// per thread: no allocation per conversion once it has grown.
std::vector<double>& sgScratch(size_t doubles) {
    // The buffer never shrinks and is not cleared, so it may be longer than asked for and hold old
    // values past the caller's range; callers go by their own count. Its contents last only until
    // the next conversion on the same thread.
    thread_local std::vector<double> buf;
    if (buf.size() < doubles)
        buf.resize(doubles);
    return buf;
}

// Packs the points as x, y pairs and has GEOS copy them, so the scratch buffer is free again on
// return. With reversed set, n = 4 reads the points in the order 3, 2, 1, 0; the record itself is
// not touched.
GEOSCoordSequence* makeSeq(GEOSContextHandle_t h, const SysPoint* pts, size_t n,
                           bool reversed = false) {
    std::vector<double>& buf = sgScratch(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const SysPoint& q = pts[reversed ? n - 1 - i : i];
        buf[2 * i] = static_cast<double>(q.x);
        buf[2 * i + 1] = static_cast<double>(q.y);
    }
    return GEOSCoordSeq_copyFromBuffer_r(h, buf.data(), static_cast<unsigned>(n), 0, 0);
}

// The points must already form a closed ring (first equal to last), as GEOS refuses to make a
// linear ring from an open list and the result is then null.
GeomPtr makeRingOf(GEOSContextHandle_t h, const SysPoint* pts, size_t n, bool reversed = false) {
    GEOSCoordSequence* seq = makeSeq(h, pts, n, reversed);
    if (!seq)
        return nullptr;
    GEOSGeometry* g = GEOSGeom_createLinearRing_r(h, seq);
    if (!g)
        GEOSCoordSeq_destroy_r(h, seq);
    return GeomPtr(g);
}

// Reads the coordinates of a point, line or ring into out, rounded to the grid. On an error code
// out may already be resized and partly filled, so callers drop it.
int readSeq(GEOSContextHandle_t h, const GEOSGeometry* g, int64_t limit, Ring& out) {
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, g);
    unsigned n = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(h, seq, &n))
        return SG_FAILURE;
    std::vector<double>& buf = sgScratch(2 * static_cast<size_t>(n));
    if (n && !GEOSCoordSeq_copyToBuffer_r(h, seq, buf.data(), 0, 0))
        return SG_FAILURE;
    out.resize(n);
    const double lim = static_cast<double>(limit);
    // The whole buffer is tried in one go first. If that returns false, the loop below goes point
    // by point and decides between success and SG_COORD_OUT_OF_BOUNDS.
    if (snapPairs(buf.data(), n, 0.0, 0.0, 1.0, lim, out.data()))
        return SG_SUCCESS;
    for (unsigned i = 0; i < n; ++i) {
        double x = buf[2 * i], y = buf[2 * i + 1];
        // The finite test is needed on its own because NaN compares false with lim and would pass
        // the range test. The range is tested before rounding: with a limit of 100, 100.3 is
        // refused here although it would round to 100.
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > lim || std::fabs(y) > lim)
            return SG_COORD_OUT_OF_BOUNDS;
        out[i] = SysPoint{roundStored(x), roundStored(y)}; // as llround, inline
    }
    return SG_SUCCESS;
}

GeomPtr adopt(GEOSGeometry* g) {
    return GeomPtr(g);
}

// Makes a collection, handing over the members; null on failure.
GeomPtr makeCollection(GEOSContextHandle_t h, int type, std::vector<GeomPtr>& members) {
    std::vector<GEOSGeometry*> raw;
    raw.reserve(members.size());
    for (auto& m : members)
        raw.push_back(m.get());
    GEOSGeometry* c =
        GEOSGeom_createCollection_r(h, type, raw.data(), static_cast<unsigned>(raw.size()));
    // On success the collection owns the members, so each GeomPtr must let go or the member would
    // be freed twice. The vector then holds only null pointers.
    if (c)
        for (auto& m : members)
            m.release();
    return adopt(c);
}

} // namespace

// The context is built at a thread's first call. If GEOS_init_r fails then, the handle stays null
// for the rest of that thread, since the constructor does not run again. It must not be called
// once the thread's context has been destroyed; destroyKept checks for that.
GEOSContextHandle_t geosContext() {
    thread_local ThreadContext ctx;
    return ctx.handle;
}

// Uses the context of the thread doing the freeing, which need not be the one that made the
// geometry.
void GeomDeleter::operator()(GEOSGeometry* g) const {
    if (g)
        GEOSGeom_destroy_r(geosContext(), g);
}

GeomPtr makeRing(const Ring& ring) {
    GEOSContextHandle_t h = geosContext();
    GEOSCoordSequence* seq = makeSeq(h, ring.data(), ring.size());
    if (!seq)
        return nullptr;
    GEOSGeometry* g = GEOSGeom_createLinearRing_r(h, seq);
    if (!g)
        GEOSCoordSeq_destroy_r(h, seq);
    return adopt(g);
}

// The GeomPtrs own the rings while the polygon is being put together, so an early return on a bad
// hole frees those made so far. Once the polygon exists it owns them, hence the releases.
GeomPtr makePolygon(const Ring& shell, const std::vector<const Ring*>& holes) {
    GEOSContextHandle_t h = geosContext();
    GeomPtr s = makeRing(shell);
    if (!s)
        return nullptr;
    std::vector<GeomPtr> hs;
    std::vector<GEOSGeometry*> raw;
    for (const Ring* r : holes) {
        hs.push_back(makeRing(*r));
        if (!hs.back())
            return nullptr;
        raw.push_back(hs.back().get());
    }
    GEOSGeometry* p =
        GEOSGeom_createPolygon_r(h, s.get(), raw.data(), static_cast<unsigned>(raw.size()));
    if (!p)
        return nullptr;
    s.release();
    for (auto& r : hs)
        r.release();
    return adopt(p);
}

// Walks two levels of offsets: parts index into subparts, and subparts into points. For an area
// with parts {0, 2} and subparts {0, 5, 10}, part 0 has its shell in points 0 to 4 and a hole in 5
// to 9, and part 1 has its shell from point 10 on. On failure out is left null or unset, never
// holding its former geometry.
int shapeToGeos(const SgShapeRec& s, GeomPtr& out) {
    GEOSContextHandle_t h = geosContext();
    if (!h)
        return SG_FAILURE;
    out.reset();
    if (s.isNil()) {
        out = adopt(GEOSGeom_createEmptyCollection_r(h, GEOS_GEOMETRYCOLLECTION));
        return out ? SG_SUCCESS : SG_FAILURE;
    }
    std::vector<GeomPtr> members;
    const int kind = s.kind();
    for (int32_t p = 0; p < s.numParts(); ++p) {
        const int32_t s0 = s.parts[p], s1 = s.partEnd(p);
        if (kind == SG_SHAPE_AREA) {
            // Rings straight from the record's points, without copies.
            auto ring = [&](int32_t k) {
                return makeRingOf(h, s.pts.data() + s.subparts[k],
                                  static_cast<size_t>(s.subpartEnd(k) - s.subparts[k]));
            };
            GeomPtr shell = ring(s0);
            if (!shell)
                return SG_FAILURE;
            std::vector<GeomPtr> holes;
            std::vector<GEOSGeometry*> raw;
            for (int32_t k = s0 + 1; k < s1; ++k) {
                holes.push_back(ring(k));
                if (!holes.back())
                    return SG_FAILURE;
                raw.push_back(holes.back().get());
            }
            GEOSGeometry* p = GEOSGeom_createPolygon_r(h, shell.get(), raw.data(),
                                                       static_cast<unsigned>(raw.size()));
            if (p) {
                shell.release();
                for (auto& r : holes)
                    r.release();
            }
            members.push_back(adopt(p));
        } else {
            // A line or point part becomes one sequence running from the start of its first
            // subpart to the end of its last.
            const int32_t a = s.subparts[s0], b = s.subpartEnd(s1 - 1);
            GEOSCoordSequence* seq = makeSeq(h, s.pts.data() + a, static_cast<size_t>(b - a));
            if (!seq)
                return SG_FAILURE;
            GEOSGeometry* g = kind == SG_SHAPE_POINT ? GEOSGeom_createPoint_r(h, seq)
                                                     : GEOSGeom_createLineString_r(h, seq);
            if (!g)
                GEOSCoordSeq_destroy_r(h, seq);
            members.push_back(adopt(g));
        }
        // Catches a null from either branch above, so a collection is never built with a missing
        // member.
        if (!members.back())
            return SG_FAILURE;
    }
    // A single part comes out as a plain polygon, line or point; only other counts are wrapped in
    // a multi type.
    if (members.size() == 1) {
        out = std::move(members[0]);
        return SG_SUCCESS;
    }
    int type = kind == SG_SHAPE_AREA    ? GEOS_MULTIPOLYGON
               : kind == SG_SHAPE_POINT ? GEOS_MULTIPOINT
                                        : GEOS_MULTILINESTRING;
    out = makeCollection(h, type, members);
    return out ? SG_SUCCESS : SG_FAILURE;
}

// The pointer handed out is borrowed: it is good only while the record keeps that geometry, and
// the caller must not free it. On failure it is null and nothing is kept, so the next call tries
// again.
int shapeEngineGeometry(const SgShapeRec& s, const GEOSGeometry*& out) {
    out = static_cast<const GEOSGeometry*>(s.engine.geometry.get());
    if (out)
        return SG_SUCCESS;
    GeomPtr g;
    if (s.engine.reversed && s.kind() == SG_SHAPE_AREA && s.numSubparts() == 1) {
        // A polygon of one ring, its form made the way the caller ran the ring.
        GEOSContextHandle_t h = geosContext();
        if (!h)
            return SG_FAILURE;
        // With a single subpart, the record's whole point list is the ring, so no offsets are
        // needed.
        GeomPtr shell = makeRingOf(h, s.pts.data(), s.pts.size(), true);
        if (!shell)
            return SG_FAILURE;
        g = adopt(GEOSGeom_createPolygon_r(h, shell.get(), nullptr, 0));
        if (!g)
            return SG_FAILURE;
        shell.release();
    } else if (int rc = shapeToGeos(s, g)) {
        return rc;
    }
    // Taken before the move, which leaves g null.
    out = g.get();
    keepEngineGeometry(s, std::move(g));
    return SG_SUCCESS;
}

PreparedGeometry::~PreparedGeometry() {
    // The prepared form refers to the geometry, so it has to go first; the geometry member is
    // destroyed after this body has run.
    if (prepared)
        GEOSPreparedGeom_destroy_r(geosContext(), prepared);
}

// Meant to be called once per object, as a prepared form from an earlier call is not freed here.
// It builds its own geometry and does not use the one kept with the record.
int PreparedGeometry::prepare(GEOSContextHandle_t h, const SgShapeRec& s) {
    if (int rc = shapeToGeos(s, geometry))
        return rc;
    if (!geometry)
        return SG_FAILURE;
    prepared = GEOSPrepare_r(h, geometry.get());
    return prepared ? SG_SUCCESS : SG_FAILURE;
}

// Both geometries stay owned by their records, so a and b must outlive the use of out. After an
// error code out may be half filled.
int enginePair(const SgShapeRec& a, const SgShapeRec& b, EnginePair& out) {
    out.h = geosContext();
    if (!out.h)
        return SG_FAILURE;
    if (int rc = shapeEngineGeometry(a, out.a))
        return rc;
    return shapeEngineGeometry(b, out.b);
}

namespace {

// Frees a kept engine geometry: with this thread's context, or, when the
// shape outlives it (freed while the thread or the process ends), with a
// context of its own kept for that.
void destroyKept(void* p) {
    if (!p)
        return;
    // State 0 is fine too: geosContext then makes a context for this thread. In state 2 it would
    // return a finished handle. A thread whose context could not be made also falls through to the
    // shared one.
    if (t_contextState != 2) {
        if (GEOSContextHandle_t h = geosContext()) {
            GEOSGeom_destroy_r(h, static_cast<GEOSGeometry*>(p));
            return;
        }
    }
    static std::mutex lateMutex;
    // Several ending threads may get here at once, and a context must not be used by two threads
    // at the same time. The late context is never finished, so it is still there for shapes freed
    // during process exit.
    std::lock_guard<std::mutex> lock(lateMutex);
    static GEOSContextHandle_t late = GEOS_init_r();
    if (late)
        GEOSGeom_destroy_r(late, static_cast<GEOSGeometry*>(p));
}

} // namespace

// Takes ownership of g and works on a const record, as only the cache changes. A geometry kept
// before is dropped and, unless another holder shares it, freed, so pointers got earlier from
// shapeEngineGeometry may then be stale.
void keepEngineGeometry(const SgShapeRec& s, GeomPtr g) {
    SgEngineCache& cache = const_cast<SgEngineCache&>(s.engine);
    cache.geometry = std::shared_ptr<void>(g.release(), destroyKept);
}

int vertexInPreparedInterior(GEOSContextHandle_t h, const GEOSPreparedGeometry* area,
                             const SgShapeRec& s) {
    // The step is a whole-number division, so the number of vertices tested varies: 100 vertices
    // give step 3 and 34 tests, while 63 give step 1 and 63 tests. A result of 0 therefore does
    // not prove that no vertex is inside, only that none of those tested is.
    const size_t n = s.pts.size(), step = n > 32 ? n / 32 : 1;
    for (size_t i = 0; i < n; i += step) {
        GeomPtr point(GEOSGeom_createPointFromXY_r(h, static_cast<double>(s.pts[i].x),
                                                   static_cast<double>(s.pts[i].y)));
        if (!point)
            return -1;
        // Contains-properly leaves out points on the area's boundary. It returns 2 when the engine
        // raises an error, which must be told apart before the plain truth test below.
        const char in = GEOSPreparedContainsProperly_r(h, area, point.get());
        if (in == 2)
            return -1;
        if (in)
            return 1;
    }
    return 0;
}

// Appends to out without clearing it, so collections can recurse into the same Pieces. After an
// error code, pieces gathered before the failure are still in there.
int collectPieces(GEOSContextHandle_t h, const GEOSGeometry* g, int64_t limit, Pieces& out) {
    if (!g)
        return SG_FAILURE;
    if (GEOSisEmpty_r(h, g) == 1)
        return SG_SUCCESS;
    int type = GEOSGeomTypeId_r(h, g);
    switch (type) {
    case GEOS_POINT: {
        Ring r;
        if (int rc = readSeq(h, g, limit, r))
            return rc;
        out.points.insert(out.points.end(), r.begin(), r.end());
        return SG_SUCCESS;
    }
    case GEOS_LINESTRING:
    case GEOS_LINEARRING: {
        Ring r;
        if (int rc = readSeq(h, g, limit, r))
            return rc;
        dropRepeats(r);
        // A line whose points all snap to one grid point is dropped without an error.
        if (r.size() >= 2)
            out.lines.push_back(std::move(r));
        return SG_SUCCESS;
    }
    case GEOS_POLYGON: {
        std::vector<Ring> rings;
        const GEOSGeometry* shell = GEOSGetExteriorRing_r(h, g);
        Ring r;
        if (int rc = readSeq(h, shell, limit, r))
            return rc;
        // Without its shell the polygon has nothing to cut holes from, so it is skipped whole. A
        // hole that collapses is left out alone, further down.
        if (!tidyRing(r))
            return SG_SUCCESS; // collapsed on the grid
        rings.push_back(std::move(r));
        int nh = GEOSGetNumInteriorRings_r(h, g);
        for (int i = 0; i < nh; ++i) {
            Ring hr;
            if (int rc = readSeq(h, GEOSGetInteriorRingN_r(h, g, i), limit, hr))
                return rc;
            if (tidyRing(hr))
                rings.push_back(std::move(hr));
        }
        out.polygons.push_back(std::move(rings));
        return SG_SUCCESS;
    }
    case GEOS_MULTIPOINT:
    case GEOS_MULTILINESTRING:
    case GEOS_MULTIPOLYGON:
    case GEOS_GEOMETRYCOLLECTION: {
        int n = GEOSGetNumGeometries_r(h, g);
        for (int i = 0; i < n; ++i)
            if (int rc = collectPieces(h, GEOSGetGeometryN_r(h, g, i), limit, out))
                return rc;
        return SG_SUCCESS;
    }
    default:
        return SG_INVALID_GEOMETRY_TYPE;
    }
}

// Removes only neighbouring duplicates: A A B A becomes A B A.
void dropRepeats(Ring& r) {
    r.erase(std::unique(r.begin(), r.end()), r.end());
}

// The closing point is taken off so that the size counts the real corners, then put back. A A B C
// A becomes A B C and is closed to A B C A; A B B A shrinks to A B and fails. Points on one line,
// such as (0,0), (2,0), (4,0), pass the count but have no area. When false is returned the ring
// has been changed and may be open.
bool tidyRing(Ring& r) {
    dropRepeats(r);
    if (r.size() >= 2 && r.front() == r.back())
        r.pop_back();
    if (r.size() < 3)
        return false;
    r.push_back(r.front());
    return ringArea2(r.data(), r.size()) != 0;
}

// Uses up p: the ready-made shape and engine geometry are moved out, and rings may be reversed in
// place. A dim other than 0, 1 or 2 leaves s nil, as does a dimension without pieces.
void piecesToShape(Pieces& p, int dim, SgShapeRec& s) {
    s.clearGeometry();
    if (dim == 2 && p.areaShape) {
        // Written once already: the rings as they were oriented then.
        std::unique_ptr<SgShapeRec> done = std::move(p.areaShape);
        s.parts = std::move(done->parts);
        s.subparts = std::move(done->subparts);
        s.pts = std::move(done->pts);
        setEntity(s, s.pts.empty() ? SG_SHAPE_NIL : SG_SHAPE_AREA);
        // Handed over only when there are points, so a nil shape keeps no area geometry.
        if (p.areaEngine && !s.pts.empty())
            keepEngineGeometry(s, std::move(p.areaEngine));
        return;
    }
    int kind = SG_SHAPE_NIL;
    auto addSubpart = [&s](const Ring& r) {
        // The start offset is recorded before the points go in; after the insert it would be the
        // end. Parts are recorded ahead of their subparts for the same reason.
        s.subparts.push_back(s.numPoints());
        s.pts.insert(s.pts.end(), r.begin(), r.end());
    };
    if (dim == 2) {
        size_t rings = 0, points = 0;
        for (const auto& poly : p.polygons)
            for (const Ring& r : poly) {
                ++rings;
                points += r.size();
            }
        s.parts.reserve(p.polygons.size());
        s.subparts.reserve(rings);
        s.pts.reserve(points);
        for (auto& poly : p.polygons) {
            s.parts.push_back(s.numSubparts());
            for (size_t i = 0; i < poly.size(); ++i) {
                Ring& r = poly[i];
                // A shell (i = 0) with a = 8 gives true == true and is reversed. A hole with a = 8
                // is kept, and one with a = -8 gives false == false and is reversed. Reversing a
                // closed ring leaves it closed.
                __int128 a = ringArea2(r.data(), r.size());
                // Shells clockwise (negative), holes counter-clockwise (positive).
                if ((i == 0) == (a > 0))
                    std::reverse(r.begin(), r.end());
                addSubpart(r);
            }
        }
        kind = SG_SHAPE_AREA;
    } else if (dim == 1) {
        for (const Ring& r : p.lines) {
            s.parts.push_back(s.numSubparts());
            addSubpart(r);
        }
        kind = SG_SHAPE_LINE;
    } else if (dim == 0) {
        for (const SysPoint& pt : p.points) {
            s.parts.push_back(s.numSubparts());
            addSubpart(Ring{pt});
        }
        kind = SG_SHAPE_POINT;
    }
    setEntity(s, s.pts.empty() ? SG_SHAPE_NIL : kind);
    if (dim == 2 && p.areaEngine && !s.pts.empty())
        keepEngineGeometry(s, std::move(p.areaEngine));
}

} // namespace sg
