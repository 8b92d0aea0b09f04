// The feature service component in process, driven through a proxy of the
// test's own: named parameters, the request road, the administration
// commands with their messages and answers, service information, and the
// feature and projection requests' messages. The host-driven tests show the
// same component through the real host.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <strings.h>

#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "COruString.h"
#include "CVxlCoordSys.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlSpatialQuery.h"
#include "CVxlWorkspaces.h"
#include "FSComponent.h"
#include "FSRequest.h"
#include "FSService.h"
#include "FsTestKit.h"
#include "HostDoubles.h"
#include "IOruCoreProxy.h"
#include "IOruEnvelope.h"
#include "IOruPolygon.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerRequestStream.h"
#include "IVxlDocument.h"
#include "IVxlGetFeatures.h"
#include "IVxlMap.h"
#include "IVxlParser.h"
#include "OfsStreamReader.h"
#include "VxlEscape.h"
#include "VxlModelTestKit.h"
#include "XmlAnswer.h"

using namespace fstest;
using vxltest::MessageRecorder;

namespace {

// Sends VelXML texts through the component's process call and checks what comes out: the answer's
// bytes, the result and the messages logged, which a recorder keeps by key and level. make builds
// a fresh component without services, so a test adds its own service with an ADMIN text before it
// asks for features. The later tests work on FSService, FSRequest and a few free functions
// directly, without a component. Messages pile up during a test, so checks on counts or on a first
// message clear the recorder beforehand.
bool fcHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ORU_TEST_SOURCE_DIR must be set, because a std::string cannot be built from a null pointer.
std::string fcFixtures() {
    return std::string(std::getenv("ORU_TEST_SOURCE_DIR")) + "/tests/fixtures";
}

// The host's side of one request. The output is held by the proxy, so its bytes can still be read
// after process has returned; the public fields are meant to be changed before process is called.
class FcProxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    FcProxy(const std::string& request, const std::string& service)
        : output(new MemoryOutput()), m_request(request), m_service(service) {}
    IOruServerRequestStream* getInputStream() override {
        return new hosttest::RequestText(m_request);
    }
    IOruServerOutputStream* getOutputStream() override { return oruWithRef(output.get()); }
    void getCapabilities(COruUString& capabilities) override {
        // The parameter hides the member of the same name, hence the explicit this.
        capabilities.setUTF8String(this->capabilities.c_str());
    }
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    // Finds a key only in its exact letter case, and leaves the value untouched when it is
    // missing.
    int getSetting(const char* key, COruUString& value) override {
        auto it = settings.find(key);
        if (it == settings.end())
            return 0;
        value.setUTF8String(it->second.c_str());
        return 1;
    }
    // An empty language stands for a host without a locale: 0 is returned and the three texts stay
    // as they were.
    int getLocale(COruUString& language, COruUString& country, COruUString& variant) override {
        if (this->language.empty())
            return 0;
        language.setUTF8String(this->language.c_str());
        country.setUTF8String(this->country.c_str());
        variant.remove();
        return 1;
    }
    // The empty name is the case of a request that names no service; it is reported with 0.
    int getServiceName(COruUString& name) override {
        name.setUTF8String(m_service.c_str());
        return m_service.empty() ? 0 : 1;
    }

    std::map<std::string, std::string> settings;
    std::string capabilities = "caps";
    std::string language, country;
    TOruRef<MemoryOutput> output;

  private:
    std::string m_request;
    std::string m_service;
};

class FcParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    FcParameters(std::string name, std::map<std::string, std::string> values)
        : m_name(std::move(name)), m_values(std::move(values)) {}
    // Compares keys without regard to letter case, so a test can configure REMOVE_WHITE_SPACE or
    // featurelimit in either form. Of two keys that differ only in case, the first in the map's
    // order wins.
    int getValue(const char* key, COruUString& value) override {
        for (const auto& kv : m_values)
            if (strcasecmp(kv.first.c_str(), key) == 0) {
                value.setUTF8String(kv.second.c_str());
                return 1;
            }
        return 0;
    }
    COruString getName() override { return COruString(m_name.c_str()); }

  private:
    std::string m_name;
    std::map<std::string, std::string> m_values;
};

std::string fcVelxml(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">" + inner +
           "</VELXML>";
}

// Builds an ADDSERVICE or CHANGESERVICE text around a map whose one workspace is "ne", the
// fixtures folder; layers must name that workspace. The environment goes in before MAP and the
// properties after the map's ENVELOPE, so both are passed as whole elements, or empty to leave
// them out.
std::string fcService(const std::string& command, const std::string& name,
                      const std::string& layers, const std::string& environment = "",
                      const std::string& properties = "") {
    return fcVelxml(
        "<ADMIN><" + command + " name=\"" + name + "\"><CONFIG>" + environment +
        "<MAP><PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" "
        "maxy=\"90\" />" +
        properties + "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
        fcFixtures() + "\" /></WORKSPACES>" + layers + "</MAP></CONFIG></" + command + "></ADMIN>");
}

// The point layer most tests use. Its dataset holds 243 features, the number the count checks
// below rely on.
const char kCitiesLayer[] =
    "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\">"
    "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
    "</LAYER>";

} // namespace

// The base class supplies the controller, the parser and the message recorder; this one adds the
// component and the way to send it a request.
class FsComponentTest : public vxltest::VxlModelTest {
  protected:
    void TearDown() override {
        component.reset(); // before the parser and Xerces-C go
        vxltest::VxlModelTest::TearDown();
    }
    // Replaces the component, so services added to the former one are gone. A failed ASSERT in
    // here leaves only this function, and the test itself goes on.
    void make(const std::string& name = "FeatureServer",
              std::map<std::string, std::string> values = {}) {
        component.reset(static_cast<FSComponent*>(createORUServerComponent()));
        TOruRef<FcParameters> p(new FcParameters(name, std::move(values)));
        ASSERT_EQ(component->initialize(controller.get(), p.get()), 1);
    }
    // The result starts at -1, which neither a failed (0) nor a delivered (1) request returns in
    // these tests.
    struct Reply {
        int result = -1;
        std::string body;
        int finishes = 0;
    };
    // Runs the setup on the proxy before process, the only moment at which its settings,
    // capabilities and locale can still influence the answer. The bytes are copied out before the
    // proxy goes.
    Reply send(const std::string& request, const std::string& service = "",
               const std::function<void(FcProxy&)>& setup = nullptr) {
        TOruRef<FcProxy> proxy(new FcProxy(request, service));
        if (setup)
            setup(*proxy.get());
        Reply r;
        r.result = component->process(proxy.get());
        r.body = proxy->output->bytes;
        r.finishes = proxy->output->finishes;
        return r;
    }
    // Gives the level of the latest message with that key, so an earlier one with another level is
    // not seen. -100 means it was not logged; it lies far from the levels used here, the lowest of
    // which is -2.
    int levelOf(const std::string& key) {
        auto m = messages->withKey(key);
        return m.empty() ? -100 : m.back().level;
    }

    TOruRef<FSComponent> component;
};

