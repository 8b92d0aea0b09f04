// The table registry over the command loop: the registrations and column
// lists a client reads back after tables are created, renamed, emptied and
// dropped, the registration commands and their refusals, what a second
// connection sees of the first one's changes, and the rows the instance's
// TABLE_REGISTRY and COLUMN_REGISTRY then hold.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "InstanceTestEnv.h"
#include "SvTableServer.h"
#include "dbconn.h"
#include "dbmisc_io.h"
#include "dbs_registry.h"
#include "shared.h"
#include "zelrecords_io.h"

namespace {

using svtest::column;
using svtest::listed;
using svtest::TableServer;

// What another session reads from the instance.
std::string seen(const std::string& sql) {
    return dbtest::seenByAnotherSession(sql);
}
std::string registryRows(const char* table) {
    return seen(std::string("SELECT COUNT(*) FROM zel.table_registry WHERE table_name = '") +
                table + "'");
}
std::string columnRows(const char* table) {
    return seen(std::string("SELECT COUNT(*) FROM zel.column_registry WHERE table_name = '") +
                table + "'");
}

// The registration commands as a client sends them.
struct Client {
    TableServer& s;

    LONG byName(const char16_t* table, ZE_REGINFO* reg) {
        s.op(ZEL_CMD_RegistrationGetByName);
        s.str(table);
        return readRegistration(reg);
    }
    LONG byId(LONG id, ZE_REGINFO* reg) {
        s.op(ZEL_CMD_RegistrationGetById);
        s.lng(id);
        return readRegistration(reg);
    }
    LONG readRegistration(ZE_REGINFO* reg) {
        std::memset(reg, 0, sizeof *reg);
        LONG rc = s.status();
        if (rc == 0) {
            EXPECT_EQ(CH_read_registration(s.client, reg), 0);
        }
        return rc;
    }
    LONG send(LONG opcode, const ZE_REGINFO& reg) {
        s.op(opcode);
        EXPECT_EQ(CH_write_registration(s.client, &reg), 0);
        return s.status();
    }
    LONG remove(const char16_t* table) {
        s.op(ZEL_CMD_RegistrationDelete);
        s.str(table);
        return s.status();
    }
    // TableGetColumnList: the status and, on 0, the columns.
    LONG columns(const char16_t* table, std::vector<ZE_COLUMNINFO>* out) {
        out->clear();
        s.op(ZEL_CMD_TableGetColumnList);
        s.str(table);
        LONG rc = s.status();
        if (rc != 0)
            return rc;
        ZE_COLUMNINFO got[64];
        LONG n = 0;
        EXPECT_EQ(CH_read_registered_column_list(s.client, got, 64, &n), 0);
        out->assign(got, got + n);
        return 0;
    }
    LONG alterColumn(const char16_t* table, const ZE_COLUMNINFO& column) {
        s.op(ZEL_CMD_TableAlterColumn);
        s.str(table);
        EXPECT_EQ(CH_write_registered_column(s.client, &column), 0);
        return s.status();
    }
    // RegistrationGetList: the tables listed.
    std::vector<std::u16string> list(std::vector<ZE_REGINFO>* regs = nullptr) {
        s.op(ZEL_CMD_RegistrationGetList);
        LONG rc = s.status();
        EXPECT_EQ(rc, 0);
        std::vector<ZE_REGINFO> got(4096);
        LONG n = 0;
        if (rc == 0) {
            // The count, then the list with its own count.
            LONG announced = -1;
            EXPECT_EQ(CH_read_long(s.client, &announced), 0);
            if (announced > 0) {
                EXPECT_EQ(CH_read_registration_list(s.client, got.data(), 4096, &n), 0);
            }
            EXPECT_EQ(n, announced > 0 ? announced : 0);
        }
        got.resize(n);
        std::vector<std::u16string> names;
        for (const auto& r : got)
            names.push_back(std::u16string(r.owner) + u"." + r.table);
        if (regs != nullptr)
            *regs = got;
        return names;
    }
    LONG addColumn(const char16_t* table, const ZE_COLUMN_DEFW& def) {
        s.op(ZEL_CMD_TableAddColumn);
        s.str(table);
        EXPECT_EQ(CH_write_column_def(s.client, 1, &def), 0);
        return s.status();
    }
};

ZE_REGINFO record(const char16_t* table, LONG flags, const char16_t* rowid = u"") {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    std::memcpy(reg.tag, "ReG", 4);
    std::u16string t(table), r(rowid);
    std::memcpy(reg.table, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
    std::memcpy(reg.rowid_column, r.c_str(), (r.size() + 1) * sizeof(WCHAR));
    reg.flags = flags;
    reg.minimum_id = 1;
    return reg;
}

const std::vector<ZE_COLUMN_DEFW> kColumns = {
    column(u"ID", ZE_INT32_TYPE, 10, 0, 0), column(u"NAME", ZE_STRING_TYPE, 40),
    column(u"AMOUNT", ZE_FLOAT64_TYPE, 15, 4), column(u"PHOTO", ZE_BLOB_TYPE),
    column(u"KEY", ZE_UUID_TYPE)};

} // namespace

TEST(SvRegistry, CreatedTablesAreRegisteredWithTheirColumnsAndTheRegistrationFollowsTheTable) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Client c{s};
    s.drop(u"sv_reg_a");
    s.drop(u"sv_reg_a2");
    ASSERT_EQ(s.create(u"sv_reg_a", kColumns, u"DEFAULTS"), 0);

