// The tile codec: every pixel type and coding round-tripped, the coded
// forms' byte order and frames, refusals of damaged tiles, pixel access.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ZelTestDir.h"
#include "jp2codec.h"
#include "rascodec.h"
#include "rasjp2.h"
#include "rasjpeg.h"
#include "zelerrlog.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Checks the tile codec from the outside, then the JPEG and JPEG 2000 layers and the pixel access
// functions directly. makeTile and smoothTile build tiles as pixel bytes with an optional mask
// behind them; encodeTile and decodeTile size the work buffers with safeZipBufSize and cut the
// results to the length the codec reports. The codec signals failure by throwing an int, which
// codecError turns into a value to compare. Coded forms are also examined byte by byte, so a
// change to a frame shows even where encoder and decoder still agree.
struct TileCase {
    int pixel_type;
    int bits; // bits a pixel
};

// The widths run from 1 to 64 bits. Types of equal width are listed apart because their samples
// are read differently: the JPEG 2000 test reads 65 and 129 as signed.
const TileCase kPixelTypes[] = {{8, 1},    {32, 4},   {64, 8},   {65, 8},   {128, 16},
                                {129, 16}, {256, 32}, {257, 32}, {258, 32}, {512, 64}};

// A tile of w x h pixels with varied samples; with a mask, the mask
// follows (a pattern with some pixels invalid).
Bytes makeTile(int bits, int w, int h, bool mask, int interleave_bytes = 1) {
    const long n = static_cast<long>(w) * h;
    // Rounded up to whole bytes for pixels narrower than a byte: 24 x 10 pixels of 1 bit take 30
    // bytes, of 4 bits 120.
    const long p = (n * bits * interleave_bytes + 7) / 8;
    Bytes t(static_cast<size_t>(p + (mask ? (n + 7) / 8 : 0)));
    // The first term alone would repeat every 256 bytes; the second moves each repetition on by 8
    // * 11 = 88, so misplaced blocks show up.
    for (long i = 0; i < p; ++i)
        t[static_cast<size_t>(i)] = static_cast<unsigned char>((i * 37 + (i >> 5) * 11) & 0xFF);
    for (size_t i = static_cast<size_t>(p); i < t.size(); ++i)
        t[i] = static_cast<unsigned char>(0xF0 ^ (i * 7));
    return t;
}

// Samples of s bytes written big-endian, mask bytes unchanged: the
// reference coded form of code 0.
Bytes bigEndian(const Bytes& t, long p, int s) {
    // Reversing the samples gives big-endian ones on a host that stores the low byte first. With s
    // = 2, bytes 0 and 1 change places; from p on, where the mask starts, nothing moves.
    Bytes out = t;
    if (s > 1)
        for (long i = 0; i + s <= p; i += s)
            for (int k = 0; k < s; ++k)
                out[static_cast<size_t>(i + k)] = t[static_cast<size_t>(i + s - 1 - k)];
    return out;
}

// The length is the one the codec reported, to which the bytes have already been cut.
struct Coded {
    Bytes bytes;
    long length;
};

Coded encodeTile(RasterCodec& codec, const Bytes& in, long n, long p, ULONG type, int w, int h,
                 int quality) {
    // The work buffer must hold the deflated tile even when deflating makes it larger, hence the
    // margin over the input size.
    const int size = RasterCodec::safeZipBufSize(static_cast<int>(in.size()));
    Bytes out(static_cast<size_t>(size) + 8), work(static_cast<size_t>(size));
    // The length goes in as the tile's byte count, mask included, and comes back as the coded
    // size.
    long length = static_cast<long>(in.size());
    codec.encode(out.data(), in.data(), length, n, p, type, w, h, quality, work.data(), size);
    out.resize(static_cast<size_t>(length));
    return {out, length};
}

Bytes decodeTile(RasterCodec& codec, const Bytes& coded, long n, ULONG type, long total) {
    // The work buffer is sized by the decoded total, not by the coded bytes, which may be far
    // fewer.
    const int size = RasterCodec::safeZipBufSize(static_cast<int>(total));
    Bytes out(static_cast<size_t>(total)), work(static_cast<size_t>(size));
    long length = static_cast<long>(coded.size());
    // The pixel byte count is passed as 0, so the codec has to work out the sizes from the pixel
    // count and the type word. The length comes back as the decoded size, which is below the total
    // when no mask follows.
    codec.decode(out.data(), coded.data(), length, n, 0, 0, type, work.data(), size);
    out.resize(static_cast<size_t>(length));
    return out;
}

