// Layers of the database's spatial types raised to high precision: the
// Natural Earth countries loaded into a layer of the ST_GEOMETRY kind and
// one of the SDO_GEOMETRY kind, read back and searched by boxes and by
// relations, then raised (a finer grid, the former reference kept as the
// secondary one) and read and searched again, directly and through a view
// layer of the table: every shape reads back as it was stored, every
// search answers the shape library's brute force, and a row written after
// the raise keeps coordinates the former grid could not hold.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "SearchTestEnv.h"
#include "ShapefileTestData.h"
#include "ZelTestProduct.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshape.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace clraise {

const char16_t* const kColumn = u"shape";

struct Kind {
    const char* name;
    ULONG storage;
    const char16_t* table;
    const char16_t* view;
    const char* upper; // the table's name as the catalogue keeps it
    const char* viewUpper;
};
const Kind kKinds[] = {
    {"StGeometry", 0x4000000, u"cl_rse_st", u"cl_rse_st_v", "CL_RSE_ST", "CL_RSE_ST_V"},
    {"SdoGeometry", 0x8000000, u"cl_rse_sdo", u"cl_rse_sdo_v", "CL_RSE_SDO", "CL_RSE_SDO_V"},
};

// The id given to the row written after the raise.
constexpr LONG kFineRow = 1000;

struct FreeShape {
    void operator()(_ZE_ShapeRecord* z) const { ZE_shape_free(z); }
};
using Shape = std::unique_ptr<_ZE_ShapeRecord, FreeShape>;

class ClRaisedLayer : public ClStreamFixture, public ::testing::WithParamInterface<Kind> {
  protected:
    LONG bufferBytes() const override { return 65536; }

    void TearDown() override {
        if (c_ != nullptr) {
            dropView();
            ZE_layer_deleteW(c_, GetParam().table, kColumn);
            ZE_table_deleteW(c_, GetParam().table);
        }
        for (SG_SHAPE g : shapes_)
            SgShapeFree(g);
        for (ZE_COORDREF r : {ref_, high_})
            if (r != nullptr)
                ZE_coordref_free(r);
        ClStreamFixture::TearDown();
    }

    void dropView() {
        ZE_layer_deleteW(c_, GetParam().view, kColumn);
        ZE_table_deleteW(c_, GetParam().view);
        zelclient::raw("DROP VIEW IF EXISTS zel." + std::string(GetParam().viewUpper));
    }

