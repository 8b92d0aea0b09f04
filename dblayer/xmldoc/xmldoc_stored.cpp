// The stored form of XML documents (xmldoc_stored.h).

#include "xmldoc_stored.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "zelalloc.h"
#include "zelrow.h"
#include "zelshape.h"

namespace {

enum {
    kPrefixBytes = 8,
    kUncompressed = 0x02,
    kNoMemory = -12,
    kInvalidPointer = -65,
    kParseError = -340
};

} // namespace

// ---- The stored form ---------------------------------------------------------------------

// The prefix's length is the engine's varLONG (six bits with the sign, then
// seven a byte), within its five bytes; the rest of the prefix is zero.
void db_xml_write_prefix(LONG length, unsigned char* prefix) {
    // The whole prefix is cleared first because a short length fills fewer than five bytes, and
    // db_xml_hand_out later sets a flag in byte 5, which the length never reaches.
    std::memset(prefix, 0, kPrefixBytes);
    ZES_encode_varLONG(length, prefix);
}

int db_xml_prefix_length(const unsigned char* prefix, LONG* length) {
    if (prefix == nullptr || length == nullptr)
        return -1;
    // The end bound keeps the decoder inside the five length bytes even when the data is damaged;
    // its null result becomes -1.
    return ZES_decode_varLONG_bounded(prefix, prefix + 5, length) != nullptr ? 0 : -1;
}

int db_xml_stored_form(int32_t xflags, const unsigned char* document, LONG length,
                       unsigned char** out, LONG* out_length) {
    if (out == nullptr || out_length == nullptr || length < 0 ||
        (document == nullptr && length > 0))
        return kInvalidPointer;
    *out = nullptr;
    *out_length = 0;
    if (xflags & kUncompressed) {
        *out = static_cast<unsigned char*>(ZES_malloc(size_t(length) + 1));
        if (*out == nullptr)
            return kNoMemory;
        if (length > 0)
            std::memcpy(*out, document, size_t(length));
        *out_length = length;
        return 0;
    }
    const uLong bound = compressBound(static_cast<uLong>(length));
    // The output room is the larger of two estimates, plus the prefix. For 1000 bytes the second
    // is 1013 * 1.01, cut to 1023, so at least 1031 bytes are allocated.
    const size_t room =
        kPrefixBytes + std::max<size_t>(bound, static_cast<size_t>((length + 13) * 1.01));
    auto* buf = static_cast<unsigned char*>(ZES_malloc(room));
    if (buf == nullptr)
        return kNoMemory;
    db_xml_write_prefix(length, buf);
    uLongf written = static_cast<uLongf>(room - kPrefixBytes);
    // An empty document may come with a null pointer; zlib then gets this byte's address with
    // length 0.
    static const unsigned char kNothing[1] = {0};
    if (compress2(buf + kPrefixBytes, &written, document != nullptr ? document : kNothing,
                  static_cast<uLong>(length), Z_DEFAULT_COMPRESSION) != Z_OK) {
        ZES_free(buf);
        return kNoMemory;
    }
    *out = buf;
    *out_length = static_cast<LONG>(kPrefixBytes + written);
    return 0;
}

int db_xml_inflate(const unsigned char* stored, LONG stored_length, unsigned char** out,
                   LONG* out_length) {
    if (stored == nullptr || out == nullptr || out_length == nullptr)
        return kInvalidPointer;
    *out = nullptr;
    *out_length = 0;
    LONG length = 0;
    // The size test must come first: the prefix is read only once eight bytes are known to be
    // there.
    if (stored_length < kPrefixBytes || db_xml_prefix_length(stored, &length) != 0 || length < 0)
        return kParseError;
    auto* buf = static_cast<unsigned char*>(ZES_malloc(size_t(length) + 1));
    if (buf == nullptr)
        return kNoMemory;
    // On entry this is the buffer's capacity, on return the number of bytes produced.
    uLongf got = static_cast<uLongf>(length);
    const int z = uncompress(buf, &got, stored + kPrefixBytes,
                             static_cast<uLong>(stored_length - kPrefixBytes));
    // Both tests are needed. A stream longer than the prefix says fails in zlib, while a shorter
    // one succeeds: with a prefix of 100 and 90 bytes inflated, got is 90 and the result is -340.
    if (z != Z_OK || got != static_cast<uLongf>(length)) {
        ZES_free(buf);
        return kParseError;
    }
    *out = buf;
    *out_length = length;
    return 0;
}

int db_xml_hand_out(ZE_XMLDOC* out, const unsigned char* document, LONG length) {
    const LONG need = length + 8;
    if (out->capacity < need || out->data == nullptr) {
        auto* grown = static_cast<unsigned char*>(out->capacity > 0 && out->data != nullptr
                                                      ? ZES_realloc(out->data, size_t(need))
                                                      : ZES_malloc(size_t(need)));
        // A failed ZES_realloc leaves the old block alone, and data and capacity change only after
        // this test, so the value stays usable.
        if (grown == nullptr)
            return -12;
        out->data = grown;
        out->capacity = need;
    }
    db_xml_write_prefix(length, out->data);
    // This must follow db_xml_write_prefix, which zeroes the byte.
    out->data[5] |= 0x02;
    if (length > 0)
        std::memcpy(out->data + 8, document, size_t(length));
    // The length leaves out the prefix: a 100-byte document needs a capacity of 108 but reports
    // 100.
    out->length = length;
    return 0;
}
