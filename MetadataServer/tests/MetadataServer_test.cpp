// The metadata service component in process: the request road's errors,
// the configuration commands, the catalogue tables they set up on the
// program's engine instance, the users table and the document look-ups.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "FakeErrorHandler.h"
#include "MDIdxAlter.h"
#include "MDTestKit.h"
#include "ZelTestInstance.h"

using namespace mdtest;

namespace {

// A std::string, so that kVel + "<VELXML>..." concatenates; two plain literals could not be joined
// with +.
const std::string kVel = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Compares whole keys and looks through everything collected so far, so a caller that checks
// several requests in a row must clear the messages between them.
bool logged(const FakeErrorHandler& h, const std::string& key) {
    for (const auto& m : h.messages)
        if (m.key == key)
            return true;
    return false;
}

// The error answer's message (the fake handler's text of a key is the key).
std::string errorOf(const std::string& answer) {
    // Finds the first ERROR element, whatever its machine attribute holds. For <ERROR
    // machine="m">msgNONAME</ERROR> open is 0, the "> that ends the tag is found at 17, and the
    // text starts at 19.
    const size_t open = answer.find("<ERROR machine=\"");
    // An answer without an ERROR element, such as <OK/>, gives an empty string, which equals none
    // of the message keys the tests expect.
    if (open == std::string::npos)
        return std::string();
    const size_t start = answer.find("\">", open) + 2;
    // The second argument of substr is a length, hence the subtraction of start.
    return answer.substr(start, answer.find("</ERROR>", start) - start);
}

} // namespace

// Requests the road refuses before any catalogue is consulted.
TEST(MetadataRoad, RefusedRequestsGetTheirErrors) {
    ScopedFakeHandler log;
    TOruRef<MetadataServer> server(new MetadataServer());
    // Each case pairs the key expected in the answer with the key expected in the log. The two
    // differ: two differently broken documents get the same msgINVVELXML but are told apart by
    // what is logged.
    const struct {
        std::string request;
        const char* error;
        const char* logged;
    } cases[] = {
        {kVel + "<VELXML><REQUEST>", "msgINVVELXML", "msgINCORRECTVELXML"},
        {kVel + "<DOCUMENT><REQUEST/></DOCUMENT>", "msgINVVELXML", "msgROOTELEMISNOTVELXML"},
        {"", "msgINVVELXML", "msgINCORRECTVELXML"},
        // A service never added has no engine workspace.
        {kVel + "<velxml><request><get_metadata/></request></velxml>", "msgCONNECTERR",
         "msgNOTAZELWORKSPACE"},
        // An ADMIN element that neither configures nor removes.
        {kVel + "<VELXML><ADMIN/><REQUEST/></VELXML>", "msgNOCONFIG", nullptr},
        {kVel + "<VELXML><admin><REMOVESERVICE/></admin></VELXML>", "msgNONAME", nullptr},
    };
    for (const auto& c : cases) {
        // Without this a message left by an earlier case, such as the first msgINCORRECTVELXML,
        // would satisfy the check of a later one.
        log.handler.messages.clear();
        const std::string answer = ask(*server.get(), c.request, "books");
        EXPECT_EQ(errorOf(answer), c.error) << c.request << "\n" << answer;
        // The expected text stops at the opening quote of machine, so the envelope is compared
        // exactly while the attribute's value stays free.
        EXPECT_TRUE(has(answer, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                                "version=\"1.1\">\r\n<RESPONSE>\r\n<ERROR machine=\""))
            << answer;
        // A null key means that nothing is asserted about the log, not that the log must be empty.
        if (c.logged) {
            EXPECT_TRUE(logged(log.handler, c.logged)) << c.request;
        }
    }
    // A removal of an unknown service changes nothing and is answered OK.
    EXPECT_EQ(ask(*server.get(),
                  kVel + "<VELXML><ADMIN><REMOVESERVICE name=\"none\"/></ADMIN></VELXML>", "none"),
              "<OK/>");
}

// A request's entities are never fetched from outside: the text of a file
// named by an external entity does not become part of the request (here it
// would make it an administration request), and the request is refused.
TEST(MetadataRoad, OutsideEntitiesAreNotRead) {
    // The process id keeps test processes that run at the same time from sharing the file.
    const std::string file = "/tmp/kellmd_tests_entity_" + std::to_string(getpid());
    {
        // The block ends the stream's life, which flushes and closes the file before the request
        // names it. Otherwise the file might still be empty, and the test would pass without
        // showing anything.
        std::ofstream out(file);
        out << "<ADMIN/>";
    }
    TOruRef<MetadataServer> server(new MetadataServer());
    ScopedLineLog lines;
    const std::string answer = ask(*server.get(),
                                   kVel + "<!DOCTYPE VELXML [<!ENTITY x SYSTEM \"file://" + file +
                                       "\">]><VELXML>&x;</VELXML>",
                                   "books");
    // Removed before the checks, so the file is gone whatever they find.
    std::remove(file.c_str());
    // Had the file been read, the request would have become <VELXML><ADMIN/></VELXML>, which is
    // well formed; the refusal shows that it was not.
    EXPECT_EQ(errorOf(answer), "msgINVVELXML") << answer;
    // Entities of the request's own text are bounded too.
    std::string chained = "<!DOCTYPE VELXML [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity is ten references to the one before it: a is 10 characters, b 100, c 1,000, and
    // so on up to h with 100,000,000, all from a few hundred characters of request.
    for (char c = 'b'; c <= 'h'; ++c) {
        std::string refs;
        for (int i = 0; i < 10; ++i)
            refs += std::string("&") + static_cast<char>(c - 1) + ";";
        chained += std::string("<!ENTITY ") + c + " \"" + refs + "\">";
    }
    // With a plain unknown name the same command is answered <OK/>, so msgINVVELXML here comes
    // from the expansion of h and not from the command.
    chained += "]><VELXML><ADMIN><REMOVESERVICE name=\"&h;\"/></ADMIN></VELXML>";
    EXPECT_EQ(errorOf(ask(*server.get(), kVel + chained, "books")), "msgINVVELXML");
}

