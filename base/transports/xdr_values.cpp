// The XDR channel's typed operations on values, arrays of values and the
// composite values (envelope, release, SQL construct, column and input
// descriptions) that the transports' XDR kind hands its stream, with the
// codecs of texts, characters, envelopes and releases that every record
// codec above shares. Each operation is one record: the write prologue
// before it, the read prologue and epilogue around it.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "xdr_chanl.h"
#include "xdr_chanl_impl.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelwire.h"
#include "zelwstr.h"

// ---- Shared codecs: texts, characters, envelopes and releases -----------------------------

namespace {

// The stream's x_public slot must point to a ZES_XDR_TEXT before a text is coded; zxText fails
// when the slot is null.
ZES_XDR_TEXT* zxCoder(XDR* xdrs) {
    return reinterpret_cast<ZES_XDR_TEXT*>(xdrs->x_public);
}

// The text's bytes through the coder's buffer; count_form: a long count with
// the terminator and opaque bytes, else an XDR string.
bool zxText(XDR* xdrs, WCHAR* field, int units, bool count_form) {
    ZES_XDR_TEXT* c = zxCoder(xdrs);
    if (c == nullptr || field == nullptr || units <= 0)
        return false;
    // Decoding allocates nothing here, so a free pass has no work and reports success.
    if (xdrs->x_op == XDR_FREE)
        return true;
    if (xdrs->x_op == XDR_ENCODE) {
        // A field is read only up to its own size.
        WCHAR copy[ZES_XDR_TEXT_BUFFER + 1];
        int n = 0;
        while (n < units && n < ZES_XDR_TEXT_BUFFER && field[n] != 0)
            ++n;
        std::memcpy(copy, field, sizeof(WCHAR) * static_cast<size_t>(n));
        // A field filled to its last unit has no terminator of its own, so the copy supplies it:
        // units 4 holding "abcd" gives n = 4 and copy[4] = 0.
        copy[n] = 0;
        // The string form below measures the buffer with strlen, so bytes left by an earlier,
        // longer text must be gone first.
        std::memset(c->buffer, 0, sizeof c->buffer);
        int len = 0;
        if (c->encode == nullptr ||
            c->encode(c->ctx, c->buffer, ZES_XDR_TEXT_BUFFER, copy, &len) != 0 || len < 1 ||
            len > ZES_XDR_TEXT_BUFFER)
            return false;
        if (count_form) {
            int32_t count = len;
            return xdr_int32_t(xdrs, &count) &&
                   xdr_opaque(xdrs, c->buffer, static_cast<u_int>(len));
        }
        // The terminator stays behind in this form. "abcd" travels as count 4 and 4 bytes, 8 in
        // total; with its terminator counted, the other form sends count 5 and 5 bytes padded to
        // 8, 12 in total. The two forms are therefore not interchangeable on the wire.
        u_int bytes = static_cast<u_int>(std::strlen(c->buffer));
        return xdr_u_int(xdrs, &bytes) && xdr_opaque(xdrs, c->buffer, bytes);
    }
    // Decoding: every count is checked against the buffer before a byte is
    // read.
    u_int bytes = 0;
    if (count_form) {
        int32_t count = 0;
        if (!xdr_int32_t(xdrs, &count) || count < 0 || count > ZES_XDR_TEXT_BUFFER)
            return false;
        bytes = static_cast<u_int>(count);
    } else if (!xdr_u_int(xdrs, &bytes) || bytes > ZES_XDR_TEXT_BUFFER) {
        return false;
    }
    if (bytes > 0 && !xdr_opaque(xdrs, c->buffer, bytes))
        return false;
    // With bytes equal to ZES_XDR_TEXT_BUFFER this writes one past that count, so the buffer must
    // be declared at least one byte longer than the constant.
    c->buffer[bytes] = '\0';
    // The length is measured again rather than taken from the count, because the count form
    // includes the terminator and a text may end before its count does. len includes the
    // terminator, so 1 means empty, which needs no converter.
    int len = static_cast<int>(std::strlen(c->buffer)) + 1;
    if (len == 1) {
        field[0] = 0;
        return true;
    }
    return c->decode != nullptr && c->decode(c->ctx, field, units, c->buffer, &len) == 0;
}

// The release description narrowed to 8 bits: a string of at most max bytes
// (then, for the current form, the record's last field), or for major
// releases up to 3 a vector of 64 characters.
bool zxRelease(XDR* xdrs, ZE_RELEASEW* r, bool current) {
    if (r == nullptr)
        return false;
    // The major number has to be coded first: when decoding, the branch further down picks the
    // description's form from the value just read.
    if (!ZES_xdr_member_int32(xdrs, &r->major) || !ZES_xdr_member_int32(xdrs, &r->minor) ||
        !ZES_xdr_member_int32(xdrs, &r->bug))
        return false;
    char narrow[ZE_RELEASE_DESC_LEN + 32] = {};
    if (xdrs->x_op == XDR_ENCODE) {
        // Cut to what the form carries.
        int limit = (r->major > 3 && !current) ? 95 : 63;
        ZES_ACharsFromWChars(narrow, r->desc, limit);
        narrow[limit] = '\0';
        // Nothing after the text travels.
        size_t end = std::strlen(narrow);
        std::memset(narrow + end, 0, sizeof narrow - end);
    }
    // Three layouts follow from major and current. Major 4 with current set: a string of up to 64
    // bytes, then reserved. Major 4 without it: a string of up to 96 bytes and no reserved. Major
    // 3: 64 single characters, whatever current says.
    if (r->major > 3) {
        // Given a non-null pointer, xdr_string decodes into narrow itself instead of allocating,
        // so there is nothing to release afterwards.
        char* p = narrow;
        u_int max = current ? 64 : 96;
        if (!xdr_string(xdrs, &p, max))
            return false;
        if (current && !ZES_xdr_member_int32(xdrs, &r->reserved))
            return false;
    } else {
        // The full 64 characters travel whatever the text's length, each as a 4-byte XDR int, so
        // this form takes 256 bytes. Both ends depend on that fixed size.
        for (int i = 0; i < 64; ++i)
            if (!xdr_const_char(xdrs, &narrow[i]))
                return false;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // The longer form may bring more than the description field holds; ending the text here
        // cuts it to ZE_RELEASE_DESC_LEN - 1 characters before it is widened.
        narrow[ZE_RELEASE_DESC_LEN - 1] = '\0';
        ZES_WCharsFromAChars(r->desc, narrow, -1);
    }
    return ZES_xdr_member_int32(xdrs, &r->release);
}

} // namespace

