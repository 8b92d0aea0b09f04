// Queries, updates, deletes and row locks whose conditions name each
// attribute of the shapes (as the layer names them: SHAPE.NUMOFPTS,
// SHAPE.ENTITY, SHAPE.EMINX .. SHAPE.MAX_MEASURE, SHAPE.AREA, SHAPE.LEN) on
// tables whose layer keeps its shapes in a spatial type column (ST_GEOMETRY
// and SDO_GEOMETRY on the Oracle layer; DB2's own spatial type for either
// there), each also carrying a raster and an XML column: plain and in a
// state of the multiversioned table, every edit takes exactly the rows a
// brute force over the fetched shapes (measured by the shape library)
// selects, with their documents and rasters; another user's lock on one of
// them refuses the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "ZelTestProduct.h"
#include "zel_raster.h"
#include "zel_schema.h"
#include "zel_version.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zelrasterapi.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace clshapeattr {

using zelclient::raw;
using zelclient::rows;

constexpr const char16_t* kTable = u"cl_shpat";
constexpr const char16_t* kView = u"cl_shpat_v";
constexpr LONG kRows = 10;

// What the shape library measures of a fetched shape, by attribute code
// (0 NUMOFPTS .. 11 LEN); a row without a shape has none.
struct Measured {
    bool has = false;
    double v[12] = {};
};

