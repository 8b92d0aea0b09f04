/*
 * Runs a LabelEngine through its calls in Google Test cases: construction, name pooling, progress,
 * theme creation, result files and shutdown. The fixture points the temp directory at a fresh
 * folder per test, so listing that folder shows which files the engine made and when they went.
 * Result tests write records through placeRecord() and writeResult() or deliverPlace(), call
 * process_end(), then read them back with the getNext calls. Negative codes report failures, and a
 * reader returning null has to be told apart from a failure by errorCode() or the record's status.
 */
#include "LabelEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class LabelEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing X characters in place, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/labeng-engXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // Set before a test body constructs an engine, since the constructor already creates the
        // store's file. The path comes from the member, which outlives the test body, not from the
        // local array.
        MEM_setTempDirectory(m_dir.c_str());
    }
    void TearDown() override {
        // Reset first, so nothing created later is directed at a folder that is about to
        // disappear.
        MEM_setTempDirectory(nullptr);
        // rmdir only removes an empty directory, so files left by a failed test are unlinked
        // first. files() returns a finished list, so no directory scan is open while entries are
        // deleted.
        for (const std::string& f : files())
            ::unlink((m_dir + "/" + f).c_str());
        ::rmdir(m_dir.c_str());
    }
    // Returns bare names without the directory, so callers prepend m_dir. A directory that cannot
    // be opened gives an empty list.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        DIR* d = ::opendir(m_dir.c_str());
        if (!d)
            return out;
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                out.push_back(e->d_name);
        ::closedir(d);
        return out;
    }
    std::string m_dir;
};

// Lower left corner, then upper right, in map units. Width is 1124 - 100 = 1024 and height 968 -
// 200 = 768, the values expected in localWindow()[2] and [3].
const double kWindow[4] = {100, 200, 1124, 968};

std::u16string repeat(char16_t c, size_t n) {
    return std::u16string(n, c);
}

TEST_F(LabelEngineTest, ConstructionSetsWindowBorderAndEmptyName) {
    LabelEngine e(kWindow, 2, 1, nullptr, nullptr);
    EXPECT_EQ(e.errorCode(), 0);
    EXPECT_EQ(e.state(), LabelEngine::StateNew);
    EXPECT_DOUBLE_EQ(e.localWindow()[2], 1024);
    EXPECT_DOUBLE_EQ(e.localWindow()[3], 768);
    // Four border boxes of weight 3; the left, right and lower ones first.
    ASSERT_EQ(e.boxIndex().NodeCount(), 4);
    // Link(n, 0) follows the lowest level, which holds every node. The list ends at its head node
    // and not at null, hence the comparison with Head().
    SkipNode n = e.boxIndex().FirstNode();
    int seen = 0;
    for (; n != e.boxIndex().Head(); n = e.boxIndex().Link(n, 0), ++seen) {
        const xBox* b = SkipList<xBox>::Data(n);
        EXPECT_EQ(b->type, BarrierBox);
        EXPECT_EQ(b->weight, 3);
        EXPECT_EQ(b->owner, nullptr);
        // The first three boxes start far below the window, at y = -768000, and the last one at
        // its top edge, y = 768.
        if (seen < 3)
            EXPECT_DOUBLE_EQ(b->corners[0].y, -1000 * 768.0);
        else
            EXPECT_DOUBLE_EQ(b->corners[0].y, 768.0);
    }
    // The empty text is pooled and counted as the first distinct name.
    EXPECT_EQ(e.nameList().NodeCount(), 1);
    EXPECT_EQ(e.distinctNames(), 1);
}

