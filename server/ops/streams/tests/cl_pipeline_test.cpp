// Searches through a connection whose calls cross the wire together: a
// query's execution asks for its first row buffer in the same write, and a
// close does not wait for its answer. Over every road (TCP and the local
// socket through the listener, direct connect in a thread) the rows of box
// searches equal the answer of a plain rectangle test over every loaded
// feature, also after a failure at each step that crosses the wire
// together, and the connection stays in step (the next search is right).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ZelClientEnv.h"
#include "ZelProductKit.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace clpipe {

enum class Road { Tcp, Local, Direct };

std::string roadName(const ::testing::TestParamInfo<Road>& info) {
    return info.param == Road::Tcp ? "Tcp" : info.param == Road::Local ? "Local" : "Direct";
}

const char16_t* const kTable = u"cl_pipe_rects";
const char16_t* const kColumn = u"shape";
// The features: squares of side 0.8 in a grid of 20 by 15 cells, id
// row * 20 + column + 1.
constexpr int kColumns = 20, kRows = 15;

ZE_ENVELOPE square(int id) {
    const int i = id - 1;
    const double x = i % kColumns + 0.1, y = i / kColumns + 0.1;
    return ZE_ENVELOPE{x, y, x + 0.8, y + 0.8};
}

// The ids of the squares a box has a point in common with.
std::set<LONG> bruteForce(const ZE_ENVELOPE& b) {
    std::set<LONG> ids;
    for (int id = 1; id <= kColumns * kRows; ++id) {
        const ZE_ENVELOPE e = square(id);
        if (e.minx <= b.maxx && e.maxx >= b.minx && e.miny <= b.maxy && e.maxy >= b.miny)
            ids.insert(id);
    }
    return ids;
}

class ClPipeline : public ::testing::TestWithParam<Road> {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        ASSERT_TRUE(zelclient::raw("DELETE FROM zel.process_information"));
        if (GetParam() == Road::Direct)
            direct_ = std::make_unique<zelproduct::ProductDirectTree>(zelproduct::current());
        else
            listener_ = std::make_unique<zelclient::ListenerRun>();
        ASSERT_EQ(connect(&c_), 0);
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        ASSERT_NO_FATAL_FAILURE(makeLayer());
    }
    void TearDown() override {
        // The reference goes while a connection keeps the library started.
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        if (c_ != nullptr) {
            ZE_layer_deleteW(c_, kTable, kColumn);
            ZE_table_deleteW(c_, kTable);
            ZE_connection_free(c_);
        }
        listener_.reset();
        direct_.reset();
    }

    // A connection of the instance's owner on this test's road, with row
    // buffers of 1 KB (a search of every square takes two).
    int connect(ZE_CONNECTION* c) {
        *c = nullptr;
        int rc = 0;
        if (GetParam() == Road::Direct) {
            ZE_ERROR err;
            std::memset(&err, 0, sizeof err);
            rc = ZE_connection_create(nullptr, zelproduct::onDb2() ? "zel:db2" : "zel:oracle10g",
                                      nullptr, "zel",
                                      oradrv::toUtf8(insttest::passwordOf("zel")).c_str(), &err, c);
        } else {
            zelclient::Connected r = zelclient::connectThrough(
                *listener_, GetParam() == Road::Tcp ? zelclient::Road::Tcp : zelclient::Road::Local,
                u"zel", insttest::passwordOf("zel"));
            rc = r.rc;
            *c = r.c;
        }
        if (rc != 0)
            return rc;
        ZE_STREAM_SPEC spec{};
        EXPECT_EQ(ZE_connection_get_stream_spec(*c, &spec), 0);
        spec.min_size = 1024;
        spec.max_size = 1024;
        spec.min_objects = 1;
        return ZE_connection_set_stream_spec(*c, &spec);
    }

    void makeLayer() {
        ZE_layer_deleteW(c_, kTable, kColumn);
        ZE_table_deleteW(c_, kTable);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c_, kTable, 1, defs, nullptr), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        const ZE_ENVELOPE extent{0, 0, kColumns, kRows};
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, kTable, kColumn), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x10 | 0x40000), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 2, 0, 0), 0);
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &extent), 0);
        ASSERT_EQ(ZE_layer_create(c_, l, 0, 0), 0);
        ZE_layerinfo_free(l);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
        for (LONG id = 1; id <= kColumns * kRows; ++id) {
            const ZE_ENVELOPE e = square(id);
            ASSERT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 2, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << id;
        }
        ZE_shape_free(shape);
        ASSERT_EQ(ZE_stream_free(s), 0);
    }

    // The ID query of the layer's table with a box filter (features with a
    // point in common), defined on s: 0 or the first failure.
    int define(ZE_STREAM s, const ZE_ENVELOPE& box, const WCHAR* where = nullptr,
               const WCHAR* column = kColumn) {
        const WCHAR* cols[] = {u"ID"};
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
        ZE_SHAPE b = nullptr;
        int rc = ZE_shape_create(ref_, &b);
        if (rc == 0)
            rc = ZE_shape_generate_rectangle(&box, b);
        ZE_FILTER f{};
        std::char_traits<char16_t>::copy(f.table, kTable,
                                         std::char_traits<char16_t>::length(kTable));
        std::char_traits<char16_t>::copy(f.column, column,
                                         std::char_traits<char16_t>::length(column));
        f.filter_type = ZE_SHAPE_FILTER;
        f.shape = b;
        f.method = SM_CP;
        f.truth = TRUE;
        if (rc == 0)
            rc = ZE_stream_queryW(s, 1, cols, &construct);
        if (rc == 0)
            rc = ZE_stream_set_spatial_constraintsW(s, 2, FALSE, 1, &f);
        ZE_shape_free(b);
        return rc;
    }

    // The ids an executed query hands out; a failure's code is among them.
    static std::set<LONG> fetched(ZE_STREAM s) {
        std::set<LONG> ids;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_TRUE(ids.insert(id).second) << "row " << id << " twice";
        }
        if (rc != ZE_FINISHED)
            ids.insert(rc);
        return ids;
    }

    // One whole search on s: define, execute, fetch, close.
    std::set<LONG> search(ZE_STREAM s, const ZE_ENVELOPE& box) {
        int rc = define(s, box);
        if (rc == 0)
            rc = ZE_stream_execute(s);
        std::set<LONG> ids = rc == 0 ? fetched(s) : std::set<LONG>{rc};
        EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
        return ids;
    }

    ZE_CONNECTION c_ = nullptr;
    ZE_COORDREF ref_ = nullptr;
    std::unique_ptr<zelclient::ListenerRun> listener_;
    std::unique_ptr<zelproduct::ProductDirectTree> direct_;
};

