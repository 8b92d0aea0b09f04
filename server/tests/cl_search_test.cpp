// Layers searched through the client's streams: the census streets and the
// Natural Earth countries loaded through insert streams with shapes, then
// searched with spatial constraints of every method, one filter or
// several; the features handed out (ids and shapes) equal the answer of
// the shape-geometry library over every loaded shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ClStreamFixture.h"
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

namespace clsearch {

const char16_t* const kColumn = u"shape";

// A loaded shapefile: its shapes in the layer's reference as the
// shape-geometry library builds them, with their stored envelopes.
struct Loaded {
    std::vector<SG_SHAPE> shapes; // row id i + 1
    std::vector<std::vector<int64_t>> envelopes;
    Loaded() = default;
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    ~Loaded() {
        for (SG_SHAPE g : shapes)
            SgShapeFree(g);
    }
};

// The library shape of a shapefile record in `ref` (null when the library
// refuses it).
SG_SHAPE libraryShape(const shptest::Shape& r, SG_COORDREF ref) {
    SG_SHAPE g = nullptr;
    if (SgShapeCreate(ref, &g) != 0)
        return nullptr;
    const int rc =
        r.type == 5 ? SgShapeGeneratePolygon(int32_t(r.points.size()), int32_t(r.parts.size()),
                                             r.parts.data(), r.points.data(), nullptr, nullptr, g)
                    : SgShapeGenerateLine(int32_t(r.points.size()), int32_t(r.parts.size()),
                                          r.parts.data(), r.points.data(), nullptr, nullptr, g);
    if (rc != 0) {
        SgShapeFree(g);
        return nullptr;
    }
    return g;
}

// One filter of a search: the client's shape and the library's copy of it.
struct Filter {
    const char* what;
    LONG method;
    bool truth;
    ZE_SHAPE shape = nullptr;
    SG_SHAPE geometry = nullptr;
};

// The ids the library relates to every filter (each as its truth asks):
// envelope methods compare stored envelopes, the others the shapes.
std::set<LONG> bruteForce(const Loaded& l, const std::vector<Filter>& filters) {
    std::set<LONG> ids;
    std::vector<SG_SEARCH> searches(filters.size(), nullptr);
    std::vector<std::vector<int64_t>> boxes(filters.size(), std::vector<int64_t>(4, 0));
    for (size_t f = 0; f < filters.size(); ++f) {
        EXPECT_EQ(SgsNvelop(filters[f].geometry, boxes[f].data()), 0);
        if (filters[f].method > SM_ENVP_BY_GRID) {
            EXPECT_EQ(SgSearchCreate(filters[f].geometry, filters[f].method, &searches[f]), 0);
        }
    }
    for (size_t i = 0; i < l.shapes.size(); ++i) {
        if (l.shapes[i] == nullptr)
            continue;
        bool all = true;
        for (size_t f = 0; f < filters.size() && all; ++f) {
            bool related;
            if (filters[f].method <= SM_ENVP_BY_GRID) {
                const std::vector<int64_t>& e = l.envelopes[i];
                const std::vector<int64_t>& b = boxes[f];
                related = !(e[0] > b[2] || e[1] > b[3] || e[2] < b[0] || e[3] < b[1]);
            } else {
                int32_t mask = 0, matrix[9] = {};
                const int rc =
                    SgsSrchComp(searches[f], l.shapes[i], filters[f].method, &mask, matrix, 0);
                EXPECT_TRUE(rc == SG_SUCCESS || rc == SG_FAILURE) << rc;
                related = rc == SG_SUCCESS;
            }
            all = related == filters[f].truth;
        }
        if (all)
            ids.insert(LONG(i + 1));
    }
    for (SG_SEARCH s : searches)
        if (s != nullptr)
            SgSearchFree(s);
    return ids;
}

std::string idsText(const std::set<LONG>& ids) {
    std::string t;
    for (LONG i : ids)
        t += std::to_string(i) + " ";
    return t;
}

class ClSearch : public ClStreamFixture {
  protected:
    LONG bufferBytes() const override { return 65536; }

