// The command loop and the connection-level handlers, driven by a client
// channel over a socket pair: what the client reads back and the status with
// which the server ends.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "read_msg.h"
#include "svr_info.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"

namespace {

// A server handle on one end of a socket pair, its loop in a thread, and a
// client channel on the other end.
class SvLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        handle_ = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
        ASSERT_NE(handle_, nullptr);
        handle_->channel = CH_create(CH_KIND_SOCKET, 0, &fds_[1], nullptr);
        client_ = CH_create(CH_KIND_SOCKET, 0, &fds_[0], nullptr);
        ASSERT_NE(handle_->channel, nullptr);
        ASSERT_NE(client_, nullptr);
        handle_->serverRelease.major = 9;
        handle_->serverRelease.minor = 2;
        handle_->serverRelease.release = 92011;
        std::memcpy(handle_->serverRelease.desc, u"test release", sizeof u"test release");
    }
    void TearDown() override {
        if (client_ != nullptr)
            CH_destroy(client_);
        closeClient();
        if (handle_ != nullptr) {
            if (handle_->channel != nullptr)
                CH_destroy(handle_->channel);
            std::free(handle_->applicationIds);
            std::free(handle_);
        }
        if (fds_[1] >= 0)
            close(fds_[1]);
    }
    void start() {
        ended_ = std::async(std::launch::async, [h = handle_] { return SV_command_loop(h); });
    }
    void closeClient() {
        if (fds_[0] >= 0)
            close(fds_[0]);
        fds_[0] = -1;
    }
    // The status with which the server ended.
    int ending() { return ended_.get(); }
    void send(LONG opcode) {
        ASSERT_EQ(CH_write_command(client_, opcode), 0);
        ASSERT_EQ(CH_flush(client_), 0);
    }
    LONG readLong() {
        LONG v = -12345;
        EXPECT_EQ(CH_read_long(client_, &v), 0);
        return v;
    }

    int fds_[2] = {-1, -1};
    srvr_info* handle_ = nullptr;
    ZES_CHANNEL* client_ = nullptr;
    std::future<int> ended_;
};

TEST_F(SvLoop, ReleaseExchangeAndShutdownEndWithStatusZero) {
    start();
    // The client announces its release (no answer), then asks for the
    // server's.
    ASSERT_EQ(CH_write_command(client_, ZEL_CMD_TellServerClientRelease), 0);
    ASSERT_EQ(CH_write_long(client_, 92011), 0);
    send(ZEL_CMD_GetRlsVersion);
    ZE_RELEASEW rel = {};
    ASSERT_EQ(CH_read_release(client_, &rel), 0);
    EXPECT_EQ(rel.major, 9);
    EXPECT_EQ(rel.minor, 2);
    EXPECT_EQ(rel.release, 92011);
    EXPECT_EQ(std::u16string(rel.desc), u"test release");
    // No error yet: the single long 0.
    send(ZEL_CMD_GetConnectionError);
    EXPECT_EQ(readLong(), 0);
    send(ZEL_CMD_GetServerTime);
    LONG now = readLong();
    EXPECT_LE(std::abs(static_cast<long>(now - std::time(nullptr))), 5L);
    send(ZEL_CMD_Shutdown);
    EXPECT_EQ(ending(), SV_EXIT_SHUTDOWN);
    EXPECT_EQ(handle_->clientRelease, 92011);
}

// The opcode without an operation answers "not supported" and the server
// goes on; a request's own values are not taken for opcodes.
TEST_F(SvLoop, UnsupportedOpcodesAnswerNotSupported) {
    start();
    const LONG cases[] = {ZEL_CMD_Unused279};
    for (LONG op : cases) {
        SCOPED_TRACE(ZEL_Command_names[op]);
        ASSERT_EQ(CH_write_command(client_, op), 0);
        if (ZEL_Commands[op].request != ZEL_FRAME_NONE) {
            // Values that would be opcodes if they were read as such.
            ASSERT_EQ(CH_write_long(client_, ZEL_CMD_Shutdown), 0);
            ASSERT_EQ(CH_write_string(client_, u"SOME.TABLE"), 0);
        }
        ASSERT_EQ(CH_flush(client_), 0);
        EXPECT_EQ(readLong(), ZE_IOMGR_NOT_AVAILABLE);
    }
    send(ZEL_CMD_GetServerTime);
    EXPECT_GT(readLong(), 0);
    send(ZEL_CMD_Shutdown);
    EXPECT_EQ(ending(), SV_EXIT_SHUTDOWN);
}

// The operations no client asks for read nothing and answer nothing: the
// next command, sent right after them, gets the first answer.
TEST_F(SvLoop, OperationsNoClientAsksForAnswerNothing) {
    start();
    for (LONG op : {ZEL_CMD_StreamEquivalenceRows, ZEL_CMD_StreamUnequivalenceRows,
                    ZEL_CMD_StreamSetRasterConstraints, ZEL_CMD_RasterBandGetStats,
                    ZEL_CMD_RasterBandGetColorMap}) {
        SCOPED_TRACE(ZEL_Command_names[op]);
        ASSERT_EQ(CH_write_command(client_, op), 0);
        send(ZEL_CMD_GetServerTime);
        EXPECT_LE(std::abs(static_cast<long>(readLong() - std::time(nullptr))), 5L);
    }
    send(ZEL_CMD_Shutdown);
    EXPECT_EQ(ending(), SV_EXIT_SHUTDOWN);
}

