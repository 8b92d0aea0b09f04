// Circular arcs against their closed forms: sweep, area between arc and
// chord, envelope, the densified vertices on the circle and within the
// step's sagitta of it; three-point arcs, degeneracy, ring areas, curve
// lists and whole buffers densified.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbspatialtype_arc.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;

// A curve record body: segment type, two doubles, bits.
std::vector<uint8_t> body(double a, double b, int32_t bits) {
    std::vector<uint8_t> out(OVIN_CURVE_BODY_BYTES, 0);
    const int32_t segment = 1;
    std::memcpy(&out[0], &segment, 4);
    std::memcpy(&out[4], &a, 8);
    std::memcpy(&out[12], &b, 8);
    std::memcpy(&out[20], &bits, 4);
    return out;
}

// The arc of centre (cx, cy) and radius r from angle a0 to a1 (degrees).
ovinArc arcOf(double cx, double cy, double r, double a0, double a1, bool ccw) {
    const std::vector<uint8_t> b = body(cx, cy, ccw ? OVIN_ARC_CCW : 0);
    const uint8_t* cursor = b.data();
    const ovinArc arc = ovinArc_Construct(
        0, cx + r * std::cos(a0 * kDeg), cy + r * std::sin(a0 * kDeg), cx + r * std::cos(a1 * kDeg),
        cy + r * std::sin(a1 * kDeg), nullptr, nullptr, nullptr, nullptr, &cursor);
    EXPECT_EQ(cursor, b.data() + OVIN_CURVE_BODY_BYTES);
    return arc;
}

} // namespace

