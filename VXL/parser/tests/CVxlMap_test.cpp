/*
 * Checks how a map and its properties are read and written, and how map units reach the context. A
 * map needs properties, workspaces and, unless it has a map-document workspace, at least one
 * layer, with no id used twice. Tables built from macros give inputs with their statuses and
 * texts. Direct tests then look at what a map keeps after a failed read, at the order and getters
 * of the properties' children, and at the unit code that contexts share.
 */
#include <gtest/gtest.h>

#include <string>

#include "CMapUnits.h"
#include "COruObjectList.h"
#include "CVxlMap.h"
#include "CVxlMapUnits.h"
#include "CVxlPropertiesImpl.h"
#include "IVxlEnvelope.h"
#include "IVxlLayer.h"
#include "IVxlProperties.h"
#include "IVxlRenderer.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// Adjacent string literals join at compile time, so the input macros can be spliced into a row and
// their _OUT partners into its expected text. A change to one of a pair needs the same change in
// the other.
#define ENV "<ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>"
#define ENV_OUT "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />\r\n"
// Only name and minx vary. The minx value is the mark by which a row's expected text tells which
// of its envelopes was kept.
#define NAMED_ENV(n, x) "<ENVELOPE name='" n "' minx='" x "' miny='0' maxx='9' maxy='9'/>"
#define PROPS "<PROPERTIES>" ENV "</PROPERTIES>"
#define PROPS_OUT "<PROPERTIES>\r\n" ENV_OUT "</PROPERTIES>\r\n"
#define SHP "<WORKSPACES><SHAPEWORKSPACE name='w' directory='/d'/></WORKSPACES>"
// A workspace is written with a leading space and its attributes in name order, so directory comes
// before name although the input has them the other way round.
#define SHP_OUT                                                                                    \
    "<WORKSPACES>\r\n <SHAPEWORKSPACE directory=\"/d\" name=\"w\"/>\r\n</WORKSPACES>\r\n"
#define DS "<DATASET name='ROADS' workspace='w'/>"
// The input gives no type, yet the attribute is written, with an empty value.
#define DS_OUT "<DATASET name=\"ROADS\" type=\"\" workspace=\"w\" >\r\n</DATASET>\r\n"
// The id has to be a string literal, since it is joined to the literals around it.
#define LAYER(id) "<LAYER type='featureclass' id='" id "'>" DS "</LAYER>"
#define LAYER_OUT(id) "<LAYER type=\"featureclass\" id=\"" id "\">\r\n" DS_OUT "</LAYER>\r\n"

