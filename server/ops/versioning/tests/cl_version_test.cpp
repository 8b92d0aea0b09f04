// States and named versions as a program uses them: through the listener
// to real servers on the cluster, a version made from DEFAULT, a child
// state made, closed, opened and locked, the version moved to it, listed,
// altered, renamed, locked and deleted; what every call answers is read
// back from the instance's VERSIONS and STATES rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZelClientEnv.h"
#include "ZelProductKit.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "zel_trace.h"
#include "zelversionapi.h"

namespace clversiontest {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::joinedRows;
using zelclient::ListenerRun;
using zelclient::raw;
using zelclient::Road;
using zelclient::rows;

std::string narrow(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out += static_cast<char>(*s);
    return out;
}

// The VERSIONS row of a version of the connected user:
// "id|status|state|description|parent name|parent id", or "".
std::string versionRow(const std::string& name) {
    std::string out;
    for (const std::string& r :
         rows("SELECT version_id, status, state_id, COALESCE(description, ''), "
              "COALESCE(parent_name, ''), COALESCE(parent_version_id, -1) FROM zel.versions "
              "WHERE owner = 'ZEL' AND name = '" +
              name + "'"))
        out += r;
    return out;
}

// The STATES row of a state: "owner|open or closed|parent", or "".
std::string stateRow(ZE_INT64 id) {
    std::string out;
    for (const std::string& r :
         rows("SELECT owner, CASE WHEN closing_time IS NULL THEN 'open' ELSE 'closed' END, "
              "parent_state_id FROM zel.states WHERE state_id = " +
              std::to_string(id)))
        out += r;
    return out;
}

// The roads a program reaches the server by: the listener over loopback
// TCP or the local sockets, or the server library in the program's own
// process.
enum class VersionRoad { Tcp, Local, Direct };

class ClVersionBase : public ::testing::Test {
  protected:
    void open(VersionRoad road) {
        ZEL_CLIENT_NEED_INSTANCE();
        away();
        if (road == VersionRoad::Direct) {
            direct_ = std::make_unique<zelproduct::ProductDirectTree>(zelproduct::current());
            ZE_ERROR err;
            std::memset(&err, 0, sizeof err);
            conn_.rc = ZE_connection_create(
                nullptr, zelproduct::onDb2() ? "zel:db2" : "zel:oracle10g", nullptr, "zel",
                oradrv::toUtf8(passwordOf("zel")).c_str(), &err, &conn_.c);
        } else {
            listener_ = std::make_unique<ListenerRun>();
            conn_ = connectThrough(*listener_, road == VersionRoad::Tcp ? Road::Tcp : Road::Local,
                                   u"zel", passwordOf("zel"));
        }
        ASSERT_EQ(conn_.rc, 0);
    }
    void TearDown() override {
        if (conn_.c != nullptr)
            ZE_connection_free(conn_.c);
        listener_.reset();
        direct_.reset();
        away();
    }
    // The versions and states of these tests, put away (children first).
    void away() {
        raw("DELETE FROM zel.versions WHERE name LIKE 'CLV\\_%'");
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            const std::string id = std::to_string(*it);
            raw("DELETE FROM zel.state_lineages WHERE lineage_id = " + id +
                " OR lineage_name = " + id);
            raw("DELETE FROM zel.states WHERE state_id = " + id);
        }
        made_.clear();
    }

    // A new child state of parent, remembered to be put away.
    ZE_INT64 child(ZE_INT64 parent) {
        ZE_STATEINFO *in = nullptr, *out = nullptr;
        EXPECT_EQ(ZE_stateinfo_create(&in), 0);
        EXPECT_EQ(ZE_stateinfo_create(&out), 0);
        EXPECT_EQ(ZE_state_create64(conn_.c, in, parent, out), 0);
        ZE_INT64 id = -1;
        EXPECT_EQ(ZE_stateinfo_get_id64(out, &id), 0);
        if (id > 0)
            made_.push_back(id);
        ZE_stateinfo_free(in);
        ZE_stateinfo_free(out);
        return id;
    }

    std::unique_ptr<ListenerRun> listener_;
    std::unique_ptr<zelproduct::ProductDirectTree> direct_;
    Connected conn_;
    std::vector<ZE_INT64> made_;
};

