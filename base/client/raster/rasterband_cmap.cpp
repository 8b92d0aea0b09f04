// A band's colour map and its byte form: the total length, the type, the
// data type and the number of entries (big-endian 32-bit words), then the
// components in the order the entries hold them, 16-bit ones big-endian.
#include <cstdio>

#include "rasterband_blob.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelrasterapi.h"
#include "zelutil.h"

namespace {
// Turns a colour map into one flat big-endian block and back: a 16-byte head with the entries
// behind it. Both directions take the size of the entries from ZES_colormap_entry_bytes, so they
// agree on the length for the same type, data type and count. The reader hands out two
// allocations, the record and its entries, which ZES_rasterband_colormap_free gives back together.
const size_t kCmHead = 16;
} // namespace

// A type other than RGBA counts as three components and a data type other than SHORT as one byte:
// 256 three-component SHORT entries take 256 * 3 * 2 = 1536 bytes. A count of zero or less gives
// 0.
size_t ZES_colormap_entry_bytes(LONG type, LONG data_type, LONG n) {
    if (n <= 0)
        return 0;
    const size_t components = type == ZE_RASTER_COLORMAP_RGBA ? 4 : 3;
    const size_t width = data_type == ZE_RASTER_COLORMAP_SHORT ? 2 : 1;
    return static_cast<size_t>(n) * components * width;
}

// On success the blob belongs to the caller. Once the arguments are accepted, a failure leaves it
// null and the length 0.
int ZES_rasterband_colormap_serialize(const ZE_RASBAND_COLORMAP* c, unsigned char** blob,
                                      LONG* length) {
    if (c == nullptr || blob == nullptr || length == nullptr || c->entries == nullptr ||
        c->num_entries <= 0)
        return ZE_INVALID_POINTER;
    *blob = nullptr;
    *length = 0;
    const size_t bytes = ZES_colormap_entry_bytes(c->type, c->data_type, c->num_entries);
    // Keeps the total, with the four spare bytes allocated behind it, within a positive signed
    // 32-bit length.
    if (bytes > 0x7fffffff - kCmHead - 4)
        return ZE_INTERNAL_NOMEM;
    auto* b = static_cast<unsigned char*>(ZES_calloc(1, bytes + kCmHead + 4));
    if (b == nullptr)
        return ZE_INTERNAL_NOMEM;
    rasblob::put32(b + 4, static_cast<uint32_t>(c->type));
    rasblob::put32(b + 8, static_cast<uint32_t>(c->data_type));
    rasblob::put32(b + 12, static_cast<uint32_t>(c->num_entries));
    const auto* in = static_cast<const unsigned char*>(c->entries);
    if (c->data_type == ZE_RASTER_COLORMAP_SHORT) {
        for (size_t i = 0; i < bytes; i += 2) {
            uint16_t v;
            // The copy reads a component in host order without asking for alignment; the shifts
            // below then fix the order of its bytes.
            std::memcpy(&v, in + i, 2);
            b[kCmHead + i] = static_cast<unsigned char>(v >> 8);
            b[kCmHead + i + 1] = static_cast<unsigned char>(v);
        }
    } else {
        std::memcpy(b + kCmHead, in, bytes);
    }
    const size_t total = kCmHead + bytes;
    rasblob::put32(b, static_cast<uint32_t>(total));
    *blob = b;
    *length = static_cast<LONG>(total);
    return 0;
}

ZE_RASBAND_COLORMAP* ZES_rasterband_colormap_deserialize(const unsigned char* blob, LONG length) {
    if (blob == nullptr || length < static_cast<LONG>(kCmHead))
        return nullptr;
    const uint32_t total = rasblob::get32(blob);
    const LONG type = static_cast<LONG>(rasblob::get32(blob + 4));
    const LONG data_type = static_cast<LONG>(rasblob::get32(blob + 8));
    const LONG n = static_cast<LONG>(rasblob::get32(blob + 12));
    const size_t bytes = ZES_colormap_entry_bytes(type, data_type, n);
    // The length given must match head and entries to the byte, while the one stored in the blob
    // may be smaller: two three-component byte entries need exactly 16 + 6 = 22.
    if (total > static_cast<uint32_t>(length) || n <= 0 ||
        static_cast<size_t>(length) != kCmHead + bytes) {
        ZES_print_debug(stderr, "ZES_rasterband_colormap_deserialize: invalid length.\n");
        return nullptr;
    }
    auto* c = static_cast<ZE_RASBAND_COLORMAP*>(ZES_calloc(1, sizeof(ZE_RASBAND_COLORMAP)));
    auto* entries = static_cast<unsigned char*>(ZES_malloc(bytes));
    if (c == nullptr || entries == nullptr) {
        ZES_free(c);
        ZES_free(entries);
        return nullptr;
    }
    if (data_type == ZE_RASTER_COLORMAP_SHORT) {
        for (size_t i = 0; i < bytes; i += 2) {
            const uint16_t v =
                static_cast<uint16_t>((blob[kCmHead + i] << 8) | blob[kCmHead + i + 1]);
            std::memcpy(entries + i, &v, 2);
        }
    } else {
        std::memcpy(entries, blob + kCmHead, bytes);
    }
    c->type = type;
    c->data_type = data_type;
    c->num_entries = n;
    c->entries = entries;
    return c;
}

void ZES_rasterband_colormap_free(ZE_RASBAND_COLORMAP* c) {
    if (c == nullptr)
        return;
    ZES_free(c->entries);
    ZES_free(c);
}

// Reads four bytes with no length to check against, so the caller must have at least those.
LONG ZES_rasterband_get_serialized_length(const unsigned char* blob) {
    return blob == nullptr ? 0 : static_cast<LONG>(rasblob::get32(blob));
}