TEST_F(LabelEngineTest, StoreAndResultFilesArePrivateAndRemoved) {
    {
        LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
        ASSERT_EQ(e.openResultFile(LabelEngine::LabelPlaced), 0);
        ASSERT_EQ(e.openResultFile(LabelEngine::LabelUnplaced), 0);
        std::vector<std::string> f = files();
        ASSERT_EQ(f.size(), 3u);
        int mem = 0, good = 0, bad = 0;
        for (const std::string& name : f) {
            // lstat does not follow symbolic links, so a link standing in for the file would fail
            // the S_ISREG check.
            struct stat st;
            ASSERT_EQ(::lstat((m_dir + "/" + name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
            // Each comparison adds 0 or 1, so the three counters end up as the number of files per
            // prefix.
            mem += name.compare(0, 4, "list") == 0;
            good += name.compare(0, 4, "good") == 0;
            bad += name.compare(0, 3, "bad") == 0;
        }
        EXPECT_EQ(mem, 1);
        EXPECT_EQ(good, 1);
        EXPECT_EQ(bad, 1);
        // The two result files have to survive this call, because results are read after it.
        e.process_end(); // closes the store: its spill file goes
        EXPECT_EQ(files().size(), 2u);
    }
    // The engine went out of scope with the block above, and its destructor removed the two result
    // files.
    EXPECT_TRUE(files().empty());
}

// A non-zero return tells the engine that no file name could be made.
int failingNameLabelEngine(const char*, const char*, char*, int) {
    return 1;
}

// Names only the shape store's file, the one with the prefix "list". The constructor then succeeds
// and the failure is put off until a result file is wanted.
int storeOnlyName(const char* prefix, const char* ext, char* out, int size) {
    if (std::strcmp(prefix, "list") != 0)
        return 1;
    return MEM_callBackStandardTempFileName(prefix, ext, out, size);
}

TEST_F(LabelEngineTest, FailedNamingIsReportedNotIgnored) {
    LabelEngine e(kWindow, 1, 1, nullptr, failingNameLabelEngine);
    // The constructor cannot return a code, so the failure is kept in the engine. Later calls hand
    // back the same -4, and the reader passes it on through the record's status.
    EXPECT_EQ(e.errorCode(), -4); // no shape store
    EXPECT_EQ(e.addNewTheme(WeightHigh, WeightHigh, 0, false, false), -4);
    EXPECT_EQ(e.LABENG_getNextPlaced(), nullptr);
    EXPECT_EQ(e.placeRecord()->status, -4);

    LabelEngine f(kWindow, 1, 1, nullptr, storeOnlyName);
    ASSERT_EQ(f.errorCode(), 0);
    // This failure goes to the caller only and does not stick: the addNewTheme call below still
    // returns 0, unlike the one on e.
    EXPECT_EQ(f.openResultFile(LabelEngine::LabelPlaced), -4);
    // A run without callback that cannot make its placed-labels file fails.
    ASSERT_EQ(f.addNewTheme(WeightHigh, WeightHigh, 0, false, false), 0);
    static const UChar t[] = {u'a', 0};
    LabelInfoRec rec{0, f.addName(t), nullptr, &f.themes()[0], 0, 1, 1};
    // Without a candidate a run ends at once and without error, so one label is needed to get a
    // failure here.
    ASSERT_NE(f.insertLabel(rec), nullptr);
    EXPECT_EQ(f.LABENG_process(nullptr, nullptr), -4);
    // Both engines are still in scope, so the store's file of f went when the failed run ended and
    // not through a destructor.
    EXPECT_TRUE(files().empty());
}

TEST_F(LabelEngineTest, NamePoolSharesEqualTexts) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    std::u16string a = u"Main Street", b = u"Main Street", c = u"High Street";
    const UChar* pa = e.addName(a.c_str());
    const UChar* pb = e.addName(b.c_str());
    const UChar* pc = e.addName(c.c_str());
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa, pb);
    EXPECT_NE(pa, pc);
    // The pool keeps its own copy, so the caller's string need not outlive the call.
    EXPECT_NE(pa, a.c_str());
    EXPECT_EQ(std::u16string(pa), a);
    // The empty text pooled at construction, "Main Street" and "High Street"; the repeated text
    // adds nothing.
    EXPECT_EQ(e.distinctNames(), 3);
    EXPECT_TRUE(e.isPooledText(pa));
    // The address decides, not the content: a holds the same characters as pa but lies outside the
    // pool.
    EXPECT_FALSE(e.isPooledText(a.c_str()));
}

TEST_F(LabelEngineTest, NamePoolBlocksTable) {
    // A block has 4996 units after its 4 reserved ones; the empty text
    // takes 1 and a first text of 10 units 11, which leaves 4984.
    struct Case {
        size_t firstLen;  // text already in the pool (beyond the empty one)
        size_t secondLen; // text added next
        bool sameBlock;   // whether the second follows the first directly
    } cases[] = {
        {10, 20, true},      // plenty of room
        {10, 4983, true},    // 4984 units with its terminator: fills the block exactly
        {10, 4984, false},   // one unit too many: a fresh block
        {4000, 1000, false}, // does not fit the rest: a new block
    };
    for (const Case& c : cases) {
        // A new engine per case makes sure that the first block holds just the empty text when t1
        // is added.
        LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
        std::u16string t1 = repeat(u'a', c.firstLen), t2 = repeat(u'b', c.secondLen);
        const UChar* p1 = e.addName(t1.c_str());
        const UChar* p2 = e.addName(t2.c_str());
        ASSERT_NE(p1, nullptr);
        ASSERT_NE(p2, nullptr);
        // A text placed directly behind the first starts after its terminator, hence the + 1. In
        // the case {4000, 1000} the block has 4996 - 1 - 4001 = 994 units left while 1001 are
        // needed, so the second text goes elsewhere.
        EXPECT_EQ(p2 == p1 + c.firstLen + 1, c.sameBlock) << c.firstLen << "/" << c.secondLen;
        EXPECT_EQ(std::u16string(p2), t2);
    }
}

TEST_F(LabelEngineTest, TextLongerThanABlockGetsABlockOfItsOwn) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    std::u16string small1 = u"before", small2 = u"after";
    std::u16string huge = repeat(u'x', 12000);
    const UChar* p1 = e.addName(small1.c_str());
    const UChar* ph = e.addName(huge.c_str());
    const UChar* p2 = e.addName(small2.c_str());
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(e.errorCode(), 0);
    EXPECT_EQ(std::u16string(ph), huge);
    // Short texts keep filling the block they were filling.
    EXPECT_EQ(p2, p1 + small1.size() + 1);
    // Long texts are shared like short ones, so the second request returns the first address.
    EXPECT_EQ(e.addName(huge.c_str()), ph);
    // The last character before the terminator. Addresses inside a text count as pooled, and the
    // range covers the whole oversized block.
    EXPECT_TRUE(e.isPooledText(ph + 11999));
    // A 4995-unit text still fits a fresh ordinary block.
    std::u16string edge = repeat(u'y', 4995);
    // With its terminator the text takes 4996 units, exactly what a block offers.
    EXPECT_NE(e.addName(edge.c_str()), nullptr);
}