// Through the listener over loopback TCP.
class ClVersion : public ClVersionBase {
  protected:
    void SetUp() override { open(VersionRoad::Tcp); }
};

// On every road.
class ClVersionRoads : public ClVersionBase, public ::testing::WithParamInterface<VersionRoad> {
  protected:
    void SetUp() override { open(GetParam()); }
};

std::string versionRoadName(const ::testing::TestParamInfo<VersionRoad>& info) {
    return info.param == VersionRoad::Tcp     ? "Tcp"
           : info.param == VersionRoad::Local ? "Local"
                                              : "Direct";
}

// A version made from DEFAULT points at a child state made for it; the
// state is closed, opened again and locked; the version is moved to it,
// found in the lists, altered, renamed, locked and deleted; each step is
// read back from the instance's rows and from the server's answers.
TEST_P(ClVersionRoads, AVersionFollowsItsStatesFromCreationToDeletion) {
    ZE_CONNECTION c = conn_.c;
    // DEFAULT, as the server and the instance hold it.
    ZE_VERSIONINFO* def = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&def), 0);
    ASSERT_EQ(ZE_version_get_infoW(c, u"DEFAULT", def), 0);
    WCHAR full[ZE_VERSION_FULL_NAME_LEN];
    ASSERT_EQ(ZE_versioninfo_get_nameW(def, full), 0);
    ZE_INT64 def_state = -1;
    LONG def_id = 0;
    ASSERT_EQ(ZE_versioninfo_get_state_id64(def, &def_state), 0);
    ASSERT_EQ(ZE_versioninfo_get_id(def, &def_id), 0);
    EXPECT_EQ(rows("SELECT owner || '.' || name, version_id, state_id FROM zel.versions WHERE "
                   "name = 'DEFAULT'"),
              (std::vector<std::string>{narrow(full) + "|" + std::to_string(def_id) + "|" +
                                        std::to_string(def_state)}));

    // A child of the base state: open, owned by the user, its lineage the
    // base state alone.
    ZE_STATEINFO *in = nullptr, *made = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&in), 0);
    ASSERT_EQ(ZE_stateinfo_create(&made), 0);
    ASSERT_EQ(ZE_state_create64(c, in, 0, made), 0);
    ZE_INT64 s1 = -1, parent = -1;
    ASSERT_EQ(ZE_stateinfo_get_id64(made, &s1), 0);
    made_.push_back(s1);
    EXPECT_GT(s1, 0);
    EXPECT_EQ(ZE_stateinfo_is_open(made), 1);
    EXPECT_EQ(ZE_stateinfo_get_parent64(made, &parent), 0);
    EXPECT_EQ(parent, 0);
    WCHAR owner[ZE_STATE_OWNER_LEN];
    ASSERT_EQ(ZE_stateinfo_get_ownerW(made, owner), 0);
    EXPECT_EQ(narrow(owner), "ZEL");
    EXPECT_EQ(stateRow(s1), "ZEL|open|0");
    struct tm closed_at;
    std::memset(&closed_at, 1, sizeof closed_at);
    ASSERT_EQ(ZE_stateinfo_get_closing_time(made, &closed_at), 0);
    EXPECT_EQ(closed_at.tm_year, 0);
    EXPECT_EQ(closed_at.tm_mday, 0);

    // The version: a child of DEFAULT at DEFAULT's state.
    ZE_VERSIONINFO *v = nullptr, *stored = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&v), 0);
    ASSERT_EQ(ZE_versioninfo_create(&stored), 0);
    ASSERT_EQ(ZE_versioninfo_set_nameW(v, u"CLV_EDIT"), 0);
    ASSERT_EQ(ZE_versioninfo_set_parent_nameW(v, full), 0);
    ASSERT_EQ(ZE_versioninfo_set_descriptionW(v, u"edits of the test"), 0);
    ASSERT_EQ(ZE_versioninfo_set_state_id64(v, def_state), 0);
    ASSERT_EQ(ZE_version_create(c, v, FALSE, stored), 0);
    LONG vid = 0, vparent = 0, access = -1;
    ASSERT_EQ(ZE_versioninfo_get_id(stored, &vid), 0);
    ASSERT_EQ(ZE_versioninfo_get_parent_id(stored, &vparent), 0);
    ASSERT_EQ(ZE_versioninfo_get_access(stored, &access), 0);
    EXPECT_GT(vid, 0);
    EXPECT_EQ(vparent, def_id);
    EXPECT_EQ(access, ZE_VERSION_ACCESS_PUBLIC);
    ASSERT_EQ(ZE_versioninfo_get_nameW(stored, full), 0);
    EXPECT_EQ(narrow(full), "ZEL.CLV_EDIT");
    EXPECT_EQ(versionRow("CLV_EDIT"), std::to_string(vid) + "|1|" + std::to_string(def_state) +
                                          "|edits of the test|DEFAULT|" + std::to_string(def_id));
    // The same name again is refused by the server.
    ZE_VERSIONINFO* again = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&again), 0);
    EXPECT_NE(ZE_version_create(c, v, FALSE, again), 0);

    // The state closed, opened, closed; locked and freed.
    ASSERT_EQ(ZE_state_close64(c, s1), 0);
    EXPECT_EQ(stateRow(s1), "ZEL|closed|0");
    ASSERT_EQ(ZE_state_get_info64(c, s1, made), 0);
    EXPECT_EQ(ZE_stateinfo_is_open(made), 0);
    ASSERT_EQ(ZE_state_open64(c, s1), 0);
    EXPECT_EQ(stateRow(s1), "ZEL|open|0");
    ASSERT_EQ(ZE_state_close(c, static_cast<LONG>(s1)), 0);
    EXPECT_EQ(stateRow(s1), "ZEL|closed|0");
    EXPECT_EQ(ZE_state_lock64(c, s1), 0);
    EXPECT_EQ(ZE_state_free_lock64(c, s1), 0);

    // A grandchild under the closed state: its lineage the base state and
    // its parent.
    const ZE_INT64 s2 = child(s1);
    ASSERT_GT(s2, 0);
    ASSERT_EQ(ZE_state_get_info64(c, s2, made), 0);
    ZE_INT64* lineage = nullptr;
    LONG n = 0;
    ASSERT_EQ(ZE_stateinfo_get_lineage64(made, &lineage, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(lineage[0], 0);
    EXPECT_EQ(lineage[1], s1);
    ZE_stateinfo_free_lineage64(n, lineage);
    LONG* narrow_lineage = nullptr;
    ASSERT_EQ(ZE_stateinfo_get_lineage(made, &narrow_lineage, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(narrow_lineage[1], static_cast<LONG>(s1));
    ZE_stateinfo_free_lineage(n, narrow_lineage);
    EXPECT_EQ(stateRow(s2), "ZEL|open|" + std::to_string(s1));
    // Seen from the base state the same state answers.
    ZE_STATEINFO* base = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&base), 0);
    ASSERT_EQ(ZE_state_get_base_info64(c, s2, base), 0);
    ZE_INT64 base_id = -1;
    ASSERT_EQ(ZE_stateinfo_get_id64(base, &base_id), 0);
    EXPECT_EQ(base_id, s2);
    // An open parent takes no child (the server's refusal, unchanged).
    ZE_STATEINFO* none = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&none), 0);
    EXPECT_EQ(ZE_state_create64(c, in, s2, none), -176);

    // The version moved to the grandchild.
    ASSERT_EQ(ZE_version_change_state64(c, stored, s2), 0);
    EXPECT_EQ(versionRow("CLV_EDIT"), std::to_string(vid) + "|1|" + std::to_string(s2) +
                                          "|edits of the test|DEFAULT|" + std::to_string(def_id));
    ASSERT_EQ(ZE_version_get_info(c, "CLV_EDIT", stored), 0);
    ZE_INT64 at = -1;
    ASSERT_EQ(ZE_versioninfo_get_state_id64(stored, &at), 0);
    EXPECT_EQ(at, s2);

    // The lists a where clause picks, against the instance's rows.
    ZE_VERSIONINFO** versions = nullptr;
    LONG nv = -1;
    ASSERT_EQ(ZE_version_get_info_listW(c, u"name LIKE 'CLV_%'", &versions, &nv), 0);
    ASSERT_EQ(nv, 1);
    LONG listed_id = 0;
    ASSERT_EQ(ZE_versioninfo_get_id(versions[0], &listed_id), 0);
    EXPECT_EQ(listed_id, vid);
    ZE_version_free_info_list(nv, versions);
    ASSERT_EQ(ZE_version_get_info_list(c, nullptr, &versions, &nv), 0);
    EXPECT_EQ(static_cast<size_t>(nv), rows("SELECT version_id FROM zel.versions").size());
    ZE_version_free_info_list(nv, versions);
    ZE_STATEINFO** states = nullptr;
    LONG ns = -1;
    const std::string picked =
        "state_id IN (" + std::to_string(s1) + "," + std::to_string(s2) + ")";
    ASSERT_EQ(ZE_state_get_info_list(c, picked.c_str(), &states, &ns), 0);
    ASSERT_EQ(ns, 2);
    std::vector<std::string> got;
    for (LONG i = 0; i < ns; ++i) {
        ZE_INT64 id = -1, p = -1;
        EXPECT_EQ(ZE_stateinfo_get_id64(states[i], &id), 0);
        EXPECT_EQ(ZE_stateinfo_get_parent64(states[i], &p), 0);
        got.push_back(std::to_string(id) + "|" +
                      (ZE_stateinfo_is_open(states[i]) ? "open" : "closed") + "|" +
                      std::to_string(p));
    }
    ZE_state_free_info_list(ns, states);
    std::sort(got.begin(), got.end());
    std::vector<std::string> want =
        rows("SELECT state_id, CASE WHEN closing_time IS NULL THEN 'open' ELSE "
             "'closed' END, parent_state_id FROM zel.states WHERE " +
             picked);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    ASSERT_EQ(ZE_state_get_info_listW(c, u"state_id = -77", &states, &ns), 0);
    EXPECT_EQ(ns, 0);

    // Altered: protected, a new description.
    ASSERT_EQ(ZE_versioninfo_set_access(stored, ZE_VERSION_ACCESS_PROTECTED), 0);
    ASSERT_EQ(ZE_versioninfo_set_description(stored, "changed"), 0);
    ASSERT_EQ(ZE_version_alter(c, stored), 0);
    EXPECT_EQ(versionRow("CLV_EDIT"), std::to_string(vid) + "|2|" + std::to_string(s2) +
                                          "|changed|DEFAULT|" + std::to_string(def_id));

    // Renamed.
    ASSERT_EQ(ZE_version_renameW(c, u"CLV_EDIT", u"CLV_RENAMED"), 0);
    EXPECT_EQ(versionRow("CLV_EDIT"), "");
    EXPECT_EQ(versionRow("CLV_RENAMED"), std::to_string(vid) + "|2|" + std::to_string(s2) +
                                             "|changed|DEFAULT|" + std::to_string(def_id));
    EXPECT_EQ(ZE_version_get_infoW(c, u"CLV_EDIT", stored), -126);
    ASSERT_EQ(ZE_version_get_info_by_id(c, vid, stored), 0);
    ASSERT_EQ(ZE_versioninfo_get_nameW(stored, full), 0);
    EXPECT_EQ(narrow(full), "ZEL.CLV_RENAMED");

    // Locked: the lock listed with its holder, freed again.
    ASSERT_EQ(ZE_version_lockW(c, u"CLV_RENAMED", ZE_VERSION_SHARED_LOCK), 0);
    ZE_VERSION_LOCKW* locks = nullptr;
    LONG nl = -1;
    ASSERT_EQ(ZE_version_get_locksW(c, u"CLV_RENAMED", &nl, &locks), 0);
    ASSERT_EQ(nl, 1);
    EXPECT_EQ(narrow(locks[0].user), "ZEL");
    EXPECT_EQ(locks[0].lock_mode, ZE_VERSION_SHARED_LOCK);
    ZE_version_free_locksW(locks, nl);
    ZE_VERSION_LOCKA* narrow_locks = nullptr;
    ASSERT_EQ(ZE_version_get_locks(c, "ZEL.CLV_RENAMED", &nl, &narrow_locks), 0);
    ASSERT_EQ(nl, 1);
    EXPECT_STREQ(narrow_locks[0].user, "ZEL");
    ZE_version_free_locks(narrow_locks, nl);
    ASSERT_EQ(ZE_version_free_lockW(c, u"CLV_RENAMED"), 0);
    ASSERT_EQ(ZE_version_get_locksW(c, u"CLV_RENAMED", &nl, &locks), 0);
    EXPECT_EQ(nl, 0);
    EXPECT_EQ(locks, nullptr);

    // Deleted.
    ASSERT_EQ(ZE_version_delete(c, "CLV_RENAMED"), 0);
    EXPECT_EQ(versionRow("CLV_RENAMED"), "");
    EXPECT_EQ(ZE_version_get_info_by_id(c, vid, stored), -126);

    for (ZE_VERSIONINFO* x : {def, v, stored, again})
        ZE_versioninfo_free(x);
    for (ZE_STATEINFO* x : {in, made, base, none})
        ZE_stateinfo_free(x);
}

