// Well-known-binary features: every kind (with Z and measures) turned from
// the compressed feature into WKB byte for byte as the shape library writes
// it, and back; the buffer reused as it only grows; truncated and hostile
// WKB refused without reading past it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbfeat_wkb.h"
#include "shapegeom.h"
#include "zellayer.h"
#include "zelshape.h"

namespace {

// Builds shapes with the shape library, turns them into features and checks db_feature_to_wkb and
// db_comp_feature_from_wkb against the WKB the library itself writes. The first test takes each
// sample through a compressed feature to WKB, back into a new feature and to WKB again, then feeds
// in shortened copies. The second watches one output buffer across a large and a small feature,
// then corrupts the counts inside a polygon. In both, buffer, capacity and size belong to the
// caller and carry over from call to call, and the buffer is released with std::free.
struct Geometry {
    const char* name;
    int kind; // 1 point(s), 2 line, 3 polygon
    std::vector<SG_POINT> pts;
    // Index in pts where each part starts: {0, 5} with ten points means points 0-4 and 5-9.
    std::vector<int32_t> parts;
    bool z, m;
};

// The order matters: the second test picks entries 0 (the point) and 4 (the polygon with a hole)
// by position.
std::vector<Geometry> geometries() {
    return {
        {"point", 1, {{10, 20}}, {0}, false, false},
        {"multipoint zm", 1, {{10, 20}, {11, 21}, {15, 17}}, {0}, true, true},
        {"line", 2, {{0, 0}, {5, 5}, {10, 0}}, {0}, false, false},
        {"multiline m", 2, {{0, 0}, {5, 5}, {20, 20}, {25, 30}}, {0, 2}, false, true},
        {"polygon with hole z",
         3,
         {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}},
         {0, 5},
         true,
         false},
        {"two polygons",
         3,
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {5, 5}, {5, 6}, {6, 6}, {6, 5}, {5, 5}},
         {0, 5},
         false,
         false},
    };
}

int generate(const Geometry& g, SG_SHAPE s) {
    std::vector<double> z(g.pts.size()), m(g.pts.size());
    for (size_t i = 0; i < z.size(); ++i) {
        // Z and measure differ at every point, so swapped or shifted ordinates change the bytes:
        // point 2 gets z 102 and m 14.
        z[i] = 100 + double(i);
        m[i] = 7 * double(i);
    }
    // A null array stands for a dimension the geometry lacks, though both vectors are filled
    // regardless.
    const double* zp = g.z ? z.data() : nullptr;
    const double* mp = g.m ? m.data() : nullptr;
    const int32_t n = static_cast<int32_t>(g.pts.size());
    const int32_t p = static_cast<int32_t>(g.parts.size());
    switch (g.kind) {
    case 1:
        return SgShapeGeneratePoint(n, g.pts.data(), zp, mp, s);
    case 2:
        return SgShapeGenerateLine(n, p, g.parts.data(), g.pts.data(), zp, mp, s);
    default:
        return SgShapeGeneratePolygon(n, p, g.parts.data(), g.pts.data(), zp, mp, s);
    }
}

std::vector<unsigned char> libraryWkb(SG_SHAPE s) {
    int32_t size = 0;
    // EXPECT is used because gtest's ASSERT macros cannot return from a function with a result;
    // size starts at 0, so it is defined even if this call fails.
    EXPECT_EQ(SgShapeGetWkbSize(s, &size), 0);
    std::vector<unsigned char> out(static_cast<size_t>(size));
    EXPECT_EQ(SgShapeToWkb(s, size, &size, out.data()), 0);
    out.resize(static_cast<size_t>(size));
    return out;
}

} // namespace

TEST(WellKnownBinaryFeature, EveryKindRoundTripsThroughTheCompressedFeature) {
    _ZE_LayerRecord layer{};
    ASSERT_EQ(SgCoordRefCreate(&layer.coordref), 0);
    ASSERT_EQ(SgCoordRefSetXY(layer.coordref, -100, -100, 1000), 0);
    ASSERT_EQ(SgCoordRefSetZ(layer.coordref, -1000, 100), 0);
    ASSERT_EQ(SgCoordRefSetM(layer.coordref, -1000, 100), 0);
    // The layer admits Z and measures for all samples, while three of the six have neither; their
    // WKB must still match the library's.
    layer.eflags = 0x2000000 | ZE_EFLAG_3D | ZE_EFLAG_MEASURES;
    unsigned char* buffer = nullptr;
    int32_t capacity = 0, size = 0;
    EXPECT_EQ(db_feature_to_wkb(nullptr, layer.coordref, nullptr, &capacity, &size), -65);

    for (const Geometry& g : geometries()) {
        SG_SHAPE sg = nullptr;
        ASSERT_EQ(SgShapeCreate(layer.coordref, &sg), 0);
        ASSERT_EQ(generate(g, sg), 0) << g.name;
        const std::vector<unsigned char> want = libraryWkb(sg);

        // A compressed feature of the shape, as a stream holds it.
        ZE_SHAPE f = nullptr;
        ASSERT_EQ(ZES_shape_create(layer.coordref, &f), 0);
        ASSERT_EQ(ZES_shape_from_sg(sg, f), 0);
        // Room for the compressed form has to exist before ZES_feature_compress fills it.
        ASSERT_EQ(ZES_comp_feature_alloc(f, f->numofpts, layer.eflags, 0), 0);
        ASSERT_EQ(ZES_feature_compress(f, layer.eflags), 0);

        ASSERT_EQ(db_feature_to_wkb(f, layer.coordref, &buffer, &capacity, &size), 0) << g.name;
        // Only the first size bytes count, since the buffer may be larger after an earlier
        // geometry.
        EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + size), want) << g.name;
        EXPECT_GE(capacity, size);

        // Back into a new feature: the same WKB again, from its compressed form.
        ZE_SHAPE back = nullptr;
        ASSERT_EQ(ZES_shape_create(layer.coordref, &back), 0);
        ASSERT_EQ(
            db_comp_feature_from_wkb(want.data(), static_cast<int32_t>(want.size()), &layer, back),
            0)
            << g.name;
        EXPECT_EQ(back->numofpts, f->numofpts) << g.name;
        ASSERT_EQ(db_feature_to_wkb(back, layer.coordref, &buffer, &capacity, &size), 0);
        EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + size), want) << g.name;

        // Every truncation is refused, reading within what it was given.
        for (size_t cut = 0; cut < want.size(); ++cut) {
            // The copy is exactly cut bytes long, so a read past the end leaves the vector instead
            // of landing in the rest of want. Cut 0 passes an empty vector.
            std::vector<unsigned char> t(want.begin(), want.begin() + static_cast<long>(cut));
            EXPECT_NE(
                db_comp_feature_from_wkb(t.data(), static_cast<int32_t>(t.size()), &layer, back), 0)
                << g.name << " cut " << cut;
        }
        ZES_shape_free(back);
        ZES_shape_free(f);
        SgShapeFree(sg);
    }
    std::free(buffer);
    SgCoordRefFree(layer.coordref);
}

