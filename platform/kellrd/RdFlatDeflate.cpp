#include "RdFlatDeflate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <libdeflate.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RD_SCAN_WIDE 1
#define RD_INLINE __attribute__((always_inline)) inline
#else
#define RD_INLINE inline
#endif

namespace {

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
RD_INLINE size_t rdMatch(const uint8_t* a, const uint8_t* b, size_t max) {
    size_t k = 0;
#ifdef __SSE2__
    // Thirty-two bytes a step: flat colour repeats in runs of the longest
    // match.
    while (k + 32 <= max) {
        const __m128i x0 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)));
        const __m128i x1 =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k + 16)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k + 16)));
        if (unsigned(_mm_movemask_epi8(_mm_and_si128(x0, x1))) != 0xFFFFu) {
            const unsigned d0 = unsigned(_mm_movemask_epi8(x0)) ^ 0xFFFFu;
            if (d0)
                return k + size_t(__builtin_ctz(d0));
            return k + 16 + size_t(__builtin_ctz(unsigned(_mm_movemask_epi8(x1)) ^ 0xFFFFu));
        }
        k += 32;
    }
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

#ifdef RD_SCAN_WIDE
// As rdMatch, 64 bytes a step, where the processor has 32-byte integer
// vectors (AVX2).
__attribute__((target("avx2"))) inline size_t rdMatchWide(const uint8_t* a, const uint8_t* b,
                                                          size_t max) {
    size_t k = 0;
    while (k + 64 <= max) {
        const __m256i x0 =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k)));
        const __m256i x1 =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k + 32)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k + 32)));
        if (unsigned(_mm256_movemask_epi8(_mm256_and_si256(x0, x1))) != 0xFFFFFFFFu) {
            const unsigned d0 = ~unsigned(_mm256_movemask_epi8(x0));
            if (d0)
                return k + size_t(__builtin_ctz(d0));
            return k + 32 + size_t(__builtin_ctz(~unsigned(_mm256_movemask_epi8(x1))));
        }
        k += 64;
    }
    return k + rdMatch(a + k, b + k, max - k);
}
#endif

// Longest matches measured at once, past the first, at most (a run of
// them takes at most 6 bytes each of the room kept).
const size_t kRunBytes = 16 * kMaxMatch;

template <bool wide> RD_INLINE size_t rdMatchAt(const uint8_t* a, const uint8_t* b, size_t max) {
#ifdef RD_SCAN_WIDE
    if (wide)
        return rdMatchWide(a, b, max);
#endif
    return rdMatch(a, b, max);
}

// Huffman code lengths of at most maxBits for the n symbols of freq (0 for
// the symbols never used). At least two symbols are used. Where the
// lengths come out too long the frequencies are flattened and the code
// made again (all frequencies equal give lengths of at most 9 bits for
// 286 symbols).
void rdCodeLengths(const uint32_t* freq, int n, int maxBits, uint8_t* len) {
    // The used symbols by count (above) and symbol (the low 9 bits).
    uint64_t key[kLitLenCodes];
    uint32_t w[2 * kLitLenCodes];
    int parent[2 * kLitLenCodes];
    uint8_t depth[2 * kLitLenCodes];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i])
            key[m++] = uint64_t(freq[i]) << 9 | unsigned(i);
    }
    for (;;) {
        std::sort(key, key + m);
        for (int i = 0; i < m; ++i)
            w[i] = uint32_t(key[i] >> 9);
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
            depth[i] = uint8_t(depth[parent[i]] + 1);
            longest = std::max(longest, int(depth[i]));
        }
        if (longest <= maxBits) {
            for (int i = 0; i < m; ++i)
                len[key[i] & 511] = depth[i];
            return;
        }
        for (int i = 0; i < m; ++i)
            key[i] = ((key[i] >> 10) | 1) << 9 | (key[i] & 511);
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

