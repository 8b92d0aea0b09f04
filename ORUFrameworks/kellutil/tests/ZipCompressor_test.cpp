/*
 * Builds archives with ZipCompressor and reads them back through minizip, comparing names, content
 * and times. The tests write their input with file() into a temporary directory, hand the paths to
 * compress and open the result with readArchive. Entries are expected in list order under their
 * base names, without directories. compress must return false when the archive cannot be created
 * or a listed file cannot be read.
 */
#include "ZipCompressor.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unzip.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "COruUStringArray.h"
#include "OruTestText.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    std::string data;
    unsigned long dosDate;
};

// Reads every entry of an archive; false when it is not a valid zip file.
bool readArchive(const std::string& path, std::vector<Entry>& out) {
    unzFile uf = unzOpen(path.c_str());
    if (!uf)
        return false;
    bool ok = true;
    for (int r = unzGoToFirstFile(uf); r == UNZ_OK; r = unzGoToNextFile(uf)) {
        unz_file_info info;
        char name[512];
        if (unzGetCurrentFileInfo(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(uf) != UNZ_OK) {
            ok = false;
            break;
        }
        Entry e{name, std::string(), info.dosDate};
        char buf[4096];
        int n;
        // Returns the number of bytes read, 0 at the end and a negative value on error, so n still
        // has to be looked at after the loop.
        while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0)
            e.data.append(buf, static_cast<size_t>(n));
        // Closing an entry that was read to its end also compares its checksum, so damaged content
        // is caught here.
        if (n < 0 || unzCloseCurrentFile(uf) != UNZ_OK)
            ok = false;
        out.push_back(e);
    }
    unzClose(uf);
    return ok;
}

class ZipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/oru_zip_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name, const std::string& content) {
        std::string p = dir + "/" + name;
        // The name may hold a directory part, such as "x/a.shp".
        fs::create_directories(fs::path(p).parent_path());
        // The temporary stream closes at the end of this statement, so the content is on file
        // before the path is used.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::string dir;
};

TEST_F(ZipTest, EntriesInOrderWithContentAndTime) {
    // Much larger than the 4096-byte read buffer. i * 31 alone repeats every 256 bytes; mixing in
    // i >> 9 changes the pattern every 512 bytes, so a lost or swapped block would show. It also
    // contains zero bytes.
    std::string big(300000, 0);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 31) ^ (i >> 9));
    COruUStringArray files;
    files.add(U(file("x/a.shp", big)));
    files.add(U(file("x/a.dbf", "table")));
    std::string archive = dir + "/out.zip";
    // Text that is no zip file stands at the target path, so compress has to replace it and not
    // append to it.
    file("out.zip", "an older file of that name");
    ZipCompressor zc;
    ASSERT_TRUE(zc.compress(U(archive), files));
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(archive, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.shp");
    EXPECT_EQ(entries[0].data, big);
    EXPECT_EQ(entries[1].name, "a.dbf");
    EXPECT_EQ(entries[1].data, "table");

    struct stat st;
    ASSERT_EQ(stat((dir + "/x/a.dbf").c_str(), &st), 0);
    struct tm lt;
    // The entry carries local time, not UTC.
    localtime_r(&st.st_mtime, &lt);
    // The DOS format counts years from 1980 and tm_year from 1900, hence the 80; months start at 1
    // there and at 0 in tm. Seconds are stored in steps of two, so 31 becomes 15.
    unsigned long expected = (static_cast<unsigned long>(lt.tm_year - 80) << 25) |
                             (static_cast<unsigned long>(lt.tm_mon + 1) << 21) |
                             (static_cast<unsigned long>(lt.tm_mday) << 16) |
                             (static_cast<unsigned long>(lt.tm_hour) << 11) |
                             (static_cast<unsigned long>(lt.tm_min) << 5) |
                             static_cast<unsigned long>(lt.tm_sec / 2);
    EXPECT_EQ(entries[1].dosDate, expected);
}

