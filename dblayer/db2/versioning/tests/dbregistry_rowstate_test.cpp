// Row state and versioned row edits on the test cluster: the version of each
// row that each state of the tree sees, checked against a walk of its
// lineage's edits; the delete of one row as the server runs it (a deletes
// entry for another state's version, the adds row of the edit state's own);
// the modified mark through zel_flag_modified; delta rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Db2StateTree.h"
#include "Db2TreeTable.h"
#include "dbconn.h"
#include "dbregistry_rowstate.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using db2test::narrow;
using db2test::treeAncestors;

namespace {

// The edits of T9: adds rows (row, value, state) and deletes entries (row,
// state of the hidden version, deleting state).
struct Edits {
    std::vector<std::tuple<int, int, int64_t>> adds;
    std::vector<std::tuple<int, int64_t, int64_t>> deletes;
};

const Edits kEdits = {
    {{2, 21, 1}, {7, 70, 1}, {2, 22, 2}},
    {{2, 0, 1}, {3, 0, 1}, {2, 1, 2}, {1, 0, 4}, {7, 1, 3}},
};

std::string editRows(const Edits& e) {
    std::string sql;
    for (const auto& [row, val, state] : e.adds)
        sql += "INSERT INTO zel.a9 VALUES (" + std::to_string(row) + "," + std::to_string(val) +
               "," + std::to_string(state) + "); ";
    for (const auto& [row, state, at] : e.deletes)
        sql += "INSERT INTO zel.d9 VALUES (" + std::to_string(row) + "," + std::to_string(state) +
               "," + std::to_string(at) + "); ";
    return sql;
}

std::vector<int64_t> lineageOf(int64_t state) {
    std::vector<int64_t> l = treeAncestors(state);
    l.push_back(state);
    return l;
}

std::u16string lineageText(int64_t state) {
    std::string t;
    for (int64_t s : lineageOf(state))
        t += (t.empty() ? "" : ",") + std::to_string(s);
    return std::u16string(t.begin(), t.end());
}

// The reference: the state of the version of row that state sees, -1 for
// none, from the base rows 1 to 6 and the edits.
int64_t visible(const Edits& e, int64_t state, int row) {
    const std::vector<int64_t> l = lineageOf(state);
    const std::set<int64_t> in(l.begin(), l.end());
    std::vector<int64_t> versions;
    if (row >= 1 && row <= 6)
        versions.push_back(0);
    for (const auto& [r, val, s] : e.adds)
        if (r == row && in.count(s))
            versions.push_back(s);
    std::vector<int64_t> seen;
    for (int64_t v : versions) {
        bool hidden = false;
        for (const auto& [r, s, at] : e.deletes)
            hidden = hidden || (r == row && s == v && in.count(at));
        if (!hidden)
            seen.push_back(v);
    }
    return seen.empty() ? -1 : seen.back();
}

ZE_REGINFO t9() {
    ZE_REGINFO reg{};
    db2test::treeTableRegistration(nullptr, u"ZEL.T9", &reg);
    return reg;
}

} // namespace

