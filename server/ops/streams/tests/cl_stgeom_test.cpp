// A layer of the engine's ST_GEOMETRY kind made and used through the
// client, over the listener and the server: the Natural Earth countries
// loaded through an insert stream into a layer created in ST_GEOMETRY, the
// same countries into a layer of the binary kind, then both searched by
// boxes of nothing, one country, many and the whole world and by a
// country's own shape, by each relation the client offers: the ST_GEOMETRY
// layer hands out what the binary layer hands out and what the shape
// library finds by brute force, with the shapes that were stored.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "SearchTestEnv.h"
#include "ShapefileTestData.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshape.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace clstgeom {

const char16_t* const kColumn = u"shape";
const char16_t* const kSt = u"cl_stg";
const char16_t* const kBinary = u"cl_stb";

std::string compressed(const _ZE_ShapeRecord* f) {
    const LONG n = ZES_get_compressed_buffer_size(f);
    return n > 0 ? std::string(reinterpret_cast<const char*>(f->comp), size_t(n)) : std::string();
}

class ClStGeometry : public ClStreamFixture {
  protected:
    LONG bufferBytes() const override { return 65536; }

    void TearDown() override {
        for (const char16_t* t : {kSt, kBinary})
            if (c_ != nullptr) {
                ZE_layer_deleteW(c_, t, kColumn);
                ZE_table_deleteW(c_, t);
            }
        for (SG_SHAPE g : shapes_)
            SgShapeFree(g);
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClStreamFixture::TearDown();
    }

    // A table with an id column and a layer of areas of the storage kind
    // on it, in degrees (a millionth of a degree the unit), one grid level.
    void makeLayer(const char16_t* table, ULONG storage) {
        ZE_layer_deleteW(c_, table, kColumn);
        ZE_table_deleteW(c_, table);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c_, table, 1, defs, nullptr), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, table, kColumn), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x10 | 0x40000), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, storage), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 20, 0, 0), 0);
        const ZE_ENVELOPE world{-180, -90, 180, 90};
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &world), 0);
        ASSERT_EQ(ZE_layer_create(c_, l, 0, 0), 0);
        ZE_layerinfo_free(l);
    }

    void load() {
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        const std::vector<shptest::Shape> records = shptest::readShapes(
            shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
        for (const shptest::Shape& r : records) {
            SG_SHAPE g = srchtest::libraryShape(r, ref_);
            if (g == nullptr)
                continue;
            shapes_.push_back(g);
            ZE_SHAPE z = nullptr;
            ASSERT_EQ(ZE_shape_create(ref_, &z), 0);
            ASSERT_EQ(ZES_shape_from_sg(g, z), 0);
            int64_t e[4] = {0, 0, 0, 0};
            ASSERT_EQ(SgsNvelop(g, e), 0);
            envelopes_.push_back({e[0], e[1], e[2], e[3]});
            ZE_shape_free(z);
        }
        ASSERT_GT(shapes_.size(), 150u);
        for (auto [table, storage] :
             {std::pair{kSt, ULONG(0x4000000)}, std::pair{kBinary, ULONG(0x1000000)}}) {
            ASSERT_NO_FATAL_FAILURE(makeLayer(table, storage));
            ASSERT_NO_FATAL_FAILURE(
                insertShapes(c_, table, kColumn, ref_, shapes_, 0, shapes_.size()));
        }
    }

    // The ids and stored shapes a search of the table hands out.
    std::map<LONG, std::string> search(const char16_t* table, ZE_SHAPE filter, LONG method,
                                       bool truth, int* rc) {
        std::map<LONG, std::string> got;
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
        f.truth = truth ? TRUE : FALSE;
        if (*rc == 0)
            *rc = ZE_stream_queryW(q, 2, cols, &construct);
        if (*rc == 0)
            *rc = ZE_stream_set_spatial_constraintsW(q, 2, FALSE, 1, &f);
        if (*rc == 0)
            *rc = ZE_stream_execute(q);
        while (*rc == 0 && (*rc = ZE_stream_fetch(q)) == 0) {
            ZE_SHAPE s = nullptr;
            EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
            EXPECT_EQ(ZE_stream_get_shape(q, 2, s), 0);
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            EXPECT_TRUE(got.emplace(id, compressed(s)).second) << "row " << id << " twice";
            ZE_shape_free(s);
        }
        if (*rc == ZE_FINISHED)
            *rc = 0;
        if (q != nullptr)
            ZE_stream_free(q);
        return got;
    }

    // The ids the shape library relates to the filter.
    std::set<LONG> bruteForce(SG_SHAPE filter, const int64_t* envelope, LONG method, bool truth) {
        std::set<LONG> ids;
        SG_SEARCH s = nullptr;
        if (method > 1) {
            EXPECT_EQ(SgSearchCreate(filter, int32_t(method), &s), 0);
        }
        for (size_t i = 0; i < shapes_.size(); ++i) {
            bool related;
            if (method <= 1) {
                const auto& e = envelopes_[i];
                related = !(e[0] > envelope[2] || e[1] > envelope[3] || e[2] < envelope[0] ||
                            e[3] < envelope[1]);
            } else {
                int32_t mask = 0, matrix[9] = {};
                related =
                    SgsSrchComp(s, shapes_[i], int32_t(method), &mask, matrix, 0) == SG_SUCCESS;
            }
            if (related == truth)
                ids.insert(LONG(i + 1));
        }
        if (s != nullptr)
            SgSearchFree(s);
        return ids;
    }

    ZE_COORDREF ref_ = nullptr;
    std::vector<SG_SHAPE> shapes_; // id i + 1
    std::vector<std::array<int64_t, 4>> envelopes_;
};

} // namespace clstgeom

