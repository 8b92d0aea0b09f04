// Versioned reads from the client through the listener and the server: a
// multiversioned table whose states hold edits is read by a stream in each
// state of a tree with branches, in the state of a named version and in
// the DEFAULT version's, with and without a where clause, and as a
// difference between two states. The rows are checked against a reference
// replayed from the states' edits (VersionedTableTestEnv.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ClStreamFixture.h"
#include "VersionedTableTestEnv.h"
#include "ZelClientEnv.h"
#include "zel_schema.h"
#include "zel_storage.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zellogapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"
#include "zelversionapi.h"

namespace clvread {

using zelclient::raw;

std::string one(const std::string& sql) {
    std::string out;
    for (const std::string& row : zelclient::rows(sql))
        out += (out.empty() ? "" : ";") + row;
    return out;
}

// The state tree: two lineages from the base through 9301, one straight
// from the base.
constexpr vertest::TreeState kTree[] = {{0, 0, 0},          {9301, 0, 9301},    {9302, 9301, 9301},
                                        {9303, 9301, 9303}, {9304, 9302, 9301}, {9305, 9303, 9303},
                                        {9306, 0, 9306},    {9307, 9304, 9301}};
// Base rows 1..6; each version's value is row * 100 + the state that wrote it.
constexpr vertest::Edit kEdits[] = {
    {9301, vertest::kUpdate, 1},  {9301, vertest::kInsert, 10}, {9301, vertest::kDelete, 2},
    {9302, vertest::kDelete, 10}, {9302, vertest::kUpdate, 1},  {9302, vertest::kDelete, 3},
    {9302, vertest::kInsert, 2},  {9304, vertest::kInsert, 3},  {9304, vertest::kUpdate, 2},
    {9303, vertest::kDelete, 1},  {9303, vertest::kInsert, 11}, {9303, vertest::kUpdate, 5},
    {9305, vertest::kDelete, 11}, {9305, vertest::kDelete, 4},  {9305, vertest::kUpdate, 5},
    {9306, vertest::kUpdate, 6},  {9306, vertest::kDelete, 5},  {9307, vertest::kDelete, 2},
    {9307, vertest::kInsert, 12}};
constexpr int32_t kBaseRows = 6;

using IdVal = std::pair<int32_t, int32_t>;

// Fetches the stream's rows (id, val) into *rows, each once; the fetch's
// last answer (ZE_FINISHED at the end).
int fetchIdVals(ZE_STREAM s, std::set<IdVal>* rows) {
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0, val = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
        EXPECT_TRUE(rows->emplace(id, val).second) << "row " << id << " read twice";
    }
    return rc;
}

std::set<IdVal> idVals(const vertest::ReplayModel::Visible& rows) {
    std::set<IdVal> out;
    for (const auto& [row, v] : rows)
        out.emplace(row, v.first);
    return out;
}

// The lineage of a state from the base down, the state included.
std::vector<int64_t> lineageOf(int64_t id) {
    std::vector<int64_t> l = vertest::ancestorsOf(kTree, id);
    if (id != 0)
        l.push_back(id);
    return l;
}

// A source and a difference state: the common ancestor of their lineages
// and the states of each lineage below it.
struct Pair {
    int64_t source, diff, ancestor = 0;
    std::set<int64_t> SS, DS;
    Pair(int64_t s, int64_t d) : source(s), diff(d) {
        const std::vector<int64_t> ls = lineageOf(s), ld = lineageOf(d);
        for (size_t i = 0; i < ls.size() && i < ld.size() && ls[i] == ld[i]; ++i)
            ancestor = ls[i];
        for (int64_t x : ls)
            if (x > ancestor)
                SS.insert(x);
        for (int64_t x : ld)
            if (x > ancestor)
                DS.insert(x);
    }
};

// The replayed difference of a client's difference type: rows the source
// has as the common ancestor had them and the difference state deleted
// (2); versions the source's part added in place of another and kept (9);
// versions the source's part deleted and did not add again (10).
std::set<IdVal> replayedDifference(LONG type, const Pair& p, const vertest::ReplayModel& m) {
    const auto& vs = m.seen.at(p.source);
    const auto& vd = m.seen.at(p.diff);
    const auto& vc = m.seen.at(p.ancestor);
    std::set<IdVal> out;
    if (type == 2) {
        for (const auto& [row, v] : vs) {
            auto c = vc.find(row);
            if (c != vc.end() && c->second == v && vd.count(row) == 0)
                out.emplace(row, v.first);
        }
    } else if (type == 9) {
        for (const auto& [row, value, t] : m.adds) {
            if (!p.SS.count(t))
                continue;
            bool replaced = false, gone = false;
            for (const auto& [v, r, at] : m.deletes) {
                replaced = replaced || (r == row && p.SS.count(at));
                gone = gone || (r == row && v == t && p.SS.count(at));
            }
            if (replaced && !gone)
                out.emplace(row, value);
        }
    } else if (type == 10) {
        for (const auto& [v, row, at] : m.deletes) {
            if (!p.SS.count(at))
                continue;
            bool again = false;
            for (const auto& [r, value, t] : m.adds)
                again = again || (r == row && p.SS.count(t) && t >= at);
            if (!again) {
                int32_t value = row * 100;
                for (const auto& [r, val, t] : m.adds)
                    if (r == row && t == v)
                        value = val;
                out.emplace(row, value);
            }
        }
    }
    return out;
}

class ClVersionedRead : public ClStreamFixture {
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
        ASSERT_EQ(ZE_table_createW(c_, u"cl_vread", 2, defs, nullptr), 0);
        for (int32_t r = 1; r <= kBaseRows; ++r)
            ASSERT_TRUE(raw("INSERT INTO zel.cl_vread VALUES (" + std::to_string(r) + ", " +
                            std::to_string(r * 100) + ")"));
        ASSERT_EQ(multiversion(1), 0);
        id_ = one("SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_VREAD'");
        ASSERT_FALSE(id_.empty());
        writeStates();
    }
    void TearDown() override {
        if (c_ != nullptr)
            clean();
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
        ClStreamFixture::TearDown();
    }
    void clean() {
        raw("DELETE FROM zel.versions WHERE name = 'CLVR_AT'");
        raw("UPDATE zel.versions SET state_id = 0 WHERE state_id BETWEEN 9301 AND 9307");
        for (const vertest::TreeState& s : kTree) {
            if (s.id == 0)
                continue;
            const std::string id = std::to_string(s.id);
            raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + id);
            raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + id);
            raw("DELETE FROM zel.states WHERE state_id = " + id);
        }
        zelclient::deleteVersionedTable(c_, &reg_, u"CL_VREAD", u"cl_vread");
    }
    int multiversion(LONG on) { return zelclient::setMultiversion(c_, &reg_, u"CL_VREAD", on); }
    // The states and their edits written as the server keeps them: STATES
    // and STATE_LINEAGES rows, the adds and deletes rows, the table marked
    // modified in each state.
    void writeStates() {
        std::set<std::pair<int64_t, int64_t>> lineages;
        for (const vertest::TreeState& s : kTree) {
            if (s.id == 0)
                continue;
            const std::string id = std::to_string(s.id);
            ASSERT_TRUE(raw("INSERT INTO zel.states VALUES (" + id + ", 'ZEL', now(), now(), " +
                            std::to_string(s.parent) + ", " + std::to_string(s.lineage_name) +
                            ")"));
            for (int64_t a : lineageOf(s.id)) {
                if (lineages.emplace(s.lineage_name, a).second) {
                    ASSERT_TRUE(raw("INSERT INTO zel.state_lineages VALUES (" +
                                    std::to_string(s.lineage_name) + ", " + std::to_string(a) +
                                    ")"));
                }
            }
            ASSERT_TRUE(raw("INSERT INTO zel.mvtables_modified VALUES (" + id + ", " + id_ + ")"));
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
    // The rows the stream reads of the table: (id, val); the failure of
    // the query or its execution in *rc.
    std::set<IdVal> read(ZE_STREAM s, const char16_t* where, int* rc) {
        const WCHAR* cols[] = {u"ID", u"VAL"};
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_vread")};
        ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
        std::set<IdVal> rows;
        *rc = ZE_stream_queryW(s, 2, cols, &construct);
        if (*rc == 0)
            *rc = ZE_stream_execute(s);
        if (*rc != 0)
            return rows;
        const int f = fetchIdVals(s, &rows);
        EXPECT_EQ(f, ZE_FINISHED);
        // Closed without a reset: the stream keeps its states.
        EXPECT_EQ(ZE_stream_close(s, 0), 0);
        return rows;
    }
    std::set<IdVal> read(ZE_STREAM s, const char16_t* where = nullptr) {
        int rc = 0;
        std::set<IdVal> rows = read(s, where, &rc);
        EXPECT_EQ(rc, 0);
        return rows;
    }

    const vertest::ReplayModel model_{kTree, kBaseRows, kEdits};
    std::string id_;
    ZE_REGINFO* reg_ = nullptr;
};

} // namespace clvread

using clvread::ClVersionedRead;
using clvread::IdVal;