// The log record holds the service, user and role, the request and the
// response, never a password.
TEST(MetadataRoad, TheLogRecordHoldsRequestAndResponse) {
    // Stands in for the message texts, so that the record holds the key msgNOURL and not a worded
    // message.
    ScopedFakeHandler log;
    TOruRef<MetadataServer> server(new MetadataServer());
    // The empty url makes ADDSERVICE fail, which puts an error into the response half of the
    // record, while the password puts something into the request half that must be left out.
    ask(*server.get(),
        kVel + "<VELXML><ADMIN><ADDSERVICE name=\"s\"><IMAGE url=\"\" /></ADDSERVICE>"
               "<ZELWORKSPACE password=\"hush\" /></ADMIN></VELXML>",
        "s", "ann", "metadata_Publisher");
    const std::string record = server->getLogRecord().toUTF8();
    // rfind with position 0 can match only at the very start, so this is a "starts with" check:
    // nothing may come before LOGENTRY.
    EXPECT_EQ(record.rfind("<LOGENTRY servicename=\"s\" user=\"ann\" role=\"metadata_Publisher\" "
                           "/><LOGREQUEST>",
                           0),
              0u)
        << record;
    EXPECT_TRUE(has(record, "</LOGREQUEST><LOGRESPONSE>")) << record;
    EXPECT_TRUE(has(record, "msgNOURL</ERROR>")) << record;
    EXPECT_TRUE(has(record, "</LOGRESPONSE></LOGENTRY>")) << record;
    // Searches the whole record, so the password may turn up neither in the copy of the request
    // nor in the response.
    EXPECT_FALSE(has(record, "hush")) << record;
    // A role that differs only in case is a browser's.
    EXPECT_EQ(server->getRoleLevel(), 1);
}

TEST(MetadataRoad, ServicesAreKeptByExactNameAndSurviveGrowth) {
    TOruRef<MetadataServer> server(new MetadataServer());
    COruUString first(u"books");
    // Selecting a name not seen before adds a service with default settings and makes it the
    // current one; selecting it again finds the same entry.
    server->SelectServiceInfo(first);
    // Used only until other services are added. Later checks fetch the current service anew, so
    // they hold whether or not the growing list moves its entries.
    _InstanceData* s = server->getCurrentService();
    // Tables are addressed by number, and other code depends on which number means which name, so
    // the default names are checked at their positions.
    EXPECT_STREQ(s->table(0), "OruMetadata");
    EXPECT_STREQ(s->table(2), "OruMetadataR");
    EXPECT_STREQ(s->table(3), "OruMetadataU");
    EXPECT_STREQ(s->table(6), "ZEL_XML_TAGS");
    EXPECT_STREQ(s->table(8), "OruMetadataD");
    EXPECT_STREQ(s->table(9), "OruMetadataDR");
    EXPECT_STREQ(s->keyword, "DEFAULTS");
    EXPECT_EQ(s->minWordLength, 3);
    // A mark on the entry for "books": if a later selection gave a fresh or a different entry, the
    // column would be missing from it.
    s->responseColumns.add(COruUString(u"TITLE"));
    COruUString other(u"Books");
    server->SelectServiceInfo(other);
    // "Books" differs from "books" only in case and still counts as a second service.
    EXPECT_EQ(server->getServiceCount(), 2u);
    // Enough new names to make the list grow: 2 services before, 42 after.
    for (int i = 0; i < 40; ++i) {
        COruUString name(("s" + std::to_string(i)).c_str(), nullptr);
        server->SelectServiceInfo(name);
    }
    server->SelectServiceInfo(first);
    ASSERT_EQ(server->getCurrentService()->responseColumns.getCount(), 1);
    EXPECT_EQ(server->getCurrentService()->responseColumns[0], COruUString(u"TITLE"));
    // Still 2 + 40, so selecting "books" again added no entry.
    EXPECT_EQ(server->getServiceCount(), 42u);
}

// SetXmlEncoding edits the text in place. A double-quoted encoding is replaced and a missing one
// is put in before the closing ?>. A text without a declaration stays as it is, and so does a
// single-quoted encoding, even when it names something other than UTF-8.
TEST(MetadataText, XmlDeclarationsAreMadeUtf8) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
         u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
        {u"<?xml version=\"1.0\"?><a/>", u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a/>"},
        {u"<a/>", u"<a/>"},
        {u"<?xml version='1.0' encoding='latin1'?><a/>",
         u"<?xml version='1.0' encoding='latin1'?><a/>"},
    };
    for (const auto& c : cases) {
        COruUString text(c.in);
        SetXmlEncoding(text);
        EXPECT_EQ(text, COruUString(c.out)) << text.toUTF8();
    }
}

// The first match in document order wins, even over a later child with the exact spelling:
// "Request" is returned, not the "REQUEST" with id 2. The comment node before them is passed over.
TEST(MetadataText, ChildrenAreFoundIgnoringCase) {
    using namespace XERCES_CPP_NAMESPACE;
    // The parser owns the document it builds, so root and found are valid only as long as it
    // lives.
    XercesDOMParser parser;
    const std::string xml = "<VELXML><!--c--><Request/><REQUEST id=\"2\"/></VELXML>";
    // The last argument, false, leaves the buffer with xml, which therefore has to outlive the
    // parse.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "t", false);
    parser.parse(source);
    DOMElement* root = parser.getDocument()->getDocumentElement();
    DOMNode* found = GetChildByName(root, u"REQUEST");
    ASSERT_NE(found, nullptr);
    // XMLCh and UChar are both 16-bit code units, so the cast changes the type and not the text.
    EXPECT_EQ(COruUString(reinterpret_cast<const UChar*>(found->getNodeName())),
              COruUString(u"Request"));
    // A name that no child carries gives null, which callers have to check for.
    EXPECT_EQ(GetChildByName(root, u"ADMIN"), nullptr);
}

// ---- on the engine instance ------------------------------------------------------

class MetadataCatalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_INSTANCE();
        // Clears away what an interrupted earlier run may have left; a leftover catalogue would be
        // found by ADDSERVICE instead of being made.
        dropCatalogue(kPrefix);
        server.reset(new MetadataServer());
        server->initialize(controller.get(), nullptr);
        // The engine client's home, where its UUID generator keeps its state.
        setenv("ZELHOME", zeltest::Instance::get().home().c_str(), 0);
    }
    void TearDown() override {
        // The component goes first, so that it is no longer at work on the tables when they are
        // dropped.
        server.reset();
        // GoogleTest runs TearDown even when SetUp skipped the test, and then there is no instance
        // to drop anything on.
        if (zeltest::Instance::get().ok())
            dropCatalogue(kPrefix);
    }
    // Sends ADDSERVICE for "books" and returns the answer without judging it, as some tests expect
    // an error. Calling it again within a test goes through the check of the existing catalogue.
    std::string add(const std::string& config = "",
                    const std::string& head = "<IMAGE url=\"http://h/o\" path=\"/tmp\" />") {
        // Local to the call, so the lines printed for an answer other than <OK/> belong to this
        // request alone.
        ScopedLineLog lines;
        const std::string answer =
            ask(*server.get(), addService("books", head, config, true, kPrefix), "books");
        if (answer != "<OK/>")
            std::cerr << lines.log.lines;
        return answer;
    }
    // relkind 'r' keeps ordinary tables only. The view mdtcat_v fits the name pattern too but is
    // left out, and the ordering lets callers compare whole lists.
    std::vector<std::string> tables() {
        return rows("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                    "c.relnamespace WHERE n.nspname = 'zel' AND c.relkind = 'r' AND c.relname "
                    "LIKE 'mdtcat%' ORDER BY 1");
    }
    // Given in mixed case but written unquoted in SQL, so the engine folds it; this is why the
    // catalogue queries look for 'mdtcat'.
    static constexpr const char* kPrefix = "MdtCat";
    // Declared before server and so destroyed after it; the server is given this object's pointer
    // in SetUp.
    TOruRef<EngineController> controller{new EngineController()};
    TOruRef<MetadataServer> server;
};

// ADDSERVICE makes the catalogue: its five tables, a root document with
// well-formed identifiers, the XML column with the index of the definition
// file. A second ADDSERVICE finds it and changes nothing.
TEST_F(MetadataCatalogue, AddServiceSetsUpTheCatalogueOnce) {
    ScopedFakeHandler log;
    EXPECT_EQ(add(), "<OK/>");
    EXPECT_EQ(tables(),
              (std::vector<std::string>{"mdtcat", "mdtcatd", "mdtcatdr", "mdtcatr", "mdtcatu"}));
    // A well-formed identifier is 36 characters in braces, which makes 38. The columns of a row
    // come back joined by "|".
    const auto root = rows("SELECT length(docuuid), length(collectionuuid), datasetname FROM "
                           "zel.mdtcat WHERE folder = 2");
    EXPECT_EQ(root, std::vector<std::string>{"38|38|Root"});
    const auto tags = rows("SELECT t.tag_name FROM zel.zel_xml_index_tags t JOIN "
                           "zel.zel_xml_indexes i ON i.index_id = t.index_id WHERE i.index_name "
                           "LIKE 'ORU_XML%' ORDER BY 1");
    EXPECT_EQ(tags.size(), 2u);
    // The current schema: a unique constraint on the identifiers of the
    // main and the deleted-documents tables, made once however often the
    // catalogue is checked.
    const std::string constraints =
        "SELECT t.relname FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid JOIN "
        "pg_namespace n ON n.oid = t.relnamespace WHERE n.nspname = 'zel' AND c.contype = 'u' "
        "AND c.conname LIKE 'uni_%' AND t.relname LIKE 'mdtcat%' ORDER BY 1";
    EXPECT_EQ(rows(constraints), (std::vector<std::string>{"mdtcat", "mdtcatd"}));
    // The root's identifier is generated, so finding the same one after the second add() shows
    // that the root was kept and not made anew.
    const auto before = rows("SELECT docuuid FROM zel.mdtcat");
    EXPECT_EQ(add(), "<OK/>");
    EXPECT_EQ(rows("SELECT docuuid FROM zel.mdtcat"), before);
    EXPECT_EQ(rows(constraints), (std::vector<std::string>{"mdtcat", "mdtcatd"}));
    // Two add() calls, two counted by the controller: the second one still goes to the engine,
    // although it changes no table.
    EXPECT_EQ(controller->made, 2);
}

// An existing catalogue is checked at every ADDSERVICE: exactly one root
// document with well-formed identifiers; a users table of an earlier
// release loses its XML column.
TEST_F(MetadataCatalogue, AnExistingCatalogueIsChecked) {
    ASSERT_EQ(add(), "<OK/>");
    const zeltest::Instance& instance = zeltest::Instance::get();
    // Puts the users table into the state of the earlier release, which the next add() has to
    // bring up to date.
    instance.run("ALTER TABLE zel.mdtcatu ADD COLUMN xml integer");
    EXPECT_EQ(add(), "<OK/>");
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'zel' "
                   "AND table_name = 'mdtcatu' AND column_name = 'xml'"),
              std::vector<std::string>{"0"});
    const auto root = rows("SELECT docuuid FROM zel.mdtcat WHERE folder = 2");
    // Has to stop the test here, because root[0] goes into the undo statements below.
    ASSERT_EQ(root.size(), 1u);
    // The cases are a second root, no root at all, and one root whose identifier lacks its braces.
    // Each undo finds its row by a column the change left alone: by docuuid where folder was
    // changed, by folder where docuuid was changed.
    const struct {
        std::string change, undo;
        const char* error;
    } cases[] = {
        {"INSERT INTO zel.mdtcat (docid, docuuid, folder) VALUES (950, "
         "'{CCCCCCCC-0000-0000-0000-000000000003}', 2)",
         "DELETE FROM zel.mdtcat WHERE docid = 950", "msgNOROOT"},
        {"UPDATE zel.mdtcat SET folder = 0 WHERE folder = 2",
         "UPDATE zel.mdtcat SET folder = 2 WHERE docuuid = '" + root[0] + "'", "msgNOROOT"},
        {"UPDATE zel.mdtcat SET docuuid = 'CCCCCCCC-0000-0000-0000-000000000003' WHERE folder = 2",
         "UPDATE zel.mdtcat SET docuuid = '" + root[0] + "' WHERE folder = 2", "msgINVUUID"},
    };
    for (const auto& c : cases) {
        instance.run(c.change);
        const std::string answer = add();
        EXPECT_TRUE(has(answer, std::string(c.error) + "</ERROR>")) << c.change << "\n" << answer;
        // Undone before the next case; otherwise its error could come from this damage and not
        // from its own.
        instance.run(c.undo);
    }
    // Shows that the undo statements restored the catalogue, and that a failed check leaves the
    // service able to be configured again.
    EXPECT_EQ(add(), "<OK/>");
}

