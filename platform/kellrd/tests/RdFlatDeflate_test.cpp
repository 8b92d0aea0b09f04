// The flat-colour deflate: every stream it makes inflates (by libdeflate,
// and by libpng where it is a PNG's) to the bytes given, whatever they hold
// and whatever counts its code is guessed from, and a buffer too small is
// refused rather than overrun.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include "RdFlatDeflate.h"

namespace {

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t bpp, line;
};

// Rows of `line` bytes (a zero filter byte first) of pixels of bpp bytes,
// each made by pixel(x, y, channel).
template <class F> std::vector<uint8_t> rows(size_t bpp, size_t width, size_t height, F pixel) {
    std::vector<uint8_t> v;
    for (size_t y = 0; y < height; ++y) {
        v.push_back(0);
        for (size_t x = 0; x < width; ++x)
            for (size_t c = 0; c < bpp; ++c)
                v.push_back(uint8_t(pixel(x, y, c)));
    }
    return v;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    std::mt19937 rng(29);
    all.push_back({"empty", {}, 3, 10});
    all.push_back({"one byte", {7}, 3, 1});
    all.push_back({"flat colour",
                   rows(3, 800, 60, [](size_t, size_t, size_t c) { return 190 + c; }), 3, 2401});
    // Bands and stripes: runs longer than the longest match, repeats from
    // the row above and from the pixel before, cut by the filter bytes.
    all.push_back({"bands",
                   rows(3, 640, 90,
                        [](size_t x, size_t y, size_t c) {
                            return ((x / 37 + y / 5) % 4) * 50 + c * (x % 3 == 0 ? 1 : 0);
                        }),
                   3, 1921});
    all.push_back(
        {"noise", rows(4, 300, 250, [&](size_t, size_t, size_t) { return rng() & 255; }), 4, 1201});
    all.push_back({"palette rows",
                   rows(1, 500, 40, [](size_t x, size_t y, size_t) { return (x * x + y) % 7; }), 1,
                   501});
    // Rows shorter than sixteen bytes, so that the row above overlaps the
    // bytes looked at; matches and literals mixed, some rows repeating.
    all.push_back({"narrow rows",
                   rows(3, 4, 400,
                        [&](size_t x, size_t y, size_t c) {
                            return (y % 5 == 0) ? int(rng() & 3) : int((x + y / 3 + c) % 3);
                        }),
                   3, 13});
    // Rows longer than the farthest distance: only the pixel before repeats.
    all.push_back({"rows too long to look up",
                   rows(3, 12000, 3, [](size_t x, size_t, size_t) { return (x / 100) % 5; }), 3,
                   36001});
    // Literal counts growing as the Fibonacci numbers, which a plain
    // Huffman code would give more than fifteen bits; no byte repeats the
    // one before, so every byte stays a literal.
    {
        std::vector<uint8_t> fib;
        uint32_t a = 1, b = 1;
        for (int s = 0; s < 26; ++s) {
            for (uint32_t k = 0; k < a; ++k) {
                fib.push_back(uint8_t(s));
                fib.push_back(uint8_t(200 + (k % 2)));
            }
            const uint32_t c = a + b;
            a = b;
            b = c;
        }
        all.push_back({"skewed literals", fib, 1, fib.size() + 1});
    }
    return all;
}

std::vector<uint8_t> inflate(const std::vector<uint8_t>& stream, size_t n, bool& ok) {
    std::vector<uint8_t> out(n + 1);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    size_t got = 0;
    ok = d && libdeflate_zlib_decompress(d, stream.data(), stream.size(), out.data(), out.size(),
                                         &got) == LIBDEFLATE_SUCCESS;
    libdeflate_free_decompressor(d);
    out.resize(got);
    return out;
}

// The case compressed into a buffer of room bytes (with the code guessed
// from `guess` when given): the stream, empty when it was refused.
std::vector<uint8_t> compressed(const Case& c, size_t room, const RdFlatCounts* guess = nullptr) {
    std::vector<uint8_t> stream(room);
    stream.resize(rdFlatDeflate(c.bytes.data(), c.bytes.size(), c.bpp, c.line, stream.data(),
                                stream.size(), guess));
    return stream;
}

