#include "RdFlatDeflate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include <libdeflate.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Symbols (literals and matches) coded with one pair of Huffman codes.
const size_t kBlockSymbols = size_t(1) << 15;
// The longest match and the farthest distance deflate knows.
const size_t kMaxMatch = 258;
const size_t kMaxDistance = 32768;
// The shortest match taken.
const size_t kMinMatch = 3;

const int kLitLenCodes = 286;
const int kDistCodes = 30;
const int kLengthCodes = 19;
const int kMaxCodeBits = 15;
const int kMaxLengthCodeBits = 7;

// The order in which the code lengths of the code-length code are written.
const uint8_t kLengthOrder[kLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// A match length's code (257-285) with its extra bits and their value.
struct RdLengthCode {
    uint16_t code;
    uint8_t bits;
    uint8_t extra;
};

struct RdLengthTable {
    RdLengthCode of[kMaxMatch + 1];
    RdLengthTable() {
        for (size_t len = kMinMatch; len <= kMaxMatch; ++len) {
            const unsigned v = unsigned(len - 3);
            RdLengthCode& c = of[len];
            if (len == kMaxMatch) {
                c = {285, 0, 0};
            } else if (v < 8) {
                c = {uint16_t(257 + v), 0, 0};
            } else {
                const int nb = 31 - __builtin_clz(v);
                const int eb = nb - 2;
                c = {uint16_t(257 + 4 * (nb - 1) + ((v >> eb) & 3)), uint8_t(eb),
                     uint8_t(v & ((1u << eb) - 1))};
            }
        }
    }
};

const RdLengthTable& rdLengths() {
    static const RdLengthTable table;
    return table;
}

// A distance's code (0-29), the number of its extra bits and their value.
inline unsigned rdDistCode(size_t d, unsigned& bits, unsigned& extra) {
    const unsigned v = unsigned(d - 1);
    if (v < 4) {
        bits = extra = 0;
        return v;
    }
    const int nb = 31 - __builtin_clz(v);
    bits = unsigned(nb - 1);
    extra = v & ((1u << bits) - 1);
    return unsigned(2 * nb) + ((v >> bits) & 1);
}

inline uint32_t rdLoad32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The number of equal bytes at a and b, at most max.
inline size_t rdMatch(const uint8_t* a, const uint8_t* b, size_t max) {
    size_t k = 0;
#ifdef __SSE2__
    // Sixteen bytes a step: flat colour repeats in runs of the longest match.
    while (k + 16 <= max) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        const unsigned differ = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
        if (differ)
            return k + size_t(__builtin_ctz(differ));
        k += 16;
    }
#endif
    while (k + 8 <= max) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y)
            return k + size_t(__builtin_ctzll(x ^ y) >> 3);
        k += 8;
    }
    while (k < max && a[k] == b[k])
        ++k;
    return k;
}

// Huffman code lengths of at most maxBits for the n symbols of freq (0 for
// the symbols never used). At least two symbols are used. Where the
// lengths come out too long the frequencies are flattened and the code
// made again (all frequencies equal give lengths of at most 9 bits for
// 286 symbols).
void rdCodeLengths(const uint32_t* freq, int n, int maxBits, uint8_t* len) {
    int sym[kLitLenCodes];
    uint32_t w[2 * kLitLenCodes];
    int parent[2 * kLitLenCodes];
    int depth[2 * kLitLenCodes];
    uint32_t f[kLitLenCodes];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        f[i] = freq[i];
        if (f[i])
            sym[m++] = i;
    }
    for (;;) {
        std::sort(sym, sym + m, [&](int a, int b) { return f[a] != f[b] ? f[a] < f[b] : a < b; });
        for (int i = 0; i < m; ++i)
            w[i] = f[sym[i]];
        // Two queues: the leaves by weight and the nodes as made (their
        // weights never fall).
        int leaf = 0, node = m;
        const int root = 2 * m - 2;
        for (int next = m; next <= root; ++next) {
            int pick[2];
            for (int& p : pick)
                p = (leaf < m && (node >= next || w[leaf] <= w[node])) ? leaf++ : node++;
            w[next] = w[pick[0]] + w[pick[1]];
            parent[pick[0]] = parent[pick[1]] = next;
        }
        depth[root] = 0;
        int longest = 0;
        for (int i = root - 1; i >= 0; --i) {
            depth[i] = depth[parent[i]] + 1;
            longest = std::max(longest, depth[i]);
        }
        if (longest <= maxBits) {
            for (int i = 0; i < m; ++i)
                len[sym[i]] = uint8_t(depth[i]);
            return;
        }
        for (int i = 0; i < m; ++i)
            f[sym[i]] = (f[sym[i]] >> 1) | 1;
    }
}

