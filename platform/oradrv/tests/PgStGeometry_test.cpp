// The engine's ST_GEOMETRY type on the test cluster: Natural Earth's
// country polygons stored as ST_GEOMETRY values with the attributes the
// engine computes (entity, point count, envelope, area, length, srid), the
// type's domain index made from the layer's own text, and the layer's
// envelope search "ST_EnvIntersects(shape, x1, y1, x2, y2) = 1" answering
// what a brute force over the shape library's envelopes answers, served by
// the index; the attribute functions read back what was stored.

#include <libpq-fe.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PgTestDb.h"
#include "ShapefileTestData.h"
#include "shapegeom.h"

using namespace oradrv;

namespace pgstgeom {

struct Country {
    int32_t id;
    int32_t entity;
    int32_t points;
    SG_ENVELOPE env;
    double area, length;
};

// The countries as the engine would describe them: the shape library's
// entity, point count, envelope, area and perimeter of each polygon.
std::vector<Country> countries() {
    std::vector<Country> out;
    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefSetXY(ref, -400, -400, 1e7);
    const std::vector<shptest::Shape> shapes =
        shptest::readShapes(shptest::fixture("countries/ne_110m_admin_0_countries.shp"));
    for (const shptest::Shape& s : shapes) {
        SG_SHAPE g = nullptr;
        SgShapeCreate(ref, &g);
        Country c{};
        if (SgShapeGeneratePolygon(static_cast<int32_t>(s.points.size()),
                                   static_cast<int32_t>(s.parts.size()), s.parts.data(),
                                   s.points.data(), nullptr, nullptr, g) == 0 &&
            SgShapeGetType(g, &c.entity) == 0 && SgShapeGetNumPoints(g, 0, 0, &c.points) == 0 &&
            SgShapeGetExtent(g, 0, &c.env) == 0 && SgShapeGetArea(g, 0, &c.area) == 0 &&
            SgShapeGetLength(g, 0, &c.length) == 0) {
            c.id = static_cast<int32_t>(out.size() + 1);
            out.push_back(c);
        }
        SgShapeFree(g);
    }
    SgCoordRefFree(ref);
    return out;
}

std::unique_ptr<OraSession> openSession() {
    auto s = makePgSession(oratest::pgOptions());
    EXPECT_EQ(s->open(ConnectInfo{"postgres", "", ""}), kSuccess) << s->error().text;
    return s;
}

int run(OraSession& s, const std::string& sql) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != kSuccess)
        return st->error().code;
    return st->execute(1, ExecMode::Default) == kError ? st->error().code : 0;
}

BindSpec doubleBind(double* v) {
    BindSpec b;
    b.value = v;
    b.size = 8;
    b.type = ext::FLT;
    return b;
}

BindSpec intBind(int32_t* v) {
    BindSpec b;
    b.value = v;
    b.size = 4;
    b.type = ext::INT;
    return b;
}

// The ids that the layer's envelope search returns for a window.
std::set<int32_t> searched(OraSession& s, const SG_ENVELOPE& w) {
    std::set<int32_t> out;
    auto q = s.newStatement();
    EXPECT_EQ(q->prepare(std::string_view("SELECT ID FROM ST_COUNTRIES WHERE "
                                          "ST_EnvIntersects(SHAPE,:minx,:miny,:maxx,:maxy) = 1")),
              kSuccess)
        << q->error().text;
    double c[4] = {w.minx, w.miny, w.maxx, w.maxy};
    for (int k = 0; k < 4; ++k)
        q->bindByPos(uint32_t(k + 1), doubleBind(&c[k]));
    int32_t id = 0;
    DefineSpec d;
    d.value = &id;
    d.size = 4;
    d.type = ext::INT;
    q->define(1, d);
    int rc = q->execute(1, ExecMode::Default);
    while (rc == kSuccess) {
        out.insert(id);
        rc = q->fetch(1);
    }
    EXPECT_EQ(rc, kNoData) << q->error().text;
    return out;
}

std::string value(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    std::string out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0
                          ? std::string(PQgetvalue(r, 0, 0))
                          : std::string("(error) ") + PQerrorMessage(c);
    for (int i = 1; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i)
        out += std::string("\n") + PQgetvalue(r, i, 0);
    PQclear(r);
    return out;
}

