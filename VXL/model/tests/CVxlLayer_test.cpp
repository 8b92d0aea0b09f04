// Datasets and layers: binding parsed feature-class layers to real shapefile
// and in-memory data, error codes and messages, "fromlayer" datasets, the
// LAYER and LAYERINFO fragments, and the safety rules (a layer's coordinate
// system stays the layer's, workspaces only by name from the service's list,
// clean failures instead of assertions, queries that cannot be combined).
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/decimfmt.h>

#include "COruCoordSys.h"
#include "COruObjectList.h"
#include "COruPartitionedFeatureClass.h"
#include "COruQueryImpl.h"
#include "CVxlCoordSys.h"
#include "CVxlDataset.h"
#include "CVxlGeoStyle.h"
#include "CVxlLayer.h"
#include "CVxlLayerExtension.h"
#include "CVxlLayerExtensionGC.h"
#include "CVxlProperties.h"
#include "CVxlRenderer.h"
#include "CVxlSpatialQuery.h"
#include "CVxlWorkspace.h"
#include "CVxlWorkspaces.h"
#include "IOruCoordSys.h"
#include "IOruCursor.h"
#include "IOruDataset.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureGeometry.h"
#include "IOruWorkspace.h"
#include "IVxlMap.h"
#include "IVxlProperties.h"
#include "ScaleHandler.h"
#include "VxlModelTestKit.h"

using namespace vxltest;

