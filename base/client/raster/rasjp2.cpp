// JPEG 2000 tile coding: the states over the codestream coder of the
// platform (libjp2codec).
#include "rasjp2.h"

#include <cstdio>
#include <new>

#include "jp2codec.h"
#include "zel_errors.h"
#include "zelerror.h"

// Codes tiles to and from JPEG 2000 in memory, through a state made for one direction. The init
// calls make a state and mark its direction; the coding and end calls refuse a state of the other
// direction, and the matching end call frees it. Each coding call points the state's target or
// source at the caller's memory anew, so one state can serve many tiles. The caller's length is
// changed only on success.
struct ZES_JP2STATE {
    int direction; // 0 compressing, 1 decompressing
    JP2Encoder encoder;
    kdu_memory_target target;
    JP2Decoder decoder;
    kdu_memory_source source;
};

namespace {

enum { kJp2Compress = 0, kJp2Decompress = 1 };

int jp2Init(ZES_JP2STATE** state, int direction) {
    if (state == nullptr)
        return ZE_INVALID_POINTER;
    *state = new (std::nothrow) ZES_JP2STATE;
    // On this path the caller's pointer has already been set to null.
    if (*state == nullptr)
        return ZE_INTERNAL_NOMEM;
    (*state)->direction = direction;
    return 0;
}

int jp2End(ZES_JP2STATE* state, int direction) {
    if (state == nullptr || state->direction != direction)
        return ZE_INVALID_PARAM_VALUE;
    delete state;
    return 0;
}

} // namespace

int ZES_jp2_compress_init(ZES_JP2STATE** s) {
    return jp2Init(s, kJp2Compress);
}
int ZES_jp2_decompress_init(ZES_JP2STATE** s) {
    return jp2Init(s, kJp2Decompress);
}
int ZES_jp2_compress_end(ZES_JP2STATE* s) {
    return jp2End(s, kJp2Compress);
}
int ZES_jp2_decompress_end(ZES_JP2STATE* s) {
    return jp2End(s, kJp2Decompress);
}

int ZES_jp2_compress(ZES_JP2STATE* state, unsigned char* out, long* length,
                     const unsigned char* pixels, int width, int height, int pixel_type,
                     int quality) {
    if (state == nullptr || state->direction != kJp2Compress || out == nullptr ||
        length == nullptr || *length <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (quality < -16000 || quality > 255)
        return ZE_INVALID_PARAM_VALUE;
    state->target.reset(out, static_cast<size_t>(*length));
    const bool rate = quality < 0;
    // A negative quality is a bit rate: -1500 is passed on as 1500 with rate true. Otherwise 0 to
    // 255 is stretched to 16 bits, so 128 becomes 32896 and 255 becomes 65535.
    const int passed = rate ? -quality : quality * 257;
    if (!state->encoder.compress(state->target, pixels, width, height, pixel_type, passed, rate)) {
        std::fputs("Error: Unable to encode the data source.\n", stderr);
        return -1;
    }
    *length = static_cast<long>(state->target.written);
    return 0;
}

int ZES_jp2_decompress(ZES_JP2STATE* state, unsigned char* out, long* length,
                       const unsigned char* stream, long stream_length) {
    // A capacity of zero is let through here, while compressing needs at least one byte of room.
    if (state == nullptr || state->direction != kJp2Decompress || out == nullptr ||
        length == nullptr || *length < 0 || stream == nullptr || stream_length <= 0)
        return ZE_INVALID_PARAM_VALUE;
    state->source.reset(stream, static_cast<size_t>(stream_length));
    size_t n = 0;
    if (!state->decoder.decompress(state->source, out, static_cast<size_t>(*length), &n)) {
        std::fputs("Error: Unable to decode the data source.\n", stderr);
        return -1;
    }
    *length = static_cast<long>(n);
    return 0;
}
