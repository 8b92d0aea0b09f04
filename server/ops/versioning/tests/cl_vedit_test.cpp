// Edits of a multiversion table through a client's streams set to a state,
// through the listener: inserts land in the adds table for the edit state,
// updates write new versions of older rows (and change the state's own),
// deletes (by id, by a list, by a where clause) of rows of an ancestor leave
// delete marks and deletes of rows the state added remove them, the table
// is marked modified in the state, the state sees its edits (read through a
// stream and over the delta tables) while the base rows and a sibling state
// stay as they were; a closed state, another user's state and a stream
// without a state are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "ZelTestProduct.h"
#include "zel_schema.h"
#include "zel_shape.h"
#include "zel_version.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zellogapi.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace clvedit {

using zelclient::raw;

constexpr const char* kClosed = "9311";

std::string one(const std::string& sql) {
    std::string out;
    for (const std::string& row : zelclient::rows(sql))
        out += (out.empty() ? "" : ";") + row;
    return out;
}

std::set<std::string> rowSet(const std::string& sql) {
    const std::vector<std::string> r = zelclient::rows(sql);
    return {r.begin(), r.end()};
}

class ClVedit : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        drop();
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, u"cl_ved", 2, defs, nullptr), 0);
        ASSERT_TRUE(raw("INSERT INTO zel.cl_ved VALUES (1, 10), (2, 20), (3, 30), (4, 40)"));
        ASSERT_EQ(alter(1), 0);
        reg_id_ = one("SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_VED'");
        ASSERT_FALSE(reg_id_.empty());
        // The edit state and a sibling, both children of the base state,
        // and a version at the edit state.
        edit_ = child();
        sibling_ = child();
        ASSERT_GT(edit_, 0);
        ASSERT_GT(sibling_, 0);
        ZE_VERSIONINFO *def = nullptr, *v = nullptr, *stored = nullptr;
        ASSERT_EQ(ZE_versioninfo_create(&def), 0);
        ASSERT_EQ(ZE_versioninfo_create(&v), 0);
        ASSERT_EQ(ZE_versioninfo_create(&stored), 0);
        ASSERT_EQ(ZE_version_get_infoW(c_, u"DEFAULT", def), 0);
        WCHAR full[ZE_VERSION_FULL_NAME_LEN];
        ZE_INT64 def_state = -1;
        ASSERT_EQ(ZE_versioninfo_get_nameW(def, full), 0);
        ASSERT_EQ(ZE_versioninfo_get_state_id64(def, &def_state), 0);
        ZE_versioninfo_free(def);
        ASSERT_EQ(ZE_versioninfo_set_nameW(v, u"CLVED_EDIT"), 0);
        ASSERT_EQ(ZE_versioninfo_set_parent_nameW(v, full), 0);
        ASSERT_EQ(ZE_versioninfo_set_state_id64(v, def_state), 0);
        ASSERT_EQ(ZE_version_create(c_, v, FALSE, stored), 0);
        ASSERT_EQ(ZE_version_change_state64(c_, stored, edit_), 0);
        ZE_versioninfo_free(v);
        ZE_versioninfo_free(stored);
        // A closed state of the owner's.
        ASSERT_TRUE(raw("INSERT INTO zel.states VALUES (" + std::string(kClosed) +
                        ", 'ZEL', now(), now(), 0, " + kClosed + ")"));
        ASSERT_TRUE(raw("INSERT INTO zel.state_lineages VALUES (" + std::string(kClosed) +
                        ", 0), (" + kClosed + ", " + kClosed + ")"));
    }
    void TearDown() override {
        if (c_ != nullptr)
            drop();
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
        ClStreamFixture::TearDown();
    }
    void drop() {
        if (c_ != nullptr)
            ZE_version_deleteW(c_, u"CLVED_EDIT");
        std::vector<std::string> states = {kClosed};
        for (ZE_INT64 s : made_)
            states.push_back(std::to_string(s));
        made_.clear();
        for (const std::string& s : states) {
            raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + s);
            raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + s);
            raw("DELETE FROM zel.states WHERE state_id = " + s);
        }
        zelclient::deleteVersionedTable(c_, &reg_, u"CL_VED", u"cl_ved");
    }
    int alter(LONG versioned) {
        return zelclient::setMultiversion(c_, &reg_, u"CL_VED", versioned);
    }
    // Row locks on for the table, with the lock rows of `values` (row id and
    // user pairs of an SQL VALUES list) already held (a DB2 server keeps no
    // row locks: it answers the row-lock calls with -1008, and its edits
    // check none).
    void lockRows(const std::string& values) {
        ASSERT_EQ(ZE_registration_get_infoW(c_, u"CL_VED", reg_), 0);
        ASSERT_EQ(ZE_reginfo_set_rowlocks(reg_, 1), 0);
        ASSERT_EQ(ZE_registration_alter(c_, reg_), 0);
        if (zelproduct::onDb2())
            return;
        ASSERT_TRUE(raw("INSERT INTO zel.l" + reg_id_ + " (row_id, user_name) VALUES " + values));
    }
    // A new open child of the state, put away at the end.
    ZE_INT64 child(ZE_INT64 parent = 0) {
        ZE_STATEINFO *in = nullptr, *out = nullptr;
        EXPECT_EQ(ZE_stateinfo_create(&in), 0);
        EXPECT_EQ(ZE_stateinfo_create(&out), 0);
        ZE_INT64 id = -1;
        if (ZE_state_create64(c_, in, parent, out) == 0 && ZE_stateinfo_get_id64(out, &id) == 0)
            made_.push_back(id);
        ZE_stateinfo_free(in);
        ZE_stateinfo_free(out);
        return id;
    }
    // A stream of the connection set to the state.
    ZE_STREAM inState(ZE_CONNECTION c, ZE_INT64 state) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        return s;
    }
    // Inserts rows of the values, their row ids left to the engine (the
    // ids the stream reports in *ids).
    int insert(ZE_STREAM s, const std::vector<LONG>& vals, std::vector<LONG>* ids = nullptr,
               const WCHAR* table = u"cl_ved") {
        const WCHAR* cols[] = {u"ID", u"VAL"};
        int rc = ZE_stream_insert_tableW(s, table, 2, cols);
        for (LONG v : vals) {
            if (rc == 0)
                rc = ZE_stream_set_integer(s, 2, &v);
            if (rc == 0)
                rc = ZE_stream_execute(s);
            LONG id = 0;
            if (rc == 0 && ids != nullptr && (rc = ZE_stream_last_inserted_row_id(s, &id)) == 0)
                ids->push_back(id);
        }
        return rc;
    }
    // A closed child of the base that added rows of the values 80 and 90
    // (their ids in *added), and an open child of it.
    void parentAndChild(ZE_INT64* parent, ZE_INT64* kid, std::vector<LONG>* added) {
        *parent = child();
        ASSERT_GT(*parent, 0);
        ZE_STREAM s = inState(c_, *parent);
        ASSERT_EQ(insert(s, {80, 90}, added), 0);
        ASSERT_EQ(added->size(), 2u);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ASSERT_EQ(ZE_state_close64(c_, *parent), 0);
        *kid = child(*parent);
        ASSERT_GT(*kid, 0);
    }
    // The rows "id|val" a stream in the state reads.
    std::set<std::string> read(ZE_INT64 state) {
        ZE_STREAM s = inState(c_, state);
        const WCHAR* cols[] = {u"ID", u"VAL"};
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_ved")};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &construct), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        std::set<std::string> rows;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0, val = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
            rows.insert(std::to_string(id) + "|" + std::to_string(val));
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rows;
    }
    // What the state sees, as PostgreSQL answers over the base, adds and
    // deletes tables with the state's lineage (the base state, the
    // ancestors given and itself).
    std::set<std::string> seen(ZE_INT64 state, const std::string& ancestors = "") {
        const std::string lineage = "0," + ancestors + std::to_string(state);
        const std::string a = "zel.a" + reg_id_, d = "zel.d" + reg_id_;
        return rowSet("SELECT b.id, b.val FROM zel.cl_ved b WHERE NOT EXISTS (SELECT 1 FROM " + d +
                      " x WHERE x.zel_deletes_row_id = b.id AND x.zel_state_id = 0 AND "
                      "x.deleted_at IN (" +
                      lineage + ")) UNION ALL SELECT v.id, v.val FROM " + a +
                      " v WHERE v.zel_state_id IN (" + lineage +
                      ") AND NOT EXISTS (SELECT 1 FROM " + d +
                      " x WHERE x.zel_deletes_row_id = v.id AND x.zel_state_id = v.zel_state_id "
                      "AND x.deleted_at IN (" +
                      lineage + "))");
    }
    std::string marked() {
        return one("SELECT state_id FROM zel.mvtables_modified WHERE registration_id = " + reg_id_ +
                   " ORDER BY state_id");
    }
    std::set<std::string> base() { return rowSet("SELECT id, val FROM zel.cl_ved"); }
    const std::set<std::string> kBase{"1|10", "2|20", "3|30", "4|40"};

    ZE_REGINFO* reg_ = nullptr;
    std::string reg_id_;
    ZE_INT64 edit_ = 0, sibling_ = 0;
    std::vector<ZE_INT64> made_;
};

} // namespace clvedit

using clvedit::ClVedit;
using clvedit::kClosed;
using clvedit::one;
using clvedit::rowSet;
using zelclient::raw;

// Rows inserted and deleted in the edit state: the adds and deletes tables
// hold the state's versions and marks, the state sees its edits, the base
// rows and the sibling state do not change, and the table is marked
// modified in the edit state alone.
TEST_F(ClVedit, InsertsAndDeletesInAStateLandInItsDeltaTables) {
    const std::string e = std::to_string(edit_);
    ZE_STREAM s = inState(c_, edit_);
    std::vector<LONG> added;
    ASSERT_EQ(insert(s, {50, 60, 70}, &added), 0);
    ASSERT_EQ(added.size(), 3u);
    const std::string a = "zel.a" + reg_id_, d = "zel.d" + reg_id_;
    const std::string r50 = std::to_string(added[0]), r60 = std::to_string(added[1]),
                      r70 = std::to_string(added[2]);
    // New row ids, not those of the base rows, all in the edit state.
    EXPECT_EQ(rowSet("SELECT id, val, zel_state_id FROM " + a),
              (std::set<std::string>{r50 + "|50|" + e, r60 + "|60|" + e, r70 + "|70|" + e}));
    for (LONG id : added)
        EXPECT_GT(id, 4);
    EXPECT_EQ(marked(), e);
    EXPECT_EQ(ZE_stream_free(s), 0);

    // A base row and a row of the state by id; a list with a base row, a
    // row of the state and a row the state does not see.
    s = inState(c_, edit_);
    EXPECT_EQ(ZE_stream_delete_rowW(s, u"cl_ved", 2), 0);
    EXPECT_EQ(ZE_stream_delete_rowW(s, u"cl_ved", added[1]), 0);
    const LONG ids[] = {3, added[2], 999};
    EXPECT_EQ(ZE_stream_delete_by_id_listW(s, u"cl_ved", ids, 3), 0);
    // A list of rows the state no longer sees deletes nothing.
    const LONG gone[] = {2, added[1]};
    EXPECT_EQ(ZE_stream_delete_by_id_listW(s, u"cl_ved", gone, 2), -1002);
    // A row the state does not see, alone.
    EXPECT_EQ(ZE_stream_delete_rowW(s, u"cl_ved", 999), -22);
    EXPECT_EQ(ZE_stream_free(s), 0);

    EXPECT_EQ(zelclient::rows("SELECT id, val FROM " + a), (std::vector<std::string>{r50 + "|50"}));
    EXPECT_EQ(rowSet("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM " + d),
              (std::set<std::string>{"0|2|" + e, "0|3|" + e}));
    const std::set<std::string> want{"1|10", "4|40", r50 + "|50"};
    EXPECT_EQ(seen(edit_), want);
    EXPECT_EQ(read(edit_), want);
    // The base rows and the sibling state are untouched.
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(read(sibling_), kBase);
    EXPECT_EQ(seen(sibling_), kBase);
    EXPECT_EQ(marked(), e);
}

