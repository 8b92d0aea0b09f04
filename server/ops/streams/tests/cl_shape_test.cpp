// Features through the client's streams: a layer created, the census
// streets loaded through insert streams with shapes, what the layer's
// feature table holds compared with the shapefile, the shapes read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "ClStreamFixture.h"
#include "ShapefileTestData.h"
#include "ZelTestProduct.h"
#include "zelconninfo.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zellogapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstorage.h"
#include "zelstreamapi.h"

namespace clshape {

const char16_t* const kTable = u"cl_streets";
const char16_t* const kColumn = u"shape";

// A filter of a layer's shapes whose envelopes meet the rectangle's (the
// rectangle shape is the caller's).
ZE_FILTER envelopeFilter(ZE_SHAPE rectangle, const char16_t* table = kTable,
                         const char16_t* column = kColumn) {
    ZE_FILTER f{};
    std::char_traits<char16_t>::copy(f.table, table, std::char_traits<char16_t>::length(table) + 1);
    std::char_traits<char16_t>::copy(f.column, column,
                                     std::char_traits<char16_t>::length(column) + 1);
    f.filter_type = ZE_SHAPE_FILTER;
    f.shape = rectangle;
    f.method = SM_ENVP;
    f.truth = TRUE;
    return f;
}

class ClShape : public ClStreamFixture {
  protected:
    LONG bufferBytes() const override { return 65536; }

    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        streets_ = shptest::readShapes(shptest::fixture("streets/tl_2024_30059_addrfeat.shp"));
        ASSERT_EQ(streets_.size(), 666u);
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        ASSERT_NO_FATAL_FAILURE(makeLayer());
    }

    // The table (an id column) and its layer of lines, made afresh (with
    // its minimum feature id when one is given).
    void makeLayer(ULONG minimum_id = 0) {
        ZE_layer_deleteW(c_, kTable, kColumn);
        ZE_table_deleteW(c_, kTable);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c_, kTable, 1, defs, nullptr), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        const ZE_ENVELOPE montana{-116.05, 44.35, -104.04, 49.0};
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, kTable, kColumn), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x40000), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.05, 0, 0), 0);
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &montana), 0);
        if (minimum_id > 0) {
            EXPECT_EQ(ZE_layerinfo_set_minimum_id(l, minimum_id), 0);
        }
        ASSERT_EQ(ZE_layer_create(c_, l, 0, 0), 0);
        ZE_layerinfo_free(l);
        ZE_LAYERINFO back = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &back), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, kTable, kColumn, back), 0);
        ZE_layerinfo_get_id(back, &layerId_);
        ZE_layerinfo_free(back);
    }

    void TearDown() override {
        if (c_ != nullptr) {
            ZE_layer_deleteW(c_, kTable, kColumn);
            ZE_table_deleteW(c_, kTable);
        }
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClStreamFixture::TearDown();
    }

    // The street as the client's shape.
    ZE_SHAPE shapeOf(const shptest::Shape& street) {
        ZE_SHAPE s = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
        std::vector<ZE_POINT> pts;
        for (const SG_POINT& p : street.points)
            pts.push_back(ZE_POINT{p.x, p.y});
        std::vector<LONG> parts(street.parts.begin(), street.parts.end());
        EXPECT_EQ(ZE_shape_generate_line(static_cast<LONG>(pts.size()),
                                         static_cast<LONG>(parts.size()), parts.data(), pts.data(),
                                         nullptr, nullptr, s),
                  0);
        return s;
    }

    // Streets [from, to) written through one insert stream: buffered or one
    // row per command. Street i gets id i + 1.
    void load(size_t from, size_t to, bool buffered, ZE_CONNECTION c = nullptr) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c != nullptr ? c : c_, &s), 0);
        const WCHAR* cols[] = {u"ID", kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
        if (buffered) {
            ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
        }
        for (size_t i = from; i < to; ++i) {
            ZE_SHAPE shape = shapeOf(streets_[i]);
            LONG id = static_cast<LONG>(i + 1);
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 2, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << "street " << i;
            ZE_shape_free(shape);
        }
        if (buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
    }

    // A query of the table reads streets [0, count) back, each street's
    // shape equal to the one loaded.
    void expectReadBack(size_t count) {
        ZE_STREAM q = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &q), 0);
        const WCHAR* cols[] = {u"ID", kColumn};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ASSERT_EQ(ZE_stream_queryW(q, 2, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_execute(q), 0);
        ZE_SHAPE back = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &back), 0);
        std::vector<bool> seen(count, false);
        int rc = 0;
        while ((rc = ZE_stream_fetch(q)) == 0) {
            LONG id = 0;
            ASSERT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            ASSERT_GE(id, 1);
            ASSERT_LE(id, static_cast<LONG>(count));
            ASSERT_EQ(ZE_stream_get_shape(q, 2, back), 0) << "street " << id;
            ZE_SHAPE want = shapeOf(streets_[static_cast<size_t>(id - 1)]);
            EXPECT_TRUE(ZE_shape_is_equal(want, back)) << "street " << id;
            ZE_shape_free(want);
            seen[static_cast<size_t>(id - 1)] = true;
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        ZE_shape_free(back);
        EXPECT_EQ(ZE_stream_free(q), 0);
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i]) << "street " << i << " not read back";
    }

    // The column of the business table that names a row's feature: the
    // shape column, which holds the feature id; a DB2 layer keeps the shape
    // in the row and its feature id is the row id of the table's
    // registration.
    std::string fidColumn() {
        if (!zelproduct::onDb2())
            return "shape";
        return zelclient::value("SELECT lower(rowid_column) FROM zel.table_registry WHERE "
                                "table_name = 'CL_STREETS'");
    }
    // The stored features, "id|fid|points|minx|miny|maxx|maxy" by business
    // row: the rows of the feature table; on DB2 the shapes in the rows.
    std::vector<std::string> featureRows() {
        if (!zelproduct::onDb2())
            return zelclient::rows(
                "SELECT b.id, f.fid, f.numofpts, f.eminx, f.eminy, f.emaxx, f.emaxy FROM "
                "zel.cl_streets b JOIN zel.f" +
                std::to_string(layerId_) + " f ON f.fid = b.shape ORDER BY b.id");
        return zelclient::rows("SELECT b.id, b." + fidColumn() +
                               ", (b.shape).numpts, (b.shape).minx, (b.shape).miny, "
                               "(b.shape).maxx, (b.shape).maxy FROM zel.cl_streets b WHERE "
                               "b.shape IS NOT NULL ORDER BY b.id");
    }
    // The ids of a block a server draws: ten on the Oracle layer (its
    // sequence's step); a DB2 server draws its row ids, which are the
    // feature ids there, 400 at a time.
    static long blockOfIds() { return zelproduct::onDb2() ? 400 : 10; }
    // The number of features the layer stores.
    std::string featureCount() {
        if (!zelproduct::onDb2())
            return zelclient::value("SELECT count(*) FROM zel.f" + std::to_string(layerId_));
        return zelclient::value("SELECT count(shape) FROM zel.cl_streets");
    }

    std::vector<shptest::Shape> streets_;
    ZE_COORDREF ref_ = nullptr;
    LONG layerId_ = 0;
};

