// Query streams on tables: the checks of the client's texts, the statement
// texts built for representative queries, and queries on the test cluster
// whose rows are compared with a direct SELECT of the same question.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "SqlTokens.h"
#include "dbarray.h"
#include "dbrowlock_io.h"
#include "dbs_registry.h"
#include "dbspat_io.h"
#include "dbsql_io.h"
#include "dbsql_io_describe.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zeldata.h"
#include "zelutil.h"
#include "zelwstr.h"

using dbtest::LayerConn;

namespace spatio {

// A query description of tables, columns, a where clause and a by clause.
struct Query {
    _ZE_QueryInfo info;
    // Builds the description the way a caller of the layer would: the tables go into the
    // construct, the clauses are duplicated, and the columns are copied into an allocated array.
    // EXPECT is used rather than ASSERT because a gtest ASSERT returns from its function and
    // cannot stand in a constructor, so a failed allocation is reported but does not end the test
    // here.
    Query(const std::vector<std::u16string>& tables, const std::vector<std::u16string>& columns,
          const std::u16string& where = u"", const std::u16string& by = u"") {
        // Must come first: the where and by fields are assigned below only when a clause was
        // given, so for an empty one they keep the state this call leaves, and the destructor
        // later clears the whole record.
        ZES_initialize_queryinfo(&info);
        EXPECT_EQ(ZES_construct_alloc(static_cast<LONG>(tables.size()), &info.construct), 0);
        // The copy takes size() + 1 units so that the terminator goes along. The length is not
        // checked against the destination, so a table text in a test case has to fit the
        // construct's name buffer.
        for (size_t i = 0; i < tables.size(); ++i)
            std::char_traits<char16_t>::copy(info.construct->tables[i], tables[i].c_str(),
                                             tables[i].size() + 1);
        if (!where.empty())
            info.construct->where = ZES_wstrdup(where.c_str());
        // ZE_QUERYINFO_COLUMN_UNITS is the room asked for the column texts. A column expression in
        // a test case, with its terminator, has to fit, since the copy below does not test it.
        EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, static_cast<int>(columns.size()),
                                             ZE_QUERYINFO_COLUMN_UNITS),
                  0);
        info.num_columns = static_cast<LONG>(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            std::char_traits<char16_t>::copy(info.columns[i], columns[i].c_str(),
                                             columns[i].size() + 1);
        if (!by.empty())
            info.by_clause = ZES_wstrdup(by.c_str());
    }
    // The tests declare a Query before the Stream that uses it, so the stream is destroyed first
    // and never outlives the description it was given. A test that points info.keyset at a local
    // record sets it back to null before this runs, so the clear does not meet a record on the
    // stack.
    ~Query() { ZES_queryinfo_clear(&info); }
};

// A stream of the connection, set up and freed by the stream calls.
struct Stream {
    // Starts null and is filled in by DB_stream_init, which gets its address.
    _DB_StreamRecord* s = nullptr;
    // Reads conn->session_user, so a test has to set that name on the connection before it builds
    // a Stream. The label is zeroed and the settings come from a null configuration, which makes
    // the streams of all tests start alike.
    explicit Stream(_DB_ConnectionRecord* conn) {
        DB_STREAM_LABEL label{};
        EXPECT_EQ(DB_stream_init(&s, conn, conn->session_user, label,
                                 db_stream_spec_from_config(nullptr)),
                  0);
    }
    // Two steps in this order: DB_stream_free works on the record, and only then is the record's
    // own memory released.
    ~Stream() {
        DB_stream_free(s);
        std::free(s);
    }
    // Lets a test read and set stream fields as s->field, while s.s is the plain pointer handed to
    // the layer's calls.
    _DB_StreamRecord* operator->() { return s; }
};

// Cuts each UTF-16 unit down to one char, so only ASCII comes through unchanged. That is enough
// for failure messages and for the numbers and names in the test tables; it is not a UTF-8
// conversion.
std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

} // namespace spatio

using namespace spatio;

// ---- The checks of the client's texts ------------------------------------------------

TEST(DbSpatIoCheck, WhereClausesThatCouldLeaveTheirParenthesesAreRefused) {
    struct Case {
        const char16_t* clause;
        int expect;
    } cases[] = {
        {u"ID > 2", 0},
        {u"NAME = 'it''s; -- not a comment /* */'", 0},
        {u"\"odd;name\" = 1 AND (A = 1 OR (B = 2))", 0},
        {u"NAME = N'x' AND A$B = 1 AND C#D = 2 AND E_F = 3", 0},
        {u"ID IN (SELECT ID FROM T WHERE X = ?)", 0},
        {u"A - -1 > 0", 0},
        {u"ID = 1; DELETE FROM ROADS", -42},   // a second statement
        {u"ID = 1 -- AND locked = 0", -42},    // a line comment
        {u"ID = 1 /* AND locked = 0 */", -42}, // a block comment
        {u"ID = 1) OR (1 = 1", -42},           // closes the parentheses given to it
        {u"ID = 1)", -42},                     // one too many
        {u"(ID = 1", -42},                     // left open
        {u"NAME = 'abc", -42},                 // a literal left open
        {u"\"NAME = 1", -42},                  // a quoted name left open
        {u"NAME = E'\\' ) OR 1=1 --'", -42},   // a literal form with escapes
        {u"NAME = q'[ ' ]' ) OR (1=1", -42},   // a quoted-delimiter literal
        {u"$$ ' $$ ) OR 1=1 -- '", -42},       // a dollar-quoted literal
        {u"ID = $1", -42},                     // a numbered parameter
        {u"ID = 1$$ ' $$ ) OR 1=1 --'", -42},  // a dollar after a number
        {u"ID = 1 ;", -42},
    };
    // The clause itself is the failure message, so a failing entry can be found in the table
    // without counting rows.
    for (const Case& c : cases)
        EXPECT_EQ(db_check_user_clause(c.clause), c.expect) << narrow(c.clause);
}

