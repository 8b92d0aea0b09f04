// The spatial search of a layer beside PostGIS on the same cluster: the
// census streets of a county and the Natural Earth countries, each loaded
// into a layer (binary features in F1, the grid index S1) and into a
// PostGIS table with a GiST index; 1,000 random boxes, from a few features
// to a tenth of the layer, searched through the layer's query stream calls
// (a box filter, features with a point in common) and through libpq
// (geom && box AND ST_Intersects(geom, box), one prepared statement). The
// ids of every box are checked equal; the best of the runs of each side
// and their ratio are printed. Then the streets searched for their rows
// with business columns (name, address and shape), without a where clause
// and with one on the address (the business columns in the search row,
// and by id list), beside PostGIS selecting the same columns of the same
// rows (binary results). Then searches by large polygons: the eight
// 1:50m countries of the most vertices, each a filter over its envelope
// through the layer of the 1:50m countries, by each exact relation the
// layer offers (a point in common, interiors meeting, the feature within
// the filter, the feature containing the filter, equal), beside PostGIS's
// predicate of the same relation with the filter sent as well-known binary;
// the ids of every search are checked equal, and the median and 90th
// percentile of the searches' best times are printed, for a filter
// searched again and for its first search (the thread's built filters
// dropped before it).
//
// Beside the wall clock each box search prints the processor time a box
// takes on each side, the bench process and the database backends serving
// it together (the kernel's count of each process's time on a processor),
// which the machine's load moves less than the wall clock, and the bench
// process's time a box over every run with its part in the kernel (the
// system calls of each side's client library).
//
// Needs the test cluster (scripts/pg-test-cluster.sh start, then source its
// env file) with PostGIS installed; run on demand:
// zelora_search_bench [runs [boxes|relations]] (the box searches alone, the
// searches by polygons alone); ZSB_RELATION=equal (or another relation's
// name as printed) searches by that relation alone, ZSB_EACH=1 prints each
// filter's best times.
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PgTestDb.h"
#include "SearchTestEnv.h"

namespace {

using namespace srchtest;
using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "zelora_search_bench: %s\n", what.c_str());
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

// The backends of the bench's database that serve the engine's sessions.
std::vector<int> engineBackends(PGconn* pg) {
    PGresult* r = PQexec(pg, "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                             "AND usename = 'zel'");
    std::vector<int> pids;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int k = 0; k < PQntuples(r); ++k)
            pids.push_back(std::atoi(PQgetvalue(r, k, 0)));
    PQclear(r);
    return pids;
}

// This process's time in the kernel in µs (the kernel's split of its
// processor time, by the ticks that found it there).
double ownKernelUs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) * 1e6 + double(u.ru_stime.tv_usec);
}

// The processor time of this process (and of it in the kernel) and of some
// backends, in µs.
struct ChainCpu {
    double own = 0, backends = 0, kernel = 0;
    static ChainCpu now(const std::vector<int>& pids) {
        ChainCpu c;
        c.own = ownCpuUs();
        c.kernel = ownKernelUs();
        for (int pid : pids)
            c.backends += processCpuUs(pid);
        return c;
    }
    ChainCpu since(const ChainCpu& t0) const {
        return {own - t0.own, backends - t0.backends, kernel - t0.kernel};
    }
    double total() const { return own + backends; }
};

