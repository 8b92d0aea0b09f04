#pragma once

// Layers for the spatial search's tests and benchmark: a layer on ZEL.ROADS
// of one storage kind loaded with shapefile shapes (F1 rows written as
// compressed features or well-known binary, the business rows, S1 rebuilt
// by the grid index), box and shape filters as the channel hands them over,
// a query stream of the shape column searching with one filter, and the
// brute-force answer of the shape library over every shape.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "ShapefileTestData.h"
#include "dbarray.h"
#include "dbfeat_wkb.h"
#include "dblayer_io.h"
#include "dbs_registry.h"
#include "dbspat_io.h"
#include "dbspat_io_search.h"
#include "dbspix_io.h"
#include "dbsql_io.h"
#include "dbsql_io_describe.h"
#include "dbsrch_io.h"
#include "dbstream.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "spatial_test.h"
#include "sql_string.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelutil.h"

namespace srchtest {

using namespace insttest;

using shptest::ShapeRecord;

constexpr ULONG kBinary = 0x1000000, kWkb = 0x2000000, kLob = 0x10000000, kStGeometry = 0x4000000;
constexpr ULONG kLineAndArea = 0x4 | 0x10; // lines and areas allowed
constexpr ULONG kPointsOnly = 0x2;         // single points only

// A library shape of a record in the layer's coordinate reference (null
// when the library refuses it).
inline SG_SHAPE libraryShape(const ShapeRecord& r, SG_COORDREF ref) {
    SG_SHAPE g = nullptr;
    if (SgShapeCreate(ref, &g) != 0)
        return nullptr;
    if (r.type == 1) {
        if (SgShapeGeneratePoint(1, r.points.data(), nullptr, nullptr, g) == 0)
            return g;
        SgShapeFree(g);
        return nullptr;
    }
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

// An engine shape of a library shape, compressed with the layer's flags.
inline ZE_SHAPE engineShape(SG_SHAPE g, SG_COORDREF ref, ULONG eflags) {
    ZE_SHAPE z = nullptr;
    EXPECT_EQ(ZES_shape_create(ref, &z), 0);
    EXPECT_EQ(ZES_shape_from_sg(g, z), 0);
    EXPECT_EQ(ZES_calc_notransmit_fields(z), 0);
    EXPECT_EQ(ZES_comp_feature_alloc(z, z->numofpts, LONG(eflags), 0), 0);
    EXPECT_EQ(ZES_feature_compress(z, LONG(eflags)), 0);
    return z;
}

inline std::string hex(const unsigned char* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s = "'\\x";
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s + "'";
}

// A layer on ZEL.ROADS of one storage kind, its features loaded into F1
// and the business table, S1 rebuilt from them.
struct SearchLayer {
    CatalogLayer c;
    _ZE_LayerRecord* layer = nullptr;
    std::vector<SG_SHAPE> shapes; // feature i + 1, in stored units
    std::vector<std::array<int64_t, 4>> envelopes;
    ~SearchLayer() {
        for (SG_SHAPE g : shapes)
            SgShapeFree(g);
        db_cache_spatial_free_all(c.get());
        db_free_SQLstring_pool(c.get());
    }
};

inline void makeLayer(SearchLayer& l, ULONG storage, const char* grids,
                      const std::vector<ShapeRecord>& records, ULONG kinds = kLineAndArea,
                      const char* reference = "xyunits = 1000000") {
    CatalogLayer& c = l.c;
    ASSERT_TRUE(connectUser(c, "zel"));
    startWithout({"TABLE zel.roads", "TABLE zel.f1", "TABLE zel.s1", "TABLE zel.dbtune"});
    ASSERT_NO_FATAL_FAILURE(layerTables(c));
    ASSERT_EQ(as(c, "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER)"), 0);
    ASSERT_EQ(
        (layerRow(1, "ZEL", "ROADS", "SHAPE", long(storage | kinds), 0, 0, "NULL", "NULL, NULL")),
        0);
    ASSERT_EQ(DB_layer_create_tables(c.get(), 1, u"ZEL.ROADS", 0, 0, 0, nullptr), 0);
    settle();
    ASSERT_EQ(
        run((std::string("UPDATE zel.spatial_references SET ") + reference + " WHERE srid = 1")
                .c_str()),
        0);
    ASSERT_EQ(run((std::string("UPDATE zel.layers SET ") + grids).c_str()), 0);
    db_remove_cached_layer(c.get(), 1);
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &l.layer), 0);
    SG_COORDREF ref = l.layer->coordref;
    double fx = 0, fy = 0, units = 1;
    SgCoordRefGetXY(ref, &fx, &fy, &units);
    std::string features, business;
    int fid = 0;
    auto flush = [&] {
        if (features.empty())
            return;
        ASSERT_TRUE(raw("INSERT INTO zel.f1 (fid, numofpts, entity, eminx, eminy, emaxx, emaxy, "
                        "area, len, points) VALUES " +
                        features));
        ASSERT_TRUE(raw("INSERT INTO zel.roads (name, shape) VALUES " + business));
        features.clear();
        business.clear();
    };
    for (const ShapeRecord& r : records) {
        SG_SHAPE g = libraryShape(r, ref);
        if (!g)
            continue; // a ring the library refuses: not in the layer
        ZE_SHAPE z = engineShape(g, ref, storage);
        ++fid;
        std::string bytes;
        if (storage & kWkb) {
            unsigned char* wkb = nullptr;
            int32_t cap = 0, size = 0;
            ASSERT_EQ(db_feature_to_wkb(z, ref, &wkb, &cap, &size), 0);
            bytes = hex(wkb, size_t(size));
            std::free(wkb);
        } else {
            bytes = hex(z->comp, size_t(ZES_get_compressed_buffer_size(z)));
        }
        ZES_settle_length_and_area(z); // the conversion read the points back
        const int64_t* e = z->envelope;
        char row[512];
        std::snprintf(row, sizeof row, "%s(%d, %d, %d, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g, ",
                      features.empty() ? "" : ",", fid, int(z->numofpts), int(z->entity),
                      fx + double(e[0]) / units, fy + double(e[1]) / units,
                      fx + double(e[2]) / units, fy + double(e[3]) / units, z->area, z->length);
        features += row + bytes + ")";
        business += std::string(business.empty() ? "" : ",") + "('f" + std::to_string(fid) + "', " +
                    std::to_string(fid) + ")";
        l.shapes.push_back(g);
        l.envelopes.push_back({e[0], e[1], e[2], e[3]});
        ZES_shape_free(z);
        if (features.size() > 400000) {
            ASSERT_NO_FATAL_FAILURE(flush());
        }
    }
    ASSERT_NO_FATAL_FAILURE(flush());
    settle();
    ASSERT_EQ(DB_layer_generate_spix(c.get(), l.layer, 1), 0);
    // The grid's indexes back, as the switch to normal mode puts them after
    // a rebuild.
    ASSERT_EQ(DB_layer_enable_spix_indices(c.get(), 1), 0);
    settle();
}

