// Insert streams: the statements they write, buffered array inserts of 250
// and 251 rows of every column type read back by a plain SELECT, large
// values, and a failing array execute in the middle of a buffered load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "DbEditTestEnv.h"
#include "dbinsert.h"
#include "dbinsert_sql.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zelschema.h"

using namespace dbtest;
using namespace edittest;

// ---- The INSERT text -----------------------------------------------------------------

namespace {

// One INSERT to generate. The names, types and lob_numbers run in parallel, one entry per column
// in the client's order. A state_id of 0 means a table without states, and lob_numbers holds 0 for
// each ordinary column.
struct InsertCase {
    const char* what;
    std::vector<const char*> names;
    std::vector<int32_t> types; // DBMS types
    int64_t state_id;
    const char* expected;
    std::vector<int32_t> lob_numbers;
};

} // namespace

// Types 24, 112 and 113 are large and move behind the ordinary columns in both lists, keeping
// their own order. With ordinary columns the numbers run on: two of them give the BLOB ":a3". With
// large columns alone the first number is 2, not 1. A state adds ZEL_STATE_ID with ":s1" after the
// ordinary columns and before the large ones. The texts are compared exactly, spaces included.
TEST(DbInsertSql, InsertTextsHoldLargeColumnsBackAndNumberTheirPlaceholders) {
    const InsertCase cases[] = {
        {"no large column",
         {"NAME", "ID"},
         {1, 2},
         0,
         "INSERT INTO T (NAME,ID) VALUES ( :a1, :a2)",
         {0, 0}},
        {"a BLOB in the middle",
         {"NAME", "PHOTO", "ID"},
         {1, 113, 2},
         0,
         "INSERT INTO T (NAME,ID,PHOTO) VALUES ( :a1, :a2, :a3)",
         {0, 3, 0}},
        {"a BLOB first",
         {"PHOTO", "ID"},
         {113, 2},
         0,
         "INSERT INTO T (ID,PHOTO) VALUES ( :a1, :a2)",
         {2, 0}},
        {"only large columns",
         {"RAW1", "TEXT1"},
         {24, 112},
         0,
         "INSERT INTO T (RAW1,TEXT1) VALUES (:a2, :a3)",
         {2, 3}},
        {"versioned",
         {"NAME", "ID"},
         {1, 2},
         7,
         "INSERT INTO T ALIAS (NAME,ID,ZEL_STATE_ID) VALUES ( :a1, :a2,:s1)",
         {0, 0}},
        {"versioned with a CLOB",
         {"DOC", "ID"},
         {112, 2},
         7,
         "INSERT INTO T ALIAS (ID,ZEL_STATE_ID,DOC) VALUES ( :a1,:s1, :a2)",
         {2, 0}},
    };
    // No ORA_NEED_PG here: the test only looks at the generated text and reads no table.
    EditEnv env;
    for (const InsertCase& c : cases) {
        std::vector<std::u16string> names;
        for (const char* n : c.names)
            names.push_back(W(n));
        // The pointers are collected only after names is complete. A growing vector moves its
        // strings, and a short string keeps its characters inside the object, so earlier pointers
        // would dangle.
        std::vector<const WCHAR*> ptrs;
        for (auto& n : names)
            ptrs.push_back(n.c_str());
        // Starting from -1 shows that the generator writes an entry for each column, including the
        // 0 of an ordinary one.
        std::vector<int32_t> numbers(c.names.size(), -1);
        WCHAR* sql = nullptr;
        ASSERT_EQ(S_generate_insert_stmt(env.stream, u"T", u"ALIAS", int(ptrs.size()), ptrs.data(),
                                         c.state_id, c.types.data(), numbers.data(), &sql),
                  0)
            << c.what;
        EXPECT_EQ(dbtest::S(sql), W(c.expected)) << c.what;
        EXPECT_EQ(numbers, c.lob_numbers) << c.what;
        // The generator hands over an allocated text that the caller frees.
        std::free(sql);
    }
}

TEST(DbInsertSql, IdentifiersAreQuotedUnlessRegular) {
    // Upper-case names with digits, "_", "$" and "#" pass unchanged. A lower-case letter, a
    // leading digit or any other character brings quotes, an inner quote is doubled, and a name
    // already in quotes is not quoted again. The statement-like name thus stays one single
    // identifier.
    const struct {
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {u"ROADS", u"ROADS"},
        {u"A_1$#", u"A_1$#"},
        {u"Mixed", u"\"Mixed\""},
        {u"\"Quoted\"", u"\"Quoted\""},
        {u"a\"b", u"\"a\"\"b\""},
        {u"X) VALUES (1); DROP TABLE T --", u"\"X) VALUES (1); DROP TABLE T --\""},
        {u"1ABC", u"\"1ABC\""},
    };
    for (auto& c : cases) {
        WCHAR out[DB_EDIT_NAME_UNITS];
        ASSERT_EQ(db_edit_identifier(c.name, out, DB_EDIT_NAME_UNITS), 0);
        EXPECT_EQ(std::u16string(out), std::u16string(c.expected));
    }
    // Eight characters and a terminator do not fit into four units, so the call fails instead of
    // returning a shortened name, which could name another object.
    WCHAR small[4];
    EXPECT_EQ(db_edit_identifier(u"LONGNAME", small, 4), -12);
}

