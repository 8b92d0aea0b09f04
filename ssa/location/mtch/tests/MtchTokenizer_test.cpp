/*
 * Splits short address texts into tokens and reads the resulting list back from the tokenizer
 * handle to check values, positions and classes. Classes come from the table CLS, which the
 * fixture only writes to disk; tkTokenize gets it by name through the table context. Most tests
 * work on list 0, and each tokenize call replaces what the list held before. The later tests edit,
 * search and print such lists, and check the rows of a classification table directly with tkLoad.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MtchTable.h"
#include "MtchTokenizer.h"
#include "QmTestUtil.h"

struct TokFixture : ::testing::Test {
    QmLib lib;
    QmTempDir dir;
    TblContext* ctx = nullptr;
    tkHandle* tk = nullptr;
    const char* sep = " ()-/,#&;:";
    // A separator that is not in this set becomes a token of its own, such as "-", while a blank
    // is in both sets and disappears. The full stop does not split words but is trimmed from their
    // ends, so "ST." becomes ST.
    const char* strip = " ,.'`;:";
    void SetUp() override {
        lib.dir = dir.path();
        ASSERT_EQ(tblInit(lib.h, &ctx), TBL_OK);
        ASSERT_EQ(tkInit(lib.h, &tk), TK_OK);
        // Columns are the word, its standard form, its class and, optionally, the lowest score at
        // which a misspelling is accepted.
        table("CLS", "MAIN MAIN W\nST ST T\nSTREET ST T 800\nMARTHA MARTHA N 800\n"
                     "MAGGIE MAGGIE N 900\nMOLLY MOLLY N\n");
    }
    void TearDown() override {
        // The lists are released while the handle is still open, and the block count is read only
        // after both handles are closed.
        for (int i = 0; i < TK_LISTS; ++i)
            tkFreeToken(tk, i);
        tkClose(tk);
        tblClose(ctx);
        EXPECT_EQ(lib.liveBlocks, 0);
    }
    void table(const std::string& name, const std::string& text) {
        qmWriteFile(dir.file(name + ".tbl"), text);
    }
    int tokenize(const std::string& text, const char* modes = "UNAMS", const char* tbl = "CLS",
                 int list = 0) {
        tkToken* first = nullptr;
        return tkTokenize(tk, ctx, list, text.c_str(), tbl, modes, sep, strip, 1, &first);
    }
    std::vector<tkToken> tokens(int list = 0) {
        short n = 0;
        tkGetN(tk, list, &n);
        std::vector<tkToken> out;
        // Token numbers run from 1 to n, not from 0.
        for (int i = 1; i <= n; ++i) {
            tkToken t;
            tkGetToken(tk, list, i, &t);
            out.push_back(t);
        }
        return out;
    }
    std::string classes(int list = 0) {
        std::string out;
        for (const tkToken& t : tokens(list))
            out += t.TokenClass ? t.TokenClass : '0';
        return out;
    }
};

TEST_F(TokFixture, DefaultSeparators) {
    ASSERT_EQ(tokenize("12-B MAIN ST."), TK_OK);
    std::vector<tkToken> t = tokens();
    ASSERT_EQ(t.size(), 5u);
    const char* values[] = {"12", "-", "B", "MAIN", "ST"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(t[i].TokenValue, values[i]);
        EXPECT_EQ(t[i].TokenLine, 1);
        EXPECT_EQ(t[i].TokenPosition, static_cast<int>(i + 1));
        EXPECT_EQ(t[i].TokenNumber, static_cast<int>(i + 1));
    }
    // 12 is a number (^), the hyphen stands for itself, B is not in the table (?), and MAIN and ST
    // get W and T from it.
    EXPECT_EQ(classes(), "^-?WT");
    EXPECT_EQ(t[1].TokenWeight, 900.0f);
    EXPECT_EQ(t[0].TokenCol, 1);
    // Columns count characters of the input from 1: "12" starts at 1, "-" at 3 and "B" at 4.
    EXPECT_EQ(t[2].TokenCol, 4);
    EXPECT_STREQ(t[4].TokenAbbrev, "ST");
}

TEST_F(TokFixture, LinesAndLongWords) {
    ASSERT_EQ(tokenize("\nMAIN ST\nOAK"), TK_OK);
    std::vector<tkToken> t = tokens();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].TokenLine, 2);
    EXPECT_EQ(t[2].TokenLine, 3);
    // Positions restart on each line: OAK is the third token but the first on its line.
    EXPECT_EQ(t[2].TokenPosition, 1);
    std::string word(45, 'Q');
    ASSERT_EQ(tokenize(word), TK_OK);
    // The 45 characters are cut to 39 without an error.
    EXPECT_EQ(tokens()[0].TokenLen, 39);
}

TEST_F(TokFixture, TokenLimit) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "A ";
    ASSERT_EQ(tokenize(text), TK_OK);
    EXPECT_EQ(tokens().size(), 200u);
    EXPECT_EQ(tokenize(text + "B"), TK_TOO_MANY);
    // Starts at -1 so that the 0 below must come from tkGetN. The 201st token empties the list and
    // does not leave the first 200 in it.
    short n = -1;
    tkGetN(tk, 0, &n);
    EXPECT_EQ(n, 0);
}

TEST_F(TokFixture, KindsAndModes) {
    // The class of a mixed word depends on the modes: A1 is "<" with UNAMS but only "!" with U
    // alone.
    struct {
        const char* text;
        const char* modes;
        const char* cls;
    } cases[] = {
        {"A1", "UNAMS", "<"}, {"A1", "U", "!"}, {"1A", "N", ">"},        {"1A1", "M", "@"},
        {"1234", "", "^"},    {"#", "U", "#"},  {"A-1", "UNAMS", "?-^"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(tokenize(c.text, c.modes), TK_OK) << c.text;
        EXPECT_EQ(classes(), c.cls) << c.text << " " << c.modes;
    }
    EXPECT_EQ(tokenize("X", "UQ"), TK_BAD_MODE);
    tkToken* first;
    EXPECT_EQ(tkTokenize(tk, ctx, 11, "X", "CLS", "U", sep, strip, 1, &first), TK_BAD_LIST);
}

TEST_F(TokFixture, ApproximateLookups) {
    // Exact: class, standard form and weight 0.
    ASSERT_EQ(tokenize("STREET"), TK_OK);
    EXPECT_EQ(tokens()[0].TokenClass, 'T');
    // Weight 0 marks an exact hit, so it must not be read as a poor score; approximate hits carry
    // their real score.
    EXPECT_EQ(tokens()[0].TokenWeight, 0.0f);
    // MARHTA scores 850 against MARTHA, whose row accepts 800.
    ASSERT_EQ(tokenize("MARHTA"), TK_OK);
    tkToken t = tokens()[0];
    EXPECT_EQ(t.TokenClass, 'N');
    EXPECT_FLOAT_EQ(t.TokenWeight, 850.0f);
    EXPECT_STREQ(t.TokenClose, "MARTHA");
    EXPECT_STREQ(t.TokenAbbrev, "MARTHA");
    // MAGIGE against MAGGIE, whose row asks 900: refused.
    ASSERT_EQ(tokenize("MAGIGE"), TK_OK);
    // One swapped pair again gives 850, enough for the 800 of MARTHA but not for the 900 of this
    // row.
    EXPECT_EQ(tokens()[0].TokenClass, '?');
    // A row without a threshold takes only scores above 899.9.
    ASSERT_EQ(tokenize("MOLYL"), TK_OK);
    EXPECT_EQ(tokens()[0].TokenClass, '?');
    // A table of three columns allows no approximate match.
    table("THREE", "MARTHA MARTHA N\n");
    ASSERT_EQ(tokenize("MARHTA", "UNAMS", "THREE"), TK_OK);
    // The same misspelling was accepted above, where the row had a fourth column.
    EXPECT_EQ(tokens()[0].TokenClass, '?');
    EXPECT_EQ(tokenize("X", "U", "NOSUCH"), TK_TABLE_NOT_FOUND);
}

TEST_F(TokFixture, Compress) {
    ASSERT_EQ(tokenize("SAN TOBIAS ST", "UC"), TK_OK);
    std::vector<tkToken> t = tokens();
    ASSERT_EQ(t.size(), 2u);
    // Neighbouring unknown words are joined in mode C. ST has class T, so it stays apart and is
    // renumbered from 3 to 2.
    EXPECT_STREQ(t[0].TokenValue, "SANTOBIAS");
    EXPECT_EQ(t[1].TokenNumber, 2);
    ASSERT_EQ(tokenize("SAN\nTOBIAS", "UC"), TK_OK);
    // Words on different lines are not joined.
    EXPECT_EQ(tokens().size(), 2u);
}

TEST_F(TokFixture, ListOperations) {
    ASSERT_EQ(tokenize("A B C"), TK_OK);
    tkToken t{};
    std::strcpy(t.TokenValue, "Z");
    t.TokenClass = '?';
    ASSERT_EQ(tkInsertToken(tk, 0, 4, &t), TK_OK); // count + 1 appends
    EXPECT_EQ(classes(), "???"
                         "?");
    EXPECT_STREQ(tokens()[3].TokenValue, "Z");
    EXPECT_EQ(tokens()[3].TokenNumber, 4);
    std::strcpy(t.TokenValue, "Y");
    t.TokenNumber = 99;
    // A negative position replaces a token where a positive one inserts. The number 99 is
    // overwritten with the token's real place in the list.
    ASSERT_EQ(tkInsertToken(tk, 0, -2, &t), TK_OK); // replaces token 2
    EXPECT_STREQ(tokens()[1].TokenValue, "Y");
    EXPECT_EQ(tokens()[1].TokenNumber, 2);
    ASSERT_EQ(tkInsertToken(tk, 0, 1, &t), TK_OK); // inserted before token 1
    EXPECT_STREQ(tokens()[0].TokenValue, "Y");
    // The old first token moved up and was renumbered.
    EXPECT_EQ(tokens()[1].TokenNumber, 2);
    // The list now holds five tokens, so 6 would be the last valid place.
    EXPECT_EQ(tkInsertToken(tk, 0, 9, &t), TK_NOT_FOUND);
    tkToken last;
    // Here -1 means the last token, unlike in tkInsertToken, where it replaces token 1.
    ASSERT_EQ(tkGetToken(tk, 0, -1, &last), TK_OK);
    EXPECT_STREQ(last.TokenValue, "Z");
    EXPECT_EQ(tkGetToken(tk, 0, 0, &last), TK_NOT_FOUND);
    ASSERT_EQ(tkDeleteToken(tk, 0, 1), TK_OK);
    EXPECT_EQ(tokens().size(), 4u);
    EXPECT_EQ(tkDeleteToken(tk, 0, 0), TK_NOT_FOUND);
    // A full list.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "A ";
    ASSERT_EQ(tokenize(text), TK_OK);
    EXPECT_EQ(tkInsertToken(tk, 0, 1, &t), TK_TOO_MANY);
    // Replacing leaves the count at 200, so it works on a full list where inserting fails.
    EXPECT_EQ(tkInsertToken(tk, 0, -1, &t), TK_OK);
}

TEST_F(TokFixture, FindToken) {
    ASSERT_EQ(tokenize("MAIN ST\nMAINSTREET OAK"), TK_OK);
    tkToken p{};
    std::strcpy(p.TokenValue, "MAIN*");
    ASSERT_EQ(tkFindToken(tk, 0, &p, 0, 0, 0, 0, 0, 0), TK_OK);
    // The token found is written over the pattern, which is why each search that succeeds needs a
    // new struct.
    EXPECT_EQ(p.TokenNumber, 1);
    tkToken q{};
    std::strcpy(q.TokenValue, "MAIN*");
    ASSERT_EQ(tkFindToken(tk, 0, &q, -1, 1, 0, 0, 0, 0), TK_OK);
    // The numbers are MAIN 1, ST 2, MAINSTREET 3 and OAK 4; going down from 4, the first match for
    // MAIN* is 3.
    EXPECT_EQ(q.TokenNumber, 3); // searched backwards from the last
    tkToken r{};
    std::strcpy(r.TokenValue, "O");
    EXPECT_EQ(tkFindToken(tk, 0, &r, 1, 0, 1, 0, 0, 0), TK_BAD_RANGE);
    tkToken l{};
    std::strcpy(l.TokenValue, "OAK");
    ASSERT_EQ(tkFindToken(tk, 0, &l, 0, 0, 2, 2, 0, 0), TK_OK);
    EXPECT_EQ(l.TokenPosition, 2);
    tkToken m{};
    // Asks for ST starting at the third character, as it does in MAST.
    std::strcpy(m.TokenValue, "ST(3)");
    ASSERT_EQ(tokenize("MAST"), TK_OK);
    EXPECT_EQ(tkFindToken(tk, 0, &m, 0, 0, 0, 0, 0, 0), TK_OK);
    tkToken n{};
    std::strcpy(n.TokenValue, "MAIN");
    ASSERT_EQ(tokenize("MAI"), TK_OK);
    // Without an asterisk the whole word must match; MAI is only the start of MAIN.
    EXPECT_EQ(tkFindToken(tk, 0, &n, 0, 0, 0, 0, 0, 0), TK_NOT_FOUND);
    tkFreeToken(tk, 0);
    EXPECT_EQ(tkFindToken(tk, 0, &n, 0, 0, 0, 0, 0, 0), TK_NOT_FOUND);
}

TEST_F(TokFixture, OcrCorrection) {
    ASSERT_EQ(tokenize("5T0NE", "UMO"), TK_OK);
    tkToken t = tokens()[0];
    // Mostly letters, so the digits 5 and 0 are read as S and O. In 2S5 below digits prevail, and
    // S becomes 5.
    EXPECT_STREQ(t.TokenOCR, "STONE");
    EXPECT_EQ(t.TokenClass, '?');
    ASSERT_EQ(tokenize("2S5", "UMO"), TK_OK);
    EXPECT_STREQ(tokens()[0].TokenOCR, "255");
    EXPECT_EQ(tokens()[0].TokenClass, '^');
    ASSERT_EQ(tokenize("1O0", "UMO"), TK_OK);
    // Left unchanged although it also has two digits and one letter, so a majority of digits alone
    // does not force a correction.
    EXPECT_STREQ(tokens()[0].TokenOCR, "1O0");
}

TEST_F(TokFixture, LoadChecksRows) {
    // The first three rows fail on a class of two characters, an overlong word and an overlong
    // standard form. Thresholds must lie from 0 to 900, both ends included.
    struct {
        const char* text;
        int code;
    } cases[] = {
        {"A A XY\n", TK_BAD_ENTRY},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA A X\n", TK_BAD_ENTRY},
        {"A AAAAAAAAAAAAAAAAAAAAAAAAAA X\n", TK_BAD_ENTRY},
        {"A A X 900.5\n", TK_BAD_ENTRY},
        {"A A X -1\n", TK_BAD_ENTRY},
        {"A A X 900\nB B Y 0\n", TK_OK},
        {"\\FORMAT\\ SORT=Q\nA A X\n", TK_TABLE_FORMAT},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case needs its own name, because a table that is already loaded would be kept and
        // the new text not read.
        std::string name = "L" + std::to_string(n++);
        table(name, c.text);
        short count;
        EXPECT_EQ(tkLoad(ctx, name.c_str(), "", &count), c.code) << c.text;
    }
    short count;
    EXPECT_EQ(tkLoad(ctx, "NONE", "", &count), TK_TABLE_NOT_FOUND);
    char text[64];
    tkQueryCodeEnum(9, text);
    EXPECT_STREQ(text, "Invalid entry in token classification table");
    tkQueryCodeEnum(11, text);
    EXPECT_STREQ(text, "Unknown return code");
    int attrs;
    EXPECT_NE(tkAttributes(&attrs), nullptr);
    EXPECT_EQ(attrs, 18);
}

TEST_F(TokFixture, Printing) {
    tkPrntTokens(tk, 5);
    EXPECT_NE(lib.printed.find("Table 5 is null"), std::string::npos);
    ASSERT_EQ(tokenize("MAIN"), TK_OK);
    // Drops earlier output, so the text found below can only come from this call.
    lib.printed.clear();
    tkPrntTokens(tk, 0);
    EXPECT_NE(
        lib.printed.find("Class = W, Nr = 1, Line = 1, Pos = 1, Col = 1, Len = 4, Token = MAIN"),
        std::string::npos);
}
