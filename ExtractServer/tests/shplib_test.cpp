// The shapefile and dBASE library: the bytes it writes (headers, records,
// index, table), what it reads back, what GDAL reads of it, and what it does
// with files that are broken or names that exist already.

#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ExtractTestKit.h"
#include "HostTestKit.h"
#include "OruAllocHook.h"
#include "shplib.h"

using extest::readFile;

namespace {

// Points into the string itself, so the string must outlive the result and stay unchanged while it
// is used.
const unsigned char* shpBytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next statement opens it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Clears the whole field, value included, before filling in the description. A name too long for
// its array is cut and still ends in a zero byte; width and decimals must fit in one byte.
DbField shpTestField(const char* name, char type, int width, int decimals) {
    DbField f;
    std::memset(&f, 0, sizeof f);
    std::snprintf(f.name, sizeof f.name, "%s", name);
    f.type = type;
    f.width = static_cast<unsigned char>(width);
    f.decimals = static_cast<unsigned char>(decimals);
    return f;
}

// An N field carries its number as the raw bytes of a double at the start of the character buffer.
// Copying with memcpy avoids alignment and aliasing trouble; shpGetNumber is the reverse.
void shpSetNumber(DbField& f, double v) {
    std::memcpy(f.value, &v, sizeof v);
}

double shpGetNumber(const DbField& f) {
    double v;
    std::memcpy(&v, f.value, sizeof v);
    return v;
}

} // namespace

TEST(ShapeLib, ValuesKeepTheirByteOrder) {
    unsigned char b[8];
    // 9994 is 0x270A (39 * 256 + 10), so the high byte first order gives 00 00 27 0A.
    SetBigInt4(b, 9994);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], 0x27);
    EXPECT_EQ(b[3], 0x0A);
    EXPECT_EQ(GetBigInt4(b, 0), 9994);
    // -2 is 0xFFFFFFFE, stored low byte first; reading it back also proves that the sign survives.
    SetLittleInt4(b, -2);
    EXPECT_EQ(b[0], 0xFE);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(GetLittleInt4(b, 0), -2);
    // Only the low 16 bits are stored: 0x12345 loses its leading 1 and comes back as 0x2345.
    SetBigInt2(b, 0x12345);
    EXPECT_EQ(b[0], 0x23);
    EXPECT_EQ(b[1], 0x45);
    EXPECT_EQ(GetBigInt2(b, 0), 0x2345);
    SetLittleInt2(b, -3);
    EXPECT_EQ(GetLittleInt2(b, 0), -3);
    // The double 1.0 is 0x3FF0000000000000, so in little-endian order its two leading bytes come
    // last. -2.5 begins with 0xC0 and in big-endian order that byte comes first.
    SetLittleDbl8(b, 1.0);
    EXPECT_EQ(b[7], 0x3F);
    EXPECT_EQ(b[6], 0xF0);
    EXPECT_EQ(GetLittleDbl8(b, 0), 1.0);
    SetBigDbl8(b, -2.5);
    EXPECT_EQ(b[0], 0xC0);
    EXPECT_EQ(GetBigDbl8(b, 0), -2.5);
}

TEST(ShapeLib, EmptySetAndTable) {
    hosttest::TempDir dir;
    const std::string base = dir.file("empty");
    ShapeFile h;
    ASSERT_EQ(ShapeCreate(&h, base.c_str()), 0);
    EXPECT_EQ(ShapeClose(&h), 0);
    // With no records both files are just the 100-byte header. Lengths count 16-bit words, hence
    // 50 at byte 24. The box is still inverted, with minima of 1e30 and maxima of -1e30, because
    // no point has widened it.
    for (const char* ext : {".shp", ".shx"}) {
        const std::string s = readFile(base + ext);
        ASSERT_EQ(s.size(), 100u) << ext;
        const unsigned char* b = shpBytes(s);
        EXPECT_EQ(GetBigInt4(b, 0), 9994);
        EXPECT_EQ(GetBigInt4(b, 24), 50);
        EXPECT_EQ(GetLittleInt4(b, 28), 1000);
        EXPECT_EQ(GetLittleInt4(b, 32), 0);
        EXPECT_EQ(GetLittleDbl8(b, 36), 1e30);
        EXPECT_EQ(GetLittleDbl8(b, 44), 1e30);
        EXPECT_EQ(GetLittleDbl8(b, 52), -1e30);
        EXPECT_EQ(GetLittleDbl8(b, 60), -1e30);
    }
    DbField fields[2] = {shpTestField("NAME", 'C', 10, 0), shpTestField("POP", 'N', 12, 0)};
    DbFile t;
    std::memset(&t, 0, sizeof t);
    // dbCreate takes the field count and the field array from the handle, so both are set before
    // the call and the rest is zeroed.
    t.fieldCount = 2;
    t.fields = fields;
    ASSERT_EQ(dbCreate(&t, base.c_str()), 0);
    EXPECT_EQ(dbClose(&t), 0);
    const std::string d = readFile(base + ".dbf");
    // 32 bytes of header, 32 for each of the two fields and one closing byte 0x0D make 97. The
    // closing byte is therefore at 96, and the same 97 is the header length stored at byte 8.
    ASSERT_EQ(d.size(), 32u * 2 + 33);
    const unsigned char* b = shpBytes(d);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(GetLittleInt4(b, 4), 0);
    EXPECT_EQ(GetLittleInt2(b, 8), 32 * 2 + 33);
    // A record starts with one deletion flag byte, so the length is 1 + 10 + 12 = 23.
    EXPECT_EQ(GetLittleInt2(b, 10), 1 + 10 + 12);
    EXPECT_EQ(b[32 * 3], 0x0D);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 32), 4), "NAME");
    EXPECT_EQ(b[32 + 11], 'C');
    EXPECT_EQ(b[32 + 16], 10);
}

