/*
 * Tests reading and writing of DBF tables, from real files to headers damaged on purpose. Most
 * tests write a table or take a sample file, open it with XbTable and compare counts, fields and
 * values. Broken headers are made by patching bytes of a good file, and each has to be refused
 * with its own error code. The last part compares `numberFieldValue` with a plain reading through
 * `strtod`, on chosen texts and on 20000 generated ones.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "XbTable.h"
#include "XbTestUtil.h"

using namespace xb;

namespace {

std::string readAll(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
// Opening for output empties an existing file, so the same name can be reused from case to case.
void writeAll(const std::string& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

} // namespace

TEST(XbTable, ReadsRealTables) {
    XbTable t;
    ASSERT_EQ(t.open(sharedData("fiona-tests/coutwildrnp.dbf")), XB_OK);
    // The alias is the file name without directory and extension, in upper case.
    EXPECT_EQ(t.alias(), "COUTWILDRNP");
    EXPECT_EQ(t.recordCount(), 67u);
    ASSERT_EQ(t.fieldCount(), 10);
    EXPECT_EQ(t.fields()[0].name, "PERIMETER");
    EXPECT_EQ(t.fields()[0].type, 'N');
    EXPECT_EQ(t.fields()[0].length, 24);
    EXPECT_EQ(t.fields()[0].decimals, 15);
    int name = t.fieldIndex("name");
    ASSERT_GE(name, 0);
    int count = 0;
    for (int rc = t.top(); rc == XB_OK; rc = t.skip()) {
        // Counts the steps of the walk independently of the header, so the 67 records are
        // confirmed twice.
        ++count;
        EXPECT_FALSE(t.fieldString(name).empty());
        EXPECT_GT(t.fieldNumber(0), 0.0);
    }
    EXPECT_EQ(count, 67);
    EXPECT_TRUE(t.eof());

    XbTable tiger;
    ASSERT_EQ(tiger.open(sharedData("tiger-pelias/tl_2021_30059_addrfeat.dbf")), XB_OK);
    EXPECT_EQ(tiger.recordCount(), 677u);
    EXPECT_EQ(tiger.fieldCount(), 25);
    // Random access across read blocks gives the same record as a walk.
    ASSERT_EQ(tiger.go(600), XB_OK);
    std::string at600 = tiger.fieldString(tiger.fieldIndex("TLID"));
    ASSERT_EQ(tiger.go(3), XB_OK);
    ASSERT_EQ(tiger.go(600), XB_OK);
    EXPECT_EQ(tiger.fieldString(tiger.fieldIndex("TLID")), at600);
    // One past the last of 677 records is an end of file; 0 lies before the first record and is a
    // range error.
    EXPECT_EQ(tiger.go(678), XB_EOF);
    EXPECT_EQ(tiger.go(0), XB_ERR_RANGE);
}

TEST(XbTable, WriterRoundTrip) {
    XbTempDir dir;
    std::vector<XbField> fields = {xbField("NAME", 'C', 12), xbField("POP", 'N', 9),
                                   xbField("AREA", 'N', 12, 3), xbField("OK", 'L', 1),
                                   xbField("SINCE", 'D', 8)};
    ASSERT_TRUE(xbWriteTable(
        dir.file("t.dbf"), fields,
        {{"Alpha", "100", "1.500", "T", "20010203"}, {"A much too long name", "-5", "", "F", ""}}));
    XbTable t;
    ASSERT_EQ(t.open(dir.file("t.dbf")), XB_OK);
    ASSERT_EQ(t.recordCount(), 2u);
    ASSERT_EQ(t.top(), XB_OK);
    EXPECT_EQ(t.fieldString(0), "Alpha");
    EXPECT_EQ(t.fieldNumber(1), 100.0);
    EXPECT_DOUBLE_EQ(t.fieldNumber(2), 1.5);
    // One byte of the record itself is compared, without going through a string or number
    // conversion.
    EXPECT_EQ(*t.fieldData(3), 'T');
    EXPECT_EQ(t.fieldString(4), "20010203");
    ASSERT_EQ(t.skip(), XB_OK);
    EXPECT_EQ(t.fieldString(0), "A much too l"); // cut to the field length
    EXPECT_EQ(t.fieldNumber(1), -5.0);
    EXPECT_EQ(t.fieldNumber(2), 0.0); // blank number
    EXPECT_EQ(t.skip(), XB_EOF);

    XbTableWriter w;
    // The name has 12 characters, more than the 11 bytes a dBASE field descriptor keeps for it. A
    // table without fields is refused as well.
    EXPECT_EQ(w.create(dir.file("bad.dbf"), {xbField("ELEVENCHARSX", 'C', 3)}), XB_ERR_ARGS);
    EXPECT_EQ(w.create(dir.file("bad.dbf"), {}), XB_ERR_ARGS);
}

// Headers shorter and longer than the first read of a table (4 KB: 126
// fields and more) give every field and every value.
TEST(XbTable, HeadersOfEveryLengthReadTheirFieldsAndRecords) {
    // A dBASE header takes 32 bytes, 32 more per field and an end byte. That is 4065 bytes for 126
    // fields, just inside 4096, and 4097 for 127, one byte over. The larger counts go well past
    // the first read.
    for (int count : {1, 100, 126, 127, 128, 200, 254}) {
        SCOPED_TRACE(count);
        XbTempDir dir;
        std::vector<XbField> fields;
        std::vector<std::string> row;
        for (int i = 0; i < count; ++i) {
            // Text and number fields alternate, and each value contains its field number, so a
            // field read at a wrong offset shows up as a wrong value.
            fields.push_back(xbField(("F" + std::to_string(i)).c_str(), i % 2 ? 'N' : 'C', 6));
            row.push_back(i % 2 ? std::to_string(i) : "t" + std::to_string(i));
        }
        ASSERT_TRUE(xbWriteTable(dir.file("w.dbf"), fields, {row, row}));
        XbTable t;
        ASSERT_EQ(t.open(dir.file("w.dbf")), XB_OK);
        ASSERT_EQ(t.fieldCount(), count);
        EXPECT_EQ(t.recordCount(), 2u);
        // The second record is read because its place depends on both the header length and the
        // record length.
        ASSERT_EQ(t.go(2), XB_OK);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(t.fields()[static_cast<std::size_t>(i)].name, "F" + std::to_string(i));
            if (i % 2)
                EXPECT_EQ(t.fieldNumber(i), double(i));
            else
                EXPECT_EQ(t.fieldString(i), "t" + std::to_string(i));
        }
    }
}

TEST(XbTable, EmptyTable) {
    XbTempDir dir;
    ASSERT_TRUE(xbWriteTable(dir.file("e.dbf"), {xbField("A", 'C', 4)}, {}));
    XbTable t;
    // A table without records is valid: it opens, and `top` reports the end at once.
    ASSERT_EQ(t.open(dir.file("e.dbf")), XB_OK);
    EXPECT_EQ(t.recordCount(), 0u);
    EXPECT_EQ(t.top(), XB_EOF);
    EXPECT_TRUE(t.eof());
}

// Hostile and broken files are refused at open, never read out of bounds.
TEST(XbTable, RefusesBrokenHeaders) {
    XbTempDir dir;
    const std::string good = readAll(sharedData("pyshp-tests/latin1.dbf"));
    // 97 bytes are the header, two field descriptors and the end byte, so the highest patched
    // offset, 80, lies inside the file.
    ASSERT_GT(good.size(), 97u);

    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    };
    // Overwrites bytes in a copy of the good file and never makes it longer, so `at` plus the
    // number of values has to stay within its size.
    auto patched = [&](size_t at, std::initializer_list<unsigned char> v) {
        std::string s = good;
        size_t i = at;
        for (unsigned char c : v)
            s[i++] = static_cast<char>(c);
        return s;
    };
    // The offsets follow the dBASE header: record count at 4, header length at 8, record length at
    // 10, low byte first, and descriptors from 32 on. Offset 80 is the length byte of the second
    // field, and 0x0D at 32 ends the field list before it begins. A sound header with too few
    // records behind it gives XB_ERR_TRUNCATED, a header that contradicts itself XB_ERR_FORMAT.
    std::vector<Case> cases = {
        {"tiny", good.substr(0, 20), XB_ERR_FORMAT},
        {"truncated records", good.substr(0, good.size() - 20), XB_ERR_TRUNCATED},
        {"huge record count", patched(4, {0xFF, 0xFF, 0xFF, 0x7F}), XB_ERR_TRUNCATED},
        {"header past the end", patched(8, {0xFF, 0xFF}), XB_ERR_FORMAT},
        {"zero record length", patched(10, {0, 0}), XB_ERR_FORMAT},
        {"field past the record", patched(32 + 32 + 16, {250}), XB_ERR_FORMAT},
        {"no fields", patched(32, {0x0D}), XB_ERR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(dir.file("x.dbf"), c.bytes);
        // A new object for each case, so nothing from an earlier refusal carries over.
        XbTable t;
        EXPECT_EQ(t.open(dir.file("x.dbf")), c.expected);
        EXPECT_FALSE(t.isOpen());
    }
    XbTable t;
    EXPECT_EQ(t.open(dir.file("missing.dbf")), XB_ERR_OPEN);
}

TEST(XbTable, ExtraBytesAfterRecordsAreIgnored) {
    // The file is 5 bytes longer than its records: still readable.
    XbTable t;
    ASSERT_EQ(t.open(sharedData("pyshp-tests/corrupt_too_long.dbf")), XB_OK);
    int n = 0;
    for (int rc = t.top(); rc == XB_OK; rc = t.skip())
        ++n;
    EXPECT_EQ(n, 10);
}

TEST(XbTable, LanguageDriverAndIndexFlag) {
    XbTempDir dir;
    XbTableWriter w;
    ASSERT_EQ(w.create(dir.file("l.dbf"), {xbField("A", 'C', 2)}, 87), XB_OK);
    // The writer has to be closed before the file is read back, so that the patch goes into the
    // finished bytes.
    ASSERT_EQ(w.close(), XB_OK);
    std::string bytes = readAll(dir.file("l.dbf"));
    // Byte 28 of the header holds the table flags, and its lowest bit marks a production index.
    bytes[28] = 1;
    writeAll(dir.file("l.dbf"), bytes);
    XbTable t;
    ASSERT_EQ(t.open(dir.file("l.dbf")), XB_OK);
    EXPECT_EQ(t.languageDriver(), 87);
    EXPECT_TRUE(t.hasProductionIndexFlag());
}

namespace {

// The field read as strtod reads it: the reference for numberFieldValue.
bool strtodFieldValue(const std::string& bytes, double& value) {
    // Set before any refusal, so a refused text leaves positive zero. The bit comparison relies on
    // this.
    value = 0.0;
    // Up to the first zero byte, and at most 255 bytes (the reading buffer).
    std::string text(bytes.substr(0, 255).c_str());
    const char* p = text.c_str();
    while (*p == ' ')
        ++p;
    // Stars are what a DBF number field holds when its value didn't fit, so they count as no
    // number.
    if (!*p || *p == '*')
        return false;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // Refuses text in which no number was found, and also "inf" and "nan", which `strtod` accepts.
    if (end == p || !std::isfinite(v))
        return false;
    // Only spaces may follow the number, so "12 34", "12-" and "5\t" are refused. A leading tab
    // passes, because `strtod` skips it itself.
    for (const char* q = end; *q; ++q)
        if (*q != ' ')
            return false;
    value = v;
    return true;
}

void expectAsStrtod(const std::string& bytes) {
    // Different starting values expose a reader that returns without setting its result.
    double ours = 1.0, theirs = 2.0;
    const bool a = numberFieldValue(bytes.data(), bytes.size(), ours);
    const bool b = strtodFieldValue(bytes, theirs);
    EXPECT_EQ(a, b) << '"' << bytes << '"';
    // Compared as bytes because `==` takes -0.0 and 0.0 as equal. The values are compared for
    // refused texts too.
    EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << '"' << bytes << '"' << ours;
}

} // namespace

// A numeric field's text reads as the same double, bit for bit, as strtod
// reads it, and is refused where strtod's reading is.
TEST(XbTable, NumberFieldsReadAsStrtodReadsThem) {
    // Several entries sit at limits of a double. 9007199254740993 is 2^53 + 1 and can't be held
    // exactly, so it rounds to ...992; 4503599627370497 is 2^52 + 1 and is exact.
    // 0.30000000000000004 needs all 17 digits, and 2.2250738585072014e-308 is the smallest normal
    // value. "0x1A" counts as 26, as `strtod` also reads hexadecimal.
    const char* cases[] = {"0",
                           "  0",
                           "-0",
                           "-0.0",
                           "+7",
                           "  42  ",
                           "123456789012345",
                           "1234567890123456",
                           "99999999999999999999",
                           "0.1",
                           "0.3",
                           "-12.375",
                           "1.",
                           ".5",
                           "-.25",
                           "  3.14159265358979",
                           "0.000000000000001",
                           "7.0000000000000",
                           "1e5",
                           "1E-3",
                           "0x1A",
                           "inf",
                           "-nan",
                           "12 34",
                           "12-",
                           "--1",
                           "+-1",
                           ".",
                           "-",
                           "",
                           "   ",
                           "****",
                           "*",
                           "1.2.3",
                           "\t5",
                           "5\t",
                           "12,5",
                           "4503599627370497",
                           "9007199254740993",
                           "0.30000000000000004",
                           "2.2250738585072014e-308"};
    for (const char* c : cases)
        expectAsStrtod(c);
    // The length 5 is given because a string built from the literal alone would already end at the
    // zero byte.
    expectAsStrtod(std::string("12\0x9", 5)); // the text ends at its zero byte
    expectAsStrtod(std::string(300, '1'));    // longer than the reading buffer
    // Decimals of every width the plain reading takes, in and out of range.
    uint64_t state = 12345;
    // A fixed start value and unsigned arithmetic that wraps by definition give the same texts on
    // every run.
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const int digits = 1 + static_cast<int>((state >> 33) % 17);
        // Lies between 0 and `digits`, and both ends give a text without a point. With 5 digits
        // and point 2 the text has two digits, the point and three more, as in 12.345.
        const int point = static_cast<int>((state >> 40) % (digits + 1));
        std::string text = (state >> 60) & 1 ? "-" : "";
        uint64_t d = state;
        for (int k = 0; k < digits; ++k) {
            if (k == point && point > 0)
                text += '.';
            text += static_cast<char>('0' + (d % 10));
            d = d / 10 + (state >> 7);
        }
        // Up to three spaces in front and two behind, as in a padded field.
        expectAsStrtod(std::string(static_cast<size_t>((state >> 20) % 4), ' ') + text +
                       std::string(static_cast<size_t>((state >> 24) % 3), ' '));
    }
}
