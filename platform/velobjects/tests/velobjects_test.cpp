// The map engine in process: the sample document opened over real
// shapefiles, its maps, layers and feature ids, geometry with projections
// and buffers, bad documents refused, the reader's fuzz seeds replayed, and
// no engine object left alive once every reference is released.

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <xercesc/dom/DOMElement.hpp>

#include "CComBSTR.h"
#include "CComPtr.h"
#include "COruUString.h"
#include "IOruServerController.h"
#include "OruObjectImpl.h"
#include "ShapeController.h"
#include "VelDocument.h"
#include "VelDocumentFuzzTarget.h"
#include "velobjects.h"

namespace {

// ORU_TEST_SOURCE_DIR must be set before the tests run: getenv answers null otherwise, and a
// std::string cannot be made from null.
std::string source() {
    return std::getenv("ORU_TEST_SOURCE_DIR");
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error, so a wrong path shows up only in later checks.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search resumes after the inserted text, so the replacement may itself contain what is
// sought: "aa" with "a" to "ab" gives "abab" and ends. The sought text must not be empty, since it
// would match without end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Gives each test its own controller and a fresh copy of the sample on disk. The controller is
// built before the live count is taken and destroyed after it is compared, so it does not disturb
// the leak check.
class VelObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        live = WincomLiveObjects();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        VelObjectsSetController(&controller);
        // The sample document without its raster layers (no image workspace
        // in this controller).
        std::string doc = readFile(source() + "/../../scripts/sample/natural-earth.pqz");
        // Each pass removes one image layer and searches again from the start, because the erase
        // shifts everything behind it.
        for (size_t a = doc.find("<LAYER type=\"image\""); a != std::string::npos;
             a = doc.find("<LAYER type=\"image\"")) {
            // The 8 is the length of the closing tag, so the tag goes too: with a at 100 and b at
            // 150, 58 characters are erased, 100 to 157.
            size_t b = doc.find("</LAYER>", a);
            doc.erase(a, b + 8 - a);
        }
        doc = replaceAll(doc, "@DATA@", source() + "/../../VurEvered/RequestModel/tests/fixtures");
        // The process id keeps test processes running side by side from overwriting each other's
        // document. Within one process the tests share the name, and each SetUp writes the file
        // anew.
        path = "/tmp/velobjects_test_" + std::to_string(getpid()) + ".pqz";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(path) << doc;
    }
    // Runs after the test body has returned, so the smart pointers local to the test have already
    // released their objects when the count is compared.
    void TearDown() override {
        VelObjectsSetController(nullptr);
        CoUninitialize();
        unlink(path.c_str());
        // Every engine object made by the test is gone.
        EXPECT_EQ(WincomLiveObjects(), live);
    }
    // Uses EXPECT because ASSERT returns without a value and needs a void function. The pointer
    // may therefore be null after a failure, and the caller must check it.
    CComPtr<IVurEvered> openSample() {
        CComPtr<IVurEvered> server;
        EXPECT_EQ(CoCreateInstance(CLSID_VurEvered, nullptr, CLSCTX_ALL, IID_IVurEvered,
                                   reinterpret_cast<void**>(&server)),
                  S_OK);
        CComPtr<IVurEveredInit> init;
        // If creation failed, init stays null and the check below fails without calling through
        // it.
        if (server)
            server.QueryInterface(IID_IVurEveredInit, init);
        CComBSTR p(path.c_str());
        EXPECT_TRUE(init && SUCCEEDED(init->Open(p)));
        return server;
    }
    long live = 0;
    ShapeController controller;
    std::string path;
};

