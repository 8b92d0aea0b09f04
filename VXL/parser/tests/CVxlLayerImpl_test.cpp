/*
 * Checks how layers, their datasets and the target layers of buffers are read from XML, written
 * back and released. Tables drive most of it: a row picks the kind of layer, the request, the
 * status and the text. Further tests look at the getters, at objects left by a failed read and at
 * reference counts. The field prefix takes a longer path: a list of workspaces is given to the
 * layer, the dataset names one of them, and the resulting prefix appears in the label field and
 * the output field. Buffers read their target through a reader held in static state, which the
 * last test clears when it is done.
 */
#include <gtest/gtest.h>

#include <string>

#include "COruObjectList.h"
#include "CVxlBufferImpl.h"
#include "CVxlDatasetImpl.h"
#include "CVxlLayerImpl.h"
#include "CVxlWorkspaceImpl.h"
#include "IVxlLayerExtension.h"
#include "IVxlQuery.h"
#include "IVxlRenderer.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The request and the written form differ in quotes, line breaks and the blank before the closing
// bracket, so both are spelled out. The dataset's name doubles as the field prefix where one
// applies; no workspaces are given with this dataset, so fields stay plain.
#define DS "<DATASET name='ROADS' type='line' workspace='w'/>"
#define DS_OUT "<DATASET name=\"ROADS\" type=\"line\" workspace=\"w\" >\r\n</DATASET>\r\n"
#define LBL "<SIMPLELABELRENDERER field='NAME'><TEXTSYMBOL fontsize='8'/></SIMPLELABELRENDERER>"
// The argument must be a string literal, because it is joined with its neighbours when the text is
// compiled.
#define LBL_OUT(f)                                                                                 \
    "<SIMPLELABELRENDERER field=\"" f "\">\r\n<TEXTSYMBOL fontsize=\"8\" />\r\n"                   \
    "</SIMPLELABELRENDERER>\r\n"
#define SIMPLE "<SIMPLERENDERER><SIMPLELINESYMBOL width='2'/></SIMPLERENDERER>"
#define SIMPLE_OUT "<SIMPLERENDERER>\r\n<SIMPLELINESYMBOL width=\"2\" />\r\n</SIMPLERENDERER>\r\n"
// Acetate layers are made of such objects instead of a dataset. Units and a known shape inside are
// both needed for the object to be read.
#define POINT_OBJ                                                                                  \
    "<OBJECT units='pixel'><POINT coords='1,2'><SIMPLEMARKERSYMBOL "                               \
    "type='circle'/></POINT></OBJECT>"
#define POINT_OBJ_OUT                                                                              \
    "<OBJECT units=\"pixel\">\r\n<POINT coords=\"1,2\">\r\n<SIMPLEMARKERSYMBOL "                   \
    "type=\"circle\" />\r\n</POINT>\r\n</OBJECT>\r\n"

// queryLayer/targetLayer flags, the element, its status and its text (null:
// not compared).
struct LayerCase {
    // Set for layers in a query request. It lifts the need for a type and a dataset, so a bare id
    // is enough, but narrows the types: acetate and image are refused here while a map accepts
    // them.
    int queryLayer;
    // Set for the target of a buffer; the element is then written as TARGETLAYER. The rows that
    // set it set queryLayer as well.
    int targetLayer;
    const char* xml;
    int status;
    const char* written;
};