// One table drives three checks. It fixes where the limits lie: A.B.C passes as a table name and
// A.B.C.D does not; a comma, FROM or UNION is accepted inside parentheses, as in MOD(VAL, 7) or a
// subselect, but refused at the outer level, as in VAL * 2, PASSWORD. An empty by clause is
// accepted, an empty table is not.
TEST(DbSpatIoCheck, TablesColumnsAndByClausesAreNamesAndFragments) {
    struct Case {
        // The check under test for this row, held as a pointer so that table, column and by-clause
        // texts share the loop below.
        int (*check)(const WCHAR*);
        const char16_t* text;
        int expect;
    } cases[] = {
        {db_check_query_table, u"ROADS", 0},
        {db_check_query_table, u"alice.roads r", 0},
        {db_check_query_table, u"\"Alice\".ROADS", 0},
        {db_check_query_table, u"ROADS  R  ", 0},
        {db_check_query_table, u"ROADS R X", -42},
        {db_check_query_table, u"ROADS; DROP TABLE X", -42},
        {db_check_query_table, u"A.B.C", 0},
        {db_check_query_table, u"A.B.C.D", -42},
        {db_check_query_table, u"ROADS--", -42},
        {db_check_query_table, u"(SELECT 1 FROM DUAL) X", -42},
        {db_check_query_table, u"\"A\"\"B\"", -42},
        {db_check_query_table, u"", -42},
        {db_check_query_table, u"A234567890123456789012345678901234", -42}, // longer than a name
        {db_check_query_column, u"NAME", 0},
        {db_check_query_column, u"*", 0},
        {db_check_query_column, u"R.*", 0},
        {db_check_query_column, u"ALICE.ROADS.NAME", 0},
        {db_check_query_column, u"COUNT(*)", 0},
        {db_check_query_column, u"SUM(R.LEN)", 0},
        {db_check_query_column, u"COUNT( DISTINCT NAME )", 0},
        {db_check_query_column, u"DISTINCT TOWN", 0},
        {db_check_query_column, u"NAME FROM ROADS UNION SELECT PASSWORD", -42},
        {db_check_query_column, u"NAME, ID", -42},
        {db_check_query_column, u"1", 0},
        {db_check_query_column, u"F(G(X))", 0},
        {db_check_query_column, u"VAL * 2", 0},
        {db_check_query_column, u"MOD(VAL, 7)", 0},
        {db_check_query_column, u"ABS(VAL - 35) AS OFF", 0},
        {db_check_query_column, u"DISTINCT VAL / 10", 0},
        {db_check_query_column, u"(SELECT MAX(ID) FROM ROADS)", 0},
        {db_check_query_column, u"VAL * 2, PASSWORD", -42},
        {db_check_query_column, u"VAL FROM SECRETS", -42},
        {db_check_query_column, u"1 UNION SELECT 2", -42},
        {db_check_query_column, u"MOD(VAL, 7)) FROM X", -42},
        {db_check_query_column, u"VAL * 2; DROP TABLE ROADS", -42},
        {db_check_query_column, u"VAL /* x */", -42},
        {db_check_query_column, u"'a", -42},
        {db_check_query_column, u"  ", -42},
        {db_check_query_column, u"\"A\".*.B", -42},
        {db_check_query_column, u"NAME --", -42},
        {db_check_by_clause, u" ORDER BY NAME DESC, ID", 0},
        {db_check_by_clause, u"group by TOWN having COUNT(*) > 1 order by TOWN", 0},
        {db_check_by_clause, u"", 0},
        {db_check_by_clause, u" ORDER BY (SELECT 1 FROM DUAL UNION SELECT 2 FROM DUAL)", 0},
        {db_check_by_clause, u" UNION SELECT * FROM SECRETS", -42},
        {db_check_by_clause, u" ORDER BY 1 UNION SELECT * FROM SECRETS", -42},
        {db_check_by_clause, u" ORDER BY 1; DROP TABLE ROADS", -42},
        {db_check_by_clause, u" ORDER BY NAME --", -42},
        {db_check_by_clause, u" ORDERBY NAME", -42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(c.text), c.expect) << narrow(c.text);
}

// Every clause the check lets through, put into its parentheses, reads to
// the project's SQL tokenizer as one closed condition: no statement end, no
// comment, and the closing parenthesis that the statement writes is the one
// that closes it. The clauses are drawn from the characters that matter.
TEST(DbSpatIoCheck, AcceptedClausesStayInsideTheirParentheses) {
    // A brace-initialised char array has no terminator, so sizeof gives exactly the 20 characters
    // listed. Quotes, parentheses, comment signs, the dollar and the letters N, E and q, which can
    // start special literal forms, are mixed with harmless ones so that short random texts often
    // hit the difficult combinations.
    const char alphabet[] = {'a', 'N', 'E', 'q', '1', ' ', '\'', '"',  '(', ')',
                             ';', '-', '/', '*', '$', '.', '=',  '\n', '?', '#'};
    // A fixed seed makes the run repeatable: a clause that fails once fails again at the same
    // step.
    uint32_t seed = 12345;
    // A small linear congruential generator. The multiplication wraps modulo 2^32, which is
    // defined for unsigned values, and the result is taken from the upper bits, as the lowest bits
    // of such a generator repeat after very few steps. Values run from 0 to 32767.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int accepted = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string clause;
        // Lengths run from 1 to 12, so the empty clause is not among those drawn.
        const int length = 1 + static_cast<int>(next() % 12);
        for (int i = 0; i < length; ++i)
            clause += alphabet[next() % sizeof alphabet];
        const std::u16string wide(clause.begin(), clause.end());
        // Refused clauses say nothing about the property tested here and are skipped; what is
        // checked is that acceptance implies a closed condition. Whether the right texts are
        // refused is the matter of the fixed tables above.
        if (db_check_user_clause(wide.c_str()) != 0)
            continue;
        ++accepted;
        std::vector<sqlcompat::Token> tokens;
        std::string error;
        // The clause is wrapped just as the statement builder wraps it, so an unbalanced clause
        // would show up as a parenthesis closing in the wrong place.
        ASSERT_TRUE(sqlcompat::tokenize("(" + clause + ")", tokens, error)) << clause;
        int depth = 0;
        for (size_t t = 0; t < tokens.size(); ++t) {
            const sqlcompat::Token& k = tokens[t];
            ASSERT_NE(k.kind, sqlcompat::TokKind::Comment) << clause;
            // Semicolons and parentheses inside a literal or a quoted name belong to tokens of
            // other kinds, so they are passed over here and do not disturb the depth.
            if (k.kind != sqlcompat::TokKind::Symbol)
                continue;
            ASSERT_NE(k.text, ";") << clause;
            if (k.text == "(")
                ++depth;
            // At a closing parenthesis, depth 0 and being the last token must be both true or both
            // false. For the clause a)(b the wrapped text is (a)(b), six tokens: the third brings
            // the depth to 0 while three more follow, so the assertion fails. A balance count at
            // the end alone would miss this, since the total is 0 there too.
            if (k.text == ")") {
                --depth;
                // Only the last token closes the statement's parenthesis.
                ASSERT_EQ(depth == 0, t + 1 == tokens.size()) << clause;
            }
        }
        // Catches the opposite case, a parenthesis that was opened and never closed, where the
        // loop may have met no closing one to test.
        ASSERT_EQ(depth, 0) << clause;
    }
    // Keeps the test from passing emptily: a check that refused nearly everything would satisfy
    // all assertions above, so more than 1000 of the 200000 drawn clauses have to be accepted.
    EXPECT_GT(accepted, 1000);
}

// ---- Statement texts ----------------------------------------------------------------------