namespace {

// The same name goes into the workspace element of the map and into the workspace attribute of
// each DATASET. The two must stay equal, because a dataset finds its workspace by this name alone.
const char kShape[] = "shp";

// Gives one LAYER element as text. The attributes are pasted into the start tag as they stand, so
// a caller writes XML escapes itself, and the children follow the DATASET. For example, attrs
// id="a" with child <COORDSYS id="4269" /> gives a feature class layer over the lakes with its own
// coordinate system. Passing other datasetAttrs replaces the default polygon type.
std::string lakesLayer(const std::string& attrs, const std::string& children = "",
                       const std::string& datasetAttrs = "type=\"polygon\"") {
    return "<LAYER type=\"featureclass\" " + attrs + "><DATASET name=\"" +
           std::string(kLakesDataset) + "\" workspace=\"" + kShape + "\" " + datasetAttrs + " />" +
           children + "</LAYER>";
}

std::string layerCoordSysId(IOruCoordSys* cs) {
    if (!cs)
        return "<none>";
    int id = -1;
    cs->getCoordSysID(id);
    return std::to_string(id);
}

// The envelope of the first feature that a search of `fc` gives when the
// features are wanted in the system `out`.
bool firstEnvelope(IOruFeatureClass* fc, IOruCoordSys* out, double box[4]) {
    TOruRef<COruQueryImpl> query(
        new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    // Must be set before the search. The class converts its shapes from its own declared system
    // into this one, so the resulting box reveals which system the class believes its coordinates
    // are in.
    query->setFeatureCoordSys(out);
    TOruRef<IOruCursor> cursor(fc->search(query.get()));
    if (!cursor)
        return false;
    TOruRef<IOruRow> row(cursor->next());
    if (!row)
        return false;
    TOruRef<IOruFeature> feature(static_cast<IOruFeature*>(row->queryInterface(ORU_IID_FEATURE)));
    if (!feature)
        return false;
    TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
    if (!geometry)
        return false;
    TOruRef<IOruEnvelope> e(geometry->getEnvelope());
    if (!e)
        return false;
    // The envelope gives a corner and a size, while box holds minx, miny, maxx, maxy: a minimum x
    // of 10 with a width of 5 puts 10 in box[0] and 15 in box[2]. On an early return of false the
    // box is left unwritten, so callers assert the result before reading it.
    box[0] = e->getMinX();
    box[1] = e->getMinY();
    box[2] = e->getMinX() + e->getWidth();
    box[3] = e->getMinY() + e->getHeight();
    return true;
}

// Fixture for tests that go through load() first and then build() for each layer wanted, by its
// position in the map. Layers that read are kept here until TearDown, so a later layer can name an
// earlier one as its source.
class LayerTest : public VxlModelTest {
  protected:
    // The order matters. The list of plain pointers is emptied before the references in built are
    // dropped, so it does not hold pointers to released layers. The workspace list, properties and
    // map go next, and the base class comes last because the controller the workspaces were made
    // with is inherited from it.
    void TearDown() override {
        layers.clear();
        built.clear();
        workspaces.reset();
        properties.reset();
        map.reset();
        VxlModelTest::TearDown();
    }

    // Parses a map with the workspaces and layers given and builds the
    // workspace list and map properties from it.
    void load(const std::string& workspacesXml, const std::string& layersXml,
              const std::string& propertiesXml = "") {
        std::string xml = mapWith(workspacesXml, layersXml);
        if (!propertiesXml.empty()) {
            // Extra properties go just before the end tag, inside the element. The text from
            // mapWith must therefore contain that end tag: with no match, insert would throw
            // std::out_of_range.
            size_t at = xml.find("</PROPERTIES>");
            xml.insert(at, propertiesXml);
        }
        map = parseMap(xml);
        // A fatal assertion in a helper returns from the helper only, and the calling test goes
        // on. A test that depends on the map can check it again after the call.
        ASSERT_NE(map.get(), nullptr);
        workspaces.reset(new CVxlWorkspaces(controller.get()));
        ASSERT_TRUE(workspaces->read(map.get()));
        properties.reset(new CVxlProperties());
        TOruRef<IVxlProperties> p(map->getProperties());
        ASSERT_NE(p.get(), nullptr);
        ASSERT_TRUE(properties->read(p.get()));
    }

    // The parsed LAYER elements of the map, in order (references held by the list).
    std::vector<IVxlObject*> layerElements() {
        // The pointers handed out carry no reference of their own. They stay usable while the
        // fixture's map is loaded, and a new load or a reset of the map ends that.
        std::vector<IVxlObject*> out;
        TOruRef<COruObjectList> list(map->getLayers());
        for (int i = 0; i < list->getCount(); ++i) {
            TOruRef<IOruObject> o(list->getAt(i));
            out.push_back(static_cast<IVxlObject*>(o.get()));
            o.reset(); // the map keeps the element alive
        }
        return out;
    }

    // Builds layer `index` as a component does: with the layers built so
    // far; a layer that reads is appended to them. The node is returned with
    // the caller either way.
    TOruRef<CVxlLayer> build(int index, bool withList = true, double dpi = 96.0) {
        std::vector<IVxlObject*> elements = layerElements();
        // The index must lie within the layers of the loaded map. The fatal ASSERT macros of gtest
        // need a function returning void, so a function that returns a layer can just record the
        // failure here.
        EXPECT_LT(index, static_cast<int>(elements.size()));
        // With withList false the node gets a null list, as in services that have no layer list,
        // and "fromlayer" is then not resolved. The list is passed by address, so the node sees
        // the layers that earlier calls appended.
        TOruRef<CVxlLayer> layer(
            new CVxlLayer(workspaces.get(), properties.get(), withList ? &layers : nullptr, dpi));
        lastRead = layer->read(elements[static_cast<size_t>(index)]);
        // A failed layer is left out of the list, so it cannot serve as the source of a later one.
        // A layer that reads is appended even when it was itself built without the list. The list
        // stores a plain pointer, and the extra reference taken for built keeps that pointer valid
        // after the caller drops its own.
        if (lastRead) {
            layers.add(layer.get());
            built.emplace_back(oruWithRef(layer.get()));
        }
        return layer;
    }

    // Fetches the lakes class straight from the workspace, past any layer, so that a test can
    // compare what layers use with what the workspace shares. The caller owns the returned
    // reference and puts it in a TOruRef; null means that the workspace or dataset was not found.
    IOruFeatureClass* sharedLakes() {
        TOruRef<CVxlWorkspace> ws(workspaces->getWorkspace(COruUString(kShape)));
        EXPECT_TRUE(ws);
        if (!ws)
            return nullptr;
        // Tests call this before they build a layer, so no layer has connected the workspace yet.
        ws->connect();
        TOruRef<IOruDataset> d(ws->getOruDataset(COruUString(kLakesDataset)));
        if (!d)
            return nullptr;
        auto* fc = static_cast<IOruFeatureClass*>(d->queryInterface(ORU_IID_FEATURECLASS));
        return fc;
    }

    TOruRef<IVxlMap> map;
    TOruRef<CVxlWorkspaces> workspaces;
    TOruRef<CVxlProperties> properties;
    // Plain pointers without references. This is the list that a node built with withList true
    // searches for its "fromlayer" source, so the order of build() calls decides what can be
    // found.
    GenPtrArray<CVxlLayer*> layers;
    std::vector<TOruRef<CVxlLayer>> built; // the layers in `layers`, held here
    // Result of the latest build() call. Each call overwrites it, so after several builds in a row
    // a check covers the last one alone.
    bool lastRead = false;
};

// Follows one layer from its XML to the bound shapefile and back to text. The scale limits,
// visibility and renderer are all given, so that the written form has something to show for each.
TEST_F(LayerTest, BindsAShapefileLayerAndWritesItBack) {
    load(shapeWorkspaceXml(kShape),
         lakesLayer("name=\"Lakes\" id=\"L1\" visible=\"false\" minscale=\"1:1000\" "
                    "maxscale=\"1:5000000\"",
                    "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL /></SIMPLERENDERER>"));
    TOruRef<CVxlLayer> layer(build(0));
    ASSERT_TRUE(lastRead);
    EXPECT_EQ(layer->getErrorCode(), 0);
    EXPECT_EQ(utf8(layer->getUniqueID()), "L1");
    EXPECT_EQ(layer->getVisibility(), 0);
    TOruRef<IOruFeatureClass> fc(layer->getOruFeatureClass());
    ASSERT_TRUE(fc);
    EXPECT_EQ(fc->getFeatureType(), ORU_FEATURE_AREA);
    EXPECT_EQ(fc->getRecCount(nullptr), 25);
    TOruRef<CVxlDataset> ds(layer->getDataset());
    ASSERT_TRUE(ds);
    EXPECT_FALSE(ds->isFromLayer());
    EXPECT_EQ(utf8(*ds->getName()), kLakesDataset);
    // Without a DENSIFY child the tolerance is reported as -1, which sets "not given" apart from a
    // real tolerance such as 0.5.
    EXPECT_EQ(layer->getDensifyTolerance(), -1.0);
    EXPECT_EQ(messages->count("msgBEGINCREATINGLAYER"), 1);
    EXPECT_EQ(messages->count("msgENDCREATINGLAYER"), 1);
    // The size is asserted first because the next line indexes the argument; a missing argument
    // then ends the test instead of reading past the vector.
    ASSERT_EQ(messages->withKey("msgENDCREATINGLAYER")[0].args.size(), 1u);
    EXPECT_EQ(messages->withKey("msgENDCREATINGLAYER")[0].args[0], "L1");
    EXPECT_EQ(messages->withKey("msgENDCREATINGLAYER")[0].level, ORU_LEVEL_INFO3);

    COruUString datasetText, rendererText, out;
    ds->toString(datasetText);
    TOruRef<CVxlRenderer> renderer(layer->getRenderer());
    ASSERT_TRUE(renderer);
    renderer->toString(rendererText);
    layer->toString(out);
    // The attributes come out in a fixed order, not the order of the input: visible was written
    // third in the source and is second here, before name and id. The dataset and renderer parts
    // are taken from their own toString, so this comparison pins down the layer's wrapper, the
    // CRLF line ends and the order of the children.
    EXPECT_EQ(utf8(out), "<LAYER type=\"featureclass\" visible=\"false\" name=\"Lakes\" id=\"L1\" "
                         "minscale=\"1:1000\" maxscale=\"1:5000000\">\r\n" +
                             utf8(datasetText) + "\r\n" + utf8(rendererText) + "\r\n</LAYER>");
}

TEST_F(LayerTest, TypeIsComparedIgnoringCaseAndOtherTypesFail) {
    load(shapeWorkspaceXml(kShape),
         "<LAYER type=\"FeatureClass\" name=\"a\"><DATASET name=\"" + std::string(kLakesDataset) +
             "\" workspace=\"shp\" type=\"polygon\" /></LAYER>"
             "<LAYER type=\"image\" name=\"img\"><DATASET name=\"x\" workspace=\"shp\" /></LAYER>");
    TOruRef<CVxlLayer> a(build(0));
    EXPECT_TRUE(lastRead);
    // Drops the messages of the first layer, whose successful read also reports that creation
    // began. Without this the zero count below would fail.
    messages->clear();
    TOruRef<CVxlLayer> img(build(1));
    EXPECT_FALSE(lastRead);
    EXPECT_EQ(img->getErrorCode(), 1);
    EXPECT_EQ(messages->count("msgBADFCLASS"), 1);
    // The type is rejected before the layer announces that its creation has begun, so a refused
    // layer logs the bad class message without a begin message.
    EXPECT_EQ(messages->count("msgBEGINCREATINGLAYER"), 0);
}

TEST_F(LayerTest, UniqueIdFallsBackToTheName) {
    // The first layer has only a name and the second only an id, so each shows one side of the
    // rule: the id wins where there is one, otherwise the name stands in for it.
    load(shapeWorkspaceXml(kShape), lakesLayer("name=\"OnlyName\"") + lakesLayer("id=\"OnlyId\""));
    TOruRef<CVxlLayer> a(build(0));
    TOruRef<CVxlLayer> b(build(1));
    EXPECT_EQ(utf8(a->getUniqueID()), "OnlyName");
    EXPECT_EQ(utf8(b->getUniqueID()), "OnlyId");
    EXPECT_EQ(utf8(b->getName()), "");
    EXPECT_EQ(b->getVisibility(), 1);
    // An empty name is written in LAYERINFO but not in LAYER.
    COruUString layerText, info;
    b->toString(layerText);
    // Cuts the text at the first line feed. The lines end in CRLF, so the carriage return stays at
    // the end of head and is part of the expected string.
    std::string head = utf8(layerText).substr(0, utf8(layerText).find('\n'));
    EXPECT_EQ(head, "<LAYER type=\"featureclass\" visible=\"true\" id=\"OnlyId\">\r");
    ASSERT_TRUE(b->getLayerInfo(info, nullptr, 96.0, false, false, false, false, false, false));
    // Searching backwards from position 0 can match at the very start only, so a result of 0 means
    // that the text begins with this prefix. With all the flags off, the FCLASS element is still
    // written, but empty.
    EXPECT_EQ(utf8(info).rfind("<LAYERINFO type=\"featureclass\" visible=\"true\" name=\"\" "
                               "id=\"OnlyId\">\r\n<FCLASS type=\"polygon\">\r\n</FCLASS>\r\n",
                               0),
              0u)
        << utf8(info);
}

// Runs one table of DATASET elements through the binding. Code 4 stands for a workspace that is
// not in the list and code 3 for a dataset that cannot be bound, whether its name is unknown or
// its declared type does not fit.
TEST_F(LayerTest, FailuresGiveTheirCodeAndMessages) {
    auto mem = TOruRef<MemWorkspace>(new MemWorkspace("mem"));
    TOruRef<MemFeatureClass> roads(new MemFeatureClass("roads", ORU_FEATURE_LINE));
    // A class of unknown type acts as a plain table. It binds when the dataset declares no type
    // and fails when one is declared, the reverse of the line class above, which needs its
    // matching type.
    TOruRef<MemFeatureClass> plain(new MemFeatureClass("plain", ORU_FEATURE_UNKNOWN));
    mem->addDataset(roads.get());
    mem->addDataset(plain.get());
    controller->addMemWorkspace("mem", mem.get());
    // A null key marks a row that must succeed. The row with "MEM" and "LINE" shows that workspace
    // names and types are compared ignoring case, since the workspace is registered as "mem" and
    // other rows write the type as "line".
    const struct {
        std::string dataset;
        int code;
        const char* key;
    } rows[] = {
        {"<DATASET name=\"roads\" workspace=\"elsewhere\" type=\"line\" />", 4, "msgWSNOTFND"},
        {"<DATASET name=\"nothing\" workspace=\"mem\" type=\"line\" />", 3, "msgCNTCRTDTST"},
        {"<DATASET name=\"roads\" workspace=\"mem\" type=\"polygon\" />", 3, "msgCNTCRTDTST"},
        {"<DATASET name=\"roads\" workspace=\"mem\" />", 3, "msgCNTCRTDTST"},
        {"<DATASET name=\"plain\" workspace=\"mem\" type=\"point\" />", 3, "msgCNTCRTDTST"},
        {"<DATASET name=\"roads\" workspace=\"MEM\" type=\"LINE\" />", 0, nullptr},
        {"<DATASET name=\"plain\" workspace=\"mem\" />", 0, nullptr},
    };
    std::string layersXml;
    // Gives the layers the ids x0, x1 and so on in row order, so the position of a row in the
    // table is also the layer's position in the map, which build() relies on below.
    int n = 0;
    for (const auto& row : rows)
        layersXml += "<LAYER type=\"featureclass\" id=\"x" + std::to_string(n++) + "\">" +
                     row.dataset + "</LAYER>";
    load("<MEMWORKSPACE name=\"mem\" />", layersXml);
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        SCOPED_TRACE(rows[i].dataset);
        messages->clear();
        // Built without a layer list, so the layers that succeed have no influence on the other
        // rows.
        TOruRef<CVxlLayer> layer(build(static_cast<int>(i), false));
        EXPECT_EQ(lastRead, rows[i].code == 0);
        EXPECT_EQ(layer->getErrorCode(), rows[i].code);
        if (rows[i].key) {
            EXPECT_EQ(messages->count(rows[i].key), 1);
            EXPECT_EQ(layer->getDataset(), nullptr);
            EXPECT_EQ(layer->getOruFeatureClass(), nullptr);
        }
    }
    // The workspace that the list does not hold is named in both messages.
    messages->clear();
    // Row 0 is built once more, because the loop clears the messages for each row and those of the
    // first are gone by now. The arguments are the workspace name followed by the dataset name.
    TOruRef<CVxlLayer> layer(build(0, false));
    ASSERT_EQ(messages->count("msgWSNOTINLIST"), 1);
    auto found = messages->withKey("msgWSNOTFND");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].args, (std::vector<std::string>{"elsewhere", "roads"}));
}

