// Typed value operations of the channel: release rule, intercept entry and
// the transport's operation, in that order; and the byte forms of the
// composite values on the socket transport.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelintercept.h"
#include "zelsock.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

// The read and write directions of the intercept log.
const char kChR[] = "R";
const char kChW[] = "W";

// A write: log first (a failed write is logged too), then transport.
#define ZE_CH_WRITE(ch, logcall, sockcall)                                                         \
    do {                                                                                           \
        SO_SOCKET* so_ = CH_get_socket(ch);                                                        \
        if (so_ == nullptr)                                                                        \
            return -1;                                                                             \
        if (FILE* f_ = CH_intercept_file(ch, ZE_INTERCEPT_WRITE))                                  \
            logcall;                                                                               \
        return sockcall;                                                                           \
    } while (0)

// A read: transport, then log what was read.
#define ZE_CH_READ(ch, sockcall, logcall)                                                          \
    do {                                                                                           \
        SO_SOCKET* so_ = CH_get_socket(ch);                                                        \
        if (so_ == nullptr)                                                                        \
            return -1;                                                                             \
        int rc_ = sockcall;                                                                        \
        if (rc_ == 0)                                                                              \
            if (FILE* f_ = CH_intercept_file(ch, ZE_INTERCEPT_READ))                               \
                logcall;                                                                           \
        return rc_;                                                                                \
    } while (0)

// A channel of the XDR kind hands the value to its own transport.
#define ZE_CH_XDR(ch, xdrcall)                                                                     \
    do {                                                                                           \
        if (XDR* x_ = CH_get_xdr(ch))                                                              \
            return xdrcall;                                                                        \
    } while (0)

int chvPut(SO_SOCKET* so, const void* b, size_t n) {
    return SO_writen(so, b, n) == static_cast<long>(n) ? 0 : -1;
}
int chvGet(SO_SOCKET* so, void* b, size_t n) {
    return SO_readn(so, b, n) == static_cast<long>(n) ? 0 : -1;
}

// The release record's description, narrowed to its 8-bit field of size
// bytes (at most size - 1 characters and a terminator).
void chvNarrowDesc(unsigned char* out, const WCHAR* desc, int units, int size) {
    std::memset(out, 0, static_cast<size_t>(size));
    for (int i = 0; i < units && i < size - 1 && desc[i] != 0; ++i)
        out[i] = desc[i] < 0x100 ? static_cast<unsigned char>(desc[i]) : '?';
}
void chvWidenDesc(WCHAR* desc, const unsigned char* in, int size) {
    std::memset(desc, 0, sizeof(WCHAR) * ZE_RELEASE_DESC_LEN);
    for (int i = 0; i < size && i < ZE_RELEASE_DESC_LEN - 1 && in[i] != 0; ++i)
        desc[i] = in[i];
}

// desc_size: 96 (current and 83 forms) or 64 (3.0 form); with_last: the
// release record's last field follows the release number.
int chvWriteRelease(SO_SOCKET* so, const ZE_RELEASEW* r, int desc_size, bool with_last) {
    unsigned char b[4 * 3 + 96 + 8];
    zwPutU32(b, static_cast<uint32_t>(r->major));
    zwPutU32(b + 4, static_cast<uint32_t>(r->minor));
    zwPutU32(b + 8, static_cast<uint32_t>(r->bug));
    chvNarrowDesc(b + 12, r->desc, ZE_RELEASE_DESC_LEN, desc_size);
    size_t at = 12 + static_cast<size_t>(desc_size);
    zwPutU32(b + at, static_cast<uint32_t>(r->release));
    at += 4;
    if (with_last) {
        zwPutU32(b + at, static_cast<uint32_t>(r->reserved));
        at += 4;
    }
    return chvPut(so, b, at);
}

int chvReadRelease(SO_SOCKET* so, ZE_RELEASEW* r, int desc_size, bool with_last) {
    unsigned char b[4 * 3 + 96 + 8];
    size_t n = 12 + static_cast<size_t>(desc_size) + (with_last ? 8 : 4);
    if (chvGet(so, b, n) != 0)
        return -1;
    r->major = static_cast<LONG>(zwGetU32(b));
    r->minor = static_cast<LONG>(zwGetU32(b + 4));
    r->bug = static_cast<LONG>(zwGetU32(b + 8));
    chvWidenDesc(r->desc, b + 12, desc_size);
    r->release = static_cast<LONG>(zwGetU32(b + 12 + desc_size));
    if (with_last)
        r->reserved = static_cast<LONG>(zwGetU32(b + 16 + desc_size));
    return 0;
}

// The largest table count of a construct a reader accepts.
const LONG kChvMaxConstructTables = 4096;

} // namespace

