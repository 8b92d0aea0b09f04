// The map-document service run the way it runs: loaded by the real kellhost
// from its built library beside the image service, with the sample map
// document over the bundled Natural Earth data, driven over loopback HTTP.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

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
        for (const char* d : {"install", "install/bin", "images", "home", "docs", "rasters"})
            mkdir(dir.file(d).c_str(), 0750);
        // The rasters are read from a copy: GDAL may write statistics
        // files beside them.
        for (const std::string& f : filesIn(rasters()))
            dir.write("rasters/" + f, readFile(rasters() + "/" + f));
        dir.write("docs/sample.pqz", sampleDocument());
        configure("");
    }
    std::string sampleDocument(const std::string& data = shapes()) {
        std::string text = readFile(source() + "/scripts/sample/natural-earth.pqz");
        return replaceAll(replaceAll(text, "@DATA@", data), "@RASTERS@", dir.file("rasters"));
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
    // The world frame's map configuration, its raster catalog written as
    // the image layers of the catalog's items.
    std::string worldMap() {
        std::string doc = sampleDocument();
        size_t from = doc.find("<MAP>"), to = doc.find("</MAP>");
        std::string map = doc.substr(from, to + 6 - from);
        const std::string catalog = "<LAYER type=\"image\" name=\"Scenes\" id=\"scenes\" "
                                    "visible=\"false\"><DATASET name=\"scenes.shp\" "
                                    "workspace=\"rasters\" /></LAYER>";
        std::string items;
        const char* files[] = {"east.tif", "grey.tif", "rgb.tif"};
        for (int i = 0; i < 3; ++i)
            items += "<LAYER type=\"image\" name=\"Scenes\" id=\"scenes_item" + std::to_string(i) +
                     "\" visible=\"false\"><DATASET name=\"" + files[i] +
                     "\" workspace=\"rasters\" /></LAYER>";
        EXPECT_TRUE(has(map, catalog));
        return replaceAll(map, catalog, items);
    }
    // The world frame's map configuration as a service of another component.
    bool addWorldMap(const std::string& component, const std::string& name) {
        Answer a =
            admin(velxml("<ADMIN><ADDSERVICE name=\"" + name + "\"><IMAGE type=\"png\" path=\"" +
                         dir.file("images") + "\" url=\"http://127.0.0.1/output\" /><CONFIG>" +
                         worldMap() + "</CONFIG></ADDSERVICE></ADMIN>"),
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
    // The rivers' field aliases of the document: written where they differ
    // from the name, letter case counting.
    EXPECT_TRUE(has(b, "<FIELD name=\"NAME\" type=\"12\" size=\"254\" precision=\"0\" "
                       "alias=\"River name\" />"))
        << b;
    EXPECT_TRUE(has(b, "<FIELD name=\"SCALERANK\" type=\"8\" size=\"10\" precision=\"0\" "
                       "alias=\"Scalerank\" />"))
        << b;
    EXPECT_EQ(count(b, "alias=\""), 2) << b;
    EXPECT_TRUE(has(b, "<FEATURECOORDSYS string=\"")) << b;
    EXPECT_TRUE(has(b, "id=\"3035\"/>")) << b;
    // Without a dataframe attribute: the default frame alone, unwrapped.
    Answer plain = request("sample", "<GET_SERVICE_INFO />");
    EXPECT_FALSE(has(plain.body, "<DATAFRAMEINFO")) << plain.body;
    EXPECT_EQ(count(plain.body, "<LAYERINFO "), 6) << plain.body;
    Answer wrong = request("sample", "<GET_SERVICE_INFO dataframe=\"Asia\" />");
    EXPECT_TRUE(has(wrong.body, "<ERROR")) << wrong.body;
    EXPECT_TRUE(has(wrong.body, "Asia")) << wrong.body;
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

std::string base64Decode(const std::string& text) {
    static const std::string abc =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t v = 0;
    int bits = 0;
    for (char c : text) {
        size_t i = abc.find(c);
        if (i == std::string::npos)
            continue;
        v = (v << 6) | uint32_t(i);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((v >> bits) & 0xFF));
        }
    }
    return out;
}

TEST_F(MapDocumentHost, TheTableOfContentsShowsEveryClassWithItsSwatch) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    Answer info = request("sample", "<GET_SERVICE_INFO toc=\"true\" toctype=\"png\" />");
    const std::string& b = info.body;
    size_t countries = b.find("name=\"Countries\"");
    ASSERT_NE(countries, std::string::npos) << b.substr(0, 2000);
    size_t from = b.find("<TOC>", countries), to = b.find("</TOC>", countries);
    ASSERT_NE(from, std::string::npos) << b.substr(countries, 3000) << logTail();
    std::string toc = b.substr(from, to - from);
    EXPECT_EQ(count(toc, "<TOCGROUP>"), 1) << toc.substr(0, 500);
    std::vector<std::string> labels = values(toc, "label");
    EXPECT_EQ(labels, (std::vector<std::string>{"Africa", "Europe", "Asia", "North America",
                                                "South America", "Other"}));
    // The African swatch is a picture in the African fill.
    size_t africa = toc.find("label=\"Africa\"");
    size_t open = toc.find('>', africa) + 1, close = toc.find("</TOCCLASS>", africa);
    RdDecoded swatch = rdDecodePng(base64Decode(toc.substr(open, close - open)));
    ASSERT_TRUE(swatch.ok);
    const uint8_t* c = &swatch.rgba[4 * (size_t(swatch.height / 2) * size_t(swatch.width) +
                                         size_t(swatch.width / 2))];
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2]}), (std::vector<int>{222, 184, 135}));
    // The swatch files are gone.
    EXPECT_TRUE(filesIn(dir.file("images")).empty());
}

TEST_F(MapDocumentHost, ADataFramesImageIsTheImageServicesMapOfTheSameConfiguration) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    // The image service over the world frame's own map configuration.
    ASSERT_TRUE(addWorldMap("MapServer", "world"));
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

