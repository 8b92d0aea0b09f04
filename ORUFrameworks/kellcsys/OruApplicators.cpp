#include "OruApplicators.h"

#include <cmath>
#include <utility>
#include <vector>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "COruPolygonImpl.h"
#include "COruString.h"
#include "COruUString.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointApplicator.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruCsysDump.h"
#include "OruCsysTrace.h"
#include "OruHorizonClip.h"
#include "OruObjectImpl.h"
#include "OruProjectGeometry.h"
#include "kellgeomops.h"
#include "kellutil.h"
#include "projeng.h"

namespace {

// A deep copy of the caller's geometry, so that no step changes it.
IOruFeatureGeometry* workingCopy(IOruFeatureGeometry* g) {
    TOruRef<IOruObject> copy(g ? g->clone() : nullptr);
    return oruQuery<IOruFeatureGeometry>(copy.get(), ORU_IID_FEATUREGEOMETRY).take();
}

// WGS 84, the way between two projected systems, with a reference for the
// caller. Each thread makes its own once: making a system takes the
// process-wide list of systems and writes the system's text, which every
// feature of a layer between two projected systems paid for, one thread
// after the other. The steps only read it.
IOruCoordSys* newWgs84() {
    static thread_local TOruRef<COruCoordSys> kept;
    if (!kept) {
        TOruRef<COruCoordSys> cs(new COruCoordSys);
        if (!cs || !cs->setCoordSysID(4326))
            return nullptr;
        kept = std::move(cs);
    }
    return oruWithRef(kept.get());
}

double envelopeWidth(IOruGeometry* g) {
    TOruRef<IOruEnvelope> e(g ? g->getEnvelope() : nullptr);
    return e ? e->getWidth() : 0.0;
}

long countPoints(IOruFeatureGeometry* g, bool print) {
    long total = 0;
    auto walk = [&](TOruRef<IOruPointCollection> pts) {
        if (!pts)
            return;
        long n = pts->getCount();
        if (print) {
            for (long i = 0; i < n; ++i) {
                double x = 0, y = 0;
                pts->getPoint(i, x, y);
                printFmt(ORU_CSYS_TRACE_LEVEL, "%4ld %10.4lf %10.4lf", total + i, x, y);
            }
        }
        total += n;
    };
    if (!g)
        return 0;
    switch (g->getType()) {
    case ORU_GEOMETRY_MULTIPOINT: {
        if (TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g, ORU_IID_MULTIPOINT))
            walk(TOruRef<IOruPointCollection>(mp->getPoints()));
        break;
    }
    case ORU_GEOMETRY_POLYLINE: {
        TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE);
        TOruRef<IOruPathCollection> paths(pl ? pl->getPaths() : nullptr);
        for (long i = 0; paths && i < paths->getCount(); ++i)
            if (TOruRef<IOruPath> p{paths->getPath(i)})
                walk(TOruRef<IOruPointCollection>(p->getPoints()));
        break;
    }
    case ORU_GEOMETRY_POLYGON: {
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON);
        TOruRef<IOruRingCollection> rings(pg ? pg->getRings() : nullptr);
        for (long i = 0; rings && i < rings->getCount(); ++i)
            if (TOruRef<IOruRing> r{rings->getRing(i)})
                walk(TOruRef<IOruPointCollection>(r->getPoints()));
        break;
    }
    default:
        break;
    }
    return total;
}

bool stepTrace() {
    return g_oruCsysTrace.projection != 0;
}

void step(const char* title, IOruGeometry* g = nullptr) {
    if (!stepTrace())
        return;
    if (g)
        traceStep(title, g);
    else
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", title);
}

void stepCode(const char* format, int code) {
    if (stepTrace())
        printFmt(ORU_CSYS_TRACE_LEVEL, format, code);
}

// Common start: the two systems, or the geometry itself (reference added)
// when no projection is needed. Returns true when the caller is done.
bool commonStart(IOruGeometry* geometry, IOruPointApplicator& applicator,
                 TOruRef<IOruCoordSys>& source, TOruRef<IOruCoordSys>& target,
                 IOruGeometry*& done) {
    done = nullptr;
    if (!geometry)
        return true;
    source.reset(applicator.getSourceCoordSys());
    target.reset(applicator.getTargetCoordSys());
    if (!source || !target || source->isNull() || target->isNull() ||
        source->isEqual(target.get())) {
        done = oruWithRef(geometry);
        return true;
    }
    return false;
}

void densifyFilter(IOruFeatureGeometry* g) {
    if (g && (g->getType() == ORU_GEOMETRY_POLYGON || g->getType() == ORU_GEOMETRY_POLYLINE))
        densifyByWidth(g);
}

