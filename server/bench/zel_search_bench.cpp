// A layer loaded and searched through the client library's public calls
// beside PostGIS on the same cluster. The census streets of a county are
// loaded into a layer through an insert stream with shapes (ZE_ calls over
// the listener and a server process) and into PostGIS with ogr2ogr (a
// GiST index, as it makes by default); then 1,000 random boxes, from a few
// streets to a tenth of the county, are searched through a query stream
// with a box filter (ZE_stream_set_spatial_constraintsW, features with a
// point in common) and through libpq (geom && box AND ST_Intersects, one
// prepared statement, over the cluster's local socket). The searches run
// over two connections, one over loopback TCP and one over the listener's
// local socket. The ids of every box are checked equal; the best of the
// runs of each side and their ratios are printed, the median and the 90th
// percentile of each box's least time over the runs, and where the best
// run of the ZE_ searches spent its time, call by call (a query defined
// again as the stream's last, its constraints, the execution and its first
// row buffer request go out in one write, and the execution reads every
// answer; the fetches of further buffers are one round trip each; a close
// sends its request and its answer comes in with the next query's). The
// loading runs at most three times. The same searches follow of the 1:50m
// and of the 1:110m countries (Wagner VII metres, kept in centimetres),
// each loaded as relationsThroughServer loads them, by 1,000 random boxes
// of their own on the layer's grid, over the same two connections. Then
// several clients search at once (eight by default), each over a connection
// of its own (ZE_ connections over the local socket, libpq connections of
// their own), each the same 1,000 boxes from its own starting box: the
// searches per second of either side and their ratio, the best of at most
// three rounds, the sides alternating, with the processor time a search of
// each side's processes (the bench's client threads, the servers, the
// backends) and the share of the bench's cores they kept busy in that
// round. ZSB_PIDS=<file> writes those processes' pids there before the
// rounds start (for a profiler to attach to), and ZSB_ROUNDS_AT_ONCE=<n>
// runs n rounds of them. ZSB_STREETS_ONLY=1 leaves the countries out (a
// profile of the streets' boxes alone). ZSB_POLICY=<n> searches the two
// connections under that concurrency policy.
//
// Needs the test cluster (scripts/pg-test-cluster.sh start, then source its
// env file) with PostGIS, and ogr2ogr; run on demand with the shared data:
// ORU_SHARED_DATA=../shared/data zel_search_bench [runs [clients|relations]]
// (clients 0: no searches at once; relations: the searches by large
// polygons told before relationsThroughServer alone).
#include <libpq-fe.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PgTestDb.h"
#include "SearchTestEnv.h"
#include "ShapefileTestData.h"
#include "SvDirectTree.h"
#include "ZelClientEnv.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace {

using Clock = std::chrono::steady_clock;

const char16_t* const kTable = u"bench_streets";
const char16_t* const kColumn = u"shape";

// The listener, stopped on every way out (its servers with it).
std::unique_ptr<zelclient::ListenerRun> listener;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "zel_search_bench: %s\n", what.c_str());
    listener.reset();
    std::exit(1);
}

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Processor time in µs: this process's, and a process's of the same
// machine (its scheduler statistics; 0 once it has gone).
double ownCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double processCpuUs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e3;
}

// A process's waits: the times it gave up the processor of its own accord
// (a read or poll that found nothing), from its status.
double processWaits(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atof(line.c_str() + 24);
    return 0;
}

double processesWaits(const std::vector<int>& pids) {
    double n = 0;
    for (int pid : pids)
        n += processWaits(pid);
    return n;
}

double processesCpuUs(const std::vector<int>& pids) {
    double us = 0;
    for (int pid : pids)
        us += processCpuUs(pid);
    return us;
}

// The pids a query answers, one per row.
std::vector<int> pidsOf(PGconn* pg, const char* sql) {
    PGresult* r = PQexec(pg, sql);
    std::vector<int> pids;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int k = 0; k < PQntuples(r); ++k)
            pids.push_back(std::atoi(PQgetvalue(r, k, 0)));
    PQclear(r);
    return pids;
}

// The processor time of a search's chain: this process (the client), the
// connection's server and the engine's backends, in µs.
struct ChainCpu {
    double client = 0, server = 0, backends = 0;
    double waits[3] = {}; // client, server, backends
    static ChainCpu now(int server, const std::vector<int>& backends) {
        return {ownCpuUs(),
                processCpuUs(server),
                processesCpuUs(backends),
                {processWaits(getpid()), processWaits(server), processesWaits(backends)}};
    }
    ChainCpu since(const ChainCpu& t0) const {
        return {client - t0.client,
                server - t0.server,
                backends - t0.backends,
                {waits[0] - t0.waits[0], waits[1] - t0.waits[1], waits[2] - t0.waits[2]}};
    }
    double total() const { return client + server + backends; }
};

// The census streets with their index file, which ogr2ogr reads.
std::string streetsFile() {
    return shptest::sharedData("tiger-pelias/tl_2024_30059_addrfeat.shp");
}

// The table and its layer, empty (three grid levels, as the layer tests'
// streets).
void makeLayer(ZE_CONNECTION c, ZE_COORDREF ref) {
    ZE_layer_deleteW(c, kTable, kColumn);
    ZE_table_deleteW(c, kTable);
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    if (ZE_table_createW(c, kTable, 1, defs, nullptr) != 0)
        die("table not created");
    ZE_LAYERINFO l = nullptr;
    ZE_layerinfo_create(ref, &l);
    const ZE_ENVELOPE montana{-116.05, 44.35, -104.04, 49.0};
    ZE_layerinfo_set_spatial_columnW(l, kTable, kColumn);
    ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x40000);
    ZE_layerinfo_set_storage_type(l, 0x1000000);
    ZE_layerinfo_set_grid_sizes(l, 0.004, 0.05, 0.5);
    ZE_layerinfo_set_envelope(l, &montana);
    const int rc = ZE_layer_create(c, l, 0, 0);
    ZE_layerinfo_free(l);
    if (rc != 0)
        die("layer not created: " + std::to_string(rc));
}

