// Plain tables on the test cluster: made from engine column definitions and
// checked against PostgreSQL's catalogue and against their description read
// back through the layer, listed, dropped; refusals of bad names, bad
// definitions and existing tables.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dbsystab.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "zel_schema.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

using db2test::Db2Conn;
using db2test::Db2TestDb;

namespace {

// Builds a definition with every field that is not set here at zero. The name is copied without a
// length, so it has to fit column_name. Nulls are allowed unless the last argument is 0.
ZE_COLUMN_DEFW col(const char16_t* name, LONG type, LONG size, SHORT digits = 0, BOOL nulls = 1) {
    ZE_COLUMN_DEFW d;
    std::memset(&d, 0, sizeof d);
    ZES_wstrcpy(d.column_name, name);
    d.zel_type = type;
    d.size = size;
    d.decimal_digits = digits;
    d.nulls_allowed = nulls;
    return d;
}

// Makes no tables itself. Each test first drops what an aborted run may have left, then makes its
// own, because tables outlive the connection.
class Db2Tables : public ::testing::Test {
  protected:
    Db2Conn conn;

    void SetUp() override {
        DB2_NEED_PG();
        ASSERT_EQ(conn.connect().status, 0);
        std::memcpy(conn->current_database, conn->database_name, sizeof conn->database_name);
        WCHAR user[DB_NAME_UNITS + 1];
        // The name is not used afterwards; the test only needs the call to succeed.
        ASSERT_EQ(DB_instance_get_real_user(conn.get(), user), 0);
    }

    // What the instance close frees.
    void TearDown() override { db_dbtune_free(conn.get()); }

    // Runs in the test's own session and not on the connection under test, so it sees what that
    // connection has committed and nothing else.
    std::string q(const std::string& sql) { return Db2TestDb::get().value(sql); }
    bool exec(const std::string& sql) { return Db2TestDb::get().exec(sql); }

