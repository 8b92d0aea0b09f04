// Maps drawn the way the system draws them: the image service loaded by the
// real kellhost, a service over Natural Earth shapefiles with value-map,
// simple, group, label and scale-dependent renderers, GET_IMAGE over
// loopback HTTP, and the written image decoded by the outside codecs and
// probed where known places lie.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "HostTestKit.h"
#include "ModelTestKit.h"
#include "RdDecode.h"

using namespace hosttest;

namespace {

std::string mapFixtures() {
    return env("ORU_TEST_SOURCE_DIR") + "/RequestModel/tests/fixtures";
}

std::string mapService(const std::string& name, const std::string& outputDir) {
    return velxml(
        "<ADMIN><ADDSERVICE name=\"" + name + "\"><IMAGE type=\"PNG\" path=\"" + outputDir +
        "\" url=\"http://127.0.0.1/output\" />"
        "<CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" /></ENVIRONMENT><MAP>"
        "<PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
        "<IMAGESIZE width=\"720\" height=\"360\" />"
        "<BACKGROUND color=\"200,220,255\" /></PROPERTIES>"
        "<WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
        mapFixtures() +
        "\" /></WORKSPACES>"
        "<LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\">"
        "<DATASET name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" />"
        "<VALUEMAPRENDERER lookupfield=\"continent\">"
        "<EXACT value=\"Africa\"><SIMPLEPOLYGONSYMBOL fillcolor=\"0,160,0\" "
        "boundarycolor=\"0,160,0\" /></EXACT>"
        "<EXACT value=\"Europe\"><SIMPLEPOLYGONSYMBOL fillcolor=\"0,0,200\" "
        "boundarycolor=\"0,0,200\" /></EXACT>"
        "<OTHER><SIMPLEPOLYGONSYMBOL fillcolor=\"180,180,180\" boundarycolor=\"180,180,180\" "
        "/></OTHER>"
        "</VALUEMAPRENDERER></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Rivers\" id=\"rivers\">"
        "<DATASET name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"ne\" />"
        "<SCALEDEPENDENTRENDERER upper=\"1:100000000\"><SIMPLERENDERER>"
        "<SIMPLELINESYMBOL color=\"0,0,255\" width=\"2\" /></SIMPLERENDERER>"
        "</SCALEDEPENDENTRENDERER></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\">"
        "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
        "<GROUPRENDERER><SIMPLERENDERER><SIMPLEMARKERSYMBOL color=\"255,0,0\" width=\"5\" />"
        "</SIMPLERENDERER><SIMPLELABELRENDERER field=\"name\">"
        "<TEXTSYMBOL fontcolor=\"255,0,255\" fontsize=\"10\" antialiasing=\"false\" />"
        "</SIMPLELABELRENDERER></GROUPRENDERER></LAYER>"
        "</MAP></CONFIG></ADDSERVICE></ADMIN>");
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string outputFile(const std::string& body) {
    auto at = body.find("/output/");
    if (at == std::string::npos)
        return std::string();
    at += 8;
    return body.substr(at, body.find('"', at) - at);
}

double attr(const std::string& body, const std::string& name) {
    auto at = body.find(name + "=\"");
    if (at == std::string::npos)
        return NAN;
    return std::strtod(body.c_str() + at + name.size() + 2, nullptr);
}

struct Pixel {
    int r = -1, g = -1, b = -1;
};

Pixel pixelAt(const RdDecoded& img, int col, int row) {
    Pixel p;
    if (col < 0 || row < 0 || col >= img.width || row >= img.height)
        return p;
    const size_t i = (size_t(row) * img.width + col) * 4;
    p.r = img.rgba[i];
    p.g = img.rgba[i + 1];
    p.b = img.rgba[i + 2];
    return p;
}

bool near(const Pixel& p, int r, int g, int b, int tolerance) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

// The pixels of two drawings of one size whose colours differ by more than
// 64 in a channel (far) and by 9 to 64 (middling).
std::pair<int, int> pixelDifferences(const RdDecoded& img, const RdDecoded& old) {
    int far = 0, middling = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::abs(int(img.rgba[i + k]) - int(old.rgba[i + k])));
        far += d > 64 ? 1 : 0;
        middling += d > 8 && d <= 64 ? 1 : 0;
    }
    return {far, middling};
}

class MapDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(env("KELLHOST").empty());
        mkdir(dir.file("install").c_str(), 0750);
        mkdir(dir.file("install/bin").c_str(), 0750);
        mkdir(dir.file("images").c_str(), 0750);
        dir.write("host.xml",
                  configText(env("MAPSVC_LIBRARY"), 1,
                             "  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n",
                             "    <PARAMETER name=\"legend\" value=\"" + env("MAPSVC_TESTLEGEND") +
                                 "\" />\n"
                                 "    <SETTING name=\"AllowResponsePath\" value=\"false\" />\n"));
        ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
        Answer added =
            host.post("/admin", mapService("world", dir.file("images")), {}, host.adminPort());
        ASSERT_NE(added.body.find("<OK"), std::string::npos) << added.body;
    }
    // The host ends cleanly: exit status 0, no sanitizer report.
    void TearDown() override { EXPECT_EQ(host.stop(), 0) << host.errors(); }

    // Draws the request's map and decodes the file written.
    RdDecoded draw(const std::string& properties, const std::string& type, std::string& body) {
        Answer a = host.post("/velxml?ServiceName=world",
                             velxml("<REQUEST><GET_IMAGE><PROPERTIES>" + properties +
                                    "</PROPERTIES></GET_IMAGE></REQUEST>"));
        body = a.body;
        const std::string file = outputFile(a.body);
        EXPECT_FALSE(file.empty()) << a.body;
        const std::string bytes = readAll(dir.file("images/" + file));
        if (const char* keep = getenv("MAPDRAWING_KEEP"))
            std::ofstream(std::string(keep) + "." + type, std::ios::binary) << bytes;
        if (type == "jpg")
            return rdDecodeJpeg(bytes);
        if (type == "gif")
            return rdDecodeGif(bytes);
        return rdDecodePng(bytes);
    }

    TempDir dir;
    HostProcess host;
};

