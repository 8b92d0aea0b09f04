#include "OruHorizonClip.h"

#include <cmath>
#include <utility>
#include <vector>

#include "COruClipRegion.h"
#include "COruEnvelopeImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPointCollectionImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruCsysDump.h"
#include "OruCsysTrace.h"
#include "OruObjectImpl.h"
#include "OruProjectGeometry.h"
#include "kellutil.h"
#include "projeng.h"

namespace {

struct Box {
    double minX, minY, maxX, maxY;
};

bool envelopeBox(IOruGeometry* g, Box& b) {
    TOruRef<IOruEnvelope> e(g ? g->getEnvelope() : nullptr);
    if (!e)
        return false;
    b.minX = e->getMinX();
    b.minY = e->getMinY();
    b.maxX = b.minX + e->getWidth();
    b.maxY = b.minY + e->getHeight();
    return !(std::isnan(b.minX) || std::isnan(b.maxX) || b.maxX < b.minX || b.maxY < b.minY);
}

bool contains(const Box& outer, const Box& inner) {
    return outer.minX <= inner.minX && outer.maxX >= inner.maxX && outer.minY <= inner.minY &&
           outer.maxY >= inner.maxY;
}

bool intersects(const Box& a, const Box& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

void setEnvelopeX(IOruGeometry* g, double minX, double maxX) {
    TOruRef<IOruEnvelope> e(g ? g->getEnvelope() : nullptr);
    if (!e)
        return;
    e->setMinX(minX);
    e->setWidth(maxX - minX);
}

// The ring envelopes of a horizon polygon, in ring order.
std::vector<Box> ringBoxes(IOruFeatureGeometry* horizon) {
    std::vector<Box> boxes;
    TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(horizon, ORU_IID_POLYGON);
    TOruRef<IOruRingCollection> rings(pg ? pg->getRings() : nullptr);
    const long n = rings ? rings->getCount() : 0;
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruRing> r(rings->getRing(i));
        Box b;
        if (r && envelopeBox(r.get(), b))
            boxes.push_back(b);
    }
    return boxes;
}

// Calls fn(collection, child) for each point collection of a feature
// geometry: the multipoint's points (child null), each path, each ring.
template <class Fn> void forEachCollection(IOruFeatureGeometry* g, Fn fn) {
    if (!g)
        return;
    switch (g->getType()) {
    case ORU_GEOMETRY_MULTIPOINT: {
        TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g, ORU_IID_MULTIPOINT);
        TOruRef<IOruPointCollection> pts(mp ? mp->getPoints() : nullptr);
        if (pts)
            fn(pts.get(), static_cast<IOruGeometry*>(nullptr));
        break;
    }
    case ORU_GEOMETRY_POLYLINE: {
        TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE);
        TOruRef<IOruPathCollection> paths(pl ? pl->getPaths() : nullptr);
        const long n = paths ? paths->getCount() : 0;
        for (long i = 0; i < n; ++i) {
            TOruRef<IOruPath> p(paths->getPath(i));
            TOruRef<IOruPointCollection> pts(p ? p->getPoints() : nullptr);
            if (pts)
                fn(pts.get(), static_cast<IOruGeometry*>(p.get()));
        }
        break;
    }
    case ORU_GEOMETRY_POLYGON: {
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON);
        TOruRef<IOruRingCollection> rings(pg ? pg->getRings() : nullptr);
        const long n = rings ? rings->getCount() : 0;
        for (long i = 0; i < n; ++i) {
            TOruRef<IOruRing> r(rings->getRing(i));
            TOruRef<IOruPointCollection> pts(r ? r->getPoints() : nullptr);
            if (pts)
                fn(pts.get(), static_cast<IOruGeometry*>(r.get()));
        }
        break;
    }
    default:
        break;
    }
}

bool hasEnvelope(IOruGeometry* g) {
    return static_cast<bool>(TOruRef<IOruEnvelope>(g ? g->getEnvelope() : nullptr));
}

void densifyStep(IOruFeatureGeometry* g, double step) {
    if (!g)
        return;
    if (g->getType() == ORU_GEOMETRY_POLYGON) {
        if (TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON))
            pg->densify(step);
    } else if (g->getType() == ORU_GEOMETRY_POLYLINE) {
        if (TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE))
            pl->densify(step);
    }
}

const char kRingDashes[] = "----------------------------------------------------";

} // namespace