// An unaccepted dynamic='yes' is dropped without an error, so that row expects the same text as
// the first. For workspaces the element itself is what counts: without it the read fails, while an
// empty one passes. A child's failure comes through with the child's own status, such as
// VXL_LAYER_TYPENOTFOUND, and not as a map status. Rows with VXL_SUCCESS and a null text check
// acceptance only.
const VxlCase kMaps[] = {
    {"<MAP>" PROPS SHP LAYER("1") "</MAP>", VXL_SUCCESS,
     "<MAP>\r\n" PROPS_OUT SHP_OUT LAYER_OUT("1") "</MAP>\r\n"},
    // Lower-case names written in upper case; attributes as read; properties,
    // workspaces and layers read and written in that order.
    {"<map dynamicfeature='TRUE' dynamic='false'><layer type='featureclass' id='1'>" DS
     "</layer><workspaces><SHAPEWORKSPACE name='w' directory='/d'/></workspaces>"
     "<properties>" ENV "</properties>" LAYER("2") "</map>",
     VXL_SUCCESS,
     "<MAP dynamic=\"false\" dynamicfeature=\"TRUE\">\r\n" PROPS_OUT SHP_OUT LAYER_OUT("1")
         LAYER_OUT("2") "</MAP>\r\n"},
    {"<MAP dynamic='yes'>" PROPS SHP LAYER("1") "</MAP>", VXL_SUCCESS,
     "<MAP>\r\n" PROPS_OUT SHP_OUT LAYER_OUT("1") "</MAP>\r\n"},
    {"<MAP>" SHP LAYER("1") "</MAP>", VXL_MAP_PROPERTIESNOTFOUND, nullptr},
    {"<MAP>" PROPS LAYER("1") "</MAP>", VXL_MAP_WORKSPACESNOTFOUND, nullptr},
    {"<MAP><PROPERTIES/>" SHP LAYER("1") "</MAP>", VXL_PROPERITES_ENVELOPENOTFOUND, nullptr},
    {"<MAP>" PROPS SHP "</MAP>", VXL_MAP_LAYERNOTFOUND, nullptr},
    // A map-document workspace needs no layers; an empty WORKSPACES is accepted.
    {"<MAP>" PROPS "<WORKSPACES><velmapworkspace file='a.vmd'/></WORKSPACES></MAP>", VXL_SUCCESS,
     "<MAP>\r\n" PROPS_OUT "<WORKSPACES>\r\n <velmapworkspace file=\"a.vmd\"/>\r\n"
     "</WORKSPACES>\r\n</MAP>\r\n"},
    {"<MAP>" PROPS "<WORKSPACES/>" LAYER("1") "</MAP>", VXL_SUCCESS, nullptr},
    // Layer ids are unique; ids differing in case are different.
    {"<MAP>" PROPS SHP LAYER("1") LAYER("1") "</MAP>", VXL_MAP_LAYERNONUNIQUEID, nullptr},
    {"<MAP>" PROPS SHP LAYER("a") LAYER("A") "</MAP>", VXL_SUCCESS, nullptr},
    // Layers named but without ids are not duplicates of each other.
    {"<MAP>" PROPS SHP "<LAYER type='featureclass' name='x'>" DS
     "</LAYER><LAYER type='featureclass' name='y'>" DS "</LAYER></MAP>",
     VXL_SUCCESS, nullptr},
    // Failing children.
    {"<MAP>" PROPS "<WORKSPACES><SHAPEWORKSPACE directory='/d'/></WORKSPACES>" LAYER("1") "</MAP>",
     VXL_WORKSPACE_NAMENOTFOUND, nullptr},
    {"<MAP>" PROPS SHP "<LAYER id='1'/></MAP>", VXL_LAYER_TYPENOTFOUND, nullptr},
    {"<MAP>" PROPS SHP LAYER("1") "<LAYER type='featureclass' id='2'/></MAP>",
     VXL_LAYER_DATASETSNOTFOUND, nullptr},
};

TEST(CVxlMap, Cases) {
    VxlTestContext c;
    for (const VxlCase& k : kMaps) {
        std::string written;
        // Id 1 recurs in many rows over one shared context, so ids must be tracked per map;
        // tracked per context, an earlier row would make a later one fail as a duplicate.
        EXPECT_EQ(vxlReadWrite<CVxlMap>(c.ctx, k.xml, written), k.status) << k.xml;
        if (k.written) {
            EXPECT_EQ(written, k.written) << k.xml;
        }
    }
}

TEST(CVxlMap, ListsAndFailureState) {
    VxlXercesScope xerces;
    VxlTestContext c;
    TOruRef<CVxlMap> map(new CVxlMap(c.ctx));
    {
        // The layers have ids 1, 2, 1 and 3. The third repeats an id and stops the read, so two
        // layers are kept and id 3 is not reached. The document lives only in this block; the
        // checks after it work on the map alone.
        VxlTestDom dom(
            "<MAP>" PROPS "<WORKSPACES><SHAPEWORKSPACE name='w' directory='/d'/>"
            "<ZELWORKSPACE name='z' server='s' instance='i'/></WORKSPACES>" LAYER(
                "1") "<LAYER type='featureclass' id='2'><DATASET name='T' workspace='z'/>"
                     "<SIMPLELABELRENDERER field='NAME'><TEXTSYMBOL/></SIMPLELABELRENDERER>"
                     "</LAYER>" LAYER("1") LAYER("3") "</MAP>");
        EXPECT_EQ(map->read(dom.root()), VXL_MAP_LAYERNONUNIQUEID);
    }
    TOruRef<IVxlProperties> props(map->getProperties());
    ASSERT_NE(props.get(), nullptr);
    props.reset();
    TOruRef<COruObjectList> workspaces(map->getWorkspaces());
    EXPECT_EQ(workspaces->getCount(), 2);
    TOruRef<COruObjectList> layers(map->getLayers());
    // ASSERT, because the access to index 1 below needs two layers.
    ASSERT_EQ(layers->getCount(), 2);
    // The map's layers share its workspace list, so an engine dataset's
    // fields get the dataset's name.
    TOruRef<IOruObject> second(layers->getAt(1));
    // This cast is not checked at run time; it depends on getLayers handing out a list that holds
    // layers only.
    TOruRef<IVxlRenderer> r(static_cast<IVxlLayer*>(second.get())->getRenderer());
    ASSERT_NE(r.get(), nullptr);
    COruUString text;
    r->toString(text, nullptr);
    // Layer 2 gave the field as NAME and its dataset T lies in workspace z, so the text must show
    // T.NAME, even though the read as a whole failed.
    EXPECT_NE(vxlUtf8(text).find("field=\"T.NAME\""), std::string::npos) << vxlUtf8(text);
    r.reset();
    second.reset();
    layers.reset();
    workspaces.reset();
    for (long id : {24L, 9000L, 9085L}) {
        TOruRef<IOruObject> o(map->queryInterface(id));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(map.get()));
    }
    // The references from queryInterface were released at the end of each loop pass, so only the
    // one held by map is left. A higher count would mean that a reference had leaked.
    EXPECT_EQ(map->getRefCount(), 1);
}

