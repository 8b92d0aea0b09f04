// Instance administration on each database product from one test source:
// over a connection and through the listener, an instance of the Oracle
// build and of the DB2 build lists the connected users, their counters and
// object locks, its status and its instance list, and the administrator
// ends the other connection through the listener.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OraDriver.h"
#include "ZelProductKit.h"
#include "zel_instance.h"
#include "zelobjectlock.h"
#include "zelschemaapi.h"

namespace clinstproduct {

using zelproduct::Product;

class ClInstanceProduct : public ::testing::TestWithParam<Product> {};

TEST_P(ClInstanceProduct, TheInstanceIsListedAndAConnectionEnded) {
    const Product p = GetParam();
    ZEL_PRODUCT_NEED_INSTANCE(p);
    const std::u16string zel = insttest::passwordOf("zel");
    zelclient::ListenerRun listener(std::string(), zelproduct::productName(p), zel);
    zelclient::Connected conn =
        zelclient::connectThrough(listener, zelclient::Road::Tcp, u"zel", zel);
    ASSERT_EQ(conn.rc, 0) << oradrv::toUtf8(conn.err.err_msg1);
    ZE_CONNECTION c = conn.c;

    // Over the connection: itself among the users, with its counters.
    ZE_INSTANCE_USER* users = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_connection_get_instance_usersW(c, &users, &n), 0);
    ASSERT_EQ(n, 1);
    const LONG self = users[0].pid;
    EXPECT_NE(self, 0);
    ZE_instance_free_usersW(users, n);
    ZE_INSTANCE_STATS* stats = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_statistics(c, &stats, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(stats[0].values[0], self);
    ZE_instance_free_statistics(stats, n);

    // An object lock of the connection, listed both ways under its server.
    ZE_OBJECTLOCKINFO* o = nullptr;
    ASSERT_EQ(ZE_objectlockinfo_create(&o), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_object_id(o, 515), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_object_type(o, 3), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_application_id(o, 1), 0);
    ASSERT_EQ(ZE_objectlock_lock(c, o, 1), 0);
    ZE_objectlockinfo_free(o);
    ZE_OBJECTLOCKINFO** locks = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_objectlocks(c, &locks, &n), 0);
    ASSERT_EQ(n, 1);
    LONG id = 0, pid = 0;
    WCHAR owner[32] = {0};
    ASSERT_EQ(ZE_objectlockinfo_get_object_id(locks[0], &id), 0);
    ASSERT_EQ(ZE_objectlockinfo_get_ownerW(locks[0], owner, &pid), 0);
    EXPECT_EQ(id, 515);
    EXPECT_EQ(pid, self);
    ZE_objectlock_free_list(n, locks);
    const std::u16string host = zelclient::wide(zelclient::thisHost()),
                         instance = zelclient::wide(listener.port());
    ASSERT_EQ(ZE_instance_get_objectlocksW(host.c_str(), instance.c_str(), &locks, &n), 0);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(ZE_objectlockinfo_get_object_id(locks[0], &id), 0);
    EXPECT_EQ(id, 515);
    ZE_objectlock_free_list(n, locks);

    // The other kinds of lock: none held.
    ZE_INSTANCE_LOCK* layer = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_layerlocks(c, &layer, &n), 0);
    EXPECT_EQ(n, 0);
    ZE_INSTANCE_TABLE_LOCK* table = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_tablelocks(c, &table, &n), 0);
    EXPECT_EQ(n, 0);
    ZE_INSTANCE_VERSION_LOCK* version = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_versionlocks(c, &version, &n), 0);
    EXPECT_EQ(n, 0);
    ZE_INSTANCE_STATE_LOCK* state = nullptr;
    ASSERT_EQ(ZE_connection_get_instance_statelocks(c, &state, &n), 0);
    ZE_instance_free_state_locks(state, n);

    // The status and the instance list, both ways.
    ZE_INSTANCE_STATUS status{};
    ASSERT_EQ(ZE_connection_get_instance_statusW(c, &status), 0);
    EXPECT_EQ(status.release.release, 92011);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_ACCEPTING);
    ASSERT_EQ(ZE_instance_statusW(host.c_str(), instance.c_str(), &status), 0);
    EXPECT_EQ(status.connections, 1);
    for (bool road : {false, true}) {
        ZE_INSTANCEINFO** instances = nullptr;
        n = -1;
        ASSERT_EQ(
            road ? ZE_instance_get_instance_listW(host.c_str(), instance.c_str(), &instances, &n)
                 : ZE_connection_get_instance_list(c, &instances, &n),
            0);
        ASSERT_GE(n, 1);
        bool master = false;
        for (LONG i = 0; i < n; ++i) {
            LONG type = 0;
            ASSERT_EQ(ZE_instanceinfo_get_type(instances[i], &type), 0);
            master = master || type == 1;
        }
        EXPECT_TRUE(master) << road;
        ZE_instance_free_instance_list(n, instances);
    }

    // Through the listener the administrator ends the connection's server:
    // its user and lock go with it.
    ASSERT_EQ(ZE_instance_controlW(host.c_str(), instance.c_str(), zel.c_str(),
                                   ZE_INSTANCE_CONTROL_KILL, self),
              0);
    EXPECT_FALSE(zelclient::alive(self));
    EXPECT_TRUE(zelclient::eventually([&] {
        ZE_OBJECTLOCKINFO** left = nullptr;
        LONG m = -1;
        const int rc = ZE_instance_get_objectlocksW(host.c_str(), instance.c_str(), &left, &m);
        ZE_objectlock_free_list(m, left);
        return rc == 0 && m == 0;
    }));
    ZE_connection_free(c);
}

