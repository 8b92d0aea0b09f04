// Tile buffers: filling and its limits, the three wire forms round-tripped
// over a socket pair, batches refused when truncated or oversized, the
// in-process queue and the RB_ calls.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "rascodec.h"
#include "zelchanl.h"
#include "zelrasbuf.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Two channels over a socket pair: the client's (which sees the server's
// release) and the server's (which sees the client's).
struct RbPair {
    int fds[2] = {-1, -1};
    ZES_CHANNEL* client = nullptr;
    ZES_CHANNEL* server = nullptr;
    RbPair(int kind, LONG server_release, LONG client_release) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        struct timeval tv = {10, 0};
        for (int fd : fds) {
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        }
        client = CH_create(kind, 0, &fds[0], nullptr);
        server = CH_create(kind, 0, &fds[1], nullptr);
        CH_set_release(client, server_release);
        CH_set_client_or_server(client, 1);
        CH_set_release(server, client_release);
        CH_set_client_or_server(server, 0);
    }
    ~RbPair() {
        CH_destroy(client);
        CH_destroy(server);
        close(fds[0]);
        if (fds[1] >= 0)
            close(fds[1]);
    }
};

struct Tile {
    ZE_RASTILEINFO rec;
    Bytes bytes;
};

// A 16-bit tile of w x h pixels (with a mask when asked) of band id band.
Tile makeTile(int band, int row, int col, int w, int h, int code, bool mask) {
    Tile t{};
    const long n = static_cast<long>(w) * h;
    t.bytes.resize(static_cast<size_t>(2 * n + (mask ? (n + 7) / 8 : 0)));
    for (size_t i = 0; i < t.bytes.size(); ++i)
        t.bytes[i] =
            static_cast<unsigned char>((i * 13 + static_cast<size_t>(band) * 7 + row) & 0xFF);
    std::memcpy(t.rec.tag, "TiE", 4);
    t.rec.band_id = band;
    t.rec.types = raspix::word(128, code, 0);
    t.rec.row = row;
    t.rec.column = col;
    t.rec.level = 1;
    t.rec.pixels = t.bytes.data();
    t.rec.length = static_cast<LONG>(t.bytes.size());
    t.rec.num_pixels = static_cast<LONG>(n);
    t.rec.pixel_length = static_cast<LONG>(2 * n);
    return t;
}

void expectSameTile(const ZE_RASTILEINFO& got, const Bytes& got_bytes, const Tile& want) {
    EXPECT_EQ(got.band_id, want.rec.band_id);
    EXPECT_EQ(got.types, want.rec.types);
    EXPECT_EQ(got.row, want.rec.row);
    EXPECT_EQ(got.column, want.rec.column);
    EXPECT_EQ(got.level, want.rec.level);
    EXPECT_EQ(got.num_pixels, want.rec.num_pixels);
    ASSERT_EQ(got.length, want.rec.length);
    EXPECT_TRUE(std::equal(want.bytes.begin(), want.bytes.end(), got_bytes.begin()));
}

} // namespace

// A buffer takes tiles while length + 28 over its tiles stays within its
// capacity; then every put is refused, also after reset, until it is sent.
TEST(ZelRasterBuffer, FillsToItsCapacityAndLatchesFull) {
    RbPair p(CH_KIND_SOCKET, 92011, 92011);
    ZelRasterBuffer b(3 * (28 + 100), p.client, nullptr);
    Bytes data(100, 7);
    ZE_RASTILEINFO t{};
    t.pixels = data.data();
    t.length = 100;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.putTileRaw(&t, false), 0);
    EXPECT_EQ(b.putTileRaw(&t, false), ZE_RASBUF_FULL);
    b.reset();
    EXPECT_EQ(b.putTileRaw(&t, false), ZE_RASBUF_FULL);
    // Empty tiles: skipped, or a header alone.
    ZE_RASTILEINFO empty{};
    ZelRasterBuffer e(1000, p.client, nullptr);
    EXPECT_EQ(e.putTileRaw(&empty, true), 0);
    EXPECT_EQ(RB_get_num_tiles(&e), 0);
    EXPECT_EQ(e.putTileRaw(&empty, false), 0);
    EXPECT_EQ(RB_get_num_tiles(&e), 1);
    EXPECT_EQ(e.usedSize(), 28);
    // After a send, the reset buffer takes tiles again.
    ASSERT_EQ(RB_send_buffer(&b), 0);
    b.reset();
    EXPECT_EQ(b.putTileRaw(&t, false), 0);
    ZelRasterBuffer r(3 * (28 + 100), p.server, nullptr);
    ASSERT_EQ(RB_receive_buffer(&r), 0);
    EXPECT_EQ(RB_get_num_tiles(&r), 0); // sent after the reset: an empty batch
}

