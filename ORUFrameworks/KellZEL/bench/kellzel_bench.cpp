// The county's streets map drawn from an engine layer, beside MapServer
// drawing the same map from the same streets in PostGIS on the same
// cluster, and beside our own map of the shapefile:
//
//   engine      kellhost's image service (GET_IMAGE over loopback HTTP) with
//               the streets loaded into an engine instance of the test
//               cluster through insert streams;
//   shapefile   the same service and map over the shapefile;
//   MapServer   map2img drawing the same map (same extent, size, classes
//               by road kind, labels by street name) from the streets that
//               ogr2ogr loaded into a PostGIS database of the same cluster.
//
//   kellzel_bench [maps per round [rounds]]
//
// (20 maps per round and 5 rounds by default; with KZBENCH_ENGINE_ONLY=1
// only the engine's maps are drawn, maps times rounds of them, for a
// profiler to watch the host, the server and the backend at that work;
// with KZBENCH_SHAPEFILE_ONLY=1 only the shapefile's, to compare the host's
// work on the two; with KZBENCH_TRACE set, each map's wall clock is printed
// as it is drawn.) Run it with the test
// cluster's environment (scripts/pg-test-cluster.sh start DIR; source
// DIR/env). The work of a map spans processes (the host, the engine's
// server, the database's backend; map2img and its backend), so a map is
// timed by the wall clock: each round times the maps of the three one after
// the other, MapServer's as the time of map2img drawing the map n + 1
// times less its time drawing it once (its start, mapfile and connection
// are not a map's). The median and best round of each are printed with
// both ratios (engine / MapServer, engine / shapefile) and the machine's
// load. On a busy machine the wall clock also counts the waits for a
// processor, so each of our maps is also timed by the processor time it
// costs: the host's, the engine server's and the database backends' (the
// processes below this one and the children of the cluster's postmaster,
// read from /proc), printed with its ratio engine / shapefile.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HostTestKit.h"
#include "ZelTestInstance.h"

using namespace hosttest;
using zeltest::xmlEscape;

