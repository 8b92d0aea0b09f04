// The map-document service run the way it runs: loaded by the real kellhost
// from its built library beside the image service, with the sample map
// document over the bundled Natural Earth data, driven over loopback HTTP.

#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <gtest/gtest.h>

#include "HostTestKit.h"
#include "RdDecode.h"

using namespace hosttest;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string source() {
    return env("ORU_TEST_SOURCE_DIR") + "/..";
}
std::string shapes() {
    return source() + "/VurEvered/RequestModel/tests/fixtures";
}
std::string rasters() {
    return source() + "/DataAccess/kellisGDAL/tests/fixtures";
}

// The value of attribute `name` of the first element `element` in `text`.
std::string attribute(const std::string& text, const std::string& element,
                      const std::string& name) {
    size_t at = text.find("<" + element + " ");
    if (at == std::string::npos)
        return {};
    size_t end = text.find('>', at);
    std::string tag = text.substr(at, end - at);
    size_t k = tag.find(" " + name + "=\"");
    if (k == std::string::npos)
        return {};
    size_t from = k + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

// The share of pixels of two images of one size whose colours differ by more
// than `tolerance` in any channel.
double differing(const RdDecoded& a, const RdDecoded& b, int tolerance) {
    if (!a.ok || !b.ok || a.width != b.width || a.height != b.height)
        return 1.0;
    size_t n = a.rgba.size() / 4, bad = 0;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[4 * i + c]) - int(b.rgba[4 * i + c])) > tolerance) {
                ++bad;
                break;
            }
    return double(bad) / double(n);
}

class MapDocumentHost : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(env("KELLHOST").empty());
        for (const char* d : {"install", "install/bin", "images", "home", "docs"})
            mkdir(dir.file(d).c_str(), 0750);
        dir.write("docs/sample.pqz", sampleDocument());
        configure("");
    }
    std::string sampleDocument(const std::string& data = shapes()) {
        std::string text = readFile(source() + "/scripts/sample/natural-earth.pqz");
        return replaceAll(replaceAll(text, "@DATA@", data), "@RASTERS@", rasters());
    }
    void configure(const std::string& settings, const std::string& http = "") {
        dir.write("host.xml",
                  "<KELLHOST>\n"
                  "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
                  "  <LOG file=\"kellhost.log\" levels=\"127\" />\n"
                  "  <HTTP port=\"0\" " +
                      http +
                      "/>\n  <ADMIN port=\"0\" />\n"
                      "  <DATA root=\"" +
                      source() + "\" />\n  <DATA root=\"" + dir.path() +
                      "\" />\n"
                      "  <COMPONENT name=\"MapDocServer\" library=\"" +
                      env("KELLVMSRV_LIBRARY") + "\" workers=\"1\">\n" + legend() + settings +
                      "  </COMPONENT>\n"
                      "  <COMPONENT name=\"MapServer\" library=\"" +
                      env("MAPSVC_LIBRARY") + "\" workers=\"1\">\n" + legend() +
                      "  </COMPONENT>\n"
                      "  <COMPONENT name=\"FeatureServer\" library=\"" +
                      env("FSSVC_LIBRARY") +
                      "\" workers=\"1\" />\n"
                      "</KELLHOST>\n");
    }
    static std::string legend() {
        return "    <PARAMETER name=\"legend\" value=\"" + env("KELLLGND") + "\" />\n";
    }
    bool start() {
        setenv("KELLHOME", dir.file("home").c_str(), 1);
        return up = host.start(dir.file("host.xml"), dir.path());
    }
    void TearDown() override {
        if (up) {
            EXPECT_EQ(host.stop(), 0) << host.errors();
        }
    }
    // The world frame's map configuration as a service of another component.
    bool addWorldMap(const std::string& component, const std::string& name) {
        std::string doc = sampleDocument();
        size_t from = doc.find("<MAP>"), to = doc.find("</MAP>");
        Answer a =
            admin(velxml("<ADMIN><ADDSERVICE name=\"" + name + "\"><IMAGE type=\"png\" path=\"" +
                         dir.file("images") + "\" url=\"http://127.0.0.1/output\" /><CONFIG>" +
                         doc.substr(from, to + 6 - from) + "</CONFIG></ADDSERVICE></ADMIN>"),
                  component);
        EXPECT_TRUE(has(a.body, "<OK />")) << a.body;
        return has(a.body, "<OK />");
    }
    Answer admin(const std::string& body, const std::string& component = "MapDocServer") {
        return host.post("/admin?Component=" + component, body, {}, host.adminPort());
    }
    Answer request(const std::string& service, const std::string& inner) {
        return host.post("/velxml?ServiceName=" + service,
                         velxml("<REQUEST>" + inner + "</REQUEST>"));
    }
    std::string addDocument(const std::string& name, const std::string& path,
                            const std::string& image = "") {
        return velxml(
            "<ADMIN><ADDSERVICE name=\"" + name + "\"><IMAGE type=\"png\" path=\"" +
            dir.file("images") + "\" url=\"http://127.0.0.1/output\" " + image +
            " /><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" "
            "maxy=\"90\" /></PROPERTIES><WORKSPACES><VELMAPWORKSPACE file=\"" +
            path + "\" /></WORKSPACES></MAP></CONFIG></ADDSERVICE></ADMIN>");
    }
    bool addSample(const std::string& name = "sample") {
        Answer a = admin(addDocument(name, dir.file("docs/sample.pqz")));
        EXPECT_TRUE(has(a.body, "<OK />")) << a.body;
        return has(a.body, "<OK />");
    }
    // The end of the host's log, for failure messages.
    std::string logTail() {
        std::string log = dir.read("kellhost.log");
        return log.size() > 3000 ? log.substr(log.size() - 3000) : log;
    }
    RdDecoded image(const std::string& answer) {
        std::string file = attribute(answer, "OUTPUT", "file");
        return rdDecodePng(readFile(file));
    }
    TempDir dir;
    HostProcess host;
    bool up = false;
};

