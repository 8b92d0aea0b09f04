// The transports behind the channel's interface: the table of operations of
// each kind and the opening of a transport by kind. The socket, memory and
// shared-memory kinds run the socket codec over their own byte movers, and
// carry composite values in the socket's byte forms (numbers little-endian,
// records field by field); the XDR kind hands every value to its XDR
// stream.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpgcnv.h"
#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zelcmem.h"
#include "zelerror.h"
#include "zelshm.h"
#include "zelsock.h"
#include "zeltransport.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

// ---- The socket's byte forms of composite values ------------------------------------

int sovPut(SO_SOCKET* so, const void* b, size_t n) {
    // Turns the byte count of the mover into the 0 or -1 used by the codec: a short write counts
    // as a failure, not as progress to continue from.
    return SO_writen(so, b, n) == static_cast<long>(n) ? 0 : -1;
}
int sovGet(SO_SOCKET* so, void* b, size_t n) {
    return SO_readn(so, b, n) == static_cast<long>(n) ? 0 : -1;
}

// The release record's description, narrowed to its 8-bit field of size
// bytes (at most size - 1 characters and a terminator).
void sovNarrowDesc(unsigned char* out, const WCHAR* desc, int units, int size) {
    // Clearing the whole field first gives the terminator and keeps leftover stack bytes off the
    // wire. The loop stops at size - 1, so a 64-byte field holds at most 63 characters, and a unit
    // of 0x100 or above becomes a question mark.
    std::memset(out, 0, static_cast<size_t>(size));
    for (int i = 0; i < units && i < size - 1 && desc[i] != 0; ++i)
        out[i] = desc[i] < 0x100 ? static_cast<unsigned char>(desc[i]) : '?';
}
void sovWidenDesc(WCHAR* desc, const unsigned char* in, int size) {
    // The field from the wire need not be terminated: the loop is bounded by the field size and by
    // the room in desc, and the clearing beforehand supplies the terminator.
    std::memset(desc, 0, sizeof(WCHAR) * ZE_RELEASE_DESC_LEN);
    for (int i = 0; i < size && i < ZE_RELEASE_DESC_LEN - 1 && in[i] != 0; ++i)
        desc[i] = in[i];
}

// desc_size: 96 (current and 83 forms) or 64 (3.0 form); with_last: the
// release record's last field follows the release number.
int sovWriteRelease(SO_SOCKET* so, const ZE_RELEASEW* r, int desc_size, bool with_last) {
    // Sized for the largest form. The current record takes 12 + 96 + 4 + 4 = 116 bytes, the 83
    // form 112 and the 3.0 form 12 + 64 + 4 = 80. The number after the description moves with
    // desc_size, so writer and reader must be called with the same pair of arguments.
    unsigned char b[4 * 3 + 96 + 8];
    zwPutU32(b, static_cast<uint32_t>(r->major));
    zwPutU32(b + 4, static_cast<uint32_t>(r->minor));
    zwPutU32(b + 8, static_cast<uint32_t>(r->bug));
    sovNarrowDesc(b + 12, r->desc, ZE_RELEASE_DESC_LEN, desc_size);
    size_t at = 12 + static_cast<size_t>(desc_size);
    zwPutU32(b + at, static_cast<uint32_t>(r->release));
    at += 4;
    if (with_last) {
        zwPutU32(b + at, static_cast<uint32_t>(r->reserved));
        at += 4;
    }
    return sovPut(so, b, at);
}

int sovReadRelease(SO_SOCKET* so, ZE_RELEASEW* r, int desc_size, bool with_last) {
    unsigned char b[4 * 3 + 96 + 8];
    // The length follows from the form alone; nothing in the record tells the reader which form
    // was sent.
    size_t n = 12 + static_cast<size_t>(desc_size) + (with_last ? 8 : 4);
    if (sovGet(so, b, n) != 0)
        return -1;
    r->major = static_cast<LONG>(zwGetU32(b));
    r->minor = static_cast<LONG>(zwGetU32(b + 4));
    r->bug = static_cast<LONG>(zwGetU32(b + 8));
    sovWidenDesc(r->desc, b + 12, desc_size);
    r->release = static_cast<LONG>(zwGetU32(b + 12 + desc_size));
    // Without the last field r->reserved keeps the value it had before the call.
    if (with_last)
        r->reserved = static_cast<LONG>(zwGetU32(b + 16 + desc_size));
    return 0;
}

// The largest table count of a construct a reader accepts.
const LONG kSovMaxConstructTables = 4096;