// Gives the first unused symbols a count of one until two are used.
void rdTwoCodes(uint32_t* freq, int n) {
    int used = int(std::count_if(freq, freq + n, [](uint32_t c) { return c != 0; }));
    for (int i = 0; i < n && used < 2; ++i)
        if (!freq[i]) {
            freq[i] = 1;
            ++used;
        }
}

// Canonical codes for the lengths, bit-reversed as deflate writes them.
void rdCodes(const uint8_t* len, int n, uint16_t* code) {
    uint16_t count[kMaxCodeBits + 1] = {};
    for (int i = 0; i < n; ++i)
        ++count[len[i]];
    count[0] = 0;
    uint16_t next[kMaxCodeBits + 2] = {};
    for (int b = 1; b <= kMaxCodeBits; ++b)
        next[b + 1] = uint16_t((next[b] + count[b]) << 1);
    for (int i = 0; i < n; ++i) {
        const int b = len[i];
        if (!b) {
            code[i] = 0;
            continue;
        }
        unsigned c = next[b]++, r = 0;
        for (int k = 0; k < b; ++k, c >>= 1)
            r = (r << 1) | (c & 1);
        code[i] = uint16_t(r);
    }
}

// Bits written from the low end, four bytes at a time; past the end of the
// buffer it only notes that the stream did not fit.
struct RdBits {
    uint8_t* p;
    uint8_t* end;
    uint64_t acc = 0;
    int n = 0;
    bool over = false;
    // With `roomy` the caller has made sure the buffer holds what is put.
    template <bool roomy = false> void put(uint32_t v, int k) {
        acc |= uint64_t(v) << n;
        n += k;
        if (n >= 32) {
            if (roomy || end - p >= 4) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                const uint32_t low = uint32_t(acc); // the four bytes in one store
                std::memcpy(p, &low, 4);
#else
                for (int i = 0; i < 4; ++i)
                    p[i] = uint8_t(acc >> (8 * i));
#endif
                p += 4;
            } else {
                over = true;
            }
            acc >>= 32;
            n -= 32;
        }
    }
    // The bits left, padded to a whole byte.
    void finish() {
        while (n > 0) {
            if (p == end) {
                over = true;
                return;
            }
            *p++ = uint8_t(acc);
            acc >>= 8;
            n -= 8;
        }
        n = 0;
    }
};

// One block's symbols and their counts.
struct RdBlock {
    uint32_t* syms = nullptr; // a literal, or (place << 9) | length
    // The distances of the places a match is found at (place 1 and 2).
    size_t distance[2] = {0, 0};
    size_t count = 0;
    uint32_t litLen[kLitLenCodes] = {};
    uint32_t dist[kDistCodes] = {};
};