TEST(DbSpatIoSql, StatementTextsOfRepresentativeQueries) {
    // A case with rc 0 gives the exact statement, blanks included, as the comparison is literal. A
    // case with another rc has a null text, since no statement may come out.
    struct Case {
        std::vector<std::u16string> tables;
        std::vector<std::u16string> columns;
        std::u16string where;
        std::u16string by;
        int rc;
        const char16_t* text;
    } cases[] = {
        // One table: the feature-table names (and their prefixes) and "*"
        // are qualified with the table.
        {{u"ROADS"},
         {u"NAME", u"FID", u"A", u"*"},
         u"",
         u"",
         0,
         u"SELECT NAME, ROADS.FID, ROADS.A, ROADS.*  FROM  ALICE.ROADS "},
        // A where clause given with its own keyword is written once, in
        // parentheses.
        {{u"ROADS"},
         {u"NAME"},
         u" \twhere ID > 2",
         u"",
         0,
         u"SELECT NAME  FROM  ALICE.ROADS  WHERE (ID > 2)"},
        // Two tables with aliases, a join condition and an order.
        {{u"ROADS R", u"bob.TOWNS T"},
         {u"R.NAME", u"T.NAME"},
         u"R.TOWN = T.ID",
         u" ORDER BY R.NAME",
         0,
         u"SELECT R.NAME, T.NAME  FROM  ALICE.ROADS R, BOB.TOWNS T  WHERE (R.TOWN = T.ID)  ORDER "
         u"BY R.NAME"},
        // The alias qualifies the feature-table names of an aliased table.
        {{u"ROADS R"},
         {u"LEN", u"COUNT(*)"},
         u"",
         u" GROUP BY R.LEN",
         0,
         u"SELECT R.LEN, COUNT(*)  FROM  ALICE.ROADS R   GROUP BY R.LEN"},
        {{u"ROADS"},
         {u"DISTINCT TOWN"},
         u"",
         u" ORDER BY TOWN",
         0,
         u"SELECT DISTINCT TOWN  FROM  ALICE.ROADS   ORDER BY TOWN"},
        // A quoted name with a blank is one name: the qualifier is the
        // whole name (or the alias after it).
        {{u"\"MY ROADS\""},
         {u"FID"},
         u"NAME = '\" ; DROP TABLE X; --'",
         u"",
         0,
         u"SELECT \"MY ROADS\".FID  FROM  ALICE.\"MY ROADS\"  WHERE (NAME = '\" ; DROP TABLE X; "
         u"--')"},
        {{u"\"MY ROADS\" \"R 1\""},
         {u"FID"},
         u"",
         u"",
         0,
         u"SELECT \"R 1\".FID  FROM  ALICE.\"MY ROADS\" \"R 1\" "},
        // The row-id pseudo column needs a layer.
        {{u"ROADS"}, {u"ZE_ROW_ID"}, u"", u"", -144, nullptr},
        {{u"ROADS"}, {u"ROADS.ZE_ROW_ID"}, u"", u"", -144, nullptr},
        // Hostile texts never reach a statement.
        {{u"ROADS"}, {u"NAME"}, u"ID = 1) OR (1 = 1", u"", -42, nullptr},
        {{u"ROADS"}, {u"NAME"}, u"ID = 1 --", u"", -42, nullptr},
        {{u"ROADS; DROP TABLE ROADS"}, {u"NAME"}, u"", u"", -42, nullptr},
        {{u"ROADS"}, {u"NAME FROM SECRETS --"}, u"", u"", -42, nullptr},
        {{u"ROADS"}, {u"NAME"}, u"", u" ORDER BY 1 UNION SELECT * FROM SECRETS", -42, nullptr},
    };
    // A zeroed record with no database behind it is enough, because only the text is built. The
    // session user serves as the owner of tables given without one: ROADS becomes ALICE.ROADS,
    // while bob.TOWNS keeps its own owner and comes out as BOB.TOWNS. The count 6 is five letters
    // and the terminator.
    _DB_ConnectionRecord conn{};
    std::char_traits<char16_t>::copy(conn.session_user, u"ALICE", 6);
    for (const Case& c : cases) {
        Query q(c.tables, c.columns, c.where, c.by);
        Stream s(&conn);
        // Attaching the description succeeds even for the refused cases; their codes come from
        // S_make_sql_stmt below.
        ASSERT_EQ(db_set_queryinfo(s.s, &q.info), 0);
        WCHAR* text = nullptr;
        // Starts at -1 so that the later check for 0 proves the builder wrote it. The text starts
        // null for the matching reason: after a refusal it must still be null.
        int shape = -1;
        EXPECT_EQ(S_make_sql_stmt(s.s, nullptr, nullptr, &text, &shape, nullptr), c.rc)
            << narrow(c.columns[0]);
        if (c.rc == 0) {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::u16string(text), std::u16string(c.text));
            EXPECT_EQ(shape, 0);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        // Runs in both branches, as free accepts a null pointer.
        std::free(text);
    }
}

// Mask bits select entity values, and 0x40000 adds to each selected value a second one 256 higher.
// The first case shows it: 0x2 gives 1 and 0x10 gives 8, so with 0x40000 the list is 1, 257, 8,
// 264. The conditions are joined with OR and end in one blank; an empty mask gives an empty text,
// not a condition.
TEST(DbSpatIoSql, EntityConditionsListTheMatchingValuesInOrder) {
    struct Case {
        long mask;
        const char* text;
    } cases[] = {
        {0x2 | 0x10 | 0x40000, "SHAPE.ENTITY = 1 OR SHAPE.ENTITY = 257 OR SHAPE.ENTITY = 8 OR "
                               "SHAPE.ENTITY = 264 "},
        {0x4 | 0x8, "SHAPE.ENTITY = 2 OR SHAPE.ENTITY = 4 "},
        {0x10, "SHAPE.ENTITY = 8 "},
        {0, ""},
    };
    for (const Case& c : cases) {
        // The call is given no length, so the buffer has to be large enough for the longest list.
        // The longest one here stays under 100 characters.
        char text[512];
        EXPECT_EQ(S_get_binary_entity_string(c.mask, u"SHAPE.ENTITY", text), 0);
        EXPECT_STREQ(text, c.text);
    }
}

// ---- Queries on the cluster ---------------------------------------------------------------

namespace spatio {

// Also used for INSERTs, not just DDL. Each statement is committed at once, so what a test writes
// remains for the tests after it. The return code is left to the caller, and the DROPs ignore it
// because the table may not exist yet.
int ddl(LayerConn& c, const std::u16string& sql) {
    return db_execute_ddlsql(c.get(), sql.c_str(), 0, DB_EXEC_COMMIT);
}

// Every row of a prepared select, each column as text (null: "<null>").
std::vector<std::vector<std::u16string>> rowsOf(DB_SDA_DEF* sda, int columns) {
    std::vector<std::vector<std::u16string>> rows;
    // One buffer of 128 UTF-16 units per column, which is the 256 bytes given to the define below.
    // The buffers, indicators and lengths must not move while rows are fetched, since each fetch
    // writes into them; that is why they are sized once before the loop.
    std::vector<std::vector<char16_t>> bufs(static_cast<size_t>(columns),
                                            std::vector<char16_t>(128));
    std::vector<int16_t> inds(static_cast<size_t>(columns));
    std::vector<uint16_t> lens(static_cast<size_t>(columns));
    // Define positions count from 1, the vectors from 0.
    for (int i = 0; i < columns; ++i)
        EXPECT_EQ(db_sda_define_by_pos(sda, i + 1, bufs[i].data(), 256, oradrv::ext::CHR, &inds[i],
                                       &lens[i], nullptr),
                  0);
    // Executes and fetches the first row in one call, so the loop handles a row that is already in
    // the buffers before it asks for the next. An empty result skips the loop and arrives at the
    // check below at once.
    int rc = db_sda_execute_and_fetch(sda, 1);
    while (rc == 0) {
        // The row is copied out of the buffers because the next fetch overwrites them. Lengths
        // come in bytes, hence the halving: Elm has length 6 and gives 3 units. An indicator of -1
        // means NULL, and then the buffer is not read.
        std::vector<std::u16string> row;
        for (int i = 0; i < columns; ++i)
            row.push_back(inds[i] == -1 ? u"<null>" : std::u16string(bufs[i].data(), lens[i] / 2));
        rows.push_back(row);
        rc = db_sda_fetch(sda, 1);
    }
    // 1403 is the DBMS's code for no more data. Any other code means the loop was ended by an
    // error, and the rows collected so far would be incomplete.
    EXPECT_EQ(rc, 1403);
    return rows;
}

// The rows of a direct SELECT.
std::vector<std::vector<std::u16string>> directRows(LayerConn& c, const std::u16string& sql,
                                                    int columns) {
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    // The column count is set by hand from the caller's argument, which has to agree with the
    // select list of the SQL text.
    sda.ndfn_cols = columns;
    EXPECT_EQ(db_sda_prepare_stmt(&sda, sql.c_str()), 0) << narrow(sql);
    // The rows own copies of their text, so they stay valid after the statement is freed.
    auto rows = rowsOf(&sda, columns);
    db_sda_free(&sda);
    return rows;
}

// The test tables, made once per program.
void makeTables(LayerConn& c) {
    // Set only at the very end, so if a statement fails halfway the next test begins again from
    // the DROPs instead of using half-filled tables.
    static bool made = false;
    if (made)
        return;
    // The results of the two drops are ignored: on a fresh cluster there is nothing to drop, and
    // otherwise tables of an earlier run go away.
    ddl(c, u"DROP TABLE q_roads");
    ddl(c, u"DROP TABLE q_towns");
    ASSERT_EQ(ddl(c, u"CREATE TABLE q_roads (id NUMBER(10) NOT NULL, name NVARCHAR2(40), town "
                     u"NUMBER(10), len FLOAT(64))"),
              0);
    ASSERT_EQ(ddl(c, u"CREATE TABLE q_towns (id NUMBER(10) NOT NULL, name NVARCHAR2(40))"), 0);
    // The rows are chosen for their edge cases: the name Oak occurs twice, so orderings need a
    // second key; row 5 has a quote in its name; row 6 has no name. Later tests depend on these
    // exact values, and on there being six roads, so a new row changes their expected results.
    const char16_t* rows[] = {
        u"INSERT INTO q_roads VALUES (1, 'Elm', 1, 2.5)",
        u"INSERT INTO q_roads VALUES (2, 'Oak', 2, 7)",
        u"INSERT INTO q_roads VALUES (3, 'Ash', 1, 1)",
        u"INSERT INTO q_roads VALUES (4, 'Oak', 1, 12)",
        u"INSERT INTO q_roads VALUES (5, 'It''s', 3, 4)",
        u"INSERT INTO q_roads VALUES (6, NULL, 2, 3)",
        u"INSERT INTO q_towns VALUES (1, 'Ayr')",
        u"INSERT INTO q_towns VALUES (2, 'Bute')",
        u"INSERT INTO q_towns VALUES (3, 'Coll')",
    };
    for (const char16_t* r : rows)
        ASSERT_EQ(ddl(c, r), 0) << narrow(r);
    made = true;
}

// The order counts: the session user has to be named before any Stream is made, because it becomes
// the owner in the statement texts. An ASSERT that fails in here or in makeTables returns from
// that helper alone; the test that called it goes on.
void connectForQueries(LayerConn& c) {
    ASSERT_EQ(dbtest::connectPg(c), 0);
    db_get_unicode_env(c.get());
    // The instance open reads the session's user; the test names it.
    std::char_traits<char16_t>::copy(c->session_user, u"POSTGRES", 9);
    makeTables(c);
}

} // namespace spatio

