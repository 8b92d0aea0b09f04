// Helpers of the server's state-tree tests: states made and put away,
// the state commands as a client sends them, a multiversioned table, a
// server opened as another engine role.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "SvTableServer.h"
#include "ZelClientEnv.h"
#include "shared.h"
#include "zelrecords_io.h"

namespace svstatekit {

inline std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

inline std::string one(const std::string& sql) {
    std::string out;
    for (const std::string& r : zelclient::rows(sql))
        out += (out.empty() ? "" : ";") + r;
    return out;
}

// The states a test makes, put away again (children first).
struct Made {
    std::vector<int64_t> ids;
    ~Made() {
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            const std::string id = std::to_string(*it);
            insttest::raw("UPDATE zel.versions SET state_id = 0 WHERE state_id = " + id);
            insttest::raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + id);
            insttest::raw("DELETE FROM zel.state_lineages WHERE lineage_id = " + id +
                          " OR lineage_name = " + id);
            insttest::raw("DELETE FROM zel.states WHERE state_id = " + id);
        }
    }
};

// The state commands as a client sends them.
struct States {
    svtest::LoopOver& s;
    void id(int64_t v) { EXPECT_EQ(CH_write_int64(s.client, v), 0); }
    LONG withRecord(LONG opcode, int64_t state, ZE_STATEINFO* out) {
        ZE_STATEINFO in;
        std::memset(&in, 0, sizeof in);
        std::memcpy(in.tag, "StA", 4);
        s.op(opcode);
        id(state);
        EXPECT_EQ(CH_write_state(s.client, &in), 0);
        std::memset(out, 0, sizeof *out);
        const LONG rc = s.status();
        if (rc == 0) {
            EXPECT_EQ(CH_read_state(s.client, out), 0);
            std::free(out->lineage);
            out->lineage = nullptr;
        }
        return rc;
    }
    LONG create(int64_t parent, ZE_STATEINFO* out) {
        return withRecord(ZEL_CMD_StateCreate, parent, out);
    }
    LONG newEdit(int64_t state, ZE_STATEINFO* out) {
        return withRecord(ZEL_CMD_StateNewEdit, state, out);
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
    // A closed child of the parent, made here.
    int64_t closedChild(int64_t parent, Made& made) {
        ZE_STATEINFO st;
        EXPECT_EQ(create(parent, &st), 0);
        made.ids.push_back(st.state_id);
        EXPECT_EQ(one(ZEL_CMD_StateClose, st.state_id), 0);
        return st.state_id;
    }
};

inline std::string stateOwner(int64_t id) {
    return one("SELECT owner || '|' || CASE WHEN closing_time IS NULL THEN 'open' ELSE "
               "'closed' END || '|' || parent_state_id FROM zel.states WHERE state_id = " +
               std::to_string(id));
}

inline int64_t lineageOf(int64_t id) {
    const std::string v =
        one("SELECT lineage_name FROM zel.states WHERE state_id = " + std::to_string(id));
    return v.empty() ? -1 : std::stoll(v);
}

// A state put into the instance behind the server's back: owner, open or
// closed, under the parent (its lineage continued).
inline int64_t rawState(int64_t id, int64_t parent, const char* owner, bool closed, Made& made) {
    const std::string n = std::to_string(id), p = std::to_string(parent);
    EXPECT_TRUE(insttest::raw("INSERT INTO zel.states VALUES (" + n + ", '" + owner + "', now(), " +
                              (closed ? "now()" : "NULL") + ", " + p + ", " + n + ")"));
    EXPECT_TRUE(insttest::raw("INSERT INTO zel.state_lineages SELECT " + n +
                              ", lineage_id FROM zel.state_lineages WHERE lineage_name = (SELECT "
                              "lineage_name FROM zel.states WHERE state_id = " +
                              p + ") AND lineage_id <= " + p));
    EXPECT_TRUE(insttest::raw("INSERT INTO zel.state_lineages VALUES (" + n + ", " + n + ")"));
    made.ids.push_back(id);
    return id;
}

// Stamps the lineage as changed now + ahead seconds, as another connection's
// change does.
inline void touchLineage(srvr_info* h, int64_t lineage, LONG ahead) {
    const uint64_t u = static_cast<uint64_t>(lineage);
    ASSERT_EQ(SM_lineage_set_last_modified(h->sharedState, static_cast<uint32_t>(u),
                                           static_cast<int32_t>(u >> 32),
                                           static_cast<int32_t>(std::time(nullptr)) + ahead),
              0);
}

// A table of the engine owner registered multiversioned with engine row
// ids on ID (its adds and deletes tables made), made single-version and
// dropped at the end.
struct MvTable {
    svtest::LoopOver& s;
    const char16_t* name;
    std::string id;
    static ZE_REGINFO record(const char16_t* table, LONG flags) {
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        std::memcpy(reg.tag, "ReG", 4);
        std::u16string t(table);
        std::memcpy(reg.table, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
        std::memcpy(reg.rowid_column, u"ID", sizeof u"ID");
        reg.flags = flags;
        reg.minimum_id = 1;
        return reg;
    }
    LONG send(LONG opcode, const ZE_REGINFO& reg) {
        s.op(opcode);
        EXPECT_EQ(CH_write_registration(s.client, &reg), 0);
        return s.status();
    }
    LONG drop() {
        s.op(ZEL_CMD_TableDelete);
        s.str(name);
        s.lng(1);
        return s.status();
    }
    void make() {
        drop();
        const std::vector<ZE_COLUMN_DEFW> columns = {svtest::column(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                                     svtest::column(u"NAME", ZE_STRING_TYPE, 20),
                                                     svtest::column(u"PHOTO", ZE_BLOB_TYPE)};
        s.op(ZEL_CMD_TableCreate);
        s.str(name);
        ASSERT_EQ(CH_write_column_def(s.client, SHORT(columns.size()), columns.data()), 0);
        s.str(u"");
        ASSERT_EQ(s.status(), 0);
        s.op(ZEL_CMD_RegistrationDelete);
        s.str(name);
        ASSERT_EQ(s.status(), 0);
        ASSERT_EQ(send(ZEL_CMD_RegistrationCreate, record(name, 0x8 | 0x2)), 0);
        std::u16string upper;
        for (const char16_t* p = name; *p != 0; ++p)
            upper += static_cast<char16_t>(*p >= u'a' && *p <= u'z' ? *p - 32 : *p);
        id = one("SELECT registration_id FROM zel.table_registry WHERE table_name = '" +
                 narrow(upper) + "'");
        ASSERT_FALSE(id.empty());
    }
    // Single-version again and dropped (while the loop runs).
    void finish() {
        if (id.empty())
            return;
        ZE_REGINFO reg = record(name, 0x2 | 0x1);
        reg.id = std::stoi(id);
        EXPECT_EQ(send(ZEL_CMD_RegistrationAlter, reg), 0);
        EXPECT_EQ(drop(), 0);
        id.clear();
    }
    ~MvTable() {
        if (id.empty())
            return;
        insttest::raw("DROP TABLE IF EXISTS zel.a" + id);
        insttest::raw("DROP TABLE IF EXISTS zel.d" + id);
    }
};

// A server opened as another engine role, its command loop running.
struct RoleHandle {
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    bool opened = false;
    explicit RoleHandle(const char* role) {
        svtest::installOnce();
        h->threadedMode = 1;
        std::u16string u = dbtest::W(role), p = insttest::passwordOf(role),
                       database = dbtest::W("zel");
        WCHAR schema[257] = {0};
        std::memcpy(schema, u"zel", sizeof u"zel");
        std::strcpy(h->instanceName, "port:5151");
        if (open_instance(h, u.c_str(), p.c_str(), &database[0], schema, u"zel") != 0 ||
            DB_instance_get_current_user(h->dbConnection, h->userName) != 0)
            return;
        opened = init_shared_memory(h, "Linux", "rolenode") == 0 && log_system_start(h) == 0;
    }
    RoleHandle(const RoleHandle&) = delete;
    RoleHandle& operator=(const RoleHandle&) = delete;
    ~RoleHandle() {
        destroy_server_streams(h);
        stop_engine(h);
        std::free(h);
    }
};
struct RoleServer : RoleHandle, svtest::LoopOver {
    explicit RoleServer(const char* role) : RoleHandle(role) {
        if (opened)
            start(RoleHandle::h);
    }
    using RoleHandle::h;
};

} // namespace svstatekit