// Feature ids of a layer that two connections fill in turns: each server
// hands out the ids of the blocks it drew from the layer's sequence, ten a
// block (the first connection 1-10, the second 11-20, the first's next
// 21-30), so no id is taken twice. The layer made again on the table starts
// at its minimum id again, for either connection, and a connection that
// filled the old layer writes its rows into the new one.
TEST_F(ClShape, TwoConnectionsTakeDistinctFeatureIdsInBlocksOfTheSequence) {
    // The other connection's server reads the change stamps once an hour:
    // it learns of the layers made again below only from what it finds.
    const std::vector<std::string> interval =
        zelclient::rows("SELECT num_prop_value FROM zel.server_config WHERE prop_name = "
                        "'TLMINTERVAL'");
    ASSERT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'TLMINTERVAL'"));
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.server_config VALUES ('TLMINTERVAL', NULL, 3600)"));
    ZE_CONNECTION other = connect();
    EXPECT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'TLMINTERVAL'"));
    if (!interval.empty()) {
        EXPECT_TRUE(zelclient::raw("INSERT INTO zel.server_config VALUES ('TLMINTERVAL', NULL, " +
                                   interval[0] + ")"));
    }
    ASSERT_NE(other, nullptr);
    auto ids = [](long from, long to) {
        std::vector<long> out;
        for (long v = from; v <= to; ++v)
            out.push_back(v);
        return out;
    };
    // Street i has row id i + 1.
    auto fidsOf = [&](size_t from, size_t to) {
        std::vector<long> out;
        for (const std::string& r : zelclient::rows(
                 "SELECT " + fidColumn() + " FROM zel.cl_streets WHERE id > " +
                 std::to_string(from) + " AND id <= " + std::to_string(to) + " ORDER BY id"))
            out.push_back(std::strtol(r.c_str(), nullptr, 10));
        return out;
    };
    const long block = blockOfIds();
    struct Turn {
        bool first; // the fixture's connection, else the other
        size_t from, to;
        bool buffered;
        std::vector<long> want;
    };
    // The first connection's third turn: the rest of its first block, then
    // the start of the third block.
    std::vector<long> third = ids(4, std::min(block, 12L));
    for (long v : ids(2 * block + 1, 2 * block + 12 - std::min(block, 12L)))
        third.push_back(v);
    const Turn turns[] = {
        {true, 0, 3, false, ids(1, 3)},
        {false, 100, 103, true, ids(block + 1, block + 3)},
        {true, 3, 12, true, third},
        {false, 103, 105, false, ids(block + 4, block + 5)},
    };
    for (const Turn& t : turns) {
        ASSERT_NO_FATAL_FAILURE(load(t.from, t.to, t.buffered, t.first ? c_ : other));
    }
    std::set<long> distinct;
    for (const Turn& t : turns) {
        EXPECT_EQ(fidsOf(t.from, t.to), t.want) << "streets from " << t.from;
        for (long f : fidsOf(t.from, t.to))
            distinct.insert(f);
    }
    EXPECT_EQ(distinct.size(), 17u);

    // The layer made again by this connection twice within one second, the
    // other connection (which filled the old layer and keeps its definition
    // until it next reads the stamps) writing into each at once: it finds
    // the old feature table gone and reads the layer again, so its rows
    // land in the last layer, and both start from its minimum id.
    ASSERT_NO_FATAL_FAILURE(makeLayer());
    ASSERT_NO_FATAL_FAILURE(load(0, 2, false, other));
    const LONG old_layer = layerId_;
    ASSERT_NO_FATAL_FAILURE(makeLayer());
    ASSERT_NE(layerId_, old_layer);
    ASSERT_NO_FATAL_FAILURE(load(0, 2, false, other));
    ASSERT_NO_FATAL_FAILURE(load(2, 3, false));
    EXPECT_EQ(fidsOf(0, 3), (std::vector<long>{1, 2, block + 1}));
    ZE_connection_free(other);
    // The rows are the new layer's: read back, and found by a search of it.
    ASSERT_NO_FATAL_FAILURE(expectReadBack(3));
    ZE_SHAPE box = nullptr;
    ASSERT_EQ(ZE_shape_create(ref_, &box), 0);
    const ZE_ENVELOPE montana{-116.05, 44.35, -104.04, 49.0};
    ASSERT_EQ(ZE_shape_generate_rectangle(&montana, box), 0);
    const ZE_FILTER f = envelopeFilter(box);
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    const WCHAR* cols[] = {u"ID"};
    WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(q, 1, cols, &construct), 0);
    ASSERT_EQ(ZE_stream_set_spatial_constraintsW(q, 2, FALSE, 1, &f), 0);
    ASSERT_EQ(ZE_stream_execute(q), 0);
    std::set<LONG> found;
    int rc = 0;
    while ((rc = ZE_stream_fetch(q)) == 0) {
        LONG id = 0;
        ASSERT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
        found.insert(id);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(found, (std::set<LONG>{1, 2, 3}));
    EXPECT_EQ(ZE_stream_free(q), 0);
    ZE_shape_free(box);
    EXPECT_EQ(featureCount(), "3");
}

// Rows of the layer deleted by their row ids and through a delete stream
// go with their shapes: a search of the whole state finds exactly the
// streets that stay, and the layer's extent is theirs.
TEST_F(ClShape, RowsDeletedByIdOrByAStreamLeaveTheSearchTheStreetsThatStay) {
    ASSERT_NO_FATAL_FAILURE(load(0, 60, false));
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c_, kTable, reg), 0);
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_USER), 0);
    const int registered = ZE_registration_alter(c_, reg);
    ZE_reginfo_free(reg);
    ASSERT_EQ(registered, 0);
    std::set<LONG> left;
    for (LONG id = 1; id <= 60; ++id)
        left.insert(id);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    for (LONG id : {5, 17, 60}) {
        EXPECT_EQ(ZE_stream_delete_rowW(s, kTable, id), 0) << id;
        left.erase(id);
    }
    EXPECT_EQ(ZE_stream_delete_rowW(s, kTable, 5), -22);
    ASSERT_EQ(ZE_stream_delete_tableW(s, kTable, u"ID > 40 AND ID < 50"), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    for (LONG id = 41; id < 50; ++id)
        left.erase(id);
    EXPECT_EQ(ZE_stream_free(s), 0);

    ZE_SHAPE box = nullptr;
    ASSERT_EQ(ZE_shape_create(ref_, &box), 0);
    const ZE_ENVELOPE montana{-116.05, 44.35, -104.04, 49.0};
    ASSERT_EQ(ZE_shape_generate_rectangle(&montana, box), 0);
    const ZE_FILTER f = envelopeFilter(box);
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    const WCHAR* cols[] = {u"ID"};
    WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(q, 1, cols, &construct), 0);
    ASSERT_EQ(ZE_stream_set_spatial_constraintsW(q, 2, FALSE, 1, &f), 0);
    ASSERT_EQ(ZE_stream_execute(q), 0);
    std::set<LONG> found;
    int rc = 0;
    while ((rc = ZE_stream_fetch(q)) == 0) {
        LONG id = 0;
        ASSERT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
        found.insert(id);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(found, left);
    EXPECT_EQ(ZE_stream_free(q), 0);
    ZE_shape_free(box);
    // The extent of the shapes the layer holds now.
    double want[4] = {1e300, 1e300, -1e300, -1e300};
    for (LONG id : left) {
        const double* e = streets_[static_cast<size_t>(id - 1)].env;
        for (int k = 0; k < 2; ++k) {
            want[k] = std::min(want[k], e[k]);
            want[k + 2] = std::max(want[k + 2], e[k + 2]);
        }
    }
    ZE_ENVELOPE e{};
    LFLOAT minz = -1, maxz = -1;
    ASSERT_EQ(ZE_layer_calculate_extentW(c_, kTable, kColumn, FALSE, &e, &minz, &maxz, &construct),
              0);
    EXPECT_NEAR(e.minx, want[0], 1e-6);
    EXPECT_NEAR(e.miny, want[1], 1e-6);
    EXPECT_NEAR(e.maxx, want[2], 1e-6);
    EXPECT_NEAR(e.maxy, want[3], 1e-6);
}

