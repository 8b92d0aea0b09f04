// The extract component in process, driven through a proxy of the test's
// own: its parameters, the size limit at its edge, a request the host
// abandons, and the response path setting. The host-driven tests show the
// same component through the real host.

#include <sys/stat.h>

#include <climits>
#include <map>
#include <strings.h>

#include <gtest/gtest.h>

#include "COruObjectDictionary.h"
#include "COruString.h"
#include "CVxlLayer.h"
#include "ExtractServer.h"
#include "ExtractTestKit.h"
#include "GenPtrArray.h"
#include "HostDoubles.h"
#include "HostTestKit.h"
#include "IOruComponentStatus.h"
#include "IOruCoreProxy.h"
#include "IOruExtractLayer.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "IVxlDocument.h"
#include "LayerCollectionES.h"
#include "LayerES.h"
#include "OruAllocHook.h"
#include "OruTestText.h"
#include "RequestES.h"
#include "ZipOutput.h"

namespace {

// Gathers everything the component writes, through whichever overload, into one string in the
// order of the calls, so that a test can search the answer as a whole.
class EsOutput : public TOruObject<IOruServerOutputStream>, public COruAllocated {
  public:
    // The conversion to a C string may give null for an empty value, and appending null to a
    // std::string is undefined, so null counts as no text.
    int write(const COruString& text) override {
        const char* t = text;
        text_ += t ? t : "";
        return 1;
    }
    int write(const char* text) override {
        text_ += text ? text : "";
        return 1;
    }
    // The length is taken as given, so bytes that hold a zero are kept whole.
    int write(const void* bytes, unsigned long length) override {
        text_.append(static_cast<const char*>(bytes), length);
        return 1;
    }
    // Counted rather than flagged: run() expects exactly 1, so a second finish fails a test just
    // as a missing one does.
    int finish() override {
        ++finishes;
        return 1;
    }
    std::string text_;
    int finishes = 0;
};

// Plays the host for one request: it hands out the request text, the service name and the
// settings, and keeps the output so that the test can read it once process has returned.
class EsProxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    EsProxy(std::string request, std::string service)
        : output(new EsOutput()), m_request(std::move(request)), m_service(std::move(service)) {}
    // Each call makes a new stream over the whole request text, so a second reader would start at
    // the beginning again.
    IOruServerRequestStream* getInputStream() override {
        return new hosttest::RequestText(m_request);
    }
    // The caller gets a reference of its own beside the one held here, so letting the stream go
    // doesn't destroy the text the test still has to read.
    IOruServerOutputStream* getOutputStream() override { return oruWithRef(output.get()); }
    void getCapabilities(COruUString& capabilities) override { capabilities.remove(); }
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    // The key must match exactly, case included, unlike the lookup in EsParameters. An absent key
    // returns 0 and leaves the value as it was, while a setting with an empty value returns 1.
    int getSetting(const char* key, COruUString& value) override {
        auto it = settings.find(key);
        if (it == settings.end())
            return 0;
        value.setUTF8String(it->second.c_str());
        return 1;
    }
    int getLocale(COruUString&, COruUString&, COruUString&) override { return 0; }
    // An empty name returns 0, which is how a request sent to no service looks. The administration
    // commands are run that way, as they carry the service's name in their own text.
    int getServiceName(COruUString& name) override {
        name.setUTF8String(m_service.c_str());
        return m_service.empty() ? 0 : 1;
    }
    std::map<std::string, std::string> settings;
    TOruRef<EsOutput> output;

  private:
    std::string m_request;
    std::string m_service;
};

class EsParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    explicit EsParameters(std::map<std::string, std::string> values)
        : m_values(std::move(values)) {}
    // Keys are compared without regard to case, so a test may write "tempdirectory" or "SizeLimit"
    // whatever spelling the component asks with. Of two keys that differ only in case, the first
    // in the map's order is found.
    int getValue(const char* key, COruUString& value) override {
        for (const auto& kv : m_values)
            if (strcasecmp(kv.first.c_str(), key) == 0) {
                value.setUTF8String(kv.second.c_str());
                return 1;
            }
        return 0;
    }
    COruString getName() override { return COruString("ExtractServer"); }

  private:
    std::map<std::string, std::string> m_values;
};

