// Layers searched through the client's streams: the census streets and the
// Natural Earth countries loaded through insert streams with shapes, then
// searched with spatial constraints of every method, one filter or
// several; the features handed out (ids and shapes) equal the answer of
// the shape-geometry library over every loaded shape.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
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

// One filter of a search: the client's shape and the library's copy of it.
struct Filter {
    const char* what;
    LONG method;
    bool truth;
    ZE_SHAPE shape = nullptr;
    SG_SHAPE geometry = nullptr;
    LONG id = 0; // a filter by row id: the row of the searched table
};

// The library's shapes of the records in `ref`; a record the library
// refuses stays null (and is not loaded).
void buildShapes(const std::vector<shptest::Shape>& records, SG_COORDREF ref, Loaded* l) {
    for (const shptest::Shape& r : records) {
        SG_SHAPE g = srchtest::libraryShape(r, ref);
        std::vector<int64_t> e(4, 0);
        if (g != nullptr) {
            EXPECT_EQ(SgsNvelop(g, e.data()), 0);
        }
        l->shapes.push_back(g);
        l->envelopes.push_back(e);
    }
}

// The ids the library relates to every filter (each as its truth asks),
// among the first `limit` rows: envelope methods compare stored envelopes,
// the others the shapes.
std::set<LONG> bruteForce(const Loaded& l, const std::vector<Filter>& filters,
                          size_t limit = SIZE_MAX) {
    std::set<LONG> ids;
    std::vector<SG_SEARCH> searches(filters.size(), nullptr);
    std::vector<std::vector<int64_t>> boxes(filters.size(), std::vector<int64_t>(4, 0));
    for (size_t f = 0; f < filters.size(); ++f) {
        EXPECT_EQ(SgsNvelop(filters[f].geometry, boxes[f].data()), 0);
        if (filters[f].method > SM_ENVP_BY_GRID) {
            EXPECT_EQ(SgSearchCreate(filters[f].geometry, filters[f].method, &searches[f]), 0);
        }
    }
    for (size_t i = 0; i < l.shapes.size() && i < limit; ++i) {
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

// The result words a search hands out with row id (filters all held): per
// filter, the word the library writes comparing the row's shape with the
// filter by the filter's method; by the envelope-or-interior method for
// envelope methods and where the row's envelope alone proves a true filter.
std::vector<LONG> referenceWords(const Loaded& l, const std::vector<Filter>& filters, LONG id) {
    std::vector<LONG> words;
    const size_t i = size_t(id - 1);
    if (id < 1 || i >= l.shapes.size() || l.shapes[i] == nullptr)
        return words;
    for (const Filter& f : filters) {
        int32_t method = f.method > SM_ENVP_BY_GRID ? int32_t(f.method) : int32_t(SM_ET_OR_AI);
        SG_SEARCH search = nullptr;
        EXPECT_EQ(SgSearchCreate(f.geometry, method, &search), 0);
        if (search == nullptr)
            return words;
        if (method != SM_ET_OR_AI && f.truth &&
            SgsEnvSect(search, l.envelopes[i].data(), method) == SG_ENVELOPE_PROVES) {
            SgSearchFree(search);
            method = SM_ET_OR_AI;
            EXPECT_EQ(SgSearchCreate(f.geometry, method, &search), 0);
            if (search == nullptr)
                return words;
        }
        int32_t mask = 0, matrix[9] = {};
        const int rc = SgsSrchComp(search, l.shapes[i], method, &mask, matrix, 1);
        EXPECT_TRUE(rc == SG_SUCCESS || rc == SG_FAILURE) << rc;
        words.push_back(LONG(mask));
        SgSearchFree(search);
    }
    return words;
}

const char16_t* const kStreets = u"cl_search_streets";
const char16_t* const kCountries = u"cl_search_countries";
const ZE_ENVELOPE kMontana{-116.05, 44.35, -104.04, 49.0};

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
        // The id column is the table's row id, which filters by id name; the
        // program keeps its values (a layer that made a row-id column of
        // its own, as on DB2, leaves that column to the engine no more).
        std::string upper = narrow(table);
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        ASSERT_TRUE(zelclient::raw("UPDATE zel.table_registry SET rowid_column = 'ID', "
                                   "object_flags = (object_flags::bigint | 1) & ~2::bigint WHERE "
                                   "table_name = '" +
                                   upper + "'"));
    }

    // The coordinate reference of every layer here: degrees, a millionth of
    // a degree the unit.
    void useDegrees() {
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
    }

    // The census streets' layer and their library shapes, loaded through
    // one insert stream unless `empty`.
    void streetsLayer(const std::vector<shptest::Shape>& streets, Loaded* l, bool empty = false) {
        ASSERT_NO_FATAL_FAILURE(useDegrees());
        buildShapes(streets, ref_, l);
        ASSERT_NO_FATAL_FAILURE(makeLayer(kStreets, kMontana, 0.05));
        if (!empty) {
            ASSERT_NO_FATAL_FAILURE(load(c_, kStreets, *l, 0, streets.size()));
        }
    }

    // The 1:110m Natural Earth countries' layer in degrees and their
    // library shapes, loaded through one insert stream.
    void countriesLayer(std::vector<shptest::Shape>* countries, Loaded* l) {
        *countries = shptest::readShapes(
            shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
        ASSERT_GT(countries->size(), 150u);
        ASSERT_NO_FATAL_FAILURE(useDegrees());
        buildShapes(*countries, ref_, l);
        ASSERT_NO_FATAL_FAILURE(makeLayer(kCountries, {-180, -90, 180, 90}, 10));
        ASSERT_NO_FATAL_FAILURE(load(c_, kCountries, *l, 0, countries->size()));
    }

    // The shapes [from, to) of `l` through one buffered insert stream of
    // `c`; shape i gets id i + 1 (shapes the library refused are left out).
    void load(ZE_CONNECTION c, const char16_t* table, const Loaded& l, size_t from, size_t to) {
        insertShapes(c, table, kColumn, ref_, l.shapes, from, to);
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

    // A filter by the id of a loaded row (the library's copy of its shape
    // for the brute force).
    Filter& byId(const char* what, LONG method, bool truth, LONG id, SG_SHAPE g) {
        filters_.push_back(Filter{what, method, truth});
        Filter& f = filters_.back();
        f.id = id;
        EXPECT_EQ(SgShapeCreate(ref_, &f.geometry), 0);
        EXPECT_EQ(SgShapeDuplicate(g, f.geometry), 0);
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
            if (fs[i]->id > 0) {
                r.filter_type = ZE_ID_FILTER;
                r.id = fs[i]->id;
                std::char_traits<char16_t>::copy(r.id_table, table,
                                                 std::char_traits<char16_t>::length(table) + 1);
            } else {
                r.filter_type = ZE_SHAPE_FILTER;
                r.shape = fs[i]->shape;
            }
            r.method = fs[i]->method;
            r.truth = fs[i]->truth ? TRUE : FALSE;
        }
        return out;
    }

    // What a search's query reads: the id column and the shape column, the
    // shape column alone (the row's id found by its feature id), or the id
    // column alone (the filters on the shape column all the same).
    enum class Read { IdsAndShapes, Shapes, Ids };
    static const char* readName(Read r) {
        return r == Read::IdsAndShapes ? "ids and shapes" : r == Read::Shapes ? "shapes" : "ids";
    }

    // The row id of every feature of the table, by its feature id: the
    // rows read without filters, the id column beside the shape.
    std::map<LONG, LONG> featureIds(ZE_CONNECTION c, const char16_t* table) {
        std::map<LONG, LONG> out;
        ZE_STREAM q = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &q), 0);
        const WCHAR* both[] = {u"ID", kColumn};
        WCHAR* tables[] = {const_cast<WCHAR*>(table)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        int rc = ZE_stream_queryW(q, 2, both, &construct);
        if (rc == 0)
            rc = ZE_stream_execute(q);
        while (rc == 0 && (rc = ZE_stream_fetch(q)) == 0) {
            ZE_SHAPE s = nullptr;
            EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_shape(q, 2, s), 0);
            if (s != nullptr && s->fid != 0)
                out[LONG(s->fid)] = id;
            ZE_shape_free(s);
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        ZE_stream_free(q);
        return out;
    }

    // The ids and shapes (null when not read) a search hands out on
    // connection `c`. 0 or the first failure in *rc; a row seen twice fails
    // the test.
    std::map<LONG, ZE_SHAPE> search(ZE_CONNECTION c, const char16_t* table,
                                    const std::vector<ZE_FILTER>& filters, SHORT order, Read read,
                                    int* rc, std::map<LONG, std::vector<LONG>>* words = nullptr) {
        std::map<LONG, ZE_SHAPE> got;
        std::map<LONG, LONG> idOfFid;
        if (read == Read::Shapes)
            idOfFid = featureIds(c, table);
        ZE_STREAM q = nullptr;
        *rc = ZE_stream_create(c, &q);
        const WCHAR* both[] = {u"ID", kColumn};
        const WCHAR* shapes[] = {kColumn};
        const WCHAR* ids[] = {u"ID"};
        WCHAR* tables[] = {const_cast<WCHAR*>(table)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        if (*rc == 0)
            *rc = ZE_stream_queryW(q, read == Read::IdsAndShapes ? 2 : 1,
                                   read == Read::IdsAndShapes ? both
                                   : read == Read::Shapes     ? shapes
                                                              : ids,
                                   &construct);
        if (*rc == 0)
            *rc = ZE_stream_set_spatial_constraintsW(q, order, filters.size() > 1 ? 1 : 0,
                                                     SHORT(filters.size()), filters.data());
        if (*rc == 0)
            *rc = ZE_stream_execute(q);
        while (*rc == 0 && (*rc = ZE_stream_fetch(q)) == 0) {
            ZE_SHAPE s = nullptr;
            if (read != Read::Ids) {
                EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
                EXPECT_EQ(ZE_stream_get_shape(q, read == Read::Shapes ? 1 : 2, s), 0);
            }
            LONG id = 0;
            if (read != Read::Shapes) {
                EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            } else {
                const LONG fid = LONG(s->fid);
                id = idOfFid.count(fid) ? idOfFid[fid] : -fid;
            }
            if (filters.size() > 1) {
                std::vector<LONG> masks(filters.size(), -1);
                EXPECT_EQ(ZE_stream_get_spatial_masks(q, masks.data()), 0);
                if (words != nullptr)
                    (*words)[id] = masks;
            }
            EXPECT_TRUE(got.emplace(id, s).second) << "row " << id << " twice";
        }
        if (*rc == ZE_FINISHED)
            *rc = 0;
        if (q != nullptr)
            ZE_stream_free(q);
        return got;
    }

    // The shape a row handed out equals the loaded shape of its id.
    void expectLoaded(const Loaded& l, LONG id, ZE_SHAPE s) {
        if (s == nullptr || id < 1 || size_t(id) > l.shapes.size() ||
            l.shapes[size_t(id - 1)] == nullptr) {
            ADD_FAILURE() << "row " << id << " has no loaded shape";
            return;
        }
        ZE_SHAPE loaded = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &loaded), 0);
        EXPECT_EQ(ZES_shape_from_sg(l.shapes[size_t(id - 1)], loaded), 0);
        EXPECT_TRUE(ZE_shape_is_equal(loaded, s)) << "row " << id;
        ZE_shape_free(loaded);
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
                for (Read read : {Read::IdsAndShapes, Read::Shapes, Read::Ids}) {
                    if (order != 2 && read != Read::IdsAndShapes)
                        continue;
                    int rc = 0;
                    std::map<LONG, std::vector<LONG>> words;
                    std::map<LONG, ZE_SHAPE> got =
                        search(c_, table, recs, order, read, &rc, &words);
                    // With several filters each row comes with its result
                    // words, whatever the query reads.
                    for (const auto& [id, w] : words)
                        EXPECT_EQ(w, referenceWords(l, plain, id))
                            << what << " order " << order << " reading " << readName(read)
                            << " row " << id;
                    const bool refused = !anyTrue && order == 2;
                    EXPECT_EQ(rc, refused ? ZE_INVALID_SPATIAL_FILTERS : 0)
                        << what << " order " << order;
                    std::set<LONG> ids;
                    for (auto& [id, s] : got) {
                        ids.insert(id);
                        if (s != nullptr && id >= 1 && size_t(id) <= l.shapes.size()) {
                            ZE_SHAPE loaded = nullptr;
                            EXPECT_EQ(ZE_shape_create(ref_, &loaded), 0);
                            EXPECT_EQ(ZES_shape_from_sg(l.shapes[size_t(id - 1)], loaded), 0);
                            EXPECT_TRUE(ZE_shape_is_equal(loaded, s)) << what << " row " << id;
                            ZE_shape_free(loaded);
                        }
                        if (s != nullptr)
                            ZE_shape_free(s);
                    }
                    EXPECT_EQ(srchtest::idsText(ids),
                              srchtest::idsText(refused ? std::set<LONG>() : want))
                        << what << " order " << order << " reading " << readName(read);
                }
            }
        }
    }

    std::vector<std::u16string> tables_;
    std::vector<Filter> filters_;
    ZE_COORDREF ref_ = nullptr;
};

