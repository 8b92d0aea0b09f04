/*
 * Checks the point-sequence algorithms together with the collection, point and growing array that
 * carry their data. Snapping and weeding are called directly on plain arrays and compared with
 * std::round, with a simple model of the weeding rule and with a table of worked cases.
 * Densification is reached through the collection, which replaces its points on success and keeps
 * them when the request is refused. The remaining tests cover index limits, who owns an array
 * passed in, bounds, in-place transforms and growth. Random input comes from fixed seeds, so a
 * failure repeats on the next run.
 */
#include "COruPointCollectionImpl.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "COruPointImpl.h"
#include "COruPtArray.h"
#include "IOruPointApplicator.h"
#include "geomtesthelp.h"
#include "pointalgo.h"

namespace {

// Takes the points by value because snapAndWeed rewrites its array; the caller's input stays
// intact for the comparison. The returned count marks where the valid points end, and the resize
// cuts off what is left behind it.
std::vector<COruPt> run(std::vector<COruPt> pts, double tolerance) {
    const long n = snapAndWeed(pts.data(), static_cast<long>(pts.size()), tolerance);
    pts.resize(static_cast<size_t>(n));
    return pts;
}

struct WeedCase {
    const char* name;
    std::vector<COruPt> in;
    double tolerance;
    std::vector<COruPt> out;
};

TEST(snapAndWeed, SnapsAsTheLibraryRounds) {
    // Every coordinate lands where tolerance * std::round(v / tolerance)
    // puts it, to the bit: halves and the doubles next to them, both signs,
    // zeros, beyond 2^52, infinities and NaN, and a sweep of random values.
    const double inf = std::numeric_limits<double>::infinity();
    // These are values where rounding by adding 0.5 and truncating goes wrong. 0.49999999999999994
    // is the double just below 0.5, and adding 0.5 to it gives 1 instead of staying below.
    // 4503599627370495.5 is 2^52 - 0.5, the largest double with a half; from 2^52 on every double
    // is whole, and adding 0.5 to 2^52 + 1 would move it to 2^52 + 2.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  -1.5,
                                  2.5,
                                  -2.5,
                                  0.49999999999999994,
                                  -0.49999999999999994,
                                  4503599627370495.5,
                                  -4503599627370495.5,
                                  4503599627370497.0,
                                  1e300,
                                  -1e300,
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  1e-320,
                                  -0.4};
    // h * 3 + 1 keeps the fraction at one half (0.5, 2.5, 8.5, 26.5), so each round tests a tie
    // and the doubles on both sides of it.
    for (double h = 0.5; h < 1e7; h = h * 3 + 1)
        for (double v : {h, -h})
            for (double d : {std::nextafter(v, -inf), v, std::nextafter(v, inf)})
                values.push_back(d);
    uint64_t seed = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        // Gives values from about -1003 to 1003; dividing by 997 keeps most of them off the
        // tolerance grids.
        values.push_back((double(seed % 2000001) - 1000000.0) / 997.0);
    }
    for (double tolerance : {1.0, 0.1, 1.0 / 64, 3.7e-5}) {
        for (size_t i = 0; i + 1 < values.size(); i += 2) {
            // The pair is written both ways round so that each value passes through x and through
            // y. Two points are only snapped, so the count stays 2 even when both land on the same
            // spot.
            COruPt pts[2] = {{values[i], values[i + 1]}, {values[i + 1], values[i]}};
            ASSERT_EQ(snapAndWeed(pts, 2, tolerance), 2);
            for (int k = 0; k < 2; ++k) {
                const double x = k == 0 ? values[i] : values[i + 1];
                const double y = k == 0 ? values[i + 1] : values[i];
                const double wx = tolerance * std::round(x / tolerance);
                const double wy = tolerance * std::round(y / tolerance);
                // Bytes are compared because == would take -0.0 for 0.0 and would reject NaN
                // against NaN.
                EXPECT_EQ(std::memcmp(&pts[k].x, &wx, sizeof wx), 0) << x << " at " << tolerance;
                EXPECT_EQ(std::memcmp(&pts[k].y, &wy, sizeof wy), 0) << y << " at " << tolerance;
            }
        }
    }
}

