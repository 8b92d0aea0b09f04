// Projection of the coordinate-system library against PROJ, the library a
// user would pick instead, on the same points in one run. Prints, per case,
// nanoseconds per point of each and their ratio (system / PROJ).
//
//   build/release/bin/projection_vs_proj_bench [points]
#include <proj.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "COruPolygonImpl.h"
#include "OruApplicators.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best of `rounds` runs of `fn`, in nanoseconds per point.
double bestNsPerPoint(size_t points, int rounds, const std::function<void()>& fn) {
    // The start value is larger than any real timing, so the first round replaces it. Keeping the
    // minimum drops rounds slowed by other work on the machine.
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        fn();
        const auto t1 = Clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        best = std::min(best, ns / static_cast<double>(points));
    }
    return best;
}

// Points inside the valid area of both systems of a case.
std::vector<COruPt> pointsIn(double lon0, double lon1, double lat0, double lat1, size_t n) {
    // The points form a square grid filled row by row, with i % side running along the longitude
    // and i / side along the latitude. Since side * side exceeds n, both fractions stay below 1
    // and the upper bounds are not reached: 200000 points give side 448, and the last point, in
    // row 446, has v = 446 / 448.
    std::vector<COruPt> pts(n);
    const size_t side = static_cast<size_t>(std::sqrt(static_cast<double>(n))) + 1;
    for (size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i % side) / static_cast<double>(side);
        const double v = static_cast<double>(i / side) / static_cast<double>(side);
        pts[i] = COruPt(lon0 + u * (lon1 - lon0), lat0 + v * (lat1 - lat0));
    }
    return pts;
}

// The caller owns the returned system and ends its use with release(). A code that is not known
// ends the whole program, so callers do not test for null.
COruCoordSys* system(int code) {
    COruCoordSys* cs = new COruCoordSys;
    if (!cs->setCoordSysID(code)) {
        std::fprintf(stderr, "no coordinate system %d\n", code);
        std::exit(1);
    }
    return cs;
}

// PROJ's own choice of operation between two EPSG systems, with longitude
// first as the system's points are.
PJ* projOperation(PJ_CONTEXT* ctx, int from, int to) {
    // Normalising returns a second PJ, so the first is destroyed here whether or not that worked.
    // The caller destroys the result, which is null when PROJ finds no operation.
    const std::string a = "EPSG:" + std::to_string(from), b = "EPSG:" + std::to_string(to);
    PJ* op = proj_create_crs_to_crs(ctx, a.c_str(), b.c_str(), nullptr);
    if (!op)
        return nullptr;
    PJ* norm = proj_normalize_for_visualization(ctx, op);
    proj_destroy(op);
    return norm;
}

// The bounds are in degrees even when `from` is a projected system; main projects the points into
// that system before timing.
struct Case {
    const char* name;
    int from, to;
    double lon0, lon1, lat0, lat1; // where the points lie (in `from`'s geography)
    int datum;                     // the source's datum transformation (0: none)
};

// A ratio below 1 means the system is faster: 50 ns against 100 ns prints 0.50. The difference is
// in the units of the target system, so metres for Web Mercator but degrees for WGS 84.
void report(const char* name, double system, double proj, double maxDiff) {
    std::printf("%-34s %10.1f %10.1f %8.2f   %.3g\n", name, system, proj, system / proj, maxDiff);
}

} // namespace