// Puts three record types in one set, which makes the lengths differ and shows which values belong
// to the header and which to a record.
TEST(ShapeLib, RecordsNumbersIndexAndHeaderType) {
    hosttest::TempDir dir;
    const std::string base = dir.file("three");
    ShapeFile h;
    ASSERT_EQ(ShapeCreate(&h, base.c_str()), 0);
    Point p{1.5, -2.5};
    ASSERT_EQ(ShapeWritePoint(&h, &p), 0);
    Point pts[3] = {{0, 0}, {10, 5}, {3, 7}};
    Multi m{3, pts};
    ASSERT_EQ(ShapeWriteMulti(&h, &m), 0);
    // The middle line has no points and a null pointer: a part without points must be written and
    // read back without touching the pointer.
    Line lines[3] = {{2, pts}, {0, nullptr}, {3, pts}};
    Poly poly{3, lines};
    ASSERT_EQ(ShapeWritePoly(&h, &poly, SHP_POLYLINE), 0);
    ASSERT_EQ(ShapeClose(&h), 0);
    const std::string shp = readFile(base + ".shp");
    const std::string shx = readFile(base + ".shx");
    ASSERT_EQ(shx.size(), 100u + 3 * 8);
    const unsigned char* x = shpBytes(shx);
    // Three index entries of 8 bytes are 24 bytes, or 12 words, after the 50 words of header.
    EXPECT_EQ(GetBigInt4(x, 24), 50 + 12);
    // Offsets in words: each record is 4 words of header and its content.
    const int c1 = 20 / 2, c2 = (40 + 16 * 3) / 2, c3 = (44 + 4 * 3 + 16 * 5) / 2;
    // Here c1, c2 and c3 are 10, 44 and 68 words. The records so start at words 50, 50 + 4 + 10 =
    // 64 and 50 + 8 + 54 = 112.
    EXPECT_EQ(GetBigInt4(x, 100), 50);
    EXPECT_EQ(GetBigInt4(x, 104), c1);
    EXPECT_EQ(GetBigInt4(x, 108), 50 + 4 + c1);
    EXPECT_EQ(GetBigInt4(x, 112), c2);
    EXPECT_EQ(GetBigInt4(x, 116), 50 + 8 + c1 + c2);
    EXPECT_EQ(GetBigInt4(x, 120), c3);
    const unsigned char* s = shpBytes(shp);
    ASSERT_EQ(shp.size(), size_t(2 * (50 + 12 + c1 + c2 + c3)));
    EXPECT_EQ(GetBigInt4(s, 24), 50 + 12 + c1 + c2 + c3);
    // The header carries the type of the last record and every record's box.
    EXPECT_EQ(GetLittleInt4(s, 32), SHP_POLYLINE);
    // The lowest y, -2.5, comes from the point record alone, while the lowest x and both maxima
    // come from the later records. A box taken from the last record only would fail here.
    EXPECT_EQ(GetLittleDbl8(s, 36), 0.0);
    EXPECT_EQ(GetLittleDbl8(s, 44), -2.5);
    EXPECT_EQ(GetLittleDbl8(s, 52), 10.0);
    EXPECT_EQ(GetLittleDbl8(s, 60), 7.0);
    EXPECT_EQ(GetBigInt4(s, 100), 1);
    EXPECT_EQ(GetBigInt4(s, 100 + 8 + 20), 2);
    // Byte 224, which is twice the word offset 112 that the index holds for this record.
    const int third = 100 + 8 + 20 + 8 + 2 * c2;
    EXPECT_EQ(GetBigInt4(s, third), 3);
    // The empty part starts where the next one does.
    EXPECT_EQ(GetLittleInt4(s, third + 8 + 36), 3);
    // Five points in all, 2 + 0 + 3, so the parts start at 0, 2 and 2.
    EXPECT_EQ(GetLittleInt4(s, third + 8 + 40), 5);
    EXPECT_EQ(GetLittleInt4(s, third + 8 + 44), 0);
    EXPECT_EQ(GetLittleInt4(s, third + 8 + 48), 2);
    EXPECT_EQ(GetLittleInt4(s, third + 8 + 52), 2);

    // Read back, in order and by number.
    ASSERT_EQ(ShapeOpen(&h, base.c_str()), 0);
    EXPECT_EQ(h.recordCount, 3);
    // After opening, the type is the one in the header; each successful read below replaces it
    // with the type of the record just read.
    EXPECT_EQ(h.type, SHP_POLYLINE);
    ASSERT_EQ(ShapeRead(&h), 0);
    EXPECT_EQ(h.type, SHP_POINT);
    EXPECT_EQ(h.points[0].x, 1.5);
    ASSERT_EQ(ShapeRead(&h), 0);
    EXPECT_EQ(h.type, SHP_MULTIPOINT);
    ASSERT_EQ(h.multi.count, 3);
    EXPECT_EQ(h.multi.points[1].y, 5.0);
    ASSERT_EQ(ShapeRead(&h), 0);
    ASSERT_EQ(h.lines.count, 3);
    EXPECT_EQ(h.lines.lines[0].count, 2);
    EXPECT_EQ(h.lines.lines[1].count, 0);
    EXPECT_EQ(h.lines.lines[2].count, 3);
    EXPECT_EQ(h.lines.lines[2].points[2].x, 3.0);
    // The end of the set is 1, kept apart from -1 for an error, so a loop over the records can
    // tell the two apart.
    EXPECT_EQ(ShapeRead(&h), 1);
    // Record numbers count from 0: 1 is the multipoint, and 3 is already past the last of three
    // records.
    ASSERT_EQ(ShapeReadByRecno(&h, 1), 0);
    EXPECT_EQ(h.type, SHP_MULTIPOINT);
    EXPECT_EQ(ShapeReadByRecno(&h, 3), -1);
    // Rewinding has to work after the end was reached and after a read by number failed.
    EXPECT_EQ(ShapeRewind(&h), 0);
    ASSERT_EQ(ShapeRead(&h), 0);
    EXPECT_EQ(h.type, SHP_POINT);
    EXPECT_EQ(ShapeClose(&h), 0);
}

