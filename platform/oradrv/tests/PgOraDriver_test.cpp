// The PostgreSQL driver against the test cluster: values of every external
// type, the Oracle numbers of failures, Oracle's transaction behaviour,
// array binds and piecewise values.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "OraErrorMap.h"
#include "OraStmtCore.h"
#include "OraToPg.h"
#include "PgBinaryValues.h"
#include "PgTestDb.h"

using namespace oradrv;

namespace {

std::unique_ptr<OraSession> openPg(bool utf16 = false) {
    PgOptions o = oratest::pgOptions();
    o.utf16Text = utf16;
    auto s = makePgSession(o);
    EXPECT_EQ(s->open(ConnectInfo{"postgres", "", ""}), kSuccess) << s->error().text;
    return s;
}

// Runs a statement without binds: 0 or the Oracle number of its failure.
int run(OraSession& s, const char* sql) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != kSuccess)
        return st->error().code;
    return st->execute(1, ExecMode::Default) == kError ? st->error().code : 0;
}

long long scalar(OraSession& s, const char* sql) {
    auto st = s.newStatement();
    EXPECT_EQ(st->prepare(std::string_view(sql)), kSuccess) << st->error().text;
    int64_t v = -1;
    int16_t ind = 0;
    DefineSpec d;
    d.value = &v;
    d.size = 8;
    d.type = ext::INT;
    d.ind = &ind;
    st->define(1, d);
    int rc = st->execute(1, ExecMode::Default);
    EXPECT_EQ(rc, kSuccess) << sql << ": " << st->error().text;
    return v;
}

BindSpec bindOf(void* v, int32_t size, uint16_t type, uint16_t* alen = nullptr) {
    BindSpec b;
    b.value = v;
    b.size = size;
    b.type = type;
    b.alen = alen;
    return b;
}

DefineSpec defineOf(void* v, int32_t size, uint16_t type, uint16_t* rlen = nullptr,
                    int16_t* ind = nullptr) {
    DefineSpec d;
    d.value = v;
    d.size = size;
    d.type = type;
    d.rlen = rlen;
    d.ind = ind;
    return d;
}

// The id column of the row of `table` that the bound row id (a text of
// `size` bytes) names.
void idAtRowId(OraSession& s, const char* table, char* rowid, int32_t size, int32_t& id) {
    auto q = s.newStatement();
    std::string sql = std::string("SELECT id FROM ") + table + " WHERE ROWID = :r";
    ASSERT_EQ(q->prepare(std::string_view(sql)), kSuccess);
    q->bindByName(":r", bindOf(rowid, size, ext::STR));
    DefineSpec d;
    d.value = &id;
    d.size = 4;
    d.type = ext::INT;
    q->define(1, d);
    ASSERT_EQ(q->execute(1, ExecMode::Default), kSuccess) << rowid << q->error().text;
}

} // namespace

TEST(PgOraDriver, EveryExternalTypeRoundTrips) {
    ORA_NEED_PG();
    auto s = openPg(true);
    ASSERT_EQ(run(*s, "CREATE TABLE rt (c_chr VARCHAR2(40), c_nchr NVARCHAR2(40), c_fix CHAR(6), "
                      "c_num NUMBER, c_int NUMBER(20), c_flt FLOAT, c_dat DATE, c_raw RAW(100), "
                      "c_lr LONG RAW, c_long LONG, c_blob BLOB, c_clob CLOB)"),
              0);
    struct Case {
        const char* column;
        uint16_t type;
        std::string in;  // bytes bound
        std::string out; // bytes fetched with the same type (empty: same as in)
        int32_t defineSize;
    };
    auto u16 = [](const std::u16string& w) {
        return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2);
    };
    auto num = [](const char* t, bool varnum) {
        uint8_t b[21];
        size_t n = 0;
        numberFromText(t, b, n);
        std::string s(reinterpret_cast<char*>(b), n);
        return varnum ? std::string(1, static_cast<char>(n)) + s : s;
    };
    auto raw = [](auto v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
    std::string vcs = raw(static_cast<uint16_t>(8)) + u16(u"Gr\u00fc\u00df");
    const uint8_t date[7] = {120, 126, 12, 17, 15, 27, 45}; // 2026-12-17 14:26:44
    std::vector<Case> cases = {
        {"c_chr", ext::CHR, u16(u"Stra\u00dfe \u20ac"), "", 80},
        {"c_nchr", ext::STR, u16(u"\u65e5\u672c") + std::string(2, '\0'), "", 80},
        {"c_chr", ext::VCS, vcs, "", 82},
        {"c_fix", ext::AFC, u16(u"ab"), u16(u"ab    "), 12},
        {"c_long", ext::LNG, u16(u"long text"), "", 80},
        {"c_int", ext::INT, raw(static_cast<int32_t>(-123456)), "", 4},
        {"c_int", ext::INT, raw(static_cast<int64_t>(9007199254740993LL)), "", 8},
        {"c_int", ext::INT, raw(static_cast<int16_t>(-7)), "", 2},
        {"c_int", ext::UIN, raw(static_cast<uint32_t>(4000000000u)), "", 4},
        {"c_num", ext::FLT, raw(0.1), "", 8},
        {"c_flt", ext::FLT, raw(1.5f), "", 4},
        {"c_num", ext::VNU, num("-12345.678", true), "", 22},
        {"c_num", ext::NUM, num("3.14159265358979323846264338327950288", false), "", 21},
        {"c_dat", ext::DAT, std::string(reinterpret_cast<const char*>(date), 7), "", 7},
        {"c_raw", ext::BIN, std::string("\x00\x01\xff\x7f", 4), "", 100},
        {"c_lr", ext::LBI, std::string(3000, '\x5a') + std::string("\x00\x80", 2), "", 4000},
        {"c_blob", ext::BLOB, std::string("\x00\xfe\x01lob", 6), "", 100},
        {"c_clob", ext::CLOB, u16(u"clob \u00e9t\u00e9"), "", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " type " + std::to_string(c.type));
        ASSERT_EQ(run(*s, "DELETE FROM rt"), 0);
        std::string ins = std::string("INSERT INTO rt (") + c.column + ") VALUES (:v)";
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view(ins)), kSuccess);
        std::string in = c.in;
        uint16_t alen = static_cast<uint16_t>(in.size());
        ASSERT_EQ(
            st->bindByName(":v", bindOf(&in[0], static_cast<int32_t>(in.size()), c.type, &alen)),
            kSuccess);
        ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
        EXPECT_EQ(st->rowCount(), 1u);

        std::string sel = std::string("SELECT ") + c.column + " FROM rt";
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view(sel)), kSuccess);
        std::string out(static_cast<size_t>(c.defineSize), '\x01');
        int16_t ind = 5;
        uint16_t rlen = 0;
        DefineSpec d;
        d.value = &out[0];
        d.size = c.defineSize;
        d.type = c.type;
        d.ind = &ind;
        d.rlen = &rlen;
        ASSERT_EQ(q->define(1, d), kSuccess);
        ASSERT_EQ(q->execute(1, ExecMode::Default), kSuccess) << q->error().text;
        EXPECT_EQ(ind, 0);
        std::string want = c.out.empty() ? c.in : c.out;
        if (c.type == ext::STR)
            out.resize(want.size());
        else if (c.type == ext::VCS)
            out.resize(2 + out[0]);
        else
            out.resize(rlen);
        EXPECT_EQ(out, want);
    }
}

TEST(PgOraDriver, CollectionBindAndDescribe) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE dsc (id NUMBER(10) NOT NULL, amount NUMBER(10,2), "
                      "name VARCHAR2(40), born DATE, pic LONG RAW, doc CLOB, "
                      "f FLOAT(64), \"Mixed\" INTEGER)"),
              0);
    ASSERT_EQ(run(*s, "INSERT INTO dsc (id) VALUES (1)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO dsc (id) VALUES (2)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO dsc (id) VALUES (3)"), 0);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view(
                  "SELECT COUNT(*) FROM dsc WHERE id IN (select t.column_value from table "
                  "(CAST (:numtab as zel.ZELNumTab)) t)")),
              kSuccess)
        << st->error().text;
    OraNumberTable tab;
    tab.values = {"1", "3", "7"};
    ASSERT_EQ(st->bindObject(":numtab", &tab, nullptr), kSuccess);
    int32_t n = 0;
    DefineSpec d;
    d.value = &n;
    d.size = 4;
    d.type = ext::INT;
    st->define(1, d);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    EXPECT_EQ(n, 2);

    struct Want {
        const char* name;
        uint16_t type;
        int16_t precision, scale;
        uint8_t nullable;
    } want[] = {{"ID", 2, 10, 0, 0},   {"AMOUNT", 2, 10, 2, 1}, {"NAME", 1, 0, 0, 1},
                {"BORN", 12, 0, 0, 1}, {"PIC", 24, 0, 0, 1},    {"DOC", 112, 0, 0, 1},
                {"F", 2, 64, -127, 1}, {"Mixed", 2, 38, 0, 1}};
    auto q = s->newStatement();
    ASSERT_EQ(q->prepare(std::string_view("SELECT * FROM dsc")), kSuccess);
    uint32_t cols = 0;
    ASSERT_EQ(q->columnCount(cols), kSuccess) << q->error().text;
    ASSERT_EQ(cols, 8u);
    std::vector<ColumnDesc> table;
    ASSERT_EQ(s->describeTable("POSTGRES", "DSC", table), kSuccess) << s->error().text;
    ASSERT_EQ(table.size(), 8u);
    EXPECT_EQ(table[0].name, "ID");
    EXPECT_EQ(table[0].nullable, 0);
    EXPECT_EQ(table[4].type, 24);
    for (uint32_t i = 0; i < cols; ++i) {
        ColumnDesc c;
        ASSERT_EQ(q->describe(i + 1, c), kSuccess);
        EXPECT_EQ(c.name, want[i].name);
        EXPECT_EQ(c.type, want[i].type) << c.name;
        if (c.type == 2) {
            EXPECT_EQ(c.precision, want[i].precision) << c.name;
            EXPECT_EQ(c.scale, want[i].scale) << c.name;
        }
        EXPECT_EQ(c.nullable, want[i].nullable) << c.name;
    }
    // Executed again, the statement describes the same columns; after the
    // session's data definition it describes them as they are now.
    auto nullableOf = [&](uint32_t pos) {
        ColumnDesc c;
        EXPECT_EQ(q->execute(0, ExecMode::Default), kSuccess) << q->error().text;
        EXPECT_EQ(q->describe(pos, c), kSuccess);
        return c.nullable;
    };
    EXPECT_EQ(nullableOf(2), 1);
    EXPECT_EQ(nullableOf(2), 1);
    ASSERT_EQ(run(*s, "UPDATE dsc SET amount = 0"), 0);
    ASSERT_EQ(run(*s, "ALTER TABLE dsc MODIFY (amount NOT NULL)"), 0);
    EXPECT_EQ(nullableOf(2), 0);
    EXPECT_EQ(nullableOf(1), 0);
    // A number table read back: its elements and NULLs.
    auto back = s->newStatement();
    ASSERT_EQ(
        back->prepare(std::string_view("SELECT zel_t FROM (SELECT ARRAY[1.5, NULL, -3]::numeric[] "
                                       "AS zel_t FROM DUAL) x")),
        kSuccess)
        << back->error().text;
    OraNumberTable got;
    int16_t gotInd = 5;
    ASSERT_EQ(back->defineObject(1, &got, &gotInd), kSuccess);
    ASSERT_EQ(back->execute(1, ExecMode::Default), kSuccess) << back->error().text;
    EXPECT_EQ(gotInd, 0);
    EXPECT_EQ(got.values, (std::vector<std::string>{"1.5", "", "-3"}));
    EXPECT_EQ(got.nulls, (std::vector<bool>{false, true, false}));

    ColumnDesc name;
    ASSERT_EQ(q->describe(3, name), kSuccess);
    EXPECT_EQ(name.size, 40);
    EXPECT_EQ(s->describeTable("NOBODY", "NOTHING", table), kError);
    EXPECT_EQ(s->error().code, 4043);
}

TEST(PgOraDriver, FailuresCarryOracleNumbers) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE em (id NUMBER(10) PRIMARY KEY, code VARCHAR2(3), "
                      "must NUMBER NOT NULL)"),
              0);
    ASSERT_EQ(run(*s, "INSERT INTO em VALUES (1, 'a', 1)"), 0);
    ASSERT_EQ(run(*s, "CREATE SEQUENCE em_seq START WITH 1 NOCACHE NOCYCLE ORDER"), 0);
    struct Case {
        const char* sql;
        int ora;
    } cases[] = {
        {"SELECT * FROM no_such_table", 942},
        {"SELECT no_such_column FROM em", 904},
        // A qualifier that names no table of the statement: Oracle's
        // invalid identifier, not a missing table.
        {"SELECT shape.area FROM em", 904},
        {"UPDATE em SET code = 'x' WHERE shape.area > 1", 904},
        {"SELECT id FROM em WHERE", 920},
        {"CREATE TABLE em (id NUMBER)", 955},
        {"INSERT INTO em VALUES (1, 'b', 1)", 1},
        {"INSERT INTO em (id, code) VALUES (2, 'b')", 1400},
        {"INSERT INTO em VALUES (3, 'abcd', 1)", 12899},
        {"SELECT 1/0 FROM DUAL", 1476},
        {"SELECT TO_NUMBER('x1') FROM DUAL", 1722},
        {"DROP INDEX no_such_index", 1418},
        {"DROP SEQUENCE no_such_seq", 2289},
        {"SELECT no_such_seq.NEXTVAL FROM DUAL", 2289},
        {"SELECT em_seq.CURRVAL FROM DUAL", 8002},
        {"SELECT nosuch FROM DUAL CONNECT BY level < 3", 3001},
        {"INSERT INTO em VALUES (123456789012, 'c', 1)", 1438},
        // Indexes: a name in use, a column list already indexed (the primary
        // key's, or another index's), a unique index over duplicates.
        {"CREATE INDEX em_code_ix ON em (code) PCTFREE 5", 0},
        {"CREATE INDEX em_code_ix ON em (must)", 955},
        {"CREATE INDEX em_code_ix2 ON em (code)", 1408},
        {"CREATE INDEX em_id_ix ON em (id)", 1408},
        {"CREATE INDEX em_code_must_ix ON em (code, must)", 0},
        {"CREATE INDEX em_must_code_ix ON em (must, code)", 0},
        {"CREATE UNIQUE INDEX em_dup2_ux ON em_dup2 (v)", 1452},
        // Columns and constraints.
        {"ALTER TABLE em ADD (code VARCHAR2(3))", 1430},
        {"ALTER TABLE em ADD CONSTRAINT em_pk2 PRIMARY KEY (code)", 2260},
        {"INSERT INTO em_child VALUES (99)", 2291},
        {"INSERT INTO em_child VALUES (1)", 0},
        {"DELETE FROM em WHERE id = 1", 2292},
        {"ALTER TABLE em_child ADD CONSTRAINT em_child_fk2 FOREIGN KEY (id) REFERENCES em (id)",
         2275},
        {"INSERT INTO em_dup (v) VALUES (1)", 0},
        {"ALTER TABLE em_child ADD CONSTRAINT em_child_fk3 FOREIGN KEY (id) REFERENCES em_dup (v)",
         0},
        {"ALTER TABLE em_dup ADD CONSTRAINT em_dup_fk FOREIGN KEY (v) REFERENCES em (id)", 2298},
        {"ALTER TABLE em_dup MODIFY (w NOT NULL)", 2296},
        {"ALTER TABLE em_dup DISABLE CONSTRAINT no_such", 2431},
        {"ALTER TABLE em_dup DROP CONSTRAINT no_such", 2443},
        {"DROP TABLE no_such_table", 942},
        {"DROP PROCEDURE no_such_proc", 4043},
        {"SELECT * FROM no_such_owner.t", 942},
        {"SELECT no_such_owner.s.NEXTVAL FROM DUAL", 2289},
        {"LOCK TABLE no_such_table IN EXCLUSIVE MODE NOWAIT", 942},
        // A view is no table to drop: no table of the name, as Oracle says;
        // dropped as a view it is gone.
        {"CREATE VIEW em_v AS SELECT id FROM em", 0},
        {"DROP TABLE em_v", 942},
        {"DROP VIEW em_v", 0},
        {"DROP VIEW em_v", 942},
    };
    ASSERT_EQ(run(*s, "CREATE TABLE em_dup (v NUMBER(10), w NUMBER, CONSTRAINT em_dup_uk UNIQUE "
                      "(v))"),
              0);
    ASSERT_EQ(run(*s, "CREATE TABLE em_child (id NUMBER(10), CONSTRAINT em_child_fk FOREIGN KEY "
                      "(id) REFERENCES em (id))"),
              0);
    ASSERT_EQ(run(*s, "INSERT INTO em_dup (v) VALUES (77)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO em_dup (v) VALUES (NULL)"), 0);
    ASSERT_EQ(run(*s, "CREATE TABLE em_dup2 (v NUMBER)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO em_dup2 VALUES (5)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO em_dup2 VALUES (5)"), 0);
    for (const Case& c : cases)
        EXPECT_EQ(run(*s, c.sql), c.ora) << c.sql;
    EXPECT_EQ(scalar(*s, "SELECT em_seq.NEXTVAL FROM DUAL"), 1);
    // An outer join keeps the rows without a partner; a condition without
    // the marker still filters after the join.
    ASSERT_EQ(run(*s, "CREATE TABLE oj_b (id NUMBER, v NUMBER)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO oj_b VALUES (1, 7)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO em VALUES (2, 'b', 1)"), 0);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM em e, oj_b b WHERE e.id = b.id (+)"), 2);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM em e, oj_b b WHERE e.id = b.id (+) AND b.v IS NULL"),
              1);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM em e, oj_b b WHERE e.id = b.id (+) AND b.v (+) = 8"),
              2);
    EXPECT_EQ(scalar(*s, "SELECT em_seq.CURRVAL FROM DUAL"), 1);
    // States no statement here can produce.
    struct StateCase {
        const char* state;
        const char* sql;
        int ora;
    } states[] = {{"28P01", "", 1017},
                  {"55P03", "LOCK TABLE t IN EXCLUSIVE MODE NOWAIT", 54},
                  {"40P01", "UPDATE t SET a = 1", 60},
                  {"08006", "SELECT 1 FROM DUAL", 3113},
                  {"42704", "DROP TRIGGER tr", 4080},
                  {"42704", "ALTER TRIGGER tr ENABLE", 4080},
                  {"42704", "ALTER TABLE t DROP PRIMARY KEY CASCADE", 2441},
                  {"42704", "GRANT SELECT ON t TO nobody", 1917},
                  {"23505", "CREATE UNIQUE INDEX i ON t (a)", 1452},
                  {"Z0037", "BEGIN x; END;", -20037},
                  {"ZG199", "BEGIN sdo_geor.generatePyramid (gr, 'rLevel=1'); END;", 13199}};
    for (const StateCase& c : states)
        EXPECT_EQ(oraFromSqlState(c.state, c.sql), c.ora) << c.state << " " << c.sql;
}

TEST(PgOraDriver, FailedStatementRollsBackAloneAndDdlCommits) {
    ORA_NEED_PG();
    auto s = openPg(false);
    auto other = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE slr (id NUMBER(10) PRIMARY KEY)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO slr VALUES (1)"), 0);
    EXPECT_EQ(run(*s, "INSERT INTO slr VALUES (1)"), 1);
    EXPECT_EQ(run(*s, "SELECT * FROM missing_table"), 942);
    ASSERT_EQ(run(*s, "INSERT INTO slr VALUES (2)"), 0);
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM slr"), 0); // not committed yet
    ASSERT_EQ(s->commit(), kSuccess);
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM slr"), 2);
    ASSERT_EQ(other->commit(), kSuccess);

    // DDL commits the open transaction, even when the DDL itself fails.
    ASSERT_EQ(run(*s, "INSERT INTO slr VALUES (3)"), 0);
    ASSERT_EQ(run(*s, "CREATE TABLE slr2 (a NUMBER) TABLESPACE users PCTFREE 10"), 0);
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM slr"), 3);
    ASSERT_EQ(other->commit(), kSuccess);
    ASSERT_EQ(run(*s, "INSERT INTO slr VALUES (4)"), 0);
    EXPECT_EQ(run(*s, "CREATE TABLE slr2 (a NUMBER)"), 955);
    EXPECT_EQ(s->rollback(), kSuccess);
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM slr"), 4);
    ASSERT_EQ(other->commit(), kSuccess);

    // SET TRANSACTION only as the first statement of a transaction.
    EXPECT_EQ(run(*s, "SET TRANSACTION USE ROLLBACK SEGMENT rbs1"), 0);
    EXPECT_EQ(run(*s, "INSERT INTO slr VALUES (5)"), 0);
    EXPECT_EQ(run(*s, "SET TRANSACTION USE ROLLBACK SEGMENT rbs1"), 1453);
    ASSERT_EQ(s->commit(), kSuccess);
    EXPECT_EQ(run(*s, "SET TRANSACTION USE ROLLBACK SEGMENT rbs1"), 0);
    ASSERT_EQ(s->rollback(), kSuccess);
}

TEST(PgOraDriver, ArrayBindsInsertAndFetchInBlocks) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE arr (id NUMBER(10) PRIMARY KEY, name VARCHAR2(20))"), 0);
    int base = 0;
    for (uint32_t n : {1u, 7u, 100u, 250u}) {
        SCOPED_TRACE(n);
        std::vector<int32_t> ids(n);
        std::vector<char> names(n * 20);
        std::vector<uint16_t> lens(n);
        for (uint32_t i = 0; i < n; ++i) {
            ids[i] = base + static_cast<int32_t>(i);
            std::string nm = "row" + std::to_string(ids[i]);
            std::memcpy(&names[i * 20], nm.data(), nm.size());
            lens[i] = static_cast<uint16_t>(nm.size());
        }
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("INSERT INTO arr VALUES (:id, :name)")), kSuccess);
        ASSERT_EQ(st->bindByName(":id", bindOf(ids.data(), 4, ext::INT)), kSuccess);
        ASSERT_EQ(st->bindByName(":name", bindOf(names.data(), 20, ext::CHR, lens.data())),
                  kSuccess);
        ASSERT_EQ(st->execute(n, ExecMode::Default), kSuccess) << st->error().text;
        EXPECT_EQ(st->rowCount(), n);

        auto q = s->newStatement();
        std::string sel =
            "SELECT id, name FROM arr WHERE id >= " + std::to_string(base) + " ORDER BY id";
        ASSERT_EQ(q->prepare(std::string_view(sel)), kSuccess);
        int32_t got[100];
        char gotNames[100][20];
        uint16_t rl[100];
        DefineSpec d1;
        d1.value = got;
        d1.size = 4;
        d1.type = ext::INT;
        DefineSpec d2;
        d2.value = gotNames;
        d2.size = 20;
        d2.type = ext::CHR;
        d2.rlen = rl;
        q->define(1, d1);
        q->define(2, d2);
        ASSERT_EQ(q->execute(0, ExecMode::Default), kSuccess);
        uint32_t seen = 0;
        int st2 = kSuccess;
        while (st2 == kSuccess) {
            st2 = q->fetch(100);
            uint32_t block = q->rowCount() - seen;
            for (uint32_t i = 0; i < block; ++i) {
                EXPECT_EQ(got[i], base + static_cast<int32_t>(seen + i));
                EXPECT_EQ(std::string(gotNames[i], rl[i]),
                          "row" + std::to_string(base + static_cast<int32_t>(seen + i)));
            }
            seen = q->rowCount();
        }
        EXPECT_EQ(st2, kNoData);
        EXPECT_EQ(seen, n);
        base += 1000;
    }
    // RETURNING ... INTO fills the targets of each row of an array insert.
    {
        int32_t in[3] = {7000, 7001, 7002}, twice[3] = {0, 0, 0};
        char rowIds[3][20] = {};
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view(
                      "INSERT INTO arr (id) VALUES (:id) RETURNING ROWID, id * 2 INTO :row_id, "
                      ":twice")),
                  kSuccess)
            << st->error().text;
        st->bindByName(":id", bindOf(in, 4, ext::INT));
        st->bindByName(":row_id", bindOf(rowIds, 20, ext::STR));
        st->bindByName(":twice", bindOf(twice, 4, ext::INT));
        ASSERT_EQ(st->execute(3, ExecMode::Default), kSuccess) << st->error().text;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(twice[i], in[i] * 2);
            int32_t id = 0;
            ASSERT_NO_FATAL_FAILURE(idAtRowId(*s, "arr", rowIds[i], 20, id));
            EXPECT_EQ(id, in[i]);
        }
    }
    // An array insert failing at row 4 keeps rows 0-3 and says so.
    int32_t ids[7] = {5000, 5001, 5002, 5003, 0, 5005, 5006};
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("INSERT INTO arr (id) VALUES (:id)")), kSuccess);
    st->bindByName(":id", bindOf(ids, 4, ext::INT));
    EXPECT_EQ(st->execute(7, ExecMode::Default), kError);
    EXPECT_EQ(st->error().code, 1);
    EXPECT_EQ(st->rowCount(), 4u);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM arr WHERE id BETWEEN 5000 AND 5999"), 4);
    ASSERT_EQ(s->commit(), kSuccess);
}

TEST(PgOraDriver, PiecewiseValuesInAndOut) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE pw (id NUMBER(10), val LONG RAW)"), 0);
    const uint32_t kPiece = 60000;
    for (uint32_t size : {0u, 1u, 59999u, 60000u, 60001u, 150000u}) {
        SCOPED_TRACE(size);
        std::string value(size, '\0');
        for (uint32_t i = 0; i < size; ++i)
            value[i] = static_cast<char>((i * 7 + size) & 0xFF);
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("INSERT INTO pw VALUES (:id, :val)")), kSuccess);
        int32_t id = static_cast<int32_t>(size);
        st->bindByName(":id", bindOf(&id, 4, ext::INT));
        BindSpec b;
        b.type = ext::LBI;
        b.size = 0x7FFFFFFF;
        b.atExecute = true;
        ASSERT_EQ(st->bindByName(":val", b), kSuccess);
        uint32_t sent = 0;
        int rc = st->execute(1, ExecMode::Default);
        while (rc == kNeedData) {
            PieceTarget t;
            ASSERT_EQ(st->pieceInfo(t), kSuccess);
            ASSERT_TRUE(t.isBind);
            uint32_t n = std::min(kPiece, size - sent);
            t.piece = (sent + n >= size) ? Piece::Last : (sent == 0 ? Piece::First : Piece::Next);
            ASSERT_EQ(st->setPiece(t, &value[0] + sent, &n, nullptr, nullptr), kSuccess);
            sent += n;
            rc = st->execute(1, ExecMode::Default);
        }
        ASSERT_EQ(rc, kSuccess) << st->error().text;

        auto q = s->newStatement();
        std::string sel = "SELECT val FROM pw WHERE id = " + std::to_string(size);
        ASSERT_EQ(q->prepare(std::string_view(sel)), kSuccess);
        DefineSpec d;
        d.type = ext::LBI;
        d.size = 0x7FFFFFFF;
        d.dynamic = true;
        ASSERT_EQ(q->define(1, d), kSuccess);
        std::string got;
        std::vector<uint32_t> pieces;
        std::vector<char> buf(kPiece);
        int16_t ind = 0;
        rc = q->execute(1, ExecMode::Default);
        while (rc == kNeedData) {
            PieceTarget t;
            ASSERT_EQ(q->pieceInfo(t), kSuccess);
            ASSERT_FALSE(t.isBind);
            uint32_t len = kPiece;
            ASSERT_EQ(q->setPiece(t, buf.data(), &len, &ind, nullptr), kSuccess);
            rc = q->fetch(1);
            pieces.push_back(len);
            got.append(buf.data(), len);
        }
        ASSERT_EQ(rc, kSuccess) << q->error().text;
        EXPECT_TRUE(got == value);
        // Oracle keeps no empty values: zero bytes are NULL.
        EXPECT_EQ(ind, size == 0 ? -1 : 0);
        std::vector<uint32_t> want;
        for (uint32_t left = size; left > 0; left -= std::min(left, kPiece))
            want.push_back(std::min(left, kPiece));
        if (want.empty())
            want.push_back(0);
        EXPECT_EQ(pieces, want);
    }
    ASSERT_EQ(s->commit(), kSuccess);
}

