// The value coders of export files: numbers, dates, envelopes, UUIDs,
// texts in their three forms (code page or SCSU, national, fixed), blocks
// and large objects.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpgcnv.h"
#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zelwstr.h"
#include "zlxcodec.h"
#include "zlxcodes.h"

namespace {

// Moves single values between memory and a volume's XDR stream, writing or reading according to
// the stream's mode. Variable-length values travel as a count followed by that many bytes; readers
// gather text in the volume's shared read_buffer, which the next such value overwrites, and blocks
// in the caller's buffer. The volume's release code picks the text form, so it has to be set
// before text is coded. Number, date, envelope and UUID coders return nonzero on success; the
// text, block and large object coders return 0 on success and an error code otherwise.
const WCHAR kEmpty[1] = {0};
// Blocks are read in pieces of at most this many bytes, and their buffers
// grow only as the bytes really arrive: a count beyond the file costs no
// more than the file holds.
const LONG kPiece = 1 << 20;

XDRBUF* zcStream(ZLXVOLINFO* v) {
    return v != nullptr ? v->stream : nullptr;
}
// Yields null when the volume has no options attached; v itself must not be null here.
ZEW_STRCNV* zcConv(ZLXVOLINFO* v) {
    return v->options != nullptr ? v->options->strconv : nullptr;
}
// Nothing in the stream marks which text form was used: a block is only a count and its bytes.
// Writer and reader therefore have to reach the same answer here, from the same release code.
bool zcScsu(ZLXVOLINFO* v) {
    return v->version.release_code >= 92000;
}
bool zcEncoding(ZLXVOLINFO* v) {
    return XDRBUF_is_encode(zcStream(v)) != 0;
}
bool zcDecoding(ZLXVOLINFO* v) {
    return XDRBUF_is_decode(zcStream(v)) != 0;
}
// Rounds up to the four-byte unit of XDR, so 5 becomes 8 and 8 stays 8. The addition needs n to be
// at most INT32_MAX - 3.
LONG zcPad(LONG n) {
    return (n + 3) & ~3;
}

} // namespace

// Fills *data with length bytes from the stream, enlarging it piece by piece. The buffer must be
// null or a block ZES_realloc accepts, and *capacity must be its real size. Both are updated
// together after each growth, so even on failure they describe the same block and the caller still
// owns it. The result has no terminator and no spare byte for one.
int S_ZLXVOL_read_growing(ZLXVOLINFO* v, char** data, LONG* capacity, LONG length) {
    // The margin of 8 keeps the padded length, and the small additions callers make to it, within
    // 32 bits.
    if (length < 0 || length > INT32_MAX - 8)
        return ZLX_E_FAILURE;
    LONG done = 0;
    // Guarantees a non-null buffer even for length 0, where the loop below does not run.
    if (*data == nullptr || *capacity < 4) {
        char* grown = static_cast<char*>(ZES_realloc(*data, 4));
        if (grown == nullptr)
            return ZLX_E_NOMEM;
        *data = grown;
        *capacity = 4;
    }
    while (done < length) {
        // The piece size is a multiple of four, so just the last piece can carry XDR padding, and
        // reading in pieces leaves the stream where one large read would.
        LONG piece = std::min(length - done, kPiece);
        LONG need = done + zcPad(piece);
        if (*capacity < need) {
            // Doubles the capacity but stops at the padded total. With length 3000000 and an empty
            // buffer, the capacity goes 4, 1048576, 2097152, 3000000: the last step would double
            // to 4194304 but is held to the total.
            LONG want = std::max(need, std::min(zcPad(length), *capacity * 2));
            char* grown = static_cast<char*>(ZES_realloc(*data, static_cast<size_t>(want)));
            if (grown == nullptr)
                return ZLX_E_NOMEM;
            *data = grown;
            *capacity = want;
        }
        if (XDRBUF_opaque(zcStream(v), *data + done, piece) == 0)
            return ZLX_E_FAILURE;
        done += piece;
    }
    return 0;
}

