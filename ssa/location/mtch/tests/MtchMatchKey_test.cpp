/*
 * Checks match keys by round trip: a dictionary text is written to a temporary file and loaded
 * under a key name, then the layout, stored values and whole record are read back through the key
 * calls. The fixture opens one key handle per test and closes it at the end, then expects the
 * block count of the test library to be zero, so a passing test also shows that nothing leaked.
 * Return codes are folded into the compared strings, which lets one check cover stored values and
 * failures alike.
 */
#include <gtest/gtest.h>

#include <string>

#include "MtchMatchKey.h"
#include "QmTestUtil.h"

struct KeyFixture : ::testing::Test {
    QmLib lib;
    QmTempDir dir;
    _mkKeyHandle* mk = nullptr;
    void SetUp() override {
        lib.dir = dir.path();
        ASSERT_EQ(MTCH_mkInit(lib.h, &mk), MK_OK);
    }
    void TearDown() override {
        // Keys a test leaves loaded are expected to go with this close, so the count is taken
        // after it.
        MTCH_mkClose(mk);
        EXPECT_EQ(lib.liveBlocks, 0);
    }
    int dict(const char* key, const std::string& text) {
        std::string path = dir.file(std::string(key) + ".dct");
        qmWriteFile(path, text);
        return mkDictLoad(mk, key, key, path.c_str());
    }
    std::string get(const char* key, const char* field) {
        char out[300];
        int rc = MTCH_mkGet(mk, key, field, out);
        // A failure becomes its code in angle brackets, such as <5>, so it cannot be taken for a
        // padded field value.
        return rc == MK_OK ? out : "<" + std::to_string(rc) + ">";
    }
    std::string set(const char* key, const char* field, const char* value) {
        int rc = MTCH_mkSet(mk, key, field, value);
        return rc == MK_OK ? get(key, field) : "<" + std::to_string(rc) + ">";
    }
};

TEST_F(KeyFixture, LayoutSortedOrInFileOrder) {
    // With no SORT=N line the fields are laid out by name: HN at 0 for 6, SN at 6 for 4, ST at 10
    // for 2.
    ASSERT_EQ(dict("K1", "SN C 4 S\nHN N 6 Z\nST C 2 S\n"), MK_OK);
    char name[3], type[3];
    short off, len;
    ASSERT_EQ(MTCH_mkGetFieldDef(mk, "K1", 1, name, type, &off, &len), MK_OK);
    EXPECT_STREQ(name, "HN");
    EXPECT_EQ(off, 0);
    EXPECT_EQ(len, 6);
    MTCH_mkGetFieldDef(mk, "K1", 2, name, type, &off, &len);
    EXPECT_STREQ(name, "SN");
    EXPECT_EQ(off, 6);
    MTCH_mkGetFieldDef(mk, "K1", 3, name, type, &off, &len);
    EXPECT_STREQ(name, "ST");
    EXPECT_EQ(off, 10);
    EXPECT_EQ(MTCH_mkGetFieldDef(mk, "K1", 4, name, type, &off, &len), MK_BAD_FIELD);
    MTCH_mkGetFieldDef(mk, "K1", 0, name, type, &off, &len);
    EXPECT_STREQ(name, "HN");

    // File order now: SN at 0, HN at 4, ST at 10, 12 bytes in total. The lower-case k2 and hn
    // below show that names are looked up without regard to case.
    ASSERT_EQ(dict("K2", "\\FORMAT\\ SORT=N\nSN C 4 S\nHN N 6 Z\nST C 2 S\n"), MK_OK);
    MTCH_mkGetFieldDef(mk, "K2", 1, name, type, &off, &len);
    EXPECT_STREQ(name, "SN");
    short total, count;
    ASSERT_EQ(MTCH_mkGetLen(mk, "k2", &total), MK_OK);
    EXPECT_EQ(total, 12);
    ASSERT_EQ(MTCH_mkGetNumFields(mk, "K2", &count), MK_OK);
    EXPECT_EQ(count, 3);
    char t2[2];
    char missing;
    ASSERT_EQ(MTCH_mkAttrib(mk, "K2", "hn", t2, &off, &len, &missing), MK_OK);
    EXPECT_EQ(t2[0], 'N');
    EXPECT_EQ(off, 4);
    EXPECT_EQ(missing, 'Z');
}

