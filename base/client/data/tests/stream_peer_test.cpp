// Streams against a crafted peer: the server's answers are written ahead
// onto the far end of a socket pair, what the client sent is read back from
// it. Broken row buffers and broken large values must be the stream's
// error (ASan watches for reads past the bytes and for leaks), and the
// query road sends what the server reads.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ChanlTestPair.h"
#include "RowHolder.h"
#include "ZelTestDir.h"
#include "projeng.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zelshapeapi.h"
#include "zelsock.h"
#include "zelstream_int.h"

namespace {

typedef std::vector<unsigned char> Bytes;

ZE_COLUMN_DEFW column(const char16_t* name, LONG type, LONG size) {
    ZE_COLUMN_DEFW d{};
    for (int i = 0; name[i] != 0 && i < ZE_MAX_COLUMN_LEN - 1; ++i)
        d.column_name[i] = name[i];
    d.zel_type = type;
    d.size = size;
    d.nulls_allowed = 1;
    return d;
}

// A row buffer on the socket: status, header, the block.
Bytes buffer(const Bytes& block, LONG count, LONG last = 0, LONG oob = 0, SHORT partial = -1,
             LONG used = -1, LONG status = 0) {
    Bytes b;
    chtLong(b, status);
    if (status != 0)
        return b;
    chtLong(b, used >= 0 ? used : static_cast<LONG>(block.size()));
    chtLong(b, count);
    chtShort(b, partial);
    chtLong(b, last);
    chtLong(b, oob);
    if (oob != 1)
        b.insert(b.end(), block.begin(), block.end());
    return b;
}

// A text value in a row: its byte count with the terminator, the bytes.
void text(Bytes& b, const std::string& s) {
    chtLong(b, static_cast<int32_t>(s.size() + 1));
    chtBytes(b, s);
    b.push_back(0);
}

// A connection record over the client end of a socket pair, with one
// stream whose answers the test writes.
class PeerStream {
  public:
    explicit PeerStream(LONG release = 92011) : pair(release) {
        LONG c1 = 0, c2 = 0;
        ZES_connection_make_checks(&c, &c1, &c2);
        made = ZES_connection_make(c1, c2, &c);
        if (made == 0) {
            c->channel = pair.client;
            c->server_release.release = release;
            c->stream_pool_size = 0;
        }
    }
    ~PeerStream() {
        if (c == nullptr)
            return;
        c->channel = nullptr; // the pair owns its channels
        S_RemoveConnection(c);
        S_FreeHandle(c);
    }
    // CreateStream's answer: the id and a 4 KB buffer.
    void create() {
        Bytes b;
        for (LONG v : {7, 1024, 4096, 1, 0})
            chtLong(b, v);
        pair.rawToClient(b);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
    }
    void status(LONG code) {
        Bytes b;
        chtLong(b, code);
        pair.rawToClient(b);
    }
    // A prepared and executed free statement with these result columns.
    void executed(const std::vector<ZE_COLUMN_DEFW>& defs) {
        create();
        status(0);
        ASSERT_EQ(CH_write_column_def(pair.server, SHORT(defs.size()), defs.data()), 0);
        ASSERT_EQ(CH_flush(pair.server), 0);
        ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT * FROM T"), 0);
        status(0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
    }
    // The frame of a command on this stream: its opcode and the stream id.
    void expectFrame(LONG opcode) {
        LONG op = 0, id = 0;
        ASSERT_EQ(CH_read_command(pair.server, &op), 0);
        EXPECT_EQ(op, opcode);
        ASSERT_EQ(CH_read_long(pair.server, &id), 0);
        EXPECT_EQ(id, 7);
    }
    // What the client sent with SetSpatialConstraints.
    void readConstraints(SHORT* order, LONG* masks, SHORT* count, ZE_FILTER** filters) {
        expectFrame(ZEL_CMD_SetSpatialConstraints);
        ASSERT_EQ(CH_read_short(pair.server, order), 0);
        ASSERT_EQ(CH_read_long(pair.server, masks), 0);
        ASSERT_EQ(CH_read_filter_array(pair.server, count, filters), 0);
    }
    // Discards what the client sent so far (also what the server's channel
    // has read ahead of the last frame it took).
    void drain() { pair.drain(); }

    ChanlTestPair pair;
    ZE_CONNECTION c = nullptr;
    ZE_STREAM s = nullptr;
    int made = -1;
};

const std::vector<ZE_COLUMN_DEFW> kIntAndText = {column(u"ID", ZE_INT32_TYPE, 10),
                                                 column(u"NAME", ZE_STRING_TYPE, 20)};

// The start of a row of two present columns, the first an integer.
Bytes rowStart(LONG id) {
    Bytes r;
    chtShort(r, 2);
    chtShort(r, 2);
    chtLong(r, id);
    return r;
}

// A good row of kIntAndText: id 5, "five".
Bytes goodRow() {
    Bytes r = rowStart(5);
    text(r, "five");
    return r;
}

} // namespace

// The rows of a good buffer come out, typed, and the end is -4.
TEST(ClStreamPeer, AGoodBufferGivesItsRowsThenTheEnd) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.executed({column(u"ID", ZE_INT64_TYPE, 18), column(u"U", ZE_UUID_TYPE, 38),
                column(u"NAME", ZE_STRING_TYPE, 20), column(u"N", ZE_INT32_TYPE, 10)});
    const std::string uuid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    Bytes block;
    for (int64_t id : {int64_t(1) << 40, int64_t(-3)}) {
        for (SHORT ind : {2, 2, 2, 1})
            chtShort(block, ind);
        chtInt64(block, id);
        chtBytes(block, uuid);
        text(block, "row");
    }
    p.pair.rawToClient(buffer(block, 2, 1));
    for (int64_t want : {int64_t(1) << 40, int64_t(-3)}) {
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        ZE_INT64 id = 0;
        EXPECT_EQ(ZE_stream_get_int64(p.s, 1, &id), 0);
        EXPECT_EQ(id, want);
        WCHAR wu[39] = {0};
        CHAR nu[39] = {0};
        EXPECT_EQ(ZE_stream_get_uuidW(p.s, 2, wu), 0);
        EXPECT_EQ(ZE_stream_get_uuid(p.s, 2, nu), 0);
        EXPECT_EQ(std::string(nu), uuid);
        EXPECT_EQ(wu[0], u'{');
        CHAR name[21] = {0};
        EXPECT_EQ(ZE_stream_get_string(p.s, 3, name), 0);
        EXPECT_STREQ(name, "row");
        LONG n = 77;
        EXPECT_EQ(ZE_stream_get_integer(p.s, 4, &n), -1004);
        EXPECT_EQ(n, 77);
        EXPECT_EQ(ZE_stream_get_integer(p.s, 1, &n), -114);
        EXPECT_EQ(ZE_stream_get_integer(p.s, 5, &n), -66);
    }
    EXPECT_EQ(ZE_stream_fetch(p.s), -4);
    EXPECT_EQ(ZE_stream_fetch(p.s), -113);
    // The end of the rows gave the buffer back.
    EXPECT_EQ(p.s->row_buffer, nullptr);
}

// Every stream call leaves its code, and for a failure the code's text, in
// the stream's error record and gives the connection's lock back, on
// success and on failure alike: under the try-lock policy another thread
// takes the connection after each call. Under the one-thread policy a call
// from another thread is refused and leaves the record as it was.
TEST(ClStreamPeer, EveryCallLeavesItsCodeAndGivesTheLockBack) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.executed(kIntAndText);
    ASSERT_EQ(ZE_connection_set_concurrency(p.c, ZE_TRYLOCK_POLICY), 0);
    Bytes block = goodRow();
    Bytes second = goodRow();
    block.insert(block.end(), second.begin(), second.end());
    p.pair.rawToClient(buffer(block, 2, 1));
    auto fromAnotherThread = [&](const std::function<int()>& call) {
        int rc = 1;
        std::thread t([&] { rc = call(); });
        t.join();
        return rc;
    };
    LONG id = 0;
    const struct {
        const char* call;
        std::function<int()> run;
        int code;
    } calls[] = {
        {"fetch", [&] { return ZE_stream_fetch(p.s); }, 0},
        {"get", [&] { return ZE_stream_get_integer(p.s, 1, &id); }, 0},
        {"get of no column", [&] { return ZE_stream_get_integer(p.s, 5, &id); }, -66},
        {"get into null", [&] { return ZE_stream_get_integer(p.s, 1, nullptr); }, -65},
        {"get of a text", [&] { return ZE_stream_get_integer(p.s, 2, &id); }, -114},
        {"fetch", [&] { return ZE_stream_fetch(p.s); }, 0},
        {"fetch at the end", [&] { return ZE_stream_fetch(p.s); }, ZE_FINISHED},
        {"fetch past the end", [&] { return ZE_stream_fetch(p.s); }, -113},
    };
    for (const auto& k : calls) {
        SCOPED_TRACE(k.call);
        EXPECT_EQ(k.run(), k.code);
        EXPECT_EQ(p.s->error.zel_error, k.code);
        WCHAR text[ZE_ERR_MSG1_LEN + 1] = {0};
        if (k.code != 0)
            ZE_error_get_stringW(k.code, text);
        EXPECT_EQ(std::u16string(p.s->error.err_msg1), std::u16string(text));
        EXPECT_EQ(fromAnotherThread([&] {
                      const int rc = ZES_connection_ok(p.c);
                      return rc == 0 ? ZES_connection_return(p.c, 0, 0) : rc;
                  }),
                  0);
    }
    EXPECT_EQ(id, 5);
    ASSERT_EQ(ZE_connection_set_concurrency(p.c, ZE_ONE_THREAD_POLICY), 0);
    EXPECT_EQ(fromAnotherThread([&] { return ZE_stream_fetch(p.s); }), ZE_LOCKED_TO_OTHER_THREAD);
    EXPECT_EQ(p.s->error.zel_error, -113);
    EXPECT_EQ(ZE_stream_fetch(p.s), -113);
}

// The end of the rows without a lock and under the try-lock policy: the
// fetch returns it with its code and text in the stream's error record and
// nothing after the text's terminator, leaves the connection's lock free
// for another thread and its last command's time as it was; a fetch after
// it is out of sequence, its own text alone in the record, and the close
// clears the record whole.
TEST(ClStreamPeer, TheEndOfTheRowsLeavesItsCodeAndTextAndTheLockFree) {
    WCHAR finished[ZE_ERR_MSG1_LEN] = {0}, outOfSequence[ZE_ERR_MSG1_LEN] = {0};
    ASSERT_EQ(ZE_error_get_stringW(ZE_FINISHED, finished), 0);
    ASSERT_EQ(ZE_error_get_stringW(ZE_OUT_OF_SEQUENCE, outOfSequence), 0);
    ASSERT_GT(std::u16string(finished).size(), 0u);
    // The record holds code and its text, every other byte zero.
    auto holdsOnly = [](const ZE_ERRORW& e, LONG code, const WCHAR* text) {
        ZE_ERRORW want{};
        want.zel_error = code;
        std::memcpy(want.err_msg1, text, (std::u16string(text).size() + 1) * sizeof(WCHAR));
        return std::memcmp(&e, &want, sizeof want) == 0;
    };
    for (LONG policy : {ZE_UNPROTECTED_POLICY, ZE_TRYLOCK_POLICY}) {
        SCOPED_TRACE("policy " + std::to_string(policy));
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        p.executed(kIntAndText);
        ASSERT_EQ(ZE_connection_set_concurrency(p.c, policy), 0);
        p.pair.rawToClient(buffer(goodRow(), 1, 1));
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        // A failure before the end writes a longer text, which the end's
        // clear takes away.
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(p.s, 2, &id), ZE_WRONG_COLUMN_TYPE);
        p.c->last_command_time = 12345;
        EXPECT_EQ(ZE_stream_fetch(p.s), ZE_FINISHED);
        EXPECT_TRUE(holdsOnly(p.s->error, ZE_FINISHED, finished));
        EXPECT_EQ(p.c->last_command_time, 12345);
        int other = 1;
        std::thread t([&] {
            other = ZES_connection_ok(p.c);
            if (other == 0)
                other = ZES_connection_return(p.c, 0, 0);
        });
        t.join();
        EXPECT_EQ(other, 0);
        EXPECT_EQ(ZE_stream_fetch(p.s), ZE_OUT_OF_SEQUENCE);
        EXPECT_TRUE(holdsOnly(p.s->error, ZE_OUT_OF_SEQUENCE, outOfSequence));
        EXPECT_EQ(ZE_stream_fetch(p.s), ZE_OUT_OF_SEQUENCE);
        EXPECT_EQ(ZE_stream_close(p.s, 1), 0);
        EXPECT_TRUE(holdsOnly(p.s->error, 0, u""));
    }
    // The end met again after a close clears the record: its text alone.
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.executed(kIntAndText);
    p.pair.rawToClient(buffer({}, 0, 1));
    EXPECT_EQ(ZE_stream_fetch(p.s), ZE_FINISHED);
    EXPECT_TRUE(holdsOnly(p.s->error, ZE_FINISHED, finished));
    EXPECT_EQ(ZE_stream_close(p.s, 1), 0);
    EXPECT_TRUE(holdsOnly(p.s->error, 0, u""));
}

