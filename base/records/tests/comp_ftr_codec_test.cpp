// The decode of a stored feature's points whatever the shape's buffer holds
// past the body: no room at all, a little, plenty, and bytes there that
// would continue a value. Every buffer gives the points, Z values, measures
// and envelope the stored differences make, and every broken body is refused
// the same way with the same values left in the arrays.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "zelerror.h"
#include "zelshape.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Stored {
    const char* name;
    std::vector<ZE_INT64> xy, z, m; // the points' values (empty z, m: none)
    Bytes tail;                     // bytes written after the values
    LONG extra_points;              // points announced beyond those given
    bool good;
};

Bytes encode(ZE_INT64 v) {
    unsigned char b[16];
    return Bytes(b, ZES_encode_varINT64(v, b));
}

// The body of a feature: its values as differences, then the tail.
Bytes body(const Stored& c) {
    Bytes out;
    auto put = [&](const std::vector<ZE_INT64>& v, size_t stride) {
        for (size_t i = 0; i < v.size(); ++i)
            for (unsigned char b : encode(static_cast<ZE_INT64>(
                     static_cast<uint64_t>(v[i]) -
                     (i >= stride ? static_cast<uint64_t>(v[i - stride]) : 0))))
                out.push_back(b);
    };
    put(c.xy, 2);
    put(c.z, 1);
    put(c.m, 1);
    out.insert(out.end(), c.tail.begin(), c.tail.end());
    return out;
}

struct Decoded {
    int rc = 0;
    LONG n = 0;
    std::vector<ZE_INT64> xy, z, m, envelope;
};

// Decodes the body from a buffer with room bytes of fill past it; with a
// length (sized), by the decode that takes the header's length from its
// caller, that length less shorter past the real one.
Decoded decode(const Stored& c, const Bytes& b, size_t room, unsigned char fill, bool sized = false,
               LONG shorter = 0) {
    ZE_SHAPE s = nullptr;
    EXPECT_EQ(ZES_shape_create(nullptr, &s), 0);
    Decoded d;
    const size_t total = 8 + b.size();
    EXPECT_EQ(ZES_comp_feature_alloc_by_size(s, 0, static_cast<LONG>(total + room)), 0);
    std::memset(s->comp, fill, total + room);
    std::memset(s->comp, 0, 8);
    ZES_encode_varLONG(static_cast<LONG>(b.size()), s->comp);
    s->comp[5] = static_cast<unsigned char>((c.z.empty() ? 0 : 1) | (c.m.empty() ? 0 : 2));
    std::memcpy(s->comp + 8, b.data(), b.size());
    s->comp_size = static_cast<LONG>(total + room);
    s->entity = ZE_LINE_SHAPE;
    s->numofpts = static_cast<LONG>(c.xy.size() / 2) + c.extra_points;
    d.rc = sized ? ZES_feature_uncompress_mixed_sized(0, s, static_cast<LONG>(total) - shorter,
                                                      nullptr, nullptr)
                 : ZES_feature_uncompress(0, s, nullptr);
    d.n = s->numofpts;
    const size_t n = static_cast<size_t>(s->numofpts);
    if (s->pts != nullptr)
        d.xy.assign(s->pts, s->pts + 2 * n);
    if (s->z != nullptr)
        d.z.assign(s->z, s->z + n);
    if (s->m != nullptr)
        d.m.assign(s->m, s->m + n);
    if (d.rc == 0)
        d.envelope.assign(s->envelope, s->envelope + 4);
    ZES_shape_free(s);
    return d;
}

ZE_INT64 big(int bits) {
    return (ZE_INT64(1) << bits) - 1;
}

} // namespace