// The fetch-buffer pools the instance open makes (the attribute rows of a
// query and their features are fetched through them), for a test's layer.
struct BufferPools {
    _DB_ConnectionRecord* conn;
    explicit BufferPools(_DB_ConnectionRecord* c) : conn(c) {
        EXPECT_EQ(db_buffer_pool_heads_alloc(c), 0);
    }
    ~BufferPools() { db_buffer_pools_free(conn, nullptr); }
    BufferPools(const BufferPools&) = delete;
    BufferPools& operator=(const BufferPools&) = delete;
};

// A box filter (a rectangle in layer coordinates) or a copy of a shape.
struct Filter {
    ZE_SHAPE shape = nullptr;
    SG_SHAPE geometry = nullptr;
    int64_t envelope[4] = {0, 0, 0, 0};
    Filter(SG_COORDREF ref, SG_SHAPE copy) {
        SgShapeCreate(ref, &geometry);
        SgShapeDuplicate(copy, geometry);
        made(ref);
    }
    Filter(SG_COORDREF ref, const SG_ENVELOPE& box) {
        SgShapeCreate(ref, &geometry);
        EXPECT_EQ(SgShapeGenerateRectangle(&box, geometry), 0);
        made(ref);
    }
    void made(SG_COORDREF ref) {
        EXPECT_EQ(ZES_shape_create(ref, &shape), 0);
        EXPECT_EQ(ZES_shape_from_sg(geometry, shape), 0);
        EXPECT_EQ(SgsNvelop(geometry, envelope), 0);
    }
    ~Filter() {
        SgShapeFree(geometry);
        ZES_shape_free(shape);
    }
    // The filter as the channel hands it over (the stream frees it).
    ZE_FILTER* handOver(int method, bool truth, const char* relation = nullptr) const {
        auto* f = static_cast<ZE_FILTER*>(ZES_calloc(1, sizeof(ZE_FILTER)));
        f->filter_type = ZE_SHAPE_FILTER;
        EXPECT_EQ(ZES_shape_create(shape->coordref, &f->shape), 0);
        EXPECT_EQ(ZES_shape_copy(shape, f->shape), 0);
        f->method = method;
        f->truth = truth ? 1 : 0;
        f->cbm_object_code = const_cast<char*>(relation); // a literal: not freed
        return f;
    }
};