// clipToGCSHorizon with the quick clip as fallback (a new reference).
IOruFeatureGeometry* clipOrQuickClip(IOruCoordSys* cs, IOruFeatureGeometry* g) {
    IOruFeatureGeometry* c = clipToGCSHorizon(cs, g);
    if (c)
        return c;
    step("--clipToGCSHorizon failed: using quick clip--");
    quickClipToGCSHorizon(cs, g);
    return oruWithRef(g);
}

} // namespace

IOruGeometry* FeatureGeometryApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    TOruRef<IOruCoordSys> source, target;
    IOruGeometry* done = nullptr;
    if (commonStart(geometry, applicator, source, target, done))
        return done;
    TOruRef<IOruFeatureGeometry> original =
        oruQuery<IOruFeatureGeometry>(geometry, ORU_IID_FEATUREGEOMETRY);
    if (!original)
        return nullptr;
    TOruRef<IOruFeatureGeometry> work(workingCopy(original.get()));
    if (!work)
        return nullptr;

    const bool countThem = g_oruCsysTrace.feature != 0;
    long before = 0;
    if (countThem || g_oruCsysTrace.featurePts)
        before = countPoints(work.get(), g_oruCsysTrace.featurePts != 0);

    TOruRef<IOruFeatureGeometry> result;
    if (source->isWgs84()) {
        TOruRef<IOruFeatureGeometry> c1(clipToGCSHorizon(target.get(), work.get()));
        TOruRef<IOruFeatureGeometry> c2(c1 ? target->clipToGCSShape(c1.get()) : nullptr);
        if (c2) {
            projectFromTo(source.get(), target.get(), c2.get());
            result.reset(clipToPCSHorizonRings(target.get(), c2.get()));
        }
    } else if (target->isWgs84()) {
        TOruRef<IOruFeatureGeometry> c1(clipToPCSHorizonRings(source.get(), work.get()));
        if (c1) {
            projectFromTo(source.get(), target.get(), c1.get());
            GeoNormalize(c1.get(), source.get());
            TOruRef<IOruFeatureGeometry> c2(clipToGCSHorizon(target.get(), c1.get()));
            if (c2) {
                wgs84Fix(c2.get());
                result.reset(source->clipToGCSShape(c2.get()));
            }
        }
    } else {
        TOruRef<IOruCoordSys> wgs(newWgs84());
        if (wgs) {
            projectFromTo(source.get(), wgs.get(), work.get());
            GeoNormalize(work.get(), source.get());
            TOruRef<IOruFeatureGeometry> c1(clipToGCSHorizon(target.get(), work.get()));
            TOruRef<IOruFeatureGeometry> c2(c1 ? target->clipToGCSShape(c1.get()) : nullptr);
            if (c2) {
                projectFromTo(wgs.get(), target.get(), c2.get());
                result.reset(clipToPCSHorizonRings(target.get(), c2.get()));
            }
        }
    }

    if (countThem) {
        long after = countPoints(result.get(), false);
        int type = original->getType();
        if ((type == ORU_GEOMETRY_POLYLINE || type == ORU_GEOMETRY_POLYGON) &&
            (g_oruCsysTrace.featureAll || after != before))
            printFmt(ORU_CSYS_TRACE_LEVEL, "%s feature: %d to %d (%5ld -> %5ld)%s",
                     type == ORU_GEOMETRY_POLYLINE ? "line" : "polygon", source->getID(),
                     target->getID(), before, after, after != before ? " *" : "");
    }
    return result.take();
}

IOruFeatureGeometry* finishFeatureGeometry(IOruFeatureGeometry* raw, IOruFeatureGeometry* clipArea,
                                           double densify, IOruPointApplicator* applicator,
                                           double accuracy) {
    TOruRef<IOruFeatureGeometry> shape(raw);
    if (!shape)
        return nullptr;
    if (clipArea) {
        TOruRef<IOruPolygon> clip = oruQuery<IOruPolygon>(clipArea, ORU_IID_POLYGON);
        shape.reset(clip ? shape->intersect(clip.get()) : nullptr);
        if (!shape)
            return nullptr;
    }
    if (densify > 0) {
        if (TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(shape.get(), ORU_IID_POLYGON))
            pg->densify(densify);
        else if (TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(shape.get(), ORU_IID_POLYLINE))
            pl->densify(densify);
    }
    if (applicator) {
        TOruRef<IOruGeometry> projected(FeatureGeometryApplicator(shape.get(), *applicator));
        shape = oruQuery<IOruFeatureGeometry>(projected.get(), ORU_IID_FEATUREGEOMETRY);
        if (!shape)
            return nullptr;
    }
    return generalizeForOutput(shape.take(), accuracy);
}

namespace {

// Projects the filter (WGS 84) into the target in place, or replaces it
// with its pieces cut at the target's seam when it reaches that.
void projectFilterFromWgs84(IOruCoordSys* wgs, IOruCoordSys* target,
                            TOruRef<IOruFeatureGeometry>& filter);

} // namespace

