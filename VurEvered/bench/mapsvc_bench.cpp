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
//                  whole world in web Mercator at 800x600, side by side with
//                  MapServer drawing the same map from bench/dense/dense.map
//                  (its Wagner VII layers handed over in longitude and
//                  latitude: MapServer's projection library cannot invert
//                  Wagner VII), printing the ratio and both PNG sizes
//                  (when the build found libmapserver); "dense-aa" is the
//                  same map with every symbol antialiased;
//   countries      the sample map's countries alone, side by side with the
//                  same countries read by OGR, projected into web Mercator
//                  and drawn by cairo directly into a PNG file, printing
//                  the ratio (ours / cairo's);
//   world map      bench/world/world-service.xml (Natural Earth land,
//                  countries by continent, lakes, rivers, labelled cities)
//                  side by side with MapServer's library drawing the same
//                  map from bench/world/world.map into a PNG file, printing
//                  the ratio (ours / MapServer's) and both PNG sizes (when
//                  the build found libmapserver). The service antialiases
//                  every symbol, as MapServer does ("world-aa"); "world" is
//                  the same map with the attribute taken out (aliased).
//
//   kellmapsvc_bench [maps per case [folder]]
//
// (20 maps per case by default; ORU_SHARED_DATA names the shared data; a
// folder keeps one map of each case, MapServer's too, to look at;
// ORU_MAPBENCH_CASES, a list such as "world,dense-aa", runs only the cases
// named, for profiling: sample, countries, world, world-aa, dense, dense-aa.)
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
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <cairo.h>
#include <gdal.h>
#include <ogr_api.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "COruPt.h"
#include "COruString.h"
#include "COruUString.h"
#include "CShpShapeReader.h"
#include "CShpWorkspaceImpl.h"
#include "HostDoubles.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "IOruServerComponent.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "OruApplicators.h"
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
std::string denseService(const fs::path& data, const fs::path& images, const char* name,
                         bool antialiased) {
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
    std::string s = std::string(kMapBenchHead) + "<ADMIN><ADDSERVICE name=\"" + name +
                    "\"><IMAGE type=\"PNG\" path=\"" + images.string() +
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
    if (antialiased)
        for (const char* symbol : {"<SIMPLEPOLYGONSYMBOL ", "<SIMPLELINESYMBOL ",
                                   "<SIMPLEMARKERSYMBOL ", "<TEXTSYMBOL "})
            replaceAll(s, symbol, std::string(symbol) + "antialiasing=\"true\" ");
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

// A shapefile being written: fixed-width fields in their stated byte order.
struct ShpBytes {
    std::vector<unsigned char> b;
    void big32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<unsigned char>(v >> s & 0xff));
    }
    void little32(uint32_t v) {
        for (int s = 0; s < 32; s += 8)
            b.push_back(static_cast<unsigned char>(v >> s & 0xff));
    }
    void f64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        for (int s = 0; s < 64; s += 8)
            b.push_back(static_cast<unsigned char>(bits >> s & 0xff));
    }
    // The 100-byte header of a .shp or .shx of this length (bytes).
    void header(size_t length, uint32_t type, const double box[4]) {
        big32(9994);
        for (int i = 0; i < 5; ++i)
            big32(0);
        big32(uint32_t(length / 2));
        little32(1000);
        little32(type);
        for (int i = 0; i < 4; ++i)
            f64(box[i]);
        for (int i = 0; i < 4; ++i)
            f64(0);
    }
};

// The points of each ring, path or point of a geometry.
std::vector<std::vector<COruPt>> geometryParts(IOruFeatureGeometry* g) {
    std::vector<std::vector<COruPt>> out;
    auto points = [&](IOruPointCollection* pc) {
        out.emplace_back();
        for (long i = 0; pc && i < pc->getCount(); ++i) {
            double x = 0, y = 0;
            pc->getPoint(i, x, y);
            out.back().emplace_back(x, y);
        }
    };
    if (TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON)) {
        TOruRef<IOruRingCollection> rings(pg->getRings());
        for (long i = 0; rings && i < rings->getCount(); ++i) {
            TOruRef<IOruRing> r(rings->getRing(i));
            points(TOruRef<IOruPointCollection>(r ? r->getPoints() : nullptr).get());
        }
    } else if (TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE)) {
        TOruRef<IOruPathCollection> paths(pl->getPaths());
        for (long i = 0; paths && i < paths->getCount(); ++i) {
            TOruRef<IOruPath> p(paths->getPath(i));
            points(TOruRef<IOruPointCollection>(p ? p->getPoints() : nullptr).get());
        }
    } else if (TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g, ORU_IID_MULTIPOINT)) {
        points(TOruRef<IOruPointCollection>(mp->getPoints()).get());
    }
    return out;
}