// Goes to zlib directly instead of through the wrappers, so the coded form is checked
// independently of them. The 16 extra bytes let a result that is too long show as a wrong size; a
// failure gives an empty vector.
Bytes inflateAll(const unsigned char* p, size_t n, size_t expect) {
    Bytes out(expect + 16);
    uLongf len = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &len, p, static_cast<uLong>(n)) != Z_OK)
        return {};
    out.resize(len);
    return out;
}

// Gives 0 when nothing is thrown. Only an int is caught; another exception passes through and
// fails the test.
int codecError(const std::function<void()>& f) {
    try {
        f();
    } catch (int rc) {
        return rc;
    }
    return 0;
}

} // namespace

TEST(RasterCodec, SafeZipBufSize) {
    // The margins are 32, 33 and 98 bytes: a fixed part, and one that grows with the size.
    EXPECT_EQ(RasterCodec::safeZipBufSize(0), 32);
    EXPECT_EQ(RasterCodec::safeZipBufSize(1000), 1033);
    EXPECT_EQ(RasterCodec::safeZipBufSize(65536), 65634);
}

// Codes 0, 1 and 4 over every pixel type, with and without a mask: the
// coded bytes hold big-endian samples, and decoding gives back the tile
// (code 4 drops the mask).
TEST(RasterCodec, LosslessCodesRoundTripEveryPixelType) {
    RasterCodec codec(nullptr);
    const int w = 24, h = 10;
    const long n = w * h;
    for (const TileCase& c : kPixelTypes) {
        for (int code : {0, 1, 4}) {
            for (bool mask : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "type " << c.pixel_type << " code " << code << " mask " << mask);
                const ULONG type = raspix::word(c.pixel_type, code, 0);
                const Bytes tile = makeTile(c.bits, w, h, mask);
                const long p = (n * c.bits + 7) / 8;
                // Room for a mask is offered even when the tile has none, as the decoder must find
                // out from the coded bytes whether one follows. For 1-bit pixels this is 30 + 30 =
                // 60 bytes.
                const long t = p + (n + 7) / 8;
                const Coded coded = encodeTile(codec, tile, n, p, type, w, h, 0);
                const Bytes expect = code == 4 ? Bytes(tile.begin(), tile.begin() + p) : tile;
                // p limits the reversal to the pixels, so the mask is expected byte for byte as it
                // was.
                const Bytes be = bigEndian(expect, p, raspix::bytesPerSample(type));
                // Code 0 is the reordered tile itself; codes 1 and 4 hold the same bytes as a zlib
                // stream and are inflated before the comparison.
                if (code == 0)
                    EXPECT_EQ(coded.bytes, be);
                else
                    EXPECT_EQ(inflateAll(coded.bytes.data(), coded.bytes.size(), be.size()), be);
                EXPECT_EQ(decodeTile(codec, coded.bytes, n, type, t), expect);
            }
        }
    }
}

// Interleaved 8-bit pixels count as 24 bits when the decoder computes the
// tile's sizes: 64 x 64 gives 12288 pixel bytes and 12800 with the mask.
TEST(RasterCodec, DecoderSizesOfInterleavedPixels) {
    RasterCodec codec(nullptr);
    const ULONG type = raspix::word(64, 0, 1);
    const Bytes tile = makeTile(8, 64, 64, true, 3);
    ASSERT_EQ(tile.size(), 12800u);
    // Only the 4096 pixels are passed on. Counted at 8 bits each they would make 4608 bytes with
    // the mask, not 12800.
    EXPECT_EQ(decodeTile(codec, tile, 4096, type, 12800), tile);
}