TEST(PgOraDriver, LostConnectionIs3113Then3114) {
    ORA_NEED_PG();
    auto s = openPg(false);
    long long pid = scalar(*s, "SELECT pg_backend_pid() FROM DUAL");
    ASSERT_GT(pid, 0);
    PGconn* admin = oratest::PgTestDb::admin(oratest::PgTestDb::get().host, "postgres");
    std::string kill = "SELECT pg_terminate_backend(" + std::to_string(pid) + ")";
    PQclear(PQexec(admin, kill.c_str()));
    PQfinish(admin);
    EXPECT_EQ(run(*s, "SELECT 1 FROM DUAL"), 3113);
    EXPECT_EQ(run(*s, "SELECT 1 FROM DUAL"), 3114);
    EXPECT_EQ(s->commit(), kError);
    EXPECT_EQ(s->error().code, 3114);
}

// A LOB locator: fetched with its row, read in pieces, written back to that
// row; a temporary LOB bound into an INSERT stores its value; an empty
// locator stores an empty LOB.
TEST(PgOraDriver, LobLocatorsReadWriteAndGoBackToTheirRows) {
    ORA_NEED_PG();
    auto s = openPg(true);
    ASSERT_EQ(run(*s, "CREATE TABLE lobt (id INTEGER, b BLOB, c CLOB)"), 0);
    // Row 1 from empty LOB functions, row 2 from empty locators.
    ASSERT_EQ(run(*s, "INSERT INTO lobt (id, b, c) VALUES (1, EMPTY_BLOB(), EMPTY_CLOB())"), 0);
    OraLob emptyB, emptyC;
    emptyC.character = true;
    OraLob* pb = &emptyB;
    OraLob* pc = &emptyC;
    {
        auto ins = s->newStatement();
        ASSERT_EQ(ins->prepare(std::string_view("INSERT INTO lobt (id, b, c) VALUES (2, :b, :c)")),
                  kSuccess);
        BindSpec bb = bindOf(&pb, sizeof pb, ext::BLOB);
        bb.locator = true;
        BindSpec bc = bindOf(&pc, sizeof pc, ext::CLOB);
        bc.locator = true;
        ASSERT_EQ(ins->bindByName(":b", bb), kSuccess);
        ASSERT_EQ(ins->bindByName(":c", bc), kSuccess);
        ASSERT_EQ(ins->execute(1, ExecMode::Default), kSuccess) << ins->error().text;
    }
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM lobt WHERE b IS NOT NULL AND length(b) = 0"), 2);

    // Locators of both rows, selected for update; each write goes to its row.
    std::u16string clobText = u"gr\u00fc\u00dfe ";
    for (long long id : {1LL, 2LL}) {
        OraLob b, c;
        OraLob* lb = &b;
        OraLob* lc = &c;
        auto sel = s->newStatement();
        std::string sql = "SELECT b, c FROM lobt WHERE id = " + std::to_string(id) + " FOR UPDATE";
        ASSERT_EQ(sel->prepare(std::string_view(sql)), kSuccess);
        int16_t ib = 0, ic = 0;
        DefineSpec db;
        db.value = &lb;
        db.size = sizeof lb;
        db.type = ext::BLOB;
        db.ind = &ib;
        db.locator = true;
        DefineSpec dc = db;
        dc.value = &lc;
        dc.type = ext::CLOB;
        dc.ind = &ic;
        ASSERT_EQ(sel->define(1, db), kSuccess);
        ASSERT_EQ(sel->define(2, dc), kSuccess);
        ASSERT_EQ(sel->execute(1, ExecMode::Default), kSuccess) << sel->error().text;
        EXPECT_FALSE(b.rowId.empty());
        EXPECT_NE(b.table, 0u);
        EXPECT_EQ(lobLength(b), 0u);
        uint64_t amount = 5;
        ASSERT_EQ(s->lobWrite(b, 1, amount, "hello", 5, Charset::Session), kSuccess)
            << s->error().text;
        EXPECT_EQ(amount, 5u);
        amount = 0;
        std::string tail = std::to_string(id);
        ASSERT_EQ(s->lobWrite(b, 6, amount, tail.data(), tail.size(), Charset::Session), kSuccess);
        amount = 0;
        ASSERT_EQ(s->lobWrite(c, 1, amount, clobText.data(), clobText.size() * 2, Charset::Utf16),
                  kSuccess)
            << s->error().text;
        EXPECT_EQ(amount, clobText.size());
        ASSERT_TRUE(c.character);
    }
    ASSERT_EQ(s->commit(), kSuccess);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM lobt WHERE id = 1 AND b = HEXTORAW('68656C6C6F31') "
                         "AND c = 'gr\xc3\xbc\xc3\x9f"
                         "e '"),
              1);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM lobt WHERE id = 2 AND b = HEXTORAW('68656C6C6F32')"),
              1);

    // Reads in pieces: offsets and amounts count bytes of a BLOB and
    // characters of a CLOB (UTF-16 units here).
    OraLob b, c;
    OraLob* lb = &b;
    OraLob* lc = &c;
    auto sel = s->newStatement();
    ASSERT_EQ(sel->prepare(std::string_view("SELECT b, c FROM lobt WHERE id = 1")), kSuccess);
    DefineSpec db;
    db.value = &lb;
    db.size = sizeof lb;
    db.type = ext::BLOB;
    db.locator = true;
    DefineSpec dc = db;
    dc.value = &lc;
    dc.type = ext::CLOB;
    sel->define(1, db);
    sel->define(2, dc);
    ASSERT_EQ(sel->execute(1, ExecMode::Default), kSuccess) << sel->error().text;
    struct Read {
        bool clob;
        uint64_t offset, amount, bufSize;
        int status;
        uint64_t got;
        std::string bytes; // what the buffer holds
    } reads[] = {
        {false, 1, 3, 100, kSuccess, 3, "hel"},
        {false, 4, 0, 100, kSuccess, 3, "lo1"},
        {false, 2, 100, 2, kSuccess, 2, "el"},
        {false, 7, 1, 100, kNoData, 0, ""},
        {true, 3, 2, 100, kSuccess, 2, std::string("\xfc\0\xdf\0", 4)},
        {true, 1, 100, 4, kSuccess, 2, std::string("g\0r\0", 4)},
    };
    for (const Read& r : reads) {
        char buf[100] = {};
        uint64_t amount = r.amount;
        OraError err;
        EXPECT_EQ(
            lobRead(r.clob ? c : b, r.offset, amount, buf, r.bufSize, Charset::Session, true, err),
            r.status);
        EXPECT_EQ(amount, r.got);
        EXPECT_EQ(std::string(buf, r.bytes.size()), r.bytes);
    }
    uint64_t amount = 1;
    char one;
    OraError err;
    EXPECT_EQ(lobRead(b, 0, amount, &one, 1, Charset::Session, true, err), kError);
    EXPECT_EQ(err.code, 22003);

    // A temporary LOB: written in memory, copied into a row, bound to an INSERT.
    OraLob tmp;
    lobCreateTemp(tmp, false);
    amount = 0;
    ASSERT_EQ(s->lobWrite(tmp, 1, amount, "\x00\x01\x02\x03", 4, Charset::Session), kSuccess);
    ASSERT_EQ(s->lobCopy(b, tmp, 2, 3, 3), kSuccess) << s->error().text;
    OraLob* pt = &tmp;
    auto ins = s->newStatement();
    ASSERT_EQ(ins->prepare(std::string_view("INSERT INTO lobt (id, b) VALUES (3, :b)")), kSuccess);
    BindSpec bt = bindOf(&pt, sizeof pt, ext::BLOB);
    bt.locator = true;
    ins->bindByName(":b", bt);
    ASSERT_EQ(ins->execute(1, ExecMode::Default), kSuccess) << ins->error().text;
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM lobt WHERE id = 3 AND b = HEXTORAW('00010203')"), 1);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM lobt WHERE id = 1 AND b = HEXTORAW('686502036F31')"),
              1);
    lobFreeTemp(tmp);
    EXPECT_EQ(lobLength(tmp), 0u);
    EXPECT_FALSE(tmp.temporary);
    // A BLOB copied into a CLOB is refused.
    EXPECT_EQ(s->lobCopy(c, b, 1, 1, 1), kError);
    EXPECT_EQ(s->error().code, 22275);
    ASSERT_EQ(s->commit(), kSuccess);
}

TEST(PgOraDriver, ALobWriteAfterARolledBackOneGoesToItsRow) {
    ORA_NEED_PG();
    auto s = openPg(true);
    ASSERT_EQ(run(*s, "CREATE TABLE lobrb (id INTEGER, b BLOB)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO lobrb (id, b) VALUES (1, EMPTY_BLOB())"), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    // Each round: the row's locator, selected for update, written once; the
    // first round is undone, the second kept.
    for (const char* value : {"undone", "kept"}) {
        OraLob b;
        OraLob* lb = &b;
        auto sel = s->newStatement();
        ASSERT_EQ(sel->prepare(std::string_view("SELECT b FROM lobrb WHERE id = 1 FOR UPDATE")),
                  kSuccess);
        int16_t ib = 0;
        DefineSpec db;
        db.value = &lb;
        db.size = sizeof lb;
        db.type = ext::BLOB;
        db.ind = &ib;
        db.locator = true;
        ASSERT_EQ(sel->define(1, db), kSuccess);
        ASSERT_EQ(sel->execute(1, ExecMode::Default), kSuccess) << sel->error().text;
        uint64_t amount = 0;
        ASSERT_EQ(s->lobWrite(b, 1, amount, value, std::strlen(value), Charset::Session), kSuccess)
            << value << ": " << s->error().text;
        if (std::strcmp(value, "undone") == 0)
            ASSERT_EQ(s->rollback(), kSuccess);
        else
            ASSERT_EQ(s->commit(), kSuccess);
    }
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM lobrb WHERE id = 1 AND b = HEXTORAW('6B657074')"),
              1);
}

namespace {

struct ReturnedRows {
    char ids[8][24] = {};
    uint32_t lens[8] = {};
    int16_t inds[8] = {};
    std::vector<std::pair<uint32_t, uint32_t>> calls; // (iteration, index)
    uint32_t rows = 0;
};

int returnedIn(void*, uint32_t, uint32_t, const void** buf, uint32_t* alen, uint8_t* piece,
               const int16_t** ind) {
    static const int16_t null = -1;
    *buf = nullptr;
    *alen = 0;
    *piece = static_cast<uint8_t>(Piece::One);
    *ind = &null;
    return 0;
}

int returnedOut(void* ctx, uint32_t iter, uint32_t index, uint32_t rows, void** buf,
                uint32_t** alen, uint8_t* piece, int16_t** ind, uint16_t** rcode) {
    auto* r = static_cast<ReturnedRows*>(ctx);
    size_t k = r->calls.size();
    if (k >= 8)
        return 1;
    r->calls.emplace_back(iter, index);
    r->rows = rows;
    *buf = r->ids[k];
    r->lens[k] = sizeof r->ids[k];
    *alen = &r->lens[k];
    *piece = static_cast<uint8_t>(Piece::One);
    *ind = &r->inds[k];
    *rcode = nullptr;
    return 0;
}

} // namespace

// RETURNING ... INTO a placeholder bound dynamically: the out callback is
// called for each iteration's returned row and the row id it receives finds
// the row again.
TEST(PgOraDriver, ReturningFeedsDynamicBinds) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE rett (id INTEGER)"), 0);
    auto ins = s->newStatement();
    ASSERT_EQ(ins->prepare(std::string_view(
                  "INSERT INTO rett (id) VALUES (:id) RETURNING ROWID INTO :row_id")),
              kSuccess)
        << ins->error().text;
    int32_t ids[3] = {10, 20, 30};
    ASSERT_EQ(ins->bindByName(":id", bindOf(ids, 4, ext::INT)), kSuccess);
    ReturnedRows got;
    DynamicBind dyn;
    dyn.type = ext::STR;
    dyn.size = 24;
    dyn.in = returnedIn;
    dyn.out = returnedOut;
    dyn.ctx = &got;
    ASSERT_EQ(ins->bindDynamic(":row_id", dyn), kSuccess);
    EXPECT_EQ(ins->bindDynamic(":nope", dyn), kError);
    EXPECT_EQ(ins->error().code, 1036);
    ASSERT_EQ(ins->execute(3, ExecMode::Default), kSuccess) << ins->error().text;
    EXPECT_EQ(ins->rowCount(), 3u);
    ASSERT_EQ(got.calls.size(), 3u);
    EXPECT_EQ(got.rows, 1u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got.calls[i], std::make_pair(i, 0u));
        EXPECT_EQ(got.inds[i], 0);
        EXPECT_EQ(got.lens[i], std::strlen(got.ids[i]));
        int32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(idAtRowId(*s, "rett", got.ids[i], 24, id));
        EXPECT_EQ(id, ids[i]);
    }
    // Row ids as the layer binds them: a scan from "0" (before the first
    // row), a padded one, and one that is none.
    struct RowIdCase {
        std::string bound;
        long long count; // rows after it, or -1 for ORA-1410
    } rowIds[] = {{"0", 3}, {std::string(got.ids[0]) + "    ", 2}, {"(x,1)", -1}, {"(0,1", -1}};
    for (const RowIdCase& c : rowIds) {
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view("SELECT COUNT(*) FROM rett WHERE ROWID > :r")),
                  kSuccess);
        char buf[32] = {};
        std::memcpy(buf, c.bound.data(), c.bound.size());
        uint16_t len = static_cast<uint16_t>(c.bound.size());
        q->bindByName(":r", bindOf(buf, static_cast<int32_t>(c.bound.size()), ext::CHR, &len));
        int32_t n = -1;
        DefineSpec d;
        d.value = &n;
        d.size = 4;
        d.type = ext::INT;
        q->define(1, d);
        int st = q->execute(1, ExecMode::Default);
        if (c.count < 0) {
            EXPECT_EQ(st, kError) << c.bound;
            EXPECT_EQ(q->error().code, 1410) << c.bound << q->error().text;
        } else {
            EXPECT_EQ(st, kSuccess) << c.bound << ": " << q->error().text;
            EXPECT_EQ(n, c.count) << c.bound;
        }
    }
}

// The second session is another transaction of the same user: it commits on
// its own, and a row the first session holds makes it give up with ORA-54.
TEST(PgOraDriver, SecondSessionHasItsOwnTransactionAndLockTimeout) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE twot (id INTEGER PRIMARY KEY, v INTEGER)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO twot VALUES (1, 0)"), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    auto two = s->secondSession(100);
    ASSERT_TRUE(two) << s->error().text;
    ASSERT_EQ(run(*s, "UPDATE twot SET v = 1 WHERE id = 1"), 0);
    EXPECT_EQ(run(*two, "UPDATE twot SET v = 2 WHERE id = 1"), 54);
    EXPECT_EQ(run(*two, "INSERT INTO twot VALUES (2, 2)"), 0);
    ASSERT_EQ(two->commit(), kSuccess);
    ASSERT_EQ(s->rollback(), kSuccess);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM twot"), 2);
    EXPECT_EQ(scalar(*s, "SELECT v FROM twot WHERE id = 1"), 0);
}

// The dictionary views answer the layer's queries about what the session's
// DDL made, with Oracle's names and upper-case values.
TEST(PgOraDriver, DictionaryViewsShowWhatTheDdlMade) {
    ORA_NEED_PG();
    auto s = openPg(false);
    for (const char* ddl : {
             "CREATE TABLE dstates (state_id INTEGER NOT NULL, parent_state_id INTEGER NOT NULL, "
             "lineage_name INTEGER DEFAULT 0 NOT NULL, owner NVARCHAR2(32) DEFAULT 'ZEL', "
             "closed DATE DEFAULT SYSDATE, "
             "CONSTRAINT dstates_ck CHECK (state_id >= 0), "
             "CONSTRAINT dstates_uk UNIQUE (parent_state_id,lineage_name) USING INDEX INITRANS 5, "
             "CONSTRAINT dstates_pk PRIMARY KEY (state_id)) INITRANS 4",
             "CREATE TABLE dmv (state_id INTEGER NOT NULL, CONSTRAINT dmv_fk FOREIGN KEY "
             "(state_id) REFERENCES dstates (state_id))",
             "CREATE INDEX dmv_ix ON dmv (state_id) PCTFREE 5",
             "CREATE SEQUENCE dstate_gen START WITH 5 INCREMENT BY 2 MAXVALUE 2147483647 NOCACHE",
             "CREATE VIEW dview AS SELECT state_id FROM dstates",
             "GRANT SELECT ON dstates TO PUBLIC",
         })
        ASSERT_EQ(run(*s, ddl), 0) << ddl;
    struct Case {
        const char* query;
        long long want;
    } cases[] = {
        {"SELECT count(*) FROM user_tables WHERE table_name = 'DSTATES' AND iot_type IS NULL", 1},
        {"SELECT count(*) FROM all_tables WHERE owner = 'POSTGRES' AND table_name IN ('DSTATES', "
         "'DMV')",
         2},
        {"SELECT count(*) FROM user_tab_columns WHERE table_name = 'DSTATES'", 5},
        {"SELECT count(*) FROM user_tab_columns WHERE table_name = 'DSTATES' AND column_name = "
         "'OWNER' AND data_type = 'NVARCHAR2' AND data_length = 32 AND nullable = 'Y'",
         1},
        {"SELECT count(*) FROM user_tab_columns WHERE table_name = 'DSTATES' AND column_name = "
         "'CLOSED' AND data_type = 'DATE'",
         1},
        {"SELECT data_precision FROM user_tab_columns WHERE table_name = 'DSTATES' AND "
         "column_name = 'STATE_ID' AND data_type = 'NUMBER' AND nullable = 'N'",
         38},
        {"SELECT count(*) FROM user_tab_columns WHERE table_name = 'DSTATES' AND column_name = "
         "'LINEAGE_NAME' AND data_default = '0'",
         1},
        {"SELECT count(*) FROM user_tab_columns WHERE table_name = 'DSTATES' AND column_name = "
         "'OWNER' AND data_default = '''ZEL'''",
         1},
        {"SELECT count(*) FROM user_tab_columns WHERE table_name = 'DSTATES' AND column_name = "
         "'CLOSED' AND data_default = 'SYSDATE'",
         1},
        {"SELECT COUNT(*) FROM all_indexes WHERE owner = 'POSTGRES' AND table_name = 'DSTATES' "
         "AND index_name = 'DSTATES_UK' AND uniqueness = 'UNIQUE'",
         1},
        {"SELECT count(*) FROM user_indexes WHERE table_name = 'DMV' AND uniqueness = 'NONUNIQUE'",
         1},
        {"SELECT column_position FROM user_ind_columns WHERE table_name = 'DSTATES' AND "
         "column_name = 'LINEAGE_NAME' AND index_name = 'DSTATES_UK'",
         2},
        {"SELECT count(*) FROM user_constraints WHERE table_name = 'DSTATES'", 3},
        {"SELECT count(*) FROM user_constraints a WHERE a.CONSTRAINT_NAME = upper('dstates_uk') "
         "and a.CONSTRAINT_TYPE = 'U' and a.table_name in (Select table_name from "
         "User_cons_columns WHERE table_name = upper('dstates') AND COLUMN_NAME = "
         "'PARENT_STATE_ID')",
         1},
        {"SELECT count(*) FROM all_constraints WHERE owner = 'POSTGRES' AND constraint_name = "
         "'DMV_FK' AND table_name = 'DMV' AND constraint_type = 'R' AND r_constraint_name = "
         "'DSTATES_PK' AND status = 'ENABLED' AND validated = 'VALIDATED'",
         1},
        {"SELECT count(*) FROM user_constraints WHERE constraint_name = 'DSTATES_CK' AND "
         "search_condition LIKE '%state_id >= 0%'",
         1},
        {"SELECT increment_by FROM all_sequences WHERE sequence_owner = 'POSTGRES' AND "
         "sequence_name = 'DSTATE_GEN'",
         2},
        {"SELECT last_number FROM user_sequences WHERE sequence_name = 'DSTATE_GEN'", 5},
        {"SELECT count(*) FROM user_objects WHERE object_type = 'SEQUENCE' AND object_name = "
         "'DSTATE_GEN'",
         1},
        {"SELECT count(*) FROM user_objects WHERE object_type = 'INDEX' AND object_name = 'DMV_IX'",
         1},
        {"SELECT count(*) FROM all_views WHERE owner = 'POSTGRES' AND view_name = 'DVIEW'", 1},
        {"SELECT count(*) FROM ALL_CATALOG WHERE owner = 'POSTGRES' AND table_name = 'DVIEW'", 1},
        // The indexed look-up the layer makes agrees with the view on every row
        // and on names it does not show.
        {"SELECT count(*) FROM ALL_CATALOG a WHERE "
         "oracompat.all_catalog_count(a.owner, a.table_name) <> 1",
         0},
        {"SELECT oracompat.all_catalog_count('POSTGRES', 'DSTATE_GEN') FROM DUAL", 1},
        {"SELECT oracompat.all_catalog_count('POSTGRES', 'dview') FROM DUAL", 0},
        {"SELECT oracompat.all_catalog_count('postgres', 'DVIEW') FROM DUAL", 0},
        {"SELECT oracompat.all_catalog_count('POSTGRES', 'NO_SUCH_TABLE') FROM DUAL", 0},
        {"SELECT oracompat.all_catalog_count('POSTGRES', 'DVIEW\u00c9') FROM DUAL", 0},
        {"SELECT count(*) FROM ALL_TAB_PRIVS_RECD r WHERE r.privilege IN ('SELECT', 'UPDATE', "
         "'INSERT', 'DELETE') AND r.privilege NOT IN (SELECT "
         "oracompat.table_dml_privs_recd(r.owner, r.table_name) FROM DUAL)",
         0},
        {"SELECT count(*) FROM all_tab_privs_made WHERE table_name = 'DSTATES' AND grantee = "
         "'PUBLIC' AND privilege = 'SELECT'",
         1},
        {"SELECT count(*) FROM all_users WHERE username IN ('ZEL', 'ALICE', 'BOB')", 3},
        {"SELECT count(*) FROM ALL_TYPE_VERSIONS WHERE type_name = 'ST_GEOMETRY'", 1},
        {"SELECT count(*) FROM USER_SEGMENTS WHERE SEGMENT_NAME = 'DSTATES' AND bytes > 0", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar(*s, c.query), c.want) << c.query;
    // ENABLE / DISABLE of a constraint that exists passes; of one that does
    // not, the numbers the layer tests.
    EXPECT_EQ(run(*s, "ALTER TABLE dstates DISABLE CONSTRAINT dstates_uk"), 0);
    EXPECT_EQ(run(*s, "ALTER TABLE dstates ENABLE CONSTRAINT dstates_uk"), 0);
    EXPECT_EQ(run(*s, "ALTER TABLE dstates DISABLE CONSTRAINT no_such"), 2431);
    EXPECT_EQ(run(*s, "ALTER TABLE dstates ENABLE CONSTRAINT no_such"), 2430);
    EXPECT_EQ(run(*s, "ALTER TABLE dstates DROP CONSTRAINT no_such"), 2443);
}

// A feature table's unique index of its ids brings a hash index of them for
// the searches' probes: the ids stay unique, the dictionary shows the
// unique index alone, and the hash index goes when the unique index does.
TEST(PgOraDriver, FeatureIdIndexBringsAHiddenHashIndex) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE F7 (FID INTEGER NOT NULL, NUMOFPTS INTEGER NOT NULL)"), 0);
    ASSERT_EQ(run(*s, "CREATE UNIQUE INDEX F7_UK1 ON F7 (FID) PCTFREE 0"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO F7 VALUES (1, 2)"), 0);
    struct Case {
        const char* query;
        long long want;
    } cases[] = {
        {"SELECT count(*) FROM pg_indexes WHERE tablename = 'f7' AND indexdef LIKE '%USING hash "
         "(fid)'",
         1},
        {"SELECT count(*) FROM user_indexes WHERE table_name = 'F7'", 1},
        {"SELECT count(*) FROM user_indexes WHERE index_name = 'F7_UK1' AND uniqueness = "
         "'UNIQUE'",
         1},
        {"SELECT count(*) FROM user_ind_columns WHERE table_name = 'F7'", 1},
        {"SELECT count(*) FROM user_objects WHERE object_type = 'INDEX' AND object_name LIKE "
         "'F7%'",
         1},
        {"SELECT fid FROM F7 WHERE fid = 1", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar(*s, c.query), c.want) << c.query;
    EXPECT_EQ(run(*s, "INSERT INTO F7 VALUES (1, 3)"), 1);       // still unique
    EXPECT_EQ(run(*s, "CREATE INDEX F7_IX2 ON F7 (FID)"), 1408); // indexed: by F7_UK1
    EXPECT_EQ(run(*s, "DROP INDEX F7_UK1"), 0);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM pg_indexes WHERE tablename = 'f7'"), 0);
    EXPECT_EQ(run(*s, "CREATE INDEX F7_IX2 ON F7 (FID)"), 0);
    EXPECT_EQ(run(*s, "DROP INDEX F7_IX2"), 0);
    EXPECT_EQ(run(*s, "CREATE UNIQUE INDEX F7_UK1 ON F7 (FID)"), 0); // made again, with its hash
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM pg_indexes WHERE tablename = 'f7'"), 2);
    EXPECT_EQ(run(*s, "DROP TABLE F7"), 0);
}

// A block's EXECUTE IMMEDIATE runs its translated text; its
// RAISE_APPLICATION_ERROR fails the execute with ORA-20nnn, or reaches its
// handler's SQLCODE as -20nnn.
TEST(PgOraDriver, BlocksExecuteImmediateAndRaiseApplicationErrors) {
    ORA_NEED_PG();
    auto s = openPg(false);
    EXPECT_EQ(run(*s, "BEGIN EXECUTE IMMEDIATE 'CREATE TABLE blk_t (a INTEGER) PCTFREE 5'; "
                      "EXECUTE IMMEDIATE 'INSERT INTO blk_t VALUES (7)'; END;"),
              0);
    EXPECT_EQ(scalar(*s, "SELECT a FROM blk_t"), 7);
    EXPECT_EQ(run(*s, "BEGIN RAISE_APPLICATION_ERROR(-20037, 'no such layer'); END;"), -20037);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view(
                  "BEGIN RAISE_APPLICATION_ERROR(-20011, 'bad'); :sql_code := 0; "
                  "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; "
                  "END;")),
              kSuccess)
        << st->error().text;
    int32_t code = 1;
    char text[64] = {};
    ASSERT_EQ(st->bindByName(":sql_code", bindOf(&code, 4, ext::INT)), kSuccess);
    ASSERT_EQ(st->bindByName(":error_string", bindOf(text, sizeof text, ext::STR)), kSuccess);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    EXPECT_EQ(code, -20011);
    EXPECT_STREQ(text, "bad");
}

// Triggers: the body's :new and :old are the row, INSERTING / DELETING the
// event; a BEFORE trigger changes the row, an AFTER trigger writes elsewhere,
// an INSTEAD OF trigger makes a view writable, RAISE_APPLICATION_ERROR
// refuses the statement; DROP TRIGGER finds the trigger by its name.
TEST(PgOraDriver, TriggersRunTheirBlocks) {
    ORA_NEED_PG();
    auto s = openPg(false);
    for (const char* ddl : {
             "CREATE TABLE trg_t (a INTEGER, b INTEGER)",
             "CREATE TABLE trg_log (what VARCHAR2(10), a INTEGER)",
             "CREATE VIEW trg_v AS SELECT a FROM trg_t",
             "CREATE OR REPLACE TRIGGER trg_double BEFORE INSERT OR UPDATE OF a ON trg_t "
             "FOR EACH ROW BEGIN :new.b := :new.a * 2; END;",
             "CREATE OR REPLACE TRIGGER postgres.trg_gone AFTER DELETE OR UPDATE ON trg_t "
             "FOR EACH ROW DECLARE n NUMBER; BEGIN IF DELETING THEN "
             "INSERT INTO trg_log VALUES ('deleted', :old.a); ELSE n := 1; END IF; END;",
             "CREATE OR REPLACE TRIGGER trg_vins INSTEAD OF INSERT ON trg_v FOR EACH ROW "
             "BEGIN IF :new.a < 0 THEN raise_application_error(-20042, 'negative'); END IF; "
             "INSERT INTO trg_t (a) VALUES (:new.a); END;",
         })
        ASSERT_EQ(run(*s, ddl), 0) << ddl;
    EXPECT_EQ(run(*s, "INSERT INTO trg_t (a) VALUES (5)"), 0);
    EXPECT_EQ(scalar(*s, "SELECT b FROM trg_t WHERE a = 5"), 10);
    EXPECT_EQ(run(*s, "UPDATE trg_t SET a = 6 WHERE a = 5"), 0);
    EXPECT_EQ(scalar(*s, "SELECT b FROM trg_t WHERE a = 6"), 12);
    EXPECT_EQ(run(*s, "INSERT INTO trg_v (a) VALUES (7)"), 0);
    EXPECT_EQ(scalar(*s, "SELECT b FROM trg_t WHERE a = 7"), 14);
    EXPECT_EQ(run(*s, "INSERT INTO trg_v (a) VALUES (-1)"), -20042);
    EXPECT_EQ(run(*s, "DELETE FROM trg_t WHERE a = 6"), 0);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM trg_log WHERE what = 'deleted' AND a = 6"), 1);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM user_triggers WHERE table_name = 'TRG_T'"), 2);
    EXPECT_EQ(run(*s, "DROP TRIGGER postgres.trg_double"), 0);
    EXPECT_EQ(run(*s, "INSERT INTO trg_t (a) VALUES (8)"), 0);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM trg_t WHERE a = 8 AND b IS NULL"), 1);
    EXPECT_EQ(run(*s, "DROP TRIGGER trg_double"), 4080);
}

