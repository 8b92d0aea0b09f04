// The binary feature stream writer: bytes of point sequences as the format
// gives them, and whole streams read back by the test's own reader.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "COruDate.h"
#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruPointCollectionImpl.h"
#include "COruQueryImpl.h"
#include "COruRowImpl.h"
#include "COruString.h"
#include "COruVariant.h"
#include "CShpShapeFileImpl.h"
#include "FSCompression.h"
#include "FSOutputStream.h"
#include "FsTestKit.h"
#include "IOruCursor.h"
#include "IOruDeferredValues.h"
#include "IOruPointCollection.h"
#include "OfsStreamReader.h"

using namespace fstest;

namespace {

// Big-endian helpers of the expected bytes.
std::string be32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    return s;
}
std::string f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (56 - 8 * i));
    return s;
}
std::string u8(int v) {
    return std::string(1, static_cast<char>(v));
}

// The bytes the writer makes of one compressed sequence.
std::string sequenceBytes(const std::vector<COruPt>& points, double accuracy) {
    TOruRef<MemoryOutput> out(new MemoryOutput());
    TOruRef<COfsOutputStream> w(new COfsOutputStream(out.get(), 0, 1 << 30));
    w->setAccuracy(accuracy);
    std::vector<COruPt> copy(points);
    TOruRef<COruPointCollectionImpl> pc(new COruPointCollectionImpl(
        copy.empty() ? nullptr : copy.data(), static_cast<unsigned long>(copy.size()), 0));
    w->write(*pc.get(), 1);
    const COfsOutputBuffer& b = w->pending();
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Reads back one sequence written alone: u32 n, u8 W, first point, then the
// bit-packed deltas (the stream reader does the same inside a record; here
// the sequence bytes are wrapped into a one-feature stream).
ofsread::Sequence readBack(const std::string& sequence, double accuracy) {
    std::string s = u8(5) + u8(24) + u8(1);
    std::string records =
        u8(0) + u8(8) + f64(1.0 / accuracy) + u8(2) + be32(1) + sequence + u8(255);
    s += be32(static_cast<uint32_t>(records.size())) + records;
    ofsread::Stream stream;
    std::string problem;
    EXPECT_TRUE(ofsread::decode(s, stream, problem)) << problem;
    if (stream.features.size() != 1 || stream.features[0].geometry.parts.size() != 1)
        return {};
    return stream.features[0].geometry.parts[0];
}

double distanceToSegment(const COruPt& p, const ofsread::Point& a, const ofsread::Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double distanceToLine(const COruPt& p, const ofsread::Sequence& line) {
    if (line.size() == 1)
        return std::hypot(p.x - line[0].x, p.y - line[0].y);
    double best = 1e300;
    for (std::size_t i = 1; i < line.size(); ++i)
        best = std::min(best, distanceToSegment(p, line[i - 1], line[i]));
    return best;
}

} // namespace

TEST(COfsCompression, WidthsAndCodes) {
    COfsCompression c;
    c.setAccuracy(1.0);
    struct Case {
        double delta;
        int bits;
        double quantised;
    } cases[] = {
        {0.0, 0, 0.0},        {0.5, 0, 0.0},
        {0.51, 3, 1.0},       {-0.5, 0, 0.0},
        {1.0, 3, 1.0},        {3.0, 4, 3.0},
        {-5.0, 5, -5.0},      {8.0, 6, 8.0},
        {7.49, 5, 7.0},       {2.5, 4, 2.0},
        {1024.0, 13, 1024.0}, {2147483648.0, 34, 2147483648.0},
        {1e300, 255, 1e300},  {INFINITY, 255, INFINITY},
    };
    for (const Case& k : cases) {
        unsigned char bits = 99;
        double q = -1;
        c.BitsRequired(k.delta, bits, q);
        EXPECT_EQ(bits, k.bits) << k.delta;
        EXPECT_EQ(q, k.quantised) << k.delta;
    }
    unsigned long code = 0;
    double q = 0;
    c.BitsRequired(3.0, 4, code, q);
    EXPECT_EQ(code, 0x3u);
    c.BitsRequired(-5.0, 5, code, q);
    EXPECT_EQ(code, 0x15u); // magnitude 5, sign at bit 4
    EXPECT_NEAR(dlog2(1024.0), 10.0, 1e-12);
}

// The magnitude a difference quantises to is the quotient's rounding for
// every accuracy and difference: numbers of steps just off one half, exact
// halves, whole numbers, very large and very small ones.
TEST(COfsCompression, QuantisedStepsAreTheQuotientsRounding) {
    const double accuracies[] = {1e-16, 1e-9, 0.001, 0.1, 1.0, 3.0, 1e10, 5e-324, 1e308};
    std::mt19937_64 random(66);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double a : accuracies) {
        COfsCompression c;
        c.setAccuracy(a);
        for (int i = 0; i < 20000; ++i) {
            // Steps of every size from a fraction to 2^60, a third of them
            // at or one unit beside a half or a whole number.
            double steps = std::ldexp(unit(random), static_cast<int>(random() % 62) - 2);
            if (i % 3 == 1)
                steps = std::floor(steps) + 0.5;
            if (i % 3 == 2)
                steps = std::nextafter(std::floor(steps) + (i % 2 ? 0.5 : 1.0),
                                       i % 4 < 2 ? 0.0 : INFINITY);
            const double delta = (i % 2 ? -1.0 : 1.0) * steps * a;
            const double q = std::fabs(delta) / a;
            double expected = NAN;
            unsigned char expectedBits = COfsCompression::kWidthTooLarge;
            if (std::isfinite(q)) {
                const double whole = q < 4503599627370496.0 ? std::floor(q) : q;
                const double m = whole + (q - whole > 0.5 ? 1.0 : 0.0);
                expected = delta < 0 ? -(m * a) : m * a;
                int e = 0;
                std::frexp(m, &e);
                expectedBits = m == 0.0 ? 0 : static_cast<unsigned char>(std::min(e + 2, 255));
            } else {
                expected = delta;
            }
            unsigned char bits = 0;
            double quantised = 0.0;
            c.BitsRequired(delta, bits, quantised);
            ASSERT_EQ(bits, expectedBits) << a << " " << delta;
            ASSERT_EQ(std::memcmp(&quantised, &expected, sizeof quantised), 0)
                << a << " " << delta << " " << quantised << " " << expected;
        }
    }
}

