// The extract service's own archive writer: entry names that cannot leave
// the directory an archive is unpacked in, the DOS date of an entry, and an
// archive with a file that cannot be read (reported, the archive still
// whole for unzip and GDAL's reader).

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include "COruUStringArray.h"
#include "ExtractTestKit.h"
#include "HostTestKit.h"
#include "OruTestText.h"
#include "ZipCompressorES.h"

TEST(ZipCompressorES, EntryNames) {
    struct Case {
        const char* path;
        const char* entry;
    } cases[] = {
        {"/tmp/x/roads.shp", "roads.shp"},
        {"roads.dbf", "roads.dbf"},
        {"/a/../../etc/passwd", "passwd"},
        {"C:\\data\\..\\evil.shp", "evil.shp"},
        {"/d/..", "file"},
        {"/d/...", "file"},
        {"/d/.hidden", "_hidden"},
        {"/d/a b&c.shp", "a_b_c.shp"},
        {"/d/", "file"},
        {"", "file"},
    };
    for (const Case& c : cases) {
        char name[256];
        ZipCompressorES::entryName(c.path, name, sizeof name);
        EXPECT_STREQ(name, c.entry) << c.path;
    }
    // A name longer than the room is cut, never written past it.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    ZipCompressorES::entryName("/d/abcdefgh", small, sizeof small);
    EXPECT_STREQ(small, "abcd");
}

TEST(ZipCompressorES, FileTime) {
    hosttest::TempDir dir;
    dir.write("f", "x");
    struct tm when = {};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2; // March
    when.tm_mday = 17;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 31;
    when.tm_isdst = -1;
    const time_t t = mktime(&when);
    struct utimbuf times = {t, t};
    ASSERT_EQ(utime(dir.file("f").c_str(), &times), 0);
    tm_zip date = {};
    unsigned long dos = 0;
    ASSERT_EQ(ZipCompressorES::filetime(dir.file("f").c_str(), &date, &dos), 0);
    EXPECT_EQ(date.tm_year, 124u);
    EXPECT_EQ(date.tm_mon, 2u);
    EXPECT_EQ(date.tm_mday, 17u);
    EXPECT_EQ(date.tm_hour, 13u);
    EXPECT_EQ(date.tm_min, 45u);
    EXPECT_EQ(date.tm_sec, 31u);
    EXPECT_EQ(dos, (44ul << 25) | (3ul << 21) | (17ul << 16) | (13ul << 11) | (45ul << 5) | 15ul);
    // No file: both left as they were.
    unsigned long untouched = 7;
    EXPECT_EQ(ZipCompressorES::filetime(dir.file("none").c_str(), &date, &untouched), 1);
    EXPECT_EQ(untouched, 7ul);
}

TEST(ZipCompressorES, ArchiveWithAFileThatCannotBeRead) {
    hosttest::TempDir dir;
    // More than one transfer block, to go round the copy loop.
    std::string big(300000, 'a');
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = char('a' + i % 26);
    dir.write("big.dbf", big);
    dir.write("small.shp", "small");
    COruUStringArray files;
    files.add(ustr(dir.file("big.dbf")));
    files.add(ustr(dir.file("missing.shx")));
    files.add(ustr(dir.file("small.shp")));
    ZipCompressorES zip;
    COruUString ignored, archive = ustr(dir.file("out.zip"));
    // The missing file fails the archive; the others are in it whole.
    EXPECT_EQ(zip.compress(ignored, archive, files), 0);
    std::string report;
    EXPECT_EQ(extest::unzipTest(dir.file("out.zip"), report), 0) << report;
    EXPECT_EQ(extest::zipEntries(dir.file("out.zip")),
              (std::vector<std::string>{"big.dbf", "missing.shx", "small.shp"}));
    std::string unpacked;
    ASSERT_EQ(extest::runProgram({"unzip", "-p", dir.file("out.zip"), "big.dbf"}, unpacked), 0);
    EXPECT_EQ(unpacked, big);

    COruUStringArray good;
    good.add(ustr(dir.file("small.shp")));
    COruUString again = ustr(dir.file("good.zip"));
    EXPECT_EQ(zip.compress(ignored, again, good), 1);
    // No directory to write in: no archive.
    COruUString nowhere = ustr(dir.file("no/such/dir.zip"));
    EXPECT_EQ(zip.compress(ignored, nowhere, good), 0);
}