// A request's LEGEND is the engine's legend of the map with the request's
// title, fonts, swatch size and item sizes: the image service's legend of
// the same configuration and LEGEND; display="false" draws none.
TEST_F(MapDocumentHost, ALegendIsDrawnWithTheRequestsTitleFontsAndSwatches) {
    configure("    <PARAMETER name=\"AllowResponsePath\" value=\"true\" />\n");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    ASSERT_TRUE(addWorldMap("MapServer", "world"));
    auto legendOf = [&](const std::string& service, const std::string& legend) {
        Answer a = request(service, "<GET_IMAGE><PROPERTIES><IMAGESIZE width=\"300\" "
                                    "height=\"150\" /><OUTPUT type=\"png\" />" +
                                        legend + "</PROPERTIES></GET_IMAGE>");
        EXPECT_TRUE(has(a.body, "<IMAGE>")) << a.body << logTail();
        std::string file = attribute(a.body, "LEGEND", "file");
        return file.empty() ? RdDecoded() : rdDecodePng(readFile(file));
    };
    const std::string set = "<LEGEND title=\"The world\" font=\"Arial\" titlefontsize=\"20\" "
                            "swatchwidth=\"30\" swatchheight=\"20\" layerfontsize=\"14\" "
                            "valuefontsize=\"9\" width=\"220\" height=\"400\" />";
    RdDecoded mine = legendOf("sample", set), theirs = legendOf("world", set);
    ASSERT_TRUE(mine.ok);
    ASSERT_TRUE(theirs.ok);
    EXPECT_EQ(mine.width, 220);
    EXPECT_EQ(mine.height, theirs.height);
    EXPECT_LT(differing(mine, theirs, 2), 0.005);
    // The request's settings change the picture; without them the engine's
    // defaults are the image service's LEGEND of the defaults.
    RdDecoded plain = legendOf("sample", "<LEGEND width=\"220\" height=\"400\" />");
    RdDecoded defaults =
        legendOf("world", "<LEGEND font=\"Arial\" titlefontsize=\"12\" swatchwidth=\"18\" "
                          "swatchheight=\"14\" layerfontsize=\"10\" valuefontsize=\"12\" "
                          "width=\"220\" height=\"400\" />");
    ASSERT_TRUE(plain.ok);
    ASSERT_TRUE(defaults.ok);
    EXPECT_GT(differing(mine, plain, 2), 0.01);
    EXPECT_LT(differing(plain, defaults, 2), 0.005);
    Answer none = request("sample", "<GET_IMAGE><PROPERTIES><LEGEND display=\"false\" />"
                                    "</PROPERTIES></GET_IMAGE>");
    EXPECT_TRUE(has(none.body, "<OUTPUT ")) << none.body;
    EXPECT_FALSE(has(none.body, "<LEGEND ")) << none.body;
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
        std::vector<int> africa;  // the colour at (20E, 20N)
        std::vector<int> siberia; // the colour at (100E, 65N), empty: not checked
    } cases[] = {
        {"a query with a symbol: only the selection, in the symbol",
         "<LAYERLIST><LAYERDEF id=\"3\" visible=\"true\"><QUERY where=\"CONTINENT = "
         "'Africa'\" /><SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"10,20,30\" "
         "boundary=\"false\" /></SIMPLERENDERER></LAYERDEF></LAYERLIST>",
         {10, 20, 30},
         {200, 220, 255}},
        {"countries hidden",
         "<LAYERLIST><LAYERDEF id=\"3\" visible=\"false\" /></LAYERLIST>",
         {200, 220, 255},
         {200, 220, 255}},
        {"a symbol of the request",
         "<LAYERLIST><LAYERDEF id=\"3\" visible=\"true\"><SIMPLERENDERER><SIMPLEPOLYGONSYMBOL "
         "fillcolor=\"10,20,30\" boundary=\"false\" /></SIMPLERENDERER></LAYERDEF></LAYERLIST>",
         {10, 20, 30},
         {10, 20, 30}},
        {"a definition query without Africa",
         "<LAYERLIST><LAYERDEF id=\"3\" visible=\"true\"><QUERY where=\"continent &lt;&gt; "
         "'Africa'\" /></LAYERDEF></LAYERLIST>",
         {200, 220, 255},
         {152, 251, 152}}, // Russia counts as Europe
    };
    // A buffer of a country: the layer's own drawing goes, the buffer shows.
    RdDecoded buffered =
        draw("<LAYERLIST><LAYERDEF id=\"3\" visible=\"true\"><SPATIALQUERY where=\"NAME = "
             "'Chad'\"><BUFFER distance=\"5\" /></SPATIALQUERY></LAYERDEF></LAYERLIST>");
    ASSERT_TRUE(buffered.ok);
    std::vector<int> chad = at(buffered, 18, 15);
    EXPECT_GT(chad[0], chad[1] + 60) << chad[0] << "," << chad[1] << "," << chad[2];
    EXPECT_EQ(at(buffered, 100, 65), (std::vector<int>{200, 220, 255}));
    for (const Case& c : cases) {
        RdDecoded changed = draw(c.properties);
        ASSERT_TRUE(changed.ok) << c.what;
        EXPECT_EQ(at(changed, 20, 20), c.africa) << c.what;
        if (!c.siberia.empty()) {
            EXPECT_EQ(at(changed, 100, 65), c.siberia) << c.what;
        }
        // The next request sees the document as it was.
        RdDecoded again = draw("");
        EXPECT_LT(differing(plain, again, 0), 1e-9) << c.what;
    }
    // An acetate polygon of the request over the Atlantic.
    RdDecoded acetate =
        draw("", "<LAYER type=\"acetate\" name=\"box\" id=\"box\"><OBJECT units=\"database\">"
                 "<POLYGON coords=\"-40 -40;-40 -20;-20 -20;-20 -40\"><SIMPLEPOLYGONSYMBOL "
                 "fillcolor=\"255,255,0\" boundary=\"false\" /></POLYGON></OBJECT></LAYER>");
    ASSERT_TRUE(acetate.ok);
    EXPECT_EQ(at(plain, -30, -30), (std::vector<int>{200, 220, 255}));
    EXPECT_EQ(at(acetate, -30, -30), (std::vector<int>{255, 255, 0}));
    // and it is gone from the next picture.
    EXPECT_LT(differing(plain, draw(""), 0), 1e-9);
}

