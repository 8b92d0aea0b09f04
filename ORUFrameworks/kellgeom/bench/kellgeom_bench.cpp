// Clipping a polygon of 10,000 points: by the clip region and through the
// shape-geometry library.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "COruClipRegion.h"
#include "COruEnvelopeImpl.h"
#include "COruPolygonImpl.h"
#include "COruPt.h"

namespace {

// A clockwise star-shaped ring of n points around (0, 0), radius 80 to 120.
COruPolygonImpl* makeStar(int n) {
    std::vector<COruPt> pts;
    // One more than n, for the repeated first point that closes the ring.
    pts.reserve(n + 1);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < n; ++i) {
        const double a = -2.0 * pi * i / n; // clockwise
        // A whole number of waves (37) makes the radius meet itself again where the ring closes.
        const double r = 100.0 + 20.0 * std::sin(37.0 * a);
        pts.push_back(COruPt(r * std::cos(a), r * std::sin(a)));
    }
    pts.push_back(pts.front());
    // One part, starting at point 0, and no subparts.
    unsigned long part = 0;
    return new COruPolygonImpl(pts.data(), pts.size(), 1, &part, 0, nullptr, 0.0);
}

void BM_ClipRegion10k(benchmark::State& state) {
    COruPolygonImpl* star = makeStar(10000);
    const COruClipRegion region(-50, 150, -30, 150);
    for (auto _ : state) {
        IOruPolygon* cut = region.clip(star);
        benchmark::DoNotOptimize(cut);
        // A clip may come out null. The release is inside the timed loop, so each pass frees what
        // it made and its cost is measured too.
        if (cut)
            cut->release();
    }
    star->release();
}
BENCHMARK(BM_ClipRegion10k);

void BM_ShapeClip10k(benchmark::State& state) {
    COruPolygonImpl* star = makeStar(10000);
    COruEnvelopeImpl rect(-50, -30, 150, 150);
    for (auto _ : state) {
        IOruFeatureGeometry* cut = star->clip(&rect);
        benchmark::DoNotOptimize(cut);
        if (cut)
            cut->release();
    }
    star->release();
}
BENCHMARK(BM_ShapeClip10k);

void BM_Densify10k(benchmark::State& state) {
    COruPolygonImpl* star = makeStar(10000);
    for (auto _ : state) {
        // densify changes the polygon in place, so each pass works on a fresh clone; cloning and
        // releasing count in the measured time.
        COruPolygonImpl* copy = static_cast<COruPolygonImpl*>(star->clone());
        // Neighbouring points are at least about 0.0503 apart (at radius 80), so a step of 0.05
        // splits every segment.
        benchmark::DoNotOptimize(copy->densify(0.05));
        copy->release();
    }
    star->release();
}
BENCHMARK(BM_Densify10k);

} // namespace

BENCHMARK_MAIN();
