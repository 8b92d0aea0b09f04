// Multiversioned registrations and their multiversion views from the client
// through the listener and the server: the adds and deletes tables a
// registration change makes and drops, the view with its triggers, plain
// SQL edits through the view landing in the delta tables, checked against
// the cluster's catalogue and rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"

namespace clmvview {

using zelclient::joinedRows;
using zelclient::raw;

constexpr const char* kState = "9001";

class ClMvView : public ClStreamFixture {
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
        ASSERT_EQ(ZE_table_createW(c_, u"cl_mvv", 2, defs, nullptr), 0);
        ASSERT_TRUE(raw("INSERT INTO zel.cl_mvv VALUES (1, 'ash'), (2, 'birch'), (3, 'oak')"));
        id_ = joinedRows(
            "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_MVV'");
        ASSERT_FALSE(id_.empty());
    }
    void TearDown() override {
        if (c_ != nullptr)
            drop();
        ClStreamFixture::TearDown();
    }
    // The DEFAULT version moved on to an open state of its own, child of
    // the base state (put back by drop()).
    void openDefaultState() {
        ASSERT_TRUE(raw("INSERT INTO zel.states VALUES (" + std::string(kState) +
                        ", 'ZEL', now(), NULL, 0, " + kState + ")"));
        ASSERT_TRUE(raw("INSERT INTO zel.state_lineages VALUES (" + std::string(kState) +
                        ", 0), (" + kState + ", " + kState + ")"));
        ASSERT_TRUE(raw("UPDATE zel.versions SET state_id = " + std::string(kState) +
                        " WHERE name = 'DEFAULT'"));
    }
    void drop() {
        raw("UPDATE zel.versions SET state_id = 0 WHERE name = 'DEFAULT'");
        raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + std::string(kState));
        raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + std::string(kState));
        raw("DELETE FROM zel.states WHERE state_id = " + std::string(kState));
        // Single-version first (the delta tables and the view go), then away.
        if (registration(u"CL_MVV") == 0 && multiversion() == 1)
            alter(0);
        raw("DROP VIEW IF EXISTS zel.cl_mvv_mv");
        ZE_table_deleteW(c_, u"cl_mvw");
        ZE_table_deleteW(c_, u"cl_mvv");
    }

    // The registration read through the client into reg_ (its code).
    int registration(const char16_t* table) {
        if (reg_ == nullptr && ZE_reginfo_create(&reg_) != 0)
            return -1;
        return ZE_registration_get_infoW(c_, table, reg_);
    }
    LONG multiversion() { return ZE_reginfo_is_multiversion(reg_) != 0 ? 1 : 0; }
    // The table made multiversioned (1) or single-version (0), with engine
    // row ids on its ID column.
    int alter(LONG versioned) {
        int rc = registration(u"CL_MVV");
        if (rc == 0)
            rc = ZE_reginfo_set_rowid_columnW(reg_, u"ID", ZE_REGINFO_ROWID_BY_ENGINE);
        if (rc == 0)
            rc = ZE_reginfo_set_multiversion(reg_, versioned);
        return rc == 0 ? ZE_registration_alter(c_, reg_) : rc;
    }
    // The delta tables of the registration the cluster has: "a<n>,d<n>".
    std::string deltaTables() {
        return joinedRows(
            "SELECT COALESCE(string_agg(tablename, ',' ORDER BY tablename), '-') FROM "
            "pg_tables WHERE schemaname = 'zel' AND tablename IN ('a" +
            id_ + "', 'd" + id_ + "')");
    }
    std::string view() {
        return joinedRows("SELECT COUNT(*) FROM pg_views WHERE schemaname = 'zel' AND viewname = "
                          "'cl_mvv_mv'");
    }
    std::string viewTriggers() {
        return joinedRows(
            "SELECT COALESCE(string_agg(t.tgname, ',' ORDER BY t.tgname), '-') FROM "
            "pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON "
            "n.oid = c.relnamespace WHERE n.nspname = 'zel' AND c.relname = 'cl_mvv_mv'");
    }
    std::string storedViewName() {
        return joinedRows("SELECT COALESCE(imv_view_name, '-') FROM zel.table_registry WHERE "
                          "table_name = 'CL_MVV'");
    }
    ~ClMvView() override {
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
    }

    std::string id_;
    ZE_REGINFO* reg_ = nullptr;
};