// The streets through one buffered insert stream, as a loader writes them:
// street i gets id i + 1.
void loadLayer(ZE_CONNECTION c, ZE_COORDREF ref, const std::vector<shptest::Shape>& streets) {
    ZE_STREAM s = nullptr;
    const WCHAR* cols[] = {u"ID", kColumn};
    if (ZE_stream_create(c, &s) != 0 || ZE_stream_insert_tableW(s, kTable, 2, cols) != 0 ||
        ZE_stream_set_write_mode(s, TRUE) != 0)
        die("no insert stream");
    ZE_SHAPE shape = nullptr;
    ZE_shape_create(ref, &shape);
    std::vector<ZE_POINT> pts;
    std::vector<LONG> parts;
    for (size_t i = 0; i < streets.size(); ++i) {
        pts.clear();
        for (const SG_POINT& p : streets[i].points)
            pts.push_back(ZE_POINT{p.x, p.y});
        parts.assign(streets[i].parts.begin(), streets[i].parts.end());
        LONG id = static_cast<LONG>(i + 1);
        if (ZE_shape_generate_line(LONG(pts.size()), LONG(parts.size()), parts.data(), pts.data(),
                                   nullptr, nullptr, shape) != 0 ||
            ZE_stream_set_integer(s, 1, &id) != 0 || ZE_stream_set_shape(s, 2, shape) != 0 ||
            ZE_stream_execute(s) != 0)
            die("street " + std::to_string(i) + " not written");
    }
    if (ZE_stream_flush_buffered_writes(s) != 0)
        die("buffered streets not written");
    ZE_shape_free(shape);
    ZE_stream_free(s);
}

// The streets into PostGIS with ogr2ogr (its ids are the file's order).
void loadPostgis() {
    const oratest::PgTestDb& db = oratest::PgTestDb::get();
    const std::string cmd = "ogr2ogr -f PostgreSQL \"PG:host=" + db.host +
                            " dbname=" + db.database +
                            " user=postgres\" -overwrite -nln bench_streets_pg -nlt "
                            "PROMOTE_TO_MULTI -lco SPATIAL_INDEX=GIST " +
                            streetsFile() + " >/dev/null";
    if (std::system(cmd.c_str()) != 0)
        die("ogr2ogr failed: " + cmd);
}

PGresult* exec(PGconn* pg, const std::string& sql) {
    PGresult* r = PQexec(pg, sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        die(sql.substr(0, 80) + ": " + PQerrorMessage(pg));
    return r;
}

// Random boxes inside the streets' extent, their sides from 1/200 to about
// a third of the extent's.
std::vector<ZE_ENVELOPE> randomBoxes(const std::vector<shptest::Shape>& streets, int count) {
    double e[4] = {1e300, 1e300, -1e300, -1e300};
    for (const shptest::Shape& s : streets)
        for (int i = 0; i < 4; ++i)
            e[i] = i < 2 ? std::min(e[i], s.env[i]) : std::max(e[i], s.env[i]);
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<ZE_ENVELOPE> boxes;
    for (int i = 0; i < count; ++i) {
        const double side =
            std::exp(std::log(0.005) + unit(rng) * (std::log(0.32) - std::log(0.005)));
        const double w = (e[2] - e[0]) * side, h = (e[3] - e[1]) * side;
        const double x = e[0] + unit(rng) * (e[2] - e[0] - w),
                     y = e[1] + unit(rng) * (e[3] - e[1] - h);
        boxes.push_back(ZE_ENVELOPE{x, y, x + w, y + h});
    }
    return boxes;
}

// Where a search's time goes: the calls of one box search, summed over the
// boxes of the best run.
enum Step { kQuery, kConstraints, kExecute, kFirstFetch, kFetches, kClose, kSteps };
const char* const kStepNames[kSteps] = {"query",       "constraints",  "execute",
                                        "first fetch", "next fetches", "close"};
thread_local double stepMs[kSteps];

// Adds the time since t to step, and starts the next step's.
void lap(Step step, Clock::time_point& t) {
    const Clock::time_point now = Clock::now();
    stepMs[step] += std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
}

// The ids of the streets one box meets, through a query stream of the id
// column with the box as its filter.
std::set<LONG> searchLayer(ZE_STREAM s, ZE_SHAPE box, LONG method = SM_CP,
                           const char16_t* table = kTable) {
    const WCHAR* cols[] = {u"ID"};
    WCHAR* tables[] = {const_cast<WCHAR*>(table)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ZE_FILTER f{};
    std::char_traits<char16_t>::copy(f.table, table, std::char_traits<char16_t>::length(table));
    std::char_traits<char16_t>::copy(f.column, kColumn,
                                     std::char_traits<char16_t>::length(kColumn));
    f.filter_type = ZE_SHAPE_FILTER;
    f.shape = box;
    f.method = method;
    f.truth = TRUE;
    Clock::time_point t = Clock::now();
    int rc = ZE_stream_queryW(s, 1, cols, &construct);
    lap(kQuery, t);
    if (rc == 0)
        rc = ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f);
    lap(kConstraints, t);
    if (rc == 0)
        rc = ZE_stream_execute(s);
    lap(kExecute, t);
    std::set<LONG> ids;
    bool first = true;
    while (rc == 0 && (rc = ZE_stream_fetch(s)) == 0) {
        if (first)
            lap(kFirstFetch, t);
        first = false;
        LONG id = 0;
        ZE_stream_get_integer(s, 1, &id);
        ids.insert(id);
    }
    lap(first ? kFirstFetch : kFetches, t);
    if (rc != ZE_FINISHED)
        die("layer search failed: " + std::to_string(rc));
    ZE_stream_close(s, TRUE);
    lap(kClose, t);
    return ids;
}

// The searches of one connection: its stream, the ids of each box, the
// best run and where that run spent its time.
struct Road {
    Road(const char* n, ZE_CONNECTION conn) : name(n), c(conn) {}
    const char* name;
    ZE_CONNECTION c;
    ZE_STREAM s = nullptr;
    std::vector<std::set<LONG>> ids;
    std::vector<double> boxUs; // each box's least time over the runs
    double best = 1e300;
    double steps[kSteps] = {};
    int server = 0;
    ChainCpu cpu{1e300, 0, 0};
};

// The value below which the fraction q of the values lie (the nearest
// rank).
double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * double(v.size() - 1) + 0.5)];
}