int CH_read_long(ZES_CHANNEL* ch, LONG* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_long(x_, value));
    ZE_CH_READ(ch, SO_read_long(so_, value), INTERCEPT_long(f_, *value, kChR));
}
int CH_write_long(ZES_CHANNEL* ch, LONG value) {
    ZE_CH_XDR(ch, XDR_write_long(x_, value));
    ZE_CH_WRITE(ch, INTERCEPT_long(f_, value, kChW), SO_write_long(so_, value));
}
int CH_read_ulong(ZES_CHANNEL* ch, ULONG* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_ulong(x_, value));
    ZE_CH_READ(ch, SO_read_ulong(so_, value), INTERCEPT_ulong(f_, *value, kChR));
}
int CH_write_ulong(ZES_CHANNEL* ch, ULONG value) {
    ZE_CH_XDR(ch, XDR_write_ulong(x_, value));
    ZE_CH_WRITE(ch, INTERCEPT_ulong(f_, value, kChW), SO_write_ulong(so_, value));
}
int CH_read_short(ZES_CHANNEL* ch, SHORT* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_short(x_, value));
    ZE_CH_READ(ch, SO_read_short(so_, value), INTERCEPT_short(f_, *value, kChR));
}
int CH_write_short(ZES_CHANNEL* ch, SHORT value) {
    ZE_CH_XDR(ch, XDR_write_short(x_, value));
    ZE_CH_WRITE(ch, INTERCEPT_short(f_, value, kChW), SO_write_short(so_, value));
}
int CH_read_int64(ZES_CHANNEL* ch, ZE_INT64* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_int64(x_, value));
    ZE_CH_READ(ch, SO_read_int64(so_, value), INTERCEPT_int64(f_, *value, kChR));
}
int CH_write_int64(ZES_CHANNEL* ch, ZE_INT64 value) {
    ZE_CH_XDR(ch, XDR_write_int64(x_, value));
    ZE_CH_WRITE(ch, INTERCEPT_int64(f_, value, kChW), SO_write_int64(so_, value));
}
int CH_read_float(ZES_CHANNEL* ch, FLOAT* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_float(x_, value));
    ZE_CH_READ(ch, SO_read_float(so_, value), INTERCEPT_float(f_, *value, kChR));
}
int CH_write_float(ZES_CHANNEL* ch, FLOAT value) {
    ZE_CH_XDR(ch, XDR_write_float(x_, value));
    ZE_CH_WRITE(ch, INTERCEPT_float(f_, value, kChW), SO_write_float(so_, value));
}
int CH_read_lfloat(ZES_CHANNEL* ch, LFLOAT* value) {
    if (value == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_lfloat(x_, value));
    ZE_CH_READ(ch, SO_read_lfloat(so_, value), INTERCEPT_lfloat(f_, *value, kChR));
}
int CH_write_lfloat(ZES_CHANNEL* ch, LFLOAT value) {
    ZE_CH_XDR(ch, XDR_write_lfloat(x_, value));
    ZE_CH_WRITE(ch, INTERCEPT_lfloat(f_, value, kChW), SO_write_lfloat(so_, value));
}

namespace {
int chvWriteEnvp(SO_SOCKET* so, const ZE_ENVELOPE* e) {
    unsigned char b[32];
    zwPutF64(b, e->minx);
    zwPutF64(b + 8, e->miny);
    zwPutF64(b + 16, e->maxx);
    zwPutF64(b + 24, e->maxy);
    return chvPut(so, b, 32);
}
int chvReadEnvp(SO_SOCKET* so, ZE_ENVELOPE* e) {
    unsigned char b[32];
    if (chvGet(so, b, 32) != 0)
        return -1;
    e->minx = zwGetF64(b);
    e->miny = zwGetF64(b + 8);
    e->maxx = zwGetF64(b + 16);
    e->maxy = zwGetF64(b + 24);
    return 0;
}
int chvWriteLongs(SO_SOCKET* so, const LONG* v, LONG count) {
    for (LONG i = 0; i < count; ++i)
        if (SO_write_long(so, v[i]) != 0)
            return -1;
    return 0;
}
int chvReadLongs(SO_SOCKET* so, LONG* v, LONG count) {
    for (LONG i = 0; i < count; ++i)
        if (SO_read_long(so, &v[i]) != 0)
            return -1;
    return 0;
}
int chvWriteDoubles(SO_SOCKET* so, const LFLOAT* v, LONG count) {
    for (LONG i = 0; i < count; ++i)
        if (SO_write_lfloat(so, v[i]) != 0)
            return -1;
    return 0;
}
int chvReadDoubles(SO_SOCKET* so, LFLOAT* v, LONG count) {
    for (LONG i = 0; i < count; ++i)
        if (SO_read_lfloat(so, &v[i]) != 0)
            return -1;
    return 0;
}
} // namespace