// Globals, because the progress callback is a plain function that receives the percentage and no
// user pointer. Each part of the test clears them before it constructs its engine.
std::vector<int> g_percents;
int g_stopAt = 0;
// A non-zero return asks the engine to stop; g_stopAt of 0 means never stop.
int recordPercent(int p) {
    g_percents.push_back(p);
    return (g_stopAt && p >= g_stopAt) ? 1 : 0;
}

TEST_F(LabelEngineTest, ProgressRisesStrictlyAndCanStop) {
    g_percents.clear();
    g_stopAt = 0;
    LabelEngine e(kWindow, 1, 1, recordPercent, nullptr);
    e.startProgress(2 * 300); // 300 candidates
    // Each call advances 2 of 600 units, so three calls make one percent. The callback is only
    // reached when the whole percentage rises, which is why 300 calls leave 100 entries.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(e.progressFun(2), 0);
    ASSERT_EQ(g_percents.size(), 100u);
    for (size_t i = 1; i < g_percents.size(); ++i)
        EXPECT_GT(g_percents[i], g_percents[i - 1]);
    EXPECT_EQ(g_percents.back(), 100);

    g_percents.clear();
    g_stopAt = 50;
    LabelEngine f(kWindow, 1, 1, recordPercent, nullptr);
    f.startProgress(200);
    int stoppedAt = -1;
    for (int i = 0; i < 100 && stoppedAt < 0; ++i)
        if (f.progressFun(2))
            stoppedAt = i;
    // Here each call is 2 of 200 units, one percent. The fiftieth call, i = 49, reports 50, and
    // the callback's answer comes back as progressFun's result.
    EXPECT_EQ(stoppedAt, 49);
    g_stopAt = 0;
}

// Fills a record with values derived from base, so that a mixed-up field or record shows when read
// back. Leaves user and text alone, which the caller must set. For more than one segment the
// caller must first have made room with ensurePlaceRoom().
void fillPlace(LabelPlace* p, int32_t segments, double base) {
    p->offsets[0] = base;
    p->offsets[1] = base + 1;
    p->candidate[0] = base + 2;
    p->candidate[1] = base + 3;
    p->candidate[2] = base + 4;
    p->theme = 3;
    p->status = 0;
    p->segmentCount = segments;
    // A record has space for one segment even when its count is 0, so that one is filled as well.
    for (int32_t i = 0; i < (segments < 1 ? 1 : segments); ++i)
        p->segments()[i] = LabelSegment{{base + i, base - i}, {base + 10 * i, base + 0.5}};
}