// Codes that code nothing leave output and length as they were; code 7 is
// not decoded.
TEST(RasterCodec, UncodedCodesLeaveOutputAlone) {
    RasterCodec codec(nullptr);
    const Bytes tile = makeTile(8, 8, 8, false);
    for (int code : {8, 63, 7}) {
        SCOPED_TRACE(code);
        const ULONG type = raspix::word(64, code, 0);
        // The 0xAB filling makes any byte written by the codec visible.
        Bytes out(200, 0xAB), work(200);
        long length = 64;
        // Code 7 does encode, as the JPEG test shows, so only its decoding is expected to do
        // nothing.
        if (code != 7) {
            codec.encode(out.data(), tile.data(), length, 64, 64, type, 8, 8, 0, work.data(), 200);
            EXPECT_EQ(length, 64);
            EXPECT_EQ(out, Bytes(200, 0xAB));
        }
        codec.decode(out.data(), tile.data(), length, 64, 0, 0, type, work.data(), 200);
        EXPECT_EQ(length, 64);
        EXPECT_EQ(out, Bytes(200, 0xAB));
    }
}

namespace {

// The end is exclusive and both marker bytes must lie before it, which keeps mask bytes of 0xFF
// behind a stream out of the search. Within JPEG's entropy-coded data a 0xFF is followed by 0x00
// or a restart marker, so this plain scan does not take coded pixels for a table.
bool hasMarker(const Bytes& b, size_t from, unsigned char m, size_t to = SIZE_MAX) {
    for (size_t i = from; i + 1 < b.size() && i + 1 < to; ++i)
        if (b[i] == 0xFF && b[i + 1] == m)
            return true;
    return false;
}

// A smooth image: JPEG keeps it within a small error.
Bytes smoothTile(int w, int h, int comps, bool mask) {
    // For the largest tile used, 32 x 16 with three components, the samples reach 40 + 62 + 15 +
    // 60 = 177. They never wrap past 255, which would make an edge that JPEG blurs.
    const long n = static_cast<long>(w) * h;
    Bytes t(static_cast<size_t>(n * comps + (mask ? (n + 7) / 8 : 0)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < comps; ++c)
                t[static_cast<size_t>((y * w + x) * comps + c)] =
                    static_cast<unsigned char>(40 + x * 2 + y + c * 30);
    for (size_t i = static_cast<size_t>(n * comps); i < t.size(); ++i)
        t[i] = static_cast<unsigned char>(i % 3 == 0 ? 0x0F : 0xFF);
    return t;
}

// n restricts the comparison to the pixels; mask bytes must match exactly and are compared
// separately.
int maxError(const Bytes& a, const Bytes& b, size_t n) {
    int e = 0;
    for (size_t i = 0; i < n; ++i)
        e = std::max(e, std::abs(int(a[i]) - int(b[i])));
    return e;
}

} // namespace

// JPEG codes on gray and interleaved colour tiles, with and without a
// mask: the frame's marker and length field, Huffman tables only where the
// code writes them, the JFIF header only in code 6's stream (code 5's is a
// bare baseline stream), pixels within 6 of the input at quality 90, masks
// exact (codes 5 and 6 carry none).
TEST(RasterCodec, JpegCodesRoundTripWithinError) {
    RasterCodec codec(nullptr);
    // Both sides are multiples of JPEG's 8-pixel block, so no partly filled block adds to the
    // error.
    const int w = 32, h = 16;
    const long n = w * h;
    for (int comps : {1, 3}) {
        for (int code : {2, 5, 6, 7}) {
            for (bool mask : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "comps " << comps << " code " << code << " mask " << mask);
                const ULONG type = raspix::word(64, code, comps == 3 ? 1 : 0);
                const Bytes tile = smoothTile(w, h, comps, mask);
                const long p = n * comps;
                const Coded coded = encodeTile(codec, tile, n, p, type, w, h, 90);
                // These two bound the JPEG stream inside the coded bytes: all of them for codes 5
                // and 6, from byte 5 up to the mask in a masked frame, and from byte 1 on in an
                // unmasked one.
                size_t stream = 0, end = coded.bytes.size();
                if (code == 5 || code == 6) {
                    ASSERT_GE(coded.bytes.size(), 4u);
                    // 0xFF 0xD8 is JPEG's start of image. The next marker's code is therefore byte
                    // 3, where 0xE0 is the application segment that carries the JFIF header.
                    EXPECT_EQ(coded.bytes[0], 0xFF);
                    EXPECT_EQ(coded.bytes[1], 0xD8);
                    EXPECT_EQ(coded.bytes[3] == 0xE0, code == 6); // the JFIF segment
                    EXPECT_EQ(hasMarker(coded.bytes, 0, 0xE0), code == 6);
                } else if (mask) {
                    EXPECT_EQ(coded.bytes[0], 0xFE);
                    // The stream's length stands low byte first in bytes 1 to 4: 0x2C 0x01 0x00
                    // 0x00 means 300, so the stream fills bytes 5 to 304 and the mask starts at
                    // 305.
                    const size_t l = coded.bytes[1] | coded.bytes[2] << 8 | coded.bytes[3] << 16 |
                                     size_t(coded.bytes[4]) << 24;
                    // Strictly less, because at least one mask byte must follow the stream.
                    EXPECT_LT(l + 5, coded.bytes.size());
                    stream = 5;
                    end = l + 5;
                } else {
                    EXPECT_EQ(coded.bytes[0], 0x01);
                    EXPECT_EQ(coded.bytes[1], 0xFF); // the stream follows at once
                    stream = 1;
                }
                EXPECT_TRUE(hasMarker(coded.bytes, stream, 0xDB, end)); // quantization tables
                // 0xC4 marks Huffman tables. Code 2 leaves them out, so its decoder has to supply
                // them itself.
                EXPECT_EQ(hasMarker(coded.bytes, stream, 0xC4, end), code != 2);
                if (code == 7)
                    continue; // not decoded
                // The output has room for a mask in every case; the size checked below tells
                // whether one was delivered.
                const Bytes back = decodeTile(codec, coded.bytes, n, type, p + (n + 7) / 8);
                const bool keepsMask = mask && code == 2;
                ASSERT_EQ(back.size(), static_cast<size_t>(keepsMask ? tile.size() : p));
                // JPEG is lossy, so the pixels are held to a bound rather than to equality.
                EXPECT_LE(maxError(back, tile, static_cast<size_t>(p)), 6);
                if (keepsMask) {
                    EXPECT_TRUE(std::equal(back.begin() + p, back.end(), tile.begin() + p));
                }
            }
        }
    }
}

