#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "COruMultiPointImpl.h"
#include "COruQueryImpl.h"
#include "CShpShapeCache.h"
#include "CShpShapeFileImpl.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "shptesthelp.h"

namespace {

struct CachedShape {
    std::vector<double> points;    // per ring its point count, then x, y
    IOruFeatureGeometry* object{}; // the shape handed out (identity only)
};

// Every record's polygon handed out by one search of all records.
std::map<long, CachedShape> searchAllShapes(CShpShapeFileImpl* fc, double accuracy) {
    TOruRef<COruQueryImpl> q(
        new COruQueryImpl(COruUString("#ID# #SHAPE#"), COruUString(), COruUString()));
    q->setAccuracy(accuracy);
    TOruRef<IOruCursor> c(fc->search(q.get()));
    EXPECT_TRUE(c && c->isValid());
    std::map<long, CachedShape> out;
    long record = 0;
    while (c && c->hasMore()) {
        TOruRef<IOruRow> row(c->next());
        TOruRef<IOruFeature> f = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
        TOruRef<IOruFeatureGeometry> g(f ? f->getGeometry() : nullptr);
        TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(g.get(), ORU_IID_POLYGON);
        TOruRef<IOruRingCollection> rings(polygon ? polygon->getRings() : nullptr);
        EXPECT_TRUE(rings) << "record " << record;
        CachedShape& found = out[++record];
        found.object = g.get();
        for (long r = 0; rings && r < rings->getCount(); ++r) {
            TOruRef<IOruRing> ring(rings->getRing(r));
            TOruRef<IOruPointCollection> points(ring ? ring->getPoints() : nullptr);
            found.points.push_back(points ? double(points->getCount()) : -1.0);
            for (long i = 0; points && i < points->getCount(); ++i) {
                double x = 0, y = 0;
                points->getXY(i, &x, &y);
                found.points.push_back(x);
                found.points.push_back(y);
            }
        }
    }
    return out;
}

struct CacheLayer {
    shptest::TempDir dir;
    TOruRef<CShpShapeFileImpl> fc;

    void copy(const std::string& base) {
        for (const char* ext : {".shp", ".shx", ".dbf"})
            shptest::writeFile(dir.file(std::string("l") + ext), shptest::readFile(base + ext));
    }
    // A feature class of its own over the files (its cache empty).
    TOruRef<CShpShapeFileImpl> fresh() const {
        TOruRef<CShpShapeFileImpl> f(new CShpShapeFileImpl(COruUString(dir.path().c_str()),
                                                           COruUString("l"), nullptr, COruUString(),
                                                           COruUString(), 1, 0));
        EXPECT_EQ(f->open(), 0);
        return f;
    }
};

void expectSameShapePoints(const std::map<long, CachedShape>& got,
                           const std::map<long, CachedShape>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [record, found] : want)
        EXPECT_EQ(got.at(record).points, found.points) << "record " << record;
}

} // namespace

// A search asked as the one before hands out the shapes that one finished,
// the same as a feature class reading the files afresh would make.
TEST(CShpShapeCache, SearchesAlikeHandOutTheShapesFinishedBefore) {
    const std::string wild = shptest::sharedData("fiona-tests/coutwildrnp.shp");
    if (wild.empty())
        GTEST_SKIP() << "shared data not present";
    CacheLayer l;
    l.copy(wild.substr(0, wild.size() - 4));
    l.fc = l.fresh();
    const std::map<long, CachedShape> first = searchAllShapes(l.fc.get(), 0.01);
    EXPECT_GT(l.fc->shapeCache().keptPoints(), 0u);
    const std::map<long, CachedShape> second = searchAllShapes(l.fc.get(), 0.01);
    ASSERT_EQ(second.size(), 67u);
    expectSameShapePoints(second, searchAllShapes(l.fresh().get(), 0.01));
    for (const auto& [record, found] : second)
        EXPECT_EQ(found.object, first.at(record).object) << "record " << record;
}

// Another accuracy, or files rewritten since, give the shapes of that
// accuracy and of those files, never the ones kept.
TEST(CShpShapeCache, AnotherAccuracyOrRewrittenFilesAreNotServedFromTheKeptShapes) {
    const std::string wild = shptest::sharedData("fiona-tests/coutwildrnp.shp");
    const std::string world =
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp");
    if (wild.empty() || world.empty())
        GTEST_SKIP() << "shared data not present";
    CacheLayer l;
    l.copy(world.substr(0, world.size() - 4));
    l.fc = l.fresh();
    searchAllShapes(l.fc.get(), 0.01);
    const std::map<long, CachedShape> coarse = searchAllShapes(l.fc.get(), 0.5);
    expectSameShapePoints(coarse, searchAllShapes(l.fresh().get(), 0.5));
    searchAllShapes(l.fc.get(), 0.01);

    l.copy(wild.substr(0, wild.size() - 4));
    ASSERT_EQ(l.fc->open(), 0);
    const std::map<long, CachedShape> rewritten = searchAllShapes(l.fc.get(), 0.01);
    ASSERT_EQ(rewritten.size(), 67u);
    expectSameShapePoints(rewritten, searchAllShapes(l.fresh().get(), 0.01));
}

// Shapes kept under small and large record numbers (each kept once, the
// first kept staying) are found again under their own numbers only, until
// a search asks otherwise.
TEST(CShpShapeCache, ShapesAreFoundUnderTheirOwnRecordNumbers) {
    CShpShapeCache cache;
    CShpShapeKey key;
    key.accuracy = 1.0;
    uint64_t ticket = cache.begin(key);
    const long records[] = {
        0, 1, 7, (long(1) << 18) - 1, long(1) << 18, (long(1) << 18) + 3, long(1) << 30};
    std::vector<TOruRef<IOruFeatureGeometry>> shapes;
    for (long r : records) {
        shapes.emplace_back(new COruMultiPointImpl());
        cache.keep(ticket, r, shapes.back().get(), 1);
    }
    TOruRef<IOruFeatureGeometry> other(new COruMultiPointImpl());
    cache.keep(ticket, 7, other.get(), 1); // kept already: the first stays
    cache.keep(ticket, -1, other.get(), 1);
    EXPECT_EQ(cache.keptPoints(), std::size(records));
    ticket = cache.begin(key); // the next search asked alike
    for (size_t i = 0; i < std::size(records); ++i) {
        TOruRef<IOruFeatureGeometry> found(cache.find(ticket, records[i]));
        EXPECT_EQ(found.get(), shapes[i].get()) << records[i];
    }
    for (long r : {2L, 8L, (long(1) << 18) + 1, (long(1) << 30) + 1, -1L}) {
        TOruRef<IOruFeatureGeometry> found(cache.find(ticket, r));
        EXPECT_FALSE(found) << r;
    }
    TOruRef<IOruFeatureGeometry> stale(cache.find(ticket - 1, 7));
    EXPECT_FALSE(stale); // a search before the last one begun
    key.accuracy = 2.0;
    ticket = cache.begin(key);
    TOruRef<IOruFeatureGeometry> gone(cache.find(ticket, 7));
    EXPECT_FALSE(gone);
    EXPECT_EQ(cache.keptPoints(), 0u);
}
