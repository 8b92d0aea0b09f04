// Engine rasters drawn by the image service the way a user gets them: three
// GeoTIFFs (three colour bands, a band with a colour table, a grey band)
// stored into raster columns of the test instance through the engine
// client's raster insert, and the image service loaded by the real kellhost
// over loopback HTTP drawing each both from the file (GDAL source, image
// workspace) and from its raster column (engine workspace). The file drawn
// by the same service is the reference.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gdal.h>
#include <gtest/gtest.h>

#include "HostTestKit.h"
#include "ZelHostKit.h"
#include "ZelRasterTestTables.h"
#include "ZelTestInstance.h"
#include "zel.h"
#include "zel_raster.h"

using namespace hosttest;

namespace kzrhost {

// The rasters lie over the county of the test streets, in cells of a
// power of two of a degree (exact in binary, so that both sources put every
// cell edge at the same place): 1.5625 by 1.171875 degrees from (-111.625,
// 47.25) down.
const double kWest = -111.625, kNorth = 47.25, kWide = 1.5625, kHigh = 1.171875;
const double kSouth = kNorth - kHigh, kEast = kWest + kWide;

// A raster file as GDAL reads it: band-major bytes, and the colour table
// (red, green, blue, alpha per entry) of its first band.
struct Raster {
    int width = 0, height = 0, bands = 0;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> colours;
};

Raster readRaster(const std::string& path) {
    Raster r;
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds)
        return r;
    r.width = GDALGetRasterXSize(ds);
    r.height = GDALGetRasterYSize(ds);
    r.bands = GDALGetRasterCount(ds);
    const size_t plane = size_t(r.width) * r.height;
    r.pixels.resize(plane * r.bands);
    for (int b = 0; b < r.bands; ++b)
        if (GDALRasterIO(GDALGetRasterBand(ds, b + 1), GF_Read, 0, 0, r.width, r.height,
                         r.pixels.data() + plane * b, r.width, r.height, GDT_Byte, 0, 0) != CE_None)
            r.pixels.clear();
    if (GDALColorTableH table = GDALGetRasterColorTable(GDALGetRasterBand(ds, 1)))
        for (int i = 0; i < GDALGetColorEntryCount(table); ++i) {
            const GDALColorEntry* e = GDALGetColorEntry(table, i);
            for (short v : {e->c1, e->c2, e->c3, e->c4})
                r.colours.push_back(static_cast<unsigned char>(v));
        }
    GDALClose(ds);
    return r;
}

// The raster's scan lines for the insert, band after band.
struct Lines {
    const Raster* raster = nullptr;
    long next = 0;
    static LONG callback(void* data, void** pixels, LONG* count, void** mask, LONG* maskLength) {
        auto* l = static_cast<Lines*>(data);
        *mask = nullptr;
        *maskLength = 0;
        const long all = long(l->raster->height) * l->raster->bands;
        *count = l->next < all ? l->raster->width : 0;
        *pixels = const_cast<unsigned char*>(l->raster->pixels.data()) +
                  size_t(l->next) * l->raster->width;
        l->next += *count > 0 ? 1 : 0;
        return 0;
    }
};

// The columns `from` to `to` (excluded) of a raster.
Raster columnsOf(const Raster& r, int from, int to) {
    Raster part = r;
    part.width = to - from;
    part.pixels.clear();
    for (int b = 0; b < r.bands; ++b)
        for (int row = 0; row < r.height; ++row) {
            const auto* line = r.pixels.data() + (size_t(b) * r.height + row) * r.width;
            part.pixels.insert(part.pixels.end(), line + from, line + to);
        }
    return part;
}