// The narrow text and identifier getters check in their own order: the
// text getter's column number first (-66), then the wide getter's checks
// (null output -65, no row fetched -113); the identifier getter refuses a
// null buffer with -66 before anything else.
TEST(ClStreamPeer, NarrowTextAndUuidGettersCheckInTheirOrder) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.executed({column(u"U", ZE_UUID_TYPE, 38), column(u"NAME", ZE_STRING_TYPE, 20)});
    CHAR out[64] = {0};
    const struct {
        const char* what;
        std::function<int()> call;
        int before_fetch;
        int after_fetch;
    } cases[] = {
        {"text", [&] { return ZE_stream_get_string(p.s, 2, out); }, -113, 0},
        {"text, null output", [&] { return ZE_stream_get_string(p.s, 2, nullptr); }, -65, -65},
        {"text, column 0", [&] { return ZE_stream_get_string(p.s, 0, out); }, -66, -66},
        {"text, column 3, null output", [&] { return ZE_stream_get_string(p.s, 3, nullptr); }, -66,
         -66},
        {"text of the identifier", [&] { return ZE_stream_get_string(p.s, 1, out); }, -113, -114},
        {"identifier", [&] { return ZE_stream_get_uuid(p.s, 1, out); }, -113, 0},
        {"identifier, null output", [&] { return ZE_stream_get_uuid(p.s, 1, nullptr); }, -66, -66},
        {"identifier, column 3", [&] { return ZE_stream_get_uuid(p.s, 3, out); }, -113, -66},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.before_fetch) << c.what << " before the fetch";
    Bytes block;
    chtShort(block, 2);
    chtShort(block, 2);
    chtBytes(block, "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    text(block, "name");
    p.pair.rawToClient(buffer(block, 1, 1));
    ASSERT_EQ(ZE_stream_fetch(p.s), 0);
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.after_fetch) << c.what << " after the fetch";
}

// Every broken buffer is the stream's error, read within its bytes; the
// stream is finished and can still be freed.
TEST(ClStreamPeer, BrokenRowBuffersAreTheStreamsError) {
    struct Case {
        const char* what;
        Bytes answer;
        int code;
    };
    Bytes tooShortInt;
    chtShort(tooShortInt, 2);
    chtShort(tooShortInt, 2);
    chtShort(tooShortInt, 5);
    Bytes hugeText = rowStart(1), emptyText = rowStart(1), textPastEnd = rowStart(1);
    Bytes unknownIndicator;
    chtLong(hugeText, 0x7fffffff);
    chtLong(emptyText, 0);
    chtLong(textPastEnd, 40);
    chtBytes(textPastEnd, "abc");
    chtShort(unknownIndicator, 7);
    chtShort(unknownIndicator, 2);
    chtLong(unknownIndicator, 1);
    text(unknownIndicator, "x");
    Bytes twoClaimed = goodRow();
    Bytes oobRow;
    chtShort(oobRow, 1); // the out-of-band row: one indicator for two columns
    chtShort(oobRow, 2);
    const std::vector<Case> cases = {
        {"more bytes than the buffer holds", buffer(Bytes(4100, 0), 1, 0, 0, -1, 5000), -10},
        {"rows without bytes", buffer(Bytes(), 3), -10},
        {"a negative row count", buffer(goodRow(), -1), -10},
        {"a partial column below -1", buffer(goodRow(), 1, 0, 0, -7), -10},
        {"an integer cut short", buffer(tooShortInt, 1), -10},
        {"a text longer than the buffer", buffer(hugeText, 1), -10},
        {"a text without its terminator", buffer(emptyText, 1), -10},
        {"a text running past the buffer", buffer(textPastEnd, 1), -10},
        {"an unknown null indicator", buffer(unknownIndicator, 1), -10},
        {"an out-of-band buffer claiming rows", buffer(Bytes(), 3, 0, 1), -10},
        {"an out-of-band row of another width",
         [&] {
             Bytes b = buffer(Bytes(), 0, 0, 1);
             b.insert(b.end(), oobRow.begin(), oobRow.end());
             return b;
         }(),
         -10},
        {"the server's own failure", buffer(Bytes(), 0, 0, 0, -1, 0, -51), -51},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        p.executed(kIntAndText);
        p.pair.rawToClient(k.answer);
        EXPECT_EQ(ZE_stream_fetch(p.s), k.code);
        EXPECT_EQ(p.s->status, ULONG(STREAM_FINISHED));
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(p.s, 1, &id), -113);
        EXPECT_EQ(ZE_stream_fetch(p.s), -113);
    }
    // Two rows claimed, one sent: the first comes out, the second is the
    // error.
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.executed(kIntAndText);
    p.pair.rawToClient(buffer(twoClaimed, 2));
    ASSERT_EQ(ZE_stream_fetch(p.s), 0);
    LONG id = 0;
    EXPECT_EQ(ZE_stream_get_integer(p.s, 1, &id), 0);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(ZE_stream_fetch(p.s), -10);
}

namespace {

const std::vector<ZE_COLUMN_DEFW> kIdAndBody = {column(u"ID", ZE_INT32_TYPE, 10),
                                                column(u"BODY", ZE_BLOB_TYPE, 0)};

// A row of kIdAndBody whose large value is not in the buffer.
Bytes rowWithoutBody() {
    return rowStart(9);
}

} // namespace

// A large value that fails on its way, or whose memory runs out, leaves the
// caller no buffer; one that arrives is whole and taken once per row.
TEST(ClStreamPeer, ALargeValueThatFailsLeavesNoBuffer) {
    const std::string first(60000, 'a');
    {
        // SendBlob: one good segment, then one larger than a segment.
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        p.executed(kIdAndBody);
        p.pair.rawToClient(buffer(rowWithoutBody(), 1, 1));
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        ASSERT_EQ(CH_write_blob_seg(p.pair.server, first.data(), LONG(first.size()), 0), 0);
        Bytes bad;
        chtLong(bad, 70000);
        chtLong(bad, 1);
        CH_flush(p.pair.server);
        p.pair.rawToClient(bad);
        ZE_BLOB_INFO blob{0, nullptr};
        EXPECT_EQ(ZE_stream_get_blob(p.s, 2, &blob), -10);
        EXPECT_EQ(blob.blob_buffer, nullptr);
        EXPECT_EQ(blob.blob_length, 0);
    }
    {
        // SendBlob whole: two segments; a second get of the row is refused.
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        p.executed(kIdAndBody);
        p.pair.rawToClient(buffer(rowWithoutBody(), 1, 1));
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        ASSERT_EQ(CH_write_blob_seg(p.pair.server, first.data(), LONG(first.size()), 0), 0);
        ASSERT_EQ(CH_write_blob_seg(p.pair.server, "xyz", 3, 1), 0);
        ASSERT_EQ(CH_write_blob_end(p.pair.server, 60003, 1), 0);
        CH_flush(p.pair.server);
        ZE_BLOB_INFO blob{0, nullptr};
        ASSERT_EQ(ZE_stream_get_blob(p.s, 2, &blob), 0);
        EXPECT_EQ(std::string(blob.blob_buffer, size_t(blob.blob_length)), first + "xyz");
        ZES_free(blob.blob_buffer);
        ZE_BLOB_INFO again{0, nullptr};
        EXPECT_EQ(ZE_stream_get_blob(p.s, 2, &again), -113);
        EXPECT_EQ(again.blob_buffer, nullptr);
        // The channel was read to the end of the value: the stream goes on.
        EXPECT_EQ(ZE_stream_fetch(p.s), -4);
    }
    // The value in the buffer, every allocation of the get failing in turn.
    for (long n = 1;; ++n) {
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        p.executed(kIdAndBody);
        Bytes row = rowWithoutBody();
        chtLong(row, 4);
        chtBytes(row, "blob");
        p.pair.rawToClient(buffer(row, 1, 1));
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        ZE_BLOB_INFO blob{0, nullptr};
        int rc;
        bool fired;
        {
            ZesAllocFailure fail(n);
            rc = ZE_stream_get_blob(p.s, 2, &blob);
            fired = fail.fired();
        }
        if (!fired) {
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(std::string(blob.blob_buffer, size_t(blob.blob_length)), "blob");
            ZES_free(blob.blob_buffer);
            break;
        }
        EXPECT_EQ(rc, -13);
        EXPECT_EQ(blob.blob_buffer, nullptr);
        EXPECT_EQ(blob.blob_length, 0);
    }
}

// A query from columns and a construct, and one from a query description,
// cross as the server reads them; spatial constraints and a state too.
TEST(ClStreamPeer, QueriesConstraintsAndStatesSendWhatTheServerReads) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.create();
    p.drain();
    const WCHAR* cols[] = {u"ID", u"NAME"};
    WCHAR table[] = u"PARCELS";
    WCHAR* tables[] = {table};
    WCHAR where[] = u"ID > 3";
    ZE_SQL_CONSTRUCTW construct{1, tables, where};
    // The server's answer: status 0, the two columns.
    p.status(0);
    ASSERT_EQ(CH_write_column_def(p.pair.server, 2, kIntAndText.data()), 0);
    CH_flush(p.pair.server);
    ASSERT_EQ(ZE_stream_queryW(p.s, 2, cols, &construct), 0);
    p.expectFrame(ZEL_CMD_QueryLayer);
    ZE_QUERYINFO got = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&got), 0);
    ASSERT_EQ(CH_read_query_info(p.pair.server, got), 0);
    ASSERT_EQ(got->num_columns, 2);
    EXPECT_EQ(std::u16string(got->columns[1]), u"NAME");
    ASSERT_NE(got->construct, nullptr);
    EXPECT_EQ(std::u16string(got->construct->tables[0]), u"PARCELS");
    EXPECT_EQ(std::u16string(got->construct->where), u"ID > 3");
    SHORT n = 0;
    EXPECT_EQ(ZE_stream_num_result_columns(p.s, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(p.s->operation, ULONG(STREAM_LAYER_QUERY));
    // A second query while this one is prepared.
    EXPECT_EQ(ZE_stream_queryW(p.s, 2, cols, &construct), -52);

    // Spatial constraints: three filters on one column, masks asked for.
    std::vector<ZE_FILTER> filters(3);
    for (ZE_FILTER& f : filters) {
        std::memset(&f, 0, sizeof f);
        std::u16string t = u"PARCELS", c = u"SHAPE";
        std::copy(t.begin(), t.end(), f.table);
        std::copy(c.begin(), c.end(), f.column);
        f.filter_type = ZE_ID_FILTER;
        f.id = 12;
        std::copy(t.begin(), t.end(), f.id_table);
        f.method = SM_ENVP;
        f.truth = 1;
    }
    p.drain();
    p.status(0);
    ASSERT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 1, 3, filters.data()), 0);
    EXPECT_EQ(p.s->row.num_masks, 3);
    SHORT order = 0, count = 0;
    LONG masks = 0;
    ZE_FILTER* read = nullptr;
    p.readConstraints(&order, &masks, &count, &read);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(order, 1);
    EXPECT_EQ(masks, 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(read[2].id, 12);
    ZES_filter_array_free(read, count);
    // Refusals before anything is sent.
    filters[1].column[0] = u'X';
    EXPECT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 0, 3, filters.data()), -133);
    filters[1] = filters[0];
    filters[1].method = 14;
    EXPECT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 0, 3, filters.data()), -30);
    filters[1] = filters[0];
    filters[1].column[0] = 0;
    EXPECT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 0, 3, filters.data()), -66);
    EXPECT_TRUE(p.pair.serverIdle());
    // A relation text on the 3.0 protocol, whose filter record has no room
    // for it: refused before anything is sent, ahead of a missing text.
    {
        ChanlTestPair old(92011, 89106, 1);
        ZES_CHANNEL* kept = p.c->channel;
        p.c->channel = old.client;
        filters[1] = filters[0];
        filters[1].method = SM_CBM;
        WCHAR text[] = u"FF*FF****";
        filters[1].cbm_source = text;
        EXPECT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 0, 3, filters.data()), -88);
        filters[1].cbm_source = nullptr;
        EXPECT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 0, 3, filters.data()), -88);
        EXPECT_TRUE(old.serverIdle());
        p.c->channel = kept;
        // On the current protocol a missing text is the pointer's fault.
        EXPECT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 0, 3, filters.data()), -65);
        EXPECT_TRUE(p.pair.serverIdle());
    }
    // Masks switched off free them.
    p.status(0);
    filters[1] = filters[0];
    ASSERT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 0, 3, filters.data()), 0);
    EXPECT_EQ(p.s->row.num_masks, 0);
    EXPECT_EQ(p.s->row.masks, nullptr);
    p.drain();

    // A state on a prepared stream is refused; on a fresh one it is sent.
    EXPECT_EQ(ZE_stream_set_state64(p.s, 5, 0, 0), -52);
    EXPECT_EQ(ZE_stream_set_state64(p.s, -3, 0, 0), -181);
    p.status(0);
    ASSERT_EQ(ZE_stream_close(p.s, 1), 0);
    p.drain();
    p.status(0);
    ASSERT_EQ(ZE_stream_set_state64(p.s, (ZE_INT64(1) << 33) + 1, 4, 1), 0);
    ZE_INT64 source = 0, differences = 0;
    LONG type = 0;
    p.expectFrame(ZEL_CMD_StreamSetState);
    ASSERT_EQ(CH_read_int64(p.pair.server, &source), 0);
    ASSERT_EQ(CH_read_int64(p.pair.server, &differences), 0);
    ASSERT_EQ(CH_read_long(p.pair.server, &type), 0);
    EXPECT_EQ(source, (ZE_INT64(1) << 33) + 1);
    EXPECT_EQ(differences, 4);
    EXPECT_EQ(type, 1);

    // A query description: the record crosses as it is.
    ZE_QUERYINFO qi = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
    WCHAR c0[] = u"ID";
    WCHAR* qcols[] = {c0};
    ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 1, qcols), 0);
    ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
    ASSERT_EQ(ZE_queryinfo_set_where_clauseW(qi, u"ID < 9"), 0);
    p.status(0);
    ASSERT_EQ(CH_write_column_def(p.pair.server, 1, kIntAndText.data()), 0);
    CH_flush(p.pair.server);
    ASSERT_EQ(ZE_stream_query_with_info(p.s, qi), 0);
    p.expectFrame(ZEL_CMD_QueryWithInfo);
    ZES_queryinfo_clear(got);
    ZES_initialize_queryinfo(got);
    ASSERT_EQ(CH_read_query_info(p.pair.server, got), 0);
    ASSERT_EQ(got->num_columns, 1);
    EXPECT_EQ(std::u16string(got->columns[0]), u"ID");
    EXPECT_EQ(std::u16string(got->construct->where), u"ID < 9");
    EXPECT_EQ(p.s->operation, ULONG(STREAM_LAYER_QUERY));
    EXPECT_EQ(p.s->status, ULONG(STREAM_INITIALIZE));
    ZE_queryinfo_free(qi);
    ZE_queryinfo_free(got);
}