// A version's rows made the table's only rows: what the version's state
// sees (a row inserted, one updated, one deleted in it) becomes the
// business table, versioning is off and the delta tables are gone; the
// base state's other readers see the same rows.
TEST_F(ClVedit, MakingAVersionTheSingleVersionKeepsWhatItSees) {
    ZE_STREAM s = inState(c_, edit_);
    std::vector<LONG> added;
    ASSERT_EQ(insert(s, {50}, &added), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    const WCHAR* cols[] = {u"VAL"};
    s = inState(c_, edit_);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_ved", 1, cols, u"id = 1"), 0);
    LONG v = 11;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &v), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    s = inState(c_, edit_);
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_ved", u"id = 2"), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    const std::set<std::string> version = read(edit_);
    ASSERT_EQ(version.size(), 4u);
    EXPECT_EQ(read(0), (std::set<std::string>{"1|10", "2|20", "3|30", "4|40"}));

    EXPECT_EQ(ZE_registration_make_single_versionW(c_, u"NO_SUCH_VERSION", u"CL_VED"), -126);
    ASSERT_EQ(ZE_registration_make_single_versionW(c_, u"CLVED_EDIT", u"CL_VED"), 0);
    EXPECT_EQ(rowSet("SELECT id || '|' || val FROM zel.cl_ved"), version);
    EXPECT_EQ(
        clvedit::one("SELECT object_flags::integer & 8 FROM zel.table_registry WHERE table_name = "
                     "'CL_VED'"),
        "0");
    EXPECT_EQ(clvedit::one(
                  "SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename IN ('a" +
                  reg_id_ + "', 'd" + reg_id_ + "')"),
              "0");
    EXPECT_EQ(read(0), version);
    // Not multiversioned any more: refused.
    EXPECT_EQ(ZE_registration_make_single_versionW(c_, u"CLVED_EDIT", u"CL_VED"), -178);
}

// Buffered inserts in a state go the same road, flushed at the end.
TEST_F(ClVedit, BufferedInsertsInAStateGoToTheAddsTable) {
    ZE_STREAM s = inState(c_, edit_);
    const WCHAR* cols[] = {u"ID", u"VAL"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_ved", 2, cols), 0);
    ASSERT_EQ(ZE_stream_set_write_mode(s, 1), 0);
    for (LONG v = 100; v < 140; ++v) {
        ASSERT_EQ(ZE_stream_set_integer(s, 2, &v), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
    }
    EXPECT_EQ(ZE_stream_flush_buffered_writes(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(clvedit::one("SELECT count(*), min(val), max(val), count(DISTINCT id) FROM zel.a" +
                           reg_id_ + " WHERE zel_state_id = " + std::to_string(edit_)),
              "40|100|139|40");
    EXPECT_EQ(seen(edit_).size(), 44u);
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(marked(), std::to_string(edit_));
}

// A closed state, and a state of another user, take no edits; nothing is
// written and nothing is marked.
TEST_F(ClVedit, AClosedStateAndAnotherUsersStateAreRefused) {
    const ZE_INT64 closed = std::stoll(kClosed);
    ZE_STREAM s = inState(c_, closed);
    EXPECT_EQ(insert(s, {80}), -395);
    EXPECT_EQ(ZE_stream_delete_rowW(s, u"cl_ved", 1), -395);
    const LONG ids[] = {1, 2};
    EXPECT_EQ(ZE_stream_delete_by_id_listW(s, u"cl_ved", ids, 2), -395);
    EXPECT_EQ(ZE_stream_free(s), 0);

    // Another user with every right on the table, in the owner's open state.
    ASSERT_TRUE(zelclient::raw("GRANT ALL ON zel.cl_ved TO alice"));
    zelclient::Connected alice = zelclient::connectThrough(*listener_, zelclient::Road::Tcp,
                                                           u"alice", insttest::passwordOf("alice"));
    ASSERT_EQ(alice.rc, 0);
    ZE_STREAM as = inState(alice.c, edit_);
    EXPECT_EQ(insert(as, {90}, nullptr, u"zel.cl_ved"), -25);
    EXPECT_EQ(ZE_stream_delete_rowW(as, u"zel.cl_ved", 1), -25);
    EXPECT_EQ(ZE_stream_free(as), 0);
    ZE_connection_free(alice.c);

    EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.a" + reg_id_), "0");
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.d" + reg_id_), "0");
    EXPECT_EQ(marked(), "");
    EXPECT_EQ(base(), kBase);
}

// Updates in the edit state through update-table, set-row and update-row
// streams: a base row gets a new version in the adds table and a delete
// mark, a row the state added (or already changed) is changed in its own
// adds row; the state reads its changes, the base rows and the sibling state
// do not change, and the table is marked modified in the edit state.
TEST_F(ClVedit, UpdatesInAStateWriteNewVersionsOrChangeTheStatesOwnRows) {
    const std::string e = std::to_string(edit_);
    ZE_STREAM s = inState(c_, edit_);
    std::vector<LONG> added;
    ASSERT_EQ(insert(s, {50}, &added), 0);
    ASSERT_EQ(added.size(), 1u);
    const std::string r50 = std::to_string(added[0]);
    EXPECT_EQ(ZE_stream_free(s), 0);

    const WCHAR* cols[] = {u"VAL"};
    s = inState(c_, edit_);
    const std::u16string where = u"id IN (1, 2, " + std::u16string(r50.begin(), r50.end()) + u")";
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_ved", 1, cols, where.c_str()), 0);
    LONG v = 11;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &v), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    s = inState(c_, edit_);
    // Row 1 again: now the state's own.
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_ved", 1, cols, u"cl_ved.id = 1"), 0);
    v = 12;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &v), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    s = inState(c_, edit_);
    // A clause that selects nothing changes nothing.
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_ved", 1, cols, u"id = 999"), 0);
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &v), 0);
    EXPECT_EQ(ZE_stream_execute(s), -1005);
    EXPECT_EQ(ZE_stream_free(s), 0);
    s = inState(c_, edit_);
    ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_ved", 3, 1, cols), 0);
    v = 33;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &v), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);

    // Row by row, each row naming its row id; a row the state does not see
    // is passed over.
    s = inState(c_, edit_);
    LONG fid = 0, val = 0;
    SHORT ind = 2;
    ASSERT_EQ(ZE_stream_update_rowW(s, u"cl_ved", &fid, 1, cols), 0);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 1, &val, &ind), 0);
    for (LONG id : {4L, 999L}) {
        fid = id;
        val = id * 11;
        EXPECT_EQ(ZE_stream_execute(s), 0) << id;
    }
    EXPECT_EQ(ZE_stream_free(s), 0);

    const std::string a = "zel.a" + reg_id_, d = "zel.d" + reg_id_;
    EXPECT_EQ(rowSet("SELECT id, val, zel_state_id FROM " + a),
              (std::set<std::string>{"1|12|" + e, "2|11|" + e, "3|33|" + e, "4|44|" + e,
                                     r50 + "|11|" + e}));
    EXPECT_EQ(rowSet("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM " + d),
              (std::set<std::string>{"0|1|" + e, "0|2|" + e, "0|3|" + e, "0|4|" + e}));
    const std::set<std::string> want{"1|12", "2|11", "3|33", "4|44", r50 + "|11"};
    EXPECT_EQ(seen(edit_), want);
    EXPECT_EQ(read(edit_), want);
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(read(sibling_), kBase);
    EXPECT_EQ(seen(sibling_), kBase);
    EXPECT_EQ(marked(), e);
}

// Buffered update rows in the edit state take the same road, written as
// their buffers come and at the flush.
TEST_F(ClVedit, BufferedUpdateRowsInAStateWriteNewVersions) {
    const std::string e = std::to_string(edit_);
    const WCHAR* cols[] = {u"VAL"};
    ZE_STREAM s = inState(c_, edit_);
    LONG fid = 0, val = 0;
    SHORT ind = 2;
    ASSERT_EQ(ZE_stream_update_rowW(s, u"cl_ved", &fid, 1, cols), 0);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 1, &val, &ind), 0);
    ASSERT_EQ(ZE_stream_set_write_mode(s, 1), 0);
    // Row 4 twice: its second change is made in the state's own version.
    const std::pair<LONG, LONG> rows[] = {{4, 4000}, {2, 2000}, {4, 4001}};
    for (const auto& [id, v] : rows) {
        fid = id;
        val = v;
        ASSERT_EQ(ZE_stream_execute(s), 0) << id;
    }
    EXPECT_EQ(ZE_stream_flush_buffered_writes(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(rowSet("SELECT id, val, zel_state_id FROM zel.a" + reg_id_),
              (std::set<std::string>{"2|2000|" + e, "4|4001|" + e}));
    EXPECT_EQ(rowSet("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM zel.d" + reg_id_),
              (std::set<std::string>{"0|2|" + e, "0|4|" + e}));
    const std::set<std::string> want{"1|10", "2|2000", "3|30", "4|4001"};
    EXPECT_EQ(read(edit_), want);
    EXPECT_EQ(seen(edit_), want);
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(read(sibling_), kBase);
    EXPECT_EQ(marked(), e);
}

// An ordered update takes the listed rows the state sees in ascending
// row-id order, one per execute; a row out of that order is refused.
TEST_F(ClVedit, AnOrderedUpdateInAStateTakesTheListedRowsInOrder) {
    const WCHAR* cols[] = {u"VAL"};
    ZE_STREAM s = inState(c_, edit_);
    LONG fid = 0, val = 0;
    SHORT ind = 2;
    const LONG ids[] = {3, 1, 999};
    ASSERT_EQ(ZE_stream_update_orderedW(s, u"cl_ved", &fid, ids, 3, 1, cols), 0);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 1, &val, &ind), 0);
    for (LONG id : {1L, 3L}) {
        fid = id;
        val = id * 100;
        EXPECT_EQ(ZE_stream_execute(s), 0) << id;
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    s = inState(c_, edit_);
    ASSERT_EQ(ZE_stream_update_orderedW(s, u"cl_ved", &fid, ids, 3, 1, cols), 0);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 1, &val, &ind), 0);
    fid = 3;
    val = 1;
    EXPECT_EQ(ZE_stream_execute(s), -301);
    EXPECT_EQ(ZE_stream_free(s), 0);
    const std::set<std::string> want{"1|100", "2|20", "3|300", "4|40"};
    EXPECT_EQ(read(edit_), want);
    EXPECT_EQ(seen(edit_), want);
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(marked(), std::to_string(edit_));
}

