// The search envelope of a stream's spatial filters: the rectangle chosen
// for each mix of filters, as data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "zeldata.h"
#include "zelerror.h"

namespace {

struct Filt {
    LONG type;   // ZE_SHAPE_FILTER or ZE_ID_FILTER
    LONG entity; // 0 a nil shape
    LONG method;
    BOOL truth;
    ZE_INT64 env[4];
};

struct Case {
    const char* what;
    std::vector<Filt> filters;
    ZE_INT64 grid;
    int code;
    LONG no_rows;
    ZE_INT64 env[4];
};

const ZE_INT64 M = INT64_MAX;
const LONG kPoly = 8;

} // namespace

TEST(ZelFilterEnvelope, TheSearchRectangleOfEachMixOfFilters) {
    const Case cases[] = {
        {"no filters", {}, 0, 0, 0, {M, M, 0, 0}},
        {"smallest sum without a grid",
         {{1, kPoly, SM_ENVP, 1, {0, 0, 10, 10}}, {1, kPoly, SM_ENVP, 1, {0, 0, 5, 50}}},
         0,
         0,
         0,
         {0, 0, 10, 10}},
        {"the later one smaller",
         {{1, kPoly, SM_ENVP, 1, {0, 0, 5, 50}}, {1, kPoly, SM_ENVP, 1, {0, 0, 10, 10}}},
         0,
         0,
         0,
         {0, 0, 10, 10}},
        {"fewest cells of grid 10",
         {{1, kPoly, SM_ENVP, 1, {0, 0, 4, 49}}, {1, kPoly, SM_ENVP, 1, {0, 0, 9, 9}}},
         10,
         0,
         0,
         {0, 0, 9, 9}},
        {"an inclusive maximum counts its cell",
         {{1, kPoly, SM_ENVP, 1, {0, 0, 10, 10}}, {1, kPoly, SM_ENVP, 1, {0, 0, 9, 29}}},
         10,
         0,
         0,
         {0, 0, 9, 29}},
        {"equal counts keep the earlier",
         {{1, kPoly, SM_ENVP, 1, {0, 0, 9, 9}}, {1, kPoly, SM_ENVP, 1, {1, 1, 8, 8}}},
         10,
         0,
         0,
         {0, 0, 9, 9}},
        {"a false filter is not searched",
         {{1, kPoly, SM_ENVP, 0, {0, 0, 1, 1}}, {1, kPoly, SM_ENVP, 1, {0, 0, 9, 9}}},
         0,
         0,
         0,
         {0, 0, 9, 9}},
        {"containment filters that do not overlap",
         {{1, kPoly, SM_SC, 1, {0, 0, 10, 10}}, {1, kPoly, SM_SC, 1, {20, 20, 30, 30}}},
         0,
         0,
         1,
         {20, 20, 10, 10}},
        {"containment and envelope filters intersect",
         {{1, kPoly, SM_ENVP, 1, {0, 0, 10, 10}}, {1, kPoly, SM_SC, 1, {5, -5, 30, 8}}},
         0,
         0,
         0,
         {5, 0, 10, 8}},
        {"identity of a filter alone",
         {{1, kPoly, SM_IDENTICAL, 1, {3, 4, 5, 6}}},
         0,
         0,
         0,
         {3, 4, 5, 6}},
        {"all false", {{1, kPoly, SM_ENVP, 0, {0, 0, 1, 1}}}, 0, -127, 0, {M, M, 0, 0}},
        {"a nil shape allows no row",
         {{1, kPoly, SM_ENVP, 1, {0, 0, 9, 9}}, {1, 0, SM_ENVP, 1, {0, 0, 0, 0}}},
         0,
         0,
         1,
         {-1, -1, -1, -1}},
        {"an id filter does not bound a search",
         {{2, kPoly, SM_ENVP, 1, {0, 0, 1, 1}}, {1, kPoly, SM_ENVP, 1, {0, 0, 9, 9}}},
         0,
         -119,
         0,
         {0, 0, 9, 9}},
        {"an id filter among containment filters",
         {{1, kPoly, SM_SC, 1, {0, 0, 9, 9}}, {2, kPoly, SM_ENVP, 1, {0, 0, 1, 1}}},
         0,
         -119,
         0,
         {M, M, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<_ZE_ShapeRecord> shapes(k.filters.size());
        std::vector<ZE_FILTER> filters(k.filters.size());
        for (size_t i = 0; i < k.filters.size(); ++i) {
            std::memset(&shapes[i], 0, sizeof shapes[i]);
            std::memset(&filters[i], 0, sizeof filters[i]);
            shapes[i].entity = static_cast<SHORT>(k.filters[i].entity);
            std::memcpy(shapes[i].envelope, k.filters[i].env, sizeof shapes[i].envelope);
            filters[i].filter_type = k.filters[i].type;
            filters[i].shape = &shapes[i];
            filters[i].method = k.filters[i].method;
            filters[i].truth = k.filters[i].truth;
        }
        LONG no_rows = -1;
        ZE_INT64 env[4] = {-1, -1, -1, -1};
        EXPECT_EQ(ZES_analyze_filters(static_cast<LONG>(filters.size()), filters.data(), k.grid,
                                      &no_rows, env),
                  k.code);
        EXPECT_EQ(no_rows, k.no_rows);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(env[i], k.env[i]) << i;
    }
    LONG no_rows = 0;
    ZE_INT64 env[4];
    EXPECT_EQ(ZES_analyze_filters(1, nullptr, 0, &no_rows, env), ZE_INVALID_POINTER);
}
