// Object locks as a program sets them: through the listener to real servers
// on the cluster, two connections contending for the same objects; each
// lock read back from the server's list and from the instance's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "zel_trace.h"
#include "zelobjectlock.h"

namespace clobjlock {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::raw;
using zelclient::Road;
using zelclient::rows;

class ClObjectLock : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<ListenerRun>();
        first_ = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        ASSERT_EQ(first_.rc, 0);
        second_ = connectThrough(*listener_, Road::Local, u"zel", passwordOf("zel"));
        ASSERT_EQ(second_.rc, 0);
        ASSERT_TRUE(raw("DELETE FROM zel.object_locks"));
    }
    void TearDown() override {
        for (Connected* c : {&first_, &second_})
            if (c->c != nullptr)
                ZE_connection_free(c->c);
        listener_.reset();
    }

    // A description of object id of the type and application given.
    static ZE_OBJECTLOCKINFO* described(LONG id, LONG type, LONG application) {
        ZE_OBJECTLOCKINFO* o = nullptr;
        EXPECT_EQ(ZE_objectlockinfo_create(&o), 0);
        EXPECT_EQ(ZE_objectlockinfo_set_object_id(o, id), 0);
        EXPECT_EQ(ZE_objectlockinfo_set_object_type(o, type), 0);
        EXPECT_EQ(ZE_objectlockinfo_set_application_id(o, application), 0);
        return o;
    }

    // The locks a connection lists for the example, each as
    // "id,type,application,mode,owner".
    static std::vector<std::string> listed(ZE_CONNECTION c, const ZE_OBJECTLOCKINFO* example) {
        ZE_OBJECTLOCKINFO** list = nullptr;
        LONG n = -1;
        EXPECT_EQ(ZE_objectlock_get_list(c, example, &list, &n), 0);
        std::vector<std::string> out;
        for (LONG i = 0; i < n; ++i) {
            LONG id = 0, type = 0, application = 0, mode = 0, pid = 0;
            CHAR owner[ZE_OBJECTLOCK_OWNER_LEN] = {};
            WCHAR wide[ZE_OBJECTLOCK_OWNER_LEN] = {};
            EXPECT_EQ(ZE_objectlockinfo_get_object_id(list[i], &id), 0);
            EXPECT_EQ(ZE_objectlockinfo_get_object_type(list[i], &type), 0);
            EXPECT_EQ(ZE_objectlockinfo_get_application_id(list[i], &application), 0);
            EXPECT_EQ(ZE_objectlockinfo_get_lock_mode(list[i], &mode), 0);
            EXPECT_EQ(ZE_objectlockinfo_get_owner(list[i], owner, &pid), 0);
            EXPECT_EQ(ZE_objectlockinfo_get_ownerW(list[i], wide, &pid), 0);
            EXPECT_EQ(std::string(owner),
                      std::string(wide, wide + std::char_traits<char16_t>::length(wide)));
            EXPECT_GT(pid, 0);
            out.push_back(std::to_string(id) + "," + std::to_string(type) + "," +
                          std::to_string(application) + "," + std::to_string(mode) + "," + owner);
        }
        if (n == 0) {
            EXPECT_EQ(list, nullptr);
        }
        ZE_objectlock_free_list(n, list);
        return out;
    }

    std::unique_ptr<ListenerRun> listener_;
    Connected first_, second_;
};