// Copies a shapefile of points, lines or polygons for a peer whose
// projection library cannot invert the shapefile's system (Wagner VII): each
// shape as the service takes it into web Mercator (cut to what the
// projection can show, densified where cut), then back to longitude and
// latitude on WGS 84, so that the peer, projecting it into web Mercator,
// draws the service's own shapes. Records keep their order (a shape that
// vanishes becomes a null record) and the attribute table is copied as it
// is. An empty string on success, else what is wrong.
std::string wgs84Copy(const fs::path& from, const fs::path& to) {
    std::string prj;
    std::ifstream prjFile(fs::path(from).replace_extension(".prj"));
    std::getline(prjFile, prj);
    TOruRef<COruCoordSys> source(new COruCoordSys());
    TOruRef<COruCoordSys> mercator(new COruCoordSys());
    TOruRef<COruCoordSys> wgs84(new COruCoordSys());
    if (prj.empty() || !source->setCoordSysString(COruString(prj.c_str())) ||
        !mercator->setCoordSysID(3857) || !wgs84->setCoordSysID(4326))
        return "no coordinate system for " + from.string();
    TOruRef<COruPointCoordSysApplicator> toMap(
        new COruPointCoordSysApplicator(*source.get(), *mercator.get()));
    CShpShapeReader reader;
    if (reader.open(benchUString(from.string()), 0) != CShpShapeReader::OK)
        return "cannot read " + from.string();
    const uint32_t type = uint32_t(reader.shpHeader().shapeType);
    if (type != 1 && type != 3 && type != 5)
        return "shape type " + std::to_string(type) + " not copied: " + from.string();
    ShpBytes shp, shx;
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    for (int n = 1; n <= reader.getShapeCount(); ++n) {
        int status = 0;
        IOruFeatureGeometry* raw = reader.readShape(n, &status);
        if (!raw && status != CShpShapeReader::REC_EMPTY)
            return "record " + std::to_string(n) + " unreadable in " + from.string();
        TOruRef<IOruFeatureGeometry> drawn(
            raw ? finishFeatureGeometry(raw, nullptr, 0, toMap.get(), 0) : nullptr);
        std::vector<std::vector<COruPt>> parts = geometryParts(drawn.get());
        size_t count = 0;
        for (auto& p : parts) {
            if (type == 5 && p.size() > 1 &&
                (p.front().x != p.back().x || p.front().y != p.back().y))
                p.push_back(p.front());
            if (!p.empty() &&
                mercator->project(p.data(), int(p.size()), wgs84.get()) != int(p.size()))
                return "shape " + std::to_string(n) + " not carried back: " + from.string();
            count += p.size();
        }
        ShpBytes record;
        double rbox[4] = {1e300, 1e300, -1e300, -1e300};
        for (auto& p : parts)
            for (const COruPt& q : p) {
                rbox[0] = std::min(rbox[0], q.x);
                rbox[1] = std::min(rbox[1], q.y);
                rbox[2] = std::max(rbox[2], q.x);
                rbox[3] = std::max(rbox[3], q.y);
            }
        if (count == 0) {
            record.little32(0);
        } else if (type == 1) {
            record.little32(1);
            record.f64(parts[0][0].x);
            record.f64(parts[0][0].y);
        } else {
            record.little32(type);
            for (double v : rbox)
                record.f64(v);
            record.little32(uint32_t(parts.size()));
            record.little32(uint32_t(count));
            size_t first = 0;
            for (auto& p : parts) {
                record.little32(uint32_t(first));
                first += p.size();
            }
            for (auto& p : parts)
                for (const COruPt& q : p) {
                    record.f64(q.x);
                    record.f64(q.y);
                }
        }
        if (count > 0)
            for (int k = 0; k < 2; ++k) {
                box[k] = std::min(box[k], rbox[k]);
                box[k + 2] = std::max(box[k + 2], rbox[k + 2]);
            }
        shx.big32(uint32_t((100 + shp.b.size()) / 2));
        shx.big32(uint32_t(record.b.size() / 2));
        shp.big32(uint32_t(n));
        shp.big32(uint32_t(record.b.size() / 2));
        shp.b.insert(shp.b.end(), record.b.begin(), record.b.end());
    }
    if (!(box[0] <= box[2]))
        box[0] = box[1] = box[2] = box[3] = 0;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    for (ShpBytes* file : {&shp, &shx}) {
        ShpBytes whole;
        whole.header(100 + file->b.size(), type, box);
        whole.b.insert(whole.b.end(), file->b.begin(), file->b.end());
        std::ofstream out(fs::path(to).replace_extension(file == &shp ? ".shp" : ".shx"),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(whole.b.data()), std::streamsize(whole.b.size()));
        if (!out)
            return "cannot write " + to.string();
    }
    for (const char* side : {".dbf", ".cpg"}) {
        const fs::path file = fs::path(from).replace_extension(side);
        if (fs::exists(file, ec))
            fs::copy_file(file, fs::path(to).replace_extension(side),
                          fs::copy_options::overwrite_existing, ec);
        if (ec)
            return "cannot copy " + file.string();
    }
    return std::string();
}