IOruGeometry* FilterGeometryApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    TOruRef<IOruCoordSys> source, target;
    IOruGeometry* done = nullptr;
    if (commonStart(geometry, applicator, source, target, done))
        return done;
    TOruRef<IOruFeatureGeometry> original =
        oruQuery<IOruFeatureGeometry>(geometry, ORU_IID_FEATUREGEOMETRY);
    if (!original)
        return nullptr;
    if (g_oruCsysTrace.projection || g_oruCsysTrace.applicator)
        traceCoordSystems(source.get(), target.get(), "FilterGeometryApplicator");
    TOruRef<IOruFeatureGeometry> work(workingCopy(original.get()));
    if (!work) {
        step("--return NULL--");
        return nullptr;
    }
    densifyFilter(work.get());

    TOruRef<IOruFeatureGeometry> result;
    bool projectedToTarget = false;
    if (source->isWgs84()) {
        step("--wgs84 source--");
        result.reset(clipOrQuickClip(target.get(), work.get()));
        step("--clipped to GCS horizon--", result.get());
        projectFilterFromWgs84(source.get(), target.get(), result);
        projectedToTarget = true;
    } else if (target->isWgs84()) {
        stepCode("--%d source--", source->getID());
        TOruRef<IOruFeatureGeometry> r(
            projectToWgs84WithHorizon(source.get(), target.get(), work.get()));
        step("--projected to wgs84 with horizon--", r.get());
        if (GeoNormalize(r.get(), source.get()))
            step("--GeoNormalized--", r.get());
        double w = envelopeWidth(r.get());
        TOruRef<IOruFeatureGeometry> c(clipToGCSHorizon(source.get(), r.get()));
        if (!c) {
            step("--clipToGCSHorizon failed: using quick clip--");
            quickClipToGCSHorizon(source.get(), r.get());
            c.reset(oruWithRef(r.get()));
        } else if (w >= 180.0 && envelopeWidth(c.get()) < 180.0) {
            step("--clipToGCSHorizon width < 180: using quick clip--");
            quickClipToGCSHorizon(source.get(), r.get());
            c.reset(oruWithRef(r.get()));
        }
        step("--clipped from GCS horizon--", c.get());
        quickClipToGCSHorizon(target.get(), c.get());
        step("--clipped to GCS horizon--", c.get());
        wgs84Fix(c.get());
        step("--Wgs84 fix--", c.get());
        result.reset(c.take());
    } else {
        stepCode("--%d source--", source->getID());
        TOruRef<IOruCoordSys> wgs(newWgs84());
        if (wgs) {
            TOruRef<IOruFeatureGeometry> r(
                projectToWgs84WithHorizon(source.get(), wgs.get(), work.get()));
            step("--projected to wgs84 with horizon--", r.get());
            if (GeoNormalize(r.get(), source.get()))
                step("--GeoNormalized--", r.get());
            result.reset(clipOrQuickClip(target.get(), r.get()));
            step("--clipped to GCS horizon--", result.get());
            projectFilterFromWgs84(wgs.get(), target.get(), result);
            projectedToTarget = true;
        }
    }

    if (result && result->getType() == ORU_GEOMETRY_POLYGON) {
        if (projectedToTarget)
            stepCode("--projected to %d--", target->getID());
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(result.get(), ORU_IID_POLYGON);
        if (IOruFeatureGeometry* rebuilt = pg ? buildPolygonFromParts(pg.get()) : nullptr) {
            pg.reset();
            result.reset(rebuilt);
            step("--polygon from parts--", result.get());
        } else {
            step("--buildPolygonFromParts failed: using previous--");
        }
    }
    if (!result)
        step("--return NULL--");
    return result.take();
}

namespace {

// One rectangle of a carried filter, in the target's coordinates.
struct CarriedRect {
    double minX, minY, maxX, maxY;
};

// The envelope of every ring; NaN envelopes are left out.
void ringRects(IOruPolygon* polygon, std::vector<CarriedRect>& out) {
    TOruRef<IOruRingCollection> rings(polygon ? polygon->getRings() : nullptr);
    const long n = rings ? rings->getCount() : 0;
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruRing> ring(rings->getRing(i));
        TOruRef<IOruEnvelope> e(ring ? ring->getEnvelope() : nullptr);
        if (!e)
            continue;
        CarriedRect r{e->getMinX(), e->getMinY(), 0.0, 0.0};
        r.maxX = r.minX + e->getWidth();
        r.maxY = r.minY + e->getHeight();
        if (std::isnan(r.minX) || std::isnan(r.minY) || std::isnan(r.maxX) || std::isnan(r.maxY))
            continue;
        out.push_back(r);
    }
}