// Turning multiversioning on makes the adds and deletes tables, and off
// drops them (with the multiversion view); the registration reads back as
// changed.
TEST_F(ClMvView, MultiversioningIsTurnedOnAndOffWithItsDeltaTables) {
    EXPECT_EQ(deltaTables(), "-");
    ASSERT_EQ(alter(1), 0);
    ASSERT_EQ(registration(u"CL_MVV"), 0);
    EXPECT_EQ(multiversion(), 1);
    EXPECT_EQ(deltaTables(), "a" + id_ + ",d" + id_);
    EXPECT_EQ(
        joinedRows(
            "SELECT object_flags::integer & 8 FROM zel.table_registry WHERE table_name = 'CL_MVV'"),
        "8");
    // The base rows stay where they are.
    EXPECT_EQ(joinedRows("SELECT string_agg(name, ',' ORDER BY id) FROM zel.cl_mvv"),
              "ash,birch,oak");

    ASSERT_EQ(ZE_table_create_mv_viewW(c_, u"cl_mvv", u"cl_mvv_mv"), 0);
    ASSERT_EQ(view(), "1");
    ASSERT_EQ(alter(0), 0);
    ASSERT_EQ(registration(u"CL_MVV"), 0);
    EXPECT_EQ(multiversion(), 0);
    EXPECT_EQ(deltaTables(), "-");
    EXPECT_EQ(view(), "0");
    EXPECT_EQ(storedViewName(), "-");
    EXPECT_EQ(joinedRows("SELECT string_agg(name, ',' ORDER BY id) FROM zel.cl_mvv"),
              "ash,birch,oak");
    // The view command now finds a single-version table.
    EXPECT_EQ(ZE_table_create_mv_viewW(c_, u"cl_mvv", u"cl_mvv_mv"), -178);
}

