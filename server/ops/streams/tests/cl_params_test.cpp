// Bind parameters from the client, over the real listener and server on the
// cluster: a delete stream and an update-table stream whose where clause
// takes the program's variables at each execution (wide and narrow
// bindings), a query whose where clause takes them at each execution, and
// the bindings, delete streams and queries refused with their codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelstream_int.h"
#include "zelstreamapi.h"

namespace {

class ClParams : public ClStreamFixture {
  protected:
    // cl_param_rows: ids 1..n named "row <i>", amount i.
    void makeTable(int n) {
        ZE_table_deleteW(c_, u"cl_param_rows"); // a run before may have left it
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 40),
                                       zelclient::columnDef(u"AMOUNT", ZE_FLOAT64_TYPE, 15, 4)};
        ASSERT_EQ(ZE_table_createW(c_, u"cl_param_rows", 3, defs, nullptr), 0);
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_param_rows SELECT i, 'row ' || i, i FROM "
                                   "generate_series(1, " +
                                   std::to_string(n) + ") AS i"));
    }
    std::vector<std::string> rows() {
        return zelclient::rows("SELECT id || ':' || name || ':' || amount::float8 FROM "
                               "zel.cl_param_rows ORDER BY id");
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const std::string& r : rows())
            out.push_back(r.substr(0, r.find(':')));
        return out;
    }
};

// cl_param_q: ids 1..24, names "a", "b", "c" in turn, amount id * 1.5, made
// 2020-01-01 plus id days.
class ClParamQuery : public ClParams {
  protected:
    void SetUp() override {
        ClParams::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ZE_table_deleteW(c_, u"cl_param_q");
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 40),
                                       zelclient::columnDef(u"AMOUNT", ZE_FLOAT64_TYPE, 15, 4),
                                       zelclient::columnDef(u"MADE", ZE_DATE_TYPE)};
        ASSERT_EQ(ZE_table_createW(c_, u"cl_param_q", 4, defs, nullptr), 0);
        ASSERT_TRUE(zelclient::raw(
            "INSERT INTO zel.cl_param_q SELECT i, chr(97 + i % 3), i * 1.5, "
            "timestamp '2020-01-01' + i * interval '1 day' FROM generate_series(1, 24) AS i"));
    }
    // The ids of every row the executed stream returns, in order.
    static std::vector<LONG> fetchIds(ZE_STREAM s) {
        std::vector<LONG> out;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            out.push_back(id);
        }
        EXPECT_EQ(rc, -4);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The ids the same query returns with the values written into it.
    std::vector<LONG> literal(const std::u16string& where) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        EXPECT_EQ(define(s, where.c_str()), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        std::vector<LONG> out = fetchIds(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return out;
    }
    // A stream of the query of cl_param_q's ids under this condition.
    int define(ZE_STREAM s, const char16_t* where) {
        const char16_t* cols[] = {u"id"};
        const char16_t* tables[] = {u"cl_param_q"};
        ZE_SQL_CONSTRUCTW c{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where)};
        return ZE_stream_queryW(s, 1, cols, &c);
    }
    // The ids the database itself selects under this condition.
    static std::vector<LONG> direct(const std::string& where) {
        std::vector<LONG> out;
        for (const std::string& r :
             zelclient::rows("SELECT id FROM zel.cl_param_q WHERE " + where + " ORDER BY id"))
            out.push_back(std::stol(r));
        return out;
    }
};