TEST(COfsOutputStream, PointSequenceBytes) {
    const double a = 1.0;
    struct Case {
        const char* what;
        std::vector<COruPt> points;
        std::string expected;
    } cases[] = {
        {"no point", {}, be32(0)},
        {"one point", {{2.4, 3.6}}, be32(1) + u8(0) + f64(2.0) + f64(4.0)},
        {"all onto the first", {{2, 3}, {2.3, 3.4}, {1.6, 2.5}}, be32(1) + u8(0) + f64(2) + f64(3)},
        // (0,0) -> (3,-5): widths 4 and 5, W = 5; header cx = 1, cy = 0;
        // then 0011 (x) and 10101 (y); from bit 0 the bits are 100 000
        // 1100 10101: the bytes 11000001 and (padded) 01010100.
        {"the (3, -5) delta",
         {{0, 0}, {3, -5}},
         be32(2) + u8(5) + f64(0) + f64(0) + u8(0xC1) + u8(0x54)},
        {"half a step rounds toward zero", {{0.5, -0.5}}, be32(1) + u8(0) + f64(0) + f64(-0.0)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(sequenceBytes(k.points, a), k.expected) << k.what;
}

TEST(COfsOutputStream, PointSequenceRules) {
    // A straight run at whole steps: its end points only.
    {
        std::vector<COruPt> line;
        for (int i = 0; i <= 50; ++i)
            line.emplace_back(i * 2.0, i * 1.0);
        const std::string b = sequenceBytes(line, 1.0);
        uint32_t n =
            (uint8_t(b[0]) << 24) | (uint8_t(b[1]) << 16) | (uint8_t(b[2]) << 8) | uint8_t(b[3]);
        EXPECT_EQ(n, 2u);
        const ofsread::Sequence s = readBack(b, 1.0);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[1].x, 100.0);
        EXPECT_EQ(s[1].y, 50.0);
    }
    // The last point onto the running position is left out.
    {
        const ofsread::Sequence s =
            readBack(sequenceBytes({{0, 0}, {10, 0}, {10, 7}, {10.2, 7.3}}, 1.0), 1.0);
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(s[2].y, 7.0);
    }
    // Every step one unit in both coordinates: W = 3, 6 bits a delta, group
    // headers of two zeros; 16 deltas one header, 17 two.
    for (int deltas : {16, 17}) {
        std::vector<COruPt> zigzag{{0, 0}};
        for (int i = 1; i <= deltas; ++i)
            zigzag.emplace_back(i, i % 2);
        const std::string b = sequenceBytes(zigzag, 1.0);
        EXPECT_EQ(uint8_t(b[4]), 3);
        const std::size_t bits = 6 * static_cast<std::size_t>(deltas) + 6 * ((deltas + 15) / 16);
        EXPECT_EQ(b.size(), 4 + 1 + 16 + (bits + 7) / 8) << deltas;
        const ofsread::Sequence s = readBack(b, 1.0);
        ASSERT_EQ(s.size(), zigzag.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].x, zigzag[i].x);
            EXPECT_EQ(s[i].y, zigzag[i].y);
        }
    }
    // A group far below the sequence's width is announced as W - 7 (code 7).
    {
        std::vector<COruPt> pts{{0, 0}, {100000, 0}};
        for (int i = 1; i <= 20; ++i)
            pts.emplace_back(100000 + i, i % 2);
        const std::string b = sequenceBytes(pts, 1.0);
        const ofsread::Sequence s = readBack(b, 1.0);
        ASSERT_EQ(s.size(), pts.size());
        EXPECT_EQ(s.back().x, pts.back().x);
    }
    // A delta of 2^31 steps: the plain form with every source point.
    {
        std::vector<COruPt> pts{{0.25, 0}, {2147483648.0, 0.5}, {2147483648.0, 0.5}, {1, 1}};
        const std::string b = sequenceBytes(pts, 1.0);
        EXPECT_GT(uint8_t(b[4]), 32);
        const ofsread::Sequence s = readBack(b, 1.0);
        ASSERT_EQ(s.size(), 4u);
        EXPECT_EQ(s[0].x, 0.0); // the first point rounded
        EXPECT_DOUBLE_EQ(s[1].x, 2147483648.0);
        EXPECT_DOUBLE_EQ(s[3].y, 1.0);
    }
}

// A curve whose points each lie close to the line to the next one: a point
// may only be left out when every point left out since the last written one
// stays within the tolerance of the written line, so the written line never
// wanders off the source.
TEST(COfsOutputStream, LeftOutPointsStayNearTheWrittenLine) {
    const double a = 0.001;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.1, 0.1);
    for (double radius : {0.5, 2.0, 20.0}) {
        std::vector<COruPt> arc;
        for (int i = 0; i <= 4000; ++i) {
            const double t = i * 0.0005;
            arc.emplace_back(radius * std::cos(t) + jitter(random) * a,
                             radius * std::sin(t) + jitter(random) * a);
        }
        const ofsread::Sequence s = readBack(sequenceBytes(arc, a), a);
        ASSERT_GE(s.size(), 2u);
        EXPECT_LT(s.size(), arc.size()) << "points are left out";
        double worst = 0;
        for (const COruPt& p : arc)
            worst = std::max(worst, distanceToLine(p, s));
        // 0.35 steps off the line, plus half a step of quantisation per
        // coordinate, plus the reader's rounding.
        EXPECT_LE(worst, (0.35 + 0.71) * a + 1e-9) << radius;
    }
}