bool_t xdr_STRING(XDR* xdrs, WCHAR* field, int units) {
    return zxText(xdrs, field, units, true);
}

bool_t xdr_STRING_91(XDR* xdrs, WCHAR* field, int units) {
    return zxText(xdrs, field, units, false);
}

bool_t xdr_const_char(XDR* xdrs, char* c) {
    if (c == nullptr)
        return false;
    // Going through unsigned char keeps the sign out of the int: the byte 0xE9 travels as 233, not
    // as -23.
    int v = static_cast<unsigned char>(*c);
    if (!xdr_int(xdrs, &v))
        return false;
    *c = static_cast<char>(v & 0xff);
    return true;
}

// The layer envelope's four doubles, as the field walk of the wire's record
// codecs codes its envelope fields.
bool_t xdr_ZE_ENVELOPE(XDR* xdrs, ZE_ENVELOPE* e) {
    if (xdrs == nullptr || e == nullptr)
        return false;
    // Relies on the record starting with four adjacent 8-byte doubles, at offsets 0, 8, 16 and 24.
    // Reordering or inserting members there would change the wire form.
    for (int k = 0; k < 4; ++k)
        if (!ZES_xdr_member_double(xdrs, reinterpret_cast<unsigned char*>(e) + 8 * k))
            return false;
    return true;
}

bool_t xdr_RELEASE(XDR* xdrs, ZE_RELEASEW* r) {
    return zxRelease(xdrs, r, true);
}
bool_t xdr_RELEASE_83(XDR* xdrs, ZE_RELEASEW* r) {
    return zxRelease(xdrs, r, false);
}

// ---- Values ------------------------------------------------------------------------------