// The box around a set of records, and boxes at fractions of it.
struct Extent {
    double e[4] = {1e300, 1e300, -1e300, -1e300};
    explicit Extent(const std::vector<shptest::Shape>& records) {
        for (const shptest::Shape& r : records) {
            e[0] = std::min(e[0], r.env[0]);
            e[1] = std::min(e[1], r.env[1]);
            e[2] = std::max(e[2], r.env[2]);
            e[3] = std::max(e[3], r.env[3]);
        }
    }
    ZE_ENVELOPE part(double x0, double y0, double x1, double y1) const {
        const double w = e[2] - e[0], h = e[3] - e[1];
        return {e[0] + x0 * w, e[1] + y0 * h, e[0] + x1 * w, e[1] + y1 * h};
    }
};

std::vector<shptest::Shape> streetRecords() {
    return shptest::readShapes(shptest::fixture("streets/tl_2024_30059_addrfeat.shp"));
}

// The census streets searched with each method, alone and combined, by
// boxes, copies of a street and the id of a street's row.
TEST_F(ClSearch, StreetsFoundByEachMethodEqualTheLibrarysAnswer) {
    const std::vector<shptest::Shape> streets = streetRecords();
    ASSERT_EQ(streets.size(), 666u);
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l));
    const Extent x(streets);
    const ZE_ENVELOPE middle = x.part(0.3, 0.3, 0.6, 0.6), corner = x.part(0, 0, 0.4, 0.4);
    const ZE_ENVELOPE apart = x.part(1.1, 1.1, 1.2, 1.2);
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
    sets.push_back({&byId("row 100", SM_AI, true, 100, l.shapes[99])});
    sets.push_back({&byId("row 100", SM_IDENTICAL, true, 100, l.shapes[99])});
    // Several filters: all must hold.
    sets.push_back({&box("middle", SM_AI, true, middle), &box("corner", SM_ENVP, true, corner)});
    sets.push_back({&box("middle", SM_SC, true, middle), &box("corner", SM_SC, true, corner)});
    sets.push_back({&box("middle", SM_AI, true, middle), &box("corner", SM_AI, false, corner)});
    sets.push_back(
        {&box("corner", SM_AI, true, corner), &byId("row 100", SM_AI, false, 100, l.shapes[99])});
    sets.push_back({&box("apart", SM_SC, true, apart), &box("middle", SM_SC, true, middle)});
    ASSERT_NO_FATAL_FAILURE(expectSearches(kStreets, l, sets));

    // Filters the server refuses (another coordinate reference, a row that
    // does not exist), and a shape without points, which no row meets.
    ZE_COORDREF other = nullptr;
    ASSERT_EQ(ZE_coordref_create(&other), 0);
    ASSERT_EQ(ZE_coordref_set_xy(other, -200, -200, 1000), 0);
    ZE_SHAPE foreign = nullptr, nil = nullptr;
    ASSERT_EQ(ZE_shape_create(other, &foreign), 0);
    ASSERT_EQ(ZE_shape_generate_rectangle(&middle, foreign), 0);
    ASSERT_EQ(ZE_shape_create(ref_, &nil), 0);
    Filter missing{"no row", SM_AI, true};
    missing.id = 9999;
    const Filter alien{"other reference", SM_AI, true, foreign};
    const Filter empty{"no points", SM_AI, true, nil};
    struct Refusal {
        const Filter* f;
        int code;
    };
    for (const Refusal& r : {Refusal{&alien, -138}, Refusal{&missing, -22}, Refusal{&empty, 0}}) {
        int rc = 0;
        std::map<LONG, ZE_SHAPE> got =
            search(c_, kStreets, records(kStreets, {r.f}), 2, Read::IdsAndShapes, &rc);
        EXPECT_EQ(rc, r.code) << r.f->what;
        EXPECT_TRUE(got.empty()) << r.f->what;
    }
    // Filters on a stream that has no query have no layer to search.
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    const std::vector<ZE_FILTER> one = records(kStreets, {sets[0][0]});
    EXPECT_EQ(ZE_stream_set_spatial_constraintsW(q, 2, FALSE, 1, one.data()), -66);
    ASSERT_EQ(ZE_stream_free(q), 0);
    ZE_shape_free(nil);
    ZE_shape_free(foreign);
    ZE_coordref_free(other);
}

// Searches of one layer repeated with other boxes and conditions: each
// query shape (its columns and condition) keeps its statement on the
// connection and runs it again with the new box bound; past the layer's
// maximum of kept statements (ten) a shape runs on the stream's own; a
// second stream of the same shape while the first still reads runs its
// own as well. Every search finds the rows of a brute force over the
// loaded shapes, whichever statement served it.
TEST_F(ClSearch, RepeatedSearchesFindTheirBoxesRowsWhetherTheirStatementIsKeptOrNot) {
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l));
    const Extent x(streets);
    const ZE_ENVELOPE boxes[] = {x.part(0.3, 0.3, 0.6, 0.6), x.part(0, 0, 0.4, 0.4),
                                 x.part(0.5, 0.1, 0.9, 0.7)};
    filters_.reserve(8);
    std::vector<const Filter*> filters;
    for (const ZE_ENVELOPE& b : boxes)
        filters.push_back(&box("box", SM_AI, true, b));
    // The stream, defined and executed: the id column of the rows whose id
    // passes the bound, meeting the filter.
    auto open = [&](const Filter* f, LONG bound, ZE_STREAM* q) {
        ASSERT_EQ(ZE_stream_create(c_, q), 0);
        const WCHAR* ids[] = {u"ID"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kStreets)};
        std::u16string where = u"ID > " + zelclient::wide(std::to_string(bound));
        ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
        ASSERT_EQ(ZE_stream_queryW(*q, 1, ids, &construct), 0);
        const std::vector<ZE_FILTER> recs = records(kStreets, {f});
        ASSERT_EQ(ZE_stream_set_spatial_constraintsW(*q, 2, 0, 1, recs.data()), 0);
        ASSERT_EQ(ZE_stream_execute(*q), 0);
    };
    // Up to n more rows of the stream (all when n < 0); 0 or -4 in *rc.
    auto take = [&](ZE_STREAM q, int n, std::set<LONG>* got, int* rc) {
        for (*rc = 0; n != 0 && (*rc = ZE_stream_fetch(q)) == 0; --n) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            EXPECT_TRUE(got->insert(id).second) << "row " << id << " twice";
        }
    };
    auto want = [&](const Filter* f, LONG bound) {
        std::set<LONG> out;
        for (LONG id : bruteForce(l, {*f}))
            if (id > bound)
                out.insert(id);
        return out;
    };
    // Twelve shapes, each searched with every box, twice over.
    for (int round = 0; round < 2; ++round)
        for (LONG k = 0; k < 12; ++k)
            for (const Filter* f : filters) {
                const LONG bound = 40 * k;
                SCOPED_TRACE("round " + std::to_string(round) + ", ID > " + std::to_string(bound));
                ZE_STREAM q = nullptr;
                ASSERT_NO_FATAL_FAILURE(open(f, bound, &q));
                std::set<LONG> got;
                int rc = 0;
                take(q, -1, &got, &rc);
                EXPECT_EQ(rc, ZE_FINISHED);
                EXPECT_EQ(srchtest::idsText(got), srchtest::idsText(want(f, bound)));
                EXPECT_EQ(ZE_stream_free(q), 0);
            }
    // Two streams of one shape at once, read in turns.
    ZE_STREAM a = nullptr, b = nullptr;
    ASSERT_NO_FATAL_FAILURE(open(filters[0], 40, &a));
    std::set<LONG> got_a, got_b;
    int rc_a = 0, rc_b = 0;
    take(a, 3, &got_a, &rc_a);
    ASSERT_EQ(rc_a, 0);
    ASSERT_NO_FATAL_FAILURE(open(filters[2], 40, &b));
    while (rc_a == 0 || rc_b == 0) {
        if (rc_b == 0)
            take(b, 2, &got_b, &rc_b);
        if (rc_a == 0)
            take(a, 2, &got_a, &rc_a);
    }
    EXPECT_EQ(rc_a, ZE_FINISHED);
    EXPECT_EQ(rc_b, ZE_FINISHED);
    EXPECT_EQ(srchtest::idsText(got_a), srchtest::idsText(want(filters[0], 40)));
    EXPECT_EQ(srchtest::idsText(got_b), srchtest::idsText(want(filters[2], 40)));
    EXPECT_EQ(ZE_stream_free(a), 0);
    EXPECT_EQ(ZE_stream_free(b), 0);
}