// The component's name decides which rules apply: "QueryServer" in any letter case starts with a
// limit of 2000 and geometry mode 1, other names with -1 and 0.
TEST_F(FsComponentTest, NamedParameters) {
    // The rows hold the edge cases of the texts. A negative limit becomes -1, and text without a
    // number reads as 0. "none" gives mode 2, "all" mode 0, and an unknown word keeps the default
    // 1; other components ignore returngeometry altogether. Only "false", in any letter case,
    // switches the white space removal off, so "no" leaves it at 1.
    struct Case {
        std::string name;
        std::map<std::string, std::string> values;
        int featureLimit, mode, removeWhiteSpace, queryServer;
    } cases[] = {
        {"FeatureServer", {}, -1, 0, 1, 0},
        {"QueryServer", {}, 2000, 1, 1, 1},
        {"queryserver", {{"featurelimit", "-5"}}, -1, 1, 1, 1},
        {"QueryServer", {{"featurelimit", "0"}}, 0, 1, 1, 1},
        {"QueryServer", {{"featurelimit", "lots"}}, 0, 1, 1, 1},
        {"QueryServer", {{"returngeometry", "NONE"}}, 2000, 2, 1, 1},
        {"QueryServer", {{"returngeometry", "All"}}, 2000, 0, 1, 1},
        {"QueryServer", {{"returngeometry", "whatever"}}, 2000, 1, 1, 1},
        {"Other", {{"returngeometry", "none"}, {"featurelimit", "12"}}, 12, 0, 1, 0},
        {"Other", {{"REMOVE_WHITE_SPACE", "FALSE"}}, -1, 0, 0, 0},
        {"Other", {{"REMOVE_WHITE_SPACE", "no"}}, -1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        make(c.name, c.values);
        EXPECT_EQ(component->getFeatureLimit(), c.featureLimit) << c.name;
        EXPECT_EQ(component->getReturnGeometryMode(), c.mode) << c.name;
        EXPECT_EQ(component->getRemoveWhiteSpace(), c.removeWhiteSpace) << c.name;
        EXPECT_EQ(component->isQueryServer(), c.queryServer) << c.name;
    }
    // Read once after the loop, so it is the level of the last component's message.
    EXPECT_EQ(levelOf("msgINIT"), 16);
    // Null arguments must be refused with 0, and an interface number the component does not know
    // must give null.
    TOruRef<IOruServerComponent> bare(createORUServerComponent());
    EXPECT_EQ(bare->initialize(nullptr, nullptr), 0);
    EXPECT_EQ(bare->queryInterface(24), nullptr);
}

TEST_F(FsComponentTest, TheRequestRoadAndItsMessages) {
    make();
    // Malformed VelXML: the parser's text, no request log, no end.
    Reply bad = send(fcVelxml("<REQUEST><GET_FEATURES /></REQUEST>"), "x");
    // GET_FEATURES without a layer and a query does not pass the parser, so the request never
    // reaches the service lookup. The answer is still finished exactly once.
    EXPECT_TRUE(fcHas(bad.body, "<ERROR machine=\"")) << bad.body;
    EXPECT_EQ(bad.finishes, 1);
    EXPECT_EQ(messages->count("msgREQUEST"), 0);
    EXPECT_EQ(messages->count("msgEND"), 0);
    // A request the service does not answer.
    messages->clear();
    Reply image = send(fcVelxml("<REQUEST><GET_IMAGE><PROPERTIES /></GET_IMAGE></REQUEST>"), "x");
    // The message texts are their keys in these tests, which is why an answer can be searched for
    // the key.
    EXPECT_TRUE(fcHas(image.body, ">msgUNCREQST</ERROR>")) << image.body;
    EXPECT_EQ(levelOf("msgUNCREQST"), 1);
    EXPECT_EQ(levelOf("msgCOMPLETE"), 4);
    EXPECT_EQ(levelOf("msgEND"), 16);
    EXPECT_EQ(levelOf("msgREQUEST"), 64);
    // process returns 1 for an error answer too: the result tells that the answer was delivered,
    // not that the request succeeded.
    EXPECT_EQ(image.result, 1);
    // No service name.
    messages->clear();
    Reply noName = send(
        fcVelxml("<REQUEST><GET_FEATURES><LAYER id=\"a\" /><QUERY /></GET_FEATURES></REQUEST>"));
    EXPECT_TRUE(fcHas(noName.body, ">msgUNCNOSNAM</ERROR>")) << noName.body;
    // The log and the answer use different keys for the same failure: msgNOSNAME here,
    // msgUNCNOSNAM in the ERROR element.
    EXPECT_EQ(levelOf("msgNOSNAME"), 2);
    // The answer frame.
    EXPECT_EQ(noName.body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                                "version=\"1.1\">\r\n<RESPONSE>\r\n<ERROR machine=\"",
                                0),
              0u)
        << noName.body;
}

// Follows services through their whole life: added, refused, changed and removed. For each step
// both the answer and the level of its message are checked.
TEST_F(FsComponentTest, AdministrationAndItsAnswers) {
    make();
    Reply added = send(fcService("ADDSERVICE", "world", kCitiesLayer));
    EXPECT_TRUE(fcHas(added.body, "<RESPONSE>\r\n<OK />\r\n</RESPONSE>")) << added.body;
    EXPECT_EQ(levelOf("msgADDSRVOK"), 32);
    EXPECT_EQ(levelOf("msgADDSERV"), 16);
    // Only image and acetate layers: refused at ERROR (INFO2 on a
    // QueryServer), a bare ERROR element.
    const std::string imageOnly = fcService("ADDSERVICE", "pictures",
                                            "<LAYER type=\"image\" name=\"i\" id=\"i\"><DATASET "
                                            "name=\"x\" workspace=\"ne\" /></LAYER>");
    messages->clear();
    Reply refused = send(imageOnly);
    // rfind with position 0 tests for a prefix: the refusal starts with the ERROR element itself,
    // without the XML declaration and the VELXML frame other answers have.
    EXPECT_EQ(refused.body.rfind("<ERROR code=\"1\" machine=\"", 0), 0u) << refused.body;
    EXPECT_TRUE(fcHas(refused.body, "message=\"msgSRVCNTCR\" />")) << refused.body;
    EXPECT_EQ(levelOf("msgSRVCNTCR"), 1);
    // The second argument carries the reason, which the answer itself does not show.
    ASSERT_EQ(messages->withKey("msgSRVCNTCR").back().args.size(), 2u);
    EXPECT_EQ(messages->withKey("msgSRVCNTCR").back().args[1], "msgNOTFEATURELAYER");
    // The same refusal on a QueryServer is logged at 32 instead of 1.
    make("QueryServer");
    messages->clear();
    send(imageOnly);
    EXPECT_EQ(levelOf("msgSRVCNTCR"), 32);

    // The two make calls since the first ADDSERVICE have dropped "world", so it is added again for
    // the steps below.
    make();
    send(fcService("ADDSERVICE", "world", kCitiesLayer));
    // Removing and changing unknown services.
    messages->clear();
    Reply unknown = send(fcVelxml("<ADMIN><REMOVESERVICE name=\"ghost\" /></ADMIN>"));
    EXPECT_TRUE(fcHas(unknown.body, "message=\"msgREMUNKNS\"")) << unknown.body;
    EXPECT_EQ(levelOf("msgREMUNKNS"), 1);
    Reply change = send(fcService("CHANGESERVICE", "ghost", kCitiesLayer));
    EXPECT_TRUE(fcHas(change.body, "message=\"msgCHNGUNKNS\"")) << change.body;
    // A change of an unknown service must not create it. The reference wrapper takes over what
    // findService returns, so a service found by mistake would be released again.
    EXPECT_FALSE(TOruRef<FSService>(component->findService(COruUString(u"ghost"))));
    // A change whose map cannot be read keeps the service.
    TOruRef<FSService> before(component->findService(COruUString(u"world")));
    ASSERT_TRUE(before);
    // The only layer names a dataset that does not exist, so the new map has nothing to serve and
    // the change must fail as a whole.
    Reply broken = send(fcService("CHANGESERVICE", "world",
                                  "<LAYER type=\"featureclass\" name=\"x\" id=\"x\"><DATASET "
                                  "name=\"none_such\" type=\"point\" workspace=\"ne\" /></LAYER>"));
    EXPECT_TRUE(fcHas(broken.body, "message=\"msgSRVCNTCR\"")) << broken.body;
    TOruRef<FSService> after(component->findService(COruUString(u"world")));
    // Compares addresses: the failed change must leave the very same object in place, not an equal
    // copy.
    EXPECT_EQ(before.get(), after.get());
    // A good change replaces it.
    Reply good = send(fcService("CHANGESERVICE", "world", kCitiesLayer));
    EXPECT_TRUE(fcHas(good.body, "<OK />")) << good.body;
    EXPECT_EQ(levelOf("msgCHNGOK"), 32);
    TOruRef<FSService> replaced(component->findService(COruUString(u"world")));
    // "before" still holds the old service, so its address cannot be given to a new one, and a
    // different pointer proves the replacement.
    EXPECT_NE(replaced.get(), before.get());
    Reply removed = send(fcVelxml("<ADMIN><REMOVESERVICE name=\"world\" /></ADMIN>"));
    EXPECT_TRUE(fcHas(removed.body, "<OK />"));
    EXPECT_EQ(levelOf("msgREMOK"), 32);
}