// Updates and where-deletes that the state's rules refuse: a closed state,
// another user's state, and a stream with no state on a table whose base
// rows are not written without one. Nothing is written or marked.
TEST_F(ClVedit, UpdatesAndWhereDeletesTheStateRefusesWriteNothing) {
    ASSERT_TRUE(zelclient::raw("GRANT ALL ON zel.cl_ved TO alice"));
    zelclient::Connected alice = zelclient::connectThrough(*listener_, zelclient::Road::Tcp,
                                                           u"alice", insttest::passwordOf("alice"));
    ASSERT_EQ(alice.rc, 0);
    const WCHAR* cols[] = {u"VAL"};
    ZE_STREAM closed = inState(c_, std::stoll(kClosed));
    ZE_STREAM other = inState(alice.c, edit_);
    ZE_STREAM none = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &none), 0);
    LONG fid = 0;
    const struct {
        const char* what;
        ZE_STREAM s;
        const WCHAR* table;
        int rc;
    } streams[] = {
        {"closed state", closed, u"cl_ved", -395},
        {"another user's state", other, u"zel.cl_ved", -25},
        {"no state", none, u"cl_ved", -187},
    };
    for (const auto& t : streams) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(ZE_stream_update_tableW(t.s, t.table, 1, cols, u"id = 1"), t.rc);
        EXPECT_EQ(ZE_stream_set_rowW(t.s, t.table, 2, 1, cols), t.rc);
        EXPECT_EQ(ZE_stream_update_rowW(t.s, t.table, &fid, 1, cols), t.rc);
        EXPECT_EQ(ZE_stream_delete_from_tableW(t.s, t.table, u"id = 1"), t.rc);
    }
    EXPECT_EQ(ZE_stream_free(closed), 0);
    EXPECT_EQ(ZE_stream_free(other), 0);
    EXPECT_EQ(ZE_stream_free(none), 0);
    ZE_connection_free(alice.c);
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.a" + reg_id_), "0");
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.d" + reg_id_), "0");
    EXPECT_EQ(marked(), "");
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(seen(edit_), kBase);
}

// A where-delete in a child state: a base row and a row its parent added
// get delete marks, a row the child changed leaves its adds row; the parent
// still sees its rows.
TEST_F(ClVedit, AWhereDeleteInAStateHidesOlderVersionsAndRemovesItsOwn) {
    ZE_INT64 parent = 0, kid = 0;
    std::vector<LONG> added;
    ASSERT_NO_FATAL_FAILURE(parentAndChild(&parent, &kid, &added));
    ZE_STREAM s = inState(c_, kid);
    const WCHAR* cols[] = {u"VAL"};
    ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_ved", added[1], 1, cols), 0);
    LONG v = 91;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &v), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    s = inState(c_, kid);
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_ved", u"val >= 40"), 0);
    // Nothing left for the clause.
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_ved", u"val >= 40"), -1002);
    EXPECT_EQ(ZE_stream_free(s), 0);

    const std::string p = std::to_string(parent), k = std::to_string(kid);
    const std::string r80 = std::to_string(added[0]), r90 = std::to_string(added[1]);
    EXPECT_EQ(
        rowSet("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM zel.d" + reg_id_),
        (std::set<std::string>{"0|4|" + k, p + "|" + r80 + "|" + k, p + "|" + r90 + "|" + k}));
    EXPECT_EQ(rowSet("SELECT id, val, zel_state_id FROM zel.a" + reg_id_),
              (std::set<std::string>{r80 + "|80|" + p, r90 + "|90|" + p}));
    const std::set<std::string> in_parent{"1|10", "2|20", "3|30", "4|40", r80 + "|80", r90 + "|90"};
    const std::set<std::string> in_kid{"1|10", "2|20", "3|30"};
    EXPECT_EQ(read(parent), in_parent);
    EXPECT_EQ(seen(parent), in_parent);
    EXPECT_EQ(read(kid), in_kid);
    EXPECT_EQ(seen(kid, p + ","), in_kid);
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(read(sibling_), kBase);
    EXPECT_EQ(
        rowSet("SELECT state_id FROM zel.mvtables_modified WHERE registration_id = " + reg_id_),
        (std::set<std::string>{p, k}));
}

// A delete stream and an update stream in the edit state whose clauses
// take bind parameters: each execute deletes or changes the rows of its
// values in the state; one that selects nothing answers its warning and
// the stream stays executable.
TEST_F(ClVedit, DeleteAndUpdateStreamsInAStateTakeEachExecutionsValues) {
    const std::string e = std::to_string(edit_);
    ZE_STREAM s = inState(c_, edit_);
    ASSERT_EQ(ZE_stream_delete_tableW(s, u"cl_ved", u"id BETWEEN ? AND ?"), 0);
    LONG low = 1, high = 2;
    SHORT ind[2] = {2, 2};
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_INT32_TYPE, 0, &low, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 2, ZE_INT32_TYPE, 0, &high, &ind[1]), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_execute(s), -1002);
    low = 4, high = 4;
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);

    s = inState(c_, edit_);
    const WCHAR* cols[] = {u"VAL"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_ved", 1, cols, u"id = ?"), 0);
    LONG id = 3, val = 333;
    SHORT one_ind = 2;
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_INT32_TYPE, 0, &id, &one_ind), 0);
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &val), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    id = 1; // deleted in the state
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &val), 0);
    EXPECT_EQ(ZE_stream_execute(s), -1005);
    EXPECT_EQ(ZE_stream_free(s), 0);

    EXPECT_EQ(rowSet("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM zel.d" + reg_id_),
              (std::set<std::string>{"0|1|" + e, "0|2|" + e, "0|3|" + e, "0|4|" + e}));
    EXPECT_EQ(rowSet("SELECT id, val, zel_state_id FROM zel.a" + reg_id_),
              (std::set<std::string>{"3|333|" + e}));
    EXPECT_EQ(read(edit_), (std::set<std::string>{"3|333"}));
    EXPECT_EQ(seen(edit_), read(edit_));
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(read(sibling_), kBase);
    EXPECT_EQ(marked(), e);
}

// A row an ancestor state added, deleted in its child, gets a delete mark
// for the ancestor's version; the ancestor still sees it.
TEST_F(ClVedit, ADeleteOfAnAncestorsRowMarksTheAncestorsVersion) {
    ZE_INT64 parent = 0, kid = 0;
    std::vector<LONG> added;
    ASSERT_NO_FATAL_FAILURE(parentAndChild(&parent, &kid, &added));
    ZE_STREAM s = inState(c_, kid);
    const LONG ids[] = {added[0], 1};
    EXPECT_EQ(ZE_stream_delete_by_id_listW(s, u"cl_ved", ids, 2), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);

    const std::string p = std::to_string(parent), k = std::to_string(kid);
    const std::string r80 = std::to_string(added[0]), r90 = std::to_string(added[1]);
    EXPECT_EQ(rowSet("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM zel.d" + reg_id_),
              (std::set<std::string>{p + "|" + r80 + "|" + k, "0|1|" + k}));
    EXPECT_EQ(rowSet("SELECT id, zel_state_id FROM zel.a" + reg_id_),
              (std::set<std::string>{r80 + "|" + p, r90 + "|" + p}));
    const std::set<std::string> in_parent{"1|10", "2|20", "3|30", "4|40", r80 + "|80", r90 + "|90"};
    const std::set<std::string> in_kid{"2|20", "3|30", "4|40", r90 + "|90"};
    EXPECT_EQ(seen(parent), in_parent);
    EXPECT_EQ(read(parent), in_parent);
    EXPECT_EQ(seen(kid, p + ","), in_kid);
    EXPECT_EQ(read(kid), in_kid);
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(
        rowSet("SELECT state_id FROM zel.mvtables_modified WHERE registration_id = " + reg_id_),
        (std::set<std::string>{p, k}));
}

// Rows deleted in the edit state come back by their ids, as the base has
// them; the client refuses bad arguments before anything is sent.
TEST_F(ClVedit, RowsDeletedInTheStateAreRestoredByTheirIds) {
    ZE_STREAM s = inState(c_, edit_);
    const LONG ids[] = {2, 3};
    ASSERT_EQ(ZE_stream_delete_by_id_listW(s, u"cl_ved", ids, 2), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(read(edit_), (std::set<std::string>{"1|10", "4|40"}));

    s = inState(c_, edit_);
    const LONG back[] = {2};
    EXPECT_EQ(ZE_stream_restore_rowsW(s, u"cl_ved", back, 1), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(read(edit_), (std::set<std::string>{"1|10", "2|20", "4|40"}));
    EXPECT_EQ(seen(edit_), read(edit_));
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(read(sibling_), kBase);

    s = inState(c_, edit_);
    const LONG zero[] = {2, 0};
    const struct {
        const char* what;
        int got;
        int rc;
    } refusals[] = {
        {"null table", ZE_stream_restore_rowsW(s, nullptr, back, 1), ZE_INVALID_POINTER},
        {"null list", ZE_stream_copy_state_rowsW(s, u"cl_ved", nullptr, 1), ZE_INVALID_POINTER},
        {"empty table", ZE_stream_copy_state_rowsW(s, u"", back, 1), ZE_INVALID_PARAM_VALUE},
        {"no ids", ZE_stream_restore_rows_from_lineage_by_rowidW(s, u"cl_ved", back, 0),
         ZE_INVALID_PARAM_VALUE},
        {"an id of 0", ZE_stream_restore_rows(s, "cl_ved", zero, 2), ZE_INVALID_PARAM_VALUE},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(r.got, r.rc) << r.what;
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(read(edit_), (std::set<std::string>{"1|10", "2|20", "4|40"}));
}

namespace clvedit {

// A layer of three squares, row r at x = -110 + r / 10, in binary storage,
// on a multiversion table, with an edit state and a sibling.
ZE_ENVELOPE squareAt(double x) {
    return ZE_ENVELOPE{x, 46.0, x + 0.05, 46.05};
}

class ClVeditLayer : public ClStreamFixture {
  protected:
    LONG bufferBytes() const override { return 65536; }
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        clean();
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1)};
        ASSERT_EQ(ZE_table_createW(c_, u"cl_vedl", 2, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_vedl", ref_));
        ASSERT_NO_FATAL_FAILURE(insertSquares(u"cl_vedl", ref_, 3));
        ASSERT_EQ(multiversion(1), 0);
        reg_id_ =
            one("SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_VEDL'");
        layer_ = one("SELECT layer_id FROM zel.layers WHERE table_name = 'CL_VEDL'");
        ASSERT_FALSE(reg_id_.empty());
        ASSERT_FALSE(layer_.empty());
        for (ZE_INT64* st : {&edit_, &sibling_}) {
            ZE_STATEINFO *in = nullptr, *out = nullptr;
            ASSERT_EQ(ZE_stateinfo_create(&in), 0);
            ASSERT_EQ(ZE_stateinfo_create(&out), 0);
            ASSERT_EQ(ZE_state_create64(c_, in, 0, out), 0);
            ASSERT_EQ(ZE_stateinfo_get_id64(out, st), 0);
            ZE_stateinfo_free(in);
            ZE_stateinfo_free(out);
        }
    }
    void TearDown() override {
        if (c_ != nullptr)
            clean();
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClStreamFixture::TearDown();
    }
    void clean() {
        for (ZE_INT64 st : {edit_, sibling_}) {
            if (st <= 0)
                continue;
            const std::string id = std::to_string(st);
            raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + id);
            raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + id);
            raw("DELETE FROM zel.states WHERE state_id = " + id);
        }
        if (reg_ == nullptr && ZE_reginfo_create(&reg_) != 0)
            return;
        if (ZE_registration_get_infoW(c_, u"CL_VEDL", reg_) == 0 &&
            ZE_reginfo_is_multiversion(reg_) != 0)
            multiversion(0);
        ZE_layer_deleteW(c_, u"cl_vedl", u"shape");
        ZE_table_deleteW(c_, u"cl_vedl");
    }
    int multiversion(LONG on) {
        if (reg_ == nullptr && ZE_reginfo_create(&reg_) != 0)
            return -1;
        int rc = ZE_registration_get_infoW(c_, u"CL_VEDL", reg_);
        if (rc == 0 && on != 0)
            rc = ZE_reginfo_set_rowid_columnW(reg_, u"ID", ZE_REGINFO_ROWID_BY_ENGINE);
        if (rc == 0 && on != 0)
            rc = ZE_registration_alter(c_, reg_);
        if (rc == 0)
            rc = ZE_registration_get_infoW(c_, u"CL_VEDL", reg_);
        if (rc == 0)
            rc = ZE_reginfo_set_multiversion(reg_, on);
        return rc == 0 ? ZE_registration_alter(c_, reg_) : rc;
    }
    ZE_SHAPE square(double x) {
        ZE_SHAPE shape = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &shape), 0);
        const ZE_ENVELOPE e = squareAt(x);
        EXPECT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
        return shape;
    }
    // The layer's features with a point in common with the shape's envelope.
    static ZE_FILTER envelopeFilter(ZE_SHAPE shape) {
        return shapeFilter(u"cl_vedl", shape, SM_ENVP);
    }
    // The ids of the rows whose shapes a search of the square at x finds in
    // the state.
    std::set<LONG> found(ZE_INT64 state, double x) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        ZE_SHAPE box = square(x);
        const std::set<LONG> ids = idsUnderFilter(s, u"cl_vedl", envelopeFilter(box));
        ZE_shape_free(box);
        return ids;
    }
    // Sets the shape of the row in the edit state (null: NULL).
    int setShape(LONG row, ZE_SHAPE shape) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, edit_, 0, 0), 0);
        const WCHAR* cols[] = {u"shape"};
        int rc = ZE_stream_set_rowW(s, u"cl_vedl", row, 1, cols);
        if (rc == 0)
            rc = ZE_stream_set_shape(s, 1, shape);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    }
    // The features the layer stores: the rows of its feature table; a DB2
    // layer keeps each shape in its row, so there the shapes its base rows
    // and their versions hold.
    std::string features() {
        if (!zelproduct::onDb2())
            return one("SELECT count(*) FROM zel.f" + layer_);
        return one("SELECT count(*) FROM (SELECT shape FROM zel.cl_vedl UNION ALL SELECT shape "
                   "FROM zel.a" +
                   reg_id_ + ") x WHERE x.shape IS NOT NULL");
    }
    // How often the layer stores the feature that a row's shape value names
    // (a feature id; on DB2 the shape itself).
    std::string stored(const std::string& value) {
        if (!zelproduct::onDb2())
            return one("SELECT count(*) FROM zel.f" + layer_ + " WHERE fid = " + value);
        return one("SELECT count(*) FROM (SELECT shape FROM zel.cl_vedl UNION ALL SELECT shape "
                   "FROM zel.a" +
                   reg_id_ + ") x WHERE x.shape::text = '" + value + "'");
    }

    ZE_COORDREF ref_ = nullptr;
    ZE_REGINFO* reg_ = nullptr;
    std::string reg_id_, layer_;
    ZE_INT64 edit_ = 0, sibling_ = 0;
};

} // namespace clvedit