#define XO_VALUE_OPS(word, type)                                                                   \
    int XDR_read_##word(XDR* x, type* v) {                                                         \
        if (v == nullptr)                                                                          \
            return -1;                                                                             \
        return xoRead(x, [&] { return XDRMEM_read_##word(x, v); });                                \
    }                                                                                              \
    int XDR_write_##word(XDR* x, type v) {                                                         \
        return xoWrite(x, [&] { return xoOk(XDRMEM_write_##word(x, v)); });                        \
    }

// Each use defines a pair such as XDR_read_long and XDR_write_long around the XDRMEM codec of the
// same name. The codec moves the value, while xoRead or xoWrite puts the record around it. A null
// target is refused before the stream is touched.
XO_VALUE_OPS(long, LONG)
XO_VALUE_OPS(ulong, ULONG)
XO_VALUE_OPS(int64, ZE_INT64)
XO_VALUE_OPS(uint64, uint64_t)
XO_VALUE_OPS(float, FLOAT)
XO_VALUE_OPS(lfloat, LFLOAT)
XO_VALUE_OPS(short, SHORT)

int XDR_read_date(XDR* x, struct tm* date) {
    if (date == nullptr)
        return -1;
    return xoRead(x, [&] { return XDRMEM_read_date(x, date); });
}
int XDR_write_date(XDR* x, const struct tm* date) {
    if (date == nullptr)
        return -1;
    return xoWrite(x, [&] { return xoOk(XDRMEM_write_date(x, date)); });
}

int XDR_read_uuid(XDR* x, WCHAR* uuid) {
    if (uuid == nullptr)
        return -1;
    return xoRead(x, [&] {
        char narrow[39] = {};
        if (XDRMEM_read_uuid(x, narrow) != 0)
            return -1;
        // The caller's field needs 39 units: 38 characters and the terminator set next, which is
        // written even when the conversion fails.
        int rc = ZES_WCharsFromAChars(uuid, narrow, 38);
        uuid[38] = 0;
        return rc == 0 ? 0 : ZE_CODEPAGE_CONVERSION;
    });
}
int XDR_write_uuid(XDR* x, const WCHAR* uuid) {
    if (uuid == nullptr)
        return -1;
    char narrow[39] = {};
    // Copying up to the terminator means a shorter text is not read past its end; the remaining
    // units stay zero.
    WCHAR copy[39] = {};
    for (int i = 0; i < 38 && uuid[i] != 0; ++i)
        copy[i] = uuid[i];
    // Converted before the record is opened, so a text that cannot be converted leaves the stream
    // untouched.
    if (ZES_ACharsFromWChars(narrow, copy, 38) != 0)
        return ZE_CODEPAGE_CONVERSION;
    return xoWrite(x, [&] { return xoOk(XDRMEM_write_uuid(x, narrow)); });
}

int XDR_read_block(XDR* x, void* data, LONG n) {
    return xoRead(x, [&] { return XDRMEM_read_block(x, data, n); });
}
int XDR_write_block(XDR* x, const void* data, LONG n) {
    // A null pointer is accepted with length 0.
    if (n < 0 || (n > 0 && data == nullptr))
        return -1;
    return xoWrite(x, [&] { return xoOk(XDRMEM_write_block(x, data, n)); });
}

int XDR_read_short_array(XDR* x, SHORT* count, SHORT* values, int capacity) {
    if (count == nullptr)
        return -1;
    return xoRead(x, [&] {
        SHORT n = 0;
        if (XDRMEM_read_short(x, &n) != 0)
            return -1;
        // The count comes from the peer, so it is held against the caller's capacity before a
        // value is stored: capacity 4 and an incoming 5 give -1. *count is set once the values are
        // in, so a failure leaves it as it was.
        if (n > capacity || (n > 0 && values == nullptr))
            return -1;
        for (SHORT i = 0; i < n; ++i)
            if (XDRMEM_read_short(x, &values[i]) != 0)
                return -1;
        *count = n < 0 ? 0 : n;
        return 0;
    });
}
// A negative count travels as it stands with no values after it; XDR_read_short_array reports it
// as 0.
int XDR_write_short_array(XDR* x, SHORT count, const SHORT* values) {
    if (count > 0 && values == nullptr)
        return -1;
    return xoWrite(x, [&] {
        if (XDRMEM_write_short(x, count) != 0)
            return false;
        for (SHORT i = 0; i < count; ++i)
            if (XDRMEM_write_short(x, values[i]) != 0)
                return false;
        return true;
    });
}

// An XDR array of a caller-given size: the count travels and must match.
int XDR_read_lfloat_array(XDR* x, LFLOAT* values, LONG count) {
    if (count < 0 || (count > 0 && values == nullptr))
        return -1;
    return xoRead(x, [&] {
        u_int n = 0;
        // A larger count than the caller's is refused. A smaller one fills the first n slots and
        // leaves the others as they were: with count 5 and 3 values sent, values[3] and values[4]
        // are unchanged.
        if (!xdr_u_int(x, &n) || n > static_cast<u_int>(count))
            return -1;
        for (u_int i = 0; i < n; ++i)
            if (!xdr_double(x, &values[i]))
                return -1;
        return 0;
    });
}
int XDR_write_lfloat_array(XDR* x, const LFLOAT* values, LONG count) {
    if (count < 0 || (count > 0 && values == nullptr))
        return -1;
    return xoWrite(x, [&] {
        u_int n = static_cast<u_int>(count);
        if (!xdr_u_int(x, &n))
            return false;
        for (LONG i = 0; i < count; ++i) {
            // xdr_double takes a mutable pointer, so the const value is coded from a local.
            double d = values[i];
            if (!xdr_double(x, &d))
                return false;
        }
        return true;
    });
}

namespace {
// Ids to one XDR array. Both ends cut a longer list at this size, so changing it changes the wire
// form.
const LONG kXoFidChunk = 32000;

bool xoWriteLongArray(XDR* x, const LONG* ids, LONG n) {
    u_int count = static_cast<u_int>(n);
    if (!xdr_u_int(x, &count))
        return false;
    for (LONG i = 0; i < n; ++i) {
        int32_t v = ids[i];
        if (!xdr_int32_t(x, &v))
            return false;
    }
    return true;
}
// An array of at most limit ids that must fill exactly want slots.
bool xoReadLongArray(XDR* x, LONG* ids, LONG want) {
    // The caller already knows how many ids are due, so the count on the wire serves as a check:
    // any other number fails before an id is stored.
    u_int count = 0;
    if (!xdr_u_int(x, &count) || count > static_cast<u_int>(kXoFidChunk) ||
        count != static_cast<u_int>(want))
        return false;
    for (LONG i = 0; i < want; ++i) {
        int32_t v = 0;
        if (!xdr_int32_t(x, &v))
            return false;
        ids[i] = v;
    }
    return true;
}
} // namespace

int XDR_write_fid_array(XDR* x, const LONG* ids, LONG count) {
    if (count < 0 || (count > 0 && ids == nullptr))
        return -1;
    return xoWrite(x, [&] {
        // A list goes out as consecutive arrays, each with its own count: 70000 ids become arrays
        // of 32000, 32000 and 6000. For a count of 0 the loop does not run and not even a count is
        // sent.
        for (LONG at = 0; at < count; at += kXoFidChunk)
            if (!xoWriteLongArray(x, ids + at, count - at < kXoFidChunk ? count - at : kXoFidChunk))
                return false;
        return true;
    });
}
int XDR_read_fid_array(XDR* x, LONG* ids, LONG count) {
    if (count < 0 || (count > 0 && ids == nullptr))
        return -1;
    return xoRead(x, [&] {
        // Must cut the list exactly as the writer does, so both ends need the same total
        // beforehand. When a later array fails, the ids of the earlier ones are already in the
        // caller's memory.
        for (LONG at = 0; at < count; at += kXoFidChunk)
            if (!xoReadLongArray(x, ids + at, count - at < kXoFidChunk ? count - at : kXoFidChunk))
                return -1;
        return 0;
    });
}
// One array with no splitting, hence the upper bound. From 1 to 32000 ids the content equals that
// of XDR_write_fid_array; for 0 ids this form still sends a count of 0, so the two must not be
// mixed.
int XDR_write_fid_array_83(XDR* x, const LONG* ids, LONG count) {
    if (count < 0 || count > kXoFidChunk || (count > 0 && ids == nullptr))
        return -1;
    return xoWrite(x, [&] { return xoWriteLongArray(x, ids, count); });
}
int XDR_read_fid_array_83(XDR* x, LONG* ids, LONG count) {
    if (count < 0 || count > kXoFidChunk || (count > 0 && ids == nullptr))
        return -1;
    return xoRead(x, [&] { return xoReadLongArray(x, ids, count) ? 0 : -1; });
}

// ---- Envelopes and releases ------------------------------------------------------------

namespace {

// One fixed record through its codec; the writer codes a copy (the codecs
// take a mutable record).
template <class T> int xoReadRecord(XDR* x, T* r, bool_t (*codec)(XDR*, T*)) {
    if (r == nullptr)
        return -1;
    // The codec fills the caller's record in place, so a failed read can leave it partly
    // overwritten.
    return xoRead(x, [&] { return codec(x, r) ? 0 : -1; });
}
template <class T> int xoWriteRecord(XDR* x, const T* r, bool_t (*codec)(XDR*, T*)) {
    if (r == nullptr)
        return -1;
    T copy = *r;
    return xoWrite(x, [&] { return codec(x, &copy) != 0; });
}

} // namespace

int XDR_read_envp(XDR* x, ZE_ENVELOPE* e) {
    return xoReadRecord(x, e, xdr_ZE_ENVELOPE);
}
int XDR_write_envp(XDR* x, const ZE_ENVELOPE* e) {
    return xoWriteRecord(x, e, xdr_ZE_ENVELOPE);
}

int XDR_read_release(XDR* x, ZE_RELEASEW* r) {
    return xoReadRecord(x, r, xdr_RELEASE);
}
int XDR_write_release(XDR* x, const ZE_RELEASEW* r) {
    return xoWriteRecord(x, r, xdr_RELEASE);
}
int XDR_read_release_83(XDR* x, ZE_RELEASEW* r) {
    return xoReadRecord(x, r, xdr_RELEASE_83);
}
int XDR_write_release_83(XDR* x, const ZE_RELEASEW* r) {
    return xoWriteRecord(x, r, xdr_RELEASE_83);
}

// ---- SQL constructs and column definitions ------------------------------------------------

namespace {

// Units set aside for one table name, both in the writer's field and in the reader's block.
const int kXoTableUnits = 194;
// The limit given to xoText when a name is read; it must stay within kXoTableUnits, or a name
// could run into the next slot.
const int kXoTableCapacity = 161;

// The where clause of the older forms: a long c (UTF-16 length + 1, 0 when
// absent), then c bytes as opaque (9.1) or as c ints (3.0).
bool xoWriteOldWhere(XDR* x, const WCHAR* where, bool ints) {
    XdrTransport* t = xdrTransport(x);
    // Absent and empty stay distinct: a null clause gives 0, "" gives 1 and "a=1" gives 4.
    int32_t c = where == nullptr ? 0 : static_cast<int32_t>(ZES_wstrlen(where)) + 1;
    if (!xdr_int32_t(x, &c))
        return false;
    if (c == 0)
        return true;
    if (t->to_bytes == nullptr || c > 4096)
        return false;
    char bytes[4096 + 1] = {};
    int n = 0;
    if (t->to_bytes(x, bytes, 4096, where, &n) != 0)
        return false;
    // Exactly c bytes travel, as announced above, not the n that the converter reports. The array
    // starts out zeroed, so places the conversion does not fill go out as zeros.
    if (!ints)
        return xdr_opaque(x, bytes, static_cast<u_int>(c)) != 0;
    // Here a byte takes a whole XDR int: "a=1" with its terminator needs 16 bytes after the count
    // instead of 4.
    for (int i = 0; i < c; ++i) {
        int v = static_cast<unsigned char>(bytes[i]);
        if (!xdr_int(x, &v))
            return false;
    }
    return true;
}

int xoReadOldWhere(XDR* x, WCHAR** where, bool ints) {
    XdrTransport* t = xdrTransport(x);
    int32_t c = 0;
    if (!xdr_int32_t(x, &c) || c < 0 || c > 4096)
        return -1;
    *where = nullptr;
    // An absent clause succeeds with *where null, so a caller has to expect null alongside a zero
    // return.
    if (c == 0)
        return 0;
    char bytes[4096 + 1] = {};
    if (!ints) {
        if (!xdr_opaque(x, bytes, static_cast<u_int>(c)))
            return -1;
    } else {
        for (int i = 0; i < c; ++i) {
            int v = 0;
            if (!xdr_int(x, &v))
                return -1;
            bytes[i] = static_cast<char>(v & 0xff);
        }
    }
    // The peer's bytes need not contain a terminator, and strlen below depends on one; the array
    // has a spare byte for c = 4096.
    bytes[c] = '\0';
    WCHAR* out = static_cast<WCHAR*>(ZES_calloc(static_cast<size_t>(c) + 1, sizeof(WCHAR)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    int n = static_cast<int>(std::strlen(bytes)) + 1;
    // A clause of length 0 skips the converter, and the zeroed block already is the empty string.
    // On success the block passes to the construct, and CH_free_construct releases it later.
    int rc = n <= 1 || t->from_bytes == nullptr ? 0 : t->from_bytes(x, out, c + 1, bytes, &n);
    if (rc != 0) {
        ZES_free(out);
        return rc;
    }
    *where = out;
    return 0;
}

bool xoWriteTables(XDR* x, const ZE_SQL_CONSTRUCTW* c) {
    // A null construct is written as zero tables. A negative count or a missing table list fails
    // before a byte goes out.
    int32_t n = c == nullptr ? 0 : c->num_tables;
    if (n < 0 || (n > 0 && c->tables == nullptr) || !xdr_int32_t(x, &n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        // xoText gets a mutable field of fixed size, so the name is copied into a zeroed one: at
        // most 193 units and a terminator. A null entry in the list travels as an empty name.
        WCHAR name[kXoTableUnits] = {};
        for (int k = 0; c->tables[i] != nullptr && k < kXoTableUnits - 1 && c->tables[i][k] != 0;
             ++k)
            name[k] = c->tables[i][k];
        if (!xoText(x, name, kXoTableUnits))
            return false;
    }
    return true;
}

int xoReadTables(XDR* x, ZE_SQL_CONSTRUCTW* c) {
    int32_t n = 0;
    if (!xdr_int32_t(x, &n) || n < 0)
        return -1;
    // The size is worked out and held against wire_limit before allocating, so a peer's count
    // cannot by itself claim more memory than that. With 8-byte pointers and 2-byte units, 3
    // tables need 3 * (8 + 388) = 1188 bytes.
    size_t block = static_cast<size_t>(n) * (sizeof(WCHAR*) + sizeof(WCHAR) * kXoTableUnits);
    if (block > xdrTransport(x)->wire_limit)
        return -1;
    c->num_tables = 0;
    c->tables = nullptr;
    if (n == 0)
        return 0;
    // Pointers and names share one block, pointers first. Freeing the block releases the names
    // too, so a single name must not be freed by itself.
    unsigned char* mem = static_cast<unsigned char*>(ZES_calloc(1, block));
    if (mem == nullptr)
        return ZE_INTERNAL_NOMEM;
    WCHAR** tables = reinterpret_cast<WCHAR**>(mem);
    WCHAR* names = reinterpret_cast<WCHAR*>(mem + sizeof(WCHAR*) * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        tables[i] = names + static_cast<size_t>(i) * kXoTableUnits;
        if (!xoText(x, tables[i], kXoTableCapacity)) {
            ZES_free(mem);
            return -1;
        }
    }
    // Stored after the last name is in, so a failed read leaves the construct without tables and
    // with nothing of them to release.
    c->tables = tables;
    c->num_tables = n;
    return 0;
}

} // namespace

// Adds no record of its own, so it has to be called between a prologue and the record's end, as
// XDR_write_construct does.
int XDR_write_dynamic_text(XDR* x, const WCHAR* text) {
    int32_t count = 0;
    if (text == nullptr)
        return xdr_int32_t(x, &count) ? 0 : -1;
    XdrTransport* t = xdrTransport(x);
    // Allows 4 bytes for each UTF-16 unit and 8 to spare, so "ab" gets 16. The converter takes its
    // capacity as an int, which is why larger sizes are refused.
    size_t room = 4 * ZES_wstrlen(text) + 8;
    if (room > static_cast<size_t>(INT_MAX))
        return ZE_STRING_TOO_SMALL;
    if (t->to_bytes == nullptr)
        return ZE_CODEPAGE_CONVERSION;
    char* bytes = static_cast<char*>(ZES_malloc(room));
    if (bytes == nullptr)
        return ZE_INTERNAL_NOMEM;
    int n = 0;
    // Converting comes before the count is sent, because the count is the converted length; a text
    // that fails to convert has then written nothing.
    int rc = t->to_bytes(x, bytes, static_cast<int>(room), text, &n);
    if (rc == 0) {
        // A count of 0 stands for a null text, so an empty conversion is sent as a single zero
        // byte.
        if (n == 0) {
            bytes[0] = '\0';
            n = 1;
        }
        count = n;
        if (!xdr_int32_t(x, &count) || !xdr_opaque(x, bytes, static_cast<u_int>(n)))
            rc = -1;
    }
    ZES_free(bytes);
    return rc;
}

int XDR_read_dynamic_text(XDR* x, WCHAR** text) {
    *text = nullptr;
    XdrTransport* t = xdrTransport(x);
    int32_t n = 0;
    // The count is bounded before it sizes the buffers, and the INT_MAX margin keeps n + 1 from
    // overflowing.
    if (!xdr_int32_t(x, &n) || n < 0 || static_cast<size_t>(n) > t->wire_limit || n > INT_MAX - 16)
        return -1;
    // Zero means the writer had no text: success, with *text left null.
    if (n == 0)
        return 0;
    char* bytes = static_cast<char*>(ZES_malloc(static_cast<size_t>(n) + 1));
    WCHAR* out = static_cast<WCHAR*>(ZES_calloc(static_cast<size_t>(n) + 1, sizeof(WCHAR)));
    int rc = 0;
    if (bytes == nullptr || out == nullptr)
        rc = ZE_INTERNAL_NOMEM;
    else if (!xdr_opaque(x, bytes, static_cast<u_int>(n)))
        rc = -1;
    if (rc == 0) {
        // The count need not cover a terminator, so one is added in the extra byte. The converter
        // may write n + 1 units, which is what the zeroed output was sized for.
        bytes[n] = '\0';
        int len = n;
        rc = t->from_bytes == nullptr ? ZE_CODEPAGE_CONVERSION
                                      : t->from_bytes(x, out, n + 1, bytes, &len);
    }
    ZES_free(bytes);
    // Ownership passes to the caller on success alone; after a failure *text is still null.
    if (rc != 0) {
        ZES_free(out);
        return rc;
    }
    *text = out;
    return 0;
}

int XDR_write_construct(XDR* x, const ZE_SQL_CONSTRUCTW* c) {
    // Opens the record itself instead of using xoWrite, whose callbacks here yield just true or
    // false: conversion and memory codes of the where clause would be lost.
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    if (!xoWriteTables(x, c))
        return XDR_fail(x, -1);
    // The where clause as a dynamic string, in this record.
    int rc = XDR_write_dynamic_text(x, c == nullptr ? nullptr : c->where);
    // Only -1 goes through XDR_fail; other codes are returned unchanged.
    return rc == -1 ? XDR_fail(x, -1) : rc;
}

int XDR_read_construct(XDR* x, ZE_SQL_CONSTRUCTW* c) {
    if (c == nullptr)
        return -1;
    // Old pointers in the construct are overwritten, not freed, so a construct that still owns
    // memory must be released before it is read into again. The zeros also let CH_free_construct
    // run on a half-read one.
    std::memset(c, 0, sizeof *c);
    return xoRead(x, [&] {
        int rc = xoReadTables(x, c);
        // xoReadTables cleans up after itself; once it has succeeded, a failing where clause must
        // give the tables back.
        if (rc == 0 && (rc = XDR_read_dynamic_text(x, &c->where)) != 0)
            CH_free_construct(c);
        return rc;
    });
}

namespace {
int xoWriteOldConstruct(XDR* x, const ZE_SQL_CONSTRUCTW* c, bool ints) {
    return xoWrite(x, [&] {
        return xoWriteTables(x, c) && xoWriteOldWhere(x, c == nullptr ? nullptr : c->where, ints);
    });
}
int xoReadOldConstruct(XDR* x, ZE_SQL_CONSTRUCTW* c, bool ints) {
    if (c == nullptr)
        return -1;
    std::memset(c, 0, sizeof *c);
    return xoRead(x, [&] {
        int rc = xoReadTables(x, c);
        if (rc == 0)
            rc = xoReadOldWhere(x, &c->where, ints);
        // After a failure at either step the construct is released as a whole; members not yet
        // reached are null from the memset.
        if (rc != 0)
            CH_free_construct(c);
        return rc;
    });
}
} // namespace

int XDR_write_construct_91(XDR* x, const ZE_SQL_CONSTRUCTW* c) {
    return xoWriteOldConstruct(x, c, false);
}
int XDR_read_construct_91(XDR* x, ZE_SQL_CONSTRUCTW* c) {
    return xoReadOldConstruct(x, c, false);
}
int XDR_write_construct_30(XDR* x, const ZE_SQL_CONSTRUCTW* c) {
    return xoWriteOldConstruct(x, c, true);
}
int XDR_read_construct_30(XDR* x, ZE_SQL_CONSTRUCTW* c) {
    return xoReadOldConstruct(x, c, true);
}

namespace {
bool xoColumn(XDR* x, ZE_COLUMN_DEFW* d, bool thirty) {
    if (!thirty) {
        if (!xoText(x, d->column_name, ZE_MAX_COLUMN_LEN))
            return false;
    } else {
        // The name as 32 converted bytes, each an XDR int.
        XdrTransport* t = xdrTransport(x);
        char bytes[4096 + 1] = {};
        if (x->x_op == XDR_ENCODE) {
            // One unit longer than the longest name and zeroed, so a column_name without a
            // terminator still ends.
            WCHAR name[ZE_MAX_COLUMN_LEN + 1] = {};
            std::memcpy(name, d->column_name, sizeof d->column_name);
            int n = 0;
            if (t->to_bytes == nullptr || t->to_bytes(x, bytes, 4096, name, &n) != 0)
                return false;
            // The fixed field holds 32 bytes including the terminator, so a longer converted name
            // is cut to 31.
            bytes[31] = '\0';
        }
        // The same loop serves both directions: encoding sends the byte put in v, decoding
        // replaces v and stores it back. The name takes 32 * 4 = 128 bytes either way.
        for (int i = 0; i < 32; ++i) {
            int v = static_cast<unsigned char>(bytes[i]);
            if (!xdr_int(x, &v))
                return false;
            bytes[i] = static_cast<char>(v & 0xff);
        }
        if (x->x_op == XDR_DECODE) {
            // Ends the text even when the peer filled all 32 places. An empty name then has n = 1
            // and skips the converter.
            bytes[31] = '\0';
            int n = static_cast<int>(std::strlen(bytes)) + 1;
            d->column_name[0] = 0;
            if (n > 1 && (t->from_bytes == nullptr ||
                          t->from_bytes(x, d->column_name, ZE_MAX_COLUMN_LEN, bytes, &n) != 0))
                return false;
        }
    }
    // The numbers pass through locals of the exact XDR types and are stored after the last one
    // succeeds, so a short record leaves the numeric members untouched.
    int32_t type = d->zel_type, size = d->size;
    short digits = d->decimal_digits;
    int nulls = d->nulls_allowed;
    short rowid = d->row_id_type;
    if (!xdr_int32_t(x, &type) || !xdr_int32_t(x, &size) || !xdr_short(x, &digits) ||
        !xdr_int(x, &nulls))
        return false;
    if (!thirty && !xdr_short(x, &rowid))
        return false;
    d->zel_type = type;
    d->size = size;
    d->decimal_digits = digits;
    d->nulls_allowed = nulls;
    // The older form carries no row id type, so a column read from it gets the fixed value 3.
    d->row_id_type = thirty ? 3 : rowid;
    return true;
}

// A count of 0 or less travels without descriptions, and xoReadColumns answers it with success, a
// null array and count 0.
int xoWriteColumns(XDR* x, SHORT count, const ZE_COLUMN_DEFW* defs, bool thirty) {
    if (count > 0 && defs == nullptr)
        return -1;
    return xoWrite(x, [&] {
        short n = count;
        if (!xdr_short(x, &n))
            return false;
        for (SHORT i = 0; i < count; ++i) {
            // xoColumn stores back into its argument, row_id_type included, so it works on a copy
            // and the caller's const definitions stay as they are.
            ZE_COLUMN_DEFW copy = defs[i];
            if (!xoColumn(x, &copy, thirty))
                return false;
        }
        return true;
    });
}

int xoReadColumns(XDR* x, SHORT* count, ZE_COLUMN_DEFW** defs, bool thirty) {
    if (count == nullptr || defs == nullptr)
        return -1;
    *defs = nullptr;
    *count = 0;
    return xoRead(x, [&] {
        short n = 0;
        if (!xdr_short(x, &n))
            return -1;
        if (n <= 0)
            return 0;
        ZE_COLUMN_DEFW* d =
            static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(n), sizeof *d));
        // The cast gives this return the same type as the others, as the lambda's deduced return
        // type requires.
        if (d == nullptr)
            return static_cast<int>(ZE_INTERNAL_NOMEM);
        // The array reaches the caller once the last column is decoded, and is then the caller's
        // to release. If column 3 of 5 fails, the whole array is freed and the outputs keep their
        // null and 0.
        for (short i = 0; i < n; ++i)
            if (!xoColumn(x, &d[i], thirty)) {
                ZES_free(d);
                return -1;
            }
        *defs = d;
        *count = n;
        return 0;
    });
}
} // namespace

int XDR_write_column_def(XDR* x, SHORT count, const ZE_COLUMN_DEFW* defs) {
    return xoWriteColumns(x, count, defs, false);
}
int XDR_read_column_def(XDR* x, SHORT* count, ZE_COLUMN_DEFW** defs) {
    return xoReadColumns(x, count, defs, false);
}
int XDR_write_column_def_30(XDR* x, SHORT count, const ZE_COLUMN_DEFW* defs) {
    return xoWriteColumns(x, count, defs, true);
}
int XDR_read_column_def_30(XDR* x, SHORT* count, ZE_COLUMN_DEFW** defs) {
    return xoReadColumns(x, count, defs, true);
}

int XDR_write_input_desc(XDR* x, SHORT count, const ZE_INPUT_DESC* d) {
    if (count > 0 && d == nullptr)
        return -1;
    return xoWrite(x, [&] {
        // In XDR the short count fills 4 bytes and an entry two ints, so three descriptions take 4
        // + 3 * 8 = 28 bytes.
        short n = count;
        if (!xdr_short(x, &n))
            return false;
        for (SHORT i = 0; i < count; ++i) {
            int32_t a = d[i].zel_type, b = d[i].length;
            if (!xdr_int32_t(x, &a) || !xdr_int32_t(x, &b))
                return false;
        }
        return true;
    });
}

int XDR_read_input_desc(XDR* x, SHORT* count, ZE_INPUT_DESC** descs) {
    if (count == nullptr || descs == nullptr)
        return -1;
    *descs = nullptr;
    *count = 0;
    return xoRead(x, [&] {
        short n = 0;
        if (!xdr_short(x, &n))
            return -1;
        // An empty list is a success, so the caller sees a null array with count 0 and must not
        // take null for an error.
        if (n <= 0)
            return 0;
        ZE_INPUT_DESC* d =
            static_cast<ZE_INPUT_DESC*>(ZES_calloc(static_cast<size_t>(n), sizeof *d));
        if (d == nullptr)
            return static_cast<int>(ZE_INTERNAL_NOMEM);
        // The outputs are set after the last entry, so a record that ends early gives -1 with no
        // partial list; on success the caller owns the array.
        for (short i = 0; i < n; ++i) {
            int32_t a = 0, b = 0;
            if (!xdr_int32_t(x, &a) || !xdr_int32_t(x, &b)) {
                ZES_free(d);
                return -1;
            }
            d[i].zel_type = a;
            d[i].length = b;
        }
        *descs = d;
        *count = n;
        return 0;
    });
}
