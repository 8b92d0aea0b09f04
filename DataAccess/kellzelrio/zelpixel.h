#pragma once

// One pixel read out of an engine raster tile and converted: into an element
// of a band buffer, a display byte or a colour-map index, or its raw value.
//
// Every function takes the address of the byte that holds the pixel, the
// pixel's index within its tile and the engine pixel type: 8 (1 bit),
// 32 (4 bits), 64 and 65 (8 bits unsigned and signed), 128 and 129 (16 bits),
// 256 and 257 (32 bits), 258 (32-bit float), 512 (64-bit float). Pixels of
// fewer than 8 bits follow each other from the most significant bit of each
// byte, and the index says which bits of the byte hold the pixel: a 1-bit
// pixel is bit (index mod 8) counted from the top, a 4-bit pixel the high
// nibble for an even index and the low nibble for an odd one. Wider values
// are in host byte order and need no alignment.

// Engine pixel type codes.
enum : long {
    ZELRIO_PIXEL_1BIT = 8,
    ZELRIO_PIXEL_4BIT = 32,
    ZELRIO_PIXEL_U8 = 64,
    ZELRIO_PIXEL_S8 = 65,
    ZELRIO_PIXEL_U16 = 128,
    ZELRIO_PIXEL_S16 = 129,
    ZELRIO_PIXEL_U32 = 256,
    ZELRIO_PIXEL_S32 = 257,
    ZELRIO_PIXEL_F32 = 258,
    ZELRIO_PIXEL_F64 = 512,
};

// Bits per pixel: the type divided by 8.
long getPixelSizeBits(long pixelType);
// The data-block pixel type of a band of this engine type: 8, 32 and 65 give
// 4; 64 gives 3; 128 5; 129 6; 256 7; 257 8; 258 9; 512 10; any other -1.
long mapPixelDepth(long pixelType);
// The byte size of one element of a band buffer of this type (1 for 1-, 4-
// and 8-bit types, 2, 4 or 8 for the wider ones), 0 for an unknown type.
long getElementSize(long pixelType);

// Stores one band value into element `pos` of the buffer `dst`: 0 when
// `empty` is nonzero; otherwise a 1-bit pixel as 0 or 1, a 4-bit pixel as
// 0 to 15, an 8-bit pixel as its byte, a wider value unchanged. An unknown
// type stores nothing.
void toData(void* dst, long pos, const void* src, long index, long pixelType, int empty);
// One display byte: 1 bit 0 or 255; 4 bits the nibble times 16; 8 bits the
// byte itself; wider values scaled by 255 / (max - min) from min (32-bit
// integers read as signed, reals cut to whole numbers first), cut to a 16-bit
// integer whose low byte is written. An unknown type writes nothing.
void toChar(char* out, const void* src, long index, double min, double max, long pixelType);
// A colour-map index: the value itself for 1- to 16-bit types; 32- and
// 64-bit values scaled by 256 / (max - min) from min, cut to a 16-bit
// integer whose low byte is read as a signed number. 0 for an unknown type.
int getIdx(const void* src, long index, double min, double max, long pixelType);
// The raw value (min and max unused); 0 for an unknown type.
double getPixelAsDouble(const void* src, long index, double min, double max, long pixelType);

// The byte of a tile that holds the pixel with this tile index.
long getPixelByteOffset(long index, long pixelType);
// Whether the pixel with this tile index is valid in a validity mask of one
// bit per pixel (the 1-bit order above).
bool isMaskBitSet(const unsigned char* mask, long index);
