// Shapefile reading and searching side by side with GDAL/OGR, on the largest
// shapefiles of the shared data, printing the time ratio (ours / OGR's).
//
//   open          open the feature class / the OGR data source and layer
//   full read     every feature with all attributes and its shape
//   box search    a small box (a tenth of the extent on each side) with the
//                 exact area relation; OGR with a .qix spatial index
//   box search 0  the same box with the envelope relation
//   star search   a star of 24 corners in that box, with the exact relation
//
// The two sides run in alternate rounds for about a second in all (at least
// three rounds each); the best round of each counts. The shapefile is copied into a temporary
// directory so that OGR's .qix can be written beside it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gdal.h>
#include <ogr_api.h>

#include "COruPolygonImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruUString.h"
#include "CShpBoundingBoxImpl.h"
#include "CShpShapeFileImpl.h"
#include "IOruCursor.h"
#include "IOruFeatureGeometry.h"
#include "IOruRow.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> largestShapefiles(size_t count) {
    const char* env = std::getenv("ORU_SHARED_DATA");
    fs::path root = env ? fs::path(env) : fs::path(ORU_DEFAULT_SHARED_DATA);
    std::vector<std::pair<std::uintmax_t, fs::path>> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".shp")
            continue;
        fs::path shx = it->path(), dbf = it->path();
        shx.replace_extension(".shx");
        dbf.replace_extension(".dbf");
        if (fs::exists(shx) && fs::exists(dbf))
            found.emplace_back(it->file_size(), it->path());
    }
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<fs::path> out;
    for (size_t i = 0; i < found.size() && i < count; ++i)
        out.push_back(found[i].second);
    return out;
}

using Run = std::function<long()>;

// Rounds of the two sides alternate, so that load on a shared machine falls
// on both alike; the best round of each counts (at least three rounds each,
// about a second in all). Prints the times, the ratio and the features each
// side found.
void row(const char* what, const Run& ours, const Run& peer) {
    using clock = std::chrono::steady_clock;
    double best[2] = {1e300, 1e300}, total = 0;
    long items[2] = {0, 0};
    const Run* run[2] = {&ours, &peer};
    for (int round = 0; (round < 6 || total < 1.0) && round < 4000; ++round) {
        auto t0 = clock::now();
        items[round % 2] = (*run[round % 2])();
        const double sec = std::chrono::duration<double>(clock::now() - t0).count();
        best[round % 2] = std::min(best[round % 2], sec);
        total += sec;
    }
    std::printf("  %-14s ours %10.3f ms  OGR %10.3f ms  ratio %6.2f   (%ld / %ld features)\n", what,
                best[0] * 1e3, best[1] * 1e3, best[0] / best[1], items[0], items[1]);
}

long drainCursor(IOruCursor* c) {
    long n = 0;
    while (c && c->hasMore()) {
        IOruRow* r = c->next();
        if (!r)
            break;
        r->release();
        ++n;
    }
    if (c)
        c->release();
    return n;
}

long drainLayer(OGRLayerH layer) {
    long n = 0;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        // Touch the geometry and the attributes as a caller would.
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        if (g)
            n += OGR_G_IsEmpty(g) ? 0 : 1;
        else
            ++n;
        OGR_F_Destroy(f);
    }
    return n;
}