TEST(snapAndWeed, SnapsAsTheLibraryRoundsBesideEveryHalf) {
    // The doubles nearest to and around (k + 1/2) * tolerance, where a
    // quotient a unit in the last place off would round the other way, for
    // tolerances that are not powers of two, small and large k of both
    // signs, quotients near 2^51 and 2^52, and tolerances whose reciprocal
    // is not a normal number.
    const double inf = std::numeric_limits<double>::infinity();
    const double tolerances[] = {0.1, 3.7e-5, 1.0 / 3, 7.0, 1e-7, 0.3, 1e305, 1.5e308};
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (double tolerance : tolerances) {
        // Besides small numbers, these are 2^51 - 1, 2^51 and 2^52 - 2. Adding 0.5 to them is
        // still exact, but the doubles there lie only a quarter to a half apart.
        std::vector<double> ks = {
            0, 1, 2, 3, 10, 12345, 2251799813685247.0, 2251799813685248.0, 4503599627370494.0};
        for (int i = 0; i < 300; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            ks.push_back(double(seed % 100000000));
        }
        for (double k : ks) {
            for (double sign : {1.0, -1.0}) {
                double v = sign * (k + 0.5) * tolerance;
                // Large tolerances overflow quickly: with 1.5e308, k = 1 already asks for
                // 2.25e308. Such values are skipped, as no neighbouring doubles could be stepped
                // through.
                if (!std::isfinite(v))
                    continue;
                // Six steps towards zero, then thirteen values outwards: six before the computed
                // half, the half itself and six after it.
                for (int step = 0; step < 6; ++step)
                    v = std::nextafter(v, -sign * inf);
                for (int step = 0; step < 13; ++step, v = std::nextafter(v, sign * inf)) {
                    COruPt pt[1] = {{v, -v}};
                    ASSERT_EQ(snapAndWeed(pt, 1, tolerance), 1);
                    const double wx = tolerance * std::round(v / tolerance);
                    const double wy = tolerance * std::round(-v / tolerance);
                    ASSERT_EQ(std::memcmp(&pt[0].x, &wx, sizeof wx), 0) << v << " at " << tolerance;
                    ASSERT_EQ(std::memcmp(&pt[0].y, &wy, sizeof wy), 0) << v << " at " << tolerance;
                }
            }
        }
    }
}

// The weeding rule read plainly, point by point from the array as it is
// rewritten: a point equal to the one before last replaces the last; a point
// in line with the last two replaces the last unless the next point goes on
// from it along a new line; other points are kept. Points already on the
// grid, no folding.
std::vector<COruPt> weedPlainly(const std::vector<COruPt>& in) {
    std::vector<COruPt> p = in;
    if (p.size() <= 2)
        return p;
    // The same three tests as isCollinear. Comparing with 0.0 is exact here because the walks use
    // small whole coordinates.
    auto inLine = [](const COruPt& a, const COruPt& b, const COruPt& c) {
        return (a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y) ||
               (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x) == 0.0;
    };
    // Number of points kept so far. It starts at 2 and does not shrink, so out - 2 is a valid
    // index; it also stays at or below i, so writes do not reach p[i + 1], which is still
    // unchanged input when it is looked at.
    size_t out = 2;
    for (size_t i = 2; i < p.size(); ++i) {
        const COruPt r = p[i], a = p[out - 2], b = p[out - 1];
        if (r == a) {
            // A step out and back leaves a doubled point for now. For (0,0), (5,5), (0,0), (1,0)
            // the kept pair becomes (0,0), (0,0); then (1,0) counts as in line with the two equal
            // points and replaces the second, leaving (0,0), (1,0).
            p[out - 1] = r;
        } else if (inLine(a, b, r)) {
            // The end test must come first, since the other two read p[i + 1]. With (0,0), (1,0)
            // kept, r = (2,0) and (3,1) next, the next point is not in line with (0,0) and (2,0),
            // so (2,0) replaces (1,0).
            const bool drop =
                i + 1 == p.size() || !inLine(a, r, p[i + 1]) || inLine(a, b, p[i + 1]);
            if (drop)
                p[out - 1] = r;
            else
                p[out++] = r;
        } else {
            p[out++] = r;
        }
    }
    p.resize(out);
    return p;
}