// Filters of other kinds and sizes in turn: one stream closed and defined
// again for each search (reading the ids, then the ids and the shapes),
// then two streams of the connection defined and read in turns. Each
// search's filters are built into the room its connection's last filters
// left (a box's five points, a street's line, areas of 300 and of 2,000
// points, three filters at once), and each finds the brute force's rows
// and shapes.
TEST_F(ClSearch, FiltersOfOtherKindsAndSizesInTurnFindTheirOwnRows) {
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l));
    const Extent x(streets);
    filters_.reserve(16);
    // An area of n corners in the ellipse of a box.
    auto ring = [&](const char* what, int n, const ZE_ENVELOPE& e) -> Filter& {
        std::vector<SG_POINT> pts;
        const double cx = (e.minx + e.maxx) / 2, cy = (e.miny + e.maxy) / 2;
        const double rx = (e.maxx - e.minx) / 2, ry = (e.maxy - e.miny) / 2;
        for (int i = 0; i < n; ++i) {
            const double a = -2 * M_PI * i / n;
            pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        }
        pts.push_back(pts.front());
        SG_SHAPE g = nullptr;
        EXPECT_EQ(SgShapeCreate(ref_, &g), 0);
        const int32_t first = 0;
        EXPECT_EQ(
            SgShapeGeneratePolygon(int32_t(pts.size()), 1, &first, pts.data(), nullptr, nullptr, g),
            0);
        Filter& f = copyOf(what, SM_AI, true, g);
        SgShapeFree(g);
        return f;
    };
    const Filter& middle = box("middle box", SM_AI, true, x.part(0.3, 0.3, 0.6, 0.6));
    const Filter& street = copyOf("street 100", SM_COMMON, true, l.shapes[99]);
    const Filter& small = ring("300 corners", 300, x.part(0.1, 0.2, 0.5, 0.6));
    const Filter& large = ring("2,000 corners", 2000, x.part(0.4, 0.1, 0.9, 0.5));
    const Filter& corner = box("corner box", SM_ENVP, true, x.part(0, 0, 0.45, 0.45));
    const Filter& little = box("little box", SM_SC, true, x.part(0.45, 0.45, 0.5, 0.5));
    const std::vector<std::vector<const Filter*>> sets = {
        {&middle}, {&street}, {&small},  {&large}, {&corner, &small, &middle},
        {&little}, {&large},  {&middle}, {&small}};
    std::vector<std::set<LONG>> wants;
    for (const auto& set : sets) {
        std::vector<Filter> plain;
        for (const Filter* f : set)
            plain.push_back(*f);
        wants.push_back(bruteForce(l, plain));
        EXPECT_FALSE(wants.back().empty()) << set[0]->what;
    }
    // The stream defined with the set's filters and executed, reading the
    // ids (and the shapes).
    auto define = [&](ZE_STREAM q, const std::vector<const Filter*>& set, bool shapes) {
        const WCHAR* cols[] = {u"ID", kColumn};
        WCHAR* tables[] = {const_cast<WCHAR*>(kStreets)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ASSERT_EQ(ZE_stream_queryW(q, shapes ? 2 : 1, cols, &construct), 0);
        const std::vector<ZE_FILTER> recs = records(kStreets, set);
        ASSERT_EQ(ZE_stream_set_spatial_constraintsW(q, 2, set.size() > 1 ? TRUE : FALSE,
                                                     SHORT(set.size()), recs.data()),
                  0);
        ASSERT_EQ(ZE_stream_execute(q), 0);
    };
    // Up to n more rows (all when n < 0), their shapes checked when read;
    // 0 or -4 in *rc.
    auto take = [&](ZE_STREAM q, bool shapes, int n, std::set<LONG>* got, int* rc) {
        for (*rc = 0; n != 0 && (*rc = ZE_stream_fetch(q)) == 0; --n) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            EXPECT_TRUE(got->insert(id).second) << "row " << id << " twice";
            if (shapes) {
                ZE_SHAPE s = nullptr;
                EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
                EXPECT_EQ(ZE_stream_get_shape(q, 2, s), 0);
                expectLoaded(l, id, s);
                ZE_shape_free(s);
            }
        }
    };
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < sets.size(); ++i) {
            const bool shapes = (i + size_t(round)) % 2 == 1;
            SCOPED_TRACE(std::string(sets[i][0]->what) + ", round " + std::to_string(round));
            ASSERT_NO_FATAL_FAILURE(define(q, sets[i], shapes));
            std::set<LONG> got;
            int rc = 0;
            take(q, shapes, -1, &got, &rc);
            EXPECT_EQ(rc, ZE_FINISHED);
            EXPECT_EQ(srchtest::idsText(got), srchtest::idsText(wants[i]));
            EXPECT_EQ(ZE_stream_close(q, TRUE), 0);
        }
    // Two streams in turns: each defined again with the next set while the
    // other is still being read.
    ZE_STREAM b = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &b), 0);
    ZE_STREAM streams[2] = {q, b};
    size_t of[2] = {0, 1};
    std::set<LONG> got[2];
    int rc[2] = {0, 0};
    ASSERT_NO_FATAL_FAILURE(define(streams[0], sets[of[0]], false));
    ASSERT_NO_FATAL_FAILURE(define(streams[1], sets[of[1]], true));
    for (size_t next = 2; next < sets.size() + 2;) {
        for (int k = 0; k < 2; ++k) {
            take(streams[k], k == 1, 3, &got[k], &rc[k]);
            if (rc[k] == 0)
                continue;
            EXPECT_EQ(rc[k], ZE_FINISHED) << sets[of[k]][0]->what;
            EXPECT_EQ(srchtest::idsText(got[k]), srchtest::idsText(wants[of[k]]))
                << sets[of[k]][0]->what << " on stream " << k;
            got[k].clear();
            EXPECT_EQ(ZE_stream_close(streams[k], TRUE), 0);
            of[k] = next++ % sets.size();
            ASSERT_NO_FATAL_FAILURE(define(streams[k], sets[of[k]], k == 1));
        }
    }
    EXPECT_EQ(ZE_stream_free(b), 0);
    EXPECT_EQ(ZE_stream_free(q), 0);
}

// "*" of a layer's table: every column of the table, its spatial column
// handed out as the layer's shapes where the table holds them (a layer
// that keeps its shapes in a feature table holds their feature ids in the
// column); a search through it finds the rows the named columns find.
TEST_F(ClSearch, AStarOfTheLayersTableReadsItsShapesAndIsSearched) {
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l));
    const Extent x(streets);
    const Filter& middle = box("middle", SM_AI, true, x.part(0.3, 0.3, 0.6, 0.6));
    int rc = 0;
    const std::map<LONG, ZE_SHAPE> want =
        search(c_, kStreets, records(kStreets, {&middle}), 2, Read::IdsAndShapes, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_FALSE(want.empty());
    for (bool searched : {false, true}) {
        SCOPED_TRACE(searched ? "searched" : "every row");
        ZE_STREAM q = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &q), 0);
        const WCHAR* star[] = {u"*"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kStreets)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ASSERT_EQ(ZE_stream_queryW(q, 1, star, &construct), 0);
        const std::vector<ZE_FILTER> filters = records(kStreets, {&middle});
        if (searched) {
            ASSERT_EQ(ZE_stream_set_spatial_constraintsW(q, 2, 0, 1, filters.data()), 0);
        }
        ASSERT_EQ(ZE_stream_execute(q), 0);
        SHORT n = 0, idColumn = 0, shapeColumn = 0;
        bool shapes = false;
        ASSERT_EQ(ZE_stream_num_result_columns(q, &n), 0);
        for (SHORT i = 1; i <= n; ++i) {
            ZE_COLUMN_DEFW d{};
            ASSERT_EQ(ZE_stream_describe_columnW(q, i, &d), 0);
            std::string name = narrow(d.column_name);
            for (char& ch : name)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (name == "id")
                idColumn = i;
            if (name == narrow(kColumn)) {
                shapeColumn = i;
                shapes = d.zel_type == ZE_SHAPE_TYPE;
                if (!shapes) {
                    EXPECT_EQ(d.zel_type, ZE_INT32_TYPE);
                }
            }
        }
        ASSERT_GT(idColumn, 0);
        ASSERT_GT(shapeColumn, 0);
        std::set<LONG> seen;
        while ((rc = ZE_stream_fetch(q)) == 0) {
            LONG id = 0;
            ASSERT_EQ(ZE_stream_get_integer(q, idColumn, &id), 0);
            if (shapes) {
                ZE_SHAPE s = nullptr;
                ASSERT_EQ(ZE_shape_create(ref_, &s), 0);
                EXPECT_EQ(ZE_stream_get_shape(q, shapeColumn, s), 0);
                expectLoaded(l, id, s);
                ZE_shape_free(s);
            }
            EXPECT_TRUE(seen.insert(id).second) << "row " << id << " twice";
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        ZE_stream_free(q);
        if (searched) {
            std::set<LONG> ids;
            for (const auto& [id, shape] : want)
                ids.insert(id);
            EXPECT_EQ(seen, ids);
        } else {
            EXPECT_EQ(seen.size(), size_t(std::count_if(l.shapes.begin(), l.shapes.end(),
                                                        [](SG_SHAPE g) { return g != nullptr; })));
        }
    }
    for (const auto& [id, shape] : want)
        ZE_shape_free(shape);
}