// Interrupts from the n-th poll on.
class EsStatus : public TOruObject<IOruComponentStatus>, public COruAllocated {
  public:
    explicit EsStatus(int at) : m_at(at) {}
    // The count goes up before it is compared. With m_at 5 the polls numbered 1 to 5 return 0 and
    // the sixth and later ones return 1; with m_at 0 the very first poll interrupts. Once
    // interrupted it stays so, and the count is never reset, so a status serves one request.
    int isInterrupted() override { return ++m_polls > m_at ? 1 : 0; }
    void setInterruptCallBack(IOruComponentInterruptCallBack*) override {}

  private:
    int m_at;
    int m_polls = 0;
};

// The message of a key in an answer: its catalogue text when the process
// has a message handler (the host's), else the key itself.
bool esSays(const std::string& answer, const char* key, const char* text) {
    // Either form is enough, so the tests hold with and without a message catalogue. Callers put
    // "<ERROR>" in front of both forms where the place of the message matters too.
    return answer.find(key) != std::string::npos || answer.find(text) != std::string::npos;
}

// Finds the first attribute of that name anywhere in the text and returns its raw value, with any
// XML escapes still in it. A missing attribute gives an empty string.
std::string esAttr(const std::string& body, const std::string& name) {
    // The space in front keeps a longer name that merely ends in this one from matching: "file" is
    // found in <OUTPUT file="a.zip"> but not in profile="a.zip".
    const std::string key = " " + name + "=\"";
    size_t at = body.find(key);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    return body.substr(at, body.find('"', at) - at);
}

} // namespace

// The component with the "world" service over the fixtures (cities only),
// its archives in the fixture's own directories.
class ExtractServerTest : public ::testing::Test {
  protected:
    // The order matters: the directories are there before the component is told of them, and the
    // component is initialized and started before it gets its first request.
    void SetUp() override {
        mkdir(dir.file("output").c_str(), 0750);
        mkdir(dir.file("tmp").c_str(), 0700);
        controller.reset(new extest::ShapeController());
        component.reset(new ExtractServer());
        TOruRef<EsParameters> parameters(
            new EsParameters({{"tempdirectory", dir.file("tmp")}, {"archivelifetime", "0"}}));
        component->initialize(controller.get(), parameters.get());
        component->start(nullptr);
        // The service is added by a request through process, the way of every other command here,
        // and not by a call on the service table. If the answer is not OK, the fatal assertion
        // ends the set-up and the test body doesn't run.
        const std::string added = run(hosttest::addService(
            "world", "<ZIP path=\"" + dir.file("output") +
                         "\" url=\"http://h/o\" /><CONFIG><MAP><PROPERTIES>"
                         "<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
                         "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
                         extest::fixtures() +
                         "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Cities\" "
                         "id=\"cities\"><DATASET name=\"naturalearth_cities\" type=\"point\" "
                         "workspace=\"ne\" /></LAYER></MAP></CONFIG>"));
        ASSERT_NE(added.find("<OK />"), std::string::npos) << added;
    }
    // This runs even when the set-up failed or the test has already let the component go, as
    // TheStatusOutlivesStop does, hence the test for null.
    void TearDown() override {
        if (component)
            component->stop();
        component.reset(); // before its controller
        controller.reset();
    }

    // Sends one request through the component with a proxy made for it alone, so the text and the
    // finish count belong to this request only.
    std::string run(const std::string& request, const std::string& service = "",
                    const std::map<std::string, std::string>& settings = {}) {
        TOruRef<EsProxy> proxy(new EsProxy(request, service));
        proxy->settings = settings;
        // The return value is 1 for refused and malformed requests as well. Success or failure
        // stands in the answer's text, which the caller has to look at.
        EXPECT_EQ(component->process(proxy.get()), 1);
        EXPECT_EQ(proxy->output->finishes, 1);
        return proxy->output->text_;
    }