    // The countries in degrees (a millionth of a degree the unit) in a
    // layer of the kind, one grid level of 20 degrees.
    void load() {
        const Kind& k = GetParam();
        dropView();
        ZE_layer_deleteW(c_, k.table, kColumn);
        ZE_table_deleteW(c_, k.table);
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        ASSERT_EQ(ZE_coordref_set_precision(ref_, 32), 0);
        const std::vector<shptest::Shape> records = shptest::readShapes(
            shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
        for (const shptest::Shape& r : records) {
            SG_SHAPE g = srchtest::libraryShape(r, ref_);
            if (g != nullptr)
                shapes_.push_back(g);
        }
        ASSERT_GT(shapes_.size(), 150u);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c_, k.table, 1, defs, nullptr), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, k.table, kColumn), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x10 | 0x40000), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, k.storage), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 20, 0, 0), 0);
        const ZE_ENVELOPE world{-180, -90, 180, 90};
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &world), 0);
        const int made = ZE_layer_create(c_, l, 0, 0);
        ZE_layerinfo_free(l);
        ASSERT_EQ(made, 0);
        ASSERT_NO_FATAL_FAILURE(
            insertShapes(c_, k.table, kColumn, ref_, shapes_, 0, shapes_.size()));
    }

    // The layer's reference raised to a hundred-millionth of a degree; the
    // layer as the client reads it afterwards has it.
    void raise() {
        const Kind& k = GetParam();
        ZE_LAYERINFO layer = nullptr, after = nullptr;
        ZE_COORDREF high = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &layer), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, k.table, kColumn, layer), 0);
        ASSERT_EQ(ZE_coordref_create(&high), 0);
        ASSERT_EQ(ZE_coordref_duplicate(ref_, high), 0);
        ASSERT_EQ(ZE_coordref_set_precision(high, 64), 0);
        ASSERT_EQ(ZE_coordref_set_xy(high, -400, -400, 100000000), 0);
        LONG storage = 0;
        EXPECT_EQ(ZE_layerinfo_get_storage_type(layer, &storage), 0);
        const int first = ZE_layerinfo_set_high_precision(c_, layer, high);
        // The client's record refuses the raise of the ST_GEOMETRY kind
        // (-196) and keeps its reference; a record that names the binary
        // kind is raised, and the server keeps the layer's stored kind.
        if (storage == 0x4000000 && !zelproduct::onDb2()) {
            EXPECT_EQ(first, ZE_INVALID_LAYER_STORAGE);
        }
        if (first == ZE_INVALID_LAYER_STORAGE) {
            ZE_COORDREF kept = nullptr;
            ASSERT_EQ(ZE_coordref_create(&kept), 0);
            EXPECT_EQ(ZE_layerinfo_get_secondary_coordref(layer, kept), ZE_NO_COORDREF);
            ZE_coordref_free(kept);
            EXPECT_EQ(ZE_layerinfo_set_storage_type(layer, 0x1000000), 0);
            EXPECT_EQ(ZE_layerinfo_set_high_precision(c_, layer, high), 0);
        } else {
            EXPECT_EQ(first, 0);
        }
        const int altered = ZE_layer_alter(c_, layer);
        ZE_layerinfo_free(layer);
        ZE_coordref_free(high);
        ASSERT_EQ(altered, 0);
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &after), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, k.table, kColumn, after), 0);
        ASSERT_EQ(ZE_coordref_create(&high_), 0);
        EXPECT_EQ(ZE_layerinfo_get_coordref(after, high_), 0);
        ZE_layerinfo_free(after);
        LONG precision = 0;
        EXPECT_EQ(ZE_coordref_get_precision(high_, &precision), 0);
        EXPECT_EQ(precision, 64);
        double fx = 0, fy = 0, units = 0;
        EXPECT_EQ(ZE_coordref_get_xy(high_, &fx, &fy, &units), 0);
        EXPECT_EQ(units, 100000000);
        EXPECT_EQ(fx, -400);
    }

    // The ids and shapes (in `ref`) a search of `table` hands out; a null
    // filter reads every row.
    std::map<LONG, Shape> search(const char16_t* table, ZE_COORDREF ref, ZE_SHAPE filter,
                                 LONG method, int* rc) {
        std::map<LONG, Shape> got;
        ZE_STREAM q = nullptr;
        *rc = ZE_stream_create(c_, &q);
        const WCHAR* cols[] = {u"ID", kColumn};
        WCHAR* tables[] = {const_cast<WCHAR*>(table)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ZE_FILTER f{};
        std::char_traits<char16_t>::copy(f.table, table,
                                         std::char_traits<char16_t>::length(table) + 1);
        std::char_traits<char16_t>::copy(f.column, kColumn,
                                         std::char_traits<char16_t>::length(kColumn) + 1);
        f.filter_type = ZE_SHAPE_FILTER;
        f.shape = filter;
        f.method = method;
        f.truth = TRUE;
        if (*rc == 0)
            *rc = ZE_stream_queryW(q, 2, cols, &construct);
        if (*rc == 0 && filter != nullptr)
            *rc = ZE_stream_set_spatial_constraintsW(q, 2, FALSE, 1, &f);
        if (*rc == 0)
            *rc = ZE_stream_execute(q);
        while (*rc == 0 && (*rc = ZE_stream_fetch(q)) == 0) {
            ZE_SHAPE s = nullptr;
            EXPECT_EQ(ZE_shape_create(ref, &s), 0);
            EXPECT_EQ(ZE_stream_get_shape(q, 2, s), 0);
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            EXPECT_TRUE(got.emplace(id, Shape(s)).second) << "row " << id << " twice";
        }
        if (*rc == ZE_FINISHED)
            *rc = 0;
        if (q != nullptr)
            ZE_stream_free(q);
        return got;
    }

    // The ids the shape library relates to the filter among the loaded
    // shapes (row id i + 1).
    std::set<LONG> bruteForce(SG_SHAPE filter, LONG method) const {
        std::set<LONG> ids;
        int64_t box[4] = {0, 0, 0, 0};
        EXPECT_EQ(SgsNvelop(filter, box), 0);
        SG_SEARCH s = nullptr;
        if (method > 1) {
            EXPECT_EQ(SgSearchCreate(filter, int32_t(method), &s), 0);
        }
        for (size_t i = 0; i < shapes_.size(); ++i) {
            bool related;
            if (method <= 1) {
                int64_t e[4] = {0, 0, 0, 0};
                EXPECT_EQ(SgsNvelop(shapes_[i], e), 0);
                related = !(e[0] > box[2] || e[1] > box[3] || e[2] < box[0] || e[3] < box[1]);
            } else {
                int32_t mask = 0, matrix[9] = {};
                related =
                    SgsSrchComp(s, shapes_[i], int32_t(method), &mask, matrix, 0) == SG_SUCCESS;
            }
            if (related)
                ids.insert(LONG(i + 1));
        }
        if (s != nullptr)
            SgSearchFree(s);
        return ids;
    }

    // The points of a shape, parts and subparts as offsets.
    struct Points {
        std::vector<LONG> parts, subparts;
        std::vector<ZE_POINT> xy;
    };
    static Points pointsOf(ZE_SHAPE s) {
        Points p;
        LONG parts = 0, subparts = 0, n = 0;
        EXPECT_EQ(ZE_shape_get_num_parts(s, &parts, &subparts), 0);
        EXPECT_EQ(ZE_shape_get_num_points(s, 0, 0, &n), 0);
        p.parts.resize(size_t(parts) + 1);
        p.subparts.resize(size_t(subparts) + 1);
        p.xy.resize(size_t(n) + 1);
        EXPECT_EQ(ZE_shape_get_all_points(s, ZE_DEFAULT_ROTATION, p.parts.data(), p.subparts.data(),
                                          p.xy.data(), nullptr, nullptr),
                  0);
        p.parts.resize(size_t(parts));
        p.subparts.resize(size_t(subparts));
        p.xy.resize(size_t(n));
        return p;
    }

    // Row `id` read back as the loaded shape: the same parts and the same
    // points (to a billionth of a degree, far below either grid).
    void expectLoaded(LONG id, ZE_SHAPE got) const {
        ZE_SHAPE z = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &z), 0);
        EXPECT_EQ(ZES_shape_from_sg(shapes_[size_t(id - 1)], z), 0);
        const Points want = pointsOf(z), have = pointsOf(got);
        ZE_shape_free(z);
        EXPECT_EQ(have.parts, want.parts) << "row " << id;
        EXPECT_EQ(have.subparts, want.subparts) << "row " << id;
        ASSERT_EQ(have.xy.size(), want.xy.size()) << "row " << id;
        size_t off = 0;
        for (size_t i = 0; i < want.xy.size(); ++i)
            if (std::fabs(have.xy[i].x - want.xy[i].x) > 1e-9 ||
                std::fabs(have.xy[i].y - want.xy[i].y) > 1e-9)
                ++off;
        EXPECT_EQ(off, 0u) << "row " << id << ": points moved";
    }

    // Every row of `table` read back as loaded, and every search of it
    // answers the brute force, with shapes and filters in `ref`.
    void expectReadsAndSearches(const char16_t* table, ZE_COORDREF ref) {
        int rc = 0;
        const std::map<LONG, Shape> all = search(table, ref, nullptr, 0, &rc);
        ASSERT_EQ(rc, 0);
        std::set<LONG> everyId;
        for (size_t i = 0; i < shapes_.size(); ++i)
            everyId.insert(LONG(i + 1));
        std::set<LONG> read;
        for (const auto& [id, s] : all) {
            read.insert(id);
            if (id >= 1 && size_t(id) <= shapes_.size())
                expectLoaded(id, s.get());
        }
        EXPECT_EQ(read, everyId);
        const SG_ENVELOPE boxes[] = {
            {-140.5, -50.5, -139.5, -49.5},         // nothing (the South Pacific)
            {-52.1, -10.1, -51.9, -9.9},            // one country (the middle of Brazil)
            {-20.0003, -10.0007, 40.0011, 50.0013}, // many countries
            {-180.0, -90.0, 180.0, 90.0},           // everything
        };
        std::vector<SG_SHAPE> filters;
        for (const SG_ENVELOPE& b : boxes) {
            SG_SHAPE g = nullptr;
            EXPECT_EQ(SgShapeCreate(ref_, &g), 0);
            EXPECT_EQ(SgShapeGenerateRectangle(&b, g), 0);
            filters.push_back(g);
        }
        SG_SHAPE own = nullptr;
        EXPECT_EQ(SgShapeCreate(ref_, &own), 0);
        EXPECT_EQ(SgShapeDuplicate(shapes_[41], own), 0);
        filters.push_back(own);
        const LONG methods[] = {SM_ENVP, SM_AI, SM_PC, SM_SC, SM_LCROSS, SM_IDENTICAL};
        size_t found = 0;
        for (size_t b = 0; b < filters.size(); ++b) {
            ZE_SHAPE z = nullptr, filter = nullptr;
            EXPECT_EQ(ZE_shape_create(ref_, &z), 0);
            EXPECT_EQ(ZES_shape_from_sg(filters[b], z), 0);
            EXPECT_EQ(ZE_shape_create(ref, &filter), 0);
            if (ref == ref_) {
                EXPECT_EQ(ZE_shape_duplicate(z, filter), 0);
            } else {
                // The same rings in the other reference (their points lie
                // on both grids).
                const Points p = pointsOf(z);
                EXPECT_EQ(ZE_shape_generate_polygon(LONG(p.xy.size()), LONG(p.subparts.size()),
                                                    p.subparts.data(), p.xy.data(), nullptr,
                                                    nullptr, filter),
                          0);
            }
            ZE_shape_free(z);
            for (LONG m : methods) {
                SCOPED_TRACE("filter " + std::to_string(b) + ", method " + std::to_string(m));
                const std::map<LONG, Shape> got = search(table, ref, filter, m, &rc);
                EXPECT_EQ(rc, 0);
                std::set<LONG> ids;
                for (const auto& [id, s] : got) {
                    ids.insert(id);
                    if (id >= 1 && size_t(id) <= shapes_.size())
                        expectLoaded(id, s.get());
                }
                EXPECT_EQ(ids, bruteForce(filters[b], m));
                found += ids.size();
            }
            ZE_shape_free(filter);
        }
        EXPECT_GT(found, shapes_.size());
        for (SG_SHAPE g : filters)
            SgShapeFree(g);
    }

    ZE_COORDREF ref_ = nullptr;  // the layer's reference as made
    ZE_COORDREF high_ = nullptr; // its reference after the raise
    std::vector<SG_SHAPE> shapes_;
};

