// The metadata service run for real: loaded by kellhost from its built
// library, configured over the administration port and asked over loopback
// HTTP, its catalogue made on the program's engine instance.

#include <gtest/gtest.h>

#include <string>

#include "HostTestKit.h"
#include "MDHostKit.h"
#include "MDTestKit.h"
#include "ZelTestInstance.h"

using namespace hosttest;
using mdtest::has;

namespace {

class MetadataHost : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_INSTANCE();
        mdtest::dropCatalogue("MdtCat");
        ASSERT_TRUE(mdtest::startHost(host, dir)) << host.errors();
        up = true;
    }
    void TearDown() override {
        if (up)
            host.stop();
        if (zeltest::Instance::get().ok())
            mdtest::dropCatalogue("MdtCat");
    }
    Answer admin(const std::string& body) {
        return host.post("/admin?Component=MetadataServer", body, {}, host.adminPort());
    }
    Answer ask(const std::string& service, const std::string& inner) {
        return host.post("/velxml?ServiceName=" + service,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">" +
                             inner + "</VELXML>");
    }
    TempDir dir;
    HostProcess host;
    bool up = false;
};

// The service starts, its ADDSERVICE creates the catalogue and is answered
// OK; requests then get the road's errors with the catalogue's texts, and
// the host's log holds each request's record without the workspace's
// password.
TEST_F(MetadataHost, ServesItsConfigurationAndTheRoadsErrors) {
    const std::string add = mdtest::addService(
        "meta", "<IMAGE url=\"http://localhost/output\" path=\"" + dir.file("output") + "\" />", "",
        true, "MdtCat");
    Answer added = admin(add);
    EXPECT_EQ(added.body, "<OK/>");
    EXPECT_EQ(mdtest::rows("SELECT count(*) FROM zel.mdtcat WHERE folder = 2"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(mdtest::rows("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                           "c.relnamespace WHERE n.nspname = 'zel' AND c.relname IN ('mdtcatu', "
                           "'mdtcatr', 'mdtcatd', 'mdtcatdr')"),
              std::vector<std::string>{"4"});

    const struct {
        std::string service, inner, text;
    } cases[] = {
        {"meta", "<REQUEST><NOTHING/></REQUEST>",
         "The request holds no command this service knows."},
        {"meta", "<request/>", "The request holds no command this service knows."},
        {"other", "<REQUEST><GET_METADATA/></REQUEST>",
         "The service cannot connect to its catalogue."},
    };
    for (const auto& c : cases) {
        Answer a = ask(c.service, c.inner);
        EXPECT_TRUE(has(a.body, "<ERROR machine=\"")) << a.body;
        EXPECT_TRUE(has(a.body, c.text + "</ERROR>")) << c.inner << "\n" << a.body;
    }
    Answer wrong = host.post("/velxml?ServiceName=meta",
                             "<?xml version=\"1.0\"?><DOCUMENT><REQUEST/></DOCUMENT>");
    EXPECT_TRUE(has(wrong.body, "The request is not valid VelXML.</ERROR>")) << wrong.body;

    Answer removed = admin("<?xml version=\"1.0\"?><VELXML version=\"1.1\"><ADMIN>"
                           "<REMOVESERVICE name=\"meta\"/></ADMIN></VELXML>");
    EXPECT_EQ(removed.body, "<OK/>");
    host.stop();
    up = false;
    const std::string log = dir.read("kellhost.log");
    EXPECT_TRUE(has(log, "<LOGENTRY servicename=\"meta\" user=\"\" role=\"\" /><LOGREQUEST>"))
        << log;
    EXPECT_TRUE(has(log, "</LOGRESPONSE></LOGENTRY>")) << log;
    EXPECT_FALSE(has(log, zeltest::xmlEscape(zeltest::Instance::get().password())));
}

} // namespace
