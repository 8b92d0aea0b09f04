/*
 * Runs whole request documents through the parser and checks the status, the document object that
 * results and the text it writes. The fixture's parser is the shared state: parse() replaces its
 * current document, and written() and getDocument() then refer to the latest one. Tests therefore
 * check a document before the next parse, and several release their references first. Failing
 * requests matter as much as good ones, because a document is still expected after a refused
 * element and holds what was read up to that point.
 */
#include <string>
#include <vector>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlGetServiceInfo.h"
#include "CVxlRemoveService.h"
#include "IVxlCoordSys.h"
#include "IVxlGetProject.h"
#include "IVxlGetRasterInfo.h"
#include "IVxlGetServiceInfo.h"
#include "IVxlRemoveService.h"
#include "VxlIds.h"
#include "VxlParserTest.h"
#include "VxlStatus.h"

namespace {

// Builds the text expected for one written point, including its line end, so that coordinate lists
// can be compared point by point.
std::string pt(const char* x, const char* y) {
    return std::string("<POINT x=\"") + x + "\" y=\"" + y + "\" />\r\n";
}

struct RoundTrip {
    std::string xml; // the whole request document
    int status;
    int type;
    std::string written; // the document's text after reading
};

} // namespace

// The parser, parse(), request(), written() and error() used below come from the base fixture.
class VxlDocumentsTest : public VxlParserTest {};

