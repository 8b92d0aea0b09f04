// The geometry family on the test cluster: geometries bound as objects go
// into a column and come back by fetch as they went in; the window filter
// and the interaction test over a few hundred shapes answer what a brute
// force over the same shapes answers; the metadata views, the coordinate
// systems, the extents and the spatial index DDL answer the layer's texts.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeOraDriver.h"
#include "OraObjects.h"
#include "PgTestDb.h"

using namespace oradrv;

namespace {

// The session reads and writes text as plain char buffers because utf16Text is off, which textBind
// and the char defines below depend on. It opens as postgres, so a table created without an owner
// here can later be named as POSTGRES.SDO_SEARCH. A failed open is reported but the session is
// still returned.
std::unique_ptr<OraSession> openSession() {
    PgOptions o = oratest::pgOptions();
    o.utf16Text = false;
    auto s = makePgSession(o);
    EXPECT_EQ(s->open(ConnectInfo{"postgres", "", ""}), kSuccess) << s->error().text;
    return s;
}

// Gives 0 or the Oracle number of the failure, whether the statement fell at prepare or at
// execution. An execution that ends in kNoData counts as success, since it is compared with kError
// alone.
int run(OraSession& s, const std::string& sql) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != kSuccess)
        return st->error().code;
    return st->execute(1, ExecMode::Default) == kError ? st->error().code : 0;
}

// The number stays the text it was given, with the leading false as its null flag. Nothing is
// normalised, so the tests can compare numbers as strings, 1e-7 included.
OraNum num(const std::string& t) {
    return OraNum{false, t};
}

// A nullptr stands for a NULL element. The two vectors grow in step so that index i means the same
// element in both: {"1", nullptr} gives values {"1", ""} and nulls {false, true}. Code that
// appends ordinates by hand must keep that pairing.
OraNumberTable numbers(std::initializer_list<const char*> v) {
    OraNumberTable t;
    for (const char* s : v) {
        t.values.push_back(s ? s : "");
        t.nulls.push_back(s == nullptr);
    }
    return t;
}

// Builds a geometry from its arrays and leaves the point attribute as the default constructor made
// it, which is NULL. A nullptr srid likewise leaves the coordinate system NULL. The tables come by
// value and are moved in, so callers can pass temporaries.
OraSdoGeometry geometry(const char* gtype, const char* srid, OraNumberTable elem,
                        OraNumberTable ords) {
    OraSdoGeometry g;
    // A default-constructed geometry is the NULL object, so this flag must be cleared before any
    // attribute counts. The array flags are separate and are cleared with their own arrays.
    g.null = false;
    g.gtype = num(gtype);
    if (srid)
        g.srid = num(srid);
    g.elemInfoNull = false;
    g.elemInfo = std::move(elem);
    g.ordinatesNull = false;
    g.ordinates = std::move(ords);
    return g;
}

// Compares attribute by attribute on the number texts, so 10.125 must come back spelled the same
// way. The ASSERT leaves just this function, and the caller's loop goes on to the next row; the
// trace names the row that differed.
void expectSame(const OraSdoGeometry& a, const OraSdoGeometry& b, int row) {
    SCOPED_TRACE(row);
    ASSERT_EQ(a.null, b.null);
    // Two NULL objects are equal whatever their attributes hold, so nothing below is compared for
    // them.
    if (a.null)
        return;
    EXPECT_EQ(a.gtype.null, b.gtype.null);
    EXPECT_EQ(a.gtype.text, b.gtype.text);
    EXPECT_EQ(a.srid.null, b.srid.null);
    EXPECT_EQ(a.srid.text, b.srid.text);
    EXPECT_EQ(a.point.null, b.point.null);
    if (!a.point.null) {
        EXPECT_EQ(a.point.x.text, b.point.x.text);
        EXPECT_EQ(a.point.y.text, b.point.y.text);
        EXPECT_EQ(a.point.z.null, b.point.z.null);
        EXPECT_EQ(a.point.z.text, b.point.z.text);
    }
    EXPECT_EQ(a.elemInfoNull, b.elemInfoNull);
    EXPECT_EQ(a.elemInfo.values, b.elemInfo.values);
    EXPECT_EQ(a.ordinatesNull, b.ordinatesNull);
    EXPECT_EQ(a.ordinates.values, b.ordinates.values);
    // The flags are compared as well as the values, because a NULL ordinate is held as an empty
    // string and the value vectors alone would not tell whether it came back marked NULL.
    EXPECT_EQ(a.ordinates.nulls, b.ordinates.nulls);
}

// The size counts the terminating zero, so "ROADS" binds 6 bytes. The bind keeps the address and
// not a copy made here, so the string must live until the statement has executed; the callers pass
// literals.
BindSpec textBind(const char* s) {
    BindSpec b;
    b.value = const_cast<char*>(s);
    b.size = static_cast<int32_t>(std::strlen(s) + 1);
    b.type = ext::STR;
    return b;
}

// Binds the address of an 8-byte double, which the caller must keep alive and may fill up to the
// moment of execution.
BindSpec doubleBind(double* v) {
    BindSpec b;
    b.value = v;
    b.size = 8;
    b.type = ext::FLT;
    return b;
}

// Serves one value or a whole array: with the address of a vector's first element and an execution
// of n rows, row i takes the i-th consecutive 4-byte integer. The value is read at execution,
// which the coordinate system loop further down uses by changing the variable between runs.
BindSpec intBind(int32_t* v) {
    BindSpec b;
    b.value = v;
    b.size = 4;
    b.type = ext::INT;
    return b;
}

// The ids a query with the window binds of the search statement returns.
std::set<int32_t> windowIds(OraSession& s, const std::string& sql, double x0, double y0, double x1,
                            double y1) {
    std::set<int32_t> out;
    auto q = s.newStatement();
    EXPECT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
    int32_t gtype = 2003;
    // The indicator of -1 makes the window's coordinate system NULL, so the 0 in srid is never
    // used as a value. The shapes searched are stored with a NULL one too.
    int16_t sridInd = -1;
    int32_t srid = 0;
    const OraObjectType* et = findObjectType("MDSYS.SDO_ELEM_INFO_ARRAY");
    const OraObjectType* ot = findObjectType("MDSYS.SDO_ORDINATE_ARRAY");
    // One element starting at ordinate 1, a rectangle given by two opposite corners, which is why
    // four ordinates are enough for the window.
    OraNumberTable elem = numbers({"1", "1003", "3"});
    OraNumberTable ords;
    for (double v : {x0, y0, x1, y1}) {
        char buf[32];
        // Seventeen significant digits are enough for a double to read back as the same double, so
        // the server's window has exactly the edges that the brute force compares with.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        ords.values.push_back(buf);
        ords.nulls.push_back(false);
    }
    // Object binds take an array of pointers, one for each row of the execution. A single row
    // therefore still needs an array of one.
    void* eo[] = {&elem};
    void* oo[] = {&ords};
    EXPECT_EQ(q->bindByName(":gtype1", intBind(&gtype)), kSuccess);
    BindSpec sb = intBind(&srid);
    sb.ind = &sridInd;
    EXPECT_EQ(q->bindByName(":srid1", sb), kSuccess);
    EXPECT_EQ(q->bindObjects(":elem_info1", et, eo, nullptr, 1), kSuccess);
    EXPECT_EQ(q->bindObjects(":ordinates1", ot, oo, nullptr, 1), kSuccess);
    int32_t id = 0;
    DefineSpec d;
    d.value = &id;
    d.size = 4;
    d.type = ext::INT;
    q->define(1, d);
    // The execution already fetches the first row into id, so the loop stores before it fetches
    // again. A window that meets nothing gives kNoData right here and leaves the set empty. Any
    // other code ends the loop as well and then fails the check after it.
    int rc = q->execute(1, ExecMode::Default);
    while (rc == kSuccess) {
        out.insert(id);
        rc = q->fetch(1);
    }
    EXPECT_EQ(rc, kNoData) << q->error().text;
    return out;
}

} // namespace