// FORALL over bound PL/SQL tables of numbers and of strings: one row per
// index between the bounds.
TEST(PgOraDriver, ForallInsertsFromBoundTables) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE fa_t (id INTEGER, name VARCHAR2(10))"), 0);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view(
                  "DECLARE BEGIN /* plsql */ FORALL indx IN :lo .. :hi INSERT INTO fa_t "
                  "(id, name) VALUES (:ids(indx), :names(indx)); END;")),
              kSuccess)
        << st->error().text;
    int32_t lo = 2, hi = 4;
    int32_t ids[4] = {10, 20, 30, 40};
    char names[4][8] = {"a", "b\"q", "c,d", "e"};
    uint32_t cur = 4, curNames = 4;
    ASSERT_EQ(st->bindByName(":lo", bindOf(&lo, 4, ext::INT)), kSuccess);
    ASSERT_EQ(st->bindByName(":hi", bindOf(&hi, 4, ext::INT)), kSuccess);
    BindSpec bi = bindOf(ids, 4, ext::INT);
    bi.maxElems = 4;
    bi.curElems = &cur;
    BindSpec bn = bindOf(names, 8, ext::STR);
    bn.maxElems = 4;
    bn.curElems = &curNames;
    ASSERT_EQ(st->bindByName(":ids", bi), kSuccess);
    ASSERT_EQ(st->bindByName(":names", bn), kSuccess);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM fa_t"), 3);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM fa_t WHERE id = 20 AND name = 'b\"q'"), 1);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM fa_t WHERE id = 30 AND name = 'c,d'"), 1);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM fa_t WHERE id = 10"), 0);
    // The tables come back as they went (a block's binds are all IN OUT).
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[3], 40);
    EXPECT_STREQ(names[1], "b\"q");
    EXPECT_STREQ(names[2], "c,d");
    EXPECT_EQ(cur, 4u);

    // A block that fills a table hands back its elements and their count.
    auto fill = s->newStatement();
    ASSERT_EQ(fill->prepare(std::string_view("BEGIN :out_ids := ARRAY[7, NULL, 9]; END;")),
              kSuccess)
        << fill->error().text;
    int32_t out[5] = {0, 0, 0, 0, 0};
    int16_t inds[5] = {0, 0, 0, 0, 0};
    uint32_t outCur = 1;
    BindSpec bo = bindOf(out, 4, ext::INT);
    bo.ind = inds;
    bo.maxElems = 5;
    bo.curElems = &outCur;
    ASSERT_EQ(fill->bindByName(":out_ids", bo), kSuccess);
    ASSERT_EQ(fill->execute(1, ExecMode::Default), kSuccess) << fill->error().text;
    EXPECT_EQ(outCur, 3u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(inds[1], -1);
    EXPECT_EQ(out[2], 9);
}

// SELECT INTO in a block takes exactly one row (ORA-1403 / 1422 otherwise);
// BULK COLLECT fills a bound PL/SQL table with every row.
TEST(PgOraDriver, BlocksSelectIntoAndBulkCollect) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE bc_t (a INTEGER, b INTEGER)"), 0);
    for (const char* ins : {"INSERT INTO bc_t VALUES (3, 1)", "INSERT INTO bc_t VALUES (1, 1)",
                            "INSERT INTO bc_t VALUES (2, 2)"})
        ASSERT_EQ(run(*s, ins), 0);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view(
                  "DECLARE n NUMBER; BEGIN SELECT count(*) INTO n FROM bc_t WHERE b = :b; "
                  "SELECT a BULK COLLECT INTO :as FROM bc_t WHERE b <= n ORDER BY a; END;")),
              kSuccess)
        << st->error().text;
    int32_t b = 1;
    int32_t as[5] = {};
    uint32_t cur = 0;
    ASSERT_EQ(st->bindByName(":b", bindOf(&b, 4, ext::INT)), kSuccess);
    BindSpec ba = bindOf(as, 4, ext::INT);
    ba.maxElems = 5;
    ba.curElems = &cur;
    ASSERT_EQ(st->bindByName(":as", ba), kSuccess);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    ASSERT_EQ(cur, 3u);
    EXPECT_EQ(as[0], 1);
    EXPECT_EQ(as[1], 2);
    EXPECT_EQ(as[2], 3);
    struct Case {
        const char* block;
        int ora;
    } cases[] = {
        {"DECLARE n NUMBER; BEGIN SELECT a INTO n FROM bc_t WHERE a = 99; END;", 1403},
        {"DECLARE n NUMBER; BEGIN SELECT a INTO n FROM bc_t WHERE b = 1; END;", 1422},
        {"DECLARE n NUMBER; BEGIN SELECT a INTO n FROM bc_t WHERE a = 2; END;", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(*s, c.block), c.ora) << c.block;
}

// A global temporary table is the session's: named with its owner it is
// found in the session's temporary schema, and the dictionary shows it.
TEST(PgOraDriver, TemporaryTablesAnswerToTheirOwnersName) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE GLOBAL TEMPORARY TABLE postgres.gtt_x (registration_id INTEGER, "
                      "globalid NCHAR(38)) ON COMMIT PRESERVE ROWS"),
              0);
    EXPECT_EQ(run(*s, "INSERT INTO postgres.gtt_x (registration_id) VALUES (1)"), 0);
    EXPECT_EQ(run(*s, "INSERT INTO gtt_x (registration_id) VALUES (2)"), 0);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM postgres.gtt_x g WHERE g.registration_id > 0"), 2);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM user_tables WHERE table_name = 'GTT_X' AND "
                         "temporary = 'Y'"),
              1);
    EXPECT_EQ(run(*s, "DELETE FROM postgres.gtt_x WHERE registration_id = 1"), 0);
    EXPECT_EQ(run(*s, "DROP TABLE postgres.gtt_x"), 0);
    EXPECT_EQ(run(*s, "SELECT * FROM postgres.gtt_x"), 942);
}

// An autonomous block runs in a transaction of its own: what it commits
// stays when the session rolls back, and the session's own work is not
// committed by it.
TEST(PgOraDriver, AutonomousBlocksCommitOnTheirOwn) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE au_instances (instance_name NVARCHAR2(32), "
                      "time_last_modified DATE)"),
              0);
    ASSERT_EQ(run(*s, "INSERT INTO au_instances VALUES ('ZEL', TO_DATE('2020-01-01', "
                      "'YYYY-MM-DD'))"),
              0);
    ASSERT_EQ(s->commit(), kSuccess);
    ASSERT_EQ(run(*s, "INSERT INTO au_instances VALUES ('OTHER', SYSDATE)"), 0);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view(
                  "DECLARE PRAGMA AUTONOMOUS_TRANSACTION; CURSOR check_tlm_cursor "
                  "(check_schema_name  IN  NVARCHAR2) IS SELECT time_last_modified FROM   "
                  "postgres.au_instances WHERE  instance_name = check_schema_name FOR UPDATE; "
                  "passed_time_last_modified  DATE := :time_last_modified; "
                  "found_time_last_modified   DATE; new_time_last_modified     DATE; "
                  "passed_schema_name         NVARCHAR2(30) := :schema_name; "
                  "BEGIN /* VelZEL plsql */ OPEN check_tlm_cursor (passed_schema_name); FETCH "
                  "check_tlm_cursor INTO found_time_last_modified; CLOSE check_tlm_cursor;IF "
                  "passed_time_last_modified > found_time_last_modified THEN "
                  "new_time_last_modified := passed_time_last_modified; ELSE "
                  "new_time_last_modified := found_time_last_modified; END IF; UPDATE "
                  "postgres.au_instances SET    time_last_modified = new_time_last_modified "
                  "WHERE  instance_name = passed_schema_name; COMMIT; :sql_code := 0; "
                  "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; "
                  "ROLLBACK; END;")),
              kSuccess)
        << st->error().text;
    uint8_t when[7] = {120, 121, 6, 15, 13, 1, 1}; // 2021-06-15 12:00:00
    char schema[8] = "ZEL";
    int32_t code = 1;
    char text[200] = {};
    ASSERT_EQ(st->bindByName(":time_last_modified", bindOf(when, 7, ext::DAT)), kSuccess);
    ASSERT_EQ(st->bindByName(":schema_name", bindOf(schema, sizeof schema, ext::STR)), kSuccess);
    ASSERT_EQ(st->bindByName(":sql_code", bindOf(&code, 4, ext::INT)), kSuccess);
    ASSERT_EQ(st->bindByName(":error_string", bindOf(text, sizeof text, ext::STR)), kSuccess);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    EXPECT_EQ(code, 0) << text;
    ASSERT_EQ(s->rollback(), kSuccess);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM au_instances"), 1);
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM au_instances WHERE time_last_modified = "
                         "TO_DATE('2021-06-15 12:00:00', 'YYYY-MM-DD HH24:MI:SS')"),
              1);
}

// The engine's roles log in with their passwords through the connect alias;
// a wrong password, an unknown role or an unknown alias is refused with the
// Oracle number the layer tests.
TEST(PgOraDriver, RolesLogInByPasswordThroughTheAlias) {
    ORA_NEED_PG();
    const char* alias = std::getenv("ORA_TEST_ALIAS");
    const char* pw = std::getenv("ORA_TEST_ALICE_PASSWORD");
    const char* bobPw = std::getenv("ORA_TEST_BOB_PASSWORD");
    if (!alias || !pw || !bobPw) {
        if (oratest::underCi())
            FAIL() << "the test cluster's env gives no alias or passwords";
        GTEST_SKIP() << "the test cluster's env gives no alias or passwords";
    }
    struct Case {
        const char* user;
        std::string password, alias;
        int32_t code; // 0: the session opens
    } cases[] = {
        {"ALICE", pw, alias, 0},       {"bob", bobPw, alias, 0},
        {"ALICE", bobPw, alias, 1017}, {"ALICE", "", alias, 1017},
        {"CAROL", pw, alias, 1017},    {"ALICE", pw, "no_such_alias", 12154},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "@" + c.alias);
        PgOptions o = oratest::pgOptions();
        o.utf16Text = false;
        auto s = makePgSession(o);
        int st = s->open(ConnectInfo{c.user, c.password, c.alias});
        if (c.code != 0) {
            EXPECT_EQ(st, kError);
            EXPECT_EQ(s->error().code, c.code) << s->error().text;
            // The refusal never shows the password.
            if (!c.password.empty()) {
                EXPECT_EQ(s->error().text.find(c.password), std::string::npos);
            }
            continue;
        }
        ASSERT_EQ(st, kSuccess) << s->error().text;
        // The session is the role's, and its unqualified names are its schema's.
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view("SELECT USER FROM DUAL")), kSuccess);
        char name[16] = {};
        DefineSpec d;
        d.value = name;
        d.size = sizeof name;
        d.type = ext::STR;
        q->define(1, d);
        ASSERT_EQ(q->execute(1, ExecMode::Default), kSuccess) << q->error().text;
        EXPECT_STREQ(name, c.user[0] == 'A' ? "ALICE" : "BOB");
        EXPECT_EQ(run(*s, "CREATE TABLE own_t (a INTEGER)"), 0);
        std::string schema = c.user[0] == 'A' ? "alice" : "bob";
        EXPECT_EQ(scalar(*s, ("SELECT count(*) FROM pg_tables WHERE schemaname = '" + schema +
                              "' AND tablename = 'own_t'")
                                 .c_str()),
                  1);
        EXPECT_EQ(run(*s, "DROP TABLE own_t"), 0);
    }
    // One user's table is another's only by a grant: ORA-1031 without it.
    PgOptions o = oratest::pgOptions();
    o.utf16Text = false;
    auto bob = makePgSession(o), alice = makePgSession(o);
    ASSERT_EQ(bob->open(ConnectInfo{"BOB", bobPw, alias}), kSuccess) << bob->error().text;
    ASSERT_EQ(alice->open(ConnectInfo{"ALICE", pw, alias}), kSuccess) << alice->error().text;
    ASSERT_EQ(run(*bob, "CREATE TABLE bob_t (a INTEGER)"), 0);
    EXPECT_EQ(run(*alice, "SELECT a FROM bob.bob_t"), 1031);
    EXPECT_EQ(run(*bob, "GRANT USAGE ON SCHEMA bob TO alice"), 0);
    EXPECT_EQ(run(*alice, "SELECT a FROM bob.bob_t"), 1031);
    // The layer's look-ups of a table and of the rights received on it.
    const char* seen = "SELECT oracompat.all_catalog_count('BOB', 'BOB_T') FROM DUAL";
    const char* readable = "SELECT count(*) FROM DUAL WHERE 'SELECT' IN (SELECT "
                           "oracompat.table_dml_privs_recd('BOB', 'BOB_T') FROM DUAL)";
    EXPECT_EQ(scalar(*alice, seen), 0);
    EXPECT_EQ(scalar(*alice, readable), 0);
    EXPECT_EQ(run(*bob, "GRANT SELECT ON bob_t TO alice"), 0);
    EXPECT_EQ(run(*alice, "SELECT a FROM bob.bob_t"), 0);
    EXPECT_EQ(scalar(*alice, "SELECT count(*) FROM all_tab_privs_recd WHERE owner = 'BOB' AND "
                             "table_name = 'BOB_T' AND privilege = 'SELECT'"),
              1);
    EXPECT_EQ(scalar(*alice, seen), 1);
    EXPECT_EQ(scalar(*alice, readable), 1);
    // PostgreSQL's readers hold their table until their transaction ends.
    ASSERT_EQ(alice->commit(), kSuccess);
    EXPECT_EQ(run(*bob, "DROP TABLE bob_t"), 0);
    // The same block text runs for both users.
    for (OraSession* who : {bob.get(), alice.get(), bob.get()}) {
        auto blk = who->newStatement();
        ASSERT_EQ(blk->prepare(std::string_view("BEGIN :n := 41 + 1; END;")), kSuccess);
        int32_t n = 0;
        ASSERT_EQ(blk->bindByName(":n", bindOf(&n, 4, ext::INT)), kSuccess);
        ASSERT_EQ(blk->execute(1, ExecMode::Default), kSuccess) << blk->error().text;
        EXPECT_EQ(n, 42);
        ASSERT_EQ(who->commit(), kSuccess);
    }
}

TEST(PgOraDriver, StatementsOutliveReopenedAndClosedSessions) {
    ORA_NEED_PG();
    auto s = openPg(false);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("SELECT 7 FROM DUAL")), kSuccess);
    int32_t v = 0;
    DefineSpec d;
    d.value = &v;
    d.size = 4;
    d.type = ext::INT;
    st->define(1, d);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess);
    // A new server behind the same session: the statement is prepared again.
    s->close();
    ASSERT_EQ(s->open(ConnectInfo{"postgres", "", ""}), kSuccess);
    v = 0;
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    EXPECT_EQ(v, 7);
    s.reset();
    EXPECT_EQ(st->execute(1, ExecMode::Default), kError);
    EXPECT_EQ(st->error().code, 3114);
}

TEST(PgOraDriver, CallBlocksRunAndHandBackTheirBinds) {
    ORA_NEED_PG();
    {
        // A package as the compatibility SQL writes them: a schema of functions
        // and procedures, an application error as SQLSTATE Z0nnn.
        PGconn* a = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                             oratest::PgTestDb::get().database.c_str());
        PQclear(PQexec(a, "CREATE SCHEMA IF NOT EXISTS blk_util;"
                          "CREATE OR REPLACE FUNCTION blk_util.ze_success() RETURNS integer "
                          "LANGUAGE sql AS 'SELECT 0';"
                          "CREATE OR REPLACE PROCEDURE blk_util.add_one(INOUT n numeric) "
                          "LANGUAGE plpgsql AS $$ BEGIN n := n + 1; END $$;"
                          "CREATE OR REPLACE PROCEDURE blk_util.refuse(n numeric) "
                          "LANGUAGE plpgsql AS $$ BEGIN IF n > 10 THEN RAISE EXCEPTION "
                          "'too large: %', n USING ERRCODE = 'Z0037'; END IF; END $$;"));
        PQfinish(a);
    }
    auto s = openPg(false);
    const char* block = "BEGIN /* plsql */ zel.blk_util.add_one(:n); zel.blk_util.refuse (:n); "
                        ":sql_code := zel.blk_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
                        ":sql_code := SQLCODE; :error_string := SQLERRM; END;";
    for (int32_t start : {5, 10, 41}) {
        SCOPED_TRACE(start);
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view(block)), kSuccess) << st->error().text;
        EXPECT_EQ(st->stmtType(), 8);
        int32_t n = start, code = 99;
        char msg[200] = "unchanged";
        int16_t msgInd = 0;
        ASSERT_EQ(st->bindByName(":n", bindOf(&n, 4, ext::INT)), kSuccess);
        ASSERT_EQ(st->bindByName(":sql_code", bindOf(&code, 4, ext::INT)), kSuccess);
        BindSpec m = bindOf(msg, sizeof msg, ext::STR);
        m.ind = &msgInd;
        ASSERT_EQ(st->bindByName(":error_string", m), kSuccess);
        ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
        if (start + 1 > 10) {
            // The procedure's changes before the failure are rolled back
            // by the handler's subtransaction, so n keeps its value.
            EXPECT_EQ(code, -20037);
            EXPECT_EQ(std::string(msg), "too large: " + std::to_string(start + 1));
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(n, start + 1);
        }
    }
    ASSERT_EQ(s->commit(), kSuccess);
    // A call of a procedure that does not exist fails to compile: ORA-6550.
    EXPECT_EQ(run(*s, "BEGIN zel.blk_util.no_such_proc(1); END;"), 6550);
    // So does a block that reads a package that does not exist.
    EXPECT_EQ(run(*s, "DECLARE r NUMBER; BEGIN r := zel.no_such_util.C_package_release; END;"),
              6550);
}

TEST(PgOraDriver, PackagesReadTheirOwnersTablesWhoeverCalls) {
    ORA_NEED_PG();
    {
        // The owner's table and a package whose body names it unqualified,
        // as the engine's packages do; the session's user is not the owner.
        PGconn* a = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                             oratest::PgTestDb::get().database.c_str());
        PQclear(PQexec(a, "CREATE SCHEMA IF NOT EXISTS own_o;"
                          "CREATE TABLE IF NOT EXISTS own_o.own_t (a integer);"
                          "TRUNCATE own_o.own_t; INSERT INTO own_o.own_t VALUES (7);"
                          "GRANT USAGE ON SCHEMA own_o TO PUBLIC;"
                          "GRANT SELECT ON own_o.own_t TO PUBLIC;"
                          "CREATE SCHEMA IF NOT EXISTS own_util;"
                          "GRANT USAGE ON SCHEMA own_util TO PUBLIC;"
                          "CREATE OR REPLACE FUNCTION own_util.first_a() RETURNS integer "
                          "LANGUAGE plpgsql AS $$ BEGIN RETURN (SELECT a FROM own_t); END $$;"));
        PQfinish(a);
    }
    auto s = openPg(false);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("BEGIN :n := OWN_O.own_util.first_a; END;")), kSuccess)
        << st->error().text;
    int32_t n = 0;
    ASSERT_EQ(st->bindByName(":n", bindOf(&n, 4, ext::INT)), kSuccess);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    EXPECT_EQ(n, 7);
    // The owner is the block's while it runs, not the session's after it.
    EXPECT_EQ(run(*s, "SELECT a FROM own_t"), 942);
}

namespace {

// One receive of a call block on a pipe, as the engine runs it: the status
// and, when a message came, its number.
std::pair<int32_t, int32_t> receiveNumber(OraSession& s, const std::string& pipe) {
    auto st = s.newStatement();
    const std::string block =
        "DECLARE r INTEGER; t INTEGER; BEGIN r := DBMS_PIPE.RECEIVE_MESSAGE('" + pipe +
        "', 0); :r := r; IF r = 0 THEN DBMS_PIPE.UNPACK_MESSAGE(t); "
        ":v := t; END IF; END;";
    int32_t r = -1, v = -1;
    EXPECT_EQ(st->prepare(std::string_view(block)), kSuccess) << st->error().text;
    st->bindByName(":r", bindOf(&r, 4, ext::INT));
    st->bindByName(":v", bindOf(&v, 4, ext::INT));
    EXPECT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    return {r, v};
}

int sendNumber(OraSession& s, const std::string& pipe, int value) {
    const std::string block = "DECLARE r INTEGER; BEGIN DBMS_PIPE.RESET_BUFFER; "
                              "DBMS_PIPE.PACK_MESSAGE(" +
                              std::to_string(value) + "); r := DBMS_PIPE.SEND_MESSAGE('" + pipe +
                              "', 0); IF r <> 0 THEN RAISE_APPLICATION_ERROR(-20001, 'full'); "
                              "END IF; END;";
    return run(s, block.c_str());
}

} // namespace

// Sends and receives stand outside the transactions that run them: a message
// is there for the receiver as soon as it is sent and stays when the sender
// rolls back; a message received is gone, even when the receiver rolls back.
TEST(PgOraDriver, PipeMessagesOutliveTheTransactionsThatSendAndReceiveThem) {
    ORA_NEED_PG();
    auto s = openPg(false);
    auto other = openPg(false);
    using Got = std::pair<int32_t, int32_t>;
    ASSERT_EQ(run(*s, "CREATE TABLE pipe_tx (a NUMBER)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO pipe_tx VALUES (1)"), 0);
    ASSERT_EQ(sendNumber(*s, "VelZEL_TxPipe", 7), 0);
    ASSERT_EQ(sendNumber(*s, "VelZEL_TxPipe", 9), 0);
    EXPECT_EQ(receiveNumber(*other, "VelZEL_TxPipe"), Got(0, 7));
    ASSERT_EQ(s->rollback(), kSuccess);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM pipe_tx"), 0);
    EXPECT_EQ(receiveNumber(*other, "VelZEL_TxPipe"), Got(0, 9));
    ASSERT_EQ(other->commit(), kSuccess);

    ASSERT_EQ(sendNumber(*s, "VelZEL_TxPipe", 11), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    ASSERT_EQ(run(*other, "INSERT INTO pipe_tx VALUES (2)"), 0);
    EXPECT_EQ(receiveNumber(*other, "VelZEL_TxPipe"), Got(0, 11));
    ASSERT_EQ(other->rollback(), kSuccess);
    EXPECT_EQ(receiveNumber(*other, "VelZEL_TxPipe").first, 1);
    EXPECT_EQ(receiveNumber(*s, "VelZEL_TxPipe").first, 1);
    ASSERT_EQ(s->commit(), kSuccess);
    ASSERT_EQ(other->commit(), kSuccess);
}

// Each database has pipes of its own, as many as are sent to: forty pipes of
// one name in each of two databases, two messages in each, all read back in
// order in their own database and nothing else.
TEST(PgOraDriver, PipesOfEachDatabaseKeepEveryMessage) {
    ORA_NEED_PG();
    const std::string host = oratest::PgTestDb::get().host;
    const std::string other = oratest::PgTestDb::get().database + "_pipes";
    PGconn* a = oratest::PgTestDb::admin(host, "postgres");
    PQsetNoticeProcessor(
        a, [](void*, const char*) {}, nullptr);
    PQclear(PQexec(a, ("DROP DATABASE IF EXISTS " + other).c_str()));
    PGresult* r = PQexec(a, ("CREATE DATABASE " + other + " TEMPLATE zel_ora_tpl").c_str());
    ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(a);
    PQclear(r);
    PQfinish(a);
    PGconn* dbs[] = {oratest::PgTestDb::admin(host, oratest::PgTestDb::get().database.c_str()),
                     oratest::PgTestDb::admin(host, other.c_str())};
    auto exec = [](PGconn* c, const std::string& sql) {
        PGresult* res = PQexec(c, sql.c_str());
        std::string v = PQresultStatus(res) == PGRES_COMMAND_OK ? "" : PQerrorMessage(c);
        PQclear(res);
        return v;
    };
    // Message m of pipe i in database k: the number k*1000 + i*10 + m.
    for (int m = 1; m <= 2; ++m)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(exec(dbs[k], "DO $$ DECLARE s integer; BEGIN FOR i IN 1..40 LOOP "
                                   "PERFORM dbms_pipe.pack_message(" +
                                       std::to_string(k * 1000 + m) +
                                       " + i * 10); "
                                       "s := dbms_pipe.send_message('VelZEL_IdPipe' || (9000 + "
                                       "i), 0); IF s <> 0 THEN RAISE 'send % answered %', i, s; "
                                       "END IF; END LOOP; END $$"),
                      "");
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(exec(dbs[k], "DO $$ DECLARE s integer; v numeric; BEGIN FOR i IN 1..40 LOOP "
                               "FOR m IN 1..2 LOOP "
                               "s := dbms_pipe.receive_message('VelZEL_IdPipe' || (9000 + i), 0); "
                               "IF s <> 0 THEN RAISE 'pipe % message %: %', i, m, s; END IF; "
                               "v := dbms_pipe.unpack_message_number(); "
                               "IF v <> " +
                                   std::to_string(k * 1000) +
                                   " + i * 10 + m THEN RAISE 'pipe % message % was %', i, m, v; "
                                   "END IF; END LOOP; "
                                   "IF dbms_pipe.receive_message('VelZEL_IdPipe' || (9000 + i), 0) "
                                   "<> 1 THEN RAISE 'pipe % holds more', i; END IF; "
                                   "END LOOP; END $$"),
                  "")
            << k;
    PQfinish(dbs[0]);
    PQfinish(dbs[1]);
    oratest::PgTestDb::dropDatabase(host, other);
}

TEST(PgOraDriver, OraclePackagesOfTheTemplate) {
    ORA_NEED_PG();
    auto s = openPg(false);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view(
                  "BEGIN dbms_utility.db_version (:version,:compatibility); END;")),
              kSuccess);
    char version[32] = "", compat[32] = "";
    ASSERT_EQ(st->bindByName(":version", bindOf(version, sizeof version, ext::STR)), kSuccess);
    ASSERT_EQ(st->bindByName(":compatibility", bindOf(compat, sizeof compat, ext::STR)), kSuccess);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    EXPECT_STREQ(version, "10.2.0.4.0");
    EXPECT_STREQ(compat, "10.2.0");
    ASSERT_EQ(run(*s, "CREATE TABLE stats_t (a NUMBER)"), 0);
    EXPECT_EQ(run(*s, "BEGIN DBMS_STATS.gather_table_stats ('POSTGRES','STATS_T'); END;"), 0);
    EXPECT_EQ(run(*s, "BEGIN DBMS_STATS.gather_table_stats ('POSTGRES','NO_TABLE'); END;"), 942);
    ASSERT_EQ(s->rollback(), kSuccess);

    // System privileges come from the grant table the set-up fills.
    {
        PGconn* a = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                             oratest::PgTestDb::get().database.c_str());
        PQclear(PQexec(a, "INSERT INTO oracompat.sys_privs VALUES ('POSTGRES', 'CREATE TABLE'), "
                          "('POSTGRES', 'CREATE SESSION'), ('POSTGRES', 'CREATE LIBRARY') "
                          "ON CONFLICT DO NOTHING"));
        PQfinish(a);
    }
    EXPECT_EQ(scalar(*s, "SELECT DISTINCT COUNT (*)FROM   (SELECT privilege FROM   user_sys_privs "
                         "WHERE  privilege IN ('CREATE SESSION','CREATE TABLE','CREATE TYPE')"
                         "UNION SELECT privilege FROM   role_sys_privs WHERE  privilege IN "
                         "('CREATE SESSION','CREATE TABLE','CREATE TYPE'))"),
              2);
    ASSERT_EQ(s->rollback(), kSuccess);
}