// In a map the type is checked first, then the name or id, then the children. Each type keeps its
// own children and drops the rest without an error: a featureclass layer drops IMAGEPROPERTIES, an
// image layer drops DENSIFY, renderers and extensions, and an acetate layer drops DATASET and
// QUERY. Where only the first of a kind counts, renderers share one slot, so the label renderer
// ahead of SIMPLERENDERER wins. Extensions and acetate objects are the exception and are all kept
// in request order. Extensions of an unknown type come back as they were, with a blank in front.
const LayerCase kLayers[] = {
    // References by id or name only: complete in a query request, not in a map.
    {0, 0, "<LAYER id='1'/>", VXL_LAYER_TYPENOTFOUND, nullptr},
    {1, 0, "<LAYER id='1'/>", VXL_SUCCESS, "<LAYER id=\"1\">\r\n</LAYER>\r\n"},
    {1, 0, "<layer name='Roads'/>", VXL_SUCCESS, "<LAYER name=\"Roads\">\r\n</LAYER>\r\n"},
    {0, 0, "<LAYER type='featureclass'/>", VXL_LAYER_NAMEIDNOTFOUND, nullptr},
    {1, 0, "<LAYER type='featureclass' name='' id=''/>", VXL_LAYER_NAMEIDNOTFOUND, nullptr},
    // Type in any letter case; unknown types.
    {0, 0, "<LAYER type='FeatureClass' id='1'>" DS "</LAYER>", VXL_SUCCESS,
     "<LAYER type=\"FeatureClass\" id=\"1\">\r\n" DS_OUT "</LAYER>\r\n"},
    {0, 0, "<LAYER type='FEATURECLASS' id='1'>" DS "</LAYER>", VXL_SUCCESS, nullptr},
    {0, 0, "<LAYER type='raster' id='1'>" DS "</LAYER>", VXL_LAYER_TYPEUNKNOWN, nullptr},
    {1, 0, "<LAYER type='acetate' id='1'>" POINT_OBJ "</LAYER>", VXL_LAYER_TYPEUNKNOWN, nullptr},
    {1, 0, "<LAYER type='image' id='1'>" DS "</LAYER>", VXL_LAYER_TYPEUNKNOWN, nullptr},
    // Dataset required in a map, not in a query request (whose QUERY is then unread).
    {0, 0, "<LAYER type='featureclass' id='1'><QUERY where='A=1'/></LAYER>",
     VXL_LAYER_DATASETSNOTFOUND, nullptr},
    {1, 0, "<LAYER type='featureclass' id='1'><QUERY><DENSIFY/></QUERY></LAYER>", VXL_SUCCESS,
     "<LAYER type=\"featureclass\" id=\"1\">\r\n</LAYER>\r\n"},
    // Attributes in a fixed order; ignore_scale_for_query is never written.
    {0, 0,
     "<LAYER ignore_scale_for_query='true' maxscale='1:5000' minscale='1:10' visible='false' "
     "id='7' name='Roads' type='featureclass'>" DS "</LAYER>",
     VXL_SUCCESS,
     "<LAYER type=\"featureclass\" name=\"Roads\" id=\"7\" visible=\"false\" "
     "minscale=\"1:10\" maxscale=\"1:5000\">\r\n" DS_OUT "</LAYER>\r\n"},
    // A visible that is not a boolean is left out.
    {0, 0, "<LAYER type='featureclass' id='7' visible='yes'>" DS "</LAYER>", VXL_SUCCESS,
     "<LAYER type=\"featureclass\" id=\"7\">\r\n" DS_OUT "</LAYER>\r\n"},
    // Name and id are kept escaped; other values are escaped when written.
    {0, 0,
     "<LAYER type='featureclass' name='A &amp; B' id='&quot;&gt;&lt;x' minscale='&lt;1'>" DS
     "</LAYER>",
     VXL_SUCCESS,
     "<LAYER type=\"featureclass\" name=\"A &amp; B\" id=\"&quot;&gt;&lt;x\" "
     "minscale=\"&lt;1\">\r\n" DS_OUT "</LAYER>\r\n"},
    // Children written in a fixed order; the first of each kind counts.
    {0, 0,
     "<LAYER type='featureclass' id='1'>" LBL "<QUERY where='A=1'/><QUERY where='B=2'/>"
     "<DENSIFY tolerance='2'/><DENSIFY tolerance='3'/><COORDSYS id='4326'/><COORDSYS id='1'/>"
     "<EXTENSION type='other'><X/></EXTENSION>" SIMPLE DS "<RASTER_RENDERER/><IMAGEPROPERTIES "
     "transparency='0.5'/><EXTENSION type='x2'/></LAYER>",
     VXL_SUCCESS,
     "<LAYER type=\"featureclass\" id=\"1\">\r\n" DS_OUT "<COORDSYS id=\"4326\" />\r\n"
     "<DENSIFY tolerance=\"2\" />\r\n<QUERY subfields=\"\" where=\"A=1\" >\r\n</QUERY>\r\n" LBL_OUT(
         "NAME") " <EXTENSION type=\"other\"><X/></EXTENSION>\r\n"
                 " <EXTENSION type=\"x2\"/>\r\n</LAYER>\r\n"},
    // Failing children pass their status up.
    {0, 0, "<LAYER type='featureclass' id='1'><DATASET name='x'/></LAYER>",
     VXL_DATASET_WORKSPACENOTFOUND, nullptr},
    {0, 0, "<LAYER type='featureclass' id='1'>" DS "<QUERY><DENSIFY/></QUERY></LAYER>",
     VXL_DENSIFY_TOLERANCENOTFOUND, nullptr},
    {0, 0, "<LAYER type='featureclass' id='1'>" DS "<SIMPLERENDERER/></LAYER>",
     VXL_SIMPLERENDERER_SYMBOLNOTFOUND, nullptr},
    {0, 0, "<LAYER type='featureclass' id='1'>" DS "<COORDSYS/></LAYER>", VXL_COORDSYS_INCORRECT,
     nullptr},
    {0, 0, "<LAYER type='featureclass' id='1'>" DS "<EXTENSION/></LAYER>",
     VXL_EXTENSION_TYPENOTFOUND, nullptr},
    {0, 0, "<LAYER type='featureclass' id='1'>" DS "<EXTENSION type='GeoCode'/></LAYER>",
     VXL_GCSTYLE_TAGNOTFOUND, nullptr},
    {0, 0, "<LAYER type='featureclass' id='1'>" DS "<EXTENSION type='extract'/></LAYER>",
     VXL_EXTRACTPARAMS_TAGNOTFOUND, nullptr},
    {0, 0, "<LAYER type='featureclass' id='1'>" DS "<EXTENSION type='StoredQuery'/></LAYER>",
     VXL_SQUERYEXT_STOREDQUERIESNOTFOUND, nullptr},
    // Acetate layers.
    {0, 0, "<LAYER type='acetate' id='a'/>", VXL_LAYER_OBJECTNOTFOUND, nullptr},
    {0, 0, "<LAYER type='Acetate' id='a'>" DS "<object/></LAYER>", VXL_ACETATE_OBJECT_UNITSNOTFOUND,
     nullptr},
    {0, 0, "<LAYER type='acetate' id='a'>" DS POINT_OBJ "<QUERY/>" POINT_OBJ "</LAYER>",
     VXL_SUCCESS,
     "<LAYER type=\"acetate\" id=\"a\">\r\n" POINT_OBJ_OUT POINT_OBJ_OUT "</LAYER>\r\n"},
    {0, 0, "<LAYER type='acetate' id='a'><OBJECT units='pixel'><BOX/></OBJECT></LAYER>",
     VXL_ACETATE_OBJECT_TAGUNKNOWN, nullptr},
    // Image layers.
    {0, 0, "<LAYER type='image' id='i'><IMAGEPROPERTIES transparency='0.5'/></LAYER>",
     VXL_LAYER_DATASETSNOTFOUND, nullptr},
    {0, 0,
     "<LAYER type='IMAGE' id='i'><DENSIFY tolerance='1'/>" SIMPLE "<EXTENSION type='x'/>"
     "<COORDSYS id='4326'/><COORDSYS id='1'/><IMAGEPROPERTIES transparency='0.5'/>" DS
     "<DATASET name='second' workspace='w2'/><QUERY where='A=1'/></LAYER>",
     VXL_SUCCESS,
     "<LAYER type=\"IMAGE\" id=\"i\">\r\n<IMAGEPROPERTIES transparency=\"0.5\" />\r\n" DS_OUT
     "<COORDSYS id=\"4326\" />\r\n<QUERY subfields=\"\" where=\"A=1\" >\r\n</QUERY>\r\n"
     "</LAYER>\r\n"},
    {0, 0, "<LAYER type='image' id='i'><DATASET/></LAYER>", VXL_DATASET_WORKSPACENOTFOUND, nullptr},
    // A buffer's target layer.
    {1, 1, "<TARGETLAYER id='3'/>", VXL_SUCCESS, "<TARGETLAYER id=\"3\">\r\n</TARGETLAYER>\r\n"},
    {1, 1, "<targetlayer id='3' type='featureclass'>" DS "</targetlayer>", VXL_SUCCESS,
     "<TARGETLAYER type=\"featureclass\" id=\"3\">\r\n" DS_OUT "</TARGETLAYER>\r\n"},
};

