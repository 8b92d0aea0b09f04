#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "COruCoordSys.h"
#include "COruPt.h"
#include "COruQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruString.h"
#include "COruVariant.h"
#include "CShpBoundingBoxImpl.h"
#include "CShpFilePool.h"
#include "CShpRTreeManager.h"
#include "CShpShapeFileImpl.h"
#include "FakeErrorHandler.h"
#include "IOruCoordSys.h"
#include "IOruCursor.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "shptesthelp.h"

using shptest::TempDir;

namespace {

// A directory holding copies of shapefiles (all their side files).
struct Data {
    TempDir dir;
    void copy(const std::string& source, const std::string& name) {
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".sbn", ".sbx"}) {
            std::string from = source + ext;
            if (::access(from.c_str(), R_OK) == 0)
                shptest::copyFile(from, dir.file(name + ext));
        }
    }
};

std::string shared(const std::string& rel) {
    std::string p = shptest::sharedData(rel + ".shp");
    return p.empty() ? p : p.substr(0, p.size() - 4);
}

CShpShapeFileImpl* make(const std::string& dir, const char* name,
                        const std::string& indexDir = "") {
    return new CShpShapeFileImpl(COruUString(dir.c_str()), COruUString(name), nullptr,
                                 COruUString(indexDir.c_str()), COruUString(), 1, 0);
}

int countAll(CShpShapeFileImpl* fc, const char* subfields) {
    TOruRef<COruQueryImpl> q(
        new COruQueryImpl(COruUString(subfields), COruUString(), COruUString()));
    TOruRef<IOruCursor> c(fc->search(q.get()));
    int n = -1;
    if (c) {
        n = 0;
        while (c->hasMore()) {
            TOruRef<IOruRow> row(c->next());
            EXPECT_NE(row.get(), nullptr) << "null while hasMore";
            if (!row)
                break;
            row.reset();
            ++n;
        }
    }
    return n;
}

} // namespace

TEST(CShpShapeFileImpl, OpensARealPolygonLayer) {
    std::string src = shared("fiona-tests/coutwildrnp");
    ASSERT_FALSE(src.empty());
    Data d;
    d.copy(src, "wild");
    TOruRef<CShpShapeFileImpl> fc(make(d.dir.path(), "wild"));
    ASSERT_EQ(fc->open(), 0);
    EXPECT_EQ(fc->getOpenCount(), 1);
    EXPECT_EQ(fc->getShapeCount(), 67);
    EXPECT_EQ(fc->getFeatureType(), ORU_FEATURE_AREA);
    EXPECT_EQ(fc->getShapeFieldName(), COruUString("#SHAPE#"));
    EXPECT_FALSE(fc->usesSpatialIndex()); // no pair, no index directory
    TOruRef<IOruEnvelope> ext(fc->getExtent());
    ASSERT_NE(ext.get(), nullptr);
    EXPECT_DOUBLE_EQ(ext->getMinX(), -113.56424713134766);
    EXPECT_DOUBLE_EQ(ext->getMinY() + ext->getHeight(), 41.99627685546875);
    ext.reset();
    EXPECT_GT(fc->getFieldCount(), 0);
    EXPECT_NE(TOruRef<IOruCoordSys>(fc->getCoordSys()).get(), nullptr); // from the .prj
    EXPECT_EQ(fc->getCodePage(), COruUString("ISO-8859-1"));            // the .cpg, trimmed

    TOruRef<IOruRow> all(fc->getRecord(1, COruUString("#ALL#")));
    ASSERT_NE(all.get(), nullptr);
    TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(all.get(), ORU_IID_FEATURE);
    ASSERT_NE(feature.get(), nullptr);
    TOruRef<IOruFeatureGeometry> g(feature->getGeometry());
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(g->getType(), 3);
    g.reset();
    feature.reset();
    EXPECT_GE(all->find(COruUString("#SHAPE#")), 0);
    const int allFields = all->getFieldCount();
    all.reset();

    TOruRef<IOruField> first(fc->getField(0));
    ASSERT_NE(first.get(), nullptr);
    TOruRef<IOruRow> one(fc->getRecord(1, first->getName()));
    ASSERT_NE(one.get(), nullptr);
    EXPECT_EQ(one->getFieldCount(), 1);
    EXPECT_LT(one->getFieldCount(), allFields);
    TOruRef<IOruFeature> withShape = oruQuery<IOruFeature>(one.get(), ORU_IID_FEATURE);
    ASSERT_NE(withShape.get(), nullptr); // the shape comes along
    withShape.reset();
    one.reset();
    first.reset();

    EXPECT_EQ(countAll(fc.get(), "#ALL#"), 67);
    TOruRef<COruQueryImpl> q(new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    EXPECT_EQ(fc->getRecCount(q.get()), 67);
    EXPECT_EQ(q->getSubFields(), COruUString("#ALL#"));
    q.reset();
    EXPECT_EQ(fc->getRecCount(nullptr), 67);
    fc.reset();
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 0);
}