// Needs no cluster: it exercises the name lookup and the two text conversions alone.
TEST(PgSdoObjects, TextFormsReadBackWhatTheyWrite) {
    // Letter case and quotes do not matter in the lookup, and the pointer comparisons show that a
    // type has one descriptor however it is spelled. A bare name finds the MDSYS type, while the
    // same name under another owner finds nothing.
    const OraObjectType* g = findObjectType("mdsys.\"SDO_GEOMETRY\"");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(findObjectType("SDO_GEOMETRY"), g);
    EXPECT_EQ(findObjectType("ZEL.SDO_GEOMETRY"), nullptr);
    EXPECT_EQ(findObjectType("ZEL.SDO_GEORASTER"), nullptr);
    EXPECT_EQ(findObjectType("MDSYS.SDO_TOPO_GEOMETRY"), nullptr);
    // An installation owner's ST_GEOMETRY is the engine's type.
    EXPECT_EQ(findObjectType("ZEL.ST_GEOMETRY"), findObjectType("ORACOMPAT.ST_GEOMETRY"));
    EXPECT_EQ(findObjectType("MDSYS.ST_GEOMETRY"), nullptr);
    OraError err;
    std::string text;
    // The five attributes are written in the order type, coordinate system, point, element array,
    // ordinate array. The absent point leaves nothing between its commas, whereas the missing
    // third ordinate becomes the word NULL inside the braces.
    OraSdoGeometry in = geometry("3002", "8307", numbers({"1", "2", "1"}),
                                 numbers({"1.5", "-2", nullptr, "1e-7", "4", "5"}));
    ASSERT_TRUE(objectToPg(*g, &in, text, err));
    EXPECT_EQ(text, "(3002,8307,,\"{1,2,1}\",\"{1.5,-2,NULL,1e-7,4,5}\")");
    OraSdoGeometry back;
    // The server writes the arrays quoted and a point as a quoted composite.
    ASSERT_TRUE(objectFromPg(*g, "(2001,,\"(1.5,2,)\",,)", &back, err)) << err.text;
    EXPECT_FALSE(back.null);
    EXPECT_TRUE(back.srid.null);
    EXPECT_FALSE(back.point.null);
    EXPECT_EQ(back.point.x.text, "1.5");
    // The point text "(1.5,2,)" has an empty third field, which reads as a NULL z and not as zero.
    // In the same way the two empty fields at the end of the outer text read as NULL arrays.
    EXPECT_TRUE(back.point.z.null);
    EXPECT_TRUE(back.elemInfoNull);

    // A name with quotes, commas and backslashes survives the nesting of a
    // composite in an array.
    const OraObjectType* dt = findObjectType("MDSYS.SDO_DIM_ARRAY");
    OraSdoDimArray dims;
    dims.null = false;
    // This name contains the characters that have a meaning in the text form, and they must be
    // escaped again at each level of nesting. The check goes by what reads back and does not fix
    // the escaped spelling.
    dims.elements.push_back({false, "X \"a\",\\b", num("0"), num("100"), num("0.001")});
    // The first member is the null flag of the name. It must come back set, so a NULL name is kept
    // apart from an empty one although both hold an empty string here.
    dims.elements.push_back({true, "", num("-90"), num("90"), num("0.5")});
    ASSERT_TRUE(objectToPg(*dt, &dims, text, err));
    OraSdoDimArray dback;
    ASSERT_TRUE(objectFromPg(*dt, text, &dback, err)) << text;
    ASSERT_EQ(dback.elements.size(), 2u);
    EXPECT_EQ(dback.elements[0].name, "X \"a\",\\b");
    EXPECT_TRUE(dback.elements[1].nameNull);
    EXPECT_EQ(dback.elements[1].lb.text, "-90");

    // What is not a number never reaches the server, and a malformed value
    // is refused, not half read.
    OraSdoGeometry bad = geometry("2001", nullptr, numbers({"1", "1", "1"}), numbers({"1", "2)"}));
    EXPECT_FALSE(objectToPg(*g, &bad, text, err));
    EXPECT_EQ(err.code, 1722);
    // In turn: a text that breaks off, one without parentheses, a type that is no number, an array
    // without its closing brace, and a composite of three fields where five belong.
    for (const char* t : {"(2001,,", "2001", "(x,,,,)", "(2001,,,\"{1,2\",)", "(1,2,3)"}) {
        EXPECT_FALSE(objectFromPg(*g, t, &back, err)) << t;
        EXPECT_EQ(err.code, 21560);
        // The object still held the point read earlier when the loop began. A failed read must
        // leave it NULL, so that a caller never takes old or partly read attributes for a value.
        EXPECT_TRUE(back.null);
    }
}

// On the scripted driver a bound geometry is recorded in its text form, and
// a scripted row's text fills a defined one.
TEST(PgSdoObjects, TheScriptedDriverRecordsAndAnswersGeometries) {
    FakeOraSession s;
    ASSERT_EQ(s.open(ConnectInfo{"alice", "pw", ""}), kSuccess);
    // The rule answers the query with no error, one column and two rows. The first row is a
    // geometry in text form and the nullopt is a NULL.
    s.expect(FakeRule{"SELECT SHAPE",
                      0,
                      {"SHAPE"},
                      {{"(2003,8307,,\"{1,1003,3}\",\"{0,0,2,1}\")"}, {std::nullopt}}});
    const OraObjectType* gt = findObjectType("MDSYS.SDO_GEOMETRY");
    OraSdoGeometry in = geometry("2001", nullptr, numbers({"1", "1", "1"}), numbers({"3", "4"}));
    OraSdoGeometry nil;
    // One pointer for each row, so the second row of the insert is the NULL geometry.
    void* ins[] = {&in, &nil};
    auto st = s.newStatement();
    ASSERT_EQ(st->prepare(std::string_view("INSERT INTO ROADS (SHAPE) VALUES (:sdo1)")), kSuccess);
    ASSERT_EQ(st->bindObjects(":sdo1", gt, ins, nullptr, 2), kSuccess);
    // The statement has no :sdo2, which is refused at the bind itself with 1036. The bind made
    // before it stays good, as the execution that follows shows.
    EXPECT_EQ(st->bindObjects(":sdo2", gt, ins, nullptr, 2), kError);
    EXPECT_EQ(st->error().code, 1036);
    ASSERT_EQ(st->execute(2, ExecMode::Default), kSuccess) << st->error().text;
    ASSERT_EQ(s.calls().size(), 1u);
    // The recorded binds are indexed by row first and by bind second: two rows, each with the one
    // geometry. In the first row both the coordinate system and the point are NULL, hence the
    // three commas in a row.
    ASSERT_EQ(s.calls()[0].binds.size(), 2u);
    EXPECT_EQ(s.calls()[0].binds[0][0], "(2001,,,\"{1,1,1}\",\"{3,4}\")");
    EXPECT_EQ(s.calls()[0].binds[1][0], "<null>");

    auto q = s.newStatement();
    ASSERT_EQ(q->prepare(std::string_view("SELECT SHAPE FROM ROADS")), kSuccess);
    OraSdoGeometry out[2];
    void* outs[] = {&out[0], &out[1]};
    // Both indicators start at a value that the fetch never writes, so the 0 and the -1 checked
    // below must have been set by it.
    int16_t inds[2] = {5, 5};
    ASSERT_EQ(q->defineObjects(1, gt, outs, inds, 2), kSuccess);
    ASSERT_EQ(q->execute(2, ExecMode::Default), kSuccess) << q->error().text;
    EXPECT_EQ(inds[0], 0);
    EXPECT_EQ(inds[1], -1);
    EXPECT_EQ(out[0].srid.text, "8307");
    EXPECT_EQ(out[0].ordinates.values, (std::vector<std::string>{"0", "0", "2", "1"}));
    EXPECT_TRUE(out[1].null);
}