using clvedit::ClVeditLayer;

// A shape changed in the edit state is a new feature of the state's
// version: the base row and the sibling keep the old one; changed again,
// the state's own feature is replaced and the one no version uses is gone;
// a shape set to NULL leaves the base's feature alone.
TEST_F(ClVeditLayer, AShapeChangedInAStateIsANewFeatureOfItsVersion) {
    const std::string e = std::to_string(edit_);
    const double moved = -109.5;
    ZE_SHAPE shape = square(moved);
    ASSERT_EQ(setShape(1, shape), 0);
    ZE_shape_free(shape);
    EXPECT_EQ(features(), "4");
    const std::string base_fid = clvedit::one("SELECT shape FROM zel.cl_vedl WHERE id = 1");
    const std::string first = clvedit::one("SELECT shape FROM zel.a" + reg_id_ + " WHERE id = 1");
    EXPECT_NE(first, base_fid);
    EXPECT_EQ(found(edit_, moved), (std::set<LONG>{1}));
    EXPECT_EQ(found(edit_, -109.9), (std::set<LONG>{}));
    EXPECT_EQ(found(sibling_, -109.9), (std::set<LONG>{1}));
    EXPECT_EQ(found(sibling_, moved), (std::set<LONG>{}));
    EXPECT_EQ(found(0, -109.9), (std::set<LONG>{1}));

    // Again: the state's own feature goes, the base's stays.
    const double again = -109.4;
    shape = square(again);
    ASSERT_EQ(setShape(1, shape), 0);
    ZE_shape_free(shape);
    EXPECT_EQ(features(), "4");
    EXPECT_EQ(stored(first), "0");
    // (A DB2 layer's index is the database's own over the rows.)
    if (!zelproduct::onDb2()) {
        EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.s" + layer_ + " WHERE sp_fid = " + first),
                  "0");
    }
    EXPECT_EQ(found(edit_, again), (std::set<LONG>{1}));
    EXPECT_EQ(found(edit_, moved), (std::set<LONG>{}));
    EXPECT_EQ(found(sibling_, -109.9), (std::set<LONG>{1}));

    // NULL in the state: row 2 keeps its base feature for the others.
    ASSERT_EQ(setShape(2, nullptr), 0);
    EXPECT_EQ(features(), "4");
    EXPECT_EQ(clvedit::one("SELECT coalesce(shape::text, 'NULL') || '|' || val FROM zel.a" +
                           reg_id_ + " WHERE id = 2"),
              "NULL|200");
    EXPECT_EQ(found(edit_, -109.8), (std::set<LONG>{}));
    EXPECT_EQ(found(sibling_, -109.8), (std::set<LONG>{2}));
    EXPECT_EQ(rowSet("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM zel.d" + reg_id_),
              (std::set<std::string>{"0|1|" + e, "0|2|" + e}));
    EXPECT_EQ(clvedit::one("SELECT state_id FROM zel.mvtables_modified WHERE registration_id = " +
                           reg_id_),
              e);

    // The state's own feature of a row, set to NULL, goes with the change.
    shape = square(-109.0);
    ASSERT_EQ(setShape(3, shape), 0);
    ZE_shape_free(shape);
    EXPECT_EQ(features(), "5");
    EXPECT_EQ(found(edit_, -109.0), (std::set<LONG>{3}));
    ASSERT_EQ(setShape(3, nullptr), 0);
    EXPECT_EQ(features(), "4");
    EXPECT_EQ(found(edit_, -109.0), (std::set<LONG>{}));
    EXPECT_EQ(found(sibling_, -109.7), (std::set<LONG>{3}));
    ZE_STREAM s = nullptr;

    // A where-delete in the state: row 1's own feature goes, the base's stays.
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_set_state64(s, edit_, 0, 0), 0);
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_vedl", u"id = 1"), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(features(), "3");
    EXPECT_EQ(stored(base_fid), "1");
    EXPECT_EQ(found(edit_, again), (std::set<LONG>{}));
    EXPECT_EQ(found(sibling_, -109.9), (std::set<LONG>{1}));
}

// A shape set in the edit state moves the row in that state only: the state
// finds it at its new place, the base and the sibling at its old one; set
// again, its version there moves once more; NULL takes a row out of the
// state's searches alone.
TEST_F(ClVeditLayer, AShapeSetInAStateMovesTheRowInThatStateOnly) {
    const std::string e = std::to_string(edit_);
    ZE_SHAPE shape = square(-109.5);
    ASSERT_EQ(setShape(1, shape), 0);
    ZE_shape_free(shape);
    EXPECT_EQ(found(edit_, -109.5), (std::set<LONG>{1}));
    EXPECT_EQ(found(edit_, -109.9), (std::set<LONG>{}));
    EXPECT_EQ(found(sibling_, -109.9), (std::set<LONG>{1}));
    EXPECT_EQ(found(sibling_, -109.5), (std::set<LONG>{}));
    EXPECT_EQ(found(0, -109.9), (std::set<LONG>{1}));
    EXPECT_EQ(found(0, -109.5), (std::set<LONG>{}));

    shape = square(-109.4);
    ASSERT_EQ(setShape(1, shape), 0);
    ZE_shape_free(shape);
    EXPECT_EQ(found(edit_, -109.4), (std::set<LONG>{1}));
    EXPECT_EQ(found(edit_, -109.5), (std::set<LONG>{}));
    EXPECT_EQ(found(0, -109.9), (std::set<LONG>{1}));
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.a" + reg_id_ + " WHERE id = 1"), "1");

    ASSERT_EQ(setShape(2, nullptr), 0);
    EXPECT_EQ(found(edit_, -109.8), (std::set<LONG>{}));
    EXPECT_EQ(found(sibling_, -109.8), (std::set<LONG>{2}));
    EXPECT_EQ(found(0, -109.8), (std::set<LONG>{2}));
    EXPECT_EQ(rowSet("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM zel.d" + reg_id_),
              (std::set<std::string>{"0|1|" + e, "0|2|" + e}));
}

// An update and a delete in the edit state whose conditions name the
// shapes' attributes (as the layer names them: on DB2 functions of the
// shape column) take the rows the state sees: the update the row the state
// moved, by its moved shape; the delete the row of that area and id; the
// base and the sibling keep both rows.
TEST_F(ClVeditLayer, EditsInAStateWhoseConditionsNameShapeAttributesTakeTheStatesRows) {
    auto attr = [&](LONG code) {
        WCHAR name[ZE_LAYER_ATTR_NAME_LEN] = {0};
        EXPECT_EQ(ZE_layer_shape_attribute_nameW(c_, u"cl_vedl", u"shape", code, name), 0);
        return std::u16string(name);
    };
    const std::u16string minx = attr(2), entity = attr(1), area = attr(10);
    auto inState = [](ZE_CONNECTION c, ZE_INT64 state) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        return s;
    };
    ZE_SHAPE shape = square(-109.5);
    ASSERT_EQ(setShape(1, shape), 0);
    ZE_shape_free(shape);

    ZE_STREAM s = inState(c_, edit_);
    const WCHAR* cols[] = {u"VAL"};
    const std::u16string moved = minx + u" > -109.6 AND " + entity + u" = 8";
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_vedl", 1, cols, moved.c_str()), 0);
    LONG v = 77;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &v), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(rowSet("SELECT id, val FROM zel.a" + reg_id_), (std::set<std::string>{"1|77"}));
    EXPECT_EQ(rowSet("SELECT id, val FROM zel.cl_vedl WHERE id = 1"),
              (std::set<std::string>{"1|100"}));

    s = inState(c_, edit_);
    const std::u16string second = area + u" > 0 AND ID = 2";
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_vedl", second.c_str()), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(found(edit_, -109.8), (std::set<LONG>{}));
    EXPECT_EQ(found(edit_, -109.5), (std::set<LONG>{1}));
    EXPECT_EQ(found(edit_, -109.7), (std::set<LONG>{3}));
    EXPECT_EQ(found(sibling_, -109.8), (std::set<LONG>{2}));
    EXPECT_EQ(found(0, -109.8), (std::set<LONG>{2}));
    EXPECT_EQ(found(0, -109.9), (std::set<LONG>{1}));
}

