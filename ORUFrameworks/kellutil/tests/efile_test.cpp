/*
 * Exercises EFile on real files: reads through a memory-mapped view, reads and writes through a
 * descriptor, seeks, and the error code left by each kind of failure. A file opened read-only is
 * mapped unless it is empty, the Open arguments forbid it or the view limit is 0; a mapped file
 * refuses writes. The view limit is static and so shared by all EFile objects, which is why it is
 * set back to 1048576 around the tests.
 */
#include "efile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OruTestText.h"
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The i / 251 term keeps the pattern from repeating every 256 bytes, so a view mapped at the wrong
// offset is noticed. Byte 0 is 0, but byte 65536 is (458752 + 261) & 0xFF = 5.
std::string bytes(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

class EFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/oru_efile_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        EFile::SetMaxFileViewSize(1048576);
    }
    void TearDown() override {
        EFile::SetMaxFileViewSize(1048576);
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name, const std::string& content) {
        std::string p = dir + "/" + name;
        // The temporary stream is destroyed at the end of this statement, so the content is on
        // disk before the path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::string dir;
};

// Sizes are rounded up to a multiple of 65536, so 65537 gives 131072. Zero and negative values
// give 0, which turns mapping off.
TEST(EFileViewSize, Rounding) {
    struct Case {
        long in;
        long out;
    } cases[] = {{1, 65536}, {65536, 65536}, {65537, 131072}, {0, 0}, {-5, 0}, {1048576, 1048576}};
    for (const Case& c : cases) {
        EFile::SetMaxFileViewSize(c.in);
        EXPECT_EQ(EFile::GetMaxFileViewSize(), c.out) << c.in;
    }
    EFile::SetMaxFileViewSize(1048576);
}

TEST_F(EFileTest, SmallFileIsMappedWhole) {
    std::string content = bytes(100);
    EFile f(U(file("a", content)));
    EXPECT_FALSE(f.IsOpen());
    // As used in these tests, a first argument of 1 opens read-only, a nonzero third or fourth
    // keeps the file unmapped, and a nonzero fifth deletes it on close.
    ASSERT_TRUE(f.Open(1, 0, 0, 0, 0));
    EXPECT_TRUE(f.IsMemoryMapped());
    EXPECT_EQ(f.GetLength(), 100u);
    ASSERT_NE(f.GetRecordBuffer(), nullptr);
    EXPECT_EQ(*static_cast<char*>(f.GetRecordBuffer()), content[0]);
    EXPECT_TRUE(f.Seek(10, EFile::begin));
    EXPECT_EQ(*static_cast<char*>(f.GetRecordBuffer()), content[10]);
    std::vector<char> buf(200);
    // From position 10 only 90 bytes are left. A mapped read delivers them and still reports
    // errShortRead.
    EXPECT_EQ(f.Read(buf.data(), 200), 90u);
    EXPECT_EQ(f.GetLastError(), EFile::errShortRead);
    EXPECT_EQ(std::string(buf.data(), 90), content.substr(10));
    EXPECT_EQ(f.Read(buf.data(), 1), 0u);
    // Position 100 of a 100-byte file is already out of range when mapped; 99 is the last one
    // allowed.
    EXPECT_FALSE(f.Seek(100, EFile::begin));
    EXPECT_EQ(f.GetLastError(), EFile::errSeek);
    EXPECT_FALSE(f.Seek(5, EFile::end));
    // The offset is unsigned, so -1 wraps around and the sum comes out as 100 - 1 = 99.
    EXPECT_TRUE(f.Seek(static_cast<unsigned long>(-1), EFile::end)); // the last byte
    EXPECT_EQ(*static_cast<char*>(f.GetRecordBuffer()), content[99]);
    // Writing and changing the length are refused on a mapped file.
    EXPECT_EQ(f.Write("x", 1), 0u);
    EXPECT_EQ(f.GetLastError(), EFile::errMapped);
    EXPECT_FALSE(f.SetLength(5));
    EXPECT_EQ(f.GetLastError(), EFile::errMapped);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetRecordBuffer(), nullptr);
}

