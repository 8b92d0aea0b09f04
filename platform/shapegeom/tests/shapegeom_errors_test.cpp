/*
 * Checks SgErrorCodeName from two sides: fixed number and name pairs, including codes that must
 * give "UNKNOWN", then a walk over the whole range for gaps and repeated names.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shapegeom.h"

TEST(SgErrorCodeName, NamesTheCodesCallersLog) {
    // Plain numbers pin the values themselves, so renumbering a constant fails here. -1999 and
    // -2052 lie one step outside the range; INT32_MIN cannot be negated in int32_t.
    struct Case {
        int32_t code;
        const char* name;
    } cases[] = {
        {SG_SUCCESS, "SUCCESS"},
        {-2000, "FAILURE"},
        {-2001, "INVALID_SHAPE_OBJECT"},
        {-2012, "TOO_MANY_POINTS"},
        {-2018, "OUT_OF_MEMORY"},
        {-2027, "POLY_SHELLS_OVERLAP"},
        {-2035, "SELF_INTERSECTING"},
        {-2050, "INVALID_PRECISION"},
        {-2999, "NOT_IMPLEMENTED_YET"},
        {-2051, "NO_CLUSTER_TOLERANCE"},
        {-2052, "UNKNOWN"},
        {-1999, "UNKNOWN"},
        {-1, "UNKNOWN"},
        {1, "UNKNOWN"},
        {INT32_MIN, "UNKNOWN"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SgErrorCodeName(c.code), c.name) << c.code;
}

TEST(SgErrorCodeName, EveryCodeOfTheRangeHasItsOwnName) {
    std::set<std::string> seen;
    // Codes are negative and grow downwards, hence the decrement.
    for (int32_t code = SG_FAILURE; code >= SG_NO_CLUSTER_TOLERANCE; --code) {
        std::string name = SgErrorCodeName(code);
        EXPECT_NE(name, "UNKNOWN") << code;
        // insert() reports false for a name already seen, so two codes sharing one fail here.
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    // -2000 down to -2051, both included, makes 52; a code added at the end changes this count.
    EXPECT_EQ(seen.size(), 52u);
    // Spot checks that the header's constants follow the table's order.
    EXPECT_STREQ(SgErrorCodeName(SG_INVALID_PART_OFFSET), "INVALID_PART_OFFSET");
    EXPECT_STREQ(SgErrorCodeName(SG_COORD_OUT_OF_BOUNDS), "COORD_OUT_OF_BOUNDS");
    EXPECT_STREQ(SgErrorCodeName(SG_INVALID_NUM_PARTS), "INVALID_NUM_PARTS");
    EXPECT_STREQ(SgErrorCodeName(SG_NIL_SHAPE_NOT_ALLOWED), "NIL_SHAPE_NOT_ALLOWED");
}