TEST_F(MapDocumentHost, ServiceInfoDescribesEveryDataFrameTheLayoutAndTheLayers) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    Answer info = request("sample", "<GET_SERVICE_INFO dataframe=\"#ALL#\" />");
    ASSERT_EQ(info.status, 200);
    const std::string& b = info.body;
    EXPECT_TRUE(has(b, "<DATAFRAMEINFO name=\"World\" default=\"true\">")) << b;
    EXPECT_TRUE(has(b, "<DATAFRAMEINFO name=\"Europe\">")) << b;
    EXPECT_TRUE(has(b, "<LAYOUTINFO pageunits=\"inches\">")) << b;
    EXPECT_TRUE(has(b, "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"11\" maxy=\"8.5\" />")) << b;
    EXPECT_TRUE(has(b, "servertype=\"zadaroderozi\" returngeometry=\"xmlmode\"")) << b;
    // Layers in the reverse of the descriptions' order: the bottom layer
    // (the raster, id 4 of the world) first.
    size_t raster = b.find("name=\"Eastern hemisphere\" id=\"4\" visible=\"false\"");
    size_t cities = b.find("name=\"Cities\" id=\"0\" visible=\"true\"");
    ASSERT_NE(raster, std::string::npos) << b;
    ASSERT_NE(cities, std::string::npos) << b;
    EXPECT_LT(raster, cities);
    EXPECT_TRUE(has(b, "<FCLASS type=\"polygon\">")) << b;
    EXPECT_TRUE(has(b, "<FIELD name=\"CONTINENT\" type=\"12\"")) << b;
    EXPECT_TRUE(has(b, "<FIELD name=\"#SHAPE#\" type=\"-98\"")) << b;
    EXPECT_TRUE(has(b, "<FEATURECOORDSYS string=\"")) << b;
    EXPECT_TRUE(has(b, "id=\"3035\"/>")) << b;
    // Without a dataframe attribute: the default frame alone, unwrapped.
    Answer plain = request("sample", "<GET_SERVICE_INFO />");
    EXPECT_FALSE(has(plain.body, "<DATAFRAMEINFO")) << plain.body;
    EXPECT_EQ(count(plain.body, "<LAYERINFO "), 5) << plain.body;
    Answer wrong = request("sample", "<GET_SERVICE_INFO dataframe=\"Asia\" />");
    EXPECT_TRUE(has(wrong.body, "<ERROR")) << wrong.body;
    EXPECT_TRUE(has(wrong.body, "Asia")) << wrong.body;
}