// Four doubles of 8 bytes in the order minx, miny, maxx, maxy, sent in one write. sovReadEnvp
// relies on the same offsets and leaves e untouched when the read fails.
int sovWriteEnvp(SO_SOCKET* so, const ZE_ENVELOPE* e) {
    unsigned char b[32];
    zwPutF64(b, e->minx);
    zwPutF64(b + 8, e->miny);
    zwPutF64(b + 16, e->maxx);
    zwPutF64(b + 24, e->maxy);
    return sovPut(so, b, 32);
}
int sovReadEnvp(SO_SOCKET* so, ZE_ENVELOPE* e) {
    unsigned char b[32];
    if (sovGet(so, b, 32) != 0)
        return -1;
    e->minx = zwGetF64(b);
    e->miny = zwGetF64(b + 8);
    e->maxx = zwGetF64(b + 16);
    e->maxy = zwGetF64(b + 24);
    return 0;
}
// The count itself is not sent, so the reader must know it beforehand. A count of zero or less
// sends nothing and succeeds.
int sovWriteLongs(SO_SOCKET* so, const LONG* v, LONG count) {
    for (LONG i = 0; i < count; ++i)
        if (SO_write_long(so, v[i]) != 0)
            return -1;
    return 0;
}
int sovReadLongs(SO_SOCKET* so, LONG* v, LONG count) {
    // A failure part-way leaves the elements already read in v. There is no undo, so a caller must
    // not use the array after -1.
    for (LONG i = 0; i < count; ++i)
        if (SO_read_long(so, &v[i]) != 0)
            return -1;
    return 0;
}
// Same rule as for the longs: no count travels, and both ends must agree on it from an earlier
// value.
int sovWriteDoubles(SO_SOCKET* so, const LFLOAT* v, LONG count) {
    for (LONG i = 0; i < count; ++i)
        if (SO_write_lfloat(so, v[i]) != 0)
            return -1;
    return 0;
}
int sovReadDoubles(SO_SOCKET* so, LFLOAT* v, LONG count) {
    for (LONG i = 0; i < count; ++i)
        if (SO_read_lfloat(so, &v[i]) != 0)
            return -1;
    return 0;
}
int sovWriteDate(SO_SOCKET* so, const struct tm* d) {
    // Eleven 4-byte words: nine calendar fields in the order of v, the offset from UTC and a zero.
    // tm_year is entry 5 and so lies at byte 20.
    unsigned char b[44];
    const int v[9] = {d->tm_sec,  d->tm_min,  d->tm_hour, d->tm_mday, d->tm_mon,
                      d->tm_year, d->tm_wday, d->tm_yday, d->tm_isdst};
    for (int i = 0; i < 9; ++i)
        zwPutU32(b + 4 * i, static_cast<uint32_t>(v[i]));
    // tm_gmtoff is a long and may be 64 bits wide on this side; the wire has 32 bits for it, and
    // the signed cast keeps offsets west of UTC negative when they are read back.
    zwPutU32(b + 36, static_cast<uint32_t>(static_cast<int32_t>(d->tm_gmtoff)));
    // The sender's zone-name address has no meaning to the peer.
    zwPutU32(b + 40, 0);
    return sovPut(so, b, 44);
}
int sovReadDate(SO_SOCKET* so, struct tm* d) {
    unsigned char b[44];
    if (sovGet(so, b, 44) != 0)
        return -1;
    // Cleared after the read succeeded, so a failed read leaves the caller's date as it was. Bytes
    // 40 to 43 are read but not used, and tm_zone becomes null because an address from another
    // process cannot be followed here.
    std::memset(d, 0, sizeof *d);
    int* v[9] = {&d->tm_sec,  &d->tm_min,  &d->tm_hour, &d->tm_mday, &d->tm_mon,
                 &d->tm_year, &d->tm_wday, &d->tm_yday, &d->tm_isdst};
    for (int i = 0; i < 9; ++i)
        *v[i] = static_cast<int32_t>(zwGetU32(b + 4 * i));
    d->tm_gmtoff = static_cast<int32_t>(zwGetU32(b + 36));
    d->tm_zone = nullptr;
    return 0;
}
int sovWriteUuid(SO_SOCKET* so, const WCHAR* u) {
    unsigned char b[ZE_UUID_TEXT_LEN];
    for (int i = 0; i < ZE_UUID_TEXT_LEN; ++i) {
        // The text must have its full length in ASCII. An early terminator or a unit from 0x80 up
        // is refused before a byte is sent, so the stream stays in step and the channel can go on.
        WCHAR c = u[i];
        if (c == 0 || c >= 0x80)
            return ZE_CODEPAGE_CONVERSION;
        b[i] = static_cast<unsigned char>(c);
    }
    return sovPut(so, b, sizeof b);
}
int sovReadUuid(SO_SOCKET* so, WCHAR* u) {
    unsigned char b[ZE_UUID_TEXT_LEN];
    if (sovGet(so, b, sizeof b) != 0)
        return -1;
    for (int i = 0; i < ZE_UUID_TEXT_LEN; ++i)
        u[i] = b[i];
    // The caller's buffer needs ZE_UUID_TEXT_LEN + 1 units, since the terminator is added here and
    // does not travel.
    u[ZE_UUID_TEXT_LEN] = 0;
    return 0;
}
int sovWriteBlobSeg(SO_SOCKET* so, const void* data, LONG length, LONG last) {
    // Bad arguments are refused before the header goes out; after it, the peer would wait for
    // bytes that do not come.
    if (length < 0 || (length > 0 && data == nullptr))
        return -1;
    // The segment is a length, a last flag reduced to 0 or 1, and then the raw bytes without
    // padding. "ghij" as the last segment is the long 4, the long 1 and four bytes.
    if (SO_write_long(so, length) != 0 || SO_write_long(so, last ? 1 : 0) != 0)
        return -1;
    return length > 0 ? sovPut(so, data, static_cast<size_t>(length)) : 0;
}
int sovReadBlobSeg(SO_SOCKET* so, void* data, LONG capacity, LONG* length, LONG* last) {
    // Read into locals first, so the caller's length and last change only after the whole segment
    // has arrived. An empty segment is valid and allows a null data pointer.
    LONG n = 0, flag = 0;
    if (SO_read_long(so, &n) != 0 || SO_read_long(so, &flag) != 0)
        return -1;
    // A segment larger than the reader's room is a peer outside the protocol.
    if (n < 0 || n > capacity || (n > 0 && data == nullptr))
        return SO_fail(so);
    if (n > 0 && sovGet(so, data, static_cast<size_t>(n)) != 0)
        return -1;
    *length = n;
    *last = flag;
    return 0;
}
// The older national-character form: the UTF-16 units with their terminator
// as an array of 16-bit values.
int sovWriteNstring91(SO_SOCKET* so, const WCHAR* text) {
    // Null is sent like an empty text, as a count of 1 and a zero unit, so the reader cannot tell
    // the two apart.
    size_t units = text == nullptr ? 0 : ZES_wstrlen(text);
    // The count is a SHORT that includes the terminator, so the longest text has 32766 units. A
    // longer one is refused before anything is sent.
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
int sovReadNstring91(SO_SOCKET* so, WCHAR* text, size_t capacity) {
    SHORT count = 0;
    if (SO_read_short(so, &count) != 0)
        return -1;
    if (count < 0)
        return SO_fail(so);
    // The text is on its way whatever the caller's room is. Its 2 * count bytes are skipped so
    // that the next value starts in the right place; 10 units in a buffer of 4 skips 20 bytes and
    // returns an empty text. The channel stays usable, unlike after a negative count. text needs
    // room for at least one unit.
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
        // Goes through uint16_t so that units from 0x8000 up, which arrive as negative shorts,
        // keep their 16 bits.
        text[i] = static_cast<WCHAR>(static_cast<uint16_t>(u));
    }
    // The terminator is set here whatever the peer sent: the last unit is overwritten, and a count
    // of 0, which has no last unit, gives an empty text.
    if (count == 0)
        text[0] = 0;
    else
        text[count - 1] = 0;
    return 0;
}
int sovWriteConstruct(SO_SOCKET* so, const ZE_SQL_CONSTRUCTW* c) {
    // A null construct is sent as no tables and a null where text. The order is the count, the
    // table names and then the where text, and the result codes of the string calls pass through
    // to the caller unchanged.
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
int sovReadConstruct(SO_SOCKET* so, ZE_SQL_CONSTRUCTW* c) {
    // Cleared before the first read, so that on an early failure c holds no stale pointers and can
    // be released like a filled one.
    c->num_tables = 0;
    c->tables = nullptr;
    c->where = nullptr;
    LONG n = 0;
    if (SO_read_long(so, &n) != 0)
        return -1;
    // Checked before the allocation, so a number from the wire cannot ask for unbounded memory:
    // 4096 tables are accepted, 4097 are not.
    if (n < 0 || n > kSovMaxConstructTables)
        return SO_fail(so);
    if (n > 0) {
        if (ZES_allocate_wstring_array(&c->tables, n, ZE_CONSTRUCT_TABLE_UNITS) != 0)
            return -1;
        // Set as soon as the array exists and before the names are read. After a failure in the
        // loop c still describes the array it holds, which is left for the caller to release.
        c->num_tables = n;
        for (LONG i = 0; i < n; ++i) {
            int rc = SO_read_string(so, c->tables[i], ZE_CONSTRUCT_TABLE_UNITS);
            if (rc != 0)
                return rc;
        }
    }
    return SO_read_dynamic_string(so, &c->where);
}

// 64 bytes of name, then numbers at 64, 68, 72, 76 and 80. The two 16-bit fields at 72 and 80 each
// leave 2 unused bytes behind them, which brings the entry to 84.
const size_t kSovColumnDefSize = 84;

void sovPackColumnDef(unsigned char* b, const ZE_COLUMN_DEFW& d) {
    // Zeroes the gaps at 74 and 82, which no field covers and which would otherwise carry old
    // stack contents to the peer.
    std::memset(b, 0, kSovColumnDefSize);
    zwPutW(b, d.column_name, ZE_MAX_COLUMN_LEN);
    zwPutU32(b + 64, static_cast<uint32_t>(d.zel_type));
    zwPutU32(b + 68, static_cast<uint32_t>(d.size));
    zwPutU16(b + 72, static_cast<uint16_t>(d.decimal_digits));
    zwPutU32(b + 76, static_cast<uint32_t>(d.nulls_allowed));
    zwPutU16(b + 80, static_cast<uint16_t>(d.row_id_type));
}
void sovUnpackColumnDef(const unsigned char* b, ZE_COLUMN_DEFW& d) {
    // The offsets must stay equal to those in sovPackColumnDef. They are a wire format and do not
    // follow the layout of the struct.
    zwGetW(b, d.column_name, ZE_MAX_COLUMN_LEN);
    d.zel_type = static_cast<LONG>(zwGetU32(b + 64));
    d.size = static_cast<LONG>(zwGetU32(b + 68));
    d.decimal_digits = static_cast<SHORT>(zwGetU16(b + 72));
    d.nulls_allowed = static_cast<BOOL>(zwGetU32(b + 76));
    d.row_id_type = static_cast<SHORT>(zwGetU16(b + 80));
}

// The count goes out first, even when it is zero or negative; no entry follows then, and the
// reader stops at such a count too.
int sovWriteColumnDefs(SO_SOCKET* so, SHORT count, const ZE_COLUMN_DEFW* defs) {
    if (SO_write_short(so, count) != 0)
        return -1;
    unsigned char b[kSovColumnDefSize];
    for (SHORT i = 0; i < count; ++i) {
        sovPackColumnDef(b, defs[i]);
        if (sovPut(so, b, sizeof b) != 0)
            return -1;
    }
    return 0;
}
int sovReadColumnDefs(SO_SOCKET* so, SHORT* count, ZE_COLUMN_DEFW** defs) {
    *defs = nullptr;
    if (SO_read_short(so, count) != 0)
        return -1;
    // An empty list is a success with a null array, so callers must look at the count or the
    // pointer before using it.
    if (*count <= 0)
        return 0;
    ZE_COLUMN_DEFW* out =
        static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(*count), sizeof *out));
    if (out == nullptr) {
        // The entries are passed over so that the stream stays in step and the caller can carry on
        // after the memory error. Three entries skip 3 * 84 = 252 bytes.
        SO_skip(so, kSovColumnDefSize * static_cast<size_t>(*count));
        return ZE_INTERNAL_NOMEM;
    }
    unsigned char b[kSovColumnDefSize];
    for (SHORT i = 0; i < *count; ++i) {
        // The array reaches the caller only after the last entry. On a failure it is freed here
        // and *defs stays null, though *count already holds the number from the wire.
        if (sovGet(so, b, sizeof b) != 0) {
            ZES_free(out);
            return -1;
        }
        sovUnpackColumnDef(b, out[i]);
    }
    *defs = out;
    return 0;
}

