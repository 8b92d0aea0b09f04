// The translations a thread keeps: a text prepared again takes the kept
// translation, placeholders are found by name in any case, a text that no
// rule translates is refused every time, and the count is bounded.

#include <string>

#include <gtest/gtest.h>

#include "KeptTranslations.h"
#include "OraStmtCore.h"

using namespace oradrv;

TEST(KeptTranslations, ATextTranslatesOnceAndIsKeptWithItsPlaceholders) {
    std::string why;
    const std::string sql = "SELECT a FROM kept_t WHERE b = :first AND c IN (:second, :first)";
    auto one = KeptTranslations::translate(sql, why);
    ASSERT_NE(one, nullptr) << why;
    EXPECT_EQ(KeptTranslations::translate(sql, why), one);
    EXPECT_EQ(one->tr.binds, (std::vector<std::string>{"FIRST", "SECOND"}));
    EXPECT_EQ(one->positions.at("FIRST"), 1u);
    EXPECT_EQ(one->positions.at("SECOND"), 2u);

    // Through a statement: names with or without the colon, in any case.
    struct Stmt final : StmtCore {
        Stmt() : StmtCore(false, std::string()) {}
        int run(const std::vector<std::vector<Param>>&, ExecMode, ResultSet&) override {
            return kSuccess;
        }
        int describeOnly(ResultSet&) override { return kSuccess; }
    } st;
    ASSERT_EQ(st.prepare(std::string_view(sql)), kSuccess);
    int32_t v = 1;
    BindSpec b;
    b.value = &v;
    b.size = 4;
    b.type = ext::INT;
    for (const char* name : {":first", "Second", ":FIRST"})
        EXPECT_EQ(st.bindByName(name, b), kSuccess) << name;
    EXPECT_EQ(st.bindByName(":third", b), kError);
    EXPECT_EQ(st.error().code, 1036);
}

TEST(KeptTranslations, AnUntranslatableTextIsRefusedEveryTimeAndNothingIsKept) {
    std::string why;
    const std::string bad = "SELECT a FROM t WHERE b = 'unterminated";
    for (int i = 0; i < 2; ++i) {
        why.clear();
        EXPECT_EQ(KeptTranslations::translate(bad, why), nullptr);
        EXPECT_FALSE(why.empty());
    }
}

TEST(KeptTranslations, PastTheCapacityTheLeastRecentlyUsedTextIsTranslatedAgain) {
    std::string why;
    auto textOf = [](size_t i) { return "SELECT a FROM bound_t WHERE b = " + std::to_string(i); };
    auto first = KeptTranslations::translate(textOf(0), why);
    auto second = KeptTranslations::translate(textOf(1), why);
    ASSERT_TRUE(first && second);
    for (size_t i = 2; i <= KeptTranslations::kCapacity; ++i) {
        ASSERT_NE(KeptTranslations::translate(textOf(i), why), nullptr);
        if (i % 16 == 0) { // the first text stays in use
            EXPECT_EQ(KeptTranslations::translate(textOf(0), why), first);
        }
    }
    EXPECT_EQ(KeptTranslations::translate(textOf(0), why), first);
    auto again = KeptTranslations::translate(textOf(1), why);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, second);
    EXPECT_EQ(again->tr.text, second->tr.text);
}
