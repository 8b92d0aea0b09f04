#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "COruCoordSys.h"
#include "COruPathImpl.h"
#include "COruQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruVariant.h"
#include "CShpBoundingBoxImpl.h"
#include "CShpCursorImpl.h"
#include "CShpNode.h"
#include "CShpShapeFileImpl.h"
#include "CShpShapeReader.h"
#include "IOruCursor.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "shptesthelp.h"

using shptest::TempDir;

namespace {

struct CursorImplLayer {
    TempDir dir;
    CShpShapeFileImpl* fc = nullptr;
    std::vector<ERectangle> boxes;

    explicit CursorImplLayer(const char* rel, const std::string& indexDir = "") {
        std::string src = shptest::sharedData(std::string(rel) + ".shp");
        if (src.empty())
            return;
        src.resize(src.size() - 4);
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".sbn", ".sbx"})
            if (::access((src + ext).c_str(), R_OK) == 0)
                shptest::copyFile(src + ext, dir.file(std::string("l") + ext));
        fc = new CShpShapeFileImpl(COruUString(dir.path().c_str()), COruUString("l"), nullptr,
                                   COruUString(indexDir.c_str()), COruUString(), 1, 0);
        if (fc->open() != 0)
            return;
        CShpShapeReader r;
        r.open(dir.file("l.shp").c_str(), dir.file("l.shx").c_str(), 0);
        for (int n = 1; n <= r.getShapeCount(); ++n) {
            ERectangle e;
            r.readEnvelope(n, e);
            boxes.push_back(e);
        }
    }
    ~CursorImplLayer() {
        if (fc)
            fc->release();
    }
};

IOruQuery* spatialQuery(const char* subfields, const char* where, const ERectangle& box,
                        int relation, int clip = 0) {
    COruSpatialQueryImpl* q =
        new COruSpatialQueryImpl(COruUString(subfields), COruUString(where), COruUString());
    CShpBoundingBoxImpl env(box.minX, box.minY, box.maxX, box.maxY);
    IOruFeatureGeometry* g = env.toGeometry();
    COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, relation);
    q->addSpatialFilter(f);
    q->setClip(clip);
    f->release();
    g->release();
    return q;
}

// Record numbers of every feature, in cursor order; null rows are counted.
std::vector<long> ids(IOruCursor* c, int* nullsWhileMore = nullptr) {
    std::vector<long> out;
    int nulls = 0;
    while (c && c->hasMore()) {
        IOruRow* row = c->next();
        if (!row) {
            ++nulls;
            break;
        }
        int i = row->find(COruUString("#ID#"));
        COruVariant* v = i >= 0 ? row->getValue(i) : nullptr;
        out.push_back(v ? long(*v) : -1);
        if (v)
            v->release();
        row->release();
    }
    if (nullsWhileMore)
        *nullsWhileMore = nulls;
    return out;
}

std::vector<long> search(CShpShapeFileImpl* fc, IOruQuery* q) {
    IOruCursor* c = fc->search(q);
    EXPECT_NE(c, nullptr);
    int nulls = 0;
    std::vector<long> v = ids(c, &nulls);
    EXPECT_EQ(nulls, 0);
    if (c)
        c->release();
    q->release();
    return v;
}

const ERectangle kWindow(-122.45, 37.74, -122.40, 37.78);

} // namespace

TEST(CShpCursorImpl, EnvelopeFilterOnTheForeignIndexAgreesWithBruteForce) {
    CursorImplLayer l("pyshp-tests/blockgroups");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    ASSERT_EQ(l.fc->ensureSpatialAccess(), 0);
    EXPECT_TRUE(l.fc->usesSpatialIndex());
    std::vector<long> expected;
    for (size_t i = 0; i < l.boxes.size(); ++i)
        if (shpIntersects(l.boxes[i], kWindow))
            expected.push_back(long(i) + 1);
    ASSERT_GT(expected.size(), 20u);
    // A plain table: ascending record numbers from the candidate list.
    EXPECT_EQ(search(l.fc, spatialQuery("#ID# #SHAPE#", "", kWindow, 0)), expected);

    // The exact relation keeps a subset.
    std::vector<long> exact = search(l.fc, spatialQuery("#ID#", "", kWindow, 1));
    EXPECT_LE(exact.size(), expected.size());
    EXPECT_GT(exact.size(), 0u);
    for (long id : exact)
        EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), id)) << id;
}