// Every state of the tree reads the rows its lineage's edits leave, the
// whole table and with a condition on it (bare and table-qualified).
TEST_F(ClVersionedRead, EveryStateReadsTheRowsItsEditsLeave) {
    ASSERT_FALSE(HasFatalFailure());
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    for (const vertest::TreeState& t : clvread::kTree) {
        SCOPED_TRACE("state " + std::to_string(t.id));
        ASSERT_EQ(ZE_stream_set_state64(s, t.id, 0, 0), 0);
        const std::set<IdVal> all = clvread::idVals(model_.seen.at(t.id));
        EXPECT_EQ(read(s), all);
        std::set<IdVal> high;
        for (const IdVal& r : all)
            if (r.second >= 400)
                high.insert(r);
        EXPECT_EQ(read(s, u"VAL >= 400"), high);
        EXPECT_EQ(read(s, u"cl_vread.VAL >= 400 AND ZEL.CL_VREAD.ID > 0"), high);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// A named version's state and the DEFAULT version's are read as those
// states; a stream that follows DEFAULT reads its new state once the
// version is moved, without being set again.
TEST_F(ClVersionedRead, VersionsAreReadInTheirStates) {
    ASSERT_FALSE(HasFatalFailure());
    ZE_VERSIONINFO *def = nullptr, *v = nullptr, *stored = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&def), 0);
    ASSERT_EQ(ZE_versioninfo_create(&v), 0);
    ASSERT_EQ(ZE_versioninfo_create(&stored), 0);
    ASSERT_EQ(ZE_version_get_infoW(c_, u"DEFAULT", def), 0);
    WCHAR full[ZE_VERSION_FULL_NAME_LEN];
    ASSERT_EQ(ZE_versioninfo_get_nameW(def, full), 0);
    ASSERT_EQ(ZE_versioninfo_set_nameW(v, u"CLVR_AT"), 0);
    ASSERT_EQ(ZE_versioninfo_set_parent_nameW(v, full), 0);
    ASSERT_EQ(ZE_versioninfo_set_state_id64(v, 9305), 0);
    ASSERT_EQ(ZE_version_create(c_, v, FALSE, stored), 0);

    // The named version, found again and read in its state.
    ZE_VERSIONINFO* found = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&found), 0);
    ASSERT_EQ(ZE_version_get_infoW(c_, u"CLVR_AT", found), 0);
    ZE_INT64 at = 0;
    ASSERT_EQ(ZE_versioninfo_get_state_id64(found, &at), 0);
    ASSERT_EQ(at, 9305);
    ZE_STREAM named = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &named), 0);
    ASSERT_EQ(ZE_stream_set_state64(named, at, 0, 0), 0);
    EXPECT_EQ(read(named), clvread::idVals(model_.seen.at(9305)));

    // DEFAULT moved: a new stream and one that read before both follow it.
    ZE_STREAM follower = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &follower), 0);
    EXPECT_EQ(read(follower), clvread::idVals(model_.seen.at(0)));
    for (int64_t state : {int64_t{9307}, int64_t{9306}, int64_t{0}}) {
        SCOPED_TRACE("DEFAULT at " + std::to_string(state));
        ASSERT_EQ(ZE_version_change_state64(c_, def, state), 0);
        ZE_STREAM fresh = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &fresh), 0);
        EXPECT_EQ(read(fresh), clvread::idVals(model_.seen.at(state)));
        EXPECT_EQ(ZE_stream_free(fresh), 0);
        EXPECT_EQ(read(follower), clvread::idVals(model_.seen.at(state)));
        EXPECT_EQ(ZE_version_get_infoW(c_, u"DEFAULT", def), 0);
    }
    EXPECT_EQ(ZE_stream_free(follower), 0);
    EXPECT_EQ(ZE_stream_free(named), 0);
    EXPECT_EQ(ZE_version_deleteW(c_, u"CLVR_AT"), 0);
    ZE_versioninfo_free(found);
    ZE_versioninfo_free(stored);
    ZE_versioninfo_free(v);
    ZE_versioninfo_free(def);
}

// A difference stream reads the replayed difference between a source and a
// difference state, also under a condition; a stream set back to a plain
// state reads that state again.
TEST_F(ClVersionedRead, DifferenceStreamsReadTheReplayedDifference) {
    ASSERT_FALSE(HasFatalFailure());
    const std::pair<int64_t, int64_t> kPairs[] = {{9304, 9305}, {9302, 9303}, {9307, 9305},
                                                  {9304, 9306}, {9305, 0},    {9307, 0}};
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    std::set<LONG> typesWithRows;
    for (const auto& [src, dif] : kPairs)
        for (LONG type : {LONG{2}, LONG{9}, LONG{10}}) {
            SCOPED_TRACE("source " + std::to_string(src) + ", difference " + std::to_string(dif) +
                         ", type " + std::to_string(type));
            const clvread::Pair p(src, dif);
            ASSERT_EQ(ZE_stream_set_state64(s, src, dif, type), 0);
            const std::set<IdVal> rows = clvread::replayedDifference(type, p, model_);
            EXPECT_EQ(read(s), rows);
            std::set<IdVal> even;
            for (const IdVal& r : rows)
                if (r.second % 2 == 0)
                    even.insert(r);
            EXPECT_EQ(read(s, u"MOD(VAL, 2) = 0"), even);
            if (!rows.empty())
                typesWithRows.insert(type);
        }
    EXPECT_EQ(typesWithRows, (std::set<LONG>{2, 9, 10}));
    ASSERT_EQ(ZE_stream_set_state64(s, 9305, 0, 0), 0);
    EXPECT_EQ(read(s), clvread::idVals(model_.seen.at(9305)));
    EXPECT_EQ(ZE_stream_free(s), 0);
}

