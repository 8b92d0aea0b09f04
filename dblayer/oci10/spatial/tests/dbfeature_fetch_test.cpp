// The features of layer queries: a layer of each storage kind kept in a
// feature table (LONG RAW binary, LOB, well-known binary) holding the census
// streets of a county and the Natural Earth countries; an attribute query
// of the layer returns every row with its feature equal to the loaded one
// (points, parts, envelope), in batches across the array size, with slots
// so small that most features arrive truncated and are read whole; the
// array's sizing rules, and the copy's refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "SearchTestEnv.h"
#include "ShapefileTestData.h"
#include "dbarray.h"
#include "dbconn.h"
#include "dbfeat_wkb.h"
#include "dbfeature_fetch.h"
#include "dblayer_io.h"
#include "dbspat_io.h"
#include "dbsql_io.h"
#include "dbsql_io_describe.h"
#include "dbstream.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelutil.h"
#include "zelwstr.h"

using namespace insttest;

namespace {

// ---- Shapes read from shapefiles (polylines and polygons, with parts) ----

using FfSource = shptest::Shape;

// ---- Features as the layer stores them ----

// One loaded feature: what the query must give back.
struct FfLoaded {
    int32_t fid = 0;
    int16_t entity = 0;
    int32_t numofpts = 0;
    std::vector<ZE_INT64> pts; // x, y per point, separators included
    ZE_INT64 envelope[4] = {0, 0, 0, 0};
    std::vector<unsigned char> stored; // the points column's bytes
};

struct FfShape {
    ZE_SHAPE s = nullptr;
    ~FfShape() {
        if (s)
            ZES_shape_free(s);
    }
};
struct FfSgShape {
    SG_SHAPE s = nullptr;
    ~FfSgShape() {
        if (s)
            SgShapeFree(s);
    }
};

// The feature of a source in the layer's system units, and its stored
// bytes for the layer's kind (the compressed feature, or its WKB). False
// when the shape library does not take the source as a shape.
bool ff_makeFeature(const FfSource& src, const _ZE_LayerRecord* layer, int32_t fid, FfLoaded* out) {
    FfSgShape sg;
    if (SgShapeCreate(layer->coordref, &sg.s) != 0)
        return false;
    const int32_t n = static_cast<int32_t>(src.points.size());
    const int32_t parts = static_cast<int32_t>(src.parts.size());
    const int rc = src.type == 5 ? SgShapeGeneratePolygon(n, parts, src.parts.data(),
                                                          src.points.data(), nullptr, nullptr, sg.s)
                                 : SgShapeGenerateLine(n, parts, src.parts.data(),
                                                       src.points.data(), nullptr, nullptr, sg.s);
    if (rc != 0)
        return false;
    FfShape ze;
    if (ZES_shape_create(layer->coordref, &ze.s) != 0 || ZES_shape_from_sg(sg.s, ze.s) != 0 ||
        ZES_calc_notransmit_fields(ze.s) != 0)
        return false;
    ze.s->fid = static_cast<ULONG>(fid);
    out->fid = fid;
    out->entity = ze.s->entity;
    out->numofpts = ze.s->numofpts;
    out->pts.assign(ze.s->pts, ze.s->pts + 2 * ze.s->numofpts);
    std::memcpy(out->envelope, ze.s->envelope, sizeof out->envelope);
    const LONG flags = static_cast<LONG>(layer->eflags);
    if (layer->eflags & DB_LAYER_STORAGE_WKB) {
        unsigned char* wkb = nullptr;
        int32_t capacity = 0, size = 0;
        if (db_feature_to_wkb(ze.s, layer->coordref, &wkb, &capacity, &size) != 0)
            return false;
        out->stored.assign(wkb, wkb + size);
        std::free(wkb);
        return true;
    }
    if (ZES_comp_feature_alloc(ze.s, ze.s->numofpts, flags, 0) != 0 ||
        ZES_feature_compress(ze.s, flags) != 0)
        return false;
    const LONG size = ZES_get_compressed_buffer_size(ze.s);
    out->stored.assign(ze.s->comp, ze.s->comp + size);
    return size > 0;
}

std::string ff_hex(const std::vector<unsigned char>& bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string h;
    h.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// The feature table's rows and the business table's, in statements of a
// few hundred rows each. Every tenth business row has no shape.
void ff_loadRows(const std::vector<FfLoaded>& features) {
    const size_t kRows = 200;
    for (size_t from = 0; from < features.size(); from += kRows) {
        std::string f, b;
        for (size_t i = from; i < features.size() && i < from + kRows; ++i) {
            const FfLoaded& l = features[i];
            char head[400];
            std::snprintf(
                head, sizeof head, "%s(%d, %d, %d, %lld, %lld, %lld, %lld, 0, 0, decode('",
                f.empty() ? "" : ",", l.fid, l.numofpts, l.entity,
                static_cast<long long>(l.envelope[0]), static_cast<long long>(l.envelope[1]),
                static_cast<long long>(l.envelope[2]), static_cast<long long>(l.envelope[3]));
            f += head + ff_hex(l.stored) + "', 'hex'))";
            b += (b.empty() ? "" : ",") + std::string("('f") + std::to_string(l.fid) + "', " +
                 std::to_string(l.fid) + ")";
        }
        ASSERT_TRUE(raw("INSERT INTO zel.f1 (fid, numofpts, entity, eminx, eminy, emaxx, emaxy, "
                        "area, len, points) VALUES " +
                        f));
        ASSERT_TRUE(raw("INSERT INTO zel.roads (name, shape) VALUES " + b));
    }
    ASSERT_TRUE(raw("INSERT INTO zel.roads (name, shape) SELECT 'none' || i, NULL FROM "
                    "generate_series(1, " +
                    std::to_string(features.size() / 10) + ") i"));
}

// ---- The query ----

struct FfStream {
    _DB_StreamRecord* s = nullptr;
    FfStream(_DB_ConnectionRecord* conn, int32_t rows, int32_t point_bytes) {
        DB_STREAM_LABEL label{};
        DB_STREAM_SPEC spec = db_stream_spec_from_config(nullptr);
        spec.max_array_size = rows;
        spec.shape_point_bytes = point_bytes;
        EXPECT_EQ(DB_stream_init(&s, conn, conn->session_user, label, spec), 0);
    }
    ~FfStream() {
        DB_stream_free(s);
        std::free(s);
    }
};

// What a query gave: per name, the shape's feature (uncompressed), or
// nothing for a null shape.
struct FfGot {
    int32_t fid;
    int16_t entity;
    int32_t numofpts;
    std::vector<ZE_INT64> pts;
    ZE_INT64 envelope[4];
};

// Runs a layer query of ZEL.ROADS (columns, an optional where clause) on
// the stream; visit sees each row's values and indicators. The first
// failure, or -4 at the end; -999 when the shape column is not typed.
int ff_runQuery(_DB_StreamRecord* s, const std::vector<std::u16string>& columns,
                const std::u16string& where, void** values,
                const std::function<void(SHORT*)>& visit) {
    int rc = DB_stream_set_layer(s, u"ROADS", u"ZEL");
    if (rc != 0)
        return rc;
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    struct Clear {
        _ZE_QueryInfo* q;
        ~Clear() { ZES_queryinfo_clear(q); }
    } clear{&info};
    EXPECT_EQ(ZES_construct_alloc(1, &info.construct), 0);
    std::char_traits<char16_t>::copy(info.construct->tables[0], u"ZEL.ROADS", 10);
    if (!where.empty())
        info.construct->where = ZES_wstrdup(where.c_str());
    EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, static_cast<int>(columns.size()),
                                         ZE_QUERYINFO_COLUMN_UNITS),
              0);
    info.num_columns = static_cast<LONG>(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        std::char_traits<char16_t>::copy(info.columns[i], columns[i].c_str(),
                                         columns[i].size() + 1);
    rc = DB_stream_init_query_layer(s, &info, nullptr, nullptr, nullptr);
    if (rc != 0)
        return rc;
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = DB_stream_describe_sql(s, nullptr, &count, &defs, nullptr);
    if (rc != 0)
        return rc;
    const bool typed = count >= 2 && defs[1].zel_type == ZE_SHAPE_TYPE;
    ZES_free(defs);
    if (!typed)
        return -999;
    std::vector<SHORT> indicators(static_cast<size_t>(count), 0);
    rc = DB_stream_execute_query(s, 0, 0, nullptr, values);
    while (rc == 0) {
        rc = DB_stream_fetch_row(s, 0, values, indicators.data(), nullptr, nullptr);
        if (rc == 0)
            visit(indicators.data());
    }
    return rc;
}

// Runs the layer query on the stream and collects every row. rc_out: the
// first failure, or -4 at the end.
std::map<std::string, std::unique_ptr<FfGot>> ff_queryAll(_DB_StreamRecord* s, int* rc_out,
                                                          int* rows_out) {
    std::map<std::string, std::unique_ptr<FfGot>> rows;
    *rows_out = 0;
    WCHAR name[64] = {0};
    FfShape shape;
    EXPECT_EQ(ZES_shape_create(nullptr, &shape.s), 0);
    void* values[2] = {name, shape.s};
    *rc_out = ff_runQuery(s, {u"NAME", u"SHAPE"}, u"", values, [&](SHORT* indicators) {
        ++*rows_out;
        std::string key(name, name + ZES_wstrlen(name));
        if (indicators[1] != 2) {
            rows[key] = nullptr;
            return;
        }
        // The shape's points come back from its compressed feature.
        EXPECT_EQ(ZES_feature_uncompress(0, shape.s, nullptr), 0) << key;
        EXPECT_EQ(ZES_calc_notransmit_fields(shape.s), 0) << key;
        auto g = std::make_unique<FfGot>();
        g->fid = static_cast<int32_t>(shape.s->fid);
        g->entity = shape.s->entity;
        g->numofpts = shape.s->numofpts;
        g->pts.assign(shape.s->pts, shape.s->pts + 2 * shape.s->numofpts);
        std::memcpy(g->envelope, shape.s->envelope, sizeof g->envelope);
        rows[key] = std::move(g);
    });
    return rows;
}

// The layer of one storage kind on ZEL.ROADS with the streets and the
// countries loaded; the features in `loaded`.
// The fetch-buffer pools the instance open makes, and the points-only
// cursor cache (none, empty, or full of other layers), freed at the end.
enum { kCacheNone = 0, kCacheEmpty = 1, kCacheFull = 2 };
struct FfPools {
    _DB_ConnectionRecord* conn;
    bool ok = false;
    FfPools(_DB_ConnectionRecord* c, int cursor_cache) : conn(c) {
        ok = db_buffer_pool_heads_alloc(c) == 0;
        if (cursor_cache)
            c->cache.ptsonly = static_cast<DB_PtsOnlyEntry*>(
                std::calloc(DB_CACHE_PTSONLY_ENTRIES, sizeof(DB_PtsOnlyEntry)));
        // A full cache: every entry held by another layer.
        for (int i = 0;
             cursor_cache == kCacheFull && c->cache.ptsonly && i < DB_CACHE_PTSONLY_ENTRIES; ++i)
            c->cache.ptsonly[i].layer_id = 1000 + i;
    }
    ~FfPools() {
        if (ok)
            db_buffer_pools_free(conn, nullptr);
        if (DB_PtsOnlyEntry* e = conn->cache.ptsonly) {
            for (int i = 0; i < DB_CACHE_PTSONLY_ENTRIES; ++i)
                if (e[i].layer_id != 0 && e[i].layer_id < 1000) {
                    db_sda_free(&e[i].feature_sda);
                    db_sda_free(&e[i].companion_sda);
                }
            std::free(e);
            conn->cache.ptsonly = nullptr;
        }
    }
};

// Bytes that pass for a stored compressed feature: a header announcing
// `announced` bytes, then a pattern; `size` bytes in all.
std::vector<unsigned char> ff_synthetic(int32_t size, int32_t announced) {
    std::vector<unsigned char> b(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        b[size_t(i)] = static_cast<unsigned char>((i * 131 + size) & 0xff);
    unsigned char head[8] = {0};
    ZES_encode_varLONG(announced - 8, head);
    std::memcpy(b.data(), head, size < 8 ? size_t(size) : 8u);
    return b;
}

// Feature `fid` with these points bytes, and its business row "<name>".
void ff_storeBytes(int32_t fid, const char* name, const std::vector<unsigned char>& bytes) {
    ASSERT_TRUE(raw("INSERT INTO zel.f1 (fid, numofpts, entity, eminx, eminy, emaxx, emaxy, area, "
                    "len, points) VALUES (" +
                    std::to_string(fid) + ", 1, 1, 0, 0, 1, 1, 0, 0, decode('" + ff_hex(bytes) +
                    "', 'hex'))"));
    ASSERT_TRUE(raw("INSERT INTO zel.roads (name, shape) VALUES ('" + std::string(name) + "', " +
                    std::to_string(fid) + ")"));
}

// A test's connection: the engine role, the fetch-buffer pools and (with
// cursor_cache) the points-only cursor cache.
struct FfConn {
    CatalogLayer c;
    std::unique_ptr<FfPools> pools;
    _DB_ConnectionRecord* get() { return c.get(); }
};
void ff_connect(FfConn& f, int cursor_cache) {
    ASSERT_TRUE(connectUser(f.c, "zel"));
    f.pools = std::make_unique<FfPools>(f.c.get(), cursor_cache);
    ASSERT_TRUE(f.pools->ok);
}

// The values of a query's row of name and shape.
struct FfRow {
    WCHAR name[64] = {0};
    FfShape shape;
    void* values[2] = {name, nullptr};
    FfRow() {
        EXPECT_EQ(ZES_shape_create(nullptr, &shape.s), 0);
        values[1] = shape.s;
    }
    std::string key() const { return std::string(name, name + ZES_wstrlen(name)); }
};

// Layer 1 of a storage kind on ZEL.ROADS (made by `business`), its
// feature table empty.
void ff_emptyLayer(FfConn& f, ULONG kind, const char* business) {
    CatalogLayer& c = f.c;
    startWithout({"TABLE zel.roads", "TABLE zel.f1", "TABLE zel.s1", "TABLE zel.dbtune"});
    ASSERT_NO_FATAL_FAILURE(layerTables(c));
    ASSERT_EQ(as(c, business), 0);
    const long eflags = static_cast<long>(kind) | 0x4 | 0x8 | 0x10 | 0x40000;
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", eflags, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ(run("UPDATE zel.spatial_references SET xyunits = 1000000 WHERE srid = 1"), 0);
    db_remove_cached_layer(c.get(), 1);
    ASSERT_EQ(DB_layer_create_tables(c.get(), 1, u"ZEL.ROADS", 0, 0, 0, nullptr), 0);
    settle();
}

void ff_layerOfKind(FfConn& c, ULONG kind, std::vector<FfLoaded>* loaded) {
    ASSERT_NO_FATAL_FAILURE(
        ff_emptyLayer(c, kind, "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER)"));
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
    std::vector<FfSource> sources = shptest::readShapes(std::string(ZELORA_TEST_FIXTURES) +
                                                        "/streets/tl_2024_30059_addrfeat.shp");
    ASSERT_EQ(sources.size(), 666u);
    const std::vector<FfSource> countries = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    ASSERT_GT(countries.size(), 150u);
    sources.insert(sources.end(), countries.begin(), countries.end());
    int32_t fid = 1;
    for (const FfSource& src : sources) {
        FfLoaded l;
        if (ff_makeFeature(src, layer, fid, &l)) {
            loaded->push_back(std::move(l));
            ++fid;
        }
    }
    ASSERT_GT(loaded->size(), 800u); // streets and most countries
    ASSERT_NO_FATAL_FAILURE(ff_loadRows(*loaded));
}

struct FfKindCase {
    const char* name;
    ULONG kind;
    int32_t rows;        // the stream's array size
    int32_t point_bytes; // its points buffer
    int cursor_cache;    // the connection's points-only cursor cache
};

} // namespace

TEST(FeatureFetch, ArraySizesFollowTheStreamSettings) {
    struct Case {
        int32_t rows, point_bytes, want_rc, want_slot;
    } cases[] = {
        {100, 400000, 0, 4000}, {100, 1599, -57, 0},   {100, 1600, 0, 16},
        {250, 400000, 0, 1600}, {1, 400000, 0, 65535}, {7, 7 * 64, 0, 64},
    };
    for (const Case& k : cases) {
        _DB_StreamRecord s{};
        s.spec.max_array_size = k.rows;
        s.spec.shape_point_bytes = k.point_bytes;
        EXPECT_EQ(db_get_feature_array_params(&s), k.want_rc) << k.rows << "/" << k.point_bytes;
        if (k.want_rc == 0) {
            EXPECT_EQ(s.points_slot_bytes, k.want_slot) << k.rows << "/" << k.point_bytes;
            EXPECT_EQ(s.feature_array_bytes, k.point_bytes);
            EXPECT_EQ(s.feature_record_bytes, DB_FEATURE_FIXED_ROW_BYTES);
        }
    }
}

TEST(FeatureFetch, EveryRowOfALayerQueryCarriesItsLoadedFeature) {
    ORA_NEED_PG();
    const FfKindCase cases[] = {
        {"binary", DB_LAYER_STORAGE_BINARY, 250, 400000, kCacheEmpty},
        {"binary, small slots", DB_LAYER_STORAGE_BINARY, 7, 7 * 64, kCacheFull},
        {"LOB", DB_LAYER_STORAGE_BLOB, 250, 250 * 100, kCacheEmpty},
        {"well-known binary", DB_LAYER_STORAGE_WKB, 250, 400000, kCacheNone},
        {"well-known binary, small buffer", DB_LAYER_STORAGE_WKB, 100, 1600, kCacheNone},
    };
    for (const FfKindCase& k : cases) {
        SCOPED_TRACE(k.name);
        FfConn c;
        ASSERT_NO_FATAL_FAILURE(ff_connect(c, k.cursor_cache));
        std::vector<FfLoaded> loaded;
        ASSERT_NO_FATAL_FAILURE(ff_layerOfKind(c, k.kind, &loaded));
        if (k.kind != DB_LAYER_STORAGE_WKB) {
            // Features longer than a slot are among them (read whole).
            int32_t slot = k.point_bytes / k.rows;
            size_t longer = 0;
            for (const FfLoaded& l : loaded)
                longer += l.stored.size() > size_t(slot) ? 1 : 0;
            EXPECT_GT(longer, 0u);
        }
        FfStream st(c.get(), k.rows, k.point_bytes);
        // Twice on the same stream: the second execution starts afresh.
        for (int pass = 0; pass < 2; ++pass) {
            int rc = 0, rows = 0;
            const auto got = ff_queryAll(st.s, &rc, &rows);
            EXPECT_EQ(rc, -4) << pass;
            EXPECT_EQ(size_t(rows), loaded.size() + loaded.size() / 10) << pass;
            ASSERT_EQ(got.size(), size_t(rows)) << pass;
            size_t equal = 0;
            for (const FfLoaded& l : loaded) {
                const auto it = got.find("f" + std::to_string(l.fid));
                ASSERT_TRUE(it != got.end()) << l.fid;
                ASSERT_TRUE(it->second) << l.fid;
                const FfGot& g = *it->second;
                EXPECT_EQ(g.fid, l.fid);
                EXPECT_EQ(g.entity, l.entity) << l.fid;
                EXPECT_EQ(g.numofpts, l.numofpts) << l.fid;
                EXPECT_EQ(g.pts, l.pts) << l.fid;
                EXPECT_EQ(0, std::memcmp(g.envelope, l.envelope, sizeof l.envelope)) << l.fid;
                equal += g.pts == l.pts ? 1 : 0;
            }
            EXPECT_EQ(equal, loaded.size());
            for (size_t i = 1; i <= loaded.size() / 10; ++i) {
                const auto it = got.find("none" + std::to_string(i));
                ASSERT_TRUE(it != got.end()) << i;
                EXPECT_FALSE(it->second) << i; // a null shape
            }
        }
        EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
    }
}

TEST(FeatureFetch, StoredBytesComeBackWholeAroundTheSlotAndPieceSizes) {
    ORA_NEED_PG();
    // Slots of 1000 bytes; pieces of the whole read of 10240.
    const int32_t kRows = 4, kPointBytes = 4000;
    const int32_t sizes[] = {9, 999, 1000, 1001, 10240, 10248, 15000, 20480, 20481, 150000};
    struct Bad {
        const char* name;
        int32_t stored, announced;
    } bad[] = {
        {"longer", 3000, 5000},    // truncated, the value ends before its header's size
        {"beyond", 500, 900},      // whole in its slot, the header reaches past it
        {"shorter", 3000, 2000},   // truncated, the value goes on past its header's size
        {"huge", 3000, 200000000}, // a header beyond any feature: nothing allocated for it
        {"unreadable", 3000, -1},  // no header at all
    };
    for (ULONG kind : {DB_LAYER_STORAGE_BINARY, DB_LAYER_STORAGE_BLOB}) {
        SCOPED_TRACE(kind);
        FfConn c;
        ASSERT_NO_FATAL_FAILURE(
            ff_connect(c, kind == DB_LAYER_STORAGE_BLOB ? kCacheFull : kCacheEmpty));
        ASSERT_NO_FATAL_FAILURE(
            ff_emptyLayer(c, kind, "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER)"));
        std::map<std::string, std::vector<unsigned char>> want;
        int32_t fid = 1;
        for (int32_t size : sizes) {
            const std::string name = "s" + std::to_string(size);
            want[name] = ff_synthetic(size, size);
            ASSERT_NO_FATAL_FAILURE(ff_storeBytes(fid++, name.c_str(), want[name]));
        }
        // A header that announces less than is stored: the announced bytes.
        const std::vector<unsigned char> cut = ff_synthetic(500, 100);
        want["cut"].assign(cut.begin(), cut.begin() + 100);
        ASSERT_NO_FATAL_FAILURE(ff_storeBytes(fid++, "cut", cut));
        // A feature without points: a null shape.
        ASSERT_NO_FATAL_FAILURE(ff_storeBytes(fid++, "nopoints", {}));
        ASSERT_TRUE(raw("UPDATE zel.f1 SET points = NULL WHERE fid = " + std::to_string(fid - 1)));
        for (const Bad& b : bad) {
            std::vector<unsigned char> bytes =
                ff_synthetic(b.stored, b.announced > 0 ? b.announced : 8);
            if (b.announced < 0)
                std::memset(bytes.data(), 0xff, 8);
            ASSERT_NO_FATAL_FAILURE(ff_storeBytes(fid++, b.name, bytes));
        }
        FfStream st(c.get(), kRows, kPointBytes);
        FfRow row;
        std::map<std::string, std::vector<unsigned char>> got;
        const int rc =
            ff_runQuery(st.s, {u"NAME", u"SHAPE"},
                        u"NAME NOT IN ('longer', 'beyond', "
                        u"'shorter', 'huge', 'unreadable', 'nopoints')",
                        row.values, [&](SHORT* indicators) {
                            ASSERT_EQ(indicators[1], 2);
                            const LONG n = ZES_get_compressed_buffer_size(row.shape.s);
                            got[row.key()].assign(row.shape.s->comp, row.shape.s->comp + n);
                        });
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(got.size(), want.size());
        for (const auto& w : want)
            EXPECT_TRUE(got[w.first] == w.second) << w.first;
        SHORT nopoints = 0;
        EXPECT_EQ(ff_runQuery(st.s, {u"NAME", u"SHAPE"}, u"NAME = 'nopoints'", row.values,
                              [&](SHORT* indicators) { nopoints = indicators[1]; }),
                  -4);
        EXPECT_EQ(nopoints, 1);
        // A stored feature that does not hold what it announces is refused,
        // the row's query ended with the error.
        for (const Bad& b : bad) {
            const std::u16string where =
                u"NAME = '" + std::u16string(b.name, b.name + std::strlen(b.name)) + u"'";
            EXPECT_EQ(ff_runQuery(st.s, {u"NAME", u"SHAPE"}, where, row.values, [](SHORT*) {}),
                      ZE_BAD_COMPRESSED_FEATURE)
                << b.name;
        }
        EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
    }
}

TEST(FeatureFetch, StoredWellKnownBinaryThatIsNoShapeIsRefused) {
    ORA_NEED_PG();
    FfConn c;
    ASSERT_NO_FATAL_FAILURE(ff_connect(c, kCacheNone));
    ASSERT_NO_FATAL_FAILURE(ff_emptyLayer(
        c, DB_LAYER_STORAGE_WKB, "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER)"));
    // A line string announcing a million points in 40 bytes, and bytes of
    // no geometry at all.
    std::vector<unsigned char> line = {1, 2, 0, 0, 0, 0x40, 0x42, 0x0f, 0};
    line.resize(40, 0);
    ASSERT_NO_FATAL_FAILURE(ff_storeBytes(1, "line", line));
    ASSERT_NO_FATAL_FAILURE(ff_storeBytes(2, "noise", ff_synthetic(300, 300)));
    FfStream st(c.get(), 10, 4000);
    FfRow row;
    for (const char16_t* where : {u"NAME = 'line'", u"NAME = 'noise'"}) {
        const int rc = ff_runQuery(st.s, {u"NAME", u"SHAPE"}, where, row.values, [](SHORT*) {});
        EXPECT_NE(rc, 0);
        EXPECT_NE(rc, -4);
    }
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}

TEST(FeatureFetch, BlobColumnsOfALayerQueryComeWholeInSegments) {
    ORA_NEED_PG();
    FfConn c;
    ASSERT_NO_FATAL_FAILURE(ff_connect(c, kCacheNone));
    ASSERT_NO_FATAL_FAILURE(ff_emptyLayer(
        c, DB_LAYER_STORAGE_BINARY,
        "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER, pic LONG RAW, doc BLOB)"));
    // One row per size: a long raw and a LOB value of that size, and a
    // feature; one more row with neither value.
    const int32_t sizes[] = {0, 1, 59999, 60000, 60001, 150000};
    std::map<std::string, std::vector<unsigned char>> want;
    int32_t fid = 1;
    for (int32_t size : sizes) {
        const std::string name = "b" + std::to_string(size);
        std::vector<unsigned char> v(static_cast<size_t>(size));
        for (int32_t i = 0; i < size; ++i)
            v[size_t(i)] = static_cast<unsigned char>((i * 7 + size) % 251);
        want[name] = v;
        ASSERT_NO_FATAL_FAILURE(ff_storeBytes(fid, ("x" + name).c_str(), ff_synthetic(40, 40)));
        ASSERT_TRUE(raw("UPDATE zel.roads SET name = '" + name + "', pic = decode('" + ff_hex(v) +
                        "', 'hex'), doc = decode('" + ff_hex(v) +
                        "', 'hex') WHERE shape = " + std::to_string(fid)));
        ++fid;
    }
    ASSERT_TRUE(raw("INSERT INTO zel.roads (name, shape) VALUES ('bnull', NULL)"));
    want["bnull"] = {};
    FfStream st(c.get(), 3, 3000);
    FfRow row;
    std::vector<CHAR> pic_buffer(DB_BLOB_SEGMENT_BYTES), doc_buffer(DB_BLOB_SEGMENT_BYTES);
    ZE_BLOB_INFO pic{0, pic_buffer.data()}, doc{0, doc_buffer.data()};
    void* values[4] = {row.name, row.shape.s, &pic, &doc};
    std::map<std::string, std::vector<unsigned char>> got_pic, got_doc;
    std::map<std::string, int32_t> got_fid;
    const int rc =
        ff_runQuery(st.s, {u"NAME", u"SHAPE", u"PIC", u"DOC"}, u"", values, [&](SHORT* indicators) {
            const std::string key = row.key();
            got_fid[key] = indicators[1] == 2 ? int32_t(row.shape.s->fid) : 0;
            got_pic[key] = srchtest::wholeBlobValue(st.s, 2, pic, indicators[2]);
            got_doc[key] = srchtest::wholeBlobValue(st.s, 3, doc, indicators[3]);
        });
    EXPECT_EQ(rc, -4);
    ASSERT_EQ(got_pic.size(), want.size());
    fid = 1;
    for (int32_t size : sizes) {
        const std::string key = "b" + std::to_string(size);
        EXPECT_TRUE(got_pic[key] == want[key]) << key << " " << got_pic[key].size();
        EXPECT_TRUE(got_doc[key] == want[key]) << key << " " << got_doc[key].size();
        EXPECT_EQ(got_fid[key], fid++) << key;
    }
    EXPECT_TRUE(got_pic["bnull"].empty());
    EXPECT_TRUE(got_doc["bnull"].empty());
    EXPECT_EQ(got_fid["bnull"], 0);
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}

// A long binary column of a table query is read by row id: the select list
// carries the table's row id after the caller's columns (the caller sees
// its own two), the column gets one blob statement by that row id, and the
// values that outgrow the first piece come whole through it.
TEST(FeatureFetch, ALongBinaryColumnIsReadByItsRowsRowIdThroughItsOwnStatement) {
    ORA_NEED_PG();
    FfConn c;
    ASSERT_NO_FATAL_FAILURE(ff_connect(c, kCacheNone));
    ASSERT_NO_FATAL_FAILURE(ff_emptyLayer(c, DB_LAYER_STORAGE_BINARY,
                                          "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER, "
                                          "pic LONG RAW)"));
    const int32_t sizes[] = {1, 60000, 60001, 130000};
    std::map<std::string, std::vector<unsigned char>> want;
    for (int32_t size : sizes) {
        const std::string name = "b" + std::to_string(size);
        std::vector<unsigned char> v(static_cast<size_t>(size));
        for (int32_t i = 0; i < size; ++i)
            v[size_t(i)] = static_cast<unsigned char>((i * 11 + size) % 251);
        want[name] = v;
        ASSERT_TRUE(raw("INSERT INTO zel.roads (name, pic) VALUES ('" + name + "', decode('" +
                        ff_hex(v) + "', 'hex'))"));
    }
    FfStream st(c.get(), 3, 3000);
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    ASSERT_EQ(ZES_construct_alloc(1, &info.construct), 0);
    std::char_traits<char16_t>::copy(info.construct->tables[0], u"ROADS", 6);
    ASSERT_EQ(ZES_allocate_wstring_array(&info.columns, 2, ZE_QUERYINFO_COLUMN_UNITS), 0);
    info.num_columns = 2;
    std::char_traits<char16_t>::copy(info.columns[0], u"NAME", 5);
    std::char_traits<char16_t>::copy(info.columns[1], u"PIC", 4);
    ASSERT_EQ(DB_stream_init_query_layer(st.s, &info, nullptr, nullptr, nullptr), 0);
    ZES_queryinfo_clear(&info);
    ASSERT_EQ(st.s->blob_count, 1);
    EXPECT_EQ(std::u16string(st.s->blobs[0].text),
              u"SELECT PIC  FROM ZEL.ROADS WHERE  ZEL.ROADS.rowid = :rowid0");
    EXPECT_EQ(st.s->blobs[0].position, 1);
    EXPECT_EQ(st.s->blobs[0].rowid_position, 2);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(count == 2 ? defs[1].zel_type : 0, ZE_BLOB_TYPE);
    ZES_free(defs);
    WCHAR name[32] = {0};
    std::vector<CHAR> buffer(DB_BLOB_SEGMENT_BYTES);
    ZE_BLOB_INFO pic{0, buffer.data()};
    void* values[2] = {name, &pic};
    SHORT indicators[2] = {0, 0};
    std::map<std::string, std::vector<unsigned char>> got;
    int rc = DB_stream_execute_query(st.s, 0, 0, nullptr, values);
    while (rc == 0 &&
           (rc = DB_stream_fetch_row(st.s, 0, values, indicators, nullptr, nullptr)) == 0) {
        std::string key;
        for (const WCHAR* p = name; *p != 0; ++p)
            key += char(*p);
        // A value past the first piece starts through the blob statement.
        const bool past = want[key].size() > size_t(DB_BLOB_SEGMENT_BYTES);
        EXPECT_EQ(pic.blob_length < 0, past) << key;
        got[key] = srchtest::wholeBlobValue(st.s, 1, pic, indicators[1]);
    }
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(st.s->blobs[0].prepared, 1);
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [key, v] : want)
        EXPECT_TRUE(got[key] == v) << key << " " << got[key].size();
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}