    // The client reads the registration back by name and by id.
    ZE_REGINFO reg, again;
    ASSERT_EQ(c.byName(u"sv_reg_a", &reg), 0);
    EXPECT_GT(reg.id, 0);
    EXPECT_EQ(std::u16string(reg.owner), u"ZEL");
    EXPECT_EQ(std::u16string(reg.table), u"SV_REG_A");
    EXPECT_EQ(std::u16string(reg.config_keyword), u"DEFAULTS");
    EXPECT_EQ(reg.flags, 0);
    EXPECT_EQ(reg.privileges, 2 | 4 | 8 | 16);
    ASSERT_EQ(c.byId(reg.id, &again), 0);
    EXPECT_EQ(std::u16string(again.table), u"SV_REG_A");
    EXPECT_EQ(c.byName(u"zel.sv_reg_a", &again), 0);
    EXPECT_EQ(again.id, reg.id);
    EXPECT_EQ(registryRows("SV_REG_A"), "1");

    // Its columns as registered, in the table's order; describe agrees.
    std::vector<ZE_COLUMNINFO> cols;
    ASSERT_EQ(c.columns(u"sv_reg_a", &cols), 0);
    ASSERT_EQ(cols.size(), kColumns.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(std::u16string(cols[i].column), std::u16string(kColumns[i].column_name)) << i;
        EXPECT_EQ(cols[i].column_type, kColumns[i].zel_type) << i;
        EXPECT_EQ(std::u16string(cols[i].table), u"SV_REG_A") << i;
    }
    EXPECT_EQ(cols[0].flags & 0x4, 0); // ID NOT NULL
    EXPECT_NE(cols[1].flags & 0x4, 0); // NAME nullable
    EXPECT_EQ(cols[1].size, 40);
    EXPECT_EQ(columnRows("SV_REG_A"), "5");
    std::vector<ZE_COLUMN_DEFW> described;
    ASSERT_EQ(s.describe(u"sv_reg_a", &described), 0);
    ASSERT_EQ(described.size(), kColumns.size());
    for (size_t i = 0; i < described.size(); ++i)
        EXPECT_EQ(described[i].zel_type, kColumns[i].zel_type) << i;
    EXPECT_EQ(described[4].size, 38); // the registry's UUID size

    // An added column is registered at once.
    ASSERT_EQ(c.addColumn(u"sv_reg_a", column(u"NOTE", ZE_STRING_TYPE, 20)), 0);
    ASSERT_EQ(c.columns(u"sv_reg_a", &cols), 0);
    ASSERT_EQ(cols.size(), kColumns.size() + 1);
    EXPECT_EQ(std::u16string(cols.back().column), u"NOTE");
    EXPECT_EQ(columnRows("SV_REG_A"), "6");