namespace {

// Reads a block into the volume object's read buffer (grown to count + 4).
int zcReadBlockToScratch(ZLXVOLINFO* v, LONG limit, LONG* count) {
    *count = 0;
    LONG n = 0;
    if (XDRBUF_long(zcStream(v), &n) == 0)
        return ZLX_E_FAILURE;
    // A zero or negative count is an empty block, reported as success with *count left at 0.
    if (n <= 0)
        return 0;
    // A negative limit means that no limit applies; large object text is read that way.
    if (limit >= 0 && n > limit)
        return ZLX_E_FAILURE;
    LONG cap = v->read_buffer_size;
    int rc = S_ZLXVOL_read_growing(v, &v->read_buffer, &cap, n);
    // Stored before rc is tested, because the buffer may have grown before a later piece failed,
    // and the recorded size must match it.
    v->read_buffer_size = cap;
    if (rc != 0)
        return rc;
    // The growing read reserves just the padded bytes: a block of 4 may leave a capacity of 4, and
    // the terminator at index 4 needs more. The resize must keep the bytes already read.
    if (S_ZLXVOL_resize_readbuff(v, n + 4) != 0)
        return ZLX_E_NOMEM;
    v->read_buffer[n] = '\0';
    *count = n;
    return 0;
}

// A negative length is written as 0, and an empty block is the count alone, which is what the
// readers expect when they stop at a count of 0.
int zcWriteBlock(ZLXVOLINFO* v, const char* data, LONG length) {
    LONG n = length > 0 ? length : 0;
    if (XDRBUF_long(zcStream(v), &n) == 0)
        return ZLX_E_FAILURE;
    if (n > 0 && XDRBUF_opaque(zcStream(v), const_cast<char*>(data), n) == 0)
        return ZLX_E_FAILURE;
    return 0;
}

int zcWriteScsu(ZLXVOLINFO* v, const WCHAR* text, int units) {
    int len = 0, rc = 0;
    // The result is written out before the converter is used again, and is not released here.
    const char* c = ZEW_wstrncompress(zcConv(v), nullptr, &len, text, units, &rc);
    if (rc != 0)
        return rc;
    if (c == nullptr)
        return ZLX_E_NOMEM;
    return zcWriteBlock(v, c, len);
}

// A negative max means the whole text; otherwise the text is cut, so 10 units with max 4 give 4.
int zcUnits(const WCHAR* text, int max) {
    int n = static_cast<int>(ZES_wstrlen(text));
    return max >= 0 && n > max ? max : n;
}

// The target needs room for max + 1 units. With units 10 and max 4, four units are copied and
// out[4] becomes the terminator; a zero or negative count leaves an empty text.
void zcKeep(WCHAR* out, const WCHAR* from, int units, int max) {
    int n = std::min(units, max);
    if (n > 0 && from != nullptr)
        std::memcpy(out, from, sizeof(WCHAR) * static_cast<size_t>(n));
    out[n > 0 ? n : 0] = 0;
}

// Reads an SCSU block into out (at most max units and the terminator).
int zcReadScsu(ZLXVOLINFO* v, WCHAR* out, int max, LONG limit) {
    // Cleared first, so that an empty block or a failed read leaves an empty text rather than the
    // old one.
    out[0] = 0;
    LONG count = 0;
    int rc = zcReadBlockToScratch(v, limit, &count);
    if (rc != 0 || count == 0)
        return rc;
    int units = 0;
    const WCHAR* w = ZEW_wstrndecompress(zcConv(v), nullptr, &units, v->read_buffer, count, &rc);
    if (rc != 0)
        return rc;
    zcKeep(out, w, units, max);
    return 0;
}

// The longest text a TEXT(max) may carry in the file.
LONG zcTextLimit(int max) {
    // Computed in 64 bits, since eight times a large column size overflows 32. A TEXT(255) may
    // take 2048 bytes; a size of 300000000 would give about 2.4 billion and is held to INT32_MAX -
    // 16, which leaves room for the extra bytes added when the buffer is sized.
    int64_t limit = 8 * static_cast<int64_t>(max < 0 ? 0 : max) + 8;
    return limit > INT32_MAX - 16 ? INT32_MAX - 16 : static_cast<LONG>(limit);
}

} // namespace

// Without an options object or an open volume this and its decode counterpart both answer 0, so a
// 0 here does not imply reading.
int ZES_zlxfile_XDR_is_encode(ZE_ZLXINFO* o) {
    return o != nullptr && o->vol != nullptr && XDRBUF_is_encode(o->vol->stream) ? 1 : 0;
}
int ZES_zlxfile_XDR_is_decode(ZE_ZLXINFO* o) {
    return o != nullptr && o->vol != nullptr && XDRBUF_is_decode(o->vol->stream) ? 1 : 0;
}

int ZLXVOL_xdr_long(ZLXVOLINFO* v, LONG* value) {
    return XDRBUF_long(zcStream(v), value);
}

