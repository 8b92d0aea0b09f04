/*
 * Drives the parser with whole request texts and checks the status, the document it yields, the
 * text written from that document and the error message. The helpers parse, written and error work
 * on the fixture's one parser, and what they report depends on earlier parses, so the order of
 * calls inside a test matters. The tests go from frame elements and command dispatch over the
 * kinds of input, DOCTYPE handling and nesting limits to separators, locale, object lifetime and
 * failing allocations. A failing status does not by itself mean that there is no document: that
 * depends on how far the read came.
 */
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "CVxlAttrImpl.h"
#include "IOruServerInputStream.h"
#include "IVxlGetServiceInfo.h"
#include "OruAllocHook.h"
#include "VxlCatalogHandler.h"
#include "VxlIds.h"
#include "VxlParserTest.h"
#include "VxlStatus.h"

namespace {

// Keeps the caller's pointer without copying the text, so the string must outlive the stream. A
// null text is a legal case here and makes the parser see a stream without input.
class TextStream : public IOruServerInputStream {
  public:
    explicit TextStream(const char* text) : m_text(text) {}
    const char* getText() override { return m_text; }

  private:
    const char* m_text;
};

// A file removed again when the test ends.
class TempFile {
  public:
    explicit TempFile(const std::string& content) {
        // mkstemp overwrites the X characters with a unique suffix, so the name has to be a
        // writable array and not a pointer to a literal.
        char name[] = "/tmp/vxlparserXXXXXX";
        int fd = mkstemp(name);
        close(fd);
        m_path = name;
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before a test opens it by its path.
        std::ofstream(m_path) << content;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// The fields attribute shows up again in the written text, so a test can tell that the request was
// really read and not just accepted.
const char* kServiceInfo = "<GET_SERVICE_INFO fields=\"true\"/>";

} // namespace

// The status tells at which level the frame broke: a wrong root, or an unknown element under
// VELXML, ADMIN or REQUEST, has its own code, while a frame with no command at all gives plain
// VXL_FAILURE. Element names are matched without regard to case.
TEST_F(VxlParserTest, FrameStatuses) {
    struct Row {
        std::string xml;
        int status;
    };
    const std::vector<Row> rows = {
        {"<OTHER><REQUEST><GET_SERVICE_INFO/></REQUEST></OTHER>", VXL_VELXML_TAGNOTFOUND},
        {"<VELXML><FRAME><GET_SERVICE_INFO/></FRAME></VELXML>", VXL_VELXML_UNKNOWNCOMMAND},
        {"<VELXML><ADMIN><DROPSERVICE name=\"a\"/></ADMIN></VELXML>", VXL_ADMIN_UNKNOWNCOMMAND},
        {"<VELXML><REQUEST><GET_MAP/></REQUEST></VELXML>", VXL_REQUEST_UNKNOWNCOMMAND},
        {"<VELXML/>", VXL_FAILURE},
        {"<VELXML><REQUEST/></VELXML>", VXL_FAILURE},
        // The command is the second element in document order.
        {"<VELXML><REQUEST/><GET_SERVICE_INFO/></VELXML>", VXL_SUCCESS},
        {"<velxml><request><get_service_info/></request></velxml>", VXL_SUCCESS},
        {"<VelXml><Admin><RemoveService name=\"a\"/></Admin></VelXml>", VXL_SUCCESS},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parse(row.xml), row.status) << row.xml;
        TOruRef<IVxlDocument> d(parser->getDocument());
        // In these rows a document exists exactly when the status is success, because the failures
        // happen before any command is recognised. FailedReadKeepsTheDocument shows the other kind
        // of failure.
        EXPECT_EQ(d.get() != nullptr, row.status == VXL_SUCCESS) << row.xml;
    }
}

TEST_F(VxlParserTest, EveryCommandReachesItsDocument) {
    struct Case {
        std::string text;
        int status;
    };
    // A service name with a slash is treated as no name: ADDSERVICE name="a/b" gives the same
    // status as ADDSERVICE without the attribute. CONFIG stands directly under VELXML, with
    // neither REQUEST nor ADMIN around it, and is still dispatched, as its complaint about the
    // missing MAP shows.
    const Case cases[] = {
        // Each command is dispatched to its class, which reports its own
        // missing pieces.
        {request("<GET_IMAGE/>"), VXL_GETIMAGE_PROPERTIESNOTFOUND},
        {request("<GET_FEATURES/>"), VXL_GETFEATURES_LAYERNOTFOUND},
        {request("<GET_GEOCODE/>"), VXL_GETGEOCODE_LAYERNOTFOUND},
        {"<VELXML><ADMIN><ADDSERVICE/></ADMIN></VELXML>", VXL_ADDSERVICE_NAMENOTFOUND},
        {"<VELXML><ADMIN><CHANGESERVICE/></ADMIN></VELXML>", VXL_CHANGESERVICE_NAMENOTFOUND},
        {"<VELXML><ADMIN><ADDSERVICE name=\"a/b\"><CONFIG/></ADDSERVICE></ADMIN></VELXML>",
         VXL_ADDSERVICE_NAMENOTFOUND},
        {"<VELXML><CONFIG/></VELXML>", VXL_MAP_TAGNOTFOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.status) << c.text;
}

TEST_F(VxlParserTest, NullStreamKeepsDocumentAndMessage) {
    ASSERT_EQ(parse("<VELXML><REQUEST><BAD/></REQUEST></VELXML>"), VXL_REQUEST_UNKNOWNCOMMAND);
    // The message is copied now because it is compared after two more calls, a successful parse
    // and one without input, neither of which may change it.
    std::string failure = error();
    ASSERT_EQ(parse(request(kServiceInfo)), VXL_SUCCESS);
    // A null stream is turned down without touching the parser's state, so the document of the
    // parse before can still be written. The cast picks the stream overload, as parse accepts
    // other argument types too.
    EXPECT_EQ(parser->parse(static_cast<IOruServerInputStream*>(nullptr)), VXL_PARSER_NOINPUT);
    EXPECT_EQ(written(), "<GET_SERVICE_INFO fields=\"true\"/>\r\n");
    // A successful parse leaves the last failure's text.
    EXPECT_EQ(error(), failure);
}

// One request goes in as a stream, as a wide string and from a file named by a narrow and by a
// wide path, and must succeed each time. A stream with a null text and a null path both count as
// no input, whereas a path that cannot be opened is a plain failure.
TEST_F(VxlParserTest, InputKinds) {
    std::string text = request(kServiceInfo);
    TextStream stream(text.c_str());
    EXPECT_EQ(parser->parse(&stream), VXL_SUCCESS);
    TextStream none(nullptr);
    EXPECT_EQ(parser->parse(&none), VXL_PARSER_NOINPUT);

    COruUString wide(text.c_str());
    EXPECT_EQ(parser->parse(wide), VXL_SUCCESS) << error();
    EXPECT_EQ(written(), "<GET_SERVICE_INFO fields=\"true\"/>\r\n");

    TempFile file(text);
    EXPECT_EQ(parser->parseFile(file.path().c_str()), VXL_SUCCESS);
    COruUString widePath(file.path().c_str());
    EXPECT_EQ(parser->parseFile(widePath.getTerminatedBuffer()), VXL_SUCCESS);
    // parseFile takes narrow and wide paths, so a bare nullptr would not say which overload is
    // meant.
    EXPECT_EQ(parser->parseFile(static_cast<const char*>(nullptr)), VXL_PARSER_NOINPUT);
    EXPECT_EQ(parser->parseFile("/nonexistent/vxl/request.xml"), VXL_FAILURE);
    // The document from the successful reads above is gone by now, unlike after a null stream.
    EXPECT_EQ(parser->getDocument(), nullptr);
}

TEST_F(VxlParserTest, MalformedXmlGivesTheXmlParsersMessage) {
    EXPECT_EQ(parse("<VELXML><REQUEST><GET_SERVICE_INFO></REQUEST></VELXML>"), VXL_FAILURE);
    EXPECT_EQ(parser->getDocument(), nullptr);
    std::string msg = error();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The prefix is 29 characters long, so a size above 40 means that more than the position
    // was reported.
    EXPECT_EQ(msg.rfind("XML_FATALERROR line 1, column", 0), 0u) << msg;
    EXPECT_GT(msg.size(), 40u) << msg;

    // A text that ends with its elements still open is the other basic kind of malformed input; it
    // must fail with some message, whose wording is left open.
    EXPECT_EQ(parse("<VELXML><REQUEST>"), VXL_FAILURE);
    EXPECT_FALSE(error().empty());
}

// The whole document is refused even where the entity is merely declared. The temporary file holds
// a marker word that could turn up in the error text if its content had been read, and "root:"
// serves the same purpose for the document that names /etc/passwd.
TEST_F(VxlParserTest, ExternalEntityIsRefusedAndNeverFetched) {
    TempFile secret("TOPSECRETCONTENT");
    const std::vector<std::string> docs = {
        // Referenced in an attribute value and in text.
        "<!DOCTYPE VELXML [<!ENTITY x SYSTEM \"file://" + secret.path() +
            "\">]><VELXML><REQUEST><GET_SERVICE_INFO toctype=\"&x;\"/></REQUEST></VELXML>",
        "<!DOCTYPE VELXML [<!ENTITY x SYSTEM \"file://" + secret.path() +
            "\">]><VELXML><REQUEST><GET_SERVICE_INFO>&x;</GET_SERVICE_INFO></REQUEST></VELXML>",
        // Declared only.
        "<!DOCTYPE VELXML [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + request(kServiceInfo),
        // A parameter entity.
        "<!DOCTYPE VELXML [<!ENTITY % p SYSTEM \"file://" + secret.path() + "\"> %p;]>" +
            request(kServiceInfo),
    };
    for (const std::string& doc : docs) {
        EXPECT_EQ(parse(doc), VXL_FAILURE) << doc;
        EXPECT_EQ(parser->getDocument(), nullptr) << doc;
        EXPECT_EQ(error().find("TOPSECRET"), std::string::npos);
        EXPECT_EQ(error().find("root:"), std::string::npos);
        EXPECT_FALSE(error().empty());
    }
}

// Declarations that make a request valid against its internal subset (a
// document with a DOCTYPE is validated).
extern const char* kDeclarations;

// The words SYSTEM and PUBLIC in a comment or in an internal entity's value
// name nothing outside: such a document is read.
TEST_F(VxlParserTest, WordsInTheDoctypeAreNotExternalEntities) {
    // The second document goes further than being accepted: it expands the entity t inside an
    // attribute, so the value must arrive with both words in it.
    const std::vector<std::string> docs = {
        std::string("<!DOCTYPE VELXML [<!-- no SYSTEM or PUBLIC entity here -->") + kDeclarations +
            "]>" + request("<GET_SERVICE_INFO/>"),
        std::string("<!DOCTYPE VELXML [") + kDeclarations + "<!ENTITY t \"PUBLIC SYSTEM\">]>" +
            request("<GET_SERVICE_INFO toctype=\"&t;\"/>"),
    };
    for (const std::string& doc : docs) {
        EXPECT_EQ(parse(doc), VXL_SUCCESS) << doc << "\n" << error();
        TOruRef<IVxlDocument> d(parser->getDocument());
        EXPECT_NE(d.get(), nullptr);
    }
    // After the loop the parser holds the last document, the one with the entity, so this checks
    // the replaced text.
    EXPECT_EQ(written(), "<GET_SERVICE_INFO toctype=\"PUBLIC SYSTEM\"/>\r\n");
    // A public identifier alone is refused as well as a system one.
    EXPECT_EQ(
        parse("<!DOCTYPE VELXML PUBLIC \"-//X//DTD Y//EN\" \"y.dtd\">" + request(kServiceInfo)),
        VXL_FAILURE);
    EXPECT_FALSE(error().empty());
}

// A request nested deeper than the parser reads is refused with status 0 and
// a text that says why.
TEST_F(VxlParserTest, TooDeepNestingIsRefusedWithAMessage) {
    // Each round opens two elements, so 80 rounds nest 160 levels below GET_FEATURES, beyond the
    // 128 that the catalogue's message names.
    std::string query;
    for (int i = 0; i < 80; ++i)
        query += "<QUERY><BUFFER distance=\"1\">";
    for (int i = 0; i < 80; ++i)
        query += "</BUFFER></QUERY>";
    const std::string doc = request("<GET_FEATURES><LAYER id=\"1\"/>" + query + "</GET_FEATURES>");
    // The first pass uses whatever handler is already installed, the second a VxlCatalogHandler.
    // Both texts must mention the depth; the number is required from the catalogue alone.
    for (bool catalogue : {false, true}) {
        IOruErrorHandler* previous = g_pOruErrorHandler;
        TOruRef<VxlCatalogHandler> handler(catalogue ? new VxlCatalogHandler() : nullptr);
        if (handler.get())
            g_pOruErrorHandler = handler.get();
        EXPECT_EQ(parse(doc), VXL_FAILURE);
        const std::string text = error();
        // The global goes back to the previous handler before the new one is released, so it never
        // points to a destroyed object. The text was copied before that, and the check in between
        // is an EXPECT, since an ASSERT would return and leave the global set.
        g_pOruErrorHandler = previous;
        handler.reset();
        EXPECT_NE(text.find("deep"), std::string::npos) << text;
        if (catalogue) {
            EXPECT_NE(text.find("128"), std::string::npos) << text;
        }
    }
    // The next failure of another kind gets its own text again.
    EXPECT_EQ(parse(request("<GET_FEATURES/>")), VXL_GETFEATURES_LAYERNOTFOUND);
    EXPECT_EQ(error().find("deep"), std::string::npos) << error();
}

// The pointer itself is not const, so it has external linkage and matches the extern declaration
// that the tests above rely on. GET_SERVICE_INFO is declared empty with toctype as its sole
// attribute; a request that is meant to pass under these declarations must not carry fields, which
// would make it invalid.
const char* kDeclarations =
    "<!ELEMENT VELXML ANY><!ELEMENT REQUEST ANY><!ELEMENT GET_SERVICE_INFO EMPTY>"
    "<!ATTLIST GET_SERVICE_INFO toctype CDATA #IMPLIED>";

TEST_F(VxlParserTest, ExternalDtdIsNeverLoaded) {
    // Were it loaded, the request would be valid and get the default value.
    TempFile dtd(std::string(kDeclarations) +
                 "<!ATTLIST GET_SERVICE_INFO fields CDATA \"FROMDTD\">");
    // The DTD file exists and is readable at this point, so the failure cannot come from a missing
    // file.
    EXPECT_EQ(parse("<!DOCTYPE VELXML SYSTEM \"file://" + dtd.path() + "\">" +
                    request("<GET_SERVICE_INFO/>")),
              VXL_FAILURE);
    EXPECT_EQ(parser->getDocument(), nullptr);
    EXPECT_EQ(error().find("FROMDTD"), std::string::npos);
}

// a0 is "lol" and a1 to a9 each consist of ten references to the entity before, so a9 stands for
// 10^9 copies, or three billion characters, from a very short text. The parse has to fail without
// expanding that, and its message must contain 1000. A single internal entity must still work
// afterwards on the same parser.
TEST_F(VxlParserTest, EntityBombIsRefused) {
    std::string dtd = std::string("<!DOCTYPE VELXML [") + kDeclarations + "<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        std::string prev = "&a" + std::to_string(i - 1) + ";";
        std::string value;
        for (int k = 0; k < 10; ++k)
            value += prev;
        dtd += "<!ENTITY a" + std::to_string(i) + " \"" + value + "\">";
    }
    dtd += "]>";
    EXPECT_EQ(parse(dtd + request("<GET_SERVICE_INFO toctype=\"&a9;\"/>")), VXL_FAILURE);
    EXPECT_EQ(parser->getDocument(), nullptr);
    EXPECT_NE(error().find("1000"), std::string::npos) << error();
    // A few internal entities stay usable.
    EXPECT_EQ(parse(std::string("<!DOCTYPE VELXML [") + kDeclarations + "<!ENTITY t \"page\">]>" +
                    request("<GET_SERVICE_INFO toctype=\"&t;\"/>")),
              VXL_SUCCESS)
        << error();
    EXPECT_EQ(written(), "<GET_SERVICE_INFO toctype=\"page\"/>\r\n");
}

// By default the separators follow the request's version: 1.0 gives a comma for both, 1.1 a blank
// and a semicolon. setDefaultSeparators fixes the pair for later parses of either version, and
// setLocale without arguments lifts that again.
TEST_F(VxlParserTest, VersionChoosesSeparatorsUnlessFixed) {
    // Packs both separators, a bar and the version into one string, such as " ;|1.1". Without a
    // document the string is empty, which matches none of the expected values and so fails the
    // comparison.
    auto separators = [this]() {
        TOruRef<IVxlDocument> d(parser->getDocument());
        std::string s;
        if (!d.get())
            return s;
        s += static_cast<char>(d->getCSeparator()->getUChar());
        s += static_cast<char>(d->getTSeparator()->getUChar());
        s += "|" + utf8(d->getVersion()->getString());
        return s;
    };
    ASSERT_EQ(parse(request(kServiceInfo)), VXL_SUCCESS);
    EXPECT_EQ(separators(), ",,|1.0");
    ASSERT_EQ(parse(request(kServiceInfo, "1.1")), VXL_SUCCESS);
    EXPECT_EQ(separators(), " ;|1.1");

    parser->setDefaultSeparators(u',', u' ');
    ASSERT_EQ(parse(request(kServiceInfo, "1.1")), VXL_SUCCESS);
    EXPECT_EQ(separators(), ", |1.1");
    ASSERT_EQ(parse(request(kServiceInfo, "1.0")), VXL_SUCCESS);
    EXPECT_EQ(separators(), ", |1.0");

    parser->setLocale();
    ASSERT_EQ(parse(request(kServiceInfo, "1.1")), VXL_SUCCESS);
    EXPECT_EQ(separators(), " ;|1.1");
}

// The locale has to be set before the parse. It governs reading as well as writing: under de and
// DE the value 0,5 is accepted and comes back with its comma, under en and US the same holds for
// 0.5. The envelope's written form is not checked, as the comparison covers the start of the text.
TEST_F(VxlParserTest, LocaleChoosesNumberFormat) {
    COruUString de("de"), country("DE"), variant("");
    parser->setLocale(de, country, variant);
    ASSERT_EQ(parse(request("<GET_PROJECT accuracy=\"0,5\"><ENVELOPE minx=\"1\" miny=\"2\" "
                            "maxx=\"3\" maxy=\"4\"/></GET_PROJECT>")),
              VXL_SUCCESS);
    EXPECT_EQ(written().rfind("<GET_PROJECT accuracy=\"0,5\">", 0), 0u) << written();

    COruUString en("en"), us("US");
    parser->setLocale(en, us, variant);
    ASSERT_EQ(parse(request("<GET_PROJECT accuracy=\"0.5\"><ENVELOPE minx=\"1\" miny=\"2\" "
                            "maxx=\"3\" maxy=\"4\"/></GET_PROJECT>")),
              VXL_SUCCESS);
    EXPECT_EQ(written().rfind("<GET_PROJECT accuracy=\"0.5\">", 0), 0u) << written();
}

// Here the command is recognised and only its content is incomplete, so the document stays and its
// type names the command. A caller must go by the status, not by whether getDocument returns
// something.
TEST_F(VxlParserTest, FailedReadKeepsTheDocument) {
    EXPECT_EQ(parse(request("<GET_RASTER_INFO x=\"1\" y=\"2\"/>")),
              VXL_GETRASTERINFO_LAYERIDNOTFOUND);
    TOruRef<IVxlDocument> d(parser->getDocument());
    ASSERT_NE(d.get(), nullptr);
    EXPECT_EQ(d->getType(), VXL_IID_GETRASTERINFO);
}

TEST_F(VxlParserTest, DocumentOutlivesParser) {
    ASSERT_EQ(parse(request(kServiceInfo)), VXL_SUCCESS);
    TOruRef<IVxlDocument> d(parser->getDocument());
    // Destroys the parser while the document is still referenced; the document and its command
    // must not depend on anything the parser owned.
    parser.reset();
    TOruRef<IOruObject> info(d->queryInterface(VXL_IID_GETSERVICEINFO));
    ASSERT_NE(info.get(), nullptr);
    // The static_cast fits only the interface asked for in the queryInterface call above, so the
    // id and the type have to change together.
    EXPECT_TRUE(static_cast<IVxlGetServiceInfo*>(info.get())->getFields()->getBool());
}

TEST_F(VxlParserTest, QueryInterface) {
    for (long id : {24L, 9001L}) {
        TOruRef<IOruObject> o(parser->queryInterface(id));
        // The answer must be the parser itself and not some other object, hence the comparison of
        // addresses.
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(parser.get()));
    }
    EXPECT_EQ(parser->queryInterface(9002), nullptr);
    EXPECT_EQ(parser->clone(), nullptr);
}