// The Natural Earth countries (areas) searched by boxes and by countries,
// stored at a millionth of a degree and on the finest grid that holds the
// world (a millionth of a millionth).
TEST_F(ClSearch, CountriesFoundByEachMethodEqualTheLibrarysAnswer) {
    const std::vector<shptest::Shape> countries = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    ASSERT_GT(countries.size(), 150u);
    // A grid given by its units, or the finest that holds an envelope
    // (units 0; the loader's way: a millionth of a millionth here).
    struct Grid {
        double falseX, falseY, units;
    };
    for (const Grid& grid : {Grid{-400, -400, 1e6}, Grid{-600, -500, 0}}) {
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ref_ = nullptr;
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        if (grid.units > 0) {
            ASSERT_EQ(ZE_coordref_set_xy(ref_, grid.falseX, grid.falseY, grid.units), 0);
        } else {
            const ZE_ENVELOPE reach{grid.falseX, grid.falseY, grid.falseX + 1200,
                                    grid.falseY + 1200};
            ASSERT_EQ(ZE_coordref_set_xy_by_envelope(ref_, &reach), 0);
        }
        LFLOAT fx = 0, fy = 0, units = 0;
        ASSERT_EQ(ZE_coordref_get_xy(ref_, &fx, &fy, &units), 0);
        SCOPED_TRACE("units " + std::to_string(units));
        EXPECT_EQ(units, grid.units > 0 ? grid.units : 1e12);
        Loaded l;
        buildShapes(countries, ref_, &l);
        const size_t built = size_t(std::count_if(l.shapes.begin(), l.shapes.end(),
                                                  [](SG_SHAPE g) { return g != nullptr; }));
        EXPECT_GT(built, countries.size() - 5) << "countries the library refuses";
        ASSERT_NO_FATAL_FAILURE(makeLayer(kCountries, {-180, -90, 180, 90}, 10));
        ASSERT_NO_FATAL_FAILURE(load(c_, kCountries, l, 0, countries.size()));
        const ZE_ENVELOPE europe{-10, 35, 30, 60}, ocean{-40, -40, -20, -20};
        // A country in the middle of the file the library could build.
        size_t pick = countries.size() / 2;
        while (l.shapes[pick] == nullptr)
            ++pick;
        const LONG pickId = LONG(pick + 1);
        for (Filter& f : filters_) {
            ZE_shape_free(f.shape);
            SgShapeFree(f.geometry);
        }
        filters_.clear();
        filters_.reserve(64);
        std::vector<std::vector<const Filter*>> sets;
        const LONG methods[] = {SM_ENVP, SM_COMMON, SM_ET_OR_AI, SM_AI,       SM_AI_NO_ET,
                                SM_PC,   SM_SC,     SM_PC_NO_ET, SM_SC_NO_ET, SM_PIP};
        for (LONG m : methods)
            sets.push_back({&box("europe", m, true, europe)});
        sets.push_back({&box("ocean", SM_AI, true, ocean)});
        const LONG countryMethods[] = {SM_AI, SM_COMMON, SM_ET_OR_AI, SM_IDENTICAL, SM_PC};
        for (LONG m : countryMethods)
            sets.push_back({&byId("country", m, true, pickId, l.shapes[pick])});
        sets.push_back({&copyOf("country copy", SM_AI, true, l.shapes[pick])});
        sets.push_back({&box("europe", SM_AI, true, europe),
                        &byId("country", SM_AI, false, pickId, l.shapes[pick])});
        sets.push_back(
            {&box("europe", SM_ENVP, true, europe), &box("ocean", SM_ENVP, false, ocean)});
        ASSERT_NO_FATAL_FAILURE(expectSearches(kCountries, l, sets));
    }
}

// A polygon filter searched again, by the same record or by a new one of
// the same points, finds what it found the first time, while a filter
// whose points changed, even by one system unit and even in the same
// record, finds its own rows: the countries of the most vertices by each
// exact relation, three times, then the first of them moved east and back.
TEST_F(ClSearch, APolygonFilterSearchedAgainAndAChangedOneEachFindTheirOwnRows) {
    const std::vector<shptest::Shape> countries = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    ASSERT_GT(countries.size(), 150u);
    filters_.reserve(128); // the filters searched again stay where they are
    // A false origin below the world, then one in its middle (the stored
    // values of the western and southern countries negative).
    for (const double origin : {-400.0, 0.0}) {
        SCOPED_TRACE("false origin " + std::to_string(origin));
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ref_ = nullptr;
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, origin, origin, 1000000), 0);
        Loaded l;
        buildShapes(countries, ref_, &l);
        ASSERT_NO_FATAL_FAILURE(makeLayer(kCountries, {-180, -90, 180, 90}, 10));
        ASSERT_NO_FATAL_FAILURE(load(c_, kCountries, l, 0, countries.size()));
        auto points = [&](size_t i) {
            int32_t n = 0;
            SgShapeGetNumPoints(l.shapes[i], 0, 0, &n);
            return n;
        };
        std::vector<size_t> order;
        for (size_t i = 0; i < l.shapes.size(); ++i)
            if (l.shapes[i] != nullptr)
                order.push_back(i);
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return points(a) > points(b); });
        order.resize(3);
        ASSERT_GE(points(order.back()), 64);
        // The rows of one search by a filter equal the brute force's; its own
        // country among them or not.
        auto expectRows = [&](const Filter& f, size_t country, bool own) {
            int rc = 0;
            std::map<LONG, ZE_SHAPE> got =
                search(c_, kCountries, records(kCountries, {&f}), 2, Read::Ids, &rc);
            EXPECT_EQ(rc, 0);
            std::set<LONG> ids;
            for (auto& [id, s] : got) {
                ids.insert(id);
                ZE_shape_free(s);
            }
            EXPECT_EQ(srchtest::idsText(ids), srchtest::idsText(bruteForce(l, {f})));
            EXPECT_EQ(ids.count(LONG(country + 1)), own ? 1u : 0u);
        };
        const LONG methods[] = {SM_IDENTICAL, SM_AI, SM_SC, SM_PC, SM_CP};
        for (LONG m : methods) {
            std::vector<Filter*> first;
            for (int round = 0; round < 3; ++round)
                for (size_t k = 0; k < order.size(); ++k) {
                    SCOPED_TRACE("method " + std::to_string(m) + ", round " +
                                 std::to_string(round) + ", country " +
                                 std::to_string(order[k] + 1));
                    // Rounds 0 and 2 search by a new record, round 1 by the
                    // record of round 0 again.
                    if (round != 1)
                        first.push_back(&copyOf("country", m, true, l.shapes[order[k]]));
                    expectRows(round == 1 ? *first[k] : *first.back(), order[k], true);
                }
        }
        // The record of the first country moved east by a unit and back, in
        // place: equal to its country only where it was.
        Filter& f = copyOf("country", SM_IDENTICAL, true, l.shapes[order[0]]);
        Filter interiors{"country", SM_AI, true, f.shape}; // f's record, searched otherwise
        for (int dx : {1, -1, 1, -1}) {
            SCOPED_TRACE("moved by " + std::to_string(dx));
            for (LONG k = 0; k < f.shape->numofpts; ++k)
                if (f.shape->pts[2 * k] != ZES_PART_SEPARATOR)
                    f.shape->pts[2 * k] += dx;
            ASSERT_EQ(ZES_calc_notransmit_fields(f.shape), 0);
            SgShapeFree(f.geometry);
            f.geometry = nullptr;
            ASSERT_EQ(SgShapeCreate(ref_, &f.geometry), 0);
            ASSERT_EQ(ZES_shape_to_sg(f.shape, f.geometry), 0);
            interiors.geometry = f.geometry;
            expectRows(f, order[0], dx < 0);
            expectRows(interiors, order[0], true);
        }
        // A false filter alone bounds no search: every order but the
        // spatial one reads the whole layer, below the origin too.
        Filter apart{"not the country", SM_AI, false, f.shape, f.geometry};
        for (SHORT searchOrder : {SHORT(1), SHORT(3)}) {
            int rc = 0;
            std::map<LONG, ZE_SHAPE> got =
                search(c_, kCountries, records(kCountries, {&apart}), searchOrder, Read::Ids, &rc);
            EXPECT_EQ(rc, 0) << "order " << searchOrder;
            std::set<LONG> ids;
            for (auto& [id, shape] : got) {
                ids.insert(id);
                ZE_shape_free(shape);
            }
            EXPECT_EQ(srchtest::idsText(ids), srchtest::idsText(bruteForce(l, {apart})))
                << "order " << searchOrder;
        }
    }
}