    // A GET_EXTRACT of the world service run by a request object of the
    // test's own (its size limit and status), the answer's text.
    std::string extractWith(int sizeLimit, IOruComponentStatus* status) {
        // The cast holds because SetUp puts an ExtractServer behind this interface. It is needed
        // for the zip output and the service table, which the tests use directly.
        auto* server = static_cast<ExtractServer*>(component.get());
        TOruRef<IVxlDocument> doc(extest::parseDocument(hosttest::velxml(
            "<REQUEST><GET_EXTRACT><PROPERTIES>"
            "<ENVELOPE minx=\"-20\" miny=\"-36\" maxx=\"52\" maxy=\"38\" /></PROPERTIES>"
            "</GET_EXTRACT></REQUEST>")));
        EXPECT_TRUE(doc);
        // The request shares the component's own zip output, so its archives go to the directories
        // made in SetUp, where the tests look for them.
        TOruRef<RequestES> request(new RequestES(controller.get(), server->getZipOutput(), status));
        // This limit is in bytes and -1 means none, whereas the configured SizeLimit counts units
        // of 1024.
        request->setSizeLimit(sizeLimit);
        // Without this the answer has no file attribute, and the tests could not find the archive
        // to measure or remove it.
        request->setAllowResponsePath(1);
        COruUString name(u"world");
        EXPECT_EQ(request->parse(doc.get(), name, server->getServices()), 1);
        TOruRef<EsOutput> out(new EsOutput());
        // Being over the limit or interrupted still returns 1, with the error written to the
        // output.
        EXPECT_EQ(request->process(out.get(), name, server->getServices()), 1);
        return out->text_;
    }

    // Members are destroyed in reverse order, so should anything be left at the end, the component
    // and the controller go before Xerces is shut down, and the directory goes last.
    hosttest::TempDir dir;
    extest::XercesScope xerces;
    TOruRef<extest::ShapeController> controller;
    TOruRef<IOruServerComponent> component;
};

// The configured number is multiplied by 1024: "100" gives 102400. A negative, empty or absent
// value gives -1, no limit, but text without a number gives 0, which is a limit. 99999999999 times
// 1024 is far above INT_MAX, 2147483647, and has to stop there.
TEST(ExtractServerParameters, SizeLimit) {
    // This test doesn't use the fixture, so it holds Xerces itself for as long as the servers
    // live.
    extest::XercesScope xerces;
    struct Case {
        const char* value; // null: not configured
        int limit;
    } cases[] = {
        {"100", 102400},
        {"0", 0},
        {"-5", -1},
        {"", -1},
        {nullptr, -1},
        {"not a number", 0},
        // Far beyond what a limit holds: the largest limit, not a wrapped one.
        {"99999999999", INT_MAX},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> values;
        if (c.value)
            values["SizeLimit"] = c.value;
        // Each case has a server of its own, so a limit left by the case before can't pass for the
        // result. A null value leaves the key out of the map, which is different from setting it
        // to an empty string.
        TOruRef<EsParameters> parameters(new EsParameters(values));
        TOruRef<ExtractServer> server(new ExtractServer());
        // The parameters are read without a controller, so null will do here.
        EXPECT_EQ(server->initialize(nullptr, parameters.get()), 1);
        EXPECT_EQ(server->getSizeLimit(), c.limit) << (c.value ? c.value : "(none)");
        EXPECT_EQ(server->queryInterface(24), nullptr);
        EXPECT_EQ(server->clone(), nullptr);
    }
}

TEST_F(ExtractServerTest, SizeLimitAtItsEdge) {
    // The archive's size without a limit; archives of one request's data
    // are alike, byte for byte in size.
    const std::string free = extractWith(-1, nullptr);
    const std::string first = esAttr(free, "file");
    ASSERT_FALSE(first.empty()) << free;
    const long size = long(extest::readFile(first).size());
    // Guards the rest of the test: an archive this small would hardly hold any data, and the limit
    // of size - 1 must stay well above zero.
    ASSERT_GT(size, 1000);
    // Each archive is removed once it has been looked at, so the empty listings at the end speak
    // for the refused request alone.
    std::remove(first.c_str());

    const std::string exact = extractWith(int(size), nullptr);
    EXPECT_NE(exact.find("<EXTRACT>"), std::string::npos) << exact;
    EXPECT_EQ(long(extest::readFile(esAttr(exact, "file")).size()), size);
    std::remove(esAttr(exact, "file").c_str());

    const std::string over = extractWith(int(size - 1), nullptr);
    EXPECT_TRUE(esSays(over, "<ERROR>msgSIZELIMIT<", "<ERROR>The archive is larger")) << over;
    // Neither published nor left in the private directory.
    EXPECT_TRUE(extest::listDir(dir.file("output")).empty());
    EXPECT_TRUE(extest::listDir(dir.file("tmp")).empty());
}