TEST_F(LayerTest, AWorkspaceNotInTheListIsNeverCreated) {
    // A dataset cannot reach a data source by itself: whatever it names,
    // the host is asked only for the service's listed workspaces.
    load(shapeWorkspaceXml(kShape), "<LAYER type=\"featureclass\" id=\"x\"><DATASET name=\"" +
                                        std::string(kLakesDataset) + "\" workspace=\"" +
                                        fixturesDir() + "\" type=\"polygon\" /></LAYER>");
    // Counted after load, so that any calls made while the workspace list was read are not held
    // against the layer. An equal count after the build proves that the directory path given as a
    // workspace name was never passed on to the host.
    int calls = controller->createCalls();
    TOruRef<CVxlLayer> layer(build(0));
    EXPECT_FALSE(lastRead);
    EXPECT_EQ(layer->getErrorCode(), 4);
    EXPECT_EQ(controller->createCalls(), calls);
}

// The same workspace list serves both attempts, so a failed connection must not be remembered:
// once the host works again, the same element has to read.
TEST_F(LayerTest, ConnectionFailureIsCodeTwoAndMayBeRetried) {
    load(shapeWorkspaceXml(kShape), lakesLayer("id=\"a\""));
    controller->setFailing(true);
    TOruRef<CVxlLayer> failed(build(0));
    EXPECT_FALSE(lastRead);
    EXPECT_EQ(failed->getErrorCode(), 2);
    EXPECT_EQ(messages->count("msgCNCTFAIL"), 1);
    controller->setFailing(false);
    TOruRef<CVxlLayer> later(build(0));
    EXPECT_TRUE(lastRead);
}

// Leaves out one collaborator at a time: the workspace list, the properties, the element, and then
// the same for a dataset used on its own. Each case must return false with its own code and not
// dereference the missing part.
TEST_F(LayerTest, MissingServicePartsFailCleanly) {
    load(shapeWorkspaceXml(kShape), lakesLayer("id=\"a\""));
    // Borrowed from the map, which outlives the blocks below. The same element is read by several
    // nodes, so reading it must not change it.
    IVxlObject* element = layerElements()[0];
    {
        TOruRef<CVxlLayer> layer(new CVxlLayer(nullptr, properties.get(), nullptr, 96.0));
        EXPECT_FALSE(layer->read(element));
        EXPECT_EQ(layer->getErrorCode(), 4);
    }
    {
        TOruRef<CVxlLayer> layer(new CVxlLayer(workspaces.get(), nullptr, nullptr, 96.0));
        EXPECT_FALSE(layer->read(element));
        // Missing properties have a named code of their own, distinct from the numbered binding
        // errors. The map units then fall back to 0, and asking for them must still work.
        EXPECT_EQ(layer->getErrorCode(), CVxlLayer::kNoProperties);
        EXPECT_EQ(layer->getMapUnits(), 0);
    }
    {
        TOruRef<CVxlLayer> layer(new CVxlLayer(workspaces.get(), properties.get(), nullptr, 96.0));
        EXPECT_FALSE(layer->read(nullptr));
        EXPECT_EQ(layer->getErrorCode(), 1);
        COruUString out;
        // All the output flags are on, yet a layer that never read must return false and leave the
        // text empty, so a caller gets no half-written LAYERINFO.
        EXPECT_FALSE(layer->getLayerInfo(out, nullptr, 96, true, true, true, true, true, true));
        EXPECT_EQ(utf8(out), "");
    }
    {
        TOruRef<CVxlDataset> ds(new CVxlDataset(nullptr));
        EXPECT_FALSE(ds->read(element));
        EXPECT_EQ(ds->getErrorCode(), 4);
        TOruRef<CVxlDataset> ds2(new CVxlDataset(workspaces.get()));
        EXPECT_FALSE(ds2->read(nullptr));
        EXPECT_EQ(ds2->getErrorCode(), 3);
        EXPECT_EQ(ds2->getOruFeatureClass(), nullptr);
        COruUString out;
        EXPECT_FALSE(ds2->getInfo(out, nullptr, nullptr, nullptr, true, true, nullptr));
    }
    // The messages are not cleared between the blocks, so these counts cover the whole test. At
    // least two reports come from the layer and the dataset that were given no workspace list, and
    // one comes from the layer without properties.
    EXPECT_GE(messages->count("msgNOWSLIST"), 2);
    EXPECT_EQ(messages->count("msgNOPROPERTIES"), 1);
}

