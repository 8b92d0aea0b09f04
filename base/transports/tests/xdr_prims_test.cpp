// XDR values on memory streams against hand-written big-endian bytes, and
// the buffered XDR stream's sizes, flush points, strings and padding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xdr_chanl.h"

namespace {

// A memory stream over its own 256-byte buffer. The stream holds the address of buf, so an object
// must stay where it was built; a copy would still write into the first one. bytes() returns what
// lies before the current position, so it must be called before any rewind.
struct XptMem {
    char buf[256] = {};
    XDR x{};
    XptMem() { xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE); }
    std::vector<unsigned char> bytes() {
        return std::vector<unsigned char>(buf, buf + xdr_getpos(&x));
    }
};

// The bytes a buffered stream hands to its owner.
struct XptSink {
    // One entry for each write call, kept apart so that a test can count flushes as well as
    // compare bytes.
    std::vector<std::vector<char>> pieces;
    std::vector<char> input;
    size_t at = 0;
    int eof_calls = 0;
};
int xptWrite(void* ctx, const char* data, int n) {
    XptSink* s = static_cast<XptSink*>(ctx);
    // A null buffer is the end-of-file signal, not data. It is counted, and so are the null reads
    // in xptRead.
    if (data == nullptr) {
        ++s->eof_calls;
        return 0;
    }
    s->pieces.emplace_back(data, data + n);
    return n;
}
int xptRead(void* ctx, char* buf, int n) {
    XptSink* s = static_cast<XptSink*>(ctx);
    if (buf == nullptr) {
        ++s->eof_calls;
        return 0;
    }
    // Hands out the smaller of what is left and what was asked for; 0 tells the stream that the
    // data has ended.
    size_t left = s->input.size() - s->at;
    size_t k = left < static_cast<size_t>(n) ? left : static_cast<size_t>(n);
    std::memcpy(buf, s->input.data() + s->at, k);
    s->at += k;
    return static_cast<int>(k);
}

} // namespace