namespace clvread {

// A layer of six squares, row r at x = -110 + r / 10, on a table that is
// made multiversioned; its states' edits keep each row's own feature.
constexpr vertest::TreeState kLayerTree[] = {
    {0, 0, 0}, {9301, 0, 9301}, {9302, 9301, 9301}, {9303, 9301, 9303}};
constexpr vertest::Edit kLayerEdits[] = {{9301, vertest::kUpdate, 1}, {9301, vertest::kDelete, 2},
                                         {9302, vertest::kInsert, 2}, {9302, vertest::kDelete, 3},
                                         {9302, vertest::kUpdate, 4}, {9303, vertest::kDelete, 5},
                                         {9303, vertest::kUpdate, 6}};
constexpr int32_t kLayerRows = 6;

// The stream's extended error as a line of text.
std::string streamError(ZE_STREAM s) {
    ZE_ERRORW e = {};
    ZE_stream_get_ext_errorW(s, &e);
    std::string out = std::to_string(e.zel_error) + ": ";
    for (const WCHAR* p = e.err_msg1; *p != 0; ++p)
        out += static_cast<char>(*p < 128 ? *p : '?');
    return out;
}

ZE_ENVELOPE squareOf(int32_t row) {
    const double x = -110.0 + row / 10.0;
    return ZE_ENVELOPE{x, 46.0, x + 0.05, 46.05};
}

class ClVersionedLayer : public ClStreamFixture {
  protected:
    LONG bufferBytes() const override { return 65536; }
    // The storage kind of the layer: the binary kind here.
    virtual ULONG storage() const { return 0x1000000; }
    // The precision of the layer's reference: 0, the server's default.
    virtual LONG precision() const { return 0; }
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        clean();
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        if (precision() != 0) {
            ASSERT_EQ(ZE_coordref_set_precision(ref_, precision()), 0);
        }
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1)};
        ASSERT_EQ(ZE_table_createW(c_, u"cl_vlyr", 2, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_vlyr", ref_, storage()));
        if (precision() != 0) {
            // The shapes are made in the reference the layer keeps.
            ZE_LAYERINFO made = nullptr;
            ASSERT_EQ(ZE_layerinfo_create(nullptr, &made), 0);
            const int got = ZE_layer_get_infoW(c_, u"cl_vlyr", u"shape", made);
            if (got == 0) {
                EXPECT_EQ(ZE_layerinfo_get_coordref(made, ref_), 0);
            }
            ZE_layerinfo_free(made);
            ASSERT_EQ(got, 0);
            LONG p = 0;
            ZE_coordref_get_precision(ref_, &p);
            ASSERT_EQ(p, precision());
        }
        ASSERT_NO_FATAL_FAILURE(insertSquares(u"cl_vlyr", ref_, kLayerRows));
        ASSERT_EQ(multiversion(1), 0);
        id_ = one("SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_VLYR'");
        ASSERT_FALSE(id_.empty());
        // Each row's shape value (a feature id, or the shape itself where the
        // column holds it), which its versions keep, as an SQL literal.
        for (const std::string& r : zelclient::rows("SELECT id, shape FROM zel.cl_vlyr")) {
            const size_t bar = r.find('|');
            fid_[std::stoi(r.substr(0, bar))] = "'" + r.substr(bar + 1) + "'";
        }
        ASSERT_EQ(fid_.size(), size_t(kLayerRows));
        for (const vertest::TreeState& t : kLayerTree) {
            if (t.id == 0)
                continue;
            const std::string id = std::to_string(t.id), name = std::to_string(t.lineage_name);
            ASSERT_TRUE(raw("INSERT INTO zel.states VALUES (" + id + ", 'ZEL', now(), now(), " +
                            std::to_string(t.parent) + ", " + name + ")"));
            ASSERT_TRUE(raw("INSERT INTO zel.mvtables_modified VALUES (" + id + ", " + id_ + ")"));
        }
        ASSERT_TRUE(raw("INSERT INTO zel.state_lineages VALUES (9301, 0), (9301, 9301), "
                        "(9301, 9302), (9303, 0), (9303, 9301), (9303, 9303)"));
        for (const vertest::Row& a : model_.adds)
            ASSERT_TRUE(raw("INSERT INTO zel.a" + id_ + " (id, val, shape, zel_state_id) VALUES (" +
                            std::to_string(std::get<0>(a)) + ", " + std::to_string(std::get<1>(a)) +
                            ", " + fid_[std::get<0>(a)] + ", " + std::to_string(std::get<2>(a)) +
                            ")"));
        for (const auto& d : model_.deletes)
            ASSERT_TRUE(raw("INSERT INTO zel.d" + id_ +
                            " (zel_state_id, zel_deletes_row_id, deleted_at) VALUES (" +
                            std::to_string(std::get<0>(d)) + ", " + std::to_string(std::get<1>(d)) +
                            ", " + std::to_string(std::get<2>(d)) + ")"));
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
        for (const char* s : {"9303", "9302", "9301"}) {
            raw(std::string("DELETE FROM zel.mvtables_modified WHERE state_id = ") + s);
            raw(std::string("DELETE FROM zel.state_lineages WHERE lineage_name = ") + s);
            raw(std::string("DELETE FROM zel.states WHERE state_id = ") + s);
        }
        if (reg_ == nullptr && ZE_reginfo_create(&reg_) != 0)
            return;
        if (ZE_registration_get_infoW(c_, u"CL_VLYR", reg_) == 0 &&
            ZE_reginfo_is_multiversion(reg_) != 0)
            multiversion(0);
        ZE_layer_deleteW(c_, u"cl_vlyr", u"shape");
        ZE_table_deleteW(c_, u"cl_vlyr");
    }
    int multiversion(LONG on) {
        if (reg_ == nullptr && ZE_reginfo_create(&reg_) != 0)
            return -1;
        int rc = ZE_registration_get_infoW(c_, u"CL_VLYR", reg_);
        if (rc == 0 && on != 0)
            rc = ZE_reginfo_set_rowid_columnW(reg_, u"ID", ZE_REGINFO_ROWID_BY_ENGINE);
        if (rc == 0 && on != 0)
            rc = ZE_registration_alter(c_, reg_);
        if (rc == 0)
            rc = ZE_registration_get_infoW(c_, u"CL_VLYR", reg_);
        if (rc == 0)
            rc = ZE_reginfo_set_multiversion(reg_, on);
        return rc == 0 ? ZE_registration_alter(c_, reg_) : rc;
    }
    // The rows (id, val) a search of the box reads in the state, on a
    // stream of its own.
    std::set<IdVal> search(int64_t state, const ZE_ENVELOPE& box, const char16_t* where,
                           decltype(ZE_FILTER::method) method = SM_ENVP) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        ZE_FILTER f{};
        boxFilter(u"cl_vlyr", box, ref_, method, &f);
        ZE_SHAPE shape = f.shape;
        const std::set<IdVal> rows = rowsUnderFilter<int32_t>(s, u"cl_vlyr", where, f);
        ZE_shape_free(shape);
        return rows;
    }

    // Each state's box searches read the rows the state sees whose squares
    // meet the box, also under a condition.
    void searchesReadTheStatesRowsInTheBox(decltype(ZE_FILTER::method) method = SM_ENVP) {
        // Rows 2 to 4, and none.
        const ZE_ENVELOPE boxes[] = {{-109.82, 45.9, -109.58, 46.1}, {-100.0, 40.0, -99.0, 41.0}};
        for (const vertest::TreeState& t : kLayerTree)
            for (const ZE_ENVELOPE& box : boxes) {
                SCOPED_TRACE("state " + std::to_string(t.id) + ", box at " +
                             std::to_string(box.minx));
                std::set<IdVal> in, high;
                for (const auto& [row, v] : model_.seen.at(t.id)) {
                    const ZE_ENVELOPE e = squareOf(row);
                    if (e.minx <= box.maxx && e.maxx >= box.minx && e.miny <= box.maxy &&
                        e.maxy >= box.miny) {
                        in.emplace(row, v.first);
                        if (v.first >= 400)
                            high.emplace(row, v.first);
                    }
                }
                EXPECT_EQ(search(t.id, box, nullptr, method), in);
                EXPECT_EQ(search(t.id, box, u"VAL >= 400", method), high);
            }
    }

    // Summaries of a state or a difference: the extent, the layer
    // statistics and a column's statistics of the rows the stream reads
    // (every state's rows; the replayed difference of each type between a
    // source and a difference state) are those of exactly those rows,
    // computed here from the model: their count, areas, perimeters, feature
    // ids and extent.
    void summariesCoverTheRowsRead() {
        struct Read {
            int64_t src, dif;
            LONG type;
            const char16_t* where = nullptr; // a condition, naming the table
            bool box = false;                // the rows a box filter of the stream selects
        };
        // Rows 2 to 4.
        const ZE_ENVELOPE box{-109.82, 45.9, -109.58, 46.1};
        std::vector<Read> reads;
        for (const vertest::TreeState& t : kLayerTree) {
            reads.push_back({t.id, 0, 0});
            reads.push_back({t.id, 0, 0, u"cl_vlyr.VAL >= 400"});
            reads.push_back({t.id, 0, 0, nullptr, true});
        }
        for (const auto& [src, dif] : std::vector<std::pair<int64_t, int64_t>>{
                 {9302, 9303}, {9303, 9302}, {9302, 0}, {9303, 0}, {9302, 9301}})
            for (LONG type : {LONG{2}, LONG{9}, LONG{10}})
                reads.push_back({src, dif, type});
        WCHAR t0[] = u"cl_vlyr";
        WCHAR* tables[] = {t0};
        std::set<LONG> typesWithRows;
        for (const Read& r : reads) {
            SCOPED_TRACE("source " + std::to_string(r.src) + ", difference " +
                         std::to_string(r.dif) + ", type " + std::to_string(r.type) +
                         (r.where != nullptr ? ", VAL >= 400" : "") + (r.box ? ", box" : ""));
            std::set<IdVal> rows = r.type == 0
                                       ? idVals(model_.seen.at(r.src))
                                       : replayedDifference(r.type, Pair(r.src, r.dif), model_);
            if (r.where != nullptr)
                for (auto at = rows.begin(); at != rows.end();)
                    at = at->second >= 400 ? std::next(at) : rows.erase(at);
            if (r.box)
                for (auto at = rows.begin(); at != rows.end();) {
                    const ZE_ENVELOPE q = squareOf(at->first);
                    const bool in = q.minx <= box.maxx && q.maxx >= box.minx &&
                                    q.miny <= box.maxy && q.maxy >= box.miny;
                    at = in ? std::next(at) : rows.erase(at);
                }
            ZE_ENVELOPE want{1e300, 1e300, -1e300, -1e300};
            LONG low = INT32_MAX, high = INT32_MIN, fid_low = INT32_MAX, fid_high = INT32_MIN;
            for (const IdVal& v : rows) {
                const ZE_ENVELOPE e = squareOf(v.first);
                want = {std::min(want.minx, e.minx), std::min(want.miny, e.miny),
                        std::max(want.maxx, e.maxx), std::max(want.maxy, e.maxy)};
                low = std::min<LONG>(low, v.second);
                high = std::max<LONG>(high, v.second);
                const LONG fid = fidOf(v.first);
                fid_low = std::min(fid_low, fid);
                fid_high = std::max(fid_high, fid);
            }
            if (!rows.empty() && r.type != 0)
                typesWithRows.insert(r.type);
            ZE_QUERYINFO qi = nullptr;
            ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
            ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
            if (r.where != nullptr) {
                ASSERT_EQ(ZE_queryinfo_set_where_clauseW(qi, r.where), 0);
            }
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c_, &s), 0);
            ASSERT_EQ(ZE_stream_set_state64(s, r.src, r.dif, r.type), 0);
            if (r.box) {
                // The stream's filter stays for the summaries after its
                // query closes.
                const WCHAR* cols[] = {u"VAL"};
                ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
                ASSERT_EQ(ZE_stream_queryW(s, 1, cols, &construct), 0);
                ZE_FILTER f{};
                boxFilter(u"cl_vlyr", box, ref_, SM_ENVP, &f);
                EXPECT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, TRUE, 1, &f), 0);
                ZE_shape_free(f.shape);
                ASSERT_EQ(ZE_stream_close(s, FALSE), 0);
                ASSERT_EQ(ZE_stream_set_state64(s, r.src, r.dif, r.type), 0);
            }
            ZE_ENVELOPE e{};
            LFLOAT minz = 0, maxz = 0;
            ASSERT_EQ(ZE_stream_calculate_layer_extent(s, qi, &e, &minz, &maxz), 0)
                << streamError(s);
            if (rows.empty()) {
                EXPECT_GT(e.minx, e.maxx);
            } else {
                EXPECT_NEAR(e.minx, want.minx, 1e-6);
                EXPECT_NEAR(e.miny, want.miny, 1e-6);
                EXPECT_NEAR(e.maxx, want.maxx, 1e-6);
                EXPECT_NEAR(e.maxy, want.maxy, 1e-6);
            }
            ASSERT_EQ(ZE_stream_set_state64(s, r.src, r.dif, r.type), 0);
            ZE_LAYER_STATS stats{};
            ASSERT_EQ(ZE_stream_calculate_layer_statistics(s, qi, &stats), 0) << streamError(s);
            const LONG n = static_cast<LONG>(rows.size());
            EXPECT_EQ(stats.counts[10], n);
            EXPECT_EQ(stats.counts[8], n); // every row's shape a square
            if (!rows.empty()) {
                EXPECT_EQ(stats.extremes[0], fid_low);
                EXPECT_EQ(stats.extremes[1], fid_high);
                EXPECT_EQ(stats.extremes[2], 5);
                EXPECT_EQ(stats.extremes[3], 5);
                EXPECT_NEAR(stats.envelope.minx, want.minx, 1e-6);
                EXPECT_NEAR(stats.envelope.miny, want.miny, 1e-6);
                EXPECT_NEAR(stats.envelope.maxx, want.maxx, 1e-6);
                EXPECT_NEAR(stats.envelope.maxy, want.maxy, 1e-6);
                EXPECT_NEAR(stats.measures[0], 0.0025, 1e-9);
                EXPECT_NEAR(stats.measures[1], 0.0025, 1e-9);
                EXPECT_NEAR(stats.measures[3], 0.2, 1e-9);
                EXPECT_NEAR(stats.measures[5], 0.0025, 1e-9);
            }
            WCHAR c0[] = u"VAL";
            WCHAR* cols[] = {c0};
            ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 1, cols), 0);
            ASSERT_EQ(ZE_stream_set_state64(s, r.src, r.dif, r.type), 0);
            ZE_STATS* st = nullptr;
            ASSERT_EQ(ZE_stream_calculate_table_statisticsW(s, u"VAL", 0x15, qi, 0, &st), 0);
            EXPECT_EQ(st->count, n);
            if (!rows.empty()) {
                EXPECT_EQ(st->min, low);
                EXPECT_EQ(st->max, high);
            }
            ZE_table_free_statsW(st);
            EXPECT_EQ(ZE_stream_free(s), 0);
            ZE_queryinfo_free(qi);
        }
        EXPECT_EQ(typesWithRows, (std::set<LONG>{2, 9, 10}));
    }
    // A log file of the table's rows (kind 1) or of its layer's features
    // (kind 2) holding the listed rows; its name into name.
    void makeLog(LONG kind, const std::vector<int32_t>& rows, WCHAR name[226]) {
        ASSERT_EQ(ZE_log_make_nameW(c_, name), 0);
        ZE_LOGINFO l = nullptr;
        ASSERT_EQ(ZE_loginfo_create(&l), 0);
        ASSERT_EQ(ZE_loginfo_set_nameW(l, name), 0);
        ASSERT_EQ(
            ZE_loginfo_set_target_objectW(l, kind, u"CL_VLYR", kind == 2 ? u"SHAPE" : nullptr), 0);
        ZE_LOG fd = 0;
        ASSERT_EQ(ZE_log_open_log(c_, l, 1, &fd), 0);
        std::vector<LONG> ids;
        for (int32_t row : rows)
            ids.push_back(kind == 2 ? fidOf(row) : row);
        EXPECT_EQ(ZE_log_add_id_list(c_, fd, static_cast<LONG>(ids.size()), ids.data()), 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        ZE_loginfo_free(l);
    }

    // The layer statistics and the extent of a state's rows through a log
    // file of the table's rows or of the layer's features (also under a
    // condition) are those of the rows the state sees that the log file
    // holds; and so, the table made single-version, of its rows.
    void statisticsByALogFileCoverItsRowsInTheState() {
        const std::vector<int32_t> logged{1, 3, 4, 6};
        WCHAR t0[] = u"cl_vlyr";
        WCHAR* tables[] = {t0};
        bool someRows = false;
        // Then, the table made single-version, without a state: its rows
        // are those of the base state.
        for (bool versioned : {true, false})
            for (LONG kind : {LONG{1}, LONG{2}}) {
                if (!versioned && kind == 1) {
                    ASSERT_EQ(multiversion(0), 0);
                }
                std::vector<int64_t> states;
                for (const vertest::TreeState& t : kLayerTree)
                    if (versioned || t.id == 0)
                        states.push_back(t.id);
                WCHAR name[226] = {0};
                ASSERT_NO_FATAL_FAILURE(makeLog(kind, logged, name));
                for (int64_t id : states)
                    for (const char16_t* where : {static_cast<const char16_t*>(nullptr),
                                                  static_cast<const char16_t*>(u"VAL >= 400")}) {
                        SCOPED_TRACE("log kind " + std::to_string(kind) + ", state " +
                                     std::to_string(id) + (versioned ? "" : ", single-version") +
                                     (where ? ", VAL >= 400" : ""));
                        ZE_ENVELOPE want{1e300, 1e300, -1e300, -1e300};
                        LONG n = 0, fid_low = INT32_MAX, fid_high = INT32_MIN;
                        for (const auto& [row, v] : model_.seen.at(id)) {
                            if (std::find(logged.begin(), logged.end(), row) == logged.end() ||
                                (where != nullptr && v.first < 400))
                                continue;
                            const ZE_ENVELOPE e = squareOf(row);
                            want = {std::min(want.minx, e.minx), std::min(want.miny, e.miny),
                                    std::max(want.maxx, e.maxx), std::max(want.maxy, e.maxy)};
                            fid_low = std::min(fid_low, fidOf(row));
                            fid_high = std::max(fid_high, fidOf(row));
                            ++n;
                        }
                        someRows = someRows || n > 0;
                        ZE_QUERYINFO qi = nullptr;
                        ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
                        ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
                        if (where != nullptr) {
                            ASSERT_EQ(ZE_queryinfo_set_where_clauseW(qi, where), 0);
                        }
                        ASSERT_EQ(ZE_queryinfo_set_logfileW(qi, name), 0);
                        ZE_STREAM s = nullptr;
                        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
                        if (versioned) {
                            ASSERT_EQ(ZE_stream_set_state64(s, id, 0, 0), 0);
                        }
                        ZE_LAYER_STATS stats{};
                        EXPECT_EQ(ZE_stream_calculate_layer_statistics(s, qi, &stats), 0)
                            << streamError(s);
                        EXPECT_EQ(stats.counts[10], n);
                        EXPECT_EQ(stats.counts[8], n);
                        if (n > 0) {
                            EXPECT_EQ(stats.extremes[0], fid_low);
                            EXPECT_EQ(stats.extremes[1], fid_high);
                            EXPECT_NEAR(stats.envelope.minx, want.minx, 1e-6);
                            EXPECT_NEAR(stats.envelope.miny, want.miny, 1e-6);
                            EXPECT_NEAR(stats.envelope.maxx, want.maxx, 1e-6);
                            EXPECT_NEAR(stats.envelope.maxy, want.maxy, 1e-6);
                            EXPECT_NEAR(stats.measures[5], 0.0025, 1e-9);
                        }
                        // The extent by the same log file: of the same rows.
                        ZE_ENVELOPE e{};
                        LFLOAT minz = 0, maxz = 0;
                        const LONG erc = ZE_stream_calculate_layer_extent(s, qi, &e, &minz, &maxz);
                        if (n > 0) {
                            EXPECT_EQ(erc, 0) << streamError(s);
                            EXPECT_NEAR(e.minx, want.minx, 1e-6);
                            EXPECT_NEAR(e.miny, want.miny, 1e-6);
                            EXPECT_NEAR(e.maxx, want.maxx, 1e-6);
                            EXPECT_NEAR(e.maxy, want.maxy, 1e-6);
                        }
                        EXPECT_EQ(ZE_stream_free(s), 0);
                        ZE_queryinfo_free(qi);
                    }
                EXPECT_EQ(ZE_log_deleteW(c_, name), 0);
            }
        EXPECT_TRUE(someRows);
    }

    // The feature id of a row's shape: its row id where the table keeps the
    // shape itself (and on DB2), else the feature id the row holds.
    LONG fidOf(int32_t row) const {
        if (storage() == 0x4000000 || zelproduct::onDb2())
            return row;
        const std::string& v = fid_.at(row);
        return std::stoi(v.substr(1, v.size() - 2));
    }

    const vertest::ReplayModel model_{kLayerTree, kLayerRows, kLayerEdits};
    std::map<int32_t, std::string> fid_;
    std::string id_;
    ZE_COORDREF ref_ = nullptr;
    ZE_REGINFO* reg_ = nullptr;
};

} // namespace clvread

