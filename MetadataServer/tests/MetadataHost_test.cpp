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
        // A run that was cut short may have left its catalogue behind; dropping it first lets
        // ADDSERVICE start from nothing.
        mdtest::dropCatalogue("MdtCat");
        ASSERT_TRUE(mdtest::startHost(host, dir)) << host.errors();
        // This is set after the start has succeeded, so TearDown does not stop a host that never
        // came up.
        up = true;
    }
    // GoogleTest calls this even when SetUp failed or skipped, hence both conditions. The host is
    // stopped before the catalogue it serves is dropped.
    void TearDown() override {
        if (up)
            host.stop();
        if (zeltest::Instance::get().ok())
            mdtest::dropCatalogue("MdtCat");
    }
    // Configuration goes to the administration port, while ask() below uses the host's default
    // port.
    Answer admin(const std::string& body) {
        return host.post("/admin?Component=MetadataServer", body, {}, host.adminPort());
    }
    // The caller supplies just the inner request. No user or role goes with it, which the log
    // check and the refused put rely on.
    Answer ask(const std::string& service, const std::string& inner) {
        return host.post("/velxml?ServiceName=" + service,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">" +
                             inner + "</VELXML>");
    }
    // Members are destroyed in reverse order, so the host goes before the directory it works in.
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
    // A new catalogue holds exactly one row with this folder value.
    EXPECT_EQ(mdtest::rows("SELECT count(*) FROM zel.mdtcat WHERE folder = 2"),
              std::vector<std::string>{"1"});
    // The names are in lower case because PostgreSQL folds unquoted names that way in pg_class. A
    // count of 4 means that every one of the listed tables exists.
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
        // The start and the end of the error are checked separately, as the machine name between
        // them differs from one computer to another.
        EXPECT_TRUE(has(a.body, "<ERROR machine=\"")) << a.body;
        EXPECT_TRUE(has(a.body, c.text + "</ERROR>")) << c.inner << "\n" << a.body;
    }
    // This is posted directly because ask() would wrap the request in the VELXML root whose
    // absence is being tested.
    Answer wrong = host.post("/velxml?ServiceName=meta",
                             "<?xml version=\"1.0\"?><DOCUMENT><REQUEST/></DOCUMENT>");
    EXPECT_TRUE(has(wrong.body, "The request is not valid VelXML.</ERROR>")) << wrong.body;

    Answer removed = admin("<?xml version=\"1.0\"?><VELXML version=\"1.1\"><ADMIN>"
                           "<REMOVESERVICE name=\"meta\"/></ADMIN></VELXML>");
    EXPECT_EQ(removed.body, "<OK/>");
    // The host is stopped before its log is read, so that the last entries are in the file;
    // clearing the flag keeps TearDown from stopping it twice.
    host.stop();
    up = false;
    const std::string log = dir.read("kellhost.log");
    EXPECT_TRUE(has(log, "<LOGENTRY servicename=\"meta\" user=\"\" role=\"\" /><LOGREQUEST>"))
        << log;
    EXPECT_TRUE(has(log, "</LOGRESPONSE></LOGENTRY>")) << log;
    // The log is XML, so the password is looked for in its escaped form, the one it would have
    // there.
    EXPECT_FALSE(has(log, zeltest::xmlEscape(zeltest::Instance::get().password())));
}

} // namespace