// An emptied layer hands out its ids from its minimum id again, to the
// connection that emptied it and to another that held a block of the old
// ids; the rows loaded after the emptying are the layer's only features.
TEST_F(ClShape, AnEmptiedLayerStartsItsFeatureIdsAgain) {
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    ASSERT_NO_FATAL_FAILURE(load(0, 3, false));
    ASSERT_NO_FATAL_FAILURE(load(3, 4, true, other));
    const std::string fids = "SELECT string_agg(" + fidColumn() +
                             "::text, ',' ORDER BY id) FROM zel.cl_streets "
                             "WHERE shape IS NOT NULL";
    const std::string next = std::to_string(blockOfIds() + 1);
    EXPECT_EQ(zelclient::value(fids), "1,2,3," + next);
    ASSERT_EQ(ZE_layer_truncateW(c_, kTable, kColumn), 0);
    EXPECT_EQ(zelclient::value(fids), "");
    ASSERT_NO_FATAL_FAILURE(load(4, 6, false));
    ASSERT_NO_FATAL_FAILURE(load(6, 7, true, other));
    // A DB2 layer's feature ids are its table's row ids: the rows the
    // emptied layer keeps (their shapes gone) hold theirs, and each server
    // goes on in the block of row ids it holds.
    const std::string again =
        zelproduct::onDb2() ? "4,5," + std::to_string(blockOfIds() + 2) : "1,2," + next;
    // The features the layer stores, by the business rows that name them.
    const std::string stored =
        zelproduct::onDb2()
            ? "SELECT string_agg(b." + fidColumn() +
                  "::text, ',' ORDER BY b.id) FROM zel.cl_streets b WHERE b.shape IS NOT NULL"
            : "SELECT string_agg(b.shape::text, ',' ORDER BY b.id) FROM zel.cl_streets b JOIN "
              "zel.f" +
                  std::to_string(layerId_) + " f ON f.fid = b.shape";
    EXPECT_EQ(zelclient::value(stored), again);
    ZE_connection_free(other);
}

// A layer's minimum id changed: refused (the definition keeps its own) while
// a feature has an id at or above the new one; taken otherwise, every
// connection's ids then going on from it.
TEST_F(ClShape, ANewMinimumIdHoldsWhenNoFeatureReachesIt) {
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    ASSERT_NO_FATAL_FAILURE(load(0, 3, false));
    ASSERT_NO_FATAL_FAILURE(load(3, 4, false, other));
    auto alterMinimum = [&](ULONG minimum) {
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, kTable, kColumn, l), 0);
        ASSERT_EQ(ZE_layerinfo_set_minimum_id(l, minimum), 0);
        EXPECT_EQ(ZE_layer_alter(c_, l), 0);
        ZE_layerinfo_free(l);
    };
    auto minimum = [&] {
        return zelclient::value("SELECT minimum_id FROM zel.layers WHERE layer_id = " +
                                std::to_string(layerId_));
    };
    const std::string fids =
        "SELECT string_agg(" + fidColumn() + "::text, ',' ORDER BY id) FROM zel.cl_streets";
    // The numbers in blocks b of ids (ten on the Oracle layer): k * b + d.
    struct Case {
        long k, d; // the minimum asked for
        long stored_k, stored_d;
        size_t from;           // streets [from, from + 2): this connection, then the other
        long first_k, first_d; // the ids the two rows take: first, and one block on
    };
    // Any change of the definition gives up the blocks held: each connection
    // then draws a block of its own.
    const Case cases[] = {
        {1, 1, 0, 1, 4, 2, 1},  // feature b + 1 reaches it
        {3, 2, 3, 2, 6, 3, 2},  // above feature 3b + 1
        {4, 0, 3, 2, 8, 5, 2},  // feature 4b + 2 reaches it
        {0, 5, 3, 2, 10, 7, 2}, // lower, below features
    };
    // A DB2 layer's feature ids are its table's row ids, which each server
    // draws in blocks from the registration's generator; a change of the
    // layer's definition leaves the generator and the blocks held as they
    // are: the two connections go on in their blocks (4, 5, ... and b + 2,
    // b + 3, ...), and the minimum is kept by the same rule.
    const bool db2 = zelproduct::onDb2();
    const long db2_stored[] = {1, 3 * blockOfIds() + 2, 4 * blockOfIds(), 4 * blockOfIds()};
    const long b = blockOfIds();
    std::string ids = "1,2,3," + std::to_string(b + 1);
    for (const Case& k : cases) {
        const size_t i = static_cast<size_t>(&k - cases);
        const long asked = k.k * b + k.d;
        ASSERT_NO_FATAL_FAILURE(alterMinimum(static_cast<ULONG>(asked)));
        EXPECT_EQ(minimum(), std::to_string(db2 ? db2_stored[i] : k.stored_k * b + k.stored_d))
            << "minimum " << asked;
        ASSERT_NO_FATAL_FAILURE(load(k.from, k.from + 1, false));
        ASSERT_NO_FATAL_FAILURE(load(k.from + 1, k.from + 2, false, other));
        const long first = db2 ? static_cast<long>(4 + i) : k.first_k * b + k.first_d;
        ids +=
            "," + std::to_string(first) + "," + std::to_string(db2 ? b + 2 + long(i) : first + b);
        EXPECT_EQ(zelclient::value(fids), ids) << "minimum " << asked;
    }
    ZE_connection_free(other);
}

// A layer whose feature-id sequence has gone gets it again when an insert
// stream is set up on it, before any row is written: it starts after the
// last id in use, the larger of the largest feature id and the layer's
// minimum id less one, and the stream's first row takes that id.
TEST_F(ClShape, AnInsertStreamMakesAMissingSequenceAfterTheIdsInUse) {
    struct Case {
        ULONG minimum; // 0: the default
        size_t loaded; // streets loaded before the sequence goes
        const char* start;
    };
    const Case cases[] = {
        {0, 3, "4"},   // after the largest feature id
        {50, 0, "50"}, // an empty layer: at its minimum id
        {50, 3, "53"}, // features from the minimum id on
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("minimum " + std::to_string(k.minimum) + ", " + std::to_string(k.loaded) +
                     " streets");
        ASSERT_NO_FATAL_FAILURE(makeLayer(k.minimum));
        ASSERT_NO_FATAL_FAILURE(load(0, k.loaded, false));
        // The layer's id generator: the Oracle layer's sequence I<layer id>;
        // on DB2 the row-id generator (id type 2) of the table's
        // registration, in its generator table I<registration id>, whose
        // base row keeps the first id.
        const bool db2 = zelproduct::onDb2();
        const std::string sequence =
            "i" + (db2 ? zelclient::value("SELECT registration_id FROM zel.table_registry WHERE "
                                          "table_name = 'CL_STREETS'")
                       : std::to_string(layerId_));
        const std::string start =
            db2 ? "SELECT base_id FROM zel." + sequence + " WHERE id_type = 2 AND num_ids = -1"
                : "SELECT start_value FROM pg_sequences WHERE schemaname = 'zel' "
                  "AND sequencename = '" +
                      sequence + "'";
        ASSERT_TRUE(zelclient::raw(db2 ? "DELETE FROM zel." + sequence + " WHERE id_type = 2"
                                       : "DROP SEQUENCE zel." + sequence));
        ASSERT_TRUE(zelclient::rows(start).empty());
        // Another connection's server holds no ids of the layer.
        ZE_CONNECTION other = connect();
        ASSERT_NE(other, nullptr);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(other, &s), 0);
        const WCHAR* cols[] = {u"ID", kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
        EXPECT_EQ(zelclient::rows(start), (std::vector<std::string>{k.start}));
        ZE_SHAPE shape = shapeOf(streets_[20]);
        LONG id = 21;
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_shape(s, 2, shape), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ZE_shape_free(shape);
        ASSERT_EQ(ZE_stream_free(s), 0);
        ZE_connection_free(other);
        EXPECT_EQ(zelclient::rows("SELECT " + fidColumn() + " FROM zel.cl_streets WHERE id = 21"),
                  (std::vector<std::string>{k.start}));
    }
}

// The ids of the rows of a table whose shapes' envelopes meet the box, as a
// search through a query stream finds them.
std::set<LONG> idsInBox(ZE_CONNECTION c, ZE_COORDREF ref, const char16_t* table,
                        const char16_t* column, const ZE_ENVELOPE& box) {
    ZE_SHAPE rect = nullptr;
    EXPECT_EQ(ZE_shape_create(ref, &rect), 0);
    EXPECT_EQ(ZE_shape_generate_rectangle(&box, rect), 0);
    const ZE_FILTER f = envelopeFilter(rect, table, column);
    ZE_STREAM q = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &q), 0);
    const std::set<LONG> found = idsUnderFilter(q, table, f);
    ZE_shape_free(rect);
    return found;
}