// Closed streams go into the connection's pool and come back without a
// command; a freed handle is refused.
TEST(ClStreamPeer, AFreedStreamIsPooledAndHandedOutAgain) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.create();
    ZE_STREAM first = p.s;
    p.status(0); // CloseStream
    ASSERT_EQ(ZE_stream_free(first), 0);
    EXPECT_EQ(ZE_stream_execute(first), -107);
    EXPECT_EQ(ZE_stream_close(first, 1), -107);
    EXPECT_EQ(first->error.zel_error, -107);
    p.drain();
    ZE_STREAM again = nullptr;
    ASSERT_EQ(ZE_stream_create(p.c, &again), 0);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(p.pair.serverIdle());
    // A second stream needs the server; the pool limit of 0 still keeps one.
    Bytes b;
    for (LONG v : {8, 1024, 4096, 1, 0})
        chtLong(b, v);
    p.pair.rawToClient(b);
    ZE_STREAM second = nullptr;
    ASSERT_EQ(ZE_stream_create(p.c, &second), 0);
    EXPECT_NE(second, first);
    p.status(0); // CloseStream of the first: pooled
    ASSERT_EQ(ZE_stream_free(first), 0);
    p.status(0); // DeleteStream of the second: one is pooled already
    ASSERT_EQ(ZE_stream_free(second), 0);
    LONG pooled = 0;
    ASSERT_EQ(ZES_num_streams_in_pool(p.c, &pooled), 0);
    EXPECT_EQ(pooled, 1);
}

// Once the first row is in, fetching and reading rows allocates nothing,
// also across a new buffer.
TEST(ClStreamPeer, FetchingAllocatesNothingPerRow) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.executed({column(u"ID", ZE_INT32_TYPE, 10), column(u"NAME", ZE_STRING_TYPE, 20),
                column(u"AMOUNT", ZE_FLOAT64_TYPE, 15), column(u"BODY", ZE_BLOB_TYPE, 0)});
    auto row = [](LONG id) {
        Bytes r;
        for (int k = 0; k < 4; ++k)
            chtShort(r, 2);
        chtLong(r, id);
        text(r, "name-" + std::to_string(id));
        chtDouble(r, id * 0.5);
        chtLong(r, 3);
        chtBytes(r, "abc");
        return r;
    };
    Bytes second = row(2), third = row(3);
    second.insert(second.end(), third.begin(), third.end());
    p.pair.rawToClient(buffer(row(1), 1));
    p.pair.rawToClient(buffer(second, 2, 1));
    auto readRow = [&](LONG want) {
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        LONG id = 0;
        WCHAR wname[21];
        CHAR name[21];
        LFLOAT amount = 0;
        char bytes[8];
        ZE_BLOB_INFO body{sizeof bytes, bytes};
        EXPECT_EQ(ZE_stream_get_integer(p.s, 1, &id), 0);
        EXPECT_EQ(ZE_stream_get_stringW(p.s, 2, wname), 0);
        EXPECT_EQ(ZE_stream_get_string(p.s, 2, name), 0);
        EXPECT_EQ(ZE_stream_get_double(p.s, 3, &amount), 0);
        EXPECT_EQ(ZE_stream_get_blob(p.s, 4, &body), 0);
        EXPECT_EQ(id, want);
        EXPECT_EQ(std::string(name), "name-" + std::to_string(want));
        EXPECT_EQ(amount, want * 0.5);
        EXPECT_EQ(std::string(bytes, size_t(body.blob_length)), "abc");
    };
    readRow(1);
    long calls = -1;
    {
        ZesAllocFailure count(1L << 40); // counts, never fails
        readRow(2);
        readRow(3);
        calls = ZES_alloc_calls();
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ZE_stream_fetch(p.s), -4);
}

// The narrow constraints convert each filter into the wide form; its
// refusals come before anything is sent.
TEST(ClStreamPeer, NarrowSpatialConstraintsTravelAsTheWideOnes) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.create();
    p.drain();
    ZE_FILTERA f;
    std::memset(&f, 0, sizeof f);
    std::strcpy(f.table, "PARCELS");
    std::strcpy(f.column, "SHAPE");
    std::strcpy(f.id_table, "PARCELS");
    f.filter_type = ZE_ID_FILTER;
    f.id = 4;
    f.method = SM_ENVP;
    f.truth = 1;
    struct Refusal {
        void (*spoil)(ZE_FILTERA&);
        int code;
    };
    const Refusal refusals[] = {
        {[](ZE_FILTERA& x) { x.method = 14; }, -30},
        {[](ZE_FILTERA& x) { x.id = 0; }, -22},
        {[](ZE_FILTERA& x) { x.id_table[0] = 0; }, -28},
        {[](ZE_FILTERA& x) { x.filter_type = 3; }, -119},
        {[](ZE_FILTERA& x) { x.filter_type = ZE_SHAPE_FILTER; }, -65},
    };
    for (const Refusal& r : refusals) {
        ZE_FILTERA bad = f;
        r.spoil(bad);
        EXPECT_EQ(ZE_stream_set_spatial_constraints(p.s, 2, 0, 1, &bad), r.code);
    }
    EXPECT_EQ(ZE_stream_set_spatial_constraints(p.s, 2, 0, -1, &f), -66);
    EXPECT_TRUE(p.pair.serverIdle());
    p.status(0);
    ASSERT_EQ(ZE_stream_set_spatial_constraints(p.s, 2, 0, 1, &f), 0);
    LONG masks = 9;
    SHORT order = 0, count = 0;
    ZE_FILTER* read = nullptr;
    p.readConstraints(&order, &masks, &count, &read);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(count, 1);
    EXPECT_EQ(order, 2);
    EXPECT_EQ(masks, 0);
    EXPECT_EQ(std::u16string(read[0].table), u"PARCELS");
    EXPECT_EQ(std::u16string(read[0].column), u"SHAPE");
    EXPECT_EQ(std::u16string(read[0].id_table), u"PARCELS");
    EXPECT_EQ(read[0].id, 4);
    ZES_filter_array_free(read, count);
}

// A table query with a shape column: the result description brings the
// column's two coordinate references; execution sends ExecuteSpatialQuery,
// the rows come from the buffers, and a finished query runs again.
TEST(ClStreamPeer, ATableQueryExecutesFetchesAndRunsAgain) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.create();
    p.drain();
    const std::vector<ZE_COLUMN_DEFW> defs = {column(u"ID", ZE_INT32_TYPE, 10),
                                              column(u"NAME", ZE_STRING_TYPE, 20),
                                              column(u"SHAPE", ZE_SHAPE_TYPE, 0)};
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -180, -90, 1000000), 0);
    p.status(0);
    ASSERT_EQ(CH_write_column_def(p.pair.server, 3, defs.data()), 0);
    ASSERT_EQ(CH_write_long(p.pair.server, 0), 0); // shape flags
    ASSERT_EQ(CH_write_long(p.pair.server, 8), 0); // a second reference follows
    ASSERT_EQ(CH_write_coordref(p.pair.server, ref), 0);
    ASSERT_EQ(CH_write_coordref(p.pair.server, ref), 0);
    ASSERT_EQ(CH_flush(p.pair.server), 0);
    SgCoordRefFree(ref);
    const WCHAR* cols[] = {u"ID", u"NAME", u"SHAPE"};
    WCHAR table[] = u"PARCELS";
    WCHAR* tables[] = {table};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(p.s, 3, cols, &construct), 0);
    ASSERT_NE(p.s->coordrefs[2], nullptr);
    ASSERT_NE(p.s->basic_coordrefs[2], nullptr);
    EXPECT_EQ(p.s->coordrefs[0], nullptr);
    EXPECT_EQ(ZE_stream_fetch(p.s), -113); // not executed yet
    auto rows = [](std::initializer_list<LONG> ids) {
        Bytes b;
        for (LONG id : ids) {
            chtShort(b, 2);
            chtShort(b, 2);
            chtShort(b, 1); // no shape
            chtLong(b, id);
            text(b, "n" + std::to_string(id));
        }
        return b;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        p.drain();
        p.status(0);
        ASSERT_EQ(ZE_stream_execute(p.s), 0);
        p.expectFrame(ZEL_CMD_ExecuteSpatialQuery);
        p.pair.rawToClient(buffer(rows({1, 2}), 2));
        p.pair.rawToClient(buffer(rows({3}), 1, 1));
        for (LONG want : {1, 2, 3}) {
            ASSERT_EQ(ZE_stream_fetch(p.s), 0);
            LONG got = 0;
            EXPECT_EQ(ZE_stream_get_integer(p.s, 1, &got), 0);
            EXPECT_EQ(got, want);
            WCHAR name[21] = {0};
            EXPECT_EQ(ZE_stream_get_stringW(p.s, 2, name), 0);
            EXPECT_EQ(std::u16string(name), u"n" + std::u16string(1, char16_t(u'0' + want)));
            LONG masks[1];
            EXPECT_EQ(ZE_stream_get_spatial_masks(p.s, masks), -130);
        }
        EXPECT_EQ(ZE_stream_fetch(p.s), -4);
        EXPECT_EQ(p.s->status, ULONG(STREAM_FINISHED));
    }
}

