// Engine layers through the real host: the image, feature and extract
// services loaded by kellhost from their built libraries, with services
// over the county's streets both as a shapefile and as the engine layer
// loaded from it, asked over loopback HTTP. The shapefile, read by GDAL
// (ogrinfo, the zip's shapefile) and drawn by the same service, is the
// reference.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include "HostTestKit.h"
#include "XmlAnswer.h"
#include "ZelHostKit.h"
#include "ZelTestInstance.h"
#include "zel_raster.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

using namespace hosttest;
using zelhost::attr;
using zelhost::engineWorkspace;
using zeltest::xmlEscape;

namespace {

const char* const kCounty =
    "<ENVELOPE minx=\"-111.42\" miny=\"46.19\" maxx=\"-110.29\" maxy=\"47.0\" />";

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct OgrStreet {
    std::map<std::string, std::string> fields;
    std::vector<std::vector<std::pair<double, double>>> parts;
};

std::vector<std::vector<std::pair<double, double>>> ogrParts(OGRGeometryH g) {
    std::vector<std::vector<std::pair<double, double>>> out;
    auto add = [&out](OGRGeometryH line) {
        out.emplace_back();
        for (int i = 0; i < OGR_G_GetPointCount(line); ++i)
            out.back().emplace_back(OGR_G_GetX(line, i), OGR_G_GetY(line, i));
    };
    if (g && OGR_G_GetGeometryCount(g) > 0)
        for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i)
            add(OGR_G_GetGeometryRef(g, i));
    else if (g)
        add(g);
    return out;
}

// GDAL's features of a shapefile (keyed by `key`, or by record number from
// 1 when empty) for a where clause and a rectangle, as ogrinfo's -where and
// -spat select them.
std::map<long, OgrStreet> ogrRead(const std::string& path, const std::string& where,
                                  const double* box, const std::string& key = "") {
    std::map<long, OgrStreet> out;
    OGRRegisterAll();
    OGRDataSourceH ds = OGROpen(path.c_str(), 0, nullptr);
    if (!ds)
        return out;
    OGRLayerH layer = OGR_DS_GetLayer(ds, 0);
    if (!where.empty())
        OGR_L_SetAttributeFilter(layer, where.c_str());
    if (box)
        OGR_L_SetSpatialFilterRect(layer, box[0], box[1], box[2], box[3]);
    OGR_L_ResetReading(layer);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        OgrStreet s;
        for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i)
            if (OGR_F_IsFieldSetAndNotNull(f, i))
                s.fields[OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i))] =
                    OGR_F_GetFieldAsString(f, i);
        s.parts = ogrParts(OGR_F_GetGeometryRef(f));
        const int k = key.empty() ? -1 : OGR_FD_GetFieldIndex(defn, key.c_str());
        const long id = k >= 0 ? static_cast<long>(OGR_F_GetFieldAsInteger(f, k))
                               : static_cast<long>(OGR_F_GetFID(f)) + 1;
        out[id] = s;
        OGR_F_Destroy(f);
    }
    OGR_DS_Destroy(ds);
    return out;
}

bool sameParts(const std::vector<std::vector<std::pair<double, double>>>& a,
               const std::vector<std::vector<std::pair<double, double>>>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t p = 0; p < a.size(); ++p) {
        if (a[p].size() != b[p].size())
            return false;
        for (size_t i = 0; i < a[p].size(); ++i)
            if (std::fabs(a[p][i].first - b[p][i].first) > 1e-9 ||
                std::fabs(a[p][i].second - b[p][i].second) > 1e-9)
                return false;
    }
    return true;
}

std::string streetsFile() {
    return zeltest::streetsDirectory() + "/tl_2024_30059_addrfeat.shp";
}

std::string streetsLayer(const std::string& id, const std::string& dataset,
                         const std::string& workspace, const std::string& extra = "") {
    return "<LAYER type=\"featureclass\" name=\"Streets\" id=\"" + id + "\"><DATASET name=\"" +
           dataset + "\" type=\"line\" workspace=\"" + workspace + "\" />" + extra + "</LAYER>";
}

const char* const kLineRenderer =
    "<SIMPLERENDERER><SIMPLELINESYMBOL color=\"0,0,0\" width=\"1\" /></SIMPLERENDERER>";

// The pixels, band after band, of the PNG a GET_IMAGE answer names (empty
// when there is none).
std::vector<unsigned char> pngPixels(const std::string& body, const TempDir& dir) {
    const std::string url = attr(body, "url", body.find("<OUTPUT"));
    if (url.empty())
        return {};
    const std::string file = dir.file("output/" + url.substr(url.rfind('/') + 1));
    GDALAllRegister();
    GDALDatasetH png = GDALOpen(file.c_str(), GA_ReadOnly);
    if (!png)
        return {};
    const int w = GDALGetRasterXSize(png), h = GDALGetRasterYSize(png);
    const int bands = GDALGetRasterCount(png);
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * bands);
    for (int b = 0; b < bands; ++b)
        if (GDALRasterIO(GDALGetRasterBand(png, b + 1), GF_Read, 0, 0, w, h,
                         pixels.data() + static_cast<size_t>(b) * w * h, w, h, GDT_Byte, 0,
                         0) != CE_None)
            pixels.clear();
    GDALClose(png);
    return pixels;
}

// The Natural Earth countries of shared data.
std::string worldDirectory() {
    const char* data = std::getenv("ORU_SHARED_DATA");
    return std::string(data ? data : "") + "/natural-earth-geopandas/derived";
}