TEST_F(MetadataCatalogue, ConfigurationErrorsAreAnswered) {
    // Each case has one thing wrong. The table name with a semicolon is refused with the same
    // msgNOTABLE as a missing one.
    const struct {
        std::string config;
        std::string head;
        const char* error;
    } cases[] = {
        {"<METADATA_CONTENT minwordlength=\"0\" />", "", "msgINVMINWORDLENGTH"},
        {"<METADATA_CONTENT minwordlength=\"x5\" />", "", "msgINVMINWORDLENGTH"},
        {"<OUTPUT path=\"/tmp\" />", "", "msgNOBASEURL"},
        {"<ADMIN_TABLE idcolumn=\"ID\" insert=\"x\" />", "", "msgNOTABLE"},
        {"<ADMIN_TABLE tablename=\"a; DROP TABLE b\" idcolumn=\"ID\" insert=\"x\" />", "",
         "msgNOTABLE"},
        {"<ADMIN_TABLE tablename=\"A\" idcolumn=\"ID\" insert=\"x\"><RESPONSE_COLUMN/>"
         "</ADMIN_TABLE>",
         "", "msgNOCOL"},
        {"", "<IMAGE url=\"u\" />", "msgNOPATH"},
    };
    for (const auto& c : cases) {
        // All cases go to the same service of the same component, so settings accepted in one case
        // are still there in the next.
        const std::string answer =
            ask(*server.get(), addService("books", c.head, c.config, false, kPrefix), "books");
        EXPECT_TRUE(has(answer, std::string(c.error) + "</ERROR>")) << c.config << "\n" << answer;
    }
    // Settings stored before an error stay; a fresh component for the rest.
    EXPECT_EQ(server->getCurrentService()->adminTable, COruUString(u"A"));
    server.reset(new MetadataServer());
    server->initialize(controller.get(), nullptr);
    // A complete configuration without an output location connects and sets
    // the catalogue up, then says what is missing.
    EXPECT_TRUE(has(add("", ""), "msgNOCONFIG</ERROR>"));
    EXPECT_EQ(tables().size(), 5u);
    // OUTPUT in place of IMAGE.
    EXPECT_EQ(add("<OUTPUT baseurl=\"http://h/o\" path=\"/tmp\" /><METADATA_CONTENT "
                  "minwordlength=\"5x\" index_words=\"Manual\" private=\"TRUE\" />",
                  ""),
              "<OK/>");
    _InstanceData* s = server->getCurrentService();
    // "5x" is read as 5 from its leading digits, while "x5", which has none, and "0" were refused
    // above.
    EXPECT_EQ(s->minWordLength, 5);
    // The value "Manual" turns the indexing of words off.
    EXPECT_FALSE(s->indexWords);
    EXPECT_EQ(s->privateDefault, 1);
    EXPECT_EQ(s->outputUrl, COruUString(u"http://h/o"));
}

// The workspace's localcodepage setting: absent, the service's texts are in
// the process's code page; "false" (any case) keeps UTF-8 and rewrites the
// instance text for a UTF-8 connection.
TEST_F(MetadataCatalogue, TheCodePageFollowsTheWorkspace) {
    EXPECT_EQ(add(), "<OK/>");
    // Null stands for the process's own code page, the case without a localcodepage setting.
    EXPECT_EQ(server->getCurrentService()->codePage, nullptr);
    // The controller keeps the last instance text it was given; without the setting the name
    // arrives unchanged.
    EXPECT_EQ(controller->lastInstance, zeltest::Instance::get().instanceName());
    const std::string request =
        kVel + "<VELXML><ADMIN><ADDSERVICE name=\"utf\"><IMAGE url=\"u\" path=\"/tmp\" /><CONFIG>"
               "<METADATA_CONFIG><WORKSPACES><ZELWORKSPACE name=\"w\" server=\"dbhost\" "
               "instance=\"port:5151\" database=\"cat\" user=\"zel\" password=\"x\" "
               "localcodepage=\"False\" /></WORKSPACES></METADATA_CONFIG></CONFIG></ADDSERVICE>"
               "</ADMIN></VELXML>";
    // The connection is expected to fail; the request serves to show the text that was built for
    // it.
    EXPECT_EQ(errorOf(ask(*server.get(), request, "utf")), "msgCONNECTERR");
    // Server "dbhost", instance "port:5151" and database "cat" become zel:dbhost:5151/cat,
    // followed by the two settings that ask for UTF-8.
    EXPECT_EQ(controller->lastInstance,
              "zel:dbhost:5151/cat;NLS_LANG=AMERICAN_AMERICA.UTF8;DB2CODEPAGE=1208");
    // The code page is stored with the service although the connection failed.
    ASSERT_NE(server->getCurrentService()->codePage, nullptr);
    EXPECT_STREQ(server->getCurrentService()->codePage, "UTF8");
    // The rewritten text reaches the instance through its listener.
    const std::string utf8 = addService(
        "utf8", "<IMAGE url=\"http://h/o\" path=\"/tmp\" />",
        "<WORKSPACES>" + workspace("localcodepage=\"false\"") + "</WORKSPACES>", false, kPrefix);
    EXPECT_EQ(ask(*server.get(), utf8, "utf8"), "<OK/>");
    EXPECT_STREQ(server->getCurrentService()->codePage, "UTF8");
}