// A predefined date-range query needs its two dates, and sends them twice.
TEST(ClStreamPeer, APredefinedDateRangeSendsItsTwoDatesTwice) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.create();
    WCHAR table[] = u"PARCELS";
    const WCHAR* tables[] = {table};
    EXPECT_EQ(ZE_stream_query_using_predefinedW(p.s, 1, tables, 0), -66);
    p.status(0);
    ASSERT_EQ(CH_write_column_def(p.pair.server, 1, kIntAndText.data()), 0);
    CH_flush(p.pair.server);
    ASSERT_EQ(ZE_stream_query_using_predefinedW(p.s, 1, tables, 3), 0);
    EXPECT_EQ(p.s->operation, ULONG(STREAM_PREDEFINED_QUERY));
    // The stream's parameters as the binding calls leave them.
    struct tm from {
    }, to{};
    from.tm_year = 100;
    to.tm_year = 120;
    SHORT present = 2;
    auto bind = [&](SHORT count) {
        ZES_free(p.s->row.parameter_descs);
        ZES_free(p.s->row.parameter_values);
        p.s->row.parameter_descs =
            static_cast<ZES_PARAM_DESC*>(ZES_calloc(size_t(count), sizeof(ZES_PARAM_DESC)));
        p.s->row.parameter_values =
            static_cast<ZES_PARAM_VALUE*>(ZES_calloc(size_t(count), sizeof(ZES_PARAM_VALUE)));
        for (SHORT i = 0; i < count; ++i) {
            p.s->row.parameter_descs[i] = {ZE_DATE_TYPE, 0};
            p.s->row.parameter_values[i] = {i == 0 ? &from : &to, nullptr, &present, 0};
        }
        p.s->row.num_parameters = count;
    };
    bind(1);
    p.drain();
    p.status(0);
    EXPECT_EQ(ZE_stream_execute(p.s), -447);
    EXPECT_EQ(p.s->status, ULONG(STREAM_INITIALIZE));
    bind(2);
    p.drain();
    p.status(0);
    ASSERT_EQ(ZE_stream_execute(p.s), 0);
    p.expectFrame(ZEL_CMD_ExecuteSql);
    for (int want : {100, 120, 100, 120}) {
        SHORT ind = 0;
        struct tm d {};
        ASSERT_EQ(CH_read_short(p.pair.server, &ind), 0);
        ASSERT_EQ(CH_read_date(p.pair.server, &d), 0);
        EXPECT_EQ(ind, 2);
        EXPECT_EQ(d.tm_year, want);
    }
    EXPECT_TRUE(p.pair.serverIdle());
}

namespace {

const LONG kLineFlags = ZE_EFLAG_LINE | ZE_EFLAG_ANNOTATION;
const ZE_INT64 kLinePoints[] = {1000, 1000, 5000, 9000, 3000, 4000};

// A query of RIVERS (ID, SHAPE) whose shape column is in ref.
void queryRivers(PeerStream& p, SG_COORDREF ref, LONG flags = kLineFlags) {
    p.create();
    p.drain();
    const std::vector<ZE_COLUMN_DEFW> defs = {column(u"ID", ZE_INT32_TYPE, 10),
                                              column(u"SHAPE", ZE_SHAPE_TYPE, 0)};
    p.status(0);
    ASSERT_EQ(CH_write_column_def(p.pair.server, 2, defs.data()), 0);
    ASSERT_EQ(CH_write_long(p.pair.server, flags), 0);
    ASSERT_EQ(CH_write_long(p.pair.server, 0), 0);
    ASSERT_EQ(CH_write_coordref(p.pair.server, ref), 0);
    ASSERT_EQ(CH_flush(p.pair.server), 0);
    const WCHAR* cols[] = {u"ID", u"SHAPE"};
    WCHAR table[] = u"RIVERS";
    WCHAR* tables[] = {table};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(p.s, 2, cols, &construct), 0);
}

// The server's row after execution: a three-point line, labelled "Rhine"
// when the column carries annotation.
void sendRhine(PeerStream& p, LONG flags = kLineFlags, SG_COORDREF placed = nullptr) {
    p.status(0);
    ASSERT_EQ(ZE_stream_execute(p.s), 0);
    RowHolder row({ZE_INT32_TYPE, ZE_SHAPE_TYPE}, 10);
    row.flags[1] = flags;
    *row.at<LONG>(0) = 42;
    ZE_SHAPE sent = row.at<_ZE_ShapeRecord>(1);
    ASSERT_EQ(ZES_comp_feature_alloc(sent, 3, 0, 1), 0);
    std::memcpy(sent->pts, kLinePoints, sizeof kLinePoints);
    sent->entity = ZE_LINE_SHAPE;
    sent->fid = 42;
    if (flags & ZE_EFLAG_ANNOTATION) {
        ASSERT_EQ(ZES_anno_create(&sent->anno), 0);
        const std::u16string label = u"Rhine";
        std::copy(label.begin(), label.end(), sent->anno->text);
        if (placed != nullptr) {
            // The label placed on a point of the line.
            ZE_SHAPE at = nullptr;
            ASSERT_EQ(ZE_shape_create(placed, &at), 0);
            const ZE_POINT where = {-995, -991};
            ASSERT_EQ(ZE_shape_generate_point(1, &where, nullptr, nullptr, at), 0);
            ASSERT_EQ(ZE_anno_set_placement(sent->anno, at), 0);
            ZE_shape_free(at);
        }
    }
    ASSERT_EQ(ZES_feature_compress(sent, flags), 0);
    SB_BUFFER w = nullptr;
    ASSERT_EQ(SB_init(SB_WRITE_BUFFER, 0, 4096, 0, 0, p.pair.server, &w), 0);
    ASSERT_EQ(SB_put_row(&row.row, 0, w), 0);
    SB_set_last_buffer(w);
    ASSERT_EQ(SB_send_buffer(p.pair.server, w), 0);
    SB_free(w);
    p.drain();
    ASSERT_EQ(ZE_stream_fetch(p.s), 0);
}

// The plane coordinates of a shape's second point.
ZE_POINT secondPoint(ZE_SHAPE shape) {
    ZE_POINT xy[3] = {};
    LONG offsets[1];
    EXPECT_EQ(
        ZE_shape_get_all_points(shape, ZE_DEFAULT_ROTATION, offsets, nullptr, xy, nullptr, nullptr),
        0);
    return xy[1];
}

} // namespace

// A shape column's feature comes out as the caller's shape, with its points,
// annotation text and the column's coordinate reference, into a bound
// shape (a get of the bound column is refused).
TEST(ClStreamPeer, AShapeColumnFillsTheCallersShape) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -1000, -1000, 1000), 0);
    queryRivers(p, ref);
    ZE_SHAPE bound = nullptr, got = nullptr;
    ASSERT_EQ(ZE_shape_create(ref, &bound), 0);
    ASSERT_EQ(ZE_shape_create(ref, &got), 0);
    SHORT bound_ind = 0;
    ASSERT_EQ(ZE_stream_bind_output_columnW(p.s, 2, bound, &bound_ind), 0);
    sendRhine(p);
    EXPECT_EQ(ZE_stream_get_shape(p.s, 2, got), -32);
    EXPECT_EQ(bound_ind, 2);
    ASSERT_EQ(bound->numofpts, 3);
    EXPECT_EQ(bound->entity, ZE_LINE_SHAPE);
    EXPECT_EQ(bound->fid, 42u);
    EXPECT_EQ(std::vector<ZE_INT64>(bound->pts, bound->pts + 6),
              std::vector<ZE_INT64>(kLinePoints, kLinePoints + 6));
    ASSERT_NE(bound->anno, nullptr);
    EXPECT_EQ(std::u16string(bound->anno->text), u"Rhine");
    ZE_POINT second = secondPoint(bound);
    EXPECT_DOUBLE_EQ(second.x, -1000 + 5000 / 1000.0);
    EXPECT_DOUBLE_EQ(second.y, -1000 + 9000 / 1000.0);
    EXPECT_EQ(ZE_stream_get_shape(p.s, 2, nullptr), -134);
    ZE_shape_free(got);
    ZE_shape_free(bound);
    SgCoordRefFree(ref);
}

// With an output coordinate reference, a fetched shape arrives in it: the
// same places on another grid.
TEST(ClStreamPeer, AnOutputCoordrefReceivesTheFetchedShapes) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    SG_COORDREF ref = nullptr, out = nullptr;
    // Both in one geographic system, on different grids.
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetById(ref, 4326), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -1000, -1000, 1000), 0);
    ASSERT_EQ(SgCoordRefCreate(&out), 0);
    ASSERT_EQ(SgCoordRefSetById(out, 4326), 0);
    ASSERT_EQ(SgCoordRefSetXY(out, -500, -500, 100), 0);
    queryRivers(p, ref, ZE_EFLAG_LINE);
    EXPECT_EQ(ZE_stream_set_output_coordref(p.s, nullptr, nullptr), -141);
    PE_GEOGCS notATransformation = pe_factory_geogcs(4326);
    ASSERT_NE(notATransformation, nullptr);
    EXPECT_EQ(ZE_stream_set_output_coordref(p.s, out, notATransformation), -290);
    pe_coordsys_del(notATransformation);
    ASSERT_EQ(ZE_stream_set_output_coordref(p.s, out, nullptr), 0);
    SgCoordRefFree(out); // the stream keeps its own copy
    sendRhine(p, ZE_EFLAG_LINE);
    EXPECT_EQ(ZE_stream_set_output_coordref(p.s, ref, nullptr), -52);
    ZE_SHAPE got = nullptr;
    ASSERT_EQ(ZE_shape_create(ref, &got), 0);
    ASSERT_EQ(ZE_stream_get_shape(p.s, 2, got), 0);
    ZE_POINT second = secondPoint(got);
    EXPECT_NEAR(second.x, -995, 1e-9);
    EXPECT_NEAR(second.y, -991, 1e-9);
    // On the output grid: 100 units from -500.
    EXPECT_EQ(got->pts[2], (-995 + 500) * 100);
    ZE_shape_free(got);
    SgCoordRefFree(ref);
}

// An annotated feature's placement carries the column's coordinate
// reference: the shape is fetched as it is and projected into an output
// reference, and its annotation goes back onto the shape.
TEST(ClStreamPeer, AnAnnotationsShapesCarryTheColumnsReference) {
    for (bool output : {false, true}) {
        SCOPED_TRACE(output);
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        SG_COORDREF ref = nullptr, out = nullptr;
        ASSERT_EQ(SgCoordRefCreate(&ref), 0);
        ASSERT_EQ(SgCoordRefSetById(ref, 4326), 0);
        ASSERT_EQ(SgCoordRefSetXY(ref, -1000, -1000, 1000), 0);
        ASSERT_EQ(SgCoordRefCreate(&out), 0);
        ASSERT_EQ(SgCoordRefSetById(out, 4326), 0);
        ASSERT_EQ(SgCoordRefSetXY(out, -500, -500, 100), 0);
        queryRivers(p, ref);
        if (output) {
            ASSERT_EQ(ZE_stream_set_output_coordref(p.s, out, nullptr), 0);
        }
        sendRhine(p, kLineFlags, ref);
        ZE_SHAPE got = nullptr, placement = nullptr;
        ASSERT_EQ(ZE_shape_create(output ? out : ref, &got), 0);
        ASSERT_EQ(ZE_stream_get_shape(p.s, 2, got), 0);
        ZE_ANNO anno = nullptr;
        ASSERT_EQ(ZE_anno_create(&anno), 0);
        ASSERT_EQ(ZE_shape_get_anno(got, anno), 0);
        ASSERT_EQ(ZE_shape_create(output ? out : ref, &placement), 0);
        ASSERT_EQ(ZE_anno_get_placement(anno, placement), 0);
        EXPECT_TRUE(SgCoordRefIsEqual(placement->coordref, got->coordref));
        ZE_POINT at = {};
        LONG offsets[1];
        ASSERT_EQ(ZE_shape_get_all_points(placement, ZE_DEFAULT_ROTATION, offsets, nullptr, &at,
                                          nullptr, nullptr),
                  0);
        EXPECT_NEAR(at.x, -995, 1e-9);
        EXPECT_NEAR(at.y, -991, 1e-9);
        // Taken off and put back on.
        EXPECT_EQ(ZE_shape_set_anno(got, nullptr), 0);
        EXPECT_EQ(ZE_shape_set_anno(got, anno), 0);
        ZE_shape_free(placement);
        ZE_anno_free(anno);
        ZE_shape_free(got);
        SgCoordRefFree(out);
        SgCoordRefFree(ref);
    }
}

// A bound XML column is filled at each fetch as a get of the document
// would fill it; the stream goes on to its end.
TEST(ClStreamPeer, ABoundXmlColumnReceivesEachDocument) {
    const std::vector<ZE_COLUMN_DEFW> defs = {column(u"ID", ZE_INT32_TYPE, 10),
                                              column(u"DOC", ZE_XML_TYPE, 0)};
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.create();
    p.status(0);
    ASSERT_EQ(CH_write_column_def(p.pair.server, 2, defs.data()), 0);
    ASSERT_EQ(CH_flush(p.pair.server), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(p.s, u"SELECT ID, DOC FROM T"), 0);
    ZE_XMLDOC bound{};
    SHORT ind = 0;
    ASSERT_EQ(ZE_stream_bind_output_columnW(p.s, 2, &bound, &ind), 0);
    p.status(0);
    ASSERT_EQ(ZE_stream_execute(p.s), 0);
    const std::vector<std::string> docs = {"<river>Rhine</river>", "<river>Elbe</river>"};
    SB_BUFFER w = nullptr;
    ASSERT_EQ(SB_init(SB_WRITE_BUFFER, 0, 4096, 0, 0, p.pair.server, &w), 0);
    for (size_t k = 0; k < docs.size(); ++k) {
        RowHolder row({ZE_INT32_TYPE, ZE_XML_TYPE}, 10);
        *row.at<LONG>(0) = LONG(k + 1);
        // Stored uncompressed: the length, the flags at byte 5, the text at 8.
        ZE_XMLDOC* x = row.at<ZE_XMLDOC>(1);
        const LONG n = LONG(docs[k].size());
        x->data = static_cast<unsigned char*>(std::calloc(size_t(n) + 8, 1));
        ZES_encode_varLONG(n, x->data);
        x->data[5] = 0x02;
        std::memcpy(x->data + 8, docs[k].data(), size_t(n));
        x->length = x->capacity = n + 8;
        ASSERT_EQ(SB_put_row(&row.row, 0, w), 0);
    }
    SB_set_last_buffer(w);
    ASSERT_EQ(SB_send_buffer(p.pair.server, w), 0);
    SB_free(w);
    p.drain();
    for (const std::string& d : docs) {
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        EXPECT_EQ(ind, 2);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bound.data), size_t(bound.length)), d);
        ZE_XMLDOC got{};
        EXPECT_EQ(ZE_stream_get_xml(p.s, 2, &got), -32); // bound
        ZES_free(got.data);
    }
    EXPECT_EQ(ZE_stream_fetch(p.s), ZE_FINISHED);
    ZES_free(bound.data);
}