// The rings of a polygon or multipolygon, as the shapefile's parts.
void ogrRings(OGRGeometryH g, std::vector<std::vector<std::pair<double, double>>>& out) {
    if (g == nullptr)
        return;
    const int n = OGR_G_GetGeometryCount(g);
    if (n == 0) {
        out.emplace_back();
        for (int i = 0; i < OGR_G_GetPointCount(g); ++i)
            out.back().emplace_back(OGR_G_GetX(g, i), OGR_G_GetY(g, i));
        return;
    }
    for (int i = 0; i < n; ++i)
        ogrRings(OGR_G_GetGeometryRef(g, i), out);
}

// Loads the countries into `table` (ID the record number from 1, NAME, and
// the polygons in SHAPE) through an insert stream, on the grid of 1e12 units
// a degree that a load of the whole world picks, as the loader does.
void loadCountries(const char16_t* table) {
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    ASSERT_NE(c, nullptr);
    ZE_layer_deleteW(c, table, u"SHAPE");
    ZE_table_deleteW(c, table);
    ZE_COLUMN_DEFW defs[2] = {};
    const std::u16string id = u"ID", name = u"NAME";
    std::copy(id.begin(), id.end(), defs[0].column_name);
    defs[0].zel_type = ZE_INT32_TYPE;
    defs[0].size = 10;
    std::copy(name.begin(), name.end(), defs[1].column_name);
    defs[1].zel_type = ZE_STRING_TYPE;
    defs[1].size = 60;
    defs[1].nulls_allowed = 1;
    ASSERT_EQ(ZE_table_createW(c, table, 2, defs, nullptr), 0);
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    EXPECT_EQ(ZE_coordref_set_by_id(ref, 4326), 0);
    const ZE_ENVELOPE reach{-600, -500, 600, 700};
    ASSERT_EQ(ZE_coordref_set_xy_by_envelope(ref, &reach), 0);
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(ref, &l), 0);
    const ZE_ENVELOPE world{-180, -90, 180, 90};
    EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, table, u"SHAPE"), 0);
    EXPECT_EQ(ZE_layerinfo_set_shape_types(l, ZE_MASK_NIL | ZE_MASK_AREA | ZE_MASK_MULTIPART), 0);
    EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
    EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 10, 0, 0), 0);
    EXPECT_EQ(ZE_layerinfo_set_envelope(l, &world), 0);
    ASSERT_EQ(ZE_layer_create(c, l, 0, 0), 0);
    ZE_layerinfo_free(l);

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", u"NAME", u"SHAPE"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, table, 3, cols), 0);
    OGRRegisterAll();
    OGRDataSourceH ds =
        OGROpen((worldDirectory() + "/naturalearth_lowres.shp").c_str(), 0, nullptr);
    ASSERT_NE(ds, nullptr);
    OGRLayerH layer = OGR_DS_GetLayer(ds, 0);
    OGR_L_ResetReading(layer);
    LONG record = 0;
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        ++record;
        std::vector<std::vector<std::pair<double, double>>> rings;
        ogrRings(OGR_F_GetGeometryRef(f), rings);
        std::vector<ZE_POINT> pts;
        std::vector<LONG> starts;
        for (const auto& ring : rings) {
            starts.push_back(static_cast<LONG>(pts.size()));
            for (const auto& p : ring)
                pts.push_back(ZE_POINT{p.first, p.second});
        }
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
        EXPECT_EQ(ZE_shape_generate_polygon(static_cast<LONG>(pts.size()),
                                            static_cast<LONG>(starts.size()), starts.data(),
                                            pts.data(), nullptr, nullptr, shape),
                  0)
            << OGR_F_GetFieldAsString(f, OGR_F_GetFieldIndex(f, "name"));
        std::u16string country;
        for (const char* ch = OGR_F_GetFieldAsString(f, OGR_F_GetFieldIndex(f, "name")); *ch; ++ch)
            country.push_back(static_cast<unsigned char>(*ch));
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &record), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, country.c_str()), 0);
        ASSERT_EQ(ZE_stream_set_shape(s, 3, shape), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << "country " << record;
        ZE_shape_free(shape);
        OGR_F_Destroy(f);
    }
    OGR_DS_Destroy(ds);
    EXPECT_EQ(record, 177);
    ASSERT_EQ(ZE_stream_free(s), 0);
    ZE_coordref_free(ref);
    ZE_connection_free(c);
}

} // namespace

