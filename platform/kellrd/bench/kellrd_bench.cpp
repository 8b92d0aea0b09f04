// Image writing speed: a 1024 x 768 map drawn by the graphics library,
// written as PNG by the renderer library's writer and, side by side, by
// cairo's PNG writer (what a user would otherwise pick). The ratio of the
// two and that of the files' sizes are printed at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <cairo.h>

#include "GIBrush.h"
#include "GIBuffer.h"
#include "GIGraphic.h"
#include "GIPen.h"
#include "GPoint.h"
#include "OruImageWriters.h"

namespace {

// Draws one map of coloured squares in memory on first use and times two PNG writers on the same
// pixels. Both benchmark functions fetch the map before their timed loop, so drawing it is not
// measured. The reporter keeps the real time of each in two file-wide numbers, which main reads
// after the run to print the time ratio. The file sizes come from one more encoding by each
// writer, outside the timing.
struct MapImage {
    int w = 1024, h = 768;
    std::vector<unsigned char> rgba;
    MapImage() {
        GIGraphic* g = CreateGraphic();
        GIBuffer* b = g->createBuffer(w, h, 32);
        g->setBuffer(b);
        GColor white(255, 255, 255);
        g->Erase(white);
        GIBrush* brush = g->createBrush();
        GIPen* pen = g->createPen();
        GColor black(0, 0, 0);
        pen->setType(PT_SOLID, black, 1, true, 4);
        g->setPen(pen);
        g->setMappingMode(MM_BUFFER);
        // The seed is fixed, so successive runs encode the same squares and their sizes can be
        // compared.
        unsigned s = 7;
        auto rnd = [&s] {
            s = s * 1103515245u + 12345u;
            // The low bits of such a generator repeat after few steps, so the lowest 8 are
            // dropped; the next 16 give 0 to 1, both ends included.
            return double((s >> 8) & 0xFFFF) / 65535.0;
        };
        for (int i = 0; i < 400; ++i) {
            GColor c(uint8_t(rnd() * 255), uint8_t(rnd() * 255), uint8_t(rnd() * 255));
            brush->setSolid(c, true);
            g->setBrush(brush);
            const double x = rnd() * w, y = rnd() * h, r = 5 + rnd() * 30;
            GPoint p[4] = {GPoint(x, y), GPoint(x + r, y), GPoint(x + r, y + r), GPoint(x, y + r)};
            g->drawPolygon(p, 4);
        }
        // The pixels are copied while the buffer is still held. cairoMap reads them as w * 4 bytes
        // a row without padding.
        rgba.assign(b->getPixels(), b->getPixels() + b->getSize());
        pen->release();
        brush->release();
        b->release();
        g->release();
    }
};

const MapImage& theMap() {
    static MapImage m;
    return m;
}

// Zero means the benchmark has not run, for instance when a filter left it out; main then prints
// no time ratio.
double g_ours = 0, g_cairo = 0;

// The map written by the renderer library's PNG writer.
std::string oursPng(const MapImage& m) {
    PngRenderer w(m.rgba.data(), m.w, m.h, 32, 0, 0, nullptr, 24);
    std::ostringstream out;
    out << w;
    return out.str();
}

void BM_PngRenderer(benchmark::State& state) {
    const MapImage& m = theMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(oursPng(m).size());
}
BENCHMARK(BM_PngRenderer)->Unit(benchmark::kMillisecond);

cairo_status_t benchSink(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The map as a cairo image surface.
cairo_surface_t* cairoMap(const MapImage& m) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m.w, m.h);
    unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            const unsigned char* p = &m.rgba[(size_t(y) * m.w + x) * 4];
            // RGB24 is a 32-bit word in the machine's own byte order with red in bits 16 to 23, so
            // it is built as a number: red 200 alone gives 0x00C80000. The alpha byte is dropped.
            uint32_t v = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            std::memcpy(d + y * stride + x * 4, &v, 4);
        }
    // Cairo has to be told that the pixels were changed behind its back, before it reads the
    // surface again.
    cairo_surface_mark_dirty(s);
    return s;
}

// The surface written by cairo's PNG writer.
std::string cairoPng(cairo_surface_t* s) {
    std::string out;
    cairo_surface_write_to_png_stream(s, benchSink, &out);
    return out;
}

void BM_CairoPng(benchmark::State& state) {
    cairo_surface_t* s = cairoMap(theMap());
    for (auto _ : state)
        benchmark::DoNotOptimize(cairoPng(s).size());
    cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoPng)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // The names are matched by their beginning. Both benchmarks report in milliseconds, so
            // the quotient needs no conversion.
            if (r.benchmark_name().find("BM_PngRenderer") == 0)
                g_ours = r.GetAdjustedRealTime();
            else if (r.benchmark_name().find("BM_CairoPng") == 0)
                g_cairo = r.GetAdjustedRealTime();
        }
        // The base class prints the usual table; without this call the run would show no results
        // of its own.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_ours > 0 && g_cairo > 0)
        std::printf("PNG writing, renderer library / cairo: %.2f\n", g_ours / g_cairo);
    cairo_surface_t* s = cairoMap(theMap());
    const size_t ours = oursPng(theMap()).size(), cairo = cairoPng(s).size();
    cairo_surface_destroy(s);
    std::printf("PNG size, renderer library / cairo: %zu / %zu bytes (%.2f)\n", ours, cairo,
                double(ours) / double(cairo));
    return 0;
}
