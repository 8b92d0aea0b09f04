// Drawing speed: short polylines and filled polygons into a 1024 x 768
// buffer. Each benchmark reports the time per primitive. The side-by-side
// benchmarks draw the same shapes through the graphics interface and through
// cairo directly (what a caller would use instead) in one run and report the
// ratio of the two times (above 1: the interface is slower).

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "GIBrush.h"
#include "GIBuffer.h"
#include "GIGraphic.h"
#include "GIPen.h"
#include "GPoint.h"

namespace {

// Everything the interface side of a benchmark draws with: a white 32-bit buffer, a black pen of
// the given width and a green brush, already selected into the graphic. Building it outside the
// timed loop keeps the setup out of the results.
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
        // One reference is given back for each object created, the graphic last.
        pen->release();
        brush->release();
        buffer->release();
        g->release();
    }
};

// Pseudo-random points, the same for every run.
std::vector<GPoint> points(int count, double spread, double scatter) {
    // Each shape gets five neighbouring elements, so shape i starts at element 5 * i and the
    // result holds 5 * count points.
    std::vector<GPoint> p;
    unsigned s = 12345;
    // A linear congruential generator: the unsigned product wraps by design, the low 8 bits are
    // dropped and the next 16 are scaled to 0 to 1, both ends included.
    auto rnd = [&s] {
        s = s * 1103515245u + 12345u;
        return double((s >> 8) & 0xFFFF) / 65535.0;
    };
    for (int i = 0; i < count; ++i) {
        // The centre falls anywhere in the buffer and each point within scatter / 2 of it per
        // axis: a scatter of 20 gives offsets of -10 to 10. Shapes near a border can therefore
        // reach outside the buffer.
        const double cx = rnd() * 1024, cy = rnd() * 768;
        for (int k = 0; k < 5; ++k)
            p.emplace_back(cx + (rnd() - 0.5) * scatter, cy + (rnd() - 0.5) * scatter);
        (void)spread;
    }
    return p;
}

// The first argument switches antialiasing, the second is the pen width.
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
    // The rate flag divides the count by the measured time and the invert flag turns that round,
    // leaving seconds per polyline: 100000 lines in 50 ms show as 0.5 microseconds.
    state.counters["time_per_polyline"] =
        benchmark::Counter(double(count) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Polylines)->Args({0, 0})->Args({0, 2})->Args({1, 1})->Unit(benchmark::kMillisecond);

// Polygons are filled by the brush and outlined by a pen of width 0; a scatter of 40 makes them
// about twice as wide as the polylines above.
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

// The same shapes drawn by cairo itself into a 1024 x 768 image: device
// coordinates (y flipped as the interface flips buffer coordinates), the
// same widths, joins, antialiasing and colours, one stroke or fill and
// stroke per shape, as the interface does.
struct CairoScene {
    // Must stay declared before `cr`, because members are initialised in declaration order and the
    // context is created from this surface.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 768);
    cairo_t* cr = cairo_create(surface);

    // Sets what stays fixed for a whole run; line width and drawing colour are left to each
    // benchmark, since the source colour here is still the white of the background.
    CairoScene(bool antialias) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
    ~CairoScene() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Adds one shape to the current path, with y turned over: 768 becomes row 0. Needs at least
    // one point, and relies on the previous stroke having emptied the path, or shapes would pile
    // up.
    void path(const GPoint* p, int n, bool closed) {
        cairo_move_to(cr, p[0].x, 768 - p[0].y);
        for (int i = 1; i < n; ++i)
            cairo_line_to(cr, p[i].x, 768 - p[i].y);
        if (closed)
            cairo_close_path(cr);
    }
};

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Both times are totals in seconds over all iterations. For example 0.2 s over 10 iterations of
// 20000 shapes is 0.2 / 10 / 20000 * 1e6 = 1 microsecond per shape. The ratio is reported as 0
// when cairo's time is zero, to avoid the division.
void report(benchmark::State& state, double ours, double theirs, int shapes) {
    const double n = double(state.iterations());
    state.counters["kellgl_us_per_shape"] = ours / n / shapes * 1e6;
    state.counters["cairo_us_per_shape"] = theirs / n / shapes * 1e6;
    state.counters["ratio_to_cairo"] = theirs > 0 ? ours / theirs : 0;
}