class ZelHost : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {}

    void SetUp() override {
        ZEL_NEED_INSTANCE();
        ASSERT_FALSE(env("KELLHOST").empty());
        static bool loaded = false;
        if (!loaded) {
            zeltest::loadStreets(u"KZ_STREETS");
            ASSERT_FALSE(HasFatalFailure());
            loaded = true;
        }
        for (const char* d : {"install", "install/bin", "output", "tmp"})
            mkdir(dir.file(d).c_str(), 0750);
        dir.write("host.xml",
                  "<KELLHOST>\n  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n"
                  "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
                  "  <LOG file=\"kellhost.log\" levels=\"7\" />\n"
                  "  <COMPONENT name=\"FeatureServer\" library=\"" +
                      env("FSSVC_LIBRARY") +
                      "\" workers=\"1\" />\n"
                      "  <COMPONENT name=\"ImageServer\" library=\"" +
                      env("MAPSVC_LIBRARY") +
                      "\" workers=\"1\">\n    <PARAMETER name=\"legend\" value=\"" +
                      env("MAPSVC_TESTLEGEND") +
                      "\" />\n  </COMPONENT>\n"
                      "  <COMPONENT name=\"ExtractServer\" library=\"" +
                      env("EXSVC_LIBRARY") +
                      "\" workers=\"1\">\n    <PARAMETER name=\"tempdirectory\" value=\"" +
                      dir.file("tmp") + "\" />\n  </COMPONENT>\n</KELLHOST>\n");
        ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
        up = true;
    }
    void TearDown() override {
        if (up)
            host.stop();
    }

    // A service of a component over the streets' workspaces; `head` goes
    // before CONFIG (IMAGE, ZIP ...).
    Answer addService(const std::string& component, const std::string& name,
                      const std::string& head, const std::string& layers,
                      const std::string& mapAttributes = "") {
        const std::string body =
            velxml("<ADMIN><ADDSERVICE name=\"" + name + "\">" + head +
                   "<CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" /></ENVIRONMENT><MAP" + mapAttributes +
                   "><PROPERTIES>" + kCounty +
                   "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"shp\" directory=\"" +
                   zeltest::streetsDirectory() +
                   "\" /><SHAPEWORKSPACE name=\"world\" directory=\"" + worldDirectory() + "\" />" +
                   engineWorkspace("engine", zeltest::Instance::get().instanceName()) +
                   "</WORKSPACES>" + layers + "</MAP></CONFIG></ADDSERVICE></ADMIN>");
        return host.post("/admin?Component=" + component, body, {}, host.adminPort());
    }
    Answer ask(const std::string& service, const std::string& request) {
        return host.post("/velxml?ServiceName=" + service, velxml(request));
    }
    // The image service `name` of `layers` over the streets draws the county
    // as the image service "plain" of the streets alone.
    void expectDrawnAsTheStreetsAlone(const std::string& name, const std::string& layers);

    TempDir dir;
    HostProcess host;
    bool up = false;
};

// Two drawings of the same streets, at least one of them from the engine.
// Lines blended where they cross may come out a little apart: the engine
// hands its rows out in its spatial search's order (which the database may
// vary between runs when scans run side by side), and its coordinates are the
// shapefile's to its resolution of 1e-6, within 1e-14, which can tip the
// drawing's choices made at a threshold (a point left out of a dense line,
// sides meeting at their crossing) for a few pixels. Nothing is missing or
// added: every byte is within 16 units, and all but one in a hundred drawn
// bytes within one.
namespace {
void expectSameDrawing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    ASSERT_EQ(a.size(), b.size());
    size_t differ = 0, inked = 0, far = 0;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        worst = std::max(worst, d);
        differ += d != 0;
        far += d > 1;
        inked += a[i] != a[0];
    }
    EXPECT_GT(inked, 500u) << "the streets are drawn";
    EXPECT_LE(worst, 16);
    EXPECT_LE(far, inked / 100) << "bytes more than one unit apart";
    EXPECT_LE(differ, inked / 20) << "bytes apart";
}

// Two drawings of the same filled countries, one from the engine. Where two
// countries share an edge, the pixels their outlines and fills both cover
// blend in the order the countries are drawn, and the engine hands its rows
// out in its search's order, which follows the database's plan (the index
// cells' rows made distinct by a sort or by a hash). Such a pixel is a blend
// of outline, fill and background in both drawings; every other pixel, plain
// fill or plain background in either, is the same in both within the
// drawing's own noise (16 units, and one in a hundred inked bytes more than
// one unit apart). A country missing, holed or moved leaves plain pixels
// apart.
void expectSameFilledDrawing(const std::vector<unsigned char>& a,
                             const std::vector<unsigned char>& b, size_t pixels,
                             const std::vector<std::vector<int>>& plain) {
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(pixels, 0u);
    ASSERT_EQ(a.size() % pixels, 0u);
    const size_t bands = a.size() / pixels;
    auto isPlain = [&](const std::vector<unsigned char>& img, size_t i) {
        for (const std::vector<int>& colour : plain) {
            bool same = colour.size() == bands;
            for (size_t k = 0; same && k < bands; ++k)
                same = img[k * pixels + i] == colour[k];
            if (same)
                return true;
        }
        return false;
    };
    size_t inked = 0, far = 0, blended = 0;
    int worst = 0;
    for (size_t i = 0; i < pixels; ++i) {
        int d = 0;
        for (size_t k = 0; k < bands; ++k) {
            d = std::max(d, std::abs(int(a[k * pixels + i]) - int(b[k * pixels + i])));
            inked += a[k * pixels + i] != a[k * pixels];
        }
        if (d > 0 && !isPlain(a, i) && !isPlain(b, i)) {
            ++blended;
            continue;
        }
        worst = std::max(worst, d);
        for (size_t k = 0; k < bands; ++k)
            far += std::abs(int(a[k * pixels + i]) - int(b[k * pixels + i])) > 1;
    }
    EXPECT_GT(inked, 500u) << "the countries are drawn";
    EXPECT_LE(worst, 16) << "a plain pixel apart";
    EXPECT_LE(far, inked / 100) << "plain bytes more than one unit apart";
    EXPECT_LE(blended, pixels / 20) << "blended pixels apart";
}
} // namespace