INSTANTIATE_TEST_SUITE_P(Roads, ClVersionRoads,
                         ::testing::Values(VersionRoad::Tcp, VersionRoad::Local,
                                           VersionRoad::Direct),
                         versionRoadName);

// Two connections and one version: an exclusive lock of one refuses the
// other's locks and is listed to both; freed, the other may lock it. The
// narrow calls name the version as the UTF-16 calls do.
TEST_F(ClVersion, AnExclusiveVersionLockKeepsOthersOut) {
    ZE_CONNECTION a = conn_.c;
    Connected other = connectThrough(*listener_, Road::Local, u"zel", passwordOf("zel"));
    ASSERT_EQ(other.rc, 0);
    ZE_CONNECTION b = other.c;
    ZE_VERSIONINFO *v = nullptr, *stored = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&v), 0);
    ASSERT_EQ(ZE_versioninfo_create(&stored), 0);
    ASSERT_EQ(ZE_versioninfo_set_name(v, "CLV_LOCKED"), 0);
    ASSERT_EQ(ZE_versioninfo_set_state_id(v, 0), 0);
    ASSERT_EQ(ZE_version_create(a, v, FALSE, stored), 0);
    auto locks = [](ZE_CONNECTION c) {
        ZE_VERSION_LOCKW* list = nullptr;
        LONG n = -1;
        EXPECT_EQ(ZE_version_get_locksW(c, u"ZEL.CLV_LOCKED", &n, &list), 0);
        std::vector<std::string> out;
        for (LONG i = 0; i < n; ++i)
            out.push_back(narrow(list[i].user) + ":" + std::to_string(list[i].lock_mode));
        ZE_version_free_locksW(list, n);
        return out;
    };
    const std::vector<std::string> held = {"ZEL:1"};
    struct Step {
        const char* what;
        std::function<int()> call;
        int code;
        std::vector<std::string> listed;
    };
    const Step steps[] = {
        {"a locks it exclusively", [&] { return ZE_version_lock(a, "CLV_LOCKED", 1); }, 0, held},
        {"b shares it", [&] { return ZE_version_lockW(b, u"CLV_LOCKED", 0); }, -49, held},
        {"b locks it exclusively", [&] { return ZE_version_lockW(b, u"ZEL.CLV_LOCKED", 1); }, -49,
         held},
        {"b frees it", [&] { return ZE_version_free_lock(b, "CLV_LOCKED"); }, 0, held},
        {"a frees it", [&] { return ZE_version_free_lockW(a, u"CLV_LOCKED"); }, 0, {}},
        {"b shares it now", [&] { return ZE_version_lockW(b, u"CLV_LOCKED", 0); }, 0, {"ZEL:0"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.call(), s.code);
        EXPECT_EQ(locks(a), s.listed);
        EXPECT_EQ(locks(b), s.listed);
    }
    EXPECT_EQ(ZE_version_free_lockW(b, u"CLV_LOCKED"), 0);
    EXPECT_EQ(ZE_version_deleteW(a, u"CLV_LOCKED"), 0);
    ZE_connection_free(b);
    ZE_versioninfo_free(v);
    ZE_versioninfo_free(stored);
}