TEST(ZelFeatureDecode, EveryBufferGivesTheStoredPointsWhateverLiesPastTheBody) {
    const ZE_INT64 far = ZE_INT64(289) * 1000000;
    const std::vector<Stored> cases = {
        {"one point", {far, far + 157}, {}, {}, {}, 0, true},
        {"short differences",
         {far, far, far + 1, far - 1, far + 70, far - 90, far + 8000, far - 8200, far, far},
         {},
         {},
         {},
         0,
         true},
        {"every length",
         {0, big(6), -big(13), big(20), -big(27), big(34), -big(41), big(48), -big(55), big(62),
          INT64_MAX, INT64_MIN, 5, -5},
         {},
         {},
         {},
         0,
         true},
        {"Z values and measures",
         {10, 20, 30, 40, 50, 60},
         {7, -big(20), 900},
         {-1, big(30), 3},
         {},
         0,
         true},
        {"measures alone", {1, 2, 3, 4}, {}, {big(13), 0}, {}, 0, true},
        {"bytes after the values", {far, far, far + 3, far - 3}, {}, {}, {0x81, 0x81}, 0, true},
        {"no points", {}, {}, {}, {}, 0, true},
        // The last value's bytes continue past the body's end.
        {"a last value cut off", {far, far, far + 3}, {}, {}, {0x81}, 1, false},
        {"a long last value cut off", {far, far, far + 3}, {}, {}, {0xc1, 0xff, 0xff}, 1, false},
        {"a measure cut off", {1, 2, 3, 4}, {}, {5}, {0x93}, 0, false},
        // Eleven bytes, and a positive magnitude of 2^63.
        {"a value too long",
         {far, far},
         {},
         {},
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x05},
         1,
         false},
        {"a value too large",
         {far, far},
         {},
         {},
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02, 0x05},
         1,
         false},
        {"more points than stored", {far, far, far + 3, far - 3}, {}, {}, {}, 1, false},
    };
    for (const Stored& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes b = body(c);
        // No room past the body: the careful reader, the reference for the
        // values a broken body leaves.
        const Decoded careful = decode(c, b, 0, 0);
        if (c.good) {
            ASSERT_EQ(careful.rc, 0);
            EXPECT_EQ(careful.xy, c.xy);
            EXPECT_EQ(careful.z, c.z);
            EXPECT_EQ(careful.m, c.m);
        } else {
            EXPECT_EQ(careful.rc, ZE_BAD_COMPRESSED_FEATURE);
        }
        for (size_t room : {size_t(1), size_t(19), size_t(20), size_t(21), size_t(64)})
            for (unsigned char fill : {0x00, 0x05, 0x80, 0xff}) {
                SCOPED_TRACE("room " + std::to_string(room) + ", fill " + std::to_string(fill));
                const Decoded d = decode(c, b, room, fill);
                EXPECT_EQ(d.rc, careful.rc);
                EXPECT_EQ(d.n, careful.n);
                EXPECT_EQ(d.xy, careful.xy);
                EXPECT_EQ(d.z, careful.z);
                EXPECT_EQ(d.m, careful.m);
                EXPECT_EQ(d.envelope, careful.envelope);
            }
        // The header's length given by the caller reads the same; a length
        // past what the buffer holds or short of a header is refused.
        for (size_t room : {size_t(0), size_t(64)}) {
            SCOPED_TRACE("sized, room " + std::to_string(room));
            const Decoded d = decode(c, b, room, 0xff, true);
            EXPECT_EQ(d.rc, careful.rc);
            EXPECT_EQ(d.xy, careful.xy);
            EXPECT_EQ(d.z, careful.z);
            EXPECT_EQ(d.m, careful.m);
            EXPECT_EQ(d.envelope, careful.envelope);
            const LONG past = -static_cast<LONG>(room) - 1;
            const LONG total = static_cast<LONG>(8 + b.size());
            for (LONG shorter : {past, total - 7, total + 1})
                EXPECT_EQ(decode(c, b, room, 0xff, true, shorter).rc, ZE_BAD_COMPRESSED_FEATURE)
                    << shorter;
        }
    }
}