int main(int argc, char** argv) {
    const size_t n = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 200000;
    const int rounds = 7;
    PJ_CONTEXT* ctx = proj_context_create();
    // With logging off, a failure in PROJ shows only in what its calls return and does not break
    // up the printed table.
    proj_log_level(ctx, PJ_LOG_NONE);

    std::printf("%zu points, best of %d runs\n", n, rounds);
    std::printf("%-34s %10s %10s %8s   %s\n", "case", "system ns", "PROJ ns", "ratio", "max diff");
    const Case cases[] = {
        {"WGS 84 -> Web Mercator", 4326, 3857, -170, 170, -80, 80, 0},
        {"Web Mercator -> WGS 84", 3857, 4326, -170, 170, -80, 80, 0},
        {"WGS 84 -> UTM 33N", 4326, 32633, 0, 30, 0, 70, 0},
        {"UTM 33N -> Web Mercator", 32633, 3857, 0, 30, 0, 70, 0},
        {"Lambert 93 -> WGS 84", 2154, 4326, -4, 9, 42, 51, 0},
        // OSGB 1936 to WGS 84 by the seven-parameter shift PROJ picks too.
        {"British Grid -> Web Mercator", 27700, 3857, -7, 1, 50, 58, 1314},
    };
    for (const Case& c : cases) {
        COruCoordSys* src = system(c.from);
        COruCoordSys* dst = system(c.to);
        COruCoordSys* wgs = system(4326);
        // The points, written in the source system.
        std::vector<COruPt> base = pointsIn(c.lon0, c.lon1, c.lat0, c.lat1, n);
        // The grid is made in degrees, so a projected source first needs it converted, in place.
        // This happens before the datum transformation is set on src, so the points are prepared
        // without it.
        if (c.from != 4326)
            wgs->project(base.data(), static_cast<int>(base.size()), src);
        if (c.datum && !src->setDatumID(c.datum))
            std::fprintf(stderr, "no datum transformation %d\n", c.datum);
        PJ* op = projOperation(ctx, c.from, c.to);
        if (!op) {
            std::printf("%-34s (no PROJ operation)\n", c.name);
            continue;
        }
        std::vector<COruPt> mine, theirs;
        // project() overwrites its input, so each round starts from a fresh copy. The copy is
        // timed here and in the PROJ run alike, and the last round's results stay in `mine` and
        // `theirs` for the comparison below.
        const double tSystem = bestNsPerPoint(n, rounds, [&] {
            mine = base;
            src->project(mine.data(), static_cast<int>(mine.size()), dst);
        });
        const double tProj = bestNsPerPoint(n, rounds, [&] {
            theirs = base;
            // PROJ reads x and y straight out of the array of points, stepping by sizeof(COruPt)
            // for both. The null pointers with zero counts say that there are no heights or times.
            proj_trans_generic(op, PJ_FWD, &theirs[0].x, sizeof(COruPt), n, &theirs[0].y,
                               sizeof(COruPt), n, nullptr, 0, 0, nullptr, 0, 0);
        });
        // Points where either library gave an x that is not finite are left out, since PROJ marks
        // a failed point with HUGE_VAL and one such value would swamp the maximum.
        double maxDiff = 0;
        for (size_t i = 0; i < n; ++i)
            if (std::isfinite(mine[i].x) && std::isfinite(theirs[i].x))
                maxDiff = std::max({maxDiff, std::fabs(mine[i].x - theirs[i].x),
                                    std::fabs(mine[i].y - theirs[i].y)});
        report(c.name, tSystem, tProj, maxDiff);
        proj_destroy(op);
        src->release();
        dst->release();
        wgs->release();
    }

    // A whole feature through the feature applicator (horizon clipping and
    // normalisation included) against PROJ on the same vertices.
    {
        COruCoordSys* src = system(4326);
        COruCoordSys* dst = system(3857);
        COruPointCoordSysApplicator* a = new COruPointCoordSysApplicator(*src, *dst);
        // With 100 features below, this keeps the total near n: 200000 points give 2000 vertices
        // per ring. Small counts are raised to 16 so that the ring still has a shape.
        const size_t vertices = std::max<size_t>(n / 100, 16);
        std::vector<COruPt> ring(vertices + 1);
        for (size_t i = 0; i < vertices; ++i) {
            // The negative angle makes the ring run clockwise around (10, 45): it starts at (18,
            // 45) and a quarter of the way round is at (10, 39).
            const double t = -2.0 * M_PI * static_cast<double>(i) / static_cast<double>(vertices);
            ring[i] = COruPt(10 + 8 * std::cos(t), 45 + 6 * std::sin(t));
        }
        // Copying the first vertex closes the ring exactly, which computing it again at a full
        // turn might not do because of rounding.
        ring[vertices] = ring[0];
        unsigned long start = 0;
        COruPolygonImpl* pg = new COruPolygonImpl(
            ring.data(), static_cast<unsigned long>(ring.size()), 1, &start, 0, nullptr, 0.0);
        PJ* op = projOperation(ctx, 4326, 3857);
        const int features = 100;
        // The closing vertex is converted but not counted, for both libraries, so the ratio is
        // unaffected.
        const double tSystem = bestNsPerPoint(vertices * features, rounds, [&] {
            for (int f = 0; f < features; ++f) {
                // The applicator hands back a separate geometry, so pg serves every pass.
                // Releasing the result inside the loop keeps memory level and makes its creation
                // and release part of the measured time.
                IOruGeometry* r = FeatureGeometryApplicator(pg, *a);
                if (r)
                    r->release();
            }
        });
        std::vector<COruPt> work;
        const double tProj = bestNsPerPoint(vertices * features, rounds, [&] {
            for (int f = 0; f < features; ++f) {
                work = ring;
                proj_trans_generic(op, PJ_FWD, &work[0].x, sizeof(COruPt), work.size(), &work[0].y,
                                   sizeof(COruPt), work.size(), nullptr, 0, 0, nullptr, 0, 0);
            }
        });
        // No differences are collected for this case, so the 0 in the last column says nothing
        // about agreement.
        report("feature polygon WGS 84 -> Web Merc", tSystem, tProj, 0);
        proj_destroy(op);
        pg->release();
        a->release();
        src->release();
        dst->release();
    }
    // The context goes last because the operations destroyed above were created in it.
    proj_context_destroy(ctx);
    return 0;
}
