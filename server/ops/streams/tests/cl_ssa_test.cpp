// Server-side plug-ins of streams from the client through the listener and
// the server: rows a plug-in makes from input values, rows it takes from an
// inserting stream, a query's rows it filters (checked against the plain
// query's rows filtered here), and the refusals of a missing library, a
// missing entry point and a failing initialisation. The plug-ins are the
// test plug-ins built beside this program (tests/ssa/zelssatest.cpp), found
// in the ssa directory of the listener's engine home.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "SvDirectTree.h"
#include "ZelClientEnv.h"
#include "ZelProductKit.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelcoordref.h"
#include "zelrasterapi.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"
#include "zelwire.h"

namespace clssa {

std::string narrow(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w != 0; ++w)
        out += static_cast<char>(*w);
    return out;
}

std::string narrow(const CHAR* c) {
    return c != nullptr ? std::string(c) : std::string();
}

// A file of its own under /tmp for a plug-in to write, removed at the end.
struct TempFile {
    char path[sizeof "/tmp/clssa.XXXXXX"] = "/tmp/clssa.XXXXXX";
    bool made = false;
    TempFile() {
        const int fd = mkstemp(path);
        made = fd >= 0;
        if (made)
            close(fd);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (made)
            unlink(path);
    }
    std::string contents() const {
        std::ifstream in(path);
        std::stringstream got;
        got << in.rdbuf();
        return got.str();
    }
};

class ClSsa : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const std::string dir = listener_->home() + "/ssa";
        ASSERT_EQ(symlink(TARNEX_SSA_DIR, dir.c_str()), 0);
        run(u"DROP TABLE IF EXISTS ssa_rows");
        ASSERT_EQ(run(u"CREATE TABLE ssa_rows (id INTEGER, name VARCHAR(20))"), 0);
        ASSERT_EQ(run(u"INSERT INTO ssa_rows SELECT g, 'n' || g FROM generate_series(1, 60) g"), 0);
    }
    void TearDown() override {
        if (c_ != nullptr)
            run(u"DROP TABLE IF EXISTS ssa_rows");
        ClStreamFixture::TearDown();
    }

    // The rows of an executed stream as "id|name" lines (and "|half" when
    // it has three columns); NULL as "-".
    std::vector<std::string> fetchAll(ZE_STREAM s) {
        std::vector<std::string> out;
        SHORT n = 0;
        EXPECT_EQ(ZE_stream_num_result_columns(s, &n), 0);
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            WCHAR name[64] = {0};
            std::string line;
            line += ZE_stream_get_integer(s, 1, &id) == 0 ? std::to_string(id) : "-";
            line += "|";
            line += ZE_stream_get_stringW(s, 2, name) == 0 ? narrow(name) : "-";
            if (n == 3) {
                LFLOAT half = 0;
                EXPECT_EQ(ZE_stream_get_double(s, 3, &half), 0);
                line += "|" + std::to_string(half);
            }
            out.push_back(line);
            if (out.size() > 10000)
                break;
        }
        EXPECT_EQ(rc, -4);
        return out;
    }

    // The stream's error as the server kept it: code, database code, texts.
    std::string streamError(ZE_STREAM s) {
        ZE_ERRORW e{};
        ZE_stream_get_ext_errorW(s, &e);
        return std::to_string(e.zel_error) + "|" + std::to_string(e.ext_error) + "|" +
               narrow(e.err_msg1) + "|" + narrow(e.err_msg2);
    }

    // The file name of the product's server library, which the plug-in's
    // calls resolve to.
    static std::string serverLibrary() {
        return zelproduct::onDb2() ? "libtarnexdb292.so" : "libtarnexora10g92.so";
    }

    // The test plug-in's count of a table's rows on a connection: 0 with its
    // one row ("count|library|libzel mapped"), or the failure with the
    // stream's error.
    int countRows(ZE_CONNECTION c, const char16_t* table, std::string* row) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        LONG function = 4;
        const std::u16string name = table;
        ZE_INPUT_DESC desc[2] = {{ZE_INT32_TYPE, 0},
                                 {ZE_STRING_TYPE, static_cast<LONG>(name.size())}};
        void* data[2] = {&function, const_cast<char16_t*>(name.c_str())};
        int rc = ZE_stream_invoke_ssaW(s, TRUE, 2, desc, data, u"zelssatest");
        if (rc == 0)
            rc = ZE_stream_execute(s);
        if (rc == 0) {
            const std::vector<std::string> rows = fetchAll(s);
            EXPECT_EQ(rows.size(), 1u);
            if (!rows.empty())
                *row = rows[0];
        } else {
            *row = streamError(s);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    }

    // A stream into the test plug-in's inserting `function`, which writes
    // the rows it takes to the file at `path`; in row buffers when
    // `buffered`.
    void insertInto(LONG function, const char* path, bool buffered, ZE_STREAM* out) {
        const std::u16string file = zelclient::wide(path);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        *out = s;
        ZE_INPUT_DESC desc[2] = {{ZE_INT32_TYPE, 0},
                                 {ZE_STRING_TYPE, static_cast<LONG>(file.size())}};
        void* data[2] = {&function, const_cast<char16_t*>(file.c_str())};
        ASSERT_EQ(ZE_stream_invoke_ssaW(s, FALSE, 2, desc, data, u"zelssatest"), 0)
            << streamError(s);
        if (buffered) {
            ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
        }
    }

    ZE_STREAM query(const char16_t* sql = u"SELECT id, name FROM ssa_rows ORDER BY id") {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        EXPECT_EQ(ZE_stream_prepare_sqlW(s, sql), 0);
        return s;
    }
};

