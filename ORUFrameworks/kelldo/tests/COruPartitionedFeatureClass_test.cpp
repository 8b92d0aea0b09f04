/*
 * Checks a feature class made of partitions, each a feature class with an envelope: it joins their
 * extents, adds up their row counts, and gives one cursor that walks them in turn. A spatial
 * filter in the partitions' coordinate system lets it leave out those the filter does not reach.
 * FakeClass ignores the query and counts its searches, which tells a skipped partition from one
 * without rows. After each fixture test the partitions' reference counts must be back to 1.
 */
#include <string>

#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "COruFeatureImpl.h"
#include "COruPartitionedFeatureClass.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "FakeCoordSys.h"
#include "IOruCursor.h"
#include "IOruFeatureClassCollection.h"
#include "kelldotesthelp.h"

namespace {

// A cursor handing out `rows` empty features.
class FakeCursor : public TOruObject<IOruCursor, ORU_IID_CURSOR> {
  public:
    explicit FakeCursor(int rows) : m_nLeft(rows) {}
    IOruRow* next() override {
        if (m_nLeft <= 0)
            return nullptr;
        --m_nLeft;
        // The feature's first reference goes to the caller, and drain releases it.
        return new COruFeatureImpl();
    }
    int hasMore() override { return m_nLeft > 0 ? 1 : 0; }
    // Does nothing, so a used-up FakeCursor stays used up. Rows that come again after the outer
    // cursor's reset must therefore come from new searches.
    void reset() override {}
    void getCodePage(COruUString& cp) override { cp = COruUString("UTF-8"); }
    int isValid() override { return 1; }
    void getError(COruUString&) override {}

  private:
    int m_nLeft;
};

// A feature class with a number of rows; `fail` makes its search fail.
class FakeClass
    : public TOruObject<IOruFeatureClass, ORU_IID_DATASET, ORU_IID_TABLE, ORU_IID_FEATURECLASS> {
  public:
    FakeClass(const char* name, int rows, IOruCoordSys* cs, bool fail = false)
        : m_name(name), m_nRows(rows), m_pCoordSys(cs), m_bFail(fail) {}
    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    IOruCursor* search(IOruQuery*) override {
        // Counted before the failure is decided, so a failed search counts as well.
        ++searches;
        return m_bFail ? nullptr : new FakeCursor(m_nRows);
    }
    IOruField* getField(int) override { return nullptr; }
    // The same for each partition, so three of them answering 7 together shows that field counts
    // are not added up.
    int getFieldCount() override { return 7; }
    IOruFieldCollection* getFields() override { return nullptr; }
    IOruField* getField(const COruUString&) override { return nullptr; }
    IOruRow* getRecord(unsigned long, const COruUString&) override { return nullptr; }
    // Ignores the query and leaves searches alone, so counting rows does not disturb the search
    // counts.
    int getRecCount(IOruQuery*) override { return m_nRows; }
    IOruEnvelope* getExtent() override { return nullptr; }
    IOruCoordSys* getCoordSys() override {
        if (m_pCoordSys)
            m_pCoordSys->addRef();
        return m_pCoordSys;
    }
    void setCoordSys(IOruCoordSys*) override {}
    OruFeatureType getFeatureType() override { return ORU_FEATURE_AREA; }
    const COruUString& getShapeFieldName() override { return m_shape; }
    IOruGCIndexService* getGCIndexService(const char*, int) override { return nullptr; }
    IOruGCIndexService* getGCIndexService2(const COruUString&, const char*, int) override {
        return nullptr;
    }
    int searches = 0;

  private:
    COruUString m_name;
    COruUString m_shape{"#SHAPE#"};
    int m_nRows;
    // Held without a reference, so the system must outlive this object.
    IOruCoordSys* m_pCoordSys;
    bool m_bFail;
};

int drain(IOruCursor* c) {
    int n = 0;
    while (c->hasMore()) {
        TOruRef<IOruRow> r(c->next());
        // A null row ends the loop even if hasMore still answers 1, so a cursor that fails midway
        // cannot keep it running.
        if (!r)
            break;
        r.reset();
        ++n;
    }
    return n;
}

// Three partitions side by side: x 0..10, 10..20, 20..30 (the middle one
// empty of rows).
class PartitionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cs.reset(new FakeCoordSys);
        pfc.reset(new COruPartitionedFeatureClass(COruUString("Parcels"), ORU_FEATURE_AREA));
        // The middle partition has no rows, so the cursor must step over it to reach the last
        // three.
        const int rows[] = {2, 0, 3};
        for (int i = 0; i < 3; ++i) {
            parts[i].reset(new FakeClass("part", rows[i], cs.get()));
            // Neighbours share an edge: x = 10 belongs to the first and second envelope, x = 20 to
            // the second and third.
            TOruRef<COruEnvelopeImpl> e(new COruEnvelopeImpl(10.0 * i, 0, 10.0 * i + 10, 10));
            EXPECT_EQ(pfc->addPartition(parts[i].get(), e.get()), 1);
        }
    }
    void TearDown() override {
        // The partitioned class must go first, because it holds a reference to each partition and
        // the counts below would read 2.
        pfc.reset();
        for (const TOruRef<FakeClass>& p : parts)
            EXPECT_EQ(p->getRefCount(), 1);
    }
    TOruRef<COruSpatialQueryImpl> queryOver(double minx, double maxx, IOruCoordSys* filterSystem) {
        TOruRef<COruSpatialQueryImpl> q(
            new COruSpatialQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
        q->setFilterCoordSys(filterSystem);
        // The y range 2 to 3 lies inside each partition's 0 to 10, so x alone decides which
        // partitions are reached.
        TOruRef<COruEnvelopeImpl> e(new COruEnvelopeImpl(minx, 2, maxx, 3));
        TOruRef<IOruFeatureGeometry> g(e->toGeometry());
        TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
        q->addSpatialFilter(f.get());
        return q;
    }
    // Declared before parts and so destroyed after them, as FakeClass keeps only a bare pointer to
    // it.
    TOruRef<FakeCoordSys> cs;
    TOruRef<COruPartitionedFeatureClass> pfc;
    TOruRef<FakeClass> parts[3];
};