TEST(DbInsertSql, WhereClauseReferencesMoveToTheNewTableAndLiteralsStay) {
    // A reference may carry the table alone, the owner, or the database and the owner; each form
    // is replaced by the new table name. The column after a replaced prefix comes back in upper
    // case, while the rest of the clause keeps its case.
    const struct {
        const char* clause;
        const char* table;
        const char* expected;
    } cases[] = {
        {"gis.roads.lanes > 2 AND roads.name = 'x'", "GIS.A12",
         "GIS.A12.LANES > 2 AND GIS.A12.NAME = 'x'"},
        {"db.gis.roads.lanes > 2", "GIS.A12", "GIS.A12.LANES > 2"},
        // A column called like the table, without a dot, is no reference.
        {"roads > 2", "GIS.A12", "roads > 2"},
        // Neither is a name that only ends like it, nor a literal.
        {"xroads.a = 'roads.b'", "A12", "xroads.a = 'roads.b'"},
    };
    EditEnv env;
    ZE_REGINFO reg = {};
    std::u16string d = W("DB"), o = W("GIS"), n = W("ROADS");
    // The sizes count the terminator and are doubled because a WCHAR has two bytes.
    std::memcpy(reg.database, d.c_str(), (d.size() + 1) * 2);
    std::memcpy(reg.owner, o.c_str(), (o.size() + 1) * 2);
    std::memcpy(reg.table, n.c_str(), (n.size() + 1) * 2);
    for (auto& c : cases) {
        std::u16string w = W(c.clause);
        // The clause is passed by address and may come back as another block, so it has to be heap
        // memory, and the test frees whatever pointer it holds afterwards.
        WCHAR* clause = static_cast<WCHAR*>(std::malloc((w.size() + 1) * 2));
        std::memcpy(clause, w.c_str(), (w.size() + 1) * 2);
        ASSERT_EQ(S_parse_where_clause(env.stream, &reg, &clause, W(c.table).c_str()), 0);
        EXPECT_EQ(dbtest::S(clause), W(c.expected)) << c.clause;
        std::free(clause);
    }
}

// ---- Rows through the layer, read back by a plain SELECT ------------------------------

namespace {

// Only id is NOT NULL, which is why ScalarRow never makes column 0 NULL. The column order is the
// one of scalarDefs and of ScalarRow's arrays.
const char* const kScalarTable =
    "CREATE TABLE edit_scalar (id NUMBER(10) NOT NULL, i16 NUMBER(5), f32 FLOAT(64), f64 "
    "FLOAT(64), s NVARCHAR2(40), ns NVARCHAR2(40), d DATE, i64 NUMBER(19), u NVARCHAR2(38))";

// The order must match ScalarRow::values and ScalarRow::ind, because values reach the stream by
// position. Only the text types and the UUID need a width.
std::vector<ZE_COLUMN_DEFW> scalarDefs() {
    return {columnDef("ID", ZE_INT32_TYPE),     columnDef("I16", ZE_INT16_TYPE),
            columnDef("F32", ZE_FLOAT32_TYPE),  columnDef("F64", ZE_FLOAT64_TYPE),
            columnDef("S", ZE_STRING_TYPE, 40), columnDef("NS", ZE_NSTRING_TYPE, 40),
            columnDef("D", ZE_DATE_TYPE),       columnDef("I64", ZE_INT64_TYPE),
            columnDef("U", ZE_UUID_TYPE, 38)};
}

// One row of every scalar type; every 7th row has its nullable columns NULL.
struct ScalarRow {
    int32_t id;
    int16_t i16;
    float f32;
    double f64;
    std::u16string s, ns, u;
    struct tm d;
    int64_t i64;
    // 2 marks a value and 1 a NULL, in the order of scalarDefs.
    int16_t ind[9];
    // These point at members of the same object, so a copied row would still point at the
    // original. Rows are therefore built in place and passed by reference.
    void* values[9];