int CH_read_envp(ZES_CHANNEL* ch, ZE_ENVELOPE* envelope) {
    if (envelope == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_envp(x_, envelope));
    ZE_CH_READ(ch, chvReadEnvp(so_, envelope), INTERCEPT_envp(f_, envelope, kChR));
}
int CH_write_envp(ZES_CHANNEL* ch, const ZE_ENVELOPE* envelope) {
    if (envelope == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_write_envp(x_, envelope));
    ZE_CH_WRITE(ch, INTERCEPT_envp(f_, envelope, kChW), chvWriteEnvp(so_, envelope));
}
int CH_read_fid_array(ZES_CHANNEL* ch, LONG* ids, LONG count) {
    if (count < 0 || (count > 0 && ids == nullptr))
        return -1;
    ZE_CH_XDR(ch, XDR_read_fid_array(x_, ids, count));
    ZE_CH_READ(ch, chvReadLongs(so_, ids, count), INTERCEPT_fid_array(f_, ids, count, kChR));
}
int CH_write_fid_array(ZES_CHANNEL* ch, const LONG* ids, LONG count) {
    if (count < 0 || (count > 0 && ids == nullptr))
        return -1;
    ZE_CH_XDR(ch, XDR_write_fid_array(x_, ids, count));
    ZE_CH_WRITE(ch, INTERCEPT_fid_array(f_, ids, count, kChW), chvWriteLongs(so_, ids, count));
}
int CH_read_lfloat_array(ZES_CHANNEL* ch, LFLOAT* values, LONG count) {
    if (count < 0 || (count > 0 && values == nullptr))
        return -1;
    ZE_CH_XDR(ch, XDR_read_lfloat_array(x_, values, count));
    ZE_CH_READ(ch, chvReadDoubles(so_, values, count),
               INTERCEPT_lfloat_array(f_, values, count, kChR));
}
int CH_write_lfloat_array(ZES_CHANNEL* ch, const LFLOAT* values, LONG count) {
    if (count < 0 || (count > 0 && values == nullptr))
        return -1;
    ZE_CH_XDR(ch, XDR_write_lfloat_array(x_, values, count));
    ZE_CH_WRITE(ch, INTERCEPT_lfloat_array(f_, values, count, kChW),
                chvWriteDoubles(so_, values, count));
}
int CH_read_short_array(ZES_CHANNEL* ch, SHORT* count, SHORT* values, int capacity) {
    if (count == nullptr || (capacity > 0 && values == nullptr))
        return -1;
    ZE_CH_XDR(ch, XDR_read_short_array(x_, count, values, capacity));
    ZE_CH_READ(ch, SO_read_short_array(so_, count, values, capacity),
               INTERCEPT_short_array(f_, *count, values, kChR));
}
int CH_write_short_array(ZES_CHANNEL* ch, SHORT count, const SHORT* values) {
    if (count > 0 && values == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_write_short_array(x_, count, values));
    ZE_CH_WRITE(ch, INTERCEPT_short_array(f_, count, values, kChW),
                SO_write_short_array(so_, count, values));
}
int CH_read_block(ZES_CHANNEL* ch, void* bytes, LONG length) {
    ZE_CH_XDR(ch, XDR_read_block(x_, bytes, length));
    ZE_CH_READ(ch, SO_read_block(so_, bytes, length), INTERCEPT_block(f_, bytes, length, kChR));
}
int CH_write_block(ZES_CHANNEL* ch, const void* bytes, LONG length) {
    ZE_CH_XDR(ch, XDR_write_block(x_, bytes, length));
    ZE_CH_WRITE(ch, INTERCEPT_block(f_, bytes, length, kChW), SO_write_block(so_, bytes, length));
}

namespace {
int chvWriteDate(SO_SOCKET* so, const struct tm* d) {
    unsigned char b[44];
    const int v[9] = {d->tm_sec,  d->tm_min,  d->tm_hour, d->tm_mday, d->tm_mon,
                      d->tm_year, d->tm_wday, d->tm_yday, d->tm_isdst};
    for (int i = 0; i < 9; ++i)
        zwPutU32(b + 4 * i, static_cast<uint32_t>(v[i]));
    zwPutU32(b + 36, static_cast<uint32_t>(static_cast<int32_t>(d->tm_gmtoff)));
    // The sender's zone-name address has no meaning to the peer.
    zwPutU32(b + 40, 0);
    return chvPut(so, b, 44);
}
int chvReadDate(SO_SOCKET* so, struct tm* d) {
    unsigned char b[44];
    if (chvGet(so, b, 44) != 0)
        return -1;
    std::memset(d, 0, sizeof *d);
    int* v[9] = {&d->tm_sec,  &d->tm_min,  &d->tm_hour, &d->tm_mday, &d->tm_mon,
                 &d->tm_year, &d->tm_wday, &d->tm_yday, &d->tm_isdst};
    for (int i = 0; i < 9; ++i)
        *v[i] = static_cast<int32_t>(zwGetU32(b + 4 * i));
    d->tm_gmtoff = static_cast<int32_t>(zwGetU32(b + 36));
    d->tm_zone = nullptr;
    return 0;
}
int chvWriteUuid(SO_SOCKET* so, const WCHAR* u) {
    unsigned char b[ZE_UUID_TEXT_LEN];
    for (int i = 0; i < ZE_UUID_TEXT_LEN; ++i) {
        WCHAR c = u[i];
        if (c == 0 || c >= 0x80)
            return ZE_CODEPAGE_CONVERSION;
        b[i] = static_cast<unsigned char>(c);
    }
    return chvPut(so, b, sizeof b);
}
int chvReadUuid(SO_SOCKET* so, WCHAR* u) {
    unsigned char b[ZE_UUID_TEXT_LEN];
    if (chvGet(so, b, sizeof b) != 0)
        return -1;
    for (int i = 0; i < ZE_UUID_TEXT_LEN; ++i)
        u[i] = b[i];
    u[ZE_UUID_TEXT_LEN] = 0;
    return 0;
}
int chvWriteBlobSeg(SO_SOCKET* so, const void* data, LONG length, LONG last) {
    if (length < 0 || (length > 0 && data == nullptr))
        return -1;
    if (SO_write_long(so, length) != 0 || SO_write_long(so, last ? 1 : 0) != 0)
        return -1;
    return length > 0 ? chvPut(so, data, static_cast<size_t>(length)) : 0;
}
int chvReadBlobSeg(SO_SOCKET* so, void* data, LONG capacity, LONG* length, LONG* last) {
    LONG n = 0, flag = 0;
    if (SO_read_long(so, &n) != 0 || SO_read_long(so, &flag) != 0)
        return -1;
    // A segment larger than the reader's room is a peer outside the protocol.
    if (n < 0 || n > capacity || (n > 0 && data == nullptr))
        return SO_fail(so);
    if (n > 0 && chvGet(so, data, static_cast<size_t>(n)) != 0)
        return -1;
    *length = n;
    *last = flag;
    return 0;
}
} // namespace

