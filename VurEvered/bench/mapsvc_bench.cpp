// Maps drawn by the image service (the component in process, shapefile
// workspaces made as the host makes them, GET_IMAGE requests through
// process()), reporting the time per map:
//
//   sample map     the map of scripts/run.sh (scripts/sample/*.xml over the
//                  bundled Natural Earth data, reprojected into web
//                  Mercator) at 800x600;
//   dense map      every Natural Earth layer of the shared data at its
//                  densest scale (1:50m where it exists, 1:110m otherwise),
//                  with labels on populated places and countries, the
//                  whole world in web Mercator at 800x600;
//   countries      the sample map's countries alone, side by side with the
//                  same countries read by OGR, projected into web Mercator
//                  and drawn by cairo directly into a PNG file, printing
//                  the ratio (ours / cairo's);
//   world map      bench/world/world-service.xml (Natural Earth land,
//                  countries by continent, lakes, rivers, labelled cities)
//                  side by side with MapServer's library drawing the same
//                  map from bench/world/world.map into a PNG file, printing
//                  the ratio (ours / MapServer's) and both PNG sizes (when
//                  the build found libmapserver).
//
//   kellmapsvc_bench [maps per case [folder]]
//
// (20 maps per case by default; ORU_SHARED_DATA names the shared data; a
// folder keeps one map of each case, to look at; ORU_MAPBENCH_CASES, a list
// such as "world,dense", runs only the cases named, for profiling.)
//
// Each map is timed on its own by the processor time it costs (request
// parsed, layers read, reprojected, drawn, labelled, PNG written to the
// service's output folder); the mean and the best map of each case are
// printed, with the machine load.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include <cairo.h>
#include <gdal.h>
#include <ogr_api.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "HostDoubles.h"
#include "IOruServerComponent.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "OruObjectImpl.h"

#ifdef MAPBENCH_MAPSERVER
// The few calls of MapServer's library the bench makes (its header pulls in
// much more than these).
extern "C" {
struct mapObj;
struct imageObj;
struct configObj;
int msSetup(void);
void msCleanup(void);
mapObj* msLoadMap(const char* filename, const char* new_mappath, const configObj* config);
void msFreeMap(mapObj* map);
imageObj* msDrawMap(mapObj* map, int querymap);
int msSaveImage(mapObj* map, imageObj* img, const char* filename);
void msFreeImage(imageObj* img);
}
#endif

namespace fs = std::filesystem;

namespace {

COruUString benchUString(const std::string& utf8) {
    COruUString s;
    s.setUTF8String(utf8.c_str(), static_cast<int>(utf8.size()));
    return s;
}

class MapBenchController : public TOruObject<IOruServerController>, public COruAllocated {
  public:
    IOruWorkspace* createWorkspace(const COruUString&,
                                   XERCES_CPP_NAMESPACE::DOMNode* node) override {
        auto* e = static_cast<XERCES_CPP_NAMESPACE::DOMElement*>(node);
        COruUString directory(reinterpret_cast<const UChar*>(e->getAttribute(u"directory")));
        COruUString name(reinterpret_cast<const UChar*>(e->getAttribute(u"name")));
        return new CShpWorkspaceImpl(name, directory, COruUString(), 0, 0);
    }
    void getInstallPath(COruUString& path) override { path = benchUString(install); }
    std::string install;
};

class MapBenchParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    int getValue(const char* key, COruUString& value) override {
        if (std::string(key) != "legend")
            return 0;
        value = benchUString(legend);
        return 1;
    }
    COruString getName() override { return COruString("MapServer"); }
    std::string legend;
};

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string loadAverage() {
    std::string line;
    std::ifstream in("/proc/loadavg");
    std::getline(in, line);
    return line;
}

struct Timing {
    double mean = 0, best = 1e300;
};

// The processor time of the process so far: a map is timed by the work it
// costs, which a busy machine changes less than the time it takes.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Draws n maps, each timed on its own; the images written are removed
// between maps, outside the timing.
Timing timeMaps(int n, const std::function<bool()>& draw, const fs::path& images) {
    Timing t;
    double total = 0;
    for (int i = 0; i < n; ++i) {
        const double t0 = cpuSeconds();
        if (!draw())
            return Timing{-1, -1};
        const double sec = cpuSeconds() - t0;
        total += sec;
        t.best = std::min(t.best, sec);
        std::error_code ec;
        for (auto& entry : fs::directory_iterator(images, ec))
            fs::remove(entry.path(), ec);
    }
    t.mean = total / n;
    return t;
}