// Writes the block with codes of its own (dynamic Huffman) and starts the
// next.
void rdWriteBlock(RdBlock& b, bool last, RdBits& out) {
    const RdLengthTable& lengths = rdLengths();
    ++b.litLen[256];
    // Two codes at least of each kind, so that every code is complete.
    rdTwoCodes(b.litLen, kLitLenCodes);
    rdTwoCodes(b.dist, kDistCodes);
    uint8_t litLenBits[kLitLenCodes];
    rdCodeLengths(b.litLen, kLitLenCodes, kMaxCodeBits, litLenBits);
    uint8_t distBits[kDistCodes];
    rdCodeLengths(b.dist, kDistCodes, kMaxCodeBits, distBits);
    int hlit = kLitLenCodes;
    while (hlit > 257 && !litLenBits[hlit - 1])
        --hlit;
    int hdist = kDistCodes;
    while (hdist > 1 && !distBits[hdist - 1])
        --hdist;
    uint8_t all[kLitLenCodes + kDistCodes];
    std::memcpy(all, litLenBits, size_t(hlit));
    std::memcpy(all + hlit, distBits, size_t(hdist));

    // The code lengths, run-length coded: 16 repeats the length before 3-6
    // times, 17 gives 3-10 zeros, 18 gives 11-138.
    uint8_t runSym[kLitLenCodes + kDistCodes];
    uint8_t runExtra[kLitLenCodes + kDistCodes];
    int runs = 0;
    uint32_t lenFreq[kLengthCodes] = {};
    auto emit = [&](int s, int extra) {
        runSym[runs] = uint8_t(s);
        runExtra[runs++] = uint8_t(extra);
        ++lenFreq[s];
    };
    const int total = hlit + hdist;
    for (int i = 0; i < total;) {
        const uint8_t v = all[i];
        int run = 1;
        while (i + run < total && all[i + run] == v)
            ++run;
        i += run;
        if (v == 0) {
            while (run >= 11) {
                const int r = std::min(run, 138);
                emit(18, r - 11);
                run -= r;
            }
            if (run >= 3) {
                emit(17, run - 3);
                run = 0;
            }
        } else {
            emit(v, 0);
            --run;
            while (run >= 3) {
                const int r = std::min(run, 6);
                emit(16, r - 3);
                run -= r;
            }
        }
        for (; run > 0; --run)
            emit(v, 0);
    }
    rdTwoCodes(lenFreq, kLengthCodes);
    uint8_t lenBits[kLengthCodes];
    rdCodeLengths(lenFreq, kLengthCodes, kMaxLengthCodeBits, lenBits);
    uint16_t lenCodes[kLengthCodes];
    rdCodes(lenBits, kLengthCodes, lenCodes);
    int hclen = kLengthCodes;
    while (hclen > 4 && !lenBits[kLengthOrder[hclen - 1]])
        --hclen;

    uint16_t litLenCodes[kLitLenCodes], distCodes[kDistCodes];
    rdCodes(litLenBits, kLitLenCodes, litLenCodes);
    rdCodes(distBits, kDistCodes, distCodes);

    out.put(last ? 1 : 0, 1);
    out.put(2, 2);
    out.put(uint32_t(hlit - 257), 5);
    out.put(uint32_t(hdist - 1), 5);
    out.put(uint32_t(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i)
        out.put(lenBits[kLengthOrder[i]], 3);
    static const uint8_t kRunExtraBits[3] = {2, 3, 7};
    for (int i = 0; i < runs; ++i) {
        const int s = runSym[i];
        out.put(lenCodes[s], lenBits[s]);
        if (s >= 16)
            out.put(runExtra[i], kRunExtraBits[s - 16]);
    }

    // Each literal and each match length as it is written: its code with
    // the length's extra bits above it, and their number (bits 24 up).
    uint32_t written[kMaxMatch + 257];
    for (int c = 0; c < 256; ++c)
        written[c] = litLenCodes[c] | uint32_t(litLenBits[c]) << 24;
    for (size_t len = kMinMatch; len <= kMaxMatch; ++len) {
        const RdLengthCode& lc = lengths.of[len];
        written[256 + len] = (litLenCodes[lc.code] | (uint32_t(lc.extra) << litLenBits[lc.code])) |
                             uint32_t(litLenBits[lc.code] + lc.bits) << 24;
    }
    // Each place's distance as it is written, as the lengths above.
    // (up to 28 bits: the code and the extra bits above it).
    uint32_t farValue[3] = {0, 0, 0};
    int farBits[3] = {0, 0, 0};
    for (int k = 0; k < 2; ++k) {
        if (!b.distance[k])
            continue;
        unsigned bits, extra;
        const unsigned dc = rdDistCode(b.distance[k], bits, extra);
        farValue[k + 1] = distCodes[dc] | (extra << distBits[dc]);
        farBits[k + 1] = distBits[dc] + int(bits);
    }
    // The writer's state stays in registers while the symbols go out.
    RdBits w = out;
    const uint32_t* const syms = b.syms;
    const size_t count = b.count;
    auto symbols = [&](auto roomy) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t s = syms[i];
            const uint32_t d = s >> 9;
            if (!d) {
                const uint32_t v = written[s];
                w.put<decltype(roomy)::value>(v & 0xFFFFFF, int(v >> 24));
                continue;
            }
            const uint32_t v = written[256 + (s & 511)];
            w.put<decltype(roomy)::value>(v & 0xFFFFFF, int(v >> 24));
            w.put<decltype(roomy)::value>(farValue[d], farBits[d]);
        }
    };
    // A symbol takes at most 48 bits: where the buffer surely holds the
    // block, the room is not looked at store by store.
    if (size_t(w.end - w.p) / 6 > count + 1)
        symbols(std::true_type());
    else
        symbols(std::false_type());
    w.put(litLenCodes[256], litLenBits[256]);
    out = w;

    b.count = 0;
    std::fill(b.litLen, b.litLen + kLitLenCodes, 0);
    std::fill(b.dist, b.dist + kDistCodes, 0);
}

} // namespace

