// Query streams over plain tables on the test cluster: a table with a column
// of each engine type filled with plain SQL, queried through the layer's
// stream (column subsets, where clauses, orders, NULLs, long texts and large
// values, rows larger and smaller than the row buffer), every row compared
// with PostgreSQL's own answer to the same query; refused queries; a stream
// used for a second query.

#include <libpq-fe.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "Db2CliFaults.h"
#include "Db2StreamEnv.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance_road.h"
#include "dbquery.h"
#include "dbstream.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelutil.h"
#include "zelwire.h"
#include "zelwstr.h"

using db2test::Db2TestDb;
using db2test::narrow;
using db2test::w;

namespace {

// The table, made once: ids 1..40 with NULLs in every nullable column on
// every fifth row, and rows 41..46 with large values around the segment and
// buffer sizes (59999, 60000, 60001 bytes, 1000001 bytes, an empty value).
void dqtMakeTable() {
    // Shared by the whole test process: the first test to come here makes the tables and the later
    // ones return at once. A failed exec leaves it false, so the next test tries again.
    static bool made = false;
    if (made)
        return;
    // Rows 1 to 40 are made so that each type gets telling values: row 1 has c_small -19 and c_dec
    // -2.75, c_big no longer fits 32 bits from row 3 on (3000000021), and texts grow with the id.
    // In UTF-16 the texts of rows 41 to 43 take 59998, 60000 and 60002 bytes. Rows 41 to 46 leave
    // the columns they do not name NULL. qt_names gets the ids 2, 5, 8, 11, 14, 17 and 20.
    made = Db2TestDb::get().exec(
        "CREATE TABLE zel.qt_all (c_int integer NOT NULL, c_small smallint, c_big bigint, "
        "c_real real, c_dec numeric(6,2), c_double double precision, c_varchar varchar(40), c_char "
        "char(6), "
        "c_ngraphic sysibm.vargraphic, c_date date, c_ts timestamp, c_clob text, c_blob bytea); "
        "ALTER TABLE zel.qt_all OWNER TO zel; "
        "INSERT INTO zel.qt_all SELECT i, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE i - 20 END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE i::bigint * 1000000007 END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE i / 3.0 END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE i / 4.0 - 3 END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE i * 1.25e10 + 0.125 END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE 'name ' || i END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE 'c' || i END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE 'wide ' || i END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE DATE '2020-01-31' + i END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE TIMESTAMP '2021-06-30 23:59:58' + i * "
        "INTERVAL '1 hour 1 second' END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE repeat('text' || i, i) END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE decode(repeat(lpad(to_hex(i), 2, '0'), i * 3), "
        "'hex') END FROM generate_series(1, 40) i; "
        "INSERT INTO zel.qt_all (c_int, c_clob, c_blob) VALUES "
        "(41, repeat('x', 29999), decode(repeat('a5', 59999), 'hex')), "
        "(42, repeat('y', 30000), decode(repeat('5a', 60000), 'hex')), "
        "(43, repeat('z', 30001), decode(repeat('01', 60001), 'hex')), "
        "(44, repeat('abcdefghij', 50000) || 'Z', "
        "decode(repeat('00ff10ab', 250000) || '7e', 'hex')), "
        "(45, 'short', ''::bytea), (46, NULL, decode('00', 'hex')); "
        "CREATE TABLE zel.qt_names (c_int integer, label varchar(10)); "
        "ALTER TABLE zel.qt_names OWNER TO zel; "
        "INSERT INTO zel.qt_names SELECT i, 'label ' || i FROM generate_series(2, 20, 3) i");
    ASSERT_TRUE(made);
}

// Writes two lower-case digits a byte, high half first, the form PostgreSQL's encode(..., 'hex')
// gives, so a byte 0xA5 becomes "a5" on both sides. No bytes give an empty string.
std::string dqtHex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
    return out;
}

// Nine significant digits tell any two floats apart and seventeen any two doubles, so equal texts
// mean equal values. Both sides of a comparison must use the same width.
std::string dqtNum(double v, bool single) {
    char text[64];
    std::snprintf(text, sizeof text, single ? "%.9g" : "%.17g", v);
    return text;
}

// One column of a case: the name the layer's query gives, and the
// expression that gives PostgreSQL's answer in the test's text form.
struct Col {
    // Also sent as it stands into the layer's column list, so it has to pass the layer's column
    // check; an expression such as COUNT(*) does.
    const char* layer;
    // Differs from the layer's name where PostgreSQL's own text would not look like the text that
    // rows() builds, as for dates and empty values.
    const char* pg;
};

// PostgreSQL's answer: one text per cell ("<null>" for NULL), numbers of
// the engine's float types normalised as the layer's cells are.
std::vector<std::vector<std::string>> dqtPgRows(const std::string& sql,
                                                const std::vector<LONG>& types) {
    std::vector<std::vector<std::string>> rows;
    std::string error;
    // The query goes through libpq and not through the layer, so the expected rows do not depend
    // on the code under test. The result is owned here and released by PQclear below.
    PGresult* r = db2tpl::run(Db2TestDb::get().host, Db2TestDb::get().database, sql, &error);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << error << sql;
    // EXPECT_EQ does not leave the function, so the loop tests the status again: after a failed
    // query no cell is read and the caller gets an empty list.
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
        std::vector<std::string> row;
        for (int j = 0; j < PQnfields(r); ++j) {
            if (PQgetisnull(r, i, j)) {
                row.push_back("<null>");
                continue;
            }
            const char* v = PQgetvalue(r, i, j);
            // The types come from the layer's describe. A column past their end gets 0 instead of
            // a read outside the vector.
            const LONG t = j < int(types.size()) ? types[j] : 0;
            // The text is parsed and printed again by dqtNum because the two sides may write the
            // same number differently. A real goes through strtof, so it is rounded to a float
            // once, as the layer's cell is.
            if (t == ZE_FLOAT64_TYPE)
                row.push_back(dqtNum(std::strtod(v, nullptr), false));
            else if (t == ZE_FLOAT32_TYPE)
                row.push_back(dqtNum(std::strtof(v, nullptr), true));
            else
                row.push_back(v);
        }
        rows.push_back(row);
    }
    PQclear(r);
    return rows;
}