int oruCoordSysLibraryPresent() {
    return 1;
}

// ---- longitude normalisation --------------------------------------------------

double wrapLongitude(double x) {
    if (!std::isfinite(x) || (x >= -180.0 && x < 180.0))
        return x;
    double r = x - 360.0 * std::floor((x + 180.0) / 360.0);
    // Guard the rounding at the upper end of the range.
    if (r >= 180.0)
        r -= 360.0;
    if (r < -180.0)
        r += 360.0;
    return r;
}

int closeRingAtJumps(IOruRing* ring, int ringIndex, const long* positions, int count,
                     bool closePole) {
    COruRingImpl* impl = dynamic_cast<COruRingImpl*>(ring);
    if (!impl || count <= 0)
        return 0;
    const COruPt* pts = impl->getPointArray();
    const long n = impl->getPointCount();
    if (!pts || n < 2)
        return 0;
    std::vector<COruPt> out;
    try {
        out.reserve(static_cast<size_t>(n) + 4u * static_cast<size_t>(count));
    } catch (...) {
        return 0; // the ring stays unchanged
    }
    const bool trace = g_oruCsysTrace.geoNormalize != 0;
    if (trace)
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", kRingDashes);
    long next = 0;
    for (int j = 0; j < count; ++j) {
        const long pos = positions[j];
        if (pos <= 0 || pos >= n)
            continue;
        for (; next < pos; ++next)
            out.push_back(pts[next]);
        const COruPt& before = pts[pos - 1];
        const COruPt& after = pts[pos];
        if (trace) {
            printFmt(ORU_CSYS_TRACE_LEVEL, "Close ring %d before point %ld", ringIndex, pos);
            printFmt(ORU_CSYS_TRACE_LEVEL, "%s (%16.10lf, %16.10lf)", "-->", before.x, before.y);
        }
        const size_t firstAdded = out.size();
        const double d = before.x < 0 ? -180.0 : 180.0;
        const double f = std::fabs(d - before.x);
        const double e = std::fabs(-d - after.x);
        if (f > 2e-7) {
            double y1 = e < 2e-7 ? after.y : before.y + (after.y - before.y) * f / (f + e);
            out.emplace_back(d, y1);
        }
        if (closePole) {
            double p = (after.x - before.x) < 0 ? -90.0 : 90.0;
            out.emplace_back(d, p);
            out.emplace_back(-d, p);
        }
        if (e > 2e-7) {
            double y2 = f < 2e-7 ? before.y : after.y - (after.y - before.y) * e / (f + e);
            out.emplace_back(-d, y2);
        }
        if (trace) {
            for (size_t k = firstAdded; k < out.size(); ++k)
                printFmt(ORU_CSYS_TRACE_LEVEL, "%s (%16.10lf, %16.10lf)", "add", out[k].x,
                         out[k].y);
            printFmt(ORU_CSYS_TRACE_LEVEL, "%s (%16.10lf, %16.10lf)", "<--", after.x, after.y);
        }
    }
    for (; next < n; ++next)
        out.push_back(pts[next]);
    if (trace)
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", kRingDashes);
    return impl->set(out.data(), static_cast<unsigned long>(out.size()));
}