// Half a turn (180 degrees) in the angular unit of a system's longitudes.
double halfTurn(IOruCoordSys* cs) {
    const double f = pe_unit_factor(pe_geogcs_unit(pe_projcs_geogcs(cs->getPECoordSys())));
    return M_PI / (f > 0 ? f : M_PI / 180.0);
}

// Projects into a geographic system and brings every longitude into the
// turn round the system's central meridian, where its data lie. Projecting
// keeps the turn the WGS 84 longitude came in: on a prime meridian west of
// Greenwich (Ferro, 17.67W) the east of the world comes out past 180 and
// the data's coordinates there are short of it. For filters that keep off
// the seam, where no point can come out on the wrong edge.
class OwnTurnApplicator : public COruPointCoordSysApplicator {
  public:
    OwnTurnApplicator(IOruCoordSys& source, IOruCoordSys& target)
        : COruPointCoordSysApplicator(source, target), m_middle(target.getCentralMeridian()),
          m_turn(2.0 * halfTurn(&target)) {}

    int apply(COruPt& point) override { return apply(&point, 1); }
    int apply(COruPt* points, int count) override {
        const int done = COruPointCoordSysApplicator::apply(points, count);
        for (int i = 0; i < count; ++i)
            if (std::isfinite(points[i].x))
                points[i].x = m_middle + std::remainder(points[i].x - m_middle, m_turn);
        return done;
    }

  private:
    double m_middle, m_turn;
};

// Projects the filter (WGS 84) into the target in place, longitudes of a
// geographic target in its own turn.
void projectIntoOwnTurn(IOruCoordSys* wgs, IOruCoordSys* target, IOruGeometry* filter) {
    if (!target->isGeographic()) {
        projectFromTo(wgs, target, filter);
        return;
    }
    TOruRef<OwnTurnApplicator> a(new OwnTurnApplicator(*wgs, *target));
    if (a && filter)
        applyToGeometry(filter, *a.get());
}

// Where the map of a system that shows the whole world is cut: the meridian
// opposite its central meridian, as a WGS 84 longitude in [-180, 180). On a
// prime meridian other than Greenwich (or a central meridian other than 0)
// it is not the 180th. False for a system whose map is no whole world.
bool seamLongitude(IOruCoordSys* cs, double& seam) {
    if (!cs || cs->isNull() || cs->isWgs84() || !cs->isWorld())
        return false;
    COruPt p(cs->getCentralMeridian() + halfTurn(cs), 0.0);
    if (cs->toWgs84(p) != 1 || !std::isfinite(p.x))
        return false;
    seam = wrapLongitude(p.x);
    return true;
}

// What to add to an x projected from the turn east of the seam into the
// target so that it lies in the turn round the target's central meridian:
// whole turns for a geographic target (see OwnTurnApplicator), none for a
// projected one. Taken in the middle of the turn, far from its edges, and
// the same for every piece: one on the seam must stay on its own edge.
double ownTurnShift(IOruCoordSys* wgs, IOruCoordSys* target, double seam) {
    if (!target->isGeographic())
        return 0.0;
    TOruRef<COruPointCoordSysApplicator> a(new COruPointCoordSysApplicator(*wgs, *target));
    COruPt p(seam + 180.0, 0.0);
    if (!a || a->apply(p) != 1 || !std::isfinite(p.x))
        return 0.0;
    const double middle = target->getCentralMeridian();
    return middle + std::remainder(p.x - middle, 2.0 * halfTurn(target)) - p.x;
}

// A ring of the filter in WGS 84 that lies within one turn east of the
// seam, and whether it reaches the seam on its west or east side.
struct SeamPiece {
    std::vector<COruPt> points;
    bool west = false, east = false;
};

// Points on the seam are moved this far (degrees) into their piece, so that
// they project onto their own side of the map and not onto the other edge.
const double kSeamInset = 1e-7;

// The part of a closed ring (the first point repeated at the end) on one
// side of the meridian x = at (east of it for side 1, west for -1), as a
// closed ring: the ring's own points there and where its edges cross the
// meridian, in order. Where the ring leaves that side and comes back, the
// part runs along the meridian between the crossings.
void clipRingAtMeridian(const std::vector<COruPt>& ring, double at, int side,
                        std::vector<COruPt>& out) {
    out.clear();
    const size_t n = ring.size();
    for (size_t j = 0; j + 1 < n; ++j) {
        const COruPt& p = ring[j];
        const COruPt& q = ring[j + 1];
        const bool pIn = (p.x - at) * side >= 0, qIn = (q.x - at) * side >= 0;
        if (pIn)
            out.push_back(p);
        if (pIn != qIn && p.x != q.x) {
            const double y = p.y + (q.y - p.y) * (at - p.x) / (q.x - p.x);
            if (!(pIn && p.x == at) && !(qIn && q.x == at))
                out.emplace_back(at, y);
        }
    }
    if (!out.empty())
        out.push_back(out.front());
}