// Each byte with its bits in reverse order.
struct RdReversed {
    uint8_t of[256];
    RdReversed() {
        for (unsigned v = 0; v < 256; ++v) {
            unsigned r = 0;
            for (int k = 0; k < 8; ++k)
                r |= ((v >> k) & 1) << (7 - k);
            of[v] = uint8_t(r);
        }
    }
};
const RdReversed kReversedTable;
const uint8_t* const kReversed = kReversedTable.of;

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
        const unsigned c = next[b]++;
        code[i] = uint16_t((unsigned(kReversed[c & 255]) << 8 | kReversed[c >> 8]) >> (16 - b));
    }
}

// Room kept past the place the writer has reached: what one step of the
// scan, a run of symbols or a block's header may take between two looks at
// the room left.
const size_t kMargin = 1024;

// Bits written from the low end; the whole bytes go out by one 8-byte store
// (at most 56 bits are put between two flushes, fewer than 8 wait after one).
struct RdBits {
    uint8_t* p;
    uint8_t* limit; // past it, the room is looked at before more is put
    uint64_t acc = 0;
    unsigned n = 0;
    void put(uint64_t v, unsigned k) {
        acc |= v << n;
        n += k;
    }
    void flush() {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(p, &acc, 8);
#else
        for (int i = 0; i < 8; ++i)
            p[i] = uint8_t(acc >> (8 * i));
#endif
        p += n >> 3;
        acc >>= n & 56;
        n &= 7;
    }
    // Puts and flushes: for headers, where a value takes at most 16 bits.
    void write(uint32_t v, unsigned k) {
        put(v, k);
        flush();
    }
};

// Where the stream goes: the caller's buffer, and near its end a spill area
// of our own, so that no store reaches past the room given; what is spilled
// is copied back when it fits.
struct RdRoom {
    uint8_t* end;                    // where the check value goes
    uint8_t* spillFrom = nullptr;    // where the spilled bytes belong
    uint8_t spill[2 * kMargin + 64]; // more than the room left when spilling starts
    // Called once the writer is past its limit: false when the stream does
    // not fit.
    bool more(RdBits& w) {
        if (spillFrom)
            return false; // spilled more than there is room for
        spillFrom = w.p;
        w.p = spill;
        w.limit = spill + sizeof spill - kMargin;
        return true;
    }
    // The stream's end in the caller's buffer once its last bits are out,
    // null when it does not fit.
    uint8_t* finish(RdBits& w) {
        w.flush();
        if (w.n)
            ++w.p; // the last byte, padded
        if (!spillFrom)
            return w.p;
        const size_t k = size_t(w.p - spill);
        if (k > size_t(end - spillFrom))
            return nullptr;
        std::memcpy(spillFrom, spill, k);
        return spillFrom + k;
    }
};

// Whether the writer may go on (looked at before each header and run of
// symbols).
inline bool rdRoomFor(RdBits& w, RdRoom& room) {
    return w.p <= w.limit || room.more(w);
}

// A block's code as it is written: each literal, each match length (its
// code with the length's extra bits above it) and each place's distance
// (place 1 the pixel before, 2 the pixel above), with their numbers of bits.
struct RdCode {
    uint32_t lit[256];
    uint8_t litBits[256];
    uint32_t length[kMaxMatch + 1];
    uint8_t lengthBits[kMaxMatch + 1];
    uint32_t farValue[3] = {0, 0, 0};
    unsigned farBits[3] = {0, 0, 0};
    uint32_t end = 0;
    unsigned endBits = 0;
};

using RdCounts = RdFlatCounts;

void rdClear(RdCounts& c) {
    std::fill(c.litLen, c.litLen + kLitLenCodes, 0);
    std::fill(c.dist, c.dist + kDistCodes, 0);
}

