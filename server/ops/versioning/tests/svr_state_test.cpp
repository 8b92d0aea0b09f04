// The state tree over the command loop: states read one by one and listed,
// a child made under a closed parent, states opened and closed and locked,
// checked against the STATES and STATE_LINEAGES rows of the instance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "SvTableServer.h"
#include "ZelClientEnv.h"
#include "zelrecords_io.h"
#include "zelshape.h"

namespace {

using svtest::TableServer;

// The STATES row of a state: "owner|closed|parent|lineage name" ("" none).
std::string stateRow(int64_t id) {
    std::string out;
    for (const std::string& r : zelclient::rows(
             "SELECT owner, CASE WHEN closing_time IS NULL THEN 'open' ELSE 'closed' END, "
             "parent_state_id, lineage_name FROM zel.states WHERE state_id = " +
             std::to_string(id)))
        out += r;
    return out;
}
// The ids of a state's lineage rows as the instance keeps them.
std::string lineageRows(int64_t lineage_name) {
    std::string out;
    for (const std::string& r :
         zelclient::rows("SELECT lineage_id FROM zel.state_lineages WHERE lineage_name = " +
                         std::to_string(lineage_name) + " ORDER BY lineage_id"))
        out += (out.empty() ? "" : ",") + r;
    return out;
}
// The ids of an encoded lineage list.
std::string decoded(const ZE_STATEINFO& s) {
    if (s.lineage == nullptr)
        return "-";
    LONG body = 0;
    const unsigned char* p = ZES_decode_varLONG(s.lineage, &body);
    const unsigned char* end = p + body;
    std::string out;
    while (p != nullptr && p < end) {
        ZE_INT64 id = 0;
        p = ZES_decode_varINT64_bounded(p, end, &id);
        out += (out.empty() ? "" : ",") + std::to_string(id);
    }
    return out;
}

// The states a test makes, put away again (children first).
struct StateTestMade {
    std::vector<int64_t> ids;
    ~StateTestMade() {
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            const std::string id = std::to_string(*it);
            insttest::raw("DELETE FROM zel.state_lineages WHERE lineage_id = " + id +
                          " OR lineage_name = " + id);
            insttest::raw("DELETE FROM zel.states WHERE state_id = " + id);
        }
    }
};

struct StateTestStates {
    TableServer& s;
    void id(int64_t v) { EXPECT_EQ(CH_write_int64(s.client, v), 0); }
    LONG get(int64_t state, ZE_STATEINFO* out) {
        s.op(ZEL_CMD_StateGet);
        id(state);
        return read(out);
    }
    LONG create(int64_t parent, ZE_STATEINFO* out) {
        ZE_STATEINFO in;
        std::memset(&in, 0, sizeof in);
        std::memcpy(in.tag, "StA", 4);
        s.op(ZEL_CMD_StateCreate);
        id(parent);
        EXPECT_EQ(CH_write_state(s.client, &in), 0);
        return read(out);
    }
    LONG one(LONG opcode, int64_t state) {
        s.op(opcode);
        id(state);
        return s.status();
    }
    LONG lock(int64_t state, LONG type) {
        s.op(ZEL_CMD_StateLock);
        id(state);
        s.lng(type);
        return s.status();
    }
    LONG read(ZE_STATEINFO* out) {
        std::memset(out, 0, sizeof *out);
        const LONG rc = s.status();
        if (rc == 0) {
            EXPECT_EQ(CH_read_state(s.client, out), 0);
        }
        return rc;
    }
    std::vector<int64_t> list(const char16_t* where) {
        s.op(ZEL_CMD_StateGetList);
        s.dstr(where);
        if (s.status() != 0)
            return {-1};
        const LONG n = s.readLong();
        if (n <= 0)
            return {};
        std::vector<ZE_STATEINFO> got(static_cast<size_t>(n));
        LONG read = 0;
        EXPECT_EQ(CH_read_state_list(s.client, got.data(), n, &read), 0);
        std::vector<int64_t> ids;
        for (LONG i = 0; i < read; ++i) {
            ids.push_back(got[i].state_id);
            std::free(got[i].lineage);
        }
        return ids;
    }
};

} // namespace