// The filter polygon (WGS 84) cut at the seam, each piece moved into the
// turn [seam, seam + 360]. False when the polygon has no usable envelope or
// spans more than two turns.
bool cutAtSeam(IOruPolygon* polygon, double seam, std::vector<SeamPiece>& pieces) {
    TOruRef<IOruEnvelope> e(polygon ? polygon->getEnvelope() : nullptr);
    if (!e)
        return false;
    const double minX = e->getMinX(), minY = e->getMinY();
    const double maxX = minX + e->getWidth(), maxY = minY + e->getHeight();
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) ||
        !std::isfinite(maxY) || maxX - minX > 720.0)
        return false;
    const double first = std::floor((minX - seam) / 360.0);
    const double last = std::fmax(first, std::ceil((maxX - seam) / 360.0) - 1.0);
    TOruRef<IOruRingCollection> rings(polygon->getRings());
    const long n = rings ? rings->getCount() : 0;
    std::vector<std::vector<COruPt>> closed;
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruRing> ring(rings->getRing(i));
        TOruRef<IOruPointCollection> pc(ring ? ring->getPoints() : nullptr);
        const long count = pc ? pc->getCount() : 0;
        if (count < 2)
            continue;
        closed.emplace_back(static_cast<size_t>(count));
        for (long j = 0; j < count; ++j)
            pc->getXY(j, &closed.back()[static_cast<size_t>(j)].x,
                      &closed.back()[static_cast<size_t>(j)].y);
        if (closed.back().front() != closed.back().back())
            closed.back().push_back(closed.back().front());
    }
    std::vector<COruPt> east;
    for (double k = first; k <= last; ++k) {
        const double west = seam + 360.0 * k;
        for (const std::vector<COruPt>& ring : closed) {
            SeamPiece piece;
            if (first == last) {
                piece.points = ring;
            } else {
                clipRingAtMeridian(ring, west, 1, east);
                clipRingAtMeridian(east, west + 360.0, -1, piece.points);
            }
            if (piece.points.size() < 4)
                continue;
            double lo = 0, hi = 0;
            for (size_t j = 0; j < piece.points.size(); ++j) {
                COruPt& q = piece.points[j];
                q.x -= 360.0 * k;
                lo = j == 0 ? q.x : std::fmin(lo, q.x);
                hi = j == 0 ? q.x : std::fmax(hi, q.x);
            }
            if (first != last && !(hi > lo))
                continue; // a touch of the seam, no piece
            piece.west = lo <= seam + kSeamInset;
            piece.east = hi >= seam + 360.0 - kSeamInset;
            if (piece.west || piece.east)
                for (COruPt& q : piece.points)
                    q.x = std::fmin(std::fmax(q.x, seam + kSeamInset), seam + 360.0 - kSeamInset);
            pieces.push_back(std::move(piece));
        }
    }
    return true;
}

// The edges of a system's map, where a filter that reaches its seam is
// widened to: the outline of the world (the PCS horizon) of a projected
// system, the turn round the central meridian of a geographic one.
class WorldEdges {
  public:
    explicit WorldEdges(IOruCoordSys* cs) {
        if (cs->isGeographic()) {
            m_west = cs->getCentralMeridian() - halfTurn(cs);
            m_east = cs->getCentralMeridian() + halfTurn(cs);
            m_known = true;
            return;
        }
        TOruRef<IOruFeatureGeometry> horizon(cs->getPCSHorizon());
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(horizon.get(), ORU_IID_POLYGON);
        TOruRef<IOruRingCollection> rings(pg ? pg->getRings() : nullptr);
        const long n = rings ? rings->getCount() : 0;
        for (long i = 0; i < n; ++i) {
            TOruRef<IOruRing> ring(rings->getRing(i));
            TOruRef<IOruPointCollection> pc(ring ? ring->getPoints() : nullptr);
            m_outline.emplace_back();
            for (long j = 0; pc && j < pc->getCount(); ++j) {
                COruPt q;
                pc->getXY(j, &q.x, &q.y);
                if (std::isfinite(q.x) && std::isfinite(q.y))
                    m_outline.back().push_back(q);
            }
        }
    }