// Compares both status and text for each request, then parses the text of successful rows again. A
// failing row shows how far reading got: with x='a' the raster request is written without
// attributes, while a missing y still leaves x in place.
TEST_F(VxlDocumentsTest, RoundTrips) {
    const std::string env = "<ENVELOPE minx=\"1\" miny=\"2\" maxx=\"3\" maxy=\"4\" />\r\n";
    // In the full GET_PROJECT row the second FROMCOORDSYS is ignored, so id 4326 stays and id 1 is
    // gone. Its COORDS 1,2,3,4 become the points (1, 2) and (3, 4). The POINT child is not taken
    // as a geometry, which is why the next row, holding nothing but a POINT, ends with the
    // geometry-not-found status.
    const std::vector<RoundTrip> rows = {
        // GET_SERVICE_INFO: always written empty, attributes in their fixed order.
        {request("<GET_SERVICE_INFO relativescale='false' dataframe='d' toctype='gif' toc='true' "
                 "dpi='96' acetateinfo='true' envelope='false' fields='true' extensions='true' "
                 "renderer='false'><ENVIRONMENT/></GET_SERVICE_INFO>"),
         VXL_SUCCESS, VXL_IID_GETSERVICEINFO,
         "<GET_SERVICE_INFO renderer=\"false\" extensions=\"true\" fields=\"true\" "
         "envelope=\"false\" acetateinfo=\"true\" dpi=\"96\" toc=\"true\" toctype=\"gif\" "
         "dataframe=\"d\" relativescale=\"false\"/>\r\n"},
        {request("<get_service_info renderer='yes'/>"), VXL_SUCCESS, VXL_IID_GETSERVICEINFO,
         "<GET_SERVICE_INFO/>\r\n"},
        // Markup in a value does not come back as markup.
        {request("<GET_SERVICE_INFO toctype='a&quot;/&gt;&lt;X y=&quot;'/>"), VXL_SUCCESS,
         VXL_IID_GETSERVICEINFO, "<GET_SERVICE_INFO toctype=\"a&quot;/&gt;&lt;X y=&quot;\"/>\r\n"},
        // GET_PROJECT.
        {request("<GET_PROJECT accuracy='0.5' compact='true'><FROMCOORDSYS id='4326'/>"
                 "<TOCOORDSYS id='3857'/><FROMCOORDSYS id='1'/>"
                 "<MULTIPOINT><COORDS>1,2,3,4</COORDS></MULTIPOINT>"
                 "<ENVELOPE minx='1' miny='2' maxx='3' maxy='4'/><POINT x='1' y='1'/>"
                 "</GET_PROJECT>"),
         VXL_SUCCESS, VXL_IID_GETPROJECT,
         "<GET_PROJECT accuracy=\"0.5\" compact=\"true\">\r\n<FROMCOORDSYS id=\"4326\" />\r\n"
         "<TOCOORDSYS id=\"3857\" />\r\n<MULTIPOINT>\r\n" +
             pt("1", "2") + pt("3", "4") + "</MULTIPOINT>\r\n" + env + "</GET_PROJECT>\r\n"},
        {request("<GET_PROJECT><TOCOORDSYS id='3857'/><POINT x='1' y='1'/></GET_PROJECT>"),
         VXL_GETPROJECT_GEOMETRYNOTFOUND, VXL_IID_GETPROJECT,
         "<GET_PROJECT>\r\n<TOCOORDSYS id=\"3857\" />\r\n</GET_PROJECT>\r\n"},
        // The failing second geometry is dropped, the first stays.
        {request("<GET_PROJECT><ENVELOPE minx='1' miny='2' maxx='3' maxy='4'/>"
                 "<ENVELOPE minx='1'/></GET_PROJECT>"),
         VXL_ENVELOPE_MINYNOTFOUND, VXL_IID_GETPROJECT,
         "<GET_PROJECT>\r\n" + env + "</GET_PROJECT>\r\n"},
        // GET_RASTER_INFO: x, y, layerid checked in that order; ENVIRONMENT not read.
        {request("<GET_RASTER_INFO x='1.5' y='2' layerid='7' dataframe='main'>"
                 "<COORDSYS id='4326'/><ENVIRONMENT><SEPARATORS cs='|'/></ENVIRONMENT>"
                 "</GET_RASTER_INFO>"),
         VXL_SUCCESS, VXL_IID_GETRASTERINFO,
         "<GET_RASTER_INFO x=\"1.5\" y=\"2\" layerid=\"7\" dataframe=\"main\">\r\n"
         "<COORDSYS id=\"4326\" />\r\n</GET_RASTER_INFO>\r\n"},
        {request("<GET_RASTER_INFO x='a' y='2' layerid='7'/>"), VXL_GETRASTERINFO_XNOTFOUND,
         VXL_IID_GETRASTERINFO, "<GET_RASTER_INFO>\r\n</GET_RASTER_INFO>\r\n"},
        {request("<GET_RASTER_INFO x='1' layerid='7'/>"), VXL_GETRASTERINFO_YNOTFOUND,
         VXL_IID_GETRASTERINFO, "<GET_RASTER_INFO x=\"1\">\r\n</GET_RASTER_INFO>\r\n"},
        // REMOVESERVICE.
        {"<VELXML><ADMIN><REMOVESERVICE name='world'/></ADMIN></VELXML>", VXL_SUCCESS,
         VXL_IID_REMOVESERVICE, "<REMOVESERVICE name=\"world\" />\r\n"},
        {"<VELXML><ADMIN><REMOVESERVICE name='a&amp;&lt;b'/></ADMIN></VELXML>", VXL_SUCCESS,
         VXL_IID_REMOVESERVICE, "<REMOVESERVICE name=\"a&amp;&lt;b\" />\r\n"},
        {"<VELXML><ADMIN><REMOVESERVICE/></ADMIN></VELXML>", VXL_REMOVESERVICE_NAMENOTFOUND,
         VXL_IID_REMOVESERVICE, "<REMOVESERVICE name=\"\" />\r\n"},
    };
    for (const RoundTrip& row : rows) {
        EXPECT_EQ(parse(row.xml), row.status) << row.xml << "\n" << error();
        // A document is expected for failing rows too, since their partial text is compared below.
        TOruRef<IVxlDocument> d(parser->getDocument());
        ASSERT_NE(d.get(), nullptr) << row.xml;
        EXPECT_EQ(d->getType(), row.type);
        COruUString text;
        d->toString(text, nullptr);
        EXPECT_EQ(utf8(text), row.written) << row.xml;
        // Lets go of this document before the same parser reads the next one.
        d.reset();
        // What was written reads back to the same text.
        if (row.status == VXL_SUCCESS) {
            // REMOVESERVICE is accepted inside ADMIN, so its text needs that wrapper again; the
            // other documents go back through request().
            std::string again = row.type == VXL_IID_REMOVESERVICE
                                    ? "<VELXML><ADMIN>" + row.written + "</ADMIN></VELXML>"
                                    : request(row.written);
            EXPECT_EQ(parse(again), VXL_SUCCESS) << again;
            EXPECT_EQ(written(), row.written);
        }
    }
}

