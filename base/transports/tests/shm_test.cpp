// The shared-memory transport of this build: its set-up fails in the defined
// ways, it moves no byte, and a channel of its kind fails its first read.
#include <gtest/gtest.h>

#include "zelchanl.h"
#include "zelerror.h"
#include "zelshm.h"

namespace {

TEST(ZelShm, SetUpFailsAndLeavesTheRecord) {
    SHM_RECORD* srv = nullptr;
    ZE_ERRLOG* log = reinterpret_cast<ZE_ERRLOG*>(0x10);
    EXPECT_EQ(SHM_server_init(&srv, "zel_shm_4711", log), -1);
    ASSERT_NE(srv, nullptr);
    EXPECT_EQ(SHM_errlog(srv), log);
    SHM_RECORD* cl = nullptr;
    EXPECT_EQ(SHM_client_init(&cl), -1);
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(SHM_errlog(cl), nullptr);
    EXPECT_EQ(SHM_alloc_process_handle(srv, 1234), 0);
    EXPECT_EQ(SHM_flush(srv), 0);
    EXPECT_EQ(SHM_data_waiting(srv), 0);
    EXPECT_EQ(SHM_data_waiting(nullptr), 0);
    SHM_destroy(srv);
    SHM_destroy(cl);
    SHM_destroy(nullptr);
}

TEST(ZelShm, LocksFailAndNoByteMoves) {
    SHM_RECORD* shm = nullptr;
    ASSERT_EQ(SHM_client_init(&shm), -1);
    EXPECT_EQ(SHM_get_write_lock(shm), -1);
    EXPECT_EQ(SHM_release_write_lock(shm), -1);
    EXPECT_EQ(SHM_get_read_lock(shm), -1);
    EXPECT_EQ(SHM_release_read_lock(shm), -1);
    unsigned char b[200000] = {};
    EXPECT_EQ(SHM_writen(shm, b, 0), 0);
    EXPECT_EQ(SHM_readn(shm, b, 0), 0);
    EXPECT_EQ(SHM_writen(shm, b, 1), 0);
    EXPECT_EQ(SHM_readn(shm, b, sizeof b), 0);
    // Every typed value fails at its first byte; the converter still sets up.
    SHM_set_release(shm, 92011);
    SHM_set_isclient(shm, 1);
    EXPECT_EQ(SHM_set_converter(shm, 1, nullptr, nullptr), 0);
    LONG l = 0;
    WCHAR w[8];
    LFLOAT xyz[3] = {1, 2, 3};
    EXPECT_EQ(SHM_write_long(shm, 1), -1);
    EXPECT_EQ(SHM_read_long(shm, &l), -1);
    EXPECT_EQ(SHM_write_string(shm, u""), -1);
    EXPECT_EQ(SHM_read_string(shm, w, 8), -1);
    EXPECT_EQ(SHM_write_pt3d(shm, xyz), -1);
    EXPECT_EQ(SHM_read_pt3d(shm, xyz), -1);
    EXPECT_EQ(SHM_write_block(shm, b, 4), -1);
    SHM_destroy(shm);
}

// A client channel of the shared-memory kind has no transport until one is
// attached; its first read (the server's release) fails either way.
TEST(ZelShm, ChannelOfTheSharedKindFailsItsFirstRead) {
    ZES_CHANNEL* ch = CH_create(CH_KIND_SHARED_MEMORY, 0, nullptr, nullptr);
    ASSERT_NE(ch, nullptr);
    ZE_RELEASEW r = {};
    EXPECT_EQ(CH_read_release_83(ch, &r), -1);
    EXPECT_EQ(CH_data_waiting(ch), -1);
    EXPECT_EQ(CH_reset_shared_chanl_io(nullptr, ch, 1), -1);
    SHM_RECORD* shm = nullptr;
    ASSERT_EQ(SHM_client_init(&shm), -1);
    EXPECT_EQ(CH_reset_shared_chanl_io(shm, ch, 1), 0);
    EXPECT_EQ(CH_data_waiting(ch), 0);
    EXPECT_EQ(CH_read_release_83(ch, &r), -1);
    EXPECT_EQ(CH_write_long(ch, 3), -1);
    EXPECT_EQ(CH_is_broken(ch), 1);
    CH_destroy(ch); // frees the attached record too

    // Attaching to a channel of another kind is refused.
    ZES_CHANNEL* mem = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
    SHM_RECORD* other = nullptr;
    ASSERT_EQ(SHM_client_init(&other), -1);
    EXPECT_EQ(CH_reset_shared_chanl_io(other, mem, 1), -1);
    SHM_destroy(other);
    CH_destroy(mem);
}

} // namespace