    // The rectangle widened to the map's west and/or east edge between its
    // own south and north.
    void widen(CarriedRect& r, bool west, bool east) const {
        if (m_known) {
            if (west)
                r.minX = std::fmin(r.minX, m_west);
            if (east)
                r.maxX = std::fmax(r.maxX, m_east);
            return;
        }
        double lo = r.minX, hi = r.maxX;
        for (const std::vector<COruPt>& ring : m_outline) {
            for (size_t j = 1; j < ring.size(); ++j) {
                const COruPt& p = ring[j - 1];
                const COruPt& q = ring[j];
                // The segment's part between the rectangle's south and north.
                const double y0 = std::fmax(std::fmin(p.y, q.y), r.minY);
                const double y1 = std::fmin(std::fmax(p.y, q.y), r.maxY);
                if (y0 > y1)
                    continue;
                double x0 = p.x, x1 = q.x;
                if (p.y != q.y) {
                    x0 = p.x + (q.x - p.x) * (y0 - p.y) / (q.y - p.y);
                    x1 = p.x + (q.x - p.x) * (y1 - p.y) / (q.y - p.y);
                }
                lo = std::fmin(lo, std::fmin(x0, x1));
                hi = std::fmax(hi, std::fmax(x0, x1));
            }
        }
        if (west)
            r.minX = lo;
        if (east)
            r.maxX = hi;
    }

  private:
    std::vector<std::vector<COruPt>> m_outline;
    double m_west = 0, m_east = 0;
    bool m_known = false;
};

// Projects the filter (WGS 84) into the target and adds its rectangles. In
// a system that shows the whole world, the filter is cut at the map's seam
// first: a ring that crosses it has the map's edge inside it, which its
// projected points (all on the ring) never reach. A piece that reaches the
// seam reaches the edge of the map there: its rectangle goes out to it.
void carryFromWgs84(IOruCoordSys* wgs, IOruCoordSys* target, IOruFeatureGeometry* filter,
                    std::vector<CarriedRect>& out) {
    TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(filter, ORU_IID_POLYGON);
    double seam = 0;
    std::vector<SeamPiece> pieces;
    if (!polygon || !seamLongitude(target, seam) || !cutAtSeam(polygon.get(), seam, pieces)) {
        projectIntoOwnTurn(wgs, target, filter);
        stepCode("--projected to %d--", target->getID());
        ringRects(polygon.get(), out);
        return;
    }
    polygon.reset();
    stepCode("--cut at the seam: %d pieces--", static_cast<int>(pieces.size()));
    const WorldEdges edges(target);
    const double shift = ownTurnShift(wgs, target, seam);
    for (SeamPiece& piece : pieces) {
        unsigned long start = 0;
        TOruRef<COruPolygonImpl> pg(new COruPolygonImpl(
            piece.points.data(), static_cast<unsigned long>(piece.points.size()), 1, &start, 0,
            nullptr, 0.0));
        if (!pg)
            continue;
        projectFromTo(wgs, target, pg.get());
        const size_t before = out.size();
        ringRects(pg.get(), out);
        for (size_t i = before; i < out.size(); ++i) {
            out[i].minX += shift;
            out[i].maxX += shift;
            if (piece.west || piece.east)
                edges.widen(out[i], piece.west, piece.east);
        }
    }
    stepCode("--projected to %d--", target->getID());
}

// The rectangles of the filter carried from source into target.
void carryFilterPolygon(IOruPolygon* polygon, IOruCoordSys* source, IOruCoordSys* target,
                        std::vector<CarriedRect>& out) {
    TOruRef<IOruFeatureGeometry> original =
        oruQuery<IOruFeatureGeometry>(polygon, ORU_IID_FEATUREGEOMETRY);
    if (!original)
        return;
    if (g_oruCsysTrace.projection || g_oruCsysTrace.applicator)
        traceCoordSystems(source, target, "FilterEnvelopeApplicator");
    TOruRef<IOruFeatureGeometry> work(workingCopy(original.get()));
    if (!work)
        return;
    densifyByWidth(work.get());
    if (source->isWgs84()) {
        step("--wgs84 source--");
        quickClipToGCSHorizon(target, work.get());
        step("--clipped to GCS horizon--", work.get());
        carryFromWgs84(source, target, work.get(), out);
        return;
    }
    if (target->isWgs84()) {
        stepCode("--%d source--", source->getID());
        TOruRef<IOruFeatureGeometry> r(projectToWgs84WithHorizon(source, target, work.get()));
        step("--projected to wgs84 with horizon--", r.get());
        if (GeoNormalize(r.get(), source))
            step("--GeoNormalized--", r.get());
        quickClipToGCSHorizon(source, r.get());
        step("--clipped from GCS horizon--", r.get());
        quickClipToGCSHorizon(target, r.get());
        step("--clipped to GCS horizon--", r.get());
        wgs84Fix(r.get());
        step("--Wgs84 fix--", r.get());
        ringRects(TOruRef<IOruPolygon>(oruQuery<IOruPolygon>(r.get(), ORU_IID_POLYGON)).get(), out);
        return;
    }
    stepCode("--%d source--", source->getID());
    TOruRef<IOruCoordSys> wgs(newWgs84());
    if (!wgs)
        return;
    TOruRef<IOruFeatureGeometry> r(projectToWgs84WithHorizon(source, wgs.get(), work.get()));
    step("--projected to wgs84 with horizon--", r.get());
    if (GeoNormalize(r.get(), source))
        step("--GeoNormalized--", r.get());
    quickClipToGCSHorizon(target, r.get());
    step("--clipped to GCS horizon--", r.get());
    carryFromWgs84(wgs.get(), target, r.get(), out);
}