// Request form, layout form, output permission; the element; its status and text.
struct PropsCase {
    // Non-zero for the request form, in which the envelope is optional and MAPUNITS is ignored;
    // zero for a configuration.
    int request;
    // Non-zero makes OUTPUT check its name and url; with zero, a name without a url is accepted.
    int permission;
    const char* xml;
    int status;
    // Null where only the status is compared, which includes some rows that succeed.
    const char* written;
};

// Envelope names match in any letter case and are written back as received. A skipped envelope is
// not validated either: the one with minx='bad' lacks its other bounds and still does not fail the
// read. In the last row both name and url are present, so its status comes from the path in the
// name and not from a missing attribute.
const PropsCase kProps[] = {
    // A configuration needs an envelope; a request does not.
    {0, 0, "<PROPERTIES/>", VXL_PROPERITES_ENVELOPENOTFOUND, nullptr},
    {1, 0, "<PROPERTIES/>", VXL_SUCCESS, "<PROPERTIES>\r\n</PROPERTIES>\r\n"},
    // An unnamed envelope and an extent limit: the limit becomes the envelope.
    {0, 0, "<PROPERTIES>" NAMED_ENV("", "1") NAMED_ENV("extent_limit", "2") "</PROPERTIES>",
     VXL_SUCCESS,
     "<PROPERTIES>\r\n<ENVELOPE minx=\"2\" miny=\"0\" maxx=\"9\" maxy=\"9\" name=\"extent_limit\" "
     "/>\r\n</PROPERTIES>\r\n"},
    {0, 0, "<PROPERTIES>" NAMED_ENV("Extent_Limit", "2") "</PROPERTIES>", VXL_SUCCESS, nullptr},
    // Initial extent and limit both stay; an unnamed envelope after the initial one is skipped.
    {0, 0,
     "<PROPERTIES>" NAMED_ENV("Extent_Limit", "2")
         NAMED_ENV("INITIAL_EXTENT", "1") "<ENVELOPE minx='bad'/></PROPERTIES>",
     VXL_SUCCESS,
     "<PROPERTIES>\r\n<ENVELOPE minx=\"1\" miny=\"0\" maxx=\"9\" maxy=\"9\" "
     "name=\"INITIAL_EXTENT\" />\r\n<ENVELOPE minx=\"2\" miny=\"0\" maxx=\"9\" maxy=\"9\" "
     "name=\"Extent_Limit\" />\r\n</PROPERTIES>\r\n"},
    // A request keeps its extent limit as read.
    {1, 0, "<PROPERTIES>" NAMED_ENV("Extent_Limit", "2") "</PROPERTIES>", VXL_SUCCESS,
     "<PROPERTIES>\r\n<ENVELOPE minx=\"2\" miny=\"0\" maxx=\"9\" maxy=\"9\" "
     "name=\"Extent_Limit\" />\r\n</PROPERTIES>\r\n"},
    // The last of a kind wins; children written in a fixed order.
    {1, 0,
     "<PROPERTIES><DRAW map='true'/><LAYERLIST/><OUTPUT type='png'/><IMAGESIZE width='10' "
     "height='20'/><FILTERCOORDSYS id='2'/><FEATURECOORDSYS id='1'/>" ENV
     "<FEATURECOORDSYS id='3'/><X/></PROPERTIES>",
     VXL_SUCCESS, nullptr},
    // A request ignores MAPUNITS, even a broken one.
    {1, 0, "<PROPERTIES><MAPUNITS/></PROPERTIES>", VXL_SUCCESS,
     "<PROPERTIES>\r\n</PROPERTIES>\r\n"},
    {0, 0, "<PROPERTIES>" ENV "<mapunits units='meters'/></PROPERTIES>", VXL_SUCCESS,
     "<PROPERTIES>\r\n" ENV_OUT "<MAPUNITS units=\"meters\" />\r\n</PROPERTIES>\r\n"},
    // Failing children.
    {0, 0, "<PROPERTIES>" ENV "<MAPUNITS/></PROPERTIES>", VXL_MAPUNITS_UNITSNOTFOUND, nullptr},
    {1, 0, "<PROPERTIES><ENVELOPE/></PROPERTIES>", VXL_ENVELOPE_MINXNOTFOUND, nullptr},
    {1, 0, "<PROPERTIES><DRAW/></PROPERTIES>", VXL_DRAW_MAPNOTFOUND, nullptr},
    {1, 0, "<PROPERTIES><LAYERLIST><LAYERDEF/></LAYERLIST></PROPERTIES>",
     VXL_LAYERDEF_NAMEIDNOTFOUND, nullptr},
    {1, 0, "<PROPERTIES><BACKGROUND/></PROPERTIES>", VXL_BACKGROUND_COLORNOTFOUND, nullptr},
    {1, 0, "<PROPERTIES><FEATURECOORDSYS/></PROPERTIES>", VXL_COORDSYS_INCORRECT, nullptr},
    // The output permission reaches OUTPUT: with it, name and url belong together
    // and a file name cannot step out of the output directory.
    {1, 0, "<PROPERTIES><OUTPUT type='png' name='a.png'/></PROPERTIES>", VXL_SUCCESS, nullptr},
    {1, 1, "<PROPERTIES><OUTPUT type='png' name='a.png'/></PROPERTIES>",
     VXL_OUTPUT_ATTR_REQUIRED_URL, nullptr},
    {1, 1, "<PROPERTIES><OUTPUT name='../a.png' url='http://h/a.png'/></PROPERTIES>",
     VXL_OUTPUT_ATTR_REQUIRED_NAME, nullptr},
};