class ClShapeAttributes : public ClStreamFixture, public ::testing::WithParamInterface<ULONG> {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        clean();
    }
    void TearDown() override {
        if (c_ != nullptr)
            clean();
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClStreamFixture::TearDown();
    }
    void clean() {
        if (state_ > 0) {
            const std::string id = std::to_string(state_);
            raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + id);
            raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + id);
            raw("DELETE FROM zel.states WHERE state_id = " + id);
            state_ = 0;
        }
        ZE_table_deleteW(c_, kView);
        raw("DROP VIEW IF EXISTS zel.cl_shpat_v");
        ZE_REGINFO* reg = nullptr;
        zelclient::deleteVersionedTable(c_, &reg, kTable, kTable);
        if (reg != nullptr)
            ZE_reginfo_free(reg);
    }

    ZE_SHAPE make(const std::function<int(ZE_SHAPE)>& build) {
        ZE_SHAPE s = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
        EXPECT_EQ(build(s), 0);
        return s;
    }
    // Row r's shape: points, lines and areas, single and of several parts,
    // an area with a hole; row 8 has none.
    ZE_SHAPE shapeOf(LONG r) {
        const double x = -110.9 + 0.17 * r, y = 45.2 + 0.11 * r;
        switch (r) {
        case 1: {
            const ZE_POINT p[] = {{x, y}};
            return make(
                [&](ZE_SHAPE s) { return ZE_shape_generate_point(1, p, nullptr, nullptr, s); });
        }
        case 2: {
            const ZE_POINT p[] = {{x, y}, {x + 0.1, y + 0.05}, {x + 0.03, y + 0.2}};
            return make(
                [&](ZE_SHAPE s) { return ZE_shape_generate_point(3, p, nullptr, nullptr, s); });
        }
        case 3: {
            const ZE_POINT p[] = {{x, y}, {x + 0.1, y}, {x + 0.1, y + 0.1}, {x + 0.3, y + 0.12}};
            return make([&](ZE_SHAPE s) {
                return ZE_shape_generate_line(4, 1, nullptr, p, nullptr, nullptr, s);
            });
        }
        case 4: {
            const ZE_POINT p[] = {
                {x, y}, {x + 0.05, y + 0.02}, {x + 0.1, y}, {x, y + 0.1}, {x + 0.2, y + 0.15}};
            const LONG parts[] = {0, 3};
            return make([&](ZE_SHAPE s) {
                return ZE_shape_generate_line(5, 2, parts, p, nullptr, nullptr, s);
            });
        }
        case 5: {
            const ZE_ENVELOPE e{x, y, x + 0.04, y + 0.03};
            return make([&](ZE_SHAPE s) { return ZE_shape_generate_rectangle(&e, s); });
        }
        case 6: {
            // An area with a hole: the outer ring and the inner one.
            const ZE_POINT p[] = {{x, y},
                                  {x + 0.2, y},
                                  {x + 0.2, y + 0.2},
                                  {x, y + 0.2},
                                  {x, y},
                                  {x + 0.05, y + 0.05},
                                  {x + 0.05, y + 0.1},
                                  {x + 0.1, y + 0.1},
                                  {x + 0.1, y + 0.05},
                                  {x + 0.05, y + 0.05}};
            const LONG parts[] = {0, 5};
            return make([&](ZE_SHAPE s) {
                return ZE_shape_generate_polygon(10, 2, parts, p, nullptr, nullptr, s);
            });
        }
        case 7: {
            // Two areas apart.
            const ZE_POINT p[] = {{x, y},
                                  {x + 0.05, y},
                                  {x + 0.05, y + 0.05},
                                  {x, y},
                                  {x + 0.1, y + 0.1},
                                  {x + 0.2, y + 0.1},
                                  {x + 0.2, y + 0.16},
                                  {x + 0.1, y + 0.16},
                                  {x + 0.1, y + 0.1}};
            const LONG parts[] = {0, 4};
            return make([&](ZE_SHAPE s) {
                return ZE_shape_generate_polygon(9, 2, parts, p, nullptr, nullptr, s);
            });
        }
        case 8:
            return nullptr;
        case 9: {
            const ZE_ENVELOPE e{x - 0.3, y - 0.2, x + 0.1, y + 0.3};
            return make([&](ZE_SHAPE s) { return ZE_shape_generate_rectangle(&e, s); });
        }
        default: {
            const ZE_POINT p[] = {{x - 0.5, y}, {x, y - 0.4}, {x + 0.05, y + 0.01}};
            return make([&](ZE_SHAPE s) {
                return ZE_shape_generate_line(3, 1, nullptr, p, nullptr, nullptr, s);
            });
        }
        }
    }

    // cl_shpat (ID, VAL) with a layer of the parameter's storage kind on
    // SHAPE, a raster column IMAGE and an XML column DOC; rows 1 .. 10 with
    // their shapes, VAL 10 r, each its own document and raster.
    void makeTable() {
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, kTable, 2, defs, nullptr), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, kTable, u"shape"), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x2 | 0x4 | 0x8 | 0x10 | 0x40000), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, GetParam()), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.05, 0, 0), 0);
        const ZE_ENVELOPE extent{-111.0, 45.0, -109.0, 47.0};
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &extent), 0);
        const int made = ZE_layer_create(c_, l, 0, 0);
        ZE_layerinfo_free(l);
        ASSERT_EQ(made, 0);
        ZE_RASCOLINFO* rc = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&rc), 0);
        ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(rc, kTable, u"image"), 0);
        ASSERT_EQ(ZE_rascolinfo_set_coordref(rc, ref_), 0);
        const int rasters = ZE_rastercolumn_create(c_, rc);
        ZE_rascolinfo_free(rc);
        ASSERT_EQ(rasters, 0);
        ras_ = zelclient::value(
            "SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_SHPAT'");
        ASSERT_FALSE(ras_.empty());
        ZE_XMLCOLUMNINFO col = nullptr;
        ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
        ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, kTable, u"doc"), 0);
        ASSERT_EQ(ZE_xmlcolumn_create(c_, col), 0);
        ASSERT_EQ(ZE_xmlcolumn_get_infoW(c_, kTable, u"DOC", col), 0);
        LONG xml = 0;
        EXPECT_EQ(ZE_xmlcolumninfo_get_id(col, &xml), 0);
        ZE_xmlcolumninfo_free(col);
        xml_ = std::to_string(xml);

        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"SHAPE", u"DOC"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 4, cols), 0);
        for (LONG r = 1; r <= kRows; ++r) {
            ZE_SHAPE shape = shapeOf(r);
            const LONG val = r * 10;
            const std::string text = "<row n=\"" + std::to_string(r) + "\"/>";
            ZE_XMLDOCHANDLE h = nullptr;
            ASSERT_EQ(ZE_xmldoc_create(&h), 0);
            ASSERT_EQ(ZE_xmldoc_set_text(h, static_cast<LONG>(text.size()), text.data()), 0);
            EXPECT_EQ(ZE_stream_set_integer(s, 1, &r), 0);
            EXPECT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
            EXPECT_EQ(ZE_stream_set_shape(s, 3, shape), 0);
            EXPECT_EQ(ZE_stream_set_xml(s, 4, &h->stored), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << "row " << r;
            ZE_xmldoc_free(h);
            if (shape != nullptr)
                ZE_shape_free(shape);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
        for (LONG r = 1; r <= kRows; ++r) {
            ZE_RASTERINFO* raster = nullptr;
            ASSERT_EQ(ZE_rasterinfo_create(&raster), 0);
            ASSERT_EQ(ZE_rasterinfo_set_rascol_id(raster, std::stoi(ras_)), 0);
            LONG id = 0;
            const int made_raster = ZE_raster_create(c_, raster, &id);
            ZE_rasterinfo_free(raster);
            ASSERT_EQ(made_raster, 0);
            ASSERT_TRUE(raw("UPDATE zel.cl_shpat SET image = " + std::to_string(id) +
                            " WHERE id = " + std::to_string(r)));
        }
    }

    // Multiversioned (ID the engine's row-id column, row locks allowed) with
    // one state made for the edits.
    void versioned() {
        ZE_REGINFO* reg = nullptr;
        ASSERT_EQ(ZE_reginfo_create(&reg), 0);
        ASSERT_EQ(ZE_registration_get_infoW(c_, kTable, reg), 0);
        ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
        if (locks()) {
            ASSERT_EQ(ZE_reginfo_set_rowlocks(reg, 1), 0);
        }
        ASSERT_EQ(ZE_registration_alter(c_, reg), 0);
        ZE_reginfo_free(reg);
        reg = nullptr;
        ASSERT_EQ(zelclient::setMultiversion(c_, &reg, kTable, 1), 0);
        ZE_reginfo_free(reg);
        ZE_STATEINFO *in = nullptr, *out = nullptr;
        ASSERT_EQ(ZE_stateinfo_create(&in), 0);
        ASSERT_EQ(ZE_stateinfo_create(&out), 0);
        ASSERT_EQ(ZE_state_create64(c_, in, 0, out), 0);
        ASSERT_EQ(ZE_stateinfo_get_id64(out, &state_), 0);
        ZE_stateinfo_free(in);
        ZE_stateinfo_free(out);
    }
    static bool locks() { return !zelproduct::onDb2(); }
    std::string lockTable() {
        return "zel.l" + zelclient::value("SELECT registration_id FROM zel.table_registry "
                                          "WHERE table_name = 'CL_SHPAT'");
    }

    std::u16string attr(LONG code) {
        WCHAR name[ZE_LAYER_ATTR_NAME_LEN] = {0};
        EXPECT_EQ(ZE_layer_shape_attribute_nameW(c_, kTable, u"shape", code, name), 0);
        return name;
    }

    ZE_STREAM stream(ZE_INT64 state) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        if (state > 0) {
            EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        }
        return s;
    }

    // Each row's id and VAL with what the shape library measures of its
    // fetched shape, read in the state (0: outside any).
    std::map<LONG, std::pair<LONG, Measured>> fetched(ZE_INT64 state,
                                                      const char16_t* table = kTable) {
        std::map<LONG, std::pair<LONG, Measured>> out;
        ZE_STREAM s = stream(state);
        // (A view of ID and SHAPE alone reads its ID as VAL too.)
        const bool view = table != kTable;
        const WCHAR* cols[] = {u"ID", view ? u"ID" : u"VAL", u"SHAPE"};
        WCHAR* tables[] = {const_cast<WCHAR*>(table)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        EXPECT_EQ(ZE_stream_queryW(s, 3, cols, &construct), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        ZE_SHAPE shape = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &shape), 0);
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0, val = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
            Measured m;
            if (ZE_stream_get_shape(s, 3, shape) == 0 && !ZE_shape_is_nil(shape)) {
                m.has = true;
                LONG type = 0, parts = 0, subparts = 0, points = 0;
                EXPECT_EQ(ZE_shape_get_type(shape, &type), 0);
                EXPECT_EQ(ZE_shape_get_num_parts(shape, &parts, &subparts), 0);
                EXPECT_EQ(ZE_shape_get_num_points(shape, 0, 0, &points), 0);
                ZE_ENVELOPE e{};
                EXPECT_EQ(ZE_shape_get_extent(shape, 0, &e), 0);
                LFLOAT area = 0, length = 0;
                EXPECT_EQ(ZE_shape_get_area(shape, 0, &area), 0);
                EXPECT_EQ(ZE_shape_get_length(shape, 0, &length), 0);
                // The engine counts a separator between two paths or rings.
                const bool pointsOnly = (type & 0xff) == 1;
                m.v[0] = double(points + (pointsOnly || subparts < 2 ? 0 : subparts - 1));
                m.v[1] = double(type);
                m.v[2] = e.minx, m.v[3] = e.maxx, m.v[4] = e.miny, m.v[5] = e.maxy;
                m.v[10] = area, m.v[11] = length;
            }
            out[id] = {val, m};
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        ZE_shape_free(shape);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return out;
    }

    // The ids a query of the condition reads in the state.
    std::set<LONG> selected(ZE_INT64 state, const std::u16string& where) {
        ZE_STREAM s = stream(state);
        const WCHAR* cols[] = {u"ID"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        std::u16string text = where;
        ZE_SQL_CONSTRUCTW construct{1, tables, &text[0]};
        std::set<LONG> got;
        int rc = ZE_stream_queryW(s, 1, cols, &construct);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        while (rc == 0 && (rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            got.insert(id);
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return got;
    }
    int update(ZE_INT64 state, const std::u16string& where, LONG value) {
        ZE_STREAM s = stream(state);
        const WCHAR* set[] = {u"VAL"};
        int rc = ZE_stream_update_tableW(s, kTable, 1, set, where.c_str());
        if (rc == 0)
            rc = ZE_stream_set_integer(s, 1, &value);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    }
    int remove(ZE_INT64 state, const std::u16string& where) {
        ZE_STREAM s = stream(state);
        const int rc = ZE_stream_delete_from_tableW(s, kTable, where.c_str());
        EXPECT_EQ(ZE_stream_free(s), 0);
        return rc;
    }

    // One condition a shape attribute: the text and the rows that meet it.
    struct Condition {
        std::u16string where;
        std::set<LONG> want;
    };
    // For each attribute a condition that some rows meet and some do not
    // (a threshold between two measured values; the z and measure ranges,
    // which a layer without them does not keep, are NULL for every row).
    std::vector<Condition> conditions(const std::map<LONG, std::pair<LONG, Measured>>& measured) {
        std::vector<Condition> out;
        for (LONG code : {0, 1, 2, 3, 4, 5, 10, 11}) {
            std::vector<double> values;
            for (const auto& [id, row] : measured)
                if (row.second.has)
                    values.push_back(row.second.v[code]);
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            EXPECT_GE(values.size(), 2u) << "attribute " << code;
            if (values.size() < 2)
                continue;
            const size_t at = values.size() / 2;
            const double t = (values[at - 1] + values[at]) / 2;
            char text[64];
            std::snprintf(text, sizeof text, " > %.9g", t);
            Condition k{attr(code) + zelclient::wide(text), {}};
            for (const auto& [id, row] : measured)
                if (row.second.has && row.second.v[code] > t)
                    k.want.insert(id);
            out.push_back(k);
        }
        Condition areas{attr(1) + u" = 8", {}};
        for (const auto& [id, row] : measured)
            if (row.second.has && row.second.v[1] == 8)
                areas.want.insert(id);
        out.push_back(areas);
        for (LONG code : {6, 7, 8, 9}) {
            Condition k{attr(code) + u" IS NULL", {}};
            for (const auto& [id, row] : measured)
                k.want.insert(id);
            out.push_back(k);
        }
        return out;
    }

    std::vector<std::string> documents() {
        return rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + xml_ + " ORDER BY 1");
    }
    static std::vector<std::string> heldDocuments() {
        return rows("SELECT doc FROM zel.cl_shpat WHERE doc IS NOT NULL ORDER BY 1");
    }
    std::vector<std::string> rasterIds() {
        return rows("SELECT raster_id FROM zel.zel_ras_" + ras_ + " ORDER BY 1");
    }
    static std::vector<std::string> heldRasters() {
        return rows("SELECT image FROM zel.cl_shpat WHERE image IS NOT NULL ORDER BY 1");
    }

    ZE_COORDREF ref_ = nullptr;
    ZE_INT64 state_ = 0;
    std::string xml_, ras_;
};

std::string text(const std::u16string& w) {
    return std::string(w.begin(), w.end());
}

// Plain table: a query by each condition reads its rows, an update by it
// changes exactly those rows; a delete by one takes exactly its rows with
// their documents and rasters, and with this user's locks on them, while
// a delete of a row another user locked is refused with -49.
TEST_P(ClShapeAttributes, ConditionsOnEachShapeAttributeTakeExactlyTheirRows) {
    ASSERT_NO_FATAL_FAILURE(makeTable());
    const auto before = fetched(0);
    ASSERT_EQ(before.size(), size_t(kRows));
    const std::vector<Condition> cases = conditions(before);
    LONG marker = 1000;
    for (const Condition& k : cases) {
        SCOPED_TRACE(text(k.where));
        EXPECT_EQ(selected(0, k.where), k.want);
        ++marker;
        EXPECT_EQ(update(0, k.where, marker), k.want.empty() ? -1005 : 0);
        EXPECT_EQ(selected(0, u"VAL = " + zelclient::wide(std::to_string(marker))), k.want);
    }

    // Row locks: this user's on rows 2 and 5, another's on row 9.
    if (locks()) {
        ZE_REGINFO* reg = nullptr;
        ASSERT_EQ(ZE_reginfo_create(&reg), 0);
        ASSERT_EQ(ZE_registration_get_infoW(c_, kTable, reg), 0);
        ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
        ASSERT_EQ(ZE_reginfo_set_rowlocks(reg, 1), 0);
        ASSERT_EQ(ZE_registration_alter(c_, reg), 0);
        ZE_reginfo_free(reg);
        LONG held[] = {2, 5};
        LONG failed = 0;
        ASSERT_EQ(ZE_table_add_rowlocksW(c_, kTable, 2, held, -1, &failed), 0);
        ASSERT_TRUE(
            raw("INSERT INTO " + lockTable() + " (row_id, user_name) VALUES (9, 'CL_OTHER')"));
    }
    // The rows of the larger areas: the delete of those with row 9 among
    // them is refused while the other user holds it, and takes the rest.
    const Condition& area = cases[6];
    ASSERT_EQ(area.where.substr(0, attr(10).size()), attr(10));
    ASSERT_TRUE(area.want.count(9));
    if (locks()) {
        EXPECT_EQ(remove(0, area.where), -49);
        EXPECT_EQ(fetched(0).size(), size_t(kRows));
    }
    EXPECT_EQ(remove(0, area.where + u" AND ID <> 9"), 0);
    std::set<LONG> left;
    for (LONG r = 1; r <= kRows; ++r)
        if (!area.want.count(r) || r == 9)
            left.insert(r);
    std::set<LONG> got;
    for (const auto& [id, row] : fetched(0))
        got.insert(id);
    EXPECT_EQ(got, left);
    EXPECT_EQ(documents().size(), left.size());
    EXPECT_EQ(documents(), heldDocuments());
    EXPECT_EQ(rasterIds(), heldRasters());
    if (locks()) {
        std::vector<std::string> want;
        for (LONG r : {2, 5, 9})
            if (left.count(r))
                want.push_back(std::to_string(r));
        EXPECT_EQ(rows("SELECT row_id FROM " + lockTable() + " ORDER BY 1"), want);
    }
}

// In a state of the multiversioned table: a query by each condition reads
// the state's rows that meet it (also after the state moved a shape), an
// update changes exactly those rows in the state alone; a delete by one
// is refused with -49 while another user locks one of its rows, and then
// takes its rows in the state alone.
TEST_P(ClShapeAttributes, InAStateConditionsOnEachShapeAttributeTakeTheStatesRows) {
    ASSERT_NO_FATAL_FAILURE(makeTable());
    ASSERT_NO_FATAL_FAILURE(versioned());
    // The state moves row 5's shape (a small rectangle) and makes it large.
    {
        ZE_STREAM s = stream(state_);
        const WCHAR* cols[] = {u"SHAPE"};
        ASSERT_EQ(ZE_stream_update_tableW(s, kTable, 1, cols, u"ID = 5"), 0);
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
        const ZE_ENVELOPE e{-109.6, 46.5, -109.1, 46.9};
        ASSERT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
        ASSERT_EQ(ZE_stream_set_shape(s, 1, shape), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        ZE_shape_free(shape);
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    const auto base = fetched(0);
    const auto before = fetched(state_);
    ASSERT_EQ(before.size(), size_t(kRows));
    ASSERT_NE(base.at(5).second.v[10], before.at(5).second.v[10]);
    const std::vector<Condition> cases = conditions(before);
    LONG marker = 1000;
    for (const Condition& k : cases) {
        SCOPED_TRACE(text(k.where));
        EXPECT_EQ(selected(state_, k.where), k.want);
        ++marker;
        const int rc = update(state_, k.where, marker);
        EXPECT_TRUE(rc == 0 || (k.want.empty() && rc == -1005)) << rc;
        EXPECT_EQ(selected(state_, u"VAL = " + zelclient::wide(std::to_string(marker))), k.want);
        EXPECT_EQ(selected(0, u"VAL = " + zelclient::wide(std::to_string(marker))),
                  std::set<LONG>{});
    }
    // The base keeps its values.
    for (const auto& [id, row] : fetched(0))
        EXPECT_EQ(row.first, id * 10) << "row " << id;

    const Condition& area = cases[6];
    ASSERT_EQ(area.where.substr(0, attr(10).size()), attr(10));
    ASSERT_TRUE(area.want.count(5));
    if (locks()) {
        ASSERT_TRUE(
            raw("INSERT INTO " + lockTable() + " (row_id, user_name) VALUES (5, 'CL_OTHER')"));
        EXPECT_EQ(remove(state_, area.where), -49);
        EXPECT_EQ(fetched(state_).size(), size_t(kRows));
        ASSERT_TRUE(raw("DELETE FROM " + lockTable() + " WHERE user_name = 'CL_OTHER'"));
    }
    EXPECT_EQ(remove(state_, area.where), 0);
    std::set<LONG> left, all;
    for (LONG r = 1; r <= kRows; ++r) {
        all.insert(r);
        if (!area.want.count(r))
            left.insert(r);
    }
    std::set<LONG> got, inBase;
    for (const auto& [id, row] : fetched(state_))
        got.insert(id);
    for (const auto& [id, row] : fetched(0))
        inBase.insert(id);
    EXPECT_EQ(got, left);
    EXPECT_EQ(inBase, all);
    EXPECT_EQ(selected(state_, area.where), std::set<LONG>{});
}

// An SDO_GEOMETRY layer raised to high precision (the client gives it a
// finer grid of the same system; an ST_GEOMETRY layer's description
// refuses the raise with -196): every row reads back its shape, box
// searches in the new reference find the rows a brute force over the
// shapes' envelopes finds, the conditions on the shapes' attributes take
// the same rows as before, and a row inserted afterwards keeps a corner
// only the finer grid holds. A view of the table made before the raise
// reads and searches the same shapes through its view layer.
TEST_P(ClShapeAttributes, RaisedToHighPrecisionKeepsShapesSearchesAndConditions) {
    ASSERT_EQ(ZE_coordref_set_precision(ref_, 32), 0);
    ASSERT_NO_FATAL_FAILURE(makeTable());
    const auto before = fetched(0);
    const std::vector<Condition> cases = conditions(before);
    // A view of the ids and shapes, made before the raise, carries a view
    // layer over the table's.
    {
        WCHAR* columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"SHAPE")};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ASSERT_EQ(ZE_table_create_viewW(c_, kView, 2, 2, columns, columns, &construct), 0);
    }
    if (GetParam() == 0x8000000 && !zelproduct::onDb2()) {
        // An SDO_GEOMETRY view has its own geometry metadata row.
        EXPECT_EQ(zelclient::value("SELECT count(*) FROM mdsys.sdo_geom_metadata_table WHERE "
                                   "sdo_table_name = 'CL_SHPAT_V' AND sdo_column_name = 'SHAPE'"),
                  "1");
    }
    struct Refs {
        ZE_LAYERINFO layer = nullptr, after = nullptr;
        ZE_COORDREF high = nullptr, now = nullptr;
        ~Refs() {
            ZE_layerinfo_free(layer);
            ZE_layerinfo_free(after);
            ZE_coordref_free(high);
            ZE_coordref_free(now);
        }
    } k;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &k.layer), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, kTable, u"shape", k.layer), 0);
    ASSERT_EQ(ZE_coordref_create(&k.high), 0);
    ASSERT_EQ(ZE_coordref_duplicate(ref_, k.high), 0);
    ASSERT_EQ(ZE_coordref_set_precision(k.high, 64), 0);
    ASSERT_EQ(ZE_coordref_set_xy(k.high, -400, -400, 100000000), 0);
    if (GetParam() == 0x4000000 && !zelproduct::onDb2()) {
        // An ST_GEOMETRY layer's description takes no raise: its storage
        // kind is none of those a raise serves. (DB2's one spatial type
        // takes it.)
        EXPECT_EQ(ZE_layerinfo_set_high_precision(c_, k.layer, k.high), -196);
        return;
    }
    ASSERT_EQ(ZE_layerinfo_set_high_precision(c_, k.layer, k.high), 0);
    ASSERT_EQ(ZE_layer_alter(c_, k.layer), 0);
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &k.after), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, kTable, u"shape", k.after), 0);
    ASSERT_EQ(ZE_coordref_create(&k.now), 0);
    ASSERT_EQ(ZE_layerinfo_get_coordref(k.after, k.now), 0);
    LONG precision = 0;
    ASSERT_EQ(ZE_coordref_get_precision(k.now, &precision), 0);
    EXPECT_EQ(precision, 64);
    ASSERT_EQ(ZE_coordref_duplicate(k.now, ref_), 0);

    const auto after = fetched(0);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [id, row] : before) {
        SCOPED_TRACE("row " + std::to_string(id));
        ASSERT_EQ(after.count(id), 1u);
        const Measured& m = after.at(id).second;
        ASSERT_EQ(m.has, row.second.has);
        for (int code : {0, 1, 2, 3, 4, 5, 10, 11})
            EXPECT_NEAR(m.v[code], row.second.v[code], 1e-6) << "attribute " << code;
    }
    for (const Condition& c : cases) {
        SCOPED_TRACE(text(c.where));
        EXPECT_EQ(selected(0, c.where), c.want);
    }
    // The view reads the same shapes.
    const auto viewed = fetched(0, kView);
    ASSERT_EQ(viewed.size(), after.size());
    for (const auto& [id, row] : after) {
        SCOPED_TRACE("view row " + std::to_string(id));
        ASSERT_EQ(viewed.count(id), 1u);
        const Measured& m = viewed.at(id).second;
        ASSERT_EQ(m.has, row.second.has);
        for (int code : {0, 1, 2, 3, 4, 5, 10, 11})
            EXPECT_NEAR(m.v[code], row.second.v[code], 1e-6) << "attribute " << code;
    }
    const ZE_ENVELOPE boxes[] = {{-111.0, 45.0, -109.0, 47.0},
                                 {-110.6, 45.5, -110.2, 45.9},
                                 {-110.0, 46.0, -109.5, 46.5},
                                 {-110.75, 45.3, -110.7, 45.35}};
    for (const ZE_ENVELOPE& b : boxes) {
        SCOPED_TRACE("box " + std::to_string(b.minx) + "," + std::to_string(b.miny));
        std::set<LONG> want;
        for (const auto& [id, row] : after) {
            const Measured& m = row.second;
            if (m.has && m.v[2] <= b.maxx && m.v[3] >= b.minx && m.v[4] <= b.maxy &&
                m.v[5] >= b.miny)
                want.insert(id);
        }
        for (const char16_t* table : {kTable, kView}) {
            ZE_FILTER f{};
            boxFilter(table, b, ref_, SM_ENVP, &f);
            ZE_STREAM q = nullptr;
            EXPECT_EQ(ZE_stream_create(c_, &q), 0);
            EXPECT_EQ(idsUnderFilter(q, table, f), want) << (table == kView ? "view" : "table");
            ZE_shape_free(f.shape);
        }
    }

    const ZE_ENVELOPE fine{-109.12345678, 46.00000003, -109.07345679, 46.05000004};
    {
        ZE_STREAM s = stream(0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"SHAPE"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 3, cols), 0);
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
        ASSERT_EQ(ZE_shape_generate_rectangle(&fine, shape), 0);
        LONG id = 11, val = 110;
        EXPECT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        EXPECT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
        EXPECT_EQ(ZE_stream_set_shape(s, 3, shape), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        ZE_shape_free(shape);
        ASSERT_EQ(ZE_stream_free(s), 0);
    }
    const auto added = fetched(0);
    ASSERT_EQ(added.count(11), 1u);
    const Measured& m = added.at(11).second;
    ASSERT_TRUE(m.has);
    EXPECT_NEAR(m.v[2], fine.minx, 1e-8);
    EXPECT_NEAR(m.v[3], fine.maxx, 1e-8);
    EXPECT_NEAR(m.v[4], fine.miny, 1e-8);
    EXPECT_NEAR(m.v[5], fine.maxy, 1e-8);
    ZE_FILTER f{};
    boxFilter(kTable, ZE_ENVELOPE{-109.1, 46.01, -109.09, 46.02}, ref_, SM_ENVP, &f);
    ZE_STREAM q = nullptr;
    EXPECT_EQ(ZE_stream_create(c_, &q), 0);
    EXPECT_EQ(idsUnderFilter(q, kTable, f), (std::set<LONG>{11}));
    ZE_shape_free(f.shape);
    // The view deleted, its layer and geometry metadata row go with it.
    EXPECT_EQ(ZE_table_deleteW(c_, kView), 0);
    if (!zelproduct::onDb2()) {
        EXPECT_EQ(zelclient::value("SELECT count(*) FROM mdsys.sdo_geom_metadata_table WHERE "
                                   "sdo_table_name = 'CL_SHPAT_V'"),
                  "0");
        EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.layers WHERE table_name = "
                                   "'CL_SHPAT_V'"),
                  "0");
    }
}

INSTANTIATE_TEST_SUITE_P(SpatialTypes, ClShapeAttributes,
                         ::testing::Values(ULONG(0x4000000), ULONG(0x8000000)),
                         [](const ::testing::TestParamInfo<ULONG>& p) {
                             return std::string(p.param == 0x4000000 ? "St" : "Sdo");
                         });

} // namespace clshapeattr