// One parser reads document after document: each one after a text that is
// no XML, one with an outside entity and one that nests too deep is read as
// it stands, and nothing of the one before stays.
TEST_F(VxlDocumentsTest, EachDocumentAfterRefusedOnesIsReadAsItsOwn) {
    const std::string good = "<VELXML><ADMIN><REMOVESERVICE name='world'/></ADMIN></VELXML>";
    const std::string other = "<VELXML><ADMIN><REMOVESERVICE name='lakes'/></ADMIN></VELXML>";
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<A>";
    const std::string refused[] = {
        "<VELXML><ADMIN><REMOVESERVICE name='x'></ADMIN>",
        "<?xml version='1.0'?><!DOCTYPE VELXML [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>"
        "<VELXML><ADMIN><REMOVESERVICE name='&e;'/></ADMIN></VELXML>",
        "<VELXML>" + deep,
    };
    // Two different valid documents follow each refused one. The first shows that the parser has
    // recovered, the second that its result is replaced and not kept.
    for (const std::string& bad : refused) {
        // The message is cut to 80 characters because the nested text alone is 15000 characters
        // long, 5000 times a three-character tag.
        EXPECT_NE(parse(bad), VXL_SUCCESS) << bad.substr(0, 80);
        ASSERT_EQ(parse(good), VXL_SUCCESS) << error();
        EXPECT_EQ(written(), "<REMOVESERVICE name=\"world\" />\r\n");
        ASSERT_EQ(parse(other), VXL_SUCCESS) << error();
        EXPECT_EQ(written(), "<REMOVESERVICE name=\"lakes\" />\r\n");
    }
}

// Refusal here means the name-not-found status together with a document whose name is unset. The
// character reference in one of the names becomes a line feed during parsing, so the check sees
// the character itself. Two dots in a row are refused even inside a name, as in x..y, while single
// dots pass, as in x.y.z.
TEST_F(VxlDocumentsTest, RemoveServiceRefusesPathLikeNames) {
    for (const char* name : {"../etc", "a/b", "a\\b", "..", "x..y", "/abs", "a&#10;b", ""}) {
        std::string xml =
            std::string("<VELXML><ADMIN><REMOVESERVICE name=\"") + name + "\"/></ADMIN></VELXML>";
        EXPECT_EQ(parse(xml), VXL_REMOVESERVICE_NAMENOTFOUND) << name;
        // The document exists in spite of the status, so a caller that ignores the status finds an
        // unset name and not the refused text.
        TOruRef<IVxlDocument> d(parser->getDocument());
        ASSERT_NE(d.get(), nullptr);
        TOruRef<IVxlRemoveService> remove = oruQuery<IVxlRemoveService>(d.get(), 9005);
        ASSERT_NE(remove.get(), nullptr);
        EXPECT_FALSE(remove->getName()->isSet()) << name;
        EXPECT_EQ(remove->getType(), 9005);
    }
    // Calls the name check directly, without a parse, for names that must stay usable: blanks and
    // separate dots are allowed.
    for (const char* name : {"world", "Map.v2", "a b", "x.y.z"})
        EXPECT_TRUE(CVxlRemoveService::isSafeServiceName(COruUString(name))) << name;
}

TEST_F(VxlDocumentsTest, DocumentsAnswerTheirInterfaces) {
    ASSERT_EQ(parse("<VELXML version='1.1'><ADMIN><REMOVESERVICE name='a'/></ADMIN></VELXML>"),
              VXL_SUCCESS);
    TOruRef<IVxlDocument> d(parser->getDocument());
    for (long id : {24L, 9000L, 9002L, 9005L}) {
        TOruRef<IOruObject> o(d->queryInterface(id));
        EXPECT_NE(o.get(), nullptr) << id;
    }
    // 9003 belongs to no interface of this document, so the query gives null and not some other
    // interface.
    EXPECT_EQ(d->queryInterface(9003), nullptr);
    EXPECT_EQ(d->clone(), nullptr);
    EXPECT_EQ(d->getCSeparator()->getType(), CVxlAttr::INT);
    // Version 1.1 without an ENVIRONMENT gives a blank (32) between coordinates and a semicolon
    // (59) between tuples, both held as integer character codes.
    EXPECT_EQ(d->getCSeparator()->getInt(), 32);
    EXPECT_EQ(d->getTSeparator()->getInt(), 59);
    EXPECT_EQ(utf8(d->getVersion()->getString()), "1.1");
    EXPECT_EQ(utf8(*d->getTagName()), "REMOVESERVICE");
}