// Equal searches by large polygons: by a stored feature's own points
// (searched again too), by the same polygon from another first point or
// with its rings in another order (still equal), by points of a stored
// feature's envelope that make another polygon (not equal), and by points
// that cross themselves, whether a stored feature's envelope is theirs or
// none is: the build's refusal, its code what the library's build of the
// record gives. The rows of the others are the library's over every
// loaded shape, with the ids alone read or the shapes too.
TEST_F(ClSearch, EqualSearchesByAFeaturesPointsInAnyFormOrByPointsThatCrossThemselves) {
    std::vector<shptest::Shape> countries;
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(countriesLayer(&countries, &l));
    filters_.reserve(256); // the cases point at their filters
    // A country of one ring and one of several rings without holes, each
    // of 64 points or more.
    size_t single = SIZE_MAX, several = SIZE_MAX;
    for (size_t i = 0; i < l.shapes.size(); ++i) {
        int32_t parts = 0, rings = 0, n = 0;
        if (l.shapes[i] == nullptr || SgShapeGetNumParts(l.shapes[i], &parts, &rings) != 0 ||
            SgShapeGetNumPoints(l.shapes[i], 0, 0, &n) != 0 || n < 80)
            continue;
        if (rings == 1 && single == SIZE_MAX)
            single = i;
        if (rings >= 2 && parts == rings && several == SIZE_MAX)
            several = i;
    }
    ASSERT_NE(single, SIZE_MAX);
    ASSERT_NE(several, SIZE_MAX);
    // The record's points, ring by ring.
    using Rings = std::vector<std::vector<ZE_INT64>>;
    auto ringsOf = [](const _ZE_ShapeRecord* r) {
        Rings rings(1);
        for (LONG k = 0; k < r->numofpts; ++k) {
            if (r->pts[2 * k] == ZES_PART_SEPARATOR && r->pts[2 * k + 1] == ZES_PART_SEPARATOR) {
                rings.emplace_back();
                continue;
            }
            rings.back().push_back(r->pts[2 * k]);
            rings.back().push_back(r->pts[2 * k + 1]);
        }
        return rings;
    };
    auto setRings = [](_ZE_ShapeRecord* r, const Rings& rings) {
        LONG k = 0;
        for (size_t i = 0; i < rings.size(); ++i) {
            if (i > 0) {
                r->pts[2 * k] = r->pts[2 * k + 1] = ZES_PART_SEPARATOR;
                ++k;
            }
            for (size_t j = 0; j < rings[i].size(); ++j)
                r->pts[2 * k + LONG(j)] = rings[i][j];
            k += LONG(rings[i].size() / 2);
        }
        ASSERT_EQ(k, r->numofpts);
        ASSERT_EQ(ZES_calc_notransmit_fields(r), 0);
    };
    // A filter of a loaded country's record changed by `change`; its
    // library shape built from the record (none when the build refuses:
    // *built gets the build's code).
    auto changed = [&](const char* what, size_t country, auto change, int* built) -> Filter& {
        Filter& f = copyOf(what, SM_IDENTICAL, true, l.shapes[country]);
        Rings rings = ringsOf(f.shape);
        change(rings);
        setRings(f.shape, rings);
        SgShapeFree(f.geometry);
        f.geometry = nullptr;
        EXPECT_EQ(SgShapeCreate(ref_, &f.geometry), 0);
        *built = ZES_shape_to_sg(f.shape, f.geometry);
        return f;
    };
    int rc = 0;
    // Another first point of the first ring (closed again).
    auto rotated = [](Rings& rings) {
        std::vector<ZE_INT64>& r = rings[0];
        std::vector<ZE_INT64> open(r.begin(), r.end() - 2);
        std::rotate(open.begin(), open.begin() + 2 * 7, open.end());
        open.push_back(open[0]);
        open.push_back(open[1]);
        r = open;
    };
    auto lastRingFirst = [](Rings& rings) {
        std::rotate(rings.begin(), rings.end() - 1, rings.end());
    };
    // A vertex of the first ring within the envelope's sides: the first
    // from `from` on whose x and y are no extreme of the ring's.
    auto inner = [](const std::vector<ZE_INT64>& r, size_t from) {
        ZE_INT64 e[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (size_t j = 0; j < r.size(); j += 2) {
            e[0] = std::min(e[0], r[j]);
            e[1] = std::min(e[1], r[j + 1]);
            e[2] = std::max(e[2], r[j]);
            e[3] = std::max(e[3], r[j + 1]);
        }
        size_t j = 2 * from;
        while (j + 4 < r.size() &&
               (r[j] == e[0] || r[j] == e[2] || r[j + 1] == e[1] || r[j + 1] == e[3] ||
                r[j + 2] == e[0] || r[j + 2] == e[2] || r[j + 3] == e[1] || r[j + 3] == e[3]))
            j += 2;
        return j / 2;
    };
    struct Case {
        Filter* f;
        int code;    // 0, or the build's refusal
        bool itself; // the country found
    };
    std::vector<Case> cases;
    for (size_t country : {single, several}) {
        Filter& own = copyOf("the stored points", SM_IDENTICAL, true, l.shapes[country]);
        cases.push_back({&own, 0, true});
        cases.push_back({&own, 0, true}); // again
        int built = 0;
        Filter& start = changed("another first point", country, rotated, &built);
        ASSERT_EQ(built, 0);
        cases.push_back({&start, 0, true});
        if (country == several) {
            Filter& order = changed("the last ring first", country, lastRingFirst, &built);
            ASSERT_EQ(built, 0);
            cases.push_back({&order, 0, true});
        }
        // A vertex moved by a unit inside the envelope: another polygon.
        Filter& moved = changed(
            "a vertex moved", country, [&](Rings& rings) { rings[0][2 * inner(rings[0], 3)] += 1; },
            &built);
        ASSERT_EQ(built, 0);
        cases.push_back({&moved, 0, false});
        // Two vertices inside the envelope swapped until the ring crosses
        // itself; then the same moved by a unit east, an envelope no
        // stored feature has.
        Filter* crossing = nullptr;
        for (size_t from = 1; crossing == nullptr && from < 40; ++from) {
            Filter& f = changed(
                "a ring crossing itself", country,
                [&](Rings& rings) {
                    std::vector<ZE_INT64>& r = rings[0];
                    const size_t j = inner(r, from);
                    std::swap(r[2 * j], r[2 * j + 2]);
                    std::swap(r[2 * j + 1], r[2 * j + 3]);
                },
                &built);
            ZE_INT64 envelope[4];
            if (built != 0 && ZES_area_in_stored_form(f.shape, envelope)) {
                crossing = &f;
                cases.push_back({crossing, built, false});
            }
        }
        ASSERT_NE(crossing, nullptr);
        filters_.push_back(Filter{"a ring crossing itself, moved", SM_IDENTICAL, true});
        Filter& apart = filters_.back();
        ASSERT_EQ(ZE_shape_create(ref_, &apart.shape), 0);
        ASSERT_EQ(ZES_shape_copy(crossing->shape, apart.shape), 0);
        for (LONG k = 0; k < apart.shape->numofpts; ++k)
            if (apart.shape->pts[2 * k] != ZES_PART_SEPARATOR)
                apart.shape->pts[2 * k] += 1;
        ASSERT_EQ(ZES_calc_notransmit_fields(apart.shape), 0);
        ASSERT_EQ(SgShapeCreate(ref_, &apart.geometry), 0);
        built = ZES_shape_to_sg(apart.shape, apart.geometry);
        ASSERT_NE(built, 0);
        cases.push_back({&apart, built, false});
    }
    for (const Read read : {Read::Ids, Read::IdsAndShapes}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.f->what) + ", " + readName(read));
            std::map<LONG, ZE_SHAPE> got =
                search(c_, kCountries, records(kCountries, {c.f}), 2, read, &rc);
            std::set<LONG> ids;
            for (auto& [id, shape] : got) {
                ids.insert(id);
                ZE_shape_free(shape);
            }
            EXPECT_EQ(rc, c.code);
            if (c.code != 0) {
                EXPECT_TRUE(ids.empty());
                continue;
            }
            const std::set<LONG> want = bruteForce(l, {*c.f});
            EXPECT_EQ(srchtest::idsText(ids), srchtest::idsText(want));
            EXPECT_EQ(want.empty(), !c.itself);
        }
    }
}

// The ids among the loaded shapes that PostGIS relates to the filter shape
// by the pattern (ST_Relate of the filter and the row, each as its
// well-known text): the reference of a search by relation text. The
// cluster's PostGIS database computes it, whatever the product.
std::set<LONG> postgisRelated(const Loaded& l, SG_SHAPE filter, const std::string& pattern) {
    auto text = [](SG_SHAPE g) {
        int32_t size = 0;
        EXPECT_EQ(SgShapeGetTextSize(g, &size), 0);
        std::string t(size_t(size > 0 ? size : 1), '\0');
        EXPECT_EQ(SgShapeToText(g, 0, size, t.data()), 0);
        t.resize(std::strlen(t.c_str()));
        return t;
    };
    std::string values;
    for (size_t i = 0; i < l.shapes.size(); ++i)
        if (l.shapes[i] != nullptr)
            values += (values.empty() ? "(" : ",(") + std::to_string(i + 1) + ",'" +
                      text(l.shapes[i]) + "')";
    const std::string sql = "SELECT v.id FROM (VALUES " + values +
                            ") v(id, w) WHERE ST_Relate(ST_GeomFromText('" + text(filter) +
                            "'), ST_GeomFromText(v.w), '" + pattern + "')";
    const char* socket = std::getenv("ORU_PG_SOCKET");
    const char* keys[] = {"host", "dbname", "user", nullptr};
    const char* vals[] = {socket != nullptr ? socket : "", "zel", "postgres", nullptr};
    PGconn* c = PQconnectdbParams(keys, vals, 0);
    PGresult* r = PQexec(c, sql.c_str());
    std::set<LONG> ids;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        ADD_FAILURE() << "PostGIS reference: " << PQerrorMessage(c);
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i)
        ids.insert(std::stol(PQgetvalue(r, i, 0)));
    PQclear(r);
    PQfinish(c);
    return ids;
}

// The Natural Earth countries searched by relation texts (the pattern of
// the intersection matrix of the filter shape and each country): boxes, a
// country's copy, a relation that must not hold beside a box, patterns
// that hold for shapes apart. The rows equal what PostGIS relates by the
// same pattern; a text that is no pattern is refused.
TEST_F(ClSearch, CountriesFoundByARelationTextEqualPostgisRelate) {
    std::vector<shptest::Shape> countries;
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(countriesLayer(&countries, &l));
    size_t pick = countries.size() / 2;
    while (l.shapes[pick] == nullptr)
        ++pick;
    filters_.reserve(16);
    const Filter& europe = box("europe", SM_CBM, true, {-10, 35, 30, 60});
    const Filter& inland = box("inland", SM_CBM, true, {-55, -12, -50, -8});
    const Filter& copy = copyOf("country copy", SM_CBM, true, l.shapes[pick]);
    const struct {
        const Filter* filter;
        const char16_t* text;
        const char* pattern;
    } cases[] = {
        {&europe, u"T********", "T********"},             // they meet
        {&europe, u"T*****FF*", "T*****FF*"},             // the box holds the country
        {&europe, u"RELATE(\"2********\")", "2********"}, // the interiors share an area
        {&inland, u"T*F**F***", "T*F**F***"},             // the box inside the country
        {&copy, u"F***T****", "F***T****"},               // the neighbours of the country
        {&copy, u"T*F**FFF*", "T*F**FFF*"},               // the same point set
        // Patterns the shapes apart satisfy: rows outside the filter's
        // envelope are found too.
        {&europe, u"FF*FF****", "FF*FF****"}, // apart from the box
        {&copy, u"FF*FF****", "FF*FF****"},   // apart from the country
        {&europe, u"**T*****2", "**T*****2"}, // the box reaches out of the country
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.filter->what) + " " + k.pattern);
        std::vector<ZE_FILTER> recs = records(kCountries, {k.filter});
        recs[0].cbm_source = const_cast<WCHAR*>(k.text);
        int rc = 0;
        std::map<LONG, ZE_SHAPE> got = search(c_, kCountries, recs, 2, Read::IdsAndShapes, &rc);
        EXPECT_EQ(rc, 0);
        std::set<LONG> ids;
        for (auto& [id, g] : got) {
            ids.insert(id);
            expectLoaded(l, id, g);
            ZE_shape_free(g);
        }
        const std::set<LONG> want = postgisRelated(l, k.filter->geometry, k.pattern);
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(srchtest::idsText(ids), srchtest::idsText(want));
    }
    // Beside a box that bounds the search: the countries of Europe's box
    // that it does not hold.
    {
        const Filter& meet = box("europe", SM_AI, true, {-10, 35, 30, 60});
        std::vector<ZE_FILTER> recs = records(kCountries, {&meet, &europe});
        recs[1].truth = FALSE;
        recs[1].cbm_source = const_cast<WCHAR*>(u"T*****FF*");
        int rc = 0;
        std::map<LONG, ZE_SHAPE> got = search(c_, kCountries, recs, 2, Read::Ids, &rc);
        EXPECT_EQ(rc, 0);
        std::set<LONG> ids;
        for (auto& [id, g] : got)
            ids.insert(id);
        const std::set<LONG> meeting = postgisRelated(l, europe.geometry, "T********");
        const std::set<LONG> held = postgisRelated(l, europe.geometry, "T*****FF*");
        std::set<LONG> want;
        for (LONG id : meeting)
            if (held.count(id) == 0)
                want.insert(id);
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(srchtest::idsText(ids), srchtest::idsText(want));
    }
    // A text that is no pattern.
    std::vector<ZE_FILTER> bad = records(kCountries, {&europe});
    bad[0].cbm_source = const_cast<WCHAR*>(u"T*Q");
    int rc = 0;
    std::map<LONG, ZE_SHAPE> none = search(c_, kCountries, bad, 2, Read::Ids, &rc);
    EXPECT_TRUE(none.empty());
    EXPECT_LT(rc, 0);
}

