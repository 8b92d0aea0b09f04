// Export record coders: records and header blocks against hand-written
// bytes, every column type and header block read back, the forms of the
// older releases, and truncated or corrupted files refused with a code.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "AllocWalk.h"
#include "ZelTestDir.h"
#include "ZlxReadAll.h"
#include "ZlxTestFile.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelshape.h"
#include "zelwstr.h"
#include "zlxfile_handle.h"

namespace {

// Widens each byte to one UTF-16 unit. The step through unsigned char keeps a byte such as 0xfc at
// 0x00fc; a signed char would turn it into 0xfffc.
std::u16string zctW(const char* s) {
    std::u16string w;
    for (; *s; ++s)
        w.push_back(static_cast<unsigned char>(*s));
    return w;
}

// Makes a nullable column that is no row id. Only the letters of the name are copied, so the
// zeroed record supplies the end character.
ZE_COLUMN_DEFW zctColumn(const char* name, LONG type, LONG size, SHORT digits = 0) {
    ZE_COLUMN_DEFW d{};
    std::u16string w = zctW(name);
    std::memcpy(d.column_name, w.data(), 2 * w.size());
    d.zel_type = type;
    d.size = size;
    d.decimal_digits = digits;
    d.nulls_allowed = 1;
    d.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    return d;
}

// The value holders of one row, as the binding of a file makes them.
struct ZctRow {
    // defs, ind and values run in parallel: index i is the same column in all three, and the calls
    // that write and read a record rely on that.
    std::vector<ZE_COLUMN_DEFW> defs;
    std::vector<SHORT> ind;
    std::vector<void*> values;
    // Indicators start at 2, a value present; 1 stands for NULL. Holders start zeroed, so a row
    // that was never filled can still be destroyed, with null pointers in its blob, clob and XML
    // records.
    explicit ZctRow(const std::vector<ZE_COLUMN_DEFW>& d) : defs(d), ind(d.size(), 2) {
        for (const ZE_COLUMN_DEFW& c : defs) {
            size_t bytes = 16;
            switch (c.zel_type) {
            case ZE_STRING_TYPE:
            case ZE_NSTRING_TYPE:
                // The 64 spare characters let a test put in a text longer than its column, as the
                // 15 letters for a column of 10 below.
                bytes = 2 * (static_cast<size_t>(c.size) + 64);
                break;
            case ZE_UUID_TYPE:
                bytes = 2 * 39;
                break;
            case ZE_DATE_TYPE:
                bytes = sizeof(struct tm);
                break;
            case ZE_XML_TYPE:
                bytes = sizeof(ZE_XMLDOC);
                break;
            case ZE_SHAPE_TYPE: {
                ZE_SHAPE s = nullptr;
                ZES_shape_create(nullptr, &s);
                values.push_back(s);
                // Skips the common allocation at the end of the loop; without this a shape column
                // would add two holders and shift all later ones.
                continue;
            }
            default:
                break;
            }
            values.push_back(ZES_calloc(1, bytes));
        }
    }
    // The column type decides how a holder is freed, so a test may change a column's size after
    // construction but not change a shape column to another type or back. Buffers hung into a
    // blob, clob or XML holder are given up to the row and must come from the ZES allocator.
    ~ZctRow() {
        for (size_t i = 0; i < defs.size(); ++i) {
            void* p = values[i];
            if (defs[i].zel_type == ZE_SHAPE_TYPE)
                ZES_shape_free(static_cast<ZE_SHAPE>(p));
            else
                ZES_zlxinfo_free_value(defs[i].zel_type, p);
        }
    }
    // A copy would free the same holders a second time.
    ZctRow(const ZctRow&) = delete;
    ZctRow& operator=(const ZctRow&) = delete;
    template <class T> T* at(size_t i) { return static_cast<T*>(values[i]); }
    // Nothing checks the length here: the text and its end must fit the holder, which is the
    // column's size plus 64 characters.
    void setText(size_t i, const std::u16string& t) {
        std::memcpy(values[i], t.data(), 2 * t.size());
        at<WCHAR>(i)[t.size()] = 0;
    }
    std::u16string text(size_t i) { return std::u16string(at<char16_t>(i)); }
    int write(ZE_ZLXINFO* o) {
        return ZES_zlxfile_XDR_write_record(o, nullptr, static_cast<SHORT>(defs.size()),
                                            defs.data(), ind.data(), values.data());
    }
    int read(ZE_ZLXINFO* o) {
        // The read call takes the address of a pointer to the indicators, not the array itself, so
        // a local pointer is needed.
        SHORT* p = ind.data();
        return ZES_zlxfile_XDR_read_record(o, nullptr, static_cast<SHORT>(defs.size()), defs.data(),
                                           &p, values.data());
    }
};

std::vector<ZE_COLUMN_DEFW> zctSmallColumns() {
    return {zctColumn("A", ZE_INT16_TYPE, 4), zctColumn("B", ZE_INT32_TYPE, 9),
            zctColumn("C", ZE_STRING_TYPE, 10), zctColumn("D", ZE_FLOAT64_TYPE, 15, 6),
            zctColumn("E", ZE_DATE_TYPE, 0)};
}

// One small record: -2, 7, a text of 15 letters, 1.5 and a NULL date.
int zctWriteSmall(ZE_ZLXINFO* o) {
    // The row is built, filled and freed within the call, so only the record in the file outlives
    // it.
    ZctRow row(zctSmallColumns());
    *row.at<SHORT>(0) = -2;
    *row.at<LONG>(1) = 7;
    // Five letters more than column C allows, to show on which side each release cuts the text.
    row.setText(2, zctW("ABCDEFGHIJKLMNO"));
    *row.at<LFLOAT>(3) = 1.5;
    // A NULL value leaves only its indicator in the record; no bytes of a date follow.
    row.ind[4] = 1;
    return row.write(o);
}

// The first 20 bytes of a 9.2 file as ZlxTestFile creates it. Later tests put hand-made bytes
// behind it to get a file that opens.
const std::string kZctHeader92 =
    zlxBytes({'Z', 'E', 'L', 'X', 9, 2, 0, 10, 'S', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});

TEST(ZlxCodec, ARecordOfFiveColumnsHasTheBytesOfItsLayout) {
    ZelTestDir dir;
    // Five indicator bytes are padded to 8, since each item fills a multiple of 4 bytes. The
    // 16-bit -2 is widened to four bytes, ff ff ff fe, and 7 follows, high byte first.
    const std::string fixed =
        zlxBytes({2, 2, 2, 2, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0, 7});
    // 1.5 as an IEEE double, high byte first. It ends the record, because the date after it is
    // NULL.
    const std::string dbl = zlxBytes({0x3f, 0xf8, 0, 0, 0, 0, 0, 0});
    struct Case {
        LONG release;
        std::string text; // the string column as written
    } cases[] = {
        {920, zlxBytes({0, 0, 0, 10}) + "ABCDEFGHIJ" + zlxBytes({0, 0})},
        {900, zlxBytes({0, 0, 0, 15}) + "ABCDEFGHIJKLMNO" + zlxBytes({0})},
    };
    // Release 920 cuts the text when writing: length 10, ten letters, two bytes of padding.
    // Release 900 writes all 15 letters and one byte of padding, and the cut to 10 happens on
    // reading, so both give the same text back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        std::string name = dir.file("rec" + std::to_string(c.release));
        {
            ZlxTestFile f;
            ASSERT_EQ(0, f.create(name, c.release));
            ASSERT_EQ(0, zctWriteSmall(f.options()));
            // The file is closed and the answer checked before its bytes are looked at; the
            // destructor's second close then finds no volume and does nothing.
            ASSERT_EQ(0, f.close());
        }
        // The first 20 bytes are the file's own start, so the comparison covers just the record.
        EXPECT_EQ(fixed + c.text + dbl, ZelTestDir::read(name).substr(20));
        // A reader keeps the column's size.
        ZlxTestFile r;
        ASSERT_EQ(0, r.open(name));
        ZctRow row(zctSmallColumns());
        ASSERT_EQ(0, row.read(r.options()));
        EXPECT_EQ(-2, *row.at<SHORT>(0));
        EXPECT_EQ(7, *row.at<LONG>(1));
        EXPECT_EQ(zctW("ABCDEFGHIJ"), row.text(2));
        EXPECT_EQ(1.5, *row.at<LFLOAT>(3));
        EXPECT_EQ(std::vector<SHORT>({2, 2, 2, 2, 1}), row.ind);
        // No further record: the end of the data.
        EXPECT_EQ(-4, row.read(r.options()));
    }
}