// The step (degrees of latitude) between the points put on an edge of a
// filter that runs along the seam.
const double kSeamEdgeStep = 0.5;
// How far (degrees) the horizon keeps a filter off the seam and off the
// 180th meridian where it splits.
const double kHorizonGap = 2e-4;

// The filter polygon (WGS 84) projected into a system that shows the whole
// world and cut at its seam first: a ring that crosses the seam has the
// map's edge inside it, and its projected points would run across the map
// instead. The pieces become the rings of one polygon. An edge along the
// seam gets points every half degree so that it follows the world's curved
// outline, and is pushed outward by a bound of how far the outline bulges
// past the chords between them: beyond the outline there is nothing to
// find, and short of it the filter would miss what lies at the map's edge.
// Null when no piece reaches the seam.
IOruFeatureGeometry* projectCutAtSeam(IOruCoordSys* wgs, IOruCoordSys* target,
                                      IOruFeatureGeometry* filter) {
    TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(filter, ORU_IID_POLYGON);
    double seam = 0;
    std::vector<SeamPiece> pieces;
    if (!polygon || !seamLongitude(target, seam) || !cutAtSeam(polygon.get(), seam, pieces))
        return nullptr;
    bool reaches = false;
    for (const SeamPiece& piece : pieces)
        for (const COruPt& p : piece.points)
            reaches = reaches || p.x <= seam + kHorizonGap || p.x >= seam + 360.0 - kHorizonGap;
    if (!reaches)
        return nullptr;
    polygon.reset();
    stepCode("--cut at the seam: %d pieces--", static_cast<int>(pieces.size()));

    TOruRef<COruPointCoordSysApplicator> toTarget(new COruPointCoordSysApplicator(*wgs, *target));
    if (!toTarget)
        return nullptr;
    const double shift = ownTurnShift(wgs, target, seam);
    // The 180th meridian within the turn, where the pieces of a filter cut
    // there before meet; the horizon keeps a hair off it and off the seam.
    const double antimeridian = seam + 360.0 > 180.0 ? 180.0 : 540.0;
    std::vector<COruPt> points, ring;
    std::vector<signed char> sides, ringSides;
    std::vector<unsigned long> starts;
    double bulge = 0, reach = 0;
    for (SeamPiece& piece : pieces) {
        double lo = 1e300, hi = -1e300;
        for (const COruPt& p : piece.points) {
            lo = std::fmin(lo, p.x);
            hi = std::fmax(hi, p.x);
        }
        const int atAntimeridian = std::fabs(hi - antimeridian) <= kHorizonGap   ? 1
                                   : std::fabs(lo - antimeridian) <= kHorizonGap ? -1
                                                                                 : 0;
        // Which edge of the map (-1 west, 1 east) or of the piece on the 180th
        // meridian a point lies on, put right on it; 0 inside.
        auto sideOf = [&](COruPt& p) {
            if (p.x <= seam + kHorizonGap) {
                p.x = seam + kSeamInset;
                return -1;
            }
            if (p.x >= seam + 360.0 - kHorizonGap) {
                p.x = seam + 360.0 - kSeamInset;
                return 1;
            }
            if (atAntimeridian != 0 && std::fabs(p.x - antimeridian) <= kHorizonGap) {
                p.x = antimeridian;
                return atAntimeridian;
            }
            return 0;
        };
        std::vector<signed char> pieceSides(piece.points.size());
        for (size_t j = 0; j < piece.points.size(); ++j)
            pieceSides[j] = static_cast<signed char>(sideOf(piece.points[j]));
        ring.clear();
        ringSides.clear();
        const size_t n = piece.points.size();
        for (size_t j = 0; j < n; ++j) {
            const COruPt& p = piece.points[j];
            const int side = pieceSides[j];
            ring.push_back(p);
            ringSides.push_back(static_cast<signed char>(side));
            const size_t k = j + 1 < n ? j + 1 : 0;
            const COruPt& q = piece.points[k];
            const double dy = q.y - p.y;
            if (side == 0 || pieceSides[k] != side || q.x != p.x || !(std::fabs(dy) <= 360.0))
                continue;
            const int steps = static_cast<int>(std::ceil(std::fabs(dy) / kSeamEdgeStep));
            for (int i = 1; i < steps; ++i) {
                ring.emplace_back(p.x, p.y + dy * i / steps);
                ringSides.push_back(static_cast<signed char>(side));
            }
        }
        toTarget->apply(ring.data(), static_cast<int>(ring.size()));
        for (COruPt& p : ring)
            p.x += shift;
        const size_t start = points.size();
        for (size_t j = 0; j < ring.size(); ++j) {
            if (std::isnan(ring[j].x) || std::isnan(ring[j].y))
                continue; // not projected: the ring closes over it
            points.push_back(ring[j]);
            sides.push_back(ringSides[j]);
        }
        if (points.size() - start < 3) {
            points.resize(start);
            sides.resize(start);
            continue;
        }
        if (points[start].x != points.back().x || points[start].y != points.back().y) {
            points.push_back(points[start]);
            sides.push_back(sides[start]);
        }
        // How far each point of a seam edge lies off the chord between its
        // neighbours: four times the bulge past one chord, near enough.
        for (size_t j = start + 1; j + 1 < points.size(); ++j) {
            if (sides[j] == 0 || sides[j - 1] != sides[j] || sides[j + 1] != sides[j])
                continue;
            const COruPt &a = points[j - 1], &b = points[j], &c = points[j + 1];
            reach = std::fmax(reach, std::fabs(b.x));
            if (a.y == c.y)
                continue;
            const double x = a.x + (c.x - a.x) * (b.y - a.y) / (c.y - a.y);
            bulge = std::fmax(bulge, std::fabs(b.x - x));
        }
        starts.push_back(static_cast<unsigned long>(start));
    }
    if (starts.empty())
        return nullptr;
    // And a millionth of the map's half width for the seam's inset.
    const double outward = bulge + reach * 1e-6;
    for (size_t j = 0; j < points.size(); ++j)
        points[j].x += sides[j] * outward;
    return new COruPolygonImpl(points.data(), static_cast<unsigned long>(points.size()),
                               static_cast<unsigned long>(starts.size()), starts.data(), 0, nullptr,
                               0.0);
}

