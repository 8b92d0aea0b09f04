// Spatial searches of queries in their further forms: another table joined
// to the layer's, bind parameters in the condition (their values new at
// every execution), a key set, and large-object business columns read whole through
// their segments; on a layer of lines (plans 3 and 4) and on a layer of
// single points (plans 6 and 7). The rows handed out equal a brute-force
// test of every shape through the shape library, joined with the rows the
// rule of each column gives, every one and no other.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SearchTestEnv.h"
#include "dbparams.h"
#include "dbsql_io.h"
#include "dbsrch_io.h"
#include "zelrow.h"

using namespace insttest;

namespace {

using namespace srchtest;
using shptest::ShapeRecord;

// The rules of the business rows of feature f (name "f<f>"): its address
// ("no <7f>", NULL for every fifth), its document (text, NULL for every
// eleventh, past a segment for every 97th), its picture (bytes f % 256, 255,
// 0 repeated, NULL for every thirteenth) and long value (the same bytes),
// and its holders in the second table ("h<f>" for f % 3 of 1 or 2, and
// "h<f>b" for 2).
std::string addrOf(int32_t f) {
    return f % 5 == 0 ? std::string() : "no " + std::to_string(7 * f);
}
std::u16string docOf(int32_t f) {
    if (f % 11 == 0)
        return u"";
    const std::string piece = "doc " + std::to_string(f) + ";";
    std::string text;
    for (int i = 0, n = f % 97 == 0 ? 9000 : 1 + f % 40; i < n; ++i)
        text += piece;
    return std::u16string(text.begin(), text.end());
}
std::vector<unsigned char> picOf(int32_t f) {
    std::vector<unsigned char> v;
    if (f % 13 == 0)
        return v;
    for (int i = 0, n = f % 97 == 0 ? 25000 : 1 + f % 30; i < n; ++i)
        v.insert(v.end(), {static_cast<unsigned char>(f % 256), 255, 0});
    return v;
}
std::vector<std::string> holdersOf(int32_t f) {
    std::vector<std::string> out;
    if (f % 3 >= 1)
        out.push_back("h" + std::to_string(f));
    if (f % 3 == 2)
        out.push_back("h" + std::to_string(f) + "b");
    return out;
}

// The columns of the rules on ZEL.ROADS and the second table ZEL.HOLDERS.
void addBusinessRows() {
    ASSERT_TRUE(raw("ALTER TABLE zel.roads ADD COLUMN addr varchar(40), ADD COLUMN doc "
                    "oracompat.clob, ADD COLUMN pic oracompat.blob, ADD COLUMN rawv "
                    "oracompat.long_raw"));
    ASSERT_TRUE(raw(
        "UPDATE zel.roads SET addr = CASE WHEN MOD(shape, 5) = 0 THEN NULL ELSE 'no ' || (shape * "
        "7) END, doc = CASE WHEN MOD(shape, 11) = 0 THEN NULL ELSE repeat('doc ' || shape || ';', "
        "CASE WHEN MOD(shape, 97) = 0 THEN 9000 ELSE 1 + MOD(shape, 40)::int END) END, pic = CASE "
        "WHEN MOD(shape, 13) = 0 THEN NULL ELSE decode(repeat(lpad(to_hex(MOD(shape, 256)::int), "
        "2, '0') || 'ff00', CASE WHEN MOD(shape, 97) = 0 THEN 25000 ELSE 1 + MOD(shape, 30)::int "
        "END), 'hex') END"));
    ASSERT_TRUE(raw("UPDATE zel.roads SET rawv = pic"));
    ASSERT_TRUE(raw("DROP TABLE IF EXISTS zel.holders"));
    ASSERT_TRUE(raw("CREATE TABLE zel.holders (rid integer, holder varchar(20))"));
    ASSERT_TRUE(raw("INSERT INTO zel.holders SELECT shape, 'h' || shape FROM zel.roads WHERE "
                    "MOD(shape, 3) >= 1 UNION ALL SELECT shape, 'h' || shape || 'b' FROM "
                    "zel.roads WHERE MOD(shape, 3) = 2"));
    ASSERT_TRUE(raw("GRANT ALL ON zel.holders TO PUBLIC"));
}

// One form of a query: its columns, its tables (the layer's first), its
// condition with " ?" markers, the text values of its one parameter (one
// search each), the plan it takes on a layer of lines, and which rows of
// the features found it keeps for a value.
struct Form {
    const char* what;
    std::vector<std::u16string> columns;
    bool holders; // the second table is joined
    const char16_t* where;
    std::vector<std::string> values; // none: no parameter
    bool keyset;                     // the rows of key set 5 (f % 4 == 1) only
    int plan;
    std::function<bool(int32_t f, const std::string& holder, const std::string& value)> keep;
};

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string narrow(const std::u16string& w) {
    return std::string(w.begin(), w.end());
}

// Runs one form over a layer: each value (or once without) searched with
// the filter, the rows checked against the rules and the brute force.
void searchForm(SearchLayer& l, const Form& form, const Filter& f, bool points) {
    SG_COORDREF ref = l.layer->coordref;
    ZE_KEYSET_PARAMS keyset{};
    keyset.keyset_id = 5;
    std::char_traits<char16_t>::copy(keyset.keyset_column, u"LID", 4);
    std::char_traits<char16_t>::copy(keyset.target_table, u"ROADS", 6);
    std::char_traits<char16_t>::copy(keyset.target_column, u"ZEL.ROADS.SHAPE", 16);
    SearchStream st(l.c.get());
    ZES_construct_free(st.info.construct);
    st.info.construct = nullptr;
    ASSERT_EQ(ZES_construct_alloc(form.holders ? 2 : 1, &st.info.construct), 0);
    std::char_traits<char16_t>::copy(st.info.construct->tables[0], u"ROADS", 6);
    if (form.holders)
        std::char_traits<char16_t>::copy(st.info.construct->tables[1], u"HOLDERS", 8);
    st.info.construct->where = ZES_wstrdup(form.where);
    ZES_free(st.info.columns);
    st.info.columns = nullptr;
    const int n = int(form.columns.size());
    ASSERT_EQ(ZES_allocate_wstring_array(&st.info.columns, n, ZE_QUERYINFO_COLUMN_UNITS), 0);
    st.info.num_columns = n;
    for (int i = 0; i < n; ++i)
        std::char_traits<char16_t>::copy(st.info.columns[i], form.columns[size_t(i)].c_str(),
                                         form.columns[size_t(i)].size() + 1);
    st.info.num_parameters = form.values.empty() ? 0 : 1;
    ASSERT_EQ(DB_stream_set_layer(st.s, u"ROADS", l.c->session_user), 0);
    st.info.keyset = form.keyset ? &keyset : nullptr;
    const int set_up = DB_stream_init_query_layer(st.s, &st.info, nullptr, nullptr, nullptr);
    st.info.keyset = nullptr; // the stream's while it lives
    ASSERT_EQ(set_up, 0);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr), 0);
    ASSERT_EQ(count, n);
    ZES_free(defs);
    // The parameter as the server keeps it: its description and a value
    // record pointing at this search's text.
    ZES_PARAM_DESC desc{ZE_STRING_TYPE, 40};
    ZES_PARAM_VALUE value{};
    SHORT present = 2;
    std::u16string text;
    value.indicator = &present;
    if (!form.values.empty()) {
        ASSERT_EQ(DB_stream_set_parameter_info(st.s, 1, &desc, &value), 1);
    }
    const std::set<int32_t> found = bruteForce(l, f, SM_AI, true, nullptr);
    std::vector<std::string> runs = form.values;
    if (runs.empty())
        runs.push_back("");
    size_t rows_seen = 0;
    for (const std::string& v : runs) {
        SCOPED_TRACE(v);
        text = std::u16string(v.begin(), v.end());
        value.value = text.data();
        std::multiset<std::string> want;
        for (int32_t fid : found) {
            if (form.keyset && fid % 4 != 1)
                continue;
            if (form.holders) {
                for (const std::string& h : holdersOf(fid))
                    if (form.keep(fid, h, v))
                        want.insert("f" + std::to_string(fid) + "|" + h);
            } else if (form.keep(fid, "", v)) {
                want.insert("f" + std::to_string(fid) + "|");
            }
        }
        ASSERT_EQ(
            DB_stream_set_spatial_constraints(st.s, 1, f.handOver(SM_AI, true), f.envelope, 0), 0);
        ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0);
        EXPECT_EQ(st.s->query_plan, form.plan + (points ? 3 : 0));
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZES_shape_create(ref, &shape), 0);
        SG_SHAPE back = nullptr;
        ASSERT_EQ(SgShapeCreate(ref, &back), 0);
        std::multiset<std::string> got;
        const size_t cols = form.columns.size();
        std::vector<std::vector<CHAR>> buffers(cols, std::vector<CHAR>(DB_BLOB_SEGMENT_BYTES));
        int rc = 0;
        for (;;) {
            std::vector<std::array<WCHAR, 64>> texts(cols);
            std::vector<ZE_BLOB_INFO> blobs(cols);
            std::vector<void*> values(cols);
            for (int i = 0; i < n; ++i) {
                const std::u16string& c = form.columns[size_t(i)];
                blobs[size_t(i)] = ZE_BLOB_INFO{0, buffers[size_t(i)].data()};
                texts[size_t(i)][0] = 0;
                values[size_t(i)] = c == u"SHAPE" ? static_cast<void*>(shape)
                                    : c == u"DOC" || c == u"PIC" || c == u"RAWV"
                                        ? static_cast<void*>(&blobs[size_t(i)])
                                        : static_cast<void*>(texts[size_t(i)].data());
            }
            std::vector<SHORT> ind(cols, 0);
            rc = DB_stream_fetch_row(st.s, 0, values.data(), ind.data(), nullptr, nullptr);
            if (rc != 0)
                break;
            std::string name, holder;
            int32_t fid = 0;
            for (int i = 0; i < n; ++i) {
                const std::u16string& c = form.columns[size_t(i)];
                if (c == u"NAME") {
                    name = narrow(texts[size_t(i)].data());
                    fid = std::atoi(name.c_str() + 1);
                } else if (c == u"HOLDER") {
                    holder = narrow(texts[size_t(i)].data());
                }
            }
            if (name.empty()) { // the shape column alone: the row is its feature's
                fid = int32_t(shape->fid);
                name = "f" + std::to_string(fid);
            }
            ASSERT_TRUE(fid >= 1 && size_t(fid) <= l.shapes.size()) << name;
            for (int i = 0; i < n; ++i) {
                const std::u16string& c = form.columns[size_t(i)];
                const SHORT in = ind[size_t(i)];
                if (c == u"SHAPE") {
                    ASSERT_EQ(in, 2) << name;
                    EXPECT_EQ(int32_t(shape->fid), fid);
                    ASSERT_EQ(ZES_feature_uncompress(1, shape, nullptr), 0) << fid;
                    ASSERT_EQ(ZES_shape_to_sg(shape, back), 0);
                    EXPECT_NE(SgShapeIsEqual(back, l.shapes[size_t(fid) - 1]), 0) << fid;
                } else if (c == u"ADDR") {
                    const std::string a = addrOf(fid);
                    EXPECT_EQ(in, a.empty() ? 1 : 2) << name;
                    if (in == 2) {
                        EXPECT_EQ(narrow(texts[size_t(i)].data()), a);
                    }
                } else if (c == u"DOC") {
                    const std::vector<unsigned char> v =
                        wholeBlobValue(st.s, SHORT(i), blobs[size_t(i)], in);
                    const std::u16string d = docOf(fid);
                    EXPECT_EQ(in, d.empty() ? 1 : 2) << name;
                    EXPECT_EQ(v.size(), d.size() * 2) << name;
                    if (!v.empty() && v.size() == d.size() * 2) {
                        EXPECT_EQ(std::memcmp(v.data(), d.data(), v.size()), 0) << name;
                    }
                } else if (c == u"PIC" || c == u"RAWV") {
                    const std::vector<unsigned char> v =
                        wholeBlobValue(st.s, SHORT(i), blobs[size_t(i)], in);
                    const std::vector<unsigned char> p = picOf(fid);
                    EXPECT_EQ(in, p.empty() ? 1 : 2) << name << " " << narrow(c);
                    EXPECT_TRUE(v == p) << name << " " << narrow(c) << " " << v.size();
                }
            }
            got.insert(name + "|" + holder);
        }
        EXPECT_EQ(rc, -4);
        rows_seen += got.size();
        EXPECT_TRUE(got == want) << got.size() << " rows of " << want.size();
        SgShapeFree(back);
        ZES_shape_free(shape);
    }
    EXPECT_GT(rows_seen, 0u); // the form does find rows
    DB_stream_close(st.s, 1, 0);
}

} // namespace