TEST_F(ExtractServerTest, AbandonedRequestsMakeNoArchive) {
    // With 0 the request is abandoned at its first poll; with 5 it gets past five polls first, so
    // it is also stopped further on. Neither may leave a file behind.
    for (int at : {0, 5}) {
        // A new status for each case, because its count of polls runs on.
        TOruRef<EsStatus> status(new EsStatus(at));
        const std::string answer = extractWith(-1, status.get());
        EXPECT_TRUE(esSays(answer, "<ERROR>msgINTERRUPTED<", "<ERROR>The request was abandoned"))
            << answer;
    }
    EXPECT_TRUE(extest::listDir(dir.file("output")).empty());
    EXPECT_TRUE(extest::listDir(dir.file("tmp")).empty());
}

// Only the word "false", in any mixture of case, takes the file path out of the answer. No
// setting, an empty one and other words such as "no" leave it in, and the URL is given either way.
TEST_F(ExtractServerTest, ResponsePathSetting) {
    const std::string request = hosttest::velxml(
        "<REQUEST><GET_EXTRACT><PROPERTIES><ENVELOPE minx=\"0\" miny=\"0\" maxx=\"10\" "
        "maxy=\"10\" /></PROPERTIES></GET_EXTRACT></REQUEST>");
    struct Case {
        const char* value; // null: no setting
        bool path;
    } cases[] = {{nullptr, true}, {"false", false}, {"FaLsE", false}, {"no", true}, {"", true}};
    for (const Case& c : cases) {
        std::map<std::string, std::string> settings;
        if (c.value)
            settings["AllowResponsePath"] = c.value;
        const std::string answer = run(request, "world", settings);
        ASSERT_NE(answer.find("<EXTRACT>"), std::string::npos) << answer;
        EXPECT_EQ(answer.find("<OUTPUT file=\"") != std::string::npos, c.path)
            << (c.value ? c.value : "(none)") << answer;
        // The archive's name starts with the name of the service and an underscore, after the
        // configured URL and a slash.
        EXPECT_NE(answer.find(" url=\"http://h/o/world_"), std::string::npos) << answer;
    }
}