// Writes a dynamic block's header with the code made for the counts
// (end of block counted here), and fills `code` for the places' distances.
void rdHeader(RdCounts c, bool last, const size_t distance[2], RdBits& out, RdCode& code) {
    const RdLengthTable& lengths = rdLengths();
    ++c.litLen[256];
    // Two codes at least of each kind, so that every code is complete.
    rdTwoCodes(c.litLen, kLitLenCodes);
    rdTwoCodes(c.dist, kDistCodes);
    uint8_t litLenBits[kLitLenCodes];
    rdCodeLengths(c.litLen, kLitLenCodes, kMaxCodeBits, litLenBits);
    uint8_t distBits[kDistCodes];
    rdCodeLengths(c.dist, kDistCodes, kMaxCodeBits, distBits);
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

    out.write((last ? 1u : 0u) | 2u << 1 | uint32_t(hlit - 257) << 3, 8);
    out.write(uint32_t(hdist - 1) | uint32_t(hclen - 4) << 5, 9);
    for (int i = 0; i < hclen; ++i)
        out.write(lenBits[kLengthOrder[i]], 3);
    static const uint8_t kRunExtraBits[3] = {2, 3, 7};
    for (int i = 0; i < runs; ++i) {
        const int s = runSym[i];
        out.write(lenCodes[s], lenBits[s]);
        if (s >= 16)
            out.write(runExtra[i], kRunExtraBits[s - 16]);
    }

    for (int v = 0; v < 256; ++v) {
        code.lit[v] = litLenCodes[v];
        code.litBits[v] = litLenBits[v];
    }
    for (size_t len = kMinMatch; len <= kMaxMatch; ++len) {
        const RdLengthCode& lc = lengths.of[len];
        code.length[len] = litLenCodes[lc.code] | (uint32_t(lc.extra) << litLenBits[lc.code]);
        code.lengthBits[len] = uint8_t(litLenBits[lc.code] + lc.bits);
    }
    for (int k = 0; k < 2; ++k) {
        if (!distance[k])
            continue;
        unsigned bits, extra;
        const unsigned dc = rdDistCode(distance[k], bits, extra);
        code.farValue[k + 1] = distCodes[dc] | (extra << distBits[dc]);
        code.farBits[k + 1] = distBits[dc] + bits;
    }
    code.end = litLenCodes[256];
    code.endBits = litLenBits[256];
}

inline void rdPutLiteral(RdBits& w, const RdCode& c, uint8_t v) {
    w.put(c.lit[v], c.litBits[v]);
}

inline void rdPutLength(RdBits& w, const RdCode& c, uint32_t len) {
    w.put(c.length[len], c.lengthBits[len]);
}

// Symbols as the scan gives them, kept with their counts for a code made
// after them (a literal, or (place << 9) | length).
struct RdKeptSymbols {
    uint32_t* syms;
    size_t count = 0;
    size_t stop; // no step starts past it: a step gives up to 14 symbols
    RdCounts* counts;
    const RdLengthCode* lengths;
    const unsigned* placeCode;       // each place's distance code
    static const bool kRuns = false; // its room is counted a step at a time
    bool more() const { return count <= stop; }
    void longest(size_t) {}
    void literals(const uint8_t* at, unsigned k) {
        for (unsigned j = 0; j < k; ++j) {
            syms[count + j] = at[j];
            ++counts->litLen[at[j]];
        }
        count += k;
    }
    void match(uint32_t len, uint32_t place) {
        syms[count++] = place << 9 | len;
        ++counts->litLen[lengths[len].code];
        ++counts->dist[placeCode[place]];
    }
};