    // Everything is computed from the row number alone, so expectScalarRows can build the expected
    // row again from an id instead of keeping the rows that were sent.
    explicit ScalarRow(int r) : id(r) {
        // Negative for the first 99 rows, so the sign is tested too: row 1 holds -99.
        i16 = int16_t(r - 100);
        // Halves and quarters are exact in binary, so at these sizes the float and the double
        // survive the round trip without a rounding error.
        f32 = float(r) * 0.5f;
        f64 = r * 1.25 + 1e9;
        // A letter outside ASCII in each text column shows that characters, not just bytes, come
        // back right.
        s = W("row ") + W(std::to_string(r).c_str()) + u" \u00fc";
        ns = u"\u00f1-" + W(std::to_string(r).c_str());
        char uuid[40];
        // Twelve padded digits make the text exactly 38 characters with its braces, the width of
        // the UUID column.
        std::snprintf(uuid, sizeof uuid, "{00000000-0000-0000-0000-%012d}", r);
        u = W(uuid);
        d = {};
        // tm_year counts from 1900, so 120 is 2020. The day runs from 1 to 28 and is therefore
        // valid in each month.
        d.tm_year = 120;
        d.tm_mon = r % 12;
        d.tm_mday = r % 28 + 1;
        d.tm_hour = r % 24;
        d.tm_min = r % 60;
        d.tm_sec = (r * 7) % 60;
        // Far above the 32-bit range, so a bind that dropped the upper half would show.
        i64 = int64_t(9000000000000) + r;
        values[0] = &id;
        values[1] = &i16;
        values[2] = &f32;
        values[3] = &f64;
        values[4] = s.data();
        values[5] = ns.data();
        values[6] = &d;
        values[7] = &i64;
        values[8] = u.data();
        // Column 0 is the id and always has a value. In rows 7, 14 and so on the value pointers
        // stay set, so the indicator alone has to make the columns NULL.
        for (int k = 0; k < 9; ++k)
            ind[k] = (k > 0 && r % 7 == 0) ? 1 : 2;
    }
    // Must follow the same rule as the indicators in the constructor, or expectScalarRows would
    // compare values with NULLs.
    bool nulls() const { return id % 7 == 0; }
};

// The rows the table holds equal the rows sent, ids 1..count but `missing`.
void expectScalarRows(PgReader& db, int count, const std::vector<int>& missing = {}) {
    // Rows are compared by position, so the query has to sort by id, just as the list of expected
    // ids is ascending. The date is formatted by the database to make it comparable as text.
    auto rows = db.rows(
        "SELECT id, i16, f32, f64, s, ns, to_char(d::timestamp, 'YYYY-MM-DD HH24:MI:SS'), i64, u "
        "FROM edit_scalar ORDER BY id");
    std::vector<int> ids;
    for (int r = 1; r <= count; ++r)
        if (std::find(missing.begin(), missing.end(), r) == missing.end())
            ids.push_back(r);
    // A wrong row count ends the comparison here; the loop below would otherwise read past the end
    // of rows.
    ASSERT_EQ(rows.size(), ids.size());
    for (size_t k = 0; k < ids.size(); ++k) {
        ScalarRow want(ids[k]);
        const auto& got = rows[k];
        ASSERT_EQ(got[0], std::to_string(want.id));
        if (want.nulls()) {
            for (int c = 1; c < 9; ++c)
                EXPECT_EQ(got[c], "<null>") << "row " << want.id << " column " << c;
            continue;
        }
        EXPECT_EQ(got[1], std::to_string(want.i16));
        // Numbers are parsed back before the comparison, since the database may print the same
        // number with other digits or an exponent.
        EXPECT_DOUBLE_EQ(std::strtod(got[2].c_str(), nullptr), double(want.f32));
        EXPECT_DOUBLE_EQ(std::strtod(got[3].c_str(), nullptr), want.f64);
        EXPECT_EQ(got[4], edittest::utf8(want.s));
        EXPECT_EQ(got[5], edittest::utf8(want.ns));
        char date[32];
        std::snprintf(date, sizeof date, "2020-%02d-%02d %02d:%02d:%02d", want.d.tm_mon + 1,
                      want.d.tm_mday, want.d.tm_hour, want.d.tm_min, want.d.tm_sec);
        EXPECT_EQ(got[6], date);
        EXPECT_EQ(got[7], std::to_string(want.i64));
        EXPECT_EQ(got[8], edittest::utf8(want.u));
    }
}

// What the server does around a row: commits a successful one (outside a
// user transaction), rolls a failed one back.
int serverRow(_DB_StreamRecord* stream, ScalarRow& row, int buffered) {
    // The flag passed here is the row's own wish to be buffered; the set-up has its own flag. With
    // both at 1 a successful call may have done no more than store the row.
    int rc = DB_stream_execute_insert_table(stream, row.ind, row.values, buffered, 0);
    if (rc == 0)
        return DB_trans_auto_commit_control(stream->conn);
    // The rollback's own result is dropped so that the caller sees the error of the insert.
    DB_trans_updt_rollback(stream->conn);
    return rc;
}

// The table must be set up before the array insert, which takes the same number of columns. An
// ASSERT in a helper only leaves the helper, so after a failure here the calling test still runs
// on.
void setUpScalarInsert(EditEnv& env, int buffered) {
    auto defs = scalarDefs();
    Names names(defs);
    // No registration and state 0: the rows go straight into the named table.
    ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_SCALAR", nullptr, 0,
                                          int16_t(defs.size()), names.ptrs.data(), nullptr),
              0);
    ASSERT_EQ(DB_stream_init_array_insert(env.stream, int16_t(defs.size()), defs.data(), buffered),
              0);
}

} // namespace