// Character large values: UTF-16 from the wide call, code-page text from the
// narrow one, and a plain string when the connection takes every text as a
// string.
TEST(ClStreamPeer, CharacterLargeValuesInEveryForm) {
    const std::vector<ZE_COLUMN_DEFW> defs = {column(u"ID", ZE_INT32_TYPE, 10),
                                              column(u"NOTE", ZE_CLOB_TYPE, 0)};
    auto note = [](const std::u16string& t) {
        Bytes r = rowStart(1);
        chtLong(r, int32_t(t.size() * 2));
        for (char16_t u : t)
            chtShort(r, int16_t(u));
        return r;
    };
    for (int form = 0; form < 4; ++form) {
        SCOPED_TRACE(form);
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        p.c->unicode_only = form >= 2 ? 1 : 0;
        // The narrow form in a one-byte code page.
        ZES_cpgcnv_close(&p.c->converter);
        ASSERT_EQ(ZES_cpgcnv_open_named(&p.c->converter, "ISO-8859-1"), 0);
        p.executed(defs);
        p.pair.rawToClient(buffer(note(u"caf\u00e9 au lait"), 1, 1));
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        if (form == 0) {
            ZE_CLOB_INFO c{0, nullptr};
            ASSERT_EQ(ZE_stream_get_clobW(p.s, 2, &c), 0);
            EXPECT_EQ(std::u16string(c.clob_buffer, size_t(c.clob_length) / 2),
                      u"caf\u00e9 au lait");
            ZES_free(c.clob_buffer);
        } else if (form == 1) {
            ZE_CLOB_INFOA c{0, nullptr};
            ASSERT_EQ(ZE_stream_get_clob(p.s, 2, &c), 0);
            EXPECT_EQ(std::string(c.clob_buffer, size_t(c.clob_length)), "caf\xe9 au lait");
            ZES_free(c.clob_buffer);
        } else if (form == 2) {
            ZE_COLUMN_DEFW d{};
            ASSERT_EQ(ZE_stream_describe_columnW(p.s, 2, &d), 0);
            EXPECT_EQ(d.zel_type, ZE_STRING_TYPE);
            WCHAR text[32] = {0};
            ASSERT_EQ(ZE_stream_get_stringW(p.s, 2, text), 0);
            EXPECT_EQ(std::u16string(text), u"caf\u00e9 au lait");
            EXPECT_EQ(ZE_stream_get_stringW(p.s, 2, text), -113); // taken
        } else {
            // The narrow string call gives the whole text in the code page.
            CHAR text[32] = {0};
            ASSERT_EQ(ZE_stream_get_string(p.s, 2, text), 0);
            EXPECT_EQ(std::string(text), "caf\xe9 au lait");
            EXPECT_EQ(ZE_stream_get_string(p.s, 2, text), -113); // taken
        }
    }
}

// ---- Pipelined exchanges ------------------------------------------------------------------

namespace {

const std::vector<ZE_COLUMN_DEFW> kIdOnly = {column(u"ID", ZE_INT32_TYPE, 10)};

// A row buffer of ID-only rows.
Bytes idRows(std::initializer_list<LONG> ids, LONG last) {
    Bytes block;
    for (LONG id : ids) {
        chtShort(block, 2);
        chtLong(block, id);
    }
    return buffer(block, LONG(ids.size()), last);
}

// A table query of the ID column defined on a new stream (what the client
// sent is drained).
void definedQuery(PeerStream& p) {
    p.create();
    p.status(0);
    ASSERT_EQ(CH_write_column_def(p.pair.server, 1, kIdOnly.data()), 0);
    ASSERT_EQ(CH_flush(p.pair.server), 0);
    const WCHAR* cols[] = {u"ID"};
    WCHAR table[] = u"PARCELS";
    WCHAR* tables[] = {table};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(p.s, 1, cols, &construct), 0);
    p.drain();
}

// Every row id the stream hands out until its end; a failure's code ends
// them.
std::vector<LONG> fetchAll(ZE_STREAM s) {
    std::vector<LONG> ids;
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ids.push_back(id);
    }
    if (rc != ZE_FINISHED)
        ids.push_back(rc);
    return ids;
}

} // namespace

// A query's execution asks for its first row buffer in the same write; the
// answer is read by the first fetch, or before the answer of any call made
// in between, and the rows are the same either way.
TEST(ClStreamPeer, AnExecutionAsksForItsFirstBufferInTheSameWrite) {
    for (bool between : {false, true}) {
        SCOPED_TRACE(between ? "another call first" : "fetched at once");
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        ASSERT_NO_FATAL_FAILURE(definedQuery(p));
        p.status(0);
        // The execution returns before the buffer is there.
        ASSERT_EQ(ZE_stream_execute(p.s), 0);
        p.expectFrame(ZEL_CMD_ExecuteSpatialQuery);
        p.expectFrame(ZEL_CMD_NextBuffer);
        EXPECT_TRUE(p.pair.serverIdle());
        p.pair.rawToClient(idRows({1, 2}, 0));
        if (between) {
            // A second stream's call reads the buffer before its own answer.
            Bytes b;
            for (LONG v : {8, 1024, 4096, 1, 0})
                chtLong(b, v);
            p.pair.rawToClient(b);
            ZE_STREAM other = nullptr;
            ASSERT_EQ(ZE_stream_create(p.c, &other), 0);
            EXPECT_EQ(other->id, 8);
        }
        p.pair.rawToClient(idRows({3}, 1));
        EXPECT_EQ(fetchAll(p.s), (std::vector<LONG>{1, 2, 3}));
        if (between) {
            LONG op = 0;
            ASSERT_EQ(CH_read_command(p.pair.server, &op), 0);
            EXPECT_EQ(op, ZEL_CMD_CreateStream);
        }
        // One more NextBuffer for the second buffer, nothing else.
        p.expectFrame(ZEL_CMD_NextBuffer);
        EXPECT_TRUE(p.pair.serverIdle());
    }
}

// A refused execution still reads the answer to the NextBuffer sent with it
// (the server answers every request it reads) and drops it: the stream is
// where the refusal leaves it and the next execution's rows are its own.
// A server that ends the connection (-10) or drops the rest of the request
// (-107, a stream it does not know) leaves nothing to read: the channel is
// closed and the next call fails at once instead of waiting.
TEST(ClStreamPeer, ARefusedExecutionReadsItsFirstBufferAndStaysInStep) {
    struct Case {
        const char* what;
        LONG status;
        Bytes answer; // to the NextBuffer
        bool inStep;
    };
    const Case cases[] = {
        {"refused, the buffer refused", -51, Bytes{0x8f, 0xff, 0xff, 0xff}, true},
        {"refused, a buffer of rows all the same", -51, idRows({9}, 1), true},
        {"the server ends the connection", ZE_NET_FAILURE, Bytes{}, false},
        {"a stream the server does not know", -107, Bytes{}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        ASSERT_NO_FATAL_FAILURE(definedQuery(p));
        p.status(k.status);
        p.pair.rawToClient(k.answer);
        EXPECT_EQ(ZE_stream_execute(p.s), k.status);
        EXPECT_EQ(p.s->status, ULONG(STREAM_INITIALIZE));
        EXPECT_EQ(ZE_stream_fetch(p.s), -113);
        p.drain();
        if (!k.inStep) {
            EXPECT_EQ(ZE_stream_execute(p.s), ZE_NET_FAILURE);
            continue;
        }
        p.status(0);
        p.pair.rawToClient(idRows({4, 5}, 1));
        ASSERT_EQ(ZE_stream_execute(p.s), 0);
        EXPECT_EQ(fetchAll(p.s), (std::vector<LONG>{4, 5}));
        EXPECT_TRUE(CH_data_waiting(p.pair.client) == 0);
    }
}

// A first buffer never fetched is read before the query runs again or the
// stream closes, and an out-of-band first row (too large for a buffer)
// comes with its buffer.
TEST(ClStreamPeer, AnUnfetchedOrOutOfBandFirstBufferIsReadInStep) {
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    ASSERT_NO_FATAL_FAILURE(definedQuery(p));
    p.status(0);
    ASSERT_EQ(ZE_stream_execute(p.s), 0);
    p.pair.rawToClient(idRows({1}, 1));
    // Run again before any fetch; its first buffer is out of band and its
    // row follows.
    p.status(0);
    ASSERT_EQ(ZE_stream_execute(p.s), 0);
    Bytes oob = buffer(Bytes{}, 0, 0, 1);
    chtShort(oob, 1); // the row's indicators as an array: count, values
    chtShort(oob, 2);
    chtLong(oob, 77);
    p.pair.rawToClient(oob);
    p.pair.rawToClient(idRows({78}, 1));
    EXPECT_EQ(fetchAll(p.s), (std::vector<LONG>{77, 78}));
    // Run once more and close without fetching.
    p.status(0);
    ASSERT_EQ(ZE_stream_execute(p.s), 0);
    p.pair.rawToClient(idRows({5}, 1));
    p.status(0); // CloseStream
    ASSERT_EQ(ZE_stream_close(p.s, 1), 0);
    p.status(0); // StreamSetState
    EXPECT_EQ(ZE_stream_set_state64(p.s, 5, 0, 0), 0);
    p.drain();
    EXPECT_EQ(CH_data_waiting(p.pair.client), 0);
}

// The row buffer after the current one is asked for as the current one
// comes in, so that the server prepares it while the rows are read; its
// answer is read when the current buffer is spent, before the answer of any
// call made in between (an out-of-band row in it leaves the current row
// alone), or read and dropped by a close. The rows are the same each way.
TEST(ClStreamPeer, TheNextRowBufferIsAskedForAsTheCurrentOneComesIn) {
    enum Road { kFetched, kCallBetween, kClosed };
    for (Road road : {kFetched, kCallBetween, kClosed}) {
        SCOPED_TRACE(road == kFetched       ? "fetched"
                     : road == kCallBetween ? "a call between"
                                            : "closed");
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        ASSERT_NO_FATAL_FAILURE(definedQuery(p));
        p.status(0);
        ASSERT_EQ(ZE_stream_execute(p.s), 0);
        p.expectFrame(ZEL_CMD_ExecuteSpatialQuery);
        p.expectFrame(ZEL_CMD_NextBuffer);
        p.pair.rawToClient(idRows({1, 2}, 0));
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        // The next buffer is asked for before the first one's rows are read.
        p.expectFrame(ZEL_CMD_NextBuffer);
        EXPECT_TRUE(p.pair.serverIdle());
        std::vector<LONG> ids{1};
        if (road == kFetched) {
            p.pair.rawToClient(idRows({3, 4}, 0));
            p.pair.rawToClient(idRows({5}, 1));
        } else {
            Bytes oob = buffer(Bytes{}, 0, 0, 1);
            chtShort(oob, 1);
            chtShort(oob, 2);
            chtLong(oob, 77);
            p.pair.rawToClient(oob);
        }
        if (road == kCallBetween) {
            Bytes b;
            for (LONG v : {8, 1024, 4096, 1, 0})
                chtLong(b, v);
            p.pair.rawToClient(b);
            ZE_STREAM other = nullptr;
            ASSERT_EQ(ZE_stream_create(p.c, &other), 0);
            EXPECT_EQ(other->id, 8);
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(p.s, 1, &id), 0);
            EXPECT_EQ(id, 1);
            p.pair.rawToClient(idRows({78}, 1));
        }
        if (road == kClosed) {
            p.status(0); // CloseStream
            ASSERT_EQ(ZE_stream_close(p.s, 1), 0);
            p.status(0); // StreamSetState
            EXPECT_EQ(ZE_stream_set_state64(p.s, 5, 0, 0), 0);
            p.drain();
            EXPECT_EQ(CH_data_waiting(p.pair.client), 0);
            continue;
        }
        for (LONG id : fetchAll(p.s))
            ids.push_back(id);
        EXPECT_EQ(ids, road == kFetched ? (std::vector<LONG>{1, 2, 3, 4, 5})
                                        : (std::vector<LONG>{1, 2, 77, 78}));
        if (road == kCallBetween) {
            LONG op = 0;
            ASSERT_EQ(CH_read_command(p.pair.server, &op), 0);
            EXPECT_EQ(op, ZEL_CMD_CreateStream);
        }
        // One NextBuffer for each buffer after the second, none after the last.
        p.expectFrame(ZEL_CMD_NextBuffer);
        EXPECT_TRUE(p.pair.serverIdle());
    }
}

