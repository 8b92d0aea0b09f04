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
#include "COruDate.h"
#include "COruObjectList.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "CVxlAttrImpl.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "IVxlAddService.h"
#include "IVxlGetImage.h"
#include "IVxlLayer.h"
#include "IVxlLayerDef.h"
#include "IVxlLayerList.h"
#include "IVxlParser.h"
#include "IVxlProperties.h"
#include "OruGeometryIds.h"
#include "ShapeController.h"
#include "VMConvert.h"
#include "VMLayer.h"
#include "VMLayerCollection.h"
#include "VMService.h"
#include "VMUtil.h"
#include "VMUtilGeom2.h"
#include "VxlIds.h"
#include "WincomObject.h"
#include "kellfilertns.h"
#include "velobjects.h"

namespace {

// ORU_TEST_SOURCE_DIR has to be set before the tests start; the fixture and the tests that open
// the river shapefile build their paths from it. The result is the parent of that directory, with
// no slash at its end, so callers add one.
std::string rowsSource() {
    return std::string(std::getenv("ORU_TEST_SOURCE_DIR")) + "/..";
}
std::string rowsFixtures() {
    return rowsSource() + "/VurEvered/RequestModel/tests/fixtures";
}

} // namespace

// Gives each test its own copy of the sample document at path, COM initialised and a controller
// registered with the engine. The engine is not started here: a test calls openSample when it
// wants a server, which leaves it time to change the file at path first, as the Nile test does.
class VMRows : public ::testing::Test {
  protected:
    // The controller is registered before a test can create a server. A failed CoInitialize is a
    // fatal failure, so googletest skips the test body but still runs TearDown.
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        VelObjectsSetController(&controller);
        // The sample without its raster layers (no image workspaces here).
        std::ifstream in(rowsSource() + "/scripts/sample/natural-earth.pqz");
        // The whole document is read into one string, because both edits below search and change
        // it across line ends.
        std::stringstream text;
        text << in.rdbuf();
        std::string doc = text.str();
        // The search starts again from the beginning after each cut, since erase moves the rest of
        // the text forward. The loop ends when no image layer is left.
        for (size_t a = doc.find("<LAYER type=\"image\""); a != std::string::npos;
             a = doc.find("<LAYER type=\"image\"")) {
            // The closing tag has 8 characters, so b + 8 - a covers the element with its end tag:
            // with a = 100 and b = 250, 158 characters go, positions 100 to 257.
            size_t b = doc.find("</LAYER>", a);
            doc.erase(a, b + 8 - a);
        }
        // Each of the 6-character marks is replaced by the fixtures directory, so the document's
        // data paths become real ones. The loop ends only if that directory's own path does not
        // contain the mark.
        for (size_t at = doc.find("@DATA@"); at != std::string::npos; at = doc.find("@DATA@"))
            doc.replace(at, 6, rowsFixtures());
        // The process id keeps test programs that run at the same time from overwriting each
        // other's document. Tests within one process share the name, one after the other.
        path = "/tmp/vmrows_test_" + std::to_string(getpid()) + ".pqz";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the engine opens it.
        std::ofstream(path) << doc;
    }
    // Runs after the test's local variables are gone, so the interface pointers a test held are
    // released before CoUninitialize. The controller is a member of the fixture and has to be
    // unregistered before the fixture is destroyed.
    void TearDown() override {
        VelObjectsSetController(nullptr);
        CoUninitialize();
        unlink(path.c_str());
    }
    // The engine's map server over the sample.
    CComPtr<IVurEvered> openSample() {
        // The results of CoCreateInstance and of the query are not looked at directly: a failure
        // leaves server or init null, and the one test of init below covers both.
        CComPtr<IVurEvered> server;
        CoCreateInstance(CLSID_VurEvered, nullptr, CLSCTX_ALL, IID_IVurEvered,
                         reinterpret_cast<void**>(&server));
        CComPtr<IVurEveredInit> init;
        if (server)
            server.QueryInterface(IID_IVurEveredInit, init);
        CComBSTR p(path.c_str());
        // A document that does not open makes the result null, so callers need one
        // ASSERT_TRUE(server) for all the ways this can fail.
        if (!init || FAILED(init->Open(p)))
            server.Release();
        // The server keeps its reference through the return; init is released here, when its job
        // is done.
        return server;
    }
    ShapeController controller;
    std::string path;
};

namespace {

// The description of the field of that name in a feature ("" when none).
std::string description(IOruFeature* f, const char* name) {
    // Names are compared without regard to letter case, so "scalerank" also finds a field the
    // engine calls SCALERANK. The first match decides.
    for (int i = 0; i < f->getFieldCount(); ++i) {
        TOruRef<IOruField> field(f->getField(i));
        if (field && field->getName().caseCompare(COruUString(name), 0) == 0)
            return f->getValueDescription(i).toUTF8();
    }
    // Differs from the empty description, so a field that was dropped fails a comparison with ""
    // instead of passing for a field without a description.
    return "<no field>";
}

} // namespace