// A query outside a transaction runs in one of its own: the session keeps no
// lock after it, and another session's DDL on the table goes ahead. A query
// that locks its rows opens the session's transaction, and inside one a
// query's lock stays with it.
TEST(PgOraDriver, AQueryOutsideATransactionLeavesNoLockBehind) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE qlk (id NUMBER(10) PRIMARY KEY)"), 0);
    ASSERT_EQ(run(*s, "CREATE TABLE qlk_other (id NUMBER(10))"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO qlk VALUES (1)"), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    auto other = s->secondSession(500); // its lock waits end with ORA-54
    ASSERT_TRUE(other) << s->error().text;
    auto idleInTransaction = [&] {
        return scalar(*other, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                              "current_database() AND state = 'idle in transaction'");
    };

    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM qlk"), 1);
    EXPECT_EQ(idleInTransaction(), 0);
    EXPECT_EQ(run(*other, "DROP TABLE qlk"), 0);
    EXPECT_EQ(run(*s, "SELECT id FROM qlk"), 942);

    // The rows of a query that ended its transaction are still fetched.
    ASSERT_EQ(run(*s, "CREATE TABLE qlk (id NUMBER(10) PRIMARY KEY)"), 0);
    for (const char* ins :
         {"INSERT INTO qlk VALUES (1)", "INSERT INTO qlk VALUES (2)", "INSERT INTO qlk VALUES (3)",
          "INSERT INTO qlk VALUES (4)", "INSERT INTO qlk VALUES (5)"})
        ASSERT_EQ(run(*s, ins), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    {
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view("SELECT id FROM qlk ORDER BY id")), kSuccess);
        int32_t ids[5] = {};
        DefineSpec d = defineOf(ids, 4, ext::INT);
        q->define(1, d);
        ASSERT_EQ(q->execute(2, ExecMode::Default), kSuccess) << q->error().text;
        EXPECT_EQ(idleInTransaction(), 0);
        EXPECT_EQ(q->fetch(5), kNoData);
        EXPECT_EQ(q->rowCount(), 5u);
        EXPECT_EQ(ids[0], 3);
        EXPECT_EQ(ids[2], 5);
    }

    // FOR UPDATE locks the row until the session's transaction ends.
    EXPECT_EQ(scalar(*s, "SELECT id FROM qlk WHERE id = 1 FOR UPDATE"), 1);
    EXPECT_EQ(idleInTransaction(), 1);
    EXPECT_EQ(run(*other, "UPDATE qlk SET id = 10 WHERE id = 1"), 54);
    ASSERT_EQ(s->rollback(), kSuccess);
    EXPECT_EQ(run(*other, "UPDATE qlk SET id = 10 WHERE id = 1"), 0);
    ASSERT_EQ(other->commit(), kSuccess);

    // Inside a transaction a query is part of it.
    ASSERT_EQ(run(*s, "INSERT INTO qlk_other VALUES (1)"), 0);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM qlk"), 5);
    EXPECT_EQ(idleInTransaction(), 1);
    EXPECT_EQ(run(*other, "DROP TABLE qlk"), 54);
    ASSERT_EQ(s->commit(), kSuccess);
    EXPECT_EQ(run(*other, "DROP TABLE qlk"), 0);
}

// LOCK TABLE ... NOWAIT fails with ORA-54 at once for another session's
// conflicting lock, keeps the session's transaction going, takes the table
// past a reader and holds it to the end of the transaction. Only a session's
// lock counts as held: the server's own maintenance of a table (an
// autovacuum worker's analyze) is waited for, as no Oracle session holds it.
TEST(PgOraDriver, ALockThatMustNotWaitFailsOnlyForAnotherSessionsLock) {
    ORA_NEED_PG();
    auto s = openPg(false);
    run(*s, "DROP TABLE nwl");
    run(*s, "DROP TABLE nwl_other");
    ASSERT_EQ(run(*s, "CREATE TABLE nwl (id NUMBER(10))"), 0);
    ASSERT_EQ(run(*s, "CREATE TABLE nwl_other (id NUMBER(10))"), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    auto other = s->secondSession(500);
    ASSERT_TRUE(other) << s->error().text;
    PGconn* admin = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                             oratest::PgTestDb::get().database.c_str());
    auto heldBySession = [&](const char* mode) {
        const std::string q = std::string("SELECT oracompat.table_lock_held_by_session(ARRAY['"
                                          "postgres.nwl'::regclass::oid], '") +
                              mode + "')";
        PGresult* r = PQexec(admin, q.c_str());
        const std::string v = PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : PQerrorMessage(admin);
        PQclear(r);
        return v;
    };

    // Another session's write lock: refused at once, nothing else undone.
    ASSERT_EQ(run(*other, "INSERT INTO nwl VALUES (1)"), 0);
    EXPECT_EQ(heldBySession("EXCLUSIVE"), "t");
    EXPECT_EQ(heldBySession("ROW SHARE"), "f"); // no conflict with ROW EXCLUSIVE
    ASSERT_EQ(run(*s, "INSERT INTO nwl_other VALUES (1)"), 0);
    EXPECT_EQ(run(*s, "LOCK TABLE nwl IN EXCLUSIVE MODE NOWAIT"), 54);
    EXPECT_EQ(run(*s, "LOCK TABLE nwl_other, nwl IN SHARE MODE NOWAIT"), 54);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM nwl_other"), 1);
    ASSERT_EQ(s->commit(), kSuccess);
    ASSERT_EQ(other->commit(), kSuccess);
    EXPECT_EQ(heldBySession("EXCLUSIVE"), "f");

    // A reader in a transaction is no conflict; the lock is the session's
    // until it commits, and another session's NOWAIT meets it.
    ASSERT_EQ(run(*other, "INSERT INTO nwl_other VALUES (2)"), 0);
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM nwl"), 1);
    EXPECT_EQ(run(*s, "LOCK TABLE nwl IN EXCLUSIVE MODE NOWAIT"), 0);
    ASSERT_EQ(other->commit(), kSuccess);
    EXPECT_EQ(run(*other, "LOCK TABLE nwl IN ROW SHARE MODE NOWAIT"), 54);
    ASSERT_EQ(other->rollback(), kSuccess);
    ASSERT_EQ(s->commit(), kSuccess);
    EXPECT_EQ(run(*other, "LOCK TABLE nwl IN ROW SHARE MODE NOWAIT"), 0);
    ASSERT_EQ(other->commit(), kSuccess);

    // A table that is not there is ORA-942, as for the plain statement.
    EXPECT_EQ(run(*s, "LOCK TABLE no_such_nwl IN EXCLUSIVE MODE NOWAIT"), 942);
    ASSERT_EQ(s->rollback(), kSuccess);
    PQfinish(admin);
    ASSERT_EQ(run(*s, "DROP TABLE nwl"), 0);
    ASSERT_EQ(run(*s, "DROP TABLE nwl_other"), 0);
}

// A block that writes nothing holds nothing once it returns, nor do the
// queries after it; one that writes keeps its transaction (and its locks)
// until the session ends it.
TEST(PgOraDriver, ABlockThatWritesNothingLeavesNoLockBehind) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE blk (id NUMBER(10) PRIMARY KEY)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO blk VALUES (1)"), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    auto other = s->secondSession(500); // its lock waits end with ORA-54
    ASSERT_TRUE(other) << s->error().text;
    auto idleInTransaction = [&] {
        return scalar(*other, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                              "current_database() AND state = 'idle in transaction'");
    };

    // A lock the session holds for itself (as each engine server holds one
    // for its connection) is no reason to keep a transaction.
    EXPECT_EQ(scalar(*s, "SELECT DBMS_LOCK.REQUEST('ZELLOCK4242', 6, 0) FROM DUAL"), 0);
    EXPECT_EQ(run(*s, "DECLARE n NUMBER; BEGIN SELECT COUNT(*) INTO n FROM blk; END;"), 0);
    EXPECT_EQ(idleInTransaction(), 0);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM blk"), 1);
    EXPECT_EQ(idleInTransaction(), 0);
    EXPECT_EQ(run(*other, "ALTER TABLE blk ADD (name VARCHAR2(10))"), 0);
    EXPECT_EQ(scalar(*s, "SELECT DBMS_LOCK.RELEASE('ZELLOCK4242') FROM DUAL"), 0);

    // One held until the commit keeps it.
    EXPECT_EQ(run(*s, "DECLARE r INTEGER; BEGIN r := DBMS_LOCK.REQUEST('ZELLOCK4243', 6, 0, "
                      "TRUE); END;"),
              0);
    EXPECT_EQ(idleInTransaction(), 1);
    ASSERT_EQ(s->commit(), kSuccess);
    EXPECT_EQ(idleInTransaction(), 0);

    // The block's writes stay the session's to commit or undo.
    EXPECT_EQ(run(*s, "BEGIN INSERT INTO blk (id) VALUES (2); END;"), 0);
    EXPECT_EQ(idleInTransaction(), 1);
    EXPECT_EQ(run(*other, "ALTER TABLE blk ADD (other VARCHAR2(10))"), 54);
    ASSERT_EQ(s->rollback(), kSuccess);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM blk"), 1);

    // So do the rows it locks.
    EXPECT_EQ(run(*s, "DECLARE n NUMBER; BEGIN SELECT id INTO n FROM blk WHERE id = 1 "
                      "FOR UPDATE; END;"),
              0);
    EXPECT_EQ(run(*other, "UPDATE blk SET id = 10 WHERE id = 1"), 54);
    ASSERT_EQ(s->commit(), kSuccess);

    // Inside a transaction a block is part of it, whatever it does.
    ASSERT_EQ(run(*s, "INSERT INTO blk (id) VALUES (3)"), 0);
    EXPECT_EQ(run(*s, "DECLARE n NUMBER; BEGIN SELECT COUNT(*) INTO n FROM blk; END;"), 0);
    EXPECT_EQ(idleInTransaction(), 1);
    ASSERT_EQ(s->rollback(), kSuccess);
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM blk"), 1);
}

// An array insert failing at row k keeps rows 0..k-1 of it, with the work
// the transaction did before, and reports row k's failure.
TEST(PgOraDriver, AnArrayExecuteFailingAtARowKeepsExactlyTheRowsBeforeIt) {
    ORA_NEED_PG();
    auto s = openPg(false);
    auto other = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE afk (id NUMBER(10) PRIMARY KEY, name VARCHAR2(20) NOT NULL)"),
              0);
    struct Case {
        uint32_t rows, failing;
        bool keyViolation; // else a NULL name
        int32_t code;
    };
    const Case cases[] = {
        {10, 0, true, 1},    {10, 5, false, 1400},    {10, 9, true, 1},
        {300, 157, true, 1}, {300, 157, false, 1400}, {1, 0, false, 1400},
    };
    int32_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.failing) + " of " + std::to_string(c.rows) +
                     (c.keyViolation ? " (key)" : " (NULL)"));
        base += 1000;
        // The transaction's earlier work, which must stay.
        std::string marker = "INSERT INTO afk VALUES (" + std::to_string(base + 999) + ", 'm')";
        ASSERT_EQ(run(*s, marker.c_str()), 0);
        std::vector<int32_t> ids(c.rows);
        std::vector<char> names(c.rows * 20);
        std::vector<uint16_t> lens(c.rows);
        std::vector<int16_t> inds(c.rows, 0);
        for (uint32_t i = 0; i < c.rows; ++i) {
            ids[i] = base + static_cast<int32_t>(i);
            std::string nm = "n" + std::to_string(ids[i]);
            std::memcpy(&names[i * 20], nm.data(), nm.size());
            lens[i] = static_cast<uint16_t>(nm.size());
        }
        if (c.keyViolation)
            ids[c.failing] = base + 999; // the marker's key
        else
            inds[c.failing] = -1;
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("INSERT INTO afk VALUES (:id, :name)")), kSuccess);
        st->bindByName(":id", bindOf(ids.data(), 4, ext::INT));
        BindSpec nb = bindOf(names.data(), 20, ext::CHR, lens.data());
        nb.ind = inds.data();
        st->bindByName(":name", nb);
        EXPECT_EQ(st->execute(c.rows, ExecMode::Default), kError);
        EXPECT_EQ(st->error().code, c.code) << st->error().text;
        EXPECT_EQ(st->rowCount(), c.failing);
        ASSERT_EQ(s->commit(), kSuccess);

        // What the other session sees: the marker and exactly the rows before k.
        auto q = other->newStatement();
        std::string sel = "SELECT id, name FROM afk WHERE id BETWEEN " + std::to_string(base) +
                          " AND " + std::to_string(base + 999) + " ORDER BY id";
        ASSERT_EQ(q->prepare(std::string_view(sel)), kSuccess);
        std::vector<int32_t> got(c.rows + 1);
        std::vector<char> gotNames((c.rows + 1) * 20);
        std::vector<uint16_t> rl(c.rows + 1);
        DefineSpec d1 = defineOf(got.data(), 4, ext::INT);
        DefineSpec d2 = defineOf(gotNames.data(), 20, ext::CHR, rl.data());
        q->define(1, d1);
        q->define(2, d2);
        EXPECT_EQ(q->execute(c.rows + 1, ExecMode::Default), kNoData);
        ASSERT_EQ(q->rowCount(), c.failing + 1);
        for (uint32_t i = 0; i < c.failing; ++i) {
            EXPECT_EQ(got[i], base + static_cast<int32_t>(i));
            EXPECT_EQ(std::string(&gotNames[i * 20], rl[i]), "n" + std::to_string(got[i]));
        }
        EXPECT_EQ(got[c.failing], base + 999);

        // The statement runs again over good rows.
        ids[c.failing] = base + static_cast<int32_t>(c.failing);
        inds[c.failing] = 0;
        ASSERT_EQ(run(*s, ("DELETE FROM afk WHERE id BETWEEN " + std::to_string(base) + " AND " +
                           std::to_string(base + 999))
                              .c_str()),
                  0);
        EXPECT_EQ(st->execute(c.rows, ExecMode::CommitOnSuccess), kSuccess) << st->error().text;
        EXPECT_EQ(st->rowCount(), c.rows);
        std::string count = "SELECT COUNT(*) FROM afk WHERE id BETWEEN " + std::to_string(base) +
                            " AND " + std::to_string(base + 999);
        EXPECT_EQ(scalar(*other, count.c_str()), c.rows);
    }
}

// A query's 1,000 rows fetched in blocks of every size come back once each,
// in order, values and NULLs as stored.
TEST(PgOraDriver, FetchesInBlocksReturnEveryRowOnceInOrder) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE fib (id NUMBER(10), name VARCHAR2(20), bytes RAW(8))"), 0);
    constexpr uint32_t kRows = 1000;
    std::vector<int32_t> ids(kRows);
    std::vector<char> names(kRows * 20);
    std::vector<uint16_t> lens(kRows), rawLens(kRows);
    std::vector<int16_t> nameInds(kRows);
    std::vector<uint8_t> raws(kRows * 8);
    auto rawOf = [](uint32_t i, uint32_t k) {
        return static_cast<uint8_t>((i * 7 + k * 31) & 0xff);
    };
    for (uint32_t i = 0; i < kRows; ++i) {
        ids[i] = static_cast<int32_t>(i);
        std::string nm = "r" + std::to_string(i);
        std::memcpy(&names[i * 20], nm.data(), nm.size());
        lens[i] = static_cast<uint16_t>(nm.size());
        nameInds[i] = i % 13 == 0 ? -1 : 0;
        rawLens[i] = static_cast<uint16_t>(1 + i % 8);
        for (uint32_t k = 0; k < 8; ++k)
            raws[i * 8 + k] = rawOf(i, k);
    }
    {
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("INSERT INTO fib VALUES (:id, :name, :bytes)")),
                  kSuccess);
        st->bindByName(":id", bindOf(ids.data(), 4, ext::INT));
        BindSpec nb = bindOf(names.data(), 20, ext::CHR, lens.data());
        nb.ind = nameInds.data();
        st->bindByName(":name", nb);
        st->bindByName(":bytes", bindOf(raws.data(), 8, ext::BIN, rawLens.data()));
        ASSERT_EQ(st->execute(kRows, ExecMode::CommitOnSuccess), kSuccess) << st->error().text;
        EXPECT_EQ(st->rowCount(), kRows);
    }
    for (uint32_t block : {1u, 7u, 64u, 999u, 1000u, 1001u}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view("SELECT id, name, bytes FROM fib ORDER BY id")),
                  kSuccess);
        std::vector<int32_t> got(block);
        std::vector<char> gotNames(block * 20);
        std::vector<uint16_t> rl(block), rawRl(block);
        std::vector<int16_t> ind(block);
        std::vector<uint8_t> gotRaw(block * 8);
        DefineSpec d1 = defineOf(got.data(), 4, ext::INT);
        DefineSpec d2 = defineOf(gotNames.data(), 20, ext::CHR, rl.data(), ind.data());
        DefineSpec d3 = defineOf(gotRaw.data(), 8, ext::BIN, rawRl.data());
        q->define(1, d1);
        q->define(2, d2);
        q->define(3, d3);
        ASSERT_EQ(q->execute(0, ExecMode::Default), kSuccess) << q->error().text;
        uint32_t seen = 0;
        int st = kSuccess;
        while (st == kSuccess) {
            st = q->fetch(block);
            const uint32_t n = q->rowCount() - seen;
            ASSERT_LE(n, block);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t want = seen + i;
                ASSERT_EQ(got[i], static_cast<int32_t>(want));
                if (want % 13 == 0) {
                    EXPECT_EQ(ind[i], -1) << want;
                } else {
                    EXPECT_EQ(ind[i], 0) << want;
                    EXPECT_EQ(std::string(&gotNames[i * 20], rl[i]), "r" + std::to_string(want));
                }
                ASSERT_EQ(rawRl[i], 1 + want % 8) << want;
                for (uint32_t k = 0; k < rawRl[i]; ++k)
                    EXPECT_EQ(gotRaw[i * 8 + k], rawOf(want, k)) << want;
            }
            seen = q->rowCount();
        }
        EXPECT_EQ(st, kNoData);
        EXPECT_EQ(seen, kRows);
        EXPECT_EQ(q->fetch(block), kNoData);
        EXPECT_EQ(q->rowCount(), kRows);
    }
}

namespace {

// A statement that reads one long value by the row id bound to :r (a
// define wide enough for any value here), prepared once and run again.
struct RowIdRead {
    std::unique_ptr<OraStatement> q;
    char row[40] = {};
    std::vector<char> buf = std::vector<char>(20000);
    uint16_t len = 0;
    int16_t ind = 0;
    RowIdRead(OraSession& s, const char* sql) : q(s.newStatement()) {
        EXPECT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
        q->bindByName(":r", bindOf(row, sizeof row, ext::STR));
        q->define(1, defineOf(buf.data(), static_cast<int32_t>(buf.size()), ext::LBI, &len, &ind));
    }
    // The status, and the bytes (or "NULL", or the error).
    std::pair<int, std::string> operator()(const char* rowId) {
        const size_t n = std::min(std::strlen(rowId), sizeof row - 1);
        std::memcpy(row, rowId, n);
        row[n] = 0;
        const int st = q->execute(1, ExecMode::Default);
        if (st != kSuccess)
            return {st, q->error().text};
        return {st, ind == -1 ? std::string("NULL") : std::string(buf.data(), len)};
    }
};

// The same read with its value handed out in chunks of `chunk` bytes.
struct RowIdChunks {
    std::unique_ptr<OraStatement> q;
    char row[40] = {};
    explicit RowIdChunks(OraSession& s, const char* sql) : q(s.newStatement()) {
        EXPECT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
        q->bindByName(":r", bindOf(row, sizeof row, ext::STR));
        DefineSpec d;
        d.type = ext::LBI;
        d.size = 0x7FFFFFFF;
        d.dynamic = true;
        q->define(1, d);
    }
    // The bytes (or the error) and the chunks' sizes.
    std::pair<std::string, std::vector<uint32_t>> operator()(const char* rowId, uint32_t chunk) {
        const size_t n = std::min(std::strlen(rowId), sizeof row - 1);
        std::memcpy(row, rowId, n);
        row[n] = 0;
        std::string got;
        std::vector<uint32_t> sizes;
        std::vector<char> buf(chunk);
        int16_t ind = 0;
        int rc = q->execute(1, ExecMode::Default);
        while (rc == kNeedData) {
            PieceTarget t;
            if (q->pieceInfo(t) != kSuccess)
                return {q->error().text, sizes};
            uint32_t len = chunk;
            if (q->setPiece(t, buf.data(), &len, &ind, nullptr) != kSuccess)
                return {q->error().text, sizes};
            rc = q->fetch(1);
            sizes.push_back(len);
            got.append(buf.data(), len);
        }
        return {rc == kSuccess ? got : q->error().text, sizes};
    }
};

std::string hexText(const std::string& bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

} // namespace

// A long value cut to its define is read whole by the row's id, as the
// search does; the driver may answer that read from the rows it fetched.
// Whatever happens between the fetch and the read, the read gives what the
// same read gives from the server (a text of another form, which the driver
// always sends), except that a row another session changed is read as the
// fetch saw it.
TEST(PgOraDriver, ALongValueCutByItsDefineReadsWholeByItsRowId) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE lvk (id NUMBER(10), val LONG RAW)"), 0);
    auto valueOf = [](int id, size_t size) {
        std::string v(size, '\0');
        for (size_t i = 0; i < size; ++i)
            v[i] = static_cast<char>((i * 13 + size_t(id) * 7) & 0xFF);
        return v;
    };
    const std::vector<std::string> stored = {valueOf(1, 5000), valueOf(2, 7000), valueOf(3, 40)};
    auto reload = [&] {
        ASSERT_EQ(run(*s, "DELETE FROM lvk"), 0);
        for (size_t i = 0; i < stored.size(); ++i) {
            std::string ins = "INSERT INTO lvk VALUES (" + std::to_string(i + 1) + ", HEXTORAW('" +
                              hexText(stored[i]) + "'))";
            ASSERT_EQ(run(*s, ins.c_str()), 0);
        }
        ASSERT_EQ(s->commit(), kSuccess);
    };
    const std::string changed = valueOf(9, 6000);
    const std::string update =
        "UPDATE lvk SET val = HEXTORAW('" + hexText(changed) + "') WHERE id = 2";
    struct Case {
        const char* name;
        const char* query; // the value and the row id of rows 1, 2, 3
        const char* between;
        bool otherSession; // `between` runs in another session and commits
        bool asFetched;    // the read gives the fetched value, not the server's
        int shift;         // row r of the query holds the value of row r + shift
    };
    const Case cases[] = {
        {"nothing between", "SELECT val, ROWID FROM lvk ORDER BY id", "", false, false, 0},
        {"an update by the session", "SELECT val, ROWID FROM lvk ORDER BY id", update.c_str(),
         false, false, 0},
        {"an update undone", "SELECT val, ROWID FROM lvk ORDER BY id", "rollback", false, false, 0},
        {"a committed update", "SELECT val, ROWID FROM lvk ORDER BY id", "commit", false, false, 0},
        {"the table joined with itself",
         "SELECT a.val, b.ROWID FROM lvk a, lvk b WHERE a.id = b.id + 1 OR (a.id = 1 AND b.id = "
         "3) ORDER BY b.id",
         "", false, false, 1},
        {"an update by another session", "SELECT val, ROWID FROM lvk ORDER BY id", update.c_str(),
         true, true, 0},
    };
    // The read the driver may answer from the rows it fetched, and the same
    // read in a form it always sends to the server.
    RowIdRead read(*s, "SELECT val FROM lvk WHERE ROWID = :r");
    RowIdRead serverRead(*s, "SELECT val FROM lvk WHERE ROWID = :r AND 1 = 1");
    RowIdChunks chunks(*s, "SELECT val FROM lvk WHERE ROWID = :r");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reload();
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view(c.query)), kSuccess) << q->error().text;
        char vals[3][64];
        uint16_t lens[3] = {}, codes[3] = {};
        int16_t inds[3] = {};
        char rowIds[3][40] = {};
        DefineSpec dv = defineOf(vals, 64, ext::LBI, lens, inds);
        dv.rcode = codes;
        q->define(1, dv);
        q->define(2, defineOf(rowIds, 40, ext::STR));
        // Success with information: values were cut.
        ASSERT_EQ(q->execute(3, ExecMode::Default), kSuccessWithInfo) << q->error().text;
        ASSERT_EQ(q->rowCount(), 3u);
        // Row r holds the value of row r + shift (the joined table's rows
        // are another row's); cut to the define, as a search's slot cuts a
        // long feature. Its row id reads row r's own value whole.
        std::vector<std::string> fetchedWhole(3);
        for (int r = 0; r < 3; ++r) {
            const std::string& own = stored[size_t(r + c.shift) % 3];
            EXPECT_EQ(codes[r], own.size() > 64 ? 1406 : 0) << r;
            EXPECT_EQ(std::string(vals[r], std::min<size_t>(own.size(), 64)), own.substr(0, 64))
                << r;
            fetchedWhole[r] = read(rowIds[r]).second;
            EXPECT_TRUE(fetchedWhole[r] == stored[size_t(r)]) << r;
            // In chunks of 1,024 bytes, the last one the rest.
            const auto inChunks = chunks(rowIds[r], 1024);
            EXPECT_TRUE(inChunks.first == stored[size_t(r)]) << r;
            const size_t n = stored[size_t(r)].size();
            EXPECT_EQ(inChunks.second.size(), (n + 1023) / 1024) << r;
            if (!inChunks.second.empty()) {
                EXPECT_EQ(inChunks.second.back(), n - 1024 * (inChunks.second.size() - 1)) << r;
            }
        }
        // The reads again, after what happens between.
        if (c.otherSession) {
            auto other = s->secondSession(5000);
            ASSERT_TRUE(other);
            ASSERT_EQ(run(*other, c.between), 0);
            ASSERT_EQ(other->commit(), kSuccess);
        } else if (std::strcmp(c.between, "rollback") == 0) {
            ASSERT_EQ(run(*s, update.c_str()), 0);
            ASSERT_EQ(s->rollback(), kSuccess);
        } else if (std::strcmp(c.between, "commit") == 0) {
            ASSERT_EQ(run(*s, update.c_str()), 0);
            ASSERT_EQ(s->commit(), kSuccess);
        } else if (*c.between) {
            ASSERT_EQ(run(*s, c.between), 0);
        }
        for (int r = 0; r < 3; ++r) {
            const auto got = read(rowIds[r]);
            const auto server = serverRead(rowIds[r]);
            if (c.asFetched) {
                EXPECT_EQ(got.first, kSuccess) << r;
                EXPECT_TRUE(got.second == fetchedWhole[r]) << r;
            } else {
                EXPECT_EQ(got.first, server.first) << r;
                EXPECT_TRUE(got.second == server.second)
                    << r << ": " << got.second.size() << " bytes, the server "
                    << server.second.size();
            }
        }
        ASSERT_EQ(s->commit(), kSuccess);
    }
}

