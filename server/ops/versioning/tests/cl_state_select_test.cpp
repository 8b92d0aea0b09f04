// The states a client's stream reads a multiversion table in, through the
// listener: a state that does not exist is refused by the server, a state
// of the tree and the DEFAULT version's state are taken, and the rows of a
// state without edits are the table's base rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"

namespace clstateselect {

using zelclient::raw;

constexpr const char* kState = "9101";

std::string one(const std::string& sql) {
    std::string out;
    for (const std::string& row : zelclient::rows(sql))
        out += (out.empty() ? "" : ";") + row;
    return out;
}

class ClStateSelect : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        drop();
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, u"cl_sts", 2, defs, nullptr), 0);
        ASSERT_TRUE(raw("INSERT INTO zel.cl_sts VALUES (1, 'ash'), (2, 'birch')"));
        ASSERT_EQ(alter(1), 0);
        // An open state of the owner's under the base state.
        ASSERT_TRUE(raw("INSERT INTO zel.states VALUES (" + std::string(kState) +
                        ", 'ZEL', now(), NULL, 0, " + kState + ")"));
        ASSERT_TRUE(raw("INSERT INTO zel.state_lineages VALUES (" + std::string(kState) +
                        ", 0), (" + kState + ", " + kState + ")"));
    }
    void TearDown() override {
        if (c_ != nullptr)
            drop();
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
        ClStreamFixture::TearDown();
    }
    void drop() {
        raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + std::string(kState));
        raw("DELETE FROM zel.states WHERE state_id = " + std::string(kState));
        zelclient::deleteVersionedTable(c_, &reg_, u"CL_STS", u"cl_sts");
    }
    int alter(LONG versioned) {
        return zelclient::setMultiversion(c_, &reg_, u"CL_STS", versioned);
    }
    // The rows of the table read through the stream, "id:name", sorted.
    std::vector<std::string> read(ZE_STREAM s) {
        const WCHAR* cols[] = {u"ID", u"NAME"};
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_sts")};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &construct), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        std::vector<std::string> rows;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            WCHAR name[32] = {0};
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_stringW(s, 2, name), 0);
            std::u16string n(name);
            rows.push_back(std::to_string(id) + ":" + std::string(n.begin(), n.end()));
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    ZE_REGINFO* reg_ = nullptr;
};

} // namespace clstateselect

using clstateselect::ClStateSelect;

TEST_F(ClStateSelect, AStreamReadsInTheStateItNames) {
    // A new stream reads in the DEFAULT version's state (the base state),
    // which a newly started server learns from the version's row.
    ZE_STREAM fresh = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &fresh), 0);
    EXPECT_EQ(read(fresh), (std::vector<std::string>{"1:ash", "2:birch"}));
    EXPECT_EQ(ZE_stream_free(fresh), 0);

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    EXPECT_EQ(ZE_stream_set_state64(s, 987654321, 0, 0), -172);
    ASSERT_EQ(ZE_stream_set_state64(s, 9101, 0, 0), 0);
    EXPECT_EQ(read(s), (std::vector<std::string>{"1:ash", "2:birch"}));
    ASSERT_EQ(ZE_stream_close(s, 1), 0);
    ASSERT_EQ(ZE_stream_set_state64(s, -2, 0, 0), 0);
    EXPECT_EQ(read(s), (std::vector<std::string>{"1:ash", "2:birch"}));
    EXPECT_EQ(ZE_stream_free(s), 0);
}