TEST(CVxlPropertiesImpl, Cases) {
    VxlXercesScope xerces;
    VxlTestContext c;
    for (const PropsCase& k : kProps) {
        // Adds the row's XML to any failure message raised in this pass, so the checks below need
        // not stream it.
        SCOPED_TRACE(k.xml);
        VxlTestDom dom(k.xml);
        // The two flags go into the constructor, so each row builds its own element here instead
        // of going through vxlReadWrite.
        TOruRef<CVxlPropertiesImpl> p(new CVxlPropertiesImpl(k.request, c.ctx, k.permission));
        EXPECT_EQ(p->read(dom.root()), k.status);
        if (k.written) {
            COruUString out;
            p->toString(out, nullptr);
            EXPECT_EQ(vxlUtf8(out), k.written);
        }
    }
}

// The children stand in nearly the reverse of the order expected in the text, so a writer that
// followed the document would fail.
TEST(CVxlPropertiesImpl, ChildOrderAndGetters) {
    VxlTestContext c;
    VxlTestDom dom("<PROPERTIES><IMAGEGENERALIZATION mode='x'/><DRAW map='true'/><LAYERLIST/>"
                   "<BACKGROUND color='1,2,3'/><FILTERCOORDSYS id='2'/><FEATURECOORDSYS id='1'/>"
                   "<MAPUNITS units='feet'/>" NAMED_ENV("Extent_Limit", "2")
                       NAMED_ENV("Initial_Extent", "0") "<FEATURECOORDSYS id='3'/></PROPERTIES>");
    // No flags are passed, and MAPUNITS is expected in the text, so the default is the
    // configuration form; a request would have ignored that child.
    TOruRef<CVxlPropertiesImpl> p(new CVxlPropertiesImpl(c.ctx));
    ASSERT_EQ(p->read(dom.root()), VXL_SUCCESS);
    COruUString out;
    p->toString(out, nullptr);
    std::string text = vxlUtf8(out);
    const char* order[] = {"<ENVELOPE minx=\"0\"",
                           "<ENVELOPE minx=\"2\"",
                           "<FEATURECOORDSYS id=\"3\"",
                           "<FILTERCOORDSYS",
                           "<BACKGROUND",
                           "<MAPUNITS",
                           "<LAYERLIST",
                           "<DRAW",
                           "<IMAGEGENERALIZATION"};
    // Each search starts where the previous piece was found, so a piece that stands earlier in the
    // text is missed and the ASSERT reports it. That tests the order with plain find calls. The
    // two envelopes are told apart by minx: 0 for the initial extent, 2 for the limit.
    size_t at = 0;
    for (const char* piece : order) {
        size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " in " << text;
        at = found;
    }
    // The coordinate system with id 3 came later and replaced the one with id 1, which must leave
    // no trace.
    EXPECT_EQ(text.find("id=\"1\""), std::string::npos);
    TOruRef<IVxlEnvelope> e(p->getEnvelope());
    ASSERT_NE(e.get(), nullptr);
    e.reset(p->getExtentLimit());
    ASSERT_NE(e.get(), nullptr);
    e.reset();
    // A child that was not in the element gives null, so callers have to check before use.
    EXPECT_EQ(p->getFilterDensify(), nullptr);
    EXPECT_EQ(p->getLegend(), nullptr);
    EXPECT_EQ(p->getOutput(), nullptr);
    for (long id : {24L, 9000L, 9077L}) {
        TOruRef<IOruObject> o(p->queryInterface(id));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(p.get()));
    }
}