TEST_F(MapDocumentHost, ASymbolOfEachKindDrawsAsTheImageServiceDrawsIt) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    ASSERT_TRUE(addWorldMap("MapServer", "world"));
    const std::string base = "<ENVELOPE minx=\"-20\" miny=\"-40\" maxx=\"60\" maxy=\"40\" />"
                             "<IMAGESIZE width=\"320\" height=\"320\" /><OUTPUT type=\"png\" />";
    auto draw = [&](const std::string& service, const std::string& id, const std::string& symbol) {
        std::string list = symbol.empty() ? std::string()
                                          : "<LAYERLIST><LAYERDEF id=\"" + id +
                                                "\" visible=\"true\"><SIMPLERENDERER>" + symbol +
                                                "</SIMPLERENDERER></LAYERDEF></LAYERLIST>";
        Answer a =
            request(service, "<GET_IMAGE><PROPERTIES>" + base + list + "</PROPERTIES></GET_IMAGE>");
        EXPECT_TRUE(has(a.body, "<IMAGE>")) << a.body << logTail();
        return image(a.body);
    };
    RdDecoded plain = draw("sample", "", "");
    ASSERT_TRUE(plain.ok);
    struct Case {
        const char* what;
        const char* mine;   // the layer's id in the document
        const char* theirs; // in the image service's configuration
        std::string symbol;
    } cases[] = {
        {"crossed fill with a thick boundary", "3", "countries",
         "<SIMPLEPOLYGONSYMBOL filltype=\"cross\" fillinterval=\"6\" fillcolor=\"200,0,0\" "
         "boundarycolor=\"0,0,255\" boundarywidth=\"2\" />"},
        {"diagonal hatching", "3", "countries",
         "<SIMPLEPOLYGONSYMBOL filltype=\"FDIAGONAL\" fillinterval=\"8\" fillcolor=\"0,120,0\" "
         "boundary=\"false\" />"},
        {"a gray pattern", "3", "countries",
         "<SIMPLEPOLYGONSYMBOL filltype=\"gray\" fillcolor=\"0,0,0\" boundarycolor=\"90,90,90\" "
         "/>"},
        {"a translucent solid fill", "3", "countries",
         "<SIMPLEPOLYGONSYMBOL fillcolor=\"255,0,255\" filltransparency=\"0.5\" "
         "boundary=\"false\" />"},
        {"a gradient", "3", "countries",
         "<GRADIENTFILLSYMBOL type=\"horizontal\" startcolor=\"255,255,0\" "
         "finishcolor=\"0,0,255\" />"},
        {"dashed rivers", "1", "rivers",
         "<SIMPLELINESYMBOL type=\"dash\" width=\"3\" color=\"255,0,0\" />"},
        {"hashed rivers", "1", "rivers",
         "<HASHLINESYMBOL width=\"8\" interval=\"6\" color=\"255,0,0\" />"},
        {"square cities with an outline", "0", "cities",
         "<SIMPLEMARKERSYMBOL type=\"square\" width=\"9\" color=\"0,0,255\" "
         "outline=\"255,255,0\" />"},
        {"triangle cities", "0", "cities",
         "<SIMPLEMARKERSYMBOL type=\"triangle\" width=\"12\" color=\"0,160,0\" />"},
        {"star cities", "0", "cities",
         "<SIMPLEMARKERSYMBOL type=\"Star\" width=\"12\" color=\"160,0,160\" />"},
        {"cities as a glyph", "0", "cities",
         "<TRUETYPEMARKERSYMBOL character=\"65\" fontsize=\"14\" fontcolor=\"0,0,0\" />"},
    };
    for (const Case& c : cases) {
        RdDecoded mine = draw("sample", c.mine, c.symbol);
        RdDecoded theirs = draw("world", c.theirs, c.symbol);
        ASSERT_TRUE(mine.ok && theirs.ok) << c.what;
        EXPECT_LT(differing(mine, theirs, 2), 0.005) << c.what;
        EXPECT_GT(differing(mine, plain, 8), 0.001) << c.what << ": the picture did not change";
        // The next request sees the document as it was.
        EXPECT_LT(differing(plain, draw("sample", "", ""), 0), 1e-9) << c.what;
    }
}

TEST_F(MapDocumentHost, AcetateObjectsOfEachKindDrawAsTheImageServiceDrawsThem) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    ASSERT_TRUE(addWorldMap("MapServer", "world"));
    const std::string base = "<PROPERTIES><ENVELOPE minx=\"-20\" miny=\"-40\" maxx=\"60\" "
                             "maxy=\"40\" /><IMAGESIZE width=\"320\" height=\"320\" />"
                             "<OUTPUT type=\"png\" /></PROPERTIES>";
    auto draw = [&](const std::string& service, const std::string& objects) {
        std::string layer =
            objects.empty() ? std::string()
                            : "<LAYER type=\"acetate\" name=\"a\" id=\"a\">" + objects + "</LAYER>";
        Answer a = request(service, "<GET_IMAGE>" + base + layer + "</GET_IMAGE>");
        EXPECT_TRUE(has(a.body, "<IMAGE>")) << a.body << logTail();
        return image(a.body);
    };
    RdDecoded plain = draw("sample", "");
    ASSERT_TRUE(plain.ok);
    struct Case {
        const char* what;
        std::string objects;
        double tolerance; // the share of pixels that may differ
    } cases[] = {
        {"a polygon in map units",
         "<OBJECT units=\"database\"><POLYGON coords=\"0 0;0 20;30 20;30 0\"><SIMPLEPOLYGONSYMBOL "
         "fillcolor=\"255,255,0\" filltype=\"diagcross\" boundarycolor=\"255,0,0\" />"
         "</POLYGON></OBJECT>",
         0.005},
        {"three markers in pixels",
         "<OBJECT units=\"pixel\"><POINT coords=\"40 40;160 160;280 40\"><SIMPLEMARKERSYMBOL "
         "type=\"square\" width=\"12\" color=\"255,0,0\" /></POINT></OBJECT>",
         0.005},
        {"a dashed line in map units",
         "<OBJECT units=\"database\"><LINE coords=\"-10 -30;50 30\"><SIMPLELINESYMBOL "
         "type=\"dash\" width=\"3\" color=\"0,0,255\" /></LINE></OBJECT>",
         0.005},
        {"a text in pixels",
         "<OBJECT units=\"pixel\"><TEXT coords=\"30 280\" label=\"Africa\"><TEXTMARKERSYMBOL "
         "fontsize=\"18\" fontcolor=\"0,0,0\" /></TEXT></OBJECT>",
         0.005},
        {"a north arrow",
         "<OBJECT units=\"pixel\"><NORTHARROW type=\"4\" size=\"40\" coords=\"280 60\" /></OBJECT>",
         0.01},
        {"a scale bar",
         "<OBJECT units=\"pixel\"><SCALEBAR coords=\"20 20\" screenlength=\"130\" "
         "scaleunits=\"kilometers\" /></OBJECT>",
         0.02},
    };
    for (const Case& c : cases) {
        RdDecoded mine = draw("sample", c.objects), theirs = draw("world", c.objects);
        ASSERT_TRUE(mine.ok && theirs.ok) << c.what;
        EXPECT_LT(differing(mine, theirs, 2), c.tolerance) << c.what;
        EXPECT_GT(differing(mine, plain, 8), 0.0005) << c.what << ": nothing was drawn";
        EXPECT_LT(differing(plain, draw("sample", ""), 0), 1e-9) << c.what;
    }
}