TEST(PgStGeometry, CountriesAreFoundByTheirEnvelopesThroughTheDomainIndex) {
    ORA_NEED_PG();
    const std::vector<Country> all = countries();
    ASSERT_EQ(all.size(), 177u);
    auto s = openSession();
    run(*s, "DROP TABLE ST_COUNTRIES");
    ASSERT_EQ(run(*s, "CREATE TABLE ST_COUNTRIES (ID INTEGER NOT NULL, SHAPE ST_GEOMETRY)"), 0);
    {
        auto ins = s->newStatement();
        ASSERT_EQ(ins->prepare(std::string_view(
                      "INSERT INTO ST_COUNTRIES (ID, SHAPE) VALUES (:id, ST_GEOMETRY(:entity, "
                      ":numpts, :minx, :miny, :maxx, :maxy, NULL, NULL, NULL, NULL, :area, :len, "
                      "1, NULL))")),
                  kSuccess)
            << ins->error().text;
        for (const Country& c : all) {
            Country v = c;
            ins->bindByName(":id", intBind(&v.id));
            ins->bindByName(":entity", intBind(&v.entity));
            ins->bindByName(":numpts", intBind(&v.points));
            ins->bindByName(":minx", doubleBind(&v.env.minx));
            ins->bindByName(":miny", doubleBind(&v.env.miny));
            ins->bindByName(":maxx", doubleBind(&v.env.maxx));
            ins->bindByName(":maxy", doubleBind(&v.env.maxy));
            ins->bindByName(":area", doubleBind(&v.area));
            ins->bindByName(":len", doubleBind(&v.length));
            ASSERT_EQ(ins->execute(1, ExecMode::Default), kSuccess) << ins->error().text;
        }
        // An empty shape meets no window.
        int32_t id = 1000, zero = 0;
        double none = 0;
        ins->bindByName(":id", intBind(&id));
        ins->bindByName(":entity", intBind(&zero));
        ins->bindByName(":numpts", intBind(&zero));
        for (const char* n : {":minx", ":miny", ":maxx", ":maxy", ":area", ":len"})
            ins->bindByName(n, doubleBind(&none));
        ASSERT_EQ(ins->execute(1, ExecMode::Default), kSuccess) << ins->error().text;
    }
    // The layer's index text: a GiST index of the envelopes, with the
    // type's metadata of the column and of its index. An srid that is no
    // spatial reference of the type is refused, and no index is left.
    ASSERT_EQ(run(*s, "INSERT INTO oracompat.st_spatial_references (sr_name, srid, x_offset, "
                      "y_offset, xyunits, z_offset, z_scale, m_offset, m_scale, min_x, max_x, "
                      "min_y, max_y, cs_name, cs_type, definition) VALUES ('degrees', 900001, "
                      "-400, -400, 1000000, 0, 1, 0, 1, -180, 180, -90, 90, 'WGS84', "
                      "'GEOGRAPHIC', 'GEOGCS[\"WGS84\"]')"),
              0);
    EXPECT_EQ(run(*s, "CREATE INDEX ST_COUNTRIES_SX ON POSTGRES.ST_COUNTRIES(SHAPE) INDEXTYPE IS "
                      "ZEL.ST_SPATIAL_INDEX PARAMETERS('ST_GRIDS=10 ST_SRID=900002')"),
              -20255);
    ASSERT_EQ(run(*s, "CREATE INDEX ST_COUNTRIES_SX ON POSTGRES.ST_COUNTRIES(SHAPE) INDEXTYPE IS "
                      "ZEL.ST_SPATIAL_INDEX PARAMETERS('ST_GRIDS=10.000000000000,0.000000000000,"
                      "0.000000000000 ST_SRID=900001 ST_COMMIT_ROWS=10000')"),
              0);
    ASSERT_EQ(run(*s, "COMMIT"), 0);
    // A second domain index of the type on the column is refused.
    EXPECT_EQ(run(*s, "CREATE INDEX ST_COUNTRIES_SX2 ON ST_COUNTRIES(SHAPE) INDEXTYPE IS "
                      "ZEL.ST_SPATIAL_INDEX PARAMETERS('ST_GRIDS=20 ST_SRID=900001')"),
              29879);

    const SG_ENVELOPE windows[] = {
        {-10, 35, 30, 60},  {-180, -90, 180, 90}, {2.3, 48.8, 2.4, 48.9},  {-30, -60, -20, -55},
        {170, -20, 180, 0}, {100, 20, 101, 21},   {-75, -5, -74.99, -4.99}};
    size_t some = 0;
    for (const SG_ENVELOPE& w : windows) {
        SCOPED_TRACE(w.minx);
        std::set<int32_t> brute;
        for (const Country& c : all)
            if (c.env.minx <= w.maxx && c.env.maxx >= w.minx && c.env.miny <= w.maxy &&
                c.env.maxy >= w.miny)
                brute.insert(c.id);
        EXPECT_EQ(searched(*s, w), brute);
        if (!brute.empty() && brute.size() < all.size())
            ++some;
    }
    EXPECT_GE(some, 4u);

    PGconn* pg = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                          oratest::PgTestDb::get().database.c_str());
    ASSERT_EQ(PQstatus(pg), CONNECTION_OK);
    // The planner serves the search through the index.
    PQclear(PQexec(pg, "SET enable_seqscan = off"));
    const std::string plan = value(pg, "EXPLAIN SELECT id FROM postgres.st_countries WHERE "
                                       "ST_EnvIntersects(shape, -10, 35, 30, 60) = 1");
    EXPECT_NE(plan.find("st_countries_sx"), std::string::npos) << plan;
    // The attributes read back, and the two-shape form of the search.
    const Country& first = all[0];
    EXPECT_EQ(value(pg, "SELECT st_entity(shape) || '|' || st_numpoints(shape) || '|' || "
                        "st_geometrytype(shape) || '|' || st_isempty(shape) || '|' || "
                        "st_srid(shape) || '|' || st_is3d(shape) FROM postgres.st_countries "
                        "WHERE id = 1"),
              std::to_string(first.entity) + "|" + std::to_string(first.points) + "|" +
                  (first.entity == 264 ? "ST_MULTIPOLYGON" : "ST_POLYGON") + "|0|1|0");
    EXPECT_NEAR(std::stod(value(pg, "SELECT st_area(shape) FROM postgres.st_countries WHERE "
                                    "id = 1")),
                first.area, 1e-9 * first.area);
    EXPECT_EQ(value(pg, "SELECT st_isempty(shape) || '|' || coalesce(st_geometrytype(shape), "
                        "'none') FROM postgres.st_countries WHERE id = 1000"),
              "1|none");
    std::set<int32_t> touching;
    for (const Country& c : all)
        if (c.env.minx <= first.env.maxx && c.env.maxx >= first.env.minx &&
            c.env.miny <= first.env.maxy && c.env.maxy >= first.env.miny)
            touching.insert(c.id);
    std::string want;
    for (int32_t id : touching)
        want += (want.empty() ? "" : "\n") + std::to_string(id);
    EXPECT_EQ(value(pg, "SELECT b.id FROM postgres.st_countries a, postgres.st_countries b "
                        "WHERE a.id = 1 AND ST_EnvIntersects(b.shape, a.shape) = 1 ORDER BY "
                        "b.id"),
              want);
    EXPECT_EQ(value(pg, "SELECT st_domain_operators.st_envintersects_env_f(shape, 0, 0, 0, 0) "
                        "|| '|' || st_geometry_operators.st_area_f(shape) FROM "
                        "postgres.st_countries WHERE id = 1000"),
              "0|0");

    // The metadata: the column's row (its geom_id the index's id) and the
    // index's grids, srid, commit interval and name. A dropped index takes
    // its row along, a dropped table its column's.
    const char* column = "SELECT owner || '|' || table_name || '|' || column_name || '|' || "
                         "geometry_type || '|' || srid FROM oracompat.st_geometry_columns WHERE "
                         "table_name = 'ST_COUNTRIES'";
    const char* index = "SELECT (i.grid).grid1 || ',' || (i.grid).grid2 || ',' || "
                        "(i.grid).grid3 || '|' || i.srid || '|' || i.commit_int || '|' || "
                        "i.index_name || '|' || i.status || '|' || (i.index_id = c.geom_id) "
                        "FROM oracompat.st_geometry_index i JOIN oracompat.st_geometry_columns "
                        "c USING (owner, table_name, column_name) WHERE i.table_name = "
                        "'ST_COUNTRIES'";
    EXPECT_EQ(value(pg, column), "POSTGRES|ST_COUNTRIES|SHAPE|ST_GEOMETRY|900001");
    EXPECT_EQ(value(pg, index), "10.000000000000,0.000000000000,0.000000000000|900001|10000|"
                                "ST_COUNTRIES_SX|ENABLED|true");
    ASSERT_EQ(run(*s, "DROP INDEX ST_COUNTRIES_SX"), 0);
    EXPECT_EQ(value(pg, "SELECT count(*) FROM oracompat.st_geometry_index WHERE table_name = "
                        "'ST_COUNTRIES'"),
              "0");
    EXPECT_EQ(value(pg, column), "POSTGRES|ST_COUNTRIES|SHAPE|ST_GEOMETRY|900001");
    // Made again without parameters: the srid of the column's values.
    ASSERT_EQ(run(*s, "UPDATE ST_COUNTRIES SET SHAPE.SRID = 900001"), 0);
    ASSERT_EQ(run(*s, "CREATE INDEX ST_COUNTRIES_SX ON ST_COUNTRIES(SHAPE) INDEXTYPE IS "
                      "ST_SPATIAL_INDEX"),
              0);
    ASSERT_EQ(run(*s, "COMMIT"), 0);
    EXPECT_EQ(value(pg, index), "0,0,0|900001|0|ST_COUNTRIES_SX|ENABLED|true");
    run(*s, "DROP TABLE ST_COUNTRIES");
    EXPECT_EQ(value(pg, "SELECT count(*) FROM oracompat.st_geometry_columns WHERE table_name = "
                        "'ST_COUNTRIES'"),
              "0");
    PQfinish(pg);
}