// Users are added on their first request (the name with its quote intact,
// cut to 64 characters) and found again later; anonymous requests touch no
// users row.
TEST_F(MetadataCatalogue, UsersAreAddedAndFound) {
    ASSERT_EQ(add(), "<OK/>");
    // UNKNOWN is no command, so the request ends in an error, but only after the user has been
    // looked up or added, which is all that is needed here.
    const std::string request = kVel + "<VELXML><REQUEST><UNKNOWN/></REQUEST></VELXML>";
    const std::string quoted = "o'brien";
    EXPECT_TRUE(
        has(ask(*server.get(), request, "books", quoted, "metadata_publisher"), "</ERROR>"));
    // The id belongs to the latest request, so it has to be read before the next one replaces it.
    const long id = server->getUserId();
    EXPECT_GT(id, 0);
    // Besides the user the catalogue was made by, who owns the root.
    const std::string others =
        " FROM zel.mdtcatu WHERE userid <> (SELECT owner FROM zel.mdtcat WHERE folder = 2)";
    EXPECT_EQ(rows("SELECT username" + others), std::vector<std::string>{quoted});
    ask(*server.get(), request, "books", quoted, "metadata_publisher");
    // The same id as before: the second request found the row instead of adding another.
    EXPECT_EQ(server->getUserId(), id);
    const std::string longName(70, 'n');
    ask(*server.get(), request, "books", longName);
    // A new user gets a higher id than those before.
    EXPECT_GT(server->getUserId(), id);
    EXPECT_EQ(rows("SELECT length(username) FROM zel.mdtcatu WHERE username LIKE 'nnn%'"),
              std::vector<std::string>{"64"});
    // A name of 70 letters of two bytes each is cut to 64 letters too.
    std::string wide;
    // 70 letters make 140 bytes. A cut at 64 bytes would leave 32 letters, so this tells a cut by
    // letters from a cut by bytes.
    for (int i = 0; i < 70; ++i)
        wide += "\xC3\xA9";
    ask(*server.get(), request, "books", wide);
    EXPECT_GT(server->getUserId(), 0);
    // char_length counts letters and not bytes: the 64 letters kept take 128 bytes.
    EXPECT_EQ(rows("SELECT char_length(username) FROM zel.mdtcatu WHERE username LIKE '\xC3\xA9%'"),
              std::vector<std::string>{"64"});
    ask(*server.get(), request, "books");
    // Id 0 stands for no user; the value of the request before must not linger.
    EXPECT_EQ(server->getUserId(), 0);
    // The quoted name, the long one and the wide one; neither the repeated nor the anonymous
    // request added a row.
    EXPECT_EQ(rows("SELECT count(*)" + others), std::vector<std::string>{"3"});
}

// A connection the database side has dropped is marked broken and made
// again within the request, which then goes on as usual.
TEST_F(MetadataCatalogue, ALostConnectionIsMadeAgain) {
    ASSERT_EQ(add(), "<OK/>");
    const std::string request = kVel + "<VELXML><REQUEST><UNKNOWN/></REQUEST></VELXML>";
    // msgINVTAG is the mark of a request that got through the connection and the user look-up as
    // far as its command.
    EXPECT_EQ(errorOf(ask(*server.get(), request, "books", "ann")), "msgINVTAG");
    const long id = server->getUserId();
    // If no connection was ended, the second request would succeed without showing anything, so
    // the test stops.
    ASSERT_GT(zeltest::Instance::get().killServers(), 0);
    ScopedLineLog lines;
    // The same answer as before the loss, not msgCONNECTERR: the requester sees nothing of the
    // broken connection.
    EXPECT_EQ(errorOf(ask(*server.get(), request, "books", "ann")), "msgINVTAG") << lines.log.lines;
    EXPECT_EQ(server->getUserId(), id);
}

// Documents are found by identifier under the user's visibility: another
// user's private document only by browsers of all and administrators; an
// identifier with a quote matches only itself.
TEST_F(MetadataCatalogue, DocumentLookupsFollowTheRole) {
    ASSERT_EQ(add(), "<OK/>");
    // Document 900 is private and 901 is not; both belong to owner 77 and not to "reader". The
    // doubled quote in the second identifier is SQL for a single one.
    zeltest::Instance::get().run(
        "INSERT INTO zel.mdtcat (docid, docuuid, owner, private, folder) VALUES "
        "(900, '{11111111-1111-1111-1111-111111111111}', 77, 1, 0), "
        "(901, '{22222222-2222-2222-2222-22222222''22}', 77, 0, 0)");
    const std::string request = kVel + "<VELXML><REQUEST><UNKNOWN/></REQUEST></VELXML>";
    const struct {
        const char* role;
        long expected;
    } roles[] = {{"", 0},
                 {"metadata_browser_all", 1},
                 {"metadata_publisher", 0},
                 {"metadata_service_author", 0},
                 {"metadata_administrator", 1}};
    for (const auto& r : roles) {
        // The look-ups below take no user or role; they work with those of the latest request, so
        // it has to come first.
        ask(*server.get(), request, "books", "reader", r.role);
        COruUString uuid(u"{11111111-1111-1111-1111-111111111111}");
        // -1 can be no real count, so a look-up that failed to set it would be noticed.
        long docId = 0, count = -1;
        // The result says whether the query worked, not whether anything was found: it is true
        // even where count is 0.
        ASSERT_TRUE(server->ZESelectMetadataDocID(uuid, &docId, &count, 1)) << r.role;
        EXPECT_EQ(count, r.expected) << r.role;
        // When nothing matches, the id is 0 and no trace of the hidden document.
        EXPECT_EQ(docId, r.expected ? 900 : 0) << r.role;
        COruUString quoted(u"{22222222-2222-2222-2222-22222222'22}");
        ASSERT_TRUE(server->ZESelectMetadataDocID(quoted, &docId, &count, 1));
        EXPECT_EQ(count, 1);
        EXPECT_EQ(docId, 901);
        // Pasted into a quoted condition as it stands, this text would read docuuid = 'x' OR
        // '1'='1' and match every row. A count of 0 shows that it is compared as one value.
        COruUString injected(u"x' OR '1'='1");
        ASSERT_TRUE(server->ZESelectMetadataDocID(injected, &docId, &count, 1));
        EXPECT_EQ(count, 0);
    }
    long count = 0;
    // Unlike the look-ups above, this returns 0 for success and hands the count back through its
    // last argument.
    EXPECT_EQ(server->SelectCountFrom("MdtCat", "Folder = 2", count), 0);
    EXPECT_EQ(count, 1);
}