// One PostGIS search of a box by a prepared statement: the ids it finds.
std::set<LONG> searchPostgis(PGconn* pg, const ZE_ENVELOPE& box, const char* statement = "search") {
    char v[4][32];
    const double b[4] = {box.minx, box.miny, box.maxx, box.maxy};
    const char* params[4];
    for (int k = 0; k < 4; ++k) {
        std::snprintf(v[k], sizeof v[k], "%.17g", b[k]);
        params[k] = v[k];
    }
    PGresult* r = PQexecPrepared(pg, statement, 4, params, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        die(std::string("PostGIS search: ") + PQerrorMessage(pg));
    std::set<LONG> ids;
    for (int k = 0; k < PQntuples(r); ++k)
        ids.insert(std::atoi(PQgetvalue(r, k, 0)));
    PQclear(r);
    return ids;
}

// The statement of the PostGIS box searches of a table (the streets' by
// default), prepared on pg.
void preparePostgis(PGconn* pg, const std::string& srid, const char* statement = "search",
                    const std::string& table = "bench_streets_pg",
                    const std::string& id = "ogc_fid", const std::string& geom = "wkb_geometry") {
    const std::string box = "public.ST_MakeEnvelope($1, $2, $3, $4, " + srid + ")";
    PGresult* prep = PQprepare(pg, statement,
                               ("SELECT " + id + " FROM " + table + " WHERE " + geom + " && " +
                                box + " AND public.ST_Intersects(" + geom + ", " + box + ")")
                                   .c_str(),
                               4, nullptr);
    if (PQresultStatus(prep) != PGRES_COMMAND_OK)
        die(std::string("prepare: ") + PQerrorMessage(pg));
    PQclear(prep);
}

// Runs search(client, box) for every box from each client's own starting
// box, all clients at once, each on a thread of its own: the searches per
// second; *same tells whether every client found the expected ids.
template <class Search>
double searchesAtOnce(int clients, const std::vector<std::set<LONG>>& expected, Search search,
                      bool* same, double* seconds = nullptr) {
    const size_t n = expected.size();
    std::vector<std::thread> threads;
    std::vector<char> ok(size_t(clients), 1);
    const Clock::time_point t0 = Clock::now();
    for (int k = 0; k < clients; ++k)
        threads.emplace_back([&, k] {
            for (size_t i = 0; i < n; ++i) {
                const size_t box = (i + size_t(k) * n / size_t(clients)) % n;
                if (search(k, box) != expected[box])
                    ok[size_t(k)] = 0;
            }
        });
    for (std::thread& t : threads)
        t.join();
    const double s = msSince(t0) / 1e3;
    *same = std::find(ok.begin(), ok.end(), 0) == ok.end();
    if (seconds)
        *seconds = s;
    return double(n) * clients / s;
}

// The median and the 90th percentile of some times.
std::pair<double, double> medianAndP90(const std::vector<double>& t) {
    return {percentile(t, 0.5), percentile(t, 0.9)};
}

const char16_t* const kCountries = u"bench_countries";

// A shape's well-known binary.
std::string wkbOf(SG_SHAPE g) {
    int32_t size = 0, wrote = 0;
    if (SgShapeGetWkbSize(g, &size) != 0 || size <= 0)
        die("a shape without well-known binary");
    std::string bytes(size_t(size), '\0');
    if (SgShapeToWkb(g, size, &wrote, reinterpret_cast<unsigned char*>(bytes.data())) != 0)
        die("a shape without well-known binary");
    bytes.resize(size_t(wrote));
    return bytes;
}

// The rows of shapes the library relates to a filter by a method.
std::set<LONG> bruteForce(const std::vector<SG_SHAPE>& shapes, SG_SHAPE filter, LONG method) {
    SG_SEARCH search = nullptr;
    if (SgSearchCreate(filter, int32_t(method), &search) != 0)
        die("no search of a filter");
    std::set<LONG> ids;
    for (size_t i = 0; i < shapes.size(); ++i) {
        int32_t mask = 0, matrix[9] = {};
        if (shapes[i] != nullptr &&
            SgsSrchComp(search, shapes[i], int32_t(method), &mask, matrix, 0) == SG_SUCCESS)
            ids.insert(LONG(i + 1));
    }
    SgSearchFree(search);
    return ids;
}

// A file's countries (Wagner VII metres, kept in centimetres) through one
// insert stream into a layer and into PostGIS (the same points, as
// well-known binary, with a GiST index): country i gets id i + 1. Their
// library shapes (none where a record has no shape) and the layer's
// coordinate reference go with them; dropCountries frees them.
struct Countries {
    std::vector<shptest::Shape> records;
    std::vector<SG_SHAPE> shapes;
    ZE_COORDREF ref = nullptr;
};

Countries loadCountries(PGconn* pg, ZE_CONNECTION c, const std::string& path) {
    Countries k;
    k.records = shptest::readShapes(path);
    if (k.records.empty())
        die("no countries in " + path);
    ZE_COORDREF& ref = k.ref;
    ZE_coordref_create(&ref);
    ZE_coordref_set_xy(ref, -400, -300, 100);
    std::vector<SG_SHAPE>& shapes = k.shapes;
    const std::vector<shptest::Shape>& records = k.records;
    ZE_ENVELOPE extent{1e300, 1e300, -1e300, -1e300};
    for (const shptest::Shape& r : records) {
        shapes.push_back(srchtest::libraryShape(r, ref));
        extent.minx = std::min(extent.minx, r.env[0]);
        extent.miny = std::min(extent.miny, r.env[1]);
        extent.maxx = std::max(extent.maxx, r.env[2]);
        extent.maxy = std::max(extent.maxy, r.env[3]);
    }
    ZE_layer_deleteW(c, kCountries, kColumn);
    ZE_table_deleteW(c, kCountries);
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    if (ZE_table_createW(c, kCountries, 1, defs, nullptr) != 0)
        die("countries' table not created");
    ZE_LAYERINFO info = nullptr;
    ZE_layerinfo_create(ref, &info);
    ZE_layerinfo_set_spatial_columnW(info, kCountries, kColumn);
    ZE_layerinfo_set_shape_types(info, 0x4 | 0x8 | 0x10 | 0x40000);
    ZE_layerinfo_set_storage_type(info, 0x1000000);
    ZE_layerinfo_set_grid_sizes(info, 200000, 2000000, 20000000);
    ZE_layerinfo_set_envelope(info, &extent);
    int rc = ZE_layer_create(c, info, 0, 0);
    ZE_layerinfo_free(info);
    if (rc != 0)
        die("countries' layer not created: " + std::to_string(rc));
    ZE_STREAM s = nullptr;
    const WCHAR* cols[] = {u"ID", kColumn};
    if (ZE_stream_create(c, &s) != 0 || ZE_stream_insert_tableW(s, kCountries, 2, cols) != 0 ||
        ZE_stream_set_write_mode(s, TRUE) != 0)
        die("no insert stream");
    std::string values;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i] == nullptr)
            continue;
        ZE_SHAPE shape = nullptr;
        ZE_shape_create(ref, &shape);
        LONG id = LONG(i + 1);
        if (ZES_shape_from_sg(shapes[i], shape) != 0 || ZE_stream_set_integer(s, 1, &id) != 0 ||
            ZE_stream_set_shape(s, 2, shape) != 0 || ZE_stream_execute(s) != 0)
            die("country " + std::to_string(id) + " not written");
        ZE_shape_free(shape);
        const std::string wkb = wkbOf(shapes[i]);
        values +=
            (values.empty() ? "(" : ",(") + std::to_string(id) +
            ", public.ST_GeomFromWKB(decode('" +
            srchtest::hex(reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size()).substr(3);
        values.pop_back();
        values += "', 'hex'), 4326))";
    }
    if (ZE_stream_flush_buffered_writes(s) != 0)
        die("buffered countries not written");
    ZE_stream_free(s);
    PQclear(exec(pg, "DROP TABLE IF EXISTS bench_countries_pg"));
    PQclear(exec(pg, "CREATE TABLE bench_countries_pg (id integer PRIMARY KEY, geom geometry)"));
    PQclear(exec(pg, "INSERT INTO bench_countries_pg VALUES " + values));
    PQclear(
        exec(pg, "CREATE INDEX bench_countries_pg_gix ON bench_countries_pg USING gist (geom)"));
    PQclear(exec(pg, "ANALYZE bench_countries_pg"));
    return k;
}

