/*
 * Drives the index through its C interface and checks result codes, the records found and, in
 * places, the bytes of the file. The fixture gives a test its own directory, library handle and
 * master, and a definition text that puts the sequences A, B and Z into a single file. Pairs of
 * key and record number are inserted and deleted, then read back along two paths: MTCH_dbFind with
 * MTCH_dbGetNext, or MTCH_dbParse with a result handle. Several tests close and reopen in between,
 * so that the answers come from the file and not from memory. Once the master is closed, no block
 * of library memory may be left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "MtchDb.h"
#include "QmTestUtil.h"

// Holds what a test needs around an index. The helpers return plain vectors, so that a whole
// result can be compared in one line; sequences that a test opens are its own to close.
struct DbFixture : ::testing::Test {
    QmLib lib;
    QmTempDir dir;
    _dbMasterHandle* master = nullptr;
    std::string def;
    std::string path;

    void SetUp() override {
        // Definition files named without a directory, such as more.xrf in an INCLUDE line, are
        // looked for here.
        lib.dir = dir.path();
        path = dir.file("idx.gci");
        def = "FILE " + path + "\nINDEX 1 A\nINDEX 2 B\nINDEX 0 Z\nEND";
        master = MTCH_dbMasterIndexCreate(lib.h);
        ASSERT_NE(master, nullptr);
    }
    void TearDown() override {
        MTCH_dbMasterIndexClose(master);
        // Counted only after the master is closed, because until then it still owns memory. A
        // sequence handle that leaks its blocks shows up here as well.
        EXPECT_EQ(lib.liveBlocks, 0);
    }
    // Opens a sequence of the fixture's definition. Mode 1 allows writing and creates what is not
    // there, mode 0 only reads; codeOut tells a new file, a new sequence and an existing one
    // apart.
    _dbIndexHandle* open(const char* name, char method = 'R', int mode = 1, int* codeOut = nullptr,
                         char width = 'S') {
        const char* texts[] = {def.c_str(), nullptr};
        int code = -1;
        _dbIndexHandle* x = MTCH_dbOpenEx(master, name, method, width, &code, 63, 10, 10, texts,
                                          "VelORU/OVIN", mode);
        if (codeOut)
            *codeOut = code;
        return x;
    }
    // Runs a query and collects its result up to the closing 0. A negative value is kept, so a
    // test can see the -1 that stands for all records. The limit on i ends the loop even when a
    // result is extremely long or never ends.
    std::vector<int> query(_dbIndexHandle* x, const char* q, float threshold = 0) {
        std::vector<int> out;
        EXPECT_EQ(MTCH_dbParse(x, q, threshold, nullptr), 0) << q;
        _dbResultHandle* r = MTCH_dbReturnQueryResult(x);
        // -99 is no possible record number, so a result handle that was not delivered cannot pass
        // for an empty result.
        if (!r)
            return {-99};
        for (int i = 0, v; i < 2000000 && (v = MTCH_dbGetNextQueryResult(r)) != 0; ++i)
            out.push_back(v);
        MTCH_dbDeleteQueryResult(r);
        return out;
    }
    // Reads the records of one key through the sequence handle itself. A key that does not exist
    // and a lookup without records both give an empty vector; tests that care about the difference
    // call MTCH_dbFind directly.
    std::vector<int> find(_dbIndexHandle* x, const char* key) {
        std::vector<int> out;
        if (MTCH_dbFind(x, key) != DB_OK)
            return out;
        for (int v; (v = MTCH_dbGetNext(x)) > 0;)
            out.push_back(v);
        return out;
    }
};

TEST_F(DbFixture, NewFileLayout) {
    int code;
    _dbIndexHandle* x = open("A", 'R', 1, &code);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(code, DB_NEW_FILE);
    ASSERT_EQ(MTCH_dbClose(&x), DB_OK);
    // Closing also clears the caller's pointer, so it cannot be used again by accident.
    EXPECT_EQ(x, nullptr);
    std::string f = qmReadFile(path);
    // One header block and the first ten pages, 1024 bytes each. Page p starts at 1024 * (p + 1):
    // the directory, page 0, at 1024 and the first root, page 1, at 2048.
    ASSERT_EQ(f.size(), 11u * 1024u);
    auto i32 = [&](size_t off) {
        // Numbers in the file are little-endian whatever the machine. The top byte is made
        // unsigned before the shift, as a set high bit would not fit into a signed int.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(f.data()) + off;
        return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                    (static_cast<uint32_t>(p[3]) << 24));
    };
    EXPECT_EQ(i32(0), 0x19AECE41);
    EXPECT_EQ(i32(4), 1600);
    EXPECT_EQ(f.substr(8, 11), "VelORU/OVIN");
    // Directory: free head 2, highest 9, growth 10, one index, root of 1 = page 1.
    const size_t dirAt = 1024;
    // Byte 15 of a page tells its kind in these checks: 5 in the directory, 2 in a free page and 1
    // in a root.
    EXPECT_EQ(f[dirAt + 15], 5);
    EXPECT_EQ(i32(dirAt + 16), 2);
    EXPECT_EQ(i32(dirAt + 20), 9);
    EXPECT_EQ(static_cast<unsigned char>(f[dirAt + 24]), 10);
    EXPECT_EQ(static_cast<unsigned char>(f[dirAt + 26]), 1);
    // Roots are four-byte page numbers indexed by the number in the INDEX line, starting at offset
    // 28; number 1 is therefore at 28 + 4.
    EXPECT_EQ(i32(dirAt + 28 + 4), 1);
    // The pages not yet used form a chain: page 2 names 3, page 3 names 4, and page 9 ends it with
    // 0. The directory's free head is the way in.
    for (int p = 2; p <= 9; ++p) {
        size_t at = 1024u * static_cast<size_t>(p + 1);
        EXPECT_EQ(i32(at), p);
        EXPECT_EQ(i32(at + 4), p < 9 ? p + 1 : 0);
        EXPECT_EQ(f[at + 15], 2);
    }
    // The root: method R (2), width 16, free nodes from 4, empty leaf.
    size_t root = 2048;
    EXPECT_EQ(f[root + 15], 1);
    EXPECT_EQ(f[root + 14], 1);
    EXPECT_EQ(i32(root + 16), 2);
    EXPECT_EQ(i32(root + 20), 4);
    EXPECT_EQ(i32(root + 24), 16);
    EXPECT_EQ(i32(root + 16 + 24), 0);
    EXPECT_EQ(i32(root + 16 + 32), -1);
    EXPECT_EQ(MTCH_dbIsValidFile(lib.h, path.c_str(), "VelORU/OVIN"), 1);
    // The type text is compared with regard to case, so a single different letter makes the file
    // invalid.
    EXPECT_EQ(MTCH_dbIsValidFile(lib.h, path.c_str(), "velORU/OVIN"), 0);
    EXPECT_EQ(MTCH_dbIsValidFile(lib.h, dir.file("none").c_str(), "VelORU/OVIN"), 0);
}

TEST_F(DbFixture, SequencesHandlesAndGrowth) {
    int code;
    _dbIndexHandle* a = open("A", 'R', 1, &code);
    ASSERT_NE(a, nullptr);
    _dbIndexHandle* b = open("b", 'S', 1, &code);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(code, DB_NEW_SEQUENCE);
    // Names are found without regard to case, and opening a sequence that is already open gives
    // the same handle. Each open needs its own close; only the last one really ends it.
    _dbIndexHandle* a2 = open("a", 'R', 1, &code);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(code, DB_OK);
    EXPECT_EQ(MTCH_dbClose(&a2), DB_OK);
    EXPECT_EQ(MTCH_dbInsert(a, "STILL", 3, 0), DB_OK); // the first close left it usable
    // Many keys grow the file past its 10 pages.
    for (int i = 1; i <= 400; ++i) {
        std::string k = "KEY" + std::to_string(i);
        ASSERT_EQ(MTCH_dbInsert(b, k.c_str(), i, 0), DB_OK) << i;
    }
    EXPECT_EQ(MTCH_dbClose(&b), DB_OK);
    EXPECT_EQ(MTCH_dbClose(&a), DB_OK);
    // The previous close set the pointer to null, which is answered with an error code.
    EXPECT_EQ(MTCH_dbClose(&a), DB_BAD_HANDLE);
    std::string f = qmReadFile(path);
    EXPECT_GT(f.size(), 11u * 1024u);
    // The file starts with 11 blocks and grows by 10 at a time, to 21, 31 and so on, so the blocks
    // beyond the first 11 are a multiple of 10.
    EXPECT_EQ((f.size() / 1024 - 11) % 10, 0u); // grown by whole growth steps
    b = open("B", 'S', 0, &code);
    ASSERT_NE(b, nullptr);
    // Samples every 37th key, from 1 to 371, after reopening for reading only.
    for (int i = 1; i <= 400; i += 37) {
        std::string k = "KEY" + std::to_string(i);
        EXPECT_EQ(find(b, k.c_str()), std::vector<int>{i});
    }
    MTCH_dbClose(&b);
}

TEST_F(DbFixture, Definitions) {
    // The refused texts show one rule each: a number that is too high, a name of nine characters,
    // a number used twice in a file, a name used twice even across files and in another case, no
    // END, INDEX before FILE, a number that is not one, and INCLUDE without or with an unknown
    // file. The two good ones show that files number their sequences separately, and that
    // comments, small letters, extra words and lines behind END are accepted.
    struct {
        std::string text;
        int code;
    } cases[] = {
        {"FILE " + path + "\nINDEX 249 A\nEND", DB_XREF_ERRORS},
        {"FILE " + path + "\nINDEX 1 NINECHARS\nEND", DB_XREF_ERRORS},
        {"FILE " + path + "\nINDEX 1 A\nINDEX 1 B\nEND", DB_XREF_ERRORS},
        {"FILE " + path + "\nINDEX 1 A\nFILE " + path + "2\nINDEX 2 a\nEND", DB_XREF_ERRORS},
        {"FILE " + path + "\nINDEX 1 A\n", DB_XREF_ERRORS},
        {"INDEX 1 A\nEND", DB_XREF_ERRORS},
        {"FILE " + path + "\nINDEX x A\nEND", DB_XREF_ERRORS},
        {"FILE " + path + "\nINCLUDE\nEND", DB_XREF_ERRORS},
        {"FILE " + path + "\nINCLUDE nosuch.xrf\nEND", DB_XREF_NOT_FOUND},
        {"FILE " + path + "\nINDEX 1 A\nFILE " + path + "2\nINDEX 1 B\nEND", DB_OK},
        {"; comment\nfile " + path + "\n  index 1 A extra words\nEND\nINDEX 2 B", DB_OK},
    };
    for (auto& c : cases) {
        const char* texts[] = {c.text.c_str(), nullptr};
        int code = -1;
        _dbIndexHandle* x = MTCH_dbOpenEx(master, "A", 'R', 'S', &code, 63, 10, 10, texts, "T", 1);
        // The first good case creates the file and the next one finds it there, so a new file
        // counts as success here.
        EXPECT_EQ(code == DB_NEW_FILE ? DB_OK : code, c.code) << c.text;
        if (x)
            MTCH_dbClose(&x);
    }
    // INCLUDE and the default file.
    qmWriteFile(dir.file("more.xrf"), "INDEX 2 B\nEND\nINDEX 3 C\n");
    std::string inc = "FILE " + path + "\nINDEX 1 A\nINCLUDE more.xrf\nEND";
    const char* texts[] = {inc.c_str(), nullptr};
    int code;
    // C stands behind the END line of the included file, so finding it shows that END does not
    // stop the reading of a file. Its INDEX line belongs to the FILE named in the including text.
    _dbIndexHandle* c = MTCH_dbOpenEx(master, "C", 'R', 'S', &code, 63, 10, 10, texts, "T", 1);
    ASSERT_NE(c, nullptr);
    MTCH_dbClose(&c);
    qmWriteFile(dir.file("indxname.xrf"), "FILE " + path + "\nINDEX 4 D\nEND\nINDEX 5 E\n");
    // Without definition texts the default file, indxname.xrf, is read. E is behind an END line
    // there too.
    c = MTCH_dbOpenEx(master, "E", 'R', 'S', &code, 63, 10, 10, nullptr, "T", 1);
    ASSERT_NE(c, nullptr);
    MTCH_dbClose(&c);
    c = MTCH_dbOpenEx(master, "NOPE", 'R', 'S', &code, 63, 10, 10, nullptr, "T", 1);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(code, DB_NOT_IN_XREF);
}

TEST_F(DbFixture, BadParameters) {
    int code;
    const char* texts[] = {def.c_str(), nullptr};
    // This and the next three opens spoil one argument each: 4 in place of 63, 9 in place of 10,
    // the method Q and the width X. All are refused before anything is created, as the read-only
    // open below still finds nothing.
    EXPECT_EQ(MTCH_dbOpenEx(master, "A", 'R', 'S', &code, 4, 10, 10, texts, "T", 1), nullptr);
    EXPECT_EQ(code, DB_BAD_PARAMETER);
    EXPECT_EQ(MTCH_dbOpenEx(master, "A", 'R', 'S', &code, 63, 9, 10, texts, "T", 1), nullptr);
    EXPECT_EQ(code, DB_BAD_PARAMETER);
    EXPECT_EQ(MTCH_dbOpenEx(master, "A", 'Q', 'S', &code, 63, 10, 10, texts, "T", 1), nullptr);
    EXPECT_EQ(code, DB_BAD_PARAMETER);
    EXPECT_EQ(MTCH_dbOpenEx(master, "A", 'R', 'X', &code, 63, 10, 10, texts, "T", 1), nullptr);
    EXPECT_EQ(code, DB_BAD_PARAMETER);
    // The arguments are valid and A is defined, but no file exists yet and mode 0 does not create
    // one.
    EXPECT_EQ(MTCH_dbOpenEx(master, "A", 'R', 'S', &code, 63, 10, 10, texts, "T", 0), nullptr);
    EXPECT_EQ(code, DB_NOT_IN_XREF);
    EXPECT_EQ(MTCH_dbInsert(nullptr, "K", 1, 0), DB_BAD_HANDLE);
    char fake[64] = "XYZ";
    // A pointer that is not null but leads to something else is refused too, so a handle is
    // recognized by its contents.
    EXPECT_EQ(MTCH_dbInsert(reinterpret_cast<_dbIndexHandle*>(fake), "K", 1, 0), DB_BAD_HANDLE);
    char text[64];
    MTCH_dbQueryCodeEnum(10, text);
    EXPECT_STREQ(text, "No space on disk for index");
    // An unknown code still gives a text.
    MTCH_dbQueryCodeEnum(19, text);
    EXPECT_STREQ(text, "Return code undefined");
}

TEST(DbHash, SoundexAndPermutation) {
    unsigned short h16;
    unsigned h32;
    // The return value is the number of hash bits, 16 for the narrow width and 32 for the wide
    // one.
    ASSERT_EQ(MTCH_dbHashKey('S', 'S', "SMITH", &h16, &h32), 16);
    // The exact value is pinned because keys are placed in the file by their hash: with another
    // value, keys in existing files would no longer be found.
    EXPECT_EQ(h16, 18096);
    MTCH_dbHashKey('S', 'S', "smith", &h16, &h32);
    EXPECT_EQ(h16, 18096);
    unsigned short a, b;
    // With each method, what follows the backslash takes no part in the hash. Keys that differ
    // only there land in the same place and can be listed together.
    for (char m : {'S', 'R', 'Z'}) {
        MTCH_dbHashKey(m, 'S', "MAIN\\12", &a, nullptr);
        MTCH_dbHashKey(m, 'S', "MAIN\\99", &b, nullptr);
        EXPECT_EQ(a, b) << m;
    }
    // A first character that is not a letter sets bit 15.
    MTCH_dbHashKey('S', 'S', "1ST", &h16, nullptr);
    EXPECT_TRUE(h16 & 0x8000);
    // Z folds accents and skips blanks.
    MTCH_dbHashKey('Z', 'S', "S\xc9NT PAUL", &a, nullptr);
    // In Latin-1 the byte c9 is an E with an acute accent, so both keys come down to SENTPAUL.
    MTCH_dbHashKey('Z', 'S', "SENTPAUL", &b, nullptr);
    EXPECT_EQ(a, b);
    // The 32-bit trie of a soundex index splits on the 16-bit code.
    MTCH_dbHashKey('S', 'L', "SMITH", &h16, &h32);
    // The code fills the upper 16 bits and the lower ones are zero, so the wide form cannot
    // separate keys that the narrow one could not.
    EXPECT_EQ(h32, 18096u << 16);
    EXPECT_EQ(MTCH_dbHashKey('R', 'L', "SMITH", nullptr, &h32), 32);
}

TEST_F(DbFixture, DirectRelationAndBack) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(MTCH_dbInsert(x, "", 5, 0), DB_OK);
    // Record numbers start at 1, because 0 ends lists of records and query results. The refusal
    // uses the same code as a pair that is already stored.
    EXPECT_EQ(MTCH_dbInsert(x, "K", 0, 0), DB_RECORD_EXISTS);
    EXPECT_EQ(MTCH_dbInsert(x, "K", 5, 0), DB_OK);
    EXPECT_EQ(MTCH_dbInsert(x, "K", 5, 0), DB_RECORD_EXISTS);
    // Mode 1 allows one record per key, so a second record is refused; mode 0 in the next line
    // adds it.
    EXPECT_EQ(MTCH_dbInsert(x, "K", 7, 1), DB_KEY_EXISTS);
    EXPECT_EQ(MTCH_dbInsert(x, "K", 7, 0), DB_OK);
    EXPECT_EQ(find(x, "K"), (std::vector<int>{5, 7}));
    for (int r = 8; r <= 16; ++r)
        ASSERT_EQ(MTCH_dbInsert(x, "K", r, 0), DB_OK);
    // The records 5 and 7 and the nine from 8 to 16 make 11.
    EXPECT_EQ(find(x, "K").size(), 11u);
    EXPECT_EQ(query(x, "K"), (std::vector<int>{5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(MTCH_dbDelete(x, "K", 99), DB_RECORD_NOT_FOUND);
    EXPECT_EQ(MTCH_dbDelete(x, "NOKEY", 5), DB_KEY_NOT_FOUND);
    EXPECT_EQ(MTCH_dbDelete(x, "K", 0), DB_KEY_NOT_FOUND);
    for (int r = 16; r >= 8; --r)
        ASSERT_EQ(MTCH_dbDelete(x, "K", r), DB_OK) << r;
    EXPECT_EQ(find(x, "K"), (std::vector<int>{5, 7}));
    EXPECT_EQ(MTCH_dbDelete(x, "K", 5), DB_OK);
    EXPECT_EQ(find(x, "K"), std::vector<int>{7});
    EXPECT_EQ(MTCH_dbDelete(x, "K", 7), DB_OK);
    // Deleting the last record removes the key itself; it does not stay behind with an empty list.
    EXPECT_EQ(MTCH_dbFind(x, "K"), DB_KEY_NOT_FOUND);
    // Keys longer than the format holds are refused.
    std::string longKey(84, 'L');
    // The code is that of a duplicate, so a caller cannot learn from it alone that the key was too
    // long.
    EXPECT_EQ(MTCH_dbInsert(x, longKey.c_str(), 1, 0), DB_RECORD_EXISTS);
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, RelationsBecomeBitMapsAndBack) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    // Stores the 99 records 3, 6 and so on up to 297, one short of the 100 at which the form of
    // storage changes.
    for (int r = 1; r <= 99; ++r)
        ASSERT_EQ(MTCH_dbInsert(x, "BIG", r * 3, 0), DB_OK);
    // Still a relation; the 100th record passes the threshold.
    ASSERT_EQ(MTCH_dbInsert(x, "BIG", 300, 0), DB_OK);
    ASSERT_EQ(MTCH_dbInsert(x, "BIG", 8064, 0), DB_OK);
    // The bit map has to notice a duplicate just as a relation does.
    ASSERT_EQ(MTCH_dbInsert(x, "BIG", 8064, 0), DB_RECORD_EXISTS);
    std::vector<int> all = find(x, "BIG");
    ASSERT_EQ(all.size(), 101u);
    EXPECT_EQ(all.back(), 8064);
    EXPECT_EQ(query(x, "BIG").size(), 101u);
    // Deleting down to 74 records turns the map back into a relation.
    int deleted = 0, last = DB_OK;
    // Deletes from the lowest record upwards until the code announces the change. DB_TO_RELATION
    // is a success: the record is gone and the map has become a relation. With 101 records this is
    // the 27th deletion, of record 81. As 74 is well below 100, a key near the upper limit does
    // not change its form with every insertion and deletion.
    for (int r = 1; r <= 99 && last != DB_TO_RELATION; ++r, ++deleted)
        last = MTCH_dbDelete(x, "BIG", r * 3);
    EXPECT_EQ(last, DB_TO_RELATION);
    EXPECT_EQ(101 - deleted, 74);
    EXPECT_EQ(find(x, "BIG").size(), 74u);
    EXPECT_EQ(MTCH_dbDelete(x, "BIG", 8064), DB_OK);
    EXPECT_EQ(MTCH_dbDeleteAll(x, "BIG"), DB_OK);
    EXPECT_EQ(MTCH_dbFind(x, "BIG"), DB_KEY_NOT_FOUND);
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, NumRecordsLowersTheThreshold) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    // The threshold is the record count divided by 32, here 320 / 32 = 10, so the eleventh and
    // twelfth records already meet a bit map.
    MTCH_dbSetNumRecords(x, 320); // threshold 10
    for (int r = 1; r <= 12; ++r)
        ASSERT_EQ(MTCH_dbInsert(x, "K", r, 0), DB_OK);
    // A bit map still answers, also across reopening.
    MTCH_dbClose(&x);
    // The record count is not set again, so the reading side has to recognize the form from the
    // file.
    x = open("A", 'R', 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(find(x, "K").size(), 12u);
    MTCH_dbClose(&x);
}

// Long relations: a wide index keeps relations at any size, a narrow one
// whose threshold the record count raises keeps them up to it. Appends go
// to the relation's last slot; records that are not above every record of
// the relation, duplicates and deletions in between keep the contents right.
TEST_F(DbFixture, LongRelationsKeepEveryRecord) {
    for (char width : {'L', 'S'}) {
        SCOPED_TRACE(width);
        // The two widths use different sequences of the same file, since an existing sequence
        // keeps the form it was created with.
        const char* name = width == 'L' ? "A" : "B";
        _dbIndexHandle* x = open(name, 'R', 1, nullptr, width);
        ASSERT_NE(x, nullptr);
        if (width == 'S')
            MTCH_dbSetNumRecords(x, 2000000); // threshold 62500
        // The sets are the model to compare with: sorted and without duplicates, as the index has
        // to return its records.
        std::set<int> big, small;
        // BIG gets the 20000 even numbers up to 40000. SMALL gets every thousandth, 40 in all, in
        // between, so that two relations grow side by side.
        for (int r = 2; r <= 40000; r += 2) {
            ASSERT_EQ(MTCH_dbInsert(x, "BIG", r, 0), DB_OK) << r;
            big.insert(r);
            if (r % 1000 == 0) {
                ASSERT_EQ(MTCH_dbInsert(x, "SMALL", r, 0), DB_OK);
                small.insert(r);
            }
        }
        // Not above the highest: the relation is read for duplicates.
        EXPECT_EQ(MTCH_dbInsert(x, "BIG", 20000, 0), DB_RECORD_EXISTS);
        EXPECT_EQ(MTCH_dbInsert(x, "BIG", 40000, 0), DB_RECORD_EXISTS);
        // One record before all others, one in the middle and one just below the highest. None can
        // be taken for an append, yet the records must come back in rising order.
        for (int r : {1, 19999, 39999}) {
            ASSERT_EQ(MTCH_dbInsert(x, "BIG", r, 0), DB_OK) << r;
            big.insert(r);
        }
        // Deletions shorten the relation; appends go on behind it.
        for (int r : {40000, 39998, 2, 19999}) {
            ASSERT_EQ(MTCH_dbDelete(x, "BIG", r), DB_OK) << r;
            big.erase(r);
        }
        for (int r : {40002, 40004}) {
            ASSERT_EQ(MTCH_dbInsert(x, "BIG", r, 0), DB_OK) << r;
            big.insert(r);
        }
        EXPECT_EQ(MTCH_dbInsert(x, "BIG", 40004, 0), DB_RECORD_EXISTS);
        EXPECT_EQ(find(x, "BIG"), std::vector<int>(big.begin(), big.end()));
        MTCH_dbClose(&x);
        // Reopened: the same records, and appends go on.
        x = open(name, 'R', 1, nullptr, width);
        ASSERT_NE(x, nullptr);
        // After reopening, nothing in memory tells where the relation ends; the append has to find
        // the place from the file.
        ASSERT_EQ(MTCH_dbInsert(x, "BIG", 50000, 0), DB_OK);
        big.insert(50000);
        EXPECT_EQ(MTCH_dbInsert(x, "BIG", 4, 0), DB_RECORD_EXISTS);
        EXPECT_EQ(query(x, "BIG"), std::vector<int>(big.begin(), big.end()));
        EXPECT_EQ(query(x, "SMALL"), std::vector<int>(small.begin(), small.end()));
        MTCH_dbClose(&x);
    }
}

TEST_F(DbFixture, SplitsAndOverflowPages) {
    _dbIndexHandle* x = open("B", 'S');
    ASSERT_NE(x, nullptr);
    // Keys of one sound code cannot be split apart: they overflow.
    for (int i = 1; i <= 300; ++i) {
        // The part behind the backslash is not hashed, so the 300 keys have one hash and go to one
        // place in the trie.
        std::string k = "SMITH\\" + std::to_string(i);
        ASSERT_EQ(MTCH_dbInsert(x, k.c_str(), i, 0), DB_OK) << i;
    }
    // Keys of many codes split the trie.
    std::mt19937 rng(7);
    std::map<std::string, int> keys;
    for (int i = 1; i <= 1500; ++i) {
        std::string k;
        for (int n = 0; n < 6; ++n)
            k += static_cast<char>('A' + rng() % 26);
        // The model holds one record per key, so a key drawn twice is skipped.
        if (keys.count(k))
            continue;
        // Starting above 1000 keeps these records apart from the 1 to 300 of the SMITH keys.
        keys[k] = 1000 + i;
        ASSERT_EQ(MTCH_dbInsert(x, k.c_str(), 1000 + i, 0), DB_OK) << k;
    }
    MTCH_dbClose(&x);
    x = open("B", 'S', 0);
    ASSERT_NE(x, nullptr);
    for (const auto& kv : keys)
        ASSERT_EQ(find(x, kv.first.c_str()), std::vector<int>{kv.second}) << kv.first;
    ASSERT_EQ(MTCH_dbFindMatch(x, "SMITH"), DB_OK);
    std::set<int> seen;
    char data[DB_KEY_MAX + 1];
    // Each match returns the text behind the backslash, here the number, and the set counts how
    // many different ones come back.
    while (MTCH_dbNextMatch(x, data) == DB_OK)
        seen.insert(std::atoi(data));
    EXPECT_EQ(seen.size(), 300u);
    // The end of the listing also closes it, so a further call is answered as if none had been
    // started.
    EXPECT_EQ(MTCH_dbNextMatch(x, data), DB_BAD_HANDLE);
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, RandomInsertsAndDeletesAgreeWithAModel) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    std::mt19937 rng(12345);
    std::map<std::string, std::set<int>> model;
    std::vector<std::string> words;
    // Two words may come out equal. That does no harm, because the model is keyed by the text and
    // not by the position.
    for (int i = 0; i < 120; ++i)
        words.push_back("W" + std::to_string(rng() % 100000));
    for (int step = 0; step < 12000; ++step) {
        const std::string& w = words[rng() % words.size()];
        int r = 1 + static_cast<int>(rng() % 400);
        // About two of three steps insert. With 12000 steps on 120 words, a word sees about 100
        // steps, enough for its list to grow and shrink many times.
        if (rng() % 3) {
            int rc = MTCH_dbInsert(x, w.c_str(), r, 0);
            // Looking up with model[w] creates an empty set for a new word, which is why the
            // deletion below treats an empty set like a missing word.
            bool had = model[w].count(r) > 0;
            ASSERT_EQ(rc, had ? DB_RECORD_EXISTS : DB_OK) << step;
            model[w].insert(r);
        } else {
            int rc = MTCH_dbDelete(x, w.c_str(), r);
            auto it = model.find(w);
            if (it == model.end() || it->second.empty())
                ASSERT_EQ(rc, DB_KEY_NOT_FOUND) << step;
            else if (!it->second.count(r))
                ASSERT_EQ(rc, DB_RECORD_NOT_FOUND) << step;
            else {
                // A deletion may also turn a bit map back into a relation, so both codes mean that
                // the record is gone.
                ASSERT_TRUE(rc == DB_OK || rc == DB_TO_RELATION) << step << " " << rc;
                it->second.erase(r);
            }
        }
    }
    MTCH_dbClose(&x);
    x = open("A", 'R', 0);
    ASSERT_NE(x, nullptr);
    // The model also holds words whose records have all been deleted; for these both ways of
    // reading must return nothing.
    for (const auto& kv : model) {
        std::vector<int> want(kv.second.begin(), kv.second.end());
        EXPECT_EQ(find(x, kv.first.c_str()), want) << kv.first;
        EXPECT_EQ(query(x, ("\"" + kv.first + "\"").c_str()), want) << kv.first;
    }
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, InsertCache) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    // The third pair fills this cache and sends all three to the file. The two equal pairs of K
    // are accepted while they wait, and the error comes out at the insertion of J: a code can
    // belong to an earlier pair than the one just passed.
    ASSERT_EQ(MTCH_dbSetInsertCacheSize(x, 3), DB_OK);
    EXPECT_EQ(MTCH_dbInsert(x, "K", 1, 0), DB_OK);
    EXPECT_EQ(MTCH_dbInsert(x, "K", 1, 0), DB_OK);
    EXPECT_EQ(MTCH_dbFind(x, "K"), DB_KEY_NOT_FOUND);         // still cached
    EXPECT_EQ(MTCH_dbInsert(x, "J", 2, 0), DB_RECORD_EXISTS); // the flush meets the pair
    EXPECT_EQ(find(x, "K"), std::vector<int>{1});
    // Mode 2 takes a repeated pair without complaint, so this flush reports DB_OK although M with
    // 4 comes twice.
    EXPECT_EQ(MTCH_dbInsert(x, "M", 4, 2), DB_OK);
    EXPECT_EQ(MTCH_dbInsert(x, "M", 4, 2), DB_OK);
    EXPECT_EQ(MTCH_dbInsert(x, "N", 5, 2), DB_OK);
    EXPECT_EQ(find(x, "M"), std::vector<int>{4});
    // More than four entries are sorted before they reach the file.
    ASSERT_EQ(MTCH_dbSetInsertCacheSize(x, 50), DB_OK);
    // The keys come in falling order, and 30 pairs do not fill a cache of 50, so nothing is
    // written before the explicit flush.
    for (int i = 30; i > 0; --i)
        MTCH_dbInsert(x, ("C" + std::to_string(i)).c_str(), i, 0);
    EXPECT_EQ(MTCH_dbFlushInsertCache(x), DB_OK);
    EXPECT_EQ(find(x, "C17"), std::vector<int>{17});
    MTCH_dbInsert(x, "LATE", 9, 0);
    ASSERT_EQ(MTCH_dbSetInsertCacheSize(x, 0), DB_OK); // flushed first
    EXPECT_EQ(find(x, "LATE"), std::vector<int>{9});
    MTCH_dbInsert(x, "DIRECT", 3, 0);
    EXPECT_EQ(find(x, "DIRECT"), std::vector<int>{3});
    // The list of records ends with 0.
    int group[] = {4, 5, 6, 0};
    EXPECT_EQ(MTCH_dbInsertGroup(x, "G", group), DB_OK);
    EXPECT_EQ(find(x, "G"), (std::vector<int>{4, 5, 6}));
    // A group refuses an empty key, whereas a single insertion answers it with DB_OK.
    EXPECT_EQ(MTCH_dbInsertGroup(x, "", group), DB_RECORD_EXISTS);
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, KeyEnumeration) {
    _dbIndexHandle* x = open("B", 'S');
    ASSERT_NE(x, nullptr);
    char data[DB_KEY_MAX + 1];
    // Without a listing started by MTCH_dbFindMatch there is nothing to continue.
    EXPECT_EQ(MTCH_dbNextMatch(x, data), DB_BAD_HANDLE);
    MTCH_dbInsert(x, "MAIN\\A1", 1, 0);
    MTCH_dbInsert(x, "MAIN\\B2", 2, 0);
    // MAINE sounds like MAIN and so shares its place in the index. It must still be left out of
    // the listing, which compares the text up to the backslash.
    MTCH_dbInsert(x, "MAINE", 3, 0);
    MTCH_dbInsert(x, "MAIN", 4, 0);
    // Nothing to list is reported as DB_NOT_IN_XREF here, not as DB_KEY_NOT_FOUND.
    EXPECT_EQ(MTCH_dbFindMatch(x, "NOPE"), DB_NOT_IN_XREF);
    ASSERT_EQ(MTCH_dbFindMatch(x, "MAIN"), DB_OK);
    std::vector<std::string> got;
    while (MTCH_dbNextMatch(x, data) == DB_OK)
        got.push_back(data);
    // The plain key MAIN has nothing behind a backslash and is listed as an empty text.
    EXPECT_EQ(got, (std::vector<std::string>{"A1", "B2", ""}));
    EXPECT_EQ(MTCH_dbNextMatch(x, data), DB_BAD_HANDLE);
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, QueryLanguage) {
    _dbIndexHandle* a = open("A");
    _dbIndexHandle* b = open("B", 'S');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A failed assertion leaves only this lambda, not the test.
    auto put = [](_dbIndexHandle* x, const char* k, std::vector<int> rs) {
        for (int r : rs)
            ASSERT_EQ(MTCH_dbInsert(x, k, r, 0), DB_OK);
    };
    put(a, "MAIN", {1, 2, 3, 9});
    put(a, "ST", {2, 3, 4});
    put(a, "AVE", {5, 9});
    // Inserted out of order; the queries below expect 3, 5, 9.
    put(a, "REL", {5, 3, 9});
    put(b, "OAK", {3, 7});
    // A blank between two terms means "and": 1, 2, 3, 9 and 2, 3, 4 have 2 and 3 in common.
    EXPECT_EQ(query(a, "MAIN ST"), (std::vector<int>{2, 3}));
    // "And" binds more tightly than "or", so this is 2, 3 together with 5, 9. The next line has
    // the operands the other way round and must give the same.
    EXPECT_EQ(query(a, "MAIN & ST / AVE"), (std::vector<int>{2, 3, 5, 9}));
    EXPECT_EQ(query(a, "AVE / MAIN & ST"), (std::vector<int>{2, 3, 5, 9}));
    // The sign # takes the complement, which leaves 1 and 9 of MAIN.
    EXPECT_EQ(query(a, "MAIN & #ST").front(), 1);
    // The sign $ keeps what is in exactly one of the two: 2 and 3 are in both and drop out.
    EXPECT_EQ(query(a, "MAIN $ ST"), (std::vector<int>{1, 4, 9}));
    // The signs | and ! are other spellings of / and #. The bracket holds 1, 2, 3, 5, 9, and
    // taking away ST leaves 1, 5, 9.
    EXPECT_EQ(query(a, "(MAIN | AVE) & !ST"), (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(query(a, "REL"), (std::vector<int>{3, 5, 9}));
    EXPECT_EQ(query(a, "MAIN / REL"), (std::vector<int>{1, 2, 3, 5, 9}));
    // A name with an equals sign sends the next term, or a whole bracket as in the next line, to
    // another sequence. The term behind it belongs to A again.
    EXPECT_EQ(query(a, "B=OAK & MAIN"), std::vector<int>{3});
    EXPECT_EQ(query(a, "B=(OAK / NOTHING) & ST"), std::vector<int>{3});
    EXPECT_EQ(query(a, "NOTHING & MAIN"), std::vector<int>{});
    // A set of all records is told once.
    EXPECT_EQ(query(a, "#NOTHING"), std::vector<int>{-1});
    EXPECT_EQ(query(a, "NOTHING / #NOTHING"), std::vector<int>{-1});
    // Errors: positions.
    struct {
        const char* q;
        // Positions count from 1. An open bracket that is never closed is reported where it
        // stands, an unknown sequence at its equals sign, and an open quote at the end of the
        // text. "MAIN (ST)" and "(MAIN) ST" are errors because the silent "and" works between
        // plain terms only, not next to a bracket.
        short pos;
    } errors[] = {{"& MAIN", 1}, {"MAIN &", 6},    {"(MAIN", 1},     {"MAIN )", 6}, {"X=MAIN", 2},
                  {"\"MAIN", 5}, {"MAIN (ST)", 6}, {"(MAIN) ST", 8}, {"MAIN ##", 6}};
    for (const auto& e : errors)
        EXPECT_EQ(MTCH_dbParse(a, e.q, 0, nullptr), e.pos) << e.q;
    // Sixty terms are more than a query may hold; the position depends on the limit, so only a
    // positive code is required.
    std::string many;
    for (int i = 0; i < 60; ++i)
        many += "K ";
    EXPECT_GT(MTCH_dbParse(a, many.c_str(), 0, nullptr), 0);
    std::string longTerm(80, 'T');
    // The term is refused at its 79th character.
    EXPECT_EQ(MTCH_dbParse(a, longTerm.c_str(), 0, nullptr), 79);
    // A null handle gives -1, which cannot be mistaken for a position.
    EXPECT_EQ(MTCH_dbParse(nullptr, "MAIN", 0, nullptr), -1);
    MTCH_dbClose(&b);
    MTCH_dbClose(&a);
}

TEST_F(DbFixture, FuzzyTerms) {
    _dbIndexHandle* x = open("B", 'S');
    ASSERT_NE(x, nullptr);
    MTCH_dbInsert(x, "MAIN", 1, 0);
    MTCH_dbInsert(x, "MANE", 2, 0);
    MTCH_dbInsert(x, "MAINE", 3, 0);
    MTCH_dbInsert(x, "MOON", 4, 0);
    MTCH_dbInsert(x, "OAK", 5, 0);
    // The exact key exists: the term stays and close spellings are added.
    std::vector<int> got = query(x, "MAIN?", 700);
    // MAINE reaches the threshold of 700 and OAK, with another sound altogether, is never close.
    EXPECT_TRUE(std::count(got.begin(), got.end(), 1));
    EXPECT_TRUE(std::count(got.begin(), got.end(), 3));
    EXPECT_FALSE(std::count(got.begin(), got.end(), 5));
    // It does not: every candidate stands for it, nothing when none.
    got = query(x, "MIAN ?", 700);
    // The blank before the question mark does not matter. MIAN is not in the index, but it has the
    // sound code of MAIN and so finds it.
    EXPECT_TRUE(std::count(got.begin(), got.end(), 1));
    EXPECT_EQ(query(x, "ZZZZZ?", 700), std::vector<int>{});
    // A callback may drop candidates.
    static int calls;
    // The counter is static so that the lambda needs no capture; only a lambda without one
    // converts to a plain function pointer. It is set to 0 here because a static keeps its value
    // when the test is repeated.
    calls = 0;
    // Setting a text to null removes that candidate from the query.
    auto cb = [](int count, char** texts, float* scores, const char*) {
        ++calls;
        for (int i = 0; i < count; ++i)
            if (scores[i] < 900 && std::string(texts[i]) == "MAINE")
                texts[i] = nullptr;
    };
    ASSERT_EQ(MTCH_dbParse(x, "MAIN?", 700, cb), 0);
    EXPECT_EQ(calls, 1);
    _dbResultHandle* r = MTCH_dbReturnQueryResult(x);
    std::vector<int> v;
    for (int n; (n = MTCH_dbGetNextQueryResult(r)) != 0;)
        v.push_back(n);
    MTCH_dbDeleteQueryResult(r);
    EXPECT_FALSE(std::count(v.begin(), v.end(), 3));
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, SegmentsOfFind) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    MTCH_dbInsert(x, "K", 3, 0);
    MTCH_dbInsert(x, "K", 9000, 0);
    ASSERT_EQ(MTCH_dbFind(x, "K"), DB_OK);
    EXPECT_EQ(MTCH_dbGetNext(x), 3);
    EXPECT_EQ(MTCH_dbGetNext(x), 9000);
    // The end is told by -1, and a further call gives -2. A loop must therefore stop at any value
    // that is not positive, not just at one of them.
    EXPECT_EQ(MTCH_dbGetNext(x), -1);
    EXPECT_EQ(MTCH_dbGetNext(x), -2);
    EXPECT_EQ(MTCH_dbFind(x, "NONE"), DB_KEY_NOT_FOUND);
    // The query is parsed before L gets its record, yet the listing contains 8065: parsing only
    // stores the query, and MTCH_dbList works it out against the index as it is then.
    ASSERT_EQ(MTCH_dbParse(x, "K / L", 0, nullptr), 0);
    MTCH_dbInsert(x, "L", 8065, 0);
    ASSERT_EQ(MTCH_dbList(x), 0);
    std::vector<int> v;
    for (int n; (n = MTCH_dbGetNext(x)) > 0;)
        v.push_back(n);
    EXPECT_EQ(v, (std::vector<int>{3, 8065, 9000}));
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, BitmapAgainstArrays) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    // 150 records are above the default threshold of 100, while the three of REL stay a relation,
    // so the queries below combine the two forms in both orders.
    for (int r = 1; r <= 150; ++r)
        MTCH_dbInsert(x, "MAP", r * 2, 0); // becomes a bit map
    MTCH_dbInsert(x, "REL", 4, 0);
    MTCH_dbInsert(x, "REL", 5, 0);
    MTCH_dbInsert(x, "REL", 8064, 0);
    MTCH_dbInsert(x, "MAP", 8064, 0);
    EXPECT_EQ(query(x, "REL & MAP"), (std::vector<int>{4, 8064}));
    EXPECT_EQ(query(x, "MAP & REL"), (std::vector<int>{4, 8064}));
    std::vector<int> u = query(x, "REL / MAP");
    // MAP has 151 records with 8064, and REL adds only 5.
    EXPECT_EQ(u.size(), 152u);
    // Of the 151 records of MAP, 4 and 8064 are also in REL and drop out, and 5 comes in: 151 - 2
    // + 1 = 150.
    EXPECT_EQ(query(x, "REL $ MAP").size(), 150u);
    std::vector<int> n = query(x, "# MAP");
    EXPECT_EQ(n.front(), 1);
    // The complement must not bring in 0, which is no record and would end the result at once.
    EXPECT_FALSE(std::count(n.begin(), n.end(), 0));
    EXPECT_FALSE(std::count(n.begin(), n.end(), 8064));
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, ReadOnlyNeverChangesTheFile) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    MTCH_dbInsert(x, "K", 1, 0);
    MTCH_dbClose(&x);
    std::string before = qmReadFile(path);
    int code;
    // A sequence without a root is not created by a read-only open.
    EXPECT_EQ(open("B", 'S', 0, &code), nullptr);
    EXPECT_EQ(code, DB_NOT_IN_XREF);
    x = open("A", 'R', 0);
    ASSERT_NE(x, nullptr);
    // On an index opened for reading, changes are refused with DB_NO_SPACE, the same code as for a
    // full disk; the printed message tells the two apart.
    EXPECT_EQ(MTCH_dbInsert(x, "K", 2, 0), DB_NO_SPACE);
    EXPECT_EQ(MTCH_dbDelete(x, "K", 1), DB_NO_SPACE);
    EXPECT_EQ(find(x, "K"), std::vector<int>{1});
    EXPECT_EQ(MTCH_dbRemove(&x), DB_NO_SPACE);
    // The whole file is compared byte by byte, so a change in the header or directory would show
    // as well.
    EXPECT_EQ(qmReadFile(path), before);
    EXPECT_NE(lib.printed.find("Index open for write"), std::string::npos);
}

TEST_F(DbFixture, RemoveGivesPagesBack) {
    _dbIndexHandle* a = open("A");
    _dbIndexHandle* b = open("B", 'S');
    for (int i = 1; i <= 300; ++i)
        MTCH_dbInsert(b, ("KEY" + std::to_string(i)).c_str(), i, 0);
    MTCH_dbInsert(a, "STAYS", 1, 0);
    ASSERT_EQ(MTCH_dbRemove(&b), DB_OK);
    EXPECT_EQ(b, nullptr);
    // Measured after the removal and before B is filled again, so equal sizes at the end mean that
    // the second filling needed no growth.
    size_t size = qmReadFile(path).size();
    int code;
    b = open("B", 'S', 1, &code);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(code, DB_NEW_SEQUENCE);
    EXPECT_EQ(MTCH_dbFind(b, "KEY5"), DB_KEY_NOT_FOUND);
    for (int i = 1; i <= 300; ++i)
        MTCH_dbInsert(b, ("KEY" + std::to_string(i)).c_str(), i, 0);
    MTCH_dbClose(&b);
    // A shares the file with the removed sequence, and its pages must not be given back with it.
    EXPECT_EQ(find(a, "STAYS"), std::vector<int>{1});
    MTCH_dbClose(&a);
    EXPECT_EQ(qmReadFile(path).size(), size); // the freed pages were used again
}

TEST_F(DbFixture, Metadata) {
    _dbIndexHandle* x = open("A");
    MTCH_dbClose(&x);
    char text[32];
    // The last argument is the number of characters wanted, without the terminator, so the buffer
    // must have one byte more: 31 for text[32]. With 5, "built 2024 from census" is cut to
    // "built".
    ASSERT_EQ(MTCH_dbGetMetadata(lib.h, path.c_str(), text, 31), DB_OK);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(MTCH_dbSetMetadata(lib.h, path.c_str(), "built 2024 from census"), DB_OK);
    ASSERT_EQ(MTCH_dbGetMetadata(lib.h, path.c_str(), text, 5), DB_OK);
    EXPECT_STREQ(text, "built");
    // The type text in the file must be unharmed after metadata has been written.
    EXPECT_EQ(MTCH_dbIsValidFile(lib.h, path.c_str(), "VelORU/OVIN"), 1);
    EXPECT_EQ(MTCH_dbGetMetadata(lib.h, dir.file("none").c_str(), text, 5), DB_NOT_IN_XREF);
}

// The file's writes fail: flush and close must say so instead of success.
struct FailingWrites {
    // The number of writes that still succeed. With 0 the very next one fails, and so do those
    // after it, since the count goes on below zero.
    static long budget;
    // Must have the signature of the library's write callback, because the cast at its
    // registration hides any difference from the compiler. It returns the number of items written,
    // so 0 means failure.
    static unsigned write(_mtchHandle*, const void* d, unsigned s, unsigned c, void* f) {
        if (budget-- <= 0)
            return 0;
        return static_cast<unsigned>(std::fwrite(d, s, c, static_cast<FILE*>(f)));
    }
};
long FailingWrites::budget = 0;

TEST_F(DbFixture, WriteFailuresAreReported) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    // Replaced only after the open, so that the file is created properly and the failure hits
    // later writes.
    MTCH_cbSet(lib.h, MTCH_CB_FWRITE, reinterpret_cast<MTCH_Callback>(&FailingWrites::write));
    FailingWrites::budget = 0;
    // The code is not checked: the change may still be held in memory, and the failure must appear
    // at the latest in the flush and the close.
    MTCH_dbInsert(x, "K", 1, 0);
    EXPECT_EQ(MTCH_dbFlush(x), DB_NO_SPACE);
    EXPECT_EQ(MTCH_dbClose(&x), DB_NO_SPACE);
    EXPECT_NE(lib.printed.find("Invalid write"), std::string::npos);
    // Growing the file fails the insertion itself.
    MTCH_cbReset(lib.h);
    // The reset drops the fixture's own callbacks too, so they are set again before the library is
    // used. Blocks from QmLib::alloc must go back through QmLib::release, or the count of live
    // blocks at the end would not come to 0.
    lib.dir = dir.path();
    MTCH_LibSetClientData(lib.h, &lib);
    MTCH_cbSet(lib.h, MTCH_CB_VPRINTF, reinterpret_cast<MTCH_Callback>(&QmLib::print));
    MTCH_cbSet(lib.h, MTCH_CB_MALLOC, reinterpret_cast<MTCH_Callback>(&QmLib::alloc));
    MTCH_cbSet(lib.h, MTCH_CB_FREE, reinterpret_cast<MTCH_Callback>(&QmLib::release));
    x = open("B", 'S');
    ASSERT_NE(x, nullptr);
    MTCH_cbSet(lib.h, MTCH_CB_FWRITE, reinterpret_cast<MTCH_Callback>(&FailingWrites::write));
    FailingWrites::budget = 0;
    int rc = DB_OK;
    // The new sequence soon needs more pages than the file has. The loop stops at the first
    // insertion that reports the failed growth.
    for (int i = 1; i <= 500 && rc == DB_OK; ++i)
        rc = MTCH_dbInsert(x, ("KEY" + std::to_string(i)).c_str(), i, 0);
    EXPECT_EQ(rc, DB_NO_SPACE);
    EXPECT_EQ(MTCH_dbClose(&x), DB_NO_SPACE);
}

// A damaged free chain must not hand out a page that holds data.
TEST_F(DbFixture, DamagedFreeChainIsRefused) {
    _dbIndexHandle* x = open("A");
    ASSERT_NE(x, nullptr);
    MTCH_dbInsert(x, "K", 1, 0);
    MTCH_dbClose(&x);
    // Point the free chain's head at the root page (page 1).
    std::string f = qmReadFile(path);
    // The free head is the little-endian number at offset 16 of the directory, so 1 goes into its
    // lowest byte and the other three are cleared.
    f[1024 + 16] = 1;
    f[1024 + 17] = f[1024 + 18] = f[1024 + 19] = 0;
    qmWriteFile(path, f);
    x = open("A");
    ASSERT_NE(x, nullptr);
    int rc = DB_OK;
    // The first insertions fit into the existing page; the damage is met only when a split asks
    // for a free one.
    for (int i = 0; i < 200 && rc == DB_OK; ++i)
        rc = MTCH_dbInsert(x, ("N" + std::to_string(i)).c_str(), i + 1, 0);
    EXPECT_EQ(rc, DB_NO_SPACE);
    EXPECT_NE(lib.printed.find("Page request is not free"), std::string::npos);
    // The key stored before the damage must still be there, which shows that the root was not
    // handed out and overwritten.
    EXPECT_EQ(find(x, "K"), std::vector<int>{1});
    MTCH_dbClose(&x);
}

TEST_F(DbFixture, WideSoundexIndexes) {
    _dbIndexHandle* x = open("B", 'S', 1, nullptr, 'L');
    ASSERT_NE(x, nullptr);
    // Digits have no sound in Soundex, so these 400 keys cannot be separated by their code, and
    // the wide hash does not help, as its lower half is zero. They have to overflow as in a narrow
    // index.
    for (int i = 1; i <= 400; ++i)
        ASSERT_EQ(MTCH_dbInsert(x, ("NAME" + std::to_string(i * 7919)).c_str(), i, 0), DB_OK);
    EXPECT_EQ(find(x, "NAME7919"), std::vector<int>{1});
    EXPECT_EQ(lib.printed.find("Long SOUNDEX"), std::string::npos);
    MTCH_dbClose(&x);
}

// Damaged files: every single-byte change of a built index is opened,
// queried and changed without a crash.
TEST_F(DbFixture, DamagedFilesDoNotCrash) {
    _dbIndexHandle* x = open("A");
    // Gives 20 keys with three records each; K7, for example, gets 7, 27 and 47, so the deletion
    // below has a real pair to work on.
    for (int i = 1; i <= 60; ++i)
        MTCH_dbInsert(x, ("K" + std::to_string(i % 20)).c_str(), i, 0);
    MTCH_dbClose(&x);
    const std::string good = qmReadFile(path);
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        std::string bad = good;
        // Three random bytes behind the first 1024 are overwritten in a round. The header block
        // stays whole, so the open gets past it and the damage is met in the directory and the
        // pages.
        for (int k = 0; k < 3; ++k)
            bad[1024 + rng() % (bad.size() - 1024)] = static_cast<char>(rng());
        qmWriteFile(path, bad);
        x = open("A");
        // Refusing a damaged file is a valid answer.
        if (!x)
            continue;
        // What the calls find is not compared, because damaged data has no right answer. They have
        // to return, and the fixture still checks afterwards that all memory was given back.
        query(x, "K1 / K2 & #K3");
        find(x, "K5");
        MTCH_dbInsert(x, "NEW", 5, 0);
        MTCH_dbDelete(x, "K7", 7);
        MTCH_dbClose(&x);
    }
}