// Compares two requests on one service: the first gives no separators and must get the service's,
// the second brings its own and must get those.
TEST_F(FsComponentTest, ServiceSeparatorsAreTheDefaultsOfItsRequests) {
    make();
    // The service is defined by a document whose separators are ',' and
    // '|': its requests use them unless they give their own.
    const std::string env = "<ENVIRONMENT><SEPARATORS cs=\",\" ts=\"|\" /></ENVIRONMENT>";
    ASSERT_TRUE(fcHas(send(fcService("ADDSERVICE", "world", kCitiesLayer, env)).body, "<OK />"));
    const std::string request =
        fcVelxml("<REQUEST><GET_FEATURES outputmode=\"newxml\" compact=\"true\" featurelimit=\"2\" "
                 "attributes=\"false\"><LAYER id=\"cities\" /><QUERY /></GET_FEATURES></REQUEST>");
    Reply r = send(request, "world");
    EXPECT_TRUE(fcHas(r.body, "</COORDS>")) << r.body;
    // The 8 skips the tag <COORDS> itself, so that the search starts at the first coordinate.
    const std::string coords = r.body.substr(r.body.find("<COORDS>") + 8);
    EXPECT_NE(coords.find(','), std::string::npos) << coords;
    std::string own = request;
    // Replaces the six characters of "<LAYER" by the ENVIRONMENT element followed by the same six,
    // which inserts the element before the layer.
    own.replace(own.find("<LAYER"), 6,
                "<ENVIRONMENT><SEPARATORS cs=\":\" ts=\"/\" /></ENVIRONMENT><LAYER");
    Reply mine = send(own, "world");
    const std::string coords2 = mine.body.substr(mine.body.find("<COORDS>") + 8);
    EXPECT_NE(coords2.find(':'), std::string::npos) << mine.body;
}

// Walks through what GET_SERVICE_INFO merges into the ENVIRONMENT: the service's own
// configuration, the component's parameters, the host's settings and the request's attributes.
TEST_F(FsComponentTest, ServiceInformationCarriesItsEnvironment) {
    make("QueryServer", {{"returngeometry", "none"}});
    ASSERT_TRUE(fcHas(send(fcService("ADDSERVICE", "bare", kCitiesLayer)).body, "<OK />"));
    ASSERT_TRUE(fcHas(send(fcService("ADDSERVICE", "screen", kCitiesLayer,
                                     "<ENVIRONMENT><SCREEN dpi=\"120\" /></ENVIRONMENT>"))
                          .body,
                      "<OK />"));
    const std::string info = fcVelxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>");
    // The capabilities hold markup characters on purpose: the answer stays well-formed only if
    // they are escaped.
    auto settings = [](FcProxy& p) {
        p.capabilities = "caps<&>";
        p.settings["ForbiddenImageTypes"] = "gif";
    };
    // A configuration without ENVIRONMENT still answers with one.
    Reply bare = send(info, "bare", settings);
    EXPECT_TRUE(fcHas(bare.body, "<ENVIRONMENT>")) << bare.body;
    EXPECT_TRUE(fcHas(bare.body, "returngeometry=\"none\"")) << bare.body;
    EXPECT_TRUE(fcHas(bare.body, "disabledtypes=\"gif\"")) << bare.body;
    EXPECT_TRUE(xmlanswer::parse(bare.body).wellFormed) << bare.body;
    EXPECT_EQ(levelOf("msgSTARTPR"), 32);
    // The forbidden image types outlive the request that set them; the
    // capabilities are the current request's.
    Reply later = send(info, "bare");
    EXPECT_TRUE(fcHas(later.body, "disabledtypes=\"gif\"")) << later.body;
    // This request's proxy gives the plain text "caps", so an escaped "caps&lt;" could only be
    // left over from the request before.
    EXPECT_FALSE(fcHas(later.body, "caps&lt;")) << later.body;
    Reply screen = send(info, "screen");
    EXPECT_TRUE(fcHas(screen.body, "<SCREEN dpi=\"120\"")) << screen.body;
    Reply chosen = send(fcVelxml("<REQUEST><GET_SERVICE_INFO dpi=\"0\" /></REQUEST>"), "screen");
    // A dpi of 0 in the request counts as given and replaces the service's 120; it is not read as
    // "no value".
    EXPECT_TRUE(fcHas(chosen.body, "<SCREEN dpi=\"0\"")) << chosen.body;
    EXPECT_TRUE(fcHas(chosen.body, "<SERVICEINFO>\r\n")) << chosen.body;
    EXPECT_TRUE(fcHas(chosen.body, "</SERVICEINFO>\r\n</RESPONSE>")) << chosen.body;
    // Another component writes no return-geometry capability.
    make();
    send(fcService("ADDSERVICE", "bare", kCitiesLayer));
    // The component is now a FeatureServer without parameters, so the answer must not mention
    // returngeometry at all.
    EXPECT_FALSE(fcHas(send(info, "bare").body, "returngeometry")) << send(info, "bare").body;
    // An unknown service.
    messages->clear();
    Reply unknown = send(info, "nowhere");
    EXPECT_TRUE(fcHas(unknown.body, ">msgUNCSRVC</ERROR>")) << unknown.body;
    EXPECT_EQ(levelOf("msgUNCSRVC"), 1);
}

// The component runs here without start having been called. The same service is asked for an XML
// answer, a binary stream, an answer that cannot be delivered and a bare count.
TEST_F(FsComponentTest, FeatureRequestsBeforeStartAndTheirResults) {
    make();
    ASSERT_TRUE(fcHas(send(fcService("ADDSERVICE", "world", kCitiesLayer)).body, "<OK />"));
    // No status object yet (start not called): the request is answered.
    messages->clear();
    Reply xml = send(fcVelxml("<REQUEST><GET_FEATURES outputmode=\"XML\" featurelimit=\"3\">"
                              "<LAYER id=\"cities\" /><QUERY /></GET_FEATURES></REQUEST>"),
                     "world");
    EXPECT_EQ(xml.result, 1);
    // The limit of 3 cuts off 243 features, so hasmore must be true.
    EXPECT_TRUE(fcHas(xml.body, "<FEATURECOUNT count=\"3\" hasmore=\"true\" />")) << xml.body;
    ASSERT_EQ(messages->withKey("msgSTARTPR").size(), 1u);
    // The log tells the two roads apart: QS for the XML answer, FS for the binary stream that a
    // request without outputmode gets.
    EXPECT_EQ(messages->withKey("msgSTARTPR")[0].args[0], "<GET_FEATURES> QS");
    EXPECT_EQ(levelOf("msgRETRIEVALTIME"), 8);
    EXPECT_EQ(messages->withKey("msgFETSENT").back().args[0], "3");
    messages->clear();
    Reply fs = send(fcVelxml("<REQUEST><GET_FEATURES featurelimit=\"3\"><LAYER id=\"cities\" />"
                             "<QUERY /></GET_FEATURES></REQUEST>"),
                    "world");
    EXPECT_EQ(fs.result, 1);
    EXPECT_EQ(messages->withKey("msgSTARTPR")[0].args[0], "<GET_FEATURES> FS");
    EXPECT_GE(messages->count("msgSENDING"), 1);
    ofsread::Stream s;
    std::string problem;
    // Decoding must succeed before the features are counted, so a broken stream shows its own
    // problem text and not just a wrong number.
    ASSERT_TRUE(ofsread::decode(fs.body, s, problem)) << problem;
    EXPECT_EQ(s.features.size(), 3u);
    // A request whose answer cannot be delivered does not claim success.
    TOruRef<FcProxy> proxy(new FcProxy(fcVelxml("<REQUEST><GET_FEATURES><LAYER id=\"cities\" />"
                                                "<QUERY /></GET_FEATURES></REQUEST>"),
                                       "world"));
    proxy->output->failFrom = 0;
    // Here 0 is right although the request itself is valid: the output refuses the writes, so the
    // client got no answer.
    EXPECT_EQ(component->process(proxy.get()), 0);
    // Skipped features: the count line gives the number the query selects,
    // the log says none were sent.
    messages->clear();
    Reply skipped =
        send(fcVelxml("<REQUEST><GET_FEATURES outputmode=\"newxml\" skipfeatures=\"true\" "
                      "featurelimit=\"4\"><LAYER id=\"cities\" /><QUERY /></GET_FEATURES>"
                      "</REQUEST>"),
             "world");
    // The count is 243 in spite of the limit of 4, because the limit does not cut the count when
    // features are skipped, and hasmore stays false.
    EXPECT_TRUE(fcHas(skipped.body, "count=\"243\" hasmore=\"false\"")) << skipped.body;
    EXPECT_FALSE(fcHas(skipped.body, "<FEATURE>"));
    EXPECT_EQ(messages->withKey("msgFETSENT").back().args[0], "0");
}