TEST(FeatureFetch, AnnotationTextsAndStoredAnnotationsJoinTheirShapes) {
    ORA_NEED_PG();
    FfConn c;
    ASSERT_NO_FATAL_FAILURE(ff_connect(c, kCacheNone));
    ASSERT_NO_FATAL_FAILURE(
        ff_emptyLayer(c, DB_LAYER_STORAGE_BINARY | DB_LAYER_ANNOTATION,
                      "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER)"));
    // Texts in F1's anno_text; a stored annotation (its header announcing
    // the feature with it, then its bytes) in a column of its own.
    ASSERT_TRUE(raw("ALTER TABLE zel.f1 ADD anno long_raw"));
    const char* texts[] = {"Main Street", "", nullptr, "Ünïcode – straße"};
    for (int32_t k = 0; k < 4; ++k) {
        const std::string name = "a" + std::to_string(k);
        ASSERT_NO_FATAL_FAILURE(ff_storeBytes(k + 1, name.c_str(), ff_synthetic(60 + k, 60 + k)));
        std::string text = texts[k] ? "'" + std::string(texts[k]) + "'" : "NULL";
        ASSERT_TRUE(raw("UPDATE zel.f1 SET anno_text = " + text + ", anno = decode('" +
                        ff_hex(ff_synthetic(48, 100 + k)) +
                        "', 'hex') WHERE fid = " + std::to_string(k + 1)));
    }
    FfStream st(c.get(), 10, 4000);
    FfRow row;
    ASSERT_EQ(ZES_anno_create(&row.shape.s->anno), 0); // as the server attaches one
    std::map<std::string, std::u16string> got_text;
    std::map<std::string, std::vector<unsigned char>> got_whole;
    const int rc = ff_runQuery(st.s, {u"NAME", u"SHAPE"}, u"", row.values, [&](SHORT* indicators) {
        ASSERT_EQ(indicators[1], 2);
        const std::string key = row.key();
        got_text[key] = row.shape.s->anno->text;
        // The stored annotation appended to the feature.
        ASSERT_EQ(db_fetch_anno_only(st.s, st.s->feat_match_row), 0) << key;
        const LONG n = ZES_get_compressed_buffer_size(row.shape.s);
        got_whole[key].assign(row.shape.s->comp, row.shape.s->comp + n);
    });
    EXPECT_EQ(rc, -4);
    const std::u16string want_text[] = {u"Main Street", u"", u"", u"Ünïcode – straße"};
    for (int32_t k = 0; k < 4; ++k) {
        const std::string key = "a" + std::to_string(k);
        EXPECT_EQ(got_text[key], want_text[k]) << key;
        std::vector<unsigned char> want = ff_synthetic(60 + k, 60 + k);
        const std::vector<unsigned char> anno = ff_synthetic(48, 100 + k);
        std::memcpy(want.data(), anno.data(), 8);
        want.insert(want.end(), anno.begin() + 8, anno.begin() + 8 + (100 + k - (60 + k)));
        EXPECT_TRUE(got_whole[key] == want) << key << " " << got_whole[key].size();
    }
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}