namespace {

const double kBox[4] = {-111.42, 46.19, -110.29, 47.0};
const int kWidth = 800, kHeight = 600;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The map's renderer: streets by road kind, labelled by name.
const char* const kRenderer =
    "<GROUPRENDERER><VALUEMAPRENDERER lookupfield=\"ROAD_MTFCC\">"
    "<EXACT value=\"S1200\"><SIMPLELINESYMBOL color=\"200,0,0\" width=\"3\" /></EXACT>"
    "<EXACT value=\"S1400\"><SIMPLELINESYMBOL color=\"0,0,200\" width=\"1\" /></EXACT>"
    "<OTHER><SIMPLELINESYMBOL color=\"0,150,0\" width=\"2\" /></OTHER>"
    "</VALUEMAPRENDERER><SIMPLELABELRENDERER field=\"FULLNAME\">"
    "<TEXTSYMBOL font=\"DejaVu Sans\" fontsize=\"7\" fontcolor=\"40,40,40\" />"
    "</SIMPLELABELRENDERER></GROUPRENDERER>";

// The same map as a mapfile over the PostGIS table (ogr2ogr's lower-case
// column names).
std::string mapfile(const std::string& connection, const std::string& fonts) {
    char extent[160];
    std::snprintf(extent, sizeof extent, "%.17g %.17g %.17g %.17g", kBox[0], kBox[1], kBox[2],
                  kBox[3]);
    return std::string("MAP\n  NAME \"streets\"\n  SIZE ") + std::to_string(kWidth) + " " +
           std::to_string(kHeight) + "\n  EXTENT " + extent +
           "\n  UNITS DD\n  IMAGECOLOR 255 255 255\n  IMAGETYPE png\n  FONTSET \"" + fonts +
           "\"\n  PROJECTION \"init=epsg:4269\" END\n"
           "  LAYER\n    NAME \"streets\"\n    TYPE LINE\n    STATUS ON\n"
           "    CONNECTIONTYPE POSTGIS\n    CONNECTION \"" +
           connection +
           "\"\n    DATA \"geom from streets using unique ogc_fid using srid=4269\"\n"
           "    PROCESSING \"CLOSE_CONNECTION=DEFER\"\n"
           "    PROJECTION \"init=epsg:4269\" END\n"
           "    CLASSITEM \"road_mtfcc\"\n    LABELITEM \"fullname\"\n"
           "    CLASS EXPRESSION \"S1200\" STYLE COLOR 200 0 0 WIDTH 3 END\n"
           "      LABEL TYPE TRUETYPE FONT \"dejavu\" SIZE 7 COLOR 40 40 40 ANGLE FOLLOW END END\n"
           "    CLASS EXPRESSION \"S1400\" STYLE COLOR 0 0 200 WIDTH 1 END\n"
           "      LABEL TYPE TRUETYPE FONT \"dejavu\" SIZE 7 COLOR 40 40 40 ANGLE FOLLOW END END\n"
           "    CLASS STYLE COLOR 0 150 0 WIDTH 2 END\n"
           "      LABEL TYPE TRUETYPE FONT \"dejavu\" SIZE 7 COLOR 40 40 40 ANGLE FOLLOW END END\n"
           "  END\nEND\n";
}

// Runs a program with its arguments, its output to `log`; its exit status.
int run(const std::vector<std::string>& argv, const std::string& log) {
    std::fflush(nullptr); // nothing buffered is written twice
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(log.c_str(), "a", stdout) || !freopen(log.c_str(), "a", stderr))
            _exit(126);
        std::vector<char*> a;
        for (const std::string& s : argv)
            a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The PostGIS database of the run, on the instance's cluster, dropped at
// its end.
struct PostGis {
    const zeltest::Instance& instance;
    std::string database;
    bool made = false;
    bool make(const std::string& shapefile, const std::string& log) {
        made = instance.run("DROP DATABASE IF EXISTS " + database, "postgres") &&
               instance.run("CREATE DATABASE " + database, "postgres");
        return made && instance.run("CREATE EXTENSION postgis", database) &&
               run({"ogr2ogr", "-f", "PostgreSQL", "PG:" + connection(), shapefile, "-nln",
                    "streets", "-lco", "GEOMETRY_NAME=geom", "-lco", "SPATIAL_INDEX=GIST", "-nlt",
                    "PROMOTE_TO_MULTI"},
                   log) == 0;
    }
    std::string connection() const {
        return "host=" + instance.socket() + " dbname=" + database + " user=postgres";
    }
    ~PostGis() {
        if (made)
            instance.run("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)", "postgres");
    }
};

// Processor time in seconds (user and system) of the processes below this
// one and of the children of `postmaster` (0: none), as /proc tells it;
// with `byCommand`, also by command name.
double processorTime(pid_t postmaster, std::map<std::string, double>* byCommand = nullptr) {
    struct Proc {
        pid_t parent;
        double seconds;
        std::string command;
    };
    std::map<pid_t, Proc> procs;
    static const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (pid <= 0 || *end)
                continue;
            std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            if (!std::getline(in, line))
                continue;
            // After the command's closing parenthesis: state, parent, ...,
            // user time (the 14th field), system time (the 15th).
            const size_t open = line.find('('), close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close < open)
                continue;
            std::istringstream fields(line.substr(close + 2));
            std::string state;
            long parent = 0;
            fields >> state >> parent;
            std::string skip;
            for (int i = 0; i < 9; ++i)
                fields >> skip;
            double user = 0, system = 0;
            fields >> user >> system;
            procs[static_cast<pid_t>(pid)] = {static_cast<pid_t>(parent), (user + system) / tick,
                                              line.substr(open + 1, close - open - 1)};
        }
        closedir(d);
    }
    const pid_t self = getpid();
    double total = 0;
    for (const auto& [pid, p] : procs) {
        if (postmaster > 0 && p.parent == postmaster) {
            total += p.seconds;
            if (byCommand)
                (*byCommand)[p.command] += p.seconds;
            continue;
        }
        for (pid_t up = p.parent; up > 1;) {
            if (up == self) {
                total += p.seconds;
                if (byCommand)
                    (*byCommand)[p.command] += p.seconds;
                break;
            }
            auto it = procs.find(up);
            if (it == procs.end())
                break;
            up = it->second.parent;
        }
    }
    return total;
}

pid_t postmasterOf(const std::string& socketDirectory) {
    std::ifstream in(socketDirectory + "/data/postmaster.pid");
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double load() {
    double l = 0;
    std::ifstream in("/proc/loadavg");
    in >> l;
    return l;
}

} // namespace