// The engine's compressed feature buffer of points in system units: the
// body length as a variable-length integer in the first four bytes, the
// precision and part flags, then from byte 8 each x and y as its
// difference from the point before (the first from 0), wrapping modulo
// 2^64.
void putVar(std::string& out, int64_t v) {
    uint64_t mag = v < 0 ? 0u - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    unsigned char first = static_cast<unsigned char>((v < 0 ? 0x40 : 0) | (mag & 0x3f));
    if (mag > 63)
        first |= 0x80;
    out += static_cast<char>(first);
    mag >>= 6;
    while (mag != 0) {
        out += static_cast<char>((mag & 0x7f) | (mag > 127 ? 0x80 : 0));
        mag >>= 7;
    }
}

// The Z and measure blocks follow the points when given (a value a
// point, each the difference from the one before), flagged in byte 5.
std::string compressed(const std::vector<int64_t>& xy, const std::vector<int64_t>& z = {},
                       const std::vector<int64_t>& m = {}) {
    std::string body;
    uint64_t px = 0, py = 0;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        putVar(body, static_cast<int64_t>(static_cast<uint64_t>(xy[i]) - px));
        putVar(body, static_cast<int64_t>(static_cast<uint64_t>(xy[i + 1]) - py));
        px = static_cast<uint64_t>(xy[i]);
        py = static_cast<uint64_t>(xy[i + 1]);
    }
    for (const std::vector<int64_t>* block : {&z, &m}) {
        uint64_t prev = 0;
        for (int64_t v : *block) {
            putVar(body, static_cast<int64_t>(static_cast<uint64_t>(v) - prev));
            prev = static_cast<uint64_t>(v);
        }
    }
    std::string head(8, '\0');
    std::string len;
    putVar(len, static_cast<int64_t>(body.size()));
    head.replace(0, len.size(), len);
    head[5] = static_cast<char>((z.empty() ? 0 : 1) | (m.empty() ? 0 : 2));
    return head + body;
}