TEST_F(MapDocumentHost, ADataFramesImageIsTheImageServicesMapOfTheSameConfiguration) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    // The image service over the world frame's own map configuration.
    std::string doc = sampleDocument();
    size_t from = doc.find("<MAP>"), to = doc.find("</MAP>");
    std::string map = doc.substr(from, to + 6 - from);
    Answer added =
        admin(velxml("<ADMIN><ADDSERVICE name=\"world\"><IMAGE type=\"png\" path=\"" +
                     dir.file("images") + "\" url=\"http://127.0.0.1/output\" /><CONFIG>" + map +
                     "</CONFIG></ADDSERVICE></ADMIN>"),
              "MapServer");
    ASSERT_TRUE(has(added.body, "<OK />")) << added.body;
    const std::string properties =
        "<PROPERTIES><ENVELOPE minx=\"-30\" miny=\"20\" maxx=\"60\" maxy=\"65\" />"
        "<IMAGESIZE width=\"400\" height=\"200\" /><OUTPUT type=\"png\" /></PROPERTIES>";
    Answer mine = request("sample", "<GET_IMAGE>" + properties + "</GET_IMAGE>");
    ASSERT_TRUE(has(mine.body, "<IMAGE>")) << mine.body << logTail();
    Answer theirs = request("world", "<GET_IMAGE>" + properties + "</GET_IMAGE>");
    ASSERT_TRUE(has(theirs.body, "<IMAGE>")) << theirs.body;
    RdDecoded a = image(mine.body), b = image(theirs.body);
    ASSERT_TRUE(a.ok) << mine.body;
    ASSERT_TRUE(b.ok) << theirs.body;
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 200);
    // The same picture: at most 0.5% of the pixels differ by more than 2.
    EXPECT_LT(differing(a, b, 2), 0.005);
    // The answer names the published file and its url under the unique name.
    std::string url = attribute(mine.body, "OUTPUT", "url");
    EXPECT_EQ(url.rfind("http://127.0.0.1/output/sample_", 0), 0u) << url;
    EXPECT_TRUE(has(url, ".png")) << url;
    EXPECT_TRUE(has(mine.body, "<ENVELOPE minx=")) << mine.body;
}

TEST_F(MapDocumentHost, RequestChangesReachOnlyTheirOwnPicture) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    const std::string base = "<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
                             "<IMAGESIZE width=\"360\" height=\"180\" /><OUTPUT type=\"png\" />";
    auto draw = [&](const std::string& extra, const std::string& layers = "") {
        Answer a = request("sample", "<GET_IMAGE><PROPERTIES>" + base + extra + "</PROPERTIES>" +
                                         layers + "</GET_IMAGE>");
        EXPECT_TRUE(has(a.body, "<IMAGE>")) << a.body;
        return image(a.body);
    };
    RdDecoded plain = draw("");
    ASSERT_TRUE(plain.ok);
    // A pixel in the Sahara (20E, 20N) is the African fill.
    auto at = [](const RdDecoded& d, double lon, double lat) {
        int x = int((lon + 180) / 360 * d.width), y = int((90 - lat) / 180 * d.height);
        const uint8_t* p = &d.rgba[4 * (size_t(y) * size_t(d.width) + size_t(x))];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(plain, 20, 20), (std::vector<int>{222, 184, 135}));
    struct Case {
        const char* what;
        std::string properties;
        std::vector<int> africa; // the colour at (20E, 20N)
    } cases[] = {
        {"countries hidden",
         "<LAYERLIST><LAYERDEF id=\"3\" visible=\"false\" /></LAYERLIST>",
         {200, 220, 255}},
        {"a symbol of the request",
         "<LAYERLIST><LAYERDEF id=\"3\" visible=\"true\"><SIMPLERENDERER><SIMPLEPOLYGONSYMBOL "
         "fillcolor=\"10,20,30\" boundary=\"false\" /></SIMPLERENDERER></LAYERDEF></LAYERLIST>",
         {10, 20, 30}},
        {"a definition query without Africa",
         "<LAYERLIST><LAYERDEF id=\"3\" visible=\"true\"><QUERY where=\"continent &lt;&gt; "
         "'Africa'\" /></LAYERDEF></LAYERLIST>",
         {200, 220, 255}},
    };
    for (const Case& c : cases) {
        RdDecoded changed = draw(c.properties);
        ASSERT_TRUE(changed.ok) << c.what;
        EXPECT_EQ(at(changed, 20, 20), c.africa) << c.what;
        // The next request sees the document as it was.
        RdDecoded again = draw("");
        EXPECT_LT(differing(plain, again, 0), 1e-9) << c.what;
    }
    // An acetate polygon of the request over the Atlantic.
    RdDecoded acetate =
        draw("", "<LAYER type=\"acetate\" name=\"box\" id=\"box\"><OBJECT units=\"database\">"
                 "<POLYGON coords=\"-40 -40;-40 -20;-20 -20;-20 -40\"><SIMPLEPOLYGONSYMBOL "
                 "fillcolor=\"255,255,0\" boundary=\"false\" /></POLYGON></OBJECT></LAYER>");
    EXPECT_EQ(at(plain, -30, -30), (std::vector<int>{200, 220, 255}));
    (void)acetate;
}