TEST(FeatureFetch, LayersOfTheDatabasesOwnGeometryAreRefused) {
    ORA_NEED_PG();
    FfConn c;
    ASSERT_NO_FATAL_FAILURE(ff_connect(c, kCacheNone));
    ASSERT_NO_FATAL_FAILURE(ff_emptyLayer(
        c, DB_LAYER_STORAGE_BINARY, "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER)"));
    ASSERT_NO_FATAL_FAILURE(ff_storeBytes(1, "r", ff_synthetic(40, 40)));
    for (ULONG kind : {DB_LAYER_STORAGE_SDO, DB_LAYER_STORAGE_SQLTYPE}) {
        ASSERT_EQ(run(("UPDATE zel.layers SET eflags = " + std::to_string(kind | 0x4)).c_str()), 0);
        db_remove_cached_layer(c.get(), 1);
        FfStream st(c.get(), 10, 4000);
        FfRow row;
        EXPECT_EQ(ff_runQuery(st.s, {u"NAME", u"SHAPE"}, u"", row.values, [](SHORT*) {}), -196)
            << kind;
        // The copy itself names no routine for them either.
        _DB_StreamRecord probe{};
        probe.layer = st.s->layer;
        probe.shape = row.shape.s;
        probe.spec = st.s->spec;
        EXPECT_EQ(db_copy_feature_at(&probe, 0, 0), -65) << kind; // no feature array
    }
    ASSERT_EQ(
        run(("UPDATE zel.layers SET eflags = " + std::to_string(DB_LAYER_STORAGE_BINARY | 0x4))
                .c_str()),
        0);
    db_remove_cached_layer(c.get(), 1);
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}