// A stream with its Huffman tables and one without decode to the same
// pixels; three components are coded without subsampling.
TEST(RasterCodec, JpegWithoutHuffmanTablesDecodesAlike) {
    ZES_JPEGSTATE* c = nullptr;
    ZES_JPEGSTATE* d = nullptr;
    ASSERT_EQ(ZES_jpeg_compress_init(&c), 0);
    ASSERT_EQ(ZES_jpeg_decompress_init(&d), 0);
    const Bytes img = smoothTile(16, 16, 3, false);
    // 16 x 16 pixels of three components make the 768 bytes used as the decoded size below.
    Bytes with(4096), without(4096), a(768), b(768);
    long lw = 4096, lo = 4096, la = 768, lb = 768;
    // The last argument chooses the form: 0 writes the Huffman tables, 1 leaves them out.
    ASSERT_EQ(ZES_jpeg_compress(c, with.data(), &lw, img.data(), 3, 16, 16, 75, 0), 0);
    ASSERT_EQ(ZES_jpeg_compress(c, without.data(), &lo, img.data(), 3, 16, 16, 75, 1), 0);
    EXPECT_LT(lo, lw);
    with.resize(static_cast<size_t>(lw));
    without.resize(static_cast<size_t>(lo));
    EXPECT_TRUE(hasMarker(with, 0, 0xC4));
    EXPECT_FALSE(hasMarker(without, 0, 0xC4));
    // Start of frame: every component sampled 1 x 1.
    for (size_t i = 0; i + 18 < with.size(); ++i)
        if (with[i] == 0xFF && with[i + 1] == 0xC0) {
            // After the marker come two length bytes, one of precision and two each for height and
            // width, so the component count is at offset 9. Each component then takes three bytes
            // from offset 10, the second being its sampling factors: 0x11 is 1 across and 1 down.
            ASSERT_EQ(with[i + 9], 3);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(with[i + 11 + 3 * k], 0x11);
        }
    ASSERT_EQ(ZES_jpeg_decompress(d, a.data(), &la, with.data(), lw), 0);
    ASSERT_EQ(ZES_jpeg_decompress(d, b.data(), &lb, without.data(), lo), 0);
    EXPECT_EQ(la, 768);
    // Entropy coding loses nothing, so the same image at the same quality must give identical
    // pixels, not merely similar ones.
    EXPECT_EQ(a, b);
    // Bad qualities and wrong directions.
    long l = 4096;
    EXPECT_EQ(ZES_jpeg_compress(c, with.data(), &l, img.data(), 3, 16, 16, 101, 0), -66);
    EXPECT_EQ(ZES_jpeg_compress(c, with.data(), &l, img.data(), 3, 16, 16, -1, 0), -66);
    // The length is a capacity going in, so it is set again before the call that has to succeed.
    // Quality 0 is the lowest one accepted.
    l = 4096;
    EXPECT_EQ(ZES_jpeg_compress(c, with.data(), &l, img.data(), 3, 16, 16, 0, 0), 0);
    // Ending a context through the other direction is refused and leaves it alive for its own end
    // call below.
    EXPECT_EQ(ZES_jpeg_compress_end(d), -66);
    EXPECT_EQ(ZES_jpeg_compress_end(c), 0);
    EXPECT_EQ(ZES_jpeg_decompress_end(d), 0);
}