    // name:type of every column of zel.<table>, in order.
    std::string pgColumns(const std::string& table) {
        // Gives one word for each column, with "!" behind the type of a NOT NULL column, such as
        // "i32:integer!". Dropped columns stay in pg_attribute and have to be left out. The cast
        // to regclass makes the query fail when the table does not exist.
        return q("SELECT string_agg(attname || ':' || format_type(atttypid, atttypmod) || "
                 "CASE WHEN attnotnull THEN '!' ELSE '' END, ' ' ORDER BY attnum) "
                 "FROM pg_attribute WHERE attrelid = 'zel." +
                 table + "'::regclass AND attnum > 0 AND NOT attisdropped");
    }
};

TEST_F(Db2Tables, CreatesEveryEngineTypeAsTheCatalogueShows) {
    exec("DROP TABLE IF EXISTS zel.t_types");
    // Several types come in pairs because the size decides between a native type and a decimal: a
    // 32-bit integer of size 10 becomes integer, one of size 5 numeric(5,0); a 64-bit integer of
    // size 20 becomes bigint, one of size 19 numeric(19,0). The positions matter, since the checks
    // below read the description by index.
    const ZE_COLUMN_DEFW defs[] = {
        col(u"I16", ZE_INT16_TYPE, 5),
        col(u"I32", ZE_INT32_TYPE, 10, 0, 0),
        col(u"I32D", ZE_INT32_TYPE, 5),
        col(u"I64", ZE_INT64_TYPE, 20),
        col(u"I64D", ZE_INT64_TYPE, 19),
        col(u"F32", ZE_FLOAT32_TYPE, 0),
        col(u"F32D", ZE_FLOAT32_TYPE, 6, 3),
        col(u"F64", ZE_FLOAT64_TYPE, 0),
        col(u"F64D", ZE_FLOAT64_TYPE, 40, 3),
        col(u"S", ZE_STRING_TYPE, 0),
        col(u"S5000", ZE_STRING_TYPE, 5000),
        col(u"NS", ZE_NSTRING_TYPE, 20),
        col(u"B", ZE_BLOB_TYPE, 0),
        col(u"C", ZE_CLOB_TYPE, 100),
        col(u"NC", ZE_NCLOB_TYPE, 0),
        col(u"D", ZE_DATE_TYPE, 0),
        col(u"U", ZE_UUID_TYPE, 0),
        col(u"R", ZE_RASTER_TYPE, 0),
        col(u"X", ZE_XML_TYPE, 0),
    };
    const int16_t n = static_cast<int16_t>(sizeof defs / sizeof defs[0]);
    ASSERT_EQ(DB_table_create(conn.get(), u"T_TYPES", n, defs, nullptr, 0), 0) << conn.text();
    // A size of 0 takes a default, such as 254 characters for a string or 6 digits with 2 decimals
    // for a 32-bit float. Precision is cut to 31, so the float asked for with 40 digits becomes
    // numeric(31,3). The CLOB's length of 100 does not show, as the column is plain text here.
    EXPECT_EQ(pgColumns("t_types"),
              "i16:smallint i32:integer! i32d:numeric(5,0) i64:bigint i64d:numeric(19,0) "
              "f32:numeric(6,2) f32d:numeric(6,3) f64:double precision f64d:numeric(31,3) "
              "s:character varying(254) s5000:character varying(5000) "
              "ns:character varying(20) b:bytea c:text nc:text "
              "d:timestamp without time zone u:character(38) r:integer x:integer");

    // Read back through the layer: the engine types DB2 reports (to a
    // client that takes 64-bit integers).
    conn->int64_types = 1;
    int16_t count = 0;
    ZE_COLUMN_DEFW* got = nullptr;
    ASSERT_EQ(DB_table_describe(conn.get(), u"T_TYPES", nullptr, &count, &got), 0) << conn.text();
    ASSERT_EQ(count, n);
    struct Expect {
        LONG type;
        LONG size;
        SHORT digits;
        BOOL nulls;
    };
    // The types do not all survive the round trip. Decimals without fraction digits come back by
    // their precision: 5 digits as a 32-bit integer, but 19 digits as a 64-bit float. With
    // fraction digits, 6 digits give a 32-bit float and 31 digits a 64-bit one.
    const Expect want[] = {
        {ZE_INT16_TYPE, 5, 0, 1},    {ZE_INT32_TYPE, 10, 0, 0},   {ZE_INT32_TYPE, 5, 0, 1},
        {ZE_INT64_TYPE, 19, 0, 1},   {ZE_FLOAT64_TYPE, 19, 0, 1}, {ZE_FLOAT32_TYPE, 6, 2, 1},
        {ZE_FLOAT32_TYPE, 6, 3, 1},  {ZE_FLOAT64_TYPE, 15, 0, 1}, {ZE_FLOAT64_TYPE, 31, 3, 1},
        {ZE_STRING_TYPE, 254, 0, 1},
    };
    // Covers the first ten columns. Comparing the names by index also proves that the description
    // keeps the order of the definitions.
    for (size_t i = 0; i < sizeof want / sizeof want[0]; ++i) {
        SCOPED_TRACE(db2test::narrow(got[i].column_name));
        EXPECT_EQ(db2test::narrow(got[i].column_name), db2test::narrow(defs[i].column_name));
        EXPECT_EQ(got[i].zel_type, want[i].type);
        EXPECT_EQ(got[i].nulls_allowed, want[i].nulls);
        EXPECT_EQ(got[i].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
    }
    // Types without a counterpart of their own come back as what they are stored in: the national
    // string as a string of 20, and the UUID at index 16 as a string of 38.
    EXPECT_EQ(got[11].zel_type, ZE_STRING_TYPE);
    EXPECT_EQ(got[11].size, 20);
    EXPECT_EQ(got[12].zel_type, ZE_BLOB_TYPE);
    EXPECT_EQ(got[13].zel_type, ZE_CLOB_TYPE);
    EXPECT_EQ(got[15].zel_type, ZE_DATE_TYPE);
    EXPECT_EQ(got[16].zel_type, ZE_STRING_TYPE);
    EXPECT_EQ(got[16].size, 38);
    // The description is one block that the caller releases with free.
    std::free(got);

    // The same name again: -62 with no extended error.
    EXPECT_EQ(DB_table_create(conn.get(), u"T_TYPES", n, defs, nullptr, 0), -62);
    // Tells the caller that the name was found taken by the layer's answer alone, with no database
    // error behind it.
    EXPECT_EQ(conn->xerr.ext_error, 0);
    // The name is given in lower case although the table was made as T_TYPES: unquoted names match
    // in any case. Dropping it a second time gives -37.
    EXPECT_EQ(DB_table_drop(conn.get(), u"t_types"), 0);
    EXPECT_EQ(q("SELECT to_regclass('zel.t_types') IS NULL"), "t");
    EXPECT_EQ(DB_table_drop(conn.get(), u"t_types"), -37);
}

TEST_F(Db2Tables, StringsBecomeLobsWithTheGenericProperty) {
    exec("DROP TABLE IF EXISTS zel.t_lob");
    // Has to be set before the create call, which picks the column types. Without it a string of
    // 5000 becomes varchar(5000), as in the test above; with it the column becomes text, while the
    // string of 10 stays a varchar.
    ASSERT_EQ(DB_instance_set_property(conn.get(), u"ZE_GENERIC_DDL_STRING_TYPE", u"true"), 0);
    const ZE_COLUMN_DEFW defs[] = {col(u"S5000", ZE_STRING_TYPE, 5000),
                                   col(u"S10", ZE_STRING_TYPE, 10)};
    ASSERT_EQ(DB_table_create(conn.get(), u"T_LOB", 2, defs, nullptr, 0), 0) << conn.text();
    EXPECT_EQ(pgColumns("t_lob"), "s5000:text s10:character varying(10)");
    EXPECT_EQ(DB_table_drop(conn.get(), u"T_LOB"), 0);
}

TEST_F(Db2Tables, KeywordStorageAndDefaults) {
    exec("DROP TABLE IF EXISTS zel.t_kw; DROP TABLE IF EXISTS zel.dbtune");
    ASSERT_EQ(DB_instance_dbtune_table_create(conn.get(), nullptr), 0) << conn.text();
    // Two settings under one keyword: the B_ one serves the creation of T_KW, the A_ one is text
    // that DB2 cannot accept and is used only when a table is created as an adds table.
    ASSERT_TRUE(exec("INSERT INTO zel.dbtune VALUES ('T_KW_KEY', 'B_STORAGE', ''), "
                     "('T_KW_KEY', 'A_STORAGE', 'no such clause')"));
    const ZE_COLUMN_DEFW defs[] = {col(u"B", ZE_BLOB_TYPE, 0), col(u"K", ZE_INT32_TYPE, 0),
                                   col(u"K2", ZE_INT32_TYPE, 0)};
    // Row i of names goes with row i of texts: a column name and the default for it.
    WCHAR names[3][32] = {u"K", u"k2", u""};
    WCHAR texts[3][257] = {u"7", u"8", u""};
    // An unknown keyword is refused with -87 before anything is made, since the next call can
    // still create T_KW.
    EXPECT_EQ(db_table_create_with_defaults(conn.get(), u"T_KW", 3, defs, u"NO_SUCH_KEYWORD", 0,
                                            names, texts, nullptr, nullptr),
              -87);
    ASSERT_EQ(db_table_create_with_defaults(conn.get(), u"T_KW", 3, defs, u"T_KW_KEY", 0, names,
                                            texts, nullptr, nullptr),
              0)
        << conn.text();
    // The default of K only: k2 differs in case from the definition's name.
    EXPECT_EQ(q("SELECT string_agg(attname || '=' || coalesce(pg_get_expr(adbin, adrelid), '-'), "
                "' ' ORDER BY attnum) FROM pg_attribute LEFT JOIN pg_attrdef ON adrelid = attrelid "
                "AND adnum = attnum WHERE attrelid = 'zel.t_kw'::regclass AND attnum > 0"),
              "b=- k=7 k2=-");
    // The adds table's storage text is appended; DB2 refuses it: -51 with
    // the table named behind the message.
    EXPECT_EQ(DB_table_create(conn.get(), u"T_KW2", 1, defs + 1, u"T_KW_KEY", 1), -51);
    // The failure must also be left in the connection's extended error, where callers look for the
    // details.
    EXPECT_EQ(conn->xerr.zel_error, -51);
    // The table name closes the message in brackets; "(T_KW2)" is seven characters long, hence the
    // 7 below.
    const std::string message = db2test::narrow(conn->xerr.err_msg1);
    EXPECT_EQ(message.substr(message.size() - 7), "(T_KW2)");
    WCHAR dn[3][32], dt[3][257];
    // Asks for the first two columns of the table. The rows follow the column positions: row 0 is
    // B, which has no default and gives an empty text, row 1 is K with 7.
    ASSERT_EQ(db_table_describe_default_values(conn.get(), nullptr, u"ZEL", u"T_KW", 2, dn, dt), 0)
        << conn.text();
    EXPECT_EQ(db2test::narrow(dn[1]), "K");
    EXPECT_EQ(db2test::narrow(dt[1]), "7");
    EXPECT_EQ(db2test::narrow(dt[0]), "");
    EXPECT_EQ(DB_table_drop(conn.get(), u"T_KW"), 0);
    // Reading the settings and defaults leaves a transaction open on the connection. It has to end
    // first, or the DROP from the other session would wait for its locks.
    db_transaction_commit(conn.get());
    exec("DROP TABLE IF EXISTS zel.dbtune");
}

TEST_F(Db2Tables, RefusesBadDefinitionsAndNamesBeforeAnySql) {
    // Each case builds two definitions, and count says how many of them are passed. The limits are
    // 10 digits for a 32-bit integer, 5 for a 16-bit one and 6 for a 32-bit float, so 11, 6 and 7
    // are just too large and give -56. A type that cannot be created gives -53, a second spatial
    // column in one table -133, and a column name carrying SQL -322.
    struct Case {
        ZE_COLUMN_DEFW first, second;
        int16_t count;
        int code;
    } cases[] = {
        {col(u"A", ZE_INT32_TYPE, 11), col(u"B", ZE_INT32_TYPE, 0), 1, -56},
        {col(u"A", ZE_INT16_TYPE, 6), col(u"B", ZE_INT32_TYPE, 0), 1, -56},
        {col(u"A", ZE_FLOAT32_TYPE, 7, 2), col(u"B", ZE_INT32_TYPE, 0), 1, -56},
        {col(u"A", 16, 0), col(u"B", ZE_INT32_TYPE, 0), 1, -53},
        {col(u"A", 32, 0), col(u"B", ZE_INT32_TYPE, 0), 1, -53},
        {col(u"A", ZE_SHAPE_TYPE, 0), col(u"B", 24, 0), 2, -133},
        {col(u"A", 20, 0, 0, 0), col(u"B", ZE_INT32_TYPE, 0), 1, -26},
        {col(u"A; DROP TABLE X", ZE_INT32_TYPE, 0), col(u"B", ZE_INT32_TYPE, 0), 1, -322},
    };
    for (const Case& c : cases) {
        const ZE_COLUMN_DEFW defs[] = {c.first, c.second};
        EXPECT_EQ(DB_table_create(conn.get(), u"T_BAD", c.count, defs, nullptr, 0), c.code)
            << db2test::narrow(c.first.column_name);
    }
    const ZE_COLUMN_DEFW ok[] = {col(u"A", ZE_INT32_TYPE, 0)};
    // Each name is tried for creating and for dropping, since both must apply the same check. The
    // list has an empty name, a space, too many parts, stray quotes, a quoted name with nothing in
    // it, a second statement, a leading digit and an apostrophe.
    for (const char16_t* bad :
         {u"", u"T X", u"a.b.c.d", u"t\"x", u"\"\"", u"t;drop table y", u"1abc", u"x'"}) {
        EXPECT_EQ(DB_table_create(conn.get(), bad, 1, ok, nullptr, 0), -322);
        EXPECT_EQ(DB_table_drop(conn.get(), bad), -322);
    }
    // A refusal must come before the table is made, so none of the bad definitions may leave T_BAD
    // behind.
    EXPECT_EQ(q("SELECT to_regclass('zel.t_bad') IS NULL"), "t");
}

} // namespace

namespace {

// Adds a fresh table T_IDX without indexes to the connection of the base fixture.
class Db2TableIndexes : public Db2Tables {
  protected:
    void SetUp() override {
        Db2Tables::SetUp();
        // An ASSERT or a skip in the base SetUp only returns from that function. Without this
        // check the table would be made although the test is not going to run.
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(exec("DROP TABLE IF EXISTS zel.t_idx; CREATE TABLE zel.t_idx (a int, b int, "
                         "c varchar(10)); ALTER TABLE zel.t_idx OWNER TO zel"));
    }
    void TearDown() override {
        exec("DROP TABLE IF EXISTS zel.t_idx");
        Db2Tables::TearDown();
    }
    // Gives the definitions as PostgreSQL prints them, without the access method and sorted by
    // index name, so the order of creation does not matter. With no index at all string_agg yields
    // null, which coalesce turns into an empty string.
    std::string indexes() {
        return q("SELECT coalesce(string_agg(regexp_replace(indexdef, ' USING btree', ''), '; ' "
                 "ORDER BY indexname), '') FROM pg_indexes WHERE tablename = 't_idx'");
    }
};

TEST_F(Db2TableIndexes, MadeDescribedRebuiltAndDropped) {
    // DESC applies to the last column of the text only.
    ASSERT_EQ(DB_table_create_index(conn.get(), u"T_IDX", u"A,B", 1, 0, u"X_AB", nullptr, 0), 0)
        << conn.text();
    // The two numbers after the column text are unique and ascending. 0, 1 makes a plain ascending
    // index here; 1, 0 above made a unique one with B descending.
    ASSERT_EQ(DB_table_create_index(conn.get(), u"T_IDX", u"C", 0, 1, u"X_C", nullptr, 0), 0);
    EXPECT_EQ(indexes(), "CREATE UNIQUE INDEX x_ab ON zel.t_idx (a, b DESC); "
                         "CREATE INDEX x_c ON zel.t_idx (c)");
    // The codes tell the causes apart: -63 for an index name already taken, -38 for an unknown
    // column, -37 for an unknown table. The column texts below are refused with -322 for their
    // form alone, before any column is looked up.
    EXPECT_EQ(DB_table_create_index(conn.get(), u"T_IDX", u"C", 0, 1, u"X_C", nullptr, 0), -63);
    EXPECT_EQ(DB_table_create_index(conn.get(), u"T_IDX", u"NOPE", 0, 1, u"X_N", nullptr, 0), -38);
    EXPECT_EQ(DB_table_create_index(conn.get(), u"T_NONE", u"A", 0, 1, u"X_N", nullptr, 0), -37);
    for (const char16_t* bad : {u"A) ; DROP TABLE T_IDX; --", u"A,,B", u"", u"A B"})
        EXPECT_EQ(DB_table_create_index(conn.get(), u"T_IDX", bad, 0, 1, u"X_N", nullptr, 0), -322);

    LONG count = 0;
    ZE_INDEX_DEFW* defs = nullptr;
    ASSERT_EQ(DB_table_describe_indexes(conn.get(), u"T_IDX", &count, &defs), 0) << conn.text();
    ASSERT_EQ(count, 2);
    // The order of the descriptions is not relied on: ab is the position of X_AB, and with two
    // entries 1 - ab is the other one.
    const int ab = db2test::narrow(defs[0].index_name) == "X_AB" ? 0 : 1;
    EXPECT_EQ(db2test::narrow(defs[ab].index_name), "X_AB");
    EXPECT_EQ(defs[ab].unique, 1);
    ASSERT_EQ(defs[ab].num_columns, 2);
    EXPECT_EQ(db2test::narrow(defs[ab].column_name[0]), "A");
    EXPECT_EQ(db2test::narrow(defs[ab].column_name[1]), "B");
    EXPECT_EQ(defs[ab].ascending[1], 1);
    EXPECT_EQ(defs[1 - ab].unique, 0);
    EXPECT_EQ(db2test::narrow(defs[1 - ab].column_name[0]), "C");
    // Each definition points to column names of its own, so the array goes back through its own
    // release function with the count, not through a plain free as for column descriptions.
    ZE_table_free_index_descriptionsW_API(count, defs);

    WCHAR table[160] = {0};
    // The index is found in any case, and the table name comes back in upper case. An unknown
    // index gives -64.
    EXPECT_EQ(DB_table_get_name_from_index_name(conn.get(), u"x_ab", table), 0);
    EXPECT_EQ(db2test::narrow(table), "T_IDX");
    EXPECT_EQ(DB_table_get_name_from_index_name(conn.get(), u"X_NONE", table), -64);

    // A registration with a registered row-id column rebuilds its table
    // even for the spatial family alone.
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    // An id for which the test makes no side tables; the rebuild of side tables below depends on
    // that to fail.
    reg.id = 4242;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"T_IDX");
    reg.flags = 0x1;
    // The number chooses what is rebuilt. 2 and 16 both have to succeed on T_IDX, while 4 asks for
    // side tables and fails.
    EXPECT_EQ(DB_table_rebuild_index(conn.get(), nullptr, 2, reg), 0) << conn.text();
    EXPECT_EQ(DB_table_rebuild_index(conn.get(), nullptr, 16, reg), 0) << conn.text();
    // The side tables of a versioned table that has none: the failure.
    EXPECT_EQ(DB_table_rebuild_index(conn.get(), nullptr, 4, reg), -51);