// A document changed on disk is opened again before the next request.
TEST_F(MapDocumentHost, AChangedDocumentIsOpenedAgain) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    const std::string get = "<GET_IMAGE><PROPERTIES><IMAGESIZE width=\"90\" height=\"45\" />"
                            "<OUTPUT type=\"png\" /></PROPERTIES></GET_IMAGE>";
    RdDecoded before = image(request("sample", get).body);
    ASSERT_TRUE(before.ok);
    EXPECT_EQ(before.rgba[0], 200); // the world's background, 200,220,255
    dir.write("docs/sample.pqz",
              replaceAll(sampleDocument(), "color=\"200,220,255\"", "color=\"10,10,10\""));
    // A modification time of its own, whatever the file system's clock step.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("docs/sample.pqz").c_str(), times, 0), 0);
    RdDecoded after = image(request("sample", get).body);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.rgba[0], 10);
}

// A tile index of one item whose location is `location`.
void writeTileIndex(const std::string& path, const std::string& location) {
    GDALAllRegister();
    // GDAL's vector driver of .shp files, found by the extension it writes.
    GDALDriverH driver = nullptr;
    for (int i = 0; i < GDALGetDriverCount() && driver == nullptr; ++i) {
        GDALDriverH d = GDALGetDriver(i);
        const char* ext = GDALGetMetadataItem(d, GDAL_DMD_EXTENSION, nullptr);
        if (ext != nullptr && std::string(ext) == "shp" &&
            GDALGetMetadataItem(d, GDAL_DCAP_VECTOR, nullptr) != nullptr)
            driver = d;
    }
    ASSERT_NE(driver, nullptr);
    GDALDatasetH ds = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(ds, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "index", nullptr, wkbPolygon, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("location", OFTString);
    OGR_L_CreateField(layer, field, 1);
    OGR_Fld_Destroy(field);
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldString(f, 0, location.c_str());
    OGRGeometryH box = nullptr;
    char wkt[] = "POLYGON ((0 0,0 10,10 10,10 0,0 0))";
    char* text = wkt;
    OGR_G_CreateFromWkt(&text, nullptr, &box);
    OGR_F_SetGeometryDirectly(f, box);
    EXPECT_EQ(OGR_L_CreateFeature(layer, f), OGRERR_NONE);
    OGR_F_Destroy(f);
    GDALClose(ds);
}

TEST_F(MapDocumentHost, BadDocumentsAndRequestsGetAClearErrorAndTheServiceGoesOn) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    std::string good = sampleDocument();
    // Raster catalogs whose items lie outside the index's folder.
    writeTileIndex(dir.file("rasters/up.shp"), "../docs/sample.pqz");
    writeTileIndex(dir.file("rasters/root.shp"), "/etc/hostname");
    writeTileIndex(dir.file("rasters/drive.shp"), "sub\\..\\..\\docs\\x.tif");
    struct Case {
        const char* what;
        std::string document;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"not XML", "this is not a map document"},
        {"unknown element", replaceAll(good, "PAGELAYOUT", "PAGESETUP")},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><MAPDOCUMENT>&b;</MAPDOCUMENT>"},
        {"data outside the data roots", sampleDocument("/usr/share")},
        {"a catalog item above its folder", replaceAll(good, "scenes.shp", "up.shp")},
        {"a catalog item at the root", replaceAll(good, "scenes.shp", "root.shp")},
        {"a catalog item above its folder by backslashes",
         replaceAll(good, "scenes.shp", "drive.shp")},
        {"no data frame", "<MAPDOCUMENT></MAPDOCUMENT>"},
        {"an older format",
         replaceAll(good, "<MAPDOCUMENT version=\"1.0\"", "<MAPDOCUMENT version=\"0.9\"")},
        {"a secured document",
         replaceAll(good, "<MAPDOCUMENT version=\"1.0\"", "<MAPDOCUMENT secured=\"true\"")},
    };
    for (const Case& c : cases) {
        dir.write("docs/bad.pqz", c.document);
        Answer a = admin(addDocument("bad", dir.file("docs/bad.pqz")));
        EXPECT_TRUE(has(a.body, "<ERROR code=\"1\"")) << c.what << ": " << a.body;
        EXPECT_FALSE(has(a.body, "<OK />")) << c.what;
        Answer none = request("bad", "<GET_SERVICE_INFO />");
        EXPECT_TRUE(has(none.body, "<ERROR")) << c.what;
        if (std::string(c.what) == "an older format") {
            EXPECT_TRUE(has(a.body, "older format")) << a.body;
        }
        if (std::string(c.what) == "a secured document") {
            EXPECT_TRUE(has(a.body, "secured")) << a.body;
        }
        if (has(c.what, "catalog item")) {
            EXPECT_TRUE(has(a.body, "outside its folder")) << a.body;
        }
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
    // A request cannot place its image outside the output folder.
    const std::string outside = dir.file("docs/evil.png");
    for (const std::string& output :
         {"name=\"" + outside + "\"", "path=\"" + dir.file("docs") + "\"",
          "name=\"" + dir.file("images") + "/../docs/evil.png\""}) {
        Answer a = request("sample", "<GET_IMAGE><PROPERTIES><OUTPUT type=\"png\" " + output +
                                         " /></PROPERTIES></GET_IMAGE>");
        EXPECT_TRUE(has(a.body, "file=\"" + dir.file("images") + "/sample_")) << a.body;
        EXPECT_FALSE(dir.exists("docs/evil.png")) << output;
    }
    // Nothing was written outside the output folder (and the kept documents).
    for (const std::string& f : filesIn(dir.path()))
        EXPECT_TRUE(f == "install" || f == "images" || f == "home" || f == "docs" ||
                    f == "rasters" || f == "host.xml" || f == "kellhost.log" || f == "services" ||
                    f == "output" || f == "ports" || f.rfind("kellhost", 0) == 0 ||
                    f.rfind("host", 0) == 0)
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

// A spatial query over a triangle over Europe whose envelope holds more
// cities than the triangle does.
std::string triangle(const std::string& relation, const std::string& more = "") {
    return "<SPATIALQUERY subfields=\"NAME\" " + more + "><SPATIALFILTER relation=\"" + relation +
           "\"><POLYGON><RING><POINT x=\"-10\" y=\"35\" /><POINT x=\"30\" y=\"35\" />"
           "<POINT x=\"-10\" y=\"60\" /></RING></POLYGON></SPATIALFILTER></SPATIALQUERY>";
}

TEST_F(MapDocumentHost, FeaturesOfALayerAndFilterAreTheFeatureServicesRows) {
    // Geometry in the binary stream too, as the feature service sends it.
    configure("    <PARAMETER name=\"returngeometry\" value=\"all\" />\n");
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
    // A spatial filter and a buffer of a country over the cities: the same
    // cities as the feature service finds (layer ids differ: the document
    // numbers its layers, the configuration names them).
    struct Spatial {
        const char* what;
        std::string mineLayer, theirLayer, mine, theirs;
    } spatial[] = {
        {"cities in a box over Europe", "0", "cities",
         "<SPATIALQUERY subfields=\"NAME\"><SPATIALFILTER relation=\"area_intersection\">"
         "<ENVELOPE minx=\"-10\" miny=\"35\" maxx=\"30\" maxy=\"60\" /></SPATIALFILTER>"
         "</SPATIALQUERY>",
         "<SPATIALQUERY subfields=\"NAME\"><SPATIALFILTER relation=\"area_intersection\">"
         "<ENVELOPE minx=\"-10\" miny=\"35\" maxx=\"30\" maxy=\"60\" /></SPATIALFILTER>"
         "</SPATIALQUERY>"},
        {"cities in a triangle's envelope", "0", "cities", triangle("envelope_intersection"),
         triangle("envelope_intersection")},
        {"cities in a triangle", "0", "cities", triangle("area_intersection"),
         triangle("area_intersection")},
        {"cities in a triangle, attributes first", "0", "cities",
         triangle("area_intersection",
                  "searchorder=\"attributefirst\" where=\"NAME &lt;&gt; 'Paris'\""),
         triangle("area_intersection",
                  "searchorder=\"attributefirst\" where=\"NAME &lt;&gt; 'Paris'\"")},
        {"cities within three degrees of Paris", "0", "cities",
         "<SPATIALQUERY subfields=\"NAME\"><SPATIALFILTER relation=\"area_intersection\">"
         "<BUFFER distance=\"3\" /><MULTIPOINT><POINT x=\"2.35\" y=\"48.86\" /></MULTIPOINT>"
         "</SPATIALFILTER></SPATIALQUERY>",
         "<SPATIALQUERY subfields=\"NAME\"><SPATIALFILTER relation=\"area_intersection\">"
         "<BUFFER distance=\"3\" /><MULTIPOINT><POINT x=\"2.35\" y=\"48.86\" /></MULTIPOINT>"
         "</SPATIALFILTER></SPATIALQUERY>"},
        {"cities within a degree of Kenya", "3", "countries",
         "<SPATIALQUERY where=\"NAME = 'Kenya'\"><BUFFER distance=\"1\"><TARGETLAYER id=\"0\" />"
         "</BUFFER></SPATIALQUERY>",
         "<SPATIALQUERY where=\"NAME = 'Kenya'\"><BUFFER distance=\"1\"><TARGETLAYER "
         "id=\"cities\" /></BUFFER></SPATIALQUERY>"},
    };
    for (const Spatial& c : spatial) {
        Answer mine = request("sample", "<GET_FEATURES outputmode=\"newxml\" geometry=\"false\">"
                                        "<LAYER id=\"" +
                                            c.mineLayer + "\" />" + c.mine + "</GET_FEATURES>");
        Answer theirs =
            request("worldfs", "<GET_FEATURES outputmode=\"newxml\" "
                               "geometry=\"false\"><LAYER id=\"" +
                                   c.theirLayer + "\" />" + c.theirs + "</GET_FEATURES>");
        ASSERT_TRUE(has(mine.body, "<FEATURECOUNT")) << c.what << mine.body << logTail();
        ASSERT_TRUE(has(theirs.body, "<FEATURECOUNT")) << c.what << theirs.body;
        std::vector<std::string> a = values(mine.body, "value"), b = values(theirs.body, "value");
        std::set<std::string> sa(a.begin(), a.end()), sb(b.begin(), b.end());
        sa.erase("[Geometry]");
        sb.erase("[Geometry]");
        EXPECT_FALSE(sa.empty()) << c.what;
        EXPECT_EQ(sa, sb) << c.what << "\n" << mine.body.substr(0, 2000) << logTail();
    }
    // Two spatial filters of one query: the cities of either box.
    const std::string westBox = "<ENVELOPE minx=\"-10\" miny=\"35\" maxx=\"5\" maxy=\"60\" />",
                      eastBox = "<ENVELOPE minx=\"15\" miny=\"35\" maxx=\"30\" maxy=\"60\" />";
    auto boxes = [&](const std::vector<std::string>& envelopes) {
        std::string q = "<SPATIALQUERY subfields=\"NAME\">";
        for (const std::string& e : envelopes)
            q += "<SPATIALFILTER relation=\"area_intersection\">" + e + "</SPATIALFILTER>";
        Answer a = request("sample", "<GET_FEATURES outputmode=\"newxml\" geometry=\"false\">"
                                     "<LAYER id=\"0\" />" +
                                         q + "</SPATIALQUERY></GET_FEATURES>");
        EXPECT_TRUE(has(a.body, "<FEATURECOUNT")) << a.body << logTail();
        std::vector<std::string> v = values(a.body, "value");
        return std::set<std::string>(v.begin(), v.end());
    };
    std::set<std::string> west = boxes({westBox}), east = boxes({eastBox}),
                          both = boxes({westBox, eastBox}), either = west;
    either.insert(east.begin(), east.end());
    EXPECT_FALSE(west.empty());
    EXPECT_FALSE(east.empty());
    EXPECT_EQ(both, either);
    // The envelope of the triangle holds more cities than the triangle.
    auto names = [&](const std::string& q) {
        Answer a = request("sample", "<GET_FEATURES outputmode=\"newxml\" geometry=\"false\">"
                                     "<LAYER id=\"0\" />" +
                                         q + "</GET_FEATURES>");
        std::vector<std::string> v = values(a.body, "value");
        return std::set<std::string>(v.begin(), v.end());
    };
    std::set<std::string> inEnvelope = names(triangle("envelope_intersection")),
                          inTriangle = names(triangle("area_intersection"));
    EXPECT_GT(inEnvelope.size(), inTriangle.size());
    EXPECT_TRUE(
        std::includes(inEnvelope.begin(), inEnvelope.end(), inTriangle.begin(), inTriangle.end()));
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
    // The binary stream: the feature service's bytes for the same rows.
    for (const char* q :
         {"<QUERY where=\"NAME = 'Paris'\" subfields=\"NAME #SHAPE#\" />",
          "<QUERY where=\"CONTINENT = 'Europe'\" subfields=\"NAME ISO_A3 #SHAPE#\" />"}) {
        Answer mine = request("sample", std::string("<GET_FEATURES><LAYER id=\"") +
                                            (has(q, "CONTINENT") ? "3" : "0") + "\" />" + q +
                                            "</GET_FEATURES>");
        Answer theirs = request("worldfs", std::string("<GET_FEATURES><LAYER id=\"") +
                                               (has(q, "CONTINENT") ? "countries" : "cities") +
                                               "\" />" + q + "</GET_FEATURES>");
        EXPECT_EQ(mine.body, theirs.body) << q;
    }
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

TEST_F(MapDocumentHost, ARasterCatalogAnswersEachItemAtThePointAndIsDrawnAsItsItems) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    ASSERT_TRUE(addWorldMap("MapServer", "world"));
    GDALAllRegister();
    // The catalog's items in its order, and the values GDAL reads at a point.
    struct Item {
        const char* file;
        int bands;
    } items[] = {{"east.tif", 4}, {"grey.tif", 1}, {"rgb.tif", 3}};
    auto cells = [&](const char* file, double x, double y) {
        std::vector<std::string> out;
        GDALDatasetH ds = GDALOpen((rasters() + "/" + file).c_str(), GA_ReadOnly);
        EXPECT_NE(ds, nullptr) << file;
        if (!ds)
            return out;
        double t[6];
        GDALGetGeoTransform(ds, t);
        int column = int((x - t[0]) / t[1]), row = int((y - t[3]) / t[5]);
        for (int b = 1; b <= GDALGetRasterCount(ds); ++b) {
            double v = 0;
            EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, b), GF_Read, column, row, 1, 1, &v, 1, 1,
                                   GDT_Float64, 0, 0),
                      CE_None);
            out.push_back(std::to_string(int(v)));
        }
        GDALClose(ds);
        return out;
    };
    struct Case {
        double x, y;
        std::vector<int> inside; // items whose footprint holds the point
    } cases[] = {{45.3, 45.2, {0, 1, 2}}, {350.5, 250.5, {1, 2}}, {100, -10, {0}}, {-50, -50, {}}};
    for (const Case& c : cases) {
        char body[160];
        std::snprintf(body, sizeof body, "<GET_RASTER_INFO layerid=\"5\" x=\"%g\" y=\"%g\" />", c.x,
                      c.y);
        Answer a = request("sample", body);
        ASSERT_TRUE(has(a.body, "<RASTER_INFO>")) << a.body << logTail();
        EXPECT_EQ(count(a.body, "<BANDS"), int(c.inside.size())) << a.body;
        std::vector<std::string> expected;
        std::string order;
        for (int i : c.inside) {
            order += std::string("<BANDS rasterid=\"") + items[i].file + "\">";
            std::vector<std::string> v = cells(items[i].file, c.x, c.y);
            EXPECT_EQ(int(v.size()), items[i].bands);
            expected.insert(expected.end(), v.begin(), v.end());
        }
        EXPECT_EQ(values(a.body, "value"), expected) << a.body;
        std::string seen;
        for (size_t at = a.body.find("<BANDS"); at != std::string::npos;
             at = a.body.find("<BANDS", at + 1))
            seen += a.body.substr(at, a.body.find('>', at) + 1 - at);
        EXPECT_EQ(seen, order) << a.body;
    }
    // Drawn: the catalog shown gives the image service's picture of its
    // items' image layers, and differs from the map without it.
    const std::string properties =
        "<ENVELOPE minx=\"-20\" miny=\"-10\" maxx=\"70\" maxy=\"60\" />"
        "<IMAGESIZE width=\"300\" height=\"240\" /><OUTPUT type=\"png\" />";
    Answer mine = request("sample", "<GET_IMAGE><PROPERTIES>" + properties +
                                        "<LAYERLIST><LAYERDEF id=\"5\" visible=\"true\" />"
                                        "</LAYERLIST></PROPERTIES></GET_IMAGE>");
    ASSERT_TRUE(has(mine.body, "<IMAGE>")) << mine.body << logTail();
    std::string defs;
    for (int i = 0; i < 3; ++i)
        defs += "<LAYERDEF id=\"scenes_item" + std::to_string(i) + "\" visible=\"true\" />";
    Answer theirs = request("world", "<GET_IMAGE><PROPERTIES>" + properties + "<LAYERLIST>" + defs +
                                         "</LAYERLIST></PROPERTIES></GET_IMAGE>");
    ASSERT_TRUE(has(theirs.body, "<IMAGE>")) << theirs.body;
    Answer plain =
        request("sample", "<GET_IMAGE><PROPERTIES>" + properties + "</PROPERTIES></GET_IMAGE>");
    RdDecoded a = image(mine.body), b = image(theirs.body), without = image(plain.body);
    ASSERT_TRUE(a.ok && b.ok && without.ok);
    EXPECT_LT(differing(a, b, 2), 0.005);
    EXPECT_GT(differing(a, without, 8), 0.05);
    // The layer describes itself as a catalog.
    Answer info = request("sample", "<GET_SERVICE_INFO />");
    EXPECT_TRUE(has(info.body, "Scenes")) << info.body;
}