// Whether the case is to run (ORU_MAPBENCH_CASES lists the ones to run).
bool wanted(const char* name) {
    const char* only = std::getenv("ORU_MAPBENCH_CASES");
    if (!only || !*only)
        return true;
    std::stringstream list(only);
    for (std::string item; std::getline(list, item, ',');)
        if (item == name)
            return true;
    return false;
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
            !answer(denseService(data, images, "dense", false), "") ||
            !answer(denseService(data, images, "dense-aa", true), "")) {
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
        } cases[] = {{"sample map (run.sh)", &sampleRequest, "world", "sample"}};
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

        // The world map and the dense map, each against MapServer drawing the
        // same map from its mapfile.
        const fs::path worldXml = MAPBENCH_WORLD_XML;
        const fs::path denseXml = MAPBENCH_DENSE_XML;
        std::string worldService = readText(worldXml / "world-service.xml");
        replaceAll(worldService, "@DATA@", data.string());
        replaceAll(worldService, "@OUTPUT@", images.string());
        replaceAll(worldService, "@URL@", "http://127.0.0.1/output");
        // The world service antialiases every symbol; the aliased case is
        // the same map with the attribute taken out.
        std::string worldAaService = worldService;
        replaceAll(worldAaService, "<ADDSERVICE name=\"world\">",
                   "<ADDSERVICE name=\"world-map-aa\">");
        replaceAll(worldService, "<ADDSERVICE name=\"world\">", "<ADDSERVICE name=\"world-map\">");
        replaceAll(worldService, " antialiasing=\"true\"", "");
        const std::string worldRequest = readText(worldXml / "world-request.xml");
#ifdef MAPBENCH_MAPSERVER
        msSetup();
