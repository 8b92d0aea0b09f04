// The states in which a multiversion table was edited, from the client
// through the listener and the server: the states the instance marks as
// having modified the table, read as state descriptions, and the tables
// that have no such states to give.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zeltablemv.h"

namespace clmvedit {

using zelclient::joinedRows;
using zelclient::raw;

class ClMvEdit : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        clean();
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        for (const char16_t* t : {u"cl_mved", u"cl_mved_other"})
            ASSERT_EQ(ZE_table_createW(c_, t, 2, defs, nullptr), 0);
        ASSERT_TRUE(raw("CREATE TABLE zel.cl_mved_plain (id integer)"));
        id_ = joinedRows(
            "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_MVED'");
        other_ = joinedRows("SELECT registration_id FROM zel.table_registry WHERE table_name = "
                            "'CL_MVED_OTHER'");
        ASSERT_FALSE(id_.empty());
    }
    void TearDown() override {
        if (c_ != nullptr)
            clean();
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
        ClStreamFixture::TearDown();
    }
    void clean() {
        for (const char* s : {"9203", "9202", "9201"}) {
            raw(std::string("DELETE FROM zel.mvtables_modified WHERE state_id = ") + s);
            raw(std::string("DELETE FROM zel.state_lineages WHERE lineage_name = ") + s);
            raw(std::string("DELETE FROM zel.states WHERE state_id = ") + s);
        }
        for (const char16_t* t : {u"CL_MVED", u"CL_MVED_OTHER"})
            if (registration(t) == 0 && ZE_reginfo_is_multiversion(reg_) != 0)
                multiversion(t, 0);
        ZE_table_deleteW(c_, u"cl_mved");
        ZE_table_deleteW(c_, u"cl_mved_other");
        raw("DROP TABLE IF EXISTS zel.cl_mved_plain");
    }
    int registration(const char16_t* table) {
        if (reg_ == nullptr && ZE_reginfo_create(&reg_) != 0)
            return -1;
        return ZE_registration_get_infoW(c_, table, reg_);
    }
    int multiversion(const char16_t* table, LONG on) {
        int rc = registration(table);
        if (rc == 0)
            rc = ZE_reginfo_set_rowid_columnW(reg_, u"ID", ZE_REGINFO_ROWID_BY_ENGINE);
        if (rc == 0)
            rc = ZE_reginfo_set_multiversion(reg_, on);
        return rc == 0 ? ZE_registration_alter(c_, reg_) : rc;
    }
    // The ids of the states the call lists for the table (the call's code
    // when it fails, as a one-element set).
    std::set<ZE_INT64> editStates(const char16_t* table) {
        ZE_STATEINFO** list = nullptr;
        LONG count = -7;
        const int rc = ZE_table_get_mvedit_statesW(c_, table, &list, &count);
        if (rc != 0) {
            EXPECT_EQ(count, 0);
            return {rc};
        }
        std::set<ZE_INT64> ids;
        for (LONG i = 0; i < count; ++i) {
            ZE_INT64 id = -1;
            EXPECT_EQ(ZE_stateinfo_get_id64(list[i], &id), 0);
            ids.insert(id);
        }
        ZE_state_free_info_list(count, list);
        return ids;
    }

    std::string id_, other_;
    ZE_REGINFO* reg_ = nullptr;
};