// The same loop writes or reads, so the order of the nine fields is the file layout. A failure
// part way through a read leaves the earlier fields already overwritten.
int ZLXVOL_xdr_DATE(ZLXVOLINFO* v, struct tm* d) {
    if (d == nullptr)
        return 0;
    int* fields[9] = {&d->tm_sec,  &d->tm_min,  &d->tm_hour, &d->tm_mday, &d->tm_mon,
                      &d->tm_year, &d->tm_wday, &d->tm_yday, &d->tm_isdst};
    for (int* f : fields)
        if (XDRBUF_int(zcStream(v), f) == 0)
            return 0;
    return 1;
}

// tm_isdst is not looked at. Such a date has day 0 and fails S_ZLX_date_in_range, so a caller that
// accepts null dates has to test for them first.
bool S_ZLX_date_is_null(const struct tm* d) {
    return d->tm_sec == 0 && d->tm_min == 0 && d->tm_hour == 0 && d->tm_mday == 0 &&
           d->tm_mon == 0 && d->tm_year == 0 && d->tm_wday == 0 && d->tm_yday == 0;
}

// Checks each field by itself, not the combination: 31 February passes. tm_year counts from 1900,
// so the bounds are the years -4712 and 9999; second 60 and day-of-year 365 allow for leap seconds
// and leap years.
bool S_ZLX_date_in_range(const struct tm* d) {
    struct Range {
        int value, low, high;
    } const fields[] = {{d->tm_sec, 0, 60},  {d->tm_min, 0, 59},  {d->tm_hour, 0, 23},
                        {d->tm_mday, 1, 31}, {d->tm_mon, 0, 11},  {d->tm_year, -6612, 8099},
                        {d->tm_wday, 0, 6},  {d->tm_yday, 0, 365}};
    for (const Range& f : fields)
        if (f.value < f.low || f.value > f.high)
            return false;
    return true;
}

int ZLXVOL_xdr_ZE_ENVELOPE(ZLXVOLINFO* v, ZE_ENVELOPE* e) {
    if (e == nullptr)
        return 0;
    // The order of the four corners is the file layout; the first failure stops the chain, and a
    // read may then have changed some of them.
    return XDRBUF_double(zcStream(v), &e->minx) && XDRBUF_double(zcStream(v), &e->miny) &&
                   XDRBUF_double(zcStream(v), &e->maxx) && XDRBUF_double(zcStream(v), &e->maxy)
               ? 1
               : 0;
}

// The text has a fixed size and goes without a count. When reading, uuid needs room for
// ZLX_UUID_CHARS + 1 units.
int ZLXVOL_xdr_UUID(ZLXVOLINFO* v, WCHAR* uuid) {
    if (uuid == nullptr || zcStream(v) == nullptr)
        return 0;
    char bytes[ZLX_UUID_CHARS + 2] = {};
    if (zcEncoding(v)) {
        // A shorter text is followed by the zero bytes the array starts with; a unit beyond ASCII
        // becomes a question mark.
        for (int i = 0; i < ZLX_UUID_CHARS && uuid[i] != 0; ++i)
            bytes[i] = uuid[i] < 0x80 ? static_cast<char>(uuid[i]) : '?';
        return XDRBUF_opaque(zcStream(v), bytes, ZLX_UUID_CHARS);
    }
    if (XDRBUF_opaque(zcStream(v), bytes, ZLX_UUID_CHARS) == 0)
        return 0;
    for (int i = 0; i < ZLX_UUID_CHARS; ++i)
        uuid[i] = static_cast<unsigned char>(bytes[i]);
    uuid[ZLX_UUID_CHARS] = 0;
    return 1;
}

// Turns the stream's nonzero-on-success result into the 0-on-success convention of the text
// coders.
int ZLXVOL_xdr_string(ZLXVOLINFO* v, char** text, int capacity) {
    return XDRBUF_string(zcStream(v), text, capacity) != 0 ? 0 : ZLX_E_FAILURE;
}

int ZLXVOL_xdr_write_STRING(ZLXVOLINFO* v, const WCHAR* text, int max) {
    if (v == nullptr || !zcEncoding(v))
        return ZLX_E_FAILURE;
    if (text == nullptr)
        text = kEmpty;
    // The compressed form is cut to max units, unlike the code page form below.
    if (zcScsu(v))
        return zcWriteScsu(v, text, zcUnits(text, max));
    // The whole text in the code page, not cut to max.
    int len = 0, rc = 0;
    char* a = ZEW_awstrcpy(zcConv(v), nullptr, &len, text, &rc);
    if (rc != 0)
        return rc;
    if (a == nullptr)
        return ZLX_E_NOMEM;
    return XDRBUF_string(zcStream(v), &a, len) != 0 ? 0 : ZLX_E_FAILURE;
}