std::string kindName(const ::testing::TestParamInfo<Kind>& i) {
    return i.param.name;
}

} // namespace clraise

using clraise::ClRaisedLayer;

// The layer's stored shapes read back and are searched as before the
// raise, in the new reference; a row written afterwards keeps a corner a
// hundred-millionth of a degree off the former grid and is found by a box
// inside it alone.
TEST_P(ClRaisedLayer, ItsShapesReadBackAndSearchAsBeforeAndANewRowKeepsTheFinerGrid) {
    const clraise::Kind& k = GetParam();
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_NO_FATAL_FAILURE(expectReadsAndSearches(k.table, ref_));
    const std::string before = zelclient::rows("SELECT srid FROM zel.layers WHERE table_name = '" +
                                               std::string(k.upper) + "'")[0];
    ASSERT_NO_FATAL_FAILURE(raise());
    EXPECT_NE(zelclient::rows("SELECT srid FROM zel.layers WHERE table_name = '" +
                              std::string(k.upper) + "'")[0],
              before);
    ASSERT_NO_FATAL_FAILURE(expectReadsAndSearches(k.table, high_));

    const ZE_ENVELOPE fine{-160.12345678, -60.00000003, -160.07345679, -59.94999996};
    {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", clraise::kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, k.table, 2, cols), 0);
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(high_, &shape), 0);
        ASSERT_EQ(ZE_shape_generate_rectangle(&fine, shape), 0);
        LONG id = clraise::kFineRow;
        EXPECT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        EXPECT_EQ(ZE_stream_set_shape(s, 2, shape), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        ZE_shape_free(shape);
        ASSERT_EQ(ZE_stream_free(s), 0);
    }
    const ZE_ENVELOPE inside{-160.1, -59.99, -160.09, -59.98};
    ZE_SHAPE box = nullptr;
    ASSERT_EQ(ZE_shape_create(high_, &box), 0);
    ASSERT_EQ(ZE_shape_generate_rectangle(&inside, box), 0);
    for (LONG method : {SM_ENVP, SM_AI}) {
        SCOPED_TRACE("method " + std::to_string(method));
        int rc = 0;
        const auto got = search(k.table, high_, box, method, &rc);
        EXPECT_EQ(rc, 0);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got.begin()->first, clraise::kFineRow);
        ZE_ENVELOPE e{};
        EXPECT_EQ(ZE_shape_get_extent(got.begin()->second.get(), 0, &e), 0);
        EXPECT_NEAR(e.minx, fine.minx, 1e-9);
        EXPECT_NEAR(e.miny, fine.miny, 1e-9);
        EXPECT_NEAR(e.maxx, fine.maxx, 1e-9);
        EXPECT_NEAR(e.maxy, fine.maxy, 1e-9);
    }
    ZE_shape_free(box);
}

