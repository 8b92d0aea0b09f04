// Pyramid tiles from the 2 x 2 tiles below them: nearest neighbour,
// bilinear and bicubic. See svr_rasbnd_util.h.
//
// The four sources form a mosaic of 2W x 2H pixels; target pixel (x, y)
// covers mosaic block (2x, 2y) to (2x + 1, 2y + 1), bicubic also the ring
// around it. A target pixel without a valid candidate is masked and 0; a
// target with every pixel computed from four present sources is stored
// without mask.
#include <cstring>

#include "rasbitmap.h"
#include "rascodec.h"
#include "svr_rasbnd_util.h"
#include "zel_errors.h"

namespace tarnex {

namespace {

// The bicubic weights at distances 1.5 and 0.5, and twice them.
constexpr double kA = 0.020833333318749814;
constexpr double kB = 0.47916666669999997;
// One outer and one middle weight add up to about 0.5, so the four weights of a full row sum to 1
// and a flat area keeps its value. The doubled pair does the same when just one outer and one
// middle sample are there.
constexpr double k2A = 0.04166666663749963;
constexpr double k2B = 0.9583333333999999;

// Lets the resampling methods address the four sources as one image: slots 0 and 1 are the upper
// left and right tiles, 2 and 3 the lower ones. With w = h = 128, mosaic pixel (130, 5) is slot 1,
// index 5 * 128 + 2 = 642.
struct Mosaic {
    const ZelTileData* s;
    int32_t w, h, data, tile;

    // The slot and pixel index of mosaic (X, Y); false outside or invalid.
    bool at(long X, long Y, int& slot, long& idx) const {
        if (X < 0 || Y < 0 || X >= 2L * w || Y >= 2L * h)
            return false;
        slot = (Y >= h ? 2 : 0) + (X >= w ? 1 : 0);
        idx = (Y % h) * w + (X % w);
        const ZelTileData& d = s[slot];
        // The length tells how a source is stored: the plain data size means no mask and every
        // pixel valid, the full tile size means the mask decides. With another length, such as 0
        // for an absent tile, no pixel is valid.
        if (d.length == data)
            return true;
        // Mask bits run from the high bit down: index 642 is byte 80, bit value 128 >> 2 = 32.
        if (d.length == tile && d.mask != nullptr)
            return (d.mask[idx / 8] & (128u >> (idx % 8))) != 0;
        return false;
    }