// The countries drawn by cairo directly: read by OGR, projected into web
// Mercator, filled by continent and outlined, written as a PNG file.
struct CairoCountries {
    OGRLayerH layer = nullptr;
    int continentField = -1;
    double minx, miny, maxx, maxy;
    int width, height;
    fs::path file;

    static double mercX(double lon) { return lon * 20037508.342789244 / 180.0; }
    static double mercY(double lat) {
        lat = std::max(-85.06, std::min(85.06, lat));
        return std::log(std::tan((90.0 + lat) * M_PI / 360.0)) * 6378137.0;
    }
    static void fillColour(const char* continent, double rgb[3]) {
        static const struct {
            const char* name;
            double r, g, b;
        } table[] = {{"Africa", 222, 184, 135},
                     {"Europe", 152, 251, 152},
                     {"Asia", 255, 228, 181},
                     {"North America", 240, 230, 140},
                     {"South America", 216, 191, 216}};
        rgb[0] = rgb[1] = rgb[2] = 220;
        for (auto& t : table)
            if (std::string(continent) == t.name) {
                rgb[0] = t.r;
                rgb[1] = t.g;
                rgb[2] = t.b;
            }
    }
    void ring(cairo_t* cr, OGRGeometryH g, double sx, double sy, double x0, double y0) const {
        const int n = OGR_G_GetPointCount(g);
        for (int i = 0; i < n; ++i) {
            const double x = (mercX(OGR_G_GetX(g, i)) - x0) * sx;
            const double y = (y0 - mercY(OGR_G_GetY(g, i))) * sy;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
    }
    bool draw() const {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 200 / 255.0, 220 / 255.0, 1.0);
        cairo_paint(cr);
        const double x0 = mercX(minx), y1 = mercY(maxy);
        const double sx = width / (mercX(maxx) - x0), sy = height / (y1 - mercY(miny));
        cairo_set_line_width(cr, 1.0);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            OGRGeometryH g = OGR_F_GetGeometryRef(f);
            if (g) {
                cairo_new_path(cr);
                const bool multi = wkbFlatten(OGR_G_GetGeometryType(g)) == wkbMultiPolygon;
                const int polygons = multi ? OGR_G_GetGeometryCount(g) : 1;
                for (int p = 0; p < polygons; ++p) {
                    OGRGeometryH poly = multi ? OGR_G_GetGeometryRef(g, p) : g;
                    for (int r = 0; r < OGR_G_GetGeometryCount(poly); ++r)
                        ring(cr, OGR_G_GetGeometryRef(poly, r), sx, sy, x0, y1);
                }
                double rgb[3];
                fillColour(OGR_F_GetFieldAsString(f, continentField), rgb);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_set_source_rgb(cr, rgb[0] / 255, rgb[1] / 255, rgb[2] / 255);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 120 / 255.0, 100 / 255.0, 80 / 255.0);
                cairo_stroke(cr);
            }
            OGR_F_Destroy(f);
        }
        cairo_destroy(cr);
        const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return ok;
    }
};

const char* kMapBenchHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">";