TEST_F(KeyFixture, FittingValues) {
    // NS drops leading zeros and N keeps them, both right-justified; a number that is too long
    // loses its left end (123456 in 4 gives 3456), a C value its right end. MN puts the number
    // right-justified in the first 4 columns and the rest after it; a six-digit number does not
    // fit there and is stored as typed, with a message.
    ASSERT_EQ(dict("K", "\\FORMAT\\ SORT=N\nA NS 6 S\nB N 6 S\nC C 4 S\nD N 4 S\nE MN 8 S\n"
                        "F M 5 S\n"),
              MK_OK);
    struct {
        const char* field;
        const char* value;
        const char* stored;
    } cases[] = {
        {"A", "0042", "    42"},   {"B", "0042", "  0042"},
        {"A", "000", "     0"},    {"C", "12", "12  "},
        {"C", "ABCDEF", "ABCD"},   {"D", "123456", "3456"},
        {"E", "5TH", "   5TH  "},  {"E", "122ND", " 122ND  "},
        {"E", "MAIN", "MAIN    "}, {"E", "123456TH", "123456TH"},
        {"F", "0012", "   12"},    {"F", "A12", "A12  "},
        {"C", "", "    "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set("K", c.field, c.value), c.stored) << c.field << " " << c.value;
    EXPECT_NE(lib.printed.find("Bad numeric name for input:  123456TH  - continuing"),
              std::string::npos);
    char buf[8];
    MTCH_mkSet(mk, "K", "C", "MAIN");
    ASSERT_EQ(MTCH_mkGetBuf(mk, "K", "C", buf, 3), MK_OK);
    EXPECT_STREQ(buf, "MA");
    EXPECT_EQ(set("K", "ZZ", "x"), "<6>");
    EXPECT_EQ(set("NOKEY", "A", "x"), "<5>");
}

TEST_F(KeyFixture, RecordCopies) {
    ASSERT_EQ(dict("K", "\\FORMAT\\ SORT=N\nA C 3 S\nB C 3 S\n"), MK_OK);
    char rec[16];
    MTCH_mkCopy(mk, "K", rec);
    EXPECT_STREQ(rec, "      ");
    MTCH_mkCopyFromString(mk, "K", "ab");
    // The x fill makes the test notice bytes left untouched: a short source must clear the rest of
    // the six-byte record to nulls, not to blanks.
    std::memset(rec, 'x', sizeof rec);
    MTCH_mkCopy(mk, "K", rec);
    EXPECT_STREQ(rec, "ab");
    EXPECT_EQ(rec[5], 0);
    MTCH_mkCopyFromString(mk, "K", "abcdefghij");
    MTCH_mkCopy(mk, "K", rec);
    EXPECT_STREQ(rec, "abcdef");
    MTCH_mkClear(mk, "K");
    MTCH_mkCopy(mk, "K", rec);
    EXPECT_STREQ(rec, "      ");
}

TEST_F(KeyFixture, BadDictionaries) {
    struct {
        const char* text;
        int code;
    } cases[] = {
        {"A CN 4 S\n", MK_BAD_ENTRY},        {"A C 0 S\n", MK_BAD_ENTRY},
        {"A C 257 S\n", MK_BAD_ENTRY},       {"A C 4 Q\n", MK_BAD_ENTRY},
        {"ABC C 4 S\n", MK_BAD_ENTRY},       {"A C 4\n", MK_BAD_ENTRY},
        {"A MN 3 S\n", MK_NAME_FIELD_SHORT}, {"A C x S\n", MK_BAD_ENTRY},
        {"; nothing\n", MK_BAD_ENTRY},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh name per case keeps a key left by an earlier one from causing MK_NAME_USED.
        std::string key = "B" + std::to_string(n++);
        EXPECT_EQ(dict(key.c_str(), c.text), c.code) << c.text;
        short len;
        EXPECT_EQ(MTCH_mkGetLen(mk, key.c_str(), &len), MK_BAD_KEY);
    }
    EXPECT_EQ(mkDictLoad(mk, "MISSING", "MISSING", dir.file("missing.dct").c_str()),
              MK_DICT_NOT_FOUND);
    // The record may not pass 32767 bytes.
    std::string big = "\\FORMAT\\ SORT=N\n";
    // 130 fields of 256 bytes make 33280.
    for (int i = 0; i < 130; ++i)
        big += "F" + std::to_string(i % 10) + " C 256 S\n";
    EXPECT_EQ(dict("BIG", big), MK_BAD_ENTRY);
    EXPECT_EQ(mkDictLoad(mk, "", "x", "x"), MK_BAD_KEY);
    std::string longName(40, 'N');
    EXPECT_EQ(mkDictLoad(mk, longName.c_str(), "x", "x"), MK_BAD_KEY);
}

TEST_F(KeyFixture, NamesAndFreeing) {
    ASSERT_EQ(dict("MYKEY", "HN N 6 S\n"), MK_OK);
    EXPECT_EQ(set("mykey", "hn", "12"), "    12");
    // The refused load must leave the first key in place, so HN still takes a value afterwards.
    EXPECT_EQ(dict("MYKEY", "XX C 1 S\n"), MK_NAME_USED);
    EXPECT_EQ(set("MYKEY", "HN", "7"), "     7");
    ASSERT_EQ(dict("OTHER", "ZZ C 2 S\n"), MK_OK);
    EXPECT_EQ(MTCH_mkFree(mk, "MYKEY"), MK_OK);
    EXPECT_EQ(MTCH_mkFree(mk, "MYKEY"), MK_BAD_KEY);
    EXPECT_EQ(set("OTHER", "ZZ", "AB"), "AB");
    char text[64];
    MTCH_mkQueryCodeEnum(5, text);
    EXPECT_STREQ(text, " Match key name invalid or not found");
    MTCH_mkQueryCodeEnum(9, text);
    EXPECT_STREQ(text, "Return code undefined");
}

TEST_F(KeyFixture, FailingAllocations) {
    qmWriteFile(dir.file("F.dct"), "A C 4 S\nB N 2 S\n");
    // Every allocation of the load in turn fails: a clear code, no leak, no
    // half-made key.
    for (long n = 1; n < 40; ++n) {
        lib.allocations = 0;
        lib.failAt = n;
        int rc = mkDictLoad(mk, "F", "F", dir.file("F.dct").c_str());
        lib.failAt = -1;
        // Success is taken to mean that the load made fewer than n allocations, so there is none
        // left to fail and the loop ends.
        if (rc == MK_OK) {
            EXPECT_EQ(MTCH_mkFree(mk, "F"), MK_OK);
            break;
        }
        EXPECT_TRUE(rc == MK_NO_MEMORY || rc == MK_BAD_ENTRY) << rc;
        short len;
        EXPECT_EQ(MTCH_mkGetLen(mk, "F", &len), MK_BAD_KEY);
    }
}
