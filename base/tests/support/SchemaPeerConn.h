// A connection of the process whose channel is one end of a socket pair,
// the test playing the server on the other end.
#pragma once

#include <sys/socket.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ChanlTestPair.h"
#include "SchemaTestConn.h"
#include "zelchanl.h"
#include "zelconn.h"
#include "zelerror.h"

// A connection of the process whose channel leads to the test's server
// end; the server's release and description as given.
struct PeerConn {
    ChanlTestPair pair{92011, 92011};
    SchemaTestConn conn;
    ZE_CONNECTION c = nullptr;
    explicit PeerConn(LONG release = 92011, LONG major = 9, const char16_t* desc = u"Oracle") {
        c = conn.c;
        c->channel = pair.client;
        c->server_release.release = release;
        c->server_release.major = major;
        std::u16string d(desc);
        std::memcpy(c->server_release.desc, d.c_str(), (d.size() + 1) * sizeof(WCHAR));
    }
    ~PeerConn() {
        if (c != nullptr)
            c->channel = nullptr;
    }
    // The reply is complete: the client reads end of file after it.
    void endReply() {
        CH_flush(pair.server);
        shutdown(pair.fds[1], SHUT_WR);
    }
    LONG command() {
        CH_flush(pair.client);
        LONG op = -1;
        EXPECT_EQ(CH_read_command(pair.server, &op), 0);
        return op;
    }
    std::u16string text() {
        WCHAR s[512] = {0};
        EXPECT_EQ(CH_read_string(pair.server, s, 512), 0);
        return s;
    }
};

// The answers of a list call a peer can give: the count, then (unless
// listCount is -1) the list with its own count and that many records; the
// call's code and the number of records it hands out.
struct PeerListCase {
    const char* what;
    LONG count;     // the count the answer states
    LONG listCount; // the list's own count (-1: no list follows)
    int records;
    int code;
    LONG handed;
};
// A count the wire cannot carry, a list that disagrees with its count or is
// cut short hands nothing out.
inline const PeerListCase kPeerListCases[] = {
    {"count 2^31-1", 0x7fffffff, -1, 0, ZE_NET_FAILURE, 0},
    {"a list longer than its count", 2, 5, 5, ZE_NET_FAILURE, 0},
    {"a short list", 3, 3, 2, ZE_NET_FAILURE, 0},
    {"none", 0, -1, 0, 0, 0},
    {"three", 3, 3, 3, 0, 3},
};