TEST(snapAndWeed, WeedsAsTheRuleReadPlainly) {
    // Random walks on a small grid: repeats, lines, spikes and turns in
    // every mix (walks that fold onto one point are left to the table).
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    int compared = 0;
    for (int k = 0; k < 20000; ++k) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        const size_t n = size_t(seed % 14);
        std::vector<COruPt> pts;
        for (size_t i = 0; i < n; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            // x and y take different bits of the seed, so they vary independently. Only 16 grid
            // points exist, which makes repeats and straight runs frequent.
            pts.push_back({double(seed % 4), double((seed >> 8) % 4)});
        }
        const std::vector<COruPt> want = weedPlainly(pts);
        // True when the model ends with two or more points that are all equal. snapAndWeed keeps
        // the extent of such shapes, which the model does not, so comparing them would fail.
        // Results of no or one point are still compared.
        bool folded = want.size() > 1;
        for (size_t i = 1; i < want.size() && folded; ++i)
            folded = want[i] == want[0];
        if (folded)
            continue;
        // The coordinates are whole, so a tolerance of 1 moves nothing and only the weeding is
        // measured.
        const std::vector<COruPt> got = run(pts, 1);
        ASSERT_EQ(got.size(), want.size()) << "walk " << k;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "walk " << k << " point " << i;
        ++compared;
    }
    // Keeps the test from passing with hardly any comparisons, should the skip above start to
    // catch too much.
    EXPECT_GT(compared, 15000);
}

TEST(snapAndWeed, Table) {
    // The flat shapes are where plain weeding would lose everything. The sliver snaps to (0,0),
    // (10,0), (10,0), (0,0), (0,0), and the return to the start would overwrite (10,0), leaving
    // two equal points; the expected result keeps the far end. The flat ring starting at (0,5)
    // must even change its start, to (0,0), because its first point is not an end of the line.
    const WeedCase cases[] = {
        {"snap halves away from zero",
         {{0.4, 0.6}, {-0.4, -0.6}, {-2.5, 2.5}},
         1,
         {{0, 1}, {0, -1}, {-3, 3}}},
        {"collinear run", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}, 1, {{0, 0}, {3, 0}, {3, 1}}},
        {"spike", {{0, 0}, {5, 5}, {0, 0}, {1, 0}}, 1, {{0, 0}, {1, 0}}},
        {"tiny tolerance does nothing", {{0.4, 0.6}, {1, 1}}, 1e-21, {{0.4, 0.6}, {1, 1}}},
        {"two points only snapped", {{0.4, 0.6}, {1.6, 1}}, 1, {{0, 1}, {2, 1}}},
        {"sliver ring thinner than the tolerance keeps its length",
         {{0, 0}, {10, 0}, {10, 0.001}, {0, 0.001}, {0, 0}},
         0.01,
         {{0, 0}, {10, 0}, {0, 0}}},
        {"flat ring from its middle keeps both ends",
         {{0, 5}, {0, 10}, {0.001, 10}, {0.001, 0}, {0, 0}, {0, 5}},
         0.01,
         {{0, 0}, {0, 10}, {0, 0}}},
        {"path out and back", {{0, 0}, {10, 0.2}, {0, 0.1}}, 1, {{0, 0}, {10, 0}, {0, 0}}},
        {"ring within the tolerance stays a point",
         {{0, 0}, {0.001, 0}, {0.001, 0.001}, {0, 0}},
         0.01,
         {{0, 0}, {0, 0}}},
        {"turning path kept",
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}},
         1,
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
    };
    for (const WeedCase& c : cases) {
        const std::vector<COruPt> got = run(c.in, c.tolerance);
        ASSERT_EQ(got.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.out[i]) << c.name << " point " << i;
    }
}

TEST(densifyPoints, InsertsAtStepsAndLeavesShortSegments) {
    COruPointCollectionImpl pc(nullptr, 0, 0);
    const COruPt line[] = {{0, 0}, {8, 0}};
    pc.setPoints(line, 2);
    // A step longer than the 8-unit segment leaves it whole. The step of 2 further down splits it
    // into four pieces, adding three points.
    EXPECT_EQ(pc.densify(9), 0);
    EXPECT_EQ(pc.getCount(), 2);
    EXPECT_EQ(pc.densify(2), 1);
    const std::vector<COruPt> got = pointsOf(&pc);
    const COruPt expected[] = {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}};
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-12);
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-12);
    }
    EXPECT_EQ(pc.densify(1e-21), 0); // below 1e-20: nothing
}

TEST(densifyPoints, NoSegmentLongerThanStep) {
    const COruPt path[] = {{0, 0}, {3, 4}, {3.5, 4}, {-7, 11}};
    // The final 0 makes the collection copy the points, so the const array is not written to
    // despite the cast.
    COruPointCollectionImpl pc(const_cast<COruPt*>(path), 4, 0);
    ASSERT_EQ(pc.densify(0.3), 1);
    const std::vector<COruPt> got = pointsOf(&pc);
    // The segments are 5, 0.5 and about 12.6 long. None is a whole multiple of 0.3, so the pieces
    // have to come out shorter than the step, not longer. The 1e-9 leaves room for rounding.
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_LE(std::hypot(got[i].x - got[i - 1].x, got[i].y - got[i - 1].y), 0.3 + 1e-9);
    EXPECT_EQ(got.front(), path[0]);
    EXPECT_EQ(got.back(), path[3]);
}

