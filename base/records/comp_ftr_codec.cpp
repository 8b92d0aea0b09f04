// Compression and uncompression of the compressed feature buffer, its sizing
// and the small queries on it. Every read of a buffer is bounded by the
// length its header announces and by what the shape holds.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelcheck.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"

namespace {

const LONG kCcMaxBody = 134217727;

// Grows the shape's buffer to at least size bytes (contents kept).
int ccReserve(ZE_SHAPE s, size_t size) {
    if (size > static_cast<size_t>(kCcMaxBody) + 8)
        return ZE_INVALID_SHAPE;
    if (s->comp != nullptr && static_cast<size_t>(s->comp_size) >= size)
        return 0;
    unsigned char* b = static_cast<unsigned char*>(ZES_realloc(s->comp, size));
    if (b == nullptr)
        return ZE_INTERNAL_NOMEM;
    if (size > static_cast<size_t>(s->comp_size))
        std::memset(b + s->comp_size, 0, size - static_cast<size_t>(s->comp_size));
    s->comp = b;
    s->comp_size = static_cast<LONG>(size);
    return 0;
}

// Differences in place, from the last value down to the second (wrapping
// modulo 2^64, so every difference is exact).
void ccDiff(ZE_INT64* v, LONG n, int stride) {
    for (LONG i = n - 1; i >= 1; --i)
        for (int k = 0; k < stride; ++k)
            v[stride * i + k] =
                static_cast<ZE_INT64>(static_cast<uint64_t>(v[stride * i + k]) -
                                      static_cast<uint64_t>(v[stride * (i - 1) + k]));
}
void ccUndiff(ZE_INT64* v, LONG n, int stride) {
    for (LONG i = 1; i < n; ++i)
        for (int k = 0; k < stride; ++k)
            v[stride * i + k] =
                static_cast<ZE_INT64>(static_cast<uint64_t>(v[stride * i + k]) +
                                      static_cast<uint64_t>(v[stride * (i - 1) + k]));
}

unsigned char* ccPutValues(unsigned char* p, const ZE_INT64* v, LONG n) {
    for (LONG i = 0; i < n; ++i)
        p = ZES_encode_varINT64(v[i], p);
    return p;
}

void ccPutLE(unsigned char*& p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        *p++ = static_cast<unsigned char>(v >> (8 * i));
}
void ccPutDouble(unsigned char*& p, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    ccPutLE(p, v, 8);
}

size_t ccPartRoom(const _ZE_ShapeRecord* s) {
    if (s == nullptr)
        return 0;
    size_t n = static_cast<size_t>(s->numofpts < 0 ? 0 : s->numofpts);
    return 10 + 20 * n + (s->z ? 10 * n : 0) + (s->m ? 10 * n : 0);
}

// An annotation shape (leader line or placement): entity, count, points and
// the Z and measure blocks its flags ask for.
unsigned char* ccPutPart(unsigned char* p, ZE_SHAPE part, bool z, bool m) {
    p = ZES_encode_varLONG(part->entity, p);
    p = ZES_encode_varLONG(part->numofpts, p);
    ccDiff(part->pts, part->numofpts, 2);
    p = ccPutValues(p, part->pts, 2 * part->numofpts);
    if (z) {
        ccDiff(part->z, part->numofpts, 1);
        p = ccPutValues(p, part->z, part->numofpts);
    }
    if (m) {
        ccDiff(part->m, part->numofpts, 1);
        p = ccPutValues(p, part->m, part->numofpts);
    }
    return p;
}

// The magnitude of the value at q, read without a bound check of its own
// (the caller makes sure ten bytes can be read, the longest value) as
// ZES_decode_varINT64_bounded reads it: a sign bit and six bits, then seven
// bits a byte; ten bytes at most, a magnitude beyond INT64_MAX only for a
// negative value. Most values are the differences of neighbouring points,
// of up to four bytes: those are read without the loop of the longer ones
// (a magnitude of nine bytes or fewer holds 62 bits, below INT64_MAX).
// False for a value too long or too large (q then past the bytes read).
[[gnu::always_inline]] inline bool ccMagnitudeUnbounded(const unsigned char*& q, uint64_t& mag) {
    const unsigned char first = q[0];
    mag = first & 0x3f;
    if (!(first & 0x80)) {
        q += 1;
    } else if (!(q[1] & 0x80)) {
        mag |= uint64_t(q[1]) << 6;
        q += 2;
    } else if (!(q[2] & 0x80)) {
        mag |= uint64_t(q[1] & 0x7f) << 6 | uint64_t(q[2]) << 13;
        q += 3;
    } else if (!(q[3] & 0x80)) {
        mag |= uint64_t(q[1] & 0x7f) << 6 | uint64_t(q[2] & 0x7f) << 13 | uint64_t(q[3]) << 20;
        q += 4;
    } else {
        mag |=
            uint64_t(q[1] & 0x7f) << 6 | uint64_t(q[2] & 0x7f) << 13 | uint64_t(q[3] & 0x7f) << 20;
        q += 4;
        int shift = 27, used = 4;
        unsigned char b = 0;
        do {
            if (used == 10)
                return false;
            b = *q++;
            ++used;
            if (shift < 64)
                mag |= static_cast<uint64_t>(b & 0x7f) << shift;
            shift += 7;
        } while (b & 0x80);
        if (!(first & 0x40) && mag > static_cast<uint64_t>(INT64_MAX))
            return false;
    }
    return true;
}

// A bounded reader over the buffer.
struct CcReader {
    const unsigned char* p;
    const unsigned char* end;
    bool ok = true;
    LONG readLong() {
        LONG v = 0;
        const unsigned char* q = ok ? ZES_decode_varLONG_bounded(p, end, &v) : nullptr;
        if (q == nullptr) {
            ok = false;
            return 0;
        }
        p = q;
        return v;
    }
    // Reads n values into out (null: skipped); answers how many it wrote,
    // the first of them (all n once the read succeeded).
    LONG readValues(ZE_INT64* out, LONG n) {
        LONG i = 0;
        // While ten bytes are left (the longest value) a value's bytes are
        // read without a bound check each, in line, as many values at a
        // time as the bytes left hold at ten bytes each.
        const unsigned char* q = p;
        ZE_INT64 skipped = 0;
        while (i < n && end - q >= 10) {
            LONG run = static_cast<LONG>((end - q) / 10);
            if (run > n - i)
                run = n - i;
            ZE_INT64* to = out != nullptr ? out + i : &skipped;
            const size_t step = out != nullptr ? 1 : 0;
            for (const LONG last = i + run; i < last; ++i, to += step) {
                const uint64_t negative = (q[0] >> 6) & 1;
                uint64_t mag = 0;
                if (!ccMagnitudeUnbounded(q, mag)) {
                    p = q;
                    ok = false;
                    return i;
                }
                // The magnitude, negated for a negative value.
                *to = static_cast<ZE_INT64>((mag ^ (0u - negative)) + negative);
            }
        }
        p = q;
        // The last values, within ten bytes of the end: those of one and two
        // bytes in line, each byte checked against the end, the longer ones
        // by the bounded decode.
        for (; i < n && ok; ++i) {
            ZE_INT64 v = 0;
            const unsigned char* q = nullptr;
            if (p < end && !(p[0] & 0x80)) {
                const uint64_t negative = (p[0] >> 6) & 1;
                v = static_cast<ZE_INT64>((uint64_t(p[0] & 0x3f) ^ (0u - negative)) + negative);
                q = p + 1;
            } else if (end - p >= 2 && !(p[1] & 0x80)) {
                const uint64_t negative = (p[0] >> 6) & 1;
                const uint64_t mag = uint64_t(p[0] & 0x3f) | uint64_t(p[1]) << 6;
                v = static_cast<ZE_INT64>((mag ^ (0u - negative)) + negative);
                q = p + 2;
            } else {
                q = ZES_decode_varINT64_bounded(p, end, &v);
            }
            if (q == nullptr) {
                ok = false;
                return i;
            }
            p = q;
            if (out != nullptr)
                out[i] = v;
        }
        return i;
    }
    void bytes(void* out, size_t n) {
        if (!ok || static_cast<size_t>(end - p) < n) {
            ok = false;
            return;
        }
        if (out != nullptr)
            std::memcpy(out, p, n);
        p += n;
    }
    uint64_t le(int n) {
        unsigned char b[8] = {};
        bytes(b, static_cast<size_t>(n));
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | b[i];
        return v;
    }
    double dbl() {
        uint64_t v = le(8);
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // A point count that the remaining bytes can hold (values_per_point at
    // one byte each at least).
    bool countFits(LONG n, int values_per_point) {
        return ok && n >= 0 &&
               static_cast<uint64_t>(n) * static_cast<uint64_t>(values_per_point) <=
                   static_cast<uint64_t>(end - p);
    }
};

// Reads one annotation shape into *part (created when missing), or over it
// when part is null.
int ccReadPart(CcReader& r, ZE_SHAPE* part, bool z, bool m) {
    LONG entity = r.readLong();
    LONG n = r.readLong();
    int per = 2 + (z ? 1 : 0) + (m ? 1 : 0);
    if (!r.countFits(n, per))
        return ZE_BAD_COMPRESSED_FEATURE;
    if (part == nullptr) {
        r.readValues(nullptr, n * per);
        return r.ok ? 0 : ZE_BAD_COMPRESSED_FEATURE;
    }
    if (*part == nullptr) {
        int rc = ZES_shape_create(nullptr, part);
        if (rc != 0)
            return rc;
    }
    ZE_SHAPE s = *part;
    int rc = ZES_shape_allocate(s, n, 1, 1);
    if (rc != 0)
        return rc;
    s->entity = static_cast<SHORT>(entity);
    r.readValues(s->pts, 2 * n);
    ccUndiff(s->pts, n, 2);
    if (z) {
        r.readValues(s->z, n);
        ccUndiff(s->z, n, 1);
    }
    if (m) {
        r.readValues(s->m, n);
        ccUndiff(s->m, n, 1);
    } else {
        for (LONG i = 0; i < n; ++i)
            s->m[i] = -1;
    }
    if (!r.ok)
        return ZE_BAD_COMPRESSED_FEATURE;
    return ZES_calc_notransmit_fields_deferred(s);
}

int ccReadAnno(CcReader& r, int anno_flags, ZE_ANNO a) {
    LONG level = r.readLong(), symbol = r.readLong(), just = r.readLong(), has_align = r.readLong();
    ZE_ANNO_ALIGNMENT al = {};
    if (has_align == 1) {
        al.value = static_cast<int32_t>(r.le(4));
        al.alignment = static_cast<int32_t>(r.le(4));
        for (int16_t& v : al.first)
            v = static_cast<int16_t>(r.le(2));
        for (int16_t& v : al.second)
            v = static_cast<int16_t>(r.le(2));
        al.doubles[0] = r.dbl();
        al.doubles[1] = r.dbl();
    }
    double h = r.dbl(), gap = r.dbl(), xo = r.dbl(), yo = r.dbl();
    if (!r.ok)
        return ZE_BAD_COMPRESSED_FEATURE;
    if (a != nullptr) {
        a->level = level;
        a->symbol = symbol;
        a->justification = just;
        if (has_align == 1) {
            if (a->alignment == nullptr) {
                a->alignment =
                    static_cast<ZE_ANNO_ALIGNMENT*>(ZES_calloc(1, sizeof(ZE_ANNO_ALIGNMENT)));
                if (a->alignment == nullptr)
                    return ZE_INTERNAL_NOMEM;
            }
            *a->alignment = al;
        } else {
            ZES_free(a->alignment);
            a->alignment = nullptr;
        }
        a->height = h;
        a->gap_ratio = gap;
        a->x_offset = xo;
        a->y_offset = yo;
    }
    int rc = 0;
    if (anno_flags & 1) {
        rc = ccReadPart(r, a != nullptr ? &a->leader_line : nullptr, (anno_flags & 2) != 0,
                        (anno_flags & 4) != 0);
    } else if (a != nullptr) {
        ZES_shape_free(a->leader_line);
        a->leader_line = nullptr;
    }
    if (rc != 0)
        return rc;
    if (anno_flags & 8) {
        rc = ccReadPart(r, a != nullptr ? &a->placement : nullptr, (anno_flags & 16) != 0,
                        (anno_flags & 32) != 0);
    } else if (a != nullptr) {
        ZES_shape_free(a->placement);
        a->placement = nullptr;
    }
    return rc;
}

// The header of the shape's buffer: its body end, or false when the buffer
// does not hold what it announces.
bool ccHeader(const _ZE_ShapeRecord* s, LONG* total) {
    if (s == nullptr || s->comp == nullptr || s->comp_size < 8)
        return false;
    LONG body = 0;
    const unsigned char* q = ZES_decode_varLONG_bounded(s->comp, s->comp + 4, &body);
    if (q == nullptr || body < 0 || body > kCcMaxBody || body + 8 > s->comp_size)
        return false;
    *total = body + 8;
    return true;
}

// Positions a reader past the point, Z and measure blocks.
bool ccSkipGeometry(const _ZE_ShapeRecord* s, CcReader& r) {
    LONG total = 0;
    if (!ccHeader(s, &total))
        return false;
    r.p = s->comp + 8;
    r.end = s->comp + total;
    unsigned char parts = s->comp[5];
    int per = 2 + ((parts & 1) ? 1 : 0) + ((parts & 2) ? 1 : 0);
    if (!r.countFits(s->numofpts, per))
        return false;
    r.readValues(nullptr, static_cast<LONG>(per) * s->numofpts);
    return r.ok;
}

} // namespace

int ZES_comp_feature_alloc(ZE_SHAPE s, LONG points, LONG eflags, int allocate_arrays) {
    if (s == nullptr || points < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (allocate_arrays) {
        int rc = ZES_shape_allocate(s, points, (eflags & ZE_EFLAG_3D) != 0,
                                    (eflags & ZE_EFLAG_MEASURES) != 0);
        if (rc != 0)
            return rc;
    }
    uint64_t p = static_cast<uint64_t>(points);
    uint64_t need = (eflags & ZE_EFLAG_3D) ? 30 * p + 1500 : 20 * p + 1000;
    if (eflags & ZE_EFLAG_MEASURES)
        need += 10 * p + 500;
    if (eflags & ZE_EFLAG_ANNOTATION)
        need += 112;
    if (need > static_cast<uint64_t>(kCcMaxBody) + 8)
        return ZE_INVALID_SHAPE;
    return ccReserve(s, static_cast<size_t>(need));
}

int ZES_comp_feature_grow_by_size(ZE_SHAPE s, LONG eflags, LONG size) {
    if (s == nullptr || size < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (s->comp != nullptr && s->comp_size >= size)
        return 0;
    uint64_t want = static_cast<uint64_t>(size) + ((eflags & ZE_EFLAG_3D) ? 1500 : 1000) +
                    ((eflags & ZE_EFLAG_MEASURES) ? 500 : 0);
    if (want > static_cast<uint64_t>(kCcMaxBody) + 8 + 2000)
        return ZE_INVALID_SHAPE;
    return ccReserve(s, static_cast<size_t>(want));
}

int ZES_feature_compress(ZE_SHAPE s, LONG eflags) {
    if (s == nullptr || s->numofpts < 0 || (s->numofpts > 0 && s->pts == nullptr))
        return ZE_INVALID_SHAPE_OBJECT;
    LONG n = s->numofpts;
    bool z = s->z != nullptr && (eflags & ZE_EFLAG_3D);
    bool m = s->m != nullptr && (eflags & ZE_EFLAG_MEASURES);
    ZE_ANNO a = (s->anno != nullptr && (eflags & ZE_EFLAG_ANNOTATION)) ? s->anno : nullptr;
    ZE_CAD cad =
        (s->cad != nullptr && s->cad->length > 0 && (eflags & ZE_EFLAG_CAD)) ? s->cad : nullptr;
    // Room for the worst case: ten bytes a value.
    size_t room = 8 + 20 * static_cast<size_t>(n) + (z ? 10 * static_cast<size_t>(n) : 0) +
                  (m ? 10 * static_cast<size_t>(n) : 0);
    if (a != nullptr)
        room += 112 + 104 + ccPartRoom(a->leader_line) + ccPartRoom(a->placement);
    if (cad != nullptr)
        room += 5 + static_cast<size_t>(cad->length);
    int rc = ccReserve(s, room);
    if (rc != 0)
        return rc;
    ccDiff(s->pts, n, 2);
    unsigned char* p = ccPutValues(s->comp + 8, s->pts, 2 * n);
    unsigned char parts = 0, anno_flags = 0, high = 0;
    if (z) {
        ccDiff(s->z, n, 1);
        p = ccPutValues(p, s->z, n);
        parts |= 1;
    }
    if (m) {
        ccDiff(s->m, n, 1);
        p = ccPutValues(p, s->m, n);
        parts |= 2;
    }
    if (a != nullptr) {
        p = ZES_encode_varLONG(a->level, p);
        p = ZES_encode_varLONG(a->symbol, p);
        p = ZES_encode_varLONG(a->justification, p);
        p = ZES_encode_varLONG(a->alignment != nullptr ? 1 : 0, p);
        if (a->alignment != nullptr) {
            const ZE_ANNO_ALIGNMENT& al = *a->alignment;
            ccPutLE(p, static_cast<uint32_t>(al.value), 4);
            ccPutLE(p, static_cast<uint32_t>(al.alignment), 4);
            for (int16_t v : al.first)
                ccPutLE(p, static_cast<uint16_t>(v), 2);
            for (int16_t v : al.second)
                ccPutLE(p, static_cast<uint16_t>(v), 2);
            ccPutDouble(p, al.doubles[0]);
            ccPutDouble(p, al.doubles[1]);
        }
        ccPutDouble(p, a->height);
        ccPutDouble(p, a->gap_ratio);
        ccPutDouble(p, a->x_offset);
        ccPutDouble(p, a->y_offset);
        if (ZE_SHAPE l = a->leader_line) {
            bool lz = l->z != nullptr, lm = l->m != nullptr;
            anno_flags |= 1 | (lz ? 2 : 0) | (lm ? 4 : 0);
            p = ccPutPart(p, l, lz, lm);
        }
        if (ZE_SHAPE pl = a->placement) {
            bool pz = pl->z != nullptr, pm = pl->m != nullptr;
            anno_flags |= 8 | (pz ? 16 : 0) | (pm ? 32 : 0);
            p = ccPutPart(p, pl, pz, pm);
        }
        parts |= 4;
    }
    if (cad != nullptr) {
        p = ZES_encode_varLONG(cad->length, p);
        std::memcpy(p, cad->data, static_cast<size_t>(cad->length));
        p += cad->length;
        parts |= 8;
    }
    if (s->flag_word >= 256) {
        parts |= 16;
        high = static_cast<unsigned char>(s->flag_word >> 8);
    }
    LONG body = static_cast<LONG>(p - s->comp) - 8;
    if (body > kCcMaxBody)
        return ZE_INVALID_SHAPE;
    std::memset(s->comp, 0, 4);
    ZES_encode_varLONG(body, s->comp);
    s->comp[4] = (eflags & ZE_EFLAG_HIGH_PRECISION) ? 1 : 0;
    s->comp[5] = parts;
    s->comp[6] = anno_flags;
    s->comp[7] = high;
    return 0;
}

namespace {

// The point arrays a decode of n points writes: the shape's own when they
// hold n points (one at least) and have the Z and measure arrays asked for,
// else new ones in their place. Either way they are not cleared, since the
// decode writes every value (ccClearUnwritten clears after a failed one);
// of no points the one point the arrays hold is zero. A read-only copy,
// whose arrays live in its record, is never written in place (it holds no
// buffer to decode; its arrays go as before). 0 or -999 (the shape as it
// was).
int ccPointArrays(ZE_SHAPE s, LONG n, bool z, bool m) {
    if (s->read_only)
        return ZES_shape_allocate(s, n, z, m);
    if (s->pts == nullptr || s->pts_capacity < (n > 0 ? n : 1) || (s->z != nullptr) != z ||
        (s->m != nullptr) != m) {
        int rc = ZES_shape_allocate_uncleared(s, n, z, m);
        if (rc != 0)
            return rc;
    }
    s->numofpts = n;
    if (n == 0) {
        s->pts[0] = s->pts[1] = 0;
        if (z)
            s->z[0] = 0;
        if (m)
            s->m[0] = 0;
    }
    return 0;
}

// The bytes a shape's buffer must hold past the body for the values to be
// read in the buffer's room: a point's two values start within the body and
// take ten bytes each at most.
constexpr size_t kCcRoomPast = 20;

// One value at q added to sum (modulo 2^64), read by ccMagnitudeUnbounded
// (the caller starts it within the body, and the buffer holds kCcRoomPast
// bytes past the body). False for a value that is too long or too large
// (the careful reader then reads the feature).
[[gnu::always_inline]] inline bool ccAddValueInRoom(const unsigned char*& q, uint64_t& sum) {
    const bool negative = (q[0] & 0x40) != 0;
    uint64_t mag = 0;
    if (!ccMagnitudeUnbounded(q, mag))
        return false;
    // A negative value's magnitude is taken off (its two's complement
    // added); chosen without a jump, the signs following no pattern.
    const uint64_t less = sum - mag, more = sum + mag;
    sum = negative ? less : more;
    return true;
}

// The point, Z and measure blocks read and summed in one pass, in a buffer
// with kCcRoomPast bytes of room past the body: each point (each Z value,
// each measure) starts within the body, so no read leaves the buffer, and
// a value that runs past the body's end leaves the reader past it. On
// success the sums are the values ccUndiff makes of the differences and r
// stands after the blocks; false (r as it was, the arrays partly written)
// for a buffer without that room or for values the careful reader must
// judge: a value cut off by the body's end, too long or too large.
bool ccSumsInRoom(ZE_SHAPE s, CcReader& r, LONG n, bool z, bool m) {
    const unsigned char* const end = r.end;
    if (static_cast<size_t>(s->comp + s->comp_size - end) < kCcRoomPast)
        return false;
    const unsigned char* q = r.p;
    uint64_t x = 0, y = 0;
    for (ZE_INT64 *o = s->pts, *last = s->pts + 2 * static_cast<size_t>(n); o != last; o += 2) {
        if (q > end || !ccAddValueInRoom(q, x) || !ccAddValueInRoom(q, y))
            return false;
        o[0] = static_cast<ZE_INT64>(x);
        o[1] = static_cast<ZE_INT64>(y);
    }
    const auto block = [&q, end, n](ZE_INT64* v) {
        uint64_t sum = 0;
        for (ZE_INT64 *o = v, *last = v + n; o != last; ++o) {
            if (q > end || !ccAddValueInRoom(q, sum))
                return false;
            *o = static_cast<ZE_INT64>(sum);
        }
        return true;
    };
    if ((z && !block(s->z)) || (m && !block(s->m)) || q > end)
        return false;
    r.p = q;
    return true;
}

// After a failed decode: the values past those it wrote are zero, as in
// arrays newly cleared.
void ccClearUnwritten(ZE_INT64* v, LONG written, LONG n) {
    if (v != nullptr && written < n)
        std::memset(v + written, 0, static_cast<size_t>(n - written) * sizeof(ZE_INT64));
}

// known_total: the buffer's length as its header gives it, read by the
// caller from these bytes (0: read here).
int ccUncompress(int geometry_only, ZE_SHAPE s, bool fields, LONG known_total = 0) {
    if (s == nullptr)
        return ZE_INVALID_SHAPE_OBJECT;
    LONG total = known_total;
    const bool held = known_total == 0 ? ccHeader(s, &total)
                                       : s->comp != nullptr && total >= 8 && total <= s->comp_size;
    if (!held || s->numofpts < 0)
        return ZE_BAD_COMPRESSED_FEATURE;
    unsigned char parts = s->comp[5], anno_flags = s->comp[6], high = s->comp[7];
    if (parts > 31 || anno_flags > 63)
        return ZE_BAD_COMPRESSED_FEATURE;
    bool z = parts & 1, m = parts & 2;
    CcReader r{s->comp + 8, s->comp + total};
    LONG n = s->numofpts;
    // Every point takes two bytes at least: the count is checked against the
    // bytes before any array is made.
    if (!r.countFits(n, 2 + (z ? 1 : 0) + (m ? 1 : 0)))
        return ZE_BAD_COMPRESSED_FEATURE;
    int rc = ccPointArrays(s, n, z, m);
    if (rc != 0)
        return rc;
    // Most buffers have room past the body (a kept shape's, one sized with
    // room to spare): their values are read and summed in one pass. Any
    // other buffer, and any value that pass leaves to judge, goes by the
    // careful reader from the first value again, as it always went.
    if (!ccSumsInRoom(s, r, n, z, m)) {
        const LONG xy = r.readValues(s->pts, 2 * n);
        const LONG zs = z ? r.readValues(s->z, n) : 0;
        const LONG ms = m ? r.readValues(s->m, n) : 0;
        if (!r.ok) {
            ccClearUnwritten(s->pts, xy, 2 * n);
            ccClearUnwritten(s->z, zs, n);
            ccClearUnwritten(s->m, ms, n);
            return ZE_BAD_COMPRESSED_FEATURE;
        }
        ccUndiff(s->pts, n, 2);
        if (z)
            ccUndiff(s->z, n, 1);
        if (m)
            ccUndiff(s->m, n, 1);
    }
    bool want_anno = (parts & 4) && !geometry_only;
    bool want_cad = (parts & 8) && !geometry_only;
    if (want_anno && (s->anno != nullptr || want_cad)) {
        rc = ccReadAnno(r, anno_flags, s->anno);
        if (rc != 0)
            return rc;
    }
    if (want_cad) {
        LONG len = r.readLong();
        if (!r.ok || len < 0 || len > r.end - r.p)
            return ZE_BAD_COMPRESSED_FEATURE;
        if (s->cad != nullptr) {
            rc = ZES_cad_allocate_buffer(s->cad, len);
            if (rc != 0)
                return rc == ZE_OUT_OF_CLMEM ? ZE_INTERNAL_NOMEM : rc;
            r.bytes(s->cad->data, static_cast<size_t>(len));
            s->cad->length = len;
        } else {
            r.bytes(nullptr, static_cast<size_t>(len));
        }
    }
    if (parts & 16)
        s->flag_word = static_cast<uint16_t>(s->flag_word | (high << 8));
    // The length and area wait for a reader: a search reads the envelope.
    return fields ? ZES_calc_notransmit_fields_deferred(s) : 0;
}

} // namespace

namespace {

struct CcGrid {
    long double fx, fy, xyu, fz, zu, fm, mu;
};

CcGrid ccGridOf(SG_COORDREF ref) {
    double fx = 0, fy = 0, xyu = 0, fz = 0, zu = 0, fm = 0, mu = 0;
    SgCoordRefGetXY(ref, &fx, &fy, &xyu);
    SgCoordRefGetZ(ref, &fz, &zu);
    SgCoordRefGetM(ref, &fm, &mu);
    return {fx, fy, xyu, fz, zu, fm, mu};
}

// One value from the basic grid onto the high-precision one, truncated
// toward zero as the integer grid keeps it.
ZE_INT64 ccOnto(ZE_INT64 v, long double from_units, long double from_origin, long double to_origin,
                long double to_units) {
    const long double moved =
        (static_cast<long double>(v) / from_units + from_origin - to_origin) * to_units + 0.5L;
    if (!(moved > static_cast<long double>(INT64_MIN) &&
          moved < static_cast<long double>(INT64_MAX)))
        return v;
    return static_cast<ZE_INT64>(moved);
}

void ccToHigh(ZE_SHAPE s, const CcGrid& from, const CcGrid& to) {
    if (s == nullptr || s->pts == nullptr)
        return;
    for (LONG i = 0; i < s->numofpts; ++i) {
        ZE_INT64& x = s->pts[2 * i];
        ZE_INT64& y = s->pts[2 * i + 1];
        // The part separator stays as it is, with its Z value and measure.
        if (x == -1 && y == 0)
            continue;
        x = ccOnto(x, from.xyu, from.fx, to.fx, to.xyu);
        y = ccOnto(y, from.xyu, from.fy, to.fy, to.xyu);
        if (s->z != nullptr && s->z[i] != 0 && from.zu > 0 && to.zu > 0)
            s->z[i] = ccOnto(s->z[i], from.zu, from.fz, to.fz, to.zu);
        if (s->m != nullptr && s->m[i] != -1 && from.mu > 0 && to.mu > 0)
            s->m[i] = ccOnto(s->m[i], from.mu, from.fm, to.fm, to.mu);
    }
}

// Z values and measures move only where both references give them units.
bool ccUnitsUsable(const CcGrid& g) {
    return g.xyu > 0;
}

} // namespace

int ZES_shape_basic_to_high(ZE_SHAPE s, SG_COORDREF basic, SG_COORDREF high) {
    if (basic == nullptr || high == nullptr)
        return ZE_NO_COORDREF;
    int32_t flags = 0;
    SgCoordRefGetFlags(basic, &flags);
    if ((flags & 0x10) != 0)
        return ZE_NO_COORDREF;
    const CcGrid from = ccGridOf(basic), to = ccGridOf(high);
    if (!ccUnitsUsable(from) || !ccUnitsUsable(to))
        return ZE_NO_COORDREF;
    ccToHigh(s, from, to);
    if (s != nullptr && s->anno != nullptr) {
        ccToHigh(s->anno->leader_line, from, to);
        ccToHigh(s->anno->placement, from, to);
    }
    return 0;
}

unsigned char* ZES_pack_points(const ZE_INT64* xy, LONG count, const ZE_INT64 before[2],
                               unsigned char* out) {
    // The differences as ccDiff makes them (modulo 2^64), each written as
    // ZES_encode_varINT64 writes it, without writing the points.
    uint64_t px = static_cast<uint64_t>(before[0]), py = static_cast<uint64_t>(before[1]);
    for (LONG i = 0; i < count; ++i) {
        const uint64_t x = static_cast<uint64_t>(xy[2 * i]),
                       y = static_cast<uint64_t>(xy[2 * i + 1]);
        out = ZES_encode_varINT64(static_cast<ZE_INT64>(x - px), out);
        out = ZES_encode_varINT64(static_cast<ZE_INT64>(y - py), out);
        px = x;
        py = y;
    }
    return out;
}

bool ZES_comp_points_are(const _ZE_ShapeRecord* s, const unsigned char* packed, size_t length,
                         LONG count) {
    LONG total = 0;
    if (s == nullptr || packed == nullptr || count <= 0 || s->numofpts != count ||
        !ccHeader(s, &total) || (s->comp[5] & 3) != 0 || s->comp[5] > 31 || s->comp[6] > 63)
        return false;
    // The points come first in the body; the encoding is read value by
    // value, so equal bytes are equal values.
    return static_cast<size_t>(total) >= 8 + length &&
           std::memcmp(s->comp + 8, packed, length) == 0;
}

int ZES_feature_uncompress(int geometry_only, ZE_SHAPE s, const void* layer) {
    // A basic-precision feature of a layer raised to high precision is
    // stored on the layer's former (secondary) grid: it is read onto the
    // layer's own.
    const _ZE_LayerRecord* l = static_cast<const _ZE_LayerRecord*>(layer);
    const bool basic = s != nullptr && s->comp != nullptr && s->comp[4] == 0;
    if (l == nullptr || !basic || (l->layer_flags & ZE_LAYER_PRECISION_MIXED) == 0)
        return ccUncompress(geometry_only, s, true);
    int rc = ccUncompress(geometry_only, s, false);
    if (rc == 0)
        rc = ZES_shape_basic_to_high(s, l->secondary_coordref, l->coordref);
    return rc == 0 ? ZES_calc_notransmit_fields_deferred(s) : rc;
}

int ZES_feature_uncompress_points(ZE_SHAPE s) {
    return ccUncompress(1, s, false);
}

int ZES_feature_uncompress_points_of_layer(ZE_SHAPE s, const void* layer) {
    const _ZE_LayerRecord* l = static_cast<const _ZE_LayerRecord*>(layer);
    const bool basic = s != nullptr && s->comp != nullptr && s->comp[4] == 0;
    int rc = ccUncompress(1, s, false);
    if (rc == 0 && l != nullptr && basic && (l->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0)
        rc = ZES_shape_basic_to_high(s, l->secondary_coordref, l->coordref);
    return rc;
}

int ZES_feature_uncompress_mixed(int geometry_only, ZE_SHAPE s, SG_COORDREF basic,
                                 SG_COORDREF high) {
    return ZES_feature_uncompress_mixed_sized(geometry_only, s, 0, basic, high);
}

int ZES_feature_uncompress_mixed_sized(int geometry_only, ZE_SHAPE s, LONG total, SG_COORDREF basic,
                                       SG_COORDREF high) {
    if (total < 0)
        return ZE_BAD_COMPRESSED_FEATURE;
    const bool stored_basic = s != nullptr && s->comp != nullptr && s->comp[4] == 0;
    if (basic == nullptr || high == nullptr || !stored_basic)
        return ccUncompress(geometry_only, s, true, total);
    int rc = ccUncompress(geometry_only, s, false, total);
    if (rc == 0)
        rc = ZES_shape_basic_to_high(s, basic, high);
    return rc == 0 ? ZES_calc_notransmit_fields_deferred(s) : rc;
}

LONG ZES_get_compressed_buffer_size(const _ZE_ShapeRecord* s) {
    LONG total = 0;
    return ccHeader(s, &total) ? total : 0;
}

int ZES_get_compressed_anno_cad(const _ZE_ShapeRecord* s, const unsigned char** at, LONG* length) {
    *at = nullptr;
    *length = 0;
    CcReader r{nullptr, nullptr};
    if (s == nullptr || s->comp == nullptr || (s->comp[5] & (4 | 8)) == 0 || !ccSkipGeometry(s, r))
        return 0;
    *at = r.p;
    *length = static_cast<LONG>(r.end - r.p);
    return 0;
}

int ZES_get_cad_buffer(const _ZE_ShapeRecord* s, const unsigned char** at, LONG* length) {
    *at = nullptr;
    *length = 0;
    CcReader r{nullptr, nullptr};
    if (s == nullptr || s->comp == nullptr || (s->comp[5] & 8) == 0 || !ccSkipGeometry(s, r))
        return 0;
    if ((s->comp[5] & 4) && ccReadAnno(r, s->comp[6], nullptr) != 0)
        return 0;
    *at = r.p;
    *length = static_cast<LONG>(r.end - r.p);
    return 0;
}

int ZES_comp_feature_has_anno(const _ZE_ShapeRecord* s) {
    return s != nullptr && s->anno != nullptr && s->comp != nullptr && (s->comp[5] & 4) ? 1 : 0;
}
int ZES_comp_feature_has_cad(const _ZE_ShapeRecord* s) {
    return s != nullptr && s->cad != nullptr && s->cad->length > 0 && s->comp != nullptr &&
                   (s->comp[5] & 8)
               ? 1
               : 0;
}
int ZES_comp_feature_entity_has_cad(const _ZE_ShapeRecord* s) {
    return s != nullptr && s->comp != nullptr && (s->comp[5] & 8) ? 1 : 0;
}
int ZES_comp_feature_has_3D(const _ZE_ShapeRecord* s) {
    return s != nullptr && s->z != nullptr && s->comp != nullptr && (s->comp[5] & 1) ? 1 : 0;
}
int ZES_comp_feature_has_measure(const _ZE_ShapeRecord* s) {
    return s != nullptr && s->m != nullptr && s->comp != nullptr && (s->comp[5] & 2) ? 1 : 0;
}