// Compressing the tree holds the compress lock only while it runs: after
// it returns another connection compresses in turn, then the first again,
// and no object lock row stays behind. A state left without a version goes.
TEST_F(ClVersion, TheCompressLockIsGivenBackWhenTheCompressEnds) {
    Connected other = connectThrough(*listener_, Road::Local, u"zel", passwordOf("zel"));
    ASSERT_EQ(other.rc, 0);
    const ZE_INT64 leaf = child(0);
    ASSERT_GT(leaf, 0);
    EXPECT_EQ(ZE_state_compress_tree(conn_.c), 0);
    EXPECT_EQ(
        joinedRows("SELECT count(*) FROM zel.states WHERE state_id = " + std::to_string(leaf)),
        "0");
    EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.object_locks"), "0");
    EXPECT_EQ(ZE_state_compress_tree(other.c), 0);
    EXPECT_EQ(ZE_state_compress_tree(conn_.c), 0);
    EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.object_locks"), "0");
    ZE_connection_free(other.c);
}

// The base state: read by id 0, its lineage empty, no parent.
TEST_F(ClVersion, TheBaseStateHasNoParent) {
    ZE_STATEINFO* s = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&s), 0);
    ASSERT_EQ(ZE_state_get_info64(conn_.c, 0, s), 0);
    ZE_INT64 id = -1, parent = -1;
    ASSERT_EQ(ZE_stateinfo_get_id64(s, &id), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(ZE_stateinfo_get_parent64(s, &parent), ZE_STATE_NOEXIST);
    EXPECT_EQ(ZE_stateinfo_is_open(s), 0);
    ZE_stateinfo_free(s);
}