TEST(ShapeLib, PolyWithoutLinesAndNullRecords) {
    hosttest::TempDir dir;
    const std::string base = dir.file("nothing");
    ShapeFile h;
    ASSERT_EQ(ShapeCreate(&h, base.c_str()), 0);
    Poly none{0, nullptr};
    ASSERT_EQ(ShapeWritePoly(&h, &none, SHP_POLYGON), 0);
    ASSERT_EQ(ShapeWriteNull(&h), 0);
    ASSERT_EQ(ShapeClose(&h), 0);
    const std::string s = readFile(base + ".shp");
    const unsigned char* b = shpBytes(s);
    // 22 words are 44 bytes: the type (4), the box (32) and the two counts (4 each), with no part
    // starts or points behind them.
    EXPECT_EQ(GetBigInt4(b, 104), 22);
    EXPECT_EQ(GetLittleInt4(b, 108 + 36), 0);
    EXPECT_EQ(GetLittleInt4(b, 108 + 40), 0);
    EXPECT_EQ(GetLittleDbl8(b, 108 + 4), 1e30);
    EXPECT_EQ(GetLittleDbl8(b, 108 + 20), -1e30);
    // The null record keeps the set's type.
    EXPECT_EQ(GetLittleInt4(b, 32), SHP_POLYGON);
    // The second record header is at 108 + 44 = 152. Its length of 2 words covers the type alone,
    // which is all a null record holds.
    EXPECT_EQ(GetBigInt4(b, 108 + 44 + 4), 2);
    EXPECT_EQ(GetLittleInt4(b, 108 + 44 + 8), SHP_NULL);
}