// The dense map's service: every Natural Earth layer of the shared data at
// its densest scale, populated places and countries labelled.
std::string denseService(const fs::path& data, const fs::path& images) {
    const fs::path magics50 = data / "natural-earth-magics/50m";
    const fs::path magics110 = data / "natural-earth-magics/110m";
    const fs::path cultural50 = data / "natural-earth-wagner7/50m_cultural";
    const fs::path physical110 = data / "natural-earth-wagner7/110m_physical";
    auto polygon = [](const char* id, const char* dataset, const char* ws, const char* fill,
                      const char* edge) {
        return std::string("<LAYER type=\"featureclass\" name=\"") + id + "\" id=\"" + id +
               "\"><DATASET name=\"" + dataset + "\" type=\"polygon\" workspace=\"" + ws +
               "\" /><SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"" + fill +
               "\" boundarycolor=\"" + edge + "\" /></SIMPLERENDERER></LAYER>";
    };
    auto line = [](const char* id, const char* dataset, const char* ws, const char* colour,
                   const char* width) {
        return std::string("<LAYER type=\"featureclass\" name=\"") + id + "\" id=\"" + id +
               "\"><DATASET name=\"" + dataset + "\" type=\"line\" workspace=\"" + ws +
               "\" /><SIMPLERENDERER><SIMPLELINESYMBOL color=\"" + colour + "\" width=\"" + width +
               "\" /></SIMPLERENDERER></LAYER>";
    };
    std::string s = std::string(kMapBenchHead) +
                    "<ADMIN><ADDSERVICE name=\"dense\"><IMAGE type=\"PNG\" path=\"" +
                    images.string() +
                    "\" url=\"http://127.0.0.1/output\" /><CONFIG><ENVIRONMENT><SCREEN "
                    "dpi=\"96\" /></ENVIRONMENT><MAP><PROPERTIES><ENVELOPE minx=\"-180\" "
                    "miny=\"-85\" maxx=\"180\" maxy=\"85\" /><IMAGESIZE width=\"800\" "
                    "height=\"600\" /><BACKGROUND color=\"200,220,255\" /></PROPERTIES>"
                    "<WORKSPACES><SHAPEWORKSPACE name=\"m50\" directory=\"" +
                    magics50.string() + "\" /><SHAPEWORKSPACE name=\"m110\" directory=\"" +
                    magics110.string() + "\" /><SHAPEWORKSPACE name=\"c50\" directory=\"" +
                    cultural50.string() + "\" /><SHAPEWORKSPACE name=\"p110\" directory=\"" +
                    physical110.string() + "\" /></WORKSPACES>";
    s += polygon("ocean", "ne_110m_ocean", "m110", "170,200,240", "150,180,230");
    s += polygon("land", "ne_50m_land", "m50", "240,235,220", "200,190,170");
    s += "<LAYER type=\"featureclass\" name=\"countries\" id=\"countries\"><DATASET "
         "name=\"ne_50m_admin_0_countries_lakes\" type=\"polygon\" workspace=\"c50\" />"
         "<GROUPRENDERER><VALUEMAPRENDERER lookupfield=\"mapcolor7\">"
         "<EXACT value=\"1\"><SIMPLEPOLYGONSYMBOL fillcolor=\"222,184,135\" "
         "boundarycolor=\"120,100,80\" /></EXACT>"
         "<EXACT value=\"2\"><SIMPLEPOLYGONSYMBOL fillcolor=\"152,251,152\" "
         "boundarycolor=\"120,100,80\" /></EXACT>"
         "<EXACT value=\"3\"><SIMPLEPOLYGONSYMBOL fillcolor=\"255,228,181\" "
         "boundarycolor=\"120,100,80\" /></EXACT>"
         "<EXACT value=\"4\"><SIMPLEPOLYGONSYMBOL fillcolor=\"240,230,140\" "
         "boundarycolor=\"120,100,80\" /></EXACT>"
         "<EXACT value=\"5\"><SIMPLEPOLYGONSYMBOL fillcolor=\"216,191,216\" "
         "boundarycolor=\"120,100,80\" /></EXACT>"
         "<OTHER><SIMPLEPOLYGONSYMBOL fillcolor=\"220,220,220\" boundarycolor=\"120,120,120\" "
         "/></OTHER></VALUEMAPRENDERER>"
         "<SIMPLELABELRENDERER field=\"name\"><TEXTSYMBOL fontcolor=\"60,60,60\" "
         "fontsize=\"9\" outline=\"255,255,255\" /></SIMPLELABELRENDERER></GROUPRENDERER>"
         "</LAYER>";
    s += polygon("glaciers", "ne_110m_glaciated_areas", "p110", "250,250,255", "200,200,230");
    s += polygon("lakes", "ne_50m_lakes", "m50", "120,160,230", "90,120,200");
    s += line("rivers", "ne_50m_rivers_lake_centerlines", "m50", "90,120,200", "1");
    s += line("states", "ne_50m_admin_1_states_provinces_lines_shp", "m50", "160,160,160", "1");
    s += line("borders", "ne_50m_admin_0_boundary_lines_land", "m50", "90,90,90", "1");
    s += "<LAYER type=\"featureclass\" name=\"places\" id=\"places\"><DATASET "
         "name=\"ne_50m_populated_places_simple\" type=\"point\" workspace=\"c50\" />"
         "<GROUPRENDERER><SIMPLERENDERER><SIMPLEMARKERSYMBOL color=\"200,0,0\" width=\"4\" />"
         "</SIMPLERENDERER><SIMPLELABELRENDERER field=\"name\"><TEXTSYMBOL "
         "fontcolor=\"40,40,40\" fontsize=\"8\" outline=\"255,255,255\" />"
         "</SIMPLELABELRENDERER></GROUPRENDERER></LAYER>";
    s += "</MAP></CONFIG></ADDSERVICE></ADMIN></VELXML>";
    return s;
}

