// A layer of the engine's ST_GEOMETRY kind made and used through the
// client, over the listener and the server: the Natural Earth countries
// loaded through an insert stream into a layer created in ST_GEOMETRY, the
// same countries into a layer of the binary kind, then both searched by
// boxes of nothing, one country, many and the whole world and by a
// country's own shape, by each relation the client offers: the ST_GEOMETRY
// layer hands out what the binary layer hands out and what the shape
// library finds by brute force, with the shapes that were stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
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
        if (c_ != nullptr) {
            ZE_table_deleteW(c_, u"cl_stg_v");
            ZE_layer_deleteW(c_, u"cl_stg_r", kColumn);
            ZE_table_deleteW(c_, u"cl_stg_r");
            zelclient::raw("DROP VIEW IF EXISTS zel.cl_stg_v");
        }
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
        ASSERT_NO_FATAL_FAILURE(addLayer(table, storage));
    }
    // The layer alone, on the table as it is.
    void addLayer(const char16_t* table, ULONG storage) {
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
    // (A null filter reads the rows the condition selects, or all.)
    std::map<LONG, std::string> search(const char16_t* table, ZE_SHAPE filter, LONG method,
                                       bool truth, int* rc, const char16_t* where = nullptr) {
        std::map<LONG, std::string> got;
        ZE_STREAM q = nullptr;
        *rc = ZE_stream_create(c_, &q);
        const WCHAR* cols[] = {u"ID", kColumn};
        WCHAR* tables[] = {const_cast<WCHAR*>(table)};
        ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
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
        if (*rc == 0 && filter != nullptr)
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

    // The ids the shape library relates to the filter, of the rows of
    // `rows` (row id i + 1; a null shape is no row, or a row without one).
    static std::set<LONG> bruteForce(const std::vector<SG_SHAPE>& rows, SG_SHAPE filter,
                                     const int64_t* envelope, LONG method, bool truth) {
        std::set<LONG> ids;
        SG_SEARCH s = nullptr;
        if (method > 1) {
            EXPECT_EQ(SgSearchCreate(filter, int32_t(method), &s), 0);
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == nullptr)
                continue;
            bool related;
            if (method <= 1) {
                int64_t e[4] = {0, 0, 0, 0};
                EXPECT_EQ(SgsNvelop(rows[i], e), 0);
                related = !(e[0] > envelope[2] || e[1] > envelope[3] || e[2] < envelope[0] ||
                            e[3] < envelope[1]);
            } else {
                int32_t mask = 0, matrix[9] = {};
                related = SgsSrchComp(s, rows[i], int32_t(method), &mask, matrix, 0) == SG_SUCCESS;
            }
            if (related == truth)
                ids.insert(LONG(i + 1));
        }
        if (s != nullptr)
            SgSearchFree(s);
        return ids;
    }
    std::set<LONG> bruteForce(SG_SHAPE filter, const int64_t* envelope, LONG method, bool truth) {
        return bruteForce(shapes_, filter, envelope, method, truth);
    }

    // Rows of the table are named by their ID column (set-row, update-row
    // and the deletes by id address rows by it).
    static void idIsRowId(const char16_t* table) {
        std::string upper;
        for (const char16_t* p = table; *p; ++p)
            upper += char(std::toupper(static_cast<unsigned char>(*p)));
        ASSERT_TRUE(zelclient::raw("UPDATE zel.table_registry SET rowid_column = 'ID', "
                                   "object_flags = object_flags::bigint | 1 WHERE table_name = '" +
                                   upper + "'"));
    }

    // The same edit of both layers' rows, through the client's edit
    // streams: `edit` is called with each table.
    template <class Edit> void onBoth(Edit edit) {
        for (const char16_t* t : {kSt, kBinary}) {
            SCOPED_TRACE(t == kSt ? "ST_GEOMETRY layer" : "binary layer");
            edit(t);
        }
    }

    // The shape library's rectangle (the caller frees it).
    SG_SHAPE rectangle(const SG_ENVELOPE& e) {
        SG_SHAPE g = nullptr;
        EXPECT_EQ(SgShapeCreate(ref_, &g), 0);
        EXPECT_EQ(SgShapeGenerateRectangle(&e, g), 0);
        return g;
    }

    struct FreeShape {
        void operator()(_ZE_ShapeRecord* z) const { ZE_shape_free(z); }
    };
    using Shape = std::unique_ptr<_ZE_ShapeRecord, FreeShape>;
    Shape clientShape(SG_SHAPE g) {
        ZE_SHAPE z = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &z), 0);
        EXPECT_EQ(ZES_shape_from_sg(g, z), 0);
        return Shape(z);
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
    EXPECT_EQ(zelclient::value("SELECT count(shape) FROM zel.cl_stg"),
              std::to_string(shapes_.size()));
    const SG_ENVELOPE boxes[] = {
        {-140.5, -50.5, -139.5, -49.5},         // nothing (the South Pacific)
        {-52.1, -10.1, -51.9, -9.9},            // one country (the middle of Brazil)
        {-20.0003, -10.0007, 40.0011, 50.0013}, // many countries
        {-180.0, -90.0, 180.0, 90.0},           // everything
    };
    std::vector<SG_SHAPE> filters;
    for (const SG_ENVELOPE& b : boxes)
        filters.push_back(rectangle(b));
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

