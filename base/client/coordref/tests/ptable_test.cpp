// The point snapping table: masks, Z values, the window, snapping against a
// brute-force answer over real vertices, listings in batches, policies and
// refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "CrTestSupport.h"
#include "zelcoordref.h"
#include "zelerror.h"

using namespace crtest;

namespace {

// A reference with one system unit per coordinate unit (whole numbers are
// system units) over x, y in 0 .. 100, and a table over a window of it.
struct PtFixture {
    CrOpenConnection open;
    ZE_COORDREF ref = nullptr;
    ZE_PTABLE table = nullptr;
    explicit PtFixture(ZE_ENVELOPE window = {0, 0, 100, 100}, double units = 1) {
        SgCoordRefCreate(&ref);
        SgCoordRefSetXY(ref, -1000, -1000, units);
        SgCoordRefSetZ(ref, -1000, units);
        EXPECT_EQ(ZE_ptable_create(&window, ref, &table), 0);
    }
    ~PtFixture() {
        ZE_ptable_free(table);
        SgCoordRefFree(ref);
    }
};

struct PtCollected {
    std::vector<LONG> calls;
    std::vector<ZE_SNAPPED_POINT> points;
};

void ptCollect(void* arg, ZE_SNAPPED_POINT* pts, LONG count) {
    auto* c = static_cast<PtCollected*>(arg);
    c->calls.push_back(count);
    c->points.insert(c->points.end(), pts, pts + count);
}

int ptCount(ZE_PTABLE t, ULONG mask, const ZE_ENVELOPE* win = nullptr) {
    PtCollected c;
    return ZE_ptable_get(t, win, mask, ptCollect, &c);
}

} // namespace

TEST(PTable, MasksMergeAndDeleteByBit) {
    PtFixture f;
    const ZE_POINT p = {10, 20};
    ASSERT_EQ(ZE_ptable_add_point(f.table, &p, nullptr, 1, 1), 0);
    ASSERT_EQ(ZE_ptable_add_point(f.table, &p, nullptr, 1, 2), 0);
    PtCollected c;
    ASSERT_EQ(ZE_ptable_get(f.table, nullptr, 0, ptCollect, &c), 1);
    EXPECT_EQ(c.points[0].mask, 3u);
    ASSERT_EQ(ZE_ptable_delete_point(f.table, &p, nullptr, 1, 1), 0);
    EXPECT_EQ(ptCount(f.table, 1), 0);
    EXPECT_EQ(ptCount(f.table, 2), 1);
    ASSERT_EQ(ZE_ptable_delete_point(f.table, &p, nullptr, 1, 0), 0);
    EXPECT_EQ(ptCount(f.table, 0), 0);
    // Mask 0 is stored as 1.
    ASSERT_EQ(ZE_ptable_add_point(f.table, &p, nullptr, 1, 0), 0);
    EXPECT_EQ(ptCount(f.table, 1), 1);
    // A vertex with a Z value and the same one without are two entries.
    const LFLOAT z = 5;
    ASSERT_EQ(ZE_ptable_add_point(f.table, &p, &z, 1, 4), 0);
    EXPECT_EQ(ptCount(f.table, 0), 2);
    // Outside the window: ignored by add and delete alike.
    const ZE_POINT out[] = {{-5, 10}, {10, 101}, {50, 50}};
    ASSERT_EQ(ZE_ptable_add_point(f.table, out, nullptr, 3, 8), 0);
    EXPECT_EQ(ptCount(f.table, 8), 1);
    EXPECT_EQ(ZE_ptable_delete_point(f.table, out, nullptr, 2, 8), 0);
}

