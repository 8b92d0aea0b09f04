// A layer's view of a shared feature class searches as a copy of the class
// with the layer's coordinate system would: the data are read in the layer's
// system, filters arrive in the caller's filter system, features leave in
// the caller's output system.

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruCoordSys.h"
#include "COruEnvelopeImpl.h"
#include "COruObjectList.h"
#include "COruPathImpl.h"
#include "COruPt.h"
#include "COruQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruVariant.h"
#include "CShpWorkspaceImpl.h"
#include "CVxlFeatureClassView.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlWorkspaces.h"
#include "IOruCursor.h"
#include "IOruCurve.h"
#include "IOruDataListener.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRingCollection.h"
#include "IVxlMap.h"
#include "IVxlProperties.h"
#include "OruGeometryIds.h"
#include "VxlModelTestKit.h"

using namespace vxltest;

namespace {

// A null curve adds nothing, so callers pass on what getObject returned without a check of their
// own.
void addPoints(IOruCurve* curve, std::vector<double>& out) {
    if (!curve)
        return;
    TOruRef<IOruPointCollection> points(curve->getPoints());
    for (long i = 0; points && i < points->getCount(); ++i) {
        double x = 0, y = 0;
        points->getXY(i, &x, &y);
        out.push_back(x);
        out.push_back(y);
    }
}

// Every vertex of a geometry, x then y, in order.
std::vector<double> vertices(IOruFeatureGeometry* g) {
    // Only the points are kept, not where a ring or path ends: two geometries with the same points
    // split differently compare equal. A geometry that is neither polygon, polyline nor multipoint
    // gives an empty list.
    std::vector<double> out;
    // A null from queryInterface moves on to the next kind. A pointer that is not null goes
    // straight into a TOruRef, which releases it when the branch ends.
    if (auto* pg = static_cast<IOruPolygon*>(g->queryInterface(ORU_IID_POLYGON))) {
        TOruRef<IOruPolygon> polygon(pg);
        TOruRef<IOruRingCollection> rings(polygon->getRings());
        for (long i = 0; rings && i < rings->getCount(); ++i) {
            TOruRef<IOruCurve> ring(rings->getObject(i));
            addPoints(ring.get(), out);
        }
    } else if (auto* pl = static_cast<IOruPolyline*>(g->queryInterface(ORU_IID_POLYLINE))) {
        TOruRef<IOruPolyline> polyline(pl);
        TOruRef<IOruPathCollection> paths(polyline->getPaths());
        for (long i = 0; paths && i < paths->getCount(); ++i) {
            TOruRef<IOruCurve> path(paths->getObject(i));
            addPoints(path.get(), out);
        }
    } else if (auto* mp = static_cast<IOruMultiPoint*>(g->queryInterface(ORU_IID_MULTIPOINT))) {
        TOruRef<IOruMultiPoint> multipoint(mp);
        TOruRef<IOruPointCollection> points(multipoint->getPoints());
        for (long i = 0; points && i < points->getCount(); ++i) {
            double x = 0, y = 0;
            points->getXY(i, &x, &y);
            out.push_back(x);
            out.push_back(y);
        }
    }
    return out;
}

// What a cursor gives: per row the value of field "NAME" and the vertices.
struct Found {
    // Stays empty both when the row has no NAME field and when the value is null, so a comparison
    // can't tell these two apart.
    std::string name;
    // Taken from the geometry of the feature itself; empty when the row is no feature or has no
    // geometry.
    std::vector<double> xy;
    std::vector<double> shapeValueXy; // of the row's #SHAPE# value
};

// Uses the cursor up: a second call on the same cursor finds rows only after a reset. A null row
// ends the loop even if hasMore still says there are more, which keeps a cursor that can't deliver
// from looping forever.
std::vector<Found> readAll(IOruCursor* cursor) {
    std::vector<Found> out;
    while (cursor->hasMore()) {
        TOruRef<IOruRow> row(cursor->next());
        if (!row)
            break;
        Found f;
        // A negative index means the query did not bring this field along; the row is still
        // counted, with an empty name.
        int nameIndex = row->find(COruUString("NAME"));
        if (nameIndex >= 0) {
            TOruRef<COruVariant> v(row->getValue(nameIndex));
            if (v)
                f.name = utf8(static_cast<COruUString>(*v.get()));
        }
        TOruRef<IOruFeature> feature(
            static_cast<IOruFeature*>(row->queryInterface(ORU_IID_FEATURE)));
        if (feature) {
            TOruRef<IOruFeatureGeometry> g(feature->getGeometry());
            if (g)
                f.xy = vertices(g.get());
        }
        int shapeIndex = row->find(COruUString("#SHAPE#"));
        if (shapeIndex >= 0) {
            TOruRef<COruVariant> v(row->getValue(shapeIndex));
            // The variant may be null, so it is tested before its geometry is asked for.
            TOruRef<IOruFeatureGeometry> g(v ? v->getGeometry() : nullptr);
            if (g)
                f.shapeValueXy = vertices(g.get());
        }
        out.push_back(f);
    }
    return out;
}

// The ASSERT macros return from this helper only, not from the test that called it, so a caller
// goes on after a mismatch. The sizes are asserted before each loop because the loops index both
// lists by the length of the expected one.
void expectSame(const std::vector<Found>& actual, const std::vector<Found>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        ASSERT_EQ(actual[i].xy.size(), expected[i].xy.size()) << expected[i].name;
        for (size_t k = 0; k < expected[i].xy.size(); ++k)
            ASSERT_DOUBLE_EQ(actual[i].xy[k], expected[i].xy[k]) << expected[i].name << " " << k;
        // Compares the row's #SHAPE# value with the feature geometry of the same row, exactly and
        // not against the expected list. A cursor that projects one of the two and leaves the
        // other in data coordinates fails here.
        EXPECT_EQ(actual[i].shapeValueXy, actual[i].xy) << expected[i].name;
    }
}

