/*
 * Checks the walk over an array of spatial filters, in which a slot may be empty. The fixture's
 * build() numbers the geometries by slot, so a list of geometry values shows which filters came
 * out and in what order. walk() runs an enumerator to its end, which makes the position before and
 * after a call matter: the tests depend on count() and reset() putting it back at the first filter
 * and on clone() keeping it.
 */
#include <vector>

#include <gtest/gtest.h>

#include "COruSpatialFilterArrayImpl.h"
#include "COruSpatialFilterEnumImpl.h"
#include "COruSpatialFilterImpl.h"
#include "kelldotesthelp.h"

namespace {

// Filters over geometries numbered by their position; slots in `gaps` stay
// empty.
class FilterEnumTest : public ::testing::Test {
  protected:
    // slots is not passed to the array, which learns of an index through set() alone. With slots 3
    // and gaps {0, 1, 2} there is no set() call, so the result is the same as for slots 0.
    TOruRef<COruSpatialFilterArrayImpl> build(int slots, std::vector<int> gaps) {
        TOruRef<COruSpatialFilterArrayImpl> array(new COruSpatialFilterArrayImpl());
        for (int i = 0; i < slots; ++i) {
            bool gap = false;
            for (int g : gaps)
                gap = gap || g == i;
            if (gap)
                continue;
            TOruRef<FakeGeometry> geometry(new FakeGeometry(i));
            TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*geometry.get(), 1));
            // Both local references end with this pass of the loop, so the array has to keep the
            // filter alive, and the filter its geometry.
            array->set(i, f.get());
        }
        return array;
    }
    static double geometryValue(IOruSpatialFilter* f) {
        TOruRef<IOruGeometry> g(f->getGeometry());
        // The cast is unchecked: it holds because build() puts nothing but FakeGeometry into the
        // filters.
        double v = static_cast<FakeGeometry*>(g.get())->value;
        return v;
    }
    static std::vector<double> walk(IOruSpatialFilterEnum* e) {
        std::vector<double> out;
        // The loop stops at the first null, so an enumerator that returned null for a gap would
        // cut the list short there. f owns what next() returned and drops it when the next one is
        // taken.
        for (TOruRef<IOruSpatialFilter> f(e->next()); f; f.reset(e->next()))
            out.push_back(geometryValue(f.get()));
        return out;
    }
};

TEST_F(FilterEnumTest, YieldsInOrderThenNullAndResets) {
    TOruRef<COruSpatialFilterArrayImpl> array = build(3, {});
    TOruRef<COruSpatialFilterEnumImpl> e(new COruSpatialFilterEnumImpl(array.get()));
    // One reference is the test's, the other the enumerator's.
    EXPECT_EQ(array->getRefCount(), 2);
    EXPECT_EQ(walk(e.get()), (std::vector<double>{0, 1, 2}));
    // walk() has already met the closing null; a further call must give null again, not start
    // over.
    EXPECT_EQ(e->next(), nullptr);
    e->reset();
    TOruRef<IOruSpatialFilter> first(e->next());
    EXPECT_EQ(geometryValue(first.get()), 0);
}

// expected holds slot numbers, as build() gives the filter in slot i a geometry of value i: 4
// slots with gaps {1, 2} leave {0, 3}.
struct GapCase {
    int slots;
    std::vector<int> gaps;
    std::vector<double> expected;
};

// Empty slots are passed over: a filter behind a gap is still applied.
TEST_F(FilterEnumTest, GapsDoNotHideLaterFilters) {
    const GapCase cases[] = {
        {3, {0}, {1, 2}},   {4, {1, 2}, {0, 3}}, {5, {0, 1, 2, 3}, {4}},
        {3, {0, 1, 2}, {}}, {0, {}, {}},
    };
    for (const GapCase& c : cases) {
        TOruRef<COruSpatialFilterArrayImpl> array = build(c.slots, c.gaps);
        TOruRef<COruSpatialFilterEnumImpl> e(new COruSpatialFilterEnumImpl(array.get()));
        // Counting comes first on purpose: walk() on the same enumerator finds the full list only
        // if count() leaves it at the first filter.
        EXPECT_EQ(count(*e.get()), static_cast<int>(c.expected.size()));
        EXPECT_EQ(walk(e.get()), c.expected);
    }
}

TEST_F(FilterEnumTest, CountFromAdvancedPositionThenStandsAtFirst) {
    TOruRef<COruSpatialFilterArrayImpl> array = build(3, {});
    TOruRef<COruSpatialFilterEnumImpl> e(new COruSpatialFilterEnumImpl(array.get()));
    TOruRef<IOruSpatialFilter>(e->next()).reset(); // skip the first filter
    // Of three filters one is skipped, so 2 remain to be counted. The next call then yields value
    // 0, not 1: count() goes back to the very start, not to where it was called.
    EXPECT_EQ(count(*e.get()), 2);
    TOruRef<IOruSpatialFilter> f(e->next());
    EXPECT_EQ(geometryValue(f.get()), 0);
    f.reset();

    // The original has just handed out filter 0, so a clone at the same position has {1, 2} left.
    TOruRef<IOruSpatialFilterEnum> c(dynamic_cast<IOruSpatialFilterEnum*>(e->clone()));
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(walk(c.get()), (std::vector<double>{1, 2})); // same position
}

TEST_F(FilterEnumTest, NullArrayIsAnEmptyWalk) {
    TOruRef<COruSpatialFilterEnumImpl> e(new COruSpatialFilterEnumImpl(nullptr));
    EXPECT_EQ(e->next(), nullptr);
    EXPECT_EQ(count(*e.get()), 0);
}

} // namespace