TEST(CircularArc, ArcsAgreeWithTheirClosedForms) {
    struct Case {
        const char* what;
        double cx, cy, r, a0, a1;
        bool ccw;
        double sweep_deg;              // expected sweep
        int32_t vertices;              // densified: start and interior points
        double xmin, ymin, xmax, ymax; // relative to the centre, in radii
    } cases[] = {
        {"quarter ccw", 10, 20, 5, 0, 90, true, 90, 44, 0, 0, 1, 1},
        {"quarter cw", 10, 20, 5, 90, 0, false, 90, 44, 0, 0, 1, 1},
        {"half ccw", -3, 4, 2, 0, 180, true, 180, 89, -1, 0, 1, 1},
        {"half cw", -3, 4, 2, 0, 180, false, 180, 89, -1, -1, 1, 0},
        {"full circle", 1, 1, 3, 30, 30, true, 360, 179, -1, -1, 1, 1},
        {"101 degrees", 0, 0, 100, 10, 111, true, 101, 49, std::cos(111 * kDeg),
         std::sin(10 * kDeg), std::cos(10 * kDeg), 1},
        {"flat 3 degrees", 0, 0, 1000, 44, 47, true, 3, 2, std::cos(47 * kDeg), std::sin(44 * kDeg),
         std::cos(44 * kDeg), std::sin(47 * kDeg)},
        {"tiny cw", 0.5, -0.25, 1e-6, 200, 99, false, 101, 49, -1, std::sin(200 * kDeg),
         std::cos(99 * kDeg), std::sin(99 * kDeg)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ovinArc arc = arcOf(k.cx, k.cy, k.r, k.a0, k.a1, k.ccw);
        const double tol = 1e-9 * k.r;
        EXPECT_NEAR(arc.radius, k.r, tol);
        EXPECT_NEAR(std::fabs(arc.to_angle - arc.from_angle), k.sweep_deg * kDeg, 1e-9);

        // The area between arc and chord: the circular segment, signed.
        const double theta = std::min(k.sweep_deg, 360 - k.sweep_deg) * kDeg;
        double segment = (theta - std::sin(theta)) * k.r * k.r / 2;
        if (k.sweep_deg > 180)
            segment = kPi * k.r * k.r - segment;
        EXPECT_NEAR(ovinArc_Area(&arc), k.ccw ? -segment : segment, 1e-9 * k.r * k.r);

        // The envelope: the ends and the extreme points the arc passes.
        WKSEnvelope4 env{arc.from.x, arc.from.y, arc.from.x, arc.from.y, 0, 0, 0, 0};
        ovinArc_UpdateExtent(&arc, &env, 0, 0);
        EXPECT_NEAR(env.xmin, k.cx + k.xmin * k.r, tol + 1e-9 * std::fabs(k.cx));
        EXPECT_NEAR(env.ymin, k.cy + k.ymin * k.r, tol + 1e-9 * std::fabs(k.cy));
        EXPECT_NEAR(env.xmax, k.cx + k.xmax * k.r, tol + 1e-9 * std::fabs(k.cx));
        EXPECT_NEAR(env.ymax, k.cy + k.ymax * k.r, tol + 1e-9 * std::fabs(k.cy));

        // Densified: every vertex on the circle, in the arc's direction, no
        // chord farther from the arc than two steps' sagitta.
        ovinXY pts[200];
        ovinXY* cursor = pts;
        const int32_t n = ovinArc_EmitDensified(&arc, &cursor, nullptr, nullptr, nullptr);
        EXPECT_EQ(n, k.vertices);
        EXPECT_EQ(cursor, pts + n);
        EXPECT_EQ(pts[0].x, arc.from.x);
        EXPECT_EQ(pts[0].y, arc.from.y);
        pts[n] = ovinXY{arc.to.x, arc.to.y};
        const double step = k.sweep_deg * kDeg / (n + 1);
        const double sagitta = k.r * (1 - std::cos(step));
        for (int32_t i = 0; i <= n; ++i) {
            EXPECT_NEAR(std::hypot(pts[i].x - k.cx, pts[i].y - k.cy), k.r,
                        tol + 1e-9 * std::fabs(k.cx))
                << i;
            if (i == 0)
                continue;
            const double mx = (pts[i].x + pts[i - 1].x) / 2, my = (pts[i].y + pts[i - 1].y) / 2;
            EXPECT_LE(k.r - std::hypot(mx - k.cx, my - k.cy),
                      sagitta * 1.000001 + 1e-9 * std::fabs(k.cx))
                << i;
            const double turn = (pts[i - 1].x - k.cx) * (pts[i].y - k.cy) -
                                (pts[i - 1].y - k.cy) * (pts[i].x - k.cx);
            if (k.r > 1e-3) {
                EXPECT_EQ(turn > 0, k.ccw) << i;
            }
        }
        // A point along the arc.
        const ovinXY half = ovinArc_GetPointAlong(&arc, 0.5);
        const double mid_angle = (k.a0 + (k.ccw ? 1 : -1) * k.sweep_deg / 2) * kDeg;
        EXPECT_NEAR(half.x, k.cx + k.r * std::cos(mid_angle), tol + 1e-9 * std::fabs(k.cx));
        EXPECT_NEAR(half.y, k.cy + k.r * std::sin(mid_angle), tol + 1e-9 * std::fabs(k.cy));
    }
}

TEST(CircularArc, ArcsThroughThreePointsAndThroughAPointOnThem) {
    // A quarter circle through its middle point.
    const double s = std::sqrt(0.5);
    ovinArc a = ovinArc_ConstructThreePoint({2, 0, 0, 0}, {s * 2, s * 2, 0, 0}, {0, 2, 0, 0});
    EXPECT_NEAR(a.centre.x, 0, 1e-12);
    EXPECT_NEAR(a.centre.y, 0, 1e-12);
    EXPECT_NEAR(a.radius, 2, 1e-12);
    EXPECT_EQ(a.flags, OVIN_ARC_CCW | OVIN_ARC_MINOR);
    // The full circle: p3 equal to p1, centred halfway to p2.
    a = ovinArc_ConstructThreePoint({0, 0, 0, 0}, {4, 2, 0, 0}, {0, 0, 0, 0});
    EXPECT_EQ(a.centre.x, 2);
    EXPECT_EQ(a.centre.y, 1);
    // Three collinear points: no circle.
    a = ovinArc_ConstructThreePoint({0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0});
    EXPECT_EQ(a.centre.x, 0);
    EXPECT_EQ(a.centre.y, 0);
    // A small arc (its bisectors nearly parallel by an absolute measure)
    // keeps its own centre.
    const double x0 = 50, y0 = 40, r = 1e-6;
    a = ovinArc_ConstructThreePoint({x0 + r, y0, 0, 0}, {x0, y0 + r, 0, 0}, {x0 - r, y0, 0, 0});
    EXPECT_NEAR(a.centre.x, x0, 1e-12);
    EXPECT_NEAR(a.centre.y, y0, 1e-12);
    EXPECT_NEAR(a.radius, r, 1e-12);

    // A record with a point on the arc: Z and M along the sweep.
    const std::vector<uint8_t> b = body(0, 2, OVIN_ARC_INTERIOR_POINT | OVIN_ARC_CCW);
    const uint8_t* cursor = b.data();
    const double z0 = 0, z1 = 30, m0 = 100, m1 = 40;
    // From (2, 0) over (0, 2) to (-2, 0): the point is at half the sweep.
    a = ovinArc_Construct(0, 2, 0, -2, 0, &z0, &z1, &m0, &m1, &cursor);
    EXPECT_NEAR(a.radius, 2, 1e-12);
    EXPECT_NEAR(a.mid.z, 15, 1e-9);
    EXPECT_NEAR(a.mid.m, 70, 1e-9);
    ovinXY start, mid;
    cursor = b.data();
    CircularPoly_ArcSegment(2, 0, -2, 0, &cursor, &start, &mid);
    EXPECT_EQ(start.x, 2);
    EXPECT_EQ(mid.y, 2);
}

TEST(CircularArc, FlatAndTinyArcsAreDegenerateOnlyWithATolerance) {
    struct Case {
        double tolerance, r, sweep_deg;
        uint8_t flag;
    } cases[] = {
        {0, 1e-9, 90, 0},                 // no tolerance, never
        {1e-6, 1e-6, 90, OVIN_ARC_POINT}, // radius at the tolerance
        {1e-6, 2e-6, 90, OVIN_ARC_LINE},  // its bulge is below the tolerance
        {1e-6, 2e-6, 180, 0},
        {0.01, 100, 1, OVIN_ARC_LINE}, // bulge 0.0038 below 0.01
        {0.001, 100, 1, 0},
    };
    for (const Case& k : cases) {
        const std::vector<uint8_t> b = body(0, 0, OVIN_ARC_CCW);
        const uint8_t* cursor = b.data();
        const double a1 = k.sweep_deg * kDeg;
        const ovinArc arc =
            ovinArc_Construct(k.tolerance, k.r, 0, k.r * std::cos(a1), k.r * std::sin(a1), nullptr,
                              nullptr, nullptr, nullptr, &cursor);
        EXPECT_EQ(arc.flags & (OVIN_ARC_LINE | OVIN_ARC_POINT), k.flag)
            << k.r << " " << k.sweep_deg;
        EXPECT_EQ(ovinArc_IsDegenerate(&arc), k.flag != 0);
    }
}

namespace {

// A curve list: count, then (start index, body) per record.
std::vector<uint8_t> curveList(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& recs,
                               int32_t count) {
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &count, 4);
    for (const auto& r : recs) {
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(&out[at], &r.first, 4);
        out.insert(out.end(), r.second.begin(), r.second.end());
    }
    return out;
}

int32_t countOf(const std::vector<uint8_t>& list) {
    int32_t n;
    std::memcpy(&n, list.data(), 4);
    return n;
}

} // namespace

