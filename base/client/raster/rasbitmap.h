// The validity bit map of raster pixels (one bit a pixel, 1 valid; pixel
// k = x + y * width is bit 0x80 >> (k % 8) of byte k / 8), its serialised
// form (five little-endian words: bits, byte length, width, height, a zero
// word; then the bits) and its encoded form (the serialised form itself up
// to 4096 bytes, above that a little-endian length and the zlib stream of
// the serialised form). Bits that these calls allocate come from the
// engine's buffer allocator.
#pragma once

#include <cstdint>

struct _RasterBitMapRec {
    int32_t num_bits;
    int32_t byte_length;
    int32_t width;
    int32_t height;
    unsigned char* bits;
};

// Null when a side is negative, the sizes overflow or memory runs out.
_RasterBitMapRec* ZES_raster_bitmap_create(int width, int height, unsigned char* bits, int reset,
                                           int set);
void ZES_raster_bitmap_reset(_RasterBitMapRec* bm, int set);
void ZES_raster_bitmap_destroy(_RasterBitMapRec* bm, int free_bits);
int ZES_raster_bitmap_test(const _RasterBitMapRec* bm, int x, int y);
int ZES_raster_bitmap_is_full(const _RasterBitMapRec* bm);
int ZES_raster_bitmap_is_empty(const _RasterBitMapRec* bm);
int ZES_raster_bitmap_set(_RasterBitMapRec* bm, int x, int y, int value);
// range: first column, first row, last column, last row, inclusive.
void ZES_raster_bitmap_set_range(_RasterBitMapRec* bm, const int64_t range[4], int value);
void ZES_raster_bitmap_copy(_RasterBitMapRec* target, const _RasterBitMapRec* source,
                            int start_column, int start_row);
int ZES_raster_bitmap_set_buffer(_RasterBitMapRec* bm, unsigned char* bits, int length);
int ZES_raster_bitmap_get_serialized_length(int width, int height);
int ZES_raster_bitmap_get_encoded_length(int width, int height);
int ZES_raster_bitmap_serialize(const _RasterBitMapRec* bm, unsigned char** buffer, int* length);
_RasterBitMapRec* ZES_raster_bitmap_deserialize(const unsigned char* data, int length, int width,
                                                int height);
// The buffer is freed with ZES_buffer_free and the allocated size.
int ZES_raster_bitmap_encode(const _RasterBitMapRec* bm, unsigned char** buffer, int* allocated,
                             int* encoded_length);
_RasterBitMapRec* ZES_raster_bitmap_decode(const unsigned char* data, int length, int width,
                                           int height);
