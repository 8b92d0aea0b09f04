// The client's log-file calls against a crafted peer: a connection whose
// channel is one end of a socket pair, the test playing the server on the
// other end. Hostile counts and short answers are network failures that
// hand nothing out; what the client sends is read back in the server's
// order.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "AllocWalk.h"
#include "SchemaPeerConn.h"
#include "ZelTraceOn.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zellogapi.h"

namespace {

using LogPeer = PeerConn;

_ZE_LogFile logRecord(const char16_t* name) {
    _ZE_LogFile r;
    ZES_loginfo_initialize(&r);
    std::u16string n(name);
    std::memcpy(r.logfile_name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    r.logfile_id = 7;
    r.flags = 0x2 | 0x8;
    return r;
}

} // namespace

// Listings: a count beyond what the wire may carry fails as the network, a
// list that does not match its count or is cut short fails with the list
// reader's code; none leaves a list. A count of 0 or less is an empty list.
TEST(ClLogPeer, HostileListingsHandNothingOut) {
    struct Case {
        const char* what;
        LONG count;     // the count the answer states
        LONG listCount; // the list's own count (-1: no list follows)
        int records;    // records that follow
        int code;
        LONG handed;
    };
    const Case cases[] = {
        {"count 2^31-1", 0x7fffffff, -1, 0, ZE_NET_FAILURE, 0},
        // The list reader's own code: -1 for a broken channel.
        {"a list longer than its count", 2, 5, 5, -1, 0},
        {"a short list", 3, 3, 2, -1, 0},
        {"a list shorter than its count", 3, 2, 2, ZE_NET_FAILURE, 0},
        {"negative count", -4, -1, 0, 0, 0},
        {"no log files", 0, -1, 0, 0, 0},
        {"a whole list", 2, 2, 2, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogPeer p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, k.count);
        if (k.listCount >= 0) {
            std::vector<_ZE_LogFile> list;
            for (int i = 0; i < k.listCount; ++i)
                list.push_back(logRecord(i == 0 ? u"ZEL.A" : u"ZEL.B"));
            // The list's count, then only as many records as the case sends.
            CH_write_long(p.pair.server, k.listCount);
            for (int i = 0; i < k.records; ++i)
                CH_write_logfile(p.pair.server, &list[static_cast<size_t>(i)]);
        }
        p.endReply();
        ZE_LOGINFO* got = reinterpret_cast<ZE_LOGINFO*>(&p);
        LONG n = -5;
        EXPECT_EQ(ZE_log_get_by_ownerW(p.c, nullptr, &got, &n), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_LogGetByOwner);
        EXPECT_EQ(p.text(), u"");
        EXPECT_EQ(n, k.handed);
        if (k.handed == 0) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        WCHAR name[226];
        ASSERT_EQ(ZE_loginfo_get_nameW(got[1], name), 0);
        EXPECT_EQ(std::u16string(name), u"ZEL.B");
        ZE_loginfo_free_list(got, n);
    }
}

// A listing whose records find no room is read to its end: the client
// answers -13 and its next call reads its own answer.
TEST(ClLogPeer, AListingWithoutRoomLeavesTheChannelInStep) {
    int out_of_memory = 0;
    zelWalkAllocations([&](long nth) {
        LogPeer p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 3);
        const _ZE_LogFile list[3] = {logRecord(u"ZEL.A"), logRecord(u"ZEL.B"), logRecord(u"ZEL.C")};
        CH_write_logfile_list(p.pair.server, list, 3);
        // The answer of the next call: no log files.
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 0);
        p.endReply();
        ZE_LOGINFO* got = nullptr;
        LONG n = -5;
        ZelAllocRun run;
        {
            ZesAllocFailure fail(nth);
            run.rc = ZE_log_get_by_ownerW(p.c, nullptr, &got, &n);
            run.fired = fail.fired();
        }
        if (run.rc == 0) {
            ZE_loginfo_free_list(got, n);
            return run;
        }
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(n, 0);
        if (run.rc == ZE_OUT_OF_CLMEM) {
            ++out_of_memory;
            EXPECT_EQ(ZE_log_get_by_ownerW(p.c, nullptr, &got, &n), 0);
            EXPECT_EQ(n, 0);
            EXPECT_EQ(got, nullptr);
        }
        return run;
    });
    EXPECT_GT(out_of_memory, 0);
}

