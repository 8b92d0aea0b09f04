// Buffer queries of a map request drawn through the real kellhost on
// Natural Earth data: the buffer around the selected countries drawn with
// the layer definition's renderer, the cities of another layer that lie in
// that buffer, buffers made in the data's system and carried into web
// Mercator, and a target layer the service does not have.

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "HostTestKit.h"
#include "RdDecode.h"

using namespace hosttest;

namespace {

std::string bdFixtures() {
    return env("ORU_TEST_SOURCE_DIR") + "/RequestModel/tests/fixtures";
}

// Binary mode keeps the PNG bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error, so the trouble shows only when the picture is decoded.
std::string bdReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string bdOutputFile(const std::string& body) {
    auto at = body.find("/output/");
    if (at == std::string::npos)
        return std::string();
    at += 8;
    return body.substr(at, body.find('"', at) - at);
}

// Takes the first place in the answer where the name is followed by an equals sign and a quote.
// The offset skips the name and those two characters: for minx that is 6, the first digit. NAN for
// a missing attribute lets the callers' isfinite check catch it.
double bdAttr(const std::string& body, const std::string& name) {
    auto at = body.find(name + "=\"");
    if (at == std::string::npos)
        return NAN;
    return std::strtod(body.c_str() + at + name.size() + 2, nullptr);
}

// A probe outside the picture counts as a mismatch, so a wrongly computed position fails an
// EXPECT_TRUE instead of reading past the pixels. Alpha is not compared. The default tolerance
// suits flat fills; the probes at marker centres pass 40.
bool bdIs(const RdDecoded& img, int col, int row, int r, int g, int b, int tolerance = 8) {
    if (col < 0 || row < 0 || col >= img.width || row >= img.height)
        return false;
    // Pixels lie row by row with four bytes each, so row 1, column 2 of a picture 500 wide starts
    // at byte 2008.
    const size_t i = (size_t(row) * img.width + col) * 4;
    return std::abs(img.rgba[i] - r) <= tolerance && std::abs(img.rgba[i + 1] - g) <= tolerance &&
           std::abs(img.rgba[i + 2] - b) <= tolerance;
}

// Uses the default tolerance of 8, so edge pixels blended with a neighbouring colour are not
// counted. A count of 0 therefore means that no pixel shows the plain colour.
int bdCount(const RdDecoded& img, int r, int g, int b) {
    int n = 0;
    for (int row = 0; row < img.height; ++row)
        for (int col = 0; col < img.width; ++col)
            n += bdIs(img, col, row, r, g, b) ? 1 : 0;
    return n;
}

// East Africa, 20 pixels a degree.
const std::string kEastAfrica = "<ENVELOPE minx=\"25\" miny=\"-12\" maxx=\"50\" maxy=\"12\" />"
                                "<IMAGESIZE width=\"500\" height=\"480\" />";
// Holds only for maps drawn in degrees over kEastAfrica: 38 east is column (38 - 25) * 20 = 260.
// The constants must change together with that envelope and image size. The web Mercator tests
// compute their own positions.
int bdCol(double lon) {
    return int((lon - 25.0) * 20.0);
}
// Rows count down from the northern edge, so latitude is subtracted from 12: 1 north is row 220, 2
// south is row 280.
int bdRow(double lat) {
    return int((12.0 - lat) * 20.0);
}

class BufferDrawing : public ::testing::Test {
  protected:
    // Each test gets its own directory, host process and service. The assertions are fatal because
    // a test body that ran without a host or service would only report misleading pixel failures.
    void SetUp() override {
        ASSERT_FALSE(env("KELLHOST").empty());
        mkdir(dir.file("install").c_str(), 0750);
        mkdir(dir.file("install/bin").c_str(), 0750);
        mkdir(dir.file("images").c_str(), 0750);
        dir.write("host.xml", configText(env("MAPSVC_LIBRARY"), 1,
                                         "  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n",
                                         "    <PARAMETER name=\"legend\" value=\"" +
                                             env("MAPSVC_TESTLEGEND") + "\" />\n"));
        ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
        // White background, grey countries and red cities are far enough apart that one pixel
        // tells which layer drew it. The tests use yellow and green for their own renderers for
        // the same reason. Countries come before cities, so the markers lie on top.
        const std::string service = velxml(
            "<ADMIN><ADDSERVICE name=\"africa\"><IMAGE type=\"PNG\" path=\"" + dir.file("images") +
            "\" url=\"http://127.0.0.1/output\" /><CONFIG><MAP><PROPERTIES>" + kEastAfrica +
            "<BACKGROUND color=\"255,255,255\" /></PROPERTIES><WORKSPACES><SHAPEWORKSPACE "
            "name=\"ne\" directory=\"" +
            bdFixtures() +
            "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\">"
            "<DATASET name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" />"
            "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"180,180,180\" "
            "boundary=\"false\" /></SIMPLERENDERER></LAYER>"
            "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\">"
            "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
            "<SIMPLERENDERER><SIMPLEMARKERSYMBOL color=\"255,0,0\" width=\"7\" />"
            "</SIMPLERENDERER></LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>");
        // Services are added through the admin port, which is asked of the host because the
        // configuration gives only port 0.
        Answer added = host.post("/admin", service, {}, host.adminPort());
        ASSERT_NE(added.body.find("<OK"), std::string::npos) << added.body;
    }
    // The host's stop result is part of each test: a host that drew the right picture but did not
    // end with 0 still fails it.
    void TearDown() override { EXPECT_EQ(host.stop(), 0) << host.errors(); }