TEST(ShapeLib, TableNamesAndValues) {
    struct NameCase {
        const char* given;
        const char* created;
    } names[] = {
        {"roads", "roads.dbf"}, {"roads.dbf", "roads.dbf"}, {"ROADS.DBF", "ROADS.DBF.dbf"}};
    // Only a lower-case ".dbf" counts as an ending that is already there. Each case has its own
    // directory, so the listing shows exactly the one file created.
    for (const NameCase& c : names) {
        hosttest::TempDir dir;
        DbField f = shpTestField("A", 'C', 3, 0);
        DbFile t;
        std::memset(&t, 0, sizeof t);
        t.fieldCount = 1;
        t.fields = &f;
        ASSERT_EQ(dbCreate(&t, dir.file(c.given).c_str()), 0) << c.given;
        EXPECT_EQ(dbClose(&t), 0);
        EXPECT_EQ(extest::listDir(dir.path()), std::vector<std::string>{c.created}) << c.given;
    }

    // For D and L fields the given width gives way to a fixed one: 3 becomes 8 and 7 becomes 1.
    // For numbers the width rules: 12345.678901 with five decimals needs 11 characters, so in a
    // width of 10 it is written with four.
    struct ValueCase {
        DbField field;
        const char* text; // for C, D and L fields
        double number;    // for N fields
        const char* written;
    } values[] = {
        {shpTestField("C", 'C', 5, 0), "abcdefgh", 0, "abcde"},
        {shpTestField("C", 'C', 5, 0), "ab", 0, "ab   "},
        {shpTestField("D", 'D', 3, 0), "20240131", 0, "20240131"},
        {shpTestField("D", 'D', 3, 0), "2024013199", 0, "20240131"},
        {shpTestField("N", 'N', 10, 2), nullptr, 3.14159, "      3.14"},
        {shpTestField("N", 'N', 10, 0), nullptr, -42, "       -42"},
        // Too wide for its decimals: fewer decimals; too wide even without
        // any: asterisks, never a longer field.
        {shpTestField("N", 'N', 10, 5), nullptr, 12345.678901, "12345.6789"},
        {shpTestField("N", 'N', 10, 5), nullptr, 1397715000.7, "1397715001"},
        {shpTestField("N", 'N', 4, 0), nullptr, 123456, "****"},
        {shpTestField("N", 'N', 4, 0), nullptr, INFINITY, "****"},
        // No number: blanks, which readers take for no value.
        {shpTestField("N", 'N', 4, 0), nullptr, NAN, "    "},
        {shpTestField("L", 'L', 7, 0), "T", 0, "T"},
    };
    for (ValueCase& c : values) {
        hosttest::TempDir dir;
        DbFile t;
        std::memset(&t, 0, sizeof t);
        t.fieldCount = 1;
        t.fields = &c.field;
        ASSERT_EQ(dbCreate(&t, dir.file("v").c_str()), 0);
        // The handle points at c.field, so a value put there after dbCreate is what dbWrite
        // writes.
        if (c.text)
            std::snprintf(c.field.value, sizeof c.field.value, "%s", c.text);
        else
            shpSetNumber(c.field, c.number);
        ASSERT_EQ(dbWrite(&t), 0);
        ASSERT_EQ(dbClose(&t), 0);
        const std::string d = readFile(dir.file("v.dbf"));
        const size_t width = strlen(c.written);
        // 32 bytes of header, 32 of field description and the closing byte make 65; then come the
        // deletion flag and the value.
        ASSERT_EQ(d.size(), 65 + 1 + width) << c.written;
        // A blank flag marks a record that is not deleted.
        EXPECT_EQ(d[65], ' ');
        EXPECT_EQ(d.substr(66), c.written);
        // The low byte of the record count, which must be up to date once the table is closed.
        EXPECT_EQ(shpBytes(d)[4], 1);
        // The header must state the width really written and not the one asked for, or readers
        // would cut the records in the wrong places.
        EXPECT_EQ(shpBytes(d)[32 + 16], width);
    }
}