TEST(ZlxCodec, TextsAreScsuBlocksFrom92AndDatesAndBlankNationalTextsComeBackNull) {
    ZelTestDir dir;
    std::string name = dir.file("texts");
    std::vector<ZE_COLUMN_DEFW> cols = {zctColumn("S", ZE_STRING_TYPE, 20),
                                        zctColumn("N", ZE_NSTRING_TYPE, 8),
                                        zctColumn("D", ZE_DATE_TYPE, 0)};
    const std::u16string gruesse = u"Gr\u00fc\u00dfe";
    {
        ZlxTestFile f;
        ASSERT_EQ(0, f.create(name, 920));
        ZctRow row(cols);
        row.setText(0, gruesse);
        // Three blanks are written as a text of length 0, and the reader takes that for NULL.
        row.setText(1, u"   ");
        ASSERT_EQ(0, row.write(f.options()));
        ASSERT_EQ(0, f.close());
    }
    std::string bytes = ZelTestDir::read(name);
    // After three indicators and one byte of padding, the five letters take one byte each (0xfc
    // and 0xdf for the two outside ASCII) and are padded to 8. The blank text is a bare length 0,
    // and the date is nine zero fields of 4 bytes, 36 in all.
    EXPECT_EQ(kZctHeader92 + zlxBytes({2,    2,    2,   0, 0, 0, 0, 5, 'G', 'r',
                                       0xfc, 0xdf, 'e', 0, 0, 0, 0, 0, 0,   0}) +
                  std::string(36, '\0'),
              bytes);
    ZlxTestFile r;
    ASSERT_EQ(0, r.open(name));
    ZctRow row(cols);
    ASSERT_EQ(0, row.read(r.options()));
    EXPECT_EQ(gruesse, row.text(0));
    // The file says 2 for all three columns, because this writer stores the indicators it is
    // given. The two changes to 1 are therefore the reader's work.
    EXPECT_EQ(std::vector<SHORT>({2, 1, 1}), row.ind);
}