// Stores `r` into `table`.IMAGE (replacing an earlier table), its cells
// over the rectangle above, in a lat-lon column: 8-bit bands in tiles of 64
// with every pyramid level (nearest neighbour) and the file's colour table.
// With `parts` above 1 the raster is cut into that many strips side by
// side, each a row of its own. The failed call, or empty.
std::string storeRaster(ZE_CONNECTION c, const char16_t* table, const Raster& r, int parts = 1) {
    ZE_rastercolumn_deleteW(c, table, u"IMAGE");
    ZE_table_deleteW(c, table);
    const ZE_COLUMN_DEFW id = kzrws::columnDef(u"ID", ZE_INT32_TYPE, 10);
    const double cellX = kWide / r.width, cellY = kHigh / r.height;
    ZE_COORDREF ref = nullptr;
    ZE_RASCOLINFO* column = nullptr;
    std::string failed;
    auto step = [&](const char* what, int rc) {
        if (failed.empty() && rc != 0)
            failed = std::string(what) + " " + std::to_string(rc);
        return failed.empty();
    };
    step("table", ZE_table_createW(c, table, 1, &id, nullptr)) &&
        step("coordref", ZE_coordref_create(&ref)) &&
        step("coordref id", ZE_coordref_set_by_id(ref, 4326)) &&
        step("xy", ZE_coordref_set_xy(ref, -400, -400, 1000000)) &&
        step("rascolinfo", ZE_rascolinfo_create(&column)) &&
        step("names", ZE_rascolinfo_set_raster_columnW(column, table, u"IMAGE")) &&
        step("column coordref", ZE_rascolinfo_set_coordref(column, ref)) &&
        step("column", ZE_rastercolumn_create(c, column));
    for (int k = 0; k < parts && failed.empty(); ++k) {
        const int from = r.width * k / parts, to = r.width * (k + 1) / parts;
        Raster part = columnsOf(r, from, to);
        // The envelope runs between the centres of the corner cells.
        const ZE_ENVELOPE extent{kWest + (from + 0.5) * cellX, kSouth + cellY / 2,
                                 kWest + (to - 0.5) * cellX, kNorth - cellY / 2};
        Lines lines;
        lines.raster = &part;
        ZE_RASTERATTR* attr = nullptr;
        step("rasterattr", ZE_rasterattr_create(&attr, 1)) &&
            step("size", ZE_rasterattr_set_image_size(attr, part.width, part.height, part.bands)) &&
            step("tiles", ZE_rasterattr_set_tile_size(attr, 64, 64)) &&
            step("type", ZE_rasterattr_set_pixel_type(attr, ZE_PIXEL_8BIT_U)) &&
            step("compression",
                 ZE_rasterattr_set_compression_type(attr, ZE_RASTER_COMPRESSION_LZ77)) &&
            step("pyramid",
                 ZE_rasterattr_set_pyramid_info(attr, -1, 0, ZE_RASTER_INTERPOLATION_NEAREST)) &&
            step("extent", ZE_rasterattr_set_extent(attr, &extent)) &&
            (part.colours.empty() ||
             step("colormap", ZE_rasterattr_set_colormap(
                                  attr, ZE_RASTER_COLORMAP_RGBA, ZE_RASTER_COLORMAP_BYTE,
                                  LONG(part.colours.size() / 4), part.colours.data()))) &&
            step("callback", ZE_rasterattr_set_callback(attr, &Lines::callback, &lines));
        if (failed.empty())
            failed = kzrws::insertRaster(c, table, k + 1, attr);
        if (attr)
            ZE_rasterattr_free(attr);
    }
    if (column)
        ZE_rascolinfo_free(column);
    if (ref)
        ZE_coordref_free(ref);
    return failed;
}

std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.12f", v);
    return text;
}

std::string envelope(double minx, double miny, double maxx, double maxy) {
    return "<ENVELOPE minx=\"" + number(minx) + "\" miny=\"" + number(miny) + "\" maxx=\"" +
           number(maxx) + "\" maxy=\"" + number(maxy) + "\" />";
}

using zelhost::attr;

// A drawn map: red, green, blue per pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int col, int row) const {
        return rgb.data() + (size_t(row) * width + col) * 3;
    }
};

// The PNG a GET_IMAGE answer names (empty when there is none).
Picture pngPicture(const std::string& body, const TempDir& dir) {
    Picture p;
    const std::string url = attr(body, "url", body.find("<OUTPUT"));
    if (url.empty())
        return p;
    GDALDatasetH png =
        GDALOpen(dir.file("output/" + url.substr(url.rfind('/') + 1)).c_str(), GA_ReadOnly);
    if (!png)
        return p;
    p.width = GDALGetRasterXSize(png);
    p.height = GDALGetRasterYSize(png);
    const size_t plane = size_t(p.width) * p.height;
    std::vector<unsigned char> bands(plane * 3);
    bool read = GDALGetRasterCount(png) >= 3;
    for (int b = 0; read && b < 3; ++b)
        read = GDALRasterIO(GDALGetRasterBand(png, b + 1), GF_Read, 0, 0, p.width, p.height,
                            bands.data() + plane * b, p.width, p.height, GDT_Byte, 0, 0) == CE_None;
    GDALClose(png);
    if (!read)
        return Picture();
    p.rgb.resize(plane * 3);
    for (size_t i = 0; i < plane; ++i)
        for (int b = 0; b < 3; ++b)
            p.rgb[i * 3 + b] = bands[plane * b + i];
    return p;
}

// How two pictures of the same size differ: the pixels whose channels lie
// more than `slack` apart, those of them whose colour is not found within
// `slack` anywhere within one pixel around the same place of the other
// picture, and the largest difference of a channel.
struct Difference {
    long apart = 0, far = 0;
    int worst = 0;
};

Difference compare(const Picture& a, const Picture& b, int slack = 0) {
    Difference d;
    auto gap = [](const unsigned char* p, const unsigned char* q) {
        return std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
    };
    for (int row = 0; row < a.height; ++row)
        for (int col = 0; col < a.width; ++col) {
            const int g = gap(a.at(col, row), b.at(col, row));
            d.worst = std::max(d.worst, g);
            if (g <= slack)
                continue;
            ++d.apart;
            bool near = false;
            for (int j = std::max(row - 1, 0); !near && j <= std::min(row + 1, a.height - 1); ++j)
                for (int i = std::max(col - 1, 0); !near && i <= std::min(col + 1, a.width - 1);
                     ++i)
                    near = gap(a.at(col, row), b.at(i, j)) <= slack;
            d.far += near ? 0 : 1;
        }
    return d;
}

