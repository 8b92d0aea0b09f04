/*
 * Writes small dBASE tables into a temporary directory, opens them through CDbfTable and compares
 * what comes back with expected text. Field lists, rows and walks are flattened to strings by
 * describeFields, readRow and walk, so one comparison covers types, values, precisions and record
 * order together. The fixture writes its base tables anew before each of its tests and installs an
 * error handler whose recorded messages are looked up by key. The real-data tests read shared
 * sample tables instead, and check indexed walks against plain scans and threaded reads against
 * reads done alone. The last test drives the field collection directly, without a table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "CDbfFieldCollection.h"
#include "CDbfTable.h"
#include "COruDate.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruVariant.h"
#include "FakeErrorHandler.h"
#include "IOruDeferredValues.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "OruTestText.h"
#include "XbTable.h"
#include "XbTestUtil.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Values are passed as text, one string per field in field order. A false return can leave a
// partly written file behind, since a failed append returns before close; callers therefore assert
// the result before opening the table.
bool writeTable(const std::string& path, const std::vector<xb::XbField>& fields, const Rows& rows,
                uint8_t ldid = 0) {
    xb::XbTableWriter w;
    if (w.create(path, fields, ldid) != xb::XB_OK)
        return false;
    for (const auto& r : rows)
        if (w.append(r) != xb::XB_OK)
            return false;
    return w.close() == xb::XB_OK;
}

// A file that cannot be opened gives an empty text, the same as an empty file. Callers that need
// the file to exist check the size or the content afterwards.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "NAME:12:20:0 ..." for the output fields.
std::string describeFields(CDbfTable& t) {
    TOruRef<IOruFieldCollection> fields(t.getFields());
    if (!fields)
        return "null";
    std::string out;
    for (int i = 0; i < fields->getFieldCount(); ++i) {
        TOruRef<IOruField> f(fields->getField(i));
        // Type, size and precision are printed as plain numbers, so the expected texts depend on
        // the numeric values of the field type constants, such as 12 for text and 4 for an
        // integer.
        out += (i ? " " : "") + utf8(f->getName()) + ":" + std::to_string(f->getType()) + ":" +
               std::to_string(f->getSize()) + ":" + std::to_string(f->getPrecision());
    }
    return out;
}

// One value as text: type letter and value.
std::string show(const TOruRef<COruVariant>& v) {
    // "missing" means the slot holds no variant at all, while "null" below means a variant of the
    // empty type: readValues visited the field and found no value. The record copy test relies on
    // the difference for the shape field.
    if (!v)
        return "missing";
    std::string out;
    switch (v->type()) {
    case ORU_VT_EMPTY:
        out = "null";
        break;
    case ORU_VT_LONG:
        out = "l" + std::to_string(static_cast<long>(*v.get()));
        break;
    case ORU_VT_DOUBLE: {
        char buf[64];
        // %g keeps six significant digits, so 1234567890 shows as d1.23457e+09/0. The part after
        // the slash is the variant's precision, which lets a comparison tell 1.5 with three
        // decimals (d1.5/3) from 1.5 with none.
        std::snprintf(buf, sizeof buf, "d%g/%d", static_cast<double>(*v.get()), v->getPrecision());
        out = buf;
        break;
    }
    case ORU_VT_STRING:
        out = "s" + utf8(static_cast<COruUString>(*v.get()));
        break;
    case ORU_VT_BOOLEAN:
        out = static_cast<int>(*v.get()) ? "true" : "false";
        break;
    case ORU_VT_DATE: {
        int y = 0, m = 0, d = 0;
        static_cast<COruDate>(*v.get()).get(&y, &m, &d);
        out = "D" + std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
        break;
    }
    // An unexpected variant type shows up with its number in the failed comparison instead of
    // passing as an empty text.
    default:
        out = "type" + std::to_string(v->type());
    }
    return out;
}

// The collection gets `count` slots, and a test may ask for fewer than the table has fields:
// readRow(t, 2) on a table opened with four gives the first two. "nothing" stands for a refused
// read, for example after the table changed or when it has no record.
std::string readRow(CDbfTable& t, int count) {
    TOruRef<COruVariantCollection> values(new COruVariantCollection(count));
    std::string out;
    if (!t.readValues(values.get())) {
        out = "nothing";
    } else {
        for (int i = 0; i < count; ++i)
            out += (i ? " " : "") + show(TOruRef<COruVariant>(values->get(i)));
    }
    return out;
}

// Strips trailing line ends, so that the one-line content of a .cpg file can be handed to
// setCodePage as a bare name.
std::string readFileText(const std::string& path) {
    std::string s = readFile(path);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// An empty `first` matches a message with any first text; otherwise key and first text must both
// be equal in the same message.
bool hasMessage(const FakeErrorHandler& h, const std::string& key, const std::string& first = "") {
    for (const auto& m : h.messages)
        if (m.key == key && (first.empty() || m.firstText == first))
            return true;
    return false;
}

// Tells an informational message from a warning with the same key, which hasMessage does not look
// at.
bool hasMessageAt(const FakeErrorHandler& h, const std::string& key, int level) {
    for (const auto& m : h.messages)
        if (m.key == key && m.level == level)
            return true;
    return false;
}

// The tag names of an attribute index file, read from its tag directory
// (little-endian: text order length at 44, directory after the 64-byte
// header and the text order; each tag a name, an expression and 32 bytes).
std::string aaxTagNames(const std::string& path) {
    const std::string b = readFile(path);
    // The length is tested before the header numbers are read, because u16 and u32 index the text
    // without a check of their own. A missing file arrives here as an empty text and also gives
    // "no index".
    if (b.size() < 64 || b.compare(0, 5, "XBAAX") != 0)
        return "no index";
    auto u16 = [&](size_t at) {
        // The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the
        // high bits. The bytes 0x90 0x01 give 0x90 + 0x100 = 400.
        return static_cast<size_t>(static_cast<unsigned char>(b[at]) |
                                   (static_cast<unsigned char>(b[at + 1]) << 8));
    };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    const size_t count = u32(16);
    // The text order has a variable length, so the directory's start has to be computed from the
    // length stored at 44.
    size_t pos = 64 + u32(44);
    std::string out;
    for (size_t i = 0; i < count && pos + 2 <= b.size(); ++i) {
        const size_t n = u16(pos);
        const std::string name = b.substr(pos + 2, n);
        pos += 2 + n;
        const size_t e = u16(pos);
        // A tag is expected to index the bare field, so its expression must repeat its name.
        // Anything else returns a sentence that cannot equal a list of tag names, and the caller's
        // comparison fails with the name shown.
        if (b.substr(pos + 2, e) != name)
            return "expression differs from the name " + name;
        // For the tag STATE the name takes 2 + 5 bytes and this step 2 + 5 + 32, so the next tag
        // begins 46 bytes after this one did.
        pos += 2 + e + 32;
        out += (i ? " " : "") + name;
    }
    return out;
}

// GoogleTest builds a new fixture object for each test, so a test may rewrite, damage or lock its
// tables without touching what another test sees. Tests that need a message from one particular
// open clear m_handler.messages first.
class CDbfTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_handler.install();
        // The four records are picked for their gaps: record 2 has a zero date and an undecided
        // logical, record 3 has blank numbers and a blank date, and record 4 has a quote in its
        // name for the literal tests. CNT is 9 wide and BIG 10, on either side of the limit
        // between integer and double fields.
        ASSERT_TRUE(writeTable(
            file("types.dbf"),
            {xbField("NAME", 'C', 20), xbField("CNT", 'N', 9), xbField("BIG", 'N', 10),
             xbField("AREA", 'N', 12, 3), xbField("RATIO", 'F', 8, 2), xbField("BORN", 'D', 8),
             xbField("OK", 'L', 1), xbField("NOTE", 'M', 10)},
            {{"Albany", "123456789", "1234567890", "12.250", "0.50", "20240131", "T", "1"},
             {"Boston", "7", "8", "1.5", "2", "00000000", "?", ""},
             {"Buffalo", "12", "", "", "", "", "n", ""},
             {"O'Brien", "3", "4", "5", "6", "19991231", "Y", ""}}));
        // Record 2 has a state that states.dbf lacks. It is the master record without a match in
        // the join tests.
        ASSERT_TRUE(
            writeTable(file("cities.dbf"), {xbField("NAME", 'C', 10), xbField("STATE", 'C', 2)},
                       {{"Albany", "NY"}, {"Nowhere", "XX"}, {"Boston", "MA"}, {"Buffalo", "NY"}}));
        ASSERT_TRUE(writeTable(
            file("states.dbf"),
            {xbField("STATE_ID", 'C', 2), xbField("SNAME", 'C', 16), xbField("REGION", 'N', 3)},
            {{"MA", "Massachusetts", "1"}, {"NY", "New York", "2"}}));
        // REG_ID 2 occurs twice, so a join that scans gives two rows for a New York city where an
        // exact one gives a single row.
        ASSERT_TRUE(writeTable(file("regions.dbf"),
                               {xbField("REG_ID", 'N', 5), xbField("RNAME", 'C', 12)},
                               {{"1", "New England"}, {"2", "Mid-Atlantic"}, {"2", "Northeast"}}));
    }
    void TearDown() override { m_handler.uninstall(); }

    std::string file(const std::string& name) const { return m_dir.file(name); }
    COruUString dir() const { return COruUString(m_dir.path().c_str()); }

    // The last argument of CDbfTable::open is false here: no attribute index is asked for, and
    // none of the tests using this helper leaves an .aax file for a later open to find.
    int open(CDbfTable& t, const char* name, const char* subfields = "#ALL#",
             const char* where = "", const char* joins = "", bool checkChanges = false) {
        return t.open(dir(), COruUString(name), COruUString(""), COruUString(subfields),
                      COruUString(where), COruUString(joins), checkChanges, false);
    }

    // Same as open with the attribute index asked for, which may write an .aax file beside the
    // table. Changes to the table are not watched.
    int openIndexed(CDbfTable& t, const char* name, const char* where) {
        return t.open(dir(), COruUString(name), COruUString(""), COruUString("#ALL#"),
                      COruUString(where), COruUString(""), false, true);
    }

    // The record numbers a walk visits.
    static std::string walk(CDbfTable& t) {
        // Stops at the first nonzero code, so a failed table gives an empty text just like one
        // without matching records. Record numbers start at 1; a walk over records 1 and 4 gives
        // "1;4;".
        std::string out;
        for (int rc = t.top(); rc == 0; rc = t.skip())
            out += std::to_string(t.getRecNo()) + ";";
        return out;
    }

    XbTempDir m_dir;
    FakeErrorHandler m_handler;
};

TEST_F(CDbfTableTest, FieldListAndTypes) {
    CDbfTable t;
    // Before an open there is no field list, and the answer is null rather than an empty
    // collection.
    ASSERT_EQ(t.getFields(), nullptr);
    ASSERT_EQ(open(t, "types"), 0);
    // A numeric field without decimals is an integer (4) at width 9 and a double (8) at width 10,
    // because ten digits can exceed 2147483647, the largest 32-bit integer. Fields with decimals
    // are doubles at any width tested here, such as RATIO at 8.
    EXPECT_EQ(describeFields(t),
              "NAME:12:20:0 CNT:4:9:0 BIG:8:10:0 AREA:8:12:3 RATIO:8:8:2 BORN:91:8:0 OK:-7:1:0 "
              "NOTE:56:10:0 #SHAPE#:-98:0:0 #ID#:-99:16:0");
    // The two made-up fields follow the eight of the table, so they take positions 8 and 9 and
    // bring the total to 10.
    EXPECT_EQ(t.getShapeFieldIndex(), 8);
    EXPECT_EQ(t.getIdFieldIndex(), 9);
    EXPECT_EQ(t.getTotalFieldCount(), 10);
    EXPECT_TRUE(t.isPlainTable());
    EXPECT_EQ(t.getError(), 0);
}

TEST_F(CDbfTableTest, SubfieldLists) {
    // The result keeps the table's field order whatever the order in the list: "#id# ok  Cnt"
    // gives CNT, OK, #ID#. Names match without regard to case and runs of blanks separate like
    // one. "#ALL#" means the whole table when it stands alone; next to a name it adds nothing.
    const struct {
        const char* subfields;
        const char* fields;
        int shape, id;
    } cases[] = {
        {"NAME #SHAPE#", "NAME:12:20:0 #SHAPE#:-98:0:0", 1, -1},
        {"name", "NAME:12:20:0", -1, -1},
        {"#id# ok  Cnt", "CNT:4:9:0 OK:-7:1:0 #ID#:-99:16:0", -1, 2},
        {"#all#", nullptr, 8, 9},
        {"", "", -1, -1},
        {"#ALL# NAME", "NAME:12:20:0", -1, -1},
    };
    for (const auto& c : cases) {
        CDbfTable t;
        ASSERT_EQ(open(t, "types", c.subfields), 0) << c.subfields;
        // Null stands for a field list that is not compared here; the "#all#" case checks just the
        // two positions, as FieldListAndTypes already pins the full list.
        if (c.fields) {
            EXPECT_EQ(describeFields(t), c.fields) << c.subfields;
        }
        EXPECT_EQ(t.getShapeFieldIndex(), c.shape) << c.subfields;
        EXPECT_EQ(t.getIdFieldIndex(), c.id) << c.subfields;
    }
    // A field the table lacks is reported and left out; the open succeeds.
    CDbfTable t;
    ASSERT_EQ(open(t, "types", "NAME NOPE #SHAPE#"), 0);
    EXPECT_EQ(describeFields(t), "NAME:12:20:0 #SHAPE#:-98:0:0");
    EXPECT_TRUE(hasMessage(m_handler, "msgFLDNOTFND", "NOPE"));
    // The made-up fields are not in the table either, so a lookup that treated them as ordinary
    // names would report them along with NOPE.
    EXPECT_FALSE(hasMessage(m_handler, "msgFLDNOTFND", "#SHAPE#"));
}

TEST_F(CDbfTableTest, ReadValuesByType) {
    CDbfTable t;
    ASSERT_EQ(open(t, "types", "NAME CNT BIG AREA RATIO BORN OK NOTE #ID#"), 0);
    ASSERT_EQ(t.top(), 0);
    // The memo field NOTE reads as null although the record holds "1" in it. The last value is
    // #ID#, which is the record number.
    EXPECT_EQ(readRow(t, 9),
              "sAlbany l123456789 d1.23457e+09/0 d12.25/3 d0.5/2 D2024-1-31 true null l1");
    ASSERT_EQ(t.skip(), 0);
    // Zero date and "?" logical are null.
    EXPECT_EQ(readRow(t, 9), "sBoston l7 d8/0 d1.5/3 d2/2 null null null l2");
    ASSERT_EQ(t.skip(), 0);
    // Blank numbers and a blank date are null, "n" false.
    EXPECT_EQ(readRow(t, 9), "sBuffalo l12 null null null null false null l3");
    // A jump by number leaves the table positioned there, so the skip below runs on from record 4
    // and meets the end.
    ASSERT_EQ(t.go(4), 0);
    EXPECT_EQ(t.getRecNo(), 4);
    EXPECT_EQ(readRow(t, 9), "sO'Brien l3 d4/0 d5/3 d6/2 D1999-12-31 true null l4");
    EXPECT_EQ(t.skip(), 3);
    // One past the last record reports the end of the table (3), while record 0 is a range error,
    // as numbering starts at 1.
    EXPECT_EQ(t.go(5), 3);
    EXPECT_EQ(t.go(0), xb::XB_ERR_RANGE);
}

// Integer fields whose text reads as no integer of the field (found by
// fuzzing: "inf" and exponents overflowed the conversion) are null.
TEST_F(CDbfTableTest, IntegerFieldsOutOfRangeAreNull) {
    // The texts fit the nine characters of the field. "1e10" is a finite number beyond 32 bits,
    // whereas "1e9999999" is exactly nine characters and exceeds what a double can hold, so both
    // the conversion to a number and the one to an integer are covered.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"42", "l42"},        {"-99999999", "l-99999999"},
                 {"inf", "null"},      {"-inf", "null"},
                 {"nan", "null"},      {"1e99", "null"},
                 {"-1e99", "null"},    {"1e10", "null"},
                 {"1e9999999", "null"}};
    Rows rows;
    for (const auto& c : cases)
        rows.push_back({c.text});
    ASSERT_TRUE(writeTable(file("odd.dbf"), {xbField("CNT", 'N', 9)}, rows));
    CDbfTable t;
    ASSERT_EQ(open(t, "odd"), 0);
    // The walk and the case list advance together: record r holds the text of case r, so a skipped
    // record would shift every later comparison.
    int rc = t.top();
    for (const auto& c : cases) {
        ASSERT_EQ(rc, 0) << c.text;
        EXPECT_EQ(readRow(t, 1), c.expected) << c.text;
        rc = t.skip();
    }
}

// Numbers that are no value of their field read as null: blanks, the
// asterisks a writer leaves for a value too wide, text and non-finite values.
// Dates the calendar does not have are null as well.
TEST_F(CDbfTableTest, BlankOrImpossibleValuesAreNull) {
    // The dates sit at the calendar's edges: 20200229 exists because 2020 is a leap year and
    // 20210229 does not, April has no day 31, and 20201345 has month 13. "12abc" shows that digits
    // followed by other text are not read as 12.
    const struct {
        const char* count;
        const char* area;
        const char* born;
        const char* expected;
    } cases[] = {
        {"        7", "      1.500", "20200229", "l7 d1.5/3 D2020-2-29"},
        {"         ", "           ", "        ", "null null null"},
        {"*********", "************", "20201345", "null null null"},
        {"    12abc", "   nan      ", "20210229", "null null null"},
        {"       -3", "  -inf      ", "20200431", "l-3 null null"},
        {"        0", "      0.000", "19991231", "l0 d0/3 D1999-12-31"},
    };
    Rows rows;
    for (const auto& c : cases)
        rows.push_back({c.count, c.area, c.born});
    ASSERT_TRUE(writeTable(
        file("blanks.dbf"),
        {xbField("CNT", 'N', 9), xbField("AREA", 'N', 12, 3), xbField("BORN", 'D', 8)}, rows));
    CDbfTable t;
    ASSERT_EQ(open(t, "blanks"), 0);
    int rc = t.top();
    for (const auto& c : cases) {
        ASSERT_EQ(rc, 0) << c.expected;
        EXPECT_EQ(readRow(t, 3), c.expected);
        rc = t.skip();
    }
    // Where clauses still read a blank number as 0.
    CDbfTable zero;
    ASSERT_EQ(open(zero, "blanks", "CNT", "CNT = 0"), 0);
    int found = 0;
    for (rc = zero.top(); rc == 0; rc = zero.skip())
        ++found;
    EXPECT_GE(found, 1);
}

TEST_F(CDbfTableTest, WhereClauses) {
    // NOT BETWEEN 5 AND 20 is rewritten, blanks aside, as .NOT.(CNT >= 5 .AND. CNT <= 20): 7 and
    // 12 lie inside, 123456789 and 3 remain, giving "1;4;". The IN list becomes
    // (NAME="Albany".OR.NAME="Buffalo"), the doubled quote becomes CHR(39), and the point in
    // types.CNT becomes "->". '%o' finds Buffalo in a field 20 wide, so the padding is no part of
    // the compared text.
    const struct {
        const char* where;
        const char* records;
    } cases[] = {
        {"CNT > 5 AND NAME like 'B%'", "2;3;"},
        {"NAME = 'O''Brien'", "4;"},
        {"CNT NOT BETWEEN 5 AND 20", "1;4;"},
        {"NAME IN ('Albany','Buffalo')", "1;3;"},
        {"#ID# > 2", "3;4;"},
        {"OK = TRUE", "1;4;"},
        {"types.CNT < 10", "2;4;"},
        {"NAME like '%o'", "3;"},
    };
    for (const auto& c : cases) {
        CDbfTable t;
        ASSERT_EQ(open(t, "types", "NAME", c.where), 0) << c.where;
        // A filter alone is enough to make the table no longer plain, even without a join.
        EXPECT_FALSE(t.isPlainTable());
        EXPECT_EQ(walk(t), c.records) << c.where;
    }
}

TEST_F(CDbfTableTest, InvalidWhereClausesFail) {
    // "1=1) OR (1=1" has as many opening as closing parentheses, so a count alone accepts it; it
    // is invalid because the first one closes nothing. If the text were merely wrapped in
    // parentheses, it would hold for every record. "CNT" is a valid expression but gives a number,
    // not a logical value.
    const char* bad[] = {"1=1) OR (1=1", "NAME = ", "NOPE = 1",
                         "NAME = 'abc",  "CNT",     "NAME = 'x') OR (NAME <> 'x'"};
    for (const char* where : bad) {
        CDbfTable t;
        // Cleared per clause, so that the message found below comes from this open and not from
        // the previous one.
        m_handler.messages.clear();
        EXPECT_EQ(open(t, "types", "NAME", where), CDbfTable::DBF_INVALIDSQL) << where;
        EXPECT_EQ(t.getError(), CDbfTable::DBF_INVALIDSQL);
        COruUString text;
        t.getErrorText(text);
        EXPECT_EQ(utf8(text), "msgINVALIDSQL");
        EXPECT_TRUE(hasMessage(m_handler, "msgINVALIDSQL", where)) << where;
        // After a refused filter the table has nothing to walk. It must not fall back to giving
        // the records unfiltered.
        EXPECT_EQ(t.top(), 3);
        EXPECT_EQ(t.skip(), 3);
    }
}

TEST_F(CDbfTableTest, ChangedTableEndsTheWalk) {
    CDbfTable t;
    // The last argument turns on the watch for changes; without it the rest of this test would see
    // no error.
    ASSERT_EQ(open(t, "cities", "NAME", "", "", true), 0);
    ASSERT_EQ(t.top(), 0);
    ASSERT_EQ(t.skip(), 0);
    // Taken before the rewrite, so that the new time can be set five seconds past the old one
    // regardless of how fast the test runs.
    struct stat before;
    ASSERT_EQ(stat(file("cities.dbf").c_str(), &before), 0);
    ASSERT_TRUE(writeTable(file("cities.dbf"), {xbField("NAME", 'C', 10)}, {{"Other"}}));
    // Make sure the change time differs even on a coarse clock.
    struct timespec times[2] = {{before.st_mtim.tv_sec + 5, 0}, {before.st_mtim.tv_sec + 5, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file("cities.dbf").c_str(), times, 0), 0);
    EXPECT_EQ(t.skip(), 3);
    EXPECT_EQ(t.getError(), CDbfTable::DBF_CHANGED);
    // The error stays: top and go refuse too, although the file on disk is a valid table again.
    // Reading goes on after a new open.
    EXPECT_EQ(t.top(), 3);
    EXPECT_EQ(t.go(1), 3);
    EXPECT_EQ(readRow(t, 1), "nothing");

    // Without check-changes the table is not watched.
    CDbfTable u;
    ASSERT_EQ(open(u, "cities", "NAME"), 0);
    // A null time pointer sets the file's times to now, so the file is touched here as well, and
    // the walk still starts.
    ASSERT_EQ(utimensat(AT_FDCWD, file("cities.dbf").c_str(), nullptr, 0), 0);
    EXPECT_EQ(u.top(), 0);
}

TEST_F(CDbfTableTest, ProductionIndexFlagIsRepairedInMemory) {
    const std::string path = file("cities.dbf");
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // Byte 28 of a dBASE header flags a production index. It is set here without an index file
        // of that name beside the table, which is the state the open has to cope with.
        f.seekp(28);
        f.put(1);
    }
    const std::string bytes = readFile(path);
    // File and directory are made read-only so that an open which needs to write would fail for an
    // ordinary user. For root the permissions do not hold, and the byte comparison further down
    // covers that case.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0555), 0);
    CDbfTable t;
    EXPECT_EQ(open(t, "cities", "NAME"), 0);
    EXPECT_EQ(walk(t), "1;2;3;4;");
    t.close();
    // Removing entries from a directory needs write permission on it, so it is given back before
    // the fixture ends.
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
    EXPECT_EQ(readFile(path), bytes); // nothing written
    struct stat st;
    // stat has to fail: no index file was made to satisfy the flag.
    EXPECT_NE(stat(file("cities.cdx").c_str(), &st), 0);
    EXPECT_TRUE(CDbfTable::clearProductionIndexFlag(COruUString(path.c_str())));
    EXPECT_FALSE(CDbfTable::clearProductionIndexFlag(COruUString(file("none.dbf").c_str())));
}

TEST_F(CDbfTableTest, MissingOrHostileTables) {
    CDbfTable t;
    // Two codes are in play: open returns the general DBF_NOTOPEN while getError keeps the more
    // exact reason.
    EXPECT_EQ(open(t, "none"), CDbfTable::DBF_NOTOPEN);
    EXPECT_EQ(t.getError(), CDbfTable::DBF_VALIDATIONFAILED);
    EXPECT_EQ(t.top(), 3);
    EXPECT_EQ(t.go(1), 3);
    EXPECT_EQ(t.getFields(), nullptr);

    // Truncated: the header promises more records than the file holds.
    std::string bytes = readFile(file("cities.dbf"));
    {
        std::ofstream out(file("short.dbf"), std::ios::binary);
        // A record of cities takes 13 bytes (the deletion flag, 10 and 2), so cutting 20 bytes
        // removes more than one whole record while the header still counts four.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 20));
    }
    EXPECT_EQ(open(t, "short"), CDbfTable::DBF_NOTOPEN);
    EXPECT_TRUE(hasMessage(m_handler, "msgOPENFAIL"));
    {
        std::ofstream out(file("junk.dbf"), std::ios::binary);
        // With all bits set, the counts and lengths in the header have their largest values, far
        // beyond the 40 bytes present.
        out << std::string(40, '\xff');
    }
    EXPECT_EQ(open(t, "junk"), CDbfTable::DBF_NOTOPEN);
    { std::ofstream out(file("empty.dbf"), std::ios::binary); }
    // With no bytes there is not even a header to read.
    EXPECT_EQ(open(t, "empty"), CDbfTable::DBF_NOTOPEN);
}

TEST_F(CDbfTableTest, NamesStayInsideTheDirectory) {
    // Covers parent steps, subdirectories, both kinds of slash, an absolute path and the empty
    // name. The name ".." is refused although it contains no slash.
    const char* names[] = {"../cities", "sub/cities", "..", "a\\b", "/etc/passwd", ""};
    for (const char* name : names) {
        EXPECT_FALSE(CDbfTable::isSafeTableName(COruUString(name))) << name;
        CDbfTable t;
        EXPECT_EQ(open(t, name), CDbfTable::DBF_NOTOPEN) << name;
    }
    EXPECT_TRUE(CDbfTable::isSafeTableName(COruUString("cities")));
    // A single point inside a name is allowed; it is not taken for a path step or an extension to
    // be cut.
    EXPECT_TRUE(CDbfTable::isSafeTableName(COruUString("my.table")));

    // The same rule holds for table names that arrive inside a join text. These texts are
    // well-formed joins, so the error is DBF_OPENFAIL and not the one for an incorrect expression.
    const char* joins[] = {"FROM [SUB/STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN]",
                           "FROM [\\\\STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN]",
                           "FROM [/STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN]"};
    for (const char* join : joins) {
        CDbfTable t;
        EXPECT_EQ(open(t, "cities", "#ALL#", "", join), CDbfTable::DBF_OPENFAIL) << join;
    }
    // ".." cannot even be written as a join table (the point splits table and
    // field); asked directly it is refused.
    CDbfTable t;
    EXPECT_EQ(
        open(t, "cities", "#ALL#", "", "FROM [../STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN]"),
        CDbfTable::DBF_INCORRECTJOINEXPR);
    // ensureJoinIndex is asked on an open table, so this open has to succeed before the three
    // calls below.
    ASSERT_EQ(open(t, "cities"), 0);
    EXPECT_EQ(t.ensureJoinIndex(COruUString(".."), COruUString("STATE")), CDbfTable::DBF_OPENFAIL);
    EXPECT_EQ(t.ensureJoinIndex(COruUString("x/../states"), COruUString("STATE_ID")),
              CDbfTable::DBF_OPENFAIL);
    // The accepted counterpart: upper-case table and lower-case field are found in states.dbf with
    // its field STATE_ID, which shows that the refusals above are due to the names.
    EXPECT_EQ(t.ensureJoinIndex(COruUString("STATES"), COruUString("state_id")), 0);
}

TEST_F(CDbfTableTest, JoinChainCitiesStatesRegions) {
    CDbfTable t;
    // The second join hangs on the first: STATE leads to STATES, whose REGION leads to REGIONS.
    // Its keywords and names are in lower case and are accepted alike. REGION is 3 wide and REG_ID
    // 5, so the two match by number although their padded texts differ.
    ASSERT_EQ(open(t, "cities", "NAME STATES.SNAME REGIONS.RNAME #ID#", "",
                   "FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [EXACT];"
                   "from [regions.reg_id], to [states.region], type [scan]"),
              0);
    EXPECT_EQ(describeFields(t),
              "NAME:12:10:0 STATES.SNAME:12:16:0 REGIONS.RNAME:12:12:0 #ID#:-99:16:0");
    // Two fields of cities, three of states, two of regions, and the shape and id fields. The
    // total counts the whole chain, not the four fields asked for.
    EXPECT_EQ(t.getTotalFieldCount(), 2 + 2 + 3 + 2);
    // Albany has state NY, which has region 2, which two records share: two rows with the same
    // master number 1. Boston goes by MA to region 1 and gives one row. The #ID# value is the
    // master's record number, so it repeats and is no unique row number here.
    std::string rows;
    for (int rc = t.top(); rc == 0; rc = t.skip())
        rows += readRow(t, 4) + ";";
    // Scan: one row per region; the unmatched master record is skipped.
    EXPECT_EQ(rows, "sAlbany sNew York sMid-Atlantic l1;sAlbany sNew York sNortheast l1;"
                    "sBoston sMassachusetts sNew England l3;"
                    "sBuffalo sNew York sMid-Atlantic l4;sBuffalo sNew York sNortheast l4;");
    // A record read by number brings its joined values along.
    ASSERT_EQ(t.go(3), 0);
    EXPECT_EQ(readRow(t, 4), "sBoston sMassachusetts sNew England l3");
    // Unlike the walk, go does not pass over a master record without a match. The joined text
    // fields then read as empty texts, not as null and not as the values of the record read
    // before.
    ASSERT_EQ(t.go(2), 0);
    EXPECT_EQ(readRow(t, 4), "sNowhere s s l2");
}

TEST_F(CDbfTableTest, ExactJoinGivesOneRowAndFiltersOnJoinedFields) {
    CDbfTable t;
    // The filter names a field two joins away, so it can be decided only after both joined tables
    // have been positioned for the master record. Region 2 has two records and the exact join
    // takes the first, Mid-Atlantic, which makes Albany and Buffalo pass.
    ASSERT_EQ(open(t, "cities", "NAME REGIONS.RNAME", "regions.RNAME = 'Mid-Atlantic'",
                   "FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN];"
                   "FROM [REGIONS.REG_ID], TO [STATES.REGION], TYPE [EXACT]"),
              0);
    EXPECT_FALSE(t.isPlainTable());
    EXPECT_EQ(walk(t), "1;4;");
    // Exact: one row per master record that has a match.
    CDbfTable e;
    ASSERT_EQ(open(e, "cities", "NAME REGIONS.RNAME", "",
                   "FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [EXACT];"
                   "FROM [REGIONS.REG_ID], TO [STATES.REGION], TYPE [EXACT]"),
              0);
    std::string rows;
    for (int rc = e.top(); rc == 0; rc = e.skip())
        rows += readRow(e, 2) + ";";
    // Region 2 yields a single row per city here, and Nowhere is missing because its state has no
    // match.
    EXPECT_EQ(rows, "sAlbany sMid-Atlantic;sBoston sNew England;sBuffalo sMid-Atlantic;");
    // No index file is written beside the tables.
    struct stat st;
    // Both spellings are tried because the join names the tables in upper case while the files are
    // in lower case, and file names may be case-sensitive.
    for (const char* name : {"states.cdx", "STATES.cdx", "regions.cdx", "REGIONS.cdx"})
        EXPECT_NE(stat(file(name).c_str(), &st), 0) << name;
}

TEST_F(CDbfTableTest, QualifiedNames) {
    // The constructor argument puts the table's name in front of each field, also for the master
    // table. "#ALL#" then leaves out the shape and id fields, hence the two positions of -1 below.
    CDbfTable t(true);
    ASSERT_EQ(
        open(t, "cities", "#ALL#", "", "FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [EXACT]"),
        0);
    EXPECT_EQ(describeFields(t), "CITIES.NAME:12:10:0 CITIES.STATE:12:2:0 STATES.STATE_ID:12:2:0 "
                                 "STATES.SNAME:12:16:0 STATES.REGION:4:3:0");
    EXPECT_EQ(t.getShapeFieldIndex(), -1);
    EXPECT_EQ(t.getIdFieldIndex(), -1);
}

TEST_F(CDbfTableTest, JoinErrors) {
    // In order: no TYPE, a TO without a field, an unknown field on either side, a table that does
    // not exist, a chain leading back to the master, and the same table joined twice. The two
    // unknown fields share one error code, and the last two cases would make a table appear twice
    // in the chain.
    const struct {
        const char* joins;
        int error;
        const char* key;
    } cases[] = {
        {"FROM [STATES.STATE_ID], TO [CITIES.STATE]", CDbfTable::DBF_INCORRECTJOINEXPR,
         "msgINCORRECTJOINEXPR"},
        {"FROM [STATES.STATE_ID], TO [CITIES], TYPE [SCAN]", CDbfTable::DBF_INCORRECTJOINEXPR,
         "msgINCORRECTJOINEXPR"},
        {"FROM [STATES.NOPE], TO [CITIES.STATE], TYPE [SCAN]", CDbfTable::DBF_FIELDNOTFOUND,
         "msgFIELDNOTFOUND"},
        {"FROM [STATES.STATE_ID], TO [CITIES.NOPE], TYPE [SCAN]", CDbfTable::DBF_FIELDNOTFOUND,
         "msgFIELDNOTFOUND"},
        {"FROM [NOWHERE.X], TO [CITIES.STATE], TYPE [SCAN]", CDbfTable::DBF_VALIDATIONFAILED,
         "msgVALIDATIONFAILED"},
        // Joins that lead back to a table of the chain.
        {"FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN];"
         "FROM [CITIES.STATE], TO [STATES.STATE_ID], TYPE [SCAN]",
         CDbfTable::DBF_INCORRECTJOINEXPR, "msgINCORRECTJOINEXPR"},
        {"FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN];"
         "FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [EXACT]",
         CDbfTable::DBF_INCORRECTJOINEXPR, "msgINCORRECTJOINEXPR"},
    };
    for (const auto& c : cases) {
        CDbfTable t;
        m_handler.messages.clear();
        // One failing join fails the whole open; the master is not offered without its joined
        // fields.
        EXPECT_EQ(open(t, "cities", "#ALL#", "", c.joins), c.error) << c.joins;
        EXPECT_TRUE(hasMessage(m_handler, c.key)) << c.joins;
        COruUString text;
        t.getErrorText(text);
        EXPECT_EQ(utf8(text), c.key);
        EXPECT_EQ(t.top(), 3);
    }
    // Joins whose TO table is not the master are ignored.
    CDbfTable t;
    EXPECT_EQ(
        open(t, "cities", "#ALL#", "", "FROM [REGIONS.REG_ID], TO [STATES.REGION], TYPE [SCAN]"),
        0);
    // NAME, STATE, shape and id: nothing from REGIONS was added, because STATES is not part of
    // this chain.
    EXPECT_EQ(t.getTotalFieldCount(), 4);
}

TEST_F(CDbfTableTest, CodePageOfATable) {
    const std::vector<xb::XbField> fields = {xbField("NAME", 'C', 10)};
    // The same byte 0xE9, é in Latin-1 and cp1252, is stored under two language driver ids. The
    // cases show that with id 87 the setting decides, while id 3 brings its own page: "UTF-8" is
    // passed over for cp1252.
    ASSERT_TRUE(writeTable(file("ld87.dbf"), fields, {{"caf\xe9"}}, 87));
    ASSERT_TRUE(writeTable(file("ld3.dbf"), fields, {{"caf\xe9"}}, 3));
    const struct {
        const char* table;
        const char* setting;
        const char* page;
        const char* value;
        bool warned;
        bool refused = false; // a page that cannot hold a table's text
    } cases[] = {
        {"ld87", "latin1", "latin1", "scaf\xc3\xa9", false},
        {"ld3", "UTF-8", "cp1252", "scaf\xc3\xa9", false},
        {"ld87", "ANSI 1252", "cp1252", "scaf\xc3\xa9", false},
        {"ld87", "ISO 8859-1", "ISO 8859-1", "scaf\xc3\xa9", false},
        {"ld87", "page 88591", "88591", "scaf\xc3\xa9", false},
        {"ld87", "no such page", "", "scaf\xef\xbf\xbd", false},
        {"ld87", "ALARABI", "", "scaf\xef\xbf\xbd", true},
        // The ISO 8859 parts of two digits, as .cpg files name them.
        {"ld87", "885910", "ISO-8859-10", "scaf\xc3\xa9", false},
        {"ld87", "885911", "ISO-8859-11", "scaf\xe0\xb9\x89", false},
        {"ld87", "885914", "ISO-8859-14", "scaf\xc3\xa9", false},
        {"ld87", "885916", "ISO-8859-16", "scaf\xc3\xa9", false},
        {"ld87", "UTF-8", "UTF-8", "scaf\xef\xbf\xbd", false},
        // Pages in which the table's own ASCII bytes are no ASCII: refused
        // with a warning, the default page is used.
        {"ld87", "UTF-16", "", "scaf\xef\xbf\xbd", false, true},
        {"ld87", "UTF-32", "", "scaf\xef\xbf\xbd", false, true},
        {"ld87", "BOCU-1", "", "scaf\xef\xbf\xbd", false, true},
        {"ld87", "cp037", "", "scaf\xef\xbf\xbd", false, true},
    };
    for (const auto& c : cases) {
        CDbfTable t;
        m_handler.messages.clear();
        // The setting has to be there before the open, which settles the page.
        t.setCodePage(COruUString(c.setting));
        ASSERT_EQ(open(t, c.table, "NAME"), 0) << c.setting;
        // An empty name means the default converter. The byte 0xE9 alone is not valid there and
        // reads as U+FFFD, the bytes EF BF BD. In ISO-8859-11 the same byte is a Thai sign,
        // U+0E49, whose UTF-8 form is E0 B9 89.
        EXPECT_EQ(t.getCodePageName(), c.page) << c.setting;
        ASSERT_EQ(t.top(), 0);
        EXPECT_EQ(readRow(t, 1), c.value) << c.setting;
        // Compared with EXPECT_EQ in both directions, so a warning that should not appear fails
        // the test too. "no such page" and "ALARABI" both end with the default page, but this
        // message comes with the second alone.
        EXPECT_EQ(hasMessage(m_handler, "msgINVALIDCODEPAGE"), c.warned) << c.setting;
        EXPECT_EQ(hasMessage(m_handler, "msgCODEPAGENOTFORTABLES"), c.refused) << c.setting;
        // The field names read as written whatever the setting.
        EXPECT_EQ(describeFields(t), "NAME:12:10:0") << c.setting;
    }
}

// A copy of each record, read later (after the walk has moved on), gives
// for every field the value readValues gives it: by its view where the view
// names the value, by readRecordValue otherwise; the views of ASCII text are
// the text's bytes. Tables with joined tables copy no records.
TEST_F(CDbfTableTest, RecordCopiesReadAsTheirValues) {
    ASSERT_TRUE(writeTable(
        file("views.dbf"),
        {xbField("NAME", 'C', 30), xbField("CNT", 'N', 9), xbField("AREA", 'N', 12, 3),
         xbField("BORN", 'D', 8), xbField("OK", 'L', 1), xbField("TINY", 'C', 1)},
        {{"  padded both ends    ", "        7", "      1.500", "20200229", "T", "x"},
         {"", "*********", "", "20201345", "?", ""},
         {"caf\xe9 au lait", "    12abc", "   nan      ", "", "n", "\xe9"},
         {"exactly thirty bytes of text!!", "-99999999", "-0.125", "19991231", "y", " "}}));
    // One view as readValues' value would show, or "other".
    auto showView = [](const OruFieldView& v) -> std::string {
        char buf[64];
        switch (v.kind) {
        case OruFieldView::Absent:
            return "null";
        case OruFieldView::Integer:
            return "l" + std::to_string(v.integer);
        case OruFieldView::Real:
            // The format must stay the same as in show, or equal numbers would compare as
            // different texts.
            std::snprintf(buf, sizeof buf, "d%g/%d", v.real, v.precision);
            return buf;
        case OruFieldView::Text:
            // Subtracting 1 as unsigned folds two tests into one: byte 0 wraps to a huge number
            // and fails, 1 to 127 become 0 to 126 and pass, and 128 becomes 127 and fails. Only
            // text of nonzero ASCII bytes is compared directly.
            if (std::any_of(v.text, v.text + v.length,
                            [](char c) { return static_cast<unsigned char>(c) - 1u >= 0x7Fu; }))
                return "other";
            return "s" + std::string(v.text, static_cast<std::size_t>(v.length));
        case OruFieldView::Other:
            break;
        }
        return "other";
    };
    // Both pages keep bytes below 0x80 as ASCII, which readsAsciiAsItself has to confirm. The byte
    // 0xE9 differs: a letter in Latin-1, invalid alone in UTF-8.
    for (const char* page : {"latin1", "UTF-8"}) {
        for (const char* table : {"views", "types"}) {
            CDbfTable t;
            t.setCodePage(COruUString(page));
            ASSERT_EQ(open(t, table), 0) << table;
            const int n = t.getTotalFieldCount();
            EXPECT_TRUE(t.readsAsciiAsItself()) << page;
            std::vector<std::string> rows;
            std::vector<std::vector<char>> copies;
            std::vector<long> numbers;
            for (int rc = t.top(); rc == 0; rc = t.skip()) {
                rows.push_back(readRow(t, n));
                copies.emplace_back();
                // The copy is taken while the table stands on the record. It is read after the
                // walk has ended, so a copy that still leaned on the table's current record would
                // show the wrong row.
                ASSERT_TRUE(t.copyRecord(copies.back()));
                numbers.push_back(t.getRecNo());
            }
            ASSERT_EQ(rows.size(), 4u) << table;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const std::vector<char>& copy = copies[r];
                std::vector<OruFieldView> views(static_cast<std::size_t>(n));
                // The record number is passed separately because the #ID# field is the number
                // itself and has no bytes in the record.
                t.viewFields(copy.data(), copy.size(), numbers[r], views.data(), n);
                std::string fromViews, fromValues;
                for (int i = 0; i < n; ++i) {
                    TOruRef<COruVariant> v(new COruVariant());
                    // Returns whether the field has a value to give, which is false just for the
                    // shape; a field that is blank still returns true and sets the variant to
                    // null.
                    const bool read =
                        t.readRecordValue(copy.data(), copy.size(), numbers[r], i, *v.get());
                    // The shape's field holds no value of the table's.
                    EXPECT_EQ(read, i != t.getShapeFieldIndex()) << table << " " << i;
                    // readValues leaves the shape's slot alone.
                    const bool shape = i == t.getShapeFieldIndex();
                    const std::string value = shape ? "missing" : show(v);
                    const std::string view =
                        shape ? "missing" : showView(views[static_cast<std::size_t>(i)]);
                    if (shape) {
                        EXPECT_EQ(views[static_cast<std::size_t>(i)].kind, OruFieldView::Absent);
                    }
                    fromValues += (i ? " " : "") + value;
                    // A view may decline by answering "other", and the value read by
                    // readRecordValue then takes its place. A view that does answer has to agree
                    // with readValues, or fromViews differs from the row.
                    fromViews += (i ? " " : "") + (view == "other" ? value : view);
                }
                EXPECT_EQ(fromValues, rows[r]) << page << " " << table << " " << r;
                EXPECT_EQ(fromViews, rows[r]) << page << " " << table << " " << r;
            }
        }
    }
    // A record copy too short for its fields reads no value.
    CDbfTable t;
    ASSERT_EQ(open(t, "views"), 0);
    ASSERT_EQ(t.top(), 0);
    std::vector<char> copy;
    ASSERT_TRUE(t.copyRecord(copy));
    // Ten bytes end inside NAME, which covers bytes 1 to 30 after the deletion flag, and before
    // CNT begins. The view must say Other rather than Absent: the value cannot be told, which is
    // not the same as null.
    copy.resize(10);
    OruFieldView view;
    t.viewFields(copy.data(), copy.size(), 1, &view, 1);
    EXPECT_EQ(view.kind, OruFieldView::Other);
    COruVariant value;
    EXPECT_FALSE(t.readRecordValue(copy.data(), copy.size(), 1, 1, value));
    // Joined tables: no copies.
    CDbfTable joined;
    ASSERT_EQ(open(joined, "cities", "NAME STATES.SNAME", "",
                   "FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [EXACT]"),
              0);
    ASSERT_EQ(joined.top(), 0);
    // A row of joined tables draws on several records, and a copy of one record could not give its
    // values.
    EXPECT_FALSE(joined.copyRecord(copy));
}

TEST_F(CDbfTableTest, TableNamesIgnoreCaseOnDisk) {
    // The extension is in upper case too, so neither the name nor ".dbf" can be found by its exact
    // spelling.
    ASSERT_TRUE(writeTable(file("Mixed.DBF"), {xbField("A", 'N', 3)}, {{"1"}, {"2"}}));
    CDbfTable t;
    ASSERT_EQ(open(t, "mixed", "A"), 0);
    EXPECT_EQ(walk(t), "1;2;");
}

TEST_F(CDbfTableTest, EmptyTableAndAttributeIndex) {
    ASSERT_TRUE(writeTable(file("nothing.dbf"), {xbField("A", 'N', 3)}, {}));
    CDbfTable t;
    // Opened with a filter, the change watch and the attribute index at once, although there is no
    // record to filter or index.
    ASSERT_EQ(t.open(dir(), COruUString("nothing"), COruUString(""), COruUString("A"),
                     COruUString("A > 1"), COruUString(""), true, true),
              0);
    EXPECT_EQ(t.top(), 3);
    EXPECT_EQ(t.skip(), 3);
    EXPECT_EQ(readRow(t, 1), "nothing");
    // The attribute index is written beside the table, one tag per field.
    CDbfTable u;
    ASSERT_EQ(openIndexed(u, "cities", "NAME = 'Boston'"), 0);
    EXPECT_EQ(walk(u), "3;");
    EXPECT_TRUE(u.usedAttributeIndex());
    EXPECT_EQ(aaxTagNames(file("cities.aax")), "NAME STATE");
    // The index was made for the table without records as well; its directory lists the field all
    // the same.
    EXPECT_EQ(aaxTagNames(file("nothing.aax")), "A");
    EXPECT_TRUE(hasMessageAt(m_handler, "msgCREATEATTRINDEX", ORU_LEVEL_INFO1));
    EXPECT_FALSE(hasMessage(m_handler, "msgCANNOTCREATEATTRINDEX"));
    // The next open finds it and makes nothing.
    m_handler.messages.clear();
    CDbfTable v;
    // The filter uses the other field, so this also shows that the index made during the first
    // open serves more than the field it was first needed for.
    ASSERT_EQ(openIndexed(v, "cities", "STATE = 'NY'"), 0);
    EXPECT_TRUE(v.hasAttributeIndex());
    EXPECT_EQ(walk(v), "1;4;");
    EXPECT_TRUE(v.usedAttributeIndex());
    // No message at all: neither a first creation nor a renewal was reported, since the file on
    // disk fitted the table.
    EXPECT_TRUE(m_handler.messages.empty());
}

TEST_F(CDbfTableTest, AttributeIndexOfAChangedTableIsMadeAnew) {
    CDbfTable t;
    ASSERT_EQ(openIndexed(t, "cities", "NAME = 'Boston'"), 0);
    EXPECT_EQ(walk(t), "3;");
    // Closed before the file is rewritten, so that no open table holds the old records while the
    // new ones are written.
    t.close();
    // Rewritten: Boston moves to the first record. An index of the old
    // records would send the walk to record 3 and find nothing.
    ASSERT_TRUE(
        writeTable(file("cities.dbf"), {xbField("NAME", 'C', 10), xbField("STATE", 'C', 2)},
                   {{"Boston", "MA"}, {"Albany", "NY"}, {"Nowhere", "XX"}, {"Buffalo", "NY"}}));
    m_handler.messages.clear();
    CDbfTable u;
    ASSERT_EQ(openIndexed(u, "cities", "NAME = 'Boston'"), 0);
    EXPECT_TRUE(hasMessageAt(m_handler, "msgRECREATEATTRINDEX", ORU_LEVEL_INFO1));
    EXPECT_TRUE(u.hasAttributeIndex());
    EXPECT_EQ(walk(u), "1;");
    EXPECT_TRUE(u.usedAttributeIndex());
    u.close();
    // An index older than its table is made anew as well.
    struct utimbuf old = {1000000000, 1000000000};
    // File times count seconds since 1970, and 1000000000 lies years before the table was written.
    // The index content still fits the table, so its age alone has to cause the renewal.
    ASSERT_EQ(utime(file("cities.aax").c_str(), &old), 0);
    m_handler.messages.clear();
    CDbfTable v;
    ASSERT_EQ(openIndexed(v, "cities", "STATE >= 'NY'"), 0);
    EXPECT_TRUE(hasMessageAt(m_handler, "msgRECREATEATTRINDEX", ORU_LEVEL_INFO1));
    // With the new order of records 'NY' is in 2 and 4 and 'XX' in 3; only 'MA' in record 1 is
    // below the bound.
    EXPECT_EQ(walk(v), "2;3;4;");
    EXPECT_TRUE(v.usedAttributeIndex());
    struct stat st;
    ASSERT_EQ(stat(file("cities.aax").c_str(), &st), 0);
    // The time has moved on from the one set above, which proves that the file was written again
    // and not merely accepted.
    EXPECT_GT(st.st_mtime, 1000000000);
}

TEST_F(CDbfTableTest, DamagedAttributeIndexIsIgnored) {
    {
        CDbfTable t;
        // An empty filter still makes the index. The table goes out of scope at the end of this
        // block, before its index file is replaced.
        ASSERT_EQ(openIndexed(t, "types", ""), 0);
        ASSERT_TRUE(t.hasAttributeIndex());
    }
    const std::string good = readFile(file("types.aax"));
    ASSERT_GT(good.size(), 100u);
    // Half a file keeps the right beginning but lacks its end, ten characters do not fill the
    // header, the row of x has the right length with a wrong beginning, and the last one is empty.
    const std::string damaged[] = {good.substr(0, good.size() / 2), good.substr(0, 10),
                                   std::string(good.size(), 'x'), ""};
    for (const std::string& bytes : damaged) {
        {
            std::ofstream out(file("types.aax"), std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        m_handler.messages.clear();
        CDbfTable t;
        ASSERT_EQ(openIndexed(t, "types", "CNT >= 7 AND NAME <> 'Boston'"), 0);
        // The index is an aid and not a condition: the open succeeds with a warning and the filter
        // is answered by a scan. CNT >= 7 holds for records 1, 2 and 3, and record 2 is Boston.
        EXPECT_TRUE(hasMessageAt(m_handler, "msgCANNOTOPENATTRINDEX", ORU_LEVEL_WARNING));
        EXPECT_FALSE(t.hasAttributeIndex());
        EXPECT_EQ(walk(t), "1;3;");
        // Left as it is: a file that is no index is not overwritten.
        EXPECT_EQ(readFile(file("types.aax")), bytes);
    }
}

TEST_F(CDbfTableTest, TableWorksWhereNoAttributeIndexCanBeWritten) {
    // A directory its user cannot write: the test drops root rights in a
    // child (root writes anywhere).
    const std::string ro = file("ro");
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    ASSERT_TRUE(
        writeTable(ro + "/cities.dbf", {xbField("NAME", 'C', 10), xbField("STATE", 'C', 2)},
                   {{"Albany", "NY"}, {"Nowhere", "XX"}, {"Boston", "MA"}, {"Buffalo", "NY"}}));
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
    // The child's new user has to pass through the parent directory to reach `ro`; without search
    // permission there the open itself would fail.
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
    // Output still in the buffers would be copied by fork and could then be printed by both
    // processes.
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because a process that has given up root as its user may no
        // longer change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        // Confirms that the directory really refuses this user. Otherwise the absence of an index
        // below would prove nothing.
        if (access(ro.c_str(), W_OK) == 0)
            _exit(11);
        m_handler.messages.clear();
        CDbfTable t;
        // Results are reported by exit codes, since a failed GoogleTest check in the child would
        // not reach the parent. _exit also skips the destructors, so the child does not tear down
        // the fixture's directory while the parent still uses it.
        if (t.open(COruUString(ro.c_str()), COruUString("cities"), COruUString(""),
                   COruUString("NAME"), COruUString("STATE = 'NY'"), COruUString(""), false,
                   true) != 0)
            _exit(12);
        if (walk(t) != "1;4;")
            _exit(13);
        if (t.hasAttributeIndex() || access((ro + "/cities.aax").c_str(), F_OK) == 0)
            _exit(14);
        if (!hasMessageAt(m_handler, "msgCANNOTCREATEATTRINDEX", ORU_LEVEL_WARNING))
            _exit(15);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(ro.c_str(), 0755);
    // The exit code is defined only for a child that ended by itself and was not killed by a
    // signal. A code from 10 to 15 then names the step that failed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Real tables.
TEST(CDbfTableRealData, TigerAddressFeatures) {
    CDbfTable t;
    std::string cpg = readFileText(sharedData("tiger-pelias/tl_2024_30059_addrfeat.cpg"));
    t.setCodePage(COruUString(cpg.c_str()));
    const COruUString dir(sharedData("tiger-pelias").c_str());
    ASSERT_EQ(t.open(dir, COruUString("tl_2024_30059_addrfeat"), COruUString(""),
                     COruUString("TLID FULLNAME ZIPL #ID#"), COruUString(""), COruUString(""), true,
                     false),
              0);
    EXPECT_EQ(t.getCodePageName(), "UTF-8");
    // TLID is 10 wide and therefore a double. Its values show in the rows as d1.66709e+08/0,
    // rounded to six digits by show and not by the table.
    EXPECT_EQ(describeFields(t), "TLID:8:10:0 FULLNAME:12:100:0 ZIPL:12:5:0 #ID#:-99:16:0");
    int count = 0;
    for (int rc = t.top(); rc == 0; rc = t.skip())
        ++count;
    EXPECT_EQ(count, 666);
    ASSERT_EQ(t.go(1), 0);
    EXPECT_EQ(readRow(t, 4), "d1.66709e+08/0 s1st St s59053 l1");
    // The table is read by number after the walk has reached its end, which must not keep go from
    // working.
    ASSERT_EQ(t.go(666), 0);
    EXPECT_EQ(readRow(t, 2), "d6.54454e+08/0 sBonanza Creek Rd");

    const struct {
        const char* where;
        int count;
    } cases[] = {{"ZIPL = '59053'", 49},
                 {"FULLNAME like 'Main%'", 7},
                 {"ZIPL IN ('59642','59086')", 27},
                 {"ZIPL NOT IN ('59645', '')", 78}};
    for (const auto& c : cases) {
        CDbfTable w;
        w.setCodePage(COruUString(cpg.c_str()));
        ASSERT_EQ(w.open(dir, COruUString("tl_2024_30059_addrfeat"), COruUString(""),
                         COruUString("ZIPL"), COruUString(c.where), COruUString(""), false, false),
                  0)
            << c.where;
        int n = 0;
        for (int rc = w.top(); rc == 0; rc = w.skip())
            ++n;
        EXPECT_EQ(n, c.count) << c.where;
    }
}

// Natural Earth countries (UTF-8 text) copied beside an attribute index:
// every where clause gives the rows of a plain scan.
TEST(CDbfTableRealData, AttributeIndexGivesTheRowsOfAScan) {
    XbTempDir tmp;
    const std::string from = sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries");
    const std::string dbf = readFile(from + ".dbf");
    // readFile gives an empty text for a missing file, so this stops the test when the sample data
    // is not there instead of letting it compare empty results.
    ASSERT_GT(dbf.size(), 1000u);
    {
        // Worked on as a copy because the attribute index is written beside the table it belongs
        // to.
        std::ofstream out(tmp.file("countries.dbf"), std::ios::binary);
        out << dbf;
    }
    const COruUString dir(tmp.path().c_str());
    const COruUString cpg(readFileText(from + ".cpg").c_str());
    FakeErrorHandler handler;
    handler.install();
    // Opens the table anew on each call, so the plain and the indexed run share nothing but the
    // files. `used` is set only after a successful open, which is why the caller starts it with
    // false.
    auto rows = [&](const char* where, bool indexed, bool* used) {
        CDbfTable t;
        t.setCodePage(cpg);
        if (t.open(dir, COruUString("countries"), COruUString(""), COruUString("NAME POP_EST"),
                   COruUString(where), COruUString(""), false, indexed) != 0)
            return std::string("open failed");
        std::string out;
        for (int rc = t.top(); rc == 0; rc = t.skip())
            out += std::to_string(t.getRecNo()) + ":" + readRow(t, 1) + ";";
        if (used)
            *used = t.usedAttributeIndex();
        return out;
    };
    // `indexed` tells whether the index is expected to answer the clause. LIKE and #ID# are not
    // served by it, and an OR needs both sides served: rows found by the LIKE side alone would
    // otherwise be lost. 'africa' finds none of the 51 rows of 'Africa', so text comparison
    // respects case.
    const struct {
        const char* where;
        bool indexed;
        int count; // -1: not pinned
    } cases[] = {
        {"CONTINENT = 'Africa'", true, 51},
        {"CONTINENT = 'africa'", true, 0},
        {"NAME = 'Côte d''Ivoire'", true, 1},
        {"NAME IN ('France', 'Germany', 'Japan')", true, 3},
        {"POP_EST > 100000000", true, -1},
        {"POP_EST BETWEEN 1000000 AND 5000000", true, -1},
        {"CONTINENT = 'Europe' AND POP_EST < 5000000", true, -1},
        {"ISO_A3 >= 'X' OR NAME < 'B'", true, -1},
        {"GDP_MD_EST <= 1000.5 AND CONTINENT <> 'Asia'", true, -1},
        {"scalerank = 1", true, -1},
        {"#ID# > 170", false, 7},
        {"NAME like 'A%'", false, -1},
        {"CONTINENT = 'Europe' OR NAME like 'A%'", false, -1},
    };
    for (const auto& c : cases) {
        bool used = false;
        const std::string plain = rows(c.where, false, nullptr);
        EXPECT_EQ(rows(c.where, true, &used), plain) << c.where;
        EXPECT_EQ(used, c.indexed) << c.where;
        // Where no count is pinned, at least one row is required, so that two empty results cannot
        // pass as equal.
        if (c.count >= 0)
            EXPECT_EQ(std::count(plain.begin(), plain.end(), ';'), c.count) << c.where;
        else
            EXPECT_GT(std::count(plain.begin(), plain.end(), ';'), 0) << c.where;
    }
    EXPECT_EQ(hasMessage(handler, "msgCANNOTCREATEATTRINDEX"), false);
    EXPECT_EQ(hasMessage(handler, "msgCANNOTOPENATTRINDEX"), false);
    handler.uninstall();
    // One tag per field, in field order.
    const std::string tags = aaxTagNames(tmp.file("countries.aax"));
    // The names are separated by single blanks, so 93 blanks make 94 tags.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), ' ') + 1, 94);
    // The 31 characters are the first three names with their blanks (10 + 1 + 9 + 1 + 9 + 1),
    // spelled as in the table.
    EXPECT_EQ(tags.compare(0, 31, "featurecla scalerank LABELRANK "), 0) << tags;
}

// The same countries in a Latin-1 table: text keys are made in the table's
// code page.
TEST(CDbfTableRealData, AttributeIndexOfALatin1Table) {
    XbTempDir tmp;
    const std::string from = sharedData("natural-earth-geopandas/derived/naturalearth_lowres");
    {
        std::ofstream out(tmp.file("lowres.dbf"), std::ios::binary);
        out << readFile(from + ".dbf");
    }
    const COruUString dir(tmp.path().c_str());
    const COruUString cpg(readFileText(from + ".cpg").c_str());
    // The clauses are written in UTF-8, where ô takes two bytes, while the table stores it in one.
    // The clause and the index keys have to meet in the table's code page for the first case to
    // find its row.
    const struct {
        const char* where;
        int count;
    } cases[] = {{"name = 'Côte d''Ivoire'", 1},
                 {"name >= 'Co' AND name < 'Cu'", -1},
                 {"continent = 'Europe' AND pop_est > 10000000", -1},
                 {"iso_a3 IN ('FRA', 'DEU', 'CIV')", 3}};
    for (const auto& c : cases) {
        std::string rows[2];
        // Round 0 scans and round 1 uses the index, and their rows land in rows[0] and rows[1].
        // The index is asked for in the second round, so the scan of the first clause runs before
        // the file exists.
        for (int indexed = 0; indexed < 2; ++indexed) {
            CDbfTable t;
            t.setCodePage(cpg);
            ASSERT_EQ(t.open(dir, COruUString("lowres"), COruUString(""), COruUString("name"),
                             COruUString(c.where), COruUString(""), false, indexed != 0),
                      0);
            for (int rc = t.top(); rc == 0; rc = t.skip())
                rows[indexed] += readRow(t, 1) + ";";
            EXPECT_EQ(t.usedAttributeIndex(), indexed != 0) << c.where;
        }
        EXPECT_EQ(rows[1], rows[0]) << c.where;
        if (c.count >= 0)
            EXPECT_EQ(std::count(rows[0].begin(), rows[0].end(), ';'), c.count) << c.where;
        else
            EXPECT_GT(std::count(rows[0].begin(), rows[0].end(), ';'), 1) << c.where;
    }
    // The index file records the text order its keys were made under, and that order's name
    // includes the code page (see dbfTextOrderName). Keys made under another page would sort
    // differently.
    EXPECT_NE(readFile(tmp.file("lowres.aax")).find("ISO-8859-1"), std::string::npos);
}

TEST(CDbfTableRealData, Latin1Names) {
    CDbfTable t;
    t.setCodePage(COruUString("ISO 8859-1"));
    ASSERT_EQ(t.open(COruUString(sharedData("pyshp-tests").c_str()), COruUString("latin1"),
                     COruUString(""), COruUString("#ALL#"), COruUString(""), COruUString(""), false,
                     false),
              0);
    EXPECT_EQ(describeFields(t), "ID:8:10:0 NAME:12:100:0 #SHAPE#:-98:0:0 #ID#:-99:16:0");
    ASSERT_EQ(t.top(), 0);
    // The literal is split because a hexadecimal escape takes as many digits as follow: "\x91and"
    // would read the a as part of the number.
    EXPECT_EQ(readRow(t, 2), "d2/0 s\xc3\x91"
                             "and\xc3\xba");
    EXPECT_EQ(t.skip(), 3);
}

// Tables walked, filtered and read on several threads at once, the same files
// and different ones, in several code pages: every thread gets exactly the
// rows a table read alone gives.
TEST(CDbfTableRealData, ConcurrentReadsGiveTheRowsOfAReadAlone) {
    // `fields` has to match the number of names in `subfields`, as readRow is given it as its slot
    // count. Two checks further down use positions 6 and 7 of this list, so new cases belong at
    // the end.
    const struct Case {
        const char* dir;
        const char* name;
        const char* subfields;
        int fields;
        const char* where;
    } cases[] = {
        {"natural-earth-geopandas/110m", "ne_110m_admin_0_countries", "NAME CONTINENT POP_EST #ID#",
         4, "CONTINENT = 'Europe' OR NAME like 'C%'"},
        {"natural-earth-geopandas/110m", "ne_110m_admin_0_countries", "NAME_LONG ISO_A3", 2, ""},
        {"natural-earth-geopandas/derived", "naturalearth_lowres", "name iso_a3 pop_est", 3,
         "name >= 'Co' AND name < 'Cu'"},
        {"natural-earth-geopandas/derived", "naturalearth_cities", "name", 1, ""},
        {"tiger-pelias", "tl_2024_30059_addrfeat", "TLID FULLNAME ZIPL #ID#", 4,
         "FULLNAME like 'Main%' OR ZIPL = '59053'"},
        {"tiger-pelias", "tl_2021_30059_addrfeat", "FULLNAME ZIPR", 2, ""},
        {"mapserver-msautotest/misc/shp_encoding", "encoding_1251", "id data encoding", 3,
         "data >= 'Б'"},
        {"mapserver-msautotest/misc/shp_encoding", "encoding_437", "id data", 2, "data > 'É'"},
        {"mapserver-msautotest/misc/shp_encoding", "encoding_88597", "id data", 2, ""},
        {"pyshp-tests", "latin1", "ID NAME", 2, ""},
    };
    const size_t n = sizeof cases / sizeof cases[0];
    // The walk's rows, then every third record again by its number.
    auto read = [&](const Case& c) {
        const std::string base = sharedData(c.dir);
        // Each call has a table of its own, and with it its own converter. Threads reading the
        // same case share the files but no table object.
        CDbfTable t;
        t.setCodePage(COruUString(readFileText(base + "/" + c.name + ".cpg").c_str()));
        if (t.open(COruUString(base.c_str()), COruUString(c.name), COruUString(""),
                   COruUString(c.subfields), COruUString(c.where), COruUString(""), false,
                   false) != 0)
            return std::string("open failed");
        std::string out;
        std::vector<long> records;
        for (int rc = t.top(); rc == 0; rc = t.skip()) {
            out += std::to_string(t.getRecNo()) + ":" + readRow(t, c.fields) + ";";
            records.push_back(t.getRecNo());
        }
        // Jumps back to records 1, 4, 7 and so on of the result, which mixes access by number with
        // the walk and shows that the position is the table's own.
        for (size_t i = 0; i < records.size(); i += 3) {
            if (t.go(records[i]) != 0)
                return out + "go failed";
            out += "@" + readRow(t, c.fields);
        }
        return out;
    };
    std::vector<std::string> alone(n);
    // The reference rows are read before a thread is started. The check for ';' stops the test if
    // an open failed or gave no row, since equal failures would otherwise count as agreement.
    for (size_t i = 0; i < n; ++i) {
        alone[i] = read(cases[i]);
        ASSERT_NE(alone[i].find(';'), std::string::npos) << cases[i].name << ": " << alone[i];
    }
    // The non-UTF-8 tables hold text beyond ASCII.
    EXPECT_NE(alone[6].find("\xd0"), std::string::npos) << alone[6];
    // Position 7 is the table in page 437, and the two bytes are the UTF-8 form of the Greek
    // capital gamma, U+0393.
    EXPECT_NE(alone[7].find("\xce\x93"), std::string::npos) << alone[7];

    const size_t threads = 8;
    // Each thread adds to its own entry, so no lock is needed. The outer vector has its full size
    // before the first thread starts and is not resized while they run.
    std::vector<std::vector<std::string>> wrong(threads);
    std::vector<std::thread> workers;
    for (size_t w = 0; w < threads; ++w) {
        // w is captured by value because the loop goes on changing it while the thread runs; the
        // rest is shared by reference and outlives the threads, which are joined below.
        workers.emplace_back([&, w] {
            for (size_t round = 0; round < 2 * n; ++round) {
                // Each thread starts at a different case and goes round the list twice. Different
                // tables are thus read at the same moment, and the same table turns up on several
                // threads.
                const size_t i = (w + round) % n;
                if (read(cases[i]) != alone[i])
                    wrong[w].push_back(cases[i].name);
            }
        });
    }
    for (auto& t : workers)
        t.join();
    // wrong[w][0] is evaluated only when the check fails, as GoogleTest skips the streamed text
    // otherwise. An empty list is therefore not indexed.
    for (size_t w = 0; w < threads; ++w)
        EXPECT_TRUE(wrong[w].empty()) << "thread " << w << " first differs on " << wrong[w][0];
}

} // namespace

// The table's field list answers each entry's field from the interface noted
// when it was built, and an entry changed since by the cast: the answer is
// always the entry as it is.
TEST(CDbfFieldCollection, AnswersEachEntryAsItIs) {
    TOruRef<CDbfFieldCollection> fields(new CDbfFieldCollection());
    TOruRef<COruFieldImpl> a(
        new COruFieldImpl(COruUString("A"), 4L, short(0), IOruField::TYPE_TEXT));
    TOruRef<COruFieldImpl> b(
        new COruFieldImpl(COruUString("B"), 8L, short(2), IOruField::TYPE_DOUBLE));
    TOruRef<COruFieldImpl> c(
        new COruFieldImpl(COruUString("C"), 1L, short(0), IOruField::TYPE_LOGICAL));
    fields->add(a.get());
    fields->add(b.get());
    // Sealed with two entries in place. What is set or added from here on has to be answered as
    // well, although it was not there at the time of the seal.
    fields->seal();
    // "-" stands for a null answer, which comes from a position outside the list as well as from
    // an entry that is not a field.
    const auto nameOf = [&](int i) {
        TOruRef<IOruField> f(fields->getField(i));
        return f ? f->getName().toUTF8() : std::string("-");
    };
    EXPECT_EQ(nameOf(0), "A");
    EXPECT_EQ(nameOf(1), "B");
    EXPECT_EQ(nameOf(2), "-");
    EXPECT_EQ(nameOf(-1), "-");
    // Replaces an entry noted at the seal. An answer taken from the note without a look at the
    // entry would still give "B".
    fields->set(1, c.get()); // after the seal
    fields->add(a.get());
    EXPECT_EQ(nameOf(1), "C");
    EXPECT_EQ(nameOf(2), "A");
    TOruRef<COruVariantCollection> notAField(new COruVariantCollection(1));
    // The new entry is an object without the field interface. The answer has to be null, not the
    // field A that stood there before and not this object taken for a field.
    fields->set(0, notAField.get());
    EXPECT_EQ(nameOf(0), "-");
}
