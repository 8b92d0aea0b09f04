// Validity bit maps of raster pixels.
#include "rasbitmap.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "raszip.h"
#include "zel_errors.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelutil.h"

namespace {

enum { kBitmapHeader = 20, kBitmapPlainLimit = 4096 };

void bmPut(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t bmGet(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Bits and bytes of a width x height map, or false when they overflow.
bool bmSizes(int width, int height, int32_t* bits, int32_t* bytes) {
    if (width < 0 || height < 0)
        return false;
    const long long n = static_cast<long long>(width) * height;
    if (n > INT_MAX - 7 - kBitmapHeader - 64)
        return false;
    *bits = static_cast<int32_t>(n);
    *bytes = static_cast<int32_t>((n + 7) / 8);
    return true;
}

void bmWriteSerialized(const _RasterBitMapRec* bm, unsigned char* p) {
    bmPut(p, static_cast<uint32_t>(bm->num_bits));
    bmPut(p + 4, static_cast<uint32_t>(bm->byte_length));
    bmPut(p + 8, static_cast<uint32_t>(bm->width));
    bmPut(p + 12, static_cast<uint32_t>(bm->height));
    bmPut(p + 16, 0);
    if (bm->byte_length > 0)
        std::memcpy(p + kBitmapHeader, bm->bits, static_cast<size_t>(bm->byte_length));
}

bool bmGetBit(const _RasterBitMapRec* bm, long k) {
    return (bm->bits[k / 8] & (0x80u >> (k % 8))) != 0;
}

void bmPutBit(_RasterBitMapRec* bm, long k, bool v) {
    const unsigned char m = static_cast<unsigned char>(0x80u >> (k % 8));
    if (v)
        bm->bits[k / 8] = static_cast<unsigned char>(bm->bits[k / 8] | m);
    else
        bm->bits[k / 8] = static_cast<unsigned char>(bm->bits[k / 8] & ~m);
}

} // namespace

_RasterBitMapRec* ZES_raster_bitmap_create(int width, int height, unsigned char* bits, int reset,
                                           int set) {
    int32_t n = 0, bytes = 0;
    if (!bmSizes(width, height, &n, &bytes))
        return nullptr;
    _RasterBitMapRec* bm = static_cast<_RasterBitMapRec*>(ZES_malloc(sizeof(_RasterBitMapRec)));
    if (bm == nullptr)
        return nullptr;
    bm->num_bits = n;
    bm->byte_length = bytes;
    bm->width = width;
    bm->height = height;
    bm->bits = bits;
    bool fill = reset != 0;
    if (bits == nullptr) {
        bm->bits = static_cast<unsigned char*>(ZES_buffer_alloc(static_cast<size_t>(bytes)));
        if (bm->bits == nullptr) {
            ZES_free(bm);
            return nullptr;
        }
        fill = true;
    }
    if (fill)
        ZES_raster_bitmap_reset(bm, set);
    return bm;
}

void ZES_raster_bitmap_reset(_RasterBitMapRec* bm, int set) {
    if (bm->byte_length > 0)
        std::memset(bm->bits, set ? 0xFF : 0, static_cast<size_t>(bm->byte_length));
}

void ZES_raster_bitmap_destroy(_RasterBitMapRec* bm, int free_bits) {
    if (bm == nullptr)
        return;
    if (free_bits && bm->bits != nullptr)
        ZES_buffer_free(bm->bits, static_cast<size_t>(bm->byte_length));
    ZES_free(bm);
}

int ZES_raster_bitmap_test(const _RasterBitMapRec* bm, int x, int y) {
    if (bm == nullptr || x < 0 || y < 0 || x >= bm->width || y >= bm->height)
        return 0;
    const long k = x + static_cast<long>(y) * bm->width;
    return bm->bits[k / 8] & (0x80u >> (k % 8));
}

namespace {

int bmAll(const _RasterBitMapRec* bm, unsigned char whole) {
    const int32_t full = bm->num_bits / 8;
    for (int32_t i = 0; i < full; ++i)
        if (bm->bits[i] != whole)
            return 0;
    for (long k = static_cast<long>(full) * 8; k < bm->num_bits; ++k)
        if (bmGetBit(bm, k) != (whole != 0))
            return 0;
    return 1;
}

} // namespace

int ZES_raster_bitmap_is_full(const _RasterBitMapRec* bm) {
    return bmAll(bm, 0xFF);
}
int ZES_raster_bitmap_is_empty(const _RasterBitMapRec* bm) {
    return bmAll(bm, 0);
}

int ZES_raster_bitmap_set(_RasterBitMapRec* bm, int x, int y, int value) {
    const long long k = x + static_cast<long long>(y) * bm->width;
    if (k < 0 || k >= bm->num_bits)
        return -1;
    bmPutBit(bm, static_cast<long>(k), value != 0);
    return 0;
}

void ZES_raster_bitmap_set_range(_RasterBitMapRec* bm, const int64_t range[4], int value) {
    if (range[1] > range[3] || range[0] > range[2])
        return;
    const unsigned char whole = value ? 0xFF : 0;
    for (int64_t r = range[1]; r <= range[3]; ++r) {
        long k = static_cast<long>(range[0] + r * bm->width);
        const long end = static_cast<long>(range[2] + r * bm->width); // inclusive
        while (k <= end) {
            if (k % 8 == 0 && end - k + 1 >= 8) {
                bm->bits[k / 8] = whole;
                k += 8;
            } else {
                bmPutBit(bm, k, value != 0);
                ++k;
            }
        }
    }
}

void ZES_raster_bitmap_copy(_RasterBitMapRec* target, const _RasterBitMapRec* source,
                            int start_column, int start_row) {
    for (int i = 0; i < source->height && start_row + i < target->height; ++i) {
        long s = static_cast<long>(i) * source->width;
        long t = static_cast<long>(start_row + i) * target->width + start_column;
        int sc = 0, tc = start_column;
        while (sc < source->width && tc < target->width) {
            if (s % 8 == 0 && t % 8 == 0 && source->width - sc >= 8 && target->width - tc >= 8) {
                target->bits[t / 8] = source->bits[s / 8];
                s += 8, t += 8, sc += 8, tc += 8;
            } else {
                bmPutBit(target, t, bmGetBit(source, s));
                ++s, ++t, ++sc, ++tc;
            }
        }
    }
}

int ZES_raster_bitmap_set_buffer(_RasterBitMapRec* bm, unsigned char* bits, int length) {
    if (bits == nullptr || length < bm->byte_length)
        return -1;
    bm->bits = bits;
    return 0;
}

int ZES_raster_bitmap_get_serialized_length(int width, int height) {
    int32_t n = 0, bytes = 0;
    if (width <= 0 || height <= 0 || !bmSizes(width, height, &n, &bytes))
        return 0;
    return bytes + kBitmapHeader;
}

int ZES_raster_bitmap_get_encoded_length(int width, int height) {
    const int s = ZES_raster_bitmap_get_serialized_length(width, height);
    if (s == 0)
        return 0;
    return static_cast<int>(s * 1.001 + 12.5) + 4;
}

int ZES_raster_bitmap_serialize(const _RasterBitMapRec* bm, unsigned char** buffer, int* length) {
    if (buffer == nullptr || length == nullptr || bm == nullptr)
        return ZE_INVALID_POINTER;
    *buffer = nullptr;
    *length = 0;
    const int s = bm->byte_length + kBitmapHeader;
    unsigned char* p = static_cast<unsigned char*>(ZES_buffer_alloc(static_cast<size_t>(s)));
    if (p == nullptr)
        return ZE_INTERNAL_NOMEM;
    bmWriteSerialized(bm, p);
    *buffer = p;
    *length = s;
    return 0;
}

_RasterBitMapRec* ZES_raster_bitmap_deserialize(const unsigned char* data, int length, int width,
                                                int height) {
    if (data == nullptr || length < kBitmapHeader)
        return nullptr;
    int32_t n = 0, bytes = 0;
    if (!bmSizes(width, height, &n, &bytes))
        return nullptr;
    if (static_cast<int32_t>(bmGet(data + 8)) != width ||
        static_cast<int32_t>(bmGet(data + 12)) != height ||
        static_cast<int32_t>(bmGet(data + 4)) != bytes || length != bytes + kBitmapHeader)
        return nullptr;
    _RasterBitMapRec* bm = ZES_raster_bitmap_create(width, height, nullptr, 0, 0);
    if (bm == nullptr)
        return nullptr;
    if (bytes > 0)
        std::memcpy(bm->bits, data + kBitmapHeader, static_cast<size_t>(bytes));
    return bm;
}

int ZES_raster_bitmap_encode(const _RasterBitMapRec* bm, unsigned char** buffer, int* allocated,
                             int* encoded_length) {
    if (buffer == nullptr || allocated == nullptr || encoded_length == nullptr || bm == nullptr)
        return ZE_INVALID_POINTER;
    *buffer = nullptr;
    *allocated = 0;
    *encoded_length = 0;
    const int s = bm->byte_length + kBitmapHeader;
    if (s <= kBitmapPlainLimit) {
        unsigned char* p = static_cast<unsigned char*>(ZES_buffer_alloc(static_cast<size_t>(s)));
        if (p == nullptr)
            return ZE_INTERNAL_NOMEM;
        bmWriteSerialized(bm, p);
        *buffer = p;
        *allocated = *encoded_length = s;
        return 0;
    }
    const int b = static_cast<int>(s * 1.001 + 12.5);
    const size_t size = static_cast<size_t>(s) + static_cast<size_t>(b) + 4;
    unsigned char* p = static_cast<unsigned char*>(ZES_buffer_alloc(size));
    if (p == nullptr)
        return ZE_INTERNAL_NOMEM;
    bmWriteSerialized(bm, p + b + 4);
    ZES_ZIPCTX* z = nullptr;
    int rc = ZES_deflate_init(&z);
    if (rc != 0) {
        ZES_buffer_free(p, size);
        return rc;
    }
    long d = b;
    rc = ZES_deflate(z, p + 4, &d, p + b + 4, s);
    ZES_deflate_end(z);
    if (rc != 0) {
        ZES_print_debug(stderr, "ZES_deflate: %d\n", rc);
        ZES_buffer_free(p, size);
        return -1;
    }
    bmPut(p, static_cast<uint32_t>(d));
    *buffer = p;
    *allocated = static_cast<int>(size);
    *encoded_length = static_cast<int>(d) + 4;
    return 0;
}

_RasterBitMapRec* ZES_raster_bitmap_decode(const unsigned char* data, int length, int width,
                                           int height) {
    // The length is consulted only to keep the reads within the data.
    if (data == nullptr || length < 4)
        return nullptr;
    int32_t n = 0, bytes = 0;
    if (!bmSizes(width, height, &n, &bytes))
        return nullptr;
    const uint32_t v = bmGet(data);
    const int s = bytes + kBitmapHeader;
    if (v == static_cast<uint32_t>(n))
        return ZES_raster_bitmap_deserialize(data, length < s ? length : s, width, height);
    if (v > static_cast<uint32_t>(length - 4))
        return nullptr;
    unsigned char* plain = static_cast<unsigned char*>(ZES_buffer_alloc(static_cast<size_t>(s)));
    if (plain == nullptr)
        return nullptr;
    ZES_ZIPCTX* z = nullptr;
    _RasterBitMapRec* bm = nullptr;
    if (ZES_inflate_init(&z) == 0) {
        long out = s;
        const int rc = ZES_inflate(z, plain, &out, data + 4, static_cast<long>(v));
        ZES_inflate_end(z);
        if (rc != 0)
            ZES_print_debug(stderr, "ZES_inflate: %d\n", rc);
        else if (out == s)
            bm = ZES_raster_bitmap_deserialize(plain, s, width, height);
    }
    ZES_buffer_free(plain, static_cast<size_t>(s));
    return bm;
}
