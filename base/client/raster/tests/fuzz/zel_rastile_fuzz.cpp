// libFuzzer harness: arbitrary bytes as a coded raster tile of every coding
// and pixel type (the first two bytes choose them and the tile's side),
// and as an encoded validity bit map.
#include <cstdint>
#include <cstring>
#include <vector>

#include "rasbitmap.h"
#include "rascodec.h"

namespace {

const int kFuzzTypes[] = {8, 32, 64, 65, 128, 129, 256, 257, 258, 512};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static RasterCodec codec(nullptr);
    const int code = data[0] & 7;
    const int type = kFuzzTypes[(data[0] >> 3) % 10];
    const int interleave = (data[0] >> 7) & 1;
    const int side = 1 + data[1] % 64;
    const long n = static_cast<long>(side) * side;
    const ULONG word = raspix::word(type, code, interleave);
    long b = raspix::bitsPerPixel(word);
    if (interleave == 1 && b == 8)
        b = 24;
    const long total = (n * b + 7) / 8 + (n + 7) / 8;
    const int work = RasterCodec::safeZipBufSize(static_cast<int>(total));
    std::vector<unsigned char> out(static_cast<size_t>(total)), area(static_cast<size_t>(work));
    long length = static_cast<long>(size - 2);
    try {
        codec.decode(out.data(), data + 2, length, n, 0, 0, word, area.data(), work);
    } catch (int) {
    }
    _RasterBitMapRec* bm =
        ZES_raster_bitmap_decode(data + 2, static_cast<int>(size - 2), side, side);
    ZES_raster_bitmap_destroy(bm, 1);
    return 0;
}
