// The geocoding index service on real data: indexes built over the census
// streets through the shapefile data source, searched for candidates, shared
// through the cache, and kept safe while they are rebuilt.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sys/stat.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruGCIndexServiceImpl.h"
#include "COruGCQueryImpl.h"
#include "COruQueryImpl.h"
#include "COruVariant.h"
#include "FakeErrorHandler.h"
#include "INSCursor.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruGCIndexService.h"
#include "IOruRow.h"
#include "InsTestKit.h"
#include "MtchStan.h"
#include "kellins.h"

using namespace instest;

namespace {

std::string insValue(IOruRow* row, const char* field) {
    int i = row->find(U(field));
    if (i < 0)
        return "<no field>";
    TOruRef<COruVariant> v(row->getValue(i));
    if (!v)
        return "";
    std::string s = utf8(v->toString());
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string insSoundex(const std::string& text) {
    char code[8] = {0};
    Soundex(code, text.c_str());
    return code;
}

// Every record of the streets: FENAME, ZIPL and ZIPR by record number.
struct StreetRows {
    std::map<int, std::string> name, zipl, zipr;
};

const StreetRows& streetRows() {
    static StreetRows* rows = nullptr;
    if (!rows) {
        rows = new StreetRows;
        TOruRef<IOruFeatureClass> fc = openStreets();
        for (int r = 1; fc && r <= fc->getRecCount(nullptr); ++r) {
            TOruRef<IOruRow> row(fc->getRecord(static_cast<unsigned long>(r), U("#ALL#")));
            if (!row)
                continue;
            rows->name[r] = insValue(row.get(), "FENAME");
            rows->zipl[r] = insValue(row.get(), "ZIPL");
            rows->zipr[r] = insValue(row.get(), "ZIPR");
        }
    }
    return *rows;
}

class GCIndexServiceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    void SetUp() override {
        fc = openStreets();
        ASSERT_TRUE(fc);
        dir.write("meagher_streetsUS.xrf",
                  xrfText(dir.file("meagher_streetsUS.gci"), streetIndexes()));
    }
    TOruRef<IOruGCIndexService> build() {
        return TOruRef<IOruGCIndexService>(createGCIndexService(fc.get(), U(dir.path()), "US", 1));
    }
    TOruRef<IOruGCIndexService> open() {
        return TOruRef<IOruGCIndexService>(createGCIndexService(fc.get(), U(dir.path()), "US", 0));
    }
    // The record numbers and the features a query finds.
    std::vector<int> find(IOruGCIndexService* s, const std::string& expression,
                          double sensitivity = 720.0, const char* fields = "FENAME ZIPL ZIPR") {
        TOruRef<COruGCQueryImpl> q(new COruGCQueryImpl(
            U(std::string(fields) + " #SHAPE# #ID#"), COruUString(), U(expression), COruUString()));
        TOruRef<IOruCursor> c(s->findCandidates(q.get(), sensitivity));
        std::vector<int> found;
        lastNames.clear();
        while (c && c->hasMore()) {
            TOruRef<IOruRow> row(c->next());
            if (!row)
                break;
            lastNames.push_back(insValue(row.get(), "FENAME"));
            TOruRef<IOruFeature> f = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
            EXPECT_TRUE(f);
            TOruRef<IOruFeatureGeometry> g(f ? f->getGeometry() : nullptr);
            EXPECT_TRUE(g) << "every candidate carries its line";
            found.push_back(std::atoi(insValue(row.get(), "#ID#").c_str()));
        }
        return found;
    }
    TOruRef<IOruFeatureClass> fc;
    TempDir dir;
    std::vector<std::string> lastNames;
};

TEST_F(GCIndexServiceTest, BuildsAndFindsTheStreets) {
    TOruRef<IOruGCIndexService> s = build();
    ASSERT_TRUE(s);
    EXPECT_TRUE(dir.exists("meagher_streetsUS.gci"));
    const StreetRows& rows = streetRows();
    ASSERT_EQ(rows.name.size(), 666u);

    // An exact key of the soundex index finds every segment of that name.
    std::set<int> grant;
    for (const auto& r : rows.name)
        if (r.second == "GRANT")
            grant.insert(r.first);
    ASSERT_FALSE(grant.empty());
    std::vector<int> found = find(s.get(), "SN=\"GRANT\"");
    EXPECT_EQ(std::set<int>(found.begin(), found.end()), grant);
    for (const std::string& n : lastNames)
        EXPECT_EQ(n, "GRANT");

    // A misspelt name finds the streets of the same sound.
    found = find(s.get(), "SN=\"GRENT\"?");
    ASSERT_FALSE(found.empty());
    std::set<int> same(found.begin(), found.end());
    for (int r : grant)
        EXPECT_TRUE(same.count(r)) << r;
    for (int r : found)
        EXPECT_EQ(insSoundex(rows.name.at(r)), insSoundex("GRANT")) << rows.name.at(r);

    // Two key fields: a record is found by its left and by its right ZIP.
    std::set<int> zip;
    for (const auto& r : rows.zipl)
        if (r.second == "59053" || rows.zipr.at(r.first) == "59053")
            zip.insert(r.first);
    found = find(s.get(), "ZN=\"59053\"");
    EXPECT_EQ(std::set<int>(found.begin(), found.end()), zip);
    // Both indexes in one expression.
    found = find(s.get(), "SN=\"GRANT\" & ZN=\"59053\"");
    for (int r : found)
        EXPECT_TRUE(grant.count(r) && zip.count(r)) << r;
    EXPECT_FALSE(found.empty());

    // A key that refuses duplicates keeps the first record only.
    std::set<int> garfield;
    for (const auto& r : rows.name)
        if (r.second == "GARFIELD")
            garfield.insert(r.first);
    ASSERT_GT(garfield.size(), 2u);
    EXPECT_EQ(find(s.get(), "SN=\"GARFIELD\"").size(), garfield.size());
    found = find(s.get(), "DN=\"GARFIELD\"");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], *garfield.begin());

    // Rows without a name add nothing: no empty key is found.
    EXPECT_TRUE(find(s.get(), "SN=\"\"").empty());
    EXPECT_TRUE(find(s.get(), "SN=\"ZZYZX\"").empty());
}