    // Renamed: the registration and its column rows go along.
    s.op(ZEL_CMD_TableRename);
    s.str(u"sv_reg_a");
    s.str(u"sv_reg_a2");
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(c.byName(u"sv_reg_a", &again), -220);
    ASSERT_EQ(c.byName(u"sv_reg_a2", &again), 0);
    EXPECT_EQ(again.id, reg.id);
    ASSERT_EQ(c.columns(u"sv_reg_a2", &cols), 0);
    EXPECT_EQ(cols.size(), kColumns.size() + 1);
    EXPECT_EQ(registryRows("SV_REG_A"), "0");
    EXPECT_EQ(columnRows("SV_REG_A2"), "6");

    // Emptied: still registered. Dropped: the registration goes with it.
    EXPECT_EQ(s.drop(u"sv_reg_a2", 0), 0);
    EXPECT_EQ(c.byName(u"sv_reg_a2", &again), 0);
    EXPECT_EQ(s.drop(u"sv_reg_a2"), 0);
    EXPECT_EQ(c.byName(u"sv_reg_a2", &again), -220);
    EXPECT_EQ(c.byId(reg.id, &again), -220);
    EXPECT_EQ(c.columns(u"sv_reg_a2", &cols), -220);
    EXPECT_EQ(registryRows("SV_REG_A2"), "0");
    EXPECT_EQ(columnRows("SV_REG_A2"), "0");
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvRegistry, RegistrationsAreCreatedAlteredAndDeletedAndRefusedAsTheirRulesSay) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Client c{s};
    s.drop(u"sv_reg_b");
    ASSERT_EQ(s.create(u"sv_reg_b", kColumns), 0);
    ASSERT_EQ(c.remove(u"sv_reg_b"), 0);
    ZE_REGINFO reg;
    EXPECT_EQ(c.byName(u"sv_reg_b", &reg), -220);
    EXPECT_EQ(registryRows("SV_REG_B"), "0");
    EXPECT_EQ(columnRows("SV_REG_B"), "0");

    struct Case {
        const char* what;
        ZE_REGINFO reg;
        LONG status;
    };
    const Case refused[] = {
        {"base save without multiversion", record(u"sv_reg_b", 0x10000), -178},
        {"archiving", record(u"sv_reg_b", 0x40000), -428},
        {"row locks without engine row ids", record(u"sv_reg_b", 0x20 | 0x1, u"ID"), -169},
        {"another owner", record(u"alice.sv_reg_b", 0), -96},
        {"a missing row-id column", record(u"sv_reg_b", 0x1, u"NOPE"), -38},
        {"a row-id column of text", record(u"sv_reg_b", 0x1, u"NAME"), -53},
        {"a missing table", record(u"sv_reg_none", 0), -37},
        {"a hostile table name", record(u"sv_reg_b; drop table zel.layers", 0), -322},
        {"a hostile row-id column", record(u"sv_reg_b", 0x1, u"ID) OR (1=1"), -322},
    };
    for (const Case& k : refused)
        EXPECT_EQ(c.send(ZEL_CMD_RegistrationCreate, k.reg), k.status) << k.what;
    EXPECT_EQ(registryRows("SV_REG_B"), "0");

    // Registered with the user's row-id column: read back as sent.
    ASSERT_EQ(c.send(ZEL_CMD_RegistrationCreate, record(u"sv_reg_b", 0x1, u"ID")), 0);
    EXPECT_EQ(c.send(ZEL_CMD_RegistrationCreate, record(u"sv_reg_b", 0x1, u"ID")), -218);
    ASSERT_EQ(c.byName(u"sv_reg_b", &reg), 0);
    EXPECT_EQ(reg.flags, 0x1);
    EXPECT_EQ(std::u16string(reg.rowid_column), u"ID");
    EXPECT_EQ(seen("SELECT rowid_column FROM zel.table_registry WHERE table_name = 'SV_REG_B'"),
              "ID");
    EXPECT_EQ(columnRows("SV_REG_B"), "5");
    std::vector<ZE_COLUMNINFO> cols;
    ASSERT_EQ(c.columns(u"sv_reg_b", &cols), 0);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols[0].flags & 0x3, 0x1); // ID: the user's row id

    // Altered: a description, then engine row ids with row locks (a
    // dependent the registration cannot be deleted under), then back.
    ZE_REGINFO want = reg;
    std::memcpy(want.description, u"roads", sizeof u"roads");
    ASSERT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), 0);
    ASSERT_EQ(c.byId(reg.id, &reg), 0);
    EXPECT_EQ(std::u16string(reg.description), u"roads");
    want = reg;
    want.flags = 0x1 | 0x2 | 0x20;
    ASSERT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), 0);
    ASSERT_EQ(c.byId(reg.id, &reg), 0);
    EXPECT_EQ(reg.flags, 0x1 | 0x2 | 0x20);
    EXPECT_EQ(c.remove(u"sv_reg_b"), -222);
    const struct {
        const char* what;
        LONG flags;
        LONG status;
    } alters[] = {
        {"interior edits without multiversion", 0x3 | 0x8000, -178},
        {"archiving", 0x3 | 0x40000, -428},
        {"base save without multiversion", 0x3 | 0x10000, -178},
    };
    for (const auto& k : alters) {
        want = reg;
        want.flags = k.flags;
        EXPECT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), k.status) << k.what;
    }
    want = reg;
    want.id = 0;
    EXPECT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), -219);
    want = reg;
    want.flags = 0x1 | 0x2;
    ASSERT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), 0);
    ASSERT_EQ(c.byId(reg.id, &reg), 0);
    EXPECT_EQ(reg.flags, 0x1 | 0x2);
    EXPECT_EQ(c.byId(0, &want), -219);

    // Deleted: the rows go; the table stays.
    ASSERT_EQ(c.remove(u"sv_reg_b"), 0);
    EXPECT_EQ(c.remove(u"sv_reg_b"), -220);
    EXPECT_EQ(registryRows("SV_REG_B"), "0");
    EXPECT_EQ(columnRows("SV_REG_B"), "0");
    std::vector<ZE_COLUMN_DEFW> described;
    EXPECT_EQ(s.describe(u"sv_reg_b", &described), 0);
    EXPECT_EQ(s.drop(u"sv_reg_b"), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A registration made multiversioned has its adds and deletes tables (and
// the unique index of its engine row ids); interior edits are refused once
// the delta tables hold rows; single-version again, the delta tables go and
// base save is cleared; multiversioned again by an alteration, they come
// back empty.
TEST(SvRegistry, MultiversioningIsSwitchedWithTheDeltaTables) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Client c{s};
    s.drop(u"sv_reg_mv");
    ASSERT_EQ(s.create(u"sv_reg_mv", kColumns), 0);
    ASSERT_EQ(c.remove(u"sv_reg_mv"), 0);
    auto deltas = [](LONG id) {
        const std::string n = std::to_string(id);
        return seen("SELECT COALESCE(string_agg(tablename, ',' ORDER BY tablename), '-') FROM "
                    "pg_tables WHERE schemaname = 'zel' AND tablename IN ('a" +
                    n + "', 'd" + n + "')");
    };

    ASSERT_EQ(c.send(ZEL_CMD_RegistrationCreate, record(u"sv_reg_mv", 0x8 | 0x2, u"ID")), 0);
    ZE_REGINFO reg;
    ASSERT_EQ(c.byName(u"sv_reg_mv", &reg), 0);
    EXPECT_EQ(reg.flags, 0x8 | 0x2 | 0x1);
    const std::string n = std::to_string(reg.id);
    EXPECT_EQ(deltas(reg.id), "a" + n + ",d" + n);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = 'zel' AND tablename = "
                   "'sv_reg_mv' AND indexname = 'r" +
                   n + "_zel_rowid_uk'"),
              "1");
    // A multiversioned table is a dependent the registration keeps.
    EXPECT_EQ(c.remove(u"sv_reg_mv"), -222);

    ZE_REGINFO want = reg;
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.d" + n + " VALUES (0, 1, 1)"));
    want.flags = reg.flags | 0x8000;
    EXPECT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), -408);
    want.flags = reg.flags | 0x10000;
    ASSERT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), 0);

    // Single-version: the delta tables go, and base save with them.
    want.flags = 0x2 | 0x1 | 0x10000;
    ASSERT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), 0);
    ASSERT_EQ(c.byId(reg.id, &reg), 0);
    EXPECT_EQ(reg.flags, 0x2 | 0x1);
    EXPECT_EQ(deltas(reg.id), "-");

    // Multiversioned again through an alteration.
    want = reg;
    want.flags = 0x8 | 0x2 | 0x1;
    ASSERT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), 0);
    ASSERT_EQ(c.byId(reg.id, &reg), 0);
    EXPECT_EQ(reg.flags, 0x8 | 0x2 | 0x1);
    EXPECT_EQ(deltas(reg.id), "a" + n + ",d" + n);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM zel.d" + n), "0");
    want.flags = 0x8000 | 0x8 | 0x2 | 0x1;
    EXPECT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), 0);

    want.flags = 0x2 | 0x1;
    ASSERT_EQ(c.send(ZEL_CMD_RegistrationAlter, want), 0);
    EXPECT_EQ(deltas(reg.id), "-");
    EXPECT_EQ(c.remove(u"sv_reg_mv"), 0);
    EXPECT_EQ(s.drop(u"sv_reg_mv"), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvRegistry, ARegisteredColumnsTypeIsAlteredAndDescribeFollows) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Client c{s};
    s.drop(u"sv_reg_c");
    ASSERT_EQ(s.create(u"sv_reg_c", kColumns), 0);
    std::vector<ZE_COLUMNINFO> cols;
    ASSERT_EQ(c.columns(u"sv_reg_c", &cols), 0);
    ASSERT_EQ(std::u16string(cols[0].column), u"ID");
    ZE_COLUMNINFO id = cols[0];

    struct Case {
        const char* what;
        LONG type;
        const char16_t* column;
        LONG status;
    };
    const Case refused[] = {
        {"integer to text", ZE_STRING_TYPE, u"ID", ZE_INVALID_COLUMN_TYPE},
        {"a column the table does not have", ZE_FLOAT64_TYPE, u"NOPE", ZE_ATTR_NOEXIST},
    };
    for (const Case& k : refused) {
        ZE_COLUMNINFO changed = id;
        changed.column_type = k.type;
        std::u16string name(k.column);
        std::memcpy(changed.column, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        EXPECT_EQ(c.alterColumn(u"sv_reg_c", changed), k.status) << k.what;
    }
    ZE_COLUMNINFO changed = id;
    changed.column_type = ZE_FLOAT64_TYPE;
    ASSERT_EQ(c.alterColumn(u"sv_reg_c", changed), 0);
    ASSERT_EQ(c.columns(u"sv_reg_c", &cols), 0);
    EXPECT_EQ(cols[0].column_type, ZE_FLOAT64_TYPE);
    EXPECT_EQ(seen("SELECT zel_type FROM zel.column_registry WHERE table_name = 'SV_REG_C' AND "
                   "column_name = 'ID'"),
              "4");
    std::vector<ZE_COLUMN_DEFW> described;
    ASSERT_EQ(s.describe(u"sv_reg_c", &described), 0);
    EXPECT_EQ(described[0].zel_type, ZE_FLOAT64_TYPE);
    // A table that is not registered has no column list to alter.
    EXPECT_EQ(c.alterColumn(u"sv_reg_none", changed), -220);
    EXPECT_EQ(s.drop(u"sv_reg_c"), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvRegistry, AnotherConnectionSeesEveryChangeAtOnceAndTheTableLockKeepsItOut) {
    SVT_NEED_ROLES();
    TableServer a, b;
    ASSERT_TRUE(a.opened);
    ASSERT_TRUE(b.opened);
    Client ca{a}, cb{b};
    // Each connection keeps the database's clock as an offset in whole
    // seconds: b's runs a second ahead of a's, as two connections' may.
    LONG t = 0;
    ASSERT_EQ(DB_dbms_current_time(a.h->dbConnection, &t), 0);
    ASSERT_EQ(DB_dbms_current_time(b.h->dbConnection, &t), 0);
    b.h->dbConnection->dbms_clock_offset = a.h->dbConnection->dbms_clock_offset + 1;
    a.drop(u"sv_reg_d");
    ASSERT_EQ(a.create(u"sv_reg_d", kColumns), 0);

    // b caches the registration, its privileges and its columns.
    ZE_REGINFO reg;
    ASSERT_EQ(cb.byName(u"sv_reg_d", &reg), 0);
    std::vector<ZE_COLUMNINFO> cols;
    ASSERT_EQ(cb.columns(u"sv_reg_d", &cols), 0);
    ASSERT_EQ(cols.size(), kColumns.size());

    // a adds a column: b's next list has it, within the same second.
    ASSERT_EQ(ca.addColumn(u"sv_reg_d", column(u"NOTE", ZE_STRING_TYPE, 20)), 0);
    ASSERT_EQ(cb.columns(u"sv_reg_d", &cols), 0);
    EXPECT_EQ(cols.size(), kColumns.size() + 1);

    // a holds the exclusive table lock: b's column change is refused until
    // a gives it back (the loop of a waits for its next request).
    ASSERT_EQ(SM_table_lock_add(a.h->sharedState, reg.id, 2), 0);
    ASSERT_EQ(db_transaction_commit(a.h->dbConnection), 0);
    EXPECT_EQ(cb.addColumn(u"sv_reg_d", column(u"MORE", ZE_STRING_TYPE, 20)), -248);
    b.op(ZEL_CMD_GetConnectionError);
    EXPECT_EQ(b.status(), -248);
    WCHAR text[4096];
    EXPECT_EQ(b.readLong(), 0); // no database code: the engine's own refusal
    EXPECT_EQ(CH_read_string(b.client, text, 4096), 0);
    EXPECT_EQ(CH_read_string(b.client, text, 4096), 0);
    ASSERT_EQ(SM_table_lock_delete(a.h->sharedState, reg.id), 0);
    ASSERT_EQ(db_transaction_commit(a.h->dbConnection), 0);
    // a's own changes take and give back the lock: b goes on after them.
    a.op(ZEL_CMD_TableRename);
    a.str(u"sv_reg_d");
    a.str(u"sv_reg_d");
    EXPECT_EQ(a.status(), -62);
    ASSERT_EQ(ca.addColumn(u"sv_reg_d", column(u"NOTE2", ZE_STRING_TYPE, 20)), 0);
    EXPECT_EQ(cb.addColumn(u"sv_reg_d", column(u"MORE", ZE_STRING_TYPE, 20)), 0);
    ASSERT_EQ(ca.columns(u"sv_reg_d", &cols), 0);
    EXPECT_EQ(cols.size(), kColumns.size() + 3);

    // a drops the registration: b does not find it any more once its
    // shared state has read the instance's stamps again and its own cache
    // is older than the stamp by the clocks' second (within a few seconds).
    ASSERT_EQ(cb.byName(u"sv_reg_d", &reg), 0);
    const LONG id = reg.id;
    ASSERT_EQ(ca.remove(u"sv_reg_d"), 0);
    int byName = 0, byId = 0;
    for (int i = 0; i < 50 && (byName != -220 || byId != -220); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        byName = cb.byName(u"sv_reg_d", &reg);
        byId = cb.byId(id, &reg);
    }
    EXPECT_EQ(byName, -220);
    EXPECT_EQ(byId, -220);
    EXPECT_EQ(a.drop(u"sv_reg_d"), 0);
    EXPECT_EQ(a.shutdown(), SV_EXIT_SHUTDOWN);
    EXPECT_EQ(b.shutdown(), SV_EXIT_SHUTDOWN);
}

// Bursts of changes move the stamp ahead of the clock; a connection's cache
// must still hold while the stamp stands, and fall once it moves.
TEST(SvRegistry, ACacheHoldsWhileTheStampStandsThoughTheStampIsAheadOfTheClock) {
    SVT_NEED_ROLES();
    TableServer a, b;
    ASSERT_TRUE(a.opened);
    ASSERT_TRUE(b.opened);
    Client ca{a}, cb{b};
    // b's clock runs an hour behind: every stamp is ahead of it.
    LONG t = 0;
    ASSERT_EQ(DB_dbms_current_time(b.h->dbConnection, &t), 0);
    b.h->dbConnection->dbms_clock_offset -= 3600;
    a.drop(u"sv_reg_h");
    ASSERT_EQ(a.create(u"sv_reg_h", kColumns), 0);
    ZE_REGINFO reg;
    ASSERT_EQ(cb.byName(u"sv_reg_h", &reg), 0);
    std::vector<ZE_COLUMNINFO> cols;
    ASSERT_EQ(cb.columns(u"sv_reg_h", &cols), 0);
    ASSERT_EQ(cols.size(), kColumns.size());

    // A column row changed behind the engine's back moves no stamp: b's
    // list comes from its cache (it was read again at every call before).
    auto s = dbtest::openPgSession(false);
    ASSERT_TRUE(s);
    ASSERT_EQ(dbtest::runSql(*s, "UPDATE zel.column_registry SET description = 'changed' WHERE "
                                 "table_name = 'SV_REG_H' AND column_name = 'NAME'"),
              0);
    ASSERT_EQ(s->commit(), oradrv::kSuccess);
    ASSERT_EQ(seen("SELECT description FROM zel.column_registry WHERE table_name = 'SV_REG_H' "
                   "AND column_name = 'NAME'"),
              "changed");
    auto described = [&](const char16_t* name) {
        for (const auto& c : cols)
            if (std::u16string(c.column) == name)
                return std::u16string(c.description);
        return std::u16string(u"<none>");
    };
    const std::u16string before = described(u"NAME");
    ASSERT_NE(before, u"changed");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(cb.columns(u"sv_reg_h", &cols), 0);
        EXPECT_EQ(cols.size(), kColumns.size());
        EXPECT_EQ(described(u"NAME"), before) << i;
    }

    // A change through the engine moves the stamp: b reads the rows again
    // (within a few seconds: its shared state reads the stamps once a
    // second).
    ASSERT_EQ(ca.addColumn(u"sv_reg_h", column(u"NOTE", ZE_STRING_TYPE, 20)), 0);
    bool seenNote = false;
    for (int i = 0; i < 50 && !seenNote; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(cb.columns(u"sv_reg_h", &cols), 0);
        for (const auto& c : cols)
            seenNote = seenNote || std::u16string(c.column) == u"NOTE";
    }
    EXPECT_TRUE(seenNote);
    EXPECT_EQ(a.drop(u"sv_reg_h"), 0);
    EXPECT_EQ(a.shutdown(), SV_EXIT_SHUTDOWN);
    EXPECT_EQ(b.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvRegistry, ListsShowWhatTheUserMaySeeAndLeaveHiddenRegistrationsOut) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Client c{s};
    s.drop(u"sv_reg_e");
    s.drop(u"sv_reg_f");
    ASSERT_EQ(s.create(u"sv_reg_e", kColumns), 0);
    ASSERT_EQ(s.create(u"sv_reg_f", kColumns), 0);
    std::vector<ZE_REGINFO> regs;
    auto names = c.list(&regs);
    EXPECT_TRUE(listed(names, u"ZEL.SV_REG_E"));
    EXPECT_TRUE(listed(names, u"ZEL.SV_REG_F"));
    for (const auto& r : regs)
        EXPECT_EQ(r.privileges, 30) << r.id;

    // A hidden registration is in neither the registration list nor the
    // table list.
    ZE_REGINFO reg;
    ASSERT_EQ(c.byName(u"sv_reg_f", &reg), 0);
    reg.flags |= 0x800;
    ASSERT_EQ(c.send(ZEL_CMD_RegistrationAlter, reg), 0);
    names = c.list();
    EXPECT_TRUE(listed(names, u"ZEL.SV_REG_E"));
    EXPECT_FALSE(listed(names, u"ZEL.SV_REG_F"));
    auto tables = s.list(2);
    EXPECT_TRUE(listed(tables, u"ZEL.SV_REG_E"));
    EXPECT_FALSE(listed(tables, u"ZEL.SV_REG_F"));
    EXPECT_EQ(s.drop(u"sv_reg_e"), 0);
    EXPECT_EQ(s.drop(u"sv_reg_f"), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}