    void TearDown() override {
        for (const std::u16string& t : tables_) {
            if (c_ != nullptr) {
                ZE_layer_deleteW(c_, t.c_str(), kColumn);
                ZE_table_deleteW(c_, t.c_str());
            }
        }
        for (Filter& f : filters_) {
            ZE_shape_free(f.shape);
            SgShapeFree(f.geometry);
        }
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClStreamFixture::TearDown();
    }

    // A table with an id column and a layer of lines and areas on it in
    // `ref_` with one grid level.
    void makeLayer(const char16_t* table, const ZE_ENVELOPE& extent, double grid) {
        ZE_layer_deleteW(c_, table, kColumn);
        ZE_table_deleteW(c_, table);
        tables_.push_back(table);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c_, table, 1, defs, nullptr), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, table, kColumn), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x10 | 0x40000), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, grid, 0, 0), 0);
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &extent), 0);
        ASSERT_EQ(ZE_layer_create(c_, l, 0, 0), 0);
        ZE_layerinfo_free(l);
    }

    // Shapefile records [from, to) through one buffered insert stream of
    // `c`; record i gets id i + 1. The library's shapes go into `l`.
    void load(ZE_CONNECTION c, const char16_t* table, const std::vector<shptest::Shape>& records,
              size_t from, size_t to, Loaded* l) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, table, 2, cols), 0);
        ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
        for (size_t i = from; i < to; ++i) {
            SG_SHAPE g = libraryShape(records[i], ref_);
            ASSERT_NE(g, nullptr) << "record " << i;
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
            ASSERT_EQ(ZES_shape_from_sg(g, shape), 0);
            LONG id = static_cast<LONG>(i + 1);
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 2, shape), 0) << "record " << i;
            ASSERT_EQ(ZE_stream_execute(s), 0) << "record " << i;
            ZE_shape_free(shape);
            if (l != nullptr) {
                std::vector<int64_t> e(4, 0);
                EXPECT_EQ(SgsNvelop(g, e.data()), 0);
                if (l->shapes.size() <= i) {
                    l->shapes.resize(i + 1, nullptr);
                    l->envelopes.resize(i + 1, std::vector<int64_t>(4, 0));
                }
                l->shapes[i] = g;
                l->envelopes[i] = e;
            } else {
                SgShapeFree(g);
            }
        }
        ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        ASSERT_EQ(ZE_stream_free(s), 0);
    }

    // A box filter (layer coordinates).
    Filter& box(const char* what, LONG method, bool truth, const ZE_ENVELOPE& e) {
        filters_.push_back(Filter{what, method, truth});
        Filter& f = filters_.back();
        EXPECT_EQ(ZE_shape_create(ref_, &f.shape), 0);
        EXPECT_EQ(ZE_shape_generate_rectangle(&e, f.shape), 0);
        EXPECT_EQ(SgShapeCreate(ref_, &f.geometry), 0);
        const SG_ENVELOPE g{e.minx, e.miny, e.maxx, e.maxy};
        EXPECT_EQ(SgShapeGenerateRectangle(&g, f.geometry), 0);
        return f;
    }
    // A filter of a copy of a loaded shape.
    Filter& copyOf(const char* what, LONG method, bool truth, SG_SHAPE g) {
        filters_.push_back(Filter{what, method, truth});
        Filter& f = filters_.back();
        EXPECT_EQ(SgShapeCreate(ref_, &f.geometry), 0);
        EXPECT_EQ(SgShapeDuplicate(g, f.geometry), 0);
        EXPECT_EQ(ZE_shape_create(ref_, &f.shape), 0);
        EXPECT_EQ(ZES_shape_from_sg(g, f.shape), 0);
        return f;
    }

    // The client's filter records of some filters (on table.shape).
    static std::vector<ZE_FILTER> records(const char16_t* table,
                                          const std::vector<const Filter*>& fs) {
        std::vector<ZE_FILTER> out(fs.size());
        for (size_t i = 0; i < fs.size(); ++i) {
            ZE_FILTER& r = out[i];
            std::char_traits<char16_t>::copy(r.table, table,
                                             std::char_traits<char16_t>::length(table) + 1);
            std::char_traits<char16_t>::copy(r.column, kColumn,
                                             std::char_traits<char16_t>::length(kColumn) + 1);
            r.filter_type = ZE_SHAPE_FILTER;
            r.shape = fs[i]->shape;
            r.method = fs[i]->method;
            r.truth = fs[i]->truth ? TRUE : FALSE;
        }
        return out;
    }

    // The ids and shapes a search hands out on connection `c`: with
    // `with_ids` the query reads the id column beside the shape, else the
    // shape alone (its id found by its feature id). 0 or the first failure
    // in *rc; a row seen twice fails the test.
    std::map<LONG, ZE_SHAPE> search(ZE_CONNECTION c, const char16_t* table,
                                    const std::vector<ZE_FILTER>& filters, SHORT order,
                                    bool with_ids, int* rc) {
        std::map<LONG, ZE_SHAPE> got;
        std::map<LONG, LONG> idOfFid;
        if (!with_ids)
            for (const std::string& r :
                 zelclient::rows("SELECT shape, id FROM zel." + narrow(table))) {
                long fid = 0, id = 0;
                if (std::sscanf(r.c_str(), "%ld|%ld", &fid, &id) == 2)
                    idOfFid[LONG(fid)] = LONG(id);
            }
        ZE_STREAM q = nullptr;
        *rc = ZE_stream_create(c, &q);
        const WCHAR* both[] = {u"ID", kColumn};
        const WCHAR* alone[] = {kColumn};
        WCHAR* tables[] = {const_cast<WCHAR*>(table)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        if (*rc == 0)
            *rc = ZE_stream_queryW(q, with_ids ? 2 : 1, with_ids ? both : alone, &construct);
        if (*rc == 0)
            *rc = ZE_stream_set_spatial_constraintsW(q, order, filters.size() > 1 ? 1 : 0,
                                                     SHORT(filters.size()), filters.data());
        if (*rc == 0)
            *rc = ZE_stream_execute(q);
        const SHORT shapeColumn = with_ids ? 2 : 1;
        while (*rc == 0 && (*rc = ZE_stream_fetch(q)) == 0) {
            ZE_SHAPE s = nullptr;
            EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
            EXPECT_EQ(ZE_stream_get_shape(q, shapeColumn, s), 0);
            LONG id = 0;
            if (with_ids) {
                EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            } else {
                const LONG fid = LONG(s->fid);
                id = idOfFid.count(fid) ? idOfFid[fid] : -fid;
            }
            if (filters.size() > 1) {
                std::vector<LONG> masks(filters.size(), -1);
                EXPECT_EQ(ZE_stream_get_spatial_masks(q, masks.data()), 0);
            }
            EXPECT_TRUE(got.emplace(id, s).second) << "row " << id << " twice";
        }
        if (*rc == ZE_FINISHED)
            *rc = 0;
        if (q != nullptr)
            ZE_stream_free(q);
        return got;
    }

    static std::string narrow(const char16_t* t) {
        std::string s;
        for (; *t != 0; ++t)
            s += char(*t);
        return s;
    }

    // Every search of the table: the rows equal the brute-force answer and
    // each shape equals the loaded one.
    void expectSearches(const char16_t* table, const Loaded& l,
                        const std::vector<std::vector<const Filter*>>& sets) {
        for (const auto& set : sets) {
            std::string what;
            std::vector<Filter> plain;
            for (const Filter* f : set) {
                what += std::string(what.empty() ? "" : " + ") + f->what;
                plain.push_back(*f);
            }
            // Without a true filter nothing bounds a search: the spatial
            // order refuses the filters, the others read the whole layer.
            bool anyTrue = false;
            for (const Filter* f : set)
                anyTrue = anyTrue || f->truth;
            const std::set<LONG> want = bruteForce(l, plain);
            const std::vector<ZE_FILTER> recs = records(table, set);
            for (SHORT order : {SHORT(2), SHORT(1), SHORT(3)}) {
                for (bool with_ids : {true, false}) {
                    if (order != 2 && !with_ids)
                        continue;
                    int rc = 0;
                    std::map<LONG, ZE_SHAPE> got = search(c_, table, recs, order, with_ids, &rc);
                    const bool refused = !anyTrue && order == 2;
                    EXPECT_EQ(rc, refused ? ZE_INVALID_SPATIAL_FILTERS : 0)
                        << what << " order " << order;
                    std::set<LONG> ids;
                    for (auto& [id, s] : got) {
                        ids.insert(id);
                        if (id >= 1 && size_t(id) <= l.shapes.size()) {
                            ZE_SHAPE loaded = nullptr;
                            EXPECT_EQ(ZE_shape_create(ref_, &loaded), 0);
                            EXPECT_EQ(ZES_shape_from_sg(l.shapes[size_t(id - 1)], loaded), 0);
                            EXPECT_TRUE(ZE_shape_is_equal(loaded, s)) << what << " row " << id;
                            ZE_shape_free(loaded);
                        }
                        ZE_shape_free(s);
                    }
                    EXPECT_EQ(idsText(ids), idsText(refused ? std::set<LONG>() : want))
                        << what << " order " << order << (with_ids ? " with ids" : " shapes");
                }
            }
        }
    }

    std::vector<std::u16string> tables_;
    std::vector<Filter> filters_;
    ZE_COORDREF ref_ = nullptr;
};