void compare(const fs::path& original) {
    char tmpl[] = "/tmp/kellshp_peer_XXXXXX";
    if (!::mkdtemp(tmpl))
        return;
    const fs::path dir(tmpl);
    const std::string name = original.stem().string();
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        fs::path from = original;
        from.replace_extension(ext);
        std::error_code ec;
        if (fs::exists(from))
            fs::copy_file(from, dir / (name + ext), ec);
    }
    const std::string shp = (dir / (name + ".shp")).string();
    std::printf("%s (%ju bytes)\n", original.string().c_str(), fs::file_size(original));

    // OGR with a .qix beside the copy.
    GDALDatasetH ds =
        GDALOpenEx(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    if (!ds) {
        std::printf("  OGR cannot open it\n");
        fs::remove_all(dir);
        return;
    }
    std::string sql = "CREATE SPATIAL INDEX ON \"" + name + "\"";
    GDALDatasetReleaseResultSet(ds, GDALDatasetExecuteSQL(ds, sql.c_str(), nullptr, nullptr));
    GDALClose(ds);

    const COruUString udir(dir.string().c_str(), "UTF-8"), uname(name.c_str(), "UTF-8");

    row(
        "open",
        [&]() -> long {
            CShpShapeFileImpl* fc =
                new CShpShapeFileImpl(udir, uname, nullptr, COruUString(), COruUString(), 0, 0);
            long rc = fc->open();
            fc->release();
            return rc == 0 ? 1 : 0;
        },
        [&]() -> long {
            GDALDatasetH d = GDALOpenEx(shp.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
            long n = d && GDALDatasetGetLayer(d, 0) ? 1 : 0;
            if (d)
                GDALClose(d);
            return n;
        });

    CShpShapeFileImpl* fc =
        new CShpShapeFileImpl(udir, uname, nullptr, COruUString(), COruUString(), 0, 0);
    ds = GDALOpenEx(shp.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = ds ? GDALDatasetGetLayer(ds, 0) : nullptr;
    if (fc->open() != 0 || !layer) {
        std::printf("  cannot open the layer\n");
        fc->release();
        if (ds)
            GDALClose(ds);
        fs::remove_all(dir);
        return;
    }

    COruSpatialQueryImpl* all =
        new COruSpatialQueryImpl(COruUString("#ALL#"), COruUString(), COruUString());
    OGR_L_SetSpatialFilter(layer, nullptr);
    row(
        "full read", [&]() { return drainCursor(fc->search(all)); },
        [&]() { return drainLayer(layer); });
    all->release();

    OGREnvelope env;
    OGR_L_GetExtent(layer, &env, 1);
    const double w = env.MaxX - env.MinX, h = env.MaxY - env.MinY;
    const double cx = env.MinX + 0.55 * w, cy = env.MinY + 0.45 * h;
    const double bx0 = cx - w / 20, by0 = cy - h / 20, bx1 = cx + w / 20, by1 = cy + h / 20;
    for (int relation : {1, 0}) {
        COruSpatialQueryImpl* q =
            new COruSpatialQueryImpl(COruUString("#ALL#"), COruUString(), COruUString());
        CShpBoundingBoxImpl box(bx0, by0, bx1, by1);
        IOruFeatureGeometry* g = box.toGeometry();
        COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, relation);
        q->addSpatialFilter(f);
        f->release();
        g->release();
        OGR_L_SetSpatialFilterRect(layer, bx0, by0, bx1, by1);
        row(
            relation ? "box search" : "box search 0", [&]() { return drainCursor(fc->search(q)); },
            [&]() { return drainLayer(layer); });
        OGR_L_SetSpatialFilter(layer, nullptr);
        q->release();
    }

    // A star of 24 corners in the same box: the exact relation with a
    // polygon filter (OGR tests it through GEOS).
    {
        std::vector<COruPt> star;
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (int k = 0; k <= 24; ++k) {
            const double a = -2 * M_PI * (k % 24) / 24, r = k % 2 ? 0.45 : 1.0;
            star.emplace_back(cx + r * w / 20 * std::cos(a), cy + r * h / 20 * std::sin(a));
            OGR_G_AddPoint_2D(ring, star.back().x, star.back().y);
        }
        OGRGeometryH poly = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(poly, ring);
        unsigned long first = 0;
        IOruFeatureGeometry* g = new COruPolygonImpl(
            star.data(), static_cast<unsigned long>(star.size()), 1, &first, 0, nullptr, 0.0);
        COruSpatialQueryImpl* q =
            new COruSpatialQueryImpl(COruUString("#ALL#"), COruUString(), COruUString());
        COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, 1);
        q->addSpatialFilter(f);
        f->release();
        g->release();
        OGR_L_SetSpatialFilter(layer, poly);
        row(
            "star search", [&]() { return drainCursor(fc->search(q)); },
            [&]() { return drainLayer(layer); });
        OGR_L_SetSpatialFilter(layer, nullptr);
        OGR_G_DestroyGeometry(poly);
        q->release();
    }
    fc->release();
    GDALClose(ds);
    fs::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    GDALAllRegister();
    // An argument: the number of largest shapefiles to compare (3), or the
    // path of one shapefile.
    std::vector<fs::path> files;
    if (argc > 1 && fs::path(argv[1]).extension() == ".shp")
        files.push_back(argv[1]);
    else
        files =
            largestShapefiles(argc > 1 && std::atoi(argv[1]) > 0 ? size_t(std::atoi(argv[1])) : 3);
    if (files.empty()) {
        std::printf("no shapefile in the shared data\n");
        return 1;
    }
    std::printf("shapefile library against GDAL/OGR %s (ratio: ours / OGR, lower is better)\n",
                GDALVersionInfo("RELEASE_NAME"));
    for (const fs::path& p : files)
        compare(p);
    return 0;
}