// Turns the written layer into UTF-8, so that it can be compared with the narrow literals of the
// tables.
std::string layerText(CVxlLayerImpl* layer) {
    COruUString out;
    layer->toString(out, nullptr);
    return vxlUtf8(out);
}

TEST(CVxlLayerImpl, Cases) {
    VxlTestContext c;
    for (const LayerCase& k : kLayers) {
        // Adds the request to the message of any failure in this pass; without it a failed row
        // could not be told from the others.
        SCOPED_TRACE(k.xml);
        VxlTestDom dom(k.xml);
        // A typing error in a row would leave no root element. Stopping here keeps read from being
        // handed a null pointer.
        ASSERT_NE(dom.root(), nullptr);
        TOruRef<CVxlLayerImpl> layer(new CVxlLayerImpl(k.queryLayer, c.ctx, k.targetLayer));
        EXPECT_EQ(layer->read(dom.root()), k.status);
        // This depends on the row's text and not on its status: the row with FEATURECLASS succeeds
        // but has null, as the row before it already covers the text.
        if (k.written) {
            EXPECT_EQ(layerText(layer.get()), k.written);
        }
    }
}

TEST(CVxlLayerImpl, GettersAndInterfaces) {
    VxlTestContext c;
    VxlTestDom dom("<LAYER type='featureclass' name='A &amp; B' id='1' "
                   "ignore_scale_for_query='TRUE'>" DS SIMPLE
                   "<SPATIALQUERY/><EXTENSION type='a'/><EXTENSION type='b'/></LAYER>");
    TOruRef<CVxlLayerImpl> layer(new CVxlLayerImpl(c.ctx));
    ASSERT_EQ(layer->read(dom.root()), VXL_SUCCESS);
    // The parser turns the request's entity into a plain ampersand, and the layer escapes it again
    // when it stores the name. Code that takes the name from this getter gets the escaped form and
    // must not escape it a second time.
    EXPECT_EQ(vxlUtf8(layer->getName()->getString()), "A &amp; B");
    EXPECT_TRUE(layer->getIgnoreScaleForQuery()->getBool());
    EXPECT_EQ(vxlUtf8(*layer->getTagName()), "LAYER");

    // QUERY and SPATIALQUERY share one getter; isSpatialQuery tells which of them was read.
    TOruRef<IVxlQuery> q(layer->getQuery());
    ASSERT_NE(q.get(), nullptr);
    EXPECT_TRUE(q->isSpatialQuery());
    q.reset();
    TOruRef<IVxlRenderer> r(layer->getRenderer());
    ASSERT_NE(r.get(), nullptr);
    EXPECT_EQ(r->getRendererType(), VXL_IID_SIMPLERENDERER);
    r.reset();
    // Single children that were not in the request come back as null, so callers must test these
    // pointers before use.
    EXPECT_EQ(layer->getCoordSys(), nullptr);
    EXPECT_EQ(layer->getDensify(), nullptr);
    EXPECT_EQ(layer->getImageProperties(), nullptr);
    TOruRef<COruObjectList> ext(layer->getExtensions());
    ASSERT_EQ(ext->getCount(), 2);
    TOruRef<IOruObject> first(ext->getAt(0));
    // The list hands out plain IOruObject pointers. The cast below is valid only because
    // queryInterface has first confirmed that the object is a layer extension and returned the
    // pointer for that interface.
    TOruRef<IOruObject> asExt(first->queryInterface(VXL_IID_LAYEREXTENSION));
    ASSERT_NE(asExt.get(), nullptr);
    EXPECT_EQ(vxlUtf8(static_cast<IVxlLayerExtension*>(asExt.get())->getType()->getString()), "a");
    asExt.reset();
    first.reset();
    ext.reset();
    // A featureclass layer has no acetate objects, yet the getter returns an empty list and not
    // null, unlike the getters for single children.
    TOruRef<COruObjectList> objects(layer->getObjects());
    EXPECT_TRUE(objects->isEmpty());
    objects.reset();

    for (long id : {24L, 9000L, 9087L}) {
        TOruRef<IOruObject> o(layer->queryInterface(id));
        // Every id must lead back to the same address, so that two pointers obtained through
        // different ids can be recognised as one object.
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(layer.get())) << id;
    }
    EXPECT_EQ(layer->queryInterface(VXL_IID_DATASET), nullptr);
    // Only the test's own reference is left. A higher count would mean that a getter or
    // queryInterface had taken one on the layer that was not given back.
    EXPECT_EQ(layer->getRefCount(), 1);
}