void dropCountries(PGconn* pg, ZE_CONNECTION c, Countries& k) {
    for (SG_SHAPE g : k.shapes)
        if (g != nullptr)
            SgShapeFree(g);
    PQclear(exec(pg, "DROP TABLE bench_countries_pg"));
    ZE_layer_deleteW(c, kCountries, kColumn);
    ZE_table_deleteW(c, kCountries);
    ZE_coordref_free(k.ref);
}

// Searches every box through either connection's query stream (the box
// shapes, in the layer's coordinate reference) and through PostGIS's
// prepared statement, runs times; prints the best run of each side, where
// the ZE_ searches' time went, the processor time a box of each chain, the
// median and 90th percentile of each box's least time, and dies where the
// ids of a box differ. PostGIS's ids of each box.
std::vector<std::set<LONG>>
searchBoxes(PGconn* pg, Road (&roads)[2], const std::vector<int>& backends,
            const std::vector<ZE_ENVELOPE>& boxes, const std::vector<ZE_SHAPE>& shapes, int runs,
            const char* what, const char16_t* table, const char* statement) {
    const std::vector<int> postgisBackend = pidsOf(pg, "SELECT pg_backend_pid()");
    std::vector<std::set<LONG>> postgis(boxes.size());
    double bestPostgis = 1e300;
    std::vector<double> postgisBoxUs(boxes.size(), 1e300);
    for (Road& road : roads) {
        road.ids.resize(boxes.size());
        road.boxUs.assign(boxes.size(), 1e300);
        road.best = 1e300;
        road.cpu = ChainCpu{1e300, 0, 0};
        if (ZE_stream_create(road.c, &road.s) != 0)
            die("no query stream");
    }
    double cpuPostgis[2] = {1e300, 0};
    for (int run = 0; run < runs; ++run) {
        for (Road& road : roads) {
            std::fill(stepMs, stepMs + kSteps, 0.0);
            const ChainCpu cpu0 = ChainCpu::now(road.server, backends);
            const Clock::time_point t0 = Clock::now();
            for (size_t i = 0; i < boxes.size(); ++i) {
                const Clock::time_point b0 = Clock::now();
                road.ids[i] = searchLayer(road.s, shapes[i], SM_CP, table);
                road.boxUs[i] = std::min(road.boxUs[i], msSince(b0) * 1000);
            }
            const double ms = msSince(t0);
            const ChainCpu cpu = ChainCpu::now(road.server, backends).since(cpu0);
            if (cpu.total() < road.cpu.total())
                road.cpu = cpu;
            if (ms < road.best) {
                road.best = ms;
                std::copy(stepMs, stepMs + kSteps, road.steps);
            }
        }
        if (!oratest::PgTestDb::asPlainRole(pg))
            die(std::string("no plain role: ") + PQerrorMessage(pg));
        const double pgCpu0[2] = {ownCpuUs(), processesCpuUs(postgisBackend)};
        const Clock::time_point t0 = Clock::now();
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Clock::time_point b0 = Clock::now();
            postgis[i] = searchPostgis(pg, boxes[i], statement);
            postgisBoxUs[i] = std::min(postgisBoxUs[i], msSince(b0) * 1000);
        }
        bestPostgis = std::min(bestPostgis, msSince(t0));
        oratest::PgTestDb::asPlainRole(pg, false);
        const double pgCpu[2] = {ownCpuUs() - pgCpu0[0],
                                 processesCpuUs(postgisBackend) - pgCpu0[1]};
        if (pgCpu[0] + pgCpu[1] < cpuPostgis[0] + cpuPostgis[1])
            std::copy(pgCpu, pgCpu + 2, cpuPostgis);
    }
    size_t found = 0;
    for (const auto& ids : postgis)
        found += ids.size();
    for (Road& road : roads) {
        std::printf("search 1000 boxes%s, %zu found: ZE_ query streams (%s) %8.1f ms, PostGIS "
                    "%8.1f ms, ratio %.2f\n",
                    what, found, road.name, road.best, bestPostgis, road.best / bestPostgis);
        std::printf("  where the ZE_ searches' time goes (best run, ms):");
        for (int k = 0; k < kSteps; ++k)
            std::printf(" %s %.1f%s", kStepNames[k], road.steps[k], k + 1 < kSteps ? "," : "\n");
        const double n = double(boxes.size());
        std::printf("  processor time a box (least of the runs): ZE_ %.0f µs (client %.0f, server "
                    "%.0f, backend %.0f), PostGIS %.0f µs (bench %.0f, backend %.0f), ratio %.2f\n",
                    road.cpu.total() / n, road.cpu.client / n, road.cpu.server / n,
                    road.cpu.backends / n, (cpuPostgis[0] + cpuPostgis[1]) / n, cpuPostgis[0] / n,
                    cpuPostgis[1] / n, road.cpu.total() / (cpuPostgis[0] + cpuPostgis[1]));
        const double ze50 = percentile(road.boxUs, 0.5), ze90 = percentile(road.boxUs, 0.9);
        const double pg50 = percentile(postgisBoxUs, 0.5), pg90 = percentile(postgisBoxUs, 0.9);
        std::printf("  a box (each box's least of the runs): median ZE_ %.0f µs, PostGIS %.0f µs, "
                    "ratio %.2f; 90th percentile ZE_ %.0f µs, PostGIS %.0f µs, ratio %.2f\n",
                    ze50, pg50, ze50 / pg50, ze90, pg90, ze90 / pg90);
        std::printf("  waits a box (that run): client %.2f, server %.2f, backend %.2f\n",
                    road.cpu.waits[0] / n, road.cpu.waits[1] / n, road.cpu.waits[2] / n);
        for (size_t i = 0; i < boxes.size(); ++i)
            if (road.ids[i] != postgis[i])
                die("box " + std::to_string(i) + " differs: engine (" + road.name + ") " +
                    srchtest::idsText(road.ids[i]) + "/ PostGIS " + srchtest::idsText(postgis[i]));
        ZE_stream_free(road.s);
    }
    return postgis;
}