std::string hex(const std::string& b) {
    static const char* d = "0123456789abcdef";
    std::string out = "\\x";
    for (unsigned char c : b) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

struct Stored {
    int32_t id;
    SG_SHAPE shape;
};

int scalarInt(PGconn* c, const std::string& sql) {
    const std::string v = value(c, sql);
    return v.rfind("(error)", 0) == 0 ? -1 : std::atoi(v.c_str());
}

// The countries stored with their points, as the layer stores them: the
// spatial reference made through the installation's package, each value's
// points BLOB in the engine's compressed form with the part separator
// between rings. The type decodes them into the same areas as the shape
// library has, and each relation of each country with a set of probes
// (countries and a window) answers what the shape library answers.
TEST(PgStGeometry, StoredPointsDecodeIntoTheShapesAndAnswerEachRelation) {
    ORA_NEED_PG();
    const double fx = -400, fy = -400, units = 1e7;
    auto s = openSession();
    // The spatial reference, through the block the layer runs.
    int32_t srid = 0, code = -1;
    {
        auto b = s->newStatement();
        ASSERT_EQ(b->prepare(std::string_view(
                      "DECLARE spatial ORACOMPAT.st_spref_util.spatial_ref_record_t; BEGIN "
                      "spatial.sr_name := :sr_name; spatial.x_offset := :falsex; "
                      "spatial.y_offset := :falsey; spatial.xyunits := :xyunits; "
                      "spatial.z_offset := 0; spatial.z_scale := 1; spatial.m_offset := 0; "
                      "spatial.m_scale := 1; spatial.min_x := -180; spatial.max_x := 180; "
                      "spatial.min_y := -90; spatial.max_y := 90; spatial.cs_name := :sr_name; "
                      "spatial.cs_type := 'GEOGRAPHIC'; spatial.definition := 'GEOGCS[x]'; "
                      "spatial.description := 'VelZEL SpRef'; "
                      "ORACOMPAT.st_spref_util.insert_spref (spatial,:srid);:sql_code := "
                      "ORACOMPAT.st_type_user.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code "
                      ":= SQLCODE; END;")),
                  kSuccess)
            << b->error().text;
        char name[] = "GCS_Test";
        BindSpec nb;
        nb.value = name;
        nb.size = sizeof name;
        nb.type = ext::STR;
        double ox = fx, oy = fy, u = units;
        b->bindByName(":sr_name", nb);
        b->bindByName(":falsex", doubleBind(&ox));
        b->bindByName(":falsey", doubleBind(&oy));
        b->bindByName(":xyunits", doubleBind(&u));
        b->bindByName(":srid", intBind(&srid));
        b->bindByName(":sql_code", intBind(&code));
        ASSERT_EQ(b->execute(1, ExecMode::Default), kSuccess) << b->error().text;
        ASSERT_EQ(code, 0);
        ASSERT_GT(srid, 0);
    }
    ASSERT_EQ(run(*s, "COMMIT"), 0);

    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SgCoordRefSetXY(ref, fx, fy, units);
    const std::vector<shptest::Shape> shapes =
        shptest::readShapes(shptest::fixture("countries/ne_110m_admin_0_countries.shp"));
    std::vector<Stored> stored;
    PGconn* pg = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                          oratest::PgTestDb::get().database.c_str());
    ASSERT_EQ(PQstatus(pg), CONNECTION_OK);
    PQclear(PQexec(pg, "DROP TABLE IF EXISTS postgres.st_parts"));
    ASSERT_EQ(value(pg, "CREATE TABLE postgres.st_parts (id integer, shape st_geometry); "
                        "SELECT 'made'"),
              "made");
    for (const shptest::Shape& sh : shapes) {
        SG_SHAPE g = nullptr;
        SgShapeCreate(ref, &g);
        if (SgShapeGeneratePolygon(static_cast<int32_t>(sh.points.size()),
                                   static_cast<int32_t>(sh.parts.size()), sh.parts.data(),
                                   sh.points.data(), nullptr, nullptr, g) != 0) {
            SgShapeFree(g);
            continue;
        }
        // The shape's rings as the shape library keeps them (shells
        // clockwise, holes counter-clockwise), in system units, the
        // separator between two.
        int32_t parts = 0, rings = 0, count = 0;
        SgShapeGetNumParts(g, &parts, &rings);
        SgShapeGetNumPoints(g, 0, 0, &count);
        std::vector<int32_t> partAt(size_t(parts) + 1), ringAt(size_t(rings) + 1);
        std::vector<SG_POINT> pts(size_t(count) + 1);
        ASSERT_EQ(SgShapeGetAllPoints(g, SG_ROTATION_DEFAULT, partAt.data(), ringAt.data(),
                                      pts.data(), nullptr, nullptr),
                  0);
        std::vector<int64_t> xy;
        for (int32_t r = 0; r < rings; ++r) {
            const int32_t to = r + 1 < rings ? ringAt[size_t(r) + 1] : count;
            if (r > 0) {
                xy.push_back(INT64_MIN);
                xy.push_back(INT64_MIN);
            }
            for (int32_t k = ringAt[size_t(r)]; k < to; ++k) {
                xy.push_back(std::llround((pts[size_t(k)].x - fx) * units));
                xy.push_back(std::llround((pts[size_t(k)].y - fy) * units));
            }
        }
        int32_t entity = 0;
        SgShapeGetType(g, &entity);
        SG_ENVELOPE e{};
        SgShapeGetExtent(g, 0, &e);
        const int32_t id = static_cast<int32_t>(stored.size() + 1);
        char sql[512];
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO postgres.st_parts VALUES (%d, st_geometry(%d, %zu, %.17g, "
                      "%.17g, %.17g, %.17g, NULL, NULL, NULL, NULL, 0, 0, %d, '",
                      id, entity, xy.size() / 2, e.minx, e.miny, e.maxx, e.maxy, srid);
        PGresult* r = PQexec(pg, (sql + hex(compressed(xy)) + "'::bytea))").c_str());
        ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(pg);
        PQclear(r);
        stored.push_back({id, g});
    }
    ASSERT_EQ(stored.size(), 177u);

    // Each shape decodes into the shape library's area.
    PGresult* areas = PQexec(pg, "SELECT id, public.st_area(oracompat.st_geom(shape)), "
                                 "public.st_npoints(oracompat.st_geom(shape)) FROM "
                                 "postgres.st_parts ORDER BY id");
    ASSERT_EQ(PQresultStatus(areas), PGRES_TUPLES_OK) << PQerrorMessage(pg);
    ASSERT_EQ(PQntuples(areas), 177);
    for (int i = 0; i < PQntuples(areas); ++i) {
        double want = 0;
        SgShapeGetArea(stored[size_t(i)].shape, 0, &want);
        EXPECT_NEAR(std::atof(PQgetvalue(areas, i, 1)), want, 1e-6 * want + 1e-9) << i + 1;
    }
    PQclear(areas);

    // What each country says of itself: its polygons and holes as the shape
    // library counts them, areas of two coordinates, the text and binary
    // forms of its planar geometry.
    PGresult* own = PQexec(pg, "SELECT id, st_numgeometries(shape), st_numinteriorring(shape), "
                               "st_dimension(shape) || '|' || st_coorddim(shape) || '|' || "
                               "st_isring(shape), left(st_astext(shape), 7), st_asbinary(shape) "
                               "= public.st_asbinary(oracompat.st_geom(shape)) FROM "
                               "postgres.st_parts ORDER BY id");
    ASSERT_EQ(PQresultStatus(own), PGRES_TUPLES_OK) << PQerrorMessage(pg);
    ASSERT_EQ(PQntuples(own), 177);
    for (int i = 0; i < PQntuples(own); ++i) {
        SCOPED_TRACE(i + 1);
        int32_t parts = 0, rings = 0;
        SgShapeGetNumParts(stored[size_t(i)].shape, &parts, &rings);
        EXPECT_EQ(std::atoi(PQgetvalue(own, i, 1)), parts);
        EXPECT_EQ(std::atoi(PQgetvalue(own, i, 2)), rings - parts);
        EXPECT_STREQ(PQgetvalue(own, i, 3), "2|2|0");
        EXPECT_STREQ(PQgetvalue(own, i, 4), parts > 1 ? "MULTIPO" : "POLYGON");
        EXPECT_STREQ(PQgetvalue(own, i, 5), "t");
    }
    PQclear(own);
    // A point, a closed line and an open one.
    struct Small {
        int32_t entity;
        std::vector<int64_t> xy;
        const char* want; // x|y|dimension|closed|ring|text
    } smalls[] = {
        {1, {4000000000, 4500000000}, "0|50|0|0|0|POINT(0 50)"},
        {4,
         {0, 0, 10000000, 0, 10000000, 10000000, 0, 0},
         "||1|1|1|LINESTRING(-400 -400,-399 -400,-399 -399,-400 -400)"},
        {2, {0, 0, 10000000, 0}, "||1|0|0|LINESTRING(-400 -400,-399 -400)"},
    };
    for (const Small& v : smalls) {
        char sql[512];
        std::snprintf(sql, sizeof sql,
                      "SELECT coalesce(st_x(g)::float8::text, '') || '|' || "
                      "coalesce(st_y(g)::float8::text, '') || '|' || st_dimension(g) || '|' || "
                      "st_isclosed(g) || '|' || st_isring(g) || '|' || st_astext(g) FROM (SELECT "
                      "st_geometry(%d, %zu, 0, 0, 1, 1, NULL, NULL, NULL, NULL, 0, 0, %d, '",
                      v.entity, v.xy.size() / 2, srid);
        EXPECT_EQ(value(pg, sql + hex(compressed(v.xy)) + "'::bytea) g) s"), v.want);
    }
    EXPECT_EQ(value(pg, "SELECT coalesce(st_astext(NULL::st_geometry), 'null') || "
                        "coalesce(st_numgeometries(NULL::st_geometry)::text, 'null')"),
              "nullnull");
    // Values written by the type's own functions read back as written: each
    // country made again from its planar geometry is the same area with the
    // same points and entity; text forms and the constructive functions
    // give the values PostGIS computes.
    const std::string sr = std::to_string(srid);
    EXPECT_EQ(
        value(pg, "SELECT count(*) FROM (SELECT shape, oracompat.st_from_geom("
                  "oracompat.st_geom(shape), " +
                      sr +
                      ") AS again FROM postgres.st_parts WHERE id % 4 = 1) s "
                      "WHERE NOT public.st_equals(oracompat.st_geom(again), "
                      "oracompat.st_geom(shape)) OR st_numpoints(again) <> "
                      "st_numpoints(shape) OR st_entity(again) <> st_entity(shape) OR "
                      "abs(st_area(again) - public.st_area(oracompat.st_geom(shape))) > 1e-6 * "
                      "st_area(again)"),
        "0");
    const char* holed = "'POLYGON((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))'";
    EXPECT_EQ(
        value(pg, std::string("SELECT st_astext(g) || '|' || st_numpoints(g) || '|' || "
                              "st_entity(g) || '|' || st_area(g)::float8 || '|' || "
                              "st_numinteriorring(g) FROM (SELECT oracompat.st_geomfromtext(") +
                      holed + ", " + sr + ") g) s"),
        "POLYGON((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))|11|8|96|1");
    EXPECT_EQ(value(pg, "SELECT st_x(p)::float8 || ',' || st_y(p)::float8 || '|' || "
                        "st_astext(st_geomfromwkb(st_asbinary(p), " +
                            sr +
                            ")) FROM (SELECT "
                            "st_geomfromtext('POINT(-71.5 42.25)', " +
                            sr + ") p) s"),
              "-71.5,42.25|POINT(-71.5 42.25)");
    struct Made {
        const char* sql;  // over the countries a (id 1) and b (id 2)
        const char* want; // the same of PostGIS over their planar geometries
    } made[] = {
        {"st_area(st_union(a.shape, b.shape))",
         "public.st_area(public.st_union(oracompat.st_geom(a.shape), oracompat.st_geom(b.shape)))"},
        {"st_area(st_intersection(a.shape, st_envelope(a.shape)))",
         "public.st_area(oracompat.st_geom(a.shape))"},
        {"st_area(st_difference(st_envelope(a.shape), a.shape))",
         "public.st_area(public.st_envelope(oracompat.st_geom(a.shape))) - "
         "public.st_area(oracompat.st_geom(a.shape))"},
        {"st_area(st_convexhull(b.shape))",
         "public.st_area(public.st_convexhull(oracompat.st_geom(b.shape)))"},
        {"st_area(st_buffer(st_centroid(b.shape), 1))",
         "public.st_area(public.st_buffer(public.st_centroid(oracompat.st_geom(b.shape)), 1))"},
        {"st_length(st_boundary(b.shape))", "public.st_perimeter(oracompat.st_geom(b.shape))"},
        {"st_area(st_symmetricdiff(a.shape, a.shape))", "0"},
        {"st_numpoints(st_exteriorring(b.shape))",
         "public.st_npoints(public.st_exteriorring(public.st_geometryn(oracompat.st_geom("
         "b.shape), 1)))"},
        {"st_contains(a.shape, st_pointonsurface(a.shape))::int", "1"},
        {"st_x(st_startpoint(st_exteriorring(b.shape))) - st_x(st_endpoint("
         "st_exteriorring(b.shape)))",
         "0"},
    };
    for (const Made& m : made) {
        SCOPED_TRACE(m.sql);
        const std::string got =
            value(pg, std::string("SELECT round((") + m.sql + ")::numeric, 6) || '|' || round((" +
                          m.want +
                          ")::numeric, 6) FROM postgres.st_parts a, postgres.st_parts b "
                          "WHERE a.id = 1 AND b.id = 2");
        const size_t bar = got.find('|');
        ASSERT_NE(bar, std::string::npos) << got;
        EXPECT_EQ(got.substr(0, bar), got.substr(bar + 1));
    }

    // The relations of every country with the probes.
    struct Rel {
        const char* name;
        int32_t bit;
    };
    const Rel rels[] = {{"st_intersects", SG_REL_INTERSECT}, {"st_disjoint", SG_REL_DISJOINT},
                        {"st_touches", SG_REL_TOUCH},        {"st_overlaps", SG_REL_OVERLAP},
                        {"st_within", SG_REL_WITHIN},        {"st_contains", SG_REL_CONTAINS},
                        {"st_equals", SG_REL_EQUAL},         {"st_crosses", SG_REL_CROSS}};
    const int32_t probes[] = {1, 5, 44, 57, 140};
    size_t nonEmpty = 0;
    for (int32_t probe : probes) {
        for (const Rel& rel : rels) {
            SCOPED_TRACE(std::string(rel.name) + " " + std::to_string(probe));
            std::string want;
            for (const Stored& c : stored) {
                int32_t m[9], bits = 0;
                ASSERT_EQ(SgShapeFindRelation(c.shape, stored[size_t(probe - 1)].shape, m, &bits),
                          0);
                if (bits & rel.bit)
                    want += (want.empty() ? "" : ",") + std::to_string(c.id);
            }
            const std::string got =
                value(pg, std::string("SELECT coalesce(string_agg(a.id::text, ',' ORDER BY "
                                      "a.id), '') FROM postgres.st_parts a, postgres.st_parts "
                                      "b WHERE b.id = ") +
                              std::to_string(probe) + " AND st_relation_operators." + rel.name +
                              "_f(a.shape, b.shape) = 1");
            EXPECT_EQ(got, want);
            if (!want.empty())
                ++nonEmpty;
        }
    }
    EXPECT_GE(nonEmpty, 15u);
    // A value whose spatial reference is not known is an error, not an
    // answer; a points BLOB shorter than its count is refused.
    EXPECT_EQ(value(pg, "SELECT public.st_astext(oracompat.st_geom(st_geometry(8, 3, 0, 0, 1, "
                        "1, NULL, NULL, NULL, NULL, 0, 0, 999999, '\\x0000000000000000')))")
                  .rfind("(error)", 0),
              0u);
    EXPECT_EQ(value(pg, "SELECT count(*) FROM oracompat.st_points_system('\\x0200000000000000"
                        "01'::bytea, 3)")
                  .rfind("(error)", 0),
              0u);
    for (Stored& c : stored)
        SgShapeFree(c.shape);
    SgCoordRefFree(ref);
    PQclear(PQexec(pg, "DROP TABLE postgres.st_parts"));
    PQfinish(pg);
}

// The typed text constructors, the Z and measure of a point and values
// carried to another spatial reference: what PROJ gives through PostGIS's
// own coordinate systems (its EPSG rows, not the definitions of the
// type's spatial references), Web Mercator also by its formula, and the
// way back.
TEST(PgStGeometry, TypedTextZMeasuresAndTransformsAnswerAsProjDoes) {
    ORA_NEED_PG();
    PGconn* pg = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                          oratest::PgTestDb::get().database.c_str());
    ASSERT_EQ(PQstatus(pg), CONNECTION_OK);
    const char* gcs = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
                      "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
                      "0.0174532925199433]]";
    const std::string merc =
        std::string("PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",") + gcs +
        ",PROJECTION[\"Mercator_Auxiliary_Sphere\"],PARAMETER[\"False_Easting\",0.0],"
        "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",0.0],PARAMETER["
        "\"Standard_Parallel_1\",0.0],PARAMETER[\"Auxiliary_Sphere_Type\",0.0],UNIT[\"Meter\","
        "1.0]]";
    const std::string utm =
        std::string("PROJCS[\"WGS_1984_UTM_Zone_33N\",") + gcs +
        ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER["
        "\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",15.0],PARAMETER["
        "\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
    // Spatial references: two of the geographic system (system units of
    // 1e-7 and 1e-5 degrees, Z in 1/1000, measures in 1/100), two projected
    // (millimetres).
    auto sref = [&](const char* name, const char* off, const char* units, const std::string& def) {
        return value(pg, std::string("INSERT INTO oracompat.st_spatial_references (sr_name, "
                                     "x_offset, y_offset, xyunits, z_offset, z_scale, m_offset, "
                                     "m_scale, min_x, max_x, min_y, max_y, cs_name, cs_type, "
                                     "definition) VALUES ('") +
                             name + "', " + off + ", " + off + ", " + units +
                             ", -10000, 1000, -1000, 100, -1e9, 1e9, -1e9, 1e9, '" + name +
                             "', 'X', '" + def + "') RETURNING srid");
    };
    const std::string g = sref("Geo7", "-400", "1e7", gcs), g5 = sref("Geo5", "-400", "1e5", gcs),
                      m = sref("Merc", "-3e7", "1000", merc),
                      u = sref("Utm33", "-1e7", "1000", utm);
    for (const std::string* id : {&g, &g5, &m, &u})
        ASSERT_GT(std::atoi(id->c_str()), 0) << *id;

    // Each constructor takes the text of its own kind (any dimensions) and
    // refuses the others.
    struct Typed {
        const char* fn;
        const char* wkt;
        const char* want; // text back, or "(error)"
    } typed[] = {
        {"st_pointfromtext", "POINT(-71.5 42.25)", "POINT(-71.5 42.25)"},
        {"st_pointfromtext", "POINT ZM (1 2 3.5 7.25)", "POINT ZM (1 2 3.5 7.25)"},
        {"st_pointfromtext", "LINESTRING(0 0,1 1)", "(error)"},
        {"st_linefromtext", "LINESTRING Z (1 2 3,4 5 6)", "LINESTRING Z (1 2 3,4 5 6)"},
        {"st_linefromtext", "MULTILINESTRING((0 0,1 1),(2 2,3 3))", "(error)"},
        {"st_polyfromtext", "POLYGON((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))",
         "POLYGON((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"},
        {"st_polyfromtext", "POINT(1 2)", "(error)"},
        {"st_mpointfromtext", "MULTIPOINT(1 2,3 4)", "MULTIPOINT((1 2),(3 4))"},
        {"st_mlinefromtext", "MULTILINESTRING((0 0,1 1),(2 2,3 3))",
         "MULTILINESTRING((0 0,1 1),(2 2,3 3))"},
        {"st_mpolyfromtext", "MULTIPOLYGON(((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,5 5)))",
         "MULTIPOLYGON(((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,5 5)))"},
        {"st_mpolyfromtext", "POLYGON((0 0,0 1,1 1,0 0))", "(error)"},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(std::string(t.fn) + " " + t.wkt);
        const std::string got =
            value(pg, std::string("SELECT st_astext(") + t.fn + "('" + t.wkt + "', " + g + "))");
        if (std::string(t.want) == "(error)")
            EXPECT_EQ(got.rfind("(error)", 0), 0u) << got;
        else
            EXPECT_EQ(got, t.want);
    }
    // The same through a bound number's type, and the operators' package.
    EXPECT_EQ(value(pg, "SELECT st_geometry_operators.st_astext_f(st_mpointfromtext("
                        "'MULTIPOINT(1 2,3 4)', " +
                            g + "::float8))"),
              "MULTIPOINT((1 2),(3 4))");

    // A point with Z and measures: the points BLOB the engine writes (Z and
    // measure blocks in the spatial reference's offsets and scales), its
    // attributes and ST_Z, ST_M; a point without them answers NULL.
    const std::string zm = "st_pointfromtext('POINT ZM (1 2 3.5 7.25)', " + g + ")";
    EXPECT_EQ(value(pg, "SELECT (" + zm + ").points"),
              hex(compressed({4010000000, 4020000000}, {(3500 + 10000000)}, {(725 + 100000)})));
    EXPECT_EQ(value(pg, "SELECT st_z(p) || '|' || st_m(p) || '|' || st_minz(p) || '|' || "
                        "st_maxm(p) || '|' || st_coorddim(p) || '|' || "
                        "st_geometry_operators.st_z_f(p) || '|' || "
                        "st_geometry_operators.st_m_f(p) FROM (SELECT " +
                            zm + " p) s"),
              "3.5|7.25|3.5|7.25|4|3.5|7.25");
    EXPECT_EQ(value(pg, "SELECT coalesce(st_z(p)::text, 'null') || '|' || "
                        "coalesce(st_m(p)::text, 'null') FROM (SELECT st_pointfromtext('POINT(1 "
                        "2)', " +
                            g + ") p) s"),
              "null|null");
    // A line with Z keeps its Z range and each point's Z.
    EXPECT_EQ(value(pg, "SELECT st_minz(l) || '|' || st_maxz(l) || '|' || st_z(st_pointn(l, 2)) "
                        "FROM (SELECT st_linefromtext('LINESTRING Z (1 2 -3.25, 4 5 6, 7 8 9)', " +
                            g + ") l) s"),
              "-3.25|9|6");

    // Values carried to Web Mercator and to UTM zone 33 answer, vertex for
    // vertex within a millimetre, what PostGIS gives from EPSG:4326 to its
    // own rows 3857 and 32633; Z goes along unchanged.
    struct Carried {
        const char* wkt;
        const char* type;
    } shapes[] = {
        {"POINT(-71.5 42.25)", "ST_Point"},
        {"POINT(151.2093 -33.8688)", "ST_Point"},
        {"LINESTRING(10 45,12.5 47.25,15 50,18 52.5)", "ST_LineString"},
        {"POLYGON((13 52,13 53,14.5 53,14.5 52,13 52),(13.5 52.3,14 52.3,14 52.6,13.5 52.6,13.5 "
         "52.3))",
         "ST_Polygon"},
        {"MULTIPOLYGON(((-10 35,-10 44,3 44,3 35,-10 35)),((9 54,9 58,13 58,13 54,9 54)))",
         "ST_MultiPolygon"},
    };
    struct Target {
        const std::string* srid;
        const char* epsg;
    } targets[] = {{&m, "3857"}, {&u, "32633"}};
    for (const Carried& c : shapes) {
        const char* wkt = c.wkt;
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(wkt) + " to " + t.epsg);
            const std::string ours = "oracompat.st_geom(st_transform(st_geomfromtext('" +
                                     std::string(wkt) + "', " + g + "), " + *t.srid + "))";
            const std::string ref =
                "public.st_setsrid(public.st_transform(public.st_geomfromtext('" +
                std::string(wkt) + "', 4326), " + t.epsg + "), 0)";
            const std::string got = value(
                pg, "SELECT (public.st_npoints(" + ours + ") = public.st_npoints(" + ref +
                        "))::text || '|' || (public.st_hausdorffdistance(" + ours + ", " + ref +
                        ") < 0.002)::text || '|' || public.st_geometrytype(" + ours + ")");
            EXPECT_EQ(got, std::string("true|true|") + c.type);
        }
    }
    // Web Mercator by its formula, on the sphere of the datum's major axis.
    const double kPi = 3.14159265358979323846, r = 6378137.0;
    const double lonLat[][2] = {{-71.5, 42.25}, {151.2093, -33.8688}};
    for (const double* ll : lonLat) {
        const std::string p = "st_transform(st_pointfromtext('POINT(" + std::to_string(ll[0]) +
                              " " + std::to_string(ll[1]) + ")', " + g + "), " + m + ")";
        const std::string got = value(pg, "SELECT st_x(" + p + ") || ' ' || st_y(" + p + ")");
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(got.c_str(), "%lf %lf", &x, &y), 2) << got;
        EXPECT_NEAR(x, r * ll[0] * kPi / 180, 1e-3);
        EXPECT_NEAR(y, r * std::log(std::tan(kPi / 4 + ll[1] * kPi / 360)), 1e-3);
    }
    // There and back lands on the same degrees; Z and measures go along; a
    // second spatial reference of the same system only changes the units.
    EXPECT_EQ(value(pg, "SELECT st_astext(st_transform(st_transform(st_pointfromtext('POINT ZM "
                        "(-71.5 42.25 12.5 3)', " +
                            g + "), " + u + "), " + g + "))"),
              "POINT ZM (-71.5 42.25 12.5 3)");
    EXPECT_EQ(
        value(pg, "SELECT round(st_x(t), 9) || ' ' || round(st_y(t), 9) || '|' || st_srid(t) FROM "
                  "(SELECT st_transform("
                  "st_pointfromtext('POINT(-71.1234567 42.7654321)', " +
                      g + "), " + g5 + ") t) s"),
        "-71.123460000 42.765430000|" + g5);
    // An unknown spatial reference, and a point the target's system units
    // cannot hold, are errors.
    EXPECT_EQ(value(pg, "SELECT st_astext(st_transform(st_pointfromtext('POINT(1 2)', " + g +
                            "), 999999))")
                  .rfind("(error)", 0),
              0u);
    EXPECT_EQ(value(pg, "SELECT st_astext(st_pointfromtext('POINT(1e30 2)', " + g + "))")
                  .rfind("(error)", 0),
              0u);
    // An area in square units of a linear unit: from the coordinate
    // system's own unit (metres here); none of a geographic reference, none
    // in a unit the installation does not know.
    const std::string square =
        "st_polyfromtext('POLYGON((0 0,0 2000,2000 2000,2000 0,0 0))', " + m + ")";
    EXPECT_EQ(value(pg, "SELECT round(st_area(p, 'METER'), 6) || '|' || round(st_area(p, "
                        "'kilometer'), 6) || '|' || round(st_area(p, 'FOOT'), 3) || '|' || "
                        "round(st_geometry_operators.st_areaunits_f(p, 'YARD'), 3) FROM (SELECT " +
                            square + " p) s"),
              "4000000.000000|4.000000|43055641.667|4783960.185");
    EXPECT_EQ(value(pg, "SELECT st_area(" + square + ", 'PARSEC')").rfind("(error)", 0), 0u);
    EXPECT_EQ(value(pg, "SELECT st_area(st_polyfromtext('POLYGON((0 0,0 1,1 1,1 0,0 0))', " + g +
                            "), 'METER')")
                  .rfind("(error)", 0),
              0u);
    PQclear(PQexec(pg, ("DELETE FROM oracompat.st_spatial_references WHERE srid IN (" + g + ", " +
                        g5 + ", " + m + ", " + u + ")")
                           .c_str()));
    PQfinish(pg);
}

} // namespace pgstgeom