// A layer's grid table keeps its INTEGER columns as 64-bit integers; to the
// caller it answers as a table of NUMBER(38,0) columns does: its
// description, its dictionary rows and the values written through every
// numeric bind, read back through every define.
TEST(PgOraDriver, AGridTableAnswersAsItsNumberColumnsWould) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE S91 (sp_fid INTEGER NOT NULL, gx SMALLINT)"), 0);
    ASSERT_EQ(run(*s, "CREATE TABLE g91 (sp_fid INTEGER NOT NULL, gx SMALLINT)"), 0);
    std::vector<ColumnDesc> grid, plain;
    ASSERT_EQ(s->describeTable("POSTGRES", "S91", grid), kSuccess) << s->error().text;
    ASSERT_EQ(s->describeTable("POSTGRES", "G91", plain), kSuccess) << s->error().text;
    ASSERT_EQ(grid.size(), plain.size());
    for (size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i].type, plain[i].type) << i;
        EXPECT_EQ(grid[i].size, plain[i].size) << i;
        EXPECT_EQ(grid[i].precision, plain[i].precision) << i;
        EXPECT_EQ(grid[i].scale, plain[i].scale) << i;
        EXPECT_EQ(grid[i].nullable, plain[i].nullable) << i;
    }
    for (const char* column : {"SP_FID", "GX"}) {
        std::string q = std::string("SELECT count(*) FROM user_tab_columns a, user_tab_columns b "
                                    "WHERE a.table_name = 'S91' AND b.table_name = 'G91' AND "
                                    "a.column_name = '") +
                        column +
                        "' AND b.column_name = a.column_name AND a.data_type = b.data_type AND "
                        "a.data_precision = b.data_precision AND a.data_scale = b.data_scale";
        EXPECT_EQ(scalar(*s, q.c_str()), 1) << column;
    }
    // Values through INT (8 bytes) and NUMBER binds, read back both ways:
    // a fraction is rounded as NUMBER(38,0) rounds it.
    struct Case {
        int64_t asInt;      // bound as a 64-bit integer
        const char* asText; // bound as a NUMBER (VARNUM), from this text
        int64_t stored;     // what both read back
    } cases[] = {
        {0, "0", 0},
        {-1, "-1", -1},
        {4611686018427387904LL, "4611686018427387904", 4611686018427387904LL},
        {-9223372036854775807LL, "-9223372036854775807", -9223372036854775807LL},
        {2, "1.5", 2},
        {-2, "-1.5", -2},
    };
    for (const char* table : {"S91", "g91"}) {
        SCOPED_TRACE(table);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.asText);
            for (int way = 0; way < 2; ++way) {
                ASSERT_EQ(run(*s, (std::string("DELETE FROM ") + table).c_str()), 0);
                auto ins = s->newStatement();
                ASSERT_EQ(ins->prepare(std::string("INSERT INTO ") + table + " VALUES (:v, 1)"),
                          kSuccess);
                int64_t v = c.asInt;
                uint8_t num[22] = {};
                size_t len = 0;
                ASSERT_TRUE(numberFromText(c.asText, num + 1, len));
                num[0] = static_cast<uint8_t>(len);
                ASSERT_EQ(ins->bindByName(":v", way == 0 ? bindOf(&v, 8, ext::INT)
                                                         : bindOf(num, 22, ext::VNU)),
                          kSuccess);
                ASSERT_EQ(ins->execute(1, ExecMode::Default), kSuccess) << ins->error().text;
                auto q = s->newStatement();
                ASSERT_EQ(q->prepare(std::string("SELECT sp_fid, sp_fid FROM ") + table +
                                     " WHERE sp_fid >= :lo AND sp_fid <= :hi"),
                          kSuccess);
                int64_t lo = c.stored, hi = c.stored, got = 0;
                uint8_t gotNum[22] = {};
                q->bindByName(":lo", bindOf(&lo, 8, ext::INT));
                q->bindByName(":hi", bindOf(&hi, 8, ext::INT));
                q->define(1, defineOf(&got, 8, ext::INT));
                q->define(2, defineOf(gotNum, 22, ext::VNU));
                ASSERT_EQ(q->execute(1, ExecMode::Default), kSuccess) << q->error().text;
                EXPECT_EQ(got, c.stored);
                EXPECT_EQ(numberToText(gotNum + 1, gotNum[0]), std::to_string(c.stored));
            }
        }
    }
    ASSERT_EQ(s->commit(), kSuccess);
}

// Rows received in binary read as the same values the text form gives:
// each value's binary form, read by the driver, equals the server's own
// text of it (bytea: the bytes its hex text holds). Bytes that are no value
// of the type are refused.
// Binary values of a query run again (its rows then come in binary form)
// fill their defines as the first run's text rows did: the bytes up to the
// define's size, the whole length and 1406 for a cut value, -1 for none.
TEST(PgOraDriver, BinaryDefinesReadTheSameOnEveryRun) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE bvr (id NUMBER(10), lr LONG RAW, r RAW(2000))"), 0);
    auto valueOf = [](size_t size) {
        std::string v(size, '\0');
        for (size_t i = 0; i < size; ++i)
            v[i] = static_cast<char>((i * 29 + size) & 0xFF);
        return v;
    };
    const std::vector<std::string> stored = {valueOf(40), valueOf(64), valueOf(1500), ""};
    for (size_t i = 0; i < stored.size(); ++i) {
        const std::string v = stored[i].empty() ? "NULL" : "HEXTORAW('" + hexText(stored[i]) + "')";
        const std::string ins =
            "INSERT INTO bvr VALUES (" + std::to_string(i + 1) + ", " + v + ", " + v + ")";
        ASSERT_EQ(run(*s, ins.c_str()), 0);
    }
    ASSERT_EQ(s->commit(), kSuccess);
    const struct {
        const char* query;
        uint16_t type;
    } cases[] = {{"SELECT lr FROM bvr ORDER BY id", ext::LBI},
                 {"SELECT r FROM bvr ORDER BY id", ext::BIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view(c.query)), kSuccess) << q->error().text;
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            char vals[4][64];
            std::memset(vals, 0x5a, sizeof vals);
            uint16_t lens[4] = {}, codes[4] = {};
            int16_t inds[4] = {};
            DefineSpec dv = defineOf(vals, 64, c.type, lens, inds);
            dv.rcode = codes;
            q->define(1, dv);
            ASSERT_EQ(q->execute(4, ExecMode::Default), kSuccessWithInfo) << q->error().text;
            ASSERT_EQ(q->rowCount(), 4u);
            for (size_t r = 0; r < stored.size(); ++r) {
                SCOPED_TRACE(r);
                const std::string& want = stored[r];
                if (want.empty()) {
                    EXPECT_EQ(inds[r], -1);
                    continue;
                }
                const size_t n = std::min<size_t>(want.size(), 64);
                EXPECT_EQ(inds[r], want.size() > 64 ? int16_t(want.size()) : 0);
                EXPECT_EQ(lens[r], n);
                EXPECT_EQ(codes[r], want.size() > 64 ? 1406 : 0);
                EXPECT_TRUE(std::string(vals[r], n) == want.substr(0, n));
            }
        }
    }
    ASSERT_EQ(run(*s, "DROP TABLE bvr"), 0);
}

// Text columns of a query run again (its rows then come in binary form,
// text included) read as the first run's text rows did: each character set,
// the fixed-size column's padding, Oracle's empty string as none, a value cut
// at its define's size.
TEST(PgOraDriver, TextColumnsReadTheSameOnEveryRun) {
    ORA_NEED_PG();
    for (const bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16);
        auto s = openPg(utf16);
        ASSERT_EQ(run(*s, "CREATE TABLE tvr (id NUMBER(10), v VARCHAR2(60), n NVARCHAR2(20), "
                          "c CHAR(6), lr LONG RAW)"),
                  0);
        ASSERT_EQ(run(*s, "INSERT INTO tvr VALUES (1, 'Stra\u00dfe \u20ac', '\u65e5\u672c', 'ab', "
                          "HEXTORAW('00FF'))"),
                  0);
        ASSERT_EQ(run(*s, "INSERT INTO tvr VALUES (2, '', NULL, NULL, NULL)"), 0);
        ASSERT_EQ(run(*s, "INSERT INTO tvr VALUES (3, 'a longer value than its define holds', "
                          "'x', 'abcdef', HEXTORAW('01'))"),
                  0);
        ASSERT_EQ(s->commit(), kSuccess);
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view("SELECT v, n, c, lr FROM tvr WHERE id >= :lo "
                                              "ORDER BY id")),
                  kSuccess)
            << q->error().text;
        const size_t unit = utf16 ? 2 : 1;
        std::vector<std::string> first;
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            int64_t lo = 1;
            q->bindByName(":lo", bindOf(&lo, 8, ext::INT));
            char vals[4][3][48];
            std::memset(vals, 0x5a, sizeof vals);
            uint16_t lens[4][3] = {}, codes[4][3] = {};
            int16_t inds[4][3] = {};
            for (int c = 0; c < 4; ++c) {
                DefineSpec d = defineOf(vals[c], c == 0 ? int32_t(12 * unit) : 48,
                                        c == 3 ? ext::LBI : ext::CHR, lens[c], inds[c]);
                d.rcode = codes[c];
                d.valueSkip = 48;
                d.rlenSkip = 2;
                d.indSkip = 2;
                d.rcodeSkip = 2;
                q->define(static_cast<uint32_t>(c + 1), d);
            }
            ASSERT_EQ(q->execute(3, ExecMode::Default), kSuccessWithInfo) << q->error().text;
            ASSERT_EQ(q->rowCount(), 3u);
            std::vector<std::string> got;
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 3; ++r)
                    got.push_back(
                        std::to_string(inds[c][r]) + "/" + std::to_string(codes[c][r]) + "/" +
                        (inds[c][r] == -1 ? std::string() : std::string(vals[c][r], lens[c][r])));
            if (pass == 0) {
                first = got;
                // What the first (text) run read: the empty string is none,
                // the long value cut at 12 characters, CHAR padded.
                EXPECT_EQ(inds[0][1], -1);
                EXPECT_EQ(codes[0][2], 1406);
                EXPECT_EQ(lens[0][2], 12 * unit);
                EXPECT_EQ(lens[2][0], 6 * unit);
                EXPECT_EQ(inds[1][1], -1);
            } else {
                EXPECT_EQ(got, first);
            }
        }
        ASSERT_EQ(run(*s, "DROP TABLE tvr"), 0);
    }
}

namespace {

// Each insert run for the ids 1 to 1,000 (:i) with the keys 7 times them (:k).
void insertThousandRows(OraSession& s, std::initializer_list<const char*> inserts) {
    std::vector<int64_t> ids(1000), keys(1000);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<int64_t>(i + 1), keys[i] = ids[i] * 7;
    for (const char* sql : inserts) {
        auto ins = s.newStatement();
        ASSERT_EQ(ins->prepare(std::string_view(sql)), kSuccess) << ins->error().text;
        ins->bindByName(":i", bindOf(ids.data(), 8, ext::INT));
        ins->bindByName(":k", bindOf(keys.data(), 8, ext::INT));
        ASSERT_EQ(ins->execute(1000, ExecMode::Default), kSuccess) << ins->error().text;
    }
}

// Room for the rows of a query of an id, a name of up to 20 characters and
// a third column of 8 bytes (a whole number or a float).
struct IdNameRows {
    explicit IdNameRows(size_t n) : ids(n), names(n * 20), nameLens(n), third(n) {}
    void define(OraStatement& q, uint16_t thirdType) {
        q.define(1, defineOf(ids.data(), 8, ext::INT));
        q.define(2, defineOf(names.data(), 20, ext::CHR, nameLens.data()));
        q.define(3, defineOf(third.data(), 8, thirdType));
    }
    std::string name(size_t i) const { return std::string(&names[i * 20], nameLens[i]); }
    double real(size_t i) const {
        double v = 0;
        std::memcpy(&v, &third[i], sizeof v);
        return v;
    }
    std::vector<int64_t> ids;
    std::vector<char> names;
    std::vector<uint16_t> nameLens;
    std::vector<int64_t> third;
};

} // namespace

// A kept query whose last two runs returned many rows each is planned for
// its values at its next run (the session's plan setting changed for that
// run alone): every run reads its own rows, small and large in turn, and the
// session's setting is as before after each, after a run that fails too, in
// a transaction of the user's and outside one.
TEST(PgOraDriver, AQueryRunAgainAfterManyRowsReadsItsRowsAndLeavesTheSessionsPlanSetting) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE pfv_a (id NUMBER(10), k NUMBER(38))"), 0);
    ASSERT_EQ(run(*s, "CREATE TABLE pfv_b (k NUMBER(38), name VARCHAR2(20))"), 0);
    insertThousandRows(
        *s, {"INSERT INTO pfv_a VALUES (:i, :k)", "INSERT INTO pfv_b VALUES (:k, 'n' || :i)"});
    ASSERT_EQ(run(*s, "CREATE INDEX pfv_b_ix ON pfv_b (k)"), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    auto setting = [&]() {
        auto q = s->newStatement();
        EXPECT_EQ(
            q->prepare(std::string_view("SELECT current_setting('plan_cache_mode') FROM dual")),
            kSuccess);
        char v[40] = {};
        uint16_t len = 0;
        q->define(1, defineOf(v, sizeof v, ext::CHR, &len));
        EXPECT_EQ(q->execute(1, ExecMode::Default), kSuccess) << q->error().text;
        return std::string(v, len);
    };
    const std::string before = setting();
    auto q = s->newStatement();
    ASSERT_EQ(q->prepare(std::string_view("SELECT a.id, b.name, 10 / :d FROM pfv_a a, pfv_b b "
                                          "WHERE a.id >= :lo AND a.id <= :hi AND b.k = a.k "
                                          "ORDER BY a.id")),
              kSuccess)
        << q->error().text;
    const struct {
        int64_t lo, hi, d;
        bool inTxn;
    } runs[] = {{1, 900, 1, false}, {5, 9, 1, false},   {1, 1000, 2, false}, {1, 1000, 1, false},
                {1, 800, 0, false}, {3, 700, 1, false}, {1, 600, 1, true},   {2, 999, 0, true},
                {1, 2, 1, true},    {1, 999, 1, false}, {1, 999, 1, false},  {4, 4, 5, false}};
    for (const auto& r : runs) {
        SCOPED_TRACE(std::to_string(r.lo) + ".." + std::to_string(r.hi) + " / " +
                     std::to_string(r.d));
        int64_t lo = r.lo, hi = r.hi, d = r.d;
        q->bindByName(":lo", bindOf(&lo, 8, ext::INT));
        q->bindByName(":hi", bindOf(&hi, 8, ext::INT));
        q->bindByName(":d", bindOf(&d, 8, ext::INT));
        IdNameRows rows(1001);
        rows.define(*q, ext::INT);
        if (r.inTxn) {
            ASSERT_EQ(run(*s, "UPDATE pfv_a SET k = k WHERE id = 1"), 0); // a transaction begins
        }
        const int rc = q->execute(1001, ExecMode::Default);
        if (r.d == 0) {
            EXPECT_EQ(rc, kError);
            EXPECT_EQ(q->error().code, 1476); // divisor is equal to zero
        } else {
            ASSERT_EQ(rc, kNoData) << q->error().text; // fewer rows than asked for
            const uint64_t want = static_cast<uint64_t>(r.hi - r.lo + 1);
            ASSERT_EQ(q->rowCount(), want);
            for (uint64_t i = 0; i < want; ++i) {
                ASSERT_EQ(rows.ids[i], r.lo + static_cast<int64_t>(i));
                ASSERT_EQ(rows.name(i), "n" + std::to_string(rows.ids[i]));
                ASSERT_EQ(rows.third[i], 10 / r.d);
            }
        }
        if (r.inTxn) {
            ASSERT_EQ(s->rollback(), kSuccess);
        }
        EXPECT_EQ(setting(), before);
    }
    ASSERT_EQ(run(*s, "DROP TABLE pfv_a"), 0);
    ASSERT_EQ(run(*s, "DROP TABLE pfv_b"), 0);
}

// A large query run again with the same values (a map of the same area
// drawn again) runs a statement with its values written in, planned once:
// each run still reads the table as it is then (rows added, changed and
// removed between runs, in a transaction of the user's and outside one), a
// run that fails fails as it would, a fraction among the values is written
// as it reads, and a NULL of no type leaves the query as it came.
TEST(PgOraDriver, ALargeQueryRunAgainWithTheSameValuesReadsTheTableAsItIsNow) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE sv_a (id NUMBER(10), k NUMBER(38), w NUMBER)"), 0);
    ASSERT_EQ(run(*s, "CREATE TABLE sv_b (k NUMBER(38), name VARCHAR2(20))"), 0);
    insertThousandRows(*s, {"INSERT INTO sv_a VALUES (:i, :k, :i / 4)",
                            "INSERT INTO sv_b VALUES (:k, 'n' || :i)"});
    ASSERT_EQ(s->commit(), kSuccess);
    auto q = s->newStatement();
    ASSERT_EQ(q->prepare(
                  std::string_view("SELECT a.id, b.name, 10 / :d FROM sv_a a, sv_b b "
                                   "WHERE a.id >= :lo AND a.id <= :hi AND b.k = a.k "
                                   "AND (CAST(:w AS NUMERIC) IS NULL OR a.w >= :w) ORDER BY a.id")),
              kSuccess)
        << q->error().text;
    const double all = -1e9;
    const struct {
        int64_t lo, hi, d;
        bool nullW;
        double w;
        const char* change; // run before the query, or nullptr
        bool inTxn;
    } runs[] = {
        {1, 900, 1, false, all, nullptr, false},
        {1, 900, 1, false, all, nullptr, false},
        {1, 900, 1, false, all, nullptr, false},
        {1, 900, 1, false, all, nullptr, false}, // the values again: written in from here
        {1, 900, 1, false, all, "UPDATE sv_b SET name = 'm' || k WHERE k < 700", false},
        {1, 900, 1, false, all, "DELETE FROM sv_a WHERE id BETWEEN 300 AND 310", false},
        {1, 900, 1, false, all, "INSERT INTO sv_a VALUES (305, 2135, 76)", true},
        {1, 900, 1, false, all, nullptr, false}, // the transaction's row was undone
        {1, 900, 0, false, all, nullptr, false},
        {1, 900, 0, false, all, nullptr, false},
        {1, 900, 0, false, all, nullptr, false}, // fails again as it should
        {1, 900, 1, false, all, nullptr, false},
        {1, 900, 1, false, 100.5, nullptr, false},
        {1, 900, 1, false, 100.5, nullptr, false},
        {1, 900, 1, false, 100.5, nullptr, false},
        {1, 900, 1, false, 100.5, "UPDATE sv_a SET w = 101 WHERE id < 50", false},
        {1, 900, 1, true, 0, nullptr, false},
        {1, 900, 1, true, 0, nullptr, false},
        {1, 900, 1, true, 0, nullptr, false},
        {1, 900, 1, false, all, nullptr, false},
    };
    int step = 0;
    for (const auto& r : runs) {
        SCOPED_TRACE("run " + std::to_string(++step));
        if (r.change) {
            ASSERT_EQ(run(*s, r.change), 0);
            if (!r.inTxn) {
                ASSERT_EQ(s->commit(), kSuccess);
            }
        }
        std::map<int64_t, std::string> now;
        {
            auto ref = s->newStatement();
            ASSERT_EQ(ref->prepare(std::string_view(
                          "SELECT a.id, b.name, a.w FROM sv_a a, sv_b b WHERE b.k = a.k")),
                      kSuccess);
            IdNameRows all(1100);
            all.define(*ref, ext::FLT);
            ASSERT_EQ(ref->execute(1100, ExecMode::Default), kNoData) << ref->error().text;
            for (uint64_t i = 0; i < ref->rowCount(); ++i)
                if (all.ids[i] >= r.lo && all.ids[i] <= r.hi && (r.nullW || all.real(i) >= r.w))
                    now[all.ids[i]] = all.name(i);
        }
        int64_t lo = r.lo, hi = r.hi, d = r.d;
        double w = r.w;
        int16_t wInd = r.nullW ? -1 : 0;
        q->bindByName(":lo", bindOf(&lo, 8, ext::INT));
        q->bindByName(":hi", bindOf(&hi, 8, ext::INT));
        q->bindByName(":d", bindOf(&d, 8, ext::INT));
        BindSpec wb = bindOf(&w, 8, ext::FLT);
        wb.ind = &wInd;
        q->bindByName(":w", wb);
        IdNameRows rows(1001);
        rows.define(*q, ext::INT);
        const int rc = q->execute(1001, ExecMode::Default);
        if (r.d == 0) {
            EXPECT_EQ(rc, kError);
            EXPECT_EQ(q->error().code, 1476); // divisor is equal to zero
        } else {
            ASSERT_EQ(rc, kNoData) << q->error().text;
            std::map<int64_t, std::string> got;
            int64_t previous = 0;
            for (uint64_t i = 0; i < q->rowCount(); ++i) {
                EXPECT_GT(rows.ids[i], previous); // in the order asked
                previous = rows.ids[i];
                got[rows.ids[i]] = rows.name(i);
                EXPECT_EQ(rows.third[i], 10 / r.d);
            }
            EXPECT_EQ(got, now);
        }
        if (r.inTxn) {
            ASSERT_EQ(s->rollback(), kSuccess);
        }
    }
    // The runs with the same values were planned once for them.
    {
        auto p = s->newStatement();
        ASSERT_EQ(p->prepare(std::string_view(
                      "SELECT COUNT(*) FROM pg_catalog.pg_prepared_statements WHERE "
                      "cardinality(parameter_types) = 0 AND generic_plans >= 3 AND "
                      "custom_plans = 0 AND statement LIKE '%sv_a%'")),
                  kSuccess);
        int64_t n = 0;
        p->define(1, defineOf(&n, 8, ext::INT));
        ASSERT_EQ(p->execute(1, ExecMode::Default), kSuccess) << p->error().text;
        EXPECT_GE(n, 1);
    }
    ASSERT_EQ(run(*s, "DROP TABLE sv_a"), 0);
    ASSERT_EQ(run(*s, "DROP TABLE sv_b"), 0);
}