// The older peers' column definitions: a 32-byte narrow name through the
// socket's string pair, then the numbers; 52 bytes with the row-id type,
// 48 without it (the 3.0 protocol, whose reader takes row-id type 3).
int sovPackOlderColumnDef(SO_SOCKET* so, unsigned char* b, const ZE_COLUMN_DEFW& d, bool thirty) {
    std::memset(b, 0, thirty ? 48 : 52);
    // An empty name skips the converter and keeps its 32 zero bytes, which sovUnpackOlderColumnDef
    // takes for an empty name.
    if (d.column_name[0] != 0) {
        WCHAR name[ZE_MAX_COLUMN_LEN + 1];
        // column_name may fill its array without a terminator, and the converter reads up to one,
        // so the name is copied into a buffer with one more unit.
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
    // Without the row-id type the entry ends at byte 48, so this write would lie outside it.
    if (!thirty)
        zwPutU16(b + 48, static_cast<uint16_t>(d.row_id_type));
    return 0;
}

int sovUnpackOlderColumnDef(SO_SOCKET* so, const unsigned char* b, ZE_COLUMN_DEFW& d, bool thirty) {
    // The field may use its full 32 bytes without a terminator, hence the extra byte here.
    char name[33];
    std::memcpy(name, b, 32);
    name[32] = '\0';
    // The length given to the converter includes the terminator, so 1 means an empty name, which
    // is stored without a conversion.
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
    // A 3.0 entry has no such field, and b + 48 would be past its end; the fixed value stands in.
    d.row_id_type = thirty ? 3 : static_cast<SHORT>(zwGetU16(b + 48));
    return 0;
}

int sovWriteOlderColumnDefs(SO_SOCKET* so, SHORT count, const ZE_COLUMN_DEFW* defs, bool thirty) {
    if (SO_write_short(so, count) != 0)
        return -1;
    if (count <= 0)
        return 0;
    // Must match the size that sovPackOlderColumnDef clears and fills. Entry i begins at size * i,
    // so the third 52-byte entry starts at 104, and the finished block goes out in one write.
    const size_t size = thirty ? 48 : 52;
    // Every entry is converted before anything of the list is sent.
    std::vector<unsigned char> block(size * static_cast<size_t>(count));
    for (SHORT i = 0; i < count; ++i) {
        int rc = sovPackOlderColumnDef(so, &block[size * static_cast<size_t>(i)], defs[i], thirty);
        if (rc != 0)
            return rc;
    }
    return sovPut(so, block.data(), block.size());
}

int sovReadOlderColumnDefs(SO_SOCKET* so, SHORT* count, ZE_COLUMN_DEFW** defs, bool thirty) {
    *defs = nullptr;
    if (SO_read_short(so, count) != 0)
        return -1;
    if (*count <= 0)
        return 0;
    const size_t size = thirty ? 48 : 52;
    ZE_COLUMN_DEFW* out =
        static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(*count), sizeof *out));
    if (out == nullptr) {
        // Uses the size of the form in use: two entries skip 96 bytes in the 3.0 form and 104 in
        // the other.
        SO_skip(so, size * static_cast<size_t>(*count));
        return ZE_INTERNAL_NOMEM;
    }
    // Large enough for the longer form; the shorter one fills the first 48 bytes.
    unsigned char b[52];
    for (SHORT i = 0; i < *count; ++i) {
        if (sovGet(so, b, size) != 0) {
            ZES_free(out);
            return -1;
        }
        int rc = sovUnpackOlderColumnDef(so, b, out[i], thirty);
        if (rc != 0) {
            ZES_free(out);
            return rc;
        }
    }
    *defs = out;
    return 0;
}