// Symbols written at once with a code made before them; with `counted`
// counted too, for the next block's code.
template <bool counted> struct RdWrittenSymbols {
    RdBits w;
    const RdCode* code;
    RdCounts* counts;
    const RdLengthCode* lengths;
    const unsigned* placeCode;
    static const bool kRuns = true;
    bool more() const { return w.p <= w.limit; }
    // m longest matches at the pixel before.
    void longest(size_t m) {
        for (size_t j = 0; j < m; ++j) {
            rdPutLength(w, *code, kMaxMatch);
            w.put(code->farValue[1], code->farBits[1]);
            w.flush();
        }
        if (counted) {
            counts->litLen[285] += uint32_t(m);
            counts->dist[placeCode[1]] += uint32_t(m);
        }
    }
    void literals(const uint8_t* at, unsigned k) {
        // Three literals (at most 45 bits) a flush.
        unsigned j = 0;
        for (; j + 3 <= k; j += 3) {
            rdPutLiteral(w, *code, at[j]);
            rdPutLiteral(w, *code, at[j + 1]);
            rdPutLiteral(w, *code, at[j + 2]);
            w.flush();
            if (counted) {
                ++counts->litLen[at[j]];
                ++counts->litLen[at[j + 1]];
                ++counts->litLen[at[j + 2]];
            }
        }
        for (; j < k; ++j) {
            rdPutLiteral(w, *code, at[j]);
            if (counted)
                ++counts->litLen[at[j]];
        }
        w.flush();
    }
    void match(uint32_t len, uint32_t place) {
        rdPutLength(w, *code, len);
        w.put(code->farValue[place], code->farBits[place]);
        w.flush();
        if (counted) {
            ++counts->litLen[lengths[len].code];
            ++counts->dist[placeCode[place]];
        }
    }
};

// Symbols counted only.
struct RdCountedSymbols {
    RdCounts* counts;
    const RdLengthCode* lengths;
    const unsigned* placeCode;
    static const bool kRuns = true;
    bool more() const { return true; }
    void longest(size_t m) {
        counts->litLen[285] += uint32_t(m);
        counts->dist[placeCode[1]] += uint32_t(m);
    }
    void literals(const uint8_t* at, unsigned k) {
        for (unsigned j = 0; j < k; ++j)
            ++counts->litLen[at[j]];
    }
    void match(uint32_t len, uint32_t place) {
        ++counts->litLen[lengths[len].code];
        ++counts->dist[placeCode[place]];
    }
};

// The rows to compress and the places matches are looked for at.
struct RdInput {
    const uint8_t* in;
    size_t n, bpp, line;
    size_t leftFrom, upFrom; // the first position that has each place behind
    size_t fastFrom, fastTo; // positions looked at sixteen bytes at a time
};

// Scans from `pos` while the sink takes more: each position a literal or
// the longer match at the pixel before and at the pixel above. With `up`
// the pixel above is looked at in the fast stretch. The sink is worked on
// as a copy of its own (its state kept in registers, clear of the stores).
//
// With `wide` long matches are measured 64 bytes a step (AVX2). A run of
// longest matches at the pixel before is measured at once where the sink
// takes runs (as the scan one match at a time would find them).
template <bool up, bool wide, class Sink>
RD_INLINE void rdScanBody(const RdInput& s, size_t& pos, size_t end, Sink& sink) {
    Sink k = sink;
    const uint8_t* const in = s.in;
    const size_t n = s.n, bpp = s.bpp, line = s.line;
    size_t i = pos;
    while (i < end && k.more()) {
#ifdef __SSE2__
        if (i >= s.fastFrom && i < s.fastTo) {
            const size_t fastTo = std::min(s.fastTo, end);
            do {
                const uint8_t* const at = in + i;
                // The literals before the next match, up to fourteen, found
                // from sixteen bytes compared with each place at once.
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                const unsigned l = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                    x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - bpp)))));
                unsigned u = 0;
                if (up)
                    u = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - line)))));
                const unsigned starts = (l & (l >> 1) & (l >> 2)) | (u & (u >> 1) & (u >> 2));
                const unsigned lits = unsigned(__builtin_ctz(starts | 0x4000u));
                if (lits) {
                    k.literals(at, lits);
                    if (lits == 14) {
                        i += lits;
                        continue;
                    }
                    // A match right after them, its length told by the same
                    // compares while it ends among the sixteen bytes.
                    const unsigned known = 16 - lits, bound = 1u << known;
                    const unsigned ls = l >> lits, us = u >> lits;
                    const size_t max = std::min(kMaxMatch, n - i - lits);
                    const uint8_t* const from = at + 16;
                    size_t best = 0;
                    uint32_t place = 0;
                    if ((ls & 7) == 7) {
                        best = size_t(__builtin_ctz(~ls | bound));
                        if (best == known)
                            best += rdMatchAt<wide>(from, from - bpp, max - known);
                        place = 1;
                    }
                    if (up && (us & 7) == 7 && best < max) {
                        size_t far = size_t(__builtin_ctz(~us | bound));
                        if (far == known)
                            far += rdMatchAt<wide>(from, from - line, max - known);
                        if (far > best) {
                            best = far;
                            place = 2;
                        }
                    }
                    k.match(uint32_t(best), place);
                    i += lits + best;
                    continue;
                }
                // A match here: its length at each place told by the same
                // compares while shorter than sixteen.
                size_t best = 0;
                uint32_t place = 0;
                if ((l & 7) == 7) {
                    best = size_t(__builtin_ctz(~l | 0x10000u));
                    if (best == 16)
                        best += rdMatchAt<wide>(at + 16, at + 16 - bpp,
                                                std::min(kMaxMatch, n - i) - 16);
                    place = 1;
                    if (Sink::kRuns && best == kMaxMatch) {
                        const size_t more =
                            rdMatchAt<wide>(at + kMaxMatch, at + kMaxMatch - bpp,
                                            std::min(n - i - kMaxMatch, kRunBytes)) /
                            kMaxMatch;
                        k.longest(1 + more);
                        i += (1 + more) * kMaxMatch;
                        continue;
                    }
                }
                if (up && (u & 7) == 7 && best < std::min(kMaxMatch, n - i)) {
                    size_t far = size_t(__builtin_ctz(~u | 0x10000u));
                    if (far == 16)
                        far += rdMatchAt<wide>(at + 16, at + 16 - line,
                                               std::min(kMaxMatch, n - i) - 16);
                    if (far > best) {
                        best = far;
                        place = 2;
                    }
                }
                k.match(uint32_t(best), place);
                i += best;
            } while (i < fastTo && k.more());
            continue;
        }