#endif
        struct PeerCase {
            const char* name;
            const char* what;
            const std::string* service; // added before the first map; null: added above
            const std::string* request;
            const char* serviceName;
            fs::path mapfile;
        } peerCases[] = {
            {"world", "world map", &worldService, &worldRequest, "world-map",
             worldXml / "world.map"},
            {"world-aa", "world map antialiased", &worldAaService, &worldRequest, "world-map-aa",
             worldXml / "world.map"},
            {"dense", "dense map", nullptr, &denseRequest, "dense", denseXml / "dense.map"},
            {"dense-aa", "dense map antialiased", nullptr, &denseRequest, "dense-aa",
             denseXml / "dense.map"}};
        for (const PeerCase& c : peerCases) {
            for (auto& entry : fs::directory_iterator(images, ec))
                fs::remove(entry.path(), ec);
            if (!wanted(c.name))
                continue;
            if ((c.service && !answer(*c.service, "")) || !answer(*c.request, c.serviceName)) {
                std::fprintf(stderr, "%s: %s\n", c.what, lastAnswer.c_str());
                status = 1;
                continue;
            }
            keepMap(images, keep, c.name);
            const std::uintmax_t ourPng = fileSize(images);
            const std::string ours = std::string(c.what) + " (service)";
#ifdef MAPBENCH_MAPSERVER
            std::string mapfile = readText(c.mapfile);
            replaceAll(mapfile, "@DATA@", data.string());
            replaceAll(mapfile, "@FONTS@", (worldXml / "fonts.txt").string());
            if (mapfile.find("@WGS84@") != std::string::npos) {
                // The Wagner VII layers, which MapServer's projection library
                // cannot invert, in longitude and latitude.
                const fs::path wgs84 = work / "wgs84";
                std::string error;
                for (const char* layer : {"50m_cultural/ne_50m_admin_0_countries_lakes",
                                          "50m_cultural/ne_50m_populated_places_simple",
                                          "110m_physical/ne_110m_glaciated_areas"}) {
                    if (error.empty())
                        error = wgs84Copy(data / "natural-earth-wagner7" / layer, wgs84 / layer);
                }
                if (!error.empty()) {
                    std::fprintf(stderr, "%s: %s\n", c.what, error.c_str());
                    status = 1;
                    continue;
                }
                replaceAll(mapfile, "@WGS84@", wgs84.string());
            }
            const fs::path msFile = work / (std::string(c.name) + ".map");
            std::ofstream(msFile) << mapfile;
            const fs::path msImages = work / "mapserver";
            fs::create_directories(msImages);
            mapObj* msMap = msLoadMap(msFile.c_str(), nullptr, nullptr);
            const fs::path msPng = msImages / (std::string(c.name) + ".png");
            auto msDraw = [&]() {
                imageObj* img = msDrawMap(msMap, 0);
                if (!img)
                    return false;
                const bool ok = msSaveImage(msMap, img, msPng.c_str()) == 0;
                msFreeImage(img);
                return ok;
            };
            if (msMap && msDraw()) {
                keepMap(msImages, keep, std::string(c.name) + "-mapserver");
                const std::uintmax_t theirPng = fileSize(msImages);
                Timing a{}, b{};
                double oursTotal = 0, theirsTotal = 0;
                // Alternate maps, so that both sides see the same machine.
                for (int i = 0; i < n; ++i) {
                    Timing x = timeMaps(
                        1, [&]() { return answer(*c.request, c.serviceName); }, images);
                    Timing y = timeMaps(1, msDraw, msImages);
                    if (x.mean < 0 || y.mean < 0) {
                        status = 1;
                        break;
                    }
                    oursTotal += x.mean;
                    theirsTotal += y.mean;
                    a.best = std::min(a.best, x.best);
                    b.best = std::min(b.best, y.best);
                }
                a.mean = oursTotal / n;
                b.mean = theirsTotal / n;
                printRow(ours.c_str(), a, n);
                printRow((std::string(c.what) + " (MapServer)").c_str(), b, n);
                std::printf("  %-34s %9.2f (mean) %6.2f (best)   ours / MapServer\n", "ratio",
                            a.mean / b.mean, a.best / b.best);
                std::printf("  %-34s %9ju bytes ours, %ju bytes MapServer's (%.2f)\n",
                            (std::string(c.what) + " PNG").c_str(), ourPng, theirPng,
                            double(ourPng) / theirPng);
            } else {
                std::fprintf(stderr, "MapServer cannot draw %s\n", msFile.c_str());
                status = 1;
            }
            if (msMap)
                msFreeMap(msMap);
            for (auto& entry : fs::directory_iterator(msImages, ec))
                fs::remove(entry.path(), ec);
#else
            for (auto& entry : fs::directory_iterator(images, ec))
                fs::remove(entry.path(), ec);
            const Timing t = timeMaps(
                n, [&]() { return answer(*c.request, c.serviceName); }, images);
            printRow(ours.c_str(), t, n);
            std::printf("  %-34s %9ju bytes (no libmapserver in this build)\n",
                        (std::string(c.what) + " PNG").c_str(), ourPng);
#endif
        }
#ifdef MAPBENCH_MAPSERVER
        msCleanup();
#endif
        std::printf("  load after:  %s\n", loadAverage().c_str());
        component->release();
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
