/*
 * Pins down what code built on these headers relies on: the inheritance chains, checked while
 * compiling, and the interface ids, checked when the test runs. Including the headers is itself
 * part of the check, since a missing or broken one stops the build.
 */
#include <type_traits>

#include <gtest/gtest.h>

#include "IOruCursor.h"
#include "IOruDataListener.h"
#include "IOruDataset.h"
#include "IOruDatasetCollection.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureClassCollection.h"
#include "IOruFeatureDataset.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "IOruGeoDataset.h"
#include "IOruQuery.h"
#include "IOruRow.h"
#include "IOruSearchable.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IOruSpatialQuery.h"
#include "IOruTable.h"
#include "IOruWorkspace.h"

namespace {

// The interface chains other libraries build on: each header stands alone
// and every data-source interface is an IOruObject.
template <class Derived, class Base> constexpr bool derives = std::is_base_of<Base, Derived>::value;

// is_base_of also accepts indirect bases, so an interface inserted into the chain passes
// unnoticed, while a removed link fails the build.
static_assert(derives<IOruFeature, IOruRow> && derives<IOruRow, IOruData> &&
              derives<IOruData, IOruObject>);
// Four links lead from the feature class to IOruObject.
static_assert(derives<IOruFeatureClass, IOruTable> && derives<IOruTable, IOruSearchable> &&
              derives<IOruSearchable, IOruDataset> && derives<IOruDataset, IOruObject>);
// The last step to IOruObject is covered by the IOruDataset check above.
static_assert(derives<IOruFeatureDataset, IOruGeoDataset> && derives<IOruGeoDataset, IOruDataset>);
// This link lets a spatial query be given wherever a plain query is expected.
static_assert(derives<IOruSpatialQuery, IOruQuery> && derives<IOruQuery, IOruObject>);
// These are tested against IOruObject alone; any interface in between is left open.
static_assert(derives<IOruWorkspace, IOruObject> && derives<IOruCursor, IOruObject> &&
              derives<IOruFieldCollection, IOruObject> &&
              derives<IOruDatasetCollection, IOruObject> &&
              derives<IOruFeatureClassCollection, IOruObject> &&
              derives<IOruSpatialFilter, IOruObject> &&
              derives<IOruSpatialFilterEnum, IOruObject> && derives<IOruDataListener, IOruObject> &&
              derives<IOruField, IOruObject>);

// The ids are compared with plain numbers because callers use them that way: NamedDataset is
// declared with 4, and the spatial query test asks queryInterface() for 40. Renumbering a constant
// would leave such callers asking for a different interface.
TEST(InterfacesTest, IdsOfTheDataObjects) {
    EXPECT_EQ(ORU_IID_CURSOR, 0);
    EXPECT_EQ(ORU_IID_DATASET, 4);
    EXPECT_EQ(ORU_IID_FEATURE, 8);
    EXPECT_EQ(ORU_IID_FEATURECLASS, 9);
    EXPECT_EQ(ORU_IID_FEATUREDATASET, 11);
    EXPECT_EQ(ORU_IID_FIELDCOLLECTION, 14);
    EXPECT_EQ(ORU_IID_ROW, 35);
    EXPECT_EQ(ORU_IID_SPATIALQUERY, 40);
    EXPECT_EQ(ORU_IID_TABLE, 42);
}

} // namespace