// The states marked for the table, and only those: the other table's
// marks do not count.
TEST_F(ClMvEdit, TheStatesThatModifiedTheTableAreListed) {
    ASSERT_EQ(multiversion(u"CL_MVED", 1), 0);
    ASSERT_EQ(multiversion(u"CL_MVED_OTHER", 1), 0);
    EXPECT_EQ(editStates(u"cl_mved"), std::set<ZE_INT64>{});
    for (const char* s : {"9201", "9202", "9203"}) {
        ASSERT_TRUE(raw(std::string("INSERT INTO zel.states VALUES (") + s +
                        ", 'ZEL', now(), now(), 0, " + s + ")"));
        ASSERT_TRUE(raw(std::string("INSERT INTO zel.state_lineages VALUES (") + s + ", 0), (" + s +
                        ", " + s + ")"));
    }
    ASSERT_TRUE(raw("INSERT INTO zel.mvtables_modified VALUES (9201, " + id_ + "), (9203, " + id_ +
                    "), (9202, " + other_ + ")"));
    EXPECT_EQ(editStates(u"cl_mved"), (std::set<ZE_INT64>{9201, 9203}));
    EXPECT_EQ(editStates(u"cl_mved_other"), std::set<ZE_INT64>{9202});
    // The narrow form reads the same list.
    ZE_STATEINFO** list = nullptr;
    LONG count = 0;
    ASSERT_EQ(ZE_table_get_mvedit_states(c_, "cl_mved", &list, &count), 0);
    EXPECT_EQ(count, 2);
    ZE_state_free_info_list(count, list);
}

// The tables that differ between two states: on one lineage those marked
// in the states after the lower up to the higher, on two lineages those
// marked on either path after the common history and in the two states.
TEST_F(ClMvEdit, TheTablesThatDifferBetweenTwoStatesAreListed) {
    ASSERT_EQ(multiversion(u"CL_MVED", 1), 0);
    ASSERT_EQ(multiversion(u"CL_MVED_OTHER", 1), 0);
    struct S {
        const char* id;
        const char* parent;
        const char* lineage;
    };
    for (const S& s : {S{"9201", "0", "9201"}, S{"9202", "9201", "9201"}, S{"9203", "0", "9203"}})
        ASSERT_TRUE(raw(std::string("INSERT INTO zel.states VALUES (") + s.id +
                        ", 'ZEL', now(), now(), " + s.parent + ", " + s.lineage + ")"));
    ASSERT_TRUE(raw("INSERT INTO zel.state_lineages VALUES (9201, 0), (9201, 9201), (9201, 9202), "
                    "(9203, 0), (9203, 9203)"));
    ASSERT_TRUE(raw("INSERT INTO zel.mvtables_modified VALUES (9201, " + id_ + "), (9202, " +
                    other_ + "), (9203, " + other_ + ")"));
    const auto differ = [&](ZE_INT64 a, ZE_INT64 b) {
        ZE_REGINFO** list = nullptr;
        LONG count = 0;
        std::set<std::string> ids;
        const int rc = ZE_registration_get_difference_list64(c_, a, b, &list, &count);
        if (rc != 0)
            return std::set<std::string>{std::to_string(rc)};
        for (LONG i = 0; i < count; ++i) {
            LONG id = 0;
            EXPECT_EQ(ZE_reginfo_get_id(list[i], &id), 0);
            ids.insert(std::to_string(id));
        }
        ZE_registration_free_info_list(count, list);
        return ids;
    };
    EXPECT_EQ(differ(9201, 9202), std::set<std::string>{other_});
    EXPECT_EQ(differ(9202, 9201), std::set<std::string>{other_});
    EXPECT_EQ(differ(9202, 9203), (std::set<std::string>{id_, other_}));
    EXPECT_EQ(differ(0, 9201), std::set<std::string>{id_});
    EXPECT_EQ(differ(9201, 9201), std::set<std::string>{});
    EXPECT_EQ(differ(9201, 9999), std::set<std::string>{"-172"});
}

// Tables with no edit states to give: each with its own code.
TEST_F(ClMvEdit, TablesThatAreNotMultiversionAreRefused) {
    EXPECT_EQ(editStates(u"cl_mved"), std::set<ZE_INT64>{-178});
    EXPECT_EQ(editStates(u"cl_mved_plain"), std::set<ZE_INT64>{-220});
    EXPECT_EQ(editStates(u"cl_mved_missing"), std::set<ZE_INT64>{-37});
    ZE_STATEINFO** list = nullptr;
    LONG count = 0;
    EXPECT_EQ(ZE_table_get_mvedit_statesW(c_, nullptr, &list, &count), -65);
    EXPECT_EQ(ZE_table_get_mvedit_states(c_, nullptr, &list, &count), -65);
}

} // namespace clmvedit