// A table with row locks: the lock statements of edits in a state whose
// conditions name the shapes' attributes reach them by each row's feature
// in the state (they failed with the condition as given): a delete of a row
// nobody locked takes it in the state alone, one of a row another user
// locked is refused and changes nothing. (A DB2 server keeps no row locks:
// its registration refuses them and both edits run.)
TEST_F(ClVeditLayer, RowLocksOfEditsInAStateWhoseConditionsNameShapeAttributesTakeTheirRows) {
    WCHAR name[ZE_LAYER_ATTR_NAME_LEN] = {0};
    ASSERT_EQ(ZE_layer_shape_attribute_nameW(c_, u"cl_vedl", u"shape", 10, name), 0);
    const std::u16string area = name;
    const bool locks = !zelproduct::onDb2();
    if (locks) {
        // (Row locks are given to the table before it is multiversioned.)
        ASSERT_EQ(multiversion(0), 0);
        ASSERT_EQ(ZE_registration_get_infoW(c_, u"CL_VEDL", reg_), 0);
        ASSERT_EQ(ZE_reginfo_set_rowlocks(reg_, 1), 0);
        ASSERT_EQ(ZE_registration_alter(c_, reg_), 0);
        ASSERT_EQ(multiversion(1), 0);
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.l" + reg_id_ +
                                   " (row_id, user_name) VALUES (3, 'CL_OTHER')"));
    }
    auto del = [&](const std::u16string& where) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, edit_, 0, 0), 0);
        const int rc = ZE_stream_delete_from_tableW(s, u"cl_vedl", where.c_str());
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    };
    EXPECT_EQ(del(area + u" > 0 AND ID = 2"), 0);
    EXPECT_EQ(del(area + u" > 0 AND ID = 3"), locks ? -49 : 0);
    EXPECT_EQ(found(edit_, -109.8), (std::set<LONG>{}));
    EXPECT_EQ(found(edit_, -109.7), locks ? std::set<LONG>{3} : std::set<LONG>{});
    EXPECT_EQ(found(edit_, -109.9), (std::set<LONG>{1}));
    EXPECT_EQ(found(sibling_, -109.8), (std::set<LONG>{2}));
    EXPECT_EQ(found(0, -109.8), (std::set<LONG>{2}));
    EXPECT_EQ(found(0, -109.7), (std::set<LONG>{3}));
}

// A query by a log file of every row, in a state, whose condition names a
// shape attribute reads the rows of that state whose shapes meet it: the
// row the edit state moved in the edit state only.
TEST_F(ClVeditLayer, ALogFileQueryInAStateWhoseConditionNamesAShapeAttributeReadsTheStatesRows) {
    WCHAR minx[ZE_LAYER_ATTR_NAME_LEN] = {0};
    ASSERT_EQ(ZE_layer_shape_attribute_nameW(c_, u"cl_vedl", u"shape", 2, minx), 0);
    ZE_SHAPE shape = square(-109.5);
    ASSERT_EQ(setShape(1, shape), 0);
    ZE_shape_free(shape);
    WCHAR made[226] = {0};
    ASSERT_EQ(ZE_log_make_nameW(c_, made), 0);
    ZE_LOGINFO l = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l), 0);
    ASSERT_EQ(ZE_loginfo_set_nameW(l, made), 0);
    ASSERT_EQ(ZE_loginfo_set_target_objectW(l, 1, u"CL_VEDL", nullptr), 0);
    ASSERT_EQ(ZE_loginfo_set_persistence(l, 0), 0);
    ZE_LOG fd = 0;
    ASSERT_EQ(ZE_log_open_log(c_, l, 1, &fd), 0);
    LONG ids[] = {1, 2, 3};
    ASSERT_EQ(ZE_log_add_id_list(c_, fd, 3, ids), 0);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    auto read = [&](ZE_INT64 state, const std::u16string& where) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        const WCHAR* cols[] = {u"ID"};
        WCHAR t0[] = u"CL_VEDL";
        WCHAR* tables[] = {t0};
        std::u16string text(where);
        ZE_SQL_CONSTRUCTW construct{1, tables, &text[0]};
        std::set<LONG> rows;
        EXPECT_EQ(ZE_stream_query_logfileW(s, made, 1, cols, &construct), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            rows.insert(id);
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rows;
    };
    const std::u16string moved = std::u16string(minx) + u" > -109.6";
    EXPECT_EQ(read(edit_, moved), (std::set<LONG>{1}));
    EXPECT_EQ(read(sibling_, moved), (std::set<LONG>{}));
    EXPECT_EQ(read(0, moved), (std::set<LONG>{}));
    const std::u16string west = std::u16string(minx) + u" < -109.75";
    EXPECT_EQ(read(edit_, west), (std::set<LONG>{2}));
    EXPECT_EQ(read(0, west), (std::set<LONG>{1, 2}));
    EXPECT_EQ(ZE_log_deleteW(c_, made), 0);
    ZE_loginfo_free(l);
}

// Rows with a point, a line and a polygon inserted in the edit state, one
// by one and buffered, get their features in the state's version only: a
// search in the state finds each, the base and the sibling find none.
// One stream searches the same box with the same query again and again
// while the state it reads changes between the boxes, and the edit state
// gains a row: each box reads the rows (ID, VAL) of its own state.
TEST_F(ClVeditLayer, OneStreamsBoxesInChangingStatesReadEachStatesRows) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ZE_SHAPE box = nullptr;
    ASSERT_EQ(ZE_shape_create(ref_, &box), 0);
    const ZE_ENVELOPE around{-109.95, 45.99, -109.5, 46.06};
    ASSERT_EQ(ZE_shape_generate_rectangle(&around, box), 0);
    using Rows = std::set<std::pair<LONG, LONG>>;
    auto search = [&](ZE_INT64 state) {
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        return rowsUnderFilter<LONG>(s, u"cl_vedl", nullptr, envelopeFilter(box), true);
    };
    const Rows base{{1, 100}, {2, 200}, {3, 300}};
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(search(0), base) << "round " << round;
        EXPECT_EQ(search(edit_), base) << "round " << round;
    }
    // A row of the edit state's own, inside the box.
    ZE_STREAM in = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &in), 0);
    ASSERT_EQ(ZE_stream_set_state64(in, edit_, 0, 0), 0);
    const WCHAR* cols[] = {u"VAL", u"shape"};
    ASSERT_EQ(ZE_stream_insert_tableW(in, u"cl_vedl", 2, cols), 0);
    LONG val = 4000;
    ZE_SHAPE added = square(-109.6);
    ASSERT_EQ(ZE_stream_set_integer(in, 1, &val), 0);
    ASSERT_EQ(ZE_stream_set_shape(in, 2, added), 0);
    ASSERT_EQ(ZE_stream_execute(in), 0);
    ASSERT_EQ(ZE_stream_free(in), 0);
    ZE_shape_free(added);
    for (int round = 0; round < 2; ++round) {
        const Rows edited = search(edit_);
        EXPECT_EQ(edited.size(), 4u) << "round " << round;
        EXPECT_EQ(std::count_if(edited.begin(), edited.end(),
                                [](const std::pair<LONG, LONG>& r) { return r.second == 4000; }),
                  1)
            << "round " << round;
        EXPECT_EQ(search(0), base) << "round " << round;
        EXPECT_EQ(search(sibling_), base) << "round " << round;
    }
    ZE_shape_free(box);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

TEST_F(ClVeditLayer, RowsWithShapesInsertedInAStateAreFoundInItsVersionOnly) {
    // The layer takes points as well.
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, u"cl_vedl", u"shape", l), 0);
    LONG types = 0;
    ASSERT_EQ(ZE_layerinfo_get_shape_types(l, &types), 0);
    ASSERT_EQ(ZE_layerinfo_set_shape_types(l, types | ZE_EFLAG_POINT), 0);
    ASSERT_EQ(ZE_layer_alter(c_, l), 0);
    ZE_layerinfo_free(l);
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "one by one");
        const double x = buffered ? -109.28 : -109.6;
        std::vector<ZE_SHAPE> shapes(3, nullptr);
        for (ZE_SHAPE& sh : shapes)
            ASSERT_EQ(ZE_shape_create(ref_, &sh), 0);
        ZE_POINT point{x + 0.02, 46.02};
        ASSERT_EQ(ZE_shape_generate_point(1, &point, nullptr, nullptr, shapes[0]), 0);
        ZE_POINT line[] = {{x + 0.1, 46.0}, {x + 0.15, 46.05}};
        ASSERT_EQ(ZE_shape_generate_line(2, 1, nullptr, line, nullptr, nullptr, shapes[1]), 0);
        const ZE_ENVELOPE square{x + 0.2, 46.0, x + 0.25, 46.05};
        ASSERT_EQ(ZE_shape_generate_rectangle(&square, shapes[2]), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, edit_, 0, 0), 0);
        // The row ids are left to the engine.
        const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_vedl", 3, cols), 0);
        if (buffered) {
            ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
        }
        for (LONG i = 0; i < 3; ++i) {
            LONG val = 1000 + i;
            ASSERT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 3, shapes[size_t(i)]), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << "row " << i;
        }
        if (buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
        for (ZE_SHAPE sh : shapes)
            ZE_shape_free(sh);
        for (int i = 0; i < 3; ++i) {
            const double at = x + 0.1 * i;
            EXPECT_EQ(found(edit_, at).size(), 1u) << "shape " << i;
            EXPECT_EQ(found(0, at), (std::set<LONG>{})) << "shape " << i;
            EXPECT_EQ(found(sibling_, at), (std::set<LONG>{})) << "shape " << i;
        }
    }
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.a" + reg_id_ + " WHERE val >= 1000"), "6");
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.cl_vedl WHERE val >= 1000"), "0");
    // Both streams' grid rows were written (the second stream through the
    // statement the first one left prepared): every new feature of the
    // Oracle build's feature-table layer has some.
    if (zelproduct::onDb2())
        return;
    const std::string layer =
        clvedit::one("SELECT layer_id FROM zel.layers WHERE table_name = 'CL_VEDL'");
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.a" + reg_id_ +
                           " a WHERE a.val >= 1000 AND NOT EXISTS (SELECT 1 FROM zel.s" + layer +
                           " g WHERE g.sp_fid = a.shape)"),
              "0");
}

