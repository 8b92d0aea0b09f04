// Feature ids of a layer that two connections fill at once: each server
// hands out the ids of the blocks it drew from the layer's sequence (ten a
// block), so the ids of the two never meet; a layer made again on the same
// table starts its ids afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace cllayerfid {

const char16_t* const kTable = u"cl_fid_points";
const char16_t* const kColumn = u"shape";

class ClLayerFids : public ClStreamFixture {
  protected:
    void TearDown() override {
        if (c_ != nullptr) {
            ZE_layer_deleteW(c_, kTable, kColumn);
            ZE_table_deleteW(c_, kTable);
        }
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClStreamFixture::TearDown();
    }

    // The table (an id column) with a layer of points, made afresh.
    void makeLayer() {
        ZE_layer_deleteW(c_, kTable, kColumn);
        ZE_table_deleteW(c_, kTable);
        if (ref_ == nullptr) {
            ASSERT_EQ(ZE_coordref_create(&ref_), 0);
            ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        }
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c_, kTable, 1, defs, nullptr), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, kTable, kColumn), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x2), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 1, 0, 0), 0);
        const ZE_ENVELOPE extent{0, 0, 100, 100};
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &extent), 0);
        ASSERT_EQ(ZE_layer_create(c_, l, 0, 0), 0);
        ZE_layerinfo_free(l);
    }

    // Rows [first, first + count) through one insert stream of c, each a
    // point, buffered or one row at a time.
    void insert(ZE_CONNECTION c, LONG first, LONG count, bool buffered) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
        ASSERT_EQ(ZE_stream_set_write_mode(s, buffered ? TRUE : FALSE), 0);
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
        for (LONG id = first; id < first + count; ++id) {
            const ZE_POINT p{double(id % 100), double(id / 100)};
            ASSERT_EQ(ZE_shape_generate_point(1, &p, nullptr, nullptr, shape), 0);
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 2, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << "row " << id;
        }
        if (buffered) {
            ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        ZE_shape_free(shape);
        ASSERT_EQ(ZE_stream_free(s), 0);
    }

    // Row id to feature id, as the table keeps them.
    static std::map<long, long> fids() {
        std::map<long, long> out;
        for (const std::string& r :
             zelclient::rows("SELECT id, shape FROM zel.cl_fid_points ORDER BY id")) {
            long id = 0, fid = 0;
            if (std::sscanf(r.c_str(), "%ld|%ld", &id, &fid) == 2)
                out[id] = fid;
        }
        return out;
    }

    // The feature ids of rows [first, first + count).
    static std::vector<long> fidsOf(const std::map<long, long>& all, long first, long count) {
        std::vector<long> out;
        for (long id = first; id < first + count; ++id)
            out.push_back(all.count(id) ? all.at(id) : -1);
        return out;
    }

    ZE_COORDREF ref_ = nullptr;
};

std::vector<long> ids(long from, long to) {
    std::vector<long> out;
    for (long v = from; v <= to; ++v)
        out.push_back(v);
    return out;
}

// Two connections take turns inserting: each gets its own blocks of ten
// from the layer's sequence (the first 1-10, the second 11-20, the first's
// next 21-30), every row's feature id is another, and the shapes are found
// under their ids. The layer deleted and made again on the table starts at
// its minimum id again, for either connection.
TEST_F(ClLayerFids, TwoConnectionsGetDistinctIdsInBlocksOfTheSequence) {
    ASSERT_NO_FATAL_FAILURE(makeLayer());
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    struct Turn {
        bool first; // the fixture's connection, else the other
        LONG from, count;
        bool buffered;
        std::vector<long> want;
    };
    std::vector<long> third = ids(4, 10);
    for (long v : ids(21, 22))
        third.push_back(v);
    const Turn turns[] = {
        {true, 1, 3, false, ids(1, 3)},
        {false, 101, 3, true, ids(11, 13)},
        {true, 4, 9, true, third},
        {false, 104, 2, false, ids(14, 15)},
    };
    for (const Turn& t : turns) {
        ASSERT_NO_FATAL_FAILURE(insert(t.first ? c_ : other, t.from, t.count, t.buffered));
    }
    const std::map<long, long> all = fids();
    std::set<long> distinct;
    for (const Turn& t : turns) {
        EXPECT_EQ(fidsOf(all, t.from, t.count), t.want) << "rows from " << t.from;
        for (long f : fidsOf(all, t.from, t.count))
            distinct.insert(f);
    }
    EXPECT_EQ(distinct.size(), all.size());
    EXPECT_EQ(all.size(), 17u);

    // The layer made again (the layers' stamp moves by whole seconds: the
    // other connection sees the change once a second has passed).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_NO_FATAL_FAILURE(makeLayer());
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_NO_FATAL_FAILURE(insert(other, 1, 2, false));
    ASSERT_NO_FATAL_FAILURE(insert(c_, 3, 1, false));
    EXPECT_EQ(fidsOf(fids(), 1, 3), (std::vector<long>{1, 2, 11}));
    ZE_connection_free(other);
}

} // namespace cllayerfid