// Refusals give their codes before anything is sent, the operations this
// server does not carry out answer -88 once their arguments were read, and
// the connection stays in step: a read afterwards answers.
TEST_F(ClVersion, RefusalsAndUnsupportedOperationsKeepTheConnectionInStep) {
    ZE_CONNECTION c = conn_.c;
    const ZE_INT64 s1 = child(0);
    ASSERT_GT(s1, 0);
    ZE_STATEINFO *st = nullptr, *out = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&st), 0);
    ASSERT_EQ(ZE_stateinfo_create(&out), 0);
    ZE_VERSIONINFO* v = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&v), 0);
    ZE_STATECOMPRESSINFO* info = nullptr;
    ASSERT_EQ(ZE_statecompressinfo_create(&info), 0);
    struct Case {
        const char* what;
        std::function<int()> call;
        std::vector<int> codes; // what may come back
    };
    const Case cases[] = {
        {"close the base state", [&] { return ZE_state_close64(c, 0); }, {-396}},
        {"open state -1", [&] { return ZE_state_open64(c, -1); }, {-181}},
        {"merge a state with itself", [&] { return ZE_state_merge64(c, s1, s1, out); }, {-185}},
        {"trim between one state", [&] { return ZE_state_trim_tree64(c, 3, 3); }, {-185}},
        {"delete range backwards", [&] { return ZE_state_delete_range64(c, 5, 3); }, {-181}},
        {"compress info of type 3",
         [&] { return ZE_state_tree_get_compress_info(c, 3, info); },
         {-66}},
        {"version id 0", [&] { return ZE_version_get_info_by_id(c, 0, v); }, {-298}},
        {"version lock mode 2", [&] { return ZE_version_lockW(c, u"DEFAULT", 2); }, {-66}},
        {"an unnamed version", [&] { return ZE_version_create(c, v, FALSE, v); }, {-171}},
        // Operations whose server side is built elsewhere: the server may
        // answer that it does not carry them out.
        {"delete a state", [&] { return ZE_state_delete64(c, s1); }, {-88, 0}},
        {"new edit state",
         [&] {
             const int rc = ZE_state_new_edit64(c, st, 0, out);
             ZE_INT64 id = -1;
             if (rc == 0 && ZE_stateinfo_get_id64(out, &id) == 0 && id > 0)
                 made_.push_back(id);
             return rc;
         },
         {-88, 0}},
        {"compress info",
         [&] { return ZE_state_tree_get_compress_info(c, 1, info); },
         {-88, -1018, 0}},
        {"create in a transaction",
         [&] {
             ZE_versioninfo_set_nameW(v, u"CLV_INTRANS");
             ZE_versioninfo_set_state_id64(v, 0);
             return ZE_version_create_in_trans(c, v, FALSE, v);
         },
         {-88, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int rc = k.call();
        bool expected = false;
        for (int code : k.codes)
            expected = expected || rc == code;
        EXPECT_TRUE(expected) << rc;
        // The connection answers the next call in step.
        ZE_STATEINFO* probe = nullptr;
        ASSERT_EQ(ZE_stateinfo_create(&probe), 0);
        EXPECT_EQ(ZE_state_get_info64(c, 0, probe), 0);
        ZE_stateinfo_free(probe);
    }
    ZE_statecompressinfo_free(info);
    ZE_versioninfo_free(v);
    ZE_stateinfo_free(st);
    ZE_stateinfo_free(out);
}

// The calls traced under their names with their arguments and records:
// a 32-bit id under the name of the 64-bit call, a created state shown by
// address only, a read one in full, a version record's fields.
TEST_F(ClVersion, CallsAreTracedLineByLine) {
    ZE_CONNECTION c = conn_.c;
    const ZE_INT64 s1 = child(0);
    ASSERT_GT(s1, 0);
    ZE_STATEINFO *st = nullptr, *out = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&st), 0);
    ASSERT_EQ(ZE_stateinfo_create(&out), 0);
    ZE_VERSIONINFO* v = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&v), 0);
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/versions").c_str(), "CV"), 0);
    EXPECT_EQ(ZE_state_close(c, static_cast<LONG>(s1)), 0);
    EXPECT_EQ(ZE_state_close(c, -1), -181);
    EXPECT_EQ(ZE_state_create64(c, st, s1, out), 0);
    ZE_INT64 s2 = -1;
    EXPECT_EQ(ZE_stateinfo_get_id64(out, &s2), 0);
    made_.push_back(s2);
    EXPECT_EQ(ZE_state_get_info64(c, s2, out), 0);
    EXPECT_EQ(ZE_version_get_info(c, "DEFAULT", v), 0);
    ZE_trace_off();

    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/versions.001"));
    std::vector<std::string> names;
    for (const ZtCall& k : calls)
        names.push_back(k.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ZE_state_close", "ZE_state_close",
                                               "ZE_state_create", "ZE_stateinfo_get_id",
                                               "ZE_state_get_info", "ZE_version_get_info"}));
    ASSERT_EQ(calls.size(), 6u);
    const std::string handle = ztLine("Input Address:", "ZE_CONNECTION handle ADDR");
    EXPECT_EQ(calls[0].lines,
              handle + ztLine("Input Value:", "ZE_INT64 state_id " + std::to_string(s1)) +
                  "Return:                 0 \n");
    EXPECT_EQ(calls[1].lines, handle + ztLine("Input Value:", "ZE_INT64 state_id -1") +
                                  "Return:                 -181 \n");
    // The new state by address before and after the call, never by its
    // contents; the one read printed in full after the call.
    const std::string create = calls[2].lines;
    EXPECT_NE(create.find(ztLine("Input Value:", "ZE_STATEINFO state")), std::string::npos)
        << create;
    EXPECT_NE(create.find(ztLine("Input Value:", "ZE_INT64 parent_state_id " + std::to_string(s1)) +
                          ztLine("Input Address:", "ZE_STATEINFO result_state ADDR") +
                          ztLine("Input Address:", "ZE_STATEINFO result_state ADDR") +
                          "Return:                 0 \n"),
              std::string::npos)
        << create;
    const std::string read = calls[4].lines;
    const std::string tail = ztLine("Output Value:", "ZE_STATEINFO state");
    ASSERT_NE(read.find(tail), std::string::npos) << read;
    const std::string fields = read.substr(read.find(tail) + tail.size());
    EXPECT_EQ(fields.find(ztField(24, 16, "closing_time:", "")), 0u) << fields;
    EXPECT_NE(fields.find(ztField(24, 18, "id:", std::to_string(s2)) +
                          ztField(24, 18, "owner:", "ZEL") +
                          ztField(24, 18, "parent_id:", std::to_string(s1)) +
                          "Return:                 0 \n"),
              std::string::npos)
        << fields;
    const std::string version = calls[5].lines;
    EXPECT_NE(version.find(ztLine("Input Value:", "STRING name 'DEFAULT'") +
                           ztLine("Input Address:", "ZE_VERSIONINFO version ADDR") +
                           ztLine("Output Value:", "ZE_VERSIONINFO version") +
                           ztField(24, 16, "name:", "DEFAULT")),
              std::string::npos)
        << version;
    EXPECT_NE(version.find(ztField(24, 18, "parent_version_id:", "0") +
                           ztField(24, 18, "creation_time:", "")),
              std::string::npos)
        << version;
    ZE_versioninfo_free(v);
    ZE_stateinfo_free(st);
    ZE_stateinfo_free(out);
}

} // namespace clversiontest