// Points on the grid, each within the tolerance of the line to the next
// one, bending on: a point may only be left out when every point left out
// before it is still near the written line. Checked against its neighbour
// alone, every point but the ends would go and the written line would pass
// half a step from each of them.
TEST(COfsOutputStream, ABendingRunKeepsItsPoints) {
    std::vector<COruPt> curve{{0, 0}};
    double x = 100, y = 0;
    for (int k = 0; k < 9; ++k) {
        curve.emplace_back(x, y);
        x *= 3;
        y = 3 * y + 1;
    }
    const ofsread::Sequence s = readBack(sequenceBytes(curve, 1.0), 1.0);
    double worst = 0;
    for (const COruPt& p : curve)
        worst = std::max(worst, distanceToLine(p, s));
    EXPECT_LT(s.size(), curve.size());
    EXPECT_LT(worst, 0.35) << "kept " << s.size() << " of " << curve.size();
}

namespace {

// What the writer keeps of a sequence of whole-numbered points (in steps of
// the accuracy), worked out exactly in whole numbers: a point is left out
// when it is the running position, or when it and every point left out
// since the last kept one lie beside the segment from the running position
// to the next point, less than 0.35 steps from it. Gives the kept points and
// the widest step met; `clear` turns false when a decision lies so close to
// the bound that rounding may take either side.
struct ReferenceRun {
    std::vector<std::pair<int64_t, int64_t>> kept;
    int width = 0;
    bool clear = true;
};

ReferenceRun referenceRun(const std::vector<std::pair<int64_t, int64_t>>& p) {
    ReferenceRun r;
    auto widthOf = [](int64_t d) {
        const uint64_t m = static_cast<uint64_t>(d < 0 ? -d : d);
        int w = 0;
        if (m != 0) {
            w = 2;
            for (uint64_t v = m; v > 1; v >>= 1)
                ++w;
            ++w;
        }
        return w;
    };
    auto near = [&r](int64_t vx, int64_t vy, int64_t wx, int64_t wy) {
        const __int128 dot = static_cast<__int128>(vx) * wx + static_cast<__int128>(vy) * wy;
        const __int128 w2 = static_cast<__int128>(wx) * wx + static_cast<__int128>(wy) * wy;
        const __int128 cross = static_cast<__int128>(wy) * vx - static_cast<__int128>(wx) * vy;
        const __int128 lhs = cross * cross * 10000, rhs = w2 * 1225;
        const __int128 gap = lhs > rhs ? lhs - rhs : rhs - lhs;
        // The writer compares by lengths (rounded) where the squares come
        // close to their bounds: a point at the far end of the segment, or
        // nearly 0.35 steps off it.
        const __int128 apart = dot > w2 ? dot - w2 : w2 - dot;
        if (gap * 1000000 < lhs + rhs || apart * 1000000 < w2)
            r.clear = false;
        return dot > 0 && dot < w2 && lhs < rhs;
    };
    int64_t px = p[0].first, py = p[0].second;
    r.kept.push_back(p[0]);
    std::vector<std::pair<int64_t, int64_t>> skipped;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const int64_t vx = p[i].first - px, vy = p[i].second - py;
        r.width = std::max({r.width, widthOf(vx), widthOf(vy)});
        if (vx == 0 && vy == 0)
            continue;
        if (i + 1 < p.size()) {
            const int64_t wx = p[i + 1].first - px, wy = p[i + 1].second - py;
            bool all = near(vx, vy, wx, wy);
            for (std::size_t k = 0; all && k < skipped.size(); ++k)
                all = near(skipped[k].first, skipped[k].second, wx, wy);
            if (all) {
                skipped.emplace_back(vx, vy);
                continue;
            }
        }
        px = p[i].first;
        py = p[i].second;
        skipped.clear();
        r.kept.push_back(p[i]);
    }
    return r;
}

} // namespace

// Runs along lines with points on them, beside them within and past the
// tolerance, and turns, at accuracies that keep every coordinate exact:
// the points kept (or, in the plain form, the width announced) are those of
// the rule worked out in whole numbers.
TEST(COfsOutputStream, PointsBesideTheWayAreLeftOutAsTheRuleSays) {
    std::mt19937 random(66);
    std::uniform_int_distribution<int> pick(0, 9), step(1, 40), side(-3, 3);
    int compared = 0, leftOut = 0, plain = 0;
    for (double a : {1.0, 0.25, 8.0}) {
        for (int run = 0; run < 400; ++run) {
            std::vector<std::pair<int64_t, int64_t>> p{{side(random) * 1000, side(random) * 7}};
            // A last step past 32 bits: the plain form.
            const bool wide = run % 5 == 0;
            int64_t dx = step(random), dy = side(random);
            const int count = 3 + run % 40;
            for (int i = 1; i < count; ++i) {
                const int what = pick(random);
                if (what < 2) { // a new direction
                    dx = step(random) * (pick(random) < 5 ? 1 : -1);
                    dy = side(random) * step(random) / 4;
                }
                int64_t x = p.back().first + dx, y = p.back().second + dy;
                if (what == 2) // a little beside the way
                    y += side(random) > 0 ? 1 : -1;
                if (what == 3 && pick(random) == 0) // onto the last point again
                    x = p.back().first, y = p.back().second;
                if (wide && i == count - 1)
                    x += int64_t(1) << 33;
                p.emplace_back(x, y);
            }
            const ReferenceRun expected = referenceRun(p);
            if (!expected.clear)
                continue;
            std::vector<COruPt> points;
            for (const auto& q : p)
                points.emplace_back(static_cast<double>(q.first) * a,
                                    static_cast<double>(q.second) * a);
            const std::string b = sequenceBytes(points, a);
            ASSERT_GE(b.size(), 5u);
            EXPECT_EQ(uint8_t(b[4]), expected.width) << "run " << run << " at " << a;
            const ofsread::Sequence s = readBack(b, a);
            if (expected.width > 32) {
                // Plain differences carry every source point.
                ++plain;
                ASSERT_EQ(s.size(), points.size()) << "run " << run << " at " << a;
                EXPECT_EQ(s.back().x, points.back().x);
            } else {
                ASSERT_EQ(s.size(), expected.kept.size()) << "run " << run << " at " << a;
                for (std::size_t i = 0; i < s.size(); ++i) {
                    EXPECT_EQ(s[i].x, static_cast<double>(expected.kept[i].first) * a);
                    EXPECT_EQ(s[i].y, static_cast<double>(expected.kept[i].second) * a);
                }
                leftOut += static_cast<int>(points.size() - s.size());
            }
            ++compared;
        }
    }
    // Most runs decided clearly, many points left out, the plain form met.
    EXPECT_GT(compared, 800);
    EXPECT_GT(leftOut, 1000);
    EXPECT_GT(plain, 100);
}