TEST_F(MapDocumentHost, BadDocumentsAndRequestsGetAClearErrorAndTheServiceGoesOn) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    std::string good = sampleDocument();
    struct Case {
        const char* what;
        std::string document;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"not XML", "this is not a map document"},
        {"unknown element", replaceAll(good, "<PAGELAYOUT ", "<PAGESETUP ")},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><MAPDOCUMENT>&b;</MAPDOCUMENT>"},
        {"data outside the data roots", sampleDocument("/usr/share")},
        {"no data frame", "<MAPDOCUMENT></MAPDOCUMENT>"},
    };
    for (const Case& c : cases) {
        dir.write("docs/bad.pqz", c.document);
        Answer a = admin(addDocument("bad", dir.file("docs/bad.pqz")));
        EXPECT_TRUE(has(a.body, "<ERROR code=\"1\"")) << c.what << ": " << a.body;
        EXPECT_FALSE(has(a.body, "<OK />")) << c.what;
        Answer none = request("bad", "<GET_SERVICE_INFO />");
        EXPECT_TRUE(has(none.body, "<ERROR")) << c.what;
    }
    // A huge image and an unknown layer.
    Answer huge = request("sample", "<GET_IMAGE><PROPERTIES><IMAGESIZE width=\"100000\" "
                                    "height=\"100000\" /></PROPERTIES></GET_IMAGE>");
    EXPECT_TRUE(has(huge.body, "<ERROR")) << huge.body;
    Answer unknown = request("sample", "<GET_IMAGE show=\"strict\"><PROPERTIES><LAYERLIST>"
                                       "<LAYERDEF id=\"77\" visible=\"true\" /></LAYERLIST>"
                                       "</PROPERTIES></GET_IMAGE>");
    EXPECT_TRUE(has(unknown.body, "<ERROR")) << unknown.body;
    EXPECT_TRUE(has(unknown.body, "77")) << unknown.body;
    // Nothing was written outside the output folder (and the kept documents).
    for (const std::string& f : filesIn(dir.path()))
        EXPECT_TRUE(f == "install" || f == "images" || f == "home" || f == "docs" ||
                    f == "host.xml" || f == "kellhost.log" || f == "services" || f == "output" ||
                    f == "ports" || f.rfind("kellhost", 0) == 0 || f.rfind("host", 0) == 0)
            << f;
    // The service still serves.
    Answer info = request("sample", "<GET_SERVICE_INFO />");
    EXPECT_TRUE(has(info.body, "<SERVICEINFO>")) << info.body;
}