// Id lists: the peer never hands more ids than were asked for, and a short
// id array is a network failure; ids read before it stay counted.
TEST(ClLogPeer, HostileIdListsHandNothingBeyondTheRoom) {
    struct Case {
        const char* what;
        LONG status;
        LONG count;
        int ids;
        int code;
        LONG handed;
    };
    const Case cases[] = {
        {"count 2^31-1", 0, 0x7fffffff, 0, ZE_NET_FAILURE, 0},
        {"more than the room", -4, 11, 11, ZE_NET_FAILURE, 0},
        {"a short array", -4, 5, 3, ZE_NET_FAILURE, 0},
        {"a failure status", -45, 0, 0, -45, 0},
        {"the last ids", -4, 4, 4, -4, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogPeer p;
        CH_write_long(p.pair.server, k.status);
        if (k.status == 0 || k.status == -4) {
            CH_write_long(p.pair.server, k.count);
            std::vector<LONG> ids(static_cast<size_t>(k.ids) + 1, 42);
            if (k.ids > 0)
                CH_write_fid_array(p.pair.server, ids.data(), k.ids);
        }
        p.endReply();
        LONG room[10];
        std::memset(room, 0, sizeof room);
        LONG n = -5;
        EXPECT_EQ(ZE_log_get_id_list(p.c, 3, 10, &n, room), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_LogGetIdList);
        LONG log = 0, max = 0;
        EXPECT_EQ(CH_read_long(p.pair.server, &log), 0);
        EXPECT_EQ(CH_read_long(p.pair.server, &max), 0);
        EXPECT_EQ(log, 3);
        EXPECT_EQ(max, 10);
        EXPECT_EQ(n, k.handed);
        for (LONG i = 0; i < k.handed; ++i)
            EXPECT_EQ(room[i], 42);
    }
}

// Requests cross in the server's order: an open by name in mode 1 sends
// its table, a log record crosses whole and comes back with its tag.
TEST(ClLogPeer, RequestsCrossInTheServersOrder) {
    LogPeer p;
    CH_write_long(p.pair.server, 0);
    CH_write_long(p.pair.server, 12);
    _ZE_LogFile back = logRecord(u"ZEL.STORED");
    back.logfile_id = 99;
    CH_write_long(p.pair.server, 0);
    CH_write_logfile(p.pair.server, &back);
    CH_write_long(p.pair.server, 5);
    p.endReply();

    WCHAR table[226] = u"ROADS";
    ZE_LOG fd = 0;
    ASSERT_EQ(ZE_log_openW(p.c, u"L1", table, 1, 2, &fd), 0);
    EXPECT_EQ(fd, 12);
    EXPECT_EQ(p.command(), ZEL_CMD_OpenLog);
    EXPECT_EQ(p.text(), u"L1");
    LONG mode = 0, type = 0;
    EXPECT_EQ(CH_read_long(p.pair.server, &mode), 0);
    EXPECT_EQ(p.text(), u"ROADS");
    EXPECT_EQ(CH_read_long(p.pair.server, &type), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(type, 2);

    ZE_LOGINFO l = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l), 0);
    ASSERT_EQ(ZE_loginfo_set_nameW(l, u"MINE"), 0);
    ASSERT_EQ(ZE_log_open_log(p.c, l, 3, &fd), 0);
    EXPECT_EQ(fd, 5);
    EXPECT_EQ(p.command(), ZEL_CMD_LogOpenByLoginfo);
    _ZE_LogFile sent;
    std::memset(&sent, 0, sizeof sent);
    ASSERT_EQ(CH_read_logfile(p.pair.server, &sent), 0);
    EXPECT_EQ(std::u16string(sent.logfile_name), u"MINE");
    EXPECT_EQ(CH_read_long(p.pair.server, &mode), 0);
    EXPECT_EQ(mode, 3);
    LONG id = 0;
    EXPECT_EQ(ZE_loginfo_get_id(l, &id), 0);
    EXPECT_EQ(id, 99);
    EXPECT_EQ(ZES_loginfo_is_ok(l), 1);
    ZE_loginfo_free(l);
}

// An id-list read is traced with its Return line first, then the count, the
// buffer's address and the ids handed out, also with the last ids (-4).
TEST(ClLogPeer, AnIdListReadIsTracedReturnFirst) {
    LogPeer p;
    CH_write_long(p.pair.server, -4);
    CH_write_long(p.pair.server, 2);
    const LONG ids[] = {7, 9};
    CH_write_fid_array(p.pair.server, ids, 2);
    p.endReply();
    LONG room[4] = {0, 0, 0, 0};
    LONG n = -1;
    ZtTraceOn on;
    int rc = 0;
    const std::string text = on.written([&] { rc = ZE_log_get_id_list(p.c, 3, 4, &n, room); });
    EXPECT_EQ(rc, -4);
    auto in = [](const std::string& rest) { return ztLine("Input Value:", rest); };
    auto addr = [](const std::string& rest) { return ztLine("Input Address:", rest); };
    auto out = [](const std::string& rest) { return ztLine("Output Value:", rest); };
    EXPECT_EQ(text, "\n~~Function: ZE_log_get_id_list\n" + addr("ZE_CONNECTION connection ADDR") +
                        in("ZE_LOG log 3") + in("LONG max_num_ids 4") + addr("LONG num_ids ADDR") +
                        addr("LONG idbuf ADDR") + "Return:                 -4 \n" +
                        out("LONG num_ids 2") + addr("LONG idbuf ADDR") + out("LONG idbuf[0] 7") +
                        out("LONG idbuf[1] 9"));
}
