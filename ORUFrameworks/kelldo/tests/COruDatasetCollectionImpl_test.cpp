#include <gtest/gtest.h>

#include "COruDatasetCollectionImpl.h"
#include "kelldotesthelp.h"

namespace {

TEST(DatasetCollectionTest, LookupByNameIsExactAndSkipsEmptyEntries) {
    COruDatasetCollectionImpl* c = new COruDatasetCollectionImpl(2);
    NamedDataset* parcels = new NamedDataset("Parcels");
    NamedDataset* roads = new NamedDataset("ROADS");
    c->add(parcels);
    c->add(roads);
    EXPECT_EQ(c->getDatasetCount(), 4);
    EXPECT_EQ(c->getDataset(0), nullptr);

    EXPECT_EQ(c->get(COruUString("PARCELS")), nullptr);
    IOruDataset* found = c->get(COruUString("Parcels"));
    EXPECT_EQ(found, parcels);
    found->release();
    found = c->get(COruUString("ROADS"));
    EXPECT_EQ(found, roads);
    found->release();
    // Datasets looked at and not matched were released again.
    EXPECT_EQ(parcels->getRefCount(), 2);
    EXPECT_EQ(roads->getRefCount(), 2);

    c->release();
    parcels->release();
    roads->release();
}

TEST(DatasetCollectionTest, AnswersItsIdsAndClonesDatasets) {
    COruDatasetCollectionImpl* c = new COruDatasetCollectionImpl();
    NamedDataset* d = new NamedDataset("A");
    c->add(d);
    for (long id : {5L, 24L}) {
        IOruObject* o = c->queryInterface(id);
        EXPECT_NE(o, nullptr) << id;
        if (o)
            o->release();
    }
    EXPECT_EQ(c->queryInterface(14), nullptr);

    IOruDatasetCollection* copy = dynamic_cast<IOruDatasetCollection*>(c->clone());
    ASSERT_NE(copy, nullptr);
    IOruDataset* cd = copy->getDataset(0);
    EXPECT_NE(cd, d);
    EXPECT_EQ(cd->getName(), COruUString("A"));
    cd->release();
    copy->release();
    c->release();
    d->release();
}

} // namespace