std::string getImage(const char* envelope, const char* featureCs) {
    return std::string(kMapBenchHead) + "<REQUEST><GET_IMAGE><PROPERTIES>" + envelope +
           "<IMAGESIZE width=\"800\" height=\"600\" /><FEATURECOORDSYS id=\"" + featureCs +
           "\" /><FILTERCOORDSYS id=\"4326\" /></PROPERTIES></GET_IMAGE></REQUEST></VELXML>";
}

// Copies the map just drawn into the folder that keeps one of each case.
void keepMap(const fs::path& images, const fs::path& keep, const std::string& name) {
    if (keep.empty())
        return;
    std::error_code ec;
    fs::create_directories(keep, ec);
    for (auto& entry : fs::directory_iterator(images, ec))
        fs::copy_file(entry.path(), keep / (name + entry.path().extension().string()),
                      fs::copy_options::overwrite_existing, ec);
}

std::uintmax_t fileSize(const fs::path& folder) {
    std::error_code ec;
    std::uintmax_t size = 0;
    for (auto& entry : fs::directory_iterator(folder, ec))
        size += entry.file_size(ec);
    return size;
}

// Whether the case is to run (ORU_MAPBENCH_CASES lists the ones to run).
bool wanted(const char* name) {
    const char* only = std::getenv("ORU_MAPBENCH_CASES");
    return !only || !*only || std::string(only).find(name) != std::string::npos;
}

void printRow(const char* what, const Timing& t, int n) {
    std::printf("  %-34s %9.2f ms CPU per map (best %9.2f ms, %d maps)\n", what, t.mean * 1e3,
                t.best * 1e3, n);
}

} // namespace