// Reads the shapefile twice, directly through GDAL and through the engine's cursor, and compares
// row by row. It relies on both giving the rivers in the same order, because the rows are matched
// by position, not by a key.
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
    // Each feature returned belongs to the caller and is destroyed in the loop. The field strings
    // belong to the feature, so they are copied into the tuple before that.
    while ((f = OGR_L_GetNextFeature(layer))) {
        rivers.emplace_back(OGR_F_GetFieldAsString(f, OGR_FD_GetFieldIndex(defn, "name")),
                            OGR_F_GetFieldAsInteger(f, OGR_FD_GetFieldIndex(defn, "scalerank")),
                            OGR_F_GetFieldAsString(f, OGR_FD_GetFieldIndex(defn, "featurecla")));
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    // Guards against a test that passes because the file held next to nothing to compare.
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

    // The helper is built from the table alone. scalerank is the subtype field and featurecla has
    // domains, while name has neither and has to answer false.
    oru_SubtypeHelper helper(table);
    EXPECT_TRUE(helper.HasSubtypeOrDomain(CComBSTR(L"scalerank")));
    EXPECT_TRUE(helper.HasSubtypeOrDomain(CComBSTR(L"featurecla")));
    EXPECT_FALSE(helper.HasSubtypeOrDomain(CComBSTR(L"name")));
    long index = -1;
    ASSERT_EQ(fields->FindField(CComBSTR(L"scalerank"), &index), S_OK);
    // The helper's index has to be the one the layer's field list gives, since the same index is
    // passed to GetSubtypeValue for each row below.
    EXPECT_EQ(helper.subtypeFieldIndex(), index);

    CComPtr<IQueryFilter> all;
    // Attach takes over the reference that createObject returns, without adding one; a plain
    // assignment would add a second and leak the object. The filter has no where clause, so the
    // search returns the whole table.
    all.Attach(createObject<IQueryFilter>(CLSID_QueryFilter, IID_IQueryFilter));
    CComPtr<ICursor> cursor;
    ASSERT_EQ(table->Search(all, VARIANT_FALSE, &cursor), S_OK);
    VMSubfieldsFilter filter;
    filter.init(COruUString(u"#ALL#"));
    // Deliberately not const: operator[] returns an empty string for a rank that is not listed. A
    // river of rank 3 is thus expected to have no description, just as if the map said so.
    std::map<int, std::string> subtypeNames = {{1, "Major river"}, {2, "Large river"}};
    int seen = 0;
    for (;;) {
        CComPtr<IRow> row;
        // A result other than S_OK ends the loop, be it the end of the rows or an error; the count
        // after the loop tells the two apart.
        if (cursor->NextRow(&row) != S_OK)
            break;
        TOruRef<IOruFeature> feature(convertRow(row, fields, &filter));
        ASSERT_TRUE(feature);
        // Checked before the index is used: a surplus row from the engine stops the test here
        // instead of reading past the end of rivers.
        ASSERT_LT(size_t(seen), rivers.size());
        const auto& [riverName, rank, cla] = rivers[size_t(seen)];
        std::string name = riverName;
        // The value is compared only for names in plain ASCII. Bytes from 0x80 up are negative
        // where char is signed, so a name with an accented letter is left out. An empty name
        // passes all_of and is compared.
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
        // A river of rank 1 gives "Major flowing water", one of rank 3 "Flowing water"; a lake
        // centerline of rank 2 gives "Line through a lake". A lake centerline of rank 1 gives "":
        // the subtype's domain takes the place of the feature class's own, with no fall back to it
        // for a value it does not list.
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
    // Together with the bound checked inside the loop this proves equal numbers: that one catches
    // too many rows, this one too few.
    EXPECT_EQ(seen, int(rivers.size()));
}

// Sends the sample document inside an ADDSERVICE request, lets a VMService write it to disk, and
// checks whether the file outlives the service with relay mode off and then on.
TEST_F(VMRows, ADocumentFromRequestContentIsKeptOnlyInRelayMode) {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the six X in place.
    char home[] = "/tmp/vmrows_home_XXXXXX";
    ASSERT_TRUE(mkdtemp(home));
    // Set before the first VMService exists, so that the document is written under this new
    // directory, where the checks and the clean-up below look for it.
    setenv("KELLHOME", home, 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string doc = text.str();
    std::ostringstream encoded;
    {
        // The inner scope ends the encoder before encoded is read, and InputFinished tells it that
        // no more bytes follow. Base64 works in groups of three bytes, so the last one or two can
        // be written only once the end is known.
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
    // Both turns read the same parsed request, so the only difference between them is the relay
    // mode.
    for (bool relay : {false, true}) {
        veloru_setRelayMode(relay);
        // Held by a plain pointer, as the test has to release the service at an exact moment,
        // between the two checks for the file.
        auto* service = new VMService(COruUString(u"relay"), nullptr);
        EXPECT_TRUE(service->read(add.get())) << service->getError().toUTF8();
        // Fetched into a variable of its own, because the path is still needed after the service
        // is gone.
        COruUString written = service->getDocumentPath();
        EXPECT_TRUE(service->ownsDocument());
        // rfind with position 0 can match only at the start, so a result of 0 means that the path
        // begins with the home directory followed by /tmp/.
        EXPECT_EQ(written.toUTF8().rfind(std::string(home) + "/tmp/", 0), 0u) << written.toUTF8();
        EXPECT_TRUE(veloru_fileExists(written));
        service->release();
        // The written document goes with its service, except in relay mode.
        EXPECT_EQ(veloru_fileExists(written), relay) << relay;
        // Removes the file that relay mode leaves behind. Without this the rmdir calls below would
        // fail, as they take only empty directories.
        veloru_deleteFile(written);
    }
    // The mode is global to the process; left on, it would change what later tests see.
    veloru_setRelayMode(false);
    // The parsed objects are let go before Terminate, since Xerces requires that nothing of it is
    // in use when it shuts down.
    add.reset();
    parsed.reset();
    parser.reset();
    xercesc::XMLPlatformUtils::Terminate();
    // The inner directory first, as the outer one is not empty while it exists.
    rmdir((std::string(home) + "/tmp").c_str());
    rmdir(home);
}

// Sets up a display where one map unit is one pixel, so that the expected numbers differ from the
// inputs only by alignment, truncation and the direction of y.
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
    // 258 measures both coordinates from the far edges: 400 - 10 = 390 and 300 - 20 = 280. 1028
    // measures from the centre: 200 - 10 = 190 and 150 + 5 = 155. 0x006 moves x alone, to 200 + 10
    // = 210, and 0x500 moves y alone, to 150 + 20 = 170. 513 leaves both as they are.
    struct Align {
        int alignment;
        double x, y, ax, ay;
    } aligns[] = {{513, 10, 20, 10, 20},
                  {258, 10, 20, 390, 280},
                  {1028, -10, 5, 190, 155},
                  {0x006, 10, 20, 210, 20},
                  {0x500, 10, 20, 10, 170}};
    for (const Align& a : aligns) {
        // align changes its arguments in place, so it works on copies and the table stays const.
        double x = a.x, y = a.y;
        t.align(x, y, a.alignment);
        EXPECT_EQ(x, a.ax) << a.alignment;
        EXPECT_EQ(y, a.ay) << a.alignment;
    }
    // In the first nine rows a high byte of 1, 4 or 2 gives 0, 3 or 6, and a low byte of 1, 4 or 2
    // adds 0, 1 or 2. So 1026, which is 0x402, gives 3 + 2 = 5. The last two rows, 0 and 7, fit no
    // such pair and get 6, the same as 513.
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
    // The last argument selects pixel to map; the call further down leaves it out and goes the
    // other way. Here x becomes 10 + 0.5, and y goes through 300 - 0.5 = 299.5, row 299, whose
    // centre lies at 300 - 299.5 = 0.5.
    t.convert(x, y, 1);
    EXPECT_DOUBLE_EQ(x, 10.5);
    EXPECT_DOUBLE_EQ(y, 0.5);
    // Map to pixel: the top row gives the image height.
    x = 100.2, y = 299.9;
    // x 100.2 is cut to 100. y stays counted from the bottom: 300 - 299.9 = 0.1 falls in row 0,
    // which is given as 300 - 0 = 300. Both results are whole numbers, so they are compared
    // exactly.
    t.convert(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 300);
    // The geometry convertor passes coordinates unchanged without a flag.
    VMGeometryConvertor convertor;
    convertor.setTransformation(&t);
    // A null geometry comes back as null, even with a transformation set and the flag true.
    EXPECT_EQ(convertor.convertGeometry(nullptr, true), nullptr);
}

// Applies a series of parsed LAYERDEFs to one and the same layer and follows its visibility, its
// number of filters and its buffer.
TEST_F(VMRows, TheOtherReadingOfALayerDefKeepsAnAbsentVisibilityAndAddsTheQuerysFilters) {
    CComPtr<IVurEvered> server = openSample();
    ASSERT_TRUE(server);
    CComPtr<IVurEveredObjects> objects;
    server.QueryInterface(IID_IVurEveredObjects, objects);
    COruUString error;
    // Filled by hand in place of a running service. The collection is given its address, so root
    // and error are declared before the collection and are destroyed after it.
    VMContext root;
    root.vurEvered = server;
    root.mapName = CComBSTR(L"World");
    root.error = &error;
    ASSERT_EQ(objects->get_Map(root.mapName, &root.map), S_OK);
    TOruRef<VMLayerCollection> collection(new VMLayerCollection(&root));
    ASSERT_TRUE(collection->init());
    // The cases work on a layer of the clone, not of the collection it was made from.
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
        // From here on each step passes a null along, so a request that was not understood ends as
        // an empty list, which the size check in the loop over the cases reports.
        TOruRef<IVxlProperties> properties(image ? image->getProperties() : nullptr);
        TOruRef<IVxlLayerList> layerList(properties ? properties->getLayerList() : nullptr);
        std::vector<TOruRef<IVxlLayerDef>> out;
        TOruRef<COruObjectList> items(layerList ? layerList->getLayerDefs() : nullptr);
        // getNext returns the item and moves pos on; pos becomes null after the last item and ends
        // the loop.
        for (COruPosition* pos = items ? items->getHeadPosition() : nullptr; pos;) {
            TOruRef<IOruObject> o(items->getNext(pos));
            out.emplace_back(oruQuery<IVxlLayerDef>(o.get(), VXL_IID_LAYERDEF));
        }
        // The references in the list keep the LAYERDEFs alive after the parser and the document of
        // this call are gone.
        return out;
    };
    TOruRef<VMLayer> rivers(copy->findById(1));
    ASSERT_TRUE(rivers);
    long filters = -1;
    // A layer without a filter array counts as having 0 filters, so the first added filter can be
    // measured in the same way as later ones.
    auto count = [&] {
        long n = 0;
        if (rivers->filters)
            rivers->filters->get_Count(&n);
        return n;
    };
    filters = count();
    // The visibility values are VARIANT_BOOL numbers: -1 is true and 0 is false. filtersAdded is
    // the change made by that case, not a total, because the filters pile up on the shared layer;
    // over the five cases it grows by 2.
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
        // Visibility is set anew for each case, so a case does not depend on the one before it in
        // this respect.
        rivers->visible = c.visibleBefore;
        EXPECT_TRUE(rivers->modifyFrom_LayerDef(list[0].get(), c.visibilityOnly)) << c.what;
        EXPECT_EQ(rivers->visible, c.visibleAfter) << c.what;
        EXPECT_EQ(count(), filters + c.filtersAdded) << c.what;
        EXPECT_EQ(rivers->hasBuffer, c.buffer) << c.what;
        // The new total is the base for the next case.
        filters = count();
    }
    // Read after the loop, so the case with the buffer has to stay the last one that touches the
    // distance.
    EXPECT_NEAR(rivers->bufferDistance, 2.0, 1e-9);
}