// Rows are compared twice, with a literal list and with a direct SELECT. The list catches the case
// where both statements are wrong in the same way. Order is compared too. In the first case row 6
// has len 3 but a NULL name, so name <> 'Ash' is not true for it and it drops out; rows 2 and 4
// share a name and are ordered by id.
TEST(DbSpatIoPg, QueriesGiveTheRowsOfADirectSelectInOrder) {
    ORA_NEED_PG();
    LayerConn c;
    connectForQueries(c);
    using Rows = std::vector<std::vector<std::u16string>>;
    struct Case {
        const char* what;
        std::vector<std::u16string> tables;
        std::vector<std::u16string> columns;
        std::u16string where;
        std::u16string by;
        std::u16string direct;
        Rows expect;
    } cases[] = {
        {"where and order",
         {u"q_roads"},
         {u"ID", u"NAME"},
         u"WHERE len > 2 AND name <> 'Ash'",
         u" ORDER BY NAME DESC, ID",
         u"SELECT id, name FROM q_roads WHERE len > 2 AND name <> 'Ash' ORDER BY name DESC, id",
         {{u"2", u"Oak"}, {u"4", u"Oak"}, {u"5", u"It's"}, {u"1", u"Elm"}}},
        {"a literal with a quote",
         {u"q_roads"},
         {u"ID"},
         u"name = 'It''s' OR name IS NULL",
         u" ORDER BY ID",
         u"SELECT id FROM q_roads WHERE name = 'It''s' OR name IS NULL ORDER BY id",
         {{u"5"}, {u"6"}}},
        {"join of two tables",
         {u"q_roads R", u"q_towns T"},
         {u"R.ID", u"R.NAME", u"T.NAME"},
         u"R.TOWN = T.ID AND T.NAME <> 'Coll'",
         u" ORDER BY T.NAME, R.ID",
         u"SELECT r.id, r.name, t.name FROM q_roads r, q_towns t WHERE r.town = t.id AND t.name "
         u"<> 'Coll' ORDER BY t.name, r.id",
         {{u"1", u"Elm", u"Ayr"},
          {u"3", u"Ash", u"Ayr"},
          {u"4", u"Oak", u"Ayr"},
          {u"2", u"Oak", u"Bute"},
          {u"6", u"<null>", u"Bute"}}},
        {"distinct and ordered",
         {u"q_roads"},
         {u"DISTINCT TOWN"},
         u"",
         u" ORDER BY TOWN DESC",
         u"SELECT DISTINCT town FROM q_roads ORDER BY town DESC",
         {{u"3"}, {u"2"}, {u"1"}}},
        {"grouped",
         {u"q_roads"},
         {u"TOWN", u"COUNT(*)"},
         u"id <> 4",
         u" GROUP BY TOWN ORDER BY TOWN",
         u"SELECT town, COUNT(*) FROM q_roads WHERE id <> 4 GROUP BY town ORDER BY town",
         {{u"1", u"2"}, {u"2", u"2"}, {u"3", u"1"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Query q(k.tables, k.columns, k.where, k.by);
        Stream s(c.get());
        ASSERT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), 0)
            << narrow(s->xerr.err_msg1);
        EXPECT_EQ(s->layer_query, 1);
        EXPECT_EQ(s->attribute_statement_needed, 1);
        const int columns = static_cast<int>(k.columns.size());
        // Nothing beyond the requested columns is selected. The row-lock test further down shows
        // the case where a column is added.
        ASSERT_EQ(s->sda.ndfn_cols, columns);
        // The client sees the columns it asked for.
        SHORT count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        ASSERT_EQ(DB_stream_describe_sql(s.s, nullptr, &count, &defs, nullptr), 0);
        ASSERT_EQ(count, columns);
        // Reduces the requested text to the name a describe reports: R.NAME becomes NAME by
        // cutting after the last dot, and DISTINCT TOWN becomes TOWN by dropping the nine
        // characters of the keyword and its blank. Calling rfind with position 0 tests for a
        // prefix.
        for (int i = 0; i < columns; ++i) {
            std::u16string asked = k.columns[i];
            const size_t dot = asked.rfind(u'.');
            if (dot != std::u16string::npos)
                asked = asked.substr(dot + 1);
            if (asked.rfind(u"DISTINCT ", 0) == 0)
                asked = asked.substr(9);
            // (An aggregate's name is the DBMS's own.)
            if (asked.find(u'(') == std::u16string::npos) {
                EXPECT_EQ(std::u16string(defs[i].column_name), asked);
            }
        }
        std::free(defs);
        // Describing the stream before this has used up no rows, so the fetch still begins with
        // the first one.
        const Rows got = rowsOf(&s->sda, columns);
        EXPECT_EQ(got, k.expect);
        EXPECT_EQ(got, directRows(c, k.direct, columns));
    }
}

// Shows that the refusal holds through the whole set-up and not just in the single check
// functions, for a text placed in any of the four parts: table, column, where clause and by
// clause.
TEST(DbSpatIoPg, HostileTextsAreRefusedBeforeAnythingRuns) {
    ORA_NEED_PG();
    LayerConn c;
    connectForQueries(c);
    struct Case {
        std::vector<std::u16string> tables;
        std::u16string column;
        std::u16string where;
        std::u16string by;
    } cases[] = {
        {{u"q_roads"}, u"ID", u"id = 1; DELETE FROM q_roads", u""},
        {{u"q_roads"}, u"ID", u"id = 1) OR (1 = 1", u""},
        {{u"q_roads"}, u"ID", u"id = 1 -- and the rest", u""},
        {{u"q_roads"}, u"ID", u"id = 1 /* and the rest */", u""},
        {{u"q_roads"}, u"ID", u"name = 'Elm", u""},
        {{u"q_roads"}, u"ID", u"$$ ' $$) OR 1=1 -- '", u""},
        {{u"q_roads"}, u"ID", u"", u" ORDER BY 1; DELETE FROM q_roads"},
        {{u"q_roads"}, u"ID", u"", u" UNION SELECT id FROM q_towns"},
        {{u"q_roads; DELETE FROM q_roads"}, u"ID", u"", u""},
        {{u"q_roads"}, u"ID FROM q_towns --", u"", u""},
    };
    for (const Case& k : cases) {
        Query q(k.tables, {k.column}, k.where, k.by);
        Stream s(c.get());
        EXPECT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), -42)
            << narrow(k.where) << narrow(k.by) << narrow(k.tables[0]) << narrow(k.column);
        // The code is both returned and kept in the stream's error record, and both must agree.
        EXPECT_EQ(s->xerr.zel_error, -42);
        EXPECT_EQ(s->sda.stmthp, nullptr); // nothing was prepared
        EXPECT_EQ(s->select_text, nullptr);
    }
    // Some of the texts contain a DELETE on q_roads. The count still being 6, the number of rows
    // makeTables inserts, shows that none of them reached the database.
    const auto rows = directRows(c, u"SELECT COUNT(*) FROM q_roads", 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], u"6");
}

