/*
 * Swaps byte order within each item: with itemSize 2, 01 02 03 04 becomes 02 01 04 03.
 */
#include "shpbytes.h"

#include <algorithm>

void swapBytes(void* data, int itemSize, int count) {
    if (!data || itemSize <= 1 || count <= 0)
        return;
    unsigned char* p = static_cast<unsigned char*>(data);
    for (int i = 0; i < count; ++i, p += itemSize)
        std::reverse(p, p + itemSize);
}
