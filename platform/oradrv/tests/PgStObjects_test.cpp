// ST_GEOMETRY values as objects on the test cluster: an array insert binds
// one object per row and hands back each new row's points locator through
// "RETURNING t.shape.points INTO :points_out"; a write through a returned
// locator fills that row's points; a fetch defines the objects again, with
// their numbers and points as stored and a points locator that writes back
// into its own row. A NULL value, NULL attributes and a bad number behave as
// they would on the database.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OraObjects.h"
#include "PgTestDb.h"

using namespace oradrv;

namespace pgstobjects {

std::unique_ptr<OraSession> openSession() {
    PgOptions o = oratest::pgOptions();
    o.utf16Text = false;
    auto s = makePgSession(o);
    EXPECT_EQ(s->open(ConnectInfo{"postgres", "", ""}), kSuccess) << s->error().text;
    return s;
}

int run(OraSession& s, const std::string& sql) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != kSuccess)
        return st->error().code;
    return st->execute(1, ExecMode::Default) == kError ? st->error().code : 0;
}

// A value's numbers: entity, numpts, the envelope, the Z and measure ranges
// (null for none), area, length and srid.
OraStGeometry value(std::vector<const char*> numbers) {
    OraStGeometry g;
    g.null = false;
    for (size_t i = 0; i < numbers.size() && i < kStGeometryNumbers; ++i)
        if (numbers[i])
            g.attrs[i] = OraNum{false, numbers[i]};
    return g;
}

// The ":points_out" callbacks: a NULL input, the row's locator as output.
struct Returned {
    std::vector<OraLob*> locators;
    std::vector<int16_t> inds;
    std::vector<uint32_t> lens;
    std::vector<uint16_t> rcodes;
};
int pointsIn(void*, uint32_t, uint32_t, const void** buf, uint32_t* alen, uint8_t* piece,
             const int16_t** ind) {
    static const int16_t kNull = -1;
    *buf = nullptr;
    *alen = 0;
    *piece = static_cast<uint8_t>(Piece::One);
    *ind = &kNull;
    return 0;
}
int pointsOut(void* ctx, uint32_t iter, uint32_t, uint32_t, void** buf, uint32_t** alen,
              uint8_t* piece, int16_t** ind, uint16_t** rcode) {
    auto* r = static_cast<Returned*>(ctx);
    if (iter >= r->locators.size())
        return 1;
    *buf = r->locators[iter];
    r->lens[iter] = 4;
    *alen = &r->lens[iter];
    *ind = &r->inds[iter];
    *rcode = &r->rcodes[iter];
    *piece = static_cast<uint8_t>(Piece::One);
    return 0;
}

std::string bytesOf(std::initializer_list<int> v) {
    std::string s;
    for (int b : v)
        s += static_cast<char>(b);
    return s;
}

} // namespace pgstobjects

using namespace pgstobjects;