namespace {

const std::vector<FieldSpec> kTypedFields = {
    {"#ID#", IOruField::TYPE_ROWID},   {"#SHAPE#", IOruField::TYPE_SHAPE},
    {"I32", IOruField::TYPE_INTEGER},  {"I16", IOruField::TYPE_SMALLINT},
    {"F32", IOruField::TYPE_FLOAT},    {"F64", IOruField::TYPE_DOUBLE, 19, 11},
    {"TXT", IOruField::TYPE_TEXT, 40}, {"DAY", IOruField::TYPE_DATE},
    {"YES", IOruField::TYPE_LOGICAL},  {"BLOB", IOruField::TYPE_BLOB},
};

std::string runStream(IOruFeatureClass* fc, double accuracy, bool dropGeometry = false,
                      bool envelope = false, int limit = -1, int begin = 0,
                      int removeWhiteSpace = 0, IOruComponentStatus* status = nullptr,
                      int* count = nullptr, IOruQuery* query = nullptr) {
    TOruRef<MemoryOutput> out(new MemoryOutput());
    TOruRef<COfsOutputStream> w(
        new COfsOutputStream(out.get(), 2, 300000, removeWhiteSpace, dropGeometry, envelope));
    w->beginStream();
    w->setLimits(limit, begin);
    w->setAccuracy(accuracy);
    w->enableAccuracy(1);
    const int n = w->writeFeatures(fc, query, status);
    if (count)
        *count = n;
    EXPECT_EQ(w->endStream(), 1);
    EXPECT_EQ(out->finishes, 1);
    return out->bytes;
}

} // namespace

TEST(COfsOutputStream, ASearchThatFindsNothing) {
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    EXPECT_EQ(runStream(fc.get(), 0.01), u8(5) + u8(24) + u8(1) + be32(1) + u8(255));
}

// Values are written in the encoding of each field's declared type, whatever
// kind of value the row delivers; values the type cannot hold are nulls.
TEST(COfsOutputStream, ValuesFollowTheDeclaredType) {
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    COruDate day;
    day.set(2001, 2, 3, 0, 0, 0);
    fc->add(TOruRef<IOruFeature>(
                makeFeature(kTypedFields,
                            {new COruVariant(1L), nullptr, new COruVariant(7.0),
                             new COruVariant(12L), new COruVariant(2.5),
                             new COruVariant(static_cast<long>(-3)), new COruVariant(42L),
                             new COruVariant(day), new COruVariant(5L), new COruVariant("x", 1)},
                            makePolyline({{{0, 0}, {1, 1}}})))
                .get());
    fc->add(
        TOruRef<IOruFeature>(makeFeature(kTypedFields,
                                         {new COruVariant(2L), nullptr, new COruVariant("seven"),
                                          new COruVariant(static_cast<long long>(1) << 40),
                                          new COruVariant(COruUString(u"1.5")), nullptr,
                                          new COruVariant("  padded  "), new COruVariant(3.0),
                                          new COruVariant(0), nullptr},
                                         nullptr))
            .get());
    const std::string bytes = runStream(fc.get(), 0.5);
    ofsread::Stream s;
    std::string problem;
    ASSERT_TRUE(ofsread::decode(bytes, s, problem)) << problem;
    ASSERT_TRUE(s.ended);
    // The blob takes no part: eight fields described.
    ASSERT_EQ(s.fields.size(), 9u);
    EXPECT_EQ(s.fields[5].name, "F64");
    EXPECT_EQ(s.fields[5].width, 19);
    EXPECT_EQ(s.fields[5].precision, 11);
    ASSERT_EQ(s.features.size(), 2u);
    EXPECT_EQ(s.value(0, "#ID#")->integer, 1);
    EXPECT_EQ(s.value(0, "I32")->integer, 7);
    EXPECT_EQ(s.value(0, "I16")->integer, 12);
    EXPECT_FLOAT_EQ(static_cast<float>(s.value(0, "F32")->real), 2.5f);
    EXPECT_EQ(s.value(0, "F64")->real, -3.0);
    EXPECT_EQ(s.value(0, "TXT")->text, "42");
    EXPECT_EQ(s.value(0, "DAY")->integer, static_cast<int64_t>(day.getTime()));
    EXPECT_EQ(s.value(0, "YES")->integer, 1);
    EXPECT_FALSE(s.features[0].hasNullBitmap);
    // Text in a number field, a number too large for 16 bits, text in a
    // real field and a number in a date field are nulls of their type.
    EXPECT_TRUE(s.features[1].hasNullBitmap);
    EXPECT_TRUE(s.isNull(1, "I32"));
    EXPECT_EQ(s.value(1, "I32")->integer, -9999999);
    EXPECT_TRUE(s.isNull(1, "I16"));
    EXPECT_EQ(s.value(1, "I16")->integer, -9999);
    EXPECT_TRUE(s.isNull(1, "F32"));
    EXPECT_TRUE(s.isNull(1, "F64"));
    EXPECT_EQ(s.value(1, "F64")->real, -9999999.0);
    EXPECT_TRUE(s.isNull(1, "DAY"));
    EXPECT_EQ(s.value(1, "DAY")->integer, 0);
    EXPECT_FALSE(s.isNull(1, "TXT"));
    EXPECT_EQ(s.value(1, "TXT")->text, "  padded  ");
    EXPECT_EQ(s.value(1, "YES")->integer, 0);
    EXPECT_EQ(s.features[1].geometry.tag, 10);
}

