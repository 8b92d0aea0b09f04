/*
 * Exercises the rewriting of ODBC date escapes in a clause into the date literal of a database
 * kind. A table drives convert over accepted and refused clauses and demands that a refusal leaves
 * the output as it was. Other tests go one level down, to parseDate, which fills the date parts of
 * a converter, and to the make calls, which write the current parts out. Those parts persist
 * between calls, so the order of calls on a shared converter matters.
 */
#include "OruDateConverter.h"

#include <string>

#include "OruTestText.h"
#include <gtest/gtest.h>

namespace {

struct ConvertCase {
    const char* clause;
    int kind;
    const char* expected; // null: convert answers 0
};

// Shared by kind 1 and by the kinds outside 0..6, which must give the same text.
const char* const kOracle31 = "DATEFIELD > TO_DATE('2004-01-31 00:00:00','YYYY-MM-DD HH24:MI:SS')";

// An opening brace without its closing one is copied as text and convert answers 1, but a closed
// brace outside quotes must hold a date, or the whole clause is refused, as {fn NOW()} shows.
// Years run from 1 to 9999 with at most four digits, so '5-1-2' becomes 0005-01-02 while
// '20045-01-01' and '2004-001-01' fail. Leap years follow the century rule: 29 February exists in
// 2000 but not in 1900. Kinds 0 and 6 write no time, so 12:30:15 is dropped there.
const ConvertCase kConvertCases[] = {
    // One escape in every database kind.
    {"DATEFIELD > {d '2004-01-31'}", 0, "DATEFIELD > CTOD(\"20040131\")"},
    {"DATEFIELD > {d '2004-01-31'}", 1, kOracle31},
    {"DATEFIELD > {d '2004-01-31'}", 2, "DATEFIELD > '2004-01-31 00:00:00'"},
    {"DATEFIELD > {d '2004-01-31'}", 3, "DATEFIELD > '2004-01-31 00:00:00'"},
    {"DATEFIELD > {d '2004-01-31'}", 4, "DATEFIELD > '2004-01-31-00.00.00.00'"},
    {"DATEFIELD > {d '2004-01-31'}", 5, "DATEFIELD > '2004-01-31 00:00:00'"},
    {"DATEFIELD > {d '2004-01-31'}", 6, "DATEFIELD > 01/31/2004"},
    // Unknown kinds write the Oracle form.
    {"DATEFIELD > {d '2004-01-31'}", 7, kOracle31},
    {"DATEFIELD > {d '2004-01-31'}", -1, kOracle31},
    {"DATEFIELD > {d '2004-01-31'}", 1000, kOracle31},
    // Times: missing parts are 0.
    {"{ts '2004-01-31 12:30:15'}", 1, "TO_DATE('2004-01-31 12:30:15','YYYY-MM-DD HH24:MI:SS')"},
    {"{ts '2004-01-31 12:30'}", 1, "TO_DATE('2004-01-31 12:30:00','YYYY-MM-DD HH24:MI:SS')"},
    {"{ts '2004-01-31 7'}", 2, "'2004-01-31 07:00:00'"},
    {"{ts '2004-01-31 23:59:59'}", 4, "'2004-01-31-23.59.59.00'"},
    {"{ts '2004-01-31 12:30:15'}", 0, "CTOD(\"20040131\")"},
    {"{ts '2004-01-31 12:30:15'}", 6, "01/31/2004"},
    // Parts are zero-padded.
    {"{d '2004-1-5'}", 1, "TO_DATE('2004-01-05 00:00:00','YYYY-MM-DD HH24:MI:SS')"},
    {"{d '2004-1-5'}", 0, "CTOD(\"20040105\")"},
    {"{d '2004-1-5'}", 6, "01/05/2004"},
    {"{d '5-1-2'}", 2, "'0005-01-02 00:00:00'"},
    {"{ts '2004-1-5 1:2:3'}", 3, "'2004-01-05 01:02:03'"},
    // Blanks around the pieces.
    {"{d '  2004-01-31  '}", 2, "'2004-01-31 00:00:00'"},
    {"{ts '2004-01-31   12:30'}", 2, "'2004-01-31 12:30:00'"},
    {"{ d '2004-01-31' }", 2, "'2004-01-31 00:00:00'"},
    // Calendar limits.
    {"{d '2004-02-29'}", 2, "'2004-02-29 00:00:00'"},
    {"{d '2000-02-29'}", 2, "'2000-02-29 00:00:00'"},
    {"{d '9999-12-31'}", 6, "12/31/9999"},
    {"{d '0001-01-01'}", 6, "01/01/0001"},
    // Several escapes, text around them, no escape at all.
    {"A >= {d '2004-01-01'} AND A < {d '2004-02-01'}", 2,
     "A >= '2004-01-01 00:00:00' AND A < '2004-02-01 00:00:00'"},
    {"{d '2004-01-31'}{d '2004-02-01'}", 6, "01/31/200402/01/2004"},
    {"NAME = 'plain'", 1, "NAME = 'plain'"},
    {"", 1, ""},
    // Quoted strings are copied whole, braces in them untouched.
    {"NAME = '{x}'", 1, "NAME = '{x}'"},
    {"NAME = '{d ''2004-01-31''}'", 1, "NAME = '{d ''2004-01-31''}'"},
    {"NAME = 'O''Brien' AND D = {d '2004-01-31'}", 2,
     "NAME = 'O''Brien' AND D = '2004-01-31 00:00:00'"},
    // An unterminated brace or quote is an ordinary character.
    {"A = {d '2004-01-31'", 1, "A = {d '2004-01-31'"},
    {"A = 'open", 1, "A = 'open"},
    {"A = '{d ", 1, "A = '{d "},
    {"A = }", 1, "A = }"},

    // Escapes that do not hold a valid date.
    {"DATEFIELD > {d 2004-01-31}", 1, nullptr},
    {"{d '2004/01/31'}", 1, nullptr},
    {"{d '2004-01-31 12:30 PM'}", 1, nullptr},
    {"{d '2004-01'}", 1, nullptr},
    {"{d '2004-01-31-05'}", 1, nullptr},
    {"{d ''}", 1, nullptr},
    {"{d '   '}", 1, nullptr},
    {"{}", 1, nullptr},
    {"{d '2004-01-31}", 1, nullptr},
    {"{fn NOW()}", 1, nullptr},
    {"{d '2004-13-01'}", 1, nullptr},
    {"{d '2004-00-01'}", 1, nullptr},
    {"{d '2004-01-00'}", 1, nullptr},
    {"{d '2004-01-32'}", 1, nullptr},
    {"{d '2003-02-29'}", 1, nullptr},
    {"{d '1900-02-29'}", 1, nullptr},
    {"{d '2004-04-31'}", 1, nullptr},
    {"{d '0000-01-01'}", 1, nullptr},
    {"{d '20045-01-01'}", 1, nullptr},
    {"{d '2004-001-01'}", 1, nullptr},
    {"{ts '2004-01-31 24:00:00'}", 1, nullptr},
    {"{ts '2004-01-31 12:60'}", 1, nullptr},
    {"{ts '2004-01-31 12:30:60'}", 1, nullptr},
    {"{ts '2004-01-31 12:30:00:99'}", 1, nullptr},
    {"{ts '2004-01-31 12:30:00.5'}", 1, nullptr},
    {"{ts '2004-01-31 12::30'}", 1, nullptr},
    {"{ts '2004-01-31 :30'}", 1, nullptr},
    {"{d '2004--01-31'}", 1, nullptr},
    {"{d '-2004-01-31'}", 1, nullptr},
    {"{d '+2004-01-31'}", 1, nullptr},
    {"{d '2004-+1-31'}", 1, nullptr},
    {"{d '2004-01-31T12:00'}", 1, nullptr},
    // A good escape does not rescue a bad one later in the clause.
    {"A = {d '2004-01-31'} OR B = {d 'x'}", 1, nullptr},

    // Attempts to carry SQL through the parts of a date escape.
    {"D = {d '2004-01-31\")+X+(\"'}", 0, nullptr},
    {"D = {d '2004-01-31/**/OR/**/1=1'}", 6, nullptr},
    {"D = {d '2004-01-1/**/OR/**/1=1--'}", 6, nullptr},
    {"D = {d '2004-01-31)--'}", 1, nullptr},
    {"D = {d '2004-01-31||CHR(39)'}", 1, nullptr},
    {"D = {ts '2004-01-31 00:00:00;DROP'}", 2, nullptr},
    {"D = {ts '2004-01-31 1:2:3;DELETE'}", 4, nullptr},
    {"D = {d '2004-01-31\tOR\t1=1'}", 6, nullptr},
    {"D = {d '2004-01-3\xd9\xa1'}", 2, nullptr}, // Arabic-Indic digit one
    {"D = {d '\xef\xbc\x92\xef\xbc\x90\xef\xbc\x90\xef\xbc\x94-01-31'}", 2, nullptr}, // fullwidth
    {"D = {d '2004-01-31\xc2\xa0OR'}", 6, nullptr}, // no-break space
    // What stands outside the quotes of an escape never reaches the output.
    {"D = {d '2004-01-31' OR 1=1}", 6, "D = 01/31/2004"},
    {"D = {d '2004-01-31') OR (1=1}", 1,
     "D = TO_DATE('2004-01-31 00:00:00','YYYY-MM-DD HH24:MI:SS')"},
};

class ConvertTable : public ::testing::TestWithParam<ConvertCase> {};

// Each row gets its own converter, so no row depends on the date parts left by another.
TEST_P(ConvertTable, RewritesEscapes) {
    const ConvertCase& c = GetParam();
    OruDateConverter converter;
    // A marker text rather than an empty string, so that a refusal which cleared or partly wrote
    // the output would be noticed.
    COruUString out = u("untouched");
    int rc = converter.convert(out, u(c.clause), c.kind);
    if (c.expected) {
        EXPECT_EQ(rc, 1) << c.clause;
        EXPECT_EQ(utf8(out), c.expected) << c.clause << " kind " << c.kind;
    } else {
        EXPECT_EQ(rc, 0) << c.clause;
        EXPECT_EQ(utf8(out), "untouched") << c.clause;
    }
}

// ValuesIn copies the rows, and the pointers inside them refer to string literals, which live as
// long as the program.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertTable, ::testing::ValuesIn(kConvertCases));

// A literal carries nothing from the escape but digits: with the digits
// taken out, every kind leaves only its fixed text.
TEST(OruDateConverter, LiteralsHoldOnlyDigitsBesideTheirFixedText) {
    const char* skeletons[] = {"CTOD(\"\")", "TO_DATE('-- ::','YYYY-MM-DD HH:MI:SS')",
                               "'-- ::'",    "'-- ::'",
                               "'---...'",   "'-- ::'",
                               "//"};
    for (int kind = 0; kind <= 6; ++kind) {
        OruDateConverter converter;
        COruUString out;
        ASSERT_EQ(converter.convert(out, u("{ts '2345-6-7 8:9:10'}"), kind), 1);
        std::string s = utf8(out), rest;
        for (char ch : s)
            if (ch < '0' || ch > '9')
                rest += ch;
        EXPECT_EQ(rest, skeletons[kind]) << s;
    }
}

// Before the first parse the parts already form a real calendar date, 2000-01-01 at midnight,
// rather than zeros.
TEST(OruDateConverter, FreshConverterHoldsTheStartDate) {
    OruDateConverter c;
    EXPECT_EQ(c.getYear(), 2000);
    EXPECT_EQ(c.getMonth(), 1);
    EXPECT_EQ(c.getDay(), 1);
    EXPECT_EQ(c.getHours(), 0);
    EXPECT_EQ(c.getMinutes(), 0);
    EXPECT_EQ(c.getSeconds(), 0);
}

// parseDate takes the inside of an escape without its braces, and the leading ts may be missing,
// as the second call shows.
TEST(OruDateConverter, ParseDateReadsTheParts) {
    OruDateConverter c;
    ASSERT_EQ(c.parseDate(u("ts '2004-08-09 13:05:09'")), 1);
    EXPECT_EQ(c.getYear(), 2004);
    EXPECT_EQ(c.getMonth(), 8);
    EXPECT_EQ(c.getDay(), 9);
    EXPECT_EQ(c.getHours(), 13);
    EXPECT_EQ(c.getMinutes(), 5);
    EXPECT_EQ(c.getSeconds(), 9);

    // A date alone resets the time to midnight.
    ASSERT_EQ(c.parseDate(u("'2004-1-5'")), 1);
    EXPECT_EQ(c.getMonth(), 1);
    EXPECT_EQ(c.getDay(), 5);
    EXPECT_EQ(c.getHours(), 0);
    EXPECT_EQ(c.getSeconds(), 0);
}

// The parts may be stored only once the whole text has been accepted. In "ts '2004-08-10 25:00'"
// the date is good and the hour is not, so storing the day early would turn 9 into 10. The other
// texts lack one or both quotes, name 30 February, or have a blank inside the time.
TEST(OruDateConverter, FailedParseLeavesThePartsAlone) {
    OruDateConverter c;
    ASSERT_EQ(c.parseDate(u("ts '2004-08-09 13:05:09'")), 1);
    for (const char* bad : {"2004-08-10", "ts '2004-08-10", "ts '2004-08-10 25:00'",
                            "ts '2004-02-30'", "d '2004-08-10 1 2'"}) {
        EXPECT_EQ(c.parseDate(u(bad)), 0) << bad;
        EXPECT_EQ(c.getDay(), 9) << bad;
        EXPECT_EQ(c.getHours(), 13) << bad;
    }
}

TEST(OruDateConverter, ConvertDateAndMakersWriteTheCurrentParts) {
    OruDateConverter c;
    COruUString out = u("old");
    // The refused text must not reach the output, just as with convert.
    EXPECT_EQ(c.convertDate(out, u("d 'x'"), 1), 0);
    EXPECT_EQ(utf8(out), "old");

    // `out` may be the text itself.
    COruUString text = u("ts '2004-01-31 12:30:15'");
    // Input and output are the same object, so the text has to be read completely before the
    // result is written over it.
    ASSERT_EQ(c.convertDate(text, text, 4), 1);
    EXPECT_EQ(utf8(text), "'2004-01-31-12.30.15.00'");

    // The make calls take no date of their own: from here on they write the parts stored by the
    // convertDate call above, so that call has to come first.
    c.makeDBaseDate(out);
    EXPECT_EQ(utf8(out), "CTOD(\"20040131\")");
    c.makeOracleDate(out);
    EXPECT_EQ(utf8(out), "TO_DATE('2004-01-31 12:30:15','YYYY-MM-DD HH24:MI:SS')");
    c.makeSqlDate(out);
    EXPECT_EQ(utf8(out), "'2004-01-31 12:30:15'");
    c.makeInformixDate(out);
    EXPECT_EQ(utf8(out), "'2004-01-31 12:30:15'");
    c.makeDB2Date(out);
    EXPECT_EQ(utf8(out), "'2004-01-31-12.30.15.00'");
    c.makeZEL4CoveragesDate(out);
    EXPECT_EQ(utf8(out), "01/31/2004");
}

// Here the rest of the clause must still be readable after the first escape has been replaced. The
// quoted '{}' checks this: it has to arrive unchanged, while outside quotes it would make convert
// fail.
TEST(OruDateConverter, ConvertMayWriteIntoTheClause) {
    OruDateConverter c;
    COruUString clause = u("D > {d '2004-01-31'} AND N = '{}'");
    ASSERT_EQ(c.convert(clause, clause, 2), 1);
    EXPECT_EQ(utf8(clause), "D > '2004-01-31 00:00:00' AND N = '{}'");
}

TEST(OruDateConverter, LongClauseWithManyEscapes) {
    std::string clause, expected;
    for (int i = 1; i <= 500; ++i) {
        // Gives days 1 to 28, which exist in every February: i = 27 gives 28 and i = 28 gives 1.
        int day = i % 28 + 1;
        // The longest piece, "D500 = {d '2004-2-28'} OR ", has 26 characters, so nothing is cut
        // off.
        char buf[64];
        snprintf(buf, sizeof buf, "D%d = {d '2004-2-%d'} OR ", i, day);
        clause += buf;
        // The day goes in unpadded and is expected with two digits, so padding is checked along
        // with the joining of the pieces. The trailing OR is copied like other text, since the
        // clause need not be complete SQL.
        snprintf(buf, sizeof buf, "D%d = 02/%02d/2004 OR ", i, day);
        expected += buf;
    }
    OruDateConverter c;
    COruUString out;
    ASSERT_EQ(c.convert(out, u(clause.c_str()), 6), 1);
    EXPECT_EQ(utf8(out), expected);
}

} // namespace