void ZelHost::expectDrawnAsTheStreetsAlone(const std::string& name, const std::string& layers) {
    const std::string image = "<IMAGE type=\"PNG\" path=\"" + dir.file("output") +
                              "\" url=\"http://127.0.0.1/output\" />";
    const std::string streets = streetsLayer("s", "KZ_STREETS", "engine", kLineRenderer);
    Answer added = addService("ImageServer", name, image, layers + streets);
    ASSERT_TRUE(has(added.body, "<OK")) << added.body;
    added = addService("ImageServer", "plain", image, streets);
    ASSERT_TRUE(has(added.body, "<OK")) << added.body;
    std::vector<std::vector<unsigned char>> images;
    for (const std::string& service : {name, std::string("plain")}) {
        Answer a = ask(service, std::string("<REQUEST><GET_IMAGE><PROPERTIES>") + kCounty +
                                    "<IMAGESIZE width=\"300\" height=\"200\" />"
                                    "</PROPERTIES></GET_IMAGE></REQUEST>");
        images.push_back(pngPixels(a.body, dir));
        ASSERT_FALSE(images.back().empty()) << a.body;
    }
    expectSameDrawing(images[0], images[1]);
}

// GET_FEATURES of the engine layer returns the features ogrinfo reads from
// the shapefile for the same where clause and rectangle: the same streets
// (the engine's row id is the shapefile's record number), their values and
// their lines; pages of a long answer together give it once.
TEST_F(ZelHost, FeaturesAreOgrinfosFeatures) {
    Answer added =
        addService("FeatureServer", "fstreets", "", streetsLayer("zel", "KZ_STREETS", "engine"));
    ASSERT_TRUE(has(added.body, "<OK")) << added.body;
    const struct Case {
        const char* where;
        double box[4];
    } cases[] = {
        {"ZIPL = '59053'", {0, 0, 0, 0}},
        {"ROAD_MTFCC = 'S1200' OR FULLNAME LIKE 'Main%'", {0, 0, 0, 0}},
        {"", {-110.7, 46.3, -110.5, 46.6}},
        {"ZIPL = '59645'", {-111.0, 46.5, -110.8, 46.7}},
    };
    for (const Case& c : cases) {
        const bool spatial = c.box[2] > c.box[0];
        SCOPED_TRACE(std::string(c.where) + (spatial ? " in a rectangle" : ""));
        const std::map<long, OgrStreet> want =
            ogrRead(streetsFile(), c.where, spatial ? c.box : nullptr);
        ASSERT_FALSE(want.empty());
        std::string query = "<SPATIALQUERY";
        if (*c.where)
            query += " where=\"" + xmlEscape(c.where) + "\"";
        query += ">";
        if (spatial) {
            char envelope[256];
            std::snprintf(envelope, sizeof envelope,
                          "<SPATIALFILTER relation=\"area_intersection\"><ENVELOPE minx=\"%.17g\" "
                          "miny=\"%.17g\" maxx=\"%.17g\" maxy=\"%.17g\" /></SPATIALFILTER>",
                          c.box[0], c.box[1], c.box[2], c.box[3]);
            query += envelope;
        }
        query += "</SPATIALQUERY>";
        Answer a = ask("fstreets", "<REQUEST><GET_FEATURES outputmode=\"newxml\" "
                                   "featurelimit=\"1000\"><LAYER id=\"zel\" />" +
                                       query + "</GET_FEATURES></REQUEST>");
        xmlanswer::Answer x = xmlanswer::parse(a.body);
        ASSERT_TRUE(x.wellFormed) << x.error;
        ASSERT_FALSE(x.isError) << x.error;
        EXPECT_EQ(x.count, static_cast<int>(want.size()));
        std::set<long> seen;
        for (const xmlanswer::Feature& f : x.features) {
            const long id = std::atol(f.fields.at("KZ_STREETS.ID").c_str());
            EXPECT_TRUE(seen.insert(id).second) << id << " twice";
            auto it = want.find(id);
            if (it == want.end()) {
                ADD_FAILURE() << "street " << id << " is not one of ogrinfo's";
                continue;
            }
            for (const char* name : {"FULLNAME", "ZIPL", "ROAD_MTFCC"}) {
                auto mine = f.fields.find(std::string("KZ_STREETS.") + name);
                auto theirs = it->second.fields.find(name);
                if (theirs == it->second.fields.end())
                    EXPECT_TRUE(mine == f.fields.end() || mine->second.empty()) << id << name;
                else
                    EXPECT_TRUE(mine != f.fields.end() && mine->second == theirs->second)
                        << id << " " << name;
            }
            ASSERT_EQ(f.geometries.size(), 1u) << id;
            std::vector<std::vector<std::pair<double, double>>> parts;
            for (const auto& part : f.geometries[0].parts) {
                parts.emplace_back();
                for (const auto& p : part)
                    parts.back().emplace_back(p.x, p.y);
            }
            EXPECT_TRUE(sameParts(parts, it->second.parts)) << id;
        }
        EXPECT_EQ(seen.size(), want.size());
    }

    // Pages of 50 of the 347 streets of one postal code.
    const std::map<long, OgrStreet> all = ogrRead(streetsFile(), "ZIPL = '59645'", nullptr);
    std::set<long> paged;
    int pages = 0;
    for (int begin = 1; pages < 20; begin += 50, ++pages) {
        Answer a =
            ask("fstreets", "<REQUEST><GET_FEATURES outputmode=\"newxml\" featurelimit=\"50\" "
                            "beginrecord=\"" +
                                std::to_string(begin) +
                                "\"><LAYER id=\"zel\" /><SPATIALQUERY "
                                "where=\"ZIPL = '59645'\" /></GET_FEATURES></REQUEST>");
        xmlanswer::Answer x = xmlanswer::parse(a.body);
        ASSERT_FALSE(x.isError) << x.error;
        EXPECT_LE(x.features.size(), 50u);
        for (const xmlanswer::Feature& f : x.features)
            EXPECT_TRUE(paged.insert(std::atol(f.fields.at("KZ_STREETS.ID").c_str())).second);
        if (!x.hasMore)
            break;
    }
    EXPECT_EQ(pages, 6);
    EXPECT_EQ(paged.size(), all.size());
    for (const auto& [id, street] : all)
        EXPECT_TRUE(paged.count(id)) << id;
}