using clvread::ClVersionedLayer;

// A spatial search of the versioned layer in each state finds the rows the
// state sees whose squares meet the box, also under a condition.
TEST_F(ClVersionedLayer, SpatialSearchesReadTheStatesRowsInTheBox) {
    ASSERT_FALSE(HasFatalFailure());
    searchesReadTheStatesRowsInTheBox();
}

namespace clvread {

// The same versioned table with its layer kept in the database's types:
// the shapes in the business rows (and their versions in the adds rows).
class ClVersionedStLayer : public ClVersionedLayer {
  protected:
    ULONG storage() const override { return 0x4000000; }
};
class ClVersionedSdoLayer : public ClVersionedLayer {
  protected:
    ULONG storage() const override { return 0x8000000; }
};

} // namespace clvread

using clvread::ClVersionedSdoLayer;
using clvread::ClVersionedStLayer;

// The searches of an ST_GEOMETRY and an SDO_GEOMETRY layer in a versioned
// table read, in each state, the rows the state sees in the box.
TEST_F(ClVersionedStLayer, SpatialSearchesReadTheStatesRowsInTheBox) {
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(
        clvread::one("SELECT udt_name FROM information_schema.columns WHERE table_schema = 'zel' "
                     "AND table_name = 'a" +
                     id_ + "' AND column_name = 'shape'"),
        "st_geometry");
    searchesReadTheStatesRowsInTheBox();
}
// An ST_GEOMETRY layer's extent and statistics in each state and of each
// difference are those of the rows the stream reads, their shapes taken
// from the business and adds rows, their row ids standing for feature ids.
TEST_F(ClVersionedStLayer, SummariesOfAStateOrADifferenceCoverTheRowsItReads) {
    ASSERT_FALSE(HasFatalFailure());
    summariesCoverTheRowsRead();
}
// Its statistics through a log file of the table's rows or of the layer's
// features, in each state, are those of the logged rows the state sees.
TEST_F(ClVersionedStLayer, StatisticsByALogFileCoverItsRowsInTheState) {
    ASSERT_FALSE(HasFatalFailure());
    statisticsByALogFileCoverItsRowsInTheState();
}
TEST_F(ClVersionedSdoLayer, SpatialSearchesReadTheStatesRowsInTheBox) {
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(
        clvread::one("SELECT udt_name FROM information_schema.columns WHERE table_schema = 'zel' "
                     "AND table_name = 'a" +
                     id_ + "' AND column_name = 'shape'"),
        zelproduct::onDb2() ? "st_geometry" : "sdo_geometry"); // (DB2's one spatial type)
    searchesReadTheStatesRowsInTheBox();
}

