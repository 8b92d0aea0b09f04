/*
 * Builds spatial indexes with CShpSpatialIndexBuilder, reads them back with CShpSpatialIndex and
 * compares the answers with a plain scan over all boxes. CShpRecordFile, the pair of record files
 * underneath, is also tested directly for its layout and file names. Most data flows from a Layer
 * of boxes through buildIndex to an .sbn file and its .sbx companion, then through open and search
 * into a CShpIdList. Other tests patch bytes of a built pair and expect an error at open or at
 * search. The byte offsets in those patches rely on a 100-byte file header and 8-byte record
 * headers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "CShpFilePool.h"
#include "CShpIdList.h"
#include "CShpNode.h"
#include "CShpRecordFile.h"
#include "CShpShapeReader.h"
#include "CShpSpatialIndex.h"
#include "CShpSpatialIndexBuilder.h"
#include "shpindexfiles.h"
#include "shptesthelp.h"

using shptest::TempDir;

namespace {

// Sorts the caller's list in place. The callers need the order: one runs a binary search on the
// result and another takes its last element as the highest record number.
std::vector<int> ids(CShpIdList& list) {
    list.sort();
    std::vector<int> v;
    for (int i = 0; i < list.getCount(); ++i)
        v.push_back(list.get(i));
    return v;
}

// Both vectors run in step, and position i stands for record i + 1.
struct Layer {
    std::vector<ERectangle> boxes; // per record (an empty box for no shape)
    std::vector<bool> hasShape;
    ERectangle extent;
};

Layer loadLayer(const std::string& shp) {
    Layer l;
    CShpShapeReader r;
    // Turns "x.shp" into "x.shx" by replacing the last letter.
    std::string shx = shp.substr(0, shp.size() - 1) + "x";
    EXPECT_EQ(r.open(shp.c_str(), shx.c_str(), 0), 0);
    CShpBoundingBoxImpl* b = r.shpHeader().boundingBox;
    l.extent = ERectangle(b->getMinX(), b->getMinY(), b->getMaxX(), b->getMaxY());
    for (int n = 1; n <= r.getShapeCount(); ++n) {
        ERectangle e;
        bool has = r.readEnvelope(n, e) == CShpShapeReader::REC_SHAPE;
        // Records without a shape are pushed as well; skipping them would shift each later box to
        // the wrong record number.
        l.boxes.push_back(e);
        l.hasShape.push_back(has);
    }
    return l;
}

// The index answers at byte resolution: it must find every record whose box
// meets the query, and nothing farther than two cells from it (both boxes
// are widened to whole cells).
void checkAgainstBruteForce(CShpSpatialIndex& index, const Layer& l, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const ERectangle& e = l.extent;
    // A cell is 1/255 of the extent, as boxes are stored in one byte per side. The factor is a
    // little over 2 to leave room for rounding: an extent 100 wide allows about 0.79.
    double cellX = (e.maxX - e.minX) / 255.0 * 2.01, cellY = (e.maxY - e.minY) / 255.0 * 2.01;
    for (int k = 0; k < 1000; ++k) {
        // The corner falls between a tenth of the extent before its start and a tenth past its
        // end, so some queries lie partly or wholly outside. Multiplying two random numbers for
        // the size favours small queries, up to 30% of each side.
        double x = e.minX + (u(rng) * 1.2 - 0.1) * (e.maxX - e.minX);
        double y = e.minY + (u(rng) * 1.2 - 0.1) * (e.maxY - e.minY);
        double w = u(rng) * u(rng) * (e.maxX - e.minX) * 0.3,
               h = u(rng) * u(rng) * (e.maxY - e.minY) * 0.3;
        ERectangle q(x, y, x + w, y + h);
        ERectangle wide(q.minX - cellX, q.minY - cellY, q.maxX + cellX, q.maxY + cellY);
        CShpIdList list;
        int added = index.search(q, &list);
        ASSERT_GE(added, 0);
        std::vector<int> found = ids(list);
        for (size_t i = 0; i < l.boxes.size(); ++i) {
            if (!l.hasShape[i])
                continue;
            bool in = std::binary_search(found.begin(), found.end(), int(i) + 1);
            // The two directions are held to different standards. A record whose box meets the
            // query must be in the result, while an extra one is accepted if its box meets the
            // query widened by the tolerance.
            if (shpIntersects(l.boxes[i], q)) {
                ASSERT_TRUE(in) << "query " << k << " misses record " << i + 1;
            } else if (in) {
                ASSERT_TRUE(shpIntersects(l.boxes[i], wide))
                    << "query " << k << " record " << i + 1;
            }
        }
    }
}

// The builder gets the full record count, but records without a shape add no entry. Here write
// reports success with 1, unlike the open calls, which return 0.
std::string buildIndex(const Layer& l, const std::string& path) {
    CShpSpatialIndexBuilder builder(int(l.boxes.size()), l.extent);
    for (size_t i = 0; i < l.boxes.size(); ++i)
        if (l.hasShape[i]) {
            EXPECT_TRUE(builder.addShape(int(i) + 1, l.boxes[i]));
        }
    EXPECT_EQ(builder.write(path), 1);
    return path;
}

} // namespace

TEST(CShpSpatialIndexBuilder, LevelsFollowTheShapeCount) {
    // The cases fit eight shapes per bin: 2 levels have 3 bins and take 24 shapes, 3 levels have 7
    // and take 56, 7 levels have 127 and take 1016. Two levels is the least, even for no shapes. A
    // hundred million would need 24 levels by that rule, so the answer of 19 shows an upper limit.
    const std::pair<int, int> cases[] = {{0, 2},    {24, 2},   {25, 3},   {56, 3},        {57, 4},
                                         {1000, 7}, {1016, 7}, {1017, 8}, {100000000, 19}};
    for (auto [n, levels] : cases)
        EXPECT_EQ(CShpSpatialIndexBuilder::levelsFor(n), levels) << n;
}

TEST(CShpSpatialIndexBuilder, BinsSplitXThenY) {
    // The middle is at 128 on both axes. A box goes down while it lies wholly in one half and
    // stays in the bin whose dividing line it crosses, so the boxes from y 120 to 140 stop at the
    // second level.
    CShpSpatialIndexBuilder b(1000, ERectangle(0, 0, 256, 256));
    ASSERT_EQ(b.levels(), 7);
    // Straddles the x middle: stays in the root.
    EXPECT_EQ(b.binOf(ERectangle(120, 10, 140, 20)), 1);
    // Right half (high x) is bin 2, left half bin 3; then y splits.
    EXPECT_EQ(b.binOf(ERectangle(200, 120, 210, 140)), 2);
    EXPECT_EQ(b.binOf(ERectangle(10, 120, 20, 140)), 3);
    CShpSpatialIndexBuilder three(25, ERectangle(0, 0, 256, 256));
    ASSERT_EQ(three.levels(), 3);
    // Bin b has children 2b for the high half and 2b + 1 for the low half. High x and high y go 1,
    // 2, 4; high x and low y go 1, 2, 5; low x and low y go 1, 3, 7. With three levels the descent
    // ends there, however small the box.
    EXPECT_EQ(three.binOf(ERectangle(200, 200, 210, 210)), 4);
    EXPECT_EQ(three.binOf(ERectangle(200, 10, 210, 20)), 5);
    EXPECT_EQ(three.binOf(ERectangle(10, 10, 20, 20)), 7);

    // An extent of zero width scales x by 255.
    CShpSpatialIndexBuilder flat(10, ERectangle(5, 0, 5, 100));
    // The order is min x, min y, max x, max y. Minimums round down and maximums go up by one, so
    // the stored box covers the real one: y 50 to 60 of 100 gives 127.5 and 153, stored as 127 and
    // 154.
    unsigned char bytes[4];
    flat.scale(ERectangle(5, 50, 5.5, 60), bytes);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[2], 128); // 0.5 x 255 = 127.5 -> 127 + 1
    EXPECT_EQ(bytes[1], 127);
    EXPECT_EQ(bytes[3], 154);
}

TEST(CShpSpatialIndexBuilder, ABinOf250EntriesTakesThreeRecords) {
    TempDir dir;
    // 250 boxes straddling the middle: all in bin 1.
    CShpSpatialIndexBuilder b(250, ERectangle(0, 0, 100, 100));
    // Each box spans x 40 to 60 across the middle at 50, so it stays in the root whatever its y.
    for (int i = 1; i <= 250; ++i)
        ASSERT_TRUE(b.addShape(i, ERectangle(40, i * 0.3, 60, i * 0.3 + 1)));
    EXPECT_EQ(b.binCount(1), 250);
    ASSERT_EQ(b.write(dir.file("b.sbn")), 1);

    CShpRecordFile file;
    ASSERT_EQ(file.openRead(dir.file("b.sbn"), 0, 1, 0), 0);
    EXPECT_EQ(file.fileCode(), 9994);
    EXPECT_EQ(file.version(), -400);
    ASSERT_EQ(file.getRecordCount(), 4);
    // The table ends with the last bin in use. 250 shapes give 6 levels and up to 63 bins, but
    // only bin 1 has entries, so a single 8-byte row is written. The 250 entries of 8 bytes then
    // fill records of at most 100 entries.
    EXPECT_EQ(file.getRecordSize(0), 8); // one bin
    EXPECT_EQ(file.getRecordSize(1), 800);
    EXPECT_EQ(file.getRecordSize(2), 800);
    EXPECT_EQ(file.getRecordSize(3), 400);
    std::vector<unsigned char> table;
    ASSERT_EQ(file.readRecord(0, table), 0);
    ASSERT_EQ(table.size(), 8u);
    // Bin rows count records from 1, with the table itself as record 1, while readRecord counts
    // from 0. So record 2 of the row is the one read with number 1 below.
    EXPECT_EQ(table[3], 2); // first record number 2
    EXPECT_EQ(table[6], 0); // 250 = 0x00fa
    EXPECT_EQ(table[7], 0xfa);
    // Newest first.
    std::vector<unsigned char> first;
    ASSERT_EQ(file.readRecord(1, first), 0);
    // An entry is four box bytes followed by a big-endian record number, so byte 7 is the low byte
    // of the first entry's number, here the last shape added.
    EXPECT_EQ(first[7], 250);
    file.close();
    // No temporary file is left behind.
    EXPECT_NE(
        ::access((dir.file("b.sbn") + "." + std::to_string(::getpid()) + ".tmp").c_str(), F_OK), 0);
    EXPECT_TRUE(spatialIndexExists(dir.file("b.sbn"), nullptr));
    removeSpatialIndex(dir.file("b.sbn"));
    EXPECT_FALSE(spatialIndexExists(dir.file("b.sbn"), nullptr));
}

TEST(CShpSpatialIndexBuilder, AnUnwritableDirectoryLeavesNothing) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("ro").c_str(), 0555), 0);
    CShpSpatialIndexBuilder b(1, ERectangle(0, 0, 1, 1));
    b.addShape(1, ERectangle(0, 0, 1, 1));
    // A user such as root can write despite mode 0555, and the build would then succeed, so the
    // test asks the system first and skips.
    if (::access(dir.file("ro").c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore permissions";
    EXPECT_EQ(b.write(dir.file("ro/x.sbn")), 0);
}

TEST(CShpRecordFile, IndexFileNames) {
    // The index file normally has its extension's last letter changed to x. An .adf file changes
    // the last letter of its stem instead, unless the stem is a single letter, as in the third
    // case.
    EXPECT_EQ(CShpRecordFile::indexPath("/d/roads.sbn"), "/d/roads.sbx");
    EXPECT_EQ(CShpRecordFile::indexPath("/d/w001001.adf"), "/d/w00100x.adf");
    EXPECT_EQ(CShpRecordFile::indexPath("a.adf"), "a.adx");
}

TEST(CShpSpatialIndex, BuiltIndexAgreesWithBruteForce) {
    std::string shp = shptest::sharedData("pyshp-tests/blockgroups.shp");
    ASSERT_FALSE(shp.empty());
    Layer l = loadLayer(shp);
    ASSERT_EQ(l.boxes.size(), 663u);
    TempDir dir;
    buildIndex(l, dir.file("bg.sbn"));
    CShpSpatialIndex index;
    ASSERT_EQ(index.open(dir.file("bg.sbn"), 1, 0, 663), 0);
    EXPECT_EQ(index.getShapeCount(), 663);
    checkAgainstBruteForce(index, l, 1);
}

TEST(CShpSpatialIndex, ForeignIndexBesideTheDataIsReadAfterItsHeaderIsChecked) {
    std::string shp = shptest::sharedData("pyshp-tests/blockgroups.shp");
    ASSERT_FALSE(shp.empty());
    Layer l = loadLayer(shp);
    std::string sbn = shp.substr(0, shp.size() - 4) + ".sbn";
    CShpSpatialIndex index;
    // A shape count that is not the shapefile's: refused.
    EXPECT_EQ(index.open(sbn, 1, 0, 664), CShpSpatialIndex::ERR_FORMAT);
    ASSERT_EQ(index.open(sbn, 1, 0, 663), 0);
    EXPECT_DOUBLE_EQ(index.getExtent().minX, l.extent.minX);
    checkAgainstBruteForce(index, l, 2);
}

TEST(CShpSpatialIndex, ARectangleHoldingTheExtentGivesEveryRecordWithoutReadingBins) {
    TempDir dir;
    Layer l;
    l.extent = ERectangle(0, 0, 10, 10);
    for (int i = 0; i < 40; ++i) {
        l.boxes.emplace_back(i * 0.25, i * 0.25, i * 0.25, i * 0.25);
        l.hasShape.push_back(true);
    }
    buildIndex(l, dir.file("p.sbn"));
    // Spoil every bin record: the whole-extent search must not need them.
    auto bytes = shptest::readFile(dir.file("p.sbn"));
    auto table = bytes.size();
    CShpIdList list;
    {
        // The reader sits in its own block so that it is closed before the file is rewritten.
        CShpRecordFile f;
        ASSERT_EQ(f.openRead(dir.file("p.sbn"), 0, 1, 0), 0);
        // The end of the bin table: 100 bytes of file header, 8 of record header, then the table's
        // content. Everything before it stays intact, as does the .sbx file, which lets the open
        // below succeed.
        table = size_t(108 + f.getRecordSize(0));
    }
    for (size_t i = table; i < bytes.size(); ++i)
        bytes[i] = 0xff;
    shptest::writeFile(dir.file("p.sbn"), bytes);
    CShpSpatialIndex index;
    ASSERT_EQ(index.open(dir.file("p.sbn"), 1, 0, 40), 0);
    EXPECT_EQ(index.search(ERectangle(-1, -1, 11, 11), &list), 40);
    EXPECT_EQ(ids(list).back(), 40);
    CShpIdList none;
    // A query apart from the extent also has to be answered without the bins: the result is 0, not
    // an error.
    EXPECT_EQ(index.search(ERectangle(20, 20, 30, 30), &none), 0);
    // A search that needs the spoiled bins gives an error, not garbage.
    CShpIdList some;
    EXPECT_LT(index.search(ERectangle(1, 1, 2, 2), &some), 0);
}

TEST(CShpSpatialIndex, HostileIndexFilesAreRefused) {
    TempDir dir;
    Layer l;
    l.extent = ERectangle(0, 0, 100, 100);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 95);
    for (int i = 0; i < 300; ++i) {
        double x = u(rng), y = u(rng);
        l.boxes.emplace_back(x, y, x + 5, y + 5);
        l.hasShape.push_back(true);
    }
    buildIndex(l, dir.file("g.sbn"));
    const auto sbn0 = shptest::readFile(dir.file("g.sbn"));
    const auto sbx0 = shptest::readFile(dir.file("g.sbx"));
    using Bytes = std::vector<unsigned char>;
    // Damage that shows in the headers, the file lengths or the table's index entry must fail the
    // open. Damage in the bin rows, entry records or later index entries lets the open succeed and
    // has to be caught by search.
    struct Case {
        const char* what;
        std::function<void(Bytes&, Bytes&)> edit;
        bool openFails;
    } cases[] = {
        {"unknown file code", [](Bytes& m, Bytes&) { shptest::putBE32(m, 0, 1234); }, true},
        {"unknown version", [](Bytes& m, Bytes&) { shptest::putBE32(m, 4, -300); }, true},
        {"not indexed", [](Bytes& m, Bytes&) { shptest::putBE32(m, 0, 9992); }, true},
        {"shape count not the shapefile's", [](Bytes& m, Bytes&) { shptest::putBE32(m, 28, 301); },
         true},
        {"negative shape count", [](Bytes& m, Bytes&) { shptest::putBE32(m, 28, -1); }, true},
        {"main file truncated", [](Bytes& m, Bytes&) { m.resize(m.size() - 16); }, true},
        {"index file truncated", [](Bytes&, Bytes& x) { x.resize(x.size() - 8); }, true},
        {"header of a few bytes", [](Bytes& m, Bytes&) { m.resize(12); }, true},
        {"bin table length past the end",
         [](Bytes&, Bytes& x) { shptest::putBE32(x, 104, 0x7ffffff0); }, true},
        {"bin pointing past the records",
         [](Bytes& m, Bytes&) {
             shptest::putBE32(m, 108, 0x7ffffff0);
             shptest::putBE32(m, 112, 5);
         },
         false},
        {"bin claiming huge counts",
         [](Bytes& m, Bytes&) {
             for (int b = 0; b < 4; ++b)
                 shptest::putBE32(m, 112 + 8 * size_t(b), 0x7fffffff);
         },
         false},
        {"record offsets past the end",
         [](Bytes&, Bytes& x) {
             // Starts at entry 1 because entry 0 locates the bin table, which open needs.
             for (size_t a = 1; 100 + 8 * a < x.size(); ++a)
                 shptest::putBE32(x, 100 + 8 * a, 0x7ffffff0);
         },
         false},
        {"record numbers out of range",
         [](Bytes& m, Bytes&) {
             // Begins at byte 1132, past the table: 300 shapes give 6 levels and at most 63 bins,
             // so it ends by byte 612. Entries and record headers are both 8 bytes long, so i + 4
             // lands on an entry's record number, or on the length of a record header in between.
             for (size_t i = 108 + 8 * 127 + 8; i + 8 <= m.size(); i += 8)
                 shptest::putBE32(m, i + 4, 999999);
         },
         false},
    };
    for (const Case& c : cases) {
        Bytes m = sbn0, x = sbx0;
        c.edit(m, x);
        shptest::writeFile(dir.file("h.sbn"), m);
        shptest::writeFile(dir.file("h.sbx"), x);
        CShpSpatialIndex index;
        int rc = index.open(dir.file("h.sbn"), 1, 0, 300);
        if (c.openFails) {
            EXPECT_LT(rc, 0) << c.what;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.what;
        for (int k = 0; k < 20; ++k) {
            CShpIdList list;
            // The queries move up the diagonal in steps of 4, from 0 to 76, so that they reach
            // different bins, damaged and undamaged.
            double x0 = k * 4.0;
            int n = index.search(ERectangle(x0, x0, x0 + 10, x0 + 10), &list);
            // Either an error or only record numbers of the shapefile.
            if (n >= 0) {
                for (int i = 0; i < list.getCount(); ++i)
                    EXPECT_TRUE(list.get(i) >= 1 && list.get(i) <= 300) << c.what;
            }
        }
    }
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 0);
}

// Bins that claim each other's records: every bin names the first entry
// record and the count of all entries. A search reaching such a bin fails
// instead of reading the same records once per bin (a file of n bytes
// could otherwise cost n * n / 64 reads per search).
TEST(CShpSpatialIndex, BinsSharingRecordsFailTheSearch) {
    TempDir dir;
    Layer l;
    l.extent = ERectangle(0, 0, 100, 100);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 98);
    for (int i = 0; i < 400; ++i) {
        double x = u(rng), y = u(rng);
        l.boxes.emplace_back(x, y, x + 1, y + 1);
        l.hasShape.push_back(true);
    }
    buildIndex(l, dir.file("s.sbn"));
    auto sbn = shptest::readFile(dir.file("s.sbn"));
    int bins = 0;
    {
        // This first index is closed at the end of the block, before its file is overwritten. It
        // also supplies the number of rows in the table, so that the loop below patches those rows
        // and nothing after them.
        CShpSpatialIndex index;
        ASSERT_EQ(index.open(dir.file("s.sbn"), 1, 0, 400), 0);
        bins = index.getBinCount();
        // The file as built: every search succeeds.
        CShpIdList list;
        EXPECT_GT(index.search(ERectangle(10, 10, 60, 60), &list), 0);
    }
    ASSERT_GT(bins, 4);
    for (int b = 0; b < bins; ++b) {
        shptest::putBE32(sbn, 108 + 8 * size_t(b), 2);
        shptest::putBE32(sbn, 112 + 8 * size_t(b), 400);
    }
    shptest::writeFile(dir.file("s.sbn"), sbn);
    CShpSpatialIndex index;
    // Opening still succeeds, since the shape count, the file size and the header are unchanged
    // and each row on its own names an existing record and a possible count.
    ASSERT_EQ(index.open(dir.file("s.sbn"), 1, 0, 400), 0);
    CShpIdList list;
    EXPECT_EQ(index.search(ERectangle(10, 10, 60, 60), &list), CShpSpatialIndex::ERR_FORMAT);
    // The whole extent needs no bin.
    CShpIdList all;
    EXPECT_EQ(index.search(ERectangle(-1, -1, 101, 101), &all), 400);
}

namespace {

// The native layout of a record file pair written by hand from a pair of
// the portable layout: a 256-byte preamble whose first 16-bit value is 1024,
// then the same header and records with every integer in host order.
std::vector<unsigned char> toNativeLayout(const std::vector<unsigned char>& portable, bool index) {
    // Reads four bytes as a big-endian number and stores it back in the machine's own order, which
    // reverses them on a little-endian machine and changes nothing on a big-endian one.
    auto hostInt = [](std::vector<unsigned char>& b, size_t at) {
        int32_t v = int32_t(uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 |
                            uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]));
        std::memcpy(&b[at], &v, 4);
    };
    std::vector<unsigned char> out(256, 0);
    const uint16_t mark = 1024;
    std::memcpy(out.data(), &mark, 2);
    std::vector<unsigned char> body = portable;
    // The integers of the file header. The user area from byte 28 on is copied as it is, because
    // its content is plain bytes to the record file.
    for (size_t at : {0, 4, 8, 24})
        hostInt(body, at);
    if (index) {
        // Offsets are converted but not raised by 256, so in the native layout they still count
        // from the header behind the preamble.
        for (size_t at = 100; at + 8 <= body.size(); at += 8) {
            hostInt(body, at);
            hostInt(body, at + 4);
        }
    } else {
        for (size_t at = 100; at + 8 <= body.size();) {
            // The length has to be worked out before hostInt changes its bytes. It counts 16-bit
            // words, so 12 bytes of content are stored as 6. An empty record moves the position by
            // its 8-byte header alone.
            const size_t length = 2 * (size_t(body[at + 4]) << 24 | size_t(body[at + 5]) << 16 |
                                       size_t(body[at + 6]) << 8 | size_t(body[at + 7]));
            hostInt(body, at);
            hostInt(body, at + 4);
            at += 8 + length;
        }
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace

// The native layout (a 256-byte preamble, integers in host order) reads as
// the portable one; a native pair cut short is refused.
TEST(CShpRecordFile, NativeLayoutWithItsPreambleReadsLikeThePortableOne) {
    TempDir dir;
    const std::string portable = dir.file("p.sbn"), native = dir.file("n.sbn");
    // The sizes are 12, 0, 20 and 4 bytes. They are even because lengths are stored in 16-bit
    // words, and the exact size is compared below. The empty record checks that a length of 0 does
    // not upset the ones after it.
    const std::vector<std::string> contents = {"first record", "", "third, a longer one!", "4444"};
    {
        CShpRecordFile w;
        ASSERT_EQ(w.create(portable, -400, 1, 0), 1);
        // The bytes after the fifth are zero. The fifth is checked in both layouts, which shows
        // that the reader finds the user area behind the preamble too.
        unsigned char user[72] = {1, 2, 3, 4, 5};
        w.setUserArea(user, sizeof user);
        for (const std::string& c : contents)
            ASSERT_GE(w.appendRecord(c.data(), int(c.size())), 0);
        ASSERT_EQ(w.close(), 0);
    }
    shptest::writeFile(native, toNativeLayout(shptest::readFile(portable), false));
    // The index file needs the same conversion, since each file of a native pair has its own
    // preamble.
    shptest::writeFile(
        CShpRecordFile::indexPath(native),
        toNativeLayout(shptest::readFile(CShpRecordFile::indexPath(portable)), true));
    for (const std::string& path : {portable, native}) {
        SCOPED_TRACE(path);
        CShpRecordFile r;
        ASSERT_EQ(r.openRead(path, 0, 1, 0), 0);
        EXPECT_EQ(r.headerOffset(), path == native ? 256 : 0);
        EXPECT_EQ(r.fileCode(), 9994);
        EXPECT_EQ(r.version(), -400);
        EXPECT_EQ(r.userArea()[4], 5);
        ASSERT_EQ(r.getRecordCount(), int(contents.size()));
        for (size_t a = 0; a < contents.size(); ++a) {
            std::vector<unsigned char> got;
            ASSERT_EQ(r.readRecord(int(a), got), 0) << a;
            EXPECT_EQ(std::string(got.begin(), got.end()), contents[a]) << a;
            EXPECT_EQ(r.getRecordSize(int(a)), int64_t(contents[a].size()));
        }
        std::vector<unsigned char> none;
        // Record numbers here run from 0 to 3, so the count itself is the first one out of range.
        EXPECT_EQ(r.readRecord(int(contents.size()), none), CShpRecordFile::ERR_RANGE);
        r.close();
    }
    // Cut inside the header after the preamble: refused.
    auto bytes = shptest::readFile(native);
    // Shortens the main file to the preamble and 60 of the header's 100 bytes; the index file
    // stays whole.
    bytes.resize(256 + 60);
    shptest::writeFile(native, bytes);
    CShpRecordFile r;
    EXPECT_NE(r.openRead(native, 0, 1, 0), 0);
    // A preamble without its mark is not the native layout.
    bytes = toNativeLayout(shptest::readFile(portable), false);
    // Without the mark the zero bytes at the start are taken as a portable header, whose file code
    // does not match. The reader that was just refused is used again for this open.
    bytes[0] = bytes[1] = 0;
    shptest::writeFile(native, bytes);
    EXPECT_EQ(r.openRead(native, 0, 1, 0), CShpRecordFile::ERR_FORMAT);
}