using namespace clstgeom;

TEST_F(ClStGeometry, SearchesEqualTheBinaryLayerAndTheBruteForce) {
    ASSERT_NO_FATAL_FAILURE(load());
    // The ST_GEOMETRY layer keeps its shapes in its own column.
    EXPECT_EQ(zelclient::rows("SELECT count(shape) FROM zel.cl_stg")[0],
              std::to_string(shapes_.size()));
    const SG_ENVELOPE boxes[] = {
        {-140.5, -50.5, -139.5, -49.5},         // nothing (the South Pacific)
        {-52.1, -10.1, -51.9, -9.9},            // one country (the middle of Brazil)
        {-20.0003, -10.0007, 40.0011, 50.0013}, // many countries
        {-180.0, -90.0, 180.0, 90.0},           // everything
    };
    std::vector<SG_SHAPE> filters;
    for (const SG_ENVELOPE& b : boxes) {
        SG_SHAPE g = nullptr;
        ASSERT_EQ(SgShapeCreate(ref_, &g), 0);
        ASSERT_EQ(SgShapeGenerateRectangle(&b, g), 0);
        filters.push_back(g);
    }
    SG_SHAPE copy = nullptr;
    ASSERT_EQ(SgShapeCreate(ref_, &copy), 0);
    ASSERT_EQ(SgShapeDuplicate(shapes_[41], copy), 0);
    filters.push_back(copy);
    const struct {
        LONG method;
        bool truth;
    } methods[] = {{SM_ENVP, true}, {SM_AI, true},     {SM_PC, true},
                   {SM_SC, true},   {SM_LCROSS, true}, {SM_IDENTICAL, true}};
    size_t found = 0;
    for (size_t b = 0; b < filters.size(); ++b) {
        ZE_SHAPE filter = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &filter), 0);
        ASSERT_EQ(ZES_shape_from_sg(filters[b], filter), 0);
        int64_t envelope[4] = {0, 0, 0, 0};
        ASSERT_EQ(SgsNvelop(filters[b], envelope), 0);
        for (const auto& m : methods) {
            SCOPED_TRACE("filter " + std::to_string(b) + ", method " + std::to_string(m.method) +
                         (m.truth ? "" : " not"));
            int rc = 0;
            const auto st = search(kSt, filter, m.method, m.truth, &rc);
            ASSERT_EQ(rc, 0);
            const auto binary = search(kBinary, filter, m.method, m.truth, &rc);
            ASSERT_EQ(rc, 0);
            std::set<LONG> stIds, binaryIds;
            for (const auto& r : st)
                stIds.insert(r.first);
            for (const auto& r : binary)
                binaryIds.insert(r.first);
            EXPECT_EQ(stIds, binaryIds);
            EXPECT_EQ(stIds, bruteForce(filters[b], envelope, m.method, m.truth));
            // The same shapes come back from both kinds.
            size_t same = 0;
            for (const auto& r : st)
                same += binary.count(r.first) && binary.at(r.first) == r.second ? 1 : 0;
            EXPECT_EQ(same, st.size());
            found += stIds.size();
        }
        ZE_shape_free(filter);
    }
    EXPECT_GT(found, shapes_.size());
    for (SG_SHAPE g : filters)
        SgShapeFree(g);
}