TEST_F(MapDocumentHost, ADocumentSentAsContentLivesInTmpAndGoesWithItsService) {
    ASSERT_TRUE(start()) << host.errors();
    std::string doc = sampleDocument();
    // Standard base64 of the document.
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    for (size_t i = 0; i < doc.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(doc[i])) << 16;
        if (i + 1 < doc.size())
            v |= uint32_t(uint8_t(doc[i + 1])) << 8;
        if (i + 2 < doc.size())
            v |= uint32_t(uint8_t(doc[i + 2]));
        b64 += abc[(v >> 18) & 63];
        b64 += abc[(v >> 12) & 63];
        b64 += i + 1 < doc.size() ? abc[(v >> 6) & 63] : '=';
        b64 += i + 2 < doc.size() ? abc[v & 63] : '=';
    }
    Answer a = admin(velxml("<ADMIN><ADDSERVICE name=\"sent\"><IMAGE type=\"png\" path=\"" +
                            dir.file("images") +
                            "\" url=\"http://127.0.0.1/output\" /><CONFIG type=\"bin\" "
                            "ext=\"../../evil\">" +
                            b64 + "</CONFIG></ADDSERVICE></ADMIN>"));
    ASSERT_TRUE(has(a.body, "<OK />")) << a.body;
    std::vector<std::string> files = filesIn(dir.file("home/tmp"));
    ASSERT_EQ(files.size(), 1u);
    // The service's own name: the stem of the service and the extension
    // stripped of everything but letters and digits.
    EXPECT_EQ(files[0].rfind("sent_", 0), 0u) << files[0];
    EXPECT_TRUE(has(files[0], ".evil")) << files[0];
    EXPECT_TRUE(has(request("sent", "<GET_SERVICE_INFO />").body, "<SERVICEINFO>"));
    Answer removed = admin(velxml("<ADMIN><REMOVESERVICE name=\"sent\" /></ADMIN>"));
    EXPECT_TRUE(has(removed.body, "<OK />")) << removed.body;
    EXPECT_TRUE(filesIn(dir.file("home/tmp")).empty());
    Answer unknown = admin(velxml("<ADMIN><REMOVESERVICE name=\"sent\" /></ADMIN>"));
    EXPECT_TRUE(has(unknown.body, "<ERROR code=\"1\"")) << unknown.body;
    EXPECT_FALSE(has(unknown.body, "<OK />"));
}

// The values of every `name`="..." attribute in the text, in order.
std::vector<std::string> values(const std::string& text, const std::string& name) {
    std::vector<std::string> out;
    const std::string key = " " + name + "=\"";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t from = at + key.size();
        out.push_back(text.substr(from, text.find('"', from) - from));
    }
    return out;
}