// The plug-in makes the rows from its inputs; its columns come from it. The
// name given with a directory and the ".dll" extension loads the same
// library.
TEST_F(ClSsa, PluginProducesRowsFromInputs) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    LONG function = 1, count = 9;
    const char16_t prefix[] = u"row";
    ZE_INPUT_DESC desc[3] = {{ZE_INT32_TYPE, 0}, {ZE_INT32_TYPE, 0}, {ZE_STRING_TYPE, 3}};
    void* data[3] = {&function, &count, const_cast<char16_t*>(prefix)};
    ASSERT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 3, desc, data, u"C:\\plugins/lib\\zelssatest.DLL"), 0)
        << streamError(s);
    SHORT n = 0;
    ASSERT_EQ(ZE_stream_num_result_columns(s, &n), 0);
    ASSERT_EQ(n, 3);
    ZE_COLUMN_DEFW d{};
    ASSERT_EQ(ZE_stream_describe_columnW(s, 2, &d), 0);
    EXPECT_EQ(narrow(d.column_name), "NAME");
    EXPECT_EQ(d.zel_type, ZE_STRING_TYPE);
    ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
    std::vector<std::string> expected;
    for (LONG i = 1; i <= count; ++i)
        expected.push_back(std::to_string(i) + "|" +
                           (i % 4 == 0 ? "-" : "row" + std::to_string(i)) + "|" +
                           std::to_string(i / 2.0));
    EXPECT_EQ(fetchAll(s), expected);
    EXPECT_EQ(ZE_stream_free(s), 0);

    // Many rows cross several row buffers; the narrow entry widens the text.
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    count = 700;
    const CHAR narrowPrefix[] = "p";
    desc[2] = {ZE_STRING_TYPE, 1};
    data[2] = const_cast<CHAR*>(narrowPrefix);
    ASSERT_EQ(ZE_stream_invoke_ssa(s, TRUE, 3, desc, data, "zelssatest"), 0) << streamError(s);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    const std::vector<std::string> rows = fetchAll(s);
    ASSERT_EQ(rows.size(), 700u);
    EXPECT_EQ(rows[699], "700|-|350.000000");
    EXPECT_EQ(rows[698], "699|p699|349.500000");
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// A filter passes exactly the rows its rule allows: the plain query's rows
// filtered here by the same rule.
TEST_F(ClSsa, FilterPassesTheRowsItsRuleAllows) {
    ZE_STREAM plain = query();
    ASSERT_EQ(ZE_stream_execute(plain), 0);
    const std::vector<std::string> all = fetchAll(plain);
    ASSERT_EQ(all.size(), 60u);
    ZE_stream_free(plain);
    struct Case {
        const char16_t* rule;
        std::vector<std::string> (*expect)(const std::vector<std::string>&);
    };
    const Case cases[] = {
        {u"all", [](const std::vector<std::string>& v) { return v; }},
        {u"mod 7",
         [](const std::vector<std::string>& v) {
             std::vector<std::string> out;
             for (const std::string& r : v)
                 if (std::stol(r) % 7 == 0)
                     out.push_back(r);
             return out;
         }},
        {u"twice",
         [](const std::vector<std::string>& v) {
             std::vector<std::string> out;
             for (const std::string& r : v) {
                 out.push_back(r);
                 out.push_back(r);
             }
             return out;
         }},
        {u"tail",
         [](const std::vector<std::string>& v) {
             std::vector<std::string> out = v;
             // The added row keeps the last row's other values.
             out.push_back("-1|" + v.back().substr(v.back().find('|') + 1));
             return out;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.rule));
        ZE_STREAM s = query();
        ASSERT_EQ(ZE_stream_set_ssa_filterW(s, u"zelssatest", c.rule), 0) << streamError(s);
        ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
        EXPECT_EQ(fetchAll(s), c.expect(all));
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
}

// The rows inserted into a stream of an inserting plug-in reach it, one at a
// time or in row buffers.
TEST_F(ClSsa, InsertingPluginTakesTheRows) {
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "one at a time");
        TempFile file;
        ASSERT_TRUE(file.made);
        ZE_STREAM s = nullptr;
        ASSERT_NO_FATAL_FAILURE(insertInto(2, file.path, buffered, &s));
        std::string expected;
        for (LONG id = 1; id <= 40; ++id) {
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            const std::u16string name = u"v" + zelclient::wide(std::to_string(id * 3));
            ASSERT_EQ(ZE_stream_set_stringW(s, 2, name.c_str()), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
            expected += std::to_string(id) + "|v" + std::to_string(id * 3) + "\n";
        }
        if (buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0) << streamError(s);
        }
        // Freeing the stream ends the plug-in, which closes its file.
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(file.contents(), expected);
    }
}

