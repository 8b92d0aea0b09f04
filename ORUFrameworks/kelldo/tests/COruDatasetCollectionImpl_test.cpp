/*
 * Tests lookup by name, interface ids and cloning of the dataset collection. TOruRef takes over
 * the reference it is given, so the counts compared here show what the collection itself holds.
 */
#include <gtest/gtest.h>

#include "COruDatasetCollectionImpl.h"
#include "kelldotesthelp.h"

namespace {

TEST(DatasetCollectionTest, LookupByNameIsExactAndSkipsEmptyEntries) {
    TOruRef<COruDatasetCollectionImpl> c(new COruDatasetCollectionImpl(2));
    TOruRef<NamedDataset> parcels(new NamedDataset("Parcels"));
    TOruRef<NamedDataset> roads(new NamedDataset("ROADS"));
    c->add(parcels.get());
    c->add(roads.get());
    // The size 2 given to the constructor makes two empty entries, and add appends after them: 2 +
    // 2 = 4. The lookups below must therefore step over null entries.
    EXPECT_EQ(c->getDatasetCount(), 4);
    EXPECT_EQ(c->getDataset(0), nullptr);

    EXPECT_EQ(c->get(COruUString("PARCELS")), nullptr);
    TOruRef<IOruDataset> found(c->get(COruUString("Parcels")));
    EXPECT_EQ(found.get(), parcels.get());
    found.reset();
    found.reset(c->get(COruUString("ROADS")));
    EXPECT_EQ(found.get(), roads.get());
    found.reset();
    // Datasets looked at and not matched were released again.
    EXPECT_EQ(parcels->getRefCount(), 2);
    // One reference is the test's and one the collection's; a third would be a leak from the
    // search.
    EXPECT_EQ(roads->getRefCount(), 2);
}

TEST(DatasetCollectionTest, AnswersItsIdsAndClonesDatasets) {
    TOruRef<COruDatasetCollectionImpl> c(new COruDatasetCollectionImpl());
    TOruRef<NamedDataset> d(new NamedDataset("A"));
    c->add(d.get());
    for (long id : {5L, 24L}) {
        TOruRef<IOruObject> o(c->queryInterface(id));
        EXPECT_NE(o.get(), nullptr) << id;
    }
    EXPECT_EQ(c->queryInterface(14), nullptr);

    TOruRef<IOruDatasetCollection> copy(dynamic_cast<IOruDatasetCollection*>(c->clone()));
    ASSERT_NE(copy.get(), nullptr);
    TOruRef<IOruDataset> cd(copy->getDataset(0));
    // The clone holds a dataset of its own, with the same name.
    EXPECT_NE(cd.get(), d.get());
    EXPECT_EQ(cd->getName(), COruUString("A"));
}

} // namespace