const char* const kBackground = "200,220,255";

bool isBackground(const unsigned char* p) {
    return p[0] == 200 && p[1] == 220 && p[2] == 255;
}

// The rasters of the tests: the fixture file and its table.
struct Stored {
    const char* file;
    const char16_t* table;
    const char* dataset;
};
const Stored kRasters[] = {
    {"rgb", u"KZRH_RGB", "KZRH_RGB.IMAGE"},
    {"pct22", u"KZRH_PCT", "KZRH_PCT.IMAGE"},
    {"grey", u"KZRH_GREY", "KZRH_GREY.IMAGE"},
};

std::string fixtures() {
    return env("ORU_TEST_SOURCE_DIR") + "/../../DataAccess/kellisGDAL/tests/fixtures";
}

std::string imageLayer(const std::string& id, const std::string& dataset,
                       const std::string& workspace, const std::string& extra = "") {
    return "<LAYER type=\"image\" name=\"Image\" id=\"" + id + "\"><DATASET name=\"" + dataset +
           "\" workspace=\"" + workspace + "\" />" + extra + "</LAYER>";
}

// A view of the rasters: an envelope given in cells of the 400 by 300
// raster from its upper-left corner, at an image size.
struct View {
    const char* what;
    double col0, row0, col1, row1;
    int width, height;
    // 0: the same picture; 1: where blocks end inside pixels, every pixel's
    // colour found within one pixel; 2: a pyramid level drawn, every
    // pixel's colour found within 4 units within one pixel.
    int tolerance;
};

std::string viewProperties(const View& v) {
    const double cell = kWide / 400;
    return envelope(kWest + v.col0 * cell, kNorth - v.row1 * cell, kWest + v.col1 * cell,
                    kNorth - v.row0 * cell) +
           "<IMAGESIZE width=\"" + std::to_string(v.width) + "\" height=\"" +
           std::to_string(v.height) + "\" />";
}

// A map in web Mercator around the rasters at 300 by 300 pixels (the
// envelope and size), with a tenth of their width as a margin.
std::string mercatorMap() {
    const double r = 6378137, pi = 3.14159265358979323846;
    auto x = [&](double lon) { return r * lon * pi / 180; };
    auto y = [&](double lat) { return r * std::log(std::tan(pi / 4 + lat * pi / 360)); };
    const double margin = (x(kEast) - x(kWest)) / 10;
    return envelope(x(kWest) - margin, y(kSouth) - margin, x(kEast) + margin, y(kNorth) + margin) +
           "<IMAGESIZE width=\"300\" height=\"300\" />";
}

const char* const kMercator = "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"3857\" />";

} // namespace kzrhost

namespace kzrh = kzrhost;