// A version whose state moved a shape, deleted a row and added one is
// made the table's single version: the table's rows are the version's, a
// search of the table finds each shape where the version had it, and the
// layer keeps exactly the features (and grid rows) of the rows that stay.
TEST_F(ClVeditLayer, AVersionMadeTheSingleVersionKeepsItsShapesWhereItHadThem) {
    ZE_SHAPE shape = square(-109.5);
    ASSERT_EQ(setShape(1, shape), 0);
    ZE_shape_free(shape);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_set_state64(s, edit_, 0, 0), 0);
    const LONG two[] = {2};
    ASSERT_EQ(ZE_stream_delete_by_id_listW(s, u"cl_vedl", two, 1), 0);
    const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_vedl", 3, cols), 0);
    LONG val = 400;
    shape = square(-109.4);
    ASSERT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
    ASSERT_EQ(ZE_stream_set_shape(s, 3, shape), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    LONG added = 0;
    ASSERT_EQ(ZE_stream_last_inserted_row_id(s, &added), 0);
    ZE_shape_free(shape);
    ASSERT_EQ(ZE_stream_free(s), 0);

    ZE_VERSIONINFO *def = nullptr, *v = nullptr, *stored = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&def), 0);
    ASSERT_EQ(ZE_versioninfo_create(&v), 0);
    ASSERT_EQ(ZE_versioninfo_create(&stored), 0);
    ASSERT_EQ(ZE_version_get_infoW(c_, u"DEFAULT", def), 0);
    WCHAR full[ZE_VERSION_FULL_NAME_LEN];
    ZE_INT64 def_state = -1;
    ASSERT_EQ(ZE_versioninfo_get_nameW(def, full), 0);
    ASSERT_EQ(ZE_versioninfo_get_state_id64(def, &def_state), 0);
    ZE_versioninfo_free(def);
    ZE_version_deleteW(c_, u"CLVEDL_ONE");
    ASSERT_EQ(ZE_versioninfo_set_nameW(v, u"CLVEDL_ONE"), 0);
    ASSERT_EQ(ZE_versioninfo_set_parent_nameW(v, full), 0);
    ASSERT_EQ(ZE_versioninfo_set_state_id64(v, def_state), 0);
    ASSERT_EQ(ZE_version_create(c_, v, FALSE, stored), 0);
    ASSERT_EQ(ZE_version_change_state64(c_, stored, edit_), 0);
    ZE_versioninfo_free(v);
    ZE_versioninfo_free(stored);

    const std::set<LONG> none;
    ASSERT_EQ(found(edit_, -109.5), (std::set<LONG>{1}));
    ASSERT_EQ(found(0, -109.8), (std::set<LONG>{2}));
    EXPECT_EQ(ZE_registration_make_single_versionW(c_, u"CLVEDL_ONE", u"CL_VEDL"), 0);
    EXPECT_EQ(ZE_version_deleteW(c_, u"CLVEDL_ONE"), 0);
    EXPECT_EQ(clvedit::one("SELECT string_agg(id || '|' || val, ',' ORDER BY id) FROM zel.cl_vedl"),
              "1|100,3|300," + std::to_string(added) + "|400");
    EXPECT_EQ(clvedit::one(
                  "SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename IN ('a" +
                  reg_id_ + "', 'd" + reg_id_ + "')"),
              "0");
    // Searched as a plain table now.
    EXPECT_EQ(found(0, -109.5), (std::set<LONG>{1}));
    EXPECT_EQ(found(0, -109.9), none);
    EXPECT_EQ(found(0, -109.8), none);
    EXPECT_EQ(found(0, -109.7), (std::set<LONG>{3}));
    EXPECT_EQ(found(0, -109.4), (std::set<LONG>{added}));
    if (zelproduct::onDb2())
        return; // (a DB2 layer keeps each shape in its row)
    // No feature or grid row without its row, no row without its feature.
    const std::string f = "zel.f" + layer_, g = "zel.s" + layer_;
    EXPECT_EQ(
        clvedit::one("SELECT count(*) FROM " + f +
                     " x WHERE NOT EXISTS (SELECT 1 FROM zel.cl_vedl t WHERE t.shape = x.fid)"),
        "0");
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM zel.cl_vedl t WHERE NOT EXISTS (SELECT 1 FROM " +
                           f + " x WHERE x.fid = t.shape)"),
              "0");
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM " + g + " y WHERE NOT EXISTS (SELECT 1 FROM " + f +
                           " x WHERE x.fid = y.sp_fid)"),
              "0");
}

namespace {

// The documents "id|text" ("id|-" without one) that a stream in the state
// reads from cl_ved.
std::set<std::string> documentsIn(ZE_CONNECTION c, ZE_INT64 state) {
    ZE_STREAM s = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &s), 0);
    EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
    ZE_QUERYINFO qi = nullptr;
    EXPECT_EQ(ZE_queryinfo_create(&qi), 0);
    WCHAR t0[] = u"CL_VED", c0[] = u"ID", c1[] = u"DOC";
    WCHAR* tables[] = {t0};
    WCHAR* names[] = {c0, c1};
    EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 2, names), 0);
    EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
    EXPECT_EQ(ZE_stream_query_with_info(s, qi), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    std::set<std::string> out;
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ZE_XMLDOCHANDLE h = nullptr;
        EXPECT_EQ(ZE_xmldoc_create(&h), 0);
        const int got = ZE_stream_get_xml(s, 2, &h->stored);
        std::string text = "-";
        if (got != -1004) {
            EXPECT_EQ(got, 0) << id;
            LONG length = 0;
            EXPECT_EQ(ZE_xmldoc_get_length(h, &length), 0);
            text.assign(size_t(length), '\0');
            EXPECT_EQ(ZE_xmldoc_get_text(h, text.data()), 0);
        }
        ZE_xmldoc_free(h);
        out.insert(std::to_string(id) + "|" + text);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_queryinfo_free(qi);
    return out;
}

void dropXmlColumns() {
    zelclient::raw(
        "DO $$DECLARE r record; BEGIN FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN "
        "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'zel' AND c.relkind IN ('r', "
        "'S') AND (c.relname LIKE 'zel_xml_doc%' OR c.relname LIKE 'zel_xml_idx%' OR c.relname "
        "LIKE 'xml_doc%_id_generator' OR c.relname LIKE 'xml_idx%_id_generator') ORDER BY "
        "c.relkind DESC LOOP EXECUTE "
        "format('DROP %s IF EXISTS zel.%I CASCADE', CASE r.relkind WHEN 'S' THEN 'SEQUENCE' ELSE "
        "'TABLE' END, r.relname); END LOOP; END$$");
    zelclient::raw("DELETE FROM zel.zel_xml_columns");
}

// The XML column cl_ved.doc made: its id, or 0.
LONG xmlColumn(ZE_CONNECTION c) {
    ZE_XMLCOLUMNINFO col = nullptr;
    EXPECT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    LONG id = 0;
    if (ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_ved", u"doc") != 0 ||
        ZE_xmlcolumn_create(c, col) != 0 ||
        ZE_xmlcolumn_get_infoW(c, u"cl_ved", u"DOC", col) != 0 ||
        ZE_xmlcolumninfo_get_id(col, &id) != 0)
        id = 0;
    ZE_xmlcolumninfo_free(col);
    return id;
}

// A stream column set to a document (null: NULL).
int setDocument(ZE_STREAM s, SHORT column, const std::string* text) {
    if (text == nullptr)
        return ZE_stream_set_xml(s, column, nullptr);
    ZE_XMLDOCHANDLE h = nullptr;
    int rc = ZE_xmldoc_create(&h);
    if (rc == 0)
        rc = ZE_xmldoc_set_text(h, static_cast<LONG>(text->size()), text->data());
    if (rc == 0)
        rc = ZE_stream_set_xml(s, column, &h->stored);
    ZE_xmldoc_free(h);
    return rc;
}

} // namespace

