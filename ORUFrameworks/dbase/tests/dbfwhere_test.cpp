/*
 * Checks the rewriting of SQL where clauses into xBase expressions, first as text and then by
 * effect. The text tests compare the output with exact strings and try long, broken and null
 * input. The fixture writes a table of five records, and its select method rewrites a clause,
 * parses the result against that table and returns the numbers of the records that satisfy it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "XbExpr.h"
#include "XbTable.h"
#include "XbTestUtil.h"
#include "dbfwhere.h"

namespace {

// A refused rewrite is reported as a failure but does not stop the test, so the remaining cases
// still run.
std::string rewrite(const char* in) {
    std::string out;
    EXPECT_TRUE(sqlToXbaseExpression(in, out)) << in;
    return out;
}

// The out field is the rewritten text in the SqlToXbase tests and the digits returned by select in
// the WhereOnTable tests.
struct RewriteCase {
    const char* in;
    const char* out;
};

TEST(SqlToXbase, RewritesAsTheDialectSays) {
    // Spacing is part of the expected text. IN repeats the field for each item, the first time
    // without its trailing blank and then with it, hence STATE="A" but STATE ="B". A quote inside
    // a string is cut out and joined back by its code: 'O''Brien' becomes "O"+CHR(39)+"Brien", and
    // a double quote at the very end leaves an empty "" after it.
    const RewriteCase cases[] = {
        {"STATE IN ('A','B')", "(STATE=\"A\".OR.STATE =\"B\")"},
        {"A NOT IN (1,2)", "(A<>1.AND.A <>2)"},
        {"POP BETWEEN 10 AND 20", "POP >= 10 .AND.POP <= 20"},
        {"NAME = 'O''Brien'", "NAME = \"O\"+CHR(39)+\"Brien\""},
        {"CITIES.NAME like 'A%'", "CITIES->NAME LIKE \"A%\""},
        {"#ID# > 5", "RECNO() > 5"},
        {"AREA > 1.5", "AREA > 1.5"},
        // Words count only after a blank, a parenthesis or at the start.
        {"x=TRUE", "x=TRUE"},
        {"x = TRUE", "x = .T."},
        {"x = FALSE OR y = true", "x = .F. .OR. y = .T."},
        {"NOT x", ".NOT. x"},
        {"a lk 'b' AND c LK 'd'", "a LIKE \"b\" .AND. c LIKE \"d\""},
        {"Ucase(NAME) = 'A'", "UPPER(NAME) = \"A\""},
        {"(RTrim(NAME) = 'A')", "(TRIM(NAME) = \"A\")"},
        {"ORDER = 1", "ORDER = 1"}, // a word must end where the name ends
        {"INDEX = 2", "INDEX = 2"},
        // An unterminated string writes a lone double quote.
        {"NAME = 'abc", "NAME = \"abc"},
        // Empty strings and quotes inside strings stay strings.
        {"NAME = ''", "NAME = \"\""},
        {"NAME = 'say \"hi\"'", "NAME = \"say \"+CHR(34)+\"hi\"+CHR(34)+\"\""},
        {"NAME IN ('a,b','c')", "(NAME=\"a,b\".OR.NAME =\"c\")"},
        {"NAME IN ('a)b','c')", "(NAME=\"a)b\".OR.NAME =\"c\")"},
        // NOT BETWEEN is a negated range.
        {"POP NOT BETWEEN 10 AND 20", ".NOT.(POP  >= 10 .AND.POP  <= 20)"},
        {"POP NOT BETWEEN 1 AND 2 OR A = 1", ".NOT.(POP  >= 1 .AND.POP  <= 2 ).OR. A = 1"},
        // A list item with commas of its own keeps them.
        {"A IN (SubString('abc',1,1),'x')", "(A=SUBSTR(\"abc\",1,1).OR.A =\"x\")"},
        {"", ""},
    };
    for (const RewriteCase& c : cases)
        EXPECT_EQ(rewrite(c.in), c.out) << c.in;
}

TEST(SqlToXbase, BalanceParentheses) {
    // Only the counts outside strings are evened out, by blanking surplus opening parentheses from
    // the left or surplus closing ones. Blanks keep the length unchanged. Order is not repaired:
    // "(A) (" becomes " A) (", which still does not nest.
    const RewriteCase cases[] = {
        {"((A", "  A"},           {"A))", "A  "}, {"(A) (", " A) ("}, {"\"(\" (A)", "\"(\" (A)"},
        {"B) \")\"", "B  \")\""}, {"", ""},
    };
    for (const RewriteCase& c : cases) {
        std::string s = c.in;
        balanceParentheses(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(SqlToXbase, LongInListsGrowTheOutput) {
    // Each two-character item ",7" grows to ".OR.", the 36-character name and " =7", 43 characters
    // in all. About 40 KB of input thus becomes roughly 860 KB of output.
    std::string in = "A_RATHER_LONG_FIELD_NAME_FOR_A_TABLE IN (";
    for (int i = 0; i < 20000; ++i)
        in += i ? ",7" : "7";
    in += ")";
    std::string out;
    ASSERT_TRUE(sqlToXbaseExpression(in.c_str(), out));
    EXPECT_GT(out.size(), in.size() * 10); // past what a fixed buffer would hold
    const std::string tail = ".OR.A_RATHER_LONG_FIELD_NAME_FOR_A_TABLE =7)";
    ASSERT_GT(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(SqlToXbase, AnOverlongResultIsRefused) {
    std::string in(200, 'A');
    in += " IN (";
    // With a 200-character name each item adds 207 characters, so 40000 items would need about 8
    // MB, which is past the accepted size.
    for (int i = 0; i < 40000; ++i)
        in += i ? ",1" : "1";
    in += ")";
    // Starts out non-empty so that the last check proves a refusal clears the output.
    std::string out = "x";
    EXPECT_FALSE(sqlToXbaseExpression(in.c_str(), out));
    EXPECT_TRUE(out.empty());
}

TEST(SqlToXbase, OddInputDoesNotBreakTheRewrite) {
    // Only the return value is checked here: incomplete clauses must be read to their end without
    // failing, whatever text they give. A null clause counts as an empty one.
    const char* inputs[] = {
        "IN (1,2)", "NOT IN (", "A IN",    "A IN (",        ",,,", "'",   "''''",
        ".",        "BETWEEN",  "AND AND", "X NOT BETWEEN", ")))", "(((", "A NOT  IN (1)"};
    for (const char* in : inputs) {
        std::string out;
        EXPECT_TRUE(sqlToXbaseExpression(in, out)) << in;
    }
    std::string out;
    EXPECT_TRUE(sqlToXbaseExpression(nullptr, out));
    EXPECT_TRUE(out.empty());
}

// The rewritten clauses evaluated on a small table.
class WhereOnTable : public ::testing::Test {
  protected:
    void SetUp() override {
        // Records are numbered from 1 in this order, and the expected strings below refer to those
        // numbers.
        ASSERT_TRUE(xbWriteTable(
            m_dir.file("cities.dbf"),
            {xbField("NAME", 'C', 12), xbField("STATE", 'C', 2), xbField("POP", 'N', 8)},
            {{"Albany", "NY", "5"},
             {"O'Brien", "MA", "15"},
             {"Boston", "MA", "25"},
             {"Buffalo", "NY", "12"},
             {"Say \"hi\"", "CA", "30"}}));
        ASSERT_EQ(m_table.open(m_dir.file("cities.dbf")), xb::XB_OK);
    }

    // Record numbers for which the rewritten clause holds; "error" when the
    // result does not parse as one logical expression.
    std::string select(const char* where) {
        std::string x;
        if (!sqlToXbaseExpression(where, x))
            return "too long";
        std::unique_ptr<xb::XbExpr> e = xb::XbExpr::parse(x, {&m_table});
        // A clause that parses but yields a number or text is refused too, as isTrue needs a
        // logical result.
        if (!e || e->type() != xb::XB_LOG)
            return "error";
        std::string out;
        // The numbers are joined without a separator, which stays unambiguous only while the table
        // has fewer than ten records.
        for (int rc = m_table.top(); rc == xb::XB_OK; rc = m_table.skip())
            if (e->isTrue())
                out += std::to_string(m_table.recno());
        return out;
    }

    // Declared before m_table, so the table is destroyed first and the directory it was opened
    // from afterwards.
    XbTempDir m_dir;
    xb::XbTable m_table;
};

TEST_F(WhereOnTable, RewrittenClausesSelectTheRightRecords) {
    // POP is 5, 15, 25, 12 and 30, so 10 to 25 selects "234" and its negation "15". If .NOT.
    // covered only the first comparison, the negated range would lose record 5; the rows with AND
    // and OR check that it does not reach past the range either.
    const RewriteCase cases[] = {
        {"STATE IN ('NY','CA')", "145"},
        {"STATE NOT IN ('NY','CA')", "23"},
        {"NOT STATE IN ('NY')", "235"},
        {"POP BETWEEN 10 AND 25", "234"},
        {"POP NOT BETWEEN 10 AND 25", "15"},
        {"(POP NOT BETWEEN 10 AND 25)", "15"},
        {"POP NOT BETWEEN 10 AND 25 AND STATE = 'NY'", "1"},
        {"STATE = 'NY' AND POP NOT BETWEEN 10 AND 25", "1"},
        {"POP NOT BETWEEN 10 AND 25 OR STATE = 'MA'", "1235"},
        {"(STATE = 'MA' OR STATE = 'CA') AND NOT POP BETWEEN 20 AND 40", "2"},
        {"NAME = 'O''Brien'", "2"},
        {"NAME = 'Say \"hi\"'", "5"},
        {"NAME like 'B%'", "34"},
        {"#ID# > 3", "45"},
        {"POP IN (5, 12) AND STATE = 'NY'", "14"},
        {"cities.POP > 20", "35"},
    };
    for (const RewriteCase& c : cases)
        EXPECT_EQ(select(c.in), c.out) << c.in;
}

TEST_F(WhereOnTable, AClauseCannotEscapeItsExpression) {
    // Each must end as one well-formed expression or not parse at all.
    const RewriteCase cases[] = {
        {"1=1) OR (1=1", "error"},
        {"STATE = 'NY') OR (1=1", "error"},
        {"NAME = 'x\" .OR. \"a\"=\"a'", ""}, // a quote stays inside the string
        {"NAME = 'x' OR 'a'='a' --", "error"},
        {"STATE = 'NY' ; POP > 0", "error"},
        {"STATE IN ('NY')) OR (1=1", "error"},
    };
    for (const RewriteCase& c : cases)
        EXPECT_EQ(select(c.in), c.out) << c.in;
}

} // namespace