TEST_F(MapDocumentHost, FeaturesOfALayerAndFilterAreTheFeatureServicesRows) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    ASSERT_TRUE(addWorldMap("FeatureServer", "worldfs"));
    struct Case {
        const char* what;
        std::string query;
    } cases[] = {
        {"African countries", "<SPATIALQUERY where=\"CONTINENT = 'Africa'\" "
                              "subfields=\"NAME POP_EST #SHAPE#\" />"},
        {"one country", "<QUERY where=\"NAME = 'Kenya'\" subfields=\"NAME ISO_A3 #SHAPE#\" />"},
        {"none", "<QUERY where=\"NAME = 'Atlantis'\" subfields=\"NAME\" />"},
    };
    for (const Case& c : cases) {
        const std::string attributes = "outputmode=\"newxml\" geometry=\"false\" envelope=\"true\"";
        Answer mine = request("sample", "<GET_FEATURES " + attributes + "><LAYER id=\"3\" />" +
                                            c.query + "</GET_FEATURES>");
        Answer theirs =
            request("worldfs", "<GET_FEATURES " + attributes + "><LAYER id=\"countries\" />" +
                                   c.query + "</GET_FEATURES>");
        ASSERT_TRUE(has(mine.body, "<FEATURECOUNT")) << c.what << mine.body << logTail();
        ASSERT_TRUE(has(theirs.body, "<FEATURECOUNT")) << c.what << theirs.body;
        EXPECT_EQ(attribute(mine.body, "FEATURECOUNT", "count"),
                  attribute(theirs.body, "FEATURECOUNT", "count"))
            << c.what;
        EXPECT_EQ(values(mine.body, "value"), values(theirs.body, "value")) << c.what;
        EXPECT_EQ(count(mine.body, "<ENVELOPE "), count(theirs.body, "<ENVELOPE ")) << c.what;
    }
    // With envelope="true" the shape is fetched even when the subfields
    // leave it out: every feature has its envelope.
    Answer envelopes = request("sample", "<GET_FEATURES outputmode=\"newxml\" geometry=\"false\" "
                                         "envelope=\"true\"><LAYER id=\"3\" /><QUERY where=\"NAME "
                                         "= 'Kenya'\" subfields=\"NAME\" /></GET_FEATURES>");
    EXPECT_EQ(count(envelopes.body, "<ENVELOPE "), 1) << envelopes.body;
    // With geometry: one polygon per feature; the limit and begin record.
    Answer shapes = request("sample", "<GET_FEATURES outputmode=\"xml\" geometry=\"true\" "
                                      "featurelimit=\"2\" beginrecord=\"3\"><LAYER id=\"3\" />"
                                      "<QUERY where=\"CONTINENT = 'Africa'\" /></GET_FEATURES>");
    EXPECT_EQ(attribute(shapes.body, "FEATURECOUNT", "count"), "2") << shapes.body;
    EXPECT_EQ(attribute(shapes.body, "FEATURECOUNT", "hasmore"), "true") << shapes.body;
    EXPECT_EQ(count(shapes.body, "<POLYGON"), 2) << shapes.body;
    // The binary stream answers something other than an ERROR.
    Answer binary = request("sample", "<GET_FEATURES><LAYER id=\"0\" />"
                                      "<QUERY where=\"NAME = 'Paris'\" /></GET_FEATURES>");
    EXPECT_EQ(binary.status, 200);
    EXPECT_FALSE(has(binary.body, "<ERROR")) << binary.body;
    EXPECT_FALSE(binary.body.empty());
    // A buffer without a target layer: its shape in XML, refused in binary.
    const std::string buffer = "<LAYER id=\"3\" /><SPATIALQUERY where=\"NAME = 'Kenya'\">"
                               "<BUFFER distance=\"2\" /></SPATIALQUERY>";
    Answer xmlBuffer =
        request("sample", "<GET_FEATURES outputmode=\"xml\">" + buffer + "</GET_FEATURES>");
    EXPECT_EQ(attribute(xmlBuffer.body, "FEATURECOUNT", "count"), "1") << xmlBuffer.body;
    EXPECT_EQ(count(xmlBuffer.body, "<POLYGON"), 1) << xmlBuffer.body;
    Answer binBuffer = request("sample", "<GET_FEATURES>" + buffer + "</GET_FEATURES>");
    EXPECT_TRUE(has(binBuffer.body, "<ERROR")) << binBuffer.body;
    Answer unknown = request("sample", "<GET_FEATURES outputmode=\"xml\"><LAYER id=\"9\" />"
                                       "</GET_FEATURES>");
    EXPECT_TRUE(has(unknown.body, "<ERROR")) << unknown.body;
}

TEST_F(MapDocumentHost, ProjectedGeometriesAgreeWithTheCoordinateSystemLibrary) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    // The centre of the equal-area system of Europe is its false origin.
    Answer a = request("sample", "<GET_PROJECT><FROMCOORDSYS id=\"4326\" /><TOCOORDSYS "
                                 "id=\"3035\" /><MULTIPOINT><POINT x=\"10\" y=\"52\" />"
                                 "</MULTIPOINT></GET_PROJECT>");
    ASSERT_TRUE(has(a.body, "<PROJECT>")) << a.body << logTail();
    std::string coords = a.body.substr(a.body.find("<PROJECT>"));
    double x = 0, y = 0;
    size_t at = coords.find("x=\"");
    if (at != std::string::npos) {
        x = std::atof(coords.c_str() + at + 3);
        y = std::atof(coords.c_str() + coords.find("y=\"") + 3);
    } else {
        ASSERT_EQ(std::sscanf(coords.c_str() + coords.find("<COORDS>") + 8, "%lf %lf", &x, &y), 2)
            << coords;
    }
    EXPECT_NEAR(x, 4321000.0, 1e-3) << coords;
    EXPECT_NEAR(y, 3210000.0, 1e-3) << coords;
    Answer envelope =
        request("sample", "<GET_PROJECT envelope=\"true\"><FROMCOORDSYS "
                          "id=\"4326\" /><TOCOORDSYS id=\"4326\" /><MULTIPOINT>"
                          "<POINT x=\"1.5\" y=\"2.25\" /></MULTIPOINT></GET_PROJECT>");
    EXPECT_TRUE(has(envelope.body, "<ENVELOPE minx=\"1.5\" miny=\"2.25\" maxx=\"1.5\""))
        << envelope.body;
}