TEST(ShapeLib, TableReadBack) {
    hosttest::TempDir dir;
    DbField fields[3] = {shpTestField("NAME", 'C', 8, 0), shpTestField("VALUE", 'N', 10, 3),
                         shpTestField("DAY", 'D', 8, 0)};
    DbFile t;
    std::memset(&t, 0, sizeof t);
    t.fieldCount = 3;
    t.fields = fields;
    ASSERT_EQ(dbCreate(&t, dir.file("t").c_str()), 0);
    // The same field array is refilled for each row, so dbWrite has to take the values at the time
    // of the call.
    for (int i = 0; i < 3; ++i) {
        std::snprintf(fields[0].value, sizeof fields[0].value, "row%d", i);
        shpSetNumber(fields[1], i * 1.25);
        std::snprintf(fields[2].value, sizeof fields[2].value, "2020010%d", i + 1);
        ASSERT_EQ(dbWrite(&t), 0);
    }
    ASSERT_EQ(dbClose(&t), 0);
    DbFile r;
    // The handle goes in without being cleared, unlike the one for dbCreate, so dbOpen may not
    // rely on its former content.
    ASSERT_EQ(dbOpen(&r, dir.file("t").c_str()), 0);
    EXPECT_EQ(r.recordCount, 3);
    // The date of the last update is the local date of the close.
    const time_t now = time(nullptr);
    struct tm today;
    ASSERT_TRUE(localtime_r(&now, &today));
    EXPECT_EQ(r.version, 3);
    // Both sides count years from 1900, so they compare directly; tm_mon counts from 0 and needs
    // the 1 added.
    EXPECT_EQ(r.year, today.tm_year);
    EXPECT_EQ(r.month, today.tm_mon + 1);
    EXPECT_EQ(r.day, today.tm_mday);
    ASSERT_EQ(r.fieldCount, 3);
    EXPECT_STREQ(r.fields[1].name, "VALUE");
    // The format is built from the width of 10 and the 3 decimals in the file.
    EXPECT_STREQ(r.fields[1].format, "%10.3f");
    ASSERT_EQ(dbRead(&r), 0);
    // Text keeps the blanks that pad it to the field width of 8; callers who want "row0" must trim
    // it.
    EXPECT_STREQ(r.fields[0].value, "row0    ");
    ASSERT_EQ(dbRead(&r), 0);
    EXPECT_EQ(shpGetNumber(r.fields[1]), 1.25);
    EXPECT_STREQ(r.fields[2].value, "20200102");
    // Row 2 holds 2 * 1.25 = 2.5. Reading by number also moves the sequential position, so the
    // next dbRead finds the end.
    ASSERT_EQ(dbReadByRecno(&r, 2), 0);
    EXPECT_EQ(shpGetNumber(r.fields[1]), 2.5);
    EXPECT_EQ(dbRead(&r), 1);
    EXPECT_EQ(dbClose(&r), 0);
}

TEST(ShapeLib, GdalReadsWhatIsWritten) {
    hosttest::TempDir dir;
    const std::string base = dir.file("rings");
    ShapeFile h;
    ASSERT_EQ(ShapeCreate(&h, base.c_str()), 0);
    // An outer ring (clockwise) with a hole (anticlockwise).
    Point pts[10] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0},
                     {2, 2}, {4, 2},  {4, 4},   {2, 4},  {2, 2}};
    // Both rings lie in one array, the hole starting at its sixth point.
    Line rings[2] = {{5, pts}, {5, pts + 5}};
    Poly poly{2, rings};
    ASSERT_EQ(ShapeWritePoly(&h, &poly, SHP_POLYGON), 0);
    // The null shape takes a place in the set, so the table needs a second row to stay in step
    // with it.
    ASSERT_EQ(ShapeWriteNull(&h), 0);
    ASSERT_EQ(ShapeClose(&h), 0);
    DbField f = shpTestField("NAME", 'C', 6, 0);
    DbFile t;
    std::memset(&t, 0, sizeof t);
    t.fieldCount = 1;
    t.fields = &f;
    ASSERT_EQ(dbCreate(&t, base.c_str()), 0);
    std::snprintf(f.value, sizeof f.value, "square");
    ASSERT_EQ(dbWrite(&t), 0);
    std::snprintf(f.value, sizeof f.value, "none");
    ASSERT_EQ(dbWrite(&t), 0);
    ASSERT_EQ(dbClose(&t), 0);

    extest::OgrLayer layer = extest::ogrRead(base + ".shp");
    ASSERT_TRUE(layer.ok) << layer.error;
    EXPECT_EQ(layer.geometryType, "Polygon");
    ASSERT_EQ(layer.features.size(), 2u);
    EXPECT_EQ(layer.features[0].text[0], "square");
    // 10 * 10 less the hole of 2 * 2. Losing the hole would give 100, and counting it as a second
    // area 104.
    EXPECT_DOUBLE_EQ(layer.features[0].area, 96.0);
    EXPECT_EQ(layer.features[1].text[0], "none");
    EXPECT_EQ(layer.features[1].wkt, "");
}