// A map's workspaces as the map hands them to its layers.
TOruRef<COruObjectList> workspaces(CContext* ctx, const std::string& xml) {
    // This document ends with the function while the workspaces live on in the list, so they must
    // have taken what they need from their elements during read.
    VxlTestDom dom(xml);
    TOruRef<COruObjectList> list(new COruObjectList());
    // Steps over elements only, so blanks or line breaks between the workspaces would not be taken
    // for one.
    for (xercesc::DOMElement* e = dom.root()->getFirstElementChild(); e;
         e = e->getNextElementSibling()) {
        TOruRef<CVxlWorkspaceImpl> w(new CVxlWorkspaceImpl(ctx));
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // list, so a failed read is recorded here and the loop goes on.
        EXPECT_EQ(w->read(e), VXL_SUCCESS);
        // The local reference ends with this pass; the list's own reference keeps the workspace
        // alive.
        list->add(w.get());
    }
    return list;
}

// One way to arrive, or not arrive, at a field prefix: the workspaces known to the layer, the
// dataset that refers to one of them, and the resulting field name.
struct PrefixCase {
    const char* workspaces; // null: no list given
    const char* dataset;
    const char* field; // the label field as written
};

// The prefix is the dataset's name, and it is used only when the dataset's workspace is a
// ZELWORKSPACE of exactly that name and the dataset has no partitions. In the first row the search
// passes the shape workspace w, finds z, and NAME becomes ROADS.NAME. The third row has a matching
// name but a shape workspace, so NAME stays.
const PrefixCase kPrefix[] = {
    {"<WORKSPACES><SHAPEWORKSPACE name='w' directory='/d'/><ZELWORKSPACE name='z' "
     "server='s' instance='i'/></WORKSPACES>",
     "<DATASET name='ROADS' workspace='z'/>", "ROADS.NAME"},
    // The workspace name is compared with regard to case.
    {"<WORKSPACES><ZELWORKSPACE name='z' server='s' instance='i'/></WORKSPACES>",
     "<DATASET name='ROADS' workspace='Z'/>", "NAME"},
    {"<WORKSPACES><SHAPEWORKSPACE name='z' directory='/d'/></WORKSPACES>",
     "<DATASET name='ROADS' workspace='z'/>", "NAME"},
    // A partitioned dataset gets no prefix.
    {"<WORKSPACES><zelworkspace name='z' server='s' instance='i'/></WORKSPACES>",
     "<DATASET name='ROADS' workspace='z'><PARTITION name='P1'><ENVELOPE minx='0' miny='0' "
     "maxx='1' maxy='1'/></PARTITION></DATASET>",
     "NAME"},
    // Requests give no workspaces, so no prefix.
    {nullptr, "<DATASET name='ROADS' workspace='z'/>", "NAME"},
};

