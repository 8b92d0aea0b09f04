/*
 * Compiles the address rules once for the suite, then runs sample addresses through them and
 * compares the resulting fields as one string. A missing, extra or reordered field therefore fails
 * the comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "QmStan.h"

// The United States address rules of the repository, compiled by the engine.
struct UsRules : ::testing::Test {
    // Static because the suite-level set-up and tear-down are static, and all tests share the one
    // compiled instance.
    static QmStandardizer* std_;
    static void SetUpTestSuite() {
        std_ = new QmStandardizer(qmRulesDir(), "us_addr.stn", "us_addr");
    }
    static void TearDownTestSuite() {
        delete std_;
        std_ = nullptr;
    }
};
QmStandardizer* UsRules::std_ = nullptr;

TEST_F(UsRules, Compile) {
    // The engine's printed messages are added to a failure, since the result code alone does not
    // say which rule was refused.
    ASSERT_EQ(std_->compileResult, 0) << std_->lib.printed;
    ASSERT_NE(std_->stan, nullptr);
}

TEST_F(UsRules, Addresses) {
    // Repeated here because this test can be run without Compile; it stops before any address is
    // run without compiled rules.
    ASSERT_NE(std_->stan, nullptr) << std_->lib.printed;
    // Fields come in a fixed order, not that of the input: "Main St 123" still gives HN first. A
    // direction word becomes the street name when no other name is left, as in "9 N West". St is a
    // street type after a name but SAINT before one. Unknown names such as MIAN stay as typed,
    // while the type Stret is corrected to ST. At a crossing, the second street goes to P2, S2 and
    // T2.
    struct {
        const char* address;
        const char* fields;
    } cases[] = {
        {"123 Main St", "HN=123 SN=MAIN ST=ST"},
        {"123 E Main Street", "HN=123 PD=E SN=MAIN ST=ST"},
        {"123 East Main St.", "HN=123 PD=E SN=MAIN ST=ST"},
        {"204 Main St W", "HN=204 SN=MAIN ST=ST SD=W"},
        {"15 1st Ave NE", "HN=15 SN=1ST ST=AVE SD=NE"},
        {"15 First Avenue Northeast", "HN=15 SN=1ST ST=AVE SD=NE"},
        {"123 1/2 Main St", "HN=123 HS=1/2 SN=MAIN ST=ST"},
        {"101-105 Main St", "HN=101 HR=105 SN=MAIN ST=ST"},
        {"12A Main St", "HN=12 HS=A SN=MAIN ST=ST"},
        {"123 Main St Apt 4", "HN=123 SN=MAIN ST=ST UT=APT UN=4"},
        {"Apt 4, 123 Main St", "HN=123 SN=MAIN ST=ST UT=APT UN=4"},
        {"123 Main St #7", "HN=123 SN=MAIN ST=ST UT=# UN=7"},
        {"123 Main St Suite # 210", "HN=123 SN=MAIN ST=ST UT=STE UN=210"},
        {"1200 US Hwy 89", "HN=1200 PT=US HWY SN=89"},
        {"300 Highway 360", "HN=300 PT=HWY SN=360"},
        {"2 E South St", "HN=2 PD=E SN=SOUTH ST=ST"},
        {"10 South St E", "HN=10 SN=SOUTH ST=ST SD=E"},
        {"252 SW South", "HN=252 PD=SW SN=SOUTH"},
        {"252 SW South St", "HN=252 PD=SW SN=SOUTH ST=ST"},
        {"9 N West", "HN=9 PD=N SN=WEST"},
        {"Main St & SW South", "SN=MAIN ST=ST P2=SW S2=SOUTH"},
        {"40 Smith River Rd", "HN=40 SN=SMITH RIVER ST=RD"},
        {"7 E Smith Crk", "HN=7 PD=E SN=SMITH CREEK"},
        {"0 1 Rd", "HN=0 SN=1 ST=RD"},
        {"0 71 Ranch Rd", "HN=0 SN=71 RANCH ST=RD"},
        {"Main St 123", "HN=123 SN=MAIN ST=ST"},
        {"Main St & 1st Ave", "SN=MAIN ST=ST S2=1ST T2=AVE"},
        {"N Central Ave and W Main St", "PD=N SN=CENTRAL ST=AVE P2=W S2=MAIN T2=ST"},
        {"123 Mian Stret", "HN=123 SN=MIAN ST=ST"},
        {"123 N. Main St., Apt. 4B", "HN=123 PD=N SN=MAIN ST=ST UT=APT UN=4B"},
        {"123 main street unit b", "HN=123 SN=MAIN ST=ST UT=UNIT UN=B"},
        {"456 W Hwy 12 E", "HN=456 PD=W PT=HWY SN=12 SD=E"},
        {"123 St Marys Rd", "HN=123 SN=SAINT MARYS ST=RD"},
        {"123 Saint Marys Rd", "HN=123 SN=SAINT MARYS ST=RD"},
        {"123 Avenue B", "HN=123 PT=AVE SN=B"},
        {"12 N Avenue C", "HN=12 PD=N PT=AVE SN=C"},
        {"Avenue B & Main St", "PT=AVE SN=B S2=MAIN T2=ST"},
        {"Main & Oak", "SN=MAIN S2=OAK"},
    };
    for (const auto& c : cases) {
        // Cleared for each address, so a failure shows only the messages of its own run.
        std_->lib.printed.clear();
        EXPECT_EQ(std_->run(c.address), 0) << c.address << "\n" << std_->lib.printed;
        EXPECT_EQ(std_->fields(), c.fields) << c.address << "\n" << std_->lib.printed;
    }
}
