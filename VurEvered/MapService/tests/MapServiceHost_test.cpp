// The image service run the way it runs: loaded by the real kellhost from
// its built library, with a service defined over real shapefiles, driven
// over loopback HTTP and from the host's command line.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "HostTestKit.h"

using namespace hosttest;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string fixtures() {
    return env("ORU_TEST_SOURCE_DIR") + "/MapService/tests/fixtures";
}

std::string worldService(const std::string& name, const std::string& outputDir) {
    return velxml("<ADMIN><ADDSERVICE name=\"" + name +
                  "\">"
                  "<IMAGE type=\"PNG\" path=\"" +
                  outputDir +
                  "\" url=\"http://127.0.0.1/output\" />"
                  "<CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" /></ENVIRONMENT><MAP>"
                  "<PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
                  "<IMAGESIZE width=\"400\" height=\"200\" /></PROPERTIES>"
                  "<WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
                  fixtures() +
                  "\" /></WORKSPACES>"
                  "<LAYER type=\"featureclass\" name=\"Lakes\" id=\"lakes\">"
                  "<DATASET name=\"ne_110m_lakes\" type=\"polygon\" workspace=\"ne\" />"
                  "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"0,0,255\" /></SIMPLERENDERER>"
                  "</LAYER>"
                  "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\">"
                  "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
                  "<SIMPLERENDERER><SIMPLEMARKERSYMBOL color=\"255,0,0\" /></SIMPLERENDERER>"
                  "</LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>");
}

const std::string kServiceInfo = velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>");

class MapServiceHost : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(env("KELLHOST").empty());
        ASSERT_FALSE(env("MAPSVC_LIBRARY").empty());
        mkdir(dir.file("install").c_str(), 0750);
        mkdir(dir.file("install/bin").c_str(), 0750);
        mkdir(dir.file("images").c_str(), 0750);
        dir.write("host.xml",
                  configText(env("MAPSVC_LIBRARY"), 2,
                             "  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n",
                             "    <PARAMETER name=\"legend\" value=\"" + env("MAPSVC_TESTLEGEND") +
                                 "\" />\n"
                                 "    <SETTING name=\"AllowResponsePath\" value=\"false\" />\n"));
    }
    bool start() { return up = host.start(dir.file("host.xml"), dir.path()); }
    // The host ends cleanly: exit status 0, no sanitizer report.
    void stopHost() {
        up = false;
        EXPECT_EQ(host.stop(), 0) << host.errors();
    }
    void TearDown() override {
        if (up)
            stopHost();
    }
    Answer admin(const std::string& body) {
        return host.post("/admin", body, {}, host.adminPort());
    }
    TempDir dir;
    HostProcess host;
    bool up = false;
};

TEST_F(MapServiceHost, AServiceSurvivesARestartAndDescribesItsLayers) {
    ASSERT_TRUE(start()) << host.errors();
    Answer added = admin(worldService("world", dir.file("images")));
    ASSERT_EQ(added.status, 200);
    ASSERT_TRUE(has(added.body, "<OK />")) << added.body;
    EXPECT_TRUE(dir.exists("services/TestServer/world.xml"));

    Answer info = host.post("/velxml?ServiceName=world", kServiceInfo);
    EXPECT_TRUE(has(info.body, "<SERVICEINFO>")) << info.body;
    EXPECT_TRUE(has(info.body, "name=\"Lakes\"")) << info.body;
    EXPECT_TRUE(has(info.body, "name=\"Cities\"")) << info.body;
    EXPECT_TRUE(has(info.body, "<IMAGELIMIT pixelcount=\"2250000\"")) << info.body;
    stopHost();

    ASSERT_TRUE(start()) << host.errors();
    Answer again = host.post("/velxml?ServiceName=world", kServiceInfo);
    EXPECT_TRUE(has(again.body, "name=\"Lakes\"")) << again.body;
    EXPECT_TRUE(has(again.body, "name=\"Cities\"")) << again.body;
    stopHost();

    // The command line sees the same service.
    dir.write("info.xml", kServiceInfo);
    CliResult cli =
        runCli({"--config", dir.file("host.xml"), "--service", "world", dir.file("info.xml")});
    EXPECT_TRUE(has(cli.out, "name=\"Cities\"")) << cli.out << cli.err;
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
}