// Nine geometries go in with one array execution and come back with one array fetch. Each is of a
// different kind, and the last two separate a NULL object from an object whose attributes are all
// NULL.
TEST(PgSdoObjects, GeometriesRoundTripThroughObjectBindsAndDefines) {
    ORA_NEED_PG();
    auto s = openSession();
    ASSERT_EQ(run(*s, "CREATE TABLE sdo_rt (id NUMBER(10) NOT NULL, shape MDSYS.SDO_GEOMETRY)"), 0);
    std::vector<OraSdoGeometry> in;
    OraSdoGeometry pt;
    pt.null = false;
    // The point's coordinates live in the point attribute and both arrays stay NULL. The next
    // entry puts its point into the arrays instead, and the two forms must not be turned into each
    // other on the way.
    pt.gtype = num("2001");
    pt.srid = num("8307");
    pt.point.null = false;
    pt.point.x = num("-122.25");
    pt.point.y = num("37.5");
    in.push_back(pt); // SDO_POINT
    in.push_back(
        geometry("2001", nullptr, numbers({"1", "1", "1"}), numbers({"3", "4"}))); // element
    in.push_back(geometry("2002", "4326", numbers({"1", "2", "1"}),
                          numbers({"0", "0", "10.125", "5", "20", "-3.75"}))); // line
    in.push_back(
        geometry("2003", nullptr, numbers({"1", "1003", "1", "11", "2003", "1"}),
                 numbers({"0", "0", "10", "0", "10", "10", "0", "10", "0", "0", "2",
                          "2", "2", "4",  "4", "4",  "4",  "2", "2",  "2"}))); // polygon with hole
    in.push_back(geometry("2007", nullptr, numbers({"1", "1003", "3", "5", "1003", "3"}),
                          numbers({"0", "0", "1", "1", "5", "5", "6", "6"}))); // multipolygon
    in.push_back(geometry("3002", nullptr, numbers({"1", "2", "1"}),
                          numbers({"0", "0", "1.5", "1", "1", nullptr}))); // 3D, a NULL z
    in.push_back(geometry("4402", nullptr, numbers({"1", "2", "1"}),
                          numbers({"0", "0", "5", "0.25", "1", "1", "6", "7.5"}))); // z and m
    in.push_back(OraSdoGeometry{});                                                 // NULL
    OraSdoGeometry empty;
    empty.null = false; // an object with every attribute NULL (a nil shape)
    in.push_back(empty);

    const OraObjectType* gt = findObjectType("MDSYS.SDO_GEOMETRY");
    std::vector<void*> objs;
    std::vector<int32_t> ids;
    // The pointers lead into the vector's own storage, so nothing may be added to it from here on.
    // Ids count from 1 in the same order, so that ORDER BY id returns row i + 1 for element i.
    for (size_t i = 0; i < in.size(); ++i) {
        objs.push_back(&in[i]);
        ids.push_back(static_cast<int32_t>(i + 1));
    }
    auto ins = s->newStatement();
    ASSERT_EQ(ins->prepare(std::string_view("INSERT INTO sdo_rt (id, shape) VALUES (:id, :sdo1)")),
              kSuccess);
    ASSERT_EQ(ins->bindByName(":id", intBind(ids.data())), kSuccess);
    // The count given here must cover the rows of the execution below, since row i reads its
    // geometry through the i-th pointer.
    ASSERT_EQ(ins->bindObjects(":sdo1", gt, objs.data(), nullptr, uint32_t(objs.size())), kSuccess);
    ASSERT_EQ(ins->execute(uint32_t(in.size()), ExecMode::CommitOnSuccess), kSuccess)
        << ins->error().text;
    EXPECT_EQ(ins->rowCount(), in.size());

    auto q = s->newStatement();
    ASSERT_EQ(q->prepare(std::string_view("SELECT id, shape FROM sdo_rt ORDER BY id")), kSuccess);
    // The output is sized before its addresses are taken, because a later growth could move the
    // objects away from the pointers given to the define.
    std::vector<OraSdoGeometry> out(in.size());
    std::vector<void*> outObjs;
    for (auto& o : out)
        outObjs.push_back(&o);
    std::vector<int16_t> inds(in.size(), 7);
    std::vector<int32_t> outIds(in.size(), 0);
    DefineSpec d;
    d.value = outIds.data();
    d.size = 4;
    d.type = ext::INT;
    ASSERT_EQ(q->define(1, d), kSuccess);
    ASSERT_EQ(q->defineObjects(2, gt, outObjs.data(), inds.data(), uint32_t(out.size())), kSuccess);
    // The array is exactly as long as the table, so this one call fills all nine rows and still
    // returns kSuccess.
    ASSERT_EQ(q->execute(uint32_t(out.size()), ExecMode::Default), kSuccess) << q->error().text;
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(outIds[i], int32_t(i + 1));
        // The eighth row is the NULL object and gives -1. The ninth is an object with NULL
        // attributes and gives 0, so the two stay distinct in the column as well.
        EXPECT_EQ(inds[i], in[i].null ? -1 : 0) << i;
        expectSame(in[i], out[i], int(i));
    }
    ColumnDesc cd;
    ASSERT_EQ(q->describe(2, cd), kSuccess);
    // 108 is Oracle's type code for a named object type. The schema and type name beside it tell
    // the caller which object to define.
    EXPECT_EQ(cd.type, 108);
    EXPECT_EQ(cd.typeSchema, "MDSYS");
    EXPECT_EQ(cd.typeName, "SDO_GEOMETRY");

    // An attribute read through the column, and a column named through the
    // target's alias in a SET list.
    auto up = s->newStatement();
    // PostgreSQL itself accepts neither form: a SET target may not carry the table's alias, and a
    // composite's field needs parentheses around the column. The statement therefore has to be
    // rewritten before the server sees it.
    ASSERT_EQ(up->prepare(std::string_view(
                  "UPDATE sdo_rt x SET x.shape = NULL  WHERE x.shape.SDO_GTYPE IN (:0,:1)")),
              kSuccess)
        << up->error().text;
    int32_t g1 = 2001, g2 = 2007;
    // Positions count from 1 by order of appearance, so the placeholder named :0 is position 1 and
    // :1 is position 2.
    up->bindByPos(1, intBind(&g1));
    up->bindByPos(2, intBind(&g2));
    ASSERT_EQ(up->execute(1, ExecMode::CommitOnSuccess), kSuccess) << up->error().text;
    // The two points of type 2001 and the multipolygon of type 2007. The rows whose type is NULL
    // do not satisfy the IN list.
    EXPECT_EQ(up->rowCount(), 3u);
}