// The results are calendar numbers, not those of the C library's tm: the full year, months from 1,
// weekdays from 1 for Sunday to 7 for Saturday, and days of the year from 1. Passing such a tm to
// mktime or strftime would give another date.
TEST(VMUtilGeom2, OleDatesBecomeCalendarFields) {
    // Day 0 is 30 December 1899. The fraction counts forward for negative dates too: -1.25 is day
    // -1, the 29th, plus a quarter of a day, 6:00. Day 60 is 28 February 1900, as that year has no
    // 29th, unlike 2000 at 36585. 0.9999999 lies less than a hundredth of a second before midnight
    // and is rounded up to the next day.
    struct Case {
        double date;
        int year, month, day, hour, minute, second, weekDay, yearDay;
    } cases[] = {
        {0.0, 1899, 12, 30, 0, 0, 0, 7, 364},       {2.5, 1900, 1, 1, 12, 0, 0, 2, 1},
        {-1.25, 1899, 12, 29, 6, 0, 0, 6, 363},     {36585.0, 2000, 2, 29, 0, 0, 0, 3, 60},
        {60.0, 1900, 2, 28, 0, 0, 0, 4, 59},        {0.9999999, 1899, 12, 31, 0, 0, 0, 1, 365},
        {-657434.0, 100, 1, 1, 0, 0, 0, 6, 1},      {2958465.0, 9999, 12, 31, 0, 0, 0, 6, 365},
        {45289.75, 2023, 12, 29, 18, 0, 0, 6, 363}, {36586.0, 2000, 3, 1, 0, 0, 0, 4, 61},
    };
    for (const Case& c : cases) {
        tm t{};
        // A mark that is checked at the end of the loop: the conversion must leave the daylight
        // saving field as it found it.
        t.tm_isdst = 7;
        ASSERT_TRUE(TimeFromDate(c.date, t)) << c.date;
        EXPECT_EQ(t.tm_year, c.year) << c.date;
        EXPECT_EQ(t.tm_mon, c.month) << c.date;
        EXPECT_EQ(t.tm_mday, c.day) << c.date;
        EXPECT_EQ(t.tm_hour, c.hour) << c.date;
        EXPECT_EQ(t.tm_min, c.minute) << c.date;
        EXPECT_EQ(t.tm_sec, c.second) << c.date;
        EXPECT_EQ(t.tm_wday, c.weekDay) << c.date;
        EXPECT_EQ(t.tm_yday, c.yearDay) << c.date;
        EXPECT_EQ(t.tm_isdst, 7) << c.date;
    }
    // The first two lie half a day outside the limits that the table above accepts, 2958465.0 and
    // -657434.0. A refused date must leave the tm as it was, which the mark 42 shows.
    for (double outside : {2958465.5, -657434.5, -1e9}) {
        tm t{};
        t.tm_year = 42;
        EXPECT_FALSE(TimeFromDate(outside, t)) << outside;
        EXPECT_EQ(t.tm_year, 42) << outside;
    }
}