// The PostGIS table of the layer's shapes (ids as in F1), with its index.
void postgisTable(PGconn* pg, const SearchLayer& l) {
    auto run = [&](const std::string& sql) {
        PGresult* r = PQexec(pg, sql.c_str());
        const ExecStatusType st = PQresultStatus(r);
        PQclear(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            die(sql.substr(0, 80) + ": " + PQerrorMessage(pg));
    };
    run("CREATE EXTENSION IF NOT EXISTS postgis");
    run("DROP TABLE IF EXISTS bench_shapes");
    run("CREATE TABLE bench_shapes (id integer PRIMARY KEY, geom geometry)");
    std::string values;
    for (size_t i = 0; i < l.shapes.size(); ++i) {
        ZE_SHAPE z = engineShape(l.shapes[i], l.layer->coordref, l.layer->eflags);
        unsigned char* wkb = nullptr;
        int32_t cap = 0, size = 0;
        if (db_feature_to_wkb(z, l.layer->coordref, &wkb, &cap, &size) != 0)
            die("a shape without well-known binary");
        values += (values.empty() ? "(" : ",(") + std::to_string(i + 1) +
                  ", public.ST_GeomFromWKB(decode('" + srchtest::hex(wkb, size_t(size)).substr(3);
        values.pop_back();
        values += "', 'hex'), 4326))";
        std::free(wkb);
        ZES_shape_free(z);
    }
    run("INSERT INTO bench_shapes VALUES " + values);
    run("CREATE INDEX bench_shapes_gix ON bench_shapes USING gist (geom)");
    run("ANALYZE bench_shapes");
}

// Random boxes inside the layer's extent, their sides from 1/200 to about
// a third of the extent's (areas from a few features to a tenth).
std::vector<SG_ENVELOPE> randomBoxes(const SearchLayer& l, int count) {
    double fx = 0, fy = 0, units = 1;
    SgCoordRefGetXY(l.layer->coordref, &fx, &fy, &units);
    double e[4] = {1e300, 1e300, -1e300, -1e300};
    for (const auto& s : l.envelopes)
        for (int i = 0; i < 4; ++i) {
            const double v = (i % 2 ? fy : fx) + double(s[i]) / units;
            e[i] = i < 2 ? std::min(e[i], v) : std::max(e[i], v);
        }
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<SG_ENVELOPE> boxes;
    for (int i = 0; i < count; ++i) {
        const double side =
            std::exp(std::log(0.005) + unit(rng) * (std::log(0.32) - std::log(0.005)));
        const double w = (e[2] - e[0]) * side, h = (e[3] - e[1]) * side;
        const double x = e[0] + unit(rng) * (e[2] - e[0] - w),
                     y = e[1] + unit(rng) * (e[3] - e[1] - h);
        boxes.push_back(SG_ENVELOPE{x, y, x + w, y + h});
    }
    return boxes;
}

// The ids PostGIS's prepared statement finds in a box (the id first of
// its columns; binary results, the other columns read through).
std::set<int32_t> postgisIds(PGconn* pg, const char* statement, const SG_ENVELOPE& box,
                             int binary) {
    char v[4][32];
    const double b[4] = {box.minx, box.miny, box.maxx, box.maxy};
    const char* params[4];
    for (int k = 0; k < 4; ++k) {
        std::snprintf(v[k], sizeof v[k], "%.17g", b[k]);
        params[k] = v[k];
    }
    PGresult* r = PQexecPrepared(pg, statement, 4, params, nullptr, nullptr, binary);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        die(std::string("PostGIS search: ") + PQerrorMessage(pg));
    std::set<int32_t> ids;
    for (int k = 0; k < PQntuples(r); ++k) {
        if (!binary) {
            ids.insert(std::atoi(PQgetvalue(r, k, 0)));
            continue;
        }
        uint32_t id = 0;
        std::memcpy(&id, PQgetvalue(r, k, 0), 4);
        ids.insert(int32_t(ntohl(id)));
        for (int c = 1; c < PQnfields(r); ++c)
            (void)PQgetlength(r, k, c);
    }
    PQclear(r);
    return ids;
}

void prepare(PGconn* pg, const char* name, const std::string& sql) {
    PGresult* prep = PQprepare(pg, name, sql.c_str(), 4, nullptr);
    if (PQresultStatus(prep) != PGRES_COMMAND_OK)
        die(std::string("prepare: ") + PQerrorMessage(pg));
    PQclear(prep);
}

const char* const kPostgisSearch =
    "FROM bench_shapes WHERE geom && public.ST_MakeEnvelope($1, $2, $3, $4, 4326) AND "
    "public.ST_Intersects(geom, public.ST_MakeEnvelope($1, $2, $3, $4, 4326))";

void compare(const char* name, const std::string& path, const char* grids, int runs,
             const char* units = "xyunits = 1000000") {
    const auto shapes = shptest::readShapes(path);
    SearchLayer l;
    makeLayer(l, 0x1000000, grids, shapes, kLineAndArea, units);
    if (!l.layer || l.shapes.empty())
        die(std::string("no layer of ") + name);
    l.c->cache.max_cursors = 100; // the connection's cursor budget, as an open sets it
    l.c->max_spatial_cursors_per_layer = 10;
    oratest::PgTestDb& db = oratest::PgTestDb::get();
    PGconn* pg = oratest::PgTestDb::admin(db.host, db.database.c_str());
    postgisTable(pg, l);
    prepare(pg, "search", std::string("SELECT id ") + kPostgisSearch);

    const auto boxes = randomBoxes(l, 1000);
    std::vector<std::unique_ptr<Filter>> filters;
    for (const SG_ENVELOPE& b : boxes)
        filters.push_back(std::make_unique<Filter>(l.layer->coordref, b));
    std::vector<std::set<int32_t>> engine(boxes.size()), postgis(boxes.size());
    double bestEngine = 1e300, bestPostgis = 1e300;
    ChainCpu cpuEngine{1e300, 0}, cpuPostgis{1e300, 0};
    ChainCpu allEngine, allPostgis; // over every run
    size_t found = 0;
    SearchStream stream(l.c.get());
    stream.keep_query = true; // a client's query searched again with each box
    const std::vector<int> layerSide = engineBackends(pg), postgisSide = {PQbackendPID(pg)};
    if (!oratest::PgTestDb::asPlainRole(pg))
        die(std::string("no plain role: ") + PQerrorMessage(pg));
    for (int run = 0; run < runs; ++run) {
        ChainCpu cpu0 = ChainCpu::now(layerSide);
        Clock::time_point t0 = Clock::now();
        for (size_t i = 0; i < boxes.size(); ++i) {
            int rc = 0;
            engine[i] = stream.search(*filters[i], SM_CP, true, nullptr, &rc);
            if (rc != -4)
                die("engine search failed: " + std::to_string(rc));
        }
        bestEngine = std::min(bestEngine, msSince(t0));
        const ChainCpu engineCpu = ChainCpu::now(layerSide).since(cpu0);
        if (engineCpu.total() < cpuEngine.total())
            cpuEngine = engineCpu;
        allEngine = {allEngine.own + engineCpu.own, 0, allEngine.kernel + engineCpu.kernel};
        cpu0 = ChainCpu::now(postgisSide);
        t0 = Clock::now();
        for (size_t i = 0; i < boxes.size(); ++i)
            postgis[i] = postgisIds(pg, "search", boxes[i], 0);
        bestPostgis = std::min(bestPostgis, msSince(t0));
        const ChainCpu postgisCpu = ChainCpu::now(postgisSide).since(cpu0);
        if (postgisCpu.total() < cpuPostgis.total())
            cpuPostgis = postgisCpu;
        allPostgis = {allPostgis.own + postgisCpu.own, 0, allPostgis.kernel + postgisCpu.kernel};
    }
    for (const auto& ids : engine)
        found += ids.size();
    const double n = double(boxes.size());
    std::printf("%-18s %5zu features, 1000 boxes, %7zu found: layer %8.1f ms, PostGIS %8.1f ms, "
                "ratio %.2f\n%-18s processor time a box (process + backend): layer %.0f µs (%.0f + "
                "%.0f), PostGIS %.0f µs (%.0f + %.0f), ratio %.2f\n",
                name, l.shapes.size(), found, bestEngine, bestPostgis, bestEngine / bestPostgis, "",
                cpuEngine.total() / n, cpuEngine.own / n, cpuEngine.backends / n,
                cpuPostgis.total() / n, cpuPostgis.own / n, cpuPostgis.backends / n,
                cpuEngine.total() / cpuPostgis.total());
    const double all = n * runs;
    std::printf("%-18s the process a box over every run (in the kernel): layer %.1f µs (%.1f), "
                "PostGIS %.1f µs (%.1f)\n",
                "", allEngine.own / all, allEngine.kernel / all, allPostgis.own / all,
                allPostgis.kernel / all);
    for (size_t i = 0; i < boxes.size(); ++i)
        if (engine[i] != postgis[i])
            die(std::string(name) + ": box " + std::to_string(i) + " differs: engine " +
                idsText(engine[i]) + "/ PostGIS " + idsText(postgis[i]));
    PQfinish(pg);
    DB_layer_drop_tables(l.c.get(), 1);
}

// The rows of one box with their business columns through a query set up
// once (name, address and shape): their ids.
std::set<int32_t> engineRows(SearchStream& st, const Filter& f, ZE_SHAPE shape) {
    std::set<int32_t> ids;
    int rc = DB_stream_set_spatial_constraints(st.s, 1, f.handOver(SM_CP, true), f.envelope, 0);
    if (rc == 0)
        rc = DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr);
    while (rc == 0) {
        WCHAR name[64], addr[64];
        void* values[3] = {name, addr, shape};
        SHORT ind[3];
        rc = DB_stream_fetch_row(st.s, 0, values, ind, nullptr, nullptr);
        if (rc == 0)
            ids.insert(int32_t(shape->fid));
    }
    if (rc != -4)
        die("engine search of rows failed: " + std::to_string(rc));
    return ids;
}