int CH_read_date(ZES_CHANNEL* ch, struct tm* date) {
    if (date == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_date(x_, date));
    ZE_CH_READ(ch, chvReadDate(so_, date), INTERCEPT_date(f_, date, kChR));
}
int CH_write_date(ZES_CHANNEL* ch, const struct tm* date) {
    if (date == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_write_date(x_, date));
    ZE_CH_WRITE(ch, INTERCEPT_date(f_, date, kChW), chvWriteDate(so_, date));
}
int CH_read_uuid(ZES_CHANNEL* ch, WCHAR* uuid) {
    if (uuid == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_uuid(x_, uuid));
    ZE_CH_READ(ch, chvReadUuid(so_, uuid), INTERCEPT_uuid(f_, uuid, kChR));
}
int CH_write_uuid(ZES_CHANNEL* ch, const WCHAR* uuid) {
    if (uuid == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_write_uuid(x_, uuid));
    ZE_CH_WRITE(ch, INTERCEPT_uuid(f_, uuid, kChW), chvWriteUuid(so_, uuid));
}
int CH_read_blob_seg(ZES_CHANNEL* ch, void* data, LONG capacity, LONG* length, LONG* last) {
    if (length == nullptr || last == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_blob_seg(x_, data, capacity, length, last));
    ZE_CH_READ(ch, chvReadBlobSeg(so_, data, capacity, length, last),
               INTERCEPT_blob_seg(f_, data, *length, *last, kChR));
}
int CH_write_blob_seg(ZES_CHANNEL* ch, const void* data, LONG length, LONG last) {
    ZE_CH_XDR(ch, XDR_write_blob_seg(x_, data, &length, &last));
    ZE_CH_WRITE(ch, INTERCEPT_blob_seg(f_, data, length, last, kChW),
                chvWriteBlobSeg(so_, data, length, last));
}
int CH_read_blob_end(ZES_CHANNEL* ch, LONG* total, LONG* flush) {
    ZE_CH_XDR(ch, XDR_read_blob_end(x_, total ? *total : 0, flush ? *flush : 0));
    ZE_CH_READ(ch, 0, INTERCEPT_blob_end(f_, total ? *total : 0, flush ? *flush : 0, kChR));
}
int CH_write_blob_end(ZES_CHANNEL* ch, LONG total, LONG flush) {
    ZE_CH_XDR(ch, XDR_write_blob_end(x_, total, flush));
    ZE_CH_WRITE(ch, INTERCEPT_blob_end(f_, total, flush, kChW), 0);
}

// ---- Texts ----------------------------------------------------------------------