// Searches by large polygons through the client: the 1:50m countries
// (Wagner VII metres, kept in centimetres) loaded through an insert
// stream into a layer and into PostGIS (the same points, as well-known
// binary), then the eight countries of the most vertices, each a filter by
// each exact relation over a local-socket connection, beside PostGIS's
// predicate of the same relation with the filter sent as well-known
// binary. Each filter is searched twice in a row: first as a filter the
// server meets for the first time (eight other large countries searched by envelope
// before each run push it out of the server's built filters), then again.
// Every answer is checked against PostGIS's and the library's over every
// shape (a difference is printed); the median and 90th percentile of each
// filter's best times.
void relationsThroughServer(PGconn* pg, int runs) {
    const std::string path = shptest::sharedData(
        "natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.shp");
    zelclient::Connected k = zelclient::connectThrough(*listener, zelclient::Road::Local, u"zel",
                                                       insttest::passwordOf("zel"));
    if (k.rc != 0)
        die("no local connection: " + std::to_string(k.rc));
    ZE_CONNECTION c = k.c;
    Countries countries = loadCountries(pg, c, path);
    const std::vector<shptest::Shape>& records = countries.records;
    const std::vector<SG_SHAPE>& shapes = countries.shapes;
    ZE_COORDREF ref = countries.ref;
    // The eight countries of the most vertices, the eight after them.
    std::vector<size_t> order;
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i] != nullptr)
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return records[a].points.size() > records[b].points.size();
    });
    order.resize(std::min<size_t>(16, order.size()));
    std::vector<ZE_SHAPE> filters;
    std::vector<std::string> wkbs;
    size_t vertices = 0;
    for (size_t i : order) {
        ZE_SHAPE f = nullptr;
        ZE_shape_create(ref, &f);
        if (ZES_shape_from_sg(shapes[i], f) != 0)
            die("no filter shape");
        filters.push_back(f);
        wkbs.push_back(wkbOf(shapes[i]));
        if (filters.size() <= 8)
            vertices += records[i].points.size();
    }
    const size_t measured = std::min<size_t>(8, filters.size());
    const struct {
        const char* what;
        LONG method;
        const char* predicate;
    } relations[] = {{"common point", SM_CP, "public.ST_Intersects(geom, f)"},
                     {"interiors meet", SM_AI, "public.ST_Relate(geom, f, 'T********')"},
                     {"within filter", SM_SC, "public.ST_Within(geom, f)"},
                     {"contains filter", SM_PC, "public.ST_Contains(geom, f)"},
                     {"equal", SM_IDENTICAL, "public.ST_Equals(geom, f)"}};
    std::printf("searches by polygons through ZE_ calls (local): %zu countries of the 1:50m layer "
                "(%zu features), %zu vertices in all, each over its envelope\n",
                measured, shapes.size(), vertices);
    ZE_STREAM q = nullptr;
    if (ZE_stream_create(c, &q) != 0)
        die("no query stream");
    // The connection's server (the latest recorded) and the engine's
    // backends, for the processor time of each kind of search.
    const std::vector<int> servers =
        pidsOf(pg, "SELECT server_id FROM zel.process_information ORDER BY zel_id DESC LIMIT 1");
    const std::vector<int> backends = pidsOf(pg, "SELECT pid FROM pg_stat_activity WHERE datname = "
                                                 "current_database() AND usename = 'zel'");
    const int server = servers.empty() ? 0 : servers[0];
    // ZSB_RELATION=NAME searches by that relation alone (for a profiler).
    const char* only = std::getenv("ZSB_RELATION");
    for (const auto& r : relations) {
        if (only && *only && std::string(only) != r.what)
            continue;
        const std::string statement = std::string("rel") + std::to_string(&r - relations);
        PGresult* prep = PQprepare(
            pg, statement.c_str(),
            (std::string("SELECT id FROM bench_countries_pg, public.ST_GeomFromWKB($1, 4326) f "
                         "WHERE geom && f AND ") +
             r.predicate)
                .c_str(),
            1, nullptr);
        if (PQresultStatus(prep) != PGRES_COMMAND_OK)
            die(std::string("prepare: ") + PQerrorMessage(pg));
        PQclear(prep);
        std::vector<double> firsts(measured, 1e300), again(measured, 1e300),
            theirs(measured, 1e300);
        std::vector<std::set<LONG>> engine(measured), postgis(measured);
        ChainCpu cpuFirst{}, cpuAgain{};
        auto add = [](ChainCpu& sum, const ChainCpu& d) {
            sum.client += d.client;
            sum.server += d.server;
            sum.backends += d.backends;
        };
        if (!oratest::PgTestDb::asPlainRole(pg))
            die(std::string("no plain role: ") + PQerrorMessage(pg));
        for (int run = 0; run < runs; ++run) {
            for (size_t e = measured; e < filters.size(); ++e)
                searchLayer(q, filters[e], SM_ENVP, kCountries);
            for (size_t i = 0; i < measured; ++i) {
                ChainCpu cpu0 = ChainCpu::now(server, backends);
                Clock::time_point t0 = Clock::now();
                engine[i] = searchLayer(q, filters[i], r.method, kCountries);
                firsts[i] = std::min(firsts[i], msSince(t0));
                ChainCpu cpu1 = ChainCpu::now(server, backends);
                add(cpuFirst, cpu1.since(cpu0));
                t0 = Clock::now();
                if (searchLayer(q, filters[i], r.method, kCountries) != engine[i])
                    die(std::string(r.what) + ": a filter searched again found other rows");
                again[i] = std::min(again[i], msSince(t0));
                add(cpuAgain, ChainCpu::now(server, backends).since(cpu1));
                t0 = Clock::now();
                const char* value = wkbs[i].data();
                const int length = int(wkbs[i].size()), format = 1;
                PGresult* res =
                    PQexecPrepared(pg, statement.c_str(), 1, &value, &length, &format, 0);
                if (PQresultStatus(res) != PGRES_TUPLES_OK)
                    die(std::string("PostGIS search: ") + PQerrorMessage(pg));
                postgis[i].clear();
                for (int n = 0; n < PQntuples(res); ++n)
                    postgis[i].insert(std::atoi(PQgetvalue(res, n, 0)));
                PQclear(res);
                theirs[i] = std::min(theirs[i], msSince(t0));
            }
        }
        oratest::PgTestDb::asPlainRole(pg, false);
        size_t found = 0;
        for (size_t i = 0; i < measured; ++i) {
            found += engine[i].size();
            const std::set<LONG> brute = bruteForce(shapes, shapes[order[i]], r.method);
            if (engine[i] != postgis[i] || engine[i] != brute)
                std::printf("%-18s filter %zu differs: engine %s/ PostGIS %s/ brute force %s\n",
                            r.what, order[i] + 1, srchtest::idsText(engine[i]).c_str(),
                            srchtest::idsText(postgis[i]).c_str(),
                            srchtest::idsText(brute).c_str());
        }
        // ZSB_EACH=1 prints each filter's best times too.
        const char* each = std::getenv("ZSB_EACH");
        for (size_t i = 0; each && *each == '1' && i < measured; ++i)
            std::printf("%-18s filter %3zu (%5zu points): first %6.2f, again %6.2f, PostGIS %6.2f "
                        "ms\n",
                        "", order[i] + 1, records[order[i]].points.size(), firsts[i], again[i],
                        theirs[i]);
        const auto a = medianAndP90(again), b = medianAndP90(theirs), f = medianAndP90(firsts);
        std::printf("%-18s %4zu found: searched again median ZE_ %7.2f ms, PostGIS %7.2f ms, ratio "
                    "%.2f; 90th percentile %7.2f against %7.2f ms, ratio %.2f\n%-18s first search: "
                    "median %7.2f ms, ratio %.2f; 90th percentile %7.2f ms, ratio %.2f\n",
                    r.what, found, a.first, b.first, a.first / b.first, a.second, b.second,
                    a.second / b.second, "", f.first, f.first / b.first, f.second,
                    f.second / b.second);
        const double n = double(runs) * double(measured) * 1000;
        std::printf("%-18s processor time a search, first / again (ms): client %.2f / %.2f, "
                    "server %.2f / %.2f, backend %.2f / %.2f\n",
                    "", cpuFirst.client / n, cpuAgain.client / n, cpuFirst.server / n,
                    cpuAgain.server / n, cpuFirst.backends / n, cpuAgain.backends / n);
    }
    ZE_stream_free(q);
    for (ZE_SHAPE f : filters)
        ZE_shape_free(f);
    dropCountries(pg, c, countries);
    ZE_connection_free(c);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool relationsOnly = argc > 2 && std::string(argv[2]) == "relations";
    const int clients = argc > 2 && !relationsOnly ? std::max(0, std::atoi(argv[2])) : 8;
    if (!oratest::PgTestDb::get().ok)
        die("no test cluster: start scripts/pg-test-cluster.sh and source its env file");
    svtest::installOnce();
    insttest::raw("DELETE FROM zel.process_information");
    const std::vector<shptest::Shape> streets = shptest::readShapes(streetsFile());
    if (streets.empty())
        die("no streets in " + streetsFile());
    listener = std::make_unique<zelclient::ListenerRun>();
    zelclient::Connected a = zelclient::connectThrough(*listener, zelclient::Road::Tcp, u"zel",
                                                       insttest::passwordOf("zel"));
    if (a.rc != 0)
        die("no connection: " + std::to_string(a.rc));
    ZE_CONNECTION c = a.c;
    ZE_COORDREF ref = nullptr;
    ZE_coordref_create(&ref);
    ZE_coordref_set_xy(ref, -400, -400, 1000000);

    PGconn* pg = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                          oratest::PgTestDb::get().database.c_str());
    PQclear(exec(pg, "CREATE EXTENSION IF NOT EXISTS postgis"));
    if (relationsOnly) {
        relationsThroughServer(pg, runs);
        PQfinish(pg);
        ZE_coordref_free(ref);
        ZE_connection_free(c);
        listener.reset();
        return 0;
    }

    // Loading.
    double bestLoad = 1e300, bestOgr = 1e300;
    for (int run = 0; run < std::min(runs, 3); ++run) {
        makeLayer(c, ref);
        Clock::time_point t0 = Clock::now();
        loadLayer(c, ref, streets);
        bestLoad = std::min(bestLoad, msSince(t0));
        t0 = Clock::now();
        loadPostgis();
        bestOgr = std::min(bestOgr, msSince(t0));
    }
    std::printf("load   %4zu streets: ZE_ insert stream %8.1f ms, ogr2ogr %8.1f ms, ratio %.2f\n",
                streets.size(), bestLoad, bestOgr, bestLoad / bestOgr);

    // Searching.
    PGresult* srid =
        exec(pg, "SELECT srid FROM geometry_columns WHERE f_table_name = 'bench_streets_pg'");
    const std::string sridText = PQgetvalue(srid, 0, 0);
    PQclear(srid);
    preparePostgis(pg, sridText);
    const std::vector<ZE_ENVELOPE> boxes = randomBoxes(streets, 1000);
    std::vector<ZE_SHAPE> shapes;
    for (const ZE_ENVELOPE& b : boxes) {
        ZE_SHAPE s = nullptr;
        ZE_shape_create(ref, &s);
        if (ZE_shape_generate_rectangle(&b, s) != 0)
            die("no box shape");
        shapes.push_back(s);
    }
    // The same searches through a second connection over the listener's
    // local socket: libpq reaches the cluster through its local socket too.
    zelclient::Connected local = zelclient::connectThrough(*listener, zelclient::Road::Local,
                                                           u"zel", insttest::passwordOf("zel"));
    if (local.rc != 0)
        die("no local connection: " + std::to_string(local.rc));
    Road roads[] = {{"TCP", c}, {"local", local.c}};
    // ZSB_POLICY=<n>: both connections searched under that concurrency
    // policy (1: held to this thread).
    if (const char* policy = std::getenv("ZSB_POLICY"))
        for (Road& r : roads)
            if (ZE_connection_set_concurrency(r.c, std::atoi(policy)) != 0)
                die("the concurrency policy is refused");
    // Each connection's server records its process in the instance, in the
    // order of the connections; the engine's backends are the sessions of
    // user zel.
    const std::vector<int> servers =
        pidsOf(pg, "SELECT server_id FROM zel.process_information ORDER BY zel_id");
    const std::vector<int> backends = pidsOf(pg, "SELECT pid FROM pg_stat_activity WHERE datname = "
                                                 "current_database() AND usename = 'zel'");
    if (servers.size() != 2)
        die("the two servers' processes are not recorded");
    roads[0].server = servers[0];
    roads[1].server = servers[1];
    const std::vector<std::set<LONG>> postgis =
        searchBoxes(pg, roads, backends, boxes, shapes, runs, "", kTable, "search");
    // The same searches of the countries of two scales, boxes of their own
    // (on the layer's grid of centimetres, so that both sides search the
    // same box), over the same connections.
    const struct {
        const char* scale;
        const char* file;
    } scales[] = {{"50m", "natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.shp"},
                  {"110m", "natural-earth-wagner7/110m_cultural/ne_110m_admin_0_countries.shp"}};
    for (const auto& [scale, file] : scales) {
        if (std::getenv("ZSB_STREETS_ONLY") != nullptr)
            break;
        Countries k = loadCountries(pg, c, shptest::sharedData(file));
        preparePostgis(pg, "4326", "countries", "bench_countries_pg", "id", "geom");
        std::vector<ZE_ENVELOPE> grid = randomBoxes(k.records, 1000);
        std::vector<ZE_SHAPE> boxShapes;
        for (ZE_ENVELOPE& b : grid) {
            auto cm = [](double v, double origin) {
                return origin + std::round((v - origin) * 100) / 100;
            };
            b = {cm(b.minx, -400), cm(b.miny, -300), cm(b.maxx, -400), cm(b.maxy, -300)};
            ZE_SHAPE sh = nullptr;
            ZE_shape_create(k.ref, &sh);
            if (ZE_shape_generate_rectangle(&b, sh) != 0)
                die("no box shape");
            boxShapes.push_back(sh);
        }
        const std::string what = std::string(" of the 1:") + scale + " countries (" +
                                 std::to_string(k.records.size()) + ")";
        searchBoxes(pg, roads, backends, grid, boxShapes, runs, what.c_str(), kCountries,
                    "countries");
        for (ZE_SHAPE sh : boxShapes)
            ZE_shape_free(sh);
        PQclear(exec(pg, "DEALLOCATE countries"));
        dropCountries(pg, c, k);
    }
    // Several clients at once, each over a connection of its own: ZE_
    // connections over the local socket, each with its stream and its own
    // box shapes, and libpq connections over the cluster's local socket.
    if (clients > 0) {
        struct Client {
            ZE_CONNECTION c = nullptr;
            ZE_STREAM s = nullptr;
            std::vector<ZE_SHAPE> shapes;
            PGconn* pg = nullptr;
        };
        std::vector<Client> many(static_cast<size_t>(clients));
        for (Client& m : many) {
            zelclient::Connected k = zelclient::connectThrough(*listener, zelclient::Road::Local,
                                                               u"zel", insttest::passwordOf("zel"));
            if (k.rc != 0 || ZE_stream_create(k.c, &m.s) != 0)
                die("no connection of a client: " + std::to_string(k.rc));
            m.c = k.c;
            for (const ZE_ENVELOPE& b : boxes) {
                ZE_SHAPE sh = nullptr;
                ZE_shape_create(ref, &sh);
                if (ZE_shape_generate_rectangle(&b, sh) != 0)
                    die("no box shape");
                m.shapes.push_back(sh);
            }
            m.pg = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                            oratest::PgTestDb::get().database.c_str());
            if (PQstatus(m.pg) != CONNECTION_OK)
                die("no PostGIS connection of a client");
            preparePostgis(m.pg, sridText);
            if (!oratest::PgTestDb::asPlainRole(m.pg))
                die(std::string("no plain role: ") + PQerrorMessage(m.pg));
        }
        // The processes of either side: the servers the clients' connections
        // started and the engine's backends, and the PostGIS connections'
        // backends; processor time a search and the share of the bench's
        // cores they kept busy.
        const std::vector<int> allServers =
            pidsOf(pg, "SELECT server_id FROM zel.process_information ORDER BY zel_id");
        const std::vector<int> manyServers(
            allServers.begin() + std::min<size_t>(allServers.size(), 2), allServers.end());
        const std::vector<int> zelBackends =
            pidsOf(pg, "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                       "usename = 'zel'");
        std::vector<int> pgBackends;
        for (Client& m : many)
            pgBackends.push_back(PQbackendPID(m.pg));
        cpu_set_t set;
        CPU_ZERO(&set);
        const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
        struct Side {
            double rate = 0, client = 0, server = 0, backends = 0, busy = 0;
            double serverWaits = 0, backendWaits = 0;
        } ze, pgSide;
        auto measure = [&](Side& side, auto search, const std::vector<int>& servers,
                           const std::vector<int>& backs, const char* what) {
            bool same = true;
            double seconds = 0;
            const double c0 = ownCpuUs(), s0 = processesCpuUs(servers), b0 = processesCpuUs(backs);
            const double sw0 = processesWaits(servers), bw0 = processesWaits(backs);
            const double rate = searchesAtOnce(clients, postgis, search, &same, &seconds);
            if (!same)
                die(std::string("a client's ") + what + " searches found other ids than PostGIS");
            if (rate > side.rate) {
                const double n = rate * seconds;
                side = {rate,
                        (ownCpuUs() - c0) / n,
                        (processesCpuUs(servers) - s0) / n,
                        (processesCpuUs(backs) - b0) / n,
                        0,
                        (processesWaits(servers) - sw0) / n,
                        (processesWaits(backs) - bw0) / n};
                side.busy = (side.client + side.server + side.backends) * n /
                            (seconds * 1e6 * double(cores));
            }
        };
        auto layerSearch = [&](int k, size_t i) {
            Client& m = many[size_t(k)];
            return searchLayer(m.s, m.shapes[i]);
        };
        auto postgisSearch = [&](int k, size_t i) {
            return searchPostgis(many[size_t(k)].pg, boxes[i]);
        };
        // ZSB_PIDS=<file>: the processes of the searches at once written there
        // before they start (the bench, the servers, the engine's backends,
        // PostGIS's backends, a line each), for a profiler to attach to;
        // ZSB_ROUNDS_AT_ONCE: rounds of them (3 at most otherwise).
        if (const char* file = std::getenv("ZSB_PIDS")) {
            std::ofstream out(file);
            for (const std::vector<int>& pids :
                 {std::vector<int>{int(getpid())}, manyServers, zelBackends, pgBackends}) {
                for (int pid : pids)
                    out << pid << ' ';
                out << '\n';
            }
        }
        const char* roundsText = std::getenv("ZSB_ROUNDS_AT_ONCE");
        const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : std::min(runs, 3);
        for (int run = 0; run < rounds; ++run) {
            measure(ze, layerSearch, manyServers, zelBackends, "layer");
            measure(pgSide, postgisSearch, {}, pgBackends, "PostGIS");
        }
        std::printf("%d clients at once, 1000 boxes each: ZE_ query streams (local) %8.0f "
                    "searches/s, PostGIS %8.0f searches/s, ratio %.2f\n",
                    clients, ze.rate, pgSide.rate, ze.rate / pgSide.rate);
        std::printf("  processor time a search (best run): ZE_ %.0f µs (client %.0f, servers %.0f, "
                    "backends %.0f), PostGIS %.0f µs (bench %.0f, backends %.0f); %d cores busy "
                    "%.0f%% and %.0f%%\n",
                    ze.client + ze.server + ze.backends, ze.client, ze.server, ze.backends,
                    pgSide.client + pgSide.backends, pgSide.client, pgSide.backends, cores,
                    100 * ze.busy, 100 * pgSide.busy);
        std::printf("  waits a search (best run): ZE_ servers %.2f, backends %.2f; PostGIS "
                    "backends %.2f\n",
                    ze.serverWaits, ze.backendWaits, pgSide.backendWaits);
        // One client alone on either side, for how each side's rate grows
        // with its clients.
        Side zeOne, pgOne;
        for (int run = 0; run < std::min(rounds, 2); ++run) {
            bool same = true;
            zeOne.rate = std::max(zeOne.rate, searchesAtOnce(1, postgis, layerSearch, &same));
            pgOne.rate = std::max(pgOne.rate, searchesAtOnce(1, postgis, postgisSearch, &same));
            if (!same)
                die("a lone client found other ids than PostGIS");
        }
        std::printf("  one client: ZE_ %8.0f searches/s, PostGIS %8.0f searches/s; %d clients "
                    "gave %.2f and %.2f times that\n",
                    zeOne.rate, pgOne.rate, clients, ze.rate / zeOne.rate,
                    pgSide.rate / pgOne.rate);
        // The same clients by direct connect: each connection's server runs
        // in a thread of this process and talks to its client over memory.
        {
            svtest::DirectTree tree;
            std::vector<ZE_CONNECTION> direct(static_cast<size_t>(clients), nullptr);
            std::vector<ZE_STREAM> directStreams(static_cast<size_t>(clients), nullptr);
            const std::vector<int> before = pidsOf(
                pg, "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                    "usename = 'zel'");
            for (size_t k = 0; k < direct.size(); ++k) {
                ZE_ERRORW err{};
                const std::u16string pw = insttest::passwordOf("zel");
                const int rc = ZE_connection_createW(nullptr, u"zel:oracle10g", nullptr, u"zel",
                                                     pw.c_str(), &err, &direct[k]);
                if (rc != 0 || ZE_stream_create(direct[k], &directStreams[k]) != 0)
                    die("no direct connection of a client: " + std::to_string(rc));
            }
            std::vector<int> directBackends;
            for (int pid : pidsOf(pg, "SELECT pid FROM pg_stat_activity WHERE datname = "
                                      "current_database() AND usename = 'zel'"))
                if (std::find(before.begin(), before.end(), pid) == before.end())
                    directBackends.push_back(pid);
            auto directSearch = [&](int k, size_t i) {
                return searchLayer(directStreams[size_t(k)], many[size_t(k)].shapes[i]);
            };
            Side dz, dzOne;
            for (int run = 0; run < rounds; ++run)
                measure(dz, directSearch, {}, directBackends, "direct");
            for (int run = 0; run < std::min(rounds, 2); ++run) {
                bool same = true;
                dzOne.rate = std::max(dzOne.rate, searchesAtOnce(1, postgis, directSearch, &same));
                if (!same)
                    die("a lone direct client found other ids than PostGIS");
            }
            std::printf("%d clients at once by direct connect: ZE_ %8.0f searches/s, ratio %.2f "
                        "to PostGIS's; processor time a search %.0f µs (clients and servers "
                        "%.0f, backends %.0f), %d cores busy %.0f%%; one client %8.0f "
                        "searches/s, %d gave %.2f times that\n",
                        clients, dz.rate, dz.rate / pgSide.rate, dz.client + dz.backends, dz.client,
                        dz.backends, cores, 100 * dz.busy, dzOne.rate, clients,
                        dz.rate / dzOne.rate);
            for (size_t k = 0; k < direct.size(); ++k) {
                ZE_stream_free(directStreams[k]);
                ZE_connection_free(direct[k]);
            }
        }
        for (Client& m : many) {
            for (ZE_SHAPE sh : m.shapes)
                ZE_shape_free(sh);
            ZE_stream_free(m.s);
            ZE_connection_free(m.c);
            PQfinish(m.pg);
        }
    }
    ZE_connection_free(local.c);
    for (ZE_SHAPE b : shapes)
        ZE_shape_free(b);
    PQclear(exec(pg, "DROP TABLE bench_streets_pg"));
    PQfinish(pg);
    ZE_layer_deleteW(c, kTable, kColumn);
    ZE_table_deleteW(c, kTable);
    ZE_coordref_free(ref);
    ZE_connection_free(c);
    listener.reset();
    return 0;
}