// A date is NULL only when each of its first eight fields is 0, on both
// roads: the writer's check of the values it is given and the reader's of
// what it read. Any other date must be a calendar date to be read.
TEST(ZlxCodec, DatesAreNullOnlyWhenEveryFieldIsZeroAndReadOnlyInTheirRanges) {
    // Years count from 1900, so -6612 is astronomical year -4712, which is 4713 BC, and 8099 is
    // 9999. Two valid dates have fields that sum to 0, such as day 1 with year -1, so a NULL check
    // by adding fields would lose them; adding INT_MAX twice would overflow. Months and days of
    // the year start at 0, so 12 and 366 are out of range, while second 60 is allowed.
    struct Case {
        const char* what;
        int sec, min, hour, mday, mon, year, wday, yday;
        int written; // the indicator byte the file holds
        int read;    // the read's answer
    } const cases[] = {
        {"all fields 0", 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
        {"1 January 1899, a Sunday", 0, 0, 0, 1, 0, -1, 0, 0, 2, 0},
        {"29 February 2024 12:30:15", 15, 30, 12, 29, 1, 124, 4, 59, 2, 0},
        {"a leap second, 31 December 9999", 60, 59, 23, 31, 11, 8099, 5, 364, 2, 0},
        {"1 January 4713 BC", 0, 0, 0, 1, 0, -6612, 1, 0, 2, 0},
        {"fields near INT_MAX", INT_MAX, INT_MAX, 2, 1, 0, 0, 0, 0, 2, -1},
        {"fields that add up to 0", 5, 0, 0, 1, 0, -6, 0, 0, 2, 0},
        {"second 61", 61, 0, 0, 1, 0, 100, 0, 0, 2, -1},
        {"minute 60", 0, 60, 0, 1, 0, 100, 0, 0, 2, -1},
        {"hour 24", 0, 0, 24, 1, 0, 100, 0, 0, 2, -1},
        {"day 0 of a month", 0, 0, 0, 0, 3, 100, 0, 0, 2, -1},
        {"day 32", 0, 0, 0, 32, 0, 100, 0, 0, 2, -1},
        {"month 12", 0, 0, 0, 1, 12, 100, 0, 0, 2, -1},
        {"month -1", 0, 0, 0, 1, -1, 100, 0, 0, 2, -1},
        {"year 10000", 0, 0, 0, 1, 0, 8100, 0, 0, 2, -1},
        {"year 4714 BC", 0, 0, 0, 1, 0, -6613, 0, 0, 2, -1},
        {"weekday 7", 0, 0, 0, 1, 0, 100, 7, 0, 2, -1},
        {"day of year 366", 0, 0, 0, 1, 0, 100, 0, 366, 2, -1},
        {"a negative second", -1, 0, 0, 1, 0, 100, 0, 0, 2, -1},
    };
    ZelTestDir dir;
    const ZE_COLUMN_DEFW defs[] = {zctColumn("ID", ZE_INT32_TYPE, 9),
                                   zctColumn("D", ZE_DATE_TYPE, 0)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir.file("dates");
        // All cases share one file name, so the file of the round before is removed first.
        std::remove(name.c_str());
        ZE_ZLXINFO* o = nullptr;
        ASSERT_EQ(0, ZE_zlxinfo_create(&o));
        // The order matters: the columns must be known before the header is written, and the value
        // holders are made from them by the allocation call before a value can be set.
        ASSERT_EQ(0, ZE_zlxinfo_set_column_def(o, 2, defs));
        ASSERT_EQ(0, ZE_zlxfile_create_handle(o, name.c_str(), 920, 10));
        ASSERT_EQ(0, ZE_zlxfile_write_header(o));
        ASSERT_EQ(0, ZE_zlxfile_alloc_feature(o));
        *static_cast<LONG*>(o->values[0]) = 7;
        auto* d = static_cast<struct tm*>(o->values[1]);
        *d = tm{};
        d->tm_sec = c.sec;
        d->tm_min = c.min;
        d->tm_hour = c.hour;
        d->tm_mday = c.mday;
        d->tm_mon = c.mon;
        d->tm_year = c.year;
        d->tm_wday = c.wday;
        d->tm_yday = c.yday;
        // Both values are declared present, even for the date of zeros. The writer has to find the
        // NULL by itself and store 1.
        o->indicators[0] = o->indicators[1] = 2;
        ASSERT_EQ(0, ZE_zlxfile_write_record(o));
        ASSERT_EQ(0, ZE_zlxfile_close_handle(o)); // frees the object too
        // The record ends the file: its two indicator bytes (padded to 4),
        // the identifier and, when present, the date's nine fields.
        const std::string bytes = ZelTestDir::read(name);
        const size_t record = 4 + 4 + (c.written == 2 ? 36 : 0);
        // Guards the subtraction below, which is unsigned and would wrap to a huge offset if the
        // file were shorter than one record.
        ASSERT_LT(record, bytes.size());
        // Counting back from the end makes the check independent of the header's size: the record
        // is 44 bytes with a date and 8 without.
        const size_t at = bytes.size() - record;
        EXPECT_EQ(2, bytes[at]);
        EXPECT_EQ(c.written, bytes[at + 1]);

        // The close above freed the object, so reading needs a new one.
        ASSERT_EQ(0, ZE_zlxinfo_create(&o));
        int version[3] = {0, 0, 0};
        int variant = 0;
        ASSERT_EQ(0, ZE_zlxfile_open_handle(o, name.c_str(), version, &variant));
        ASSERT_EQ(0, ZE_zlxfile_read_header(o));
        ASSERT_EQ(0, ZE_zlxfile_alloc_feature(o));
        EXPECT_EQ(c.read, ZE_zlxfile_read_record(o));
        // A refused date leaves nothing to compare. An accepted one must also bring back the
        // identifier and be followed by the end of the data, which shows that exactly one record
        // was consumed.
        if (c.read == 0) {
            EXPECT_EQ(7, *static_cast<LONG*>(o->values[0]));
            EXPECT_EQ(c.written, o->indicators[1]);
            const auto* got = static_cast<const struct tm*>(o->values[1]);
            if (c.written == 2) {
                EXPECT_EQ(c.sec, got->tm_sec);
                EXPECT_EQ(c.mday, got->tm_mday);
                EXPECT_EQ(c.mon, got->tm_mon);
                EXPECT_EQ(c.year, got->tm_year);
                EXPECT_EQ(c.wday, got->tm_wday);
                EXPECT_EQ(c.yday, got->tm_yday);
            }
            EXPECT_EQ(ZE_FINISHED, ZE_zlxfile_read_record(o));
        }
        // This close also follows a refused read, because it is what frees the object.
        EXPECT_EQ(0, ZE_zlxfile_close_handle(o));
    }
}

// Builds a shape of entity type kind from points in system units.
ZE_SHAPE zctShape(SHORT entity, const std::vector<ZE_INT64>& xy, bool z, bool m, ULONG fid) {
    ZE_SHAPE s = nullptr;
    ZES_shape_create(nullptr, &s);
    // The list holds x and y in turn, so there are half as many points as numbers.
    LONG n = static_cast<LONG>(xy.size() / 2);
    ZES_shape_allocate(s, n, z, m);
    std::memcpy(s->pts, xy.data(), sizeof(ZE_INT64) * xy.size());
    // Each point gets its own values, Z 100, 101, 102 and measures 0, -5, -10, so points mixed up
    // or repeated by the coder would be noticed.
    for (LONG i = 0; i < n; ++i) {
        if (z)
            s->z[i] = 100 + i;
        if (m)
            s->m[i] = -5 * i;
    }
    s->numofpts = n;
    s->entity = entity;
    s->fid = fid;
    return s;
}

// The order is fixed: zctFillAll and zctCheckAll reach each column by its index, and the header
// test looks at columns 6 and 13. A new column belongs at the end, and the counts of 14 have to
// follow.
std::vector<ZE_COLUMN_DEFW> zctAllColumns() {
    return {zctColumn("I16", ZE_INT16_TYPE, 4),      zctColumn("I32", ZE_INT32_TYPE, 9),
            zctColumn("F32", ZE_FLOAT32_TYPE, 7, 2), zctColumn("F64", ZE_FLOAT64_TYPE, 15, 6),
            zctColumn("STR", ZE_STRING_TYPE, 30),    zctColumn("BLB", ZE_BLOB_TYPE, 0),
            zctColumn("DAT", ZE_DATE_TYPE, 0),       zctColumn("SHP", ZE_SHAPE_TYPE, 0),
            zctColumn("XML", ZE_XML_TYPE, 0),        zctColumn("I64", ZE_INT64_TYPE, 19),
            zctColumn("UID", ZE_UUID_TYPE, 38),      zctColumn("CLB", ZE_CLOB_TYPE, 0),
            zctColumn("NST", ZE_NSTRING_TYPE, 12),   zctColumn("NCL", ZE_NCLOB_TYPE, 0)};
}

// Fills a fresh row; called twice on one row it would lose the buffers of the first call. k = 0
// gives an empty blob and one point with Z and measure, any other k a large blob and four points
// with measures only, so two rows cover both forms.
void zctFillAll(ZctRow& row, int k) {
    *row.at<SHORT>(0) = static_cast<SHORT>(-300 + k);
    *row.at<LONG>(1) = 123456789 + k;
    *row.at<FLOAT>(2) = 2.25f;
    *row.at<LFLOAT>(3) = -1e300;
    row.setText(4, u"\u00c5land \u65e5\u672c " + zctW(std::to_string(k).c_str()));
    auto* blob = row.at<ZE_BLOB_INFO>(5);
    // With k = 0 the buffer exists but the length is 0, so the writer has to go by the length.
    // 100003 is not a multiple of 4, which makes the large blob need a byte of padding.
    blob->blob_length = k == 0 ? 0 : 100003;
    blob->blob_buffer = static_cast<CHAR*>(ZES_malloc(100003));
    for (int i = 0; i < 100003; ++i)
        blob->blob_buffer[i] = static_cast<CHAR>(i * 13);
    auto* d = row.at<struct tm>(6);
    d->tm_year = 126;
    d->tm_mon = 11;
    d->tm_mday = 20;
    d->tm_hour = 5;
    ZE_SHAPE s = row.at<_ZE_ShapeRecord>(7);
    ZE_SHAPE made = k == 0 ? zctShape(1, {1000, 2000}, true, true, 11)
                           : zctShape(4, {0, 0, 10, 5, 20, -7, 30, 30}, false, true, 12);
    // The holder gets its own copy and the temporary shape is freed. The fid is then set directly,
    // so the comparison doesn't depend on the copy carrying it over.
    ZES_shape_copy(made, s);
    s->fid = made->fid;
    ZES_shape_free(made);
    auto* x = row.at<ZE_XMLDOC>(8);
    const char doc[] = "<a>b</a>";
    x->xml_id = 77;
    x->data = static_cast<unsigned char*>(ZES_malloc(sizeof doc));
    std::memcpy(x->data, doc, sizeof doc - 1);
    // The length, 8, leaves out the end character although the buffer has room for it; the reader
    // must give back exactly these bytes.
    x->length = sizeof doc - 1;
    x->capacity = sizeof doc;
    *row.at<ZE_INT64>(9) = -(ZE_INT64(1) << 40) - k;
    row.setText(10, zctW("{12345678-1234-1234-1234-123456789ABC}"));
    auto* clob = row.at<ZE_CLOB_INFO>(11);
    std::u16string ct = u"clob \u00e9t\u00e9";
    clob->clob_buffer = static_cast<WCHAR*>(ZES_malloc(2 * ct.size()));
    std::memcpy(clob->clob_buffer, ct.data(), 2 * ct.size());
    // Clob lengths count bytes, not characters: these eight characters give 16.
    clob->clob_length = static_cast<LONG>(2 * ct.size());
    // Ends in two blanks, which are gone after reading; zctCheckAll expects the three letters
    // alone.
    row.setText(12, u"\u0416\u0443\u043a  ");
    auto* nclob = row.at<ZE_NCLOB_INFO>(13);
    std::u16string nt = u"\u4e16\u754c nclob";
    nclob->nclob_buffer = static_cast<WCHAR*>(ZES_malloc(2 * nt.size()));
    std::memcpy(nclob->nclob_buffer, nt.data(), 2 * nt.size());
    nclob->nclob_length = static_cast<LONG>(2 * nt.size());
}

// scsu is false for releases before 9.2, where the STR and CLB columns are not compared. The
// national columns NST and NCL are compared in each release.
void zctCheckAll(ZctRow& got, ZctRow& want, bool scsu) {
    EXPECT_EQ(*want.at<SHORT>(0), *got.at<SHORT>(0));
    EXPECT_EQ(*want.at<LONG>(1), *got.at<LONG>(1));
    EXPECT_EQ(*want.at<FLOAT>(2), *got.at<FLOAT>(2));
    EXPECT_EQ(*want.at<LFLOAT>(3), *got.at<LFLOAT>(3));
    if (scsu) {
        EXPECT_EQ(want.text(4), got.text(4));
    }
    auto* wb = want.at<ZE_BLOB_INFO>(5);
    auto* gb = got.at<ZE_BLOB_INFO>(5);
    // The lengths must agree before the bytes are compared, or the comparison could run past the
    // shorter buffer. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(wb->blob_length, gb->blob_length);
    // An empty blob may have no buffer, and memcmp must not be given a null pointer.
    if (wb->blob_length > 0) {
        EXPECT_EQ(
            0, std::memcmp(wb->blob_buffer, gb->blob_buffer, static_cast<size_t>(wb->blob_length)));
    }
    EXPECT_EQ(126, got.at<struct tm>(6)->tm_year);
    EXPECT_EQ(20, got.at<struct tm>(6)->tm_mday);
    ZE_SHAPE ws = want.at<_ZE_ShapeRecord>(7);
    ZE_SHAPE gs = got.at<_ZE_ShapeRecord>(7);
    EXPECT_EQ(ws->fid, gs->fid);
    EXPECT_EQ(ws->entity, gs->entity);
    ASSERT_EQ(ws->numofpts, gs->numofpts);
    // A point is two 64-bit numbers, hence 16 bytes each; Z values and measures take 8.
    EXPECT_EQ(0, std::memcmp(ws->pts, gs->pts, 16 * static_cast<size_t>(ws->numofpts)));
    // Presence is compared first: an array only one side has is an error in itself, and the
    // comparisons below need both.
    ASSERT_EQ(ws->z != nullptr, gs->z != nullptr);
    ASSERT_EQ(ws->m != nullptr, gs->m != nullptr);
    if (ws->z) {
        EXPECT_EQ(0, std::memcmp(ws->z, gs->z, 8 * static_cast<size_t>(ws->numofpts)));
    }
    if (ws->m) {
        EXPECT_EQ(0, std::memcmp(ws->m, gs->m, 8 * static_cast<size_t>(ws->numofpts)));
    }
    auto* gx = got.at<ZE_XMLDOC>(8);
    EXPECT_EQ(77, gx->xml_id);
    EXPECT_EQ(std::string("<a>b</a>"), std::string(reinterpret_cast<char*>(gx->data), gx->length));
    EXPECT_EQ(*want.at<ZE_INT64>(9), *got.at<ZE_INT64>(9));
    EXPECT_EQ(want.text(10), got.text(10));
    auto* gc = got.at<ZE_CLOB_INFO>(11);
    auto* wc = want.at<ZE_CLOB_INFO>(11);
    if (scsu) {
        ASSERT_EQ(wc->clob_length, gc->clob_length);
        EXPECT_EQ(
            0, std::memcmp(wc->clob_buffer, gc->clob_buffer, static_cast<size_t>(wc->clob_length)));
    }
    EXPECT_EQ(u"\u0416\u0443\u043a", got.text(12));
    auto* gn = got.at<ZE_NCLOB_INFO>(13);
    auto* wn = want.at<ZE_NCLOB_INFO>(13);
    ASSERT_EQ(wn->nclob_length, gn->nclob_length);
    EXPECT_EQ(
        0, std::memcmp(wn->nclob_buffer, gn->nclob_buffer, static_cast<size_t>(wn->nclob_length)));
}

TEST(ZlxCodec, RecordsOfEveryColumnTypeReadBackInEachRelease) {
    ZelTestDir dir;
    for (LONG release : {920, 900, 812}) {
        SCOPED_TRACE(release);
        std::string name = dir.file("all" + std::to_string(release));
        std::vector<ZE_COLUMN_DEFW> cols = zctAllColumns();
        ZctRow a(cols), b(cols);
        zctFillAll(a, 0);
        zctFillAll(b, 1);
        {
            ZlxTestFile f;
            // A volume size other than 0 makes the file a set of numbered volumes, so reading
            // starts at the name with .000.
            ASSERT_EQ(0, f.create(name, release, 4096));
            ASSERT_EQ(0, a.write(f.options()));
            ASSERT_EQ(0, b.write(f.options()));
            ASSERT_EQ(0, f.close());
        }
        ZlxTestFile r;
        ASSERT_EQ(0, r.open(name + ".000"));
        // One row takes both records in turn. The second read has to grow the blob from 0 to
        // 100003 bytes and drop the Z values left by the first, so holders must be fully reset by
        // each read.
        ZctRow got(cols);
        ASSERT_EQ(0, got.read(r.options()));
        zctCheckAll(got, a, release >= 920);
        ASSERT_EQ(0, got.read(r.options()));
        zctCheckAll(got, b, release >= 920);
        EXPECT_EQ(-4, got.read(r.options()));
    }
}

// A layer with a coordinate reference, a raster column and an XML column
// with an index of two tags, set on the options object.
struct ZctHeaderParts {
    // The struct keeps the parts it creates: its destructor frees the XML index with its tags and
    // the raster column's coordinate reference.
    ZE_RASCOLINFO rascol{};
    _ZE_XmlColumnInfo xmlcol{};
    _ZE_XmlIndexInfo* index = nullptr;
    // Needs an options object whose layer and layer reference already exist, since it writes
    // straight into them. The has_ flags then decide which blocks the header writer puts out, and
    // a test may clear one afterwards.
    void setOn(ZE_ZLXINFO* o) {
        std::vector<ZE_COLUMN_DEFW> cols = zctAllColumns();
        // The options' column check refuses the newer types: the columns of a
        // table bound to the file are set as they are.
        o->column_defs =
            static_cast<ZE_COLUMN_DEFW*>(ZES_malloc(sizeof(ZE_COLUMN_DEFW) * cols.size()));
        std::memcpy(o->column_defs, cols.data(), sizeof(ZE_COLUMN_DEFW) * cols.size());
        o->num_columns = static_cast<SHORT>(cols.size());
        _ZE_LayerRecord* l = o->layer;
        l->layer_id = 42;
        std::u16string d = u"Fl\u00fcsse";
        std::memcpy(l->description, d.data(), 2 * d.size());
        l->grid[0] = 100;
        l->envelope = {1, 2, 300, 400};
        l->eflags = 0x4001c;
        std::memcpy(l->table, u"RIVERS", 12);
        std::memcpy(l->owner, u"GIS", 6);
        std::memcpy(l->spatial_column, u"SHP", 6);
        l->creation_date = 1700000000;
        // Two bits are set so that the read can show which survives: 0x1000000 comes back and 0x8
        // does not.
        l->layer_flags = 0x1000008;
        l->base_layer_id = 9;
        SgCoordRefSetXY(l->coordref, -180, -90, 1e6);
        SgCoordRefSetZ(l->coordref, -1000, 100);
        o->has_layer = 1;
        ZES_initialize_rascolinfo(&rascol);
        rascol.id = 5;
        std::memcpy(rascol.database, u"DB", 4);
        std::memcpy(rascol.table, u"RIVERS", 12);
        std::memcpy(rascol.column, u"IMG", 6);
        rascol.mask = 3;
        SgCoordRefCreate(&rascol.coordref);
        // The scale 1000 differs from the layer's 1e6 on purpose: it tells later whether the
        // raster column came back with its own reference or with the layer's.
        SgCoordRefSetXY(rascol.coordref, 0, 0, 1000);
        EXPECT_EQ(0, ZE_zlxinfo_set_rascolinfo(o, &rascol));
        o->has_raster = 1;
        ZES_initialize_xmlcolumn(&xmlcol);
        xmlcol.xmlcolumn_id = 8;
        std::memcpy(xmlcol.table, u"RIVERS", 12);
        std::memcpy(xmlcol.column_name, u"XML", 6);
        index = static_cast<_ZE_XmlIndexInfo*>(ZES_calloc(1, sizeof(_ZE_XmlIndexInfo)));
        ZES_initialize_xmlindex(index);
        index->index_type = 1;
        std::memcpy(index->name, u"IX", 4);
        index->num_tags = 2;
        index->tags = static_cast<XMLTAG_INFO*>(ZES_calloc(2, sizeof(XMLTAG_INFO)));
        // The tags differ in name, excluded (0 and 1) and alias (10 and 11), so a reader that
        // mixed them up or repeated the first would be caught.
        for (int i = 0; i < 2; ++i) {
            ZES_initialize_xmltag(&index->tags[i]);
            index->tags[i].name[0] = static_cast<WCHAR>('a' + i);
            index->tags[i].excluded = i;
            index->tags[i].alias = 10 + i;
        }
        xmlcol.index = index;
        EXPECT_EQ(0, ZE_zlxinfo_set_xmlcolinfo(o, &xmlcol));
        o->has_xml = 1;
    }
    ~ZctHeaderParts() {
        ZES_xmlcolumn_free_index(&xmlcol);
        if (rascol.coordref != nullptr)
            SgCoordRefFree(rascol.coordref);
    }
};

TEST(ZlxCodec, AHeaderOfEveryBlockReadsBackInEachForm) {
    ZelTestDir dir;
    for (LONG release : {920, 900, 812, 302}) {
        SCOPED_TRACE(release);
        std::string name = dir.file("hdr" + std::to_string(release));
        {
            ZlxTestFile f;
            ZctHeaderParts parts;
            parts.setOn(f.options());
            // Older releases have no place for these blocks: XML columns are written from 900 on
            // and raster columns from 810 on. The checks after reading use the same limits.
            if (release < 900)
                f.options()->has_xml = 0;
            if (release < 810)
                f.options()->has_raster = 0;
            ASSERT_EQ(0, f.create(name, release));
            ASSERT_EQ(0, ZES_zlxfile_XDR_write_header(f.options()));
            ASSERT_EQ(0, f.close());
        }
        std::string bytes = ZelTestDir::read(name);
        if (release == 302) {
            // No block ids: the first long is the layer id.
            EXPECT_EQ(zlxBytes({0, 0, 0, 42}), bytes.substr(8, 4));
        } else {
            // Block id 1 and then the number of columns, 14, each in four bytes directly after the
            // 20 bytes of the file's start. In release 302 the contents begin at byte 8 instead.
            EXPECT_EQ(zlxBytes({0, 0, 0, 1, 0, 0, 0, 14}), bytes.substr(20, 8));
        }
        ZlxTestFile r;
        ASSERT_EQ(0, r.open(name));
        ZE_ZLXINFO* o = r.options();
        ASSERT_EQ(0, ZES_zlxfile_XDR_read_header(o));
        ASSERT_EQ(14, o->num_columns);
        EXPECT_EQ(std::u16string(u"NCL"),
                  std::u16string(reinterpret_cast<char16_t*>(o->column_defs[13].column_name)));
        EXPECT_EQ(ZE_NCLOB_TYPE, o->column_defs[13].zel_type);
        EXPECT_EQ(0, o->column_defs[6].size); // a date column
        ASSERT_TRUE(o->has_layer);
        EXPECT_EQ(42, o->layer->layer_id);
        EXPECT_EQ(300, o->layer->envelope.maxx);
        EXPECT_EQ(0x4001cu, o->layer->eflags);
        EXPECT_EQ(std::u16string(u"RIVERS"),
                  std::u16string(reinterpret_cast<char16_t*>(o->layer->table)));
        // The description has a letter outside ASCII and is compared only where texts are stored
        // as SCSU.
        if (release >= 920) {
            EXPECT_EQ(std::u16string(u"Fl\u00fcsse"),
                      std::u16string(reinterpret_cast<char16_t*>(o->layer->description)));
        }
        double fx = 0, fy = 0, u = 0;
        ASSERT_NE(nullptr, o->layer->coordref);
        SgCoordRefGetXY(o->layer->coordref, &fx, &fy, &u);
        EXPECT_EQ(-180, fx);
        EXPECT_EQ(1e6, u);
        if (release >= 810) {
            EXPECT_EQ(0x1000000u, o->layer->layer_flags); // 0x8 dropped
            EXPECT_EQ(9, o->layer->base_layer_id);
            ASSERT_TRUE(o->has_raster);
            EXPECT_EQ(5, o->rascol->id);
            EXPECT_EQ(std::u16string(u"DB"),
                      std::u16string(reinterpret_cast<char16_t*>(o->rascol->database)));
            ASSERT_NE(nullptr, o->rascol->coordref);
            SgCoordRefGetXY(o->rascol->coordref, &fx, &fy, &u);
            // 8.1 carries one reference, the layer's, for both.
            EXPECT_EQ(release < 900 ? 1e6 : 1000, u);
        }
        if (release >= 900) {
            ASSERT_TRUE(o->has_xml);
            ASSERT_NE(nullptr, o->xmlcol->index);
            ASSERT_EQ(2, o->xmlcol->index->num_tags);
            EXPECT_EQ(1, o->xmlcol->index->tags[1].excluded);
            EXPECT_EQ(11, o->xmlcol->index->tags[1].alias);
            // blocks_seen gathers one bit for each block read, the end included, so equality also
            // rules out a block that was never written.
            EXPECT_EQ(ZLX_BLOCK_COLUMNDEF | ZLX_BLOCK_LAYER | ZLX_BLOCK_COORDREF |
                          ZLX_BLOCK_RASTERCOLUMN | ZLX_BLOCK_XMLCOLUMN | ZLX_BLOCK_END,
                      o->blocks_seen);
        }
    }
}

TEST(ZlxCodec, HeaderBlocksOutOfPlaceOrUnknownAreRefused) {
    ZelTestDir dir;
    struct Case {
        const char* what;
        std::vector<LONG> ids;
        int rc;
    } cases[] = {
        {"a coordinate reference first", {0x10}, -156},
        {"an unsupported kind", {0x200}, -328},
        {"kind 0x2", {0x2}, -328},
        {"the unused id 0x8", {0x8}, -156},
        {"an id outside the mask", {0x40}, -156},
        {"no end", {0x1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = dir.file(c.what);
        {
            ZlxTestFile f;
            ASSERT_EQ(0, f.create(name, 920));
            // Each case writes its ids by hand, because the header writer would not produce these
            // orders. The stream calls answer 1 for success, unlike the file calls with their 0.
            for (LONG id : c.ids) {
                // A coordinate reference is written as a complete block, so its place before any
                // layer is all that can be refused.
                if (id == 0x10) {
                    SG_COORDREF ref = nullptr;
                    SgCoordRefCreate(&ref);
                    ASSERT_EQ(0, ZES_zlxfile_XDR_write_coordref(f.options(), ref));
                    SgCoordRefFree(ref);
                } else {
                    ASSERT_EQ(1, XDRBUF_long(f.stream(), &id));
                }
                // An empty column block is complete with a count of 0. That leaves the missing end
                // as the only fault of the last case, and the reader runs out of data with -1.
                if (id == 0x1) {
                    SHORT none = 0;
                    ASSERT_EQ(1, XDRBUF_short(f.stream(), &none));
                }
            }
            if (c.ids[0] != 0x1) {
                LONG end = 0x10000;
                ASSERT_EQ(1, XDRBUF_long(f.stream(), &end));
            }
            ASSERT_EQ(0, f.close());
        }
        ZlxTestFile r;
        ASSERT_EQ(0, r.open(name));
        EXPECT_EQ(c.rc, ZES_zlxfile_XDR_read_header(r.options()));
    }
    ZlxTestFile f;
    ASSERT_EQ(0, f.create(dir.file("w"), 920));
    // The writer refuses ids too: one outside the known kinds, and 0, which is no kind at all.
    EXPECT_EQ(-66, ZES_zlxfile_XDR_wr_hdr_block_ID(f.options(), 0x40));
    EXPECT_EQ(-66, ZES_zlxfile_XDR_wr_hdr_block_ID(f.options(), 0));
}

TEST(ZlxCodec, TheRowIdTypeIsReadFromBuildOneOfRelease812On) {
    ZelTestDir dir;
    for (int build : {0, 1}) {
        SCOPED_TRACE(build);
        std::string name = dir.file("rowid");
        {
            ZlxTestFile f;
            ASSERT_EQ(0, f.create(name, 920));
            ZLXVERSION v;
            ASSERT_EQ(0, ZES_zlxversion_make(&v, 812, 10));
            // The file is created as 920 and then given the version 8.1.2 with build 0 or 1. The
            // release code must agree with it: 81200 or 81201.
            v.build = static_cast<unsigned char>(build);
            v.release_code = 81200 + build;
            ASSERT_EQ(0, ZLXVOLINFO_set_zlxversion(f.vol(), &v));
            SHORT n = 1;
            // The column is written field by field, because the layout being tested depends on the
            // build: name, type, size, digits, nulls and, with build 1 only, the row-id type. No
            // block id comes first, as the columns are read directly below.
            ASSERT_EQ(1, XDRBUF_short(f.stream(), &n));
            ASSERT_EQ(0,
                      ZLXVOL_xdr_write_STRING(f.vol(), reinterpret_cast<const WCHAR*>(u"ID"), 31));
            LONG type = ZE_INT32_TYPE, size = 10;
            SHORT digits = 0;
            int nulls = 7;
            ASSERT_TRUE(XDRBUF_long(f.stream(), &type) && XDRBUF_long(f.stream(), &size) &&
                        XDRBUF_short(f.stream(), &digits) && XDRBUF_int(f.stream(), &nulls));
            if (build == 1) {
                SHORT rowid = 1;
                ASSERT_EQ(1, XDRBUF_short(f.stream(), &rowid));
            }
            ASSERT_EQ(0, f.close());
        }
        ZlxTestFile r;
        ASSERT_EQ(0, r.open(name));
        SHORT count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        ASSERT_EQ(0, ZES_zlxfile_XDR_read_columndef(r.options(), &count, &defs));
        ASSERT_EQ(1, count);
        // Without the field in the file the reader fills in 3; with it, the stored 1 is used. The
        // nulls value 7 comes back as 1, so any such value is reduced to yes or no.
        EXPECT_EQ(build == 1 ? 1 : 3, defs[0].row_id_type);
        EXPECT_EQ(1, defs[0].nulls_allowed);
        ZES_free(defs);
    }
}

// Every shortened copy of a file with a header and two records, and copies
// with a count or a length far beyond the file: a code, never a crash, and
// no room taken for what the file does not hold.
TEST(ZlxCodec, TruncatedAndCorruptedFilesAnswerACode) {
    ZelTestDir dir;
    std::string name = dir.file("whole");
    std::vector<ZE_COLUMN_DEFW> cols = zctAllColumns();
    {
        ZlxTestFile f;
        ZctHeaderParts parts;
        parts.setOn(f.options());
        f.options()->has_raster = 0; // records without raster values
        ASSERT_EQ(0, f.create(name, 920));
        ASSERT_EQ(0, ZES_zlxfile_XDR_write_header(f.options()));
        // Neither row uses k = 0, so both records have a large blob and most of the file is made
        // of long values.
        ZctRow a(cols), b(cols);
        zctFillAll(a, 2);
        zctFillAll(b, 3);
        b.defs[5].zel_type = ZE_BLOB_TYPE;
        ASSERT_EQ(0, a.write(f.options()));
        ASSERT_EQ(0, b.write(f.options()));
        ASSERT_EQ(0, f.close());
    }
    const std::string whole = ZelTestDir::read(name);
    // Reads header and records; 0 when both records came back.
    auto readAll = [&](const std::string& bytes) {
        std::string p = dir.write("cut", bytes);
        ZlxTestFile r;
        int rc = r.open(p);
        if (rc != 0)
            return rc;
        rc = ZES_zlxfile_XDR_read_header(r.options());
        if (rc != 0)
            return rc;
        // The holders are made from the columns the header itself names, as a tool would do it. A
        // header without columns gives a row without holders.
        ZctRow got(
            r.options()->column_defs == nullptr
                ? std::vector<ZE_COLUMN_DEFW>()
                : std::vector<ZE_COLUMN_DEFW>(r.options()->column_defs,
                                              r.options()->column_defs + r.options()->num_columns));
        for (int i = 0; i < 2; ++i) {
            rc = got.read(r.options());
            if (rc != 0)
                return rc;
        }
        // Two good records that aren't followed by the end answer 1. It is positive, so it can't
        // pass for one of the refusals, which must be below 0.
        return got.read(r.options()) == -4 ? 0 : 1;
    };
    // The uncut file has to read cleanly first, or the refusals below would prove nothing about
    // the cuts.
    ASSERT_EQ(0, readAll(whole));
    // Shortened copies: every byte of the header and the first record, then
    // every 997th byte of the large values.
    for (size_t n = 0; n < whole.size(); n += (n < 2000 ? 1 : 997)) {
        SCOPED_TRACE(n);
        int rc = readAll(whole.substr(0, n));
        // A cut exactly between the two records is caught as well: the second read then meets the
        // end of the data and answers -4.
        EXPECT_LT(rc, 0);
    }
    // Counts and lengths beyond the file in a record of one column.
    struct Case {
        const char* what;
        LONG release;
        LONG type;
        std::string bytes;
    } cases[] = {
        {"a blob of 2^31 - 1 bytes", 920, ZE_BLOB_TYPE,
         zlxBytes({2, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff, 1, 2})},
        {"an XML document of 2^31 - 1 bytes", 920, ZE_XML_TYPE,
         zlxBytes({2, 0, 0, 0, 0, 0, 0, 1, 0x7f, 0xff, 0xff, 0xff, 1, 2, 3, 4})},
        {"a negative XML length", 920, ZE_XML_TYPE,
         zlxBytes({2, 0, 0, 0, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff})},
        {"a text block past its limit", 920, ZE_STRING_TYPE,
         zlxBytes({2, 0, 0, 0, 0, 0, 1, 0, 'a', 'b'})},
        {"a code-page string past its limit", 900, ZE_STRING_TYPE,
         zlxBytes({2, 0, 0, 0, 0, 0, 1, 0, 'a', 'b'})},
        {"a clob of 2^31 - 1 bytes", 920, ZE_CLOB_TYPE,
         zlxBytes({2, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff, 1})},
        {"a code-page string of 2^31 - 17 bytes in a huge column", 900, ZE_STRING_TYPE,
         zlxBytes({2, 0, 0, 0, 0x7f, 0xff, 0xff, 0xef, 'a', 'b', 'c', 'd'})},
        {"an SCSU text of 2^31 - 17 bytes in a huge column", 920, ZE_NSTRING_TYPE,
         zlxBytes({2, 0, 0, 0, 0x7f, 0xff, 0xff, 0xef, 'a', 'b', 'c', 'd'})},
        {"a compressed feature of 2^31 - 1 bytes", 920, ZE_SHAPE_TYPE,
         zlxBytes({2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0x7f, 0xff, 0xff, 0xff, 1})},
        {"a compressed feature of 5 bytes", 920, ZE_SHAPE_TYPE,
         zlxBytes(
             {2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0})},
        {"a feature whose buffer says another size", 920, ZE_SHAPE_TYPE,
         zlxBytes({2, 0, 0, 0,  0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1,
                   0, 0, 0, 12, 9, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4})},
    };
    // These files have no header blocks: the record starts right after the 20 bytes, and the row's
    // columns are made by hand. Each record begins with the indicator 2 and three bytes of
    // padding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string head =
            c.release == 920
                ? kZctHeader92
                : zlxBytes({'Z', 'E', 'L', 'X', 9, 0, 0, 10, 'S', 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
        std::string p = dir.write("one", head + c.bytes);
        ZlxTestFile r;
        ASSERT_EQ(0, r.open(p));
        // The huge texts: a column of 2^30 characters in the header, whose
        // holder (made elsewhere) is not what is checked here.
        bool huge = std::string(c.what).find("huge") != std::string::npos;
        ZctRow row({zctColumn("V", c.type, 1)});
        // The size is raised after the holder was made, so the holder stays at 65 characters. With
        // 2^30 characters allowed, the column's size need not rule out a length of 2^31 - 17; the
        // read must fail on the bytes the file lacks, before it writes to the holder.
        if (huge)
            row.defs[0].size = 1 << 30;
        EXPECT_EQ(-1, row.read(r.options()));
    }
}

// A file of every block and column type (no raster) with one row, filled
// from seed.
void zctWriteEveryType(const std::string& name, int seed) {
    // A failed ASSERT only returns from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE; otherwise they would go on with half a file.
    ZlxTestFile f;
    ZctHeaderParts parts;
    parts.setOn(f.options());
    f.options()->has_raster = 0;
    ASSERT_EQ(0, f.create(name, 920));
    ASSERT_EQ(0, ZES_zlxfile_XDR_write_header(f.options()));
    std::vector<ZE_COLUMN_DEFW> cols = zctAllColumns();
    ZctRow a(cols);
    zctFillAll(a, seed);
    ASSERT_EQ(0, a.write(f.options()));
    ASSERT_EQ(0, f.close());
}

// A file of every block and column type read whole with each allocation
// failing in turn: a code or the whole file, and nothing leaked.
TEST(ZlxCodec, ReadingSurvivesEachFailedAllocation) {
    ZelTestDir dir;
    std::string name = dir.file("walk");
    ASSERT_NO_FATAL_FAILURE(zctWriteEveryType(name, 1));
    // The read must succeed with no failure injected before the walk means anything. Four records
    // are asked for and one is there; zlxReadAll turns that end into 0.
    ASSERT_EQ(0, zlxReadAll(name.c_str(), 0, 4));
    // The whole file is read again for each n, with the nth allocation failing. fired() is asked
    // after the read and tells whether that allocation was reached at all.
    long made = zelWalkAllocations([&](long nth) {
        ZesAllocFailure fail(nth);
        int rc = zlxReadAll(name.c_str(), 0, 4);
        return ZelAllocRun{rc, fail.fired()};
    });
    // Guards against a walk that ends at once: a read of all these blocks and values has to make
    // more than ten allocations.
    EXPECT_GT(made, 10);
}

// Inputs the fuzzing harness found or that stand for its classes of input,
// replayed: each is refused with a code.
TEST(ZlxCodec, FuzzCasesAreRefused) {
    ZelTestDir dir;
    const std::string head = kZctHeader92;
    const std::string cases[] = {
        "",
        head,
        head + zlxBytes({0, 0, 0, 1, 0, 0, 0x10, 0}), // 4096 columns, none there
        head + zlxBytes({0, 0, 0, 1, 0, 0, 0, 1, 0x7f, 0xff, 0xff, 0xf0}), // a name past the file
        head + zlxBytes({0, 0, 0, 0x20, 0, 0, 0, 1}),                      // XML block, short
        head + zlxBytes({0, 0, 0, 0x20, 0, 0, 0, 1, 0, 0, 0,    0,    0,    0,   0, 0, 0,
                         0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 1,    0,    0,    0,   1, 0, 0,
                         0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff}), // an index of
                                                                                    // 2^31 - 1 tags
    };
    for (const std::string& c : cases) {
        std::string p = dir.write("fz", c);
        // A file that stops inside its header is refused too, because zlxReadAll turns the end of
        // the data into 0 only while it reads records.
        EXPECT_NE(0, zlxReadAll(p.c_str(), 0, 8)) << c.size();
    }
}

// Bytes of a whole file changed at seeded places: whatever the reader
// answers, it answers without a fault (the sanitizers watch).
TEST(ZlxCodec, ChangedBytesNeverFault) {
    ZelTestDir dir;
    std::string name = dir.file("seed");
    // Seed 0 gives the row with the empty blob. The file stays small, so more of the changes hit
    // counts, lengths and ids than the inside of a large value.
    ASSERT_NO_FATAL_FAILURE(zctWriteEveryType(name, 0));
    const std::string whole = ZelTestDir::read(name);
    // A fixed start value makes each run produce the same 300 files, so a failing round can be
    // repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so they are shifted out.
        return seed >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        std::string bad = whole;
        // Up to three bytes change in each round. The first 20 are spared so that the file still
        // opens as release 9.2 and the damage reaches the header and record readers.
        for (int k = 0; k < 3; ++k)
            bad[20 + next() % (bad.size() - 20)] = static_cast<char>(next());
        std::string p = dir.write("seeded", bad);
        // The answer is not checked, since a changed byte inside a plain value can still give a
        // file that reads to its end.
        zlxReadAll(p.c_str(), 0, 4);
    }
}

} // namespace
