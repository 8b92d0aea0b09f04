// Edits in states of a multiversion table whose layer keeps its shapes in
// the rows themselves (ST_GEOMETRY and SDO_GEOMETRY): rows inserted,
// updated (by a where clause, by a row set at set-up, row by row, ordered)
// and deleted in two versions (a child of a closed state, and a sibling
// from the base), read back in each state through a stream (ids, values
// and shapes) and found by box searches, against a model that replays the
// edits down each state's lineage. The shapes that the adds rows hold are
// the versions' own: the base rows keep theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zel_schema.h"
#include "zel_shape.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"
#include "zelversionapi.h"

namespace clvstored {

using zelclient::raw;

std::string one(const std::string& sql) {
    std::string out;
    for (const std::string& row : zelclient::rows(sql))
        out += (out.empty() ? "" : ";") + row;
    return out;
}

std::string streamError(ZE_STREAM s) {
    ZE_ERRORW e = {};
    ZE_stream_get_ext_errorW(s, &e);
    std::string out = std::to_string(e.zel_error) + ": ";
    for (const WCHAR* p = e.err_msg1; *p != 0; ++p)
        out += static_cast<char>(*p < 128 ? *p : '?');
    out += " / ";
    for (const WCHAR* p = e.err_msg2; *p != 0; ++p)
        out += static_cast<char>(*p < 128 ? *p : '?');
    return out;
}

// A row as a state sees it: its value and the x of its square (NaN: no
// shape).
struct Seen {
    LONG val;
    double x;
    bool operator==(const Seen& o) const {
        return val == o.val && ((std::isnan(x) && std::isnan(o.x)) ||
                                (!std::isnan(x) && std::fabs(x - o.x) < 1e-6));
    }
};
using View = std::map<LONG, Seen>;

std::string show(const View& v) {
    std::string out;
    for (const auto& [row, s] : v)
        out += std::to_string(row) + ":" + std::to_string(s.val) + "@" +
               (std::isnan(s.x) ? std::string("null") : std::to_string(s.x)) + " ";
    return out;
}

// The square of side 0.05 at x, 46.
ZE_ENVELOPE squareAt(double x) {
    return ZE_ENVELOPE{x, 46.0, x + 0.05, 46.05};
}

class ClVeditStored : public ClStreamFixture {
  protected:
    virtual ULONG storage() const = 0;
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
        ASSERT_EQ(ZE_table_createW(c_, u"cl_vsto", 2, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_vsto", ref_, storage()));
        ASSERT_NO_FATAL_FAILURE(insertSquares(u"cl_vsto", ref_, 4));
        ASSERT_EQ(zelclient::setMultiversion(c_, &reg_, u"CL_VSTO", 1), 0);
        reg_id_ =
            one("SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_VSTO'");
        ASSERT_FALSE(reg_id_.empty());
        for (LONG r = 1; r <= 4; ++r)
            base_[r] = Seen{r * 100, -110.0 + r / 10.0};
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
        for (ZE_INT64 s : made_) {
            const std::string id = std::to_string(s);
            raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + id);
            raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + id);
            raw("DELETE FROM zel.states WHERE state_id = " + id);
        }
        made_.clear();
        if (c_ != nullptr) {
            ZE_REGINFO* reg = nullptr;
            if (ZE_reginfo_create(&reg) == 0) {
                if (ZE_registration_get_infoW(c_, u"CL_VSTO", reg) == 0 &&
                    ZE_reginfo_is_multiversion(reg) != 0 &&
                    ZE_reginfo_set_multiversion(reg, 0) == 0)
                    ZE_registration_alter(c_, reg);
                ZE_reginfo_free(reg);
            }
            ZE_layer_deleteW(c_, u"cl_vsto", u"shape");
            ZE_table_deleteW(c_, u"cl_vsto");
        }
    }
    ZE_INT64 child(ZE_INT64 parent) {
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
    // A stream in the state (-1: a stream of no state, for the plain table).
    ZE_STREAM inState(ZE_INT64 state) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        if (state >= 0) {
            EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        }
        return s;
    }
    // The square at x (NaN: no shape, null).
    ZE_SHAPE square(double x) {
        if (std::isnan(x))
            return nullptr;
        ZE_SHAPE shape = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &shape), 0);
        const ZE_ENVELOPE e = squareAt(x);
        EXPECT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
        return shape;
    }

    // ---- The edits, each on a stream of its own in the state ----

    // A row inserted with the value and the square at x: its row id.
    LONG insert(ZE_INT64 state, LONG val, double x, bool buffered = false) {
        ZE_STREAM s = inState(state);
        const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
        EXPECT_EQ(ZE_stream_insert_tableW(s, u"cl_vsto", 3, cols), 0);
        if (buffered) {
            EXPECT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
        }
        ZE_SHAPE shape = square(x);
        EXPECT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
        EXPECT_EQ(ZE_stream_set_shape(s, 3, shape), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        if (buffered) {
            EXPECT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        LONG id = 0;
        EXPECT_EQ(ZE_stream_last_inserted_row_id(s, &id), 0);
        EXPECT_EQ(ZE_stream_free(s), 0);
        if (shape != nullptr)
            ZE_shape_free(shape);
        return id;
    }
    // The rows the clause selects take the value and the square at x.
    int updateWhere(ZE_INT64 state, const char16_t* where, LONG val, double x) {
        ZE_STREAM s = inState(state);
        const WCHAR* cols[] = {u"VAL", u"shape"};
        int rc = ZE_stream_update_tableW(s, u"cl_vsto", 2, cols, where);
        ZE_SHAPE shape = square(x);
        if (rc == 0)
            rc = ZE_stream_set_integer(s, 1, &val);
        if (rc == 0)
            rc = ZE_stream_set_shape(s, 2, shape);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        if (shape != nullptr)
            ZE_shape_free(shape);
        return rc;
    }
    // The shape alone of the row, set at set-up.
    int setShape(ZE_INT64 state, LONG row, double x) {
        ZE_STREAM s = inState(state);
        const WCHAR* cols[] = {u"shape"};
        int rc = ZE_stream_set_rowW(s, u"cl_vsto", row, 1, cols);
        ZE_SHAPE shape = square(x);
        if (rc == 0)
            rc = ZE_stream_set_shape(s, 1, shape);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        if (shape != nullptr)
            ZE_shape_free(shape);
        return rc;
    }
    // Row by row (or ordered by the listed ids), each row's value and
    // square: the shape bound as the stream's input column.
    int updateRows(ZE_INT64 state,
                   const std::vector<std::pair<LONG, std::pair<LONG, double>>>& rows,
                   bool ordered = false) {
        ZE_STREAM s = inState(state);
        const WCHAR* cols[] = {u"VAL", u"shape"};
        LONG fid = 0;
        std::vector<LONG> ids;
        for (const auto& r : rows)
            ids.push_back(r.first);
        int rc = ordered ? ZE_stream_update_orderedW(s, u"cl_vsto", &fid, ids.data(),
                                                     LONG(ids.size()), 2, cols)
                         : ZE_stream_update_rowW(s, u"cl_vsto", &fid, 2, cols);
        for (const auto& [row, vx] : rows) {
            if (rc != 0)
                break;
            fid = row;
            LONG val = vx.first;
            ZE_SHAPE shape = square(vx.second);
            rc = ZE_stream_set_integer(s, 1, &val);
            if (rc == 0)
                rc = ZE_stream_set_shape(s, 2, shape);
            if (rc == 0)
                rc = ZE_stream_execute(s);
            if (shape != nullptr)
                ZE_shape_free(shape);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    }
    int deleteWhere(ZE_INT64 state, const char16_t* where) {
        ZE_STREAM s = inState(state);
        const int rc = ZE_stream_delete_from_tableW(s, u"cl_vsto", where);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    }
    int deleteIds(ZE_INT64 state, std::vector<LONG> ids) {
        ZE_STREAM s = inState(state);
        const int rc = ZE_stream_delete_by_id_listW(s, u"cl_vsto", ids.data(), LONG(ids.size()));
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    }

    // ---- The reads ----

    // Every row a stream in the state reads: value and the x of its shape,
    // the shape column named as given.
    View read(ZE_INT64 state, const char16_t* shape_name) {
        ZE_STREAM s = inState(state);
        const WCHAR* cols[] = {u"ID", u"VAL", shape_name};
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_vsto")};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        EXPECT_EQ(ZE_stream_queryW(s, 3, cols, &construct), 0) << streamError(s);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        View out;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0, val = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
            double x = NAN;
            ZE_SHAPE shape = nullptr;
            EXPECT_EQ(ZE_shape_create(ref_, &shape), 0);
            const int got = ZE_stream_get_shape(s, 3, shape);
            if (got == 0 && !ZE_shape_is_nil(shape)) {
                ZE_ENVELOPE e{};
                EXPECT_EQ(ZE_shape_get_extent(shape, 0, &e), 0);
                x = e.minx;
                EXPECT_NEAR(e.maxx - e.minx, 0.05, 1e-6) << id;
            } else if (got != 0) {
                EXPECT_EQ(got, -1004) << id; // a NULL shape
            }
            ZE_shape_free(shape);
            EXPECT_TRUE(out.emplace(id, Seen{val, x}).second) << "row " << id << " twice";
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return out;
    }
    // The ids of the rows of the state a where clause selects (-1 when
    // the query fails).
    std::set<LONG> idsWhere(ZE_INT64 state, const char16_t* where) {
        ZE_STREAM s = inState(state);
        const WCHAR* cols[] = {u"ID"};
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_vsto")};
        ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
        std::set<LONG> out;
        int rc = ZE_stream_queryW(s, 1, cols, &construct);
        EXPECT_EQ(rc, 0) << streamError(s);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        EXPECT_EQ(rc, 0) << streamError(s);
        while (rc == 0 && (rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            out.insert(id);
        }
        if (rc != ZE_FINISHED)
            out.insert(-1);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return out;
    }
    // The ids a box search of the state finds among the rows the condition
    // selects.
    std::set<LONG> foundWhere(ZE_INT64 state, const ZE_ENVELOPE& box, const char16_t* where) {
        ZE_STREAM s = inState(state);
        ZE_FILTER f{};
        boxFilter(u"cl_vsto", box, ref_, SM_ENVP, &f);
        const WCHAR* cols[] = {u"ID"};
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_vsto")};
        ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
        std::set<LONG> ids;
        int rc = ZE_stream_queryW(s, 1, cols, &construct);
        if (rc == 0)
            rc = ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        EXPECT_EQ(rc, 0) << streamError(s);
        while (rc == 0 && (rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            ids.insert(id);
        }
        EXPECT_EQ(rc, ZE_FINISHED) << streamError(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ZE_shape_free(f.shape);
        return ids;
    }
    // The ids a box search of the state finds.
    std::set<LONG> found(ZE_INT64 state, const ZE_ENVELOPE& box) {
        ZE_STREAM s = inState(state);
        ZE_FILTER f{};
        boxFilter(u"cl_vsto", box, ref_, SM_ENVP, &f);
        ZE_SHAPE shape = f.shape;
        const std::set<LONG> ids = idsUnderFilter(s, u"cl_vsto", f);
        ZE_shape_free(shape);
        return ids;
    }
    // Each state's rows read back as the model says, with the shape column
    // named as the layer has it and in lower case, and the box searches of
    // each state finding the rows of the model whose squares meet them (one
    // box inside each square of the model).
    void expectStates(const std::map<ZE_INT64, View>& model) {
        std::vector<ZE_ENVELOPE> boxes = {{-110.0, 45.9, -108.9, 46.1},
                                          {-109.83, 45.9, -109.72, 46.1},
                                          {-109.48, 45.9, -109.18, 46.1}};
        for (const auto& [state, want] : model)
            for (const auto& [row, s] : want)
                if (!std::isnan(s.x))
                    boxes.push_back({s.x + 0.02, 46.02, s.x + 0.03, 46.03});
        for (const auto& [state, want] : model) {
            SCOPED_TRACE("state " + std::to_string(state));
            for (const char16_t* name : {u"SHAPE", u"shape"}) {
                const View got = read(state, name);
                EXPECT_EQ(got, want) << "read " << show(got) << "\nwant " << show(want);
            }
            // Conditions on the shape column and its attributes.
            std::set<LONG> shaped, unshaped;
            for (const auto& [row, s] : want)
                (std::isnan(s.x) ? unshaped : shaped).insert(row);
            EXPECT_EQ(idsWhere(state, u"shape IS NOT NULL"), shaped);
            EXPECT_EQ(idsWhere(state, u"SHAPE IS NULL"), unshaped);
            // (The attributes of the Oracle ST_GEOMETRY type; DB2's spatial
            // type has methods in their place.)
            const bool attributes = storage() == 0x4000000 && !zelproduct::onDb2();
            if (attributes) {
                EXPECT_EQ(idsWhere(state, u"id > 0 AND shape.area > 0.002"), shaped);
                EXPECT_EQ(idsWhere(state, u" (shape.len > 0.3)"), std::set<LONG>{});
            }
            for (const ZE_ENVELOPE& box : boxes) {
                std::set<LONG> in;
                for (const auto& [row, s] : want) {
                    if (std::isnan(s.x))
                        continue;
                    const ZE_ENVELOPE e = squareAt(s.x);
                    if (e.minx <= box.maxx && e.maxx >= box.minx && e.miny <= box.maxy &&
                        e.maxy >= box.miny)
                        in.insert(row);
                }
                EXPECT_EQ(found(state, box), in) << "box at " << box.minx;
            }
            // A search whose condition names the shape.
            const char16_t* condition = attributes ? u"shape.area > 0.002" : u"shape IS NOT NULL";
            const std::set<LONG> searched = foundWhere(state, boxes[0], condition);
            EXPECT_EQ(searched, shaped);
        }
    }

    // Two versions edited and read back against the model.
    void editTwoVersions() {
        // The parent P (closed) and its child C; the sibling S from the base.
        const ZE_INT64 p = child(0);
        ASSERT_GT(p, 0);
        View vp = base_;
        const LONG added = insert(p, 500, -109.45);
        ASSERT_GT(added, 4);
        vp[added] = {500, -109.45};
        ASSERT_EQ(setShape(p, 1, -109.3), 0); // a base row's new version
        vp[1].x = -109.3;
        ASSERT_EQ(updateWhere(p, u"id = 2", 222, -109.35), 0);
        vp[2] = {222, -109.35};
        ASSERT_EQ(deleteIds(p, {3}), 0);
        vp.erase(3);
        ASSERT_EQ(ZE_state_close64(c_, p), 0);

        const ZE_INT64 c = child(p);
        const ZE_INT64 s = child(0);
        ASSERT_GT(c, 0);
        ASSERT_GT(s, 0);
        View vc = vp, vs = base_;
        // The child: its parent's versions and a base row take new ones;
        // its own versions change in place.
        ASSERT_EQ(updateRows(c, {{1, {111, -109.25}}, {added, {555, -109.2}}}), 0);
        vc[1] = {111, -109.25};
        vc[added] = {555, -109.2};
        ASSERT_EQ(updateRows(c, {{1, {112, -109.15}}, {4, {444, -109.1}}}, true), 0);
        vc[1] = {112, -109.15};
        vc[4] = {444, -109.1};
        const LONG mine = insert(c, 600, -109.05, true);
        ASSERT_GT(mine, added);
        vc[mine] = {600, -109.05};
        ASSERT_EQ(setShape(c, mine, NAN), 0);
        vc[mine].x = NAN;
        ASSERT_EQ(setShape(c, 2, NAN), 0);
        vc[2].x = NAN;
        ASSERT_EQ(updateWhere(c, u"id = 999", 1, -109.0), -1005);
        // A delete of the parent's row and of the child's own.
        ASSERT_EQ(deleteWhere(c, u"val = 444"), 0);
        vc.erase(4);
        // The sibling: the base's rows only.
        ASSERT_EQ(updateWhere(s, u"id IN (1, 3)", 9, -109.6), 0);
        vs[1] = {9, -109.6};
        vs[3] = {9, -109.6};
        ASSERT_EQ(deleteWhere(s, u"id = 2"), 0);
        vs.erase(2);
        const LONG theirs = insert(s, 700, -109.65);
        vs[theirs] = {700, -109.65};

        expectStates({{0, base_}, {p, vp}, {c, vc}, {s, vs}});
        // The base table is as it was.
        EXPECT_EQ(one("SELECT count(*) FROM zel.cl_vsto"), "4");
        // An adds row of the child's own, changed again, stays one row.
        EXPECT_EQ(one("SELECT count(*) FROM zel.a" + reg_id_ +
                      " WHERE id = 1 AND zel_state_id = " + std::to_string(c)),
                  "1");
    }

    // The same edits of the plain table (multiversioning off).
    void editThePlainTable() {
        ASSERT_EQ(zelclient::setMultiversion(c_, &reg_, u"CL_VSTO", 0), 0);
        View v = base_;
        const LONG added = insert(-1, 500, -109.45);
        ASSERT_GT(added, 4);
        v[added] = {500, -109.45};
        ASSERT_EQ(setShape(-1, 1, -109.3), 0);
        v[1].x = -109.3;
        ASSERT_EQ(updateWhere(-1, u"id = 2", 222, -109.35), 0);
        v[2] = {222, -109.35};
        ASSERT_EQ(updateRows(-1, {{3, {333, -109.25}}, {added, {555, -109.2}}}), 0);
        v[3] = {333, -109.25};
        v[added] = {555, -109.2};
        ASSERT_EQ(updateRows(-1, {{1, {112, -109.15}}, {4, {444, -109.1}}}, true), 0);
        v[1] = {112, -109.15};
        v[4] = {444, -109.1};
        ASSERT_EQ(setShape(-1, 2, NAN), 0);
        v[2].x = NAN;
        ASSERT_EQ(deleteWhere(-1, u"val = 444"), 0);
        v.erase(4);
        expectStates({{-1, v}});
    }

    // A shape moved in a state beyond the layer's extent, row by row:
    // the layer's extent grows to take it in, and the state finds it there.
    void aShapeMovedOutOfTheExtentGrowsIt() {
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, u"cl_vsto", u"shape", l), 0);
        ZE_ENVELOPE before{};
        ASSERT_EQ(ZE_layerinfo_get_envelope(l, &before), 0);
        ASSERT_LT(before.maxx, -108.6);
        const ZE_INT64 s = child(0);
        ASSERT_GT(s, 0);
        ASSERT_EQ(updateRows(s, {{2, {222, -108.6}}}), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, u"cl_vsto", u"shape", l), 0);
        ZE_ENVELOPE after{};
        ASSERT_EQ(ZE_layerinfo_get_envelope(l, &after), 0);
        ZE_layerinfo_free(l);
        EXPECT_GE(after.maxx, -108.55 - 1e-6);
        EXPECT_LE(after.minx, before.minx);
        EXPECT_EQ(found(s, {-108.59, 46.01, -108.56, 46.04}), (std::set<LONG>{2}));
        EXPECT_EQ(found(0, {-108.59, 46.01, -108.56, 46.04}), (std::set<LONG>{}));
    }

    ZE_COORDREF ref_ = nullptr;
    ZE_REGINFO* reg_ = nullptr;
    std::string reg_id_;
    std::vector<ZE_INT64> made_;
    View base_;
};

class ClVeditStLayer : public ClVeditStored {
  protected:
    ULONG storage() const override { return 0x4000000; }
};
class ClVeditSdoLayer : public ClVeditStored {
  protected:
    ULONG storage() const override { return 0x8000000; }
};
class ClVeditBinaryLayer : public ClVeditStored {
  protected:
    ULONG storage() const override { return 0x1000000; }
};

} // namespace clvstored

using clvstored::ClVeditBinaryLayer;
using clvstored::ClVeditSdoLayer;
using clvstored::ClVeditStLayer;

// A layer of each storage kind edited in a parent, its child and a
// sibling, read in each state as the replayed edits say.
TEST_F(ClVeditStLayer, EditsInTwoVersionsAreReadAsEachStateSeesThem) {
    ASSERT_FALSE(HasFatalFailure());
    editTwoVersions();
}
TEST_F(ClVeditSdoLayer, EditsInTwoVersionsAreReadAsEachStateSeesThem) {
    ASSERT_FALSE(HasFatalFailure());
    editTwoVersions();
}
TEST_F(ClVeditBinaryLayer, EditsInTwoVersionsAreReadAsEachStateSeesThem) {
    ASSERT_FALSE(HasFatalFailure());
    editTwoVersions();
}

// The same edits of the table, not multiversioned, through plain streams.
TEST_F(ClVeditStLayer, PlainEditsAreReadBackAsWritten) {
    ASSERT_FALSE(HasFatalFailure());
    editThePlainTable();
}
TEST_F(ClVeditSdoLayer, PlainEditsAreReadBackAsWritten) {
    ASSERT_FALSE(HasFatalFailure());
    editThePlainTable();
}
TEST_F(ClVeditBinaryLayer, PlainEditsAreReadBackAsWritten) {
    ASSERT_FALSE(HasFatalFailure());
    editThePlainTable();
}

// A shape moved beyond the layer's extent in a state grows the extent.
TEST_F(ClVeditStLayer, AShapeMovedOutOfTheExtentInAStateGrowsIt) {
    ASSERT_FALSE(HasFatalFailure());
    aShapeMovedOutOfTheExtentGrowsIt();
}
TEST_F(ClVeditSdoLayer, AShapeMovedOutOfTheExtentInAStateGrowsIt) {
    ASSERT_FALSE(HasFatalFailure());
    aShapeMovedOutOfTheExtentGrowsIt();
}
TEST_F(ClVeditBinaryLayer, AShapeMovedOutOfTheExtentInAStateGrowsIt) {
    ASSERT_FALSE(HasFatalFailure());
    aShapeMovedOutOfTheExtentGrowsIt();
}