// An open instance with one stream.
struct QueryEnv : db2test::Db2StreamEnv {
    explicit QueryEnv(int32_t attribute_bytes = 0) : Db2StreamEnv("query", attribute_bytes) {}

    // Sets the query up: 0 or the set-up's code.
    int setUp(const char* table, const std::vector<std::string>& columns, const char* where,
              const char* by) {
        // Naming the vector type picks the overload below; this one serves the tests that query a
        // single table.
        return setUp(std::vector<std::string>{table}, columns, where, by);
    }
    int setUp(const std::vector<std::string>& tables, const std::vector<std::string>& columns,
              const char* where, const char* by, const ZE_KEYSET_PARAMS* keyset = nullptr) {
        // Plays the client's part: fills a query info as a client would, hands it to the stream
        // and clears it. A null where or by stays a null pointer in the info, which is not the
        // same input as an empty text.
        _ZE_QueryInfo info;
        ZES_initialize_queryinfo(&info);
        if (keyset != nullptr) {
            // The info gets its own copy from the ZES allocator, so clearing it later does not
            // touch the caller's struct, which a test may use for a second set-up.
            info.keyset = static_cast<ZE_KEYSET_PARAMS*>(ZES_calloc(1, sizeof *keyset));
            *info.keyset = *keyset;
        }
        EXPECT_EQ(ZES_construct_alloc(LONG(tables.size()), &info.construct), 0);
        for (size_t i = 0; i < tables.size(); ++i)
            ZES_wstrcpy(info.construct->tables[i], w(tables[i]).c_str());
        // A string cannot be built from a null pointer, so an empty one stands in; the test of
        // where below still decides whether a clause is set at all.
        const std::u16string wh = w(where ? where : "");
        if (where != nullptr) {
            // calloc with one unit more than the text leaves room for the terminating zero that
            // ZES_wstrcpy writes.
            info.construct->where = static_cast<WCHAR*>(ZES_calloc(wh.size() + 1, sizeof(WCHAR)));
            ZES_wstrcpy(info.construct->where, wh.c_str());
            // A value for every marker, as the client counts them.
            info.num_parameters = SHORT(std::count(wh.begin(), wh.end(), u'?'));
        }
        const std::u16string b = w(by ? by : "");
        if (by != nullptr) {
            info.by_clause = static_cast<WCHAR*>(ZES_calloc(b.size() + 1, sizeof(WCHAR)));
            ZES_wstrcpy(info.by_clause, b.c_str());
        }
        // Each column string gets the same fixed room of ZE_QUERYINFO_COLUMN_UNITS, so a column
        // text in a test must fit it with its terminator.
        EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, LONG(columns.size()),
                                             ZE_QUERYINFO_COLUMN_UNITS),
                  0);
        info.num_columns = LONG(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            ZES_wstrcpy(info.columns[i], w(columns[i]).c_str());
        // Part of the refusals show here already, and the rest when rows() describes and runs the
        // statement, so a test of a refusal has to look at both codes.
        const int rc = DB_stream_init_query_layer(s, &info, nullptr, nullptr, nullptr);
        // Cleared whether the set-up worked or not, and before any describe or execute: from here
        // on the stream has to work from what it took during the set-up.
        ZES_queryinfo_clear(&info);
        return rc;
    }

    // Describes, executes and fetches every row as the test's texts.
    int rows(std::vector<std::vector<std::string>>* out, std::vector<LONG>* types) {
        // Can be called again after one setUp: it describes and executes afresh each time. Rows
        // are appended to out, while types is replaced.
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        _ZE_LayerRecord** layers = nullptr;
        int rc = DB_stream_describe_sql(s, nullptr, &n, &defs, &layers);
        if (rc != 0)
            return rc;
        types->clear();
        const size_t count = static_cast<size_t>(n);
        // The three vectors get their full size here and are not resized later, because values
        // keeps raw pointers into store and blobs. A plain column's value points straight at its
        // bytes; a large one's points at its ZE_BLOB_INFO, whose blob_buffer points at the bytes.
        std::vector<std::vector<unsigned char>> store(count);
        std::vector<void*> values(count);
        std::vector<ZE_BLOB_INFO> blobs(count);
        for (int i = 0; i < n; ++i) {
            types->push_back(defs[i].zel_type);
            const LONG t = defs[i].zel_type;
            // Sixteen bytes hold any of the integer and float types read below. Strings need two
            // bytes a unit and a terminator, so a size of 40 gives 82 bytes.
            size_t bytes = 16;
            if (t == ZE_STRING_TYPE || t == ZE_NSTRING_TYPE)
                bytes = size_t(defs[i].size + 1) * 2;
            else if (t == ZE_DATE_TYPE)
                bytes = sizeof(struct tm);
            else if (t == ZE_BLOB_TYPE || t == ZE_CLOB_TYPE || t == ZE_NCLOB_TYPE)
                bytes = DB_QUERY_SEGMENT_BYTES;
            store[size_t(i)].assign(bytes, 0);
            values[size_t(i)] = store[size_t(i)].data();
            if (t == ZE_BLOB_TYPE || t == ZE_CLOB_TYPE || t == ZE_NCLOB_TYPE) {
                blobs[size_t(i)].blob_buffer = reinterpret_cast<CHAR*>(store[size_t(i)].data());
                values[size_t(i)] = &blobs[size_t(i)];
            }
        }
        // A failure here skips the fetch loop and still passes the two frees at the end.
        rc = DB_stream_execute_query(s, 0, 0, nullptr, nullptr);
        std::vector<SHORT> ind(count + 1);
        std::vector<unsigned char> piece(DB_QUERY_SEGMENT_BYTES);
        while (rc == 0) {
            LONG row_id = 0;
            rc = DB_stream_fetch_row(s, 0, values.data(), ind.data(), nullptr, &row_id);
            if (rc != 0)
                break;
            std::vector<std::string> row;
            for (int i = 0; i < n; ++i) {
                const void* v = values[size_t(i)];
                // The indicator is 1 for NULL and 2 for a value. The cell of a NULL is not looked
                // at, since the buffer may still hold the row before.
                if (ind[size_t(i)] == 1) {
                    row.push_back("<null>");
                    continue;
                }
                EXPECT_EQ(ind[size_t(i)], 2);
                char text[64];
                switch (defs[i].zel_type) {
                case ZE_INT16_TYPE:
                    row.push_back(std::to_string(*static_cast<const int16_t*>(v)));
                    break;
                case ZE_INT32_TYPE:
                    row.push_back(std::to_string(*static_cast<const int32_t*>(v)));
                    break;
                case ZE_INT64_TYPE:
                    row.push_back(std::to_string(*static_cast<const int64_t*>(v)));
                    break;
                case ZE_FLOAT32_TYPE:
                    row.push_back(dqtNum(*static_cast<const float*>(v), true));
                    break;
                case ZE_FLOAT64_TYPE:
                    row.push_back(dqtNum(*static_cast<const double*>(v), false));
                    break;
                case ZE_STRING_TYPE:
                case ZE_NSTRING_TYPE:
                    row.push_back(narrow(static_cast<const WCHAR*>(v)));
                    break;
                case ZE_DATE_TYPE:
                    // A date and a timestamp both arrive as struct tm, so a date prints with the
                    // time 00:00:00; the PostgreSQL expression for c_date adds the same tail.
                    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S",
                                  static_cast<const struct tm*>(v));
                    row.push_back(text);
                    break;
                default: {
                    // The first segment with the row, the rest in pieces.
                    const auto* blob = static_cast<const ZE_BLOB_INFO*>(v);
                    // blob_length counts the bytes that came with the row, which the check below
                    // holds to one segment; a longer value is completed by the loop.
                    std::vector<unsigned char> all(blob->blob_buffer,
                                                   blob->blob_buffer + blob->blob_length);
                    EXPECT_LE(blob->blob_length, LONG(DB_QUERY_SEGMENT_BYTES));
                    // got starts at 1 just to enter the loop. Each call goes on where the last one
                    // stopped, and a piece of 0 bytes marks the end of the value, so a value that
                    // came whole with the row still costs one call.
                    for (LONG got = 1; got > 0;) {
                        EXPECT_EQ(DB_stream_get_blob_segment(s, SHORT(i), DB_QUERY_SEGMENT_BYTES,
                                                             &got, piece.data()),
                                  0);
                        all.insert(all.end(), piece.begin(), piece.begin() + got);
                    }
                    // Bytes are compared as hex. Texts arrive as UTF-16, so two bytes make one
                    // unit, and they are joined before narrowing because a piece alone need not be
                    // a whole text.
                    if (defs[i].zel_type == ZE_BLOB_TYPE) {
                        row.push_back(dqtHex(all.data(), all.size()));
                    } else {
                        std::u16string u(all.size() / 2, u'\0');
                        std::memcpy(&u[0], all.data(), u.size() * 2);
                        row.push_back(narrow(u.c_str()));
                    }
                }
                }
            }
            out->push_back(row);
        }
        // The describe call hands both arrays to its caller, who frees them with plain free.
        std::free(defs);
        std::free(layers);
        // A fetch past the last row gives -4, which is the normal way out of the loop and so
        // counts as success; any other code goes to the test.
        return rc == -4 ? 0 : rc;
    }

    // The log is written through a buffered FILE, so it is flushed before the file is opened a
    // second time for reading. The text is the whole log, earlier queries included, or empty when
    // the file cannot be opened.
    std::string logText() {
        std::fflush(log.file);
        std::FILE* f = std::fopen((dir + "/etc/query.log").c_str(), "r");
        std::string t;
        if (f != nullptr) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                t.append(buf, n);
            std::fclose(f);
        }
        return t;
    }
};

