// The shape search table side by side with what a program would write with
// GEOS instead: an STRtree of the shapes' envelopes and the query polygon
// prepared, its candidates tested with the prepared predicate. Both sides
// hold the Natural Earth countries, land, lakes and rivers (50 m and 110 m)
// and answer the same random windows; the counts must agree. Printed: the
// best time of each side per query set and the ratio (table / GEOS).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "../tests/CrTestSupport.h"
#include "zelstable.h"

using namespace crtest;

namespace {

// One query in the two forms the sides need: the engine's shape for the table and the same ring as
// plain coordinates for GEOS, whose polygon runPeer builds anew on each pass.
struct SbQuery {
    ZE_SHAPE shape;
    std::vector<double> ring; // system units, closed
};

// arg must point at a long, here the counter ours of main; the hit itself is not looked at.
LONG sbCount(void* arg, ZE_SHAPE, LONG, void*, SHORT, const LONG*) {
    ++*static_cast<long*>(arg);
    return 1;
}

// What sbPeerVisit needs for one query, since the tree query passes its callback nothing but the
// item and one pointer.
struct SbPeerHit {
    GEOSContextHandle_t h;
    const GEOSPreparedGeometry* prepared;
    long count;
    bool contains;
};

// The tree picks candidates by envelope alone, so each one still has to pass the exact predicate.
void sbPeerVisit(void* item, void* arg) {
    auto* c = static_cast<SbPeerHit*>(arg);
    const GEOSGeometry* g = static_cast<const GEOSGeometry*>(item);
    // Covers rather than contains, so that a shape lying wholly on the query's boundary counts as
    // inside.
    const char hit = c->contains ? GEOSPreparedCovers_r(c->h, c->prepared, g)
                                 : GEOSPreparedIntersects_r(c->h, c->prepared, g);
    // GEOS answers 0 for false, 1 for true and 2 for an exception; adding hit itself would count a
    // failure as two finds.
    c->count += hit == 1;
}

// Even rounds run f and odd rounds g, so that a slow spell of the machine falls on both; returns
// the best seconds of f and leaves those of g in other.
double sbBest(const std::function<void()>& f, double& other, const std::function<void()>& g) {
    using clock = std::chrono::steady_clock;
    double best[2] = {1e300, 1e300}, total = 0;
    // At least three rounds a side, then on until both sides together have used a second, with a
    // cap of 200 rounds. Rounds of 0.1 s each stop after about ten.
    for (int round = 0; (round < 6 || total < 1.0) && round < 200; ++round) {
        auto t0 = clock::now();
        (round % 2 == 0 ? f : g)();
        const double sec = std::chrono::duration<double>(clock::now() - t0).count();
        best[round % 2] = std::min(best[round % 2], sec);
        total += sec;
    }
    other = best[1];
    return best[0];
}

} // namespace