// Rows of both layers edited alike through the client's streams: shapes
// replaced by set-row, update-row and conditions (one condition giving
// three rows one shape), a shape set to NULL, rows deleted by id, by a
// list of ids and by a condition. Every search of the ST_GEOMETRY layer
// then hands out the rows and shapes of the binary layer, and the rows the
// shape library relates to the filter among the rows as they are now.
TEST_F(ClStGeometry, EditedRowsAreSearchedWhereTheyAreNow) {
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_NO_FATAL_FAILURE(idIsRowId(kSt));
    ASSERT_NO_FATAL_FAILURE(idIsRowId(kBinary));
    ASSERT_GT(shapes_.size(), 170u);
    // The rows as they are to be: row id i + 1 holds rows[i] (null: no row,
    // or no shape when the id is in `nulls`).
    std::vector<SG_SHAPE> rows = shapes_;
    std::set<LONG> nulls;
    const WCHAR* cols[] = {kColumn};
    onBoth([&](const char16_t* t) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        // Row 1 by set-row takes the shape of row 101.
        Shape z = clientShape(shapes_[100]);
        ASSERT_EQ(ZE_stream_set_rowW(s, t, 1, 1, cols), 0);
        ASSERT_EQ(ZE_stream_set_shape(s, 1, z.get()), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
        // Rows 2 to 10 by update-row take those of rows 102 to 110.
        LONG id = 0;
        ASSERT_EQ(ZE_stream_update_rowW(s, t, &id, 1, cols), 0);
        for (LONG r = 2; r <= 10; ++r) {
            id = r;
            z = clientShape(shapes_[size_t(r + 99)]);
            ASSERT_EQ(ZE_stream_set_shape(s, 1, z.get()), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << "row " << r;
        }
        ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
        // Row 11 by its condition takes that of row 111; rows 12 to 14 the
        // one of row 150; row 15 none.
        for (const auto& [where, from] :
             {std::pair{u"ID = 11", 110}, {u"ID BETWEEN 12 AND 14", 149}}) {
            ASSERT_EQ(ZE_stream_update_tableW(s, t, 1, cols, where), 0);
            z = clientShape(shapes_[size_t(from)]);
            ASSERT_EQ(ZE_stream_set_shape(s, 1, z.get()), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
        }
        ASSERT_EQ(ZE_stream_set_rowW(s, t, 15, 1, cols), 0);
        ASSERT_EQ(ZE_stream_set_shape(s, 1, nullptr), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
        // A condition that names no row updates none.
        ASSERT_EQ(ZE_stream_update_tableW(s, t, 1, cols, u"ID = 100000"), 0);
        z = clientShape(shapes_[0]);
        ASSERT_EQ(ZE_stream_set_shape(s, 1, z.get()), 0);
        EXPECT_EQ(ZE_stream_execute(s), -1005);
        ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
        // Row 20 by id, rows 21 to 23 by a list, those above 170 by a
        // condition; a row that is gone is not found.
        EXPECT_EQ(ZE_stream_delete_rowW(s, t, 20), 0);
        const LONG list[] = {21, 22, 23};
        EXPECT_EQ(ZE_stream_delete_by_id_listW(s, t, list, 3), 0);
        EXPECT_EQ(ZE_stream_delete_from_tableW(s, t, u"ID > 170"), 0);
        EXPECT_EQ(ZE_stream_delete_rowW(s, t, 20), -22);
        ASSERT_EQ(ZE_stream_free(s), 0);
    });
    rows[0] = shapes_[100];
    for (size_t r = 2; r <= 10; ++r)
        rows[r - 1] = shapes_[r + 99];
    rows[10] = shapes_[110];
    for (size_t r = 12; r <= 14; ++r)
        rows[r - 1] = shapes_[149];
    rows[14] = nullptr;
    nulls.insert(15);
    for (size_t r : {20, 21, 22, 23})
        rows[r - 1] = nullptr;
    for (size_t r = 171; r <= rows.size(); ++r)
        rows[r - 1] = nullptr;
    size_t left = 0;
    for (SG_SHAPE g : rows)
        left += g != nullptr ? 1 : 0;
    // The rows and shapes the tables hold.
    for (const char* t : {"cl_stg", "cl_stb"})
        EXPECT_EQ(zelclient::value(std::string("SELECT count(*), count(shape) FROM zel.") + t),
                  std::to_string(left + nulls.size()) + "|" + std::to_string(left))
            << t;
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.cl_stg WHERE ID = 15 AND shape IS NULL"),
              "1");
    const SG_ENVELOPE boxes[] = {
        {-180.0, -90.0, 180.0, 90.0},           // everything
        {-20.0003, -10.0007, 40.0011, 50.0013}, // many countries
    };
    std::vector<SG_SHAPE> filters;
    for (const SG_ENVELOPE& b : boxes)
        filters.push_back(rectangle(b));
    // The shape three rows now share, and one that moved.
    for (size_t from : {149, 104}) {
        SG_SHAPE g = nullptr;
        ASSERT_EQ(SgShapeCreate(ref_, &g), 0);
        ASSERT_EQ(SgShapeDuplicate(shapes_[from], g), 0);
        filters.push_back(g);
    }
    const LONG methods[] = {SM_ENVP, SM_AI, SM_SC, SM_IDENTICAL};
    for (size_t b = 0; b < filters.size(); ++b) {
        const Shape filter = clientShape(filters[b]);
        int64_t envelope[4] = {0, 0, 0, 0};
        ASSERT_EQ(SgsNvelop(filters[b], envelope), 0);
        for (LONG m : methods) {
            SCOPED_TRACE("filter " + std::to_string(b) + ", method " + std::to_string(m));
            int rc = 0;
            const auto st = search(kSt, filter.get(), m, true, &rc);
            ASSERT_EQ(rc, 0);
            const auto binary = search(kBinary, filter.get(), m, true, &rc);
            ASSERT_EQ(rc, 0);
            std::set<LONG> ids, binaryIds;
            size_t same = 0;
            for (const auto& r : st) {
                ids.insert(r.first);
                same += binary.count(r.first) && binary.at(r.first) == r.second ? 1 : 0;
            }
            for (const auto& r : binary)
                binaryIds.insert(r.first);
            EXPECT_EQ(ids, binaryIds);
            EXPECT_EQ(same, st.size()) << "rows whose shapes differ from the binary layer's";
            EXPECT_EQ(ids, bruteForce(rows, filters[b], envelope, m, true));
        }
    }
    for (SG_SHAPE g : filters)
        SgShapeFree(g);
    // The extents of the rows as they are now, of the layer and of those a
    // condition selects (naming the table or not), equal the binary
    // layer's as its feature table gives them.
    const struct {
        const char16_t* st;
        const char16_t* binary;
    } conditions[] = {{nullptr, nullptr},
                      {u"ID <= 60", u"ID <= 60"},
                      {u"cl_stg.ID BETWEEN 5 AND 40", u"cl_stb.ID BETWEEN 5 AND 40"}};
    for (const auto& c : conditions) {
        SCOPED_TRACE(c.st ? std::string(c.st, c.st + std::char_traits<char16_t>::length(c.st))
                          : std::string("the whole layer"));
        ZE_ENVELOPE st{}, binary{};
        for (auto [table, where, out, index] :
             {std::tuple{kSt, c.st, &st, c.st == nullptr}, {kBinary, c.binary, &binary, false}}) {
            WCHAR* tables[] = {const_cast<WCHAR*>(table)};
            ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
            LFLOAT minz = 0, maxz = 0;
            ASSERT_EQ(ZE_layer_calculate_extentW(c_, table, kColumn, index ? TRUE : FALSE, out,
                                                 &minz, &maxz, where ? &construct : nullptr),
                      0);
        }
        EXPECT_EQ(st.minx, binary.minx);
        EXPECT_EQ(st.miny, binary.miny);
        EXPECT_EQ(st.maxx, binary.maxx);
        EXPECT_EQ(st.maxy, binary.maxy);
        EXPECT_LT(st.minx, st.maxx);
    }
}

// A deleted ST_GEOMETRY layer leaves its table with its column (and no
// metadata of the column); the table then goes as any other. On the Oracle
// layer the rows keep their shapes; DB2's layer is the extender's column of
// the shape type, which the server empties with the layer.
TEST_F(ClStGeometry, ADeletedLayerLeavesItsTableAndColumn) {
    ASSERT_EQ(ZE_coordref_create(&ref_), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
    ASSERT_NO_FATAL_FAILURE(makeLayer(kSt, 0x4000000));
    const std::vector<shptest::Shape> records = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    for (size_t i = 0; i < 5; ++i)
        shapes_.push_back(srchtest::libraryShape(records[i], ref_));
    ASSERT_NO_FATAL_FAILURE(insertShapes(c_, kSt, kColumn, ref_, shapes_, 0, shapes_.size()));
    const bool db2 = zelproduct::onDb2();
    const std::string metadata =
        db2 ? "SELECT count(*) FROM db2gse.st_geometry_columns WHERE table_name = 'CL_STG'"
            : "SELECT count(*) FROM oracompat.st_geometry_columns WHERE table_name = 'CL_STG'";
    if (db2) {
        // The extender's registration of the column, with the layer's
        // reference as its spatial reference system.
        EXPECT_EQ(zelclient::rows("SELECT c.column_name || '|' || s.x_offset || '|' || s.x_scale "
                                  "FROM db2gse.st_geometry_columns c JOIN "
                                  "db2gse.gse_spatial_reference_systems s USING (srs_id) WHERE "
                                  "c.table_name = 'CL_STG' AND c.table_schema = 'ZEL'"),
                  (std::vector<std::string>{"SHAPE|-400|1000000"}));
    } else {
        // The layer's domain index keeps the column's metadata and its own:
        // the layer's grid and the type's srid of the layer's reference.
        EXPECT_EQ(
            zelclient::rows("SELECT c.column_name || '|' || (i.grid).grid1::float8 || ',' || "
                            "(i.grid).grid2::float8 || ',' || (i.grid).grid3::float8 || '|' || "
                            "(i.srid = c.srid) || '|' || (i.index_id = c.geom_id) || '|' || "
                            "i.commit_int FROM oracompat.st_geometry_columns c JOIN "
                            "oracompat.st_geometry_index i USING (owner, table_name, "
                            "column_name) WHERE table_name = 'CL_STG' AND owner = 'ZEL'"),
            (std::vector<std::string>{"SHAPE|20,0,0|true|true|10000"}));
        EXPECT_EQ(zelclient::value("SELECT count(*) FROM oracompat.st_spatial_references s JOIN "
                                   "oracompat.st_geometry_columns c USING (srid) WHERE "
                                   "c.table_name = 'CL_STG' AND s.xyunits = 1000000 AND "
                                   "s.x_offset = -400"),
                  "1");
    }
    ASSERT_EQ(ZE_layer_deleteW(c_, kSt, kColumn), 0);
    EXPECT_EQ(zelclient::value(metadata), "0");
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.cl_stg"), "5");
    EXPECT_EQ(zelclient::value("SELECT count(shape) FROM zel.cl_stg"), db2 ? "0" : "5");
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
    EXPECT_EQ(ZE_layer_get_infoW(c_, kSt, kColumn, l), ZE_LAYER_NOT_FOUND);
    ZE_layerinfo_free(l);
    ASSERT_EQ(ZE_table_deleteW(c_, kSt), 0);
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM pg_tables WHERE tablename = 'cl_stg'"), "0");
}

// Rows buffered into an ST_GEOMETRY layer by a connection whose points
// area is small and whose arrays are short: batches end when their points
// would not fit and when their rows are as many as an array holds, a shape
// larger than the whole area goes alone, and rows without a shape stay
// NULL between the others. Every row reads back with the shape it was
// given.
TEST_F(ClStGeometry, BufferedRowsOfEverySizeAndWithoutShapesReadBackAsWritten) {
    ASSERT_EQ(ZE_coordref_create(&ref_), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
    ASSERT_NO_FATAL_FAILURE(makeLayer(kSt, 0x4000000));
    const std::vector<shptest::Shape> records = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    std::set<LONG> written; // the ids of the rows with a shape
    for (const shptest::Shape& r : records) {
        SG_SHAPE g = srchtest::libraryShape(r, ref_);
        if (g == nullptr)
            continue;
        shapes_.push_back(g);
        const LONG id = LONG(shapes_.size());
        if (id % 4 != 0) // every fourth row has none
            written.insert(id);
    }
    const LONG area = 3000;
    ZE_CONNECTION small = connect();
    ASSERT_NE(small, nullptr);
    ZE_STREAM_SPEC spec{};
    ASSERT_EQ(ZE_connection_get_stream_spec(small, &spec), 0);
    spec.shape_point_bytes = area;
    spec.max_array_size = 16;
    ASSERT_EQ(ZE_connection_set_stream_spec(small, &spec), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(small, &s), 0);
    const WCHAR* cols[] = {u"ID", kColumn};
    ASSERT_EQ(ZE_stream_insert_tableW(s, kSt, 2, cols), 0);
    ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
    for (LONG id = 1; id <= LONG(shapes_.size()); ++id) {
        const Shape z = written.count(id) ? clientShape(shapes_[size_t(id - 1)]) : Shape();
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_shape(s, 2, z.get()), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << "row " << id;
    }
    ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
    ZE_connection_free(small);
    // What the rows hold, read back through a query: the shapes given.
    std::set<LONG> read, same;
    size_t largest = 0;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* both[] = {u"ID", kColumn};
    WCHAR* tables[] = {const_cast<WCHAR*>(kSt)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(s, 2, both, &construct), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0;
        ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ZE_SHAPE got = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &got), 0);
        const Shape keep(got);
        const int shape = ZE_stream_get_shape(s, 2, got);
        if (shape == -1004) // the row has no shape
            continue;
        ASSERT_EQ(shape, 0) << "row " << id;
        read.insert(id);
        largest = std::max(largest, compressed(got).size());
        SG_SHAPE back = nullptr;
        ASSERT_EQ(SgShapeCreate(ref_, &back), 0);
        ASSERT_EQ(ZES_shape_to_sg(got, back), 0);
        SG_SEARCH identical = nullptr;
        ASSERT_EQ(SgSearchCreate(shapes_[size_t(id - 1)], SM_IDENTICAL, &identical), 0);
        int32_t mask = 0, matrix[9] = {};
        if (SgsSrchComp(identical, back, SM_IDENTICAL, &mask, matrix, 0) == SG_SUCCESS)
            same.insert(id);
        SgSearchFree(identical);
        SgShapeFree(back);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    ASSERT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(zelclient::value("SELECT count(*), count(shape) FROM zel.cl_stg"),
              std::to_string(shapes_.size()) + "|" + std::to_string(written.size()));
    EXPECT_EQ(read, written);
    EXPECT_EQ(same, written);
    EXPECT_GT(largest, size_t(area)) << "a shape larger than the points area";
}

// An ST_GEOMETRY layer put into load-only mode says it cannot be searched;
// rows written meanwhile are there when it is back in normal mode, with its
// domain index, and each search then answers the brute force's rows.
TEST_F(ClStGeometry, ALayerInLoadOnlyModeIsSearchedAgainInNormalMode) {
    ASSERT_NO_FATAL_FAILURE(load());
    auto loadMode = [&](bool on) {
        ZE_LAYERINFO info = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, kSt, kColumn, info), 0);
        ASSERT_EQ(ZE_layerinfo_set_load_mode(info, on ? TRUE : FALSE), 0);
        ASSERT_EQ(ZE_layer_alter(c_, info), 0);
        ZE_layerinfo_free(info);
    };
    SG_SHAPE box = rectangle({-20.0003, -10.0007, 40.0011, 50.0013});
    const Shape filter = clientShape(box);
    int64_t envelope[4] = {0, 0, 0, 0};
    ASSERT_EQ(SgsNvelop(box, envelope), 0);
    ASSERT_NO_FATAL_FAILURE(loadMode(true));
    int rc = 0;
    EXPECT_TRUE(search(kSt, filter.get(), SM_AI, true, &rc).empty());
    EXPECT_EQ(rc, ZE_LAYER_NO_INDEX);
    // The rows of the first ten countries again, with ids after the others.
    std::vector<SG_SHAPE> rows = shapes_;
    std::vector<SG_SHAPE> more(shapes_.size(), nullptr);
    for (size_t i = 0; i < 10; ++i)
        more.push_back(shapes_[i]);
    ASSERT_NO_FATAL_FAILURE(
        insertShapes(c_, kSt, kColumn, ref_, more, shapes_.size(), more.size()));
    for (size_t i = 0; i < 10; ++i)
        rows.push_back(shapes_[i]);
    ASSERT_NO_FATAL_FAILURE(loadMode(false));
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM pg_indexes WHERE tablename = 'cl_stg' AND "
                               "indexdef LIKE '%gist%'"),
              "1");
    for (LONG m : {SM_ENVP, SM_AI}) {
        SCOPED_TRACE(m);
        std::set<LONG> ids;
        for (const auto& r : search(kSt, filter.get(), m, true, &rc))
            ids.insert(r.first);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(ids, bruteForce(rows, box, envelope, m, true));
    }
    SgShapeFree(box);
}