TEST(CVxlLayerImpl, FieldPrefixOfEngineDatasets) {
    // Declared first and so destroyed last: it spans the short-lived document inside workspaces()
    // as well as the layer's own in each pass.
    VxlXercesScope xerces;
    VxlTestContext c;
    for (const PrefixCase& k : kPrefix) {
        SCOPED_TRACE(k.dataset);
        TOruRef<COruObjectList> list;
        if (k.workspaces)
            list = workspaces(c.ctx, k.workspaces);
        std::string xml = std::string("<LAYER type='featureclass' id='1'>") + k.dataset + LBL +
                          "<EXTENSION type='extract'><EXTRACTPARAMS><OUTPUTFILE>"
                          "<OUTPUTFIELD name='NAME' alias='N'/></OUTPUTFILE></EXTRACTPARAMS>"
                          "</EXTENSION></LAYER>";
        VxlTestDom dom(xml);
        TOruRef<CVxlLayerImpl> layer(new CVxlLayerImpl(c.ctx));
        // This has to come before read, because the label renderer gets its prefix when it is
        // constructed, which happens while the layer's children are read. For the row without
        // workspaces the pointer is null, which the layer must accept.
        layer->setWorkspaces(list.get());
        ASSERT_EQ(layer->read(dom.root()), VXL_SUCCESS);
        std::string text = layerText(layer.get());
        // The opening quote is part of the searched text. Without it a search for NAME would also
        // succeed on ROADS.NAME, and the rows that expect no prefix could not fail.
        EXPECT_NE(text.find(std::string("field=\"") + k.field + "\""), std::string::npos) << text;
        // The tag name is included because the dataset has a name attribute too. The prefix must
        // reach the extension in the same way as the renderer.
        EXPECT_NE(text.find(std::string("OUTPUTFIELD name=\"") + k.field + "\""), std::string::npos)
            << text;
        // The layer goes first, so that a count of 1 on the list proves that the layer gave back
        // any reference it took in setWorkspaces.
        layer.reset();
        if (list) {
            EXPECT_EQ(list->getRefCount(), 1);
        }
    }
}