TEST_F(GCIndexServiceTest, TheCursorWalksItsCandidates) {
    TOruRef<IOruGCIndexService> s = build();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->findCandidates(nullptr, 720.0), nullptr);
    // A query the engine cannot read gives a cursor without candidates.
    for (const char* bad : {"SN=(\"GRANT\"", "NOINDEX=\"GRANT\"", ""}) {
        TOruRef<COruGCQueryImpl> q(
            new COruGCQueryImpl(U("FENAME"), COruUString(), U(bad), COruUString()));
        TOruRef<IOruCursor> c(s->findCandidates(q.get(), 720.0));
        ASSERT_TRUE(c) << bad;
        EXPECT_EQ(c->hasMore(), 0) << bad;
        EXPECT_EQ(c->next(), nullptr) << bad;
    }
    // The negation of a name the index does not hold stands for every
    // record (the engine answers -1 on every call): the search ends, and
    // gives no candidates rather than the whole layer.
    EXPECT_TRUE(find(s.get(), "#SN=\"NOSUCHSTREETNAME\"").empty());
    // A plain query (no index expression) finds nothing either.
    TOruRef<COruQueryImpl> plain(new COruQueryImpl(U("FENAME"), COruUString(), COruUString()));
    TOruRef<IOruCursor> none(s->findCandidates(plain.get(), 720.0));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->hasMore(), 0);

    // Three candidates: more at -1, 0 and 1, none at 2.
    TOruRef<COruGCQueryImpl> q(new COruGCQueryImpl(U("FENAME #SHAPE#"), COruUString(),
                                                   U("SN=\"CRAWFORD\""), COruUString()));
    TOruRef<IOruCursor> c(s->findCandidates(q.get(), 720.0));
    ASSERT_TRUE(c);
    auto* cursor = static_cast<INSCursor*>(c.get());
    ASSERT_GE(cursor->getCount(), 3);
    int n = cursor->getCount();
    std::vector<TOruRef<IOruRow>> first;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(c->hasMore(), 1) << i;
        first.emplace_back(c->next());
        ASSERT_NE(first.back().get(), nullptr);
    }
    EXPECT_EQ(c->hasMore(), 0);
    EXPECT_EQ(c->next(), nullptr);
    c->reset();
    for (int i = 0; i < n; ++i) {
        TOruRef<IOruRow> again(c->next());
        EXPECT_EQ(again.get(), first[static_cast<size_t>(i)].get());
    }
    TOruRef<IOruObject> self(c->queryInterface(0));
    EXPECT_EQ(self.get(), static_cast<IOruObject*>(c.get()));
    EXPECT_EQ(c->queryInterface(8), nullptr);
    COruUString text(u"x");
    c->getError(text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(c->isValid(), 1);
}

