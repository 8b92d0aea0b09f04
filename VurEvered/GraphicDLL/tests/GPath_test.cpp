#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "GPath.h"

namespace {

// What a path holds, to compare two ways of building it.
struct Held {
    std::vector<uint8_t> ops;
    std::vector<double> points;
    bool hasBounds = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Held held(const GPath& p) {
    Held h;
    h.ops = p.ops();
    h.points = p.points();
    h.hasBounds = p.bounds(h.x0, h.y0, h.x1, h.y1);
    return h;
}

} // namespace

TEST(GPath, AContourAddedInOneStepHoldsWhatPointByPointGives) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<double> xy;
        bool closed;
    } cases[] = {
        {"nothing, closed", {}, true},
        {"nothing, open", {}, false},
        {"one point", {3, 4}, true},
        {"a triangle", {0, 0, 10, 0, 5, 8}, true},
        {"an open line", {5, 5, -2, 7, 9, -3, 1, 1}, false},
        {"bounds from the last point", {1, 1, 2, 2, 3, 3, -4, 9}, true},
        {"a repeated point", {2, 2, 2, 2, 6, 1}, false},
        {"far off and not numbers", {nan, 1, 2e12, -inf, inf, nan, -3e9, 4}, true},
        {"negative zero", {-0.0, 0.0, 0.0, -0.0}, false},
    };
    // Each alone and each after a contour already in the path (the bounds
    // then start from that contour's).
    for (bool after : {false, true}) {
        for (const Case& c : cases) {
            GPath one, each;
            if (after) {
                for (GPath* p : {&one, &each}) {
                    p->moveTo(-1, 100);
                    p->lineTo(50, -20);
                    p->close();
                }
            }
            one.addContour(c.xy.data(), c.xy.size() / 2, c.closed);
            for (size_t i = 0; i < c.xy.size() / 2; ++i) {
                if (i == 0)
                    each.moveTo(c.xy[0], c.xy[1]);
                else
                    each.lineTo(c.xy[2 * i], c.xy[2 * i + 1]);
            }
            if (c.closed)
                each.close();
            const Held a = held(one), b = held(each);
            const std::string where = std::string(c.what) + (after ? ", after a contour" : "");
            EXPECT_EQ(a.ops, b.ops) << where;
            ASSERT_EQ(a.points.size(), b.points.size()) << where;
            for (size_t i = 0; i < a.points.size(); ++i) {
                EXPECT_EQ(a.points[i], b.points[i]) << where << ", value " << i;
                EXPECT_EQ(std::signbit(a.points[i]), std::signbit(b.points[i])) << where;
            }
            EXPECT_EQ(a.hasBounds, b.hasBounds) << where;
            EXPECT_EQ(a.x0, b.x0) << where;
            EXPECT_EQ(a.y0, b.y0) << where;
            EXPECT_EQ(a.x1, b.x1) << where;
            EXPECT_EQ(a.y1, b.y1) << where;
        }
    }
}