// A view of the streets' table that shows their shape column carries a
// view layer, defined over the streets' layer: its box searches find the
// streets whose envelopes meet the box, as the table's searches do, also
// after the streets' layer takes a new grid. Removing the view's layer leaves the streets' layer
// whole; removing the streets' layer removes the view layer built on it and
// the streets' own feature and index tables.
TEST_F(ClShape, AViewOfTheShapeColumnCarriesALayerThatGoesWithItsSource) {
    const char16_t* const kView = u"cl_streets_v";
    auto dropView = [&] {
        ZE_table_deleteW(c_, kView);
        zelclient::raw("DROP VIEW IF EXISTS zel.cl_streets_v");
    };
    dropView();
    const size_t count = 120;
    ASSERT_NO_FATAL_FAILURE(load(0, count, true));
    auto makeView = [&]() -> LONG {
        WCHAR* columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"SHAPE")};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        EXPECT_EQ(ZE_table_create_viewW(c_, kView, 2, 2, columns, columns, &construct), 0);
        const std::vector<std::string> row =
            zelclient::rows("SELECT layer_id || ',' || base_layer_id || ',' || "
                            "(eflags::bigint & 536870912 <> 0)::text FROM zel.layers WHERE "
                            "table_name = 'CL_STREETS_V'");
        EXPECT_EQ(row.size(), 1u);
        if (row.size() != 1)
            return 0;
        const LONG id = std::strtol(row[0].c_str(), nullptr, 10);
        EXPECT_EQ(row[0], std::to_string(id) + "," + std::to_string(layerId_) + ",true");
        return id;
    };
    // The view layer's own feature and index tables: views over the
    // streets' on Oracle; a DB2 view layer reads the view itself and has
    // none.
    const std::string ownTables = zelproduct::onDb2() ? "0" : "2";
    auto viewTables = [](LONG id) {
        return zelclient::value("SELECT count(*) FROM pg_views WHERE schemaname = 'zel' AND "
                                "viewname IN ('f" +
                                std::to_string(id) + "', 's" + std::to_string(id) + "')");
    };
    auto describes = [&](const char16_t* table) {
        ZE_LAYERINFO l = nullptr;
        EXPECT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        const int rc = ZE_layer_get_infoW(c_, table, u"SHAPE", l);
        ZE_layerinfo_free(l);
        return rc;
    };
    LONG view = makeView();
    ASSERT_GT(view, 0);
    EXPECT_EQ(viewTables(view), ownTables);
    EXPECT_EQ(describes(kView), 0);

    // The boxes: the streets' whole extent, its south-west quarter and a
    // narrow strip across it.
    ZE_ENVELOPE all{1e9, 1e9, -1e9, -1e9};
    std::vector<ZE_ENVELOPE> envelopes;
    for (size_t i = 0; i < count; ++i) {
        ZE_ENVELOPE e{1e9, 1e9, -1e9, -1e9};
        for (const SG_POINT& p : streets_[i].points) {
            e.minx = std::min(e.minx, p.x);
            e.miny = std::min(e.miny, p.y);
            e.maxx = std::max(e.maxx, p.x);
            e.maxy = std::max(e.maxy, p.y);
        }
        envelopes.push_back(e);
        all = {std::min(all.minx, e.minx), std::min(all.miny, e.miny), std::max(all.maxx, e.maxx),
               std::max(all.maxy, e.maxy)};
    }
    const double w = all.maxx - all.minx, h = all.maxy - all.miny;
    const ZE_ENVELOPE boxes[] = {
        {all.minx - 0.01, all.miny - 0.01, all.maxx + 0.01, all.maxy + 0.01},
        {all.minx - 0.01, all.miny - 0.01, all.minx + w * 0.5003, all.miny + h * 0.5007},
        {all.minx + w * 0.3001, all.miny - 0.01, all.minx + w * 0.3502, all.maxy + 0.01},
    };
    auto searchBoth = [&] {
        for (const ZE_ENVELOPE& box : boxes) {
            std::set<LONG> want;
            for (size_t i = 0; i < count; ++i) {
                const ZE_ENVELOPE& e = envelopes[i];
                if (e.minx <= box.maxx && box.minx <= e.maxx && e.miny <= box.maxy &&
                    box.miny <= e.maxy)
                    want.insert(static_cast<LONG>(i + 1));
            }
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(idsInBox(c_, ref_, kView, u"SHAPE", box), want);
            EXPECT_EQ(idsInBox(c_, ref_, kTable, kColumn, box), want);
        }
    };
    ASSERT_NO_FATAL_FAILURE(searchBoth());

    // The streets' layer altered to cells four times as wide: the view
    // layer takes its grid, and its searches still find the same streets.
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, kTable, kColumn, l), 0);
    ASSERT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.2, 0, 0), 0);
    EXPECT_EQ(ZE_layer_alter(c_, l), 0);
    ZE_layerinfo_free(l);
    if (zelproduct::onDb2()) {
        // The DB2 layers keep their grids with their spatial indexes: read
        // through the layers' descriptions.
        for (const char16_t* table : {kView, kTable}) {
            ZE_LAYERINFO g = nullptr;
            ASSERT_EQ(ZE_layerinfo_create(nullptr, &g), 0);
            EXPECT_EQ(ZE_layer_get_infoW(c_, table, u"SHAPE", g), 0);
            LFLOAT g1 = 0, g2 = 0, g3 = 0;
            EXPECT_EQ(ZE_layerinfo_get_grid_sizes(g, &g1, &g2, &g3), 0);
            EXPECT_DOUBLE_EQ(g1, 0.2);
            ZE_layerinfo_free(g);
        }
    } else {
        EXPECT_EQ(zelclient::value("SELECT string_agg(DISTINCT gsize1::text, ',') FROM zel.layers "
                                   "WHERE layer_id IN (" +
                                   std::to_string(view) + ", " + std::to_string(layerId_) + ")"),
                  "0.2");
    }
    ASSERT_NO_FATAL_FAILURE(searchBoth());

    // The view's layer removed: the streets' layer keeps its features.
    ASSERT_EQ(ZE_layer_deleteW(c_, kView, u"SHAPE"), 0);
    EXPECT_EQ(describes(kView), ZE_LAYER_NOT_FOUND);
    EXPECT_EQ(viewTables(view), "0");
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.layers WHERE layer_id = " +
                               std::to_string(view)),
              "0");
    EXPECT_EQ(describes(kTable), 0);
    EXPECT_EQ(idsInBox(c_, ref_, kTable, kColumn, boxes[0]).size(), count);

    // The view made again carries a new view layer, removed with the
    // streets' layer.
    dropView();
    view = makeView();
    ASSERT_GT(view, 0);
    EXPECT_EQ(viewTables(view), ownTables);
    ASSERT_EQ(ZE_layer_deleteW(c_, kTable, kColumn), 0);
    EXPECT_EQ(describes(kView), ZE_LAYER_NOT_FOUND);
    EXPECT_EQ(viewTables(view), "0");
    // The streets' own feature and index tables go too, though the view
    // layer's views stood on them.
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND "
                               "tablename IN ('f" +
                               std::to_string(layerId_) + "', 's" + std::to_string(layerId_) +
                               "')"),
              "0");
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.layers WHERE layer_id IN (" +
                               std::to_string(view) + ", " + std::to_string(layerId_) + ")"),
              "0");
    dropView();
}

