// Engine rows converted into the system's features in process: the sample
// document's rivers, whose subtypes (by scale rank) and coded-value domains
// (of the feature class) give each value its description, as the data says.

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "Base64Encoder.h"
#include "CComBSTR.h"
#include "CComPtr.h"
#include "COruObjectList.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "IOruFeature.h"
#include "IOruField.h"
#include "IVxlAddService.h"
#include "IVxlGetImage.h"
#include "IVxlLayerDef.h"
#include "IVxlLayerList.h"
#include "IVxlParser.h"
#include "IVxlProperties.h"
#include "ShapeController.h"
#include "VMConvert.h"
#include "VMLayer.h"
#include "VMLayerCollection.h"
#include "VMService.h"
#include "VMUtil.h"
#include "VxlIds.h"
#include "kellfilertns.h"
#include "velobjects.h"

namespace {

std::string rowsSource() {
    return std::string(std::getenv("ORU_TEST_SOURCE_DIR")) + "/..";
}
std::string rowsFixtures() {
    return rowsSource() + "/VurEvered/RequestModel/tests/fixtures";
}

} // namespace

class VMRows : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        VelObjectsSetController(&controller);
        // The sample without its raster layers (no image workspaces here).
        std::ifstream in(rowsSource() + "/scripts/sample/natural-earth.pqz");
        std::stringstream text;
        text << in.rdbuf();
        std::string doc = text.str();
        for (size_t a = doc.find("<LAYER type=\"image\""); a != std::string::npos;
             a = doc.find("<LAYER type=\"image\"")) {
            size_t b = doc.find("</LAYER>", a);
            doc.erase(a, b + 8 - a);
        }
        for (size_t at = doc.find("@DATA@"); at != std::string::npos; at = doc.find("@DATA@"))
            doc.replace(at, 6, rowsFixtures());
        path = "/tmp/vmrows_test_" + std::to_string(getpid()) + ".pqz";
        std::ofstream(path) << doc;
    }
    void TearDown() override {
        VelObjectsSetController(nullptr);
        CoUninitialize();
        unlink(path.c_str());
    }
    // The engine's map server over the sample.
    CComPtr<IVurEvered> openSample() {
        CComPtr<IVurEvered> server;
        CoCreateInstance(CLSID_VurEvered, nullptr, CLSCTX_ALL, IID_IVurEvered,
                         reinterpret_cast<void**>(&server));
        CComPtr<IVurEveredInit> init;
        if (server)
            server.QueryInterface(IID_IVurEveredInit, init);
        CComBSTR p(path.c_str());
        if (!init || FAILED(init->Open(p)))
            server.Release();
        return server;
    }
    ShapeController controller;
    std::string path;
};

namespace {

// The description of the field of that name in a feature ("" when none).
std::string description(IOruFeature* f, const char* name) {
    for (int i = 0; i < f->getFieldCount(); ++i) {
        TOruRef<IOruField> field(f->getField(i));
        if (field && field->getName().caseCompare(COruUString(name), 0) == 0)
            return f->getValueDescription(i).toUTF8();
    }
    return "<no field>";
}

} // namespace

