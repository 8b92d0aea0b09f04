/*
 * Checks the process-wide pool that lets several readers share one open file while each keeps its
 * own position. The tests open readers by path, read through the static calls or readAt, and hand
 * them back with close. They cover matching of paths, detection of changes, offsets past 32 bits,
 * use from several threads and the read-ahead window. The pool is shared by all tests here, so
 * each must close what it opens, which the fixture verifies through sharedFileCount().
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "CShpFilePool.h"
#include "CShpFileReader.h"
#include "shptesthelp.h"

using shptest::TempDir;

namespace {

// Takes just the characters of the string, without a terminating zero, so the file length equals
// the text length.
std::vector<unsigned char> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

} // namespace

struct PoolFixture : ::testing::Test {
    TempDir dir;
    // Runs after each test, also when a fatal assertion cut it short. A reader left open shows
    // here and not as a puzzling count in the next test.
    void TearDown() override { EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 0); }
};

TEST_F(PoolFixture, ReadersOfOneFileShareItAndKeepTheirOwnPositions) {
    shptest::writeFile(dir.file("a.bin"), bytes("0123456789"));
    CShpFileReader* r1 = g_ShpFilePool.open(dir.file("a.bin").c_str(), "rb", 0);
    CShpFileReader* r2 = g_ShpFilePool.open(dir.file("a.bin").c_str(), "rb", 0);
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 1);

    char buf[16] = {};
    ASSERT_EQ(CShpFileReader::read(buf, 1, 3, r1), 3);
    EXPECT_EQ(std::string(buf, 3), "012");
    ASSERT_EQ(CShpFileReader::seek(r2, 5, 0), 0);
    ASSERT_EQ(CShpFileReader::read(buf, 1, 3, r2), 3);
    EXPECT_EQ(std::string(buf, 3), "567");
    // r1 goes on at offset 3 although r2 has moved to 5 and read to 8 in between. A position kept
    // in the shared file would give other bytes.
    ASSERT_EQ(CShpFileReader::read(buf, 1, 3, r1), 3);
    EXPECT_EQ(std::string(buf, 3), "345");
    EXPECT_EQ(r1->position(), 6);
    EXPECT_EQ(r2->position(), 8);

    // Items, not bytes: only whole items count.
    ASSERT_EQ(CShpFileReader::seek(r1, 8, 2), 0);
    // Origin 2 counts back from the end: 10 - 8 = 2.
    EXPECT_EQ(r1->position(), 2);
    // Eight bytes are left, which hold two items of 4, so the third item asked for is not counted.
    EXPECT_EQ(CShpFileReader::read(buf, 4, 3, r1), 2);
    EXPECT_EQ(CShpFileReader::getLength(r1), 10);

    EXPECT_EQ(g_ShpFilePool.close(r1), 0);
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 1);
    EXPECT_EQ(g_ShpFilePool.close(r2), 0);
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 0);
}

TEST_F(PoolFixture, FilesAreMatchedByTheirRealPathNotByCase) {
    shptest::writeFile(dir.file("roads.shp"), bytes("lower"));
    shptest::writeFile(dir.file("ROADS.shp"), bytes("UPPER"));
    CShpFileReader* lower = g_ShpFilePool.open(dir.file("roads.shp").c_str(), "r", 0);
    CShpFileReader* upper = g_ShpFilePool.open(dir.file("ROADS.shp").c_str(), "r", 0);
    ASSERT_TRUE(lower && upper);
    // Names that differ only in case are two files here, which takes a case-sensitive file system.
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 2);
    char buf[5];
    ASSERT_EQ(CShpFileReader::read(buf, 5, 1, lower), 1);
    EXPECT_EQ(std::string(buf, 5), "lower");
    ASSERT_EQ(CShpFileReader::read(buf, 5, 1, upper), 1);
    EXPECT_EQ(std::string(buf, 5), "UPPER");

    // The same file reached through a link and through dots is shared.
    ASSERT_EQ(::symlink(dir.file("roads.shp").c_str(), dir.file("link.shp").c_str()), 0);
    CShpFileReader* viaLink = g_ShpFilePool.open(dir.file("link.shp").c_str(), "r", 0);
    CShpFileReader* viaDots = g_ShpFilePool.open((dir.path() + "/./roads.shp").c_str(), "r", 0);
    ASSERT_TRUE(viaLink && viaDots);
    // Four readers are open on two files: the link and the dotted path both resolve to roads.shp
    // and add no entry.
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 2);
    for (CShpFileReader* r : {lower, upper, viaLink, viaDots})
        g_ShpFilePool.close(r);
}

TEST_F(PoolFixture, MissingFilesAndNullReaders) {
    EXPECT_EQ(g_ShpFilePool.open(dir.file("none.shp").c_str(), "r", 0), nullptr);
    EXPECT_EQ(g_ShpFilePool.open("", "r", 0), nullptr);
    // POSIX systems let a directory be opened for reading, so a successful open alone does not
    // prove that there is a file to read.
    EXPECT_EQ(g_ShpFilePool.open(dir.path().c_str(), "r", 0), nullptr); // a directory
    char buf[4];
    EXPECT_EQ(CShpFileReader::read(buf, 1, 4, nullptr), 0);
    EXPECT_EQ(CShpFileReader::seek(nullptr, 0, 0), -1);
    EXPECT_EQ(CShpFileReader::getLength(nullptr), -1);
    EXPECT_EQ(g_ShpFilePool.close(nullptr), -1);
    EXPECT_EQ(CShpFileReader::getError(nullptr), 0);
}

TEST_F(PoolFixture, ACheckingReaderSeesChangesAndReplacements) {
    shptest::writeFile(dir.file("c.bin"), bytes("abcdefgh"));
    // The last argument asks for change checks. It belongs to the reader and not to the shared
    // file, as the second reader of the same file shows.
    CShpFileReader* checking = g_ShpFilePool.open(dir.file("c.bin").c_str(), "r", 1);
    CShpFileReader* plain = g_ShpFilePool.open(dir.file("c.bin").c_str(), "r", 0);
    ASSERT_TRUE(checking && plain);
    char buf[2];
    ASSERT_EQ(CShpFileReader::read(buf, 1, 2, checking), 2);

    // Touch the file: a new change time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("c.bin").c_str(), times, 0), 0);
    EXPECT_EQ(CShpFileReader::read(buf, 1, 2, checking), 0);
    EXPECT_EQ(CShpFileReader::getError(checking), -2);
    // The reader that does not check goes on from its own position and reports no error.
    EXPECT_EQ(CShpFileReader::read(buf, 1, 2, plain), 2);
    EXPECT_EQ(CShpFileReader::getError(plain), 0);
    g_ShpFilePool.close(checking);
    g_ShpFilePool.close(plain);

    // A file replaced under its name (new file, renamed over) is a change
    // too, and a later open gets the new file, not the old shared one.
    CShpFileReader* before = g_ShpFilePool.open(dir.file("c.bin").c_str(), "r", 1);
    ASSERT_TRUE(before);
    shptest::writeFile(dir.file("new.bin"), bytes("ZZZZZZZZ"));
    ASSERT_EQ(::rename(dir.file("new.bin").c_str(), dir.file("c.bin").c_str()), 0);
    EXPECT_EQ(CShpFileReader::read(buf, 1, 2, before), 0);
    EXPECT_EQ(CShpFileReader::getError(before), -2);
    // before is still open on the old file under this very path. Matching by path alone would hand
    // out the old contents again.
    CShpFileReader* after = g_ShpFilePool.open(dir.file("c.bin").c_str(), "r", 1);
    ASSERT_TRUE(after);
    ASSERT_EQ(CShpFileReader::read(buf, 1, 2, after), 2);
    EXPECT_EQ(std::string(buf, 2), "ZZ");
    g_ShpFilePool.close(before);
    g_ShpFilePool.close(after);
}

TEST_F(PoolFixture, ClosingTheLastReaderClosesTheFile) {
    shptest::writeFile(dir.file("d.bin"), bytes("first"));
    CShpFileReader* r = g_ShpFilePool.open(dir.file("d.bin").c_str(), "r", 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(CShpFileReader::getLength(r), 5);
    g_ShpFilePool.close(r);
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 0);
    shptest::writeFile(dir.file("d.bin"), bytes("second file"));
    r = g_ShpFilePool.open(dir.file("d.bin").c_str(), "r", 0);
    ASSERT_TRUE(r);
    // The new length, 11 and not 5, shows that nothing of the closed file was kept for the path.
    EXPECT_EQ(CShpFileReader::getLength(r), 11);
    g_ShpFilePool.close(r);
}

TEST_F(PoolFixture, OffsetsBeyondFourGigabytes) {
    // A sparse file of 5 GiB with a marker past the 32-bit range.
    std::string path = dir.file("big.bin");
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 4294968296. Cut to 32 bits this would be 1000, which lies in the empty part of the file and
    // reads as zeros, so a truncated offset cannot find the marker.
    const int64_t at = (int64_t(1) << 32) + 1000;
    if (::ftruncate(fd, int64_t(5) << 30) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no sparse files here";
    }
    ASSERT_EQ(::pwrite(fd, "MARK", 4, at), 4);
    ::close(fd);

    CShpFileReader* r = g_ShpFilePool.open(path.c_str(), "r", 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(CShpFileReader::getLength(r), int64_t(5) << 30);
    ASSERT_EQ(CShpFileReader::seek(r, at, 0), 0);
    char buf[4];
    ASSERT_EQ(CShpFileReader::read(buf, 4, 1, r), 1);
    EXPECT_EQ(std::string(buf, 4), "MARK");
    EXPECT_EQ(r->position(), at + 4);
    ASSERT_TRUE(r->readAt(at, buf, 4));
    g_ShpFilePool.close(r);
}

TEST_F(PoolFixture, ReadersOnSeveralThreads) {
    std::vector<unsigned char> data(4096);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    shptest::writeFile(dir.file("t.bin"), data);
    std::vector<std::thread> threads;
    // Threads only count failures and the main thread asserts once they have joined. A fatal
    // assertion inside a thread would leave just its lambda.
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 50; ++k) {
                CShpFileReader* r = g_ShpFilePool.open(dir.file("t.bin").c_str(), "r", 0);
                if (!r) {
                    ++bad;
                    continue;
                }
                unsigned char b[64];
                // At most 3999, so 64 bytes always fit into the 4096. For t = 1 and k = 2 the
                // offset is 123, and b[10] must be 133 * 7 = 931, which is 163 as a byte.
                int64_t at = (t * 97 + k * 13) % 4000;
                if (!r->readAt(at, b, 64) || b[10] != static_cast<unsigned char>((at + 10) * 7))
                    ++bad;
                g_ShpFilePool.close(r);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
}

// Small reads come through a window read ahead: in order, backwards and
// scattered, every read gives exactly the file's bytes, and reads past the
// end fail.
TEST_F(PoolFixture, ReadsThroughTheWindowGiveTheFilesBytes) {
    std::vector<unsigned char> content(300 * 1024);
    // A fixed start gives the same scrambled bytes on each run. Without a simple pattern, data
    // from a wrong offset is very unlikely to match.
    uint32_t v = 12345;
    for (unsigned char& c : content) {
        v = v * 1103515245u + 12345u;
        c = static_cast<unsigned char>(v >> 24);
    }
    shptest::writeFile(dir.file("w.bin"), content);
    CShpFileReader* r = g_ShpFilePool.open(dir.file("w.bin").c_str(), "r", 0);
    ASSERT_NE(r, nullptr);
    auto check = [&](int64_t offset, int64_t length) {
        // One byte more than asked for, preset to 0xEE, reveals a read that writes past its
        // length.
        std::vector<unsigned char> got(size_t(length) + 1, 0xEE);
        ASSERT_TRUE(r->readAt(offset, got.data(), length)) << offset << "+" << length;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + length, content.begin() + offset))
            << offset << "+" << length;
        EXPECT_EQ(got[size_t(length)], 0xEE);
    };
    // Steps of 997 with reads of 1000 overlap by three bytes, so reads start at shifting offsets
    // and some straddle the edges of a window.
    for (int64_t at = 0; at + 1000 <= int64_t(content.size()); at += 997)
        check(at, 1000);
    for (int64_t at = int64_t(content.size()) - 700; at >= 0; at -= 5003)
        check(at, 700);
    uint32_t seed = 7;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Lengths run from 1 to 40000. The offset is then taken below size minus length, so each
        // read ends inside the file.
        const int64_t length = 1 + int64_t(seed % 40000);
        seed = seed * 1103515245u + 12345u;
        const int64_t at = int64_t(seed % (content.size() - size_t(length)));
        check(at, length);
    }
    check(int64_t(content.size()) - 10, 10);
    unsigned char past[20];
    // Ten of the 20 bytes exist, yet the call fails as a whole: unlike read, readAt does not
    // report a partial result.
    EXPECT_FALSE(r->readAt(int64_t(content.size()) - 10, past, 20));
    EXPECT_FALSE(r->readAt(int64_t(content.size()) + 5, past, 1));
    g_ShpFilePool.close(r);
}