class ZelRasterHost : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_INSTANCE();
        ASSERT_FALSE(env("KELLHOST").empty());
        static std::string stored = "not yet";
        if (stored == "not yet") {
            stored.clear();
            zeltest::loadStreets(u"KZRH_STREETS");
            ZE_CONNECTION c = zeltest::Instance::get().connect();
            for (const kzrh::Stored& s : kzrh::kRasters) {
                kzrh::Raster r = kzrh::readRaster(kzrh::fixtures() + "/" + s.file + ".tif");
                if (r.pixels.empty())
                    stored += std::string(s.file) + " unread; ";
                else if (c)
                    stored += kzrh::storeRaster(c, s.table, r);
                // The colour raster again as two halves side by side.
                if (c && std::string(s.file) == "rgb" && !r.pixels.empty())
                    stored += kzrh::storeRaster(c, u"KZRH_HALVES", r, 2);
            }
            if (c)
                ZE_connection_free(c);
            else
                stored = "no connection";
        }
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(stored, "");
        for (const char* d : {"images", "output"})
            mkdir(dir.file(d).c_str(), 0750);
        // The files beside world files of the same rectangle.
        for (const kzrh::Stored& s : kzrh::kRasters) {
            std::ifstream in(kzrh::fixtures() + "/" + s.file + ".tif", std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            dir.write(std::string("images/") + s.file + ".tif", bytes.str());
            const kzrh::Raster r =
                kzrh::readRaster(dir.file(std::string("images/") + s.file + ".tif"));
            ASSERT_GT(r.width, 0) << s.file;
            const double cellX = kzrh::kWide / r.width, cellY = kzrh::kHigh / r.height;
            dir.write(std::string("images/") + s.file + ".wld",
                      kzrh::number(cellX) + "\n0\n0\n" + kzrh::number(-cellY) + "\n" +
                          kzrh::number(kzrh::kWest + cellX / 2) + "\n" +
                          kzrh::number(kzrh::kNorth - cellY / 2) + "\n");
        }
        dir.write("host.xml", configText(env("MAPSVC_LIBRARY"), 1,
                                         "  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n",
                                         "    <PARAMETER name=\"legend\" value=\"" +
                                             env("MAPSVC_TESTLEGEND") + "\" />\n"));
        ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
        up = true;
    }
    void TearDown() override {
        if (up)
            host.stop();
    }

    // An image service of `layers` over the image directory (workspace
    // "img"), the engine instance ("engine") and the streets' shapefile
    // ("shp"); `map` goes into the map's properties.
    void addService(const std::string& name, const std::string& layers,
                    const std::string& map = "") {
        const std::string body =
            velxml("<ADMIN><ADDSERVICE name=\"" + name + "\"><IMAGE type=\"PNG\" path=\"" +
                   dir.file("output") +
                   "\" url=\"http://127.0.0.1/output\" /><CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" />"
                   "</ENVIRONMENT><MAP><PROPERTIES>" +
                   kzrh::envelope(kzrh::kWest, kzrh::kSouth, kzrh::kEast, kzrh::kNorth) +
                   "<IMAGESIZE width=\"400\" height=\"300\" />" + map + "<BACKGROUND color=\"" +
                   kzrh::kBackground +
                   "\" /></PROPERTIES><WORKSPACES><IMAGEWORKSPACE name=\"img\" directory=\"" +
                   dir.file("images") + "\" />" +
                   zelhost::engineWorkspace("engine", zeltest::Instance::get().instanceName()) +
                   "<SHAPEWORKSPACE name=\"shp\" directory=\"" + zeltest::streetsDirectory() +
                   "\" /></WORKSPACES>" + layers + "</MAP></CONFIG></ADDSERVICE></ADMIN>");
        Answer added = host.post("/admin", body, {}, host.adminPort());
        ASSERT_NE(added.body.find("<OK"), std::string::npos) << added.body;
    }
    std::string ask(const std::string& service, const std::string& request) {
        return host.post("/velxml?ServiceName=" + service, velxml(request)).body;
    }
    kzrh::Picture draw(const std::string& service, const std::string& properties) {
        const std::string body = ask(service, "<REQUEST><GET_IMAGE><PROPERTIES>" + properties +
                                                  "</PROPERTIES></GET_IMAGE></REQUEST>");
        kzrh::Picture p = kzrh::pngPicture(body, dir);
        EXPECT_FALSE(p.rgb.empty()) << body;
        return p;
    }
    // The view drawn by the services `file` and `engine`: pictures of the
    // view's size, alike at its tolerance (the same picture, or every
    // channel within its slack found within one pixel); the engine's picture
    // is kept in `drawn` when given.
    void expectDrawnAlike(const std::string& file, const std::string& engine, const kzrh::View& v,
                          kzrh::Picture* drawn = nullptr) {
        const kzrh::Picture f = draw(file, kzrh::viewProperties(v));
        kzrh::Picture e = draw(engine, kzrh::viewProperties(v));
        ASSERT_EQ(f.width, v.width);
        ASSERT_EQ(e.width, f.width);
        ASSERT_EQ(e.height, f.height);
        // Channels apart by more than the level's slack and not found
        // within one pixel.
        const kzrh::Difference d = kzrh::compare(f, e, v.tolerance == 2 ? 4 : 0);
        if (v.tolerance == 0) {
            EXPECT_EQ(d.apart, 0) << d.far << " of them not found within a pixel";
        }
        EXPECT_EQ(d.far, 0) << "of " << d.apart << " pixels apart";
        if (drawn)
            *drawn = std::move(e);
    }

    TempDir dir;
    HostProcess host;
    bool up = false;
};