TEST(CShpCursorImpl, WhereClauseAndFilterTogether) {
    CursorImplLayer l("pyshp-tests/blockgroups");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    COruQueryImpl* attr =
        new COruQueryImpl(COruUString("#ID#"), COruUString("POP1990 > 1000"), COruUString());
    std::vector<long> where = search(l.fc, attr);
    EXPECT_EQ(where.size(), 410u);
    std::vector<long> expected;
    for (long id : where)
        if (shpIntersects(l.boxes[size_t(id - 1)], kWindow))
            expected.push_back(id);
    EXPECT_EQ(search(l.fc, spatialQuery("#ID#", "POP1990 > 1000", kWindow, 0)), expected);
}

TEST(CShpCursorImpl, RTreeRoadClipAndReset) {
    CursorImplLayer l("tiger-pelias/tl_2024_30059_addrfeat");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    EXPECT_FALSE(l.fc->usesSpatialIndex());
    const ERectangle window(-110.9, 46.4, -110.6, 46.7);
    std::vector<long> expected;
    for (size_t i = 0; i < l.boxes.size(); ++i)
        if (shpIntersects(l.boxes[i], window))
            expected.push_back(long(i) + 1);
    ASSERT_GT(expected.size(), 5u);

    IOruQuery* q = spatialQuery("#ID# #SHAPE#", "", window, 0, 1);
    IOruCursor* c = l.fc->search(q);
    ASSERT_NE(c, nullptr);
    // Cut to the filter area: every shape lies inside the window.
    int inside = 0;
    while (c->hasMore()) {
        IOruRow* row = c->next();
        ASSERT_NE(row, nullptr);
        IOruFeature* f = static_cast<IOruFeature*>(row->queryInterface(ORU_IID_FEATURE));
        ASSERT_NE(f, nullptr);
        IOruFeatureGeometry* g = f->getGeometry();
        if (g) {
            IOruEnvelope* e = g->getEnvelope();
            ASSERT_NE(e, nullptr);
            EXPECT_GE(e->getMinX(), window.minX - 1e-9);
            EXPECT_LE(e->getMinX() + e->getWidth(), window.maxX + 1e-9);
            e->release();
            g->release();
            ++inside;
        }
        f->release();
        row->release();
    }
    EXPECT_GT(inside, 0);
    c->reset();
    EXPECT_EQ(int(ids(c).size()), inside);
    c->release();
    q->release();
}

TEST(CShpCursorImpl, ReopeningTheFeatureClassLeavesALiveCursorWhole) {
    CursorImplLayer l("fiona-tests/coutwildrnp");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    COruQueryImpl* q = new COruQueryImpl(COruUString("#ID# #SHAPE#"), COruUString(), COruUString());
    IOruCursor* c = l.fc->search(q);
    ASSERT_NE(c, nullptr);
    std::vector<long> got;
    for (int k = 0; k < 10 && c->hasMore(); ++k) {
        IOruRow* row = c->next();
        ASSERT_NE(row, nullptr);
        row->release();
        got.push_back(k);
    }
    ASSERT_EQ(l.fc->open(), 0); // torn down and opened again
    std::vector<long> rest = ids(c);
    EXPECT_EQ(got.size() + rest.size(), 67u);
    EXPECT_TRUE(c->isValid());
    c->release();
    q->release();
}

TEST(CShpCursorImpl, NoNullWhileHasMoreEvenWhenShapesShrinkToPoints) {
    CursorImplLayer l("pyshp-tests/blockgroups");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    COruQueryImpl* q = new COruQueryImpl(COruUString("#ID# #SHAPE#"), COruUString(), COruUString());
    q->setAccuracy(0.05); // coarser than most block groups
    IOruCursor* c = l.fc->search(q);
    ASSERT_NE(c, nullptr);
    int nulls = 0;
    std::vector<long> v = ids(c, &nulls);
    EXPECT_EQ(nulls, 0);
    EXPECT_LE(v.size(), 663u);
    EXPECT_FALSE(c->hasMore());
    EXPECT_EQ(c->next(), nullptr);
    c->release();
    q->release();
}