TEST(PTable, SnapRulesOfDistanceAndZ) {
    PtFixture f;
    ZE_SNAPPED_POINT s;
    const ZE_POINT q = {50, 50};
    const LFLOAT qz = 0;
    // Nothing within the radius: 0 and the query point.
    EXPECT_EQ(ZE_ptable_snap(f.table, &q, &qz, 10, 0, &s, 0), 0);
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.y, 50);
    EXPECT_EQ(s.mask, 0u);
    // Two vertices at the same planar distance: mode 0 takes the nearer Z.
    const ZE_POINT pts[] = {{53, 54}, {47, 46}};
    const LFLOAT zs[] = {9, 2};
    ASSERT_EQ(ZE_ptable_add_point(f.table, pts, zs, 2, 1), 0);
    ASSERT_EQ(ZE_ptable_snap(f.table, &q, &qz, 10, 0, &s, ZE_SNAP_2D), 1);
    EXPECT_EQ(s.x, 47);
    EXPECT_EQ(s.z, 2);
    // Mode 1: a vertex nearer in the plane but far in Z loses.
    const ZE_POINT near = {51, 50};
    const LFLOAT far = 30;
    ASSERT_EQ(ZE_ptable_add_point(f.table, &near, &far, 1, 2), 0);
    ASSERT_EQ(ZE_ptable_snap(f.table, &q, &qz, 40, 0, &s, ZE_SNAP_2D), 1);
    EXPECT_EQ(s.x, 51);
    ASSERT_EQ(ZE_ptable_snap(f.table, &q, &qz, 40, 0, &s, ZE_SNAP_3D), 1);
    EXPECT_EQ(s.x, 47);
    // A vertex exactly at the radius is found; the mask selects.
    ASSERT_EQ(ZE_ptable_snap(f.table, &q, &qz, 5, 1, &s, ZE_SNAP_2D), 1);
    EXPECT_EQ(s.x, 47);
    EXPECT_EQ(ZE_ptable_snap(f.table, &q, &qz, 4.99, 1, &s, ZE_SNAP_2D), 0);
    EXPECT_EQ(ZE_ptable_snap(f.table, &q, &qz, 40, 4, &s, ZE_SNAP_2D), 0);
    // A query outside the window.
    const ZE_POINT outside = {150, 50};
    EXPECT_EQ(ZE_ptable_snap(f.table, &outside, nullptr, 1000, 0, &s, 0), 0);
}

TEST(PTable, ListingComesInBatchesOfAThousand) {
    PtFixture f;
    std::vector<ZE_POINT> pts;
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y)
            pts.push_back({double(x), double(y)});
    ASSERT_EQ(ZE_ptable_add_point(f.table, pts.data(), nullptr, LONG(pts.size()), 1), 0);
    PtCollected c;
    EXPECT_EQ(ZE_ptable_get(f.table, nullptr, 0, ptCollect, &c), 2500);
    EXPECT_EQ(c.calls, (std::vector<LONG>{1000, 1000, 500}));
    const ZE_ENVELOPE win = {10, 10, 19, 14};
    EXPECT_EQ(ptCount(f.table, 0, &win), 10 * 5);
    const ZE_ENVELOPE away = {200, 200, 300, 300};
    EXPECT_EQ(ptCount(f.table, 0, &away), 0);
    const ZE_ENVELOPE inverted = {19, 10, 10, 14};
    EXPECT_EQ(ptCount(f.table, 0, &inverted), 0);
}