namespace clvread {

// The rows (id, val) of cl_vlyr (joined to the given tables) that a stream
// in the state reads under the filter; *constraints: what setting the
// filter answered (no rows are read after a failure).
std::set<IdVal> filtered(ZE_CONNECTION c, int64_t state, std::vector<const char16_t*> tables,
                         const char16_t* where, ZE_FILTER f, LONG* constraints) {
    ZE_STREAM s = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &s), 0);
    EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
    const WCHAR* cols[] = {u"cl_vlyr.ID", u"cl_vlyr.VAL"};
    std::vector<WCHAR*> names;
    for (const char16_t* t : tables)
        names.push_back(const_cast<WCHAR*>(t));
    ZE_SQL_CONSTRUCTW construct{static_cast<LONG>(names.size()), names.data(),
                                const_cast<WCHAR*>(where)};
    std::set<IdVal> rows;
    EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &construct), 0);
    *constraints = ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f);
    if (*constraints == 0) {
        EXPECT_EQ(ZE_stream_execute(s), 0);
        const int rc = fetchIdVals(s, &rows);
        EXPECT_EQ(rc, ZE_FINISHED);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    return rows;
}

bool meets(const ZE_ENVELOPE& a, const ZE_ENVELOPE& b) {
    return a.minx <= b.maxx && a.maxx >= b.minx && a.miny <= b.maxy && a.maxy >= b.miny;
}

} // namespace clvread

// A box search of the versioned layer whose condition names its feature
// rows' columns through the spatial column (the feature's id, area and
// length) reads, in each state and in the base state, the state's rows in
// the box whose features the condition keeps.
TEST_F(ClVersionedLayer, ASearchNamingTheFeatureColumnsReadsTheStatesRows) {
    ASSERT_FALSE(HasFatalFailure());
    // Every row, and rows 2 to 4.
    const ZE_ENVELOPE boxes[] = {{-110.0, 45.9, -109.3, 46.1}, {-109.82, 45.9, -109.58, 46.1}};
    // The names a condition gives the shapes' attributes: on the Oracle layer
    // the feature rows' columns under the spatial column's name; DB2 keeps
    // each shape in its row, with functions of the shape column in their place
    // (and no feature ids: its shape column holds the shapes themselves).
    const bool db2 = zelproduct::onDb2();
    auto attr = [&](LONG code) {
        WCHAR name[160] = {0};
        EXPECT_EQ(ZE_layer_shape_attribute_nameW(c_, u"cl_vlyr", u"shape", code, name), 0);
        std::string text;
        for (const WCHAR* p = name; *p != 0; ++p)
            text += static_cast<char>(*p);
        return text;
    };
    const std::string area = attr(10), len = attr(11), points = attr(0), entity = attr(1);
    auto fidOf = [&](int32_t row) {
        return db2 ? 0 : std::stoll(fid_[row].substr(1, fid_[row].size() - 2));
    };
    const int64_t third = fidOf(3);
    const std::string upTo = "SHAPE.FID <= " + std::to_string(third);
    struct Case {
        std::string where;
        bool byFid; // only the rows whose feature id is at most the third row's
        bool none;  // no row at all
    };
    std::vector<Case> cases = {
        {area + " > 0 AND " + entity + " = 8", false, false},
        {len + " > 0 AND VAL >= 0", false, false},
        {area + " <= 0 OR " + len + " <= 0", false, true},
        {points + " = 5 AND " + area + " > 0", false, false},
    };
    if (!db2) {
        cases.push_back({upTo, true, false});
        cases.push_back({upTo + " AND SHAPE.NUMOFPTS = 5 AND SHAPE.AREA > 0", true, false});
    }
    for (const vertest::TreeState& t : clvread::kLayerTree)
        for (const ZE_ENVELOPE& box : boxes)
            for (const Case& c : cases) {
                SCOPED_TRACE("state " + std::to_string(t.id) + ", box at " +
                             std::to_string(box.minx) + ", where " + c.where);
                std::set<IdVal> expected;
                for (const auto& [row, v] : model_.seen.at(t.id)) {
                    if (!c.none && (!c.byFid || fidOf(row) <= third) &&
                        clvread::meets(clvread::squareOf(row), box))
                        expected.emplace(row, v.first);
                }
                EXPECT_EQ(search(t.id, box, zelclient::wide(c.where).c_str()), expected);
            }
}

// A spatial search of the versioned layer joined to a plain table reads,
// in each state, the state's rows in the box that the join keeps, in two
// rounds on fresh streams.
TEST_F(ClVersionedLayer, AJoinedSpatialSearchReadsTheStatesRowsInTheBox) {
    ASSERT_FALSE(HasFatalFailure());
    zelclient::raw("DROP TABLE IF EXISTS zel.cl_vkinds");
    ASSERT_TRUE(zelclient::raw("CREATE TABLE zel.cl_vkinds (id integer, kind integer)"));
    ASSERT_TRUE(zelclient::raw("GRANT SELECT ON zel.cl_vkinds TO PUBLIC"));
    ASSERT_TRUE(
        zelclient::raw("INSERT INTO zel.cl_vkinds SELECT i, MOD(i, 2) FROM generate_series(1, " +
                       std::to_string(clvread::kLayerRows) + ") i"));
    const ZE_ENVELOPE box{-109.92, 45.9, -109.38, 46.1}; // rows 1 to 6
    for (int round = 0; round < 2; ++round)
        for (const vertest::TreeState& t : clvread::kLayerTree) {
            SCOPED_TRACE("round " + std::to_string(round) + ", state " + std::to_string(t.id));
            std::set<IdVal> expected;
            for (const auto& [row, v] : model_.seen.at(t.id))
                if (row % 2 == 1 && clvread::meets(clvread::squareOf(row), box))
                    expected.emplace(row, v.first);
            ZE_FILTER f{};
            ASSERT_NO_FATAL_FAILURE(boxFilter(u"cl_vlyr", box, ref_, SM_ENVP, &f));
            ZE_SHAPE shape = f.shape;
            LONG rc = 0;
            EXPECT_EQ(clvread::filtered(c_, t.id, {u"cl_vlyr", u"cl_vkinds"},
                                        u"cl_vlyr.ID = cl_vkinds.ID AND cl_vkinds.KIND = 1", f,
                                        &rc),
                      expected);
            EXPECT_EQ(rc, 0);
            EXPECT_FALSE(expected.empty());
            ZE_shape_free(shape);
        }
    zelclient::raw("DROP TABLE IF EXISTS zel.cl_vkinds");
}

// An id filter naming a row of the versioned layer takes the row's shape
// in the stream's state: a row the state deleted is not found (-22), a
// row it added again has the shape that state gave it.
TEST_F(ClVersionedLayer, AnIdFilterTakesItsRowsShapeInTheStreamsState) {
    ASSERT_FALSE(HasFatalFailure());
    // Row 2, added again in 9302, takes the square of row 6 there.
    ASSERT_TRUE(zelclient::raw("UPDATE zel.a" + id_ + " SET shape = " + fid_[6] +
                               " WHERE id = 2 AND zel_state_id = 9302"));
    auto squareIn = [](int32_t row, int64_t state) {
        return clvread::squareOf(row == 2 && state == 9302 ? 6 : row);
    };
    for (const vertest::TreeState& t : clvread::kLayerTree)
        for (int32_t named = 1; named <= clvread::kLayerRows; ++named) {
            SCOPED_TRACE("state " + std::to_string(t.id) + ", row " + std::to_string(named));
            const auto& seen = model_.seen.at(t.id);
            std::set<IdVal> expected;
            if (seen.count(named) != 0)
                for (const auto& [row, v] : seen)
                    if (clvread::meets(squareIn(row, t.id), squareIn(named, t.id)))
                        expected.emplace(row, v.first);
            ZE_FILTER f{};
            std::char_traits<char16_t>::copy(f.table, u"cl_vlyr", 8);
            std::char_traits<char16_t>::copy(f.column, u"shape", 6);
            std::char_traits<char16_t>::copy(f.id_table, u"cl_vlyr", 8);
            f.filter_type = ZE_ID_FILTER;
            f.id = named;
            f.method = SM_ENVP;
            f.truth = TRUE;
            LONG rc = 0;
            EXPECT_EQ(clvread::filtered(c_, t.id, {u"cl_vlyr"}, nullptr, f, &rc), expected);
            EXPECT_EQ(rc, seen.count(named) != 0 ? 0 : -22);
        }
}

