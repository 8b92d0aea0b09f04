// JPEG coding of raster tiles from memory to memory. Results: 0; -65 no
// place for a state; -66 a missing state, one of the other direction or a
// bad argument; -999 no memory; -1 a coding failure (also an output that
// does not fit, a stream that ends early or is damaged). Errors inside the
// JPEG library end the call, never the process.
#pragma once

struct ZES_JPEGSTATE;

int ZES_jpeg_compress_init(ZES_JPEGSTATE** state);
int ZES_jpeg_compress_end(ZES_JPEGSTATE* state);
int ZES_jpeg_decompress_init(ZES_JPEGSTATE** state);
int ZES_jpeg_decompress_end(ZES_JPEGSTATE* state);

// length in: the capacity of out; out: the stream's length. components 1
// (grayscale) or 3 (RGB, no subsampling); quality 0 to 100 (0: the
// library's default). options: ZES_JPEG_NO_HUFFMAN, the stream carries its
// quantization tables but no Huffman tables; ZES_JPEG_NO_JFIF, the stream
// has no JFIF header (a bare baseline interchange stream).
enum { ZES_JPEG_NO_HUFFMAN = 1, ZES_JPEG_NO_JFIF = 2 };
int ZES_jpeg_compress(ZES_JPEGSTATE* state, unsigned char* out, long* length,
                      const unsigned char* pixels, int components, int width, int height,
                      int quality, int options);
// length in: the capacity of out; out: the decoded bytes. A stream without
// Huffman tables is read with the standard ones.
int ZES_jpeg_decompress(ZES_JPEGSTATE* state, unsigned char* out, long* length,
                        const unsigned char* stream, long stream_length);