int CH_read_string(ZES_CHANNEL* ch, WCHAR* text, size_t capacity) {
    if (text == nullptr || capacity == 0)
        return -1;
    ZE_CH_XDR(ch, (CH_use_older_form(ch) ? XDR_read_string_91(x_, text, capacity)
                                         : XDR_read_string(x_, text, capacity)));
    ZE_CH_READ(ch, SO_read_string(so_, text, capacity), INTERCEPT_string(f_, text, kChR));
}
int CH_write_string(ZES_CHANNEL* ch, const WCHAR* text) {
    ZE_CH_XDR(ch,
              (CH_use_older_form(ch) ? XDR_write_string_91(x_, text) : XDR_write_string(x_, text)));
    ZE_CH_WRITE(ch, INTERCEPT_string(f_, text, kChW), SO_write_string(so_, text));
}
int CH_read_dynamic_string(ZES_CHANNEL* ch, WCHAR** text) {
    if (text == nullptr)
        return -1;
    ZE_CH_XDR(ch, (CH_use_older_form(ch) ? XDR_read_dynamic_string_91(x_, text)
                                         : XDR_read_dynamic_string(x_, text)));
    ZE_CH_READ(ch, SO_read_dynamic_string(so_, text), INTERCEPT_dynamic_string(f_, *text, kChR));
}
int CH_write_dynamic_string(ZES_CHANNEL* ch, const WCHAR* text) {
    ZE_CH_XDR(ch, (CH_use_older_form(ch) ? XDR_write_dynamic_string_91(x_, text)
                                         : XDR_write_dynamic_string(x_, text)));
    ZE_CH_WRITE(ch, INTERCEPT_dynamic_string(f_, text, kChW), SO_write_dynamic_string(so_, text));
}
int CH_read_astring(ZES_CHANNEL* ch, char* text, size_t capacity) {
    if (text == nullptr || capacity == 0)
        return -1;
    ZE_CH_XDR(ch, XDR_read_astring(x_, text, capacity));
    ZE_CH_READ(ch, SO_read_astring(so_, text, capacity), INTERCEPT_astring(f_, text, kChR));
}
int CH_write_astring(ZES_CHANNEL* ch, const char* text) {
    ZE_CH_XDR(ch, XDR_write_astring(x_, text));
    ZE_CH_WRITE(ch, INTERCEPT_astring(f_, text, kChW), SO_write_astring(so_, text));
}
int CH_read_dynamic_astring(ZES_CHANNEL* ch, char** text) {
    if (text == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_dynamic_astring(x_, text));
    ZE_CH_READ(ch, SO_read_dynamic_astring(so_, text), INTERCEPT_dynamic_astring(f_, *text, kChR));
}
int CH_write_dynamic_astring(ZES_CHANNEL* ch, const char* text) {
    ZE_CH_XDR(ch, XDR_write_dynamic_astring(x_, text));
    ZE_CH_WRITE(ch, INTERCEPT_dynamic_astring(f_, text, kChW), SO_write_dynamic_astring(so_, text));
}

namespace {
// The older national-character form: the UTF-16 units with their terminator
// as an array of 16-bit values.
int chvWriteNstring91(SO_SOCKET* so, const WCHAR* text) {
    size_t units = text == nullptr ? 0 : ZES_wstrlen(text);
    if (units + 1 > 32767)
        return ZE_STRING_TOO_SMALL;
    SHORT count = static_cast<SHORT>(units + 1);
    if (SO_write_short(so, count) != 0)
        return -1;
    for (size_t i = 0; i < units; ++i)
        if (SO_write_short(so, static_cast<SHORT>(text[i])) != 0)
            return -1;
    return SO_write_short(so, 0);
}
int chvReadNstring91(SO_SOCKET* so, WCHAR* text, size_t capacity) {
    SHORT count = 0;
    if (SO_read_short(so, &count) != 0)
        return -1;
    if (count < 0)
        return SO_fail(so);
    if (static_cast<size_t>(count) > capacity) {
        text[0] = 0;
        if (SO_skip(so, 2 * static_cast<size_t>(count)) != 0)
            return -1;
        return ZE_STRING_TOO_SMALL;
    }
    for (SHORT i = 0; i < count; ++i) {
        SHORT u = 0;
        if (SO_read_short(so, &u) != 0)
            return -1;
        text[i] = static_cast<WCHAR>(static_cast<uint16_t>(u));
    }
    if (count == 0)
        text[0] = 0;
    else
        text[count - 1] = 0;
    return 0;
}
} // namespace

int CH_read_nstring(ZES_CHANNEL* ch, WCHAR* text, size_t capacity) {
    if (text == nullptr || capacity == 0)
        return -1;
    if (ch != nullptr && CH_use_older_form(ch)) {
        ZE_CH_READ(ch, chvReadNstring91(so_, text, capacity), INTERCEPT_nstring(f_, text, kChR));
    }
    return CH_read_string(ch, text, capacity);
}
int CH_write_nstring(ZES_CHANNEL* ch, const WCHAR* text) {
    if (ch != nullptr && CH_use_older_form(ch)) {
        ZE_CH_WRITE(ch, INTERCEPT_nstring(f_, text, kChW), chvWriteNstring91(so_, text));
    }
    return CH_write_string(ch, text);
}

// ---- Release records ---------------------------------------------------------------

int CH_read_release(ZES_CHANNEL* ch, ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    if (CH_check_zel30_protocol(ch))
        return CH_read_release_30(ch, release);
    ZE_CH_XDR(ch, XDR_read_release(x_, release));
    ZE_CH_READ(ch, chvReadRelease(so_, release, 96, true), INTERCEPT_release(f_, release, kChR));
}
int CH_write_release(ZES_CHANNEL* ch, const ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_write_release(x_, release));
    ZE_CH_WRITE(ch, INTERCEPT_release(f_, release, kChW), chvWriteRelease(so_, release, 96, true));
}
int CH_read_release_83(ZES_CHANNEL* ch, ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    if (CH_check_zel30_protocol(ch))
        return CH_read_release_30(ch, release);
    ZE_CH_XDR(ch, XDR_read_release_83(x_, release));
    ZE_CH_READ(ch, chvReadRelease(so_, release, 96, false), INTERCEPT_release(f_, release, kChR));
}
int CH_write_release_83(ZES_CHANNEL* ch, const ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_write_release_83(x_, release));
    ZE_CH_WRITE(ch, INTERCEPT_release(f_, release, kChW), chvWriteRelease(so_, release, 96, false));
}
int CH_read_release_30(ZES_CHANNEL* ch, ZE_RELEASEW* release) {
    if (release == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_release(x_, release));
    ZE_CH_READ(ch, chvReadRelease(so_, release, 64, false), INTERCEPT_release(f_, release, kChR));
}

