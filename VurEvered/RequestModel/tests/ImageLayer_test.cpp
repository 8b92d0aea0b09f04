// Image layers drawn the way the system draws them: GeoTIFFs of the shared
// data in an IMAGEWORKSPACE of a map configuration, the image service loaded
// by the real kellhost, GET_IMAGE, GET_SERVICE_INFO and GET_RASTER_INFO over
// loopback HTTP. Every drawn pixel is checked against GDAL's own read of
// the same file, reprojected maps against GDAL's warper, raster information
// against GDAL's values and description of the file.

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include "HostTestKit.h"
#include "RdDecode.h"

using namespace hosttest;

namespace {

std::string ilRasterDir() {
    return env("ORU_SHARED_DATA") + "/mapserver-msautotest/raster";
}

std::string ilReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ilOutputFile(const std::string& body) {
    auto at = body.find("/output/");
    if (at == std::string::npos)
        return std::string();
    at += 8;
    return body.substr(at, body.find('"', at) - at);
}

std::string ilNumber(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", v);
    return text;
}

std::string ilEnvelope(double minx, double miny, double maxx, double maxy) {
    return "<ENVELOPE minx=\"" + ilNumber(minx) + "\" miny=\"" + ilNumber(miny) + "\" maxx=\"" +
           ilNumber(maxx) + "\" maxy=\"" + ilNumber(maxy) + "\" />";
}

// A raster read by GDAL itself: bands of bytes (or doubles) at a size.
struct IlGrid {
    int width = 0, height = 0, bands = 0;
    std::vector<double> values; // band-major
    double at(int band, int col, int row) const {
        return values[(size_t(band) * height + row) * width + col];
    }
};

IlGrid ilGdalRead(GDALDatasetH ds, int x, int y, int w, int h, int outW, int outH) {
    IlGrid g;
    g.width = outW;
    g.height = outH;
    g.bands = GDALGetRasterCount(ds);
    g.values.resize(size_t(g.bands) * outW * outH);
    for (int b = 0; b < g.bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b + 1);
        EXPECT_EQ(GDALRasterIO(band, GF_Read, x, y, w, h, &g.values[size_t(b) * outW * outH], outW,
                               outH, GDT_Float64, 0, 0),
                  CE_None);
    }
    return g;
}

IlGrid ilGdalReadFile(const std::string& path, int x, int y, int w, int h, int outW, int outH) {
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << path;
    if (!ds)
        return IlGrid();
    IlGrid g = ilGdalRead(ds, x, y, w, h, outW, outH);
    GDALClose(ds);
    return g;
}