size_t rdFlatDeflate(const uint8_t* in, size_t n, size_t bpp, size_t line, uint8_t* out,
                     size_t cap) {
    if (cap < 6 || bpp == 0)
        return 0;
    // The block's symbols go to storage the thread keeps.
    thread_local std::unique_ptr<uint32_t[]> syms;
    if (!syms)
        syms.reset(new (std::nothrow) uint32_t[kBlockSymbols]);
    if (!syms)
        return 0;
    RdBlock b;
    b.syms = syms.get();
    const RdLengthTable& lengths = rdLengths();
    // The zlib header: deflate with a 32K window, the fastest level.
    out[0] = 0x78;
    out[1] = 0x01;
    RdBits bits{out + 2, out + cap - 4};
    // Matches are looked for at the pixel before and at the pixel above.
    // Either place farther back than deflate's window is not looked at.
    const bool left = bpp <= kMaxDistance;
    const bool above = line > 0 && line <= kMaxDistance;
    unsigned bitsUnused, extraUnused;
    const unsigned leftCode = left ? rdDistCode(bpp, bitsUnused, extraUnused) : 0;
    const unsigned upCode = above ? rdDistCode(line, bitsUnused, extraUnused) : 0;
    // A place is looked at from the first position that has it behind.
    const size_t leftFrom = left ? bpp : n, upFrom = above ? line : n;
    b.distance[0] = left ? bpp : 0;
    b.distance[1] = above ? line : 0;
    const uint8_t* const inEnd = in + n;
    uint32_t* const symbols = b.syms;
    size_t count = 0; // the block's symbols, b.count while a block is written
    // Writes the block when full.
    auto full = [&]() {
        if (count < kBlockSymbols)
            return true;
        b.count = count;
        rdWriteBlock(b, false, bits);
        count = 0;
        return !bits.over;
    };
    size_t i = 0;
    while (n - i >= 4) {
        const uint8_t* const at = in + i;
#ifdef __SSE2__
        // The literals before the next match, up to fourteen, found from
        // sixteen bytes compared with each place at once.
        if (i >= leftFrom && n - i >= 16 && kBlockSymbols - count >= 14) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const unsigned l = unsigned(_mm_movemask_epi8(
                _mm_cmpeq_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - bpp)))));
            unsigned starts = l & (l >> 1) & (l >> 2);
            if (i >= upFrom) {
                const unsigned u = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                    x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - line)))));
                starts |= u & (u >> 1) & (u >> 2);
            }
            const unsigned lits = unsigned(__builtin_ctz(starts | 0x4000u));
            if (lits) {
                for (unsigned k = 0; k < lits; ++k) {
                    const uint8_t v = at[k];
                    symbols[count + k] = v;
                    ++b.litLen[v];
                }
                count += lits;
                i += lits;
                if (!full())
                    return 0;
                continue;
            }
            // A match here: its length at each place told by the same
            // compares while shorter than sixteen.
            const size_t max = std::min(kMaxMatch, size_t(inEnd - at));
            size_t best = 0;
            uint32_t place = 0;
            unsigned code = 0;
            if ((l & 7) == 7) {
                best = size_t(__builtin_ctz(~l | 0x10000u));
                if (best == 16)
                    best += rdMatch(at + 16, at + 16 - bpp, max - 16);
                place = 1;
                code = leftCode;
            }
            if (i >= upFrom && best < max) {
                const unsigned u = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                    x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - line)))));
                if ((u & 7) == 7) {
                    size_t up = size_t(__builtin_ctz(~u | 0x10000u));
                    if (up == 16)
                        up += rdMatch(at + 16, at + 16 - line, max - 16);
                    if (up > best) {
                        best = up;
                        place = 2;
                        code = upCode;
                    }
                }
            }
            symbols[count++] = place << 9 | uint32_t(best);
            ++b.litLen[lengths.of[best].code];
            ++b.dist[code];
            i += best;
            if (!full())
                return 0;
            continue;
        }
