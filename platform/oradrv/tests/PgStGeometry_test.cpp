// The engine's ST_GEOMETRY type on the test cluster: Natural Earth's
// country polygons stored as ST_GEOMETRY values with the attributes the
// engine computes (entity, point count, envelope, area, length, srid), the
// type's domain index made from the layer's own text, and the layer's
// envelope search "ST_EnvIntersects(shape, x1, y1, x2, y2) = 1" answering
// what a brute force over the shape library's envelopes answers, served by
// the index; the attribute functions read back what was stored.

#include <libpq-fe.h>

#include <cmath>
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
    // The layer's index text: a GiST index of the envelopes.
    ASSERT_EQ(run(*s, "CREATE INDEX ST_COUNTRIES_SX ON POSTGRES.ST_COUNTRIES(SHAPE) INDEXTYPE IS "
                      "ZEL.ST_SPATIAL_INDEX PARAMETERS('ST_GRIDS=10.000000000000,0.000000000000,"
                      "0.000000000000 ST_SRID=1 ST_COMMIT_ROWS=10000')"),
              0);
    ASSERT_EQ(run(*s, "COMMIT"), 0);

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
    PQfinish(pg);
    run(*s, "DROP TABLE ST_COUNTRIES");
}

} // namespace pgstgeom
