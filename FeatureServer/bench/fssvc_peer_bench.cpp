// Every country of the Natural Earth 1:50m countries layer returned by the
// feature service (the component in process, a service over the shared
// data) as the XML FEATURES answer and as the binary feature stream, side
// by side with GDAL/OGR reading the same file (every feature, its
// attributes and every vertex), printing the time ratio (ours / OGR's).
//
//   kellfssvc_peer_bench [shapefile]
//
// (ORU_BENCH_CASES picks cases by number, ORU_BENCH_ROUNDS fixes the rounds,
// ORU_BENCH_DUMP=folder writes the answers out.)
//
// The sides run in alternate rounds for about two seconds in all (at least
// three rounds each); the best round of each counts.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <gdal.h>
#include <ogr_api.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "FSComponent.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"

namespace fs = std::filesystem;

namespace {

// Times the feature service against OGR on one shapefile, both inside this process. main adds a
// service with an ADMIN request and then sends GET_FEATURES requests down the same road, while OGR
// walks the layer it opened from the same file. The small host classes stand in between: a proxy
// hands in the request text, and one sink, emptied whenever a new proxy is built, collects the
// answer. benchRow alternates the two sides and prints their best times. Xerces-C and GDAL must be
// initialised before either side runs, and the service must be added before a case can be
// answered.
class BenchController : public TOruObject<IOruServerController>, public COruAllocated {
  public:
    IOruWorkspace* createWorkspace(const COruUString&,
                                   XERCES_CPP_NAMESPACE::DOMNode* node) override {
        // The cast is unchecked, so the node must be a DOM element. The attribute texts are UTF-16
        // on both sides, which is why the pointers are reinterpreted and not converted;
        // getAttribute gives an empty text for a missing attribute.
        auto* e = static_cast<XERCES_CPP_NAMESPACE::DOMElement*>(node);
        COruUString directory(reinterpret_cast<const UChar*>(e->getAttribute(u"directory")));
        COruUString name(reinterpret_cast<const UChar*>(e->getAttribute(u"name")));
        return new CShpWorkspaceImpl(name, directory, COruUString(), 0, 0);
    }
    void getInstallPath(COruUString& path) override { path = COruUString(u"/nonexistent/bin"); }
};

class BenchParameters : public TOruObject<IOruServerComponentParameters>, public COruAllocated {
  public:
    // Reports every key as not set, so the component runs on its defaults. With the name
    // FeatureServer that means no feature limit, and the answers hold the whole layer.
    int getValue(const char*, COruUString&) override { return 0; }
    COruString getName() override { return COruString("FeatureServer"); }
};

// Counts its own references: the count starts at 1, so whoever receives the new stream owns that
// first reference, and releasing it deletes the stream and the text that getText points into.
class BenchRequestStream : public IOruServerRequestStream {
  public:
    explicit BenchRequestStream(const std::string& text) : m_text(text) {}
    void addRef() override { ++m_count; }
    void release() override {
        if (--m_count == 0)
            delete this;
    }
    const char* getText() override { return m_text.c_str(); }

  private:
    std::string m_text;
    int m_count = 1;
};

// The answer's bytes, in room kept from answer to answer (as a host's
// socket buffer is), so that neither growing a fresh buffer nor copying the
// answer counts as the service's work.
class BenchOutput : public TOruObject<IOruServerOutputStream>, public COruAllocated {
  public:
    // A null text counts as length 0. The length comes from strlen, so text ends at its first zero
    // byte; binary data has to use the overload that takes a length.
    int write(const COruString& text) override {
        const char* p = text;
        return write(p, p ? std::strlen(p) : 0);
    }
    int write(const char* text) override { return write(text, text ? std::strlen(text) : 0); }
    // Reports success for empty data too, but appends nothing then.
    int write(const void* data, unsigned long length) override {
        if (data && length)
            bytes.append(static_cast<const char*>(data), length);
        return 1;
    }
    int finish() override { return 1; }
    std::string bytes;
};

class BenchProxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    // Clearing drops the former answer but in practice keeps the string's room, so the first
    // answer grows the buffer and later ones of the same size need no allocation.
    BenchProxy(const std::string& request, BenchOutput* sink) : output(sink), m_request(request) {
        output->bytes.clear();
    }
    IOruServerRequestStream* getInputStream() override { return new BenchRequestStream(m_request); }
    // The added reference belongs to the caller; without it, the caller's release would use up the
    // one that main's sink holds.
    IOruServerOutputStream* getOutputStream() override {
        output->addRef();
        return output;
    }
    void getCapabilities(COruUString&) override {}
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    int getSetting(const char*, COruUString&) override { return 0; }
    int getLocale(COruUString&, COruUString&, COruUString&) override { return 0; }
    // Must stay equal to the name in main's ADDSERVICE request, since the GET_FEATURES texts
    // themselves name no service.
    int getServiceName(COruUString& name) override {
        name = COruUString(u"countries");
        return 1;
    }
    // Not counted: the sink has to outlive the proxy.
    BenchOutput* output;

