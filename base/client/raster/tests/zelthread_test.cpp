// Thread primitives, the producer/consumer hand-over of a tile buffer
// between a filler and a sender thread, and codec workers over many tiles.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rascodec.h"
#include "rascodec_threaded.h"
#include "zelchanl.h"
#include "zelrasbuf.h"
#include "zelthread.h"

namespace {

using Bytes = std::vector<unsigned char>;

int thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (int rc) {
        return rc;
    }
    return 0;
}

} // namespace

TEST(ZelThread, MemBufferAllocatesFreshMemory) {
    ZelMemBuffer m;
    EXPECT_EQ(thrown([&] { m.alloc(0); }), -13);
    EXPECT_EQ(m.data(), nullptr);
    EXPECT_EQ(m.size(), 0);
    for (int n : {100, 50, 8192, 4096, 10}) {
        SCOPED_TRACE(n);
        unsigned char* p = m.alloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(m.size(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(p[i], 0);
        std::memset(p, 0xEE, static_cast<size_t>(n));
    }
}

TEST(ZelThread, TimedWaitOfNoTimeReturnsWithoutTheMutex) {
    ZelMutex m;
    ZelCondition c;
    m.lock();
    EXPECT_EQ(c.timedwait(m, 0), 0);
    ASSERT_EQ(pthread_mutex_trylock(m.native()), 0); // not held any more
    m.unlock();
}

namespace {

int failingStart(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
}

void* nothing(void*) {
    return nullptr;
}

} // namespace

TEST(ZelThread, FailedStartRaisesTheCallAndItsError) {
    ZES_set_thread_start(failingStart);
    ZelThread t;
    bool caught = false;
    try {
        t.create(nothing, nullptr);
    } catch (const ZelThreadError& e) {
        caught = true;
        EXPECT_EQ(e.code(), EAGAIN);
        EXPECT_STREQ(e.text(), "pthread_create");
    }
    ZES_set_thread_start(nullptr);
    EXPECT_TRUE(caught);
    ZelThread ok;
    ok.create(nothing, nullptr);
    ok.join();
}

// ---- Filler and sender on two threads -------------------------------------

namespace {

struct HandOver {
    ZelRasterBuffer* buffer;
    int tiles;
    int tile_bytes;
    int error = 0;
};

// The filler: puts tiles; on a full buffer wakes the sender and waits for
// room; after the last tile sets the last-buffer mark.
void* filler(void* arg) {
    HandOver* h = static_cast<HandOver*>(arg);
    ZelRasterBuffer* b = h->buffer;
    Bytes px(static_cast<size_t>(h->tile_bytes));
    ZelLock lock(b->m_mutex);
    for (int i = 0; i < h->tiles; ++i) {
        for (auto& c : px)
            c = static_cast<unsigned char>(i);
        ZE_RASTILEINFO t{};
        t.band_id = 1;
        t.row = i;
        t.pixels = px.data();
        t.length = h->tile_bytes;
        while (b->putTileRaw(&t, false) == ZE_RASBUF_FULL) {
            b->m_sendCond.signal();
            b->waitToAddData();
        }
    }
    b->m_status[1] = 1;
    b->m_sendCond.signal();
    return nullptr;
}

// The sender: flushes a full buffer, lets the filler go on and sends the
// flushed batch after releasing the lock; sends the last batch itself.
void* sender(void* arg) {
    HandOver* h = static_cast<HandOver*>(arg);
    ZelRasterBuffer* b = h->buffer;
    try {
        for (;;) {
            b->m_mutex.lock();
            b->waitToSend();
            if (b->m_full) {
                b->flush();
                b->reset();
                b->m_addDataCond.broadcast();
                b->m_mutex.unlock();
                b->sendFlushed();
                continue;
            }
            b->send();
            b->m_mutex.unlock();
            break;
        }
    } catch (int rc) {
        h->error = rc;
    }
    return nullptr;
}

} // namespace

// Tiles filled on one thread and sent on another arrive complete and in
// order, batch after batch, the last one marked.
TEST(ZelThread, FillerAndSenderHandOverBatches) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    struct timeval tv = {10, 0};
    for (int fd : fds)
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ZES_CHANNEL* cl = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
    ZES_CHANNEL* sv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
    CH_set_release(cl, 92011);
    CH_set_client_or_server(cl, 1);
    CH_set_release(sv, 92011);
    CH_set_client_or_server(sv, 0);
    {
        const int capacity = 5 * (28 + 300);
        ZelRasterBuffer out(capacity, cl, nullptr);
        out.alloc();
        HandOver h{&out, 53, 300};
        ZelThread f, s;
        s.create(sender, &h);
        f.create(filler, &h);
        ZelRasterBuffer in(capacity, sv, nullptr);
        int next = 0;
        int batches = 0;
        bool last = false;
        while (!last) {
            ASSERT_EQ(RB_receive_buffer(&in), 0);
            ++batches;
            last = RB_is_last(&in) != 0;
            Bytes room(300);
            ZE_RASTILEINFO t{};
            t.pixels = room.data();
            while (RB_get_tile(&in, &t, 0) == 0) {
                EXPECT_EQ(t.row, next);
                EXPECT_EQ(room, Bytes(300, static_cast<unsigned char>(next)));
                ++next;
            }
        }
        f.join();
        s.join();
        EXPECT_EQ(h.error, 0);
        EXPECT_EQ(next, 53);
        EXPECT_EQ(batches, 11);
    }
    CH_destroy(cl);
    CH_destroy(sv);
    close(fds[0]);
    close(fds[1]);
}

// ---- Codec workers ----------------------------------------------------------

namespace {

struct CodecTile {
    ZE_RASTILEINFO rec;
    Bytes pixels;
};

const int kW = 16, kH = 16;

std::vector<CodecTile> manyTiles(int count) {
    std::vector<CodecTile> tiles(static_cast<size_t>(count));
    const int codes[] = {0, 1, 2, 4, 1, 6};
    for (int i = 0; i < count; ++i) {
        CodecTile& t = tiles[static_cast<size_t>(i)];
        const int code = codes[i % 6];
        const bool wide = code == 0 || code == 4;
        const long n = kW * kH;
        const long p = wide ? 2 * n : n;
        t.pixels.resize(static_cast<size_t>(p + (i % 3 == 0 ? (n + 7) / 8 : 0)));
        for (size_t k = 0; k < t.pixels.size(); ++k)
            t.pixels[k] = static_cast<unsigned char>((k / 3 + static_cast<size_t>(i) * 5) & 0xFF);
        t.rec.band_id = 1;
        t.rec.row = i;
        t.rec.types = raspix::word(wide ? 128 : 64, code, 0);
        t.rec.pixels = t.pixels.data();
        t.rec.length = static_cast<LONG>(t.pixels.size());
        t.rec.num_pixels = n;
        t.rec.pixel_length = static_cast<LONG>(p);
    }
    return tiles;
}

// A pipeline of the shape the raster pipelines use: tiles taken under the
// pipeline's lock, coded without it, the first error recorded and the rest
// left undone.
struct Pipeline {
    ZelMutex mutex;
    std::vector<CodecTile>* tiles;
    std::vector<Bytes> results;
    size_t next = 0;
    int error = 0;
    bool decoding = false;
};

struct Worker {
    Pipeline* pipe;
    RasterCodecThreaded codec;
};

void* workerMain(void* arg) {
    Worker* w = static_cast<Worker*>(arg);
    Pipeline* p = w->pipe;
    for (;;) {
        size_t i;
        {
            ZelLock lock(p->mutex);
            if (p->error != 0 || p->next >= p->tiles->size())
                break;
            i = p->next++;
        }
        try {
            w->codec.putTile(&(*p->tiles)[i].rec, kW, kH, 80);
            if (p->decoding)
                w->codec.decode();
            else
                w->codec.encode();
            const ZE_RASTILEINFO* out = w->codec.getTile();
            const unsigned char* b = static_cast<const unsigned char*>(out->pixels);
            Bytes copy(b, b + out->length);
            w->codec.readyForNext();
            ZelLock lock(p->mutex);
            p->results[i] = std::move(copy);
        } catch (int rc) {
            w->codec.readyForNext();
            ZelLock lock(p->mutex);
            if (p->error == 0)
                p->error = rc;
        }
    }
    return nullptr;
}

// Runs the tiles through n workers; every thread is joined whatever
// happened.
int runWorkers(Pipeline& p, int n, int area) {
    std::vector<Worker> workers(static_cast<size_t>(n));
    for (Worker& w : workers) {
        w.pipe = &p;
        w.codec.initialize(area, nullptr);
    }
    int started = 0;
    for (Worker& w : workers) {
        w.codec.m_thread.create(workerMain, &w);
        ++started;
    }
    for (int k = 0; k < started; ++k)
        workers[static_cast<size_t>(k)].codec.m_thread.join();
    return p.error;
}

} // namespace

// Three workers over many tiles of several codings give the bytes one
// codec gives on one thread, coding and decoding.
TEST(RasterCodecThreaded, WorkersGiveTheSingleThreadBytes) {
    std::vector<CodecTile> tiles = manyTiles(120);
    const int area = RasterCodec::safeZipBufSize(2 * kW * kH + kW * kH / 8);
    RasterCodec single(nullptr);
    Bytes work(static_cast<size_t>(area));
    std::vector<Bytes> expect;
    for (CodecTile& t : tiles) {
        Bytes out(static_cast<size_t>(area));
        long length = t.rec.length;
        single.encode(out.data(), t.pixels.data(), length, t.rec.num_pixels, t.rec.pixel_length,
                      t.rec.types, kW, kH, 80, work.data(), area);
        out.resize(static_cast<size_t>(length));
        expect.push_back(out);
    }
    Pipeline enc;
    enc.tiles = &tiles;
    enc.results.resize(tiles.size());
    ASSERT_EQ(runWorkers(enc, 3, area), 0);
    ASSERT_EQ(enc.results, expect);

    // Decoding the coded tiles on workers gives the single codec's pixels.
    std::vector<CodecTile> coded = tiles;
    for (size_t i = 0; i < coded.size(); ++i) {
        coded[i].pixels = expect[i];
        coded[i].rec.pixels = coded[i].pixels.data();
        coded[i].rec.length = static_cast<LONG>(expect[i].size());
    }
    Pipeline dec;
    dec.tiles = &coded;
    dec.results.resize(coded.size());
    dec.decoding = true;
    ASSERT_EQ(runWorkers(dec, 3, area), 0);
    for (size_t i = 0; i < coded.size(); ++i) {
        SCOPED_TRACE(i);
        Bytes out(static_cast<size_t>(area));
        long length = coded[i].rec.length;
        single.decode(out.data(), coded[i].pixels.data(), length, kW * kH, 0, 0, coded[i].rec.types,
                      work.data(), area);
        out.resize(static_cast<size_t>(length));
        EXPECT_EQ(dec.results[i], out);
        const int code = raspix::compression(coded[i].rec.types);
        if (code == 0 || code == 1) {
            EXPECT_EQ(out, tiles[i].pixels); // lossless codings give the tile back
        }
    }
}

// A tile that fails to code stops the pipeline with its code; every worker
// is joined and the tiles before it were coded.
TEST(RasterCodecThreaded, AWorkersErrorEndsThePipeline) {
    std::vector<CodecTile> tiles = manyTiles(60);
    tiles[17].rec.types = raspix::word(64, 2, 0);
    tiles[17].rec.pixel_length = 3; // no JPEG image of these sizes
    const int area = RasterCodec::safeZipBufSize(2 * kW * kH + kW * kH / 8);
    Pipeline p;
    p.tiles = &tiles;
    p.results.resize(tiles.size());
    EXPECT_EQ(runWorkers(p, 3, area), -436);
    for (size_t i = 0; i < 17; ++i)
        EXPECT_FALSE(p.results[i].empty()) << i;
}

TEST(RasterCodecThreaded, WorkspaceRules) {
    RasterCodecThreaded w;
    w.initialize(100, nullptr);
    unsigned char* input = w.m_input;
    Bytes px(50, 9);
    ZE_RASTILEINFO t{};
    t.types = raspix::word(64, 1, 0);
    t.pixels = px.data();
    t.length = 50;
    t.num_pixels = 50;
    t.pixel_length = 50;
    w.putTile(&t, 10, 5, 0);
    std::fill(px.begin(), px.end(), 1); // the worker has its own copy
    // A size not above the present one keeps the areas and the busy mark.
    w.reset(80);
    EXPECT_EQ(w.m_input, input);
    EXPECT_TRUE(w.m_busy);
    w.encode();
    ZE_RASTILEINFO* coded = w.getTile();
    Bytes enc(static_cast<unsigned char*>(coded->pixels),
              static_cast<unsigned char*>(coded->pixels) + coded->length);
    w.readyForNext();
    RasterCodec single(nullptr);
    Bytes out(200), work(200), nines(50, 9);
    long length = 50;
    single.encode(out.data(), nines.data(), length, 50, 50, t.types, 10, 5, 0, work.data(), 200);
    out.resize(static_cast<size_t>(length));
    EXPECT_EQ(enc, out);
    // A tile of length 0 passes unchanged.
    ZE_RASTILEINFO empty{};
    empty.types = t.types;
    w.putTile(&empty, 10, 5, 0);
    w.encode();
    EXPECT_EQ(w.getTile()->length, 0);
    w.decode();
    EXPECT_EQ(w.getTile()->length, 0);
    w.readyForNext();
    // A tile longer than the areas is refused.
    Bytes big(500);
    t.pixels = big.data();
    t.length = 500;
    EXPECT_EQ(thrown([&] { w.putTile(&t, 10, 5, 0); }), -436);
}