// A view layer of the raised table takes the raised reference and is read
// and searched as the table, before and after the raise.
TEST_P(ClRaisedLayer, AViewLayerOfTheTableIsReadAndSearchedAsTheTable) {
    const clraise::Kind& k = GetParam();
    ASSERT_NO_FATAL_FAILURE(load());
    WCHAR* columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(clraise::kColumn)};
    WCHAR* tables[] = {const_cast<WCHAR*>(k.table)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_table_create_viewW(c_, k.view, 2, 2, columns, columns, &construct), 0);
    {
        SCOPED_TRACE("before the raise");
        ASSERT_NO_FATAL_FAILURE(expectReadsAndSearches(k.view, ref_));
    }
    ASSERT_NO_FATAL_FAILURE(raise());
    // The view layer's definition follows the raised one.
    ZE_LAYERINFO v = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &v), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, k.view, clraise::kColumn, v), 0);
    ZE_COORDREF vref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&vref), 0);
    EXPECT_EQ(ZE_layerinfo_get_coordref(v, vref), 0);
    double fx = 0, fy = 0, units = 0;
    EXPECT_EQ(ZE_coordref_get_xy(vref, &fx, &fy, &units), 0);
    EXPECT_EQ(units, 100000000);
    // (with the former reference as its secondary one)
    EXPECT_EQ(ZE_layerinfo_get_secondary_coordref(v, vref), 0);
    EXPECT_EQ(ZE_coordref_get_xy(vref, &fx, &fy, &units), 0);
    EXPECT_EQ(units, 1000000);
    ZE_coordref_free(vref);
    ZE_layerinfo_free(v);
    SCOPED_TRACE("after the raise");
    ASSERT_NO_FATAL_FAILURE(expectReadsAndSearches(k.view, high_));
}

