// Reading features: every feature of the largest shapefile of the shared
// data, found through an envelope search (the whole extent) on the in-memory
// R-tree and on a spatial index pair, then decoded into geometries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruUString.h"
#include "CShpBoundingBoxImpl.h"
#include "CShpIdList.h"
#include "CShpRTree.h"
#include "CShpShapeFileImpl.h"
#include "CShpShapeReader.h"
#include "CShpSpatialIndex.h"
#include "CShpSpatialIndexBuilder.h"
#include "IOruCursor.h"
#include "IOruFeatureGeometry.h"
#include "IOruRow.h"

namespace fs = std::filesystem;

namespace {

// Walks the data directory and keeps the largest .shp that has a .shx beside it; of equal sizes
// the first one met stays. The error code makes a directory error end the walk instead of
// throwing, and a root that cannot be opened gives an empty result.
std::string largestShapefile() {
    const char* env = std::getenv("ORU_SHARED_DATA");
    fs::path root = env ? fs::path(env) : fs::path(ORU_DEFAULT_SHARED_DATA);
    std::string best;
    std::uintmax_t bestSize = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".shp")
            continue;
        fs::path shx = it->path();
        shx.replace_extension(".shx");
        if (!fs::exists(shx))
            continue;
        if (it->file_size() > bestSize) {
            bestSize = it->file_size();
            best = it->path().string();
        }
    }
    return best;
}

// The shapefile under test with its reader, record envelopes and extent, loaded once and shared by
// the benchmarks. ok becomes true only at the end of loading, and each benchmark tests it before
// using the rest.
struct Layer {
    std::string shp;
    CShpShapeReader reader;
    CShpRTree tree;
    ERectangle extent;
    bool ok = false;

    Layer() {
        shp = largestShapefile();
        // /data/roads.shp gives /data/roads.shx. With no file found, size() - 1 wraps to npos and
        // substr still returns an empty string, so the empty test below is reached.
        std::string shx = shp.substr(0, shp.size() - 1) + "x";
        if (shp.empty() || reader.open(shp.c_str(), shx.c_str(), 0) != 0)
            return;
        CShpBoundingBoxImpl* b = reader.shpHeader().boundingBox;
        extent = ERectangle(b->getMinX(), b->getMinY(), b->getMaxX(), b->getMaxY());
        // Record numbers start at 1. Records that give no shape envelope stay out of the tree, so
        // its searches do not return them.
        for (int n = 1; n <= reader.getShapeCount(); ++n) {
            ERectangle e;
            if (reader.readEnvelope(n, e) == CShpShapeReader::REC_SHAPE)
                tree.insert(e, n);
        }
        ok = true;
    }
};

// The function-local static loads the layer on the first call. The benchmarks call this before
// their timed loops, so loading is not measured.
Layer& layer() {
    static Layer l;
    return l;
}

// Decodes each listed record and adds to the caller's running totals. The rewind starts the walk
// at the head of the list, and -1 ends it. A returned geometry must be released here once its
// points are counted; a null one counts as no feature.
void readAll(benchmark::State& state, CShpIdList* list, int64_t& features, int64_t& points) {
    Layer& l = layer();
    list->rewind();
    for (int n = list->next(); n != -1; n = list->next()) {
        IOruFeatureGeometry* g = l.reader.readShape(n);
        if (g) {
            points += g->getCount();
            g->release();
            ++features;
        }
    }
}

void BM_ReadAllFeatures_RTree(benchmark::State& state) {
    Layer& l = layer();
    if (!l.ok) {
        state.SkipWithError("no shapefile in the shared data");
        return;
    }
    int64_t features = 0, points = 0;
    for (auto _ : state) {
        // The search belongs to the timed work, and the list it returns is owned by this loop,
        // hence the delete.
        CShpIdList* list = l.tree.search(l.extent);
        readAll(state, list, features, points);
        delete list;
    }
    benchmark::DoNotOptimize(points);
    state.SetItemsProcessed(features);
    state.SetLabel(l.shp.substr(l.shp.find_last_of('/') + 1) + " " +
                   std::to_string(l.reader.getShapeCount()) + " features");
}
BENCHMARK(BM_ReadAllFeatures_RTree)->Unit(benchmark::kMillisecond);

