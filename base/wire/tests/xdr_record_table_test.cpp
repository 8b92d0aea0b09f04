// Every fixed record kind through the XDR channel in the form each peer
// release gets: what a reader takes from the records' XDR bytes it writes
// again byte for byte.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "ChanlTestPair.h"
#include "xdr_chanl.h"
#include "zelchanl.h"
#include "zelrecords_io.h"

namespace {

using XrtBytes = std::vector<unsigned char>;
const size_t kXrtStride = 1400; // larger than every record

// Two records of a kind made by the socket channel's reader from images
// with short ASCII texts (every eighth unit ends a text).
std::vector<unsigned char> xrtRecords(int kind) {
    // The image starts with a count of 2, followed by the two record images back to back, which is
    // the list layout the client's reader takes below.
    ChanlTestPair p;
    XrtBytes raw;
    chtLong(raw, 2);
    for (int s = 0; s < 2; ++s) {
        XrtBytes b(static_cast<size_t>(ZES_record_image_size(kind, 0)));
        // Units are two bytes with the low byte first, so odd bytes are 0 and even ones hold a
        // letter. For s = 0 the first eight units read "abcdefg" and an end; for s = 1 they read
        // "bcdefgh" and an end, so the two records differ. Number fields get the same pattern,
        // since the fill ignores field borders.
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = (i % 2 == 1 || (i / 2) % 8 == 7)
                       ? 0
                       : static_cast<unsigned char>('a' + (i / 2 + static_cast<size_t>(s)) % 26);
        raw.insert(raw.end(), b.begin(), b.end());
    }
    p.rawToClient(raw);
    std::vector<unsigned char> recs(2 * kXrtStride, 0);
    LONG n = 0;
    // The reader puts record s at s * kXrtStride. The check is an EXPECT because an ASSERT cannot
    // stand in a function that returns a value.
    EXPECT_EQ(0, ZES_read_record_list(p.client, kind, 0, recs.data(), 2, &n, kXrtStride, 4));
    return recs;
}

// One end of a socket pair as an XDR channel of a side and a peer release.
struct XrtEnd {
    int fds[2] = {-1, -1};
    ZES_CHANNEL* ch = nullptr;
    ZES_CPGCNV cpg = {};
    // The channel works on fds[0]; fds[1] is the bare far end that sent() and receive() use. A
    // server end gets a null converter, a client end one built on cpg, which therefore has to be
    // opened first.
    XrtEnd(LONG release, int client) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        ch = CH_create(CH_KIND_XDR, 0, &fds[0], nullptr);
        ZES_cpgcnv_initialize(&cpg);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
        CH_set_release(ch, release);
        CH_set_client_or_server(ch, client);
        CH_set_clntcharset(ch, "ISO-8859-1");
        CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(ch, client ? &conv : nullptr);
    }
    // The channel goes first, since it was set up with the address of cpg and of fds[0].
    ~XrtEnd() {
        CH_destroy(ch);
        ZES_cpgcnv_close(&cpg);
        close(fds[0]);
        close(fds[1]);
    }
    // What the channel sent, once flushed.
    XrtBytes sent() {
        CH_flush(ch);
        XrtBytes b;
        unsigned char buf[65536];
        struct pollfd pfd = {fds[1], POLLIN, 0};
        // The zero timeout ends the loop as soon as nothing is waiting, so the read below does not
        // block on an open socket with no more data.
        while (poll(&pfd, 1, 0) > 0) { // a flushed channel has sent everything
            ssize_t n = read(fds[1], buf, sizeof buf);
            if (n <= 0)
                break;
            b.insert(b.end(), buf, buf + n);
        }
        return b;
    }
    void receive(const XrtBytes& b) {
        ASSERT_EQ(static_cast<long>(b.size()), CH_writen(fds[1], b.data(), b.size()));
    }
};

// A nonzero client value makes the channel a client's end talking to a peer of this release.
struct XrtPeer {
    LONG release;
    int client;
};
const XrtPeer kXrtPeers[] = {{92011, 1}, {92006, 1}, {89106, 0}, {89102, 0},
                             {89001, 1}, {89000, 1}, {88999, 1}, {81199, 0}};