int main(int argc, char** argv) {
    const int maps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The shared data beside the source tree unless ORU_SHARED_DATA names it.
    setenv("ORU_SHARED_DATA", KZBENCH_SHARED_DATA, 0);
    setenv("KELLZEL_ENGINE_BIN", KZBENCH_ENGINE_BIN, 0);
    setenv("KELLHOST", KZBENCH_KELLHOST, 0);

    zeltest::Instance& instance = zeltest::Instance::get();
    if (!instance.ok()) {
        std::fprintf(stderr, "no engine instance: %s\n", instance.why().c_str());
        return 1;
    }
    TempDir dir;
    for (const char* d : {"install", "install/bin", "output", "tmp"})
        mkdir(dir.file(d).c_str(), 0750);
    const std::string log = dir.file("programs.log");
    std::printf("streets loaded into the engine ... ");
    std::fflush(stdout);
    zeltest::loadStreets(u"KZ_BENCH");
    // The test loader leaves the layer's tables unanalysed (for a stable row
    // order); a served layer has its statistics, as PostGIS's table has.
    for (const std::string& id :
         instance.rows("SELECT layer_id FROM zel.layers WHERE table_name = 'KZ_BENCH'"))
        for (const char* prefix : {"f", "s"})
            instance.run("ANALYZE zel." + std::string(prefix) + id);
    const std::string shapefile = zeltest::streetsDirectory() + "/tl_2024_30059_addrfeat.shp";
    PostGis postgis{instance, "b_kellzel_pg_" + std::to_string(static_cast<long>(getpid()))};
    if (!postgis.make(shapefile, log)) {
        std::fprintf(stderr, "PostGIS not made:\n%s\n", dir.read("programs.log").c_str());
        return 1;
    }
    std::printf("and into PostGIS\n");

    // Our services through the host.
    dir.write("host.xml",
              "<KELLHOST>\n  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n"
              "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
              "  <LOG file=\"kellhost.log\" levels=\"3\" />\n"
              "  <COMPONENT name=\"ImageServer\" library=\"" KZBENCH_MAPSVC "\" workers=\"1\">\n"
              "    <PARAMETER name=\"legend\" value=\"" KZBENCH_LEGEND "\" />\n"
              "  </COMPONENT>\n</KELLHOST>\n");
    HostProcess host;
    std::fflush(nullptr);
    if (!host.start(dir.file("host.xml"), dir.path())) {
        std::fprintf(stderr, "kellhost did not start: %s\n", host.errors().c_str());
        return 1;
    }
    char envelope[256];
    std::snprintf(envelope, sizeof envelope,
                  "<ENVELOPE minx=\"%.17g\" miny=\"%.17g\" maxx=\"%.17g\" maxy=\"%.17g\" />",
                  kBox[0], kBox[1], kBox[2], kBox[3]);
    const std::string workspaces =
        "<WORKSPACES><SHAPEWORKSPACE name=\"shp\" directory=\"" + zeltest::streetsDirectory() +
        "\" /><ZELWORKSPACE name=\"engine\" server=\"localhost\" instance=\"" +
        instance.instanceName() + "\" user=\"zel\" password=\"" + xmlEscape(instance.password()) +
        "\" /></WORKSPACES>";
    const struct {
        const char* service;
        const char* dataset;
        const char* workspace;
    } services[] = {{"engine", "KZ_BENCH", "engine"},
                    {"shapefile", "tl_2024_30059_addrfeat", "shp"}};
    for (const auto& s : services) {
        Answer added = host.post(
            "/admin?Component=ImageServer",
            velxml(std::string("<ADMIN><ADDSERVICE name=\"") + s.service +
                   "\"><IMAGE type=\"PNG\" path=\"" + dir.file("output") +
                   "\" url=\"http://127.0.0.1/output\" /><CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" "
                   "/></ENVIRONMENT><MAP><PROPERTIES>" +
                   envelope + "<BACKGROUND color=\"255,255,255\" /></PROPERTIES>" + workspaces +
                   "<LAYER type=\"featureclass\" name=\"Streets\" id=\"s\"><DATASET name=\"" +
                   s.dataset + "\" type=\"line\" workspace=\"" + s.workspace + "\" />" + kRenderer +
                   "</LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>"),
            {}, host.adminPort());
        if (added.body.find("<OK") == std::string::npos) {
            std::fprintf(stderr, "service %s not added: %s\n", s.service, added.body.c_str());
            return 1;
        }
    }
    const std::string request =
        velxml(std::string("<REQUEST><GET_IMAGE><PROPERTIES>") + envelope + "<IMAGESIZE width=\"" +
               std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
               "\" /></PROPERTIES></GET_IMAGE></REQUEST>");
    const pid_t postmaster = postmasterOf(instance.socket());
    double lastCpu = 0;
    // With KZBENCH_MAP_COPY=PREFIX the first map of each of our services is
    // kept as PREFIX-engine.png and PREFIX-shapefile.png, and the last one
    // drawn as PREFIX-engine-last.png and PREFIX-shapefile-last.png (to
    // compare the pictures of two builds, and a map drawn afresh with one
    // drawn again).
    const char* copyPrefix = std::getenv("KZBENCH_MAP_COPY");
    std::map<std::string, bool> copied;
    auto keepMap = [&](const std::string& service, const std::string& body) {
        if (!copyPrefix || !*copyPrefix)
            return;
        const std::string name = copied[service] ? service + "-last" : service;
        copied[service] = true;
        const size_t output = body.find("<OUTPUT");
        const size_t at = output == std::string::npos ? output : body.find("url=\"", output);
        const size_t end = at == std::string::npos ? at : body.find('"', at + 5);
        if (end == std::string::npos)
            return;
        const std::string url = body.substr(at + 5, end - at - 5);
        std::ifstream in(dir.file("output/" + url.substr(url.rfind('/') + 1)), std::ios::binary);
        std::ofstream out(std::string(copyPrefix) + "-" + name + ".png", std::ios::binary);
        out << in.rdbuf();
    };
    auto ours = [&](const char* service) {
        const double startCpu = processorTime(postmaster);
        const double start = now();
        static const bool trace = std::getenv("KZBENCH_TRACE") != nullptr;
        for (int i = 0; i < maps; ++i) {
            const double t0 = now();
            Answer a = host.post(std::string("/velxml?ServiceName=") + service, request);
            if (trace)
                std::printf("%s %d %.2f\n", service, i, (now() - t0) * 1e3);
            if (a.body.find("<OUTPUT") == std::string::npos) {
                std::fprintf(stderr, "%s: no map: %s\n", service, a.body.c_str());
                std::exit(1);
            }
            keepMap(service, a.body);
        }
        const double wall = (now() - start) / maps;
        lastCpu = (processorTime(postmaster) - startCpu) / maps;
        return wall;
    };

    // MapServer's map.
    dir.write("fonts.txt", "dejavu /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n");
    dir.write("streets.map", mapfile(postgis.connection(), dir.file("fonts.txt")));
    auto theirs = [&](int count) {
        const double start = now();
        if (run({"map2img", "-m", dir.file("streets.map"), "-o", dir.file("output/ms.png"), "-c",
                 std::to_string(count)},
                log) != 0) {
            std::fprintf(stderr, "map2img failed (see %s)\n", log.c_str());
            std::exit(1);
        }
        return now() - start;
    };

    // One map of each first: connections made, caches warm.
    ours("engine");
    const char* engineOnly = std::getenv("KZBENCH_ENGINE_ONLY");
    const char* shapefileOnly = std::getenv("KZBENCH_SHAPEFILE_ONLY");
    const bool onlyEngine = engineOnly && *engineOnly == '1';
    if (onlyEngine || (shapefileOnly && *shapefileOnly == '1')) {
        const char* service = onlyEngine ? "engine" : "shapefile";
        if (!onlyEngine)
            ours(service);
        std::map<std::string, double> before, after;
        processorTime(postmaster, &before);
        for (int r = 0; r < rounds; ++r) {
            const double t = ours(service);
            std::printf("%s layer: %.2f ms per map (processor %.2f)\n", service, t * 1e3,
                        lastCpu * 1e3);
        }
        processorTime(postmaster, &after);
        std::printf("processor time per map by program:");
        for (const auto& [command, seconds] : after)
            std::printf(" %s %.2f ms", command.c_str(),
                        (seconds - before[command]) / (maps * rounds) * 1e3);
        std::printf("\n");
        host.stop();
        return 0;
    }
    ours("shapefile");
    theirs(1);
    std::vector<double> engine, shp, mapserver, engineCpu, shpCpu;
    for (int r = 0; r < rounds; ++r) {
        engine.push_back(ours("engine"));
        engineCpu.push_back(lastCpu);
        shp.push_back(ours("shapefile"));
        shpCpu.push_back(lastCpu);
        mapserver.push_back(std::max(0.0, (theirs(maps + 1) - theirs(1)) / maps));
        std::printf("round %d: engine %.2f ms (processor %.2f), shapefile %.2f ms (%.2f), "
                    "MapServer/PostGIS %.2f ms per map (load %.1f)\n",
                    r + 1, engine.back() * 1e3, engineCpu.back() * 1e3, shp.back() * 1e3,
                    shpCpu.back() * 1e3, mapserver.back() * 1e3, load());
    }
    const double e = median(engine), s = median(shp), m = median(mapserver);
    std::printf("\n%d rounds of %d maps of %dx%d, median (best) ms per map:\n", rounds, maps,
                kWidth, kHeight);
    std::printf("  engine layer           %8.2f (%.2f)\n", e * 1e3,
                *std::min_element(engine.begin(), engine.end()) * 1e3);
    std::printf("  shapefile layer        %8.2f (%.2f)\n", s * 1e3,
                *std::min_element(shp.begin(), shp.end()) * 1e3);
    std::printf("  MapServer over PostGIS %8.2f (%.2f)\n", m * 1e3,
                *std::min_element(mapserver.begin(), mapserver.end()) * 1e3);
    std::printf("engine / MapServer over PostGIS: %.2f\n", m > 0 ? e / m : 0.0);
    std::printf("engine / shapefile:              %.2f\n", s > 0 ? e / s : 0.0);
    const double ec = median(engineCpu), sc = median(shpCpu);
    std::printf("processor time per map, median: engine %.2f ms, shapefile %.2f ms\n", ec * 1e3,
                sc * 1e3);
    std::printf("engine / shapefile, processor:   %.2f\n", sc > 0 ? ec / sc : 0.0);
    host.stop();
    return 0;
}