// A table whose only column is the shape column, made as the engine makes
// such a column (an integer), gets the column of the type when an
// ST_GEOMETRY layer is created on it: shapes then go into its rows and are
// found where they are.
TEST_F(ClStGeometry, ATablesOnlyShapeColumnIsMadeOneOfTheType) {
    const char16_t* const kOnly = u"cl_stc";
    ZE_layer_deleteW(c_, kOnly, kColumn);
    ZE_table_deleteW(c_, kOnly);
    ASSERT_EQ(ZE_coordref_create(&ref_), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(kColumn, ZE_INT32_TYPE, 10, 0, 1)};
    ASSERT_EQ(ZE_table_createW(c_, kOnly, 1, defs, nullptr), 0);
    const char* type = "SELECT udt_name FROM information_schema.columns WHERE table_schema = "
                       "'zel' AND table_name = 'cl_stc' AND column_name = 'shape'";
    const std::string before = zelclient::value(type);
    EXPECT_NE(before, "st_geometry");
    ASSERT_NO_FATAL_FAILURE(addLayer(kOnly, 0x4000000));
    EXPECT_EQ(zelclient::value(type), "st_geometry");
    const std::vector<shptest::Shape> records = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {kColumn};
    ASSERT_EQ(ZE_stream_insert_tableW(s, kOnly, 1, cols), 0);
    for (size_t i = 0; i < 20; ++i) {
        SG_SHAPE g = srchtest::libraryShape(records[i], ref_);
        ASSERT_NE(g, nullptr);
        shapes_.push_back(g);
        const Shape z = clientShape(g);
        ASSERT_EQ(ZE_stream_set_shape(s, 1, z.get()), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << i;
    }
    ASSERT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(zelclient::value("SELECT count(shape) FROM zel.cl_stc"), "20");
    int rc = 0;
    SG_SHAPE box = rectangle({-180, -90, 180, 90});
    const Shape filter = clientShape(box);
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    WCHAR* tables[] = {const_cast<WCHAR*>(kOnly)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ZE_FILTER f{};
    std::char_traits<char16_t>::copy(f.table, kOnly, 7);
    std::char_traits<char16_t>::copy(f.column, kColumn, 6);
    f.filter_type = ZE_SHAPE_FILTER;
    f.shape = filter.get();
    f.method = SM_AI;
    f.truth = TRUE;
    ASSERT_EQ(ZE_stream_queryW(q, 1, cols, &construct), 0);
    ASSERT_EQ(ZE_stream_set_spatial_constraintsW(q, 2, FALSE, 1, &f), 0);
    ASSERT_EQ(ZE_stream_execute(q), 0);
    size_t found = 0;
    while ((rc = ZE_stream_fetch(q)) == 0)
        ++found;
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(found, 20u);
    ASSERT_EQ(ZE_stream_free(q), 0);
    SgShapeFree(box);
    EXPECT_EQ(ZE_layer_deleteW(c_, kOnly, kColumn), 0);
    EXPECT_EQ(ZE_table_deleteW(c_, kOnly), 0);
}

// A condition on the shapes' area and length (the layer's own attributes of
// each shape) selects the rows whose shapes the shape library measures so,
// alone and beside a search; text in quotes stays as it is.
TEST_F(ClStGeometry, ConditionsOnTheShapesAreaAndLengthSelectTheRowsMeasuredSo) {
    ASSERT_NO_FATAL_FAILURE(load());
    std::vector<double> area, length;
    for (SG_SHAPE g : shapes_) {
        double a = 0, l = 0;
        ASSERT_EQ(SgShapeGetArea(g, 0, &a), 0);
        ASSERT_EQ(SgShapeGetLength(g, 0, &l), 0);
        area.push_back(a);
        length.push_back(l);
    }
    SG_SHAPE box = rectangle({-20.0003, -10.0007, 40.0011, 50.0013});
    const Shape filter = clientShape(box);
    int64_t envelope[4] = {0, 0, 0, 0};
    ASSERT_EQ(SgsNvelop(box, envelope), 0);
    const std::set<LONG> inBox = bruteForce(box, envelope, SM_AI, true);
    SgShapeFree(box);
    // The attributes as the Oracle layer names them, in any case; on DB2
    // by the names the layer gives for its shapes' area and length.
    auto named = [&](LONG code, const char16_t* oracle) -> std::u16string {
        if (!zelproduct::onDb2())
            return oracle;
        WCHAR name[ZE_LAYER_ATTR_NAME_LEN] = {0};
        EXPECT_EQ(ZE_layer_shape_attribute_nameW(c_, kSt, kColumn, code, name), 0);
        return name;
    };
    const struct {
        std::u16string where;
        std::function<bool(size_t)> holds; // of row i + 1
    } conditions[] = {
        {named(10, u"shape.area") + u" > 100", [&](size_t i) { return area[i] > 100; }},
        {named(11, u"SHAPE.LEN") + u" < 40 AND ID > 10",
         [&](size_t i) { return length[i] < 40 && i + 1 > 10; }},
        {u"(" + named(10, u"Shape.Area") + u" BETWEEN 5 AND 50)",
         [&](size_t i) { return area[i] >= 5 && area[i] <= 50; }},
        {named(10, u"shape.area") + u" > 1 AND 'x shape.area' <> 'x SHAPE.AREA'",
         [&](size_t i) { return area[i] > 1; }},
    };
    for (const auto& c : conditions) {
        SCOPED_TRACE(std::string(c.where.begin(), c.where.end()));
        std::set<LONG> want, wantInBox;
        for (size_t i = 0; i < shapes_.size(); ++i)
            if (c.holds(i)) {
                want.insert(LONG(i + 1));
                if (inBox.count(LONG(i + 1)))
                    wantInBox.insert(LONG(i + 1));
            }
        ASSERT_FALSE(want.empty());
        ASSERT_LT(want.size(), shapes_.size());
        for (ZE_SHAPE f : {static_cast<ZE_SHAPE>(nullptr), filter.get()}) {
            int rc = 0;
            std::set<LONG> ids;
            for (const auto& r : search(kSt, f, SM_AI, true, &rc, c.where.c_str()))
                ids.insert(r.first);
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(ids, f ? wantInBox : want);
        }
    }
}

// A view of the ST_GEOMETRY layer's table that shows its shape column
// carries a view layer over the table's layer: every search of the view
// hands out the rows and shapes the same search of the table hands out,
// under a condition on the view's columns too. Removing the view's layer
// leaves the table's layer searched as before.
TEST_F(ClStGeometry, AViewOfTheLayersTableIsSearchedAsTheTable) {
    const char16_t* const kView = u"cl_stg_v";
    auto dropView = [&] {
        ZE_table_deleteW(c_, kView);
        zelclient::raw("DROP VIEW IF EXISTS zel.cl_stg_v");
    };
    dropView();
    ASSERT_NO_FATAL_FAILURE(load());
    WCHAR* columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(kColumn)};
    WCHAR* tables[] = {const_cast<WCHAR*>(kSt)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_table_create_viewW(c_, kView, 2, 2, columns, columns, &construct), 0);
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.layers WHERE table_name = 'CL_STG_V' AND "
                               "base_layer_id > 0"),
              "1");
    const SG_ENVELOPE boxes[] = {
        {-52.1, -10.1, -51.9, -9.9},            // one country
        {-20.0003, -10.0007, 40.0011, 50.0013}, // many
        {-180.0, -90.0, 180.0, 90.0},           // everything
    };
    const LONG methods[] = {SM_ENVP, SM_AI, SM_SC, SM_IDENTICAL};
    const char16_t* const wheres[] = {nullptr, u"ID > 40"};
    size_t found = 0;
    for (const SG_ENVELOPE& b : boxes) {
        SG_SHAPE box = rectangle(b);
        const Shape filter = clientShape(box);
        SgShapeFree(box);
        for (LONG m : methods)
            for (const char16_t* where : wheres) {
                SCOPED_TRACE("box " + std::to_string(b.minx) + ", method " + std::to_string(m) +
                             (where ? ", ID > 40" : ""));
                int rc = 0;
                const auto view = search(kView, filter.get(), m, true, &rc, where);
                ASSERT_EQ(rc, 0);
                const auto table = search(kSt, filter.get(), m, true, &rc, where);
                ASSERT_EQ(rc, 0);
                EXPECT_EQ(view, table);
                found += view.size();
            }
    }
    EXPECT_GT(found, shapes_.size());
    // A country's own shape finds itself through the view.
    {
        const Shape own = clientShape(shapes_[41]);
        int rc = 0;
        const auto view = search(kView, own.get(), SM_IDENTICAL, true, &rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(view.count(42), 1u);
    }
    ASSERT_EQ(ZE_layer_deleteW(c_, kView, kColumn), 0);
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.layers WHERE table_name = 'CL_STG_V'"),
              "0");
    SG_SHAPE box = rectangle(boxes[1]);
    const Shape filter = clientShape(box);
    int64_t envelope[4] = {0, 0, 0, 0};
    ASSERT_EQ(SgsNvelop(box, envelope), 0);
    int rc = 0;
    std::set<LONG> ids;
    for (const auto& r : search(kSt, filter.get(), SM_AI, true, &rc))
        ids.insert(r.first);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(ids, bruteForce(box, envelope, SM_AI, true));
    SgShapeFree(box);
    dropView();
}