// Two layers over one shapefile declare different coordinate systems; each
// keeps its own, and the class that the workspace shares keeps the system
// of its .prj for every other layer and later request.
TEST_F(LayerTest, LayerCoordinateSystemsDoNotLeakIntoTheSharedClass) {
    load(shapeWorkspaceXml(kShape), lakesLayer("id=\"a\"", "<COORDSYS id=\"4269\" />") +
                                        lakesLayer("id=\"b\"", "<COORDSYS id=\"3857\" />") +
                                        lakesLayer("id=\"c\""));
    // Taken before any layer is built, so that the system read from it is the one the data start
    // with. It is the baseline for every comparison below.
    TOruRef<IOruFeatureClass> shared(sharedLakes());
    ASSERT_TRUE(shared);
    TOruRef<IOruCoordSys> before(shared->getCoordSys());
    ASSERT_TRUE(before);
    const std::string original = layerCoordSysId(before.get());

    // The two layers that declare a system are built first and the one without comes last. If
    // either had written its system into the shared class, the third layer would show 3857 or 4269
    // instead of the original.
    TOruRef<CVxlLayer> a(build(0));
    ASSERT_TRUE(lastRead);
    TOruRef<CVxlLayer> b(build(1));
    ASSERT_TRUE(lastRead);
    TOruRef<CVxlLayer> c(build(2));
    ASSERT_TRUE(lastRead);

    TOruRef<IOruCoordSys> csA(a->getOruCoordSys());
    TOruRef<IOruCoordSys> csB(b->getOruCoordSys());
    TOruRef<IOruCoordSys> csC(c->getOruCoordSys());
    EXPECT_EQ(layerCoordSysId(csA.get()), "4269");
    EXPECT_EQ(layerCoordSysId(csB.get()), "3857");
    EXPECT_EQ(layerCoordSysId(csC.get()), original);

    TOruRef<IOruCoordSys> after(shared->getCoordSys());
    // Compares the objects and not just their ids, so replacing the system with an equal copy
    // would be noticed as well.
    EXPECT_EQ(after.get(), before.get());
    EXPECT_EQ(layerCoordSysId(after.get()), original);

    // Each layer's class still reads the shapefile: same records, fields and extent.
    TOruRef<IOruFeatureClass> fcA(a->getOruFeatureClass());
    TOruRef<IOruFeatureClass> fcB(b->getOruFeatureClass());
    ASSERT_TRUE(fcA);
    ASSERT_TRUE(fcB);
    // A layer with a declared system gets a class object of its own, and two such layers do not
    // share one. This separation is what lets them disagree about the system of the same records.
    EXPECT_NE(fcA.get(), shared.get());
    EXPECT_NE(fcA.get(), fcB.get());
    for (IOruFeatureClass* fc : {fcA.get(), fcB.get()}) {
        EXPECT_EQ(fc->getRecCount(nullptr), 25);
        EXPECT_EQ(fc->getFieldCount(), shared->getFieldCount());
        TOruRef<IOruEnvelope> e(fc->getExtent());
        EXPECT_TRUE(e);
    }
    COruUString info;
    // The fourth flag asks for the fields. The layer with its own system must still list the real
    // columns of the shapefile.
    ASSERT_TRUE(a->getLayerInfo(info, nullptr, 96.0, false, false, false, true, false, false));
    EXPECT_NE(utf8(info).find("<FIELD name=\"SCALERANK\""), std::string::npos) << utf8(info);

    // Searches use each class's own system: the copy that declares Web
    // Mercator reads the degrees as metres, the shared class does not.
    TOruRef<COruCoordSys> wgs84(new COruCoordSys());
    // A result of 0 from setCoordSysID means that the id was not accepted, and the boxes below
    // would then mean nothing.
    ASSERT_NE(wgs84->setCoordSysID(4326), 0);
    double sharedBox[4], copyBox[4], sharedAgain[4];
    ASSERT_TRUE(firstEnvelope(shared.get(), wgs84.get(), sharedBox));
    ASSERT_TRUE(firstEnvelope(fcB.get(), wgs84.get(), copyBox));
    // The shared class is searched a second time, after the copy, to catch a search on the copy
    // that leaves its system behind in something the two have in common.
    ASSERT_TRUE(firstEnvelope(shared.get(), wgs84.get(), sharedAgain));
    // The lake must be wider than 0.01 degrees in its true system, or the small values expected of
    // the copy would not tell the two apart.
    EXPECT_GT(sharedBox[2] - sharedBox[0], 0.01);
    // One degree of longitude is about 111319 metres in Web Mercator. A longitude of at most 180
    // that is taken for metres therefore becomes at most 180 / 111319, about 0.0016 degrees, which
    // is under the limit wherever the lake lies.
    EXPECT_LT(std::fabs(copyBox[0]), 0.01);
    EXPECT_LT(std::fabs(copyBox[2]), 0.01);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(sharedAgain[i], sharedBox[i]);
}

// Same rule as for shapefiles, on a class held in memory, and with a third layer that takes its
// dataset from the first but declares another system. The three layers and the shared class must
// end up with 4269, 4326, 3857 and 4326.
TEST_F(LayerTest, InMemoryClassesGetAViewWithTheirOwnSystem) {
    auto mem = TOruRef<MemWorkspace>(new MemWorkspace("mem"));
    TOruRef<MemFeatureClass> roads(new MemFeatureClass("roads", ORU_FEATURE_LINE));
    roads->addStandardFields()->addField("NAME", IOruField::TYPE_TEXT, 40);
    ASSERT_TRUE(roads->setCoordSysId(4326));
    mem->addDataset(roads.get());
    controller->addMemWorkspace("mem", mem.get());
    const std::string ds = "<DATASET name=\"roads\" workspace=\"mem\" type=\"line\" />";
    load("<MEMWORKSPACE name=\"mem\" />", "<LAYER type=\"featureclass\" id=\"a\">" + ds +
                                              "<COORDSYS id=\"4269\" /></LAYER>"
                                              "<LAYER type=\"featureclass\" id=\"b\">" +
                                              ds +
                                              "</LAYER>"
                                              "<LAYER type=\"featureclass\" id=\"c\"><DATASET "
                                              "fromlayer=\"a\" /><COORDSYS id=\"3857\" />"
                                              "</LAYER>");
    TOruRef<CVxlLayer> a(build(0));
    TOruRef<CVxlLayer> b(build(1));
    TOruRef<CVxlLayer> c(build(2));
    // Covers the third build, which depends on the first: its "fromlayer" would not have been
    // found had layer a failed.
    ASSERT_TRUE(lastRead);
    TOruRef<IOruCoordSys> csA(a->getOruCoordSys()), csB(b->getOruCoordSys()),
        csC(c->getOruCoordSys());
    TOruRef<IOruCoordSys> shared(roads->getCoordSys());
    EXPECT_EQ(layerCoordSysId(csA.get()), "4269");
    EXPECT_EQ(layerCoordSysId(csB.get()), "4326");
    EXPECT_EQ(layerCoordSysId(csC.get()), "3857");
    EXPECT_EQ(layerCoordSysId(shared.get()), "4326");
    // The fromlayer source keeps its own system too.
    TOruRef<IOruCoordSys> again(a->getOruCoordSys());
    EXPECT_EQ(layerCoordSysId(again.get()), "4269");
    // The view answers as the shared class for everything but the system.
    TOruRef<IOruFeatureClass> fcA(a->getOruFeatureClass());
    ASSERT_TRUE(fcA);
    EXPECT_NE(fcA.get(), static_cast<IOruFeatureClass*>(roads.get()));
    // The two standard fields, #ID# and #SHAPE#, plus NAME.
    EXPECT_EQ(fcA->getFieldCount(), 3);
    EXPECT_EQ(fcA->getFeatureType(), ORU_FEATURE_LINE);
    EXPECT_EQ(utf8(fcA->getName()), "roads");
    EXPECT_EQ(utf8(fcA->getShapeFieldName()), "#SHAPE#");
    TOruRef<IOruField> name(fcA->getField(COruUString("NAME")));
    EXPECT_TRUE(name);
    // Each interface of a feature class must be answered by the view as well, since code that
    // receives it asks for them by id. The TOruRef releases the reference that each query returns.
    for (long id : {ORU_IID_DATASET, ORU_IID_TABLE, ORU_IID_FEATURECLASS}) {
        TOruRef<IOruObject> i(fcA->queryInterface(id));
        EXPECT_TRUE(i) << id;
    }
    // Setting a system on the view has no effect: it keeps the layer's 4269, and the call is not
    // passed through to the shared class, which keeps 4326.
    fcA->setCoordSys(nullptr);
    TOruRef<IOruCoordSys> kept(fcA->getCoordSys());
    EXPECT_EQ(layerCoordSysId(kept.get()), "4269");
    TOruRef<IOruCoordSys> stillShared(roads->getCoordSys());
    EXPECT_EQ(layerCoordSysId(stillShared.get()), "4326");
}