// Each raster drawn from its raster column is the same picture as the file
// drawn by GDAL: the whole raster cell for cell, a part magnified, a map
// that the raster covers only in part (the rest is the background), a
// corner magnified 1.6 times, the whole at 0.4 pixels a cell (where the
// engine draws its pyramid level of 2 units a cell), the whole small in a
// wide map (0.2 pixels a cell, the second level), and a map beside it.
//
// The engine hands the raster out in blocks of one tile row (64 rows) of
// the level it reads, at that level's resolution, and the graphics draws
// every block onto whole pixels: where a block ends inside a pixel it is
// stretched by up to half a pixel, so that a pixel near the middle of a
// cell edge may show the cell beside GDAL's (GDAL reads the file at the
// output size). Those pixels' colours are still found within one pixel of
// the same place in GDAL's picture. A pyramid level of 2^n cells a cell
// (nearest neighbour) holds one cell of each 2^n by 2^n block, so that a
// pixel may show a cell up to 2^n - 1 cells from GDAL's: the colours of the
// three-band test image change by about a unit a cell, so at the second
// level a pixel's colour is found within 4 units within one pixel (the
// edges of its inner rectangle may move by a pixel). The small rasters have
// no pyramid and are drawn exactly, also when the raster covers only a part
// of a wider map and the image service asks for that part's pixels.
TEST_F(ZelRasterHost, EngineRastersDrawAsTheirFiles) {
    for (const kzrh::Stored& s : kzrh::kRasters) {
        addService(std::string("f") + s.file,
                   kzrh::imageLayer("i", std::string(s.file) + ".tif", "img"));
        addService(std::string("e") + s.file, kzrh::imageLayer("i", s.dataset, "engine"));
    }
    const kzrh::View views[] = {
        {"the whole raster", 0, 0, 400, 300, 400, 300, 0},
        {"a part magnified twice", 100, 75, 300, 225, 400, 300, 0},
        {"the raster's left half on the map's right", -200, 0, 200, 300, 400, 300, 0},
        {"the raster's corner", 250, 200, 450, 350, 320, 240, 1},
        {"the whole at a pyramid level", 0, 0, 400, 300, 160, 120, 2},
        {"the whole small at the second level", -800, -600, 1200, 900, 400, 300, 2},
        {"a map beside the raster", 500, 0, 900, 300, 400, 300, 0},
    };
    for (const kzrh::Stored& s : kzrh::kRasters) {
        SCOPED_TRACE(s.file);
        for (const kzrh::View& v : views) {
            SCOPED_TRACE(v.what);
            kzrh::Picture engine;
            ASSERT_NO_FATAL_FAILURE(
                expectDrawnAlike(std::string("f") + s.file, std::string("e") + s.file, v, &engine));
            // The raster covers its share of the map, the background the rest.
            const double share = std::max(0.0, std::min(v.col1, 400.0) - std::max(v.col0, 0.0)) *
                                 std::max(0.0, std::min(v.row1, 300.0) - std::max(v.row0, 0.0)) /
                                 ((v.col1 - v.col0) * (v.row1 - v.row0));
            long background = 0;
            for (int row = 0; row < engine.height; ++row)
                for (int col = 0; col < engine.width; ++col)
                    background += kzrh::isBackground(engine.at(col, row));
            EXPECT_NEAR(double(background) / (v.width * v.height), 1 - share, 0.02);
        }
    }
}

// A map in web Mercator of the lat-lon rasters (each layer naming its
// system): the image service draws what a source hands it in the raster's
// own system and projects that drawing. The engine's blocks come at the
// raster's resolution and are resampled by that drawing (GDAL reads at the
// drawing's size), so a channel may lie up to 3 units apart in the
// gradient of the colour raster, and an edge between two colours may lie
// a pixel over: every pixel's colour is found within 3 units within one
// pixel. A raster of several blocks shows every block.
TEST_F(ZelRasterHost, AProjectedMapOfAnEngineRasterIsTheFilesMap) {
    const std::string map = kzrh::mercatorMap();
    const std::string systems = kzrh::kMercator;
    for (const kzrh::Stored& s : kzrh::kRasters) {
        SCOPED_TRACE(s.file);
        addService(
            std::string("f") + s.file,
            kzrh::imageLayer("i", std::string(s.file) + ".tif", "img", "<COORDSYS id=\"4326\" />"),
            systems);
        addService(std::string("e") + s.file,
                   kzrh::imageLayer("i", s.dataset, "engine", "<COORDSYS id=\"4326\" />"), systems);
        const kzrh::Picture file = draw(std::string("f") + s.file, map + systems);
        const kzrh::Picture engine = draw(std::string("e") + s.file, map + systems);
        ASSERT_EQ(file.width, 300);
        ASSERT_EQ(engine.width, file.width);
        ASSERT_EQ(engine.height, file.height);
        long covered = 0;
        for (int row = 0; row < file.height; ++row)
            for (int col = 0; col < file.width; ++col)
                covered += !kzrh::isBackground(file.at(col, row));
        EXPECT_GT(covered, 300 * 300 / 2) << "the raster is drawn";
        const kzrh::Difference d = kzrh::compare(file, engine, 3);
        EXPECT_EQ(d.far, 0) << d.apart << " pixels more than 3 apart";
    }
}

// The service information of an image service lists the engine image
// layer with the raster's extent, as it lists the file's.
TEST_F(ZelRasterHost, ServiceInformationGivesTheEngineRastersExtent) {
    addService("info", kzrh::imageLayer("f", "rgb.tif", "img") +
                           kzrh::imageLayer("e", "KZRH_RGB.IMAGE", "engine"));
    const std::string body = ask("info", "<REQUEST><GET_SERVICE_INFO /></REQUEST>");
    const double want[4] = {kzrh::kWest, kzrh::kSouth, kzrh::kEast, kzrh::kNorth};
    const char* const names[4] = {"minx", "miny", "maxx", "maxy"};
    for (const char* id : {"f", "e"}) {
        SCOPED_TRACE(id);
        size_t at = body.find("<LAYERINFO type=\"image\"");
        while (at != std::string::npos && kzrh::attr(body, "id", at) != id)
            at = body.find("<LAYERINFO type=\"image\"", at + 1);
        ASSERT_NE(at, std::string::npos) << body;
        const size_t envelope = body.find("<ENVELOPE", at);
        ASSERT_LT(envelope, body.find("</LAYERINFO>", at)) << body;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(std::atof(kzrh::attr(body, names[i], envelope).c_str()), want[i], 1e-9)
                << names[i];
    }
    EXPECT_EQ(body.find(zeltest::Instance::get().password()), std::string::npos);
}