    // The 4 x 4 neighbourhood about target pixel (x, y) of the halved mosaic; false when
    // none of its middle 2 x 2 is valid.
    bool around(long x, long y, int slot[4][4], long idx[4][4], bool ok[4][4]) const {
        // Columns and rows run from 2x - 1 to 2x + 2, so indexes 1 and 2 are the pixel's own block
        // and 0 and 3 the ring. At the mosaic's edge the ring falls outside; slot and idx are then
        // not set, so ok must be tested before they are used.
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                ok[k][j] = at(2 * x - 1 + j, 2 * y - 1 + k, slot[k][j], idx[k][j]);
        return ok[1][1] || ok[1][2] || ok[2][1] || ok[2][2];
    }
};

inline void clearBit(unsigned char* bits, long i) {
    bits[i / 8] &= static_cast<unsigned char>(~(128u >> (i % 8)));
}

} // namespace

// Prepares the target and runs the chosen method on it. The mask bitmap is created once and then
// pointed at each new target's mask, so it is valid for the latest target only.
void ZelRasterTile::interpolate(ZelTileData* sources, ZelTileData& target) {
    if (m_outputMask == nullptr) {
        m_outputMask = ZES_raster_bitmap_create(m_width, m_height, target.mask, 0, 0);
        if (m_outputMask == nullptr)
            throw int(ZE_OUT_OF_SVMEM);
    }
    m_outputMask->bits = target.mask;
    // Every pixel starts as valid, and the methods only clear the bits of those they cannot
    // compute.
    if (target.mask != nullptr)
        std::memset(target.mask, 0xFF, static_cast<size_t>(m_maskBytes));
    // The zeros are needed twice: masked pixels must read 0, and movePixel ORs 1-bit and 4-bit
    // pixels into bytes it expects to be empty.
    std::memset(target.pixels, 0, static_cast<size_t>(m_dataBytes));
    if (m_method != nullptr && sources != nullptr)
        (this->*m_method)(sources, target);
}

long ZelRasterTile::interpolateNearest(ZelTileData* sources, ZelTileData& target) {
    // Tile sizes that are multiples of 4 take the lower right candidate
    // first, the others the upper left.
    const bool lower_right_first = m_width % 4 == 0 && m_height % 4 == 0;
    return interpolateNearestImpl(sources, target, lower_right_first);
}

long ZelRasterTile::interpolateBilinear(ZelTileData* sources, ZelTileData& target) {
    return interpolateBilinearImpl(sources, target);
}

long ZelRasterTile::interpolateBicubic(ZelTileData* sources, ZelTileData& target) {
    // 8-bit unsigned samples take the integer path, 24-bit pixels of that type included; other
    // types go through doubles, where 24-bit channels are read as signed bytes.
    if (m_pixelType == ZEL_PIXEL_UINT8)
        return interpolateBicubicUint8(sources, target);
    return interpolateBicubicDouble(sources, target);
}

namespace {

// Moves one pixel unchanged from (src, si) to (dst, di).
void movePixel(int bits, const unsigned char* src, long si, unsigned char* dst, long di) {
    if (bits == 1) {
        if (src[si / 8] & (128u >> (si % 8)))
            dst[di / 8] |= static_cast<unsigned char>(128u >> (di % 8));
        return;
    }
    if (bits == 4) {
        // Two pixels share a byte, the even index in the high half: pixel 6 is the high half of
        // byte 3 and pixel 7 the low half.
        const unsigned v = (si % 2 == 0) ? (src[si / 2] >> 4) : (src[si / 2] & 0x0F);
        dst[di / 2] |= static_cast<unsigned char>(di % 2 == 0 ? v << 4 : v);
        return;
    }
    const long n = bits / 8;
    std::memcpy(dst + di * n, src + si * n, static_cast<size_t>(n));
}

// A source with a mask counts as present. The target can still end up unmasked, since one valid
// candidate is enough for a target pixel.
bool allPresent(const ZelTileData* s) {
    return s[0].length != 0 && s[1].length != 0 && s[2].length != 0 && s[3].length != 0;
}

} // namespace

// Takes for each target pixel the first valid one of its four mosaic pixels and copies it
// unchanged, so no new values arise and the method suits any pixel layout movePixel knows. The
// mask is touched only where all four fail.
long ZelRasterTile::interpolateNearestImpl(ZelTileData* sources, ZelTileData& target,
                                           bool lower_right_first) {
    const Mosaic m{sources, m_width, m_height, m_dataBytes, m_tileBytes};
    bool all_valid = allPresent(sources);
    for (long y = 0; y < m_height; ++y)
        for (long x = 0; x < m_width; ++x) {
            // Listed from the lower right to the upper left. The other order reads the list
            // backwards through 3 - k: upper left, upper right, lower left, lower right.
            const long cand[4][2] = {
                {2 * x + 1, 2 * y + 1}, {2 * x, 2 * y + 1}, {2 * x + 1, 2 * y}, {2 * x, 2 * y}};
            const long t = y * m_width + x;
            bool done = false;
            for (int k = 0; k < 4 && !done; ++k) {
                const int c = lower_right_first ? k : 3 - k;
                int slot = 0;
                long idx = 0;
                if (m.at(cand[c][0], cand[c][1], slot, idx)) {
                    movePixel(m_bitsPerPixel, sources[slot].pixels, idx, target.pixels, t);
                    done = true;
                }
            }
            if (!done) {
                clearBit(target.mask, t);
                all_valid = false;
            }
        }
    // The length is how readers learn whether the mask counts, so one cleared pixel or absent
    // source is enough to choose the masked form.
    target.length = all_valid ? m_dataBytes : m_tileBytes;
    return target.length;
}

// Averages the valid pixels of each 2 x 2 block, per channel for 24-bit pixels. Unsigned 8-bit
// samples are averaged in integers with rounding, everything else in doubles through m_read and
// m_write. When one pixel is missing, its row neighbour counts twice, so both rows keep equal
// weight.
long ZelRasterTile::interpolateBilinearImpl(ZelTileData* sources, ZelTileData& target) {
    const Mosaic m{sources, m_width, m_height, m_dataBytes, m_tileBytes};
    bool all_valid = allPresent(sources);
    const bool three = m_bitsPerPixel == 24;
    const int channels = three ? 3 : 1;
    const bool integer = m_pixelType == ZEL_PIXEL_UINT8 && (three || m_bitsPerPixel == 8);
    for (long y = 0; y < m_height; ++y)
        for (long x = 0; x < m_width; ++x) {
            // UL, UR, LL, LR.
            const long pos[4][2] = {
                {2 * x, 2 * y}, {2 * x + 1, 2 * y}, {2 * x, 2 * y + 1}, {2 * x + 1, 2 * y + 1}};
            int slot[4] = {0, 0, 0, 0};
            long idx[4] = {0, 0, 0, 0};
            bool ok[4];
            int n = 0;
            for (int k = 0; k < 4; ++k) {
                ok[k] = m.at(pos[k][0], pos[k][1], slot[k], idx[k]);
                n += ok[k] ? 1 : 0;
            }
            const long t = y * m_width + x;
            if (n == 0) {
                clearBit(target.mask, t);
                all_valid = false;
                continue;
            }
            // Only the count in the upper row is needed: with three valid pixels it is 1 or 2,
            // which tells the row that has the gap.
            const int top = (ok[0] ? 1 : 0) + (ok[1] ? 1 : 0);
            for (int ch = 0; ch < channels; ++ch) {
                if (integer) {
                    // Invalid pixels stay 0, so the sums below can add all four without testing ok
                    // again.
                    long v[4] = {0, 0, 0, 0};
                    for (int k = 0; k < 4; ++k)
                        if (ok[k])
                            v[k] = sources[slot[k]].pixels[idx[k] * channels + ch];
                    long r = 0;
                    if (n == 4) {
                        // Adding 2 before the shift rounds halves up: 1, 2, 2 and 1 sum to 6, and
                        // 8 >> 2 gives 2 for the mean of 1.5.
                        r = (v[0] + v[1] + v[2] + v[3] + 2) >> 2;
                    } else if (n == 3) {
                        // With 10 and 20 above and a single 40 below, lone is 40 and pair 30, so r
                        // = (80 + 30 + 2) >> 2 = 28, from an exact 27.5.
                        const long lone = top == 1 ? v[0] + v[1] : v[2] + v[3];
                        const long pair = top == 2 ? v[0] + v[1] : v[2] + v[3];
                        r = (2 * lone + pair + 2) >> 2;
                    } else if (n == 2) {
                        // Two pixels get a plain mean wherever they lie, in one row, one column or
                        // on a diagonal.
                        r = (v[0] + v[1] + v[2] + v[3] + 1) >> 1;
                    } else {
                        r = v[0] + v[1] + v[2] + v[3];
                    }
                    target.pixels[t * channels + ch] = static_cast<unsigned char>(r);
                    continue;
                }
                double v[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    if (!ok[k])
                        continue;
                    if (three)
                        v[k] = static_cast<signed char>(sources[slot[k]].pixels[idx[k] * 3 + ch]);
                    else if (m_read != nullptr)
                        m_read(sources[slot[k]].pixels, idx[k], &v[k]);
                }
                double r = 0;
                if (n == 4) {
                    const long double s = ((static_cast<long double>(v[0]) + v[1]) + v[2]) + v[3];
                    r = static_cast<double>(s * 0.25L);
                } else {
                    // The same rules as in the integer branch, kept as row sums: the row with one
                    // pixel is doubled when three are valid, and no rounding is done here.
                    double ts = 0.0, bs = 0.0;
                    if (ok[0])
                        ts += v[0];
                    if (ok[1])
                        ts += v[1];
                    if (ok[2])
                        bs += v[2];
                    if (ok[3])
                        bs += v[3];
                    if (n == 3) {
                        if (top == 1)
                            ts *= 2;
                        else
                            bs *= 2;
                        r = (ts + bs) * 0.25;
                    } else if (n == 2) {
                        r = (ts + bs) * 0.5;
                    } else {
                        r = ts + bs;
                    }
                }
                if (three)
                    ZES_pixel_write_char(target.pixels, t * 3 + ch, r);
                else if (m_write != nullptr)
                    m_write(target.pixels, t, r);
            }
        }
    target.length = all_valid ? m_dataBytes : m_tileBytes;
    return target.length;
}

namespace {

// One pass of the bicubic rule over four samples in doubles: false when no
// sample is valid.
bool cubicDouble(double s[4], const bool ok[4], double& out) {
    // Counts the valid samples to choose the weights. The callers leave invalid samples at 0,
    // which the sums for one and two samples rely on, and with three valid samples the gap in s is
    // filled in place.
    int m = 0;
    for (int k = 0; k < 4; ++k)
        m += ok[k] ? 1 : 0;
    if (m == 0)
        return false;
    if (m == 1) {
        out = ((s[0] + s[1]) + s[2]) + s[3];
        return true;
    }
    if (m == 2) {
        // Two samples at equal distance from the centre, both middle or both outer, weigh the
        // same, so their mean is taken.
        if (!ok[0] && !ok[3]) {
            out = (s[1] + s[2]) * 0.5;
        } else if (!ok[1] && !ok[2]) {
            out = (s[0] + s[3]) * 0.5;
        } else {
            // One outer and one middle sample: each sum holds one real value and one 0. Samples 0
            // and 48 at positions 0 and 1 give about 48 * 0.958 = 46, close to the nearer sample.
            const long double r = static_cast<long double>(s[0] + s[3]) * k2A +
                                  static_cast<long double>(s[1] + s[2]) * k2B;
            out = static_cast<double>(r);
        }
        return true;
    }
    if (m == 3) {
        // The missing sample takes the value at the same distance on the other side, 0 for 3 and 1
        // for 2, so the full weights still sum to 1.
        const int mirror[4] = {3, 2, 1, 0};
        for (int k = 0; k < 4; ++k)
            if (!ok[k])
                s[k] = s[mirror[k]];
    }
    const long double r =
        static_cast<long double>(s[0] + s[3]) * kA + static_cast<long double>(s[1] + s[2]) * kB;
    out = static_cast<double>(r);
    return true;
}

// The same in the fixed-point form: scale is 1 for the horizontal pass (in
// 32 bits), the vertical pass runs in 64 bits.
template <class T> bool cubicFixed(T s[4], const bool ok[4], T& out) {
    int m = 0;
    for (int k = 0; k < 4; ++k)
        m += ok[k] ? 1 : 0;
    if (m == 0)
        return false;
    if (m == 1) {
        // Each branch returns the result times 65536, so that rows with different numbers of valid
        // samples can be mixed in the vertical pass. A lone sample has the full weight, and two
        // equal ones get 32768 each.
        out = (s[0] + s[1] + s[2] + s[3]) * 65536;
        return true;
    }
    if (m == 2) {
        if (!ok[0] && !ok[3])
            out = (s[1] + s[2]) * 32768;
        else if (!ok[1] && !ok[2])
            out = (s[0] + s[3]) * 32768;
        else
            out = ((s[0] + s[3]) * 1365 + (s[1] + s[2]) * 31403) * 2;
        return true;
    }
    if (m == 3) {
        const int mirror[4] = {3, 2, 1, 0};
        for (int k = 0; k < 4; ++k)
            if (!ok[k])
                s[k] = s[mirror[k]];
    }
    // 1365 + 31403 is 32768, so the four weights sum to 65536. Samples 10, 20, 30 and 40 give 50 *
    // 1365 + 50 * 31403 = 25 * 65536, that is 25.
    out = (s[0] + s[3]) * 1365 + (s[1] + s[2]) * 31403;
    return true;
}

} // namespace

// Filters the 4 x 4 neighbourhood in two passes: each of its four rows is reduced to one value,
// then the four row values to the pixel. A row without a valid sample is passed on as missing, so
// the vertical pass reweights the remaining rows just as a row does its samples.
long ZelRasterTile::interpolateBicubicDouble(ZelTileData* sources, ZelTileData& target) {
    const Mosaic m{sources, m_width, m_height, m_dataBytes, m_tileBytes};
    bool all_valid = allPresent(sources);
    const bool three = m_bitsPerPixel == 24;
    const int channels = three ? 3 : 1;
    for (long y = 0; y < m_height; ++y)
        for (long x = 0; x < m_width; ++x) {
            int slot[4][4];
            long idx[4][4];
            bool ok[4][4];
            const long t = y * m_width + x;
            // Valid pixels in the ring alone do not make a target pixel; its own block must supply
            // at least one.
            if (!m.around(x, y, slot, idx, ok)) {
                clearBit(target.mask, t);
                all_valid = false;
                continue;
            }
            for (int ch = 0; ch < channels; ++ch) {
                double h[4] = {0, 0, 0, 0};
                bool hok[4];
                for (int k = 0; k < 4; ++k) {
                    double s[4] = {0, 0, 0, 0};
                    for (int j = 0; j < 4; ++j) {
                        if (!ok[k][j])
                            continue;
                        const unsigned char* p = sources[slot[k][j]].pixels;
                        if (three)
                            s[j] = static_cast<signed char>(p[idx[k][j] * 3 + ch]);
                        else if (m_read != nullptr)
                            m_read(p, idx[k][j], &s[j]);
                    }
                    hok[k] = cubicDouble(s, ok[k], h[k]);
                    if (!hok[k])
                        h[k] = 0;
                }
                double v = 0;
                // The result can go unchecked: around has found a valid pixel in row 1 or 2, so at
                // least one row value is valid.
                cubicDouble(h, hok, v);
                if (three)
                    ZES_pixel_write_char(target.pixels, t * 3 + ch, v);
                else if (m_write != nullptr)
                    m_write(target.pixels, t, v);
            }
        }
    target.length = all_valid ? m_dataBytes : m_tileBytes;
    return target.length;
}

// The same two passes in integers. The horizontal sums stay within 255 * 65536 = 16711680, which
// fits 32 bits; the vertical pass multiplies by 65536 again and needs the 64-bit h.
long ZelRasterTile::interpolateBicubicUint8(ZelTileData* sources, ZelTileData& target) {
    const Mosaic m{sources, m_width, m_height, m_dataBytes, m_tileBytes};
    bool all_valid = allPresent(sources);
    const int channels = m_bitsPerPixel == 24 ? 3 : 1;
    for (long y = 0; y < m_height; ++y)
        for (long x = 0; x < m_width; ++x) {
            int slot[4][4];
            long idx[4][4];
            bool ok[4][4];
            const long t = y * m_width + x;
            if (!m.around(x, y, slot, idx, ok)) {
                clearBit(target.mask, t);
                all_valid = false;
                continue;
            }
            for (int ch = 0; ch < channels; ++ch) {
                int64_t h[4] = {0, 0, 0, 0};
                bool hok[4];
                for (int k = 0; k < 4; ++k) {
                    int32_t s[4] = {0, 0, 0, 0};
                    for (int j = 0; j < 4; ++j)
                        if (ok[k][j])
                            s[j] = sources[slot[k][j]].pixels[idx[k][j] * channels + ch];
                    int32_t r = 0;
                    hok[k] = cubicFixed<int32_t>(s, ok[k], r);
                    h[k] = hok[k] ? r : 0;
                }
                int64_t v = 0;
                cubicFixed<int64_t>(h, hok, v);
                // Each pass has scaled by 65536, so the scale is removed in two rounded shifts. An
                // area of 100 gives v = 100 * 65536 * 65536, once = 6553600 and the pixel 100. No
                // clamp is needed, because the weights are positive and sum to one: 255 is the
                // most that can come out.
                const int64_t once = (v + 32768) >> 16;
                target.pixels[t * channels + ch] = static_cast<unsigned char>((once + 32768) >> 16);
            }
        }
    target.length = all_valid ? m_dataBytes : m_tileBytes;
    return target.length;
}

} // namespace tarnex