#endif
        const uint8_t* const at = in + i;
        if (n - i < 4) {
            k.literals(at, 1); // too few bytes left for a match
            ++i;
            continue;
        }
        // A match starts with three equal bytes: one look at each place.
        const uint32_t head = rdLoad32(at) & 0xFFFFFF;
        const bool fromLeft = i >= s.leftFrom && (rdLoad32(at - bpp) & 0xFFFFFF) == head;
        const bool fromUp = i >= s.upFrom && (rdLoad32(at - line) & 0xFFFFFF) == head;
        if (!(fromLeft | fromUp)) {
            k.literals(at, 1);
            ++i;
            continue;
        }
        const size_t max = std::min(kMaxMatch, n - i);
        size_t best = 0;
        uint32_t place = 0;
        if (fromLeft) {
            best = 3 + rdMatch(at + 3, at + 3 - bpp, max - 3);
            place = 1;
        }
        if (fromUp && best < max) {
            const size_t far = 3 + rdMatch(at + 3, at + 3 - line, max - 3);
            if (far > best) {
                best = far;
                place = 2;
            }
        }
        k.match(uint32_t(best), place);
        i += best;
    }
    pos = i;
    sink = k;
}

template <bool up, class Sink> void rdScan(const RdInput& s, size_t& pos, size_t end, Sink& sink) {
    rdScanBody<up, false>(s, pos, end, sink);
}

#ifdef RD_SCAN_WIDE
// The same where the processor has 32-byte integer vectors (AVX2) and
// shifts by a register of its choice (BMI2: the bit writer's shifts take
// fewer instructions).
template <bool up, class Sink>
__attribute__((target("avx2,bmi,bmi2"), flatten)) void rdScanWide(const RdInput& s, size_t& pos,
                                                                  size_t end, Sink& sink) {
    rdScanBody<up, true>(s, pos, end, sink);
}

bool rdHasWide() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
                            __builtin_cpu_supports("bmi");
    return has;
}
#endif