  private:
    std::string m_request;
};

using Run = std::function<long()>;

void benchRow(const char* what, const Run& ours, const Run& peer) {
    using clock = std::chrono::steady_clock;
    // The start value is larger than any real time, so a side's first round replaces it.
    double best[2] = {1e300, 1e300}, total = 0;
    long items[2] = {0, 0};
    const Run* run[2] = {&ours, &peer};
    // Read once, on the first call, and used for all cases. Text that is not a number gives 0,
    // which selects the timed mode below.
    static const int fixedRounds = [] {
        const char* env = std::getenv("ORU_BENCH_ROUNDS");
        return env ? std::atoi(env) : 0;
    }();
    // Even rounds run ours, odd rounds OGR. A fixed count covers both sides together: 10 means
    // five each, and at least 2 are needed for both to have a time. Without one, six rounds run in
    // any case, then more until 2 seconds are used or 400 rounds are reached.
    for (int round = 0;
         fixedRounds > 0 ? round < fixedRounds : ((round < 6 || total < 2.0) && round < 400);
         ++round) {
        auto t0 = clock::now();
        items[round % 2] = (*run[round % 2])();
        const double sec = std::chrono::duration<double>(clock::now() - t0).count();
        best[round % 2] = std::min(best[round % 2], sec);
        total += sec;
    }
    // A ratio below 1 means ours is faster: 50 ms against 100 ms prints 0.50. The amounts in
    // brackets come from the last round of each side.
    std::printf("  %-24s ours %9.2f ms  OGR %9.2f ms  ratio %6.2f   (%ld bytes / %ld vertices)\n",
                what, best[0] * 1e3, best[1] * 1e3, best[0] / best[1], items[0], items[1]);
}

// OGR reads every feature, its attributes and every vertex.
long ogrReadAll(OGRLayerH layer) {
    long vertices = 0;
    double sum = 0;
    // The layer keeps its reading position between calls; without the reset, the second round
    // would find no features.
    OGR_L_ResetReading(layer);
    // A std::function, so that the lambda can call itself: a multipolygon holds polygons and these
    // hold rings, and points are counted only at the level without children.
    std::function<void(OGRGeometryH)> walk = [&](OGRGeometryH g) {
        const int parts = OGR_G_GetGeometryCount(g);
        if (parts > 0) {
            for (int i = 0; i < parts; ++i)
                walk(OGR_G_GetGeometryRef(g, i));
            return;
        }
        const int n = OGR_G_GetPointCount(g);
        for (int i = 0; i < n; ++i) {
            double x, y, z;
            OGR_G_GetPoint(g, i, &x, &y, &z);
            sum += x + y;
        }
        vertices += n;
    };
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        for (int i = 0; i < OGR_F_GetFieldCount(f); ++i)
            sum += static_cast<double>(std::string(OGR_F_GetFieldAsString(f, i)).size());
        // The geometry is borrowed from the feature, so it has to be walked before the feature is
        // destroyed.
        if (OGRGeometryH g = OGR_F_GetGeometryRef(f))
            walk(g);
        OGR_F_Destroy(f);
    }
    // Lets the result depend on the sum, so that the compiler cannot drop the reading of
    // coordinates and attributes.
    return sum == 0.5 ? -1 : vertices;
}

} // namespace