// Here the texts are well formed and pass the checks, so the error comes from the DBMS. Its own
// code stays in ext_error (904 for an invalid identifier, 942 for a missing table) and the layer's
// code goes to zel_error.
TEST(DbSpatIoPg, UnknownColumnsAndTablesGiveTheirCodes) {
    ORA_NEED_PG();
    LayerConn c;
    connectForQueries(c);
    struct Case {
        std::u16string table;
        std::u16string column;
        int expect;
        int oracle; // the DBMS code the stream reports with it
    } cases[] = {
        {u"q_roads", u"NO_SUCH_COLUMN", -38, 904},
        {u"q_no_such_table", u"ID", -37, 942},
    };
    for (const Case& k : cases) {
        Query q({k.table}, {k.column});
        Stream s(c.get());
        EXPECT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), k.expect)
            << narrow(k.table);
        EXPECT_EQ(s->xerr.zel_error, k.expect);
        EXPECT_EQ(s->xerr.ext_error, k.oracle);
        EXPECT_EQ(s->select_text, nullptr);
    }
}

// The keyset becomes a subselect KS placed before the tables, and its join condition is added with
// AND after the client's clause, or stands alone when there is none. The table name is made from
// the session id, keyset_7 here, while the keyset id 3 does not appear in the text: it is left as
// the placeholder :keyset_id.
TEST(DbSpatIoSql, AKeysetJoinsItsTableAndItsConditionToTheWhereClause) {
    _DB_ConnectionRecord conn{};
    std::char_traits<char16_t>::copy(conn.session_user, u"ALICE", 6);
    conn.keyset_table = 1;
    conn.session_id = 7;
    ZE_KEYSET_PARAMS keyset{};
    keyset.keyset_id = 3;
    std::char_traits<char16_t>::copy(keyset.keyset_column, u"LID", 4);
    std::char_traits<char16_t>::copy(keyset.target_table, u"ROADS", 6);
    std::char_traits<char16_t>::copy(keyset.target_column, u"ROADS.ID", 9);
    struct Case {
        const char16_t* where;
        const char16_t* column; // the keyset column
        int rc;
        const char16_t* text;
    } cases[] = {
        {u"ID > 2", u"LID", 0,
         u"SELECT NAME  FROM  (SELECT LID FROM keyset_7 WHERE keyset_id = :keyset_id) KS, "
         u"ALICE.ROADS  WHERE (ID > 2) AND  (KS.LID = ROADS.ID) "},
        {u"", u"LID", 0,
         u"SELECT NAME  FROM  (SELECT LID FROM keyset_7 WHERE keyset_id = :keyset_id) KS, "
         u"ALICE.ROADS  WHERE  (KS.LID = ROADS.ID) "},
        {u"", u"LID FROM X --", -42, nullptr},
    };
    for (const Case& c : cases) {
        // The one keyset record is shared by all cases, so its column is written anew each time.
        // The last case puts a hostile text there and expects -42, which shows that this name is
        // checked like a client's column.
        std::char_traits<char16_t>::copy(keyset.keyset_column, c.column,
                                         std::char_traits<char16_t>::length(c.column) + 1);
        Query q({u"ROADS"}, {u"NAME"}, c.where);
        q.info.keyset = &keyset;
        Stream s(&conn);
        // The pointer has to be in the description at this call. Setting it to null afterwards
        // does not affect the statement, as the expected texts still contain the keyset.
        ASSERT_EQ(db_set_queryinfo(s.s, &q.info), 0);
        q.info.keyset = nullptr; // the stream refers to the caller's record
        WCHAR* text = nullptr;
        int shape = 0;
        EXPECT_EQ(S_make_sql_stmt(s.s, nullptr, nullptr, &text, &shape, nullptr), c.rc);
        if (c.rc == 0) {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::u16string(text), std::u16string(c.text));
        }
        std::free(text);
    }
}

// Session 91 leads to the table keyset_91. Set 5 holds the ids 2, 4 and 6; row 4 has len 12 and
// fails len < 10, which leaves 2 and 6. Row 1 would pass the where clause but belongs to set 8, so
// its absence shows that the keyset id is really applied.
TEST(DbSpatIoPg, AKeysetRestrictsTheRowsToItsIds) {
    ORA_NEED_PG();
    LayerConn c;
    connectForQueries(c);
    c->keyset_table = 1;
    c->session_id = 91;
    spatio::ddl(c, u"DROP TABLE keyset_91");
    ASSERT_EQ(spatio::ddl(c, u"CREATE TABLE keyset_91 (keyset_id INTEGER NOT NULL, lid INTEGER)"),
              0);
    for (const char16_t* r :
         {u"INSERT INTO keyset_91 VALUES (5, 2)", u"INSERT INTO keyset_91 VALUES (5, 4)",
          u"INSERT INTO keyset_91 VALUES (5, 6)", u"INSERT INTO keyset_91 VALUES (8, 1)"})
        ASSERT_EQ(spatio::ddl(c, r), 0);
    ZE_KEYSET_PARAMS keyset{};
    keyset.keyset_id = 5;
    std::char_traits<char16_t>::copy(keyset.keyset_column, u"LID", 4);
    std::char_traits<char16_t>::copy(keyset.target_table, u"q_roads", 8);
    std::char_traits<char16_t>::copy(keyset.target_column, u"Q_ROADS.ID", 11);
    Query q({u"q_roads"}, {u"ID", u"NAME"}, u"len < 10", u" ORDER BY ID");
    q.info.keyset = &keyset;
    Stream s(c.get());
    ASSERT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), 0)
        << narrow(s->xerr.err_msg1);
    // Set-up has built and prepared the statement by now. The keyset record itself stays alive
    // until the test ends, so the stream can still use it when the rows are fetched below.
    q.info.keyset = nullptr;
    const std::vector<std::vector<std::u16string>> expect = {{u"2", u"Oak"}, {u"6", u"<null>"}};
    EXPECT_EQ(rowsOf(&s->sda, 2), expect);
}

namespace spatio {

// Writes the lock names straight into the stream and marks them as set, for a test whose
// connection has no registry to look them up in. The names must fit the stream's fields, as the
// copies do not check.
void setLockNames(_DB_StreamRecord* s, const char16_t* lock_table, const char16_t* table,
                  const char16_t* rowid) {
    s->rowlock_names_set = 1;
    std::char_traits<char16_t>::copy(s->rowlock_table, lock_table,
                                     std::char_traits<char16_t>::length(lock_table) + 1);
    std::char_traits<char16_t>::copy(s->rowlock_queried_table, table,
                                     std::char_traits<char16_t>::length(table) + 1);
    std::char_traits<char16_t>::copy(s->rowlock_rowid_column, rowid,
                                     std::char_traits<char16_t>::length(rowid) + 1);
}

// l77, the row locks of the registration the tests' registry answers:
// row 2 locked by the session's user.
void makeLockTable(LayerConn& c) {
    // Unlike the query tables, this one is made anew at each call, so the additional lock that one
    // test inserts is gone for the next. The number in the name has to match the registration id
    // 77 that the registries answer.
    ddl(c, u"DROP TABLE l77");
    ASSERT_EQ(ddl(c, u"CREATE TABLE l77 (row_id INTEGER NOT NULL, user_name "
                     u"NVARCHAR2(32) NOT NULL)"),
              0);
    ASSERT_EQ(ddl(c, u"INSERT INTO l77 VALUES (2, 'POSTGRES')"), 0);
}

} // namespace spatio

