// The SQL text builders: growth, fixed buffers, line ends.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "dbenv_flags.h"
#include "sql_string.h"

namespace {

struct PrettyEnv {
    explicit PrettyEnv(bool on) {
        if (on) {
            setenv("ZELPRETTYSQL", "1", 1);
            db_env_flags_reread();
        } else {
            unsetenv("ZELPRETTYSQL");
            db_env_flags_reread();
        }
    }
    ~PrettyEnv() {
        unsetenv("ZELPRETTYSQL");
        db_env_flags_reread();
    }
};

} // namespace

TEST(Db2SqlString, GrowsAcrossStepsAndEndsLinesOnlyWhenPretty) {
    for (bool pretty : {false, true}) {
        PrettyEnv env(pretty);
        SQLStringBuilder b{};
        db_SQLstring_reset(&b);
        std::u16string expect;
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(db_SQLstring_addline(&b, "SELECT ", "x", nullptr), 0);
            ASSERT_EQ(db_SQLstring_addlineW(&b, u" FROM t", nullptr), 0);
            expect += pretty ? u"SELECT x\n FROM t\n" : u"SELECT x FROM t";
        }
        EXPECT_EQ(std::u16string(b.text), expect);
        EXPECT_EQ(b.used, expect.size() * 2);
        EXPECT_EQ(b.capacity % DB_SQLSTRING_STEP, 0u);
        // A reset frees the owned text and starts empty.
        db_SQLstring_reset(&b);
        EXPECT_EQ(b.text, nullptr);
        EXPECT_EQ(b.used, 0u);
        EXPECT_EQ(b.pretty, pretty ? 1 : 0);
        db_SQLstring_free(&b);
    }
}

TEST(Db2SqlString, FixedBufferRefusesWhatDoesNotFitAndKeepsItsText) {
    PrettyEnv env(false);
    WCHAR buf[8];
    SQLStringBuilder b{};
    db_SQLstring_init_fixed(&b, buf, sizeof buf);
    EXPECT_EQ(db_SQLstring_concat(&b, "ABCD"), 0);
    EXPECT_EQ(db_SQLstring_concat(&b, "EFGH"), DB_SQLSTRING_TOO_LONG);
    EXPECT_EQ(std::u16string(b.text), u"ABCD");
    EXPECT_EQ(db_SQLstring_concatW(&b, u"EFG"), 0);
    EXPECT_EQ(std::u16string(b.text), u"ABCDEFG");
    EXPECT_EQ(db_SQLstring_concat(&b, nullptr), 0);
    EXPECT_EQ(db_SQLstring_concat(&b, ""), 0);
}