// Every search is checked twice over: the filter against rectangles compared in this process, and
// the interaction test against PostGIS reading separate well-known texts. A shape's three
// descriptions, its object, its text and its rectangle, must therefore be changed together.
TEST(PgSdoObjects, WindowSearchesEqualBruteForce) {
    ORA_NEED_PG();
    auto s = openSession();
    ASSERT_EQ(run(*s, "CREATE TABLE sdo_search (id NUMBER(10) NOT NULL, shape MDSYS.SDO_GEOMETRY)"),
              0);
    ASSERT_EQ(run(*s, "CREATE TABLE sdo_truth (id NUMBER(10) NOT NULL, wkt VARCHAR2(4000))"), 0);
    // A few hundred shapes of every kind the engine writes, each also kept
    // as well-known text for the reference, with its bounding rectangle.
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    std::vector<OraSdoGeometry> shapes;
    std::vector<std::string> wkts;
    // The seed is fixed, so each run makes the same shapes and a failing id can be looked at
    // again.
    uint32_t seed = 12345;
    auto rnd = [&](int n) {
        // Unsigned arithmetic wraps, so the overflow of the multiplication is well defined. The
        // low eight bits are shifted out because they repeat after short cycles in a generator of
        // this kind. The argument must be positive; rnd(1000) gives 0 to 999.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    auto str = [](double v) {
        char buf[32];
        // The format keeps six significant digits. The largest coordinates are near 1159 and the
        // fractions are halves, so 1019.5 is written in full and the text equals the double in the
        // rectangle. Larger or finer coordinates would be rounded and could make the searches
        // disagree.
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
    for (int i = 0; i < 300; ++i) {
        // Width and height run from 1 to 40, so no line or polygon collapses to a point. The four
        // draws happen in the order written, which keeps the sequence repeatable.
        const double x = rnd(1000), y = rnd(1000), w = 1 + rnd(40), h = 1 + rnd(40);
        OraSdoGeometry g;
        std::string wkt;
        // The remainder deals out the kinds in turn, 60 of each among the 300 shapes.
        switch (i % 5) {
        case 0: // a point in SDO_POINT
            g.null = false;
            g.gtype = num("2001");
            g.point.null = false;
            g.point.x = num(str(x));
            g.point.y = num(str(y));
            wkt = "POINT(" + str(x) + " " + str(y) + ")";
            boxes.push_back({x, y, x, y});
            break;
        case 1: // a diagonal line: its rectangle meets more windows than it does
            // The line rises from (x, y) to (x + w, y + h) and falls to (x + 2w, y). The upper
            // corners of its rectangle are empty, so a window there is found by the filter and not
            // by the interaction test.
            g = geometry("2002", nullptr, numbers({"1", "2", "1"}), {});
            for (double v : {x, y, x + w, y + h, x + 2 * w, y})
                g.ordinates.values.push_back(str(v)), g.ordinates.nulls.push_back(false);
            wkt = "LINESTRING(" + str(x) + " " + str(y) + "," + str(x + w) + " " + str(y + h) +
                  "," + str(x + 2 * w) + " " + str(y) + ")";
            boxes.push_back({x, y, x + 2 * w, y + h});
            break;
        case 2: // a triangle with a hole
            // The outer ring has four points, the first repeated to close it, which take ordinates
            // 1 to 8. The hole therefore starts at ordinate 9, and its 2003 marks it as an inner
            // ring. It runs the opposite way round from the outer one.
            g = geometry("2003", nullptr, numbers({"1", "1003", "1", "9", "2003", "1"}), {});
            for (double v : {x, y, x + 4 * w, y, x, y + 4 * h, x, y, x + w / 2, y + h / 2,
                             x + w / 2, y + h, x + w, y + h / 2, x + w / 2, y + h / 2})
                g.ordinates.values.push_back(str(v)), g.ordinates.nulls.push_back(false);
            wkt = "POLYGON((" + str(x) + " " + str(y) + "," + str(x + 4 * w) + " " + str(y) + "," +
                  str(x) + " " + str(y + 4 * h) + "," + str(x) + " " + str(y) + "),(" +
                  str(x + w / 2) + " " + str(y + h / 2) + "," + str(x + w / 2) + " " + str(y + h) +
                  "," + str(x + w) + " " + str(y + h / 2) + "," + str(x + w / 2) + " " +
                  str(y + h / 2) + "))";
            boxes.push_back({x, y, x + 4 * w, y + 4 * h});
            break;
        case 3: // two rectangles
            // A rectangle takes two corners, or four ordinates, so the second begins at 5. It
            // starts at three widths and heights from the origin while the first ends at one, so a
            // window in the gap meets the rectangle over both but neither part. The well-known
            // text has to spell out all five points of each ring.
            g = geometry("2007", nullptr, numbers({"1", "1003", "3", "5", "1003", "3"}), {});
            for (double v : {x, y, x + w, y + h, x + 3 * w, y + 3 * h, x + 4 * w, y + 4 * h})
                g.ordinates.values.push_back(str(v)), g.ordinates.nulls.push_back(false);
            wkt = "MULTIPOLYGON(((" + str(x) + " " + str(y) + "," + str(x + w) + " " + str(y) +
                  "," + str(x + w) + " " + str(y + h) + "," + str(x) + " " + str(y + h) + "," +
                  str(x) + " " + str(y) + ")),((" + str(x + 3 * w) + " " + str(y + 3 * h) + "," +
                  str(x + 4 * w) + " " + str(y + 3 * h) + "," + str(x + 4 * w) + " " +
                  str(y + 4 * h) + "," + str(x + 3 * w) + " " + str(y + 4 * h) + "," +
                  str(x + 3 * w) + " " + str(y + 3 * h) + ")))";
            boxes.push_back({x, y, x + 4 * w, y + 4 * h});
            break;
        default: // a 3D line: the z is no part of the plane's answer
            // The ordinates come in threes, with 7 and 9 as the heights, and neither the text nor
            // the rectangle mentions them. The line falls from (x, y + h) to (x + w, y), so its
            // first point is not the lower corner of its rectangle.
            g = geometry("3002", nullptr, numbers({"1", "2", "1"}), {});
            for (double v : {x, y + h, 7.0, x + w, y, 9.0})
                g.ordinates.values.push_back(str(v)), g.ordinates.nulls.push_back(false);
            wkt = "LINESTRING(" + str(x) + " " + str(y + h) + "," + str(x + w) + " " + str(y) + ")";
            boxes.push_back({x, y, x + w, y + h});
            break;
        }
        if (g.ordinatesNull == false && g.ordinates.values.empty())
            g.ordinatesNull = true;
        shapes.push_back(std::move(g));
        wkts.push_back(wkt);
    }
    const OraObjectType* gt = findObjectType("MDSYS.SDO_GEOMETRY");
    std::vector<void*> objs;
    std::vector<int32_t> ids;
    // One flat buffer with 600 bytes for each row, since an array bind of strings steps by its
    // size from row to row. Row 2, counted from 0, starts at byte 1200.
    std::vector<char> wktBuf(wkts.size() * 600, 0);
    for (size_t i = 0; i < shapes.size(); ++i) {
        objs.push_back(&shapes[i]);
        ids.push_back(int32_t(i + 1));
        // Strictly less than 600 leaves room for the terminating zero, which the copy below
        // includes. Without this check a longer text would run into the next row's slot.
        ASSERT_LT(wkts[i].size(), 600u);
        std::memcpy(&wktBuf[i * 600], wkts[i].c_str(), wkts[i].size() + 1);
    }
    auto ins = s->newStatement();
    ASSERT_EQ(
        ins->prepare(std::string_view("INSERT INTO sdo_search (id, shape) VALUES (:1, :sdo1)")),
        kSuccess);
    ins->bindByPos(1, intBind(ids.data()));
    ins->bindObjects(":sdo1", gt, objs.data(), nullptr, uint32_t(objs.size()));
    ASSERT_EQ(ins->execute(uint32_t(objs.size()), ExecMode::Default), kSuccess)
        << ins->error().text;
    auto ref = s->newStatement();
    ASSERT_EQ(ref->prepare(std::string_view("INSERT INTO sdo_truth (id, wkt) VALUES (:1, :2)")),
              kSuccess);
    // The same ids go into both tables, so that the answers of the two can be compared as sets of
    // ids.
    ref->bindByPos(1, intBind(ids.data()));
    BindSpec wb;
    wb.value = wktBuf.data();
    wb.size = 600;
    wb.type = ext::STR;
    ref->bindByPos(2, wb);
    // This execution commits the session's transaction, and with it the shapes that were inserted
    // without a commit before.
    ASSERT_EQ(ref->execute(uint32_t(objs.size()), ExecMode::CommitOnSuccess), kSuccess)
        << ref->error().text;

    // The layer's spatial index: a GiST index over the column; a second
    // one on the column is the database's "exists already".
    const std::string ddl = "CREATE INDEX POSTGRES.A7_IX1 ON POSTGRES.SDO_SEARCH(SHAPE) INDEXTYPE "
                            "IS MDSYS.SPATIAL_INDEX  PARAMETERS('SDO_MAXLEVEL = 30,"
                            "SDO_COMMIT_INTERVAL = 100')";
    // The same text runs twice and then a different index name is tried. All three name the same
    // column, and the second and third give 29879, so it is the column that allows one spatial
    // index and not the name that clashes.
    ASSERT_EQ(run(*s, ddl), 0);
    EXPECT_EQ(run(*s, ddl), 29879);
    EXPECT_EQ(run(*s, "CREATE INDEX A8_IX1 ON SDO_SEARCH(SHAPE) INDEXTYPE IS "
                      "MDSYS.SPATIAL_INDEX PARAMETERS(' ')"),
              29879);
    {
        auto q = s->newStatement();
        ASSERT_EQ(
            q->prepare(std::string_view("select sdo_index_table from USER_SDO_INDEX_METADATA where "
                                        "sdo_index_name = :idx_name")),
            kSuccess);
        q->bindByName(":idx_name", textBind("A7_IX1"));
        char table[64] = {};
        DefineSpec d;
        d.value = table;
        d.size = sizeof table;
        d.type = ext::STR;
        q->define(1, d);
        ASSERT_EQ(q->execute(1, ExecMode::Default), kSuccess) << q->error().text;
        // The index is looked up by its upper-case name as Oracle's dictionary would hold it,
        // although the server's catalog has it as a7_ix1, the spelling the next query needs.
        EXPECT_STREQ(table, "SDO_SEARCH");
        auto am = s->newStatement();
        ASSERT_EQ(am->prepare(std::string_view(
                      "SELECT am.amname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_am am ON "
                      "am.oid = c.relam WHERE c.relname = 'a7_ix1'")),
                  kSuccess);
        char name[16] = {};
        // The define is reused for another buffer: value and size change and the string type
        // stays.
        d.value = name;
        d.size = sizeof name;
        am->define(1, d);
        ASSERT_EQ(am->execute(1, ExecMode::Default), kSuccess) << am->error().text;
        EXPECT_STREQ(name, "gist");
    }
    ASSERT_EQ(run(*s, "BEGIN DBMS_STATS.gather_table_stats ('POSTGRES','SDO_SEARCH'); END;"), 0);

    // Both searches build their window from the same four bind names, so windowIds can run either
    // text. The filter compares bounding rectangles, while the interaction test looks at the
    // shapes themselves.
    const std::string filter =
        "SELECT id FROM POSTGRES.SDO_SEARCH WHERE mdsys.sdo_filter(POSTGRES.SDO_SEARCH.SHAPE, "
        "MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,:elem_info1,:ordinates1), 'querytype=window') = "
        "'TRUE'";
    const std::string interact = "SELECT id FROM POSTGRES.SDO_SEARCH WHERE "
                                 "SDO_ANYINTERACT(POSTGRES.SDO_SEARCH.SHAPE, "
                                 "MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,:elem_info1,:ordinates1))"
                                 " = 'TRUE'";
    // The lower corners of the rectangles lie between 0 and 999, so the second window meets all
    // 300 and the fourth, wholly below zero, meets none. The fifth reaches beyond the range of the
    // corners, and the third is half a unit wide.
    const Box windows[] = {{100, 100, 300, 250}, {0, 0, 1000, 1000},   {500.5, 500.5, 501, 501},
                           {-50, -50, -10, -10}, {990, 0, 1100, 1100}, {250, 700, 420, 760}};
    size_t some = 0;
    for (const Box& w : windows) {
        SCOPED_TRACE(w.x0);
        std::set<int32_t> byBox;
        // Two rectangles meet when each begins no later than the other ends, in both directions.
        // Touching counts: a rectangle from x = 300 meets the window that ends at 300 if their y
        // ranges meet too. The filter must return exactly this set, not merely one that contains
        // it.
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].x0 <= w.x1 && boxes[i].x1 >= w.x0 && boxes[i].y0 <= w.y1 &&
                boxes[i].y1 >= w.y0)
                byBox.insert(int32_t(i + 1));
        EXPECT_EQ(windowIds(*s, filter, w.x0, w.y0, w.x1, w.y1), byBox);

        // The reference: PostGIS's own answer over the well-known texts.
        std::set<int32_t> exact;
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view(
                      "SELECT id FROM sdo_truth WHERE public.st_intersects("
                      "public.st_geomfromtext(wkt), public.st_makeenvelope(:x0, :y0, :x1, :y1))")),
                  kSuccess);
        // The four placeholders are bound by position in the order of the text, x0, y0, x1, y1.
        // The array must outlive the execution, as the binds point into it.
        double c[4] = {w.x0, w.y0, w.x1, w.y1};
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
            exact.insert(id);
            rc = q->fetch(1);
        }
        ASSERT_EQ(rc, kNoData) << q->error().text;
        EXPECT_EQ(windowIds(*s, interact, w.x0, w.y0, w.x1, w.y1), exact);
        // A shape that meets the window has a rectangle that meets it too, so the exact answer is
        // a subset. std::includes needs both ranges sorted, which iterating a std::set provides.
        EXPECT_TRUE(std::includes(byBox.begin(), byBox.end(), exact.begin(), exact.end()));
        // Counts the windows that select some shapes and leave others out, since an answer of
        // nothing or everything would say little about a search.
        if (!exact.empty() && exact.size() < boxes.size())
            ++some;
    }
    EXPECT_GE(some, 3u); // the windows are not all empty or all-covering

    // The extent of the column: the rectangle over every shape.
    Box all = boxes[0];
    // The union starts from the first rectangle, not from zeros, which would pull the minimum down
    // to 0. The right side is built completely before it is assigned, so all four values come from
    // the previous union.
    for (const Box& b : boxes)
        all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
               std::max(all.y1, b.y1)};
    // The aggregate reads the column directly, while the function receives the table and column
    // names as text binds. Both must return the same rectangle.
    for (const char* sql : {"SELECT SDO_AGGR_MBR(SHAPE) FROM POSTGRES.SDO_SEARCH ",
                            "SELECT MDSYS.SDO_TUNE.extent_of(:tname, :cname) FROM DUAL"}) {
        SCOPED_TRACE(sql);
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
        if (std::strstr(sql, ":tname")) {
            q->bindByName(":tname", textBind("POSTGRES.SDO_SEARCH"));
            q->bindByName(":cname", textBind("SHAPE"));
        }
        OraSdoGeometry mbr;
        void* o[] = {&mbr};
        int16_t ind = 5;
        ASSERT_EQ(q->defineObjects(1, gt, o, &ind, 1), kSuccess);
        ASSERT_EQ(q->execute(1, ExecMode::Default), kSuccess) << q->error().text;
        EXPECT_EQ(ind, 0);
        EXPECT_EQ(mbr.elemInfo.values, (std::vector<std::string>{"1", "1003", "3"}));
        ASSERT_EQ(mbr.ordinates.values.size(), 4u) << mbr.gtype.text; // the plane's (z dropped)
        // The numbers are compared as doubles, since the server may spell a computed coordinate in
        // another way than str does.
        EXPECT_EQ(std::stod(mbr.ordinates.values[0]), all.x0);
        EXPECT_EQ(std::stod(mbr.ordinates.values[1]), all.y0);
        EXPECT_EQ(std::stod(mbr.ordinates.values[2]), all.x1);
        EXPECT_EQ(std::stod(mbr.ordinates.values[3]), all.y1);
    }
    ASSERT_EQ(run(*s, "DROP INDEX A7_IX1 "), 0);
    // The second drop gives 1418, Oracle's number for an index that does not exist, which shows
    // that the first one really removed it.
    EXPECT_EQ(run(*s, "DROP INDEX A7_IX1 "), 1418);
}