TEST(VMUtilGeom2, FieldTypesAndValuesBecomeTheSystems) {
    // The mapping is not one to one: engine types 0 and 1 both become 4, and 9 becomes 56 just as
    // -1 does, so a system type cannot be turned back into its engine type.
    const std::pair<long, int> types[] = {{0, 4},   {1, 4},   {2, 6},    {3, 8},  {4, 12}, {5, 91},
                                          {6, -99}, {7, -98}, {8, 2005}, {9, 56}, {-1, 56}};
    for (const auto& [engine, system] : types)
        EXPECT_EQ(convertFieldType(engine), system) << engine;

    // Sets the type first and lets the caller fill the matching union member. The values built
    // this way own no memory, so they are not cleared afterwards; a string would have to be, which
    // is why it is tested apart from the table.
    auto make = [](VARTYPE vt, auto set) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        set(v);
        return v;
    };
    // True is expected as -1, since VARIANT_TRUE is -1 and that number is kept. Integers of
    // different widths and signs come out as the one long type. Currency and 64-bit integers give
    // no value even though they hold one, just like empty and null.
    struct Case {
        const char* what;
        VARIANT value;
        int type; // ORU_VT_..., -1: no value
        double number;
    } cases[] = {
        {"true", make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), ORU_VT_BOOLEAN, -1},
        {"false", make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_FALSE; }), ORU_VT_BOOLEAN, 0},
        {"short", make(VT_I2, [](VARIANT& v) { v.iVal = -300; }), ORU_VT_LONG, -300},
        {"long", make(VT_I4, [](VARIANT& v) { v.lVal = 123456; }), ORU_VT_LONG, 123456},
        {"float", make(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }), ORU_VT_FLOAT, 1.5},
        {"double", make(VT_R8, [](VARIANT& v) { v.dblVal = -2.25; }), ORU_VT_DOUBLE, -2.25},
        {"signed byte", make(VT_I1, [](VARIANT& v) { v.cVal = -5; }), ORU_VT_LONG, -5},
        {"byte", make(VT_UI1, [](VARIANT& v) { v.bVal = 250; }), ORU_VT_LONG, 250},
        {"unsigned short", make(VT_UI2, [](VARIANT& v) { v.uiVal = 65000; }), ORU_VT_LONG, 65000},
        {"unsigned long", make(VT_UI4, [](VARIANT& v) { v.ulVal = 70000; }), ORU_VT_LONG, 70000},
        {"int", make(VT_INT, [](VARIANT& v) { v.intVal = -7; }), ORU_VT_LONG, -7},
        {"empty", make(VT_EMPTY, [](VARIANT&) {}), -1, 0},
        {"null", make(VT_NULL, [](VARIANT&) {}), -1, 0},
        {"currency", make(VT_CY, [](VARIANT& v) { v.cyVal = 10000; }), -1, 0},
        {"64-bit", make(VT_I8, [](VARIANT& v) { v.llVal = 1; }), -1, 0},
        {"object", make(VT_UNKNOWN, [](VARIANT& v) { v.punkVal = nullptr; }), -1, 0},
    };
    for (const Case& c : cases) {
        TOruRef<COruVariant> value(convertVariant(c.value));
        // A negative type means that the conversion has to return null, so there is nothing
        // further to compare.
        if (c.type < 0) {
            EXPECT_FALSE(value) << c.what;
            continue;
        }
        ASSERT_TRUE(value) << c.what;
        EXPECT_EQ(value->type(), c.type) << c.what;
        // Exact comparison works because each number in the table, 1.5 and -2.25 included, has an
        // exact binary form.
        EXPECT_EQ(double(*value.get()), c.number) << c.what;
    }
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // Allocated here and owned by the VARIANT, so VariantClear below frees it.
    text.bstrVal = SysAllocString(L"K\u00f8benhavn");
    TOruRef<COruVariant> converted(convertVariant(text));
    ASSERT_TRUE(converted);
    // The literal is split because a \x escape takes in as many hex digits as follow, and the b
    // and e of "benhavn" are hex digits. C3 B8 is the UTF-8 form of U+00F8.
    EXPECT_EQ(COruUString(*converted.get()).toUTF8(), "K\xC3\xB8"
                                                      "benhavn");
    VariantClear(&text);
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    // Day 36585 is 29 February 2000, and the half is noon.
    date.date = 36585.5;
    TOruRef<COruVariant> day(convertVariant(date));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->type(), ORU_VT_DATE);
    // Seconds start at -1 because 0 is the expected result; otherwise a get that did not write
    // them would go unnoticed.
    int year = 0, month = 0, dayOfMonth = 0, hours = 0, minutes = 0, seconds = -1;
    COruDate(*day.get()).get(&year, &month, &dayOfMonth, &hours, &minutes, &seconds);
    EXPECT_EQ(std::vector<int>({year, month, dayOfMonth, hours, minutes, seconds}),
              std::vector<int>({2000, 2, 29, 12, 0, 0}));
}

