// Row-id ranges of a registered table whose row ids the engine keeps: the
// blocks an inserting stream asks for, the ids rows get through insert
// streams, ranges reserved and returned by name, and what a peer asks for
// out of turn.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "svr_buf.h"
#include "svr_info.h"
#include "svr_rowids.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconn.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace clrowids {

// The blocks of successive requests of one stream, for the configured
// sizes and write mode: a single id then the first block unbuffered;
// doubling from the first block to the largest buffered.
TEST(RowidBlocks, AStreamsBlocksFollowItsWriteModeAndTheConfiguredSizes) {
    struct Case {
        const char* what;
        LONG large, small, min_size, max_size, min_objects;
        bool buffered;
        std::vector<LONG> blocks;
    };
    const Case cases[] = {
        {"unbuffered, nothing configured", 0, 0, 0, 0, 0, false, {1, 16, 16, 16}},
        {"unbuffered, first block 5", 0, 5, 0, 0, 0, false, {1, 5, 5}},
        {"buffered, largest block 100", 100, 0, 0, 0, 0, true, {16, 32, 64, 100, 100}},
        {"buffered, largest from the buffer sizes",
         0,
         0,
         1000,
         8000,
         20,
         true,
         {16, 32, 64, 128, 160, 160}},
        {"buffered, largest the objects alone", 0, 4, 0, 8000, 40, true, {4, 8, 16, 32, 40, 40}},
        {"buffered, largest below the first", 8, 0, 0, 0, 0, true, {16, 16}},
    };
    for (const Case& k : cases) {
        srvr_info h{};
        h.largeIdBlock = k.large;
        h.smallIdBlock = k.small;
        h.configuredSpec[SV_SPEC_MIN_SIZE] = k.min_size;
        h.configuredSpec[SV_SPEC_MAX_SIZE] = k.max_size;
        h.configuredSpec[SV_SPEC_MIN_OBJECTS] = k.min_objects;
        _SV_StreamRecord s{};
        s.writeMode = k.buffered ? 1 : 0;
        std::vector<LONG> got;
        for (size_t i = 0; i < k.blocks.size(); ++i)
            got.push_back(rowids_next_block(&h, &s));
        EXPECT_EQ(got, k.blocks) << k.what;
    }
}

const char16_t* const kTable = u"cl_rowid_rows";

