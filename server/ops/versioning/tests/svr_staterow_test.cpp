// State row copy and restore over the command loop: rows copied as another
// state sees them into a stream's edit state, rows restored to what the
// edit state's parent shows, rows restored to their previous version in
// the edit state's lineage; the rows each state then sees, read from the
// base, adds and deletes tables, are checked against the replayed edits
// (VersionedTableTestEnv.h), and the refusals against their codes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "SvTableServer.h"
#include "VersionedTableTestEnv.h"
#include "ZelClientEnv.h"
#include "zelrecords_io.h"

namespace {

using insttest::raw;
using svtest::TableServer;
using vertest::Edit;
using vertest::ReplayModel;
using vertest::TreeState;
using zelclient::joinedRows;

// A branch of two states (9302 open for edits under 9301) and a branch
// beside it (9303), all under the base state.
constexpr TreeState kTree[] = {{0, 0, 0}, {9301, 0, 9301}, {9302, 9301, 9301}, {9303, 0, 9303}};
// Base rows 1..6; each version's value is row * 100 + the state that wrote it.
constexpr Edit kEdits[] = {
    {9301, vertest::kUpdate, 1}, {9301, vertest::kDelete, 2}, {9301, vertest::kInsert, 10},
    {9302, vertest::kUpdate, 5}, {9302, vertest::kDelete, 6}, {9302, vertest::kUpdate, 10},
    {9303, vertest::kUpdate, 3}, {9303, vertest::kDelete, 4}, {9303, vertest::kInsert, 11},
};
constexpr int32_t kBaseRows = 6;

using Visible = ReplayModel::Visible;

class SvStateRow : public ::testing::Test {
  protected:
    void SetUp() override {
        SV_NEED_PG();
        if (!s_.opened)
            GTEST_SKIP() << "no server";
        clean();
        const std::vector<ZE_COLUMN_DEFW> columns = {
            svtest::column(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            svtest::column(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(s_.create(u"sv_srow", columns), 0);
        for (int32_t r = 1; r <= kBaseRows; ++r)
            ASSERT_TRUE(raw("INSERT INTO zel.sv_srow VALUES (" + std::to_string(r) + ", " +
                            std::to_string(r * 100) + ")"));
        id_ = joinedRows(
            "SELECT registration_id FROM zel.table_registry WHERE table_name = 'SV_SROW'");
        ASSERT_FALSE(id_.empty());
    }
    void TearDown() override {
        if (s_.opened)
            clean();
    }
    void clean() {
        for (const char* st : {"9303", "9302", "9301"}) {
            raw(std::string("DELETE FROM zel.mvtables_modified WHERE state_id = ") + st);
            raw(std::string("DELETE FROM zel.state_lineages WHERE lineage_name = ") + st);
            raw(std::string("DELETE FROM zel.states WHERE state_id = ") + st);
        }
        ZE_REGINFO reg;
        if (byName(u"SV_SROW", &reg) == 0 && (reg.flags & 0x8) != 0) {
            reg.flags = 0x1 | 0x2;
            alter(reg);
        }
        s_.drop(u"sv_srow");
    }
    LONG byName(const char16_t* table, ZE_REGINFO* reg) {
        std::memset(reg, 0, sizeof *reg);
        s_.op(ZEL_CMD_RegistrationGetByName);
        s_.str(table);
        const LONG rc = s_.status();
        if (rc == 0) {
            EXPECT_EQ(CH_read_registration(s_.client, reg), 0);
        }
        return rc;
    }
    LONG alter(const ZE_REGINFO& reg) {
        s_.op(ZEL_CMD_RegistrationAlter);
        EXPECT_EQ(CH_write_registration(s_.client, &reg), 0);
        return s_.status();
    }
    // The table multiversioned with engine row ids in ID.
    void multiversion() {
        ZE_REGINFO reg;
        ASSERT_EQ(byName(u"SV_SROW", &reg), 0);
        reg.flags = 0x1 | 0x2 | 0x8;
        std::memcpy(reg.rowid_column, u"ID", sizeof u"ID");
        ASSERT_EQ(alter(reg), 0);
    }
    // The states of the tree and their edits written as the server keeps
    // them (9302 left open, the others closed).
    void writeStates() {
        for (const TreeState& t : kTree) {
            if (t.id == 0)
                continue;
            const std::string id = std::to_string(t.id), name = std::to_string(t.lineage_name);
            ASSERT_TRUE(raw("INSERT INTO zel.states VALUES (" + id + ", 'ZEL', now(), " +
                            (t.id == 9302 ? "NULL" : "now()") + ", " + std::to_string(t.parent) +
                            ", " + name + ")"));
            for (int64_t a : vertest::ancestorsOf(kTree, t.id))
                raw("INSERT INTO zel.state_lineages SELECT " + name + ", " + std::to_string(a) +
                    " WHERE NOT EXISTS (SELECT 1 FROM zel.state_lineages "
                    "WHERE lineage_name = " +
                    name + " AND lineage_id = " + std::to_string(a) + ")");
            ASSERT_TRUE(raw("INSERT INTO zel.state_lineages VALUES (" + name + ", " + id + ")"));
        }
        for (const vertest::Row& a : model_.adds)
            ASSERT_TRUE(raw("INSERT INTO zel.a" + id_ + " (id, val, zel_state_id) VALUES (" +
                            std::to_string(std::get<0>(a)) + ", " + std::to_string(std::get<1>(a)) +
                            ", " + std::to_string(std::get<2>(a)) + ")"));
        for (const auto& d : model_.deletes)
            ASSERT_TRUE(raw("INSERT INTO zel.d" + id_ +
                            " (zel_state_id, zel_deletes_row_id, deleted_at) VALUES (" +
                            std::to_string(std::get<0>(d)) + ", " + std::to_string(std::get<1>(d)) +
                            ", " + std::to_string(std::get<2>(d)) + ")"));
    }
    // The rows the state sees, read from the base, adds and deletes tables
    // with the state's lineage (its ancestors and itself): row -> value,
    // state of the version.
    Visible seen(int64_t state) {
        std::string lineage = "0";
        for (int64_t a : vertest::ancestorsOf(kTree, state))
            lineage += "," + std::to_string(a);
        lineage += "," + std::to_string(state);
        const std::string a = "zel.a" + id_, d = "zel.d" + id_;
        Visible out;
        for (const std::string& r : zelclient::rows(
                 "SELECT b.id, b.val, 0 FROM zel.sv_srow b WHERE NOT EXISTS (SELECT 1 FROM " + d +
                 " x WHERE x.zel_deletes_row_id = b.id AND x.zel_state_id = 0 AND x.deleted_at "
                 "IN (" +
                 lineage + ")) UNION ALL SELECT v.id, v.val, v.zel_state_id FROM " + a +
                 " v WHERE v.zel_state_id IN (" + lineage + ") AND NOT EXISTS (SELECT 1 FROM " + d +
                 " x WHERE x.zel_deletes_row_id = v.id AND x.zel_state_id = v.zel_state_id AND "
                 "x.deleted_at IN (" +
                 lineage + "))")) {
            const size_t p = r.find('|'), q = r.rfind('|');
            const int32_t row = std::stoi(r.substr(0, p));
            EXPECT_EQ(out.count(row), 0u) << "two versions of row " << row << " in " << state;
            out[row] = {std::stoi(r.substr(p + 1, q - p - 1)), std::stoll(r.substr(q + 1))};
        }
        return out;
    }
    // A stream whose edit state is `edit`, reading differences from
    // `source` (0: none).
    LONG streamIn(int64_t edit, int64_t source) {
        const LONG id = s_.createStream();
        EXPECT_GT(id, 0);
        s_.op(ZEL_CMD_StreamSetState);
        s_.lng(id);
        EXPECT_EQ(CH_write_int64(s_.client, edit), 0);
        EXPECT_EQ(CH_write_int64(s_.client, source), 0);
        s_.lng(source != 0 ? 1 : 0);
        EXPECT_EQ(s_.status(), 0);
        return id;
    }
    LONG rows(LONG opcode, LONG stream, const std::vector<LONG>& ids,
              const char16_t* table = u"sv_srow") {
        s_.op(opcode);
        s_.lng(stream);
        s_.str(table);
        s_.lng(static_cast<LONG>(ids.size()));
        EXPECT_EQ(CH_write_fid_array(s_.client, ids.data(), static_cast<LONG>(ids.size())), 0);
        return s_.status();
    }

    TableServer s_;
    std::string id_;
    const ReplayModel model_{kTree, kBaseRows, kEdits};
};

// Rows copied from the branch beside: each that the source state sees
// looks in the edit state as it does there; one the source does not see is
// left alone; the other states see what they saw.
TEST_F(SvStateRow, CopiedRowsLookInTheEditStateAsInTheSource) {
    multiversion();
    writeStates();
    ASSERT_FALSE(HasFatalFailure());
    for (const TreeState& t : kTree)
        ASSERT_EQ(seen(t.id), model_.seen.at(t.id)) << "state " << t.id << " before";
    const LONG stream = streamIn(9302, 9303);
    const std::vector<LONG> ids = {3, 4, 11, 1};
    ASSERT_EQ(rows(ZEL_CMD_StreamCopyStateRows, stream, ids), 0);

    Visible expected = model_.seen.at(9302);
    const Visible& source = model_.seen.at(9303);
    for (LONG row : ids) {
        auto found = source.find(row);
        if (found != source.end())
            expected[row] = found->second;
    }
    // The copied versions keep their values; the state of a version is the
    // edit state's once it is written there, the source's base versions
    // stay the base's.
    Visible got = seen(9302);
    std::map<int32_t, int32_t> values, want;
    for (const auto& [row, v] : got)
        values[row] = v.first;
    for (const auto& [row, v] : expected)
        want[row] = v.first;
    EXPECT_EQ(values, want);
    for (int64_t other : {int64_t{0}, int64_t{9301}, int64_t{9303}})
        EXPECT_EQ(seen(other), model_.seen.at(other)) << "state " << other;
    // The table is marked modified in the edit state.
    EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.mvtables_modified WHERE state_id = 9302 AND "
                         "registration_id = " +
                         id_),
              "1");
}

// Restored rows look as in the edit state's parent; rows restored from
// the lineage lose their newest edit within it.
TEST_F(SvStateRow, RestoredRowsLoseTheirEdits) {
    multiversion();
    writeStates();
    ASSERT_FALSE(HasFatalFailure());
    const LONG stream = streamIn(9302, 0);
    ASSERT_EQ(rows(ZEL_CMD_StreamRestoreRows, stream, {5, 6}), 0);
    Visible expected = model_.seen.at(9302);
    for (int32_t row : {5, 6})
        expected[row] = model_.seen.at(9301).at(row);
    EXPECT_EQ(seen(9302), expected);
    EXPECT_EQ(seen(9301), model_.seen.at(9301));

    // Row 1's newest edit in the lineage is 9301's update: the base
    // version shows again, in 9301 as in 9302.
    ASSERT_EQ(rows(ZEL_CMD_StreamRestoreRowsFromLineageByRowid, stream, {1}), 0);
    expected[1] = model_.seen.at(0).at(1);
    EXPECT_EQ(seen(9302), expected);
    EXPECT_EQ(seen(9301).at(1), model_.seen.at(0).at(1));
    EXPECT_EQ(seen(9303), model_.seen.at(9303));
}

// The refusals, each before a row is touched.
TEST_F(SvStateRow, RefusalsLeaveTheRowsAlone) {
    // Not multiversioned: before any state is looked at.
    const LONG plain = s_.createStream();
    ASSERT_GT(plain, 0);
    EXPECT_EQ(rows(ZEL_CMD_StreamRestoreRows, plain, {1}), -178);
    multiversion();
    writeStates();
    ASSERT_FALSE(HasFatalFailure());
    // No state on the stream; a copy without a source state; a closed
    // edit state; ids the request does not back.
    EXPECT_EQ(rows(ZEL_CMD_StreamRestoreRows, plain, {1}), -187);
    const LONG noSource = streamIn(9302, 0);
    EXPECT_EQ(rows(ZEL_CMD_StreamCopyStateRows, noSource, {3}), -187);
    const LONG closed = streamIn(9301, 0);
    EXPECT_EQ(rows(ZEL_CMD_StreamRestoreRows, closed, {1}), -395);
    EXPECT_EQ(rows(ZEL_CMD_StreamRestoreRows, noSource, {}), -66);
    EXPECT_EQ(rows(ZEL_CMD_StreamRestoreRows, 4711, {1}), -107);
    EXPECT_EQ(rows(ZEL_CMD_StreamRestoreRows, noSource, {1}, u"sv_srow_missing"), -220);
    for (const TreeState& t : kTree)
        EXPECT_EQ(seen(t.id), model_.seen.at(t.id)) << "state " << t.id;
    // The filter was unlocked again: the stream still works.
    EXPECT_EQ(rows(ZEL_CMD_StreamRestoreRows, noSource, {5}), 0);
}

} // namespace