const std::string kWorld = "<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
                           "<IMAGESIZE width=\"720\" height=\"360\" />";

// Pixel of a longitude and latitude on the 720 x 360 world map.
int worldCol(double lon) {
    return int((lon + 180.0) * 2.0);
}
int worldRow(double lat) {
    return int((90.0 - lat) * 2.0);
}

TEST_F(MapDrawing, CountriesByContinentCitiesAndTheirLabels) {
    std::string body;
    RdDecoded img = draw(kWorld, "png", body);
    ASSERT_EQ(img.width, 720) << body;
    ASSERT_EQ(img.height, 360);
    // Chad is African (value-map entry), France European, Brazil other.
    EXPECT_TRUE(near(pixelAt(img, worldCol(18.7), worldRow(15.5)), 0, 160, 0, 4));
    EXPECT_TRUE(near(pixelAt(img, worldCol(2.5), worldRow(46.5)), 0, 0, 200, 4));
    EXPECT_TRUE(near(pixelAt(img, worldCol(-52), worldRow(-10)), 180, 180, 180, 4));
    // The South Atlantic keeps the background.
    EXPECT_TRUE(near(pixelAt(img, worldCol(-30), worldRow(-30)), 200, 220, 255, 4));
    // A city marker on Nairobi.
    EXPECT_TRUE(near(pixelAt(img, worldCol(36.81), worldRow(-1.28)), 255, 0, 0, 40));
    // Sydney's label: label-coloured pixels beside the city.
    int labelPixels = 0;
    for (int row = worldRow(-33.87) - 25; row <= worldRow(-33.87) + 25; ++row)
        for (int col = worldCol(151.2) - 80; col <= worldCol(151.2) + 80; ++col)
            if (near(pixelAt(img, col, row), 255, 0, 255, 30))
                ++labelPixels;
    EXPECT_GT(labelPixels, 10);
    // Rivers are drawn only below 1:100,000,000: none at world scale.
    int riverPixels = 0;
    for (int row = 0; row < img.height; ++row)
        for (int col = 0; col < img.width; ++col)
            if (near(pixelAt(img, col, row), 0, 0, 255, 10))
                ++riverPixels;
    EXPECT_EQ(riverPixels, 0);
}

TEST_F(MapDrawing, SameMapAsTheReferenceDrawingWithinTolerance) {
    // The reference is the drawing before the text and image changes of
    // the speed work; the new drawing differs only where unantialiased
    // label glyphs were made whole: at most 1.5% of the pixels by more
    // than 64 in a channel. Antialiased lines now take the exact area of
    // their outline in each pixel (where cairo sampled rows), and where
    // pieces of one line overlap inside a pixel (short zigzags of rivers
    // and borders) their areas add: 0.3% of the pixels may differ by 9 to
    // 64 (679 of 259,200 measured; 341 since lines leave out points within
    // a twentieth of a pixel and their sides meet at inner corners).
    // The reference was drawn again when text without antialiasing became
    // hinted for a one-bit target (the labels' glyphs: 6,531 of 259,200
    // pixels changed by more than 64).
    // MAPDRAWING_REGENERATE=1 writes the current drawing as the reference.
    const std::string reference = mapFixtures() + "/world-720x360-reference.png";
    std::string body;
    RdDecoded img = draw(kWorld, "png", body);
    ASSERT_EQ(img.width, 720) << body;
    if (getenv("MAPDRAWING_REGENERATE")) {
        const std::string file = outputFile(body);
        std::ofstream(reference, std::ios::binary) << readAll(dir.file("images/" + file));
    }
    RdDecoded old = rdDecodePng(readAll(reference));
    ASSERT_TRUE(old.ok) << reference;
    ASSERT_EQ(old.width, img.width);
    ASSERT_EQ(old.height, img.height);
    const auto [far, middling] = pixelDifferences(img, old);
    const int pixels = img.width * img.height;
    EXPECT_LE(far, pixels * 15 / 1000) << middling << " pixels differ by 9 to 64";
    EXPECT_LE(middling, pixels * 3 / 1000) << far << " pixels differ by more than 64";
}