// A macro and not a function, because a failing ASSERT returns from the function it stands in:
// here it must end the test itself, before a null stream is used.
#define DQT_OPEN(env)                                                                              \
    DB2_NEED_PG();                                                                                 \
    dqtMakeTable();                                                                                \
    ASSERT_EQ((env).open_rc, 0);                                                                   \
    ASSERT_NE((env).s, nullptr)

struct Case {
    const char* label;
    std::vector<Col> columns;
    const char* where; // the same text on both sides
    const char* by;    // the layer's by clause; PostgreSQL gets it as written
};

// Builds PostgreSQL's query from the same case the layer gets: for the descending case it reads
// "SELECT c_varchar, c_int, c_double, c_dec FROM zel.qt_all WHERE c_int BETWEEN 3 AND 27 ORDER BY
// C_INT DESC". The two answers are then compared cell by cell, in order.
void dqtRun(QueryEnv& env, const Case& c) {
    std::vector<std::string> names;
    std::string pg = "SELECT ";
    for (size_t i = 0; i < c.columns.size(); ++i) {
        names.push_back(c.columns[i].layer);
        pg += (i ? ", " : "") + std::string(c.columns[i].pg);
    }
    pg += " FROM zel.qt_all";
    if (c.where != nullptr)
        pg += std::string(" WHERE ") + c.where;
    // The clause brings its own leading space. Its upper-case column names work on both sides,
    // since PostgreSQL folds unquoted names to lower case.
    if (c.by != nullptr)
        pg += c.by;
    ASSERT_EQ(env.setUp("ZEL.QT_ALL", names, c.where, c.by), 0) << c.label << env.logText();
    std::vector<std::vector<std::string>> got;
    std::vector<LONG> types;
    ASSERT_EQ(env.rows(&got, &types), 0) << c.label << env.logText();
    // The layer's rows come first because PostgreSQL's cells are normalised by the types that the
    // layer's describe found.
    const auto expected = dqtPgRows(pg, types);
    // Must be fatal: the loop below indexes both lists by the same row number.
    ASSERT_EQ(got.size(), expected.size()) << c.label;
    for (size_t r = 0; r < got.size(); ++r)
        ASSERT_EQ(got[r], expected[r]) << c.label << " row " << r;
    // Ends the query so that the next case can set up another one on the same stream.
    DB_stream_close(env.s, 0, 1);
}