TEST(WellKnownBinaryFeature, BufferGrowsOnlyAndHostileCountsAreRefused) {
    _ZE_LayerRecord layer{};
    ASSERT_EQ(SgCoordRefCreate(&layer.coordref), 0);
    ASSERT_EQ(SgCoordRefSetXY(layer.coordref, -100, -100, 1000), 0);
    layer.eflags = 0x2000000;
    std::vector<Geometry> gs = geometries();
    // Returns a feature the caller must free. It is not compressed here, so this test also covers
    // conversion straight from ZES_shape_from_sg.
    auto featureOf = [&](const Geometry& g) {
        SG_SHAPE sg = nullptr;
        SgShapeCreate(layer.coordref, &sg);
        Geometry flat = g;
        // The layer of this test has no Z or measure setup, so the samples are flattened to match.
        flat.z = flat.m = false;
        EXPECT_EQ(generate(flat, sg), 0);
        ZE_SHAPE f = nullptr;
        ZES_shape_create(layer.coordref, &f);
        EXPECT_EQ(ZES_shape_from_sg(sg, f), 0);
        SgShapeFree(sg);
        return f;
    };
    ZE_SHAPE big = featureOf(gs[4]), small = featureOf(gs[0]);
    unsigned char* buffer = nullptr;
    int32_t capacity = 0, size = 0;
    ASSERT_EQ(db_feature_to_wkb(big, layer.coordref, &buffer, &capacity, &size), 0);
    // For the flattened polygon that is 177 bytes: 9 for byte order, type and ring count, then two
    // rings of 4 + 5 * 16.
    EXPECT_EQ(capacity, size); // allocated exactly
    unsigned char* first = buffer;
    const int32_t grown = capacity;
    ASSERT_EQ(db_feature_to_wkb(small, layer.coordref, &buffer, &capacity, &size), 0);
    EXPECT_EQ(buffer, first); // reused
    EXPECT_EQ(capacity, grown);
    // One byte of order, four of type and two 8-byte doubles.
    EXPECT_EQ(size, 21); // a 2D point
    std::vector<unsigned char> line(buffer, buffer + size);

    // A polygon's ring count and point count made hostile.
    ASSERT_EQ(db_feature_to_wkb(big, layer.coordref, &buffer, &capacity, &size), 0);
    std::vector<unsigned char> wkb(buffer, buffer + size);
    // Offset 5 is the ring count, after byte order and type; offset 9 is the first ring's point
    // count.
    for (size_t at : {5u, 9u}) {
        // As signed 32-bit numbers the first is the largest and the second is -1. The third, as a
        // point count times 16 bytes, is 2^32, which wraps to 0 in 32-bit arithmetic and could
        // slip past a length check.
        for (uint32_t hostile : {0x7fffffffu, 0xffffffffu, 0x10000000u}) {
            // Starting from the intact bytes each time leaves just one count wrong per attempt.
            std::vector<unsigned char> h = wkb;
            std::memcpy(&h[at], &hostile, 4); // the library writes the machine's order here
            EXPECT_NE(
                db_comp_feature_from_wkb(h.data(), static_cast<int32_t>(h.size()), &layer, small),
                0)
                << at << " " << hostile;
        }
    }
    // An empty input has its own code, distinct from the -65 for a null layer or shape below.
    EXPECT_EQ(db_comp_feature_from_wkb(wkb.data(), 0, &layer, small), -202);
    EXPECT_EQ(db_comp_feature_from_wkb(wkb.data(), 5, nullptr, small), -65);
    EXPECT_EQ(db_comp_feature_from_wkb(wkb.data(), 5, &layer, nullptr), -65);
    std::free(buffer);
    ZES_shape_free(big);
    ZES_shape_free(small);
    SgCoordRefFree(layer.coordref);
}