// The map of the engine layer is the map of the shapefile layer of the same
// data drawn with the same renderer, pixel for pixel: one symbol for every
// street, and symbols and labels chosen by the street's values (the
// renderer's plain field names reach the engine's table-qualified ones).
TEST_F(ZelHost, TheEngineLayerDrawsAsTheShapefile) {
    const struct {
        const char* what;
        std::string renderer;
    } renderers[] = {
        {"one symbol", kLineRenderer},
        {"values and labels",
         "<GROUPRENDERER><VALUEMAPRENDERER lookupfield=\"ROAD_MTFCC\">"
         "<EXACT value=\"S1200\"><SIMPLELINESYMBOL color=\"200,0,0\" width=\"3\" /></EXACT>"
         "<EXACT value=\"S1400\"><SIMPLELINESYMBOL color=\"0,0,200\" width=\"1\" /></EXACT>"
         "<OTHER><SIMPLELINESYMBOL color=\"0,150,0\" width=\"2\" /></OTHER>"
         "</VALUEMAPRENDERER><SIMPLELABELRENDERER field=\"FULLNAME\">"
         "<TEXTSYMBOL font=\"DejaVu Sans\" fontsize=\"9\" fontcolor=\"0,0,0\" />"
         "</SIMPLELABELRENDERER></GROUPRENDERER>"},
    };
    const struct {
        const char* what;
        const char* envelope;
    } views[] = {
        {"the county", kCounty},
        {"a town", "<ENVELOPE minx=\"-111.05\" miny=\"46.5\" maxx=\"-110.85\" maxy=\"46.65\" />"},
    };
    int n = 0;
    for (const auto& r : renderers) {
        SCOPED_TRACE(r.what);
        const std::string shp = "mshp" + std::to_string(n), zel = "mzel" + std::to_string(n);
        ++n;
        for (const auto& [name, layer] :
             {std::make_pair(shp, streetsLayer("s", "tl_2024_30059_addrfeat", "shp", r.renderer)),
              std::make_pair(zel, streetsLayer("s", "KZ_STREETS", "engine", r.renderer))}) {
            Answer added = addService("ImageServer", name,
                                      "<IMAGE type=\"PNG\" path=\"" + dir.file("output") +
                                          "\" url=\"http://127.0.0.1/output\" />",
                                      layer);
            ASSERT_TRUE(has(added.body, "<OK")) << added.body;
        }
        for (const auto& v : views) {
            SCOPED_TRACE(v.what);
            std::vector<std::vector<unsigned char>> images;
            for (const std::string& service : {shp, zel}) {
                Answer a =
                    ask(service, std::string("<REQUEST><GET_IMAGE><PROPERTIES>") + v.envelope +
                                     "<IMAGESIZE width=\"500\" height=\"400\" />"
                                     "</PROPERTIES></GET_IMAGE></REQUEST>");
                images.push_back(pngPixels(a.body, dir));
                ASSERT_EQ(images.back().size() % (500 * 400), 0u) << a.body;
                ASSERT_FALSE(images.back().empty()) << a.body;
            }
            ASSERT_EQ(images[0].size(), images[1].size());
            expectSameDrawing(images[0], images[1]);
        }
    }
}