    // The index is dropped by its name alone, in any case. The second call finds nothing and gives
    // -37.
    EXPECT_EQ(DB_table_drop_index(conn.get(), nullptr, u"x_ab"), 0) << conn.text();
    EXPECT_EQ(DB_table_drop_index(conn.get(), nullptr, u"x_ab"), -37);
    // The rebuilds must leave the other index exactly as it was made.
    EXPECT_EQ(indexes(), "CREATE INDEX x_c ON zel.t_idx (c)");
}

TEST_F(Db2TableIndexes, ASetStopsAtTheFirstFailureAndTakesBackWhatItMade) {
    // Writable arrays, because the definitions point to plain WCHAR strings and not to constant
    // ones.
    WCHAR a[33] = u"A", b[33] = u"B", nope[33] = u"NOPE";
    WCHAR* cols1[] = {a, b};
    WCHAR* cols2[] = {nope};
    WCHAR* cols3[] = {b};
    // One flag for each column: {1, 0} on A and B gives "(a, b DESC)". Here every column has a
    // direction of its own, unlike the single flag of DB_table_create_index.
    BOOL asc2[] = {1, 0};
    BOOL asc1[] = {1};
    ZE_INDEX_DEFW defs[3];
    std::memset(defs, 0, sizeof defs);
    // The fields are the number of columns, the column names, the index name, unique and
    // ascending. The index name is an array and is filled in below.
    defs[0] = {2, cols1, {}, 0, asc2};
    defs[1] = {1, cols2, {}, 0, asc1};
    defs[2] = {1, cols3, {}, 0, asc1};
    ZES_wstrcpy(defs[0].index_name, u"S_1");
    ZES_wstrcpy(defs[1].index_name, u"S_2");
    ZES_wstrcpy(defs[2].index_name, u"S_3");
    // S_1 is made, then S_2 fails with -38 on the column NOPE, and S_3 is not reached. The empty
    // list after it shows that S_1 was dropped again and not left as half a set.
    EXPECT_EQ(DB_table_create_indexes(conn.get(), u"T_IDX", 3, defs, nullptr, 0), -38);
    EXPECT_EQ(indexes(), "");
    // Points S_2 to column B, which S_3 uses too: two indexes on the same column are accepted as
    // long as their names differ. That S_1 can be made again also confirms it was taken back.
    defs[1].column_name = cols3;
    ASSERT_EQ(DB_table_create_indexes(conn.get(), u"T_IDX", 3, defs, nullptr, 0), 0) << conn.text();
    EXPECT_EQ(indexes(), "CREATE INDEX s_1 ON zel.t_idx (a, b DESC); CREATE INDEX s_2 ON "
                         "zel.t_idx (b); CREATE INDEX s_3 ON zel.t_idx (b)");
}

} // namespace