// The admin table gets the root document's row when the catalogue is set
// up (the template's "%s" takes the identifier, its escaped entities
// resolved once more), once.
TEST_F(MetadataCatalogue, TheAdminTableGetsTheRootRow) {
    const zeltest::Instance& instance = zeltest::Instance::get();
    // The name lies outside the MdtCat prefix, so the test drops this table itself, here in case
    // an earlier run was cut short and again at the end.
    instance.run("DROP TABLE IF EXISTS zel.mdtadmin");
    instance.run("CREATE TABLE zel.mdtadmin (docid varchar(40), note varchar(10))");
    // Lets the component use the table whichever user it connects as.
    instance.run("GRANT ALL ON zel.mdtadmin TO PUBLIC");
    // The note is unescaped twice: the XML parser turns n&amp;lt;1 into n&lt;1, and resolving the
    // entities once more gives n<1. The quotes around %s belong to the template, so the identifier
    // lands inside an SQL string.
    const std::string admin =
        "<ADMIN_TABLE tablename=\"mdtadmin\" idcolumn=\"docid\" "
        "insert=\"INSERT INTO mdtadmin (docid, note) VALUES ('%s', 'n&amp;lt;1')\" />";
    // The admin table is configured before the workspace, so that it takes
    // part in the set-up.
    ScopedLineLog lines;
    const std::string answer =
        ask(*server.get(),
            addService("books", "<IMAGE url=\"http://h/o\" path=\"/tmp\" />", admin, true, kPrefix),
            "books");
    EXPECT_EQ(answer, "<OK/>") << lines.log.lines;
    const auto root = rows("SELECT docuuid FROM zel.mdtcat WHERE folder = 2");
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(rows("SELECT docid || '|' || note FROM zel.mdtadmin"),
              std::vector<std::string>{root[0] + "|n<1"});
    COruUString doc(root[0].c_str(), nullptr);
    // Inserting an identifier that already has its row succeeds and adds no second one.
    EXPECT_TRUE(server->ZEInsertAdminTable(doc));
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtadmin"), std::vector<std::string>{"1"});
    // The quote has to be doubled on its way into the template, or the statement would end inside
    // the identifier; the row is then found under the original text.
    COruUString quoted(u"{x'y}");
    EXPECT_TRUE(server->ZEInsertAdminTable(quoted));
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtadmin WHERE docid = '{x''y}'"),
              std::vector<std::string>{"1"});
    EXPECT_TRUE(server->ZEDeleteAdminTable(quoted));
    // Only the row of the given identifier went; the root's is still there.
    EXPECT_EQ(rows("SELECT docid FROM zel.mdtadmin"), std::vector<std::string>{root[0]});
    instance.run("DROP TABLE IF EXISTS zel.mdtadmin");
}

// The catalogue's view shows the main table's columns but the row number
// and the document; made once.
TEST_F(MetadataCatalogue, TheViewIsMadeOnce) {
    ASSERT_EQ(add(), "<OK/>");
    ScopedLineLog lines;
    // Returns 0 for success; the lines printed on failure are those since the scope above began.
    ASSERT_EQ(server->ZECreateView(), 0) << lines.log.lines;
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'zel' "
                   "AND table_name = 'mdtcat_v'"),
              std::vector<std::string>{"19"});
    EXPECT_EQ(rows("SELECT datasetname FROM zel.mdtcat_v WHERE folder = 2"),
              std::vector<std::string>{"Root"});
    // The view exists by now, and the call still reports success.
    EXPECT_EQ(server->ZECreateView(), 0);
}

// ---- publish commands ----------------------------------------------------------------

class MetadataPublish : public MetadataCatalogue {
  protected:
    void SetUp() override {
        MetadataCatalogue::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. Without this
        // check the code below would go on without a usable server.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(add(), "<OK/>");
        // Ann and Bob become users; each owns one document, Bob's private.
        publish("<GET_UUID count=\"0\"/>", "ann");
        // A request for 0 identifiers changes no document; it is sent for its side effect of
        // registering the user, whose id is read before Bob's request replaces it.
        ann = server->getUserId();
        publish("<GET_UUID count=\"0\"/>", "bob");
        bob = server->getUserId();
        ASSERT_GT(ann, 0);
        // The ownership tests mean something only if the two ids differ.
        ASSERT_GT(bob, ann);
        // Written straight to the table, so the publish tests do not depend on the commands they
        // check. The identifiers are fixed and known to each test.
        zeltest::Instance::get().run(
            "INSERT INTO zel.mdtcat (docid, docuuid, datasetname, owner, private, folder) "
            "VALUES (900, '" +
            kAnns + "', 'Rivers', " + std::to_string(ann) + ", 0, 0), (901, '" + kBobs +
            "', 'Lakes', " + std::to_string(bob) + ", 1, 0)");
    }
    std::string publish(const std::string& command, const std::string& user,
                        const std::string& role = "metadata_publisher") {
        return publishAs(*server.get(), command, user, role);
    }
    // The outcome of a command that was dispatched: "OK" or a message key. A command name that is
    // not known is answered with an ERROR element instead, which errorOf reads.
    static std::string action(const std::string& answer) {
        return between(answer, "<METADATA_ACTION>\r\n", "\r\n</METADATA_ACTION>");
    }
    // docid here is the identifier in braces, matched against docuuid, and not the numeric docid
    // column. A missing row gives "(none)", so it cannot be taken for an empty value.
    std::string column(const std::string& column, const std::string& docid) {
        const auto r =
            rows("SELECT " + column + " FROM zel.mdtcat WHERE docuuid = '" + docid + "'");
        return r.empty() ? "(none)" : r[0];
    }
    const std::string kAnns = "{AAAAAAAA-0000-0000-0000-000000000001}";
    const std::string kBobs = "{BBBBBBBB-0000-0000-0000-000000000002}";
    long ann = 0, bob = 0;
};