namespace clvread {

// The edits of cl_vkind2, a second multiversioned table (ID, KIND) whose
// base kinds are ID * 100 and whose versions' kinds are ID * 100 + state.
constexpr vertest::Edit kKindEdits[] = {{9301, vertest::kUpdate, 3}, {9301, vertest::kDelete, 4},
                                        {9302, vertest::kUpdate, 1}, {9302, vertest::kInsert, 4},
                                        {9303, vertest::kDelete, 6}, {9303, vertest::kUpdate, 2}};

void dropKinds(ZE_CONNECTION c) {
    ZE_REGINFO* reg = nullptr;
    if (ZE_reginfo_create(&reg) != 0)
        return;
    if (ZE_registration_get_infoW(c, u"CL_VKIND2", reg) == 0 &&
        ZE_reginfo_is_multiversion(reg) != 0 && ZE_reginfo_set_multiversion(reg, 0) == 0)
        ZE_registration_alter(c, reg);
    ZE_reginfo_free(reg);
    ZE_table_deleteW(c, u"cl_vkind2");
}

} // namespace clvread

// A spatial search of the versioned layer joined to a second versioned
// table reads both tables in the stream's state: the rows in the box whose
// kind, as the state sees it, the condition keeps.
TEST_F(ClVersionedLayer, ASpatialSearchJoiningTwoVersionedTablesReadsBothInTheState) {
    ASSERT_FALSE(HasFatalFailure());
    clvread::dropKinds(c_);
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"KIND", ZE_INT32_TYPE, 10, 0, 1)};
    ASSERT_EQ(ZE_table_createW(c_, u"cl_vkind2", 2, defs, nullptr), 0);
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_vkind2 SELECT i, i * 100 FROM "
                               "generate_series(1, " +
                               std::to_string(clvread::kLayerRows) + ") i"));
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c_, u"CL_VKIND2", reg), 0);
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
    ASSERT_EQ(ZE_registration_alter(c_, reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c_, u"CL_VKIND2", reg), 0);
    ASSERT_EQ(ZE_reginfo_set_multiversion(reg, 1), 0);
    ASSERT_EQ(ZE_registration_alter(c_, reg), 0);
    ZE_reginfo_free(reg);
    const std::string kinds =
        clvread::one("SELECT registration_id FROM zel.table_registry WHERE table_name = "
                     "'CL_VKIND2'");
    ASSERT_FALSE(kinds.empty());
    const vertest::ReplayModel kindModel{clvread::kLayerTree, clvread::kLayerRows,
                                         clvread::kKindEdits};
    for (const vertest::TreeState& t : clvread::kLayerTree) {
        if (t.id != 0) {
            ASSERT_TRUE(zelclient::raw("INSERT INTO zel.mvtables_modified VALUES (" +
                                       std::to_string(t.id) + ", " + kinds + ")"));
        }
    }
    for (const vertest::Row& a : kindModel.adds)
        ASSERT_TRUE(
            zelclient::raw("INSERT INTO zel.a" + kinds + " (id, kind, zel_state_id) VALUES (" +
                           std::to_string(std::get<0>(a)) + ", " + std::to_string(std::get<1>(a)) +
                           ", " + std::to_string(std::get<2>(a)) + ")"));
    for (const auto& d : kindModel.deletes)
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.d" + kinds +
                                   " (zel_state_id, zel_deletes_row_id, deleted_at) VALUES (" +
                                   std::to_string(std::get<0>(d)) + ", " +
                                   std::to_string(std::get<1>(d)) + ", " +
                                   std::to_string(std::get<2>(d)) + ")"));
    const ZE_ENVELOPE box{-109.92, 45.9, -109.38, 46.1}; // rows 1 to 6
    bool someKept = false, someDropped = false;
    for (const vertest::TreeState& t : clvread::kLayerTree) {
        SCOPED_TRACE("state " + std::to_string(t.id));
        // A base kind (below 9000) keeps the row.
        const auto& kindsSeen = kindModel.seen.at(t.id);
        std::set<IdVal> expected;
        for (const auto& [row, v] : model_.seen.at(t.id)) {
            const auto k = kindsSeen.find(row);
            if (!clvread::meets(clvread::squareOf(row), box) || k == kindsSeen.end())
                continue;
            if (k->second.first < 9000)
                expected.emplace(row, v.first);
            else
                someDropped = true;
        }
        someKept = someKept || !expected.empty();
        ZE_FILTER f{};
        ASSERT_NO_FATAL_FAILURE(boxFilter(u"cl_vlyr", box, ref_, SM_ENVP, &f));
        ZE_SHAPE shape = f.shape;
        LONG rc = 0;
        EXPECT_EQ(clvread::filtered(c_, t.id, {u"cl_vlyr", u"cl_vkind2"},
                                    u"cl_vlyr.ID = cl_vkind2.ID AND cl_vkind2.KIND < 9000", f, &rc),
                  expected);
        EXPECT_EQ(rc, 0);
        ZE_shape_free(shape);
    }
    EXPECT_TRUE(someKept);
    EXPECT_TRUE(someDropped);
    clvread::dropKinds(c_);
}

// Summaries of a state or a difference: the extent, the layer statistics
// and a column's statistics of the rows the stream reads are those of
// exactly those rows.
TEST_F(ClVersionedLayer, SummariesOfADifferenceCoverTheRowsItReads) {
    ASSERT_FALSE(HasFatalFailure());
    summariesCoverTheRowsRead();
}
TEST_F(ClVersionedLayer, StatisticsByALogFileCoverItsRowsInTheState) {
    ASSERT_FALSE(HasFatalFailure());
    statisticsByALogFileCoverItsRowsInTheState();
}

namespace clvread {

// The rows (id, val) a difference stream (source, difference state and
// type) reads under a box filter and the condition given; *rc what the
// search answered.
std::set<IdVal> differenceInBox(ZE_CONNECTION c, ZE_COORDREF ref, int64_t src, int64_t dif,
                                LONG type, const ZE_ENVELOPE& box, int* rc,
                                const char16_t* where = nullptr) {
    std::set<IdVal> rows;
    ZE_STREAM s = nullptr;
    *rc = ZE_stream_create(c, &s);
    if (*rc == 0)
        *rc = ZE_stream_set_state64(s, src, dif, type);
    ZE_SHAPE shape = nullptr;
    if (*rc == 0)
        *rc = ZE_shape_create(ref, &shape);
    if (*rc == 0)
        *rc = ZE_shape_generate_rectangle(&box, shape);
    ZE_FILTER flt = shapeFilter(u"cl_vlyr", shape, SM_ENVP);
    const WCHAR* cols[] = {u"ID", u"VAL"};
    WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_vlyr")};
    ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
    if (*rc == 0)
        *rc = ZE_stream_queryW(s, 2, cols, &construct);
    if (*rc == 0)
        *rc = ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &flt);
    if (*rc == 0)
        *rc = ZE_stream_execute(s);
    if (*rc == 0)
        *rc = fetchIdVals(s, &rows);
    if (*rc == ZE_FINISHED)
        *rc = 0;
    if (shape != nullptr)
        ZE_shape_free(shape);
    if (s != nullptr) {
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    return rows;
}

} // namespace clvread

namespace clvread {

// A box search of a difference stream on the layer reads the replayed
// difference's rows whose squares meet the box, for each difference type.
void differenceSearchesReadTheDifferenceInTheBox(ZE_CONNECTION c, ZE_COORDREF ref,
                                                 const vertest::ReplayModel& model) {
    const std::pair<int64_t, int64_t> kPairs[] = {
        {9302, 9303}, {9303, 9302}, {9302, 0}, {9303, 0}, {9302, 9301}};
    const ZE_ENVELOPE boxes[] = {{-110.0, 45.9, -109.0, 46.1}, {-109.82, 45.9, -109.58, 46.1}};
    std::set<LONG> typesWithRows;
    for (const auto& [src, dif] : kPairs)
        for (LONG type : {LONG{2}, LONG{9}, LONG{10}})
            for (const ZE_ENVELOPE& box : boxes) {
                SCOPED_TRACE("source " + std::to_string(src) + ", difference " +
                             std::to_string(dif) + ", type " + std::to_string(type) + ", box at " +
                             std::to_string(box.minx));
                std::set<IdVal> want;
                for (const IdVal& r : replayedDifference(type, Pair(src, dif), model))
                    if (meets(squareOf(r.first), box))
                        want.insert(r);
                int rc = 0;
                EXPECT_EQ(differenceInBox(c, ref, src, dif, type, box, &rc), want);
                EXPECT_EQ(rc, 0);
                if (!want.empty())
                    typesWithRows.insert(type);
            }
    EXPECT_EQ(typesWithRows, (std::set<LONG>{2, 9, 10}));
}

} // namespace clvread