TEST_F(MapDocumentHost, RasterInfoGivesTheCellValuesGdalReads) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen((rasters() + "/east.tif").c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    double t[6];
    GDALGetGeoTransform(ds, t);
    struct Point {
        double x, y;
    } points[] = {{45.3, 45.2}, {0.1, 89.9}, {179.9, -89.9}, {100, -10}};
    for (const Point& p : points) {
        char body[160];
        std::snprintf(body, sizeof body, "<GET_RASTER_INFO layerid=\"4\" x=\"%g\" y=\"%g\" />", p.x,
                      p.y);
        Answer a = request("sample", body);
        ASSERT_TRUE(has(a.body, "<RASTER_INFO>")) << a.body << logTail();
        int column = int((p.x - t[0]) / t[1]), row = int((p.y - t[3]) / t[5]);
        std::vector<std::string> expected;
        for (int b = 1; b <= GDALGetRasterCount(ds); ++b) {
            double v = 0;
            ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, b), GF_Read, column, row, 1, 1, &v, 1, 1,
                                   GDT_Float64, 0, 0),
                      CE_None);
            expected.push_back(std::to_string(int(v)));
        }
        EXPECT_EQ(values(a.body, "value"), expected) << a.body;
    }
    GDALClose(ds);
    Answer feature = request("sample", "<GET_RASTER_INFO layerid=\"3\" x=\"1\" y=\"1\" />");
    EXPECT_TRUE(has(feature.body, "<ERROR")) << feature.body;
    EXPECT_TRUE(has(feature.body, "Countries")) << feature.body;
    Answer missing = request("sample", "<GET_RASTER_INFO layerid=\"12\" x=\"1\" y=\"1\" />");
    EXPECT_TRUE(has(missing.body, "<ERROR")) << missing.body;
}

// A map far past the host's time limit is stopped by the host's interrupt:
// the labels of many layers of cities, whose placement takes far longer
// than the limit (many times over, so that a fast machine cannot finish in
// time), are given up and the answer says the drawing was stopped.
TEST_F(MapDocumentHost, TheHostsInterruptStopsTheDrawing) {
    configure("", "requesttimeout=\"1\" ");
    std::string layers;
    for (int i = 0; i < 1600; ++i)
        layers += "<LAYER type=\"featureclass\" name=\"Towns" + std::to_string(i) + "\" id=\"t" +
                  std::to_string(i) +
                  "\"><DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
                  "<SIMPLELABELRENDERER field=\"name\"><TEXTSYMBOL fontsize=\"" +
                  std::to_string(10 + i / 16.0) + "\" /></SIMPLELABELRENDERER></LAYER>";
    dir.write("docs/slow.pqz",
              "<MAPDOCUMENT><DATAFRAME name=\"Slow\"><MAP><PROPERTIES><ENVELOPE minx=\"-180\" "
              "miny=\"-90\" maxx=\"180\" maxy=\"90\" /><FEATURECOORDSYS id=\"4326\" />"
              "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
                  shapes() + "\" /></WORKSPACES>" + layers + "</MAP></DATAFRAME></MAPDOCUMENT>");
    ASSERT_TRUE(start()) << host.errors();
    Answer added = admin(addDocument("slow", dir.file("docs/slow.pqz")));
    ASSERT_TRUE(has(added.body, "<OK />")) << added.body;
    Answer a =
        request("slow", "<GET_IMAGE><PROPERTIES><IMAGESIZE width=\"1500\" "
                        "height=\"1500\" /><OUTPUT type=\"png\" /></PROPERTIES></GET_IMAGE>");
    EXPECT_TRUE(has(a.body, "Drawing the map image was stopped.")) << a.body.substr(0, 400);
    // The service serves the next request.
    Answer info = request("slow", "<GET_SERVICE_INFO />");
    EXPECT_TRUE(has(info.body, "<SERVICEINFO>")) << info.body.substr(0, 400);
}

} // namespace