// The dense map's service: every Natural Earth layer of the shared data at
// its densest scale, countries and populated places labelled.
std::string denseMapService(const std::string& outputDir) {
    const std::string data = env("ORU_SHARED_DATA");
    auto layer = [](const char* id, const char* dataset, const char* ws, const char* type,
                    const std::string& symbol) {
        return std::string("<LAYER type=\"featureclass\" name=\"") + id + "\" id=\"" + id +
               "\"><DATASET name=\"" + dataset + "\" type=\"" + type + "\" workspace=\"" + ws +
               "\" /><SIMPLERENDERER>" + symbol + "</SIMPLERENDERER></LAYER>";
    };
    auto fill = [](const char* fill, const char* edge) {
        return std::string("<SIMPLEPOLYGONSYMBOL fillcolor=\"") + fill + "\" boundarycolor=\"" +
               edge + "\" />";
    };
    auto line = [](const char* colour) {
        return std::string("<SIMPLELINESYMBOL color=\"") + colour + "\" width=\"1\" />";
    };
    auto labelled = [](const char* id, const char* dataset, const char* type,
                       const std::string& symbol, const char* size) {
        return std::string("<LAYER type=\"featureclass\" name=\"") + id + "\" id=\"" + id +
               "\"><DATASET name=\"" + dataset + "\" type=\"" + type +
               "\" workspace=\"c50\" /><GROUPRENDERER><SIMPLERENDERER>" + symbol +
               "</SIMPLERENDERER><SIMPLELABELRENDERER field=\"name\"><TEXTSYMBOL "
               "fontcolor=\"40,40,40\" fontsize=\"" +
               size + "\" outline=\"255,255,255\" /></SIMPLELABELRENDERER></GROUPRENDERER></LAYER>";
    };
    return velxml(
        "<ADMIN><ADDSERVICE name=\"dense\"><IMAGE type=\"PNG\" path=\"" + outputDir +
        "\" url=\"http://127.0.0.1/output\" /><CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" />"
        "</ENVIRONMENT><MAP><PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-85\" maxx=\"180\" "
        "maxy=\"85\" /><IMAGESIZE width=\"400\" height=\"300\" /><BACKGROUND "
        "color=\"200,220,255\" /></PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"m50\" "
        "directory=\"" +
        data + "/natural-earth-magics/50m\" /><SHAPEWORKSPACE name=\"m110\" directory=\"" + data +
        "/natural-earth-magics/110m\" /><SHAPEWORKSPACE name=\"c50\" directory=\"" + data +
        "/natural-earth-wagner7/50m_cultural\" /><SHAPEWORKSPACE name=\"p110\" directory=\"" +
        data + "/natural-earth-wagner7/110m_physical\" /></WORKSPACES>" +
        layer("ocean", "ne_110m_ocean", "m110", "polygon", fill("170,200,240", "150,180,230")) +
        layer("land", "ne_50m_land", "m50", "polygon", fill("240,235,220", "200,190,170")) +
        labelled("countries", "ne_50m_admin_0_countries_lakes", "polygon",
                 fill("220,220,220", "120,120,120"), "9") +
        layer("glaciers", "ne_110m_glaciated_areas", "p110", "polygon",
              fill("250,250,255", "200,200,230")) +
        layer("lakes", "ne_50m_lakes", "m50", "polygon", fill("120,160,230", "90,120,200")) +
        layer("rivers", "ne_50m_rivers_lake_centerlines", "m50", "line", line("90,120,200")) +
        layer("states", "ne_50m_admin_1_states_provinces_lines_shp", "m50", "line",
              line("160,160,160")) +
        layer("borders", "ne_50m_admin_0_boundary_lines_land", "m50", "line", line("90,90,90")) +
        labelled("places", "ne_50m_populated_places_simple", "point",
                 "<SIMPLEMARKERSYMBOL color=\"200,0,0\" width=\"4\" />", "8") +
        "</MAP></CONFIG></ADDSERVICE></ADMIN>");
}