TEST(CShpShapeFileImpl, HeaderOnlyAndNullShapeFiles) {
    Data d;
    d.copy(shptest::fixture("shapetype"), "empty");
    d.copy(shptest::fixture("dtype"), "nulls");
    TOruRef<CShpShapeFileImpl> empty(make(d.dir.path(), "empty"));
    ASSERT_EQ(empty->open(), 0);
    EXPECT_EQ(empty->getShapeCount(), 0);
    EXPECT_EQ(countAll(empty.get(), "#ALL#"), 0);
    empty.reset();

    TOruRef<CShpShapeFileImpl> nulls(make(d.dir.path(), "nulls"));
    ASSERT_EQ(nulls->open(), 0);
    EXPECT_EQ(nulls->getFeatureType(), ORU_FEATURE_UNKNOWN);
    TOruRef<IOruRow> row(nulls->getRecord(1, COruUString("#ALL#")));
    ASSERT_NE(row.get(), nullptr);
    EXPECT_EQ(row->queryInterface(ORU_IID_FEATURE), nullptr); // a row, no shape
}

TEST(CShpShapeFileImpl, MissingFilesFailTheOpenAndAReopenWorks) {
    Data d;
    d.copy(shptest::fixture("point"), "p");
    ASSERT_EQ(::rename(d.dir.file("p.shx").c_str(), d.dir.file("p.hidden").c_str()), 0);
    TOruRef<CShpShapeFileImpl> fc(make(d.dir.path(), "p"));
    EXPECT_EQ(fc->open(), -1);
    EXPECT_EQ(fc->getOpenCount(), 0);
    ASSERT_EQ(::rename(d.dir.file("p.hidden").c_str(), d.dir.file("p.shx").c_str()), 0);
    EXPECT_EQ(fc->open(), 0);
    EXPECT_EQ(fc->getShapeCount(), 1);
    fc.reset();

    // A truncated main file is refused, not read past its end.
    auto shp = shptest::readFile(d.dir.file("p.shp"));
    shp.resize(shp.size() - 8);
    shptest::writeFile(d.dir.file("p.shp"), shp);
    fc.reset(make(d.dir.path(), "p"));
    EXPECT_NE(fc->open(), 0);
}

TEST(CShpShapeFileImpl, TwoFeatureClassesShareOneRTree) {
    Data d;
    d.copy(shptest::fixture("polygon"), "poly");
    const int before = RTreeManager.getCount();
    TOruRef<CShpShapeFileImpl> a(make(d.dir.path(), "poly"));
    TOruRef<CShpShapeFileImpl> b(make(d.dir.path(), "poly"));
    ASSERT_EQ(a->open(), 0);
    ASSERT_EQ(b->open(), 0);
    // Opening reads the headers only: the tree is built by the first search.
    EXPECT_EQ(RTreeManager.getCount(), before);
    ASSERT_EQ(a->ensureSpatialAccess(), 0);
    ASSERT_EQ(b->ensureSpatialAccess(), 0);
    EXPECT_EQ(RTreeManager.getCount(), before + 1);
    a.reset();
    EXPECT_EQ(RTreeManager.getCount(), before + 1);
    b.reset();
    EXPECT_EQ(RTreeManager.getCount(), before);
}

TEST(CShpShapeFileImpl, IndexDirectoryAndCloneCarryTheSettings) {
    std::string src = shared("tiger-pelias/tl_2024_30059_addrfeat");
    ASSERT_FALSE(src.empty());
    Data d;
    TempDir indexes;
    d.copy(src, "roads");
    TOruRef<CShpShapeFileImpl> fc(make(d.dir.path(), "roads", indexes.path()));
    ASSERT_EQ(fc->open(), 0);
    ASSERT_EQ(fc->ensureSpatialAccess(), 0);
    EXPECT_TRUE(fc->usesSpatialIndex());
    EXPECT_EQ(::access(d.dir.file("roads.sbn").c_str(), F_OK), -1); // nothing beside the data
    TOruRef<CShpShapeFileImpl> copy(static_cast<CShpShapeFileImpl*>(fc->clone()));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->getOpenCount(), 0);
    EXPECT_EQ(copy->getIndexDirectory(), fc->getIndexDirectory());
    ASSERT_EQ(copy->open(), 0);
    EXPECT_EQ(countAll(copy.get(), "#ID#"), 666);
}

