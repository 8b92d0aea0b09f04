// Vertical coordinate systems: by code, by text, copies and their units.
#include <gtest/gtest.h>

#include <string>

#include "projeng.h"

namespace {

struct VcsCase {
    int code;
    const char* nameStart;
    double metersPerUnit;
};

TEST(VertCs, ByCodeTextAndCopy) {
    const VcsCase cases[] = {
        {5703, "NAVD88", 1.0},             // heights in metres
        {6360, "NAVD88", 1200.0 / 3937.0}, // the same datum in US survey feet
        {5714, "MSL height", 1.0},
    };
    for (const VcsCase& c : cases) {
        SCOPED_TRACE(c.code);
        PE_VERTCS v = pe_factory_vertcs(c.code);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(pe_vertcs_p(v), 1);
        EXPECT_EQ(pe_coordsys_p(v), 0);
        EXPECT_EQ(pe_factory_code(v), c.code);
        char name[PE_NAME_LEN];
        EXPECT_EQ(std::string(pe_vertcs_name(v, name)).rfind(c.nameStart, 0), 0u) << name;
        EXPECT_NEAR(pe_vertcs_unit_factor(v), c.metersPerUnit, 1e-12);
        char text[PE_TEXT_LEN];
        ASSERT_GT(pe_vertcs_to_string(v, text), 0);
        PE_VERTCS back = pe_vertcs_from_string(text);
        ASSERT_NE(back, nullptr) << text;
        EXPECT_NEAR(pe_vertcs_unit_factor(back), c.metersPerUnit, 1e-12);
        PE_VERTCS copy = pe_vertcs_clone(v);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(pe_factory_code(copy), c.code);
        pe_vertcs_del(v);
        pe_vertcs_del(copy);
        pe_vertcs_del(back);
    }
}

TEST(VertCs, OtherObjectsAreNoVerticalSystems) {
    EXPECT_EQ(pe_factory_vertcs(4326), nullptr); // geographic
    EXPECT_EQ(pe_factory_vertcs(0), nullptr);
    EXPECT_EQ(pe_factory_vertcs(-5), nullptr);
    EXPECT_EQ(pe_vertcs_from_string("GEOGCS[broken"), nullptr);
    EXPECT_EQ(pe_vertcs_from_string(nullptr), nullptr);
    // Outside text nested past any real system is refused before it is read.
    std::string deep = "VERT_CS[\"x\",";
    for (int i = 0; i < 30000; ++i)
        deep += "A[";
    EXPECT_EQ(pe_vertcs_from_string(deep.c_str()), nullptr);
    PE_GEOGCS g = pe_factory_geogcs(4326);
    EXPECT_EQ(pe_vertcs_p(g), 0);
    EXPECT_EQ(pe_vertcs_clone(g), nullptr);
    char text[PE_TEXT_LEN];
    EXPECT_EQ(pe_vertcs_to_string(g, text), -1);
    pe_vertcs_del(g); // ignored: not a vertical system
    EXPECT_EQ(pe_geogcs_p(g), 1);
    pe_coordsys_del(g);
}

} // namespace