// A missing library, a library without one of the entry points, one whose
// calls cannot all be bound in the server, a name that is no library name
// and a failing initialisation are refused with their codes and texts; the
// stream stays usable.
TEST_F(ClSsa, RefusalsLeaveTheStreamUsable) {
    struct Case {
        const char16_t* name;
        LONG function;
        int code;
        const char* text; // what the stream's error holds
    };
    const Case cases[] = {
        {u"zelssamissing", 1, -183, "libzelssamissing.so"},
        {u"zelssanofetch", 1, -183, "Error loading SSA_fetch function in zelssanofetch"},
        // Refused when it is loaded, not ended at its first call.
        {u"zelssaunbound", 1, -183, "undefined symbol: ZES_no_such_engine_call"},
        {u"..", 1, -183, "The plug-in name is empty."},
        {u"zelssatest", 3, -188,
         "-188|-77|Error while calling SSA_init() function in zelssatest.|the test plug-in was "
         "told to fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.name));
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        LONG function = c.function, count = 2;
        const char16_t prefix[] = u"x";
        ZE_INPUT_DESC desc[3] = {{ZE_INT32_TYPE, 0}, {ZE_INT32_TYPE, 0}, {ZE_STRING_TYPE, 1}};
        void* data[3] = {&function, &count, const_cast<char16_t*>(prefix)};
        EXPECT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 3, desc, data, c.name), c.code);
        EXPECT_NE(streamError(s).find(c.text), std::string::npos) << streamError(s);
        // The same stream runs a query afterwards.
        ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id, name FROM ssa_rows WHERE id < 4"), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(fetchAll(s), (std::vector<std::string>{"1|n1", "2|n2", "3|n3"}));
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    // A filter that fails its initialisation, or one on a stream without a
    // query, leaves the query unfiltered.
    ZE_STREAM s = query(u"SELECT id, name FROM ssa_rows WHERE id < 3 ORDER BY id");
    EXPECT_EQ(ZE_stream_set_ssa_filterW(s, u"zelssatest", u"fail"), -188);
    EXPECT_NE(streamError(s).find("the filter rule says fail"), std::string::npos);
    EXPECT_EQ(ZE_stream_set_ssa_filterW(s, u"zelssamissing", u"all"), -183);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(fetchAll(s), (std::vector<std::string>{"1|n1", "2|n2"}));
    EXPECT_EQ(ZE_stream_free(s), 0);
    // A plug-in that fails while it filters ends the stream's rows with
    // -188; the connection goes on.
    s = query();
    ASSERT_EQ(ZE_stream_set_ssa_filterW(s, u"zelssatest", u"exec-fail"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    int rc = 0;
    int rows = 0;
    while ((rc = ZE_stream_fetch(s)) == 0)
        ++rows;
    EXPECT_EQ(rc, -188);
    EXPECT_LT(rows, 3);
    EXPECT_EQ(ZE_stream_free(s), 0);
    s = query(u"SELECT id, name FROM ssa_rows WHERE id = 5");
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(fetchAll(s), (std::vector<std::string>{"5|n5"}));
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// A plug-in calls the engine through the connection it is given: it counts
// a table's rows with the public calls, which resolve to the server library
// of the process; the client library is not loaded beside it. The count
// follows the table between executions; a name that is no plain table name
// is refused before any statement is made of it.
TEST_F(ClSsa, PluginQueriesThroughItsConnection) {
    std::string row;
    ASSERT_EQ(countRows(c_, u"ssa_rows", &row), 0) << row;
    EXPECT_EQ(row, "60|" + serverLibrary() + "|0.000000");
    ASSERT_EQ(run(u"DELETE FROM ssa_rows WHERE id > 25"), 0);
    ASSERT_EQ(countRows(c_, u"ssa_rows", &row), 0) << row;
    EXPECT_EQ(row, "25|" + serverLibrary() + "|0.000000");
    // The engine's failure comes back as the plug-in's.
    EXPECT_EQ(countRows(c_, u"ssa_no_such_table", &row), -188);
    EXPECT_NE(row.find("the table's rows cannot be counted"), std::string::npos) << row;
    EXPECT_EQ(countRows(c_, u"ssa_rows; DROP TABLE ssa_rows", &row), -188);
    EXPECT_NE(row.find("not a plain name"), std::string::npos) << row;
    ASSERT_EQ(countRows(c_, u"ssa_rows", &row), 0) << row;
    EXPECT_EQ(row.substr(0, 3), "25|");
}

// The same over a direct connect: the server library runs in this process,
// which holds the engine client linked in, not as a shared library; the
// plug-in's calls reach the server library's copy.
TEST_F(ClSsa, PluginQueriesThroughItsConnectionOverADirectConnect) {
    zelproduct::ProductDirectTree tree(zelproduct::current());
    ASSERT_EQ(symlink(TARNEX_SSA_DIR, (tree.home.path + "/ssa").c_str()), 0);
    ZE_ERROR err;
    std::memset(&err, 0, sizeof err);
    ZE_CONNECTION direct = nullptr;
    const std::u16string instance = zelproduct::directInstance(zelproduct::current());
    ASSERT_EQ(ZE_connection_create(
                  nullptr, std::string(instance.begin(), instance.end()).c_str(), nullptr, "zel",
                  oradrv::toUtf8(insttest::passwordOf("zel")).c_str(), &err, &direct),
              0)
        << err.zel_error;
    std::string row;
    EXPECT_EQ(countRows(direct, u"ssa_rows", &row), 0) << row;
    EXPECT_EQ(row, "60|" + serverLibrary() + "|0.000000");
    ZE_connection_free(direct);
}

// The client's own refusals: nothing goes to the server.
TEST_F(ClSsa, ClientRefusesBadInputs) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    LONG v = 1;
    void* data[1] = {&v};
    ZE_INPUT_DESC clob[1] = {{ZE_CLOB_TYPE, 0}};
    EXPECT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 1, clob, data, u"zelssatest"), -66);
    ZE_INPUT_DESC zero[1] = {{0, 0}};
    EXPECT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 1, zero, data, u"zelssatest"), -66);
    void* none[1] = {nullptr};
    ZE_INPUT_DESC one[1] = {{ZE_INT32_TYPE, 0}};
    EXPECT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 1, one, none, u"zelssatest"), -65);
    EXPECT_EQ(ZE_stream_invoke_ssaW(s, TRUE, -1, one, data, u"zelssatest"), -66);
    EXPECT_EQ(ZE_stream_set_ssa_filterW(s, u"", u"all"), -66);
    // A filter needs a defined query.
    EXPECT_EQ(ZE_stream_set_ssa_filterW(s, u"zelssatest", u"all"), -52);
    // The stream still works.
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id, name FROM ssa_rows WHERE id = 1"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(fetchAll(s), (std::vector<std::string>{"1|n1"}));
    EXPECT_EQ(ZE_stream_free(s), 0);
}

} // namespace clssa