TEST_F(LabelEngineTest, ResultRecordsRoundTripWithTheirSegments) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    EXPECT_EQ(LabelEngine::sizeofLabelPlace(0), 100);
    EXPECT_EQ(LabelEngine::sizeofLabelPlace(1), 100);
    // The 100 bytes include the first segment. Each further one adds 32 bytes, four doubles, so
    // five segments take 228.
    EXPECT_EQ(LabelEngine::sizeofLabelPlace(5), 100 + 4 * 32);
    static const UChar t[] = {u'R', u'i', u'v', u'e', u'r', 0};
    const UChar* text = e.addName(t);
    int userTag = 0;
    ASSERT_EQ(e.openResultFile(LabelEngine::LabelPlaced), 0);
    // Must come before fillPlace writes five segments, and before the record's address is taken.
    ASSERT_TRUE(e.ensurePlaceRoom(5));
    LabelPlace* p = e.placeRecord();
    p->user = &userTag;
    p->text = text;
    const int32_t counts[] = {0, 1, 5};
    for (int i = 0; i < 3; ++i) {
        fillPlace(p, counts[i], 10.0 * i);
        // With no callback given, the record goes to the open placed-labels file, from which the
        // loop below reads it.
        ASSERT_EQ(e.deliverPlace(nullptr, nullptr, p), 0);
    }
    e.process_end();
    for (int i = 0; i < 3; ++i) {
        LabelPlace* r = e.LABENG_getNextPlaced();
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->status, 0);
        EXPECT_EQ(r->segmentCount, counts[i]);
        // User pointer and text come back as the same addresses, so whatever they point to must
        // still exist when results are read.
        EXPECT_EQ(r->user, &userTag);
        EXPECT_EQ(r->text, text);
        EXPECT_EQ(r->theme, 3);
        EXPECT_DOUBLE_EQ(r->candidate[2], 10.0 * i + 4);
        for (int32_t s = 0; s < (counts[i] < 1 ? 1 : counts[i]); ++s) {
            EXPECT_DOUBLE_EQ(r->segments()[s].start.x, 10.0 * i + s);
            EXPECT_DOUBLE_EQ(r->segments()[s].end.x, 10.0 * i + 10 * s);
        }
    }
    EXPECT_EQ(e.LABENG_getNextPlaced(), nullptr);
    // No unplaced-labels file: the unused reader falls through to nothing.
    EXPECT_EQ(e.LABENG_getNextUnplaced(), nullptr);
}

TEST_F(LabelEngineTest, UnusedReadsUnplacedFirstThenPlaced) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.openResultFile(LabelEngine::LabelPlaced), 0);
    ASSERT_EQ(e.openResultFile(LabelEngine::LabelUnplaced), 0);
    LabelPlace* p = e.placeRecord();
    p->user = nullptr;
    p->text = nullptr;
    fillPlace(p, 1, 1);
    ASSERT_EQ(e.writeResult(LabelEngine::LabelPlaced, p), 0);
    fillPlace(p, 1, 2);
    ASSERT_EQ(e.writeResult(LabelEngine::LabelUnplaced, p), 0);
    e.process_end();
    LabelPlace* r = e.LABENG_getNextUnused();
    ASSERT_NE(r, nullptr);
    // fillPlace stored 0, so the 1 comes from the engine and marks a label that was not placed.
    // The offsets, 2 and then 1, show which of the two records was read.
    EXPECT_EQ(r->status, 1);
    EXPECT_DOUBLE_EQ(r->offsets[0], 2);
    r = e.LABENG_getNextUnused();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->status, 0);
    EXPECT_DOUBLE_EQ(r->offsets[0], 1);
    EXPECT_EQ(e.LABENG_getNextUnused(), nullptr);
}