TEST_F(MetadataPublish, RolesAndDispatch) {
    for (const char* role : {"", "metadata_browser_all"})
        EXPECT_EQ(action(publish("<RESET tables=\"true\"/>", "ann", role)), "msgNOPERMISSION");
    // A service author may not change owners either, not even of a document that the requester
    // owns.
    EXPECT_EQ(action(publish("<CHANGE_OWNER docid=\"" + kAnns + "\" newowner=\"bob\"/>", "ann",
                             "metadata_service_author")),
              "msgNOPERMISSION");
    EXPECT_EQ(action(publish("<PUT_USER/>", "ann")), "msgINVVELXML");
    // Lower-case names are dispatched; only the first command runs.
    EXPECT_EQ(action(publish("<!--x--><rename_metadata docid=\"" + kAnns +
                                 "\" newname=\"Streams\"/><RENAME_METADATA docid=\"" + kAnns +
                                 "\" newname=\"Other\"/>",
                             "ann")),
              "OK");
    // "Streams" and not "Other": the leading comment was passed over and the second rename did not
    // run.
    EXPECT_EQ(column("datasetname", kAnns), "Streams");
    // A first element that is no command is not known.
    EXPECT_EQ(errorOf(publish("<NOTHING/><RENAME_METADATA docid=\"" + kAnns + "\" newname=\"x\"/>",
                              "ann")),
              "msgINVTAG");
    // The rename after the unknown element was not carried out; only the first element decides.
    EXPECT_EQ(column("datasetname", kAnns), "Streams");
    EXPECT_EQ(action(publish("<RENAME_METADATA newname=\"x\"/>", "ann")), "msgNOUSERID");
    EXPECT_EQ(action(publish("<RENAME_METADATA docid=\"" + kAnns + "\"/>", "ann")), "msgNONEWNAME");
}

// Renames and privacy changes touch the requester's own documents (an
// administrator renames any); owner changes need a known user.
TEST_F(MetadataPublish, EditsFollowOwnership) {
    // "OK" says that the command ran, not that a row was changed, so each edit is followed by a
    // look at the column.
    EXPECT_EQ(action(publish("<RENAME_METADATA docid=\"" + kBobs + "\" newname=\"Mine\"/>", "ann")),
              "OK");
    EXPECT_EQ(column("datasetname", kBobs), "Lakes");
    // Longer than the name column takes: 300 letters are cut to 255, without an error.
    const std::string longName(300, 'w');
    EXPECT_EQ(
        action(publish("<RENAME_METADATA docid=\"" + kBobs + "\" newname=\"" + longName + "\"/>",
                       "ann", "metadata_administrator")),
        "OK");
    EXPECT_EQ(column("datasetname", kBobs), std::string(255, 'w'));
    // The value is compared without regard to case, and anything other than "true" counts as
    // false: "yes" below makes the document public again.
    EXPECT_EQ(action(publish("<CHANGE_METADATA_ACCESS docid=\"" + kAnns + "\" private=\"TRUE\"/>",
                             "ann")),
              "OK");
    EXPECT_EQ(column("private", kAnns), "1");
    EXPECT_EQ(
        action(publish("<CHANGE_METADATA_ACCESS docid=\"" + kAnns + "\" private=\"yes\"/>", "ann")),
        "OK");
    EXPECT_EQ(column("private", kAnns), "0");
    EXPECT_EQ(action(publish("<CHANGE_METADATA_ACCESS docid=\"" + kBobs + "\" private=\"false\"/>",
                             "ann", "metadata_administrator")),
              "OK");
    // The administrator's wider rights cover renaming but not privacy, so Bob's document stays
    // private although the answer was "OK".
    EXPECT_EQ(column("private", kBobs), "1");
    EXPECT_EQ(action(publish("<CHANGE_METADATA_ACCESS docid=\"" + kAnns + "\"/>", "ann")),
              "msgNOPRIVATE");
    EXPECT_EQ(action(publish("<CHANGE_OWNER docid=\"" + kAnns + "\" newowner=\"nobody\"/>", "ann",
                             "metadata_administrator")),
              "msgUSERNOTFOUND");
    // The refused change left the owner as it was.
    EXPECT_EQ(column("owner", kAnns), std::to_string(ann));
    EXPECT_EQ(action(publish("<CHANGE_OWNER docid=\"" + kAnns + "\" newowner=\"bob\"/>", "ann",
                             "metadata_administrator")),
              "OK");
    EXPECT_EQ(column("owner", kAnns), std::to_string(bob));
    // A quote in the identifier matches nothing else.
    EXPECT_EQ(action(publish("<RENAME_METADATA docid=\"x' OR '1'='1\" newname=\"All\"/>", "ann",
                             "metadata_administrator")),
              "OK");
    // Sent as administrator, for whom ownership does not narrow the rename: had the identifier
    // been read as a condition, all rows would now be called "All".
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcat WHERE datasetname = 'All'"),
              std::vector<std::string>{"0"});
}

TEST_F(MetadataPublish, RowIdsAndUuids) {
    std::string answer = publish("<GET_METADATA_ID docid=\"" + kAnns + "\"/>", "ann");
    EXPECT_TRUE(has(answer, "<METADATA><DATASET_ID docid=\"900\" />\r\n</METADATA>")) << answer;
    answer = publish("<GET_METADATA_ID docid=\"" + kBobs + "\"/>", "ann");
    // A private document of someone else is answered like one that does not exist, with an empty
    // METADATA element and no error.
    EXPECT_EQ(answer, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                      "version=\"1.1\"><RESPONSE><METADATA>\r\n</METADATA></RESPONSE></VELXML>");
    // This role can find private documents in the look-up test, yet the command itself is closed
    // to it.
    answer = publish("<GET_METADATA_ID docid=\"" + kBobs + "\"/>", "ann", "metadata_browser_all");
    EXPECT_EQ(action(answer), "msgNOPERMISSION");
    const struct {
        const char* attributes;
        size_t count;
    } cases[] = {{"", 1}, {" count=\"3\"", 3}, {" count=\"0\"", 0}};
    for (const auto& c : cases) {
        answer = publish(std::string("<GET_UUID") + c.attributes + "/>", "ann");
        // A set, so the size check at the end fails on repeated identifiers as well as on a wrong
        // number.
        std::set<std::string> uuids;
        for (size_t at = answer.find("<UUID>"); at != std::string::npos;
             at = answer.find("<UUID>", at + 1)) {
            // 6 is the length of <UUID>, and 38 that of an identifier with its braces.
            const std::string uuid = answer.substr(at + 6, 38);
            EXPECT_EQ(uuid.front(), '{');
            EXPECT_EQ(uuid.back(), '}');
            // Generated identifiers use capital hexadecimal letters.
            EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos) << uuid;
            uuids.insert(uuid);
        }
        EXPECT_EQ(uuids.size(), c.count) << answer;
    }
}