void compareRows(int runs) {
    const auto shapes = shptest::readShapes(shptest::fixture("streets/tl_2024_30059_addrfeat.shp"));
    SearchLayer l;
    makeLayer(l, 0x1000000, "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", shapes);
    if (!l.layer || l.shapes.empty())
        die("no layer of the streets");
    l.c->cache.max_cursors = 100;
    l.c->max_spatial_cursors_per_layer = 10;
    if (db_buffer_pool_heads_alloc(l.c.get()) != 0)
        die("no buffer pools");
    if (run("ALTER TABLE zel.roads ADD COLUMN addr VARCHAR(40)") != 0 ||
        run("UPDATE zel.roads SET addr = 'no ' || (shape * 7)") != 0)
        die("no address column");
    oratest::PgTestDb& db = oratest::PgTestDb::get();
    PGconn* pg = oratest::PgTestDb::admin(db.host, db.database.c_str());
    postgisTable(pg, l);
    PGresult* r = PQexec(pg, "ALTER TABLE bench_shapes ADD COLUMN name text, ADD COLUMN addr text; "
                             "UPDATE bench_shapes SET name = 'f' || id, addr = 'no ' || (id * 7); "
                             "ANALYZE bench_shapes");
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        die(std::string("business columns: ") + PQerrorMessage(pg));
    PQclear(r);
    if (!oratest::PgTestDb::asPlainRole(pg))
        die(std::string("no plain role: ") + PQerrorMessage(pg));
    const auto boxes = randomBoxes(l, 1000);
    std::vector<std::unique_ptr<Filter>> filters;
    for (const SG_ENVELOPE& b : boxes)
        filters.push_back(std::make_unique<Filter>(l.layer->coordref, b));
    const struct {
        const char* what;
        const char16_t* where;
        const char* postgis;
    } cases[] = {{"rows, no where", nullptr, ""},
                 {"rows, where", u"ADDR LIKE '%1'", " AND addr LIKE '%1'"},
                 // the same rows by id list (a name of the joined rows in the clause)
                 {"rows, where, ids", u"ADDR LIKE '%1' AND NAME <> 'area'",
                  " AND addr LIKE '%1' AND name <> 'area'"}};
    for (const auto& c : cases) {
        const std::string statement = std::string("rows") + std::to_string(&c - cases);
        prepare(pg, statement.c_str(),
                std::string("SELECT id, name, addr, geom ") + kPostgisSearch + c.postgis);
        SearchStream st(l.c.get());
        ZES_free(st.info.columns);
        st.info.columns = nullptr;
        if (ZES_allocate_wstring_array(&st.info.columns, 3, ZE_QUERYINFO_COLUMN_UNITS) != 0)
            die("no memory");
        st.info.num_columns = 3;
        std::char_traits<char16_t>::copy(st.info.columns[0], u"NAME", 5);
        std::char_traits<char16_t>::copy(st.info.columns[1], u"ADDR", 5);
        std::char_traits<char16_t>::copy(st.info.columns[2], u"SHAPE", 6);
        if (c.where)
            st.info.construct->where = ZES_wstrdup(c.where);
        SHORT count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        if (DB_stream_set_layer(st.s, u"ROADS", l.c->session_user) != 0 ||
            DB_stream_init_query_layer(st.s, &st.info, nullptr, nullptr, nullptr) != 0 ||
            DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr) != 0)
            die("query set-up failed");
        ZES_free(defs);
        ZE_SHAPE shape = nullptr;
        ZES_shape_create(l.layer->coordref, &shape);
        std::vector<std::set<int32_t>> engine(boxes.size()), postgis(boxes.size());
        double bestEngine = 1e300, bestPostgis = 1e300;
        for (int turn = 0; turn < runs; ++turn) {
            Clock::time_point t0 = Clock::now();
            for (size_t i = 0; i < boxes.size(); ++i)
                engine[i] = engineRows(st, *filters[i], shape);
            bestEngine = std::min(bestEngine, msSince(t0));
            t0 = Clock::now();
            for (size_t i = 0; i < boxes.size(); ++i)
                postgis[i] = postgisIds(pg, statement.c_str(), boxes[i], 1);
            bestPostgis = std::min(bestPostgis, msSince(t0));
        }
        size_t found = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            found += engine[i].size();
            if (engine[i] != postgis[i])
                die(std::string(c.what) + ": box " + std::to_string(i) + " differs: engine " +
                    idsText(engine[i]) + "/ PostGIS " + idsText(postgis[i]));
        }
        std::printf("%-18s plan %d, 1000 boxes, %7zu rows:  layer %8.1f ms, PostGIS %8.1f ms, "
                    "ratio %.2f\n",
                    c.what, int(st.s->query_plan), found, bestEngine, bestPostgis,
                    bestEngine / bestPostgis);
        ZES_shape_free(shape);
        DB_stream_close(st.s, 1, 0);
    }
    PQfinish(pg);
    db_buffer_pools_free(l.c.get(), nullptr);
    DB_layer_drop_tables(l.c.get(), 1);
}