    // Posts the GET_IMAGE request, then reads the PNG straight from the service's images
    // directory, using only the file name from the answered URL. The answer is handed back in body
    // for failure messages and for the envelope that the Mercator tests read.
    RdDecoded draw(const std::string& properties, std::string& body, const char* keep) {
        Answer a = host.post("/velxml?ServiceName=africa",
                             velxml("<REQUEST><GET_IMAGE show=\"layers\"><PROPERTIES>" +
                                    properties + "</PROPERTIES></GET_IMAGE></REQUEST>"));
        body = a.body;
        const std::string file = bdOutputFile(a.body);
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value. The callers stop on the picture's width instead.
        EXPECT_FALSE(file.empty()) << a.body;
        const std::string bytes = bdReadAll(dir.file("images/" + file));
        // With MAPDRAWING_KEEP set to /tmp/a and keep "buffer", a copy goes to /tmp/a.buffer.png
        // for looking at by eye.
        if (const char* prefix = getenv("MAPDRAWING_KEEP"))
            std::ofstream(std::string(prefix) + "." + keep + ".png", std::ios::binary) << bytes;
        return rdDecodePng(bytes);
    }

    // Declared before the host so that it is destroyed after it; the host's configuration and
    // images live in this directory.
    TempDir dir;
    HostProcess host;
};

// The element is left open on purpose: each test appends its BUFFER and the closing SPATIALQUERY
// tag.
const char* kKenya = "<SPATIALQUERY where=\"name = 'Kenya'\">";

// The countries' definition selects Kenya and buffers it by two degrees:
// the buffer is drawn with the definition's renderer instead of the
// countries, and reaches into Somalia but not to Mogadishu.
TEST_F(BufferDrawing, TheBufferAroundTheSelectedFeaturesIsDrawn) {
    std::string body;
    RdDecoded img = draw(kEastAfrica + "<LAYERLIST><LAYERDEF id=\"countries\">" + kKenya +
                             "<BUFFER distance=\"2\" /></SPATIALQUERY><SIMPLERENDERER>"
                             "<SIMPLEPOLYGONSYMBOL fillcolor=\"255,255,0\" boundary=\"false\" />"
                             "</SIMPLERENDERER></LAYERDEF></LAYERLIST>",
                         body, "buffer");
    ASSERT_EQ(img.width, 500) << body;
    EXPECT_TRUE(bdIs(img, bdCol(38), bdRow(1), 255, 255, 0)) << "inside Kenya";
    EXPECT_TRUE(bdIs(img, bdCol(42.2), bdRow(0), 255, 255, 0)) << "1.2 degrees out of Kenya";
    EXPECT_TRUE(bdIs(img, bdCol(38.8), bdRow(-5.4), 255, 255, 0)) << "Tanzania near the border";
    EXPECT_TRUE(bdIs(img, bdCol(44.5), bdRow(-2), 255, 255, 255)) << "the sea, far off";
    EXPECT_TRUE(bdIs(img, bdCol(28), bdRow(-8), 255, 255, 255)) << "Zambia is not drawn";
    EXPECT_EQ(bdCount(img, 180, 180, 180), 0) << "the layer's own renderer is not used";
    // Nairobi's own marker still draws above the buffer.
    EXPECT_TRUE(bdIs(img, bdCol(36.81), bdRow(-1.28), 255, 0, 0, 40));
    // The extent of the buffer: from about 31.9 to 43.9 degrees east.
    int first = -1, last = -1;
    // Columns run from west to east, so the first hit is kept and the last is overwritten. One
    // yellow pixel settles a column, hence the break.
    for (int col = 0; col < img.width; ++col)
        for (int row = 0; row < img.height; ++row)
            if (bdIs(img, col, row, 255, 255, 0)) {
                if (first < 0)
                    first = col;
                last = col;
                break;
            }
    // 33.89 and 41.86 are taken as Kenya's western and eastern ends. Two degrees further out are
    // columns 137 and 377, and the 3 pixels allowed are 0.15 degrees.
    EXPECT_NEAR(first, bdCol(33.89 - 2), 3);
    EXPECT_NEAR(last, bdCol(41.86 + 2), 3);
}

// With a target layer, the cities within one degree of Kenya are drawn with
// the countries' definition's renderer; the cities layer itself is hidden.
TEST_F(BufferDrawing, TargetLayerFeaturesInsideTheBufferAreDrawn) {
    std::string body;
    RdDecoded img =
        draw(kEastAfrica + "<LAYERLIST><LAYERDEF id=\"countries\">" + kKenya +
                 "<BUFFER distance=\"1\"><TARGETLAYER id=\"cities\" /></BUFFER></SPATIALQUERY>"
                 "<SIMPLERENDERER><SIMPLEMARKERSYMBOL color=\"0,160,0\" width=\"9\" />"
                 "</SIMPLERENDERER></LAYERDEF><LAYERDEF id=\"cities\" visible=\"false\" />"
                 "</LAYERLIST>",
             body, "target");
    ASSERT_EQ(img.width, 500) << body;
    EXPECT_TRUE(bdIs(img, bdCol(36.81), bdRow(-1.28), 0, 160, 0, 40)) << "Nairobi";
    // White rules out both ways of going wrong: red would mean the hidden layer drew, green that
    // the buffer reached too far. The closest call is 32.58 east, 1.31 degrees west of Kenya's
    // western end at 33.89, so a buffer of two degrees instead of one could take it in.
    for (auto city : {std::make_pair(45.36, 2.07), std::make_pair(32.58, 0.32),
                      std::make_pair(35.75, -6.18), std::make_pair(39.27, -6.8)})
        EXPECT_TRUE(bdIs(img, bdCol(city.first), bdRow(city.second), 255, 255, 255))
            << city.first << "," << city.second;
    EXPECT_EQ(bdCount(img, 255, 0, 0), 0) << "the cities layer is hidden";
    EXPECT_EQ(bdCount(img, 180, 180, 180), 0) << "the buffer itself is not drawn";
    // A square nine pixels wide has 81 pixels, well within the bounds. The lower one leaves room
    // for blended edge pixels, which bdCount passes over.
    const int green = bdCount(img, 0, 160, 0);
    EXPECT_GT(green, 20);
    EXPECT_LT(green, 200) << "one marker";
}

// A target layer the map does not have: an error in the log, nothing drawn
// by the layer.
TEST_F(BufferDrawing, AnUnknownTargetLayerDrawsNothing) {
    std::string body;
    RdDecoded img =
        draw(kEastAfrica + "<LAYERLIST><LAYERDEF id=\"countries\">" + kKenya +
                 "<BUFFER distance=\"1\"><TARGETLAYER id=\"nowhere\" /></BUFFER></SPATIALQUERY>"
                 "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"255,255,0\" />"
                 "</SIMPLERENDERER></LAYERDEF></LAYERLIST>",
             body, "unknown");
    ASSERT_EQ(img.width, 500) << body;
    // Neither fallback may happen: yellow would be the buffer itself drawn in place of the
    // target's features, grey the countries drawn with their own renderer. The logged message is
    // checked in process by AnUnknownTargetLayerIsReported.
    EXPECT_EQ(bdCount(img, 255, 255, 0), 0);
    EXPECT_EQ(bdCount(img, 180, 180, 180), 0);
    EXPECT_TRUE(bdIs(img, bdCol(36.81), bdRow(-1.28), 255, 0, 0, 40)) << "the cities still draw";
}

// A map in web Mercator: the buffer is made in degrees around Kenya (the
// data's system) and carried into the map's system.
TEST_F(BufferDrawing, AProjectedBufferIsMadeInTheDataSystem) {
    std::string body;
    // The requested envelope stays in degrees, which FILTERCOORDSYS 4326 declares, while
    // FEATURECOORDSYS 3857 makes the map itself web Mercator.
    RdDecoded img = draw(kEastAfrica +
                             "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"4326\" />"
                             "<LAYERLIST><LAYERDEF id=\"countries\">" +
                             kKenya +
                             "<BUFFER distance=\"2\" /></SPATIALQUERY><SIMPLERENDERER>"
                             "<SIMPLEPOLYGONSYMBOL fillcolor=\"255,255,0\" boundary=\"false\" />"
                             "</SIMPLERENDERER></LAYERDEF></LAYERLIST>",
                         body, "mercator");
    ASSERT_EQ(img.width, 500) << body;
    // Pixel positions are worked out from the envelope in the answer, which is in the map's
    // metres, not from the one requested.
    const double minx = bdAttr(body, "minx"), maxx = bdAttr(body, "maxx");
    const double miny = bdAttr(body, "miny"), maxy = bdAttr(body, "maxy");
    // The 25 degrees of the request are about 2.78 million metres, so a width above 1e5 shows that
    // the answer is not still in degrees. A missing minx is NAN and stops here too.
    ASSERT_TRUE(std::isfinite(minx) && maxx - minx > 1e5 && maxy > miny) << body;
    // Projects a position with the spherical Mercator formulas and scales it into the picture.
    // bdRow cannot serve here because Mercator does not space latitudes evenly. Longitude 38 gives
    // x of about 4,230,141, and latitude 0 gives y = 0.
    auto at = [&](double lon, double lat, int r, int g, int b) {
        const double R = 6378137.0;
        const double x = R * lon * M_PI / 180.0;
        const double y = R * std::log(std::tan(M_PI / 4 + lat * M_PI / 360.0));
        const int col = int((x - minx) / (maxx - minx) * img.width);
        const int row = int((maxy - y) / (maxy - miny) * img.height);
        return bdIs(img, col, row, r, g, b);
    };
    EXPECT_TRUE(at(38, 1, 255, 255, 0));
    EXPECT_TRUE(at(42.2, 0, 255, 255, 0)) << "1.2 degrees out of Kenya";
    EXPECT_TRUE(at(44.5, -2, 255, 255, 255)) << "3 degrees out";
}

// Without projecting, the buffer is made around the features as the map
// shows them: 250 km in web Mercator's metres (about 2.2 degrees at the
// equator).
TEST_F(BufferDrawing, AnUnprojectedBufferIsMadeInTheMapSystem) {
    std::string body;
    // The distance is now in the map's metres. Read as degrees, 250000 would cover the whole map
    // and the white probe at the end would fail.
    RdDecoded img = draw(kEastAfrica +
                             "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"4326\" />"
                             "<LAYERLIST><LAYERDEF id=\"countries\">" +
                             kKenya +
                             "<BUFFER distance=\"250000\" project=\"false\" /></SPATIALQUERY>"
                             "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"255,255,0\" "
                             "boundary=\"false\" /></SIMPLERENDERER></LAYERDEF></LAYERLIST>",
                         body, "unprojected");
    ASSERT_EQ(img.width, 500) << body;
    const double minx = bdAttr(body, "minx"), maxx = bdAttr(body, "maxx");
    const double miny = bdAttr(body, "miny"), maxy = bdAttr(body, "maxy");
    ASSERT_TRUE(std::isfinite(minx) && maxx - minx > 1e5 && maxy > miny) << body;
    auto at = [&](double lon, double lat, int r, int g, int b) {
        const double R = 6378137.0;
        const double x = R * lon * M_PI / 180.0;
        const double y = R * std::log(std::tan(M_PI / 4 + lat * M_PI / 360.0));
        const int col = int((x - minx) / (maxx - minx) * img.width);
        const int row = int((maxy - y) / (maxy - miny) * img.height);
        return bdIs(img, col, row, r, g, b);
    };
    EXPECT_TRUE(at(38, 1, 255, 255, 0));
    // At the equator 1.2 degrees are about 134 km, inside the 250 km; the 3 degrees of the next
    // probe are about 334 km, outside it.
    EXPECT_TRUE(at(42.2, 0, 255, 255, 0)) << "1.2 degrees out of Kenya";
    EXPECT_TRUE(at(44.5, -2, 255, 255, 255)) << "3 degrees out";
}

} // namespace