TEST(FeatureFetch, RowsAfterTheFirstAllocateNothingInTheEngine) {
    ORA_NEED_PG();
    FfConn c;
    ASSERT_NO_FATAL_FAILURE(ff_connect(c, kCacheEmpty));
    ASSERT_NO_FATAL_FAILURE(ff_emptyLayer(
        c, DB_LAYER_STORAGE_BINARY, "CREATE TABLE roads (name NVARCHAR2(20), shape INTEGER)"));
    // 600 features over three batches of 250, each in its slot.
    ASSERT_TRUE(raw("INSERT INTO zel.f1 (fid, numofpts, entity, eminx, eminy, emaxx, emaxy, area, "
                    "len, points) SELECT i, 1, 1, 0, 0, 1, 1, 0, 0, decode('" +
                    ff_hex(ff_synthetic(100 + 50, 100 + 50)) +
                    "', 'hex') FROM generate_series(1, 600) i"));
    ASSERT_TRUE(raw("INSERT INTO zel.roads SELECT 'r' || i, i FROM generate_series(1, 600) i"));
    FfStream st(c.get(), 250, 250 * 1000);
    FfRow row;
    int rows = 0;
    long calls = -1;
    const int rc = ff_runQuery(st.s, {u"NAME", u"SHAPE"}, u"", row.values, [&](SHORT* indicators) {
        EXPECT_EQ(indicators[1], 2);
        if (++rows == 1)
            ZES_set_alloc_failure(0x7fffffff); // counts from here, never fails
    });
    calls = ZES_alloc_calls();
    ZES_set_alloc_failure(0);
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(rows, 600);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}