// The vertices of Natural Earth's coast lines and rivers: every snap answer
// is the nearest vertex within the radius that a brute-force walk finds.
TEST(PTable, SnappingRealVerticesMatchesBruteForce) {
    CrOpenConnection open;
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1e6), 0);
    const ZE_ENVELOPE window = {-30, 30, 45, 72}; // Europe
    ZE_PTABLE t = nullptr;
    ASSERT_EQ(ZE_ptable_create(&window, ref, &t), 0);
    std::vector<std::pair<double, double>> all;
    for (const char* layer : {"natural-earth-magics/50m/ne_50m_rivers_lake_centerlines.shp",
                              "natural-earth-magics/50m/ne_50m_land.shp"}) {
        for (const CrShpRecord& rec : crReadShp(crSharedData(layer))) {
            ZE_SHAPE s = crEngineShape(ref, rec);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(ZE_ptable_add_shape(t, s, 1), 0);
            for (LONG i = 0; i < s->numofpts; ++i) {
                const ZE_INT64 x = s->pts[2 * i], y = s->pts[2 * i + 1];
                if (x == ZES_PART_SEPARATOR)
                    continue;
                const double px = -400 + double(x) / 1e6, py = -400 + double(y) / 1e6;
                if (px >= window.minx && px <= window.maxx && py >= window.miny &&
                    py <= window.maxy)
                    all.push_back({double(x), double(y)});
            }
            ZES_shape_free(s);
        }
    }
    ASSERT_GT(all.size(), 5000u);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(window.minx, window.maxx),
        uy(window.miny, window.maxy);
    int found = 0;
    for (int k = 0; k < 400; ++k) {
        const ZE_POINT q = {ux(rng), uy(rng)};
        const double radius = (k % 4 + 1) * 0.25;
        ZE_SNAPPED_POINT s;
        const int rc = ZE_ptable_snap(t, &q, nullptr, radius, 0, &s, ZE_SNAP_2D);
        ASSERT_GE(rc, 0);
        const double qx = std::llround((q.x + 400) * 1e6), qy = std::llround((q.y + 400) * 1e6);
        const double r = radius * 1e6;
        double best = std::numeric_limits<double>::infinity();
        for (const auto& v : all) {
            const double d = (v.first - qx) * (v.first - qx) + (v.second - qy) * (v.second - qy);
            if (std::fabs(v.first - qx) <= r && std::fabs(v.second - qy) <= r && d <= r * r)
                best = std::min(best, d);
        }
        if (std::isinf(best)) {
            EXPECT_EQ(rc, 0) << q.x << " " << q.y;
            continue;
        }
        ASSERT_EQ(rc, 1) << q.x << " " << q.y;
        ++found;
        const double sx = std::llround((s.x + 400) * 1e6), sy = std::llround((s.y + 400) * 1e6);
        EXPECT_EQ((sx - qx) * (sx - qx) + (sy - qy) * (sy - qy), best);
    }
    EXPECT_GT(found, 50);
    // Taking the shapes out again empties the table.
    for (const CrShpRecord& rec :
         crReadShp(crSharedData("natural-earth-magics/50m/ne_50m_land.shp"))) {
        ZE_SHAPE s = crEngineShape(ref, rec);
        ASSERT_EQ(ZE_ptable_delete_shape(t, s, 0), 0);
        ZES_shape_free(s);
    }
    EXPECT_GT(ptCount(t, 0), 0); // the rivers stay
    ZE_ptable_free(t);
    EXPECT_EQ(ZE_coordref_free(ref), 0);
}