// The view is made with its triggers and named in the registration; plain
// SQL through it makes versioned edits in the adds and deletes tables while
// the base table stays as it was; deleting it drops it and clears the name.
TEST_F(ClMvView, TheViewIsMadeEditedThroughAndDeleted) {
    ASSERT_EQ(alter(1), 0);
    EXPECT_EQ(ZE_table_delete_mv_viewW(c_, u"cl_mvv"), -239);
    ASSERT_EQ(ZE_table_create_mv_viewW(c_, u"cl_mvv", u"cl_mvv_mv"), 0);
    EXPECT_EQ(view(), "1");
    EXPECT_EQ(viewTriggers(), "v" + id_ + "_delete,v" + id_ + "_insert,v" + id_ + "_update");
    EXPECT_EQ(storedViewName(), "CL_MVV_MV");
    ASSERT_EQ(registration(u"CL_MVV"), 0);
    WCHAR name[160] = {0};
    ASSERT_EQ(ZE_reginfo_get_mv_view_nameW(reg_, name), 0);
    EXPECT_EQ(std::u16string(name), u"CL_MVV_MV");
    // One view per table.
    EXPECT_EQ(ZE_table_create_mv_viewW(c_, u"cl_mvv", u"cl_mvv_mv2"), -238);
    // Another user who may read the table neither drops nor makes it.
    ASSERT_TRUE(raw("GRANT SELECT ON zel.cl_mvv TO alice"));
    zelclient::Connected alice = zelclient::connectThrough(*listener_, zelclient::Road::Tcp,
                                                           u"alice", insttest::passwordOf("alice"));
    ASSERT_EQ(alice.rc, 0);
    EXPECT_EQ(ZE_table_delete_mv_viewW(alice.c, u"zel.cl_mvv"), -96);
    ZE_connection_free(alice.c);
    EXPECT_EQ(view(), "1");

    // The view shows the base rows; an update and a delete through it, in
    // the DEFAULT version's open state, land in the delta tables.
    EXPECT_EQ(
        joinedRows("SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM zel.cl_mvv_mv"),
        "1:ash,2:birch,3:oak");
    ASSERT_NO_FATAL_FAILURE(openDefaultState());
    EXPECT_EQ(run(u"UPDATE cl_mvv_mv SET name = 'elm' WHERE id = 1"), 0);
    EXPECT_EQ(run(u"DELETE FROM cl_mvv_mv WHERE id = 3"), 0);
    EXPECT_EQ(joinedRows("SELECT string_agg(name, ',' ORDER BY id) FROM zel.cl_mvv"),
              "ash,birch,oak");
    EXPECT_EQ(
        joinedRows("SELECT string_agg(id || ':' || name || ':' || zel_state_id, ',' ORDER BY id) "
                   "FROM zel.a" +
                   id_),
        "1:elm:" + std::string(kState));
    EXPECT_EQ(joinedRows("SELECT registration_id FROM zel.mvtables_modified WHERE state_id = " +
                         std::string(kState)),
              id_);
    EXPECT_EQ(joinedRows("SELECT string_agg(zel_deletes_row_id::text, ',' ORDER BY "
                         "zel_deletes_row_id) FROM zel.d" +
                         id_),
              "1,3");
    EXPECT_EQ(
        joinedRows("SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM zel.cl_mvv_mv"),
        "1:elm,2:birch");
    // A row inserted through the view is a new row of the state, with a row
    // id of its own.
    EXPECT_EQ(run(u"INSERT INTO cl_mvv_mv (name) VALUES ('fir')"), 0);
    EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.a" + id_ +
                         " WHERE name = 'fir' AND id > 3 "
                         "AND zel_state_id = " +
                         std::string(kState)),
              "1");
    EXPECT_EQ(joinedRows("SELECT string_agg(name, ',' ORDER BY id) FROM zel.cl_mvv_mv"),
              "elm,birch,fir");
    EXPECT_EQ(joinedRows("SELECT string_agg(name, ',' ORDER BY id) FROM zel.cl_mvv"),
              "ash,birch,oak");

    ASSERT_EQ(ZE_table_delete_mv_viewW(c_, u"cl_mvv"), 0);
    EXPECT_EQ(view(), "0");
    EXPECT_EQ(viewTriggers(), "-");
    EXPECT_EQ(storedViewName(), "-");
    EXPECT_EQ(ZE_table_delete_mv_viewW(c_, u"cl_mvv"), -239);
    // The delta tables keep the edits.
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM zel.a" + id_), "2");
    // A view the database lost is deleted all the same.
    ASSERT_EQ(ZE_table_create_mv_viewW(c_, u"cl_mvv", u"cl_mvv_mv"), 0);
    ASSERT_TRUE(raw("DROP VIEW zel.cl_mvv_mv"));
    EXPECT_EQ(ZE_table_delete_mv_viewW(c_, u"cl_mvv"), 0);
    EXPECT_EQ(storedViewName(), "-");
}

// Deleting the view's name deletes the view alone; truncating the table
// empties its delta tables too; deleting the table takes its delta tables
// and its view with it, so that the registration's number starts clean when
// it is given out again.
TEST_F(ClMvView, TheTablesViewAndDeltaTablesFollowTheTable) {
    ASSERT_EQ(alter(1), 0);
    ASSERT_EQ(ZE_table_create_mv_viewW(c_, u"cl_mvv", u"cl_mvv_mv"), 0);
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_mvv_mv"), 0);
    EXPECT_EQ(view(), "0");
    EXPECT_EQ(storedViewName(), "-");
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM zel.cl_mvv"), "3");
    EXPECT_EQ(deltaTables(), "a" + id_ + ",d" + id_);

    ASSERT_EQ(ZE_table_create_mv_viewW(c_, u"cl_mvv", u"cl_mvv_mv"), 0);
    ASSERT_NO_FATAL_FAILURE(openDefaultState());
    EXPECT_EQ(run(u"UPDATE cl_mvv_mv SET name = 'elm' WHERE id = 2"), 0);
    ASSERT_EQ(joinedRows("SELECT COUNT(*) FROM zel.a" + id_), "1");
    ASSERT_EQ(joinedRows("SELECT COUNT(*) FROM zel.d" + id_), "1");
    EXPECT_EQ(ZE_table_truncateW(c_, u"cl_mvv"), 0);
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM zel.cl_mvv"), "0");
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM zel.a" + id_), "0");
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM zel.d" + id_), "0");
    EXPECT_EQ(view(), "1");

    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_mvv"), 0);
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename = "
                         "'cl_mvv'"),
              "0");
    EXPECT_EQ(deltaTables(), "-");
    EXPECT_EQ(view(), "0");
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM zel.table_registry WHERE table_name = 'CL_MVV'"),
              "0");
}