// Source and target system are the same, so the coordinates come back unchanged and the answers
// can be compared as text; only the number format can differ.
TEST_F(FsComponentTest, ProjectionWithALocale) {
    make();
    const std::string request =
        fcVelxml("<REQUEST><GET_PROJECT envelope=\"true\"><FROMCOORDSYS id=\"4326\" />"
                 "<TOCOORDSYS id=\"4326\" /><ENVELOPE minx=\"1.5\" miny=\"2.25\" maxx=\"3.5\" "
                 "maxy=\"4.75\" />"
                 "</GET_PROJECT></REQUEST>");
    // No service name is given: unlike GET_FEATURES, a projection needs no service.
    Reply plain = send(request);
    EXPECT_TRUE(fcHas(plain.body, "<ENVELOPE minx=\"1.5\" miny=\"2.25\" maxx=\"3.5\" "
                                  "maxy=\"4.75\"/>"))
        << plain.body;
    // The request is read in its locale too.
    std::string inGerman = request;
    // Each pair gives the plain and the German form of one number. replace changes the first
    // match, and each of the four numbers occurs once in the request, so the pairs do not disturb
    // one another.
    for (const char* pair : {"1.5|1,5", "2.25|2,25", "3.5|3,5", "4.75|4,75"}) {
        const std::string p(pair);
        const std::string from = p.substr(0, p.find('|')), to = p.substr(p.find('|') + 1);
        inGerman.replace(inGerman.find(from), from.size(), to);
    }
    Reply german = send(inGerman, "", [](FcProxy& p) {
        p.language = "de";
        p.country = "DE";
    });
    // Decimal commas in the answer show both steps: the German numbers were understood on the way
    // in and written in the same locale on the way out.
    EXPECT_TRUE(fcHas(german.body, "minx=\"1,5\" miny=\"2,25\"")) << german.body;
    // Without the envelope switch an ENVELOPE comes back as a POLYGON.
    std::string polygon = request;
    // The 16 is the length of the attribute together with the space before it, so the element
    // stays well-formed.
    polygon.replace(polygon.find(" envelope=\"true\""), 16, "");
    EXPECT_TRUE(fcHas(send(polygon).body, "<POLYGON>")) << send(polygon).body;
}

// The limits that settle how many features a request gets, the scale test
// of the client's picture and a service that does not generalize.
TEST_F(FsComponentTest, FeatureLimitsScaleAndGeneralization) {
    // "near" shows the same 243 cities but only within a scale range, so a difference from
    // "cities" comes from the scale test alone. The rivers are lines and serve the generalization
    // part.
    const std::string layers =
        std::string(kCitiesLayer) +
        "<LAYER type=\"featureclass\" name=\"Near\" id=\"near\" minscale=\"1:1000\" "
        "maxscale=\"1:1000000\"><DATASET name=\"naturalearth_cities\" type=\"point\" "
        "workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Rivers\" id=\"rivers\"><DATASET "
        "name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"ne\" /></LAYER>";
    // Returns the count line's number and its hasmore flag. Geometry is switched off because only
    // the numbers matter, and an answer without a count line is reported as a failure.
    auto count = [&](const std::string& attributes, const std::string& layer,
                     const std::string& inside = "", const std::string& query = "<QUERY />") {
        Reply r = send(fcVelxml("<REQUEST><GET_FEATURES outputmode=\"newxml\" geometry=\"false\" " +
                                attributes + ">" + inside + "<LAYER id=\"" + layer + "\" />" +
                                query + "</GET_FEATURES></REQUEST>"),
                       "world");
        xmlanswer::Answer x = xmlanswer::parse(r.body);
        EXPECT_TRUE(x.hasCount) << r.body;
        return std::make_pair(x.count, x.hasMore);
    };
    // The component's limit: smaller limits win, negative ones are none.
    struct Case {
        std::map<std::string, std::string> parameters;
        const char* request;
        int count;
        bool hasMore;
    } cases[] = {
        {{}, "featurelimit=\"-1\"", 243, false},
        {{{"featurelimit", "50"}}, "featurelimit=\"-5\"", 50, true},
        {{{"featurelimit", "50"}}, "featurelimit=\"20\"", 20, true},
        {{{"featurelimit", "0"}}, "", 243, false},
        {{{"featurelimit", "50"}}, "featurelimit=\"0\"", 0, false},
    };
    for (const Case& c : cases) {
        // The first row keeps the QueryServer default of 2000, which lies above the 243 cities and
        // so cuts nothing.
        make("QueryServer", c.parameters);
        ASSERT_TRUE(fcHas(send(fcService("ADDSERVICE", "world", layers)).body, "<OK />"));
        auto got = count(c.request, "cities");
        EXPECT_EQ(got.first, c.count) << c.request;
        EXPECT_EQ(got.second, c.hasMore) << c.request;
    }
    // The scale test: the whole world in a picture of 400 x 200 pixels is
    // far beyond the layer's smallest scale, Paris's surroundings are not.
    make();
    ASSERT_TRUE(fcHas(send(fcService("ADDSERVICE", "world", layers)).body, "<OK />"));
    // The picture's size is what switches the scale test on. The world's 360 degrees over 400
    // pixels are 0.9 degrees, about 100 km, per pixel at the equator.
    const std::string picture = "<FEATURESIZE width=\"400\" height=\"200\" />";
    EXPECT_EQ(count("", "near", picture), std::make_pair(0, false));
    // A window of 0.1 degrees: about 11 km from south to north over 200 pixels, some 56 m per
    // pixel, which is inside the layer's range.
    const std::string paris = "<SPATIALQUERY><SPATIALFILTER relation=\"area_intersection\">"
                              "<ENVELOPE minx=\"2.3\" miny=\"48.8\" maxx=\"2.4\" maxy=\"48.9\" />"
                              "</SPATIALFILTER></SPATIALQUERY>";
    EXPECT_EQ(count("", "near", picture, paris).first, 1);
    EXPECT_EQ(count("", "near", "", "<QUERY />").first, 243) << "no picture: no scale test";
    // A service that does not generalize: the stream's steps are the
    // finest whatever the query's accuracy.
    ASSERT_TRUE(fcHas(
        send(fcService("ADDSERVICE", "plain", layers, "", "<IMAGEGENERALIZATION mode=\"false\" />"))
            .body,
        "<OK />"));
    // Both services hold the same layers and get the same request, so a different scale in the
    // stream can come only from the IMAGEGENERALIZATION property.
    for (const char* service : {"world", "plain"}) {
        Reply r = send(fcVelxml("<REQUEST><GET_FEATURES featurelimit=\"3\"><LAYER id=\"rivers\" />"
                                "<QUERY accuracy=\"0.5\" /></GET_FEATURES></REQUEST>"),
                       service);
        ofsread::Stream s;
        std::string problem;
        ASSERT_TRUE(ofsread::decode(r.body, s, problem)) << problem;
        ASSERT_TRUE(s.hasScale);
        // The scale is the number of steps per map unit: an accuracy of 0.5 gives 1 / 0.5 = 2. The
        // other service ignores the accuracy.
        EXPECT_DOUBLE_EQ(s.scale, std::string(service) == "plain" ? 1e16 : 2.0) << service;
    }
}