int main(int argc, char** argv) {
    fs::path shapefile;
    if (argc > 1) {
        shapefile = argv[1];
    } else {
        const char* env = std::getenv("ORU_SHARED_DATA");
        fs::path root = env ? fs::path(env) : fs::path(ORU_DEFAULT_SHARED_DATA);
        shapefile = root / "natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.shp";
    }
    if (!fs::exists(shapefile)) {
        std::fprintf(stderr, "no shapefile at %s (set ORU_SHARED_DATA)\n", shapefile.c_str());
        return 1;
    }
    xercesc::XMLPlatformUtils::Initialize();
    GDALAllRegister();
    // The service finds the file by folder and bare name: x/ne_50m.shp becomes directory x and
    // dataset ne_50m.
    const std::string dir = shapefile.parent_path().string();
    const std::string name = shapefile.stem().string();

    TOruRef<BenchController> controller(new BenchController());
    TOruRef<BenchParameters> parameters(new BenchParameters());
    TOruRef<FSComponent> component(static_cast<FSComponent*>(createORUServerComponent()));
    component->initialize(controller.get(), parameters.get());
    TOruRef<BenchOutput> sink(new BenchOutput());
    // Returns the sink's own string, not a copy: the next call overwrites it.
    auto answer = [&](const std::string& request) -> const std::string& {
        TOruRef<BenchProxy> proxy(new BenchProxy(request, sink.get()));
        component->process(proxy.get());
        return sink->bytes;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">";
    GDALDatasetH ds =
        GDALOpenEx(shapefile.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    // A dataset that did not open gives a null layer, so the one check below covers both failures.
    OGRLayerH layer = ds ? GDALDatasetGetLayer(ds, 0) : nullptr;
    if (!layer) {
        std::fprintf(stderr, "OGR cannot open %s\n", shapefile.c_str());
        return 1;
    }
    // The dataset's type from the file's geometry type.
    const OGRwkbGeometryType flat = wkbFlatten(OGR_L_GetGeomType(layer));
    // Flattening has removed the Z and M variants, so a 3D point file is still "point". Whatever
    // is neither point nor line, an unknown type included, is declared as polygon.
    const char* type = flat == wkbLineString || flat == wkbMultiLineString ? "line"
                       : flat == wkbPoint || flat == wkbMultiPoint         ? "point"
                                                                           : "polygon";
    // Folder and file name go into the XML as they are, so they must hold no markup characters.
    // The workspace name "ne" ties the DATASET to its folder, and the layer id "countries" is what
    // the cases ask for.
    const std::string added =
        answer(head +
               "<ADMIN><ADDSERVICE name=\"countries\"><CONFIG><MAP><PROPERTIES><ENVELOPE "
               "minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES>"
               "<SHAPEWORKSPACE name=\"ne\" directory=\"" +
               dir +
               "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\">"
               "<DATASET name=\"" +
               name + "\" type=\"" + type +
               "\" workspace=\"ne\" /></LAYER></MAP></CONFIG></ADDSERVICE>"
               "</ADMIN></VELXML>");
    if (added.find("<OK />") == std::string::npos) {
        std::fprintf(stderr, "the service cannot be added: %s\n", added.c_str());
        return 1;
    }
    std::printf("%s (%ju bytes, %lld features)\n", shapefile.c_str(), fs::file_size(shapefile),
                static_cast<long long>(OGR_L_GetFeatureCount(layer, 1)));

    // The position in this array is the case's number for ORU_BENCH_CASES and for the dump files.
    // Without outputmode the service answers with the binary stream.
    struct Case {
        const char* what;
        std::string request;
    } cases[] = {
        {"XML answer", "<GET_FEATURES outputmode=\"newxml\">"},
        {"XML answer, compact", "<GET_FEATURES outputmode=\"newxml\" compact=\"true\">"},
        {"binary stream", "<GET_FEATURES>"},
        {"binary, 100 m steps", "<GET_FEATURES>"},
    };
    // ORU_BENCH_CASES: the numbers of the cases to run (0-3), as "2" or
    // "0,2"; every case by default.
    const char* only = std::getenv("ORU_BENCH_CASES");
    for (const Case& c : cases) {
        // Looks for the digit anywhere in the text, which works while the case numbers have one
        // digit.
        if (only && std::string(only).find(std::to_string(&c - cases)) == std::string::npos)
            continue;
        // The accuracy hangs on the words "100 m" in the label, so renaming that case would change
        // its request.
        const std::string query = std::string(c.what).find("100 m") != std::string::npos
                                      ? "<SPATIALQUERY accuracy=\"100\" />"
                                      : "<SPATIALQUERY />";
        const std::string request = head + "<REQUEST>" + c.request + "<LAYER id=\"countries\" />" +
                                    query + "</GET_FEATURES></REQUEST></VELXML>";
        // ORU_BENCH_DUMP=folder: each answer also written there, to compare
        // two builds byte for byte.
        if (const char* dump = std::getenv("ORU_BENCH_DUMP")) {
            // An extra run outside the timing. The folder must exist already: when the file cannot
            // be opened, nothing is written and the bench goes on.
            const std::string text = answer(request);
            const std::string file = std::string(dump) + "/" + std::to_string(&c - cases) + ".out";
            if (FILE* f = std::fopen(file.c_str(), "wb")) {
                std::fwrite(text.data(), 1, text.size(), f);
                std::fclose(f);
            }
        }
        benchRow(
            c.what, [&]() { return static_cast<long>(answer(request).size()); },
            [&]() { return ogrReadAll(layer); });
    }
    GDALClose(ds);
    return 0;
}