TEST(COfsOutputStream, WhiteSpaceIsTrimmedWhenAsked) {
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    const std::vector<FieldSpec> fields = {{"A", IOruField::TYPE_TEXT},
                                           {"B", IOruField::TYPE_TEXT}};
    fc->add(TOruRef<IOruFeature>(
                makeFeature(fields, {new COruVariant(" in side "), new COruVariant("")}, nullptr))
                .get());
    fc->add(TOruRef<IOruFeature>(makeFeature(fields, {nullptr, nullptr}, nullptr)).get());
    for (int trim : {0, 1}) {
        ofsread::Stream s;
        std::string problem;
        ASSERT_TRUE(ofsread::decode(runStream(fc.get(), 1, false, false, -1, 0, trim), s, problem))
            << problem;
        EXPECT_EQ(s.value(0, "A")->text, trim ? "in side" : " in side ");
        // An empty text and a missing one both take a single zero byte.
        EXPECT_EQ(s.value(0, "B")->text, "");
        EXPECT_FALSE(s.isNull(0, "B"));
        EXPECT_TRUE(s.isNull(1, "B"));
        EXPECT_EQ(s.value(1, "B")->text, "");
    }
}

TEST(COfsOutputStream, NullBitmapBytes) {
    for (int n : {8, 9, 12}) {
        std::vector<FieldSpec> fields = {{"#ID#", IOruField::TYPE_ROWID}};
        std::vector<COruVariant*> values = {new COruVariant(1L)};
        for (int i = 0; i < n; ++i) {
            fields.push_back({"F" + std::to_string(i), IOruField::TYPE_INTEGER});
            values.push_back(i % 4 == 0 ? nullptr : new COruVariant(static_cast<long>(i)));
        }
        TOruRef<ListFeatureClass> fc(new ListFeatureClass());
        fc->add(TOruRef<IOruFeature>(makeFeature(fields, values, nullptr)).get());
        const std::string bytes = runStream(fc.get(), 1);
        ofsread::Stream s;
        std::string problem;
        ASSERT_TRUE(ofsread::decode(bytes, s, problem)) << problem;
        ASSERT_EQ(s.features.size(), 1u);
        ASSERT_TRUE(s.features[0].hasNullBitmap);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(s.isNull(0, "F" + std::to_string(i)), i % 4 == 0) << n << " " << i;
        // The record: tag 9 and ceil(n / 8) bytes, then tag 10.
        const std::size_t record = s.scaleRecordAt + 9;
        EXPECT_EQ(uint8_t(bytes[record]), 9);
        EXPECT_EQ(uint8_t(bytes[record + 1 + (n + 7) / 8]), 10) << n;
    }
}

// The scale record stands after the row header whenever geometry may
// follow, so that a stream whose first feature has no geometry still
// carries its later geometries readably.
TEST(COfsOutputStream, FirstFeatureWithoutGeometryStillGivesTheScale) {
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    const std::vector<FieldSpec> fields = {{"#ID#", IOruField::TYPE_ROWID}};
    fc->add(TOruRef<IOruFeature>(makeFeature(fields, {new COruVariant(1L)}, nullptr)).get());
    fc->add(
        TOruRef<IOruFeature>(makeFeature(fields, {new COruVariant(2L)},
                                         makePolygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                                                      {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}})))
            .get());
    fc->add(TOruRef<IOruFeature>(makeFeature(fields, {new COruVariant(3L)},
                                             makeMultiPoint({{1.25, 2.5}, {-3.125, 4}})))
                .get());
    ofsread::Stream s;
    std::string problem;
    ASSERT_TRUE(ofsread::decode(runStream(fc.get(), 0.25), s, problem)) << problem;
    ASSERT_TRUE(s.hasScale);
    EXPECT_EQ(s.scale, 4.0);
    ASSERT_EQ(s.features.size(), 3u);
    EXPECT_EQ(s.features[0].geometry.tag, 10);
    const ofsread::Geometry& polygon = s.features[1].geometry;
    ASSERT_EQ(polygon.tag, 3);
    ASSERT_EQ(polygon.parts.size(), 2u);
    EXPECT_EQ(polygon.parts[0].size(), 5u);
    EXPECT_EQ(polygon.parts[1][2].x, 4.0);
    // Multipoints travel as plain doubles, not rounded.
    const ofsread::Geometry& mp = s.features[2].geometry;
    ASSERT_EQ(mp.tag, 1);
    EXPECT_EQ(mp.parts[0][1].x, -3.125);
    EXPECT_EQ(mp.parts[0][0].x, 1.25);

    // Geometry dropped: no scale record, each feature 10 (and its envelope
    // when asked for).
    ofsread::Stream dropped;
    ASSERT_TRUE(ofsread::decode(runStream(fc.get(), 0.25, true, true), dropped, problem, true))
        << problem;
    EXPECT_FALSE(dropped.hasScale);
    ASSERT_EQ(dropped.features.size(), 3u);
    EXPECT_FALSE(dropped.features[0].geometry.hasEnvelope);
    EXPECT_TRUE(dropped.features[1].geometry.hasEnvelope);
    EXPECT_EQ(dropped.features[1].geometry.envelope[2], 10.0);
    EXPECT_EQ(dropped.features[2].geometry.envelope[0], -3.125);
    // An envelope without dropping the geometry writes none.
    ofsread::Stream kept;
    ASSERT_TRUE(ofsread::decode(runStream(fc.get(), 0.25, false, true), kept, problem, true));
    EXPECT_EQ(kept.features[1].geometry.tag, 3);
    EXPECT_FALSE(kept.features[0].geometry.hasEnvelope);
}

TEST(COfsOutputStream, LimitsBeginRecordAndInterrupts) {
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    const std::vector<FieldSpec> fields = {{"#ID#", IOruField::TYPE_ROWID}};
    for (long i = 1; i <= 10; ++i)
        fc->add(TOruRef<IOruFeature>(makeFeature(fields, {new COruVariant(i)}, nullptr)).get());
    struct Case {
        int limit, begin;
        std::vector<int> ids;
    } cases[] = {
        {5, 4, {4, 5, 6, 7, 8}}, {3, 0, {1, 2, 3}}, {3, 1, {1, 2, 3}}, {-1, 9, {9, 10}}, {0, 0, {}},
    };
    for (const Case& c : cases) {
        ofsread::Stream s;
        std::string problem;
        int count = -2;
        ASSERT_TRUE(ofsread::decode(
            runStream(fc.get(), 1, false, false, c.limit, c.begin, 0, nullptr, &count), s, problem))
            << problem;
        EXPECT_EQ(count, static_cast<int>(c.ids.size()));
        ASSERT_EQ(s.features.size(), c.ids.size()) << c.limit << " " << c.begin;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(s.value(i, "#ID#")->integer, c.ids[i]);
        EXPECT_TRUE(s.ended);
    }
    // Interrupted after three features: a whole stream of those three.
    TOruRef<TestStatus> status(new TestStatus(3));
    ofsread::Stream s;
    std::string problem;
    ASSERT_TRUE(
        ofsread::decode(runStream(fc.get(), 1, false, false, -1, 0, 0, status.get()), s, problem));
    EXPECT_EQ(s.features.size(), 3u);
    EXPECT_TRUE(s.ended);
}