// A 64-bit integer parameter goes in binary when its text is a plain
// number that fits, and as its text otherwise (the server then judges it).
TEST(PgOraDriver, IntegerParametersInBinaryAreTheNumbersOfTheirTexts) {
    const struct {
        const char* text;
        bool binary;
    } cases[] = {
        {"0", true},
        {"-0", true},
        {"7", true},
        {"-1", true},
        {"446492948", true},
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {"9223372036854775808", false},
        {"-9223372036854775809", false},
        {"99999999999999999999", false},
        {"", false},
        {"-", false},
        {"+1", false},
        {" 1", false},
        {"1 ", false},
        {"1.0", false},
        {"1e3", false},
        {"12a", false},
        {"--1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char bytes[8] = {};
        ASSERT_EQ(binaryInt8(c.text, bytes), c.binary);
        if (!c.binary)
            continue;
        int64_t back = 0;
        ASSERT_TRUE(binaryInteger(20, bytes, sizeof bytes, back));
        EXPECT_EQ(back, std::stoll(c.text));
    }
}

TEST(PgOraDriver, BinaryRowsReadAsTheirTextForms) {
    ORA_NEED_PG();
    oratest::PgTestDb& db = oratest::PgTestDb::get();
    PGconn* c = oratest::PgTestDb::admin(db.host, db.database.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    const char* const cases[] = {
        "0::numeric",
        "0.000::numeric",
        "-0.5::numeric",
        "1.10::numeric",
        "0.0001::numeric",
        "10000::numeric",
        "99990000::numeric",
        "123456789.987654321::numeric",
        "0.00000000000000000001::numeric",
        "'-99999999999999999999999999999999999999'::numeric(38,0)",
        "123.456e10::numeric",
        "(2::numeric / 3)",
        "'NaN'::numeric",
        "'Infinity'::numeric",
        "'-Infinity'::numeric",
        "1.5::numeric(38,0)",
        "(-32768)::int2",
        "32767::int2",
        "(-2147483648)::int4",
        "(-9223372036854775808)::int8",
        "9223372036854775807::int8",
        "4294967295::oid",
        "'(0,1)'::tid",
        "'(4294967295,65535)'::tid",
        "'\\x'::bytea",
        "'\\x00ff7f80'::bytea",
        "'1'::oracompat.integer64",
        "decode(repeat('ab', 5000), 'hex')::oracompat.long_raw",
        "1234567890123456::numeric",
        "(-9999999999999999)::numeric(38,0)",
        "12345678901234567::numeric",
        "20000000::numeric(38,0)",
    };
    for (const char* expr : cases) {
        SCOPED_TRACE(expr);
        const std::string sql = std::string("SELECT ") + expr;
        PGresult* text = PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        PGresult* bin = PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
        ASSERT_EQ(PQresultStatus(text), PGRES_TUPLES_OK) << PQerrorMessage(c);
        ASSERT_EQ(PQresultStatus(bin), PGRES_TUPLES_OK) << PQerrorMessage(c);
        const unsigned type = PQftype(bin, 0);
        ASSERT_TRUE(binaryReadable(type)) << type;
        std::string want = PQgetvalue(text, 0, 0);
        if (type == 17) {
            // The hex text's bytes.
            std::string bytes;
            for (size_t i = 2; i + 1 < want.size(); i += 2)
                bytes += static_cast<char>(std::stoi(want.substr(i, 2), nullptr, 16));
            want = bytes;
        }
        std::string got;
        const char* v = PQgetvalue(bin, 0, 0);
        const size_t n = static_cast<size_t>(PQgetlength(bin, 0, 0));
        ASSERT_TRUE(binaryValue(type, v, n, got));
        EXPECT_TRUE(got == want) << got << " / " << want;
        // Integers, and numerics that are whole numbers of at most 16
        // digits, are read as numbers too: the same as their texts.
        size_t digits = want.size() - (want[0] == '-' ? 1 : 0);
        bool wholeText = type == 1700 && digits > 0 && digits <= 16;
        for (size_t i = want[0] == '-' ? 1 : 0; i < want.size(); ++i)
            wholeText = wholeText && want[i] >= '0' && want[i] <= '9';
        int64_t whole = 0;
        const bool isWhole = binaryInteger(type, v, n, whole);
        EXPECT_EQ(isWhole, wholeText || type == 20 || type == 21 || type == 23);
        if (isWhole) {
            EXPECT_EQ(std::to_string(whole), want);
        }
        // Cut short or grown by a byte, a fixed-size or counted value is none.
        if (type != 17 && n > 0) {
            std::string shorter(v, n - 1), longer = std::string(v, n) + '\0';
            EXPECT_FALSE(binaryValue(type, shorter.data(), shorter.size(), got));
            EXPECT_FALSE(binaryValue(type, longer.data(), longer.size(), got));
        }
        PQclear(text);
        PQclear(bin);
    }
    // A numeric digit past 9999, and a sign that is none.
    const char badDigit[] = {0, 1, 0, 0, 0, 0, 0, 0, 0x27, 0x10};
    const char badSign[] = {0, 1, 0, 0, 0x12, 0x34, 0, 0, 0, 1};
    std::string got;
    EXPECT_FALSE(binaryValue(1700, badDigit, sizeof badDigit, got));
    EXPECT_FALSE(binaryValue(1700, badSign, sizeof badSign, got));
    int64_t whole = 0;
    EXPECT_FALSE(binaryInteger(1700, badDigit, sizeof badDigit, whole));
    EXPECT_FALSE(binaryInteger(1700, badSign, sizeof badSign, whole));
    EXPECT_FALSE(binaryReadable(25)); // text, float, dates: asked for as text
    EXPECT_FALSE(binaryReadable(701));
    PQfinish(c);
}

// A session prices an index probe near a page read in order, scans a table
// from its first row whoever else scans it, and keeps the options of its
// environment, which win where both set the same.
TEST(PgOraDriver, SessionsKeepTheEnvironmentsOptions) {
    ORA_NEED_PG();
    const char* had = std::getenv("PGOPTIONS");
    const std::string saved = had ? had : "";
    const char* cost =
        "SELECT ROUND(CAST(current_setting('random_page_cost') AS FLOAT) * 10) FROM dual";
    const char* mem = "SELECT pg_size_bytes(current_setting('work_mem')) FROM dual";
    const char* synced =
        "SELECT CASE current_setting('synchronize_seqscans') WHEN 'on' THEN 1 ELSE 0 END FROM dual";
    ::unsetenv("PGOPTIONS");
    {
        auto s = openPg();
        EXPECT_EQ(scalar(*s, cost), 11);
        EXPECT_EQ(scalar(*s, synced), 0);
    }
    ::setenv("PGOPTIONS", "-c work_mem=5MB -c random_page_cost=2", 1);
    {
        auto s = openPg();
        EXPECT_EQ(scalar(*s, cost), 20);
        EXPECT_EQ(scalar(*s, mem), 5 * 1024 * 1024);
    }
    if (had)
        ::setenv("PGOPTIONS", saved.c_str(), 1);
    else
        ::unsetenv("PGOPTIONS");
}

// Integer binds of every width, signed and not, at the edges of their
// ranges and NULL, executed again and again on one statement (its values
// read anew at each execute, a NULL after a value and a value after a NULL):
// the server gets each value itself, read back as its text and as a number.
TEST(PgOraDriver, IntegerBindsReachTheServerAsTheirValuesOnEveryRun) {
    ORA_NEED_PG();
    auto s = openPg(false);
    const struct {
        uint16_t type;
        int32_t size;
        std::vector<const char*> values; // nullptr: NULL
    } cases[] = {
        {ext::INT, 1, {"-128", "127", nullptr, "0", "-1"}},
        {ext::INT, 2, {"-32768", nullptr, "32767", "7"}},
        {ext::INT, 4, {"-2147483648", "2147483647", nullptr, "446492948"}},
        {ext::INT, 8, {"-9223372036854775808", nullptr, "9223372036854775807", "-1", "0"}},
        {ext::UIN, 1, {"255", "0", nullptr}},
        {ext::UIN, 2, {"65535", nullptr, "1"}},
        {ext::UIN, 4, {"4294967295", "2147483648", nullptr}},
        {ext::UIN, 8, {"9223372036854775807", "0", nullptr, "12"}},
        // Past a signed 64-bit integer: sent as a number of its own.
        {ext::UIN, 8, {"9223372036854775808", "18446744073709551615", nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.size));
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("SELECT TO_CHAR(:v), :v FROM dual")), kSuccess);
        unsigned char value[8] = {};
        int16_t bindInd = 0;
        BindSpec b = bindOf(value, c.size, c.type);
        b.ind = &bindInd;
        ASSERT_EQ(st->bindByName(":v", b), kSuccess);
        char text[48] = {};
        int16_t textInd = 0, numInd = 0;
        uint8_t number[22] = {};
        ASSERT_EQ(st->define(1, defineOf(text, sizeof text, ext::STR, nullptr, &textInd)),
                  kSuccess);
        ASSERT_EQ(st->define(2, defineOf(number, sizeof number, ext::VNU, nullptr, &numInd)),
                  kSuccess);
        for (int round = 0; round < 2; ++round)
            for (const char* v : c.values) {
                SCOPED_TRACE(v ? v : "NULL");
                bindInd = v ? 0 : -1;
                std::memset(value, 0xa5, sizeof value);
                if (v) {
                    const bool negative = v[0] == '-';
                    const uint64_t u = negative ? uint64_t(std::stoll(v)) : std::stoull(v);
                    std::memcpy(value, &u, size_t(c.size)); // the low bytes: little-endian
                }
                ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
                if (!v) {
                    EXPECT_EQ(textInd, -1);
                    EXPECT_EQ(numInd, -1);
                    continue;
                }
                EXPECT_EQ(textInd, 0);
                EXPECT_STREQ(text, v);
                EXPECT_EQ(numInd, 0);
                EXPECT_EQ(numberToText(number + 1, number[0]), v);
            }
    }
}

// A statement run again and again describes its columns as at its first
// run, before and after a describe-only execute; once its table gains a
// column under it, as the table is then, and so on every run after.
TEST(PgOraDriver, ColumnsDescribeAsTheirResultOnEveryRun) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE dcr (id NUMBER(10) NOT NULL, name VARCHAR2(20))"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO dcr VALUES (1, 'one')"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO dcr VALUES (2, 'two')"), 0);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("SELECT * FROM dcr WHERE id >= :low ORDER BY id")),
              kSuccess);
    int32_t low = 1;
    ASSERT_EQ(st->bindByName(":low", bindOf(&low, 4, ext::INT)), kSuccess);
    // Each column's name, type, size, precision and NULL-ness.
    auto described = [](OraStatement& q) {
        std::string all;
        uint32_t n = 0;
        EXPECT_EQ(q.columnCount(n), kSuccess);
        for (uint32_t k = 1; k <= n; ++k) {
            ColumnDesc c;
            EXPECT_EQ(q.describe(k, c), kSuccess);
            all += c.name + ":" + std::to_string(c.type) + ":" + std::to_string(c.size) + ":" +
                   std::to_string(c.precision) + ":" + std::to_string(c.nullable) + " ";
        }
        return all;
    };
    int32_t id = 0;
    int16_t idInd = 0;
    ASSERT_EQ(st->define(1, defineOf(&id, 4, ext::INT, nullptr, &idInd)), kSuccess);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
    const std::string two = described(*st);
    EXPECT_EQ(two.substr(0, 3), "ID:");
    EXPECT_NE(two.find(" NAME:1:20:"), std::string::npos) << two;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        if (k == 3) {
            EXPECT_EQ(st->execute(0, ExecMode::DescribeOnly), kSuccess) << st->error().text;
            EXPECT_EQ(described(*st), two);
        }
        low = 1 + k % 2;
        ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
        EXPECT_EQ(id, low);
        EXPECT_EQ(described(*st), two);
    }
    ASSERT_EQ(run(*s, "ALTER TABLE dcr ADD (d DATE)"), 0);
    auto fresh = s->newStatement();
    ASSERT_EQ(fresh->prepare(std::string_view("SELECT * FROM dcr WHERE id >= 1")), kSuccess);
    ASSERT_EQ(fresh->execute(1, ExecMode::Default), kSuccess) << fresh->error().text;
    const std::string three = described(*fresh);
    EXPECT_EQ(three.substr(0, two.size()), two);
    EXPECT_NE(three.find(" D:12:"), std::string::npos) << three;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        low = 2 - k % 2;
        ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
        EXPECT_EQ(id, low);
        EXPECT_EQ(described(*st), three);
    }
    ASSERT_EQ(run(*s, "DROP TABLE dcr"), 0);
}

// Integer cells (int4, int8 and numeric columns) into integer defines of
// every width, signed and not: a query run again (its rows then come in
// binary form) gives each cell the value, indicator, length, code and error
// of its first run (rows in text form), at the edges of each range, below
// zero, with a fraction, NULL and past the define's range.
// A query's row ids and bytes into defines of every character and binary
// type, in either character set, at room to spare, exactly enough and too
// little, with NULLs and empty values: each run after the first reads its
// rows in binary form and gives what the first (text) run gave, byte for
// byte, with the same indicators, lengths, codes and answers.
TEST(PgOraDriver, RowIdsAndBytesReadTheSameOnEveryRun) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE rbcells (k NUMBER(4), b RAW(2000))"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO rbcells VALUES (1, NULL)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO rbcells VALUES (2, HEXTORAW('00FF7F'))"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO rbcells VALUES (3, "
                      "HEXTORAW('0102030405060708090A0B0C0D0E0F1011'))"),
              0);
    // The rows' ids as their text gives them.
    std::vector<std::string> ids;
    {
        auto q = s->newStatement();
        ASSERT_EQ(q->prepare(std::string_view("SELECT ROWIDTOCHAR(ROWID) FROM rbcells ORDER BY k")),
                  kSuccess)
            << q->error().text;
        char text[3][32] = {};
        uint16_t lens[3] = {};
        DefineSpec d = defineOf(text, 32, ext::CHR, lens);
        ASSERT_EQ(q->define(1, d), kSuccess);
        ASSERT_EQ(q->execute(3, ExecMode::Default), kSuccess) << q->error().text;
        for (int r = 0; r < 3; ++r)
            ids.emplace_back(text[r], lens[r]);
        ASSERT_EQ(ids[0].front(), '(') << ids[0];
    }
    const struct {
        uint16_t type;
        int32_t size; // bytes
        Charset charset;
        bool ind;
    } defines[] = {{ext::STR, 48, Charset::Utf16, true},   {ext::STR, 48, Charset::Utf8, true},
                   {ext::STR, 12, Charset::Utf16, true},   {ext::STR, 6, Charset::Utf8, true},
                   {ext::STR, 8, Charset::Utf16, true},    {ext::CHR, 3, Charset::Utf8, true},
                   {ext::CHR, 40, Charset::Utf16, true},   {ext::CHR, 5, Charset::Utf8, true},
                   {ext::VCS, 40, Charset::Utf16, true},   {ext::VCS, 7, Charset::Utf16, true},
                   {ext::AFC, 40, Charset::Utf16, true},   {ext::AFC, 30, Charset::Utf8, true},
                   {ext::AFC, 9, Charset::Utf16, true},    {ext::LNG, 40, Charset::Session, true},
                   {ext::STR, 48, Charset::Utf16, false},  {ext::BIN, 64, Charset::Session, true},
                   {ext::BIN, 4, Charset::Session, true},  {ext::LBI, 16, Charset::Session, true},
                   {ext::LBI, 64, Charset::Session, false}};
    struct Read {
        int rc = 0, code = 0;
        int16_t ind[3] = {};
        uint16_t len[3] = {}, rcode[3] = {};
        unsigned char bytes[3][64] = {};
        bool operator==(const Read& o) const {
            return rc == o.rc && code == o.code && std::memcmp(ind, o.ind, sizeof ind) == 0 &&
                   std::memcmp(len, o.len, sizeof len) == 0 &&
                   std::memcmp(rcode, o.rcode, sizeof rcode) == 0 &&
                   std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
        }
    };
    for (const char* what : {"ROWID", "b", "CASE WHEN k = 2 THEN NULL ELSE ROWID END"})
        for (const auto& d : defines) {
            const size_t at = size_t(&d - defines);
            // A text of its own: its first run reads the rows in text form.
            const std::string sql = std::string("SELECT k, ") + what + " AS c" +
                                    std::to_string(at) + " FROM rbcells ORDER BY k";
            SCOPED_TRACE(sql + " into type " + std::to_string(d.type) + " of " +
                         std::to_string(d.size) + " bytes" + (d.ind ? "" : " without indicator"));
            auto q = s->newStatement();
            ASSERT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
            std::vector<Read> runs(3);
            for (Read& got : runs) {
                std::memset(got.bytes, 0x5a, sizeof got.bytes);
                for (int r = 0; r < 3; ++r)
                    got.ind[r] = 77, got.len[r] = 77, got.rcode[r] = 77;
                int32_t keys[3] = {};
                ASSERT_EQ(q->define(1, defineOf(keys, 4, ext::INT)), kSuccess);
                DefineSpec dv =
                    defineOf(got.bytes, d.size, d.type, got.len, d.ind ? got.ind : nullptr);
                dv.valueSkip = sizeof got.bytes[0];
                dv.rcode = got.rcode;
                dv.charset = d.charset;
                ASSERT_EQ(q->define(2, dv), kSuccess);
                got.rc = q->execute(3, ExecMode::Default);
                got.code = got.rc == kSuccess ? 0 : q->error().code;
            }
            const Read& first = runs[0];
            auto told = [](const Read& r) {
                std::string t =
                    "answer " + std::to_string(r.rc) + ", code " + std::to_string(r.code);
                for (int k = 0; k < 3; ++k)
                    t += "; row " + std::to_string(k) + ": ind " + std::to_string(r.ind[k]) +
                         ", len " + std::to_string(r.len[k]) + ", code " +
                         std::to_string(r.rcode[k]);
                return t;
            };
            for (size_t pass = 1; pass < runs.size(); ++pass)
                EXPECT_TRUE(runs[pass] == first)
                    << "run " << pass << ": " << told(runs[pass]) << "\nfirst: " << told(first);
            // What the first run gave, for the plain cases: a row id whole in
            // UTF-16 and cut to the room of a short define; NULL bytes and
            // bytes cut.
            const bool rowIds = std::string(what) != "b";
            if (rowIds && d.type == ext::STR && d.size == 48 && d.charset == Charset::Utf16 &&
                d.ind) {
                EXPECT_EQ(first.code, 0);
                for (int r = 0; r < 3; ++r) {
                    if (r == 1 && std::string(what) != "ROWID") {
                        EXPECT_EQ(first.ind[r], -1);
                        EXPECT_EQ(first.rcode[r], 1405);
                        continue;
                    }
                    std::u16string wide;
                    for (char ch : ids[size_t(r)])
                        wide += char16_t(ch);
                    EXPECT_EQ(first.ind[r], 0);
                    EXPECT_EQ(first.len[r], wide.size() * 2);
                    EXPECT_EQ(std::memcmp(first.bytes[r], wide.data(), wide.size() * 2), 0);
                    EXPECT_EQ(first.bytes[r][wide.size() * 2], 0);
                    EXPECT_EQ(first.bytes[r][wide.size() * 2 + 1], 0);
                }
            }
            // (The first row's id is "(0,1)": five characters.)
            if (rowIds && d.type == ext::STR && d.size == 12 && std::string(what) == "ROWID") {
                EXPECT_EQ(first.rcode[0], 0); // the characters and the terminator, exactly
                EXPECT_EQ(first.len[0], 10);
                EXPECT_EQ(first.ind[0], 0);
            }
            if (rowIds && d.type == ext::STR && d.size == 8 && std::string(what) == "ROWID") {
                EXPECT_EQ(first.rc, kSuccessWithInfo);
                EXPECT_EQ(first.rcode[0], 1406);
                EXPECT_EQ(first.len[0], 6); // three characters and the terminator's room
                EXPECT_EQ(first.ind[0], int16_t(ids[0].size() * 2));
                EXPECT_EQ(std::memcmp(first.bytes[0], u"(0,\0", 8), 0);
            }
            if (rowIds && !d.ind && std::string(what) != "ROWID") {
                EXPECT_EQ(first.code, 1405);
            }
            if (!rowIds && d.type == ext::LBI && d.size == 16) {
                EXPECT_EQ(first.ind[0], -1);
                EXPECT_EQ(first.len[1], 3);
                EXPECT_EQ(std::memcmp(first.bytes[1], "\x00\xff\x7f", 3), 0);
                EXPECT_EQ(first.len[2], 16);
                EXPECT_EQ(first.rcode[2], 1406);
                EXPECT_EQ(first.ind[2], 17);
            }
            if (!rowIds && d.type == ext::BIN && d.size == 64) {
                EXPECT_EQ(first.code, 0);
                EXPECT_EQ(first.len[2], 17);
                EXPECT_EQ(first.bytes[2][16], 0x11);
            }
        }
    ASSERT_EQ(run(*s, "DROP TABLE rbcells"), 0);
}

namespace {

// A command run on the administrator's connection, which must succeed.
void adminCommand(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << sql << PQerrorMessage(c);
    PQclear(r);
}

} // namespace

TEST(PgOraDriver, IntegerCellsReadTheSameOnEveryRun) {
    ORA_NEED_PG();
    oratest::PgTestDb& db = oratest::PgTestDb::get();
    PGconn* c = oratest::PgTestDb::admin(db.host, db.database.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    auto admin = [c](const char* sql) { adminCommand(c, sql); };
    admin("DROP TABLE IF EXISTS public.icells");
    admin("CREATE TABLE public.icells (k int4, i4 int4, i8 int8, n numeric)");
    admin("INSERT INTO public.icells VALUES"
          " (1, 2147483647, 9223372036854775807, 9999999999999999),"
          " (2, -2147483648, -9223372036854775808, -9999999999999999),"
          " (3, 0, 0, 0),"
          " (4, -1, -1, -1.5),"
          " (5, NULL, NULL, NULL),"
          " (6, 127, 128, 12345678901234567),"
          " (7, -129, 65535, 255.000),"
          " (8, 32768, 4294967296, 2.5)");
    auto s = openPg(false);
    const struct {
        uint16_t type;
        int32_t size;
        bool ind;
    } defines[] = {{ext::INT, 1, true}, {ext::INT, 2, true}, {ext::INT, 4, true},
                   {ext::INT, 8, true}, {ext::UIN, 1, true}, {ext::UIN, 2, true},
                   {ext::UIN, 4, true}, {ext::UIN, 8, true}, {ext::INT, 8, false}};
    struct Read {
        int rc = 0, code = 0;
        int16_t ind = 0;
        uint16_t len = 0, rcode = 0;
        unsigned char bytes[8] = {};
        bool operator==(const Read& o) const {
            return rc == o.rc && code == o.code && ind == o.ind && len == o.len &&
                   rcode == o.rcode && std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
        }
    };
    int64_t signedValue = 0;
    for (const char* col : {"i4", "i8", "n"})
        for (int k = 1; k <= 8; ++k) {
            for (const auto& d : defines) {
                // A text of its own (literals are parameters, names are not):
                // its first run reads rows in text form.
                const std::string sql = std::string("SELECT ") + col + " AS c" + std::to_string(k) +
                                        "_" + std::to_string(&d - defines) +
                                        " FROM icells WHERE k = " + std::to_string(k);
                SCOPED_TRACE(sql + " into " + (d.type == ext::INT ? "signed " : "unsigned ") +
                             std::to_string(d.size) + (d.ind ? "" : " without indicator"));
                auto q = s->newStatement();
                ASSERT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
                Read first;
                for (int pass = 0; pass < 3; ++pass) {
                    SCOPED_TRACE(pass);
                    Read got;
                    std::memset(got.bytes, 0x5a, sizeof got.bytes);
                    got.ind = 77;
                    got.len = 77;
                    got.rcode = 77;
                    DefineSpec dv =
                        defineOf(got.bytes, d.size, d.type, &got.len, d.ind ? &got.ind : nullptr);
                    dv.rcode = &got.rcode;
                    ASSERT_EQ(q->define(1, dv), kSuccess);
                    got.rc = q->execute(1, ExecMode::Default);
                    got.code = got.rc == kSuccess ? 0 : q->error().code;
                    if (pass == 0)
                        first = got;
                    else
                        EXPECT_TRUE(got == first)
                            << "rc " << got.rc << "/" << first.rc << " code " << got.code << "/"
                            << first.code << " ind " << got.ind << "/" << first.ind << " len "
                            << got.len << "/" << first.len << " rcode " << got.rcode << "/"
                            << first.rcode;
                }
                // What the first run gave, for the plain cases.
                std::memcpy(&signedValue, first.bytes, 8);
                if (k == 5) {
                    EXPECT_EQ(first.code, d.ind ? 0 : 1405);
                    EXPECT_EQ(first.rcode, 1405);
                    if (d.ind) {
                        EXPECT_EQ(first.ind, -1);
                    }
                } else if (k == 1 && d.type == ext::INT && d.size == 8) {
                    EXPECT_EQ(first.code, 0);
                    EXPECT_EQ(signedValue, std::string(col) == "i4"   ? 2147483647LL
                                           : std::string(col) == "i8" ? INT64_MAX
                                                                      : 9999999999999999LL);
                    EXPECT_EQ(first.len, 8);
                    EXPECT_EQ(first.rcode, 0);
                } else if (k == 2 && d.type == ext::UIN) {
                    EXPECT_EQ(first.code, 1455);
                } else if (k == 2 && d.type == ext::INT && d.size < 4) {
                    EXPECT_EQ(first.code, 1455);
                } else if (k == 3) {
                    EXPECT_EQ(first.code, 0);
                    EXPECT_EQ(first.bytes[0], 0);
                    EXPECT_EQ(first.len, d.size);
                }
            }
        }
    // Several rows of several integer columns in one fetch, each row's
    // values one record apart.
    struct Row {
        int64_t i4, i8, n;
        int16_t ind[3];
    };
    auto q = s->newStatement();
    ASSERT_EQ(q->prepare(std::string_view("SELECT i4, i8, n FROM icells WHERE k <= 3 ORDER BY k")),
              kSuccess);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        Row rows[3];
        std::memset(rows, 0x5a, sizeof rows);
        for (uint32_t i = 0; i < 3; ++i) {
            DefineSpec dv = defineOf(&rows[0].i4 + i, 8, ext::INT, nullptr, &rows[0].ind[i]);
            dv.valueSkip = sizeof(Row);
            dv.indSkip = sizeof(Row);
            ASSERT_EQ(q->define(i + 1, dv), kSuccess);
        }
        ASSERT_EQ(q->execute(3, ExecMode::Default), kSuccess) << q->error().text;
        EXPECT_EQ(q->rowCount(), 3u);
        const int64_t want[3][3] = {{2147483647LL, INT64_MAX, 9999999999999999LL},
                                    {-2147483648LL, INT64_MIN, -9999999999999999LL},
                                    {0, 0, 0}};
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(rows[r].i4, want[r][0]);
            EXPECT_EQ(rows[r].i8, want[r][1]);
            EXPECT_EQ(rows[r].n, want[r][2]);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(rows[r].ind[i], 0);
        }
    }
    q.reset();
    s.reset();
    admin("DROP TABLE public.icells");
    PQfinish(c);
}