// Scans [pos, end) (the last match may reach past end).
template <class Sink> void rdScanWith(const RdInput& s, size_t& pos, size_t end, Sink& k) {
    const bool up = s.upFrom < s.n;
#ifdef RD_SCAN_WIDE
    if (rdHasWide()) {
        if (up)
            rdScanWide<true>(s, pos, end, k);
        else
            rdScanWide<false>(s, pos, end, k);
        return;
    }
#endif
    if (up)
        rdScan<true>(s, pos, end, k);
    else
        rdScan<false>(s, pos, end, k);
}

// Symbols in the first block, written with a code made for them; each block
// after it is written as it is scanned, with a code made for the block
// before.
const size_t kFirstBlockSymbols = size_t(1) << 14;
const size_t kBlockBytes = size_t(1) << 17;

// Writes kept symbols with `code`, the room looked at every 64 (at most 6
// bytes each); false when they do not fit.
bool rdPutKept(const uint32_t* syms, size_t count, const RdCode& code, RdBits& out, RdRoom& room) {
    RdBits w = out;
    for (size_t i = 0; i < count;) {
        if (!rdRoomFor(w, room))
            return false;
        const size_t to = std::min(count, i + 64);
        for (; i < to; ++i) {
            const uint32_t s = syms[i];
            const uint32_t d = s >> 9;
            if (!d) {
                rdPutLiteral(w, code, uint8_t(s));
            } else {
                rdPutLength(w, code, s & 511);
                w.put(code.farValue[d], code.farBits[d]);
            }
            w.flush();
        }
    }
    out = w;
    return true;
}

// The input with its places: the pixel before, and the pixel above unless
// farther back than deflate's window (either place is looked at from the
// first position that has it behind).
struct RdPlaces {
    RdInput s;
    size_t distance[2];
    unsigned code[3] = {0, 0, 0}; // each place's distance code
    RdPlaces(const uint8_t* in, size_t n, size_t bpp, size_t line) {
        const bool left = bpp <= kMaxDistance;
        const bool above = left && line > 0 && line <= kMaxDistance;
        s = RdInput{in, n, bpp, line, left ? bpp : n, above ? line : n, n, 0};
        if (left && n >= 16) {
            s.fastFrom = std::max(bpp, above ? line : size_t(0));
            s.fastTo = n - 15;
        }
        distance[0] = left ? bpp : 0;
        distance[1] = above ? line : 0;
        unsigned bitsUnused, extraUnused;
        if (left)
            code[1] = rdDistCode(bpp, bitsUnused, extraUnused);
        if (above)
            code[2] = rdDistCode(line, bitsUnused, extraUnused);
    }
};

// A code for a block from counts of like symbols: every symbol given a
// place, the distances' codes at the places alone.
RdCounts rdGuess(const RdCounts& counts, const RdPlaces& places) {
    RdCounts guess;
    uint32_t total = 0;
    for (int c = 0; c < kLitLenCodes; ++c)
        total += counts.litLen[c];
    const uint32_t floor = 1 + total / 8192;
    for (int c = 0; c < kLitLenCodes; ++c)
        guess.litLen[c] = counts.litLen[c] + floor;
    std::fill(guess.dist, guess.dist + kDistCodes, 0);
    for (int k = 1; k <= 2; ++k)
        if (places.distance[k - 1])
            guess.dist[places.code[k]] += counts.dist[places.code[k]] + 1;
    return guess;
}

} // namespace

size_t rdFlatCount(const uint8_t* in, size_t n, size_t bpp, size_t line, RdFlatCounts& counts) {
    rdClear(counts);
    if (bpp == 0)
        return 0;
    const RdPlaces places(in, n, bpp, line);
    RdCountedSymbols sink{&counts, rdLengths().of, places.code};
    size_t pos = 0;
    rdScanWith(places.s, pos, n, sink);
    // The symbols' bits under their own code, with the extra bits of the
    // lengths and distances.
    RdCounts c = counts;
    ++c.litLen[256];
    rdTwoCodes(c.litLen, kLitLenCodes);
    rdTwoCodes(c.dist, kDistCodes);
    uint8_t litLenBits[kLitLenCodes], distBits[kDistCodes];
    rdCodeLengths(c.litLen, kLitLenCodes, kMaxCodeBits, litLenBits);
    rdCodeLengths(c.dist, kDistCodes, kMaxCodeBits, distBits);
    uint64_t bits = 0;
    for (int k = 0; k < kLitLenCodes; ++k) {
        const unsigned extra = k >= 265 && k < 285 ? unsigned(k - 261) / 4 : 0;
        bits += uint64_t(counts.litLen[k]) * (litLenBits[k] + extra);
    }
    for (int k = 0; k < kDistCodes; ++k) {
        const unsigned extra = k >= 4 ? unsigned(k) / 2 - 1 : 0;
        bits += uint64_t(counts.dist[k]) * (distBits[k] + extra);
    }
    // The zlib header and check, and about a block's header.
    return 6 + 100 + size_t(bits / 8);
}