// The ids a brute-force test of every shape relates to the filter.
inline std::set<int32_t> bruteForce(const SearchLayer& l, const Filter& f, int method, bool truth,
                                    const char* relation) {
    std::set<int32_t> ids;
    SG_SEARCH search = nullptr;
    if (method > 1) {
        EXPECT_EQ(SgSearchCreate(f.geometry, method, &search), 0);
    }
    for (size_t i = 0; i < l.shapes.size(); ++i) {
        bool related;
        if (method <= 1) {
            const auto& e = l.envelopes[i];
            related = !(e[0] > f.envelope[2] || e[1] > f.envelope[3] || e[2] < f.envelope[0] ||
                        e[3] < f.envelope[1]);
        } else {
            int32_t mask = 0, matrix[9] = {};
            const int rc = SgsSrchComp(search, l.shapes[i], method, &mask, matrix, 0);
            EXPECT_TRUE(rc == SG_SUCCESS || rc == SG_FAILURE) << rc;
            related = rc == SG_SUCCESS;
            if (related && method == SM_CBM) {
                int32_t a = 0, b = 0;
                SgShapeGetType(f.geometry, &a);
                SgShapeGetType(l.shapes[i], &b);
                related = SgEvaluateRelation(a, b, mask, matrix, relation) == 1;
            }
        }
        if (related == truth)
            ids.insert(int32_t(i + 1));
    }
    if (search)
        SgSearchFree(search);
    return ids;
}

// The ids of the features a search stream hands out while *rc is 0 (each
// once, with its shape; in order when asked); *rc the last fetch's result.
inline std::set<int32_t> fetchedIds(_DB_StreamRecord* s, int* rc,
                                    std::vector<int32_t>* order = nullptr) {
    std::set<int32_t> ids;
    while (*rc == 0) {
        SHORT ind[1] = {0};
        LONG masks[1] = {0};
        LONG row = 0;
        *rc = DB_stream_fetch_row(s, 0, nullptr, ind, masks, &row);
        if (*rc != 0)
            break;
        const ZE_SHAPE feature = db_stream_search_feature(s);
        EXPECT_EQ(ind[0], 2);
        EXPECT_TRUE(ids.insert(int32_t(feature->fid)).second) << "twice: " << feature->fid;
        if (order)
            order->push_back(int32_t(feature->fid));
    }
    return ids;
}