// Each form over the census streets (lines) and over their first points.
TEST(SpatialSearchForms, JoinedTablesParametersKeySetsAndLargeObjectsGiveTheBruteForceRows) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    const auto points = firstPoints(streets);
    auto all = [](int32_t, const std::string&, const std::string&) { return true; };
    auto addrEnds = [](int32_t f, const std::string&, const std::string& v) {
        const std::string a = addrOf(f);
        return !a.empty() && endsWith(a, v.substr(1));
    };
    // "%b" keeps the second holders, "h1%" the holders of ids from 1.
    auto holderLike = [](int32_t, const std::string& h, const std::string& v) {
        return v == "%b" ? endsWith(h, "b") : h.compare(0, 2, "h1") == 0;
    };
    const std::vector<Form> forms = {
        {"two tables joined in the search row",
         {u"NAME", u"HOLDER", u"SHAPE"},
         true,
         u"SHAPE = RID",
         {},
         false,
         4,
         all},
        {"two tables by id list",
         {u"NAME", u"HOLDER", u"SHAPE"},
         true,
         u"SHAPE = RID AND NAME <> 'area'",
         {},
         false,
         3,
         all},
        {"two tables without their shape column",
         {u"HOLDER", u"NAME"},
         true,
         u"SHAPE = RID AND NAME <> 'area'",
         {},
         false,
         3,
         all},
        {"a parameter in the search row",
         {u"NAME", u"ADDR", u"SHAPE"},
         false,
         u"ADDR LIKE ?",
         {"%1", "%3"},
         false,
         4,
         addrEnds},
        {"a parameter by id list",
         {u"NAME", u"ADDR", u"SHAPE"},
         false,
         u"ADDR LIKE ? AND NAME <> 'area'",
         {"%7", "%1"},
         false,
         3,
         addrEnds},
        {"two tables and a parameter",
         {u"NAME", u"HOLDER", u"SHAPE"},
         true,
         u"SHAPE = RID AND HOLDER LIKE ?",
         {"%b", "h1%"},
         false,
         4,
         holderLike},
        {"large objects in the search row",
         {u"NAME", u"DOC", u"PIC", u"SHAPE"},
         false,
         u"NAME LIKE 'f%'",
         {},
         false,
         4,
         all},
        {"large objects by id list",
         {u"NAME", u"DOC", u"PIC", u"SHAPE"},
         false,
         u"NAME LIKE 'f%' AND NAME <> 'area'",
         {},
         false,
         3,
         all},
        {"a key set in the search row",
         {u"NAME", u"ADDR", u"SHAPE"},
         false,
         u"NAME LIKE 'f%'",
         {},
         true,
         4,
         all},
        {"a key set by id list", {u"NAME", u"SHAPE"}, false, u"", {}, true, 3, all},
        {"a key set of the shape column alone", {u"SHAPE"}, false, u"", {}, true, 3, all},
        {"a key set and a parameter",
         {u"NAME", u"ADDR", u"SHAPE"},
         false,
         u"ADDR LIKE ?",
         {"%1", "%3"},
         true,
         4,
         addrEnds},
        {"a long value (by its row's row id, in the search statement)",
         {u"NAME", u"RAWV", u"SHAPE"},
         false,
         u"NAME LIKE 'f%'",
         {},
         false,
         4,
         all},
    };
    const struct {
        const char* what;
        ULONG kinds;
        const std::vector<ShapeRecord>* records;
        const char* grids;
    } layers[] = {{"streets", kLineAndArea, &streets, "gsize1 = 0.004, gsize2 = 0.05"},
                  {"first points of the streets", kPointsOnly, &points, "gsize1 = 0.01"}};
    for (const auto& kind : layers) {
        SCOPED_TRACE(kind.what);
        SearchLayer l;
        ASSERT_NO_FATAL_FAILURE(makeLayer(l, kBinary, kind.grids, *kind.records, kind.kinds));
        l.c->cache.max_cursors = 100;
        l.c->max_spatial_cursors_per_layer = 20;
        BufferPools pools(l.c.get());
        ASSERT_NO_FATAL_FAILURE(addBusinessRows());
        // Key sets of the session: set 5 holds the ids f % 4 == 1, set 8
        // those of f % 4 == 2.
        l.c->keyset_table = 1;
        l.c->session_id = 91;
        ASSERT_TRUE(raw("DROP TABLE IF EXISTS zel.keyset_91"));
        ASSERT_EQ(as(l.c, "CREATE TABLE keyset_91 (keyset_id INTEGER NOT NULL, lid INTEGER)"), 0);
        ASSERT_TRUE(raw("INSERT INTO zel.keyset_91 SELECT 5, shape FROM zel.roads WHERE "
                        "MOD(shape, 4) = 1 UNION ALL SELECT 8, shape FROM zel.roads WHERE "
                        "MOD(shape, 4) = 2"));
        const Filter f(l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
        for (const Form& form : forms) {
            SCOPED_TRACE(form.what);
            ASSERT_NO_FATAL_FAILURE(searchForm(l, form, f, kind.kinds == kPointsOnly));
        }
        EXPECT_EQ(DB_layer_drop_tables(l.c.get(), 1), 0);
    }
    ASSERT_TRUE(raw("DROP TABLE IF EXISTS zel.holders"));
    ASSERT_TRUE(raw("DROP TABLE IF EXISTS zel.keyset_91"));
}