// The plain columns use one text for both sides, as their PostgreSQL text already has the form of
// the layer's cell.
const Col kInt{"c_int", "c_int"};
const Col kSmall{"c_small", "c_small"};
const Col kBig{"c_big", "c_big"};
const Col kReal{"c_real", "c_real"};
const Col kDec{"c_dec", "c_dec"};
const Col kDouble{"c_double", "c_double"};
const Col kVarchar{"c_varchar", "c_varchar"};
// PostgreSQL returns a char(6) padded with blanks, 'c1' as "c1" and four blanks, and the
// comparison is exact, so the layer has to keep the padding.
const Col kChar{"c_char", "c_char"};
const Col kNgraphic{"c_ngraphic", "c_ngraphic"};
// The result of || is NULL when the date is NULL, so NULL rows still compare as "<null>".
const Col kDate{"c_date", "to_char(c_date, 'YYYY-MM-DD') || ' 00:00:00'"};
const Col kTs{"c_ts", "to_char(c_ts, 'YYYY-MM-DD HH24:MI:SS')"};
// An empty large value is expected from the layer as NULL, so PostgreSQL's answer is turned the
// same way. For c_blob this is row 45.
const Col kClob{"c_clob", "NULLIF(c_clob, '')"};
const Col kBlob{"c_blob", "NULLIF(encode(c_blob, 'hex'), '')"};

// Other tests pick cases by position: 0 is all columns, 1 the descending subset, 3 the large
// values. A new case belongs at the end. Worked answers: "c_small IS NULL" finds 14 rows, the
// eight multiples of five up to 40 and rows 41 to 46; the aggregate gives one row, 32 and 39, so
// it needs no order.
const std::vector<Case>& dqtCases() {
    static const std::vector<Case> cases = {
        {"every column in order",
         {kInt, kSmall, kBig, kReal, kDec, kDouble, kVarchar, kChar, kNgraphic, kDate, kTs, kClob,
          kBlob},
         "c_int <= 40",
         " ORDER BY C_INT"},
        {"a subset in another order, descending",
         {kVarchar, kInt, kDouble, kDec},
         "c_int BETWEEN 3 AND 27",
         " ORDER BY C_INT DESC"},
        {"NULLs selected by the where clause",
         {kInt, kSmall, kTs, kClob},
         "c_small IS NULL",
         " ORDER BY C_INT"},
        {"large values around the segment and buffer sizes",
         {kInt, kClob, kBlob},
         "c_int > 40",
         " ORDER BY C_INT"},
        {"an aggregate with a group clause",
         {{"COUNT(*)", "COUNT(*)"}, {"MAX(c_int)", "MAX(c_int)"}},
         "c_small IS NOT NULL",
         nullptr},
        {"no rows", {kInt, kVarchar}, "c_int < 0", nullptr},
    };
    return cases;
}

TEST(Db2QueryStream, RowsEqualPostgresAnswers) {
    // All cases share this one stream, so each also runs after the leavings of the case before it.
    QueryEnv env;
    DQT_OPEN(env);
    for (const Case& c : dqtCases())
        dqtRun(env, c);
}

TEST(Db2QueryStream, RowsLargerThanTheRowBuffer) {
    // A row buffer of 16 bytes grows to the row; one of a megabyte holds it.
    for (int32_t bytes : {16, 1 << 20}) {
        // A new environment for each size, as the size is given when it is opened. Case 0 has many
        // columns in a row, case 3 single values far longer than 16 bytes.
        QueryEnv env(bytes);
        DQT_OPEN(env);
        dqtRun(env, dqtCases()[0]);
        dqtRun(env, dqtCases()[3]);
    }
}