// A difference stream's box search on the layer of each storage kind reads
// the rows of the difference in the box.
TEST_F(ClVersionedLayer, DifferenceSearchesReadTheDifferenceInTheBox) {
    ASSERT_FALSE(HasFatalFailure());
    clvread::differenceSearchesReadTheDifferenceInTheBox(c_, ref_, model_);
}
TEST_F(ClVersionedStLayer, DifferenceSearchesReadTheDifferenceInTheBox) {
    ASSERT_FALSE(HasFatalFailure());
    clvread::differenceSearchesReadTheDifferenceInTheBox(c_, ref_, model_);
}
TEST_F(ClVersionedSdoLayer, DifferenceSearchesReadTheDifferenceInTheBox) {
    ASSERT_FALSE(HasFatalFailure());
    clvread::differenceSearchesReadTheDifferenceInTheBox(c_, ref_, model_);
}

namespace clvread {

std::string narrowed(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// The name a condition gives a shape attribute of cl_vlyr's shapes (the
// feature rows' column under the spatial column's name on the Oracle
// layer, a function of the shape column on DB2).
std::u16string attributeName(ZE_CONNECTION c, LONG code) {
    WCHAR name[160] = {0};
    EXPECT_EQ(ZE_layer_shape_attribute_nameW(c, u"cl_vlyr", u"shape", code, name), 0);
    return name;
}

// The rows (id, val) of cl_vlyr a stream in the state reads from the tables
// given under the condition; *rc what the query answered.
std::set<IdVal> rowsFrom(ZE_CONNECTION c, int64_t state, std::vector<std::u16string> tables,
                         const std::u16string& where, int* rc) {
    std::set<IdVal> rows;
    ZE_STREAM s = nullptr;
    *rc = ZE_stream_create(c, &s);
    if (*rc == 0)
        *rc = ZE_stream_set_state64(s, state, 0, 0);
    const WCHAR* cols[] = {u"cl_vlyr.ID", u"cl_vlyr.VAL"};
    std::vector<WCHAR*> names;
    for (std::u16string& t : tables)
        names.push_back(t.data());
    ZE_SQL_CONSTRUCTW construct{static_cast<LONG>(names.size()), names.data(),
                                const_cast<WCHAR*>(where.c_str())};
    if (*rc == 0)
        *rc = ZE_stream_queryW(s, 2, cols, &construct);
    if (*rc == 0)
        *rc = ZE_stream_execute(s);
    if (*rc == 0)
        *rc = fetchIdVals(s, &rows);
    if (*rc == ZE_FINISHED)
        *rc = 0;
    if (s != nullptr) {
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    return rows;
}

} // namespace clvread

// A difference stream whose condition names the layer's feature columns
// (the shapes' area and length) reads, for each difference type, the
// replayed difference's rows in the box that the condition keeps.
TEST_F(ClVersionedLayer, ADifferenceNamingTheFeatureColumnsReadsItsRows) {
    ASSERT_FALSE(HasFatalFailure());
    const std::u16string area = clvread::attributeName(c_, 10),
                         len = clvread::attributeName(c_, 11);
    const std::pair<int64_t, int64_t> kPairs[] = {{9302, 9303}, {9303, 9302}, {9302, 0}};
    const ZE_ENVELOPE box{-110.0, 45.9, -109.0, 46.1};
    struct Case {
        std::u16string where;
        bool none; // no row at all
    };
    const Case cases[] = {{area + u" > 0", false},
                          {len + u" > 0 AND VAL >= 0", false},
                          {area + u" <= 0 OR " + len + u" <= 0", true}};
    std::set<LONG> typesWithRows;
    for (const auto& [src, dif] : kPairs)
        for (LONG type : {LONG{2}, LONG{9}, LONG{10}})
            for (const Case& k : cases) {
                SCOPED_TRACE("source " + std::to_string(src) + ", difference " +
                             std::to_string(dif) + ", type " + std::to_string(type) + ", where " +
                             clvread::narrowed(k.where));
                std::set<IdVal> want;
                for (const IdVal& r :
                     clvread::replayedDifference(type, clvread::Pair(src, dif), model_))
                    if (!k.none && clvread::meets(clvread::squareOf(r.first), box))
                        want.insert(r);
                int rc = 0;
                EXPECT_EQ(
                    clvread::differenceInBox(c_, ref_, src, dif, type, box, &rc, k.where.c_str()),
                    want);
                EXPECT_EQ(rc, 0);
                if (!want.empty())
                    typesWithRows.insert(type);
            }
    EXPECT_EQ(typesWithRows, (std::set<LONG>{2, 9, 10}));
}

// A query that lists the layer's feature table among its tables, as F<n> or
// by the spatial column's name, reads it under the spatial column's name
// beside the layer's table, in each state. (DB2 keeps the shapes in their
// rows: there is no feature table to list.)
TEST_F(ClVersionedLayer, AQueryListingTheFeatureTableJoinsItUnderTheSpatialColumnsName) {
    ASSERT_FALSE(HasFatalFailure());
    if (zelproduct::onDb2())
        GTEST_SKIP() << "the DB2 layer keeps each shape in its row";
    const std::string layer =
        zelclient::one("SELECT layer_id FROM zel.layers WHERE table_name = 'CL_VLYR'");
    ASSERT_FALSE(layer.empty());
    auto fidOf = [&](int32_t row) { return std::stoll(fid_[row].substr(1, fid_[row].size() - 2)); };
    const int64_t third = fidOf(3);
    std::u16string feature = u"F";
    feature += zelclient::wide(layer);
    const std::u16string joined = u"cl_vlyr.SHAPE = SHAPE.FID";
    const std::u16string upTo =
        joined + u" AND SHAPE.FID <= " + zelclient::wide(std::to_string(third));
    for (const std::u16string& listed :
         {std::u16string(u"SHAPE"), std::u16string(u"shape"), feature})
        for (const vertest::TreeState& t : clvread::kLayerTree) {
            SCOPED_TRACE("state " + std::to_string(t.id) + ", listed " + clvread::narrowed(listed));
            std::set<IdVal> all, low;
            for (const auto& [row, v] : model_.seen.at(t.id)) {
                all.emplace(row, v.first);
                if (fidOf(row) <= third)
                    low.emplace(row, v.first);
            }
            int rc = 0;
            EXPECT_EQ(clvread::rowsFrom(c_, t.id, {u"cl_vlyr", listed},
                                        joined + u" AND SHAPE.NUMOFPTS = 5 AND SHAPE.AREA > 0",
                                        &rc),
                      all);
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(clvread::rowsFrom(c_, t.id, {u"cl_vlyr", listed}, upTo, &rc), low);
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(clvread::rowsFrom(c_, t.id, {listed, u"cl_vlyr"},
                                        joined + u" AND SHAPE.AREA <= 0", &rc),
                      std::set<IdVal>());
            EXPECT_EQ(rc, 0);
        }
}

namespace clvread {

// Every row a stream in the state reads, with the extent of its shape read
// in the reference given.
std::map<int32_t, ZE_ENVELOPE> shapesIn(ZE_CONNECTION c, int64_t state, ZE_COORDREF ref) {
    ZE_STREAM s = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &s), 0);
    EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
    const WCHAR* cols[] = {u"ID", u"SHAPE"};
    WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_vlyr")};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &construct), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    std::map<int32_t, ZE_ENVELOPE> out;
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ZE_SHAPE shape = nullptr;
        EXPECT_EQ(ZE_shape_create(ref, &shape), 0);
        EXPECT_EQ(ZE_stream_get_shape(s, 2, shape), 0) << "row " << id;
        ZE_ENVELOPE e{};
        EXPECT_EQ(ZE_shape_get_extent(shape, 0, &e), 0) << "row " << id;
        ZE_shape_free(shape);
        EXPECT_TRUE(out.emplace(int32_t(id), e).second) << "row " << id << " read twice";
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(ZE_stream_free(s), 0);
    return out;
}

} // namespace clvread

namespace clvread {

// The versioned layer on a reference of basic (32-bit) precision.
class ClVersionedBasicLayer : public ClVersionedLayer {
  protected:
    LONG precision() const override { return 32; }