// Buffers that give no polygon, and buffers drawn in the layer's own
// system and answered in the request's.
TEST_F(FsComponentTest, BuffersWithoutAPolygonAndAcrossSystems) {
    make();
    ASSERT_TRUE(fcHas(send(fcService("ADDSERVICE", "world",
                                     "<LAYER type=\"featureclass\" name=\"Countries\" "
                                     "id=\"countries\"><DATASET name=\"naturalearth_lowres\" "
                                     "type=\"polygon\" workspace=\"ne\" /></LAYER>" +
                                         std::string(kCitiesLayer)))
                          .body,
                      "<OK />"));
    // Sends a query on the countries and returns the parsed answer. Whether it is well-formed is
    // checked here, so it holds for each use below.
    auto ask = [&](const std::string& query) {
        Reply r = send(fcVelxml("<REQUEST><GET_FEATURES outputmode=\"newxml\"><LAYER "
                                "id=\"countries\" />" +
                                query + "</GET_FEATURES></REQUEST>"),
                       "world");
        xmlanswer::Answer x = xmlanswer::parse(r.body);
        EXPECT_TRUE(x.wellFormed) << r.body;
        return x;
    };
    // Nothing selected, so nothing to buffer: no feature, count 0, and the
    // failure in the log; with a target layer the same.
    for (const char* target : {"", "<TARGETLAYER id=\"cities\" />"}) {
        // The loop runs twice and checks for msgBADBFR each time; without the clear, the first
        // round's message would satisfy the second.
        messages->clear();
        xmlanswer::Answer x = ask(std::string("<SPATIALQUERY where=\"NAME = 'Nowhere'\"><BUFFER "
                                              "distance=\"1\">") +
                                  target + "</BUFFER></SPATIALQUERY>");
        // The failed buffer is an error only in the log. The client gets an ordinary, empty answer
        // with a count line.
        EXPECT_FALSE(x.isError) << x.error;
        EXPECT_TRUE(x.hasCount);
        EXPECT_EQ(x.count, 0);
        EXPECT_FALSE(x.hasMore);
        EXPECT_TRUE(x.features.empty());
        EXPECT_EQ(levelOf("msgBADBFR"), 1) << target;
    }
    // Drawn one degree around Kenya in the layer's degrees, answered in
    // Web Mercator metres: Kenya lies between 33.9 and 41.9 degrees east.
    xmlanswer::Answer projected =
        ask("<SPATIALQUERY where=\"NAME = 'Kenya'\"><FEATURECOORDSYS id=\"3857\" /><BUFFER "
            "distance=\"1\" project=\"true\" /></SPATIALQUERY>");
    // The answer holds the buffer polygon as its one feature, not the country itself.
    ASSERT_EQ(projected.features.size(), 1u) << projected.error;
    ASSERT_EQ(projected.features[0].geometries.size(), 1u);
    // In Web Mercator, x is the earth's radius times the longitude in radians, about 111319.5 m
    // per degree. Dividing by it turns x back into degrees of longitude.
    const double metresPerDegree = 6378137.0 * 3.14159265358979323846 / 180;
    double minx = 1e300, maxx = -1e300;
    for (const auto& part : projected.features[0].geometries[0].parts)
        for (const auto& p : part) {
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x);
        }
    // One degree beyond the borders: 33.9 - 1 = 32.9 and 41.9 + 1 = 42.9. Had the distance been
    // taken as one metre, the edges would stay near 33.9 and 41.9, well outside the tolerance of
    // 0.2.
    EXPECT_NEAR(minx / metresPerDegree, 32.9, 0.2);
    EXPECT_NEAR(maxx / metresPerDegree, 42.9, 0.2);
}

// The host's interruption stops both answers between features; each is
// still one whole answer with what was written.
TEST_F(FsComponentTest, InterruptedRequestsEndWhole) {
    make();
    ASSERT_TRUE(fcHas(send(fcService("ADDSERVICE", "world", kCitiesLayer)).body, "<OK />"));
    // This status interrupts the work after five features. It has to be passed to start, since
    // process itself takes no status.
    TOruRef<TestStatus> status(new TestStatus(5));
    component->start(status.get());
    Reply xml = send(fcVelxml("<REQUEST><GET_FEATURES outputmode=\"newxml\"><LAYER id=\"cities\" "
                              "/><QUERY /></GET_FEATURES></REQUEST>"),
                     "world");
    xmlanswer::Answer x = xmlanswer::parse(xml.body);
    EXPECT_TRUE(x.wellFormed) << xml.body;
    EXPECT_EQ(x.count, 5);
    EXPECT_EQ(x.features.size(), 5u);
    // An interrupted answer says that features remain, just like one that was cut by a limit.
    EXPECT_TRUE(x.hasMore);
    component->stop();
    // Seven instead of five, so that a first status still in use after stop would show as a wrong
    // number of features.
    TOruRef<TestStatus> again(new TestStatus(7));
    component->start(again.get());
    Reply binary = send(
        fcVelxml(
            "<REQUEST><GET_FEATURES><LAYER id=\"cities\" /><QUERY /></GET_FEATURES></REQUEST>"),
        "world");
    ofsread::Stream s;
    std::string problem;
    ASSERT_TRUE(ofsread::decode(binary.body, s, problem)) << problem;
    // The end of the stream must be written even though the features were cut short, or a reader
    // could not tell an interruption from a lost connection.
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(s.features.size(), 7u);
    component->stop();
}

// The status is held from start to stop.
TEST_F(FsComponentTest, StopLetsTheStatusGo) {
    make();
    TOruRef<TestStatus> status(new TestStatus());
    component->start(status.get());
    // One reference is the test's own and one the component's. After stop only the test's is left;
    // a higher count would mean that the component keeps the status alive.
    EXPECT_EQ(status->getRefCount(), 2);
    component->stop();
    EXPECT_EQ(status->getRefCount(), 1);
}