// Returns a heap-allocated reference, so that the fixture can keep it in a unique_ptr and fill it
// in SetUp. Users go through two levels: wgs84->get() is the raw system, (*wgs84)->coordSysID() a
// call on it. The result of setting the id is not looked at here; SetUp asserts the ids instead.
TOruRef<COruCoordSys>* newSystem(int id) {
    auto* cs = new TOruRef<COruCoordSys>(new COruCoordSys());
    (*cs)->setCoordSysID(id);
    return cs;
}

// A rectangle given as a spatial filter polygon.
TOruRef<IOruFeatureGeometry> rectangle(double minx, double miny, double maxx, double maxy) {
    // The envelope is only a means to get the geometry and is released on return.
    TOruRef<COruEnvelopeImpl> e(new COruEnvelopeImpl(minx, miny, maxx, maxy));
    return TOruRef<IOruFeatureGeometry>(e->toGeometry());
}

class FeatureClassViewTest : public ::testing::Test {
  protected:
    // Prepares the three classes the tests compare: the shared one in the data's system, a copy
    // switched to Web Mercator, and the view over the shared one. A failed ASSERT here keeps the
    // test body from running, so the tests use the members without checking them again.
    void SetUp() override {
        workspace.reset(new CShpWorkspaceImpl(COruUString("fixtures"), ustr(fixturesDir()),
                                              COruUString(), 0, 0));
        TOruRef<IOruDataset> ds(workspace->getDataset(ustr(kLakesDataset)));
        ASSERT_TRUE(ds);
        shared = oruQuery<IOruFeatureClass>(ds.get(), ORU_IID_FEATURECLASS);
        ASSERT_TRUE(shared);
        wgs84.reset(newSystem(4326));
        mercator.reset(newSystem(3857));
        ASSERT_EQ((*wgs84)->coordSysID(), 4326);
        ASSERT_EQ((*mercator)->coordSysID(), 3857);
        TOruRef<IOruCoordSys> data(shared->getCoordSys());
        ASSERT_TRUE(data);
        // The tests need the data to be in 4326. If it were already in the layer's system, the
        // copy, the view and the shared class would agree for the wrong reason.
        ASSERT_TRUE(data->isEqual(wgs84->get()));

        // The layer declares Web Mercator: the copy a data source makes of
        // the class, and the view over the shared class.
        TOruRef<IOruObject> c(shared->clone());
        ASSERT_TRUE(c);
        copy = oruQuery<IOruFeatureClass>(c.get(), ORU_IID_FEATURECLASS);
        c.reset();
        ASSERT_TRUE(copy);
        // A copy opens its files (and reads its side files) on its first
        // search; the system is given after it, as a layer's copy gets it.
        TOruRef<COruQueryImpl> open(
            new COruQueryImpl(COruUString("#ID#"), COruUString(), COruUString()));
        TOruRef<IOruCursor> opened(copy->search(open.get()));
        ASSERT_TRUE(opened);
        copy->setCoordSys(mercator->get());
        // Built without a system and given one afterwards, while other tests pass the system to
        // the constructor, so both ways of setting it are used.
        view.reset(new CVxlFeatureClassView(shared.get(), nullptr));
        view->setCoordSys(mercator->get());
    }
    // The view goes before the class it searches, and the workspace that supplied the class goes
    // last. The two coordinate systems outlive them and go with the fixture.
    void TearDown() override {
        view.reset();
        copy.reset();
        shared.reset();
        workspace.reset();
    }