// ---- SQL construct, column definitions, input descriptions, keysets -------------------

namespace {
int chvWriteConstruct(SO_SOCKET* so, const ZE_SQL_CONSTRUCTW* c) {
    LONG n = c == nullptr ? 0 : c->num_tables;
    if (n < 0 || (n > 0 && c->tables == nullptr))
        return -1;
    if (SO_write_long(so, n) != 0)
        return -1;
    for (LONG i = 0; i < n; ++i) {
        int rc = SO_write_string(so, c->tables[i]);
        if (rc != 0)
            return rc;
    }
    return SO_write_dynamic_string(so, c == nullptr ? nullptr : c->where);
}
int chvReadConstruct(SO_SOCKET* so, ZE_SQL_CONSTRUCTW* c) {
    c->num_tables = 0;
    c->tables = nullptr;
    c->where = nullptr;
    LONG n = 0;
    if (SO_read_long(so, &n) != 0)
        return -1;
    if (n < 0 || n > kChvMaxConstructTables)
        return SO_fail(so);
    if (n > 0) {
        if (ZES_allocate_wstring_array(&c->tables, n, ZE_CONSTRUCT_TABLE_UNITS) != 0)
            return -1;
        c->num_tables = n;
        for (LONG i = 0; i < n; ++i) {
            int rc = SO_read_string(so, c->tables[i], ZE_CONSTRUCT_TABLE_UNITS);
            if (rc != 0)
                return rc;
        }
    }
    return SO_read_dynamic_string(so, &c->where);
}

const size_t kChvColumnDefSize = 84;

void chvPackColumnDef(unsigned char* b, const ZE_COLUMN_DEFW& d) {
    std::memset(b, 0, kChvColumnDefSize);
    zwPutW(b, d.column_name, ZE_MAX_COLUMN_LEN);
    zwPutU32(b + 64, static_cast<uint32_t>(d.zel_type));
    zwPutU32(b + 68, static_cast<uint32_t>(d.size));
    zwPutU16(b + 72, static_cast<uint16_t>(d.decimal_digits));
    zwPutU32(b + 76, static_cast<uint32_t>(d.nulls_allowed));
    zwPutU16(b + 80, static_cast<uint16_t>(d.row_id_type));
}
void chvUnpackColumnDef(const unsigned char* b, ZE_COLUMN_DEFW& d) {
    zwGetW(b, d.column_name, ZE_MAX_COLUMN_LEN);
    d.zel_type = static_cast<LONG>(zwGetU32(b + 64));
    d.size = static_cast<LONG>(zwGetU32(b + 68));
    d.decimal_digits = static_cast<SHORT>(zwGetU16(b + 72));
    d.nulls_allowed = static_cast<BOOL>(zwGetU32(b + 76));
    d.row_id_type = static_cast<SHORT>(zwGetU16(b + 80));
}

int chvWriteColumnDefs(SO_SOCKET* so, SHORT count, const ZE_COLUMN_DEFW* defs) {
    if (SO_write_short(so, count) != 0)
        return -1;
    unsigned char b[kChvColumnDefSize];
    for (SHORT i = 0; i < count; ++i) {
        chvPackColumnDef(b, defs[i]);
        if (chvPut(so, b, sizeof b) != 0)
            return -1;
    }
    return 0;
}
int chvReadColumnDefs(SO_SOCKET* so, SHORT* count, ZE_COLUMN_DEFW** defs) {
    *defs = nullptr;
    if (SO_read_short(so, count) != 0)
        return -1;
    if (*count <= 0)
        return 0;
    ZE_COLUMN_DEFW* out =
        static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(*count), sizeof *out));
    if (out == nullptr) {
        SO_skip(so, kChvColumnDefSize * static_cast<size_t>(*count));
        return ZE_INTERNAL_NOMEM;
    }
    unsigned char b[kChvColumnDefSize];
    for (SHORT i = 0; i < *count; ++i) {
        if (chvGet(so, b, sizeof b) != 0) {
            ZES_free(out);
            return -1;
        }
        chvUnpackColumnDef(b, out[i]);
    }
    *defs = out;
    return 0;
}

// The older peers' column definitions: a 32-byte narrow name through the
// socket's string pair, then the numbers; 52 bytes with the row-id type,
// 48 without it (the 3.0 protocol, whose reader takes row-id type 3).
int chvPackOlderColumnDef(SO_SOCKET* so, unsigned char* b, const ZE_COLUMN_DEFW& d, bool thirty) {
    std::memset(b, 0, thirty ? 48 : 52);
    if (d.column_name[0] != 0) {
        WCHAR name[ZE_MAX_COLUMN_LEN + 1];
        std::memcpy(name, d.column_name, sizeof d.column_name);
        name[ZE_MAX_COLUMN_LEN] = 0;
        int len = 0;
        int rc = SO_encode(so, reinterpret_cast<char*>(b), 32, name, &len);
        if (rc != 0)
            return rc;
    }
    zwPutU32(b + 32, static_cast<uint32_t>(d.zel_type));
    zwPutU32(b + 36, static_cast<uint32_t>(d.size));
    zwPutU16(b + 40, static_cast<uint16_t>(d.decimal_digits));
    zwPutU32(b + 44, static_cast<uint32_t>(d.nulls_allowed));
    if (!thirty)
        zwPutU16(b + 48, static_cast<uint16_t>(d.row_id_type));
    return 0;
}