// An empty file has no byte to map, so it is open without a record buffer, and a read reports
// errShortRead rather than errNotOpen.
TEST_F(EFileTest, EmptyFileStaysOpenUnmapped) {
    EFile f(U(file("e", "")));
    ASSERT_TRUE(f.Open(1, 0, 0, 0, 0));
    EXPECT_TRUE(f.IsOpen());
    EXPECT_FALSE(f.IsMemoryMapped());
    EXPECT_EQ(f.GetRecordBuffer(), nullptr);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 0u);
    EXPECT_EQ(f.GetLastError(), EFile::errShortRead);
}

TEST_F(EFileTest, ViewSlidesAcrossLargeFile) {
    EFile::SetMaxFileViewSize(65536);
    std::string content = bytes(200000);
    EFile f(U(file("big", content)));
    ASSERT_TRUE(f.Open(1, 0, 0, 0, 0));
    ASSERT_TRUE(f.IsMemoryMapped());
    // With views of 65536 bytes, the first read crosses a view boundary, the second goes back, the
    // third ends exactly at 200000, and the fifth is larger than a whole view and has to be put
    // together from several.
    struct Read {
        unsigned long at;
        unsigned long count;
    } reads[] = {{65530, 20}, {0, 10}, {131000, 69000}, {199990, 10}, {100, 150000}, {65536, 1}};
    for (const Read& r : reads) {
        SCOPED_TRACE(r.at);
        ASSERT_TRUE(f.Seek(r.at, EFile::begin));
        std::vector<char> buf(r.count);
        ASSERT_EQ(f.Read(buf.data(), r.count), r.count);
        EXPECT_EQ(f.GetLastError(), EFile::errNone);
        EXPECT_EQ(std::string(buf.data(), r.count), content.substr(r.at, r.count));
    }
    // Seek2 makes the asked bytes available at the record buffer.
    ASSERT_TRUE(f.Seek2(190000, 10000, EFile::begin));
    EXPECT_EQ(std::string(static_cast<char*>(f.GetRecordBuffer()), 10000), content.substr(190000));
    // 190000 + 10000 is exactly the end of the file, so one byte more has to be refused.
    EXPECT_FALSE(f.Seek2(190000, 10001, EFile::begin));
    // Changing the view size of open files does not break them.
    EFile::SetMaxFileViewSize(1048576);
    ASSERT_TRUE(f.Seek(150000, EFile::begin));
    char c;
    ASSERT_EQ(f.Read(&c, 1), 1u);
    EXPECT_EQ(c, content[150000]);
    // The one-byte read moved the position to 150001, so 10 further is 150011.
    ASSERT_TRUE(f.Seek(10, EFile::current));
    ASSERT_EQ(f.Read(&c, 1), 1u);
    EXPECT_EQ(c, content[150011]);
}

// A closed file holds no descriptor (-1), so a file that opens as
// descriptor 0 (standard input closed, as in a daemon) is open like any
// other, and closing it closes it.
TEST_F(EFileTest, DescriptorZeroIsAnOpenFile) {
    std::string content = bytes(10);
    std::string p = file("zero", content);
    const int savedStdin = dup(0);
    ASSERT_GE(savedStdin, 0);
    // POSIX hands out the lowest free descriptor, so with 0 closed the next open gets it. The
    // saved duplicate puts standard input back at the end.
    close(0);
    {
        EFile f(U(p));
        ASSERT_TRUE(f.Open(1, 0, 1, 0, 0)); // unmapped: reads go to the descriptor
        EXPECT_TRUE(f.IsOpen());
        char buf[10];
        EXPECT_EQ(f.Read(buf, 10), 10u);
        EXPECT_EQ(std::string(buf, 10), content);
        f.Close();
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(fcntl(0, F_GETFD), -1); // descriptor 0 was closed again
    }
    ASSERT_EQ(dup2(savedStdin, 0), 0);
    close(savedStdin);
}