#endif
        // A match starts with three equal bytes: one look at each place.
        const uint32_t head = rdLoad32(at) & 0xFFFFFF;
        const bool fromLeft = i >= leftFrom && (rdLoad32(at - bpp) & 0xFFFFFF) == head;
        const bool fromUp = i >= upFrom && (rdLoad32(at - line) & 0xFFFFFF) == head;
        if (!(fromLeft | fromUp)) {
            // A literal, the common case at the edges of shapes and glyphs.
            const uint8_t v = *at;
            symbols[count++] = v;
            ++b.litLen[v];
            ++i;
        } else {
            const size_t max = std::min(kMaxMatch, size_t(inEnd - at));
            size_t best = 0;
            uint32_t place = 0;
            unsigned code = 0;
            if (fromLeft) {
                best = 3 + rdMatch(at + 3, at + 3 - bpp, max - 3);
                place = 1;
                code = leftCode;
            }
            if (fromUp && best < max) {
                const size_t up = 3 + rdMatch(at + 3, at + 3 - line, max - 3);
                if (up > best) {
                    best = up;
                    place = 2;
                    code = upCode;
                }
            }
            symbols[count++] = place << 9 | uint32_t(best);
            ++b.litLen[lengths.of[best].code];
            ++b.dist[code];
            i += best;
        }
        if (!full())
            return 0;
    }
    // The last bytes, too few for a match.
    for (; i < n; ++i) {
        symbols[count++] = in[i];
        ++b.litLen[in[i]];
        if (!full())
            return 0;
    }
    b.count = count;
    rdWriteBlock(b, true, bits);
    bits.finish();
    if (bits.over)
        return 0;
    uint8_t* p = bits.p;
    const uint32_t adler = libdeflate_adler32(1, in, n);
    for (int k = 3; k >= 0; --k)
        *p++ = uint8_t(adler >> (8 * k));
    return size_t(p - out);
}
