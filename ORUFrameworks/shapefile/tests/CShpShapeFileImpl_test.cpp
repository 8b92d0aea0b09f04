#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "COruQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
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
    COruQueryImpl* q = new COruQueryImpl(COruUString(subfields), COruUString(), COruUString());
    IOruCursor* c = fc->search(q);
    int n = -1;
    if (c) {
        n = 0;
        while (c->hasMore()) {
            IOruRow* row = c->next();
            EXPECT_NE(row, nullptr) << "null while hasMore";
            if (!row)
                break;
            row->release();
            ++n;
        }
        c->release();
    }
    q->release();
    return n;
}

} // namespace

TEST(CShpShapeFileImpl, OpensARealPolygonLayer) {
    std::string src = shared("fiona-tests/coutwildrnp");
    ASSERT_FALSE(src.empty());
    Data d;
    d.copy(src, "wild");
    CShpShapeFileImpl* fc = make(d.dir.path(), "wild");
    ASSERT_EQ(fc->open(), 0);
    EXPECT_EQ(fc->getOpenCount(), 1);
    EXPECT_EQ(fc->getShapeCount(), 67);
    EXPECT_EQ(fc->getFeatureType(), ORU_FEATURE_AREA);
    EXPECT_EQ(fc->getShapeFieldName(), COruUString("#SHAPE#"));
    EXPECT_FALSE(fc->usesSpatialIndex()); // no pair, no index directory
    IOruEnvelope* ext = fc->getExtent();
    ASSERT_NE(ext, nullptr);
    EXPECT_DOUBLE_EQ(ext->getMinX(), -113.56424713134766);
    EXPECT_DOUBLE_EQ(ext->getMinY() + ext->getHeight(), 41.99627685546875);
    ext->release();
    EXPECT_GT(fc->getFieldCount(), 0);
    EXPECT_NE(fc->getCoordSys(), nullptr); // from the .prj
    fc->getCoordSys()->release();
    fc->getCoordSys()->release();
    EXPECT_EQ(fc->getCodePage(), COruUString("ISO-8859-1")); // the .cpg, trimmed

    IOruRow* all = fc->getRecord(1, COruUString("#ALL#"));
    ASSERT_NE(all, nullptr);
    IOruFeature* feature = static_cast<IOruFeature*>(all->queryInterface(ORU_IID_FEATURE));
    ASSERT_NE(feature, nullptr);
    IOruFeatureGeometry* g = feature->getGeometry();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getType(), 3);
    g->release();
    feature->release();
    EXPECT_GE(all->find(COruUString("#SHAPE#")), 0);
    const int allFields = all->getFieldCount();
    all->release();

    IOruField* first = fc->getField(0);
    ASSERT_NE(first, nullptr);
    IOruRow* one = fc->getRecord(1, first->getName());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getFieldCount(), 1);
    EXPECT_LT(one->getFieldCount(), allFields);
    IOruFeature* withShape = static_cast<IOruFeature*>(one->queryInterface(ORU_IID_FEATURE));
    ASSERT_NE(withShape, nullptr); // the shape comes along
    withShape->release();
    one->release();
    first->release();

    EXPECT_EQ(countAll(fc, "#ALL#"), 67);
    COruQueryImpl* q = new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString());
    EXPECT_EQ(fc->getRecCount(q), 67);
    EXPECT_EQ(q->getSubFields(), COruUString("#ALL#"));
    q->release();
    EXPECT_EQ(fc->getRecCount(nullptr), 67);
    fc->release();
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 0);
}