// Builds a point, an empty line and a polygon with the engine's classes and reads each result back
// through the system's interfaces.
TEST(VMUtilGeom2, EngineGeometriesBecomeSystemGeometriesPartByPart) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        // The inner scope releases the interface pointers before CoUninitialize at the end.
        CComPtr<IPoint> point;
        point.Attach(createObject<IPoint>(CLSID_Point, IID_IPoint));
        point->PutCoords(3.5, -2);
        TOruRef<IOruFeatureGeometry> one(convertGeometry(point));
        // A single point has no form of its own on the system's side: it arrives as a multipoint
        // that holds one point.
        TOruRef<IOruMultiPoint> multi = oruQuery<IOruMultiPoint>(one.get(), ORU_IID_MULTIPOINT);
        ASSERT_TRUE(multi);
        TOruRef<IOruPointCollection> points(multi->getPoints());
        ASSERT_EQ(points->getCount(), 1);
        double x = 0, y = 0;
        points->getXY(0, &x, &y);
        EXPECT_EQ(x, 3.5);
        EXPECT_EQ(y, -2);

        CComPtr<IPointCollection> empty;
        empty.Attach(createObject<IPointCollection>(CLSID_Polyline, IID_IPointCollection));
        CComPtr<IGeometry> emptyLine;
        empty.QueryInterface(IID_IGeometry, emptyLine);
        // A geometry without points becomes null, not an empty geometry, so callers have to expect
        // null for a shape that exists but is empty.
        EXPECT_FALSE(TOruRef<IOruFeatureGeometry>(convertGeometry(emptyLine)));
        EXPECT_EQ(convertPoints(nullptr), nullptr);
        EXPECT_EQ(convertPoints(empty), nullptr);

        // Two rings (the second inside the first) keep their order.
        CComPtr<IPointCollection> rings;
        rings.Attach(createObject<IPointCollection>(CLSID_Polygon, IID_IPointCollection));
        // Coordinates are laid out as x, y pairs and the first point is repeated at the end to
        // close the ring. The square thus has 5 points in 10 numbers and the triangle 4 in 8. The
        // two run in opposite directions.
        const double outer[] = {0, 0, 0, 10, 10, 10, 10, 0, 0, 0};
        const double inner[] = {2, 2, 4, 2, 4, 4, 2, 2};
        // The count is in points, not in numbers. The order of these two calls is the order in
        // which the rings are expected back.
        rings->AddPart(5, outer);
        rings->AddPart(4, inner);
        CComPtr<IGeometry> polygon;
        rings.QueryInterface(IID_IGeometry, polygon);
        TOruRef<IOruFeatureGeometry> made(convertGeometry(polygon));
        TOruRef<IOruPolygon> system = oruQuery<IOruPolygon>(made.get(), ORU_IID_POLYGON);
        ASSERT_TRUE(system);
        TOruRef<IOruRingCollection> parts(system->getRings());
        ASSERT_EQ(parts->getCount(), 2);
        for (long i = 0; i < 2; ++i) {
            TOruRef<IOruRing> ring(parts->getRing(i));
            TOruRef<IOruPointCollection> pts(ring->getPoints());
            const double* want = i == 0 ? outer : inner;
            long n = i == 0 ? 5 : 4;
            ASSERT_EQ(pts->getCount(), n) << i;
            for (long k = 0; k < n; ++k) {
                double x = 0, y = 0;
                pts->getXY(k, &x, &y);
                // Point k sits at 2k and 2k + 1: for the inner ring and k = 2 that is want[4] and
                // want[5], the corner 4, 4.
                EXPECT_EQ(x, want[2 * k]) << i << " " << k;
                EXPECT_EQ(y, want[2 * k + 1]) << i << " " << k;
            }
        }
    }
    CoUninitialize();
}

namespace {

// The field names, aliases and descriptions of a converted feature.
struct Converted {
    // The three lists run in parallel: the same index means the same field, in the order the
    // feature gives them.
    std::vector<std::string> names, aliases, descriptions;
    bool hasGeometry = false;
    std::string shapeValue; // "empty", "geometry" or "none" (no shape field)
};
// Flattens a feature into plain strings, so that a test can compare a whole feature with expected
// lists.
Converted look(IOruFeature* f) {
    Converted c;
    c.shapeValue = "none";
    for (int i = 0; i < f->getFieldCount(); ++i) {
        TOruRef<IOruField> field(f->getField(i));
        c.names.push_back(field->getName().toUTF8());
        c.aliases.push_back(field->getAlias().toUTF8());
        c.descriptions.push_back(f->getValueDescription(i).toUTF8());
        if (field->getType() == IOruField::TYPE_SHAPE) {
            TOruRef<COruVariant> v(f->getValue(i));
            // A shape field without a value and one whose value is not a geometry both count as
            // "empty"; "none" stays only when there is no shape field.
            c.shapeValue = v && v->type() == ORU_VT_GEOMETRY ? "geometry" : "empty";
        }
    }
    // This asks the feature itself, separately from the value of the shape field read above, so a
    // test can tell whether the two agree.
    c.hasGeometry = TOruRef<IOruFeatureGeometry>(f->getGeometry()).get() != nullptr;
    return c;
}

} // namespace

