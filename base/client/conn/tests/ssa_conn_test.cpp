// The in-server client connection: its channel talks to a server-side
// memory channel in another thread once the server links the two.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

#include "zelchanl.h"
#include "zelcmem.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelsock.h"
#include "zelssa.h"

namespace {

using namespace std::chrono_literals;

TEST(ZelSsaConnection, TalksToTheServersMemoryChannel) {
    ZE_CONNECTION conn = nullptr;
    ZE_ERROR error;
    // The 0x55 fill makes the zero checks below meaningful: they pass only if a successful create
    // itself clears zel_error and the start of err_msg1.
    std::memset(&error, 0x55, sizeof error);
    ASSERT_EQ(ZES_ssa_connection_create(&conn, &error, 9, 2, 11, 92011, 1 << 20), 0);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(error.zel_error, 0);
    EXPECT_EQ(error.err_msg1[0], '\0');
    EXPECT_EQ(conn->server_pid, static_cast<int>(getpid()));
    EXPECT_EQ(conn->channel_kind, CH_KIND_SOCKET);
    EXPECT_EQ(conn->server_release.major, 9);
    EXPECT_EQ(conn->server_release.minor, 2);
    EXPECT_EQ(conn->server_release.bug, 11);
    EXPECT_EQ(conn->server_release.release, 92011);
    EXPECT_EQ(conn->max_blob_size, 1 << 20);
    // After a successful create the connection can already be found by its channel, with no
    // separate registration step here.
    EXPECT_EQ(ZES_get_connection_by_chanl(conn->channel), conn);
    EXPECT_EQ(ZES_connection_ok(conn), 0);
    ZES_concurrency_unlock(conn);
    EXPECT_EQ(CH_get_client_or_server(conn->channel), 1);
    EXPECT_EQ(CH_get_release(conn->channel), 92011);

    // The server's side: its own memory channel, linked to the connection's.
    ZES_CHANNEL* srv = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
    ASSERT_NE(srv, nullptr);
    CH_set_release(srv, ZE_CLIENT_RELEASE);
    // The two ends carry opposite roles: 0 here, against the 1 that the connection's channel
    // reported above.
    CH_set_client_or_server(srv, 0);
    ASSERT_EQ(CH_set_converter(srv, nullptr), 0);
    // The link has to be in place before the server task starts, since from then on both threads
    // depend on the pair.
    ASSERT_EQ(CH_CMEM_readjust_chanlsys(srv, conn->channel), 0);
    auto server = std::async(std::launch::async, [&] {
        LONG op = 0, arg = 0;
        WCHAR name[64];
        int rc =
            CH_read_command(srv, &op) | CH_read_long(srv, &arg) | CH_read_string(srv, name, 64);
        // A failed read or a command other than 26 turns into -1, which the final check on the
        // task's result would report.
        if (rc != 0 || op != 26)
            return -1;
        std::u16string answer = std::u16string(u"described ") + name;
        return CH_write_long(srv, 0) | CH_write_long(srv, arg + 1) |
               CH_write_string(srv, answer.c_str()) | CH_flush(srv);
    });
    // The request is 26, 41 and the name, matching what the server reads. It is flushed before the
    // first client read because the server answers only after it has all three values.
    ASSERT_EQ(ZES_srvr_command(conn->channel, 26), 0);
    EXPECT_GT(conn->last_command_time, 0);
    ASSERT_EQ(CH_write_long(conn->channel, 41), 0);
    ASSERT_EQ(CH_write_string(conn->channel, u"parcels \u00e9"), 0);
    ASSERT_EQ(CH_flush(conn->channel), 0);
    LONG status = -1, value = 0;
    WCHAR text[64];
    // The reply holds status 0, then 41 + 1 = 42, then the name behind "described "; the accented
    // letter shows that text beyond ASCII survives both directions.
    ASSERT_EQ(CH_read_long(conn->channel, &status), 0);
    ASSERT_EQ(CH_read_long(conn->channel, &value), 0);
    ASSERT_EQ(CH_read_string(conn->channel, text, 64), 0);
    // The bounded wait comes first because get() alone would block for as long as the task runs.
    // Once it is ready, the task no longer uses srv, which is destroyed below.
    ASSERT_EQ(server.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(server.get(), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(std::u16string(text), u"described parcels \u00e9");

    S_RemoveConnection(conn);
    S_FreeHandle(conn);
    CH_destroy(srv);
}

TEST(ZelSsaConnection, RefusalsAndFailures) {
    ZE_CONNECTION conn = reinterpret_cast<ZE_CONNECTION>(0x1);
    ZE_ERROR error = {};
    EXPECT_EQ(ZES_ssa_connection_create(&conn, nullptr, 9, 2, 11, 92011, 0), ZE_INVALID_POINTER);
    EXPECT_EQ(ZES_ssa_connection_create(nullptr, &error, 9, 2, 11, 92011, 0), ZE_INVALID_POINTER);
    // The channel cannot be made: -13, stored in the error record too, and
    // no connection.
    CMEM_fail_next_creates(1);
    // The bogus non-null pointer is never dereferenced; it lets the null check below prove that a
    // failed create overwrites the caller's handle.
    conn = reinterpret_cast<ZE_CONNECTION>(0x1);
    EXPECT_EQ(ZES_ssa_connection_create(&conn, &error, 9, 2, 11, 92011, 0), ZE_OUT_OF_CLMEM);
    EXPECT_EQ(error.zel_error, ZE_OUT_OF_CLMEM);
    EXPECT_EQ(conn, nullptr);
}

// A server older than 92007 gets texts in the connection's code page.
TEST(ZelSsaConnection, OlderServerReleaseChoosesTheCodePage) {
    ZE_CONNECTION conn = nullptr;
    ZE_ERROR error = {};
    // Release 92006 is the last value below the limit, so this tests the boundary itself.
    ASSERT_EQ(ZES_ssa_connection_create(&conn, &error, 9, 2, 6, 92006, 0), 0);
    EXPECT_EQ(SO_uses_codepage(CH_get_socket(conn->channel)), 1);
    S_RemoveConnection(conn);
    S_FreeHandle(conn);
}

} // namespace