// Damaged or truncated tiles end in -436 (with the step in the error log),
// never in a crash or a hang; the codec goes on coding afterwards.
TEST(RasterCodec, DamagedTilesAreRefused) {
    ZelTestDir home;
    // The directory is made first, since the log is expected in etc below the home path.
    std::filesystem::create_directories(home.path() + "/etc");
    ZE_ERRLOG log = {};
    ZES_errlog_open_io(&log, home.path().c_str(), "codec.log", "a+");
    // The codec is given the log's address, so the log must stay open for as long as the codec may
    // report to it.
    RasterCodec codec(&log);
    const int w = 32, h = 16;
    const long n = w * h;
    const Bytes gray = smoothTile(w, h, 1, false);
    const ULONG jpeg = raspix::word(64, 2, 0);
    const ULONG lz = raspix::word(128, 1, 0);
    const Bytes jcoded = encodeTile(codec, gray, n, n, jpeg, w, h, 80).bytes;
    const Bytes wide = makeTile(16, w, h, false);
    const Bytes zcoded = encodeTile(codec, wide, n, 2 * n, lz, w, h, 0).bytes;

    Bytes badMarker = jcoded;
    // An unmasked JPEG frame starts with 0x01 and a masked one with 0xFE; 0x02 is neither.
    badMarker[0] = 0x02;
    Bytes shortJpeg(jcoded.begin(), jcoded.begin() + static_cast<long>(jcoded.size() / 2));
    Bytes shortZip(zcoded.begin(), zcoded.begin() + static_cast<long>(zcoded.size() / 2));
    // The length field reads 0xFFFF = 65535, while a single byte follows it. The decoder must
    // compare the two before it reads the stream.
    Bytes longMask = {0xFE, 0xFF, 0xFF, 0x00, 0x00, 0x01};
    struct Case {
        const char* name;
        Bytes coded;
        ULONG type;
        const char* logged;
    };
    // Each case names the text expected in the log, which tells a bad frame apart from a failure
    // inside the JPEG or zlib step, though all end in -436.
    const Case cases[] = {
        {"marker 0x02", badMarker, jpeg, "RasterCodec Error: Invalid raster tile data.\n"},
        {"jpeg cut", shortJpeg, jpeg, "RasterCodec Error: ZES_jpeg_decompress (-1)"},
        {"zlib cut", shortZip, lz, "RasterCodec Error: ZES_inflate (-1)"},
        {"image length past the end", longMask, jpeg, "Invalid raster tile data."},
        {"empty frame", Bytes{}, jpeg, "Invalid raster tile data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output has room for 4 * n bytes, more than either tile decodes to, so the refusal
        // comes from the damage and not from a lack of space.
        EXPECT_EQ(codecError([&] { decodeTile(codec, c.coded, n, c.type, 4 * n); }), -436);
        // The log is written through a buffered stream, so it has to be flushed before the file is
        // read.
        fflush(log.file);
        EXPECT_NE(ZelTestDir::read(home.file("etc/codec.log")).find(c.logged), std::string::npos);
    }
    // A compressed form larger than the work buffer.
    Bytes out(4096), work(64);
    // The tile has 1024 bytes. The output's 4096 are plenty, so the 64-byte work buffer is what
    // makes deflating fail.
    long length = static_cast<long>(wide.size());
    EXPECT_EQ(codecError([&] {
                  codec.encode(out.data(), wide.data(), length, n, 2 * n, lz, w, h, 0, work.data(),
                               64);
              }),
              -436);
    fflush(log.file);
    EXPECT_NE(
        ZelTestDir::read(home.file("etc/codec.log")).find("RasterCodec Error: ZES_deflate (-1)"),
        std::string::npos);
    // The codec still codes.
    EXPECT_EQ(decodeTile(codec, zcoded, n, lz, 3 * n), wide);
    // Only the size is compared, since JPEG at quality 80 does not return the exact pixels.
    EXPECT_EQ(decodeTile(codec, jcoded, n, jpeg, 2 * n).size(), static_cast<size_t>(n));
    ZES_errlog_close(&log);
}

// ---- Pixel access ---------------------------------------------------------

TEST(RasterPixels, WritesRoundAndSaturate) {
    // Pairs a write function with the read function of the same pixel type, so each case passes a
    // double through the stored form and back.
    struct Case {
        void (*write)(void*, long, double);
        void (*read)(const void*, long, double*);
        long index;
        double in;
        double out;
    };
    // Halves round away from zero: 7.5 gives 8, -1.5 gives -2 and -2.5 gives -3. Values outside
    // the type's range stop at its nearest end, as 70000 does at 65535 and -7 at 0 for unsigned
    // types. A float comes back as the nearest float to the input, not as the input.
    const Case cases[] = {
        {ZES_pixel_write_1bit, ZES_pixel_read_1bit, 9, 0.49, 0},
        {ZES_pixel_write_1bit, ZES_pixel_read_1bit, 9, 0.5, 1},
        {ZES_pixel_write_1bit, ZES_pixel_read_1bit, 9, -1, 0},
        {ZES_pixel_write_4bit, ZES_pixel_read_4bit, 3, 15.7, 15},
        {ZES_pixel_write_4bit, ZES_pixel_read_4bit, 3, -0.2, 0},
        {ZES_pixel_write_4bit, ZES_pixel_read_4bit, 3, 7.5, 8},
        {ZES_pixel_write_uchar, ZES_pixel_read_uchar, 2, 254.49, 254},
        {ZES_pixel_write_uchar, ZES_pixel_read_uchar, 2, 254.5, 255},
        {ZES_pixel_write_uchar, ZES_pixel_read_uchar, 2, -3.2, 0},
        {ZES_pixel_write_char, ZES_pixel_read_char, 2, -1.5, -2},
        {ZES_pixel_write_char, ZES_pixel_read_char, 2, -128.6, -128},
        {ZES_pixel_write_char, ZES_pixel_read_char, 2, 126.5, 127},
        {ZES_pixel_write_ushort, ZES_pixel_read_ushort, 1, 70000, 65535},
        {ZES_pixel_write_short, ZES_pixel_read_short, 1, 40000, 32767},
        {ZES_pixel_write_short, ZES_pixel_read_short, 1, -40000, -32768},
        {ZES_pixel_write_ulong, ZES_pixel_read_ulong, 1, 5e9, 4294967295.0},
        {ZES_pixel_write_ulong, ZES_pixel_read_ulong, 1, -7, 0},
        {ZES_pixel_write_long, ZES_pixel_read_long, 1, -2.5, -3},
        {ZES_pixel_write_long, ZES_pixel_read_long, 1, -3e9, -2147483648.0},
        {ZES_pixel_write_float, ZES_pixel_read_float, 1, 0.1, double(0.1f)},
        {ZES_pixel_write_double, ZES_pixel_read_double, 1, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.in);
        unsigned char buf[32];
        // A filling of mixed bits makes a write that only sets bits, without clearing the old
        // ones, fail.
        std::memset(buf, 0xA5, sizeof buf);
        c.write(buf, c.index, c.in);
        // No case expects -99, so a read that stores nothing is noticed.
        double v = -99;
        c.read(buf, c.index, &v);
        EXPECT_EQ(v, c.out);
    }
}

// Bit and nibble positions: index 9 is byte 1 mask 0x40; index 3 is the low
// nibble of byte 1; the neighbours stay.
TEST(RasterPixels, BitAndNibblePositions) {
    unsigned char b[2] = {0, 0};
    // Bits count from the top of each byte: 9 is byte 9 / 8 = 1 and bit 9 % 8 = 1, and 0x80 >> 1 =
    // 0x40.
    ZES_pixel_write_1bit(b, 9, 1);
    EXPECT_EQ(b[1], 0x40);
    unsigned char q[2] = {0xAB, 0xCD};
    // Only the low half of 0xCD changes: 0xD becomes 2 and 0xC stays.
    ZES_pixel_write_4bit(q, 3, 2);
    EXPECT_EQ(q[0], 0xAB);
    EXPECT_EQ(q[1], 0xC2);
    double v;
    // Index 2 is the high nibble of byte 1, still 0xC = 12 after its neighbour was written.
    ZES_pixel_read_4bit(q, 2, &v);
    EXPECT_EQ(v, 12);
}

// ---- JPEG 2000 --------------------------------------------------------------

// Code 3 on 8- and 16-bit tiles, signed and not, with and without a mask:
// quality 0 gives the samples back exactly, a quality of 200 within a
// small error; the frame's first byte tells whether a mask follows.
TEST(RasterCodec, Jpeg2000RoundTrips) {
    RasterCodec codec(nullptr);
    const int w = 32, h = 24;
    const long n = w * h;
    for (int type : {64, 65, 128, 129}) {
        for (int quality : {0, 200}) {
            for (bool mask : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "type " << type << " quality " << quality << " mask " << mask);
                const int bytes = type >= 128 ? 2 : 1;
                const long p = n * bytes;
                Bytes tile(static_cast<size_t>(p + (mask ? (n + 7) / 8 : 0)));
                for (long i = 0; i < n; ++i) {
                    const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
                    // The 8-bit samples reach 93 + 46 + 20 = 159, so type 65 sees those above 127
                    // as negative. The 16-bit ones reach 21700 + 6900 + 1000 = 29600 and stay
                    // positive in the signed type too.
                    const int v = bytes == 1 ? x * 3 + y * 2 + 20 : x * 700 + y * 300 + 1000;
                    if (bytes == 1) {
                        tile[static_cast<size_t>(i)] = static_cast<unsigned char>(v);
                    } else {
                        const uint16_t s = static_cast<uint16_t>(v);
                        // Stores the sample in host order, the form in which the codec takes its
                        // tiles.
                        std::memcpy(&tile[static_cast<size_t>(2 * i)], &s, 2);
                    }
                }
                for (size_t i = static_cast<size_t>(p); i < tile.size(); ++i)
                    tile[i] = static_cast<unsigned char>(0xFF ^ (i % 5));
                const ULONG word = raspix::word(type, 3, 0);
                const Coded coded = encodeTile(codec, tile, n, p, word, w, h, quality);
                ASSERT_FALSE(coded.bytes.empty());
                // These marks differ from the JPEG frames', which use 0xFE with a mask and 0x01
                // without.
                EXPECT_EQ(coded.bytes[0], mask ? 0xFF : 0x00);
                const Bytes back = decodeTile(codec, coded.bytes, n, word, p + (n + 7) / 8);
                ASSERT_EQ(back.size(), tile.size());
                // With quality 0 the whole tile is compared at once, mask included; only the lossy
                // case goes on to measure an error.
                if (quality == 0) {
                    EXPECT_EQ(back, tile);
                    continue;
                }
                int err = 0;
                for (long i = 0; i < n; ++i) {
                    int a, b;
                    if (bytes == 1) {
                        // Signed types must be compared as signed: -1 and 0 are one step apart,
                        // but as unsigned bytes they would be 255 and 0 and count as an error of
                        // 255.
                        a = type == 65 ? int(int8_t(tile[size_t(i)])) : tile[size_t(i)];
                        b = type == 65 ? int(int8_t(back[size_t(i)])) : back[size_t(i)];
                    } else {
                        uint16_t s, t;
                        std::memcpy(&s, &tile[size_t(2 * i)], 2);
                        std::memcpy(&t, &back[size_t(2 * i)], 2);
                        a = type == 129 ? int(int16_t(s)) : s;
                        b = type == 129 ? int(int16_t(t)) : t;
                    }
                    err = std::max(err, std::abs(a - b));
                }
                // The bounds follow the sample width: 8 of 256 levels for one byte, 2000 of 65536
                // for two.
                EXPECT_LE(err, bytes == 1 ? 8 : 2000);
                // The mask must survive exactly even when the pixels are coded with loss.
                EXPECT_TRUE(std::equal(back.begin() + p, back.end(), tile.begin() + p));
            }
        }
    }
}

