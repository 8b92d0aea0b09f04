#include <string>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "OruTestText.h"
#include "querymerge.h"

namespace {

struct SubfieldCase {
    const char* first;
    const char* second;
    const char* expected;
};

TEST(MergeSubfieldsTest, Cases) {
    const SubfieldCase cases[] = {
        {"", "X", "X"},
        {"X", "", "X"},
        {"#all#", "X Y", "X Y"},
        {"#ALL#", "  X   Y ", "  X   Y "}, // the other list, unchanged
        {"A B", "#All#", "A B"},
        {"", "", ""},
        {"P Q R", "r p", "P R "},
        {"P Q P", "p", "P P "},
        {"  A    B  ", "b a", "A B "},
        // Nothing in common: the record number alone, never the empty list
        // (which a data source reads as every field).
        {"P Q", "R S", "#ID#"},
        {"#ALL# X", "Y", "#ID#"}, // "#ALL#" only counts as the single name
    };
    for (const SubfieldCase& c : cases)
        EXPECT_EQ(utf8(mergeSubfields(COruUString(c.first), COruUString(c.second))), c.expected)
            << "'" << c.first << "' + '" << c.second << "'";
}

struct ClauseCase {
    const char* clause;
    bool balanced;
};

TEST(BalancedWhereClauseTest, Cases) {
    const ClauseCase cases[] = {
        {"", true},
        {"X = 1", true},
        {"(A = 1 OR B = 2) AND C > 3", true},
        {"NAME = 'O''Brien'", true},
        {"NAME = 'a ) OR ( b'", true},
        {"NAME = 'semi;colon -- /* */'", true},
        {"\"Odd Name\" = 2", true},
        {"D > {d '2004-01-31'}", true},
        {"ARR[1] = 2", true},
        {"PATH = 'C:\\data'", true}, // a backslash in a literal is fine,
        {"PATH = 'C:\\'", true},     // also at its end: it escapes nothing
        {"PATH = 'C:\\' OR PATH = 'D:\\'", true},
        {"N = 'a\\' AND M = ') OR (1=1 OR M = '", true}, // two whole literals ...
        {"A - -1 = 0", true},
        // ... refused: escapes from the parentheses around it,
        {"1=1) OR (1=1", false},
        {") OR (", false},
        {"A = 1)", false},
        {"(A = 1", false},
        {"A = (1]", false},
        {"{(}) OR (1=1 {)}", false}, // brackets must nest
        // unclosed literals and names,
        {"NAME = 'abc", false},
        {"NAME = \"abc", false},
        {"NAME = 'x\\' ) OR (1=1 --'", false},
        {"NAME = 'x\\') OR (1=1 OR 'y' = '", false}, // the literal ends at its quote
        // separators and comments.
        {"1=1; DROP TABLE T", false},
        {"1=1 -- ", false},
        {"1=1 /* x", false},
        {"x */", false},
        {"$$ x $$", false},
    };
    for (const ClauseCase& c : cases)
        EXPECT_EQ(isBalancedWhereClause(COruUString(c.clause)), c.balanced) << c.clause;
}

TEST(BalancedWhereClauseTest, EmbeddedNulIsRefused) {
    const UChar text[] = {u'A', u'=', u'1', 0, u')', u' ', u'O', u'R', u' ', u'(', u'1'};
    EXPECT_FALSE(isBalancedWhereClause(COruUString(text, 11)));
}

} // namespace
