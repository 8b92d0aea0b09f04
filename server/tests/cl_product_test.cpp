// The client's table road on each database product from one test source:
// a connection through the listener and a direct connect to an instance of
// the Oracle build and of the DB2 build of the server; a table created and
// described, rows written through an insert stream, read back through a
// query stream, updated and deleted, each step found in the database, the
// table dropped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "OraDriver.h"
#include "ZelProductKit.h"
#include "zelconninfo.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace clproduct {

using zelproduct::Product;

struct Row {
    LONG id;
    std::u16string name;
};
const Row kRows[] = {{1, u"alpha"}, {2, u"beta gamma"}, {3, u"delta"}};

// The rows of the table as the database holds them, "id|name" joined by ";".
std::string storedRows(Product p) {
    const std::string sql = "SELECT id, name FROM zel.cl_prod ORDER BY id";
    if (p == Product::Db2)
        return zelproduct::Db2Instance::get().rows(sql);
    return zelclient::joinedRows(sql);
}

// The table written and read on one connection.
void tableRoad(Product p, ZE_CONNECTION c) {
    ZE_table_deleteW(c, u"cl_prod");
    const ZE_COLUMN_DEFW columns[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                      zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 40)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_prod", 2, columns, u"DEFAULTS"), 0);
    // The table described.
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(ZE_table_describeW(c, u"cl_prod", &n, &defs), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::u16string(defs[0].column_name), u"ID");
    EXPECT_EQ(defs[0].zel_type, ZE_INT32_TYPE);
    EXPECT_EQ(std::u16string(defs[1].column_name), u"NAME");
    EXPECT_EQ(defs[1].zel_type, ZE_STRING_TYPE);
    ZE_table_free_descriptionsW(defs);

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* names[] = {u"ID", u"NAME"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_prod", 2, names), 0);
    for (const Row& r : kRows) {
        LONG id = r.id;
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, r.name.c_str()), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << r.id;
    }
    ASSERT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(storedRows(p), "1|alpha;2|beta gamma;3|delta");

    s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT ID, NAME FROM cl_prod WHERE ID > 1 ORDER BY ID"),
              0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    std::vector<Row> got;
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        Row r{};
        WCHAR name[41] = {0};
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &r.id), 0);
        EXPECT_EQ(ZE_stream_get_stringW(s, 2, name), 0);
        r.name = name;
        got.push_back(r);
    }
    EXPECT_EQ(rc, -4);
    ASSERT_EQ(ZE_stream_free(s), 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 2);
    EXPECT_EQ(got[0].name, u"beta gamma");
    EXPECT_EQ(got[1].id, 3);
    EXPECT_EQ(got[1].name, u"delta");

    // A row updated through an update stream, another deleted by a where
    // clause.
    s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* updated[] = {u"NAME"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_prod", 1, updated, u"ID = 2"), 0);
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"changed"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
    s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_prod", u"ID = 3"), 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(storedRows(p), "1|alpha;2|changed");

    EXPECT_EQ(ZE_table_deleteW(c, u"cl_prod"), 0);
}

class ClProduct : public ::testing::TestWithParam<Product> {};

TEST_P(ClProduct, TableRoadThroughTheListener) {
    const Product p = GetParam();
    ZEL_PRODUCT_NEED_INSTANCE(p);
    zelclient::ListenerRun listener(std::string(), zelproduct::productName(p));
    zelclient::Connected conn = zelclient::connectThrough(listener, zelclient::Road::Tcp, u"zel",
                                                          insttest::passwordOf("zel"));
    ASSERT_EQ(conn.rc, 0) << oradrv::toUtf8(conn.err.err_msg1);
    ZE_RELEASEW release;
    std::memset(&release, 0, sizeof release);
    ASSERT_EQ(ZE_connection_get_releaseW(conn.c, &release), 0);
    // The server's release text names the database layer it runs on.
    const std::u16string text(release.desc);
    EXPECT_NE(text.find(p == Product::Db2 ? u" for DB2" : u" for Oracle10g"), std::u16string::npos);
    tableRoad(p, conn.c);
    ZE_connection_free(conn.c);
}

TEST_P(ClProduct, TableRoadOfADirectConnect) {
    const Product p = GetParam();
    ZEL_PRODUCT_NEED_INSTANCE(p);
    zelproduct::ProductDirectTree tree(p);
    ZE_ERRORW err;
    std::memset(&err, 0, sizeof err);
    ZE_CONNECTION c = nullptr;
    const std::u16string pw = insttest::passwordOf("zel");
    ASSERT_EQ(ZE_connection_createW(nullptr, zelproduct::directInstance(p), nullptr, u"zel",
                                    pw.c_str(), &err, &c),
              0)
        << oradrv::toUtf8(err.err_msg1);
    tableRoad(p, c);
    ZE_connection_free(c);
}

// A listener ends with the test program that started it, also when that
// program dies without its destructors (a crash, or a time limit's kill):
// none is left behind holding the program's output.
TEST_P(ClProduct, AListenerEndsWithTheProgramThatStartedIt) {
    const Product p = GetParam();
    ZEL_PRODUCT_NEED_INSTANCE(p);
    int report[2] = {-1, -1};
    ASSERT_EQ(pipe(report), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        close(report[0]);
        auto* listener = new zelclient::ListenerRun(std::string(), zelproduct::productName(p));
        const pid_t pid = listener->pid();
        if (write(report[1], &pid, sizeof pid) != sizeof pid)
            _exit(1);
        raise(SIGKILL);
        _exit(1);
    }
    close(report[1]);
    pid_t listener = -1;
    const ssize_t got = read(report[0], &listener, sizeof listener);
    close(report[0]);
    int status = 0;
    waitpid(program, &status, 0);
    ASSERT_EQ(got, ssize_t(sizeof listener));
    ASSERT_GT(listener, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(zelclient::eventually([&] { return !zelclient::alive(listener); }))
        << "listener " << listener << " still runs";
    if (zelclient::alive(listener))
        kill(listener, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Products, ClProduct, ::testing::Values(Product::Oracle, Product::Db2),
                         [](const ::testing::TestParamInfo<Product>& info) {
                             return info.param == Product::Db2 ? std::string("Db2")
                                                               : std::string("Oracle");
                         });

} // namespace clproduct
