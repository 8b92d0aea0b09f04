// The engine raster source's workspace, datasets and colour-map labels over
// raster columns made through the engine client's calls on the test
// instance.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "CZelColorMapImpl.h"
#include "CZelRasterDatasetImpl.h"
#include "CZelRasterWorkspaceImpl.h"
#include "CZelWorkspaceImpl.h"
#include "IOruCoordSys.h"
#include "IOruDatasetCollection.h"
#include "IOruEnvelope.h"
#include "OruDataIds.h"
#include "ZelRasterTestTables.h"
#include "ZelTestInstance.h"
#include "zel.h"
#include "zel_raster.h"
#include "zelcolormaplabels.h"

using kzrws::RasterTables;
using kzrws::uz;

TEST_F(RasterTables, TheWorkspaceAnswersAsARasterWorkspace) {
    // The reference that queryInterface hands back is counted, so a TOruRef takes it and releases
    // it at the end of the pass. The ids that are refused return null and leave nothing to
    // release.
    for (long id : {0L, 43L, 47L}) {
        TOruRef<IOruObject> got(ws_->queryInterface(id));
        EXPECT_EQ(got.get(), static_cast<IOruObject*>(ws_)) << id;
    }
    EXPECT_EQ(ws_->queryInterface(24), nullptr);
    EXPECT_EQ(ws_->queryInterface(45), nullptr);
    EXPECT_EQ(ws_->clone(), nullptr);
    EXPECT_EQ(ws_->connect(uz("x"), uz("y")), 1);
    EXPECT_EQ(ws_->getTableFields(uz("KZR_PHOTOS")), nullptr);
    EXPECT_EQ(ws_->getName().isEqualTo(uz("engine")), 1);
    EXPECT_EQ(ws_->getConnection(), engine_->getConnection());
}

TEST_F(RasterTables, DatasetsAreFoundByTableAndColumn) {
    // A hit proves only that the table has the named column: KZR_PHOTOS.ID is expected though ID
    // holds integers. One owner in front of the table is accepted, but the two leading parts of
    // A.B.KZR_PHOTOS.IMAGE are not. A name without a table or without a column gives null.
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"KZR_PHOTOS.IMAGE", true},     {"kzr_photos.image", true},      {"KZR_PHOTOS.ID", true},
        {"KZR_PHOTOS.NOPE", false},     {"KZR_PHOTOS", false},           {".IMAGE", false},
        {"KZR_PLAIN.IMAGE", false},     {"KZR_NONE.IMAGE", false},       {"", false},
        {"ZEL.KZR_PHOTOS.IMAGE", true}, {"A.B.KZR_PHOTOS.IMAGE", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TOruRef<IOruDataset> d(ws_->getDataset(uz(k.name)));
        EXPECT_EQ(d.get() != nullptr, k.found);
        if (d) {
            // The dataset answers to the name it was asked for, so ZEL.KZR_PHOTOS.IMAGE has to
            // keep its owner part.
            EXPECT_EQ(d->getName().isEqualTo(uz(k.name)), 1);
        }
    }
}

TEST_F(RasterTables, ADatasetDescribesItsColumn) {
    TOruRef<CZelRasterDatasetImpl> photos(dataset("KZR_PHOTOS.IMAGE"));
    ASSERT_TRUE(photos);
    for (long id : {4L, 24L, 100L, 101L}) {
        TOruRef<IOruObject> got(photos->queryInterface(id));
        EXPECT_TRUE(got) << id;
    }
    EXPECT_EQ(photos->queryInterface(103), nullptr);
    // The engine assigns the raster column's id when the fixture creates the column, so the
    // expected number is read back from its catalogue instead of being written here.
    const std::vector<std::string> ids =
        zeltest::Instance::get().rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE "
                                      "table_name = 'KZR_PHOTOS'");
    // Without exactly one row the read of ids[0] below would compare the wrong column or run past
    // an empty vector.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(photos->getRasterColumnId(), std::stol(ids[0]));
    // This follows from the coordinate reference the fixture gave the column. KZR_SCANS was made
    // with a null one and answers 0 at the end of the test.
    EXPECT_EQ(photos->isGeoReferenced(), 1);
    TOruRef<IOruCoordSys> cs(photos->getCoordSys());
    EXPECT_TRUE(cs);
    EXPECT_FALSE(photos->isBroken());
    EXPECT_EQ(photos->getWidth(), 0);
    EXPECT_EQ(photos->getHeight(), 0);
    EXPECT_EQ(photos->getRasterBands(), nullptr);
    EXPECT_EQ(photos->getFootPrint(), nullptr);
    EXPECT_EQ(photos->clone(), nullptr);

    // No raster stored: the extent is a new empty envelope, the colour map
    // an empty one.
    TOruRef<IOruEnvelope> e(photos->getExtent());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getMinX(), 0);
    EXPECT_EQ(e->getWidth(), 0);
    EXPECT_EQ(e->getHeight(), 0);
    TOruRef<IOruRasterColorMap> map(photos->getColorMap());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getLookupCount(), 0);
    TOruRef<IOruRasterColorMap> again(photos->getColorMap());
    // The map is made once and then shared. The first reference is still held here, so equal
    // addresses can't come from a freed object whose memory was used again.
    EXPECT_EQ(again.get(), map.get());

    TOruRef<CZelRasterDatasetImpl> scans(dataset("KZR_SCANS.IMAGE"));
    ASSERT_TRUE(scans);
    // Being georeferenced is a matter of the column and needs no stored raster: neither table has
    // a row.
    EXPECT_EQ(scans->isGeoReferenced(), 0);
}