// Converts the same row once as a row and once as a feature under different filters, and then
// checks the converted line against the coordinates that GDAL reads from the file.
TEST_F(VMRows, RowsAndFeaturesCarryTheRequestedFieldsWithTheLayersAliases) {
    // The Nile's name gets a coded value of its own here, so that the rows
    // have descriptions on the first and third of three fields.
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string doc = text.str();
        size_t at = doc.find("<FIELDALIAS field=\"name\"");
        // A position of npos would make the insert below throw, so a sample without this alias
        // ends the test here.
        ASSERT_NE(at, std::string::npos);
        doc.insert(at, "<DOMAIN field=\"name\" name=\"Names\"><CODE value=\"Nile\" "
                       "name=\"The long river\" /></DOMAIN>");
        // Rewrites the fixture's document before openSample reads it; a change made later would
        // not reach the server.
        std::ofstream(path) << doc;
    }
    CComPtr<IVurEvered> server = openSample();
    ASSERT_TRUE(server);
    CComPtr<IVurEveredObjects> objects;
    server.QueryInterface(IID_IVurEveredObjects, objects);
    CComPtr<ILayer> rivers;
    ASSERT_EQ(objects->get_Layer(CComBSTR(L"World"), 1, &rivers), S_OK);
    CComPtr<ITable> table;
    CComPtr<ILayerFields> fields;
    rivers.QueryInterface(IID_ITable, table);
    rivers.QueryInterface(IID_ILayerFields, fields);
    ASSERT_TRUE(table && fields);
    // The Nile, read with every field and its shape.
    auto nile = [&]() {
        CComPtr<IQueryFilter> query;
        query.Attach(createObject<IQueryFilter>(CLSID_QueryFilter, IID_IQueryFilter));
        query->put_WhereClause(CComBSTR(L"name = 'Nile'"));
        CComPtr<ICursor> cursor;
        EXPECT_EQ(table->Search(query, VARIANT_FALSE, &cursor), S_OK);
        CComPtr<IRow> row;
        if (cursor)
            cursor->NextRow(&row);
        return row;
    };
    CComPtr<IRow> row = nile();
    ASSERT_TRUE(row);
    CComPtr<IFeature> feature;
    // The same row seen through another interface, not a second read, so both conversions below
    // start from the same data.
    row.QueryInterface(IID_IFeature, feature);
    ASSERT_TRUE(feature);

    struct Case {
        const char* what;
        const char* subfields; // null: no filter
        bool shape;
        bool withLayerFields;
        // The names are expected in the row's own spelling, so the request for "name" still gives
        // NAME. Descriptions must follow a field to its new place: with "SCALERANK NAME" the name
        // is third in the row but second in the feature.
        std::vector<std::string> names, aliases, descriptions;
        bool geometry;
        std::string shapeValue;
    } cases[] = {
        {"one field, no shape",
         "NAME",
         false,
         true,
         {"NAME", "#SHAPE#"},
         {"River name", ""},
         {"The long river", ""},
         false,
         "empty"},
        {"one field and the shape",
         "name",
         true,
         true,
         {"NAME", "#SHAPE#"},
         {"River name", ""},
         {"The long river", ""},
         true,
         "geometry"},
        // SCALERANK's alias is its name in other letters: no alias.
        {"the second of three left out",
         "SCALERANK NAME",
         false,
         true,
         {"SCALERANK", "NAME", "#SHAPE#"},
         {"", "River name", ""},
         {"Major river", "The long river", ""},
         false,
         "empty"},
        // Without the layer's fields a field's index is its place in the
        // row, which is not the subtype field's place in the layer.
        {"no layer fields: no aliases",
         "SCALERANK NAME",
         false,
         false,
         {"SCALERANK", "NAME", "#SHAPE#"},
         {"", "", ""},
         {"", "The long river", ""},
         false,
         "empty"},
    };
    // The filter is made anew for each case, so fields named for one case do not carry over to the
    // next.
    for (const Case& c : cases) {
        VMSubfieldsFilter filter;
        filter.init(COruUString(c.subfields));
        filter.initShapeField(c.shape);
        TOruRef<IOruFeature> converted(
            convertRow(row, c.withLayerFields ? fields.get() : nullptr, &filter));
        ASSERT_TRUE(converted) << c.what;
        Converted got = look(converted.get());
        EXPECT_EQ(got.names, c.names) << c.what;
        EXPECT_EQ(got.aliases, c.aliases) << c.what;
        EXPECT_EQ(got.descriptions, c.descriptions) << c.what;
        EXPECT_EQ(got.hasGeometry, c.geometry) << c.what;
        EXPECT_EQ(got.shapeValue, c.shapeValue) << c.what;
        // The feature form reads the geometry from the shape and leaves the
        // shape field out when the shape is not asked for.
        TOruRef<IOruFeature> asFeature(
            convertFeature(feature, c.withLayerFields ? fields.get() : nullptr, &filter));
        ASSERT_TRUE(asFeature) << c.what;
        Converted f = look(asFeature.get());
        // In the expected lists #SHAPE# comes last, so removing the last name gives the feature
        // form's list for a case without the shape.
        std::vector<std::string> names = c.names;
        if (!c.shape)
            names.pop_back();
        EXPECT_EQ(f.names, names) << c.what;
        EXPECT_EQ(f.hasGeometry, c.geometry) << c.what;
        // The feature form reads aliases by position in the layer's field
        // list, which here is not the row's order: the rows agree with the
        // layer only through the names.
    }
    // Without a filter every field is kept, with the layer's aliases, and
    // no geometry is converted.
    TOruRef<IOruFeature> all(convertRow(row, fields, nullptr));
    Converted everything = look(all.get());
    EXPECT_FALSE(everything.hasGeometry);
    EXPECT_EQ(everything.shapeValue, "empty");
    std::map<std::string, std::string> aliasOf;
    for (size_t i = 0; i < everything.names.size(); ++i)
        aliasOf[everything.names[i]] = everything.aliases[i];
    EXPECT_EQ(aliasOf["NAME"], "River name");
    EXPECT_EQ(aliasOf["SCALERANK"], "");
    EXPECT_EQ(aliasOf["FEATURECLA"], "");
    // Asked with count, because operator[] would add the name and so could not show that it was
    // there.
    EXPECT_EQ(aliasOf.count("NAME_ALT"), 1u);
    // The converted shape is the river's line as the data holds it.
    VMSubfieldsFilter shapeOnly;
    shapeOnly.init(COruUString(u"NAME"));
    shapeOnly.initShapeField(true);
    TOruRef<IOruFeature> withShape(convertRow(row, fields, &shapeOnly));
    TOruRef<IOruFeatureGeometry> g(withShape->getGeometry());
    TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(g.get(), ORU_IID_POLYLINE);
    ASSERT_TRUE(line);
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx((rowsFixtures() + "/ne_110m_rivers_lake_centerlines.shp").c_str(),
                                 GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGR_L_SetAttributeFilter(layer, "name = 'Nile'");
    OGRFeatureH f = OGR_L_GetNextFeature(layer);
    ASSERT_TRUE(f);
    // The geometry is borrowed from f and stays valid only while f does, so f is destroyed after
    // the comparison and the dataset is closed last.
    OGRGeometryH shape = OGR_F_GetGeometryRef(f);
    TOruRef<IOruPathCollection> paths(line->getPaths());
    // GDAL reports 0 parts for a simple line and the number of lines for a multi-line. A simple
    // line therefore stands in as its own single part, both in the count and in the loop.
    int parts = OGR_G_GetGeometryCount(shape);
    bool multi = parts > 0;
    ASSERT_EQ(paths->getCount(), multi ? parts : 1);
    for (long i = 0; i < paths->getCount(); ++i) {
        OGRGeometryH part = multi ? OGR_G_GetGeometryRef(shape, int(i)) : shape;
        TOruRef<IOruPath> path(paths->getPath(i));
        TOruRef<IOruPointCollection> pts(path->getPoints());
        ASSERT_EQ(pts->getCount(), OGR_G_GetPointCount(part)) << i;
        for (long k = 0; k < pts->getCount(); ++k) {
            double x = 0, y = 0;
            pts->getXY(k, &x, &y);
            EXPECT_DOUBLE_EQ(x, OGR_G_GetX(part, int(k))) << i << " " << k;
            EXPECT_DOUBLE_EQ(y, OGR_G_GetY(part, int(k))) << i << " " << k;
        }
    }
    OGR_F_Destroy(f);
    GDALClose(ds);
}