// Without fromlayer the workspace is the one required attribute; a missing name or type is written
// empty. The blank before the closing bracket appears only when neither description nor
// showcolormaplegend is written, so the expected texts differ there. An unknown child such as X is
// skipped, but a PARTITION that lacks its name or envelope fails the whole dataset.
const VxlCase kDatasets[] = {
    {"<DATASET name='ROADS' type='line' workspace='w'/>", VXL_SUCCESS,
     "<DATASET name=\"ROADS\" type=\"line\" workspace=\"w\" >\r\n</DATASET>\r\n"},
    // fromlayer wins: the other three are not read.
    {"<dataset fromlayer='7' name='ROADS' workspace='w'/>", VXL_SUCCESS,
     "<DATASET fromlayer=\"7\" >\r\n</DATASET>\r\n"},
    {"<DATASET name='ROADS' type='line'/>", VXL_DATASET_WORKSPACENOTFOUND, nullptr},
    {"<DATASET workspace='w'/>", VXL_SUCCESS,
     "<DATASET name=\"\" type=\"\" workspace=\"w\" >\r\n</DATASET>\r\n"},
    {"<DATASET workspace='w' showcolormaplegend='TRUE' description='d &amp; e'/>", VXL_SUCCESS,
     "<DATASET name=\"\" type=\"\" workspace=\"w\" description=\"d &amp; e\" "
     "showcolormaplegend=\"TRUE\">\r\n</DATASET>\r\n"},
    {"<DATASET fromlayer='7' description='d'/>", VXL_SUCCESS,
     "<DATASET fromlayer=\"7\" description=\"d\">\r\n</DATASET>\r\n"},
    {"<DATASET workspace='w' showcolormaplegend='maybe'/>", VXL_SUCCESS,
     "<DATASET name=\"\" type=\"\" workspace=\"w\" >\r\n</DATASET>\r\n"},
    // Values are escaped when written, so no markup gets through.
    {"<DATASET name='a\"&gt;&lt;x' workspace='w'/>", VXL_SUCCESS,
     "<DATASET name=\"a&quot;&gt;&lt;x\" type=\"\" workspace=\"w\" >\r\n</DATASET>\r\n"},
    {"<DATASET workspace='w'><partition name='P'><ENVELOPE minx='0' miny='0' maxx='1' "
     "maxy='1'/></partition><X/></DATASET>",
     VXL_SUCCESS,
     "<DATASET name=\"\" type=\"\" workspace=\"w\" >\r\n<PARTITION name=\"P\">\r\n"
     "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />\r\n</PARTITION>\r\n"
     "</DATASET>\r\n"},
    {"<DATASET workspace='w'><PARTITION/></DATASET>", VXL_PARTITION_NAMENOTFOUND, nullptr},
    {"<DATASET workspace='w'><PARTITION name='P'/></DATASET>", VXL_PARTITION_ENVELOPENOTFOUND,
     nullptr},
};

TEST(CVxlDatasetImpl, Cases) {
    VxlTestContext c;
    for (const VxlCase& k : kDatasets) {
        // Fresh for each row, so text from an earlier dataset cannot make a later comparison pass.
        std::string written;
        EXPECT_EQ(vxlReadWrite<CVxlDatasetImpl>(c.ctx, k.xml, written), k.status) << k.xml;
        if (k.written) {
            EXPECT_EQ(written, k.written) << k.xml;
        }
    }
}