TEST_F(RasterTables, TheTableKindDecidesFootprintSearch) {
    // Neither table is known to the data model. KZR_PHOTOS has no NAME
    // column to tell: it counts as a raster dataset. KZR_SCANS stays a
    // catalogue until a row tells, but has no shape column.
    TOruRef<CZelRasterDatasetImpl> photos(dataset("KZR_PHOTOS.IMAGE"));
    TOruRef<CZelRasterDatasetImpl> scans(dataset("KZR_SCANS.IMAGE"));
    ASSERT_TRUE(photos && scans);
    EXPECT_FALSE(photos->isCatalogue());
    EXPECT_TRUE(scans->isCatalogue());
    EXPECT_TRUE(photos->getFootprintColumn().isEmpty());
    // Being a catalogue is not enough for a footprint search; the table must also have a shape
    // column to search on.
    EXPECT_FALSE(scans->usesFootprintSearch());
}

TEST_F(RasterTables, EveryRasterColumnIsListed) {
    TOruRef<IOruDatasetCollection> all(ws_->getDatasets());
    ASSERT_TRUE(all);
    std::set<std::string> names;
    for (int i = 0; i < all->getDatasetCount(); ++i) {
        TOruRef<IOruDataset> d(all->getDataset(i));
        ASSERT_TRUE(d);
        const std::string n = d->getName().toUTF8();
        // Cuts a possible owner off the name. The last dot of a name ending in .IMAGE stands at
        // size - 6, so the search starts one before it and finds the dot ahead of the table:
        // ZEL.KZR_PHOTOS.IMAGE has 20 characters, the search starts at 13 and finds 3, and the
        // text from 4 on is kept. With no such dot, npos + 1 is 0 and the whole name stays.
        names.insert(n.substr(n.find_last_of('.', n.size() - 7) + 1));
    }
    // Only membership is checked, since the instance may hold raster columns of other tests. The
    // size is printed to tell an empty list from a wrong one.
    EXPECT_TRUE(names.count("KZR_PHOTOS.IMAGE")) << names.size();
    EXPECT_TRUE(names.count("KZR_SCANS.IMAGE"));
    // The same collection the second time.
    TOruRef<IOruDatasetCollection> again(ws_->getDatasets());
    EXPECT_EQ(again.get(), all.get());
}

TEST_F(RasterTables, DatasetsOutliveTheirWorkspace) {
    // Held as a plain pointer, so the reference that getDataset returned must be given back by
    // hand at the end.
    IOruDataset* d = ws_->getDataset(uz("KZR_PHOTOS.IMAGE"));
    ASSERT_NE(d, nullptr);
    TOruRef<IOruDatasetCollection> all(ws_->getDatasets());
    ws_->release();
    // TearDown releases ws_ when it is not null; without this line the workspace would be released
    // twice.
    ws_ = nullptr;
    EXPECT_EQ(d->getName().isEqualTo(uz("KZR_PHOTOS.IMAGE")), 1);
    d->release();
}

TEST_F(RasterTables, ColourMapLabelsComeFromTheDescriptionTable) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    // The order of this list sets the parameter numbers used in the loop: 1 is the index and 2 the
    // text.
    const WCHAR* cols[] = {u"COLORMAP_INDEX", u"DESCRIPTION"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"KZR_LEGEND", 2, cols), 0);
    // Within the 600 characters of the DESCRIPTION column, yet long enough to show a label that is
    // cut on the way.
    const std::u16string longText(550, u'w');
    // The map below has entries 0 to 3, so the rows for 300 and -1 must be passed over without
    // touching another label. Row 1 carries no text, and row 3 comes last with the long one.
    struct Row {
        LONG index;
        const char16_t* text;
    } rows[] = {{0, u"water"},  {2, u"forest"}, {300, u"beyond"},
                {-1, u"below"}, {1, nullptr},   {3, longText.c_str()}};
    for (const Row& r : rows) {
        LONG index = r.index;
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &index), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, r.text), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
    }
    ZE_stream_free(s);

    // Four entries of red, green, blue.
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ZelColorMapInfo info;
    info.count = 4;
    info.data = bytes;
    info.length = sizeof bytes;
    CZelColorMapImpl map(&info);
    zelLabelColorMap(map, uz("KZR_LEGEND"), c_);
    // Entry 1 keeps its own number as the label because its row has no text; the other three take
    // theirs from the table.
    const std::vector<std::u16string> want = {u"water", u"1", u"forest", longText};
    ASSERT_EQ(map.getLookupCount(), 4);
    for (long i = 0; i < 4; ++i) {
        double low, high;
        unsigned char r, g, b, a;
        int kind;
        COruUString label;
        ASSERT_EQ(map.getLookup(i, low, high, r, g, b, a, kind, label), 1);
        EXPECT_EQ(low, double(i));
        // Three bytes make one entry, so entry 2 starts at bytes[6] and its red is 7.
        EXPECT_EQ(r, bytes[i * 3]);
        EXPECT_EQ(
            std::u16string(reinterpret_cast<const char16_t*>(label.getBuffer()), label.length()),
            want[i])
            << i;
    }
    // Setting labels from the table must not count as a change to the map.
    EXPECT_FALSE(map.isChanged());
    // A table that is not there leaves the labels.
    CZelColorMapImpl plain(&info);
    zelLabelColorMap(plain, uz("KZR_NO_LEGEND"), c_);
    COruUString label;
    double low, high;
    unsigned char r, g, b, a;
    int kind;
    ASSERT_EQ(plain.getLookup(0, low, high, r, g, b, a, kind, label), 1);
    EXPECT_EQ(label.isEqualTo(uz("0")), 1);
}
