// Bit sets in 32-bit words.
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelutil.h"

namespace {

int zesBitmapWords(int bits) {
    return static_cast<int>((static_cast<long long>(bits) + 31) / 32);
}

} // namespace

ZES_BITMAP* ZES_Bitmap_Create(int bits, int set) {
    if (bits <= 0)
        return nullptr;
    ZES_BITMAP* b = static_cast<ZES_BITMAP*>(ZES_malloc(sizeof(ZES_BITMAP)));
    if (b == nullptr)
        return nullptr;
    b->bits = bits;
    b->words = zesBitmapWords(bits);
    b->data = static_cast<uint32_t*>(ZES_malloc(sizeof(uint32_t) * static_cast<size_t>(b->words)));
    if (b->data == nullptr) {
        ZES_free(b);
        return nullptr;
    }
    ZES_Bitmap_Clear(b, set);
    return b;
}

void ZES_Bitmap_Clear(ZES_BITMAP* b, int set) {
    if (b == nullptr || b->data == nullptr)
        return;
    std::memset(b->data, set ? 0xff : 0, sizeof(uint32_t) * static_cast<size_t>(b->words));
}

int ZES_Bitmap_Test(const ZES_BITMAP* b, int bit, ZE_ERRLOG* log) {
    if (b == nullptr)
        return 0;
    if (bit < 0 || bit >= b->bits) {
        ZES_print_zelerr(log, 0, "Bitmap range exceeded: testing bit %d out of %d\n", bit, b->bits);
        return 0;
    }
    return (b->data[bit / 32] >> (bit % 32)) & 1u;
}

int ZES_Bitmap_Set(ZES_BITMAP* b, int bit, int value) {
    if (b == nullptr || bit < 0 || bit >= b->bits)
        return -1;
    uint32_t mask = 1u << (bit % 32);
    if (value)
        b->data[bit / 32] |= mask;
    else
        b->data[bit / 32] &= ~mask;
    return 0;
}

int ZES_Bitmap_MaxBits(const ZES_BITMAP* b) {
    return b == nullptr ? 0 : b->bits;
}

int ZES_Bitmap_Scan(const ZES_BITMAP* b, int start, int value) {
    if (b == nullptr || start < 0 || start >= b->bits)
        return -1;
    const uint32_t skip = value ? 0u : 0xffffffffu;
    int word = start / 32;
    // The rest of the first word, bit by bit.
    for (int bit = start % 32; bit < 32; ++bit) {
        if (((b->data[word] >> bit) & 1u) == (value ? 1u : 0u)) {
            int found = word * 32 + bit;
            return found < b->bits ? found : -1;
        }
    }
    for (++word; word < b->words; ++word) {
        if (b->data[word] == skip)
            continue;
        uint32_t w = value ? b->data[word] : ~b->data[word];
        int found = word * 32 + __builtin_ctz(w);
        return found < b->bits ? found : -1;
    }
    return -1;
}

int ZES_Bitmap_ReSize(ZES_BITMAP* b, int bits, int value) {
    if (b == nullptr)
        return ZE_INVALID_POINTER;
    if (bits < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (bits == 0) {
        ZES_Bitmap_Destroy(b);
        return 0;
    }
    int words = zesBitmapWords(bits);
    if (words != b->words) {
        uint32_t* data = static_cast<uint32_t*>(
            ZES_realloc(b->data, sizeof(uint32_t) * static_cast<size_t>(words)));
        if (data == nullptr)
            return ZE_OUT_OF_CLMEM;
        b->data = data;
    }
    int old_bits = b->bits;
    int old_words = b->words;
    b->bits = bits;
    b->words = words;
    if (bits > old_bits) {
        // The bits above the old count in the old last word, then whole words.
        for (int bit = old_bits; bit < old_words * 32 && bit < bits; ++bit)
            ZES_Bitmap_Set(b, bit, value);
        for (int w = old_words; w < words; ++w)
            b->data[w] = value ? 0xffffffffu : 0u;
    }
    return 0;
}

void ZES_Bitmap_Destroy(ZES_BITMAP* b) {
    if (b == nullptr)
        return;
    ZES_free(b->data);
    ZES_free(b);
}