// Documents of an XML column edited in a state and its child: a row that
// gets a document in a state gets a new one for its version, the state's
// own version has its document changed in place, the child's change and
// its NULL leave the parent's documents alone, and the child's delete of
// its own version takes that version's document away; the base rows and
// the sibling state keep theirs, and every stored document is some row's.
TEST_F(ClVedit, XmlDocumentsEditedInAStateStayWithTheirVersions) {
    dropXmlColumns();
    const LONG column_id = xmlColumn(c_);
    ASSERT_GT(column_id, 0);
    const std::string docA = "<road><name>A</name></road>",
                      docB = "<?xml version=\"1.0\"?><road lanes=\"2\"><name>B</name></road>",
                      docC = "<road><name>C &amp; D</name></road>";
    const auto set = setDocument;
    const WCHAR* both[] = {u"VAL", u"DOC"};
    const WCHAR* docOnly[] = {u"DOC"};
    LONG v = 11;
    // A state: rows 1 and 2 get a document each.
    const ZE_INT64 parent = child();
    ASSERT_GT(parent, 0);
    ZE_STREAM s = inState(c_, parent);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_ved", 2, both, u"id IN (1, 2)"), 0);
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &v), 0);
    ASSERT_EQ(set(s, 2, &docA), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    // Row 2 is the state's own now: its document changes in place.
    s = inState(c_, parent);
    LONG fid = 2;
    ASSERT_EQ(ZE_stream_update_rowW(s, u"cl_ved", &fid, 1, docOnly), 0);
    ASSERT_EQ(set(s, 1, &docC), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    const std::string docs = "zel.zel_xml_doc" + std::to_string(column_id);
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM " + docs), "2");

    // A child of the state: row 1 a new document, row 2 NULL, then its own
    // row 1 deleted.
    ASSERT_EQ(ZE_state_close64(c_, parent), 0);
    const ZE_INT64 kid = child(parent);
    ASSERT_GT(kid, 0);
    s = inState(c_, kid);
    ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_ved", 1, 1, docOnly), 0);
    ASSERT_EQ(set(s, 1, &docB), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    s = inState(c_, kid);
    ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_ved", 2, 1, docOnly), 0);
    ASSERT_EQ(set(s, 1, nullptr), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    const std::set<std::string> before = {"1|" + docB, "2|-", "3|-", "4|-"};
    EXPECT_EQ(documentsIn(c_, kid), before);
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM " + docs), "3");
    s = inState(c_, kid);
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_ved", u"id = 1"), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);

    EXPECT_EQ(documentsIn(c_, parent),
              (std::set<std::string>{"1|" + docA, "2|" + docC, "3|-", "4|-"}));
    EXPECT_EQ(documentsIn(c_, kid), (std::set<std::string>{"2|-", "3|-", "4|-"}));
    const std::set<std::string> none = {"1|-", "2|-", "3|-", "4|-"};
    EXPECT_EQ(documentsIn(c_, sibling_), none);
    EXPECT_EQ(documentsIn(c_, 0), none);
    // No document without a row, no row without its document.
    EXPECT_EQ(clvedit::one("SELECT count(*) FROM " + docs), "2");
    EXPECT_EQ(clvedit::one(
                  "SELECT count(*) FROM (SELECT doc FROM zel.cl_ved UNION SELECT doc FROM zel.a" +
                  reg_id_ + ") r JOIN " + docs + " d ON d.zel_xml_id = r.doc"),
              "2");
    dropXmlColumns();
}

// Each state operation on a multiversion table with an XML column (and
// making a version the single version) leaves exactly the documents that
// some row of the table or its adds table still refers to: the documents of
// the versions it removes go, those that another row or version shares
// stay. The states: P (a closed child of the base)
// gave rows 1 and 2 a document each; K (its open child) gave row 1 another
// and deleted row 2.
TEST_F(ClVedit, EveryStateOperationLeavesExactlyTheDocumentsSomeRowRefersTo) {
    dropXmlColumns();
    const LONG column_id = xmlColumn(c_);
    ASSERT_GT(column_id, 0);
    const std::string docs = "zel.zel_xml_doc" + std::to_string(column_id);
    const std::string adds = "zel.a" + reg_id_, deletes = "zel.d" + reg_id_;
    const std::string docA = "<road><name>A</name></road>", docB = "<road><name>B</name></road>";
    auto setDoc = [](ZE_STREAM s, const std::string& text) { return setDocument(s, 1, &text); };
    const WCHAR* docOnly[] = {u"DOC"};
    // The stored documents' ids, and the ids some base or adds row names.
    auto stored = [&] { return rowSet("SELECT zel_xml_id FROM " + docs); };
    auto referenced = [&] {
        // (the adds table goes when the table is made single-version)
        const bool versioned =
            clvedit::one("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND "
                         "tablename = '" +
                         adds.substr(4) + "'") == "1";
        return rowSet("SELECT doc FROM zel.cl_ved WHERE doc IS NOT NULL" +
                      (versioned ? " UNION SELECT doc FROM " + adds + " WHERE doc IS NOT NULL"
                                 : std::string()));
    };

    struct Case {
        const char* what;
        // The operation, given the two states.
        std::function<int(ZE_INT64 p, ZE_INT64 k)> run;
        // The documents K (or, when K is gone, the base state) reads after.
        std::set<std::string> seen;
        bool k_gone;
    };
    auto moveVersion = [&](const WCHAR* name, ZE_INT64 state) {
        ZE_VERSIONINFO* v = nullptr;
        int rc = ZE_versioninfo_create(&v);
        if (rc == 0)
            rc = ZE_version_get_infoW(c_, name, v);
        if (rc == 0)
            rc = ZE_version_change_state64(c_, v, state);
        ZE_versioninfo_free(v);
        return rc;
    };
    const std::set<std::string> kNone = {"1|-", "2|-", "3|-", "4|-"};
    const std::set<std::string> kKeep = {"1|" + docB, "3|-", "4|-"};
    const LONG one_row[] = {1};
    // A stream in state k doing its row edit on row 1.
    auto onRow = [&](ZE_INT64 k, int (*edit)(ZE_STREAM, const WCHAR*, const LONG*, LONG)) {
        ZE_STREAM s = inState(c_, k);
        const int rc = edit(s, u"cl_ved", one_row, 1);
        ZE_stream_free(s);
        return rc;
    };
    const Case cases[] = {
        // First, while the base state has no other branches than the
        // fixture's (given up here): a trim from the base takes every branch.
        {"make the child the base",
         [&](ZE_INT64, ZE_INT64 k) {
             // The versions leave the base state and the fixture's.
             int rc = moveVersion(u"DEFAULT", k);
             if (rc == 0)
                 rc = moveVersion(u"CLVED_EDIT", k);
             for (ZE_INT64 other : {edit_, sibling_})
                 if (rc == 0)
                     rc = ZE_state_delete64(c_, other);
             if (rc == 0 && !zelclient::raw("DELETE FROM zel.state_lineages WHERE lineage_name = " +
                                            std::string(kClosed) +
                                            "; DELETE FROM zel.states WHERE state_id = " + kClosed))
                 rc = -1;
             if (rc == 0)
                 rc = ZE_state_trim_tree64(c_, 0, k);
             const int back = moveVersion(u"DEFAULT", 0);
             return rc != 0 ? rc : back;
         },
         kKeep, false},
        {"remove the child state", [&](ZE_INT64, ZE_INT64 k) { return ZE_state_delete64(c_, k); },
         kNone, true},
        {"remove both states",
         [&](ZE_INT64 p, ZE_INT64 k) {
             const int rc = ZE_state_delete64(c_, k);
             return rc != 0 ? rc : ZE_state_delete64(c_, p);
         },
         kNone, true},
        {"trim the parent into the child",
         [&](ZE_INT64 p, ZE_INT64 k) { return ZE_state_trim_tree64(c_, p, k); }, kKeep, false},
        {"save the child to the base",
         [&](ZE_INT64, ZE_INT64 k) {
             // The table is one its states are saved to the base for.
             int rc = ZE_registration_get_infoW(c_, u"CL_VED", reg_);
             if (rc == 0)
                 rc = ZE_reginfo_set_base_save(reg_, 1);
             if (rc == 0)
                 rc = ZE_registration_alter(c_, reg_);
             // Within the client's transaction.
             if (rc == 0)
                 rc = ZE_connection_start_transaction(c_);
             if (rc == 0)
                 rc = ZE_state_save_to_base64(c_, k, FALSE);
             const int ended = rc == 0 ? ZE_connection_commit_transaction(c_)
                                       : ZE_connection_rollback_transaction(c_);
             return rc != 0 ? rc : ended;
         },
         kKeep, false},
        {"compress the tree",
         [&](ZE_INT64, ZE_INT64 k) {
             // A version at the child keeps it; the parent folds into it.
             const int rc = moveVersion(u"CLVED_EDIT", k);
             return rc != 0 ? rc : ZE_state_compress_tree(c_);
         },
         kKeep, false},
        {"delete the child's own version by its id",
         [&](ZE_INT64, ZE_INT64 k) { return onRow(k, ZE_stream_delete_by_id_listW); },
         {"3|-", "4|-"},
         false},
        {"restore the child's row",
         [&](ZE_INT64, ZE_INT64 k) { return onRow(k, ZE_stream_restore_rowsW); },
         {"1|" + docA, "3|-", "4|-"},
         false},
        {"restore the row from the lineage",
         [&](ZE_INT64, ZE_INT64 k) {
             return onRow(k, ZE_stream_restore_rows_from_lineage_by_rowidW);
         },
         {"1|" + docA, "3|-", "4|-"},
         false},
        {"copy the base's row into the child",
         [&](ZE_INT64, ZE_INT64 k) {
             ZE_STREAM s = nullptr;
             int rc = ZE_stream_create(c_, &s);
             if (rc == 0)
                 rc = ZE_stream_set_state64(s, k, 0, 1);
             if (rc == 0)
                 rc = ZE_stream_copy_state_rowsW(s, u"cl_ved", one_row, 1);
             ZE_stream_free(s);
             return rc;
         },
         {"1|-", "3|-", "4|-"},
         false},
        // Last, since the table is then no longer multiversioned: the
        // child's version becomes the table's only rows.
        {"make the child's version the single version",
         [&](ZE_INT64, ZE_INT64 k) {
             const int rc = moveVersion(u"CLVED_EDIT", k);
             return rc != 0 ? rc
                            : ZE_registration_make_single_versionW(c_, u"CLVED_EDIT", u"CL_VED");
         },
         kKeep, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The base rows without documents, and the two states afresh.
        ASSERT_TRUE(zelclient::raw("UPDATE zel.cl_ved SET doc = NULL; DELETE FROM " + adds +
                                   "; DELETE FROM " + deletes + "; DELETE FROM " + docs));
        ASSERT_TRUE(zelclient::raw(
            "DELETE FROM zel.cl_ved WHERE id > 4; INSERT INTO zel.cl_ved (id, val) "
            "SELECT i, i * 10 FROM generate_series(1, 4) i WHERE i NOT IN (SELECT id "
            "FROM zel.cl_ved)"));
        const ZE_INT64 p = child();
        ASSERT_GT(p, 0);
        for (LONG row : {1, 2}) {
            ZE_STREAM s = inState(c_, p);
            ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_ved", row, 1, docOnly), 0);
            ASSERT_EQ(setDoc(s, docA), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0);
            EXPECT_EQ(ZE_stream_free(s), 0);
        }
        ASSERT_EQ(ZE_state_close64(c_, p), 0);
        const ZE_INT64 kid = child(p);
        ASSERT_GT(kid, 0);
        ZE_STREAM s = inState(c_, kid);
        ASSERT_EQ(ZE_stream_set_rowW(s, u"cl_ved", 1, 1, docOnly), 0);
        ASSERT_EQ(setDoc(s, docB), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(ZE_stream_free(s), 0);
        s = inState(c_, kid);
        const LONG two[] = {2};
        EXPECT_EQ(ZE_stream_delete_by_id_listW(s, u"cl_ved", two, 1), 0);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ASSERT_EQ(stored().size(), 3u);
        ASSERT_EQ(documentsIn(c_, kid), kKeep);

        ASSERT_EQ(k.run(p, kid), 0);
        EXPECT_EQ(documentsIn(c_, k.k_gone ? 0 : kid), k.seen);
        // The saved state's documents are the base table's now.
        if (std::string(k.what) == "save the child to the base") {
            EXPECT_EQ(documentsIn(c_, 0), kKeep);
            EXPECT_EQ(clvedit::one("SELECT count(*) FROM " + adds), "0");
        }
        EXPECT_EQ(stored(), referenced());
        if (HasFatalFailure())
            break;
    }
    dropXmlColumns();
}

namespace clvedit {

// Row locks of a multiversioned table are taken in a state: the rows the
// state sees (a base row, a row the state added) are locked by their ids;
// a row the state does not see is refused with its id; no state, a closed
// state and another user's state are refused before anything is written.
TEST_F(ClVedit, RowLocksAreTakenInAStateOnTheRowsItSees) {
    ASSERT_NO_FATAL_FAILURE(lockRows("(4, 'ZEL')"));
    if (!zelproduct::onDb2())
        raw("DELETE FROM zel.l" + reg_id_);
    ZE_STREAM s = inState(c_, edit_);
    std::vector<LONG> added;
    ASSERT_EQ(insert(s, {50}, &added), 0);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(ZE_stream_free(s), 0);
    if (zelproduct::onDb2()) {
        LONG failed = -1;
        const LONG seen_ids[] = {2, added[0]};
        EXPECT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_VED", 2, seen_ids, edit_, &failed), -1008);
        EXPECT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_VED", 2, seen_ids, -1, &failed), -1008);
        EXPECT_EQ(ZE_table_remove_rowlocks64W(c_, u"CL_VED", 2, seen_ids, edit_, &failed), -1008);
        return;
    }
    auto held = [&] { return rowSet("SELECT row_id FROM zel.l" + reg_id_); };
    LONG failed = -1;
    const LONG seen_ids[] = {2, added[0]};
    ASSERT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_VED", 2, seen_ids, edit_, &failed), 0)
        << c_->last_error.zel_error;
    EXPECT_EQ(held(), (std::set<std::string>{"2", std::to_string(added[0])}));
    // The sibling does not see the edit state's row.
    const LONG theirs[] = {added[0]};
    EXPECT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_VED", 1, theirs, sibling_, &failed), -22);
    EXPECT_EQ(failed, added[0]);
    const LONG one_row[] = {3};
    struct Case {
        const char* what;
        ZE_INT64 state;
        int code;
    };
    const Case cases[] = {{"no state", -1, -181}, {"a closed state", std::stoll(kClosed), -175}};
    for (const Case& k : cases) {
        EXPECT_EQ(ZE_table_add_rowlocks64W(c_, u"CL_VED", 1, one_row, k.state, &failed), k.code)
            << k.what;
        EXPECT_EQ(ZE_table_remove_rowlocks64W(c_, u"CL_VED", 1, one_row, k.state, &failed), k.code)
            << k.what;
    }
    // Another user with every right on the table, in the owner's open state.
    ASSERT_TRUE(raw("GRANT ALL ON zel.cl_ved TO alice"));
    zelclient::Connected alice = zelclient::connectThrough(*listener_, zelclient::Road::Tcp,
                                                           u"alice", insttest::passwordOf("alice"));
    ASSERT_EQ(alice.rc, 0);
    EXPECT_EQ(ZE_table_add_rowlocks64W(alice.c, u"ZEL.CL_VED", 1, one_row, edit_, &failed), -25);
    ZE_connection_free(alice.c);
    EXPECT_EQ(held(), (std::set<std::string>{"2", std::to_string(added[0])}));
    // Given back in the state they were taken in.
    ASSERT_EQ(ZE_table_remove_rowlocks64W(c_, u"CL_VED", 2, seen_ids, edit_, &failed), 0);
    EXPECT_EQ(held(), std::set<std::string>{});
}

// Row locks of a multiversion table hold in a state: an update or delete in
// the state that reaches a row another user locked is refused and changes
// nothing the state sees; a delete of rows nobody else locked takes this
// user's locks with it.
TEST_F(ClVedit, RowLocksHoldForEditsInAState) {
    ASSERT_NO_FATAL_FAILURE(lockRows("(2, 'CL_OTHER'), (3, 'ZEL'), (4, 'ZEL')"));
    const std::string locks = "zel.l" + reg_id_;
    const WCHAR* cols[] = {u"VAL"};
    // An update in the state (`start` sets it up) writing VAL = `v`.
    const auto updateTo = [&](LONG v, std::function<int(ZE_STREAM)> start) {
        ZE_STREAM s = inState(c_, edit_);
        int rc = start(s);
        if (rc == 0)
            rc = ZE_stream_set_integer(s, 1, &v);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    };
    const auto update = [&](const WCHAR* where) {
        return updateTo(
            99, [&](ZE_STREAM s) { return ZE_stream_update_tableW(s, u"cl_ved", 1, cols, where); });
    };
    const auto updateRow = [&](LONG row) {
        LONG fid = row;
        return updateTo(
            98, [&](ZE_STREAM s) { return ZE_stream_update_rowW(s, u"cl_ved", &fid, 1, cols); });
    };
    const auto del = [&](std::function<int(ZE_STREAM)> call) {
        ZE_STREAM s = inState(c_, edit_);
        const int rc = call(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    };
    const LONG two[] = {1, 2};
    const struct {
        const char* what;
        std::function<int()> edit;
    } refused[] = {
        {"delete of a row",
         [&] { return del([](ZE_STREAM s) { return ZE_stream_delete_rowW(s, u"cl_ved", 2); }); }},
        {"delete by ids",
         [&] {
             return del(
                 [&](ZE_STREAM s) { return ZE_stream_delete_by_id_listW(s, u"cl_ved", two, 2); });
         }},
        {"delete by clause",
         [&] {
             return del([](ZE_STREAM s) {
                 return ZE_stream_delete_from_tableW(s, u"cl_ved", u"val < 25");
             });
         }},
        {"update by clause", [&] { return update(u"val = 20"); }},
        {"update-row", [&] { return updateRow(2); }},
    };
    // (On DB2 nobody holds a lock: only the edits of rows nobody locked
    // below are run.)
    const bool db2 = zelproduct::onDb2();
    for (const auto& k : refused) {
        if (db2)
            break;
        EXPECT_EQ(k.edit(), -49) << k.what;
        EXPECT_EQ(seen(edit_), kBase) << k.what;
    }
    if (!db2) {
        EXPECT_EQ(rowSet("SELECT row_id FROM " + locks), (std::set<std::string>{"2", "3", "4"}));
    }

    // Rows nobody else locked.
    EXPECT_EQ(del([](ZE_STREAM s) { return ZE_stream_delete_rowW(s, u"cl_ved", 3); }), 0);
    EXPECT_EQ(update(u"id = 1"), 0);
    EXPECT_EQ(updateRow(4), 0);
    EXPECT_EQ(
        del([](ZE_STREAM s) { return ZE_stream_delete_from_tableW(s, u"cl_ved", u"val = 98"); }),
        0);
    EXPECT_EQ(read(edit_), (std::set<std::string>{"1|99", "2|20"}));
    EXPECT_EQ(seen(edit_), (std::set<std::string>{"1|99", "2|20"}));
    EXPECT_EQ(base(), kBase);
    if (!db2) {
        EXPECT_EQ(rowSet("SELECT row_id FROM " + locks), (std::set<std::string>{"2"}));
    }
}

} // namespace clvedit

namespace clvedit {

// In a state, update and delete streams whose clause takes bound values
// check the locks of the rows each execution's values select as the state
// sees them: an execution reaching another user's lock is refused and
// changes nothing, the next one changes exactly its rows and takes (update,
// locking on update) or gives back (delete) this user's locks of them.
TEST_F(ClVedit, BoundEditsInAStateCheckTheLocksOfEachExecutionsRows) {
    ASSERT_NO_FATAL_FAILURE(lockRows("(2, 'CL_OTHER')"));
    const std::string locks = "SELECT row_id || '|' || user_name FROM zel.l" + reg_id_;
    const WCHAR* cols[] = {u"VAL"};
    LONG a = 0, b = 0, v = 99;
    SHORT ind[2] = {2, 2};
    ZE_STREAM up = inState(c_, edit_);
    ASSERT_EQ(ZE_stream_set_rowlocking(up, 0x4), 0); // lock on update
    ASSERT_EQ(ZE_stream_update_tableW(up, u"cl_ved", 1, cols, u"val > ?"), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(up, 1, ZE_INT32_TYPE, 0, &a, &ind[0]), 0);
    ZE_STREAM del = inState(c_, edit_);
    ASSERT_EQ(ZE_stream_delete_tableW(del, u"cl_ved", u"id = ? OR val = ?"), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(del, 1, ZE_INT32_TYPE, 0, &a, &ind[0]), 0);
    ASSERT_EQ(ZE_stream_set_dynamic_bindW(del, 2, ZE_INT32_TYPE, 0, &b, &ind[1]), 0);
    const auto update = [&](LONG above) {
        a = above;
        int rc = ZE_stream_set_integer(up, 1, &v);
        return rc != 0 ? rc : ZE_stream_execute(up);
    };
    const auto remove = [&](LONG id, LONG val) {
        a = id, b = val;
        return ZE_stream_execute(del);
    };

    if (zelproduct::onDb2()) {
        // No lock is in the way of an execution, nor taken by it: each
        // changes the rows its values select as the state sees them.
        EXPECT_EQ(update(15), 0);
        EXPECT_EQ(seen(edit_), (std::set<std::string>{"1|10", "2|99", "3|99", "4|99"}));
        EXPECT_EQ(remove(1, 20), 0);
        EXPECT_EQ(seen(edit_), (std::set<std::string>{"2|99", "3|99", "4|99"}));
        EXPECT_EQ(remove(2, 99), 0);
        EXPECT_EQ(seen(edit_), std::set<std::string>{});
        EXPECT_EQ(read(edit_), std::set<std::string>{});
        EXPECT_EQ(base(), kBase);
        EXPECT_EQ(seen(sibling_), kBase);
        EXPECT_EQ(ZE_stream_free(up), 0);
        EXPECT_EQ(ZE_stream_free(del), 0);
        return;
    }
    EXPECT_EQ(update(15), -49);
    EXPECT_EQ(seen(edit_), kBase);
    EXPECT_EQ(rowSet(locks), (std::set<std::string>{"2|CL_OTHER"}));
    EXPECT_EQ(update(25), 0);
    EXPECT_EQ(seen(edit_), (std::set<std::string>{"1|10", "2|20", "3|99", "4|99"}));
    EXPECT_EQ(rowSet(locks), (std::set<std::string>{"2|CL_OTHER", "3|ZEL", "4|ZEL"}));

    EXPECT_EQ(remove(1, 20), -49);
    EXPECT_EQ(seen(edit_), (std::set<std::string>{"1|10", "2|20", "3|99", "4|99"}));
    EXPECT_EQ(rowSet(locks), (std::set<std::string>{"2|CL_OTHER", "3|ZEL", "4|ZEL"}));
    EXPECT_EQ(remove(1, 99), 0);
    EXPECT_EQ(seen(edit_), (std::set<std::string>{"2|20"}));
    EXPECT_EQ(read(edit_), (std::set<std::string>{"2|20"}));
    EXPECT_EQ(rowSet(locks), (std::set<std::string>{"2|CL_OTHER"}));
    EXPECT_EQ(base(), kBase);
    EXPECT_EQ(seen(sibling_), kBase);
    EXPECT_EQ(ZE_stream_free(up), 0);
    EXPECT_EQ(ZE_stream_free(del), 0);
}

} // namespace clvedit

namespace clvedit {

// A query of a multiversion table in a state keeps its XPath constraint: the
// rows the state reads (through the table's version filter) whose documents
// the expression selects.
TEST_F(ClVedit, AQueryInAStateKeepsItsXpathConstraint) {
    dropXmlColumns();
    ASSERT_EQ(alter(0), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ZE_XMLINDEXINFO x = nullptr;
    ZE_XMLTAGINFO tag = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlindexinfo_create(&x), 0);
    ASSERT_EQ(ZE_xmltaginfo_create(&tag), 0);
    ASSERT_EQ(ZE_xmlindexinfo_set_nameW(x, u"cl_ved_doc"), 0);
    ASSERT_EQ(ZE_xmlindexinfo_set_type(x, 2), 0);
    ASSERT_EQ(ZE_xmltaginfo_set_nameW(tag, u"/road/name"), 0);
    ASSERT_EQ(ZE_xmltaginfo_set_data_type(tag, 3), 0);
    ASSERT_EQ(ZE_xmlindexinfo_add_tag(x, tag), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_ved", u"doc"), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c_, col), 0);
    ZE_xmltaginfo_free(tag);
    ZE_xmlindexinfo_free(x);
    ZE_xmlcolumninfo_free(col);
    const WCHAR* docOnly[] = {u"DOC"};
    const char* const names[] = {"A", "B", "B"};
    for (int id = 1; id <= 3; ++id) {
        const std::string text = std::string("<road><name>") + names[id - 1] + "</name></road>";
        const std::u16string where = u"id = " + std::u16string(1, char16_t(u'0' + id));
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_ved", 1, docOnly, where.c_str()), 0);
        ASSERT_EQ(setDocument(s, 1, &text), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << id;
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    ASSERT_EQ(alter(1), 0);
    auto query = [&](ZE_INT64 state, const char16_t* xpath) {
        std::vector<LONG> ids;
        ZE_QUERYINFO qi = nullptr;
        EXPECT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"ID";
        WCHAR* cols[] = {c0};
        WCHAR t0[] = u"CL_VED";
        WCHAR* tables[] = {t0};
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 1, cols), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(qi, u"CL_VED", u"DOC", xpath), 0);
        ZE_STREAM q = inState(c_, state);
        int rc = ZE_stream_query_with_info(q, qi);
        if (rc == 0)
            rc = ZE_stream_execute(q);
        EXPECT_EQ(rc, 0);
        while (rc == 0 && ZE_stream_fetch(q) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            ids.push_back(id);
        }
        EXPECT_EQ(ZE_stream_free(q), 0);
        ZE_queryinfo_free(qi);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(query(edit_, u"/road[name = 'b']"), (std::vector<LONG>{2, 3}));
    EXPECT_EQ(query(sibling_, u"/road[name = 'A']"), (std::vector<LONG>{1}));
    EXPECT_EQ(query(edit_, u"/road/name"), (std::vector<LONG>{1, 2, 3}));
    EXPECT_EQ(query(edit_, u"/road[name = 'c']"), (std::vector<LONG>{}));
    dropXmlColumns();
}

} // namespace clvedit