// Renaming the view makes it again under the new name; renaming the table
// makes its view again over the new name, and edits through it still land.
TEST_F(ClMvView, RenamesKeepTheViewWorking) {
    ASSERT_EQ(alter(1), 0);
    ASSERT_EQ(ZE_table_create_mv_viewW(c_, u"cl_mvv", u"cl_mvv_mv2"), 0);
    ASSERT_EQ(ZE_table_renameW(c_, u"cl_mvv_mv2", u"cl_mvv_mv"), 0);
    EXPECT_EQ(view(), "1");
    EXPECT_EQ(storedViewName(), "CL_MVV_MV");
    EXPECT_EQ(joinedRows("SELECT COUNT(*) FROM pg_views WHERE viewname = 'cl_mvv_mv2'"), "0");

    ASSERT_EQ(ZE_table_renameW(c_, u"cl_mvv", u"cl_mvw"), 0);
    EXPECT_EQ(joinedRows("SELECT COALESCE(imv_view_name, '-') FROM zel.table_registry WHERE "
                         "table_name = 'CL_MVW'"),
              "CL_MVV_MV");
    EXPECT_EQ(view(), "1");
    ASSERT_NO_FATAL_FAILURE(openDefaultState());
    EXPECT_EQ(run(u"UPDATE cl_mvv_mv SET name = 'elm' WHERE id = 3"), 0);
    EXPECT_EQ(joinedRows("SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM zel.a" + id_),
              "3:elm");
    EXPECT_EQ(
        joinedRows("SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM zel.cl_mvv_mv"),
        "1:ash,2:birch,3:elm");
    ASSERT_EQ(ZE_table_renameW(c_, u"cl_mvw", u"cl_mvv"), 0);
    EXPECT_EQ(view(), "1");
}

// Row locks turned on and off for a table with a view make the view again
// (its triggers then check the locks); edits through it still land.
TEST_F(ClMvView, RowLocksChangedMakeTheViewAgain) {
    ASSERT_EQ(alter(1), 0);
    ASSERT_EQ(ZE_table_create_mv_viewW(c_, u"cl_mvv", u"cl_mvv_mv"), 0);
    ASSERT_EQ(registration(u"CL_MVV"), 0);
    ASSERT_EQ(ZE_reginfo_set_rowlocks(reg_, 1), 0);
    ASSERT_EQ(ZE_registration_alter(c_, reg_), 0);
    EXPECT_EQ(view(), "1");
    EXPECT_EQ(viewTriggers(), "v" + id_ + "_delete,v" + id_ + "_insert,v" + id_ + "_update");
    // The row-lock table (a DB2 server keeps no row locks and makes none).
    EXPECT_EQ(
        joinedRows("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename = 'l" +
                   id_ + "'"),
        zelproduct::onDb2() ? "0" : "1");
    ASSERT_NO_FATAL_FAILURE(openDefaultState());
    EXPECT_EQ(run(u"DELETE FROM cl_mvv_mv WHERE id = 2"), 0);
    EXPECT_EQ(joinedRows("SELECT string_agg(id::text, ',' ORDER BY id) FROM zel.cl_mvv_mv"), "1,3");

    ASSERT_EQ(registration(u"CL_MVV"), 0);
    ASSERT_EQ(ZE_reginfo_set_rowlocks(reg_, 0), 0);
    ASSERT_EQ(ZE_registration_alter(c_, reg_), 0);
    EXPECT_EQ(view(), "1");
    EXPECT_EQ(
        joinedRows("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename = 'l" +
                   id_ + "'"),
        "0");
    EXPECT_EQ(run(u"DELETE FROM cl_mvv_mv WHERE id = 3"), 0);
    EXPECT_EQ(joinedRows("SELECT string_agg(id::text, ',' ORDER BY id) FROM zel.cl_mvv_mv"), "1");
}

} // namespace clmvview