int sovWriteInputDescs(SO_SOCKET* so, SHORT count, const ZE_INPUT_DESC* d) {
    if (SO_write_short(so, count) != 0)
        return -1;
    // Two longs per entry, the type and then the length. sovReadInputDescs must read them in this
    // order and counts 8 bytes an entry when it has to skip a list.
    for (SHORT i = 0; i < count; ++i)
        if (SO_write_long(so, d[i].zel_type) != 0 || SO_write_long(so, d[i].length) != 0)
            return -1;
    return 0;
}
int sovReadInputDescs(SO_SOCKET* so, SHORT* count, ZE_INPUT_DESC** descs) {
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
    // Nothing is handed over until the list is complete; a failed read frees the array and leaves
    // *descs null.
    for (SHORT i = 0; i < *count; ++i) {
        if (SO_read_long(so, &out[i].zel_type) != 0 || SO_read_long(so, &out[i].length) != 0) {
            ZES_free(out);
            return -1;
        }
    }
    *descs = out;
    return 0;
}

int sovWriteKeyset(SO_SOCKET* so, const ZE_KEYSET_PARAMS* k) {
    // An id of 0 on the wire means that there are no parameters, so a null pointer and a zero id
    // are sent alike, as a single long with no strings behind it.
    if (k == nullptr || k->keyset_id == 0)
        return SO_write_long(so, 0);
    if (SO_write_long(so, k->keyset_id) != 0)
        return -1;
    // The strings follow in a fixed order, and the first failure stops the rest and gives the
    // result.
    int rc = SO_write_string(so, k->keyset_column);
    if (rc == 0)
        rc = SO_write_string(so, k->target_table);
    if (rc == 0)
        rc = SO_write_string(so, k->target_column);
    return rc;
}
int sovReadKeyset(SO_SOCKET* so, ZE_KEYSET_PARAMS** out) {
    *out = nullptr;
    LONG id = 0;
    if (SO_read_long(so, &id) != 0)
        return -1;
    // Returns success with *out still null, so a caller must test the pointer as well as the
    // result.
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
    // Strings may fail after the record was allocated. It is freed here, and *out is set only once
    // the id and the three strings are in place; from then on the record belongs to the caller.
    if (rc != 0) {
        ZES_free(k);
        return rc;
    }
    *out = k;
    return 0;
}

// ---- The socket-form kinds ------------------------------------------------------------

SO_SOCKET* soOf(void* self) {
    // The socket, memory and shared-memory kinds all keep an SO_SOCKET behind self, which is why
    // one set of value operations serves the three. For the last two, carrier.pipe leads back to
    // the record that moves the bytes.
    return static_cast<SO_SOCKET*>(self);
}

void sockDestroy(void* self) {
    SO_destroy(soOf(self));
}
void cmemDestroy(void* self) {
    // self is the codec, but what is destroyed is the record behind it; no separate call is made
    // for the codec. The check is needed because carrier is read through self, which is null when
    // opening failed.
    if (self != nullptr)
        CMEM_destroy(static_cast<CMEM_RECORD*>(soOf(self)->carrier.pipe));
}
void shmDestroy(void* self) {
    // self is null for a shared-memory transport that had no record attached yet, and there is
    // nothing to destroy then.
    if (self != nullptr)
        SHM_destroy(static_cast<SHM_RECORD*>(soOf(self)->carrier.pipe));
}
int sockWaiting(void* self) {
    // Hands over the address of the descriptor, while the memory kinds ask their own record, so
    // this operation is separate for each kind.
    return SO_data_waiting(&soOf(self)->fd);
}
int cmemWaiting(void* self) {
    return CMEM_data_waiting(static_cast<CMEM_RECORD*>(soOf(self)->carrier.pipe));
}
int shmWaiting(void* self) {
    return SHM_data_waiting(static_cast<SHM_RECORD*>(soOf(self)->carrier.pipe));
}
int cmemLink(void* self, void* other) {
    // Both ends must be memory transports: the records are taken from carrier.pipe by a cast that
    // checks nothing.
    if (self == nullptr || other == nullptr)
        return -1;
    CMEM_readjust_chanlsys(static_cast<CMEM_RECORD*>(soOf(self)->carrier.pipe),
                           static_cast<CMEM_RECORD*>(soOf(other)->carrier.pipe));
    return 0;
}
int shmAttach(void** self, SHM_RECORD* shm, int pid) {
    // self comes by address because attaching replaces it. It is null at the first attach, since
    // opening this kind creates no record.
    SHM_RECORD* old =
        *self == nullptr ? nullptr : static_cast<SHM_RECORD*>(soOf(*self)->carrier.pipe);
    // Attaching the record already in place must not destroy it, as it is used again just below. A
    // different record is given up here, and the new one belongs to the transport from now on,
    // since shmDestroy destroys it.
    if (old != shm)
        SHM_destroy(old);
    *self = SHM_codec(shm);
    // The sign is turned to fit the channel's results: 0 stays 0, and a result of 1 becomes -1.
    return -SHM_alloc_process_handle(shm, pid);
}

int sockFlush(void* self) {
    return SO_flush(soOf(self));
}
void sockSetRelease(void* self, LONG release) {
    SO_set_release(soOf(self), release);
}
void sockSetIsclient(void* self, int client) {
    SO_set_isclient(soOf(self), client);
}
void sockSetCharset(void* self, const char* charset) {
    SO_set_fallback_charset(soOf(self), charset);
}
int sockSetConverter(void* self, int client, ZES_CPGCNV* cpg, UConverter* ucnv) {
    return SO_set_converter(soOf(self), client, cpg, ucnv);
}
void sockSetWireLimit(void* self, size_t bytes) {
    // Kept in the codec itself, so for the shared-memory kind a limit belongs to the attached
    // codec and needs one to be present.
    soOf(self)->wire_limit = bytes;
}
size_t sockGetWireLimit(void* self) {
    return soOf(self)->wire_limit;
}
int sockIsBroken(void* self) {
    return soOf(self)->broken ? 1 : 0;
}
SO_SOCKET* sockSocket(void* self) {
    return soOf(self);
}
int sockEncode(void* self, char* out, int capacity, const WCHAR* src, int* length) {
    return SO_encode(soOf(self), out, capacity, src, length);
}
int sockDecode(void* self, WCHAR* out, int capacity, const char* src, int* length) {
    return SO_decode(soOf(self), out, capacity, src, length);
}
int sockStringPair(void* self, SO_ENCODE_FN* encode, SO_DECODE_FN* decode) {
    // Either pointer may be null when the caller wants just one of the two functions. These are
    // copies of the pointers in force now, so a caller that keeps them does not see a later change
    // of the pair.
    if (encode != nullptr)
        *encode = soOf(self)->encode_string_fn;
    if (decode != nullptr)
        *decode = soOf(self)->decode_string_fn;
    return 0;
}