namespace clssa {

// Shapes go to a plug-in as inputs: it reads them on the server with the
// engine's shape calls, in the coordinates they were made in.
TEST_F(ClSsa, PluginReadsTheShapesItIsGiven) {
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -1000, -1000, 100), 0);
    const ZE_POINT square[] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}, {10, 20}};
    const ZE_POINT line[] = {{-5.5, 3.25}, {7.75, -2}};
    const struct {
        const char* what;
        std::function<int(ZE_SHAPE)> make;
        std::string row;
    } cases[] = {
        {"rectangle",
         [&](ZE_SHAPE s) {
             return ZE_shape_generate_polygon(5, 1, nullptr, square, nullptr, nullptr, s);
         },
         "5|10 20;10 70;110 70;110 20;10 20|5000.000000"},
        {"line",
         [&](ZE_SHAPE s) {
             return ZE_shape_generate_line(2, 1, nullptr, line, nullptr, nullptr, s);
         },
         "2|-5.5 3.25;7.75 -2|0.000000"},
        {"nil shape", [](ZE_SHAPE) { return 0; }, "0||0.000000"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
        ASSERT_EQ(k.make(shape), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        LONG function = 5;
        ZE_INPUT_DESC desc[2] = {{ZE_INT32_TYPE, 0}, {ZE_SHAPE_TYPE, 0}};
        void* data[2] = {&function, shape};
        ASSERT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 2, desc, data, u"zelssatest"), 0)
            << streamError(s);
        ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
        EXPECT_EQ(fetchAll(s), std::vector<std::string>{k.row});
        EXPECT_EQ(ZE_stream_free(s), 0);
        ZE_shape_free(shape);
    }
    ZE_coordref_free(ref);
}

} // namespace clssa

