// The matching-engine wrapper over the engine itself and the repository's US
// address rules: styles directories per library handle, the callbacks, the
// counted index opens, and the standardizer and matcher calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "FakeErrorHandler.h"
#include "MTCHWrapper.h"
#include "MtchDb.h"
#include "MtchLib.h"
#include "kellstreamio.h"
#include "mtchcallbacks.h"

namespace {

std::string rulesDir() {
    return KELLMTCH_RULES_DIR;
}

class MtchTempDir {
  public:
    MtchTempDir() {
        char pattern[] = "/tmp/kellmtchXXXXXX";
        const char* d = mkdtemp(pattern);
        m_path = d ? d : "";
    }
    ~MtchTempDir() {
        std::string cmd = "rm -rf '" + m_path + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }

  private:
    std::string m_path;
};

std::string mtchRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A standardizer over the US rules in one wrapper.
struct UsStandardizer {
    TOruRef<MTCHWrapper> w{new MTCHWrapper()};
    _mkKeyHandle* key = nullptr;
    _asStanHandle* stan = nullptr;
    bool compiled = false;
    UsStandardizer() {
        w->setStylesDirectory(COruString(rulesDir().c_str()));
        w->mkInit(&key);
        compiled = w->asStanComp(COruString("us_addr.stn"), &stan, key) && w->asSetNewFormats(stan);
    }
    ~UsStandardizer() {
        if (stan)
            w->asCloseStan(stan);
        w->mkClose(key);
    }
    std::string field(const char* name) {
        COruString v("unset");
        if (!w->mkGet(key, COruString("us_addr"), COruString(name), v))
            return "<none>";
        std::string s(static_cast<const char*>(v));
        size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }
};

TEST(MTCHWrapperTest, ObjectFace) {
    TOruRef<MTCHWrapper> w(new MTCHWrapper());
    EXPECT_TRUE(w->isOwner());
    EXPECT_NE(w->getLibrary(), nullptr);
    EXPECT_EQ(w->getMaster(), nullptr); // made on first use
    EXPECT_EQ(w->getTableCapacity(), 1024);
    EXPECT_EQ(w->getLastUsed(), -1);
    TOruRef<IOruObject> o(w->queryInterface(24));
    ASSERT_EQ(o.get(), w.get());
    EXPECT_EQ(w->getRefCount(), 2);
    o.reset();
    EXPECT_EQ(w->queryInterface(61), nullptr);
    EXPECT_EQ(w->clone(), nullptr);
}

TEST(MTCHWrapperTest, StandardizesAddressesThroughTheStylesDirectory) {
    UsStandardizer s;
    ASSERT_TRUE(s.compiled);
    struct Case {
        const char* address;
        const char* hn;
        const char* pd;
        const char* sn;
        const char* st;
    } cases[] = {
        {"101 E Main St", "101", "E", "MAIN", "ST"},
        {"12 north central avenue", "12", "N", "CENTRAL", "AVE"},
        {"  7   SW Hancock   Street ", "7", "SW", "HANCOCK", "ST"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(s.w->asProcStan(s.stan, COruString(c.address))) << c.address;
        EXPECT_EQ(s.field("HN"), c.hn) << c.address;
        EXPECT_EQ(s.field("PD"), c.pd) << c.address;
        EXPECT_EQ(s.field("SN"), c.sn) << c.address;
        EXPECT_EQ(s.field("ST"), c.st) << c.address;
    }
    // An address of several thousand characters is standardized from its
    // own copy; the formatted record never overruns into it.
    std::string huge = "101 Main St " + std::string(5000, 'X');
    s.w->asProcStan(s.stan, COruString(huge.c_str()));
    ASSERT_TRUE(s.w->asProcStan(s.stan, COruString("9 Oak Ave")));
    EXPECT_EQ(s.field("SN"), "OAK");
    // An unknown field leaves the value as it was.
    COruString v("kept");
    EXPECT_FALSE(s.w->mkGet(s.key, COruString("us_addr"), COruString("QQ"), v));
    EXPECT_STREQ(static_cast<const char*>(v), "kept");
    int len = 77;
    EXPECT_FALSE(s.w->mkGetLen(s.key, COruString("nokey"), len));
    EXPECT_EQ(len, 77);
    EXPECT_TRUE(s.w->mkGetLen(s.key, COruString("us_addr"), len));
    EXPECT_GT(len, 100);
    EXPECT_TRUE(s.w->mkSet(s.key, COruString("us_addr"), COruString("ZN"), COruString("59645")));
    EXPECT_EQ(s.field("ZN"), "59645");
}

TEST(MTCHWrapperTest, StylesDirectoryBelongsToEachLibraryHandle) {
    MtchTempDir a, b;
    a.write("probe.txt", "from a\n");
    b.write("probe.txt", "from b\n");
    TOruRef<MTCHWrapper> first(new MTCHWrapper());
    first->setStylesDirectory(COruString(a.path().c_str()));
    // Making another wrapper no longer empties the first one's directory,
    // and the second gets callbacks and a directory of its own.
    TOruRef<MTCHWrapper> second(new MTCHWrapper());
    second->setStylesDirectory(COruString(b.path().c_str()));
    auto readBare = [](MTCHWrapper* w, const char* name) {
        void* f = MTCHCB_Fopen(w->getLibrary(), name, "r");
        if (!f)
            return std::string("<none>");
        char line[64] = {0};
        MTCHCB_Fgets(w->getLibrary(), line, sizeof line, f);
        MTCHCB_Fclose(w->getLibrary(), f);
        return std::string(line);
    };
    EXPECT_EQ(readBare(first.get(), "probe.txt"), "from a\n");
    EXPECT_EQ(readBare(second.get(), "probe.txt"), "from b\n");
    EXPECT_STREQ(static_cast<const char*>(first->getStylesDirectory()), a.path().c_str());
    // A name with a "/" is opened as given.
    std::string full = b.file("probe.txt");
    EXPECT_EQ(readBare(first.get(), full.c_str()), "from b\n");
    // A wrapper on the first one's handle sees the same directory; its
    // destruction leaves the handle to its owner.
    TOruRef<MTCHWrapper> borrow(new MTCHWrapper(first->getLibrary(), nullptr));
    EXPECT_FALSE(borrow->isOwner());
    EXPECT_EQ(readBare(borrow.get(), "probe.txt"), "from a\n");
    borrow.reset();
    EXPECT_EQ(readBare(first.get(), "probe.txt"), "from a\n");
    first.reset();
    second.reset();

    // The one-character directory "/" takes a bare name without a second "/".
    TOruRef<MTCHWrapper> root(new MTCHWrapper());
    root->setStylesDirectory(COruString("/"));
    char path[64];
    mtchResolvePath(root->getLibrary(), "etc", path, sizeof path);
    EXPECT_STREQ(path, "/etc");
    mtchResolvePath(root->getLibrary(), "dir/x", path, sizeof path);
    EXPECT_STREQ(path, "dir/x");
}

TEST(MTCHWrapperTest, CallbacksClearMemoryAndWriteFilesThroughTheStreamLayer) {
    TOruRef<MTCHWrapper> w(new MTCHWrapper());
    w->setStylesDirectory(COruString("/tmp"));
    // Blocks come cleared.
    for (int round = 0; round < 4; ++round) {
        unsigned char* p = static_cast<unsigned char*>(MTCHCB_Malloc(w->getLibrary(), 4096));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(p[i], 0) << i;
        std::memset(p, 0xA5, 4096);
        MTCHCB_Free(w->getLibrary(), p);
    }
    // Formatted output into a file opened by the file callback lands in that
    // file, also when the file is the utility library's own stream (which a
    // C library's vfprintf would take for a FILE).
    MtchTempDir dir;
    std::string path = dir.file("out.txt");
    int wasOwn = veloru_useOrufileRtns(0, 0); // the choice so far
    veloru_useOrufileRtns(1, 1);
    void* f = MTCHCB_Fopen(w->getLibrary(), path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(veloru_isOrufile(static_cast<OruFile*>(f)));
    MTCHCB_Fprintf(w->getLibrary(), f, "%s=%d\n", "count", 42);
    MTCHCB_Fclose(w->getLibrary(), f);
    veloru_useOrufileRtns(wasOwn, 1);
    EXPECT_EQ(mtchRead(path), "count=42\n");
    // Diagnostics go to the log, never to standard output.
    {
        ScopedFakeHandler log;
        MTCH_ErrMsg(w->getLibrary(), "Rules file %s not found\n", "x.mat");
        ASSERT_EQ(log.handler.messages.size(), 1u);
        EXPECT_EQ(log.handler.messages[0].text, "Rules file x.mat not found");
        EXPECT_EQ(log.handler.messages[0].level, 2);
    }
}

std::string mtchXref(const std::string& file, int count, int firstSeq = 1) {
    std::string x = "FILE " + file + "\n";
    for (int i = 0; i < count; ++i)
        x += "INDEX " + std::to_string(firstSeq + i) + " I" + std::to_string(i) + "\n";
    return x + "END";
}

TEST(MTCHWrapperTest, IndexOpensAreCounted) {
    MtchTempDir dir;
    TOruRef<MTCHWrapper> w(new MTCHWrapper());
    COruString xref(mtchXref(dir.file("t.gci"), 3).c_str());
    int code = -1;
    _dbIndexHandle* a =
        w->dbOpenEx(COruString("I0"), 'R', 'S', &code, 63, 10, 10, xref, "VelORU/OVIN", 1);
    ASSERT_NE(a, nullptr) << code;
    EXPECT_NE(w->getMaster(), nullptr);
    _dbIndexHandle* again =
        w->dbOpenEx(COruString("I0"), 'R', 'S', &code, 63, 10, 10, xref, "VelORU/OVIN", 1);
    EXPECT_EQ(again, a);
    EXPECT_EQ(w->getUseCount(a), 2);
    EXPECT_EQ(w->getLastUsed(), 0);
    // The first close leaves the index open and the caller's handle alone.
    _dbIndexHandle* h = a;
    w->dbClose(&h);
    EXPECT_EQ(h, a);
    EXPECT_EQ(w->getUseCount(a), 1);
    w->dbInsert(a, COruString("MAIN"), 5, 2);
    w->dbClose(&h);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(w->getUseCount(a), 0);
    // The freed entry is taken by the next new handle.
    _dbIndexHandle* b =
        w->dbOpenEx(COruString("I1"), 'R', 'S', &code, 63, 10, 10, xref, "VelORU/OVIN", 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(w->getLastUsed(), 0);
    EXPECT_EQ(w->getUseCount(b), 1);
    // A handle the table does not hold is left alone.
    _dbIndexHandle* stranger = reinterpret_cast<_dbIndexHandle*>(&code);
    w->dbClose(&stranger);
    EXPECT_EQ(stranger, reinterpret_cast<_dbIndexHandle*>(&code));
    // A failed open records nothing.
    EXPECT_EQ(w->dbOpenEx(COruString("NOPE"), 'R', 'S', &code, 63, 10, 10, xref, "VelORU/OVIN", 1),
              nullptr);
    EXPECT_EQ(w->getLastUsed(), 0);
    w->dbClose(&b);
    EXPECT_TRUE(w->dbIsValidFile(COruString(dir.file("t.gci").c_str()), "VelORU/OVIN"));
    EXPECT_FALSE(w->dbIsValidFile(COruString(dir.file("t.gci").c_str()), "Other/TAG"));
    EXPECT_FALSE(w->dbIsValidFile(COruString(dir.file("none.gci").c_str()), "VelORU/OVIN"));

    // A wrapper on the owner's handle and master reads what it wrote, and
    // its destruction leaves both usable.
    TOruRef<MTCHWrapper> borrow(new MTCHWrapper(w->getLibrary(), w->getMaster()));
    _dbIndexHandle* r =
        borrow->dbOpenEx(COruString("I0"), 'R', 'S', &code, 63, 10, 10, xref, "VelORU/OVIN", 0);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(borrow->dbParse(r, COruString("MAIN"), 0.0f));
    _dbResultHandle* rs = borrow->dbReturnQueryResult(r);
    EXPECT_EQ(borrow->dbGetNextQueryResult(rs), 5);
    EXPECT_EQ(borrow->dbGetNextQueryResult(rs), 0);
    borrow->dbDeleteQueryResult(rs);
    EXPECT_FALSE(borrow->dbParse(r, COruString("(MAIN"), 0.0f));
    borrow->dbClose(&r);
    borrow.reset();
    _dbIndexHandle* c =
        w->dbOpenEx(COruString("I2"), 'R', 'S', &code, 63, 10, 10, xref, "VelORU/OVIN", 1);
    EXPECT_NE(c, nullptr);
    w->dbClose(&c);
}

TEST(MTCHWrapperTest, TheTableGrowsPastItsFirstThousandHandles) {
    MtchTempDir dir;
    // 1025 distinct indexes in five files.
    std::string x;
    int made = 0;
    for (int file = 0; file < 5; ++file) {
        x += "FILE " + dir.file("f" + std::to_string(file) + ".gci") + "\n";
        for (int seq = 1; seq <= 205; ++seq)
            x += "INDEX " + std::to_string(seq) + " X" + std::to_string(made++) + "\n";
    }
    x += "END";
    COruString xref(x.c_str());
    TOruRef<MTCHWrapper> w(new MTCHWrapper());
    std::vector<_dbIndexHandle*> handles;
    int code = 0;
    for (int i = 0; i < 1025; ++i) {
        std::string name = "X" + std::to_string(i);
        _dbIndexHandle* h = w->dbOpenEx(COruString(name.c_str()), 'R', 'S', &code, 5, 10, 10, xref,
                                        "VelORU/OVIN", 1);
        ASSERT_NE(h, nullptr) << i << " " << code;
        handles.push_back(h);
        if (i == 1023) {
            EXPECT_EQ(w->getTableCapacity(), 1024);
        }
    }
    EXPECT_EQ(w->getTableCapacity(), 2048);
    EXPECT_EQ(w->getLastUsed(), 1024);
    for (_dbIndexHandle* h : handles)
        EXPECT_EQ(w->getUseCount(h), 1);
    // Opening the first again counts it twice, in its old entry.
    EXPECT_EQ(w->dbOpenEx(COruString("X0"), 'R', 'S', &code, 5, 10, 10, xref, "VelORU/OVIN", 1),
              handles[0]);
    EXPECT_EQ(w->getUseCount(handles[0]), 2);
    w->dbClose(&handles[0]);
    for (_dbIndexHandle*& h : handles)
        w->dbClose(&h);
    for (_dbIndexHandle* h : handles)
        EXPECT_EQ(h, nullptr);
}

// A candidate record of the US rules (see rules/us_addr.mat): PD 1-2, PT
// 3-12, SN 13-42, ST 43-46, SD 47-48, LF/LT/RF/RT 49-88, ZL/ZR 89-98.
std::string usRecord(const char* pd, const char* sn, const char* st, int lf, int lt, int rf,
                     int rt) {
    std::string r(98, ' ');
    auto put = [&](int at, const std::string& v) { r.replace(at - 1, v.size(), v); };
    put(1, pd);
    put(13, sn);
    put(43, st);
    put(49, std::to_string(lf));
    put(59, std::to_string(lt));
    put(69, std::to_string(rf));
    put(79, std::to_string(rt));
    return r;
}

TEST(MTCHWrapperTest, MatchesAndRanksCandidates) {
    UsStandardizer s;
    ASSERT_TRUE(s.compiled);
    ASSERT_TRUE(s.w->asProcStan(s.stan, COruString("104 E Main St")));
    _mtMatchHandle* m = nullptr;
    ASSERT_TRUE(s.w->mtInit(&m, s.key));
    _mtRuleHandle* rules = nullptr;
    ASSERT_TRUE(s.w->mtLoad(m, COruString("us_addr.mat"), COruString("us_addr"), &rules));
    _CandHandle* list = nullptr;
    ASSERT_TRUE(s.w->mtNewList(m, 98, &list));
    EXPECT_FALSE(s.w->mtNewList(m, 70000, &list));
    // The empty list: status 4 for the match and for every fetch.
    _mtCaseHandle* c = nullptr;
    EXPECT_EQ(s.w->mtMatch(m, rules, list, &c), MTCHWrapper::MTCH_EMPTY);
    char record[128];
    int weight = 99;
    char side = '?';
    float position = -1;
    EXPECT_EQ(s.w->mtGetCand(m, c, -1, record, &weight, &side, &position), MTCHWrapper::MTCH_EMPTY);
    EXPECT_TRUE(s.w->mtEndMatch(m, &c));
    std::string other = usRecord("W", "MAIN", "ST", 100, 198, 101, 199);
    std::string right = usRecord("E", "MAIN", "ST", 101, 199, 100, 198);
    ASSERT_TRUE(s.w->mtNewCand(m, list, other.c_str()));
    ASSERT_TRUE(s.w->mtNewCand(m, list, right.c_str()));
    ASSERT_EQ(s.w->mtMatch(m, rules, list, &c), MTCHWrapper::MTCH_OK);
    ASSERT_EQ(s.w->mtGetCand(m, c, -1, record, &weight, &side, &position), MTCHWrapper::MTCH_OK);
    EXPECT_EQ(std::string(record, 98), right);
    EXPECT_EQ(side, 'R'); // 104 is even: the right range 100-198
    EXPECT_GT(weight, 0);
    int second = 0;
    ASSERT_EQ(s.w->mtGetCand(m, c, -2, record, &second, &side, &position), MTCHWrapper::MTCH_OK);
    EXPECT_LT(second, weight);
    // No third candidate: status 2.
    EXPECT_EQ(s.w->mtGetCand(m, c, -3, record, &second, &side, &position),
              MTCHWrapper::MTCH_NO_SUCH_RANK);
    EXPECT_TRUE(s.w->mtEndMatch(m, &c));
    EXPECT_EQ(c, nullptr);
    EXPECT_TRUE(s.w->mtFreeCands(m, &list));
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(s.w->mtFreeRules(&rules));
    EXPECT_EQ(s.w->mtClose(m), 0);
    // A match on a bad matcher is a failure.
    EXPECT_EQ(s.w->mtMatch(nullptr, nullptr, nullptr, &c), MTCHWrapper::MTCH_FAILED);
}

TEST(MTCHWrapperTest, MissingRuleFilesFail) {
    TOruRef<MTCHWrapper> w(new MTCHWrapper());
    MtchTempDir empty;
    w->setStylesDirectory(COruString(empty.path().c_str()));
    _mkKeyHandle* key = nullptr;
    ASSERT_TRUE(w->mkInit(&key));
    _asStanHandle* stan = nullptr;
    {
        ScopedFakeHandler log; // the engine says why in the log
        EXPECT_FALSE(w->asStanComp(COruString("us_addr.stn"), &stan, key));
    }
    w->mkClose(key);
}

} // namespace