// text needs room for max + 1 units. Longer texts are cut to max without an error, but a byte
// count above zcTextLimit(max) fails before any of its bytes are read.
int ZLXVOL_xdr_read_STRING(ZLXVOLINFO* v, WCHAR* text, int max) {
    if (v == nullptr || !zcDecoding(v))
        return ZLX_E_FAILURE;
    if (text == nullptr || max < 0)
        return ZLX_E_POINTER;
    text[0] = 0;
    if (zcScsu(v))
        return zcReadScsu(v, text, max, zcTextLimit(max));
    // The length first: the buffer grows with the bytes that arrive, never
    // to the limit a column size in the file allows.
    LONG limit = zcTextLimit(max);
    ULONG count = 0;
    if (XDRBUF_u_long(zcStream(v), &count) == 0)
        return ZLX_E_FAILURE;
    if (count > static_cast<ULONG>(limit)) {
        std::fprintf(stderr, "XDRBUF_rd_string: %d > %d\n", static_cast<int>(count),
                     static_cast<int>(limit));
        return ZLX_E_FAILURE;
    }
    LONG cap = v->read_buffer_size;
    int grown = S_ZLXVOL_read_growing(v, &v->read_buffer, &cap, static_cast<LONG>(count));
    v->read_buffer_size = cap;
    if (grown != 0)
        return grown;
    if (S_ZLXVOL_resize_readbuff(v, static_cast<int>(count) + 4) != 0)
        return ZLX_E_NOMEM;
    char* p = v->read_buffer;
    p[count] = '\0';
    // A zero byte inside the data ends the text, so the converted length may be less than the
    // count in the file.
    int len = static_cast<int>(std::strlen(p));
    if (len == 0)
        return 0;
    int units = 0, rc = 0;
    const WCHAR* w = ZEW_wastrncpy(zcConv(v), nullptr, &units, p, len, &rc);
    if (rc != 0)
        return rc;
    zcKeep(text, w, units, max);
    return 0;
}

// A null volume falls through to the reader, which returns ZLX_E_FAILURE for it.
int ZLXVOL_xdr_STRING(ZLXVOLINFO* v, WCHAR* text, int max) {
    if (v != nullptr && zcEncoding(v))
        return ZLXVOL_xdr_write_STRING(v, text, max);
    return ZLXVOL_xdr_read_STRING(v, text, max);
}

// National text is compressed at any release code, so no version test is made here or in its
// reader.
int ZLXVOL_xdr_write_NSTRING(ZLXVOLINFO* v, const WCHAR* text, int max) {
    if (v == nullptr || !zcEncoding(v))
        return ZLX_E_FAILURE;
    if (text == nullptr)
        text = kEmpty;
    return zcWriteScsu(v, text, zcUnits(text, max));
}

int ZLXVOL_xdr_read_NSTRING(ZLXVOLINFO* v, WCHAR* text, int max) {
    if (v == nullptr || !zcDecoding(v))
        return ZLX_E_FAILURE;
    if (text == nullptr || max < 0)
        return ZLX_E_POINTER;
    return zcReadScsu(v, text, max, zcTextLimit(max));
}

int ZLXVOL_xdr_NSTRING(ZLXVOLINFO* v, WCHAR* text, int max) {
    if (v != nullptr && zcEncoding(v))
        return ZLXVOL_xdr_write_NSTRING(v, text, max);
    return ZLXVOL_xdr_read_NSTRING(v, text, max);
}