TEST(DbInsertPg, BufferedInsertsOfEveryScalarTypeReadBackAsSent) {
    ORA_NEED_PG();
    PgReader db;
    // 250 rows fill one buffer exactly; 251 leave one row for the flush.
    for (int count : {250, 251}) {
        SCOPED_TRACE(count);
        freshTable("edit_scalar", kScalarTable);
        // The array size equals the smaller count. Table and stream are new in each round, so
        // nothing from the first round can hide a fault in the second.
        EditEnv env(true, 250);
        setUpScalarInsert(env, 1);
        for (int r = 1; r <= count; ++r) {
            ScalarRow row(r);
            ASSERT_EQ(serverRow(env.stream, row, 1), 0) << r;
            // Nothing is written before the buffer is full.
            if (r == 249) {
                // serverRow has committed after each of the 249 rows, so a count of 0 means that
                // no INSERT has run, not that one is still uncommitted.
                EXPECT_EQ(db.one("SELECT count(*) FROM edit_scalar"), "0");
            }
        }
        // The same number is right for both counts: row 250 fills the buffer and sends it, and row
        // 251 is still waiting.
        EXPECT_EQ(db.one("SELECT count(*) FROM edit_scalar"), "250");
        // With 250 rows the buffer is already empty, and flushing it must still return 0.
        ASSERT_EQ(DB_stream_flush_buffered_inserts(env.stream), 0);
        expectScalarRows(db, count);
    }
}

TEST(DbInsertPg, SingleRowInsertsWriteEachRowAtOnce) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_scalar", kScalarTable);
    EditEnv env(true, 250);
    // Set up without buffering, while the rows below still ask for it. The set-up wins, so the
    // count grows with each call in spite of an array size of 250.
    setUpScalarInsert(env, 0);
    for (int r = 1; r <= 15; ++r) {
        ScalarRow row(r);
        ASSERT_EQ(serverRow(env.stream, row, 1), 0) << r;
        EXPECT_EQ(db.one("SELECT count(*) FROM edit_scalar"), std::to_string(r));
    }
    expectScalarRows(db, 15);
}

TEST(DbInsertPg, SetUpRefusesUnknownTablesColumnsAndTypes) {
    ORA_NEED_PG();
    freshTable("edit_scalar", kScalarTable);
    EditEnv env(true);
    WCHAR* one[] = {const_cast<WCHAR*>(u"ID")};
    // The column is valid and the table is not, so -37 can only come from the table.
    EXPECT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.NO_SUCH_TABLE", nullptr, 0, 1, one,
                                          nullptr),
              -37);
    WCHAR* bad[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"NOPE")};
    // The first name exists and the second does not: every name is looked up, not only the first.
    EXPECT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_SCALAR", nullptr, 0, 2, bad,
                                          nullptr),
              -38);
    // Names that would end the column list or the table name are no names.
    WCHAR* sneaky[] = {const_cast<WCHAR*>(u"ID) VALUES (1); DROP TABLE EDIT_SCALAR; --")};
    // A name that is no identifier gets -322, distinct from the -38 of a well-formed name that the
    // table lacks.
    EXPECT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_SCALAR", nullptr, 0, 1,
                                          sneaky, nullptr),
              -322);
    EXPECT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_SCALAR (ID) SELECT 1; --",
                                          nullptr, 0, 1, one, nullptr),
              -322);
    // The two names differ only in case and mean the same column, which counts as a column error.
    WCHAR* twice[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"id")};
    EXPECT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_SCALAR", nullptr, 0, 2, twice,
                                          nullptr),
              -38);
    // Types outside 1-15 and a column count that differs from the set-up.
    ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_SCALAR", nullptr, 0, 1, one,
                                          nullptr),
              0);
    // The set-up above succeeded, so the refusals in this loop come from the array set-up alone. 0
    // and 16 lie directly outside the valid range on either side.
    for (LONG type : {0L, 16L, -3L}) {
        ZE_COLUMN_DEFW d = columnDef("ID", type);
        EXPECT_EQ(DB_stream_init_array_insert(env.stream, 1, &d, 1), -114) << type;
    }
    ZE_COLUMN_DEFW two[] = {columnDef("ID", ZE_INT32_TYPE), columnDef("I16", ZE_INT16_TYPE)};
    // Both definitions are valid by themselves; the call fails because the table was set up with
    // one column.
    EXPECT_EQ(DB_stream_init_array_insert(env.stream, 2, two, 1), -65);
    PgReader db;
    // That the query runs at all shows the table was not dropped, and the count shows that no
    // refused set-up wrote a row.
    EXPECT_EQ(db.one("SELECT count(*) FROM edit_scalar"), "0");
}

