/*
 * Checks the byte buffers that makeShapeBuffer builds from polyline, polygon and multipoint
 * objects against fixed offsets. The geometry tests build an object, convert it, require a return
 * of 0 and read single fields back through two small readers. The last test covers a null pointer
 * and an empty polyline, which give -1 and leave the buffer empty.
 */
#include "LabelShapeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruPt.h"

namespace {

// Copies the bytes instead of casting the pointer, because fields need not be aligned: the first
// double sits at offset 4. The caller must make sure that the buffer reaches at + 4.
int32_t i32(const std::vector<unsigned char>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
double f64(const std::vector<unsigned char>& b, size_t at) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

TEST(LabelShapeBuffer, PolylineOfTwoParts) {
    COruPt pts[5] = {{0, 0}, {10, 0}, {10, 10}, {20, 5}, {30, 5}};
    unsigned long parts[2] = {0, 3};
    TOruRef<COruPolylineImpl> line(new COruPolylineImpl(pts, 5, 2, parts, 0));
    std::vector<unsigned char> b;
    ASSERT_EQ(makeShapeBuffer(line.get(), b), 0);
    ASSERT_EQ(b.size(), 44u + 4 * 2 + 16 * 5);
    EXPECT_EQ(i32(b, 0), 3);
    EXPECT_DOUBLE_EQ(f64(b, 4), 0);   // xmin
    EXPECT_DOUBLE_EQ(f64(b, 28), 10); // ymax
    EXPECT_EQ(i32(b, 36), 2);
    EXPECT_EQ(i32(b, 40), 5);
    EXPECT_EQ(i32(b, 44), 0);
    EXPECT_EQ(i32(b, 48), 3);
    // The points start at 44 + 4 * 2 = 52, so 52 + 48 is the x of point 3, where the second part
    // begins.
    EXPECT_DOUBLE_EQ(f64(b, 52 + 16 * 3), 20);
    EXPECT_EQ(line->getRefCount(), 1); // every reference taken was given back
}

TEST(LabelShapeBuffer, PolygonAndMultipoint) {
    COruPt ring[5] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    unsigned long part = 0;
    TOruRef<COruPolygonImpl> area(new COruPolygonImpl(ring, 5, 1, &part, 0, nullptr, 0));
    std::vector<unsigned char> b;
    ASSERT_EQ(makeShapeBuffer(area.get(), b), 0);
    EXPECT_EQ(i32(b, 0), 5);
    EXPECT_EQ(i32(b, 36), 1);
    EXPECT_GE(i32(b, 40), 4);
    EXPECT_EQ(b.size(), 48u + 16 * static_cast<size_t>(i32(b, 40)));
    area.reset();

    COruPt mp[3] = {{5, 6}, {7, 8}, {9, 1}};
    TOruRef<COruMultiPointImpl> multi(new COruMultiPointImpl(mp, 3, 0));
    ASSERT_EQ(makeShapeBuffer(multi.get(), b), 0);
    EXPECT_EQ(i32(b, 0), 8);
    EXPECT_EQ(i32(b, 36), 3);
    // The buffer still held the longer polygon, so exactly 40 + 48 = 88 bytes shows that the old
    // content was replaced.
    EXPECT_EQ(b.size(), 40u + 16 * 3);
    EXPECT_DOUBLE_EQ(f64(b, 40), 5);
    EXPECT_DOUBLE_EQ(f64(b, 48), 6);
}

TEST(LabelShapeBuffer, EmptyOrMissingGeometry) {
    std::vector<unsigned char> b;
    EXPECT_EQ(makeShapeBuffer(nullptr, b), -1);
    TOruRef<COruPolylineImpl> empty(new COruPolylineImpl());
    EXPECT_EQ(makeShapeBuffer(empty.get(), b), -1);
    EXPECT_TRUE(b.empty());
}

} // namespace
