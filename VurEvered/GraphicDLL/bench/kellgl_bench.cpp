// Drawing speed: short polylines and filled polygons into a 1024 x 768
// buffer. Each benchmark reports the time per primitive.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "GIBrush.h"
#include "GIBuffer.h"
#include "GIGraphic.h"
#include "GIPen.h"
#include "GPoint.h"

namespace {

struct Scene {
    GIGraphic* g = CreateGraphic();
    GIBuffer* buffer = nullptr;
    GIPen* pen = nullptr;
    GIBrush* brush = nullptr;

    Scene(bool antialias, int width) {
        buffer = g->createBuffer(1024, 768, 32);
        g->setBuffer(buffer);
        GColor white(255, 255, 255);
        g->Erase(white);
        pen = g->createPen();
        GColor black(0, 0, 0);
        pen->setType(PT_SOLID, black, width, antialias, 4);
        g->setPen(pen);
        brush = g->createBrush();
        GColor green(40, 160, 60);
        brush->setSolid(green, antialias);
        g->setBrush(brush);
    }
    ~Scene() {
        pen->release();
        brush->release();
        buffer->release();
        g->release();
    }
};

// Pseudo-random points, the same for every run.
std::vector<GPoint> points(int count, double spread, double scatter) {
    std::vector<GPoint> p;
    unsigned s = 12345;
    auto rnd = [&s] {
        s = s * 1103515245u + 12345u;
        return double((s >> 8) & 0xFFFF) / 65535.0;
    };
    for (int i = 0; i < count; ++i) {
        const double cx = rnd() * 1024, cy = rnd() * 768;
        for (int k = 0; k < 5; ++k)
            p.emplace_back(cx + (rnd() - 0.5) * scatter, cy + (rnd() - 0.5) * scatter);
        (void)spread;
    }
    return p;
}

void BM_Polylines(benchmark::State& state) {
    const bool aa = state.range(0) != 0;
    const int width = int(state.range(1));
    Scene scene(aa, width);
    const int count = 100000;
    std::vector<GPoint> pts = points(count, 1024, 20);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            scene.g->drawLine(&pts[size_t(i) * 5], 5);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["time_per_polyline"] =
        benchmark::Counter(double(count) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Polylines)->Args({0, 0})->Args({0, 2})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_FilledPolygons(benchmark::State& state) {
    const bool aa = state.range(0) != 0;
    Scene scene(aa, 0);
    const int count = 10000;
    std::vector<GPoint> pts = points(count, 1024, 40);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            scene.g->drawPolygon(&pts[size_t(i) * 5], 5);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["time_per_polygon"] =
        benchmark::Counter(double(count) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FilledPolygons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