// A table that holds shapes of the type in a column with a domain index of
// its own (made by the type's users, not by the engine) is registered as a
// layer asked for as SDO_GEOMETRY with other grid sizes, reference and
// extent: the layer is one of the type, with the index's grid size, the
// spatial reference paired with the index's srid and the extent of the
// shapes; its searches answer the brute force's rows. On DB2 the column is
// one the extender knows under its spatial reference system, with a grid
// index of the extender its users made: the layer takes that index as its
// own (the engine makes no second one) and reads its grid sizes from it.
TEST_F(ClStGeometry, AnExistingColumnWithItsOwnDomainIndexIsRegisteredAsALayer) {
    ASSERT_NO_FATAL_FAILURE(load());
    const bool db2 = zelproduct::onDb2();
    if (db2) {
        const std::vector<std::string> srs = zelclient::rows(
            "SELECT srs_name FROM db2gse.st_geometry_columns WHERE table_name = 'CL_STG'");
        ASSERT_EQ(srs.size(), 1u);
        // The layer goes (DB2's removal empties the column: the shapes are
        // put back as its users had them), and with it the extender's
        // registration of the column and its grid index.
        ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_stg_keep"));
        ASSERT_TRUE(zelclient::raw("CREATE TABLE zel.cl_stg_keep AS SELECT id, shape FROM "
                                   "zel.cl_stg"));
        ASSERT_EQ(ZE_layer_deleteW(c_, kSt, kColumn), 0);
        ASSERT_TRUE(zelclient::raw("UPDATE zel.cl_stg t SET shape = k.shape FROM "
                                   "zel.cl_stg_keep k WHERE k.id = t.id"));
        ASSERT_TRUE(zelclient::raw("DROP TABLE zel.cl_stg_keep"));
        EXPECT_EQ(zelclient::value("SELECT count(*) FROM db2gse.st_geometry_columns WHERE "
                                   "table_name = 'CL_STG'"),
                  "0");
        EXPECT_EQ(zelclient::value("SELECT count(*) FROM syscat.indexes WHERE tabname = "
                                   "'CL_STG' AND ieschema = 'DB2GSE'"),
                  "0");
        // What the column's users do: register it with the extender and
        // give it a grid index of their own.
        ASSERT_TRUE(zelclient::raw("CALL db2gse.st_register_spatial_column('ZEL', 'CL_STG', "
                                   "'SHAPE', '" +
                                   srs[0] + "', 0, NULL)"));
        ASSERT_TRUE(zelclient::raw("CALL db2gse.gse_create_spatial_index('cl_stg_own', "
                                   "'zel.cl_stg', 'shape', '7.5,0,0')"));
    } else {
        const std::vector<std::string> srid =
            zelclient::rows("SELECT srid FROM oracompat.st_geometry_columns WHERE table_name = "
                            "'CL_STG'");
        ASSERT_EQ(srid.size(), 1u);
        // The layer goes; the table keeps its column and shapes, and has no
        // index of the type left.
        ASSERT_EQ(ZE_layer_deleteW(c_, kSt, kColumn), 0);
        for (const std::string& index :
             zelclient::rows("SELECT indexname FROM pg_indexes WHERE schemaname = 'zel' AND "
                             "tablename = 'cl_stg' AND indexdef LIKE '%st_envbox%'"))
            ASSERT_TRUE(zelclient::raw("DROP INDEX zel." + index));
        ASSERT_TRUE(zelclient::raw("CREATE INDEX cl_stg_own ON zel.cl_stg USING gist "
                                   "(oracompat.st_envbox(shape))"));
        ASSERT_TRUE(zelclient::raw("SELECT oracompat.st_note_domain_index('zel.cl_stg'::regclass, "
                                   "'cl_stg_own', 'shape', 'st_grids=7.5,0,0 st_srid=" +
                                   srid[0] + "')"));
    }
    ZE_COORDREF other = nullptr;
    ASSERT_EQ(ZE_coordref_create(&other), 0);
    ASSERT_EQ(ZE_coordref_set_xy(other, 0, 0, 1000), 0);
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(other, &l), 0);
    ZE_coordref_free(other);
    EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, kSt, kColumn), 0);
    EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x10 | 0x40000), 0);
    EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x8000000), 0);
    EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0, 0, 0), 0);
    const ZE_ENVELOPE small{0, 0, 1, 1};
    EXPECT_EQ(ZE_layerinfo_set_envelope(l, &small), 0);
    ASSERT_EQ(ZE_layer_create(c_, l, 0, 0), 0);
    ZE_layerinfo_free(l);

    ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, kSt, kColumn, l), 0);
    LONG storage = 0;
    EXPECT_EQ(ZE_layerinfo_get_storage_type(l, &storage), 0);
    // DB2 has one spatial type, which marks its layers 0x8000000: the layer
    // asked for as SDO_GEOMETRY is one of it.
    EXPECT_EQ(storage, db2 ? 0x8000000 : 0x4000000);
    if (db2) {
        // The users' index is the layer's: the engine made none beside it.
        EXPECT_EQ(zelclient::rows("SELECT indname FROM syscat.indexes WHERE tabname = 'CL_STG' "
                                  "AND ieschema = 'DB2GSE'"),
                  (std::vector<std::string>{"CL_STG_OWN"}));
    }
    LFLOAT g[3] = {0, 0, 0};
    EXPECT_EQ(ZE_layerinfo_get_grid_sizes(l, &g[0], &g[1], &g[2]), 0);
    EXPECT_EQ(g[0], 7.5);
    ZE_COORDREF got = nullptr;
    ASSERT_EQ(ZE_coordref_create(&got), 0);
    EXPECT_EQ(ZE_layerinfo_get_coordref(l, got), 0);
    LFLOAT fx = 0, fy = 0, units = 0;
    EXPECT_EQ(ZE_coordref_get_xy(got, &fx, &fy, &units), 0);
    EXPECT_EQ(fx, -400);
    EXPECT_EQ(fy, -400);
    EXPECT_EQ(units, 1000000);
    ZE_coordref_free(got);
    ZE_ENVELOPE e{};
    EXPECT_EQ(ZE_layerinfo_get_envelope(l, &e), 0);
    ZE_layerinfo_free(l);
    int64_t all[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const auto& v : envelopes_)
        for (int k = 0; k < 4; ++k)
            all[k] = k < 2 ? std::min(all[k], v[size_t(k)]) : std::max(all[k], v[size_t(k)]);
    const double want[4] = {all[0] / 1e6 - 400, all[1] / 1e6 - 400, all[2] / 1e6 - 400,
                            all[3] / 1e6 - 400};
    EXPECT_NEAR(e.minx, want[0], 1e-6);
    EXPECT_NEAR(e.miny, want[1], 1e-6);
    EXPECT_NEAR(e.maxx, want[2], 1e-6);
    EXPECT_NEAR(e.maxy, want[3], 1e-6);

    SG_SHAPE box = rectangle({-20.0003, -10.0007, 40.0011, 50.0013});
    const Shape filter = clientShape(box);
    int64_t envelope[4] = {0, 0, 0, 0};
    ASSERT_EQ(SgsNvelop(box, envelope), 0);
    for (LONG m : {SM_ENVP, SM_AI, SM_SC}) {
        SCOPED_TRACE(m);
        int rc = 0;
        std::set<LONG> ids;
        for (const auto& r : search(kSt, filter.get(), m, true, &rc))
            ids.insert(r.first);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(ids, bruteForce(box, envelope, m, true));
    }
    SgShapeFree(box);
}