// The projection request's switches and failures, each against what the
// answer must hold.
TEST_F(FsComponentTest, ProjectionSwitchesAndFailures) {
    make();
    // The attributes are joined directly to the element's name, so a text that is not empty has to
    // begin with a space.
    auto project = [&](const std::string& attributes, const std::string& systems,
                       const std::string& geometries) {
        return send(fcVelxml("<REQUEST><GET_PROJECT" + attributes + ">" + systems + geometries +
                             "</GET_PROJECT></REQUEST>"));
    };
    // Projecting a system onto itself leaves the coordinates alone, so any change seen below comes
    // from densifying or snapping.
    const std::string same = "<FROMCOORDSYS id=\"4326\" /><TOCOORDSYS id=\"4326\" />";
    const std::string line =
        "<POLYLINE><PATH><POINT x=\"0.26\" y=\"0.74\" /><POINT x=\"10.3\" y=\"0.2\" />"
        "</PATH></POLYLINE>";
    const std::string point = "<MULTIPOINT><POINT x=\"0.26\" y=\"0.74\" /></MULTIPOINT>";
    // Puts the parts of all projected geometries into one list, in the order of the answer. A
    // geometry that is missing from the answer therefore shows as a wrong size.
    auto parts = [](const Reply& r) {
        xmlanswer::Answer x = xmlanswer::parse(r.body);
        EXPECT_TRUE(x.wellFormed) << r.body;
        std::vector<std::vector<xmlanswer::Point>> out;
        for (const auto& g : x.projected)
            for (const auto& p : g.parts)
                out.push_back(p);
        return out;
    };

    // Missing systems: the FROMCOORDSYS message first, also when both are
    // missing; nothing but the error answer.
    for (const std::string& systems : {std::string(), std::string("<TOCOORDSYS id=\"4326\" />")}) {
        Reply r = project("", systems, line);
        EXPECT_TRUE(fcHas(r.body, ">msgPRJBADFROMCSYS</ERROR>")) << r.body;
        EXPECT_FALSE(fcHas(r.body, "<PROJECT>")) << r.body;
    }
    Reply noTo = project("", "<FROMCOORDSYS id=\"4326\" />", line);
    EXPECT_TRUE(fcHas(noTo.body, ">msgPRJBADTOCSYS</ERROR>")) << noTo.body;

    // Densification: none for 0 or a negative tolerance; pieces no longer
    // than the tolerance otherwise. Multipoints are only projected.
    for (const char* tolerance : {"0", "-3"}) {
        auto p = parts(project(std::string(" densifytolerance=\"") + tolerance + "\"", same, line));
        ASSERT_EQ(p.size(), 1u);
        // The two points are the line's own; a tolerance of 0 or below must not be used as a piece
        // length.
        EXPECT_EQ(p[0].size(), 2u) << tolerance;
    }
    {
        auto p = parts(project(" densifytolerance=\"2.5\"", same, line));
        ASSERT_EQ(p.size(), 1u);
        // The line is about 10.05 long (10.04 across, 0.54 down), so it needs inner points to keep
        // within 2.5. The loop below holds each piece to the tolerance, with a little room for
        // rounding.
        EXPECT_GE(p[0].size(), 5u);
        for (std::size_t i = 1; i < p[0].size(); ++i)
            EXPECT_LE(std::hypot(p[0][i].x - p[0][i - 1].x, p[0][i].y - p[0][i - 1].y), 2.5 + 1e-9);
        // Densifying adds points between the ends; the last vertex must be kept exactly.
        EXPECT_DOUBLE_EQ(p[0].back().x, 10.3);
    }
    // Snapping: every vertex on the accuracy's grid; 0 leaves them.
    {
        auto p = parts(project(" accuracy=\"0.5\"", same, line));
        ASSERT_EQ(p.size(), 1u);
        // A value on the 0.5 grid becomes whole when doubled. The unsnapped 0.26 would give 0.52
        // and fail, so the check does notice missing snapping.
        for (const auto& v : p[0]) {
            EXPECT_DOUBLE_EQ(v.x * 2, std::round(v.x * 2)) << v.x;
            EXPECT_DOUBLE_EQ(v.y * 2, std::round(v.y * 2)) << v.y;
        }
        auto unchanged = parts(project(" accuracy=\"0\"", same, line));
        ASSERT_EQ(unchanged.size(), 1u);
        EXPECT_DOUBLE_EQ(unchanged[0][0].x, 0.26);
        // Both switches are set, and the point still comes back as it was: snapped to 1 it would
        // be 0 and 1 instead of 0.26 and 0.74.
        auto multipoint = parts(project(" accuracy=\"1\" densifytolerance=\"0.01\"", same, point));
        ASSERT_EQ(multipoint.size(), 1u);
        ASSERT_EQ(multipoint[0].size(), 1u);
        EXPECT_DOUBLE_EQ(multipoint[0][0].x, 0.26);
        EXPECT_DOUBLE_EQ(multipoint[0][0].y, 0.74);
    }
    // Envelopes: one per geometry in order; compact changes nothing.
    {
        Reply r = project(" envelope=\"true\" compact=\"true\"", same, line + point);
        xmlanswer::Answer x = xmlanswer::parse(r.body);
        // The line comes first with its maxx of 10.3, the multipoint second. With envelopes asked
        // for, no geometry is written beside them.
        ASSERT_EQ(x.projectedEnvelopes.size(), 2u) << r.body;
        EXPECT_TRUE(x.projected.empty());
        EXPECT_FALSE(fcHas(r.body, "<COORDS>"));
        EXPECT_DOUBLE_EQ(x.projectedEnvelopes[0].maxx, 10.3);
        EXPECT_DOUBLE_EQ(x.projectedEnvelopes[1].minx, 0.26);
    }
    // Five geometries, the third of which cannot be projected (a point
    // beyond the pole: nothing of it is left in Mercator): no PROJECT
    // element at all, only the error.
    {
        // A latitude of 95 lies outside the range of the globe, so this one geometry has no image
        // in the target system while its neighbours do.
        const std::string pole = "<MULTIPOINT><POINT x=\"0\" y=\"95\" /></MULTIPOINT>";
        Reply r = project("", "<FROMCOORDSYS id=\"4326\" /><TOCOORDSYS id=\"3857\" />",
                          line + point + pole + line + point);
        // Two good geometries come before the bad one, so this also shows that nothing is written
        // as long as a later geometry can still fail.
        EXPECT_FALSE(fcHas(r.body, "<PROJECT>")) << r.body;
        EXPECT_TRUE(fcHas(r.body, ">msgPRJFAILED</ERROR>")) << r.body;
        EXPECT_TRUE(xmlanswer::parse(r.body).wellFormed) << r.body;
    }
}

// ---- the service model -----------------------------------------------------------

using FsServiceTest = vxltest::VxlModelTest;

// Reads a map in which some layers have data and one has not, then a map where the only layer has
// none. The first must succeed without the lost layer, the second must fail.
TEST_F(FsServiceTest, ReadReportsLayersThatCannotBeBound) {
    // The workspace "gone" has no folder and no layer refers to it; reading the map must not fail
    // because of it.
    const std::string workspaces =
        "<WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" + fcFixtures() +
        "\" /><SHAPEWORKSPACE name=\"gone\" directory=\"/nonexistent\" />"
        "</WORKSPACES>";
    const std::string props = "<PROPERTIES><ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />"
                              "<IMAGEGENERALIZATION mode=\"FALSE\" /></PROPERTIES>";
    TOruRef<IVxlMap> map(parseMap(
        "<MAP>" + props + workspaces +
        "<LAYER type=\"FeatureClass\" name=\"Cities\" id=\"cities\"><DATASET "
        "name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Named\"><DATASET name=\"NullTest\" type=\"point\" "
        "workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Lost\" id=\"lost\"><DATASET name=\"nothing\" "
        "type=\"point\" workspace=\"ne\" /></LAYER></MAP>"));
    ASSERT_TRUE(map);
    TOruRef<FSService> service(new FSService(controller.get()));
    // One layer that cannot be bound does not spoil the map: it is left out with a message, and
    // the two others are served.
    EXPECT_TRUE(service->read(map.get()));
    EXPECT_EQ(service->getLayerCount(), 2);
    // The map says mode="FALSE" in capitals, so the value is read without regard to letter case.
    EXPECT_EQ(service->getGeneralize(), 0);
    auto lost = messages->withKey("msgBADLAYER_NODATASET");
    ASSERT_EQ(lost.size(), 1u);
    // A level of its own, not the 1 of an error, because the service stays usable. The arguments
    // name the layer and the dataset that was looked for.
    EXPECT_EQ(lost[0].level, -2);
    EXPECT_EQ(lost[0].args[0], "lost");
    EXPECT_EQ(lost[0].args[1], "nothing");
    // Found by id in other letter case, and by name without an id.
    EXPECT_TRUE(TOruRef<CVxlLayer>(service->getLayer(COruUString(u"CITIES"))));
    EXPECT_TRUE(TOruRef<CVxlLayer>(service->getLayer(COruUString(u"named"))));
    EXPECT_FALSE(TOruRef<CVxlLayer>(service->getLayer(COruUString(u"lost"))));
    GenPtrArray<CVxlLayer*>* array = service->getLayerArray();
    EXPECT_EQ(array->getCount(), 2);
    // A second call must give the same array: it is not built anew, so a pointer taken from the
    // first call still counts.
    EXPECT_EQ(service->getLayerArray(), array);
    // A layer that was skipped leaves no error text behind; that is kept for a read that fails.
    EXPECT_TRUE(service->getError().isEmpty());

    // No layer at all: msgNOLAYER logged and handed out once.
    messages->clear();
    TOruRef<IVxlMap> none(
        parseMap("<MAP>" + props + workspaces +
                 "<LAYER type=\"featureclass\" name=\"Lost\" id=\"lost\"><DATASET "
                 "name=\"nothing\" type=\"point\" workspace=\"ne\" /></LAYER>"
                 "</MAP>"));
    TOruRef<FSService> empty(new FSService(controller.get()));
    EXPECT_FALSE(empty->read(none.get()));
    EXPECT_EQ(messages->count("msgNOLAYER"), 1);
    // Reading the text also empties it, so the order of the two checks matters: the second call
    // must find nothing.
    EXPECT_EQ(empty->getError().toUTF8(), "msgNOLAYER");
    EXPECT_TRUE(empty->getError().isEmpty());
    // Stays 0 because the lost layer is a feature class. The flag tells this failure from that of
    // a map with only other kinds of layers.
    EXPECT_EQ(empty->getNoFeatureLayer(), 0);
}

