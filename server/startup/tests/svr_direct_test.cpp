// Direct connect end to end: the client library loads this server library
// from its install tree, runs its entry in a thread of the test process and
// speaks to it through the public connection calls, against the instance in
// the program's test database.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "SvDirectTree.h"
#include "SvTestInstance.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcreate.h"
#include "zelerror.h"

namespace {

// Threads of this process.
int threadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

// Waits for a condition that a server thread brings about when it ends
// (never longer than a minute): whether it came.
template <typename F> bool eventually(F condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

using svtest::DirectTree;

std::string directRows() {
    return insttest::one("SELECT COUNT(*) FROM zel.process_information WHERE direct_connect = 'Y'");
}

TEST(SvDirect, ConnectsReadsTheServersInformationAndFreeEndsTheServer) {
    ORA_NEED_PG();
    svtest::installOnce();
    DirectTree tree;
    const int before = threadCount();
    const std::string pw = oradrv::toUtf8(insttest::passwordOf("zel"));
    ZE_ERROR err;
    std::memset(&err, 0, sizeof err);
    ZE_CONNECTION conn = nullptr;
    ASSERT_EQ(
        ZE_connection_create(nullptr, "zel:oracle10g", nullptr, "zel", pw.c_str(), &err, &conn), 0)
        << err.err_msg1;
    ASSERT_NE(conn, nullptr);

    ZE_RELEASE rel;
    std::memset(&rel, 0, sizeof rel);
    ASSERT_EQ(ZE_connection_get_release(conn, &rel), 0);
    EXPECT_EQ(rel.major, 9);
    EXPECT_EQ(rel.minor, 2);
    EXPECT_EQ(rel.release, 92011);
    // The description names the layer's build and its DBMS.
    const std::string desc = rel.desc;
    EXPECT_NE(desc.find(" for Oracle10g Build "), std::string::npos) << desc;
    EXPECT_NE(desc.find("(Oracle)"), std::string::npos) << desc;
    LONG kind = 0, properties = 0;
    ASSERT_EQ(ZE_connection_get_dbms_info(conn, &kind, &properties), 0);
    EXPECT_EQ(kind, 1);
    CHAR name[64] = {0};
    ASSERT_EQ(ZE_connection_get_user_name(conn, name), 0);
    EXPECT_STREQ(name, "ZEL");
    ASSERT_EQ(ZE_connection_get_zeldba_name(conn, name), 0);
    EXPECT_STREQ(name, "ZEL");
    BOOL admin = 0;
    ASSERT_EQ(ZE_connection_is_admin(conn, &admin), 0);
    EXPECT_TRUE(admin);
    CHAR instance[1100] = {0};
    ASSERT_EQ(ZE_connection_get_instance_name(conn, instance), 0);
    EXPECT_STREQ(instance, "zel:oracle10g");
    EXPECT_EQ(ZE_connection_test_server(conn, 5), 0);
    // A client transaction round trip, and the interval the instance set.
    EXPECT_EQ(ZE_connection_start_transaction(conn), 0);
    EXPECT_EQ(ZE_connection_start_transaction(conn), -68);
    EXPECT_EQ(ZE_connection_commit_transaction(conn), 0);
    LONG interval = -1;
    ASSERT_EQ(ZE_connection_get_transaction_autocommit(conn, &interval), 0);
    EXPECT_EQ(interval, 1000);

    // The server's process row, marked a direct connection, while it serves.
    EXPECT_EQ(directRows(), "1");
    EXPECT_GT(threadCount(), before);

    ASSERT_EQ(ZE_connection_free(conn), 0);
    EXPECT_TRUE(eventually([&] { return threadCount() == before; }));
    EXPECT_EQ(directRows(), "0");
    // The server thread's log, named by the DBMS, in the home's etc.
    struct stat st;
    EXPECT_EQ(stat((tree.home.path + "/etc/zeldc_Oracle.log").c_str(), &st), 0);
}

TEST(SvDirect, AWrongPasswordGivesMinusNineAndLeavesNothing) {
    ORA_NEED_PG();
    svtest::installOnce();
    DirectTree tree;
    const int before = threadCount();
    ZE_ERROR err;
    std::memset(&err, 0, sizeof err);
    ZE_CONNECTION conn = nullptr;
    EXPECT_EQ(ZE_connection_create(nullptr, "zel:oracle10g", nullptr, "zel", "not the password",
                                   &err, &conn),
              ZE_LOGIN_NOT_ALLOWED);
    EXPECT_EQ(conn, nullptr);
    EXPECT_TRUE(eventually([&] { return threadCount() == before; }));
    EXPECT_EQ(insttest::one("SELECT COUNT(*) FROM zel.process_information"), "0");
}

} // namespace