namespace {

TEST_F(Db2Tables, ColumnsRenamesTruncationAndChecks) {
    // The row matters: a NOT NULL column can only be added to a table with rows if these get a
    // value. The CHECK on a is the constraint copied further down.
    ASSERT_TRUE(exec("DROP TABLE IF EXISTS zel.t_col, zel.t_col2, zel.t_col3; CREATE TABLE "
                     "zel.t_col (a int CHECK (a > 0), b int); INSERT INTO zel.t_col VALUES (1, 2);"
                     "CREATE TABLE zel.t_col2 (a int, b int); ALTER TABLE zel.t_col OWNER TO zel;"
                     "ALTER TABLE zel.t_col2 OWNER TO zel"));
    // A NOT NULL column on a table with rows gets its type's default.
    const ZE_COLUMN_DEFW n = col(u"N", ZE_INT32_TYPE, 0, 0, 0);
    ASSERT_EQ(DB_table_add_column(conn.get(), u"T_COL", &n, nullptr), 0) << conn.text();
    // Read from the other session without a commit, so adding a column must have taken effect for
    // everyone when the call returns.
    EXPECT_EQ(q("SELECT n FROM zel.t_col"), "0");
    EXPECT_EQ(DB_table_add_column(conn.get(), u"T_COL", &n, nullptr), -291);
    // Adding is stricter than creating: a 64-bit integer of size 20 becomes bigint in a new table
    // but gives -56 here.
    const ZE_COLUMN_DEFW big = col(u"BIG", ZE_INT64_TYPE, 20);
    EXPECT_EQ(DB_table_add_column(conn.get(), u"T_COL", &big, nullptr), -56);
    // A raster column likewise can be created with a table, as an integer, but not added to one:
    // -53.
    const ZE_COLUMN_DEFW ras = col(u"R", ZE_RASTER_TYPE, 0);
    EXPECT_EQ(DB_table_add_column(conn.get(), u"T_COL", &ras, nullptr), -53);
    const ZE_COLUMN_DEFW s = col(u"S", ZE_STRING_TYPE, 5000);
    ASSERT_EQ(DB_table_add_column(conn.get(), u"T_COL", &s, nullptr), 0) << conn.text();
    // The refused columns BIG and R must not be there, and the accepted ones stand behind the old
    // ones in the order in which they were added.
    EXPECT_EQ(pgColumns("t_col"), "a:integer b:integer n:integer! s:character varying(5000)");
    // Dropping a column gives -1008 even though B exists.
    EXPECT_EQ(DB_table_drop_column(conn.get(), u"T_COL", u"B"), -1008);

    // The check constraint travels to the other table.
    ASSERT_EQ(db_table_duplicate_check_constraints(conn.get(), u"T_COL", u"T_COL2"), 0)
        << conn.text();
    EXPECT_EQ(q("SELECT string_agg(pg_get_constraintdef(oid), ' ') FROM pg_constraint WHERE "
                "conrelid = 'zel.t_col2'::regclass"),
              "CHECK ((a > 0))");
    // A target the check cannot hold: -51; a source without checks: nothing.
    ASSERT_TRUE(exec("CREATE TABLE zel.t_col3 (z int); ALTER TABLE zel.t_col3 OWNER TO zel"));
    EXPECT_EQ(db_table_duplicate_check_constraints(conn.get(), u"T_COL", u"T_COL3"), -51);
    // Removes the error of the expected failure, so that the next call starts with an empty error
    // record.
    DB_instance_clear_xerr(conn.get());
    EXPECT_EQ(db_table_duplicate_check_constraints(conn.get(), u"T_COL3", u"T_COL2"), 0);

    // A new name already in use gives -62, a table that does not exist -37. Neither may change
    // T_COL3, which is renamed only by the third call.
    EXPECT_EQ(DB_table_rename(conn.get(), u"T_COL3", u"T_COL2"), -62);
    EXPECT_EQ(DB_table_rename(conn.get(), u"T_NONE", u"T_COL4"), -37);
    EXPECT_EQ(DB_table_rename(conn.get(), u"T_COL3", u"T_COL4"), 0) << conn.text();
    EXPECT_EQ(q("SELECT to_regclass('zel.t_col4') IS NOT NULL"), "t");

    // Emptying belongs to the current transaction.
    EXPECT_EQ(DB_table_truncate(conn.get(), u"T_COL"), 0);
    // The other session still counts the row before the commit and 0 after it. The count would not
    // come back at all if emptying took a lock that keeps readers out, as PostgreSQL's own
    // TRUNCATE does.
    EXPECT_EQ(q("SELECT count(*) FROM zel.t_col"), "1");
    db_transaction_commit(conn.get());
    EXPECT_EQ(q("SELECT count(*) FROM zel.t_col"), "0");
    EXPECT_EQ(DB_table_truncate(conn.get(), u"T_COL"), 0);
    EXPECT_EQ(DB_table_truncate(conn.get(), u"T_NONE"), -37);
    // Ends the transaction left open by the last two calls. Its locks on T_COL would otherwise
    // block the DROP from the other session.
    db_transaction_rollback(conn.get());
    exec("DROP TABLE IF EXISTS zel.t_col, zel.t_col2, zel.t_col4");
}

} // namespace