TEST(densifyPoints, OversizedRequestIsRefusedAndChangesNothing) {
    // Each row reaches refusal differently. The first needs 100,009 inserted points where 100,000
    // are allowed; the huge length would need about 2e306 pieces, more than a long can hold.
    struct Case {
        const char* name;
        std::vector<COruPt> pts;
        double step;
    } cases[] = {
        {"one segment over the per-segment limit",
         {{0, 0}, {1, 0}},
         1.0 / (ORU_DENSIFY_MAX_SEGMENT_POINTS + 10)},
        {"many segments over the total", std::vector<COruPt>(), 0.0},
        {"huge length", {{-1e300, 0}, {1e300, 0}}, 1e-6},
        {"not finite", {{0, 0}, {std::numeric_limits<double>::infinity(), 0}}, 1},
        {"NaN", {{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}}, 1},
    };
    // 100 segments of length 1 at a step allowing 50,000 points each pass
    // the per-segment limit but not the total.
    for (int i = 0; i <= 100; ++i)
        cases[1].pts.push_back(COruPt(i, 0));
    // Rows are addressed by position, so this one must stay second. About 50,000 points on each of
    // 100 segments make roughly 5,000,000, above the total of 4,000,000.
    cases[1].step = 1.0 / 50000;
    for (const Case& c : cases) {
        COruPointCollectionImpl pc(const_cast<COruPt*>(c.pts.data()), c.pts.size(), 0);
        // Refusal is -1, which counts as true in a condition, so callers have to compare with the
        // named results.
        EXPECT_EQ(pc.densify(c.step), ORU_DENSIFY_REFUSED) << c.name;
        EXPECT_EQ(pc.getCount(), static_cast<long>(c.pts.size())) << c.name;
    }
}