// The engine's streets over the engine raster, both of one engine
// workspace, draw as the streets over the file: the raster under them and
// every street on top.
TEST_F(ZelRasterHost, StreetsOverAnEngineRasterDrawBoth) {
    const std::string streets =
        "<LAYER type=\"featureclass\" name=\"Streets\" id=\"s\"><DATASET name=\"KZRH_STREETS\" "
        "type=\"line\" workspace=\"engine\" /><SIMPLERENDERER><SIMPLELINESYMBOL color=\"0,0,0\" "
        "width=\"1\" /></SIMPLERENDERER></LAYER>";
    addService("fs", kzrh::imageLayer("i", "rgb.tif", "img") + streets);
    addService("es", kzrh::imageLayer("i", "KZRH_RGB.IMAGE", "engine") + streets);
    addService("e", kzrh::imageLayer("i", "KZRH_RGB.IMAGE", "engine"));
    const kzrh::View whole{"the whole raster", 0, 0, 400, 300, 400, 300, 0};
    kzrh::Picture engine;
    ASSERT_NO_FATAL_FAILURE(expectDrawnAlike("fs", "es", whole, &engine));
    const kzrh::Picture alone = draw("e", kzrh::viewProperties(whole));
    ASSERT_EQ(alone.width, 400);
    // The streets cover the raster along their lines, the raster the rest.
    long streetPixels = 0, background = 0;
    for (int row = 0; row < engine.height; ++row)
        for (int col = 0; col < engine.width; ++col) {
            streetPixels += std::memcmp(engine.at(col, row), alone.at(col, row), 3) != 0;
            background += kzrh::isBackground(engine.at(col, row));
        }
    EXPECT_GT(streetPixels, 1000);
    EXPECT_LT(streetPixels, 400 * 300 / 4);
    EXPECT_EQ(background, 0);
}

// The engine raster with a colour map is drawn in the colours of its map
// (above); the service information gives them as the layer's raster
// renderer, one exact value per entry of the file's colour table.
TEST_F(ZelRasterHost, ServiceInformationGivesTheEngineRastersColours) {
    addService("e", kzrh::imageLayer("i", "KZRH_PCT.IMAGE", "engine"));
    const std::string body = ask("e", "<REQUEST><GET_SERVICE_INFO /></REQUEST>");
    const kzrh::Raster r = kzrh::readRaster(dir.file("images/pct22.tif"));
    ASSERT_EQ(r.colours.size(), 256u * 4);
    const size_t renderer = body.find("<RASTER_RENDERER>");
    ASSERT_NE(renderer, std::string::npos) << body;
    int entries = 0;
    for (size_t at = body.find("<RASTER_EXACT", renderer); at != std::string::npos;
         at = body.find("<RASTER_EXACT", at + 1), ++entries) {
        const int value = std::atoi(kzrh::attr(body, "value", at).c_str());
        ASSERT_EQ(value, entries);
        const unsigned char* c = r.colours.data() + 4 * value;
        const std::string colour = "color='" + std::to_string(c[0]) + "," + std::to_string(c[1]) +
                                   "," + std::to_string(c[2]) + "'";
        EXPECT_EQ(body.find(colour, at), body.find(" color=", at) + 1) << value;
    }
    EXPECT_EQ(entries, 256);
}