// The Natural Earth countries in a layer whose grid is made sparse: the
// index is built again from the stored shapes (those the library would not
// build now are filed by their envelopes) and every search by the shapes
// answers the rows the brute force finds (a sparse grid files a feature
// where its shape is, so envelope searches are not among them).
TEST_F(ClSearch, ASparseLayerOfCountriesIsRebuiltAndSearched) {
    const std::vector<shptest::Shape> countries = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    ASSERT_GT(countries.size(), 150u);
    // The loader's reference: the finest units that hold the world.
    ASSERT_EQ(ZE_coordref_create(&ref_), 0);
    const ZE_ENVELOPE reach{-600, -500, 600, 700};
    ASSERT_EQ(ZE_coordref_set_xy_by_envelope(ref_, &reach), 0);
    Loaded l;
    buildShapes(countries, ref_, &l);
    ASSERT_NO_FATAL_FAILURE(makeLayer(kCountries, {-180, -90, 180, 90}, 10));
    ASSERT_NO_FATAL_FAILURE(load(c_, kCountries, l, 0, countries.size()));
    ZE_LAYERINFO info = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, kCountries, kColumn, info), 0);
    ASSERT_EQ(ZE_layerinfo_set_grid_sizes(info, 5, 0, 0), 0);
    ASSERT_EQ(ZE_layerinfo_set_sparse_grids(info, TRUE), 0);
    ASSERT_EQ(ZE_layer_alter(c_, info), 0);
    ZE_layerinfo_free(info);
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, kCountries, kColumn, info), 0);
    LFLOAT g1 = 0, g2 = -1, g3 = -1;
    ASSERT_EQ(ZE_layerinfo_get_grid_sizes(info, &g1, &g2, &g3), 0);
    EXPECT_EQ(g1, 5);
    ZE_layerinfo_free(info);
    // The engine's grid table holds the rebuilt cells (on DB2 the spatial
    // extender keeps the index of the column itself).
    if (!zelproduct::onDb2()) {
        const std::string layer = zelclient::joinedRows(
            "SELECT layer_id FROM zel.layers WHERE table_name = 'CL_SEARCH_COUNTRIES'");
        EXPECT_NE(zelclient::joinedRows("SELECT count(DISTINCT sp_fid) FROM zel.s" + layer), "0");
    }
    size_t pick = countries.size() / 3;
    while (l.shapes[pick] == nullptr)
        ++pick;
    filters_.reserve(8);
    const std::vector<std::vector<const Filter*>> sets = {
        {&box("europe", SM_AI, true, {-10, 35, 30, 60})},
        {&box("africa", SM_COMMON, true, {-20, -35, 50, 35})},
        {&box("ocean", SM_AI, true, {-40, -40, -20, -20})},
        {&copyOf("country copy", SM_AI, true, l.shapes[pick])}};
    ASSERT_NO_FATAL_FAILURE(expectSearches(kCountries, l, sets));
}

// A filled layer altered (a coarser grid, a wider envelope) is searched in
// its new grid with the same answers; once deleted, a search of it fails.
TEST_F(ClSearch, AnAlteredLayerAnswersAsBeforeAndADeletedOneNoMore) {
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l));
    const Extent x(streets);
    filters_.reserve(8);
    const std::vector<std::vector<const Filter*>> sets = {
        {&box("middle", SM_AI, true, x.part(0.3, 0.3, 0.6, 0.6))},
        {&box("strip", SM_ENVP, true, x.part(0, 0.45, 1, 0.55))},
        {&copyOf("street 10", SM_AI, true, l.shapes[9])}};
    struct Grid {
        double size;
        ZE_ENVELOPE extent;
    };
    for (const Grid& g : {Grid{0.5, kMontana}, Grid{0.01, {-117, 44, -103, 50}}}) {
        ZE_LAYERINFO info = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, kStreets, kColumn, info), 0);
        ASSERT_EQ(ZE_layerinfo_set_grid_sizes(info, g.size, 0, 0), 0);
        ASSERT_EQ(ZE_layerinfo_set_envelope(info, &g.extent), 0);
        ASSERT_EQ(ZE_layer_alter(c_, info), 0) << c_->last_error.zel_error;
        ZE_layerinfo_free(info);
        ZE_LAYERINFO back = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &back), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, kStreets, kColumn, back), 0);
        LFLOAT g1 = 0, g2 = -1, g3 = -1;
        ASSERT_EQ(ZE_layerinfo_get_grid_sizes(back, &g1, &g2, &g3), 0);
        EXPECT_EQ(g1, g.size);
        ZE_layerinfo_free(back);
        SCOPED_TRACE("grid " + std::to_string(g.size));
        ASSERT_NO_FATAL_FAILURE(expectSearches(kStreets, l, sets));
    }
    // A stream searched with result words, closed with a reset and defined
    // again without filters reads every row.
    {
        ZE_STREAM q = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &q), 0);
        const WCHAR* cols[] = {u"ID", kColumn};
        WCHAR* tables[] = {const_cast<WCHAR*>(kStreets)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        const std::vector<ZE_FILTER> two = records(kStreets, {sets[0][0], sets[1][0]});
        size_t rows[2] = {0, 0};
        for (size_t pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(ZE_stream_queryW(q, 2, cols, &construct), 0);
            if (pass == 0) {
                ASSERT_EQ(ZE_stream_set_spatial_constraintsW(q, 2, TRUE, 2, two.data()), 0);
            }
            ASSERT_EQ(ZE_stream_execute(q), 0);
            int rc = 0;
            while ((rc = ZE_stream_fetch(q)) == 0)
                ++rows[pass];
            EXPECT_EQ(rc, ZE_FINISHED) << "pass " << pass;
            ASSERT_EQ(ZE_stream_close(q, TRUE), 0);
        }
        std::vector<Filter> plain = {*sets[0][0], *sets[1][0]};
        EXPECT_EQ(rows[0], bruteForce(l, plain).size());
        EXPECT_EQ(rows[1], streets.size());
        ASSERT_EQ(ZE_stream_free(q), 0);
    }
    // Locked for writing by another connection, the layer is still read.
    ZE_CONNECTION d = connect();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(ZE_layer_lockW(d, kStreets, kColumn, ZE_WRITE_LOCK), 0);
    ASSERT_NO_FATAL_FAILURE(expectSearches(kStreets, l, {sets[0]}));
    ASSERT_EQ(ZE_layer_free_lockW(d, kStreets, kColumn), 0);
    ZE_connection_free(d);

    ASSERT_EQ(ZE_layer_deleteW(c_, kStreets, kColumn), 0);
    int rc = 0;
    std::map<LONG, ZE_SHAPE> got =
        search(c_, kStreets, records(kStreets, sets[0]), 2, Read::IdsAndShapes, &rc);
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(got.empty());
}

// A layer left in load-only mode (a load that never finished: no spatial
// index) says it cannot be searched instead of answering every row; its
// rows are still read without a filter; back in normal mode each search
// answers the rows the brute force finds.
TEST_F(ClSearch, ALayerInLoadOnlyModeSaysItCannotBeSearched) {
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l));
    const Extent x(streets);
    filters_.reserve(4);
    const std::vector<std::vector<const Filter*>> sets = {
        {&box("middle", SM_AI, true, x.part(0.3, 0.3, 0.6, 0.6))},
        {&box("strip", SM_ENVP, true, x.part(0, 0.45, 1, 0.55))},
        {&copyOf("street 10", SM_AI, true, l.shapes[9])}};
    auto loadMode = [&](bool on) {
        ZE_LAYERINFO info = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, kStreets, kColumn, info), 0);
        ASSERT_EQ(ZE_layerinfo_set_load_mode(info, on ? TRUE : FALSE), 0);
        ASSERT_EQ(ZE_layer_alter(c_, info), 0);
        ZE_layerinfo_free(info);
    };
    ASSERT_NO_FATAL_FAILURE(loadMode(true));
    for (const auto& set : sets) {
        int rc = 0;
        const std::map<LONG, ZE_SHAPE> got =
            search(c_, kStreets, records(kStreets, set), 2, Read::Ids, &rc);
        EXPECT_EQ(rc, ZE_LAYER_NO_INDEX) << set[0]->what;
        EXPECT_TRUE(got.empty()) << set[0]->what;
    }
    EXPECT_EQ(zelclient::joinedRows("SELECT count(*) FROM zel.cl_search_streets"),
              std::to_string(streets.size()));
    ASSERT_NO_FATAL_FAILURE(loadMode(false));
    ASSERT_NO_FATAL_FAILURE(expectSearches(kStreets, l, sets));
}

