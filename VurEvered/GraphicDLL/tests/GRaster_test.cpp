// The scan converter of antialiased fills: exact areas where the answer is
// known, and cairo's own antialiased fill as the reference elsewhere.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "GPath.h"
#include "GRaster.h"

namespace {

struct Mask {
    int w, h, stride;
    std::vector<uint8_t> px;
    Mask(int width, int height) : w(width), h(height), stride(width), px(size_t(width) * height) {}
    int at(int x, int y) const { return px[size_t(y) * stride + x]; }
    long total() const {
        long t = 0;
        for (uint8_t v : px)
            t += v;
        return t;
    }
};

// The path filled by the raster over the whole mask (or the box given).
GBox fill(Mask& m, const GPath& p, bool evenOdd = false, GBox box = GBox()) {
    if (box.empty()) {
        box.x1 = m.w;
        box.y1 = m.h;
    }
    GRaster r;
    r.begin(box);
    r.addPath(p);
    return r.finish(m.px.data(), m.stride, evenOdd);
}

// The same path filled by cairo (antialiased), as a mask of the same size.
Mask cairoFill(const GPath& p, int w, int h, bool evenOdd = false) {
    Mask m(w, h);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    p.replay(cr);
    cairo_fill(cr);
    cairo_surface_flush(s);
    const uint8_t* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.px[size_t(y) * w + x] = d[size_t(y) * stride + x];
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return m;
}

GPath polygon(const std::vector<double>& xy) {
    GPath p;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (i == 0)
            p.moveTo(xy[i], xy[i + 1]);
        else
            p.lineTo(xy[i], xy[i + 1]);
    }
    p.close();
    return p;
}

GPath rect(double x0, double y0, double x1, double y1, bool clockwise = true) {
    return clockwise ? polygon({x0, y0, x1, y0, x1, y1, x0, y1})
                     : polygon({x0, y0, x0, y1, x1, y1, x1, y0});
}

} // namespace

// Pixels partly inside take the part's area (0-255), whichever way the
// contour runs.
TEST(GRaster, PixelsTakeTheExactAreaInside) {
    struct Case {
        const char* what;
        GPath path;
        int x, y, expected;
    };
    const Case cases[] = {
        {"whole pixel", rect(2, 2, 3, 3), 2, 2, 255},
        {"half pixel across", rect(2, 2, 3, 2.5), 2, 2, 128},
        {"half pixel down", rect(2, 2, 2.5, 3), 2, 2, 128},
        {"quarter pixel", rect(2.5, 2.5, 3, 3), 2, 2, 64},
        {"quarter, anticlockwise", rect(2.5, 2.5, 3, 3, false), 2, 2, 64},
        {"triangle half of a pixel", polygon({4, 4, 5, 4, 5, 5}), 4, 4, 128},
        {"triangle over two pixels", polygon({0, 0, 2, 0, 2, 1}), 0, 0, 64},
        {"triangle over two pixels, second", polygon({0, 0, 2, 0, 2, 1}), 1, 0, 191},
        {"inside a large square", rect(1.25, 1.25, 8.75, 8.75), 5, 5, 255},
        {"its corner", rect(1.25, 1.25, 8.75, 8.75), 1, 1, 143},
        {"its side", rect(1.25, 1.25, 8.75, 8.75), 1, 5, 191},
        {"outside", rect(1.25, 1.25, 8.75, 8.75), 9, 5, 0},
    };
    for (const Case& c : cases) {
        Mask m(10, 10);
        fill(m, c.path);
        EXPECT_NEAR(m.at(c.x, c.y), c.expected, 1) << c.what;
    }
}

// A hole runs the other way round: the non-zero rule leaves it empty; run the
// same way round, only the even-odd rule does.
TEST(GRaster, HolesUnderBothRules) {
    GPath same, opposite;
    for (GPath* p : {&same, &opposite}) {
        p->moveTo(0, 0);
        p->lineTo(10, 0);
        p->lineTo(10, 10);
        p->lineTo(0, 10);
        p->close();
    }
    same.moveTo(3, 3);
    same.lineTo(7, 3);
    same.lineTo(7, 7);
    same.lineTo(3, 7);
    same.close();
    opposite.moveTo(3, 3);
    opposite.lineTo(3, 7);
    opposite.lineTo(7, 7);
    opposite.lineTo(7, 3);
    opposite.close();
    struct Case {
        const GPath* path;
        bool evenOdd;
        int hole;
    };
    const Case cases[] = {
        {&opposite, false, 0}, {&opposite, true, 0}, {&same, false, 255}, {&same, true, 0}};
    for (const Case& c : cases) {
        Mask m(12, 12);
        fill(m, *c.path, c.evenOdd);
        EXPECT_EQ(m.at(5, 5), c.hole) << c.evenOdd;
        EXPECT_EQ(m.at(1, 1), 255);
        EXPECT_EQ(m.at(11, 11), 0);
    }
}