// A close returns once its request is sent; its answer is read with the
// next call's, and a failure in it is the connection's last error. After a
// lost server the next call fails (-10) rather than waiting.
TEST(ClStreamPeer, ACloseAnswerIsReadWithTheNextCall) {
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "server lost" : "server answers");
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        ASSERT_NO_FATAL_FAILURE(definedQuery(p));
        // Nothing is answered yet: the close does not wait.
        ASSERT_EQ(ZE_stream_close(p.s, 1), 0);
        EXPECT_EQ(p.s->status, ULONG(STREAM_INACTIVE));
        p.expectFrame(ZEL_CMD_CloseStream);
        LONG reset = 0;
        ASSERT_EQ(CH_read_long(p.pair.server, &reset), 0);
        EXPECT_EQ(reset, 1);
        if (lost) {
            shutdown(p.pair.fds[1], SHUT_RDWR);
            EXPECT_EQ(ZE_stream_set_state64(p.s, 5, 0, 0), ZE_NET_FAILURE);
            continue;
        }
        p.status(-51); // the close's answer
        p.status(0);   // StreamSetState's
        EXPECT_EQ(ZE_stream_set_state64(p.s, 5, 0, 0), 0);
        EXPECT_EQ(p.s->error.zel_error, 0);
        EXPECT_EQ(p.c->last_error.zel_error, -51);
        p.expectFrame(ZEL_CMD_StreamSetState);
        p.drain();
        EXPECT_EQ(CH_data_waiting(p.pair.client), 0);
    }
}

// A stream that defines again the table query it last defined with success
// (nothing else asked of the connection in between) does not wait for the
// definition's answer, nor for its constraints': the definition, the
// constraints, the execution and its first buffer request go out in one
// write, and the answers are read with the execution's. A refusal read that way is the execution's
// answer: the definition's first (the stream left as a refused definition leaves it), then the
// constraints' (the stream defined, not executed, whether the server refused the execution that
// came with them or ran it before it could know, its rows dropped). The next definition after a
// refused one waits for its answer again, as does one after any other request.
TEST(ClStreamPeer, AQueryDefinedAgainIsAnsweredWithItsExecution) {
    const WCHAR* cols[] = {u"ID"};
    WCHAR table[] = u"PARCELS";
    WCHAR* tables[] = {table};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ZE_FILTER f{};
    std::u16string t = u"PARCELS", c = u"SHAPE";
    std::copy(t.begin(), t.end(), f.table);
    std::copy(c.begin(), c.end(), f.column);
    f.filter_type = ZE_ID_FILTER;
    f.id = 12;
    std::copy(t.begin(), t.end(), f.id_table);
    f.method = SM_ENVP;
    f.truth = 1;
    auto defined = [](PeerStream& p, LONG status) {
        p.status(status);
        if (status == 0) {
            ASSERT_EQ(CH_write_column_def(p.pair.server, 1, kIdOnly.data()), 0);
            ASSERT_EQ(CH_flush(p.pair.server), 0);
        }
    };
    const Bytes refusedBuffer{0x8f, 0xff, 0xff, 0xff};
    struct Case {
        const char* what;
        bool between;     // another request between the two definitions
        LONG definition;  // the second definition's answer
        LONG constraints; // the constraints' answer
        LONG execution;   // the execution's answer (0: it ran, rows 2 and 3)
        LONG expected;    // what the execution returns
        ULONG after;      // the stream's state after it
    };
    const Case cases[] = {
        {"answered with the execution", false, 0, 0, 0, 0, STREAM_EXECUTE},
        {"the definition refused", false, -37, -51, -51, -37, STREAM_INACTIVE},
        {"the constraints refused, the execution with them", false, 0, -52, -52, -52,
         STREAM_INITIALIZE},
        {"the constraints refused, the execution ran before", false, 0, -52, 0, -52,
         STREAM_INITIALIZE},
        {"another request first", true, -37, 0, 0, -37, STREAM_INACTIVE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerStream p;
        ASSERT_EQ(p.made, 0);
        ASSERT_NO_FATAL_FAILURE(definedQuery(p));
        p.status(0);
        ASSERT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 0, 1, &f), 0);
        p.status(0);
        p.pair.rawToClient(idRows({1}, 1));
        ASSERT_EQ(ZE_stream_execute(p.s), 0);
        EXPECT_EQ(fetchAll(p.s), (std::vector<LONG>{1}));
        ASSERT_EQ(ZE_stream_close(p.s, 1), 0);
        p.status(0); // the close's answer
        if (k.between) {
            p.status(0); // StreamSetState's
            ASSERT_EQ(ZE_stream_set_state64(p.s, 5, 0, 0), 0);
        }
        p.drain();
        // Every answer is there before the definition: a definition that
        // waits reads its own, one that does not leaves it unread.
        ASSERT_NO_FATAL_FAILURE(defined(p, k.definition));
        if (k.between) {
            EXPECT_EQ(ZE_stream_queryW(p.s, 1, cols, &construct), k.definition);
            EXPECT_EQ(CH_data_waiting(p.pair.client), 0);
            EXPECT_EQ(p.s->status, ULONG(STREAM_INACTIVE));
            continue;
        }
        p.status(k.constraints);
        p.status(k.execution);
        p.pair.rawToClient(k.execution == 0 ? idRows({2, 3}, 1) : refusedBuffer);
        ASSERT_EQ(ZE_stream_queryW(p.s, 1, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_set_spatial_constraintsW(p.s, 1, 0, 1, &f), 0);
        EXPECT_EQ(CH_data_waiting(p.pair.server), 0); // nothing has gone out yet
        EXPECT_EQ(ZE_stream_execute(p.s), k.expected);
        EXPECT_EQ(p.s->status, k.after);
        // The requests went out together, in their order.
        p.expectFrame(ZEL_CMD_QueryLayer);
        ZE_QUERYINFO got = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&got), 0);
        ASSERT_EQ(CH_read_query_info(p.pair.server, got), 0);
        ZE_queryinfo_free(got);
        SHORT order = 0, count = 0;
        LONG masks = 0;
        ZE_FILTER* read = nullptr;
        p.readConstraints(&order, &masks, &count, &read);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(count, 1);
        ZES_filter_array_free(read, count);
        p.expectFrame(ZEL_CMD_ExecuteSpatialQuery);
        p.expectFrame(ZEL_CMD_NextBuffer);
        EXPECT_TRUE(p.pair.serverIdle());
        if (k.expected == 0) {
            EXPECT_EQ(fetchAll(p.s), (std::vector<LONG>{2, 3}));
            EXPECT_EQ(CH_data_waiting(p.pair.client), 0);
            continue;
        }
        EXPECT_EQ(p.s->error.zel_error, k.expected);
        EXPECT_EQ(CH_data_waiting(p.pair.client), 0);
        if (k.after == STREAM_INACTIVE) {
            // Refused: the next definition waits for its answer.
            SHORT n = 7;
            EXPECT_NE(ZE_stream_num_result_columns(p.s, &n), 0);
            p.drain();
            ASSERT_NO_FATAL_FAILURE(defined(p, -38));
            EXPECT_EQ(ZE_stream_queryW(p.s, 1, cols, &construct), -38);
            EXPECT_EQ(CH_data_waiting(p.pair.client), 0);
            continue;
        }
        // Defined and not executed: the next execution's rows are its own.
        EXPECT_EQ(ZE_stream_fetch(p.s), -113);
        p.drain();
        p.status(0);
        p.pair.rawToClient(idRows({4, 5}, 1));
        ASSERT_EQ(ZE_stream_execute(p.s), 0);
        EXPECT_EQ(fetchAll(p.s), (std::vector<LONG>{4, 5}));
        EXPECT_EQ(CH_data_waiting(p.pair.client), 0);
    }
}