// A query whose condition names two parameters, run three times on one
// stream with new values each time, gives exactly the rows the same query
// with the values written in gives (and the database itself selects).
TEST_F(ClParamQuery, AQueryRunsWithEachExecutionsValues) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    WCHAR name[41] = u"a";
    LFLOAT amount = 9;
    SHORT ind[2] = {2, 2};
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_STRING_TYPE, 40, name, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 2, ZE_FLOAT64_TYPE, 0, &amount, &ind[1]), 0);
    ASSERT_EQ(define(s, u"NAME = ? AND AMOUNT > ?"), 0);
    struct Run {
        const char16_t* name;
        LFLOAT amount;
        const char16_t* where;
        const char* sql;
    };
    const Run runs[] = {
        {u"a", 9, u"NAME = 'a' AND AMOUNT > 9", "name = 'a' AND amount > 9"},
        {u"b", 30, u"NAME = 'b' AND AMOUNT > 30", "name = 'b' AND amount > 30"},
        {u"c", -1, u"NAME = 'c' AND AMOUNT > -1", "name = 'c' AND amount > -1"},
    };
    for (const Run& r : runs) {
        std::copy(r.name, r.name + std::char_traits<char16_t>::length(r.name) + 1, name);
        amount = r.amount;
        ASSERT_EQ(ZE_stream_execute(s), 0) << r.sql;
        const std::vector<LONG> got = fetchIds(s);
        EXPECT_FALSE(got.empty()) << r.sql;
        EXPECT_EQ(got, literal(r.where)) << r.sql;
        EXPECT_EQ(got, direct(r.sql)) << r.sql;
    }
    // A NULL value selects nothing.
    ind[0] = 1;
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_TRUE(fetchIds(s).empty());
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// A text, a date and a whole number bound together (wide and narrow).
TEST_F(ClParamQuery, TextDateAndNumberParametersSelectTheirRows) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    char name[41] = "b";
    struct tm made {};
    made.tm_year = 120, made.tm_mon = 0, made.tm_mday = 10; // 2020-01-10
    LONG below = 20;
    SHORT ind[3] = {2, 2, 2};
    ASSERT_EQ(ZE_stream_set_dynamic_bind(s, 1, ZE_STRING_TYPE, 40, name, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bind(s, 2, ZE_DATE_TYPE, 0, &made, &ind[1]), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bind(s, 3, ZE_INT32_TYPE, 0, &below, &ind[2]), 0);
    ASSERT_EQ(define(s, u"name = ? AND made >= ? AND id < ?"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(fetchIds(s), (std::vector<LONG>{10, 13, 16, 19}));
    std::snprintf(name, sizeof name, "a");
    made.tm_mday = 20; // 2020-01-20
    below = 100;
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(fetchIds(s), (std::vector<LONG>{21, 24}));
    EXPECT_EQ(direct("name = 'a' AND made >= date '2020-01-20' AND id < 100"),
              (std::vector<LONG>{21, 24}));
    EXPECT_EQ(ZE_stream_free(s), 0);

    // The same bindings made on a query description (QueryWithInfo).
    ZE_QUERYINFO qi = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
    WCHAR c0[] = u"ID";
    WCHAR* cols[] = {c0};
    WCHAR t0[] = u"CL_PARAM_Q";
    WCHAR* tables[] = {t0};
    ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 1, cols), 0);
    ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
    ASSERT_EQ(ZE_queryinfo_set_where_clauseW(qi, u"name = ? AND made >= ? AND id < ?"), 0);
    ASSERT_EQ(ZE_queryinfo_set_query_type(qi, ZE_QUERYTYPE_JSFA), 0);
    WCHAR wname[41] = u"c";
    ASSERT_EQ(ZE_queryinfo_set_dynamic_bindW(qi, 1, ZE_STRING_TYPE, 40, wname, &ind[0]), 0);
    ASSERT_EQ(ZE_queryinfo_set_dynamic_bindW(qi, 2, ZE_DATE_TYPE, 0, &made, &ind[1]), 0);
    ASSERT_EQ(ZE_queryinfo_set_dynamic_bindW(qi, 3, ZE_INT32_TYPE, 0, &below, &ind[2]), 0);
    made.tm_mday = 5; // 2020-01-05
    below = 15;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_query_with_info(s, qi), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(fetchIds(s), (std::vector<LONG>{5, 8, 11, 14}));
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_queryinfo_free(qi);
}

// Queries whose parameters cannot be bound are refused when they are
// defined, with their codes; after each refusal the connection runs the
// next query in step.
TEST_F(ClParamQuery, RefusedParameterQueriesLeaveTheConnectionInStep) {
    const std::vector<LONG> all_a = literal(u"name = 'a'");
    ASSERT_EQ(all_a.size(), 8u);
    LONG v = 3;
    SHORT ind = 2;
    struct Refusal {
        const char* what;
        int want;
        const char16_t* where;
        std::function<int(ZE_STREAM)> bind;
    };
    const std::vector<Refusal> refusals = {
        {"a marker without a value", -66, u"name = ? AND id > ?",
         [&](ZE_STREAM s) {
             return ZE_stream_set_dynamic_bindW(s, 1, ZE_INT32_TYPE, 0, &v, &ind);
         }},
        {"a value without a marker", -66, u"id > ?",
         [&](ZE_STREAM s) {
             int rc = ZE_stream_set_dynamic_bindW(s, 1, ZE_INT32_TYPE, 0, &v, &ind);
             return rc != 0 ? rc : ZE_stream_set_dynamic_bindW(s, 2, ZE_INT32_TYPE, 0, &v, &ind);
         }},
        {"a value without a condition", -66, nullptr,
         [&](ZE_STREAM s) {
             return ZE_stream_set_dynamic_bindW(s, 1, ZE_INT32_TYPE, 0, &v, &ind);
         }},
        {"a marker and no value at all", -66, u"id > ?", [](ZE_STREAM) { return 0; }},
        {"a position never bound (no type)", -114, u"id > ? AND id < ?",
         [&](ZE_STREAM s) {
             return ZE_stream_set_dynamic_bindW(s, 2, ZE_INT32_TYPE, 0, &v, &ind);
         }},
    };
    for (const Refusal& r : refusals) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(r.bind(s), 0) << r.what;
        EXPECT_EQ(define(s, r.where), r.want) << r.what;
        EXPECT_EQ(ZE_stream_free(s), 0) << r.what;
        EXPECT_EQ(literal(u"name = 'a'"), all_a) << r.what;
    }
}