// The Natural Earth countries loaded into an engine layer on the grid a
// load of the whole world picks draw as the shapefile of the same countries:
// the world, and Sudan (whose ring two spikes thinner than a unit of that
// grid would fold) with its neighbours, filled and outlined.
TEST_F(ZelHost, TheEngineCountriesDrawAsTheShapefile) {
    loadCountries(u"KZ_COUNTRIES");
    ASSERT_FALSE(HasFatalFailure());
    const std::string renderer = "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"222,184,135\" "
                                 "boundarycolor=\"120,100,80\" /></SIMPLERENDERER>";
    auto countries = [&](const char* dataset, const char* workspace) {
        return std::string("<LAYER type=\"featureclass\" name=\"Countries\" id=\"c\"><DATASET "
                           "name=\"") +
               dataset + "\" type=\"polygon\" workspace=\"" + workspace + "\" />" + renderer +
               "</LAYER>";
    };
    const std::string image = "<IMAGE type=\"PNG\" path=\"" + dir.file("output") +
                              "\" url=\"http://127.0.0.1/output\" />";
    ASSERT_TRUE(has(
        addService("ImageServer", "wshp", image, countries("naturalearth_lowres", "world")).body,
        "<OK"));
    ASSERT_TRUE(has(
        addService("ImageServer", "wzel", image, countries("KZ_COUNTRIES", "engine")).body, "<OK"));
    ASSERT_TRUE(has(addService("FeatureServer", "fzel", "",
                               "<LAYER type=\"featureclass\" name=\"Countries\" id=\"c\"><DATASET "
                               "name=\"KZ_COUNTRIES\" type=\"polygon\" workspace=\"engine\" />"
                               "</LAYER>")
                        .body,
                    "<OK"));
    const std::vector<std::string> layer = zeltest::Instance::get().rows(
        "SELECT layer_id FROM zel.layers WHERE table_name = 'KZ_COUNTRIES'");
    ASSERT_EQ(layer.size(), 1u);
    const struct {
        const char* what;
        const char* envelope;
    } views[] = {
        {"the world", "<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"},
        {"Sudan", "<ENVELOPE minx=\"18\" miny=\"2\" maxx=\"42\" maxy=\"24\" />"},
    };
    auto draw = [&](const char* service, const char* envelope) {
        Answer a = ask(service, std::string("<REQUEST><GET_IMAGE><PROPERTIES>") + envelope +
                                    "<IMAGESIZE width=\"720\" height=\"360\" />"
                                    "</PROPERTIES></GET_IMAGE></REQUEST>");
        std::vector<unsigned char> pixels = pngPixels(a.body, dir);
        EXPECT_FALSE(pixels.empty()) << a.body;
        return pixels;
    };
    std::vector<std::vector<unsigned char>> shapefile;
    for (const auto& v : views)
        shapefile.push_back(draw("wshp", v.envelope));
    // The layer's tables as loaded, without statistics, and analysed (as
    // autovacuum does at any time): the database then plans the search
    // otherwise and the rows come in another order.
    for (const bool analysed : {false, true}) {
        SCOPED_TRACE(analysed ? "analysed" : "as loaded");
        if (analysed) {
            ASSERT_TRUE(
                zeltest::Instance::get().run("ANALYZE zel.f" + layer[0] + ", zel.s" + layer[0]));
        }
        // Every country once among the features of the world's envelope.
        Answer f =
            ask("fzel", "<REQUEST><GET_FEATURES outputmode=\"newxml\" geometry=\"false\" "
                        "featurelimit=\"1000\"><LAYER id=\"c\" /><SPATIALQUERY subfields=\"ID\">"
                        "<SPATIALFILTER relation=\"envelope_intersection\">" +
                            std::string(views[0].envelope) +
                            "</SPATIALFILTER></SPATIALQUERY></GET_FEATURES></REQUEST>");
        xmlanswer::Answer x = xmlanswer::parse(f.body);
        ASSERT_TRUE(x.wellFormed) << x.error;
        ASSERT_FALSE(x.isError) << x.error;
        std::map<long, int> seen;
        for (const xmlanswer::Feature& feature : x.features)
            ++seen[std::atol(feature.fields.at("KZ_COUNTRIES.ID").c_str())];
        EXPECT_EQ(x.features.size(), 177u);
        for (long id = 1; id <= 177; ++id)
            EXPECT_EQ(seen[id], 1) << "country " << id;
        for (size_t i = 0; i < std::size(views); ++i) {
            SCOPED_TRACE(views[i].what);
            const std::vector<unsigned char> engine = draw("wzel", views[i].envelope);
            ASSERT_FALSE(engine.empty());
            ASSERT_FALSE(shapefile[i].empty());
            expectSameFilledDrawing(shapefile[i], engine, 720 * 360,
                                    {{255, 255, 255}, {222, 184, 135}});
        }
    }
}

// GET_EXTRACT of the engine layer gives a zip whose shapefile GDAL reads
// with the streets of the request's extent, their values and lines; the
// layer's extract extension names the file and renames a field by its
// plain name (the engine's fields are qualified with their table's).
TEST_F(ZelHost, TheExtractOfTheEngineLayerHoldsItsStreets) {
    const struct {
        const char* what;
        const char* extension;
        const char* file;
        const char* street; // the field of FULLNAME in the archive
    } cases[] = {
        {"as stored", "", "zel", "FULLNAME"},
        {"an output file with an alias",
         "<EXTENSION type=\"extract\"><EXTRACTPARAMS><OUTPUTFILE file=\"roads\">"
         "<OUTPUTFIELD name=\"FULLNAME\" alias=\"STREET\" /></OUTPUTFILE></EXTRACTPARAMS>"
         "</EXTENSION>",
         "roads", "STREET"},
    };
    const double box[4] = {-111.1, 46.3, -110.5, 46.8};
    const std::map<long, OgrStreet> want = ogrRead(streetsFile(), "", box);
    ASSERT_FALSE(want.empty());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string service = "xstreets" + std::to_string(n++);
        Answer added = addService("ExtractServer", service,
                                  "<ZIP path=\"" + dir.file("output") +
                                      "\" url=\"http://127.0.0.1/output\" />",
                                  streetsLayer("zel", "KZ_STREETS", "engine", c.extension));
        ASSERT_TRUE(has(added.body, "<OK")) << added.body;
        char envelope[256];
        std::snprintf(envelope, sizeof envelope,
                      "<ENVELOPE minx=\"%.17g\" miny=\"%.17g\" maxx=\"%.17g\" maxy=\"%.17g\" />",
                      box[0], box[1], box[2], box[3]);
        Answer a = ask(service, std::string("<REQUEST><GET_EXTRACT><PROPERTIES>") + envelope +
                                    "</PROPERTIES></GET_EXTRACT></REQUEST>");
        ASSERT_TRUE(has(a.body, "<EXTRACT>")) << a.body;
        const std::string archive = attr(a.body, "file");
        ASSERT_FALSE(archive.empty()) << a.body;
        // The archive holds the attributes, not the engine's row ids: each
        // of its streets is found among the reference's by its line and
        // values (some segments share their line under two names).
        const std::map<long, OgrStreet> got =
            ogrRead("/vsizip/" + archive + "/" + c.file + ".shp", "", nullptr);
        EXPECT_EQ(got.size(), want.size());
        auto value = [](const OgrStreet& s, const std::string& name) {
            auto it = s.fields.find(name);
            return it == s.fields.end() ? std::string() : it->second;
        };
        std::set<long> matched;
        for (const auto& [record, street] : got) {
            long found = -1;
            for (const auto& [id, reference] : want) {
                bool same = !matched.count(id) && sameParts(street.parts, reference.parts) &&
                            value(street, c.street) == value(reference, "FULLNAME");
                for (const char* name : {"ZIPL", "ROAD_MTFCC"})
                    same = same && value(street, name) == value(reference, name);
                if (same) {
                    found = id;
                    break;
                }
            }
            EXPECT_GE(found, 0) << "street " << record << " of the archive ("
                                << value(street, c.street) << ") is not one of the extent's";
            matched.insert(found);
        }
        EXPECT_EQ(matched.size(), want.size());
    }
}

