// A project instance (its system tables in another owner's schema) served
// through the listener: the client names the owner after the port, the
// server opens that owner's instance, and the tables its user makes are
// registered there and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClProjectInstance.h"
#include "ZelClientEnv.h"
#include "ZelRunSql.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace {

using zelclient::Connected;
using zelclient::Road;
using zelclient::runSql;

// The rows of a two-column query (an integer and a text), "id|name" each.
std::vector<std::string> query(ZE_CONNECTION c, const char16_t* sql) {
    std::vector<std::string> out;
    ZE_STREAM s = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &s), 0);
    EXPECT_EQ(ZE_stream_prepare_sqlW(s, sql), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0;
        WCHAR name[64] = {};
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(ZE_stream_get_stringW(s, 2, name), 0);
        out.push_back(std::to_string(id) + "|" +
                      std::string(name, name + std::char_traits<char16_t>::length(name)));
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    ZE_stream_free(s);
    return out;
}

} // namespace

// Over both roads: the connection to the project instance succeeds, a table
// its owner makes is registered in the owner's registry (not the engine
// owner's), and its rows go in and come back.
TEST(ClProjectInstance, ServesTheOwnersInstanceAndATableRoundTrip) {
    ZEL_CLIENT_NEED_INSTANCE();
    zelclient::ProjectInstance project;
    ASSERT_TRUE(project.ok);
    zelclient::ListenerRun listener;
    for (Road road : {Road::Tcp, Road::Local}) {
        SCOPED_TRACE(road == Road::Tcp ? "tcp" : "local");
        Connected a = zelclient::connectThrough(listener, road, project.user().c_str(),
                                                project.secret(), project.name);
        ASSERT_EQ(a.rc, 0) << a.err.zel_error << " " << a.err.ext_error;
        const ZE_COLUMN_DEFW made[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 40)};
        ZE_table_deleteW(a.c, u"pi_roads");
        ASSERT_EQ(ZE_table_createW(a.c, u"pi_roads", 2, made, u"DEFAULTS"), 0);
        ASSERT_EQ(runSql(a.c, u"INSERT INTO pi_roads (ID, NAME) VALUES (1, 'Ring')"), 0);
        ASSERT_EQ(runSql(a.c, u"INSERT INTO pi_roads (ID, NAME) VALUES (2, 'Mill Lane')"), 0);
        EXPECT_EQ(query(a.c, u"SELECT ID, NAME FROM pi_roads ORDER BY ID"),
                  (std::vector<std::string>{"1|Ring", "2|Mill Lane"}));
        // The registration is the project instance's.
        EXPECT_EQ(zelclient::joinedRows("SELECT owner FROM " + project.name +
                                        ".table_registry WHERE table_name = 'PI_ROADS'"),
                  project.upper);
        EXPECT_EQ(zelclient::joinedRows(
                      "SELECT owner FROM zel.table_registry WHERE table_name = 'PI_ROADS'"),
                  "");
        EXPECT_EQ(
            zelclient::joinedRows("SELECT id, name FROM " + project.name + ".pi_roads ORDER BY id"),
            "1|Ring;2|Mill Lane");
        EXPECT_EQ(ZE_table_deleteW(a.c, u"pi_roads"), 0);
        ZE_connection_free(a.c);
    }
}

// A schema that is no plain name never reaches a server: the listener
// refuses it.
TEST(ClProjectInstance, AnOwnerThatIsNoPlainNameIsRefused) {
    ZEL_CLIENT_NEED_INSTANCE();
    zelclient::ListenerRun listener;
    for (const char* schema : {"zel.x", "a b", "x'y", "1abc", "abcdefghijklmnopqrstuvwxyz012345"}) {
        Connected a = zelclient::connectThrough(listener, Road::Tcp, u"zel",
                                                insttest::passwordOf("zel"), schema);
        EXPECT_EQ(a.rc, ZE_INVALID_PARAM_VALUE) << schema;
        if (a.c != nullptr)
            ZE_connection_free(a.c);
    }
    EXPECT_TRUE(listener.servers().empty());
}