// One connection's exclusive lock refuses the other any lock on that object
// (-49); the list shows the holder; the other connection's free frees
// nothing of it, the holder's free releases it, and then the other
// may take it. Shared locks of both connections stand together. A list
// without an example shows the user application's locks.
TEST_F(ClObjectLock, ALockIsHeldListedAndFreedByItsHolderOnly) {
    ZE_CONNECTION a = first_.c, b = second_.c;
    ZE_OBJECTLOCKINFO* seven = described(7, 3, 1);
    ZE_OBJECTLOCKINFO* eight = described(8, 3, 1);
    ZE_OBJECTLOCKINFO* all = nullptr;
    ASSERT_EQ(ZE_objectlockinfo_create(&all), 0);
    const std::string held = "7,3,1,1,ZEL";
    struct Step {
        const char* what;
        std::function<int()> call;
        int code;
        std::vector<std::string> locks; // the list for any object afterwards
    };
    const Step steps[] = {
        {"a locks 7", [&] { return ZE_objectlock_lock(a, seven, 1); }, 0, {held}},
        {"b locks 7", [&] { return ZE_objectlock_lock(b, seven, 1); }, -49, {held}},
        {"b shares 7", [&] { return ZE_objectlock_lock(b, seven, 0); }, -49, {held}},
        {"b frees 7", [&] { return ZE_objectlock_free_lock(b, seven); }, 0, {held}},
        {"a frees 7", [&] { return ZE_objectlock_free_lock(a, seven); }, 0, {}},
        {"b locks 7 now", [&] { return ZE_objectlock_lock(b, seven, 1); }, 0, {"7,3,1,1,ZEL"}},
        {"a shares 8",
         [&] { return ZE_objectlock_lock(a, eight, 0); },
         0,
         {"7,3,1,1,ZEL", "8,3,1,0,ZEL"}},
        {"b shares 8",
         [&] { return ZE_objectlock_lock(b, eight, 0); },
         0,
         {"7,3,1,1,ZEL", "8,3,1,0,ZEL", "8,3,1,0,ZEL"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int rc = s.call();
        EXPECT_EQ(rc, s.code);
        std::vector<std::string> got = listed(a, nullptr);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, s.locks);
        EXPECT_EQ(rows("SELECT count(*) FROM zel.object_locks"),
                  (std::vector<std::string>{std::to_string(s.locks.size())}));
    }
    // The list by example: object 8 alone, another application's none.
    EXPECT_EQ(listed(b, eight).size(), 2u);
    ZE_OBJECTLOCKINFO* other = described(8, 3, 1001);
    EXPECT_TRUE(listed(b, other).empty());
    ZE_CONNECTION holders[] = {a, b};
    for (ZE_CONNECTION c : holders) {
        ZE_objectlock_free_lock(c, seven);
        ZE_objectlock_free_lock(c, eight);
    }
    EXPECT_TRUE(listed(a, all).empty());
    for (ZE_OBJECTLOCKINFO* o : {seven, eight, all, other})
        ZE_objectlockinfo_free(o);
}

// Refusals give their codes before anything is sent, and the connection
// stays in step: a lock afterwards is set and listed.
TEST_F(ClObjectLock, EveryRefusalGivesItsCode) {
    ZE_CONNECTION c = first_.c;
    ZE_OBJECTLOCKINFO* o = described(9, 1, 1);
    char foreign[sizeof(ZE_OBJECTLOCKINFO)] = "XyZ";
    auto* bogus = reinterpret_cast<ZE_OBJECTLOCKINFO*>(foreign);
    ZE_OBJECTLOCKINFO** list = nullptr;
    LONG n = 0, value = 0;
    WCHAR owner[ZE_OBJECTLOCK_OWNER_LEN];
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    const Case cases[] = {
        {"lock mode 2", [&] { return ZE_objectlock_lock(c, o, 2); }, -66},
        {"lock mode -1", [&] { return ZE_objectlock_lock(c, o, -1); }, -66},
        {"lock a foreign record", [&] { return ZE_objectlock_lock(c, bogus, 1); }, -293},
        {"lock null", [&] { return ZE_objectlock_lock(c, nullptr, 1); }, -293},
        {"free a foreign record", [&] { return ZE_objectlock_free_lock(c, bogus); }, -293},
        {"list by a foreign example", [&] { return ZE_objectlock_get_list(c, bogus, &list, &n); },
         -293},
        {"list without a count", [&] { return ZE_objectlock_get_list(c, o, &list, nullptr); }, -65},
        {"list without a list", [&] { return ZE_objectlock_get_list(c, o, nullptr, &n); }, -65},
        {"create null", [&] { return ZE_objectlockinfo_create(nullptr); }, -65},
        {"mode of a foreign record", [&] { return ZE_objectlockinfo_get_lock_mode(bogus, &value); },
         -293},
        {"mode to null", [&] { return ZE_objectlockinfo_get_lock_mode(o, nullptr); }, -65},
        {"owner without a pid", [&] { return ZE_objectlockinfo_get_ownerW(o, owner, nullptr); },
         -65},
        {"narrow owner to null", [&] { return ZE_objectlockinfo_get_owner(o, nullptr, &value); },
         -65},
        {"duplicate into a foreign record", [&] { return ZE_objectlockinfo_duplicate(o, bogus); },
         -293},
        {"a bad connection", [&] { return ZE_objectlock_lock(nullptr, o, 1); }, -92},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.code);
    }
    // A new description: application 1, no mode set, no holder.
    ASSERT_EQ(ZE_objectlockinfo_get_lock_mode(o, &value), 0);
    EXPECT_EQ(value, ZE_OBJECTLOCK_NO_LOCK_SET);
    ZE_OBJECTLOCKINFO* copy = nullptr;
    ASSERT_EQ(ZE_objectlockinfo_create(&copy), 0);
    ASSERT_EQ(ZE_objectlockinfo_duplicate(o, copy), 0);
    ASSERT_EQ(ZE_objectlockinfo_get_object_id(copy, &value), 0);
    EXPECT_EQ(value, 9);
    ASSERT_EQ(ZE_objectlock_lock(c, copy, 0), 0);
    EXPECT_EQ(listed(c, o), (std::vector<std::string>{"9,1,1,0,ZEL"}));
    EXPECT_EQ(ZE_objectlock_free_lock(c, o), 0);
    ZE_objectlockinfo_free(copy);
    ZE_objectlockinfo_free(o);
}