// The census streets searched with each method, alone and combined.
TEST_F(ClSearch, StreetsFoundByEachMethodEqualTheLibrarysAnswer) {
    const std::vector<shptest::Shape> streets =
        shptest::readShapes(shptest::fixture("streets/tl_2024_30059_addrfeat.shp"));
    ASSERT_EQ(streets.size(), 666u);
    ASSERT_EQ(ZE_coordref_create(&ref_), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
    ASSERT_NO_FATAL_FAILURE(makeLayer(u"cl_search_streets", {-116.05, 44.35, -104.04, 49.0}, 0.05));
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(load(c_, u"cl_search_streets", streets, 0, streets.size(), &l));
    // The middle of the county's streets.
    double e[4] = {1e300, 1e300, -1e300, -1e300};
    for (const shptest::Shape& s : streets) {
        e[0] = std::min(e[0], s.env[0]);
        e[1] = std::min(e[1], s.env[1]);
        e[2] = std::max(e[2], s.env[2]);
        e[3] = std::max(e[3], s.env[3]);
    }
    const double w = e[2] - e[0], h = e[3] - e[1];
    const ZE_ENVELOPE middle{e[0] + 0.3 * w, e[1] + 0.3 * h, e[0] + 0.6 * w, e[1] + 0.6 * h};
    const ZE_ENVELOPE corner{e[0], e[1], e[0] + 0.4 * w, e[1] + 0.4 * h};
    const ZE_ENVELOPE apart{e[2] + 0.1, e[3] + 0.1, e[2] + 0.2, e[3] + 0.2};
    filters_.reserve(64);
    std::vector<std::vector<const Filter*>> sets;
    const LONG boxMethods[] = {
        SM_ENVP, SM_ENVP_BY_GRID, SM_CP, SM_LCROSS, SM_COMMON,   SM_CP_OR_LCROSS, SM_ET_OR_AI,
        SM_AI,   SM_AI_NO_ET,     SM_PC, SM_SC,     SM_PC_NO_ET, SM_SC_NO_ET,     SM_PIP};
    for (LONG m : boxMethods)
        sets.push_back({&box("box", m, true, middle)});
    sets.push_back({&box("box not related", SM_AI, false, middle)});
    const LONG lineMethods[] = {SM_CP, SM_LCROSS, SM_COMMON, SM_AI, SM_ET_OR_AI, SM_IDENTICAL};
    for (LONG m : lineMethods)
        sets.push_back({&copyOf("street 100", m, true, l.shapes[99])});
    // Several filters: all must hold.
    sets.push_back({&box("middle", SM_AI, true, middle), &box("corner", SM_ENVP, true, corner)});
    sets.push_back({&box("middle", SM_SC, true, middle), &box("corner", SM_SC, true, corner)});
    sets.push_back({&box("middle", SM_AI, true, middle), &box("corner", SM_AI, false, corner)});
    sets.push_back({&box("apart", SM_SC, true, apart), &box("middle", SM_SC, true, middle)});
    ASSERT_NO_FATAL_FAILURE(expectSearches(u"cl_search_streets", l, sets));
}

} // namespace clsearch