// A delete stream deletes the rows its clause selects with the values the
// program's variables hold at each execution; one that deletes nothing
// answers -1002 and stays executable; a narrow text binding and a NULL
// indicator take their part.
TEST_F(ClParams, ADeleteStreamDeletesTheRowsOfEachExecutionsValues) {
    makeTable(20);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_delete_tableW(s, u"cl_param_rows", u"id BETWEEN ? AND ?"), 0);
    LONG low = 2, high = 4;
    SHORT ind[2] = {2, 2};
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_INT32_TYPE, 0, &low, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 2, ZE_INT32_TYPE, 0, &high, &ind[1]), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    low = 10, high = 11;
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_execute(s), -1002);
    ind[0] = 1; // NULL: BETWEEN NULL AND 11 holds for no row
    low = 1;
    EXPECT_EQ(ZE_stream_execute(s), -1002);
    ind[0] = 2;
    high = 1;
    ASSERT_EQ(ZE_stream_execute(s), 0);
    // A binding set again after the first execution takes its new variable.
    LONG top = 20;
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 2, ZE_INT32_TYPE, 0, &top, &ind[1]), 0);
    low = 19;
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"5", "6", "7", "8", "9", "12", "13", "14", "15",
                                               "16", "17", "18"}));

    // The narrow forms: a code-page text bound to a text column.
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_delete_table(s, "cl_param_rows", "name = ? OR amount = ?"), 0);
    char name[41] = "row 13";
    LFLOAT amount = 16;
    SHORT nind[2] = {2, 2};
    ASSERT_EQ(ZE_stream_set_dynamic_bind(s, 1, ZE_STRING_TYPE, 40, name, &nind[0]), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bind(s, 2, ZE_FLOAT64_TYPE, 0, &amount, &nind[1]), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    std::snprintf(name, sizeof name, "row 5");
    amount = 99;
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"6", "7", "8", "9", "12", "14", "15", "17", "18"}));
}

// An update-table stream's clause takes the bound values of each
// execution: the rows above the bound amount get the row's values.
TEST_F(ClParams, AnUpdateStreamsClauseTakesEachExecutionsValues) {
    makeTable(6);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const char16_t* columns[] = {u"name"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_param_rows", 1, columns, u"amount > ?"), 0);
    LFLOAT limit = 4;
    SHORT ind = 2;
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_FLOAT64_TYPE, 0, &limit, &ind), 0);
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"above four"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    limit = 5.5;
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"above five"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    limit = 100;
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"none"), 0);
    EXPECT_EQ(ZE_stream_execute(s), -1005);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"1:row 1:1", "2:row 2:2", "3:row 3:3", "4:row 4:4",
                                                "5:above four:5", "6:above five:6"}));
}

