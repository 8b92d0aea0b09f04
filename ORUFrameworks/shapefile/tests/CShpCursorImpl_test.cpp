/*
 * Runs searches through a shapefile feature class and checks the records, shapes and errors its
 * cursors give back. CursorImplLayer copies a shared data set into a temporary directory, opens it
 * and reads the envelopes with a separate reader, so tests can work out expected record numbers by
 * brute force. spatialQuery builds filtered queries, while search and ids drain a cursor into
 * record numbers. The later tests turn rows into text with describeRow and compare a plain search
 * with one whose features are held or whose values are deferred. Tests that touch files do so on
 * the copy.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <tuple>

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
#include "IOruDeferredValues.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "shptesthelp.h"

using shptest::TempDir;

namespace {

// A private copy of one layer, opened as "l". When the shared data is absent the constructor
// returns early and fc stays null; when opening fails fc is set but boxes stays empty. A test
// therefore has to look at fc, and where it matters at getOpenCount(), before it searches.
struct CursorImplLayer {
    // Declared first so that it is destroyed last: members go in reverse order, and fc lets go of
    // its files before the directory object ends.
    TempDir dir;
    TOruRef<CShpShapeFileImpl> fc;
    // Record numbers start at 1 and this vector at 0, so the envelope of record n is boxes[n - 1].
    std::vector<ERectangle> boxes;

    explicit CursorImplLayer(const char* rel, const std::string& indexDir = "") {
        std::string src = shptest::sharedData(std::string(rel) + ".shp");
        if (src.empty())
            return;
        // Cuts the four characters of ".shp" so that the other extensions can be put on the same
        // base path. Companion files that are missing are skipped, so a layer has a ready-made
        // .sbn/.sbx pair only if the shared data has one.
        src.resize(src.size() - 4);
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".sbn", ".sbx"})
            if (::access((src + ext).c_str(), R_OK) == 0)
                shptest::copyFile(src + ext, dir.file(std::string("l") + ext));
        fc.reset(new CShpShapeFileImpl(COruUString(dir.path().c_str()), COruUString("l"), nullptr,
                                       COruUString(indexDir.c_str()), COruUString(), 1, 0));
        if (fc->open() != 0)
            return;
        // A reader of its own, apart from the feature class under test, so the expected envelopes
        // do not depend on the search code they are compared with.
        CShpShapeReader r;
        r.open(dir.file("l.shp").c_str(), dir.file("l.shx").c_str(), 0);
        // The upper bound is inclusive because records count from 1. One box is pushed for each
        // number, which keeps the positions in step with the record numbers.
        for (int n = 1; n <= r.getShapeCount(); ++n) {
            ERectangle e;
            r.readEnvelope(n, e);
            boxes.push_back(e);
        }
    }
};

// Makes a query with one spatial filter from the box. The tests use relation 0 for a comparison of
// envelopes and relation 1 for the exact one; a clip of 1 asks for shapes cut to the filter area.
TOruRef<COruSpatialQueryImpl> spatialQuery(const char* subfields, const char* where,
                                           const ERectangle& box, int relation, int clip = 0) {
    TOruRef<COruSpatialQueryImpl> q(
        new COruSpatialQueryImpl(COruUString(subfields), COruUString(where), COruUString()));
    CShpBoundingBoxImpl env(box.minX, box.minY, box.maxX, box.maxY);
    TOruRef<IOruFeatureGeometry> g(env.toGeometry());
    TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), relation));
    q->addSpatialFilter(f.get());
    q->setClip(clip);
    return q;
}

// Record numbers of every feature, in cursor order; null rows are counted.
std::vector<long> ids(IOruCursor* c, int* nullsWhileMore = nullptr) {
    std::vector<long> out;
    int nulls = 0;
    // A null cursor gives an empty list. The loop stops at the first null row, so the null count
    // is 0 or 1, and a cursor that kept answering hasMore() with null rows could not hang the
    // test.
    while (c && c->hasMore()) {
        TOruRef<IOruRow> row(c->next());
        if (!row) {
            ++nulls;
            break;
        }
        int i = row->find(COruUString("#ID#"));
        TOruRef<COruVariant> v(i >= 0 ? row->getValue(i) : nullptr);
        // A row without the "#ID#" field, or with no value in it, is listed as -1. No record has
        // that number, so it shows up as a mismatch in comparisons.
        out.push_back(v.get() ? long(*v.get()) : -1);
    }
    if (nullsWhileMore)
        *nullsWhileMore = nulls;
    return out;
}

// Drains a new cursor and reports a null row as a failure. EXPECT is used because the fatal ASSERT
// macros need a function that returns void; after a null cursor the result is just empty.
std::vector<long> search(CShpShapeFileImpl* fc, IOruQuery* q) {
    TOruRef<IOruCursor> c(fc->search(q));
    EXPECT_NE(c.get(), nullptr);
    int nulls = 0;
    std::vector<long> v = ids(c.get(), &nulls);
    EXPECT_EQ(nulls, 0);
    return v;
}

// Corners in the order minX, minY, maxX, maxY, in degrees of longitude and latitude. It covers
// only part of the block groups, so a filter that let every record through would be noticed.
const ERectangle kWindow(-122.45, 37.74, -122.40, 37.78);

} // namespace

TEST(CShpCursorImpl, EnvelopeFilterOnTheForeignIndexAgreesWithBruteForce) {
    CursorImplLayer l("pyshp-tests/blockgroups");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    // Sets up the spatial access before the first search, so that usesSpatialIndex() can be asked
    // about its outcome. No index directory was given, so the pair in use is the one copied beside
    // the shapefile.
    ASSERT_EQ(l.fc->ensureSpatialAccess(), 0);
    EXPECT_TRUE(l.fc->usesSpatialIndex());
    std::vector<long> expected;
    for (size_t i = 0; i < l.boxes.size(); ++i)
        if (shpIntersects(l.boxes[i], kWindow))
            expected.push_back(long(i) + 1);
    // Keeps the comparison from passing on an empty or tiny list. The vectors are compared whole,
    // so the order of the records counts as well as their number.
    ASSERT_GT(expected.size(), 20u);
    // A plain table: ascending record numbers from the candidate list.
    EXPECT_EQ(search(l.fc.get(), spatialQuery("#ID# #SHAPE#", "", kWindow, 0).get()), expected);

    // The exact relation keeps a subset.
    std::vector<long> exact = search(l.fc.get(), spatialQuery("#ID#", "", kWindow, 1).get());
    EXPECT_LE(exact.size(), expected.size());
    EXPECT_GT(exact.size(), 0u);
    // The binary search relies on expected being in ascending order, which holds because it was
    // filled by a loop over rising record numbers.
    for (long id : exact)
        EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), id)) << id;
}

TEST(CShpCursorImpl, WhereClauseAndFilterTogether) {
    CursorImplLayer l("pyshp-tests/blockgroups");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    TOruRef<COruQueryImpl> attr(
        new COruQueryImpl(COruUString("#ID#"), COruUString("POP1990 > 1000"), COruUString()));
    std::vector<long> where = search(l.fc.get(), attr.get());
    EXPECT_EQ(where.size(), 410u);
    // The expected list starts from the records the where clause alone lets through and keeps
    // those whose envelope meets the window. Both conditions must therefore hold, and the order of
    // the attribute search is kept.
    std::vector<long> expected;
    for (long id : where)
        if (shpIntersects(l.boxes[size_t(id - 1)], kWindow))
            expected.push_back(id);
    EXPECT_EQ(search(l.fc.get(), spatialQuery("#ID#", "POP1990 > 1000", kWindow, 0).get()),
              expected);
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

    TOruRef<COruSpatialQueryImpl> q = spatialQuery("#ID# #SHAPE#", "", window, 0, 1);
    TOruRef<IOruCursor> c(l.fc->search(q.get()));
    ASSERT_NE(c.get(), nullptr);
    // Cut to the filter area: every shape lies inside the window.
    int inside = 0;
    while (c->hasMore()) {
        TOruRef<IOruRow> row(c->next());
        ASSERT_NE(row.get(), nullptr);
        TOruRef<IOruFeature> f = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
        ASSERT_NE(f.get(), nullptr);
        TOruRef<IOruFeatureGeometry> g(f->getGeometry());
        if (g) {
            TOruRef<IOruEnvelope> e(g->getEnvelope());
            ASSERT_NE(e.get(), nullptr);
            // The right edge is rebuilt as minimum plus width, which can differ from the stored
            // maximum in the last bits. The tolerance of 1e-9 takes up that rounding.
            EXPECT_GE(e->getMinX(), window.minX - 1e-9);
            EXPECT_LE(e->getMinX() + e->getWidth(), window.maxX + 1e-9);
            e.reset();
            g.reset();
            ++inside;
        }
    }
    EXPECT_GT(inside, 0);
    // Puts the cursor back to its start. The second pass counts rows while the first counted rows
    // with a geometry, so the two agree only if each row of the clipped search carried a shape.
    c->reset();
    EXPECT_EQ(int(ids(c.get()).size()), inside);
}

TEST(CShpCursorImpl, ReopeningTheFeatureClassLeavesALiveCursorWhole) {
    CursorImplLayer l("fiona-tests/coutwildrnp");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    TOruRef<COruQueryImpl> q(
        new COruQueryImpl(COruUString("#ID# #SHAPE#"), COruUString(), COruUString()));
    TOruRef<IOruCursor> c(l.fc->search(q.get()));
    ASSERT_NE(c.get(), nullptr);
    std::vector<long> got;
    // Takes ten rows before the feature class is reopened. Only their number matters later: got
    // holds the loop counter, not record numbers, and 10 + 57 must make the layer's 67.
    for (int k = 0; k < 10 && c->hasMore(); ++k) {
        TOruRef<IOruRow> row(c->next());
        ASSERT_NE(row.get(), nullptr);
        row.reset();
        got.push_back(k);
    }
    // Calling open() on an open feature class closes its own files first. The cursor is in the
    // middle of its run and has to go on reading from where it stood.
    ASSERT_EQ(l.fc->open(), 0); // torn down and opened again
    std::vector<long> rest = ids(c.get());
    EXPECT_EQ(got.size() + rest.size(), 67u);
    EXPECT_TRUE(c->isValid());
}

TEST(CShpCursorImpl, NoNullWhileHasMoreEvenWhenShapesShrinkToPoints) {
    CursorImplLayer l("pyshp-tests/blockgroups");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    TOruRef<COruQueryImpl> q(
        new COruQueryImpl(COruUString("#ID# #SHAPE#"), COruUString(), COruUString()));
    q->setAccuracy(0.05); // coarser than most block groups
    TOruRef<IOruCursor> c(l.fc->search(q.get()));
    ASSERT_NE(c.get(), nullptr);
    int nulls = 0;
    std::vector<long> v = ids(c.get(), &nulls);
    EXPECT_EQ(nulls, 0);
    // Only an upper limit, since shapes that shrink away at this accuracy may cost their records a
    // place in the result. What must hold is that hasMore() promises a row only when next() can
    // deliver one.
    EXPECT_LE(v.size(), 663u);
    EXPECT_FALSE(c->hasMore());
    EXPECT_EQ(c->next(), nullptr);
}

TEST(CShpCursorImpl, AChangedShapefileBreaksTheSearchOnce) {
    CursorImplLayer l("fiona-tests/coutwildrnp");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    TOruRef<COruQueryImpl> q(
        new COruQueryImpl(COruUString("#ID# #SHAPE#"), COruUString(), COruUString()));
    TOruRef<IOruCursor> c(l.fc->search(q.get()));
    ASSERT_NE(c.get(), nullptr);
    TOruRef<IOruRow> first(c->next());
    ASSERT_NE(first.get(), nullptr);
    first.reset();
    // UTIME_OMIT leaves the access time alone, and the second entry sets the modification time to
    // 1234567 seconds after the epoch. The bytes of the file stay the same, so the time is the
    // only sign of a change.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, l.dir.file("l.shp").c_str(), times, 0), 0);
    std::vector<long> rest = ids(c.get());
    // One of the 67 records was read before the change, so 66 would mean the cursor ran to the end
    // unaware. It has to stop earlier, with -2, the code for a changed shapefile.
    EXPECT_LT(rest.size(), 66u);
    EXPECT_FALSE(c->hasMore());
    EXPECT_FALSE(c->isValid());
    EXPECT_EQ(static_cast<CShpCursorImpl*>(c.get())->getErrorCode(), -2);
    COruUString text;
    c->getError(text);
    EXPECT_FALSE(text.isEmpty());
    // The broken cursor is let go before the second search. The full 67 records then show that the
    // error belonged to that cursor and does not stick to the feature class.
    c.reset();
    // A new search opens the feature class anew and works.
    TOruRef<IOruCursor> again(l.fc->search(q.get()));
    ASSERT_NE(again.get(), nullptr);
    EXPECT_EQ(ids(again.get()).size(), 67u);
}

// A filter that cannot be brought into the data's coordinate system fails
// the search: dropping it would return records the caller excluded.
TEST(CShpCursorImpl, AFilterThatCannotBeProjectedFailsTheSearch) {
    CursorImplLayer l("natural-earth-geopandas/110m/ne_110m_admin_0_countries");
    ASSERT_TRUE(l.fc && l.fc->getOpenCount() == 1);
    TOruRef<IOruCoordSys> data(l.fc->getCoordSys());
    ASSERT_NE(data.get(), nullptr);
    data.reset();
    TOruRef<COruCoordSys> mercator(new COruCoordSys());
    // Here a result of 0 means failure. The id is the EPSG code of Web Mercator, whose units are
    // metres, while the countries are in degrees, so the filter would need projecting.
    ASSERT_NE(mercator->setCoordSysID(3857), 0);
    TOruRef<COruSpatialQueryImpl> q(
        new COruSpatialQueryImpl(COruUString("#ID#"), COruUString(), COruUString()));
    q->setFilterCoordSys(mercator.get());
    // A bare path is no feature geometry: it has no projected form.
    COruPt line[2] = {COruPt(0, 0), COruPt(1e6, 1e6)};
    TOruRef<COruPathImpl> g(new COruPathImpl(line, 2, 0));
    TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
    q->addSpatialFilter(f.get());
    // Drops the test's own references, so during the search the filter and its geometry live on
    // only through the query.
    f.reset();
    g.reset();
    TOruRef<IOruCursor> c(l.fc->search(q.get()));
    // Two outcomes are accepted: no cursor at all, or a cursor that is invalid, has no more rows
    // and returns null. A cursor that delivers records would mean the filter had been ignored.
    if (c) {
        EXPECT_EQ(c->isValid(), 0);
        EXPECT_EQ(c->hasMore(), 0);
        TOruRef<IOruRow> row(c->next());
        EXPECT_EQ(row.get(), nullptr);
    }
    // The same filter in the data's own system is used as it stands.
    TOruRef<COruSpatialQueryImpl> plain = spatialQuery("#ID#", "", ERectangle(0, 0, 10, 10), 0);
    EXPECT_FALSE(search(l.fc.get(), plain.get()).empty());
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
    TOruRef<COruSpatialQueryImpl> world =
        spatialQuery("#ID#", "", ERectangle(-180, -90, 180, 90), 1);
    TOruRef<IOruCursor> c(l.fc->search(world.get()));
    std::vector<long> all = ids(c.get());
    EXPECT_EQ(all.size(), l.boxes.size());
    EXPECT_NE(std::find(all.begin(), all.end(), 8L), all.end());
    c.reset();
    world.reset();
    // Boxes whose maximum corner is a city's point.
    for (int n : {8, 9, 42, 200}) {
        const ERectangle& p = l.boxes[size_t(n - 1)];
        TOruRef<COruSpatialQueryImpl> q =
            spatialQuery("#ID#", "", ERectangle(-175.2205645, -41.3, p.maxX, p.maxY), 0);
        TOruRef<IOruCursor> edge(l.fc->search(q.get()));
        std::vector<long> found = ids(edge.get());
        EXPECT_NE(std::find(found.begin(), found.end(), long(n)), found.end()) << "city " << n;
    }
}

// The feature class keeps its filters' verdicts on records from search to
// search: searches asked alike, asked with other windows or relations in
// between, with and without shapes, find the records a feature class over
// the same files finds afresh; and a file changed under a search answered
// from the verdicts still breaks it.
TEST(CShpCursorImpl, FiltersAskedAgainFindTheRecordsOfAFreshFeatureClass) {
    const char* rel = "natural-earth-geopandas/110m/ne_110m_admin_0_countries";
    CursorImplLayer l(rel);
    if (!l.fc)
        GTEST_SKIP() << "shared data not present";
    // The order of these searches matters. The first three differ only in whether shapes are asked
    // for, the fourth moves only the left edge from -20 to -10, the fifth changes only the
    // relation, and the sixth goes back to an earlier question. A verdict kept under too coarse a
    // key would give one of them the wrong records.
    struct Ask {
        ERectangle window;
        int relation;
        const char* fields;
    } asks[] = {
        {ERectangle(-20, 30, 40, 70), 1, "#ID# #SHAPE#"},
        {ERectangle(-20, 30, 40, 70), 1, "#ID#"},
        {ERectangle(-20, 30, 40, 70), 1, "#ID# #SHAPE#"},
        {ERectangle(-10, 30, 40, 70), 1, "#ID#"},
        {ERectangle(-20, 30, 40, 70), 0, "#ID# #SHAPE#"},
        {ERectangle(-20, 30, 40, 70), 1, "#ID#"},
        {ERectangle(100, -50, 180, 10), 1, "#ID# #SHAPE#"},
    };
    // The second round begins right after the search of a distant window, so the first question is
    // asked again once others have come between. That makes 14 comparisons in all.
    for (int round = 0; round < 2; ++round)
        for (const Ask& a : asks) {
            TOruRef<COruSpatialQueryImpl> q = spatialQuery(a.fields, "", a.window, a.relation, 1);
            // A new layer for each comparison, with its own copy of the files and its own feature
            // class, so nothing remembered from earlier searches can affect the expected list.
            CursorImplLayer fresh(rel);
            ASSERT_TRUE(fresh.fc);
            const std::vector<long> want = search(fresh.fc.get(), q.get());
            EXPECT_GT(want.size(), 3u);
            EXPECT_EQ(search(l.fc.get(), q.get()), want)
                << a.window.minX << " relation " << a.relation << " " << a.fields;
        }
    // The same window, relation and fields as the first question, so verdicts for it have already
    // been gathered when this search starts.
    TOruRef<COruSpatialQueryImpl> q =
        spatialQuery("#ID# #SHAPE#", "", ERectangle(-20, 30, 40, 70), 1, 1);
    TOruRef<IOruCursor> c(l.fc->search(q.get()));
    ASSERT_NE(c.get(), nullptr);
    TOruRef<IOruRow> first(c->next());
    ASSERT_NE(first.get(), nullptr);
    first.reset();
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, l.dir.file("l.shp").c_str(), times, 0), 0);
    // The record numbers are not needed. Draining the cursor makes it go back to the touched file
    // and meet the change.
    ids(c.get());
    EXPECT_FALSE(c->isValid());
    EXPECT_EQ(static_cast<CShpCursorImpl*>(c.get())->getErrorCode(), -2);
}

namespace {

// Gives "-" for a missing value, otherwise "type:text/precision". A geometry also gets the lower
// left corner of its envelope, or "?" without one. std::to_string writes six decimals, so smaller
// differences in coordinates do not show.
std::string describeValue(COruVariant* v) {
    if (!v)
        return "-";
    std::string out = std::to_string(v->type()) + ":" + v->toString().toUTF8() + "/" +
                      std::to_string(v->getPrecision());
    if (v->type() == ORU_VT_GEOMETRY) {
        TOruRef<IOruFeatureGeometry> g(v->getGeometry());
        TOruRef<IOruEnvelope> e(g ? g->getEnvelope() : nullptr);
        out += e ? std::to_string(e->getMinX()) + " " + std::to_string(e->getMinY()) : "?";
    }
    return out;
}

// Every value of a row as text: type, text form and precision; a geometry by
// its envelope.
std::string describeRow(IOruRow* row) {
    std::string out;
    for (int i = 0; i < row->getFieldCount(); ++i) {
        TOruRef<COruVariant> v(row->getValue(i));
        // The bar ends each value, even a missing one, so a value that slipped into the
        // neighbouring field changes the text.
        out += describeValue(v.get());
        out += '|';
    }
    TOruRef<IOruFeature> f = oruQuery<IOruFeature>(row, ORU_IID_FEATURE);
    TOruRef<IOruFeatureGeometry> g(f ? f->getGeometry() : nullptr);
    TOruRef<IOruEnvelope> e(g ? g->getEnvelope() : nullptr);
    if (e)
        out += std::to_string(e->getMinX()) + " " + std::to_string(e->getMinY()) + " " +
               std::to_string(e->getWidth()) + " " + std::to_string(e->getHeight());
    return out;
}

// A search of every record, through the test window when filtered.
TOruRef<IOruQuery> everyRecord(bool filtered) {
    // take() gives up the pointer without releasing it, so the reference passes to the holder of
    // the base type and does not end with the temporary.
    if (filtered)
        return TOruRef<IOruQuery>(spatialQuery("#ALL#", "", kWindow, 0).take());
    return TOruRef<IOruQuery>(
        new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
}

} // namespace

// The layers the tests of held and deferred features read: one searched
// through a filter, one by every record.
struct HeldCase {
    // Path of the data set below the shared data, without extension, as CursorImplLayer expects
    // it.
    const char* layer;
    bool filtered;
};
const HeldCase kHeldCases[] = {{"pyshp-tests/blockgroups", true},
                               {"fiona-tests/coutwildrnp", false}};

TEST(CShpCursorImpl, FeaturesStillHeldNeverChangeUnderTheirHolders) {
    for (const HeldCase& k : kHeldCases) {
        CursorImplLayer l(k.layer);
        if (!l.fc)
            GTEST_SKIP() << "shared data not present";
        auto query = [&]() { return everyRecord(k.filtered); };
        // Every row held to the end: each one made anew.
        std::vector<std::string> want;
        {
            TOruRef<IOruQuery> q = query();
            TOruRef<IOruCursor> c(l.fc->search(q.get()));
            ASSERT_NE(c.get(), nullptr);
            // Holding every row until the block ends means no row object can be used again for a
            // later record, so these texts serve as the reference for the second search.
            std::vector<TOruRef<IOruRow>> all;
            while (c->hasMore()) {
                all.emplace_back(c->next());
                ASSERT_NE(all.back().get(), nullptr);
                want.push_back(describeRow(all.back().get()));
            }
        }
        ASSERT_GT(want.size(), 20u) << k.layer;
        // Most rows let go at once; some held whole, of others one value
        // or the geometry alone.
        TOruRef<IOruQuery> q = query();
        TOruRef<IOruCursor> c(l.fc->search(q.get()));
        ASSERT_NE(c.get(), nullptr);
        std::vector<std::pair<size_t, TOruRef<IOruRow>>> rows;
        std::vector<std::tuple<size_t, int, TOruRef<COruVariant>, std::string>> values;
        std::vector<std::tuple<size_t, TOruRef<IOruFeatureGeometry>, std::string>> shapes;
        size_t n = 0;
        for (; c->hasMore(); ++n) {
            TOruRef<IOruRow> row(c->next());
            ASSERT_NE(row.get(), nullptr);
            ASSERT_LT(n, want.size());
            EXPECT_EQ(describeRow(row.get()), want[n]) << k.layer << " row " << n;
            // Of the first rows, 3, 10 and 17 are kept whole, 1, 6 and 11 leave one value behind,
            // and 2, 7 and 12 their geometry. Row 17 would also fit the geometry case, but the
            // first test wins. The others are released at the end of their turn, which gives the
            // cursor the chance to reuse them.
            if (n % 7 == 3) {
                rows.emplace_back(n, std::move(row));
            } else if (n % 5 == 1) {
                // Walks through the columns as n grows, so the held values come from different
                // fields.
                const int i = int(n % size_t(row->getFieldCount()));
                TOruRef<COruVariant> v(row->getValue(i));
                // The text is taken in a statement of its own because the next one moves v away.
                std::string text = describeValue(v.get());
                values.emplace_back(n, i, std::move(v), std::move(text));
            } else if (n % 5 == 2) {
                TOruRef<IOruFeature> f = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
                TOruRef<IOruFeatureGeometry> g(f ? f->getGeometry() : nullptr);
                TOruRef<IOruEnvelope> e(g ? g->getEnvelope() : nullptr);
                ASSERT_NE(e.get(), nullptr);
                shapes.emplace_back(n, std::move(g), std::to_string(e->getMinX()));
            }
        }
        EXPECT_EQ(n, want.size());
        // By now all later rows have been made. Anything held that was overwritten by a later
        // record no longer matches its text.
        for (auto& r : rows)
            EXPECT_EQ(describeRow(r.second.get()), want[r.first]) << k.layer << " row " << r.first;
        for (auto& v : values)
            EXPECT_EQ(describeValue(std::get<2>(v).get()), std::get<3>(v))
                << k.layer << " row " << std::get<0>(v) << " value " << std::get<1>(v);
        for (auto& s : shapes) {
            TOruRef<IOruEnvelope> e(std::get<1>(s)->getEnvelope());
            EXPECT_EQ(std::to_string(e->getMinX()), std::get<2>(s)) << std::get<0>(s);
        }
    }
}

// A cursor asked to defer its values hands out features whose rows hold the
// shape only; each record's fields read through the cursor are the values a
// plain search gives. Features still held when the cursor lets their records
// go (two made after them, or the cursor released) get their values.
TEST(CShpCursorImpl, FeaturesMadeWithoutValuesReadThemFromTheirRecords) {
    for (const HeldCase& k : kHeldCases) {
        CursorImplLayer l(k.layer);
        if (!l.fc)
            GTEST_SKIP() << "shared data not present";
        auto query = [&]() { return everyRecord(k.filtered); };
        std::vector<std::string> want;
        {
            TOruRef<IOruQuery> q = query();
            TOruRef<IOruCursor> c(l.fc->search(q.get()));
            ASSERT_NE(c.get(), nullptr);
            while (c->hasMore()) {
                TOruRef<IOruRow> row(c->next());
                ASSERT_NE(row.get(), nullptr);
                want.push_back(describeRow(row.get()));
            }
        }
        ASSERT_GT(want.size(), 20u) << k.layer;
        TOruRef<IOruQuery> q = query();
        TOruRef<IOruCursor> c(l.fc->search(q.get()));
        ASSERT_NE(c.get(), nullptr);
        TOruRef<IOruDeferredValues> deferred =
            oruQuery<IOruDeferredValues>(c.get(), ORU_IID_DEFERREDVALUES);
        ASSERT_NE(deferred.get(), nullptr);
        // Called after the search has begun, so it affects features made from here on and not one
        // that already exists.
        EXPECT_EQ(deferred->deferValues(), 1);
        std::vector<std::pair<size_t, TOruRef<IOruRow>>> held;
        size_t n = 0, withoutValues = 0;
        for (; c->hasMore(); ++n) {
            TOruRef<IOruRow> row(c->next());
            ASSERT_NE(row.get(), nullptr);
            ASSERT_LT(n, want.size());
            TOruRef<IOruFeature> f = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
            ASSERT_NE(f.get(), nullptr);
            const int count = row->getFieldCount();
            std::vector<OruFieldView> views(static_cast<size_t>(count));
            // A result of 1 marks a feature made without its values. Any other feature must carry
            // them itself and is compared through describeRow in the else branch.
            if (deferred->readFields(f.get(), views.data(), count) == 1) {
                ++withoutValues;
                // Builds the same layout as describeRow, which cannot be used here: it reads the
                // row's own values and would write "-" for each deferred one.
                std::string text;
                for (int i = 0; i < count; ++i) {
                    TOruRef<IOruField> field(row->getField(i));
                    TOruRef<COruVariant> own(row->getValue(i));
                    if (field->getType() == IOruField::TYPE_SHAPE) {
                        text += describeValue(own.get());
                    } else {
                        // The row itself must have nothing for a field other than the shape. This
                        // shows that the value below really comes through the cursor.
                        EXPECT_EQ(own.get(), nullptr) << k.layer << " row " << n << " " << i;
                        TOruRef<COruVariant> v(deferred->readFieldValue(f.get(), i));
                        text += describeValue(v.get());
                    }
                    text += '|';
                }
                TOruRef<IOruFeatureGeometry> g(f->getGeometry());
                TOruRef<IOruEnvelope> e(g ? g->getEnvelope() : nullptr);
                if (e)
                    text += std::to_string(e->getMinX()) + " " + std::to_string(e->getMinY()) +
                            " " + std::to_string(e->getWidth()) + " " +
                            std::to_string(e->getHeight());
                EXPECT_EQ(text, want[n]) << k.layer << " row " << n;
            } else {
                EXPECT_EQ(describeRow(row.get()), want[n]) << k.layer << " row " << n;
            }
            // Rows such as 3 and 10 outlive their records while the loop runs on. The last row has
            // none made after it, so it still depends on the cursor when that is released.
            if (n % 7 == 3 || n + 1 == want.size())
                held.emplace_back(n, std::move(row));
        }
        EXPECT_EQ(n, want.size());
        // The first feature was made before the values were deferred.
        EXPECT_EQ(withoutValues, want.size() - 1) << k.layer;
        // deferred is a second reference to the same cursor, so both must go before the cursor is
        // released. The held rows are then read without it and must give their full values.
        deferred.reset();
        c.reset();
        for (auto& r : held)
            EXPECT_EQ(describeRow(r.second.get()), want[r.first]) << k.layer << " row " << r.first;
    }
}