TEST_F(PartitionTest, AnswersDatasetAndFeatureClassIds) {
    for (long id : {4L, 9L, 24L, 42L}) {
        TOruRef<IOruObject> o(pfc->queryInterface(id));
        ASSERT_NE(o.get(), nullptr) << id;
    }
    EXPECT_EQ(pfc->getFeatureType(), ORU_FEATURE_AREA);
    EXPECT_EQ(pfc->getName(), COruUString("Parcels"));
    EXPECT_EQ(pfc->getFieldCount(), 7);

    TOruRef<COruEnvelopeImpl> e(new COruEnvelopeImpl(0, 0, 1, 1));
    // An addition is refused with 0 when the dataset is null, is no feature class, or comes
    // without an envelope.
    EXPECT_EQ(pfc->addPartition(nullptr, e.get()), 0);
    TOruRef<NamedDataset> table(new NamedDataset("table")); // no feature class
    EXPECT_EQ(pfc->addPartition(table.get(), e.get()), 0);
    EXPECT_EQ(pfc->addPartition(parts[0].get(), nullptr), 0);
    // Refused calls keep no reference to the envelope.
    EXPECT_EQ(e->getRefCount(), 1);
    table.reset();
    e.reset();

    TOruRef<IOruFeatureClassCollection> c(pfc->getPartitions());
    ASSERT_NE(c.get(), nullptr);
    // Still the three from SetUp: the refused additions left no entry.
    EXPECT_EQ(c->getCount(), 3);
}

TEST_F(PartitionTest, ExtentIsTheUnionOfThePartitions) {
    TOruRef<IOruEnvelope> e(pfc->getExtent());
    ASSERT_NE(e.get(), nullptr);
    EXPECT_EQ(e->getMinX(), 0);
    // The x ranges lie side by side and add up to 30, while the y ranges coincide, so the height
    // stays 10.
    EXPECT_EQ(e->getWidth(), 30);
    EXPECT_EQ(e->getHeight(), 10);
}