TEST(DbInsertPg, AFailingArrayExecuteLosesNoWrittenRowAndReportsTheFailure) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_scalar", kScalarTable);
    // The second array execute fails: rows 1-100 were written (and
    // committed by the server), rows 101-200 are reported failed with the
    // 200th, and the stream goes on with rows 201-251.
    EditEnv env(true, 100, {{oradrv::FaultKind::Execute, 2, 1653}});
    // Buffers of 100 make the second execute the one for rows 101 to 200. Row 200 triggers it, so
    // only that call can report the failure.
    setUpScalarInsert(env, 1);
    for (int r = 1; r <= 251; ++r) {
        ScalarRow row(r);
        int rc = serverRow(env.stream, row, 1);
        if (r == 200) {
            EXPECT_EQ(rc, -51);
            ZE_ERRORW xerr;
            // The error is read directly after the failing call, because a later successful row
            // clears it.
            DB_stream_get_xerr(env.stream, &xerr);
            EXPECT_EQ(xerr.zel_error, -51);
            EXPECT_EQ(xerr.ext_error, 1653);
        } else {
            ASSERT_EQ(rc, 0) << r;
        }
        if (r == 150) {
            // Rows 101 to 150 are only in the buffer at this point, so the table holds just the
            // first hundred.
            EXPECT_EQ(db.one("SELECT count(*) FROM edit_scalar"), "100");
        }
    }
    ASSERT_EQ(DB_stream_flush_buffered_inserts(env.stream), 0);
    // The whole failed buffer is missing, not just the row whose call returned the error. Of 251
    // rows, 151 remain: 100 from the first buffer and 51 from the final flush.
    std::vector<int> lost;
    for (int r = 101; r <= 200; ++r)
        lost.push_back(r);
    expectScalarRows(db, 251, lost);
}

// ---- Large values ------------------------------------------------------------------------