// The first partition is complete and is kept; the second has no name and stops the read before it
// joins the list. A caller that goes on after a failed read therefore sees a shortened list, not
// an empty one.
TEST(CVxlDatasetImpl, FailedPartitionLeavesTheEarlierOnes) {
    VxlTestContext c;
    VxlTestDom dom("<DATASET workspace='w'><PARTITION name='P'><ENVELOPE minx='0' miny='0' "
                   "maxx='1' maxy='1'/></PARTITION><PARTITION><ENVELOPE/></PARTITION></DATASET>");
    TOruRef<CVxlDatasetImpl> d(new CVxlDatasetImpl(c.ctx));
    EXPECT_EQ(d->read(dom.root()), VXL_PARTITION_NAMENOTFOUND);
    TOruRef<COruObjectList> parts(d->getPartitions());
    EXPECT_EQ(parts->getCount(), 1);
    parts.reset();
    TOruRef<IOruObject> o(d->queryInterface(VXL_IID_DATASET));
    EXPECT_EQ(o.get(), static_cast<IOruObject*>(d.get()));
}

// Follows a buffer to its target layer in three steps: a plain reference, a refused type and very
// deep nesting. An id alone is enough for the target, since it is read by the rules of a query
// request.
TEST(CVxlLayerImpl, BufferReadsItsTargetLayerAsALayer) {
    VxlTestContext c;
    {
        VxlTestDom dom("<BUFFER distance='1'><TARGETLAYER id='9'/></BUFFER>");
        TOruRef<CVxlBufferImpl> b(new CVxlBufferImpl(c.ctx));
        ASSERT_EQ(b->read(dom.root()), VXL_SUCCESS);
        TOruRef<IVxlObject> target(b->getTargetLayer());
        ASSERT_NE(target.get(), nullptr);
        // The buffer knows its target only as a general object, so the layer interface has to be
        // asked for before the cast to IVxlLayer.
        TOruRef<IOruObject> asLayer(target->queryInterface(VXL_IID_LAYER));
        ASSERT_NE(asLayer.get(), nullptr);
        EXPECT_EQ(vxlUtf8(static_cast<IVxlLayer*>(asLayer.get())->getID()->getString()), "9");
        asLayer.reset();
        target.reset();
        COruUString out;
        b->toString(out, nullptr);
        EXPECT_EQ(vxlUtf8(out),
                  "<BUFFER distance=\"1\">\r\n<TARGETLAYER id=\"9\">\r\n</TARGETLAYER>\r\n"
                  "</BUFFER>\r\n");
    }
    {
        // A target layer of another type than featureclass is refused.
        VxlTestDom dom("<BUFFER distance='1'><TARGETLAYER id='9' type='acetate'/></BUFFER>");
        TOruRef<CVxlBufferImpl> b(new CVxlBufferImpl(c.ctx));
        // The status comes from the target layer and passes through the buffer unchanged.
        EXPECT_EQ(b->read(dom.root()), VXL_LAYER_TYPEUNKNOWN);
    }
    {
        // Layers, queries, filters and buffers hold each other: deep nesting
        // ends with a status, not with the stack.
        std::string open, close;
        // Each pass adds four nested elements, so with the outer four the innermost buffer sits 4
        // * 400 + 4 = 1604 levels deep.
        for (int i = 0; i < 400; ++i) {
            // The dataset matters here: a query layer without one leaves its query unread, and the
            // descent would end at the first target layer instead of going through all levels.
            open += "<TARGETLAYER id='1' type='featureclass'><DATASET workspace='w'/>"
                    "<SPATIALQUERY><SPATIALFILTER relation='x'><BUFFER distance='1'>";
            close = "</BUFFER></SPATIALFILTER></SPATIALQUERY></TARGETLAYER>" + close;
        }
        VxlTestDom dom("<LAYER type='featureclass' id='0'><DATASET workspace='w'/><SPATIALQUERY>"
                       "<SPATIALFILTER relation='x'><BUFFER distance='1'>" +
                       open + close + "</BUFFER></SPATIALFILTER></SPATIALQUERY></LAYER>");
        // Shows that the parser itself took the document, so the failure expected below comes from
        // read.
        ASSERT_NE(dom.root(), nullptr);
        TOruRef<CVxlLayerImpl> layer(new CVxlLayerImpl(c.ctx));
        // Which status ends the descent is left open; what counts is that read returns at all and
        // does not report success.
        EXPECT_NE(layer->read(dom.root()), VXL_SUCCESS);
    }
    // The reader is static and outlives the objects of this test. Clearing it comes last, after
    // the reads that depend on it, and keeps it from carrying over into later tests in the same
    // process.
    CVxlBufferImpl::setTargetLayerReader(nullptr);
}

} // namespace

// The texts above belong to this file alone (test files are compiled in batches).
#undef DS
#undef DS_OUT