TEST(COfsOutputStream, FailedSearchesAndTooManyFields) {
    const std::vector<FieldSpec> fields = {{"#ID#", IOruField::TYPE_ROWID},
                                           {"NAME", IOruField::TYPE_TEXT}};
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    for (long i = 1; i <= 5; ++i)
        fc->add(TOruRef<IOruFeature>(
                    makeFeature(fields, {new COruVariant(i), new COruVariant("n")}, nullptr))
                    .get());
    ofsread::Stream s;
    std::string problem;
    // Invalid from the start, and broken off after two rows before any
    // block went: the error form, nothing else.
    for (int failAfter : {-1, 2}) {
        fc->failSearch = failAfter < 0;
        fc->failAfter = failAfter;
        int count = 0;
        ASSERT_TRUE(ofsread::decode(runStream(fc.get(), 1, false, false, -1, 0, 0, nullptr, &count),
                                    s, problem))
            << problem;
        EXPECT_EQ(count, -1);
        EXPECT_EQ(s.status, 2);
        EXPECT_EQ(s.error, "the data went away");
    }
    fc->failSearch = false;
    fc->failAfter = -1;
    fc->noCursor = true;
    ASSERT_TRUE(ofsread::decode(runStream(fc.get(), 1), s, problem));
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(s.features.empty());
    EXPECT_TRUE(s.ended);

    // 256 fields cannot be counted in the header's byte: refused, not cut.
    std::vector<FieldSpec> many;
    std::vector<COruVariant*> values;
    for (int i = 0; i < 256; ++i) {
        many.push_back({"F" + std::to_string(i), IOruField::TYPE_INTEGER});
        values.push_back(new COruVariant(static_cast<long>(i)));
    }
    TOruRef<ListFeatureClass> wide(new ListFeatureClass());
    wide->add(TOruRef<IOruFeature>(makeFeature(many, values, nullptr)).get());
    ASSERT_TRUE(ofsread::decode(runStream(wide.get(), 1), s, problem)) << problem;
    EXPECT_EQ(s.status, 2);
    EXPECT_FALSE(s.error.empty());
    // 255 fit.
    many.pop_back();
    values.clear();
    for (int i = 0; i < 255; ++i)
        values.push_back(new COruVariant(static_cast<long>(i)));
    TOruRef<ListFeatureClass> fits(new ListFeatureClass());
    fits->add(TOruRef<IOruFeature>(makeFeature(many, values, nullptr)).get());
    ASSERT_TRUE(ofsread::decode(runStream(fits.get(), 1), s, problem)) << problem;
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.fields.size(), 255u);
    EXPECT_EQ(s.value(0, "F254")->integer, 254);
}

// The first block goes when the buffer passes the threshold after a
// feature: signature, status, its length and whole records; later blocks
// are raw bytes. An error after the first block ends the stream without the
// end marker.
TEST(COfsOutputStream, BlocksOfWholeRecords) {
    const std::vector<FieldSpec> fields = {{"#ID#", IOruField::TYPE_ROWID},
                                           {"TXT", IOruField::TYPE_TEXT, 254}};
    TOruRef<ListFeatureClass> fc(new ListFeatureClass());
    const std::string text(200, 'x');
    for (long i = 1; i <= 4000; ++i)
        fc->add(TOruRef<IOruFeature>(
                    makeFeature(fields, {new COruVariant(i), new COruVariant(text.c_str())},
                                makePolyline({{{0, 0}, {i * 1.0, 2.0}, {i * 2.0, 0}}})))
                    .get());
    TOruRef<MemoryOutput> out(new MemoryOutput());
    TOruRef<COfsOutputStream> w(new COfsOutputStream(out.get(), 2, 300000, 0, false, false));
    w->beginStream();
    w->setAccuracy(0.5);
    EXPECT_EQ(w->writeFeatures(fc.get(), nullptr, nullptr), 4000);
    w->endStream();
    ASSERT_GE(out->writeSizes.size(), 4u);
    ofsread::Stream s;
    std::string problem;
    ASSERT_TRUE(ofsread::decode(out->bytes, s, problem)) << problem;
    EXPECT_EQ(s.features.size(), 4000u);
    EXPECT_GT(s.firstBlock, 300000u);
    EXPECT_LT(s.firstBlock, 301000u);
    EXPECT_EQ(out->writeSizes[0] + out->writeSizes[1], 7u + s.firstBlock);
    // The first block ends on a record boundary: the stream cut there reads.
    ofsread::Stream firstOnly;
    ASSERT_TRUE(ofsread::decode(out->bytes.substr(0, 7 + s.firstBlock), firstOnly, problem))
        << problem;
    EXPECT_FALSE(firstOnly.ended);
    EXPECT_GT(firstOnly.features.size(), 1000u);

    fc->failAfter = 3000;
    TOruRef<MemoryOutput> cut(new MemoryOutput());
    TOruRef<COfsOutputStream> w2(new COfsOutputStream(cut.get(), 2, 300000, 0, false, false));
    w2->beginStream();
    w2->setAccuracy(0.5);
    EXPECT_EQ(w2->writeFeatures(fc.get(), nullptr, nullptr), -1);
    w2->endStream();
    ASSERT_TRUE(ofsread::decode(cut->bytes, s, problem)) << problem;
    EXPECT_EQ(s.status, 1);
    EXPECT_FALSE(s.ended);
}