TEST(DbInsertPg, LargeValuesOfNoneOneAndManyBytesReadBackAsSent) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_lobs", "CREATE TABLE edit_lobs (id NUMBER(10) NOT NULL, raw_v LONG RAW, "
                            "blob_v BLOB, clob_v CLOB, nclob_v NCLOB)");
    // RAW_V and BLOB_V have the same engine type; only the table's own column type separates LONG
    // RAW from BLOB, so the stream has to find that out by itself.
    std::vector<ZE_COLUMN_DEFW> defs = {
        columnDef("ID", ZE_INT32_TYPE), columnDef("RAW_V", ZE_BLOB_TYPE),
        columnDef("BLOB_V", ZE_BLOB_TYPE), columnDef("CLOB_V", ZE_CLOB_TYPE),
        columnDef("NCLOB_V", ZE_NCLOB_TYPE)};
    Names names(defs);
    EditEnv env(true);
    ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_LOBS", nullptr, 0,
                                          int16_t(defs.size()), names.ptrs.data(), nullptr),
              0);
    // Buffered is asked for; large values write each row at once.
    ASSERT_EQ(DB_stream_init_array_insert(env.stream, int16_t(defs.size()), defs.data(), 1), 0);
    // The empty value and the single byte are the small edge cases; 150000 bytes exceed what a
    // 16-bit length can express.
    const int sizes[] = {0, 1, 150000};
    std::vector<std::string> bytes;
    std::vector<std::u16string> texts;
    for (int id = 1; id <= 3; ++id) {
        const int n = sizes[id - 1];
        std::string b(size_t(n), '\0');
        // The pattern runs through all 256 byte values, zeros included, and shifts with the id, so
        // text handling of raw bytes or a swapped row would show.
        for (int k = 0; k < n; ++k)
            b[size_t(k)] = char((k * 131 + id) & 0xFF);
        std::u16string t;
        // Half as many units as bytes, rounded up: sizes 0, 1 and 150000 give 0, 1 and 75000
        // characters.
        for (int k = 0; k < (n + 1) / 2; ++k)
            t.push_back(char16_t(u'a' + (k + id) % 26));
        // The first character lies outside ASCII, to test the conversion. An empty text has no
        // first character, hence the condition.
        if (n > 0)
            t[0] = u'\u00e9';
        bytes.push_back(b);
        texts.push_back(t);
        int32_t idv = id;
        ZE_BLOB_INFO raw = {LONG(b.size()), b.data()};
        ZE_BLOB_INFO blob = raw;
        // The length of a text value is also given in bytes, so the units are doubled.
        ZE_BLOB_INFO clob = {LONG(t.size() * 2), reinterpret_cast<CHAR*>(t.data())};
        ZE_BLOB_INFO nclob = {LONG(t.size() * 2), reinterpret_cast<CHAR*>(t.data())};
        int16_t ind[5] = {2, 2, 2, 2, 2};
        void* values[5] = {&idv, &raw, &blob, &clob, &nclob};
        ASSERT_EQ(DB_stream_execute_insert_table(env.stream, ind, values, 1, 0), 0) << n;
        ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
        // The count rises with each row although the call asked for buffering, and no flush is
        // needed before the final read.
        EXPECT_EQ(db.one("SELECT count(*) FROM edit_lobs"), std::to_string(id));
    }
    // A NULL row, and an indicator other than 2 counts as NULL for a LOB.
    int32_t idv = 4;
    // The LOB columns get 1, 0, 1 and 3, and none of them a pointer, so the stream must not touch
    // the values.
    int16_t ind[5] = {2, 1, 0, 1, 3};
    void* values[5] = {&idv, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(DB_stream_execute_insert_table(env.stream, ind, values, 1, 0), 0);
    db_transaction_commit(env.conn.get());

    auto rows = db.rows("SELECT id, encode(raw_v, 'hex'), encode(blob_v, 'hex'), clob_v, nclob_v "
                        "FROM edit_lobs ORDER BY id");
    // An ASSERT, because the checks below index rows 0 to 3.
    ASSERT_EQ(rows.size(), 4u);
    for (int id = 1; id <= 3; ++id) {
        const auto& got = rows[size_t(id - 1)];
        const std::string& b = bytes[size_t(id - 1)];
        const std::string t = edittest::utf8(texts[size_t(id - 1)]);
        // A value of no bytes is kept as NULL, as the DBMS keeps an empty
        // large value.
        auto same = [&](const std::string& v, const std::string& want) {
            return v == (want.empty() ? std::string("<null>") : want);
        };
        EXPECT_TRUE(same(got[1], edittest::hex(b))) << id << " LONG RAW of " << b.size();
        EXPECT_TRUE(same(got[2], edittest::hex(b))) << id << " BLOB of " << b.size();
        EXPECT_TRUE(same(got[3], t)) << id << " CLOB";
        EXPECT_TRUE(same(got[4], t)) << id << " NCLOB";
    }
    EXPECT_EQ(rows[3], (std::vector<std::string>{"4", "<null>", "<null>", "<null>", "<null>"}));
}

TEST(DbInsertPg, AFailingSingleRowExecuteReportsTheFailureAndWritesNothing) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_scalar", kScalarTable);
    // Without buffering each row is one execute, so the injected error hits exactly row 2.
    EditEnv env(true, 100, {{oradrv::FaultKind::Execute, 2, 1653}});
    setUpScalarInsert(env, 0);
    for (int r = 1; r <= 3; ++r) {
        ScalarRow row(r);
        int rc = serverRow(env.stream, row, 1);
        // Row 3 must succeed again: one failed execute leaves the prepared statement usable.
        EXPECT_EQ(rc, r == 2 ? -51 : 0) << r;
    }
    ZE_ERRORW xerr;
    DB_stream_get_xerr(env.stream, &xerr);
    EXPECT_EQ(xerr.ext_error, 0); // the third row cleared it
    expectScalarRows(db, 3, {2});
}

