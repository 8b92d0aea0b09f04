/*
 * Checks the expression parser and evaluator, the LIKE matcher and the replaceable text
 * comparison. Tests on records share a fixture that writes a table of four cities, opens it and
 * lists the records for which an expression is true. Tests on constants parse without tables and
 * compare the text of the result. The text hooks are set by a free function and not per
 * expression, so the test that installs them must also remove them.
 */
#include <gtest/gtest.h>

#include "XbExpr.h"
#include "XbTable.h"
#include "XbTestUtil.h"

using namespace xb;

namespace {

class XbExprTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Expected results elsewhere are record numbers, so the order of these rows matters.
        // Record 2 has an apostrophe in its name, and record 4 has an undecided logical and a
        // blank date.
        ASSERT_TRUE(xbWriteTable(m_dir.file("cities.dbf"),
                                 {xbField("NAME", 'C', 20), xbField("STATE", 'C', 2),
                                  xbField("POP", 'N', 9), xbField("AREA", 'N', 10, 2),
                                  xbField("CAPITAL", 'L', 1), xbField("FOUNDED", 'D', 8)},
                                 {{"Albany", "NY", "97856", "56.80", "T", "16140101"},
                                  {"O'Brien", "OR", "15", "1.20", "F", "19010615"},
                                  {"Boston", "MA", "675647", "125.40", "T", "16300917"},
                                  {"Zed", "NY", "5", "0.50", "?", ""}}));
        ASSERT_EQ(m_table.open(m_dir.file("cities.dbf")), XB_OK);
        m_tables = {&m_table};
    }

    // Evaluates `expr` on every record and returns the records where it is true.
    std::string matches(const std::string& expr) {
        // The result strings record numbers together without a separator, "134" for records 1, 3
        // and 4, which is unambiguous only below ten records. A parse error comes back as text, so
        // a failed comparison shows the message.
        std::string err;
        auto e = XbExpr::parse(expr, m_tables, &err);
        if (!e)
            return "error: " + err;
        std::string out;
        for (int rc = m_table.top(); rc == XB_OK; rc = m_table.skip())
            if (e->isTrue())
                out += std::to_string(m_table.recno());
        return out;
    }

    // Members are destroyed in reverse order, so the table closes its file before m_dir goes.
    XbTempDir m_dir;
    XbTable m_table;
    std::vector<XbTable*> m_tables;
};

TEST_F(XbExprTest, FiltersRecords) {
    struct Case {
        const char* expr;
        const char* records;
    };
    // Some rows sit on an edge. In "15.AND." the dot belongs to the operator, not to the number.
    // "AREA > .5" leaves out record 4, whose area is exactly 0.50. ".NOT. CAPITAL" finds record 4
    // as well as 2, so "?" counts as false.
    const Case cases[] = {
        // What the where-clause rewrite produces.
        {"(STATE=\"NY\".OR.STATE =\"MA\")", "134"},
        {"(POP<>15.AND.POP <>5)", "13"},
        {"POP >= 10 .AND.POP <= 100000", "12"},
        {"NAME = \"O\"+CHR(39)+\"Brien\"", "2"},
        {"CITIES->NAME LIKE \"B%\"", "3"},
        {"RECNO() > 2", "34"},
        {"AREA > 1.5", "13"},
        {"AREA > .5", "123"},
        {".NOT. CAPITAL", "24"},
        {"CAPITAL = .T.", "13"},
        {"FOUNDED < STOD(\"17000101\")", "134"}, // a blank date sorts first
        {"DTOS(FOUNDED) = \"19010615\"", "2"},
        {"YEAR(FOUNDED) = 1630", "3"},
        {"UPPER(NAME) = \"BOSTON\"", "3"},
        {"SUBSTR(NAME, 2, 3) = \"lba\"", "1"},
        {"TRIM(NAME) + \"!\" == \"Zed!\"", "4"},
        {"\"bost\" $ LOWER(NAME)", "3"},
        {"IIF(POP > 1000, \"big\", \"small\") = \"small\"", "24"},
        {"STR(POP, 6) = \"    15\"", "2"},
        {"VAL(\"12\") * 2 = 24 .AND. -POP < 0", "1234"},
        {"name = 'Zed'", "4"},
        {"!(STATE = \"NY\")", "23"},
        {"STATE # \"NY\"", "23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(matches(c.expr), c.records);
    }
}

TEST_F(XbExprTest, RefusesBadExpressions) {
    const char* bad[] = {
        "x=TRUE",              // unknown field
        "NAME > 5",            // text against number
        "NAME = \"abc",        // unterminated string
        "POP .AND. CAPITAL",   // number as logical
        "NOSUCH(1)",           // unknown function
        "SUBSTR(NAME)",        // too few arguments
        "(POP > 1",            // missing parenthesis
        "POP > 1 POP",         // trailing text
        "OTHER->NAME = \"x\"", // unknown alias
        "",
    };
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        // Declared inside the loop, so a message from an earlier expression cannot satisfy the
        // check.
        std::string err;
        EXPECT_EQ(XbExpr::parse(b, m_tables, &err), nullptr);
        EXPECT_FALSE(err.empty());
    }
}