size_t rdFlatDeflate(const uint8_t* in, size_t n, size_t bpp, size_t line, uint8_t* out, size_t cap,
                     const RdFlatCounts* guess) {
    if (cap < 6 || bpp == 0)
        return 0;
    // Without a guess the first block's symbols go to storage the thread
    // keeps.
    thread_local std::unique_ptr<uint32_t[]> syms;
    if (!guess && !syms)
        syms.reset(new (std::nothrow) uint32_t[kFirstBlockSymbols]);
    if (!guess && !syms)
        return 0;
    // The zlib header: deflate with a 32K window, the fastest level.
    out[0] = 0x78;
    out[1] = 0x01;
    RdRoom room;
    room.end = out + cap - 4;
    RdBits bits{out + 2, out + 2};
    if (size_t(room.end - bits.p) > kMargin)
        bits.limit = room.end - kMargin;
    else
        room.more(bits); // all of it through the spill area
    const RdPlaces places(in, n, bpp, line);
    const RdInput& s = places.s;
    const size_t* const distance = places.distance;
    const unsigned* const placeCode = places.code;

    const RdLengthCode* const lengths = rdLengths().of;
    size_t pos = 0;
    RdCode code;
    if (guess) {
        // One block, with the code made from the guess.
        rdHeader(rdGuess(*guess, places), true, distance, bits, code);
        RdWrittenSymbols<false> block{bits, &code, nullptr, lengths, placeCode};
        for (;;) {
            rdScanWith(s, pos, n, block);
            if (pos >= n)
                break;
            if (!room.more(block.w))
                return 0;
        }
        bits = block.w;
        if (!rdRoomFor(bits, room))
            return 0;
        bits.write(code.end, code.endBits);
    } else {
        RdCounts counts;
        rdClear(counts);
        RdKeptSymbols first{syms.get(), 0, kFirstBlockSymbols - 14, &counts, lengths, placeCode};
        rdScanWith(s, pos, n, first);
        if (!rdRoomFor(bits, room))
            return 0;
        rdHeader(counts, pos >= n, distance, bits, code);
        if (!rdPutKept(first.syms, first.count, code, bits, room))
            return 0;
        const bool more = pos < n;
        while (pos < n) {
            // The code from the block before.
            if (!rdRoomFor(bits, room))
                return 0;
            bits.write(code.end, code.endBits);
            rdHeader(rdGuess(counts, places), false, distance, bits, code);
            rdClear(counts);
            RdWrittenSymbols<true> block{bits, &code, &counts, lengths, placeCode};
            const size_t end = n - pos > kBlockBytes ? pos + kBlockBytes : n;
            for (;;) {
                rdScanWith(s, pos, end, block);
                if (pos >= end)
                    break;
                if (!room.more(block.w))
                    return 0;
            }
            bits = block.w;
        }
        if (!rdRoomFor(bits, room))
            return 0;
        bits.write(code.end, code.endBits);
        if (more)
            bits.write(3, 10); // an empty last block of the fixed code
    }
    uint8_t* p = room.finish(bits);
    if (!p)
        return 0;
    const uint32_t adler = libdeflate_adler32(1, in, n);
    for (int k = 3; k >= 0; --k)
        *p++ = uint8_t(adler >> (8 * k));
    return size_t(p - out);
}