int chvUnpackOlderColumnDef(SO_SOCKET* so, const unsigned char* b, ZE_COLUMN_DEFW& d, bool thirty) {
    char name[33];
    std::memcpy(name, b, 32);
    name[32] = '\0';
    int len = static_cast<int>(std::strlen(name)) + 1;
    if (len == 1) {
        d.column_name[0] = 0;
    } else {
        int rc = SO_decode(so, d.column_name, ZE_MAX_COLUMN_LEN, name, &len);
        if (rc != 0)
            return rc;
    }
    d.zel_type = static_cast<LONG>(zwGetU32(b + 32));
    d.size = static_cast<LONG>(zwGetU32(b + 36));
    d.decimal_digits = static_cast<SHORT>(zwGetU16(b + 40));
    d.nulls_allowed = static_cast<BOOL>(zwGetU32(b + 44));
    d.row_id_type = thirty ? 3 : static_cast<SHORT>(zwGetU16(b + 48));
    return 0;
}

int chvWriteOlderColumnDefs(SO_SOCKET* so, SHORT count, const ZE_COLUMN_DEFW* defs, bool thirty) {
    if (SO_write_short(so, count) != 0)
        return -1;
    if (count <= 0)
        return 0;
    const size_t size = thirty ? 48 : 52;
    // Every entry is converted before anything of the list is sent.
    std::vector<unsigned char> block(size * static_cast<size_t>(count));
    for (SHORT i = 0; i < count; ++i) {
        int rc = chvPackOlderColumnDef(so, &block[size * static_cast<size_t>(i)], defs[i], thirty);
        if (rc != 0)
            return rc;
    }
    return chvPut(so, block.data(), block.size());
}

int chvReadOlderColumnDefs(SO_SOCKET* so, SHORT* count, ZE_COLUMN_DEFW** defs, bool thirty) {
    *defs = nullptr;
    if (SO_read_short(so, count) != 0)
        return -1;
    if (*count <= 0)
        return 0;
    const size_t size = thirty ? 48 : 52;
    ZE_COLUMN_DEFW* out =
        static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(*count), sizeof *out));
    if (out == nullptr) {
        SO_skip(so, size * static_cast<size_t>(*count));
        return ZE_INTERNAL_NOMEM;
    }
    unsigned char b[52];
    for (SHORT i = 0; i < *count; ++i) {
        if (chvGet(so, b, size) != 0) {
            ZES_free(out);
            return -1;
        }
        int rc = chvUnpackOlderColumnDef(so, b, out[i], thirty);
        if (rc != 0) {
            ZES_free(out);
            return rc;
        }
    }
    *defs = out;
    return 0;
}

int chvWriteInputDescs(SO_SOCKET* so, SHORT count, const ZE_INPUT_DESC* d) {
    if (SO_write_short(so, count) != 0)
        return -1;
    for (SHORT i = 0; i < count; ++i)
        if (SO_write_long(so, d[i].zel_type) != 0 || SO_write_long(so, d[i].length) != 0)
            return -1;
    return 0;
}
int chvReadInputDescs(SO_SOCKET* so, SHORT* count, ZE_INPUT_DESC** descs) {
    *descs = nullptr;
    if (SO_read_short(so, count) != 0)
        return -1;
    if (*count <= 0)
        return 0;
    ZE_INPUT_DESC* out =
        static_cast<ZE_INPUT_DESC*>(ZES_calloc(static_cast<size_t>(*count), sizeof *out));
    if (out == nullptr) {
        SO_skip(so, 8 * static_cast<size_t>(*count));
        return ZE_INTERNAL_NOMEM;
    }
    for (SHORT i = 0; i < *count; ++i) {
        if (SO_read_long(so, &out[i].zel_type) != 0 || SO_read_long(so, &out[i].length) != 0) {
            ZES_free(out);
            return -1;
        }
    }
    *descs = out;
    return 0;
}

