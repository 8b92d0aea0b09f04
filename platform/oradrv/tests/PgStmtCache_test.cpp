// The statements a PostgreSQL session keeps prepared on its server: a text
// prepared again takes the server's statement, data definition and changed
// result types give it up, failures keep nothing, and the count is bounded.
// What the server holds is read from pg_prepared_statements of the session.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PgTestDb.h"

using namespace oradrv;

namespace {

std::unique_ptr<OraSession> openCaching(size_t cache = 256) {
    PgOptions o = oratest::pgOptions();
    o.utf16Text = false;
    o.statementCache = cache;
    auto s = makePgSession(o);
    EXPECT_EQ(s->open(ConnectInfo{"postgres", "", ""}), kSuccess) << s->error().text;
    return s;
}

// Runs a statement without binds: 0 or the Oracle number of its failure.
int runSql(OraSession& s, const std::string& sql) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != kSuccess)
        return st->error().code;
    return st->execute(1, ExecMode::Default) == kError ? st->error().code : 0;
}

// Defines the first column as `rows` values of `size` bytes (their lengths
// into rlen when given) and executes: the status.
int fetchFirstColumn(OraStatement& st, void* values, int32_t size, uint16_t type, uint16_t* rlen,
                     uint32_t rows) {
    DefineSpec d;
    d.value = values;
    d.size = size;
    d.type = type;
    d.rlen = rlen;
    if (st.define(1, d) != kSuccess)
        return kError;
    return st.execute(rows, ExecMode::Default);
}

// Runs a query of one integer column bound with one integer :v: the values
// of its rows, or the Oracle number of its failure as the only value (negated).
std::vector<long long> intRows(OraStatement& st, int64_t v) {
    int64_t out[16] = {};
    BindSpec b;
    b.value = &v;
    b.size = 8;
    b.type = ext::INT;
    if (st.bindByName(":v", b) != kSuccess ||
        fetchFirstColumn(st, out, 8, ext::INT, nullptr, 16) == kError)
        return {-st.error().code};
    return std::vector<long long>(out, out + st.rowCount());
}

std::vector<long long> queryInts(OraSession& s, const std::string& sql, int64_t v) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != kSuccess)
        return {-st->error().code};
    return intRows(*st, v);
}

// The server names (or another column's texts) of the session's prepared
// statements whose text holds `marker` (the query's own text holds it only
// cut in two).
std::vector<std::string> preparedWith(OraSession& s, const std::string& marker,
                                      const std::string& column = "name") {
    auto st = s.newStatement();
    const std::string half = marker.substr(0, marker.size() / 2);
    const std::string rest = marker.substr(marker.size() / 2);
    std::string sql = "SELECT " + column +
                      "::text FROM pg_prepared_statements WHERE statement LIKE '%" + half +
                      "' || '" + rest + "%' ORDER BY 1";
    EXPECT_EQ(st->prepare(std::string_view(sql)), kSuccess) << st->error().text;
    char names[32][64] = {};
    uint16_t lens[32] = {};
    EXPECT_NE(fetchFirstColumn(*st, names, 64, ext::CHR, lens, 32), kError) << st->error().text;
    std::vector<std::string> out;
    for (uint32_t i = 0; i < st->rowCount(); ++i)
        out.emplace_back(names[i], lens[i]);
    return out;
}

} // namespace

TEST(PgStmtCache, ATextPreparedAgainRunsTheServersStatementOfItsFirstPrepare) {
    ORA_NEED_PG();
    auto s = openCaching();
    const std::string probe = "SELECT :v + 1 AS againprobe FROM dual";
    EXPECT_EQ(queryInts(*s, probe, 1), std::vector<long long>{2});
    const std::vector<std::string> first = preparedWith(*s, "againprobe");
    ASSERT_EQ(first.size(), 1u) << "the freed statement's server statement is kept";
    // Freed and prepared again, prepared with another text in between, and
    // two handles of the text at once: one server statement answers them all.
    EXPECT_EQ(queryInts(*s, probe, 41), std::vector<long long>{42});
    auto a = s->newStatement();
    ASSERT_EQ(a->prepare(std::string_view("SELECT 7 AS otherprobe FROM dual")), kSuccess);
    ASSERT_EQ(a->execute(1, ExecMode::Default), kSuccess);
    ASSERT_EQ(a->prepare(std::string_view(probe)), kSuccess);
    auto b = s->newStatement();
    ASSERT_EQ(b->prepare(std::string_view(probe)), kSuccess);
    EXPECT_EQ(intRows(*a, 10), std::vector<long long>{11});
    EXPECT_EQ(intRows(*b, 20), std::vector<long long>{21});
    EXPECT_EQ(intRows(*a, 30), std::vector<long long>{31});
    EXPECT_EQ(preparedWith(*s, "againprobe"), first);
    EXPECT_EQ(preparedWith(*s, "otherprobe").size(), 1u);
    // A describe of the kept text answers as the first one did.
    ColumnDesc col;
    uint32_t n = 0;
    auto c = s->newStatement();
    ASSERT_EQ(c->prepare(std::string_view(probe)), kSuccess);
    ASSERT_EQ(c->execute(0, ExecMode::DescribeOnly), kSuccess) << c->error().text;
    ASSERT_EQ(c->columnCount(n), kSuccess);
    ASSERT_EQ(n, 1u);
    ASSERT_EQ(c->describe(1, col), kSuccess);
    EXPECT_EQ(col.name, "AGAINPROBE");
    EXPECT_EQ(col.type, 2); // NUMBER
}