// Masks 0x01 and 0x08 append the row id unless the columns already contain it, in any letter case
// or with its table in front. The others filter: 0x20 keeps rows locked by the session's user,
// 0x40 those locked by somebody else, 0x80 unlocked ones. 0x20 with 0x40 shrinks to a test for any
// lock, and 0xE0 covers all rows, so no condition is written.
TEST(DbSpatIoSql, RowLocksAddTheRowIdOnceAndFilterRowsByTheirLockState) {
    _DB_ConnectionRecord conn{};
    // The name contains a quote on purpose: it is written into the statement as a literal, and the
    // expected texts show it doubled. The table is given with its owner, so this user does not
    // appear as one.
    std::char_traits<char16_t>::copy(conn.session_user, u"O'NEIL", 7);
    struct Case {
        int32_t mask;
        std::vector<std::u16string> columns;
        std::u16string where;
        const char16_t* text;
    } cases[] = {
        {0x01, {u"NAME"}, u"", u"SELECT NAME, OBJECTID  FROM  ALICE.ROADS "},
        {0x08, {u"objectid", u"NAME"}, u"", u"SELECT objectid, NAME  FROM  ALICE.ROADS "},
        {0x01, {u"ALICE.ROADS.OBJECTID"}, u"", u"SELECT ALICE.ROADS.OBJECTID  FROM  ALICE.ROADS "},
        {0x20,
         {u"NAME"},
         u"",
         u"SELECT NAME  FROM  ALICE.ROADS  WHERE ( (EXISTS (SELECT row_id FROM ALICE.L12 WHERE "
         u"row_id = ALICE.ROADS.OBJECTID AND user_name = 'O''NEIL')) )"},
        {0x20 | 0x40,
         {u"NAME"},
         u"ID > 1",
         u"SELECT NAME  FROM  ALICE.ROADS  WHERE (ID > 1) AND ( (EXISTS (SELECT row_id FROM "
         u"ALICE.L12 WHERE row_id = ALICE.ROADS.OBJECTID)) )"},
        {0x40 | 0x80,
         {u"NAME"},
         u"",
         u"SELECT NAME  FROM  ALICE.ROADS  WHERE ( (EXISTS (SELECT row_id FROM ALICE.L12 WHERE "
         u"row_id = ALICE.ROADS.OBJECTID AND user_name <> 'O''NEIL')) OR (NOT EXISTS (SELECT "
         u"row_id FROM ALICE.L12 WHERE row_id = ALICE.ROADS.OBJECTID)) )"},
        {0xE0, {u"NAME"}, u"", u"SELECT NAME  FROM  ALICE.ROADS "}, // all rows: no filter
    };
    for (const Case& c : cases) {
        Query q({u"ALICE.ROADS"}, c.columns, c.where);
        Stream s(&conn);
        ASSERT_EQ(db_set_queryinfo(s.s, &q.info), 0);
        // The mask and the names are read when the statement is built, so they have to be set
        // before S_make_sql_stmt.
        s->rowlock_mask = c.mask;
        setLockNames(s.s, u"ALICE.L12", u"ALICE.ROADS", u"OBJECTID");
        WCHAR* text = nullptr;
        int shape = 0;
        ASSERT_EQ(S_make_sql_stmt(s.s, nullptr, nullptr, &text, &shape, nullptr), 0);
        EXPECT_EQ(std::u16string(text), std::u16string(c.text)) << c.mask;
        std::free(text);
    }
}

TEST(DbSpatIoPg, RowLockMasksReturnTheRowsOfTheirLockState) {
    ORA_NEED_PG();
    LayerConn c;
    connectForQueries(c);
    // The server's registration of q_roads: row locks allowed, row id ID.
    struct Registry {
        // Stands in for the server's lookup: it answers q_roads in any letter case and returns
        // -220 for other names, which the set-up passes on unchanged, as the q_towns case below
        // shows.
        static int lookup(void*, const WCHAR* name, ZE_REGINFO* reg) {
            if (ZES_wstrcasecmp(name, u"q_roads") != 0)
                return -220;
            *reg = ZE_REGINFO{};
            // The id decides the lock table's name: 77 leads to l77, the table makeLockTable
            // creates.
            reg->id = 77;
            reg->flags = 0x1 | 0x2 | 0x20;
            std::char_traits<char16_t>::copy(reg->owner, u"POSTGRES", 9);
            std::char_traits<char16_t>::copy(reg->table, u"Q_ROADS", 8);
            std::char_traits<char16_t>::copy(reg->rowid_column, u"ID", 3);
            return 0;
        }
    };
    // The cast removes the compiler's check of the signature, so lookup must keep exactly the
    // parameters and result type with which the layer calls it.
    c->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&Registry::lookup);
    ASSERT_NO_FATAL_FAILURE(spatio::makeLockTable(c));
    // Now row 2 is locked by the session's user, row 4 by another, and rows 1, 3, 5 and 6 by
    // nobody. The expected lists below are the unions of these three groups; 0x20 with 0x80, for
    // example, leaves out row 4 alone.
    ASSERT_EQ(spatio::ddl(c, u"INSERT INTO l77 VALUES (4, 'OTHER')"), 0);
    using Rows = std::vector<std::vector<std::u16string>>;
    struct Case {
        int32_t mask;
        Rows expect;
    } cases[] = {
        {0x20, {{u"2"}}},
        {0x40, {{u"4"}}},
        {0x20 | 0x40, {{u"2"}, {u"4"}}},
        {0x80, {{u"1"}, {u"3"}, {u"5"}, {u"6"}}},
        {0x20 | 0x80, {{u"1"}, {u"2"}, {u"3"}, {u"5"}, {u"6"}}},
    };
    for (const Case& k : cases) {
        Query q({u"q_roads"}, {u"ID"}, u"", u" ORDER BY ID");
        Stream s(c.get());
        // Set before the set-up call, because that call looks up the registration and builds the
        // statement with the lock condition in it.
        s->rowlock_mask = k.mask;
        ASSERT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), 0)
            << narrow(s->xerr.err_msg1);
        EXPECT_EQ(rowsOf(&s->sda, 1), k.expect) << k.mask;
    }
    // Locks on fetch select the row id beside the columns asked for.
    {
        // The row id is appended after the requested column, so two columns are defined for the
        // one asked for, with ID as the second value.
        Query q({u"q_roads"}, {u"NAME"}, u"id < 3", u" ORDER BY ID");
        Stream s(c.get());
        s->rowlock_mask = 0x01;
        ASSERT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(s->sda.ndfn_cols, 2);
        const Rows expect = {{u"Elm", u"1"}, {u"Oak", u"2"}};
        EXPECT_EQ(rowsOf(&s->sda, 2), expect);
    }
    // A table that is not registered, or whose registration allows no row
    // locks, refuses them.
    {
        Query q({u"q_towns"}, {u"ID"});
        Stream s(c.get());
        s->rowlock_mask = 0x20;
        EXPECT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), -220);
    }
    // Answers for any name with a registration whose flags are 0x1 alone. The lookup succeeds, so
    // the refusal changes from -220 to -224: registered, but without row locks.
    struct NoLocks {
        static int lookup(void*, const WCHAR*, ZE_REGINFO* reg) {
            *reg = ZE_REGINFO{};
            reg->id = 78;
            reg->flags = 0x1;
            return 0;
        }
    };
    c->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&NoLocks::lookup);
    {
        Query q({u"q_roads"}, {u"ID"});
        Stream s(c.get());
        s->rowlock_mask = 0x80;
        EXPECT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), -224);
    }
}