TEST(PgStObjects, ArrayInsertReturnsPointsLocatorsAndFetchReadsTheValuesBack) {
    ORA_NEED_PG();
    auto s = pgstobjects::openSession();
    const OraObjectType* type = findObjectType("ORACOMPAT.ST_GEOMETRY");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(findObjectType("st_geometry"), type);
    EXPECT_EQ(findObjectType("MDSYS.ST_GEOMETRY"), nullptr);
    ASSERT_EQ(pgstobjects::run(*s, "CREATE TABLE stobj (id INTEGER, shape oracompat.st_geometry)"),
              0);

    // Rows: an area with every number; a point without Z and measures; a
    // NULL value; an empty shape.
    std::vector<OraStGeometry> rows = {
        value(
            {"8", "5", "-1.5", "2", "10.25", "20", "0", "3", "-1", "1", "123.5", "60.5", "300001"}),
        value(
            {"1", "1", "4", "5", "4", "5", nullptr, nullptr, nullptr, nullptr, "0", "0", "300001"}),
        OraStGeometry{},
        value({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "300001"})};
    const std::vector<std::string> points = {
        bytesOf({0x05, 0, 0, 0, 0, 1, 0, 0, 0x81, 0x7f, 0x40, 0x00, 0xff}),
        bytesOf({0x01, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x0a}), std::string(), std::string()};
    int32_t ids[4] = {1, 2, 3, 4};
    void* objs[4];
    int16_t inds[4] = {0, 0, -1, 0};
    for (int i = 0; i < 4; ++i)
        objs[i] = &rows[i];

    auto ins = s->newStatement();
    ASSERT_EQ(ins->prepare(std::string_view("INSERT INTO stobj (id, shape) VALUES (:id, :st1) "
                                            "RETURNING stobj.shape.points INTO :points_out")),
              kSuccess)
        << ins->error().text;
    BindSpec bid;
    bid.value = ids;
    bid.size = 4;
    bid.type = ext::INT;
    ASSERT_EQ(ins->bindByName(":id", bid), kSuccess);
    ASSERT_EQ(ins->bindObjects(":st1", type, objs, inds, 4), kSuccess) << ins->error().text;
    OraLob locs[4];
    Returned ret;
    for (OraLob& l : locs)
        ret.locators.push_back(&l);
    ret.inds.assign(4, 9);
    ret.lens.assign(4, 0);
    ret.rcodes.assign(4, 9);
    DynamicBind dyn;
    dyn.type = ext::BLOB;
    dyn.in = pointsIn;
    dyn.out = pointsOut;
    dyn.ctx = &ret;
    ASSERT_EQ(ins->bindDynamic(":points_out", dyn), kSuccess);
    ASSERT_EQ(ins->execute(4, ExecMode::Default), kSuccess) << ins->error().text;
    EXPECT_EQ(ins->rowCount(), 4u);
    // The stored points of rows 0, 1 and 3 are empty; the NULL value has none.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ret.inds[i], i == 2 ? -1 : 0);
        EXPECT_EQ(ret.rcodes[i], 0);
        EXPECT_TRUE(locs[i].bytes.empty());
    }
    // The points written through the returned locators.
    for (int i : {0, 1}) {
        uint64_t amount = points[i].size();
        ASSERT_EQ(
            s->lobWrite(locs[i], 1, amount, points[i].data(), points[i].size(), Charset::Session),
            kSuccess)
            << s->error().text;
        EXPECT_EQ(amount, points[i].size());
    }

    // Fetched back as objects.
    auto q = s->newStatement();
    ASSERT_EQ(q->prepare(std::string_view("SELECT id, shape FROM stobj ORDER BY id")), kSuccess);
    int32_t got_ids[4] = {};
    DefineSpec did;
    did.value = got_ids;
    did.size = 4;
    did.type = ext::INT;
    ASSERT_EQ(q->define(1, did), kSuccess);
    std::vector<OraStGeometry> back(4);
    void* backObjs[4];
    int16_t backInds[4] = {9, 9, 9, 9};
    for (int i = 0; i < 4; ++i)
        backObjs[i] = &back[i];
    ASSERT_EQ(q->defineObjects(2, type, backObjs, backInds, 4), kSuccess);
    ASSERT_EQ(q->execute(4, ExecMode::Default), kSuccess) << q->error().text;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got_ids[i], i + 1);
        EXPECT_EQ(backInds[i], i == 2 ? -1 : 0);
        EXPECT_EQ(back[i].null, rows[i].null);
        if (rows[i].null)
            continue;
        for (int k = 0; k < kStGeometryNumbers; ++k) {
            EXPECT_EQ(back[i].attrs[k].null, rows[i].attrs[k].null) << k;
            if (!rows[i].attrs[k].null) {
                EXPECT_DOUBLE_EQ(std::stod(back[i].attrs[k].text), std::stod(rows[i].attrs[k].text))
                    << k;
            }
        }
        EXPECT_FALSE(back[i].points.null);
        EXPECT_EQ(back[i].points.bytes, points[i]);
    }

    // A write through a fetched value's points locator goes to its row and
    // leaves the numbers as they were.
    const std::string longer(3000, '\x5a');
    uint64_t amount = longer.size();
    ASSERT_EQ(
        s->lobWrite(back[3].points, 1, amount, longer.data(), longer.size(), Charset::Session),
        kSuccess)
        << s->error().text;
    auto check = s->newStatement();
    ASSERT_EQ(check->prepare(std::string_view(
                  "SELECT length((shape).points), ST_Entity(shape), ST_SRID(shape) "
                  "FROM stobj WHERE id = 4")),
              kSuccess)
        << check->error().text;
    int32_t len = 0, entity = -1, srid = 0;
    DefineSpec d1, d2, d3;
    d1.value = &len;
    d2.value = &entity;
    d3.value = &srid;
    d1.size = d2.size = d3.size = 4;
    d1.type = d2.type = d3.type = ext::INT;
    check->define(1, d1);
    check->define(2, d2);
    check->define(3, d3);
    ASSERT_EQ(check->execute(1, ExecMode::Default), kSuccess) << check->error().text;
    EXPECT_EQ(len, 3000);
    EXPECT_EQ(entity, 0);
    EXPECT_EQ(srid, 300001);
    EXPECT_EQ(s->commit(), kSuccess);
}

