// JPEG 2000 tile coding: not in this build yet; every coding fails.
#include "rasjp2.h"

#include <new>

#include "zel_errors.h"
#include "zelerror.h"

struct ZES_JP2STATE {
    int direction;
};

namespace {

int jp2Init(ZES_JP2STATE** state, int direction) {
    if (state == nullptr)
        return ZE_INVALID_POINTER;
    *state = new (std::nothrow) ZES_JP2STATE{direction};
    return *state == nullptr ? ZE_INTERNAL_NOMEM : 0;
}

int jp2End(ZES_JP2STATE* state, int direction) {
    if (state == nullptr || state->direction != direction)
        return ZE_INVALID_PARAM_VALUE;
    delete state;
    return 0;
}

} // namespace

int ZES_jp2_compress_init(ZES_JP2STATE** s) {
    return jp2Init(s, 0);
}
int ZES_jp2_decompress_init(ZES_JP2STATE** s) {
    return jp2Init(s, 1);
}
int ZES_jp2_compress_end(ZES_JP2STATE* s) {
    return jp2End(s, 0);
}
int ZES_jp2_decompress_end(ZES_JP2STATE* s) {
    return jp2End(s, 1);
}
int ZES_jp2_compress(ZES_JP2STATE*, unsigned char*, long*, const unsigned char*, int, int, int,
                     int) {
    return -1;
}
int ZES_jp2_decompress(ZES_JP2STATE*, unsigned char*, long*, const unsigned char*, long) {
    return -1;
}
