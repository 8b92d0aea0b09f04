// Intersection and buffer of a polygon of about 1000 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "shapegeom.h"

namespace {

// A star-shaped ring of n vertices around (cx, cy), wavy so that overlays
// see real work.
std::vector<SG_POINT> wavyRing(double cx, double cy, double r, int n) {
    std::vector<SG_POINT> p;
    for (int i = 0; i < n; ++i) {
        // The negative angle makes the ring run clockwise.
        double a = -2 * M_PI * i / n;
        // The radius swings by 8 % in 17 waves: r = 100 gives values between 92 and 108.
        double rr = r * (1 + 0.08 * std::sin(17 * a));
        p.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    // Closes the ring with an exact copy of the first point, free of rounding differences; n =
    // 1000 gives 1001 points.
    p.push_back(p.front());
    return p;
}

// Holds two overlapping polygons and a reusable result shape, built before the timed loop starts.
// The centres lie 50 apart with radii of about 100 and 90, so the overlap is large. The coordinate
// reference comes first because the shapes are created on it.
struct Fixture {
    SG_COORDREF ref = nullptr;
    SG_SHAPE a = nullptr, b = nullptr, out = nullptr;
    Fixture() {
        SgCoordRefCreate(&ref);
        // Leaves room around the inputs: b reaches furthest, to about 40 + 97 = 137.
        SG_ENVELOPE e{-200, -200, 200, 200};
        SgCoordRefSetXYByEnvelope(ref, &e);
        SgShapeCreate(ref, &a);
        SgShapeCreate(ref, &b);
        SgShapeCreate(ref, &out);
        auto ra = wavyRing(0, 0, 100, 1000);
        auto rb = wavyRing(40, 30, 90, 1000);
        SgShapeGeneratePolygon(static_cast<int32_t>(ra.size()), 1, nullptr, ra.data(), nullptr,
                               nullptr, a);
        SgShapeGeneratePolygon(static_cast<int32_t>(rb.size()), 1, nullptr, rb.data(), nullptr,
                               nullptr, b);
    }
    ~Fixture() {
        // The shapes go before the coordinate reference they were created on.
        SgShapeFree(a);
        SgShapeFree(b);
        SgShapeFree(out);
        SgCoordRefFree(ref);
    }
};

void BM_Intersect1000(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        int32_t count = 0;
        SG_SHAPE* shapes = nullptr;
        int rc = SgShapeIntersect(f.a, f.b, &count, &shapes);
        if (rc || count != 1)
            state.SkipWithError("intersect failed");
        // Each pass gets a new result array, so freeing it here keeps memory level and counts in
        // the measured time.
        SgShapeFreeArray(count, shapes);
    }
}
BENCHMARK(BM_Intersect1000)->Unit(benchmark::kMicrosecond);

void BM_Buffer1000(benchmark::State& state) {
    Fixture f;
    const double distance = static_cast<double>(state.range(0));
    for (auto _ : state) {
        if (SgShapeGenerateBuffer(f.a, distance, 100000, f.out))
            state.SkipWithError("buffer failed");
    }
}
// The negative distance shrinks the polygon and the positive one grows it, two different workloads
// on the same ring.
BENCHMARK(BM_Buffer1000)->Arg(-5)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_GeneratePolygon1000(benchmark::State& state) {
    Fixture f;
    auto ring = wavyRing(0, 0, 100, 1000);
    for (auto _ : state) {
        if (SgShapeGeneratePolygon(static_cast<int32_t>(ring.size()), 1, nullptr, ring.data(),
                                   nullptr, nullptr, f.out))
            state.SkipWithError("generate failed");
    }
}
BENCHMARK(BM_GeneratePolygon1000)->Unit(benchmark::kMicrosecond);

// One shell holding a 50 x 50 grid of square holes, each hole holding an
// island: 5001 rings to nest.
void BM_GeneratePolygonManyRings(benchmark::State& state) {
    Fixture f;
    std::vector<SG_POINT> pts;
    std::vector<int32_t> offs;
    auto square = [&](double x, double y, double size) {
        // Records where the ring starts in pts; with five points a ring the offsets run 0, 5, 10
        // and so on.
        offs.push_back(static_cast<int32_t>(pts.size()));
        // Shell, holes and islands all run clockwise, so direction does not tell them apart.
        pts.insert(pts.end(), {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}});
    };
    square(-150, -150, 300);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) {
            // Holes 4 wide at steps of 5.5 leave gaps of 1.5. The last one ends at -140 + 269.5 +
            // 4 = 133.5, inside the shell's edge at 150.
            square(-140 + 5.5 * i, -140 + 5.5 * j, 4);
            // The island is 2 wide and starts 1 further in, so it keeps a margin of 1 on every
            // side and never touches its hole.
            square(-139 + 5.5 * i, -139 + 5.5 * j, 2);
        }
    for (auto _ : state) {
        if (SgShapeGeneratePolygon(static_cast<int32_t>(pts.size()),
                                   static_cast<int32_t>(offs.size()), offs.data(), pts.data(),
                                   nullptr, nullptr, f.out))
            state.SkipWithError("generate failed");
    }
}
BENCHMARK(BM_GeneratePolygonManyRings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