// The streets loaded in both write modes: every business row names its own
// feature, whose row holds the street's point count and envelope (to the
// layer's resolution); the feature ids are the layer's first ones; a query
// of the table reads every street back equal to the one loaded.
TEST_F(ClShape, StreetsLoadedThroughInsertStreamsLandAsTheLayersFeatures) {
    load(0, 40, false);
    load(40, streets_.size(), true);
    std::vector<std::string> got = featureRows();
    ASSERT_EQ(got.size(), streets_.size());
    std::vector<bool> fids(streets_.size() + 1, false);
    for (size_t i = 0; i < got.size(); ++i) {
        long id = 0, fid = 0, n = 0;
        double e[4] = {0, 0, 0, 0};
        ASSERT_EQ(std::sscanf(got[i].c_str(), "%ld|%ld|%ld|%lf|%lf|%lf|%lf", &id, &fid, &n, &e[0],
                              &e[1], &e[2], &e[3]),
                  7)
            << got[i];
        ASSERT_EQ(id, static_cast<long>(i + 1));
        ASSERT_GE(fid, 1);
        ASSERT_LE(fid, static_cast<long>(streets_.size()));
        EXPECT_FALSE(fids[static_cast<size_t>(fid)]) << "feature id " << fid << " twice";
        fids[static_cast<size_t>(fid)] = true;
        const shptest::Shape& want = streets_[i];
        EXPECT_EQ(n, static_cast<long>(want.points.size())) << "street " << i;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(e[k], want.env[k], 1e-6) << "street " << i << " bound " << k;
    }
    // Read back through a query stream.
    expectReadBack(streets_.size());
    // Grid rows for every feature (a DB2 layer's index is the database's
    // own over the rows).
    if (!zelproduct::onDb2()) {
        EXPECT_EQ(
            zelclient::value("SELECT count(DISTINCT sp_fid) FROM zel.s" + std::to_string(layerId_)),
            std::to_string(streets_.size()));
    }
}

// A table whose row ids the engine keeps, filled through an insert stream
// that names only the shape column: the server adds the row-id column to
// the insert, and each row, buffered or not, gets an id of its own.
TEST_F(ClShape, AnInsertThatNamesNoEngineRowIdColumnGetsTheEnginesIds) {
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c_, kTable, reg), 0);
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
    const int registered = ZE_registration_alter(c_, reg);
    ZE_reginfo_free(reg);
    ASSERT_EQ(registered, 0);
    for (bool buffered : {false, true}) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 1, cols), 0);
        if (buffered) {
            ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
        }
        for (size_t i = 0; i < 3; ++i) {
            ZE_SHAPE shape = shapeOf(streets_[i]);
            ASSERT_EQ(ZE_stream_set_shape(s, 1, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << "street " << i;
            ZE_shape_free(shape);
        }
        if (buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
    }
    EXPECT_EQ(zelclient::value("SELECT count(*), count(DISTINCT id), min(id) > 0 FROM "
                               "zel.cl_streets"),
              "6|6|t");
}

// Edits that reach outside a layer's extent grow it when their stream is
// closed or freed, in both write modes: the definition then holds the
// stored extent joined with every street written, for the connection that
// wrote and for another one.
TEST_F(ClShape, EditsOutsideTheLayersExtentGrowItWhenTheirStreamEnds) {
    // The layer's extent: the first street's alone.
    const double* e0 = streets_[0].env;
    {
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, kTable, kColumn, l), 0);
        const ZE_ENVELOPE first{e0[0], e0[1], e0[2], e0[3]};
        ASSERT_EQ(ZE_layerinfo_set_envelope(l, &first), 0);
        ASSERT_EQ(ZE_layer_alter(c_, l), 0);
        ZE_layerinfo_free(l);
    }
    auto described = [&](ZE_CONNECTION c) {
        ZE_ENVELOPE e{0, 0, 0, 0};
        ZE_LAYERINFO l = nullptr;
        EXPECT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        EXPECT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, l), 0);
        EXPECT_EQ(ZE_layerinfo_get_envelope(l, &e), 0);
        ZE_layerinfo_free(l);
        return e;
    };
    // The streets [0, to) joined.
    auto expectJoined = [&](const ZE_ENVELOPE& got, size_t to, const char* what) {
        double want[4] = {e0[0], e0[1], e0[2], e0[3]};
        for (size_t i = 0; i < to; ++i) {
            want[0] = std::min(want[0], streets_[i].env[0]);
            want[1] = std::min(want[1], streets_[i].env[1]);
            want[2] = std::max(want[2], streets_[i].env[2]);
            want[3] = std::max(want[3], streets_[i].env[3]);
        }
        EXPECT_NEAR(got.minx, want[0], 1e-6) << what;
        EXPECT_NEAR(got.miny, want[1], 1e-6) << what;
        EXPECT_NEAR(got.maxx, want[2], 1e-6) << what;
        EXPECT_NEAR(got.maxy, want[3], 1e-6) << what;
    };
    ASSERT_NO_FATAL_FAILURE(expectJoined(described(c_), 1, "before"));
    struct Case {
        size_t from, to;
        bool buffered, closed; // closed: the close grows it, before the free
        const char* what;
    };
    const Case cases[] = {
        {0, 40, false, false, "one row a command, freed"},
        {40, 200, true, false, "buffered, freed"},
        {200, 400, false, true, "one row a command, closed"},
        {400, 666, true, true, "buffered, closed"},
    };
    for (const Case& k : cases) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
        ASSERT_EQ(ZE_stream_set_write_mode(s, k.buffered ? TRUE : FALSE), 0);
        for (size_t i = k.from; i < k.to; ++i) {
            ZE_SHAPE shape = shapeOf(streets_[i]);
            LONG id = static_cast<LONG>(i + 1);
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 2, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << k.what << ", street " << i;
            ZE_shape_free(shape);
        }
        if (k.closed) {
            ASSERT_EQ(ZE_stream_close(s, FALSE), 0) << k.what;
            expectJoined(described(c_), k.to, k.what);
        }
        ASSERT_EQ(ZE_stream_free(s), 0) << k.what;
        expectJoined(described(c_), k.to, k.what);
    }
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    expectJoined(described(other), streets_.size(), "another connection");
    ZE_connection_free(other);
}

} // namespace clshape

namespace clshape {

// Shapes the column cannot take are refused by the set call, before
// anything is sent; the row then goes with the column as it was.
TEST_F(ClShape, ShapesTheColumnCannotTakeAreRefusedBeforeTheyAreSent) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"ID", kColumn};
    ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
    ZE_COORDREF other = nullptr;
    ASSERT_EQ(ZE_coordref_create(&other), 0);
    ASSERT_EQ(ZE_coordref_set_xy(other, -200, -200, 1000), 0);
    const ZE_POINT at{-110.5, 46.5};
    struct Case {
        const char* what;
        ZE_COORDREF ref;
        bool point;
        int code;
    };
    const Case cases[] = {
        {"another coordinate reference", other, false, -138},
        {"a point in a layer of lines", nullptr, true, -35},
    };
    for (const Case& k : cases) {
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(k.ref != nullptr ? k.ref : ref_, &shape), 0);
        if (k.point) {
            ASSERT_EQ(ZE_shape_generate_point(1, &at, nullptr, nullptr, shape), 0);
        } else {
            const ZE_POINT line[] = {{-110.5, 46.5}, {-110.4, 46.6}};
            ASSERT_EQ(ZE_shape_generate_line(2, 1, nullptr, line, nullptr, nullptr, shape), 0);
        }
        EXPECT_EQ(ZE_stream_set_shape(s, 2, shape), k.code) << k.what;
        ZE_shape_free(shape);
    }
    ZE_coordref_free(other);
    // A row with the column NULL still goes, and nothing else came in.
    LONG id = 7;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
    ASSERT_EQ(ZE_stream_set_shape(s, 2, nullptr), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(zelclient::value("SELECT count(*), count(shape) FROM zel.cl_streets"), "1|0");
    EXPECT_EQ(featureCount(), "0");
}

} // namespace clshape