namespace {

// A ring that crosses the 180th meridian as often eastwards as westwards
// (an even number of jumps, its longitudes closing again once the jumps are
// undone) encloses no pole: it is split at the meridian into one ring per
// piece, each on its own side, instead of being rebuilt as one ring that
// runs across the whole world. The pieces come from clipping the unwrapped
// ring by each 360-degree window; they keep the ring's orientation (a
// counter-clockwise ring gives holes). Null when the ring is no such ring
// (its jumps wind round a pole) or memory is short.
TOruRef<COruRingCollectionImpl> splitRingAtAntimeridian(COruRingImpl* ring) {
    TOruRef<COruRingCollectionImpl> none;
    const COruPt* pts = ring->getPointArray();
    const long n = ring->getPointCount();
    if (!pts || n < 4)
        return none;
    std::vector<COruPt> unwrapped;
    try {
        unwrapped.resize(static_cast<size_t>(n));
    } catch (...) {
        return none;
    }
    double shift = 0.0;
    double minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    unwrapped[0] = pts[0];
    for (long k = 1; k < n; ++k) {
        const double dx = pts[k].x - pts[k - 1].x;
        if (dx > 270.0)
            shift -= 360.0;
        else if (dx < -270.0)
            shift += 360.0;
        unwrapped[static_cast<size_t>(k)] = COruPt(pts[k].x + shift, pts[k].y);
        minX = std::fmin(minX, pts[k].x + shift);
        maxX = std::fmax(maxX, pts[k].x + shift);
        minY = std::fmin(minY, pts[k].y);
        maxY = std::fmax(maxY, pts[k].y);
    }
    if (shift != 0.0 || !std::isfinite(minX) || !std::isfinite(maxX))
        return none; // winds round a pole
    // A point within rounding of a window's meridian lies on it: the clip
    // then never sees a sliver between the meridian and the point.
    for (COruPt& p : unwrapped) {
        const double meridian = -180.0 + 360.0 * std::round((p.x + 180.0) / 360.0);
        if (std::fabs(p.x - meridian) < 1e-9)
            p.x = meridian;
    }
    TOruRef<COruRingImpl> whole(
        new COruRingImpl(unwrapped.data(), static_cast<unsigned long>(n), 0));
    if (!whole)
        return none;
    // The hole mark comes from the unwrapped ring's own orientation: the
    // mark of a ring whose points jump across the world says nothing.
    COruRingImpl* one = whole.get();
    TOruRef<COruRingCollectionImpl> wholeRings(new COruRingCollectionImpl(&one, 1));
    TOruRef<COruPolygonImpl> wholePolygon(wholeRings ? new COruPolygonImpl(wholeRings.get())
                                                     : nullptr);
    TOruRef<COruRingCollectionImpl> pieces(new COruRingCollectionImpl(0ul));
    if (!wholePolygon || !pieces)
        return none;
    const long first = static_cast<long>(std::floor((minX + 180.0) / 360.0));
    const long last = static_cast<long>(std::floor((maxX + 180.0) / 360.0));
    for (long w = first; w <= last; ++w) {
        const double west = -180.0 + 360.0 * static_cast<double>(w);
        const COruClipRegion window(west, west + 360.0, minY - 1.0, maxY + 1.0);
        TOruRef<IOruPolygon> part(window.clip(wholePolygon.get()));
        COruPolygonImpl* partImpl = dynamic_cast<COruPolygonImpl*>(part.get());
        COruRingCollectionImpl* partRings = partImpl ? partImpl->getRingCollection() : nullptr;
        for (long r = 0; partRings && r < partRings->count(); ++r) {
            COruRingImpl* piece = partRings->at(r);
            if (!piece || !piece->getPointArray())
                continue;
            double cx = 0, cy = 0, area = 0;
            if (piece->getCentroid(cx, cy, area) != 0) {
                partRings->setRing(r, nullptr); // no area: a touch, not a piece
                continue;
            }
            // Back into [-180, 180]: the window's own meridians become +-180.
            std::vector<COruPt> shifted(piece->getPointArray(),
                                        piece->getPointArray() + piece->getPointCount());
            for (COruPt& p : shifted)
                p.x -= 360.0 * static_cast<double>(w);
            if (!piece->set(shifted.data(), static_cast<unsigned long>(shifted.size())))
                return none;
        }
        if (partRings && partRings->count() > 0 && !pieces->appendCopies(partRings))
            return none;
    }
    long kept = 0;
    for (long r = 0; r < pieces->count(); ++r)
        kept += pieces->at(r) ? 1 : 0;
    if (kept == 0)
        return none;
    return pieces;
}

} // namespace