// One operation of a transport's table: a plain forward to the carrier's
// own call.
#define ZE_TRANSPORT_OP(name, call, ...)                                                           \
    int name(__VA_ARGS__) {                                                                        \
        return call;                                                                               \
    }
// Each entry names the function, the call and then the parameters, which must match the slot in
// ZES_TRANSPORT_OPS. An unnamed int is the form argument that the call has no use for: strings and
// constructs have one byte form here. Release records do depend on it: ZES_FORM_30 takes a 64-byte
// description, the others 96, and ZES_FORM_CURRENT alone adds the last field. Column definitions
// go to the 84-byte entries for the current form and to the older ones otherwise.
ZE_TRANSPORT_OP(sockReadLong, SO_read_long(soOf(s), v), void* s, LONG* v)
ZE_TRANSPORT_OP(sockWriteLong, SO_write_long(soOf(s), v), void* s, LONG v)
ZE_TRANSPORT_OP(sockReadUlong, SO_read_ulong(soOf(s), v), void* s, ULONG* v)
ZE_TRANSPORT_OP(sockWriteUlong, SO_write_ulong(soOf(s), v), void* s, ULONG v)
ZE_TRANSPORT_OP(sockReadShort, SO_read_short(soOf(s), v), void* s, SHORT* v)
ZE_TRANSPORT_OP(sockWriteShort, SO_write_short(soOf(s), v), void* s, SHORT v)
ZE_TRANSPORT_OP(sockReadInt64, SO_read_int64(soOf(s), v), void* s, ZE_INT64* v)
ZE_TRANSPORT_OP(sockWriteInt64, SO_write_int64(soOf(s), v), void* s, ZE_INT64 v)
ZE_TRANSPORT_OP(sockReadFloat, SO_read_float(soOf(s), v), void* s, FLOAT* v)
ZE_TRANSPORT_OP(sockWriteFloat, SO_write_float(soOf(s), v), void* s, FLOAT v)
ZE_TRANSPORT_OP(sockReadLfloat, SO_read_lfloat(soOf(s), v), void* s, LFLOAT* v)
ZE_TRANSPORT_OP(sockWriteLfloat, SO_write_lfloat(soOf(s), v), void* s, LFLOAT v)
ZE_TRANSPORT_OP(sockReadEnvp, sovReadEnvp(soOf(s), e), void* s, ZE_ENVELOPE* e)
ZE_TRANSPORT_OP(sockWriteEnvp, sovWriteEnvp(soOf(s), e), void* s, const ZE_ENVELOPE* e)
ZE_TRANSPORT_OP(sockReadFids, sovReadLongs(soOf(s), v, n), void* s, LONG* v, LONG n)
ZE_TRANSPORT_OP(sockWriteFids, sovWriteLongs(soOf(s), v, n), void* s, const LONG* v, LONG n)
ZE_TRANSPORT_OP(sockReadDoubles, sovReadDoubles(soOf(s), v, n), void* s, LFLOAT* v, LONG n)
ZE_TRANSPORT_OP(sockWriteDoubles, sovWriteDoubles(soOf(s), v, n), void* s, const LFLOAT* v, LONG n)
ZE_TRANSPORT_OP(sockReadShorts, SO_read_short_array(soOf(s), n, v, c), void* s, SHORT* n, SHORT* v,
                int c)
ZE_TRANSPORT_OP(sockWriteShorts, SO_write_short_array(soOf(s), n, v), void* s, SHORT n,
                const SHORT* v)
ZE_TRANSPORT_OP(sockReadBlock, SO_read_block(soOf(s), b, n), void* s, void* b, LONG n)
ZE_TRANSPORT_OP(sockWriteBlock, SO_write_block(soOf(s), b, n), void* s, const void* b, LONG n)
ZE_TRANSPORT_OP(sockReadDate, sovReadDate(soOf(s), d), void* s, struct tm* d)
ZE_TRANSPORT_OP(sockWriteDate, sovWriteDate(soOf(s), d), void* s, const struct tm* d)
ZE_TRANSPORT_OP(sockReadUuid, sovReadUuid(soOf(s), u), void* s, WCHAR* u)
ZE_TRANSPORT_OP(sockWriteUuid, sovWriteUuid(soOf(s), u), void* s, const WCHAR* u)
ZE_TRANSPORT_OP(sockReadBlobSeg, sovReadBlobSeg(soOf(s), d, c, n, l), void* s, void* d, LONG c,
                LONG* n, LONG* l)
ZE_TRANSPORT_OP(sockWriteBlobSeg, sovWriteBlobSeg(soOf(s), d, n, l), void* s, const void* d, LONG n,
                LONG l)
// The end of a segmented large object: nothing travels.
ZE_TRANSPORT_OP(sockReadBlobEnd, 0, void*, LONG*, LONG*)
ZE_TRANSPORT_OP(sockWriteBlobEnd, 0, void*, LONG, LONG)
ZE_TRANSPORT_OP(sockReadString, SO_read_string(soOf(s), t, c), void* s, WCHAR* t, size_t c, int)
ZE_TRANSPORT_OP(sockWriteString, SO_write_string(soOf(s), t), void* s, const WCHAR* t, int)
ZE_TRANSPORT_OP(sockReadDynString, SO_read_dynamic_string(soOf(s), t), void* s, WCHAR** t, int)
ZE_TRANSPORT_OP(sockWriteDynString, SO_write_dynamic_string(soOf(s), t), void* s, const WCHAR* t,
                int)
ZE_TRANSPORT_OP(sockReadNstring, sovReadNstring91(soOf(s), t, c), void* s, WCHAR* t, size_t c)
ZE_TRANSPORT_OP(sockWriteNstring, sovWriteNstring91(soOf(s), t), void* s, const WCHAR* t)
ZE_TRANSPORT_OP(sockReadAstring, SO_read_astring(soOf(s), t, c), void* s, char* t, size_t c)
ZE_TRANSPORT_OP(sockWriteAstring, SO_write_astring(soOf(s), t), void* s, const char* t)
ZE_TRANSPORT_OP(sockReadDynAstring, SO_read_dynamic_astring(soOf(s), t), void* s, char** t)
ZE_TRANSPORT_OP(sockWriteDynAstring, SO_write_dynamic_astring(soOf(s), t), void* s, const char* t)
ZE_TRANSPORT_OP(sockReadRelease,
                sovReadRelease(soOf(s), r, f == ZES_FORM_30 ? 64 : 96, f == ZES_FORM_CURRENT),
                void* s, ZE_RELEASEW* r, int f)