TEST_F(FsServiceTest, FeatureRequestReading) {
    // dynamicfeature="false" makes the service refuse workspaces of a request, which the last part
    // of the test needs. The map's FEATURECOORDSYS is the default a query without its own should
    // receive.
    const std::string map =
        "<MAP dynamicfeature=\"false\"><PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" "
        "maxx=\"180\" "
        "maxy=\"90\" /><FEATURECOORDSYS id=\"4326\" /></PROPERTIES><WORKSPACES>"
        "<SHAPEWORKSPACE name=\"ne\" directory=\"" +
        fcFixtures() +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\"><DATASET "
        "name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" /></LAYER></MAP>";
    TOruRef<IVxlMap> parsed(parseMap(map));
    TOruRef<FSService> service(new FSService(controller.get()));
    ASSERT_TRUE(service->read(parsed.get()));
    // Keeps two kinds of failure apart: a text that does not parse is a mistake in the test and is
    // reported here, while a request that cannot be read is the returned result.
    auto readRequest = [&](const std::string& getFeatures, FSRequest& request) {
        COruString text(("<VELXML><REQUEST>" + getFeatures + "</REQUEST></VELXML>").c_str());
        EXPECT_EQ(parser->parse(text), 1) << getFeatures;
        TOruRef<IVxlDocument> doc(parser->getDocument());
        TOruRef<IVxlGetFeatures> gf = oruQuery<IVxlGetFeatures>(doc.get(), VXL_IID_GETFEATURES);
        return request.read(gf.get());
    };
    {
        FSRequest r(service.get(), nullptr, 1);
        ASSERT_TRUE(
            readRequest("<GET_FEATURES featurelimit=\"10\" beginrecord=\"3\" "
                        "outputmode=\"NewXml\" envelope=\"true\" compact=\"true\">"
                        "<FEATURESIZE width=\"400\" height=\"300\" />"
                        "<LAYER id=\"Cities\" /><QUERY featurelimit=\"3\" /></GET_FEATURES>",
                        r));
        // The request allows 10 features and the query 3; the smaller one holds.
        EXPECT_EQ(r.getFeatureLimit(), 3);
        EXPECT_EQ(r.getBeginRecord(), 3);
        // The output mode is written "NewXml" here, so it too is compared without regard to letter
        // case.
        EXPECT_FALSE(r.isFS());
        EXPECT_TRUE(r.getEnvelope());
        EXPECT_TRUE(r.getCompact());
        EXPECT_EQ(r.getFeatureWidth(), 400);
        EXPECT_EQ(r.getFeatureHeight(), 300);
        // FEATURESIZE gives no resolution, and -1 marks it as not given.
        EXPECT_EQ(r.getFeatureDPI(), -1.0);
        EXPECT_TRUE(r.getError().isEmpty());
        // The query takes the map's feature coordinate system.
        TOruRef<CVxlCoordSys> cs(r.getQuery()->getFeatureCoordSys());
        EXPECT_TRUE(cs);
        // A component limit of 0 is stored as -1, no limit. This is why the component test above
        // gets all 243 features with a parameter of 0.
        r.setQSFeatureLimit(0);
        EXPECT_EQ(r.getQSFeatureLimit(), -1);
    }
    {
        FSRequest r(service.get(), nullptr, 1);
        ASSERT_TRUE(readRequest("<GET_FEATURES featurelimit=\"10\"><LAYER id=\"cities\" />"
                                "<QUERY featurelimit=\"-1\" /></GET_FEATURES>",
                                r));
        // The query's -1 means that it sets no limit. Taken as the smaller number, it would
        // wrongly replace the request's 10.
        EXPECT_EQ(r.getFeatureLimit(), 10);
        EXPECT_TRUE(r.isFS());
        EXPECT_EQ(r.getFeatureWidth(), -1);
    }
    // A layer must be named by its id: a name alone gives msgIDNOTFND, an unknown id msgLRNOTFND.
    // The buffer's target layer has to pass the same lookup as the main one.
    struct Failure {
        std::string request;
        std::string key;
    } failures[] = {
        {"<GET_FEATURES><LAYER name=\"cities\" /><QUERY /></GET_FEATURES>", "msgIDNOTFND"},
        {"<GET_FEATURES><LAYER id=\"towns\" /><QUERY /></GET_FEATURES>", "msgLRNOTFND"},
        {"<GET_FEATURES><LAYER id=\"cities\" /><QUERY><BUFFER distance=\"1\"><TARGETLAYER "
         "id=\"elsewhere\" /></BUFFER></QUERY></GET_FEATURES>",
         "msgLRNOTFND"},
    };
    for (const Failure& f : failures) {
        messages->clear();
        FSRequest r(service.get(), nullptr, 1);
        EXPECT_FALSE(readRequest(f.request, r)) << f.request;
        EXPECT_EQ(r.getError().toUTF8(), f.key);
        // The message's text is logged at ERROR.
        bool logged = false;
        // The error is logged as finished text, so the record has an empty key and the text as its
        // only argument; a search by key would not find it.
        for (const auto& m : messages->messages)
            logged = logged ||
                     (m.level == 1 && m.key.empty() && m.args.size() == 1 && m.args[0] == f.key);
        EXPECT_TRUE(logged) << f.key;
    }
    // Workspaces of a request on a service that does not take them: noted,
    // and the service's are used.
    messages->clear();
    FSRequest r(service.get(), nullptr, 1);
    EXPECT_TRUE(readRequest("<GET_FEATURES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" "
                            "directory=\"/tmp\" /></WORKSPACES><LAYER id=\"cities\" /><QUERY />"
                            "</GET_FEATURES>",
                            r));
    ASSERT_EQ(messages->count("msgCANNOTADDWKSPC"), 1);
    EXPECT_EQ(messages->withKey("msgCANNOTADDWKSPC")[0].level, 1);
    // The request's workspace has the same name as the service's, and the count of 1 shows that it
    // was not added beside it.
    EXPECT_EQ(r.getWorkspaces()->getCount(), 1);
}