// The run command's sample map and the dense map against reference drawings:
// at most 0.1% of the pixels may differ by 9 to 64 in a channel and none by
// more. The sample's reference is the build's before round joins were kept
// within a tenth of a pixel of their circle instead of a fiftieth (4 of
// 480,000 pixels differed at 800x600, 52 of the map bench's world map, by at
// most 20); the dense map's was drawn again once the map's filter, carried
// into the Wagner VII countries' system, stopped leaving out the Americas.
// Both were drawn again when text without antialiasing became hinted for a
// one-bit target (the dense map's labels) and the sample service took
// antialiasing on every symbol (at most 8 levels in 2,227 pixels there).
// MAPDRAWING_REGENERATE=1 writes the current drawings as the references.
TEST_F(MapDrawing, SampleAndDenseMapsAsTheirReferenceDrawingsWithinTolerance) {
    std::string sample =
        readAll(env("ORU_TEST_SOURCE_DIR") + "/../scripts/sample/world-service.xml");
    ASSERT_FALSE(sample.empty());
    auto replace = [](std::string& text, const std::string& what, const std::string& with) {
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
            text.replace(at, what.size(), with);
    };
    replace(sample, "@DATA@", mapFixtures());
    replace(sample, "@OUTPUT@", dir.file("images"));
    replace(sample, "@URL@", "http://127.0.0.1/output");
    replace(sample, "<ADDSERVICE name=\"world\">", "<ADDSERVICE name=\"sample\">");
    struct Case {
        const char* service;
        std::string definition;
        const char* envelope;
        const char* reference;
    };
    const bool dense =
        access((env("ORU_SHARED_DATA") + "/natural-earth-magics/50m/ne_50m_land.shp").c_str(),
               R_OK) == 0;
    std::vector<Case> cases = {{"sample", sample,
                                "<ENVELOPE minx=\"-25\" miny=\"-40\" maxx=\"65\" maxy=\"60\" />",
                                "sample-400x300-reference.png"}};
    if (dense)
        cases.push_back({"dense", denseMapService(dir.file("images")),
                         "<ENVELOPE minx=\"-180\" miny=\"-85\" maxx=\"180\" maxy=\"85\" />",
                         "dense-400x300-reference.png"});
    for (const Case& c : cases) {
        Answer added = host.post("/admin", c.definition, {}, host.adminPort());
        ASSERT_NE(added.body.find("<OK"), std::string::npos) << added.body;
        Answer a = host.post(std::string("/velxml?ServiceName=") + c.service,
                             velxml(std::string("<REQUEST><GET_IMAGE><PROPERTIES>") + c.envelope +
                                    "<IMAGESIZE width=\"400\" height=\"300\" /><FEATURECOORDSYS "
                                    "id=\"3857\" /><FILTERCOORDSYS id=\"4326\" />"
                                    "</PROPERTIES></GET_IMAGE></REQUEST>"));
        const std::string file = outputFile(a.body);
        ASSERT_FALSE(file.empty()) << a.body;
        const std::string bytes = readAll(dir.file("images/" + file));
        const std::string reference = mapFixtures() + "/" + c.reference;
        if (getenv("MAPDRAWING_REGENERATE"))
            std::ofstream(reference, std::ios::binary) << bytes;
        RdDecoded img = rdDecodePng(bytes);
        RdDecoded old = rdDecodePng(readAll(reference));
        ASSERT_TRUE(img.ok && old.ok) << c.reference;
        ASSERT_EQ(img.width, old.width);
        ASSERT_EQ(img.height, old.height);
        const auto [far, middling] = pixelDifferences(img, old);
        EXPECT_EQ(far, 0) << c.service;
        EXPECT_LE(middling, img.width * img.height / 1000) << c.service;
    }
    if (!dense)
        GTEST_SKIP() << "no shared data: the dense map was not drawn";
}

// The host keeps the layers' finished shapes and their carried map areas
// from map to map: a map drawn again, in the data's system and reprojected,
// is the same file, and a map of another extent (in the same systems)
// between them changes nothing.
TEST_F(MapDrawing, AMapDrawnAgainIsTheSameFile) {
    const std::string zoomed = "<ENVELOPE minx=\"25\" miny=\"10\" maxx=\"40\" maxy=\"32\" />"
                               "<IMAGESIZE width=\"300\" height=\"300\" />";
    const std::string mercator = "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"4326\" />";
    const std::pair<std::string, std::string> cases[] = {
        {kWorld, zoomed},
        {"<ENVELOPE minx=\"-20\" miny=\"-40\" maxx=\"60\" maxy=\"40\" />"
         "<IMAGESIZE width=\"600\" height=\"600\" />" +
             mercator,
         zoomed + mercator}};
    for (const auto& [map, between] : cases) {
        std::string body;
        draw(map, "png", body);
        const std::string first = readAll(dir.file("images/" + outputFile(body)));
        draw(between, "png", body);
        draw(map, "png", body);
        draw(map, "png", body);
        const std::string again = readAll(dir.file("images/" + outputFile(body)));
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(again == first) << map;
    }
}

// The same envelope in another system is another area of the earth: web
// Mercator's around Africa, then the Pacific Mercator's (central meridian
// 150) around Australia.
TEST_F(MapDrawing, TheSameEnvelopeInAnotherSystemIsAnotherArea) {
    auto map = [](const char* system) {
        return std::string("<ENVELOPE minx=\"-7000000\" miny=\"-5000000\" maxx=\"7000000\" "
                           "maxy=\"5000000\" /><IMAGESIZE width=\"700\" height=\"500\" />"
                           "<FEATURECOORDSYS id=\"") +
               system + "\" />";
    };
    std::string body;
    const RdDecoded africa = draw(map("3857"), "png", body);
    const std::string africaFile = readAll(dir.file("images/" + outputFile(body)));
    const RdDecoded pacific = draw(map("3832"), "png", body);
    ASSERT_EQ(pacific.width, 700) << body;
    const double minx = attr(body, "minx"), maxx = attr(body, "maxx");
    const double miny = attr(body, "miny"), maxy = attr(body, "maxy");
    ASSERT_TRUE(maxx > minx && maxy > miny) << body;
    auto pixel = [&](const RdDecoded& img, double lon, double lat) {
        const double R = 6378137.0;
        const double x = R * (lon - 150) * M_PI / 180.0;
        const double y = R * std::log(std::tan(M_PI / 4 + lat * M_PI / 360.0));
        return pixelAt(img, int((x - minx) / (maxx - minx) * img.width),
                       int((maxy - y) / (maxy - miny) * img.height));
    };
    // The middle of Australia, and New Guinea across the equator.
    EXPECT_TRUE(near(pixel(pacific, 134, -25), 180, 180, 180, 4));
    EXPECT_TRUE(near(pixel(pacific, 143, -6), 180, 180, 180, 4));
    // In web Mercator the same pixels lie in the South Atlantic and the Gulf
    // of Guinea.
    EXPECT_TRUE(near(pixel(africa, 134, -25), 200, 220, 255, 4));
    EXPECT_TRUE(near(pixel(africa, 143, -6), 200, 220, 255, 4));
    draw(map("3857"), "png", body);
    EXPECT_TRUE(readAll(dir.file("images/" + outputFile(body))) == africaFile);
}