TEST_F(MapDocumentHost, TheLayoutDrawsThePageWithItsFramesLegendAndScaleBar) {
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    Answer a = request("sample", "<GET_LAYOUT><PROPERTIES><OUTPUT type=\"png\" /></PROPERTIES>"
                                 "</GET_LAYOUT>");
    ASSERT_TRUE(has(a.body, "<LAYOUT>")) << a.body << logTail();
    // A letter page at 96 dpi without IMAGESIZE.
    EXPECT_EQ(attribute(a.body, "OUTPUT", "width"), "1056") << a.body;
    EXPECT_EQ(attribute(a.body, "OUTPUT", "height"), "816") << a.body;
    RdDecoded page = image(a.body);
    ASSERT_TRUE(page.ok) << a.body;
    ASSERT_EQ(page.width, 1056);
    auto at = [&](int x, int y) {
        const uint8_t* p = &page.rgba[4 * (size_t(y) * size_t(page.width) + size_t(x))];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> black{0, 0, 0}, white{255, 255, 255};
    // The world frame: 0.5 to 7 inches across, 2.5 to 5.75 up: a border at
    // pixel 48 and the Gulf of Guinea (0E, 0N) at its centre.
    EXPECT_EQ(at(48, 420), black);
    EXPECT_EQ(at(30, 420), white);
    EXPECT_EQ(at(360, 420), (std::vector<int>{200, 220, 255}));
    EXPECT_EQ(at(360 + int(20.0 / 360 * 624), 420 - int(20.0 / 180 * 312)),
              (std::vector<int>{222, 184, 135}))
        << "the Sahara in the world frame";
    // The Europe frame at 7.25 inches: its border and its sea.
    EXPECT_EQ(at(696, 400), black);
    // The legend (7.25 to 10.5 inches across, 5.5 to 7.75 up) shows the
    // continents' colours.
    int african = 0;
    for (int y = 72; y < 288; ++y)
        for (int x = 696; x < 1008; ++x)
            if (at(x, y) == std::vector<int>{222, 184, 135})
                ++african;
    EXPECT_GT(african, 10) << "no African swatch in the legend";
    // The scale bar of the world frame: 10000 km at 64222 m a pixel, 156
    // pixels from 48; its four segments alternate.
    const int row = 629;
    EXPECT_EQ(at(48 + 10, row), black);
    EXPECT_EQ(at(48 + 60, row), white);
    EXPECT_EQ(at(48 + 100, row), black);
    int last = 0;
    for (int x = 48; x < 48 + 288; ++x)
        if (at(x, row) == black)
            last = x;
    EXPECT_NEAR(last, 48 + 155, 2);
    // Its labels under the bar, drawn by the image service: "0" at its
    // start, the half and "10000 km" at its end; and the arrow's "N".
    auto darkIn = [&](int xa, int xb, int ya, int yb) {
        int n = 0;
        for (int y = ya; y < yb; ++y)
            for (int x = xa; x < xb; ++x)
                if (at(x, y)[0] < 128)
                    ++n;
        return n;
    };
    EXPECT_GT(darkIn(46, 60, 637, 652), 5) << "no 0 under the scale bar";
    EXPECT_GT(darkIn(48 + 70, 48 + 110, 637, 652), 10) << "no half length under the scale bar";
    EXPECT_GT(darkIn(48 + 150, 48 + 230, 637, 652), 20) << "no length under the scale bar";
    EXPECT_EQ(darkIn(48 + 240, 48 + 288, 637, 652), 0);
    EXPECT_GT(darkIn(590, 615, 816 - 215, 816 - 202), 5) << "no N over the north arrow";
    // The title above the frames (24 points from 0.5 inches, baseline at
    // 7.75 inches up), and the north arrow's triangle at 6.25 inches.
    int dark = 0;
    for (int y = 30; y < 80; ++y)
        for (int x = 48; x < 400; ++x)
            if (at(x, y)[0] < 100)
                ++dark;
    EXPECT_GT(dark, 100) << "no title";
    EXPECT_EQ(at(600, 816 - 150), black) << "the north arrow";
    // A data frame of the request zoomed into Africa: the world frame's
    // centre becomes the Sahara; the next page is the document's again.
    Answer zoomed = request("sample", "<GET_LAYOUT><PROPERTIES><OUTPUT type=\"png\" /></PROPERTIES>"
                                      "<DATAFRAME id=\"World\"><ENVELOPE minx=\"0\" miny=\"10\" "
                                      "maxx=\"40\" maxy=\"30\" /></DATAFRAME></GET_LAYOUT>");
    RdDecoded africa = image(zoomed.body);
    ASSERT_TRUE(africa.ok) << zoomed.body;
    const uint8_t* c = &africa.rgba[4 * (size_t(420) * size_t(africa.width) + 360)];
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2]}), (std::vector<int>{222, 184, 135}));
    RdDecoded again = image(request("sample", "<GET_LAYOUT><PROPERTIES><OUTPUT type=\"png\" />"
                                              "</PROPERTIES></GET_LAYOUT>")
                                .body);
    EXPECT_LT(differing(page, again, 0), 1e-9);
    // A requested size keeps its pixel count and takes the page's shape.
    Answer sized = request("sample", "<GET_LAYOUT><PROPERTIES><IMAGESIZE width=\"600\" "
                                     "height=\"600\" /><OUTPUT type=\"png\" /></PROPERTIES>"
                                     "</GET_LAYOUT>");
    EXPECT_EQ(attribute(sized.body, "OUTPUT", "width"), "682") << sized.body;
    EXPECT_EQ(attribute(sized.body, "OUTPUT", "height"), "527") << sized.body;
    // Vector types are not drawn by the engine.
    for (const char* type : {"pdf", "svg"}) {
        Answer vector = request("sample", std::string("<GET_LAYOUT><PROPERTIES><OUTPUT type=\"") +
                                              type + "\" /></PROPERTIES></GET_LAYOUT>");
        EXPECT_TRUE(has(vector.body, "The page layout cannot be drawn.")) << vector.body;
        Answer map = request("sample", std::string("<GET_IMAGE><PROPERTIES><OUTPUT type=\"") +
                                           type + "\" /></PROPERTIES></GET_IMAGE>");
        EXPECT_TRUE(has(map.body, "The map image cannot be drawn.")) << map.body;
    }
    Answer unknown = request("sample", "<GET_LAYOUT><PROPERTIES /><DATAFRAME id=\"Mars\" />"
                                       "</GET_LAYOUT>");
    EXPECT_TRUE(has(unknown.body, "<ERROR")) << unknown.body;
    EXPECT_TRUE(has(unknown.body, "Mars")) << unknown.body;
}