// One committed metadata row is followed through its life: inserted, refused as a duplicate, read
// through two views and deleted. The coordinate system table is queried on the same session in
// between.
TEST(PgSdoObjects, MetadataViewsAndCoordinateSystemsAnswer) {
    ORA_NEED_PG();
    auto s = openSession();
    auto ins = s->newStatement();
    ASSERT_EQ(
        ins->prepare(std::string_view(
            "INSERT INTO USER_SDO_GEOM_METADATA (table_name,column_name,srid,diminfo) VALUES "
            "(:1,:2,:3,MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT(:4,:5,:6,:7),"
            "MDSYS.SDO_DIM_ELEMENT(:8,:9,:10,:11) ,MDSYS.SDO_DIM_ELEMENT(:12,:13,:14,:15)))")),
        kSuccess)
        << ins->error().text;
    int32_t srid = 8307;
    // Lower bound, upper bound and tolerance for each of three dimensions, in the order the
    // dimension constructor takes them after the name.
    double v[9] = {-180, 180, 0.05, -90, 90, 0.05, 0, 1000, 0.001};
    ins->bindByPos(1, textBind("ROADS"));
    ins->bindByPos(2, textBind("SHAPE"));
    ins->bindByPos(3, intBind(&srid));
    ins->bindByPos(4, textBind("X"));
    ins->bindByPos(8, textBind("Y"));
    ins->bindByPos(12, textBind("DEFAULT_3D"));
    // A dimension takes four positions, its name at 4, 8 or 12 and its numbers in the three that
    // follow. For k = 1 and j = 2 the position is 5 + 4 + 2 = 11 and the value v[5], the tolerance
    // of the second dimension.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            ins->bindByPos(uint32_t(5 + 4 * k + j), doubleBind(&v[3 * k + j]));
    ASSERT_EQ(ins->execute(1, ExecMode::CommitOnSuccess), kSuccess) << ins->error().text;
    // One row a table and column.
    EXPECT_EQ(ins->execute(1, ExecMode::CommitOnSuccess), kError);
    // Error 1 is Oracle's unique constraint violation. The queries below use the same session, so
    // the failure must not leave it in an aborted transaction, in which PostgreSQL refuses further
    // statements until a rollback.
    EXPECT_EQ(ins->error().code, 1);

    const OraObjectType* dt = findObjectType("MDSYS.SDO_DIM_ARRAY");
    for (const char* sql :
         {"SELECT table_name,column_name,diminfo ,srid FROM USER_SDO_GEOM_METADATA             "
          "WHERE TABLE_NAME = :table_name AND COLUMN_NAME = :column_name",
          "SELECT table_name,column_name,diminfo ,srid FROM ALL_SDO_GEOM_METADATA             "
          "WHERE OWNER = :owner_name AND TABLE_NAME = :table_name AND COLUMN_NAME = "
          ":column_name"}) {
        SCOPED_TRACE(sql);
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
        if (std::strstr(sql, ":owner_name"))
            q->bindByName(":owner_name", textBind("POSTGRES"));
        q->bindByName(":table_name", textBind("ROADS"));
        q->bindByName(":column_name", textBind("SHAPE"));
        char table[64] = {}, column[64] = {};
        // The same spec describes both text columns, with just the buffer changed between the two
        // defines. That works because a define keeps what the spec said when it was called.
        DefineSpec d;
        d.type = ext::STR;
        d.size = 64;
        d.value = table;
        q->define(1, d);
        d.value = column;
        q->define(2, d);
        OraSdoDimArray dims;
        void* o[] = {&dims};
        int16_t dind = 3;
        // The dimension array is the third column and the coordinate system the fourth, in the
        // order of the select list. Both indicators start at 3, so the 0 checked for the array has
        // to come from the fetch.
        q->defineObjects(3, dt, o, &dind, 1);
        int32_t got = 0;
        int16_t sind = 3;
        DefineSpec sd;
        sd.value = &got;
        sd.size = 4;
        sd.type = ext::INT;
        sd.ind = &sind;
        q->define(4, sd);
        ASSERT_EQ(q->execute(1, ExecMode::Default), kSuccess) << q->error().text;
        EXPECT_STREQ(table, "ROADS");
        EXPECT_STREQ(column, "SHAPE");
        EXPECT_EQ(got, 8307);
        EXPECT_EQ(dind, 0);
        ASSERT_EQ(dims.elements.size(), 3u);
        EXPECT_EQ(dims.elements[0].name, "X");
        // Bounds are compared as numbers because they were bound as doubles, which leaves their
        // spelling to the server.
        EXPECT_EQ(std::stod(dims.elements[0].lb.text), -180);
        EXPECT_EQ(std::stod(dims.elements[1].ub.text), 90);
        EXPECT_EQ(std::stod(dims.elements[2].tolerance.text), 0.001);
        EXPECT_EQ(dims.elements[2].name, "DEFAULT_3D");
    }

    // The geodetic test and the text of a coordinate system.
    {
        auto q = s->newStatement();
        ASSERT_EQ(
            q->prepare(std::string_view(
                "select srid from MDSYS.cs_srs where srid= :srid and wktext like 'GEOGCS%' ")),
            kSuccess);
        int32_t id = 0, out = 0;
        q->bindByName(":srid", intBind(&id));
        DefineSpec d;
        d.value = &out;
        d.size = 4;
        d.type = ext::INT;
        q->define(1, d);
        // The statement is prepared and bound once, and each run picks up the new value of id. The
        // first two systems are geographic and give a row. 32611 exists but its text begins with
        // PROJCS, so the filter on GEOGCS leaves it out, and 999999 gives no row either.
        for (int32_t sr : {8307, 4326, 32611, 999999}) {
            id = sr;
            out = 0;
            int rc = q->execute(1, ExecMode::Default);
            EXPECT_EQ(rc, sr == 8307 || sr == 4326 ? kSuccess : kNoData) << sr;
        }
        auto w = s->newStatement();
        ASSERT_EQ(w->prepare(std::string_view("SELECT wktext from MDSYS.CS_SRS WHERE srid = :id")),
                  kSuccess);
        id = 32611;
        w->bindByName(":id", intBind(&id));
        char text[4092] = {};
        d.value = text;
        d.size = sizeof text;
        d.type = ext::STR;
        w->define(1, d);
        ASSERT_EQ(w->execute(1, ExecMode::Default), kSuccess) << w->error().text;
        // Searching backwards from position 0 can match at the start alone, so this tests for a
        // prefix without fixing the rest of the text.
        EXPECT_EQ(std::string(text).rfind("PROJCS[\"WGS 84 / UTM zone 11N\"", 0), 0u) << text;
    }

    // The user's view removes the user's row.
    auto del = s->newStatement();
    ASSERT_EQ(del->prepare(std::string_view("DELETE FROM USER_SDO_GEOM_METADATA WHERE "
                                            "TABLE_NAME = :1 AND COLUMN_NAME = :2")),
              kSuccess);
    del->bindByPos(1, textBind("ROADS"));
    del->bindByPos(2, textBind("SHAPE"));
    ASSERT_EQ(del->execute(1, ExecMode::CommitOnSuccess), kSuccess) << del->error().text;
    // The delete finds the row that the insert committed, and the failed second insert has added
    // none, so the count is 1.
    EXPECT_EQ(del->rowCount(), 1u);
}

