#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CZelColorMapImpl.h"
#include "OruTestText.h"

namespace {

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

Rgba colourOf(CZelColorMapImpl& map, double v) {
    unsigned char r, g, b, a;
    map.getColor(v, r, g, b, a);
    return {r, g, b, a};
}

COruUString label(const char* text) {
    return U(text);
}

} // namespace

TEST(CZelColorMapImpl, NewMapIsEmptyWithOtherOutOfRange) {
    TOruRef<CZelColorMapImpl> map(new CZelColorMapImpl());
    EXPECT_EQ(map->getLookupCount(), 0);
    unsigned char r = 1, g = 1, b = 1, a = 1;
    COruUString text;
    map->getOther(r, g, b, a, text);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(a, 255);
    EXPECT_EQ(S(text), "Out of range");
    EXPECT_EQ(map->canChange(), 1);
    EXPECT_FALSE(map->isChanged());
    double lo, hi;
    int kind;
    EXPECT_EQ(map->getLookup(0, lo, hi, r, g, b, a, kind, text), 0);
    // Left open by the contract: an empty map gives the other colour.
    EXPECT_EQ(colourOf(*map.get(), 3), (Rgba{0, 0, 0, 255}));
}

TEST(CZelColorMapImpl, RangeKindsDecideTheEnds) {
    struct Case {
        int kind;
        double value;
        bool inside;
    } cases[] = {
        {ORU_CMAP_BOTH, 10, true},     {ORU_CMAP_BOTH, 20, true},  {ORU_CMAP_UPPER, 10, false},
        {ORU_CMAP_UPPER, 20, true},    {ORU_CMAP_LOWER, 10, true}, {ORU_CMAP_LOWER, 20, false},
        {ORU_CMAP_NONE, 10, false},    {ORU_CMAP_NONE, 20, false}, {ORU_CMAP_NONE, 15, true},
        {ORU_CMAP_UPPER, 9.99, false},
    };
    for (const Case& c : cases) {
        CZelColorMapImpl map;
        COruUString l = label("r");
        ASSERT_EQ(map.addRange(10, 20, 9, 8, 7, 200, c.kind, l), 1);
        Rgba expected = c.inside ? Rgba{9, 8, 7, 200} : Rgba{0, 0, 0, 255};
        EXPECT_EQ(colourOf(map, c.value), expected) << "kind " << c.kind << " value " << c.value;
    }
}

TEST(CZelColorMapImpl, ExactInsideARangeIsRefusedAndBadKindBecomesLower) {
    CZelColorMapImpl map;
    COruUString l = label("x");
    EXPECT_EQ(map.addRange(0, 10, 1, 2, 3, 255, ORU_CMAP_BOTH, l), 1);
    EXPECT_TRUE(map.isChanged());
    EXPECT_EQ(map.addExact(5, 1, 1, 1, 255, l), 0);
    EXPECT_EQ(map.addExact(11, 1, 1, 1, 255, l), 1);
    EXPECT_EQ(map.addRange(20, 30, 1, 1, 1, 255, 7, l), 1);
    ASSERT_EQ(map.getLookupCount(), 3);
    double lo, hi;
    unsigned char r, g, b, a;
    int kind;
    COruUString text;
    ASSERT_EQ(map.getLookup(2, lo, hi, r, g, b, a, kind, text), 1);
    EXPECT_EQ(lo, 20);
    EXPECT_EQ(kind, ORU_CMAP_LOWER);
    ASSERT_EQ(map.getLookup(1, lo, hi, r, g, b, a, kind, text), 1);
    EXPECT_EQ(lo, 11);
    EXPECT_EQ(hi, 11);
    EXPECT_EQ(kind, ORU_CMAP_LOWER);
    EXPECT_EQ(map.getLookup(3, lo, hi, r, g, b, a, kind, text), 0);
    EXPECT_EQ(map.getLookup(-1, lo, hi, r, g, b, a, kind, text), 0);
}

