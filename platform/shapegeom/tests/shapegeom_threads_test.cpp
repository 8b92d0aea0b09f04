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

// Shapes made on one thread and copied for others: each thread relates and
// overlays its own copies while the others do the same.
TEST(SgThreads, CopiesOfOneShapeOnSeveralThreads) {
    CoordRef r(-50, -50, 50, 50);
    Shape a(r), b(r);
    ASSERT_EQ(makePolygon(a, {circle(0, 0, 10, 200)}), SG_SUCCESS);
    ASSERT_EQ(makePolygon(b, {circle(5, 0, 10, 200)}), SG_SUCCESS);
    int32_t m[9], rel = 0;
    ASSERT_EQ(SgShapeFindRelation(a, b, m, &rel), SG_SUCCESS); // engine forms made here
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            Shape mine(r), other(r), out(r);
            if (SgShapeDuplicate(a, mine) || SgShapeDuplicate(b, other)) {
                ++failures;
                return;
            }
            for (int i = 0; i < 30; ++i) {
                int32_t mm[9], rr = 0;
                if (SgShapeFindRelation(mine, other, mm, &rr) || !(rr & SG_REL_OVERLAP))
                    ++failures;
                if (SgShapeUnion(mine, other, out) || area(out) <= area(mine))
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}