    // The versioned layer raised to high precision: the client gives it a finer
    // grid of the same system, and every state still reads each of its rows
    // with the row's square, its box searches (by envelope and by the shapes
    // themselves) finding the same rows; a row inserted afterwards keeps a
    // position only the finer grid holds. On DB2, where the shapes live in the
    // rows, the business rows and every version in the adds table now carry
    // the layer's new spatial reference; on Oracle the shapes stored before
    // the raise stay on the former grid, the layer keeping that reference as
    // its secondary.
    // sparse: the same alteration also asks for sparse grids, the index made
    // again from the shapes (those kept on the former grid read onto the new).
    void raisedKeepsShapesAndSearches(bool sparse) {
        struct Refs {
            ZE_CONNECTION c = nullptr;
            ZE_LAYERINFO layer = nullptr, after = nullptr;
            ZE_COORDREF high = nullptr, now = nullptr, former = nullptr;
            ZE_INT64 fresh = -1;
            ~Refs() {
                if (fresh > 0)
                    ZE_state_delete64(c, fresh);
                ZE_layerinfo_free(layer);
                ZE_layerinfo_free(after);
                ZE_coordref_free(high);
                ZE_coordref_free(now);
                ZE_coordref_free(former);
            }
        } k;
        k.c = c_;
        const std::string old_srid =
            clvread::one("SELECT srid FROM zel.layers WHERE table_name = 'CL_VLYR'");
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &k.layer), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, u"cl_vlyr", u"shape", k.layer), 0);
        ASSERT_EQ(ZE_coordref_create(&k.high), 0);
        ASSERT_EQ(ZE_coordref_duplicate(ref_, k.high), 0);
        ASSERT_EQ(ZE_coordref_set_precision(k.high, 64), 0);
        ASSERT_EQ(ZE_coordref_set_xy(k.high, -400, -400, 100000000), 0);
        ASSERT_EQ(ZE_layerinfo_set_high_precision(c_, k.layer, k.high), 0);
        if (sparse) {
            ASSERT_EQ(ZE_layerinfo_set_sparse_grids(k.layer, TRUE), 0);
        }
        ASSERT_EQ(ZE_layer_alter(c_, k.layer), 0);

        ASSERT_EQ(ZE_layerinfo_create(nullptr, &k.after), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, u"cl_vlyr", u"shape", k.after), 0);
        ASSERT_EQ(ZE_coordref_create(&k.now), 0);
        ASSERT_EQ(ZE_layerinfo_get_coordref(k.after, k.now), 0);
        LONG precision = 0;
        ASSERT_EQ(ZE_coordref_get_precision(k.now, &precision), 0);
        EXPECT_EQ(precision, 64);
        double fx = 0, fy = 0, units = 0;
        ASSERT_EQ(ZE_coordref_get_xy(k.now, &fx, &fy, &units), 0);
        EXPECT_EQ(units, 100000000);
        const std::string new_srid =
            clvread::one("SELECT srid FROM zel.layers WHERE table_name = 'CL_VLYR'");
        EXPECT_NE(new_srid, old_srid);
        if (zelproduct::onDb2()) {
            EXPECT_EQ(
                clvread::one("SELECT count(*) FROM zel.cl_vlyr WHERE (shape).srid <> " + new_srid),
                "0");
            EXPECT_EQ(clvread::one("SELECT count(*) FROM zel.a" + id_ + " WHERE (shape).srid <> " +
                                   new_srid),
                      "0");
        } else {
            EXPECT_EQ(clvread::one("SELECT coalesce(secondary_srid, -1) FROM zel.layers WHERE "
                                   "table_name = 'CL_VLYR'"),
                      old_srid);
            // The client reads the former reference as the layer's secondary.
            ASSERT_EQ(ZE_coordref_create(&k.former), 0);
            ASSERT_EQ(ZE_layerinfo_get_secondary_coordref(k.after, k.former), 0);
            double sx = 0, sy = 0, former_units = 0;
            ASSERT_EQ(ZE_coordref_get_xy(k.former, &sx, &sy, &former_units), 0);
            EXPECT_EQ(former_units, 1000000);
            EXPECT_EQ(sx, -400);
        }
        for (const vertest::TreeState& t : clvread::kLayerTree) {
            SCOPED_TRACE("state " + std::to_string(t.id));
            const std::map<int32_t, ZE_ENVELOPE> got = clvread::shapesIn(c_, t.id, k.now);
            ASSERT_EQ(got.size(), model_.seen.at(t.id).size());
            for (const auto& [row, v] : model_.seen.at(t.id)) {
                ASSERT_EQ(got.count(row), 1u) << "row " << row;
                const ZE_ENVELOPE want = clvread::squareOf(row), e = got.at(row);
                EXPECT_NEAR(e.minx, want.minx, 1e-7) << "row " << row;
                EXPECT_NEAR(e.miny, want.miny, 1e-7) << "row " << row;
                EXPECT_NEAR(e.maxx, want.maxx, 1e-7) << "row " << row;
                EXPECT_NEAR(e.maxy, want.maxy, 1e-7) << "row " << row;
            }
        }
        // The searches' boxes now made in the layer's new reference.
        ASSERT_EQ(ZE_coordref_duplicate(k.now, ref_), 0);
        searchesReadTheStatesRowsInTheBox();
        searchesReadTheStatesRowsInTheBox(SM_AI);

        // A row inserted in a new state under the last one keeps a corner the
        // former grid (a millionth of a unit) could not hold.
        ZE_STATEINFO *in = nullptr, *out = nullptr;
        ASSERT_EQ(ZE_stateinfo_create(&in), 0);
        ASSERT_EQ(ZE_stateinfo_create(&out), 0);
        const int made = ZE_state_create64(c_, in, 9303, out);
        if (made == 0)
            ZE_stateinfo_get_id64(out, &k.fresh);
        ZE_stateinfo_free(in);
        ZE_stateinfo_free(out);
        ASSERT_EQ(made, 0);
        const ZE_ENVELOPE fine{-105.12345678, 46.00000003, -105.07345679, 46.05000004};
        {
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c_, &s), 0);
            ASSERT_EQ(ZE_stream_set_state64(s, k.fresh, 0, 0), 0);
            const WCHAR* cols[] = {u"VAL", u"shape"};
            ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_vlyr", 2, cols), 0);
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(k.now, &shape), 0);
            ASSERT_EQ(ZE_shape_generate_rectangle(&fine, shape), 0);
            LONG val = 700;
            EXPECT_EQ(ZE_stream_set_integer(s, 1, &val), 0);
            EXPECT_EQ(ZE_stream_set_shape(s, 2, shape), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0);
            ZE_shape_free(shape);
            ASSERT_EQ(ZE_stream_free(s), 0);
        }
        // A box inside the new square finds the new row alone (its id the
        // engine's).
        const ZE_ENVELOPE box{-105.1, 46.01, -105.09, 46.02};
        const std::set<IdVal> found = search(k.fresh, box, nullptr);
        ASSERT_EQ(found.size(), 1u);
        const int32_t added = found.begin()->first;
        EXPECT_EQ(found.begin()->second, 700);
        EXPECT_EQ(model_.seen.at(9303).count(added), 0u);
        const std::map<int32_t, ZE_ENVELOPE> got = clvread::shapesIn(c_, k.fresh, k.now);
        ASSERT_EQ(got.count(added), 1u);
        const ZE_ENVELOPE e = got.at(added);
        EXPECT_NEAR(e.minx, fine.minx, 1e-9);
        EXPECT_NEAR(e.miny, fine.miny, 1e-9);
        EXPECT_NEAR(e.maxx, fine.maxx, 1e-9);
        EXPECT_NEAR(e.maxy, fine.maxy, 1e-9);
        for (auto method : {SM_ENVP, SM_AI}) {
            SCOPED_TRACE("method " + std::to_string(method));
            EXPECT_EQ(search(k.fresh, box, nullptr, method), (std::set<IdVal>{{added, 700}}));
            // (A state of another lineage does not see it.)
            EXPECT_TRUE(search(9302, box, nullptr, method).empty());
        }
    }
};

} // namespace clvread

using clvread::ClVersionedBasicLayer;

// The raise keeps every state's shapes and searches, and a row inserted
// afterwards takes the finer grid.
TEST_F(ClVersionedBasicLayer, RaisedToHighPrecisionEveryStateKeepsItsShapesAndSearches) {
    ASSERT_FALSE(HasFatalFailure());
    raisedKeepsShapesAndSearches(false);
}

// The same raise with sparse grids asked for in the same alteration.
TEST_F(ClVersionedBasicLayer, RaisedToHighPrecisionWithSparseGridsKeepsItsShapesAndSearches) {
    ASSERT_FALSE(HasFatalFailure());
    raisedKeepsShapesAndSearches(true);
}

// A query of the versioned layer's table alone whose condition names its
// feature rows' columns through the spatial column's name reads, in each
// state and on fresh streams one after another, the state's rows the
// condition keeps.
TEST_F(ClVersionedLayer, AQueryNamingTheFeatureColumnsReadsTheStatesRows) {
    ASSERT_FALSE(HasFatalFailure());
    if (zelproduct::onDb2())
        GTEST_SKIP() << "the DB2 layer names the shapes' attributes by functions of the column";
    auto fidOf = [&](int32_t row) { return std::stoll(fid_[row].substr(1, fid_[row].size() - 2)); };
    const int64_t third = fidOf(3);
    const std::u16string upTo = u"SHAPE.FID <= " + zelclient::wide(std::to_string(third));
    for (int round = 0; round < 2; ++round)
        for (const vertest::TreeState& t : clvread::kLayerTree) {
            SCOPED_TRACE("state " + std::to_string(t.id) + ", round " + std::to_string(round));
            std::set<IdVal> all, low, high;
            for (const auto& [row, v] : model_.seen.at(t.id)) {
                all.emplace(row, v.first);
                if (fidOf(row) <= third)
                    low.emplace(row, v.first);
                if (v.first >= 400)
                    high.emplace(row, v.first);
            }
            int rc = 0;
            EXPECT_EQ(clvread::rowsFrom(c_, t.id, {u"cl_vlyr"}, u"SHAPE.AREA > 0", &rc), all);
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(clvread::rowsFrom(c_, t.id, {u"cl_vlyr"},
                                        u"SHAPE.NUMOFPTS = 5 AND SHAPE.LEN > 0 AND VAL >= 400",
                                        &rc),
                      high);
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(clvread::rowsFrom(c_, t.id, {u"cl_vlyr"}, upTo, &rc), low);
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(clvread::rowsFrom(c_, t.id, {u"cl_vlyr"}, u"SHAPE.AREA <= 0", &rc),
                      std::set<IdVal>());
            EXPECT_EQ(rc, 0);
        }
}