namespace clshape {

// What a selection of streets should summarise to, from the shapefile.
struct Summary {
    long count = 0;
    long min_fid = 0, max_fid = 0, min_points = 0, max_points = 0;
    double env[4] = {1e300, 1e300, -1e300, -1e300};
};

// The envelope and statistics of what a log file, a where clause or both
// select: over the log file through the connection, and through a stream's
// query description; each equal to the brute-force summary of the streets
// the selection names in the shapefile. The stream is closed afterwards and
// takes its next query.
TEST_F(ClShape, EnvelopesAndStatisticsOfASelectionEqualTheStreetsItNames) {
    load(0, streets_.size(), true);
    // Street id -> feature id.
    std::vector<long> fidOf(streets_.size() + 1, 0);
    for (const std::string& r :
         zelclient::rows("SELECT id, " + fidColumn() + " FROM zel.cl_streets")) {
        long id = 0, fid = 0;
        ASSERT_EQ(std::sscanf(r.c_str(), "%ld|%ld", &id, &fid), 2);
        fidOf[static_cast<size_t>(id)] = fid;
    }
    auto summary = [&](bool (*in)(long)) {
        Summary s;
        for (long id = 1; id <= static_cast<long>(streets_.size()); ++id) {
            if (!in(id))
                continue;
            const shptest::Shape& street = streets_[static_cast<size_t>(id - 1)];
            const long fid = fidOf[static_cast<size_t>(id)];
            const long n = static_cast<long>(street.points.size());
            s.min_fid = s.count == 0 ? fid : std::min(s.min_fid, fid);
            s.max_fid = s.count == 0 ? fid : std::max(s.max_fid, fid);
            s.min_points = s.count == 0 ? n : std::min(s.min_points, n);
            s.max_points = s.count == 0 ? n : std::max(s.max_points, n);
            for (int k = 0; k < 2; ++k) {
                s.env[k] = std::min(s.env[k], street.env[k]);
                s.env[k + 2] = std::max(s.env[k + 2], street.env[k + 2]);
            }
            ++s.count;
        }
        return s;
    };

    // A log file of the layer with the feature ids of every third street.
    ZE_LOGINFO l = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l), 0);
    ASSERT_EQ(ZE_loginfo_set_nameW(l, u"CL_STREETS_THIRDS"), 0);
    ASSERT_EQ(ZE_loginfo_set_target_objectW(l, 2, kTable, kColumn), 0);
    ZE_log_deleteW(c_, u"CL_STREETS_THIRDS");
    ZE_LOG fd = 0;
    ASSERT_EQ(ZE_log_open_log(c_, l, 1, &fd), 0);
    std::vector<LONG> thirds;
    for (long id = 3; id <= static_cast<long>(streets_.size()); id += 3)
        thirds.push_back(static_cast<LONG>(fidOf[static_cast<size_t>(id)]));
    ASSERT_EQ(ZE_log_add_id_list(c_, fd, static_cast<LONG>(thirds.size()), thirds.data()), 0);
    ASSERT_EQ(ZE_log_close(c_, fd), 0);
    ZE_loginfo_free(l);

    // The middle of the streets' extent, as a box a stream's filter
    // searches with the results asked for (the rows go through a log file
    // of their own first).
    const Summary whole = summary([](long) { return true; });
    const double w = whole.env[2] - whole.env[0], hgt = whole.env[3] - whole.env[1];
    const ZE_ENVELOPE middle{whole.env[0] + w / 4, whole.env[1] + hgt / 4, whole.env[2] - w / 4,
                             whole.env[3] - hgt / 4};
    static const std::vector<shptest::Shape>* streets = nullptr;
    static ZE_ENVELOPE box{};
    streets = &streets_;
    box = middle;
    static const auto inBox = [](long id) {
        const double* e = (*streets)[static_cast<size_t>(id - 1)].env;
        return e[0] <= box.maxx && e[2] >= box.minx && e[1] <= box.maxy && e[3] >= box.miny;
    };
    struct Case {
        const char* what;
        const char16_t* log;
        const char16_t* where;
        bool (*in)(long);
        bool boxed; // a stream's filter selects too
    };
    const Case cases[] = {
        {"the log file", u"CL_STREETS_THIRDS", nullptr, [](long id) { return id % 3 == 0; }, false},
        {"the log file and a where clause", u"CL_STREETS_THIRDS", u"ID <= 300",
         [](long id) { return id % 3 == 0 && id <= 300; }, false},
        {"a where clause", nullptr, u"ID > 500", [](long id) { return id > 500; }, false},
        {"the whole layer", nullptr, nullptr, [](long) { return true; }, false},
        {"the log file within a box", u"CL_STREETS_THIRDS", nullptr,
         [](long id) { return id % 3 == 0 && inBox(id); }, true},
        {"the log file and a where clause within a box", u"CL_STREETS_THIRDS", u"ID <= 600",
         [](long id) { return id % 3 == 0 && id <= 600 && inBox(id); }, true},
        {"the layer within a box", nullptr, nullptr, [](long id) { return inBox(id); }, true},
    };
    // The rows a filter selects are logged by the table's row ids.
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c_, kTable, reg), 0);
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_USER), 0);
    const int registered = ZE_registration_alter(c_, reg);
    ZE_reginfo_free(reg);
    ASSERT_EQ(registered, 0);
    ZE_SHAPE boxShape = nullptr;
    ASSERT_EQ(ZE_shape_create(ref_, &boxShape), 0);
    ASSERT_EQ(ZE_shape_generate_rectangle(&middle, boxShape), 0);
    const ZE_FILTER filter = envelopeFilter(boxShape);
    WCHAR t0[] = u"CL_STREETS";
    WCHAR* tables[] = {t0};
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    for (const Case& k : cases) {
        const Summary want = summary(k.in);
        ASSERT_GT(want.count, 0) << k.what;
        auto sameEnvelope = [&](const ZE_ENVELOPE& e, const char* road) {
            EXPECT_NEAR(e.minx, want.env[0], 1e-6) << k.what << ", " << road;
            EXPECT_NEAR(e.miny, want.env[1], 1e-6) << k.what << ", " << road;
            EXPECT_NEAR(e.maxx, want.env[2], 1e-6) << k.what << ", " << road;
            EXPECT_NEAR(e.maxy, want.env[3], 1e-6) << k.what << ", " << road;
        };
        std::u16string where = k.where != nullptr ? k.where : u"";
        ZE_ENVELOPE e{};
        LFLOAT minz = -1, maxz = -1;
        if (k.boxed) {
            // The stream summarises through its filters (one summary each).
        } else if (k.log != nullptr) {
            ZE_SQL_CONSTRUCTW construct{k.where != nullptr ? 1 : 0, tables,
                                        k.where != nullptr ? &where[0] : nullptr};
            ASSERT_EQ(ZE_log_calculate_extentW(c_, k.log, &e, &minz, &maxz, &construct), 0)
                << k.what;
            sameEnvelope(e, "log-file extent");
            // The narrow call, its selection in the connection's code page.
            std::string log(k.log, k.log + std::char_traits<char16_t>::length(k.log));
            std::string narrowWhere(where.begin(), where.end());
            CHAR n0[] = "CL_STREETS";
            CHAR* narrowTables[] = {n0};
            ZE_SQL_CONSTRUCT narrow{k.where != nullptr ? 1 : 0, narrowTables,
                                    k.where != nullptr ? &narrowWhere[0] : nullptr};
            e = ZE_ENVELOPE{};
            ASSERT_EQ(ZE_log_calculate_extent(c_, log.c_str(), &e, &minz, &maxz, &narrow), 0)
                << k.what;
            sameEnvelope(e, "narrow log-file extent");
        } else {
            // The layer's extent, of the rows the where clause selects,
            // through the wide and the narrow call.
            ZE_SQL_CONSTRUCTW construct{1, tables, k.where != nullptr ? &where[0] : nullptr};
            ASSERT_EQ(ZE_layer_calculate_extentW(c_, kTable, kColumn, FALSE, &e, &minz, &maxz,
                                                 &construct),
                      0)
                << k.what;
            sameEnvelope(e, "layer extent");
            std::string narrowWhere(where.begin(), where.end());
            CHAR n0[] = "CL_STREETS";
            CHAR* narrowTables[] = {n0};
            ZE_SQL_CONSTRUCT narrow{1, narrowTables,
                                    k.where != nullptr ? &narrowWhere[0] : nullptr};
            e = ZE_ENVELOPE{};
            ASSERT_EQ(ZE_layer_calculate_extent(c_, "cl_streets", "shape", FALSE, &e, &minz, &maxz,
                                                &narrow),
                      0)
                << k.what;
            sameEnvelope(e, "narrow layer extent");
        }
        ZE_QUERYINFO q = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&q), 0);
        ASSERT_EQ(ZE_queryinfo_set_tablesW(q, 1, tables, nullptr), 0);
        if (k.where != nullptr) {
            ASSERT_EQ(ZE_queryinfo_set_where_clauseW(q, k.where), 0);
        }
        if (k.log != nullptr) {
            ASSERT_EQ(ZE_queryinfo_set_logfileW(q, k.log), 0);
        }
        // The filters go with a query of the layer's table; the stream
        // closed, they stay for the summary.
        auto summarising = [&]() {
            if (!k.boxed)
                return s;
            ZE_STREAM f = nullptr;
            EXPECT_EQ(ZE_stream_create(c_, &f), 0);
            const WCHAR* ids[] = {u"ID"};
            ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
            EXPECT_EQ(ZE_stream_queryW(f, 1, ids, &construct), 0);
            EXPECT_EQ(ZE_stream_set_spatial_constraintsW(f, 2, TRUE, 1, &filter), 0);
            EXPECT_EQ(ZE_stream_close(f, FALSE), 0);
            return f;
        };
        auto done = [&](ZE_STREAM f) {
            if (f != s) {
                EXPECT_EQ(ZE_stream_free(f), 0);
            }
        };
        e = ZE_ENVELOPE{};
        ZE_STREAM by = summarising();
        ASSERT_EQ(ZE_stream_calculate_layer_extent(by, q, &e, &minz, &maxz), 0) << k.what;
        done(by);
        sameEnvelope(e, "stream extent");
        ZE_LAYER_STATS stats{};
        by = summarising();
        ASSERT_EQ(ZE_stream_calculate_layer_statistics(by, q, &stats), 0) << k.what;
        done(by);
        EXPECT_EQ(stats.counts[10], want.count) << k.what;
        EXPECT_EQ(stats.extremes[0], want.min_fid) << k.what;
        EXPECT_EQ(stats.extremes[1], want.max_fid) << k.what;
        EXPECT_EQ(stats.extremes[2], want.min_points) << k.what;
        EXPECT_EQ(stats.extremes[3], want.max_points) << k.what;
        sameEnvelope(stats.envelope, "stream statistics");
        // The ID column's figures over the same rows (with a box and a log
        // file, the box's rows among those of the log file).
        LONG lowest = 0, highest = 0, count = 0;
        for (long id = 1; id <= static_cast<long>(streets_.size()); ++id) {
            if (!k.in(id))
                continue;
            lowest = count == 0 ? static_cast<LONG>(id) : std::min<LONG>(lowest, LONG(id));
            highest = std::max<LONG>(highest, LONG(id));
            ++count;
        }
        ZE_STATS* figures = nullptr;
        by = summarising();
        ASSERT_EQ(ZE_stream_calculate_table_statisticsW(by, u"ID", 0x15, q, 0, &figures), 0)
            << k.what;
        done(by);
        EXPECT_EQ(figures->count, count) << k.what;
        EXPECT_EQ(figures->min, lowest) << k.what;
        EXPECT_EQ(figures->max, highest) << k.what;
        ZE_table_free_statsW(figures);
        ZE_queryinfo_free(q);
    }
    ZE_shape_free(boxShape);
    // The filtered summaries left no log file of their own behind. A DB2
    // server keeps the catalogue row of a deleted log file of its session
    // table for the session's next one (its ids gone); the session's end
    // removes it.
    if (zelproduct::onDb2()) {
        EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.zel_logfiles WHERE logfile_name <> "
                                   "'CL_STREETS_THIRDS' AND session_tag = 0"),
                  "0");
        for (const std::string& row :
             zelclient::rows("SELECT lower(logfile_data_table) || '|' || logfile_data_id FROM "
                             "zel.zel_logfiles WHERE logfile_name <> 'CL_STREETS_THIRDS'")) {
            const size_t bar = row.find('|');
            ASSERT_NE(bar, std::string::npos) << row;
            EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel." + row.substr(0, bar) +
                                       " WHERE logfile_data_id = " + row.substr(bar + 1)),
                      "0")
                << row;
        }
    } else {
        EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.zel_logfiles WHERE logfile_name <> "
                                   "'CL_STREETS_THIRDS'"),
                  "0");
    }

    // The stream was closed after each summary: it runs a query next.
    const WCHAR* cols[] = {u"ID"};
    ZE_SQL_CONSTRUCTW all{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(s, 1, cols, &all), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    long fetched = 0;
    while (ZE_stream_fetch(s) == 0)
        ++fetched;
    EXPECT_EQ(fetched, static_cast<long>(streets_.size()));
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_log_deleteW(c_, u"CL_STREETS_THIRDS"), 0);
}