namespace {

// A path that crosses the 180th meridian (a jump of more than 270 degrees
// between two points, or points past +-180) cut there into pieces, each
// within [-180, 180], with the crossing point interpolated at both ends.
// Empty when the path does not cross.
std::vector<std::vector<COruPt>> splitPathAtAntimeridian(const COruPt* pts, long n) {
    std::vector<std::vector<COruPt>> pieces;
    if (!pts || n < 2)
        return pieces;
    // Continuous longitudes first.
    std::vector<COruPt> line(pts, pts + n);
    double shift = 0.0;
    bool crosses = false;
    for (long k = 1; k < n; ++k) {
        const double dx = pts[k].x - pts[k - 1].x;
        if (dx > 270.0)
            shift -= 360.0;
        else if (dx < -270.0)
            shift += 360.0;
        line[static_cast<size_t>(k)].x = pts[k].x + shift;
    }
    for (const COruPt& p : line)
        if (!std::isfinite(p.x) || p.x > 180.0 || p.x < -180.0)
            crosses = true;
    if (!crosses)
        return pieces;
    // The 360-degree window of a longitude (window w covers
    // [-180 + 360w, 180 + 360w]); a point on a window's edge belongs to the
    // window the line is in.
    auto windowOf = [](double x) { return std::floor((x + 180.0) / 360.0); };
    std::vector<COruPt> current;
    double window = windowOf(line[0].x);
    auto flush = [&]() {
        if (current.size() >= 2) {
            for (COruPt& p : current)
                p.x -= 360.0 * window;
            pieces.push_back(current);
        }
        current.clear();
    };
    current.push_back(line[0]);
    for (size_t k = 1; k < line.size(); ++k) {
        const COruPt a = line[k - 1], b = line[k];
        double w = windowOf(b.x);
        // A point on an edge of the current window stays in it.
        if (b.x == -180.0 + 360.0 * window || b.x == 180.0 + 360.0 * window)
            w = window;
        // Every window edge between a and b cuts the line.
        while (w != window) {
            const double edge = -180.0 + 360.0 * (w > window ? window + 1 : window);
            const double t = (edge - a.x) / (b.x - a.x);
            const COruPt cut(edge, a.y + t * (b.y - a.y));
            current.push_back(cut);
            flush();
            window += w > window ? 1 : -1;
            current.push_back(cut);
        }
        current.push_back(b);
    }
    flush();
    return pieces;
}

// Splits every path of a polyline that crosses the 180th meridian; 1 when
// one was split.
int splitPathsAtAntimeridian(IOruFeatureGeometry* geometry) {
    TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(geometry, ORU_IID_POLYLINE);
    COruPolylineImpl* impl = dynamic_cast<COruPolylineImpl*>(pl.get());
    COruPathCollectionImpl* paths = impl ? impl->getPathCollection() : nullptr;
    if (!paths)
        return 0;
    int changed = 0;
    for (long i = paths->count(); i-- > 0;) {
        COruPathImpl* path = paths->at(i);
        TOruRef<IOruPointCollection> pc(path ? path->getPoints() : nullptr);
        COruPointCollectionImpl* pts = dynamic_cast<COruPointCollectionImpl*>(pc.get());
        if (!pts)
            continue;
        std::vector<std::vector<COruPt>> pieces =
            splitPathAtAntimeridian(pts->getPointArray(), pts->getCount());
        if (pieces.empty())
            continue;
        std::vector<TOruRef<COruPathImpl>> held;
        std::vector<COruPathImpl*> list;
        for (std::vector<COruPt>& piece : pieces) {
            held.emplace_back(
                new COruPathImpl(piece.data(), static_cast<unsigned long>(piece.size()), 0));
            if (!held.back())
                return changed; // no memory: the rest stays as it is
            list.push_back(held.back().get());
        }
        if (paths->replacePath(i, list.data(), static_cast<long>(list.size())))
            changed = 1;
    }
    if (changed)
        geometry->updateEnvelope();
    return changed;
}

// Brings the points of a multipoint that lie past the 180th meridian (on
// the far side of a central or prime meridian away from Greenwich) back
// into -180..180; 1 when one moved.
int wrapPointsAtAntimeridian(IOruFeatureGeometry* geometry) {
    TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(geometry, ORU_IID_MULTIPOINT);
    TOruRef<IOruPointCollection> pc(mp ? mp->getPoints() : nullptr);
    COruPointCollectionImpl* pts = dynamic_cast<COruPointCollectionImpl*>(pc.get());
    COruPt* p = pts ? pts->getPointArray() : nullptr;
    if (!p)
        return 0;
    int changed = 0;
    for (long i = 0; i < pts->getCount(); ++i) {
        if (p[i].x > 180.0 && p[i].x <= 540.0) {
            p[i].x -= 360.0;
            changed = 1;
        } else if (p[i].x < -180.0 && p[i].x >= -540.0) {
            p[i].x += 360.0;
            changed = 1;
        }
    }
    if (changed)
        geometry->updateEnvelope();
    return changed;
}

} // namespace