class ClRowids : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dropAll();
        ASSERT_EQ(run(u"CREATE TABLE cl_rowid_rows (id NUMBER(10) NOT NULL, name VARCHAR2(40))"),
                  0);
        // Registered with ID as the row-id column the engine keeps.
        ZE_REGINFO* reg = nullptr;
        ASSERT_EQ(ZE_reginfo_create(&reg), 0);
        ASSERT_EQ(ZE_reginfo_set_table_nameW(reg, kTable), 0);
        ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
        const int made = ZE_registration_create(c_, reg);
        ZE_reginfo_free(reg);
        ASSERT_EQ(made, 0);
        std::vector<std::string> id = zelclient::rows(
            "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_ROWID_ROWS'");
        ASSERT_EQ(id.size(), 1u);
        registration_ = std::stol(id[0]);
    }
    void TearDown() override {
        ClStreamFixture::TearDown();
        if (zelclient::instanceOk())
            dropAll();
    }
    void dropAll() {
        for (const std::string& id : zelclient::rows("SELECT registration_id FROM "
                                                     "zel.table_registry WHERE table_name = "
                                                     "'CL_ROWID_ROWS'"))
            EXPECT_TRUE(zelclient::raw(zelproduct::onDb2() ? "DROP TABLE IF EXISTS zel.i" + id
                                                           : "DROP SEQUENCE IF EXISTS zel.r" + id));
        EXPECT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_rowid_rows"));
        EXPECT_TRUE(
            zelclient::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_ROWID_ROWS'"));
    }

    // Rows [from, to) inserted through one stream with the id left to the
    // engine; each row's id as the stream reports it after its execution.
    std::vector<LONG> insert(ZE_CONNECTION c, int from, int to, bool buffered) {
        std::vector<LONG> ids;
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", u"NAME"};
        EXPECT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
        if (buffered) {
            EXPECT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
        }
        for (int i = from; i < to; ++i) {
            const std::u16string name = u"row " + std::u16string(1, u'a' + i % 26);
            EXPECT_EQ(ZE_stream_set_stringW(s, 2, name.c_str()), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << "row " << i;
            LONG id = 0;
            EXPECT_EQ(ZE_stream_last_inserted_row_id(s, &id), 0);
            ids.push_back(id);
        }
        if (buffered) {
            EXPECT_EQ(ZE_stream_flush_buffered_writes(s), 0);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        return ids;
    }

    std::set<LONG> tableIds() {
        std::set<LONG> out;
        for (const std::string& r : zelclient::rows("SELECT id FROM zel.cl_rowid_rows"))
            out.insert(std::stol(r));
        return out;
    }

    long registration_ = 0;
};

// Rows inserted through insert streams of two connections, one row per
// command and buffered, get distinct ids, the ones the streams report;
// ranges reserved by name never meet them nor each other, and a range
// given back is handed out again.
TEST_F(ClRowids, RowsAndReservedRangesGetDistinctIds) {
    std::set<LONG> taken;
    auto take = [&](LONG id, const std::string& who) {
        EXPECT_GT(id, 0) << who;
        EXPECT_TRUE(taken.insert(id).second) << who << ": id " << id << " twice";
    };
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    std::vector<LONG> a = insert(c_, 0, 30, false);
    std::vector<LONG> b = insert(other, 30, 60, false);
    std::vector<LONG> d = insert(c_, 60, 260, true);
    for (const std::vector<LONG>* ids : {&a, &b, &d})
        for (LONG id : *ids)
            take(id, "inserted row");
    EXPECT_EQ(tableIds(), taken);

    // Ranges by name from both connections.
    struct Range {
        LONG first, count;
    };
    std::vector<Range> ranges;
    for (LONG asked : {1L, 10L, 100L, 1000L}) {
        for (ZE_CONNECTION c : {c_, other}) {
            Range r{0, 0};
            ASSERT_EQ(ZE_table_get_idsW(c, kTable, asked, &r.first, &r.count), 0);
            EXPECT_GE(r.count, 1) << asked;
            EXPECT_LE(r.count, asked);
            for (LONG i = 0; i < r.count; ++i)
                take(r.first + i, "range of " + std::to_string(asked));
            ranges.push_back(r);
        }
    }
    // Rows inserted after them still meet none of them.
    for (LONG id : insert(other, 0, 40, false))
        take(id, "later row");

    // A range given back is handed out again by the connection that holds
    // the rest of its block.
    Range back{0, 0};
    ASSERT_EQ(ZE_table_get_ids(c_, "CL_ROWID_ROWS", 5, &back.first, &back.count), 0);
    ASSERT_GE(back.count, 1);
    ASSERT_EQ(ZE_table_return_ids(c_, "CL_ROWID_ROWS", back.first, back.count), 0);
    Range again{0, 0};
    ASSERT_EQ(ZE_table_get_idsW(c_, kTable, back.count, &again.first, &again.count), 0);
    EXPECT_EQ(again.first, back.first);
    EXPECT_EQ(again.count, back.count);
    ZE_connection_free(other);
}

// A connection gives back only ids it holds: a block of another
// connection's range, a block past its own and a block given back already
// answer -398 and change nothing; the middle of a held block goes back and
// its two ends stay held; the two connections never get the same id.
TEST_F(ClRowids, OnlyHeldIdsGoBackAndTwoConnectionsNeverShareOne) {
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    struct Range {
        LONG first, count;
    };
    Range mine{0, 0}, theirs{0, 0};
    ASSERT_EQ(ZE_table_get_idsW(c_, kTable, 10, &mine.first, &mine.count), 0);
    ASSERT_EQ(ZE_table_get_idsW(other, kTable, 10, &theirs.first, &theirs.count), 0);
    // The shared state may give less than asked (what it kept of a block).
    ASSERT_GE(mine.count, 4);
    ASSERT_GE(theirs.count, 1);
    const LONG n = mine.count;
    const struct {
        const char* what;
        ZE_CONNECTION c;
        LONG first, count;
        int want;
    } cases[] = {
        {"another connection's block", c_, theirs.first, theirs.count, -398},
        {"a block reaching past the held one", c_, mine.first + n - 2, 4, -398},
        {"the middle of the held block", c_, mine.first + 1, n - 2, 0},
        {"the same block again", c_, mine.first + 1, n - 2, -398},
        {"a block over the returned middle", c_, mine.first, 2, -398},
        {"the held start", c_, mine.first, 1, 0},
        {"the held end", c_, mine.first + n - 1, 1, 0},
        {"the other connection's own block", other, theirs.first, theirs.count, 0},
        {"its block once more", other, theirs.first, theirs.count, -398},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ZE_table_return_idsW(k.c, kTable, k.first, k.count), k.want) << k.what;
    // Every id handed out from now on is new to both connections' draws.
    std::set<LONG> seen;
    for (int round = 0; round < 4; ++round)
        for (ZE_CONNECTION c : {c_, other}) {
            Range r{0, 0};
            ASSERT_EQ(ZE_table_get_idsW(c, kTable, 7, &r.first, &r.count), 0);
            for (LONG i = 0; i < r.count; ++i)
                EXPECT_TRUE(seen.insert(r.first + i).second) << "id " << r.first + i << " twice";
        }
    ZE_connection_free(other);
}

// An emptied table's row ids start again at its minimum id. While another
// server of the instance is connected (it may hold a block of the old ids)
// they go on instead: no id is handed out twice.
TEST_F(ClRowids, AnEmptiedTableStartsItsRowIdsAgainUnlessAnotherServerMayHoldSome) {
    std::vector<LONG> first = insert(c_, 0, 20, false);
    ASSERT_EQ(first.size(), 20u);
    ASSERT_EQ(ZE_table_truncateW(c_, kTable), 0);
    EXPECT_TRUE(tableIds().empty());
    EXPECT_EQ(insert(c_, 0, 3, false), (std::vector<LONG>{1, 2, 3}));

    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    std::set<LONG> taken = tableIds();
    for (LONG id : insert(other, 3, 5, false))
        EXPECT_TRUE(taken.insert(id).second) << "id " << id << " twice";
    ASSERT_EQ(ZE_table_truncateW(c_, kTable), 0);
    EXPECT_TRUE(tableIds().empty());
    for (ZE_CONNECTION c : {c_, other})
        for (LONG id : insert(c, 5, 25, false))
            EXPECT_TRUE(taken.insert(id).second) << "id " << id << " twice";
    ZE_connection_free(other);
}

// Refusals before anything is sent, the server's own codes, and requests a
// peer makes out of turn.
TEST_F(ClRowids, BadRequestsAreRefused) {
    LONG first = -1, count = -1;
    struct Case {
        const char* what;
        int got, code;
    };
    const Case cases[] = {
        {"null table", ZE_table_get_idsW(c_, nullptr, 5, &first, &count), -65},
        {"empty table", ZE_table_get_idsW(c_, u"", 5, &first, &count), -66},
        {"no ids", ZE_table_get_idsW(c_, kTable, 0, &first, &count), -66},
        {"null start", ZE_table_get_idsW(c_, kTable, 5, nullptr, &count), -65},
        {"unregistered", ZE_table_get_idsW(c_, u"CL_ROWID_NONE", 5, &first, &count), -220},
        {"narrow null", ZE_table_get_ids(c_, nullptr, 5, &first, &count), -65},
        {"narrow no ids", ZE_table_get_ids(c_, "CL_ROWID_ROWS", -3, &first, &count), -66},
        {"return negative start", ZE_table_return_idsW(c_, kTable, -1, 3), -66},
        {"return none", ZE_table_return_idsW(c_, kTable, 10, 0), -66},
        {"return unregistered", ZE_table_return_idsW(c_, u"CL_ROWID_NONE", 10, 2), -220},
        {"narrow return empty", ZE_table_return_ids(c_, "", 10, 2), -66},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.code) << k.what;
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, -1);

    // A stream's block of a table no stream of the connection inserts into.
    ZES_CHANNEL* ch = c_->channel;
    LONG status = 0;
    ASSERT_EQ(ZES_srvr_command(ch, ZEL_CMD_RowIdsGetRange), 0);
    ASSERT_EQ(CH_write_long(ch, static_cast<LONG>(registration_)), 0);
    ASSERT_EQ(CH_read_long(ch, &status), 0);
    EXPECT_EQ(status, -107);
    // A count no program needs is granted in part, at once.
    ASSERT_EQ(ZES_srvr_command(ch, ZEL_CMD_RowIdsGetRangeByName), 0);
    ASSERT_EQ(CH_write_string(ch, kTable), 0);
    ASSERT_EQ(CH_write_long(ch, 0x7fffffff), 0);
    ASSERT_EQ(CH_read_long(ch, &status), 0);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(CH_read_long(ch, &first), 0);
    ASSERT_EQ(CH_read_long(ch, &count), 0);
    EXPECT_GT(first, 0);
    EXPECT_GT(count, 0);
    EXPECT_LE(count, 65536);
    // A negative count given back is refused; the connection goes on.
    ASSERT_EQ(ZES_srvr_command(ch, ZEL_CMD_RowIdsReturnRange), 0);
    ASSERT_EQ(CH_write_long(ch, static_cast<LONG>(registration_)), 0);
    ASSERT_EQ(CH_write_long(ch, -5), 0);
    ASSERT_EQ(CH_write_ulong(ch, 1), 0);
    ASSERT_EQ(CH_read_long(ch, &status), 0);
    EXPECT_EQ(status, -66);
    EXPECT_EQ(ZE_table_get_idsW(c_, kTable, 3, &first, &count), 0);
}

} // namespace clrowids