// Descriptions and log files that name no layer, or too much, are refused
// with their codes; texts that would leave their place in the statement
// never reach it.
TEST_F(ClShape, SummariesOfNoLayerOrOfUnsafeTextsAreRefused) {
    ASSERT_EQ(run(u"CREATE TABLE cl_streets_plain (id NUMBER(10))"), 0);
    struct Case {
        const char* what;
        std::vector<std::u16string> tables;
        const char16_t* where;
        int code;
    };
    const Case cases[] = {
        {"a table without a layer", {u"CL_STREETS_PLAIN"}, nullptr, -20},
        {"a table that is not there", {u"CL_NO_SUCH_TABLE"}, nullptr, -20},
        {"a where clause that ends the statement", {u"CL_STREETS"}, u"1 = 1; DROP TABLE x", -42},
        {"a table text with a statement", {u"CL_STREETS; DELETE FROM x"}, nullptr, -42},
    };
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    for (const Case& k : cases) {
        std::vector<std::u16string> names = k.tables;
        std::vector<WCHAR*> tables;
        for (std::u16string& n : names)
            tables.push_back(&n[0]);
        ZE_QUERYINFO q = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&q), 0);
        ASSERT_EQ(
            ZE_queryinfo_set_tablesW(q, static_cast<LONG>(tables.size()), tables.data(), nullptr),
            0);
        if (k.where != nullptr) {
            ASSERT_EQ(ZE_queryinfo_set_where_clauseW(q, k.where), 0);
        }
        ZE_ENVELOPE e{};
        LFLOAT z = 0, m = 0;
        EXPECT_EQ(ZE_stream_calculate_layer_extent(s, q, &e, &z, &m), k.code) << k.what;
        ZE_LAYER_STATS stats{};
        EXPECT_EQ(ZE_stream_calculate_layer_statistics(s, q, &stats), k.code) << k.what;
        ZE_queryinfo_free(q);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_ENVELOPE e{};
    LFLOAT z = 0, m = 0;
    EXPECT_EQ(ZE_log_calculate_extentW(c_, u"CL_NO_SUCH_LOG", &e, &z, &m, nullptr), -43);
    // The narrow calls' own refusals.
    CHAR where[] = "ID > 1";
    CHAR* none[] = {nullptr};
    const ZE_SQL_CONSTRUCT withWhere{0, none, where}, negative{-1, none, nullptr},
        noTables{1, nullptr, nullptr};
    struct Refusal {
        const char* what;
        int got;
        int code;
    };
    const Refusal refusals[] = {
        {"no connection",
         ZE_layer_calculate_extent(nullptr, "cl_streets", "shape", FALSE, &e, &z, &m, nullptr),
         -92},
        {"null table", ZE_layer_calculate_extent(c_, nullptr, "shape", FALSE, &e, &z, &m, nullptr),
         -65},
        {"empty column",
         ZE_layer_calculate_extent(c_, "cl_streets", "", FALSE, &e, &z, &m, nullptr), -66},
        {"null envelope",
         ZE_layer_calculate_extent(c_, "cl_streets", "shape", FALSE, nullptr, &z, &m, nullptr),
         -65},
        {"index with a where clause",
         ZE_layer_calculate_extent(c_, "cl_streets", "shape", TRUE, &e, &z, &m, &withWhere), -66},
        {"negative table count",
         ZE_layer_calculate_extent(c_, "cl_streets", "shape", FALSE, &e, &z, &m, &negative), -66},
        {"tables without their array",
         ZE_log_calculate_extent(c_, "CL_STREETS_THIRDS", &e, &z, &m, &noTables), -65},
        {"null log name", ZE_log_calculate_extent(c_, nullptr, &e, &z, &m, nullptr), -65},
        {"unknown log file", ZE_log_calculate_extent(c_, "CL_NO_SUCH_LOG", &e, &z, &m, nullptr),
         -43},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(r.got, r.code) << r.what;
    EXPECT_EQ(run(u"DROP TABLE cl_streets_plain"), 0);
    // The layer's rows are all still there.
    EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel.cl_streets"), "0");
}

} // namespace clshape