TEST_F(GCIndexServiceTest, ServicesAreSharedByFeatureClassDirectoryAndStyle) {
    TOruRef<IOruGCIndexService> built = build();
    ASSERT_TRUE(built);
    built.reset();
    int before = COruGCIndexServiceImpl::liveServices();
    TOruRef<IOruGCIndexService> a = open();
    TOruRef<IOruGCIndexService> b = open();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(static_cast<COruGCIndexServiceImpl*>(a.get())->getRefCount(), 2);
    EXPECT_EQ(COruGCIndexServiceImpl::liveServices(), before + 1);
    // Another style is another service (here: without files, so none).
    {
        ScopedFakeHandler log;
        EXPECT_EQ(createGCIndexService(fc.get(), U(dir.path()), "CA", 0), nullptr);
        ASSERT_FALSE(log.handler.messages.empty());
        EXPECT_NE(log.handler.messages[0].firstText.find("meagher_streetsCA.xrf"),
                  std::string::npos);
    }
    // A feature class named "meagher_streetsUS" without a style names the
    // same files as "meagher_streets" with "US": the definition says whose
    // it is, and the other one is refused.
    dir.write("meagher_streetsUS.xrf", xrfText(dir.file("meagher_streetsUS.gci"), streetIndexes(),
                                               " featureclass=\"meagher_streets\" style=\"US\""));
    TOruRef<ProxyClass> twin(new ProxyClass(fc.get(), "meagher_streetsUS"));
    {
        ScopedFakeHandler log;
        EXPECT_EQ(createGCIndexService(twin.get(), U(dir.path()), nullptr, 0), nullptr);
        ASSERT_EQ(log.handler.messages.size(), 1u);
        EXPECT_EQ(log.handler.messages[0].key, "msgXRFOTHER");
    }
    // The rightful owner still reads it.
    TOruRef<IOruGCIndexService> own(createGCIndexService(fc.get(), U(dir.path() + "/"), "US", 0));
    EXPECT_TRUE(own);
    a.reset();
    b.reset();
    own.reset();
    EXPECT_EQ(COruGCIndexServiceImpl::liveServices(), before);
}

TEST_F(GCIndexServiceTest, NamesOutsideAsciiFindTheirCachedService) {
    // The files are named by the UTF-8 text of the feature class's name, and
    // the cache compares that same text: a second request finds the first
    // service instead of making (and reading) another.
    const std::string name = "Stra\xC3\x9F"
                             "e:\xC3\xA9t\xC3\xA9";
    const std::string base = "Stra\xC3\x9F"
                             "e.infmx.\xC3\xA9t\xC3\xA9US";
    dir.write(base + ".xrf", xrfText(dir.file(base + ".gci"), streetIndexes()));
    TOruRef<ProxyClass> named(new ProxyClass(fc.get(), name));
    TOruRef<IOruGCIndexService> built(createGCIndexService(named.get(), U(dir.path()), "US", 1));
    ASSERT_TRUE(built);
    EXPECT_TRUE(dir.exists(base + ".gci"));
    int before = COruGCIndexServiceImpl::liveServices();
    TOruRef<IOruGCIndexService> again(createGCIndexService(named.get(), U(dir.path()), "US", 0));
    EXPECT_EQ(again.get(), built.get());
    EXPECT_EQ(COruGCIndexServiceImpl::liveServices(), before);
    EXPECT_EQ(static_cast<COruGCIndexServiceImpl*>(again.get())->getRefCount(), 2);
    EXPECT_FALSE(find(again.get(), "SN=\"GRANT\"").empty());
}

TEST_F(GCIndexServiceTest, NamesOfEngineFeatureClassesAndMissingFiles) {
    TOruRef<ProxyClass> engine(new ProxyClass(fc.get(), "db:owner.roads"));
    ScopedFakeHandler log;
    EXPECT_EQ(createGCIndexService(engine.get(), U(dir.path()), "US", 0), nullptr);
    ASSERT_EQ(log.handler.messages.size(), 1u);
    EXPECT_EQ(log.handler.messages[0].key, "msgFLCNTPRS");
    EXPECT_EQ(log.handler.messages[0].firstText, dir.file("db.infmx.owner.roadsUS.xrf"));
    // Names that would lead out of the index directory.
    for (const char* style : {"/../x", "../x", "a/b"}) {
        ScopedFakeHandler refused;
        EXPECT_EQ(createGCIndexService(fc.get(), U(dir.path()), style, 1), nullptr) << style;
        ASSERT_EQ(refused.handler.messages.size(), 1u);
        EXPECT_EQ(refused.handler.messages[0].key, "msgBADNAME");
    }
    // No feature class or no directory: no service.
    EXPECT_EQ(createGCIndexService(nullptr, U(dir.path()), "US", 0), nullptr);
    EXPECT_EQ(createGCIndexService(fc.get(), COruUString(), "US", 0), nullptr);
}

