// The image service run the way it runs: loaded by the real kellhost from
// its built library, with a service defined over real shapefiles, driven
// over loopback HTTP and from the host's command line.

#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "HostTestKit.h"
#include "RdDecode.h"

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

// The world service with its output in `properties` (OUTPUT, BACKGROUND),
// acetate layers "box" over the South Atlantic and "dot" near the lower
// left corner, and `image` attributes.
std::string mshService(const std::string& name, const std::string& outputDir,
                       const std::string& properties, const std::string& image = "") {
    return velxml(
        "<ADMIN><ADDSERVICE name=\"" + name + "\"><IMAGE type=\"PNG\" path=\"" + outputDir +
        "\" url=\"http://127.0.0.1/output\" " + image +
        " /><CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" /></ENVIRONMENT><MAP><PROPERTIES>"
        "<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
        "<IMAGESIZE width=\"400\" height=\"200\" /><BACKGROUND color=\"200,220,255\" />" +
        properties + "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
        fixtures() +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Lakes\" id=\"lakes\">"
        "<DATASET name=\"ne_110m_lakes\" type=\"polygon\" workspace=\"ne\" />"
        "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"0,0,255\" boundary=\"false\" />"
        "</SIMPLERENDERER></LAYER><LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\">"
        "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
        "<SIMPLERENDERER><SIMPLEMARKERSYMBOL color=\"255,0,0\" /></SIMPLERENDERER></LAYER>"
        "<LAYER type=\"acetate\" name=\"Box\" id=\"box\"><OBJECT units=\"database\">"
        "<POLYGON coords=\"-40 -40;-40 -20;-20 -20;-20 -40\"><SIMPLEPOLYGONSYMBOL "
        "fillcolor=\"255,255,0\" boundary=\"false\" /></POLYGON></OBJECT></LAYER>"
        "<LAYER type=\"acetate\" name=\"Dot\" id=\"dot\"><OBJECT units=\"database\">"
        "<POLYGON coords=\"-170 -80;-170 -70;-160 -70;-160 -80\"><SIMPLEPOLYGONSYMBOL "
        "fillcolor=\"255,0,255\" boundary=\"false\" /></POLYGON></OBJECT></LAYER>"
        "</MAP></CONFIG></ADDSERVICE></ADMIN>");
}

// A map request, 400 x 200 pixels unless `properties` give a size.
std::string mshGetImage(const std::string& properties, const std::string& attributes = "") {
    const std::string size = properties.find("<IMAGESIZE") == std::string::npos
                                 ? "<IMAGESIZE width=\"400\" height=\"200\" />"
                                 : "";
    return velxml("<REQUEST><GET_IMAGE" + attributes + "><PROPERTIES>" + size + properties +
                  "</PROPERTIES></GET_IMAGE></REQUEST>");
}

std::string mshBase64Decode(const std::string& text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue; // line breaks and padding
        value = (value << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((value >> bits) & 0xFF));
        }
    }
    return out;
}

// The text between the end of the first tag starting with `open` and the
// next `close`; "" when there is none.
std::string mshContent(const std::string& body, const std::string& open, const std::string& close) {
    auto at = body.find(open);
    if (at == std::string::npos)
        return std::string();
    at = body.find('>', at);
    auto end = body.find(close, at);
    if (at == std::string::npos || end == std::string::npos)
        return std::string();
    return body.substr(at + 1, end - at - 1);
}

// Whether the answer is one document whose elements nest properly: one
// VELXML root, every opened element closed in order, nothing after it.
bool mshWellFormed(const std::string& body, std::string& why) {
    std::vector<std::string> open;
    size_t at = 0, roots = 0;
    while ((at = body.find('<', at)) != std::string::npos) {
        const size_t end = body.find('>', at);
        if (end == std::string::npos) {
            why = "unterminated tag";
            return false;
        }
        const std::string tag = body.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty() || tag[0] == '?')
            continue;
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) {
                why = "</" + tag.substr(1) + "> closes " + (open.empty() ? "nothing" : open.back());
                return false;
            }
            open.pop_back();
            continue;
        }
        const std::string name = tag.substr(0, tag.find_first_of(" \r\n/"));
        if (open.empty() && ++roots > 1) {
            why = "a second root " + name;
            return false;
        }
        if (tag.back() != '/')
            open.push_back(name);
    }
    if (!open.empty()) {
        why = open.back() + " is not closed";
        return false;
    }
    return roots == 1;
}