// Codes a field of exactly n units. The array carries no terminator: writing stops at a zero unit
// or after n, and reading fills unused units with zero without touching text[n].
int ZLXVOL_xdr_fix_len_STRING(ZLXVOLINFO* v, WCHAR* text, int n) {
    if (v == nullptr || zcStream(v) == nullptr || text == nullptr || n <= 0)
        return v == nullptr || zcStream(v) == nullptr ? ZLX_E_FAILURE : ZLX_E_POINTER;
    bool wide = zcScsu(v);
    // Wide fields take two bytes a unit, low byte first. With n = 4 the text "AB" gives count 8
    // and the bytes 41 00 42 00 00 00 00 00; in the code page form the count is 4.
    LONG expected = wide ? 2 * n : n;
    if (zcEncoding(v)) {
        if (S_ZLXVOL_resize_readbuff(v, expected + 4) != 0)
            return ZLX_E_NOMEM;
        char* out = v->read_buffer;
        // The zeros are the padding of a short text; without them, bytes of an earlier value would
        // reach the file.
        std::memset(out, 0, static_cast<size_t>(expected));
        int units = 0;
        while (units < n && text[units] != 0)
            ++units;
        if (wide) {
            for (int i = 0; i < units; ++i) {
                out[2 * i] = static_cast<char>(text[i] & 0xff);
                out[2 * i + 1] = static_cast<char>(text[i] >> 8);
            }
        } else if (units > 0) {
            int len = 0, rc = 0;
            const char* a = ZEW_awstrncpy(zcConv(v), nullptr, &len, text, units, &rc);
            if (rc != 0)
                return rc;
            // A code page may need several bytes for a unit, so the converted text can exceed the
            // field and is cut to its size.
            std::memcpy(out, a, static_cast<size_t>(std::min<LONG>(len, expected)));
        }
        ULONG count = static_cast<ULONG>(expected);
        if (XDRBUF_u_long(zcStream(v), &count) == 0 ||
            XDRBUF_opaque(zcStream(v), out, expected) == 0)
            return ZLX_E_FAILURE;
        return 0;
    }
    ULONG count = 0;
    if (XDRBUF_u_long(zcStream(v), &count) == 0)
        return ZLX_E_FAILURE;
    // A different length is reported but accepted: the bytes really present are read, and the
    // field is cut or filled to n units below.
    if (count != static_cast<ULONG>(expected) && v->verbose)
        std::fprintf(v->messages != nullptr ? v->messages : stderr,
                     "xdr_nCHAR: read %d out of %d bytes.\n", static_cast<int>(count),
                     static_cast<int>(expected));
    if (count > static_cast<ULONG>(zcTextLimit(n)))
        return ZLX_E_FAILURE;
    LONG len = static_cast<LONG>(count);
    if (S_ZLXVOL_resize_readbuff(v, len + 8) != 0)
        return ZLX_E_NOMEM;
    char* in = v->read_buffer;
    if (len > 0 && XDRBUF_opaque(zcStream(v), in, len) == 0)
        return ZLX_E_FAILURE;
    int kept = 0;
    if (wide) {
        // Halving drops an odd last byte; units beyond n are read from the stream but not kept.
        int units = std::min<int>(len / 2, n);
        // The bytes are widened unsigned: E9 00 must give 0x00E9, while a signed low byte would
        // set all the upper bits.
        for (int i = 0; i < units; ++i)
            text[i] = static_cast<WCHAR>(static_cast<unsigned char>(in[2 * i]) |
                                         (static_cast<unsigned char>(in[2 * i + 1]) << 8));
        kept = units;
    } else {
        // The field need not contain a zero byte, so the search is bounded by the bytes read.
        int bytes = static_cast<int>(strnlen(in, static_cast<size_t>(len)));
        if (bytes > 0) {
            int units = 0, rc = 0;
            const WCHAR* w = ZEW_wastrncpy(zcConv(v), nullptr, &units, in, bytes, &rc);
            if (rc != 0)
                return rc;
            kept = std::min(units, n);
            std::memcpy(text, w, sizeof(WCHAR) * static_cast<size_t>(kept));
        }
    }
    for (int i = kept; i < n; ++i)
        text[i] = 0;
    return 0;
}

int ZLXVOL_xdr_write_OPAQUE(ZLXVOLINFO* v, const char* data, LONG length) {
    if (v == nullptr || !zcEncoding(v) || (length > 0 && data == nullptr))
        return ZLX_E_FAILURE;
    return zcWriteBlock(v, data, length);
}

// Reads into a buffer the caller keeps and releases. *data may move, and may have grown even when
// the call fails; *length is then 0. An empty block leaves the buffer as it was, possibly null.
int ZLXVOL_xdr_read_OPAQUE(ZLXVOLINFO* v, char** data, LONG* capacity, LONG* length) {
    if (v == nullptr || !zcDecoding(v))
        return ZLX_E_FAILURE;
    if (data == nullptr || capacity == nullptr || length == nullptr)
        return ZLX_E_POINTER;
    *length = 0;
    LONG n = 0;
    if (XDRBUF_long(zcStream(v), &n) == 0)
        return ZLX_E_FAILURE;
    if (n <= 0)
        return 0;
    int rc = S_ZLXVOL_read_growing(v, data, capacity, n);
    if (rc == 0)
        *length = n;
    return rc;
}