// The cities point file with every point (and the header's box) taken into
// web Mercator.
std::string citiesInWebMercator(const std::string& shp) {
    std::string out = shp;
    auto get = [&](size_t at) {
        double v = 0;
        std::memcpy(&v, out.data() + at, sizeof v);
        return v;
    };
    auto put = [&](size_t at, double v) { std::memcpy(&out[at], &v, sizeof v); };
    auto mercator = [&](size_t at) {
        const double R = 6378137.0, lon = get(at), lat = get(at + 8);
        put(at, R * lon * M_PI / 180.0);
        put(at + 8, R * std::log(std::tan(M_PI / 4 + lat * M_PI / 360.0)));
    };
    mercator(36);
    mercator(52);
    for (size_t at = 100; at + 28 <= out.size(); at += 28)
        mercator(at + 12);
    return out;
}

// Two layers of the same cities, in longitude and latitude (large red
// markers) and in web Mercator (small blue ones on top), drawn together in
// web Mercator: each layer searches the map's area in its own system.
TEST_F(MapDrawing, LayersInTwoSystemsEachSeeTheirOwnArea) {
    mkdir(dir.file("merc").c_str(), 0750);
    for (const char* ext : {".shx", ".dbf", ".cpg"})
        dir.write(std::string("merc/cities") + ext,
                  readAll(mapFixtures() + "/naturalearth_cities" + ext));
    dir.write("merc/cities.shp",
              citiesInWebMercator(readAll(mapFixtures() + "/naturalearth_cities.shp")));
    dir.write("merc/cities.prj",
              "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS[\"GCS_WGS_1984\","
              "DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
              "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION["
              "\"Mercator_Auxiliary_Sphere\"],PARAMETER[\"False_Easting\",0.0],PARAMETER["
              "\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",0.0],PARAMETER["
              "\"Standard_Parallel_1\",0.0],PARAMETER[\"Auxiliary_Sphere_Type\",0.0],UNIT["
              "\"Meter\",1.0]]");
    auto layer = [](const char* name, const char* workspace, const char* dataset,
                    const char* colour, int width) {
        return std::string("<LAYER type=\"featureclass\" name=\"") + name + "\" id=\"" + name +
               "\"><DATASET name=\"" + dataset + "\" type=\"point\" workspace=\"" + workspace +
               "\" /><SIMPLERENDERER><SIMPLEMARKERSYMBOL color=\"" + colour + "\" width=\"" +
               std::to_string(width) + "\" /></SIMPLERENDERER></LAYER>";
    };
    Answer added = host.post(
        "/admin",
        velxml("<ADMIN><ADDSERVICE name=\"two\"><IMAGE type=\"PNG\" path=\"" + dir.file("images") +
               "\" url=\"http://127.0.0.1/output\" /><CONFIG><MAP><PROPERTIES>"
               "<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
               "<IMAGESIZE width=\"600\" height=\"600\" /><BACKGROUND color=\"200,220,255\" />"
               "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
               mapFixtures() + "\" /><SHAPEWORKSPACE name=\"merc\" directory=\"" +
               dir.file("merc") + "\" /></WORKSPACES>" +
               layer("degrees", "ne", "naturalearth_cities", "255,0,0", 11) +
               layer("metres", "merc", "cities", "0,0,255", 5) +
               "</MAP></CONFIG></ADDSERVICE></ADMIN>"),
        {}, host.adminPort());
    ASSERT_NE(added.body.find("<OK"), std::string::npos) << added.body;
    Answer a = host.post("/velxml?ServiceName=two",
                         velxml("<REQUEST><GET_IMAGE><PROPERTIES>"
                                "<ENVELOPE minx=\"-20\" miny=\"-40\" maxx=\"60\" maxy=\"40\" />"
                                "<IMAGESIZE width=\"600\" height=\"600\" />"
                                "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"4326\" />"
                                "</PROPERTIES></GET_IMAGE></REQUEST>"));
    const RdDecoded img = rdDecodePng(readAll(dir.file("images/" + outputFile(a.body))));
    ASSERT_EQ(img.width, 600) << a.body;
    const double minx = attr(a.body, "minx"), maxx = attr(a.body, "maxx");
    const double miny = attr(a.body, "miny"), maxy = attr(a.body, "maxy");
    ASSERT_TRUE(maxx > minx && maxy > miny) << a.body;
    // Nairobi and Cairo: a blue marker inside a red one.
    for (const auto& [lon, lat] : {std::pair{36.81, -1.28}, std::pair{31.25, 30.05}}) {
        const double R = 6378137.0;
        const double x = R * lon * M_PI / 180.0;
        const double y = R * std::log(std::tan(M_PI / 4 + lat * M_PI / 360.0));
        const int col = int((x - minx) / (maxx - minx) * img.width);
        const int row = int((maxy - y) / (maxy - miny) * img.height);
        EXPECT_TRUE(near(pixelAt(img, col, row), 0, 0, 255, 40)) << lon << "," << lat;
        EXPECT_TRUE(near(pixelAt(img, col + 4, row), 255, 0, 0, 40)) << lon << "," << lat;
    }
}