TEST(CShpShapeFileImpl, HeaderOnlyAndNullShapeFiles) {
    Data d;
    d.copy(shptest::fixture("shapetype"), "empty");
    d.copy(shptest::fixture("dtype"), "nulls");
    CShpShapeFileImpl* empty = make(d.dir.path(), "empty");
    ASSERT_EQ(empty->open(), 0);
    EXPECT_EQ(empty->getShapeCount(), 0);
    EXPECT_EQ(countAll(empty, "#ALL#"), 0);
    empty->release();

    CShpShapeFileImpl* nulls = make(d.dir.path(), "nulls");
    ASSERT_EQ(nulls->open(), 0);
    EXPECT_EQ(nulls->getFeatureType(), ORU_FEATURE_UNKNOWN);
    IOruRow* row = nulls->getRecord(1, COruUString("#ALL#"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->queryInterface(ORU_IID_FEATURE), nullptr); // a row, no shape
    row->release();
    nulls->release();
}

TEST(CShpShapeFileImpl, MissingFilesFailTheOpenAndAReopenWorks) {
    Data d;
    d.copy(shptest::fixture("point"), "p");
    ASSERT_EQ(::rename(d.dir.file("p.shx").c_str(), d.dir.file("p.hidden").c_str()), 0);
    CShpShapeFileImpl* fc = make(d.dir.path(), "p");
    EXPECT_EQ(fc->open(), -1);
    EXPECT_EQ(fc->getOpenCount(), 0);
    ASSERT_EQ(::rename(d.dir.file("p.hidden").c_str(), d.dir.file("p.shx").c_str()), 0);
    EXPECT_EQ(fc->open(), 0);
    EXPECT_EQ(fc->getShapeCount(), 1);
    fc->release();

    // A truncated main file is refused, not read past its end.
    auto shp = shptest::readFile(d.dir.file("p.shp"));
    shp.resize(shp.size() - 8);
    shptest::writeFile(d.dir.file("p.shp"), shp);
    fc = make(d.dir.path(), "p");
    EXPECT_NE(fc->open(), 0);
    fc->release();
}

TEST(CShpShapeFileImpl, TwoFeatureClassesShareOneRTree) {
    Data d;
    d.copy(shptest::fixture("polygon"), "poly");
    const int before = RTreeManager.getCount();
    CShpShapeFileImpl* a = make(d.dir.path(), "poly");
    CShpShapeFileImpl* b = make(d.dir.path(), "poly");
    ASSERT_EQ(a->open(), 0);
    ASSERT_EQ(b->open(), 0);
    // Opening reads the headers only: the tree is built by the first search.
    EXPECT_EQ(RTreeManager.getCount(), before);
    ASSERT_EQ(a->ensureSpatialAccess(), 0);
    ASSERT_EQ(b->ensureSpatialAccess(), 0);
    EXPECT_EQ(RTreeManager.getCount(), before + 1);
    a->release();
    EXPECT_EQ(RTreeManager.getCount(), before + 1);
    b->release();
    EXPECT_EQ(RTreeManager.getCount(), before);
}

TEST(CShpShapeFileImpl, IndexDirectoryAndCloneCarryTheSettings) {
    std::string src = shared("tiger-pelias/tl_2024_30059_addrfeat");
    ASSERT_FALSE(src.empty());
    Data d;
    TempDir indexes;
    d.copy(src, "roads");
    CShpShapeFileImpl* fc = make(d.dir.path(), "roads", indexes.path());
    ASSERT_EQ(fc->open(), 0);
    ASSERT_EQ(fc->ensureSpatialAccess(), 0);
    EXPECT_TRUE(fc->usesSpatialIndex());
    EXPECT_EQ(::access(d.dir.file("roads.sbn").c_str(), F_OK), -1); // nothing beside the data
    CShpShapeFileImpl* copy = static_cast<CShpShapeFileImpl*>(fc->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getOpenCount(), 0);
    EXPECT_EQ(copy->getIndexDirectory(), fc->getIndexDirectory());
    ASSERT_EQ(copy->open(), 0);
    EXPECT_EQ(countAll(copy, "#ID#"), 666);
    copy->release();
    fc->release();
}

namespace {

// The records a whole-world box search finds (the exact area relation).
int countInWorld(CShpShapeFileImpl* fc) {
    COruSpatialQueryImpl* q =
        new COruSpatialQueryImpl(COruUString("#ID#"), COruUString(), COruUString());
    CShpBoundingBoxImpl box(-180, -90, 180, 90);
    IOruFeatureGeometry* g = box.toGeometry();
    COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, 1);
    q->addSpatialFilter(f);
    f->release();
    g->release();
    IOruCursor* c = fc->search(q);
    int n = -1;
    if (c) {
        n = 0;
        while (c->hasMore()) {
            IOruRow* row = c->next();
            if (!row)
                break;
            row->release();
            ++n;
        }
        c->release();
    }
    q->release();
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
        CShpShapeFileImpl* fc =
            new CShpShapeFileImpl(COruUString(d.dir.path().c_str()), COruUString("l"), nullptr,
                                  COruUString(), COruUString(), check, 0);
        ASSERT_EQ(fc->open(), 0);
        EXPECT_EQ(countInWorld(fc), 67);
        // Another feature class keeps the old files and their tree alive.
        CShpShapeFileImpl* old = make(d.dir.path(), "l");
        ASSERT_EQ(old->open(), 0);
        EXPECT_EQ(countInWorld(old), 67);
        replaceByRename(d.dir.path(), world, "l");
        EXPECT_EQ(countInWorld(fc), 177);
        CShpShapeFileImpl* fresh = make(d.dir.path(), "l");
        ASSERT_EQ(fresh->open(), 0);
        EXPECT_EQ(countInWorld(fresh), 177);
        fresh->release();
        old->release();
        fc->release();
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
    CShpShapeFileImpl* a = make(d.dir.path(), "l");
    ASSERT_EQ(a->open(), 0);
    ASSERT_EQ(a->getShapeCount(), 177);
    for (const char* ext : {".shp", ".shx", ".dbf"})
        shptest::writeFile(d.dir.file(std::string("l") + ext),
                           shptest::readFile(wild + ext)); // shorter
    CShpShapeFileImpl* b = make(d.dir.path(), "l");
    ASSERT_EQ(b->open(), 0);
    EXPECT_EQ(b->getShapeCount(), 67);
    EXPECT_EQ(countInWorld(b), 67);
    for (const char* ext : {".shp", ".shx", ".dbf"})
        shptest::writeFile(d.dir.file(std::string("l") + ext),
                           shptest::readFile(world + ext)); // longer again
    CShpShapeFileImpl* c = make(d.dir.path(), "l");
    ASSERT_EQ(c->open(), 0);
    EXPECT_EQ(c->getShapeCount(), 177);
    EXPECT_EQ(countInWorld(c), 177);
    c->release();
    b->release();
    a->release();
}

// A record that cannot be read gives null and leaves the searches of the
// feature class alone.
TEST(CShpShapeFileImpl, AFailedRecordReadStopsNoSearch) {
    std::string src = shared("fiona-tests/coutwildrnp");
    ASSERT_FALSE(src.empty());
    Data d;
    d.copy(src, "wild");
    CShpShapeFileImpl* fc = make(d.dir.path(), "wild");
    ASSERT_EQ(fc->open(), 0);
    COruQueryImpl* q = new COruQueryImpl(COruUString("#ID#"), COruUString(), COruUString());
    IOruCursor* c = fc->search(q);
    ASSERT_NE(c, nullptr);
    int n = 0;
    for (unsigned long bad : {0ul, 68ul, 100000ul}) {
        EXPECT_EQ(fc->getRecord(bad, COruUString("#ALL#")), nullptr) << bad;
        EXPECT_EQ(fc->getLastError(), 0) << bad;
        IOruRow* row = c->next();
        ASSERT_NE(row, nullptr);
        row->release();
        ++n;
    }
    while (c->hasMore()) {
        IOruRow* row = c->next();
        if (!row)
            break;
        row->release();
        ++n;
    }
    EXPECT_EQ(n, 67);
    EXPECT_NE(c->isValid(), 0);
    c->release();
    q->release();
    fc->release();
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
        CShpShapeFileImpl* fc = make(d.dir.path(), "l");
        ASSERT_EQ(fc->open(), 0);
        EXPECT_TRUE(reported());
        EXPECT_EQ(fc->getShapeCount(), 10);
        EXPECT_EQ(countAll(fc, "#ID#"), 10);
        EXPECT_EQ(countInWorld(fc), 10);
        fc->release();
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
        CShpShapeFileImpl* fc = make(d.dir.path(), "l");
        ASSERT_EQ(fc->open(), 0);
        EXPECT_TRUE(reported());
        EXPECT_EQ(countAll(fc, "#ID#"), 5);
        EXPECT_EQ(countInWorld(fc), 5);
        fc->release();
    }
}