// One client loads the streets in batches while another searches: every
// answer holds the rows the brute force finds among the batches committed
// before the search began, and only rows it finds among those committed
// before the search ended.
TEST_F(ClSearch, ASearchBesideALoadSeesWholeCommittedBatches) {
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l, true));
    const Extent x(streets);
    filters_.reserve(4);
    const std::vector<const Filter*> set = {
        &box("middle", SM_AI, true, x.part(0.2, 0.2, 0.7, 0.7))};
    const std::vector<ZE_FILTER> recs = records(kStreets, set);
    std::vector<Filter> plain;
    for (const Filter* f : set)
        plain.push_back(*f);
    ZE_CONNECTION loader = connect();
    ASSERT_NE(loader, nullptr);
    const size_t batch = 37;
    std::atomic<size_t> committed{0};
    std::thread load_thread([&] {
        for (size_t from = 0; from < streets.size(); from += batch) {
            const size_t to = std::min(streets.size(), from + batch);
            load(loader, kStreets, l, from, to);
            committed = to;
        }
    });
    int searches = 0;
    do {
        const size_t before = committed;
        int rc = 0;
        std::map<LONG, ZE_SHAPE> got = search(c_, kStreets, recs, 2, Read::Ids, &rc);
        const size_t after = std::min(streets.size(), committed + batch);
        EXPECT_EQ(rc, 0) << "search " << searches;
        std::set<LONG> ids;
        for (auto& [id, s] : got) {
            ids.insert(id);
            if (s != nullptr)
                ZE_shape_free(s);
        }
        const std::set<LONG> least = bruteForce(l, plain, before);
        const std::set<LONG> most = bruteForce(l, plain, after);
        EXPECT_TRUE(std::includes(ids.begin(), ids.end(), least.begin(), least.end()))
            << "search " << searches
            << " missed rows committed before it: " << srchtest::idsText(ids);
        EXPECT_TRUE(std::includes(most.begin(), most.end(), ids.begin(), ids.end()))
            << "search " << searches << " found rows not loaded: " << srchtest::idsText(ids);
        ++searches;
    } while (committed < streets.size());
    load_thread.join();
    ZE_connection_free(loader);
    EXPECT_GT(searches, 1);
    ASSERT_NO_FATAL_FAILURE(expectSearches(kStreets, l, {set}));
}

// Shapes changed through update streams (by row id, by a row id the
// program sets for each row, and by a condition) are found where they are
// now: every search equals the brute force over the changed shapes.
TEST_F(ClSearch, ShapesChangedByUpdateStreamsAreFoundWhereTheyAreNow) {
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l));
    // Rows 1 to 30 take the shapes of rows 301 to 330: row 1 by set-row,
    // 2 to 29 by update-row, 30 by a condition.
    const size_t moved = 30, from = 300;
    auto shapeOf = [&](size_t i) {
        ZE_SHAPE z = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &z), 0);
        EXPECT_EQ(ZES_shape_from_sg(l.shapes[i], z), 0);
        return z;
    };
    const WCHAR* cols[] = {kColumn};
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ZE_SHAPE z = shapeOf(from);
    ASSERT_EQ(ZE_stream_set_rowW(s, kStreets, 1, 1, cols), 0);
    ASSERT_EQ(ZE_stream_set_shape(s, 1, z), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_shape_free(z);
    ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
    LONG id = 0;
    ASSERT_EQ(ZE_stream_update_rowW(s, kStreets, &id, 1, cols), 0);
    for (size_t i = 1; i + 1 < moved; ++i) {
        id = LONG(i + 1);
        z = shapeOf(from + i);
        ASSERT_EQ(ZE_stream_set_shape(s, 1, z), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << "row " << id;
        ZE_shape_free(z);
    }
    ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
    const std::u16string where = u"ID = " + zelclient::wide(std::to_string(moved));
    ASSERT_EQ(ZE_stream_update_tableW(s, kStreets, 1, cols, where.c_str()), 0);
    z = shapeOf(from + moved - 1);
    ASSERT_EQ(ZE_stream_set_shape(s, 1, z), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_shape_free(z);
    ASSERT_EQ(ZE_stream_free(s), 0);
    for (size_t i = 0; i < moved; ++i) {
        SgShapeFree(l.shapes[i]);
        l.shapes[i] = nullptr;
        ASSERT_EQ(SgShapeCreate(ref_, &l.shapes[i]), 0);
        ASSERT_EQ(SgShapeDuplicate(l.shapes[from + i], l.shapes[i]), 0);
        l.envelopes[i] = l.envelopes[from + i];
    }
    const Extent x(streets);
    filters_.reserve(8);
    ASSERT_NO_FATAL_FAILURE(
        expectSearches(kStreets, l,
                       {{&box("middle", SM_AI, true, x.part(0.3, 0.3, 0.6, 0.6))},
                        {&box("corner", SM_ENVP, true, x.part(0, 0, 0.4, 0.4))},
                        {&copyOf("street 301", SM_IDENTICAL, true, l.shapes[from])},
                        {&byId("row 1", SM_IDENTICAL, true, 1, l.shapes[from])}}));
}

// An update whose condition names a column of the shapes' own rows
// (SHAPE.LEN, the length the layer keeps with each shape) changes exactly
// the rows whose shapes are that long: the table has no such column, so the
// update goes through the rows of the shapes.
TEST_F(ClSearch, AnUpdateByTheLengthOfItsShapesChangesTheLongStreets) {
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l));
    const std::vector<std::string> id =
        zelclient::rows("SELECT layer_id FROM zel.layers WHERE table_name = 'CL_SEARCH_STREETS'");
    ASSERT_EQ(id.size(), 1u);
    // The shapes' lengths by business row: the Oracle layer's feature table
    // F<n> keeps them; a DB2 layer keeps each in its shape in the row.
    const bool db2 = zelproduct::onDb2();
    const std::string features = "zel.f" + id[0];
    const std::string joined =
        db2 ? std::string("zel.cl_search_streets t")
            : "zel.cl_search_streets t JOIN " + features + " f ON f.fid = t.shape";
    const std::string len = db2 ? "(t.shape).len" : "f.len";
    const std::vector<std::string> median = zelclient::rows(
        db2 ? "SELECT percentile_disc(0.5) WITHIN GROUP (ORDER BY (shape).len) FROM "
              "zel.cl_search_streets WHERE shape IS NOT NULL"
            : "SELECT percentile_disc(0.5) WITHIN GROUP (ORDER BY len) FROM " + features);
    ASSERT_EQ(median.size(), 1u);
    const std::vector<std::string> longer = zelclient::rows(
        "SELECT t.id FROM " + joined + " WHERE " + len + " > " + median[0] + " ORDER BY 1");
    ASSERT_GT(longer.size(), 10u);
    ASSERT_LT(longer.size(), streets.size() - 10);
    const WCHAR* cols[] = {u"ID"};
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    // The name a statement gives the shapes' length (ZE_layer_shape_attribute_name):
    // on DB2 a function of the shape column.
    std::u16string len_name = u"SHAPE.LEN";
    if (db2) {
        WCHAR attr[160];
        ASSERT_EQ(ZE_layer_shape_attribute_nameW(c_, kStreets, kColumn, 11, attr), 0);
        len_name = attr;
    }
    const std::u16string where = len_name + u" > " + zelclient::wide(median[0]);
    ASSERT_EQ(ZE_stream_update_tableW(s, kStreets, 1, cols, where.c_str()), 0);
    // The changed rows take an id no loaded row has.
    const LONG moved = 1000000;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &moved), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.cl_search_streets WHERE id = 1000000"),
              std::vector<std::string>{std::to_string(longer.size())});
    EXPECT_EQ(zelclient::rows("SELECT count(*) FROM " + joined + " WHERE (t.id = 1000000) <> (" +
                              len + " > " + median[0] + ")"),
              std::vector<std::string>{"0"});
}

// Queries whose condition takes a bind parameter, searched with a box: each
// execution's value keeps the rows of the brute-force answer whose ids it
// selects; the same with a second table joined to the layer's (a row per
// holder of a street), its shapes named after their table; by the search
// statement and by the id list (a condition naming a grid or feature
// column's word keeps the search statement out).
TEST_F(ClSearch, ParameterQueriesAndJoinedTablesGiveTheBruteForceRows) {
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l));
    // Even streets have two holders, "h<id>" and "k<id>"; odd ones none.
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_search_holders"));
    ASSERT_TRUE(zelclient::raw("CREATE TABLE zel.cl_search_holders (rid integer, holder "
                               "varchar(20))"));
    ASSERT_TRUE(zelclient::raw(
        "INSERT INTO zel.cl_search_holders SELECT id, 'h' || id FROM zel.cl_search_streets "
        "WHERE MOD(id, 2) = 0 UNION ALL SELECT id, 'k' || id FROM zel.cl_search_streets WHERE "
        "MOD(id, 2) = 0"));
    ASSERT_TRUE(zelclient::raw("GRANT ALL ON zel.cl_search_holders TO PUBLIC"));
    const Extent x(streets);
    const Filter& f = box("box", SM_AI, true, x.part(0.1, 0.1, 0.6, 0.7));
    const std::set<LONG> found = bruteForce(l, {f});
    const std::vector<ZE_FILTER> recs = records(kStreets, {&f});
    const std::u16string streetShape = std::u16string(kStreets) + u"." + kColumn;
    struct Case {
        const char* what;
        bool joined;
        const char16_t* where;
    };
    const Case cases[] = {
        {"a parameter", false, u"ID < ?"},
        {"a parameter, by id list", false, u"ID < ? AND 'len' = 'len'"},
        {"two tables and a parameter", true, u"ID = RID AND ID < ?"},
        {"two tables and a parameter, by id list", true, u"ID = RID AND ID < ? AND 'len' = 'len'"},
    };
    size_t rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZE_STREAM q = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &q), 0);
        LONG value = 0;
        SHORT ind = 2;
        ASSERT_EQ(ZE_stream_set_dynamic_bindW(q, 1, ZE_INT32_TYPE, 0, &value, &ind), 0);
        const WCHAR* cols[] = {u"ID", streetShape.c_str()};
        WCHAR* tables[] = {const_cast<WCHAR*>(kStreets), const_cast<WCHAR*>(u"cl_search_holders")};
        ZE_SQL_CONSTRUCTW construct{c.joined ? 2 : 1, tables, const_cast<WCHAR*>(c.where)};
        ASSERT_EQ(ZE_stream_queryW(q, 2, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_set_spatial_constraintsW(q, 2, 0, 1, recs.data()), 0);
        for (LONG v : {LONG(300), LONG(90)}) {
            value = v;
            std::multiset<LONG> want;
            for (LONG id : found)
                if (id < v)
                    for (int k = 0; k < (c.joined ? (id % 2 == 0 ? 2 : 0) : 1); ++k)
                        want.insert(id);
            ASSERT_EQ(ZE_stream_execute(q), 0) << v;
            std::multiset<LONG> got;
            int rc = 0;
            while ((rc = ZE_stream_fetch(q)) == 0) {
                LONG id = 0;
                ASSERT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
                ZE_SHAPE s = nullptr;
                ASSERT_EQ(ZE_shape_create(ref_, &s), 0);
                EXPECT_EQ(ZE_stream_get_shape(q, 2, s), 0);
                expectLoaded(l, id, s);
                ZE_shape_free(s);
                got.insert(id);
            }
            ZE_ERRORW err{};
            ZE_stream_get_ext_errorW(q, &err);
            EXPECT_EQ(rc, ZE_FINISHED)
                << err.ext_error << " " << narrow(err.err_msg1) << " " << narrow(err.err_msg2);
            EXPECT_FALSE(want.empty()) << v;
            EXPECT_TRUE(got == want) << v << ": " << got.size() << " rows of " << want.size();
            rows += got.size();
        }
        EXPECT_EQ(ZE_stream_free(q), 0);
    }
    EXPECT_GT(rows, 0u);
    EXPECT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_search_holders"));
}