ZE_TRANSPORT_OP(sockWriteRelease,
                sovWriteRelease(soOf(s), r, f == ZES_FORM_30 ? 64 : 96, f == ZES_FORM_CURRENT),
                void* s, const ZE_RELEASEW* r, int f)
ZE_TRANSPORT_OP(sockReadConstruct, sovReadConstruct(soOf(s), c), void* s, ZE_SQL_CONSTRUCTW* c, int)
ZE_TRANSPORT_OP(sockWriteConstruct, sovWriteConstruct(soOf(s), c), void* s,
                const ZE_SQL_CONSTRUCTW* c, int)
ZE_TRANSPORT_OP(sockReadColumnDef,
                f == ZES_FORM_CURRENT ? sovReadColumnDefs(soOf(s), n, d)
                                      : sovReadOlderColumnDefs(soOf(s), n, d, f == ZES_FORM_30),
                void* s, SHORT* n, ZE_COLUMN_DEFW** d, int f)
ZE_TRANSPORT_OP(sockWriteColumnDef,
                f == ZES_FORM_CURRENT ? sovWriteColumnDefs(soOf(s), n, d)
                                      : sovWriteOlderColumnDefs(soOf(s), n, d, f == ZES_FORM_30),
                void* s, SHORT n, const ZE_COLUMN_DEFW* d, int f)
ZE_TRANSPORT_OP(sockReadInputDesc, sovReadInputDescs(soOf(s), n, d), void* s, SHORT* n,
                ZE_INPUT_DESC** d)
ZE_TRANSPORT_OP(sockWriteInputDesc, sovWriteInputDescs(soOf(s), n, d), void* s, SHORT n,
                const ZE_INPUT_DESC* d)
ZE_TRANSPORT_OP(sockReadKeyset, sovReadKeyset(soOf(s), k), void* s, ZE_KEYSET_PARAMS** k)
ZE_TRANSPORT_OP(sockWriteKeyset, sovWriteKeyset(soOf(s), k), void* s, const ZE_KEYSET_PARAMS* k)

// The operations every socket-form kind shares, after its own life ones.
#define ZE_SOCK_VALUES                                                                             \
    sockEncode, sockDecode, sockStringPair, sockReadLong, sockWriteLong, sockReadUlong,            \
        sockWriteUlong, sockReadShort, sockWriteShort, sockReadInt64, sockWriteInt64,              \
        sockReadFloat, sockWriteFloat, sockReadLfloat, sockWriteLfloat, sockReadEnvp,              \
        sockWriteEnvp, sockReadFids, sockWriteFids, sockReadDoubles, sockWriteDoubles,             \
        sockReadShorts, sockWriteShorts, sockReadBlock, sockWriteBlock, sockReadDate,              \
        sockWriteDate, sockReadUuid, sockWriteUuid, sockReadBlobSeg, sockWriteBlobSeg,             \
        sockReadBlobEnd, sockWriteBlobEnd, sockReadString, sockWriteString, sockReadDynString,     \
        sockWriteDynString, sockReadNstring, sockWriteNstring, sockReadAstring, sockWriteAstring,  \
        sockReadDynAstring, sockWriteDynAstring, sockReadRelease, sockWriteRelease,                \
        sockReadConstruct, sockWriteConstruct, sockReadColumnDef, sockWriteColumnDef,              \
        sockReadInputDesc, sockWriteInputDesc, sockReadKeyset, sockWriteKeyset

const ZES_TRANSPORT_OPS kSocketOps = {1,
                                      sockDestroy,
                                      sockFlush,
                                      sockWaiting,
                                      sockSetRelease,
                                      sockSetIsclient,
                                      sockSetCharset,
                                      sockSetConverter,
                                      sockSetWireLimit,
                                      sockGetWireLimit,
                                      sockIsBroken,
                                      sockSocket,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      ZE_SOCK_VALUES};
// The values are matched to the fields by position, so a new operation must go in at the same
// place in each table. This one differs from the socket table in destroying, in waiting data and
// in the slot for cmemLink.
const ZES_TRANSPORT_OPS kMemoryOps = {1,
                                      cmemDestroy,
                                      sockFlush,
                                      cmemWaiting,
                                      sockSetRelease,
                                      sockSetIsclient,
                                      sockSetCharset,
                                      sockSetConverter,
                                      sockSetWireLimit,
                                      sockGetWireLimit,
                                      sockIsBroken,
                                      sockSocket,
                                      nullptr,
                                      cmemLink,
                                      nullptr,
                                      ZE_SOCK_VALUES};
// Takes its destroy and waiting calls from the shared-memory record and is the one table with an
// attach operation. Its flush and setters are the socket ones and read through self, so they need
// an attached record.
const ZES_TRANSPORT_OPS kSharedOps = {1,
                                      shmDestroy,
                                      sockFlush,
                                      shmWaiting,
                                      sockSetRelease,
                                      sockSetIsclient,
                                      sockSetCharset,
                                      sockSetConverter,
                                      sockSetWireLimit,
                                      sockGetWireLimit,
                                      sockIsBroken,
                                      sockSocket,
                                      nullptr,
                                      nullptr,
                                      shmAttach,
                                      ZE_SOCK_VALUES};
#undef ZE_SOCK_VALUES

// ---- The XDR kind --------------------------------------------------------------------

XDR* xOf(void* self) {
    // Here self is the XDR stream itself. The functions of this group must not be mixed with the
    // socket ones, since both casts accept whatever pointer they get.
    return static_cast<XDR*>(self);
}

void xdrDestroy(void* self) {
    XDR_destroy(xOf(self), 1);
}
int xdrFlush(void* self) {
    return XDR_flush(xOf(self));
}
int xdrWaiting(void* self) {
    return XDR_data_waiting(xOf(self));
}
void xdrSetRelease(void* self, LONG release) {
    XDR_set_release(xOf(self), release);
}
void xdrSetIsclient(void* self, int client) {
    XDR_set_isclient(xOf(self), client);
}
int xdrSetConverter(void* self, int client, ZES_CPGCNV* cpg, UConverter* ucnv) {
    // The two ZES_ucnv functions are passed along as the conversions for the UConverter, one for
    // each direction; the socket kinds make the same call without them.
    return XDR_set_converter(xOf(self), client, cpg, ucnv, ZES_ucnv_fromWChars, ZES_ucnv_toWChars);
}
void xdrSetWireLimit(void* self, size_t bytes) {
    XDR_set_wire_limit(xOf(self), bytes);
}
size_t xdrGetWireLimit(void* self) {
    return XDR_get_wire_limit(xOf(self));
}
int xdrIsBroken(void* self) {
    return XDR_is_broken(xOf(self));
}
XDR* xdrXdr(void* self) {
    return xOf(self);
}