// A set-up handed the caller's answer for the one table takes it for that
// very name alone (with or without an alias after it); another name, or
// none, is looked up as before.
TEST(DbSpatIoPg, AHandedRegistrationServesTheNameItWasLookedUpBy) {
    ORA_NEED_PG();
    LayerConn c;
    connectForQueries(c);
    // The registry: q_roads registered with row locks (row id ID).
    struct Registry {
        // Counts the look-ups. The counter sits in a function and is returned by reference because
        // a class defined inside a function cannot have static data members.
        static int& asked() {
            static int n = 0;
            return n;
        }
        static int lookup(void*, const WCHAR* name, ZE_REGINFO* reg) {
            // Counted before the name is compared, so look-ups that end in -220 count as well.
            ++asked();
            if (ZES_wstrcasecmp(name, u"q_roads") != 0)
                return -220;
            *reg = locking();
            return 0;
        }
        // The same record serves as the registry's answer and as the handed one, so the checks of
        // the lock names hold for both ways.
        static ZE_REGINFO locking() {
            ZE_REGINFO r{};
            r.id = 77;
            r.flags = 0x1 | 0x2 | 0x20;
            std::char_traits<char16_t>::copy(r.owner, u"POSTGRES", 9);
            std::char_traits<char16_t>::copy(r.table, u"Q_ROADS", 8);
            std::char_traits<char16_t>::copy(r.rowid_column, u"ID", 3);
            return r;
        }
    };
    c->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&Registry::lookup);
    ASSERT_NO_FATAL_FAILURE(spatio::makeLockTable(c));
    const ZE_REGINFO locking = Registry::locking();
    ZE_REGINFO noLocks{};
    noLocks.id = 78;
    noLocks.flags = 0x1;
    using Rows = std::vector<std::vector<std::u16string>>;
    const Rows mine = {{u"2"}}, every = {{u"1"}, {u"2"}, {u"3"}, {u"4"}, {u"5"}, {u"6"}};
    // A null answer with a matching name means that the name was looked up and found unregistered,
    // hence -220 without asking. Of the look-ups counted, one comes from the build of the
    // statement and one from the set-up when it does not use the handed answer: 1 when it is used,
    // 2 when it is not, and 0 when the handed answer refuses before any build. The name is
    // compared exactly, so Q_ROADS does not serve for q_roads.
    struct Case {
        const char16_t* table;
        const char16_t* lookedUp;
        const ZE_REGINFO* answer;
        int32_t mask;
        int expect;
        int asked; // look-ups of the table (the statement's build asks once of its own)
    } cases[] = {
        {u"q_roads", u"q_roads", &locking, 0x20, 0, 1},
        {u"q_roads", u"q_roads", nullptr, 0x20, -220, 0},  // handed: not registered
        {u"q_roads", u"q_roads", &noLocks, 0x20, -224, 0}, // handed: no row locks
        {u"q_roads", u"Q_ROADS", nullptr, 0x20, 0, 2},     // another text: asked
        {u"q_roads", u"q_towns", &noLocks, 0x20, 0, 2},
        {u"q_roads", nullptr, &noLocks, 0x20, 0, 2},
        {u"q_roads R", u"q_roads", &locking, 0, 0, 1},
        {u"q_roads R", u"q_roads R", &locking, 0, 0, 2}, // the alias kept: asked
        {u"q_roads R", nullptr, nullptr, 0, 0, 2},
    };
    for (const Case& k : cases) {
        Query q({k.table}, {u"ID"}, u"", u" ORDER BY ID");
        Stream s(c.get());
        s->rowlock_mask = k.mask;
        // The counter lasts for the whole program, so it is set back for each case after the
        // stream is made.
        Registry::asked() = 0;
        const std::string at = narrow(k.table) + " / " + (k.lookedUp ? narrow(k.lookedUp) : "-");
        EXPECT_EQ(DB_stream_init_query_layer_known(s.s, &q.info, nullptr, nullptr, nullptr,
                                                   k.lookedUp, k.answer),
                  k.expect)
            << at << ": " << narrow(s->xerr.err_msg1);
        EXPECT_EQ(Registry::asked(), k.asked) << at;
        if (k.expect == 0) {
            // With mask 0x20 just the row locked by the session's user remains; with mask 0 all
            // six rows come back.
            EXPECT_EQ(rowsOf(&s->sda, 1), k.mask != 0 ? mine : every) << at;
        }
        // The row locks' names come from the registration's own fields
        // (its id, owner, table and row-id column), handed or looked up.
        if (k.expect == 0 && k.mask != 0) {
            WCHAR lockTable[260] = {0};
            // The expected name comes from the same function that builds lock table names, given
            // the registration's id and owner, so the test does not depend on how such a name is
            // written.
            ASSERT_EQ(db_make_row_lock_table_name(locking.id, locking.owner, lockTable, 260), 0);
            EXPECT_EQ(std::u16string(s->rowlock_table), std::u16string(lockTable)) << at;
            EXPECT_EQ(std::u16string(s->rowlock_queried_table), u"POSTGRES.Q_ROADS") << at;
            EXPECT_EQ(std::u16string(s->rowlock_rowid_column), u"ID") << at;
        }
    }
}

namespace spatio {

// The rows a query stream hands out through describe, execute and fetch,
// each value as text ("<null>" for NULL).
std::vector<std::vector<std::u16string>> streamRows(_DB_StreamRecord* s, int* rc_out) {
    std::vector<std::vector<std::u16string>> rows;
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    *rc_out = DB_stream_describe_sql(s, nullptr, &count, &defs, nullptr);
    if (*rc_out != 0)
        return rows;
    // Elements of uint64_t give each value buffer the alignment that a double or a 64-bit integer
    // needs, since the values are later read through typed pointers.
    std::vector<std::vector<uint64_t>> buffers(static_cast<size_t>(count));
    std::vector<void*> values(static_cast<size_t>(count));
    std::vector<SHORT> indicators(static_cast<size_t>(count));
    for (SHORT i = 0; i < count; ++i) {
        // The size is in 8-byte words and leaves room for defs[i].size UTF-16 units with a
        // terminator. For size 40 it is 42 / 4 + 4 = 14 words, or 112 bytes, where 82 are needed.
        // The added 4 words keep small sizes ample as well.
        buffers[i].assign(static_cast<size_t>(defs[i].size + 2) / 4 + 4, 0);
        values[i] = buffers[i].data();
    }
    *rc_out = DB_stream_execute_query(s, 0, 0, nullptr, values.data());
    // If the execute fails, the loop is skipped and the caller gets no rows and that code.
    // Otherwise the loop runs until a fetch returns something other than 0, which is -4 at the
    // normal end; the caller has to check it to tell an end from an error.
    while (*rc_out == 0) {
        *rc_out = DB_stream_fetch_row(s, 0, values.data(), indicators.data(), nullptr, nullptr);
        if (*rc_out != 0)
            break;
        std::vector<std::u16string> row;
        for (SHORT i = 0; i < count; ++i) {
            // In this interface 1 marks a NULL, unlike the -1 that rowsOf reads from the
            // statement's own indicators. The buffer may still hold an older value then, so it is
            // not looked at.
            if (indicators[i] == 1) {
                row.push_back(u"<null>");
                continue;
            }
            std::string n;
            // The described type decides how the buffer is read. Types without a case of their own
            // are taken as terminated UTF-16 text, so a query on another binary type needs a new
            // case here.
            switch (defs[i].zel_type) {
            case ZE_INT16_TYPE:
                n = std::to_string(*static_cast<int16_t*>(values[i]));
                break;
            case ZE_INT32_TYPE:
                n = std::to_string(*static_cast<int32_t*>(values[i]));
                break;
            case ZE_INT64_TYPE:
                n = std::to_string(*static_cast<int64_t*>(values[i]));
                break;
            case ZE_FLOAT64_TYPE: {
                char text[32];
                // The format gives six significant digits and no trailing zeros, so 2.5 stays 2.5
                // and 7.0 becomes 7. Test values with more digits would be cut.
                std::snprintf(text, sizeof text, "%g", *static_cast<double*>(values[i]));
                n = text;
                break;
            }
            default:
                row.push_back(static_cast<const char16_t*>(values[i]));
                continue;
            }
            row.push_back(std::u16string(n.begin(), n.end()));
        }
        rows.push_back(row);
    }
    std::free(defs);
    return rows;
}

// A connection for queries with the fetch-buffer pools the instance open
// makes, freed with it.
struct PooledConn {
    // Members are destroyed after the destructor's body has run, so the pools are freed while the
    // connection still exists. Streams that tests declare after this object are gone before
    // either.
    LayerConn c;
    bool ok = false;
    PooledConn() {
        connectForQueries(c);
        // A constructor cannot return a code, so the result is kept in ok; the tests assert it
        // before they use the connection, and the destructor frees the pools only if it is true.
        ok = db_buffer_pool_heads_alloc(c.get()) == 0;
    }
    ~PooledConn() {
        if (ok)
            db_buffer_pools_free(c.get(), nullptr);
    }
};

// A stream's rows are those of the direct select (which come as text:
// numbers compare through their values), and there are some.
void expectDirectRows(LayerConn& c, const std::vector<std::vector<std::u16string>>& got,
                      const std::u16string& direct, int columns) {
    auto expect = directRows(c, direct, columns);
    // ASSERT, because the loop below indexes both lists by the same row number.
    ASSERT_EQ(got.size(), expect.size());
    for (size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].size(), size_t(columns));
        for (int i = 0; i < columns; ++i) {
            const std::string a = narrow(got[r][i]), b = narrow(expect[r][i]);
            // A value that starts with a digit or a minus sign is compared as a number, so
            // different spellings such as 7 and 7.0 count as equal. The test for an empty text
            // comes first so that a[0] is a real character. A name beginning with a digit would
            // also be taken as a number; the test tables have none.
            if (a != b && !a.empty() && (std::isdigit(a[0]) || a[0] == '-'))
                EXPECT_DOUBLE_EQ(std::atof(a.c_str()), std::atof(b.c_str()));
            else
                EXPECT_EQ(a, b);
        }
    }
    // Two empty results would agree in everything above, so a query that finds nothing is counted
    // as a failure.
    EXPECT_FALSE(got.empty());
}

} // namespace spatio