namespace {

// The server's column registry: two columns, or none.
int g_registered = 2;
// Stands in for the server's column list. The array is static, so the list stays valid after the
// return, is filled anew by each call and must not be freed by the layer.
int fakeColumns(void*, const WCHAR*, void** list, SHORT* count) {
    static ZE_COLUMNINFO columns[2];
    std::memset(columns, 0, sizeof columns);
    ZES_wstrcpy(columns[0].column, u"OBJECTID");
    columns[0].column_type = ZE_INT32_TYPE;
    columns[0].size = 10;
    // OBJECTID carries no ZE_COLUMNINFO_NULLS flag, so its description must say that nulls are not
    // allowed; SHAPE has the flag.
    columns[0].flags = ZE_COLUMNINFO_ROWID | ZE_COLUMNINFO_ROWID_BY_ENGINE;
    ZES_wstrcpy(columns[1].column, u"SHAPE");
    columns[1].column_type = ZE_SHAPE_TYPE;
    columns[1].flags = ZE_COLUMNINFO_NULLS;
    *list = g_registered > 0 ? columns : nullptr;
    *count = static_cast<SHORT>(g_registered);
    return 0;
}

TEST_F(Db2Tables, RegisteredColumnsComeFromTheServer) {
    // The server link stores callbacks under one general type, so the function is cast to it. It
    // has to be taken out again at the end of the test, which also needs the link empty for its
    // last check.
    conn->server_link.CB_registered_column_get_list =
        reinterpret_cast<DB_ServerCallback>(&fakeColumns);
    int16_t count = -1;
    ZE_COLUMN_DEFW* defs = nullptr;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    // Two passes, the first without a registration and the second with one. The same registry
    // answers both, but the description depends on whether a registration was passed.
    for (const ZE_REGINFO* r :
         {static_cast<const ZE_REGINFO*>(nullptr), static_cast<const ZE_REGINFO*>(&reg)}) {
        g_registered = 2;
        // The table does not exist, so a successful description can only have come from the
        // registry.
        ASSERT_EQ(DB_table_describe(conn.get(), u"NO_SUCH_TABLE", r, &count, &defs), 0);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(db2test::narrow(defs[0].column_name), "OBJECTID");
        EXPECT_EQ(defs[0].nulls_allowed, 0);
        // Only with a registration is the column marked as the row id kept by the engine; without
        // one it is an ordinary integer.
        EXPECT_EQ(defs[0].row_id_type, r ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                                         : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
        // Without a registration the shape column is described as the integer that stands for it
        // in the table, and only with one as a shape.
        EXPECT_EQ(defs[1].zel_type, r ? ZE_SHAPE_TYPE : ZE_INT32_TYPE);
        EXPECT_EQ(defs[1].nulls_allowed, 1);
        // Each pass gets an array of its own, apart from the static one of the registry.
        std::free(defs);
    }
    // A registry without columns: an empty description, DB2 is not asked.
    g_registered = 0;
    EXPECT_EQ(DB_table_describe(conn.get(), u"NO_SUCH_TABLE", &reg, &count, &defs), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(defs, nullptr);
    conn->server_link.CB_registered_column_get_list = nullptr;
    // Without the callback the database itself is asked, and there the table is missing: -37 and
    // not an empty description.
    EXPECT_EQ(DB_table_describe(conn.get(), u"NO_SUCH_TABLE", &reg, &count, &defs), -37);
}

} // namespace

namespace {

TEST_F(Db2TableIndexes, CopiedToAnotherTable) {
    // One index for each case: U_A is unique, X_BC is a plain one over two columns, and X_SKIP is
    // on the list of those to leave out.
    ASSERT_TRUE(
        exec("DROP TABLE IF EXISTS zel.t_idx_a; CREATE TABLE zel.t_idx_a (a int, b int, "
             "c varchar(10)); ALTER TABLE zel.t_idx_a OWNER TO zel;"
             "CREATE UNIQUE INDEX u_a ON zel.t_idx (a); ALTER INDEX zel.u_a OWNER TO zel;"
             "CREATE INDEX x_bc ON zel.t_idx (b, c); CREATE INDEX x_skip ON zel.t_idx (c)"));
    WCHAR skip[1][160] = {u"X_SKIP"};
    // Names the unique index that may be copied as a plain one. It is written in lower case while
    // the skip list uses upper case, and both have to match.
    WCHAR uniques[1][160] = {u"u_a"};
    // No unique index is named here and the flag before the list is 0, so U_A stops the copy with
    // -195.
    EXPECT_EQ(db_table_duplicate_indexes(conn.get(), u"T_IDX", u"T_IDX_A", skip, 1, 0, nullptr, 0,
                                         nullptr, 1),
              -195);
    ASSERT_EQ(db_table_duplicate_indexes(conn.get(), u"T_IDX", u"T_IDX_A", skip, 1, 0, uniques, 1,
                                         nullptr, 1),
              0)
        << conn.text();
    // A second copy finds the names taken and goes on.
    ASSERT_EQ(db_table_duplicate_indexes(conn.get(), u"T_IDX", u"T_IDX_A", skip, 1, 1, nullptr, 0,
                                         nullptr, 1),
              0)
        << conn.text();
    // The second copy sets the flag to 1 and names no unique index, yet does not fail as the first
    // call did. A name already taken is only reported in the messages.
    EXPECT_NE(conn.text().find("because index X_BC_a already exists"), std::string::npos);
    // A copy is named after its source with _a behind it, so X_BC becomes X_BC_a. U_A arrives
    // without UNIQUE, X_SKIP is absent, and the second copy has added nothing.
    EXPECT_EQ(q("SELECT string_agg(regexp_replace(indexdef, ' USING btree', ''), '; ' ORDER BY "
                "indexname) FROM pg_indexes WHERE tablename = 't_idx_a'"),
              "CREATE INDEX u_a_a ON zel.t_idx_a (a); CREATE INDEX x_bc_a ON zel.t_idx_a (b, c)");
    exec("DROP TABLE IF EXISTS zel.t_idx_a");
}

} // namespace

namespace {

// The column clauses as DB2 gets them, for created and for added columns.
TEST(Db2TableClauses, EachEngineTypeGivesItsClause) {
    // A zeroed record that is never connected: building a clause is plain text work, so this test
    // needs no server.
    _DB_ConnectionRecord* conn =
        static_cast<_DB_ConnectionRecord*>(std::calloc(1, sizeof(_DB_ConnectionRecord)));
    // The record points to this local log, so it must not be used once the function has ended.
    ZE_ERRLOG log{};
    conn->error_log = &log;
    // The names are found by position, so their order has to agree with the type indexes that
    // typeClause uses.
    const WCHAR* names[db2tab::kTypeCount] = {u"INTEGER", u"SMALLINT",   u"BIGINT", u"CHAR",
                                              u"VARCHAR", u"VARGRAPHIC", u"DOUBLE", u"DECIMAL",
                                              u"CLOB",    u"DBCLOB",     u"BLOB"};
    // Two sets of LOB options: plain has no text from a keyword, keyword carries one for BLOB and
    // CLOB. The national CLOB case shows that DBCLOB uses the CLOB option.
    db2tab::LobTexts plain;
    db2tab::LobTexts keyword;
    keyword.blob_option = keyword.clob_option = u" LOGGED NOT COMPACT ";
    // The three switches stand for the generic string property, a keyword with LOB options, and a
    // column added to an existing table. Adding overrides the others: a string of 5000 gives
    // CLOB(5000) with the property set but VARCHAR(5000) when added, and an added BLOB loses its
    // keyword text. For dates source_kind chooses the clause: 9 gives DATE, 10 TIME and 11
    // TIMESTAMP.
    struct Case {
        ZE_COLUMN_DEFW def;
        bool generic, with_keyword, adding;
        int16_t source_kind;
        int code;
        const char* clause;
    } cases[] = {
        {col(u"A", ZE_INT32_TYPE, 5), false, false, false, 0, 0, " DECIMAL(5,0)"},
        {col(u"A", ZE_INT32_TYPE, 10), false, false, false, 0, 0, " INTEGER"},
        {col(u"A", ZE_INT32_TYPE, 11), false, false, false, 0, -56, ""},
        {col(u"A", ZE_INT64_TYPE, 20), false, false, false, 0, 0, " BIGINT"},
        {col(u"A", ZE_INT64_TYPE, 19), false, false, false, 0, 0, " DECIMAL(19,0)"},
        {col(u"A", ZE_INT64_TYPE, 20), false, false, true, 0, -56, ""},
        {col(u"A", ZE_FLOAT64_TYPE, 40, 3), false, false, false, 0, 0, " DECIMAL(31,3)"},
        {col(u"A", ZE_FLOAT32_TYPE, 0), false, false, false, 0, 0, " DECIMAL(6,2)"},
        {col(u"A", ZE_STRING_TYPE, 5000), false, false, false, 0, 0, " VARCHAR(5000)"},
        {col(u"A", ZE_STRING_TYPE, 5000), true, true, false, 0, 0,
         " CLOB(5000)  LOGGED NOT COMPACT "},
        {col(u"A", ZE_STRING_TYPE, 1073741284), true, false, false, 0, 0,
         " CLOB(1073741284) NOT LOGGED "},
        {col(u"A", ZE_STRING_TYPE, 5000), true, false, true, 0, 0, " VARCHAR(5000)"},
        {col(u"A", ZE_STRING_TYPE, 0), true, false, false, 0, 0, " VARCHAR(254)"},
        {col(u"A", ZE_NSTRING_TYPE, 0), false, false, false, 0, 0, " VARGRAPHIC(254)"},
        {col(u"A", ZE_BLOB_TYPE, 0), false, false, false, 0, 0, " BLOB(1M) "},
        {col(u"A", ZE_BLOB_TYPE, 0), false, true, false, 0, 0, " BLOB(1M)  LOGGED NOT COMPACT "},
        {col(u"A", ZE_BLOB_TYPE, 2147483647), false, false, false, 0, 0, " BLOB(1M) "},
        {col(u"A", ZE_BLOB_TYPE, 0), false, true, true, 0, 0, " BLOB(1M) "},
        {col(u"A", ZE_CLOB_TYPE, 0), false, false, false, 0, 0, " CLOB(32K) "},
        {col(u"A", ZE_NCLOB_TYPE, 100), false, true, false, 0, 0,
         " DBCLOB(100)  LOGGED NOT COMPACT "},
        {col(u"A", ZE_DATE_TYPE, 0), false, false, false, 9, 0, " DATE"},
        {col(u"A", ZE_DATE_TYPE, 0), false, false, false, 10, 0, " TIME"},
        {col(u"A", ZE_DATE_TYPE, 0), false, false, false, 11, 0, " TIMESTAMP"},
        {col(u"A", ZE_UUID_TYPE, 0), false, false, false, 0, 0, " CHAR(38)"},
        {col(u"A", ZE_SHAPE_TYPE, 0), false, false, false, 0, 0, " DB2GSE.ST_Geometry"},
        {col(u"A", 24, 0), false, false, false, 0, 0, " DB2GSE.ST_Polygon"},
        {col(u"A", 31, 0), false, false, true, 0, 0, " DB2GSE.ST_Geometry"},
        {col(u"A", ZE_RASTER_TYPE, 0), false, false, false, 0, 0, " INTEGER"},
        {col(u"A", ZE_RASTER_TYPE, 0), false, false, true, 0, -53, ""},
        {col(u"A", 16, 0), false, false, false, 0, -53, ""},
        {col(u"A", 0, 0), false, false, false, 0, -53, ""},
    };
    for (const Case& c : cases) {
        // Written for every case, since the record is shared and the setting of the case before
        // would otherwise remain.
        conn->generic_string_type = c.generic ? 1 : 0;
        std::u16string out;
        const int rc = db2tab::typeClause(conn, c.def, names, c.with_keyword ? &keyword : &plain,
                                          c.source_kind, c.adding, out);
        SCOPED_TRACE(std::string(c.clause) + " type " + std::to_string(c.def.zel_type));
        EXPECT_EQ(rc, c.code);
        // A refused type has no clause to compare; its case holds an empty text, and only the code
        // counts.
        if (rc == 0) {
            EXPECT_EQ(db2test::narrow(reinterpret_cast<const WCHAR*>(out.c_str())), c.clause);
        }
    }
    std::free(conn);
}

} // namespace

namespace {

// The server's registrations: T_REG is registration 77 of ZEL.
int fakeRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    // The comparison is exact, while the test drops the table as t_reg. It only matches if the
    // layer has turned the name to upper case before asking.
    if (db2test::narrow(table) != "T_REG")
        return -220;
    // Fills in only the id and the names. Everything else stays as the caller handed it over.
    reg->id = 77;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, u"T_REG");
    return 0;
}

TEST_F(Db2Tables, DroppingARegisteredTableDropsItsRowIdGenerator) {
    conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&fakeRegistration);
    // The generator table is named after the registration id: I77 for 77. The second pass leaves
    // it out, to show that a registered table without a generator is dropped without an error too.
    for (bool with_generator : {true, false}) {
        ASSERT_TRUE(exec("DROP TABLE IF EXISTS zel.t_reg, zel.i77; CREATE TABLE zel.t_reg (a "
                         "int); ALTER TABLE zel.t_reg OWNER TO zel"));
        if (with_generator) {
            ASSERT_TRUE(exec("CREATE TABLE zel.i77 (id_type int, base_id bigint, num_ids int, "
                             "last_id bigint); ALTER TABLE zel.i77 OWNER TO zel"));
        }
        EXPECT_EQ(DB_table_drop(conn.get(), u"t_reg"), 0) << conn.text();
        // Both names are checked at once, so a drop that removed only the table and left the
        // generator would show here in the first pass.
        EXPECT_EQ(q("SELECT to_regclass('zel.t_reg') IS NULL AND to_regclass('zel.i77') IS NULL"),
                  "t");
    }
    conn->server_link.CB_registration_get_by_name = nullptr;
}

} // namespace