// Gives 0 for a kind not listed, and the test then skips it without a word. A new fixed kind needs
// a case here to be covered.
size_t xrtSize(int kind) {
    switch (kind) {
    case ZR_REGISTRATION:
        return sizeof(ZE_REGINFO);
    case ZR_METADATA:
        return sizeof(ZE_METADATAINFO);
    case ZR_REGISTERED_COLUMN:
        return sizeof(ZE_COLUMNINFO);
    case ZR_VERSION:
        return sizeof(ZE_VERSIONINFO);
    case ZR_STATE:
        return sizeof(ZE_STATEINFO);
    case ZR_STATECOMPRESSINFO:
        return sizeof(ZE_STATECOMPRESSINFO);
    case ZR_LAYER_LOCK:
        return sizeof(ZE_LAYER_LOCKS);
    case ZR_TABLE_LOCK:
        return sizeof(ZE_TABLE_LOCK);
    case ZR_VERSION_LOCK:
        return sizeof(ZE_VERSION_LOCK);
    case ZR_OBJECT_LOCK:
        return sizeof(ZE_OBJECTLOCKINFO);
    case ZR_INSTANCE_LAYER_LOCK:
        return sizeof(ZE_INSTANCE_LOCK);
    case ZR_INSTANCE_TABLE_LOCK:
        return sizeof(ZE_INSTANCE_TABLE_LOCK);
    case ZR_INSTANCE_VERSION_LOCK:
        return sizeof(ZE_INSTANCE_VERSION_LOCK);
    case ZR_INSTANCE_STATE_LOCK:
        return sizeof(ZE_INSTANCE_STATE_LOCK);
    case ZR_INSTANCE_USER:
        return sizeof(ZE_INSTANCE_USER);
    case ZR_INSTANCE_STATS:
        return sizeof(ZE_INSTANCE_STATS);
    case ZR_INSTANCE:
        return sizeof(ZE_INSTANCEINFO);
    case ZR_INSTANCE_STATUS:
        return sizeof(ZE_INSTANCE_STATUS);
    case ZR_LAYER_STATS:
        return sizeof(ZE_LAYER_STATS);
    case ZR_SI_STATS:
        return sizeof(ZE_SI_STATS);
    case ZR_RASTER:
        return sizeof(ZE_RASTERINFO);
    case ZR_RASTERBAND:
        return sizeof(ZE_RASBANDINFO);
    case ZR_RASTERATTR:
        return sizeof(ZE_RASTERATTR);
    default:
        return 0;
    }
}

} // namespace

TEST(XdrRecordTable, EveryFixedKindInEveryPeerFormReadsAndWritesAgainByteForByte) {
    for (int kind = 0; kind < ZR_KIND_COUNT; ++kind) {
        const size_t size = xrtSize(kind);
        if (size == 0)
            continue; // records with coordinate references: the channel tests
        std::vector<unsigned char> recs = xrtRecords(kind);
        // The records packed at their own stride.
        std::vector<unsigned char> packed(2 * size);
        // The slots from the reader are 1400 bytes apart, while the XDR calls below are given size
        // as the stride, so record 1 moves from offset 1400 to offset size.
        std::memcpy(packed.data(), recs.data(), size);
        std::memcpy(packed.data() + size, recs.data() + kXrtStride, size);
        if (kind == ZR_STATE)
            for (int i = 0; i < 2; ++i) {
                // With the lineage name equal to the state id, a form that fills it from the id
                // gives back the same record, and the second write can match the first.
                ZE_STATEINFO* st = reinterpret_cast<ZE_STATEINFO*>(packed.data()) + i;
                st->lineage = nullptr;
                // Older forms give a state its own id as lineage name.
                st->lineage_name = st->state_id;
            }
        for (const XrtPeer& peer : kXrtPeers) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " release " << peer.release);
            XrtEnd writer(peer.release, peer.client);
            // Writer and reader are opened for the same peer, so the form found here holds for
            // both.
            const int form = CH_record_form(writer.ch, kind);
            XDR* wx = CH_get_xdr(writer.ch);
            ASSERT_EQ(0, XDR_write_records(wx, kind, form, packed.data(), 2, size, 4));
            XrtBytes first = writer.sent();
            // The record mark takes 4 bytes, so more than 8 means at least two XDR words after it.
            ASSERT_GT(first.size(), 8u);
            XrtEnd reader(peer.release, peer.client);
            reader.receive(first);
            std::vector<unsigned char> back(2 * size, 0);
            LONG n = 0;
            ASSERT_EQ(0, XDR_read_records(CH_get_xdr(reader.ch), kind, form, back.data(), 2, &n,
                                          size, 4));
            ASSERT_EQ(2, n);
            ASSERT_EQ(
                0, XDR_write_records(CH_get_xdr(reader.ch), kind, form, back.data(), 2, size, 4));
            // The reader's channel has taken its input from fds[0] and writes its answer there
            // too, so its sent() holds the second writing alone.
            EXPECT_EQ(first, reader.sent());
            // Fewer slots than records: refused before anything is decoded.
            XrtEnd small(peer.release, peer.client);
            small.receive(first);
            // Room for one record against a count of two. As nothing is decoded, back still holds
            // the records of the first reading, whose lineages are freed below.
            EXPECT_EQ(-1, XDR_read_records(CH_get_xdr(small.ch), kind, form, back.data(), 1, &n,
                                           size, 4));
            if (kind == ZR_STATE)
                ZES_free_state_lineages(reinterpret_cast<ZE_STATEINFO*>(back.data()), 2);
        }
    }
}