// Each row spells the same two points with other separators, so all of them must write the same
// text. Version 1.0 splits at commas and version 1.1 at blanks and semicolons unless SEPARATORS
// overrides one or both. In the last row only ts is given, so 1,2#3,4 is split into tuples at #
// and into coordinates still at the comma.
TEST_F(VxlDocumentsTest, SeparatorsReachChildElements) {
    struct Row {
        const char* version;
        std::string environment;
        const char* coords;
    };
    const std::vector<Row> rows = {
        {"1.0", "", "1,2,3,4"},
        {"1.1", "", "1 2;3 4"},
        // Declared after the geometry, still applied to it.
        {"1.1", "<ENVIRONMENT><SEPARATORS cs=':' ts='#'/></ENVIRONMENT>", "1:2#3:4"},
        {"1.0", "<environment><separators ts='#'/></environment>", "1,2#3,4"},
    };
    for (const Row& row : rows) {
        std::string xml = request(std::string("<GET_PROJECT><MULTIPOINT><COORDS>") + row.coords +
                                      "</COORDS></MULTIPOINT>" + row.environment + "</GET_PROJECT>",
                                  row.version);
        ASSERT_EQ(parse(xml), VXL_SUCCESS) << xml;
        EXPECT_EQ(written(), "<GET_PROJECT>\r\n<MULTIPOINT>\r\n" + pt("1", "2") + pt("3", "4") +
                                 "</MULTIPOINT>\r\n</GET_PROJECT>\r\n")
            << xml;
    }
    // Only a tuple separator declared: the coordinate separator keeps the
    // context's value as an integer, the tuple separator is the declared one.
    TOruRef<IVxlDocument> d(parser->getDocument());
    EXPECT_EQ(d->getCSeparator()->getType(), CVxlAttr::INT);
    // An integer attribute can also be read as a character: the stored code comes back as a comma.
    EXPECT_EQ(d->getCSeparator()->getUChar(), u',');
    EXPECT_EQ(d->getTSeparator()->getType(), CVxlAttr::UCHAR);
    EXPECT_EQ(d->getTSeparator()->getUChar(), u'#');
}

// The dpi of a SCREEN inside ENVIRONMENT reaches the document as its context resolution, 120 here,
// separately from the dpi attribute of GET_SERVICE_INFO, which this request does not set.
TEST_F(VxlDocumentsTest, ServiceInfoTakesScreenResolution) {
    ASSERT_EQ(parse(request("<GET_SERVICE_INFO><ENVIRONMENT><SCREEN dpi='120'/></ENVIRONMENT>"
                            "</GET_SERVICE_INFO>")),
              VXL_SUCCESS);
    TOruRef<IVxlDocument> d(parser->getDocument());
    TOruRef<IVxlGetServiceInfo> info =
        oruQuery<IVxlGetServiceInfo>(d.get(), VXL_IID_GETSERVICEINFO);
    ASSERT_NE(info.get(), nullptr);
    // The resolution is read through the concrete class, so the interface pointer is cast down and
    // checked before use.
    auto* concrete = dynamic_cast<CVxlGetServiceInfo*>(info.get());
    ASSERT_NE(concrete, nullptr);
    EXPECT_DOUBLE_EQ(concrete->getContextDPI(), 120.0);
    // Both references to the first document are dropped before the parser is used again.
    info.reset();
    d.reset();
    // A failing ENVIRONMENT child ends the read with its status.
    EXPECT_EQ(parse(request("<GET_SERVICE_INFO><ENVIRONMENT><SCREEN/></ENVIRONMENT>"
                            "</GET_SERVICE_INFO>")),
              VXL_SCREEN_DPINOTFOUND);
}

// Checks each getter with its value present or absent: the missing TOCOORDSYS gives a null object,
// while the missing accuracy gives an attribute that exists but is unset. Neither makes the
// request fail.
TEST_F(VxlDocumentsTest, ProjectGetters) {
    ASSERT_EQ(parse(request("<GET_PROJECT densifytolerance='2' envelope='true'>"
                            "<FROMCOORDSYS id='4326'/><POLYLINE><PATH><COORDS>0,0,1,1</COORDS>"
                            "</PATH></POLYLINE></GET_PROJECT>")),
              VXL_SUCCESS);
    TOruRef<IVxlDocument> d(parser->getDocument());
    TOruRef<IVxlGetProject> project = oruQuery<IVxlGetProject>(d.get(), VXL_IID_GETPROJECT);
    ASSERT_NE(project.get(), nullptr);
    TOruRef<IVxlCoordSys> from(project->getFromCoordSys());
    ASSERT_NE(from.get(), nullptr);
    from.reset();
    EXPECT_EQ(project->getToCoordSys(), nullptr);
    TOruRef<COruObjectList> list(project->getGeometryList());
    // The four numbers form two points of one path, and the whole POLYLINE counts as a single
    // geometry.
    EXPECT_EQ(list->getCount(), 1);
    list.reset();
    EXPECT_DOUBLE_EQ(project->getDensifyTolerance()->getDouble(), 2.0);
    EXPECT_TRUE(project->getEnvelope()->getBool());
    EXPECT_FALSE(project->getAccuracy()->isSet());
}