TEST_F(LabelEngineTest, DamagedResultFileIsAFailureNotTheEnd) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.openResultFile(LabelEngine::LabelPlaced), 0);
    LabelPlace* p = e.placeRecord();
    p->user = nullptr;
    p->text = nullptr;
    fillPlace(p, 0, 1);
    ASSERT_EQ(e.writeResult(LabelEngine::LabelPlaced, p), 0);
    // Damage the segment count of the record on disk.
    std::string good;
    for (const std::string& f : files())
        if (f.compare(0, 4, "good") == 0)
            good = m_dir + "/" + f;
    ASSERT_FALSE(good.empty());
    // Relies on the record having reached the disk when writeResult() returned. A later flush
    // would write the good bytes over the damaged ones.
    FILE* fp = std::fopen(good.c_str(), "r+b");
    ASSERT_NE(fp, nullptr);
    std::fseek(fp, 64, SEEK_SET);
    const unsigned char bad[4] = {0xff, 0xff, 0xff, 0x7f};
    std::fwrite(bad, 1, 4, fp);
    std::fclose(fp);
    e.process_end();
    // Null is also what the end of the file gives; the -4 in errorCode() and in the status makes
    // the difference.
    EXPECT_EQ(e.LABENG_getNextPlaced(), nullptr);
    EXPECT_EQ(e.errorCode(), -4);
    EXPECT_EQ(e.placeRecord()->status, -4);
}

TEST_F(LabelEngineTest, ReadingBeforeAnyRunRunsFirst) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.addNewTheme(WeightHigh, WeightHigh, 0, false, false), 0);
    EXPECT_EQ(e.state(), LabelEngine::StateThemes);
    // No candidates: the run ends at once and there is nothing to read.
    EXPECT_EQ(e.LABENG_getNextPlaced(), nullptr);
    EXPECT_EQ(e.state(), LabelEngine::StateFinished);
    EXPECT_EQ(e.errorCode(), 0);
    // After the run theme creation is out of order.
    EXPECT_EQ(e.addNewTheme(WeightHigh, WeightHigh, 0, false, false), -3);
    EXPECT_EQ(e.errorCode(), -3);
}

TEST_F(LabelEngineTest, ThemeCreationCodes) {
    LabelEngine e(kWindow, 2, 1, nullptr, nullptr);
    // The engine was made for two themes. Success returns the theme's index, 0 and then 1, and the
    // third request fails with -13.
    EXPECT_EQ(e.addNewTheme(WeightHigh, WeightMedium, 0.1, false, false), 0);
    EXPECT_EQ(e.addNewTheme(WeightNone, WeightMedium, 0.1, true, false), 1);
    EXPECT_EQ(e.currentTheme(), 1);
    EXPECT_TRUE(e.themes()[1].keepUnplaced);
    EXPECT_EQ(e.addNewTheme(WeightHigh, WeightMedium, 0.1, false, false), -13);
    // The code stays: every later call returns it.
    EXPECT_EQ(e.addNewTheme(WeightHigh, WeightMedium, 0.1, false, false), -13);
    EXPECT_EQ(e.state(), LabelEngine::StateFinished);
}

TEST_F(LabelEngineTest, ProcessEndTwiceFreesNothingTheSecondTime) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    ASSERT_NE(e.shapeStore(), nullptr);
    e.process_end();
    // The getters return null once the memory is gone, which is how a second call, and later the
    // destructor, can find nothing left to free.
    EXPECT_EQ(e.shapeStore(), nullptr);
    EXPECT_EQ(e.strips(), nullptr);
    EXPECT_EQ(e.themes(), nullptr);
    e.process_end();
    EXPECT_EQ(e.state(), LabelEngine::StateFinished);
}

int placeCount = 0;
int countPlaces(void*, LabelPlace*) {
    ++placeCount;
    return 0;
}

TEST_F(LabelEngineTest, RunWithCallbackLeavesNoPlacedFile) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.addNewTheme(WeightHigh, WeightHigh, 0, false, false), 0);
    EXPECT_EQ(e.LABENG_process(countPlaces, nullptr), 0);
    // Placed labels go to the callback, so no file is opened for them. The reader then has nothing
    // to read and returns null, just as it does at the end of a file.
    EXPECT_FALSE(e.hasResultFile(LabelEngine::LabelPlaced));
    EXPECT_EQ(e.LABENG_getNextPlaced(), nullptr);
    EXPECT_EQ(e.LABENG_NumberOfPlacedLabels(), 0);
}

} // namespace