TEST_F(LayerTest, PartitionedDatasets) {
    auto mem = TOruRef<MemWorkspace>(new MemWorkspace("mem"));
    TOruRef<MemFeatureClass> west(new MemFeatureClass("west", ORU_FEATURE_AREA));
    TOruRef<MemFeatureClass> east(new MemFeatureClass("east", ORU_FEATURE_AREA));
    west->addStandardFields();
    east->addStandardFields();
    mem->addDataset(west.get());
    mem->addDataset(east.get());
    controller->addMemWorkspace("mem", mem.get());
    const std::string env = "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />";
    // The dataset name "parts" is not in the workspace; the classes are the ones that the
    // PARTITION children name. The second layer names "north", which does not exist, next to a
    // valid partition.
    load("<MEMWORKSPACE name=\"mem\" />",
         "<LAYER type=\"featureclass\" id=\"ok\"><DATASET name=\"parts\" workspace=\"mem\" "
         "type=\"polygon\"><PARTITION name=\"west\">" +
             env + "</PARTITION><PARTITION name=\"east\">" + env +
             "</PARTITION></DATASET><COORDSYS id=\"4269\" /></LAYER>"
             "<LAYER type=\"featureclass\" id=\"bad\"><DATASET name=\"parts\" workspace=\"mem\" "
             "type=\"polygon\"><PARTITION name=\"west\">" +
             env + "</PARTITION><PARTITION name=\"north\">" + env +
             "</PARTITION></DATASET></LAYER>");
    TOruRef<CVxlLayer> ok(build(0));
    ASSERT_TRUE(lastRead);
    TOruRef<IOruFeatureClass> fc(ok->getOruFeatureClass());
    ASSERT_TRUE(fc);
    EXPECT_EQ(fc->getFeatureType(), ORU_FEATURE_AREA);
    // The cast is unchecked and relies on a dataset with partitions being bound to a partitioned
    // class. That also holds when the layer declares a coordinate system, as this one does.
    EXPECT_EQ(static_cast<COruPartitionedFeatureClass*>(fc.get())->getPartitionCount(), 2);
    TOruRef<IOruCoordSys> cs(ok->getOruCoordSys());
    EXPECT_EQ(layerCoordSysId(cs.get()), "4269");
    TOruRef<IOruCoordSys> westCs(west->getCoordSys());
    // The members started without a system and must stay that way: the layer's 4269 belongs to the
    // partitioned class and is not written into the classes of the workspace.
    EXPECT_FALSE(westCs);

    messages->clear();
    TOruRef<CVxlLayer> bad(build(1));
    EXPECT_FALSE(lastRead);
    // One missing partition fails the whole dataset. The layer is not bound to the partitions that
    // were found, since a map would then lack data without saying so.
    EXPECT_EQ(bad->getErrorCode(), 3);
    auto missing = messages->withKey("msgNOPRTDTST");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].args, (std::vector<std::string>{"north"}));
    EXPECT_EQ(bad->getOruFeatureClass(), nullptr);
}

TEST_F(LayerTest, FromLayerInheritsQueryScalesAndDataset) {
    // The map holds four layers. "copy" names its source in another letter case and declares a
    // scale of its own, which must give way to the source's. "early" names "late", which exists in
    // the map but comes after it.
    load(shapeWorkspaceXml(kShape),
         lakesLayer("id=\"src\" minscale=\"1:1000\" maxscale=\"1:90000\"",
                    "<QUERY where=\"scalerank &lt; 3\" subfields=\"name scalerank\" />") +
             "<LAYER type=\"featureclass\" id=\"copy\" minscale=\"1:5\"><DATASET fromlayer=\"SRC\" "
             "/>"
             "<QUERY where=\"name = 'Lake Baikal'\" /></LAYER>"
             "<LAYER type=\"featureclass\" id=\"early\"><DATASET fromlayer=\"late\" /></LAYER>" +
             lakesLayer("id=\"late\""));
    TOruRef<CVxlLayer> src(build(0));
    ASSERT_TRUE(lastRead);
    TOruRef<CVxlLayer> copy(build(1));
    ASSERT_TRUE(lastRead);
    TOruRef<CVxlDataset> ds(copy->getDataset());
    ASSERT_TRUE(ds->isFromLayer());
    TOruRef<CVxlLayer> from(ds->getFromLayerLayer());
    EXPECT_EQ(from.get(), src.get());
    COruUString a, b;
    TOruRef<CVxlDataset> srcDs(src->getDataset());
    srcDs->toString(a);
    ds->toString(b);
    // The dataset writes itself as the source's dataset and not as a "fromlayer" reference, so the
    // text stands on its own.
    EXPECT_EQ(utf8(a), utf8(b));
    // The copy's own 1:5 is replaced by the source's 1:1000, and the upper limit it did not give
    // is taken over too.
    EXPECT_EQ(utf8(copy->getMinScale()), "1:1000");
    EXPECT_EQ(utf8(copy->getMaxScale()), "1:90000");
    TOruRef<CVxlSpatialQuery> q(copy->getQuery());
    ASSERT_TRUE(q);
    // Looks for both conditions without fixing how they are joined. The source's filter must be
    // there, or the copy would show records that the source hides.
    std::string where = utf8(q->getWhereClause());
    EXPECT_NE(where.find("scalerank < 3"), std::string::npos) << where;
    EXPECT_NE(where.find("Lake Baikal"), std::string::npos) << where;
    TOruRef<IOruFeatureClass> fc(copy->getOruFeatureClass());
    TOruRef<IOruFeatureClass> srcFc(src->getOruFeatureClass());
    // Neither layer declares a coordinate system, so no separate view is needed and both use the
    // very same class object.
    EXPECT_EQ(fc.get(), srcFc.get());

    messages->clear();
    // Layer 3, "late", has not been built at this point, so it is not in the list. A source has to
    // come before the layer that names it.
    TOruRef<CVxlLayer> early(build(2));
    EXPECT_FALSE(lastRead);
    EXPECT_EQ(early->getErrorCode(), 1);
    auto msg = messages->withKey("msgNOFRMLYER");
    ASSERT_EQ(msg.size(), 1u);
    EXPECT_EQ(msg[0].args, (std::vector<std::string>{"late"}));
}

// The counterpart of the case above: when the source ignores scales for queries, the copy takes
// over that flag but not the limits. It has no minimum scale, although the source gives 1:1000,
// and it keeps its own 1:7.
TEST_F(LayerTest, IgnoreScaleFlagComesFromTheSourceAndKeepsOwnScales) {
    load(shapeWorkspaceXml(kShape),
         lakesLayer("id=\"src\" minscale=\"1:1000\" ignore_scale_for_query=\"true\"") +
             "<LAYER type=\"featureclass\" id=\"copy\" maxscale=\"1:7\"><DATASET fromlayer=\"src\" "
             "/>"
             "</LAYER>");
    TOruRef<CVxlLayer> src(build(0));
    TOruRef<CVxlLayer> copy(build(1));
    ASSERT_TRUE(lastRead);
    EXPECT_TRUE(copy->getIgnoreScaleForQuery());
    EXPECT_EQ(utf8(copy->getMinScale()), "");
    EXPECT_EQ(utf8(copy->getMaxScale()), "1:7");
    TOruRef<CVxlSpatialQuery> q(copy->getQuery());
    // Neither layer has a QUERY, so joining them must yield no query at all and not an empty one.
    EXPECT_FALSE(q);
}

// A layer that shares another layer's dataset gets that layer's condition
// joined to its own; a condition that could escape the join fails the layer
// instead of showing what the source layer filters out.
TEST_F(LayerTest, AnUnbalancedConditionCannotEscapeTheSourceLayersFilter) {
    // Worked through: if each condition were just put in parentheses and joined, the result would
    // read (scalerank < 3) AND (1=1) OR (1=1). AND binds tighter than OR, so this is true for
    // every record and the source's filter is lost. The parentheses of the condition must balance
    // on their own for it to be joined.
    load(shapeWorkspaceXml(kShape),
         lakesLayer("id=\"src\"", "<QUERY where=\"scalerank &lt; 3\" />") +
             "<LAYER type=\"featureclass\" id=\"copy\"><DATASET fromlayer=\"src\" />"
             "<QUERY where=\"1=1) OR (1=1\" /></LAYER>");
    TOruRef<CVxlLayer> src(build(0));
    ASSERT_TRUE(lastRead);
    TOruRef<CVxlLayer> copy(build(1));
    EXPECT_FALSE(lastRead);
    EXPECT_EQ(copy->getErrorCode(), 1);
    EXPECT_EQ(messages->count("msgFRMLYRQUERY"), 1);
}

// Without a layer list (the feature and geocoding services) "fromlayer" is
// not looked at: the dataset is read as a named one, and a DATASET that names
// no workspace is not bound to anything.
TEST_F(LayerTest, WithoutALayerListFromLayerIsReadAsANamedDataset) {
    load(shapeWorkspaceXml(kShape),
         lakesLayer("id=\"src\"") +
             "<LAYER type=\"featureclass\" id=\"copy\"><DATASET fromlayer=\"src\" /></LAYER>");
    // The source itself reads well and is in the fixture's list afterwards, but the next call does
    // not pass that list on. The failure below therefore comes from the missing list and not from
    // a missing source.
    TOruRef<CVxlLayer> src(build(0, false));
    ASSERT_TRUE(lastRead);
    int calls = controller->createCalls();
    TOruRef<CVxlLayer> copy(build(1, false));
    EXPECT_FALSE(lastRead);
    // The error is the one for a workspace that cannot be found, as for any named dataset, and the
    // message about a missing source layer must not appear.
    EXPECT_EQ(copy->getErrorCode(), 4);
    EXPECT_EQ(messages->count("msgWSNOTFND"), 1);
    EXPECT_EQ(messages->count("msgNOFRMLYER"), 0);
    EXPECT_EQ(controller->createCalls(), calls);
}