int chvWriteKeyset(SO_SOCKET* so, const ZE_KEYSET_PARAMS* k) {
    if (k == nullptr || k->keyset_id == 0)
        return SO_write_long(so, 0);
    if (SO_write_long(so, k->keyset_id) != 0)
        return -1;
    int rc = SO_write_string(so, k->keyset_column);
    if (rc == 0)
        rc = SO_write_string(so, k->target_table);
    if (rc == 0)
        rc = SO_write_string(so, k->target_column);
    return rc;
}
int chvReadKeyset(SO_SOCKET* so, ZE_KEYSET_PARAMS** out) {
    *out = nullptr;
    LONG id = 0;
    if (SO_read_long(so, &id) != 0)
        return -1;
    if (id == 0)
        return 0;
    ZE_KEYSET_PARAMS* k = static_cast<ZE_KEYSET_PARAMS*>(ZES_calloc(1, sizeof *k));
    if (k == nullptr)
        return ZE_INTERNAL_NOMEM;
    k->keyset_id = id;
    int rc = SO_read_string(so, k->keyset_column, ZE_KEYSET_COLUMN_UNITS);
    if (rc == 0)
        rc = SO_read_string(so, k->target_table, ZE_KEYSET_TABLE_UNITS);
    if (rc == 0)
        rc = SO_read_string(so, k->target_column, ZE_KEYSET_TARGET_UNITS);
    if (rc != 0) {
        ZES_free(k);
        return rc;
    }
    *out = k;
    return 0;
}
} // namespace

int CH_read_construct(ZES_CHANNEL* ch, ZE_SQL_CONSTRUCTW* construct) {
    if (construct == nullptr)
        return -1;
    ZE_CH_XDR(ch, (CH_check_zel30_protocol(ch) ? XDR_read_construct_30(x_, construct)
                   : CH_use_older_form(ch)     ? XDR_read_construct_91(x_, construct)
                                               : XDR_read_construct(x_, construct)));
    ZE_CH_READ(ch, chvReadConstruct(so_, construct), INTERCEPT_construct(f_, construct, kChR));
}
int CH_write_construct(ZES_CHANNEL* ch, const ZE_SQL_CONSTRUCTW* construct) {
    ZE_CH_XDR(ch, (CH_check_zel30_protocol(ch) ? XDR_write_construct_30(x_, construct)
                   : CH_use_older_form(ch)     ? XDR_write_construct_91(x_, construct)
                                               : XDR_write_construct(x_, construct)));
    ZE_CH_WRITE(ch, INTERCEPT_construct(f_, construct, kChW), chvWriteConstruct(so_, construct));
}
void CH_free_construct(ZE_SQL_CONSTRUCTW* c) {
    if (c == nullptr)
        return;
    ZES_free(c->tables);
    ZES_free(c->where);
    c->tables = nullptr;
    c->where = nullptr;
    c->num_tables = 0;
}
int CH_read_column_def(ZES_CHANNEL* ch, SHORT* count, ZE_COLUMN_DEFW** defs) {
    if (count == nullptr || defs == nullptr)
        return -1;
    const bool older = CH_use_older_form(ch) != 0;
    const bool thirty = CH_check_zel30_protocol(ch) != 0;
    ZE_CH_XDR(ch, (CH_check_zel30_protocol(ch) ? XDR_read_column_def_30(x_, count, defs)
                                               : XDR_read_column_def(x_, count, defs)));
    ZE_CH_READ(ch,
               older ? chvReadOlderColumnDefs(so_, count, defs, thirty)
                     : chvReadColumnDefs(so_, count, defs),
               INTERCEPT_column_def(f_, *count, *defs, kChR));
}
int CH_write_column_def(ZES_CHANNEL* ch, SHORT count, const ZE_COLUMN_DEFW* defs) {
    if (count > 0 && defs == nullptr)
        return -1;
    const bool older = CH_use_older_form(ch) != 0;
    const bool thirty = CH_check_zel30_protocol(ch) != 0;
    ZE_CH_XDR(ch, (CH_check_zel30_protocol(ch) ? XDR_write_column_def_30(x_, count, defs)
                                               : XDR_write_column_def(x_, count, defs)));
    ZE_CH_WRITE(ch, INTERCEPT_column_def(f_, count, defs, kChW),
                older ? chvWriteOlderColumnDefs(so_, count, defs, thirty)
                      : chvWriteColumnDefs(so_, count, defs));
}
int CH_read_input_desc(ZES_CHANNEL* ch, SHORT* count, ZE_INPUT_DESC** descs) {
    if (count == nullptr || descs == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_read_input_desc(x_, count, descs));
    ZE_CH_READ(ch, chvReadInputDescs(so_, count, descs),
               INTERCEPT_input_desc(f_, *count, *descs, kChR));
}
int CH_write_input_desc(ZES_CHANNEL* ch, SHORT count, const ZE_INPUT_DESC* descs) {
    if (count > 0 && descs == nullptr)
        return -1;
    ZE_CH_XDR(ch, XDR_write_input_desc(x_, count, descs));
    ZE_CH_WRITE(ch, INTERCEPT_input_desc(f_, count, descs, kChW),
                chvWriteInputDescs(so_, count, descs));
}
int CH_read_keyset_params(ZES_CHANNEL* ch, ZE_KEYSET_PARAMS** keyset) {
    if (keyset == nullptr)
        return -1;
    ZE_CH_READ(ch, chvReadKeyset(so_, keyset), INTERCEPT_record(f_, "Keyset:", -1, kChR));
}
int CH_write_keyset_params(ZES_CHANNEL* ch, const ZE_KEYSET_PARAMS* keyset) {
    ZE_CH_WRITE(ch, INTERCEPT_record(f_, "Keyset:", -1, kChW), chvWriteKeyset(so_, keyset));
}
