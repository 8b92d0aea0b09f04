// The component in process: its parameters and its answers through a host
// proxy of the test's own.

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "HostTestKit.h"
#include "IOruComponentStatus.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "OruObjectImpl.h"
#include "OruTestText.h"
#include "Output.h"
#include "VurEvered.h"

namespace {

// Offers no workspaces, and an install path under a directory that does not exist, so a component
// given no "legend" parameter finds no library by falling back on the install directory.
class TestController : public TOruObject<IOruServerController>, public COruAllocated {
  public:
    IOruWorkspace* createWorkspace(const COruUString&, XERCES_CPP_NAMESPACE::DOMNode*) override {
        return nullptr;
    }
    void getInstallPath(COruUString& path) override { path = ustr(install); }
    std::string install = "/nonexistent/kell/bin";
};

// An ordered list of key and value pairs. Tests append to it directly, and the first entry with a
// given key wins, so adding a key a second time has no effect.
class TestParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    // Matches the key exactly, upper and lower case included. A hit fills the value and returns 1;
    // a miss returns 0 and leaves the caller's value as it was.
    int getValue(const char* key, COruUString& value) override {
        for (auto& p : values)
            if (p.first == key) {
                value = ustr(p.second);
                return 1;
            }
        return 0;
    }
    COruString getName() override { return COruString("ImageServer"); }
    std::vector<std::pair<std::string, std::string>> values;
};

// Keeps its own reference count instead of using the shared base. The count starts at 1 for the
// creator and the object deletes itself at zero, so it must be created with new.
class TextIn : public IOruServerRequestStream, public COruAllocated {
  public:
    explicit TextIn(std::string t) : text(std::move(t)) {}
    void addRef() override { ++count; }
    void release() override {
        if (--count == 0)
            delete this;
    }
    // The pointer stays valid only while this object lives and its text is unchanged. A request
    // with a zero byte in it would look shorter to a reader that stops there.
    const char* getText() override { return text.c_str(); }
    std::string text;
    int count = 1;
};

// Gathers the three kinds of write into one string in call order, so a test can search the whole
// answer. Calls to finish are counted rather than flagged, which lets a test tell one finish from
// two.
class TextOut : public TOruObject<IOruServerOutputStream>, public COruAllocated {
  public:
    int write(const COruString& t) override {
        text += static_cast<const char*>(t);
        return 1;
    }
    int write(const char* t) override {
        text += t;
        return 1;
    }
    // Takes the length from the caller, so zero bytes inside image data are kept, unlike in the
    // overload above, which stops at the first one.
    int write(const void* b, unsigned long n) override {
        text.append(static_cast<const char*>(b), n);
        return 1;
    }
    int finish() override {
        ++finished;
        return 1;
    }
    std::string text;
    int finished = 0;
};

// Stands for one request. It keeps its own references to both streams, so a test can still read
// the collected answer after the component has let go of them.
class Proxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    Proxy(const std::string& request, const std::string& service)
        : in(new TextIn(request)), out(new TextOut()), service(service) {}
    IOruServerRequestStream* getInputStream() override { return oruWithRef(in.get()); }
    IOruServerOutputStream* getOutputStream() override { return oruWithRef(out.get()); }
    void getCapabilities(COruUString& c) override { c = U("caps"); }
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    int getSetting(const char*, COruUString&) override { return 0; }
    int getLocale(COruUString&, COruUString&, COruUString&) override { return 0; }
    // The name is set in both cases, and the return value tells whether there is one: "none" gives
    // 1, an empty service gives 0 with an empty name.
    int getServiceName(COruUString& name) override {
        name = ustr(service);
        return service.empty() ? 0 : 1;
    }
    TOruRef<TextIn> in;
    TOruRef<TextOut> out;
    std::string service;
};

// Never reports an interrupt and ignores the callback; the test that uses it looks only at its
// reference count.
class HeldStatus : public TOruObject<IOruComponentStatus>, public COruAllocated {
  public:
    int isInterrupted() override { return 0; }
    void setInterruptCallBack(IOruComponentInterruptCallBack*) override {}
};

// The XML library is started once before the first test of the suite and shut down after the last,
// so no test may keep DOM objects beyond its own end.
class VurEveredTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }
    // Every test runs on a new fixture object, so the list holds just the legend entry at the
    // start of each test body.
    void SetUp() override {
        parameters.values.push_back({"legend", hosttest::env("MAPSVC_TESTLEGEND")});
    }
    // Components receive the addresses of these two members. They are locals of the test bodies
    // and so are gone before the fixture is destroyed.
    TestController controller;
    TestParameters parameters;
};