// Bindings and delete streams refused for their arguments or the stream's
// kind or state answer their code; a text longer than its binding's length
// is refused before the execution goes out, and the stream then runs with a
// text that fits. A delete stream the server refuses stays a delete stream
// that the server goes on refusing.
TEST_F(ClParams, RefusedBindingsAndDeletesLeaveTheConnectionInStep) {
    makeTable(4);
    ZE_STREAM s = nullptr, ins = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_create(c_, &ins), 0);
    const char16_t* cols[] = {u"id"};
    ASSERT_EQ(ZE_stream_insert_tableW(ins, u"cl_param_rows", 1, cols), 0);
    LONG v = 1;
    SHORT ind = 2;
    const std::u16string long_name(227, u't');
    struct Refusal {
        const char* what;
        int want;
        std::function<int()> call;
    };
    const std::vector<Refusal> refusals = {
        {"position 0", -66, [&] { return ZE_stream_set_dynamic_bindW(s, 0, 2, 0, &v, &ind); }},
        {"null indicator", -65,
         [&] { return ZE_stream_set_dynamic_bindW(s, 1, 2, 0, &v, nullptr); }},
        {"a BLOB", -53, [&] { return ZE_stream_set_dynamic_bindW(s, 1, 6, 0, &v, &ind); }},
        {"a shape", -53, [&] { return ZE_stream_set_dynamic_bindW(s, 1, 8, 0, &v, &ind); }},
        {"an NCLOB", -53, [&] { return ZE_stream_set_dynamic_bind(s, 1, 15, 0, &v, &ind); }},
        {"an insert stream", -128,
         [&] { return ZE_stream_set_dynamic_bindW(ins, 1, 2, 0, &v, &ind); }},
        {"delete of no table", -65, [&] { return ZE_stream_delete_tableW(s, nullptr, u"x"); }},
        {"delete of an empty name", -66, [&] { return ZE_stream_delete_tableW(s, u"", nullptr); }},
        {"delete of a name of 227 units", -66,
         [&] { return ZE_stream_delete_tableW(s, long_name.c_str(), nullptr); }},
        {"delete on a busy stream", -52,
         [&] { return ZE_stream_delete_tableW(ins, u"cl_param_rows", nullptr); }},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(r.call(), r.want) << r.what;

    // A text longer than its binding says.
    ASSERT_EQ(ZE_stream_delete_tableW(s, u"cl_param_rows", u"name = ?"), 0);
    std::u16string name = u"row 10";
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_STRING_TYPE, 5, &name[0], &ind), 0);
    EXPECT_EQ(ZE_stream_execute(s), -41);
    name = u"row 2";
    ASSERT_EQ(ZE_stream_execute(s), 0);
    // Executed: a new position cannot be added, a known one set again.
    EXPECT_EQ(ZE_stream_set_dynamic_bindW(s, 2, ZE_INT32_TYPE, 0, &v, &ind), -66);
    EXPECT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_STRING_TYPE, 5, &name[0], &ind), 0);
    EXPECT_EQ(ZE_stream_close(s, 1), 0);
    // A defined query takes no position its definition did not carry.
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    const char16_t* qcols[] = {u"id"};
    const char16_t* tables[] = {u"cl_param_rows"};
    ZE_SQL_CONSTRUCTW construct{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"id > 0")};
    ASSERT_EQ(ZE_stream_queryW(q, 1, qcols, &construct), 0);
    EXPECT_EQ(ZE_stream_set_dynamic_bindW(q, 1, ZE_INT32_TYPE, 0, &v, &ind), -66);
    LONG got = 0, n = 0;
    ASSERT_EQ(ZE_stream_execute(q), 0);
    while (ZE_stream_fetch(q) == 0 && ZE_stream_get_integer(q, 1, &got) == 0)
        ++n;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ZE_stream_free(q), 0);

    // A clause the server refuses: the stream holds the delete and its
    // execution is refused in turn.
    EXPECT_EQ(ZE_stream_delete_tableW(s, u"cl_param_rows", u"id = 1) OR (1 = 1"), -42);
    EXPECT_EQ(ZE_stream_execute(s), -66);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_stream_free(ins), 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"1", "3", "4"}));
}

// With the trace on, a binding is traced under the name the trace gives it,
// its arguments in the trace's order (the data's address before the
// length), and the delete stream's calls under their own names.
TEST_F(ClParams, BindingsAndDeleteStreamsAreTraced) {
    makeTable(3);
    const std::u16string password = insttest::passwordOf("zel");
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/params").c_str(), "CV"), 0);
    zelclient::Connected t =
        zelclient::connectThrough(*listener_, zelclient::Road::Tcp, u"zel", password);
    ASSERT_EQ(t.rc, 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(t.c, &s), 0);
    ASSERT_EQ(ZE_stream_delete_tableW(s, u"cl_param_rows", u"id = ?"), 0);
    LONG id = 2;
    SHORT ind = 2;
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_INT32_TYPE, 4, &id, &ind), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_connection_free(t.c), 0);
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);
    EXPECT_EQ(ids(), (std::vector<std::string>{"1", "3"}));

    std::vector<std::string> called;
    const std::vector<ZtCall> calls = ztPrivateCalls(dir.path() + "/params.001", password, &called);
    ASSERT_EQ(called, (std::vector<std::string>{"ZE_connection_create", "ZE_stream_create",
                                                "ZE_stream_delete_table",
                                                "ZE_stream_bind_dynamic_sql", "ZE_stream_execute",
                                                "ZE_stream_free", "ZE_connection_free"}));
    auto in = [](const std::string& rest) { return ztLine("Input Value:", rest); };
    const std::string stream = ztLine("Input Address:", "ZE_STREAM stream ADDR");
    EXPECT_EQ(calls[2].lines, stream + in("STRING table 'cl_param_rows'") +
                                  in("STRING where_clause 'id = ?'") +
                                  "Return:                 0 \n");
    const std::string& bind = calls[3].lines;
    size_t at = 0;
    for (const char* part : {"position 1", "zel_type 2", "data", "length 4", "indicator 2"}) {
        const size_t next = bind.find(part, at);
        ASSERT_NE(next, std::string::npos) << part << " in " << bind;
        at = next;
    }
}

} // namespace