TEST(XdrMem, ValuesHaveTheirBigEndianBytes) {
    XptMem m;
    // The values below take 4 + 4 + 8 + 12 + 8 = 36 bytes. The string carries a length word and 3
    // bytes of padding, while the block has padding but no length, so its reader must know the
    // size.
    ASSERT_EQ(0, XDRMEM_write_long(&m.x, 0x01020304));
    ASSERT_EQ(0, XDRMEM_write_short(&m.x, -2));
    ASSERT_EQ(0, XDRMEM_write_int64(&m.x, -1));
    ASSERT_EQ(0, XDRMEM_write_astring(&m.x, "abcde"));
    const unsigned char six[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(0, XDRMEM_write_block(&m.x, six, 6));
    const std::vector<unsigned char> want = {
        1,    2,    3,    4,                                          // long
        0xff, 0xff, 0xff, 0xfe,                                       // short as 4 bytes
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,               // hyper
        0,    0,    0,    5,    'a',  'b',  'c',  'd',  'e', 0, 0, 0, // string, padding
        1,    2,    3,    4,    5,    6,    0,    0,                  // block of 6 in 8
    };
    EXPECT_EQ(want, m.bytes());
}

TEST(XdrMem, UuidTakesFortyBytesAndReadsBackTerminated) {
    XptMem m;
    const char* id = "{12345678-1234-1234-1234-123456789ABC}";
    ASSERT_EQ(38u, std::strlen(id));
    ASSERT_EQ(0, XDRMEM_write_uuid(&m.x, id));
    // 38 characters and 2 of padding, with no length word in front.
    EXPECT_EQ(40u, xdr_getpos(&m.x));
    xdr_setpos(&m.x, 0);
    char back[39];
    // Filled with a letter, so the terminator at index 38 must come from the read.
    std::memset(back, 'x', sizeof back);
    ASSERT_EQ(0, XDRMEM_read_uuid(&m.x, back)); // turns the stream to decoding
    EXPECT_STREQ(id, back);
}

TEST(XdrMem, ReadsTurnTheStreamAndFailPastItsEnd) {
    char buf[4] = {0, 0, 0, 9};
    XDR x;
    xdrmem_create(&x, buf, 4, XDR_ENCODE);
    LONG v = 0;
    ASSERT_EQ(0, XDRMEM_read_long(&x, &v));
    EXPECT_EQ(9, v);
    EXPECT_EQ(XDR_DECODE, x.x_op);
    // The first read used up the 4 bytes.
    EXPECT_EQ(-1, XDRMEM_read_long(&x, &v));
    // A string longer than 4096 bytes is refused by its length alone.
    char big[8] = {0, 0, 0x10, 0x01, 'a', 'b', 'c', 'd'};
    xdrmem_create(&x, big, 8, XDR_DECODE);
    // Room for 4096 characters and a terminator; the length above is 0x1001 = 4097, one too many.
    char text[4097];
    EXPECT_EQ(-1, XDRMEM_read_astring(&x, text));
}

TEST(XdrBuf, CreationSizesAndRefusals) {
    struct Case {
        int size;
        // A positive size is raised to at least 4096. A negative one asks for its magnitude,
        // rounded up to a multiple of 4 (-101 gives 104), and -63 is refused although -64 is
        // accepted further down.
        int rc;
        int bytes;
    } cases[] = {{100, 0, 4096},  {-100, 0, 100}, {-101, 0, 104},
                 {5000, 0, 5000}, {-63, -66, 0},  {0, -66, 0}};
    XptSink sink;
    for (const Case& c : cases) {
        XDRBUF* b = nullptr;
        EXPECT_EQ(c.rc, XDRBUF_create(&b, c.size, 0, &sink, nullptr, xptWrite, 0)) << c.size;
        if (b != nullptr) {
            EXPECT_EQ(c.bytes, b->size) << c.size;
            XDRBUF_destroy(b);
        }
    }
    XDRBUF* b = nullptr;
    // -65 answers a null result pointer or a missing callback for the chosen direction, 0 for
    // writing and 1 for reading. -66 answers a direction outside these two.
    EXPECT_EQ(-65, XDRBUF_create(nullptr, 100, 0, &sink, nullptr, xptWrite, 0));
    EXPECT_EQ(-65, XDRBUF_create(&b, 100, 0, &sink, xptRead, nullptr, 0));
    EXPECT_EQ(-65, XDRBUF_create(&b, 100, 1, &sink, nullptr, xptWrite, 0));
    EXPECT_EQ(-66, XDRBUF_create(&b, 100, 2, &sink, xptRead, xptWrite, 0));
    void* p = XDRBUF_mem_alloc(0);
    EXPECT_NE(nullptr, p);
    std::free(p);
    EXPECT_EQ(nullptr, XDRBUF_mem_alloc(-4));
}

TEST(XdrBuf, FlushesAtThreeQuartersPlusThree) {
    XptSink sink;
    XDRBUF* b = nullptr;
    ASSERT_EQ(0, XDRBUF_create(&b, 4096, 0, &sink, nullptr, xptWrite, 0));
    // 4096 * 3 / 4 + 3 = 3075. 768 longs fill 3072 bytes and stay buffered; the next one makes
    // 3076 and sends the lot as one piece.
    EXPECT_EQ(3075u, b->threshold);
    LONG v = 7;
    for (int i = 0; i < 768; ++i) // 3072 bytes: below the threshold
        ASSERT_EQ(1, XDRBUF_long(b, &v));
    EXPECT_TRUE(sink.pieces.empty());
    ASSERT_EQ(1, XDRBUF_long(b, &v)); // 3076 bytes
    ASSERT_EQ(1u, sink.pieces.size());
    EXPECT_EQ(3076u, sink.pieces[0].size());
    LFLOAT d = 1.5;
    ASSERT_EQ(1, XDRBUF_double(b, &d));
    // The 8 bytes of the double are still buffered: destroying the stream sends them as the second
    // piece and then signals the end once.
    EXPECT_EQ(0, XDRBUF_destroy(b));
    EXPECT_EQ(2u, sink.pieces.size());
    EXPECT_EQ(1, sink.eof_calls);
}

TEST(XdrBuf, StringsAreCutOnWritingAndBoundedOnReading) {
    XptSink sink;
    XDRBUF* w = nullptr;
    ASSERT_EQ(0, XDRBUF_create(&w, 4096, 0, &sink, nullptr, xptWrite, 0));
    char text[] = "0123456789";
    char* p = text;
    // The limit cuts the text to its first 4 characters on the wire, while the caller's string
    // stays whole.
    ASSERT_EQ(1, XDRBUF_string(w, &p, 4));
    EXPECT_STREQ("0123456789", text);
    char seven[] = "abcdefg";
    p = seven;
    ASSERT_EQ(1, XDRBUF_string(w, &p, 100));
    char thirty[] = "012345678901234567890123456789";
    p = thirty;
    ASSERT_EQ(1, XDRBUF_string(w, &p, 100));
    char five[5] = {'v', 'w', 'x', 'y', 'z'};
    ASSERT_EQ(1, XDRBUF_opaque(w, five, 5));
    ASSERT_EQ(0, XDRBUF_flush(w));
    ASSERT_EQ(1u, sink.pieces.size());
    const std::vector<char>& out = sink.pieces[0];
    const std::vector<char> head = {0, 0, 0,   4,   '0', '1', '2', '3', 0,   0,
                                    0, 7, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0};
    ASSERT_GE(out.size(), head.size());
    EXPECT_EQ(head, std::vector<char>(out.begin(), out.begin() + head.size()));
    // out refers into sink.pieces, which may grow and move when the stream is destroyed, so the
    // bytes are copied first.
    const std::vector<char> sent = out;
    XDRBUF_destroy(w);

    XptSink src;
    src.input = sent;
    XDRBUF* r = nullptr;
    ASSERT_EQ(0, XDRBUF_create(&r, 4096, 1, &src, xptRead, nullptr, 0));
    char dest[64];
    char* d = dest;
    ASSERT_EQ(1, XDRBUF_string(r, &d, 4));
    EXPECT_STREQ("0123", dest);
    std::memset(dest, 'q', sizeof dest);
    ASSERT_EQ(1, XDRBUF_string(r, &d, 7)); // through the scratch
    EXPECT_STREQ("abcdefg", dest);
    // Seven characters and the terminator fill indexes 0 to 7; nothing may be written beyond them.
    EXPECT_EQ('q', dest[8]);
    testing::internal::CaptureStderr();
    // Too long for the limit: the call fails, reports both numbers on stderr and leaves an empty
    // string in dest.
    EXPECT_EQ(0, XDRBUF_string(r, &d, 20));
    EXPECT_EQ("XDRBUF_rd_string: 30 > 20\n", testing::internal::GetCapturedStderr());
    EXPECT_STREQ("", dest);
    XDRBUF_destroy(r);
}

TEST(XdrBuf, OpaqueKeepsItsPaddingAndEndOfDataFailsTheValue) {
    XptSink src;
    src.input = {'a', 'b', 'c', 'd', 'e', 0, 0, 0, 0, 0};
    XDRBUF* r = nullptr;
    ASSERT_EQ(0, XDRBUF_create(&r, -64, 1, &src, xptRead, nullptr, 0));
    // Five bytes are asked for, but the read below stores eight, padding included, so the
    // allocation has to be rounded up to a multiple of 4.
    char* block = static_cast<char*>(XDRBUF_mem_alloc(5));
    ASSERT_EQ(1, XDRBUF_opaque(r, block, 5));
    EXPECT_EQ(0, std::memcmp(block, "abcde\0\0\0", 8));
    std::free(block);
    LONG v = 0;
    // 10 - 8 = 2 bytes remain, too few for a long.
    EXPECT_EQ(0, XDRBUF_long(r, &v)); // two bytes left, then the end
    EXPECT_EQ(0, XDRBUF_send_end_of_file(r));
    EXPECT_EQ(1, src.eof_calls);
    XDRBUF_destroy(r);
}