TEST_F(MapDocumentHost, RequestSettingsAndImagePropertiesShapeTheAnswer) {
    configure("    <PARAMETER name=\"returngeometry\" value=\"ALL\" />\n"
              "    <SETTING name=\"AllowResponsePath\" value=\"FALSE\" />\n"
              "    <SETTING name=\"ForbiddenImageTypes\" value=\"gif, jpg\" />\n");
    ASSERT_TRUE(start()) << host.errors();
    ASSERT_TRUE(addSample());
    Answer info = request("sample", "<GET_SERVICE_INFO />");
    EXPECT_TRUE(has(info.body, "disabledtypes=\"gif,jpg\"")) << info.body.substr(0, 900);
    EXPECT_TRUE(has(info.body, "returngeometry=\"all\"")) << info.body.substr(0, 900);
    struct Case {
        const char* what;
        std::string request;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"no response path",
         "<GET_IMAGE><PROPERTIES><OUTPUT type=\"png\" /></PROPERTIES></GET_IMAGE>",
         {"<OUTPUT url=\"http://127.0.0.1/output/sample_", ".png\"/>"},
         {" file=\""}},
        {"a forbidden type keeps the service's",
         "<GET_IMAGE><PROPERTIES><OUTPUT type=\"gif\" /></PROPERTIES></GET_IMAGE>",
         {".png\"/>"},
         {".gif"}},
        {"a shrunk image names its size",
         "<GET_IMAGE autoresize=\"true\"><PROPERTIES><IMAGESIZE width=\"4000\" "
         "height=\"2000\" /></PROPERTIES></GET_IMAGE>",
         {" width=\"2121\" height=\"1060\""},
         {"<ERROR"}},
        {"too large without autoresize",
         "<GET_IMAGE><PROPERTIES><IMAGESIZE width=\"4000\" height=\"2000\" /></PROPERTIES>"
         "</GET_IMAGE>",
         {"<ERROR", "larger than the service allows"},
         {"<OUTPUT"}},
        {"no map drawn",
         "<GET_IMAGE><PROPERTIES><DRAW map=\"false\" /></PROPERTIES></GET_IMAGE>",
         {"<ENVELOPE minx=\"-180\""},
         {"<OUTPUT"}},
        {"a legend",
         "<GET_IMAGE><PROPERTIES><IMAGESIZE width=\"300\" height=\"150\" /><LEGEND "
         "/></PROPERTIES></GET_IMAGE>",
         {"<OUTPUT url=", "<LEGEND url=\"http://127.0.0.1/output/sample_"},
         {"<ERROR"}},
        {"another data frame",
         "<GET_IMAGE dataframe=\"Europe\"><PROPERTIES /></GET_IMAGE>",
         {"miny=\"1300000\"", "maxy=\"5500000\""}, // widened to the image's shape
         {"<ERROR"}},
        {"an unknown data frame",
         "<GET_IMAGE dataframe=\"Mars\"><PROPERTIES /></GET_IMAGE>",
         {"<ERROR", "Mars"},
         {}},
        {"a request the service does not serve", "<GET_GEOCODE />", {"<ERROR"}, {}},
    };
    for (const Case& c : cases) {
        Answer a = request("sample", c.request);
        for (const std::string& p : c.present)
            EXPECT_TRUE(has(a.body, p)) << c.what << ": " << p << "\n" << a.body;
        for (const std::string& p : c.absent)
            EXPECT_FALSE(has(a.body, p)) << c.what << ": " << p << "\n" << a.body;
    }
    // CHANGESERVICE replaces a service; one of an unknown name is refused.
    std::string change = replaceAll(addDocument("sample", dir.file("docs/sample.pqz")),
                                    "ADDSERVICE", "CHANGESERVICE");
    EXPECT_TRUE(has(admin(change).body, "<OK />"));
    std::string unknown = replaceAll(change, "name=\"sample\"", "name=\"elsewhere\"");
    Answer refused = admin(unknown);
    EXPECT_TRUE(has(refused.body, "<ERROR code=\"1\"")) << refused.body;
    EXPECT_TRUE(has(request("sample", "<GET_SERVICE_INFO />").body, "<SERVICEINFO>"));
    EXPECT_TRUE(has(request("nothing", "<GET_SERVICE_INFO />").body, "<ERROR"));
}

// A map far past the host's time limit is stopped by the host's interrupt:
// the labels of many layers of cities, whose placement takes far longer
// than the limit (many times over, so that a fast machine cannot finish in
// time), are given up and the answer says the drawing was stopped.
TEST_F(MapDocumentHost, TheHostsInterruptStopsTheDrawing) {
    // The document is added under the usual time limit (reading its 1,600
    // layers may itself take a second on a loaded machine); the host then
    // starts again with the short one and keeps the service.
    configure("");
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
    up = false;
    ASSERT_EQ(host.stop(), 0) << host.errors();
    configure("", "requesttimeout=\"1\" ");
    ASSERT_TRUE(start()) << host.errors();
    Answer a =
        request("slow", "<GET_IMAGE><PROPERTIES><IMAGESIZE width=\"1500\" "
                        "height=\"1500\" /><OUTPUT type=\"png\" /></PROPERTIES></GET_IMAGE>");
    EXPECT_TRUE(has(a.body, "Drawing the map image was stopped.")) << a.body.substr(0, 400);
    // The service serves the next request.
    Answer info = request("slow", "<GET_SERVICE_INFO />");
    EXPECT_TRUE(has(info.body, "<SERVICEINFO>")) << info.body.substr(0, 400);
}

} // namespace