namespace {

TEST_F(Db2Tables, TheLayersSpatialColumnIsDescribedAsAShape) {
    std::memcpy(conn->system_owner, u"ZEL", 4 * sizeof(WCHAR));
    // shape and pic are both bytea, so the stored type cannot tell them apart. Only the row in
    // layers names shape as the spatial column.
    ASSERT_TRUE(exec("DROP TABLE IF EXISTS zel.t_lyr, zel.layers; CREATE TABLE zel.t_lyr (id int, "
                     "shape bytea, pic bytea); ALTER TABLE zel.t_lyr OWNER TO zel;"
                     "CREATE TABLE zel.layers (table_name varchar(160), owner varchar(32), "
                     "spatial_column varchar(32)); ALTER TABLE zel.layers OWNER TO zel;"
                     "INSERT INTO zel.layers VALUES ('T_LYR', 'ZEL', 'SHAPE')"));
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.flags = 0x4;
    // The first pass hands over a registration with flags, the second none. Without a registration
    // the row in layers has no effect and shape remains a BLOB.
    for (const ZE_REGINFO* r :
         {static_cast<const ZE_REGINFO*>(&reg), static_cast<const ZE_REGINFO*>(nullptr)}) {
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        ASSERT_EQ(DB_table_describe(conn.get(), u"T_LYR", r, &count, &defs), 0) << conn.text();
        ASSERT_EQ(count, 3);
        EXPECT_EQ(defs[1].zel_type, r ? ZE_SHAPE_TYPE : ZE_BLOB_TYPE);
        // pic must stay a BLOB in both passes: the change applies to the column named in layers
        // and not to every binary column.
        EXPECT_EQ(defs[2].zel_type, ZE_BLOB_TYPE);
        if (r) {
            // A shape is described with size 0, whatever the column behind it reports.
            EXPECT_EQ(defs[1].size, 0);
        }
        std::free(defs);
    }
    // Describing reads inside the connection's transaction.
    db_transaction_commit(conn.get());
    exec("DROP TABLE IF EXISTS zel.t_lyr, zel.layers");
}

} // namespace

