/*
 * Writes small text tables to a temporary directory, loads them into a new context for each test,
 * and checks parsing, lookup and fuzzy ranking through the tbl calls. The helpers line and lookup
 * turn a failing return code into text such as "<5>", so one comparison covers both success and
 * failure. A proximity search takes two steps: tblProx ranks the candidates, then repeated tblGet
 * calls with the same context and table name hand them out until TBL_END_OF_LIST.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MtchTable.h"
#include "QmTestUtil.h"

struct TableFixture : ::testing::Test {
    QmLib lib;
    QmTempDir dir;
    TblContext* ctx = nullptr;
    void SetUp() override {
        // Set before any load, because load passes an empty file argument and the library has to
        // find the file from the table name alone.
        lib.dir = dir.path();
        ASSERT_EQ(tblInit(lib.h, &ctx), TBL_OK);
    }
    void TearDown() override {
        tblClose(ctx);
        // Read after tblClose, so a block the context failed to give back shows up as a non-zero
        // count.
        EXPECT_EQ(lib.liveBlocks, 0);
    }
    int load(const std::string& name, const std::string& text, int mode = 0) {
        qmWriteFile(dir.file(name + ".tbl"), text);
        return tblLoad(ctx, name.c_str(), "", mode);
    }
    std::string line(const char* name, int row, int col) {
        char out[300];
        int rc = tblLine(ctx, name, row, col, out, sizeof out);
        // The buffer is uninitialised and is read only when the call succeeded.
        return rc == TBL_OK ? out : "<" + std::to_string(rc) + ">";
    }
    // With column 0 the whole row comes back, its cells joined by backslashes.
    std::string lookup(const char* name, const char* key, int col = 0, int mode = 0) {
        char out[300];
        int rc = tblLookUp(ctx, name, col, key, out, sizeof out, mode);
        return rc == TBL_OK ? out : "<" + std::to_string(rc) + ">";
    }
};

TEST_F(TableFixture, FormatLineSettings) {
    // The settings are in lower case here and in upper case further down, so both spellings must
    // be accepted.
    ASSERT_EQ(load("f", "\\format\\ key=2 sep=, sort=n\nb,a,x\na,c,y\n"), TBL_OK);
    // Unsorted: rows stay in file order and the key is column 2.
    EXPECT_EQ(line("f", 1, 0), "b\\a\\x");
    EXPECT_EQ(lookup("f", "c"), "a\\c\\y");
    // The key "a" finds the row b,a,x and not a,c,y, because column 1 is no longer searched.
    EXPECT_EQ(lookup("f", "a", 3), "x");
    // The same line as the second line of a file is a data line.
    ASSERT_EQ(load("g", "x y\n\\FORMAT\\ KEY=2\n"), TBL_OK);
    // Both lines count as rows, and the would-be settings line simply splits into two cells.
    EXPECT_EQ(tblRows(ctx, "g"), 2);
    EXPECT_EQ(tblColumns(ctx, "g"), 2);
}

TEST_F(TableFixture, InvalidFormatLines) {
    EXPECT_EQ(load("a", "\\FORMAT\\ SORT=Q\nx\n"), TBL_BAD_FORMAT);
    EXPECT_EQ(load("b", "\\FORMAT\\ COLOUR=RED\nx\n"), TBL_BAD_FORMAT);
    EXPECT_EQ(load("c", "\\FORMAT\\ KEY\nx\n"), TBL_BAD_FORMAT);
    EXPECT_EQ(load("d", "\\FORMAT\\ COMPARE=Z\nx\n"), TBL_BAD_FORMAT);
    // A key column past the widest row.
    EXPECT_EQ(load("e", "\\FORMAT\\ KEY=3\nx y\n"), TBL_BAD_FORMAT);
    // A refused load leaves no rows behind under its name.
    EXPECT_EQ(tblRows(ctx, "a"), 0);
}

TEST_F(TableFixture, Fields) {
    ASSERT_EQ(
        load("s", "\\FORMAT\\ SEP=, SORT=N\na,,b\n  \"q;uoted\" , z ; comment\nlast,\t tab\n"),
        TBL_OK);
    EXPECT_EQ(tblColumns(ctx, "s"), 3);
    EXPECT_EQ(line("s", 1, 2), "");
    EXPECT_EQ(line("s", 1, 3), "b");
    // Quotes protect the semicolon inside them, while the unquoted one later in the line starts a
    // comment.
    EXPECT_EQ(line("s", 2, 1), "q;uoted");
    // The blank before the comment stays in the cell, since the separator is now a comma.
    EXPECT_EQ(line("s", 2, 2), "z ");
    // White space after a separator is skipped.
    EXPECT_EQ(line("s", 3, 2), "tab");
    EXPECT_EQ(line("s", 3, 3), "");
    ASSERT_EQ(load("b", "\\FORMAT\\ SORT=N\na  b\n"), TBL_OK);
    // With blanks as separator a run of them counts once, whereas two commas above enclose an
    // empty cell.
    EXPECT_EQ(tblColumns(ctx, "b"), 2);
    // Refused in turn: a quote in the middle of a cell, a quote that is not closed, and a file
    // with no data rows.
    EXPECT_EQ(load("q", "ab\"c d\n"), TBL_BAD_ENTRY);
    EXPECT_EQ(load("u", "\"open\n"), TBL_BAD_ENTRY);
    EXPECT_EQ(load("empty", "; only a comment\n\n"), TBL_BAD_ENTRY);
}

TEST_F(TableFixture, ShortRowsHaveEmptyCells) {
    ASSERT_EQ(load("r", "\\FORMAT\\ SORT=N\na b\nc d e f\n"), TBL_OK);
    EXPECT_EQ(tblColumns(ctx, "r"), 4);
    // The widest row sets the width to 4, so the missing cells 3 and 4 of row 1 read as empty, but
    // column 5 is an error. Rows count from 1, which makes 0 and 3 invalid.
    EXPECT_EQ(line("r", 1, 3), "");
    EXPECT_EQ(line("r", 1, 4), "");
    EXPECT_EQ(line("r", 1, 5), "<6>");
    EXPECT_EQ(line("r", 3, 1), "<6>");
    EXPECT_EQ(line("r", 0, 1), "<6>");
}

TEST_F(TableFixture, LongLinesAreRefused) {
    std::string longLine(300, 'x');
    EXPECT_EQ(load("l", "a b\n" + longLine + " y\n"), TBL_BAD_ENTRY);
    // The valid first row is not kept either: one line that is too long refuses the whole table.
    EXPECT_EQ(tblRows(ctx, "l"), 0);
}

TEST_F(TableFixture, LookupSortedAndModes) {
    ASSERT_EQ(load("t", "zeta z 1\nalpha a 2\nMid m 3\n", 'I'), TBL_OK);
    EXPECT_EQ(line("t", 1, 1), "ALPHA"); // sorted, upper-cased
    EXPECT_EQ(lookup("t", "mid"), "MID\\M\\3");
    // Code 5 means the key is absent; code 6 means the request itself is invalid, here an empty
    // key or a fourth column out of three.
    EXPECT_EQ(lookup("t", "beta"), "<5>");
    EXPECT_EQ(lookup("t", ""), "<6>");
    EXPECT_EQ(lookup("t", "zeta", 4), "<6>");
    EXPECT_EQ(lookup("t", "zeta", 2, 2), "Z");
    // Mode U: cells upper-cased, keys used as given.
    ASSERT_EQ(load("u", "Word w\n", 'U'), TBL_OK);
    EXPECT_EQ(lookup("u", "word"), "<5>");
    EXPECT_EQ(lookup("u", "WORD", 2), "W");
    // Mode C keeps case.
    ASSERT_EQ(load("c", "Word w\n", 'C'), TBL_OK);
    EXPECT_EQ(lookup("c", "Word", 2), "w");
    EXPECT_EQ(lookup("c", "WORD"), "<5>");
    // A missing table is loaded on first use (name + ".tbl").
    qmWriteFile(dir.file("later.tbl"), "k v\n");
    EXPECT_EQ(lookup("later", "k", 2), "v");
    EXPECT_EQ(lookup("nosuch", "k", 2), "<1>");
}

TEST_F(TableFixture, ReloadKeepsTheFirstTable) {
    ASSERT_EQ(load("t", "a 1\n"), TBL_OK);
    qmWriteFile(dir.file("other.txt"), "b 2\n");
    // Loading a name that is already present succeeds without reading the new file: key "a" still
    // gives 1, though other.txt holds only "b".
    EXPECT_EQ(tblLoad(ctx, "t", dir.file("other.txt").c_str(), 0), TBL_OK);
    EXPECT_EQ(lookup("t", "a", 2), "1");
    EXPECT_EQ(tblClear(ctx, "T"), TBL_OK);
    // The first call, with "T", removed table "t", so names are matched regardless of case.
    EXPECT_EQ(tblClear(ctx, "t"), TBL_NOT_FOUND);
}

TEST(TableUncert, Scores) {
    EXPECT_FLOAT_EQ(tblUncert("MARTHA", "MARTHA", 'C', 0), 900.0f);
    EXPECT_FLOAT_EQ(tblUncert("martha", "MARTHA", 'C', 0), 900.0f);
    // All six letters match and one pair is swapped, which agrees with 900 * (1 + 1 + 5/6) / 3 =
    // 850.
    EXPECT_FLOAT_EQ(tblUncert("MARTHA", "MARHTA", 'C', 0), 850.0f);
    EXPECT_FLOAT_EQ(tblUncert("ABC", "XYZ", 'C', 0), 0.0f);
    EXPECT_FLOAT_EQ(tblUncert("", "", 'C', 0), 900.0f);
    EXPECT_FLOAT_EQ(tblUncert("ST", "STREET", 'C', 1), 900.0f); // prefix of b
    EXPECT_FLOAT_EQ(tblUncert("ST", "MAINST", 'C', 2), 900.0f); // suffix of b
    // STREETS is not a suffix of ST, so option 2 falls back to the ordinary score.
    EXPECT_FLOAT_EQ(tblUncert("STREETS", "ST", 'C', 2), tblUncert("STREETS", "ST", 'C', 0));
    // Confusable characters earn partial credit in mode O.
    float plain = tblUncert("B0X", "BOX", 'C', 0);
    float ocr = tblUncert("B0X", "BOX", 'O', 0);
    EXPECT_GT(ocr, plain);
    std::string big(400, 'A');
    EXPECT_FLOAT_EQ(tblUncert(big.c_str(), big.c_str(), 'C', 0), 900.0f);
}

TEST_F(TableFixture, ProximitySearch) {
    ASSERT_EQ(load("p", "MAIN 1\nMAINE 2\nMANE 3\nOAK 4\nMAPLE 5\n", 'I'), TBL_OK);
    // A writable array, because tblProx changes the key.
    char key[40] = "main";
    ASSERT_EQ(tblProx(ctx, "p", key, 0, 0, 0), TBL_OK);
    EXPECT_STREQ(key, "MAIN"); // upper-cased in place for mode I
    std::vector<std::pair<std::string, float>> got;
    char out[64];
    float score;
    while (tblGet(ctx, "p", out, sizeof out, &score) == TBL_OK)
        got.emplace_back(out, score);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].first, "MAIN");
    EXPECT_FLOAT_EQ(got[0].second, 900.0f);
    for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_LE(got[i].second, got[i - 1].second);
        EXPECT_GE(got[i].second, 700.0f);
    }
    EXPECT_EQ(tblGet(ctx, "p", out, sizeof out, &score), TBL_END_OF_LIST);
    // Asking again past the end gives the same code and does not start over.
    EXPECT_EQ(tblGet(ctx, "p", out, sizeof out, &score), TBL_END_OF_LIST);
}

TEST_F(TableFixture, ProximityKeepsTheBest200) {
    std::string text;
    // Makes 201 rows, AAAA000 to AAAA200, one more than a result list holds. The low limit of 1
    // passed to tblProx lets them all qualify, so only the cap can reduce the count.
    for (int i = 0; i < 201; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, "AAAA%03d x\n", i);
        text += row;
    }
    ASSERT_EQ(load("big", text), TBL_OK);
    char key[16] = "AAAA000";
    ASSERT_EQ(tblProx(ctx, "big", key, 1.0f, 0, 0), TBL_OK);
    int n = 0;
    char out[32];
    float score;
    while (tblGet(ctx, "big", out, sizeof out, &score) == TBL_OK)
        ++n;
    EXPECT_EQ(n, 200);
}

TEST_F(TableFixture, ProximityWindowAroundThePrefix) {
    ASSERT_EQ(load("w", "AVE 1\nAVENUE 2\nBLVD 3\nBOULEVARD 4\nST 5\nSTREET 6\nSTRT 7\n", 'I'),
              TBL_OK);
    char key[16] = "STREEET";
    ASSERT_EQ(tblProx(ctx, "w", key, 0, 1, 0), TBL_OK);
    char out[32];
    float score;
    ASSERT_EQ(tblGet(ctx, "w", out, sizeof out, &score), TBL_OK);
    EXPECT_STREQ(out, "STREET");
}