TEST_F(LayerTest, LayerInfoScalesFieldsAndExtensions) {
    auto mem = TOruRef<MemWorkspace>(new MemWorkspace("mem"));
    TOruRef<MemFeatureClass> roads(new MemFeatureClass("roads", ORU_FEATURE_LINE));
    roads->addStandardFields()
        ->addField("NAME", IOruField::TYPE_TEXT, 40)
        ->addField("Lanes", IOruField::TYPE_INTEGER, 4)
        ->addField("SPEED", IOruField::TYPE_DOUBLE, 8, 2);
    // The order is minx, miny, maxx, maxy, so each number can be recognised in the ENVELOPE
    // element expected below.
    roads->setExtent(1, 2, 3, 4);
    ASSERT_TRUE(roads->setCoordSysId(4326));
    mem->addDataset(roads.get());
    controller->addMemWorkspace("mem", mem.get());
    // The subfield "lanes" differs in case from the field "Lanes" and must still select it. NAME
    // and SPEED are not selected and must be absent from the output, while #ID# and #SHAPE# are
    // listed without having been asked for.
    load("<MEMWORKSPACE name=\"mem\" />",
         "<LAYER type=\"featureclass\" name=\"Roads\" id=\"r\" minscale=\"1:24000\">"
         "<DATASET name=\"roads\" workspace=\"mem\" type=\"line\" />"
         "<QUERY where=\"\" subfields=\"lanes\" /><DENSIFY tolerance=\"0.5\" />"
         "<EXTENSION type=\"Geocode\"><GCSTYLE name=\"S\" spellingsensitivity=\"0\">"
         "<GCFIELD id=\"STREET\" name=\"NAME\" /></GCSTYLE></EXTENSION>"
         "<EXTENSION type=\"custom\"><X /></EXTENSION></LAYER>");
    TOruRef<CVxlLayer> layer(build(0, true, 96.0));
    ASSERT_TRUE(lastRead);
    EXPECT_DOUBLE_EQ(layer->getDensifyTolerance(), 0.5);
    ASSERT_EQ(layer->getExtensionCount(), 2);
    // The valid indexes are 0 and 1 here. One below and one above must give null and not read
    // outside the list.
    EXPECT_EQ(layer->getExtension(-1), nullptr);
    EXPECT_EQ(layer->getExtension(2), nullptr);
    TOruRef<CVxlLayerExtension> gc(layer->getExtension(0));
    TOruRef<CVxlLayerExtension> other(layer->getExtension(1));
    EXPECT_EQ(utf8(*gc->getType()), "Geocode");
    // The type "Geocode" makes the reader create the geocoding extension, and this unchecked cast
    // depends on that.
    TOruRef<CVxlGeoStyle> style(static_cast<CVxlLayerExtensionGC*>(gc.get())->getGeoStyle());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->getSpellingSensitivity(), 0);
    EXPECT_EQ(utf8(*other->getType()), "custom");

    TOruRef<ScaleHandler> scales(layer->getScaleHandler());
    double lo = 0, hi = 0;
    scales->getAsRelative(lo, hi, 96.0);
    char expected[64];
    // The expected value comes from the layer's own scale handler, so a small rounding difference
    // from 24000 does not matter. Seventeen significant digits are enough to write a double
    // without loss. The closing bracket belongs to the string because minscale is the last
    // attribute when no maximum is given.
    std::snprintf(expected, sizeof expected, " minscale=\"1:%.17g\">", lo);

    COruUString info;
    // The flags ask for extensions, envelope and fields, leave out the renderer, and want the
    // scales in relative form, such as 1:24000.
    ASSERT_TRUE(layer->getLayerInfo(info, nullptr, 96.0, false, true, true, true, false, true));
    std::string text = utf8(info);
    COruUString gcText, otherText;
    gc->toString(gcText);
    other->toString(otherText);
    std::string want =
        std::string("<LAYERINFO type=\"featureclass\" visible=\"true\" name=\"Roads\" "
                    "id=\"r\"") +
        expected +
        "\r\n<FCLASS type=\"line\">\r\n"
        "<ENVELOPE minx=\"1.0000000000000000000000000\" "
        "miny=\"2.0000000000000000000000000\" maxx=\"3.0000000000000000000000000\" "
        "maxy=\"4.0000000000000000000000000\" />\r\n"
        "<FIELD name=\"#ID#\" type=\"-99\" size=\"4\" precision=\"0\" />\r\n"
        "<FIELD name=\"#SHAPE#\" type=\"-98\" size=\"4\" precision=\"0\" />\r\n"
        "<FIELD name=\"Lanes\" type=\"4\" size=\"4\" precision=\"0\" />\r\n"
        "</FCLASS>\r\n" +
        utf8(gcText) + "\r\n" + utf8(otherText) + "\r\n</LAYERINFO>\r\n";
    EXPECT_EQ(text, want);

    // Extents per pixel with a number format, and no extensions.
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormat format(u"0.###", status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Overwrites lo and hi with the same limits as extents per pixel, which the last flag of
    // getLayerInfo selects when it is false.
    scales->getAsEPP(lo, hi, 96.0);
    icu::UnicodeString n;
    format.format(lo, n);
    COruUString epp;
    ASSERT_TRUE(layer->getLayerInfo(epp, &format, 96.0, false, false, false, false, false, false));
    // The number must be written through the caller's format and without the "1:" prefix.
    // Formatting the handler's value here with the same object gives the exact text to look for.
    EXPECT_NE(utf8(epp).find(" minscale=\"" + utf8(n) + "\">\r\n"), std::string::npos) << utf8(epp);
    EXPECT_EQ(utf8(epp).find("EXTENSION"), std::string::npos);
    EXPECT_EQ(utf8(epp).find("maxscale"), std::string::npos);
}

TEST_F(LayerTest, RendererInLayerInfo) {
    load(shapeWorkspaceXml(kShape),
         lakesLayer("id=\"a\"", "<SCALEDEPENDENTRENDERER lower=\"1:1000\" upper=\"1:50000\">"
                                "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL /></SIMPLERENDERER>"
                                "</SCALEDEPENDENTRENDERER>"));
    TOruRef<CVxlLayer> layer(build(0));
    ASSERT_TRUE(lastRead);
    COruUString relative, epp;
    // The two calls differ in the last flag alone, so any difference between the texts is due to
    // the form of the scales.
    ASSERT_TRUE(
        layer->getLayerInfo(relative, nullptr, 96.0, true, false, false, false, true, true));
    ASSERT_TRUE(layer->getLayerInfo(epp, nullptr, 96.0, true, false, false, false, true, false));
    EXPECT_NE(utf8(relative).find("SCALEDEPENDENTRENDERER"), std::string::npos) << utf8(relative);
    EXPECT_NE(utf8(relative).find("lower=\"1:"), std::string::npos) << utf8(relative);
    // In the form of extents per pixel the renderer's limits are plain numbers. The choice must
    // reach the nested renderer and not stop at the layer's own attributes.
    EXPECT_EQ(utf8(epp).find("lower=\"1:"), std::string::npos) << utf8(epp);
    EXPECT_NE(utf8(relative), utf8(epp));
    // The end tag has 12 characters and its CRLF 2, so a first match at size minus 14 means that
    // it occurs once, at the very end.
    EXPECT_EQ(utf8(relative).find("</LAYERINFO>\r\n"), utf8(relative).size() - 14);
}

// An engine data source's workspace: answers 45, and 46 when its engine
// serves coverages.
class EngineWorkspace : public MemWorkspace {
  public:
    EngineWorkspace(const std::string& name, bool coverages)
        : MemWorkspace(name), m_coverages(coverages) {}
    IOruObject* queryInterface(long id) override {
        // Built with coverages, it answers both engine ids; built without, it answers just the
        // first, and the other falls through to the base class. The returned object carries a new
        // reference that the caller must release, as with any queryInterface.
        if (id == ORU_IID_ZELWORKSPACE || (id == ORU_IID_ZELCOVERAGEWORKSPACE && m_coverages)) {
            addRef();
            return this;
        }
        return MemWorkspace::queryInterface(id);
    }