int mshCount(const RdDecoded& img, int r, int g, int b, int tolerance = 8) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            n += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                         std::abs(p[2] - b) <= tolerance
                     ? 1
                     : 0;
        }
    return n;
}

// Pixel of a longitude and latitude on the 400 x 200 world map.
int mshCol(double lon) {
    return int((lon + 180.0) * 400.0 / 360.0);
}
int mshRow(double lat) {
    return int((90.0 - lat) * 200.0 / 180.0);
}

int mshFileCount(const std::string& path) {
    int n = 0;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] == '.' ? 0 : 1;
        closedir(d);
    }
    return n;
}

std::string mshUrlFile(const std::string& body, const std::string& element) {
    auto at = body.find("<" + element + " ");
    if (at == std::string::npos)
        return std::string();
    at = body.find("/output/", at);
    if (at == std::string::npos)
        return std::string();
    at += 8;
    return body.substr(at, body.find('"', at) - at);
}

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
    // The configuration again, with the legend library the system builds
    // and `settings` (SETTING elements) for the component.
    void configure(const std::string& settings) {
        dir.write("host.xml", configText(env("MAPSVC_LIBRARY"), 1,
                                         "  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n",
                                         "    <PARAMETER name=\"legend\" value=\"" +
                                             env("MAPSVC_LEGEND") + "\" />\n" + settings));
    }
    // An output plug-in of the type "BROKEN" whose writes fail, installed
    // where the component looks for plug-ins.
    void installBrokenPlugin() {
        const std::string plugins = dir.file("install/ext/VurEvered/Plugins");
        for (const std::string& d : {dir.file("install/ext"), dir.file("install/ext/VurEvered"),
                                     plugins, plugins + "/etc"})
            mkdir(d.c_str(), 0750);
        std::ifstream in(env("MAPSVC_FAILPLUGIN"), std::ios::binary);
        std::ofstream(plugins + "/libbroken.so", std::ios::binary) << in.rdbuf();
        dir.write("install/ext/VurEvered/Plugins/etc/broken.cfg",
                  "<IMAGESERVERPLUGIN type=\"output\" exe=\"libbroken.so\" />");
    }
    RdDecoded imageFile(const std::string& file) { return rdDecodePng(dir.read("images/" + file)); }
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
        {"map of an unknown service", "nowhere", mshGetImage(""), "There is no service named"},
        {"map with its own layers of an unknown service", "nowhere",
         velxml("<REQUEST><GET_IMAGE><PROPERTIES><IMAGESIZE width=\"10\" height=\"10\" />"
                "</PROPERTIES><LAYER type=\"acetate\" name=\"a\" id=\"a\"><OBJECT "
                "units=\"pixel\"><POLYGON coords=\"1 1;1 5;5 5;5 1\"><SIMPLEPOLYGONSYMBOL "
                "fillcolor=\"255,255,0\" /></POLYGON></OBJECT></LAYER>"
                "</GET_IMAGE></REQUEST>"),
         "There is no service named"},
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