TEST(Db2QueryStream, AStreamReusedAndExecutedAgain) {
    QueryEnv env;
    DQT_OPEN(env);
    // The second query has other columns than the first, three instead of four and two of them
    // large, so nothing laid out for the first may be used for it.
    dqtRun(env, dqtCases()[1]);
    dqtRun(env, dqtCases()[3]);
    // A second execution of the same statement gives its rows again.
    ASSERT_EQ(env.setUp("ZEL.QT_ALL", {"c_int"}, "c_int < 4", " ORDER BY C_INT"), 0);
    std::vector<std::vector<std::string>> first, second;
    std::vector<LONG> types;
    ASSERT_EQ(env.rows(&first, &types), 0);
    // No setUp in between: describe and execute alone must start again at the first row.
    ASSERT_EQ(env.rows(&second, &types), 0);
    EXPECT_EQ(first, (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(second, first);
}

TEST(Db2QueryStream, RefusedQueries) {
    QueryEnv env;
    DQT_OPEN(env);
    struct Refused {
        const char* table;
        std::vector<std::string> columns;
        const char* where;
        const char* by;
        int code;
    };
    // -37 is a missing table, -38 a missing column and -42 a text the layer does not accept. The
    // layer puts the where text in parentheses, so "c_int = 1) OR (1 = 1" would become "(c_int =
    // 1) OR (1 = 1)" and select every row; its parentheses balance by count, yet the first one
    // closes what it did not open.
    const Refused refused[] = {
        {"ZEL.NO_SUCH_TABLE", {"c_int"}, nullptr, nullptr, -37},
        {"ZEL.QT_ALL", {"c_int", "no_such_column"}, nullptr, nullptr, -38},
        {"ZEL.QT_ALL", {"ZE_ROW_ID"}, nullptr, nullptr, -144},
        {"ZEL.QT_ALL", {"c_int"}, "c_int = 1) OR (1 = 1", nullptr, -42},
        {"ZEL.QT_ALL", {"c_int"}, "c_int = 1; DELETE FROM zel.qt_all", nullptr, -42},
        {"ZEL.QT_ALL", {"c_int"}, "c_int = 1 -- comment", nullptr, -42},
        {"ZEL.QT_ALL", {"c_int"}, "c_varchar = 'open", nullptr, -42},
        {"ZEL.QT_ALL", {"c_int FROM zel.qt_all --"}, nullptr, nullptr, -42},
        {"ZEL.QT_ALL t, zel.other", {"c_int"}, nullptr, nullptr, -42},
        {"ZEL.QT_ALL", {"c_int"}, nullptr, " GROUP BY C_INT UNION SELECT 1", -42},
    };
    for (const Refused& r : refused) {
        const int rc = env.setUp(r.table, r.columns, r.where, r.by);
        int code = rc;
        if (rc == 0) {
            // A missing object may show only when the statement runs.
            std::vector<std::vector<std::string>> rows;
            std::vector<LONG> types;
            code = env.rows(&rows, &types);
        }
        // code is the set-up's code, or that of the rows when the set-up passed; a query that is
        // not refused at all shows as 0.
        EXPECT_EQ(code, r.code) << r.table << " " << r.columns[0];
        // Closed after a refusal too, so each entry starts on a stream without a query.
        DB_stream_close(env.s, 0, 1);
    }
    // The table is untouched and the stream still answers.
    dqtRun(env, dqtCases()[1]);
    // 40 generated rows and 6 large ones: the DELETE in the refused clause did not run.
    EXPECT_EQ(Db2TestDb::get().value("SELECT count(*) FROM zel.qt_all"), "46");
}

TEST(Db2QueryStream, TheStatementText) {
    QueryEnv env;
    DQT_OPEN(env);
    // The clause comes with blanks, a tab and its own WHERE; the expected text below shows that
    // the layer takes these off and writes its own where around the parenthesised condition.
    ASSERT_EQ(
        env.setUp("ZEL.QT_ALL", {"c_int", "c_varchar"}, "  \tWHERE c_int < 3", " ORDER BY C_INT"),
        0);
    // The layer writes the table with the database name in upper case in front, so the test needs
    // that form. toupper takes an int in the range of unsigned char, hence the cast.
    std::string db = Db2TestDb::get().database;
    for (char& c : db)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const DB_QueryStream* q = db_query_stream(env.s, 0);
    ASSERT_NE(q, nullptr);
    // Compared to the last blank: two after "from" and two before "where" belong to the text the
    // layer makes.
    EXPECT_EQ(narrow(q->sql_text.text), "select c_int, c_varchar from  " + db +
                                            ".ZEL.QT_ALL  where (c_int < 3) ORDER BY C_INT");
    std::vector<std::vector<std::string>> got;
    std::vector<LONG> types;
    ASSERT_EQ(env.rows(&got, &types), 0);
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{"1", "name 1"}, {"2", "name 2"}}));
}

TEST(Db2QueryStream, TwoTablesJoined) {
    QueryEnv env;
    DQT_OPEN(env);
    // Columns may be qualified by table or by owner and table, in either case of letters. The
    // names table has 2, 5, 8, 11 and 14 below 15, which gives five rows; row 5 brings a NULL
    // c_varchar.
    ASSERT_EQ(env.setUp({"ZEL.QT_ALL", "zel.qt_names"},
                        {"QT_NAMES.LABEL", "ZEL.QT_ALL.C_INT", "QT_ALL.C_VARCHAR"},
                        "QT_ALL.C_INT = QT_NAMES.C_INT AND QT_ALL.C_INT < 15",
                        " ORDER BY QT_ALL.C_INT"),
              0)
        << env.logText();
    std::vector<std::vector<std::string>> got;
    std::vector<LONG> types;
    ASSERT_EQ(env.rows(&got, &types), 0) << env.logText();
    EXPECT_EQ(got, dqtPgRows("SELECT n.label, a.c_int, a.c_varchar FROM zel.qt_all a, zel.qt_names "
                             "n WHERE a.c_int = n.c_int AND a.c_int < 15 ORDER BY a.c_int",
                             types));
    // Without this count two empty answers would pass as equal.
    EXPECT_EQ(got.size(), 5u);
}

TEST(Db2QueryStream, DynamicParametersBoundAndBoundAgain) {
    QueryEnv env;
    DQT_OPEN(env);
    // Four markers of four types; setUp counts them into num_parameters, and the arrays below must
    // follow the same order.
    ASSERT_EQ(env.setUp("ZEL.QT_ALL", {"c_int", "c_varchar", "c_ts"},
                        "c_int > ? AND c_varchar <> ? AND c_ts < ? AND c_double > ?",
                        " ORDER BY C_INT"),
              0)
        << env.logText();
    // The parameter values hold pointers to these locals, so they must live until the last
    // execution.
    int32_t low = 10;
    WCHAR name[16];
    ZES_wstrcpy(name, u"name 12");
    struct tm before {};
    // struct tm counts years from 1900 and months from 0, so this is 2021-07-01 20:00:00, the
    // limit written out in the PostgreSQL query below.
    before.tm_year = 2021 - 1900;
    before.tm_mon = 6;
    before.tm_mday = 1;
    before.tm_hour = 20;
    double least = 0;
    // 2 marks a value that is present, the same code the fetch gives for a cell that is not NULL.
    SHORT present = 2;
    // The string's size is in bytes: 16 units of two bytes.
    DB_ParamDesc descs[] = {
        {ZE_INT32_TYPE, 4}, {ZE_STRING_TYPE, 32}, {ZE_DATE_TYPE, 0}, {ZE_FLOAT64_TYPE, 8}};
    ZE_PARAM_VALUE values[] = {{&low, nullptr, &present, 0},
                               {name, nullptr, &present, 0},
                               {&before, nullptr, &present, 0},
                               {&least, nullptr, &present, 0}};
    ASSERT_EQ(DB_stream_set_parameter_info(env.s, 4, descs, values), 0);
    const char* pg = "SELECT c_int, c_varchar, to_char(c_ts, 'YYYY-MM-DD HH24:MI:SS') FROM "
                     "zel.qt_all WHERE c_int > %d AND c_varchar <> 'name 12' AND c_ts < "
                     "'2021-07-01 20:00:00' AND c_double > 0 ORDER BY c_int";
    char sql[512];
    // Only low changes between the rounds and the parameters are not set again, so the second
    // execution must read the variable anew. Row 19 is the last before the time limit, and 12 and
    // the NULL row 15 drop out: the first round gives 11, 13, 14, 16, 17, 18 and 19, the second
    // 17, 18 and 19.
    for (int32_t bound : {10, 16}) {
        low = bound;
        std::vector<std::vector<std::string>> got;
        std::vector<LONG> types;
        ASSERT_EQ(env.rows(&got, &types), 0) << env.logText();
        std::snprintf(sql, sizeof sql, pg, int(bound));
        EXPECT_EQ(got, dqtPgRows(sql, types)) << bound;
        EXPECT_FALSE(got.empty());
    }
    // A parameter of a type without a bind is refused.
    descs[3].type = ZE_SHAPE_TYPE;
    // descs was changed in place after it was given to the stream, so the refusal also shows that
    // the caller's array is read when the query runs and not copied beforehand.
    std::vector<std::vector<std::string>> none;
    std::vector<LONG> types;
    EXPECT_EQ(env.rows(&none, &types), -114);
    // descs and values are destroyed before env, which was declared first, so the stream has to
    // let go of them here.
    ASSERT_EQ(DB_stream_set_parameter_info(env.s, 0, nullptr, nullptr), 0);
}