// The query of some columns of one table (with a where clause when given).
inline void queryOf(_ZE_QueryInfo* info, const char16_t* table,
                    const std::vector<std::u16string>& columns, const char16_t* where = nullptr) {
    ZES_initialize_queryinfo(info);
    EXPECT_EQ(ZES_construct_alloc(1, &info->construct), 0);
    std::char_traits<char16_t>::copy(info->construct->tables[0], table,
                                     std::char_traits<char16_t>::length(table) + 1);
    if (where != nullptr)
        info->construct->where = ZES_wstrdup(where);
    EXPECT_EQ(
        ZES_allocate_wstring_array(&info->columns, LONG(columns.size()), ZE_QUERYINFO_COLUMN_UNITS),
        0);
    info->num_columns = LONG(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        std::char_traits<char16_t>::copy(info->columns[i], columns[i].c_str(),
                                         columns[i].size() + 1);
}

// A query stream over ZEL.ROADS (or the table given) selecting the shape
// column.
struct SearchStream {
    _DB_StreamRecord* s = nullptr;
    _ZE_QueryInfo info;
    std::u16string table;
    // With keep_query the query is set up once and searched again with each
    // new filter (the stream not closed between searches).
    bool keep_query = false;
    bool set_up = false;
    explicit SearchStream(_DB_ConnectionRecord* conn, const char16_t* column = u"SHAPE",
                          const char16_t* name = u"ROADS")
        : table(name) {
        DB_STREAM_LABEL label{};
        EXPECT_EQ(DB_stream_init(&s, conn, conn->session_user, label,
                                 db_stream_spec_from_config(nullptr)),
                  0);
        queryOf(&info, table.c_str(), {column});
    }
    ~SearchStream() {
        DB_stream_free(s);
        std::free(s);
        ZES_queryinfo_clear(&info);
    }
    // The query set up (once with keep_query) and executed with one filter:
    // 0 or the first failure.
    int start(const Filter& f, int method, bool truth, const char* relation = nullptr,
              const int64_t* whole = nullptr) {
        int rc = 0;
        if (!keep_query || !set_up) {
            rc = DB_stream_set_layer(s, table.c_str(), s->conn->session_user);
            if (rc == 0)
                rc = DB_stream_init_query_layer(s, &info, nullptr, nullptr, nullptr);
            set_up = rc == 0;
        }
        if (rc == 0)
            rc = DB_stream_set_spatial_constraints(s, 1, f.handOver(method, truth, relation),
                                                   whole ? whole : f.envelope, 0);
        if (rc == 0)
            rc = DB_stream_execute_query(s, 0, 0, nullptr, nullptr);
        return rc;
    }
    // The ids the stream hands out for one filter; *rc the last result.
    // A filter that must not relate is searched over the whole layer (the
    // search envelope given), one that must over its own envelope.
    std::set<int32_t> search(const Filter& f, int method, bool truth, const char* relation, int* rc,
                             std::vector<int32_t>* order = nullptr,
                             const int64_t* whole = nullptr) {
        *rc = start(f, method, truth, relation, whole);
        std::set<int32_t> ids = fetchedIds(s, rc, order);
        if (!keep_query)
            DB_stream_close(s, 1, 0);
        return ids;
    }
};

inline std::string idsText(const std::set<int32_t>& ids) {
    std::string t;
    for (int32_t i : ids)
        t += std::to_string(i) + " ";
    return t;
}

// The filter searched on the stream finds what a brute force finds, the
// search ending at the end of the rows: the ids found.
inline std::set<int32_t> searchedAsBruteForce(const SearchLayer& l, SearchStream& st,
                                              const Filter& f, int method) {
    int rc = 0;
    const auto got = st.search(f, method, true, nullptr, &rc);
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(idsText(got), idsText(bruteForce(l, f, method, true, nullptr)));
    return got;
}

// A large value of the row fetched last, read whole as the server reads
// it: the first segment came with the row (a long value) or is asked for
// (length -1); the column is reset for the next row after.
inline std::vector<unsigned char> wholeBlobValue(_DB_StreamRecord* s, SHORT column,
                                                 ZE_BLOB_INFO& blob, SHORT indicator) {
    std::vector<unsigned char> v;
    if (indicator != 2)
        return v;
    LONG length = blob.blob_length;
    if (length >= 0)
        v.insert(v.end(), blob.blob_buffer, blob.blob_buffer + length);
    while (length < 0 || length == DB_BLOB_SEGMENT_BYTES) {
        EXPECT_EQ(
            DB_stream_get_blob_segment(s, column, DB_BLOB_SEGMENT_BYTES, &length, blob.blob_buffer),
            0);
        if (length < 0)
            break;
        v.insert(v.end(), blob.blob_buffer, blob.blob_buffer + length);
        DB_stream_reset_reset_blob(s, column);
    }
    LONG end = 0;
    DB_stream_reset_previous_blob(s, column, blob.blob_buffer, &end);
    return v;
}

// The census streets of the fixture (666 polylines).
inline std::vector<ShapeRecord> censusStreets() {
    return shptest::readShapes(shptest::fixture("streets/tl_2024_30059_addrfeat.shp"));
}

// Single points: the first point of each record.
inline std::vector<ShapeRecord> firstPoints(std::vector<ShapeRecord> records) {
    for (ShapeRecord& r : records) {
        r.type = 1;
        r.points.resize(1);
        r.parts = {0};
    }
    return records;
}

// A search method, related or not, with its relation for SM_CBM.
struct SearchMethod {
    int method;
    bool truth;
    const char* relation;
};
// The methods the searches of a layer kept in an SDO_GEOMETRY column are
// checked with.
constexpr SearchMethod kSdoSearchMethods[] = {
    {SM_ENVP, true, nullptr}, {SM_AI, true, nullptr},     {SM_PC, true, nullptr},
    {SM_SC, true, nullptr},   {SM_LCROSS, true, nullptr}, {SM_CBM, true, "T********"},
    {SM_AI, false, nullptr},
};

// The envelope of every feature of the layer (a feature without a shape
// keeps an empty envelope and widens nothing).
inline std::array<int64_t, 4> wholeEnvelope(const SearchLayer& l) {
    std::array<int64_t, 4> whole = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const auto& e : l.envelopes)
        for (int i = 0; i < 4; ++i)
            whole[i] = i < 2 ? std::min(whole[i], e[i]) : std::max(whole[i], e[i]);
    return whole;
}

// A query set up as the server does: the layer of the table, the query and
// its description; 0 or the first failure.
inline int describedQuery(_DB_StreamRecord* s, const char16_t* table, _ZE_QueryInfo* info) {
    int rc = DB_stream_set_layer(s, table, s->conn->session_user);
    if (rc == 0)
        rc = DB_stream_init_query_layer(s, info, nullptr, nullptr, nullptr);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    if (rc == 0)
        rc = DB_stream_describe_sql(s, nullptr, &count, &defs, nullptr);
    ZES_free(defs);
    return rc;
}

// The registration the server hands a layer for every table: row-id column
// OBJECTID.
inline int registrationOfAnyTable(void*, const WCHAR* name, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    reg->id = 5;
    ZES_wstrcpy(reg->table, name);
    ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    return 0;
}

// The compressed feature of a shape as bytes ("" when it has none).
inline std::string compressedBytes(const _ZE_ShapeRecord* f) {
    const LONG n = ZES_get_compressed_buffer_size(f);
    return n > 0 ? std::string(reinterpret_cast<const char*>(f->comp), size_t(n)) : std::string();
}

} // namespace srchtest