// Every wire form carries raw and coded tiles, with and without masks and
// of length 0; the receiver gets the same records and pixels, and the
// flushed variant sends the same bytes.
TEST(ZelRasterBuffer, WireFormsRoundTripOverASocketPair) {
    struct Case {
        const char* name;
        int kind;
        LONG server_release;
        LONG client_release;
    };
    const Case cases[] = {
        {"socket with length", CH_KIND_SOCKET, 92011, 92011},
        {"socket without length", CH_KIND_SOCKET, 91000, 89000},
        {"xdr", CH_KIND_XDR, 92011, 92011},
        {"xdr channel of an older peer", CH_KIND_XDR, 91000, 89000},
    };
    for (const Case& c : cases) {
        for (bool flushed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (flushed ? " flushed" : ""));
            RbPair p(c.kind, c.server_release, c.client_release);
            ZelRasterBuffer out(20000, p.client, nullptr);
            std::vector<Tile> tiles;
            tiles.push_back(makeTile(3, 0, 0, 16, 8, 0, false));
            tiles.push_back(makeTile(3, 0, 1, 16, 8, 1, true));
            tiles.push_back(makeTile(4, 2, 5, 7, 3, 1, false)); // odd lengths: padding
            tiles.push_back(makeTile(4, 2, 6, 0, 0, 0, false)); // length 0
            tiles.push_back(makeTile(5, 1, 1, 5, 5, 0, true));
            for (size_t i = 0; i < tiles.size(); ++i) {
                const bool regular = i % 2 == 1;
                ASSERT_EQ(RB_put_tile(&out, &tiles[i].rec, 16, 8, 0, 0, regular ? 1 : 0), 0);
            }
            RB_set_error(&out, -51);
            RB_set_last(&out);
            if (flushed) {
                out.flush();
                out.reset(); // the fill region may be reused at once
                out.sendFlushed();
            } else {
                ASSERT_EQ(RB_send_buffer(&out), 0);
            }
            ZelRasterBuffer in(20000, p.server, nullptr);
            ASSERT_EQ(RB_receive_buffer(&in), 0);
            EXPECT_EQ(RB_get_error(&in), -51);
            EXPECT_EQ(RB_is_last(&in), 1);
            ASSERT_EQ(RB_get_num_tiles(&in), static_cast<int>(tiles.size()));
            for (size_t i = 0; i < tiles.size(); ++i) {
                SCOPED_TRACE(i);
                Bytes room(4096);
                ZE_RASTILEINFO got{};
                got.pixels = room.data();
                ASSERT_EQ(RB_get_tile(&in, &got, i % 2 == 1 ? 1 : 0), 0);
                expectSameTile(got, room, tiles[i]);
            }
            ZE_RASTILEINFO none{};
            EXPECT_EQ(RB_get_tile(&in, &none, 0), ZE_RASBUF_NO_TILE);
        }
    }
}

namespace {

Bytes readRaw(int fd, size_t n) {
    Bytes b(n);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, b.data() + got, n - got);
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    b.resize(got);
    return b;
}

} // namespace