// A shape larger than the box is cut to it exactly: what lies beyond a side
// still counts for the pixels inside, nothing is written outside, and the box
// of pixels touched is returned.
TEST(GRaster, ShapesCutAtEverySideOfTheBox) {
    const GPath p = polygon({-20, 5, 15, -30, 50, 5, 15, 40});
    Mask whole(30, 30), cut(30, 30);
    fill(whole, p);
    GBox box;
    box.x0 = 5;
    box.y0 = 4;
    box.x1 = 25;
    box.y1 = 27;
    const GBox touched = fill(cut, p, false, box);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool in = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            ASSERT_EQ(cut.at(x, y), in ? whole.at(x, y) : 0) << x << "," << y;
        }
    EXPECT_EQ(touched.x0, box.x0);
    EXPECT_EQ(touched.y0, box.y0);
    EXPECT_EQ(touched.x1, box.x1);
    EXPECT_EQ(touched.y1, box.y1);
    // Far-off vertices: the area inside the mask is exact (cairo's fixed
    // point gives 6027 here).
    Mask far(100, 100);
    fill(far, polygon({-1e6, -1e6, 1e6, -1e6, 50.5, 60.25}));
    EXPECT_NEAR(far.total() / 255.0, 3524.60, 0.5);
    Mask none(30, 30);
    EXPECT_TRUE(fill(none, rect(40, 40, 50, 50)).empty());
    EXPECT_EQ(none.total(), 0);
}

// Random simple polygons (stars around a centre) and curves against cairo's
// antialiased fill: the same total coverage within 1% and no pixel far apart.
TEST(GRaster, LikeCairoOnStarsAndCurves) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> radius(2, 40), jitter(-0.5, 0.5);
    std::vector<GPath> paths;
    for (int k = 0; k < 40; ++k) {
        const int n = 3 + k % 17;
        const double cx = 50 + jitter(rng) * 20, cy = 50 + jitter(rng) * 20;
        std::vector<double> xy;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, r = radius(rng);
            xy.push_back(cx + r * std::cos(a));
            xy.push_back(cy + r * std::sin(a));
        }
        paths.push_back(polygon(xy));
    }
    GPath curve;
    curve.moveTo(10, 80);
    curve.curveTo(10, 10, 90, 10, 90, 80);
    curve.curveTo(60, 95, 40, 60, 10, 80);
    curve.close();
    paths.push_back(curve);
    for (size_t k = 0; k < paths.size(); ++k) {
        Mask ours(100, 100);
        fill(ours, paths[k]);
        const Mask ref = cairoFill(paths[k], 100, 100);
        const double a = double(ours.total()), b = double(ref.total());
        EXPECT_NEAR(a, b, std::max(255.0, 0.01 * b)) << "path " << k;
        int far = 0;
        for (size_t i = 0; i < ours.px.size(); ++i)
            if (std::abs(int(ours.px[i]) - int(ref.px[i])) > 64)
                ++far;
        EXPECT_EQ(far, 0) << "path " << k;
    }
}

// Contours of one path add up inside a pixel, while a second shape is
// composed over what the mask holds (it adds its part of what is left); edges
// with bad coordinates and an empty box add nothing.
TEST(GRaster, ComposesOverTheMaskAndIgnoresBadEdges) {
    Mask m(4, 4);
    GPath halves = rect(0, 0, 1, 0.5);
    halves.moveTo(0, 0.5);
    halves.lineTo(1, 0.5);
    halves.lineTo(1, 1);
    halves.lineTo(0, 1);
    halves.close();
    fill(m, halves);
    EXPECT_NEAR(m.at(0, 0), 255, 1);
    fill(m, rect(2, 2, 2.5, 3));
    fill(m, rect(2, 2, 2.5, 3));
    EXPECT_NEAR(m.at(2, 2), 192, 1); // 128, then half of what is left
    Mask bad(4, 4);
    GBox box;
    box.x1 = box.y1 = 4;
    GRaster r;
    r.begin(box);
    r.addLine(NAN, 0, 3, 3);
    r.addLine(3, 3, 0, INFINITY);
    r.addLine(0, 1, 3, 1); // horizontal
    EXPECT_TRUE(r.finish(bad.px.data(), bad.stride, false).empty());
    r.begin(GBox());
    r.addLine(0, 0, 3, 3);
    EXPECT_TRUE(r.finish(bad.px.data(), bad.stride, false).empty());
    EXPECT_EQ(bad.total(), 0);
}