namespace clssa {

// A plug-in's rows may hold large values (a BLOB and a CLOB here), each up
// to one whole segment, and NULL ones; they reach the client as the plug-in
// made them.
TEST_F(ClSsa, PluginRowsCarryLargeValues) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    LONG function = 6;
    std::string input = "large values";
    input += std::string(1, '\0') + "\xff\x01";
    ZE_BLOB_INFO blob{static_cast<LONG>(input.size()), input.data()};
    ZE_INPUT_DESC desc[2] = {{ZE_INT32_TYPE, 0}, {ZE_BLOB_TYPE, 0}};
    void* data[2] = {&function, &blob};
    ASSERT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 2, desc, data, u"zelssatest"), 0) << streamError(s);
    ZE_COLUMN_DEFW d{};
    ASSERT_EQ(ZE_stream_describe_columnW(s, 2, &d), 0);
    EXPECT_EQ(d.zel_type, ZE_BLOB_TYPE);
    ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
    std::string segment;
    for (int i = 0; i < 60000; ++i)
        segment += static_cast<char>((i * 7) & 0xff);
    const struct {
        LONG id;
        bool null;
        std::string bytes;
        std::u16string note;
    } rows[] = {
        {15, false, std::string(input.rbegin(), input.rend()), u"reversed 15 bytes"},
        {0, true, "", u""},
        {60000, false, segment, std::u16string(30000, u'x')},
    };
    for (const auto& want : rows) {
        SCOPED_TRACE(want.id);
        ASSERT_EQ(ZE_stream_fetch(s), 0) << streamError(s);
        LONG id = -1;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(id, want.id);
        ZE_BLOB_INFO b{0, nullptr};
        EXPECT_EQ(ZE_stream_get_blob(s, 2, &b), want.null ? -1004 : 0);
        if (!want.null && b.blob_buffer != nullptr) {
            EXPECT_TRUE(std::string(b.blob_buffer, size_t(b.blob_length)) == want.bytes);
        }
        ZES_free(b.blob_buffer);
        ZE_CLOB_INFO c{0, nullptr};
        EXPECT_EQ(ZE_stream_get_clobW(s, 3, &c), want.null ? -1004 : 0);
        if (!want.null && c.clob_buffer != nullptr) {
            EXPECT_TRUE(std::u16string(c.clob_buffer, size_t(c.clob_length) / 2) == want.note);
        }
        ZES_free(c.clob_buffer);
    }
    EXPECT_EQ(ZE_stream_fetch(s), -4);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

} // namespace clssa

