/*
 * Checks how a shapefile gets its spatial access: from the .sbn/.sbx pair beside it, from a pair
 * built in a separate index directory, or from a shared in-memory R-tree. The Blockgroups fixture
 * copies a 663-record shapefile with its pair and gives all four files one modification time;
 * tests then change times, header bytes or directory permissions and look at what openSpatialIndex
 * returns. A result of 1 means the index is ready to search, and 0 means no pair was usable and
 * the caller has to turn to the R-tree.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "CShpIdList.h"
#include "CShpRTree.h"
#include "CShpRTreeManager.h"
#include "CShpShapeReader.h"
#include "CShpSpatialIndex.h"
#include "shpspatialaccess.h"
#include "shptesthelp.h"

using shptest::TempDir;

namespace {

// Returns the entry names, including "." and "..", or an empty set if the directory cannot be
// opened. Comparing two results shows files that were added or removed, but not changed contents.
std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

// Sets the modification time only; UTIME_OMIT leaves the access time alone. A failed assertion
// returns from this helper, not from the test that called it.
void setTime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

struct Blockgroups : ::testing::Test {
    TempDir data, indexes;
    std::string shp;
    void SetUp() override {
        std::string src = shptest::sharedData("pyshp-tests/blockgroups.shp");
        ASSERT_FALSE(src.empty());
        // Drops the four characters of ".shp" to get the base path shared by the other files.
        src.resize(src.size() - 4);
        for (const char* ext : {".shp", ".shx", ".sbn", ".sbx"})
            shptest::copyFile(src + ext, data.file(std::string("bg") + ext));
        shp = data.file("bg.shp");
        // Copying leaves each file with its own time, so equal times are set afterwards to keep
        // the pair from counting as older than the .shp.
        for (const char* ext : {".shp", ".shx", ".sbn", ".sbx"})
            setTime(data.file(std::string("bg") + ext), 1700000000);
    }
    // Without write permission on the directory, entries can be neither created nor deleted in it.
    // Root is not bound by this, which is why the tests also compare listings.
    void readOnly() { ASSERT_EQ(::chmod(data.path().c_str(), 0555), 0); }
    int open(CShpShapeReader& r) { return r.open(shp.c_str(), data.file("bg.shx").c_str(), 0); }
};

TEST_F(Blockgroups, AFreshForeignPairInAReadOnlyDirectoryIsUsed) {
    readOnly();
    const auto before = listing(data.path());
    CShpShapeReader r;
    ASSERT_EQ(open(r), 0);
    CShpSpatialIndex index;
    EXPECT_EQ(openSpatialIndex(r, shp, "", 0, index), 1);
    EXPECT_EQ(index.getShapeCount(), 663);
    EXPECT_EQ(listing(data.path()), before);
}

TEST_F(Blockgroups, AStaleForeignPairIsIgnoredNeverDeleted) {
    setTime(shp, 1800000000); // the .shp rewritten after its index
    readOnly();
    const auto before = listing(data.path());
    CShpShapeReader r;
    ASSERT_EQ(open(r), 0);
    {
        CShpSpatialIndex index;
        EXPECT_EQ(openSpatialIndex(r, shp, "", 0, index), 0); // the R-tree then
    }
    {
        // With an index directory the library builds its own pair there.
        CShpSpatialIndex index;
        EXPECT_EQ(openSpatialIndex(r, shp, indexes.path(), 0, index), 1);
        EXPECT_EQ(index.getShapeCount(), 663);
        CShpIdList all;
        // The box encloses the whole data set, so the search has to return every record.
        EXPECT_EQ(index.search(ERectangle(-200, -100, 200, 100), &all), 663);
    }
    EXPECT_EQ(listing(data.path()), before);
    const std::string own = ownSpatialIndexPath(indexes.path(), shp);
    EXPECT_EQ(::access(own.c_str(), R_OK), 0);

    // Our own pair, once older than the .shp, is rebuilt.
    setTime(own, 1600000000);
    CShpSpatialIndex again;
    EXPECT_EQ(openSpatialIndex(r, shp, indexes.path(), 0, again), 1);
    struct stat st;
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, 1600000000);
}

TEST_F(Blockgroups, AForeignPairWithABadHeaderIsIgnoredNeverDeleted) {
    auto sbn = shptest::readFile(data.file("bg.sbn"));
    shptest::putBE32(sbn, 4, -300); // a version this library does not read
    shptest::writeFile(data.file("bg.sbn"), sbn);
    // Rewriting the file changed its time. Putting it back leaves the header as the only reason
    // for refusal.
    setTime(data.file("bg.sbn"), 1700000000);
    CShpShapeReader r;
    ASSERT_EQ(open(r), 0);
    CShpSpatialIndex index;
    EXPECT_EQ(openSpatialIndex(r, shp, "", 0, index), 0);
    EXPECT_EQ(shptest::readFile(data.file("bg.sbn")), sbn);
    EXPECT_EQ(openSpatialIndex(r, shp, indexes.path(), 0, index), 1);
    EXPECT_EQ(shptest::readFile(data.file("bg.sbn")), sbn);
}

TEST_F(Blockgroups, OneRTreePerShapefileSharedByItsReaders) {
    CShpShapeReader r1, r2;
    ASSERT_EQ(open(r1), 0);
    ASSERT_EQ(open(r2), 0);
    // The manager is global, so the test measures the change in its count and does not assume it
    // starts at zero.
    const int treesBefore = RTreeManager.getCount();
    int e1 = 0, e2 = 0;
    CShpRTree* t1 = acquireRTree(r1, shp, e1);
    // Reached through another spelling of the same file.
    CShpRTree* t2 = acquireRTree(r2, data.path() + "/./bg.shp", e2);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(RTreeManager.getCount(), treesBefore + 1);
    // The caller owns the list returned by this search and must delete it.
    CShpIdList* all = t1->search(ERectangle(-200, -100, 200, 100));
    EXPECT_EQ(all->getCount(), 663);
    delete all;
    // The first release leaves the tree in place for the other holder; the second one removes it
    // from the manager.
    releaseRTree(t1);
    EXPECT_EQ(RTreeManager.getCount(), treesBefore + 1);
    releaseRTree(t2);
    EXPECT_EQ(RTreeManager.getCount(), treesBefore);
}

TEST(shpspatialaccess, OwnPairNamesDifferByDirectory) {
    std::string a = ownSpatialIndexPath("/idx", "/data/a/roads.shp");
    std::string b = ownSpatialIndexPath("/idx/", "/data/b/roads.shp");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("/idx/roads_", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".sbn");
}

// A pair whose header extent does not cover the shapefile's (one flipped
// bit in a foreign pair) would put records in the wrong bins: it is ignored
// like any other damaged pair, never deleted.
TEST_F(Blockgroups, AForeignPairWhoseExtentMissesTheShapefileIsIgnored) {
    CShpShapeReader r;
    ASSERT_EQ(open(r), 0);
    // Declared outside the block because the last check compares the patched extent with this
    // original value.
    double maxX = 0;
    {
        CShpSpatialIndex index;
        ASSERT_EQ(openSpatialIndex(r, shp, "", 0, index), 1);
        maxX = index.getExtent().maxX;
        const double minX = index.getExtent().minX;
        // The header's maxX, found by its big-endian bytes and moved in.
        auto sbn = shptest::readFile(data.file("bg.sbn"));
        unsigned char want[8], repl[8];
        uint64_t bits, newBits;
        // Pulls the right edge in by a fifth of the width: an extent from 0 to 10 would end at 8,
        // leaving part of the shapefile outside.
        const double moved = minX + (maxX - minX) * 0.8;
        std::memcpy(&bits, &maxX, 8);
        std::memcpy(&newBits, &moved, 8);
        // Writes the highest byte first: i = 0 shifts by 56 and i = 7 by 0.
        for (int i = 0; i < 8; ++i) {
            want[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
            repl[i] = static_cast<unsigned char>(newBits >> (56 - 8 * i));
        }
        bool patched = false;
        // Looks only inside the first 100 bytes, the header, and stops at the first match, so
        // record data is never patched.
        for (size_t at = 0; at + 8 <= 100 && !patched; ++at)
            if (std::memcmp(&sbn[at], want, 8) == 0) {
                std::memcpy(&sbn[at], repl, 8);
                patched = true;
            }
        ASSERT_TRUE(patched);
        index.close();
        shptest::writeFile(data.file("bg.sbn"), sbn);
        setTime(data.file("bg.sbn"), 1700000000);
    }
    CShpSpatialIndex index;
    EXPECT_EQ(openSpatialIndex(r, shp, "", 0, index), 0); // the R-tree then
    EXPECT_EQ(::access(data.file("bg.sbn").c_str(), F_OK), 0);
    // The pair itself still reads: only its extent is wrong.
    EXPECT_EQ(index.open(data.file("bg.sbn"), 1, 0, 663), 0);
    EXPECT_LT(index.getExtent().maxX, maxX);
}