TEST(PTable, RefusedInputAndPolicies) {
    PtFixture f;
    const ZE_POINT p = {1, 1};
    ZE_SNAPPED_POINT s;
    EXPECT_EQ(ZE_ptable_add_point(f.table, &p, nullptr, 0, 1), -66);
    EXPECT_EQ(ZE_ptable_add_point(f.table, nullptr, nullptr, 1, 1), -65);
    EXPECT_EQ(ZE_ptable_add_point(nullptr, &p, nullptr, 1, 1), -65);
    EXPECT_EQ(ZE_ptable_set_concurrency(f.table, 4), -66);
    EXPECT_EQ(ZE_ptable_set_concurrency(f.table, -1), -66);
    for (double r :
         {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(ZE_ptable_snap(f.table, &p, nullptr, r, 0, &s, 0), -66) << r;
    EXPECT_EQ(ZE_ptable_snap(f.table, &p, nullptr, 1, 0, &s, 2), -66);
    EXPECT_EQ(ZE_ptable_get(f.table, nullptr, 0, nullptr, nullptr), -65);
    // A huge radius is clamped to the window.
    EXPECT_EQ(ZE_ptable_add_point(f.table, &p, nullptr, 1, 1), 0);
    EXPECT_EQ(ZE_ptable_snap(f.table, &p, nullptr, 1e300, 0, &s, 0), 1);
    // A wrong mark.
    unsigned char junk[512] = {};
    EXPECT_EQ(ZE_ptable_add_point(reinterpret_cast<ZE_PTABLE>(junk), &p, nullptr, 1, 1), -1);
    // A shape in another reference, and shapes that are no shapes.
    ZE_COORDREF other = nullptr;
    SgCoordRefCreate(&other);
    SgCoordRefSetXY(other, 0, 0, 10);
    ZE_SHAPE sh = nullptr;
    ASSERT_EQ(ZES_shape_create(other, &sh), 0);
    EXPECT_EQ(ZE_ptable_add_shape(f.table, sh, 1), -138);
    EXPECT_EQ(ZE_ptable_add_shape(f.table, nullptr, 1), -134);
    ZES_shape_free(sh);
    SgCoordRefFree(other);
    // Creation: the window and the reference.
    ZE_PTABLE t = nullptr;
    const ZE_ENVELOPE flat = {0, 5, 100, 5};
    EXPECT_EQ(ZE_ptable_create(&flat, f.ref, &t), -58);
    EXPECT_EQ(ZE_ptable_create(nullptr, f.ref, &t), -65);
    const ZE_ENVELOPE ok = {0, 0, 100, 3};
    EXPECT_EQ(ZE_ptable_create(&ok, nullptr, &t), -141);
    const ZE_ENVELOPE huge = {0, 0, 1e300, 3};
    EXPECT_EQ(ZE_ptable_create(&huge, f.ref, &t), -139);
    // A 100 x 3 window: three cells of width 34 and height 2; every vertex
    // of it is stored and listed.
    ASSERT_EQ(ZE_ptable_create(&ok, f.ref, &t), 0);
    std::vector<ZE_POINT> grid;
    for (int x = 0; x <= 100; ++x)
        for (int y = 0; y <= 3; ++y)
            grid.push_back({double(x), double(y)});
    ASSERT_EQ(ZE_ptable_add_point(t, grid.data(), nullptr, LONG(grid.size()), 1), 0);
    EXPECT_EQ(ptCount(t, 0), int(grid.size()));
    // One thread's table refuses another thread; the lock policy waits.
    ASSERT_EQ(ZE_ptable_set_concurrency(t, ZE_ONE_THREAD_POLICY), 0);
    int other_rc = 0;
    std::thread([&] { other_rc = ZE_ptable_snap(t, &p, nullptr, 1, 0, &s, 0); }).join();
    EXPECT_EQ(other_rc, -115);
    ASSERT_EQ(ZE_ptable_set_concurrency(t, ZE_LOCK_POLICY), 0);
    std::thread([&] { other_rc = ZE_ptable_snap(t, &p, nullptr, 1, 0, &s, 0); }).join();
    EXPECT_EQ(other_rc, 1);
    ASSERT_EQ(ZE_ptable_set_concurrency(t, ZE_TRYLOCK_POLICY), 0);
    EXPECT_EQ(ZE_ptable_snap(t, &p, nullptr, 1, 0, &s, 0), 1);
    ZE_ptable_free(t);
    // Without a connection nothing is created.
}

TEST(PTable, NotStartedWithoutAConnection) {
    ZE_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    ZE_PTABLE t = nullptr;
    const ZE_ENVELOPE w = {0, 0, 10, 10};
    EXPECT_EQ(ZE_ptable_create(&w, ref, &t), ZE_NOT_STARTED);
    EXPECT_EQ(t, nullptr);
    SgCoordRefFree(ref);
}

namespace {

struct PtBusy {
    ZE_PTABLE table;
    int fromOtherThread = 1;
};

void ptAskFromAnotherThread(void* arg, ZE_SNAPPED_POINT*, LONG) {
    auto* b = static_cast<PtBusy*>(arg);
    const ZE_POINT p = {1, 1};
    std::thread([b, p] {
        b->fromOtherThread = ZE_ptable_add_point(b->table, &p, nullptr, 1, 1);
    }).join();
}

} // namespace

// While a listing holds a try-lock table, another thread is turned away.
TEST(PTable, TryLockTurnsAwayOtherThreadsDuringAListing) {
    PtFixture f;
    const ZE_POINT p = {5, 5};
    ASSERT_EQ(ZE_ptable_add_point(f.table, &p, nullptr, 1, 1), 0);
    ASSERT_EQ(ZE_ptable_set_concurrency(f.table, ZE_TRYLOCK_POLICY), 0);
    PtBusy busy{f.table};
    EXPECT_EQ(ZE_ptable_get(f.table, nullptr, 0, ptAskFromAnotherThread, &busy), 1);
    EXPECT_EQ(busy.fromOtherThread, -116);
    EXPECT_EQ(ptCount(f.table, 0), 1);
}