// Values fetched through a view of the table, named plainly, with its
// schema and behind an alias, carry their numbers and points as stored; the
// view's rows have no row ids, so a write through such a points locator is
// refused (ORA-22292) and leaves the row as it was.
TEST(PgStObjects, ValuesReadThroughAViewCarryTheirPointsAndAreReadOnly) {
    ORA_NEED_PG();
    auto s = pgstobjects::openSession();
    const OraObjectType* type = findObjectType("ST_GEOMETRY");
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(pgstobjects::run(*s, "CREATE TABLE stview (id INTEGER, shape oracompat.st_geometry)"),
              0);
    ASSERT_EQ(pgstobjects::run(*s, "INSERT INTO stview SELECT 7, ROW(1, 1, 4, 5, 4, 5, NULL, NULL, "
                                   "NULL, NULL, 0, 0, 300001, '\\x0100000000000000080a'::bytea)"
                                   "::oracompat.st_geometry"),
              0);
    ASSERT_EQ(pgstobjects::run(*s, "CREATE VIEW stview_v AS SELECT id, shape FROM stview"), 0);
    ASSERT_EQ(pgstobjects::run(*s, "CREATE SCHEMA stvs"), 0);
    ASSERT_EQ(pgstobjects::run(*s, "CREATE VIEW stvs.stview_w AS SELECT id, shape FROM stview"), 0);
    const char* const queries[] = {"SELECT id, shape FROM stview_v",
                                   "SELECT id, shape FROM STVS.STVIEW_W WHERE id = 7",
                                   "SELECT v.id, v.shape FROM stvs.stview_w v ORDER BY v.id"};
    const std::string stored = bytesOf({0x01, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x0a});
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
        int32_t id = 0;
        DefineSpec did;
        did.value = &id;
        did.size = 4;
        did.type = ext::INT;
        ASSERT_EQ(q->define(1, did), kSuccess);
        OraStGeometry back;
        void* objs[1] = {&back};
        int16_t ind = 9;
        ASSERT_EQ(q->defineObjects(2, type, objs, &ind, 1), kSuccess);
        ASSERT_EQ(q->execute(1, ExecMode::Default), kSuccess) << q->error().text;
        EXPECT_EQ(id, 7);
        EXPECT_EQ(ind, 0);
        EXPECT_EQ(back.points.bytes, stored);
        EXPECT_EQ(back.attrs[1].text, "1");
        const std::string other(40, '\x11');
        uint64_t amount = other.size();
        EXPECT_EQ(s->lobWrite(back.points, 1, amount, other.data(), other.size(), Charset::Session),
                  kError);
        EXPECT_EQ(s->error().code, 22292);
    }
    auto check = s->newStatement();
    ASSERT_EQ(check->prepare(std::string_view("SELECT length((shape).points) FROM stview")),
              kSuccess);
    int32_t len = 0;
    DefineSpec d;
    d.value = &len;
    d.size = 4;
    d.type = ext::INT;
    ASSERT_EQ(check->define(1, d), kSuccess);
    ASSERT_EQ(check->execute(1, ExecMode::Default), kSuccess) << check->error().text;
    EXPECT_EQ(len, 10);
}

// A number attribute that is none fails the execute (ORA-1722); a stored
// value whose points are not bytea text cannot be read into an object.
TEST(PgStObjects, BadValuesAreRefused) {
    ORA_NEED_PG();
    auto s = pgstobjects::openSession();
    const OraObjectType* type = findObjectType("ST_GEOMETRY");
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(pgstobjects::run(*s, "CREATE TABLE stbad (shape oracompat.st_geometry)"), 0);
    OraStGeometry g = value({"8", "zz"});
    void* objs[1] = {&g};
    auto ins = s->newStatement();
    ASSERT_EQ(ins->prepare(std::string_view("INSERT INTO stbad (shape) VALUES (:st1)")), kSuccess);
    ASSERT_EQ(ins->bindObjects(":st1", type, objs, nullptr, 1), kSuccess);
    EXPECT_EQ(ins->execute(1, ExecMode::Default), kError);
    EXPECT_EQ(ins->error().code, 1722);

    OraStGeometry out;
    OraError err;
    EXPECT_FALSE(objectFromPg(*type, "(1,1,0,0,0,0,,,,,0,0,1,\"\\\\x0g\")", &out, err));
    EXPECT_EQ(err.code, 21560);
    EXPECT_TRUE(out.null);
    EXPECT_FALSE(objectFromPg(*type, "(1,1,0)", &out, err));
    ASSERT_TRUE(objectFromPg(*type, "(1,1,0,0,0,0,,,,,0,0,1,\"\\\\x0aff\")", &out, err));
    EXPECT_EQ(out.points.bytes, bytesOf({0x0a, 0xff}));
    EXPECT_TRUE(out.attrs[6].null);
    std::string text;
    ASSERT_TRUE(objectToPg(*type, &out, text, err));
    EXPECT_EQ(text, "(1,1,0,0,0,0,,,,,0,0,1,\"\\\\x0aff\")");
}