TEST_F(ZipTest, FiletimeOfMissingFileStaysZero) {
    tm_zip date;
    std::memset(&date, 0, sizeof date);
    unsigned long dos = 0;
    // The file cannot be looked up, and both outputs must keep the zeros they were given.
    ZipCompressor::filetime((dir + "/none").c_str(), &date, &dos);
    EXPECT_EQ(dos, 0u);
    EXPECT_EQ(date.tm_year, 0u);
    std::string p = file("t", "x");
    ZipCompressor::filetime(p.c_str(), &date, &dos);
    EXPECT_NE(dos, 0u);
    EXPECT_GE(date.tm_year, 120u); // years since 1900
    EXPECT_LE(date.tm_mon, 11u);
}

TEST_F(ZipTest, SameBaseNameAndNonAsciiNames) {
    COruUStringArray files;
    files.add(U(file("d1/same.txt", "one")));
    files.add(U(file("d2/same.txt", "two")));
    // The bytes are UTF-8, and the entry name must come back with the same bytes.
    files.add(U(file("d3/\xC3\xA9t\xC3\xA9.txt", "summer")));
    std::string archive = dir + "/n.zip";
    ASSERT_TRUE(ZipCompressor().compress(U(archive), files));
    std::vector<Entry> entries;
    ASSERT_TRUE(readArchive(archive, entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "same.txt");
    EXPECT_EQ(entries[0].data, "one");
    // Two files with one base name give two entries of that name: nothing is renamed, merged or
    // dropped.
    EXPECT_EQ(entries[1].name, "same.txt");
    EXPECT_EQ(entries[1].data, "two");
    EXPECT_EQ(entries[2].name, "\xC3\xA9t\xC3\xA9.txt");
    EXPECT_EQ(entries[2].data, "summer");
}

TEST_F(ZipTest, EmptyListGivesValidEmptyArchive) {
    COruUStringArray files;
    std::string archive = dir + "/empty.zip";
    ASSERT_TRUE(ZipCompressor().compress(U(archive), files));
    // Only the end-of-central-directory record, counting no entries.
    std::ifstream in(archive, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The record is 22 bytes long: this four-byte signature and 18 bytes of counts, sizes, offset
    // and comment length, all zero for an empty archive.
    std::string expected("PK\x05\x06", 4);
    expected.append(18, '\0');
    EXPECT_EQ(bytes, expected);
}

TEST_F(ZipTest, UnreadableFilesFailTheArchive) {
    // A missing file and a directory (which opens but cannot be read) must
    // not pass as empty entries of a complete archive.
    fs::create_directory(dir + "/adir");
    for (const std::string& bad : {dir + "/missing.dbf", dir + "/adir"}) {
        COruUStringArray files;
        // The good file comes first, so there is a finished entry to find after the second one has
        // failed.
        files.add(U(file("ok.shp", "shape")));
        files.add(U(bad));
        std::string archive = dir + "/bad.zip";
        EXPECT_FALSE(ZipCompressor().compress(U(archive), files)) << bad;
        // The archive is still closed properly.
        std::vector<Entry> entries;
        EXPECT_TRUE(readArchive(archive, entries)) << bad;
        // Whether the bad file leaves an entry of its own is left open; only the first one is
        // relied on.
        ASSERT_GE(entries.size(), 1u);
        EXPECT_EQ(entries[0].data, "shape");
    }
}

TEST_F(ZipTest, ArchiveInMissingDirectoryFails) {
    COruUStringArray files;
    files.add(U(file("a", "x")));
    // compress is not expected to create the parent directories of the archive; an empty path
    // fails in the same way.
    EXPECT_FALSE(ZipCompressor().compress(U(dir + "/no/such/dir/a.zip"), files));
    EXPECT_FALSE(ZipCompressor().compress(COruUString(), files));
}

} // namespace