// A lost engine connection (its server ended) is answered with an error;
// the next request connects anew and is answered in full.
TEST_F(ZelHost, ALostConnectionIsAnErrorAndTheNextRequestReconnects) {
    Answer added =
        addService("FeatureServer", "fstreets", "", streetsLayer("zel", "KZ_STREETS", "engine"));
    ASSERT_TRUE(has(added.body, "<OK")) << added.body;
    const std::string request =
        "<REQUEST><GET_FEATURES outputmode=\"newxml\" featurelimit=\"1000\"><LAYER id=\"zel\" />"
        "<SPATIALQUERY where=\"ZIPL = '59053'\" /></GET_FEATURES></REQUEST>";
    auto count = [&](bool& error) {
        xmlanswer::Answer x = xmlanswer::parse(ask("fstreets", request).body);
        error = x.isError;
        return x.features.size();
    };
    bool error = false;
    EXPECT_EQ(count(error), 49u);
    EXPECT_FALSE(error);
    ASSERT_GT(zeltest::Instance::get().killServers(), 0);
    EXPECT_EQ(count(error), 0u);
    EXPECT_TRUE(error) << "a lost connection is not an empty answer";
    EXPECT_EQ(count(error), 49u);
    EXPECT_FALSE(error);
}

// The engine password of the configuration is in no answer and no log
// line; a request may not bring an engine workspace its fixed service does
// not configure; a dynamic service reaches only the engine instances the
// host allows.
TEST_F(ZelHost, PasswordsStayAndWorkspacesAreTheServicesOwn) {
    Answer fixed =
        addService("FeatureServer", "fstreets", "", streetsLayer("zel", "KZ_STREETS", "engine"));
    ASSERT_TRUE(has(fixed.body, "<OK")) << fixed.body;
    Answer dynamic =
        addService("FeatureServer", "dstreets", "", streetsLayer("zel", "KZ_STREETS", "engine"),
                   " dynamicfeature=\"true\"");
    ASSERT_TRUE(has(dynamic.body, "<OK")) << dynamic.body;
    const std::string password = zeltest::Instance::get().password();
    std::vector<std::string> bodies;
    bodies.push_back(ask("fstreets", "<REQUEST><GET_SERVICE_INFO /></REQUEST>").body);
    // A wrong password, another instance and a remote server, each in a
    // request's own workspace.
    const struct {
        const char* what;
        std::string workspace;
    } requested[] = {
        {"the service's instance with another password",
         "<ZELWORKSPACE name=\"mine\" server=\"localhost\" instance=\"" +
             zeltest::Instance::get().instanceName() + "\" user=\"zel\" password=\"x" +
             xmlEscape(password) + "\" />"},
        {"an instance on a server the host does not allow",
         "<ZELWORKSPACE name=\"mine\" server=\"db.example.com\" instance=\"" +
             zeltest::Instance::get().instanceName() + "\" user=\"zel\" password=\"" +
             xmlEscape(password) + "\" />"},
    };
    for (const auto& r : requested) {
        SCOPED_TRACE(r.what);
        for (const char* service : {"fstreets", "dstreets"}) {
            Answer a = ask(
                service, "<REQUEST><GET_FEATURES outputmode=\"newxml\"><WORKSPACES>" + r.workspace +
                             "</WORKSPACES><LAYER type=\"featureclass\" "
                             "name=\"Mine\" id=\"mine\"><DATASET name=\"KZ_STREETS\" "
                             "type=\"line\" workspace=\"mine\" /></LAYER>"
                             "<SPATIALQUERY where=\"ID = 1\" /></GET_FEATURES></REQUEST>");
            xmlanswer::Answer x = xmlanswer::parse(a.body);
            EXPECT_TRUE(x.isError) << service << ": " << a.body;
            EXPECT_TRUE(x.features.empty()) << service;
            bodies.push_back(a.body);
        }
    }
    // The service's own workspace by the request's name: allowed.
    Answer own = ask("dstreets", "<REQUEST><GET_FEATURES outputmode=\"newxml\"><LAYER id=\"zel\" />"
                                 "<SPATIALQUERY where=\"ID = 1\" /></GET_FEATURES></REQUEST>");
    EXPECT_EQ(xmlanswer::parse(own.body).features.size(), 1u) << own.body;
    host.stop();
    up = false;
    bodies.push_back(dir.read("kellhost.log"));
    EXPECT_TRUE(has(bodies.back(), "does not allow")) << bodies.back();
    for (const std::string& b : bodies)
        EXPECT_FALSE(has(b, password)) << b;
}

