#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ZelTestDir.h"
#include "zelconfig.h"
#include "zelconninfo.h"
#include "zelcreate.h"
#include "zelerror.h"

namespace {

std::string zdtBinDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

std::map<std::string, std::string> zdtReceived(const std::string& home) {
    std::map<std::string, std::string> out;
    std::ifstream in(home + "/received.txt");
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// An install tree whose lib directory holds the stand-in server library
// under the Oracle 10g name, and a connection record to start it for.
struct ZdtDirect {
    ZelTestDir home;
    ZE_CONNECTION r = nullptr;
    ZdtDirect() {
        std::filesystem::create_directories(home.path() + "/lib");
        std::filesystem::copy_file(zdtBinDir() + "/../lib/libzeltesttarnex.so",
                                   home.path() + "/lib/libtarnexora10g92.so");
        home.write("lib/libtarnexdb292.so", "not a library");
        ZES_set_tarnex_directory(home.path().c_str());
        r = static_cast<ZE_CONNECTION>(std::calloc(1, sizeof(_ZE_ClientRecord)));
        S_InitHandle(r);
    }
    ~ZdtDirect() {
        ZES_set_tarnex_directory(nullptr);
        S_FreeHandle(r);
    }
    ZES_DIRECT_START start(const std::string& product, const std::string& user) {
        ZES_DIRECT_START s;
        s.product = product;
        s.instance = "zel:" + product + ":orcl:myschema";
        s.database = "orcl";
        s.database_w = u"orcl";
        s.schema_w = u"myschema";
        s.database_utf8 = "orcl";
        s.user_utf8 = user;
        s.password_utf8 = "tiger@orcl";
        s.connection_id = "11_22_33";
        s.host = "thishost";
        return s;
    }
};

} // namespace

TEST(ZelDirect, StartUpValuesAndAnswer) {
    ZdtDirect d;
    char before[512];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ZES_DIRECT_START s = d.start("oracle10g", "scott");
    ZES_OPEN_RES ans = {};
    ASSERT_EQ(S_open_io_server_local(d.r, s, &ans), 0);
    EXPECT_EQ(std::u16string(d.r->user_name), u"SCOTT");
    EXPECT_EQ(d.r->server_pid, static_cast<int>(getpid()));
    EXPECT_NE(d.r->server_library, nullptr);
    EXPECT_EQ(d.r->server_thread_started, 1);
    EXPECT_TRUE(s.password_utf8.find_first_not_of('\0') == std::string::npos);
    // The working directory is back; ZELHOME names the install tree.
    char after[512];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);
    EXPECT_STREQ(ZES_getenv("ZELHOME"), d.home.path().c_str());

    std::map<std::string, std::string> got = zdtReceived(d.home.path());
    EXPECT_EQ(got["password"], "tiger@orcl");
    EXPECT_EQ(got["type"], "5");
    EXPECT_EQ(got["channel"], "0");
    EXPECT_EQ(got["home"], d.home.path());
    EXPECT_EQ(got["pid"], std::to_string(getpid()));
    EXPECT_EQ(got["inherited"], "0");
    EXPECT_EQ(got["database"], "orcl");
    EXPECT_EQ(got["reserved"], std::to_string(ZE_CLIENT_RELEASE));
    EXPECT_EQ(got["schema"], "myschema");
    EXPECT_NEAR(std::stol(got["when"]), static_cast<long>(time(nullptr)), 60);
    EXPECT_EQ(got["argv0"], d.home.path() + "/lib/libtarnexora10g92.so");
    EXPECT_EQ(got["argv1"], "zel:oracle10g:orcl:myschema");
    EXPECT_EQ(got["argv2"], "thishost");
    EXPECT_EQ(got["argv3"], "orcl");
    EXPECT_EQ(got["argv4"], "scott");
    EXPECT_EQ(got["argv5"], "11_22_33");
    EXPECT_EQ(got["argv6"], "This_is_a_threaded_tarnex");
    // The pipes lived in a private directory that is gone again.
    std::string pipe_path = got["argv7"];
    EXPECT_NE(pipe_path.find("zel_server_to_client_FIFO_11_22_33"), std::string::npos);
    EXPECT_NE(got["argv8"].find("zel_client_to_server_FIFO_11_22_33"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(pipe_path));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(pipe_path).parent_path()));
}

TEST(ZelDirect, ServerRefusals) {
    ZdtDirect d;
    ZES_DIRECT_START s = d.start("oracle10g", "dbfail");
    ZES_OPEN_RES ans = {};
    EXPECT_EQ(S_open_io_server_local(d.r, s, &ans), ZE_DBMS_ERROR);
    EXPECT_EQ(ans.zel_error, ZE_DBMS_ERROR);
    EXPECT_EQ(ans.ext_error, 942);
    EXPECT_STREQ(ans.msg1, "ORA-00942: table or view does not exist");
    EXPECT_STREQ(ans.msg2, "second text");
    s = d.start("oracle10g", "refused");
    ans = {};
    EXPECT_EQ(S_open_io_server_local(d.r, s, &ans), ZE_LOGIN_NOT_ALLOWED);
}