TEST(CircularArc, RingAreasAndCurveListsWithoutDegenerateArcs) {
    const ovinXY square[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    EXPECT_DOUBLE_EQ(LinearRingArea(5, square), 1); // clockwise
    const ovinXY back[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    EXPECT_DOUBLE_EQ(LinearRingArea(5, back), -1);
    // A half disc: the diameter closed by a clockwise half circle over it.
    const ovinXY half[] = {{-1, 0}, {1, 0}, {-1, 0}};
    const std::vector<uint8_t> list = curveList({{7, body(0, 0, 0)}}, 1);
    EXPECT_NEAR(GeneralRingArea(3, half, 6, 0, 1, list.data() + 4), kPi / 2, 1e-12);
    EXPECT_NEAR(GeneralRingArea(3, half, 0, 0, 1, list.data() + 4), 0, 1e-12); // not its ring

    // Points of two segments: a flat arc and a round one.
    const ovinXY pts[] = {{0, 0}, {10, 0}, {20, 0}};
    std::vector<uint8_t> mixed =
        curveList({{0, body(5, -1000, 0)}, {1, body(15, 0, 0)}, {5, body(0, 0, 0)}}, 3);
    EXPECT_EQ(StripDegenerateArcs(0.1, pts, 3, mixed.data(), static_cast<int32_t>(mixed.size())),
              1);
    ASSERT_EQ(countOf(mixed), 1);
    int32_t start;
    std::memcpy(&start, &mixed[4], 4);
    EXPECT_EQ(start, 1);
    std::vector<uint8_t> flat = curveList({{0, body(5, -1000, 0)}}, 1);
    EXPECT_EQ(StripDegenerateArcs(0.1, pts, 3, flat.data(), static_cast<int32_t>(flat.size())), 0);
    EXPECT_EQ(countOf(flat), 0);
    // A count beyond the records there: only those are read.
    std::vector<uint8_t> lying = curveList({{1, body(15, 0, 0)}}, 1000000);
    EXPECT_EQ(StripDegenerateArcs(0.1, pts, 3, lying.data(), static_cast<int32_t>(lying.size())),
              1);
    EXPECT_EQ(countOf(lying), 1);
}

namespace {

// A general polyline or polygon buffer with curves: points, Z and M when
// given, and the curve list.
std::vector<uint8_t> curvedBuffer(uint32_t kind, bool z, bool m, const std::vector<ovinXY>& pts,
                                  const std::vector<int32_t>& parts,
                                  const std::vector<uint8_t>& curves) {
    std::vector<uint8_t> b;
    auto put = [&](const void* p, size_t n) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        b.insert(b.end(), q, q + n);
    };
    uint32_t type = kind | 0x20000000u | (z ? 0x80000000u : 0) | (m ? 0x40000000u : 0);
    put(&type, 4);
    const double box[4] = {-9, -8, 9, 8};
    put(box, 32);
    const int32_t np = static_cast<int32_t>(parts.size()), n = static_cast<int32_t>(pts.size());
    put(&np, 4);
    put(&n, 4);
    put(parts.data(), 4 * parts.size());
    for (const ovinXY& p : pts)
        put(&p, 16);
    for (bool on : {z, m}) {
        if (!on)
            continue;
        const double range[2] = {0, 100};
        put(range, 16);
        for (int32_t i = 0; i < n; ++i) {
            const double v = 10.0 * i;
            put(&v, 8);
        }
    }
    put(curves.data(), curves.size());
    return b;
}

} // namespace

TEST(CircularArc, BuffersAreDensifiedAndBrokenBuffersRefused) {
    // A line of two parts: a quarter arc (centre 0,0) then a straight
    // segment; a second part with a half circle.
    const std::vector<ovinXY> pts = {{10, 0}, {0, 10}, {-5, 10}, {1, 0}, {-1, 0}};
    const std::vector<uint8_t> curves =
        curveList({{0, body(0, 0, OVIN_ARC_CCW)}, {3, body(0, 0, OVIN_ARC_CCW)}}, 2);
    struct Case {
        uint32_t kind;
        bool z, m;
        uint32_t type_out;
    } cases[] = {{50, false, false, 50}, {50, true, true, 13},  {50, true, false, 10},
                 {50, false, true, 23},  {51, true, false, 19}, {54, false, true, 25}};
    for (const Case& k : cases) {
        const std::vector<uint8_t> in = curvedBuffer(k.kind, k.z, k.m, pts, {0, 3}, curves);
        int32_t length = 0;
        uint8_t* out = DensifyOVINGeometry(in.data(), static_cast<int32_t>(in.size()), &length);
        ASSERT_NE(out, nullptr) << k.kind;
        uint32_t type;
        int32_t parts, n, second;
        std::memcpy(&type, out, 4);
        std::memcpy(&parts, out + 36, 4);
        std::memcpy(&n, out + 40, 4);
        std::memcpy(&second, out + 48, 4);
        EXPECT_EQ(type, k.type_out);
        EXPECT_EQ(std::memcmp(out + 4, in.data() + 4, 32), 0); // the box kept
        EXPECT_EQ(parts, 2);
        // Quarter: 44 vertices, then (0,10) and (-5,10); half: 89 and (-1,0).
        EXPECT_EQ(n, 44 + 2 + 89 + 1);
        EXPECT_EQ(second, 46);
        EXPECT_EQ(length, 44 + 8 + 16 * n + (k.z ? 16 + 8 * n : 0) + (k.m ? 16 + 8 * n : 0));
        const uint8_t* xy = out + 44 + 8;
        for (int32_t i = 0; i < n; ++i) {
            double x, y;
            std::memcpy(&x, xy + 16 * i, 8);
            std::memcpy(&y, xy + 16 * i + 8, 8);
            const double r = i < 44 ? 10 : i < 46 ? -1 : 1;
            if (r > 0) {
                EXPECT_NEAR(std::hypot(x, y), r, 1e-9) << i;
            }
        }
        if (k.z) {
            double z45, z1;
            const uint8_t* zs = xy + 16 * n + 16;
            std::memcpy(&z1, zs + 8, 8);
            std::memcpy(&z45, zs + 8 * 44, 8);
            EXPECT_DOUBLE_EQ(z1, 5);   // an interior point: the arc's middle
            EXPECT_DOUBLE_EQ(z45, 10); // the arc's end, as loaded
        }
        std::free(out);
        // Every shorter buffer is refused without reading past its end.
        for (size_t cut = 0; cut < in.size(); ++cut) {
            std::vector<uint8_t> part(in.begin(), in.begin() + static_cast<long>(cut));
            int32_t l = -1;
            EXPECT_EQ(DensifyOVINGeometry(part.data(), static_cast<int32_t>(cut), &l), nullptr)
                << cut;
            EXPECT_EQ(l, 0);
        }
    }
    // Point kinds and buffers without curves have nothing to densify.
    std::vector<uint8_t> plain = curvedBuffer(50, false, false, pts, {0, 3}, curves);
    const uint32_t no_curves = 50;
    std::memcpy(plain.data(), &no_curves, 4);
    int32_t l = 0;
    EXPECT_EQ(DensifyOVINGeometry(plain.data(), static_cast<int32_t>(plain.size()), &l), nullptr);
    const uint32_t multipoint = 53 | 0x20000000u;
    std::memcpy(plain.data(), &multipoint, 4);
    EXPECT_EQ(DensifyOVINGeometry(plain.data(), static_cast<int32_t>(plain.size()), &l), nullptr);
    // Hostile counts: parts beyond the points, a huge curve count.
    std::vector<uint8_t> hostile = curvedBuffer(50, false, false, pts, {0, 7}, curves);
    EXPECT_EQ(DensifyOVINGeometry(hostile.data(), static_cast<int32_t>(hostile.size()), &l),
              nullptr);
    hostile = curvedBuffer(50, false, false, pts, {0, 3}, curveList({}, 0x7fffffff));
    EXPECT_EQ(DensifyOVINGeometry(hostile.data(), static_cast<int32_t>(hostile.size()), &l),
              nullptr);
}