// On the XDR channel the status block and each header go big-endian: a tile
// of 16 bytes of band 3 begins 00 00 00 10 00 00 00 03 after the status.
// Without the length the socket form's bytes after the status block are
// those of the form with it.
TEST(ZelRasterBuffer, WireBytesOfTheForms) {
    Tile t = makeTile(3, 0, 0, 4, 2, 0, false);
    {
        RbPair p(CH_KIND_XDR, 92011, 92011);
        ZelRasterBuffer out(1000, p.client, nullptr);
        ASSERT_EQ(RB_put_tile(&out, &t.rec, 0, 0, 0, 0, 0), 0);
        ASSERT_EQ(RB_send_buffer(&out), 0);
        // Each block is a record of the XDR stream behind its 4-byte mark.
        const Bytes wire = readRaw(p.fds[1], 4 + 12 + 4 + 28 + 4 + 16);
        ASSERT_EQ(wire.size(), 68u);
        const Bytes status = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        EXPECT_TRUE(std::equal(status.begin(), status.end(), wire.begin() + 4));
        const Bytes head = {0, 0, 0, 0x10, 0, 0, 0, 3};
        EXPECT_TRUE(std::equal(head.begin(), head.end(), wire.begin() + 20));
    }
    Bytes with, without;
    for (LONG release : {92011, 91000}) {
        RbPair p(CH_KIND_SOCKET, release, 92011);
        ZelRasterBuffer out(1000, p.client, nullptr);
        ASSERT_EQ(RB_put_tile(&out, &t.rec, 0, 0, 0, 0, 0), 0);
        ASSERT_EQ(RB_send_buffer(&out), 0);
        const size_t n = (release == 92011 ? 4 : 0) + 12 + 28 + 16;
        Bytes wire = readRaw(p.fds[1], n);
        ASSERT_EQ(wire.size(), n);
        (release == 92011 ? with : without) = wire;
    }
    EXPECT_TRUE(std::equal(without.begin(), without.end(), with.begin() + 4));
    EXPECT_EQ(with[0], 44); // the used bytes, little-endian on the socket
}