int GeoNormalize(IOruFeatureGeometry* geometry, IOruCoordSys* cs) {
    if (geometry && geometry->getType() == ORU_GEOMETRY_POLYLINE)
        return splitPathsAtAntimeridian(geometry);
    if (geometry && geometry->getType() == ORU_GEOMETRY_MULTIPOINT)
        return wrapPointsAtAntimeridian(geometry);
    if (!geometry || geometry->getType() != ORU_GEOMETRY_POLYGON)
        return 0;
    TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON);
    if (!pg)
        return 0;
    COruPolygonImpl* pgImpl = dynamic_cast<COruPolygonImpl*>(pg.get());
    COruRingCollectionImpl* ringImpls = pgImpl ? pgImpl->getRingCollection() : nullptr;
    const bool twoPoles = cs && cs->numPoles() == 2;
    int changed = 0;
    TOruRef<IOruRingCollection> rings(pg->getRings());
    const long nr = rings ? rings->getCount() : 0;
    // Rings split at the meridian, replaced after the walk (last first, so
    // that the indexes stay right).
    std::vector<std::pair<long, TOruRef<COruRingCollectionImpl>>> splits;
    for (long i = 0; i < nr; ++i) {
        TOruRef<IOruRing> ring(rings->getRing(i));
        if (!ring)
            continue;
        TOruRef<IOruPointCollection> pc(ring->getPoints());
        const long n = pc ? pc->getCount() : 0;
        int jumps = 0;
        long positions[2] = {0, 0};
        double px = 0;
        bool beyond = false; // longitudes past +-180 (a central meridian's side)
        for (long k = 0; k < n; ++k) {
            double x = 0, y = 0;
            pc->getPoint(k, x, y);
            if (k > 0 && std::fabs(x - px) > 270.0) {
                if (jumps < 2)
                    positions[jumps] = k;
                ++jumps;
            }
            if (x > 180.0 || x < -180.0)
                beyond = true;
            px = x;
        }
        if (jumps == 0 && !beyond)
            continue;
        COruRingImpl* impl = dynamic_cast<COruRingImpl*>(ring.get());
        // Split at the meridian: a ring that jumps across it an even number
        // of times, or one that runs on past it without a jump (the inverse
        // of a projection keeps longitudes on its central meridian's side).
        if ((jumps == 0 || (jumps % 2 == 0 && !twoPoles)) && impl && ringImpls) {
            TOruRef<COruRingCollectionImpl> pieces = splitRingAtAntimeridian(impl);
            if (pieces) {
                splits.emplace_back(i, std::move(pieces));
                continue;
            }
        }
        if (jumps == 0)
            continue;
        if (jumps == 1 || jumps == 2) {
            bool closePole = jumps == 1 || twoPoles;
            if (closeRingAtJumps(ring.get(), static_cast<int>(i), positions, jumps, closePole))
                changed = 1;
        } else if (g_oruCsysTrace.geoNormalize) {
            printFmt(ORU_CSYS_TRACE_LEVEL, "GeoNormalize: too many jump points (%d)", jumps);
        }
    }
    for (size_t k = splits.size(); k-- > 0;) {
        COruRingCollectionImpl* pieces = splits[k].second.get();
        std::vector<COruRingImpl*> list;
        for (long r = 0; r < pieces->count(); ++r)
            if (pieces->at(r))
                list.push_back(pieces->at(r));
        if (ringImpls->replaceRing(splits[k].first, list.data(), static_cast<long>(list.size())))
            changed = 1;
    }
    if (changed) {
        if (pgImpl)
            pgImpl->clearCentroid();
        pg->updateEnvelope();
    }
    return changed;
}