// Follows the service table through its commands: removing an unknown name is no error, removing a
// known one takes it out, and CHANGESERVICE also works for a name that was not there before.
TEST_F(ExtractServerTest, ServicesAreKeptByName) {
    auto* server = static_cast<ExtractServer*>(component.get());
    EXPECT_TRUE(server->getServices()->doesExist(COruUString(u"world")));
    // REMOVESERVICE of a name never added: the normal answer.
    EXPECT_NE(
        run(hosttest::velxml("<ADMIN><REMOVESERVICE name=\"ghost\" /></ADMIN>")).find("<OK />"),
        std::string::npos);
    EXPECT_NE(
        run(hosttest::velxml("<ADMIN><REMOVESERVICE name=\"world\" /></ADMIN>")).find("<OK />"),
        std::string::npos);
    EXPECT_FALSE(server->getServices()->doesExist(COruUString(u"world")));
    // CHANGESERVICE puts a whole new configuration under a name.
    const std::string changed = run(hosttest::velxml(
        "<ADMIN><CHANGESERVICE name=\"other\"><ZIP path=\"" + dir.file("output") +
        "\" url=\"http://h/o\" /><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"-180\" "
        "miny=\"-90\" maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES>"
        "<SHAPEWORKSPACE name=\"ne\" directory=\"" +
        extest::fixtures() +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Rivers\" id=\"rivers\">"
        "<DATASET name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"ne\" />"
        "</LAYER></MAP></CONFIG></CHANGESERVICE></ADMIN>"));
    EXPECT_NE(changed.find("<OK />"), std::string::npos) << changed;
    const std::string info =
        run(hosttest::velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"), "other");
    EXPECT_NE(info.find("id=\"rivers\""), std::string::npos) << info;
    // Rivers without cities shows that the answer comes from the new definition and that nothing
    // of the removed service is mixed in.
    EXPECT_EQ(info.find("id=\"cities\""), std::string::npos) << info;
    const std::string gone =
        run(hosttest::velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"), "world");
    // Once removed, the name gives an error answer instead of the service's information.
    EXPECT_NE(gone.find("<ERROR machine=\""), std::string::npos) << gone;
    EXPECT_TRUE(esSays(gone, "msgUNKNOWNSERVICE", "world")) << gone;
}

// The status is held from start to the next start or the component's end,
// not let go by stop.
TEST_F(ExtractServerTest, TheStatusOutlivesStop) {
    // The limit of 100 polls plays no part; the status serves only to have its references counted.
    TOruRef<EsStatus> status(new EsStatus(100));
    component->start(status.get());
    component->stop();
    // One reference is the test's and the other the component's, still held after stop. Destroying
    // the component brings the count down to 1.
    EXPECT_EQ(status->getRefCount(), 2);
    component.reset();
    EXPECT_EQ(status->getRefCount(), 1);
}

// A definition is kept as far as it could be read: a layer whose data is
// not there does not refuse the service, and it replaces the one before.
TEST_F(ExtractServerTest, ADefinitionReadInPartIsKept) {
    auto* server = static_cast<ExtractServer*>(component.get());
    // Holding a reference keeps the old service alive, so its address can't be used again for the
    // new one. Without that, comparing the two pointers would prove nothing.
    TOruRef<IOruObject> before(server->getServices()->search(COruUString(u"world")));
    ASSERT_TRUE(before);
    // Both commands replace a service that exists. The second is compared with what the first one
    // left, because the reference moves on at the end of each round.
    for (const char* command : {"ADDSERVICE", "CHANGESERVICE"}) {
        SCOPED_TRACE(command);
        const std::string answer = run(hosttest::velxml(
            std::string("<ADMIN><") + command +
            " name=\"world\"><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" " +
            "maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES>" +
            "<SHAPEWORKSPACE name=\"ne\" directory=\"" + extest::fixtures() +
            "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"X\" id=\"x\">" +
            "<DATASET name=\"none_such\" type=\"line\" workspace=\"ne\" /></LAYER></MAP>" +
            "</CONFIG></" + command + "></ADMIN>"));
        EXPECT_NE(answer.find("<OK />"), std::string::npos) << answer;
        TOruRef<IOruObject> after(server->getServices()->search(COruUString(u"world")));
        ASSERT_TRUE(after);
        EXPECT_NE(after.get(), before.get());
        before = std::move(after);
    }
}

TEST_F(ExtractServerTest, ValuesInTheAnswerAreEscaped) {
    // An archive URL with the characters XML gives a meaning to.
    const std::string added = run(hosttest::addService(
        "marks", "<ZIP path=\"" + dir.file("output") +
                     "\" url=\"http://h/o?k=1&amp;q=&quot;&lt;&gt;&apos;\" /><CONFIG><MAP>"
                     "<PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" "
                     "maxy=\"90\" /></PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" "
                     "directory=\"" +
                     extest::fixtures() +
                     "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"M\" id=\"m\">"
                     "<DATASET name=\"multipoint\" type=\"point\" workspace=\"ne\" /></LAYER>"
                     "</MAP></CONFIG>"));
    ASSERT_NE(added.find("<OK />"), std::string::npos) << added;
    // A GET_EXTRACT without PROPERTIES is accepted and yields an archive too.
    const std::string answer = run(hosttest::velxml("<REQUEST><GET_EXTRACT /></REQUEST>"), "marks");
    ASSERT_NE(answer.find("<EXTRACT>"), std::string::npos) << answer;
    // The parser turns the escapes of the configuration into plain characters, so finding them
    // here again means that they were escaped anew when the answer was written.
    EXPECT_NE(answer.find(" url=\"http://h/o?k=1&amp;q=&quot;&lt;&gt;&apos;/marks_"),
              std::string::npos)
        << answer;
    // The attribute ends where its value does.
    const size_t url = answer.find(" url=\"");
    ASSERT_NE(url, std::string::npos);
    // The search starts inside the value, as the text before it is six characters long. A quote
    // left unescaped in the value would be found before the one that closes the element, and the
    // two positions would differ.
    EXPECT_EQ(answer.find('"', url + 7), answer.find("\" />", url + 7)) << answer;
}

// Shows how far each request gets by the timing lines it logs: a request that can't be parsed logs
// neither, one that is parsed but not answered logs the parse time only, and a successful one logs
// both.
TEST_F(ExtractServerTest, TimingLinesAndErrorFrames) {
    struct Case {
        std::string request;
        bool parseTime, totalTime;
        const char* answer; // a part of the answer
    } cases[] = {
        // Not well-formed: the parser's message, no timing.
        {"<VELXML version=\"1.1\"><REQUEST><GET_EXTRACT>", false, false, "<ERROR machine=\""},
        // Parsed, but not a request the service answers.
        {hosttest::velxml("<REQUEST><GET_IMAGE><PROPERTIES><ENVELOPE minx=\"0\" miny=\"0\" "
                          "maxx=\"1\" maxy=\"1\" /></PROPERTIES></GET_IMAGE></REQUEST>"),
         true, false, "msgERRORPARSINGVXL</ERROR>"},
        {hosttest::velxml("<REQUEST><GET_EXTRACT /></REQUEST>"), true, true, "<EXTRACT>"},
    };
    for (const Case& c : cases) {
        // The log is made anew for each case and before the request runs, so it holds the messages
        // of that request alone.
        extest::MessageLog log;
        const std::string answer = run(c.request, "world");
        EXPECT_NE(answer.find(c.answer), std::string::npos) << answer;
        bool parseTime = false, totalTime = false;
        // Lines printed as finished text have no key. The log files them under the empty key with
        // the text as their only argument.
        for (const auto& m : log.withKey("")) {
            // The conditional makes a temporary string, and the reference keeps it alive to the
            // end of the loop's body.
            const std::string& text = m.args.empty() ? std::string() : m.args[0];
            // A search backwards that may start only at position 0 finds nothing but a prefix, so
            // this asks whether the text begins with the words.
            parseTime = parseTime || text.rfind("msgVXLPARSETIME: ", 0) == 0;
            totalTime = totalTime || text.rfind("msgTOTALREQUESTTIME: ", 0) == 0;
        }
        EXPECT_EQ(parseTime, c.parseTime) << c.request;
        EXPECT_EQ(totalTime, c.totalTime) << c.request;
        // Begin and end are logged exactly once each, even for a request that fails in the parser.
        EXPECT_EQ(log.withKey("msgBEGINREQUEST").size(), 1u);
        EXPECT_EQ(log.withKey("msgENDREQUEST").size(), 1u);
    }
}

TEST_F(ExtractServerTest, LayersOfAService) {
    auto* server = static_cast<ExtractServer*>(component.get());
    // The table holds the request that defined the service, so what it returns can be taken as a
    // RequestES. The reference it gives is held here.
    TOruRef<RequestES> world(
        static_cast<RequestES*>(server->getServices()->search(COruUString(u"world"))));
    ASSERT_TRUE(world);
    TOruRef<LayerCollectionES> layers(world->getLayerCollection());
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->getCount(), 1);
    // Indexes count from 0, so with one layer the index 1 is already past the end and gives null.
    EXPECT_FALSE(TOruRef<IOruExtractLayer>(layers->get(1)));
    // By id, then by name; exactly as written.
    TOruRef<IOruExtractLayer> byId(layers->Find(U("cities")));
    TOruRef<IOruExtractLayer> byName(layers->Find(U("Cities")));
    ASSERT_TRUE(byId);
    // The id and the name lead to the same object, not to two equal ones.
    EXPECT_EQ(byId.get(), byName.get());
    EXPECT_FALSE(TOruRef<IOruExtractLayer>(layers->Find(U("CITIES"))));
    TOruRef<LayerES> layer = oruQuery<LayerES>(byId.get(), ORU_IID_LAYERES);
    ASSERT_TRUE(layer);
    EXPECT_EQ(utf8(layer->getName()), "Cities");
    EXPECT_EQ(utf8(layer->getId()), "cities");
    // The layer of a map configuration over the extracted files.
    EXPECT_EQ(utf8(layer->getString()).rfind("<LAYER ", 0), 0u) << utf8(layer->getString());
    // The dataset is named after the layer's id, "cities", and not after the source data,
    // naturalearth_cities, because the layer describes the extracted files.
    EXPECT_NE(utf8(layer->getString())
                  .find("<DATASET name=\"cities\" type=\"point\" workspace=\"shp_ws-0\"/>"),
              std::string::npos)
        << utf8(layer->getString());
    // The layer nodes, made once and kept.
    GenPtrArray<CVxlLayer*>* nodes = layers->getVxlLayerList();
    ASSERT_TRUE(nodes);
    EXPECT_EQ(nodes->getCount(), 1);
    // The second call returns the same pointer, so a caller must not delete the list.
    EXPECT_EQ(layers->getVxlLayerList(), nodes);
    TOruRef<LayerCollectionES> copy(static_cast<LayerCollectionES*>(layers->clone()));
    ASSERT_TRUE(copy);
    TOruRef<IOruExtractLayer> shared(copy->get(0));
    // A clone of the collection has the same layer objects in it, so a change to a layer through
    // one shows in the other.
    EXPECT_EQ(shared.get(), byId.get());
}

// Every command succeeds, but only as done: an answer of OK means the table
// holds the command's service. Here the allocations of a CHANGESERVICE after
// its parse fail from the n-th on, for every n; whatever fails, an OK answer
// comes with the new service under the name and any other answer leaves the
// old one.
TEST_F(ExtractServerTest, AnOkAnswerMeansTheServiceIsInTheTable) {
    auto* server = static_cast<ExtractServer*>(component.get());
    const std::string command = hosttest::velxml(
        "<ADMIN><CHANGESERVICE name=\"world\"><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"-180\" "
        "miny=\"-90\" maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES>"
        "<SHAPEWORKSPACE name=\"ne\" directory=\"" +
        extest::fixtures() +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\">"
        "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" /></LAYER>"
        "</MAP></CONFIG></CHANGESERVICE></ADMIN>");
    // Set when at least one failed allocation kept the command from succeeding. Without that the
    // loop would have tested nothing but the normal course.
    bool refused = false;
    // There is no upper bound: n grows until a whole command runs with fewer than n allocations,
    // the failure no longer fires, and the loop ends.
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Taken anew in each round, since an earlier round may have replaced the service, and held
        // so that the comparison of addresses stays valid.
        TOruRef<IOruObject> before(server->getServices()->search(COruUString(u"world")));
        ASSERT_TRUE(before);
        // Document, request and output are made before failures are switched on, so that n counts
        // only what parsing and processing the command allocate.
        TOruRef<IVxlDocument> doc(extest::parseDocument(command));
        ASSERT_TRUE(doc);
        TOruRef<RequestES> request(
            new RequestES(controller.get(), server->getZipOutput(), nullptr));
        TOruRef<EsOutput> out(new EsOutput());
        COruUString name;
        bool fired = false;
        {
            // The failure lasts for this block only. The search and the checks after it allocate
            // as well and would fail with it.
            COruAllocFailure fail(n, true);
            // When parse fails, process is skipped and the output stays empty, which counts below
            // as an answer other than OK.
            if (request->parse(doc.get(), name, server->getServices()) == 1)
                request->process(out.get(), name, server->getServices());
            fired = fail.fired();
        }
        TOruRef<IOruObject> after(server->getServices()->search(COruUString(u"world")));
        if (out->text_.find("<OK />") != std::string::npos) {
            ASSERT_TRUE(after);
            EXPECT_NE(after.get(), before.get());
        } else {
            refused = true;
            EXPECT_EQ(after.get(), before.get()) << out->text_;
        }
        if (!fired) {
            // With no allocation failing the command has to succeed, or the loop would end on a
            // refusal that has another cause.
            EXPECT_NE(out->text_.find("<OK />"), std::string::npos) << out->text_;
            break;
        }
    }
    EXPECT_TRUE(refused);
}