TEST_F(MapServiceHost, ErrorsAreVelXmlAnswersOfTheComponent) {
    ASSERT_TRUE(start()) << host.errors();
    struct Case {
        const char* what;
        std::string service;
        std::string body;
        const char* expected;
    } cases[] = {
        {"unknown service", "nowhere", kServiceInfo, "There is no service named"},
        {"unknown request", "", velxml("<REQUEST><NOTHING_LIKE_THIS /></REQUEST>"), "<ERROR"},
        {"raster information of an unknown service", "nowhere",
         velxml("<REQUEST><GET_RASTER_INFO x=\"1\" y=\"2\" layerid=\"a\" /></REQUEST>"),
         "There is no service named"},
        {"bad resolution", "nowhere", velxml("<REQUEST><GET_SERVICE_INFO dpi=\"0\" /></REQUEST>"),
         "at least 1 dot"},
        {"no root", "", "<NOTVELXML />", "<ERROR"},
    };
    for (const Case& c : cases) {
        Answer a = host.post("/velxml?ServiceName=" + c.service, c.body);
        EXPECT_EQ(a.status, 200) << c.what;
        EXPECT_TRUE(has(a.body, "<ERROR machine=\"")) << c.what << ": " << a.body;
        EXPECT_TRUE(has(a.body, "processid=\"")) << c.what;
        EXPECT_TRUE(has(a.body, c.expected)) << c.what << ": " << a.body;
    }
    // The component's own error answer has two blanks before "encoding".
    Answer bad = host.post("/velxml", velxml("<REQUEST><NOTHING_LIKE_THIS /></REQUEST>"));
    EXPECT_EQ(bad.body.rfind("<?xml version=\"1.0\"  encoding=\"UTF-8\"?>", 0), 0u) << bad.body;
}

TEST_F(MapServiceHost, AdministrationEdgeCases) {
    ASSERT_TRUE(start()) << host.errors();
    // Removing a service that does not exist succeeds.
    Answer removed = admin(velxml("<ADMIN><REMOVESERVICE name=\"ghost\" /></ADMIN>"));
    EXPECT_TRUE(has(removed.body, "<OK />")) << removed.body;
    // A service without a usable layer is refused and not kept.
    std::string empty =
        velxml("<ADMIN><ADDSERVICE name=\"empty\"><CONFIG><MAP>"
               "<PROPERTIES><ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />"
               "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
               fixtures() +
               "\" /></WORKSPACES>"
               "<LAYER type=\"featureclass\" name=\"x\" id=\"x\"><DATASET name=\"no_such_data\" "
               "type=\"polygon\" workspace=\"ne\" /><SIMPLERENDERER><SIMPLEPOLYGONSYMBOL />"
               "</SIMPLERENDERER></LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>");
    Answer refused = admin(empty);
    EXPECT_TRUE(has(refused.body, "<ERROR")) << refused.body;
    EXPECT_TRUE(has(refused.body, "no usable layer")) << refused.body;
    EXPECT_FALSE(dir.exists("services/TestServer/empty.xml"));
    // Replacing a service keeps one definition.
    ASSERT_TRUE(has(admin(worldService("world", dir.file("images"))).body, "<OK />"));
    ASSERT_TRUE(has(admin(worldService("world", dir.file("images"))).body, "<OK />"));
    EXPECT_TRUE(has(host.post("/velxml?ServiceName=world", kServiceInfo).body, "Lakes"));
}

TEST_F(MapServiceHost, MapImagesGetGeneratedNamesInTheServiceDirectory) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(has(admin(worldService("world", dir.file("images"))).body, "<OK />"));
    std::string getImage = velxml("<REQUEST><GET_IMAGE><PROPERTIES>"
                                  "<IMAGESIZE width=\"200\" height=\"100\" /></PROPERTIES>"
                                  "</GET_IMAGE></REQUEST>");
    Answer first = host.post("/velxml?ServiceName=world", getImage);
    Answer second = host.post("/velxml?ServiceName=world", getImage);
    for (const Answer* a : {&first, &second}) {
        EXPECT_TRUE(has(a->body, "<ENVELOPE")) << a->body;
        EXPECT_TRUE(has(a->body, "<OUTPUT url=\"http://127.0.0.1/output/world_")) << a->body;
        // Response paths are not allowed by this host's settings.
        EXPECT_FALSE(has(a->body, "file=\"")) << a->body;
    }
    auto fileOf = [](const std::string& body) {
        auto at = body.find("/output/") + 8;
        return body.substr(at, body.find('"', at) - at);
    };
    std::string a = fileOf(first.body), b = fileOf(second.body);
    EXPECT_NE(a, b);
    std::string png = dir.read("images/" + a);
    ASSERT_GE(png.size(), 8u) << a;
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Too large an image without autoresize is refused.
    Answer big = host.post("/velxml?ServiceName=world",
                           velxml("<REQUEST><GET_IMAGE><PROPERTIES>"
                                  "<IMAGESIZE width=\"1501\" height=\"1500\" /></PROPERTIES>"
                                  "</GET_IMAGE></REQUEST>"));
    EXPECT_TRUE(has(big.body, "larger than the service allows")) << big.body;
}

} // namespace
