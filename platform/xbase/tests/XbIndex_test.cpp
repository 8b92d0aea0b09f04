/*
 * Checks that an index gives the rows of a plain scan, and is used or left aside where expected.
 * Tests write a table to a temporary directory, build an index with `create`, then open it against
 * that table. `walk` runs one condition through XbRelation with the index or with a null pointer,
 * and the two row strings are compared. A separate flag tells whether the index answered, since a
 * silent fallback to the scan would give the same rows. The order name passed to `open` has to be
 * the one given to `create`, otherwise the index counts as stale.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include "XbIndex.h"
#include "XbRelation.h"
#include "XbTestUtil.h"

using namespace xb;

namespace {

// Raw stream iterators keep whitespace and zero bytes, so the string holds the exact file content.
// A file that can't be opened gives an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the bytes are in the file before the caller opens it again.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Name and expression are both the field name, and the order is kept, so tag i belongs to field i.
std::vector<XbIndexTag> tagsOf(const XbTable& t) {
    std::vector<XbIndexTag> tags;
    for (const XbField& f : t.fields())
        tags.push_back({f.name, f.name});
    return tags;
}

// Record numbers of the rows of `where`, with or without the index.
std::string walk(XbTable& t, const std::string& where, XbIndex* index, bool* used = nullptr) {
    XbRelation r(&t);
    std::string error;
    // The error text becomes the result, and `used` keeps the value the caller gave it. Where two
    // walks are compared with each other, both would return the same error text, so callers start
    // `used` at the value they don't expect.
    if (r.setQuery(where, &error) != XB_OK)
        return "bad query: " + error;
    r.setKeyLookup(index);
    std::string out;
    for (int rc = r.top(); rc == XB_OK; rc = r.skip())
        out += std::to_string(t.recno()) + ";";
    // Read after the walk, because the choice between index and scan belongs to the walk just
    // made.
    if (used)
        *used = r.usedKeyLookup();
    return out;
}

std::vector<std::string> dirEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    // `readdir` promises no order, so the names are sorted before tests compare them with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Seven records with the awkward values of each field type: an empty text, texts differing only in
// case, a quote inside a name, blank and starred numbers, "nan", negative zero, an unknown logical
// and blank or zero dates. The expected row lists in the tests are record numbers of this table,
// so adding or moving a row changes them.
class XbIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xbWriteTable(m_dir.file("t.dbf"),
                                 {xbField("NAME", 'C', 10), xbField("CNT", 'N', 6),
                                  xbField("RATIO", 'F', 8, 2), xbField("OK", 'L', 1),
                                  xbField("BORN", 'D', 8)},
                                 {{"Boston", "7", "0.50", "T", "20240131"},
                                  {"Albany", "12", "-1.25", "F", "19991231"},
                                  {"Buffalo", "-3", "", "Y", ""},
                                  {"O'Brien", "7", "2", "?", "20000101"},
                                  {"", "nan", "1e3", "n", "20240131"},
                                  {"boston", "", "-0", "T", "00000000"},
                                  {"Albany", "***", "0", "F", "20100615"}}));
        ASSERT_EQ(m_table.open(m_dir.file("t.dbf")), XB_OK);
    }
    // Members are destroyed in reverse order, so the table goes before the directory that holds
    // its file.
    XbTempDir m_dir;
    XbTable m_table;
};

TEST_F(XbIndexTest, OneTagPerFieldAndTheSameRowsAsAScan) {
    ASSERT_EQ(XbIndex::create(m_dir.file("t.aax"), m_table, tagsOf(m_table), "bytes"), XB_OK);
    // Written under a temporary name and renamed: only the index is left.
    EXPECT_EQ(dirEntries(m_dir.path()), (std::vector<std::string>{"t.aax", "t.dbf"}));
    XbIndex index;
    ASSERT_EQ(index.open(m_dir.file("t.aax"), m_table, "bytes"), XB_OK);
    ASSERT_EQ(index.tagCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(index.tagName(i), m_table.fields()[static_cast<size_t>(i)].name);
        EXPECT_EQ(index.tagExpression(i), m_table.fields()[static_cast<size_t>(i)].name);
    }
    // The expected rows are written out, so scan and index can't pass by agreeing on a wrong
    // answer. For `NAME < "Bu"`, Boston, both Albany rows and the empty name qualify; Buffalo is
    // longer than "Bu" and sorts after it, and "boston" sorts after the capitals. `CNT = RECNO()`
    // gives only record 5, whose "nan" equals every number. An .OR. needs both sides answered by
    // the index, as a row may match through either one.
    const struct {
        const char* where;
        const char* rows;
        bool indexed;
    } cases[] = {
        {"NAME = \"Boston\"", "1;", true},
        {"NAME = \"Albany\" .OR. NAME = \"Buffalo\"", "2;3;7;", true},
        {"\"Boston\" = NAME", "1;", true},
        {"NAME = \"Bos\"", "", true},
        {"NAME = \"\"", "5;", true},
        {"NAME < \"Bu\"", "1;2;5;7;", true},
        {"NAME = \"O\"+CHR(39)+\"Brien\"", "4;", true},
        // A field that reads as no number equals every number.
        {"CNT = 7", "1;4;5;", true},
        {"CNT > 5", "1;2;4;", true},
        {"5 < CNT", "1;2;4;", true},
        {"CNT >= 0 .AND. CNT <= 7", "1;4;5;6;7;", true},
        {"CNT < 0", "3;", true},
        {"CNT = -3 .OR. CNT = 12", "2;3;5;", true},
        {"RATIO = 0", "3;6;7;", true},
        {"RATIO >= -1.25 .AND. RATIO < 1", "1;2;3;6;7;", true},
        {"OK = .T.", "1;3;6;", true},
        {"OK = .F.", "2;4;5;7;", true},
        {"BORN = STOD(\"20240131\")", "1;5;", true},
        {"BORN >= \"2000\"", "1;4;5;7;", true},
        // One side the index answers is enough for .AND.
        {"CNT = 7 .AND. LEFT(NAME, 1) = \"B\"", "1;", true},
        // Not answered: rows come from the scan.
        {"NAME <> \"Boston\"", "2;3;4;5;6;7;", false},
        {"CNT = 7 .OR. LEFT(NAME, 1) = \"B\"", "1;3;4;5;", false},
        {"CNT = RECNO()", "5;", false},
        {".NOT. CNT = 7", "2;3;6;7;", false},
        {"\"Boston\" $ NAME", "1;", false},
    };
    for (const auto& c : cases) {
        bool used = false;
        EXPECT_EQ(walk(m_table, c.where, nullptr), c.rows) << c.where;
        EXPECT_EQ(walk(m_table, c.where, &index, &used), c.rows) << c.where;
        EXPECT_EQ(used, c.indexed) << c.where;
    }
}

// The seed is fixed and mt19937 is defined by the standard, so each run builds the same table and
// conditions and a failure can be repeated.
TEST_F(XbIndexTest, RandomTablesGiveTheRowsOfAScan) {
    std::mt19937 rng(12345);
    std::vector<std::vector<std::string>> rows;
    const char* words[] = {"alpha", "Beta", "beta", "gamma", "", "delta ", "ALPHA", "z"};
    for (int i = 0; i < 400; ++i) {
        char num[16];
        // Whole numbers from -20 to 20, which fit the four bytes of N. The decimals below run from
        // -4.00 to 4.00.
        std::snprintf(num, sizeof num, "%d", static_cast<int>(rng() % 41) - 20);
        char dec[16];
        std::snprintf(dec, sizeof dec, "%.2f", (static_cast<int>(rng() % 801) - 400) / 100.0);
        // About one N in thirteen is blank. Braced lists are evaluated left to right, so the order
        // of the random draws is fixed.
        rows.push_back({words[rng() % 8], rng() % 13 == 0 ? "" : num, dec});
    }
    ASSERT_TRUE(xbWriteTable(m_dir.file("r.dbf"),
                             {xbField("W", 'C', 8), xbField("N", 'N', 4), xbField("D", 'N', 7, 2)},
                             rows));
    XbTable t;
    ASSERT_EQ(t.open(m_dir.file("r.dbf")), XB_OK);
    ASSERT_EQ(XbIndex::create(m_dir.file("r.aax"), t, tagsOf(t), "bytes"), XB_OK);
    XbIndex index;
    ASSERT_EQ(index.open(m_dir.file("r.aax"), t, "bytes"), XB_OK);
    // The operator `<>` is left out because the index doesn't answer it, and the check of `used`
    // below expects an index answer for every condition.
    const char* ops[] = {"=", "<", "<=", ">", ">="};
    for (int i = 0; i < 300; ++i) {
        std::string where;
        const int terms = 1 + static_cast<int>(rng() % 3);
        // One to three terms are joined without parentheses, so the conditions also mix .AND. and
        // .OR. by precedence.
        for (int k = 0; k < terms; ++k) {
            if (k)
                where += rng() % 2 ? " .AND. " : " .OR. ";
            const char* op = ops[rng() % 5];
            switch (rng() % 3) {
            case 0:
                where += std::string("W ") + op + " \"" + words[rng() % 8] + "\"";
                break;
            case 1:
                where += std::string("N ") + op + " " +
                         std::to_string(static_cast<int>(rng() % 41) - 20);
                break;
            default:
                where += std::string("D ") + op + " " +
                         std::to_string((static_cast<int>(rng() % 801) - 400) / 100.0);
                break;
            }
        }
        bool used = false;
        EXPECT_EQ(walk(t, where, &index, &used), walk(t, where, nullptr)) << where;
        // Holds at 400 records even for conditions that match nearly all of them. The test with
        // 2000 records shows wide matches going to the scan, so the row count matters here.
        EXPECT_TRUE(used) << where;
    }
}

TEST_F(XbIndexTest, LargerTablesAndPositionedWalks) {
    // Record i + 1 holds N = i % 100 and W = i % 7, so each N value occurs 20 times and each W
    // value about 286 times.
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back({std::to_string(i % 100), "w" + std::to_string(i % 7)});
    ASSERT_TRUE(
        xbWriteTable(m_dir.file("l.dbf"), {xbField("N", 'N', 4), xbField("W", 'C', 4)}, rows));
    XbTable t;
    ASSERT_EQ(t.open(m_dir.file("l.dbf")), XB_OK);
    ASSERT_EQ(XbIndex::create(m_dir.file("l.aax"), t, tagsOf(t), "bytes"), XB_OK);
    XbIndex index;
    ASSERT_EQ(index.open(m_dir.file("l.aax"), t, "bytes"), XB_OK);
    // Most of the records: read in order; few: through the index.
    const struct {
        // `N < 90` matches 1800 of 2000 records and `N = 5 .OR. N > 40` matches 1200, so both are
        // scanned. `N >= 97 .OR. W = "w6"` matches at most 60 + 285 and goes through the index.
        const char* where;
        bool indexed;
    } cases[] = {{"N < 90", false},
                 {"N < 90 .AND. W = \"w3\"", true},
                 {"N = 5", true},
                 {"N = 5 .OR. N > 40", false},
                 {"N >= 97 .OR. W = \"w6\"", true}};
    for (const auto& c : cases) {
        // Starts at the opposite of the expected value, so a walk that never sets it fails the
        // check.
        bool used = !c.indexed;
        EXPECT_EQ(walk(t, c.where, &index, &used), walk(t, c.where, nullptr)) << c.where;
        EXPECT_EQ(used, c.indexed) << c.where;
    }
    // A walk positioned on a record goes on with the next row after it.
    for (XbIndex* lookup : {static_cast<XbIndex*>(nullptr), &index}) {
        // Runs once without and once with the index. N = 5 sits at records 6, 106, 206 and so on,
        // hence 606 as the row after 506.
        XbRelation r(&t);
        ASSERT_EQ(r.setQuery("N = 5"), XB_OK);
        r.setKeyLookup(lookup);
        ASSERT_EQ(r.top(), XB_OK);
        EXPECT_EQ(t.recno(), 6u);
        ASSERT_EQ(r.go(506), XB_OK);
        ASSERT_EQ(r.skip(), XB_OK);
        EXPECT_EQ(t.recno(), 606u);
        // Records past a lowered count end the walk (the next match is 706).
        t.limitRecords(700);
        EXPECT_EQ(r.skip(), XB_EOF);
        // Opening again takes the record count from the file, so the pass with the index doesn't
        // start under the lowered count.
        t.close();
        ASSERT_EQ(t.open(m_dir.file("l.dbf")), XB_OK);
    }
}

TEST_F(XbIndexTest, AnIndexOfAnotherStateOfTheTableIsStale) {
    ASSERT_EQ(XbIndex::create(m_dir.file("t.aax"), m_table, tagsOf(m_table), "bytes"), XB_OK);
    XbIndex index;
    // Another order of text keys.
    EXPECT_EQ(index.open(m_dir.file("t.aax"), m_table, "another order"), XB_INDEX_STALE);
    // A refused open leaves the object closed.
    EXPECT_FALSE(index.isOpen());
    // Older than the table.
    struct utimbuf old = {1000000000, 1000000000};
    ASSERT_EQ(utime(m_dir.file("t.aax").c_str(), &old), 0);
    EXPECT_EQ(index.open(m_dir.file("t.aax"), m_table, "bytes"), XB_INDEX_STALE);
    // An index of another table that is newer than this one.
    ASSERT_EQ(XbIndex::create(m_dir.file("t.aax"), m_table, tagsOf(m_table), "bytes"), XB_OK);
    // This table has one field and one record, where the index was built for five fields and seven
    // records.
    ASSERT_TRUE(xbWriteTable(m_dir.file("u.dbf"), {xbField("NAME", 'C', 10)}, {{"Boston"}}));
    XbTable other;
    ASSERT_EQ(other.open(m_dir.file("u.dbf")), XB_OK);
    EXPECT_EQ(index.open(m_dir.file("t.aax"), other, "bytes"), XB_INDEX_STALE);
    // The table rewritten (same fields, other records) after the index.
    ASSERT_EQ(index.open(m_dir.file("t.aax"), m_table, "bytes"), XB_OK);
    // The open just before succeeds, which shows that the index was good until the table was
    // rewritten.
    index.close();
    ASSERT_TRUE(
        xbWriteTable(m_dir.file("t.dbf"),
                     {xbField("NAME", 'C', 10), xbField("CNT", 'N', 6), xbField("RATIO", 'F', 8, 2),
                      xbField("OK", 'L', 1), xbField("BORN", 'D', 8)},
                     {{"Boston", "7", "0.50", "T", "20240131"}}));
    // A new object reads the header of the rewritten file; `m_table` was opened on the earlier
    // content.
    XbTable rewritten;
    ASSERT_EQ(rewritten.open(m_dir.file("t.dbf")), XB_OK);
    EXPECT_EQ(index.open(m_dir.file("t.aax"), rewritten, "bytes"), XB_INDEX_STALE);
}

TEST_F(XbIndexTest, DamagedIndexesAreRefusedOrNotUsed) {
    ASSERT_EQ(XbIndex::create(m_dir.file("t.aax"), m_table, tagsOf(m_table), "bytes"), XB_OK);
    const std::string good = readBytes(m_dir.file("t.aax"));
    ASSERT_GT(good.size(), 64u);
    XbIndex index;
    // Every truncation is refused.
    for (size_t n = 0; n < good.size(); n += (n < 300 ? 1 : 7)) {
        // Each length up to 300 bytes is tried, then every seventh. Length 0 counts as damage too,
        // unlike a missing file, which gives XB_ERR_OPEN.
        writeBytes(m_dir.file("t.aax"), good.substr(0, n));
        EXPECT_EQ(index.open(m_dir.file("t.aax"), m_table, "bytes"), XB_ERR_INDEX) << n;
    }
    writeBytes(m_dir.file("t.aax"), std::string(4096, 'x'));
    EXPECT_EQ(index.open(m_dir.file("t.aax"), m_table, "bytes"), XB_ERR_INDEX);
    EXPECT_EQ(index.open(m_dir.file("missing.aax"), m_table, "bytes"), XB_ERR_OPEN);
    // Any one byte changed: refused at open, or the tag whose data it is
    // answers nothing; the rows stay those of a scan.
    const char* queries[] = {"NAME = \"Albany\"", "CNT > 5", "RATIO <= 0", "OK = .T.",
                             "BORN >= \"2000\""};
    // Counts queries whose tag was refused after a successful open. The minimum checked at the end
    // keeps the test from passing when every damaged file is refused at open and no query runs.
    int unused = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        // XOR with a nonzero mask changes the byte whatever its value. The copy is made anew for
        // each position, so exactly one byte differs from the good file.
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        writeBytes(m_dir.file("t.aax"), bad);
        // The same file may keep its identity from one write to the next.
        XbIndex::dropCachedTags();
        const int rc = index.open(m_dir.file("t.aax"), m_table, "bytes");
        // Any refusal will do here, as the code depends on which byte was hit.
        if (rc != XB_OK)
            continue;
        // One query per field, so the data of all five tags is read.
        for (const char* q : queries) {
            bool used = true;
            EXPECT_EQ(walk(m_table, q, &index, &used), walk(m_table, q, nullptr))
                << q << " at " << at;
            unused += used ? 0 : 1;
        }
        index.close();
    }
    // Damage inside tag data opens and is caught when the tag is read.
    EXPECT_GT(unused, 100);
}

TEST_F(XbIndexTest, CreateRefusesWhatItCannotIndexAndLeavesNothing) {
    EXPECT_EQ(XbIndex::create(m_dir.file("t.aax"), m_table, {{"X", "NOSUCH"}}, "bytes"),
              XB_ERR_ARGS);
    EXPECT_EQ(XbIndex::create(m_dir.file("nodir/t.aax"), m_table, tagsOf(m_table), "bytes"),
              XB_ERR_OPEN);
    // Text hooks that order texts their own way without sort keys.
    XbTextHooks hooks = {};
    // Calling all texts equal is enough: what counts is that a comparison is set while the other
    // hooks stay null.
    hooks.compare2 = [](const char*, size_t, const char*, size_t) { return 0; };
    xbSetTextHooks(&hooks);
    EXPECT_EQ(XbIndex::create(m_dir.file("t.aax"), m_table, tagsOf(m_table), "own"), XB_ERR_ARGS);
    // A numeric tag needs no text order, so the same hooks don't stop it.
    EXPECT_EQ(XbIndex::create(m_dir.file("t.aax"), m_table, {{"CNT", "CNT"}}, "own"), XB_OK);
    // The hooks are global and point to a local variable, so they are cleared before the test
    // ends; later tests would otherwise run under them.
    xbSetTextHooks(nullptr);
    // The `t.aax` found here comes from the one successful call; the refused ones left no file
    // under a visible name.
    EXPECT_EQ(dirEntries(m_dir.path()), (std::vector<std::string>{"t.aax", "t.dbf"}));
}

} // namespace