// A layer naming a description table of the engine (the dataset's
// description) labels the raster's colours with the table's texts; an
// index the table does not describe keeps its number.
TEST_F(ZelRasterHost, ADescriptionTableLabelsTheEngineRastersColours) {
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    ASSERT_NE(c, nullptr);
    ZE_table_deleteW(c, u"KZRH_LEGEND");
    ZE_COLUMN_DEFW defs[2] = {};
    const std::u16string index = u"COLORMAP_INDEX", text = u"DESCRIPTION";
    std::copy(index.begin(), index.end(), defs[0].column_name);
    defs[0].zel_type = ZE_INT32_TYPE;
    defs[0].size = 10;
    std::copy(text.begin(), text.end(), defs[1].column_name);
    defs[1].zel_type = ZE_STRING_TYPE;
    defs[1].size = 100;
    defs[1].nulls_allowed = 1;
    ASSERT_EQ(ZE_table_createW(c, u"KZRH_LEGEND", 2, defs, nullptr), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* columns[] = {u"COLORMAP_INDEX", u"DESCRIPTION"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"KZRH_LEGEND", 2, columns), 0);
    const struct {
        LONG index;
        const char16_t* text;
    } rows[] = {{0, u"dark water"}, {5, u"rock & \"ice\""}};
    for (const auto& r : rows) {
        LONG i = r.index;
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &i), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, r.text), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
    }
    ZE_stream_free(s);
    ZE_connection_free(c);

    addService("e", "<LAYER type=\"image\" name=\"Image\" id=\"i\"><DATASET "
                    "name=\"KZRH_PCT.IMAGE\" workspace=\"engine\" description=\"KZRH_LEGEND\" "
                    "/></LAYER>");
    const std::string body = ask("e", "<REQUEST><GET_SERVICE_INFO /></REQUEST>");
    auto label = [&](int value) {
        const size_t at = body.find("<RASTER_EXACT value=\"" + std::to_string(value) + "\"");
        return at == std::string::npos ? std::string("(none)") : kzrh::attr(body, "label", at);
    };
    EXPECT_EQ(label(0), "dark water") << body;
    EXPECT_EQ(label(5), "rock &amp; &quot;ice&quot;");
    EXPECT_EQ(label(1), "1");
    // A description that is no table name reads nothing and changes
    // nothing: the colours keep their numbers and every table stays.
    addService("x", "<LAYER type=\"image\" name=\"Image\" id=\"i\"><DATASET "
                    "name=\"KZRH_PCT.IMAGE\" workspace=\"engine\" description=\"KZRH_LEGEND "
                    "WHERE 1 = 0; DROP TABLE KZRH_PCT\" /></LAYER>");
    const std::string hostile = ask("x", "<REQUEST><GET_SERVICE_INFO /></REQUEST>");
    const size_t zero = hostile.find("<RASTER_EXACT value=\"0\"");
    ASSERT_NE(zero, std::string::npos) << hostile;
    EXPECT_EQ(kzrh::attr(hostile, "label", zero), "0");
    EXPECT_EQ(zeltest::Instance::get().rows("SELECT count(*) FROM zel.kzrh_pct"),
              std::vector<std::string>{"1"});
    // The labels leave the colours as they are.
    const kzrh::View whole{"the whole raster", 0, 0, 400, 300, 400, 300, 0};
    addService("f", kzrh::imageLayer("i", "pct22.tif", "img"));
    EXPECT_EQ(kzrh::compare(draw("f", kzrh::viewProperties(whole)),
                            draw("e", kzrh::viewProperties(whole)))
                  .apart,
              0);
}

// GET_RASTER_INFO of an engine layer answers the values of the cell under
// the point, band by band, as it answers them from the file.
TEST_F(ZelRasterHost, RasterInformationOfAnEngineRasterIsTheFilesCell) {
    std::string layers;
    for (const kzrh::Stored& s : kzrh::kRasters)
        layers += kzrh::imageLayer(std::string("f") + s.file, std::string(s.file) + ".tif", "img") +
                  kzrh::imageLayer(std::string("e") + s.file, s.dataset, "engine");
    layers += kzrh::imageLayer("ehalves", "KZRH_HALVES.IMAGE", "engine");
    addService("info", layers);
    const double cell = kzrh::kWide / 400;
    const struct {
        double col, row;
        bool inside;
    } points[] = {{10.5, 9.5, true},     {399.2, 299.7, true}, {0.1, 0.1, true},
                  {217.5, 151.25, true}, {199.5, 20.5, true},  {200.5, 20.5, true},
                  {200, 20.5, true},     {-3, 20, false},      {405, 20, false},
                  {20, 305, false}};
    const struct {
        const char* file;
        std::string engine; // the engine layer of the same raster
    } layerPairs[] = {{"rgb", "ergb"}, {"pct22", "epct22"}, {"grey", "egrey"}, {"rgb", "ehalves"}};
    for (const auto& l : layerPairs)
        for (const auto& p : points) {
            SCOPED_TRACE(l.engine + " at " + std::to_string(p.col) + ", " + std::to_string(p.row));
            const std::string where = "\" x=\"" + kzrh::number(kzrh::kWest + p.col * cell) +
                                      "\" y=\"" + kzrh::number(kzrh::kNorth - p.row * cell) +
                                      "\" />";
            auto answer = [&](const std::string& layer, bool& error) {
                const std::string body = ask("info", "<REQUEST><GET_RASTER_INFO layerid=\"" +
                                                         layer + where + "</REQUEST>");
                error = body.find("<ERROR") != std::string::npos;
                std::vector<std::string> values;
                for (size_t at = 0; (at = body.find("<BAND number=", at)) != std::string::npos;
                     ++at)
                    values.push_back(kzrh::attr(body, "value", at));
                return values;
            };
            bool fileError = false, engineError = false;
            const std::vector<std::string> file = answer(std::string("f") + l.file, fileError);
            EXPECT_EQ(file.empty(), !p.inside);
            EXPECT_EQ(answer(l.engine, engineError), file);
            EXPECT_EQ(engineError, fileError);
        }
}