namespace clssa {

// The rows inserted into an inserting plug-in's stream may hold large
// values, longer than a segment too; they reach the plug-in whole, one at
// a time or in row buffers.
TEST_F(ClSsa, InsertingPluginTakesLargeValues) {
    std::string big;
    for (int i = 0; i < 70000; ++i)
        big += static_cast<char>((i * 13) & 0xff);
    const std::u16string longNote(40000, u'y');
    const struct {
        LONG id;
        const std::string* data;
        const std::u16string* note;
    } rows[] = {{1, nullptr, nullptr}, {2, &big, &longNote}, {3, nullptr, nullptr}};
    const std::string small("\x01\x02\x03\xfe", 4);
    const std::u16string shortNote = u"first";
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "one at a time");
        TempFile file;
        ASSERT_TRUE(file.made);
        ZE_STREAM s = nullptr;
        ASSERT_NO_FATAL_FAILURE(insertInto(7, file.path, buffered, &s));
        std::string expected;
        for (const auto& r : rows) {
            LONG id = r.id;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            // Row 1 the short values, row 2 the long ones, row 3 NULL.
            const std::string* bytes = r.id == 1 ? &small : r.data;
            const std::u16string* note = r.id == 1 ? &shortNote : r.note;
            std::string line = std::to_string(id);
            if (bytes != nullptr) {
                ZE_BLOB_INFO b{static_cast<LONG>(bytes->size()), const_cast<char*>(bytes->data())};
                ASSERT_EQ(ZE_stream_set_blob(s, 2, &b), 0);
                ZE_CLOB_INFO c{static_cast<LONG>(note->size() * 2),
                               const_cast<char16_t*>(note->data())};
                ASSERT_EQ(ZE_stream_set_clobW(s, 3, &c), 0);
                unsigned long sum = 0;
                for (char ch : *bytes)
                    sum += static_cast<unsigned char>(ch);
                line += "|" + std::to_string(bytes->size()) + ":" + std::to_string(sum) + "|" +
                        std::string(note->begin(), note->end());
            } else {
                ASSERT_EQ(ZE_stream_set_blob(s, 2, nullptr), 0);
                ASSERT_EQ(ZE_stream_set_clobW(s, 3, nullptr), 0);
                line += "|-|-";
            }
            ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
            expected += line + "\n";
        }
        if (buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0) << streamError(s);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        const std::string got = file.contents();
        EXPECT_TRUE(got == expected) << got.substr(0, 200);
    }
}

} // namespace clssa

namespace clssa {

// A plug-in's rows may hold XML documents (and NULL ones): the client reads
// each document whole, as the plug-in made it, through the XML getter.
TEST_F(ClSsa, PluginRowsCarryXmlDocuments) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    LONG function = 8;
    ZE_INPUT_DESC desc[1] = {{ZE_INT32_TYPE, 0}};
    void* data[1] = {&function};
    ASSERT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 1, desc, data, u"zelssatest"), 0) << streamError(s);
    ZE_COLUMN_DEFW d{};
    ASSERT_EQ(ZE_stream_describe_columnW(s, 2, &d), 0);
    EXPECT_EQ(d.zel_type, ZE_XML_TYPE);
    ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
    std::string list = "<list>";
    for (int i = 0; i < 500; ++i)
        list += "<item n=\"" + std::to_string(i) + "\"/>";
    list += "</list>";
    const struct {
        LONG id;
        bool null;
        std::string document;
    } rows[] = {
        {1, false, "<?xml version=\"1.0\"?><city name=\"Bern\"><pop>134591</pop></city>"},
        {2, true, ""},
        {3, false, list},
    };
    ZE_XMLDOC doc{0, 0, 0, nullptr};
    for (const auto& want : rows) {
        SCOPED_TRACE(want.id);
        ASSERT_EQ(ZE_stream_fetch(s), 0) << streamError(s);
        LONG id = -1;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(id, want.id);
        const int rc = ZE_stream_get_xml(s, 2, &doc);
        EXPECT_EQ(rc, want.null ? -1004 : 0);
        if (rc == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc.data), size_t(doc.length)),
                      want.document);
        }
    }
    EXPECT_EQ(ZE_stream_fetch(s), -4);
    ZES_free(doc.data);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

} // namespace clssa