TEST(ShapeLib, ExistingFilesAreNeverReplaced) {
    hosttest::TempDir dir;
    // Only the index is taken, and there is no ".shp" yet, so the creation must fail even though
    // one of its two names is free.
    dir.write("taken.shx", "keep");
    dir.write("taken.dbf", "keep");
    ShapeFile h;
    EXPECT_EQ(ShapeCreate(&h, dir.file("taken").c_str()), -1);
    // Closing is done after a failed creation too, so the handle must be left in a state that
    // ShapeClose can take.
    ShapeClose(&h);
    DbField f = shpTestField("A", 'C', 1, 0);
    DbFile t;
    std::memset(&t, 0, sizeof t);
    t.fieldCount = 1;
    t.fields = &f;
    EXPECT_EQ(dbCreate(&t, dir.file("taken").c_str()), -1);
    dbClose(&t);
    EXPECT_EQ(dir.read("taken.shx"), "keep");
    EXPECT_EQ(dir.read("taken.dbf"), "keep");
}

TEST(ShapeLib, TablesThatCannotBeHeld) {
    hosttest::TempDir dir;
    // Record length over 65535 bytes: refused instead of wrapping.
    std::vector<DbField> wide;
    // 300 fields of 255 bytes and the flag make 76501, which would wrap to 10965 in the 16-bit
    // record length. The header, 33 + 300 * 32 = 9633 bytes, would still fit, so the record length
    // is what is tested.
    for (int i = 0; i < 300; ++i)
        wide.push_back(shpTestField("F", 'C', 255, 0));
    DbFile t;
    std::memset(&t, 0, sizeof t);
    t.fieldCount = int(wide.size());
    // Taken only after the last push_back, because a growing vector moves its elements.
    t.fields = wide.data();
    EXPECT_EQ(dbCreate(&t, dir.file("wide").c_str()), -1);
    dbClose(&t);
}

TEST(ShapeLib, MalformedFilesAreRefused) {
    // A valid one-record polyline set to break in different places.
    hosttest::TempDir dir;
    const std::string base = dir.file("good");
    ShapeFile h;
    ASSERT_EQ(ShapeCreate(&h, base.c_str()), 0);
    // The record content is 44 + 4 + 2 * 16 = 80 bytes, so the file has 188. The cut at 120 then
    // falls inside the record and the one at 60 inside the header.
    Point pts[2] = {{0, 0}, {1, 1}};
    Line line{2, pts};
    Poly poly{1, &line};
    ASSERT_EQ(ShapeWritePoly(&h, &poly, SHP_POLYLINE), 0);
    ASSERT_EQ(ShapeClose(&h), 0);
    const std::string shp = readFile(base + ".shp");
    const std::string shx = readFile(base + ".shx");

    // Byte 104 is the content length of the record, in words. Its content starts at 108, with the
    // part count 36 bytes in, the point count 40 and the first part start 44.
    struct Damage {
        const char* what;
        int at;        // byte of ".shp" changed (-1: cut the file at `cut`)
        int32_t value; // little-endian unless big
        bool big;
        size_t cut;
    } cases[] = {
        {"content longer than the file", 104, 1000000, true, 0},
        {"content shorter than a type", 104, 1, true, 0},
        {"negative part count", 108 + 36, -1, false, 0},
        {"negative point count", 108 + 40, -5, false, 0},
        {"more points than the content", 108 + 40, 1000, false, 0},
        {"more parts than the content", 108 + 36, 100000, false, 0},
        {"part start beyond the points", 108 + 44, 7, false, 0},
        {"record cut short", -1, 0, false, 120},
        {"header cut short", -1, 0, false, 60},
    };
    for (const Damage& d : cases) {
        std::string broken = shp;
        if (d.at >= 0) {
            unsigned char b[4];
            if (d.big)
                SetBigInt4(b, d.value);
            else
                SetLittleInt4(b, d.value);
            broken.replace(size_t(d.at), 4, reinterpret_cast<const char*>(b), 4);
        } else {
            broken.resize(d.cut);
        }
        // The distance from the start of the array is the case number, which gives each damaged
        // set its own name.
        const std::string name = dir.file(std::string("bad_") + std::to_string(&d - cases));
        writeBytes(name + ".shp", broken);
        writeBytes(name + ".shx", shx);
        ShapeFile r;
        // Either the open or the first read may refuse the set, but the result must be -1; the 1
        // for a normal end would hide the damage.
        int rc = ShapeOpen(&r, name.c_str());
        if (rc == 0)
            rc = ShapeRead(&r);
        EXPECT_EQ(rc, -1) << d.what;
        ShapeClose(&r);
    }
    // An index that points outside the main file.
    std::string badIndex = shx;
    unsigned char b[4];
    // 5000 words is byte 10000, far past the 188 bytes of the main file. Opening still succeeds;
    // the read by number, which goes through the index, has to notice.
    SetBigInt4(b, 5000);
    badIndex.replace(100, 4, reinterpret_cast<const char*>(b), 4);
    writeBytes(dir.file("index.shp"), shp);
    writeBytes(dir.file("index.shx"), badIndex);
    ShapeFile r;
    ASSERT_EQ(ShapeOpen(&r, dir.file("index").c_str()), 0);
    EXPECT_EQ(ShapeReadByRecno(&r, 0), -1);
    ShapeClose(&r);

    // Tables: a header longer than the file, fields wider than the record.
    DbField f = shpTestField("A", 'C', 4, 0);
    DbFile t;
    std::memset(&t, 0, sizeof t);
    t.fieldCount = 1;
    t.fields = &f;
    ASSERT_EQ(dbCreate(&t, dir.file("table").c_str()), 0);
    std::snprintf(f.value, sizeof f.value, "abcd");
    ASSERT_EQ(dbWrite(&t), 0);
    ASSERT_EQ(dbClose(&t), 0);
    const std::string dbf = readFile(dir.file("table.dbf"));
    // Byte 8 holds the header length and byte 10 the record length, 65 and 5 in the sound table. A
    // record length of 3 cannot hold the flag and the four characters.
    struct TableDamage {
        const char* what;
        int at;
        int value;
    } tables[] = {{"header beyond the file", 8, 5000},
                  {"header too short", 8, 20},
                  {"record shorter than its fields", 10, 3},
                  {"record of no byte", 10, 0}};
    for (const TableDamage& d : tables) {
        std::string broken = dbf;
        unsigned char v[2];
        SetLittleInt2(v, d.value);
        broken.replace(size_t(d.at), 2, reinterpret_cast<const char*>(v), 2);
        writeBytes(dir.file("broken.dbf"), broken);
        DbFile r2;
        EXPECT_EQ(dbOpen(&r2, dir.file("broken").c_str()), -1) << d.what;
        dbClose(&r2);
    }
    // A record cut short is an error; the end mark after the last is the end.
    writeBytes(dir.file("cut.dbf"), dbf.substr(0, dbf.size() - 2));
    DbFile cut;
    ASSERT_EQ(dbOpen(&cut, dir.file("cut").c_str()), 0);
    EXPECT_EQ(dbRead(&cut), -1);
    dbClose(&cut);
    writeBytes(dir.file("marked.dbf"), dbf + "\x1A");
    DbFile marked;
    ASSERT_EQ(dbOpen(&marked, dir.file("marked").c_str()), 0);
    EXPECT_EQ(dbRead(&marked), 0);
    EXPECT_EQ(dbRead(&marked), 1);
    dbClose(&marked);
}

