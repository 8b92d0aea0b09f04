// Shapefile buffers turned into the other byte order and back: every kind
// (with Z, measures, IDs and curves where it can carry them) against the
// same buffer written directly in the other order, every truncation and
// hostile counts refused without reading past the buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dbspatialtype_io.h"

namespace {

// Writes a buffer in the machine's order or in the other one.
struct Writer {
    bool other;
    std::vector<uint8_t> b;
    void bytes(const void* p, int n) {
        const uint8_t* s = static_cast<const uint8_t*>(p);
        const size_t at = b.size();
        b.insert(b.end(), s, s + n);
        if (other)
            std::reverse(b.begin() + static_cast<long>(at), b.end());
    }
    void i32(uint32_t v) { bytes(&v, 4); }
    void f64(double v) { bytes(&v, 8); }
};

struct Kind {
    uint32_t type; // type word with its flags
    int shape;     // 0 nil, 1 point, 2 multipoint, 3 multipart
    int32_t presence;
    bool curves;
};

// The buffer of one kind: n points in `parts` parts, two curves when asked.
std::vector<uint8_t> build(const Kind& k, bool other, uint32_t n = 5, uint32_t parts = 2) {
    Writer w{other, {}};
    w.i32(k.type);
    double v = 1.25;
    auto values = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            w.f64(v += 1.5);
    };
    auto ids = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            w.i32(1000 + i);
    };
    if (k.shape == 1) {
        values(2);
        if (k.presence & DB_SHPBUF_HAS_Z)
            values(1);
        if (k.presence & DB_SHPBUF_HAS_M)
            values(1);
        if (k.presence & DB_SHPBUF_HAS_IDS)
            ids(1);
    } else if (k.shape >= 2) {
        values(4);
        if (k.shape == 3) {
            w.i32(parts);
            w.i32(n);
            for (uint32_t p = 0; p < parts; ++p)
                w.i32(p * 2);
        } else {
            w.i32(n);
        }
        values(2 * n);
        if (k.presence & DB_SHPBUF_HAS_Z)
            values(n + 2);
        if (k.presence & DB_SHPBUF_HAS_M)
            values(n + 2);
        if (k.presence & DB_SHPBUF_HAS_IDS)
            ids(n);
        if (k.curves) {
            w.i32(2);
            for (uint32_t c = 0; c < 2; ++c) {
                w.i32(c * 2);
                w.i32(1);
                values(2);
                w.i32(0x08 | 0x80);
            }
        }
    }
    return w.b;
}

const uint32_t Z = 0x80000000u, M = 0x40000000u, C = 0x20000000u, I = 0x10000000u;
const int32_t HZ = DB_SHPBUF_HAS_Z, HM = DB_SHPBUF_HAS_M, HI = DB_SHPBUF_HAS_IDS;

const Kind kKinds[] = {
    {0, 0, 0, false},
    {1, 1, 0, false},
    {9, 1, HZ, false},
    {11, 1, HZ | HM, false},
    {21, 1, HM, false},
    {52 | Z | M | I, 1, HZ | HM | HI, false},
    {8, 2, 0, false},
    {20, 2, HZ, false},
    {18, 2, HZ | HM, false},
    {28, 2, HM, false},
    {53 | M | I, 2, HM | HI, false},
    {3, 3, 0, false},
    {10, 3, HZ, false},
    {13, 3, HZ | HM, false},
    {23, 3, HM, false},
    {50 | Z | C | I, 3, HZ | HI, true},
    {5, 3, 0, false},
    {19, 3, HZ, false},
    {15, 3, HZ | HM, false},
    {25, 3, HM, false},
    {51 | Z | M | C | I, 3, HZ | HM | HI, true},
    {31 | Z, 3, HZ, false},
    {32, 3, 0, false},
    {54 | M | C, 3, HM, true},
};

} // namespace

TEST(ShapefileBuffer, EveryKindTurnsToTheOtherByteOrderAndBack) {
    for (const Kind& k : kKinds) {
        bool curves = false;
        EXPECT_EQ(db_shpbuf_presence(k.type, &curves), k.presence) << k.type;
        EXPECT_EQ(curves, k.curves) << k.type;
        const std::vector<uint8_t> mine = build(k, false), theirs = build(k, true);
        std::vector<uint8_t> b = mine;
        ASSERT_EQ(SwapShapefileBuffer(b.data(), static_cast<int32_t>(b.size()), 0), 0) << k.type;
        EXPECT_EQ(b, theirs) << "to the other order: " << (k.type & 0xff);
        ASSERT_EQ(SwapShapefileBuffer(b.data(), static_cast<int32_t>(b.size()), 1), 0) << k.type;
        EXPECT_EQ(b, mine) << "back: " << (k.type & 0xff);

        // Every truncation of a shape with a body is refused, in both directions.
        if (k.shape == 0)
            continue;
        for (size_t cut = 0; cut < mine.size(); ++cut) {
            std::vector<uint8_t> t(mine.begin(), mine.begin() + static_cast<long>(cut));
            EXPECT_EQ(SwapShapefileBuffer(t.data(), static_cast<int32_t>(t.size()), 0), -202)
                << (k.type & 0xff) << " cut at " << cut;
            std::vector<uint8_t> f(theirs.begin(), theirs.begin() + static_cast<long>(cut));
            EXPECT_EQ(SwapShapefileBuffer(f.data(), static_cast<int32_t>(f.size()), 1), -202)
                << (k.type & 0xff) << " cut at " << cut;
        }
    }
}

TEST(ShapefileBuffer, HostileCountsAreRefusedWithinTheBuffer) {
    // Counts at the largest values a word holds, in a buffer of a few bytes.
    struct Case {
        Kind kind;
        size_t at; // offset of the count that is made hostile
    } cases[] = {
        {{8, 2, 0, false}, 36},        // multipoint n
        {{13, 3, HZ | HM, false}, 36}, // parts
        {{13, 3, HZ | HM, false}, 40}, // points
        {{50 | C, 3, 0, true}, 0},     // curve count (found below)
    };
    for (const Case& c : cases) {
        for (uint32_t hostile : {0x7fffffffu, 0xffffffffu, 0x20000000u}) {
            std::vector<uint8_t> b = build(c.kind, false, 3, 1);
            size_t at = c.at;
            if (c.kind.curves)
                at = b.size() - 4 - 2 * 28;
            std::memcpy(&b[at], &hostile, 4);
            // A copy on the heap of exactly its size: any read past it is caught.
            std::vector<uint8_t> exact(b);
            EXPECT_EQ(SwapShapefileBuffer(exact.data(), static_cast<int32_t>(exact.size()), 0),
                      -202)
                << c.kind.type << " " << hostile;
        }
    }
    EXPECT_EQ(SwapShapefileBuffer(nullptr, 10, 0), -202);
    uint8_t two[2] = {1, 0};
    EXPECT_EQ(SwapShapefileBuffer(two, 2, 0), -202);
}