// The calls traced under their names: a new description printed after its
// create by address and in full; a lock's record and mode before the call
// and only the Return line after; the free calls without a Return line; the
// list's pointer before the call only.
TEST_F(ClObjectLock, CallsAreTracedLineByLine) {
    ZE_CONNECTION c = first_.c;
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/locks").c_str(), "CV"), 0);
    ZE_OBJECTLOCKINFO* o = nullptr;
    ASSERT_EQ(ZE_objectlockinfo_create(&o), 0);
    ASSERT_EQ(ZE_objectlockinfo_set_object_id(o, 11), 0);
    ASSERT_EQ(ZE_objectlock_lock(c, o, 1), 0);
    ZE_OBJECTLOCKINFO** list = nullptr;
    LONG n = 0;
    ASSERT_EQ(ZE_objectlock_get_list(c, o, &list, &n), 0);
    EXPECT_EQ(n, 1);
    ZE_objectlock_free_list(n, list);
    ASSERT_EQ(ZE_objectlock_free_lock(c, o), 0);
    ZE_objectlockinfo_free(o);
    ZE_trace_off();

    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/locks.001"));
    std::vector<std::string> names;
    for (const ZtCall& k : calls)
        names.push_back(k.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "ZE_objectlockinfo_create", "ZE_objectlockinfo_set_object_id",
                         "ZE_objectlock_lock", "ZE_objectlock_get_list", "ZE_objectlock_free_list",
                         "ZE_objectlock_free_lock", "ZE_objectlockinfo_free"}));
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].lines.find(ztLine("Input Address:", "ZE_OBJECTLOCKINFO objectlock ADDR") +
                                  ztLine("Output Address:", "ZE_OBJECTLOCKINFO *objectlock ADDR") +
                                  ztLine("Output Value:", "ZE_OBJECTLOCKINFO *objectlock")),
              0u)
        << calls[0].lines;
    const std::string lock = calls[2].lines;
    EXPECT_NE(lock.find(ztLine("Input Value:", "ZE_OBJECTLOCKINFO objectlock")), std::string::npos)
        << lock;
    EXPECT_NE(lock.find(ztLine("Input Value:", "LONG lock_mode 1")), std::string::npos) << lock;
    EXPECT_EQ(lock.find("Output"), std::string::npos) << lock;
    EXPECT_NE(lock.find("Return:"), std::string::npos) << lock;
    EXPECT_NE(calls[3].lines.find(ztLine("Output Value:", "LONG count 1")), std::string::npos)
        << calls[3].lines;
    EXPECT_EQ(calls[4].lines.find("Return:"), std::string::npos) << calls[4].lines;
    EXPECT_EQ(calls[6].lines.find("Return:"), std::string::npos) << calls[6].lines;
}

} // namespace clobjlock