TEST_F(PartitionTest, SearchWalksEveryPartitionAndResets) {
    TOruRef<IOruCursor> c(pfc->search(nullptr));
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(drain(c.get()), 5);
    EXPECT_EQ(c->hasMore(), 0);
    EXPECT_EQ(c->next(), nullptr);
    // Running out of rows is no failure, and the cursor stays valid.
    EXPECT_EQ(c->isValid(), 1);
    c->reset();
    EXPECT_EQ(drain(c.get()), 5);
    c.reset();
    EXPECT_EQ(pfc->getRecCount(nullptr), 5);
}

// One filter box from minx to maxx, with the rows expected back and the number of searches
// expected of each partition. With sameSystem false, the filter is given a coordinate system other
// than the partitions' own.
struct SelectCase {
    const char* name;
    double minx, maxx;
    bool sameSystem;
    int rows;
    int searched[3];
};

TEST_F(PartitionTest, SpatialFiltersSkipPartitionsOutOfReach) {
    // The box 5 to 10 touches the second partition at x = 10, so that one is searched too, but it
    // has no rows and the total stays 2. In another system the box cannot be compared with the
    // envelopes, so all three are searched; the fakes do not filter, which gives 2 + 0 + 3 = 5.
    const SelectCase cases[] = {
        {"first only", 1, 5, true, 2, {1, 0, 0}},
        {"touching edge reaches both", 5, 10, true, 2, {1, 1, 0}},
        {"last only", 25, 26, true, 3, {0, 0, 1}},
        {"outside all", 100, 200, true, 0, {0, 0, 0}},
        {"other system searches all", 1, 5, false, 5, {1, 1, 1}},
    };
    for (const SelectCase& c : cases) {
        TOruRef<FakeCoordSys> other(new FakeCoordSys);
        TOruRef<COruSpatialQueryImpl> q =
            queryOver(c.minx, c.maxx, c.sameSystem ? cs.get() : other.get());
        // The partitions are shared by all cases, so their search counts start again at 0.
        for (const TOruRef<FakeClass>& p : parts)
            p->searches = 0;
        TOruRef<IOruCursor> cursor(pfc->search(q.get()));
        ASSERT_NE(cursor.get(), nullptr);
        // The cursor is walked to its end before the searches are compared, so the check also
        // holds if a partition is searched only when its turn comes.
        EXPECT_EQ(drain(cursor.get()), c.rows) << c.name;
        cursor.reset();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(parts[i]->searches, c.searched[i]) << c.name << " partition " << i;
        // Counting must choose the same partitions as searching: 2 for the first case, not 5.
        EXPECT_EQ(pfc->getRecCount(q.get()), c.rows) << c.name;
    }
}

TEST(PartitionFailureTest, AFailingPartitionInvalidatesTheCursor) {
    TOruRef<COruPartitionedFeatureClass> pfc(
        new COruPartitionedFeatureClass(COruUString("P"), ORU_FEATURE_POINT));
    TOruRef<FakeClass> good(new FakeClass("good", 2, nullptr));
    TOruRef<FakeClass> bad(new FakeClass("bad", 2, nullptr, true));
    TOruRef<COruEnvelopeImpl> e(new COruEnvelopeImpl(0, 0, 1, 1));
    pfc->addPartition(good.get(), e.get());
    pfc->addPartition(bad.get(), e.get());
    TOruRef<IOruCursor> c(pfc->search(nullptr));
    ASSERT_NE(c.get(), nullptr);
    // The rows before the failure are still delivered. The second class claims two rows, but its
    // search returns no cursor, so the total is 2 and not 4.
    EXPECT_EQ(drain(c.get()), 2);
    EXPECT_EQ(c->isValid(), 0);
    COruUString error;
    c->getError(error);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
