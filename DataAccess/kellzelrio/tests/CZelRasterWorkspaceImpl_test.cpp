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
#include "ZelTestInstance.h"
#include "zel.h"
#include "zel_raster.h"
#include "zelcolormaplabels.h"

namespace kzrws {

COruUString uz(const std::string& s) {
    COruUString out;
    out.setUTF8String(s.c_str());
    return out;
}

ZE_COLUMN_DEFW columnDef(const char16_t* name, LONG type, LONG size) {
    ZE_COLUMN_DEFW d{};
    std::u16string n(name);
    std::copy(n.begin(), n.end(), d.column_name);
    d.zel_type = type;
    d.size = size;
    d.nulls_allowed = 1;
    d.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    return d;
}

// The tables of these tests, made once for the program: KZR_PHOTOS (ID and
// the raster column IMAGE in a coordinate reference), KZR_SCANS (ID, NAME
// and IMAGE without one), KZR_PLAIN (ID only) and the colour-map
// description table KZR_LEGEND.
class RasterTables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        zeltest::Instance& i = zeltest::Instance::get();
        if (!i.ok())
            return;
        c_ = i.connect();
        if (!c_)
            return;
        for (const char16_t* t : {u"KZR_PHOTOS", u"KZR_SCANS"})
            ZE_rastercolumn_deleteW(c_, t, u"IMAGE");
        for (const char16_t* t : {u"KZR_PHOTOS", u"KZR_SCANS", u"KZR_PLAIN", u"KZR_LEGEND"})
            ZE_table_deleteW(c_, t);
        const ZE_COLUMN_DEFW id[] = {columnDef(u"ID", ZE_INT32_TYPE, 10)};
        const ZE_COLUMN_DEFW named[] = {columnDef(u"ID", ZE_INT32_TYPE, 10),
                                        columnDef(u"NAME", ZE_STRING_TYPE, 64)};
        const ZE_COLUMN_DEFW legend[] = {columnDef(u"COLORMAP_INDEX", ZE_INT32_TYPE, 10),
                                         columnDef(u"DESCRIPTION", ZE_STRING_TYPE, 600)};
        made_ = ZE_table_createW(c_, u"KZR_PHOTOS", 1, id, nullptr) == 0 &&
                ZE_table_createW(c_, u"KZR_SCANS", 2, named, nullptr) == 0 &&
                ZE_table_createW(c_, u"KZR_PLAIN", 1, id, nullptr) == 0 &&
                ZE_table_createW(c_, u"KZR_LEGEND", 2, legend, nullptr) == 0;
        ZE_COORDREF ref = nullptr;
        made_ = made_ && ZE_coordref_create(&ref) == 0 && ZE_coordref_set_by_id(ref, 26912) == 0 &&
                ZE_coordref_set_xy(ref, 0, 0, 1000) == 0;
        made_ = made_ && rasterColumn(u"KZR_PHOTOS", ref) && rasterColumn(u"KZR_SCANS", nullptr);
        if (ref)
            ZE_coordref_free(ref);
    }
    static void TearDownTestSuite() {
        if (c_)
            ZE_connection_free(c_);
        c_ = nullptr;
    }
    static bool rasterColumn(const char16_t* table, ZE_COORDREF ref) {
        ZE_RASCOLINFO* r = nullptr;
        bool ok = ZE_rascolinfo_create(&r) == 0 &&
                  ZE_rascolinfo_set_raster_columnW(r, table, u"IMAGE") == 0 &&
                  (!ref || ZE_rascolinfo_set_coordref(r, ref) == 0) &&
                  ZE_rastercolumn_create(c_, r) == 0;
        if (r)
            ZE_rascolinfo_free(r);
        return ok;
    }
    void SetUp() override {
        zeltest::Instance& i = zeltest::Instance::get();
        if (!i.ok()) {
            if (std::getenv("CI"))
                FAIL() << i.why();
            GTEST_SKIP() << i.why();
        }
        ASSERT_TRUE(made_);
        engine_ = new CZelWorkspaceImpl(u"engine", u"localhost", uz(i.instanceName()), COruUString());
        ASSERT_TRUE(engine_->connect(uz("zel"), uz(i.password())));
        ws_ = createZELRWorkspace(engine_);
        ASSERT_NE(ws_, nullptr);
    }
    void TearDown() override {
        if (ws_)
            ws_->release();
        if (engine_)
            engine_->release();
    }
    CZelRasterDatasetImpl* dataset(const char* name) {
        IOruDataset* d = ws_->getDataset(uz(name));
        auto* r = dynamic_cast<CZelRasterDatasetImpl*>(d);
        if (d && !r)
            d->release();
        return r;
    }

    static ZE_CONNECTION c_;
    static bool made_;
    CZelWorkspaceImpl* engine_ = nullptr;
    CZelRasterWorkspaceImpl* ws_ = nullptr;
};