namespace {

// The records a whole-world box search finds (the exact area relation).
int countInWorld(CShpShapeFileImpl* fc) {
    TOruRef<COruSpatialQueryImpl> q(
        new COruSpatialQueryImpl(COruUString("#ID#"), COruUString(), COruUString()));
    CShpBoundingBoxImpl box(-180, -90, 180, 90);
    TOruRef<IOruFeatureGeometry> g(box.toGeometry());
    TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
    q->addSpatialFilter(f.get());
    f.reset();
    g.reset();
    TOruRef<IOruCursor> c(fc->search(q.get()));
    int n = -1;
    if (c) {
        n = 0;
        while (c->hasMore()) {
            TOruRef<IOruRow> row(c->next());
            if (!row)
                break;
            row.reset();
            ++n;
        }
    }
    return n;
}

// Puts the files of `source` in place of the layer `name` of the directory
// the way tools do: written beside and renamed over.
void replaceByRename(const std::string& dir, const std::string& source, const std::string& name) {
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::string tmp = dir + "/new" + ext;
        shptest::copyFile(source + ext, tmp);
        ASSERT_EQ(::rename(tmp.c_str(), (dir + "/" + name + ext).c_str()), 0);
    }
}

} // namespace

// A shapefile replaced on disk while its feature class is open is searched
// as it now is, with or without the change check: the candidates never come
// from an index of the old file.
TEST(CShpShapeFileImpl, AShapefileReplacedOnDiskIsSearchedAsItNowIs) {
    std::string wild = shared("fiona-tests/coutwildrnp");
    std::string world = shared("natural-earth-geopandas/110m/ne_110m_admin_0_countries");
    ASSERT_FALSE(wild.empty() || world.empty());
    for (int check : {1, 0}) {
        SCOPED_TRACE(check);
        Data d;
        d.copy(wild, "l");
        TOruRef<CShpShapeFileImpl> fc(
            new CShpShapeFileImpl(COruUString(d.dir.path().c_str()), COruUString("l"), nullptr,
                                  COruUString(), COruUString(), check, 0));
        ASSERT_EQ(fc->open(), 0);
        EXPECT_EQ(countInWorld(fc.get()), 67);
        // Another feature class keeps the old files and their tree alive.
        TOruRef<CShpShapeFileImpl> old(make(d.dir.path(), "l"));
        ASSERT_EQ(old->open(), 0);
        EXPECT_EQ(countInWorld(old.get()), 67);
        replaceByRename(d.dir.path(), world, "l");
        EXPECT_EQ(countInWorld(fc.get()), 177);
        TOruRef<CShpShapeFileImpl> fresh(make(d.dir.path(), "l"));
        ASSERT_EQ(fresh->open(), 0);
        EXPECT_EQ(countInWorld(fresh.get()), 177);
    }
}

// A shapefile rewritten in place (same file, new length) opens while a
// reader of the old content still lives.
TEST(CShpShapeFileImpl, AFileRewrittenInPlaceOpensWithItsNewLength) {
    std::string wild = shared("fiona-tests/coutwildrnp");
    std::string world = shared("natural-earth-geopandas/110m/ne_110m_admin_0_countries");
    ASSERT_FALSE(wild.empty() || world.empty());
    Data d;
    d.copy(world, "l");
    TOruRef<CShpShapeFileImpl> a(make(d.dir.path(), "l"));
    ASSERT_EQ(a->open(), 0);
    ASSERT_EQ(a->getShapeCount(), 177);
    for (const char* ext : {".shp", ".shx", ".dbf"})
        shptest::writeFile(d.dir.file(std::string("l") + ext),
                           shptest::readFile(wild + ext)); // shorter
    TOruRef<CShpShapeFileImpl> b(make(d.dir.path(), "l"));
    ASSERT_EQ(b->open(), 0);
    EXPECT_EQ(b->getShapeCount(), 67);
    EXPECT_EQ(countInWorld(b.get()), 67);
    for (const char* ext : {".shp", ".shx", ".dbf"})
        shptest::writeFile(d.dir.file(std::string("l") + ext),
                           shptest::readFile(world + ext)); // longer again
    TOruRef<CShpShapeFileImpl> c(make(d.dir.path(), "l"));
    ASSERT_EQ(c->open(), 0);
    EXPECT_EQ(c->getShapeCount(), 177);
    EXPECT_EQ(countInWorld(c.get()), 177);
}