TEST(PgStmtCache, DataDefinitionGivesUpTheKeptStatements) {
    ORA_NEED_PG();
    auto s = openCaching();
    ASSERT_EQ(runSql(*s, "CREATE TABLE ddlprobe (id NUMBER(10), v NUMBER(10))"), 0);
    ASSERT_EQ(runSql(*s, "INSERT INTO ddlprobe VALUES (1, 5)"), 0);
    const std::string probe = "SELECT v FROM ddlprobe WHERE id = :v";
    EXPECT_EQ(queryInts(*s, probe, 1), std::vector<long long>{5});
    const std::vector<std::string> before = preparedWith(*s, "ddlprobe WHERE");
    ASSERT_EQ(before.size(), 1u);
    // The session's own definition: the kept statement is deallocated, and
    // the text is prepared afresh against the table as it now is.
    ASSERT_EQ(runSql(*s, "ALTER TABLE ddlprobe ADD (w NUMBER(10))"), 0);
    EXPECT_TRUE(preparedWith(*s, "ddlprobe WHERE").empty());
    ASSERT_EQ(runSql(*s, "DROP TABLE ddlprobe"), 0);
    ASSERT_EQ(runSql(*s, "CREATE TABLE ddlprobe (id NUMBER(10), v VARCHAR2(10))"), 0);
    ASSERT_EQ(runSql(*s, "INSERT INTO ddlprobe VALUES (1, '77')"), 0);
    EXPECT_EQ(queryInts(*s, probe, 1), std::vector<long long>{77});
    const std::vector<std::string> after = preparedWith(*s, "ddlprobe WHERE");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after, before);
    ASSERT_EQ(runSql(*s, "DROP TABLE ddlprobe"), 0);
}

TEST(PgStmtCache, AResultTypeChangedByAnotherSessionPreparesTheTextAfresh) {
    ORA_NEED_PG();
    auto s = openCaching();
    auto other = openCaching();
    ASSERT_EQ(runSql(*s, "CREATE TABLE typeprobe (id NUMBER(10), v NUMBER(10))"), 0);
    ASSERT_EQ(runSql(*s, "INSERT INTO typeprobe VALUES (1, 5)"), 0);
    ASSERT_EQ(runSql(*s, "COMMIT"), 0);
    const std::string probe = "SELECT * FROM typeprobe WHERE id = :v";
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view(probe)), kSuccess);
    EXPECT_EQ(intRows(*st, 1), std::vector<long long>{1});
    // The other session gives the table one more column: the kept
    // statement's rows would have another type; the text runs again in its
    // new form, in the open transaction and outside one.
    ASSERT_EQ(runSql(*other, "ALTER TABLE typeprobe ADD (w NUMBER(10))"), 0);
    uint32_t columns = 0;
    auto described = s->newStatement();
    ASSERT_EQ(described->prepare(std::string_view(probe)), kSuccess);
    ASSERT_EQ(described->execute(0, ExecMode::DescribeOnly), kSuccess) << described->error().text;
    ASSERT_EQ(described->columnCount(columns), kSuccess);
    EXPECT_EQ(columns, 3u);
    described.reset();
    ASSERT_EQ(runSql(*s, "INSERT INTO typeprobe VALUES (2, 6, 7)"), 0);
    EXPECT_EQ(queryInts(*s, probe, 2), std::vector<long long>{2});
    ASSERT_EQ(runSql(*s, "COMMIT"), 0);
    ASSERT_EQ(runSql(*other, "ALTER TABLE typeprobe DROP COLUMN w"), 0);
    EXPECT_EQ(intRows(*st, 1), std::vector<long long>{1});
    // The given-up statement goes with its last handle: the text is left
    // prepared once to describe it (its placeholder untyped) and once to
    // run it.
    st.reset();
    EXPECT_EQ(preparedWith(*s, "typeprobe WHERE").size(), 2u);
    ASSERT_EQ(runSql(*s, "DROP TABLE typeprobe"), 0);
}