ZE_CONNECTION RasterTables::c_ = nullptr;
bool RasterTables::made_ = false;

} // namespace kzrws

using kzrws::RasterTables;
using kzrws::uz;

TEST_F(RasterTables, TheWorkspaceAnswersAsARasterWorkspace) {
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
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"KZR_PHOTOS.IMAGE", true}, {"kzr_photos.image", true}, {"KZR_PHOTOS.ID", true},
        {"KZR_PHOTOS.NOPE", false}, {"KZR_PHOTOS", false},      {".IMAGE", false},
        {"KZR_PLAIN.IMAGE", false}, {"KZR_NONE.IMAGE", false},  {"", false},
        {"ZEL.KZR_PHOTOS.IMAGE", true}, {"A.B.KZR_PHOTOS.IMAGE", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TOruRef<IOruDataset> d(ws_->getDataset(uz(k.name)));
        EXPECT_EQ(d.get() != nullptr, k.found);
        if (d) {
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
    const std::vector<std::string> ids =
        zeltest::Instance::get().rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE "
                                      "table_name = 'KZR_PHOTOS'");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(photos->getRasterColumnId(), std::stol(ids[0]));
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
    EXPECT_EQ(again.get(), map.get());

    TOruRef<CZelRasterDatasetImpl> scans(dataset("KZR_SCANS.IMAGE"));
    ASSERT_TRUE(scans);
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
        names.insert(n.substr(n.find_last_of('.', n.size() - 7) + 1));
    }
    EXPECT_TRUE(names.count("KZR_PHOTOS.IMAGE")) << names.size();
    EXPECT_TRUE(names.count("KZR_SCANS.IMAGE"));
    // The same collection the second time.
    TOruRef<IOruDatasetCollection> again(ws_->getDatasets());
    EXPECT_EQ(again.get(), all.get());
}

TEST_F(RasterTables, DatasetsOutliveTheirWorkspace) {
    IOruDataset* d = ws_->getDataset(uz("KZR_PHOTOS.IMAGE"));
    ASSERT_NE(d, nullptr);
    TOruRef<IOruDatasetCollection> all(ws_->getDatasets());
    ws_->release();
    ws_ = nullptr;
    EXPECT_EQ(d->getName().isEqualTo(uz("KZR_PHOTOS.IMAGE")), 1);
    d->release();
}

TEST_F(RasterTables, ColourMapLabelsComeFromTheDescriptionTable) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"COLORMAP_INDEX", u"DESCRIPTION"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"KZR_LEGEND", 2, cols), 0);
    const std::u16string longText(550, u'w');
    struct Row {
        LONG index;
        const char16_t* text;
    } rows[] = {{0, u"water"}, {2, u"forest"}, {300, u"beyond"}, {-1, u"below"},
                {1, nullptr},  {3, longText.c_str()}};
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
    const std::vector<std::u16string> want = {u"water", u"1", u"forest", longText};
    ASSERT_EQ(map.getLookupCount(), 4);
    for (long i = 0; i < 4; ++i) {
        double low, high;
        unsigned char r, g, b, a;
        int kind;
        COruUString label;
        ASSERT_EQ(map.getLookup(i, low, high, r, g, b, a, kind, label), 1);
        EXPECT_EQ(low, double(i));
        EXPECT_EQ(r, bytes[i * 3]);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(label.getBuffer()),
                                 label.length()),
                  want[i])
            << i;
    }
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
