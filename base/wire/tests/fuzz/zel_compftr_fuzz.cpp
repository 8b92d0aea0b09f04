// A compressed feature buffer from a hostile peer: uncompression and the
// queries on the buffer must refuse what does not hold together, never read
// past the buffer or allocate by a count the bytes cannot hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zelshape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 1 << 16)
        return 0;
    ZE_SHAPE s = nullptr;
    if (ZES_shape_create(nullptr, &s) != 0)
        return 0;
    // First bytes: the point count beside the buffer, and what the receiver has.
    s->numofpts = data[0] | (data[1] << 8);
    s->entity = static_cast<SHORT>((data[2] & 1) ? ZE_AREA_SHAPE : ZE_LINE_SHAPE);
    if (data[2] & 2)
        ZES_anno_create(&s->anno);
    if (data[2] & 4)
        ZES_cad_create(&s->cad);
    size_t n = size - 3;
    if (n > 0 && ZES_comp_feature_alloc_by_size(s, 0, static_cast<LONG>(n)) == 0) {
        std::memcpy(s->comp, data + 3, n);
        // The buffer exactly as long as the bytes, or with its room past
        // them full of bytes that would continue a value.
        if (data[2] & 16)
            std::memset(s->comp + n, 0xff, static_cast<size_t>(s->comp_size) - n);
        else
            s->comp_size = static_cast<LONG>(n);
        const unsigned char* at = nullptr;
        LONG len = 0;
        ZES_get_compressed_anno_cad(s, &at, &len);
        ZES_get_cad_buffer(s, &at, &len);
        ZES_get_compressed_buffer_size(s);
        ZES_feature_uncompress((data[2] & 8) ? 1 : 0, s, nullptr);
    }
    ZES_shape_free(s);
    return 0;
}