TEST(COfsOutputStream, ClassesWithOtherFieldsAreRefused) {
    TOruRef<ListFeatureClass> a(new ListFeatureClass()), b(new ListFeatureClass());
    a->add(TOruRef<IOruFeature>(
               makeFeature({{"N", IOruField::TYPE_INTEGER}}, {new COruVariant(1L)}, nullptr))
               .get());
    b->add(TOruRef<IOruFeature>(
               makeFeature({{"N", IOruField::TYPE_TEXT}}, {new COruVariant("1")}, nullptr))
               .get());
    TOruRef<MemoryOutput> out(new MemoryOutput());
    TOruRef<COfsOutputStream> w(new COfsOutputStream(out.get(), 2, 300000, 0, false, false));
    w->beginStream();
    w->setAccuracy(1);
    EXPECT_EQ(w->writeFeatures(a.get(), nullptr, nullptr), 1);
    EXPECT_EQ(w->writeFeatures(b.get(), nullptr, nullptr), -1);
    w->endStream();
    ofsread::Stream s;
    std::string problem;
    ASSERT_TRUE(ofsread::decode(out->bytes, s, problem)) << problem;
    EXPECT_EQ(s.status, 2);
}

namespace {

// The values of three records of kTypedFields (the first two as above, the
// third with a null in every value field).
std::vector<std::vector<COruVariant*>> typedRecords() {
    COruDate day;
    day.set(2001, 2, 3, 0, 0, 0);
    return {{new COruVariant(1L), nullptr, new COruVariant(7.0), new COruVariant(12L),
             new COruVariant(2.5), new COruVariant(static_cast<long>(-3)), new COruVariant(42L),
             new COruVariant(day), new COruVariant(5L), new COruVariant("x", 1)},
            {new COruVariant(2L), nullptr, new COruVariant("seven"),
             new COruVariant(static_cast<long long>(1) << 40), new COruVariant(COruUString(u"1.5")),
             nullptr, new COruVariant("  padded  "), new COruVariant(3.0), new COruVariant(0),
             nullptr},
            {new COruVariant(3L), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr}};
}

TOruRef<COruFieldImpl> typedField(std::size_t i, IOruField::Type type) {
    const FieldSpec& f = kTypedFields[i];
    COruUString name;
    name.setUTF8String(f.name.c_str());
    return TOruRef<COruFieldImpl>(
        new COruFieldImpl(name, static_cast<long>(f.width), static_cast<short>(f.precision), type));
}

} // namespace

// Records whose rows share one field collection (as a data source's records
// do) give the bytes of records with fields of their own, also when the
// collection changes between two records: a field replaced by one of the
// same type is read on, one of another type stops the stream as records
// of other fields do.
TEST(COfsOutputStream, RecordsOfOneFieldCollectionReadAsRecordsOfTheirOwn) {
    const std::size_t i32 = 2;
    for (int change : {0, 1, 2}) { // none, the same type, another type
        const IOruField::Type replacement =
            change == 2 ? IOruField::TYPE_TEXT : IOruField::TYPE_INTEGER;
        // Records of their own: from the second on with the replaced field.
        TOruRef<ListFeatureClass> own(new ListFeatureClass());
        std::vector<FieldSpec> later = kTypedFields;
        if (change == 2)
            later[i32].type = replacement;
        int n = 0;
        for (const std::vector<COruVariant*>& values : typedRecords()) {
            const bool first = n++ == 0;
            own->add(makeFeature(first ? kTypedFields : later, values,
                                 makePolyline({{{0, 0}, {1.0 * n, 2}}}))
                         .get());
        }
        // The same records over one collection, changed as the second record
        // is asked for.
        std::vector<TOruRef<IOruObject>> fields;
        std::vector<IOruObject*> made;
        for (std::size_t i = 0; i < kTypedFields.size(); ++i) {
            fields.emplace_back(typedField(i, kTypedFields[i].type).take());
            made.push_back(fields.back().get());
        }
        TOruRef<COruFieldCollectionImpl> collection(
            new COruFieldCollectionImpl(made.data(), static_cast<unsigned long>(made.size())));
        TOruRef<ListFeatureClass> shared(new ListFeatureClass());
        n = 0;
        for (std::vector<COruVariant*>& values : typedRecords()) {
            TOruRef<COruVariantCollection> row(
                new COruVariantCollection(static_cast<long>(values.size())));
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (values[i])
                    row->set(static_cast<long>(i), values[i]);
                oruRelease(values[i]);
            }
            TOruRef<COruRowImpl> r(new COruRowImpl(*collection.get(), *row.get()));
            TOruRef<IOruFeatureGeometry> line(makePolyline({{{0, 0}, {1.0 * ++n, 2}}}));
            shared->add(TOruRef<IOruFeature>(new COruFeatureImpl(r.get(), line.get())).get());
        }
        TOruRef<TestStatus> status(new TestStatus());
        status->onPoll = [&](int poll) {
            if (poll == 2 && change != 0)
                collection->set(static_cast<int>(i32), typedField(i32, replacement).get());
        };
        TOruRef<TestStatus> none(new TestStatus());
        const std::string expected = runStream(own.get(), 0.5, false, false, -1, 0, 0, none.get());
        const std::string got = runStream(shared.get(), 0.5, false, false, -1, 0, 0, status.get());
        EXPECT_EQ(got, expected) << "change " << change;
        ofsread::Stream s;
        std::string problem;
        ASSERT_TRUE(ofsread::decode(got, s, problem)) << problem;
        if (change == 2) {
            EXPECT_EQ(s.status, 2) << "stopped at the second record";
            continue;
        }
        ASSERT_EQ(s.features.size(), 3u) << "change " << change;
        EXPECT_EQ(s.value(0, "I32")->integer, 7);
        EXPECT_EQ(s.value(1, "TXT")->text, "  padded  ");
        EXPECT_TRUE(s.isNull(2, "TXT") || s.value(2, "TXT")->text.empty());
        EXPECT_EQ(s.value(2, "#ID#")->integer, 3);
    }
}