// Each row sets one key and checks all four settings, which also shows that the other three keep
// their defaults of 85, -1, 1 and -1. The rows sit on the edges of the ranges: quality "100" is
// taken while "101" leaves 85, compression "9" is taken while "10" leaves -1. For interlacing,
// "false" in either case switches it off, and "no" leaves it at 1.
TEST_F(VurEveredTest, ParametersInAndOutOfRange) {
    struct Case {
        const char* key;
        const char* value;
        int quality, compression, interlaced, limit;
    } cases[] = {
        {"jpegquality", "0", 85, -1, 1, -1},          {"jpegquality", "101", 85, -1, 1, -1},
        {"jpegquality", "1", 1, -1, 1, -1},           {"jpegquality", "100", 100, -1, 1, -1},
        {"pngcompression", "-1", 85, -1, 1, -1},      {"pngcompression", "10", 85, -1, 1, -1},
        {"pngcompression", "0", 85, 0, 1, -1},        {"pngcompression", "9", 85, 9, 1, -1},
        {"interlacedgif", "false", 85, -1, 0, -1},    {"interlacedgif", "FALSE", 85, -1, 0, -1},
        {"interlacedgif", "no", 85, -1, 1, -1},       {"imagefeaturelimit", "0", 85, -1, 1, -1},
        {"imagefeaturelimit", "500", 85, -1, 1, 500},
    };
    for (const Case& c : cases) {
        // A new list and a new component for each row, so that no value carries over from the row
        // before.
        TestParameters p;
        p.values = parameters.values;
        p.values.push_back({c.key, c.value});
        TOruRef<VurEvered> component(new VurEvered());
        // ASSERT ends the whole test at the first refusal, because the getters below would have
        // nothing meaningful to show.
        ASSERT_EQ(component->initialize(&controller, &p), 1) << c.key;
        EXPECT_EQ(component->getOutput()->getJpegQuality(), c.quality) << c.key << c.value;
        EXPECT_EQ(component->getOutput()->getPngCompression(), c.compression) << c.key << c.value;
        EXPECT_EQ(component->getOutput()->getInterlacedGIF(), c.interlaced) << c.key << c.value;
        EXPECT_EQ(component->getImageFeatureLimit(), c.limit) << c.key << c.value;
    }
}

// The second call uses the same component after the first was refused, so this also covers a
// repeated initialize after a failure.
TEST_F(VurEveredTest, NoLegendLibraryRefusesToInitialize) {
    TestParameters none; // no "legend", and the default library is not there
    TOruRef<VurEvered> component(new VurEvered());
    EXPECT_EQ(component->initialize(&controller, &none), 0);
    TestParameters wrong;
    wrong.values.push_back({"legend", "/nonexistent/liblegend.so"});
    EXPECT_EQ(component->initialize(&controller, &wrong), 0);
}

// Errors travel inside the answer: process returns 1 even for the request that breaks off after
// its second tag, and the fault shows as an ERROR element in a closed document.
TEST_F(VurEveredTest, AnswersAndErrorsAreWholeDocuments) {
    TOruRef<VurEvered> component(new VurEvered());
    ASSERT_EQ(component->initialize(&controller, &parameters), 1);
    struct Case {
        std::string request, service, expected;
    } cases[] = {
        {hosttest::velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"), "none",
         "msgMS_E_UNKNOWNSERVICE"},
        {hosttest::velxml("<ADMIN><REMOVESERVICE name=\"ghost\" /></ADMIN>"), "", "<OK />"},
        {"<VELXML><REQUEST>", "", "<ERROR machine="},
        {hosttest::velxml("<REQUEST><GET_FEATURES /></REQUEST>"), "", "<ERROR machine="},
    };
    // One component serves all rows, so the last one also shows that it still answers after the
    // broken request before it.
    for (const Case& c : cases) {
        TOruRef<Proxy> proxy(new Proxy(c.request, c.service));
        EXPECT_EQ(component->process(proxy.get()), 1);
        EXPECT_NE(proxy->out->text.find(c.expected), std::string::npos)
            << c.request << " -> " << proxy->out->text;
        // Exactly one finish is expected, on the error paths too; a second would make this 2.
        EXPECT_EQ(proxy->out->finished, 1) << c.request;
        EXPECT_NE(proxy->out->text.find("</VELXML>"), std::string::npos) << proxy->out->text;
    }
}

// The status is held from start to the next start or the component's end,
// not let go by stop.
TEST_F(VurEveredTest, TheStatusOutlivesStop) {
    // The test's own reference counts as 1 throughout; whatever lies above that is the
    // component's.
    TOruRef<HeldStatus> status(new HeldStatus());
    {
        // The inner block ends the component's life before the last check.
        TOruRef<VurEvered> component(new VurEvered());
        ASSERT_EQ(component->initialize(&controller, &parameters), 1);
        component->start(status.get());
        component->stop();
        // One reference from the test and one from the component, still there after stop.
        EXPECT_EQ(status->getRefCount(), 2);
    }
    // Back to 1: the component gave up its reference when it was destroyed.
    EXPECT_EQ(status->getRefCount(), 1);
}

} // namespace