TEST(CShpCursorImpl, AChangedShapefileBreaksTheSearchOnce) {
    CursorImplLayer l("fiona-tests/coutwildrnp");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    COruQueryImpl* q = new COruQueryImpl(COruUString("#ID# #SHAPE#"), COruUString(), COruUString());
    IOruCursor* c = l.fc->search(q);
    ASSERT_NE(c, nullptr);
    IOruRow* first = c->next();
    ASSERT_NE(first, nullptr);
    first->release();
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, l.dir.file("l.shp").c_str(), times, 0), 0);
    std::vector<long> rest = ids(c);
    EXPECT_LT(rest.size(), 66u);
    EXPECT_FALSE(c->hasMore());
    EXPECT_FALSE(c->isValid());
    EXPECT_EQ(static_cast<CShpCursorImpl*>(c)->getErrorCode(), -2);
    COruUString text;
    c->getError(text);
    EXPECT_FALSE(text.isEmpty());
    c->release();
    // A new search opens the feature class anew and works.
    IOruCursor* again = l.fc->search(q);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ids(again).size(), 67u);
    again->release();
    q->release();
}

// A filter that cannot be brought into the data's coordinate system fails
// the search: dropping it would return records the caller excluded.
TEST(CShpCursorImpl, AFilterThatCannotBeProjectedFailsTheSearch) {
    CursorImplLayer l("natural-earth-geopandas/110m/ne_110m_admin_0_countries");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    IOruCoordSys* data = l.fc->getCoordSys();
    ASSERT_NE(data, nullptr);
    data->release();
    COruCoordSys* mercator = new COruCoordSys();
    ASSERT_NE(mercator->setCoordSysID(3857), 0);
    COruSpatialQueryImpl* q =
        new COruSpatialQueryImpl(COruUString("#ID#"), COruUString(), COruUString());
    q->setFilterCoordSys(mercator);
    // A bare path is no feature geometry: it has no projected form.
    COruPt line[2] = {COruPt(0, 0), COruPt(1e6, 1e6)};
    COruPathImpl* g = new COruPathImpl(line, 2, 0);
    COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, 1);
    q->addSpatialFilter(f);
    f->release();
    g->release();
    IOruCursor* c = l.fc->search(q);
    if (c) {
        EXPECT_EQ(c->isValid(), 0);
        EXPECT_EQ(c->hasMore(), 0);
        IOruRow* row = c->next();
        EXPECT_EQ(row, nullptr);
        if (row)
            row->release();
        c->release();
    }
    // The same filter in the data's own system is used as it stands.
    COruSpatialQueryImpl* plain =
        static_cast<COruSpatialQueryImpl*>(spatialQuery("#ID#", "", ERectangle(0, 0, 10, 10), 0));
    EXPECT_FALSE(search(l.fc, plain).empty());
    q->release();
    mercator->release();
}

// A record on the layer's largest x (Funafuti, the eighth city) is found by a
// search of the whole world, and an envelope search finds every record whose
// point lies on the edge of its box: envelopes read their maxima back as
// minimum + size, which can fall an ulp short of the edge. (Interiors do not
// meet when a point lies on the edge of an area.)
TEST(CShpCursorImpl, RecordsOnTheEdgeOfTheLayerAndTheFilterAreFound) {
    CursorImplLayer l("natural-earth-geopandas/derived/naturalearth_cities");
    if (!l.fc)
        GTEST_SKIP() << "shared data not present";
    ASSERT_EQ(l.fc->getOpenCount(), 1);
    IOruQuery* world = spatialQuery("#ID#", "", ERectangle(-180, -90, 180, 90), 1);
    IOruCursor* c = l.fc->search(world);
    std::vector<long> all = ids(c);
    EXPECT_EQ(all.size(), l.boxes.size());
    EXPECT_NE(std::find(all.begin(), all.end(), 8L), all.end());
    c->release();
    world->release();
    // Boxes whose maximum corner is a city's point.
    for (int n : {8, 9, 42, 200}) {
        const ERectangle& p = l.boxes[size_t(n - 1)];
        IOruQuery* q = spatialQuery("#ID#", "", ERectangle(-175.2205645, -41.3, p.maxX, p.maxY), 0);
        IOruCursor* edge = l.fc->search(q);
        std::vector<long> found = ids(edge);
        EXPECT_NE(std::find(found.begin(), found.end(), long(n)), found.end()) << "city " << n;
        edge->release();
        q->release();
    }
}
