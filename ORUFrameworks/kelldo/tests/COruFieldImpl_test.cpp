/*
 * Checks how a field stores size and precision, which constructor the argument types select, and
 * what clone, assignment and interface queries give back.
 */
#include <gtest/gtest.h>

#include "COruFieldImpl.h"

namespace {

struct WidthCase {
    long size;
    short precision;
    uint32_t expectedSize;
    uint8_t expectedPrecision;
};

// The wide form keeps the width whole (70000 is a real text column width,
// not 4464) and holds the precision to what a byte can say.
TEST(FieldTest, WideFormKeepsWidthAndHoldsPrecision) {
    // Negative values become 0 and values above the range stop at its top: 4294967296 gives
    // 4294967295, and precision 300 gives 255. The pair 65535 and 65536 stands on either side of
    // the 16-bit limit, where a narrower store would wrap to 0. The largest values need a 64-bit
    // long.
    const WidthCase cases[] = {
        {300L, 300, 300u, 255u},
        {70000L, 2, 70000u, 2u},
        {65535L, 0, 65535u, 0u},
        {65536L, 0, 65536u, 0u},
        {-5L, -3, 0u, 0u},
        {4294967295L, 255, 4294967295u, 255u},
        {4294967296L, 1, 4294967295u, 1u},
    };
    for (const WidthCase& c : cases) {
        COruFieldImpl f(COruUString("F"), c.size, c.precision, IOruField::TYPE_TEXT);
        EXPECT_EQ(f.getSize(), c.expectedSize) << c.size;
        EXPECT_EQ(f.getWidth(), c.expectedSize) << c.size;
        EXPECT_EQ(f.getPrecision(), c.expectedPrecision) << c.precision;
    }
}

TEST(FieldTest, PlainIntArgumentsTakeTheWideForm) {
    // The arguments are ints, so the call must not end in the form taking unsigned char: 100000
    // would arrive there as 160.
    COruFieldImpl f(COruUString("F"), 100000, 3, IOruField::TYPE_DOUBLE);
    EXPECT_EQ(f.getSize(), 100000u);
    EXPECT_EQ(f.getPrecision(), 3u);
    COruFieldImpl g(COruUString("G"), static_cast<unsigned char>(10), static_cast<unsigned char>(2),
                    IOruField::TYPE_INTEGER, COruUString("Alias"));
    EXPECT_EQ(g.getSize(), 10u);
    EXPECT_EQ(g.getAlias(), COruUString("Alias"));
}

TEST(FieldTest, CloneAndAssignmentCopyAllFiveValues) {
    COruFieldImpl f(COruUString("Area"), static_cast<unsigned char>(12),
                    static_cast<unsigned char>(3), IOruField::TYPE_DOUBLE, COruUString("Fläche"));
    TOruRef<IOruField> c(dynamic_cast<IOruField*>(f.clone()));
    ASSERT_NE(c.get(), nullptr);
    EXPECT_NE(c.get(), &f);
    EXPECT_EQ(c->getName(), f.getName());
    EXPECT_EQ(c->getSize(), 12u);
    EXPECT_EQ(c->getPrecision(), 3u);
    EXPECT_EQ(c->getType(), IOruField::TYPE_DOUBLE);
    EXPECT_EQ(c->getAlias(), f.getAlias());
    c.reset();

    // The count is raised to 2 before the assignment, so that it differs from the 1 of a fresh
    // object and a copied count would show.
    COruFieldImpl* g = new COruFieldImpl(COruUString("X"), 1L, 0, IOruField::TYPE_INTEGER);
    g->addRef();
    *g = f;
    EXPECT_EQ(g->getName(), COruUString("Area"));
    EXPECT_EQ(g->getAlias(), f.getAlias());
    EXPECT_EQ(g->getRefCount(), 2); // the count is never copied
    // These match the reference from new and the addRef; g must not be used after the second.
    g->release();
    g->release();
}

TEST(FieldTest, AnswersFieldAndObjectIds) {
    TOruRef<COruFieldImpl> f(new COruFieldImpl(COruUString("F"), 1L, 0, IOruField::TYPE_INTEGER));
    for (long id : {13L, 24L}) {
        TOruRef<IOruObject> o(f->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    EXPECT_EQ(f->queryInterface(14), nullptr);
}

} // namespace