TEST_F(MapDrawing, ZoomedInRiversAppear) {
    std::string body;
    RdDecoded img = draw("<ENVELOPE minx=\"25\" miny=\"10\" maxx=\"40\" maxy=\"32\" />"
                         "<IMAGESIZE width=\"800\" height=\"800\" />",
                         "png", body);
    ASSERT_EQ(img.width, 800) << body;
    int riverPixels = 0;
    for (int row = 0; row < img.height; ++row)
        for (int col = 0; col < img.width; ++col)
            if (near(pixelAt(img, col, row), 0, 0, 255, 30))
                ++riverPixels;
    EXPECT_GT(riverPixels, 50) << "the Nile";
}

TEST_F(MapDrawing, ReprojectedIntoWebMercator) {
    std::string body;
    RdDecoded img = draw("<ENVELOPE minx=\"-20\" miny=\"-40\" maxx=\"60\" maxy=\"40\" />"
                         "<IMAGESIZE width=\"600\" height=\"600\" />"
                         "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"4326\" />",
                         "png", body);
    ASSERT_EQ(img.width, 600) << body;
    const double minx = attr(body, "minx"), maxx = attr(body, "maxx");
    const double miny = attr(body, "miny"), maxy = attr(body, "maxy");
    ASSERT_TRUE(std::isfinite(minx) && maxx > minx && maxy > miny) << body;
    // The response's envelope is in metres of web Mercator.
    EXPECT_GT(maxx - minx, 1e6);
    auto project = [&](double lon, double lat, int& col, int& row) {
        const double R = 6378137.0;
        const double x = R * lon * M_PI / 180.0;
        const double y = R * std::log(std::tan(M_PI / 4 + lat * M_PI / 360.0));
        col = int((x - minx) / (maxx - minx) * img.width);
        row = int((maxy - y) / (maxy - miny) * img.height);
    };
    int col = 0, row = 0;
    project(18.7, 15.5, col, row); // Chad
    EXPECT_TRUE(near(pixelAt(img, col, row), 0, 160, 0, 4)) << col << "," << row;
    project(-10, -20, col, row); // the South Atlantic
    EXPECT_TRUE(near(pixelAt(img, col, row), 200, 220, 255, 4));
    project(36.81, -1.28, col, row); // Nairobi's marker, where the projection puts it
    EXPECT_TRUE(near(pixelAt(img, col, row), 255, 0, 0, 40)) << col << "," << row;
}

TEST_F(MapDrawing, JpegAndGifOfTheSameMap) {
    for (const char* type : {"jpg", "gif"}) {
        std::string body;
        RdDecoded img = draw(kWorld + "<OUTPUT type=\"" + type + "\" />", type, body);
        ASSERT_EQ(img.width, 720) << type << ": " << body;
        // Siberia, clear of labels, is European (Russia).
        const Pixel siberia = pixelAt(img, worldCol(100), worldRow(62));
        EXPECT_TRUE(near(siberia, 0, 0, 200, 24))
            << type << ": " << siberia.r << "," << siberia.g << "," << siberia.b;
        EXPECT_TRUE(near(pixelAt(img, worldCol(-30), worldRow(-30)), 200, 220, 255, 24)) << type;
    }
}