// Everything the client has sent and the server end has not read.
Bytes sentSoFar(PeerStream& p) {
    CH_flush(p.pair.client);
    Bytes got;
    unsigned char chunk[4096];
    for (;;) {
        const ssize_t n = recv(p.pair.fds[1], chunk, sizeof chunk, MSG_DONTWAIT);
        if (n <= 0)
            break;
        got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

// A table query of columns of table (where its clause, if any) defined on
// p with the server's answer written first: status, then, when it is 0,
// the description of one column or of two.
int defineAnswered(PeerStream& p, const std::vector<const WCHAR*>& columns, const char16_t* table,
                   const char16_t* where, LONG status) {
    const std::vector<ZE_COLUMN_DEFW>& defs = columns.size() > 1 ? kIntAndText : kIdOnly;
    p.status(status);
    if (status == 0) {
        EXPECT_EQ(CH_write_column_def(p.pair.server, SHORT(defs.size()), defs.data()), 0);
        EXPECT_EQ(CH_flush(p.pair.server), 0);
    }
    std::u16string tableText(table), whereText(where != nullptr ? where : u"");
    WCHAR* tables[] = {tableText.data()};
    ZE_SQL_CONSTRUCTW construct{1, tables, where != nullptr ? whereText.data() : nullptr};
    std::vector<const WCHAR*> names = columns;
    return ZE_stream_queryW(p.s, SHORT(names.size()), names.data(), &construct);
}

// A table query defined again and again, like and unlike the one before
// (the same, other columns, a where clause, another where clause of the
// same length, another table, back to the first), each closed before the
// next: every definition sends the bytes its first definition on a new
// stream sends.
TEST(ClStreamPeer, EveryDefinitionSendsTheBytesOfAFirstOne) {
    struct Definition {
        std::vector<const WCHAR*> columns;
        const char16_t* table;
        const char16_t* where;
    };
    const Definition definitions[] = {
        {{u"ID"}, u"PARCELS", nullptr},          {{u"ID"}, u"PARCELS", nullptr},
        {{u"ID", u"NAME"}, u"PARCELS", nullptr}, {{u"ID"}, u"PARCELS", u"ID > 5"},
        {{u"ID"}, u"PARCELS", u"ID > 6"},        {{u"ID"}, u"ROADS", nullptr},
        {{u"ID"}, u"PARCELS", nullptr},          {{u"ID"}, u"PARCELS", nullptr},
        {{u"ID"}, u"PARCELS", nullptr},
    };
    auto define = [](PeerStream& p, const Definition& d) {
        EXPECT_EQ(defineAnswered(p, d.columns, d.table, d.where, 0), 0);
        return sentSoFar(p);
    };
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    ASSERT_NO_FATAL_FAILURE(p.create());
    p.drain();
    int k = 0;
    for (const Definition& d : definitions) {
        SCOPED_TRACE("definition " + std::to_string(k++));
        PeerStream first;
        ASSERT_EQ(first.made, 0);
        ASSERT_NO_FATAL_FAILURE(first.create());
        first.drain();
        const Bytes want = define(first, d);
        ASSERT_GT(want.size(), 8u);
        EXPECT_EQ(define(p, d), want);
        // Closed before the next, as a search closes each query.
        EXPECT_EQ(ZE_stream_close(p.s, 1), 0);
        p.status(0); // the close's answer, read with the next call
        sentSoFar(p);
    }
    // The last ones were sent from the request kept.
    EXPECT_GT(p.s->define_request_length, 0u);
}

// A table query defined again and again, each closed before the next: a
// definition leaves its answer on the wire exactly when it repeats the one
// before it (the same columns, table and where clause; not one of the same
// length that differs, nor one after a refused definition), and the
// description is the server's either way. Among them definitions too long
// for the bytes the stream keeps (a where clause of 300 characters), like
// and unlike in their first parts.
TEST(ClStreamPeer, ADefinitionIsLeftOnTheWireOnlyWhenItRepeatsTheOneBefore) {
    const std::u16string longWhere = u"ID > " + std::u16string(295, u'7');
    struct Definition {
        std::vector<const WCHAR*> columns;
        const char16_t* table;
        const char16_t* where;
        LONG status; // the server's answer
        bool late;   // its answer left on the wire
    };
    const Definition definitions[] = {
        {{u"ID"}, u"PARCELS", nullptr, 0, false},
        {{u"ID"}, u"PARCELS", nullptr, 0, true},
        {{u"ID"}, u"PARCELS", nullptr, 0, true},
        {{u"ID"}, u"PARCELS", u"ID > 5", 0, false},
        {{u"ID"}, u"PARCELS", u"ID > 6", 0, false},
        {{u"ID"}, u"PARCELS", u"ID > 6", 0, true},
        {{u"ID"}, u"PARCELL", u"ID > 6", 0, false},
        {{u"ID", u"NAME"}, u"PARCELL", u"ID > 6", 0, false},
        {{u"ID", u"NAME"}, u"PARCELL", u"ID > 6", 0, true},
        {{u"ID"}, u"PARCELS", longWhere.c_str(), 0, false},
        {{u"ID"}, u"PARCELS", longWhere.c_str(), 0, true},
        {{u"ID", u"NAME"}, u"PARCELS", longWhere.c_str(), 0, false},
        {{u"ID", u"NAME"}, u"PARCELS", longWhere.c_str(), 0, true},
        {{u"ID"}, u"PARCELS", nullptr, 0, false},
        {{u"ID"}, u"PARCELS", nullptr, -37, true},
        {{u"ID"}, u"PARCELS", nullptr, 0, false},
        {{u"ID"}, u"PARCELS", nullptr, 0, true},
    };
    // The definition on p with the server's answer written first; the
    // columns its description gives.
    auto define = [](PeerStream& p, const Definition& d, LONG status) {
        return defineAnswered(p, d.columns, d.table, d.where, status);
    };
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    ASSERT_NO_FATAL_FAILURE(p.create());
    p.drain();
    int k = 0;
    for (const Definition& d : definitions) {
        SCOPED_TRACE("definition " + std::to_string(k++));
        // A refused definition left on the wire is refused by the next call.
        EXPECT_EQ(define(p, d, d.status), d.late ? 0 : d.status);
        EXPECT_EQ(p.s->define_late, d.late ? 1 : 0);
        EXPECT_EQ(CH_data_waiting(p.pair.client) != 0, d.late);
        SHORT n = 0;
        EXPECT_EQ(ZE_stream_num_result_columns(p.s, &n), d.status);
        EXPECT_EQ(p.s->define_late, 0);
        EXPECT_EQ(CH_data_waiting(p.pair.client), 0);
        if (d.status == 0) {
            EXPECT_EQ(n, SHORT(d.columns.size()));
            EXPECT_NE(p.s->define_key, 0u);
            // Closed before the next, as a search closes each query.
            EXPECT_EQ(ZE_stream_close(p.s, 1), 0);
            p.status(0); // the close's answer, read with the next call
        } else {
            EXPECT_EQ(p.s->define_key, 0u);
        }
        p.drain();
    }
}

// The intercept log of the client shows the exchanges in wire order: the
// NextBuffer written with the execution before its status is read, and the
// answer to a close read after the next call's request is written.
TEST(ClStreamPeer, TheInterceptLogShowsPipelinedExchangesInWireOrder) {
    ZelTestDir dir;
    setenv("ZELINTERCEPTLOC", (dir.path() + "/").c_str(), 1);
    setenv("ZELINTERCEPT", "rwc", 1);
    {
        PeerStream p; // the client's channel logs into ze_intercept.001
        unsetenv("ZELINTERCEPTLOC");
        unsetenv("ZELINTERCEPT");
        ASSERT_EQ(p.made, 0);
        ASSERT_NO_FATAL_FAILURE(definedQuery(p));
        p.status(0);
        p.pair.rawToClient(idRows({1}, 1));
        ASSERT_EQ(ZE_stream_execute(p.s), 0);
        EXPECT_EQ(fetchAll(p.s), (std::vector<LONG>{1}));
        ASSERT_EQ(ZE_stream_close(p.s, 1), 0);
        p.status(-51); // the close's answer
        p.status(0);   // StreamSetState's
        EXPECT_EQ(ZE_stream_set_state64(p.s, 5, 0, 0), 0);
    }
    unsetenv("ZELINTERCEPTLOC");
    unsetenv("ZELINTERCEPT");
    std::ifstream in(dir.path() + "/ze_intercept.001");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each line in turn, from where the one before it was found.
    size_t at = 0;
    for (const char* line :
         {"[W] Command:      ExecuteSpatialQuery\n", "[W] Command:      NextBuffer\n",
          "[R] Long:         0\n", "[W] Command:      CloseStream\n",
          "[W] Command:      StreamSetState\n", "[R] Long:         -51\n",
          "[R] Long:         0\n"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << log;
        at = found + 1;
    }
    // Nothing is read between the execution's request and the NextBuffer.
    const size_t exec = log.find("[W] Command:      ExecuteSpatialQuery\n");
    const size_t next = log.find("[W] Command:      NextBuffer\n", exec);
    EXPECT_EQ(log.substr(exec, next - exec).find("[R]"), std::string::npos) << log;
}

namespace {

// The value of column i of row k of the rows a description's query gets:
// every third value from the second column on is null, texts are of every
// length from none to the column's width.
bool againIsNull(size_t i, int k) {
    return i > 0 && (k + int(i)) % 3 == 0;
}
std::string againText(size_t i, int k, LONG width) {
    std::string t;
    for (int n = 0; n < (k * 7 + int(i)) % (width + 1); ++n)
        t.push_back(char('a' + (n + k) % 26));
    return t;
}

// A row buffer of rows 0..count-1 of a description.
Bytes againRows(const std::vector<ZE_COLUMN_DEFW>& defs, int count) {
    Bytes block;
    for (int k = 0; k < count; ++k) {
        for (size_t i = 0; i < defs.size(); ++i)
            chtShort(block, againIsNull(i, k) ? 1 : 2);
        for (size_t i = 0; i < defs.size(); ++i) {
            if (againIsNull(i, k))
                continue;
            switch (defs[i].zel_type) {
            case ZE_INT16_TYPE:
                chtShort(block, int16_t(k * 3 + int(i)));
                break;
            case ZE_INT32_TYPE:
                chtLong(block, k * 100 + int32_t(i));
                break;
            case ZE_INT64_TYPE:
                chtInt64(block, (int64_t(k) << 36) + int64_t(i));
                break;
            case ZE_FLOAT64_TYPE:
                chtDouble(block, k * 0.25 + double(i));
                break;
            case ZE_STRING_TYPE:
                text(block, againText(i, k, defs[i].size));
                break;
            default:
                ADD_FAILURE() << "no value written for type " << defs[i].zel_type;
            }
        }
    }
    return buffer(block, count, 1);
}

// Fetches rows 0..count-1 and checks every value through the getter of
// its column's type, and that the getter of another type is refused.
void againCheckRows(ZE_STREAM s, const std::vector<ZE_COLUMN_DEFW>& defs, int count) {
    SHORT n = 0;
    ASSERT_EQ(ZE_stream_num_result_columns(s, &n), 0);
    ASSERT_EQ(size_t(n), defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        ZE_COLUMN_DEFW d{};
        ASSERT_EQ(ZE_stream_describe_columnW(s, SHORT(i + 1), &d), 0);
        EXPECT_EQ(std::u16string(d.column_name), std::u16string(defs[i].column_name));
        EXPECT_EQ(d.zel_type, defs[i].zel_type);
        EXPECT_EQ(d.size, defs[i].size);
    }
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(ZE_stream_fetch(s), 0);
        for (size_t i = 0; i < defs.size(); ++i) {
            SCOPED_TRACE(i);
            const SHORT col = SHORT(i + 1);
            const LONG type = defs[i].zel_type;
            const bool null = againIsNull(i, k);
            const int ok = null ? -1004 : 0;
            LONG l = -7;
            SHORT h = -7;
            ZE_INT64 q = -7;
            LFLOAT f = -7;
            switch (type) {
            case ZE_INT16_TYPE:
                EXPECT_EQ(ZE_stream_get_smallint(s, col, &h), ok);
                EXPECT_EQ(h, null ? -7 : SHORT(k * 3 + int(i)));
                break;
            case ZE_INT32_TYPE:
                EXPECT_EQ(ZE_stream_get_integer(s, col, &l), ok);
                EXPECT_EQ(l, null ? -7 : LONG(k * 100 + int(i)));
                break;
            case ZE_INT64_TYPE:
                EXPECT_EQ(ZE_stream_get_int64(s, col, &q), ok);
                EXPECT_EQ(q, null ? -7 : (ZE_INT64(k) << 36) + ZE_INT64(i));
                break;
            case ZE_FLOAT64_TYPE:
                EXPECT_EQ(ZE_stream_get_double(s, col, &f), ok);
                EXPECT_EQ(f, null ? -7 : k * 0.25 + double(i));
                break;
            case ZE_STRING_TYPE: {
                std::vector<WCHAR> w(size_t(defs[i].size) + 1, u'#');
                EXPECT_EQ(ZE_stream_get_stringW(s, col, w.data()), ok);
                if (!null) {
                    const std::string want = againText(i, k, defs[i].size);
                    EXPECT_EQ(std::u16string(w.data()), std::u16string(want.begin(), want.end()));
                }
                break;
            }
            }
            // Another type's getter is refused: the column is read as the
            // description says.
            if (type != ZE_INT32_TYPE) {
                EXPECT_EQ(ZE_stream_get_integer(s, col, &l), -114);
            }
        }
    }
    EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
}

} // namespace

// A table query defined again and again after each close, the same
// request each time, while the table under its name changes: the server
// answers the same columns, other types, other text widths, other names,
// more or fewer columns, a shape column, then the first ones again. Every
// execution's rows read as the description the server answered last
// says (names, types, widths, nulls, texts of every length): what a
// stream keeps of a closed query's results is taken again only for the
// same description.
TEST(ClStreamPeer, ATableDefinedAgainReadsAsTheServersLastDescription) {
    const std::vector<ZE_COLUMN_DEFW> first = {column(u"ID", ZE_INT32_TYPE, 10),
                                               column(u"NAME", ZE_STRING_TYPE, 8),
                                               column(u"AREA", ZE_FLOAT64_TYPE, 15)};
    struct Answer {
        const char* what;
        std::vector<ZE_COLUMN_DEFW> defs;
    };
    const Answer answers[] = {
        {"the first description", first},
        {"the same again", first},
        {"the text wider",
         {column(u"ID", ZE_INT32_TYPE, 10), column(u"NAME", ZE_STRING_TYPE, 40),
          column(u"AREA", ZE_FLOAT64_TYPE, 15)}},
        {"the text narrower",
         {column(u"ID", ZE_INT32_TYPE, 10), column(u"NAME", ZE_STRING_TYPE, 2),
          column(u"AREA", ZE_FLOAT64_TYPE, 15)}},
        {"other types of the same widths",
         {column(u"ID", ZE_INT64_TYPE, 10), column(u"NAME", ZE_STRING_TYPE, 2),
          column(u"AREA", ZE_INT16_TYPE, 15)}},
        {"another name",
         {column(u"ID", ZE_INT64_TYPE, 10), column(u"NAMES", ZE_STRING_TYPE, 2),
          column(u"AREA", ZE_INT16_TYPE, 15)}},
        {"a column more",
         {column(u"ID", ZE_INT64_TYPE, 10), column(u"NAMES", ZE_STRING_TYPE, 2),
          column(u"AREA", ZE_INT16_TYPE, 15), column(u"N", ZE_INT32_TYPE, 10)}},
        {"one column", {column(u"ID", ZE_INT32_TYPE, 10)}},
        {"a shape column", {column(u"ID", ZE_INT32_TYPE, 10), column(u"SHAPE", ZE_SHAPE_TYPE, 0)}},
        {"the first again", first},
        {"and the same", first},
    };
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    p.create();
    p.drain();
    const WCHAR* cols[] = {u"ID", u"NAME", u"AREA"};
    WCHAR table[] = u"PARCELS";
    WCHAR* tables[] = {table};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -180, -90, 1000000), 0);
    int round = 0;
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.what);
        const int rows = 4 + round++ % 3;
        p.status(0);
        ASSERT_EQ(CH_write_column_def(p.pair.server, SHORT(a.defs.size()), a.defs.data()), 0);
        for (const ZE_COLUMN_DEFW& d : a.defs) {
            if (d.zel_type != ZE_SHAPE_TYPE)
                continue;
            ASSERT_EQ(CH_write_long(p.pair.server, 0), 0); // shape flags
            ASSERT_EQ(CH_write_long(p.pair.server, 0), 0); // precision: one reference
            ASSERT_EQ(CH_write_coordref(p.pair.server, ref), 0);
        }
        ASSERT_EQ(CH_flush(p.pair.server), 0);
        p.status(0); // the execution's
        const bool shaped = std::find_if(a.defs.begin(), a.defs.end(), [](const ZE_COLUMN_DEFW& d) {
                                return d.zel_type == ZE_SHAPE_TYPE;
                            }) != a.defs.end();
        Bytes b;
        if (!shaped) {
            b = againRows(a.defs, rows);
        } else {
            // The shape column's values are all null.
            Bytes block;
            for (int k = 0; k < rows; ++k) {
                chtShort(block, 2);
                chtShort(block, 1);
                chtLong(block, k * 100);
            }
            b = buffer(block, rows, 1);
        }
        p.pair.rawToClient(b);
        ASSERT_EQ(ZE_stream_queryW(p.s, 3, cols, &construct), 0);
        ASSERT_EQ(ZE_stream_execute(p.s), 0);
        if (shaped) {
            for (int k = 0; k < rows; ++k) {
                ASSERT_EQ(ZE_stream_fetch(p.s), 0);
                LONG id = -7;
                EXPECT_EQ(ZE_stream_get_integer(p.s, 1, &id), 0);
                EXPECT_EQ(id, k * 100);
                ZE_SHAPE shape = nullptr;
                ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
                EXPECT_EQ(ZE_stream_get_shape(p.s, 2, shape), -1004);
                ZE_shape_free(shape);
            }
            EXPECT_EQ(ZE_stream_fetch(p.s), ZE_FINISHED);
        } else {
            ASSERT_NO_FATAL_FAILURE(againCheckRows(p.s, a.defs, rows));
        }
        p.status(0); // the close's
        ASSERT_EQ(ZE_stream_close(p.s, 1), 0);
        p.drain();
    }
    // Whatever the last close kept goes with the stream (the leak check
    // watches).
    SgCoordRefFree(ref);
}