// Polylines of five points: antialiased or not, widths 1 and 3.
void BM_PolylinesVsCairo(benchmark::State& state) {
    const bool aa = state.range(0) != 0;
    const int width = int(state.range(1));
    Scene scene(aa, width);
    CairoScene cs(aa);
    cairo_set_line_width(cs.cr, width);
    // Set once is enough here, as polylines are only stroked; the filled shapes below must switch
    // colours for each shape.
    cairo_set_source_rgb(cs.cr, 0, 0, 0);
    const int count = 20000;
    std::vector<GPoint> pts = points(count, 1024, 20);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Both sides are timed within the same iteration, so a change in machine speed during the
        // run tends to affect them alike.
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            scene.g->drawLine(&pts[size_t(i) * 5], 5);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            cs.path(&pts[size_t(i) * 5], 5, false);
            cairo_stroke(cs.cr);
        }
        // Completes drawing cairo may still have pending before the clock is read, so that
        // deferred work counts towards its time.
        cairo_surface_flush(cs.surface);
        auto t2 = std::chrono::steady_clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
    }
    report(state, ours, theirs, count);
}
BENCHMARK(BM_PolylinesVsCairo)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 3})
    ->Unit(benchmark::kMillisecond);

// Five-point polygons filled and outlined (width 1).
void BM_PolygonsVsCairo(benchmark::State& state) {
    const bool aa = state.range(0) != 0;
    Scene scene(aa, 1);
    CairoScene cs(aa);
    cairo_set_line_width(cs.cr, 1);
    const int count = 5000;
    std::vector<GPoint> pts = points(count, 1024, 40);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            scene.g->drawPolygon(&pts[size_t(i) * 5], 5);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            cs.path(&pts[size_t(i) * 5], 5, true);
            cairo_set_source_rgb(cs.cr, 40 / 255.0, 160 / 255.0, 60 / 255.0);
            // Keeps the path for the outline that follows; a plain fill would clear it and the
            // stroke would draw nothing.
            cairo_fill_preserve(cs.cr);
            cairo_set_source_rgb(cs.cr, 0, 0, 0);
            cairo_stroke(cs.cr);
        }
        cairo_surface_flush(cs.surface);
        auto t2 = std::chrono::steady_clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
    }
    report(state, ours, theirs, count);
}
BENCHMARK(BM_PolygonsVsCairo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ellipses of 10 to 40 pixels, filled and outlined, antialiased.
void BM_EllipsesVsCairo(benchmark::State& state) {
    Scene scene(true, 1);
    CairoScene cs(true);
    cairo_set_line_width(cs.cr, 1);
    const int count = 5000;
    std::vector<GPoint> pts = points(count, 1024, 30);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            // Only the first two of the five points are used: one is the corner, its distance from
            // the other gives the size. With a scatter of 30 they differ by at most 30 per axis,
            // hence sides of 10 to 40.
            const GPoint& a = pts[size_t(i) * 5];
            const GPoint& b = pts[size_t(i) * 5 + 1];
            scene.g->drawEllipse(a.x, a.y, a.x + 10 + std::fabs(b.x - a.x),
                                 a.y + 10 + std::fabs(b.y - a.y));
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            const GPoint& a = pts[size_t(i) * 5];
            const GPoint& b = pts[size_t(i) * 5 + 1];
            const double w = 10 + std::fabs(b.x - a.x), h = 10 + std::fabs(b.y - a.y);
            // The scale turns the unit circle into the ellipse. It is undone before the stroke, or
            // the pen would be stretched along with the shape; the path itself survives the
            // restore, because cairo does not keep it in the saved state.
            cairo_save(cs.cr);
            cairo_translate(cs.cr, a.x + w / 2, 768 - (a.y + h / 2));
            cairo_scale(cs.cr, w / 2, h / 2);
            cairo_arc(cs.cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cs.cr);
            cairo_set_source_rgb(cs.cr, 40 / 255.0, 160 / 255.0, 60 / 255.0);
            cairo_fill_preserve(cs.cr);
            cairo_set_source_rgb(cs.cr, 0, 0, 0);
            cairo_stroke(cs.cr);
        }
        cairo_surface_flush(cs.surface);
        auto t2 = std::chrono::steady_clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
    }
    report(state, ours, theirs, count);
}
BENCHMARK(BM_EllipsesVsCairo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
