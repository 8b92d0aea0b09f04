// Speed of the in-place conversions.
#include <benchmark/benchmark.h>

#include <vector>

#include "projeng.h"

namespace {

// Returns longitude and latitude alternating in one flat array, 1000 points to a row. Point 2345
// is at 13.45, 40.2; for 100000 points the latitudes run from 40 to 49.9.
std::vector<double> points(int n) {
    std::vector<double> pts;
    pts.reserve(2 * n);
    for (int i = 0; i < n; ++i) {
        pts.push_back(10.0 + (i % 1000) * 0.01);
        pts.push_back(40.0 + (i / 1000) * 0.1);
    }
    return pts;
}

// The conversion works in place, so `work` is refilled before each pass; otherwise the second pass
// would take projected coordinates for degrees. Pausing the timer keeps that copy out of the
// result, and the system is created once, outside the loop.
void geogToProj(benchmark::State& state, int code) {
    PE_PROJCS pcs = pe_factory_projcs(code);
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> src = points(n);
    std::vector<double> work(src.size());
    for (auto _ : state) {
        state.PauseTiming();
        work = src;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            pe_geog_to_proj(pcs, n, reinterpret_cast<double(*)[2]>(work.data())));
    }
    state.SetItemsProcessed(state.iterations() * n);
    pe_coordsys_del(pcs);
}

void BM_GeogToProjUtm(benchmark::State& state) {
    geogToProj(state, 32633);
}
void BM_GeogToProjWebMercator(benchmark::State& state) {
    geogToProj(state, 3857);
}
void BM_GeogToProjLambert93(benchmark::State& state) {
    geogToProj(state, 2154);
}

// Refills the points with the timer paused, as geogToProj does, because this conversion also
// overwrites its input.
void BM_Geog1ToGeog2(benchmark::State& state) {
    PE_GEOGTRAN gt = pe_factory_geogtran(1173);
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> src = points(n);
    std::vector<double> work(src.size());
    for (auto _ : state) {
        state.PauseTiming();
        work = src;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            pe_geog1_to_geog2(gt, n, reinterpret_cast<double(*)[2]>(work.data()), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * n);
    pe_geogtran_del(gt);
}

// Deletion is inside the timed loop, so the figure covers a full create and delete cycle.
void BM_FactoryProjcs(benchmark::State& state) {
    for (auto _ : state) {
        PE_PROJCS pcs = pe_factory_projcs(32633);
        benchmark::DoNotOptimize(pcs);
        pe_coordsys_del(pcs);
    }
}

} // namespace

// The argument reaches the benchmark as state.range(0), the number of points per pass.
BENCHMARK(BM_GeogToProjUtm)->Arg(100000);
BENCHMARK(BM_GeogToProjWebMercator)->Arg(100000);
BENCHMARK(BM_GeogToProjLambert93)->Arg(100000);
BENCHMARK(BM_Geog1ToGeog2)->Arg(100000);
BENCHMARK(BM_FactoryProjcs);

BENCHMARK_MAIN();