TEST(ShapeLib, ExhaustedMemoryIsAFailureNotAnExit) {
    // Makes the first allocation fail, then the second and so on, each time in a new directory.
    // The loop ends with the first run that needs fewer than n allocations, and that run must
    // succeed.
    for (long n = 1;; ++n) {
        hosttest::TempDir dir;
        bool ok;
        {
            // Lives only in this inner block, so it is gone before the expectation below is
            // evaluated.
            COruAllocFailure fail(n);
            ShapeFile h;
            ok = ShapeCreate(&h, dir.file("m").c_str()) == 0;
            Point pts[3] = {{0, 0}, {1, 1}, {2, 0}};
            Multi m{3, pts};
            ok = ok && ShapeWriteMulti(&h, &m) == 0;
            // The close stands before the "&& ok" so that it runs after a failure as well. The
            // other way round it would be skipped and the handle would stay open.
            ok = ShapeClose(&h) == 0 && ok;
            DbField f = shpTestField("A", 'C', 4, 0);
            DbFile t;
            std::memset(&t, 0, sizeof t);
            t.fieldCount = 1;
            t.fields = &f;
            // After an earlier failure neither call is made, and dbClose below then gets a handle
            // that was merely filled in.
            ok = ok && dbCreate(&t, dir.file("m").c_str()) == 0 && dbWrite(&t) == 0;
            ok = dbClose(&t) == 0 && ok;
            if (!fail.fired()) {
                EXPECT_TRUE(ok);
                break;
            }
        }
        EXPECT_FALSE(ok) << "allocation " << n;
    }
}

