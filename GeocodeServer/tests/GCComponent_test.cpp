// The geocoding component in process: its life cycle, the request road,
// administration of services and its answers, with services over the census
// streets and their real indexes.

#include <gtest/gtest.h>

#include <filesystem>

#include "GCComponent.h"
#include "GCService.h"
#include "GcTestKit.h"
#include "IOruServerComponentParameters.h"
#include "OruTestText.h"
#include "VxlModelTestKit.h"

namespace {

// Answers every lookup with 0 and leaves the output string untouched, so the component can take
// nothing from it but its name. That name turns up again in the msgINIT arguments and as a folder
// in the styles path.
class GcParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    int getValue(const char*, COruUString&) override { return 0; }
    COruString getName() override { return COruString("GeocodeServer"); }
};

} // namespace

class GCComponentTest : public vxltest::VxlModelTest {
  protected:
    // The base SetUp must run first because the controller comes from it. The install path, the
    // styles and the indexes are all in place before initialize, which is handed that controller,
    // and before any service is added. The local status reference ends here; the component keeps
    // its own until stop.
    void SetUp() override {
        VxlModelTest::SetUp();
        component.reset(new GCComponent());
        controller->setInstallPath(dir.file("install/bin"));
        ASSERT_TRUE(gctest::copyStyles(dir.file("install/ext/GeocodeServer/Styles")));
        std::string log;
        ASSERT_TRUE(gctest::buildIndexes(dir.file("idx"), log)) << log;
        TOruRef<GcParameters> parameters(new GcParameters());
        ASSERT_EQ(component->initialize(controller.get(), parameters.get()), 1);
        TOruRef<gctest::Status> status(new gctest::Status());
        component->start(status.get());
    }
    // The component is stopped and released before the base TearDown, because it was initialised
    // with the base's controller.
    void TearDown() override {
        component->stop();
        component.reset();
        VxlModelTest::TearDown();
    }
    // result is what process returned and does not tell success from failure: requests answered
    // with an error element return 1 as well. finished is taken from the output, and the tests
    // expect it to be exactly 1.
    struct Reply {
        int result;
        std::string text;
        int finished;
    };
    // Builds a new proxy for each request, so settings reach the component with this one call
    // only. Anything that shows up in a later answer must have been kept by the component itself.
    Reply send(const std::string& request, const std::string& service = "",
               const std::map<std::string, std::string>& settings = {}) {
        TOruRef<gctest::Proxy> proxy(new gctest::Proxy(request, service));
        proxy->settings = settings;
        const int result = component->process(proxy.get());
        return {result, proxy->output->text, proxy->output->finished};
    }
    std::string map(const std::string& layers = gctest::streetsLayer("streets")) {
        return gctest::censusMap(dir.file("idx"), layers);
    }
    std::string add(const std::string& name, const std::string& environment = "") {
        return gctest::serviceCommand("ADDSERVICE", name, map(), environment);
    }
    // The complete answer to a successful command, compared byte for byte. The CRLF line ends and
    // the VELXML version are therefore part of what the tests hold fixed.
    static std::string framed(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML version=\"1.1\">\r\n"
               "<RESPONSE>\r\n" +
               body + "\r\n</RESPONSE>\r\n</VELXML>\r\n";
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // Holds the install tree and the indexes. Members are destroyed in reverse order, so declaring
    // it before the component keeps the files there for longer than the component.
    gctest::Dir dir;
    TOruRef<GCComponent> component;
};

const char kGcOkAnswer[] = "<GEOCODE>\r\n<OK />\r\n</GEOCODE>";

TEST_F(GCComponentTest, StylesBelowTheParentOfTheInstallPath) {
    // The install path is install/bin, so its parent is install, and the directory is that parent
    // plus ext, the component's name and Styles.
    EXPECT_EQ(utf8(component->getStylesDirectory()), dir.file("install/ext/GeocodeServer/Styles"));
    TOruRef<GCComponent> other(new GCComponent());
    // Without a controller and parameters initialize answers 0. One msgINIT is expected after this
    // call, and it carries the component's name.
    EXPECT_EQ(other->initialize(nullptr, nullptr), 0);
    EXPECT_EQ(messages->count("msgINIT"), 1);
    EXPECT_EQ(messages->withKey("msgINIT")[0].args, std::vector<std::string>{"GeocodeServer"});
}

// The status is held from start to stop.
TEST_F(GCComponentTest, StopLetsTheStatusGo) {
    // SetUp has already started the component with another status, so this start has to replace
    // that one. The count of 2 is the local reference plus the component's; after stop only the
    // local one is left. TearDown then calls stop a second time, which must do no harm.
    TOruRef<gctest::Status> status(new gctest::Status());
    component->start(status.get());
    EXPECT_EQ(status->getRefCount(), 2);
    component->stop();
    EXPECT_EQ(status->getRefCount(), 1);
}

// The steps build on each other in one component: the change needs the service that was added, and
// the removal needs it still there. All three give the same OK answer, so the lookups and the
// msgCHNGOK message are what tell them apart.
TEST_F(GCComponentTest, AddChangeRemove) {
    Reply added = send(add("streets"));
    EXPECT_EQ(added.result, 1);
    EXPECT_EQ(added.text, framed(kGcOkAnswer));
    EXPECT_EQ(added.finished, 1);
    EXPECT_TRUE(TOruRef<GCService>(component->findService(U("streets"))));

    Reply changed = send(gctest::serviceCommand("CHANGESERVICE", "streets", map()));
    EXPECT_EQ(changed.text, framed(kGcOkAnswer));
    EXPECT_EQ(messages->count("msgCHNGOK"), 1);

    Reply removed = send(gctest::velxml("<ADMIN><REMOVESERVICE name=\"streets\" /></ADMIN>"));
    EXPECT_EQ(removed.text, framed(kGcOkAnswer));
    EXPECT_FALSE(TOruRef<GCService>(component->findService(U("streets"))));
}

// A failed administration command answers with the ERROR element alone, without XML declaration or
// RESPONSE frame, while a successful one is framed. A client has to be ready for both forms.
TEST_F(GCComponentTest, AdministrationErrorsAreBareElements) {
    ASSERT_EQ(send(add("streets")).result, 1);
    struct Case {
        const char* what;
        std::string request;
        const char* key;
    };
    // The third map is valid and uses the same workspace, but its only layer is a plain feature
    // class, so creating the service fails for want of a geocoding layer.
    const std::vector<Case> cases = {
        {"change of an unknown service", gctest::serviceCommand("CHANGESERVICE", "nothing", map()),
         "msgCHNGUNKNS"},
        {"removal of an unknown service",
         gctest::velxml("<ADMIN><REMOVESERVICE name=\"nothing\" /></ADMIN>"), "msgREMUNKNS"},
        {"a service without geocoding layers",
         gctest::serviceCommand("ADDSERVICE", "plain",
                                map("<LAYER type=\"featureclass\" name=\"P\" id=\"p\"><DATASET "
                                    "name=\"meagher_streets\" type=\"line\" workspace=\"census\" "
                                    "/></LAYER>")),
         "msgSRVCNTCR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = send(c.request);
        // rfind with position 0 matches only at the very start of the text, so this also proves
        // that nothing precedes the element. The machine name varies and is left out of the
        // comparison.
        EXPECT_EQ(r.text.rfind("<ERROR code=\"1\" machine=\"", 0), 0u) << r.text;
        EXPECT_TRUE(has(r.text, "message=\"" + std::string(c.key) + "\" />")) << r.text;
        EXPECT_FALSE(has(r.text, "<?xml"));
        EXPECT_FALSE(has(r.text, "<RESPONSE>"));
        EXPECT_EQ(r.finished, 1);
        EXPECT_EQ(messages->withKey(c.key).back().level, 1);
    }
    // The known service stayed.
    EXPECT_TRUE(TOruRef<GCService>(component->findService(U("streets"))));
    // The answer shows just the general key; the reason, here msgNOGCLR, is found in the message's
    // arguments after the service name.
    auto notCreated = messages->withKey("msgSRVCNTCR");
    ASSERT_FALSE(notCreated.empty());
    EXPECT_EQ(notCreated.back().args, (std::vector<std::string>{"plain", "msgNOGCLR"}));
}

// Replacing a service is not atomic: when the new map cannot be used, the old service is gone too.
// Both commands behave alike, and the name is unknown to later requests until it is added again.
TEST_F(GCComponentTest, AFailedReplacementLeavesNoService) {
    ASSERT_EQ(send(add("streets")).result, 1);
    for (const char* command : {"ADDSERVICE", "CHANGESERVICE"}) {
        SCOPED_TRACE(command);
        // Each round ends with the service gone, so it is added anew. In the first round this add
        // meets the service from above and is itself a replacement that succeeds.
        ASSERT_EQ(send(add("streets")).result, 1);
        Reply r = send(gctest::serviceCommand(
            command, "streets", map(gctest::streetsLayer("streets", "S", "", "no_such_style"))));
        EXPECT_TRUE(has(r.text, "message=\"msgSRVCNTCR\"")) << r.text;
        EXPECT_FALSE(TOruRef<GCService>(component->findService(U("streets"))));
        Reply info = send(gctest::velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"), "streets");
        EXPECT_TRUE(has(info.text, "<GEOCODE>\r\n<ERROR machine=\"")) << info.text;
        EXPECT_TRUE(has(info.text, ">msgUNCSRVC</ERROR>")) << info.text;
    }
}

// Request errors, unlike administration errors, arrive inside the full RESPONSE and GEOCODE frame,
// and process still returns 1. The error key is the element's text here and not an attribute.
TEST_F(GCComponentTest, RequestErrorsInsideGeocode) {
    ASSERT_EQ(send(add("streets")).result, 1);
    struct Case {
        const char* what;
        std::string request;
        std::string service;
        const char* text;
    };
    // The last case names a layer that exists in the known service, so only the service name of
    // the proxy can cause the error.
    const std::vector<Case> cases = {
        {"an image request",
         gctest::velxml("<REQUEST><GET_IMAGE><PROPERTIES><ENVELOPE minx=\"0\" miny=\"0\" "
                        "maxx=\"1\" maxy=\"1\" /></PROPERTIES></GET_IMAGE></REQUEST>"),
         "streets", "msgUNCREQST"},
        {"no service name", gctest::velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"), "",
         "msgUNCNOSNAM"},
        {"an unknown service", gctest::geocodeRequest("streets", "101 Main St", ""), "elsewhere",
         "msgUNCSRVC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = send(c.request, c.service);
        EXPECT_EQ(r.result, 1);
        char machineStart[] = "<GEOCODE>\r\n<ERROR machine=\"";
        // Machine name and process id differ from run to run, so the start and the end of the
        // answer are compared separately around them.
        EXPECT_EQ(r.text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                               "version=\"1.1\">\r\n<RESPONSE>\r\n" +
                                   std::string(machineStart),
                               0),
                  0u)
            << r.text;
        EXPECT_TRUE(has(r.text, "\" processid=\"")) << r.text;
        EXPECT_TRUE(has(r.text, std::string(">") + c.text +
                                    "</ERROR>\r\n</GEOCODE>\r\n"
                                    "</RESPONSE>\r\n</VELXML>\r\n"))
            << r.text;
    }
    // The key that is logged, msgNOSNAME, differs from msgUNCNOSNAM in the answer to the same
    // request.
    EXPECT_EQ(messages->withKey("msgNOSNAME").back().level, 2);
    // Text that does not parse: the parser's message, escaped.
    Reply bad = send("<VELXML><REQUEST><GET_GEOCODE>", "streets");
    EXPECT_TRUE(has(bad.text, "<GEOCODE>\r\n<ERROR machine=\"")) << bad.text;
    EXPECT_EQ(bad.finished, 1);
}

TEST_F(GCComponentTest, ServiceInformationCarriesTheKeptForbiddenImageTypes) {
    // One service with an ENVIRONMENT and one without. The forbidden types are written inside that
    // element, so the bare service shows none although the component still holds them.
    ASSERT_EQ(send(add("streets", "<ENVIRONMENT><SCREEN dpi=\"96\" /></ENVIRONMENT>")).result, 1);
    ASSERT_EQ(send(add("bare")).result, 1);
    const std::string info = gctest::velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>");
    // The setting comes with one request only; later answers keep it.
    Reply first = send(info, "streets", {{"ForbiddenImageTypes", "bmp"}});
    Reply later = send(info, "streets");
    // Both answers must carry bmp: the first came with the setting, the second without it.
    for (const Reply* r : {&first, &later}) {
        EXPECT_TRUE(has(r->text, "<SERVICEINFO>\r\n<ENVIRONMENT>")) << r->text;
        EXPECT_TRUE(has(r->text, "bmp")) << r->text;
        EXPECT_TRUE(has(r->text, "<LAYERINFO name=\"Streets\" id=\"streets\" >")) << r->text;
    }
    EXPECT_EQ(utf8(component->getForbiddenImageTypes()), "bmp");
    Reply bare = send(info, "bare");
    EXPECT_TRUE(has(bare.text, "<SERVICEINFO>\r\n<LAYERINFO ")) << bare.text;
    EXPECT_FALSE(has(bare.text, "<ENVIRONMENT")) << bare.text;
}

TEST_F(GCComponentTest, RequestsAreLoggedWithoutPasswords) {
    // The service may or may not come into being; the test looks only at the logged request, whose
    // workspace carries a password.
    Reply r = send(gctest::serviceCommand(
        "ADDSERVICE", "streets",
        "<MAP><PROPERTIES><ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" /></PROPERTIES>"
        "<WORKSPACES><ZELWORKSPACE name=\"census\" server=\"db\" instance=\"5151\" "
        "user=\"maps\" password=\"secret\" /></WORKSPACES>" +
            gctest::streetsLayer("streets") + "</MAP>"));
    auto logged = messages->withKey("msgREQUEST");
    ASSERT_FALSE(logged.empty()) << r.text;
    ASSERT_EQ(logged.back().level, 64);
    const std::string text = logged.back().args.at(0);
    // The logged text has its own declaration with version 1.1, where the answers use 1.0.
    EXPECT_EQ(text.rfind("<?xml version=\"1.1\" encoding=\"UTF-8\"?>\r\n<VELXML "
                         "version=\"1.1\">\r\n<REQUEST>\r\n",
                         0),
              0u)
        << text;
    EXPECT_FALSE(has(text, "secret")) << text;
}