// Symbol pictures come from the directories of the service's own
// workspaces: a service draws a picture beside its data, a request cannot
// make the server read a picture anywhere else.
TEST_F(MapDrawing, SymbolPicturesComeFromTheServiceDirectories) {
    mkdir(dir.file("data").c_str(), 0750);
    mkdir(dir.file("elsewhere").c_str(), 0750);
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        ASSERT_EQ(symlink((mapFixtures() + "/naturalearth_cities" + ext).c_str(),
                          dir.file(std::string("data/naturalearth_cities") + ext).c_str()),
                  0);
    ASSERT_TRUE(modeltest::writePng(dir.file("data/pin.png"), 9, 9, 255, 128, 0));
    ASSERT_TRUE(modeltest::writePng(dir.file("elsewhere/evil.png"), 9, 9, 0, 255, 0));
    const std::string service = velxml(
        "<ADMIN><ADDSERVICE name=\"pins\"><IMAGE type=\"PNG\" path=\"" + dir.file("images") +
        "\" url=\"http://127.0.0.1/output\" /><CONFIG><MAP><PROPERTIES>" + kWorld +
        "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"d\" directory=\"" + dir.file("data") +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\">"
        "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"d\" />"
        "<SIMPLERENDERER><RASTERMARKERSYMBOL image=\"" +
        dir.file("data/pin.png") +
        "\" /></SIMPLERENDERER></LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>");
    Answer added = host.post("/admin", service, {}, host.adminPort());
    ASSERT_NE(added.body.find("<OK"), std::string::npos) << added.body;

    auto drawPins = [&](const std::string& properties) {
        Answer a = host.post("/velxml?ServiceName=pins",
                             velxml("<REQUEST><GET_IMAGE><PROPERTIES>" + properties +
                                    "</PROPERTIES></GET_IMAGE></REQUEST>"));
        const std::string file = outputFile(a.body);
        EXPECT_FALSE(file.empty()) << a.body;
        return rdDecodePng(readAll(dir.file("images/" + file)));
    };
    auto count = [](const RdDecoded& img, int r, int g, int b) {
        int n = 0;
        for (int row = 0; row < img.height; ++row)
            for (int col = 0; col < img.width; ++col)
                if (near(pixelAt(img, col, row), r, g, b, 10))
                    ++n;
        return n;
    };
    RdDecoded own = drawPins(kWorld);
    ASSERT_EQ(own.width, 720);
    EXPECT_TRUE(near(pixelAt(own, worldCol(36.81), worldRow(-1.28)), 255, 128, 0, 10));

    // The request's picture lies outside the service's directories: its
    // renderer is refused and the layer keeps its own pictures.
    RdDecoded request =
        drawPins(kWorld +
                 "<LAYERLIST><LAYERDEF id=\"cities\"><SIMPLERENDERER>"
                 "<RASTERMARKERSYMBOL image=\"" +
                 dir.file("elsewhere/evil.png") + "\" /></SIMPLERENDERER></LAYERDEF></LAYERLIST>");
    ASSERT_EQ(request.width, 720);
    EXPECT_TRUE(near(pixelAt(request, worldCol(36.81), worldRow(-1.28)), 255, 128, 0, 10));
    EXPECT_EQ(count(request, 0, 255, 0), 0);
    // A request of the world service cannot read the pins service's picture
    // either: each service has its own directories.
    Answer other = host.post(
        "/velxml?ServiceName=world",
        velxml("<REQUEST><GET_IMAGE><PROPERTIES>" + kWorld +
               "<LAYERLIST><LAYERDEF id=\"cities\"><SIMPLERENDERER><RASTERMARKERSYMBOL image=\"" +
               dir.file("data/pin.png") +
               "\" /></SIMPLERENDERER></LAYERDEF></LAYERLIST></PROPERTIES></GET_IMAGE></REQUEST>"));
    RdDecoded world = rdDecodePng(readAll(dir.file("images/" + outputFile(other.body))));
    ASSERT_EQ(world.width, 720) << other.body;
    EXPECT_EQ(count(world, 255, 128, 0), 0);
}

// Acetate layers of a request: a polygon in map units over the sea, a north
// arrow and a text placed in pixels from the image's corners, the layer
// listed with its objects.
TEST_F(MapDrawing, AcetateObjectsDrawOverTheMap) {
    const std::string request = velxml(
        "<REQUEST><GET_IMAGE show=\"layers\"><PROPERTIES>" + kWorld +
        "</PROPERTIES><LAYER type=\"acetate\" name=\"Notes\" id=\"notes\">"
        "<OBJECT units=\"database\"><POLYGON coords=\"-40 -40;-40 -20;-20 -20;-20 -40\">"
        "<SIMPLEPOLYGONSYMBOL fillcolor=\"255,255,0\" boundary=\"false\" /></POLYGON></OBJECT>"
        "<OBJECT units=\"pixel\" alignment=\"top_right\"><NORTHARROW type=\"1\" size=\"40\" "
        "coords=\"10 10\" /></OBJECT>"
        "<OBJECT units=\"pixel\" alignment=\"bottom_left\"><TEXT coords=\"10 10\" "
        "label=\"Made here\"><TEXTMARKERSYMBOL fontcolor=\"255,0,0\" fontsize=\"18\" "
        "antialiasing=\"false\" /></TEXT></OBJECT>"
        "</LAYER></GET_IMAGE></REQUEST>");
    Answer a = host.post("/velxml?ServiceName=world", request);
    const std::string file = outputFile(a.body);
    ASSERT_FALSE(file.empty()) << a.body;
    const std::string bytes = readAll(dir.file("images/" + file));
    if (const char* keep = getenv("MAPDRAWING_KEEP"))
        std::ofstream(std::string(keep) + ".acetate.png", std::ios::binary) << bytes;
    RdDecoded img = rdDecodePng(bytes);
    ASSERT_EQ(img.width, 720);
    // The polygon covers the South Atlantic.
    EXPECT_TRUE(near(pixelAt(img, worldCol(-30), worldRow(-30)), 255, 255, 0, 4));
    EXPECT_TRUE(near(pixelAt(img, worldCol(-45), worldRow(-30)), 200, 220, 255, 4));
    // Something dark in the top right corner (the arrow) and red text in
    // the bottom left one; neither corner is drawn otherwise.
    auto countIn = [&](int c0, int r0, int c1, int r1, auto test) {
        int n = 0;
        for (int row = r0; row < r1; ++row)
            for (int col = c0; col < c1; ++col)
                if (test(pixelAt(img, col, row)))
                    ++n;
        return n;
    };
    EXPECT_GT(countIn(720 - 60, 0, 720, 60,
                      [](const Pixel& p) { return p.r < 100 && p.g < 100 && p.b < 100; }),
              20);
    EXPECT_GT(countIn(0, 360 - 40, 140, 360, [](const Pixel& p) { return near(p, 255, 0, 0, 40); }),
              20);
    EXPECT_NE(a.body.find("<LAYER name=\"Notes\" id=\"notes\" featurecount=\"3\" />"),
              std::string::npos)
        << a.body;
}