// Runs without the fixture and opens no document, so it has to start and stop the XML library
// itself.
TEST(VMUtil32, AnOrderedLayerListKeepsTheRequestLayersItShows) {
    xercesc::XMLPlatformUtils::Initialize();
    // The argument is placed right after the tag name LAYERLIST, so it has to be empty or begin
    // with a space.
    auto kept = [](const std::string& order) {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><REQUEST>"
            "<GET_IMAGE><PROPERTIES><LAYERLIST" +
            order +
            "><LAYERDEF id=\"a\" visible=\"true\" /><LAYERDEF id=\"B\" />"
            "<LAYERDEF id=\"c\" visible=\"false\" /><LAYERDEF name=\"Named\" />"
            "</LAYERLIST></PROPERTIES>"
            "<LAYER type=\"acetate\" id=\"A\" name=\"first\">"
            "<OBJECT units=\"pixel\"><POINT coords=\"1 1\"><SIMPLEMARKERSYMBOL "
            "/></POINT></OBJECT></LAYER>"
            "<LAYER type=\"acetate\" id=\"b\" name=\"second\">"
            "<OBJECT units=\"pixel\"><POINT coords=\"1 1\"><SIMPLEMARKERSYMBOL "
            "/></POINT></OBJECT></LAYER>"
            "<LAYER type=\"acetate\" id=\"c\" name=\"third\">"
            "<OBJECT units=\"pixel\"><POINT coords=\"1 1\"><SIMPLEMARKERSYMBOL "
            "/></POINT></OBJECT></LAYER>"
            "<LAYER type=\"acetate\" id=\"d\" name=\"Named\">"
            "<OBJECT units=\"pixel\"><POINT coords=\"1 1\"><SIMPLEMARKERSYMBOL "
            "/></POINT></OBJECT></LAYER>"
            "<LAYER type=\"acetate\" name=\"named\">"
            "<OBJECT units=\"pixel\"><POINT coords=\"1 1\"><SIMPLEMARKERSYMBOL "
            "/></POINT></OBJECT></LAYER>"
            "</GET_IMAGE></REQUEST></VELXML>";
        TOruRef<IVxlParser> parser(createVxlParser());
        COruUString request;
        request.setUTF8String(text.c_str(), int(text.size()));
        EXPECT_EQ(parser->parse(request), 1) << text;
        TOruRef<IVxlDocument> doc(parser->getDocument());
        TOruRef<IVxlGetImage> image = oruQuery<IVxlGetImage>(doc.get(), VXL_IID_GETIMAGE);
        std::vector<std::string> names;
        if (!image)
            return names;
        // Changes the request in place, so the layers are fetched after it to see what is left.
        removeUnUsedLayers(image.get());
        TOruRef<COruObjectList> layers(image->getLayers());
        for (COruPosition* pos = layers ? layers->getHeadPosition() : nullptr; pos;) {
            TOruRef<IOruObject> o(layers->getNext(pos));
            TOruRef<IVxlLayer> layer = oruQuery<IVxlLayer>(o.get(), VXL_IID_LAYER);
            // A layer without a name shows up as "?" instead of vanishing, so it would still upset
            // the expected list.
            names.push_back(layer && layer->getName() ? layer->getName()->getString().toUTF8()
                                                      : "?");
        }
        return names;
    };
    // Keys by id, else by name, in any letter case; a LAYERDEF without a
    // visible attribute shows its layer; a layer with an id is not found by
    // its name.
    EXPECT_EQ(kept(" order=\"true\""), (std::vector<std::string>{"first", "second", "named"}));
    const std::vector<std::string> all{"first", "second", "third", "Named", "named"};
    // Without order="true" the request is left alone: even "third" stays, though its LAYERDEF says
    // visible="false".
    EXPECT_EQ(kept(" order=\"false\""), all);
    EXPECT_EQ(kept(""), all);
    xercesc::XMLPlatformUtils::Terminate();
}