// The form argument picks the XDR call. Strings have a current call and a _91 call for the other
// forms; constructs have three; column definitions set apart just the 3.0 form. The blob-segment
// write passes the addresses of its own parameters, so changes made to them by the stream do not
// reach the caller. The blob-end read takes a null pointer as 0 and hands the two numbers on by
// value.
ZE_TRANSPORT_OP(xdrReadLong, XDR_read_long(xOf(s), v), void* s, LONG* v)
ZE_TRANSPORT_OP(xdrWriteLong, XDR_write_long(xOf(s), v), void* s, LONG v)
ZE_TRANSPORT_OP(xdrReadUlong, XDR_read_ulong(xOf(s), v), void* s, ULONG* v)
ZE_TRANSPORT_OP(xdrWriteUlong, XDR_write_ulong(xOf(s), v), void* s, ULONG v)
ZE_TRANSPORT_OP(xdrReadShort, XDR_read_short(xOf(s), v), void* s, SHORT* v)
ZE_TRANSPORT_OP(xdrWriteShort, XDR_write_short(xOf(s), v), void* s, SHORT v)
ZE_TRANSPORT_OP(xdrReadInt64, XDR_read_int64(xOf(s), v), void* s, ZE_INT64* v)
ZE_TRANSPORT_OP(xdrWriteInt64, XDR_write_int64(xOf(s), v), void* s, ZE_INT64 v)
ZE_TRANSPORT_OP(xdrReadFloat, XDR_read_float(xOf(s), v), void* s, FLOAT* v)
ZE_TRANSPORT_OP(xdrWriteFloat, XDR_write_float(xOf(s), v), void* s, FLOAT v)
ZE_TRANSPORT_OP(xdrReadLfloat, XDR_read_lfloat(xOf(s), v), void* s, LFLOAT* v)
ZE_TRANSPORT_OP(xdrWriteLfloat, XDR_write_lfloat(xOf(s), v), void* s, LFLOAT v)
ZE_TRANSPORT_OP(xdrReadEnvp, XDR_read_envp(xOf(s), e), void* s, ZE_ENVELOPE* e)
ZE_TRANSPORT_OP(xdrWriteEnvp, XDR_write_envp(xOf(s), e), void* s, const ZE_ENVELOPE* e)
ZE_TRANSPORT_OP(xdrReadFids, XDR_read_fid_array(xOf(s), v, n), void* s, LONG* v, LONG n)
ZE_TRANSPORT_OP(xdrWriteFids, XDR_write_fid_array(xOf(s), v, n), void* s, const LONG* v, LONG n)
ZE_TRANSPORT_OP(xdrReadDoubles, XDR_read_lfloat_array(xOf(s), v, n), void* s, LFLOAT* v, LONG n)
ZE_TRANSPORT_OP(xdrWriteDoubles, XDR_write_lfloat_array(xOf(s), v, n), void* s, const LFLOAT* v,
                LONG n)
ZE_TRANSPORT_OP(xdrReadShorts, XDR_read_short_array(xOf(s), n, v, c), void* s, SHORT* n, SHORT* v,
                int c)
ZE_TRANSPORT_OP(xdrWriteShorts, XDR_write_short_array(xOf(s), n, v), void* s, SHORT n,
                const SHORT* v)
ZE_TRANSPORT_OP(xdrReadBlock, XDR_read_block(xOf(s), b, n), void* s, void* b, LONG n)
ZE_TRANSPORT_OP(xdrWriteBlock, XDR_write_block(xOf(s), b, n), void* s, const void* b, LONG n)
ZE_TRANSPORT_OP(xdrReadDate, XDR_read_date(xOf(s), d), void* s, struct tm* d)
ZE_TRANSPORT_OP(xdrWriteDate, XDR_write_date(xOf(s), d), void* s, const struct tm* d)
ZE_TRANSPORT_OP(xdrReadUuid, XDR_read_uuid(xOf(s), u), void* s, WCHAR* u)
ZE_TRANSPORT_OP(xdrWriteUuid, XDR_write_uuid(xOf(s), u), void* s, const WCHAR* u)
ZE_TRANSPORT_OP(xdrReadBlobSeg, XDR_read_blob_seg(xOf(s), d, c, n, l), void* s, void* d, LONG c,
                LONG* n, LONG* l)
ZE_TRANSPORT_OP(xdrWriteBlobSeg, XDR_write_blob_seg(xOf(s), d, &n, &l), void* s, const void* d,
                LONG n, LONG l)
ZE_TRANSPORT_OP(xdrReadBlobEnd,
                XDR_read_blob_end(xOf(s), t != nullptr ? *t : 0, f != nullptr ? *f : 0), void* s,
                LONG* t, LONG* f)
ZE_TRANSPORT_OP(xdrWriteBlobEnd, XDR_write_blob_end(xOf(s), t, f), void* s, LONG t, LONG f)
ZE_TRANSPORT_OP(xdrReadString,
                f == ZES_FORM_CURRENT ? XDR_read_string(xOf(s), t, c)
                                      : XDR_read_string_91(xOf(s), t, c),
                void* s, WCHAR* t, size_t c, int f)
ZE_TRANSPORT_OP(xdrWriteString,
                f == ZES_FORM_CURRENT ? XDR_write_string(xOf(s), t)
                                      : XDR_write_string_91(xOf(s), t),
                void* s, const WCHAR* t, int f)
ZE_TRANSPORT_OP(xdrReadDynString,
                f == ZES_FORM_CURRENT ? XDR_read_dynamic_string(xOf(s), t)
                                      : XDR_read_dynamic_string_91(xOf(s), t),
                void* s, WCHAR** t, int f)
ZE_TRANSPORT_OP(xdrWriteDynString,
                f == ZES_FORM_CURRENT ? XDR_write_dynamic_string(xOf(s), t)
                                      : XDR_write_dynamic_string_91(xOf(s), t),
                void* s, const WCHAR* t, int f)
ZE_TRANSPORT_OP(xdrReadAstring, XDR_read_astring(xOf(s), t, c), void* s, char* t, size_t c)
ZE_TRANSPORT_OP(xdrWriteAstring, XDR_write_astring(xOf(s), t), void* s, const char* t)
ZE_TRANSPORT_OP(xdrReadDynAstring, XDR_read_dynamic_astring(xOf(s), t), void* s, char** t)
ZE_TRANSPORT_OP(xdrWriteDynAstring, XDR_write_dynamic_astring(xOf(s), t), void* s, const char* t)
// The 3.0 release record is read in the current XDR form.
ZE_TRANSPORT_OP(xdrReadRelease,
                f == ZES_FORM_OLDER ? XDR_read_release_83(xOf(s), r) : XDR_read_release(xOf(s), r),
                void* s, ZE_RELEASEW* r, int f)