// A definition that cannot be read, by ADDSERVICE or CHANGESERVICE, is
// refused and leaves the service of its name as it was.
TEST_F(MapServiceHost, AFailedDefinitionKeepsTheServiceOfItsName) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(has(admin(worldService("world", dir.file("images"))).body, "<OK />"));
    std::string broken = worldService("world", dir.file("images"));
    const std::string goodScreen = "<SCREEN dpi=\"96\" />";
    broken.replace(broken.find(goodScreen), goodScreen.size(), "<SCREEN dpi=\"0\" />");
    for (const char* command : {"ADDSERVICE", "CHANGESERVICE"}) {
        SCOPED_TRACE(command);
        std::string request = broken;
        const std::string name(command);
        for (size_t at = 0; (at = request.find("ADDSERVICE", at)) != std::string::npos;
             at += name.size())
            request.replace(at, 10, name);
        Answer refused = admin(request);
        EXPECT_TRUE(has(refused.body, "<ERROR")) << refused.body;
        EXPECT_TRUE(has(refused.body, "at least 1 dot")) << refused.body;
        Answer info = host.post("/velxml?ServiceName=world", kServiceInfo);
        EXPECT_TRUE(has(info.body, "Lakes")) << info.body;
    }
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
    // CHANGESERVICE puts a whole new configuration under a name, taken or
    // not, and its images go where its IMAGE element says.
    mkdir(dir.file("changed").c_str(), 0750);
    auto change = [&](const std::string& name) {
        return velxml("<ADMIN><CHANGESERVICE name=\"" + name + "\"><IMAGE type=\"PNG\" path=\"" +
                      dir.file("changed") +
                      "\" url=\"http://127.0.0.1/changed\" /><CONFIG><MAP><PROPERTIES>"
                      "<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
                      "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
                      fixtures() +
                      "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Towns\" "
                      "id=\"towns\"><DATASET name=\"naturalearth_cities\" type=\"point\" "
                      "workspace=\"ne\" /><SIMPLERENDERER><SIMPLEMARKERSYMBOL color=\"0,128,0\" "
                      "/></SIMPLERENDERER></LAYER></MAP></CONFIG></CHANGESERVICE></ADMIN>");
    };
    for (const char* name : {"world", "fresh"}) {
        Answer changed = admin(change(name));
        EXPECT_TRUE(has(changed.body, "<OK />")) << name << ": " << changed.body;
        const std::string info =
            host.post(std::string("/velxml?ServiceName=") + name, kServiceInfo).body;
        EXPECT_TRUE(has(info, "name=\"Towns\"")) << name << ": " << info;
        EXPECT_FALSE(has(info, "name=\"Lakes\"")) << name << ": " << info;
        Answer map = host.post(std::string("/velxml?ServiceName=") + name,
                               mshGetImage("<IMAGESIZE width=\"200\" height=\"100\" />"));
        EXPECT_TRUE(has(map.body, "<OUTPUT url=\"http://127.0.0.1/changed/")) << map.body;
    }
    EXPECT_EQ(mshFileCount(dir.file("changed")), 2);
}