TEST_F(MetadataPublish, ResetMakesAFreshCatalogue) {
    const auto root = rows("SELECT docuuid FROM zel.mdtcat WHERE folder = 2");
    // Without the tables attribute the command is answered "OK" and deletes nothing: the root and
    // the two documents of SetUp make 3.
    EXPECT_EQ(action(publish("<RESET/>", "ann", "metadata_administrator")), "OK");
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcat"), std::vector<std::string>{"3"});
    EXPECT_EQ(action(publish("<RESET tables=\"True\"/>", "ann", "metadata_administrator")), "OK");
    const auto fresh = rows("SELECT docuuid FROM zel.mdtcat WHERE folder = 2");
    ASSERT_EQ(fresh.size(), 1u);
    // A new identifier shows that the root was made again and did not merely survive the emptying.
    EXPECT_NE(fresh, root);
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcat"), std::vector<std::string>{"1"});
    // The users are gone but the one the fresh root belongs to.
    EXPECT_EQ(rows("SELECT u.username FROM zel.mdtcatu u, zel.mdtcat c WHERE c.folder = 2 AND "
                   "c.owner = u.userid"),
              rows("SELECT username FROM zel.mdtcatu"));
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcatu"), std::vector<std::string>{"1"});
}

// An index-definition file: its tags come into the index with their paths
// and data types; a malformed line refuses the file with a message naming
// what is wrong and its line.
TEST(MetadataIndexFile, TagsAreReadAndMalformedLinesRefused) {
    ZEL_NEED_INSTANCE();
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    ASSERT_NE(c, nullptr);
    const std::string path = "/tmp/mdidx_" + std::to_string(getpid()) + ".txt";
    // Writes the text to a file, has it read into the index, and hands back the return code
    // together with what was printed. It uses c and path by reference, so both must outlive it.
    auto read = [&](const std::string& text, std::string& printed, ZE_XMLINDEXINFO index) {
        // The unnamed stream is destroyed at the end of the statement, so the file is complete and
        // closed before it is read.
        std::ofstream(path) << text;
        // The reader reports what is wrong on standard output, so that is captured around the call
        // alone.
        testing::internal::CaptureStdout();
        const int rc = S_populate_index_from_file(c, path.c_str(), index);
        // Moves text still held in the C library's buffer into the capture before it ends.
        std::fflush(stdout);
        printed = testing::internal::GetCapturedStdout();
        std::remove(path.c_str());
        return rc;
    };
    {
        ZE_XMLINDEXINFO index = nullptr;
        ASSERT_EQ(ZE_xmlindexinfo_create(&index), 0);
        std::string printed;
        // The second tag has no EXCLUSION line, which is allowed, and the DESCRIPTION line before
        // the first tag adds no tag.
        EXPECT_EQ(read("DESCRIPTION: words\n##TAG\nLOCATION PATH: /a/b\nDATA TYPE: STRING\n"
                       "EXCLUSION: FALSE\nEND\n##TAG\nLOCATION PATH: /a/c\nDATA TYPE: DOUBLE\n"
                       "END\n",
                       printed, index),
                  0)
            << printed;
        LONG count = 0;
        ZE_XMLTAGINFO* tags = nullptr;
        ASSERT_EQ(ZE_xmlindexinfo_get_tags(index, &count, &tags), 0);
        // names holds two entries, so a different count must end the test before the loop.
        ASSERT_EQ(count, 2);
        const char* names[] = {"/a/b", "/a/c"};
        for (LONG i = 0; i < count; ++i) {
            CHAR name[1024] = {0};
            LONG type = 0;
            EXPECT_EQ(ZE_xmltaginfo_get_name(tags[i], name), 0);
            EXPECT_STREQ(name, names[i]);
            EXPECT_EQ(ZE_xmltaginfo_get_data_type(tags[i], &type), 0);
            // The tags come back in file order: /a/b with STRING has type 1, /a/c with DOUBLE has
            // type 2.
            EXPECT_EQ(type, i + 1);
        }
        // The caller frees both the array, which needs its count, and the index.
        ZE_xmltaginfo_free_array(count, tags);
        ZE_xmlindexinfo_free(index);
    }
    const struct {
        const char* text;
        const char* printed;
    } refused[] = {
        {"##TAG\nLOCATION PATH: /a\nDATA TYPE: varchar\nEND\n",
         "Invalid data type:  varchar\n (line 3)"},
        {"##TAG\nLOCATION PATH: /a\nEXCLUSION: maybe\nEND\n",
         "Invalid exclusion value:  maybe\n (line 3)"},
        {"##TAG\nEND\n", "Error: Encountered END of tag without LOCATION PATH. (line 2)\n"},
        {"END\n", "Error: Encountered END without ##TAG. (line 1)"},
        {"##TAG\nLOCATION PATH: /a\n##TAG\n",
         "Error: New ##TAG encountered before END of previous tag (line 3)."},
    };
    for (const auto& r : refused) {
        // Adds the text of the file to a failure message, as the checks below do not say which
        // case they belong to.
        SCOPED_TRACE(r.text);
        // A new index for each case, so tags read before a refusal cannot reach the next one.
        ZE_XMLINDEXINFO index = nullptr;
        ASSERT_EQ(ZE_xmlindexinfo_create(&index), 0);
        std::string printed;
        EXPECT_EQ(read(r.text, printed, index), -1);
        // Compares the whole output, so a second message after the first would fail too.
        EXPECT_EQ(printed, r.printed);
        ZE_xmlindexinfo_free(index);
    }
    ZE_connection_free(c);
}