namespace {

// A feature as the server stores it: its points (a pair of separators
// between the parts of a line and the rings of an area), and its Z values and measures when it has
// them.
struct StoredFeature {
    const char* what;
    SHORT entity;
    std::vector<ZE_INT64> xy, z, m;
    // 0: stored as it is; else how its stored bytes are broken.
    int broken = 0;
};

enum { kCutOff = 1, kMorePointsThanStored, kUnknownParts };

// A line of n points, each a step to the north-east.
std::vector<ZE_INT64> longLine(int n) {
    std::vector<ZE_INT64> xy;
    for (int k = 0; k < n; ++k) {
        xy.push_back(1000 + 37 * k);
        xy.push_back(2000 + (k % 7) * 91);
    }
    return xy;
}

const LONG kEveryKind = ZE_EFLAG_NIL | ZE_EFLAG_POINT | ZE_EFLAG_LINE | ZE_EFLAG_AREA |
                        ZE_EFLAG_3D | ZE_EFLAG_MULTIPART | ZE_EFLAG_MEASURES;

// One row buffer of (ID, SHAPE) rows, a feature a row, on the server's end.
void sendFeatures(PeerStream& p, const std::vector<StoredFeature>& features) {
    p.status(0);
    ASSERT_EQ(ZE_stream_execute(p.s), 0);
    SB_BUFFER w = nullptr;
    ASSERT_EQ(SB_init(SB_WRITE_BUFFER, 0, 4096, 0, 0, p.pair.server, &w), 0);
    LONG id = 0;
    for (const StoredFeature& f : features) {
        RowHolder row({ZE_INT32_TYPE, ZE_SHAPE_TYPE}, 10);
        row.flags[1] = kEveryKind;
        *row.at<LONG>(0) = ++id;
        ZE_SHAPE sent = row.at<_ZE_ShapeRecord>(1);
        const LONG n = static_cast<LONG>(f.xy.size() / 2);
        const LONG eflags = (f.z.empty() ? 0 : ZE_EFLAG_3D) | (f.m.empty() ? 0 : ZE_EFLAG_MEASURES);
        ASSERT_EQ(ZES_comp_feature_alloc(sent, n, eflags, 1), 0);
        if (n > 0)
            std::memcpy(sent->pts, f.xy.data(), f.xy.size() * sizeof(ZE_INT64));
        if (!f.z.empty())
            std::memcpy(sent->z, f.z.data(), f.z.size() * sizeof(ZE_INT64));
        if (!f.m.empty())
            std::memcpy(sent->m, f.m.data(), f.m.size() * sizeof(ZE_INT64));
        sent->numofpts = n;
        sent->entity = f.entity;
        sent->fid = id;
        ASSERT_EQ(ZES_feature_compress(sent, eflags), 0);
        const LONG size = ZES_get_compressed_buffer_size(sent);
        ASSERT_GE(size, 8);
        if (f.broken == kCutOff)
            sent->comp[size - 1] |= 0x80; // the last value goes on past the end
        else if (f.broken == kMorePointsThanStored)
            sent->numofpts = n + 3;
        else if (f.broken == kUnknownParts)
            sent->comp[5] = 0x40;
        ASSERT_EQ(SB_put_row(&row.row, 0, w), 0);
    }
    SB_set_last_buffer(w);
    ASSERT_EQ(SB_send_buffer(p.pair.server, w), 0);
    SB_free(w);
    p.drain();
}

// A shape's values as a caller reads them.
void expectSameShape(ZE_SHAPE got, ZE_SHAPE want) {
    EXPECT_EQ(got->numofpts, want->numofpts);
    EXPECT_EQ(got->entity, want->entity);
    EXPECT_EQ(got->fid, want->fid);
    EXPECT_EQ(std::vector<ZE_INT64>(got->envelope, got->envelope + 4),
              std::vector<ZE_INT64>(want->envelope, want->envelope + 4));
    const size_t n = static_cast<size_t>(want->numofpts);
    EXPECT_EQ(std::vector<ZE_INT64>(got->pts, got->pts + 2 * n),
              std::vector<ZE_INT64>(want->pts, want->pts + 2 * n));
    ASSERT_EQ(got->z != nullptr, want->z != nullptr);
    ASSERT_EQ(got->m != nullptr, want->m != nullptr);
    if (want->z != nullptr) {
        EXPECT_EQ(std::vector<ZE_INT64>(got->z, got->z + n),
                  std::vector<ZE_INT64>(want->z, want->z + n));
    }
    if (want->m != nullptr) {
        EXPECT_EQ(std::vector<ZE_INT64>(got->m, got->m + n),
                  std::vector<ZE_INT64>(want->m, want->m + n));
    }
    const LONG size = ZES_get_compressed_buffer_size(want);
    ASSERT_EQ(ZES_get_compressed_buffer_size(got), size);
    EXPECT_EQ(std::memcmp(got->comp, want->comp, static_cast<size_t>(size)), 0);
    EXPECT_TRUE(SgCoordRefIsIdentical(got->coordref, want->coordref));
}

} // namespace

// Every kind of stored feature comes out as stored, into a fresh shape and
// into one shape the caller keeps from row to row (grown from a smaller
// feature, written again from a larger one), through the row's own shape
// that the fetch keeps likewise; a feature whose stored bytes
// are cut off or malformed is refused, and the kept shape then takes the
// next row's feature as a fresh one does.
TEST(ClStreamPeer, EveryKindOfFeatureComesOutAsStoredIntoAKeptShape) {
    const ZE_INT64 sep[] = {ZES_PART_SEPARATOR, ZES_PART_SEPARATOR};
    std::vector<ZE_INT64> holed = {0, 0, 9000, 0, 9000, 9000, 0, 9000, 0, 0};
    holed.insert(holed.end(), sep, sep + 2);
    for (ZE_INT64 v : {3000, 3000, 3000, 6000, 6000, 6000, 6000, 3000, 3000, 3000})
        holed.push_back(v);
    std::vector<ZE_INT64> two_parts = {100, 100, 900, 800};
    two_parts.insert(two_parts.end(), sep, sep + 2);
    for (ZE_INT64 v : {5000, 5000, 6000, 7000, 8000, 5000})
        two_parts.push_back(v);
    std::vector<ZE_INT64> two_areas = {0, 0, 10, 0, 10, 10, 0, 0};
    two_areas.insert(two_areas.end(), sep, sep + 2);
    for (ZE_INT64 v : {100, 100, 120, 100, 120, 120, 100, 100})
        two_areas.push_back(v);
    const std::vector<StoredFeature> features = {
        {"a long line", ZE_LINE_SHAPE, longLine(200), {}, {}},
        {"a point", ZE_POINT_SHAPE, {7000, 8000}, {}, {}},
        {"a polygon with a hole", ZE_AREA_SHAPE, holed, {}, {}},
        {"a line with Z values and measures",
         ZE_LINE_SHAPE,
         {1000, 1000, 5000, 9000, 3000, 4000},
         {10, -20, 30},
         {0, 50, 100}},
        {"a line with measures", ZE_LINE_SHAPE, {1, 2, 3, 4}, {}, {7, 9}},
        {"a point with a Z value", ZE_POINT_SHAPE, {11, 12}, {13}, {}},
        {"empty", ZE_NIL_SHAPE, {}, {}, {}},
        {"two lines", ZE_MULTI_LINE_SHAPE, two_parts, {}, {}},
        {"three points", ZE_MULTI_POINT_SHAPE, {1, 1, 2, 2, 3, 3}, {}, {}},
        {"two areas with Z values",
         ZE_MULTI_AREA_SHAPE,
         two_areas,
         {1, 2, 3, 1, 0, 4, 5, 6, 4},
         {}},
        {"a line longer than the first", ZE_LINE_SHAPE, longLine(700), {}, {}},
        {"a line cut off", ZE_LINE_SHAPE, longLine(40), {}, {}, kCutOff},
        {"a polygon again", ZE_AREA_SHAPE, holed, {}, {}},
        {"more points than stored", ZE_LINE_SHAPE, longLine(5), {}, {}, kMorePointsThanStored},
        {"a point again", ZE_POINT_SHAPE, {7000, 8000}, {}, {}},
        {"unknown parts", ZE_LINE_SHAPE, longLine(5), {}, {}, kUnknownParts},
        {"a measured line again", ZE_LINE_SHAPE, {1, 2, 3, 4}, {}, {7, 9}},
    };
    PeerStream p;
    ASSERT_EQ(p.made, 0);
    SG_COORDREF ref = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&ref), 0);
    ASSERT_EQ(SgCoordRefSetXY(ref, -1000, -1000, 1000), 0);
    queryRivers(p, ref, kEveryKind);
    sendFeatures(p, features);
    // The kept shape starts on another grid: it takes the column's.
    SG_COORDREF other = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&other), 0);
    ZE_SHAPE kept = nullptr;
    ASSERT_EQ(ZE_shape_create(other, &kept), 0);
    SgCoordRefFree(other);
    for (const StoredFeature& f : features) {
        SCOPED_TRACE(f.what);
        ASSERT_EQ(ZE_stream_fetch(p.s), 0);
        ZE_SHAPE fresh = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &fresh), 0);
        const int rc = ZE_stream_get_shape(p.s, 2, fresh);
        EXPECT_EQ(ZE_stream_get_shape(p.s, 2, kept), rc);
        if (f.broken != 0) {
            EXPECT_EQ(rc, ZE_BAD_COMPRESSED_FEATURE);
            ZE_shape_free(fresh);
            continue;
        }
        ASSERT_EQ(rc, 0);
        // The fresh shape holds what the server stored.
        const LONG n = static_cast<LONG>(f.xy.size() / 2);
        EXPECT_EQ(fresh->numofpts, n);
        EXPECT_EQ(fresh->entity, f.entity);
        EXPECT_EQ(std::vector<ZE_INT64>(fresh->pts, fresh->pts + f.xy.size()), f.xy);
        EXPECT_EQ(fresh->z != nullptr, !f.z.empty());
        EXPECT_EQ(fresh->m != nullptr, !f.m.empty());
        if (!f.z.empty()) {
            EXPECT_EQ(std::vector<ZE_INT64>(fresh->z, fresh->z + n), f.z);
        }
        if (!f.m.empty()) {
            EXPECT_EQ(std::vector<ZE_INT64>(fresh->m, fresh->m + n), f.m);
        }
        // The envelope of the points, the separators aside.
        if (n > 0 && f.entity != ZE_NIL_SHAPE) {
            ZE_INT64 env[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
            for (LONG k = 0; k < n; ++k) {
                const ZE_INT64 x = f.xy[2 * k], y = f.xy[2 * k + 1];
                if (x == ZES_PART_SEPARATOR)
                    continue;
                env[0] = std::min(env[0], x);
                env[1] = std::min(env[1], y);
                env[2] = std::max(env[2], x);
                env[3] = std::max(env[3], y);
            }
            EXPECT_EQ(std::vector<ZE_INT64>(fresh->envelope, fresh->envelope + 4),
                      std::vector<ZE_INT64>(env, env + 4));
        }
        // The kept shape, whatever it held before, is the fresh one.
        expectSameShape(kept, fresh);
        ZE_shape_free(fresh);
    }
    EXPECT_EQ(ZE_stream_fetch(p.s), ZE_FINISHED);
    ZE_shape_free(kept);
    SgCoordRefFree(ref);
}
