// The pixel types that the set calls accept and the public compression
// type of a band's compression code.
#include "zelrasterapi.h"

bool ZES_pixel_type_ok(LONG t) {
    switch (t) {
    case ZE_PIXEL_1BIT:
    case ZE_PIXEL_4BIT:
    case ZE_PIXEL_8BIT_U:
    case ZE_PIXEL_8BIT_S:
    case ZE_PIXEL_16BIT_U:
    case ZE_PIXEL_16BIT_S:
    case ZE_PIXEL_32BIT_U:
    case ZE_PIXEL_32BIT_S:
    case ZE_PIXEL_32BIT_REAL:
    case ZE_PIXEL_64BIT:
        return true;
    default:
        return false;
    }
}

int ZES_compression_type_of_code(ULONG code, LONG* type) {
    // Codes 0-3 are the public types; 4 is another LZ77 coding, 5-7 other
    // JPEG codings.
    static const LONG kTypes[8] = {0, 1, 2, 3, 1, 2, 2, 2};
    if (code > 7)
        return ZE_RASTER_INVALID_COMPRESSION;
    *type = kTypes[code];
    return 0;
}
