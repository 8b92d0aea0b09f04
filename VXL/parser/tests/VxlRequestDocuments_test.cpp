/*
 * Reads request documents through their creator functions and compares the status and the text
 * written back, for images, features, geocoding, extracts and layouts. Most tests walk a table
 * whose rows give the XML, the expected status and the expected text; the text is compared after
 * failed reads too, which pins down what a half-read document keeps. The constants at the top come
 * in pairs, the form read and the form written, and the rows are put together from them. Further
 * tests use the document itself for its getters, its interface ids and the separators it ends up
 * with. The fixture's context is shared by all documents of a test, so a request must leave it as
 * it was.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IVxlFeatureSize.h"
#include "IVxlGetFeatures.h"
#include "IVxlGetImage.h"
#include "IVxlLayer.h"
#include "IVxlProperties.h"
#include "IVxlQuery.h"
#include "VxlDocumentTest.h"
#include "VxlElementTest.h"
#include "VxlIds.h"
#include "VxlRequestCreators.h"
#include "VxlStatus.h"

namespace {

using Creator = VxlDocumentCreator;

// For a failing row, written holds what remains of the document, not an empty string.
struct Row {
    std::string xml;
    int status;
    std::string written;
};

const std::string kEnv = "<ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>";
// Written text differs from the text read in form only: single quotes become double quotes, a
// blank precedes the closing slash and each line ends with CR LF.
const std::string kEnvOut = "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />\r\n";
const std::string kVxlRequestDocumentsProps = "<PROPERTIES>" + kEnv + "</PROPERTIES>";
const std::string kPropsOut = "<PROPERTIES>\r\n" + kEnvOut + "</PROPERTIES>\r\n";
const std::string kShp = "<WORKSPACES><SHAPEWORKSPACE name='w' directory='/d'/></WORKSPACES>";
// The writer has its own attribute order, directory before name, and indents the workspace by one
// blank. Both are part of the comparison.
const std::string kShpOut =
    "<WORKSPACES>\r\n <SHAPEWORKSPACE directory=\"/d\" name=\"w\"/>\r\n</WORKSPACES>\r\n";
const std::string kDs = "<DATASET name='ROADS' workspace='w'/>";
// The dataset was read without a type, yet the attribute comes back empty instead of being left
// out.
const std::string kDsOut = "<DATASET name=\"ROADS\" type=\"\" workspace=\"w\" >\r\n</DATASET>\r\n";
// The id goes into the XML as it is, so it must not contain quotes or markup characters. layerOut
// with the same id gives the matching expected text.
std::string layer(const char* id) {
    return std::string("<LAYER type='featureclass' id='") + id + "'>" + kDs + "</LAYER>";
}
std::string layerOut(const char* id) {
    return std::string("<LAYER type=\"featureclass\" id=\"") + id + "\">\r\n" + kDsOut +
           "</LAYER>\r\n";
}

// The derived class adds nothing; it gives these tests a suite name of their own while they use
// the base fixture's context.
class VxlRequestDocumentsTest : public VxlDocumentTest {};

TEST_F(VxlRequestDocumentsTest, GetImageRoundTrips) {
    // PROPERTIES, WORKSPACES and the LAYER elements are written in that order. The failing rows
    // show that what was read before the failure is kept, while the failing workspace or layer
    // itself does not appear.
    const std::vector<Row> rows = {
        {"<GET_IMAGE show='layers strict' autoresize='TRUE' dataframe='d' useservicedatum='false' "
         "returnscale='true'>" +
             kVxlRequestDocumentsProps + kShp + layer("1") + layer("2") + "</GET_IMAGE>",
         VXL_SUCCESS,
         "<GET_IMAGE show=\"layers strict\" autoresize=\"TRUE\" dataframe=\"d\" "
         "useservicedatum=\"false\" returnscale=\"true\">\r\n" +
             kPropsOut + kShpOut + layerOut("1") + layerOut("2") + "</GET_IMAGE>\r\n"},
        // Any letter case; a value that does not parse is left out.
        {"<get_image autoresize='yes'><Properties>" + kEnv + "</Properties></get_image>",
         VXL_SUCCESS, "<GET_IMAGE>\r\n" + kPropsOut + "</GET_IMAGE>\r\n"},
        // An empty WORKSPACES is not written back.
        {"<GET_IMAGE>" + kVxlRequestDocumentsProps + "<WORKSPACES/></GET_IMAGE>", VXL_SUCCESS,
         "<GET_IMAGE>\r\n" + kPropsOut + "</GET_IMAGE>\r\n"},
        // PROPERTIES is required, even with layers.
        {"<GET_IMAGE>" + kShp + layer("1") + "</GET_IMAGE>", VXL_GETIMAGE_PROPERTIESNOTFOUND,
         "<GET_IMAGE>\r\n</GET_IMAGE>\r\n"},
        // The second workspace fails; the first stays.
        {"<GET_IMAGE>" + kVxlRequestDocumentsProps +
             "<WORKSPACES><SHAPEWORKSPACE name='w' directory='/d'/><SHAPEWORKSPACE/></WORKSPACES>"
             "</GET_IMAGE>",
         VXL_WORKSPACE_NAMENOTFOUND, "<GET_IMAGE>\r\n" + kPropsOut + kShpOut + "</GET_IMAGE>\r\n"},
        // A failing layer ends the read; the layer before it stays.
        {"<GET_IMAGE>" + kVxlRequestDocumentsProps + kShp + layer("1") +
             "<LAYER id='2'/></GET_IMAGE>",
         VXL_LAYER_TYPENOTFOUND,
         "<GET_IMAGE>\r\n" + kPropsOut + kShpOut + layerOut("1") + "</GET_IMAGE>\r\n"},
        // Markup in a value does not come back as markup.
        {"<GET_IMAGE dataframe='a&quot;/&gt;&lt;X'>" + kVxlRequestDocumentsProps + "</GET_IMAGE>",
         VXL_SUCCESS,
         "<GET_IMAGE dataframe=\"a&quot;/&gt;&lt;X\">\r\n" + kPropsOut + "</GET_IMAGE>\r\n"},
    };
    for (const Row& row : rows) {
        std::string written;
        // Each row makes a new document in the same context, so a row that altered the context
        // could upset the rows after it.
        EXPECT_EQ(row.status, vxlCreateDocument(createVxlGetImage, context.ctx, row.xml, written))
            << row.xml;
        EXPECT_EQ(row.written, written) << row.xml;
    }
}

TEST_F(VxlRequestDocumentsTest, GetImageFailingPropertiesStayAttached) {
    std::string written;
    TOruRef<IVxlDocument> document;
    int status = vxlCreateDocument(
        createVxlGetImage, context.ctx,
        "<GET_IMAGE><PROPERTIES><ENVELOPE minx='0'/></PROPERTIES></GET_IMAGE>", written, &document);
    // The envelope has minx alone, so the read stops at the next value it requires, miny, and that
    // status comes through PROPERTIES up to the document.
    EXPECT_EQ(VXL_ENVELOPE_MINYNOTFOUND, status);
    // The downcast relies on the creator used above: the document is an IVxlGetImage because
    // createVxlGetImage made it.
    IVxlGetImage* image = static_cast<IVxlGetImage*>(document.get());
    TOruRef<IVxlProperties> properties(image->getProperties());
    // The properties object has to be there although its own read failed. A caller can therefore
    // not take its presence as a sign of success.
    ASSERT_NE(properties.get(), nullptr);
}

TEST_F(VxlRequestDocumentsTest, GetImageInterfacesAndTagName) {
    std::string written;
    TOruRef<IVxlDocument> document;
    ASSERT_EQ(VXL_SUCCESS,
              vxlCreateDocument(createVxlGetImage, context.ctx,
                                "<get_Image>" + kVxlRequestDocumentsProps + "</get_Image>", written,
                                &document));
    EXPECT_EQ(VXL_IID_GETIMAGE, document->getType());
    // The tag name keeps the spelling of the request, get_Image, whereas the written text uses
    // GET_IMAGE whatever the case of the input.
    EXPECT_EQ("get_Image", vxlUtf8(*document->getTagName()));
    // The ids are written as numbers, so a change to the values that a GET_IMAGE document answers
    // makes this test fail.
    for (long id : {24L, 9000L, 9002L, 9010L}) {
        TOruRef<IOruObject> o(document->queryInterface(id));
        ASSERT_NE(o.get(), nullptr) << id;
    }
    EXPECT_EQ(document->queryInterface(9003), nullptr);
    IVxlGetImage* image = static_cast<IVxlGetImage*>(document.get());
    TOruRef<COruObjectList> layers(image->getLayers());
    // Without a LAYER in the request the getter still hands out a list, an empty one, and not
    // null.
    EXPECT_TRUE(layers->isEmpty());
}

TEST_F(VxlRequestDocumentsTest, GetImageEnvironmentSeparators) {
    // The type is checked beside the character because getUChar gives a comma for both INT and
    // UCHAR attributes; the character alone could not tell an inherited separator from one set by
    // ENVIRONMENT.
    struct Case {
        std::string environment;
        int csType;
        UChar cs;
        int tsType;
        UChar ts;
    };
    // The last case is the baseline: with no ENVIRONMENT both separators stay INT. Compared with
    // it, the first case changes ts alone, from a comma to '|', and the second changes both types
    // but neither character.
    const std::vector<Case> cases = {
        // Only the tuple separator declared: the coordinate one keeps the
        // context's value as an INT.
        {"<ENVIRONMENT><SEPARATORS ts='|'/></ENVIRONMENT>", CVxlAttr::INT, u',', CVxlAttr::UCHAR,
         u'|'},
        // No SEPARATORS: both become UCHAR values of the characters already in force.
        {"<ENVIRONMENT/>", CVxlAttr::UCHAR, u',', CVxlAttr::UCHAR, u','},
        {"", CVxlAttr::INT, u',', CVxlAttr::INT, u','},
    };
    for (const Case& c : cases) {
        std::string written;
        TOruRef<IVxlDocument> document;
        ASSERT_EQ(VXL_SUCCESS, vxlCreateDocument(createVxlGetImage, context.ctx,
                                                 "<GET_IMAGE>" + kVxlRequestDocumentsProps +
                                                     c.environment + "</GET_IMAGE>",
                                                 written, &document));
        EXPECT_EQ(c.csType, document->getCSeparator()->getType()) << c.environment;
        EXPECT_EQ(c.cs, document->getCSeparator()->getUChar()) << c.environment;
        EXPECT_EQ(c.tsType, document->getTSeparator()->getType()) << c.environment;
        EXPECT_EQ(c.ts, document->getTSeparator()->getUChar()) << c.environment;
    }
    // The parser's context is never changed by a request.
    EXPECT_EQ(u',', context.ctx->getCSeparator());
}

const std::string kQuery = "<QUERY where='a=1'/>";
const std::string kQueryOut = "<QUERY subfields=\"\" where=\"a=1\" >\r\n</QUERY>\r\n";
// An id is enough for the LAYER of a feature or geocode request, while the same form fails in
// GET_IMAGE and GET_EXTRACT for want of a type.
const std::string kLayerQ = "<LAYER id='3'/>";
const std::string kLayerQOut = "<LAYER id=\"3\">\r\n</LAYER>\r\n";

TEST_F(VxlRequestDocumentsTest, GetFeaturesRoundTrips) {
    // FEATURESIZE is written first, then LAYER, then the query, wherever they stood in the
    // request. When LAYER and query are both missing, the LAYER is the one reported. In the row
    // with repeated children, the later LAYER and FEATURESIZE have no attributes, and the
    // SPATIALQUERY wins over the QUERY because it comes first.
    const std::vector<Row> rows = {
        {"<GET_FEATURES featurelimit='25.9' beginrecord='2' outputmode='newxml' geometry='false' "
         "attributes='true' envelope='true' globalenvelope='false' compact='true' checkesc='true' "
         "skipfeatures='false' dataframe='d' useservicedatum='true'>" +
             kQuery + kLayerQ + "<FEATURESIZE width='3' height='2'/></GET_FEATURES>",
         VXL_SUCCESS,
         "<GET_FEATURES featurelimit=\"25.9\" beginrecord=\"2\" outputmode=\"newxml\" "
         "geometry=\"false\" attributes=\"true\" envelope=\"true\" globalenvelope=\"false\" "
         "compact=\"true\" checkesc=\"true\" skipfeatures=\"false\" dataframe=\"d\" "
         "useservicedatum=\"true\">\r\n<FEATURESIZE width=\"3\" height=\"2\"/>\r\n" +
             kLayerQOut + kQueryOut + "</GET_FEATURES>\r\n"},
        // Unparsable values are left out; WORKSPACES is never written back.
        {"<get_features featurelimit='many' geometry='yes'>" + kShp + kLayerQ + kQuery +
             "</get_features>",
         VXL_SUCCESS, "<GET_FEATURES>\r\n" + kLayerQOut + kQueryOut + "</GET_FEATURES>\r\n"},
        // Only the first LAYER, the first query and the first FEATURESIZE count:
        // the ones after them are not even read.
        {"<GET_FEATURES>" + kLayerQ + "<LAYER/><SPATIALQUERY where='b=2'/>" + kQuery +
             "<FEATURESIZE width='1' height='1'/><FEATURESIZE/></GET_FEATURES>",
         VXL_SUCCESS,
         "<GET_FEATURES>\r\n<FEATURESIZE width=\"1\" height=\"1\"/>\r\n" + kLayerQOut +
             "<SPATIALQUERY subfields=\"\" where=\"b=2\" "
             ">\r\n</SPATIALQUERY>\r\n</GET_FEATURES>\r\n"},
        {"<GET_FEATURES>" + kQuery + "</GET_FEATURES>", VXL_GETFEATURES_LAYERNOTFOUND,
         "<GET_FEATURES>\r\n" + kQueryOut + "</GET_FEATURES>\r\n"},
        {"<GET_FEATURES>" + kLayerQ + "</GET_FEATURES>", VXL_GETFEATURES_QUERYNOTFOUND,
         "<GET_FEATURES>\r\n" + kLayerQOut + "</GET_FEATURES>\r\n"},
        {"<GET_FEATURES/>", VXL_GETFEATURES_LAYERNOTFOUND, "<GET_FEATURES>\r\n</GET_FEATURES>\r\n"},
        // A failing WORKSPACES or ENVIRONMENT ends the read before any child.
        {"<GET_FEATURES><WORKSPACES><SHAPEWORKSPACE/></WORKSPACES>" + kLayerQ + kQuery +
             "</GET_FEATURES>",
         VXL_WORKSPACE_NAMENOTFOUND, "<GET_FEATURES>\r\n</GET_FEATURES>\r\n"},
        {"<GET_FEATURES>" + kLayerQ + kQuery +
             "<ENVIRONMENT><SCREEN/></ENVIRONMENT></GET_FEATURES>",
         VXL_SCREEN_DPINOTFOUND, "<GET_FEATURES>\r\n</GET_FEATURES>\r\n"},
    };
    for (const Row& row : rows) {
        std::string written;
        EXPECT_EQ(row.status,
                  vxlCreateDocument(createVxlGetFeatures, context.ctx, row.xml, written))
            << row.xml;
        EXPECT_EQ(row.written, written) << row.xml;
    }
}

TEST_F(VxlRequestDocumentsTest, GetFeaturesGetters) {
    std::string written;
    TOruRef<IVxlDocument> document;
    ASSERT_EQ(VXL_SUCCESS, vxlCreateDocument(createVxlGetFeatures, context.ctx,
                                             "<GET_FEATURES featurelimit='25.9'>" + kShp + kLayerQ +
                                                 kQuery + "</GET_FEATURES>",
                                             written, &document));
    EXPECT_EQ(VXL_IID_GETFEATURES, document->getType());
    IVxlGetFeatures* features = static_cast<IVxlGetFeatures*>(document.get());
    // The limit keeps the value it was given: getInt cuts 25.9 to 25, while the first row of the
    // round trips writes 25.9 back.
    EXPECT_EQ(25, features->getFeatureLimit()->getInt());
    // An attribute missing from the request is still handed out as an object, so isSet has to be
    // asked before its value is used.
    EXPECT_FALSE(features->getOutputMode()->isSet());
    TOruRef<IVxlLayer> layer(features->getLayer());
    TOruRef<IVxlQuery> query(features->getQuery());
    ASSERT_NE(layer.get(), nullptr);
    ASSERT_NE(query.get(), nullptr);
    // In contrast to attributes, an absent child element is a null pointer.
    EXPECT_EQ(features->getFeatureSize(), nullptr);
    TOruRef<COruObjectList> workspaces(features->getWorkspaces());
    // The workspace was read and can be fetched here, although the text of a GET_FEATURES leaves
    // it out.
    EXPECT_EQ(1, workspaces->getCount());
    workspaces.reset();
    layer.reset();
    query.reset();
    // GET_IMAGE answers 9010 and GET_FEATURES must not, so code that asks for this id can tell the
    // two requests apart.
    IOruObject* o = document->queryInterface(9010);
    EXPECT_EQ(o, nullptr);
}

// The separators declared in ENVIRONMENT govern every coordinate of the
// request, even when ENVIRONMENT comes last.
TEST_F(VxlRequestDocumentsTest, GetFeaturesEnvironmentAfterQuery) {
    // With '#' between tuples and '|' within them, 1|2#3|4 splits into 1|2 and 3|4, which gives
    // the points (1, 2) and (3, 4). The context's commas do not occur in this text, so the points
    // come out right only if ENVIRONMENT was applied before the query was read.
    const std::string filter =
        "<SPATIALQUERY><SPATIALFILTER relation='area_intersection'><MULTIPOINT><COORDS>"
        "1|2#3|4</COORDS></MULTIPOINT></SPATIALFILTER></SPATIALQUERY>";
    std::string written;
    TOruRef<IVxlDocument> document;
    ASSERT_EQ(VXL_SUCCESS,
              vxlCreateDocument(
                  createVxlGetFeatures, context.ctx,
                  "<GET_FEATURES>" + kLayerQ + filter +
                      "<ENVIRONMENT><SEPARATORS cs='|' ts='#'/></ENVIRONMENT></GET_FEATURES>",
                  written, &document));
    EXPECT_NE(written.find("<POINT x=\"1\" y=\"2\" />"), std::string::npos) << written;
    EXPECT_NE(written.find("<POINT x=\"3\" y=\"4\" />"), std::string::npos) << written;
    EXPECT_EQ(u'|', document->getCSeparator()->getUChar());
    EXPECT_EQ(u'#', document->getTSeparator()->getUChar());
    // The document goes first, so the context is looked at after the request has ended completely.
    document.reset();
    EXPECT_EQ(u',', context.ctx->getCSeparator());
}

// A version 1.1 request reads coordinates with blank and semicolon.
TEST(VxlRequestDocumentsVersion, Version11SeparatorsReachChildren) {
    // This test does without the fixture because it needs a context of another version. The scope
    // is declared first and thus destroyed last, after the document and the context.
    VxlXercesScope xerces;
    VxlTestContext context(u"1.1");
    const std::string filter =
        "<SPATIALQUERY><SPATIALFILTER relation='area_intersection'><MULTIPOINT><COORDS>"
        "5 6;7 8</COORDS></MULTIPOINT></SPATIALFILTER></SPATIALQUERY>";
    std::string written;
    TOruRef<IVxlDocument> document;
    ASSERT_EQ(VXL_SUCCESS,
              vxlCreateDocument(createVxlGetFeatures, context.ctx,
                                "<GET_FEATURES>" + kLayerQ + filter + "</GET_FEATURES>", written,
                                &document));
    // In "5 6;7 8" the semicolon ends the first tuple and the blank parts x from y. Finding the
    // point (7, 8) takes both, so one search is enough.
    EXPECT_NE(written.find("<POINT x=\"7\" y=\"8\" />"), std::string::npos) << written;
    EXPECT_EQ(u' ', document->getCSeparator()->getUChar());
    EXPECT_EQ(u';', document->getTSeparator()->getUChar());
    EXPECT_EQ("1.1", vxlUtf8(document->getVersion()->toString(nullptr)));
}

// Like Row, with the creator added, so that one table can cover several kinds of request.
struct CreatorRow {
    Creator creator;
    std::string xml;
    int status;
    std::string written;
};

const std::string kVxlRequestDocumentsAddress =
    "<ADDRESS><GCTAG id='Street' value='1 Main St'/></ADDRESS>";
const std::string kAddressOut =
    "<ADDRESS>\r\n<GCTAG id=\"Street\" value=\"1 Main St\"/>\r\n</ADDRESS>\r\n";

TEST_F(VxlRequestDocumentsTest, GeocodeExtractLayoutRoundTrips) {
    // The missing width is not an error here: it comes back as an empty attribute next to height
    // 200.
    const std::string heightOnly = "<PROPERTIES><IMAGESIZE height='200'/></PROPERTIES>";
    // The first row succeeds although a bare ADDRESS fails in a later one, which shows that the
    // second LAYER and ADDRESS are skipped unread. GET_EXTRACT succeeds even when empty, unlike
    // GET_IMAGE, which insists on PROPERTIES. Failures differ as well: a failing ADDRESS stays in
    // the document, but a failing LAYER of an extract or DATAFRAME of a layout is left out, and
    // the DATAFRAME before it remains. GET_LAYOUT writes PROPERTIES ahead of the frames even when
    // it was read between them.
    const std::vector<CreatorRow> rows = {
        {createVxlGetGeocode,
         "<GET_GEOCODE maxcandidates='5' minscore='60' spellingsensitivity='80'>" +
             kVxlRequestDocumentsAddress + "<FEATURECOORDSYS id='4326'/>" + kLayerQ +
             "<LAYER/><ADDRESS/></GET_GEOCODE>",
         VXL_SUCCESS,
         "<GET_GEOCODE maxcandidates=\"5\" minscore=\"60\" spellingsensitivity=\"80\">\r\n"
         "<FEATURECOORDSYS id=\"4326\" />\r\n" +
             kLayerQOut + kAddressOut + "</GET_GEOCODE>\r\n"},
        {createVxlGetGeocode, "<get_geocode>" + kVxlRequestDocumentsAddress + "</get_geocode>",
         VXL_GETGEOCODE_LAYERNOTFOUND, "<GET_GEOCODE>\r\n" + kAddressOut + "</GET_GEOCODE>\r\n"},
        {createVxlGetGeocode, "<GET_GEOCODE>" + kLayerQ + "</GET_GEOCODE>",
         VXL_GETGEOCODE_ADDRESSNOTFOUND, "<GET_GEOCODE>\r\n" + kLayerQOut + "</GET_GEOCODE>\r\n"},
        // A failing address stays attached.
        {createVxlGetGeocode, "<GET_GEOCODE>" + kLayerQ + "<ADDRESS/></GET_GEOCODE>",
         VXL_ADDRESS_GCTAGNOTFOUND,
         "<GET_GEOCODE>\r\n" + kLayerQOut + "<ADDRESS>\r\n</ADDRESS>\r\n</GET_GEOCODE>\r\n"},
        {createVxlGetExtract, "<GET_EXTRACT/>", VXL_SUCCESS, "<GET_EXTRACT>\r\n</GET_EXTRACT>\r\n"},
        {createVxlGetExtract,
         "<GET_EXTRACT clip='true'>" + layer("1") + kShp + kVxlRequestDocumentsProps +
             "</GET_EXTRACT>",
         VXL_SUCCESS,
         "<GET_EXTRACT clip=\"true\">\r\n" + kPropsOut + kShpOut + layerOut("1") +
             "</GET_EXTRACT>\r\n"},
        {createVxlGetExtract, "<GET_EXTRACT><LAYER id='1'/></GET_EXTRACT>", VXL_LAYER_TYPENOTFOUND,
         "<GET_EXTRACT>\r\n</GET_EXTRACT>\r\n"},
        {createVxlGetLayout,
         "<GET_LAYOUT autoresize='true'><DATAFRAME/>" + heightOnly + "<DATAFRAME/></GET_LAYOUT>",
         VXL_SUCCESS,
         "<GET_LAYOUT autoresize=\"true\">\r\n<PROPERTIES>\r\n<IMAGESIZE width=\"\" "
         "height=\"200\"/>\r\n</PROPERTIES>\r\n<DATAFRAME>\r\n</DATAFRAME>\r\n"
         "<DATAFRAME>\r\n</DATAFRAME>\r\n</GET_LAYOUT>\r\n"},
        {createVxlGetLayout, "<GET_LAYOUT><DATAFRAME/><DATAFRAME><SCALE/></DATAFRAME></GET_LAYOUT>",
         VXL_SCALE_RFNOTFOUND, "<GET_LAYOUT>\r\n<DATAFRAME>\r\n</DATAFRAME>\r\n</GET_LAYOUT>\r\n"},
    };
    for (const CreatorRow& row : rows) {
        std::string written;
        EXPECT_EQ(row.status, vxlCreateDocument(row.creator, context.ctx, row.xml, written))
            << row.xml;
        // An empty expected text means that only the status is compared.
        if (!row.written.empty()) {
            EXPECT_EQ(row.written, written) << row.xml;
        }
    }
}

TEST_F(VxlRequestDocumentsTest, CreatorsAnswerTheirTypes) {
    const std::vector<std::pair<Creator, int>> creators = {
        {createVxlGetImage, VXL_IID_GETIMAGE},     {createVxlGetFeatures, VXL_IID_GETFEATURES},
        {createVxlGetGeocode, VXL_IID_GETGEOCODE}, {createVxlGetExtract, VXL_IID_GETEXTRACT},
        {createVxlGetLayout, VXL_IID_GETLAYOUT},
    };
    for (const auto& c : creators) {
        std::string written;
        TOruRef<IVxlDocument> document;
        // The status is ignored on purpose of the check: X has none of the children that some of
        // these requests require, and the document must be handed out and know its type even when
        // its read fails.
        vxlCreateDocument(c.first, context.ctx, "<X/>", written, &document);
        EXPECT_EQ(c.second, document->getType());
        // The id from getType has to work as an interface id too, so a caller can pass the one
        // straight to queryInterface.
        TOruRef<IOruObject> own(document->queryInterface(c.second));
        ASSERT_NE(own.get(), nullptr);
        own.reset();
        // A request document must refuse the id of a configuration document; the result is
        // expected to be null, so there is nothing to release.
        EXPECT_EQ(document->queryInterface(VXL_IID_CONFIG), nullptr);
    }
}

} // namespace