// The query's coordinate systems and densify tolerances as the request
// reading settles them from the service's map and the layer.
TEST_F(FsServiceTest, FeatureRequestCoordinateSystems) {
    // System and datum transformation are given for features and for filters, so each can be
    // checked on its own. The layer adds a densify tolerance, which applies only if its data have
    // to be projected.
    const std::string map =
        "<MAP><PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
        "<FEATURECOORDSYS id=\"4267\" datumtransformid=\"1173\" />"
        "<FILTERCOORDSYS id=\"4267\" datumtransformid=\"1173\" /></PROPERTIES><WORKSPACES>"
        "<SHAPEWORKSPACE name=\"ne\" directory=\"" +
        fcFixtures() +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\"><DATASET "
        "name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
        "<DENSIFY tolerance=\"0.5\" /></LAYER></MAP>";
    TOruRef<IVxlMap> parsed(parseMap(map));
    TOruRef<FSService> service(new FSService(controller.get()));
    ASSERT_TRUE(service->read(parsed.get()));
    auto readRequest = [&](const std::string& attributes, const std::string& query,
                           FSRequest& request) {
        COruString text(("<VELXML><REQUEST><GET_FEATURES" + attributes +
                         "><LAYER id=\"cities\" />" + query + "</GET_FEATURES></REQUEST></VELXML>")
                            .c_str());
        EXPECT_EQ(parser->parse(text), 1) << query;
        TOruRef<IVxlDocument> doc(parser->getDocument());
        TOruRef<IVxlGetFeatures> gf = oruQuery<IVxlGetFeatures>(doc.get(), VXL_IID_GETFEATURES);
        return request.read(gf.get());
    };
    // Turns both a missing system and a system without a transformation into -1, so that the
    // checks can compare plain numbers.
    auto datumOf = [](CVxlCoordSys* node) {
        int id = -1;
        return node && node->getDatumID(id) ? id : -1;
    };
    // Same system, another datum transformation: the service's with
    // "useservicedatum", the query's own without it.
    const std::string sameOtherDatum =
        "<SPATIALQUERY><FEATURECOORDSYS id=\"4267\" datumtransformid=\"1172\" />"
        "<FILTERCOORDSYS id=\"4267\" datumtransformid=\"1172\" /></SPATIALQUERY>";
    // The query names the same system as the map, with 1172 against the map's 1173, so the number
    // found tells whose transformation was used.
    for (bool useService : {true, false}) {
        FSRequest r(service.get(), nullptr, 1);
        ASSERT_TRUE(readRequest(useService ? " useservicedatum=\"true\"" : "", sameOtherDatum, r));
        TOruRef<CVxlCoordSys> feature(r.getQuery()->getFeatureCoordSys());
        TOruRef<CVxlCoordSys> filter(r.getQuery()->getFilterCoordSys());
        EXPECT_EQ(datumOf(feature.get()), useService ? 1173 : 1172);
        EXPECT_EQ(datumOf(filter.get()), useService ? 1173 : 1172);
    }
    // Another system is left alone.
    {
        FSRequest r(service.get(), nullptr, 1);
        ASSERT_TRUE(readRequest(" useservicedatum=\"true\"",
                                "<SPATIALQUERY><FEATURECOORDSYS id=\"4326\" /></SPATIALQUERY>", r));
        TOruRef<CVxlCoordSys> feature(r.getQuery()->getFeatureCoordSys());
        // The service's 1173 belongs to system 4267 and would be wrong for 4326. The switch must
        // therefore act only when both name the same system.
        EXPECT_EQ(datumOf(feature.get()), -1);
    }
    // A query without systems takes the map's; the layer (in degrees of
    // WGS 84) differs from them, so the densify tolerance is the layer's; a
    // system equal to the layer's leaves it unset.
    {
        FSRequest r(service.get(), nullptr, 1);
        ASSERT_TRUE(readRequest("", "<SPATIALQUERY />", r));
        // The temporary reference lives until the end of the whole expression, so the node is
        // still there when datumOf reads it.
        EXPECT_EQ(datumOf(TOruRef<CVxlCoordSys>(r.getQuery()->getFeatureCoordSys()).get()), 1173);
        EXPECT_DOUBLE_EQ(r.getQuery()->getDensifyTolerance(), 0.5);
    }
    {
        FSRequest r(service.get(), nullptr, 1);
        ASSERT_TRUE(readRequest("",
                                "<SPATIALQUERY><FEATURECOORDSYS id=\"4326\" />"
                                "<FILTERCOORDSYS id=\"4326\" /></SPATIALQUERY>",
                                r));
        // A negative tolerance means not set: nothing is projected here, so extra points would
        // serve no purpose.
        EXPECT_LT(r.getQuery()->getDensifyTolerance(), 0);
        EXPECT_LT(r.getQuery()->getFilterDensifyTolerance(), 0);
    }
}

TEST(FsScaleTest, ReaspectAndEnvelopePolygons) {
    TOruRef<COruEnvelopeImpl> e(new COruEnvelopeImpl(0, 0, 100, 50));
    // 400 x 100 is four times as wide as high. The height of 50 is kept and the width grows to 200
    // around the centre at x = 50, which gives -50 to 150.
    reaspect(e.get(), 400, 100);
    EXPECT_DOUBLE_EQ(e->getMinX(), -50);
    EXPECT_DOUBLE_EQ(e->getMinX() + e->getWidth(), 150);
    EXPECT_DOUBLE_EQ(e->getMinY(), 0);
    TOruRef<COruEnvelopeImpl> f(new COruEnvelopeImpl(0, 0, 100, 50));
    // For a square picture the width of 100 is kept and the height grows to 100 around y = 25,
    // which gives -25 to 75. In both cases the envelope only grows, so nothing that was inside is
    // lost.
    reaspect(f.get(), 100, 100);
    EXPECT_DOUBLE_EQ(f->getMinY(), -25);
    EXPECT_DOUBLE_EQ(f->getMinY() + f->getHeight(), 75);
    // A picture without height leaves the envelope alone.
    TOruRef<COruEnvelopeImpl> g(new COruEnvelopeImpl(0, 0, 100, 50));
    // The ratio of the sides cannot be formed with a height of 0.
    reaspect(g.get(), 100, 0);
    EXPECT_DOUBLE_EQ(g->getHeight(), 50);
    // A reversed rectangle gives the ring of its normalised one.
    TOruRef<COruEnvelopeImpl> reversed(new COruEnvelopeImpl(10, 20, 0, 0));
    TOruRef<IOruPolygon> p(calcEnvelopePolygon(reversed.get()));
    TOruRef<IOruEnvelope> pe(p->getEnvelope());
    // The corners were given as (10, 20) and (0, 0); the polygon's envelope starts at 0 and has
    // positive sides again.
    EXPECT_DOUBLE_EQ(pe->getMinX(), 0);
    EXPECT_DOUBLE_EQ(pe->getWidth(), 10);
    EXPECT_DOUBLE_EQ(pe->getHeight(), 20);
}

TEST(FsPasswordsTest, PasswordValuesAreEmptied) {
    // The rows show what counts as a password attribute: the whole name in any letter case, with
    // either quote and with spaces around the equals sign, and each one in the text. Longer names
    // such as mypassword or passwords keep their values, and the bare word without a value is left
    // alone. A value whose quote never closes is removed up to the end of the text. In the row
    // with letters that grow when folded, positions taken from the folded text would be two
    // characters too far.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<W name='a' password='x1'/>", "<W name='a' password=''/>"},
        {"<W PassWord = \"x&amp;2\" user=\"u\"/>", "<W PassWord = \"\" user=\"u\"/>"},
        {"<W password=\"a\"/><V password=\"b\"/>", "<W password=\"\"/><V password=\"\"/>"},
        {"<W mypassword=\"stays\" passwords=\"stays\"/>",
         "<W mypassword=\"stays\" passwords=\"stays\"/>"},
        {"<W password=\"unterminated", "<W password=\""},
        {"password", "password"},
        // Letters whose case folding is longer (ß to ss, ﬁ to fi) before
        // the attribute.
        {"<W name=\"Stra\xC3\x9F\x65 \xEF\xAC\x81\" password=\"s\xC3\x9F\" />",
         "<W name=\"Stra\xC3\x9F\x65 \xEF\xAC\x81\" password=\"\" />"},
        {"<W\tPASSWORD='x'\n password='y'/>", "<W\tPASSWORD=''\n password=''/>"},
        {"", ""},
    };
    for (const Case& c : cases) {
        COruUString text;
        text.setUTF8String(c.in);
        // Changes the text in place, so each row starts with a string of its own.
        vxlHidePasswords(text);
        EXPECT_EQ(text.toUTF8(), c.out) << c.in;
    }
}