int ZLXVOL_xdr_write_BLOB(ZLXVOLINFO* v, const ZE_BLOB_INFO* blob) {
    if (blob == nullptr)
        return ZLX_E_POINTER;
    return ZLXVOL_xdr_write_OPAQUE(v, blob->blob_buffer, blob->blob_length);
}

int ZLXVOL_xdr_read_BLOB(ZLXVOLINFO* v, ZE_BLOB_INFO* blob) {
    if (blob == nullptr)
        return ZLX_E_POINTER;
    // The structure does not record how large its buffer is, so it starts as 0 and the existing
    // block is resized from the smallest size upward.
    LONG capacity = 0, length = 0;
    char* data = blob->blob_buffer;
    int rc = ZLXVOL_xdr_read_OPAQUE(v, &data, &capacity, &length);
    // Stored on failure too, since reallocation may have moved the block and the old pointer would
    // dangle.
    blob->blob_buffer = data;
    blob->blob_length = rc == 0 ? length : 0;
    return rc;
}

namespace {

// The text of a character large object as it is written: in the code page
// below release code 92000, compressed from it.
int zcWriteLobText(ZLXVOLINFO* v, const WCHAR* text, LONG units, bool national) {
    if (v == nullptr || !zcEncoding(v))
        return ZLX_E_FAILURE;
    if (units <= 0 || text == nullptr)
        return zcWriteBlock(v, nullptr, 0);
    if (national || zcScsu(v))
        return zcWriteScsu(v, text, units);
    int len = 0, rc = 0;
    const char* a = ZEW_awstrncpy(zcConv(v), nullptr, &len, text, units, &rc);
    if (rc != 0)
        return rc;
    return zcWriteBlock(v, a, len);
}

// Replaces *buffer with the converted text plus a terminator; *bytes counts two per unit, without
// the terminator. An empty object yields a one-unit empty text and 0. On an error return *buffer
// and *bytes are unchanged.
int zcReadLobText(ZLXVOLINFO* v, WCHAR** buffer, LONG* bytes, bool national) {
    if (v == nullptr || !zcDecoding(v))
        return ZLX_E_FAILURE;
    LONG count = 0;
    int rc = zcReadBlockToScratch(v, -1, &count);
    if (rc != 0)
        return rc;
    int units = 0;
    const WCHAR* w = kEmpty;
    if (count > 0) {
        if (national || zcScsu(v))
            w = ZEW_wstrndecompress(zcConv(v), nullptr, &units, v->read_buffer, count, &rc);
        else
            w = ZEW_wastrncpy(zcConv(v), nullptr, &units, v->read_buffer, count, &rc);
        if (rc != 0)
            return rc;
    }
    WCHAR* grown =
        static_cast<WCHAR*>(ZES_realloc(*buffer, sizeof(WCHAR) * (static_cast<size_t>(units) + 1)));
    if (grown == nullptr)
        return ZLX_E_NOMEM;
    *buffer = grown;
    if (units > 0)
        std::memcpy(grown, w, sizeof(WCHAR) * static_cast<size_t>(units));
    grown[units] = 0;
    *bytes = 2 * units;
    return 0;
}

} // namespace

int ZLXVOL_xdr_write_CLOB(ZLXVOLINFO* v, const ZE_CLOB_INFO* clob) {
    if (clob == nullptr)
        return ZLX_E_POINTER;
    // clob_length is in bytes and the writer takes units, so 10 bytes become 5 units.
    return zcWriteLobText(v, clob->clob_buffer, clob->clob_length / 2, false);
}
int ZLXVOL_xdr_read_CLOB(ZLXVOLINFO* v, ZE_CLOB_INFO* clob) {
    if (clob == nullptr)
        return ZLX_E_POINTER;
    return zcReadLobText(v, &clob->clob_buffer, &clob->clob_length, false);
}
int ZLXVOL_xdr_write_NCLOB(ZLXVOLINFO* v, const ZE_NCLOB_INFO* nclob) {
    if (nclob == nullptr)
        return ZLX_E_POINTER;
    return zcWriteLobText(v, nclob->nclob_buffer, nclob->nclob_length / 2, true);
}
int ZLXVOL_xdr_read_NCLOB(ZLXVOLINFO* v, ZE_NCLOB_INFO* nclob) {
    if (nclob == nullptr)
        return ZLX_E_POINTER;
    return zcReadLobText(v, &nclob->nclob_buffer, &nclob->nclob_length, true);
}
