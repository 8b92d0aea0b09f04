// The scan converter of antialiased fills and the outlines of antialiased
// strokes: exact areas where the answer is known, and cairo's own
// antialiased fill and stroke as the reference elsewhere.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "GPath.h"
#include "GRaster.h"
#include "GStroke.h"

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

// The path filled (or, given a stroke, stroked) by cairo, antialiased, as a
// mask of the same size.
struct CairoStroke {
    double width;
    GStroke::Cap cap;
    GStroke::Join join;
    double miter;
};

Mask cairoDraw(const GPath& p, int w, int h, bool evenOdd, const CairoStroke* stroke) {
    Mask m(w, h);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    p.replay(cr);
    if (stroke) {
        cairo_set_line_width(cr, stroke->width);
        cairo_set_line_cap(cr, stroke->cap == GStroke::CAP_ROUND    ? CAIRO_LINE_CAP_ROUND
                               : stroke->cap == GStroke::CAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                                    : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, stroke->join == GStroke::JOIN_ROUND   ? CAIRO_LINE_JOIN_ROUND
                                : stroke->join == GStroke::JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                                      : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, stroke->miter);
        cairo_stroke(cr);
    } else {
        cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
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

Mask cairoFill(const GPath& p, int w, int h, bool evenOdd = false) {
    return cairoDraw(p, w, h, evenOdd, nullptr);
}

// The path stroked through the raster over the box (the whole mask when
// empty); the box of pixels touched is returned.
GBox stroke(Mask& m, const GPath& p, const CairoStroke& st, GBox box = GBox()) {
    if (box.empty()) {
        box.x1 = m.w;
        box.y1 = m.h;
    }
    GStroke s;
    s.setStyle(st.width, st.cap, st.join, st.miter);
    GRaster r;
    r.begin(box);
    s.add(r, p, SIZE_MAX);
    return r.finish(m.px.data(), m.stride, false);
}

// Pixels of two masks more than 64 apart.
int farApart(const Mask& a, const Mask& b) {
    int far = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        if (std::abs(int(a.px[i]) - int(b.px[i])) > 64)
            ++far;
    return far;
}

// A drawing cut to a box: inside the box what the whole drawing has there,
// nothing outside, and the box of pixels touched is the box.
void expectCutToTheBox(const Mask& whole, const Mask& cut, const GBox& box, const GBox& touched) {
    for (int y = 0; y < whole.h; ++y)
        for (int x = 0; x < whole.w; ++x) {
            const bool in = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            ASSERT_EQ(cut.at(x, y), in ? whole.at(x, y) : 0) << x << "," << y;
        }
    EXPECT_EQ(touched.x0, box.x0);
    EXPECT_EQ(touched.y0, box.y0);
    EXPECT_EQ(touched.x1, box.x1);
    EXPECT_EQ(touched.y1, box.y1);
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

// Runs inside a shape of every length around the eight cells the raster
// steps over at once, fully or partly covered, ended by the shape's side or
// by a hole's, and fills under both rules: every pixel takes its exact area,
// and a raster used again gives the same pixels (the cells stepped over are
// left clear).
TEST(GRaster, RunsInsideShapesOfEveryLength) {
    GRaster reused;
    for (int w = 1; w <= 27; ++w)
        for (double x0 : {1.0, 1.25, 1.75})
            for (double h : {1.0, 0.5})
                for (int hole = -1; hole < w; hole += 4)
                    for (bool evenOdd : {false, true}) {
                        // A rectangle of w pixels, h high, with a hole of
                        // half a pixel's width at pixel `hole` (none: -1),
                        // run the other way round.
                        GPath p = rect(x0, 2, x0 + w, 2 + h);
                        if (hole >= 0) {
                            const double hx = x0 + hole + 0.25;
                            p.moveTo(hx, 2);
                            p.lineTo(hx, 2 + h);
                            p.lineTo(hx + 0.5, 2 + h);
                            p.lineTo(hx + 0.5, 2);
                            p.close();
                        }
                        Mask fresh(40, 6), again(40, 6);
                        fill(fresh, p, evenOdd);
                        GBox box;
                        box.x1 = 40;
                        box.y1 = 6;
                        reused.begin(box);
                        reused.addPath(p);
                        reused.finish(again.px.data(), again.stride, evenOdd);
                        for (int x = 0; x < 40; ++x) {
                            // The exact area inside the rectangle less the hole.
                            double a =
                                std::max(0.0, std::min(x + 1.0, x0 + w) - std::max(double(x), x0));
                            if (hole >= 0) {
                                const double hx = x0 + hole + 0.25;
                                a -= std::max(0.0, std::min(x + 1.0, hx + 0.5) -
                                                       std::max(double(x), hx));
                            }
                            const int want = int(a * h * 255 + 0.5);
                            ASSERT_NEAR(fresh.at(x, 2), want, 1)
                                << "w " << w << " x0 " << x0 << " h " << h << " hole " << hole
                                << " pixel " << x;
                            ASSERT_EQ(again.at(x, 2), fresh.at(x, 2)) << "pixel " << x;
                            ASSERT_EQ(fresh.at(x, 1), 0);
                            ASSERT_EQ(fresh.at(x, 3), 0);
                        }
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
    expectCutToTheBox(whole, cut, box, touched);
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
        EXPECT_EQ(farApart(ours, ref), 0) << "path " << k;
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

namespace {
const GStroke::Cap kCaps[] = {GStroke::CAP_BUTT, GStroke::CAP_ROUND, GStroke::CAP_SQUARE};
const GStroke::Join kJoins[] = {GStroke::JOIN_MITER, GStroke::JOIN_ROUND, GStroke::JOIN_BEVEL};
} // namespace

// Random polylines that never cross themselves (x always grows, turns both
// gentle and sharp), closed stars and curves, stroked under every cap, join
// (miter limits 2 and 4) and width as cairo strokes them: the same total
// coverage within 2%, and only a few pixels far apart (where pieces of one
// stroke overlap inside a pixel at a sharp inner corner, their areas add).
TEST(GStroke, LikeCairoUnderEveryCapJoinAndWidth) {
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> step(0.5, 14), rise(-18, 18), unit(0, 1);
    std::vector<GPath> paths;
    for (int k = 0; k < 12; ++k) {
        GPath p;
        double x = 10 + unit(rng) * 5, y = 60 + rise(rng);
        p.moveTo(x, y);
        const int n = 2 + k % 9;
        for (int i = 0; i < n; ++i) {
            x += step(rng);
            y = std::min(110.0, std::max(10.0, y + rise(rng) * (k % 3 == 0 ? 0.1 : 1)));
            p.lineTo(x, y);
        }
        paths.push_back(p);
    }
    for (int k = 0; k < 4; ++k) {
        std::vector<double> xy;
        const int n = 3 + 2 * k;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, r = 15 + 40 * unit(rng);
            xy.push_back(60 + r * std::cos(a));
            xy.push_back(60 + r * std::sin(a));
        }
        paths.push_back(polygon(xy));
    }
    GPath curve; // open, then closed
    curve.moveTo(20, 100);
    curve.curveTo(20, 20, 140, 20, 140, 100);
    curve.curveTo(100, 120, 60, 80, 40, 105);
    paths.push_back(curve);
    curve.close();
    paths.push_back(curve);
    for (const double width : {1.0, 2.5, 7.0})
        for (GStroke::Cap cap : kCaps)
            for (GStroke::Join join : kJoins)
                for (size_t k = 0; k < paths.size(); ++k) {
                    const CairoStroke st{width, cap, join, k % 2 ? 2.0 : 4.0};
                    Mask ours(160, 130);
                    stroke(ours, paths[k], st);
                    const Mask ref = cairoDraw(paths[k], 160, 130, false, &st);
                    const double a = double(ours.total()), b = double(ref.total());
                    const std::string what = "width " + std::to_string(width) + " cap " +
                                             std::to_string(cap) + " join " + std::to_string(join) +
                                             " path " + std::to_string(k);
                    EXPECT_NEAR(a, b, 0.02 * b) << what;
                    EXPECT_LE(farApart(ours, ref), 4) << what;
                }
}

// Contours without length: round caps draw a dot of the line's width, square
// and butt caps nothing, as cairo does; a lone move draws nothing.
TEST(GStroke, DotsOfZeroLengthContours) {
    GPath repeated, closed, lone;
    repeated.moveTo(20.3, 20.6);
    repeated.lineTo(20.3, 20.6);
    repeated.lineTo(20.3, 20.6);
    closed.moveTo(10, 30);
    closed.close();
    lone.moveTo(30, 10);
    for (const double width : {2.5, 7.0})
        for (GStroke::Cap cap : kCaps)
            for (const GPath* p : {&repeated, &closed, &lone}) {
                const CairoStroke st{width, cap, GStroke::JOIN_ROUND, 4};
                Mask ours(40, 40);
                stroke(ours, *p, st);
                const Mask ref = cairoDraw(*p, 40, 40, false, &st);
                const double a = double(ours.total()), b = double(ref.total());
                EXPECT_NEAR(a, b, 0.02 * b + 1) << width << " " << cap << " " << p;
                EXPECT_EQ(farApart(ours, ref), 0) << width << " " << cap << " " << p;
                if (p == &lone || cap != GStroke::CAP_ROUND)
                    EXPECT_EQ(a, 0) << width << " " << cap;
                else
                    EXPECT_NEAR(a / 255, M_PI * width * width / 4, 0.02 * M_PI * width + 0.02)
                        << width; // round within 0.02 pixel
            }
}

// A wide stroke larger than the box, crossing every side of it, is cut to
// the box exactly: what lies inside is what the whole stroke gives there,
// nothing is written outside, and the box of pixels touched is returned.
TEST(GStroke, CutAtEverySideOfTheBox) {
    GPath p;
    p.moveTo(-10, 15);
    p.lineTo(15, -10);
    p.lineTo(40, 15);
    p.lineTo(15, 40);
    p.close();
    const CairoStroke st{7, GStroke::CAP_ROUND, GStroke::JOIN_MITER, 4};
    Mask whole(30, 30), cut(30, 30);
    stroke(whole, p, st);
    GBox box;
    box.x0 = 6;
    box.y0 = 3;
    box.x1 = 24;
    box.y1 = 28;
    const GBox touched = stroke(cut, p, st, box);
    expectCutToTheBox(whole, cut, box, touched);
    // The middle of the diamond is outside the stroke.
    EXPECT_EQ(cut.at(15, 15), 0);
    const Mask ref = cairoDraw(p, 30, 30, false, &st);
    EXPECT_NEAR(whole.total(), ref.total(), 0.02 * ref.total());
    EXPECT_LE(farApart(whole, ref), 4);
    // A line from far outside crosses the box as the same line from near it.
    GPath far, near;
    far.moveTo(15 - 1e12, 15 - 1e12);
    far.lineTo(15, 15);
    far.lineTo(1e300, 15);
    near.moveTo(-30, -30);
    near.lineTo(15, 15);
    near.lineTo(60, 15);
    Mask a(30, 30), b(30, 30);
    stroke(a, far, st);
    stroke(b, near, st);
    EXPECT_EQ(farApart(a, b), 0);
    EXPECT_NEAR(a.total(), b.total(), 0.01 * b.total());
}

// Lines of many points to the pixel (a coastline at a small scale): a ring
// and a wavy line whose points lie a twentieth of a pixel apart with a
// jitter of a fiftieth, and a thin line with spikes a pixel wide and three
// high drawn by a few points each. Points that do not change the line are
// left out, those that do are kept: the strokes match cairo's within 2% of
// the total with no pixel far apart (the overlapping pieces of every tiny
// segment made such lines half as dark again), and every spike keeps its
// tip.
TEST(GStroke, DenseLinesKeepTheirShape) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    GPath ring, wave, spikes;
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double x = 60 + 45 * std::cos(a) + jitter(rng),
                     y = 60 + 45 * std::sin(a) + jitter(rng);
        if (i == 0)
            ring.moveTo(x, y);
        else
            ring.lineTo(x, y);
    }
    ring.close();
    for (int i = 0; i <= 2400; ++i) {
        const double x = 5 + i * 0.05, y = 60 + 30 * std::sin(x / 9) + jitter(rng);
        if (i == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    spikes.moveTo(10, 60.5);
    for (double x = 20; x < 110; x += 15) {
        spikes.lineTo(x, 60.5);
        spikes.lineTo(x + 0.5, 57.5);
        spikes.lineTo(x + 1, 60.5);
    }
    spikes.lineTo(120, 60.5);
    for (const double width : {1.0, 2.5})
        for (const GPath* p : {&ring, &wave, &spikes}) {
            if (p == &spikes && width > 1)
                continue; // sharp inner corners: see LikeCairoUnderEveryCapJoinAndWidth
            const CairoStroke st{width, GStroke::CAP_BUTT, GStroke::JOIN_ROUND, 4};
            Mask ours(130, 120);
            stroke(ours, *p, st);
            const Mask ref = cairoDraw(*p, 130, 120, false, &st);
            const double a = double(ours.total()), b = double(ref.total());
            const char* what = p == &ring ? "ring" : p == &wave ? "wave" : "spikes";
            EXPECT_NEAR(a, b, 0.02 * b) << width << " " << what;
            EXPECT_LE(farApart(ours, ref), 2) << width << " " << what;
            if (p != &spikes)
                continue;
            for (double x = 20; x < 110; x += 15) {
                EXPECT_GT(ours.at(int(x + 0.5), 57), 64) << width << " " << x;
            }
        }
}

// A filled outline of many points to the pixel (a ring of 5,000 points with
// a jitter of a fiftieth of a pixel) and one with needles a third of a pixel
// wide drawn by a few points each: points that do not change the outline
// are left out, the needles are kept. Both match cairo's fill within 1% of
// the total, no pixel far apart.
TEST(GRaster, DenseOutlinesKeepTheirShape) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    std::vector<double> ring, needles;
    for (int i = 0; i < 5000; ++i) {
        const double a = 2 * M_PI * i / 5000;
        ring.push_back(60 + 45 * std::cos(a) + jitter(rng));
        ring.push_back(60 + 45 * std::sin(a) + jitter(rng));
    }
    needles = {10, 60, 10, 80};
    for (double x = 15; x < 110; x += 10)
        needles.insert(needles.end(), {x, 80, x + 0.15, 95, x + 0.3, 80});
    needles.insert(needles.end(), {115, 80, 115, 60});
    for (const auto* xy : {&ring, &needles}) {
        const GPath p = polygon(*xy);
        Mask ours(130, 120);
        fill(ours, p);
        const Mask ref = cairoFill(p, 130, 120);
        const double a = double(ours.total()), b = double(ref.total());
        EXPECT_NEAR(a, b, 0.01 * b) << (xy == &ring ? "ring" : "needles");
        EXPECT_EQ(farApart(ours, ref), 0) << (xy == &ring ? "ring" : "needles");
        if (xy != &needles)
            continue;
        long oursNeedles = 0, refNeedles = 0; // the rows of the needles alone
        for (int y = 81; y < 95; ++y)
            for (int x = 0; x < 130; ++x) {
                oursNeedles += ours.at(x, y);
                refNeedles += ref.at(x, y);
            }
        EXPECT_GT(refNeedles, 10 * 255);
        EXPECT_NEAR(double(oursNeedles), double(refNeedles), 0.05 * refNeedles);
    }
}

// A cubic is cut into as many lines as keep it within a tenth of a pixel,
// at least one and at most 512: control points far off (or not numbers)
// give the bound, not a count past what an int holds.
TEST(GRaster, CurvesCutIntoBoundedNumbersOfLines) {
    const double nan = std::nan("");
    struct Case {
        double c[6];
        int steps;
    };
    const Case cases[] = {
        {{1, 0, 2, 0, 3, 0}, 1},             // a straight line
        {{0, 10, 10, 10, 10, 0}, 11},        // second differences of 10: ceil(sqrt(75 * sqrt 2))
        {{1e12, 0, 1e12, 1e12, 0, 10}, 512}, // far off
        {{1e300, 0, -1e300, 0, 5, 5}, 512},
        {{nan, 0, 1, 1, 2, 2}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GRaster::curveSteps(0, 0, c.c), c.steps) << c.c[0];
}

TEST(GLeaveOut, PointsNearTheLineKeptInTheirPlaceGoAtMostThirtyTwoInARow) {
    const double nan = std::nan("");
    // From a = (0, 0), tentative points c are replaced by p = (k + 1, 0)
    // one after the other; each c lies `off` pixels beside the line.
    struct Case {
        const char* what;
        double off;
        int replaced; // of 40 in a row
    } cases[] = {
        {"on the line", 0.0, 32},
        {"a twenty-fifth of a pixel off", 0.04, 32},
        {"just within a twentieth of a pixel", 0.049, 32},
        {"a sixteenth of a pixel off", 0.0625, 0},
        {"not a number", nan, 0},
    };
    for (const Case& c : cases) {
        GLeaveOut leaveOut;
        int replaced = 0;
        for (int k = 1; k <= 40; ++k)
            replaced += leaveOut.replaces(0, 0, k, (k % 2 ? 1 : -1) * c.off, k + 1, 0) ? 1 : 0;
        EXPECT_EQ(replaced, c.replaced) << c.what;
        // A kept point starts the run anew.
        leaveOut.reset();
        EXPECT_EQ(leaveOut.replaces(0, 0, 1, 0, 2, 0), true) << c.what;
    }
    // Every point left out since the last kept one must stay near the new
    // line: one near the old line but far from the new one stops the run.
    GLeaveOut leaveOut, fresh;
    EXPECT_TRUE(leaveOut.replaces(0, 0, 1, 0.04, 2, 0));
    EXPECT_TRUE(fresh.replaces(0, 0, 2, 0.2, 3, 0.3));
    EXPECT_FALSE(leaveOut.replaces(0, 0, 2, 0.2, 3, 0.3)); // (1, 0.04) lies 0.06 from it
    // Before the line's start or past its end, the distance to that end.
    GLeaveOut ends;
    EXPECT_TRUE(ends.replaces(0, 0, -0.03, 0.03, 5, 0));
    EXPECT_FALSE(ends.replaces(0, 0, 5.06, 0.03, 5, 0));
}