TEST(Db2RowState, EveryStateSeesTheVersionItsLineageGivesAndDeletesHideIt) {
    DB2_NEED_PG();
    db2test::TreeTableDb env;
    ASSERT_TRUE(env.open(editRows(kEdits) +
                         "CREATE TABLE zel.mvtables_modified (state_id bigint NOT NULL, "
                         "registration_id integer NOT NULL);"))
        << env.db.why;
    _DB_ConnectionRecord* conn = env.conn;
    // The instance's registration of the library's zel_flag_modified.
    ASSERT_TRUE(env.db.exec("CALL sysibm.register_routine('PROCEDURE', 'zel', "
                            "'zel_flag_modified', 'zelsrvsp', 'zel_flag_modified', 'IN integer,"
                            "IN bigint,INOUT integer,INOUT varchar', NULL); GRANT EXECUTE ON "
                            "PROCEDURE zel.zel_flag_modified TO PUBLIC"));
    const ZE_REGINFO reg = t9();

    WCHAR column[40] = {0};
    ASSERT_EQ(DB_registered_table_get_row_query_column(conn, &reg, column), 0);
    EXPECT_EQ(std::u16string(column), u"OBJECTID");

    for (int64_t state : {0, 1, 2, 3, 4, 5}) {
        const std::u16string lin = lineageText(state);
        for (int row = 1; row <= 8; ++row) {
            int64_t got = -7;
            LONG fid = 0, raster = -1;
            LONG* xml = nullptr;
            const int rc =
                DB_registered_table_get_row_state(conn, nullptr, &reg, state, lin.c_str(), nullptr,
                                                  nullptr, row, &got, &fid, &xml, &raster);
            const int64_t want = visible(kEdits, state, row);
            if (want < 0) {
                EXPECT_EQ(rc, DB_ROWSTATE_NOT_FOUND) << "state " << state << " row " << row;
            } else {
                ASSERT_EQ(rc, 0) << "state " << state << " row " << row;
                EXPECT_EQ(got, want) << "state " << state << " row " << row;
                EXPECT_EQ(raster, 0);
                EXPECT_EQ(xml, nullptr);
            }
        }
    }

    // The delete of rows 2 (state 2's version), 4 (a base row) and 8 (the
    // edit state's own adds row) in state 5, as the server runs it.
    Edits now = kEdits;
    ASSERT_TRUE(env.db.exec("INSERT INTO zel.a9 VALUES (8, 80, 5)"));
    now.adds.emplace_back(8, 80, 5);
    const std::u16string lin5 = lineageText(5);
    for (int row : {2, 4, 8}) {
        int64_t version = -7;
        LONG fid = 0, raster = 0;
        LONG* xml = nullptr;
        ASSERT_EQ(DB_registered_table_get_row_state(conn, nullptr, &reg, 5, lin5.c_str(), nullptr,
                                                    nullptr, row, &version, &fid, &xml, &raster),
                  0)
            << row;
        ASSERT_EQ(version, visible(now, 5, row));
        if (version != 5) {
            ASSERT_EQ(DB_registered_table_insert_delete_row(conn, &reg, row, version, 5), 0);
            now.deletes.emplace_back(row, version, 5);
        } else {
            ASSERT_EQ(DB_registered_table_delete_adds_row(conn, nullptr, &reg, 0, row, 5, fid, xml,
                                                          raster),
                      0);
            now.adds.pop_back(); // the row of 8 in state 5
        }
    }
    ZE_STATEINFO s5{};
    s5.state_id = 5;
    ASSERT_EQ(DB_registered_table_mark_modified(conn, &reg, &s5), 0) << narrow(conn->xerr.err_msg1);
    ASSERT_EQ(DB_registered_table_mark_modified(conn, &reg, &s5), 0);
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    EXPECT_EQ(env.db.rows("SELECT state_id, registration_id FROM zel.mvtables_modified"), "5|9");
    EXPECT_EQ(DB_registered_table_mark_modified(conn, &reg, nullptr), 0);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.a9 WHERE objectid = 8"), "0");
    for (int64_t state : {0, 2, 5}) {
        const std::u16string lin = lineageText(state);
        for (int row = 1; row <= 8; ++row) {
            int64_t got = -7;
            LONG fid = 0, raster = 0;
            LONG* xml = nullptr;
            const int rc =
                DB_registered_table_get_row_state(conn, nullptr, &reg, state, lin.c_str(), nullptr,
                                                  nullptr, row, &got, &fid, &xml, &raster);
            const int64_t want = visible(now, state, row);
            if (want < 0)
                EXPECT_EQ(rc, DB_ROWSTATE_NOT_FOUND) << "state " << state << " row " << row;
            else
                EXPECT_EQ(got, want) << "state " << state << " row " << row;
        }
    }

    // Delta rows: T9 has them; a table that is not multiversioned has none;
    // emptied, T9 has none either.
    int has = -1;
    ASSERT_EQ(DB_registered_table_has_delta_rows(conn, &reg, &has), 0);
    EXPECT_EQ(has, 1);
    ZE_REGINFO plain = reg;
    plain.flags &= ~0x8;
    ASSERT_EQ(DB_registered_table_has_delta_rows(conn, &plain, &has), 0);
    EXPECT_EQ(has, 0);
    ASSERT_TRUE(env.db.exec("DELETE FROM zel.a9; DELETE FROM zel.d9"));
    ASSERT_EQ(DB_registered_table_has_delta_rows(conn, &reg, &has), 0);
    EXPECT_EQ(has, 0);
}
