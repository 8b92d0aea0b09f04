// Bind parameters from the client, over the real listener and server on the
// cluster: a delete stream and an update-table stream whose where clause
// takes the program's variables at each execution (wide and narrow
// bindings), and the bindings and delete streams the client refuses
// before anything goes to the server.
#include <gtest/gtest.h>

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
        ASSERT_TRUE(insttest::raw("DROP TABLE IF EXISTS zel.cl_param_rows"));
        ASSERT_EQ(run(u"CREATE TABLE cl_param_rows (id NUMBER(10) NOT NULL, name VARCHAR2(40), "
                      u"amount NUMBER(15,4))"),
                  0);
        ASSERT_TRUE(insttest::raw("INSERT INTO zel.cl_param_rows SELECT i, 'row ' || i, i FROM "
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