namespace {

TEST_F(Db2TableIndexes, RasterTablesAreRebuiltWithTheirColumn) {
    std::memcpy(conn->system_owner, u"ZEL", 4 * sizeof(WCHAR));
    // Made empty at first, so that the first rebuild finds no raster column for the table.
    ASSERT_TRUE(exec("DROP TABLE IF EXISTS zel.raster_columns; CREATE TABLE zel.raster_columns "
                     "(rastercolumn_id int, database_name varchar(32), owner varchar(32), "
                     "table_name varchar(160)); ALTER TABLE zel.raster_columns OWNER TO zel"));
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.id = 4243;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"T_IDX");
    // T_IDX has no row in raster_columns yet, which gives -226 instead of a rebuild that does
    // nothing.
    EXPECT_EQ(DB_table_rebuild_index(conn.get(), nullptr, 1, reg), -226);
    // The four tables take their number from rastercolumn_id 6, the id inserted below. The primary
    // key gives each of them an index to rebuild.
    std::string tables;
    for (const char* t : {"zel_ras_6", "zel_bnd_6", "zel_aux_6", "zel_blk_6"})
        tables += std::string("DROP TABLE IF EXISTS zel.") + t + "; CREATE TABLE zel." + t +
                  " (a int PRIMARY KEY); ALTER TABLE zel." + t + " OWNER TO zel;";
    ASSERT_TRUE(exec(tables + "INSERT INTO zel.raster_columns VALUES (6, 'X', 'ZEL', 'T_IDX')"));
    EXPECT_EQ(DB_table_rebuild_index(conn.get(), nullptr, 1, reg), 0) << conn.text();
    // The band table gone: its rebuild fails and says so.
    db_transaction_commit(conn.get());
    // The band table is dropped through the other session, which is why the connection's
    // transaction had to end just before: its locks from the rebuild would block the DROP.
    ASSERT_TRUE(exec("DROP TABLE zel.zel_bnd_6"));
    EXPECT_EQ(DB_table_rebuild_index(conn.get(), nullptr, 1, reg), -51);
    // The message has to name the failing step and carry DB2's own code, -204 for an undefined
    // object, because the return value -51 does not tell the cause.
    EXPECT_NE(conn.text().find("S_rebuild_index_table() db2Reorg Error (-204)"), std::string::npos);
    db_transaction_commit(conn.get());
    // The band table is missing from the list because it was already dropped above; T_IDX itself
    // is removed by the fixture.
    exec("DROP TABLE IF EXISTS zel.raster_columns, zel.zel_ras_6, zel.zel_aux_6, zel.zel_blk_6");
}

} // namespace