TEST(SvState, StatesAreReadMadeOpenedClosedAndLocked) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    StateTestMade made;
    StateTestStates st{s};

    // A child of the base state: a lineage of its own, open.
    ZE_STATEINFO a;
    ASSERT_EQ(st.create(0, &a), 0);
    made.ids.push_back(a.state_id);
    EXPECT_GT(a.state_id, 0);
    EXPECT_EQ(std::u16string(a.owner), u"ZEL");
    EXPECT_EQ(a.closing_time, 0);
    EXPECT_EQ(decoded(a), "0");
    const std::string an = std::to_string(a.state_id);
    // (This client's form of the record carries no lineage name: the
    // instance's rows tell it.)
    const int64_t lineage = std::stoll(
        zelclient::rows("SELECT lineage_name FROM zel.states WHERE state_id = " + an)[0]);
    EXPECT_EQ(stateRow(a.state_id), "ZEL|open|0|" + std::to_string(lineage));
    EXPECT_EQ(lineageRows(lineage), "0," + an);
    std::free(a.lineage);
    // Under an open parent: refused, nothing made.
    ZE_STATEINFO none;
    EXPECT_EQ(st.create(a.state_id, &none), -176);
    EXPECT_EQ(st.list((u"parent_state_id = " + zelclient::wide(an)).c_str()),
              std::vector<int64_t>{});
    EXPECT_EQ(st.create(-5, &none), -172);

    // Closed, then a child under it continues its lineage.
    ASSERT_EQ(st.one(ZEL_CMD_StateClose, a.state_id), 0);
    EXPECT_EQ(stateRow(a.state_id), "ZEL|closed|0|" + std::to_string(lineage));
    EXPECT_EQ(st.one(ZEL_CMD_StateClose, a.state_id), 0);
    ZE_STATEINFO b;
    ASSERT_EQ(st.create(a.state_id, &b), 0);
    made.ids.push_back(b.state_id);
    EXPECT_GT(b.state_id, a.state_id);
    EXPECT_EQ(decoded(b), "0," + an);
    EXPECT_EQ(stateRow(b.state_id), "ZEL|open|" + an + "|" + std::to_string(lineage));
    EXPECT_EQ(lineageRows(lineage), "0," + an + "," + std::to_string(b.state_id));
    std::free(b.lineage);

    // Read one by one and listed.
    ZE_STATEINFO got;
    ASSERT_EQ(st.get(b.state_id, &got), 0);
    EXPECT_EQ(got.state_id, b.state_id);
    EXPECT_EQ(decoded(got), "0," + an);
    std::free(got.lineage);
    // The complement of an id asks for the state without its lineage.
    ASSERT_EQ(st.get(~b.state_id, &got), 0);
    EXPECT_EQ(got.state_id, b.state_id);
    EXPECT_EQ(decoded(got), "-");
    EXPECT_EQ(st.get(-5, &got), -172);
    EXPECT_EQ(st.list((u"state_id >= " + zelclient::wide(an) + u" ORDER BY state_id").c_str()),
              (std::vector<int64_t>{a.state_id, b.state_id}));

    // Opened and closed; a state with a child is not opened again.
    EXPECT_EQ(st.one(ZEL_CMD_StateOpen, a.state_id), -175);
    EXPECT_EQ(stateRow(a.state_id), "ZEL|closed|0|" + std::to_string(lineage));
    ASSERT_EQ(st.one(ZEL_CMD_StateClose, b.state_id), 0);
    EXPECT_EQ(stateRow(b.state_id), "ZEL|closed|" + an + "|" + std::to_string(lineage));
    ASSERT_EQ(st.one(ZEL_CMD_StateOpen, b.state_id), 0);
    EXPECT_EQ(stateRow(b.state_id), "ZEL|open|" + an + "|" + std::to_string(lineage));
    EXPECT_EQ(st.one(ZEL_CMD_StateOpen, b.state_id), 0);
    EXPECT_EQ(st.one(ZEL_CMD_StateClose, -5), -172);

    // The client's locks: taken, refused for a missing state or a server
    // type, given back once.
    EXPECT_EQ(st.lock(a.state_id, 2), 0);
    EXPECT_EQ(st.lock(-5, 2), -172);
    EXPECT_EQ(st.lock(a.state_id, 5), -66);
    EXPECT_EQ(st.one(ZEL_CMD_StateUnlock, a.state_id), 0);
    EXPECT_EQ(st.one(ZEL_CMD_StateUnlock, a.state_id), -48);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A read-only instance refuses every change of states and versions with its
// status and takes no lock, while reads go on.
TEST(SvState, AReadOnlyInstanceRefusesStateAndVersionChanges) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    StateTestStates st{s};
    s.h->readOnly = 1; // the loop waits for the next opcode: the test's turn
    s.h->readOnlyStatus = -302;
    EXPECT_EQ(st.one(ZEL_CMD_StateClose, 0), -302);
    EXPECT_EQ(st.one(ZEL_CMD_StateOpen, 0), -302);
    EXPECT_EQ(st.lock(0, 1), -302);
    EXPECT_EQ(st.lock(0, 3), -302);
    EXPECT_EQ(st.lock(0, 2), 0);
    EXPECT_EQ(st.one(ZEL_CMD_StateUnlock, 0), 0);
    ZE_STATEINFO got;
    ASSERT_EQ(st.get(0, &got), 0);
    std::free(got.lineage);

    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    std::memcpy(v.tag, "VeR", 4);
    std::memcpy(v.name, u"SV_RO", sizeof u"SV_RO");
    s.op(ZEL_CMD_VersionCreate);
    EXPECT_EQ(CH_write_version(s.client, &v), 0);
    s.shrt(0);
    EXPECT_EQ(s.status(), -302);
    s.op(ZEL_CMD_VersionDelete);
    s.str(u"DEFAULT");
    EXPECT_EQ(s.status(), -302);
    s.op(ZEL_CMD_VersionRename);
    s.str(u"DEFAULT");
    s.str(u"SV_RO");
    EXPECT_EQ(s.status(), -302);
    s.op(ZEL_CMD_VersionLock);
    s.str(u"DEFAULT");
    s.shrt(1);
    EXPECT_EQ(s.status(), -302);
    s.op(ZEL_CMD_VersionLock);
    s.str(u"DEFAULT");
    s.shrt(0);
    EXPECT_EQ(s.status(), 0);
    s.op(ZEL_CMD_VersionGet);
    s.str(u"DEFAULT");
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(CH_read_version(s.client, &v), 0);
    EXPECT_EQ(std::u16string(v.name), u"DEFAULT");
    EXPECT_EQ(zelclient::rows("SELECT name FROM zel.versions WHERE name = 'SV_RO'").size(), 0u);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}