// Integer defines asking for their value and indicator alone, several rows
// a fetch one record apart: each row's value in the define's own bytes (the
// record's others untouched), its indicator set, a NULL's indicator -1, and
// a value out of the define's range refused, as with lengths and codes asked
// for too; the rows in text on the first run, in binary after.
TEST(PgOraDriver, IntegerDefinesOfValueAndIndicatorTakeTheirRows) {
    ORA_NEED_PG();
    oratest::PgTestDb& db = oratest::PgTestDb::get();
    PGconn* c = oratest::PgTestDb::admin(db.host, db.database.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    auto admin = [c](const char* sql) { adminCommand(c, sql); };
    admin("DROP TABLE IF EXISTS public.ivcells");
    admin("CREATE TABLE public.ivcells (k int4, i2 int2, i4 int4, i8 int8, n numeric)");
    admin("INSERT INTO public.ivcells VALUES (1, 1, 2, 3, 4), (2, NULL, NULL, NULL, NULL),"
          " (3, 127, 255, 65535, 9999), (4, -2, -300, -70000, -5000000000),"
          " (5, 300, 70000, 5000000000, 70000)");
    auto s = openPg(false);
    // A record of the fetch's array: the value's eight bytes, the indicator,
    // and bytes after it that no write may reach.
    struct Slot {
        unsigned char v[8];
        int16_t ind;
        unsigned char after[6];
    };
    const struct {
        uint16_t type;
        int32_t size;
        int64_t hi, lo; // the define's range
    } defines[] = {{ext::INT, 1, 127, -128},
                   {ext::INT, 2, 32767, -32768},
                   {ext::INT, 4, 2147483647, -2147483648LL},
                   {ext::INT, 8, INT64_MAX, INT64_MIN},
                   {ext::UIN, 1, 255, 0},
                   {ext::UIN, 2, 65535, 0},
                   {ext::UIN, 4, 4294967295LL, 0},
                   {ext::UIN, 8, INT64_MAX, 0}};
    const int64_t values[5][4] = {{1, 2, 3, 4},
                                  {0, 0, 0, 0},
                                  {127, 255, 65535, 9999},
                                  {-2, -300, -70000, -5000000000LL},
                                  {300, 70000, 5000000000LL, 70000}};
    const char* cols[] = {"i2", "i4", "i8", "n"};
    for (int col = 0; col < 4; ++col)
        for (const auto& d : defines) {
            // A text of its own: its first run reads rows in text form.
            const std::string sql = std::string("SELECT ") + cols[col] + " AS v" +
                                    std::to_string(&d - defines) +
                                    " FROM ivcells WHERE k <= 3 ORDER BY k";
            SCOPED_TRACE(sql + (d.type == ext::INT ? " into signed " : " into unsigned ") +
                         std::to_string(d.size));
            // The define's bytes as the number they hold (the signed ones
            // sign-extended).
            auto valueOf = [&](const unsigned char* v) {
                uint64_t u = 0;
                std::memcpy(&u, v, size_t(d.size));
                const int shift = 64 - 8 * d.size;
                if (d.type == ext::INT && shift > 0)
                    return static_cast<int64_t>(u << shift) >> shift;
                return static_cast<int64_t>(u);
            };
            auto q = s->newStatement();
            ASSERT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
            for (int pass = 0; pass < 3; ++pass) {
                SCOPED_TRACE(pass);
                Slot rows[3];
                std::memset(rows, 0x5a, sizeof rows);
                DefineSpec dv = defineOf(rows[0].v, d.size, d.type, nullptr, &rows[0].ind);
                dv.valueSkip = sizeof(Slot);
                dv.indSkip = sizeof(Slot);
                ASSERT_EQ(q->define(1, dv), kSuccess);
                const int64_t want0 = values[0][col], want2 = values[2][col];
                const bool fits = want2 <= d.hi;
                const int rc = q->execute(3, ExecMode::Default);
                if (!fits) {
                    // A value the define cannot hold is refused.
                    EXPECT_NE(rc, kSuccess);
                    EXPECT_EQ(q->error().code, 1455);
                    continue;
                }
                ASSERT_EQ(rc, kSuccess) << q->error().text;
                for (int r = 0; r < 3; ++r) {
                    SCOPED_TRACE(r);
                    EXPECT_EQ(rows[r].ind, r == 1 ? -1 : 0);
                    for (int b = 0; b < 6; ++b)
                        EXPECT_EQ(rows[r].after[b], 0x5a);
                    for (int b = d.size; b < 8; ++b)
                        EXPECT_EQ(rows[r].v[b], 0x5a) << "byte " << b;
                    if (r == 1)
                        continue;
                    EXPECT_EQ(valueOf(rows[r].v), r == 0 ? want0 : want2);
                }
            }
            // A value out of range in either direction, alone.
            for (int k = 4; k <= 5; ++k) {
                const int64_t v = values[k - 1][col];
                const std::string one = std::string("SELECT ") + cols[col] + " AS w" +
                                        std::to_string(&d - defines) +
                                        " FROM ivcells WHERE k = " + std::to_string(k);
                SCOPED_TRACE(one);
                auto q1 = s->newStatement();
                ASSERT_EQ(q1->prepare(std::string_view(one)), kSuccess) << q1->error().text;
                for (int pass = 0; pass < 2; ++pass) {
                    Slot slot;
                    std::memset(&slot, 0x5a, sizeof slot);
                    ASSERT_EQ(q1->define(1, defineOf(slot.v, d.size, d.type, nullptr, &slot.ind)),
                              kSuccess);
                    const int rc = q1->execute(1, ExecMode::Default);
                    if (v >= d.lo && v <= d.hi) {
                        ASSERT_EQ(rc, kSuccess) << q1->error().text;
                        EXPECT_EQ(valueOf(slot.v), v);
                        EXPECT_EQ(slot.ind, 0);
                    } else {
                        EXPECT_NE(rc, kSuccess);
                        EXPECT_EQ(q1->error().code, 1455);
                    }
                    for (int b = d.size; b < 8; ++b)
                        EXPECT_EQ(slot.v[b], 0x5a) << "byte " << b;
                }
            }
        }
    s.reset();
    admin("DROP TABLE public.ivcells");
    PQfinish(c);
}

// A statement's defines changed between its runs and between the fetches
// of one result: each fetch writes into the defines as they are then (a
// kept statement's later runs read binary rows, the first one text rows).
TEST(PgOraDriver, DefinesChangedBetweenRunsAndFetchesTakeTheRows) {
    ORA_NEED_PG();
    auto s = openPg(false);
    run(*s, "DROP TABLE dcells"); // left by a run that stopped
    ASSERT_EQ(run(*s, "CREATE TABLE dcells (k NUMBER(9), v NUMBER(18))"), kSuccess);
    for (const char* sql :
         {"INSERT INTO dcells VALUES (1, 10)", "INSERT INTO dcells VALUES (2, 20)",
          "INSERT INTO dcells VALUES (3, 30)"})
        ASSERT_EQ(run(*s, sql), kSuccess);
    int64_t a8 = 0;
    int32_t a4 = 0;
    int16_t b2 = 0;
    char t1[8] = {}, t2[8] = {};
    auto q = s->newStatement();
    ASSERT_EQ(q->prepare(std::string_view("SELECT v, k FROM dcells ORDER BY k")), kSuccess);
    enum Define { None, VInt8, KInt4, VText, VInt2, KText };
    const struct {
        Define first, second; // defined before the step
        bool execute;         // a run, else the next fetch
        const char* want;     // every buffer after the step
    } steps[] = {
        {VInt8, KInt4, true, "a8 10 a4 1 t1 - b2 0 t2 -"},
        {None, None, false, "a8 20 a4 2 t1 - b2 0 t2 -"},
        {VText, None, false, "a8 20 a4 3 t1 30 b2 0 t2 -"},
        {None, None, true, "a8 20 a4 1 t1 10 b2 0 t2 -"},
        {VInt2, KText, true, "a8 20 a4 1 t1 10 b2 10 t2 1"},
        {None, None, false, "a8 20 a4 1 t1 10 b2 20 t2 2"},
        {VInt8, KInt4, true, "a8 10 a4 1 t1 10 b2 20 t2 2"},
        {None, None, false, "a8 20 a4 2 t1 10 b2 20 t2 2"},
    };
    auto define = [&](Define d) {
        switch (d) {
        case None:
            return kSuccess;
        case VInt8:
            return q->define(1, defineOf(&a8, 8, ext::INT));
        case KInt4:
            return q->define(2, defineOf(&a4, 4, ext::INT));
        case VText:
            return q->define(1, defineOf(t1, sizeof t1, ext::STR));
        case VInt2:
            return q->define(1, defineOf(&b2, 2, ext::INT));
        case KText:
            return q->define(2, defineOf(t2, sizeof t2, ext::STR));
        }
        return kError;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        ASSERT_EQ(define(step.first), kSuccess);
        ASSERT_EQ(define(step.second), kSuccess);
        ASSERT_EQ(step.execute ? q->execute(1, ExecMode::Default) : q->fetch(1), kSuccess)
            << q->error().text;
        const std::string got = "a8 " + std::to_string(a8) + " a4 " + std::to_string(a4) + " t1 " +
                                (t1[0] ? t1 : "-") + " b2 " + std::to_string(b2) + " t2 " +
                                (t2[0] ? t2 : "-");
        EXPECT_EQ(got, step.want);
    }
    q.reset();
    EXPECT_EQ(run(*s, "DROP TABLE dcells"), kSuccess);
}

namespace {

// One statement whose binds are all NULL, each bound as its external type:
// a query's first column of its row as text ("NULL" for a NULL), "done"
// for another statement, or "ORA-n".
std::string nullBoundAnswer(OraSession& s, const char* sql,
                            const std::vector<std::pair<const char*, uint16_t>>& binds) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != kSuccess)
        return "ORA-" + std::to_string(st->error().code);
    static char value[32];
    static int16_t nullInd = -1;
    for (const auto& b : binds) {
        BindSpec spec = bindOf(value, 8, b.second);
        spec.ind = &nullInd;
        st->bindByName(b.first, spec);
    }
    char out[64] = {};
    int16_t ind = 0;
    const bool query = std::strncmp(sql, "SELECT", 6) == 0;
    if (query)
        st->define(1, defineOf(out, sizeof out, ext::STR, nullptr, &ind));
    if (st->execute(1, ExecMode::Default) != kSuccess)
        return "ORA-" + std::to_string(st->error().code);
    return !query ? "done" : ind == -1 ? "NULL" : out;
}

// Column `at` of a statement described without a run, which must describe
// `columns` columns (an empty description when it does not).
template <class Statement> ColumnDesc describedAlone(Statement& st, uint32_t columns, uint32_t at) {
    ColumnDesc col;
    uint32_t n = 0;
    EXPECT_EQ(st.execute(0, ExecMode::DescribeOnly), kSuccess) << st.error().text;
    EXPECT_EQ(st.columnCount(n), kSuccess);
    EXPECT_EQ(n, columns);
    if (n == columns) {
        EXPECT_EQ(st.describe(at, col), kSuccess);
    }
    return col;
}

} // namespace

TEST(PgOraDriver, NullBindsTheServerCannotTypeTakeTheirBindsTypes) {
    ORA_NEED_PG();
    auto s = openPg(false);
    auto other = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE nbt (id NUMBER(10), name VARCHAR2(20), d DATE, amount NUMBER)"),
              0);
    ASSERT_EQ(run(*s, "INSERT INTO nbt VALUES (1, 'one', SYSDATE, 1.5)"), 0);
    ASSERT_EQ(run(*s, "INSERT INTO nbt VALUES (2, 'two', NULL, NULL)"), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    const struct {
        const char* sql;
        std::vector<std::pair<const char*, uint16_t>> binds;
        const char* answer; // "rows": the table's rows
    } cases[] = {
        {"SELECT COUNT(*) FROM nbt WHERE :w IS NULL", {{":w", ext::INT}}, "rows"},
        {"SELECT COUNT(*) FROM nbt WHERE :w IS NULL", {{":w", ext::STR}}, "rows"},
        {"SELECT COUNT(*) FROM nbt WHERE :w IS NULL", {{":w", ext::FLT}}, "rows"},
        {"SELECT COUNT(*) FROM nbt WHERE :w IS NULL", {{":w", ext::NUM}}, "rows"},
        {"SELECT COUNT(*) FROM nbt WHERE :w IS NULL", {{":w", ext::DAT}}, "rows"},
        {"SELECT COUNT(*) FROM nbt WHERE :w IS NULL", {{":w", ext::BIN}}, "rows"},
        {"SELECT COUNT(*) FROM nbt WHERE :w IS NULL OR id = :w", {{":w", ext::INT}}, "rows"},
        {"SELECT COUNT(*) FROM nbt WHERE :w IS NULL OR name = :w", {{":w", ext::STR}}, "rows"},
        {"SELECT COUNT(*) FROM nbt WHERE :w IS NOT NULL", {{":w", ext::DAT}}, "0"},
        {"SELECT :x FROM DUAL", {{":x", ext::STR}}, "NULL"},
        {"SELECT :x FROM DUAL", {{":x", ext::INT}}, "NULL"},
        {"SELECT :x FROM DUAL", {{":x", ext::DAT}}, "NULL"},
        {"SELECT :x FROM DUAL", {{":x", ext::BIN}}, "NULL"},
        {"SELECT NVL(:x, amount) FROM nbt WHERE id = 1", {{":x", ext::NUM}}, "1.5"},
        {"SELECT NVL(:x, id) FROM nbt WHERE id = 2", {{":x", ext::INT}}, "2"},
        {"SELECT NVL(:x, 'none') FROM DUAL", {{":x", ext::STR}}, "none"},
        {"SELECT NVL(:x, name) FROM nbt WHERE id = 1", {{":x", ext::STR}}, "one"},
        {"SELECT NVL(name, :x) FROM nbt WHERE id = 1", {{":x", ext::STR}}, "one"},
        {"SELECT NVL(:x, 7) FROM DUAL", {{":x", ext::NUM}}, "7"},
        {"SELECT COUNT(*) FROM DUAL WHERE :a = :b", {{":a", ext::INT}, {":b", ext::INT}}, "0"},
        {"SELECT COUNT(*) FROM DUAL WHERE :a = :b", {{":a", ext::STR}, {":b", ext::STR}}, "0"},
        {"SELECT COUNT(*) FROM DUAL WHERE :a IS NULL AND :b IS NULL",
         {{":a", ext::FLT}, {":b", ext::DAT}},
         "1"},
        {"DELETE FROM nbt WHERE :w IS NULL AND id = 99", {{":w", ext::INT}}, "done"},
        // Failing for another reason, a statement fails as before.
        {"SELECT :x FROM nbt_missing", {{":x", ext::STR}}, "ORA-942"},
    };
    for (int inTxn = 0; inTxn < 2; ++inTxn) {
        SCOPED_TRACE(inTxn ? "in a transaction" : "outside a transaction");
        if (inTxn) {
            ASSERT_EQ(run(*s, "INSERT INTO nbt VALUES (3, 'three', NULL, 3)"), 0);
        }
        for (int pass = 0; pass < 2; ++pass) // the second from the session's kept statements
            for (const auto& c : cases) {
                SCOPED_TRACE(c.sql);
                const std::string rows = inTxn ? "3" : "2";
                const bool rowsOfNbt = std::strcmp(c.answer, "rows") == 0;
                EXPECT_EQ(nullBoundAnswer(*s, c.sql, c.binds), rowsOfNbt ? rows : c.answer);
            }
        if (inTxn) {
            // The transaction's row is still there, and commits.
            EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM nbt WHERE id = 3"), 1);
            EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM nbt WHERE id = 3"), 0);
            ASSERT_EQ(other->commit(), kSuccess);
            ASSERT_EQ(s->commit(), kSuccess);
            EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM nbt WHERE id = 3"), 1);
            ASSERT_EQ(other->commit(), kSuccess);
        }
    }
    // A bind with a value after its NULLs: the statement of that type.
    {
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("SELECT :x FROM DUAL")), kSuccess);
        int32_t x = 5;
        st->bindByName(":x", bindOf(&x, 4, ext::INT));
        int32_t out = 0;
        st->define(1, defineOf(&out, 4, ext::INT));
        ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
        EXPECT_EQ(out, 5);
    }
    // A character value beside a character column, either way round.
    for (const char* sql :
         {"SELECT NVL(:x, name) FROM nbt WHERE id = 2",
          "SELECT NVL(name, :x) FROM nbt WHERE id = 3 OR id = 2 AND name IS NULL"}) {
        SCOPED_TRACE(sql);
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view(sql)), kSuccess);
        char x[8] = "given";
        st->bindByName(":x", bindOf(x, sizeof x, ext::STR));
        char out[16] = {};
        st->define(1, defineOf(out, sizeof out, ext::STR));
        ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
        EXPECT_STREQ(out, std::strstr(sql, "id = 3") ? "three" : "given");
    }
    // NULLs into columns of other types than their binds' still take the
    // columns' types.
    const char* insert = "INSERT INTO nbt (id, name, d, amount) VALUES (4, :n, :d, :a)";
    for (uint16_t kind : {ext::STR, ext::INT}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(nullBoundAnswer(*s, insert, {{":n", ext::DAT}, {":d", kind}, {":a", kind}}),
                  "done");
    }
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM nbt WHERE id = 4 AND name IS NULL AND d IS NULL "
                         "AND amount IS NULL"),
              2);
    // A describe of such a text, inside a transaction and outside, then a
    // run of it.
    for (int inTxn = 0; inTxn < 2; ++inTxn) {
        SCOPED_TRACE(inTxn ? "in a transaction" : "outside a transaction");
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("SELECT COUNT(*) AS nulls, :x AS x FROM nbt "
                                               "WHERE :w IS NULL")),
                  kSuccess);
        char value[8] = {};
        int16_t nullInd = -1;
        BindSpec w = bindOf(value, 8, ext::DAT);
        w.ind = &nullInd;
        BindSpec x = bindOf(value, 8, ext::STR);
        x.ind = &nullInd;
        ASSERT_EQ(st->bindByName(":w", w), kSuccess);
        ASSERT_EQ(st->bindByName(":x", x), kSuccess);
        EXPECT_EQ(describedAlone(*st, 2, 1).name, "NULLS");
        int64_t count = 0;
        st->define(1, defineOf(&count, 8, ext::INT));
        ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
        EXPECT_EQ(count, 5 + inTxn);
        if (inTxn) {
            EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM nbt WHERE id = 5"), 1);
        } else {
            ASSERT_EQ(run(*s, "INSERT INTO nbt (id) VALUES (5)"), 0);
        }
    }
    ASSERT_EQ(s->commit(), kSuccess);
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM nbt WHERE id = 5"), 1);
    // A describe before anything is bound: the unbound placeholders are
    // characters; bound afterwards, the text runs with its binds' types.
    {
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("SELECT id, :x AS x FROM nbt WHERE :w IS NULL OR "
                                               "name = :w ORDER BY id")),
                  kSuccess);
        const ColumnDesc col = describedAlone(*st, 2, 2);
        EXPECT_EQ(col.name, "X");
        EXPECT_EQ(col.type, 1); // VARCHAR2
        char w[8] = "two";
        ASSERT_EQ(st->bindByName(":w", bindOf(w, sizeof w, ext::STR)), kSuccess);
        char x[8] = "x";
        ASSERT_EQ(st->bindByName(":x", bindOf(x, sizeof x, ext::STR)), kSuccess);
        int64_t id = 0;
        char out[8] = {};
        st->define(1, defineOf(&id, 8, ext::INT));
        st->define(2, defineOf(out, sizeof out, ext::STR));
        ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess) << st->error().text;
        EXPECT_EQ(id, 2);
        EXPECT_STREQ(out, "x");
        EXPECT_EQ(st->rowCount(), 1u);
    }
    // A text failing for another reason still fails with its own error.
    {
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("SELECT :x FROM nbt_missing WHERE :w IS NULL")),
                  kSuccess);
        EXPECT_NE(st->execute(0, ExecMode::DescribeOnly), kSuccess);
        EXPECT_EQ(st->error().code, 942);
    }
}

namespace {

// A layer's grid rows, feature rows and business rows for the searches
// below: features of three grid levels (cells of 10, 40 and 160 units,
// each level's cells numbered apart), each with a row for every cell its
// envelope meets, some of them with a second envelope in one of their rows.
void fillGridLayer(OraSession& s) {
    ASSERT_EQ(run(s, "CREATE TABLE S93 (sp_fid INTEGER NOT NULL, gx INTEGER NOT NULL, gy "
                     "INTEGER NOT NULL, eminx INTEGER NOT NULL, eminy INTEGER NOT NULL, emaxx "
                     "INTEGER NOT NULL, emaxy INTEGER NOT NULL)"),
              0);
    ASSERT_EQ(run(s, "CREATE UNIQUE INDEX S93_IX1 ON S93 (gx, gy, emaxx, emaxy, eminx, eminy, "
                     "sp_fid)"),
              0);
    ASSERT_EQ(run(s, "CREATE TABLE F93 (fid INTEGER NOT NULL, numofpts INTEGER NOT NULL, entity "
                     "SMALLINT NOT NULL, points LONG RAW)"),
              0);
    ASSERT_EQ(run(s, "CREATE UNIQUE INDEX F93_UK1 ON F93 (fid)"), 0);
    ASSERT_EQ(run(s, "CREATE TABLE R93 (id NUMBER(10), shape INTEGER)"), 0);
    ASSERT_EQ(run(s, "CREATE UNIQUE INDEX A93_IX1 ON R93 (shape)"), 0);
    auto grid = s.newStatement();
    ASSERT_EQ(grid->prepare(
                  std::string_view("INSERT INTO S93 VALUES (:f, :gx, :gy, :x0, :y0, :x1, :y1)")),
              kSuccess);
    int64_t v[7] = {};
    const char* names[] = {":f", ":gx", ":gy", ":x0", ":y0", ":x1", ":y1"};
    for (int i = 0; i < 7; ++i)
        grid->bindByName(names[i], bindOf(&v[i], 8, ext::INT));
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int64_t>((seed >> 8) % n);
    };
    for (int64_t fid = 1; fid <= 90; ++fid) {
        const int level = static_cast<int>(fid % 3);
        const int64_t cell = level == 0 ? 10 : level == 1 ? 40 : 160;
        const int64_t band = int64_t(level) << 24;
        const int64_t size = cell * (1 + next(3)) / 2 + next(4);
        const int64_t x0 = next(600), y0 = next(600);
        const int64_t env[4] = {x0, y0, x0 + size, y0 + size};
        for (int64_t gx = env[0] / cell; gx <= env[2] / cell; ++gx)
            for (int64_t gy = env[1] / cell; gy <= env[3] / cell; ++gy) {
                // Every seventh feature keeps another envelope in its last cell.
                const bool other = fid % 7 == 0 && gx == env[2] / cell && gy == env[3] / cell;
                const int64_t row[7] = {fid,
                                        band + gx,
                                        band + gy,
                                        env[0],
                                        env[1],
                                        env[2] + (other ? 3 : 0),
                                        env[3] + (other ? 5 : 0)};
                std::memcpy(v, row, sizeof v);
                ASSERT_EQ(grid->execute(1, ExecMode::Default), kSuccess) << grid->error().text;
            }
        const std::string f = std::to_string(fid);
        ASSERT_EQ(run(s, ("INSERT INTO F93 VALUES (" + f + ", " + std::to_string(fid % 5 + 1) +
                          ", " + std::to_string(fid % 3 + 1) + ", HEXTORAW('" +
                          hexText(std::string(size_t(fid % 9 + 1), char(fid))) + "'))")
                             .c_str()),
                  0);
        ASSERT_EQ(
            run(s,
                ("INSERT INTO R93 VALUES (" + std::to_string(1000 - fid) + ", " + f + ")").c_str()),
            0);
    }
    ASSERT_EQ(s.commit(), kSuccess);
}

// The rows of a statement bound with `binds` (:1, :2, ...), each row its
// columns' texts; the feature's id, counts and envelope read as the layer
// reads them (integers), its points as bytes.
std::vector<std::vector<std::string>> gridRows(OraSession& s, const std::string& sql,
                                               const std::vector<int64_t>& binds,
                                               const std::vector<uint16_t>& types) {
    std::vector<std::vector<std::string>> out;
    auto q = s.newStatement();
    EXPECT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text << "\n" << sql;
    std::vector<int64_t> b = binds;
    for (size_t i = 0; i < b.size(); ++i)
        q->bindByName(":" + std::to_string(i + 1), bindOf(&b[i], 8, ext::INT));
    const size_t n = types.size();
    std::vector<int64_t> ints(n);
    std::vector<std::array<char, 64>> texts(n);
    std::vector<uint16_t> lens(n);
    std::vector<int16_t> inds(n);
    for (size_t c = 0; c < n; ++c)
        q->define(uint32_t(c + 1),
                  types[c] == ext::INT
                      ? defineOf(&ints[c], c == 4 ? 4 : 8, ext::INT, nullptr, &inds[c])
                      : defineOf(texts[c].data(), 64, types[c], &lens[c], &inds[c]));
    if (q->execute(0, ExecMode::Default) != kSuccess) {
        ADD_FAILURE() << q->error().text << "\n" << sql;
        return out;
    }
    for (int st = q->fetch(1); st == kSuccess; st = q->fetch(1)) {
        std::vector<std::string> row;
        for (size_t c = 0; c < n; ++c)
            row.push_back(inds[c] == -1 ? "null"
                          : types[c] == ext::INT
                              ? std::to_string(c == 4 ? int64_t(int32_t(ints[c])) : ints[c])
                              : std::string(texts[c].data(), lens[c]));
        out.push_back(row);
    }
    return out;
}

} // namespace

// A layer's grid searches as the stand-in runs them (the envelope a filter
// of the rows the levels' cell ranges find, the candidate's id from its grid
// row) read the same rows in the same order as the same searches written so
// that no rule of the translation touches them (the envelope's comparisons
// in another order, the join the other way round): one, two and three
// levels, the features alone, with their business rows and a condition,
// and the first cell of each feature in the grid's order; boxes inside
// cells, on cells' edges, on features' envelopes, over the whole layer and
// over nothing; every statement run three times (its rows in text and then
// in binary form).
TEST(PgOraDriver, GridSearchesReadTheRowsOfTheirPlainForms) {
    ORA_NEED_PG();
    auto s = openPg(false);
    fillGridLayer(*s);
    if (HasFatalFailure())
        return;
    const char* ranges[] = {"SP_.gx >= :1 AND SP_.gx <= :2 AND SP_.gy >= :3 AND SP_.gy <= :4",
                            "SP_.gx >= :5 AND SP_.gx <= :6 AND SP_.gy >= :7 AND SP_.gy <= :8",
                            "SP_.gx >= :9 AND SP_.gx <= :10 AND SP_.gy >= :11 AND SP_.gy <= :12"};
    // The grid predicate of `levels` levels, as the layer writes it and in
    // the plain form.
    auto predicate = [&](int levels, bool plain) {
        const int e = 4 * levels;
        auto b = [&](int k) { return ":" + std::to_string(e + k); };
        std::string p = levels == 1 ? std::string(ranges[0]) : std::string("((") + ranges[0] + ")";
        for (int k = 1; k < levels; ++k)
            p += std::string(" OR (") + ranges[k] + ")";
        if (levels > 1)
            p += ")";
        return p +
               (plain ? " AND SP_.eminy <= " + b(2) + " AND SP_.eminx <= " + b(1)
                      : " AND SP_.eminx <= " + b(1) + " AND SP_.eminy <= " + b(2)) +
               " AND SP_.emaxx >= " + b(3) + " AND SP_.emaxy >= " + b(4);
    };
    const std::string columns = "S_.eminx,S_.eminy,S_.emaxx,S_.emaxy ,SHAPE.fid,SHAPE.numofpts,"
                                "SHAPE.entity,SHAPE.points,SHAPE.rowid ";
    const std::vector<uint16_t> featureTypes = {ext::INT, ext::INT, ext::INT, ext::INT, ext::INT,
                                                ext::INT, ext::INT, ext::LBI, ext::STR};
    std::vector<uint16_t> businessTypes = featureTypes;
    businessTypes.insert(businessTypes.begin(), ext::STR);
    struct Form {
        const char* what;
        std::string sql, plain;
        const std::vector<uint16_t>* types;
    };
    std::vector<Form> forms;
    for (int levels = 1; levels <= 3; ++levels) {
        auto features = [&](bool plain) {
            return "SELECT " + columns +
                   "FROM (SELECT DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM S93 SP_ WHERE " +
                   predicate(levels, plain) + ") S_, F93 SHAPE WHERE " +
                   (plain ? "SHAPE.fid = S_.sp_fid" : "S_.sp_fid = SHAPE.fid");
        };
        auto business = [&](bool plain) {
            return "SELECT ID ," + columns +
                   "FROM (SELECT DISTINCT sp_fid, eminx, eminy, emaxx, emaxy FROM S93 SP_ WHERE " +
                   predicate(levels, plain) + ") S_ , R93, F93 SHAPE WHERE " +
                   (plain ? "SHAPE.fid = S_.sp_fid" : "S_.sp_fid = SHAPE.fid") +
                   " AND R93.SHAPE = S_.sp_fid AND (ID > 920 OR ID < 915)";
        };
        auto cells = [&](bool plain) {
            return "SELECT " + columns +
                   "FROM (SELECT sp_fid, eminx, eminy, emaxx, emaxy, gx, gy, row_number() over "
                   "(partition by sp_fid order by gx,gy) rn FROM S93 SP_ WHERE " +
                   predicate(levels, plain) + ") S_, F93 SHAPE WHERE " +
                   (plain ? "SHAPE.fid = S_.sp_fid" : "S_.sp_fid = SHAPE.fid") +
                   " AND s_.rn =1 order by s_.gx, s_.gy, s_.sp_fid";
        };
        forms.push_back({"features", features(false), features(true), &featureTypes});
        forms.push_back({"business rows", business(false), business(true), &businessTypes});
        forms.push_back({"first cells", cells(false), cells(true), &featureTypes});
    }
    // The statements as the stand-in runs them: the tested forms rewritten,
    // the plain ones not.
    for (const Form& f : forms) {
        sqlcompat::Translation t, p;
        std::string err;
        ASSERT_TRUE(sqlcompat::translateOracle(f.sql, t, err)) << err;
        ASSERT_TRUE(sqlcompat::translateOracle(f.plain, p, err)) << err;
        EXPECT_NE(t.text.find("S_.sp_fid AS fid"), std::string::npos) << t.text;
        EXPECT_EQ(t.text.find("COALESCE") != std::string::npos, f.sql.find(" OR (") != f.sql.npos)
            << t.text;
        EXPECT_EQ(p.text.find("COALESCE"), std::string::npos) << p.text;
        EXPECT_EQ(p.text.find("AS fid"), std::string::npos) << p.text;
    }
    // Boxes (xmin, ymin, xmax, ymax) in the layer's units.
    const int64_t boxes[][4] = {
        {0, 0, 700, 700},     {12, 14, 18, 19},     {40, 40, 80, 80}, {39, 0, 40, 700},
        {160, 160, 320, 320}, {100, 250, 101, 251}, {0, 0, 0, 0},     {800, 800, 900, 900},
        {300, 10, 460, 600},  {159, 159, 161, 161},
    };
    size_t found = 0;
    for (const auto& box : boxes) {
        // Each level's cell range, then the envelope's bounds as the layer
        // binds them (maximum x and y, minimum x and y).
        std::vector<int64_t> binds;
        for (int level = 0; level < 3; ++level) {
            const int64_t cell = level == 0 ? 10 : level == 1 ? 40 : 160;
            const int64_t band = int64_t(level) << 24;
            for (int64_t b : {box[0] / cell, box[2] / cell, box[1] / cell, box[3] / cell})
                binds.push_back(band + b);
        }
        const int64_t envelope[4] = {box[2], box[3], box[0], box[1]};
        for (size_t i = 0; i < forms.size(); ++i) {
            const Form& f = forms[i];
            const int levels = static_cast<int>(i / 3) + 1;
            std::vector<int64_t> b(binds.begin(), binds.begin() + 4 * levels);
            b.insert(b.end(), envelope, envelope + 4);
            SCOPED_TRACE(std::string(f.what) + ", levels " + std::to_string(levels) + ", box " +
                         std::to_string(box[0]) + " " + std::to_string(box[1]) + " " +
                         std::to_string(box[2]) + " " + std::to_string(box[3]));
            const auto want = gridRows(*s, f.plain, b, *f.types);
            for (int pass = 0; pass < 3; ++pass) {
                SCOPED_TRACE(pass);
                EXPECT_EQ(gridRows(*s, f.sql, b, *f.types), want);
            }
            found += want.size();
        }
    }
    EXPECT_GT(found, 100u);
    for (const char* drop : {"DROP TABLE S93", "DROP TABLE F93", "DROP TABLE R93"})
        ASSERT_EQ(run(*s, drop), 0);
}