// A renamed table takes its ST_GEOMETRY or SDO_GEOMETRY layer along: the
// column's metadata follows the new name and the layer is searched under
// it, finding the rows it found before.
TEST_F(ClStGeometry, ARenamedTableTakesItsLayerAndItsColumnsMetadataAlong) {
    ASSERT_EQ(ZE_coordref_create(&ref_), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
    const std::vector<shptest::Shape> records = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    for (size_t i = 0; i < 5; ++i)
        shapes_.push_back(srchtest::libraryShape(records[i], ref_));
    const SG_SHAPE world = rectangle(SG_ENVELOPE{-180, -90, 180, 90});
    const Shape filter = clientShape(world);
    SgShapeFree(world);
    struct Kind {
        ULONG storage;
        const char* metadata; // rows of the column's metadata for a table
    };
    // DB2 has the extender's registration of the column of its one shape
    // type (the DBMS's SDO_GEOMETRY is Oracle's).
    const std::vector<Kind> kinds =
        zelproduct::onDb2()
            ? std::vector<Kind>{{0x4000000, "SELECT count(*) FROM db2gse.st_geometry_columns "
                                            "WHERE table_name = "}}
            : std::vector<Kind>{
                  {0x4000000, "SELECT count(*) FROM oracompat.st_geometry_columns WHERE "
                              "table_name = "},
                  {0x8000000, "SELECT count(*) FROM mdsys.sdo_geom_metadata_table WHERE "
                              "sdo_table_name = "}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.storage);
        ASSERT_NO_FATAL_FAILURE(makeLayer(kSt, k.storage));
        ASSERT_NO_FATAL_FAILURE(insertShapes(c_, kSt, kColumn, ref_, shapes_, 0, shapes_.size()));
        int rc = 0;
        const auto before = search(kSt, filter.get(), SM_ENVP, true, &rc);
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(before.size(), shapes_.size());
        EXPECT_EQ(zelclient::rows(std::string(k.metadata) + "'CL_STG'"),
                  std::vector<std::string>{"1"});
        ASSERT_EQ(ZE_table_renameW(c_, kSt, u"cl_stg_r"), 0);
        EXPECT_EQ(zelclient::rows(std::string(k.metadata) + "'CL_STG'"),
                  std::vector<std::string>{"0"});
        EXPECT_EQ(zelclient::rows(std::string(k.metadata) + "'CL_STG_R'"),
                  std::vector<std::string>{"1"});
        EXPECT_EQ(search(u"cl_stg_r", filter.get(), SM_ENVP, true, &rc), before);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(ZE_layer_deleteW(c_, u"cl_stg_r", kColumn), 0);
        EXPECT_EQ(ZE_table_deleteW(c_, u"cl_stg_r"), 0);
        EXPECT_EQ(zelclient::rows(std::string(k.metadata) + "'CL_STG_R'"),
                  std::vector<std::string>{"0"});
    }
}