// The grid of the 1:50m countries (Wagner VII, metres).
const char* const kGrids50m = "gsize1 = 200000, gsize2 = 2000000, gsize3 = 20000000";
// The 1:50m countries are in metres (Wagner VII, up to 17,000 km from the
// origin): centimetres keep them on the layer's 32-bit grid.
const char* const kUnits50m = "xyunits = 100";

// The median and the 90th percentile of some times.
std::pair<double, double> medianAndP90(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    auto at = [&](double q) {
        return t[std::min(t.size() - 1, size_t(q * double(t.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.9)};
}

// Searches by the largest polygons of the 1:50m countries, relation by
// relation, beside PostGIS.
void compareRelations(const std::string& path, int runs) {
    const auto records = shptest::readShapes(path);
    SearchLayer l;
    makeLayer(l, 0x1000000, kGrids50m, records, kLineAndArea, kUnits50m);
    if (!l.layer || l.shapes.empty())
        die("no layer of the 1:50m countries");
    l.c->cache.max_cursors = 100;
    l.c->max_spatial_cursors_per_layer = 10;
    oratest::PgTestDb& db = oratest::PgTestDb::get();
    PGconn* pg = oratest::PgTestDb::admin(db.host, db.database.c_str());
    postgisTable(pg, l);
    if (!oratest::PgTestDb::asPlainRole(pg))
        die(std::string("no plain role: ") + PQerrorMessage(pg));
    // The record of each feature: the layer leaves out the records the
    // library refuses, so feature i + 1 is record i only up to the first.
    std::vector<size_t> recordOf;
    for (size_t r = 0; r < records.size(); ++r)
        if (SG_SHAPE g = libraryShape(records[r], l.layer->coordref)) {
            recordOf.push_back(r);
            SgShapeFree(g);
        }
    if (recordOf.size() != l.shapes.size())
        die("the layer's features are not the records the library takes");
    // The eight features of the most vertices, as filters and as
    // well-known binary for PostGIS.
    std::vector<size_t> order(l.shapes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return records[recordOf[a]].points.size() > records[recordOf[b]].points.size();
    });
    order.resize(std::min<size_t>(8, order.size()));
    std::vector<std::unique_ptr<Filter>> filters;
    std::vector<std::string> wkbs;
    size_t vertices = 0;
    for (size_t i : order) {
        filters.push_back(std::make_unique<Filter>(l.layer->coordref, l.shapes[i]));
        vertices += records[recordOf[i]].points.size();
        ZE_SHAPE z = engineShape(l.shapes[i], l.layer->coordref, l.layer->eflags);
        unsigned char* wkb = nullptr;
        int32_t cap = 0, size = 0;
        if (db_feature_to_wkb(z, l.layer->coordref, &wkb, &cap, &size) != 0)
            die("a filter without well-known binary");
        wkbs.emplace_back(reinterpret_cast<const char*>(wkb), size_t(size));
        std::free(wkb);
        ZES_shape_free(z);
    }
    const struct {
        const char* what;
        int method;
        const char* predicate;
    } relations[] = {{"common point", SM_CP, "public.ST_Intersects(geom, f)"},
                     {"interiors meet", SM_AI, "public.ST_Relate(geom, f, 'T********')"},
                     {"within filter", SM_SC, "public.ST_Within(geom, f)"},
                     {"contains filter", SM_PC, "public.ST_Contains(geom, f)"},
                     {"equal", SM_IDENTICAL, "public.ST_Equals(geom, f)"}};
    std::printf("searches by polygons: %zu countries of the 1:50m layer (%zu features), %zu "
                "vertices in all, each over its envelope\n",
                filters.size(), l.shapes.size(), vertices);
    // ZSB_RELATION=NAME searches by that relation alone (for a profiler).
    const char* only = std::getenv("ZSB_RELATION");
    for (const auto& r : relations) {
        if (only && *only && std::string(only) != r.what)
            continue;
        const std::string statement = std::string("rel") + std::to_string(&r - relations);
        const std::string sql =
            std::string("SELECT id FROM bench_shapes, public.ST_GeomFromWKB($1, 4326) "
                        "f WHERE geom && f AND ") +
            r.predicate;
        PGresult* prep = PQprepare(pg, statement.c_str(), sql.c_str(), 1, nullptr);
        if (PQresultStatus(prep) != PGRES_COMMAND_OK)
            die(std::string("prepare: ") + PQerrorMessage(pg));
        PQclear(prep);
        SearchStream stream(l.c.get());
        stream.keep_query = true;
        std::vector<double> ours(filters.size(), 1e300), theirs(filters.size(), 1e300),
            firsts(filters.size(), 1e300);
        std::vector<std::set<int32_t>> engine(filters.size()), postgis(filters.size());
        for (int run = 0; run < runs; ++run)
            for (size_t i = 0; i < filters.size(); ++i) {
                // First as a filter the thread has not built (its built
                // filters dropped), then again.
                ZES_built_filters_drop();
                for (std::vector<double>* times : {&firsts, &ours}) {
                    const Clock::time_point t0 = Clock::now();
                    int rc = 0;
                    const std::set<int32_t> ids =
                        stream.search(*filters[i], r.method, true, nullptr, &rc);
                    if (rc != -4)
                        die(std::string(r.what) + ": engine search failed: " + std::to_string(rc));
                    (*times)[i] = std::min((*times)[i], msSince(t0));
                    if (times == &firsts)
                        engine[i] = ids;
                    else if (ids != engine[i])
                        die(std::string(r.what) + ": a filter searched again found other rows");
                }
                Clock::time_point t0 = Clock::now();
                const char* value = wkbs[i].data();
                const int length = int(wkbs[i].size()), format = 1;
                PGresult* res =
                    PQexecPrepared(pg, statement.c_str(), 1, &value, &length, &format, 0);
                if (PQresultStatus(res) != PGRES_TUPLES_OK)
                    die(std::string("PostGIS search: ") + PQerrorMessage(pg));
                postgis[i].clear();
                for (int k = 0; k < PQntuples(res); ++k)
                    postgis[i].insert(std::atoi(PQgetvalue(res, k, 0)));
                PQclear(res);
                theirs[i] = std::min(theirs[i], msSince(t0));
            }
        // The answers checked against the geometry library's test of every
        // feature and against PostGIS; a difference is printed (the
        // searches' times are still measured).
        size_t found = 0;
        for (size_t i = 0; i < filters.size(); ++i) {
            found += engine[i].size();
            const std::set<int32_t> brute = bruteForce(l, *filters[i], r.method, true, nullptr);
            if (engine[i] != brute || engine[i] != postgis[i])
                std::printf("%-18s filter %zu differs: layer %s/ brute force %s/ PostGIS %s\n",
                            r.what, recordOf[order[i]] + 1, idsText(engine[i]).c_str(),
                            idsText(brute).c_str(), idsText(postgis[i]).c_str());
        }
        // ZSB_EACH=1 prints each filter's best times too.
        const char* each = std::getenv("ZSB_EACH");
        for (size_t i = 0; each && *each == '1' && i < filters.size(); ++i)
            std::printf("%-18s filter %3zu (%5zu points): first %6.2f, again %6.2f, PostGIS %6.2f "
                        "ms\n",
                        "", recordOf[order[i]] + 1, records[recordOf[order[i]]].points.size(),
                        firsts[i], ours[i], theirs[i]);
        const auto a = medianAndP90(ours), b = medianAndP90(theirs), f = medianAndP90(firsts);
        std::printf("%-18s %4zu found: median layer %7.2f ms, PostGIS %7.2f ms, ratio %.2f; 90th "
                    "percentile %7.2f against %7.2f ms, ratio %.2f\n%-18s a filter's first search: "
                    "median %7.2f ms, ratio %.2f; 90th percentile %7.2f ms, ratio %.2f\n",
                    r.what, found, a.first, b.first, a.first / b.first, a.second, b.second,
                    a.second / b.second, "", f.first, f.first / b.first, f.second,
                    f.second / b.second);
    }
    PQfinish(pg);
    DB_layer_drop_tables(l.c.get(), 1);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string only = argc > 2 ? argv[2] : "";
    if (!oratest::PgTestDb::get().ok)
        die("no test cluster: start scripts/pg-test-cluster.sh and source its env file");
    const std::string countries50 = shptest::sharedData(
        "natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.shp");
    if (only != "relations") {
        compare("census streets", shptest::fixture("streets/tl_2024_30059_addrfeat.shp"),
                "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", runs);
        compare("countries", shptest::fixture("countries/ne_110m_admin_0_countries.shp"),
                "gsize1 = 4, gsize2 = 40", runs);
        compare("countries 1:50m", countries50, kGrids50m, runs, kUnits50m);
    }
    if (only.empty())
        compareRows(runs);
    if (only != "boxes")
        compareRelations(countries50, runs);
    return 0;
}