// A direct-connect instance has no listener: its status is the release its
// product's server library tells, one connection, accepting.
TEST_P(ClInstanceProduct, ADirectConnectInstancesStatusComesFromItsServerLibrary) {
    const Product p = GetParam();
    zelproduct::ProductDirectTree tree(p);
    ZE_INSTANCE_STATUS status{};
    ASSERT_EQ(ZE_instance_statusW(nullptr, zelproduct::directInstance(p), &status), 0);
    EXPECT_EQ(status.release.release, 92011);
    EXPECT_EQ(status.release.major, 9);
    EXPECT_EQ(status.release.minor, 2);
    EXPECT_EQ(status.connections, 1);
    EXPECT_EQ(status.system_mode, ZE_INSTANCE_ACCEPTING);
    const std::u16string desc(status.release.desc);
    EXPECT_NE(desc.find(p == Product::Db2 ? u" for DB2" : u" for Oracle10g"), std::u16string::npos)
        << oradrv::toUtf8(status.release.desc);
    ZE_INSTANCE_STATUSA narrow{};
    ASSERT_EQ(ZE_instance_status(nullptr, p == Product::Db2 ? "zel:db2" : "zel:oracle10g", &narrow),
              0);
    EXPECT_EQ(narrow.release.release, 92011);
}

// A direct-connect instance is paused and resumed through its server
// library with the administrator's password: a connection reads the
// instance's mode change; a wrong password changes nothing.
TEST_P(ClInstanceProduct, ADirectConnectInstanceIsPausedAndResumedThroughItsServerLibrary) {
    const Product p = GetParam();
    ZEL_PRODUCT_NEED_INSTANCE(p);
    zelproduct::ProductDirectTree tree(p);
    const std::u16string zel = insttest::passwordOf("zel");
    ZE_ERRORW err{};
    ZE_CONNECTION c = nullptr;
    ASSERT_EQ(ZE_connection_createW(nullptr, zelproduct::directInstance(p), nullptr, u"zel",
                                    zel.c_str(), &err, &c),
              0)
        << oradrv::toUtf8(err.err_msg1);
    auto mode = [&] {
        ZE_INSTANCE_STATUS status{};
        EXPECT_EQ(ZE_connection_get_instance_statusW(c, &status), 0);
        return status.system_mode;
    };
    ASSERT_EQ(mode(), ZE_INSTANCE_ACCEPTING);
    const std::u16string host = zelclient::wide(zelclient::thisHost());
    const char16_t* instance = zelproduct::directInstance(p);
    struct Step {
        const char* what;
        std::u16string password;
        LONG option;
        bool refused;
        LONG after;
    } steps[] = {
        {"a wrong password", zel + u"x", ZE_INSTANCE_CONTROL_PAUSE, true, ZE_INSTANCE_ACCEPTING},
        {"pause", zel, ZE_INSTANCE_CONTROL_PAUSE, false, ZE_INSTANCE_BLOCKING},
        {"resume", zel, ZE_INSTANCE_CONTROL_RESUME, false, ZE_INSTANCE_ACCEPTING},
    };
    for (const Step& s : steps) {
        const int rc =
            ZE_instance_controlW(host.c_str(), instance, s.password.c_str(), s.option, 0);
        EXPECT_EQ(rc != 0, s.refused) << s.what << ": " << rc;
        EXPECT_EQ(mode(), s.after) << s.what;
    }
    // No listener to shut down or end servers of.
    EXPECT_EQ(
        ZE_instance_controlW(host.c_str(), instance, zel.c_str(), ZE_INSTANCE_CONTROL_KILL_ALL, 0),
        -66);
    EXPECT_EQ(mode(), ZE_INSTANCE_ACCEPTING);
    ZE_connection_free(c);
}

INSTANTIATE_TEST_SUITE_P(Products, ClInstanceProduct,
                         ::testing::Values(Product::Oracle, Product::Db2),
                         [](const ::testing::TestParamInfo<Product>& info) {
                             return info.param == Product::Db2 ? std::string("Db2")
                                                               : std::string("Oracle");
                         });

} // namespace clinstproduct
