/*
 * Parses whole CONFIG, ADDSERVICE and CHANGESERVICE texts with vxlCreateDocument and compares the
 * status, the text written back and parts of the resulting document. The first test runs a table
 * of input and expected output. The later ones keep the document in a TOruRef and cast it to the
 * interface or class that matches the creator used. Documents within one test share the fixture's
 * context, so several checks make sure that settings declared in a document stay in that document
 * and do not change the context.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CVxlAddService.h"
#include "CVxlAttrImpl.h"
#include "CVxlChangeService.h"
#include "CVxlConfig.h"
#include "IVxlAddService.h"
#include "IVxlChangeService.h"
#include "IVxlEnvironment.h"
#include "IVxlMap.h"
#include "VxlDocumentTest.h"
#include "VxlElementTest.h"
#include "VxlIds.h"
#include "VxlRequestCreators.h"
#include "VxlStatus.h"

namespace {

using Creator = VxlDocumentCreator;

// One input and its expected result. The creator decides which root element is expected, so it has
// to match the outermost tag in xml.
struct VxlServiceDocumentsRow {
    Creator creator;
    std::string xml;
    int status;
    // An empty string means that the written text is not compared for this row; the status still
    // is.
    std::string written;
};

// The smallest map shared by the tests: one envelope, one workspace and one layer whose DATASET
// refers to workspace 'w' by name. It is pasted into larger texts, so it carries no XML
// declaration of its own.
const std::string kMap =
    "<MAP><PROPERTIES><ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/></PROPERTIES>"
    "<WORKSPACES><SHAPEWORKSPACE name='w' directory='/d'/></WORKSPACES>"
    "<LAYER type='featureclass' id='1'><DATASET name='ROADS' workspace='w'/></LAYER></MAP>";
// What kMap becomes when written: double quotes, CRLF line ends, directory before name in
// SHAPEWORKSPACE, and an empty type on DATASET although the input has none. The comparison is
// exact down to the blanks, so a change to kMap or to a writer has to be followed here.
const std::string kMapOut =
    "<MAP>\r\n<PROPERTIES>\r\n<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />\r\n"
    "</PROPERTIES>\r\n<WORKSPACES>\r\n <SHAPEWORKSPACE directory=\"/d\" name=\"w\"/>\r\n"
    "</WORKSPACES>\r\n<LAYER type=\"featureclass\" id=\"1\">\r\n"
    "<DATASET name=\"ROADS\" type=\"\" workspace=\"w\" >\r\n</DATASET>\r\n</LAYER>\r\n</MAP>\r\n";
// An ENVIRONMENT that is empty in the input is still written with a SEPARATORS element, holding
// the comma that the context supplies for both separators.
const std::string kVxlServiceDocumentsEnvOut =
    "<ENVIRONMENT>\r\n<SEPARATORS cs=\",\" ts=\",\"/>\r\n</ENVIRONMENT>\r\n";
const std::string kImage = "<IMAGE url='http://h/o' path='/srv/o'/>";
const std::string kImageOut = "<IMAGE url=\"http://h/o\" path=\"/srv/o\" />\r\n";
const std::string kZip = "<ZIP url='http://h/z' path='/srv/z'/>";

// Adds nothing to the base fixture; it gives these tests their own suite name. GoogleTest builds a
// new fixture object for each test, and with it a new context member.
class VxlServiceDocumentsTest : public VxlDocumentTest {};

TEST_F(VxlServiceDocumentsTest, RoundTripsAndStatuses) {
    // Failing rows also state a written text, which shows how far the read got. For example,
    // ADDSERVICE without a name yields name="" and an empty CONFIG although the input held a
    // complete map, because the read stopped at the name.
    const std::vector<VxlServiceDocumentsRow> rows = {
        {createVxlConfig, "<CONFIG><ENVIRONMENT/>" + kMap + "</CONFIG>", VXL_SUCCESS,
         "<CONFIG>\r\n" + kVxlServiceDocumentsEnvOut + kMapOut + "</CONFIG>\r\n"},
        // Base64 content: nothing else is read, the content is not written.
        {createVxlConfig, "<CONFIG type='bin' ext='cfg'>QUJD<ENVIRONMENT/>" + kMap + "</CONFIG>",
         VXL_SUCCESS, "<CONFIG type=\"bin\" ext=\"cfg\">\r\n</CONFIG>\r\n"},
        {createVxlConfig, "<config type='Bin'>QUJD</config>", VXL_SUCCESS,
         "<CONFIG type=\"Bin\">\r\n</CONFIG>\r\n"},
        {createVxlConfig, "<CONFIG type='map'><ENVIRONMENT/></CONFIG>", VXL_MAP_TAGNOTFOUND,
         "<CONFIG type=\"map\">\r\n" + kVxlServiceDocumentsEnvOut + "</CONFIG>\r\n"},
        // A failing ENVIRONMENT of CONFIG is not kept.
        {createVxlConfig, "<CONFIG><ENVIRONMENT><SCREEN/></ENVIRONMENT>" + kMap + "</CONFIG>",
         VXL_SCREEN_DPINOTFOUND, "<CONFIG>\r\n</CONFIG>\r\n"},
        {createVxlAddService, "<ADDSERVICE name='world'><CONFIG>" + kMap + "</CONFIG></ADDSERVICE>",
         VXL_SUCCESS,
         "<ADDSERVICE name=\"world\">\r\n<CONFIG>\r\n" + kMapOut +
             "</CONFIG>\r\n</ADDSERVICE>\r\n"},
        // The image is written before the zip whatever their order.
        {createVxlChangeService,
         "<changeservice name='world'>" + kZip + kImage +
             "<CONFIG type='bin'>QUJD</CONFIG>"
             "</changeservice>",
         VXL_SUCCESS,
         "<CHANGESERVICE name=\"world\">\r\n" + kImageOut +
             "<ZIP url=\"http://h/z\" path=\"/srv/z\" />\r\n<CONFIG type=\"bin\">\r\n"
             "</CONFIG>\r\n</CHANGESERVICE>\r\n"},
        {createVxlAddService, "<ADDSERVICE><CONFIG>" + kMap + "</CONFIG></ADDSERVICE>",
         VXL_ADDSERVICE_NAMENOTFOUND,
         "<ADDSERVICE name=\"\">\r\n<CONFIG>\r\n</CONFIG>\r\n"
         "</ADDSERVICE>\r\n"},
        {createVxlChangeService, "<CHANGESERVICE><CONFIG>" + kMap + "</CONFIG></CHANGESERVICE>",
         VXL_CHANGESERVICE_NAMENOTFOUND,
         "<CHANGESERVICE name=\"\">\r\n<CONFIG>\r\n</CONFIG>\r\n</CHANGESERVICE>\r\n"},
        // Without CONFIG: 0, not 16.
        {createVxlAddService, "<ADDSERVICE name='world'>" + kImage + "</ADDSERVICE>", VXL_FAILURE,
         "<ADDSERVICE name=\"world\">\r\n" + kImageOut +
             "<CONFIG>\r\n</CONFIG>\r\n"
             "</ADDSERVICE>\r\n"},
        // A failing IMAGE ends the read before CONFIG is looked for.
        {createVxlAddService,
         "<ADDSERVICE name='world'><IMAGE/><CONFIG>" + kMap + "</CONFIG></ADDSERVICE>",
         VXL_IMAGE_URLNOTFOUND,
         "<ADDSERVICE name=\"world\">\r\n<IMAGE />\r\n<CONFIG>\r\n</CONFIG>\r\n"
         "</ADDSERVICE>\r\n"},
        // A failing ENVIRONMENT of a command is kept.
        {createVxlChangeService,
         "<CHANGESERVICE name='w'><CONFIG><ENVIRONMENT><SCREEN/></ENVIRONMENT>" + kMap +
             "</CONFIG></CHANGESERVICE>",
         VXL_SCREEN_DPINOTFOUND, ""},
        // Written values cannot carry markup.
        {createVxlAddService,
         "<ADDSERVICE name='a&quot;&gt;&lt;X'><CONFIG type='bin' ext='&lt;x'>QUJD</CONFIG>"
         "</ADDSERVICE>",
         VXL_SUCCESS,
         "<ADDSERVICE name=\"a&quot;&gt;&lt;X\">\r\n<CONFIG type=\"bin\" ext=\"&lt;x\">\r\n"
         "</CONFIG>\r\n</ADDSERVICE>\r\n"},
    };
    for (const VxlServiceDocumentsRow& row : rows) {
        std::string written;
        // The input is added to the failure message because the rows have no names of their own.
        // EXPECT is used so that one wrong row does not hide the ones after it.
        EXPECT_EQ(row.status, vxlCreateDocument(row.creator, context.ctx, row.xml, written))
            << row.xml;
        if (!row.written.empty()) {
            EXPECT_EQ(row.written, written) << row.xml;
        }
    }
}

// A service name that could name a path is refused and not kept.
TEST_F(VxlServiceDocumentsTest, PathLikeServiceNamesRefused) {
    // Covers both kinds of slash, a lone "..", and "x..y", where the two dots sit inside a name
    // without any slash. The empty name is refused with the same status.
    for (const char* name : {"../etc", "a/b", "a\\b", "..", "x..y", ""}) {
        for (Creator creator : {createVxlAddService, createVxlChangeService}) {
            // Comparing the function pointer tells which document is being built, and so selects
            // the tag, the status and the cast below. A third creator in the list would be treated
            // as CHANGESERVICE.
            const bool add = creator == createVxlAddService;
            const std::string tag = add ? "ADDSERVICE" : "CHANGESERVICE";
            std::string written;
            TOruRef<IVxlDocument> document;
            int status = vxlCreateDocument(creator, context.ctx,
                                           "<" + tag + " name='" + name + "'><CONFIG>" + kMap +
                                               "</CONFIG></" + tag + ">",
                                           written, &document);
            // A refused name reports the same status as a name that is absent, so a caller cannot
            // tell the two apart by the number.
            EXPECT_EQ(add ? VXL_ADDSERVICE_NAMENOTFOUND : VXL_CHANGESERVICE_NAMENOTFOUND, status)
                << name;
            // static_cast makes no run-time check, so the interface chosen here must be the one
            // the creator built.
            CVxlAttrImpl* serviceName =
                add ? static_cast<IVxlAddService*>(document.get())->getName()
                    : static_cast<IVxlChangeService*>(document.get())->getName();
            EXPECT_FALSE(serviceName->isSet()) << name;
            // The input contained a valid map, so a null map proves that the read ended at the
            // name and never reached CONFIG.
            IVxlMap* map = static_cast<IVxlConfig*>(document.get())->getMap();
            EXPECT_EQ(map, nullptr);
        }
    }
}

TEST_F(VxlServiceDocumentsTest, ContentTypesAndInterfaces) {
    std::string written;
    TOruRef<IVxlDocument> document;
    // The type is matched without regard to case: 'BIN' here, 'bin' and 'Bin' in the table above.
    // The content stays in its encoded form, so "QUJD" comes back as it was given and not as the
    // decoded "ABC".
    ASSERT_EQ(VXL_SUCCESS,
              vxlCreateDocument(createVxlConfig, context.ctx, "<CONFIG type='BIN'>QUJD</CONFIG>",
                                written, &document));
    IVxlConfig* config = static_cast<IVxlConfig*>(document.get());
    EXPECT_EQ("QUJD", vxlUtf8(config->getBase64EncodedContent()->getString()));
    EXPECT_EQ(config->getMap(), nullptr);
    EXPECT_EQ(config->getEnvironment(), nullptr);
    EXPECT_EQ(VXL_IID_CONFIG, document->getType());
    // A plain configuration must not answer for a service, otherwise a caller could cast it to an
    // interface it does not have.
    EXPECT_EQ(document->queryInterface(VXL_IID_ADDSERVICE), nullptr);
    document.reset();

    // An element as first child leaves the content unset.
    ASSERT_EQ(VXL_SUCCESS,
              vxlCreateDocument(createVxlConfig, context.ctx,
                                "<CONFIG type='bin'><X/>QUJD</CONFIG>", written, &document));
    EXPECT_FALSE(static_cast<IVxlConfig*>(document.get())->getBase64EncodedContent()->isSet());
    document.reset();

    ASSERT_EQ(VXL_SUCCESS, vxlCreateDocument(createVxlChangeService, context.ctx,
                                             "<CHANGESERVICE name='s'><CONFIG><ENVIRONMENT/>" +
                                                 kMap + "</CONFIG></CHANGESERVICE>",
                                             written, &document));
    EXPECT_EQ(VXL_IID_CHANGESERVICE, document->getType());
    // A change service answers to several ids, not just to the one getType returns. Each result is
    // held in a TOruRef for the length of one round.
    for (long id : {24L, 9000L, 9002L, 9003L, 9006L}) {
        TOruRef<IOruObject> o(document->queryInterface(id));
        ASSERT_NE(o.get(), nullptr) << id;
    }
    TOruRef<IVxlEnvironment> environment(
        static_cast<IVxlConfig*>(document.get())->getEnvironment());
    ASSERT_NE(environment.get(), nullptr);
}

// ADDSERVICE takes the DPI of its SCREEN before the map is read;
// CHANGESERVICE and CONFIG leave it as the parser gave it.
TEST_F(VxlServiceDocumentsTest, ScreenDpiOnlyForAddService) {
    // Both services get the same body, so a difference in the resulting DPI can only come from the
    // outer element.
    const std::string body =
        "<CONFIG><ENVIRONMENT><SCREEN dpi='120'/></ENVIRONMENT>" + kMap + "</CONFIG>";
    std::string written;
    TOruRef<IVxlDocument> document;
    ASSERT_EQ(VXL_SUCCESS, vxlCreateDocument(createVxlAddService, context.ctx,
                                             "<ADDSERVICE name='s'>" + body + "</ADDSERVICE>",
                                             written, &document));
    EXPECT_DOUBLE_EQ(120.0, static_cast<CVxlAddService*>(document.get())->getMapDPI());
    document.reset();
    ASSERT_EQ(VXL_SUCCESS, vxlCreateDocument(createVxlChangeService, context.ctx,
                                             "<CHANGESERVICE name='s'>" + body + "</CHANGESERVICE>",
                                             written, &document));
    EXPECT_DOUBLE_EQ(96.0, static_cast<CVxlChangeService*>(document.get())->getMapDPI());
    document.reset();
    // The 120 taken by the add service stayed in that document. Were it stored in the shared
    // context, the next document parsed with it would start from the wrong DPI.
    EXPECT_DOUBLE_EQ(96.0, context.ctx->getDPI());
}

// Separators declared in the configuration's ENVIRONMENT are the ones its
// map is read with, and the document reports them.
TEST_F(VxlServiceDocumentsTest, EnvironmentSeparatorsReachTheMap) {
    std::string written;
    TOruRef<IVxlDocument> document;
    // ENVIRONMENT stands after the map in this input, so its separators have to be found whatever
    // the order of the two siblings.
    ASSERT_EQ(VXL_SUCCESS,
              vxlCreateDocument(createVxlConfig, context.ctx,
                                "<CONFIG>" + kMap +
                                    "<ENVIRONMENT><SEPARATORS cs=' ' ts=';'/></ENVIRONMENT>"
                                    "</CONFIG>",
                                written, &document));
    EXPECT_EQ(u' ', document->getCSeparator()->getUChar());
    EXPECT_EQ(u';', document->getTSeparator()->getUChar());
    document.reset();
    // The blank and the semicolon belonged to the document alone; the context still has its comma
    // for the next parse.
    EXPECT_EQ(u',', context.ctx->getCSeparator());
}

} // namespace