TEST(PgStmtCache, AFailedStatementLeavesNothingThatSpoilsItsTextLater) {
    ORA_NEED_PG();
    auto s = openCaching();
    auto other = openCaching();
    struct Case {
        const char* what;
        std::string sql;
        int64_t failing, working;
        int code;                      // of the failure
        std::vector<long long> result; // of the working run
    };
    const std::vector<Case> cases = {
        // Fails to prepare: no such table yet; the other session makes it.
        {"prepare", "SELECT id FROM laterprobe WHERE id = :v", 3, 3, 942, {3}},
        // Prepares, fails to run: the kept statement still serves.
        {"run", "SELECT 12 / :v AS divprobe FROM dual", 0, 4, 1476, {3}},
    };
    for (bool inTxn : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inTxn ? " in a transaction" : ""));
            if (inTxn) {
                ASSERT_EQ(runSql(*s, "INSERT INTO keptprobe VALUES (1)"), 0);
            }
            EXPECT_EQ(queryInts(*s, c.sql, c.failing), std::vector<long long>{-c.code});
            if (c.code == 942) {
                ASSERT_EQ(runSql(*other, "CREATE TABLE laterprobe (id NUMBER(10))"), 0);
                ASSERT_EQ(runSql(*other, "INSERT INTO laterprobe VALUES (3)"), 0);
                ASSERT_EQ(runSql(*other, "COMMIT"), 0);
            }
            EXPECT_EQ(queryInts(*s, c.sql, c.working), c.result);
            EXPECT_EQ(queryInts(*s, c.sql, c.working), c.result);
            if (inTxn) { // the transaction went on around the failure
                EXPECT_EQ(queryInts(*s, "SELECT count(*) FROM keptprobe WHERE 0 * :v = 0", 0),
                          std::vector<long long>{1});
            }
            ASSERT_EQ(runSql(*s, "ROLLBACK"), 0);
            if (c.code == 942) {
                ASSERT_EQ(runSql(*other, "DROP TABLE laterprobe"), 0);
            }
        }
        if (!inTxn) {
            ASSERT_EQ(runSql(*s, "CREATE TABLE keptprobe (id NUMBER(10))"), 0);
        }
    }
    ASSERT_EQ(runSql(*s, "DROP TABLE keptprobe"), 0);
}

TEST(PgStmtCache, TheSessionKeepsNoMoreThanItsCapacityOfFreedStatements) {
    ORA_NEED_PG();
    auto s = openCaching(3);
    auto probeOf = [](const char* kind, int i) {
        return std::string("SELECT :v AS ") + kind + std::to_string(i) + " FROM dual";
    };
    // Freed: the most recently used are kept, as many as the capacity (the
    // query that reads them is kept once it has run).
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(queryInts(*s, probeOf("freeprobe", i), i), std::vector<long long>{i});
    EXPECT_EQ(preparedWith(*s, "freeprobe").size(), 3u);
    // Held by handles: every one stays, past the capacity.
    std::vector<std::unique_ptr<OraStatement>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(s->newStatement());
        ASSERT_EQ(held.back()->prepare(std::string_view(probeOf("heldprobe", i))), kSuccess);
        EXPECT_EQ(intRows(*held.back(), i), std::vector<long long>{i});
    }
    EXPECT_EQ(preparedWith(*s, "heldprobe").size(), 4u);
    held.clear();
    EXPECT_EQ(preparedWith(*s, "probe").size(), 3u);
    // A text given up is prepared again when it comes back.
    EXPECT_EQ(queryInts(*s, probeOf("freeprobe", 0), 5), std::vector<long long>{5});
}

TEST(PgStmtCache, ANullTheServerCannotTypeKeepsAStatementForEachKindOfItsBind) {
    ORA_NEED_PG();
    auto s = openCaching();
    const std::string probe = "SELECT COUNT(*) AS nullkindprobe FROM dual WHERE :v IS NULL";
    // NULLs of three kinds, the first again: three server statements, each
    // prepared with its bind's type, the fourth run taking the first's.
    for (uint16_t kind : {ext::INT, ext::STR, ext::DAT, ext::INT}) {
        SCOPED_TRACE(kind);
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view(probe)), kSuccess);
        char value[8] = {};
        int16_t nullInd = -1;
        BindSpec b;
        b.value = value;
        b.size = sizeof value;
        b.type = kind;
        b.ind = &nullInd;
        ASSERT_EQ(st->bindByName(":v", b), kSuccess);
        int64_t n = 0;
        ASSERT_NE(fetchFirstColumn(*st, &n, 8, ext::INT, nullptr, 1), kError) << st->error().text;
        EXPECT_EQ(n, 1);
    }
    EXPECT_EQ(
        preparedWith(*s, "nullkindprobe", "parameter_types"),
        (std::vector<std::string>{"{\"timestamp without time zone\"}", "{bigint}", "{text}"}));
    // A value bound to it: a statement of the value's type.
    EXPECT_EQ(queryInts(*s, probe, 5), std::vector<long long>{0});
    EXPECT_EQ(preparedWith(*s, "nullkindprobe").size(), 4u);
}