TEST_F(VMRows, SubtypesAndDomainsDescribeTheValuesAsTheDataSays) {
    // What the data says: each river's scale rank and feature class.
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx((rowsFixtures() + "/ne_110m_rivers_lake_centerlines.shp").c_str(),
                                 GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    // In the file's order: name, scale rank, feature class.
    std::vector<std::tuple<std::string, int, std::string>> rivers;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGRFeatureH f;
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    while ((f = OGR_L_GetNextFeature(layer))) {
        rivers.emplace_back(OGR_F_GetFieldAsString(f, OGR_FD_GetFieldIndex(defn, "name")),
                            OGR_F_GetFieldAsInteger(f, OGR_FD_GetFieldIndex(defn, "scalerank")),
                            OGR_F_GetFieldAsString(f, OGR_FD_GetFieldIndex(defn, "featurecla")));
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    ASSERT_GT(rivers.size(), 5u);

    CComPtr<IVurEvered> server = openSample();
    ASSERT_TRUE(server);
    CComPtr<IVurEveredObjects> objects;
    server.QueryInterface(IID_IVurEveredObjects, objects);
    CComPtr<ILayer> rivers_;
    CComBSTR world(L"World");
    ASSERT_EQ(objects->get_Layer(world, 1, &rivers_), S_OK); // Rivers
    CComPtr<ITable> table;
    CComPtr<ILayerFields> fields;
    rivers_.QueryInterface(IID_ITable, table);
    rivers_.QueryInterface(IID_ILayerFields, fields);
    ASSERT_TRUE(table && fields);

    oru_SubtypeHelper helper(table);
    EXPECT_TRUE(helper.HasSubtypeOrDomain(CComBSTR(L"scalerank")));
    EXPECT_TRUE(helper.HasSubtypeOrDomain(CComBSTR(L"featurecla")));
    EXPECT_FALSE(helper.HasSubtypeOrDomain(CComBSTR(L"name")));
    long index = -1;
    ASSERT_EQ(fields->FindField(CComBSTR(L"scalerank"), &index), S_OK);
    EXPECT_EQ(helper.subtypeFieldIndex(), index);

    CComPtr<IQueryFilter> all;
    all.Attach(createObject<IQueryFilter>(CLSID_QueryFilter, IID_IQueryFilter));
    CComPtr<ICursor> cursor;
    ASSERT_EQ(table->Search(all, VARIANT_FALSE, &cursor), S_OK);
    VMSubfieldsFilter filter;
    filter.init(COruUString(u"#ALL#"));
    std::map<int, std::string> subtypeNames = {{1, "Major river"}, {2, "Large river"}};
    int seen = 0;
    for (;;) {
        CComPtr<IRow> row;
        if (cursor->NextRow(&row) != S_OK)
            break;
        TOruRef<IOruFeature> feature(convertRow(row, fields, &filter));
        ASSERT_TRUE(feature);
        ASSERT_LT(size_t(seen), rivers.size());
        const auto& [riverName, rank, cla] = rivers[size_t(seen)];
        std::string name = riverName;
        if (std::all_of(name.begin(), name.end(), [](char c) { return c > 0; })) {
            bool found = false;
            for (int i = 0; i < feature->getFieldCount(); ++i) {
                TOruRef<IOruField> field(feature->getField(i));
                TOruRef<COruVariant> value(feature->getValue(i));
                if (field->getName().caseCompare(COruUString(u"name"), 0) == 0)
                    found = COruUString(*value.get()).toUTF8() == name;
            }
            EXPECT_TRUE(found) << name;
        }
        // The subtype field's value is described by its subtype's name; the
        // feature class by the subtype's domain (rank 1) or its own.
        EXPECT_EQ(description(feature.get(), "scalerank"), subtypeNames[rank]) << name;
        std::string expected = cla == "River"
                                   ? (rank == 1 ? "Major flowing water" : "Flowing water")
                               : cla == "Lake Centerline" && rank != 1 ? "Line through a lake"
                                                                       : "";
        EXPECT_EQ(description(feature.get(), "featurecla"), expected) << name;
        EXPECT_EQ(description(feature.get(), "name"), "") << name;
        // The helper reads the same from the row.
        CComBSTR sub = helper.GetSubtypeValue(row, CComBSTR(L"scalerank"), index);
        EXPECT_EQ(bstr2ustr(sub).toUTF8(), subtypeNames[rank]);
        ++seen;
    }
    EXPECT_EQ(seen, int(rivers.size()));
}

TEST_F(VMRows, ADocumentFromRequestContentIsKeptOnlyInRelayMode) {
    char home[] = "/tmp/vmrows_home_XXXXXX";
    ASSERT_TRUE(mkdtemp(home));
    setenv("KELLHOME", home, 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string doc = text.str();
    std::ostringstream encoded;
    {
        Base64Encoder encoder(&encoded, 0);
        encoder.Put(reinterpret_cast<const unsigned char*>(doc.data()), unsigned(doc.size()));
        encoder.InputFinished();
    }
    std::string admin = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><ADMIN>"
                        "<ADDSERVICE name=\"relay\"><IMAGE type=\"png\" path=\"/tmp\" "
                        "url=\"http://127.0.0.1/output\" /><CONFIG type=\"bin\">" +
                        encoded.str() + "</CONFIG></ADDSERVICE></ADMIN></VELXML>";
    // The request parser needs the XML library, which the engine starts
    // only when it opens a document.
    xercesc::XMLPlatformUtils::Initialize();
    TOruRef<IVxlParser> parser(createVxlParser());
    COruUString request;
    request.setUTF8String(admin.c_str(), int(admin.size()));
    ASSERT_EQ(parser->parse(request), 1);
    TOruRef<IVxlDocument> parsed(parser->getDocument());
    TOruRef<IVxlAddService> add = oruQuery<IVxlAddService>(parsed.get(), VXL_IID_ADDSERVICE);
    ASSERT_TRUE(add);
    for (bool relay : {false, true}) {
        veloru_setRelayMode(relay);
        auto* service = new VMService(COruUString(u"relay"), nullptr);
        EXPECT_TRUE(service->read(add.get())) << service->getError().toUTF8();
        COruUString written = service->getDocumentPath();
        EXPECT_TRUE(service->ownsDocument());
        EXPECT_EQ(written.toUTF8().rfind(std::string(home) + "/tmp/", 0), 0u) << written.toUTF8();
        EXPECT_TRUE(veloru_fileExists(written));
        service->release();
        // The written document goes with its service, except in relay mode.
        EXPECT_EQ(veloru_fileExists(written), relay) << relay;
        veloru_deleteFile(written);
    }
    veloru_setRelayMode(false);
    add.reset();
    parsed.reset();
    parser.reset();
    xercesc::XMLPlatformUtils::Terminate();
    rmdir((std::string(home) + "/tmp").c_str());
    rmdir(home);
}

TEST_F(VMRows, TheDisplayTransformationRelatesImagePixelsAndMapCoordinates) {
    CComPtr<IVurEvered> server = openSample();
    ASSERT_TRUE(server);
    CComPtr<IVurEveredObjects> objects;
    server.QueryInterface(IID_IVurEveredObjects, objects);
    CComPtr<IMap> map;
    ASSERT_EQ(objects->get_Map(CComBSTR(L"World"), &map), S_OK);
    // The display shows 0..400 by 0..300 map units on 400 x 300 pixels.
    CComPtr<IActiveView> view;
    map.QueryInterface(IID_IActiveView, view);
    ASSERT_TRUE(view);
    CComPtr<IScreenDisplay> screen;
    ASSERT_EQ(view->get_ScreenDisplay(&screen), S_OK);
    CComPtr<IDisplayTransformation> display;
    ASSERT_EQ(screen->get_DisplayTransformation(&display), S_OK);
    tagRECT frame{0, 0, 400, 300};
    display->put_DeviceFrame(&frame);
    CComPtr<IEnvelope> bounds;
    bounds.Attach(createObject<IEnvelope>(CLSID_Envelope, IID_IEnvelope));
    bounds->PutCoords(0, 0, 400, 300);
    display->put_VisibleBounds(bounds);

    VMTransform t;
    t.init(map, 400, 300, 0);
    struct Align {
        int alignment;
        double x, y, ax, ay;
    } aligns[] = {{513, 10, 20, 10, 20},
                  {258, 10, 20, 390, 280},
                  {1028, -10, 5, 190, 155},
                  {0x006, 10, 20, 210, 20},
                  {0x500, 10, 20, 10, 170}};
    for (const Align& a : aligns) {
        double x = a.x, y = a.y;
        t.align(x, y, a.alignment);
        EXPECT_EQ(x, a.ax) << a.alignment;
        EXPECT_EQ(y, a.ay) << a.alignment;
    }
    struct Anchor {
        int alignment;
        long code;
    } anchors[] = {{257, 0}, {260, 1}, {258, 2}, {1025, 3}, {1028, 4}, {1026, 5},
                   {513, 6}, {516, 7}, {514, 8}, {0, 6},    {7, 6}};
    for (const Anchor& a : anchors)
        EXPECT_EQ(VMTransform::convertORUAlignmentToVelMap(a.alignment), a.code) << a.alignment;
    // Pixel to map truncates: x 10.9 is column 10, y 0.5 (from the bottom)
    // row 299; the centre of a pixel is its map point.
    double x = 10.9, y = 0.5;
    t.convert(x, y, 1);
    EXPECT_DOUBLE_EQ(x, 10.5);
    EXPECT_DOUBLE_EQ(y, 0.5);
    // Map to pixel: the top row gives the image height.
    x = 100.2, y = 299.9;
    t.convert(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 300);
    // The geometry convertor passes coordinates unchanged without a flag.
    VMGeometryConvertor convertor;
    convertor.setTransformation(&t);
    EXPECT_EQ(convertor.convertGeometry(nullptr, true), nullptr);
}

TEST_F(VMRows, TheOtherReadingOfALayerDefKeepsAnAbsentVisibilityAndAddsTheQuerysFilters) {
    CComPtr<IVurEvered> server = openSample();
    ASSERT_TRUE(server);
    CComPtr<IVurEveredObjects> objects;
    server.QueryInterface(IID_IVurEveredObjects, objects);
    COruUString error;
    VMContext root;
    root.vurEvered = server;
    root.mapName = CComBSTR(L"World");
    root.error = &error;
    ASSERT_EQ(objects->get_Map(root.mapName, &root.map), S_OK);
    TOruRef<VMLayerCollection> collection(new VMLayerCollection(&root));
    ASSERT_TRUE(collection->init());
    TOruRef<VMLayerCollection> copy(collection->cloneCollection());
    // The LAYERDEFs of a request, parsed.
    auto defs = [&](const std::string& list) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">"
                           "<REQUEST><GET_IMAGE><PROPERTIES><LAYERLIST>" +
                           list + "</LAYERLIST></PROPERTIES></GET_IMAGE></REQUEST></VELXML>";
        TOruRef<IVxlParser> parser(createVxlParser());
        COruUString request;
        request.setUTF8String(text.c_str(), int(text.size()));
        EXPECT_EQ(parser->parse(request), 1) << text;
        TOruRef<IVxlDocument> doc(parser->getDocument());
        TOruRef<IVxlGetImage> image = oruQuery<IVxlGetImage>(doc.get(), VXL_IID_GETIMAGE);
        TOruRef<IVxlProperties> properties(image ? image->getProperties() : nullptr);
        TOruRef<IVxlLayerList> layerList(properties ? properties->getLayerList() : nullptr);
        std::vector<TOruRef<IVxlLayerDef>> out;
        TOruRef<COruObjectList> items(layerList ? layerList->getLayerDefs() : nullptr);
        for (COruPosition* pos = items ? items->getHeadPosition() : nullptr; pos;) {
            TOruRef<IOruObject> o(items->getNext(pos));
            out.emplace_back(oruQuery<IVxlLayerDef>(o.get(), VXL_IID_LAYERDEF));
        }
        return out;
    };
    TOruRef<VMLayer> rivers(copy->findById(1));
    ASSERT_TRUE(rivers);
    long filters = -1;
    auto count = [&] {
        long n = 0;
        if (rivers->filters)
            rivers->filters->get_Count(&n);
        return n;
    };
    filters = count();
    struct Case {
        const char* what;
        std::string def;
        bool visibilityOnly;
        short visibleBefore, visibleAfter;
        long filtersAdded;
        bool buffer;
    } cases[] = {
        {"no visible attribute keeps the visibility", "<LAYERDEF id=\"1\" />", false, -1, -1, 0,
         false},
        {"visible false hides", "<LAYERDEF id=\"1\" visible=\"false\" />", true, -1, 0, 0, false},
        {"a query adds its filter",
         "<LAYERDEF id=\"1\"><QUERY where=\"scalerank = 1\" /></LAYERDEF>", false, 0, 0, 1, false},
        {"visibility only ignores the query",
         "<LAYERDEF id=\"1\" visible=\"true\"><QUERY where=\"scalerank = 1\" /></LAYERDEF>", true,
         0, -1, 0, false},
        {"a buffer is recorded",
         "<LAYERDEF id=\"1\"><SPATIALQUERY where=\"scalerank = 1\"><BUFFER distance=\"2\" />"
         "</SPATIALQUERY></LAYERDEF>",
         false, -1, -1, 1, true},
    };
    for (const Case& c : cases) {
        auto list = defs(c.def);
        ASSERT_EQ(list.size(), 1u) << c.what;
        rivers->visible = c.visibleBefore;
        EXPECT_TRUE(rivers->modifyFrom_LayerDef(list[0].get(), c.visibilityOnly)) << c.what;
        EXPECT_EQ(rivers->visible, c.visibleAfter) << c.what;
        EXPECT_EQ(count(), filters + c.filtersAdded) << c.what;
        EXPECT_EQ(rivers->hasBuffer, c.buffer) << c.what;
        filters = count();
    }
    EXPECT_NEAR(rivers->bufferDistance, 2.0, 1e-9);
}