namespace clssa {

// A plug-in's rows may hold UUIDs and raster values: the client reads each
// UUID's text and each raster's bands (ids, sizes, origin, name) as the
// plug-in made them, NULL ones as NULL.
TEST_F(ClSsa, PluginRowsCarryUuidsAndRasters) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    LONG function = 9;
    ZE_INPUT_DESC desc[1] = {{ZE_INT32_TYPE, 0}};
    void* data[1] = {&function};
    ASSERT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 1, desc, data, u"zelssatest"), 0) << streamError(s);
    ZE_COLUMN_DEFW d{};
    ASSERT_EQ(ZE_stream_describe_columnW(s, 2, &d), 0);
    EXPECT_EQ(d.zel_type, ZE_UUID_TYPE);
    ASSERT_EQ(ZE_stream_describe_columnW(s, 3, &d), 0);
    EXPECT_EQ(d.zel_type, ZE_RASTER_TYPE);
    ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
    const struct {
        LONG id;
        const char* uuid; // null: NULL
        std::vector<std::string> bands;
    } rows[] = {
        {1,
         "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",
         {"101 1 256x128 41 2600001 band 1", "102 2 512x128 41 2600001 band 2"}},
        {2, nullptr, {}},
        {3, "{ffffffff-0000-1111-2222-333333333333}", {"301 1 256x128 43 2600003 band 1"}},
    };
    for (const auto& want : rows) {
        SCOPED_TRACE(want.id);
        ASSERT_EQ(ZE_stream_fetch(s), 0) << streamError(s);
        LONG id = -1;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(id, want.id);
        WCHAR uuid[64] = {0};
        const int u = ZE_stream_get_uuidW(s, 2, uuid);
        EXPECT_EQ(u, want.uuid != nullptr ? 0 : -1004);
        if (u == 0 && want.uuid != nullptr) {
            EXPECT_EQ(narrow(uuid), want.uuid);
        }
        ZE_RASTERATTR* a = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&a, 0), 0);
        const int r = ZE_stream_get_raster(s, 3, a);
        EXPECT_EQ(r, want.bands.empty() ? -1004 : 0);
        std::vector<std::string> got;
        for (LONG b = 0; r == 0 && b < a->bands; ++b) {
            const ZE_RASBANDINFO* band = a->band_list[b];
            got.push_back(std::to_string(band->values[ZE_RASBAND_ID]) + " " +
                          std::to_string(band->values[ZE_RASBAND_SEQUENCE]) + " " +
                          std::to_string(band->values[6]) + "x" + std::to_string(band->values[7]) +
                          " " + std::to_string(band->raster_id) + " " +
                          std::to_string(static_cast<long>(band->origin_x)) + " " +
                          narrow(band->name));
        }
        EXPECT_EQ(got, want.bands);
        ZE_rasterattr_free(a);
    }
    EXPECT_EQ(ZE_stream_fetch(s), -4);
    EXPECT_EQ(ZE_stream_free(s), 0);

    // A UUID that is not one ends the rows with an invalid value.
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    function = 10;
    ASSERT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 1, desc, data, u"zelssatest"), 0) << streamError(s);
    ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
    int rc = 0, fetched = 0;
    while ((rc = ZE_stream_fetch(s)) == 0)
        ++fetched;
    EXPECT_EQ(rc, -41);
    EXPECT_LE(fetched, 1);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

} // namespace clssa