// The server's registration of ZEL.QT_ALL (row-id column C_INT, the flags
// of the test); every other table is not registered.
LONG gDqtRegFlags = 0;
// Stands in for the server's lookup by name. The flags come from a global, as the context pointer
// is not used, and are read at each call, so a test can change them between two set-ups.
int dqtRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    if (ZES_wstrcasecmp(table, u"ZEL.QT_ALL") != 0)
        return -220;
    // Zeroed first, so the fields not set below are 0 or empty and nothing is left from an earlier
    // lookup.
    std::memset(reg, 0, sizeof *reg);
    reg->id = 7;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, u"QT_ALL");
    ZES_wstrcpy(reg->rowid_column, u"C_INT");
    reg->flags = gDqtRegFlags;
    return 0;
}

TEST(Db2QueryStream, TheRegisteredRowIdComesWithEachRow) {
    QueryEnv env;
    DQT_OPEN(env);
    // The cast removes the compiler's check of the signature: the function's parameters have to
    // match what the layer passes.
    env.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(dqtRegistration);
    gDqtRegFlags = 0x1 | 0x2;
    ASSERT_EQ(
        env.setUp("ZEL.QT_ALL", {"c_varchar", "QT_ALL.C_INT"}, "c_int < 5", " ORDER BY C_INT"), 0);
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(DB_stream_describe_sql(env.s, nullptr, &n, &defs, nullptr), 0);
    std::free(defs);
    ASSERT_EQ(DB_stream_execute_query(env.s, 0, 0, nullptr, nullptr), 0);
    std::vector<LONG> ids;
    SHORT ind[2];
    // No value buffers are given, so the fetch delivers just the two indicators and the row id,
    // which is taken from C_INT, the column named in the registration.
    for (LONG row_id = 0; DB_stream_fetch_row(env.s, 0, nullptr, ind, nullptr, &row_id) == 0;) {
        ids.push_back(row_id);
        // The stream also remembers the id of the row fetched last.
        EXPECT_EQ(db_get_current_fid(env.s), row_id);
    }
    EXPECT_EQ(ids, (std::vector<LONG>{1, 2, 3, 4}));
    // Executed again from its first row.
    ASSERT_EQ(DB_reexecute_logfile_query(env.s), 0);
    LONG row_id = 0;
    ASSERT_EQ(DB_stream_fetch_row(env.s, 0, nullptr, ind, nullptr, &row_id), 0);
    EXPECT_EQ(row_id, 1);
    DB_stream_close(env.s, 0, 1);

    // A table with an XML column is read (its column holds the document
    // ids), and so is one with a raster column (its column holds the raster
    // ids); one whose registration names a layer the catalogue has not is
    // read as a table.
    gDqtRegFlags = 0x1 | 0x4;
    EXPECT_EQ(env.setUp("ZEL.QT_ALL", {"c_int"}, nullptr, nullptr), 0);
    DB_stream_close(env.s, 0, 1);
    for (LONG flag : {LONG(64), LONG(8192)}) {
        gDqtRegFlags = 0x1 | flag;
        EXPECT_EQ(env.setUp("ZEL.QT_ALL", {"c_int"}, nullptr, nullptr), 0) << flag;
        DB_stream_close(env.s, 0, 1);
    }
    // Taken off again, so the connection closes without the test's callback.
    env.conn->server_link.CB_registration_get_by_name = nullptr;
}

// No row-id column and no flags are set: the table is registered, which the describe cache needs,
// and has nothing else special. Its id differs from that of ZEL.QT_ALL.
int dqtGrowRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    if (ZES_wstrcasecmp(table, u"ZEL.QT_GROW") != 0)
        return -220;
    std::memset(reg, 0, sizeof *reg);
    reg->id = 8;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, u"QT_GROW");
    return 0;
}

