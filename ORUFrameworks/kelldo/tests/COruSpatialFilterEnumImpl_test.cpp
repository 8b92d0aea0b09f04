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
    COruSpatialFilterArrayImpl* build(int slots, std::vector<int> gaps) {
        COruSpatialFilterArrayImpl* array = new COruSpatialFilterArrayImpl();
        for (int i = 0; i < slots; ++i) {
            bool gap = false;
            for (int g : gaps)
                gap = gap || g == i;
            if (gap)
                continue;
            FakeGeometry* geometry = new FakeGeometry(i);
            COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*geometry, 1);
            array->set(i, f);
            f->release();
            geometry->release();
        }
        return array;
    }
    static double geometryValue(IOruSpatialFilter* f) {
        IOruGeometry* g = f->getGeometry();
        double v = static_cast<FakeGeometry*>(g)->value;
        g->release();
        return v;
    }
    static std::vector<double> walk(IOruSpatialFilterEnum* e) {
        std::vector<double> out;
        while (IOruSpatialFilter* f = e->next()) {
            out.push_back(geometryValue(f));
            f->release();
        }
        return out;
    }
};

TEST_F(FilterEnumTest, YieldsInOrderThenNullAndResets) {
    COruSpatialFilterArrayImpl* array = build(3, {});
    COruSpatialFilterEnumImpl* e = new COruSpatialFilterEnumImpl(array);
    EXPECT_EQ(array->getRefCount(), 2);
    EXPECT_EQ(walk(e), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(e->next(), nullptr);
    e->reset();
    IOruSpatialFilter* first = e->next();
    EXPECT_EQ(geometryValue(first), 0);
    first->release();
    e->release();
    array->release();
}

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
        COruSpatialFilterArrayImpl* array = build(c.slots, c.gaps);
        COruSpatialFilterEnumImpl* e = new COruSpatialFilterEnumImpl(array);
        EXPECT_EQ(count(*e), static_cast<int>(c.expected.size()));
        EXPECT_EQ(walk(e), c.expected);
        e->release();
        array->release();
    }
}

TEST_F(FilterEnumTest, CountFromAdvancedPositionThenStandsAtFirst) {
    COruSpatialFilterArrayImpl* array = build(3, {});
    COruSpatialFilterEnumImpl* e = new COruSpatialFilterEnumImpl(array);
    e->next()->release();
    EXPECT_EQ(count(*e), 2);
    IOruSpatialFilter* f = e->next();
    EXPECT_EQ(geometryValue(f), 0);
    f->release();

    IOruSpatialFilterEnum* c = dynamic_cast<IOruSpatialFilterEnum*>(e->clone());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(walk(c), (std::vector<double>{1, 2})); // same position
    c->release();
    e->release();
    array->release();
}

TEST_F(FilterEnumTest, NullArrayIsAnEmptyWalk) {
    COruSpatialFilterEnumImpl* e = new COruSpatialFilterEnumImpl(nullptr);
    EXPECT_EQ(e->next(), nullptr);
    EXPECT_EQ(count(*e), 0);
    e->release();
}

} // namespace