ZE_TRANSPORT_OP(xdrWriteRelease,
                f == ZES_FORM_OLDER ? XDR_write_release_83(xOf(s), r)
                                    : XDR_write_release(xOf(s), r),
                void* s, const ZE_RELEASEW* r, int f)
ZE_TRANSPORT_OP(xdrReadConstruct,
                f == ZES_FORM_30      ? XDR_read_construct_30(xOf(s), c)
                : f == ZES_FORM_OLDER ? XDR_read_construct_91(xOf(s), c)
                                      : XDR_read_construct(xOf(s), c),
                void* s, ZE_SQL_CONSTRUCTW* c, int f)
ZE_TRANSPORT_OP(xdrWriteConstruct,
                f == ZES_FORM_30      ? XDR_write_construct_30(xOf(s), c)
                : f == ZES_FORM_OLDER ? XDR_write_construct_91(xOf(s), c)
                                      : XDR_write_construct(xOf(s), c),
                void* s, const ZE_SQL_CONSTRUCTW* c, int f)
ZE_TRANSPORT_OP(xdrReadColumnDef,
                f == ZES_FORM_30 ? XDR_read_column_def_30(xOf(s), n, d)
                                 : XDR_read_column_def(xOf(s), n, d),
                void* s, SHORT* n, ZE_COLUMN_DEFW** d, int f)
ZE_TRANSPORT_OP(xdrWriteColumnDef,
                f == ZES_FORM_30 ? XDR_write_column_def_30(xOf(s), n, d)
                                 : XDR_write_column_def(xOf(s), n, d),
                void* s, SHORT n, const ZE_COLUMN_DEFW* d, int f)
ZE_TRANSPORT_OP(xdrReadInputDesc, XDR_read_input_desc(xOf(s), n, d), void* s, SHORT* n,
                ZE_INPUT_DESC** d)
ZE_TRANSPORT_OP(xdrWriteInputDesc, XDR_write_input_desc(xOf(s), n, d), void* s, SHORT n,
                const ZE_INPUT_DESC* d)
#undef ZE_TRANSPORT_OP

// XDR channels write nothing to the intercept log, carry neither the older
// national-character form nor keyset parameters, and have no socket codec.
const ZES_TRANSPORT_OPS kXdrOps = {0,
                                   xdrDestroy,
                                   xdrFlush,
                                   xdrWaiting,
                                   xdrSetRelease,
                                   xdrSetIsclient,
                                   nullptr,
                                   xdrSetConverter,
                                   xdrSetWireLimit,
                                   xdrGetWireLimit,
                                   xdrIsBroken,
                                   nullptr,
                                   xdrXdr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   xdrReadLong,
                                   xdrWriteLong,
                                   xdrReadUlong,
                                   xdrWriteUlong,
                                   xdrReadShort,
                                   xdrWriteShort,
                                   xdrReadInt64,
                                   xdrWriteInt64,
                                   xdrReadFloat,
                                   xdrWriteFloat,
                                   xdrReadLfloat,
                                   xdrWriteLfloat,
                                   xdrReadEnvp,
                                   xdrWriteEnvp,
                                   xdrReadFids,
                                   xdrWriteFids,
                                   xdrReadDoubles,
                                   xdrWriteDoubles,
                                   xdrReadShorts,
                                   xdrWriteShorts,
                                   xdrReadBlock,
                                   xdrWriteBlock,
                                   xdrReadDate,
                                   xdrWriteDate,
                                   xdrReadUuid,
                                   xdrWriteUuid,
                                   xdrReadBlobSeg,
                                   xdrWriteBlobSeg,
                                   xdrReadBlobEnd,
                                   xdrWriteBlobEnd,
                                   xdrReadString,
                                   xdrWriteString,
                                   xdrReadDynString,
                                   xdrWriteDynString,
                                   nullptr,
                                   nullptr,
                                   xdrReadAstring,
                                   xdrWriteAstring,
                                   xdrReadDynAstring,
                                   xdrWriteDynAstring,
                                   xdrReadRelease,
                                   xdrWriteRelease,
                                   xdrReadConstruct,
                                   xdrWriteConstruct,
                                   xdrReadColumnDef,
                                   xdrWriteColumnDef,
                                   xdrReadInputDesc,
                                   xdrWriteInputDesc,
                                   nullptr,
                                   nullptr};

} // namespace

// Picks the table for a kind and creates what stands behind it. Callers must go by the result and
// not by ops: a socket or memory transport whose creation failed returns -1 with ops set and self
// null.
int ZES_transport_open(ZES_TRANSPORT* transport, int kind, int three_oh, int* socket,
                       ZE_ERRLOG* log) {
    if (transport == nullptr)
        return -1;
    // Cleared first, so an unknown kind or a missing socket leaves an empty transport behind and
    // not old pointers.
    transport->ops = nullptr;
    transport->self = nullptr;
    switch (kind) {
    case CH_KIND_XDR: {
        // This kind and the socket kind work on a descriptor of the caller, passed by address; the
        // memory kinds ignore the argument.
        if (socket == nullptr)
            return -1;
        XDR* x = ZES_xdr_channel_create(socket);
        if (x == nullptr)
            return -1;
        // three_oh matters to this kind alone and is reduced to 0 or 1. The stream starts as a
        // client, and the table's xdrSetIsclient can change that afterwards.
        XDR_set_zel30(x, three_oh ? 1 : 0);
        XDR_set_isclient(x, 1);
        // Set only once the stream exists, so a failed creation leaves both fields null here.
        transport->ops = &kXdrOps;
        transport->self = x;
        return 0;
    }
    case CH_KIND_SOCKET:
        if (socket == nullptr)
            return -1;
        // The result is not tested here; a null self is turned into -1 by the return at the end,
        // which the memory kind shares.
        transport->self = SO_create(socket, 4096, 8192, log);
        transport->ops = &kSocketOps;
        break;
    case CH_KIND_MEMORY:
        // The codec of the new record becomes self, and the record stays reachable through it for
        // cmemDestroy, cmemWaiting and cmemLink.
        transport->self = CMEM_codec(CMEM_create(log));
        transport->ops = &kMemoryOps;
        break;
    case CH_KIND_SHARED_MEMORY:
        // The record comes later, through the kind's attach operation.
        transport->ops = &kSharedOps;
        // Succeeds with self still null. Until shmAttach has run, operations that read through
        // self must not be called; shmDestroy and shmAttach themselves check for null.
        return 0;
    default:
        return -1;
    }
    return transport->self == nullptr ? -1 : 0;
}