namespace {

// Documents put by the component in process are served by the hosted
// service from the same catalogue; a put through the host, which gives no
// role, is refused.
TEST_F(MetadataHost, PutDocumentsAreServedThroughTheHost) {
    const std::string image =
        "<IMAGE url=\"http://localhost/output\" path=\"" + dir.file("output") + "\" />";
    ASSERT_EQ(admin(mdtest::addService("meta", image, "", true, "MdtCat")).body, "<OK/>");
    TOruRef<mdtest::EngineController> controller(new mdtest::EngineController());
    // This second server lives in the test's own process and gets the same ADDSERVICE as the host.
    // Both therefore work on one catalogue, and a put made here can be read there.
    TOruRef<MetadataServer> local(new MetadataServer());
    local->initialize(controller.get(), nullptr);
    ASSERT_EQ(
        mdtest::ask(*local.get(), mdtest::addService("meta", image, "", true, "MdtCat"), "meta"),
        "<OK/>");
    const std::string folder = "{60000000-0000-0000-0000-000000000001}";
    const std::string doc = "{60000000-0000-0000-0000-000000000002}";
    // The user and role are passed in here, which the host's requests cannot do. The text between
    // the action tags is cut out, so a successful put gives plain "OK".
    auto put = [&](const std::string& command) {
        return mdtest::between(
            mdtest::ask(*local.get(),
                        "<?xml version=\"1.0\"?><VELXML><REQUEST><PUBLISH_METADATA>" + command +
                            "</PUBLISH_METADATA></REQUEST></VELXML>",
                        "meta", "ann", "metadata_publisher"),
            "<METADATA_ACTION>\r\n", "\r\n</METADATA_ACTION>");
    };
    // The folder is stored first because the document names it as its parent. Its envelope is a
    // one-degree corner far from the document's, so the two can be told apart later.
    EXPECT_EQ(put("<PUT_METADATA docid=\"" + folder +
                  "\" name=\"Rivers\" folder=\"true\"><ENVELOPE minx=\"-180\" miny=\"-90\" "
                  "maxx=\"-179\" maxy=\"-89\"/><!--<metadata/>--></PUT_METADATA>"),
              "OK");
    EXPECT_EQ(put("<PUT_METADATA docid=\"" + doc + "\" name=\"Danube\" parentdocid=\"" + folder +
                  "\" servicetype=\"feature\"><ENVELOPE minx=\"8\" miny=\"42\" maxx=\"30\" "
                  "maxy=\"49\"/><!--<metadata><title>Danube</title></metadata>--></PUT_METADATA>"),
              "OK");

    // A subset request on the folder returns its child with name, id and envelope.
    Answer found = ask("meta", "<REQUEST><GET_METADATA><SEARCH_METADATA><SUBSET docid=\"" + folder +
                                   "\"/></SEARCH_METADATA></GET_METADATA></REQUEST>");
    EXPECT_TRUE(has(found.body, "<METADATA_DATASET name=\"Danube\"")) << found.body;
    EXPECT_TRUE(has(found.body, "docid=\"" + doc + "\"")) << found.body;
    EXPECT_TRUE(has(found.body, "<ENVELOPE minx=\"8\" miny=\"42\" maxx=\"30\" maxy=\"49\" />"))
        << found.body;
    // The folder now answers with 8, 42, 30, 49, the extent of the document in it, and not with
    // the corner it was stored with.
    Answer rivers = ask("meta", "<REQUEST><GET_METADATA><GET_METADATA_DOCUMENT docid=\"" + folder +
                                    "\"/></GET_METADATA></REQUEST>");
    EXPECT_TRUE(has(rivers.body, "<ENVELOPE minx=\"8\" miny=\"42\" maxx=\"30\" maxy=\"49\" />"))
        << rivers.body;
    // The request names an existing document with a new name, so a put that got through would show
    // in the row.
    Answer refused = ask("meta", "<REQUEST><PUBLISH_METADATA><PUT_METADATA docid=\"" + doc +
                                     "\" name=\"x\"><!--<a/>--></PUT_METADATA></PUBLISH_METADATA>"
                                     "</REQUEST>");
    EXPECT_TRUE(has(refused.body, "The user's role does not allow this request.")) << refused.body;
    // The name is still "Danube" and not "x", so the refusal came before anything was written.
    EXPECT_EQ(mdtest::rows("SELECT datasetname FROM zel.mdtcat WHERE docuuid = '" + doc + "'"),
              std::vector<std::string>{"Danube"});
}

} // namespace