int main() {
    // Declared ahead of the table and so destroyed after it.
    CrOpenConnection open;
    CrWorldTable world;
    if (world.created != 0) {
        std::fprintf(stderr, "no table\n");
        return 1;
    }
    ZE_COORDREF ref = world.ref;
    ZE_STABLE table = world.table;
    GEOSContextHandle_t h = world.h;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (const char* layer :
         {"natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp",
          "natural-earth-magics/50m/ne_50m_land.shp", "natural-earth-magics/50m/ne_50m_lakes.shp",
          "natural-earth-magics/50m/ne_50m_rivers_lake_centerlines.shp"}) {
        for (const CrShpRecord& rec : crReadShp(crSharedData(layer))) {
            ZE_SHAPE s = crEngineShape(ref, rec);
            GEOSGeometry* g = crGeosOf(h, ref, s);
            // Just the shapes add accepts go into the tree, so both sides hold the same set. The
            // tree keeps the geometry's address without owning it, so the geometry must live until
            // the last query.
            if (world.add(s, g) != 0)
                GEOSSTRtree_insert_r(h, tree, g, g);
        }
    }
    std::printf("shape search table against GEOS STRtree + prepared query (%zu shapes)\n",
                world.geoms.size());
    // A fixed seed, so repeated runs search the same windows.
    std::mt19937 rng(11);
    for (double side : {2.0, 10.0, 40.0}) {
        // The side is taken off the upper ends to keep the whole window in the world: for 40
        // degrees x stays up to 140 and y up to 50.
        std::uniform_real_distribution<double> ux(-180, 180 - side), uy(-90, 90 - side);
        std::vector<SbQuery> queries;
        for (int i = 0; i < 100; ++i) {
            const double x = ux(rng), y = uy(rng);
            CrShpRecord r;
            r.type = 5;
            r.parts.push_back({x, y, x, y + side, x + side, y + side, x + side, y, x, y});
            SbQuery q;
            q.shape = crEngineShape(ref, r);
            for (size_t k = 0; k < r.parts[0].size(); k += 2) {
                // Grid origin -400 and 1e6 units per degree, so 10.5 becomes 410500000. These must
                // be the grid of world.ref, or the ring would miss the tree's geometries.
                q.ring.push_back(double(std::llround((r.parts[0][k] + 400) * 1e6)));
                q.ring.push_back(double(std::llround((r.parts[0][k + 1] + 400) * 1e6)));
            }
            queries.push_back(q);
        }
        for (LONG method : {LONG(SM_ET_OR_AI), LONG(SM_SC)}) {
            long ours = 0, theirs = 0;
            auto runOurs = [&] {
                // sbBest runs this many times; without the reset the printed count would be a sum
                // over the rounds.
                ours = 0;
                for (const SbQuery& q : queries) {
                    ZE_FILTER f;
                    std::memset(&f, 0, sizeof f);
                    f.filter_type = ZE_SHAPE_FILTER;
                    f.shape = q.shape;
                    f.method = method;
                    f.truth = 1;
                    ZE_stable_searchW(table, 1, &f, sbCount, &ours);
                }
            };
            auto runPeer = [&] {
                theirs = 0;
                for (const SbQuery& q : queries) {
                    GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, 5, 2);
                    for (unsigned k = 0; k < 5; ++k)
                        GEOSCoordSeq_setXY_r(h, cs, k, q.ring[2 * k], q.ring[2 * k + 1]);
                    // The ring takes over the sequence and the polygon the ring, which leaves poly
                    // alone to destroy.
                    GEOSGeometry* poly =
                        GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, cs), nullptr, 0);
                    const GEOSPreparedGeometry* p = GEOSPrepare_r(h, poly);
                    SbPeerHit hit = {h, p, 0, method == SM_SC};
                    GEOSSTRtree_query_r(h, tree, poly, sbPeerVisit, &hit);
                    theirs += hit.count;
                    // The prepared geometry refers to poly and has to go first.
                    GEOSPreparedGeom_destroy_r(h, p);
                    GEOSGeom_destroy_r(h, poly);
                }
            };
            double peerBest = 0;
            const double oursBest = sbBest(runOurs, peerBest, runPeer);
            // Times are for the whole set of 100 queries. Table 2 ms against GEOS 4 ms prints a
            // ratio of 0.50, so below 1 the table is the faster.
            std::printf("  %-10s side %4.0f deg  100 queries: table %9.1f ms  GEOS %9.1f ms  "
                        "ratio %5.2f  (%ld / %ld found)\n",
                        method == SM_SC ? "inside" : "intersect", side, oursBest * 1e3,
                        peerBest * 1e3, oursBest / peerBest, ours, theirs);
        }
        // Freed after the loop over the methods, as both methods search with the same shapes.
        for (SbQuery& q : queries)
            ZES_shape_free(q.shape);
    }
    // While world, and with it the context h, is still there.
    GEOSSTRtree_destroy_r(h, tree);
    return 0;
}