// A layer made again by another connection within the stamp interval of
// this connection's server (an hour): this connection's next queries, a
// search and a plain read, find the old feature and grid tables gone, read
// the layer again and give the rows of the layer as it is now.
TEST_F(ClSearch, ALayerMadeAgainByAnotherConnectionIsReadAsItIsNow) {
    const std::vector<std::string> interval =
        zelclient::rows("SELECT num_prop_value FROM zel.server_config WHERE prop_name = "
                        "'TLMINTERVAL'");
    ASSERT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'TLMINTERVAL'"));
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.server_config VALUES ('TLMINTERVAL', NULL, 3600)"));
    ZE_CONNECTION reader = connect();
    EXPECT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'TLMINTERVAL'"));
    if (!interval.empty()) {
        EXPECT_TRUE(zelclient::raw("INSERT INTO zel.server_config VALUES ('TLMINTERVAL', NULL, " +
                                   interval[0] + ")"));
    }
    ASSERT_NE(reader, nullptr);
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l, true));
    const size_t half = streets.size() / 2;
    ASSERT_NO_FATAL_FAILURE(load(c_, kStreets, l, 0, half));
    const Extent x(streets);
    const Filter& f = box("box", SM_AI, true, x.part(0.1, 0.1, 0.7, 0.8));
    const std::vector<ZE_FILTER> recs = records(kStreets, {&f});
    const std::set<LONG> found = bruteForce(l, {f});
    // The rows with ids in (from, to]: those of the search, and all.
    auto expected = [&](size_t from, size_t to, bool search) {
        std::set<LONG> out;
        for (size_t i = from; i < to; ++i)
            if (l.shapes[i] != nullptr && (!search || found.count(LONG(i + 1))))
                out.insert(LONG(i + 1));
        return out;
    };
    // Each read: a search of the reader, then all its rows.
    auto readAll = [&](size_t from, size_t to) {
        int rc = 0;
        std::map<LONG, ZE_SHAPE> got = search(reader, kStreets, recs, 2, Read::IdsAndShapes, &rc);
        EXPECT_EQ(rc, 0);
        std::set<LONG> ids;
        for (auto& [id, s] : got) {
            ids.insert(id);
            expectLoaded(l, id, s);
            ZE_shape_free(s);
        }
        EXPECT_EQ(srchtest::idsText(ids), srchtest::idsText(expected(from, to, true)));
        got = search(reader, kStreets, {}, 2, Read::IdsAndShapes, &rc);
        EXPECT_EQ(rc, 0);
        ids.clear();
        for (auto& [id, s] : got) {
            ids.insert(id);
            EXPECT_TRUE(s != nullptr && s->numofpts > 0) << "row " << id;
            ZE_shape_free(s);
        }
        EXPECT_EQ(srchtest::idsText(ids), srchtest::idsText(expected(from, to, false)));
    };
    {
        SCOPED_TRACE("the first layer");
        readAll(0, half);
    }
    // The layer made again by this connection with the other half of the
    // streets: the reader's server still holds the first one's definition.
    ASSERT_NO_FATAL_FAILURE(makeLayer(kStreets, kMontana, 0.05));
    ASSERT_NO_FATAL_FAILURE(load(c_, kStreets, l, half, streets.size()));
    {
        SCOPED_TRACE("the layer made again");
        readAll(half, streets.size());
    }
    ZE_connection_free(reader);
}

// Another connection alters the layer's grid and extent (twice within a
// second as a rule), renames its table, deletes the layer and makes it
// again: this connection, whose server reads the change stamps at each
// call, reads the definition and searches the layer at once and gets the
// layer as it is now, its grid and its rows. With the stamp check switched
// off this connection keeps the definition it read; switched on again it
// reads the layer's change.
TEST_F(ClSearch, AnotherConnectionsLayerChangesAreSeenAtTheNextLookup) {
    const std::vector<std::string> interval =
        zelclient::rows("SELECT num_prop_value FROM zel.server_config WHERE prop_name = "
                        "'TLMINTERVAL'");
    ASSERT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'TLMINTERVAL'"));
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.server_config VALUES ('TLMINTERVAL', NULL, 0)"));
    ZE_CONNECTION reader = connect();
    EXPECT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'TLMINTERVAL'"));
    if (!interval.empty()) {
        EXPECT_TRUE(zelclient::raw("INSERT INTO zel.server_config VALUES ('TLMINTERVAL', NULL, " +
                                   interval[0] + ")"));
    }
    ASSERT_NE(reader, nullptr);
    const std::vector<shptest::Shape> streets = streetRecords();
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(streetsLayer(streets, &l, true));
    const size_t half = streets.size() / 2;
    ASSERT_NO_FATAL_FAILURE(load(c_, kStreets, l, 0, half));
    const Extent x(streets);
    const Filter& f = box("box", SM_AI, true, x.part(0.1, 0.1, 0.7, 0.8));
    const std::set<LONG> found = bruteForce(l, {f});
    // The reader's view of the layer on `table`: its grid and extent, and
    // the rows its search finds among those with ids in (from, to].
    auto expectRead = [&](const char16_t* table, double grid, const ZE_ENVELOPE& extent,
                          size_t from, size_t to, bool searched = true) {
        ZE_LAYERINFO info = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
        ASSERT_EQ(ZE_layer_get_infoW(reader, table, kColumn, info), 0);
        LFLOAT g1 = 0, g2 = -1, g3 = -1;
        EXPECT_EQ(ZE_layerinfo_get_grid_sizes(info, &g1, &g2, &g3), 0);
        EXPECT_EQ(g1, grid);
        ZE_ENVELOPE e{};
        EXPECT_EQ(ZE_layerinfo_get_envelope(info, &e), 0);
        EXPECT_EQ(e.minx, extent.minx);
        EXPECT_EQ(e.maxy, extent.maxy);
        ZE_layerinfo_free(info);
        if (!searched)
            return;
        std::set<LONG> want;
        for (size_t i = from; i < to; ++i)
            if (l.shapes[i] != nullptr && found.count(LONG(i + 1)))
                want.insert(LONG(i + 1));
        int rc = 0;
        std::map<LONG, ZE_SHAPE> got =
            search(reader, table, records(table, {&f}), 2, Read::IdsAndShapes, &rc);
        EXPECT_EQ(rc, 0);
        std::set<LONG> ids;
        for (auto& [id, s] : got) {
            ids.insert(id);
            expectLoaded(l, id, s);
            ZE_shape_free(s);
        }
        EXPECT_EQ(srchtest::idsText(ids), srchtest::idsText(want));
    };
    // The layer's grid and extent altered through `c`.
    auto alter = [&](ZE_CONNECTION c, double grid, const ZE_ENVELOPE& extent) {
        ZE_LAYERINFO info = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c, kStreets, kColumn, info), 0);
        ASSERT_EQ(ZE_layerinfo_set_grid_sizes(info, grid, 0, 0), 0);
        ASSERT_EQ(ZE_layerinfo_set_envelope(info, &extent), 0);
        ASSERT_EQ(ZE_layer_alter(c, info), 0) << c->last_error.zel_error;
        ZE_layerinfo_free(info);
    };
    const ZE_ENVELOPE wide{-117, 44, -103, 50};
    {
        SCOPED_TRACE("as made");
        ASSERT_NO_FATAL_FAILURE(expectRead(kStreets, 0.05, kMontana, 0, half));
    }
    for (const double grid : {0.5, 0.01}) {
        SCOPED_TRACE("grid " + std::to_string(grid));
        ASSERT_NO_FATAL_FAILURE(alter(c_, grid, wide));
        ASSERT_NO_FATAL_FAILURE(expectRead(kStreets, grid, wide, 0, half));
    }
    {
        SCOPED_TRACE("renamed");
        const char16_t* const moved = u"cl_search_moved";
        ZE_table_deleteW(c_, moved);
        ASSERT_EQ(ZE_table_renameW(c_, kStreets, moved), 0);
        ZE_LAYERINFO info = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
        EXPECT_EQ(ZE_layer_get_infoW(reader, kStreets, kColumn, info), ZE_LAYER_NOT_FOUND);
        ZE_layerinfo_free(info);
        expectRead(moved, 0.01, wide, 0, half);
        ASSERT_EQ(ZE_table_renameW(c_, moved, kStreets), 0);
        expectRead(kStreets, 0.01, wide, 0, half);
    }
    {
        SCOPED_TRACE("deleted");
        ASSERT_EQ(ZE_layer_deleteW(c_, kStreets, kColumn), 0);
        ZE_LAYERINFO info = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
        EXPECT_EQ(ZE_layer_get_infoW(reader, kStreets, kColumn, info), ZE_LAYER_NOT_FOUND);
        ZE_layerinfo_free(info);
        int rc = 0;
        std::map<LONG, ZE_SHAPE> got =
            search(reader, kStreets, records(kStreets, {&f}), 2, Read::IdsAndShapes, &rc);
        EXPECT_NE(rc, 0);
        EXPECT_TRUE(got.empty());
    }
    {
        SCOPED_TRACE("made again");
        ASSERT_NO_FATAL_FAILURE(makeLayer(kStreets, kMontana, 0.05));
        ASSERT_NO_FATAL_FAILURE(load(c_, kStreets, l, half, streets.size()));
        ASSERT_NO_FATAL_FAILURE(expectRead(kStreets, 0.05, kMontana, half, streets.size()));
    }
    {
        SCOPED_TRACE("stamp check off");
        ASSERT_EQ(ZE_connection_disable_tlm_check(reader), 0);
        ASSERT_NO_FATAL_FAILURE(alter(c_, 0.5, wide));
        ZE_LAYERINFO info = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
        ASSERT_EQ(ZE_layer_get_infoW(reader, kStreets, kColumn, info), 0);
        LFLOAT g1 = 0, g2 = -1, g3 = -1;
        EXPECT_EQ(ZE_layerinfo_get_grid_sizes(info, &g1, &g2, &g3), 0);
        EXPECT_EQ(g1, 0.05);
        ZE_layerinfo_free(info);
        ASSERT_EQ(ZE_connection_enable_tlm_check(reader), 0);
        ASSERT_NO_FATAL_FAILURE(expectRead(kStreets, 0.5, wide, half, streets.size()));
    }
    ZE_connection_free(reader);
}

} // namespace clsearch