TEST_F(GCIndexServiceTest, SearchesNeverCreateOrFollowIndexFiles) {
    // Open mode on a definition whose index file is missing: refused, and
    // nothing is created.
    {
        ScopedFakeHandler log;
        EXPECT_EQ(open().get(), nullptr);
        ASSERT_EQ(log.handler.messages.size(), 1u);
        EXPECT_EQ(log.handler.messages[0].key, "msgINDXFLINVLD");
    }
    EXPECT_FALSE(dir.exists("meagher_streetsUS.gci"));
    // A file of another kind in its place is refused too.
    dir.write("meagher_streetsUS.gci", std::string(4096, 'x'));
    EXPECT_EQ(open().get(), nullptr);
    // A built index, then the file goes while the service lives: the search
    // finds nothing and makes no file.
    {
        TOruRef<IOruGCIndexService> s = build();
        ASSERT_TRUE(s);
        ASSERT_FALSE(find(s.get(), "SN=\"GRANT\"").empty());
        ASSERT_EQ(unlink(dir.file("meagher_streetsUS.gci").c_str()), 0);
        EXPECT_TRUE(find(s.get(), "SN=\"GRANT\"").empty());
        EXPECT_FALSE(dir.exists("meagher_streetsUS.gci"));
    }
    // An index file that is a link to a real index is not opened.
    TempDir elsewhere;
    elsewhere.write("meagher_streetsUS.xrf",
                    xrfText(elsewhere.file("meagher_streetsUS.gci"), streetIndexes()));
    {
        TOruRef<IOruGCIndexService> real(
            createGCIndexService(fc.get(), U(elsewhere.path()), "US", 1));
        ASSERT_TRUE(real);
    }
    ASSERT_EQ(symlink(elsewhere.file("meagher_streetsUS.gci").c_str(),
                      dir.file("meagher_streetsUS.gci").c_str()),
              0);
    {
        ScopedFakeHandler log;
        EXPECT_EQ(open().get(), nullptr);
    }
    // A build replaces the link by a file of its own and leaves the linked
    // index as it was.
    std::string linked = elsewhere.read("meagher_streetsUS.gci");
    TOruRef<IOruGCIndexService> rebuilt = build();
    ASSERT_TRUE(rebuilt);
    struct stat st;
    ASSERT_EQ(lstat(dir.file("meagher_streetsUS.gci").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(elsewhere.read("meagher_streetsUS.gci"), linked);
}

TEST_F(GCIndexServiceTest, AFailedBuildLeavesTheLiveIndex) {
    {
        TOruRef<IOruGCIndexService> s = build();
        ASSERT_TRUE(s);
    }
    std::string live = dir.read("meagher_streetsUS.gci");
    ASSERT_FALSE(live.empty());
    // No records, or a search that cannot run: the build fails, the live
    // index stays as it was, and no build directory is left behind.
    for (int failure = 0; failure < 2; ++failure) {
        TOruRef<ProxyClass> broken(new ProxyClass(fc.get(), "meagher_streets"));
        broken->noRecords = failure == 0;
        broken->noSearch = failure == 1;
        EXPECT_EQ(createGCIndexService(broken.get(), U(dir.path()), "US", 1), nullptr);
        EXPECT_EQ(dir.read("meagher_streetsUS.gci"), live);
        std::string cmd = "ls -A '" + dir.path() + "' | grep -c kellins-build > /dev/null";
        EXPECT_NE(std::system(cmd.c_str()), 0) << "a build directory was left";
    }
    // The live index still serves.
    TOruRef<IOruGCIndexService> s = open();
    ASSERT_TRUE(s);
    EXPECT_FALSE(find(s.get(), "SN=\"GRANT\"").empty());
}

TEST_F(GCIndexServiceTest, TheShapefileHandsOutItsIndexService) {
    // The shapefile's own directory when it has no index directory ...
    TOruRef<IOruGCIndexService> none(fc->getGCIndexService("US", 0));
    EXPECT_FALSE(none); // no index files beside the fixture
    // ... its index directory when it has one, and a given directory first.
    TOruRef<IOruFeatureClass> indexed = openStreets(dir.path());
    ASSERT_TRUE(indexed);
    TOruRef<IOruGCIndexService> built(indexed->getGCIndexService("US", 1));
    ASSERT_TRUE(built);
    TOruRef<IOruGCIndexService> again(indexed->getGCIndexService2(COruUString(), "US", 0));
    EXPECT_EQ(again.get(), built.get());
    // Another feature class object of the same file gets a service of its
    // own (a service reads its candidates through its one feature class),
    // kept for it and searching the same index files.
    TOruRef<IOruGCIndexService> given(fc->getGCIndexService2(U(dir.path()), "US", 0));
    ASSERT_TRUE(given);
    EXPECT_NE(given.get(), built.get());
    TOruRef<IOruGCIndexService> givenAgain(fc->getGCIndexService2(U(dir.path()), "US", 0));
    EXPECT_EQ(givenAgain.get(), given.get());
    EXPECT_FALSE(find(given.get(), "SN=\"GRANT\"").empty());
    EXPECT_EQ(find(given.get(), "SN=\"GRANT\""), find(built.get(), "SN=\"GRANT\""));
}

} // namespace