// Reading the element also changes the context: the unit code goes into the CMapUnits object that
// copied contexts share. The word matches in any letter case, so METERS gives 11 and
// decimal_degrees gives 1. An unknown word such as furlongs is no error; it gives code 0.
TEST(CVxlMapUnits, SetsTheSharedUnits) {
    struct Row {
        const char* xml;
        int status;
        // An unknown word and a missing attribute both give 0, so only the status tells them
        // apart.
        int code;
        const char* written;
    } rows[] = {
        {"<MAPUNITS units='METERS'/>", VXL_SUCCESS, 11, "<MAPUNITS units=\"METERS\" />\r\n"},
        {"<mapunits units='decimal_degrees'/>", VXL_SUCCESS, 1, nullptr},
        {"<MAPUNITS units='furlongs'/>", VXL_SUCCESS, 0, nullptr},
        {"<MAPUNITS units='a&quot;&lt;'/>", VXL_SUCCESS, 0,
         "<MAPUNITS units=\"a&quot;&lt;\" />\r\n"},
        {"<MAPUNITS/>", VXL_MAPUNITS_UNITSNOTFOUND, 0, "<MAPUNITS units=\"\" />\r\n"},
    };
    for (const Row& k : rows) {
        SCOPED_TRACE(k.xml);
        // A fresh context for each row: the code lives in the context, so the 11 of the first row
        // could otherwise show up in a later row that expects 0.
        VxlTestContext c;
        // Copied before the read, so a code seen through it can only have come by way of an object
        // that both contexts share. A copy made afterwards might simply have taken over the value.
        CContext sibling(c.ctx);
        std::string written;
        TOruRef<CVxlMapUnits> units;
        // The row without units expects a failure status and a text with an empty attribute, so
        // the element is written, and handed out through the last argument, even when its read
        // fails.
        EXPECT_EQ(vxlReadWrite<CVxlMapUnits>(c.ctx, k.xml, written, &units), k.status);
        if (k.written) {
            EXPECT_EQ(written, k.written);
        }
        // Seen through every context copied from the same one.
        TOruRef<CMapUnits> shared(sibling.getMapUnits());
        ASSERT_NE(shared.get(), nullptr);
        EXPECT_EQ(shared->getMapUnits(), k.code);
        shared.reset();
        TOruRef<IOruObject> o(units->queryInterface(VXL_IID_MAPUNITS));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(units.get()));
    }
}

} // namespace

// The texts above belong to this file alone (test files are compiled in batches).
#undef ENV
#undef ENV_OUT
#undef DS
#undef DS_OUT