// Rasters of engine instances are read through the engine raster source,
// whose datasets are named "table.column": an image layer over a name that
// is no raster column of the instance is left out by name in the log, and
// the service draws its other layers as a service without it.
TEST_F(ZelHost, AnImageLayerOverNoEngineRasterColumnIsLeftOutByName) {
    // The streets alone are drawn.
    ASSERT_NO_FATAL_FAILURE(expectDrawnAsTheStreetsAlone(
        "mixed", "<LAYER type=\"image\" name=\"Relief\" id=\"relief\"><DATASET "
                 "name=\"KZ_RELIEF\" workspace=\"engine\" /></LAYER>"));
    host.stop();
    up = false;
    const std::string log = dir.read("kellhost.log");
    EXPECT_TRUE(has(log, "finds no dataset KZ_RELIEF")) << log;
    EXPECT_FALSE(has(log, "cannot serve rasters")) << log;
}

// The service information of an engine layer names its fields with their
// table, as its features carry them, with the types and sizes the
// shapefile's fields have; a stored query of the layer names the shape
// field "#SHAPE#" and the other fields with the table. Over the shapefile
// the same extension keeps its plain names.
TEST_F(ZelHost, ServiceInformationNamesTheEngineTablesFields) {
    const std::string extension =
        "<EXTENSION type=\"storedquery\"><STOREDQUERIES><STOREDQUERY name=\"byname\">"
        "<QUERY subfields=\"SHAPE FULLNAME\" where=\"FULLNAME = [n]\" />"
        "<SQVAR name=\"n\" position=\"1\"><FIELD name=\"FULLNAME\" type=\"12\" /></SQVAR>"
        "</STOREDQUERY></STOREDQUERIES></EXTENSION>";
    const struct {
        const char* service;
        const char* dataset;
        const char* workspace;
        const char* prefix;
        const char* subfields;
    } layers[] = {
        {"fshp", "tl_2024_30059_addrfeat", "shp", "", "SHAPE FULLNAME"},
        {"fzel", "KZ_STREETS", "engine", "KZ_STREETS.", "#SHAPE# KZ_STREETS.FULLNAME"},
    };
    std::map<std::string, std::string> info;
    for (const auto& l : layers) {
        Answer added = addService("FeatureServer", l.service, "",
                                  streetsLayer("zel", l.dataset, l.workspace, extension));
        ASSERT_TRUE(has(added.body, "<OK")) << added.body;
        info[l.service] = ask(l.service, "<REQUEST><GET_SERVICE_INFO /></REQUEST>").body;
    }
    // A field's type and size in a service's information, "" when absent.
    auto field = [](const std::string& body, const std::string& name) {
        const size_t at = body.find("<FIELD name=\"" + name + "\"");
        if (at == std::string::npos || at > body.find("</FCLASS>"))
            return std::string();
        return attr(body, "type", at) + "/" + attr(body, "size", at);
    };
    for (const char* name : {"FULLNAME", "ZIPL", "ROAD_MTFCC"}) {
        const std::string reference = field(info["fshp"], name);
        EXPECT_FALSE(reference.empty()) << name;
        EXPECT_EQ(field(info["fzel"], std::string("KZ_STREETS.") + name), reference) << name;
        EXPECT_EQ(field(info["fzel"], name), "") << name << " without its table";
    }
    EXPECT_FALSE(field(info["fzel"], "#SHAPE#").empty()) << info["fzel"];
    for (const auto& l : layers) {
        SCOPED_TRACE(l.service);
        const std::string& body = info[l.service];
        EXPECT_TRUE(has(body, std::string("<QUERY subfields=\"") + l.subfields + "\"")) << body;
        // The variable's field, after its SQVAR (the class's fields give
        // their sizes).
        const size_t variable = body.find("<SQVAR name=\"n\"");
        EXPECT_NE(body.find(std::string("<FIELD name=\"") + l.prefix + "FULLNAME\" type=\"12\" />",
                            variable == std::string::npos ? body.size() : variable),
                  std::string::npos)
            << body;
        EXPECT_FALSE(has(body, zeltest::Instance::get().password())) << body;
    }
}

// An image layer over a raster column of the engine instance is made
// through the engine raster source (one raster workspace for the layers of
// an engine workspace); while the column holds no raster the layer draws
// nothing, and the service draws its streets as a service without it.
TEST_F(ZelHost, AnImageLayerOverAnEngineRasterColumnIsMade) {
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    ASSERT_NE(c, nullptr);
    ZE_rastercolumn_deleteW(c, u"KZH_PHOTOS", u"IMAGE");
    ZE_table_deleteW(c, u"KZH_PHOTOS");
    ZE_COLUMN_DEFW id{};
    const std::u16string name = u"ID";
    std::copy(name.begin(), name.end(), id.column_name);
    id.zel_type = ZE_INT32_TYPE;
    id.size = 10;
    id.nulls_allowed = 1;
    id.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    ASSERT_EQ(ZE_table_createW(c, u"KZH_PHOTOS", 1, &id, nullptr), 0);
    ZE_RASCOLINFO* r = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&r), 0);
    EXPECT_EQ(ZE_rascolinfo_set_raster_columnW(r, u"KZH_PHOTOS", u"IMAGE"), 0);
    EXPECT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    ZE_connection_free(c);

    auto photos = [](const char* id) {
        return std::string("<LAYER type=\"image\" name=\"Photos\" id=\"") + id +
               "\"><DATASET name=\"KZH_PHOTOS.IMAGE\" workspace=\"engine\" /></LAYER>";
    };
    ASSERT_NO_FATAL_FAILURE(expectDrawnAsTheStreetsAlone("photos", photos("p1") + photos("p2")));
    host.stop();
    up = false;
    const std::string log = dir.read("kellhost.log");
    EXPECT_FALSE(has(log, "cannot serve rasters")) << log;
    EXPECT_FALSE(has(log, "finds no dataset")) << log;
    EXPECT_FALSE(has(log, "cannot be made")) << log;
}