  private:
    bool m_coverages;
};

// A feature class whose shape field has a name of its own.
class EngineClass : public MemFeatureClass {
  public:
    using MemFeatureClass::MemFeatureClass;
    // Returns a reference to a member, so the name is valid for as long as the class object lives.
    const COruUString& getShapeFieldName() override { return m_shape; }

  private:
    COruUString m_shape{u"SHAPE"};
};

TEST_F(LayerTest, EngineWorkspacesFixShapeFieldsAndRendererPrefixes) {
    // A plain workspace leaves both texts alone. An engine workspace turns the shape field's own
    // name, SHAPE, into #SHAPE# in a stored query. One that serves coverages also strips the table
    // prefix from the renderer, so roads.TYPE becomes TYPE.
    const struct {
        int kind; // 0 plain, 1 engine, 2 engine serving coverages
        const char* lookup;
        const char* subfields;
    } rows[] = {
        {0, "roads.TYPE", "SHAPE NAME"},
        {1, "roads.TYPE", "#SHAPE# NAME"},
        {2, "TYPE", "#SHAPE# NAME"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        TOruRef<MemWorkspace> ws(row.kind == 0 ? new MemWorkspace("eng")
                                               : new EngineWorkspace("eng", row.kind == 2));
        TOruRef<EngineClass> roads(new EngineClass("roads", ORU_FEATURE_LINE));
        ws->addDataset(roads.get());
        // Each round registers a different workspace under the same name "eng", so it starts from
        // a fresh controller. The workspace list, properties and map of the round before are
        // dropped and load builds them anew.
        controller.reset(new FakeServerController);
        controller->addMemWorkspace("eng", ws.get());
        workspaces.reset();
        properties.reset();
        map.reset();
        load("<MEMWORKSPACE name=\"eng\" />",
             "<LAYER type=\"featureclass\" id=\"r\"><DATASET name=\"roads\" workspace=\"eng\" "
             "type=\"line\" /><VALUEMAPRENDERER lookupfield=\"roads.TYPE\" />"
             "<EXTENSION type=\"storedquery\"><STOREDQUERIES><STOREDQUERY>"
             "<QUERY subfields=\"SHAPE NAME\" /></STOREDQUERY></STOREDQUERIES></EXTENSION>"
             "</LAYER>");
        // Layers kept from earlier rounds stay in the fixture's list, so this one is built without
        // it.
        TOruRef<CVxlLayer> layer(build(0, false));
        ASSERT_TRUE(lastRead);
        TOruRef<CVxlRenderer> renderer(layer->getRenderer());
        COruUString rendererText;
        renderer->toString(rendererText);
        EXPECT_NE(utf8(rendererText).find(std::string("lookupfield=\"") + row.lookup + "\""),
                  std::string::npos)
            << utf8(rendererText);
        TOruRef<CVxlLayerExtension> sq(layer->getExtension(0));
        ASSERT_TRUE(sq);
        COruUString sqText;
        sq->toString(sqText);
        EXPECT_NE(utf8(sqText).find(std::string("subfields=\"") + row.subfields + "\""),
                  std::string::npos)
            << utf8(sqText);
    }
}

// The dataset holds a line class and a polygon class under one name, and the declared type picks
// among them. "polygon" gives polys, while "point" matches neither and fails with the code for a
// dataset that cannot be bound.
TEST_F(LayerTest, FeatureDatasetsGiveTheClassesOfTheDeclaredType) {
    TOruRef<MemWorkspace> mem(new MemWorkspace("mem"));
    TOruRef<MemFeatureDataset> cover(new MemFeatureDataset("cover"));
    TOruRef<MemFeatureClass> arcs(new MemFeatureClass("arcs", ORU_FEATURE_LINE));
    TOruRef<MemFeatureClass> polys(new MemFeatureClass("polys", ORU_FEATURE_AREA));
    arcs->addStandardFields()->addField("LEN", IOruField::TYPE_DOUBLE, 8, 3);
    polys->addStandardFields()->addField("AREA", IOruField::TYPE_DOUBLE, 8, 3);
    cover->addFeatureClass(arcs.get());
    cover->addFeatureClass(polys.get());
    mem->addDataset(cover.get());
    controller->addMemWorkspace("mem", mem.get());
    load("<MEMWORKSPACE name=\"mem\" />",
         "<LAYER type=\"featureclass\" id=\"p\"><DATASET name=\"cover\" workspace=\"mem\" "
         "type=\"polygon\" /></LAYER>"
         "<LAYER type=\"featureclass\" id=\"pt\"><DATASET name=\"cover\" workspace=\"mem\" "
         "type=\"point\" /></LAYER>");
    TOruRef<CVxlLayer> layer(build(0));
    ASSERT_TRUE(lastRead);
    TOruRef<IOruFeatureClass> fc(layer->getOruFeatureClass());
    EXPECT_EQ(fc.get(), static_cast<IOruFeatureClass*>(polys.get()));
    TOruRef<IOruFeatureClassCollection> all(layer->getOruFeatureClassCollection());
    ASSERT_TRUE(all);
    // The collection holds the matching class alone, not both members of the dataset. The field
    // check below confirms it: AREA is listed and LEN is not.
    EXPECT_EQ(all->getCount(), 1);
    COruUString info;
    ASSERT_TRUE(layer->getLayerInfo(info, nullptr, 96.0, false, false, false, true, false, false));
    EXPECT_NE(utf8(info).find("<FCLASS type=\"polygon\">"), std::string::npos) << utf8(info);
    EXPECT_NE(utf8(info).find("\"AREA\""), std::string::npos) << utf8(info);
    EXPECT_EQ(utf8(info).find("\"LEN\""), std::string::npos) << utf8(info);

    TOruRef<CVxlLayer> points(build(1));
    EXPECT_FALSE(lastRead);
    EXPECT_EQ(points->getErrorCode(), 3);
}

// A feature class in California (lon/lat) on an orthographic map: seen
// from above it the layer information has its envelope; seen from the
// opposite side of the earth none of its extent can be shown there, and the
// information has no envelope (neither zeros nor the class's own degrees).
TEST_F(LayerTest, LayerInformationLeavesOutAnExtentTheMapCannotShow) {
    // The extent is centred on longitude -117, latitude 34. The second map centre is the exact
    // opposite point of the earth: -117 + 180 = 63, with the latitude negated.
    const struct {
        int lon, lat;
        bool envelope;
    } cases[] = {{-117, 34, true}, {63, -34, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lon);
        // Both rounds register a workspace called "mem" with the same controller, so the lists
        // made from the first are dropped before the second is loaded.
        workspaces.reset();
        properties.reset();
        map.reset();
        TOruRef<MemWorkspace> mem(new MemWorkspace("mem"));
        TOruRef<MemFeatureClass> towns(new MemFeatureClass("towns", ORU_FEATURE_POINT));
        towns->addStandardFields();
        towns->setExtent(-118, 33, -116, 35);
        ASSERT_TRUE(towns->setCoordSysId(4326));
        mem->addDataset(towns.get());
        controller->addMemWorkspace("mem", mem.get());
        // The projection text sits inside an XML attribute, so its quotes are written as entities.
        // load puts the element into the map's properties, which makes this the system that the
        // envelope is converted to.
        const std::string ortho =
            "<FEATURECOORDSYS string=\"PROJCS[&quot;Ortho&quot;,GEOGCS[&quot;GCS_WGS_1984&quot;,"
            "DATUM[&quot;D_WGS_1984&quot;,SPHEROID[&quot;WGS_1984&quot;,6378137.0,298.257223563]],"
            "PRIMEM[&quot;Greenwich&quot;,0.0],UNIT[&quot;Degree&quot;,0.0174532925199433]],"
            "PROJECTION[&quot;Orthographic&quot;],PARAMETER[&quot;False_Easting&quot;,0.0],"
            "PARAMETER[&quot;False_Northing&quot;,0.0],PARAMETER[&quot;Longitude_Of_Center&quot;," +
            std::to_string(c.lon) + "],PARAMETER[&quot;Latitude_Of_Center&quot;," +
            std::to_string(c.lat) + "],UNIT[&quot;Meter&quot;,1.0]]\" />";
        load("<MEMWORKSPACE name=\"mem\" />",
             "<LAYER type=\"featureclass\" id=\"t\"><DATASET name=\"towns\" workspace=\"mem\" "
             "type=\"point\" /></LAYER>",
             ortho);
        TOruRef<CVxlLayer> layer(build(0));
        ASSERT_TRUE(lastRead);
        COruUString info;
        ASSERT_TRUE(
            layer->getLayerInfo(info, nullptr, 96.0, false, false, true, false, false, false));
        const std::string text = utf8(info);
        EXPECT_NE(text.find("<FCLASS type=\"point\">"), std::string::npos) << text;
        // Both sides are bool: the element must be present for the map that can show the extent
        // and absent for the other one.
        EXPECT_EQ(text.find("<ENVELOPE") != std::string::npos, c.envelope) << text;
        // Neither zeros nor the raw -118 may appear in either case. On the map centred above the
        // class the western edge lies about 6378137 * cos(33) * sin(1), roughly 93000 metres, left
        // of the centre, so a correct envelope matches neither text.
        EXPECT_EQ(text.find("minx=\"0.0000"), std::string::npos) << text;
        EXPECT_EQ(text.find("minx=\"-118"), std::string::npos) << text;
    }
}

TEST_F(LayerTest, JoinedTablesAddTheirFields) {
    TOruRef<MemWorkspace> mem(new MemWorkspace("mem"));
    TOruRef<MemFeatureClass> parcels(new MemFeatureClass("parcels", ORU_FEATURE_AREA));
    TOruRef<MemFeatureClass> owners(new MemFeatureClass("owners", ORU_FEATURE_UNKNOWN));
    parcels->addStandardFields()->addField("PID", IOruField::TYPE_INTEGER, 4);
    owners->addField("OWNER", IOruField::TYPE_TEXT, 30)
        ->addField("PID", IOruField::TYPE_INTEGER, 4);
    mem->addDataset(parcels.get());
    mem->addDataset(owners.get());
    controller->addMemWorkspace("mem", mem.get());
    // One of the two joined tables does not exist. The layer must still read, with just the table
    // that was found.
    load("<MEMWORKSPACE name=\"mem\" />",
         "<LAYER type=\"featureclass\" id=\"p\"><DATASET name=\"parcels\" workspace=\"mem\" "
         "type=\"polygon\" /><QUERY where=\"\" jointables=\"owners missing\" "
         "joinexpression=\"parcels.PID=owners.PID\" /></LAYER>");
    TOruRef<CVxlLayer> layer(build(0));
    ASSERT_TRUE(lastRead);
    EXPECT_EQ(layer->getJoinTables()->getCount(), 1);
    COruUString info;
    ASSERT_TRUE(layer->getLayerInfo(info, nullptr, 96.0, false, false, false, true, false, false));
    std::string text = utf8(info);
    // Both tables have a PID field, and in owners it comes after OWNER. If the layer's own fields
    // were missing or written last, the first PID would be found after OWNER, so the order checked
    // below proves that the fields of parcels come first.
    size_t own = text.find("<FIELD name=\"PID\"");
    size_t joined = text.find("<FIELD name=\"OWNER\"");
    EXPECT_NE(own, std::string::npos) << text;
    EXPECT_NE(joined, std::string::npos) << text;
    EXPECT_LT(own, joined);
}

// A node read a second time holds only what the second element gives; the
// first read's dataset, query, renderer and extensions are released (the leak
// checker confirms it).
TEST_F(LayerTest, ReadingAgainStartsAfresh) {
    // The first element fills nearly everything a layer can hold, and the second gives just a name
    // and a dataset. Anything left over from the first read therefore shows up in the checks
    // below.
    load(shapeWorkspaceXml(kShape),
         lakesLayer("name=\"First\" id=\"f\" minscale=\"1:1000\" visible=\"false\"",
                    "<QUERY where=\"AREA &gt; 1\" /><SIMPLERENDERER><SIMPLEPOLYGONSYMBOL />"
                    "</SIMPLERENDERER><DENSIFY tolerance=\"2\" /><EXTENSION type=\"other\" />") +
             lakesLayer("name=\"Second\""));
    TOruRef<CVxlLayer> layer(build(0, false));
    ASSERT_TRUE(lastRead);
    EXPECT_EQ(layer->getExtensionCount(), 1);
    // Read directly on the same node, because build() would make a new one.
    ASSERT_TRUE(layer->read(layerElements()[1]));
    EXPECT_EQ(utf8(layer->getUniqueID()), "Second");
    // The id is empty again, so the unique id above comes from the new name. Had the old id "f"
    // survived, it would have taken precedence.
    EXPECT_EQ(utf8(layer->getID()), "");
    EXPECT_EQ(utf8(layer->getMinScale()), "");
    EXPECT_EQ(layer->getVisibility(), 1);
    EXPECT_EQ(layer->getQuery(), nullptr);
    EXPECT_EQ(layer->getRenderer(), nullptr);
    EXPECT_EQ(layer->getExtensionCount(), 0);
    EXPECT_EQ(layer->getDensifyTolerance(), -1.0);
    TOruRef<CVxlDataset> ds(layer->getDataset());
    EXPECT_TRUE(ds);
}

// A fromlayer names the source layer by its id (or name) as written in the
// configuration, also when that holds characters that XML escapes.
TEST_F(LayerTest, FromLayerFindsIdsWithEscapedCharacters) {
    // The escapes are written in both places, as they would be in a configuration. The rows also
    // vary the letter case, and one source has a name but no id, so matching by name is covered
    // along with matching by id.
    const struct {
        const char* sourceAttrs;
        const char* fromLayer;
    } rows[] = {
        {"id=\"R&amp;D\"", "r&amp;d"},
        {"id=\"a&lt;b&gt;\"", "A&lt;B&gt;"},
        {"name=\"Joe&apos;s &quot;lakes&quot;\"", "Joe&apos;s &quot;lakes&quot;"},
        {"id=\"plain\"", "PLAIN"},
    };
    // Each source layer is followed by the layer that names it.
    std::string layersXml;
    // Numbers the copies so that each has an id of its own and none can be mistaken for a source.
    int copies = 0;
    for (const auto& row : rows)
        layersXml += lakesLayer(row.sourceAttrs) + "<LAYER type=\"featureclass\" id=\"copy" +
                     std::to_string(copies++) + "\"><DATASET fromlayer=\"" + row.fromLayer +
                     "\" /></LAYER>";
    load(shapeWorkspaceXml(kShape), layersXml);
    // The checks inside load end load alone, so the map is tested again before its layers are
    // used.
    ASSERT_NE(map.get(), nullptr);
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sourceAttrs);
        // Two layers belong to each row, the source and then its copy, so the index moves on by
        // two per round: row 1 uses layers 2 and 3.
        TOruRef<CVxlLayer> source(build(index++));
        ASSERT_TRUE(lastRead);
        TOruRef<CVxlLayer> copy(build(index++));
        EXPECT_TRUE(lastRead);
        EXPECT_EQ(copy->getErrorCode(), 0);
        TOruRef<CVxlDataset> ds(copy->getDataset());
        ASSERT_TRUE(ds);
        TOruRef<CVxlLayer> from(ds->getFromLayerLayer());
        EXPECT_EQ(from.get(), source.get());
    }
}

// A layer system the projection engine cannot resolve is reported and not
// given to the data, which keep their own.
TEST_F(LayerTest, AnUnresolvableLayerSystemLeavesTheDataTheirOwn) {
    // The id is one that the projection engine does not know. The layer must still read, because
    // the data have a usable system from their .prj file.
    load(shapeWorkspaceXml(kShape), lakesLayer("id=\"a\"", "<COORDSYS id=\"999999\" />"));
    TOruRef<IOruFeatureClass> shared(sharedLakes());
    ASSERT_TRUE(shared);
    TOruRef<IOruCoordSys> own(shared->getCoordSys());
    TOruRef<CVxlLayer> a(build(0));
    ASSERT_TRUE(lastRead);
    EXPECT_EQ(messages->count("msgBADLYRCOORDSYS"), 1);
    TOruRef<IOruCoordSys> cs(a->getOruCoordSys());
    // The layer reports the system of the shapefile and not the id it declared, so later
    // conversions have a system that can be resolved.
    EXPECT_EQ(layerCoordSysId(cs.get()), layerCoordSysId(own.get()));
}

} // namespace