// A service's acetate layer: described with its objects by the service
// information, and drawn alone into a separate image.
TEST_F(MapDrawing, AServiceAcetateLayerInInformationAndSeparateImages) {
    const std::string service = velxml(
        "<ADMIN><ADDSERVICE name=\"notes\"><IMAGE type=\"PNG\" path=\"" + dir.file("images") +
        "\" url=\"http://127.0.0.1/output\" /><CONFIG><MAP><PROPERTIES>" + kWorld +
        "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" + mapFixtures() +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Countries\" id=\"c\">"
        "<DATASET name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" />"
        "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"0,0,0\" /></SIMPLERENDERER></LAYER>"
        "<LAYER type=\"acetate\" name=\"Box\" id=\"box\"><OBJECT units=\"database\">"
        "<POLYGON coords=\"-40 -40;-40 -20;-20 -20;-20 -40\"><SIMPLEPOLYGONSYMBOL "
        "fillcolor=\"255,255,0\" boundary=\"false\" /></POLYGON></OBJECT></LAYER>"
        "</MAP></CONFIG></ADDSERVICE></ADMIN>");
    Answer added = host.post("/admin", service, {}, host.adminPort());
    ASSERT_NE(added.body.find("<OK"), std::string::npos) << added.body;

    Answer info = host.post("/velxml?ServiceName=notes",
                            velxml("<REQUEST><GET_SERVICE_INFO acetateinfo=\"true\" /></REQUEST>"));
    const auto at = info.body.find("<LAYERINFO type=\"acetate\" name=\"Box\"");
    ASSERT_NE(at, std::string::npos) << info.body;
    const auto end = info.body.find("</LAYERINFO>", at);
    const std::string layerInfo = info.body.substr(at, end - at);
    EXPECT_NE(layerInfo.find("<OBJECT units=\"database\">"), std::string::npos) << layerInfo;
    EXPECT_NE(layerInfo.find("<POLYGON"), std::string::npos) << layerInfo;
    Answer plain =
        host.post("/velxml?ServiceName=notes", velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"));
    EXPECT_EQ(plain.body.find("<OBJECT"), std::string::npos) << plain.body;

    // The acetate layer alone, cut to 400 x 200 pixels from the map's
    // lower left corner.
    Answer separate = host.post(
        "/velxml?ServiceName=notes",
        velxml("<REQUEST><GET_IMAGE><PROPERTIES>" + kWorld +
               "<DRAW map=\"true\"><SEPARATELAYER id=\"box\" width=\"400\" height=\"200\" />"
               "</DRAW></PROPERTIES></GET_IMAGE></REQUEST>"));
    const auto image = separate.body.find("<LAYERIMAGE url=\"http://127.0.0.1/output/");
    ASSERT_NE(image, std::string::npos) << separate.body;
    const auto name = image + std::string("<LAYERIMAGE url=\"http://127.0.0.1/output/").size();
    const std::string file = separate.body.substr(name, separate.body.find('"', name) - name);
    const std::string cutBytes = readAll(dir.file("images/" + file));
    if (const char* keep = getenv("MAPDRAWING_KEEP"))
        std::ofstream(std::string(keep) + ".separate.png", std::ios::binary) << cutBytes;
    RdDecoded cut = rdDecodePng(cutBytes);
    ASSERT_EQ(cut.width, 400) << separate.body;
    ASSERT_EQ(cut.height, 200);
    int yellow = 0, black = 0;
    for (int row = 0; row < cut.height; ++row)
        for (int col = 0; col < cut.width; ++col) {
            const Pixel p = pixelAt(cut, col, row);
            yellow += near(p, 255, 255, 0, 4) ? 1 : 0;
            black += near(p, 0, 0, 0, 4) ? 1 : 0;
        }
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(black, 0) << "only the acetate layer is in its image";
}

// A map for printing scales its symbols with the resolution: at twice the
// screen's dpi a marker covers about four times the pixels.
TEST_F(MapDrawing, SymbolsGrowWithTheResolutionOfAPrintedMap) {
    auto redPixels = [](const RdDecoded& img) {
        int n = 0;
        for (int row = 0; row < img.height; ++row)
            for (int col = 0; col < img.width; ++col)
                if (near(pixelAt(img, col, row), 255, 0, 0, 30))
                    ++n;
        return n;
    };
    std::string body;
    RdDecoded screen = draw(kWorld, "png", body);
    RdDecoded printed =
        draw("<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
             "<IMAGESIZE width=\"720\" height=\"360\" dpi=\"192\" scalesymbols=\"true\" />",
             "png", body);
    RdDecoded unscaled = draw("<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
                              "<IMAGESIZE width=\"720\" height=\"360\" dpi=\"192\" />",
                              "png", body);
    ASSERT_EQ(printed.width, 720) << body;
    const int a = redPixels(screen), b = redPixels(printed), c = redPixels(unscaled);
    EXPECT_GT(a, 100);
    EXPECT_GT(b, a * 5 / 2) << a << " " << b;
    EXPECT_NEAR(c, a, a / 10) << "without scalesymbols the dpi leaves symbols alone";
}

} // namespace