// Writes that fail when the file system says no (here: a file size limit)
// are reported, also those that only fail when buffered records are
// flushed at close.
TEST(ShapeLib, FailedWritesAreReported) {
    hosttest::TempDir dir;
    const std::string base = dir.file("big");
    // The size limit and the ignored signal belong to a child process, so they do not affect the
    // tests that follow.
    pid_t pid = fork();
    if (pid == 0) {
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        // By default this signal ends the process at the limit. Ignored, it lets the write itself
        // fail, which is the case wanted here.
        signal(SIGXFSZ, SIG_IGN);
        // A point takes 8 + 20 = 28 bytes in the main file, so 5000 of them need 140100 bytes and
        // the limit of 20000 is reached after about 710.
        struct rlimit limit = {20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        ShapeFile h;
        if (ShapeCreate(&h, base.c_str()) != 0)
            _exit(2);
        bool failed = false;
        Point p{1, 2};
        for (int i = 0; i < 5000 && !failed; ++i)
            failed = ShapeWritePoint(&h, &p) != 0;
        // Closes first, whatever happened before, and counts its result, since buffered records
        // may fail only now.
        failed = ShapeClose(&h) != 0 || failed;
        // 0 means that the failure was reported, 1 that it went unnoticed, and 2 above that the
        // set could not be created. _exit runs no destructors, so the child leaves the directory
        // to the parent.
        _exit(failed ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ShapeLib, BoxesBuffersAndNullHandles) {
    BBox box;
    EXPECT_EQ(BBoxInit(&box), &box);
    EXPECT_EQ(box.xmin, 1e30);
    EXPECT_EQ(box.ymax, -1e30);
    Point p{2, 3};
    // The first point replaces all four sides, because the starting values are beyond it in each
    // direction.
    BBoxPoint(&box, &p);
    EXPECT_EQ(box.xmin, 2.0);
    EXPECT_EQ(box.xmax, 2.0);
    Point pts[3] = {{-1, 5}, {4, -2}, {0, 0}};
    Multi m{3, pts};
    // Widens the box that already holds (2, 3); it does not start a new one.
    BBoxMulti(&box, &m);
    EXPECT_EQ(box.xmin, -1.0);
    EXPECT_EQ(box.ymin, -2.0);
    EXPECT_EQ(box.xmax, 4.0);
    EXPECT_EQ(box.ymax, 5.0);
    Point far[1] = {{10, 10}};
    // The second line has no points and a null pointer, and must add nothing to the box.
    Line lines[2] = {{1, far}, {0, nullptr}};
    Poly poly{2, lines};
    BBox other;
    BBoxInit(&other);
    BBoxPoly(&other, &poly);
    EXPECT_EQ(other.xmax, 10.0);
    BBoxUnion(&box, &other);
    EXPECT_EQ(box.xmax, 10.0);
    EXPECT_EQ(box.ymax, 10.0);
    EXPECT_EQ(box.xmin, -1.0);
    // The empty box widens nothing.
    BBox empty;
    BBoxInit(&empty);
    // This works because the empty box is inverted: the smaller of -1 and 1e30 is still -1, so no
    // special case is needed.
    BBoxUnion(&box, &empty);
    EXPECT_EQ(box.xmin, -1.0);

    // Buffers grow to exactly what is asked and never shrink.
    Blob blob = {0, 0, nullptr};
    ASSERT_EQ(BlobMalloc(&blob, 16), 0);
    unsigned char* first = blob.data;
    // Asking for less than the capacity changes the length alone; the buffer stays where it is, so
    // the earlier pointer remains valid.
    ASSERT_EQ(BlobSet(&blob, 8), 0);
    EXPECT_EQ(blob.data, first);
    EXPECT_EQ(blob.capacity, 16u);
    EXPECT_EQ(blob.length, 8u);
    ASSERT_EQ(BlobSet(&blob, 40), 0);
    EXPECT_EQ(blob.capacity, 40u);
    EXPECT_EQ(blob.length, 40u);
    BlobFree(&blob);
    EXPECT_EQ(blob.data, nullptr);
    PartArray parts = {0, 0, nullptr};
    ASSERT_EQ(PartMalloc(&parts, 4), 0);
    ASSERT_EQ(PartSet(&parts, 9), 0);
    EXPECT_EQ(parts.capacity, 9);
    PartFree(&parts);
    ShapeFile h;
    // Zeroed so that PointSet starts with no buffer and no capacity, and ShapeClose finds no open
    // files.
    std::memset(&h, 0, sizeof h);
    ASSERT_EQ(PointSet(&h, 2), 0);
    h.points[1] = Point{7, 8};
    // Growing may move the points but must keep those already stored, here the one at index 1.
    ASSERT_EQ(PointSet(&h, 100), 0);
    EXPECT_EQ(h.pointCapacity, 100);
    EXPECT_EQ(h.points[1].y, 8.0);
    EXPECT_EQ(ShapeClose(&h), 0);

    // Null handles.
    EXPECT_EQ(ShapeClose(nullptr), -1);
    EXPECT_EQ(dbClose(nullptr), 0);
    EXPECT_EQ(ShapeRead(nullptr), -1);
    EXPECT_EQ(dbRead(nullptr), -1);
}