    // Expects a search that works. A null cursor is recorded as a failure and gives an empty list;
    // an invalid one is recorded too but still read. Tests of failing searches call search
    // directly instead.
    std::vector<Found> searchAll(IOruFeatureClass* fc, IOruQuery* query) {
        TOruRef<IOruCursor> cursor(fc->search(query));
        EXPECT_TRUE(cursor);
        if (!cursor)
            return {};
        EXPECT_NE(cursor->isValid(), 0);
        return readAll(cursor.get());
    }

    TOruRef<CShpWorkspaceImpl> workspace;
    // In 4326, the system of the data. No test sets another system on it, since its answers serve
    // as the reference for the unprojected case.
    TOruRef<IOruFeatureClass> shared;
    // A clone of the shared class with Web Mercator set on it: the model whose answers the view
    // has to match.
    TOruRef<IOruFeatureClass> copy;
    TOruRef<CVxlFeatureClassView> view;
    std::unique_ptr<TOruRef<COruCoordSys>> wgs84, mercator;
};

// One search, described as data.
struct SearchCase {
    // Also becomes part of the test's name, where a character that is not a letter or digit turns
    // into an underscore. Two labels must therefore still differ after that change.
    const char* label;
    bool outputWgs84; // features wanted in 4326 (else no output system)
    bool filterWgs84; // the filter is given in 4326 (else no filter system)
    // In the order minx, miny, maxx, maxy. The test looks only at whether maxx is greater than
    // minx, so a rectangle without width would count as no filter as well.
    double filter[4]; // filter rectangle; all 0: no filter
    const char* where;
    int clip;
    // At 0 neither the accuracy nor its point is set on the query.
    double accuracy; // with the accuracy point (0, 0) when above 0
    // Handed to the query in each case, including the -1 most rows carry.
    double densify;
};

// GoogleTest finds this through the namespace of SearchCase and prints the label in messages;
// without it the struct would show up as raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.label;
}

class ViewSearchTest : public FeatureClassViewTest,
                       public ::testing::WithParamInterface<SearchCase> {};

// The lakes are in degrees; read as Web Mercator metres they lie within a
// few thousandths of a degree around (0, 0).
// clang-format off
const SearchCase kSearches[] = {
    {"all features in 4326", true, false, {0, 0, 0, 0}, "", 0, 0, -1},
    {"no output system", false, false, {0, 0, 0, 0}, "", 0, 0, -1},
    {"filter in 4326", true, true, {0, 0, 0.001, 0.001}, "", 0, 0, -1},
    {"filter in 4326, no output system", false, true, {0, 0, 0.001, 0.001}, "", 0, 0, -1},
    {"filter in data units without filter system", true, false, {0, 0, 60, 60}, "", 0, 0, -1},
    {"filter, where clause and clip", true, true, {-0.0005, 0, 0.0008, 0.0006},
     "SCALERANK < 5", 1, 0, -1},
    {"accuracy measured in 4326, densified", true, true, {0, 0, 0, 0}, "", 0, 0.00002, 5},
    {"accuracy without output system", false, false, {0, 0, 0, 0}, "", 0, 0.5, -1},
};
// clang-format on