// A record that cannot be read gives null and leaves the searches of the
// feature class alone.
TEST(CShpShapeFileImpl, AFailedRecordReadStopsNoSearch) {
    std::string src = shared("fiona-tests/coutwildrnp");
    ASSERT_FALSE(src.empty());
    Data d;
    d.copy(src, "wild");
    TOruRef<CShpShapeFileImpl> fc(make(d.dir.path(), "wild"));
    ASSERT_EQ(fc->open(), 0);
    TOruRef<COruQueryImpl> q(new COruQueryImpl(COruUString("#ID#"), COruUString(), COruUString()));
    TOruRef<IOruCursor> c(fc->search(q.get()));
    ASSERT_NE(c.get(), nullptr);
    int n = 0;
    for (unsigned long bad : {0ul, 68ul, 100000ul}) {
        EXPECT_EQ(fc->getRecord(bad, COruUString("#ALL#")), nullptr) << bad;
        EXPECT_EQ(fc->getLastError(), 0) << bad;
        TOruRef<IOruRow> row(c->next());
        ASSERT_NE(row.get(), nullptr);
        row.reset();
        ++n;
    }
    while (c->hasMore()) {
        TOruRef<IOruRow> row(c->next());
        if (!row)
            break;
        row.reset();
        ++n;
    }
    EXPECT_EQ(n, 67);
    EXPECT_NE(c->isValid(), 0);
}

// An attribute table and an index file that disagree on the number of
// records: reported at open, and no search reads past the shorter.
TEST(CShpShapeFileImpl, RecordCountsThatDisagreeAreReportedAndBounded) {
    std::string src = shared("fiona-tests/coutwildrnp");
    ASSERT_FALSE(src.empty());
    ScopedFakeHandler scoped;
    FakeErrorHandler& handler = scoped.handler;
    auto reported = [&handler]() {
        for (const auto& m : handler.messages)
            if (m.key == "msgRECORDCOUNTMISMATCH")
                return true;
        return false;
    };
    {
        // The index file keeps 10 of the 67 shapes.
        Data d;
        d.copy(src, "l");
        auto shx = shptest::readFile(d.dir.file("l.shx"));
        shx.resize(100 + 10 * 8);
        shptest::putBE32(shx, 24, int32_t(shx.size() / 2));
        shptest::writeFile(d.dir.file("l.shx"), shx);
        TOruRef<CShpShapeFileImpl> fc(make(d.dir.path(), "l"));
        ASSERT_EQ(fc->open(), 0);
        EXPECT_TRUE(reported());
        EXPECT_EQ(fc->getShapeCount(), 10);
        EXPECT_EQ(countAll(fc.get(), "#ID#"), 10);
        EXPECT_EQ(countInWorld(fc.get()), 10);
    }
    handler.messages.clear();
    {
        // The table claims 5 records: the candidates past them are passed
        // over, the search goes on to its end.
        Data d;
        d.copy(src, "l");
        auto dbf = shptest::readFile(d.dir.file("l.dbf"));
        shptest::putLE32(dbf, 4, 5);
        shptest::writeFile(d.dir.file("l.dbf"), dbf);
        TOruRef<CShpShapeFileImpl> fc(make(d.dir.path(), "l"));
        ASSERT_EQ(fc->open(), 0);
        EXPECT_TRUE(reported());
        EXPECT_EQ(countAll(fc.get(), "#ID#"), 5);
        EXPECT_EQ(countInWorld(fc.get()), 5);
    }
}

namespace {

// The first line of a .prj.
std::string prjText(const std::string& path) {
    const std::vector<unsigned char> bytes = shptest::readFile(path);
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find_first_of("\r\n"));
}

void writeText(const std::string& path, const std::string& text) {
    shptest::writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// The system a data set hands out is the one its .prj text makes: the same
// name, text, code and kind, and the same projected point.
void expectSystemOfText(IOruCoordSys* cs, const std::string& text) {
    ASSERT_NE(cs, nullptr);
    TOruRef<COruCoordSys> fresh(new COruCoordSys());
    ASSERT_NE(fresh->setCoordSysString(COruString(text.c_str())), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(cs->coordSysString())),
              std::string(static_cast<const char*>(fresh->coordSysString())));
    EXPECT_EQ(std::string(static_cast<const char*>(cs->coordSysName())),
              std::string(static_cast<const char*>(fresh->coordSysName())));
    EXPECT_EQ(cs->coordSysID(), fresh->coordSysID());
    EXPECT_EQ(cs->isGeographic(), fresh->isGeographic());
    EXPECT_NE(cs->isEqual(fresh.get()), 0);
    TOruRef<COruCoordSys> mercator(new COruCoordSys());
    ASSERT_NE(mercator->setCoordSysID(3857), 0);
    COruPt a(12.5, 41.9), b(12.5, 41.9);
    if (!cs->isGeographic()) {
        ASSERT_NE(fresh->geogToProj(a), 0);
        b = a;
    }
    ASSERT_NE(cs->project(a, mercator.get()), 0);
    ASSERT_NE(fresh->project(b, mercator.get()), 0);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
}

} // namespace