namespace clshape {

// A binary layer's features converted to LOB storage and back: the layer's
// storage kind and its feature table's points column follow, every street
// reads back equal; converting what is already converted changes nothing;
// tables without long binary columns convert to nothing.
TEST_F(ClShape, ALayersStorageConvertsToLobsAndBackWithItsShapes) {
    load(0, 120, true);
    auto storage = [&] {
        ZE_LAYERINFO l = nullptr;
        EXPECT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        EXPECT_EQ(ZE_layer_get_infoW(c_, kTable, kColumn, l), 0);
        LONG kind = 0;
        EXPECT_EQ(ZE_layerinfo_get_storage_type(l, &kind), 0);
        ZE_layerinfo_free(l);
        return kind;
    };
    // The column the shapes' points are kept in: the Oracle layer's feature
    // table's; on DB2 the shape column of the business table, of the
    // database's spatial type, which needs no conversion: the layer's
    // storage kind and the column's type stay as they are.
    const bool db2 = zelproduct::onDb2();
    const std::string points =
        db2 ? std::string("SELECT coalesce(domain_name, udt_name) FROM information_schema.columns "
                          "WHERE table_schema = 'zel' AND table_name = 'cl_streets' AND "
                          "column_name = 'shape'")
            : "SELECT domain_name FROM information_schema.columns WHERE "
              "table_schema = 'zel' AND table_name = 'f" +
                  std::to_string(layerId_) + "' AND column_name = 'points'";
    ASSERT_EQ(storage(), 0x1000000);
    const std::vector<std::string> first = zelclient::rows(points);
    ASSERT_EQ(first.size(), 1u);
    if (!db2) {
        ASSERT_EQ(first, std::vector<std::string>{"long_raw"});
    }
    struct Step {
        LONG option;
        LONG kind;
        const char* domain;
    };
    const char* const spatial = db2 ? first[0].c_str() : nullptr;
    for (const Step& k :
         db2 ? std::vector<Step>{Step{1, 0x1000000, spatial}, Step{2, 0x1000000, spatial}}
             : std::vector<Step>{Step{1, 0x10000000, "blob"}, Step{1, 0x10000000, "blob"},
                                 Step{2, 0x1000000, "long_raw"}}) {
        ASSERT_EQ(ZES_convert_binary_layer(c_, kTable, kColumn, k.option), 0) << k.option;
        EXPECT_EQ(storage(), k.kind) << k.option;
        EXPECT_EQ(zelclient::rows(points), std::vector<std::string>{k.domain});
        expectReadBack(120);
    }
    EXPECT_EQ(ZES_convert_binary_table(c_, kTable, 1), 0);
    EXPECT_EQ(ZES_convert_binary_table(c_, u"CL_NO_SUCH_TABLE", 1), -220);
    EXPECT_EQ(ZES_convert_binary_layer(c_, u"CL_NO_SUCH_TABLE", kColumn, 1), -20);
    EXPECT_EQ(ZES_convert_binary_layer(c_, kTable, kColumn, 3), -66);
    EXPECT_EQ(storage(), 0x1000000);
}

} // namespace clshape

namespace clshape {

// Streets written through variables bound by reference: one shape object
// and one id, both changed before each execution, the row NULL by its
// indicator for one street; every street reads back equal to the one the
// variables held at its execution. A dead shape object cannot be bound.
TEST_F(ClShape, ShapesBoundByReferenceAreReadAtEachExecution) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"ID", kColumn};
    ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
    _ZE_ShapeRecord dead{};
    SHORT id_ind = 2, shape_ind = 2;
    EXPECT_EQ(ZE_stream_bind_input_columnW(s, 2, &dead, &shape_ind), -134);
    ZE_SHAPE shape = nullptr;
    ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
    LONG id = 0;
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 1, &id, &id_ind), 0);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 2, shape, &shape_ind), 0);
    EXPECT_EQ(ZE_stream_set_shape(s, 2, shape), -32) << "a bound column is not set by value";
    const size_t count = 150;
    for (size_t i = 0; i < count; ++i) {
        ZE_SHAPE street = shapeOf(streets_[i]);
        ASSERT_EQ(ZE_shape_duplicate(street, shape), 0);
        ZE_shape_free(street);
        id = static_cast<LONG>(i + 1);
        ASSERT_EQ(ZE_stream_execute(s), 0) << "street " << i;
    }
    // A last row whose shape is NULL by its indicator.
    id = 10000;
    shape_ind = 1;
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
    ZE_shape_free(shape);
    EXPECT_EQ(zelclient::value("SELECT count(*), count(shape) FROM zel.cl_streets"),
              std::to_string(count + 1) + "|" + std::to_string(count));
    ASSERT_TRUE(zelclient::raw("DELETE FROM zel.cl_streets WHERE id = 10000"));
    expectReadBack(count);
}

} // namespace clshape

namespace clshape {

// Streets written outside the layer's envelope grow it when the stream
// ends; the view layer built on the layer shows the same features and takes
// the grown envelope too.
TEST_F(ClShape, AnExtentGrownByEditsReachesTheViewLayers) {
    const char16_t* const kView = u"cl_streets_g";
    auto dropView = [&] {
        ZE_table_deleteW(c_, kView);
        zelclient::raw("DROP VIEW IF EXISTS zel.cl_streets_g");
    };
    dropView();
    ASSERT_NO_FATAL_FAILURE(load(0, 5, false));
    WCHAR* columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"SHAPE")};
    WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_table_create_viewW(c_, kView, 2, 2, columns, columns, &construct), 0);
    auto envelopes = [&] {
        return zelclient::rows("SELECT minx || ',' || miny || ',' || maxx || ',' || maxy FROM "
                               "zel.layers WHERE layer_id = " +
                               std::to_string(layerId_) + " OR base_layer_id = " +
                               std::to_string(layerId_) + " ORDER BY layer_id");
    };
    std::vector<std::string> before = envelopes();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0], before[1]);

    // A street south-west of the state.
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"ID", kColumn};
    ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
    ZE_SHAPE far = nullptr;
    ASSERT_EQ(ZE_shape_create(ref_, &far), 0);
    const ZE_POINT pts[] = {{-120.5, 40.25}, {-119.75, 41}};
    LONG parts[] = {0};
    ASSERT_EQ(ZE_shape_generate_line(2, 1, parts, pts, nullptr, nullptr, far), 0);
    LONG id = 9001;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
    ASSERT_EQ(ZE_stream_set_shape(s, 2, far), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_shape_free(far);
    ASSERT_EQ(ZE_stream_free(s), 0);

    // The view layer as a client describes it (the free's answer read
    // first, so its extent update is done).
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, kView, u"SHAPE", l), 0);
    ZE_ENVELOPE e{0, 0, 0, 0};
    ASSERT_EQ(ZE_layerinfo_get_envelope(l, &e), 0);
    EXPECT_EQ(e.minx, -120.5);
    EXPECT_EQ(e.miny, 40.25);
    ZE_layerinfo_free(l);
    const std::vector<std::string> after = envelopes();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(after[0].rfind("-120.5,40.25,", 0), 0u) << after[0];
    EXPECT_EQ(after[1], after[0]);
    ASSERT_EQ(ZE_layer_deleteW(c_, kTable, kColumn), 0);
    dropView();
}

} // namespace clshape