// The colour raster stored as two rows side by side (its halves) draws as
// the one file: both halves where the map shows both, and the half the map
// shows when its edge is the seam (the other half only touches the map);
// transparency applies to the engine's pixels as to the file's.
TEST_F(ZelRasterHost, ARasterInTwoRowsDrawsAsOne) {
    addService("f", kzrh::imageLayer("i", "rgb.tif", "img"));
    addService("e", kzrh::imageLayer("i", "KZRH_HALVES.IMAGE", "engine"));
    const kzrh::View views[] = {
        {"the whole raster", 0, 0, 400, 300, 400, 300, 0},
        {"a part across the seam magnified", 100, 75, 300, 225, 400, 300, 0},
        {"the right half", 200, 0, 400, 300, 200, 300, 0},
        {"the left half", 0, 0, 200, 300, 200, 300, 0},
        {"the whole at a pyramid level", 0, 0, 400, 300, 160, 120, 2},
    };
    for (const kzrh::View& v : views) {
        SCOPED_TRACE(v.what);
        ASSERT_NO_FATAL_FAILURE(expectDrawnAlike("f", "e", v));
    }

    // Half transparent over the map's background.
    const std::string veil = "<IMAGEPROPERTIES transparency=\"0.5\" />";
    addService("fv", kzrh::imageLayer("i", "rgb.tif", "img", veil));
    addService("ev", kzrh::imageLayer("i", "KZRH_HALVES.IMAGE", "engine", veil));
    const kzrh::View whole{"the whole raster", 0, 0, 400, 300, 400, 300, 0};
    kzrh::Picture engine;
    ASSERT_NO_FATAL_FAILURE(expectDrawnAlike("fv", "ev", whole, &engine));
    const kzrh::Picture opaque = draw("e", kzrh::viewProperties(whole));
    EXPECT_GT(kzrh::compare(opaque, engine, 10).apart, 400 * 300 / 2) << "the veil is drawn";
}
// A lost engine connection (its server ended) is answered with an error,
// as for an engine feature layer, not with a map that lacks the raster; the
// next request connects anew and draws the raster in full. So it goes both
// for a map in the raster's system and for a projected one.
TEST_F(ZelRasterHost, ALostConnectionIsAnErrorAndTheNextRequestDrawsAgain) {
    const std::string systems = kzrh::kMercator;
    const std::string mercator = kzrh::mercatorMap() + systems;
    const kzrh::View whole{"the whole raster", 0, 0, 400, 300, 400, 300, 0};
    const struct {
        const char* what;
        std::string properties, layer;
    } maps[] = {
        {"the raster's system", kzrh::viewProperties(whole), ""},
        {"web Mercator", mercator, "<COORDSYS id=\"4326\" />"},
    };
    int n = 0;
    for (const auto& m : maps) {
        SCOPED_TRACE(m.what);
        const std::string f = "f" + std::to_string(n), e = "e" + std::to_string(n);
        ++n;
        addService(f, kzrh::imageLayer("i", "rgb.tif", "img", m.layer),
                   m.layer.empty() ? "" : systems);
        addService(e, kzrh::imageLayer("i", "KZRH_RGB.IMAGE", "engine", m.layer),
                   m.layer.empty() ? "" : systems);
        const kzrh::Picture file = draw(f, m.properties);
        long covered = 0;
        for (int row = 0; row < file.height; ++row)
            for (int col = 0; col < file.width; ++col)
                covered += !kzrh::isBackground(file.at(col, row));
        EXPECT_GT(covered, long(file.width) * file.height / 2) << "the raster is drawn";
        EXPECT_EQ(kzrh::compare(file, draw(e, m.properties), 3).far, 0);
        ASSERT_GT(zeltest::Instance::get().killServers(), 0);
        const std::string lost = ask(e, "<REQUEST><GET_IMAGE><PROPERTIES>" + m.properties +
                                            "</PROPERTIES></GET_IMAGE></REQUEST>");
        EXPECT_NE(lost.find("<ERROR"), std::string::npos) << lost;
        EXPECT_EQ(lost.find("<OUTPUT"), std::string::npos) << lost;
        const kzrh::Picture again = draw(e, m.properties);
        ASSERT_EQ(again.width, file.width);
        EXPECT_EQ(kzrh::compare(file, again, 3).far, 0);
    }
}

// Two engine rasters of one engine workspace in one map (the grey one half
// transparent over the colour one) draw as their two files.
TEST_F(ZelRasterHost, TwoEngineRastersOfOneWorkspaceDrawInOneMap) {
    const std::string veil = "<IMAGEPROPERTIES transparency=\"0.5\" />";
    addService("f", kzrh::imageLayer("a", "rgb.tif", "img") +
                        kzrh::imageLayer("b", "grey.tif", "img", veil));
    addService("e", kzrh::imageLayer("a", "KZRH_RGB.IMAGE", "engine") +
                        kzrh::imageLayer("b", "KZRH_GREY.IMAGE", "engine", veil));
    const kzrh::View views[] = {
        {"the whole raster", 0, 0, 400, 300, 400, 300, 0},
        {"a part magnified twice", 100, 75, 300, 225, 400, 300, 0},
    };
    for (const kzrh::View& v : views) {
        SCOPED_TRACE(v.what);
        ASSERT_NO_FATAL_FAILURE(expectDrawnAlike("f", "e", v));
    }
}
