#include "RdImageSource.h"

#include <cstring>

#include "IColorTable.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RD_ROW_SHUFFLE 1
#endif

namespace {

#ifdef RD_ROW_SHUFFLE
// Whether the processor shuffles bytes (SSSE3): four pixels a step.
bool rdShuffles() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// The colour bytes of the pixels at p laid out at out, eight and then four
// pixels a step while each of them is opaque or background (alpha 255 or 0)
// and the row has at least two pixels past them (each store writes 16
// bytes). The number of pixels done, a multiple of four.
__attribute__((target("ssse3"))) int rdPlainRGB(const uint8_t* p, uint8_t* out, int pixels) {
    const __m128i colours = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Alpha plus one, less its lowest bit, is zero for 255 and 0 alone.
    const __m128i one = _mm_set1_epi32(0x01000000);
    const __m128i high = _mm_set1_epi32(int(0xFE000000u));
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 10 <= pixels; x += 8, p += 32, out += 24) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i a = _mm_or_si128(_mm_add_epi8(v, one), _mm_add_epi8(u, one));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(a, high), zero)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, colours));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_shuffle_epi8(u, colours));
    }
    for (; x + 6 <= pixels; x += 4, p += 16, out += 12) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i a = _mm_and_si128(_mm_add_epi8(v, one), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, colours));
    }
    return x;
}

// Whether the processor has 32-byte integer vectors (AVX2).
bool rdWideShuffles() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// As rdPlainRGB, thirty-two and then sixteen pixels a step (each store
// writes 32 bytes, so the row has at least three pixels past them), the
// rest by rdPlainRGB.
__attribute__((target("avx2"))) int rdPlainRGBWide(const uint8_t* p, uint8_t* out, int pixels) {
    const __m256i colours =
        _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                         8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // The twelve colour bytes of each half laid side by side.
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i one = _mm256_set1_epi32(0x01000000);
    const __m256i high = _mm256_set1_epi32(int(0xFE000000u));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    // Thirty-two pixels a step, their alpha looked at once.
    for (; x + 35 <= pixels; x += 32, p += 128, out += 96) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
        const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 96));
        const __m256i a =
            _mm256_or_si256(_mm256_or_si256(_mm256_add_epi8(v0, one), _mm256_add_epi8(v1, one)),
                            _mm256_or_si256(_mm256_add_epi8(v2, one), _mm256_add_epi8(v3, one)));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(a, high), zero)) != -1)
            break;
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out),
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v0, colours), together));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + 24),
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v1, colours), together));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + 48),
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v2, colours), together));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + 72),
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v3, colours), together));
    }
    for (; x + 19 <= pixels; x += 16, p += 64, out += 48) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i a = _mm256_or_si256(_mm256_add_epi8(v, one), _mm256_add_epi8(u, one));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(a, high), zero)) != -1)
            break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, colours), together));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 24),
                            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(u, colours), together));
    }
    return x + rdPlainRGB(p, out, pixels - x);
}
#endif

inline uint8_t rdOver(unsigned src, unsigned dst, unsigned a) {
    return uint8_t((src * a + dst * (255 - a) + 127) / 255);
}

} // namespace

RdImageSource::RdImageSource(const unsigned char* pixels, int width, int height, int colorDepth,
                             int hasTransparency, int transColor, IColorTable* colors)
    : m_pixels(pixels), m_width(width), m_height(height), m_depth(colorDepth) {
    if (!pixels || width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE)
        return;
    if (colorDepth == 32)
        m_bytesPerRow = long(width) * 4;
    else if (colorDepth == 8)
        m_bytesPerRow = width;
    else if (colorDepth == 4)
        m_bytesPerRow = (long(width) + 1) / 2;
    else
        return;
    m_hasTrans = hasTransparency != 0;
    m_trans[0] = uint8_t((transColor >> 16) & 0xFF);
    m_trans[1] = uint8_t((transColor >> 8) & 0xFF);
    m_trans[2] = uint8_t(transColor & 0xFF);
    if (colorDepth != 32) {
        const int n = paletteSize();
        if (colors && colors->getCount() > 0) {
            for (int i = 0; i < n; ++i) {
                unsigned char a = 0, r = 0, g = 0, b = 0;
                if (colors->getColor(i, a, r, g, b)) {
                    m_palette[3 * i] = r;
                    m_palette[3 * i + 1] = g;
                    m_palette[3 * i + 2] = b;
                }
            }
        } else if (colorDepth == 4) {
            // The grey levels the graphics library writes into 4-bit buffers.
            for (int i = 0; i < 16; ++i)
                m_palette[3 * i] = m_palette[3 * i + 1] = m_palette[3 * i + 2] = uint8_t(i * 17);
        } else {
            return; // indexes without colours
        }
    } else {
        // A buffer whose every pixel was drawn on shows no erase colour: its
        // transparent colour is taken for the background then, so the
        // drawing's cover is kept (a buffer to be shown opaque has been laid
        // over its background before it is written).
        // Without transparency the background matters only for partly
        // covered pixels: it is looked for when the first is met (a map laid
        // over its background has none, and is not read through for it).
        if (m_hasTrans) {
            const bool erased = findBackground();
            m_keepCoverage = !erased || std::memcmp(m_trans, m_background, 3) == 0;
        }
    }
    m_valid = true;
}

