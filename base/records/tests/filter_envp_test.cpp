// The search envelope of a stream's spatial filters: the rectangle chosen
// for each mix of filters, as data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sgshapeops.h"

#include "zeldata.h"
#include "zelerror.h"

namespace {

// One filter of a case, in plain values; the test loop turns it into a shape record and a filter
// that points at it.
struct Filt {
    LONG type;   // ZE_SHAPE_FILTER or ZE_ID_FILTER
    LONG entity; // 0 a nil shape
    LONG method;
    BOOL truth;
    // Low x, low y, high x, high y, with both ends inclusive; negative values are allowed.
    ZE_INT64 env[4];
};

// One call and its results. A failing code does not end the checks: no_rows and env are compared
// too, so an id filter beside an envelope filter expects -119 together with {0, 0, 9, 9}.
struct Case {
    const char* what;
    std::vector<Filt> filters;
    ZE_INT64 grid;
    int code;
    LONG no_rows;
    ZE_INT64 env[4];
};

// Used as {M, M, 0, 0}, lows above highs: the rectangle expected where no filter has set one.
const ZE_INT64 M = INT64_MAX;
const LONG kPoly = 8;

} // namespace

TEST(ZelFilterEnvelope, TheSearchRectangleOfEachMixOfFilters) {
    // Without a grid the smaller width plus height wins: 10 + 10 = 20 beats 5 + 50 = 55. With grid
    // 10 the cells touched are counted: {0, 0, 10, 10} reaches into 2 x 2 = 4 cells, {0, 0, 9, 29}
    // into 1 x 3 = 3, so the second wins. Containment and identity filters intersect instead,
    // taking the highest lows and the lowest highs; when these cross, as in {20, 20, 10, 10},
    // no_rows is 1 and the code is still 0.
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
        {"containment and identity below the false origin",
         {{1, kPoly, SM_SC, 1, {-30, -20, 10, -5}}, {1, kPoly, SM_IDENTICAL, 1, {-40, -9, -2, 4}}},
         0,
         0,
         0,
         {-30, -9, -2, -5}},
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
        // Sized once and not grown afterwards, because the filters keep pointers to these
        // elements.
        std::vector<_ZE_ShapeRecord> shapes(k.filters.size());
        std::vector<ZE_FILTER> filters(k.filters.size());
        for (size_t i = 0; i < k.filters.size(); ++i) {
            std::memset(&shapes[i], 0, sizeof shapes[i]);
            std::memset(&filters[i], 0, sizeof filters[i]);
            shapes[i].entity = static_cast<SHORT>(k.filters[i].entity);
            // The length is that of the record's envelope, so it must match the four values of the
            // case.
            std::memcpy(shapes[i].envelope, k.filters[i].env, sizeof shapes[i].envelope);
            filters[i].filter_type = k.filters[i].type;
            filters[i].shape = &shapes[i];
            filters[i].method = k.filters[i].method;
            filters[i].truth = k.filters[i].truth;
        }
        // No case expects -1, so a call that leaves no_rows unwritten fails, also where it returns
        // an error.
        LONG no_rows = -1;
        // Only the nil shape case expects this fill back; in the others the call has to replace
        // it.
        ZE_INT64 env[4] = {-1, -1, -1, -1};
        // With no filters the count is 0 and data() may be null, which must still give 0; the last
        // check of this test passes null with a count of 1 and is refused.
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

// Relation texts (method 16): only a pattern that makes the interiors or
// boundaries meet keeps its rows inside the filter's envelope; any other
// is searched over the whole layer, alone or beside other filters, by its
// compiled code or by its text.
TEST(ZelFilterEnvelope, ARelationTextBoundsTheSearchOnlyWhenTheShapesMustMeet) {
    // The characters at indexes 0, 1, 3 and 4 pair interiors and boundaries; a T or a digit at one
    // of them is enough to bound. F***T**** bounds by index 4 despite its leading F, while
    // FF*FF*212 has its digits only at 6 to 8 and does not.
    struct Pattern {
        const char* text;
        bool bounds;
    } patterns[] = {
        {"T********", true},
        {"*T*******", true},
        {"***T*****", true},
        {"****0****", true},
        {"2********", true},
        {"T*****FF*", true},
        {"T*F**FFF*", true},
        {"RELATE(\"*1*******\")", true},
        {"FF*FF****", false},
        {"F***F****", false},
        {"*********", false},
        {"F***T****", true},
        {"FF*FF*212", false},
        {"**T**T***", false},
        {"RELATE('FF*FF****')", false},
        {"T*Q", false},
    };
    // The two overlap without either holding the other, so box, other and their intersection are
    // three different answers. By width plus height box is the smaller, 20 against 65.
    const ZE_INT64 box[4] = {10, 10, 20, 20}, other[4] = {0, 0, 50, 15};
    // The whole layer, below the grid's origin too.
    const ZE_INT64 reach = 9007199254740991;
    const ZE_INT64 full[4] = {-reach, -reach, reach, reach};
    for (const Pattern& p : patterns) {
        for (bool byCode : {false, true}) {
            SCOPED_TRACE(std::string(p.text) + (byCode ? " compiled" : " text"));
            char* code = nullptr;
            if (byCode && SgCompareCompile(p.text, &code) != 0)
                continue; // not a pattern: asked by its text only
            // Must outlive the calls below, since the filter points into its buffer; the cast
            // there relies on WCHAR being 16 bits wide.
            std::u16string wide(p.text, p.text + std::strlen(p.text));
            _ZE_ShapeRecord shapes[3];
            ZE_FILTER f[3];
            std::memset(shapes, 0, sizeof shapes);
            std::memset(f, 0, sizeof f);
            for (int i = 0; i < 3; ++i) {
                shapes[i].entity = static_cast<SHORT>(kPoly);
                std::memcpy(shapes[i].envelope, i == 0 ? box : other, sizeof box);
                f[i].filter_type = ZE_SHAPE_FILTER;
                f[i].shape = &shapes[i];
                f[i].truth = TRUE;
                f[i].method = SM_ENVP;
            }
            // The checks below share this array and change it step by step, so their order
            // matters.
            f[0].method = SM_CBM;
            f[0].cbm_source = reinterpret_cast<WCHAR*>(wide.data());
            // Null in the text pass; in the compiled pass the text stays set beside the code.
            f[0].cbm_object_code = code;
            // Alone.
            LONG no_rows = -1;
            ZE_INT64 env[4] = {-1, -1, -1, -1};
            EXPECT_EQ(ZES_analyze_filters(1, f, 0, &no_rows, env), 0);
            // A pattern that bounds nothing, even the unreadable T*Q, still lets rows through and
            // is no error.
            EXPECT_EQ(no_rows, 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(env[i], p.bounds ? box[i] : full[i]) << i;
            // Beside a larger envelope filter: the smaller bound, or that one.
            EXPECT_EQ(ZES_analyze_filters(2, f, 0, &no_rows, env), 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(env[i], p.bounds ? box[i] : other[i]) << i;
            // Among containment filters: joined only when it bounds.
            f[1].method = SM_SC;
            EXPECT_EQ(ZES_analyze_filters(2, f, 0, &no_rows, env), 0);
            // Highest lows 10 and 10, lowest highs min(20, 50) = 20 and min(20, 15) = 15.
            const ZE_INT64 joined[4] = {10, 10, 20, 15};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(env[i], p.bounds ? joined[i] : other[i]) << i;
            // Not true: it bounds nothing, whatever its pattern.
            f[0].truth = FALSE;
            // Back to an envelope filter, now the one true filter left, so its rectangle is
            // expected for every pattern.
            f[1].method = SM_ENVP;
            EXPECT_EQ(ZES_analyze_filters(2, f, 0, &no_rows, env), 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(env[i], other[i]) << i;
            // Freed after the last call that can read it through f[0]; in the text pass it is
            // null, which free ignores.
            std::free(code);
        }
    }
}