// One answer after another on a thread: the second starts in the room the
// first left behind and carries its own bytes alone, as on a fresh thread.
TEST(COfsOutputStream, AnAnswerInTheRoomOfTheOneBeforeIsItsOwn) {
    auto features = [](int count, double size) {
        TOruRef<ListFeatureClass> fc(new ListFeatureClass());
        for (int i = 0; i < count; ++i) {
            std::vector<COruPt> line;
            for (int k = 0; k < 200; ++k)
                line.emplace_back(size * k, size * ((k * 7 + i) % 13));
            fc->add(makeFeature(kTypedFields,
                                {new COruVariant(static_cast<long>(i)), nullptr,
                                 new COruVariant(static_cast<long>(i * 3)), nullptr, nullptr,
                                 new COruVariant(0.5 * i), new COruVariant("text", 4), nullptr,
                                 nullptr, nullptr},
                                makePolyline({line}))
                        .get());
        }
        return fc;
    };
    TOruRef<ListFeatureClass> large(features(400, 1000.0)), small(features(3, 1.0));
    std::string fresh;
    std::thread([&] { fresh = runStream(small.get(), 0.5); }).join();
    const std::string first = runStream(large.get(), 0.5);
    EXPECT_GT(first.size(), 100000u);
    const std::string second = runStream(small.get(), 0.5);
    EXPECT_EQ(second, fresh);
    ofsread::Stream s;
    std::string problem;
    ASSERT_TRUE(ofsread::decode(second, s, problem)) << problem;
    EXPECT_EQ(s.features.size(), 3u);
    EXPECT_EQ(runStream(large.get(), 0.5), first);
}

TEST(COfsOutputStream, NullValuesOfEachType) {
    struct Case {
        IOruField::Type type;
        long kind;
    } cases[] = {
        {IOruField::TYPE_ROWID, ORU_VT_LONG},
        {IOruField::TYPE_INTEGER, ORU_VT_LONG},
        {IOruField::TYPE_SMALLINT, ORU_VT_SHORT},
        {IOruField::TYPE_FLOAT, ORU_VT_FLOAT},
        {IOruField::TYPE_DOUBLE, ORU_VT_DOUBLE},
        {IOruField::TYPE_LOGICAL, ORU_VT_BOOLEAN},
        {IOruField::TYPE_TEXT, ORU_VT_STRING},
        {IOruField::TYPE_LONGTEXT, ORU_VT_STRING},
        {IOruField::TYPE_LONGUNICODETEXT, ORU_VT_STRING},
        {IOruField::TYPE_DATE, ORU_VT_DATE},
    };
    for (const Case& c : cases) {
        TOruRef<IOruField> field(new COruFieldImpl(COruUString(u"f"), 4L, short(0), c.type));
        TOruRef<COruVariant> v(getNullValue(field.get()));
        ASSERT_TRUE(v) << c.type;
        EXPECT_EQ(v->type(), c.kind) << c.type;
    }
    TOruRef<IOruField> blob(
        new COruFieldImpl(COruUString(u"b"), 4L, short(0), IOruField::TYPE_BLOB));
    EXPECT_EQ(getNullValue(blob.get()), nullptr);
}

// The features of a shapefile's search come without their values (the
// cursor defers them for the stream): every stream is byte for byte the one
// written from the same features with their values, whatever the table's
// field types and code page, with and without trimmed text, from a later
// first record or up to a limit.
TEST(COfsOutputStream, RecordsReadWithoutValuesAreWrittenAsTheirValues) {
    const char* env = std::getenv("ORU_SHARED_DATA");
    const std::string root = env ? env : ORU_DEFAULT_SHARED_DATA;
    const struct {
        const char* dir;
        const char* name;
        const char* codePage;
    } files[] = {
        {"tiger-pelias", "tl_2024_30059_addrfeat", ""},
        {"natural-earth-wagner7/110m_cultural", "ne_110m_admin_0_countries", ""},
        {"fiona-tests", "coutwildrnp", ""},
        {"mapserver-msautotest/misc/shp_encoding", "encoding_1251", ""},
        {"mapserver-msautotest/misc/shp_encoding", "encoding_1251", "UTF-8"},
        {"pyshp-tests/history-test", "NullTest", ""},
    };
    for (const auto& f : files) {
        const std::string dir = root + "/" + f.dir;
        TOruRef<CShpShapeFileImpl> fc(
            new CShpShapeFileImpl(COruUString(dir.c_str()), COruUString(f.name), nullptr,
                                  COruUString(), COruUString(f.codePage), 0, 0));
        if (fc->open() != 0)
            GTEST_SKIP() << "shared data not present: " << dir << "/" << f.name;
        TOruRef<COruQueryImpl> query(
            new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
        // The same features with their values, every one held.
        TOruRef<ListFeatureClass> held(new ListFeatureClass());
        {
            TOruRef<IOruCursor> c(fc->search(query.get()));
            ASSERT_NE(c.get(), nullptr);
            while (c->hasMore()) {
                TOruRef<IOruRow> row(c->next());
                TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
                ASSERT_NE(feature.get(), nullptr);
                held->add(feature.get());
            }
        }
        {
            // The shapefile's cursor is one that defers its values.
            TOruRef<IOruCursor> c(fc->search(query.get()));
            TOruRef<IOruDeferredValues> deferred =
                oruQuery<IOruDeferredValues>(c.get(), ORU_IID_DEFERREDVALUES);
            ASSERT_NE(deferred.get(), nullptr) << f.name;
        }
        const struct {
            int trim, limit, begin;
        } runs[] = {{0, -1, 0}, {1, -1, 0}, {0, 3, 0}, {0, -1, 4}};
        for (const auto& r : runs) {
            const std::string want =
                runStream(held.get(), 1e-6, false, false, r.limit, r.begin, r.trim);
            const std::string got = runStream(fc.get(), 1e-6, false, false, r.limit, r.begin,
                                              r.trim, nullptr, nullptr, query.get());
            EXPECT_EQ(got, want) << f.name << " trim " << r.trim << " limit " << r.limit
                                 << " begin " << r.begin;
            ofsread::Stream s;
            std::string problem;
            EXPECT_TRUE(ofsread::decode(got, s, problem)) << f.name << ": " << problem;
            if (r.begin == 0) {
                EXPECT_GT(s.features.size(), 0u) << f.name;
            }
        }
    }
}
