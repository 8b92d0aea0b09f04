// Every fixed-image record kind in every form a peer release gets, across a
// socket pair between two threads and between two processes: what a reader
// takes from an image it writes again byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ChanlTestPair.h"
#include "zelchanl.h"
#include "zelrecords_io.h"

namespace {

using RtBytes = std::vector<unsigned char>;

const size_t kRtStride = 1400; // larger than every record

// A current image of a kind: little ASCII texts (every eighth unit ends a
// text), numbers from the same pattern.
RtBytes rtImage(int kind, int seed) {
    RtBytes b(static_cast<size_t>(ZES_record_image_size(kind, 0)));
    for (size_t i = 0; i < b.size(); ++i) {
        if (i % 2 == 1 || (i / 2) % 8 == 7)
            b[i] = 0;
        else
            b[i] = static_cast<unsigned char>('a' + (i / 2 + static_cast<size_t>(seed)) % 26);
    }
    return b;
}

// Two records of a kind as a current-form reader makes them from images.
std::vector<unsigned char> rtRecords(int kind) {
    ChanlTestPair p;
    RtBytes raw;
    chtLong(raw, 2);
    for (int s = 0; s < 2; ++s) {
        RtBytes one = rtImage(kind, s);
        raw.insert(raw.end(), one.begin(), one.end());
    }
    p.rawToClient(raw);
    std::vector<unsigned char> recs(2 * kRtStride, 0);
    LONG n = 0;
    EXPECT_EQ(ZES_read_record_list(p.client, kind, 0, recs.data(), 2, &n, kRtStride, 4), 0) << kind;
    EXPECT_EQ(n, 2);
    return recs;
}

struct RtPeer {
    LONG release;
    int client; // the writer's side
};

const RtPeer kRtPeers[] = {{92011, 1}, {92006, 1}, {89106, 0}, {89102, 0},
                           {89001, 1}, {89000, 1}, {88999, 1}, {81199, 0}};

const int kRtKinds[] = {
    ZR_REGISTRATION,
    ZR_METADATA,
    ZR_REGISTERED_COLUMN,
    ZR_VERSION,
    ZR_STATE,
    ZR_STATECOMPRESSINFO,
    ZR_LAYER_LOCK,
    ZR_TABLE_LOCK,
    ZR_VERSION_LOCK,
    ZR_OBJECT_LOCK,
    ZR_INSTANCE_LAYER_LOCK,
    ZR_INSTANCE_TABLE_LOCK,
    ZR_INSTANCE_VERSION_LOCK,
    ZR_INSTANCE_STATE_LOCK,
    ZR_INSTANCE_USER,
    ZR_INSTANCE_STATS,
    ZR_INSTANCE,
    ZR_INSTANCE_STATUS,
    ZR_LAYER_STATS,
    ZR_SI_STATS,
    ZR_RASTER,
    ZR_RASTERBAND,
    ZR_RASTERATTR,
};

// Writer and reader of one form on the two ends of a pair.
struct RtEnds {
    ChanlTestPair pair;
    ZES_CHANNEL* writer;
    ZES_CHANNEL* reader;
    int reader_fd;
    int writer_fd;
    explicit RtEnds(const RtPeer& peer)
        : pair(peer.client ? peer.release : 92011, peer.client ? 89106 : peer.release) {
        writer = peer.client ? pair.client : pair.server;
        reader = peer.client ? pair.server : pair.client;
        reader_fd = peer.client ? pair.fds[1] : pair.fds[0];
        writer_fd = peer.client ? pair.fds[0] : pair.fds[1];
        // The reading end takes the writer's side, release and converter.
        CH_set_client_or_server(reader, peer.client);
        CH_set_release(reader, peer.release);
        CH_CONVERTER conv = {&pair.cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(reader, peer.client ? &conv : nullptr);
    }
};

RtBytes rtWrite(ZES_CHANNEL* w, int reader_fd, int kind, int form, const void* recs) {
    size_t bytes = 4 + 2 * static_cast<size_t>(ZES_record_image_size(kind, form));
    RtBytes got(bytes);
    // The writer runs in its own thread while this one reads.
    int rc = -1;
    std::thread t([&] {
        rc = ZES_write_record_list(w, kind, form, recs, 2, kRtStride, 4);
        if (rc == 0)
            rc = CH_flush(w);
    });
    long n = CH_readn(reader_fd, got.data(), got.size());
    t.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(n, static_cast<long>(bytes));
    return got;
}

TEST(ZelRecordTable, EveryKindInEveryFormBetweenThreads) {
    int trips = 0;
    for (int kind : kRtKinds) {
        std::vector<unsigned char> recs = rtRecords(kind);
        for (const RtPeer& peer : kRtPeers) {
            RtEnds e(peer);
            int form = CH_record_form(e.writer, kind);
            SCOPED_TRACE(testing::Message() << "kind " << kind << " release " << peer.release
                                            << " client " << peer.client << " form " << form);
            ASSERT_GT(ZES_record_image_size(kind, form), 0);
            RtBytes first = rtWrite(e.writer, e.reader_fd, kind, form, recs.data());
            EXPECT_EQ(RtBytes(first.begin(), first.begin() + 4), (RtBytes{2, 0, 0, 0}));
            // The same bytes to the reader, read and written again.
            std::vector<unsigned char> back(2 * kRtStride, 0);
            for (int i = 0; i < 2; ++i)
                std::memcpy(&back[kRtStride * static_cast<size_t>(i)],
                            &recs[kRtStride * static_cast<size_t>(i)], 4); // kept tags
            std::thread t([&] { CH_writen(e.writer_fd, first.data(), first.size()); });
            LONG n = 0;
            int rc = ZES_read_record_list(e.reader, kind, form, back.data(), 2, &n, kRtStride, 4);
            t.join();
            ASSERT_EQ(rc, 0);
            ASSERT_EQ(n, 2);
            RtBytes again = rtWrite(e.writer, e.reader_fd, kind, form, back.data());
            EXPECT_EQ(again, first);
            ++trips;
        }
    }
    EXPECT_EQ(trips, static_cast<int>(sizeof kRtKinds / sizeof kRtKinds[0]) *
                         static_cast<int>(sizeof kRtPeers / sizeof kRtPeers[0]));
}

// A server process writes every kind to an older client and to a current
// one; the client reads each and writes it again as the server did.
TEST(ZelRecordTable, EveryKindBetweenProcesses) {
    for (LONG release : {92006, 92011}) {
        SCOPED_TRACE(release);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            ZES_CHANNEL* srv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
            CH_set_release(srv, release);
            CH_set_client_or_server(srv, 1);
            ZES_CPGCNV cpg = {};
            ZES_cpgcnv_initialize(&cpg);
            ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
            CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
            CH_set_converter(srv, &conv);
            int rc = 0;
            for (int kind : kRtKinds) {
                std::vector<unsigned char> recs = rtRecords(kind);
                rc |= ZES_write_record_list(srv, kind, CH_record_form(srv, kind), recs.data(), 2,
                                            kRtStride, 4);
            }
            rc |= CH_flush(srv);
            _exit(rc == 0 ? 0 : 1);
        }
        close(fds[1]);
        ZES_CHANNEL* cl = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
        CH_set_release(cl, release);
        CH_set_client_or_server(cl, 1);
        ZES_CPGCNV cpg = {};
        ZES_cpgcnv_initialize(&cpg);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
        CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(cl, &conv);
        for (int kind : kRtKinds) {
            SCOPED_TRACE(kind);
            std::vector<unsigned char> recs = rtRecords(kind);
            std::vector<unsigned char> back(2 * kRtStride, 0);
            for (int i = 0; i < 2; ++i)
                std::memcpy(&back[kRtStride * static_cast<size_t>(i)],
                            &recs[kRtStride * static_cast<size_t>(i)], 4);
            int form = CH_record_form(cl, kind);
            LONG n = 0;
            ASSERT_EQ(ZES_read_record_list(cl, kind, form, back.data(), 2, &n, kRtStride, 4), 0);
            ASSERT_EQ(n, 2);
            RtEnds local(RtPeer{release, 1});
            EXPECT_EQ(rtWrite(local.writer, local.reader_fd, kind, form, back.data()),
                      rtWrite(local.writer, local.reader_fd, kind, form, recs.data()));
        }
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        CH_destroy(cl);
        ZES_cpgcnv_close(&cpg);
        close(fds[0]);
    }
}

} // namespace