namespace {

struct XRange {
    double minB = 1e30, maxB = -1e30, minA = 1e30, maxA = -1e30;
    void add(const XRange& o) {
        minB = std::fmin(minB, o.minB);
        maxB = std::fmax(maxB, o.maxB);
        minA = std::fmin(minA, o.minA);
        maxA = std::fmax(maxA, o.maxA);
    }
    void rule(double& lo, double& hi) const {
        if (maxB - minB > 358.0) {
            lo = -180.0;
            hi = 180.0;
            return;
        }
        lo = minA < -178.0 ? -180.0 : minA;
        hi = maxA > 178.0 ? 180.0 : maxA;
    }
};

// Wraps the longitudes of one collection; true when a point moved. With
// `keepOnMeridian` a path or ring lying within [-180, 180] stays as it is:
// a piece that ends on the 180th meridian (one half of a ring split there)
// would otherwise be torn across the world.
bool wrapLongitudes(IOruPointCollection* points, XRange& r, bool keepOnMeridian) {
    COruPointCollectionImpl* impl = dynamic_cast<COruPointCollectionImpl*>(points);
    if (!impl)
        return false;
    COruPt* p = impl->getPointArray();
    const long n = impl->getCount();
    bool within = keepOnMeridian;
    for (long i = 0; within && p && i < n; ++i)
        within = std::isnan(p[i].x) || (p[i].x >= -180.0 && p[i].x <= 180.0);
    if (within) {
        for (long i = 0; p && i < n; ++i) {
            if (std::isnan(p[i].x))
                continue;
            r.minB = r.minA = std::fmin(r.minB, p[i].x);
            r.maxB = r.maxA = std::fmax(r.maxB, p[i].x);
        }
        return false;
    }
    bool moved = false;
    for (long i = 0; p && i < n; ++i) {
        double x = p[i].x;
        if (std::isnan(x))
            continue;
        r.minB = std::fmin(r.minB, x);
        r.maxB = std::fmax(r.maxB, x);
        double w = wrapLongitude(x);
        if (w != x) {
            p[i].x = w;
            moved = true;
        }
        r.minA = std::fmin(r.minA, w);
        r.maxA = std::fmax(r.maxA, w);
    }
    return moved;
}

} // namespace

int wgs84Fix(IOruFeatureGeometry* geometry) {
    Box b;
    if (!geometry || !envelopeBox(geometry, b))
        return 0;
    // Half-open range: -180 stays, +180 becomes -180.
    if (b.minX >= -180.0 && b.maxX < 180.0)
        return 0;
    XRange total;
    bool anyMoved = false;
    bool treatFollowing = false;
    const int type = geometry->getType();
    forEachCollection(geometry, [&](IOruPointCollection* pts, IOruGeometry* child) {
        XRange r;
        bool moved = wrapLongitudes(pts, r, child != nullptr);
        total.add(r);
        anyMoved = anyMoved || moved;
        if (type == ORU_GEOMETRY_MULTIPOINT || !child)
            return;
        if (moved)
            treatFollowing = true;
        if (treatFollowing && r.minA <= r.maxA) {
            double lo, hi;
            r.rule(lo, hi);
            child->updateEnvelope();
            setEnvelopeX(child, lo, hi);
        }
    });
    if (anyMoved && total.minA <= total.maxA) {
        double lo, hi;
        total.rule(lo, hi);
        if (type == ORU_GEOMETRY_MULTIPOINT) {
            geometry->updateEnvelope();
            setEnvelopeX(geometry, lo, hi);
        } else {
            // The whole geometry's envelope spans its children's fixed ones.
            setEnvelopeX(geometry, lo, hi);
        }
    }
    return anyMoved ? 1 : 0;
}

// ---- horizon clipping -----------------------------------------------------------

long keepPointsInBox(IOruPointCollection* points, double minX, double minY, double maxX,
                     double maxY) {
    COruPointCollectionImpl* impl = dynamic_cast<COruPointCollectionImpl*>(points);
    if (!impl)
        return 0;
    const COruPt* p = impl->getPointArray();
    const long n = impl->getCount();
    auto inside = [&](const COruPt& q) {
        return q.x >= minX && q.x <= maxX && q.y >= minY && q.y <= maxY;
    };
    long kept = 0;
    for (long i = 0; p && i < n; ++i)
        if (inside(p[i]))
            ++kept;
    if (kept == n)
        return kept;
    if (kept == 0) {
        impl->adoptPoints(nullptr, 0);
        return 0;
    }
    COruPt* out = new COruPt[static_cast<size_t>(kept)];
    if (!out)
        return n; // no memory: every point stays
    long k = 0;
    for (long i = 0; i < n; ++i)
        if (inside(p[i]))
            out[k++] = p[i];
    impl->adoptPoints(out, kept);
    return kept;
}