const ZE_ENVELOPE kFew{2.5, 2.5, 4.5, 3.5};
const ZE_ENVELOPE kGap{0.92, 0.92, 0.98, 0.98};
const ZE_ENVELOPE kAll{-0.5, -0.5, kColumns + 0.5, kRows + 0.5};

TEST_P(ClPipeline, SearchesGiveTheBruteForceRowsAndStayInStepAfterEachFailure) {
    ZE_STREAM s = nullptr, other = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_create(c_, &other), 0);
    // Searches one after the other: a few squares, none, every square (two
    // buffers).
    for (const ZE_ENVELOPE& b : {kFew, kGap, kAll, kFew})
        EXPECT_EQ(search(s, b), bruteForce(b));
    EXPECT_FALSE(bruteForce(kFew).empty());
    EXPECT_TRUE(bruteForce(kGap).empty());

    // A where clause that fails in the database: the statement reads its
    // rows when the first buffer is filled, so the answer asked for with the
    // execution is the first fetch's refusal. The stream is finished, and
    // the next search is right.
    // (The DB2 layer's statement reads its rows at the execution, which
    // then answers the refusal.)
    ASSERT_EQ(define(s, kAll, u"ID / (ID - ID) > 0"), 0);
    if (zelproduct::onDb2()) {
        EXPECT_EQ(ZE_stream_execute(s), -51);
    } else {
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(ZE_stream_fetch(s), -51);
    }
    EXPECT_EQ(ZE_stream_fetch(s), -113);
    EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
    EXPECT_EQ(search(s, kFew), bruteForce(kFew));

    // Executed and closed without a fetch; executed and run again before a
    // fetch; executed while another stream searches before the first fetch.
    ASSERT_EQ(define(s, kAll), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
    EXPECT_EQ(search(s, kFew), bruteForce(kFew));
    ASSERT_EQ(define(s, kAll), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(fetched(s), bruteForce(kAll));
    EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
    ASSERT_EQ(define(s, kAll), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(search(other, kFew), bruteForce(kFew));
    EXPECT_EQ(fetched(s), bruteForce(kAll));
    EXPECT_EQ(ZE_stream_close(s, TRUE), 0);

    // Freed streams: a close and a delete cross with the next search.
    EXPECT_EQ(ZE_stream_free(other), 0);
    EXPECT_EQ(search(s, kAll), bruteForce(kAll));

    // An execution the server refuses: the layer's tables are gone under a
    // defined query. The answer to the first buffer asked for with it is
    // read and dropped, the stream stays prepared, and the connection is in
    // step: the layer made again is searched right.
    ASSERT_EQ(define(s, kFew), 0);
    ASSERT_EQ(ZE_layer_deleteW(c_, kTable, kColumn), 0);
    ASSERT_EQ(ZE_table_deleteW(c_, kTable), 0);
    const int refused = ZE_stream_execute(s);
    EXPECT_LT(refused, 0);
    EXPECT_NE(refused, ZE_NET_FAILURE);
    EXPECT_EQ(ZE_stream_fetch(s), -113);
    EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
    ASSERT_NO_FATAL_FAILURE(makeLayer());
    EXPECT_EQ(search(s, kFew), bruteForce(kFew));
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// Constraints the server refuses (a filter on a column that is no layer's):
// defined the first time, the constraints call answers the refusal. Defined
// again as the stream's last query, the definition, the constraints and the
// execution go out together and the execution answers it: the server does
// not search without the constraints, the stream stays defined and not
// executed, and the next search is right.
TEST_P(ClPipeline, RefusedConstraintsStopTheExecutionSentWithThem) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const int refusal = define(s, kFew, nullptr, u"NOSUCH");
    EXPECT_LT(refusal, 0);
    EXPECT_NE(refusal, ZE_NET_FAILURE);
    EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(search(s, kFew), bruteForce(kFew));
        const int defined = define(s, kAll, nullptr, u"NOSUCH");
        if (defined == 0)
            EXPECT_EQ(ZE_stream_execute(s), refusal);
        else
            EXPECT_EQ(defined, refusal); // a road whose calls wait for their answers
        EXPECT_EQ(ZE_stream_fetch(s), -113);
        EXPECT_EQ(ZE_stream_close(s, TRUE), 0);
    }
    EXPECT_EQ(search(s, kGap), bruteForce(kGap));
    EXPECT_EQ(search(s, kAll), bruteForce(kAll));
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// Two threads search on one connection under its lock, each on a stream of
// its own: the answers one thread's calls leave to the connection are read
// by whichever call comes next, and every search still hands out its own
// rows.
TEST_P(ClPipeline, TwoThreadsSearchOneConnectionUnderItsLock) {
    ASSERT_EQ(ZE_connection_set_concurrency(c_, ZE_LOCK_POLICY), 0);
    std::vector<std::vector<std::set<LONG>>> got(2);
    auto run = [&](int t) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        const ZE_ENVELOPE boxes[] = {kFew, kAll, kGap};
        for (int i = 0; i < 12 && s != nullptr; ++i)
            got[size_t(t)].push_back(search(s, boxes[(i + t) % 3]));
        if (s != nullptr) {
            EXPECT_EQ(ZE_stream_free(s), 0);
        }
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    const ZE_ENVELOPE boxes[] = {kFew, kAll, kGap};
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(got[size_t(t)].size(), 12u);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(got[size_t(t)][size_t(i)], bruteForce(boxes[(i + t) % 3])) << t << " " << i;
    }
}

// A close after the server is lost returns (its answer is read later), and
// the next call that waits for an answer fails at once instead of waiting.
// The server of a direct connection is a thread of this process and is not
// lost this way.
TEST_P(ClPipeline, ACloseAfterALostServerLeavesTheNextCallFailing) {
    if (GetParam() == Road::Direct)
        GTEST_SKIP() << "the server is a thread of the test";
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(define(s, kFew), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(fetched(s), bruteForce(kFew));
    const std::string pid = zelclient::joinedRows("SELECT server_id FROM zel.process_information");
    ASSERT_GT(std::atoi(pid.c_str()), 1);
    ASSERT_EQ(kill(std::atoi(pid.c_str()), SIGKILL), 0);
    for (int i = 0; i < 200 && kill(std::atoi(pid.c_str()), 0) == 0; ++i)
        usleep(10000);
    const int closed = ZE_stream_close(s, TRUE);
    EXPECT_TRUE(closed == 0 || closed == ZE_NET_FAILURE) << closed;
    // The query defined again goes out with its constraints and execution,
    // whose answer reports the lost server.
    const int defined = define(s, kFew);
    EXPECT_EQ(defined == 0 ? ZE_stream_execute(s) : defined, ZE_NET_FAILURE);
    EXPECT_EQ(ZE_stream_free(s), ZE_NET_FAILURE);
    ZE_connection_free(c_);
    c_ = nullptr;
    // The layer goes with a new connection.
    ASSERT_EQ(connect(&c_), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, ClPipeline, ::testing::Values(Road::Tcp, Road::Local, Road::Direct),
                         roadName);

} // namespace clpipe