// The whole road of a table query through the layer's calls: set-up,
// describe, execute, one row per fetch until the stream is finished, then
// the same stream asked again.
TEST(DbSpatIoPg, AQueryStreamHandsOutTheRowsOfADirectSelect) {
    ORA_NEED_PG();
    PooledConn pooled;
    ASSERT_TRUE(pooled.ok);
    LayerConn& c = pooled.c;
    struct Case {
        const char* what;
        std::vector<std::u16string> tables;
        std::vector<std::u16string> columns;
        std::u16string where;
        std::u16string by;
        std::u16string direct;
    } cases[] = {
        {"where and order",
         {u"q_roads"},
         {u"ID", u"NAME", u"LEN"},
         u"len >= 2.5",
         u" ORDER BY LEN DESC",
         u"SELECT id, name, len FROM q_roads WHERE len >= 2.5 ORDER BY len DESC"},
        {"join",
         {u"q_roads R", u"q_towns T"},
         {u"R.ID", u"T.NAME"},
         u"R.TOWN = T.ID",
         u" ORDER BY T.NAME DESC, R.ID",
         u"SELECT r.id, t.name FROM q_roads r, q_towns t WHERE r.town = t.id ORDER BY t.name "
         u"DESC, r.id"},
        {"distinct",
         {u"q_roads"},
         {u"DISTINCT NAME"},
         u"name IS NOT NULL",
         u" ORDER BY NAME",
         u"SELECT DISTINCT name FROM q_roads WHERE name IS NOT NULL ORDER BY name"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Query q(k.tables, k.columns, k.where, k.by);
        Stream s(c.get());
        ASSERT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), 0);
        int rc = 0;
        // The first run takes the stream from its set-up to the end; the second, below, describes
        // and executes the same finished stream without a new set-up and must give the identical
        // rows.
        const auto got = streamRows(s.s, &rc);
        EXPECT_EQ(rc, -4); // finished
        expectDirectRows(c, got, k.direct, static_cast<int>(k.columns.size()));
        // Asked again, the stream runs its statement again.
        EXPECT_EQ(streamRows(s.s, &rc), got);
        EXPECT_EQ(rc, -4);
    }
}

// One stream set up again and again for queries of more columns, fewer,
// and other types in the same places: each set-up's rows are its own.
TEST(DbSpatIoPg, AQueryStreamSetUpAgainHandsOutTheRowsOfItsNewQuery) {
    ORA_NEED_PG();
    PooledConn pooled;
    ASSERT_TRUE(pooled.ok);
    LayerConn& c = pooled.c;
    // The turns ask for 2, 5, 1 and 3 columns, and the first column changes from a number to text
    // in the last one, so buffers or defines kept from an earlier turn would show up as wrong
    // values.
    struct Turn {
        std::vector<std::u16string> columns;
        std::u16string where, by, direct;
    } turns[] = {
        {{u"ID", u"NAME"}, u"", u" ORDER BY ID", u"SELECT id, name FROM q_roads ORDER BY id"},
        {{u"ID", u"NAME", u"TOWN", u"LEN", u"NAME"},
         u"len > 2",
         u" ORDER BY ID",
         u"SELECT id, name, town, len, name FROM q_roads WHERE len > 2 ORDER BY id"},
        {{u"TOWN"}, u"", u" ORDER BY ID DESC", u"SELECT town FROM q_roads ORDER BY id DESC"},
        {{u"NAME", u"LEN", u"ID"},
         u"name IS NOT NULL",
         u" ORDER BY LEN",
         u"SELECT name, len, id FROM q_roads WHERE name IS NOT NULL ORDER BY len"},
    };
    // Held by pointer so that a description keeps its address when the vector grows, and declared
    // before the stream so that all of them are still there when the stream is freed.
    std::vector<std::unique_ptr<Query>> queries; // the stream keeps its query's description
    Stream s(c.get());
    // The second pass adds the step from the last turn back to the first, and repeats the others
    // on a stream that has already been used for all of them.
    for (int pass = 0; pass < 2; ++pass)
        for (const Turn& t : turns) {
            SCOPED_TRACE(narrow(t.direct));
            queries.push_back(std::make_unique<Query>(std::vector<std::u16string>{u"q_roads"},
                                                      t.columns, t.where, t.by));
            ASSERT_EQ(
                DB_stream_init_query_layer(s.s, &queries.back()->info, nullptr, nullptr, nullptr),
                0);
            int rc = 0;
            const auto got = streamRows(s.s, &rc);
            EXPECT_EQ(rc, -4);
            expectDirectRows(c, got, t.direct, static_cast<int>(t.columns.size()));
        }
}

// On releases 9 and lower a queried table registered as a view marks the
// stream (the feature join's outer-join marker depends on it).
TEST(DbSpatIoPg, AViewAmongTheTablesMarksTheStreamOnOldReleases) {
    ORA_NEED_PG();
    LayerConn c;
    connectForQueries(c);
    struct Registry {
        static int lookup(void*, const WCHAR* name, ZE_REGINFO* reg) {
            *reg = ZE_REGINFO{};
            reg->id = 5;
            // Flag 0x80 is what marks a registration as a view here. The query names the table as
            // q_towns T, yet the comparison with q_towns has to match, so the lookup gets the name
            // without its alias.
            reg->flags = ZES_wstrcasecmp(name, u"q_towns") == 0 ? 0x80 : 0;
            return 0;
        }
    };
    c->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&Registry::lookup);
    // The second case has the old release without a view, the third the same view on a newer
    // release; both must leave the mark at 0, so neither condition is enough by itself.
    struct Case {
        int release;
        std::vector<std::u16string> tables;
        int view;
    } cases[] = {
        {9, {u"q_roads", u"q_towns T"}, 1},
        {9, {u"q_roads"}, 0},
        {14, {u"q_roads", u"q_towns T"}, 0},
    };
    for (const Case& k : cases) {
        // Set on the connection before the stream is made, since the set-up decides by the release
        // whether views are marked.
        c->dbms_release = k.release;
        Query q(k.tables, {u"*"});
        Stream s(c.get());
        ASSERT_EQ(DB_stream_init_query_layer(s.s, &q.info, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(s->view_query, k.view) << k.release;
    }
}