// A select of a registered table set up again is described from the
// describe cache. When the table gains a column before the cached select
// runs, the row the client laid out after the cached columns does not fit:
// the rows are refused (-51), and the next set-up describes the table as it
// is now.
TEST(Db2QueryStream, ACachedSelectOfATableThatChangedIsDescribedAnew) {
    QueryEnv env;
    DQT_OPEN(env);
    // The DROP removes a table left by a run that stopped before its end.
    ASSERT_TRUE(Db2TestDb::get().exec(
        "DROP TABLE IF EXISTS zel.qt_grow; CREATE TABLE zel.qt_grow (a integer, b varchar(8)); "
        "ALTER TABLE zel.qt_grow OWNER TO zel; INSERT INTO zel.qt_grow VALUES (1, 'one')"));
    env.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(dqtGrowRegistration);
    std::vector<std::vector<std::string>> rows;
    std::vector<LONG> types;
    // The first set-up finds nothing in the cache and so has no desc_entry; the second finds the
    // entry the first one left. Both must give the same row.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(env.setUp("ZEL.QT_GROW", {"*"}, nullptr, nullptr), 0);
        const auto* q = static_cast<const DB_QueryStream*>(env.s->query.record);
        EXPECT_EQ(q->desc_entry != nullptr, round == 1);
        rows.clear();
        ASSERT_EQ(env.rows(&rows, &types), 0);
        EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", "one"}}));
        DB_stream_close(env.s, 0, 1);
    }
    // This third set-up is again described from the cache, with two columns, and stays open while
    // the table changes.
    ASSERT_EQ(env.setUp("ZEL.QT_GROW", {"*"}, nullptr, nullptr), 0);
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(DB_stream_describe_sql(env.s, nullptr, &n, &defs, nullptr), 0);
    std::free(defs);
    EXPECT_EQ(n, 2);
    // ALTER TABLE needs the table to itself, and a lock held by the layer's open transaction could
    // keep it waiting, so that transaction is ended first.
    ASSERT_EQ(db_transaction_commit(env.conn), 0);
    ASSERT_TRUE(Db2TestDb::get().exec("ALTER TABLE zel.qt_grow ADD COLUMN c integer"));
    EXPECT_EQ(DB_stream_execute_query(env.s, 0, 0, nullptr, nullptr), -51);
    DB_stream_close(env.s, 0, 1);
    ASSERT_EQ(env.setUp("ZEL.QT_GROW", {"*"}, nullptr, nullptr), 0);
    // The refused execution has also dropped the old entry: this set-up has none and sees three
    // columns, the new one NULL in the old row.
    EXPECT_EQ(static_cast<const DB_QueryStream*>(env.s->query.record)->desc_entry, nullptr);
    rows.clear();
    ASSERT_EQ(env.rows(&rows, &types), 0);
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", "one", "<null>"}}));
    DB_stream_close(env.s, 0, 1);
    env.conn->server_link.CB_registration_get_by_name = nullptr;
    ASSERT_TRUE(Db2TestDb::get().exec("DROP TABLE zel.qt_grow"));
}

TEST(Db2QueryStream, TheLogIdArray) {
    QueryEnv env;
    DQT_OPEN(env);
    const int32_t ids[] = {5, 9, 11};
    ASSERT_EQ(DB_set_log_id_array(env.s, 3, ids), 0);
    ASSERT_NE(env.s->log_ids, nullptr);
    // The stream keeps an array of fixed length and fills the places after the last id with that
    // id: 5, 9, 11, 11 and so on to the end.
    EXPECT_EQ(env.s->log_ids[0], 5);
    EXPECT_EQ(env.s->log_ids[2], 11);
    EXPECT_EQ(env.s->log_ids[DB_QUERY_LOG_IDS - 1], 11);
    // More ids than the array has places. The ids count from 1, so when the surplus is cut off,
    // the last place holds an id equal to DB_QUERY_LOG_IDS.
    std::vector<int32_t> many(200);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = int32_t(i + 1);
    ASSERT_EQ(DB_set_log_id_array(env.s, 200, many.data()), 0);
    EXPECT_EQ(env.s->log_id_count, DB_QUERY_LOG_IDS);
    EXPECT_EQ(env.s->log_ids[DB_QUERY_LOG_IDS - 1], DB_QUERY_LOG_IDS);
    // A count without an array is refused.
    EXPECT_EQ(DB_set_log_id_array(env.s, 2, nullptr), -65);
}

TEST(Db2QueryStream, FailuresOfTheDatabaseGiveTheirCodes) {
    QueryEnv env;
    DQT_OPEN(env);
    using db2cli::faults::Call;
    struct Fault {
        Call call;
        const char* state;
        int code;        // of the set-up, else of the rows
        const char* log; // a line the error log gets, or null
    };
    // Each entry makes one driver call fail with the given SQLSTATE. States with a meaning of
    // their own get their own layer code, and the others end as -51. A closed cursor at execution,
    // 24000, is the one failure the layer recovers from.
    const Fault faults[] = {
        {Call::Prepare, "42S02", -37, nullptr},
        {Call::Prepare, "42S22", -38, nullptr},
        {Call::Prepare, "42502", -25, nullptr},
        {Call::Prepare, "42601", -42, nullptr},
        {Call::Prepare, "58004", -51, nullptr},
        {Call::Execute, "24000", 0, nullptr}, // the cursor closed, then executed again
        {Call::Execute, "42704", -37, "db_execute_sql Execute Error"},
        {Call::Execute, "42710", -62, "db_execute_sql Execute Error"},
        {Call::Execute, "37000", -42, "db_execute_sql Execute Error"},
        {Call::Execute, "58004", -51, "db_execute_sql Execute Error"},
        {Call::BindCol, "HY000", -51, "db_init_attr_array Define Error"},
        {Call::Fetch, "37000", -42, nullptr},
        {Call::Fetch, "HY000", -51, "db_array_fetch_attrs Fetch Error"},
        {Call::GetData, "HY000", -51, nullptr},
    };
    for (const Fault& f : faults) {
        // Prepare runs inside setUp, so its fault is armed before it. The other calls belong to
        // rows(), and their faults are armed after a set-up that has to succeed.
        const bool at_setup = f.call == Call::Prepare;
        if (at_setup)
            db2cli::faults::failNth(f.call, 1, db2cli::SQL_ERROR, f.state, -4711);
        int rc = env.setUp("ZEL.QT_ALL", {"c_int", "c_clob"}, "c_int < 4", " ORDER BY C_INT");
        if (!at_setup) {
            ASSERT_EQ(rc, 0);
            db2cli::faults::failNth(f.call, 1, db2cli::SQL_ERROR, f.state, -4711);
            std::vector<std::vector<std::string>> rows;
            std::vector<LONG> types;
            rc = env.rows(&rows, &types);
            // Recovery must give the full answer, rows 1, 2 and 3, and not just a code of 0.
            if (f.code == 0) {
                EXPECT_EQ(rows.size(), 3u) << f.state;
            }
        }
        // A fault that was not reached would otherwise hit the close or the next entry.
        db2cli::faults::clear();
        EXPECT_EQ(rc, f.code) << f.state;
        // -51 alone does not say what went wrong, so the driver's own number has to be kept in the
        // stream's error record.
        if (f.code == -51) {
            EXPECT_EQ(env.s->xerr.ext_error, -4711) << f.state;
        }
        if (f.log != nullptr) {
            EXPECT_NE(env.logText().find(f.log), std::string::npos) << f.state;
        }
        DB_stream_close(env.s, 0, 1);
    }
    // The stream still answers.
    dqtRun(env, dqtCases()[1]);
}