TEST(CZelColorMapImpl, OrderAtEqualEnds) {
    // At an equal low, an included low comes first; at an equal high, an
    // excluded high comes first.
    CZelColorMapImpl map;
    COruUString l = label("");
    map.addRange(5, 9, 4, 0, 0, 255, ORU_CMAP_UPPER, l); // (5, 9]
    map.addRange(5, 9, 3, 0, 0, 255, ORU_CMAP_BOTH, l);  // [5, 9]
    map.addRange(5, 9, 2, 0, 0, 255, ORU_CMAP_LOWER, l); // [5, 9)
    map.addRange(1, 2, 1, 0, 0, 255, ORU_CMAP_LOWER, l);
    std::vector<int> reds;
    for (long i = 0; i < map.getLookupCount(); ++i) {
        double lo, hi;
        unsigned char r, g, b, a;
        int kind;
        COruUString text;
        ASSERT_EQ(map.getLookup(i, lo, hi, r, g, b, a, kind, text), 1);
        reds.push_back(r);
    }
    EXPECT_EQ(reds, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(map.getMinIndex(), 1);
    EXPECT_EQ(map.getMaxIndex(), 9);
}

TEST(CZelColorMapImpl, BisectionFindsEntriesAndGaps) {
    CZelColorMapImpl map;
    COruUString l = label("");
    // Exact values 0, 2, 4 ... 198 with red = value / 2, added out of order.
    for (int v = 198; v >= 0; v -= 2)
        ASSERT_EQ(map.addExact(v, static_cast<unsigned char>(v / 2), 0, 0, 255, l), 1);
    COruUString other = label("none");
    map.setOther(7, 7, 7, 7, other);
    for (int v = 0; v <= 198; v += 2)
        EXPECT_EQ(colourOf(map, v), (Rgba{v / 2, 0, 0, 255})) << v;
    for (double v : {1.0, 57.0, 197.0, -1.0, 199.0, 1e9})
        EXPECT_EQ(colourOf(map, v), (Rgba{7, 7, 7, 7})) << v;
    // A single entry gives its colour to a value neither below nor above it.
    CZelColorMapImpl one;
    one.addRange(0, 10, 5, 5, 5, 255, ORU_CMAP_BOTH, l);
    EXPECT_EQ(colourOf(one, 10), (Rgba{5, 5, 5, 255}));
    EXPECT_EQ(colourOf(one, 10.5), (Rgba{0, 0, 0, 255}));
}

TEST(CZelColorMapImpl, ValuesThatAreNotNumbersKeepTheSearchBounded) {
    CZelColorMapImpl map;
    COruUString l = label("");
    const double nan = std::nan("");
    for (int i = 0; i < 50; ++i) {
        map.addRange(i % 3 ? nan : double(i), nan, 1, 2, 3, 255, ORU_CMAP_BOTH, l);
        map.addRange(double(i), double(i + 1), 1, 2, 3, 255, ORU_CMAP_LOWER, l);
    }
    EXPECT_EQ(map.getLookupCount(), 100);
    colourOf(map, nan);
    colourOf(map, 25.5);
}

// A value that is not a number is in no class: exact values and ranges on
// both sides of it leave it the other colour.
TEST(CZelColorMapImpl, NotANumberTakesTheOtherColour) {
    CZelColorMapImpl map;
    COruUString l = label("");
    map.addExact(1, 10, 0, 0, 255, l);
    map.addExact(2, 20, 0, 0, 255, l);
    map.addRange(3, 9, 30, 0, 0, 255, ORU_CMAP_BOTH, l);
    map.setOther(0, 0, 99, 255, l);
    EXPECT_EQ(colourOf(map, std::nan("")), (Rgba{0, 0, 99, 255}));
    EXPECT_EQ(colourOf(map, 2), (Rgba{20, 0, 0, 255}));
}

TEST(CZelColorMapImpl, ClearKeepsTheChangedFlagAndResetsOther) {
    CZelColorMapImpl map;
    COruUString l = label("o");
    map.setOther(1, 2, 3, 4, l);
    EXPECT_TRUE(map.isChanged());
    map.clear();
    EXPECT_TRUE(map.isChanged());
    EXPECT_EQ(map.getLookupCount(), 0);
    unsigned char r, g, b, a;
    COruUString text;
    map.getOther(r, g, b, a, text);
    EXPECT_EQ((Rgba{r, g, b, a}), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(S(text), "Out of range");
}

TEST(CZelColorMapImpl, GrowsPastTheFirstCapacity) {
    CZelColorMapImpl map;
    COruUString l = label("");
    for (int v = 0; v < 1000; ++v)
        ASSERT_EQ(map.addExact(v, static_cast<unsigned char>(v), 0, 0, 255, l), 1);
    EXPECT_EQ(map.getLookupCount(), 1000);
    EXPECT_EQ(colourOf(map, 777), (Rgba{777 & 255, 0, 0, 255}));
}

TEST(CZelColorMapImpl, EngineColourMapsOfEachLayout) {
    // Three RGB entries of one byte: values 0, 1, 2 labelled in decimal.
    const unsigned char rgb[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    ZelColorMapInfo info;
    info.count = 3;
    info.data = rgb;
    info.length = sizeof rgb;
    CZelColorMapImpl map(&info);
    ASSERT_EQ(map.getLookupCount(), 3);
    for (long i = 0; i < 3; ++i) {
        double lo, hi;
        unsigned char r, g, b, a;
        int kind;
        COruUString text;
        ASSERT_EQ(map.getLookup(i, lo, hi, r, g, b, a, kind, text), 1);
        EXPECT_EQ(lo, double(i));
        EXPECT_EQ(hi, double(i));
        EXPECT_EQ(S(text), std::to_string(i));
        EXPECT_EQ((Rgba{r, g, b, a}), (Rgba{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255}));
    }
    EXPECT_FALSE(map.isChanged());

    // RGBA entries of two bytes: the first byte of each component.
    const unsigned char rgba16[] = {1, 9, 2, 9, 3, 9, 4, 9, 5, 9, 6, 9, 7, 9, 8, 9};
    info.count = 2;
    info.data = rgba16;
    info.length = sizeof rgba16;
    info.type = 2;
    info.dataType = 1;
    ASSERT_TRUE(map.setData(&info));
    EXPECT_EQ(colourOf(map, 0), (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(colourOf(map, 1), (Rgba{5, 6, 7, 8}));

    // A count that claims more entries than the bytes hold makes only those
    // the bytes hold.
    info.count = 1000000;
    ASSERT_TRUE(map.setData(&info));
    EXPECT_EQ(map.getLookupCount(), 2);
    ASSERT_TRUE(map.setData(nullptr));
    EXPECT_EQ(map.getLookupCount(), 0);
}