TEST_F(MapServiceHost, PasswordsNeverReachTheLog) {
    ASSERT_TRUE(start()) << host.errors();
    std::string service = worldService("world", dir.file("images"));
    const std::string workspace = "<SHAPEWORKSPACE name=\"ne\" ";
    service.replace(service.find(workspace), workspace.size(),
                    workspace + "password=\"S3cretPw\" ");
    ASSERT_TRUE(has(admin(service).body, "<OK />"));
    service = worldService("other", dir.file("images"));
    service.replace(service.find(workspace), workspace.size(),
                    workspace + "PassWord='0therSecret' ");
    ASSERT_TRUE(has(admin(service).body, "<OK />"));
    stopHost();
    const std::string log = dir.read("kellhost.log");
    EXPECT_TRUE(has(log, "Request:")) << "requests are logged";
    EXPECT_TRUE(has(log, "password=\"\"")) << "the attribute stays, without its value";
    EXPECT_FALSE(has(log, "S3cretPw"));
    EXPECT_FALSE(has(log, "0therSecret"));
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
    // Each image was written under a hidden partial name and renamed: the
    // folder holds the two whole images and nothing else.
    std::set<std::string> files;
    if (DIR* d = opendir(dir.file("images").c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                files.insert(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(files, (std::set<std::string>{a, b}));
    struct stat st;
    ASSERT_EQ(stat(dir.file("images/" + b).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Too large an image without autoresize is refused.
    Answer big = host.post("/velxml?ServiceName=world",
                           velxml("<REQUEST><GET_IMAGE><PROPERTIES>"
                                  "<IMAGESIZE width=\"1501\" height=\"1500\" /></PROPERTIES>"
                                  "</GET_IMAGE></REQUEST>"));
    EXPECT_TRUE(has(big.body, "larger than the service allows")) << big.body;
}

// Whether a map comes as a file or inline is the service's choice: a
// request's OUTPUT method does not change it either way.
TEST_F(MapServiceHost, TheServiceChoosesBetweenFileAndStream) {
    configure("");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(has(admin(mshService("filed", dir.file("images"), "")).body, "<OK />"));
    ASSERT_TRUE(
        has(admin(mshService("streamed", dir.file("images"), "<OUTPUT method=\"stream\" />")).body,
            "<OK />"));
    const struct {
        const char* service;
        const char* asked;
        bool streamed;
    } cases[] = {{"filed", "stream", false}, {"streamed", "file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        const int before = mshFileCount(dir.file("images"));
        Answer a = host.post(std::string("/velxml?ServiceName=") + c.service,
                             mshGetImage(std::string("<OUTPUT method=\"") + c.asked + "\" />"));
        EXPECT_EQ(has(a.body, "<OUTPUT type=\"PNG\">\r\n"), c.streamed) << a.body.substr(0, 400);
        EXPECT_EQ(has(a.body, " url=\"http://127.0.0.1/output/"), !c.streamed)
            << a.body.substr(0, 400);
        EXPECT_EQ(mshFileCount(dir.file("images")), before + (c.streamed ? 0 : 1));
    }
}

// Stream mode: the map, the legend and a separate layer image come inline,
// Base64 inside their elements, in one document, and no file is written.
TEST_F(MapServiceHost, StreamedImagesComeInsideTheirElements) {
    configure("");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(
        has(admin(mshService("streamed", dir.file("images"), "<OUTPUT method=\"stream\" />")).body,
            "<OK />"));
    Answer a = host.post("/velxml?ServiceName=streamed",
                         mshGetImage("<LEGEND title=\"World\" /><DRAW map=\"true\">"
                                     "<SEPARATELAYER id=\"box\" width=\"200\" height=\"100\" />"
                                     "</DRAW>"));
    std::string why;
    EXPECT_TRUE(mshWellFormed(a.body, why)) << why << "\n" << a.body.substr(0, 600);
    EXPECT_TRUE(has(a.body, "<OUTPUT type=\"PNG\">\r\n")) << a.body.substr(0, 600);
    RdDecoded map = rdDecodePng(mshBase64Decode(mshContent(a.body, "<OUTPUT", "</OUTPUT>")));
    ASSERT_TRUE(map.ok);
    EXPECT_EQ(map.width, 400);
    EXPECT_EQ(map.height, 200);
    EXPECT_GT(mshCount(map, 255, 255, 0), 100) << "the acetate box";
    RdDecoded legend = rdDecodePng(mshBase64Decode(mshContent(a.body, "<LEGEND", "</LEGEND>")));
    ASSERT_TRUE(legend.ok) << a.body.substr(0, 600);
    EXPECT_GT(mshCount(legend, 0, 0, 255), 20) << "the lakes' swatch";
    RdDecoded layer =
        rdDecodePng(mshBase64Decode(mshContent(a.body, "<LAYERIMAGE id=\"box\"", "</LAYERIMAGE>")));
    ASSERT_TRUE(layer.ok) << a.body.substr(0, 600);
    EXPECT_EQ(layer.width, 200);
    EXPECT_EQ(layer.height, 100);
    EXPECT_GT(mshCount(layer, 255, 255, 0), 10);
    EXPECT_EQ(mshCount(layer, 0, 0, 255), 0) << "only the acetate layer";
    EXPECT_EQ(mshFileCount(dir.file("images")), 0) << "nothing went to the directory";
}

// A legend of the request's layers and a separate image of the acetate
// layer, written as files beside the map.
TEST_F(MapServiceHost, LegendAndSeparateLayerImagesAsFiles) {
    configure("");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(has(admin(mshService("world", dir.file("images"), "")).body, "<OK />"));
    Answer a = host.post(
        "/velxml?ServiceName=world",
        mshGetImage("<LEGEND title=\"World\" /><DRAW map=\"true\"><SEPARATELAYER id=\"box\" "
                    "width=\"200\" height=\"100\" /><SEPARATELAYER id=\"dot\" width=\"50\" "
                    "height=\"40\" /></DRAW>"));
    const std::string legendFile = mshUrlFile(a.body, "LEGEND");
    ASSERT_FALSE(legendFile.empty()) << a.body;
    RdDecoded legend = imageFile(legendFile);
    ASSERT_TRUE(legend.ok);
    EXPECT_GT(mshCount(legend, 0, 0, 255), 20) << "the lakes' swatch";
    EXPECT_GT(mshCount(legend, 0, 0, 0, 60), 20) << "the texts";
    // The layer images in request order, each in its own file of its size.
    const auto first = a.body.find("<LAYERIMAGE ");
    const auto second = a.body.find("<LAYERIMAGE ", first + 1);
    ASSERT_NE(second, std::string::npos) << a.body;
    const std::string one = mshUrlFile(a.body.substr(first), "LAYERIMAGE");
    const std::string two = mshUrlFile(a.body.substr(second), "LAYERIMAGE");
    EXPECT_NE(one, two);
    RdDecoded big = imageFile(one), small = imageFile(two);
    EXPECT_EQ(big.width, 200);
    EXPECT_EQ(big.height, 100);
    EXPECT_GT(mshCount(big, 255, 255, 0), 100);
    EXPECT_EQ(mshCount(big, 255, 0, 255), 0);
    EXPECT_EQ(small.width, 50);
    EXPECT_EQ(small.height, 40);
    EXPECT_GT(mshCount(small, 255, 0, 255), 50);
    EXPECT_EQ(mshCount(small, 255, 255, 0), 0);
    // A legend that does not show a layer the definitions leave out.
    Answer without =
        host.post("/velxml?ServiceName=world",
                  mshGetImage("<LEGEND title=\"World\" /><LAYERLIST><LAYERDEF id=\"lakes\" "
                              "visible=\"false\" /></LAYERLIST>"));
    RdDecoded noLakes = imageFile(mshUrlFile(without.body, "LEGEND"));
    ASSERT_TRUE(noLakes.ok) << without.body;
    EXPECT_EQ(mshCount(noLakes, 0, 0, 255), 0);
    // A separate image of a layer that is no acetate layer fails the request.
    Answer wrong = host.post("/velxml?ServiceName=world",
                             mshGetImage("<DRAW map=\"true\"><SEPARATELAYER id=\"lakes\" "
                                         "width=\"50\" height=\"40\" /></DRAW>"));
    EXPECT_TRUE(has(wrong.body, "<ERROR")) << wrong.body;
    EXPECT_FALSE(has(wrong.body, "<LAYERIMAGE")) << wrong.body;
}

// When a streamed answer fails after part of it went out, the error closes
// every element that is open: the client reads one whole document.
TEST_F(MapServiceHost, AStreamedErrorClosesItsElements) {
    configure("");
    installBrokenPlugin();
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(
        has(admin(mshService("streamed", dir.file("images"), "<OUTPUT method=\"stream\" />")).body,
            "<OK />"));
    struct Case {
        const char* what;
        std::string properties;
        const char* open;
    } cases[] = {
        {"a map whose write fails", "<OUTPUT type=\"BROKEN\" />", "<OUTPUT type=\"BROKEN\">"},
        {"only a legend, whose write fails",
         "<OUTPUT type=\"BROKEN\" /><LEGEND title=\"x\" /><DRAW map=\"false\" />",
         "<LEGEND type=\"BROKEN\" >"},
        {"a separate image of a layer that is no acetate layer",
         "<DRAW map=\"true\"><SEPARATELAYER id=\"lakes\" width=\"50\" height=\"40\" /></DRAW>",
         "</OUTPUT>"},
    };
    for (const Case& c : cases) {
        Answer a = host.post("/velxml?ServiceName=streamed", mshGetImage(c.properties));
        std::string why;
        EXPECT_TRUE(mshWellFormed(a.body, why)) << c.what << ": " << why << "\n"
                                                << a.body.substr(0, 800);
        EXPECT_TRUE(has(a.body, c.open)) << c.what << ": " << a.body.substr(0, 800);
        EXPECT_TRUE(has(a.body, "<ERROR machine=")) << c.what;
        EXPECT_EQ(a.body.find("<?xml"), a.body.rfind("<?xml")) << c.what;
    }
    // The next request of the same component streams its map again.
    Answer next = host.post("/velxml?ServiceName=streamed", mshGetImage(""));
    EXPECT_TRUE(rdDecodePng(mshBase64Decode(mshContent(next.body, "<OUTPUT", "</OUTPUT>"))).ok)
        << next.body.substr(0, 400);
}

// The host's "ForbiddenImageTypes": a request for one of them gets the
// service's own type.
TEST_F(MapServiceHost, ForbiddenImageTypesAreRefused) {
    configure("    <SETTING name=\"ForbiddenImageTypes\" value=\" jpg , PNG8\" />\n");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(has(admin(mshService("world", dir.file("images"), "")).body, "<OK />"));
    struct Case {
        const char* type;
        const char* magic;
        const char* ext;
    } cases[] = {{"jpg", "\x89PNG", ".png"},
                 {"JPG", "\x89PNG", ".png"},
                 {"png8", "\x89PNG", ".png"},
                 {"gif", "GIF8", ".gif"}}; // not forbidden: written as asked
    for (const Case& c : cases) {
        Answer a = host.post("/velxml?ServiceName=world",
                             mshGetImage(std::string("<OUTPUT type=\"") + c.type + "\" />"));
        const std::string file = mshUrlFile(a.body, "OUTPUT");
        ASSERT_FALSE(file.empty()) << c.type << ": " << a.body;
        EXPECT_EQ(file.substr(file.size() - 4), c.ext) << c.type;
        const std::string bytes = dir.read("images/" + file);
        EXPECT_EQ(bytes.substr(0, 4), c.magic) << c.type;
        if (c.magic[0] == '\x89') {
            EXPECT_NE(rdDecodePng(bytes).kind, 3) << c.type << ": a full-colour PNG, no palette";
        }
    }
}

// Auto-resize: an image past the service's pixel limit shrinks to the limit
// keeping its aspect, at a resolution that keeps the map's scale.
TEST_F(MapServiceHost, AutoResizeShrinksToThePixelLimit) {
    configure("");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(
        has(admin(mshService("small", dir.file("images"), "", "pixelcount=\"120000\"")).body,
            "<OK />"));
    auto scale = [](const std::string& body) {
        auto at = body.find("<SCALE rf=\"1:");
        return at == std::string::npos ? -1.0 : std::atof(body.c_str() + at + 13);
    };
    const std::string attrs = " autoresize=\"true\" returnscale=\"true\"";
    Answer resized = host.post("/velxml?ServiceName=small",
                               mshGetImage("<IMAGESIZE width=\"800\" height=\"600\" />", attrs));
    EXPECT_TRUE(has(resized.body, "width=\"400\" height=\"300\"/>")) << resized.body;
    RdDecoded img = imageFile(mshUrlFile(resized.body, "OUTPUT"));
    EXPECT_EQ(img.width, 400);
    EXPECT_EQ(img.height, 300);
    Answer plain = host.post("/velxml?ServiceName=small",
                             mshGetImage("<IMAGESIZE width=\"400\" height=\"300\" />", attrs));
    EXPECT_FALSE(has(plain.body, "width=\"400\"")) << "no resize, no size" << plain.body;
    // Half the resolution over the same pixels: half the scale number of
    // the image drawn at 400 x 300 and the screen's resolution.
    ASSERT_GT(scale(plain.body), 0) << plain.body;
    EXPECT_NEAR(scale(resized.body), scale(plain.body) / 2, scale(plain.body) * 1e-9);
    // Print sizes given: only they shrink, the resolution stays.
    Answer printed =
        host.post("/velxml?ServiceName=small",
                  mshGetImage("<IMAGESIZE width=\"800\" height=\"600\" printwidth=\"1000\" "
                              "printheight=\"500\" />",
                              attrs));
    EXPECT_TRUE(has(printed.body, "width=\"489\" height=\"244\"/>")) << printed.body;
    // Sides that would shrink below one pixel, or a limit passed without
    // auto-resize: the image is too large.
    for (const char* size : {"width=\"1000000\" height=\"1\"", "width=\"1\" height=\"1000000\""}) {
        Answer a = host.post("/velxml?ServiceName=small",
                             mshGetImage(std::string("<IMAGESIZE ") + size + " />", attrs));
        EXPECT_TRUE(has(a.body, "larger than the service allows")) << size << ": " << a.body;
    }
    Answer refused = host.post("/velxml?ServiceName=small",
                               mshGetImage("<IMAGESIZE width=\"800\" height=\"600\" />"));
    EXPECT_TRUE(has(refused.body, "larger than the service allows")) << refused.body;
}

// The scale of a map: the service's map units when its map names them, else
// decimal degrees (the units its layers' scale limits are read in), never
// the pixel size taken as inches.
TEST_F(MapServiceHost, ReturnedScaleInTheServicesMapUnits) {
    configure("");
    ASSERT_TRUE(start()) << host.errors();
    const struct {
        const char* service;
        const char* properties;
        double rf; // 0.9 map units a pixel at 96 dpi
    } cases[] = {
        // 0.9 degrees are 100.2 km at the equator.
        {"degrees", "", 0.9 * 111319.49 / 0.0254 * 96},
        {"meters", "<MAPUNITS units=\"meters\" />", 0.9 / 0.0254 * 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        ASSERT_TRUE(
            has(admin(mshService(c.service, dir.file("images"), c.properties)).body, "<OK />"));
        Answer a = host.post(std::string("/velxml?ServiceName=") + c.service,
                             mshGetImage("", " returnscale=\"true\""));
        const auto at = a.body.find("<SCALE rf=\"1:");
        ASSERT_NE(at, std::string::npos) << a.body;
        std::string number;
        for (auto i = at + 13; i < a.body.size() && a.body[i] != '"'; ++i)
            if (a.body[i] != ',')
                number += a.body[i];
        EXPECT_NEAR(std::atof(number.c_str()), c.rf, c.rf * 0.005) << a.body;
    }
}

// A map whose file cannot be written leaves no transparent colour behind
// for the next map of the same component.
TEST_F(MapServiceHost, AFailedWriteLeavesNoTransparencyBehind) {
    configure("    <SETTING name=\"AllowRequestOutput\" value=\"true\" />\n");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(has(admin(mshService("world", dir.file("images"), "")).body, "<OK />"));
    auto backgroundAlpha = [&](const Answer& a) {
        RdDecoded img = imageFile(mshUrlFile(a.body, "OUTPUT"));
        return img.ok ? int(img.at(mshCol(-30), mshRow(-60))[3]) : -1;
    };
    const std::string transparent =
        "<BACKGROUND color=\"200,220,255\" transcolor=\"200,220,255\" />";
    // Transparent maps are written transparent, and the next map is not.
    Answer clear = host.post("/velxml?ServiceName=world", mshGetImage(transparent));
    EXPECT_EQ(backgroundAlpha(clear), 0) << clear.body;
    Answer opaque = host.post("/velxml?ServiceName=world", mshGetImage(""));
    EXPECT_EQ(backgroundAlpha(opaque), 255) << opaque.body;
    // The file name is taken: the write fails.
    dir.write("images/taken.png", "mine");
    Answer failed = host.post(
        "/velxml?ServiceName=world",
        mshGetImage(transparent +
                    "<OUTPUT name=\"taken.png\" url=\"http://127.0.0.1/output/taken.png\" />"));
    EXPECT_TRUE(has(failed.body, "<ERROR")) << failed.body;
    EXPECT_EQ(dir.read("images/taken.png"), "mine");
    Answer after = host.post("/velxml?ServiceName=world", mshGetImage(""));
    EXPECT_EQ(backgroundAlpha(after), 255) << after.body;
}

// Image files expire after the lifetime the component sets: writing an
// image deletes the older files under the service's generated names and the
// files the component wrote under a request's name, and nothing else.
TEST_F(MapServiceHost, ImagesExpireAfterTheirLifetime) {
    configure("    <PARAMETER name=\"imagelifetime\" value=\"5\" />\n"
              "    <SETTING name=\"AllowRequestOutput\" value=\"true\" />\n");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(has(admin(mshService("world", dir.file("images"), "")).body, "<OK />"));
    const std::string first =
        mshUrlFile(host.post("/velxml?ServiceName=world", mshGetImage("")).body, "OUTPUT");
    // world_<machine>_<process>_<thread>_<counter>.png
    ASSERT_EQ(first.compare(0, 6, "world_"), 0) << first;
    ASSERT_TRUE(dir.exists("images/" + first)) << first;
    std::string machine = first.substr(6, first.size() - 10);
    for (int i = 0; i < 3; ++i)
        machine.erase(machine.rfind('_'));
    auto age = [&](const std::string& name) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 3600;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        EXPECT_EQ(
            utimensat(AT_FDCWD, dir.file("images/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
            << name;
    };
    auto present = [&](const std::string& name) {
        struct stat st;
        return lstat(dir.file("images/" + name).c_str(), &st) == 0;
    };
    // Older files of this service and of another one of this machine, from
    // other processes, go; files of other names, of another machine, other
    // extensions, links and newer files stay.
    const std::vector<std::string> theirs = {"world_" + machine + "_1_2_3.png",
                                             "other_" + machine + "_4_5_6.png"};
    const std::vector<std::string> kept = {
        "notmine.png", "world_" + machine + "_1_2_x.png", "world_elsewhere_1_2_3.png",
        "world_" + machine + "_7_8_9.txt", "_" + machine + "_1_2_3.png"};
    const std::string fresh = "world_" + machine + "_9_9_9.png";
    const std::string link = "world_" + machine + "_5_5_5.png";
    for (const std::string& name : theirs)
        dir.write("images/" + name, "old");
    for (const std::string& name : kept)
        dir.write("images/" + name, "other");
    dir.write("images/" + fresh, "new");
    ASSERT_EQ(symlink("notmine.png", dir.file("images/" + link).c_str()), 0);
    for (const std::string& name : theirs)
        age(name);
    for (const std::string& name : kept)
        age(name);
    age(link);
    age(first);

    Answer named = host.post(
        "/velxml?ServiceName=world",
        mshGetImage("<OUTPUT name=\"mine.png\" url=\"http://127.0.0.1/output/mine.png\" />"));
    EXPECT_TRUE(has(named.body, "/output/mine.png")) << named.body;
    EXPECT_FALSE(present(first));
    for (const std::string& name : theirs)
        EXPECT_FALSE(present(name)) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(dir.read("images/" + name), "other") << name;
    EXPECT_EQ(dir.read("images/" + fresh), "new");
    EXPECT_TRUE(present(link));
    ASSERT_TRUE(present("mine.png"));

    // The file written under the request's name goes once it is older.
    age("mine.png");
    const std::string third =
        mshUrlFile(host.post("/velxml?ServiceName=world", mshGetImage("")).body, "OUTPUT");
    EXPECT_FALSE(present("mine.png"));
    EXPECT_TRUE(rdDecodePng(dir.read("images/" + third)).ok) << third;
}

// A request's OUTPUT that cannot be used is refused with what is wrong
// with it: an attribute missing, or given with a value it cannot have.
TEST_F(MapServiceHost, RefusedOutputsSayWhatIsWrong) {
    configure("    <SETTING name=\"AllowRequestOutput\" value=\"true\" />\n");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(has(admin(mshService("world", dir.file("images"), "")).body, "<OK />"));
    const struct {
        const char* output;
        const char* message;
    } cases[] = {
        {"<OUTPUT baseurl=\"http://127.0.0.1/output\" />",
         "The OUTPUT element needs the attribute path."},
        {"<OUTPUT path=\"images/../..\" baseurl=\"http://127.0.0.1/output\" />",
         "The OUTPUT element&apos;s attribute path must name a directory without a "
         "&quot;..&quot; step."},
    };
    for (const auto& c : cases) {
        Answer refused = host.post("/velxml?ServiceName=world", mshGetImage(c.output));
        EXPECT_TRUE(has(refused.body, "<ERROR")) << refused.body;
        EXPECT_TRUE(has(refused.body, c.message)) << refused.body;
    }
}

// A map past the host's time limit stops where it is and answers with what
// it drew: here the labels of many layers of cities, whose sizing and
// placement take far longer than the limit (many times over, so that a
// fast machine cannot finish them in time), are given up. Each layer's
// labels are of a size of their own, so that no text measured for one layer
// serves another.
TEST_F(MapServiceHost, AMapPastTheTimeLimitGivesUpItsLabels) {
    dir.write("host.xml",
              configText(env("MAPSVC_LIBRARY"), 1,
                         "  <HTTP port=\"0\" requesttimeout=\"1\" />\n  <ADMIN port=\"0\" />\n",
                         "    <PARAMETER name=\"legend\" value=\"" + env("MAPSVC_TESTLEGEND") +
                             "\" />\n"));
    ASSERT_TRUE(start()) << host.errors();
    std::string layers;
    for (int i = 0; i < 1600; ++i)
        layers += "<LAYER type=\"featureclass\" name=\"Towns" + std::to_string(i) + "\" id=\"t" +
                  std::to_string(i) +
                  "\"><DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
                  "<SIMPLELABELRENDERER field=\"name\"><TEXTSYMBOL fontsize=\"" +
                  std::to_string(10 + i / 16.0) + "\" /></SIMPLELABELRENDERER></LAYER>";
    ASSERT_TRUE(has(admin(velxml("<ADMIN><ADDSERVICE name=\"slow\"><IMAGE type=\"PNG\" path=\"" +
                                 dir.file("images") +
                                 "\" url=\"http://127.0.0.1/output\" /><CONFIG><MAP><PROPERTIES>"
                                 "<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
                                 "<BACKGROUND color=\"255,255,255\" /><OUTPUT method=\"stream\" />"
                                 "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" "
                                 "directory=\"" +
                                 fixtures() + "\" /></WORKSPACES>" + layers +
                                 "</MAP></CONFIG></ADDSERVICE></ADMIN>"))
                        .body,
                    "<OK />"));
    Answer a = host.post("/velxml?ServiceName=slow",
                         mshGetImage("<IMAGESIZE width=\"1500\" height=\"1500\" />"));
    EXPECT_EQ(a.status, 200) << a.body.substr(0, 400);
    RdDecoded map = rdDecodePng(mshBase64Decode(mshContent(a.body, "<OUTPUT", "</OUTPUT>")));
    ASSERT_TRUE(map.ok) << a.body.substr(0, 400);
    EXPECT_EQ(map.width, 1500);
    EXPECT_GT(mshCount(map, 255, 255, 255, 0), 1500 * 1500 - 10) << "no label was drawn";
    EXPECT_TRUE(has(dir.read("kellhost.log"), "code -5")) << "the label run was stopped";
}

} // namespace