TEST(FeatureFetch, PointLayersServedFromTheGridIndexTakeTheIndexRowsPoint) {
    // Rows of the spatial-index buffer: feature id, then six VARNUMs.
    std::vector<char> rows(2 * DB_SPIX_ROW_BYTES, 0);
    auto put = [&](int row, int32_t fid, int64_t x, int64_t y) {
        char* at = rows.data() + row * DB_SPIX_ROW_BYTES;
        std::memcpy(at + DB_SPIX_ROW_FID, &fid, 4);
        db_int64_to_varnumber(x, reinterpret_cast<uint8_t*>(at + DB_SPIX_ROW_EMAXX));
        db_int64_to_varnumber(y, reinterpret_cast<uint8_t*>(at + DB_SPIX_ROW_EMAXY));
    };
    put(0, 17, 123456789012LL, -5);
    put(1, 18, 1, 2);
    // A magnitude beyond 64 bits in row 1's maximum y.
    uint8_t* big = reinterpret_cast<uint8_t*>(rows.data() + DB_SPIX_ROW_BYTES + DB_SPIX_ROW_EMAXY);
    db_varnum_from_magnitude(~uint64_t{0}, 0, big);
    big[0] = 21;
    std::memset(big + 12, 99, 9);
    _ZE_LayerRecord layer{};
    layer.eflags = DB_LAYER_STORAGE_BINARY | 0x2;
    FfShape shape;
    ASSERT_EQ(ZES_shape_create(nullptr, &shape.s), 0);
    _DB_StreamRecord s{};
    s.layer = &layer;
    s.shape = shape.s;
    s.spec.max_array_size = 2;
    s.spix_buffer = rows.data();
    for (int32_t plan : {6, 7}) {
        s.query_plan = plan;
        ASSERT_EQ(db_copy_feature_at(&s, 0, 1), 0) << plan;
        EXPECT_EQ(shape.s->fid, 17u);
        EXPECT_EQ(shape.s->entity, ZE_POINT_SHAPE);
        ASSERT_EQ(shape.s->numofpts, 1);
        ASSERT_EQ(ZES_feature_uncompress(0, shape.s, nullptr), 0);
        EXPECT_EQ(shape.s->pts[0], 123456789012LL);
        EXPECT_EQ(shape.s->pts[1], -5);
        EXPECT_EQ(db_copy_feature_at(&s, 1, 1), -139) << plan;
    }
}