namespace clssa {

// The points of a shape as the test plug-in writes them ("x y;x y").
std::string pointText(ZE_SHAPE shape) {
    LONG n = 0;
    EXPECT_EQ(ZE_shape_get_num_points(shape, 0, 0, &n), 0);
    std::string text;
    if (n <= 0)
        return text;
    std::vector<ZE_POINT> pts(static_cast<size_t>(n));
    EXPECT_EQ(ZE_shape_get_all_points(shape, ZE_DEFAULT_ROTATION, nullptr, nullptr, pts.data(),
                                      nullptr, nullptr),
              0);
    char one[64];
    for (const ZE_POINT& pt : pts) {
        std::snprintf(one, sizeof one, "%s%g %g", text.empty() ? "" : ";", pt.x, pt.y);
        text += one;
    }
    return text;
}

// A layer raised to high precision keeps its plug-ins: a filter plug-in on
// a search of the layer passes the rows its rule allows with the shapes the
// plain search reads (those stored on the former grid and those written
// after the raise), and a plug-in given each shape the search read reads
// it on the server where it lies.
TEST_F(ClSsa, ARaisedLayersShapesPassItsPluginsAsTheSearchReadsThem) {
    const char16_t* const table = u"cl_ssa_raised";
    ZE_layer_deleteW(c_, table, u"shape");
    ZE_table_deleteW(c_, table);
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10)};
    ASSERT_EQ(ZE_table_createW(c_, table, 2, defs, nullptr), 0);
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1000000), 0);
    ASSERT_EQ(ZE_coordref_set_precision(ref, 32), 0);
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(ref, &l), 0);
    EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, table, u"shape"), 0);
    EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x40000), 0);
    EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
    EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.05, 0, 0), 0);
    ASSERT_EQ(ZE_layer_create(c_, l, 0, 0), 0);
    ZE_layerinfo_free(l);
    // Row r: the line from (-110 + r / 10, 46) to 0.05 further on each axis.
    auto insert = [&](ZE_COORDREF on, LONG from, LONG to) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, table, 3, cols), 0);
        for (LONG r = from; r <= to; ++r) {
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(on, &shape), 0);
            const double x = -110.0 + r / 10.0;
            const ZE_POINT line[] = {{x, 46.0}, {x + 0.05, 46.05}};
            ASSERT_EQ(ZE_shape_generate_line(2, 1, nullptr, line, nullptr, nullptr, shape), 0);
            LONG val = r * 100;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &r), 0);
            ASSERT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 3, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << r;
            ZE_shape_free(shape);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
    };
    ASSERT_NO_FATAL_FAILURE(insert(ref, 1, 8));
    // The raise: a 64-bit grid a hundred times finer.
    ASSERT_NO_FATAL_FAILURE(raiseToHighPrecision(table, u"shape", ref));
    LONG precision = 0;
    ASSERT_EQ(ZE_coordref_get_precision(ref, &precision), 0);
    ASSERT_EQ(precision, 64);
    ASSERT_NO_FATAL_FAILURE(insert(ref, 9, 10));

    // The layer's rows under a box over all of them, as "val|points" by id;
    // through the filter of the rule when one is given.
    auto search = [&](const char16_t* rule, std::vector<ZE_SHAPE>* shapes) {
        std::map<LONG, std::string> rows;
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
        WCHAR* tables[] = {const_cast<WCHAR*>(table)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ZE_FILTER f{};
        boxFilter(table, ZE_ENVELOPE{-111, 45, -108, 47}, ref, SM_ENVP, &f);
        EXPECT_EQ(ZE_stream_queryW(s, 3, cols, &construct), 0);
        EXPECT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f), 0);
        if (rule != nullptr) {
            EXPECT_EQ(ZE_stream_set_ssa_filterW(s, u"zelssatest", rule), 0) << streamError(s);
        }
        EXPECT_EQ(ZE_stream_execute(s), 0) << streamError(s);
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0, val = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
            ZE_SHAPE shape = nullptr;
            EXPECT_EQ(ZE_shape_create(ref, &shape), 0);
            EXPECT_EQ(ZE_stream_get_shape(s, 3, shape), 0);
            EXPECT_TRUE(rows.emplace(id, std::to_string(val) + "|" + pointText(shape)).second)
                << id;
            if (shapes != nullptr)
                shapes->push_back(shape);
            else
                ZE_shape_free(shape);
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ZE_shape_free(f.shape);
        return rows;
    };
    std::vector<ZE_SHAPE> shapes;
    const std::map<LONG, std::string> plain = search(nullptr, &shapes);
    std::map<LONG, std::string> want;
    char text[96];
    for (LONG r = 1; r <= 10; ++r) {
        const double x = -110.0 + r / 10.0;
        std::snprintf(text, sizeof text, "%ld|%g 46;%g 46.05", long(r * 100), x, x + 0.05);
        want[r] = text;
    }
    EXPECT_EQ(plain, want);
    std::map<LONG, std::string> thirds;
    for (const auto& [id, row] : want)
        if (id % 3 == 0)
            thirds[id] = row;
    EXPECT_EQ(search(u"mod 3", nullptr), thirds);
    EXPECT_EQ(search(u"all", nullptr), want);

    // Each shape the search read, handed to a plug-in.
    for (ZE_SHAPE shape : shapes) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        LONG function = 5;
        ZE_INPUT_DESC desc[2] = {{ZE_INT32_TYPE, 0}, {ZE_SHAPE_TYPE, 0}};
        void* data[2] = {&function, shape};
        ASSERT_EQ(ZE_stream_invoke_ssaW(s, TRUE, 2, desc, data, u"zelssatest"), 0)
            << streamError(s);
        ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
        EXPECT_EQ(fetchAll(s), std::vector<std::string>{"2|" + pointText(shape) + "|0.000000"});
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    EXPECT_EQ(shapes.size(), 10u);
    for (ZE_SHAPE shape : shapes)
        ZE_shape_free(shape);
    ZE_coordref_free(ref);
    EXPECT_EQ(ZE_layer_deleteW(c_, table, u"shape"), 0);
    EXPECT_EQ(ZE_table_deleteW(c_, table), 0);
}

} // namespace clssa