TEST_F(VelObjects, TheSampleDocumentHasItsMapsLayersAndFeatures) {
    CComPtr<IVurEvered> server = openSample();
    ASSERT_TRUE(server);
    long maps = 0;
    server->get_MapCount(&maps);
    EXPECT_EQ(maps, 2);
    CComBSTR name;
    server->get_DefaultMapName(&name);
    EXPECT_EQ(std::wstring(name.m_str), L"World");
    CComPtr<IVurEveredInfo> info;
    ASSERT_EQ(server->GetServerInfo(name, &info), S_OK);
    long units = 0;
    info->get_MapUnits(&units);
    EXPECT_EQ(units, 11); // decimal degrees
    CComPtr<ILayerInfos> infos;
    info->get_LayerInfos(&infos);
    long count = 0;
    infos->get_Count(&count);
    // Must stop the test on a mismatch, because count is the bound for indexing the four names
    // below.
    ASSERT_EQ(count, 4);
    // The top layer first: cities, rivers, lakes, countries.
    const wchar_t* names[] = {L"Cities", L"Rivers", L"Lakes", L"Countries"};
    for (long i = 0; i < count; ++i) {
        CComPtr<ILayerInfo> l;
        infos->get_Element(i, &l);
        CComBSTR n;
        l->get_Name(&n);
        EXPECT_EQ(std::wstring(n.m_str), names[i]);
    }
    // The African countries by id, and the same through a record set.
    CComPtr<IQueryFilter> filter;
    ASSERT_EQ(AfCreateInstance(CLSID_QueryFilter, nullptr, CLSCTX_ALL, IID_IQueryFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    CComBSTR where("CONTINENT = 'Africa'");
    filter->put_WhereClause(where);
    CComPtr<IFIDSet> ids;
    // Layer 3 is the position of Countries in the list checked above.
    ASSERT_EQ(server->QueryFeatureIDs(name, 3, filter, &ids), S_OK);
    long n = 0;
    ids->get_Count(&n);
    EXPECT_EQ(n, 51);
    CComPtr<IVurEveredObjects> objects;
    server.QueryInterface(IID_IVurEveredObjects, objects);
    CComPtr<ILayer> layer;
    objects->get_Layer(name, 3, &layer);
    CComPtr<ITable> table;
    layer.QueryInterface(IID_ITable, table);
    CComPtr<ICursor> cursor;
    ASSERT_EQ(table->Search(filter, VARIANT_FALSE, &cursor), S_OK);
    long rows = 0;
    CComPtr<IRow> row;
    // Any answer but S_OK ends the loop, an error as well as the end of the rows; the count
    // afterwards tells them apart. The row is released in each pass so that the next call starts
    // with an empty pointer.
    while (cursor->NextRow(&row) == S_OK) {
        ++rows;
        row.Release();
    }
    EXPECT_EQ(rows, 51);
    // A definition narrows every query of the layer.
    CComPtr<IFeatureClass> fc;
    CComPtr<IFeatureLayer> fl;
    layer.QueryInterface(IID_IFeatureLayer, fl);
    fl->get_FeatureClass(&fc);
    CComPtr<IQueryFilter> kenya;
    AfCreateInstance(CLSID_QueryFilter, nullptr, CLSCTX_ALL, IID_IQueryFilter,
                     reinterpret_cast<void**>(&kenya));
    CComBSTR kw("NAME = 'Kenya'");
    kenya->put_WhereClause(kw);
    CComPtr<ISelectionSet> selection;
    fc->Select(kenya, 1, 1, nullptr, &selection);
    CComPtr<IFeatureLayerDefinitionAdmin> admin;
    layer.QueryInterface(IID_IFeatureLayerDefinitionAdmin, admin);
    // From here a query answers only rows that meet both conditions: the same Africa filter that
    // gave 51 ids now gives 1, Kenya.
    admin->putref_DefinitionSelection(selection);
    // The pointer still holds the first id set, which has to be released before the pointer
    // receives another.
    ids.Release();
    server->QueryFeatureIDs(name, 3, filter, &ids);
    ids->get_Count(&n);
    EXPECT_EQ(n, 1);
    admin->putref_DefinitionSelection(nullptr);
    CComPtr<IVurEveredInit> init;
    server.QueryInterface(IID_IVurEveredInit, init);
    // The layer, cursor and selection are still referenced here. They are released when the test
    // returns, and the fixture's count then shows whether any outlived the shutdown.
    init->Shutdown();
    CComPtr<IObjectActivate> activate;
    server.QueryInterface(IID_IObjectActivate, activate);
    EXPECT_TRUE(FAILED(activate->Activate())) << "a shut-down server is broken";
}

TEST_F(VelObjects, GeometryProjectsAndBuffers) {
    CComPtr<ISpatialReferenceFactory2> factory;
    ASSERT_EQ(AfCreateInstance(CLSID_SpatialReferenceEnvironment, nullptr, CLSCTX_ALL,
                               IID_ISpatialReferenceFactory2, reinterpret_cast<void**>(&factory)),
              S_OK);
    CComPtr<ISpatialReference> wgs, laea;
    ASSERT_EQ(factory->CreateSpatialReference(4326, &wgs), S_OK);
    ASSERT_EQ(factory->CreateSpatialReference(3035, &laea), S_OK);
    CComPtr<ISpatialReference> none;
    EXPECT_TRUE(FAILED(factory->CreateSpatialReference(999999, &none)));
    // A failed creation must also leave the out pointer null, so that a caller has nothing to
    // release.
    EXPECT_EQ(none.get(), nullptr);
    CComPtr<IPoint> p;
    AfCreateInstance(CLSID_Point, nullptr, CLSCTX_ALL, IID_IPoint, reinterpret_cast<void**>(&p));
    // Longitude comes first. 10 east, 52 north is the projection centre of system 3035, so the
    // result must be its false easting and northing, 4321000 and 3210000, here checked to a
    // millimetre.
    p->PutCoords(10, 52);
    // The point needs its own system before Project, which converts from it and changes the point
    // in place; the buffer below therefore works in metres.
    p->putref_SpatialReference(wgs);
    ASSERT_EQ(p->Project(laea), S_OK);
    double x = 0, y = 0;
    p->get_X(&x);
    p->get_Y(&y);
    EXPECT_NEAR(x, 4321000, 1e-3);
    EXPECT_NEAR(y, 3210000, 1e-3);
    // The buffer of a point is a disc: its area within 1% of pi r^2.
    CComPtr<ITopologicalOperator> topo;
    CComPtr<IGeometryCollection> bag;
    AfCreateInstance(CLSID_GeometryBag, nullptr, CLSCTX_ALL, IID_IGeometryCollection,
                     reinterpret_cast<void**>(&bag));
    bag->AddGeometry(p);
    bag.QueryInterface(IID_ITopologicalOperator, topo);
    CComPtr<IGeometry> disc;
    ASSERT_EQ(topo->Buffer(1000, &disc), S_OK);
    CComPtr<IPointCollection> rings;
    disc.QueryInterface(IID_IPointCollection, rings);
    ASSERT_TRUE(rings);
    long parts = 0, count = 0;
    rings->get_PartCount(&parts);
    ASSERT_EQ(parts, 1);
    rings->get_PartPointCount(0, &count);
    // The coordinates are interleaved: point i has its x at 2i and its y at 2i + 1.
    std::vector<double> xy(size_t(count) * 2);
    rings->QueryPartPoints(0, count, xy.data());
    double area = 0;
    // The shoelace sum, twice the signed area. It stops at the last pair of points, so it relies
    // on the ring repeating its first point at the end. For the unit square (0,0), (1,0), (1,1),
    // (0,1), (0,0) the terms are 0, 1, 1, 0, and half their sum is 1.
    for (long i = 0; i + 1 < count; ++i)
        area += xy[2 * i] * xy[2 * i + 3] - xy[2 * i + 2] * xy[2 * i + 1];
    // The sign depends on the direction of the ring, hence the absolute value. A radius of 1000
    // gives about 3141593, with 31416 allowed for the arc being drawn as straight segments.
    EXPECT_NEAR(std::fabs(area) / 2, M_PI * 1e6, M_PI * 1e6 * 0.01);
    // A relation: the disc's envelope contains its centre.
    CComPtr<IEnvelope> env;
    disc->get_Envelope(&env);
    CComPtr<IRelationalOperator> rel;
    env.QueryInterface(IID_IRelationalOperator, rel);
    // VARIANT_TRUE is -1, not 1, so the answer is compared with the constant.
    VARIANT_BOOL inside = 0;
    rel->Contains(p, &inside);
    EXPECT_EQ(inside, VARIANT_TRUE);
}

TEST_F(VelObjects, BadDocumentsAreRefusedWithAReason) {
    // Has to be read before the loop, which overwrites this same file with each bad text.
    std::string good = readFile(path);
    // Most cases spoil one spot of the good sample. If the sample changes and a replacement finds
    // nothing, the text stays good, the read succeeds and the case fails, so an outdated case does
    // not pass unnoticed.
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 3), "well-formed"},
        {"unknown element", replaceAll(good, "PAGELAYOUT", "PAGESETUP"), "unknown element"},
        {"entities", "<!DOCTYPE d [<!ENTITY a \"x\">]><MAPDOCUMENT>&a;</MAPDOCUMENT>",
         "document type"},
        {"no frame", "<MAPDOCUMENT />", "no data frame"},
        {"unknown system", replaceAll(good, "id=\"3035\"", "id=\"987654\""), "not known"},
        {"missing data", replaceAll(good, "naturalearth_cities", "atlantis_cities"),
         "cannot be opened"},
        {"bad page", replaceAll(good, "width=\"11\"", "width=\"-11\""), "positive"},
        {"bad subtype", replaceAll(good, "<SUBTYPE code=\"1\"", "<SUBTYPE code=\"one\""),
         "whole code"},
        {"bad domain",
         replaceAll(good, "<CODE value=\"River\" name=\"Flowing water\" />", "<VALUE />"),
         "CODEs with a value and a name"},
        {"empty alias", replaceAll(good, "alias=\"River name\"", "alias=\"\""),
         "FIELDALIAS names no field or alias"},
    };
    for (const Case& c : cases) {
        std::ofstream(path) << c.text;
        vel::Document document;
        std::string error;
        // The fixture's controller is passed so that shape workspaces can be made; the missing
        // data case depends on getting as far as opening a layer's data.
        EXPECT_FALSE(vel::readDocument(path, &controller, document, error)) << c.what;
        // Looks for a fragment of the message only, so its wording around that fragment may
        // change. It also proves that the text was refused for the intended reason and not for
        // another.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // The opening of the map server answers the failure with its reason.
    CComPtr<IVurEvered> server;
    CoCreateInstance(CLSID_VurEvered, nullptr, CLSCTX_ALL, IID_IVurEvered,
                     reinterpret_cast<void**>(&server));
    CComPtr<IVurEveredInit> init;
    server.QueryInterface(IID_IVurEveredInit, init);
    CComBSTR nowhere("/nonexistent/map.pqz");
    EXPECT_TRUE(FAILED(init->Open(nowhere)));
    IErrorInfo* info = nullptr;
    // S_OK means an error object was waiting; with none the answer would be S_FALSE. The caller
    // receives a reference in a raw pointer, which it must release itself.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    info->Release();
}

// The result of each read is ignored, since a seed may be a good or a bad document. What counts is
// that the reader survives each one and that the fixture finds no object left over.
TEST_F(VelObjects, TheReadersFuzzSeedsReplay) {
    const std::string dir = source() + "/tests/fuzz/seeds";
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    int n = 0;
    while (dirent* e = readdir(d)) {
        // Skips the directory's own "." and ".." entries, along with hidden files.
        if (e->d_name[0] == '.')
            continue;
        std::string bytes = readFile(dir + "/" + e->d_name);
        velFuzzDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++n;
    }
    closedir(d);
    // Without this an empty seed directory would pass without testing anything.
    EXPECT_GT(n, 0);
}

} // namespace