void BM_ReadAllFeatures_SpatialIndex(benchmark::State& state) {
    Layer& l = layer();
    if (!l.ok) {
        state.SkipWithError("no shapefile in the shared data");
        return;
    }
    // mkdtemp writes the unique name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/kellshp_bench_XXXXXX";
    if (!::mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::string sbn = std::string(dir) + "/idx.sbn";
    CShpSpatialIndexBuilder builder(l.reader.getShapeCount(), l.extent);
    for (int n = 1; n <= l.reader.getShapeCount(); ++n) {
        ERectangle e;
        if (l.reader.readEnvelope(n, e) == CShpShapeReader::REC_SHAPE)
            builder.addShape(n, e);
    }
    CShpSpatialIndex index;
    // The pair must be written before it can be opened; the || keeps open from running after a
    // failed write.
    if (!builder.write(sbn) || index.open(sbn, 1, 0, l.reader.getShapeCount()) != 0) {
        state.SkipWithError("index not written");
        return;
    }
    // A window of the middle quarter: the bins are walked.
    double w = l.extent.maxX - l.extent.minX, h = l.extent.maxY - l.extent.minY;
    // With an extent of 0 to 100 on both axes the window is 25 to 75: half of each side, a quarter
    // of the area.
    ERectangle window(l.extent.minX + w / 4, l.extent.minY + h / 4, l.extent.maxX - w / 4,
                      l.extent.maxY - h / 4);
    int64_t features = 0, points = 0;
    for (auto _ : state) {
        CShpIdList list;
        index.search(window, &list);
        list.sort();
        readAll(state, &list, features, points);
    }
    benchmark::DoNotOptimize(points);
    state.SetItemsProcessed(features);
    // Closed before the directory holding its files is removed.
    index.close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadAllFeatures_SpatialIndex)->Unit(benchmark::kMillisecond);

// Times the envelope reads alone, without decoding geometries; the comparison adds 1 for a record
// with a shape and 0 otherwise.
void BM_ReadEnvelopes(benchmark::State& state) {
    Layer& l = layer();
    if (!l.ok) {
        state.SkipWithError("no shapefile in the shared data");
        return;
    }
    int64_t n = 0;
    for (auto _ : state) {
        for (int r = 1; r <= l.reader.getShapeCount(); ++r) {
            ERectangle e;
            n += l.reader.readEnvelope(r, e) == CShpShapeReader::REC_SHAPE;
        }
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_ReadEnvelopes)->Unit(benchmark::kMillisecond);

// The whole search road: feature class, cursor, attribute table, spatial
// filter (an envelope holding the layer) and the exact relation test.
void BM_CursorEnvelopeSearch(benchmark::State& state) {
    Layer& l = layer();
    if (!l.ok) {
        state.SkipWithError("no shapefile in the shared data");
        return;
    }
    std::string dir = l.shp.substr(0, l.shp.find_last_of('/'));
    // The 5 stands for the slash and .shp: for /data/roads.shp, 15 - 5 - 5 leaves the 5 letters of
    // roads.
    std::string name = l.shp.substr(dir.size() + 1, l.shp.size() - dir.size() - 5);
    CShpShapeFileImpl* fc =
        new CShpShapeFileImpl(COruUString(dir.c_str(), "UTF-8"), COruUString(name.c_str(), "UTF-8"),
                              nullptr, COruUString(), COruUString(), 0, 0);
    if (fc->open() != 0) {
        fc->release();
        state.SkipWithError("the feature class does not open");
        return;
    }
    COruSpatialQueryImpl* q =
        new COruSpatialQueryImpl(COruUString("#ID# #SHAPE#"), COruUString(), COruUString());
    CShpBoundingBoxImpl box(l.extent.minX, l.extent.minY, l.extent.maxX, l.extent.maxY);
    IOruFeatureGeometry* g = box.toGeometry();
    COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, state.range(0));
    q->addSpatialFilter(f);
    f->release();
    g->release();
    int64_t features = 0;
    for (auto _ : state) {
        IOruCursor* c = fc->search(q);
        while (c && c->hasMore()) {
            IOruRow* row = c->next();
            // A null row ends the walk even when hasMore said yes, so the loop cannot spin on it.
            if (!row)
                break;
            row->release();
            ++features;
        }
        if (c)
            c->release();
    }
    state.SetItemsProcessed(features);
    state.SetLabel(state.range(0) ? "area relation" : "envelope relation");
    q->release();
    fc->release();
}
BENCHMARK(BM_CursorEnvelopeSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
