// Stream handles and the buffer pool of a connection: ids, lookups that
// refuse unknown, freed and other connections' handles, the pool's reuse and
// bound, and the stream settings a client may set.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "RowHolder.h"
#include "dbconn.h"
#include "dbs_pinfo.h"
#include "dbstream.h"
#include "svr_buf.h"
#include "svr_info.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelstrmbuf.h"

namespace {

const LONG kConfigured[SV_STREAM_SPEC_COUNT] = {16384,  32768, 200, 100, 50000,
                                                400000, 0,     0,   2,   65536};

struct Connection {
    Connection() {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        handle = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
        db = static_cast<_DB_ConnectionRecord*>(std::calloc(1, sizeof(_DB_ConnectionRecord)));
        info = static_cast<_DB_ProcessInfo*>(std::calloc(1, sizeof(_DB_ProcessInfo)));
        handle->channel = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
        handle->dbConnection = db;
        handle->processInfo = info;
        handle->serverId = 7;
        handle->streamSequence = 1;
        for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
            handle->streamSpec[i] = handle->configuredSpec[i] = kConfigured[i];
    }
    ~Connection() {
        destroy_server_streams(handle);
        CH_destroy(handle->channel);
        std::free(handle);
        std::free(db);
        std::free(info);
        close(fds[0]);
        close(fds[1]);
    }
    LONG create() {
        _SV_StreamRecord* s = nullptr;
        int status = stream_create(handle, &s, 0);
        EXPECT_EQ(status, 0);
        return s != nullptr ? s->streamId : status;
    }
    int poolEntries(LONG state) const {
        int n = 0;
        for (SvPoolEntry* e = handle->bufferPool; e != nullptr; e = e->next)
            n += e->state == state ? 1 : 0;
        return n;
    }
    int fds[2] = {-1, -1};
    srvr_info* handle = nullptr;
    _DB_ConnectionRecord* db = nullptr;
    _DB_ProcessInfo* info = nullptr;
};

TEST(SvBuf, HandlesAreNumberedLookedUpAndRefusedWhenUnknownFreedOrOthers) {
    Connection a, b;
    EXPECT_EQ(a.create(), 1);
    EXPECT_EQ(a.create(), 2);
    EXPECT_EQ(a.handle->streamCount, 2);
    _SV_StreamRecord* s = nullptr;
    ASSERT_EQ(get_stream_handle(1, a.handle, &s), 0);
    EXPECT_EQ(s->streamId, 1);
    EXPECT_EQ(s->owner, a.handle);
    EXPECT_EQ(s->logHandle, -1);
    EXPECT_EQ(s->autoLog, -1);
    ASSERT_NE(s->dbStream, nullptr);
    EXPECT_STREQ(s->dbStream->label.text, "7_1");
    ASSERT_NE(s->rowBuffer, nullptr);
    EXPECT_EQ(s->rowBuffer->state, SV_POOL_ROW_LOANED);
    ASSERT_NE(s->rasterBuffer, nullptr);
    EXPECT_EQ(s->rasterBuffer->raster->size, kConfigured[SV_SPEC_RASTER_BUF_SIZE]);

    // Freed: gone for lookups and for a second free; its id is not reused.
    EXPECT_EQ(stream_free(a.handle, 1), 0);
    EXPECT_EQ(a.handle->streamCount, 1);
    EXPECT_EQ(get_stream_handle(1, a.handle, &s), SV_STREAM_NOT_FOUND);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(stream_free(a.handle, 1), SV_STREAM_NOT_FOUND);
    EXPECT_EQ(a.create(), 3);

    // Unknown ids, and ids that only another connection holds.
    const LONG unknown[] = {0, -1, 4, 99, INT32_MIN, INT32_MAX};
    for (LONG id : unknown) {
        EXPECT_EQ(get_stream_handle(id, a.handle, &s), SV_STREAM_NOT_FOUND) << id;
        EXPECT_EQ(stream_free(a.handle, id), SV_STREAM_NOT_FOUND) << id;
    }
    EXPECT_EQ(b.create(), 1);
    EXPECT_EQ(get_stream_handle(1, a.handle, &s), SV_STREAM_NOT_FOUND);
    EXPECT_EQ(stream_free(a.handle, 1), SV_STREAM_NOT_FOUND);
    ASSERT_EQ(get_stream_handle(1, b.handle, &s), 0);
    EXPECT_EQ(s->owner, b.handle);
    EXPECT_EQ(stream_close(nullptr, 0), SV_STREAM_NOT_FOUND);

    // Close keeps the stream for the next statement; it gives its buffers back.
    ASSERT_EQ(get_stream_handle(2, a.handle, &s), 0);
    s->writeMode = 0;
    s->autoLog = 5;
    s->activeTable = 12;
    EXPECT_EQ(stream_check_active_table(a.handle, 12), SV_TABLE_IN_USE);
    EXPECT_EQ(stream_check_active_table(a.handle, 13), 0);
    EXPECT_EQ(stream_close(s, 0), 0);
    EXPECT_EQ(s->rowBuffer, nullptr);
    EXPECT_EQ(s->autoLog, 5);
    EXPECT_EQ(stream_check_active_table(a.handle, 12), 0);
    EXPECT_EQ(stream_close(s, 1), 0);
    EXPECT_EQ(s->autoLog, -1);
    EXPECT_EQ(get_stream_handle(2, a.handle, &s), 0);
    EXPECT_EQ(stream_get_buffers(s, SB_READ_BUFFER), 0);
    ASSERT_NE(s->rowBuffer, nullptr);
    EXPECT_NE(s->rasterBuffer, nullptr);
}

TEST(SvBuf, PoolReusesMatchingBuffersAndKeepsAtMostPoolSizeFree) {
    Connection c;
    for (int i = 0; i < 3; ++i)
        c.create();
    EXPECT_EQ(c.poolEntries(SV_POOL_ROW_LOANED), 3);
    EXPECT_EQ(c.poolEntries(SV_POOL_RASTER_LOANED), 3);
    for (LONG id = 1; id <= 3; ++id)
        ASSERT_EQ(stream_free(c.handle, id), 0);
    // stream_pool_size 2: two of each kind kept, the third freed.
    EXPECT_EQ(c.poolEntries(SV_POOL_ROW_FREE), 2);
    EXPECT_EQ(c.poolEntries(SV_POOL_RASTER_FREE), 2);
    EXPECT_EQ(c.poolEntries(SV_POOL_ROW_LOANED) + c.poolEntries(SV_POOL_RASTER_LOANED), 0);

    // A new stream takes a kept buffer rather than a new one.
    SvPoolEntry* kept = c.handle->bufferPool;
    c.create();
    EXPECT_EQ(c.poolEntries(SV_POOL_ROW_FREE), 1);
    EXPECT_EQ(c.poolEntries(SV_POOL_RASTER_FREE), 1);
    _SV_StreamRecord* s = nullptr;
    ASSERT_EQ(get_stream_handle(4, c.handle, &s), 0);
    bool reused = false;
    for (SvPoolEntry* e = kept; e != nullptr; e = e->next)
        reused = reused || e == s->rowBuffer;
    EXPECT_TRUE(reused);

    // A buffer of other sizes is not reused.
    LONG spec[SV_STREAM_SPEC_COUNT] = {8192, 0, 0, 0, 0, 0, 0, 0, 2, 0};
    ASSERT_EQ(set_stream_spec(c.handle, spec), 0);
    c.create();
    EXPECT_EQ(c.poolEntries(SV_POOL_ROW_FREE), 1);
    EXPECT_EQ(c.poolEntries(SV_POOL_ROW_LOANED), 2);

    // Pool size 0: every returned buffer is freed at once.
    LONG none[SV_STREAM_SPEC_COUNT] = {};
    ASSERT_EQ(set_stream_spec(c.handle, none), 0);
    EXPECT_EQ(stream_free(c.handle, 4), 0);
    EXPECT_EQ(stream_free(c.handle, 5), 0);
    EXPECT_EQ(c.poolEntries(SV_POOL_ROW_FREE), 1); // kept from before, untouched
    EXPECT_EQ(c.poolEntries(SV_POOL_ROW_LOANED) + c.poolEntries(SV_POOL_RASTER_LOANED), 0);
    EXPECT_EQ(c.handle->streamCount, 0);
}

TEST(SvBuf, StreamSettingsAreCheckedBeforeTheyAreTaken) {
    struct Case {
        LONG spec[SV_STREAM_SPEC_COUNT];
        int status;
        LONG expect[SV_STREAM_SPEC_COUNT]; // the stored spec afterwards
    };
    const Case cases[] = {
        // all zero: current values kept, the pool size becomes 0
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {16384, 32768, 200, 100, 50000, 400000, 0, 0, 0, 65536}},
        // max_size below min_size
        {{4000, 2000, 0, 0, 0, 0, 0, 0, 2, 0}, ZE_INVALID_PARAM_VALUE, {}},
        // a negative value
        {{0, 0, -1, 0, 0, 0, 0, 0, 2, 0}, ZE_INVALID_PARAM_VALUE, {}},
        {{0, 0, 0, 0, 0, 0, -5, 0, 2, 0}, ZE_INVALID_PARAM_VALUE, {}},
        // above the configured limits
        {{0, 0, 0, 101, 0, 0, 0, 0, 2, 0}, SV_SPEC_EXCEEDS_DEFAULT, {}},
        {{0, 0, 0, 0, 50001, 0, 0, 0, 2, 0}, SV_SPEC_EXCEEDS_DEFAULT, {}},
        {{0, 0, 0, 0, 0, 400001, 0, 0, 2, 0}, SV_SPEC_EXCEEDS_DEFAULT, {}},
        // buffers the server would have to allocate, too large
        {{0, 0x7fffffff, 0, 0, 0, 0, 0, 0, 2, 0}, ZE_INVALID_PARAM_VALUE, {}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 2, SV_STREAM_BUFFER_LIMIT + 1}, ZE_INVALID_PARAM_VALUE, {}},
        // the obsolete values are stored as 0
        {{1024, 4096, 10, 50, 100, 200, 77, 88, 3, 1000},
         0,
         {1024, 4096, 10, 50, 100, 200, 0, 0, 3, 1000}},
    };
    for (const Case& k : cases) {
        Connection c;
        LONG spec[SV_STREAM_SPEC_COUNT];
        std::memcpy(spec, k.spec, sizeof spec);
        EXPECT_EQ(set_stream_spec(c.handle, spec), k.status);
        const LONG* want = k.status == 0 ? k.expect : kConfigured;
        for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
            EXPECT_EQ(c.handle->streamSpec[i], want[i]) << "value " << i;
    }
}

TEST(SvBuf, BufferStatisticsCountWhatIsSent) {
    Connection c;
    c.create();
    _SV_StreamRecord* s = nullptr;
    ASSERT_EQ(get_stream_handle(1, c.handle, &s), 0);
    update_buffer_stats(s); // an empty buffer counts nothing
    EXPECT_EQ(c.info->fb_count, 0);
    EXPECT_EQ(c.info->fb_fcount, 0);

    // Three rows of about 900 bytes each: one buffer, three rows, 3 KB.
    RowHolder row({ZE_INT32_TYPE, ZE_STRING_TYPE}, 1000);
    *row.at<LONG>(0) = 1;
    row.setText(1, std::u16string(900, u'x'));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(SB_put_row(&row.row, 0, s->rowBuffer->row), 0);
    update_buffer_stats(s);
    update_buffer_stats(s);
    EXPECT_EQ(c.info->fb_count, 2);
    EXPECT_EQ(c.info->fb_fcount, 6);
    EXPECT_EQ(c.info->fb_kbytes, 6); // 2 x round(about 2.7 KB)
    EXPECT_EQ(c.info->fb_partial, 0);
}

} // namespace