TEST(RasterCodec, Jpeg2000Refusals) {
    ZES_JP2STATE* c = nullptr;
    ZES_JP2STATE* d = nullptr;
    ASSERT_EQ(ZES_jp2_compress_init(&c), 0);
    ASSERT_EQ(ZES_jp2_decompress_init(&d), 0);
    // Four bytes a pixel cover the 32-bit type 256 tried below as well as the 8-bit type 64.
    Bytes px(64 * 64 * 4, 1), out(70000);
    long l = 70000;
    // A quality of 256 or -16001 is turned away as a bad argument (-66), which is kept apart from
    // a coding failure (-1).
    EXPECT_EQ(ZES_jp2_compress(c, out.data(), &l, px.data(), 64, 64, 64, 256), -66);
    EXPECT_EQ(ZES_jp2_compress(c, out.data(), &l, px.data(), 64, 64, 64, -16001), -66);
    // The encoder reports an unsupported pixel type on standard output, so the output is captured
    // around this call. The expected text ends without a newline.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ZES_jp2_compress(c, out.data(), &l, px.data(), 64, 64, 256, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<JP2Encoder::compress> Invalid pixel type.");
    // A target too small for the codestream.
    l = 20;
    EXPECT_EQ(ZES_jp2_compress(c, out.data(), &l, px.data(), 64, 64, 64, 0), -1);
    // A damaged codestream.
    Bytes junk(100, 0x33);
    // The capacity was cut to 20 above. It is raised again so that the junk bytes, not a lack of
    // room, cause the failure.
    l = 70000;
    EXPECT_EQ(ZES_jp2_decompress(d, out.data(), &l, junk.data(), 100), -1);
    EXPECT_EQ(ZES_jp2_decompress_end(c), -66);
    EXPECT_EQ(ZES_jp2_compress_end(c), 0);
    EXPECT_EQ(ZES_jp2_decompress_end(d), 0);
}