TEST_F(XbExprTest, DeepNestingIsRefusedNotOverflowed) {
    // A parser that recursed once per parenthesis without a limit would exhaust the stack here.
    std::string deep(100000, '(');
    deep += "1";
    std::string err;
    EXPECT_EQ(XbExpr::parse(deep, m_tables, &err), nullptr);
    std::string nots;
    for (int i = 0; i < 100000; ++i)
        nots += ".NOT.";
    // Apart from its depth this text is well formed, so the refusal can come only from a nesting
    // limit. It nests through a prefix operator instead of parentheses.
    nots += ".T.";
    EXPECT_EQ(XbExpr::parse(nots, m_tables, &err), nullptr);
}

// Numbers far outside what a function can use give the function's empty or
// blank result: a cut STR text was once read past its buffer, and huge
// starts and day counts overflowed their conversions.
TEST(XbExprValues, HugeNumbersStayInRange) {
    const std::string big = "999999999999999999999999";
    const std::string huge = big + "*" + big + "*" + big + "*" + big + "*" + big + "*" + big + "*" +
                             big + "*" + big + "*" + big + "*" + big + "*" + big + "*" + big + "*" +
                             big + "*" + big; // about 1e336: infinite
    // The date rows bracket the last day that fits: 0001-01-01 plus 3652058 days is 9999-12-31,
    // while the same date is overshot by far when counting from 2024 and gives eight blanks. A
    // number too wide for STR fills the whole width with asterisks.
    const struct {
        std::string expr;
        std::string text;
    } cases[] = {
        {"STR(1e300, 64, 30)", std::string(64, '*')},
        {"STR(" + big + "*" + big + ", 64, 30)", std::string(64, '*')},
        {"STR(" + huge + ", 5)", "  inf"},
        {"STR(12.5, 6, 1)", "  12.5"},
        {"SUBSTR(\"abc\", " + big + ")", ""},
        {"SUBSTR(\"abc\", 2, " + big + ")", "bc"},
        {"SUBSTR(\"abc\", 4)", ""},
        {"RIGHT(\"abc\", -" + big + ")", ""},
        {"RIGHT(\"abc\", " + big + ")", "abc"},
        {"LEFT(\"abc\", " + big + ")", "abc"},
        {"DTOS(STOD(\"20240101\") + " + big + ")", "        "},
        {"DTOS(STOD(\"20240101\") - " + big + ")", "        "},
        {"DTOS(STOD(\"20240101\") + (" + huge + "))", "        "},
        {"DTOS(STOD(\"20240101\") + 3652059)", "        "},
        {"DTOS(STOD(\"00010101\") + 3652058)", "99991231"},
        {"DTOS(STOD(\"20240101\") - 31)", "20231201"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        std::string err;
        // The table list is empty because these expressions name no fields.
        auto e = XbExpr::parse(c.expr, {}, &err);
        // Stops the test here, since a null expression would be dereferenced below.
        ASSERT_NE(e, nullptr) << err;
        XbValue v;
        e->evaluate(v);
        EXPECT_EQ(v.str, c.text);
    }
}

// A header may declare a field of no bytes at the very end of the record:
// it reads as blank, never as the byte after the record.
TEST(XbExprValues, ZeroLengthFieldAtRecordEnd) {
    XbTempDir dir;
    ASSERT_TRUE(xbWriteZeroLengthFieldTable(dir.file("z.dbf")));
    XbTable table;
    ASSERT_EQ(table.open(dir.file("z.dbf")), XB_OK);
    // The expressions read the current record, so the table must stand on one before they are
    // evaluated.
    ASSERT_EQ(table.top(), XB_OK);
    std::vector<XbTable*> tables = {&table};
    for (const char* expr : {"OK", "OK = .T.", "Z->OK"}) {
        SCOPED_TRACE(expr);
        auto e = XbExpr::parse(expr, tables);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->isTrue());
    }
    // Checks that the record was really loaded: A must hold its "T" while the empty field beside
    // it still reads as false.
    auto e = XbExpr::parse("A = \"T\" .AND. .NOT. OK", tables);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isTrue());
}