IOruFeatureGeometry* clipToHorizonRings(IOruFeatureGeometry* horizon,
                                        IOruFeatureGeometry* geometry) {
    Box hb, gb;
    if (!horizon || !geometry || !envelopeBox(horizon, hb) || !envelopeBox(geometry, gb) ||
        !intersects(hb, gb))
        return nullptr;
    std::vector<Box> boxes = ringBoxes(horizon);
    const int type = geometry->getType();
    TOruRef<IOruFeatureGeometry> result;
    bool keptInPlace = false; // a multipoint's points were kept or dropped in place
    // Appends a piece to the result so far (or makes it the result); `addTo`
    // appends to an accumulated result of the geometry's own class.
    auto gather = [&](TOruRef<IOruFeatureGeometry> part, auto addTo) {
        if (!part)
            return;
        if (!result)
            result = std::move(part);
        else if (result.get() != geometry)
            addTo(result.get(), part.get());
    };
    for (size_t k = boxes.size(); k-- > 0;) {
        const Box& R = boxes[k];
        if (contains(R, gb)) {
            result.reset(oruWithRef(geometry));
            break;
        }
        if (!intersects(R, gb))
            continue;
        if (type == ORU_GEOMETRY_MULTIPOINT) {
            TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(geometry, ORU_IID_MULTIPOINT);
            TOruRef<IOruPointCollection> pts(mp ? mp->getPoints() : nullptr);
            long kept = keepPointsInBox(pts.get(), R.minX, R.minY, R.maxX, R.maxY);
            keptInPlace = true;
            if (kept > 0 && !result)
                result.reset(oruWithRef(geometry));
        } else if (type == ORU_GEOMETRY_POLYLINE) {
            TOruRef<COruEnvelopeImpl> rect(new COruEnvelopeImpl(R.minX, R.minY, R.maxX, R.maxY));
            if (!rect)
                continue;
            gather(TOruRef<IOruFeatureGeometry>(geometry->clip(rect.get())),
                   [](IOruFeatureGeometry* acc, IOruFeatureGeometry* part) {
                       if (COruPolylineImpl* lines = dynamic_cast<COruPolylineImpl*>(acc))
                           lines->addPaths(part);
                   });
        } else if (type == ORU_GEOMETRY_POLYGON) {
            TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON);
            if (!pg)
                continue;
            COruClipRegion region(R.minX, R.maxX, R.minY, R.maxY);
            gather(TOruRef<IOruFeatureGeometry>(region.clip(pg.get())),
                   [](IOruFeatureGeometry* acc, IOruFeatureGeometry* part) {
                       if (COruPolygonImpl* areas = dynamic_cast<COruPolygonImpl*>(acc))
                           areas->addRings(part);
                   });
        }
    }
    // The geometry itself, whole inside a ring, keeps its points and so its
    // envelope (which its box above was taken from).
    if (result && (result.get() != geometry || keptInPlace))
        result->updateEnvelope();
    return result.take();
}

IOruFeatureGeometry* clipToGCSHorizon(IOruCoordSys* cs, IOruFeatureGeometry* geometry) {
    if (!cs || !geometry)
        return nullptr;
    TOruRef<IOruFeatureGeometry> horizon(cs->getGCSHorizon());
    IOruFeatureGeometry* result = clipToHorizonRings(horizon.get(), geometry);
    if (result && result->getType() != ORU_GEOMETRY_MULTIPOINT && hasEnvelope(result))
        densifyStep(result, 10.0);
    return result;
}

void quickClipToHorizon(IOruFeatureGeometry* horizon, IOruFeatureGeometry* geometry) {
    Box gb;
    if (!horizon || !geometry || !envelopeBox(geometry, gb))
        return;
    // Nothing happens when every ring envelope of the horizon either holds
    // the geometry or misses it (a geometry wholly outside keeps its points:
    // the quick clip never empties one). Otherwise the points stay too (a box
    // of the geometry's own envelope keeps every one of them) and only the
    // envelope is computed again.
    bool straddles = false;
    for (const Box& R : ringBoxes(horizon))
        if (!contains(R, gb) && intersects(R, gb))
            straddles = true;
    if (straddles)
        geometry->updateEnvelope();
}

void quickClipToGCSHorizon(IOruCoordSys* cs, IOruFeatureGeometry* geometry) {
    if (!cs || !geometry)
        return;
    quickClipToHorizon(TOruRef<IOruFeatureGeometry>(cs->getGCSHorizon()).get(), geometry);
    if (geometry->getType() == ORU_GEOMETRY_POLYGON && hasEnvelope(geometry))
        densifyStep(geometry, 10.0);
}