// Every open of a data set gets a coordinate system of its own, the one its
// .prj makes; a .prj changed on disk is read again at the next open.
TEST(CShpShapeFileImpl, EachOpenGetsTheSystemItsPrjMakesAndAChangedPrjIsReadAgain) {
    std::string wild = shared("fiona-tests/coutwildrnp");
    std::string wagner =
        shared("natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes");
    ASSERT_FALSE(wild.empty() || wagner.empty());
    Data d;
    d.copy(wild, "l");
    const std::string wildText = prjText(wild + ".prj");
    const std::string wagnerText = prjText(wagner + ".prj");
    ASSERT_NE(wildText, wagnerText);
    TOruRef<IOruCoordSys> first, second;
    for (TOruRef<IOruCoordSys>* cs : {&first, &second}) {
        TOruRef<CShpShapeFileImpl> fc(make(d.dir.path(), "l"));
        ASSERT_EQ(fc->open(), 0);
        cs->reset(fc->getCoordSys());
        expectSystemOfText(cs->get(), wildText);
    }
    EXPECT_NE(first.get(), second.get()); // not one object shared by two data sets
    writeText(d.dir.file("l.prj"), wagnerText);
    TOruRef<CShpShapeFileImpl> changed(make(d.dir.path(), "l"));
    ASSERT_EQ(changed->open(), 0);
    TOruRef<IOruCoordSys> third(changed->getCoordSys());
    expectSystemOfText(third.get(), wagnerText);
    EXPECT_EQ(third->isGeographic(), 0);
    EXPECT_EQ(first->isGeographic(), 1);
    // A text that makes no system gives what it gave before the cache.
    writeText(d.dir.file("l.prj"), "GEOGCS[nonsense");
    TOruRef<CShpShapeFileImpl> bad(make(d.dir.path(), "l"));
    ASSERT_EQ(bad->open(), 0);
    TOruRef<IOruCoordSys> none(bad->getCoordSys());
    ASSERT_NE(none.get(), nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(none->coordSysString())), "");
}

// The .prj and the .cpg are found however their extensions are spelt, each
// alone or both, and a missing one leaves its default.
TEST(CShpShapeFileImpl, SideFilesAreFoundInAnyCaseOfTheirExtension) {
    std::string wild = shared("fiona-tests/coutwildrnp");
    ASSERT_FALSE(wild.empty());
    const std::vector<unsigned char> prj = shptest::readFile(wild + ".prj");
    struct Case {
        const char* prj; // null: none
        const char* cpg;
    } cases[] = {{".prj", ".cpg"},  {".PRJ", ".CPG"},  {".Prj", ".cPg"},
                 {nullptr, ".Cpg"}, {".pRJ", nullptr}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prj ? c.prj : "-") + " " + (c.cpg ? c.cpg : "-"));
        Data d;
        for (const char* ext : {".shp", ".shx", ".dbf"})
            shptest::copyFile(wild + ext, d.dir.file(std::string("l") + ext));
        if (c.prj)
            shptest::writeFile(d.dir.file(std::string("l") + c.prj), prj);
        if (c.cpg)
            writeText(d.dir.file(std::string("l") + c.cpg), " UTF-8 \n");
        // A side file of another data set in the same folder is not taken.
        writeText(d.dir.file("lx.cpg"), "CP1252");
        TOruRef<CShpShapeFileImpl> fc(make(d.dir.path(), "l"));
        ASSERT_EQ(fc->open(), 0);
        EXPECT_EQ(fc->getCodePage(), COruUString(c.cpg ? "UTF-8" : ""));
        TOruRef<IOruCoordSys> cs(fc->getCoordSys());
        if (c.prj) {
            ASSERT_NE(cs.get(), nullptr);
            EXPECT_EQ(cs->isGeographic(), 1);
        } else {
            EXPECT_TRUE(!cs || std::string(static_cast<const char*>(cs->coordSysString())).empty());
        }
    }
}