// The guesses each case is compressed with: none, the counts of its own
// symbols, and those of a case unlike it (flat colour for the others, noise
// for flat colour), so that symbols the guess never saw are written too.
std::vector<std::pair<std::string, RdFlatCounts>> guesses(const Case& c,
                                                          const std::vector<Case>& all) {
    std::vector<std::pair<std::string, RdFlatCounts>> g(2);
    g[0].first = "own counts";
    rdFlatCount(c.bytes.data(), c.bytes.size(), c.bpp, c.line, g[0].second);
    const Case& other = all[std::string(c.name) == "flat colour" ? 4 : 2];
    g[1].first = std::string("counts of ") + other.name;
    rdFlatCount(other.bytes.data(), other.bytes.size(), c.bpp, c.line, g[1].second);
    return g;
}

} // namespace

namespace {

// zlib's own inflate of a whole zlib stream into exactly n bytes: false
// when the stream is bad, ends early or holds more.
bool zlibInflate(const std::vector<uint8_t>& stream, size_t n, std::vector<uint8_t>* out) {
    out->assign(n + 1, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out->data();
    z.avail_out = uInt(out->size());
    const int rc = inflate(&z, Z_FINISH);
    const size_t got = out->size() - z.avail_out;
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    out->resize(got);
    return whole;
}

} // namespace

TEST(RdFlatDeflateTest, InflatesToTheBytesGiven) {
    const std::vector<Case> all = cases();
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> stream = compressed(c, c.bytes.size() * 2 + 1024);
        ASSERT_GT(stream.size(), 0u);
        bool ok = false;
        EXPECT_EQ(inflate(stream, c.bytes.size(), ok), c.bytes);
        EXPECT_TRUE(ok);
        for (const auto& guess : guesses(c, all)) {
            SCOPED_TRACE(guess.first);
            const std::vector<uint8_t> guessed =
                compressed(c, c.bytes.size() * 2 + 1024, &guess.second);
            ASSERT_GT(guessed.size(), 0u);
            std::vector<uint8_t> back;
            EXPECT_TRUE(zlibInflate(guessed, c.bytes.size(), &back));
            EXPECT_EQ(back, c.bytes);
        }
    }
}

TEST(RdFlatDeflateTest, CountsTellAboutTheStreamsSize) {
    // The size told from the counts is within a block's header and a few
    // per cent of the stream's (its code made from the same counts, every
    // symbol given a place).
    const std::vector<Case> all = cases();
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        RdFlatCounts counts;
        const size_t told = rdFlatCount(c.bytes.data(), c.bytes.size(), c.bpp, c.line, counts);
        const size_t n = compressed(c, c.bytes.size() * 2 + 1024, &counts).size();
        ASSERT_GT(n, 0u);
        EXPECT_LE(told, n + n / 50 + 200);
        EXPECT_LE(n, told + n / 50 + 200);
    }
}

TEST(RdFlatDeflateTest, FlatColourCompressesToAFraction) {
    // The most bytes a hundred input bytes may take compressed.
    const struct {
        const char* name;
        size_t percent;
    } bounds[] = {{"flat colour", 1}, {"bands", 12}};
    const std::vector<Case> all = cases();
    for (const auto& bound : bounds) {
        SCOPED_TRACE(bound.name);
        const auto c = std::find_if(all.begin(), all.end(), [&](const Case& k) {
            return std::string(k.name) == bound.name;
        });
        ASSERT_NE(c, all.end());
        const size_t n = compressed(*c, c->bytes.size() + 1024).size();
        ASSERT_GT(n, 0u);
        EXPECT_LE(n * 100, c->bytes.size() * bound.percent);
    }
}