TEST(XbLike, Patterns) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // Patterns must cover the whole text, and case counts. "ABCBC" against "%BC" needs a second
    // try: the first BC leaves text over, so the wildcard has to stretch to the last one.
    const Case cases[] = {
        {"ABC", "A%", true},      {"1X", "#?", true},      {"XX", "#?", false},
        {"ABC", "%C", true},      {"ABC", "A*", true},     {"A", "A%", true},
        {"ABC", "ABC", true},     {"ABC", "abc", false},   {"", "%", true},
        {"", "", true},           {"A", "", false},        {"AB", "A?C", false},
        {"ABCBC", "%BC", true},   {"ABXC", "A%B%C", true}, {"ABX", "A%B%C", false},
        {"AXBXC", "A%B%C", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        EXPECT_EQ(xbLikeMatch(c.text, strlen(c.text), c.pattern, strlen(c.pattern)), c.match);
    }
    // Many wildcards against a long text finish quickly (no exponential walk).
    std::string text(20000, 'a');
    // The text has no b, so no way of sharing it out among the wildcards can succeed; a matcher
    // that tried them all would not finish in reasonable time.
    std::string pat = "%a%a%a%a%a%a%a%a%a%a%a%a%b";
    EXPECT_FALSE(xbLikeMatch(text.data(), text.size(), pat.data(), pat.size()));
}

TEST_F(XbExprTest, TextHooksArePluggable) {
    // A compare hook that ignores case makes = case-insensitive.
    XbTextHooks hooks = {};
    // The lambda captures nothing, so it can serve as a plain function pointer. Trailing blanks
    // are dropped first because NAME is padded to 20 bytes; when the common part is equal, the
    // shorter text sorts first.
    hooks.compare2 = [](const char* a, size_t an, const char* b, size_t bn) {
        while (an > 0 && a[an - 1] == ' ')
            --an;
        while (bn > 0 && b[bn - 1] == ' ')
            --bn;
        return strncasecmp(a, b, an < bn ? an : bn) != 0 ? strncasecmp(a, b, an < bn ? an : bn)
                                                         : (an < bn   ? -1
                                                            : an > bn ? 1
                                                                      : 0);
    };
    xbSetTextHooks(&hooks);
    EXPECT_EQ(matches("NAME = \"BOSTON\""), "3");
    // Removed before `hooks` goes out of scope, so that later tests compare as usual. The check
    // above is an EXPECT, so this line runs even when it fails.
    xbSetTextHooks(nullptr);
    EXPECT_EQ(matches("NAME = \"BOSTON\""), "");
}

} // namespace