TEST(DbInsertPg, VersionedAndDeletesTableInsertsWriteTheirStateColumns) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_upd", "CREATE TABLE edit_upd (id NUMBER(10) NOT NULL, name NVARCHAR2(20))");
    freshTable("a5", "CREATE TABLE a5 (id NUMBER(10) NOT NULL, name NVARCHAR2(20), zel_state_id "
                     "NUMBER(38) NOT NULL)");
    freshTable("d5", "CREATE TABLE d5 (zel_deletes_row_id NUMBER(38), zel_state_id NUMBER(38), "
                     "deleted_at NUMBER(38))");
    // The id 5 leads to the tables a5 and d5. The zeroed record also supplies the terminators that
    // the copies of owner and table leave out.
    ZE_REGINFO reg = {};
    reg.id = 5;
    std::u16string o = W("POSTGRES"), t = W("EDIT_UPD");
    std::copy(o.begin(), o.end(), reg.owner);
    std::copy(t.begin(), t.end(), reg.table);
    {
        // Rows of a state go into the adds table, each with the state id.
        EditEnv env(true);
        std::vector<ZE_COLUMN_DEFW> defs = {columnDef("ID", ZE_INT32_TYPE),
                                            columnDef("NAME", ZE_NSTRING_TYPE, 20)};
        Names names(defs);
        // The client names the business table and its two columns only. The rows must arrive in a5
        // with the state column filled in. The state id is above 32 bits, so a narrowed bind would
        // store another number.
        ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_UPD", &reg,
                                              int64_t(5000000000), 2, names.ptrs.data(), nullptr),
                  0);
        ASSERT_EQ(DB_stream_init_array_insert(env.stream, 2, defs.data(), 1), 0);
        for (int32_t id = 1; id <= 3; ++id) {
            std::u16string name = u"v" + W(std::to_string(id).c_str());
            int16_t ind[2] = {2, 2};
            void* values[2] = {&id, name.data()};
            ASSERT_EQ(DB_stream_execute_insert_table(env.stream, ind, values, 1, 0), 0);
        }
        ASSERT_EQ(DB_stream_flush_buffered_inserts(env.stream), 0);
    }
    {
        // The deletes table is written without a describe.
        EditEnv env(true);
        // A registration without an id or names, passed with state 0: here the state column is an
        // ordinary column that the client fills itself.
        ZE_REGINFO none = {};
        std::vector<ZE_COLUMN_DEFW> defs = {columnDef("ZEL_DELETES_ROW_ID", ZE_INT32_TYPE),
                                            columnDef("ZEL_STATE_ID", ZE_INT64_TYPE),
                                            columnDef("DELETED_AT", ZE_INT64_TYPE)};
        Names names(defs);
        ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.D5", &none, 0, 3,
                                              names.ptrs.data(), nullptr),
                  0);
        ASSERT_EQ(DB_stream_init_array_insert(env.stream, 3, defs.data(), 0), 0);
        int32_t row = 2;
        int64_t state = 0, at = 5000000000;
        int16_t ind[3] = {2, 2, 2};
        void* values[3] = {&row, &state, &at};
        ASSERT_EQ(DB_stream_execute_insert_table(env.stream, ind, values, 0, 0), 0);
        ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    }
    // Read from a5, not from edit_upd: the state's rows belong in the adds table.
    EXPECT_EQ(db.rows("SELECT id, name, zel_state_id FROM a5 ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "v1", "5000000000"},
                                                     {"2", "v2", "5000000000"},
                                                     {"3", "v3", "5000000000"}}));
    EXPECT_EQ(db.rows("SELECT zel_deletes_row_id, zel_state_id, deleted_at FROM d5"),
              (std::vector<std::vector<std::string>>{{"2", "0", "5000000000"}}));
}

TEST(DbInsertPg, RowsPerBufferFollowTheByteLimitAndTheArraySize) {
    ORA_NEED_PG();
    freshTable("edit_upd", "CREATE TABLE edit_upd (id NUMBER(10) NOT NULL, name NVARCHAR2(20))");
    // A row of 60008 bytes: 9 rows in 550000 bytes; a limit below one row
    // gives a one-row buffer; narrow rows stop at the array size.
    _ZE_ServerInfoRecord config = {};
    // Width 14999 takes 14999 * 4 + 2 = 59998 bytes, rounded to 60000, and the id another 8. Width
    // 20 makes a row of 96 bytes, of which over 5000 would fit, so there the array size decides. A
    // limit of 0 selects the default of 550000 bytes.
    const struct {
        LONG width;
        LONG limit;
        int array_size;
        int rows;
    } cases[] = {{14999, 0, 250, 9}, {14999, 1000, 250, 1}, {20, 0, 250, 250}, {20, 0, 7, 7}};
    for (const auto& c : cases) {
        EditEnv env(true, c.array_size);
        config.max_array_bytes = c.limit;
        // The connection only borrows the configuration, which is a local of this test, so the
        // pointer is taken back before the environment ends.
        env.conn->server_config = &config;
        std::vector<ZE_COLUMN_DEFW> defs = {columnDef("ID", ZE_INT32_TYPE),
                                            columnDef("NAME", ZE_NSTRING_TYPE, c.width)};
        Names names(defs);
        ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_UPD", nullptr, 0, 2,
                                              names.ptrs.data(), nullptr),
                  0);
        ASSERT_EQ(DB_stream_init_array_insert(env.stream, 2, defs.data(), 1), 0);
        EXPECT_EQ(env.stream->edit->rows_per_buffer, c.rows) << c.width << " " << c.limit;
        env.conn->server_config = nullptr;
    }
}