TEST(RdFlatDeflateTest, ABufferTooSmallIsRefused) {
    const std::vector<Case> all = cases();
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const std::vector<std::pair<std::string, RdFlatCounts>> g = guesses(c, all);
        for (const RdFlatCounts* guess :
             {static_cast<const RdFlatCounts*>(nullptr), &g[0].second}) {
            SCOPED_TRACE(guess ? "guessed" : "not guessed");
            const size_t n = compressed(c, c.bytes.size() * 2 + 1024, guess).size();
            ASSERT_GT(n, 0u);
            // Every cap short of the stream is refused without a byte
            // written past it; the exact size is enough.
            for (size_t cap : {size_t(0), size_t(5), n / 2, n - 1, n}) {
                std::vector<uint8_t> small(cap + 16, 0xA5);
                const size_t m = rdFlatDeflate(c.bytes.data(), c.bytes.size(), c.bpp, c.line,
                                               small.data(), cap, guess);
                if (cap >= n) {
                    EXPECT_EQ(m, n);
                } else {
                    EXPECT_EQ(m, 0u) << cap;
                }
                for (size_t k = cap; k < small.size(); ++k)
                    ASSERT_EQ(small[k], 0xA5) << "cap " << cap << ", byte " << k;
            }
        }
    }
}

TEST(RdFlatDeflateTest, RandomImagesOfAnyWidthInflateByZlib) {
    // Images of random sizes and pixel widths, from flat to noisy: a few
    // colours laid in runs and bands, some pixels changed at random.
    std::mt19937 rng(4711);
    for (int round = 0; round < 300; ++round) {
        const size_t bpp = 1 + rng() % 8;
        const size_t width = 1 + rng() % (round % 10 == 0 ? 20000 : 400);
        const size_t height = 1 + rng() % (width > 5000 ? 4 : 60);
        const unsigned colours = 1 + rng() % 6;
        const unsigned noise = rng() % 4 == 0 ? 0 : rng() % 200;
        const unsigned run = 1 + rng() % 70;
        std::vector<uint8_t> palette(colours * bpp);
        for (uint8_t& v : palette)
            v = uint8_t(rng());
        std::vector<uint8_t> bytes;
        for (size_t y = 0; y < height; ++y) {
            bytes.push_back(uint8_t(rng() % 5 == 0 ? rng() % 5 : 0));
            for (size_t x = 0; x < width; ++x) {
                const size_t k = ((x / run) + (y / 3)) % colours;
                for (size_t c = 0; c < bpp; ++c)
                    bytes.push_back(noise != 0 && rng() % 1000 < noise ? uint8_t(rng())
                                                                       : palette[k * bpp + c]);
            }
        }
        const size_t line = 1 + width * bpp;
        SCOPED_TRACE(::testing::Message() << "round " << round << ", bpp " << bpp << ", width "
                                          << width << ", height " << height);
        // Also with the code guessed from the first rows, as from a sample.
        RdFlatCounts firstRows;
        rdFlatCount(bytes.data(), std::min(bytes.size(), 3 * line), bpp, line, firstRows);
        const RdFlatCounts* const none = nullptr;
        for (const RdFlatCounts* guess : {none, static_cast<const RdFlatCounts*>(&firstRows)}) {
            std::vector<uint8_t> stream(bytes.size() + bytes.size() / 8 + 1024);
            const size_t n = rdFlatDeflate(bytes.data(), bytes.size(), bpp, line, stream.data(),
                                           stream.size(), guess);
            ASSERT_GT(n, 0u);
            stream.resize(n);
            std::vector<uint8_t> back;
            EXPECT_TRUE(zlibInflate(stream, bytes.size(), &back));
            ASSERT_EQ(back, bytes);
        }
    }
}

TEST(RdFlatDeflateTest, PixelsWiderThanTheWindowInflateByZlib) {
    // A pixel (or a line) farther back than deflate may reach is never
    // matched: the stream stays valid.
    std::mt19937 rng(7);
    for (size_t bpp : {size_t(32768), size_t(32769), size_t(40000)}) {
        SCOPED_TRACE(bpp);
        std::vector<uint8_t> bytes(bpp * 3);
        for (size_t i = 0; i < bpp; ++i)
            bytes[i] = bytes[i + bpp] = bytes[i + 2 * bpp] = uint8_t(rng());
        std::vector<uint8_t> stream(bytes.size() * 2 + 1024);
        const size_t n = rdFlatDeflate(bytes.data(), bytes.size(), bpp, bytes.size(), stream.data(),
                                       stream.size());
        ASSERT_GT(n, 0u);
        stream.resize(n);
        std::vector<uint8_t> back;
        EXPECT_TRUE(zlibInflate(stream, bytes.size(), &back));
        EXPECT_EQ(back, bytes);
    }
}