// A service definition whose allocations fail, one at a time or all from
// the n-th on, is refused with a status, never read in part and never a
// crash: a read that succeeds gives the whole definition.
TEST_F(VxlParserTest, ADefinitionWhoseAllocationsFailIsRefusedWhole) {
    const std::string definition =
        "<VELXML><ADMIN><CHANGESERVICE name=\"world\"><IMAGE type=\"PNG\" path=\"/tmp\" "
        "url=\"http://h/o\" /><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" "
        "maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" "
        "directory=\"/tmp\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Cities\" "
        "id=\"cities\"><DATASET name=\"cities\" type=\"point\" workspace=\"ne\" />"
        "<SIMPLELABELRENDERER field=\"name\"><TEXTSYMBOL fontsize=\"30\" />"
        "</SIMPLELABELRENDERER></LAYER></MAP></CONFIG></CHANGESERVICE></ADMIN></VELXML>";
    ASSERT_EQ(parse(definition), VXL_SUCCESS) << error();
    // Written while no allocation fails, this text is the yardstick for the runs below.
    const std::string whole = written();
    // With false just the n-th allocation fails and the ones after it work again, which would
    // expose a failure that is noticed nowhere; with true memory stays exhausted from the n-th on,
    // so the refusal itself has to manage without allocating.
    for (const bool andLater : {false, true}) {
        bool refused = false;
        // Each round moves the failure one allocation further. The loop ends when n exceeds the
        // number of allocations in a parse: if a parse made 500, round 501 would fire nothing,
        // succeed and stop.
        for (long n = 1;; ++n) {
            SCOPED_TRACE(n);
            int status = VXL_SUCCESS;
            bool fired = false;
            {
                // The block limits the failing allocations to the parse. They have to be over
                // before written and the test macros run, since those allocate too, and fired is
                // copied out because the object ends with the block.
                COruAllocFailure fail(n, andLater);
                status = parse(definition);
                fired = fail.fired();
            }
            // A failed allocation may turn out to be harmless, so success is allowed, but then
            // nothing may be missing from the definition.
            if (status == VXL_SUCCESS)
                EXPECT_EQ(written(), whole);
            else
                refused = true;
            if (!fired) {
                EXPECT_EQ(status, VXL_SUCCESS);
                break;
            }
        }
        // Without this check the test would also pass if no failure ever took effect, because the
        // loop would then end in its first round.
        EXPECT_TRUE(refused) << andLater;
    }
}