TEST(ZelDirect, LibraryChecks) {
    ZdtDirect d;
    ZES_OPEN_RES ans = {};
    ZES_DIRECT_START s = d.start("oracle9i", "scott"); // not installed
    EXPECT_EQ(S_open_io_server_local(d.r, s, &ans), ZE_INVALID_PATH);
    s = d.start("sqlserver", "scott"); // no server library at all
    EXPECT_EQ(S_open_io_server_local(d.r, s, &ans), ZE_INVALID_DBMS);
    s = d.start("db2", "scott"); // a file that does not load
    {
        ZelStderrCapture err;
        EXPECT_EQ(S_open_io_server_local(d.r, s, &ans), ZE_LIBRARY_LOAD);
        EXPECT_NE(err.text().find("Error: "), std::string::npos);
    }
    // A database of a DB2 instance reaches the server's environment.
    EXPECT_STREQ(ZES_getenv("ZEL_DATABASE"), "orcl");
    ZES_unsetenv("ZEL_DATABASE");
}

TEST(ZelDirect, LibrariesComeFromTheInstallTreeOnly) {
    std::string dir;
    ZES_setenv("ZELHOME", "/somewhere/else");
    ASSERT_EQ(ZES_get_tarnex_path(nullptr, &dir), 0);
    ZES_unsetenv("ZELHOME");
    // This program holds the client's code itself (it links the engine
    // statically): the libraries are looked for beside it.
    EXPECT_EQ(std::filesystem::canonical(dir), std::filesystem::canonical(zdtBinDir()));
    // A client library in <tree>/lib belongs to the tree, its parent.
    struct Case {
        const char* code;
        const char* directory;
        int beside;
    };
    const Case cases[] = {
        {"/opt/zel/lib/libzel.so", "/opt/zel", 0},
        {"/lib/libzel.so", "/", 0},
        {"/work/build/bin/zel_tests", "/work/build/bin", 1},
        {"libzel.so", ".", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string d;
        int beside = -1;
        ZES_tarnex_path_of(c.code, &d, &beside);
        EXPECT_EQ(d, c.directory);
        EXPECT_EQ(beside, c.beside);
    }
}

TEST(ZelDirect, InstanceParametersStayOutOfTheEnvironment) {
    ZES_INSTANCE_PARTS parts;
    ASSERT_EQ(
        ZES_parse_instance_string("zel:oracle10g:orcl:owner;ZELTEST_PARAM=1;ZELHOME=/x", &parts),
        0);
    EXPECT_TRUE(parts.direct);
    ASSERT_EQ(parts.params.size(), 2u);
    EXPECT_EQ(ZES_getenv("ZELTEST_PARAM"), nullptr);
    EXPECT_EQ(ZES_is_direct_connect_url("zel:postgresql"), 1);
    EXPECT_EQ(ZES_is_direct_connect_urlW(u"zel:db2:sample"), 1);
    EXPECT_EQ(ZES_is_direct_connect_url("zel:myhost:inst/db"), 0);
    EXPECT_EQ(ZES_getenv("ZELTEST_PARAM"), nullptr);
}

// The whole direct road: the server library starts in a thread, takes the
// start-up values, and then serves the connection over the channel it was
// handed inside this process until Shutdown.
TEST(ZelDirect, ConnectionThroughTheServerThread) {
    ZdtDirect d;
    ZE_ERRORW err;
    ZE_CONNECTION c = nullptr;
    ASSERT_EQ(ZE_connection_createW(nullptr, u"zel:oracle10g:orcl:gis", nullptr, u"scott", u"tiger",
                                    &err, &c),
              0)
        << err.zel_error;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->direct, 1);
    EXPECT_EQ(c->server_release.release, 92011);
    EXPECT_EQ(c->max_blob_size, 1000000);
    EXPECT_EQ(c->stream_pool_size, 6);
    EXPECT_EQ(std::u16string(c->user_name), u"SCOTT");
    EXPECT_EQ(std::string(c->instance_name), "zel:oracle10g");
    // Commands travel to the server thread and back.
    int now = ZE_connection_get_server_time(c);
    EXPECT_NEAR(now, static_cast<long>(time(nullptr)), 60);
    LONG id = 0, props = 0;
    EXPECT_EQ(ZE_connection_get_dbms_info(c, &id, &props), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(ZE_connection_free(c), 0);
    // The password reached the server with the database as its alias.
    std::map<std::string, std::string> got = zdtReceived(d.home.path());
    EXPECT_EQ(got["password"], "tiger@orcl");
    EXPECT_EQ(got["schema"], "gis");
    EXPECT_EQ(got["database"], "orcl");

    // A server that answers the start but never speaks on the channel.
    c = nullptr;
    EXPECT_EQ(
        ZE_connection_createW(nullptr, u"zel:oracle10g:orcl", nullptr, u"mute", u"tiger", &err, &c),
        ZE_NET_FAILURE);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(err.zel_error, ZE_NET_FAILURE);
    // A refusal of the start reaches the caller with the server's texts.
    EXPECT_EQ(ZE_connection_createW(nullptr, u"zel:oracle10g:orcl", nullptr, u"dbfail", u"tiger",
                                    &err, &c),
              ZE_DBMS_ERROR);
    EXPECT_EQ(err.ext_error, 942);
    EXPECT_EQ(std::u16string(err.err_msg1), u"ORA-00942: table or view does not exist");
}
