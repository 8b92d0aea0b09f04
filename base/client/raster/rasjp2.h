// JPEG 2000 coding of raster tiles from memory to memory: single-component
// codestreams of 8- or 16-bit samples (pixel types 64, 65, 128, 129).
// Results as the JPEG calls (rasjpeg.h).
#pragma once

struct ZES_JP2STATE;

int ZES_jp2_compress_init(ZES_JP2STATE** state);
int ZES_jp2_compress_end(ZES_JP2STATE* state);
int ZES_jp2_decompress_init(ZES_JP2STATE** state);
int ZES_jp2_decompress_end(ZES_JP2STATE* state);
// length in: the capacity; out: the codestream's length. quality: 0 to 255
// a quality (0 lossless), -16000 to -1 minus the bit rate times 1000.
int ZES_jp2_compress(ZES_JP2STATE* state, unsigned char* out, long* length,
                     const unsigned char* pixels, int width, int height, int pixel_type,
                     int quality);
// length in: the capacity; out: width * height * bytes per sample.
int ZES_jp2_decompress(ZES_JP2STATE* state, unsigned char* out, long* length,
                       const unsigned char* stream, long stream_length);