TEST(COruPointCollectionImpl, OutOfRangeAccessIsRefused) {
    const COruPt pts[] = {{1, 2}, {3, 4}};
    COruPointCollectionImpl pc(const_cast<COruPt*>(pts), 2, 0);
    EXPECT_EQ(pc.getPoint(-1), nullptr);
    EXPECT_EQ(pc.getPoint(2), nullptr);
    // Marker values: a refused read must leave the caller's variables as they were.
    double x = 7, y = 8;
    EXPECT_EQ(pc.getXY(2, &x, &y), 0);
    EXPECT_EQ(pc.getXY(-1, &x, &y), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(pc.getPoint(1, x, y), 1);
    EXPECT_EQ(x, 3);
    // A negative index is out of range, not a write before the array.
    EXPECT_EQ(pc.set(-1, COruPt(9, 9)), 0);
    // An index equal to the count is refused as well; set does not append.
    EXPECT_EQ(pc.set(2, COruPt(9, 9)), 0);
    EXPECT_EQ(pc.set(0, COruPt(9, 9)), 1);
    TOruRef<IOruPoint> p(pc.getPoint(0));
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(p->getX(), 9);
}

TEST(COruPointCollectionImpl, ConstructionCopiesOrTakesOver) {
    COruPointCollectionImpl zeros(3UL);
    EXPECT_EQ(zeros.getCount(), 3);
    EXPECT_EQ(zeros.getPointArray()[2], COruPt(0, 0));
    EXPECT_EQ(COruPointCollectionImpl(0UL).getCount(), 0);
    // A null array gives an empty collection, whatever count comes with it.
    EXPECT_EQ(COruPointCollectionImpl(nullptr, 5, 0).getCount(), 0);

    COruPt* owned = new COruPt[2];
    owned[1] = COruPt(5, 6);
    // The final 1 hands the array over: the collection uses this very pointer and the test must
    // not delete it.
    COruPointCollectionImpl taken(owned, 2, 1);
    EXPECT_EQ(taken.getPointArray(), owned);

    COruPt local[] = {{1, 1}, {2, 2}};
    COruPointCollectionImpl copied(local, 2, 0);
    // Changing the source after construction shows that the collection holds its own copy.
    local[0].x = 100;
    EXPECT_EQ(copied.getPointArray()[0].x, 1);

    TOruRef<COruPointCollectionImpl> clone(static_cast<COruPointCollectionImpl*>(copied.clone()));
    clone->set(1, COruPt(-1, -1));
    EXPECT_EQ(copied.getPointArray()[1], COruPt(2, 2));
    // Two points of its own plus two appended make four, so index 3 is the second point of the
    // other collection.
    clone->appendPoints(&taken);
    EXPECT_EQ(clone->getCount(), 4);
    EXPECT_EQ(clone->getPointArray()[3], COruPt(5, 6));
}

TEST(COruPointCollectionImpl, BoundsOfPoints) {
    COruPt ll, ur;
    COruPointCollectionImpl empty(0UL);
    empty.getBounds(ll, ur);
    EXPECT_EQ(ll, COruPt(0, 0));
    EXPECT_EQ(ur, COruPt(0, 0));
    const COruPt pts[] = {{3, -1}, {-2, 5}, {7, 2}, {0, -4}};
    COruPointCollectionImpl pc(const_cast<COruPt*>(pts), 4, 0);
    pc.getBounds(ll, ur);
    // The corners need not be points of the set: -2 comes from (-2,5) and -4 from (0,-4).
    EXPECT_EQ(ll, COruPt(-2, -4));
    EXPECT_EQ(ur, COruPt(7, 5));
}

// A minimal transform that moves x by 10 and leaves y alone, so a mix-up of the axes would show.
// The single-point form goes through the array form, which reports how many points it handled.
class ShiftApplicator : public TOruObject<IOruPointApplicator, ORU_IID_POINTAPPLICATOR> {
  public:
    int apply(COruPt& p) override { return apply(&p, 1); }
    int apply(COruPt* p, int n) override {
        for (int i = 0; i < n; ++i)
            p[i].x += 10;
        return n;
    }
    IOruCoordSys* getTargetCoordSys() override { return nullptr; }
    IOruCoordSys* getSourceCoordSys() override { return nullptr; }
};

TEST(COruPointCollectionImpl, ApplyTransformsInPlace) {
    const COruPt pts[] = {{1, 2}, {3, 4}};
    COruPointCollectionImpl pc(const_cast<COruPt*>(pts), 2, 0);
    ShiftApplicator shift;
    // The result is the number of points transformed; a null applicator gives 0.
    EXPECT_EQ(pc.apply(&shift), 2);
    EXPECT_EQ(pc.getPointArray()[1], COruPt(13, 4));
    EXPECT_EQ(pc.apply(nullptr), 0);
}

TEST(COruPointImpl, OperatorsAndInterfaces) {
    COruPointImpl a(4, 6);
    // A zero divisor leaves its coordinate alone: x becomes 4 / 2 = 2 and y stays 6.
    a /= COruPointImpl(2, 0);
    EXPECT_EQ(a.getX(), 2);
    EXPECT_EQ(a.getY(), 6);
    a += COruPointImpl(1, 1);
    a -= COruPointImpl(0.5, 2);
    EXPECT_EQ(a.getX(), 2.5);
    EXPECT_EQ(a.getY(), 5);
    EXPECT_EQ(a.queryInterface(ORU_IID_GEOMETRY), nullptr);
    TOruRef<IOruObject> q(a.queryInterface(ORU_IID_POINT));
    EXPECT_NE(q.get(), nullptr);
    q.reset();
    COruPointImpl value(2.4, 7.6), step(1, 0.5), out;
    // Each axis has its own step: 2.4 goes to 2 on a step of 1, and 7.6 / 0.5 = 15.2 rounds to 15,
    // giving 7.5.
    snapPoint(value, step, out);
    EXPECT_DOUBLE_EQ(out.getX(), 2);
    EXPECT_DOUBLE_EQ(out.getY(), 7.5);
}

TEST(COruPtArray, GrowsFromAnyCapacity) {
    // Capacity 0 is the hard start, because growth by multiplying alone would stay at 0.
    for (long start : {0L, 1L, 3L}) {
        COruPtArray arr(start, 0);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(arr.append(COruPt(i, -i)), 1) << start;
        ASSERT_EQ(arr.getCount(), 1000);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(*arr.getAt(i), COruPt(i, -i));
        EXPECT_GE(arr.getCapacity(), 1000);
    }
    // With 1 as second argument the array starts with all four points counted; with 0, as above,
    // it starts empty and only has the room.
    COruPtArray filled(4, 1);
    EXPECT_EQ(filled.getCount(), 4);
    EXPECT_EQ(filled.getAt(4), nullptr);
    EXPECT_EQ(filled.getAt(-1), nullptr);
    // A negative size is treated as none, and the array can still grow from there.
    COruPtArray negative(-5, 1);
    EXPECT_EQ(negative.getCount(), 0);
    EXPECT_EQ(negative.append(COruPt(1, 1)), 1);
}

} // namespace