// An alteration of the raised layer right after the raise (its
// description, in the same second) keeps the raised reference and the
// former one as the secondary: the layer is read and searched on the finer
// grid as before, its definition as the raise left it.
TEST_P(ClRaisedLayer, AnAlterationRightAfterTheRaiseKeepsItsReferences) {
    const clraise::Kind& k = GetParam();
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_NO_FATAL_FAILURE(raise());
    const std::string where = "FROM zel.layers WHERE table_name = '" + std::string(k.upper) + "'";
    const std::string srid = zelclient::rows("SELECT srid " + where)[0],
                      secondary = zelclient::rows("SELECT secondary_srid " + where)[0];
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, k.table, clraise::kColumn, l), 0);
    ASSERT_EQ(ZE_layerinfo_set_descriptionW(l, u"raised countries"), 0);
    ASSERT_EQ(ZE_layer_alter(c_, l), 0);
    ZE_layerinfo_free(l);
    EXPECT_EQ(zelclient::rows("SELECT description " + where),
              std::vector<std::string>{"raised countries"});
    EXPECT_EQ(zelclient::rows("SELECT srid " + where)[0], srid);
    EXPECT_EQ(zelclient::rows("SELECT secondary_srid " + where)[0], secondary);
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, k.table, clraise::kColumn, l), 0);
    ZE_COORDREF got = nullptr;
    ASSERT_EQ(ZE_coordref_create(&got), 0);
    EXPECT_EQ(ZE_layerinfo_get_coordref(l, got), 0);
    double fx = 0, fy = 0, units = 0;
    EXPECT_EQ(ZE_coordref_get_xy(got, &fx, &fy, &units), 0);
    EXPECT_EQ(units, 100000000);
    EXPECT_EQ(ZE_layerinfo_get_secondary_coordref(l, got), 0);
    EXPECT_EQ(ZE_coordref_get_xy(got, &fx, &fy, &units), 0);
    EXPECT_EQ(units, 1000000);
    ZE_coordref_free(got);
    ZE_layerinfo_free(l);
    ASSERT_NO_FATAL_FAILURE(expectReadsAndSearches(k.table, high_));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClRaisedLayer, ::testing::ValuesIn(clraise::kKinds),
                         clraise::kindName);