// The texts the database layer writes for its geometry layers, in the order
// a layer's life runs them: definitions run, the others prepare (and
// describe) against the tables the definitions made.
TEST(PgSdoObjects, TheLayersTextsTranslateAndPrepare) {
    ORA_NEED_PG();
    auto s = openSession();
    struct Text {
        // True runs the text, and false has it described without being run. The inserts, updates
        // and deletes of the list thus change no rows and need no values for their binds.
        bool ddl;
        const char* sql;
    };
    std::string entityUpdate =
        "UPDATE POSTGRES.SDO_PT x SET x.SHAPE = NULL  WHERE x.SHAPE.SDO_GTYPE IN (";
    // Gives the list :0,:1 and so on up to :35, with the first one written without a comma. The
    // test for NULL after it also takes rows whose geometry has no type, which an IN list would
    // pass over.
    for (int k = 0; k < 36; ++k)
        entityUpdate += (k ? ",:" : ":") + std::to_string(k);
    entityUpdate += ") OR x.SHAPE.SDO_GTYPE is NULL";
    // The order matters: a text can be described only after the tables it names were created, and
    // A9_IX1 can be created on SDO_AR only because it was dropped from SDO_PT before. The list
    // holds a pointer into entityUpdate, which must not change from here on.
    const Text texts[] = {
        {true, "CREATE TABLE SDO_PT (OBJECTID NUMBER(38) NOT NULL, NAME NVARCHAR2(32), SHAPE "
               "MDSYS.SDO_GEOMETRY)"},
        {true, "CREATE TABLE sdo_geom_metadata (table_name NVARCHAR2(32), column_name "
               "NVARCHAR2(32), diminfo MDSYS.SDO_DIM_ARRAY)"},
        {false, "INSERT INTO SDO_GEOM_METADATA (table_name,column_name,diminfo) VALUES "
                "(:1,:2,MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT(:3,:4,:5,:6),"
                "MDSYS.SDO_DIM_ELEMENT(:7,:8,:9,:10)))"},
        {false, "INSERT INTO USER_SDO_GEOM_METADATA (table_name,column_name,diminfo) VALUES "
                "(:1,:2,MDSYS.SDO_DIM_ARRAY(MDSYS.SDO_DIM_ELEMENT(:3,:4,:5,:6),"
                "MDSYS.SDO_DIM_ELEMENT(:7,:8,:9,:10)))"},
        {false, "SELECT table_name,column_name,diminfo   FROM SDO_GEOM_METADATA             WHERE "
                "TABLE_NAME = :table_name AND COLUMN_NAME = :column_name"},
        {false, "DELETE FROM USER_SDO_GEOM_METADATA WHERE TABLE_NAME = :1 AND COLUMN_NAME = :2"},
        {false, "select srid from MDSYS.cs_srs where srid= :srid and wktext like 'GEOGCS%' "},
        {false, "SELECT wktext from MDSYS.CS_SRS WHERE srid = :id"},
        {false, "SELECT view_name FROM all_views WHERE owner = :owner AND view_name = :view_table"},
        {false, "INSERT INTO POSTGRES.SDO_PT (OBJECTID,NAME,SHAPE) VALUES (:1,:2,:sdo1)"},
        {false, "UPDATE POSTGRES.SDO_PT SET NAME = :a1,SHAPE = :sdo1 WHERE OBJECTID = :a2"},
        {false, "SELECT SHAPE from POSTGRES.SDO_PT"},
        {false, "SELECT * FROM POSTGRES.SDO_PT"},
        {false, "SELECT POSTGRES.SDO_PT.NAME,POSTGRES.SDO_PT.SHAPE,POSTGRES.SDO_PT.OBJECTID  FROM "
                "POSTGRES.SDO_PT WHERE mdsys.sdo_filter(POSTGRES.SDO_PT.SHAPE, "
                "MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,:elem_info1,:ordinates1), "
                "'querytype=window') = 'TRUE' AND NAME IS NOT NULL"},
        {false,
         "SELECT POSTGRES.SDO_PT.SHAPE,POSTGRES.SDO_PT.OBJECTID  FROM POSTGRES.SDO_PT WHERE "
         "mdsys.sdo_filter(POSTGRES.SDO_PT.SHAPE, "
         "MDSYS.SDO_CS.VIEWPORT_TRANSFORM(MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,:elem_info1,"
         ":ordinates1),:srid3), 'querytype=window') = 'TRUE'"},
        {false,
         "SELECT b.SHAPE,b.OBJECTID FROM POSTGRES.SDO_PT b WHERE mdsys.sdo_filter(b.SHAPE, "
         "MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,:elem_info1,:ordinates1), "
         "'querytype=window') = 'TRUE' UNION ALL SELECT a.SHAPE,a.OBJECTID FROM "
         "POSTGRES.SDO_PT a WHERE mdsys.sdo_filter(a.SHAPE, "
         "MDSYS.SDO_CS.VIEWPORT_TRANSFORM(MDSYS.SDO_GEOMETRY(:gtype2,:srid2,NULL,:elem_info2,"
         ":ordinates2),:srid4), 'querytype=window') = 'TRUE'"},
        {false, "SELECT OBJECTID FROM POSTGRES.SDO_PT WHERE SDO_ANYINTERACT(POSTGRES.SDO_PT.SHAPE, "
                "MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,:elem_info1,:ordinates1)) = 'TRUE'"},
        {false, "SELECT MDSYS.SDO_TUNE.extent_of(:tname, :cname) FROM DUAL"},
        {false, "SELECT SDO_AGGR_MBR(SHAPE) FROM POSTGRES.SDO_PT  where ( OBJECTID > 10 )"},
        {false, entityUpdate.c_str()},
        {true, "CREATE INDEX POSTGRES.A9_IX1 ON POSTGRES.SDO_PT(SHAPE) INDEXTYPE IS "
               "MDSYS.SPATIAL_INDEX  PARAMETERS('SDO_MAXLEVEL = 30,SDO_COMMIT_INTERVAL = 100, "
               "SDO_LEVEL=8')"},
        {false, "select sdo_index_table from USER_SDO_INDEX_METADATA where sdo_index_name = "
                ":idx_name"},
        {true, "BEGIN DBMS_STATS.gather_table_stats ('POSTGRES','SDO_PT'); END;"},
        {true, "ALTER INDEX A9_IX1 REBUILD "},
        {true, "DROP INDEX A9_IX1 "},
        // An index without parameters (of a layer whose keyword gives none).
        {true, "CREATE TABLE SDO_AR (OBJECTID NUMBER(38) NOT NULL, SHAPE MDSYS.SDO_GEOMETRY)"},
        {true, "CREATE INDEX POSTGRES.A9_IX1 ON POSTGRES.SDO_AR(SHAPE) INDEXTYPE IS "
               "MDSYS.SPATIAL_INDEX "},
        // A copied table's index, of the parameters its keyword gives.
        {true, "CREATE TABLE SDO_LN (OBJECTID NUMBER(38) NOT NULL, SHAPE MDSYS.SDO_GEOMETRY)"},
        {true, "CREATE INDEX SDO_LN_IX ON SDO_LN(SHAPE) INDEXTYPE IS MDSYS.SPATIAL_INDEX  "
               "PARAMETERS(' ')"},
    };
    // A text that fails to prepare ends the test, while a failed execution is recorded and the
    // loop goes on. The trace prints the text concerned in both cases.
    for (const Text& t : texts) {
        SCOPED_TRACE(t.sql);
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view(t.sql)), kSuccess) << st->error().text;
        EXPECT_EQ(st->execute(1, t.ddl ? ExecMode::Default : ExecMode::DescribeOnly), kSuccess)
            << st->error().text;
    }
    // What the describes of the geometry column give the layer: a named
    // type of MDSYS.
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("SELECT * FROM POSTGRES.SDO_PT")), kSuccess);
    ASSERT_EQ(st->execute(1, ExecMode::DescribeOnly), kSuccess);
    ColumnDesc cd;
    // describe counts columns from 1 and the vector below from 0, so column 3 here and cols[2]
    // there are the same geometry column, reached by two separate routes.
    ASSERT_EQ(st->describe(3, cd), kSuccess);
    EXPECT_EQ(cd.type, 108);
    EXPECT_EQ(cd.typeSchema, "MDSYS");
    EXPECT_EQ(cd.typeName, "SDO_GEOMETRY");
    std::vector<ColumnDesc> cols;
    ASSERT_EQ(s->describeTable("POSTGRES", "SDO_PT", cols), kSuccess);
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[2].type, 108);
    EXPECT_EQ(cols[2].typeName, "SDO_GEOMETRY");
}

