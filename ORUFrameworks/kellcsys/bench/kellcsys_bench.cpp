// Point and geometry projection throughput.

#include <benchmark/benchmark.h>

#include <vector>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "COruPolygonImpl.h"
#include "OruApplicators.h"
#include "OruProjectGeometry.h"

namespace {

// The caller owns the one reference that new gives and must release it. The result of
// setCoordSysID is not looked at, so a code that cannot be set leaves a null system behind the
// pointer.
COruCoordSys* makeCs(int code) {
    COruCoordSys* cs = new COruCoordSys;
    cs->setCoordSysID(code);
    return cs;
}

// The x cycle of 340 and the y cycle of 160 run side by side, so i = 500 gives (-10, -60), and the
// pairs repeat after 2720 points.
std::vector<COruPt> grid(size_t n) {
    std::vector<COruPt> pts(n);
    for (size_t i = 0; i < n; ++i)
        pts[i] =
            COruPt(-170.0 + static_cast<double>(i % 340), -80.0 + static_cast<double>(i % 160));
    return pts;
}

void BM_ProjectPoints(benchmark::State& state, int from, int to) {
    COruCoordSys* src = makeCs(from);
    COruCoordSys* dst = makeCs(to);
    const std::vector<COruPt> base = grid(static_cast<size_t>(state.range(0)));
    std::vector<COruPt> pts;
    for (auto _ : state) {
        // project overwrites its input, so every round starts from a fresh copy; the time measured
        // includes that copy.
        pts = base;
        benchmark::DoNotOptimize(src->project(pts.data(), static_cast<int>(pts.size()), dst));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    src->release();
    dst->release();
}
BENCHMARK_CAPTURE(BM_ProjectPoints, wgs84_to_webmercator, 4326, 3857)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(BM_ProjectPoints, utm_to_webmercator, 32633, 3857)->Arg(1000)->Arg(100000);

void BM_FilterGeometry(benchmark::State& state) {
    COruCoordSys* src = makeCs(4326);
    COruCoordSys* dst = makeCs(3857);
    COruPointCoordSysApplicator* a = new COruPointCoordSysApplicator(*src, *dst);
    COruPt ring[5] = {{0, 0}, {0, 45}, {10, 45}, {10, 0}, {0, 0}};
    unsigned long start = 0;
    COruPolygonImpl* pg = new COruPolygonImpl(ring, 5, 1, &start, 0, nullptr, 0.0);
    for (auto _ : state) {
        IOruGeometry* r = FilterGeometryApplicator(pg, *a);
        benchmark::DoNotOptimize(r);
        // The result carries a reference of its own, dropped in each round so that results do not
        // pile up.
        if (r)
            r->release();
    }
    pg->release();
    a->release();
    src->release();
    dst->release();
}
BENCHMARK(BM_FilterGeometry);

} // namespace

BENCHMARK_MAIN();