TEST_F(EFileTest, MappingOffMeansDescriptorReads) {
    std::string content = bytes(1000);
    std::string p = file("n", content);
    for (int variant = 0; variant < 3; ++variant) {
        // Three ways to prevent mapping: the third Open argument, the fourth one, and a view limit
        // of 0.
        EFile::SetMaxFileViewSize(variant == 2 ? 0 : 1048576);
        EFile f(U(p));
        ASSERT_TRUE(f.Open(1, 0, variant == 0, variant == 1, 0));
        EXPECT_FALSE(f.IsMemoryMapped());
        ASSERT_TRUE(f.Seek(500, EFile::begin));
        char buf[10];
        EXPECT_EQ(f.Read(buf, 10), 10u);
        EXPECT_EQ(std::string(buf, 10), content.substr(500, 10));
        EXPECT_EQ(f.Read(buf, 10), 10u);
        EXPECT_EQ(std::string(buf, 10), content.substr(510, 10));
        // A read-only descriptor refuses writes: nothing is written.
        EXPECT_EQ(f.Write("abc", 3), 0u);
        EXPECT_EQ(f.GetLastError(), EFile::errShortWrite);
        ASSERT_TRUE(f.Seek(995, EFile::begin));
        // Only five bytes remain at 995. Unlike the mapped case, a short descriptor read returns 0
        // and not the part that was there.
        EXPECT_EQ(f.Read(buf, 10), 0u);
        EXPECT_EQ(f.GetLastError(), EFile::errShortRead);
    }
}

TEST_F(EFileTest, CreateWriteAndDeleteOnClose) {
    std::string p = dir + "/w";
    {
        EFile f(U(p));
        EXPECT_FALSE(f.Exists());
        ASSERT_TRUE(f.Create(0, 0));
        EXPECT_EQ(f.Write("hello", 5), 5u);
        EXPECT_TRUE(f.SetLength(10));
        // The final length of 11 shows that SetLength leaves the position at the new end; a write
        // at 5 would have kept the length at 10.
        EXPECT_EQ(f.Write("!", 1), 1u);
        EXPECT_EQ(f.GetLength(), 11u);
        // Both start at 1, so a value the call fails to set is noticed.
        unsigned long low = 1, high = 1;
        EXPECT_TRUE(f.GetLastWriteTime(low, high));
        struct stat st;
        ASSERT_EQ(stat(p.c_str(), &st), 0);
        EXPECT_EQ(low, static_cast<unsigned long>(st.st_mtime));
        EXPECT_EQ(high, 0u);
        // A copy starts closed and does not share the open file, so destroying it leaves f usable.
        EFile copy(f);
        EXPECT_FALSE(copy.IsOpen());
        EXPECT_EQ(copy.GetLastError(), EFile::errNotOpen);
    }
    EXPECT_EQ(fs::file_size(p), 11u);
    {
        EFile f(U(p));
        ASSERT_TRUE(f.Open(0, 0, 0, 0, 1));
        EXPECT_FALSE(f.IsMemoryMapped()); // writable files are not mapped
        f.Close();
    }
    EXPECT_FALSE(fs::exists(p));
}

TEST_F(EFileTest, ClosedFileOperations) {
    EFile f(U(dir + "/missing"));
    EXPECT_FALSE(f.Open(1, 0, 0, 0, 0));
    EXPECT_EQ(f.GetLastError(), EFile::errOpen);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 0u);
    EXPECT_EQ(f.GetLastError(), EFile::errNotOpen);
    EXPECT_EQ(f.Write("x", 1), 0u);
    EXPECT_EQ(f.GetLastError(), EFile::errNotOpen);
    EXPECT_FALSE(f.Seek(0, EFile::begin));
    EXPECT_EQ(f.GetLastError(), EFile::errNotOpen);
    // The largest unsigned long marks failure, since 0 is a valid length.
    EXPECT_EQ(f.GetLength(), static_cast<unsigned long>(-1));
    unsigned long low = 5, high = 5;
    EXPECT_FALSE(f.GetLastWriteTime(low, high));
    EXPECT_EQ(low, 0u);
    EXPECT_FALSE(f.Copy(U("x"), 0));
    EXPECT_FALSE(EFile(U(dir + "/no/such/dir/x")).Create(0, 0));
    // The same failure again on a named object, because the temporary above is gone before its
    // error code can be read.
    EFile g(U(dir + "/no/such/dir/x"));
    EXPECT_FALSE(g.Create(0, 0));
    EXPECT_EQ(g.GetLastError(), EFile::errCreate);
    EXPECT_TRUE(f.Delete()); // a missing file counts as deleted
}

} // namespace