IOruFeatureGeometry* clipToPCSHorizonRings(IOruCoordSys* cs, IOruFeatureGeometry* geometry) {
    if (!geometry)
        return nullptr;
    TOruRef<IOruFeatureGeometry> horizon(cs ? cs->getPCSHorizon() : nullptr);
    if (!horizon)
        return oruWithRef(geometry);
    IOruFeatureGeometry* result = nullptr;
    if (geometry->getType() != ORU_GEOMETRY_MULTIPOINT)
        result = clipToHorizonRings(horizon.get(), geometry);
    if (!result) {
        quickClipToHorizon(horizon.get(), geometry);
        result = oruWithRef(geometry);
    }
    return result;
}

void densifyByWidth(IOruFeatureGeometry* geometry) {
    Box b;
    if (!geometry || !envelopeBox(geometry, b))
        return;
    densifyStep(geometry, (b.maxX - b.minX) / 100.0);
}

void densifyPolygon(IOruPolygon* polygon) {
    densifyByWidth(polygon);
}

IOruFeatureGeometry* projectToWgs84WithHorizon(IOruCoordSys* source, IOruCoordSys* target,
                                               IOruFeatureGeometry* geometry) {
    if (!source || !target || !geometry)
        return nullptr;
    TOruRef<IOruFeatureGeometry> horizon(source->getPCSHorizon());
    TOruRef<IOruPolygon> hp = oruQuery<IOruPolygon>(horizon.get(), ORU_IID_POLYGON);
    IOruFeatureGeometry* result = hp ? geometry->intersect(hp.get()) : nullptr;
    const bool trace = g_oruCsysTrace.projection != 0;
    if (result) {
        if (trace)
            traceStep("--intersected with PCS horizon--", result);
        if (result->getType() == ORU_GEOMETRY_POLYLINE ||
            result->getType() == ORU_GEOMETRY_POLYGON) {
            densifyByWidth(result);
            if (trace)
                traceStep("--densified--", result);
        }
    } else {
        if (trace)
            printFmt(ORU_CSYS_TRACE_LEVEL,
                     "--projectToWgs84WithHorizon: failed intersect, using original--");
        result = oruWithRef(geometry);
    }
    projectFromTo(source, target, result);
    return result;
}

IOruFeatureGeometry* projectFromWgs84WithHorizon(IOruCoordSys* target, IOruCoordSys* source,
                                                 IOruFeatureGeometry* geometry) {
    if (!target || !source || !geometry)
        return nullptr;
    Box gb;
    TOruRef<IOruFeatureGeometry> horizon(target->getGCSHorizon());
    bool inside = false;
    if (horizon && envelopeBox(geometry, gb))
        for (const Box& R : ringBoxes(horizon.get()))
            if (contains(R, gb))
                inside = true;
    IOruFeatureGeometry* result = nullptr;
    if (inside || !horizon) {
        result = oruWithRef(geometry);
    } else {
        TOruRef<IOruPolygon> hp = oruQuery<IOruPolygon>(horizon.get(), ORU_IID_POLYGON);
        result = hp ? geometry->intersect(hp.get()) : nullptr;
        if (!result)
            return nullptr;
        if (g_oruCsysTrace.projection)
            traceStep("--intersected with GCS horizon--", result);
        densifyByWidth(result);
        if (g_oruCsysTrace.projection)
            traceStep("--densified--", result);
    }
    projectFromTo(source, target, result);
    return result;
}

IOruFeatureGeometry* clipPoles(IOruFeatureGeometry* geometry, IOruCoordSys* cs) {
    if (!geometry)
        return nullptr;
    pe_pcsinfo* info = cs ? cs->getPCSInfo() : nullptr;
    double north = 89.9, south = -89.9;
    int nt = info ? PE_PCSINFO_NORTH_TYPE(info) : -1;
    int st = info ? PE_PCSINFO_SOUTH_TYPE(info) : -1;
    if (nt != 2 && nt != 3)
        north *= 1000.0;
    if (st != 2 && st != 3)
        south *= 1000.0;
    Box gb;
    if (!envelopeBox(geometry, gb) || (gb.minY >= south && gb.maxY <= north))
        return oruWithRef(geometry);
    COruPt rect[5] = {{-1800, south}, {-1800, north}, {1800, north}, {1800, south}, {-1800, south}};
    unsigned long start = 0;
    TOruRef<COruPolygonImpl> box(new COruPolygonImpl(rect, 5, 1, &start, 0, nullptr, 0.0));
    return box ? geometry->intersect(box.get()) : nullptr;
}