void projectFilterFromWgs84(IOruCoordSys* wgs, IOruCoordSys* target,
                            TOruRef<IOruFeatureGeometry>& filter) {
    if (IOruFeatureGeometry* cut = projectCutAtSeam(wgs, target, filter.get())) {
        filter.reset(cut);
        return;
    }
    projectIntoOwnTurn(wgs, target, filter.get());
}

} // namespace

IOruGeometry* FilterEnvelopeApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    TOruRef<IOruCoordSys> source, target;
    IOruGeometry* done = nullptr;
    if (commonStart(geometry, applicator, source, target, done))
        return done;
    TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON);
    if (!polygon)
        return nullptr;
    std::vector<CarriedRect> rects;
    carryFilterPolygon(polygon.get(), source.get(), target.get(), rects);
    if (rects.empty()) {
        step("--return NULL--");
        return nullptr;
    }
    std::vector<COruPt> points;
    std::vector<unsigned long> starts;
    for (const CarriedRect& r : rects) {
        starts.push_back(static_cast<unsigned long>(points.size()));
        points.emplace_back(r.minX, r.minY);
        points.emplace_back(r.minX, r.maxY);
        points.emplace_back(r.maxX, r.maxY);
        points.emplace_back(r.maxX, r.minY);
        points.emplace_back(r.minX, r.minY);
    }
    COruPolygonImpl* out = new COruPolygonImpl(
        points.data(), static_cast<unsigned long>(points.size()),
        static_cast<unsigned long>(starts.size()), starts.data(), 0, nullptr, 0.0);
    step("--returnEnvelope--", out);
    return out;
}

void setApplicatorTrace(const COruUString& list) {
    COruString narrow(list);
    oruForEachTraceKeyword(static_cast<const char*>(narrow), [](const char* item) {
        OruCsysTraceFlags& t = g_oruCsysTrace;
        struct {
            const char* keyword;
            unsigned char* flag;
        } table[] = {
            {"applicator", &t.applicator},     {"projection", &t.projection},
            {"coordsysinfo", &t.coordSysInfo}, {"horizon", &t.horizon},
            {"horizonrings", &t.horizonRings}, {"horizonpts", &t.horizonPts},
            {"polygonrings", &t.polygonRings}, {"polygonpts", &t.polygonPts},
            {"geonormalize", &t.geoNormalize}, {"feature", &t.feature},
            {"featureall", &t.featureAll},     {"featurepts", &t.featurePts},
        };
        for (auto& e : table)
            if (oruTraceKeywordIs(item, e.keyword))
                *e.flag = 1;
    });
    setCoordSysTrace(list);
}

std::string coordSysKeyText(IOruCoordSys* cs) {
    if (!cs)
        return std::string();
    if (cs->isNull())
        return "(none)";
    const char* text = static_cast<const char*>(cs->coordSysString());
    if (text && *text)
        return text;
    const int id = cs->coordSysID();
    return id > 0 ? "#" + std::to_string(id) : std::string();
}