// A raster value: its numbers, its extent nested in it, its raster data
// table and its metadata document go into a raster column and come back by
// fetch; the metadata reads answer from the stored document; a NULL value
// stays NULL.
TEST(PgSdoObjects, RastersRoundTripThroughObjectBindsAndDefines) {
    // The text conversions are checked first, ahead of the cluster requirement, so they run
    // without a cluster too.
    const OraObjectType* rt = findObjectType("MDSYS.SDO_GEORASTER");
    ASSERT_NE(rt, nullptr);
    OraSdoGeoRaster in;
    in.null = false;
    in.rasterType = num("21001");
    // The extent is a composite inside the raster's composite, with arrays of its own, so its text
    // is quoted at one level more than a geometry standing alone.
    in.spatialExtent =
        geometry("2003", nullptr, numbers({"1", "1003", "3"}), numbers({"0", "0", "640", "480"}));
    in.dataTableNull = false;
    in.dataTable = "ZEL_RDT_3";
    in.rasterId = num("17");
    in.metadataNull = false;
    // The document carries double quotes in its attributes, which the composite's text must escape
    // and give back unchanged.
    in.metadata = "<georasterMetadata xmlns=\"urn:zel:georaster\">"
                  "<rasterInfo><cellDepth>8BIT_U</cellDepth><dimensionSize type=\"COLUMN\">"
                  "<size>640</size></dimensionSize></rasterInfo></georasterMetadata>";
    OraError err;
    std::string text;
    ASSERT_TRUE(objectToPg(*rt, &in, text, err)) << err.text;
    OraSdoGeoRaster back;
    ASSERT_TRUE(objectFromPg(*rt, text, &back, err)) << text;
    EXPECT_EQ(back.rasterId.text, "17");
    EXPECT_EQ(back.spatialExtent.ordinates.values,
              (std::vector<std::string>{"0", "0", "640", "480"}));
    EXPECT_EQ(back.metadata, in.metadata);
    // A composite of four fields where five belong, a nested geometry that is never closed, and a
    // raster type that is no number.
    for (const char* t : {"(1,,,)", "(1,\"(2003\",x,2,)", "(x,,,,)"})
        EXPECT_FALSE(objectFromPg(*rt, t, &back, err)) << t;

    ORA_NEED_PG();
    auto s = openSession();
    ASSERT_EQ(run(*s, "CREATE TABLE geor_rt (id NUMBER(10) NOT NULL, raster SDO_GEORASTER)"), 0);
    OraSdoGeoRaster nil;
    void* ins[] = {&in, &nil};
    int32_t ids[] = {1, 2};
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("INSERT INTO geor_rt (id, raster) VALUES (:id, :geor)")),
              kSuccess)
        << st->error().text;
    BindSpec ib;
    ib.value = ids;
    ib.size = 4;
    ib.type = ext::INT;
    ASSERT_EQ(st->bindByName(":id", ib), kSuccess);
    ASSERT_EQ(st->bindObjects(":geor", rt, ins, nullptr, 2), kSuccess);
    ASSERT_EQ(st->execute(2, ExecMode::Default), kSuccess) << st->error().text;

    auto q = s->newStatement();
    // The second column reads a value out of the document through the raster's attribute. The path
    // picks the dimension whose type is COLUMN, and the last argument ties the document's default
    // namespace to the path, whose names carry no prefix.
    ASSERT_EQ(q->prepare(std::string_view(
                  "SELECT t.raster, EXTRACTVALUE(t.raster.metadata, "
                  "'/georasterMetadata/rasterInfo/dimensionSize[@type=\"COLUMN\"]/size', "
                  "'xmlns=\"urn:zel:georaster\"') FROM geor_rt t "
                  "ORDER BY t.id")),
              kSuccess)
        << q->error().text;
    OraSdoGeoRaster out[2];
    void* outs[] = {&out[0], &out[1]};
    int16_t inds[2] = {5, 5};
    // Two rows of 16 bytes lying next to each other, as the define steps by its size: the second
    // row's text starts at byte 16.
    char size[2][16] = {};
    // These start at 0, so the -1 expected for the second row must have been written by the fetch.
    int16_t sizeInds[2] = {0, 0};
    ASSERT_EQ(q->defineObjects(1, rt, outs, inds, 2), kSuccess);
    DefineSpec d;
    d.value = size;
    d.size = 16;
    d.type = ext::STR;
    d.ind = sizeInds;
    ASSERT_EQ(q->define(2, d), kSuccess);
    ASSERT_EQ(q->execute(2, ExecMode::Default), kSuccess) << q->error().text;
    EXPECT_EQ(inds[0], 0);
    EXPECT_EQ(out[0].rasterType.text, "21001");
    EXPECT_EQ(out[0].dataTable, "ZEL_RDT_3");
    EXPECT_EQ(out[0].spatialExtent.elemInfo.values, (std::vector<std::string>{"1", "1003", "3"}));
    // The stored document is searched for one element and not compared as a whole, so the check
    // does not depend on how the server writes the rest.
    EXPECT_NE(out[0].metadata.find("<size>640</size>"), std::string::npos) << out[0].metadata;
    EXPECT_STREQ(size[0], "640");
    EXPECT_EQ(inds[1], -1);
    EXPECT_TRUE(out[1].null);
    // A NULL raster has no document to read, so the extracted value is NULL too and not an empty
    // text.
    EXPECT_EQ(sizeInds[1], -1);
    run(*s, "DROP TABLE geor_rt");
}