TEST(Db2QueryStream, AKeysetRestrictsTheRows) {
    QueryEnv env;
    DQT_OPEN(env);
    // Made through the layer's connection, because a session's temporary table is visible in that
    // session alone. PRESERVE ROWS keeps the keys when the layer commits.
    ASSERT_EQ(
        db_execute_ddlsql(env.conn,
                          u"DECLARE GLOBAL TEMPORARY TABLE SESSION.QT_KEYS (KEYSET_ID INTEGER "
                          u"NOT NULL, LONG_VAL INTEGER) ON COMMIT PRESERVE ROWS WITH REPLACE",
                          1, 1),
        0);
    // Keyset 3 holds 7, 9 and 12. With c_int > 8 the 7 drops out, and 8 belongs to keyset 4, so 9
    // and 12 remain.
    ASSERT_EQ(
        db_execute_ddlsql(
            env.conn, u"INSERT INTO SESSION.QT_KEYS VALUES (3, 7), (3, 9), (3, 12), (4, 8)", 1, 1),
        0);
    ZES_wstrcpy(env.conn->keyset_table_name, u"SESSION.QT_KEYS");
    // Joins the keyset's LONG_VAL to C_INT of the queried table; fields not set here stay zero.
    ZE_KEYSET_PARAMS keyset{};
    keyset.keyset_id = 3;
    ZES_wstrcpy(keyset.keyset_column, u"LONG_VAL");
    ZES_wstrcpy(keyset.target_table, u"ZEL.QT_ALL");
    ZES_wstrcpy(keyset.target_column, u"C_INT");
    // The client's marker comes before the keyset's.
    ASSERT_EQ(env.setUp({"ZEL.QT_ALL"}, {"c_int"}, "c_int > ?", " ORDER BY C_INT", &keyset), 0)
        << env.logText();
    int32_t low = 8;
    SHORT present = 2;
    // One description for one client marker: the test gives no value for the keyset's own marker,
    // which the layer has to fill from keyset_id.
    DB_ParamDesc descs[] = {{ZE_INT32_TYPE, 4}};
    ZE_PARAM_VALUE values[] = {{&low, nullptr, &present, 0}};
    ASSERT_EQ(DB_stream_set_parameter_info(env.s, 1, descs, values), 0);
    std::vector<std::vector<std::string>> got;
    std::vector<LONG> types;
    ASSERT_EQ(env.rows(&got, &types), 0) << env.logText();
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{"9"}, {"12"}}));
    // As with any parameters held in locals, the stream must drop them before they go out of
    // scope.
    ASSERT_EQ(DB_stream_set_parameter_info(env.s, 0, nullptr, nullptr), 0);
    // A keyset needs the connection's keyset table.
    env.conn->keyset_table_name[0] = 0;
    // Refused at the set-up already, before any statement runs.
    EXPECT_EQ(env.setUp({"ZEL.QT_ALL"}, {"c_int"}, nullptr, nullptr, &keyset), -442);
}

TEST(Db2QueryStream, ClauseChecks) {
    struct CaseText {
        const char16_t* text;
        int rc;
    };
    // Text inside quotes does not count, so the semicolon and dashes in 'it''s; -- not a comment'
    // pass; the doubled quote does not end the literal. UNION is accepted within parentheses and
    // refused outside them.
    const CaseText clauses[] = {
        {u"a = 1 AND (b = 2 OR c IN (SELECT x FROM y))", 0},
        {u"name = 'it''s; -- not a comment'", 0},
        {u"\"Odd;Name\" = 1", 0},
        {u"a = 1)", -42},
        {u"(a = 1", -42},
        {u"a = 1 /* x */", -42},
        {u"a = 1 UNION SELECT 2", -42},
        {u"a IN (SELECT 1 UNION SELECT 2)", 0},
    };
    for (const CaseText& c : clauses)
        EXPECT_EQ(db_query_check_clause(c.text), c.rc) << narrow(c.text);
    // A comma is accepted within a call's parentheses and refused outside them, where it would add
    // a column: "f(a, b)" passes and "a, b" does not. An empty column is refused.
    const CaseText columns[] = {
        {u"c_int", 0},
        {u"ZEL.QT.C_INT", 0},
        {u"*", 0},
        {u"QT.*", 0},
        {u"COUNT(*)", 0},
        {u"SUM(QT.A)", 0},
        {u"COUNT(DISTINCT A)", 0},
        {u"a + b", 0},
        {u"MOD(c_int, 7)", 0},
        {u"f(a, b)", 0},
        {u"a, b", -42},
        {u"a FROM secrets", -42},
        {u"f(a, b)) UNION SELECT 1", -42},
        {u"", -42},
    };
    for (const CaseText& c : columns)
        EXPECT_EQ(db_query_check_column(c.text), c.rc) << narrow(c.text);
    // References qualified with a given name.
    const WCHAR* text = u"a.x = 1 AND V__7.y = 2";
    // The result points into the text at the reference: "a.x = 1 AND " is 12 units long, so V__7
    // starts at text + 12. Names are compared without regard to case, and a name that is not there
    // gives null.
    EXPECT_EQ(db_check_for_aliased_feature_columns(nullptr, u"v__7", text), text + 12);
    EXPECT_EQ(db_check_for_aliased_feature_columns(nullptr, u"V__8", text), nullptr);
}

} // namespace