// The layer targets: a bit rate of 2 on a 128 x 128 tile makes a last
// layer of 4096 bytes; the slope threshold of layer 11 follows its formula
// and falls as the quality rises.
TEST(RasterCodec, Jpeg2000LayerTargets) {
    JP2Encoder e;
    Bytes px(128 * 128, 100), out(40000);
    kdu_memory_target t;
    // The target writes into the vector's own memory, so the vector must keep its size while the
    // encoder runs.
    t.reset(out.data(), out.size());
    ASSERT_TRUE(e.compress(t, px.data(), 128, 128, 64, 2000, true));
    // 128 * 128 pixels at 2 bits each are 32768 bits, or 4096 bytes. Index 11 is the last of the
    // twelve layers.
    EXPECT_EQ(e.getLayerSize(11), 4096);
    EXPECT_DOUBLE_EQ(e.getLayerBitRate(11), 2.0);
    for (int bits : {8, 16}) {
        // Starts above any 16-bit value, so the first quality always passes, and starts anew for
        // each bit depth.
        int previous = 1 << 30;
        for (int q : {1, 128, 255}) {
            uint16_t th[12];
            // The factor 257 spreads 0 to 255 over the full 16-bit range, as 255 * 257 = 65535.
            JP2Encoder::slopeThresholds(q * 257, bits, th);
            const double qq = q * 257 / 65535.0;
            // At q = 255 the first term vanishes and 8 bits give -65, so the threshold is 0.5 *
            // 519 * 188.31 = 48866 after truncation; 16 bits give -80 and 44973.
            const double dd = bits == 8 ? (1 - qq) * 20 - 65 : (1 - qq) * 35 - 80;
            EXPECT_EQ(th[11], static_cast<uint16_t>(0.5 * 519 * (253.31 + dd))) << bits << " " << q;
            EXPECT_LT(th[11], previous);
            previous = th[11];
        }
    }
}