// Batches a peer got wrong are refused with -10: a length above the
// capacity, a batch cut short, tiles that run past the batch or do not fill
// it, a tile count that cannot fit.
TEST(ZelRasterBuffer, BadBatchesAreRefused) {
    auto le = [](Bytes& b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto header = [&](Bytes& b, uint32_t length) {
        le(b, length);
        for (int i = 0; i < 6; ++i)
            le(b, 1);
    };
    struct Case {
        const char* name;
        Bytes wire;
        LONG client_release;
    };
    std::vector<Case> cases;
    {
        Bytes b;
        le(b, 5000); // above the capacity of 1000
        le(b, 0), le(b, 0), le(b, 1);
        cases.push_back({"oversized", b, 92011});
    }
    {
        Bytes b;
        le(b, 28 + 40);
        le(b, 0), le(b, 0), le(b, 1);
        header(b, 40);
        b.resize(b.size() + 10); // 30 bytes short
        cases.push_back({"truncated", b, 92011});
    }
    {
        Bytes b;
        le(b, 28 + 8);
        le(b, 0), le(b, 0), le(b, 1);
        header(b, 500); // runs past the batch
        b.resize(b.size() + 8);
        cases.push_back({"tile past the batch", b, 92011});
    }
    {
        Bytes b;
        le(b, 28 + 8 + 10);
        le(b, 0), le(b, 0), le(b, 1);
        header(b, 8);
        b.resize(b.size() + 18); // 10 bytes no tile accounts for
        cases.push_back({"bytes left over", b, 92011});
    }
    {
        Bytes b;
        le(b, 0), le(b, 0), le(b, 1000000);
        cases.push_back({"count that cannot fit", b, 89000});
    }
    {
        Bytes b;
        le(b, 0), le(b, 0), le(b, 1);
        header(b, 2000); // older form: a header beyond the capacity
        cases.push_back({"older form, oversized tile", b, 89000});
    }
    {
        Bytes b;
        le(b, 0), le(b, 0), le(b, 2);
        header(b, 4);
        b.resize(b.size() + 4); // the second tile never comes
        cases.push_back({"older form, truncated", b, 89000});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RbPair p(CH_KIND_SOCKET, 92011, c.client_release);
        ASSERT_EQ(write(p.fds[0], c.wire.data(), c.wire.size()),
                  static_cast<ssize_t>(c.wire.size()));
        shutdown(p.fds[0], SHUT_WR);
        ZelRasterBuffer in(1000, p.server, nullptr);
        EXPECT_EQ(RB_receive_buffer(&in), -10);
        EXPECT_EQ(RB_get_num_tiles(&in), 0);
    }
}

// A tile that needs more room than the record offers is refused and the
// caller's bytes stay untouched.
TEST(ZelRasterBuffer, GetTileKeepsToTheCallersRoom) {
    RbPair p(CH_KIND_SOCKET, 92011, 92011);
    ZelRasterBuffer out(4000, p.client, nullptr);
    Tile t = makeTile(3, 0, 0, 16, 8, 1, false);
    ASSERT_EQ(RB_put_tile(&out, &t.rec, 16, 8, 0, 0, 1), 0);
    ASSERT_EQ(RB_send_buffer(&out), 0);
    ZelRasterBuffer b(4000, p.server, nullptr);
    ASSERT_EQ(RB_receive_buffer(&b), 0);
    Bytes room(64, 0x5A);
    ZE_RASTILEINFO got{};
    got.pixels = room.data();
    got.length = 64;
    EXPECT_EQ(RB_get_tile(&b, &got, 1), -436);
    EXPECT_EQ(room, Bytes(64, 0x5A));
    got.length = 0; // no room stated: the caller vouches for it
    Bytes big(272);
    got.pixels = big.data();
    ASSERT_EQ(RB_get_tile(&b, &got, 1), 0);
    EXPECT_TRUE(std::equal(t.bytes.begin(), t.bytes.end(), big.begin()));
}

// The in-process queue hands out the tiles of one batch in place and
// numbers them across the wrap of its counter.
TEST(ZelRasterBufferLocal, HandsOutTilesWithSequenceNumbers) {
    RbPair p(CH_KIND_SOCKET, 92011, 92011);
    ZelRasterBuffer b(4000, p.client, nullptr);
    std::vector<Tile> tiles;
    for (int i = 0; i < 5; ++i)
        tiles.push_back(makeTile(2, i, 0, 3, 3, 0, i % 2 == 0));
    for (Tile& t : tiles)
        ASSERT_EQ(b.putTileRaw(&t.rec, false), 0);
    ZelRasterBufferLocal q;
    q.m_sequence = 40958;
    q.receive(&b);
    b.reset(); // the batch's fill region may take the next batch now
    const int want[] = {40958, 40959, 0, 1};
    for (int i = 0; i < 4; ++i) {
        int seq = -1;
        ZE_RASTILEINFO* got = q.getTile(seq);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(seq, want[i]);
        const unsigned char* px = static_cast<const unsigned char*>(got->pixels);
        expectSameTile(*got, Bytes(px, px + got->length), tiles[static_cast<size_t>(i)]);
    }
    Bytes room(100);
    ZE_RASTILEINFO copy{};
    copy.pixels = room.data();
    ASSERT_EQ(q.getTile(copy), 0);
    expectSameTile(copy, room, tiles[4]);
    int seq = 0;
    EXPECT_EQ(q.getTile(seq), nullptr);
    EXPECT_EQ(q.getTile(copy), ZE_RASBUF_NO_TILE);
}

TEST(ZelRasterBuffer, RbCallsOnNullAndZeroCapacity) {
    ZelRasterBuffer* h = reinterpret_cast<ZelRasterBuffer*>(1);
    EXPECT_EQ(RB_init(&h, 0, nullptr, nullptr), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(RB_is_empty(nullptr), 1);
    EXPECT_EQ(RB_is_last(nullptr), 1);
    EXPECT_EQ(RB_get_buffer_size(nullptr), 0);
    RB_free(nullptr);
    RB_free(&h);
    RB_reset(nullptr);
    // A capacity whose three regions cannot be one allocation.
    RbPair p(CH_KIND_SOCKET, 92011, 92011);
    EXPECT_EQ(RB_init(&h, 0x7FFFFFFFul, p.client, nullptr), -999);
    EXPECT_EQ(h, nullptr);
    ASSERT_EQ(RB_init(&h, 512, p.client, nullptr), 0);
    EXPECT_EQ(RB_get_buffer_size(h), 512);
    EXPECT_EQ(RB_is_empty(h), 1);
    EXPECT_EQ(RB_is_last(h), 0);
    RB_free(&h);
    EXPECT_EQ(h, nullptr);
}