TEST_P(ViewSearchTest, AnswersAsACopyWithTheLayersSystem) {
    const SearchCase& c = GetParam();
    // Builds a new query for each search, so nothing one search might change in its query can
    // reach the next. The raw pointer returned must go into a TOruRef at the call.
    auto makeQuery = [&]() {
        auto* q = new COruSpatialQueryImpl(COruUString("#ALL#"), ustr(c.where), COruUString());
        if (c.outputWgs84)
            q->setFeatureCoordSys(wgs84->get());
        if (c.filterWgs84)
            q->setFilterCoordSys(wgs84->get());
        // Tells a real rectangle from the all-zero row: 0 > 0 adds no filter, 0.0008 > -0.0005
        // adds one.
        if (c.filter[2] > c.filter[0]) {
            // With the filter system set to 4326 the corners are degrees. One degree is about
            // 111319.49 Web Mercator metres at the equator, so 0 to 0.001 becomes about 0 to 111.3
            // in the layer's units. Held against the raw numbers of the data, that picks lakes
            // between 0 and 111.3 in x and north of 0 in y. In the same way -0.0005 to 0.0008
            // becomes about -55.7 to 89.1.
            TOruRef<IOruFeatureGeometry> g(
                rectangle(c.filter[0], c.filter[1], c.filter[2], c.filter[3]));
            TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
            q->addSpatialFilter(f.get());
        }
        q->setClip(c.clip);
        if (c.accuracy > 0) {
            q->setAccuracy(c.accuracy);
            q->setAccuracyPoint(COruPt(0, 0));
        }
        q->setDensifyTolerance(c.densify);
        return q;
    };
    TOruRef<COruSpatialQueryImpl> forCopy(makeQuery());
    TOruRef<COruSpatialQueryImpl> forView(makeQuery());
    std::vector<Found> expected = searchAll(copy.get(), forCopy.get());
    // Two empty answers would compare equal and prove nothing, so each case has to find at least
    // one lake.
    ASSERT_FALSE(expected.empty()) << c.label;
    std::vector<Found> actual = searchAll(view.get(), forView.get());
    expectSame(actual, expected);
    // The shared class is searched in its own system: different answers.
    TOruRef<COruSpatialQueryImpl> forShared(makeQuery());
    std::vector<Found> sharedAnswer = searchAll(shared.get(), forShared.get());
    // The two cases that name neither an output nor a filter system are left out: nothing is
    // claimed about how the shared class answers them.
    if (c.outputWgs84 || c.filterWgs84) {
        // The shared answer may be empty, as its filter covers only a thousandth of a degree near
        // (0, 0). The size comparison has to stand first: expected is not empty, so front() is
        // reached only when both lists have a first row.
        EXPECT_TRUE(sharedAnswer.size() != expected.size() ||
                    sharedAnswer.front().xy != expected.front().xy)
            << c.label;
    }
    // Counting applies the filters the same way.
    TOruRef<COruSpatialQueryImpl> countCopy(makeQuery());
    // Fresh queries again, since the earlier ones have already been through a search.
    TOruRef<COruSpatialQueryImpl> countView(makeQuery());
    EXPECT_EQ(view->getRecCount(countView.get()), copy->getRecCount(countCopy.get())) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewSearchTest, ::testing::ValuesIn(kSearches),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name. "filter in 4326, no output system" becomes
                             // "filter_in_4326__no_output_system", with two underscores for the
                             // comma and the space.
                             std::string n;
                             for (const char* p = info.param.label; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(FeatureClassViewTest, FilterSelectsASubsetAndCountsAgree) {
    // Sets a filter system but no output system: counting returns no shapes, so only the filter
    // needs projecting.
    auto query = [&]() {
        auto* q = new COruSpatialQueryImpl(COruUString("#ALL#"), COruUString(), COruUString());
        q->setFilterCoordSys(wgs84->get());
        // About 0 to 111.3 in the layer's metres, which holds some of the lakes but not all of
        // them.
        TOruRef<IOruFeatureGeometry> g(rectangle(0, 0, 0.001, 0.001));
        TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
        q->addSpatialFilter(f.get());
        return q;
    };
    TOruRef<COruSpatialQueryImpl> q1(query()), q2(query());
    const int viewCount = view->getRecCount(q1.get());
    EXPECT_EQ(viewCount, copy->getRecCount(q2.get()));
    // Together with the next check this shows that the filter took part. A filter that was ignored
    // would count all 25 lakes, and one left in degrees would cover only a tiny square at the
    // origin.
    EXPECT_GT(viewCount, 0);
    EXPECT_LT(viewCount, 25);
    // For counting, a null query means all rows, whereas search answers a null query with no
    // cursor.
    EXPECT_EQ(view->getRecCount(nullptr), 25);
    // An attribute query without filters counts as the shared class does.
    TOruRef<COruQueryImpl> plain(
        new COruQueryImpl(COruUString("#ALL#"), COruUString("SCALERANK < 5"), COruUString()));
    // The coordinate system has no bearing on a condition on attributes, so one query object can
    // serve both calls and the shared class is the reference.
    EXPECT_EQ(view->getRecCount(plain.get()), shared->getRecCount(plain.get()));
}

TEST_F(FeatureClassViewTest, AttributeQueriesAreProjectedToo) {
    // A plain query that names its fields, in place of a spatial query for #ALL#: projection must
    // depend neither on the query's type nor on the full field list. #SHAPE# is requested because
    // expectSame compares that value as well.
    TOruRef<COruQueryImpl> a(
        new COruQueryImpl(COruUString("NAME #SHAPE#"), COruUString(), COruUString()));
    TOruRef<COruQueryImpl> b(
        new COruQueryImpl(COruUString("NAME #SHAPE#"), COruUString(), COruUString()));
    a->setFeatureCoordSys(wgs84->get());
    b->setFeatureCoordSys(wgs84->get());
    std::vector<Found> expected = searchAll(copy.get(), a.get());
    // All 25 lakes must be there before the comparison and the range check below can say anything.
    ASSERT_EQ(expected.size(), 25u);
    expectSame(searchAll(view.get(), b.get()), expected);
    // Read as metres, the degrees land within a few thousandths of a degree.
    for (const Found& f : expected)
        for (double v : f.xy)
            EXPECT_LT(std::fabs(v), 0.002) << f.name;
}

// One cursor is read to its end, reset, read again and then cloned; each pass has to give the same
// rows with the same projected vertices.
TEST_F(FeatureClassViewTest, CursorResetsAndClones) {
    TOruRef<COruQueryImpl> q(new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    q->setFeatureCoordSys(wgs84->get());
    TOruRef<IOruCursor> cursor(view->search(q.get()));
    ASSERT_TRUE(cursor);
    std::vector<Found> first = readAll(cursor.get());
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(cursor->hasMore(), 0);
    // Reading past the end gives a null row, not the last one again.
    TOruRef<IOruRow> none(cursor->next());
    EXPECT_FALSE(none);
    cursor->reset();
    expectSame(readAll(cursor.get()), first);
    // Cloned while the cursor stands at its end after the second pass, yet the clone delivers all
    // rows: it starts from the beginning and does not take over the position.
    TOruRef<IOruObject> c(cursor->clone());
    ASSERT_TRUE(c);
    TOruRef<IOruCursor> again(static_cast<IOruCursor*>(c->queryInterface(ORU_IID_CURSOR)));
    ASSERT_TRUE(again);
    expectSame(readAll(again.get()), first);
    COruUString codePage, sharedCodePage;
    again->getCodePage(codePage);
    // The code page describes the text in the data, which projection leaves alone, so the clone
    // must report what a cursor straight from the shared class reports.
    TOruRef<IOruCursor> sharedCursor(shared->search(q.get()));
    ASSERT_TRUE(sharedCursor);
    sharedCursor->getCodePage(sharedCodePage);
    EXPECT_EQ(utf8(codePage), utf8(sharedCodePage));
}

// The shared class keeps the shapes it read from search to search: a
// generalized search through the view leaves them whole for the next.
TEST_F(FeatureClassViewTest, AGeneralizedSearchLeavesTheSharedShapesWhole) {
    TOruRef<COruQueryImpl> whole(
        new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    // This first search makes the shared class read its shapes, and its result is the reference
    // for the last line. The order matters: taken after the coarse search, the reference could
    // already hold thinned shapes.
    std::vector<Found> expected = searchAll(shared.get(), whole.get());
    ASSERT_EQ(expected.size(), 25u);
    TOruRef<COruQueryImpl> coarse(
        new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    // Only the accuracy is set, with no accuracy point and no output system.
    coarse->setAccuracy(0.5);
    std::vector<Found> generalized = searchAll(view.get(), coarse.get());
    // Counts the features that lost vertices. If there were none, the coarse search would have
    // simplified nothing and the last comparison could not show that the shared shapes stayed
    // whole.
    size_t fewer = 0;
    for (size_t i = 0; i < generalized.size() && i < expected.size(); ++i)
        fewer += generalized[i].xy.size() < expected[i].xy.size() ? 1 : 0;
    EXPECT_GT(fewer, 0u);
    expectSame(searchAll(shared.get(), whole.get()), expected);
}

TEST_F(FeatureClassViewTest, WithoutItsOwnOrWithTheSharedSystemTheViewDelegates) {
    TOruRef<COruQueryImpl> q(new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    // Asks for output in Web Mercator, so the shared class has projecting of its own to do and the
    // view has to leave that work to it.
    q->setFeatureCoordSys(mercator->get());
    std::vector<Found> expected = searchAll(shared.get(), q.get());
    ASSERT_EQ(expected.size(), 25u);
    // No system at all: the view has nothing to put in place of the data's own.
    TOruRef<CVxlFeatureClassView> bare(new CVxlFeatureClassView(shared.get(), nullptr));
    expectSame(searchAll(bare.get(), q.get()), expected);
    // The system given is the one the data already have, so reading the data in it changes nothing
    // and the result must equal the shared class's.
    TOruRef<CVxlFeatureClassView> same(new CVxlFeatureClassView(shared.get(), wgs84->get()));
    expectSame(searchAll(same.get(), q.get()), expected);
    // The rest stays the shared class's: extent in the data's coordinates.
    TOruRef<IOruEnvelope> e(view->getExtent());
    TOruRef<IOruEnvelope> se(shared->getExtent());
    ASSERT_TRUE(e);
    ASSERT_TRUE(se);
    EXPECT_DOUBLE_EQ(e->getMinX(), se->getMinX());
    EXPECT_DOUBLE_EQ(e->getWidth(), se->getWidth());
}

TEST_F(FeatureClassViewTest, AFilterThatCannotBeProjectedFailsCleanly) {
    // A bare path is no feature geometry: it cannot be brought into the
    // layer's system. The search fails rather than run without the filter.
    auto query = [&]() {
        auto* q = new COruSpatialQueryImpl(COruUString("#ALL#"), COruUString(), COruUString());
        q->setFilterCoordSys(wgs84->get());
        q->setFeatureCoordSys(wgs84->get());
        COruPt line[2] = {COruPt(0, 0), COruPt(0.001, 0.001)};
        TOruRef<COruPathImpl> g(new COruPathImpl(line, 2, 0));
        TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
        q->addSpatialFilter(f.get());
        return q;
    };
    TOruRef<COruSpatialQueryImpl> q(query());
    TOruRef<IOruCursor> cursor(view->search(q.get()));
    // The failure comes as a cursor that exists but is invalid. Callers must ask isValid or
    // getError, since a test for null alone would take this for an empty result.
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->isValid(), 0);
    EXPECT_EQ(cursor->hasMore(), 0);
    TOruRef<IOruRow> row(cursor->next());
    EXPECT_FALSE(row);
    COruUString error;
    cursor->getError(error);
    // The message must name the dataset, so that a failure among several layers can be traced to
    // its source.
    EXPECT_NE(utf8(error).find("ne_110m_lakes"), std::string::npos) << utf8(error);
    // A reset does not bring a failed cursor back to life, and the clone made below carries the
    // failure over.
    cursor->reset();
    EXPECT_EQ(cursor->hasMore(), 0);
    TOruRef<IOruObject> c(cursor->clone());
    ASSERT_TRUE(c);
    TOruRef<IOruCursor> again(static_cast<IOruCursor*>(c->queryInterface(ORU_IID_CURSOR)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->isValid(), 0);
    TOruRef<COruSpatialQueryImpl> countQuery(query());
    // -1 marks a failed count and keeps it apart from 0, a search that worked and matched nothing.
    EXPECT_EQ(view->getRecCount(countQuery.get()), -1);
}

TEST_F(FeatureClassViewTest, NoCursorFromTheSharedClassGivesNone) {
    TOruRef<MemFeatureClass> mem(new MemFeatureClass("roads", ORU_FEATURE_LINE));
    mem->addStandardFields();
    ASSERT_TRUE(mem->setCoordSysId(4326));
    // The class is in 4326 and the view in 3857, so this search can't take the path where the view
    // simply delegates. The null cursor from below has to come back as null, not as an empty or
    // invalid cursor.
    TOruRef<CVxlFeatureClassView> memView(new CVxlFeatureClassView(mem.get(), mercator->get()));
    TOruRef<COruQueryImpl> q(new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    q->setFeatureCoordSys(wgs84->get());
    TOruRef<IOruCursor> cursor(memView->search(q.get()));
    EXPECT_FALSE(cursor);
    // The view refuses a null query. The temporary reference releases a cursor if one is returned
    // after all.
    EXPECT_FALSE(TOruRef<IOruCursor>(view->search(nullptr)));
}

// A data source whose feature classes cannot copy themselves: everything is
// the shapefile class's, except clone, which answers null.
class NonCopyableClass : public TOruObject<IOruFeatureClass, ORU_IID_DATA, ORU_IID_DATASET,
                                           ORU_IID_FEATURECLASS, ORU_IID_TABLE>,
                         public COruAllocated {
  public:
    // The class passed in belongs to the caller, so oruWithRef takes a reference for m_fc to hold
    // and later release.
    explicit NonCopyableClass(IOruFeatureClass* fc) : m_fc(oruWithRef(fc)) {}
    void addDataListener(IOruDataListener* l) override { m_fc->addDataListener(l); }
    void removeDataListener(IOruDataListener* l) override { m_fc->removeDataListener(l); }
    const COruUString& getName() const override { return m_fc->getName(); }
    IOruCursor* search(IOruQuery* q) override { return m_fc->search(q); }
    IOruField* getField(int i) override { return m_fc->getField(i); }
    int getFieldCount() override { return m_fc->getFieldCount(); }
    IOruFieldCollection* getFields() override { return m_fc->getFields(); }
    IOruField* getField(const COruUString& n) override { return m_fc->getField(n); }
    IOruRow* getRecord(unsigned long r, const COruUString& f) override {
        return m_fc->getRecord(r, f);
    }
    int getRecCount(IOruQuery* q) override { return m_fc->getRecCount(q); }
    IOruEnvelope* getExtent() override { return m_fc->getExtent(); }
    IOruCoordSys* getCoordSys() override { return m_fc->getCoordSys(); }
    // Reaches the wrapped class itself. A layer that set its system here would change it for all
    // users of the source, which is what the check for 4326 on the source further down would
    // catch.
    void setCoordSys(IOruCoordSys* cs) override { m_fc->setCoordSys(cs); }
    OruFeatureType getFeatureType() override { return m_fc->getFeatureType(); }
    const COruUString& getShapeFieldName() override { return m_fc->getShapeFieldName(); }
    IOruGCIndexService* getGCIndexService(const char* s, int m) override {
        return m_fc->getGCIndexService(s, m);
    }
    IOruGCIndexService* getGCIndexService2(const COruUString& d, const char* s, int m) override {
        return m_fc->getGCIndexService2(d, s, m);
    }

  private:
    TOruRef<IOruFeatureClass> m_fc;
};

class LayerOverNonCopyableSourceTest : public VxlModelTest {};

// Goes the whole way from map XML to a search: the layer finds its dataset in the workspace, can't
// get a copy of it and still has to answer as a copy in its own system would.
TEST_F(LayerOverNonCopyableSourceTest, TheLayersSystemIsAppliedToSearches) {
    TOruRef<CShpWorkspaceImpl> shp(
        new CShpWorkspaceImpl(COruUString("fixtures"), ustr(fixturesDir()), COruUString(), 0, 0));
    TOruRef<IOruDataset> ds(shp->getDataset(ustr(kLakesDataset)));
    ASSERT_TRUE(ds);
    TOruRef<IOruFeatureClass> lakes(
        static_cast<IOruFeatureClass*>(ds->queryInterface(ORU_IID_FEATURECLASS)));
    ASSERT_TRUE(lakes);
    TOruRef<NonCopyableClass> source(new NonCopyableClass(lakes.get()));
    TOruRef<MemWorkspace> mem(new MemWorkspace("mem"));
    mem->addDataset(source.get());
    // The name must match both the MEMWORKSPACE element and the workspace attribute of DATASET in
    // the map below, as the layer finds its data through it.
    controller->addMemWorkspace("mem", mem.get());

    TOruRef<IVxlMap> map(parseMap(mapWith("<MEMWORKSPACE name=\"mem\" />",
                                          "<LAYER type=\"featureclass\" id=\"a\"><DATASET name=\"" +
                                              std::string(kLakesDataset) +
                                              "\" workspace=\"mem\" type=\"polygon\" />"
                                              "<COORDSYS id=\"3857\" /></LAYER>")));
    ASSERT_TRUE(map);
    TOruRef<CVxlWorkspaces> workspaces(new CVxlWorkspaces(controller.get()));
    // The workspaces and then the properties are read before the layer, which is constructed with
    // both.
    ASSERT_TRUE(workspaces->read(map.get()));
    TOruRef<CVxlProperties> properties(new CVxlProperties());
    TOruRef<IVxlProperties> p(map->getProperties());
    ASSERT_TRUE(p);
    ASSERT_TRUE(properties->read(p.get()));
    TOruRef<COruObjectList> list(map->getLayers());
    ASSERT_TRUE(list);
    TOruRef<IOruObject> element(list->getAt(0));
    list.reset();
    ASSERT_TRUE(element);
    TOruRef<CVxlLayer> layer(new CVxlLayer(workspaces.get(), properties.get(), nullptr, 96.0));
    // The cast is not checked at run time: it relies on the map's layer list holding IVxlObject
    // elements.
    const bool read = layer->read(static_cast<IVxlObject*>(element.get()));
    element.reset();
    ASSERT_TRUE(read);

    TOruRef<IOruFeatureClass> fc(layer->getOruFeatureClass());
    ASSERT_TRUE(fc);
    // The layer must hand out another object than the source. The source can't be cloned, and
    // setting the layer's system on it directly would alter it for others.
    EXPECT_NE(fc.get(), static_cast<IOruFeatureClass*>(source.get()));
    TOruRef<IOruCoordSys> layerCs(fc->getCoordSys());
    ASSERT_TRUE(layerCs);
    EXPECT_EQ(layerCs->coordSysID(), 3857);
    TOruRef<IOruCoordSys> sourceCs(source->getCoordSys());
    ASSERT_TRUE(sourceCs);
    // Asked after the layer was read, so this shows that applying 3857 to the layer left the
    // source's system alone.
    EXPECT_EQ(sourceCs->coordSysID(), 4326);

    // Expected: a copy of the shapefile class given the layer's system.
    TOruRef<IOruObject> c(lakes->clone());
    ASSERT_TRUE(c);
    TOruRef<IOruFeatureClass> copy(
        static_cast<IOruFeatureClass*>(c->queryInterface(ORU_IID_FEATURECLASS)));
    c.reset();
    ASSERT_TRUE(copy);
    // The copy is opened by a search before it gets its system, the same order as in the fixture
    // above.
    TOruRef<COruQueryImpl> open(
        new COruQueryImpl(COruUString("#ID#"), COruUString(), COruUString()));
    TOruRef<IOruCursor> opened(copy->search(open.get()));
    // Uses the system object of the layer's class, not a new one, so both sides read the data in
    // the very same system.
    copy->setCoordSys(layerCs.get());

    TOruRef<COruCoordSys> wgs84(new COruCoordSys());
    ASSERT_NE(wgs84->setCoordSysID(4326), 0);
    TOruRef<COruQueryImpl> a(new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    TOruRef<COruQueryImpl> b(new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    a->setFeatureCoordSys(wgs84.get());
    b->setFeatureCoordSys(wgs84.get());
    TOruRef<IOruCursor> expectedCursor(copy->search(a.get()));
    TOruRef<IOruCursor> actualCursor(fc->search(b.get()));
    ASSERT_TRUE(expectedCursor);
    ASSERT_TRUE(actualCursor);
    std::vector<Found> expected = readAll(expectedCursor.get());
    ASSERT_EQ(expected.size(), 25u);
    expectSame(readAll(actualCursor.get()), expected);
    // A degree value read as metres shrinks by about 111319.49: 180 becomes about 0.0016, so 0.002
    // holds for any longitude or latitude. A vertex left unprojected, such as 45.0, fails at once.
    for (const Found& f : expected)
        for (double v : f.xy)
            EXPECT_LT(std::fabs(v), 0.002) << f.name;
}

} // namespace