TEST(DbInsertPg, ALargeValueWithANegativeLengthIsRefused) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_lobs", "CREATE TABLE edit_lobs (id NUMBER(10) NOT NULL, raw_v LONG RAW, "
                            "blob_v BLOB, clob_v CLOB, nclob_v NCLOB)");
    std::vector<ZE_COLUMN_DEFW> defs = {columnDef("ID", ZE_INT32_TYPE),
                                        columnDef("BLOB_V", ZE_BLOB_TYPE)};
    Names names(defs);
    EditEnv env(true);
    ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_LOBS", nullptr, 0, 2,
                                          names.ptrs.data(), nullptr),
              0);
    ASSERT_EQ(DB_stream_init_array_insert(env.stream, 2, defs.data(), 1), 0);
    int32_t id = 1;
    char byte = 1;
    ZE_BLOB_INFO negative = {-5, &byte};
    // A positive length without a buffer is a different mistake from a negative length and has its
    // own result: -65 for the missing buffer, -66 for the bad length.
    ZE_BLOB_INFO missing = {10, nullptr};
    int16_t ind[2] = {2, 2};
    void* values[2] = {&id, &negative};
    EXPECT_EQ(DB_stream_execute_insert_table(env.stream, ind, values, 1, 0), -66);
    // The same stream is used again after the refusal, so the second result also shows that the
    // first one did not leave it unusable.
    values[1] = &missing;
    EXPECT_EQ(DB_stream_execute_insert_table(env.stream, ind, values, 1, 0), -65);
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    // The commit before this read would expose a row written without its large value; there must
    // be none.
    EXPECT_EQ(db.one("SELECT count(*) FROM edit_lobs"), "0");
}

TEST(DbInsertPg, BufferedRowsCommitEveryAutocommitIntervalInsideAUserTransaction) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_scalar", kScalarTable);
    // AUTOCOMMIT 1000 and buffers of 100: a buffered row counts twice (when
    // it is buffered and when its call returns), so the buffers run every
    // 100 rows and the work is committed every 500 rows.
    EditEnv env(true, 100);
    // With a user transaction open, the loop calls the insert directly rather than through
    // serverRow, so each commit seen below comes from the autocommit interval.
    ASSERT_EQ(DB_trans_user_start(env.conn.get()), 0);
    ASSERT_EQ(DB_trans_set_autocommit(env.conn.get(), 1000), 0);
    setUpScalarInsert(env, 1);
    for (int r = 1; r <= 1050; ++r) {
        ScalarRow row(r);
        ASSERT_EQ(DB_stream_execute_insert_table(env.stream, row.ind, row.values, 1, 0), 0) << r;
        if (r == 499 || r == 500 || r == 999 || r == 1000 || r == 1050) {
            // Integer division rounds down to the last full 500: 0 at row 499, 500 at rows 500 and
            // 999, 1000 at rows 1000 and 1050. The checks just before and at each boundary pin the
            // commit to that very row.
            const int committed = r / 500 * 500;
            EXPECT_EQ(db.one("SELECT count(*) FROM edit_scalar"), std::to_string(committed)) << r;
        }
    }
    // The client's commit takes the rest, the waiting rows flushed first.
    ASSERT_EQ(DB_stream_flush_buffered_inserts(env.stream), 0);
    // Takes in the last 50 rows, which were past the commit at row 1000. The flush has to come
    // first, since the commit is not relied on to write waiting rows.
    ASSERT_EQ(DB_trans_user_commit(env.conn.get()), 0);
    expectScalarRows(db, 1050);
}

TEST(DbInsertPg, ANewEditOnTheStreamWritesTheRowsStillBuffered) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_scalar", kScalarTable);
    EditEnv env(true, 100);
    setUpScalarInsert(env, 1);
    // Five rows are far from filling a buffer of 100, so without the second set-up nothing would
    // have been sent yet.
    for (int r = 1; r <= 5; ++r) {
        ScalarRow row(r);
        ASSERT_EQ(DB_stream_execute_insert_table(env.stream, row.ind, row.values, 1, 0), 0);
    }
    // The stream is set up again without a flush: the five rows it accepted
    // are written before the new set-up.
    setUpScalarInsert(env, 1);
    // The commit comes after the second set-up and no flush was called, so the rows can only have
    // been written by that set-up.
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    expectScalarRows(db, 5);
}

TEST(DbInsertPg, ARowNotBufferedAmongBufferedRowsIsWrittenOnceAndKeepsTheWaitingRows) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_scalar", kScalarTable);
    EditEnv env(true, 100);
    setUpScalarInsert(env, 1);
    for (int r = 1; r <= 6; ++r) {
        ScalarRow row(r);
        // Rows 1 to 3 are waiting when row 4 asks to be written at once; rows 5 and 6 are buffered
        // again.
        ASSERT_EQ(serverRow(env.stream, row, r == 4 ? 0 : 1), 0) << r;
    }
    ASSERT_EQ(DB_stream_flush_buffered_inserts(env.stream), 0);
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    // The exact row count matters here: a fourth row written both directly and with the buffer
    // would make seven rows, and a discarded buffer fewer than six.
    expectScalarRows(db, 6);
}