// Opcodes outside 0 to 288 end the server with status 9, unanswered.
class SvLoopBadOpcode : public SvLoop, public ::testing::WithParamInterface<LONG> {};

TEST_P(SvLoopBadOpcode, IsRefused) {
    start();
    ASSERT_EQ(CH_write_long(client_, GetParam()), 0);
    ASSERT_EQ(CH_flush(client_), 0);
    EXPECT_EQ(ending(), SV_EXIT_BAD_OPCODE);
    // The server's end closes without an answer.
    CH_destroy(handle_->channel);
    handle_->channel = nullptr;
    close(fds_[1]);
    fds_[1] = -1;
    LONG v = 0;
    EXPECT_NE(CH_read_long(client_, &v), 0);
}
INSTANTIATE_TEST_SUITE_P(OutOfRange, SvLoopBadOpcode,
                         ::testing::Values(-1, ZEL_COMMAND_COUNT, 0x7fffffff, -0x7fffffff - 1));

TEST_F(SvLoop, BrokenChannelEndsWithStatusEight) {
    start();
    send(ZEL_CMD_GetServerTime);
    readLong();
    CH_destroy(client_);
    client_ = nullptr;
    closeClient();
    EXPECT_EQ(ending(), SV_EXIT_CHANNEL_BROKEN);
}

TEST_F(SvLoop, StreamErrorOfAnUnknownStreamAndErrorText) {
    start();
    ASSERT_EQ(CH_write_command(client_, ZEL_CMD_GetstreamError), 0);
    ASSERT_EQ(CH_write_long(client_, 7), 0);
    ASSERT_EQ(CH_flush(client_), 0);
    EXPECT_EQ(readLong(), SV_STREAM_NOT_FOUND);
    // Without a catalogue: -1011 and nothing else.
    ASSERT_EQ(CH_write_command(client_, ZEL_CMD_GetConnectionErrorString), 0);
    ASSERT_EQ(CH_write_long(client_, -22), 0);
    ASSERT_EQ(CH_flush(client_), 0);
    EXPECT_EQ(readLong(), ZE_NO_LOCALIZED_MESSAGES);
    send(ZEL_CMD_Shutdown);
    EXPECT_EQ(ending(), SV_EXIT_SHUTDOWN);
}

// With the message catalogue loaded, the text of an error and of a warning.
TEST_F(SvLoop, ErrorTextsComeFromTheLoadedCatalogue) {
    ZE_MSGCAT catalogue;
    std::memset(&catalogue, 0, sizeof catalogue);
    ASSERT_EQ(read_message(TARNEX_BUILD_HOME, "en", "UTF-8", &catalogue, nullptr), 0);
    handle_->messages = &catalogue;
    start();
    const struct {
        LONG code;
        const char* text;
    } cases[] = {{-22, "Shape or row not found"},
                 {-1, "Operation Failed"},
                 {-1000, "Invalid Warning Code"},
                 {-1002, "No rows were deleted"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(CH_write_command(client_, ZEL_CMD_GetConnectionErrorString), 0);
        ASSERT_EQ(CH_write_long(client_, c.code), 0);
        ASSERT_EQ(CH_flush(client_), 0);
        EXPECT_EQ(readLong(), 0);
        char text[512] = {0};
        ASSERT_EQ(CH_read_astring(client_, text, sizeof text), 0);
        EXPECT_STREQ(text, c.text);
    }
    // A code the catalogue has no message for.
    ASSERT_EQ(CH_write_command(client_, ZEL_CMD_GetConnectionErrorString), 0);
    ASSERT_EQ(CH_write_long(client_, -900), 0);
    ASSERT_EQ(CH_flush(client_), 0);
    EXPECT_EQ(readLong(), ZE_NO_LOCALIZED_MESSAGES);
    send(ZEL_CMD_Shutdown);
    EXPECT_EQ(ending(), SV_EXIT_SHUTDOWN);
    handle_->messages = nullptr;
    free_message(&catalogue);
}

TEST_F(SvLoop, ApplicationIdsAreKeptAndReplaced) {
    start();
    ASSERT_EQ(CH_write_command(client_, ZEL_CMD_ApplicationIdsSet), 0);
    ASSERT_EQ(CH_write_long(client_, 3), 0);
    const LONG ids[] = {4, 5, 6};
    ASSERT_EQ(CH_write_fid_array(client_, ids, 3), 0);
    ASSERT_EQ(CH_flush(client_), 0);
    EXPECT_EQ(readLong(), 0);
    send(ZEL_CMD_Shutdown);
    EXPECT_EQ(ending(), SV_EXIT_SHUTDOWN);
    ASSERT_EQ(handle_->applicationIdCount, 3);
    EXPECT_EQ(handle_->applicationIds[2], 6);
}

TEST_F(SvLoop, ApplicationIdsOfCountZeroDeclareNone) {
    start();
    ASSERT_EQ(CH_write_command(client_, ZEL_CMD_ApplicationIdsSet), 0);
    ASSERT_EQ(CH_write_long(client_, 0), 0);
    ASSERT_EQ(CH_flush(client_), 0);
    EXPECT_EQ(readLong(), 0);
    send(ZEL_CMD_Shutdown);
    EXPECT_EQ(ending(), SV_EXIT_SHUTDOWN);
    EXPECT_EQ(handle_->applicationIdCount, 0);
    EXPECT_EQ(handle_->applicationIds, nullptr);
}

} // namespace