const uint8_t* RdImageSource::rowStart(int row) const {
    return m_pixels + size_t(row) * size_t(m_bytesPerRow);
}

bool RdImageSource::findBackground() const {
    m_backgroundFound = true;
    if (!m_pixels || m_bytesPerRow == 0)
        return false;
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* p = rowStart(y);
        int x = 0;
        // Four pixels a step while none of them is transparent (a map laid
        // over its background has none at all).
        for (; x + 4 <= m_width; x += 4, p += 16)
            if ((p[3] == 0) | (p[7] == 0) | (p[11] == 0) | (p[15] == 0))
                break;
        for (; x < m_width; ++x, p += 4) {
            if (p[3] == 0) {
                std::memcpy(m_background, p, 3);
                return true;
            }
        }
    }
    return false;
}

bool RdImageSource::isTransparentEntry(int i) const {
    return m_hasTrans && i >= 0 && i < paletteSize() &&
           std::memcmp(m_palette + 3 * i, m_trans, 3) == 0;
}

void RdImageSource::rowIndexes(int row, uint8_t* out) const {
    const uint8_t* p = rowStart(row);
    if (m_depth == 8) {
        std::memcpy(out, p, size_t(m_width));
    } else if (m_depth == 4) {
        for (int x = 0; x < m_width; ++x)
            out[x] = (x & 1) ? (p[x >> 1] & 0x0F) : (p[x >> 1] >> 4);
    }
}

void RdImageSource::rowRGB(int row, uint8_t* out) const {
    const uint8_t* p = rowStart(row);
    if (m_depth == 32) {
        const uint8_t* bg = m_background;
        // Opaque pixels and the background itself (alpha 255 or 0) keep
        // their colour: all four bytes are stored at once, the fourth
        // overwritten by the next pixel (the last pixel stores three).
        const int last = m_width - 1;
        // One pixel (x the column).
        auto put = [&](int x, const uint8_t* p, uint8_t* out) {
            const unsigned a = p[3];
            if (((a + 1) & 0xFE) == 0) {
                if (x < last)
                    std::memcpy(out, p, 4);
                else
                    std::memcpy(out, p, 3);
            } else {
                if (!m_backgroundFound)
                    findBackground();
                out[0] = rdOver(p[0], bg[0], a);
                out[1] = rdOver(p[1], bg[1], a);
                out[2] = rdOver(p[2], bg[2], a);
            }
        };
        int x = 0;
        // Four such pixels a step while there are more after them; four with
        // a partly covered one among them one by one, and on four a step.
#ifdef RD_ROW_SHUFFLE
        const bool shuffles = rdShuffles(), wide = shuffles && rdWideShuffles();
#endif
        for (; x + 4 < last; x += 4, p += 16, out += 12) {
#ifdef RD_ROW_SHUFFLE
            if (shuffles) {
                // A run of such steps at once; the step that ends it below.
                const int done =
                    wide ? rdPlainRGBWide(p, out, m_width - x) : rdPlainRGB(p, out, m_width - x);
                x += done;
                p += 4 * size_t(done);
                out += 3 * size_t(done);
                if (x + 4 >= last)
                    break;
            }
#endif
            if (((p[3] + 1) & 0xFE) | ((p[7] + 1) & 0xFE) | ((p[11] + 1) & 0xFE) |
                ((p[15] + 1) & 0xFE)) {
                for (int k = 0; k < 4; ++k)
                    put(x + k, p + 4 * k, out + 3 * k);
                continue;
            }
            std::memcpy(out, p, 4);
            std::memcpy(out + 3, p + 4, 4);
            std::memcpy(out + 6, p + 8, 4);
            std::memcpy(out + 9, p + 12, 4);
        }
        for (; x <= last; ++x, p += 4, out += 3)
            put(x, p, out);
        return;
    }
    for (int x = 0; x < m_width; ++x, out += 3) {
        const unsigned idx =
            m_depth == 8 ? p[x] : ((x & 1) ? (p[x >> 1] & 0x0F) : (p[x >> 1] >> 4));
        std::memcpy(out, m_palette + 3 * idx, 3);
    }
}

void RdImageSource::rowRGBA(int row, uint8_t* out) const {
    if (m_depth == 32 && m_keepCoverage) {
        const uint8_t* p = rowStart(row);
        for (int x = 0; x < m_width; ++x, p += 4, out += 4) {
            std::memcpy(out, p, 4);
            if (out[3] == 255 && std::memcmp(out, m_trans, 3) == 0)
                out[3] = 0;
            else if (out[3] == 0)
                std::memcpy(out, m_trans, 3); // one colour for every hole
        }
        return;
    }
    // Opaque colours first, then the transparent colour cut out.
    uint8_t* rgb = out + m_width; // the last 3 * width bytes of out
    rowRGB(row, rgb);
    for (int x = 0; x < m_width; ++x) {
        const uint8_t* c = rgb + 3 * x;
        uint8_t* o = out + 4 * x;
        const uint8_t r = c[0], g = c[1], b = c[2];
        o[0] = r;
        o[1] = g;
        o[2] = b;
        o[3] = (m_hasTrans && r == m_trans[0] && g == m_trans[1] && b == m_trans[2]) ? 0 : 255;
    }
}