// A query of a layer's stream that finds another table than the layer's
// missing (ORA-00942 from a table of its own condition, the layer not made
// again): the failure stands, and the layer's definition other streams of
// the connection hold stays as it was (the cache read again while an
// earlier slot was free put the layer into that one).
TEST(SpatialSearchForms, AMissingTableOfAQueryLeavesTheLayerOtherStreamsHold) {
    ORA_NEED_PG();
    const auto streets = censusStreets();
    SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(
        makeLayer(l, kBinary, "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0.5", streets));
    // A second layer read into the cache before the first, then dropped
    // from it: the slot before the first layer's is free.
    ASSERT_EQ(as(l.c, "CREATE TABLE roads2 (name NVARCHAR2(20), shape INTEGER)"), 0);
    ASSERT_EQ((layerRow(2, "ZEL", "ROADS2", "SHAPE", long(kBinary | kLineAndArea), 0, 0, "NULL",
                        "NULL, NULL")),
              0);
    db_remove_cached_layer(l.c.get(), 1);
    _ZE_LayerRecord* second = nullptr;
    ASSERT_EQ(DB_layer_get_info(l.c.get(), nullptr, 2, &second), 0);
    ASSERT_EQ(DB_layer_get_info(l.c.get(), nullptr, 1, &l.layer), 0);
    db_remove_cached_layer(l.c.get(), 2);
    double xy[3] = {0, 0, 0};
    SgCoordRefGetXY(l.layer->coordref, &xy[0], &xy[1], &xy[2]);

    Filter f(l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    const auto want = bruteForce(l, f, SM_AI, true, nullptr);
    SearchStream failing(l.c.get()), other(l.c.get());
    ASSERT_EQ(DB_stream_set_layer(failing.s, u"ROADS", l.c->session_user), 0);
    // The other stream is in the middle of its search when the query fails.
    ASSERT_EQ(other.start(f, SM_AI, true), 0);
    SHORT ind[1];
    LONG masks[1], row;
    ASSERT_EQ(DB_stream_fetch_row(other.s, 0, nullptr, ind, masks, &row), 0);
    std::set<int32_t> got = {int32_t(db_stream_search_feature(other.s)->fid)};

    failing.s->xerr.ext_error = 942;
    EXPECT_EQ(db_stream_layer_read_again(failing.s), 1);
    ASSERT_NE(other.s->layer, nullptr);
    EXPECT_EQ(other.s->layer->layer_id, 1);
    EXPECT_EQ(std::u16string(other.s->layer->table), u"ROADS");
    double now[3] = {0, 0, 0};
    SgCoordRefGetXY(other.s->layer->coordref, &now[0], &now[1], &now[2]);
    EXPECT_EQ(now[0], xy[0]);
    EXPECT_EQ(now[1], xy[1]);
    EXPECT_EQ(now[2], xy[2]);
    int rc = 0;
    while ((rc = DB_stream_fetch_row(other.s, 0, nullptr, ind, masks, &row)) == 0)
        got.insert(int32_t(db_stream_search_feature(other.s)->fid));
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(idsText(got), idsText(want));
    DB_stream_close(other.s, 1, 0);
    EXPECT_TRUE(raw("DROP TABLE IF EXISTS zel.roads2"));
}