// A kept query run again and again outside a transaction, with other binds
// each time, reads its rows (NULLs among them, in binary after its first
// run); a run that fails as it executes reports the failure, and the same
// statement, other statements and a transaction go on as before, a query
// failing inside the transaction undone alone.
TEST(PgOraDriver, AKeptQueryRunAloneReadsItsRowsAndItsFailures) {
    ORA_NEED_PG();
    auto s = openPg(false);
    ASSERT_EQ(run(*s, "CREATE TABLE kqa (id NUMBER(10) PRIMARY KEY, v NUMBER(10), t VARCHAR2(8))"),
              0);
    for (const char* ins :
         {"INSERT INTO kqa VALUES (1, 10, 'a')", "INSERT INTO kqa VALUES (2, NULL, 'b')",
          "INSERT INTO kqa VALUES (3, 30, NULL)", "INSERT INTO kqa VALUES (4, 40, 'd')"})
        ASSERT_EQ(run(*s, ins), 0);
    ASSERT_EQ(s->commit(), kSuccess);
    auto other = s->secondSession(500);
    ASSERT_TRUE(other) << s->error().text;
    auto idleInTransaction = [&] {
        return scalar(*other, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                              "current_database() AND state = 'idle in transaction'");
    };

    auto q = s->newStatement();
    ASSERT_EQ(q->prepare(std::string_view(
                  "SELECT id, v, t, 100 / (id - :d) FROM kqa WHERE id >= :lo ORDER BY id")),
              kSuccess);
    int32_t lo = 0, d = 0;
    ASSERT_EQ(q->bindByName(":lo", bindOf(&lo, 4, ext::INT)), kSuccess);
    ASSERT_EQ(q->bindByName(":d", bindOf(&d, 4, ext::INT)), kSuccess);
    int32_t ids[4] = {}, vs[4] = {}, quot[4] = {};
    int16_t vInd[4] = {}, tInd[4] = {};
    char ts[4][9] = {};
    ASSERT_EQ(q->define(1, defineOf(ids, 4, ext::INT)), kSuccess);
    ASSERT_EQ(q->define(2, defineOf(vs, 4, ext::INT, nullptr, vInd)), kSuccess);
    ASSERT_EQ(q->define(3, defineOf(ts, 9, ext::STR, nullptr, tInd)), kSuccess);
    ASSERT_EQ(q->define(4, defineOf(quot, 4, ext::INT)), kSuccess);
    const struct {
        int32_t lo, d;
        int rc;        // the execute's answer (fewer rows than asked for: no data)
        uint32_t rows; // rows fetched
    } runs[] = {
        {1, 100, kSuccess, 4}, {3, 100, kNoData, 2}, {2, 0, kNoData, 3}, {5, 0, kNoData, 0},
        {1, 3, kError, 0}, // 100 / 0 at the third row
        {1, 100, kSuccess, 4}, {4, 1, kNoData, 1},   {2, 2, kError, 0},  {2, 5, kNoData, 3},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& r : runs) {
            SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(r.lo) + "/" +
                         std::to_string(r.d));
            lo = r.lo;
            d = r.d;
            std::memset(ids, 0, sizeof ids);
            std::memset(vInd, 0x55, sizeof vInd);
            std::memset(ts, 0, sizeof ts);
            const int rc = q->execute(4, ExecMode::Default);
            ASSERT_EQ(rc, r.rc) << q->error().text;
            if (rc == kError) {
                EXPECT_EQ(q->error().code, 1476) << q->error().text;
                EXPECT_EQ(idleInTransaction(), 0);
                continue;
            }
            ASSERT_EQ(q->rowCount(), r.rows);
            for (uint32_t k = 0; k < r.rows; ++k) {
                const int32_t id = r.lo + int32_t(k);
                EXPECT_EQ(ids[k], id);
                EXPECT_EQ(vInd[k], id == 2 ? -1 : 0);
                if (id != 2) {
                    EXPECT_EQ(vs[k], id * 10);
                }
                EXPECT_EQ(tInd[k], id == 3 ? -1 : 0);
                if (id != 3) {
                    EXPECT_EQ(std::string(ts[k]), std::string(1, char('a' + id - 1)));
                }
                EXPECT_EQ(quot[k], 100 / (id - r.d));
            }
            EXPECT_EQ(idleInTransaction(), 0);
        }
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM kqa"), 4);

    // Inside a transaction the query's failure is undone alone: the row
    // written before it stays, and commits.
    ASSERT_EQ(run(*s, "INSERT INTO kqa VALUES (5, 50, 'e')"), 0);
    lo = 1;
    d = 2;
    EXPECT_EQ(q->execute(4, ExecMode::Default), kError);
    EXPECT_EQ(q->error().code, 1476);
    EXPECT_EQ(idleInTransaction(), 1);
    d = 100;
    EXPECT_EQ(q->execute(4, ExecMode::Default), kSuccess) << q->error().text;
    EXPECT_EQ(q->fetch(4), kNoData);
    EXPECT_EQ(q->rowCount(), 5u);
    EXPECT_EQ(ids[0], 5);
    ASSERT_EQ(s->commit(), kSuccess);
    EXPECT_EQ(idleInTransaction(), 0);
    EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM kqa"), 5);
}

// A query of more columns than a result holds in place (seventeen numbers,
// then raw bytes and text, NULLs among them) and a query of few, each run
// again with other binds and read after the other ran: every cell as its
// first (text) run read it; and an array insert's returned rows, one
// result an iteration, read across their results.
TEST(PgOraDriver, ResultsOfManyColumnsOrFewReadTheSameOnEveryRun) {
    ORA_NEED_PG();
    auto s = openPg(false);
    std::string create = "CREATE TABLE mcr (id NUMBER(10) PRIMARY KEY";
    for (int c = 1; c <= 16; ++c)
        create += ", n" + std::to_string(c) + " NUMBER(10)";
    create += ", b RAW(16), t VARCHAR2(16))";
    ASSERT_EQ(run(*s, create.c_str()), 0);
    for (int id = 1; id <= 6; ++id) {
        std::string ins = "INSERT INTO mcr VALUES (" + std::to_string(id);
        for (int c = 1; c <= 16; ++c)
            ins += (id + c) % 5 == 0 ? ", NULL" : ", " + std::to_string(id * 100 + c);
        ins += id % 3 == 0 ? ", NULL" : ", HEXTORAW('00" + std::to_string(10 + id) + "FF')";
        ins += id % 4 == 0 ? ", NULL)" : ", 'row " + std::to_string(id) + "')";
        ASSERT_EQ(run(*s, ins.c_str()), 0);
    }
    ASSERT_EQ(s->commit(), kSuccess);

    auto many = s->newStatement();
    std::string sql = "SELECT id";
    for (int c = 1; c <= 16; ++c)
        sql += ", n" + std::to_string(c);
    sql += ", b, t FROM mcr WHERE id BETWEEN :lo AND :hi ORDER BY id";
    ASSERT_EQ(many->prepare(std::string_view(sql)), kSuccess);
    auto few = s->newStatement();
    ASSERT_EQ(few->prepare(std::string_view("SELECT t, id FROM mcr WHERE id >= :lo ORDER BY id")),
              kSuccess);
    int32_t lo = 0, hi = 0;
    ASSERT_EQ(many->bindByName(":lo", bindOf(&lo, 4, ext::INT)), kSuccess);
    ASSERT_EQ(many->bindByName(":hi", bindOf(&hi, 4, ext::INT)), kSuccess);
    ASSERT_EQ(few->bindByName(":lo", bindOf(&lo, 4, ext::INT)), kSuccess);
    int32_t nums[17][6] = {};
    int16_t numInd[17][6] = {};
    unsigned char bytes[6][16] = {};
    uint16_t bytesLen[6] = {};
    int16_t bytesInd[6] = {}, textInd[6] = {}, fewInd[6] = {};
    char texts[6][17] = {}, fewTexts[6][17] = {};
    int32_t fewIds[6] = {};
    for (int c = 0; c < 17; ++c)
        ASSERT_EQ(many->define(uint32_t(c + 1), defineOf(nums[c], 4, ext::INT, nullptr, numInd[c])),
                  kSuccess);
    ASSERT_EQ(many->define(18, defineOf(bytes, 16, ext::BIN, bytesLen, bytesInd)), kSuccess);
    ASSERT_EQ(many->define(19, defineOf(texts, 17, ext::STR, nullptr, textInd)), kSuccess);
    ASSERT_EQ(few->define(1, defineOf(fewTexts, 17, ext::STR, nullptr, fewInd)), kSuccess);
    ASSERT_EQ(few->define(2, defineOf(fewIds, 4, ext::INT)), kSuccess);
    const std::pair<int32_t, int32_t> ranges[] = {{1, 6}, {2, 4}, {5, 6}, {1, 1}, {3, 6}, {1, 6}};
    for (int round = 0; round < 3; ++round)
        for (const auto& [from, to] : ranges) {
            SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(from) + "-" +
                         std::to_string(to));
            lo = from;
            hi = to;
            std::memset(nums, 0x5a, sizeof nums);
            std::memset(bytes, 0x5a, sizeof bytes);
            std::memset(texts, 0, sizeof texts);
            const uint32_t rows = uint32_t(to - from + 1);
            ASSERT_EQ(many->execute(6, ExecMode::Default), rows < 6 ? kNoData : kSuccess)
                << many->error().text;
            ASSERT_EQ(many->rowCount(), rows);
            // The few columns' statement runs between the other's run and
            // its reads.
            lo = to;
            ASSERT_EQ(few->execute(6, ExecMode::Default), to > 1 ? kNoData : kSuccess)
                << few->error().text;
            ASSERT_EQ(few->rowCount(), uint32_t(6 - to + 1));
            for (int k = 0; k <= 6 - to; ++k) {
                const int id = to + k;
                EXPECT_EQ(fewIds[k], id);
                EXPECT_EQ(fewInd[k], id % 4 == 0 ? -1 : 0);
                if (id % 4 != 0) {
                    EXPECT_STREQ(fewTexts[k], ("row " + std::to_string(id)).c_str());
                }
            }
            for (uint32_t r = 0; r < rows; ++r) {
                const int id = from + int(r);
                SCOPED_TRACE(id);
                EXPECT_EQ(nums[0][r], id);
                for (int c = 1; c <= 16; ++c) {
                    const bool null = (id + c) % 5 == 0;
                    EXPECT_EQ(numInd[c][r], null ? -1 : 0) << c;
                    if (!null) {
                        EXPECT_EQ(nums[c][r], id * 100 + c) << c;
                    }
                }
                EXPECT_EQ(bytesInd[r], id % 3 == 0 ? -1 : 0);
                if (id % 3 != 0) {
                    const int mid = std::stoi(std::to_string(10 + id), nullptr, 16);
                    ASSERT_EQ(bytesLen[r], 3);
                    EXPECT_EQ(bytes[r][0], 0x00);
                    EXPECT_EQ(bytes[r][1], mid);
                    EXPECT_EQ(bytes[r][2], 0xff);
                }
                EXPECT_EQ(textInd[r], id % 4 == 0 ? -1 : 0);
                if (id % 4 != 0) {
                    EXPECT_STREQ(texts[r], ("row " + std::to_string(id)).c_str());
                }
            }
        }

    // An array insert's returned rows: one result an iteration.
    ASSERT_EQ(run(*s, "CREATE TABLE mcr_ret (id NUMBER(10), v VARCHAR2(8))"), 0);
    auto ins = s->newStatement();
    ASSERT_EQ(ins->prepare(std::string_view(
                  "INSERT INTO mcr_ret VALUES (:id, :v) RETURNING id, v INTO :rid, :rv")),
              kSuccess);
    int32_t ids[3] = {7, 8, 9}, rids[3] = {};
    char vs[3][8] = {"seven", "", "nine"}, rvs[3][8] = {};
    int16_t vInd[3] = {0, -1, 0}, rvInd[3] = {};
    BindSpec bv = bindOf(vs, 8, ext::STR);
    bv.ind = vInd;
    BindSpec brv = bindOf(rvs, 8, ext::STR);
    brv.ind = rvInd;
    ASSERT_EQ(ins->bindByName(":id", bindOf(ids, 4, ext::INT)), kSuccess);
    ASSERT_EQ(ins->bindByName(":v", bv), kSuccess);
    ASSERT_EQ(ins->bindByName(":rid", bindOf(rids, 4, ext::INT)), kSuccess);
    ASSERT_EQ(ins->bindByName(":rv", brv), kSuccess);
    ASSERT_EQ(ins->execute(3, ExecMode::Default), kSuccess) << ins->error().text;
    EXPECT_EQ(ins->rowCount(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rids[k], ids[k]);
        EXPECT_EQ(rvInd[k], k == 1 ? -1 : 0);
        if (k != 1) {
            EXPECT_STREQ(rvs[k], vs[k]);
        }
    }
    EXPECT_EQ(scalar(*s, "SELECT COUNT(*) FROM mcr_ret WHERE v IS NULL"), 1);
}

namespace {

// A cell's text as a character define of `type` and `size` bytes takes it
// (Oracle's rules, written out apart from the driver's): the bytes, the
// indicator, the returned length and the column's code. `utf8` is the
// value in a session of UTF-8 text, `utf16` the same in one of UTF-16.
struct DefinedText {
    std::string bytes;
    int16_t ind = 0;
    uint16_t rlen = 0, rcode = 0;
};

DefinedText expectedText(bool null, const std::string& utf8, const std::u16string& utf16, bool wide,
                         uint16_t type, size_t size) {
    DefinedText out;
    if (null) {
        out.ind = -1;
        out.rcode = 1405;
        return out;
    }
    const std::string full =
        wide ? std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2) : utf8;
    const size_t unit = wide ? 2 : 1;
    size_t room = type == ext::VCS ? size - 2 : type == ext::STR ? size - unit : size;
    room -= room % unit;
    const size_t n = std::min(full.size(), room);
    const bool cut = n < full.size();
    std::string body = full.substr(0, n);
    if (type == ext::AFC)
        while (body.size() + unit <= size)
            body += wide ? std::string(" \0", 2) : std::string(" ");
    if (type == ext::VCS) {
        const uint16_t n16 = static_cast<uint16_t>(n);
        out.bytes.assign(reinterpret_cast<const char*>(&n16), 2);
    }
    out.bytes += body;
    if (type == ext::STR)
        out.bytes += std::string(unit, '\0');
    out.ind = cut ? static_cast<int16_t>(full.size()) : 0;
    out.rlen = static_cast<uint16_t>(type == ext::AFC && !cut ? body.size() : n);
    out.rcode = cut ? 1406 : 0;
    return out;
}

} // namespace

// Texts, padded characters, numbers and raw bytes read into character
// defines of every kind, each long enough or cut: as Oracle's rules give
// them on every run, the query's rows in text (its first run, and always
// for a query with a column of no binary form) and then in binary, with
// NULLs and the empty text (none) among them.
TEST(PgOraDriver, CellsReadIntoCharacterDefinesAsTheirTexts) {
    ORA_NEED_PG();
    struct Value {
        bool null;
        std::string utf8;
        std::u16string utf16;
    };
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    const std::u16string forty16(forty.begin(), forty.end());
    // Row by row: t VARCHAR2(80), c CHAR(8), n NUMBER, r RAW(4).
    const std::vector<std::vector<Value>> rows = {
        {{false, "ab", u"ab"},
         {false, "xy      ", u"xy      "},
         {false, "12.5", u"12.5"},
         {false, "AB", u"AB"}},
        {{false, forty, forty16},
         {false, "abcdefgh", u"abcdefgh"},
         {false, "-7", u"-7"},
         {true, "", u""}},
        {{false, "Stra\u00dfe 12", u"Stra\u00dfe 12"},
         {true, "", u""},
         {false, "0", u"0"},
         {false, "z", u"z"}},
        {{true, "", u""},
         {false, "z       ", u"z       "},
         {false, "123456789012", u"123456789012"},
         {false, "0", u"0"}},
    };
    struct Form {
        uint16_t type;
        size_t size;
    };
    const Form forms[] = {{ext::CHR, 100}, {ext::VCS, 100}, {ext::STR, 100},
                          {ext::AFC, 24},  {ext::CHR, 24},  {ext::VCS, 12}};
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        auto s = openPg(wide);
        ASSERT_EQ(run(*s, "CREATE TABLE tcd (id NUMBER(10), t VARCHAR2(80), c CHAR(8), n NUMBER, "
                          "r RAW(4), d DATE)"),
                  0);
        const char* const inserts[] = {
            "INSERT INTO tcd VALUES (1, 'ab', 'xy', 12.5, HEXTORAW('4142'), SYSDATE)",
            "INSERT INTO tcd VALUES (2, '0123456789abcdefghijklmnopqrstuvwxyzABCD', "
            "'abcdefgh', -7, NULL, SYSDATE)",
            "INSERT INTO tcd VALUES (3, 'Stra\u00dfe 12', NULL, 0, HEXTORAW('7A'), SYSDATE)",
            "INSERT INTO tcd VALUES (4, '', 'z', 123456789012, HEXTORAW('30'), SYSDATE)"};
        for (const char* sql : inserts)
            ASSERT_EQ(run(*s, sql), 0) << sql;
        ASSERT_EQ(s->commit(), kSuccess);
        // The first query's columns all have a binary form; the second's
        // date has none, and its rows come in text on every run.
        for (const char* sql : {"SELECT t, c, n, r FROM tcd WHERE id >= :lo ORDER BY id",
                                "SELECT t, c, n, r, d FROM tcd WHERE id >= :lo ORDER BY id"}) {
            SCOPED_TRACE(sql);
            for (const Form& f : forms) {
                SCOPED_TRACE(testing::Message() << f.type << "/" << f.size);
                auto q = s->newStatement();
                ASSERT_EQ(q->prepare(std::string_view(sql)), kSuccess) << q->error().text;
                for (int pass = 0; pass < 3; ++pass) {
                    SCOPED_TRACE(pass);
                    int64_t lo = 1;
                    q->bindByName(":lo", bindOf(&lo, 8, ext::INT));
                    std::vector<char> vals(4 * 4 * f.size, 0x5a);
                    uint16_t lens[4][4] = {}, codes[4][4] = {};
                    int16_t inds[4][4] = {};
                    for (size_t c = 0; c < 4; ++c) {
                        DefineSpec d = defineOf(&vals[c * 4 * f.size], int32_t(f.size), f.type,
                                                lens[c], inds[c]);
                        d.rcode = codes[c];
                        q->define(static_cast<uint32_t>(c + 1), d);
                    }
                    const int st = q->execute(4, ExecMode::Default);
                    ASSERT_TRUE(st == kSuccess || st == kSuccessWithInfo) << q->error().text;
                    ASSERT_EQ(q->rowCount(), 4u);
                    for (size_t c = 0; c < 4; ++c)
                        for (size_t r = 0; r < 4; ++r) {
                            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
                            const Value& v = rows[r][c];
                            const DefinedText want =
                                expectedText(v.null, v.utf8, v.utf16, wide, f.type, f.size);
                            EXPECT_EQ(inds[c][r], want.ind);
                            EXPECT_EQ(codes[c][r], want.rcode);
                            EXPECT_EQ(lens[c][r], want.rlen);
                            if (!v.null) {
                                EXPECT_EQ(
                                    std::string(&vals[(c * 4 + r) * f.size], want.bytes.size()),
                                    want.bytes);
                            }
                        }
                }
            }
        }
        ASSERT_EQ(run(*s, "DROP TABLE tcd"), 0);
    }
}

// Texts of every length from one character to forty, plain ASCII and with a
// character beyond it at the start, inside or at the end, read in blocks
// into character defines of every kind, long enough and cut, a row's value
// a few bytes apart from the next: each value, its indicator, both lengths
// and its code as Oracle's rules give them, and not a byte of a row's room
// past its value written, on the first run (text) and after (binary).
TEST(PgOraDriver, TextsOfEveryLengthFillTheirDefinesByteForByte) {
    ORA_NEED_PG();
    struct Value {
        std::string utf8;
        std::u16string utf16;
    };
    std::vector<Value> values;
    for (size_t len = 1; len <= 40; ++len) {
        Value v;
        for (size_t i = 0; i < len; ++i) {
            const char c = static_cast<char>('A' + (i * 7 + len) % 26 + (i % 3 == 0 ? 32 : 0));
            v.utf8 += c;
            v.utf16 += static_cast<char16_t>(c);
        }
        values.push_back(v);
    }
    for (size_t at : {0u, 3u, 7u, 8u, 15u, 16u, 20u}) {
        Value v;
        for (size_t i = 0; i < 21; ++i) {
            if (i == at) {
                v.utf8 += "\u00df";
                v.utf16 += u'\u00df';
            } else {
                v.utf8 += static_cast<char>('a' + i);
                v.utf16 += static_cast<char16_t>('a' + i);
            }
        }
        values.push_back(v);
    }
    struct Form {
        uint16_t type;
        size_t size;
    };
    const Form forms[] = {{ext::CHR, 100}, {ext::VCS, 100}, {ext::STR, 100}, {ext::AFC, 90},
                          {ext::CHR, 24},  {ext::VCS, 20},  {ext::STR, 13},  {ext::AFC, 13},
                          {ext::CHR, 1},   {ext::STR, 2}};
    constexpr size_t kBlock = 7;
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        auto s = openPg(wide);
        ASSERT_EQ(run(*s, "CREATE TABLE tel (id NUMBER(10), t VARCHAR2(80))"), 0);
        {
            auto ins = s->newStatement();
            ASSERT_EQ(ins->prepare(std::string_view("INSERT INTO tel VALUES (:id, :t)")), kSuccess);
            for (size_t r = 0; r < values.size(); ++r) {
                int64_t id = static_cast<int64_t>(r);
                const std::string& t = values[r].utf8;
                uint16_t tlen = static_cast<uint16_t>(t.size());
                BindSpec tb =
                    bindOf(const_cast<char*>(t.data()), int32_t(t.size()), ext::CHR, &tlen);
                tb.charset = Charset::Utf8;
                ins->bindByName(":id", bindOf(&id, 8, ext::INT));
                ins->bindByName(":t", tb);
                ASSERT_EQ(ins->execute(1, ExecMode::Default), kSuccess) << ins->error().text;
            }
            ASSERT_EQ(s->commit(), kSuccess);
        }
        for (const Form& f : forms) {
            SCOPED_TRACE(testing::Message() << f.type << "/" << f.size);
            const size_t stride = f.size + 6;
            auto q = s->newStatement();
            ASSERT_EQ(q->prepare(std::string_view("SELECT t FROM tel WHERE id >= :lo ORDER BY id")),
                      kSuccess);
            for (int pass = 0; pass < 3; ++pass) {
                SCOPED_TRACE(pass);
                int64_t lo = 0;
                q->bindByName(":lo", bindOf(&lo, 8, ext::INT));
                std::vector<char> vals(kBlock * stride);
                uint16_t lens[kBlock], codes[kBlock];
                uint32_t lens4[kBlock];
                int16_t inds[kBlock];
                DefineSpec d = defineOf(vals.data(), int32_t(f.size), f.type, lens, inds);
                d.valueSkip = int32_t(stride);
                d.rcode = codes;
                d.rlen4 = lens4;
                q->define(1, d);
                ASSERT_EQ(q->execute(0, ExecMode::Default), kSuccess) << q->error().text;
                size_t seen = 0;
                int st = kSuccess;
                while (st == kSuccess || st == kSuccessWithInfo) {
                    std::fill(vals.begin(), vals.end(), '\x5a');
                    st = q->fetch(kBlock);
                    ASSERT_TRUE(st == kSuccess || st == kSuccessWithInfo || st == kNoData)
                        << q->error().text;
                    const size_t n = q->rowCount() - seen;
                    ASSERT_LE(n, kBlock);
                    for (size_t i = 0; i < n; ++i) {
                        const Value& v = values[seen + i];
                        SCOPED_TRACE(v.utf8);
                        const DefinedText want =
                            expectedText(false, v.utf8, v.utf16, wide, f.type, f.size);
                        EXPECT_EQ(inds[i], want.ind);
                        EXPECT_EQ(codes[i], want.rcode);
                        EXPECT_EQ(lens[i], want.rlen);
                        EXPECT_EQ(lens4[i], want.rlen);
                        const std::string room(&vals[i * stride], stride);
                        ASSERT_LE(want.bytes.size(), stride);
                        EXPECT_EQ(room.substr(0, want.bytes.size()), want.bytes);
                        EXPECT_EQ(room.substr(want.bytes.size()),
                                  std::string(stride - want.bytes.size(), '\x5a'));
                    }
                    seen += n;
                }
                EXPECT_EQ(seen, values.size());
            }
        }
        ASSERT_EQ(run(*s, "DROP TABLE tel"), 0);
    }
}