extern "C" IOruServerComponent* createORUServerComponent();

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const fs::path keep = argc > 2 ? fs::path(argv[2]) : fs::path();
    const char* env = std::getenv("ORU_SHARED_DATA");
    // Absolute: the mapfile written into the work folder names the data, and
    // MapServer resolves a relative path from the mapfile's folder.
    const fs::path data = fs::absolute(env ? fs::path(env) : fs::path(MAPBENCH_SHARED_DATA));
    const fs::path sampleData = MAPBENCH_SAMPLE_DATA;
    const fs::path sampleXml = MAPBENCH_SAMPLE_XML;
    if (!fs::exists(data / "natural-earth-magics/50m/ne_50m_land.shp")) {
        std::fprintf(stderr, "no Natural Earth data under %s (set ORU_SHARED_DATA)\n",
                     data.c_str());
        return 1;
    }
    char tmpl[] = "/tmp/kellmapsvc_bench.XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = tmpl;
    const fs::path images = work / "images";
    const fs::path peerImages = work / "cairo";
    fs::create_directories(images);
    fs::create_directories(peerImages);
    fs::create_directories(work / "install/bin");

    xercesc::XMLPlatformUtils::Initialize();
    GDALAllRegister();
    const std::string loadBefore = loadAverage();
    int status = 0;
    {
        TOruRef<MapBenchController> controller(new MapBenchController());
        controller->install = (work / "install/bin").string();
        TOruRef<MapBenchParameters> parameters(new MapBenchParameters());
        parameters->legend = MAPBENCH_LEGEND;
        IOruServerComponent* component = createORUServerComponent();
        if (component->initialize(controller.get(), parameters.get()) != 1) {
            std::fprintf(stderr, "the image service does not start\n");
            return 1;
        }
        std::string lastAnswer;
        auto answer = [&](const std::string& request, const std::string& service) {
            lastAnswer = hosttest::answer(*component, request, service);
            return lastAnswer.find("<ERROR") == std::string::npos &&
                   lastAnswer.find("msgMS_E") == std::string::npos;
        };

        std::string world = readText(sampleXml / "world-service.xml");
        replaceAll(world, "@DATA@", sampleData.string());
        replaceAll(world, "@OUTPUT@", images.string());
        replaceAll(world, "@URL@", "http://127.0.0.1/output");
        std::string countries = world;
        // The countries alone: the sample service without its other layers.
        const size_t lakes = countries.find("<LAYER type=\"featureclass\" name=\"Lakes\"");
        const size_t mapEnd = countries.find("</MAP>");
        if (lakes != std::string::npos && mapEnd != std::string::npos)
            countries.erase(lakes, mapEnd - lakes);
        replaceAll(countries, "<ADDSERVICE name=\"world\">", "<ADDSERVICE name=\"countries\">");
        std::string sampleRequest = readText(sampleXml / "get-image.xml");
        replaceAll(sampleRequest, "<IMAGESIZE width=\"800\" height=\"800\" />",
                   "<IMAGESIZE width=\"800\" height=\"600\" />");
        if (!answer(world, "") || !answer(countries, "") ||
            !answer(denseService(data, images), "")) {
            std::fprintf(stderr, "a service cannot be added: %s\n", lastAnswer.c_str());
            return 1;
        }
        const std::string denseRequest =
            getImage("<ENVELOPE minx=\"-180\" miny=\"-85\" maxx=\"180\" maxy=\"85\" />", "3857");

        std::printf("image service, 800x600 PNG maps in web Mercator, %d maps per case\n", n);
        std::printf("  load before: %s\n", loadBefore.c_str());
        struct Case {
            const char* what;
            const std::string* request;
            const char* service;
            const char* name;
        } cases[] = {{"sample map (run.sh)", &sampleRequest, "world", "sample"},
                     {"dense map (1:50m, labels)", &denseRequest, "dense", "dense"}};
        std::error_code ec;
        for (const Case& c : cases) {
            if (!wanted(c.name))
                continue;
            // One map first: opens the files and warms the caches.
            if (!answer(*c.request, c.service)) {
                std::fprintf(stderr, "%s: %s\n", c.what, lastAnswer.c_str());
                status = 1;
                continue;
            }
            keepMap(images, keep, c.name);
            for (auto& entry : fs::directory_iterator(images, ec))
                fs::remove(entry.path(), ec);
            const Timing t = timeMaps(
                n, [&]() { return answer(*c.request, c.service); }, images);
            if (t.mean < 0) {
                std::fprintf(stderr, "%s: %s\n", c.what, lastAnswer.c_str());
                status = 1;
                continue;
            }
            printRow(c.what, t, n);
        }

        // The countries alone, against cairo drawing them directly.
        CairoCountries peer;
        const fs::path countriesShp = sampleData / "naturalearth_lowres.shp";
        GDALDatasetH ds = GDALOpenEx(countriesShp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                     nullptr, nullptr, nullptr);
        peer.layer = ds ? GDALDatasetGetLayer(ds, 0) : nullptr;
        if (!wanted("countries")) {
        } else if (peer.layer) {
            peer.continentField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(peer.layer), "continent");
            peer.minx = -25;
            peer.miny = -40;
            peer.maxx = 65;
            peer.maxy = 60;
            // The service widens the envelope to the image's shape; so does
            // the peer (the height stays, the width grows).
            const double mx0 = CairoCountries::mercX(peer.minx),
                         mx1 = CairoCountries::mercX(peer.maxx);
            const double my = CairoCountries::mercY(peer.maxy) - CairoCountries::mercY(peer.miny);
            const double want = my * 800.0 / 600.0, grow = (want - (mx1 - mx0)) / 2;
            if (grow > 0) {
                peer.minx = (mx0 - grow) * 180.0 / 20037508.342789244;
                peer.maxx = (mx1 + grow) * 180.0 / 20037508.342789244;
            }
            peer.width = 800;
            peer.height = 600;
            peer.file = peerImages / "countries.png";
            const std::string countriesRequest = sampleRequest;
            if (answer(countriesRequest, "countries") && peer.draw()) {
                keepMap(images, keep, "countries");
                keepMap(peerImages, keep, "countries-cairo");
                Timing ours{}, theirs{};
                double oursTotal = 0, theirsTotal = 0;
                // Alternate maps, so that both sides see the same machine.
                for (int i = 0; i < n; ++i) {
                    Timing a = timeMaps(
                        1, [&]() { return answer(countriesRequest, "countries"); }, images);
                    Timing b = timeMaps(
                        1, [&]() { return peer.draw(); }, peerImages);
                    if (a.mean < 0 || b.mean < 0) {
                        status = 1;
                        break;
                    }
                    oursTotal += a.mean;
                    theirsTotal += b.mean;
                    ours.best = std::min(ours.best, a.best);
                    theirs.best = std::min(theirs.best, b.best);
                }
                ours.mean = oursTotal / n;
                theirs.mean = theirsTotal / n;
                printRow("countries alone (service)", ours, n);
                printRow("countries alone (OGR + cairo)", theirs, n);
                std::printf("  %-34s %9.2f (mean) %6.2f (best)   ours / cairo\n", "ratio",
                            ours.mean / theirs.mean, ours.best / theirs.best);
            } else {
                std::fprintf(stderr, "countries: %s\n", lastAnswer.c_str());
                status = 1;
            }
        } else {
            std::fprintf(stderr, "OGR cannot open %s\n", countriesShp.c_str());
            status = 1;
        }
        if (ds)
            GDALClose(ds);

        // The world map, against MapServer drawing the same map.
        const fs::path worldXml = MAPBENCH_WORLD_XML;
        std::string worldService = readText(worldXml / "world-service.xml");
        replaceAll(worldService, "@DATA@", data.string());
        replaceAll(worldService, "@OUTPUT@", images.string());
        replaceAll(worldService, "@URL@", "http://127.0.0.1/output");
        replaceAll(worldService, "<ADDSERVICE name=\"world\">", "<ADDSERVICE name=\"world-map\">");
        const std::string worldRequest = readText(worldXml / "world-request.xml");
        for (auto& entry : fs::directory_iterator(images, ec))
            fs::remove(entry.path(), ec);
        if (!wanted("world")) {
        } else if (!answer(worldService, "") || !answer(worldRequest, "world-map")) {
            std::fprintf(stderr, "world map: %s\n", lastAnswer.c_str());
            status = 1;
        } else {
            keepMap(images, keep, "world");
            const std::uintmax_t ourPng = fileSize(images);
#ifdef MAPBENCH_MAPSERVER
            std::string mapfile = readText(worldXml / "world.map");
            replaceAll(mapfile, "@DATA@", data.string());
            replaceAll(mapfile, "@FONTS@", (worldXml / "fonts.txt").string());
            std::ofstream(work / "world.map") << mapfile;
            const fs::path msImages = work / "mapserver";
            fs::create_directories(msImages);
            msSetup();
            mapObj* msMap = msLoadMap((work / "world.map").c_str(), nullptr, nullptr);
            auto msDraw = [&]() {
                imageObj* img = msDrawMap(msMap, 0);
                if (!img)
                    return false;
                const bool ok = msSaveImage(msMap, img, (msImages / "world.png").c_str()) == 0;
                msFreeImage(img);
                return ok;
            };
            if (msMap && msDraw()) {
                keepMap(msImages, keep, "world-mapserver");
                const std::uintmax_t theirPng = fileSize(msImages);
                Timing ours{}, theirs{};
                double oursTotal = 0, theirsTotal = 0;
                for (int i = 0; i < n; ++i) {
                    Timing a = timeMaps(
                        1, [&]() { return answer(worldRequest, "world-map"); }, images);
                    Timing b = timeMaps(1, msDraw, msImages);
                    if (a.mean < 0 || b.mean < 0) {
                        status = 1;
                        break;
                    }
                    oursTotal += a.mean;
                    theirsTotal += b.mean;
                    ours.best = std::min(ours.best, a.best);
                    theirs.best = std::min(theirs.best, b.best);
                }
                ours.mean = oursTotal / n;
                theirs.mean = theirsTotal / n;
                printRow("world map (service)", ours, n);
                printRow("world map (MapServer)", theirs, n);
                std::printf("  %-34s %9.2f (mean) %6.2f (best)   ours / MapServer\n", "ratio",
                            ours.mean / theirs.mean, ours.best / theirs.best);
                std::printf("  %-34s %9ju bytes ours, %ju bytes MapServer's (%.2f)\n",
                            "world map PNG", ourPng, theirPng, double(ourPng) / theirPng);
            } else {
                std::fprintf(stderr, "MapServer cannot draw %s\n", (work / "world.map").c_str());
                status = 1;
            }
            if (msMap)
                msFreeMap(msMap);
            msCleanup();
#else
            for (auto& entry : fs::directory_iterator(images, ec))
                fs::remove(entry.path(), ec);
            const Timing t = timeMaps(
                n, [&]() { return answer(worldRequest, "world-map"); }, images);
            printRow("world map (service)", t, n);
            std::printf("  %-34s %9ju bytes (no libmapserver in this build)\n", "world map PNG",
                        ourPng);
#endif
        }
        std::printf("  load after:  %s\n", loadAverage().c_str());
        component->release();
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