namespace {

// Shared by the fake map and the fake group. The index has to lie within the list, as it is not
// checked. The pointer handed out gets a reference of its own, which the caller releases, as COM
// requires for results returned through a parameter.
HRESULT layerAt(const std::vector<CComPtr<ILayer>>& layers, long index, ILayer** layer) {
    *layer = layers[size_t(index)].get();
    (*layer)->AddRef();
    return S_OK;
}

// A layer, or a group of layers, of given flags and limits.
class FakeLayer : public ILayer, public ICompositeLayer, public WincomObject {
  public:
    FakeLayer(bool visible, double lower, double upper, bool group = false)
        : m_visible(visible), m_lower(lower), m_upper(upper), m_group(group) {}
    WINCOM_UNKNOWN(ILayer)
    void* findInterface(REFIID iid) override {
        // The result is a void pointer, so the cast has to pick the right base first: the two
        // interfaces lie at different addresses within the object.
        if (iid == IID_ILayer)
            return static_cast<ILayer*>(this);
        // A layer made without the group flag does not answer to this interface, so code that asks
        // for it takes the layer for a plain one.
        if (m_group && iid == IID_ICompositeLayer)
            return static_cast<ICompositeLayer*>(this);
        return nullptr;
    }
    HRESULT get_Name(BSTR* name) override {
        *name = SysAllocString(L"fake");
        return S_OK;
    }
    HRESULT get_Valid(VARIANT_BOOL* valid) override {
        *valid = VARIANT_TRUE;
        return S_OK;
    }
    // Gives -1 for true, not 1, so that a comparison with VARIANT_TRUE holds.
    HRESULT get_Visible(VARIANT_BOOL* visible) override {
        *visible = m_visible ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_ScaleLimits(double* lower, double* upper) override {
        *lower = m_lower;
        *upper = m_upper;
        return S_OK;
    }
    HRESULT get_Count(long* count) override {
        *count = long(m_members.size());
        return S_OK;
    }
    HRESULT get_Layer(long index, ILayer** layer) override {
        return layerAt(m_members, index, layer);
    }
    // Public so that a test can fill a group after making it. The group holds references to its
    // members; a group placed inside itself would keep itself alive for good.
    std::vector<CComPtr<ILayer>> m_members;

  private:
    bool m_visible;
    // A limit of 0 means no limit on that side, as the cases of the scale test below expect.
    double m_lower, m_upper;
    bool m_group;
};

// A map of the given top-level layers.
class FakeMap : public IMap, public WincomObject {
  public:
    WINCOM_UNKNOWN(IMap)
    void* findInterface(REFIID iid) override {
        return iid == IID_IMap ? static_cast<IMap*>(this) : nullptr;
    }
    HRESULT get_Name(BSTR* name) override {
        *name = SysAllocString(L"fake");
        return S_OK;
    }
    HRESULT get_SpatialReference(ISpatialReference** r) override {
        *r = nullptr;
        return S_OK;
    }
    HRESULT CreateMapSurround(IUID*, IUnknown*, IMapSurround**) override { return E_NOTIMPL; }
    HRESULT DeleteMapSurround(IMapSurround*) override { return E_NOTIMPL; }
    HRESULT get_LayerCount(long* count) override {
        *count = long(m_layers.size());
        return S_OK;
    }
    HRESULT get_Layer(long index, ILayer** layer) override {
        return layerAt(m_layers, index, layer);
    }
    std::vector<CComPtr<ILayer>> m_layers;
};

// Attach takes over the reference the new object starts with, so the returned pointer is its sole
// owner.
CComPtr<ILayer> fakeLayer(bool visible, double lower, double upper, bool group = false) {
    CComPtr<ILayer> l;
    l.Attach(new FakeLayer(visible, lower, upper, group));
    return l;
}
// An unchecked cast, valid only for layers that fakeLayer made.
FakeLayer* asFake(ILayer* layer) {
    return static_cast<FakeLayer*>(layer);
}

} // namespace

// Checks the visibility rule in three steps: a layer on its own, the search for the groups that
// hold a layer, and both together on a fake map.
TEST(VMUtil32, ALayerIsVisibleWhenItAndEveryGroupHoldingItAreAtTheScale) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        // With a lower limit of 1000 a scale of 500 hides the layer, but scale 0 shows it, since
        // limits do not count there. The upper limit belongs to the visible range: 5000 is shown
        // and 6000 is not. With an upper limit of 0 even 1e9 is shown. A cleared flag hides the
        // layer regardless of scale.
        struct Case {
            bool visible;
            double lower, upper, scale;
            bool shown;
        } cases[] = {
            {true, 1000, 0, 500, false},    {true, 1000, 0, 0, true},
            {true, 1000, 0, 2000, true},    {true, 1000, 5000, 6000, false},
            {true, 1000, 5000, 5000, true}, {true, 1000, 0, 1e9, true},
            {true, 0, 0, 1, true},          {false, 0, 0, 0, false},
        };
        for (const Case& c : cases) {
            CComPtr<ILayer> l = fakeLayer(c.visible, c.lower, c.upper);
            EXPECT_EQ(isLayerVisibleAtScale(l, c.scale), c.shown)
                << c.visible << " " << c.lower << " " << c.upper << " " << c.scale;
        }
        // A layer inside a group inside a group; the outer group is hidden
        // beyond 10000, the inner one has no limits.
        CComPtr<ILayer> outer = fakeLayer(true, 0, 10000, true),
                        inner = fakeLayer(true, 0, 0, true), layer = fakeLayer(true, 0, 0),
                        alone = fakeLayer(true, 0, 0);
        // The wanted layer is the second member, so the search has to go on past the first one.
        asFake(inner)->m_members = {fakeLayer(true, 0, 0), layer};
        asFake(outer)->m_members = {inner};
        CComPtr<IMap> map;
        // Kept as its own type for a moment, because m_layers is not reachable through the IMap
        // pointer that takes over the object.
        auto* m = new FakeMap;
        m->m_layers = {alone, outer};
        map.Attach(m);
        CComPtr<IArray> parents;
        parents.Attach(createObject<IArray>(CLSID_Array, IID_IArray));
        CComPtr<ICompositeLayer> outerGroup;
        outer.QueryInterface(IID_ICompositeLayer, outerGroup);
        // The groups are collected from the inside out: the direct parent is element 0 and the
        // outermost group element 1.
        EXPECT_TRUE(CollectParents(outerGroup, layer, parents));
        long n = 0;
        parents->get_Count(&n);
        ASSERT_EQ(n, 2);
        // Compared as objects (their IUnknown).
        auto identity = [](IUnknown* o) {
            CComPtr<IUnknown> u;
            if (o)
                o->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u));
            return u.get();
        };
        CComPtr<IUnknown> first, second;
        parents->get_Element(0, &first);
        parents->get_Element(1, &second);
        EXPECT_EQ(identity(first), identity(inner));
        EXPECT_EQ(identity(second), identity(outer));
        // The layer lies outside the group, so nothing is collected and a null array is accepted
        // here.
        EXPECT_FALSE(CollectParents(outerGroup, alone, nullptr));
        // The layer has no limits of its own, so the outer group's 10000 decides: 5000 is within
        // it, 20000 is beyond it and hides the layer. The layer called alone is in no group and
        // stays visible at 20000.
        EXPECT_TRUE(isLayerVisible(layer, 5000, map, 2));
        EXPECT_FALSE(isLayerVisible(layer, 20000, map, 2));
        EXPECT_TRUE(isLayerVisible(alone, 20000, map, 2));
        // Only the first layerCount layers are searched for groups.
        EXPECT_TRUE(isLayerVisible(layer, 20000, map, 1));
    }
    CoUninitialize();
}

// Applies the rule from the fake layers to the sample's real ones, taking the flags and limits
// from the layers themselves, so changed limits in the sample need no change here.
TEST_F(VMRows, TheDocumentsLayersAreVisibleByTheirOwnFlagsAndLimits) {
    CComPtr<IVurEvered> server = openSample();
    ASSERT_TRUE(server);
    CComPtr<IVurEveredObjects> objects;
    server.QueryInterface(IID_IVurEveredObjects, objects);
    CComPtr<IMap> map;
    ASSERT_EQ(objects->get_Map(CComBSTR(L"World"), &map), S_OK);
    long count = 0;
    ASSERT_EQ(map->get_LayerCount(&count), S_OK);
    ASSERT_GT(count, 2);
    for (long i = 0; i < count; ++i) {
        CComPtr<ILayer> layer;
        ASSERT_EQ(map->get_Layer(i, &layer), S_OK);
        VARIANT_BOOL visible = VARIANT_FALSE;
        double lower = -1, upper = -1;
        layer->get_Visible(&visible);
        layer->get_ScaleLimits(&lower, &upper);
        // Scale 0 switches the limits off, which leaves the layer's own flag as the sole answer.
        EXPECT_EQ(isLayerVisible(layer, 0, map, count), visible == VARIANT_TRUE) << i;
        // A limit of 0 has to be skipped: it sets no bound, and half of it would be scale 0, where
        // the layer may well be visible. A real limit, say 1000, is tried at 500, which is surely
        // below it.
        if (lower > 0) {
            EXPECT_FALSE(isLayerVisible(layer, lower / 2, map, count)) << i;
        }
        // Likewise above: an upper limit of 5000 is tried at 10000.
        if (upper > 0) {
            EXPECT_FALSE(isLayerVisible(layer, upper * 2, map, count)) << i;
        }
    }
}