// GDAL's warper: the file into EPSG:3857 over the rectangle at the size,
// nearest neighbour, with an alpha band for the cells it covers.
IlGrid ilGdalWarp(const std::string& path, double minx, double miny, double maxx, double maxy,
                  int w, int h) {
    std::vector<std::string> args = {
        "-of",          "MEM",          "-t_srs",          "EPSG:3857",
        "-te",          ilNumber(minx), ilNumber(miny),    ilNumber(maxx),
        ilNumber(maxy), "-ts",          std::to_string(w), std::to_string(h),
        "-r",           "near",         "-dstalpha"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
    GDALDatasetH src = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(src, nullptr);
    int usageError = 0;
    GDALDatasetH out = GDALWarp("", nullptr, 1, &src, options, &usageError);
    GDALWarpAppOptionsFree(options);
    IlGrid g;
    if (out) {
        g = ilGdalRead(out, 0, 0, w, h, w, h);
        GDALClose(out);
    }
    GDALClose(src);
    return g;
}

// The corners of a file carried into EPSG:3857 by GDAL (minx, miny, maxx, maxy).
std::vector<double> ilBoundsIn3857(const std::string& path) {
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    double geo[6];
    GDALGetGeoTransform(ds, geo);
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    OGRSpatialReferenceH from = OSRNewSpatialReference(GDALGetProjectionRef(ds));
    OGRSpatialReferenceH to = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(to, 3857);
    OSRSetAxisMappingStrategy(from, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(to, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH t = OCTNewCoordinateTransformation(from, to);
    std::vector<double> b = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (double i : {0.0, double(w)})
        for (double j : {0.0, double(h)}) {
            double x = geo[0] + i * geo[1] + j * geo[2], y = geo[3] + i * geo[4] + j * geo[5];
            OCTTransform(t, 1, &x, &y, nullptr);
            b[0] = std::min(b[0], x);
            b[1] = std::min(b[1], y);
            b[2] = std::max(b[2], x);
            b[3] = std::max(b[3], y);
        }
    OCTDestroyCoordinateTransformation(t);
    OSRDestroySpatialReference(from);
    OSRDestroySpatialReference(to);
    GDALClose(ds);
    return b;
}

const char* const kIlBackground = "200,220,255";

std::string ilService(const std::string& name, const std::string& outputDir,
                      const std::string& properties, const std::string& workspaceDir,
                      const std::string& layers, const std::string& moreWorkspaces = "") {
    return velxml("<ADMIN><ADDSERVICE name=\"" + name + "\"><IMAGE type=\"PNG\" path=\"" +
                  outputDir +
                  "\" url=\"http://127.0.0.1/output\" />"
                  "<CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" /></ENVIRONMENT><MAP>"
                  "<PROPERTIES>" +
                  properties + "<BACKGROUND color=\"" + kIlBackground +
                  "\" /></PROPERTIES>"
                  "<WORKSPACES><IMAGEWORKSPACE name=\"img\" directory=\"" +
                  workspaceDir + "\" />" + moreWorkspaces + "</WORKSPACES>" + layers +
                  "</MAP></CONFIG></ADDSERVICE></ADMIN>");
}

class ImageLayer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { GDALAllRegister(); }

    void SetUp() override {
        ASSERT_FALSE(env("KELLHOST").empty());
        mkdir(dir.file("images").c_str(), 0750);
        dir.write("host.xml", configText(env("MAPSVC_LIBRARY"), 1,
                                         "  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n",
                                         "    <PARAMETER name=\"legend\" value=\"" +
                                             env("MAPSVC_TESTLEGEND") + "\" />\n"));
        ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
    }
    void TearDown() override { EXPECT_EQ(host.stop(), 0) << host.errors(); }

    void addService(const std::string& name, const std::string& properties,
                    const std::string& layers, const std::string& workspaceDir = ilRasterDir(),
                    const std::string& moreWorkspaces = "") {
        Answer added = host.post(
            "/admin",
            ilService(name, dir.file("images"), properties, workspaceDir, layers, moreWorkspaces),
            {}, host.adminPort());
        ASSERT_NE(added.body.find("<OK"), std::string::npos) << added.body;
    }

    std::string request(const std::string& service, const std::string& inner) {
        return host
            .post("/velxml?ServiceName=" + service, velxml("<REQUEST>" + inner + "</REQUEST>"))
            .body;
    }

    // The service's whole 400 x 300 map at full and at half size is, channel
    // for channel, GDAL's read of `file` at that size.
    void drawnAsGdalReads(const std::string& service, const std::string& file);

    RdDecoded draw(const std::string& service, const std::string& properties, std::string& body) {
        body =
            request(service, "<GET_IMAGE><PROPERTIES>" + properties + "</PROPERTIES></GET_IMAGE>");
        const std::string file = ilOutputFile(body);
        EXPECT_FALSE(file.empty()) << body;
        return rdDecodePng(ilReadAll(dir.file("images/" + file)));
    }

    TempDir dir;
    HostProcess host;
};

int ilChannel(const RdDecoded& img, int col, int row, int channel) {
    return img.rgba[(size_t(row) * img.width + col) * 4 + channel];
}

bool ilIsBackground(const RdDecoded& img, int col, int row) {
    return ilChannel(img, col, row, 0) == 200 && ilChannel(img, col, row, 1) == 220 &&
           ilChannel(img, col, row, 2) == 255;
}

const std::string kIlRgbLayer =
    "<LAYER type=\"image\" name=\"RGB\" id=\"rgb\"><DATASET name=\"rgb.tif\" workspace=\"img\" />"
    "</LAYER>";

// The service's whole 400 x 300 map at full and at half size is, channel
// for channel, GDAL's read of `file` at that size.
void ImageLayer::drawnAsGdalReads(const std::string& service, const std::string& file) {
    struct Case {
        int width, height;
    } cases[] = {{400, 300}, {200, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        std::string body;
        RdDecoded img =
            draw(service,
                 ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"" + std::to_string(c.width) +
                     "\" height=\"" + std::to_string(c.height) + "\" />",
                 body);
        ASSERT_EQ(img.width, c.width) << body;
        ASSERT_EQ(img.height, c.height);
        IlGrid gdal = ilGdalReadFile(file, 0, 0, 400, 300, c.width, c.height);
        ASSERT_EQ(gdal.bands, 3);
        int differing = 0;
        for (int row = 0; row < img.height; ++row)
            for (int col = 0; col < img.width; ++col)
                for (int b = 0; b < 3; ++b)
                    if (ilChannel(img, col, row, b) != int(gdal.at(b, col, row)))
                        ++differing;
        EXPECT_EQ(differing, 0);
    }
}

// The whole of rgb.tif (400 x 300 cells of 1 unit, no coordinate system)
// drawn cell for cell, and the same halved: every pixel is the cell GDAL
// reads there.
TEST_F(ImageLayer, PlainRasterDrawnCellForCell) {
    addService("rgb", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               kIlRgbLayer);
    const std::string path = ilRasterDir() + "/rgb.tif";
    drawnAsGdalReads("rgb", path);
}

// A part of the raster magnified two times: each pixel shows the cell under
// its centre.
TEST_F(ImageLayer, ZoomedInPartShowsTheCellsUnderThePixels) {
    addService("rgb", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               kIlRgbLayer);
    std::string body;
    RdDecoded img = draw(
        "rgb", ilEnvelope(100, 50, 300, 200) + "<IMAGESIZE width=\"400\" height=\"300\" />", body);
    ASSERT_EQ(img.width, 400) << body;
    IlGrid gdal = ilGdalReadFile(ilRasterDir() + "/rgb.tif", 0, 0, 400, 300, 400, 300);
    int differing = 0;
    for (int row = 0; row < img.height; ++row)
        for (int col = 0; col < img.width; ++col) {
            const double x = 100 + (col + 0.5) / 2, y = 200 - (row + 0.5) / 2;
            const int cellCol = int(x), cellRow = int(300 - y);
            for (int b = 0; b < 3; ++b)
                if (ilChannel(img, col, row, b) != int(gdal.at(b, cellCol, cellRow)))
                    ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// A raster covering part of the map leaves the rest to the background, and
// a feature-free map of several images draws them in order.
TEST_F(ImageLayer, RasterCoveringPartOfTheMapKeepsTheBackgroundAround) {
    addService("rgb", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               kIlRgbLayer);
    std::string body;
    RdDecoded img =
        draw("rgb", ilEnvelope(-400, -300, 800, 600) + "<IMAGESIZE width=\"300\" height=\"225\" />",
             body);
    ASSERT_EQ(img.width, 300) << body;
    // The raster spans columns 100 .. 199 and rows 75 .. 149.
    EXPECT_TRUE(ilIsBackground(img, 50, 50));
    EXPECT_TRUE(ilIsBackground(img, 250, 200));
    IlGrid gdal = ilGdalReadFile(ilRasterDir() + "/rgb.tif", 0, 0, 400, 300, 100, 75);
    int differing = 0;
    for (int row = 0; row < 75; ++row)
        for (int col = 0; col < 100; ++col)
            for (int b = 0; b < 3; ++b)
                if (ilChannel(img, 100 + col, 75 + row, b) != int(gdal.at(b, col, row)))
                    ++differing;
    EXPECT_EQ(differing, 0);
}

// A half transparent raster over the whole map: nothing else is drawn, so
// every pixel is the raster's cell laid over the map's background colour
// (not over white). With a transparent background (the transparent colour
// is the background) the PNG keeps each pixel's cover instead: the cell's
// colour, half transparent.
TEST_F(ImageLayer, HalfTransparentRasterOverTheBackgroundAlone) {
    addService("veil", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               "<LAYER type=\"image\" name=\"RGB\" id=\"rgb\"><DATASET name=\"rgb.tif\" "
               "workspace=\"img\" /><IMAGEPROPERTIES transparency=\"0.5\" /></LAYER>");
    IlGrid gdal = ilGdalReadFile(ilRasterDir() + "/rgb.tif", 0, 0, 400, 300, 400, 300);
    const std::string whole =
        ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />";
    const int background[3] = {200, 220, 255};
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "transparent background" : "opaque background");
        std::string body;
        RdDecoded img = draw("veil",
                             whole + (clear ? "<BACKGROUND color=\"200,220,255\" "
                                              "transcolor=\"200,220,255\" />"
                                            : ""),
                             body);
        ASSERT_EQ(img.width, 400) << body;
        int far = 0, alphaOff = 0, checked = 0;
        for (int row = 0; row < 300; row += 3)
            for (int col = 0; col < 400; col += 3) {
                const int alpha = img.rgba[(size_t(row) * 400 + col) * 4 + 3];
                if (alpha != (clear ? 127 : 255))
                    ++alphaOff;
                for (int b = 0; b < 3; ++b) {
                    const int cell = int(gdal.at(b, col, row));
                    const int expected =
                        clear ? cell : (cell * 127 + background[b] * 128 + 127) / 255;
                    ++checked;
                    if (std::abs(ilChannel(img, col, row, b) - expected) > 1)
                        ++far;
                }
            }
        EXPECT_GT(checked, 30000);
        EXPECT_EQ(far, 0);
        EXPECT_EQ(alphaOff, 0);
    }
}

// Transparency 0.5 over another raster (the palette raster pct22.tif over the
// same area) shows half of each; the transparent colour lets everything
// below through.
TEST_F(ImageLayer, TransparencyAndTransparentColour) {
    addService("half", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               "<LAYER type=\"image\" name=\"Palette\" id=\"pct\"><DATASET name=\"pct22.tif\" "
               "workspace=\"img\" /></LAYER>"
               "<LAYER type=\"image\" name=\"RGB\" id=\"rgb\"><DATASET name=\"rgb.tif\" "
               "workspace=\"img\" /><IMAGEPROPERTIES transparency=\"0.5\" /></LAYER>");
    std::string body;
    const std::string whole =
        ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />";
    RdDecoded img = draw("half", whole, body);
    ASSERT_EQ(img.width, 400) << body;
    IlGrid gdal = ilGdalReadFile(ilRasterDir() + "/rgb.tif", 0, 0, 400, 300, 400, 300);
    // The palette raster's colours as GDAL looks them up.
    GDALDatasetH pct = GDALOpen((ilRasterDir() + "/pct22.tif").c_str(), GA_ReadOnly);
    ASSERT_NE(pct, nullptr);
    IlGrid index = ilGdalRead(pct, 0, 0, 40, 30, 400, 300);
    GDALColorTableH table = GDALGetRasterColorTable(GDALGetRasterBand(pct, 1));
    ASSERT_NE(table, nullptr);
    int far = 0, checked = 0;
    for (int row = 0; row < 300; row += 7)
        for (int col = 0; col < 400; col += 7) {
            const GDALColorEntry* e = GDALGetColorEntry(table, int(index.at(0, col, row)));
            const int below[3] = {e->c1, e->c2, e->c3};
            for (int b = 0; b < 3; ++b) {
                const double expected =
                    gdal.at(b, col, row) * 127 / 255.0 + below[b] * (1 - 127 / 255.0);
                ++checked;
                if (std::fabs(ilChannel(img, col, row, b) - expected) > 2)
                    ++far;
            }
        }
    GDALClose(pct);
    EXPECT_GT(checked, 7000);
    EXPECT_EQ(far, 0);

    // The colour of one cell made transparent: every cell of that colour
    // shows the background.
    const int r = int(gdal.at(0, 10, 10)), g = int(gdal.at(1, 10, 10)), b = int(gdal.at(2, 10, 10));
    addService("keyed", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               "<LAYER type=\"image\" name=\"RGB\" id=\"rgb\"><DATASET name=\"rgb.tif\" "
               "workspace=\"img\" /><IMAGEPROPERTIES transcolor=\"" +
                   std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) +
                   "\" /></LAYER>");
    RdDecoded keyed = draw("keyed", whole, body);
    ASSERT_EQ(keyed.width, 400) << body;
    int keyedCells = 0, wrong = 0;
    for (int row = 0; row < 300; ++row)
        for (int col = 0; col < 400; ++col) {
            const bool key = int(gdal.at(0, col, row)) == r && int(gdal.at(1, col, row)) == g &&
                             int(gdal.at(2, col, row)) == b;
            keyedCells += key;
            if (key != ilIsBackground(keyed, col, row))
                ++wrong;
        }
    EXPECT_GT(keyedCells, 0);
    EXPECT_EQ(wrong, 0);
}

// Rasters reprojected into web Mercator, compared with GDAL's warper over
// the same rectangle: a UTM raster (drawn through the polynomial) and a
// lat-lon raster (drawn through the interpolation grids).
TEST_F(ImageLayer, ReprojectedIntoWebMercatorAsGdalWarpsIt) {
    struct Case {
        const char* file;
        const char* epsg;
    } cases[] = {{"utmsmall_topright_32611.tif", "32611"},
                 {"utmsmall_bottomleft_4326.tif", "4326"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = ilRasterDir() + "/" + c.file;
        std::vector<double> b = ilBoundsIn3857(path);
        // A square map around the raster with a margin.
        const double cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
        const double half = std::max(b[2] - b[0], b[3] - b[1]) * 0.6;
        const double minx = cx - half, miny = cy - half, maxx = cx + half, maxy = cy + half;
        const int size = 256;
        const std::string service = std::string("merc") + c.epsg;
        addService(
            service,
            ilEnvelope(minx, miny, maxx, maxy) + "<IMAGESIZE width=\"256\" height=\"256\" />" +
                "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"3857\" />",
            std::string("<LAYER type=\"image\" name=\"R\" id=\"r\"><DATASET name=\"") + c.file +
                "\" workspace=\"img\" /><COORDSYS id=\"" + c.epsg + "\" /></LAYER>");
        std::string body;
        RdDecoded img =
            draw(service,
                 ilEnvelope(minx, miny, maxx, maxy) + "<IMAGESIZE width=\"256\" height=\"256\" />",
                 body);
        ASSERT_EQ(img.width, size) << body;
        ASSERT_EQ(img.height, size);
        IlGrid warped = ilGdalWarp(path, minx, miny, maxx, maxy, size, size);
        if (const char* keep = getenv("IL_KEEP")) {
            std::ofstream(std::string(keep) + c.epsg + ".ours.png", std::ios::binary)
                << ilReadAll(dir.file("images/" + ilOutputFile(body)));
            std::ofstream pgm(std::string(keep) + c.epsg + ".gdal.pgm", std::ios::binary);
            pgm << "P5 " << size << " " << size << " 255\n";
            for (int row = 0; row < size; ++row)
                for (int col = 0; col < size; ++col)
                    pgm << char(warped.at(1, col, row) > 0 ? int(warped.at(0, col, row)) : 0);
        }
        ASSERT_EQ(warped.bands, 2);
        int gdalCovered = 0, bothCovered = 0, coverDiffers = 0, valueClose = 0;
        for (int row = 0; row < size; ++row)
            for (int col = 0; col < size; ++col) {
                const bool gdalHas = warped.at(1, col, row) > 0;
                const bool oursHas = !ilIsBackground(img, col, row);
                gdalCovered += gdalHas;
                if (gdalHas != oursHas)
                    ++coverDiffers;
                if (gdalHas && oursHas) {
                    ++bothCovered;
                    // A grey raster: red, green and blue carry the value.
                    if (std::abs(ilChannel(img, col, row, 0) - int(warped.at(0, col, row))) <= 8)
                        ++valueClose;
                }
            }
        ASSERT_GT(gdalCovered, size * size / 4);
        // The outline agrees but for a pixel's width along its edge.
        EXPECT_LT(coverDiffers, gdalCovered * 6 / 100) << coverDiffers << " of " << gdalCovered;
        // Nearly every pixel shows the cell GDAL shows (or one next to it
        // of almost the same value).
        EXPECT_GT(valueClose, bothCovered * 90 / 100) << valueClose << " of " << bothCovered;
    }
}

// A lat-lon image of a whole hemisphere in web Mercator: drawn east of the
// prime meridian only, up to the latitudes the projection reaches.
TEST_F(ImageLayer, HemisphereInWebMercator) {
    const double world = 20037508.342789244;
    addService("east",
               ilEnvelope(-world, -world, world, world) +
                   "<IMAGESIZE width=\"256\" height=\"256\" />" +
                   "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"3857\" />",
               "<LAYER type=\"image\" name=\"E\" id=\"e\"><DATASET name=\"east.tif\" "
               "workspace=\"img\" /><COORDSYS id=\"4326\" /></LAYER>");
    std::string body;
    RdDecoded img = draw("east",
                         ilEnvelope(-world, -world, world, world) +
                             "<IMAGESIZE width=\"256\" height=\"256\" />",
                         body);
    ASSERT_EQ(img.width, 256) << body;
    IlGrid warped = ilGdalWarp(ilRasterDir() + "/east.tif", -world, -world, world, world, 256, 256);
    // East.tif's own alpha band is the warper's alpha band.
    ASSERT_EQ(warped.bands, 4);
    int differ = 0, covered = 0;
    for (int row = 0; row < 256; ++row)
        for (int col = 0; col < 256; ++col) {
            const bool gdalHas = warped.at(3, col, row) > 0;
            covered += gdalHas;
            if (gdalHas != !ilIsBackground(img, col, row))
                ++differ;
        }
    EXPECT_GT(covered, 256 * 100);
    EXPECT_LT(differ, covered * 3 / 100) << differ << " of " << covered;
    // West of the prime meridian stays background.
    EXPECT_TRUE(ilIsBackground(img, 64, 128));
}

// GET_RASTER_INFO answers the values GDAL reads from the cell under the
// point, one BAND per band GDAL describes.
TEST_F(ImageLayer, RasterInfoAnswersTheCellGdalReads) {
    addService("info", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               kIlRgbLayer +
                   "<LAYER type=\"image\" name=\"F\" id=\"float\"><DATASET name=\"float.tif\" "
                   "workspace=\"img\" /></LAYER>");
    struct Case {
        const char* layer;
        const char* file;
        double x, y;
        int col, row;
    } cases[] = {{"rgb", "rgb.tif", 10.5, 290.5, 10, 9},
                 {"RGB", "rgb.tif", 399.2, 0.3, 399, 299},
                 {"float", "float.tif", 123, 77, 12, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const std::string path = ilRasterDir() + "/" + c.file;
        std::string answer =
            request("info", std::string("<GET_RASTER_INFO layerid=\"") + c.layer + "\" x=\"" +
                                ilNumber(c.x) + "\" y=\"" + ilNumber(c.y) + "\" />");
        ASSERT_NE(answer.find("<RASTER_INFO>"), std::string::npos) << answer;
        // GDAL's description of the file: its bands.
        GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
        char* info = GDALInfo(ds, nullptr);
        int described = 0;
        for (const char* p = info; (p = std::strstr(p, "\nBand ")) != nullptr; ++p)
            ++described;
        CPLFree(info);
        IlGrid cell = ilGdalRead(ds, c.col, c.row, 1, 1, 1, 1);
        GDALClose(ds);
        int bands = 0;
        for (size_t at = 0; (at = answer.find("<BAND number=", at)) != std::string::npos; ++at) {
            const size_t v = answer.find("value=\"", at) + 7;
            const double value = std::strtod(answer.c_str() + v, nullptr);
            EXPECT_DOUBLE_EQ(value, cell.at(bands, 0, 0)) << answer;
            ++bands;
        }
        EXPECT_EQ(bands, described) << answer;
        EXPECT_EQ(bands, cell.bands);
    }
}

// 32-bit cells keep their sign: an unsigned cell above the signed range
// and a negative signed one come back as the file holds them.
TEST_F(ImageLayer, RasterInfoOfThirtyTwoBitCells) {
    mkdir(dir.file("cells").c_str(), 0750);
    const struct {
        const char* file;
        GDALDataType type;
        double value;
        const char* text;
    } cases[] = {{"unsigned.tif", GDT_UInt32, 4000000000.0, "value=\"4000000000\""},
                 {"signed.tif", GDT_Int32, -2000000000.0, "value=\"-2000000000\""}};
    std::string layers;
    for (const auto& c : cases) {
        GDALDatasetH ds =
            GDALCreate(GDALGetDriverByName("GTiff"),
                       dir.file(std::string("cells/") + c.file).c_str(), 2, 2, 1, c.type, nullptr);
        ASSERT_NE(ds, nullptr);
        double geo[6] = {0, 10, 0, 20, 0, -10};
        GDALSetGeoTransform(ds, geo);
        double values[4] = {c.value, 1, 2, 3};
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 2, 2, values, 2, 2,
                               GDT_Float64, 0, 0),
                  CE_None);
        GDALClose(ds);
        layers += std::string("<LAYER type=\"image\" name=\"") + c.file + "\" id=\"" + c.file +
                  "\"><DATASET name=\"" + c.file + "\" workspace=\"img\" /></LAYER>";
    }
    addService("cells", ilEnvelope(0, 0, 20, 20) + "<IMAGESIZE width=\"20\" height=\"20\" />",
               layers, dir.file("cells"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string answer = request("cells", std::string("<GET_RASTER_INFO layerid=\"") +
                                                        c.file + "\" x=\"5\" y=\"15\" />");
        EXPECT_NE(answer.find(c.text), std::string::npos) << answer;
    }
}

TEST_F(ImageLayer, RasterInfoRefusals) {
    addService("info", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               kIlRgbLayer);
    // Outside the raster, and a layer id the service does not have.
    std::string outside = request("info", "<GET_RASTER_INFO layerid=\"rgb\" x=\"-20\" y=\"10\" />");
    EXPECT_NE(outside.find("<ERROR"), std::string::npos) << outside;
    EXPECT_NE(outside.find("no value at the point"), std::string::npos) << outside;
    std::string unknown =
        request("info", "<GET_RASTER_INFO layerid=\"nothere\" x=\"10\" y=\"10\" />");
    EXPECT_NE(unknown.find("<ERROR"), std::string::npos) << unknown;
    EXPECT_NE(unknown.find("no image layer with the id nothere"), std::string::npos) << unknown;
}

// The service information describes the image layer with the raster's
// extent as GDAL gives its corners.
TEST_F(ImageLayer, ServiceInformationGivesTheRastersExtent) {
    addService("info", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               "<LAYER type=\"image\" name=\"UTM\" id=\"utm\"><DATASET "
               "name=\"utmsmall_topleft_26711.tif\" workspace=\"img\" /></LAYER>");
    std::string answer = request("info", "<GET_SERVICE_INFO />");
    const size_t at = answer.find("<LAYERINFO type=\"image\"");
    ASSERT_NE(at, std::string::npos) << answer;
    EXPECT_NE(answer.find("name=\"UTM\"", at), std::string::npos);
    GDALDatasetH ds =
        GDALOpen((ilRasterDir() + "/utmsmall_topleft_26711.tif").c_str(), GA_ReadOnly);
    double geo[6];
    GDALGetGeoTransform(ds, geo);
    const double expected[4] = {geo[0], geo[3] + GDALGetRasterYSize(ds) * geo[5],
                                geo[0] + GDALGetRasterXSize(ds) * geo[1], geo[3]};
    GDALClose(ds);
    const char* names[4] = {"minx", "miny", "maxx", "maxy"};
    const size_t envelope = answer.find("<ENVELOPE", at);
    ASSERT_NE(envelope, std::string::npos) << answer;
    for (int i = 0; i < 4; ++i) {
        const size_t v = answer.find(std::string(names[i]) + "=\"", envelope);
        ASSERT_NE(v, std::string::npos);
        EXPECT_NEAR(std::strtod(answer.c_str() + v + std::strlen(names[i]) + 2, nullptr),
                    expected[i], 1e-6)
            << names[i];
    }
}

// The same raster (its layer naming its system) seen from the far side of
// the earth: an orthographic map centred on the point opposite the raster
// reaches none of its corners, so
// the layer's information has no envelope (neither the raster's own
// coordinates nor zeros); a map centred on the raster has one there.
TEST_F(ImageLayer, ServiceInformationLeavesOutAnExtentTheMapCannotShow) {
    auto ortho = [](int lon, int lat) {
        return std::string("<FEATURECOORDSYS string=\"PROJCS[&quot;Ortho&quot;,GEOGCS[&quot;GCS_"
                           "WGS_1984&quot;,DATUM[&quot;D_WGS_1984&quot;,SPHEROID[&quot;WGS_1984&"
                           "quot;,6378137.0,298.257223563]],PRIMEM[&quot;Greenwich&quot;,0.0],"
                           "UNIT[&quot;Degree&quot;,0.0174532925199433]],PROJECTION[&quot;"
                           "Orthographic&quot;],PARAMETER[&quot;False_Easting&quot;,0.0],"
                           "PARAMETER[&quot;False_Northing&quot;,0.0],PARAMETER[&quot;Longitude_"
                           "Of_Center&quot;,") +
               std::to_string(lon) + "],PARAMETER[&quot;Latitude_Of_Center&quot;," +
               std::to_string(lat) + "],UNIT[&quot;Meter&quot;,1.0]]\" />";
    };
    const struct {
        const char* service;
        int lon, lat;
        bool envelope;
    } cases[] = {{"near", -117, 34, true}, {"far", 63, -34, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        addService(
            c.service,
            ilEnvelope(-1e6, -1e6, 1e6, 1e6) + "<IMAGESIZE width=\"100\" height=\"100\" />" +
                ortho(c.lon, c.lat),
            "<LAYER type=\"image\" name=\"UTM\" id=\"utm\"><DATASET "
            "name=\"utmsmall_topleft_26711.tif\" workspace=\"img\" /><COORDSYS id=\"26711\" />"
            "</LAYER>");
        const std::string answer = request(c.service, "<GET_SERVICE_INFO envelope=\"true\" />");
        const size_t at = answer.find("<LAYERINFO type=\"image\"");
        ASSERT_NE(at, std::string::npos) << answer;
        const size_t end = answer.find("</LAYERINFO>", at);
        ASSERT_NE(end, std::string::npos) << answer;
        const std::string layer = answer.substr(at, end - at);
        EXPECT_EQ(layer.find("<ENVELOPE") != std::string::npos, c.envelope) << layer;
        EXPECT_EQ(layer.find("minx=\"0\" miny=\"0\" maxx=\"0\""), std::string::npos) << layer;
    }
}

// A grey raster with a colour-map file beside it (the image name and
// ".clr"), whose colours the
// service's RASTER_RENDERER replaces: every pixel has the colour of its
// cell's value range, and the service information writes the map back.
TEST_F(ImageLayer, ColourMapOfTheServiceReplacesTheFilesColours) {
    mkdir(dir.file("grey").c_str(), 0750);
    dir.write("grey/grey.tif", ilReadAll(ilRasterDir() + "/grey.tif"));
    dir.write("grey/grey.wld", ilReadAll(ilRasterDir() + "/grey.wld"));
    dir.write("grey/grey.tif.clr", "0 10 10 10\n255 250 250 250\n");
    addService(
        "ramp", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"40\" height=\"30\" />",
        "<LAYER type=\"image\" name=\"Grey\" id=\"grey\"><DATASET name=\"grey.tif\" "
        "workspace=\"img\" /><RASTER_RENDERER>"
        "<RASTER_RANGE lower=\"0\" upper=\"100\" color=\"255,0,0\" label=\"low &amp; dark\" />"
        "<RASTER_RANGE lower=\"100\" upper=\"100\" color=\"0,0,0\" />"
        "<RASTER_EXACT value=\"200\" color=\"0,255,0\" transparency=\"1\" />"
        "<RASTER_OTHER color=\"0,0,255\" />"
        "</RASTER_RENDERER></LAYER>",
        dir.file("grey"));
    std::string body;
    RdDecoded img =
        draw("ramp", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"40\" height=\"30\" />", body);
    ASSERT_EQ(img.width, 40) << body;
    IlGrid gdal = ilGdalReadFile(ilRasterDir() + "/grey.tif", 0, 0, 40, 30, 40, 30);
    int wrong = 0;
    for (int row = 0; row < 30; ++row)
        for (int col = 0; col < 40; ++col) {
            const int v = int(gdal.at(0, col, row));
            const int expected[3] = {v < 100 ? 255 : 0, v == 200 ? 255 : 0,
                                     v >= 100 && v != 200 ? 255 : 0};
            for (int b = 0; b < 3; ++b)
                if (ilChannel(img, col, row, b) != expected[b])
                    ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    std::string info = request("ramp", "<GET_SERVICE_INFO />");
    EXPECT_NE(info.find("<RASTER_RENDERER>"), std::string::npos) << info;
    EXPECT_NE(info.find("<RASTER_RANGE lower=\"0\" upper=\"100\" color='255,0,0' "
                        "transparency=\"1\" label=\"low &amp; dark\" equality=\"lower\" />"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("<RASTER_EXACT value=\"200\" color='0,255,0' transparency=\"1\" "
                        "label=\"200\" />"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("<RASTER_OTHER color='0,0,255' transparency=\"1\" label=\"Out of "
                        "range\" />"),
              std::string::npos)
        << info;
    // The inverted range is left out.
    EXPECT_EQ(info.find("lower=\"100\""), std::string::npos) << info;
}

// A request's own colours for a raster stay in that request: a layer of the
// request over the service's raster with a two-colour RASTER_RENDERER draws
// in those colours, and the next plain request is drawn, and the service
// described, with the service's own colours again.
TEST_F(ImageLayer, ARequestsColourMapLeavesTheServicesAlone) {
    mkdir(dir.file("grey").c_str(), 0750);
    dir.write("grey/grey.tif", ilReadAll(ilRasterDir() + "/grey.tif"));
    dir.write("grey/grey.wld", ilReadAll(ilRasterDir() + "/grey.wld"));
    dir.write("grey/grey.tif.clr", "0 10 10 10\n255 250 250 250\n");
    const std::string area =
        ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"40\" height=\"30\" />";
    std::string service =
        ilService("mine", dir.file("images"), area, dir.file("grey"),
                  "<LAYER type=\"image\" name=\"Grey\" id=\"grey\"><DATASET name=\"grey.tif\" "
                  "workspace=\"img\" /><RASTER_RENDERER>"
                  "<RASTER_RANGE lower=\"0\" upper=\"256\" color=\"255,0,0\" label=\"service\" />"
                  "</RASTER_RENDERER></LAYER>");
    // Requests may bring layers of their own.
    service.replace(service.find("<MAP>"), 5, "<MAP dynamic=\"true\">");
    Answer added = host.post("/admin", service, {}, host.adminPort());
    ASSERT_NE(added.body.find("<OK"), std::string::npos) << added.body;
    const std::string infoBefore = request("mine", "<GET_SERVICE_INFO />");
    ASSERT_NE(infoBefore.find("label=\"service\""), std::string::npos) << infoBefore;

    IlGrid gdal = ilGdalReadFile(ilRasterDir() + "/grey.tif", 0, 0, 40, 30, 40, 30);
    struct Case {
        const char* what;
        std::string inner;
        bool own; // drawn with the request's two colours
    } cases[] = {
        {"with its own colours",
         "<PROPERTIES>" + area +
             "<LAYERLIST><LAYERDEF id=\"grey\" visible=\"false\" /></LAYERLIST></PROPERTIES>"
             "<LAYER type=\"image\" name=\"Mine\" id=\"other\"><DATASET name=\"grey.tif\" "
             "workspace=\"img\" /><RASTER_RENDERER>"
             "<RASTER_RANGE lower=\"0\" upper=\"128\" color=\"0,255,0\" label=\"dark\" />"
             "<RASTER_RANGE lower=\"128\" upper=\"256\" color=\"0,0,255\" label=\"light\" />"
             "</RASTER_RENDERER></LAYER>",
         true},
        {"plain", "<PROPERTIES>" + area + "</PROPERTIES>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = request("mine", "<GET_IMAGE>" + c.inner + "</GET_IMAGE>");
        const std::string file = ilOutputFile(body);
        ASSERT_FALSE(file.empty()) << body;
        RdDecoded img = rdDecodePng(ilReadAll(dir.file("images/" + file)));
        ASSERT_EQ(img.width, 40) << body;
        int wrong = 0;
        for (int row = 0; row < 30; ++row)
            for (int col = 0; col < 40; ++col) {
                const bool dark = gdal.at(0, col, row) < 128;
                const int expected[3] = {c.own ? 0 : 255, c.own && dark ? 255 : 0,
                                         c.own && !dark ? 255 : 0};
                for (int b = 0; b < 3; ++b)
                    wrong += ilChannel(img, col, row, b) != expected[b] ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(request("mine", "<GET_SERVICE_INFO />"), infoBefore);
}

// A float raster whose no-data cells hold NaN, drawn through a colour map
// with classes on both sides of the middle entry: a NaN cell is in no class
// and takes the other colour.
TEST_F(ImageLayer, NotANumberTakesTheOtherColour) {
    mkdir(dir.file("nan").c_str(), 0750);
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), dir.file("nan/nan.tif").c_str(), 4,
                                 1, 1, GDT_Float32, nullptr);
    ASSERT_NE(ds, nullptr);
    double geo[6] = {0, 10, 0, 10, 0, -10};
    GDALSetGeoTransform(ds, geo);
    GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), std::nan(""));
    float values[4] = {std::nanf(""), 1, 2, 3};
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 4, 1, values, 4, 1,
                           GDT_Float32, 0, 0),
              CE_None);
    GDALClose(ds);
    dir.write("nan/nan.tif.clr", "1 1 1 1\n2 2 2 2\n3 3 3 3\n");
    const std::string area = ilEnvelope(0, 0, 40, 10) + "<IMAGESIZE width=\"4\" height=\"1\" />";
    addService("nan", area,
               "<LAYER type=\"image\" name=\"Nan\" id=\"nan\"><DATASET name=\"nan.tif\" "
               "workspace=\"img\" /><RASTER_RENDERER>"
               "<RASTER_EXACT value=\"1\" color=\"255,0,0\" />"
               "<RASTER_EXACT value=\"2\" color=\"0,255,0\" />"
               "<RASTER_EXACT value=\"3\" color=\"255,255,0\" />"
               "<RASTER_OTHER color=\"0,0,255\" /></RASTER_RENDERER></LAYER>",
               dir.file("nan"));
    std::string body;
    RdDecoded img = draw("nan", area, body);
    ASSERT_EQ(img.width, 4) << body;
    const int expected[4][3] = {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}};
    for (int col = 0; col < 4; ++col)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(ilChannel(img, col, 0, b), expected[col][b]) << col << " " << b;
}

// Two lat-lon halves of the world under Natural Earth countries: the
// countries (a later layer) cover the rasters, the sea shows the rasters as
// GDAL reads them.
TEST_F(ImageLayer, RastersUnderVectorLayers) {
    addService("world",
               ilEnvelope(-180, -90, 180, 90) + "<IMAGESIZE width=\"360\" height=\"180\" />",
               "<LAYER type=\"image\" name=\"West\" id=\"west\"><DATASET name=\"west.tif\" "
               "workspace=\"img\" /></LAYER>"
               "<LAYER type=\"image\" name=\"East\" id=\"east\"><DATASET name=\"east.tif\" "
               "workspace=\"img\" /></LAYER>"
               "<LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\">"
               "<DATASET name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" />"
               "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"0,160,0\" "
               "boundarycolor=\"0,160,0\" /></SIMPLERENDERER></LAYER>",
               ilRasterDir(),
               "<SHAPEWORKSPACE name=\"ne\" directory=\"" + env("ORU_TEST_SOURCE_DIR") +
                   "/RequestModel/tests/fixtures\" />");
    std::string body;
    RdDecoded img =
        draw("world", ilEnvelope(-180, -90, 180, 90) + "<IMAGESIZE width=\"360\" height=\"180\" />",
             body);
    ASSERT_EQ(img.width, 360) << body;
    struct Probe {
        double lon, lat;
        const char* file; // null: a country
    } probes[] = {{30, 25, nullptr},     {-50, -10, nullptr},    {80, -30, "east.tif"},
                  {-150, 0, "west.tif"}, {160, -40, "east.tif"}, {-30, 30, "west.tif"}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.lon) + " " + std::to_string(p.lat));
        const int col = int(p.lon + 180), row = int(90 - p.lat);
        if (!p.file) {
            EXPECT_EQ(ilChannel(img, col, row, 0), 0);
            EXPECT_EQ(ilChannel(img, col, row, 1), 160);
            EXPECT_EQ(ilChannel(img, col, row, 2), 0);
            continue;
        }
        // The raster's cell under the pixel's centre (0.703125 degrees a cell).
        const double x0 = std::string(p.file) == "east.tif" ? 0 : -180;
        const int cellCol = int((p.lon + 0.5 - x0) / 0.703125);
        const int cellRow = int((90 - (p.lat - 0.5)) / 0.703125);
        IlGrid cell = ilGdalReadFile(ilRasterDir() + "/" + p.file, cellCol, cellRow, 1, 1, 1, 1);
        ASSERT_EQ(cell.bands, 4);
        // The cell's colour as opaque as its alpha band says, over the
        // map's background (200, 220, 255), which nothing else drew there.
        const int alpha = int(cell.at(3, 0, 0));
        const int background[3] = {200, 220, 255};
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(ilChannel(img, col, row, b),
                        (int(cell.at(b, 0, 0)) * alpha + background[b] * (255 - alpha) + 127) / 255,
                        1)
                << b << " alpha " << alpha;
    }
}

// A GDAL copy of a file's first three bands into `target`.
void ilCopyColourBands(const std::string& source, const std::string& target) {
    std::vector<std::string> args = {"-of", "GTiff", "-b", "1", "-b", "2", "-b", "3"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
    GDALDatasetH src = GDALOpen(source.c_str(), GA_ReadOnly);
    ASSERT_NE(src, nullptr);
    GDALDatasetH out = GDALTranslate(target.c_str(), src, options, nullptr);
    GDALTranslateOptionsFree(options);
    ASSERT_NE(out, nullptr);
    GDALClose(out);
    GDALClose(src);
}

// A directory of images drawn as one layer: the two halves of the world
// (their colour bands, copied by GDAL) in a directory of their own, with a
// text file beside them; each pixel is the cell GDAL reads from the image
// under it. Maps over both, the east half alone and the middle.
TEST_F(ImageLayer, ImageDirectoryDrawsEveryImage) {
    const std::string images = dir.file("halves");
    ASSERT_EQ(mkdir(images.c_str(), 0750), 0);
    for (const char* name : {"west.tif", "east.tif"})
        ilCopyColourBands(ilRasterDir() + "/" + name, images + "/" + name);
    std::ofstream(images + "/readme.txt") << "not an image\n";
    addService("dir", ilEnvelope(-180, -90, 180, 90) + "<IMAGESIZE width=\"512\" height=\"256\" />",
               "<LAYER type=\"image\" name=\"Halves\" id=\"halves\"><DATASET "
               "name=\"*ImageDirectory\" workspace=\"img\" /></LAYER>",
               images);
    const IlGrid west = ilGdalReadFile(images + "/west.tif", 0, 0, 256, 256, 256, 256);
    const IlGrid east = ilGdalReadFile(images + "/east.tif", 0, 0, 256, 256, 256, 256);
    ASSERT_EQ(west.bands, 3);
    ASSERT_EQ(east.bands, 3);
    struct Case {
        double minx, maxx;
        int width;
        int firstCell; // the cell column of the map's left edge, counted over both images
    } cases[] = {{-180, 180, 512, 0}, {0, 180, 256, 256}, {-90, 90, 256, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minx);
        std::string body;
        RdDecoded img = draw("dir",
                             ilEnvelope(c.minx, -90, c.maxx, 90) + "<IMAGESIZE width=\"" +
                                 std::to_string(c.width) + "\" height=\"256\" />",
                             body);
        ASSERT_EQ(img.width, c.width) << body;
        ASSERT_EQ(img.height, 256);
        int differing = 0;
        for (int row = 0; row < 256; ++row)
            for (int col = 0; col < c.width; ++col) {
                const int cell = c.firstCell + col;
                const IlGrid& source = cell < 256 ? west : east;
                for (int b = 0; b < 3; ++b)
                    if (ilChannel(img, col, row, b) != int(source.at(b, cell % 256, row)))
                        ++differing;
            }
        EXPECT_EQ(differing, 0);
    }
    // The layer's extent is the one around both images.
    const std::string info = request("dir", "<GET_SERVICE_INFO />");
    const size_t at = info.find("<LAYERINFO type=\"image\"");
    ASSERT_NE(at, std::string::npos) << info;
    const size_t envelope = info.find("<ENVELOPE", at);
    ASSERT_NE(envelope, std::string::npos) << info;
    const struct {
        const char* name;
        double value;
    } corners[] = {{"minx", -180}, {"miny", -90}, {"maxx", 180}, {"maxy", 90}};
    for (const auto& corner : corners) {
        const size_t v = info.find(std::string(corner.name) + "=\"", envelope);
        ASSERT_NE(v, std::string::npos) << corner.name;
        EXPECT_NEAR(std::strtod(info.c_str() + v + std::strlen(corner.name) + 2, nullptr),
                    corner.value, 1e-6)
            << corner.name;
    }
}

// rgb.tif cut by GDAL into a left and a right part, each a GeoTIFF of its
// own in one directory: the directory drawn cell for cell, and halved, is
// the whole file as GDAL reads it.
TEST_F(ImageLayer, ImageDirectoryPartsMakeTheWholeRaster) {
    const std::string images = dir.file("parts");
    ASSERT_EQ(mkdir(images.c_str(), 0750), 0);
    const std::string whole = ilRasterDir() + "/rgb.tif";
    struct Part {
        const char* name;
        int x0, width;
    } parts[] = {{"left.tif", 0, 150}, {"right.tif", 150, 250}};
    for (const Part& part : parts) {
        std::vector<std::string> args = {"-of",
                                         "GTiff",
                                         "-srcwin",
                                         std::to_string(part.x0),
                                         "0",
                                         std::to_string(part.width),
                                         "300",
                                         "-a_ullr",
                                         std::to_string(part.x0),
                                         "300",
                                         std::to_string(part.x0 + part.width),
                                         "0"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
        GDALDatasetH src = GDALOpen(whole.c_str(), GA_ReadOnly);
        ASSERT_NE(src, nullptr);
        GDALDatasetH out = GDALTranslate((images + "/" + part.name).c_str(), src, options, nullptr);
        GDALTranslateOptionsFree(options);
        ASSERT_NE(out, nullptr);
        GDALClose(out);
        GDALClose(src);
    }
    addService("parts", ilEnvelope(0, 0, 400, 300) + "<IMAGESIZE width=\"400\" height=\"300\" />",
               "<LAYER type=\"image\" name=\"Parts\" id=\"parts\"><DATASET "
               "name=\"*ImageDirectory\" workspace=\"img\" /></LAYER>",
               images);
    drawnAsGdalReads("parts", whole);
    // GET_RASTER_INFO gives the values of the part under the point.
    struct Probe {
        double x, y;
        int col, row;
    } probes[] = {{10.5, 290.5, 10, 9},
                  {149.5, 0.5, 149, 299},
                  {150.5, 150.5, 150, 149},
                  {399.2, 0.3, 399, 299}};
    const IlGrid cells = ilGdalReadFile(whole, 0, 0, 400, 300, 400, 300);
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.x);
        const std::string answer =
            request("parts", "<GET_RASTER_INFO layerid=\"parts\" x=\"" + ilNumber(p.x) + "\" y=\"" +
                                 ilNumber(p.y) + "\" />");
        int bands = 0;
        for (size_t at = 0; (at = answer.find("<BAND number=", at)) != std::string::npos; ++at) {
            const size_t v = answer.find("value=\"", at) + 7;
            EXPECT_DOUBLE_EQ(std::strtod(answer.c_str() + v, nullptr),
                             cells.at(bands, p.col, p.row))
                << answer;
            ++bands;
        }
        EXPECT_EQ(bands, 3) << answer;
    }
}

// An image directory without images makes no layer: the service is refused
// with the layer's warning, and the log says why.
TEST_F(ImageLayer, EmptyImageDirectoryIsRefused) {
    const std::string images = dir.file("nothing");
    ASSERT_EQ(mkdir(images.c_str(), 0750), 0);
    std::ofstream(images + "/readme.txt") << "not an image\n";
    Answer added = host.post(
        "/admin",
        ilService("none", dir.file("images"),
                  ilEnvelope(-180, -90, 180, 90) + "<IMAGESIZE width=\"64\" height=\"32\" />",
                  images,
                  "<LAYER type=\"image\" name=\"Nothing\" id=\"nothing\"><DATASET "
                  "name=\"*ImageDirectory\" workspace=\"img\" /></LAYER>"),
        {}, host.adminPort());
    EXPECT_NE(added.body.find("no usable layer"), std::string::npos) << added.body;
    const std::string log = dir.read("kellhost.log");
    EXPECT_NE(log.find("The images of the workspace img cannot be read as one catalogue"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The layer nothing cannot be made"), std::string::npos) << log;
}

} // namespace
