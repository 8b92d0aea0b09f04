#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sgtesthelp.h"

using namespace sgtest;

// Each thread works on its own handles; the geometry engine's context is
// per thread, so the threads do not disturb each other.
TEST(SgThreads, IndependentShapesOnSeveralThreads) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            CoordRef r(-50, -50, 50, 50);
            for (int i = 0; i < 50; ++i) {
                Shape a(r), b(r), buf(r);
                double off = (t + i % 5) * 0.5;
                if (makePolygon(a, {circle(0, 0, 10, 100)}) ||
                    makePolygon(b, {circle(off, off, 8, 80)})) {
                    ++failures;
                    continue;
                }
                ShapeArray out;
                if (SgShapeIntersect(a, b, &out.count, &out.shapes) || out.count != 1)
                    ++failures;
                if (SgShapeGenerateBuffer(b, 1, 100000, buf) || area(buf) <= area(b))
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}
